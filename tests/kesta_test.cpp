// The picture editor's state without its window: undo, the mouse under
// zoom and scroll, the full-screen display against a model of the screen it
// must show, new pictures and size changes, loading and saving through
// queued dialog answers, the brush operations and the palette tools.
#include "zu_testwinbox.h"

#include "zu_field.h"
#include "zu_file.h"
#include "zu_kesta.h"
#include "zu_plugin.h"
#include "zu_sys.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

namespace {

// Fixture for the editor tests, which share the global state behind ptr_tkesta and drive it
// through direct field writes and queued dialog answers. A picture or brush handed to
// zu_kesta_setbitmap or zu_kesta_setbrush is not freed by the test afterwards; a picture a test
// keeps for comparison is passed in as a copy and freed by hand.
class KestaTest : public ZuWinboxTest {
  protected:
    void SetUp() override
    {
        ZuWinboxTest::SetUp();
        zu_winbox_clearanswer();
        zu_kesta_resetstate();
        // The channel mask is global to the bitmap code, so a value left by an earlier test would
        // change what drawing and reading do here.
        zu_bitmap_setglobalflag(15);
        // An options store of the test's own with the keys the editor reads.
        savedoptions = zu_sys_getfield();
        // The previous store is remembered before this one replaces it, so that TearDown can put
        // it back.
        options = zu_field_new();
        zu_field_insertkey(options, "velkoran_pack", "0", "");
        zu_field_insertkey(options, "velkoran_dithering", "0", "");
        zu_sys_setfield(options);
    }
    void TearDown() override
    {
        // The old store goes back before the test's own is freed; in the other order the engine
        // would for a moment hold a pointer to freed memory.
        zu_sys_setfield(savedoptions);
        zu_field_free(options);
        zu_kesta_freestate();
        zu_winbox_clearanswer();
        // Removing a path that does not exist is no error for std::filesystem::remove, so names
        // whose file was never written or is already deleted may stay in the list.
        for (const std::string &f : files)
            std::filesystem::remove(f);
        ZuWinboxTest::TearDown();
    }
    // Paths deleted in TearDown. tempfile adds its own; a side file the editor makes, such as a
    // .bak, has to be pushed by the test.
    std::vector<std::string> files;
    zu_tfield *options = nullptr, *savedoptions = nullptr;
    // Returns a copy of the name, not a reference into the vector, so a second call that makes the
    // vector grow leaves the first name valid.
    std::string tempfile(const std::string &suffix)
    {
        files.push_back(zu_test_tempfile(suffix));
        return files.back();
    }
    // Queues answers in the order the questions will be asked, and must run before the operation
    // that asks them. zu_winbox_getnbanswer then tells how many were left unread, which is how
    // tests show that a question was or was not put.
    void answers(std::initializer_list<const char *> list)
    {
        for (const char *a : list)
            zu_winbox_pushanswer(a);
    }
};

// A 32-bit picture whose every pixel differs: alpha, red, green and blue
// made of the position.
zu_tbitmap *pattern(int w, int h, int bits = 32)
{
    // Drawn at 32 bits whatever depth is wanted, since the position is coded in alpha too. Pixel
    // (1, 1), for instance, is alpha 48, red 16, green 16 and blue 15.
    zu_tbitmap *b = zu_bitmap_create("pattern", w, h, 32);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            zu_bitmap_drawpixel(b, x, y, (x * 37 + y * 11) & 255, (x * 16) & 255, (y * 16) & 255,
                                (x * 7 + y * 5 + 3) & 255, zu_bitmap_drawflat, 255, 255, 255, 255);
    // The conversion comes last, so that a lower depth is made from the finished colours.
    if (bits != 32) zu_bitmap_convert(b, bits);
    return b;
}

// A pixel as {alpha, red, green, blue}, so that one comparison covers four channels and a failure
// prints them together. The -1 start values are outside the channel range and show up if a channel
// was not written.
std::vector<int> pixel(zu_tbitmap *b, int x, int y)
{
    int a = -1, r = -1, g = -1, bl = -1;
    zu_bitmap_getpixel(b, x, y, &a, &r, &g, &bl);
    return {a, r, g, bl};
}

// The same order and the same -1 markers as pixel(), which lets entries and pixels be compared
// with one kind of literal.
std::vector<int> palette(zu_tbitmap *b, int i)
{
    int a = -1, r = -1, g = -1, bl = -1;
    zu_bitmap_getpalette(b, i, &a, &r, &g, &bl);
    return {a, r, g, bl};
}

// Packs 0..255 channels into the 16-bit screen format by dropping low bits: red and blue keep
// five, green keeps six. Pure red 248 gives 0xF800 and the grey 128 gives 0x8410. Colours that
// differ only in the dropped bits compare equal.
int rgb565(int r, int g, int b) { return ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3); }

// What the screen must show of the picture under the editor's zoom, scroll
// and channel switches: screen point (x, y) is picture point
// ((x + shiftx) >> zoom, (y + shifty) >> zoom), black beyond the picture.
int expected(zu_tbitmap *b, int x, int y, int zoom, int shiftx, int shifty, int flag)
{
    // With zoom 2 and shiftx 8, screen column 5 shows picture column (5 + 8) >> 2 = 3.
    int px = (x + shiftx) >> zoom, py = (y + shifty) >> zoom;
    // Only the right and lower edges are tested, because callers pass scroll values already
    // clamped to 0 or more.
    if (px >= b->sizex || py >= b->sizey) return 0;
    std::vector<int> c = pixel(b, px, py);
    // Bits 8, 16, 32 and 64 of the flag switch alpha, red, green and blue; together they make the
    // 120 used throughout these tests.
    bool on[4] = {(flag & 8) != 0, (flag & 16) != 0, (flag & 32) != 0, (flag & 64) != 0};
    // Alpha is visible only when it is the sole channel on, and then as grey. With flag 8 + 32
    // this line is passed over and just green is left.
    if (on[0] && !on[1] && !on[2] && !on[3]) return rgb565(c[0], c[0], c[0]);
    return rgb565(on[1] ? c[1] : 0, on[2] ? c[2] : 0, on[3] ? c[3] : 0);
}

