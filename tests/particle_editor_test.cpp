// The particle editor driven through injected input: controls that show the
// emitter through their factors, an edit saved and loaded again, the live
// preview, the picture an emitter file names, and a base's particle pool
// kept aside while the editor runs.
#include "zu_testwinbox.h"

#include "zu_bitmap.h"
#include "zu_file.h"
#include "zu_particle.h"
#include "zu_str.h"
#include "zu_xarray.h"

#include <cmath>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The window is 950 pixels tall: the screen shows it whole.
class ParticleEditorTest : public ZuInFolder<ZuWinboxTest> {
  protected:
    void SetUp() override
    {
        ZuInFolder::SetUp();
        zu_winbox_clearanswer();
    }
    void TearDown() override
    {
        zu_winbox_clearanswer();
        ZuInFolder::TearDown();
    }

    static zu_twbressource *control(const char *name)
    {
        zu_twbwindow *w = zu_particle_editorwindow();
        if (w == nullptr) return nullptr;
        for (int i = 0; i < w->nbressource; i++)
            if (strcmp(w->ptrressource[i].name, name) == 0) return &w->ptrressource[i];
        return nullptr;
    }
    // The int a control edits, read while the editor runs.
    static int value(const char *name)
    {
        zu_twbressource *r = control(name);
        if (r == nullptr || !r->ptrlong) {
            ADD_FAILURE() << "no int control " << name;
            return INT32_MIN;
        }
        return *r->ptrlong.get();
    }
    // A press and release on a control, placed when the press goes out
    // (the window exists only once the editor runs); dx, dy from its
    // corner, else its middle.
    void clickcontrolnow(const char *name, int dx = -1, int dy = -1)
    {
        std::string n = name;
        auto at = std::make_shared<std::pair<int, int>>(0, 0);
        step([n, dx, dy, at] {
            zu_twbwindow *w = zu_particle_editorwindow();
            if (w == nullptr) {
                ADD_FAILURE() << "the editor is not open";
                return;
            }
            int x = zu_winbox_windowgetrealposxressource(w, n.c_str()) +
                    (dx >= 0 ? dx : zu_winbox_windowgetsizexressource(w, n.c_str()) / 2);
            int y = zu_winbox_windowgetrealposyressource(w, n.c_str()) +
                    (dy >= 0 ? dy : zu_winbox_windowgetsizeyressource(w, n.c_str()) / 2);
            *at = {x, y};
            zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, x, y);
            zu_testinput::get().held = true;
        });
        // Held over a few passes: the clock's samples share the pumps.
        idle(3);
        step([at] {
            zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, at->first, at->second);
            zu_testinput::get().held = false;
        });
    }
    int fy() const { return zu_winbox_getfontsizey(2); }
    // File menu rows from 1: New, Load, Save, Save as, Load bitmap, Load
    // backgrnd, the separator, Exit.
    void menu(int row)
    {
        click(17 + 5, 6);
        click(17 + 20, 18 + 10 + (row - 1) * fy() + fy() / 2);
    }
    void answer(const char *text)
    {
        std::string queued = text;
        step([queued] { zu_winbox_pushanswer(queued.c_str()); });
    }
    // Passes of the editor with the clock moving, so the emitter fires.
    void run(int passes)
    {
        for (int i = 0; i < passes; i++)
            step([] { zu_platform_teststep(20); });
    }
    void exit() { menu(8); }
    // Pixels of the preview area (right of the window's 264 pixels, below
    // the menu bar)
    // that are not black.
    int lit(int *meanx = nullptr, int *meany = nullptr) const
    {
        int64_t n = 0, sx = 0, sy = 0;
        for (int y = 20; y < height; y++)
            for (int x = 264; x < width; x++)
                if (zu_testscreenpixel(x, y) != 0) {
                    n++;
                    sx += x;
                    sy += y;
                }
        if (meanx != nullptr) *meanx = n > 0 ? (int)(sx / n) : -1;
        if (meany != nullptr) *meany = n > 0 ? (int)(sy / n) : -1;
        return (int)n;
    }
};

zu_tparticleemitter *edit(zu_tparticleemitter *e)
{
    zu_tparticleemitter *back = zu_particle_editor(e);
    EXPECT_NE(back, nullptr);
    return back;
}

