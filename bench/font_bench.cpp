// A screen of wrapped text printed with a 32-bit proportional picture font,
// against SDL's software blitter drawing the same glyph rectangles from an
// ARGB8888 atlas with colour modulation and blending onto an RGB565
// surface.
#include <benchmark/benchmark.h>

#include "zu_bench.h"
#include "zu_bitmap.h"
#include "zu_font.h"
#include "zu_screen.h"
#include "../platform/zu_platform.h"

#include <string>
#include <vector>

namespace {

// Prints four generated paragraphs into a 16-bit screen held in a vector, once through the
// engine's wrapped printing and once as a list of glyph rectangles blitted by SDL. Both benchmarks
// build the same atlas, font and text. The rectangles come from a second implementation of the
// wrap, so each benchmark first checks something before it times: one compares line counts with
// the font's own, the other compares which pixels the two sides light.
constexpr int SW = 320, SH = 480;
// 96 codes from 32 to 127, sixteen to a row, make an atlas of 256 x 96 pixels.
constexpr int CELL = 16, PERROW = 16, FIRST = 32, COUNT = 96;
// Text starts at x = 4, so this leaves a margin of 4 pixels on both sides.
constexpr int WIDTH = SW - 8;

// Points the engine's global screen at its own pixels and puts the old one back when destroyed.
// The copy is taken before the body changes the fields. It is declared after the engine object, so
// the screen is restored while the engine still exists.
struct benchscreen {
    std::vector<uint16_t> pixels = std::vector<uint16_t>((size_t)SW * SH);
    tscreen saved;
    benchscreen() : saved(ptr_tscreen)
    {
        ptr_tscreen.current.sizex = SW;
        ptr_tscreen.current.sizey = SH;
        ptr_tscreen.buffer = pixels.data();
    }
    ~benchscreen() { ptr_tscreen = saved; }
};

// Glyphs of varied widths with soft edges: code c inks columns 2 .. 2 +
// (c % 11) + 3 over rows 2 to 13, alpha falling towards the sides.
zu_tbitmap *atlas()
{
    zu_tbitmap *bm = zu_bitmap_create("atlas", CELL * PERROW, CELL * (COUNT / PERROW), 32);
    // k is the cell's index, not the character code, and cell 0, the blank, gets no ink. For 'A',
    // k = 65 - 32 = 33: the width is 33 % 11 + 3 = 3 and the cell starts at (16, 32).
    for (int k = 1; k < COUNT; k++) {
        int w = k % 11 + 3, x0 = (k % PERROW) * CELL, y0 = (k / PERROW) * CELL;
        for (int y = 2; y < 14; y++)
            for (int x = 2; x < 2 + w; x++) {
                // Distance to the nearer side of the glyph: for a width of 5 it runs 0, 1, 2, 1,
                // 0, so only the two outer columns get alpha 96.
                int edge = x - 2 < w - 1 - (x - 2) ? x - 2 : w - 1 - (x - 2);
                int a = edge == 0 ? 96 : 255;
                // Punches clear pixels into the glyph, one in eight along a row. A column loses at
                // most two of its twelve pixels, so the inked width does not change.
                if (((x * 7 + y * 3 + k) & 7) == 0) a = 0;
                zu_bitmap_drawpixel(bm, x0 + x, y0 + y, a, 255, 255, 255, zu_bitmap_drawflat, 255, 255, 255, 255);
            }
    }
    return bm;
}

// Paragraphs of under 512 characters that together fill the screen.
std::vector<std::string> paragraphs()
{
    const char *words[] = {"velkoran", "zu",      "prints",  "text",  "in",    "lines",    "of",
                           "words",    "wrapped", "to",      "width", "glyph", "cells",    "cut",
                           "from",     "a",       "picture", "font",  "with",  "measured", "widths"};
    std::vector<std::string> out;
    // The seed is fixed, so both benchmarks print the same text.
    uint32_t s = 7;
    for (int p = 0; p < 4; p++) {
        std::string t;
        while (t.size() < 250) {
            s = s * 1664525u + 1013904223u;
            // Uses the upper bits because the low bits of such a generator repeat after a few
            // steps. The 21 must match the number of words above.
            t += words[(s >> 16) % 21];
            t += ' ';
        }
        t.pop_back();
        out.push_back(t);
    }
    return out;
}

// The glyph rectangles of a left-aligned wrap, laid out from the font's
// metrics: six ints per glyph (source x, y, width, height, screen x, y).
std::vector<int> layout(zu_tfont *f, const std::vector<std::string> &text, int &lines)
{
    // y runs on from one paragraph to the next, so the rectangles cover the whole screen's text;
    // lines counts over all paragraphs too.
    std::vector<int> rects;
    int y = 4;
    lines = 0;
    for (const std::string &p : text) {
        std::vector<std::string> words;
        size_t at = 0;
        while (at < p.size()) {
            size_t e = p.find(' ', at);
            if (e == std::string::npos) e = p.size();
            words.push_back(p.substr(at, e - at));
            at = e + 1;
        }
        std::string line;
        // Turns the pending line into rectangles, then moves down one cell and empties the line
        // for the next words.
        auto flush = [&]() {
            int x = 4;
            for (unsigned char c : line) {
                if (c == ' ') {
                    // A blank moves the pen but adds no rectangle, so the glyph count covers inked
                    // characters only.
                    x += zu_font_getspacesizex(f);
                    continue;
                }
                // sx skips the empty columns left of the ink and w is the inked width, so the pen
                // moves by w instead of a full cell. For 'a', k = 65: the source is at x = 16 +
                // sx, y = 64.
                int k = c - FIRST, sx = zu_font_getproportionnalstartx(f, c), w = zu_font_getproportionnalsizex(f, c);
                rects.insert(rects.end(), {(k % PERROW) * CELL + sx, (k / PERROW) * CELL, w, CELL, x, y});
                x += w;
            }
            y += CELL;
            lines++;
            line.clear();
        };
        // As the wrap decides: a word keeps its blank, except the last.
        for (size_t i = 0; i < words.size(); i++) {
            std::string next = line.empty() ? words[i] : line + " " + words[i];
            // The blank after a word counts towards the width: if the words took 310 pixels and
            // the blank 4, the 314 would exceed 312 and the word would move down, although it fits
            // without its blank.
            std::string measured = i + 1 < words.size() ? next + " " : next;
            // A word alone on its line is kept however wide it is; without the test for an empty
            // line, an overlong first word would flush a line with nothing in it.
            if (!line.empty() && zu_font_strgettextsize(f, measured.c_str()) > WIDTH) {
                flush();
                next = words[i];
            }
            line = next;
        }
        if (!line.empty()) flush();
    }
    return rects;
}

void BM_FontPrintWrap(benchmark::State &state)
{
    zu_benchengine e(0x1000000);
    benchscreen screen;
    zu_bitmap_install();
    zu_font_install();
    zu_tfont *f = zu_font_new("bench", atlas(), nullptr, "", FIRST, COUNT, CELL, CELL, 0.0f, 0.0f, PERROW,
                              zu_font_type2dproportionnal);
    std::vector<std::string> text = paragraphs();
    int glyphs = 0, lines = 0;
    std::vector<int> rects = layout(f, text, lines);
    glyphs = (int)rects.size() / 6;
    int wrapped = 0;
    for (const std::string &p : text)
        wrapped += zu_font_strgetwrapnbline(f, p.c_str(), WIDTH);
    // The rectangles are only a fair match for the font's work if both break the text into the
    // same number of lines.
    if (wrapped != lines) state.SkipWithError("layout differs from the font's wrap");
    std::vector<float> top;
    // Worked out before the loop, so that only printing is timed. A first paragraph of 7 lines
    // would put the second at 4 + 7 * 16 = 116.
    for (float y = 4.0f; const std::string &p : text) {
        top.push_back(y);
        y += (float)(CELL * zu_font_strgetwrapnbline(f, p.c_str(), WIDTH));
    }
    for (auto _ : state) {
        for (size_t i = 0; i < text.size(); i++)
            zu_font_strprintwrap(f, text[i].c_str(), 4.0f, top[i], 255, 255, 200, 64, WIDTH, zu_font_alignleft);
        benchmark::DoNotOptimize(screen.pixels.data());
    }
    state.counters["glyphs"] = glyphs;
    state.counters["lines"] = lines;
    zu_font_free(f);
    zu_font_uninstall();
}

void BM_SdlGlyphBlit(benchmark::State &state)
{
    zu_benchengine e(0x1000000);
    benchscreen screen;
    zu_bitmap_install();
    zu_font_install();
    zu_tbitmap *bm = atlas();
    zu_tfont *f = zu_font_new("bench", bm, nullptr, "", FIRST, COUNT, CELL, CELL, 0.0f, 0.0f, PERROW,
                              zu_font_type2dproportionnal);
    std::vector<std::string> text = paragraphs();
    int lines = 0;
    std::vector<int> rects = layout(f, text, lines);
    // The atlas as 0xAARRGGBB words.
    int w = zu_bitmap_getsizex(bm), h = zu_bitmap_getsizey(bm);
    std::vector<uint32_t> argb((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int a = 0, r = 0, g = 0, b = 0;
            zu_bitmap_getpixel(bm, x, y, &a, &r, &g, &b);
            // Alpha goes in the top byte: a soft edge pixel of 96, 255, 255, 255 becomes
            // 0x60FFFFFF.
            argb[(size_t)y * w + x] = (uint32_t)a << 24 | (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
        }
    // SDL draws into the same vector as the engine, so the vector must not be reallocated until
    // the blitter is ended.
    void *blit = zu_platform_benchglyphbegin(argb.data(), w, h, screen.pixels.data(), SW, SH);
    if (blit == nullptr) state.SkipWithError("no SDL surface");
    // Both sides light the same pixels (blending may round differently).
    float top = 4.0f;
    for (const std::string &p : text) {
        zu_font_strprintwrap(f, p.c_str(), 4.0f, top, 255, 255, 200, 64, WIDTH, zu_font_alignleft);
        top += (float)(CELL * zu_font_strgetwrapnbline(f, p.c_str(), WIDTH));
    }
    // A copy, not a move: the buffer must stay where it is for SDL. It is then zeroed, so that
    // what is lit afterwards is SDL's work alone.
    std::vector<uint16_t> engine = screen.pixels;
    std::fill(screen.pixels.begin(), screen.pixels.end(), 0);
    zu_platform_benchglyphframe(blit, rects.data(), (int)rects.size() / 6, 255, 255, 200, 64);
    int lit = 0, differ = 0;
    for (size_t i = 0; i < engine.size(); i++) {
        lit += engine[i] != 0;
        // Compares lit against unlit, not colours. The check below accepts a difference of up to
        // one percent of the lit pixels, 200 in 20000, and fails if the engine drew nothing.
        differ += (engine[i] != 0) != (screen.pixels[i] != 0);
    }
    if (lit == 0 || differ * 100 > lit) state.SkipWithError("SDL and the engine light different pixels");
    for (auto _ : state) {
        zu_platform_benchglyphframe(blit, rects.data(), (int)rects.size() / 6, 255, 255, 200, 64);
        benchmark::DoNotOptimize(screen.pixels.data());
    }
    state.counters["glyphs"] = (double)rects.size() / 6;
    state.counters["lines"] = lines;
    zu_platform_benchglyphend(blit);
    zu_font_free(f);
    zu_font_uninstall();
}

BENCHMARK(BM_FontPrintWrap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlGlyphBlit)->Unit(benchmark::kMicrosecond);

} // namespace