// The first screen point that differs from the model, or "" when none.
std::string comparescreen(zu_tbitmap *b, int zoom, int shiftx, int shifty, int flag)
{
    for (int y = 0; y < zu_screen_getsizey(); y++)
        for (int x = 0; x < zu_screen_getsizex(); x++) {
            int want = expected(b, x, y, zoom, shiftx, shifty, flag), got = zu_testscreenpixel(x, y);
            if (want != got)
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(got) +
                       " instead of " + std::to_string(want);
        }
    return "";
}

// One screen size only: scroll limits, mouse points and the default size of a new picture below
// are written out for 320 x 480.
INSTANTIATE_TEST_SUITE_P(Screens, KestaTest, ::testing::Values(zu_testscreensize{320, 480}), zu_testscreensizename);

// Undo -----------------------------------------------------------------------

TEST_P(KestaTest, UndoSwapsPictureAndNameSoASecondUndoRedoes)
{
    zu_kesta_undo(); // no undo copy: nothing
    EXPECT_EQ(zu_kesta_getbitmap(), nullptr);

    zu_kesta_setbitmap(pattern(4, 4));
    zu_str_copy(ptr_tkesta.filename, "first.tga");
    // Picture and name are recorded together and before either is changed; what follows alters the
    // live pair only.
    zu_kesta_recordundo();
    zu_bitmap_drawpixel(ptr_tkesta.bitmap, 1, 1, 255, 1, 2, 3, zu_bitmap_drawflat, 255, 255, 255, 255);
    zu_str_copy(ptr_tkesta.filename, "second.tga");
    // Read from the undo copy after the drawing, so it is the value the first undo has to bring
    // back.
    std::vector<int> before = pixel(ptr_tkesta.undobitmap, 1, 1);

    zu_kesta_undo();
    EXPECT_EQ(pixel(zu_kesta_getbitmap(), 1, 1), before);
    EXPECT_STREQ(ptr_tkesta.filename, "first.tga");
    // The undo side must now hold the newer name: the two are exchanged, not copied over, and that
    // is what makes the second undo a redo.
    EXPECT_STREQ(ptr_tkesta.undofilename, "second.tga");
    zu_kesta_undo();
    EXPECT_EQ(pixel(zu_kesta_getbitmap(), 1, 1), (std::vector<int>{255, 1, 2, 3}));
    EXPECT_STREQ(ptr_tkesta.filename, "second.tga");
}

// Mouse and display -------------------------------------------------------------

TEST_P(KestaTest, MouseMapsThroughZoomAndScroll)
{
    // Zoom, scroll and mouse point, then the picture point wanted. The shift rounds down: at zoom
    // 3, column 15 is still picture column 1 while row 16 starts picture row 2. At zoom 1 with
    // scroll 100 and 50 the screen's corner is point (50, 25).
    struct {
        int zoom, shiftx, shifty, x, y, px, py;
    } cases[] = {
        {0, 0, 0, 5, 7, 5, 7},      {2, 8, 4, 5, 7, 3, 2},        {3, 0, 0, 15, 16, 1, 2},
        {1, 100, 50, 0, 0, 50, 25}, {2, 0, 0, 300, 470, 75, 117},
    };
    // No picture is set here, so the mapping must work from zoom, scroll and mouse alone.
    for (auto &c : cases) {
        ptr_tkesta.zoom = c.zoom;
        ptr_tkesta.shiftx = c.shiftx;
        ptr_tkesta.shifty = c.shifty;
        zu_mouse_setposx(c.x);
        zu_mouse_setposy(c.y);
        EXPECT_EQ(zu_kesta_getmousex(), c.px) << c.zoom << " " << c.x;
        EXPECT_EQ(zu_kesta_getmousey(), c.py) << c.zoom << " " << c.y;
    }
}

// Each zoom with scroll and each channel choice shows what the model says;
// a scroll past the zoomed picture is pulled back to its edge, never below 0.
TEST_P(KestaTest, DisplayShowsZoomedScrolledAndFilteredPicture)
{
    // The largest scroll is the zoomed size less the screen: 400 - 320 = 80 and 600 - 480 = 120 at
    // zoom 0, 1600 - 320 = 1280 across at zoom 2, 4800 - 480 = 4320 down at zoom 3. A scroll of
    // 1000 at zoom 2 is within the limit and stays.
    struct {
        int zoom, shiftx, shifty, flag, clampedx, clampedy;
    } cases[] = {
        {0, 0, 0, 120, 0, 0},        // unchanged picture
        {0, 500, 900, 120, 80, 120}, // 400 x 600 picture: pulled back
        {1, 37, 21, 120, 37, 21},    {2, 1000, 3, 120, 1000, 3}, {2, 2000, 3, 120, 1280, 3},
        {3, 5, 5000, 120, 5, 4320},  {0, 0, 0, 8, 0, 0}, // alpha alone: grey
        {0, 0, 0, 16 + 64, 0, 0},                        // no green
        {2, 9, 9, 8 + 32, 9, 9},                         // alpha and green: green only
        {0, -5, -7, 120, 0, 0},
    };
    zu_kesta_setbitmap(pattern(400, 600));
    // The mouse gets a fixed place, and no flag in the table has bit 1 or 2 set, so neither cross
    // hair nor coordinates cover the picture being compared.
    zu_mouse_setposx(10);
    zu_mouse_setposy(10);
    for (auto &c : cases) {
        ptr_tkesta.zoom = c.zoom;
        ptr_tkesta.shiftx = c.shiftx;
        ptr_tkesta.shifty = c.shifty;
        ptr_tkesta.flag = c.flag;
        // A mask unlike the 15 from SetUp, so that a display which restored a fixed value, or
        // which let the caller's mask filter the picture, would fail.
        zu_bitmap_setglobalflag(5);
        zu_kesta_display();
        EXPECT_EQ(zu_bitmap_getglobalflag(), 5) << "the channel mask is put back";
        EXPECT_EQ(ptr_tkesta.shiftx, c.clampedx);
        EXPECT_EQ(ptr_tkesta.shifty, c.clampedy);
        // Compared with the clamped scroll, not the requested one: the pull back has to take
        // effect in this same display, not in the next.
        EXPECT_EQ(comparescreen(ptr_tkesta.bitmap, c.zoom, c.clampedx, c.clampedy, c.flag), "")
            << "zoom " << c.zoom << " flag " << c.flag;
    }
}