TEST_P(ParticleEditorTest, ControlsShowTheEmitterThroughTheirFactors)
{
    zu_tparticleemitter *e = zu_particle_emitternew();
    e->vector[0] = 0.01f;
    e->rotation[0] = 1.5f;
    e->vector[2] = -0.5f;
    e->gravityground = 12.75f;
    struct tcase {
        const char *control;
        int expected;
    };
    // The defaults and the set values, as the window shows them.
    const std::vector<tcase> cases = {
        {"Vector x", 40},     {"Rotation x", 48},    {"Vector z", -2048},     {"Gravity ground", 12},
        {"Start scale", 256}, {"Gravity speed", 64}, {"Gravity factor", -64}, {"Nb particle", 10},
        {"Size", 50},         {"Period", 100},       {"Collision", 0},        {"Gravity", 1},
    };
    std::vector<int> shown(cases.size(), INT32_MIN);
    run(2);
    step([&] {
        for (size_t i = 0; i < cases.size(); i++)
            shown[i] = value(cases[i].control);
    });
    exit();
    e = edit(e);
    for (size_t i = 0; i < cases.size(); i++)
        EXPECT_EQ(shown[i], cases[i].expected) << cases[i].control;
    // What the whole control values drop is dropped from the emitter.
    EXPECT_EQ(e->vector[0], 40.0f / 4096.0f);
    EXPECT_EQ(e->rotation[0], 1.5f);
    EXPECT_EQ(e->gravityground, 12.0f);
    EXPECT_EQ(e->bitmap.get(), nullptr) << "the preview picture is freed: the emitter must not name it";
    zu_particle_emitterfree(e);
    EXPECT_FALSE(starved());
}

TEST_P(ParticleEditorTest, AnEditIsSavedAndLoadedAgain)
{
    zu_tparticleemitter *e = zu_particle_emitternew();
    e->vector[0] = 0.01f;
    run(2);
    clickcontrolnow("Nbparticlespinner", 4, 1); // upper half: one more
    run(2);
    clickcontrolnow("Vectorxspinner", 4, 1);
    run(2);
    answer("edited.ptc");
    menu(4);
    run(2);
    exit();
    e = edit(e);
    EXPECT_EQ(e->nbparticle, 11);
    EXPECT_EQ(e->vector[0], 41.0f / 4096.0f);
    ASSERT_GT(zu_file_getsize("edited.ptc"), 0);
    zu_tparticleemitter *stored = zu_particle_emitterload("edited.ptc");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->nbparticle, 11);
    EXPECT_EQ(stored->vector[0], 41.0f / 4096.0f);
    zu_particle_emitterfree(stored);

    // Loading it into a fresh editor replaces the emitter given; the
    // controls then show the file.
    int nb = 0, vector = 0;
    run(1);
    answer("edited.ptc");
    menu(2);
    run(2);
    step([&] {
        nb = value("Nb particle");
        vector = value("Vector x");
    });
    exit();
    zu_tparticleemitter *fresh = zu_particle_emitternew();
    zu_tparticleemitter *loaded = edit(fresh); // fresh is freed by the load
    EXPECT_EQ(nb, 11);
    EXPECT_EQ(vector, 41);
    EXPECT_EQ(loaded->nbparticle, 11);
    EXPECT_EQ(loaded->vector[0], 41.0f / 4096.0f);
    EXPECT_EQ(loaded->bitmap.get(), nullptr);
    zu_particle_emitterfree(loaded);
    zu_particle_emitterfree(e);
    EXPECT_FALSE(starved());
}

TEST_P(ParticleEditorTest, SaveAsksForANameUntilItsFileExists)
{
    // No name yet: asked; the answer left empty saves nothing.
    answer("");
    menu(3);
    run(1);
    answer("first.ptc");
    menu(3);
    run(1);
    // The file is gone: asked again.
    step([] { std::filesystem::remove("first.ptc"); });
    answer("second.ptc");
    menu(3);
    run(1);
    exit();
    zu_tparticleemitter *e = edit(nullptr);
    EXPECT_FALSE(std::filesystem::exists("first.ptc"));
    EXPECT_TRUE(std::filesystem::exists("second.ptc"));
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    zu_particle_emitterfree(e);
    EXPECT_FALSE(starved());
}

