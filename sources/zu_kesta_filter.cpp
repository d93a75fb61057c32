// Velkoran Zu picture editor: the filters over rectangles of the picture and
// the palette tools.
#include "zu_kesta.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_field.h"
#include "zu_keyboard.h"
#include "zu_mouse.h"
#include "zu_screen.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_winbox.h"

#include <algorithm>
#include <cstring>

// Rewrites the pixels of rectangles the user marks and edits the palette of the picture in
// ptr_tkesta. The filters differ only in the small function they hand to filterloop, which does
// the clicking, the copying and the redrawing. Palette commands read colours through entry() and
// store lasting results through the two write functions here, where zu_kesta_flagpalette chooses
// between the change and the set calls of the bitmap code. Commands that alter the picture call
// zu_kesta_recordundo first, so that undo has the earlier state. The palette ranges come from the
// editor's marks lastpalette, oldpalette and currentpalette.
void zu_kesta_writepalette(int entry, int alpha, int red, int green, int blue)
{
    if (ptr_tkesta.flag & zu_kesta_flagpalette)
        zu_bitmap_changepalette(ptr_tkesta.bitmap, entry, alpha, red, green, blue);
    else
        zu_bitmap_setpalette(ptr_tkesta.bitmap, entry, alpha, red, green, blue);
}

// The same choice by flag as for a single entry, but for a whole table in one call.
void zu_kesta_writeallpalette(const void *palette)
{
    if (ptr_tkesta.flag & zu_kesta_flagpalette)
        zu_bitmap_changeallpalette(ptr_tkesta.bitmap, palette);
    else
        zu_bitmap_setallpalette(ptr_tkesta.bitmap, palette);
}

namespace {

// Filters ---------------------------------------------------------------------

struct tpixel {
    int a, r, g, b;
};

// The rectangle of two clicks (the whole picture when they meet on one
// pixel), every pixel rewritten in the editor's draw mode with what pixel()
// makes of it; source() is made before each rectangle and freed after.
template <typename P> void filterloop(P pixel, bool pickfirst = false)
{
    // Recorded once, before the loop, so all rectangles of one run share a single undo step.
    zu_kesta_recordundo();
    tkestamask mask;
    for (;;) {
        tpixel picked = {0, 0, 0, 0};
        // Asked again for each rectangle, so every round can replace a different colour.
        if (pickfirst) {
            tkestapoint at;
            zu_kesta_waitrelease();
            if (!zu_kesta_waitclick(&at)) return;
            zu_bitmap_getpixel(ptr_tkesta.bitmap, at.px, at.py, &picked.a, &picked.r, &picked.g, &picked.b);
        }
        tkestapoint p, q;
        // Each click is preceded by a wait for release. Otherwise a button still held from the
        // previous click would count as the next one.
        zu_kesta_waitrelease();
        if (!zu_kesta_waitclick(&p)) return;
        zu_kesta_waitrelease();
        if (!zu_kesta_rubberband(zu_kesta_previewrectangle, p, nullptr, &q)) return;
        zu_tbitmap *b = ptr_tkesta.bitmap;
        // The picture is fetched after the clicks, and without one the round is dropped while the
        // command keeps running.
        if (b == nullptr) continue;
        int xmin = std::min(p.px, q.px), xmax = std::max(p.px, q.px);
        int ymin = std::min(p.py, q.py), ymax = std::max(p.py, q.py);
        // Two clicks on one pixel select the whole picture, so a rectangle of a single pixel
        // cannot be filtered alone.
        if (p.px == q.px && p.py == q.py) {
            xmin = ymin = 0;
            xmax = b->sizex - 1;
            ymax = b->sizey - 1;
        }
        // Filters that look at neighbours read this untouched copy, because b changes as the loop
        // advances.
        zu_tbitmap *copy = zu_bitmap_copy(b);
        for (int y = ymin; y <= ymax; y++)
            for (int x = xmin; x <= xmax; x++) {
                tpixel c = {0, 0, 0, 0};
                zu_bitmap_getpixel(b, x, y, &c.a, &c.r, &c.g, &c.b);
                // A filter that returns false leaves the pixel undrawn, whatever the draw mode.
                if (!pixel(copy, x, y, picked, &c)) continue;
                zu_bitmap_drawpixel(b, x, y, c.a, c.r, c.g, c.b, ptr_tkesta.drawtype, 255, 255, 255, 255);
            }
        zu_bitmap_free(copy);
    }
}

} // namespace

