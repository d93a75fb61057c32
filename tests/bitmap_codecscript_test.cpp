// The codecs and filters from scripts: the DCT work block driven by
// calls, a picture coded into a script's buffer, and null pictures
// reported with the wrapper's failure value.
#include "zu_test.h"
#include "zu_testbitmap.h"

#include "zu_bitmap.h"
#include "zu_mem.h"
#include "zu_wextools.h"

namespace {

// Runs one bitmap operation at a time as a script call. The result variables are shared between
// runs, so a test reads them before its next run.
class BitmapCodecScriptTest : public ZuScriptCallTest {
  protected:
    void SetUp() override
    {
        ZuScriptCallTest::SetUp();
        zu_bitmap_install();
    }
    void run(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_testrun("pictures", operation, args, zu_wextools_ginstall);
    }
};

// The work block keeps its contents between separate script calls, so the order of the runs
// matters.
TEST_F(BitmapCodecScriptTest, ScriptsDriveTheWorkBlockAndTheCoders)
{
    run("zu_bitmap_getdctbuffer", {});
    EXPECT_EQ(zu_wex_getvariablearesult(), (void *)zu_bitmap_getdctbuffer());
    // The low three bits of i are the first coordinate and the rest the second: i = 10 writes (2,
    // 1). All 64 cells get 100.
    for (int i = 0; i < 64; i++)
        run("zu_bitmap_writedctblock", {zu_testint(i & 7), zu_testint(i >> 3), zu_testint(100)});
    run("zu_bitmap_blockconverttodct", {});
    // A flat block transforms into its first coefficient alone, here 50 for a level of 100; the
    // way back must spread it to the far corner (7, 7).
    run("zu_bitmap_readdctblock", {zu_testint(0), zu_testint(0)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 50);
    run("zu_bitmap_blockconvertfromdct", {});
    run("zu_bitmap_readdctblock", {zu_testint(7), zu_testint(7)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 100);

    // The 64 bytes of raw pixels are coded into 16. The coder's answer, 2, is what the decoder is
    // then given, and the alpha of 128 must survive exactly.
    zu_tbitmap *bm = zu_bitmap_create("p", 4, 4, 32);
    zu_bitmap_drawpixel(bm, 0, 0, 128, 1, 2, 3, 0, 255, 255, 255, 255);
    uint8_t *buffer = static_cast<uint8_t *>(zu_mem_alloc(16)); // below 4 GiB, as scripts see memory
    run("zu_bitmap_converttozutc", {zu_testpointer(bm), zu_testpointer(buffer), zu_testint(-1)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 2);
    run("zu_bitmap_convertfromzutc", {zu_testpointer(bm), zu_testpointer(buffer), zu_testint(2)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    EXPECT_EQ(zu_testreadpixel(bm, 0, 0).a, 128);
    run("zu_bitmap_smooth", {zu_testpointer(bm)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    zu_mem_dealloc(buffer);
    zu_bitmap_free(bm);
}

TEST_F(BitmapCodecScriptTest, NullPicturesAreReported)
{
    // A result of 0 does not prove a failure, since zu_bitmap_convertfromzutc also answers 0 when
    // it works; the number of reports tells them apart.
    struct {
        const char *operation;
        int result;
        int reports;
    } cases[] = {
        {"zu_bitmap_converttodct", 0, 1},
        {"zu_bitmap_convertfromdct", 0, 1},
        {"zu_bitmap_converttovq", 0, 1},
        {"zu_bitmap_convertfromvq", 0, 1},
        {"zu_bitmap_converttozutc", 0, 1},
        {"zu_bitmap_convertfromzutc", 0, 1},
        {"zu_bitmap_dither", 0, 2},
        {"zu_bitmap_rotateright", 0, 1},
        {"zu_bitmap_rotateleft", 0, 1},
        {"zu_bitmap_normaltoheightmap", -1, 1},
        {"zu_bitmap_heighttonormalmap", -1, 1},
        {"zu_bitmap_smooth", -1, 1},
        {"zu_bitmap_smoothmore", -1, 1},
    };
    for (auto &c : cases) {
        zu_winbox_printconsol("-");
        // The same three arguments serve every operation, even zu_bitmap_smooth, which runs on
        // one.
        run(c.operation, {zu_testpointer(nullptr), zu_testpointer(nullptr), zu_testint(0)});
        EXPECT_EQ(zu_wex_getvariabledresult(), c.result) << c.operation;
        auto lines = zu_test_consollines(5 * c.reports + 1);
        EXPECT_EQ(lines[0], "-") << c.operation;
        for (int r = 0; r < c.reports; r++)
            EXPECT_EQ(lines[1 + 5 * r], "Wex execution error detected:") << c.operation;
    }
}

} // namespace
