// The ground generator from scripts: the height and ground setters take
// null and clear, the ceiling setters and the installer report it and do
// nothing; the getters and the generation answer pointers.
#include "zu_test.h"

#include "zu_bitmap.h"
#include "zu_groundgenerator.h"
#include "zu_scn3d.h"
#include "zu_wextools.h"

#include <string>

namespace {

// Each test starts from a freshly installed generator, and run calls its operations by name with
// the script bindings linked in.
class GroundGeneratorScriptTest : public ZuScriptCallTest {
  protected:
    tgroundgenerator &g = ptr_tgroundgenerator;
    void SetUp() override
    {
        ZuScriptCallTest::SetUp();
        zu_groundgenerator_install();
    }
    void TearDown() override
    {
        // The pictures go while the generator is still installed, and the base class is taken down
        // last.
        zu_groundgenerator_free();
        zu_groundgenerator_uninstall();
        ZuScriptCallTest::TearDown();
    }
    void run(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_testrun("level", operation, args, zu_wextools_ginstall);
    }
};

TEST_F(GroundGeneratorScriptTest, NullArgumentsClearOrAreReported)
{
    zu_tbitmap *height = zu_bitmap_create("h", 16, 16, 24);
    run("zu_groundgenerator_setbitmapheight", {zu_testpointer(height)});
    ASSERT_EQ(g.bitmapheight, height);
    zu_tbitmap *ceiling = zu_bitmap_create("c", 16, 16, 24);
    // The ceiling goes straight into the field, because its own setter is one of the operations
    // tested below.
    g.bitmapheightceiling = ceiling;
    for (const char *operation : {"zu_groundgenerator_setbitmapheightceiling",
                                  "zu_groundgenerator_setbitmapgroundceiling", "zu_groundgenerator_ginstall"}) {
        // The dash is a marker. If the call prints anything, the newest console line is no longer
        // the dash.
        zu_winbox_printconsol("-");
        run(operation, {zu_testpointer(nullptr)});
        EXPECT_NE(zu_test_consollines(1)[0], "-") << operation << ": not reported";
        EXPECT_EQ(g.bitmapheightceiling, ceiling) << operation;
    }
    run("zu_groundgenerator_getbitmapheight", {});
    EXPECT_EQ(zu_wex_getvariablearesult(), height);
    run("zu_groundgenerator_setbitmapheight", {zu_testpointer(nullptr)});
    EXPECT_EQ(g.bitmapheight, nullptr);
    // Clearing only dropped the pointer, so the picture still belongs to the test. The ceiling
    // stays in the generator and goes in TearDown.
    zu_bitmap_free(height);
}

TEST_F(GroundGeneratorScriptTest, GenerationAnswersTheScene)
{
    g.flag = 1;
    g.bitmapheight = zu_bitmap_create("h", 16, 16, 24);
    // One white pixel gives one open cell in mode 1, enough for the scene to hold one object.
    zu_bitmap_drawbox(g.bitmapheight, 2, 2, 1, 1, 255, 255, 255, 255, zu_bitmap_drawflat, 255, 255, 255, 255);
    run("zu_groundgenerator_generatescn3d", {});
    zu_tscn3d *scene = static_cast<zu_tscn3d *>(zu_wex_getvariablearesult());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(zu_scn3d_getnbobj3d(scene), 1);
    // The scene belongs to whoever asked for it. The height picture stays with the generator until
    // TearDown.
    zu_scn3d_free(scene);
}

} // namespace
