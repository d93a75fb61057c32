// The window editor driven like a user: menus and the Resource pop-up
// chosen by pointer, controls created, dragged and rubber-banded, the
// property dialog, Test and Exit; each checks the design and the handles
// drawn on the preview.
#include "zu_testwinbox.h"

#include "zu_mem.h"
#include "zu_screen.h"
#include "zu_str.h"
#include "zu_wex.h"
#include "zu_wextools.h"

#include <fstream>

#include <functional>
#include <string>
#include <vector>

namespace {

twbeditorstate *current() { return zu_winbox_windoweditorcurrent(); }

struct tcontrol {
    int type, x, y;
    const char *name;
};

class WinboxWindowEditorTest : public ZuWinboxTest {
  protected:
    int fy = 0, slot = 0;
    std::vector<std::function<void()>> checks; // run in order at their steps
    std::string rsc;
    int loaded = 0; // controls of the design file

    void SetUp() override
    {
        ZuWinboxTest::SetUp();
        fy = zu_winbox_getfontsizey(2);
        slot = zu_winbox_getfontsizex(2) * 7 + 3;
        rsc = zu_test_tempfile(".rsc");
    }
    void TearDown() override
    {
        std::remove(rsc.c_str());
        ZuWinboxTest::TearDown();
    }

    // A design file for File > Load.
    void designfile(const std::vector<tcontrol> &controls)
    {
        twbeditor d{};
        zu_winbox_windoweditornew(&d);
        for (const tcontrol &c : controls) {
            twbeditorresource *r = zu_winbox_windoweditoraddressource(&d, nullptr);
            r->type = c.type;
            r->posx = c.x;
            r->posy = c.y;
            zu_str_copy(r->field[zu_wbeditor_name], c.name);
        }
        zu_winbox_windoweditornormalize(&d);
        ASSERT_EQ(zu_winbox_windoweditorsave(&d, rsc.c_str()), 0);
        loaded = (int)controls.size();
        zu_winbox_windoweditorfree(&d);
    }

    void menuitem(int title, int item)
    {
        int x = 17 + title * slot;
        press(x + 5, 6);
        release(x + 5, 6);
        click(x + 20, 18 + 10 + item * fy + fy / 2);
    }
    void answer(const std::string &a)
    {
        step([a] { zu_winbox_pushanswer(a.c_str()); });
    }
    // Loads the design file; the steps after it go out once the preview
    // shows it (the menu pumps input before the command runs).
    void load()
    {
        answer(rsc);
        menuitem(0, 1);
        step(waitload{loaded});
    }
    struct waitload {
        int n;
        void operator()() const
        {
            twbeditorstate *e = current();
            if (e == nullptr || e->window == nullptr || e->design.nbresource != n || e->window->nbressource != n)
                zu_testinput::get().steps.push_front(*this);
        }
    };
    void exit()
    {
        answer("0");
        menuitem(0, 8);
    }
    // Screen points worked out when the step goes out, from the preview.
    using tpoint = std::function<void(int *, int *)>;
    tpoint client(int dx, int dy)
    {
        return [dx, dy](int *x, int *y) {
            zu_twbwindow *w = current()->window;
            *x = w->posx + w->headsizex + dx;
            *y = w->posy + w->headsizey + dy;
        };
    }
    tpoint handle(int index, int dx = 0, int dy = 0)
    {
        return [index, dx, dy](int *x, int *y) {
            twbeditorstate *e = current();
            const char *n = e->design.resources[index].field[zu_wbeditor_name];
            *x = zu_winbox_windowgetrealposxressource(e->window, n) + dx;
            *y = zu_winbox_windowgetrealposyressource(e->window, n) + dy;
        };
    }
    void touch(int phase, tpoint p, int dx = 0, int dy = 0)
    {
        step([phase, p, dx, dy] {
            int x, y;
            p(&x, &y);
            zu_platform_testmouse(phase, x + dx, y + dy);
            zu_testinput::get().held = phase != ZU_PLATFORM_TOUCHENDED;
        });
    }
    // The Resource pop-up at p, item chosen.
    void resource(tpoint p, int item)
    {
        auto at = std::make_shared<std::pair<int, int>>();
        step([p, at] {
            p(&at->first, &at->second);
            zu_platform_testbutton(3, 1, at->first, at->second);
        });
        step([at] { zu_platform_testbutton(3, 0, at->first, at->second); });
        int row = 10 + item * fy + fy / 2;
        step([at, row] {
            zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, at->first + 20, at->second + row);
            zu_testinput::get().held = true;
        });
        step([at, row] {
            zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, at->first + 20, at->second + row);
            zu_testinput::get().held = false;
        });
    }
    // Closes the open property dialog (or the preview under Test) by its
    // close box.
    void closebox(bool preview = false)
    {
        for (int phase : {ZU_PLATFORM_TOUCHBEGAN, ZU_PLATFORM_TOUCHENDED})
            step([phase, preview] {
                zu_twbwindow *w = preview ? current()->window : current()->dialog;
                if (w == nullptr) {
                    ADD_FAILURE() << "no window to close";
                    return;
                }
                zu_platform_testmouse(phase, w->posx + w->sizex + 2 * w->headsizex - 3, w->posy + 3);
                zu_testinput::get().held = phase == ZU_PLATFORM_TOUCHBEGAN;
            });
    }
    void check(std::function<void()> f)
    {
        idle(2);
        step(std::move(f));
    }
    // Runs the editor over the queued steps; it must end by Exit.
    void run()
    {
        zu_winbox_windoweditor();
        EXPECT_FALSE(starved());
        EXPECT_EQ(current(), nullptr);
    }
};

