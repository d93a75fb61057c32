// Pictures from scripts: a class bound by the script tools draws and reads
// pixels; null pictures are reported and give the wrapper's failure value.
#include "zu_test.h"

#include "zu_bitmap.h"
#include "zu_wextools.h"

namespace {

// Calls picture operations by name through the script tools and reads back what a script would
// see. Each run names an operation and its arguments, and its answer is then taken from the
// pointer result, the integer result or the registers, so it must be read before the next run. The
// picture made by the first call is handed as a pointer to the later calls until the last one
// frees it. The null test instead counts the lines that failed calls leave on the console.
class BitmapScriptTest : public ZuScriptCallTest {
  protected:
    void SetUp() override
    {
        ZuScriptCallTest::SetUp();
        zu_bitmap_install();
    }
    // One engine call bound by the script tools, run and freed.
    void run(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_testrun("pictures", operation, args, zu_wextools_ginstall);
    }
    // Register n of the 'd' arguments is found at slot 3 * n, so reg(4) reads slot 12. The cast
    // makes the 32 bits signed.
    int reg(int n) { return (int32_t)zu_testregistervalue(3 * n); }
};

TEST_F(BitmapScriptTest, ScriptsMakeDrawAndReadPictures)
{
    run("zu_bitmap_create", {zu_teststring("pictures/sprite.tga"), zu_testint(4), zu_testint(3), zu_testint(32)});
    zu_tbitmap *bm = static_cast<zu_tbitmap *>(zu_wex_getvariablearesult());
    ASSERT_NE(bm, nullptr);
    // The picture's name drops both the folder and the extension of the path it was created with.
    EXPECT_STREQ(zu_bitmap_getname(bm), "sprite");
    EXPECT_EQ(zu_bitmap_getsizex(bm), 4);

    run("zu_bitmap_drawpixel", {zu_testpointer(bm), zu_testint(2), zu_testint(1), zu_testint(255), zu_testint(10),
                                zu_testint(20), zu_testint(30), zu_testint(zu_bitmap_drawflat), zu_testint(255),
                                zu_testint(255), zu_testint(255), zu_testint(255)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    run("zu_bitmap_getpixel", {zu_testpointer(bm), zu_testint(2), zu_testint(1), zu_testregister('d', 4),
                               zu_testregister('d', 5), zu_testregister('d', 6), zu_testregister('d', 7)});
    EXPECT_EQ(std::vector<int>({reg(4), reg(5), reg(6), reg(7)}), std::vector<int>({255, 10, 20, 30}));
    run("zu_bitmap_getrawpixel", {zu_testpointer(bm), zu_testint(2), zu_testint(1)});
    // The first component sits in the lowest byte: 0xFF is 255, 0x0A is 10, 0x14 is 20 and 0x1E is
    // 30.
    EXPECT_EQ(zu_wex_getvariabledresult(), 0x1E140AFF);

    run("zu_bitmap_getname", {zu_testpointer(bm)});
    // Compares addresses, not text: the script gets the very pointer that the direct call returns.
    EXPECT_EQ(zu_wex_getvariablearesult(), zu_bitmap_getname(bm));
    run("zu_bitmap_getsizey", {zu_testpointer(bm)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 3);
    run("zu_bitmap_updatepalette", {zu_testpointer(bm)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);

    // Converters write their out-parameters back.
    run("zu_bitmap_pixelconvert16to24",
        {zu_testint(0xCB26), zu_testregister('d', 4), zu_testregister('d', 5), zu_testregister('d', 6)});
    // 0xCB26 splits into 25, 25 and 6 (5, 6 and 5 bits), giving 25 * 8 = 200, 25 * 4 = 100 and 6 *
    // 8 = 48. The way back starts from 50, which loses its low bits to the same 6.
    EXPECT_EQ(std::vector<int>({reg(4), reg(5), reg(6)}), std::vector<int>({200, 100, 48}));
    run("zu_bitmap_pixelconvert24to16", {zu_testint(200), zu_testint(100), zu_testint(50)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 0xCB26);

    run("zu_bitmap_free", {zu_testpointer(bm)});
}

// Each null picture is reported (five console lines) and answered with
// the value scripts test for.
TEST_F(BitmapScriptTest, NullPicturesAreReported)
{
    struct {
        const char *operation;
        int result;
        int reports;
    } cases[] = {
        {"zu_bitmap_drawpixel", -1, 1},   {"zu_bitmap_getpixel", -1, 1},    {"zu_bitmap_getrawpixel", -1, 1},
        {"zu_bitmap_setrawpixel", -1, 1}, {"zu_bitmap_getsizex", -1, 1},    {"zu_bitmap_crunch", -1, 1},
        {"zu_bitmap_getpalette", -1, 1},  {"zu_bitmap_setpalette", 0, 1},   {"zu_bitmap_getzutcsize", 0, 1},
        {"zu_bitmap_changesize", -1, 1},  {"zu_bitmap_convert", 0, 1},      {"zu_bitmap_getname", 0, 1},
        {"zu_bitmap_merge", 0, 2},        {"zu_bitmap_getvqnbblock", 0, 1}, {"zu_bitmap_ginstall", 0, 1},
    };
    for (auto &c : cases) {
        // The marker must come out as the oldest of the 5 * reports + 1 lines read back. One
        // report more or fewer would shift it, so the count is checked exactly.
        zu_winbox_printconsol("-");
        // Two null pointers are passed so that zu_bitmap_merge has both its pictures missing and
        // reports twice.
        run(c.operation, {zu_testpointer(nullptr), zu_testpointer(nullptr), zu_testint(0)});
        EXPECT_EQ(zu_wex_getvariabledresult(), c.result) << c.operation;
        auto lines = zu_test_consollines(5 * c.reports + 1);
        EXPECT_EQ(lines[0], "-") << c.operation;
        for (int r = 0; r < c.reports; r++) {
            EXPECT_EQ(lines[1 + 5 * r], "Wex execution error detected:") << c.operation;
            EXPECT_EQ(lines[2 + 5 * r], "  Error WEX namespace:\"pictures\"") << c.operation;
        }
    }
    // Operations that take null themselves are not reported.
    zu_winbox_printconsol("-");
    run("zu_bitmap_free", {zu_testpointer(nullptr)});
    run("zu_bitmap_calculatepixelsize", {zu_testint(10), zu_testint(10), zu_testint(15)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    // The marker is still the newest line, so neither call above printed anything.
    EXPECT_EQ(zu_test_consollines(1)[0], "-");
}

} // namespace