// A large picture at zoom 3 scaled whole would take 64 times its size; the
// display scales only what reaches the screen.
TEST_P(KestaTest, LargePictureAtZoomThreeShowsItsMiddle)
{
    // At one byte a pixel the picture is 16 MB, and a whole copy at zoom 3 would be 1 GB.
    zu_tbitmap *b = zu_bitmap_create("large", 4096, 4096, 8);
    // Every row is filled with a single entry, its number modulo 256, so a vertical misplacement
    // by one row changes the colour. The columns of a row are alike and tell nothing about the
    // horizontal position.
    for (int y = 0; y < 4096; y++)
        std::memset(b->picture + (size_t)y * 4096, y & 255, 4096);
    for (int i = 0; i < 256; i++)
        zu_bitmap_setpalette(b, i, 255, i, 255 - i, (i * 3) & 255);
    zu_kesta_setbitmap(b);
    ptr_tkesta.zoom = 3;
    // 16384 at zoom 3 is picture column 2048. The extra 3 on shifty starts the screen inside a
    // zoomed row, so row 2048 fills just five screen lines before row 2049 begins.
    ptr_tkesta.shiftx = 4096 * 4;
    ptr_tkesta.shifty = 4096 * 4 + 3;
    zu_kesta_display();
    // The flag is not set in this test, so the 120 also relies on the reset state having the four
    // channels on and the overlays off.
    EXPECT_EQ(comparescreen(b, 3, 4096 * 4, 4096 * 4 + 3, 120), "");
}

TEST_P(KestaTest, DisplayDrawsCrossHairBrushAndCoordinates)
{
    zu_kesta_setbitmap(zu_bitmap_create("black", 320, 480, 24));
    zu_kesta_setbrushcolor(255, 248, 0, 0);
    // Bit 1 adds the cross hair to the four channel bits.
    ptr_tkesta.flag = 120 | 1;
    zu_mouse_setposx(100);
    zu_mouse_setposy(50);
    zu_kesta_display();
    // Two points far apart on row 50 and one far down column 100 show that the lines span the
    // screen; (101, 51), one step off both, must stay black, so they are one pixel thick.
    EXPECT_EQ(zu_testscreenpixel(0, 50), rgb565(248, 0, 0));
    EXPECT_EQ(zu_testscreenpixel(300, 50), rgb565(248, 0, 0));
    EXPECT_EQ(zu_testscreenpixel(100, 400), rgb565(248, 0, 0));
    EXPECT_EQ(zu_testscreenpixel(101, 51), 0);

    // A 2 x 2 brush at zoom 1 is 4 x 4 on the screen, centred on the mouse.
    ptr_tkesta.flag = 120;
    ptr_tkesta.zoom = 1;
    zu_tbitmap *brush = zu_bitmap_create("b", 2, 2, 32);
    zu_bitmap_drawbox(brush, 0, 0, 2, 2, 255, 0, 252, 0, zu_bitmap_drawflat, 255, 255, 255, 255);
    zu_kesta_setbrush(brush);
    zu_kesta_display();
    // The window is two pixels wider than the brush on each side. With the mouse at (100, 50) the
    // 4 x 4 square covers 98..101 by 48..51, and the ring around it must be the black picture.
    for (int y = 46; y < 54; y++)
        for (int x = 96; x < 104; x++) {
            bool inside = x >= 98 && x < 102 && y >= 48 && y < 52;
            EXPECT_EQ(zu_testscreenpixel(x, y), inside ? rgb565(0, 252, 0) : 0) << x << "," << y;
        }

    // The coordinates sit at the top while the mouse is in the lower half,
    // white text over black, and at the bottom otherwise.
    zu_kesta_setbrush(nullptr);
    zu_kesta_setbitmap(zu_bitmap_create("grey", 320, 480, 24));
    // A grey ground lets the test tell three things apart: black box, lit text and uncovered
    // picture.
    zu_bitmap_drawbox(ptr_tkesta.bitmap, 0, 0, 320, 480, 255, 128, 128, 128, zu_bitmap_drawflat, 255, 255, 255, 255);
    ptr_tkesta.zoom = 0;
    // Bit 2 switches the coordinates on; leaving bit 1 out keeps the cross hair from being counted
    // as text.
    ptr_tkesta.flag = 120 | 2;
    int cw = zu_winbox_getfontsizex(2), ch = zu_winbox_getfontsizey(2);
    for (int my : {400, 100}) {
        zu_mouse_setposy(my);
        zu_kesta_display();
        int top = my > 240 ? 0 : 480 - ch;
        int lit = 0, grey = 0;
        // The box is as wide as its text, one font cell for each of the eleven characters.
        int boxwidth = (int)strlen(my > 240 ? "X=100 Y=400" : "X=100 Y=100") * cw;
        for (int y = top; y < top + ch; y++)
            for (int x = 0; x < boxwidth; x++) {
                // Any point that is not black counts as lit, which includes grey, so the separate
                // grey count is needed to show that the lit points are text.
                lit += zu_testscreenpixel(x, y) != 0;
                grey += zu_testscreenpixel(x, y) == rgb565(128, 128, 128);
            }
        EXPECT_GT(lit, 0) << my;
        EXPECT_EQ(grey, 0) << "the box covers the picture " << my;
        // The first point right of the text is still picture: the box must not run on across the
        // screen.
        EXPECT_EQ(zu_testscreenpixel(boxwidth, top), rgb565(128, 128, 128)) << my;
    }
}