// A handle as drawn: a flat inside, a light top and left edge, a dark
// bottom and right edge.
bool handleshown(int x, int y)
{
    uint16_t inside = zu_testscreenpixel(x + 3, y + 3), top = zu_testscreenpixel(x + 3, y),
             bottom = zu_testscreenpixel(x + 3, y + 7);
    if (inside == top || inside == bottom || top == bottom) return false;
    for (int i = 1; i <= 6; i++)
        for (int j = 1; j <= 6; j++)
            if (zu_testscreenpixel(x + i, y + j) != inside) return false;
    for (int i = 0; i <= 6; i++)
        if (zu_testscreenpixel(x + i, y) != top || zu_testscreenpixel(x, y + i) != top) return false;
    for (int i = 1; i <= 7; i++)
        if (zu_testscreenpixel(x + i, y + 7) != bottom || zu_testscreenpixel(x + 7, y + i) != bottom) return false;
    return true;
}

std::vector<std::string> names(const twbeditor &d)
{
    std::vector<std::string> n;
    for (int i = 0; i < d.nbresource; i++)
        n.emplace_back(d.resources[i].field[zu_wbeditor_name]);
    return n;
}

TEST_P(WinboxWindowEditorTest, CreateAtThePointedPlace)
{
    // The handle lands under the click: 20 and 10 pixels into the client
    // area are 10 and 5 units.
    resource(client(20, 10), 0);
    closebox();
    check([] {
        twbeditorstate *e = current();
        ASSERT_EQ(e->design.nbresource, 1);
        EXPECT_EQ(e->design.resources[0].posx, 10);
        EXPECT_EQ(e->design.resources[0].posy, 5);
        EXPECT_EQ(e->design.resources[0].type, 0);
        // The next pass normalised it and drew its handle there.
        EXPECT_STREQ(e->design.resources[0].field[zu_wbeditor_name], "Name");
        EXPECT_STREQ(e->design.resources[0].field[zu_wbeditor_text], "Text");
        zu_twbwindow *w = e->window;
        EXPECT_TRUE(handleshown(w->posx + w->headsizex + 20, w->posy + w->headsizey + 10))
            << zu_testdumpscreen("create");
    });
    exit();
    run();
}