void zu_kesta_filteralphatorgb(void)
{
    filterloop([](zu_tbitmap *, int, int, const tpixel &, tpixel *c) {
        c->r = c->g = c->b = c->a;
        return true;
    });
}

void zu_kesta_filterrgbtoalpha(void)
{
    filterloop([](zu_tbitmap *, int, int, const tpixel &, tpixel *c) {
        // Plain integer mean: 255, 255 and 0 give alpha 170. The colour stays as it was.
        c->a = (c->r + c->g + c->b) / 3;
        return true;
    });
}

void zu_kesta_filteraddcolor(void)
{
    filterloop([](zu_tbitmap *, int, int, const tpixel &, tpixel *c) {
        // Sums stop at 255, so 200 + 100 gives 255. Alpha is left alone.
        c->r = std::min(c->r + ptr_tkesta.red, 255);
        c->g = std::min(c->g + ptr_tkesta.green, 255);
        c->b = std::min(c->b + ptr_tkesta.blue, 255);
        return true;
    });
}

void zu_kesta_filtermonochrome(void)
{
    filterloop([](zu_tbitmap *, int, int, const tpixel &, tpixel *c) {
        float sum = (float)(c->r * c->r + c->g * c->g + c->b * c->b);
        // The length of the colour vector, scaled so that white, whose squares sum to 195075,
        // gives 255. Pure red gives 147.
        int m = (int)(zu_driver_sqrt(sum) * 255.0f / zu_driver_sqrt(195075.0f));
        c->r = c->g = c->b = m;
        return true;
    });
}

void zu_kesta_filtersmooth(void)
{
    filterloop([](zu_tbitmap *copy, int x, int y, const tpixel &, tpixel *c) {
        int sum[4] = {0, 0, 0, 0};
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                // Beyond the border the nearest edge pixel is taken again, so the weights add up
                // to 16 at corners too.
                int nx = std::clamp(x + dx, 0, copy->sizex - 1), ny = std::clamp(y + dy, 0, copy->sizey - 1);
                int n[4] = {0, 0, 0, 0};
                zu_bitmap_getpixel(copy, nx, ny, &n[0], &n[1], &n[2], &n[3]);
                // The centre counts 8 and the eight neighbours 1 each, 16 in all, which the shift
                // by 4 divides out. A white pixel among black ones becomes 2040 >> 4 = 127.
                int weight = dx == 0 && dy == 0 ? 8 : 1;
                for (int i = 0; i < 4; i++)
                    sum[i] += weight * n[i];
            }
        c->a = sum[0] >> 4;
        c->r = sum[1] >> 4;
        c->g = sum[2] >> 4;
        c->b = sum[3] >> 4;
        return true;
    });
}

void zu_kesta_filterreplacecolor(void)
{
    filterloop(
        [](zu_tbitmap *, int, int, const tpixel &picked, tpixel *c) {
            // Alpha is not compared, so pixels of the picked colour match at any transparency; all
            // four channels are then replaced.
            if (c->r != picked.r || c->g != picked.g || c->b != picked.b) return false;
            *c = {ptr_tkesta.alpha, ptr_tkesta.red, ptr_tkesta.green, ptr_tkesta.blue};
            return true;
        },
        true);
}

// Palette tools ----------------------------------------------------------------

namespace {

tpaletteentry entry(zu_tbitmap *b, int i)
{
    // The zeros stand if the call below leaves the variables untouched.
    int a = 0, r = 0, g = 0, bl = 0;
    zu_bitmap_getpalette(b, i, &a, &r, &g, &bl);
    return {(uint8_t)a, (uint8_t)r, (uint8_t)g, (uint8_t)bl};
}

int clamp255(int v) { return std::clamp(v, 0, 255); }

} // namespace

void zu_kesta_colorsimport(void)
{
    zu_kesta_recordundo();
    // The import takes only colours: the picture keeps its own file name,
    // so a later plain save never overwrites the palette's source.
    tstr name;
    zu_str_copy(name, ptr_tkesta.filename);
    zu_tbitmap *source = zu_kesta_load();
    zu_str_copy(ptr_tkesta.filename, name);
    if (source == nullptr) return;
    zu_bitmap_crunch(source, 0);
    zu_kesta_writeallpalette(zu_bitmap_getptrpalette(source));
    zu_bitmap_free(source);
}