// New picture and sizes -----------------------------------------------------------

TEST_P(KestaTest, NewPictureTakesTheAnsweredSizeAndDepth)
{
    zu_kesta_setbitmap(pattern(3, 3));
    zu_str_copy(ptr_tkesta.filename, "old.tga");
    // Width, height and depth, in the order they are asked.
    answers({"40", "30", "8"});
    zu_kesta_newpicture();
    zu_tbitmap *b = zu_kesta_getbitmap();
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(zu_bitmap_getname(b), "Kesta");
    EXPECT_EQ(std::vector<int>({b->sizex, b->sizey, b->bitpixel}), std::vector<int>({40, 30, 8}));
    // The new picture has no file of its own yet, so the old name must not stay with it. The undo
    // below brings name and picture back together.
    EXPECT_STREQ(ptr_tkesta.filename, "");
    zu_kesta_undo();
    EXPECT_EQ(zu_kesta_getbitmap()->sizex, 3);
    EXPECT_STREQ(ptr_tkesta.filename, "old.tga");

    // Cancelled questions keep the screen-size 24-bit picture.
    answers({"", "", ""});
    zu_kesta_newpicture();
    b = zu_kesta_getbitmap();
    EXPECT_EQ(std::vector<int>({b->sizex, b->sizey, b->bitpixel}), std::vector<int>({320, 480, 24}));
}

TEST_P(KestaTest, SetSizeCropsAndChangeSizeRescales)
{
    zu_tbitmap *source = pattern(4, 2);
    // The editor gets a copy, because source is needed unchanged for the comparisons and for the
    // second half of the test.
    zu_kesta_setbitmap(zu_bitmap_copy(source));
    answers({"2", "3", "32"});
    zu_kesta_setsize();
    zu_tbitmap *b = zu_kesta_getbitmap();
    // An ASSERT, since the pixel checks that follow only mean something inside a picture of this
    // size.
    ASSERT_EQ(std::vector<int>({b->sizex, b->sizey}), std::vector<int>({2, 3}));
    EXPECT_EQ(pixel(b, 1, 1), pixel(source, 1, 1));
    // Row 2 lies below the old two rows; the added area is transparent black.
    EXPECT_EQ(pixel(b, 1, 2), (std::vector<int>{0, 0, 0, 0}));

    zu_kesta_setbitmap(zu_bitmap_copy(source));
    answers({"8", "4", "16"});
    zu_kesta_changesize();
    b = zu_kesta_getbitmap();
    ASSERT_EQ(std::vector<int>({b->sizex, b->sizey, b->bitpixel}), std::vector<int>({8, 4, 16}));
    // Doubling 4 x 2 to 8 x 4 puts source pixel (3, 1) at columns 6..7 and rows 2..3, so the far
    // corner (7, 3) shows it. Both sides go through rgb565 because the 16-bit result has lost the
    // low bits.
    std::vector<int> s = pixel(source, 3, 1), d = pixel(b, 7, 3);
    EXPECT_EQ(rgb565(d[1], d[2], d[3]), rgb565(s[1], s[2], s[3]));
    zu_kesta_undo();
    EXPECT_EQ(zu_kesta_getbitmap()->sizex, 4);
    zu_bitmap_free(source);
}

// Load and save -------------------------------------------------------------------

bool samepixels(zu_tbitmap *a, zu_tbitmap *b)
{
    if (a == nullptr || b == nullptr || a->sizex != b->sizex || a->sizey != b->sizey) return false;
    for (int y = 0; y < a->sizey; y++)
        for (int x = 0; x < a->sizex; x++)
            if (pixel(a, x, y) != pixel(b, x, y)) return false;
    return true;
}

// Counts the runs of the callback below, which has no argument or return value to report through;
// a test sets it to 0 before use.
int pluginruns = 0;
void extensioncallback(void)
{
    pluginruns++;
    // The buffer to fill in arrives as callback parameter 1, and the reader's extension is written
    // into it.
    char *buffer = static_cast<char *>(zu_plugin_callbackgetvoidparameter(1));
    if (buffer != nullptr) zu_str_copy(buffer, "xyz");
}

TEST_P(KestaTest, LoadRemembersTheChosenPathAndAsksPlugins)
{
    std::string name = tempfile(".tga");
    zu_tbitmap *source = pattern(5, 3);
    zu_bitmap_savetga(source, name.c_str());

    // A plug-in reader's list is asked for whatever case its name is in.
    pluginruns = 0;
    // Hooked in for one load only. It is removed straight after the call, so the later loads in
    // this test run without it.
    tplugincallback *entry = zu_plugin_callbackinsert("ZU_BITMAP_EXTENSIONLOAD", extensioncallback);
    answers({name.c_str()});
    zu_tbitmap *loaded = zu_kesta_load();
    zu_plugin_callbackdelete(entry);
    EXPECT_EQ(pluginruns, 1);
    EXPECT_STREQ(ptr_tkesta.filename, name.c_str());
    EXPECT_TRUE(samepixels(loaded, source));
    // The loaded picture belongs to the caller; zu_kesta_load does not make it the edited one.
    zu_bitmap_free(loaded);

    // An empty answer is a cancelled choice: null comes back and the name from the last load is
    // kept.
    answers({""});
    EXPECT_EQ(zu_kesta_load(), nullptr);
    EXPECT_STREQ(ptr_tkesta.filename, name.c_str());

    // A file that cannot be read: null, the path remembered all the same.
    std::string missing = name + ".missing.tga";
    answers({missing.c_str()});
    EXPECT_EQ(zu_kesta_load(), nullptr);
    EXPECT_STREQ(ptr_tkesta.filename, missing.c_str());
    zu_bitmap_free(source);
}