TEST_P(ParticleEditorTest, ChoosingNoFileToLoadChangesNothing)
{
    zu_tparticleemitter *e = zu_particle_emitternew();
    answer("");
    menu(2);
    run(1);
    exit();
    zu_tparticleemitter *back = edit(e);
    EXPECT_EQ(back, e);
    zu_particle_emitterfree(back);
    EXPECT_FALSE(starved());
}

TEST_P(ParticleEditorTest, ThePreviewShowsParticlesInTheMiddleOfItsArea)
{
    int shown = -1, mx = -1, my = -1;
    run(40);
    step([&] { shown = lit(&mx, &my); });
    exit();
    zu_particle_emitterfree(edit(nullptr));
    // The pointer is over the window: the emitter sits in the middle of the
    // area right of it and below the menu bar.
    const int cx = (width - 262) / 2 + 262, cy = (height - 19) / 2 + 19;
    EXPECT_NEAR(mx, cx, 40);
    EXPECT_NEAR(my, cy, 120);
    EXPECT_GT(shown, 0) << "the preview stays blank; screen: " << zu_testdumpscreen("preview");
    EXPECT_FALSE(starved());
}

// The picture an emitter file names is loaded only from the current
// folder; a name reaching elsewhere is refused even when it exists.
TEST_P(ParticleEditorTest, TheMaterialPictureComesOnlyFromTheCurrentFolder)
{
    std::filesystem::create_directory("pics");
    zu_tbitmap *picture = zu_bitmap_create("spark", 32, 32, 16);
    zu_bitmap_drawbox(picture, 0, 0, 32, 32, 255, 255, 255, 255, zu_bitmap_drawflat, 255, 255, 255, 255);
    zu_bitmap_saveall(picture, "spark.tga");
    zu_bitmap_saveall(picture, "pics/spark.tga");
    zu_bitmap_free(picture);
    struct tcase {
        std::string material;
        bool drawn;
    };
    const tcase cases[] = {{"spark.tga", true},
                           {"pics/spark.tga", false},
                           {"pics\\spark.tga", false},
                           {"pics/../spark.tga", false},
                           {folder + "/spark.tga", false}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.material);
        zu_tparticleemitter *e = zu_particle_emitternew();
        zu_particle_emittersetmaterialname(e, c.material.c_str());
        ASSERT_EQ(zu_particle_emittersave(e, "named.ptc"), 0);
        zu_particle_emitterfree(e);
        int shown = -1;
        answer("named.ptc");
        menu(2);
        run(40);
        step([&] { shown = lit(); });
        exit();
        zu_particle_emitterfree(edit(nullptr));
        if (c.drawn)
            EXPECT_GT(shown, 0);
        else
            EXPECT_EQ(shown, 0) << "a refused picture draws nothing";
    }
    EXPECT_FALSE(starved());
}

// "New" replaces the emitter with a default one; "Load bitmap" names the
// material after the picture; "Load backgrnd" fills the preview with it.
TEST_P(ParticleEditorTest, NewAndThePictureItems)
{
    zu_tbitmap *picture = zu_bitmap_create("spark", 32, 32, 16);
    zu_bitmap_drawbox(picture, 0, 0, 32, 32, 255, 255, 255, 255, zu_bitmap_drawflat, 255, 255, 255, 255);
    zu_bitmap_saveall(picture, "spark.tga");
    zu_bitmap_free(picture);
    zu_tparticleemitter *e = zu_particle_emitternew();
    e->nbparticle = 77;
    int nb = -1, filled = -1;
    menu(1);
    run(1);
    step([&] { nb = value("Nb particle"); });
    answer("spark.tga");
    menu(5);
    run(1);
    answer("spark.tga");
    menu(6);
    run(2);
    step([&] { filled = lit(); });
    exit();
    zu_tparticleemitter *back = edit(e); // e is freed by "New"
    EXPECT_EQ(nb, 10);
    EXPECT_EQ(back->nbparticle, 10);
    EXPECT_STREQ(back->materialname, "spark");
    EXPECT_EQ(back->bitmap.get(), nullptr);
    EXPECT_EQ(filled, (width - 264) * (height - 20)) << "the background covers the preview area";
    zu_particle_emitterfree(back);
    EXPECT_FALSE(starved());
}

