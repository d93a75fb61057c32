// Fonts from scripts: a compiled class bound by the script tools makes a
// font from a picture, measures, prints and wraps into the screen buffer;
// null fonts and a null target are reported.
#include "zu_testfont.h"
#include "zu_testwex.h"

#include "zu_mem.h"
#include "zu_wextools.h"

#include <string>

namespace {

class FontScriptTest : public ZuFontTest {
  protected:
    void SetUp() override
    {
        ZuFontTest::SetUp();
        zu_wex_install();
    }
    void TearDown() override
    {
        zu_wex_finishprecompilation();
        zu_wex_freeall();
        ZuFontTest::TearDown();
    }
    // One engine call bound by the script tools, run and freed.
    void run(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_testrun("fonts", operation, args, zu_wextools_ginstall);
    }
};

// The glyph cells of the print tests, drawn by the script: 'w' to 'z'
// inked over columns 1-7, 2-6, 0-5 and 4-6 of 8 x 8 cells.
TEST_F(FontScriptTest, AScriptMakesAFontAndPrintsWhereItMeasures)
{
    const std::vector<std::string> source = {
        "declareexternfunction long,zu_bitmap_create,string,name,int,sizex,int,sizey,int,bitpixel",
        "declareexternfunction nothing,zu_bitmap_drawbox,long,bm,int,x,int,y,int,sx,int,sy,int,a,int,r,int,g,int,b,"
        "int,t,int,fa,int,fr,int,fg,int,fb",
        "declareexternfunction long,zu_font_new,string,name,long,bm,long,world,string,material,int,first,int,nb,"
        "int,cx,int,cy,float,sx,float,sy,int,perrow,int,type",
        "declareexternfunction nothing,zu_font_setsymbolspacing,long,f,int,s",
        "declareexternfunction int,zu_font_strgettextsize,long,f,string,t",
        "declareexternfunction nothing,zu_font_strprint,long,f,string,t,float,x,float,y,int,a,int,r,int,g,int,b",
        "declareexternfunction nothing,zu_font_strprintwrap,long,f,string,t,float,x,float,y,int,a,int,r,int,g,int,b,"
        "int,w,int,align",
        "declareexternfunction int,zu_font_strgetwrapnbline,long,f,string,t,int,w",
        "conststring short,\"xy z\"",
        "conststring words,\"xx yy zz\"",
        "dim bm,long",
        "dim font,long",
        "dim size,int",
        "dim lines,int",
        "zu_bitmap_create string::glyphs,32,8,32",
        "mov bm,$a0",
        "zu_bitmap_drawbox bm,1,0,7,8,255,255,255,255,0,255,255,255,255",
        "zu_bitmap_drawbox bm,10,0,5,8,255,255,255,255,0,255,255,255,255",
        "zu_bitmap_drawbox bm,16,0,6,8,255,255,255,255,0,255,255,255,255",
        "zu_bitmap_drawbox bm,28,0,3,8,255,255,255,255,0,255,255,255,255",
        "zu_font_new string::script,bm,0,string::none,119,4,8,8,0.0,0.0,4,1",
        "mov font,$a0",
        "zu_font_setsymbolspacing font,1",
        "zu_font_strgettextsize font,short",
        "mov size,$d0",
        "zu_font_strprint font,short,3.0,2.0,255,255,255,255",
        "zu_font_strprintwrap font,words,2.0,16.0,255,255,255,255,40,0",
        "zu_font_strgetwrapnbline font,words,40",
        "mov lines,$d0",
        "mul size,100",
        "add size,lines",
        "end size",
    };
    zu_twex *k = zu_testcompile(source);
    ASSERT_NE(k, nullptr);
    zu_wextools_ginstall(k);
    ASSERT_EQ(zu_wex_execute(k, 0, 0, 0.0f, nullptr), 0);
    // The measure and the line count, as size * 100 + lines.
    const int size = zu_wex_getvariabledresult() / 100;
    EXPECT_EQ(size, 22);
    EXPECT_EQ(zu_wex_getvariabledresult() % 100, 2);
    ASSERT_EQ(zu_font_getnbfont(), 1);
    EXPECT_STREQ(zu_font_getfontname(zu_font_getindexedfont(0)), "script");

    // The print ends one spacing short of the measure: x, y, blank, z.
    EXPECT_EQ(span(2, 8), tink(3, 3 + size - 2));
    EXPECT_EQ(row(5, 0, 26), "...#####.######......###..");
    // Two wrapped lines, 8 rows apart, no trailing blank on the first.
    EXPECT_EQ(span(16, 8), tink(2, 31));
    EXPECT_EQ(span(24, 8), tink(2, 8));
    EXPECT_EQ(span(32, H - 32), tink(-1, -1));
}

// Each operation given a null font reports it once and answers 0 without
// running; the target's setter keeps the old target.
TEST_F(FontScriptTest, NullFontsAndTargetsAreReported)
{
    zu_twex *keep = zu_wex_new("keep");
    const char *operations[] = {"zu_font_free",           "zu_font_gettype",        "zu_font_getfontname",
                                "zu_font_getscreensizey", "zu_font_pixeltoscreenx", "zu_font_linkfont",
                                "zu_font_strprint",       "zu_font_unicodeprint",   "zu_font_strgetwrapnbline",
                                "zu_font_getnextfont",    "zu_font_ginstall",       "zu_font_settarget"};
    zu_tbitmap *page = zu_bitmap_create("page", 4, 4, 32);
    zu_font_settarget(page);
    for (const char *op : operations) {
        zu_winbox_printconsol("-");
        run(op, {zu_testpointer(nullptr), zu_teststring("xy"), zu_testint(4)});
        EXPECT_EQ(zu_wex_getvariabledresult(), 0) << op;
        EXPECT_EQ(zu_wex_getvariablefresult(), 0.0f) << op;
        auto lines = zu_test_consollines(6);
        EXPECT_EQ(lines[0], "-") << op;
        EXPECT_EQ(lines[1], "Wex execution error detected:") << op;
        EXPECT_EQ(lines[2], "  Error WEX namespace:\"fonts\"") << op;
    }
    EXPECT_EQ(zu_font_gettarget(), page);

    // Results by kind: records as void, floats as float, the rest as int.
    zu_tfont *f = zu_font_new("kinds", zu_testglyphs(8, 8, 1, {{0, 3}}), nullptr, "", 65, 1, 8, 8, 0.0f, 0.0f, 1,
                              zu_font_type2dproportionnal);
    zu_winbox_printconsol("-");
    run("zu_font_getnamedfont", {zu_teststring("KINDS")});
    EXPECT_EQ(zu_wex_getvariablearesult(), f);
    run("zu_font_pixeltoscreeny", {zu_testpointer(f), zu_testfloat(2.5f)});
    EXPECT_EQ(zu_wex_getvariablefresult(), 2.5f);
    run("zu_font_getproportionnalsizex", {zu_testpointer(f), zu_testint(65)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 4);
    // 16-bit texts come as an address.
    auto *text = static_cast<uint16_t *>(zu_mem_alloc(8));
    text[0] = 65, text[1] = 32, text[2] = 65, text[3] = 0;
    run("zu_font_unicodegettextsize", {zu_testpointer(f), zu_testpointer(text)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 4 + 4 + 4);
    zu_mem_dealloc(text);
    run("zu_font_settarget", {zu_testpointer(zu_ptr<void>(1))});
    EXPECT_EQ(zu_font_gettarget(), zu_ptr<void>(1));
    // Linking checks only the font: a null child is no error.
    run("zu_font_linkfont", {zu_testpointer(f), zu_testpointer(nullptr)});
    run("zu_font_seteffecttablesize", {zu_testint(1000)});
    EXPECT_EQ(zu_font_geteffecttablesize(), 512);
    EXPECT_EQ(zu_test_consollines(1)[0], "-");
    zu_font_settarget(nullptr);
    zu_bitmap_free(page);
    zu_wex_free(keep);
}

} // namespace