TEST_P(KestaTest, SaveAsWritesTheFileAndRemembersIt)
{
    std::string tga = tempfile(".tga");
    zu_tbitmap *picture = pattern(6, 4);
    answers({tga.c_str()});
    zu_kesta_saveas(picture);
    EXPECT_STREQ(ptr_tkesta.filename, tga.c_str());
    zu_tbitmap *back = zu_bitmap_loadall(tga.c_str());
    EXPECT_TRUE(samepixels(back, picture));
    zu_bitmap_free(back);

    // "vkp" in capitals asks the level; the file holds a copy at that level
    // and the edited picture keeps its own.
    std::string vkp = tempfile(".VKP");
    answers({vkp.c_str(), "3"});
    zu_kesta_saveas(picture);
    // No answer left means the level really was asked after the file name.
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    // Packing at level 3 was done on a copy, so the picture still being edited stays at level 0.
    EXPECT_EQ(picture->crunch, 0);
    back = zu_bitmap_load(vkp.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->crunch, 3);
    EXPECT_TRUE(samepixels(back, picture));
    zu_bitmap_free(back);

    // A cancelled choice saves at the engine's pack level.
    zu_sys_setpack(1);
    // Level 1 differs both from the picture's own 0 and from the 3 already in this file, so
    // finding 1 afterwards shows that the engine's setting was used and the file rewritten.
    ASSERT_EQ(zu_sys_getpack(), 1);
    answers({vkp.c_str(), "-1"});
    zu_kesta_saveas(picture);
    back = zu_bitmap_load(vkp.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->crunch, 1);
    zu_bitmap_free(back);

    // A cancelled file choice does nothing.
    answers({""});
    zu_kesta_saveas(picture);
    EXPECT_STREQ(ptr_tkesta.filename, vkp.c_str());
    zu_bitmap_free(picture);
}

TEST_P(KestaTest, SaveUsesTheRememberedNameOrAsksOne)
{
    std::string tga = tempfile(".tga"), other = tempfile("-other.tga");
    // Save makes this second file by itself, so it is listed here for removal.
    files.push_back(tga + ".bak");
    zu_tbitmap *picture = pattern(4, 4);
    zu_bitmap_savetga(picture, tga.c_str());
    zu_str_copy(ptr_tkesta.filename, tga.c_str());
    // Makes the picture differ from the file on disk: the pattern's (0, 0) is {0, 0, 0, 3}.
    // Without a change, a Save that wrote nothing would pass.
    zu_bitmap_drawpixel(picture, 0, 0, 255, 255, 255, 255, zu_bitmap_drawflat, 255, 255, 255, 255);
    zu_kesta_save(picture);
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    zu_tbitmap *back = zu_bitmap_loadall(tga.c_str());
    EXPECT_TRUE(samepixels(back, picture));
    zu_bitmap_free(back);
    EXPECT_GT(zu_file_getsize((tga + ".bak").c_str()), 0) << "the old file is kept as .bak";

    // The remembered file is gone: Save asks a name.
    std::filesystem::remove(tga);
    answers({other.c_str()});
    zu_kesta_save(picture);
    EXPECT_STREQ(ptr_tkesta.filename, other.c_str());
    back = zu_bitmap_loadall(other.c_str());
    EXPECT_TRUE(samepixels(back, picture));
    zu_bitmap_free(back);
    zu_bitmap_free(picture);
}

// A save that cannot be written says so in red and in a request, and the
// editor keeps the name it had.
TEST_P(KestaTest, FailedSaveIsReportedAndKeepsTheName)
{
    std::string tga = tempfile(".tga");
    zu_str_copy(ptr_tkesta.filename, tga.c_str());
    // The folder is named after this test's own temporary file and is not created, so opening a
    // file in it has to fail.
    std::string nowhere = tga + ".folder-that-is-not/picture.tga";
    zu_tbitmap *picture = pattern(4, 4);
    // The path, then the answer that closes the request reporting the failure.
    answers({nowhere.c_str(), "0"});
    zu_kesta_saveas(picture);
    EXPECT_EQ(zu_winbox_getnbanswer(), 0) << "the request was asked";
    EXPECT_STREQ(ptr_tkesta.filename, tga.c_str());
    int red = 0;
    // Looks through the last eight console lines for the message in pure red, 0xF800. The count
    // must be exactly one, so a message printed twice fails as well.
    for (int i = ZU_WINBOX_CONSOLNBLINE - 8; i < ZU_WINBOX_CONSOLNBLINE; i++) {
        int color = 0;
        char line[ZU_WINBOX_CONSOLWIDTH + 1];
        zu_winbox_getconsolline(i, line, &color);
        red += std::string(line).find("not saved") != std::string::npos && color == 0xF800;
    }
    EXPECT_EQ(red, 1);
    zu_bitmap_free(picture);
}

// Brush ------------------------------------------------------------------------------

TEST_P(KestaTest, SmoothBrushOfRadiusOneShowsOnlyItsCentre)
{
    zu_kesta_setbrushcolor(200, 10, 20, 30);
    // The answer is a radius: 1 gives a picture of 2 x 2 with its centre at (1, 1).
    answers({"1"});
    zu_kesta_brushcreatesmooth();
    zu_tbitmap *brush = zu_kesta_getbrush();
    ASSERT_NE(brush, nullptr);
    ASSERT_EQ(std::vector<int>({brush->sizex, brush->sizey, brush->bitpixel}), std::vector<int>({2, 2, 32}));
    // The centre's full strength is scaled by the brush alpha: (255 * 200) >> 8 = 199. The colour
    // itself is stored unscaled.
    EXPECT_EQ(pixel(brush, 1, 1), (std::vector<int>{(255 * 200) >> 8, 10, 20, 30}));
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}})
        EXPECT_EQ(pixel(brush, x, y)[0], 0) << x << "," << y;
}

