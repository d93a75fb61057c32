// Shared helpers of the font tests: glyph pictures drawn column by column,
// a small screen of our own, and a fixture that frees every font left.
#pragma once

#include "zu_test.h"

#include "zu_bitmap.h"
#include "zu_font.h"
#include "zu_screen.h"

#include <utility>
#include <vector>

// Inked columns of one cell, first to last; {-1, -1} for an empty cell.
typedef std::pair<int, int> tink;

// A 32-bit picture of cw x ch cells, perrow per row: cell k is opaque
// white over the columns of ink[k] in every row, clear elsewhere.
inline zu_tbitmap *zu_testglyphs(int cw, int ch, int perrow, const std::vector<tink> &ink, int bits = 32)
{
    int rows = ((int)ink.size() + perrow - 1) / perrow;
    zu_tbitmap *bm = zu_bitmap_create("glyphs", cw * perrow, ch * (rows < 1 ? 1 : rows), bits);
    for (int k = 0; k < (int)ink.size(); k++)
        for (int x = ink[k].first; x >= 0 && x <= ink[k].second; x++)
            for (int y = 0; y < ch; y++)
                zu_bitmap_drawpixel(bm, (k % perrow) * cw + x, (k / perrow) * ch + y, 255, 255, 255, 255,
                                    zu_bitmap_drawflat, 255, 255, 255, 255);
    return bm;
}

// Fonts and pictures installed, the screen a W x H buffer of our own;
// fonts the test leaves are freed.
class ZuFontTest : public ZuDriverTest {
  protected:
    static constexpr int W = 96, H = 40;
    std::vector<uint16_t> screen = std::vector<uint16_t>(W * H, 0);
    tscreen saved{};
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_bitmap_install();
        zu_font_install();
        saved = ptr_tscreen;
        ptr_tscreen.current.sizex = W;
        ptr_tscreen.current.sizey = H;
        ptr_tscreen.buffer = screen.data();
    }
    void TearDown() override
    {
        while (zu_font_getnbfont() > 0)
            zu_font_free(zu_font_getindexedfont(0));
        zu_font_uninstall();
        ptr_tscreen = saved;
        ZuDriverTest::TearDown();
    }
    uint16_t at(int x, int y) const { return screen[(size_t)y * W + x]; }
    void clear() { std::fill(screen.begin(), screen.end(), 0); }
    // First and last lit column of screen rows y0 .. y0 + h - 1; {-1, -1}
    // when none is lit.
    tink span(int y0, int h) const
    {
        tink s{-1, -1};
        for (int y = y0; y < y0 + h && y < H; y++)
            for (int x = 0; x < W; x++)
                if (at(x, y) != 0) {
                    if (s.first < 0 || x < s.first) s.first = x;
                    if (x > s.second) s.second = x;
                }
        return s;
    }
    // Lit columns of one screen row, as a string of '#' and '.'.
    std::string row(int y, int from = 0, int to = W) const
    {
        std::string s;
        for (int x = from; x < to; x++)
            s += at(x, y) != 0 ? '#' : '.';
        return s;
    }
};

// The 16-bit twin of an 8-bit text, codes read unsigned.
inline std::vector<uint16_t> zu_testunicode(const std::string &text)
{
    std::vector<uint16_t> u;
    for (unsigned char c : text)
        u.push_back(c);
    u.push_back(0);
    return u;
}