TEST_P(WinboxWindowEditorTest, DragMovesTheTopMostOfOverlappingControls)
{
    designfile({{9, 10, 10, "under"}, {9, 10, 10, "over"}, {12, 60, 40, "apart"}});
    load();
    touch(ZU_PLATFORM_TOUCHBEGAN, handle(1, 2, 2));
    touch(ZU_PLATFORM_TOUCHMOVED, handle(1, 2, 2), 20, 10);
    touch(ZU_PLATFORM_TOUCHENDED, handle(1, 2, 2), 20, 10);
    check([] {
        const twbeditor &d = current()->design;
        ASSERT_EQ(d.nbresource, 3);
        EXPECT_EQ(d.resources[1].posx, 20);
        EXPECT_EQ(d.resources[1].posy, 15);
        EXPECT_EQ(d.resources[0].posx, 10);
        EXPECT_EQ(d.resources[0].posy, 10);
        // The pointer's arrow covers the moved handle; it is found there.
        zu_twbwindow *w = current()->window;
        int cx = w->posx + w->headsizex, cy = w->posy + w->headsizey;
        EXPECT_EQ(zu_winbox_windoweditorhit(current(), cx + 40, cy + 30), 1);
        EXPECT_EQ(zu_winbox_windoweditorhit(current(), cx + 20 + 7, cy + 20 + 7), 0);
        EXPECT_TRUE(handleshown(cx + 20, cy + 20));
    });
    exit();
    run();
}

TEST_P(WinboxWindowEditorTest, RubberBandDeletesMovesAndCopies)
{
    // A and B inside the band, C outside; B's handle ends 2 pixels inside
    // its right edge.
    designfile({{9, 10, 10, "A"}, {9, 30, 10, "B"}, {9, 100, 60, "C"}});
    auto bandto = [this](int item) {
        resource(client(16, 16), item);
        touch(ZU_PLATFORM_TOUCHBEGAN, client(60 + 8 + 2, 20 + 8 + 2));
    };
    load();
    bandto(2); // Select & delet
    touch(ZU_PLATFORM_TOUCHENDED, client(70, 30));
    check([] { EXPECT_EQ(names(current()->design), (std::vector<std::string>{"C"})); });

    load();
    bandto(4); // Select & move: half of (20, 40)
    touch(ZU_PLATFORM_TOUCHMOVED, client(90, 70));
    touch(ZU_PLATFORM_TOUCHENDED, client(90, 70));
    click(5, height - 5);
    check([] {
        const twbeditor &d = current()->design;
        ASSERT_EQ(d.nbresource, 3);
        EXPECT_EQ(d.resources[0].posx, 20);
        EXPECT_EQ(d.resources[0].posy, 30);
        EXPECT_EQ(d.resources[1].posx, 40);
        EXPECT_EQ(d.resources[2].posx, 100);
        EXPECT_EQ(d.resources[2].posy, 60);
    });

    load();
    bandto(6); // Select & copy: copies from the last index down
    touch(ZU_PLATFORM_TOUCHENDED, client(70, 30));
    click(5, height - 5);
    check([] {
        const twbeditor &d = current()->design;
        EXPECT_EQ(names(d), (std::vector<std::string>{"A", "B", "C", "B", "A"}));
        ASSERT_EQ(d.nbresource, 5);
        EXPECT_EQ(d.resources[3].posx, 30);
        // Found by name, each copy's handle is its original's.
        zu_twbwindow *w = current()->window;
        EXPECT_TRUE(handleshown(w->posx + w->headsizex + 60, w->posy + w->headsizey + 20));
    });

    // A band whose right edge touches a handle's far side leaves it out.
    load();
    resource(client(16, 16), 2);
    touch(ZU_PLATFORM_TOUCHBEGAN, client(60 + 8, 20 + 9));
    touch(ZU_PLATFORM_TOUCHENDED, client(60 + 8, 20 + 9));
    check([] { EXPECT_EQ(names(current()->design), (std::vector<std::string>{"B", "C"})); });
    exit();
    run();
}

