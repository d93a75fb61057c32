// Velkoran Zu picture editor: the brush operations that need no drawing on
// the picture: discs, text, turns and mirrors, and the colour pickers.
#include "zu_kesta.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_mouse.h"
#include "zu_str.h"
#include "zu_winbox.h"

#include <cstring>

namespace {

// The radius question and a new 2r x 2r transparent brush in its place.
int newdisc(void)
{
    // The limits are applied again after the dialog, so r is 1 to 1024 whatever was typed.
    // zu_kesta_brushcreatesmooth needs this because smoothpixel divides by r.
    int32_t r = 1;
    zu_winbox_modify("Brush radius", &r, 1, 1024, -1, -1);
    if (r < 1) r = 1;
    if (r > 1024) r = 1024;
    // The brush is not returned. The two callers get r back and read the new brush from
    // ptr_tkesta.brush, so it has to be set here first.
    zu_kesta_setbrush(zu_bitmap_create("Brush", 2 * r, 2 * r, 32));
    return r;
}

// Brush pixel (x, y) of a smooth disc: fading with the distance to the
// centre.
void smoothpixel(zu_tbitmap *brush, int r, int x, int y)
{
    // The centre is pixel (r, r) of the 2r x 2r brush, the same centre the callers use.
    float dx = (float)(x - r), dy = (float)(y - r);
    float d = zu_driver_sqrt(dx * dx + dy * dy);
    // A linear fade from 255 at the centre to 0 at distance r. With r = 4, distance 2 gives 2 *
    // 255 / 4 = 127. Corners beyond the radius come out negative and are cut to 0 on the next
    // line.
    int k = (int)(((float)r - d) * 255.0f / (float)r);
    k = k < 0 ? 0 : k > 255 ? 255 : k;
    // The fade only scales the alpha of the current colour. The shift divides by 256, so full
    // alpha 255 at the centre becomes 65025 >> 8 = 254.
    zu_bitmap_drawpixel(brush, x, y, (k * ptr_tkesta.alpha) >> 8, ptr_tkesta.red, ptr_tkesta.green, ptr_tkesta.blue,
                        zu_bitmap_drawflat, 255, 255, 255, 255);
}

void textbrush(int font)
{
    tstr text = {};
    zu_winbox_stringmodify("Enter text", text, -1, -1);
    // Sized for one row of equally wide cells: 5 characters in a font 8 wide make a brush 40 wide.
    zu_tbitmap *brush = zu_bitmap_create("Brush", zu_str_getsize(text) * zu_winbox_getfontsizex(font),
                                         zu_winbox_getfontsizey(font), 32);
    zu_kesta_setbrush(brush);
    zu_bitmap_drawtext(brush, 0, 0, text, font, zu_bitmap_drawgouralpha, ptr_tkesta.alpha, ptr_tkesta.red,
                       ptr_tkesta.green, ptr_tkesta.blue);
}

// The brush redrawn into itself through a copy, pixel (x, y) at place(x, y).
template <typename F> void mirror(F place)
{
    zu_tbitmap *brush = ptr_tkesta.brush;
    if (brush == nullptr) return;
    // The copy is the source of each read. Reading the brush itself would, past the middle, return
    // pixels that were already replaced.
    zu_tbitmap *copy = zu_bitmap_copy(brush);
    for (int y = 0; y < copy->sizey; y++)
        for (int x = 0; x < copy->sizex; x++) {
            int a = 0, r = 0, g = 0, b = 0, tx = x, ty = y;
            zu_bitmap_getpixel(copy, x, y, &a, &r, &g, &b);
            place(copy, &tx, &ty);
            // The pixel goes through the editor's draw mode, so the result depends on the mode in
            // force and not only on the copy.
            zu_bitmap_drawpixel(brush, tx, ty, a, r, g, b, ptr_tkesta.drawtype, 255, 255, 255, 255);
        }
    zu_bitmap_free(copy);
}

} // namespace

void zu_kesta_brushcreate(void)
{
    int r = newdisc();
    zu_tbitmap *brush = ptr_tkesta.brush;
    float fr = (float)r;
    // Each step draws two horizontal chords, at equal distances below and above the centre, and
    // together they fill the disc. With r = 10, cosine 0.6 and sine 0.8, the chords run between x
    // = 16 and x = 4 on rows 18 and 2.
    for (int a = 0; a < 2048; a++) {
        float p = fr * zu_eng3d_getfcos(a), q = fr * zu_eng3d_getfsin(a);
        zu_bitmap_drawline(brush, fr + p, fr + q, fr - p, fr + q, ptr_tkesta.alpha, ptr_tkesta.red, ptr_tkesta.green,
                           ptr_tkesta.blue, zu_bitmap_drawflat, 255, 255, 255, 255);
        zu_bitmap_drawline(brush, fr + p, fr - q, fr - p, fr - q, ptr_tkesta.alpha, ptr_tkesta.red, ptr_tkesta.green,
                           ptr_tkesta.blue, zu_bitmap_drawflat, 255, 255, 255, 255);
    }
}

