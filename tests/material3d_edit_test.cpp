// The material property dialog driven through injected input: what each
// control writes into the material, closing by the button or the close
// box, the animation choice shown on opening, and the screen put back.
#include "zu_testwinbox.h"

#include "zu_kesta.h"
#include "zu_material3d.h"

#include <string>
#include <vector>

namespace {

// The dialog's controls in units, as laid out in the window.
struct tcontrol {
    const char *name;
    int x, y;
};
const tcontrol controls[] = {
    {"No animation", 2, 2},  {"Wave animation", 97, 12}, {"Block animation", 97, 2},     {"Animation speed", 2, 23},
    {"Block size x", 2, 35}, {"Block size y", 97, 35},   {"Edit texture", 2, 75},        {"Close", 174, 75},
    {"Mipmap", 2, 47},       {"Dynamic", 97, 47},        {"Scrolling animation", 2, 12}, {"Compression", 97, 57},
    {"Filtering", 2, 57},
};

const int NOMIP = ZU_MATERIAL3D_NOMIPMAP, DYN = ZU_MATERIAL3D_DYNAMIC, NOCOMP = ZU_MATERIAL3D_NOCOMPRESSION,
          NOFILT = ZU_MATERIAL3D_NOFILTERING;

class Material3dEditTest : public ZuWinboxTest {
  protected:
    zu_tmaterial3d *m = nullptr;
    void SetUp() override
    {
        ZuWinboxTest::SetUp();
        m = zu_material3d_new();
    }
    void TearDown() override
    {
        zu_material3d_free(m);
        ZuWinboxTest::TearDown();
    }
    // The window is centred: its client picture is 402 x 178.
    int hx() { return ptr_twinbox.winborderleft->sizex; }
    int hy() { return ptr_twinbox.winbutton->sizey; }
    int posx() { return (width - 402) >> 1; }
    int posy() { return (height - 178 - hy()) >> 1; }
    int ux() { return posx() + hx(); }
    int uy() { return posy() + hy(); }
    const tcontrol &control(const std::string &name)
    {
        for (const tcontrol &c : controls)
            if (name == c.name) return c;
        ADD_FAILURE() << name;
        return controls[0];
    }
    // Clicks a control; a text after '=' is typed into an int input.
    void act(const std::string &action)
    {
        size_t eq = action.find('=');
        const tcontrol &c = control(action.substr(0, eq));
        click(ux() + 2 * c.x + 5, uy() + 2 * c.y + 5);
        if (eq == std::string::npos) return;
        for (int i = 0; i < 8; i++)
            key(0x2A);
        type(action.substr(eq + 1));
        key(0x28);
    }
    void closebox()
    {
        int W = ptr_twinbox.winbutton->sizex;
        click(posx() + 402 + 2 * hx() - W / 4, posy() + 4);
    }
    void set(int type, int speed, int sx, int sy, int flags)
    {
        m->animationtype = type;
        m->animationspeed = speed;
        m->animationsizex = sx;
        m->animationsizey = sy;
        m->flags = flags;
    }
};

TEST_P(Material3dEditTest, EachControlWritesItsValueWhenTheDialogCloses)
{
    struct tcase {
        int type, speed, sx, sy, flags;   // before
        std::vector<std::string> actions; // then Close, or the close box
        bool closebox;
        int wtype, wspeed, wsx, wsy, wflags; // after
    } const cases[] = {
        // Closed at once: wave and texture animations kept with their values.
        {3, 100, 2, 3, 0, {}, false, 3, 100, 2, 3, 0},
        {4, 7, 1, 1, 0, {}, false, 4, 7, 1, 1, 0},
        {4, 7, 1, 1, 0, {}, true, 4, 7, 1, 1, 0},
        // A dynamic material gets mipmaps and compression off written.
        {0, 0, 0, 0, DYN, {}, false, 0, 0, 0, 0, DYN | NOMIP | NOCOMP},
        // The four animation boxes are one choice.
        {0, 0, 0, 0, 0, {"Block animation"}, false, 1, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, {"Scrolling animation"}, false, 2, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, {"Wave animation"}, true, 3, 0, 0, 0, 0},
        {3, 0, 0, 0, 0, {"Wave animation"}, false, 0, 0, 0, 0, 0},
        {1, 0, 0, 0, 0, {"No animation"}, false, 0, 0, 0, 0, 0},
        {4, 0, 0, 0, 0, {"Block animation", "Scrolling animation"}, false, 2, 0, 0, 0, 0},
        // Speed and sizes, clamped to their ranges.
        {1, 5, 0, 0, 0, {"Animation speed=321"}, false, 1, 321, 0, 0, 0},
        {1, 5, 0, 0, 0, {"Animation speed=99999"}, false, 1, 65535, 0, 0, 0},
        {1, 5, 0, 0, 0, {"Block size x=3", "Block size y=9"}, false, 1, 5, 3, 7, 0},
        // The switches, each written through its setter.
        {0, 0, 0, 0, 0, {"Mipmap"}, false, 0, 0, 0, 0, NOMIP},
        {0, 0, 0, 0, NOMIP, {"Mipmap"}, false, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, {"Filtering"}, true, 0, 0, 0, 0, NOFILT},
        {0, 0, 0, 0, 0, {"Compression"}, false, 0, 0, 0, 0, NOCOMP},
        {0, 0, 0, 0, 0, {"Dynamic"}, false, 0, 0, 0, 0, DYN},
        {0, 0, 0, 0, DYN | NOMIP, {"Dynamic"}, false, 0, 0, 0, 0, NOMIP | NOCOMP},
    };
    int n = 0;
    for (const tcase &c : cases) {
        SCOPED_TRACE(n++);
        set(c.type, c.speed, c.sx, c.sy, c.flags);
        zu_screen_clear();
        uint32_t before = zu_testscreenchecksum(0, 0, width, height);
        for (const std::string &a : c.actions)
            act(a);
        if (c.closebox)
            closebox();
        else
            act("Close");
        zu_material3d_edit(m);
        EXPECT_FALSE(starved());
        EXPECT_EQ(m->animationtype, c.wtype);
        EXPECT_EQ(m->animationspeed, c.wspeed);
        EXPECT_EQ(m->animationsizex, c.wsx);
        EXPECT_EQ(m->animationsizey, c.wsy);
        EXPECT_EQ(m->flags, c.wflags);
        EXPECT_EQ(zu_testscreenchecksum(0, 0, width, height), before);
    }
}

TEST_P(Material3dEditTest, TheAnimationBoxShowsTheMaterialsChoice)
{
    // The look of the four animation boxes (none, block, scroll, wave) for
    // each animation type, captured in the open dialog.
    const char *boxes[] = {"No animation", "Block animation", "Scrolling animation", "Wave animation"};
    static uint32_t look[5][4];
    int bw = ptr_twinbox.checkbox->sizex, bh = ptr_twinbox.checkbox->sizey;
    for (int type = 0; type < 5; type++) {
        set(type, 0, 0, 0, 0);
        click(1, 1); // the pointer off the window
        idle(2);
        step([=, this] {
            for (int k = 0; k < 4; k++) {
                const tcontrol &c = control(boxes[k]);
                look[type][k] = zu_testscreenchecksum(ux() + 2 * c.x, uy() + 2 * c.y, bw, bh);
            }
        });
        act("Close");
        zu_material3d_edit(m);
        EXPECT_FALSE(starved());
    }
    for (int k = 0; k < 4; k++) {
        int other = (k + 1) % 4;
        // Checked only for its own type; a texture animation checks none.
        EXPECT_NE(look[k][k], look[other][k]) << boxes[k];
        EXPECT_EQ(look[4][k], look[other][k]) << boxes[k];
    }
}

TEST_P(Material3dEditTest, EditTextureHandsTheTextureToThePictureEditorAndStaysOpen)
{
    zu_tbitmap *texture = zu_bitmap_create("t", 64, 64, 16);
    zu_material3d_setbitmap(m, texture);
    ASSERT_EQ(zu_material3d_getbitmap(m), texture);
    set(0, 0, 0, 0, 0);
    act("Edit texture");
    // The picture editor opens; its Quit button with Ok hands the texture back.
    step([] { zu_winbox_pushanswer("0"); });
    for (int phase : {ZU_PLATFORM_TOUCHBEGAN, ZU_PLATFORM_TOUCHENDED})
        step([phase] {
            zu_twbwindow *w = ptr_tkesta.window;
            if (w == nullptr) {
                ADD_FAILURE() << "the picture editor is not open";
                return;
            }
            zu_platform_testmouse(phase, zu_winbox_windowgetrealposxressource(w, "Quit") + 4,
                                  zu_winbox_windowgetrealposyressource(w, "Quit") + 4);
            zu_testinput::get().held = phase == ZU_PLATFORM_TOUCHBEGAN;
        });
    act("Mipmap");
    act("Close");
    zu_material3d_edit(m);
    EXPECT_FALSE(starved());
    EXPECT_EQ(zu_material3d_getbitmap(m), texture);
    EXPECT_EQ(m->flags, NOMIP);
}

TEST_P(Material3dEditTest, ANullMaterialOpensNothing)
{
    zu_screen_clear();
    uint32_t before = zu_testscreenchecksum(0, 0, width, height);
    zu_material3d_edit(nullptr);
    EXPECT_EQ(zu_testscreenchecksum(0, 0, width, height), before);
}

TEST_P(Material3dEditTest, TheScriptOperationReportsANullMaterialAndRunsTheDialog)
{
    zu_wex_install();
    zu_winbox_printconsol("-");
    zu_testrun("mtest", "zu_material3d_edit", {zu_testpointer(nullptr)}, zu_material3d_ginstall);
    std::vector<std::string> lines = zu_test_consollines(5);
    EXPECT_EQ(lines[0], "Wex execution error detected:");
    EXPECT_EQ(lines[3], "  Error C file:\"sources/zu_material3d\"");
    // A real material opens the dialog.
    act("Dynamic");
    act("Close");
    zu_testrun("mtest", "zu_material3d_edit", {zu_testpointer(m)}, zu_material3d_ginstall);
    EXPECT_FALSE(starved());
    EXPECT_EQ(m->flags, DYN);
    zu_wex_freeall();
}

INSTANTIATE_TEST_SUITE_P(Sizes, Material3dEditTest, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

} // namespace