TEST_P(WinboxWindowEditorTest, PropertyDialogChangesTheType)
{
    designfile({{3, 20, 20, "Go"}});
    load();
    resource(handle(0, 1, 1), 7);
    answer("22"); // Custombutton
    answer("2");  // Arrowleft
    for (int phase : {ZU_PLATFORM_TOUCHBEGAN, ZU_PLATFORM_TOUCHENDED})
        step([phase, this] {
            int x, y;
            controlpoint(current()->dialog, "Type", &x, &y);
            zu_platform_testmouse(phase, x, y);
            zu_testinput::get().held = phase == ZU_PLATFORM_TOUCHBEGAN;
        });
    closebox();
    check([] {
        const twbeditorresource &r = current()->design.resources[0];
        EXPECT_EQ(r.type, 22);
        EXPECT_STREQ(r.field[zu_wbeditor_long], "2");
        EXPECT_STREQ(r.field[zu_wbeditor_name], "Go");
        // Normalised on the next pass: a button's fields are gone.
        EXPECT_STREQ(r.field[zu_wbeditor_sizex], "");
        EXPECT_STREQ(r.field[zu_wbeditor_bitmap], "");
        EXPECT_EQ(zu_winbox_getnbselect(), 0);
        zu_twbwindow *w = current()->window;
        EXPECT_TRUE(handleshown(w->posx + w->headsizex + 40, w->posy + w->headsizey + 40));
    });
    exit();
    run();
}

TEST_P(WinboxWindowEditorTest, TestEndsOnEscapeAndOnClosing)
{
    designfile({{9, 10, 10, "box"}});
    load();
    menuitem(0, 6); // Test
    key(0x29);
    click(width - 2, height - 2); // the test's wait ends on a press
    check([] { EXPECT_EQ(current()->design.nbresource, 1); });
    menuitem(0, 6);
    closebox(true);
    check([] {
        zu_twbwindow *w = current()->window;
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(handleshown(w->posx + w->headsizex + 20, w->posy + w->headsizey + 20));
    });
    exit();
    run();
}

TEST_P(WinboxWindowEditorTest, ExitAskedCancelThenOk)
{
    designfile({{0, 4, 4, "label"}});
    load();
    answer("1");
    menuitem(0, 8);
    check([] {
        ASSERT_NE(current(), nullptr);
        EXPECT_EQ(names(current()->design), (std::vector<std::string>{"label"}));
    });
    // A save that cannot be written keeps the current file.
    answer("no/such/folder/x.rsc");
    answer("0");
    menuitem(0, 3);
    check([this] { EXPECT_EQ(std::string(current()->design.file), rsc); });
    exit();
    run();
}

// The screen of a rectangle, some rectangles in it left out.
struct trect {
    int x, y, w, h;
};
std::vector<uint16_t> outside(int x, int y, int w, int h, const std::vector<trect> &out)
{
    std::vector<uint16_t> p;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) {
            bool covered = false;
            for (const trect &k : out)
                covered = covered || (i >= k.x && i < k.x + k.w && j >= k.y && j < k.y + k.h);
            p.push_back(covered ? 0 : zu_testscreenpixel(i, j));
        }
    return p;
}