void zu_kesta_brushcreatesmooth(void)
{
    int r = newdisc();
    zu_tbitmap *brush = ptr_tkesta.brush;
    float fr = (float)r;
    // The first pass covers the rows from r + dy, the second their mirror images from r - dy.
    for (int half = 0; half < 2; half++)
        for (int a = 0; a < 2048; a++) {
            int dy = (int)(fr * zu_eng3d_getfsin(a)), dx = (int)(fr * zu_eng3d_getfcos(a));
            int y = half == 0 ? r + dy : r - dy;
            // When the cosine is negative, dx is too and the loop does not run. Many angles fall
            // on the same row, but smoothpixel works from the position alone, so a repeat asks for
            // the same colour and alpha.
            for (int x = r - dx; x <= r + dx; x++)
                smoothpixel(brush, r, x, y);
        }
}

void zu_kesta_brushrotate(void)
{
    zu_tbitmap *brush = ptr_tkesta.brush;
    if (brush == nullptr) return;
    int w = brush->sizex, h = brush->sizey;
    zu_tbitmap *turned = zu_bitmap_create("Brush", h, w, brush->bitpixel);
    // Leaving here keeps the old brush, since zu_kesta_setbrush is called only after the turned
    // one is filled.
    if (turned == nullptr) return;
    // The colour table is copied before any pixel is drawn, so that drawing into a palette brush
    // works with the same colours as the source.
    if (zu_bitmap_unpacked(brush)) std::memcpy(turned->palette, brush->palette, sizeof(tpalette));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int a = 0, r = 0, g = 0, b = 0;
            zu_bitmap_getpixel(brush, x, y, &a, &r, &g, &b);
            // A quarter turn: row 0 becomes the last column. In a brush 4 wide and 2 high, (0, 0)
            // goes to (1, 0) and (3, 1) goes to (0, 3).
            zu_bitmap_drawpixel(turned, h - 1 - y, x, a, r, g, b, ptr_tkesta.drawtype, 255, 255, 255, 255);
        }
    zu_kesta_setbrush(turned);
}

void zu_kesta_brushmirrorh(void)
{
    // In a brush 5 wide, column 0 goes to 4 and column 2 stays where it is.
    mirror([](const zu_tbitmap *c, int *x, int *) { *x = c->sizex - 1 - *x; });
}

void zu_kesta_brushmirrorv(void)
{
    mirror([](const zu_tbitmap *c, int *, int *y) { *y = c->sizey - 1 - *y; });
}

void zu_kesta_brushsettext(void) { textbrush(1); }

void zu_kesta_brushsetsmalltext(void)
{
    zu_kesta_recordundo();
    textbrush(0);
}

void zu_kesta_brushgetpoint(void)
{
    // Without this wait, the click that chose the command could still be held and would pick a
    // colour at once.
    zu_kesta_waitrelease();
    for (;;) {
        zu_kesta_display();
        zu_mouse_displaydynamic();
        if (zu_mouse_getleftbutton() != 0) {
            zu_tbitmap *b = ptr_tkesta.bitmap;
            int x = zu_kesta_getmousex(), y = zu_kesta_getmousey();
            // The colour is read straight into the editor's current colour, and picking repeats on
            // each pass while the left button is down. Only the right button ends the loop.
            zu_bitmap_getpixel(b, x, y, &ptr_tkesta.alpha, &ptr_tkesta.red, &ptr_tkesta.green, &ptr_tkesta.blue);
            zu_kesta_setbrush(nullptr);
            // An 8-bit picture selects the palette entry the pixel uses. At other depths the
            // picked colour is stored in the current palette entry instead.
            if (b != nullptr && b->bitpixel == 8)
                zu_kesta_pickpalette(zu_bitmap_getrawpixel(b, x, y));
            else
                zu_bitmap_setpalette(b, ptr_tkesta.currentpalette, ptr_tkesta.alpha, ptr_tkesta.red, ptr_tkesta.green,
                                     ptr_tkesta.blue);
        }
        if (zu_kesta_rightpressed()) return;
    }
}

void zu_kesta_brushgetcolor(void)
{
    // The dialog works directly on the four fields of the current colour, so the palette write
    // below stores whatever they hold when it returns.
    zu_winbox_selectcolor(&ptr_tkesta.alpha, &ptr_tkesta.red, &ptr_tkesta.green, &ptr_tkesta.blue);
    zu_bitmap_setpalette(ptr_tkesta.bitmap, ptr_tkesta.currentpalette, ptr_tkesta.alpha, ptr_tkesta.red,
                         ptr_tkesta.green, ptr_tkesta.blue);
}
