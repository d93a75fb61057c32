// The "Ground generator" dialog driven through injected clicks: a file
// loaded and generated into the base editor's scene, Generate without a
// height picture, and pictures that come back from the picture editor
// while no height picture is set (declined, freed once).
#include "zu_testwinbox.h"

#include "zu_baseed.h"
#include "zu_groundgenerator.h"
#include "zu_kesta.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"

#include <functional>
#include <string>

namespace {

struct tcontrol {
    const char *name;
    int x, y;
};
const tcontrol controls[] = {
    {"Height bitmap", 4, 42},   {"Ground bitmap", 4, 55},     {"Heightbox", 4, 5},
    {"Groundbox", 41, 5},       {"Generate", 111, 91},        {"Load", 2, 91},
    {"Save", 32, 91},           {"Heightceilingbox", 79, 5},  {"World", 2, 75},
    {"Height ceiling", 87, 42}, {"Groundceilingbox", 117, 5}, {"Ground ceiling", 87, 55},
};

zu_tbitmap *picture(int sx, int sy, int grey)
{
    zu_tbitmap *b = zu_bitmap_create("p", sx, sy, 24);
    zu_bitmap_drawbox(b, 0, 0, sx, sy, 255, grey, grey, grey, zu_bitmap_drawflat, 255, 255, 255, 255);
    return b;
}

class GroundGeneratorDialogTest : public ZuWinboxTest {
  protected:
    tgroundgenerator &g = ptr_tgroundgenerator;
    void SetUp() override
    {
        ZuWinboxTest::SetUp();
        zu_winbox_clearanswer();
        zu_groundgenerator_install();
        zu_baseed_install();
    }
    void TearDown() override
    {
        zu_winbox_clearanswer();
        zu_baseed_uninstall();
        zu_groundgenerator_free();
        zu_groundgenerator_uninstall();
        zu_kesta_freestate();
        ZuWinboxTest::TearDown();
    }
    // The window is centred; its client picture is 314 x 210.
    int hx() { return ptr_twinbox.winborderleft->sizex; }
    int hy() { return ptr_twinbox.winbutton->sizey; }
    int posx() { return (width - 314) >> 1; }
    int posy() { return (height - 210 - hy()) >> 1; }
    void act(const std::string &name, const char *answer = nullptr)
    {
        if (answer != nullptr) step([answer] { zu_winbox_pushanswer(answer); });
        for (const tcontrol &c : controls)
            if (name == c.name) {
                click(posx() + hx() + 2 * c.x + 5, posy() + hy() + 2 * c.y + 5);
                return;
            }
        ADD_FAILURE() << name;
    }
    void closebox()
    {
        int W = ptr_twinbox.winbutton->sizex;
        click(posx() + 314 + 2 * hx() - W / 4, posy() + 4);
    }
    // The input after this waits until cond holds (the dialog's loop has
    // taken the click before): up to n input pumps, then the test fails.
    struct twait {
        std::function<bool()> cond;
        const char *what;
        int left;
        void operator()()
        {
            if (cond()) return;
            if (--left <= 0) {
                ADD_FAILURE() << "waited in vain: " << what;
                return;
            }
            zu_testinput::get().steps.push_front(*this);
        }
    };
    void waitfor(std::function<bool()> cond, const char *what, int n = 200) { step(twait{std::move(cond), what, n}); }
    // The picture editor's Quit button, its question answered Ok.
    void quitkesta()
    {
        step([] { zu_winbox_pushanswer("0"); });
        kestaclick("Quit");
    }
    void kestaclick(const char *name)
    {
        for (int phase : {ZU_PLATFORM_TOUCHBEGAN, ZU_PLATFORM_TOUCHENDED})
            step([name, phase] {
                zu_twbwindow *w = ptr_tkesta.window;
                if (w == nullptr) {
                    ADD_FAILURE() << "the picture editor is not open";
                    return;
                }
                int x = zu_winbox_windowgetrealposxressource(w, name) + zu_winbox_windowgetsizexressource(w, name) / 2;
                int y = zu_winbox_windowgetrealposyressource(w, name) + zu_winbox_windowgetsizeyressource(w, name) / 2;
                zu_platform_testmouse(phase, x, y);
                zu_testinput::get().held = phase == ZU_PLATFORM_TOUCHBEGAN;
            });
    }
};

INSTANTIATE_TEST_SUITE_P(Screens, GroundGeneratorDialogTest, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

TEST_P(GroundGeneratorDialogTest, LoadGenerateAndCloseHandTheSceneToTheBaseEditor)
{
    std::string path = zu_test_tempfile(".gnd");
    g.flag = 0;
    zu_groundgenerator_setbitmapheight(picture(16, 16, 20));
    ASSERT_EQ(zu_groundgenerator_save(path.c_str()), 0);
    zu_groundgenerator_free();
    g.flag = 1;
    // The editor's old scene is replaced (and freed: the sanitizers see a
    // leak otherwise).

    zu_tscn3d *old = zu_scn3d_new();
    zu_baseed_setptrscn3d(old);
    act("Load", path.c_str());
    act("Generate");
    // Generation turns the input pump with its progress window.
    waitfor([old] { return zu_baseed_getptrscn3d() != old; }, "the generated scene");
    closebox();
    zu_groundgenerator_launch();
    EXPECT_FALSE(starved());
    remove(path.c_str());

    zu_tscn3d *scene = zu_baseed_getptrscn3d();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(zu_scn3d_getnbobj3d(scene), 1);
    EXPECT_EQ(zu_obj3d_getnbface(zu_scn3d_getindexedobj3d(scene, 0)), 512);
    // The file's mode came with it; closing freed the pictures.
    EXPECT_EQ(g.flag, 0);
    EXPECT_EQ(g.bitmapheight, nullptr);
}

TEST_P(GroundGeneratorDialogTest, GenerateWithoutHeightPictureDoesNothing)
{
    zu_tscn3d *old = zu_scn3d_new();
    zu_baseed_setptrscn3d(old);
    act("Generate");
    closebox();
    zu_groundgenerator_launch();
    EXPECT_FALSE(starved());
    EXPECT_EQ(zu_baseed_getptrscn3d(), old);
}

// The picture editor hands back a new picture while no height picture is
// set: the setter declines it and the dialog frees it. With a ground
// picture already there the editor keeps it as its undo and frees it on
// leaving; the field must not keep it for the close to free again.
TEST_P(GroundGeneratorDialogTest, PictureFromTheEditorWithoutHeightPictureIsFreedOnce)
{
    for (bool had : {false, true}) {
        if (had) g.bitmapground = picture(20, 10, 3);
        act("Groundbox");
        if (had) {
            step([] { zu_winbox_pushanswer(""); });
            kestaclick("Load");
        }
        quitkesta();
        closebox();
        zu_groundgenerator_launch();
        EXPECT_FALSE(starved()) << had;
        EXPECT_EQ(g.bitmapground, nullptr) << had;
    }
}

// A cancelled picture selection clears that picture.
TEST_P(GroundGeneratorDialogTest, CancelledSelectionClearsThePicture)
{
    g.bitmapheight = picture(16, 16, 0);
    g.bitmapground = picture(16, 16, 0);
    act("Ground bitmap", "");
    waitfor([this] { return g.bitmapground == nullptr; }, "the ground picture cleared");
    step([this] { EXPECT_NE(g.bitmapheight, nullptr); });
    closebox();
    zu_groundgenerator_launch();
    EXPECT_FALSE(starved());
    EXPECT_EQ(g.bitmapheight, nullptr);
}

} // namespace
