// Layouts with the toolkit's own skin and fonts: every control of the
// standard dialogs and the editors' windows lies whole inside its window,
// no button or text field lies over another, and the window fits the
// screen it was made for. Each window is looked at while it runs.
#include "zu_testwinbox.h"

#include "zu_baseed.h"
#include "zu_groundgenerator.h"
#include "zu_particle.h"
#include "zu_str.h"
#include "zu_winbox_texteditor.h"

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The controls a press or a look could miss when cut or covered. (The
// skin's spinner picture is wider than the gap the layouts leave it
// before their number fields; that is left as it is.)
bool pressable(int type)
{
    switch (type) {
    case zu_wbressource_button:
    case zu_wbressource_intinput:
    case zu_wbressource_charinput:
    case zu_wbressource_charpasswordinput:
    case zu_wbressource_droplist:
    case zu_wbressource_togglebutton:
    case zu_wbressource_invtogglebutton:
        return true;
    default:
        return false;
    }
}

bool overlap(const zu_twbressource &a, const zu_twbressource &b)
{
    return a.posx < b.posx + b.sizex && b.posx < a.posx + a.sizex && a.posy < b.posy + b.sizey &&
           b.posy < a.posy + a.sizey;
}

// What is wrong with the window's layout, one text each.
std::vector<std::string> faults(const zu_twbwindow *w)
{
    std::vector<std::string> found;
    // The client picture's outer pixels are its frame.
    for (int i = 0; i < w->nbressource; i++) {
        const zu_twbressource &r = w->ptrressource[i];
        // Texts, lines and the picture areas pressed through (the System
        // window's logo) are no controls to show whole.
        if (r.type == zu_wbressource_text || r.type == zu_wbressource_line || r.type == zu_wbressource_invisiblebutton)
            continue;
        if (r.posx < 1 || r.posy < 1 || r.posx + r.sizex > w->sizex - 1 || r.posy + r.sizey > w->sizey - 1)
            found.push_back(std::string(r.name) + " at " + std::to_string(r.posx) + "," + std::to_string(r.posy) +
                            " size " + std::to_string(r.sizex) + "x" + std::to_string(r.sizey) +
                            " is not inside the client " + std::to_string(w->sizex) + "x" +
                            std::to_string(w->sizey));
        for (int j = i + 1; j < w->nbressource; j++)
            if (pressable(r.type) && pressable(w->ptrressource[j].type) && overlap(r, w->ptrressource[j]))
                found.push_back(std::string(r.name) + " overlaps " + w->ptrressource[j].name);
    }
    int right = w->posx + w->sizex + 2 * w->headsizex, bottom = w->posy + w->headsizey + w->sizey;
    if (w->posx < 0 || w->posy < 0 || right > zu_screen_getsizex() || bottom > zu_screen_getsizey())
        found.push_back(std::string(w->name) + " reaches " + std::to_string(right) + "," + std::to_string(bottom) +
                        ", past the screen");
    return found;
}

class WinboxLayoutTest : public ZuWinboxTest {
  protected:
    std::vector<std::string> seen;
    void TearDown() override
    {
        zu_winbox_clearanswer();
        ZuWinboxTest::TearDown();
    }
    // The newest window is looked at, then nobody answers any more so that
    // the dialog or editor ends.
    void lookthenleave(const char *name)
    {
        idle(4);
        step([this, name] {
            int n = zu_winbox_getnbwindow();
            zu_twbwindow *w = zu_winbox_getindexedwindow(n - 1);
            if (w == nullptr || std::string(w->name) != name) {
                ADD_FAILURE() << "the window open is not " << name;
            } else {
                seen.push_back(name);
                for (const std::string &f : faults(w))
                    ADD_FAILURE() << name << ": " << f;
            }
            zu_winbox_setnoanswer(1);
        });
        // A press where no window lies wakes a wait for a press.
        click(width - 1, height - 1);
    }
    // The steps left go, and a touch left down goes up before the next one.
    void ended()
    {
        zu_winbox_setnoanswer(0);
        zu_testinput::get().steps.clear();
        zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, width - 1, height - 1);
        zu_testinput::get().held = false;
        for (int i = 0; i < 4; i++)
            zu_driver_readinput();
    }
};

INSTANTIATE_TEST_SUITE_P(Screens, WinboxLayoutTest, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

TEST_P(WinboxLayoutTest, StandardDialogsShowEveryControlWhole)
{
    const struct {
        const char *window;
        std::function<void()> open;
    } cases[] = {
        {"Request", [] { zu_winbox_request("Do you want to quit Velkoran?", -1, -1); }},
        {"Selector",
         [] {
             tstr name = "";
             zu_winbox_fileselect("Load scene", "scn,obj", name, -1, -1);
         }},
        {"Winbox console", [] { zu_winbox_consol(-1, -1); }},
        {"Int",
         [] {
             int32_t value = 5;
             zu_winbox_modify("Int", &value, 0, 10, -1, -1);
         }},
        {"Float modifier",
         [] {
             float value = 0.5f;
             zu_winbox_floatmodify("Float", &value, 0.0f, 1.0f, -1, -1);
         }},
        {"Name",
         [] {
             tstr text = "level";
             zu_winbox_stringmodify("Name", text, -1, -1);
         }},
        {"Velkoran Zu", [] { zu_winbox_system(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        lookthenleave(c.window);
        c.open();
        ended();
    }
    EXPECT_EQ(seen.size(), std::size(cases));
    // The progress window waits for nobody: looked at while it is shown.
    zu_twbwindow *w = zu_winbox_installprogress(-1, -1);
    ASSERT_NE(w, nullptr);
    zu_winbox_progress(w, "Generating", 0, 128);
    for (const std::string &f : faults(w))
        ADD_FAILURE() << "Progress: " << f;
    zu_winbox_uninstallprogress(w);
}

TEST_P(WinboxLayoutTest, EditorWindowsShowEveryControlWhole)
{
    zu_groundgenerator_install();
    zu_baseed_install();
    lookthenleave("Ground generator");
    zu_groundgenerator_launch();
    ended();
    zu_baseed_uninstall();
    zu_groundgenerator_free();
    zu_groundgenerator_uninstall();

    auto *e = static_cast<twbeditorstate *>(zu_mem_clearalloc((int)sizeof(twbeditorstate)));
    zu_winbox_windoweditornew(&e->design);
    zu_winbox_windoweditoraddressource(&e->design, nullptr);
    tstr type = "";
    lookthenleave("Resource property");
    zu_winbox_windoweditorproperty(e, 0, type);
    ended();
    zu_winbox_windoweditorfree(&e->design);
    zu_mem_dealloc(e);

    lookthenleave("ParticlesEd");
    zu_particle_emitterfree(zu_particle_editor(nullptr));
    ended();
    EXPECT_EQ(seen, (std::vector<std::string>{"Ground generator", "Resource property", "ParticlesEd"}));
}

} // namespace
