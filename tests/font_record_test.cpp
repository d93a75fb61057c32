// Font records: making fonts with measured widths, the refusals, freeing,
// fallback links, the font list, metrics, unit conversions and the effect
// table.
#include "zu_testfont.h"

#include "zu_driver.h"
#include "zu_xarray.h"

#include <string>

namespace {

class FontRecordTest : public ZuFontTest {};

zu_tfont *picturefont(zu_tbitmap *bm, int type, int nbcharx = 8, const char *name = "f")
{
    return zu_font_new(name, bm, nullptr, "", 32, 32, 16, 16, 0.0f, 0.0f, nbcharx, type);
}

// Entry k of the character table as stored.
tfontchar cell(zu_tfont *f, int k)
{
    auto *e = static_cast<tfontchar *>(zu_xarray_getcell(f->character.get(), k, 0));
    return e == nullptr ? tfontchar{-1, -1} : *e;
}

std::vector<tfontchar> entries(zu_tfont *f)
{
    std::vector<tfontchar> v;
    for (int k = 0; k < zu_font_getnbchar(f); k++) {
        int code = zu_font_getstartchar(f) + k;
        v.push_back({zu_font_getproportionnalstartx(f, code), zu_font_getproportionnalsizex(f, code)});
    }
    return v;
}

// 128 x 64, 16 x 16 cells: 8 per row by the picture's width, whatever
// nbcharx says. Cell 9 (code 41) lies in the second row.
TEST_F(FontRecordTest, ProportionalWidthsComeFromInkedColumns)
{
    std::vector<tink> ink(32, {-1, -1});
    ink[1] = {0, 15};
    ink[9] = {3, 9};
    ink[17] = {15, 15};
    zu_tbitmap *bm = zu_testglyphs(16, 16, 8, ink);
    // Cell 2: alpha 15 in column 2 does not ink, alpha 16 in column 12 does.
    zu_bitmap_drawpixel(bm, 32 + 2, 5, 15, 255, 255, 255, zu_bitmap_drawflat, 255, 255, 255, 255);
    zu_bitmap_drawpixel(bm, 32 + 12, 15, 16, 255, 255, 255, zu_bitmap_drawflat, 255, 255, 255, 255);

    zu_tfont *f = picturefont(bm, zu_font_type2dproportionnal, 5);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(zu_font_getspacesizex(f), 8);
    EXPECT_EQ(zu_font_getspacesizey(f), 16);
    EXPECT_EQ(zu_font_getseparator(f), 92);
    EXPECT_EQ(zu_font_getsymbolspacing(f), 0);
    EXPECT_EQ(zu_font_getnbcharx(f), 5);
    EXPECT_EQ(zu_font_getscreensizex(f), 16.0f);
    EXPECT_EQ(zu_font_getbitmap(f), bm);

    struct {
        int k, start, size;
    } want[] = {{9, 3, 7}, {1, 0, 16}, {17, 15, 1}, {2, 12, 1}, {3, 0, 8}, {31, 0, 8}, {0, 0, 8}};
    for (auto &w : want) {
        EXPECT_EQ(cell(f, w.k).startx, w.start) << "cell " << w.k;
        EXPECT_EQ(cell(f, w.k).sizex, w.size) << "cell " << w.k;
    }
    EXPECT_EQ(zu_font_getproportionnalsizex(f, 41), 7);
    EXPECT_EQ(zu_font_getproportionnalstartx(f, 41), 3);
    // The blank's own cell is empty and measured, but reads as the blank.
    EXPECT_EQ(zu_font_getproportionnalsizex(f, 32), 8);
}

// Cells below the picture, or the part of a cell that is, are empty: the
// picture's last row is not read again for them (a clamped read would), and
// a font of very tall cells over a small picture measures at once.
TEST_F(FontRecordTest, CellsBeyondThePictureAreEmpty)
{
    struct {
        const char *what;
        int sizex, sizey, bits; // the picture, opaque white glyphs of ink
        std::vector<tink> ink;  // 16 x 16 cells, 2 per row
        int dotx, doty;         // one more inked pixel, or -1
        int cellx, celly, nbchar;
        std::vector<tfontchar> want;
    } cases[] = {
        {"alpha, whole cells below",
         32, 32, 32, {{1, 3}, {0, 15}, {2, 2}, {5, 9}}, -1, -1, 16, 16, 6,
         {{1, 3}, {0, 16}, {2, 1}, {5, 5}, {0, 8}, {0, 8}}},
        {"no alpha, a cell half inside",
         32, 40, 24, {}, -1, -1, 16, 16, 8,
         {{0, 16}, {0, 16}, {0, 16}, {0, 16}, {0, 16}, {0, 16}, {0, 8}, {0, 8}}},
        // Ink on the last row only: the cells below would read it again and
        // again, millions of reads, and measure it as theirs.
        {"cells far taller than the picture",
         32, 79, 32, {}, 5, 78, 32, 25710, 117, {}},
    };
    cases[2].want.assign(117, {0, 16});
    cases[2].want[0] = {5, 1};
    for (auto &c : cases) {
        zu_tbitmap *bm = zu_bitmap_create("glyphs", c.sizex, c.sizey, c.bits);
        for (int k = 0; k < (int)c.ink.size(); k++)
            for (int x = c.ink[k].first; x <= c.ink[k].second; x++)
                for (int y = 0; y < 16; y++)
                    zu_bitmap_drawpixel(bm, (k % 2) * 16 + x, (k / 2) * 16 + y, 255, 255, 255, 255,
                                        zu_bitmap_drawflat, 255, 255, 255, 255);
        if (c.dotx >= 0)
            zu_bitmap_drawpixel(bm, c.dotx, c.doty, 255, 255, 255, 255, zu_bitmap_drawflat, 255, 255, 255, 255);
        zu_tfont *f = zu_font_new("f", bm, nullptr, "", 32, c.nbchar, c.cellx, c.celly, 0.0f, 0.0f, 2,
                                  zu_font_type2dproportionnal);
        ASSERT_NE(f, nullptr) << c.what;
        for (int k = 0; k < c.nbchar; k++) {
            EXPECT_EQ(cell(f, k).startx, c.want[(size_t)k].startx) << c.what << ", cell " << k;
            EXPECT_EQ(cell(f, k).sizex, c.want[(size_t)k].sizex) << c.what << ", cell " << k;
        }
        zu_font_free(f);
    }
}

TEST_F(FontRecordTest, PicturesWithoutAlphaAndMonospacedFontsAreFullWidth)
{
    std::vector<tink> ink(32, {-1, -1});
    ink[9] = {3, 9};
    zu_tbitmap *bm24 = zu_testglyphs(16, 16, 8, ink, 24);
    zu_tfont *f = picturefont(bm24, zu_font_type2dproportionnal);
    ASSERT_NE(f, nullptr);
    // Every column reads alpha 255, the empty cells' too.
    for (int k = 0; k < 32; k++) {
        EXPECT_EQ(cell(f, k).startx, 0) << k;
        EXPECT_EQ(cell(f, k).sizex, 16) << k;
    }

    zu_tfont *m = picturefont(zu_testglyphs(16, 16, 8, ink), zu_font_type2dmonospaced);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(zu_font_getspacesizex(m), 16);
    EXPECT_EQ(zu_font_getproportionnalstartx(m, 41), 0);
    EXPECT_EQ(zu_font_getproportionnalsizex(m, 41), 16);
}

// Sizes below 1 would divide by zero when printing; a picture narrower
// than a cell has no cells to measure.
TEST_F(FontRecordTest, BadSizesAndMissingSourcesMakeNoFont)
{
    zu_tbitmap *bm = zu_testglyphs(16, 16, 8, {{0, 3}});
    struct {
        int charsizex, charsizey, nbcharx, nbchar, type;
        zu_tbitmap *picture;
    } cases[] = {
        {0, 16, 8, 32, 1, bm},
        {16, 0, 8, 32, 1, bm},
        {16, 16, 0, 32, 1, bm},
        {-4, 16, 8, 32, 0, bm},
        {16, 16, 8, -1, 1, bm},
        {16, 16, 8, 32, 1, nullptr},
        {16, 16, 8, 32, 0, nullptr},
        // Material fonts without a world's material.
        {16, 16, 8, 32, 2, bm},
        {16, 16, 8, 32, 3, bm},
    };
    for (auto &c : cases) {
        EXPECT_EQ(zu_font_new("bad", c.picture, nullptr, "stone", 32, c.nbchar, c.charsizex, c.charsizey, 1.0f, 1.0f,
                              c.nbcharx, c.type),
                  nullptr)
            << c.charsizex << " " << c.charsizey << " " << c.nbcharx << " " << c.nbchar << " " << c.type;
    }
    EXPECT_EQ(zu_font_getnbfont(), 0);
    zu_bitmap_free(bm);

    zu_tfont *narrow = zu_font_new("narrow", zu_testglyphs(8, 16, 1, {{0, 7}}), nullptr, "", 65, 3, 16, 16, 0.0f, 0.0f,
                                   1, zu_font_type2dproportionnal);
    ASSERT_NE(narrow, nullptr);
    for (const tfontchar &c : entries(narrow)) {
        EXPECT_EQ(c.startx, 0);
        EXPECT_EQ(c.sizex, 8);
    }
}

TEST_F(FontRecordTest, ListKeepsCreationOrderAndFindsNamesWithoutCase)
{
    zu_tfont *a = picturefont(zu_testglyphs(16, 16, 8, {}), 0, 8, "Title");
    zu_tfont *b = picturefont(zu_testglyphs(16, 16, 8, {}), 0, 8, "body");
    zu_tfont *c = picturefont(zu_testglyphs(16, 16, 8, {}), 0, 8, "TITLE");
    EXPECT_EQ(zu_font_getnbfont(), 3);
    EXPECT_EQ(zu_font_getindexedfont(-5), a);
    EXPECT_EQ(zu_font_getindexedfont(1), b);
    EXPECT_EQ(zu_font_getindexedfont(3), nullptr);
    EXPECT_EQ(zu_font_getnextfont(a), b);
    EXPECT_EQ(zu_font_getnextfont(c), nullptr);
    EXPECT_EQ(zu_font_getnextfont(nullptr), nullptr);
    EXPECT_EQ(zu_font_getnamedfont("title"), a);
    EXPECT_EQ(zu_font_getnamedfont("BODY"), b);
    EXPECT_EQ(zu_font_getnamedfont("none"), nullptr);
    zu_font_setfontname(a, "first");
    EXPECT_STREQ(zu_font_getfontname(a), "first");
    EXPECT_EQ(zu_font_getnamedfont("title"), c);

    zu_font_free(b);
    EXPECT_EQ(zu_font_getnbfont(), 2);
    EXPECT_EQ(zu_font_getnextfont(a), c);
    // Fonts keep their address while others come and go.
    zu_tfont *d = picturefont(zu_testglyphs(16, 16, 8, {}), 0, 8, "d");
    EXPECT_EQ(zu_font_getindexedfont(2), d);
    EXPECT_STREQ(zu_font_getfontname(c), "TITLE");
}

int released = 0;
void release(void *parent) { released += *static_cast<int *>(parent); }

TEST_F(FontRecordTest, LinksAreKeptOnceAndFreeingAFontUnlinksIt)
{
    zu_tfont *a = picturefont(zu_testglyphs(16, 16, 8, {}), 0);
    zu_tfont *b = picturefont(zu_testglyphs(16, 16, 8, {}), 0);
    zu_tfont *c = picturefont(zu_testglyphs(16, 16, 8, {}), 0);
    zu_font_linkfont(a, b);
    zu_font_linkfont(a, b);
    zu_font_linkfont(a, a);
    zu_font_linkfont(a, nullptr);
    zu_font_linkfont(a, c);
    zu_font_linkfont(c, b);
    EXPECT_EQ(zu_font_getnblinkedfont(a), 2);
    EXPECT_EQ(zu_font_getlinkedfont(a, 0), b);
    EXPECT_EQ(zu_font_getlinkedfont(a, 1), c);
    EXPECT_EQ(zu_font_getlinkedfont(a, 2), nullptr);
    EXPECT_EQ(zu_font_getlinkedfont(a, -1), nullptr);

    zu_font_unlinkfont(a, c);
    EXPECT_EQ(zu_font_getnblinkedfont(a), 1);
    zu_font_unlinkfont(a, b);
    EXPECT_EQ(zu_font_getnblinkedfont(a), 0);
    EXPECT_EQ(a->linkedfont.address, 0u);

    // b is linked from a and c; freeing it leaves neither pointing at it.
    zu_font_linkfont(a, b);
    zu_font_linkfont(a, c);
    int weight = 5;
    released = 0;
    zu_font_setparentclass(b, &weight, release);
    EXPECT_EQ(zu_font_getparentclass(b), &weight);
    zu_font_free(b);
    EXPECT_EQ(released, 5);
    EXPECT_EQ(zu_font_getnblinkedfont(a), 1);
    EXPECT_EQ(zu_font_getlinkedfont(a, 0), c);
    EXPECT_EQ(zu_font_getnblinkedfont(c), 0);
    EXPECT_EQ(zu_font_getnbfont(), 2);
}

TEST_F(FontRecordTest, SettersClampToTheCell)
{
    std::vector<tink> ink(32, {-1, -1});
    ink[9] = {3, 9};  // code 41
    ink[0] = {2, 12}; // code 32
    zu_tfont *f = picturefont(zu_testglyphs(16, 16, 8, ink), zu_font_type2dproportionnal);
    ASSERT_NE(f, nullptr);

    zu_font_setspacesizex(f, 100);
    EXPECT_EQ(zu_font_getspacesizex(f), 16);
    zu_font_setspacesizex(f, -3);
    EXPECT_EQ(zu_font_getspacesizex(f), 0);
    zu_font_setspacesizey(f, -5);
    EXPECT_EQ(zu_font_getspacesizey(f), 0);

    zu_font_setproportionnalstartx(f, 41, 20);
    EXPECT_EQ(zu_font_getproportionnalstartx(f, 41), 15);
    EXPECT_EQ(zu_font_getproportionnalsizex(f, 41), 1);
    zu_font_setproportionnalstartx(f, 41, -2);
    EXPECT_EQ(zu_font_getproportionnalstartx(f, 41), 0);
    zu_font_setproportionnalsizex(f, 41, 40);
    EXPECT_EQ(zu_font_getproportionnalsizex(f, 41), 16);
    zu_font_setproportionnalstartx(f, 41, 4);
    EXPECT_EQ(zu_font_getproportionnalsizex(f, 41), 12);
    zu_font_setproportionnalsizex(f, 41, -7);
    EXPECT_EQ(zu_font_getproportionnalsizex(f, 41), 0);

    // The blank: its getter is always the space, its setter sets both.
    zu_font_setproportionnalsizex(f, 32, 6);
    EXPECT_EQ(zu_font_getspacesizex(f), 6);
    EXPECT_EQ(zu_font_getproportionnalsizex(f, 32), 6);
    EXPECT_EQ(zu_font_getproportionnalstartx(f, 32), 0);
    EXPECT_EQ(cell(f, 0).sizex, 6);

    // Codes outside the font change nothing and read as the blank.
    zu_font_setproportionnalstartx(f, 100, 3);
    zu_font_setproportionnalsizex(f, 100, 3);
    EXPECT_EQ(zu_font_getproportionnalsizex(f, 100), 6);
    EXPECT_EQ(zu_font_getproportionnalstartx(f, 100), 0);

    // A picture font's screen size is its cell.
    zu_font_setscreensize(f, 4.0f, 2.0f);
    EXPECT_EQ(zu_font_getscreensizex(f), 16.0f);
    EXPECT_EQ(zu_font_getscreensizey(f), 16.0f);
}

TEST_F(FontRecordTest, ConversionsScaleMaterialFontsOnly)
{
    zu_tfont *f = picturefont(zu_testglyphs(16, 16, 8, {}), 0);
    EXPECT_EQ(zu_font_pixeltoscreenx(f, 8.0f), 8.0f);
    EXPECT_EQ(zu_font_screentopixely(f, 5.0f), 5.0f);
    // A material font's record: 16-texel cells shown 4 x 3 render units.
    zu_tfont m{};
    m.type = zu_font_type3dproportionnal;
    m.charsizex = 16;
    m.charsizey = 12;
    m.screensizex = 4.0f;
    m.screensizey = 3.0f;
    EXPECT_EQ(zu_font_pixeltoscreenx(&m, 8.0f), 2.0f);
    EXPECT_EQ(zu_font_pixeltoscreeny(&m, 6.0f), 1.5f);
    EXPECT_EQ(zu_font_screentopixelx(&m, 2.0f), 8.0f);
    EXPECT_EQ(zu_font_screentopixely(&m, 1.5f), 6.0f);
    zu_font_setscreensize(&m, 8.0f, 6.0f);
    EXPECT_EQ(zu_font_pixeltoscreenx(&m, 8.0f), 4.0f);
    EXPECT_EQ(zu_font_pixeltoscreenx(nullptr, 8.0f), 0.0f);
}

TEST_F(FontRecordTest, EffectTableIsCappedAndStartsDisabled)
{
    zu_font_enableeffecttable();
    EXPECT_EQ(ptr_tglobalfont.effecttableenable, 0);
    zu_font_seteffecttablesize(1000);
    EXPECT_EQ(zu_font_geteffecttablesize(), 512);
    EXPECT_EQ(ptr_tglobalfont.effecttableenable, 0);
    zu_font_enableeffecttable();
    EXPECT_EQ(ptr_tglobalfont.effecttableenable, 1);

    zu_font_seteffecttablecell(511, 2.5f, 1, 2, 3, 4, 0.5f);
    zu_font_seteffecttablecell(512, 9.0f, 9, 9, 9, 9, 9.0f);
    zu_font_seteffecttablecell(-1, 9.0f, 9, 9, 9, 9, 9.0f);
    auto *last = static_cast<tfonteffect *>(zu_xarray_getcell(ptr_tglobalfont.effecttable, 511, 0));
    EXPECT_EQ(last->deltax, 2.5f);
    EXPECT_EQ(last->blue, 4);
    EXPECT_EQ(last->italicoffset, 0.5f);
    auto *first = static_cast<tfonteffect *>(zu_xarray_getcell(ptr_tglobalfont.effecttable, 0, 0));
    EXPECT_EQ(first->alpha, 0);
    EXPECT_EQ(first->deltax, 0.0f);

    // A new size disables; 0 or less removes the table.
    zu_font_seteffecttablesize(3);
    EXPECT_EQ(zu_font_geteffecttablesize(), 3);
    EXPECT_EQ(ptr_tglobalfont.effecttableenable, 0);
    zu_font_seteffecttablesize(-4);
    EXPECT_EQ(zu_font_geteffecttablesize(), 0);
    zu_font_enableeffecttable();
    EXPECT_EQ(ptr_tglobalfont.effecttableenable, 0);
}

TEST_F(FontRecordTest, InstallSetsThePrintState)
{
    zu_font_settarget(zu_ptr<void>(1));
    zu_font_setitalicoffset(3.0f);
    zu_font_setdepth(9.0f);
    zu_font_install();
    EXPECT_EQ(zu_font_gettarget(), nullptr);
    EXPECT_EQ(zu_font_getitalicoffset(), 0.0f);
    EXPECT_EQ(zu_font_getdepth(), zu_driver_getznearlimit());
}

} // namespace