TEST_P(KestaTest, DiscBrushIsAFilledDisc)
{
    zu_kesta_setbrushcolor(255, 0, 0, 255);
    // Radius 8 makes a 16 x 16 brush centred on (8, 8). The painted samples lie at most 6 from the
    // centre and the corners at least 9.9, so no check depends on how the rim is rounded.
    answers({"8"});
    zu_kesta_brushcreate();
    zu_tbitmap *brush = zu_kesta_getbrush();
    ASSERT_NE(brush, nullptr);
    ASSERT_EQ(brush->sizex, 16);
    // Well inside the circle: painted; the corners: transparent black.
    for (auto [x, y] : {std::pair{8, 8}, {4, 8}, {8, 3}, {11, 11}, {2, 8}})
        EXPECT_EQ(pixel(brush, x, y), (std::vector<int>{255, 0, 0, 255})) << x << "," << y;
    for (auto [x, y] : {std::pair{0, 0}, {15, 0}, {0, 15}, {15, 15}})
        EXPECT_EQ(pixel(brush, x, y), (std::vector<int>{0, 0, 0, 0})) << x << "," << y;
}

TEST_P(KestaTest, RotateAndMirrorsMoveBrushPixels)
{
    ptr_tkesta.drawtype = zu_bitmap_drawflat;
    zu_tbitmap *source = pattern(3, 2);
    zu_kesta_setbrush(zu_bitmap_copy(source));
    zu_kesta_brushrotate();
    zu_tbitmap *b = zu_kesta_getbrush();
    ASSERT_EQ(std::vector<int>({b->sizex, b->sizey}), std::vector<int>({2, 3}));
    // Top row: the old left column read from bottom to top.
    EXPECT_EQ(pixel(b, 0, 0), pixel(source, 0, 1));
    EXPECT_EQ(pixel(b, 1, 0), pixel(source, 0, 0));
    // A quarter turn clockwise: new (x, y) comes from old (y, 1 - x), where 1 is the last row of
    // the old picture. New (1, 2), for example, is old (2, 0).
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 2; x++)
            EXPECT_EQ(pixel(b, x, y), pixel(source, y, 1 - x)) << x << "," << y;

    // Each mirror starts from a fresh copy, so its result does not depend on the turn before it.
    zu_kesta_setbrush(zu_bitmap_copy(source));
    zu_kesta_brushmirrorh();
    for (int x = 0; x < 3; x++)
        EXPECT_EQ(pixel(zu_kesta_getbrush(), x, 1), pixel(source, 2 - x, 1));
    zu_kesta_setbrush(zu_bitmap_copy(source));
    zu_kesta_brushmirrorv();
    for (int x = 0; x < 3; x++)
        EXPECT_EQ(pixel(zu_kesta_getbrush(), x, 0), pixel(source, x, 1));

    // Without a brush they and the size changes do nothing.
    zu_kesta_setbrush(nullptr);
    // Queued for the size question that must not come; all three still being there at the end
    // proves that nothing was asked.
    answers({"5", "5", "32"});
    zu_kesta_brushrotate();
    zu_kesta_brushmirrorh();
    zu_kesta_brushsetsize();
    EXPECT_EQ(zu_kesta_getbrush(), nullptr);
    EXPECT_EQ(zu_winbox_getnbanswer(), 3);
    zu_bitmap_free(source);
}

TEST_P(KestaTest, TextBrushesAreOneCellHigh)
{
    zu_kesta_setbrushcolor(255, 255, 255, 255);
    zu_kesta_setbitmap(pattern(2, 2));
    // The operation, the font whose cell sets the size, and whether it records an undo step: only
    // the small text does.
    struct {
        void (*op)(void);
        int font;
        bool undo;
    } cases[] = {{zu_kesta_brushsettext, 1, false}, {zu_kesta_brushsetsmalltext, 0, true}};
    for (auto &c : cases) {
        // Drops the undo copy of the previous round and clears the pointer, so the check at the
        // end of the loop sees what this operation did and TearDown does not meet a freed picture.
        zu_bitmap_free(ptr_tkesta.undobitmap);
        ptr_tkesta.undobitmap = nullptr;
        answers({"Hey"});
        c.op();
        zu_tbitmap *b = zu_kesta_getbrush();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->sizex, 3 * zu_winbox_getfontsizex(c.font));
        EXPECT_EQ(b->sizey, zu_winbox_getfontsizey(c.font));
        int lit = 0;
        // Counts pixels with some alpha; a brush of the right size with no text in it would
        // otherwise pass.
        for (int y = 0; y < b->sizey; y++)
            for (int x = 0; x < b->sizex; x++)
                lit += pixel(b, x, y)[0] != 0;
        EXPECT_GT(lit, 0);
        EXPECT_EQ(ptr_tkesta.undobitmap != nullptr, c.undo);
    }
}

TEST_P(KestaTest, PaletteHistoryAndColourDialog)
{
    // Each pick moves the history along by one: after 70, 3 and 9 the current slot is 9, the last
    // one 3 and the one before that 70.
    zu_kesta_pickpalette(70);
    zu_kesta_pickpalette(3);
    zu_kesta_pickpalette(9);
    EXPECT_EQ(std::vector<int>({zu_kesta_getoldpalette(), zu_kesta_getlastpalette(), zu_kesta_getcurrentpalette()}),
              std::vector<int>({70, 3, 9}));
    zu_kesta_setbitmap(pattern(2, 2));
    answers({"128 1 2 3"});
    zu_kesta_brushgetcolor();
    int a, r, g, b;
    zu_kesta_getbrushcolor(&a, &r, &g, &b);
    EXPECT_EQ(std::vector<int>({a, r, g, b}), std::vector<int>({128, 1, 2, 3}));
    // The dialog sets two things at once, the brush colour and the entry in the current slot,
    // which is 9 from the picks above.
    EXPECT_EQ(palette(ptr_tkesta.bitmap, 9), (std::vector<int>{128, 1, 2, 3}));
}

// Palette tools ------------------------------------------------------------------------