// The drop list pops the render mode names up just below itself.
TEST_P(ParticleEditorTest, TheRenderListSetsTheMode)
{
    run(1);
    clickcontrolnow("Render");
    run(1);
    for (int phase : {ZU_PLATFORM_TOUCHBEGAN, ZU_PLATFORM_TOUCHENDED})
        step([this, phase] {
            zu_twbwindow *w = zu_particle_editorwindow();
            int x = zu_winbox_windowgetrealposxressource(w, "Render") + 20;
            int y = zu_winbox_windowgetrealposyressource(w, "Render") + zu_winbox_windowgetsizeyressource(w, "Render") +
                    10 + 2 * fy() + fy() / 2;
            zu_platform_testmouse(phase, x, y);
            zu_testinput::get().held = phase == ZU_PLATFORM_TOUCHBEGAN;
        });
    run(2);
    exit();
    zu_tparticleemitter *e = edit(nullptr);
    EXPECT_EQ(e->render, 2) << "the third name";
    zu_particle_emitterfree(e);
    EXPECT_FALSE(starved());
}

// A chosen file that is not an emitter file: the editor goes on with a new
// emitter rather than the one it freed.
TEST_P(ParticleEditorTest, AFileThatDoesNotLoadGivesANewEmitter)
{
    FILE *f = fopen("bad.ptc", "wb");
    ASSERT_NE(f, nullptr);
    fputs("not an emitter", f);
    fclose(f);
    zu_tparticleemitter *e = zu_particle_emitternew();
    e->nbparticle = 77;
    int nb = -1;
    run(1);
    answer("bad.ptc");
    menu(2);
    run(2);
    step([&] { nb = value("Nb particle"); });
    exit();
    zu_tparticleemitter *back = edit(e); // e is freed by the load
    EXPECT_EQ(nb, 10);
    EXPECT_EQ(back->nbparticle, 10);
    EXPECT_EQ(back->bitmap.get(), nullptr);
    zu_particle_emitterfree(back);
    EXPECT_FALSE(starved());
}

TEST_P(ParticleEditorTest, ABasePoolAndItsParticlesComeBackAtExit)
{
    zu_particle_install();
    zu_particle_setdefaultparam();
    ASSERT_EQ(zu_particle_launch(nullptr, 5), 0);
    zu_txarray *pool = zu_particle_getxarray();
    auto count = [] {
        int n = 0;
        zu_txarray *p = zu_particle_getxarray();
        for (void *c = p != nullptr ? zu_xarray_getcellfirst(p, 0) : nullptr; c != nullptr;
             c = zu_xarray_getnextcell(p, c))
            n++;
        return n;
    };
    ASSERT_EQ(count(), 5);
    zu_txarray *during = nullptr;
    run(10);
    step([&] { during = zu_particle_getxarray(); });
    exit();
    zu_particle_emitterfree(edit(nullptr));
    EXPECT_NE(during, nullptr);
    EXPECT_NE(during, pool) << "the editor uses a pool of its own";
    EXPECT_EQ(zu_particle_getxarray(), pool);
    EXPECT_EQ(count(), 5);
    zu_particle_uninstall();
    EXPECT_FALSE(starved());
}

TEST_P(ParticleEditorTest, WithoutABasePoolTheEditorLeavesNone)
{
    ASSERT_EQ(zu_particle_getxarray(), nullptr);
    exit();
    zu_particle_emitterfree(edit(nullptr));
    EXPECT_EQ(zu_particle_getxarray(), nullptr);
    EXPECT_EQ(zu_particle_launch(nullptr, 1), -1);
    EXPECT_FALSE(starved());
}

INSTANTIATE_TEST_SUITE_P(Screen, ParticleEditorTest, ::testing::Values(zu_testscreensize{1024, 1000}),
                         zu_testscreensizename);

} // namespace

class ParticleEditorScriptTest : public ZuScriptCallTest {};

// Scripts always give an emitter: null is reported and opens nothing.
TEST_F(ParticleEditorScriptTest, ANullEmitterIsAScriptError)
{
    zu_winbox_printconsol("-");
    zu_testrun("nulleditor", "zu_particle_editor", {zu_testpointer(nullptr)}, zu_particle_ginstall);
    std::vector<std::string> lines = zu_test_consollines(6);
    EXPECT_EQ(lines[1], "Wex execution error detected:");
    EXPECT_EQ(lines[4], "  Error C file:\"sources/zu_particle\"");
    EXPECT_EQ(zu_particle_getxarray(), nullptr);
}