void zu_kesta_colorsdefault(void)
{
    zu_kesta_recordundo();
    for (int j = 0; j < 256; j++) {
        // The index holds three parts: the high four bits are the base level, the next two and the
        // lowest two shift the colour. c keeps its place value, so it is 0, 4, 8 or 12.
        int y = j & 0xF0, c = j & 0xC, d = j & 3;
        // Fixed point with 8 fraction bits; results may leave 0 to 255 and are clamped below.
        // Entry 0 gives -223, 135, -277 and is stored as 0, 135, 0. Entry 255 gives 363, 184, 390
        // and is stored as 255, 184, 255.
        int r = (298 * y + 26176 * d - 56992) >> 8;
        int g = (298 * y - 1600 * c - 13312 * d + 34784) >> 8;
        int b = (298 * y + 8256 * c - 70688) >> 8;
        zu_kesta_writepalette(j, 255, clamp255(r), clamp255(g), clamp255(b));
    }
}

void zu_kesta_colorscopy(void)
{
    zu_kesta_recordundo();
    tpaletteentry e = entry(ptr_tkesta.bitmap, ptr_tkesta.lastpalette);
    zu_kesta_writepalette(ptr_tkesta.currentpalette, e.alpha, e.red, e.green, e.blue);
}

void zu_kesta_colorscopyblock(void)
{
    zu_kesta_recordundo();
    // Source and target ranges may overlap, so entries are read from a copy. Copying 10 to 12 onto
    // 11 would otherwise spread entry 10 over all three targets.
    zu_tbitmap *copy = zu_bitmap_copy(ptr_tkesta.bitmap);
    if (copy == nullptr) return;
    int lo = std::min(ptr_tkesta.oldpalette, ptr_tkesta.lastpalette);
    int hi = std::max(ptr_tkesta.oldpalette, ptr_tkesta.lastpalette);
    for (int i = lo; i <= hi; i++) {
        int target = ptr_tkesta.currentpalette + (i - lo);
        // The part of the block that would fall outside the table is dropped, not wrapped round.
        if (target < 0 || target > 255) continue;
        tpaletteentry e = entry(copy, i);
        zu_kesta_writepalette(target, e.alpha, e.red, e.green, e.blue);
    }
    zu_bitmap_free(copy);
}

void zu_kesta_colorsgradient(void)
{
    zu_kesta_recordundo();
    int p = ptr_tkesta.lastpalette, q = ptr_tkesta.currentpalette;
    // Equal or adjacent entries have nothing between them to fill.
    if (std::abs(q - p) <= 1) return;
    tpaletteentry s = entry(ptr_tkesta.bitmap, p), t = entry(ptr_tkesta.bitmap, q);
    float v[4] = {(float)s.alpha, (float)s.red, (float)s.green, (float)s.blue};
    float end[4] = {(float)t.alpha, (float)t.red, (float)t.green, (float)t.blue}, step[4];
    for (int i = 0; i < 4; i++)
        step[i] = (end[i] - v[i]) / (float)(q - p);
    int direction = p < q ? 1 : -1;
    // Stops before q, which keeps its own colour. From entry 10 with red 0 to entry 14 with red
    // 100, the step is 25 and entries 10 to 13 get 0, 25, 50 and 75.
    for (int i = p; i != q; i += direction) {
        zu_kesta_writepalette(i, (int)v[0], (int)v[1], (int)v[2], (int)v[3]);
        // Walking down from p the colour moves against the step.
        for (int k = 0; k < 4; k++)
            v[k] += step[k] * (float)direction;
    }
}

void zu_kesta_colorsscan(void)
{
    tstr text, number;
    zu_str_copy(text, "Number of colors in picture:");
    zu_str_inttodec(number, zu_bitmap_getnbcolor(ptr_tkesta.bitmap));
    zu_str_append(text, number);
    zu_winbox_printconsol(text);
    zu_winbox_consol(-1, -1);
}

void zu_kesta_colorsmonochrome(void)
{
    zu_kesta_recordundo();
    for (int i = 0; i < 256; i++) {
        tpaletteentry e = entry(ptr_tkesta.bitmap, i);
        float sum = (float)(e.red * e.red + e.green * e.green + e.blue * e.blue);
        int g = clamp255((int)(zu_driver_sqrt(sum) * 255.0f / zu_driver_sqrt(130050.0f)));
        zu_kesta_writepalette(i, e.alpha, g, g, g);
    }
}