// An 8-bit picture of one pixel of each entry, so that palette writes show
// in its pixels.
zu_tbitmap *indexed()
{
    zu_tbitmap *b = zu_bitmap_create("indexed", 16, 16, 8);
    for (int i = 0; i < 256; i++) {
        // Entry i sits at column i % 16 and row i / 16, so entry 200 is pixel (8, 12).
        b->picture[i] = (uint8_t)i;
        zu_bitmap_setpalette(b, i, 255, i, (i * 5) & 255, 255 - i);
    }
    return b;
}

TEST_P(KestaTest, DefaultPaletteIsTheLuminanceGrid)
{
    zu_kesta_setbitmap(indexed());
    ptr_tkesta.flag = 120;
    zu_kesta_colorsdefault();
    // Index 0 gives Y -16, U -128 and V -128. Green is (-4768 + 12800 + 26624 + 128) >> 8 = 135;
    // red and blue come out negative and are cut to 0.
    EXPECT_EQ(palette(ptr_tkesta.bitmap, 0), (std::vector<int>{255, 0, 135, 0}));
    EXPECT_EQ(palette(ptr_tkesta.bitmap, 1), (std::vector<int>{255, 0, 83, 0}));
    EXPECT_EQ(palette(ptr_tkesta.bitmap, 255), (std::vector<int>{255, 255, 184, 255}));
    // Every entry against the textbook formulas on Y, U and V.
    for (int j = 0; j < 256; j++) {
        // The index is split into three fields: the high four bits give Y in steps of 16, bits 2
        // and 3 give U and bits 0 and 1 give V, both in steps of 64 from -128.
        int y = (j & 0xF0) - 16, u = (j & 0xC) * 16 - 128, v = (j & 3) * 64 - 128;
        auto lim = [](int c) { return std::max(0, std::min(255, c)); };
        std::vector<int> want = {255, lim((298 * y + 409 * v + 128) >> 8),
                                 lim((298 * y - 100 * u - 208 * v + 128) >> 8), lim((298 * y + 516 * u + 128) >> 8)};
        EXPECT_EQ(palette(ptr_tkesta.bitmap, j), want) << j;
    }
    // Without "Change palette" the pixels keep their entries.
    EXPECT_EQ(ptr_tkesta.bitmap->picture[200], 200);
    ASSERT_NE(ptr_tkesta.undobitmap, nullptr);
}

TEST_P(KestaTest, ChangePaletteKeepsTheLookOfIndexedPictures)
{
    zu_kesta_setbitmap(indexed());
    std::vector<int> look = pixel(ptr_tkesta.bitmap, 5, 0);
    // Bit 4 is "Change palette": after an edit the pixels are moved to entries that look like
    // their old colours.
    ptr_tkesta.flag = 120 | 4;
    ptr_tkesta.lastpalette = 0;
    ptr_tkesta.currentpalette = 5;
    zu_kesta_colorscopy();
    // The source entry is read from the undo copy, which still has the palette as it was before
    // the operation.
    EXPECT_EQ(palette(ptr_tkesta.bitmap, 5), palette(ptr_tkesta.undobitmap, 0));
    std::vector<int> now = pixel(ptr_tkesta.bitmap, 5, 0);
    EXPECT_NE(ptr_tkesta.bitmap->picture[5], 5) << "the pixel moved to the nearest entry";
    // Entry 5 was (5, 25, 250), and its neighbours 4 and 6 are each 1 + 5 + 1 = 7 away. The limit
    // of 24 leaves room without accepting a far colour.
    EXPECT_LE(std::abs(now[1] - look[1]) + std::abs(now[2] - look[2]) + std::abs(now[3] - look[3]), 24);

    // With the bit off the pixel keeps index 5 and so takes on the copied colour of entry 0. The
    // slots 0 and 5 set above still apply.
    ptr_tkesta.flag = 120;
    zu_kesta_setbitmap(indexed());
    zu_kesta_colorscopy();
    EXPECT_EQ(ptr_tkesta.bitmap->picture[5], 5);
    EXPECT_EQ(pixel(ptr_tkesta.bitmap, 5, 0), pixel(ptr_tkesta.bitmap, 0, 0));
}

TEST_P(KestaTest, GradientRunsEitherWay)
{
    // Three steps lie between 10 and 13, so red rises by 30 / 3 = 10 for each. Swapping the ends
    // must give the same ramp, and neighbours have nothing between them to fill.
    struct {
        int last, current;
        std::vector<int> slots, reds;
    } cases[] = {
        {10, 13, {10, 11, 12, 13}, {0, 10, 20, 30}},
        {13, 10, {13, 12, 11, 10}, {30, 20, 10, 0}},
        {10, 11, {10, 11}, {0, 30}}, // neighbours: nothing
    };
    for (auto &c : cases) {
        zu_tbitmap *b = zu_bitmap_create("g", 2, 2, 24);
        // A filler colour that is on no ramp, so an entry the gradient missed is seen.
        for (int i = 0; i < 256; i++)
            zu_bitmap_setpalette(b, i, 255, 99, 99, 99);
        zu_bitmap_setpalette(b, 10, 255, 0, 0, 0);
        zu_bitmap_setpalette(b, c.last == 10 ? 13 : 13, 255, 30, 0, 0);
        if (c.last == 10 && c.current == 11) zu_bitmap_setpalette(b, 11, 255, 30, 0, 0);
        zu_kesta_setbitmap(b);
        ptr_tkesta.lastpalette = c.last;
        ptr_tkesta.currentpalette = c.current;
        zu_kesta_colorsgradient();
        for (size_t k = 0; k < c.slots.size(); k++)
            EXPECT_EQ(palette(b, c.slots[k]), (std::vector<int>{255, c.reds[k], 0, 0})) << c.last << " " << k;
    }
}