// The generated Wex, compiled by the engine's compiler and run, builds the
// window the editor previews.
TEST_P(WinboxWindowEditorTest, GeneratedWexBuildsThePreviewedWindow)
{
    auto *e = static_cast<twbeditorstate *>(zu_mem_clearalloc((int)sizeof(twbeditorstate)));
    twbeditor &d = e->design;
    zu_winbox_windoweditornew(&d);
    zu_str_copy(d.windowname, "Designed \"one\"");
    zu_str_copy(d.ptrwindowname, "win");
    zu_str_copy(d.bitmapname, "pic");
    d.flag = zu_wbwindow_flaglockposx;
    d.sizey = 150;
    const int shown[] = {0, 1, 3, 5, 6, 7, 8, 9, 11, 12, 13, 17, 19, 20, 21, 22};
    int n = 0;
    for (int t : shown) {
        twbeditorresource *r = zu_winbox_windoweditoraddressource(&d, nullptr);
        r->type = t;
        r->posx = 4 + (n % 3) * 80;
        r->posy = 4 + (n / 3) * 24;
        zu_str_copy(r->field[zu_wbeditor_name], ("c" + std::to_string(t)).c_str());
        zu_str_copy(r->field[zu_wbeditor_text], t == 0 ? "Say \"hi\"" : "");
        n++;
    }
    zu_winbox_windoweditornormalize(&d);
    for (int i = 0; i < d.nbresource; i++) {
        twbeditorresource &r = d.resources[i];
        if (r.type == zu_wbressource_hscroller) zu_str_copy(r.field[zu_wbeditor_comp], "10");
        if (r.type == zu_wbressource_custombutton) zu_str_copy(r.field[zu_wbeditor_long], "3");
        if (r.type >= 9 && r.type <= 12) zu_str_copy(r.field[zu_wbeditor_sizey], "16");
    }

    // The preview, on a cleared screen.
    zu_screen_clear();
    zu_winbox_windoweditordisplay(e);
    zu_twbwindow *w = e->window;
    ASSERT_NE(w, nullptr);
    int wx = w->posx, wy = w->posy, ww = w->sizex + 2 * w->headsizex, wh = w->sizey + w->headsizey + 8;
    // Left out: the handles, and the drop list, which the preview shows
    // without a list and the script with an empty one.
    std::vector<trect> handles;
    for (int i = 0; i < d.nbresource; i++) {
        const char *name = d.resources[i].field[zu_wbeditor_name];
        int x = zu_winbox_windowgetrealposxressource(w, name), y = zu_winbox_windowgetrealposyressource(w, name);
        if (d.resources[i].type == zu_wbressource_droplist)
            handles.push_back(
                {x, y, zu_winbox_windowgetsizexressource(w, name), zu_winbox_windowgetsizeyressource(w, name)});
        else
            handles.push_back({x, y, 8, 8});
    }
    std::vector<uint16_t> preview = outside(wx, wy, ww, wh, handles);
    zu_winbox_windowkill(e->window);
    e->window = nullptr;
    zu_screen_clear();

    // The script: the variables the generated code names, then the code.
    int32_t size = 0;
    char *code = zu_winbox_windoweditorgenerate(&d, ZU_WBEDITOR_WEX, &size);
    std::string source = "dim value,int\ndim alphavalue,int\ndim redvalue,int\ndim greenvalue,int\n"
                         "dim bluevalue,int\ndim valuemin,int\ndim valuemax,int\ndim inertia,int\n"
                         "dim name,string\ndim listname,string\nvaluemax=256\n" +
                         std::string(code, (size_t)size) + "end 0\n";
    zu_mem_dealloc(code);
    std::string file = zu_test_tempfile(".wex");
    std::ofstream(file) << source;
    zu_twex *c = zu_wextools_loadwex(file.c_str());
    std::remove(file.c_str());
    ASSERT_NE(c, nullptr) << "does not compile:\n" << source;

    std::vector<uint16_t> built;
    idle(2);
    step([&] { built = outside(wx, wy, ww, wh, handles); });
    // The window's close box, where the preview had it.
    click(wx + ww - 3, wy + 3);
    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    zu_wex_freelink(c);
    EXPECT_FALSE(starved());
    ASSERT_EQ(built.size(), preview.size());
    size_t differ = 0;
    for (size_t i = 0; i < built.size(); i++)
        differ += built[i] != preview[i];
    EXPECT_EQ(differ, 0u) << zu_testdumpscreen("wex");

    // Hostile fields: the section still compiles, with them as comments.
    zu_str_copy(d.resources[1].field[zu_wbeditor_long], "value)\nend 1 ;");
    zu_str_copy(d.resources[2].field[zu_wbeditor_sizex], "1:end 2");
    zu_str_copy(d.resources[0].field[zu_wbeditor_name], "a\"),!=,0)");
    zu_str_copy(d.bitmapname, "pic*/x");
    code = zu_winbox_windoweditorgenerate(&d, ZU_WBEDITOR_WEX, &size);
    std::string hostile = source.substr(0, source.find("  dim win")) + std::string(code, (size_t)size) + "end 0\n";
    zu_mem_dealloc(code);
    EXPECT_EQ(hostile.find("\nend 1"), std::string::npos);
    EXPECT_NE(hostile.find("/* long: value)?end 1 ? */0"), std::string::npos) << hostile;
    std::ofstream(file) << hostile;
    zu_twex *h = zu_wextools_loadwex(file.c_str());
    std::remove(file.c_str());
    EXPECT_NE(h, nullptr) << "does not compile:\n" << hostile;
    zu_wex_freelink(h);
    zu_winbox_windoweditorfree(&d);
    zu_mem_dealloc(e);
}

INSTANTIATE_TEST_SUITE_P(Screens, WinboxWindowEditorTest, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

} // namespace