void zu_kesta_colorsadjust(void)
{
    zu_kesta_recordundo();
    zu_tbitmap *saved = zu_bitmap_copy(ptr_tkesta.bitmap);
    if (saved == nullptr) return;
    int lo = std::min(ptr_tkesta.lastpalette, ptr_tkesta.currentpalette);
    int hi = std::max(ptr_tkesta.lastpalette, ptr_tkesta.currentpalette);
    int offset = 0, key = 0;
    auto apply = [&](bool final) {
        for (int i = lo; i <= hi; i++) {
            // Always computed from the saved palette, so clamping loses nothing while the mouse
            // moves: 250 shown as 255 at offset 20 is 250 again at offset 0.
            tpaletteentry e = entry(saved, i);
            int r = clamp255(e.red + offset), g = clamp255(e.green + offset), b = clamp255(e.blue + offset);
            // The preview sets entries directly; only the accepted result goes through
            // zu_kesta_writepalette and its flag.
            if (final)
                zu_kesta_writepalette(i, e.alpha, r, g, b);
            else
                zu_bitmap_setpalette(ptr_tkesta.bitmap, i, e.alpha, r, g, b);
        }
    };
    for (;;) {
        key = zu_keyboard_inkey();
        offset = std::clamp(offset + zu_mouse_getdeltax(), -255, 255);
        apply(false);
        zu_kesta_displaywindow();
        zu_screen_flush();
        if (key == 27 || zu_kesta_rightpressed()) break;
    }
    // Escape puts the saved entries back, and it wins if the right button is pressed in the same
    // pass.
    if (key == 27) {
        for (int i = lo; i <= hi; i++) {
            tpaletteentry e = entry(saved, i);
            zu_bitmap_setpalette(ptr_tkesta.bitmap, i, e.alpha, e.red, e.green, e.blue);
        }
    } else
        apply(true);
    zu_bitmap_free(saved);
}

void zu_kesta_colorsreduce(void)
{
    zu_kesta_recordundo();
    int32_t n = 256;
    zu_winbox_modify("Number of colors", &n, 2, 256, -1, -1);
    zu_tbitmap *b = ptr_tkesta.bitmap;
    if (b == nullptr) return;
    zu_tfield *options = zu_sys_getfield();
    // A missing option counts as -1, which leaves dithering on; only an explicit 0 turns it off.
    int dithering = zu_field_getkeyindex(options, "velkoran_dithering") < 0
                        ? -1
                        : zu_field_getnamedkeyint(options, "velkoran_dithering", -1);
    // Copied before the colours are limited, since dithering compares the reduced picture with the
    // original.
    zu_tbitmap *origin = dithering != 0 ? zu_bitmap_copy(b) : nullptr;
    zu_bitmap_limitcolor(b, n);
    if (origin != nullptr) {
        zu_bitmap_dither(b, origin);
        zu_bitmap_free(origin);
    }
}

void zu_kesta_colorsorganize(void)
{
    zu_kesta_recordundo();
    zu_tbitmap *b = ptr_tkesta.bitmap;
    if (b == nullptr || !zu_bitmap_unpacked(b)) return;
    tpalette sorted;
    std::memcpy(&sorted, b->palette, sizeof(tpalette));
    auto key = [](const tpaletteentry &e) {
        return e.alpha * e.alpha + e.red * e.red + e.green * e.green + e.blue * e.blue;
    };
    // For each entry, the first earlier entry with a larger key is swapped
    // with it until none is left; this ends sorted, smallest key first.
    for (int i = 0; i < 256;) {
        // After a swap i stays put, and entry i now has a larger key, so the search ends. Keys 1,
        // 3, 2 at i = 2 swap the last two, then i moves on. Equal keys are never swapped.
        int j = 0;
        while (j < i && key(sorted.entries[j]) <= key(sorted.entries[i]))
            j++;
        if (j < i)
            std::swap(sorted.entries[i], sorted.entries[j]);
        else
            i++;
    }
    // The swaps moved entries directly, so every index is updated before the table is written back
    // in one call.
    for (int i = 0; i < 256; i++)
        zu_bitmap_updateshadow(&sorted, i);
    zu_kesta_writeallpalette(&sorted);
}