TEST_P(KestaTest, CopyBlockCopiesOverlappingRangesAndStopsAtTheEnd)
{
    // The block runs between old and last in either order and is copied to start at current.
    // 10..20 goes to 15..25 over its own second half; 240..250 goes to 250, where only six entries
    // fit; 0..3 goes onto itself.
    struct {
        int old, last, current;
    } cases[] = {{10, 20, 15}, {20, 10, 5}, {250, 240, 250}, {0, 3, 0}};
    for (auto &c : cases) {
        zu_tbitmap *b = indexed();
        // The palette before the copy. With overlapping ranges the expected values must come from
        // here, as some source entries have been overwritten by then.
        zu_tbitmap *before = zu_bitmap_copy(b);
        zu_kesta_setbitmap(b);
        ptr_tkesta.oldpalette = c.old;
        ptr_tkesta.lastpalette = c.last;
        ptr_tkesta.currentpalette = c.current;
        zu_kesta_colorscopyblock();
        int lo = std::min(c.old, c.last), hi = std::max(c.old, c.last);
        for (int i = 0; i < 256; i++) {
            // Maps a target entry back to its source. For 10..20 copied to 15, entry 25 comes from
            // 20, the last of the block, and entry 26 would come from 21 and is left alone.
            int from = i - c.current + lo;
            bool copied = i >= c.current && from <= hi;
            EXPECT_EQ(palette(b, i), palette(before, copied ? from : i)) << c.old << " " << i;
        }
        zu_bitmap_free(before);
    }
}

TEST_P(KestaTest, MonochromePaletteAndOrganize)
{
    zu_tbitmap *b = zu_bitmap_create("m", 2, 2, 24);
    zu_bitmap_setpalette(b, 0, 255, 255, 255, 255);
    zu_bitmap_setpalette(b, 1, 7, 255, 0, 0);
    zu_kesta_setbitmap(b);
    zu_kesta_colorsmonochrome();
    EXPECT_EQ(palette(b, 0), (std::vector<int>{255, 255, 255, 255}));
    // Pure red becomes 180, not the plain average of 85, and the alpha of 7 is untouched.
    EXPECT_EQ(palette(b, 1), (std::vector<int>{7, 180, 180, 180}));

    // Organize: a permutation sorted by the sum of squares.
    zu_tbitmap *o = zu_bitmap_create("o", 2, 2, 24);
    std::multiset<std::vector<int>> entries;
    for (int i = 0; i < 256; i++) {
        // 97 is odd, so v takes each value from 0 to 255 once but out of order: 13, 110, 207, 48
        // and so on.
        int v = (i * 97 + 13) % 256;
        zu_bitmap_setpalette(o, i, v, (v * 3) & 255, 255 - v, (i * 11) & 255);
        entries.insert(palette(o, i));
    }
    zu_kesta_setbitmap(o);
    zu_kesta_colorsorganize();
    std::multiset<std::vector<int>> after;
    // Alpha counts in the key along with the colours. Equal keys may stand in either order, hence
    // the check with "less or equal".
    auto key = [](const std::vector<int> &e) { return e[0] * e[0] + e[1] * e[1] + e[2] * e[2] + e[3] * e[3]; };
    for (int i = 0; i < 256; i++) {
        after.insert(palette(o, i));
        if (i > 0) {
            EXPECT_LE(key(palette(o, i - 1)), key(palette(o, i))) << i;
        }
    }
    // Sorted order alone would also hold for a palette full of one entry; equal multisets show
    // that none was lost or doubled.
    EXPECT_EQ(after, entries);

    // With all keys 0 there is nothing to order, and the sort must still end and leave the entries
    // as they are.
    zu_tbitmap *black = zu_bitmap_create("k", 2, 2, 24);
    for (int i = 0; i < 256; i++)
        zu_bitmap_setpalette(black, i, 0, 0, 0, 0);
    zu_kesta_setbitmap(black);
    zu_kesta_colorsorganize();
    for (int i = 0; i < 256; i++)
        EXPECT_EQ(palette(black, i), (std::vector<int>{0, 0, 0, 0}));
}

TEST_P(KestaTest, ReduceLimitsTheColours)
{
    for (int dithering : {0, 1}) {
        // Written to the test's own store, where the editor looks the option up; the engine's real
        // options are not touched.
        zu_field_setnamedkeyvalue(options, "velkoran_dithering", dithering ? "1" : "0");
        zu_kesta_setbitmap(pattern(32, 32, 24));
        answers({"4"});
        zu_kesta_colorsreduce();
        zu_tbitmap *b = zu_kesta_getbitmap();
        EXPECT_EQ(b->bitpixel, 8) << dithering;
        // The distinct palette indexes in the pixels, one byte each in the 8-bit result. At least
        // two are wanted as well, because a picture flattened to a single colour would meet the
        // upper limit.
        std::set<int> used(b->picture, b->picture + 32 * 32);
        EXPECT_LE(used.size(), 4u) << dithering;
        EXPECT_GE(used.size(), 2u) << dithering;
    }
}

// The import takes the colours only: the edited picture's name stays, so a
// plain Save cannot overwrite the palette's source.
TEST_P(KestaTest, ImportTakesColoursAndKeepsTheFileName)
{
    std::string source = tempfile(".vkp");
    zu_tbitmap *colours = indexed();
    zu_bitmap_crunch(colours, 2);
    zu_bitmap_save(colours, source.c_str());
    zu_bitmap_free(colours);
    // Built anew for the comparison, so the expected palette has not been through packing or the
    // file.
    colours = indexed();

    zu_kesta_setbitmap(zu_bitmap_create("edited", 2, 2, 8));
    zu_str_copy(ptr_tkesta.filename, "edited.vkp");
    answers({source.c_str()});
    zu_kesta_colorsimport();
    for (int i : {0, 77, 255})
        EXPECT_EQ(palette(ptr_tkesta.bitmap, i), palette(colours, i)) << i;
    EXPECT_STREQ(ptr_tkesta.filename, "edited.vkp");
    // The undo step is there although the edit touched only the palette.
    ASSERT_NE(ptr_tkesta.undobitmap, nullptr);

    // Cancelled: nothing changes but the undo step.
    answers({""});
    zu_kesta_colorsimport();
    EXPECT_STREQ(ptr_tkesta.filename, "edited.vkp");
    zu_bitmap_free(colours);
}

} // namespace
