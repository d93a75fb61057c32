// Velkoran Zu picture editor: the state, its access, the one-level undo,
// the mouse in picture coordinates, the full-screen display and the window
// refresh.
#include "zu_kesta.h"

#include "zu_bitmap.h"
#include "zu_mouse.h"
#include "zu_screen.h"
#include "zu_str.h"
#include "zu_winbox.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

// Holds the one editor state and draws it. The state owns the picture, the brush and the undo
// copy, and the setters free what they replace. A window refresh first copies the picture's
// properties into the state, then redraws the full screen, and last puts the window, the previews
// and the palette on top. The full-screen display limits the scroll before it draws, and the mouse
// conversion uses that same scroll and zoom, so picture coordinates match what is on screen.
tkesta ptr_tkesta;

// Pointers are cleared along with everything else, so pictures still held must go through
// zu_kesta_freestate first or they are lost.
void zu_kesta_resetstate(void)
{
    std::memset(&ptr_tkesta, 0, sizeof(ptr_tkesta));
    ptr_tkesta.drawtype = zu_bitmap_drawflatalpha;
    ptr_tkesta.flag = zu_kesta_flagdefault;
    ptr_tkesta.precision = 255;
}

void zu_kesta_freestate(void)
{
    zu_bitmap_free(ptr_tkesta.bitmap);
    zu_bitmap_free(ptr_tkesta.brush);
    zu_bitmap_free(ptr_tkesta.undobitmap);
    // Cleared so that no later display, undo or setter meets a freed picture. The window, menu and
    // dialog pointers are left as they are.
    ptr_tkesta.bitmap = ptr_tkesta.brush = ptr_tkesta.undobitmap = nullptr;
}

zu_tbitmap *zu_kesta_getbitmap(void) { return ptr_tkesta.bitmap; }

// Takes ownership of the picture and frees the one held before, so pointers got earlier from
// zu_kesta_getbitmap go stale. The undo copy is not touched.
void zu_kesta_setbitmap(zu_tbitmap *picture)
{
    // Without this test, setting the current picture again would free it and then keep the dead
    // pointer.
    if (picture == ptr_tkesta.bitmap) return;
    zu_bitmap_free(ptr_tkesta.bitmap);
    ptr_tkesta.bitmap = picture;
}

zu_tbitmap *zu_kesta_getbrush(void) { return ptr_tkesta.brush; }

void zu_kesta_setbrush(zu_tbitmap *picture)
{
    if (picture == ptr_tkesta.brush) return;
    zu_bitmap_free(ptr_tkesta.brush);
    ptr_tkesta.brush = picture;
}

// A null pointer skips that channel, so callers can ask for just the ones they need.
void zu_kesta_getbrushcolor(int *alpha, int *red, int *green, int *blue)
{
    if (alpha != nullptr) *alpha = ptr_tkesta.alpha;
    if (red != nullptr) *red = ptr_tkesta.red;
    if (green != nullptr) *green = ptr_tkesta.green;
    if (blue != nullptr) *blue = ptr_tkesta.blue;
}

void zu_kesta_setbrushcolor(int alpha, int red, int green, int blue)
{
    ptr_tkesta.alpha = alpha;
    ptr_tkesta.red = red;
    ptr_tkesta.green = green;
    ptr_tkesta.blue = blue;
}

int zu_kesta_getprecision(void) { return ptr_tkesta.precision; }
int zu_kesta_getoldpalette(void) { return ptr_tkesta.oldpalette; }
int zu_kesta_getlastpalette(void) { return ptr_tkesta.lastpalette; }
int zu_kesta_getcurrentpalette(void) { return ptr_tkesta.currentpalette; }

void zu_kesta_pickpalette(int slot)
{
    // Oldest first, or a value would be overwritten before it moved on: old 1, last 2, current 3
    // and a pick of 9 give 2, 3, 9.
    ptr_tkesta.oldpalette = ptr_tkesta.lastpalette;
    ptr_tkesta.lastpalette = ptr_tkesta.currentpalette;
    ptr_tkesta.currentpalette = slot;
}

namespace {

// The zoom as the shift it is; a value outside 0..3 shows unzoomed.
int zoomshift() { return ptr_tkesta.zoom >= 0 && ptr_tkesta.zoom <= 3 ? ptr_tkesta.zoom : 0; }

} // namespace

// The scroll is in zoomed pixels, so it is added before the shift: mouse 101, scroll 50 and zoom 2
// give 151 >> 2 = 37. The result may lie outside the picture.
int zu_kesta_getmousex(void) { return (zu_mouse_getposx() + ptr_tkesta.shiftx) >> zoomshift(); }
int zu_kesta_getmousey(void) { return (zu_mouse_getposy() + ptr_tkesta.shifty) >> zoomshift(); }

// Must run before a change to the picture, as it copies the present content. The earlier undo copy
// is freed, which leaves a single level.
void zu_kesta_recordundo(void)
{
    zu_bitmap_free(ptr_tkesta.undobitmap);
    ptr_tkesta.undobitmap = zu_bitmap_copy(ptr_tkesta.bitmap);
    zu_str_copy(ptr_tkesta.undofilename, ptr_tkesta.filename);
}

void zu_kesta_undo(void)
{
    // With nothing recorded the swap would leave the editor without its picture.
    if (ptr_tkesta.undobitmap == nullptr) return;
    std::swap(ptr_tkesta.bitmap, ptr_tkesta.undobitmap);
    tstr name;
    zu_str_copy(name, ptr_tkesta.filename);
    zu_str_copy(ptr_tkesta.filename, ptr_tkesta.undofilename);
    zu_str_copy(ptr_tkesta.undofilename, name);
}

// Display -------------------------------------------------------------------

namespace {

// Bytes of one pixel of a plain picture.
int pixelbytes(int bitpixel) { return bitpixel <= 8 ? 1 : bitpixel <= 16 ? 2 : bitpixel <= 24 ? 3 : 4; }

// The screen colour of a 32-bit pixel whose channels pass the mask:
// colour channels switched off become 0; alpha alone shows as grey.
uint16_t screencolor(const int c[4], int mask)
{
    int r = c[1], g = c[2], b = c[3];
    if (mask == zu_globalbitmap_flagdrawalpha)
        r = g = b = c[0];
    else {
        if ((mask & zu_globalbitmap_flagdrawred) == 0) r = 0;
        if ((mask & zu_globalbitmap_flagdrawgreen) == 0) g = 0;
        if ((mask & zu_globalbitmap_flagdrawblue) == 0) b = 0;
    }
    return (uint16_t)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xFF) >> 3));
}

} // namespace

void zu_kesta_drawzoomed(zu_tbitmap *picture, int zoom, int64_t x, int64_t y, int mask)
{
    if (picture == nullptr || !zu_bitmap_unpacked(picture)) return;
    // Unzoomed with all channels on, the plain bitmap draw does the job. It takes int positions,
    // so a position beyond that range draws nothing.
    if (zoom == 0 && mask == 15) {
        if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return;
        zu_screen_drawbitmap((int)x, (int)y, picture, zu_bitmap_drawflat, 255, 255, 255, 255);
        return;
    }
    auto *screen = static_cast<uint16_t *>(zu_screen_getbuffer());
    int64_t screenx = zu_screen_getsizex(), screeny = zu_screen_getsizey();
    if (screen == nullptr || zoom < 0 || zoom > 3) return;
    // Only the part that reaches the screen is read: screen point sx shows
    // the zoomed pixel (sx - x) of the whole, which is the picture's pixel
    // (sx - x) >> zoom. Each picture row of that part becomes one screen
    // row, widened; the rows that show the same picture row are copies.
    int64_t width = (int64_t)picture->sizex << zoom, height = (int64_t)picture->sizey << zoom;
    // The visible span, end excluded. With x = -5, zoom 2 and a picture 10 wide, the zoomed width
    // is 40 and the span is 0 to 35 on a wide enough screen.
    int64_t vx0 = std::max<int64_t>(x, 0), vx1 = std::min<int64_t>(x + width, screenx);
    int64_t vy0 = std::max<int64_t>(y, 0), vy1 = std::min<int64_t>(y + height, screeny);
    if (vx0 >= vx1 || vy0 >= vy1) return;
    // First and last picture columns that show, both included, hence the - 1 here and the + 1 in
    // w. In the same example they are 5 >> 2 = 1 and 39 >> 2 = 9, so w is 9.
    int sx0 = (int)((vx0 - x) >> zoom), sx1 = (int)((vx1 - 1 - x) >> zoom);
    int sy0 = (int)((vy0 - y) >> zoom), sy1 = (int)((vy1 - 1 - y) >> zoom);
    int w = sx1 - sx0 + 1, h = sy1 - sy0 + 1;
    zu_tbitmap *part = zu_bitmap_create("", w, h, picture->bitpixel);
    if (part == nullptr) return;
    int bytes = pixelbytes(picture->bitpixel);
    for (int j = 0; j < h; j++)
        std::memcpy(part->picture + (size_t)j * w * bytes,
                    picture->picture + ((size_t)(sy0 + j) * picture->sizex + sx0) * bytes, (size_t)w * bytes);
    // The palette must be in the part before the conversion, as 8-bit pixels are only indexes into
    // it.
    std::memcpy(part->palette, picture->palette, sizeof(tpalette));
    zu_bitmap_convert(part, 32);
    std::vector<uint16_t> colors((size_t)w);
    // The phase is how many screen pixels of the first picture pixel are cut off: 5 & 3 = 1 in the
    // example, so its first run is 3 wide instead of 4.
    int span = (int)(vx1 - vx0), phase = (int)((vx0 - x) & ((1 << zoom) - 1));
    int last = -1;
    for (int64_t sy = vy0; sy < vy1; sy++) {
        uint16_t *row = screen + sy * screenx + vx0;
        int j = (int)((sy - y) >> zoom) - sy0;
        // Never true on the first row, since last starts at -1, so the screen row above has been
        // drawn by this loop when it is copied.
        if (j == last) {
            std::memcpy(row, row - screenx, (size_t)span * 2);
            continue;
        }
        last = j;
        for (int i = 0; i < w; i++) {
            int c[4];
            zu_bitmap_loadpixel(part, (size_t)j * w + i, c);
            colors[(size_t)i] = screencolor(c, mask);
        }
        // The first picture pixel may be cut by the screen's edge.
        int n = 0, i = 0, left = (1 << zoom) - phase;
        while (n < span) {
            // The last run is cut to what remains of the span, so nothing is written past the
            // visible right edge.
            int run = std::min(left, span - n);
            std::fill(row + n, row + n + run, colors[(size_t)i]);
            n += run;
            i++;
            left = 1 << zoom;
        }
    }
    zu_bitmap_free(part);
}

void zu_kesta_display(void)
{
    // The global channel mask is shared, so it is opened fully for drawing and put back at the
    // end. A return added in between would have to restore it too.
    int saved = zu_bitmap_getglobalflag();
    zu_bitmap_setglobalflag(15);
    int zoom = zoomshift();
    // Bits 3 to 6 of the flag become the channel mask: the default 120 gives 15, all channels.
    int mask = (ptr_tkesta.flag >> 3) & 15;
    zu_tbitmap *b = ptr_tkesta.bitmap;
    int screenx = zu_screen_getsizex(), screeny = zu_screen_getsizey();
    int64_t width = b != nullptr ? (int64_t)b->sizex << zoom : 0, height = b != nullptr ? (int64_t)b->sizey << zoom : 0;
    // The limited scroll is stored back. A zoomed width of 1280 on an 800 wide screen allows at
    // most 480; a picture narrower than the screen makes the limit negative, and the outer max
    // then turns it into 0.
    ptr_tkesta.shiftx = (int32_t)std::max<int64_t>(std::min<int64_t>(ptr_tkesta.shiftx, width - screenx), 0);
    ptr_tkesta.shifty = (int32_t)std::max<int64_t>(std::min<int64_t>(ptr_tkesta.shifty, height - screeny), 0);
    zu_screen_clear();
    zu_kesta_drawzoomed(b, zoom, -(int64_t)ptr_tkesta.shiftx, -(int64_t)ptr_tkesta.shifty, mask);
    int mx = zu_mouse_getposx(), my = zu_mouse_getposy();
    if (ptr_tkesta.flag & zu_kesta_flagdrawbar) {
        zu_screen_drawline(0.0f, (float)my, (float)screenx, (float)my, 255, ptr_tkesta.red, ptr_tkesta.green,
                           ptr_tkesta.blue, zu_bitmap_drawflat, 255, 255, 255, 255);
        zu_screen_drawline((float)mx, 0.0f, (float)mx, (float)screeny, 255, ptr_tkesta.red, ptr_tkesta.green,
                           ptr_tkesta.blue, zu_bitmap_drawflat, 255, 255, 255, 255);
    }
    zu_tbitmap *brush = ptr_tkesta.brush;
    if (brush != nullptr) {
        int64_t bw = (int64_t)brush->sizex << zoom, bh = (int64_t)brush->sizey << zoom;
        // The brush is centred on the mouse at the picture's zoom, with all channels whatever the
        // switches say.
        zu_kesta_drawzoomed(brush, zoom, mx - (bw >> 1), my - (bh >> 1), 15);
    }
    if (ptr_tkesta.flag & zu_kesta_flagcoordinate) {
        tstr text, number;
        zu_str_copy(text, "X=");
        zu_str_inttodec(number, zu_kesta_getmousex());
        zu_str_append(text, number);
        zu_str_append(text, " Y=");
        zu_str_inttodec(number, zu_kesta_getmousey());
        zu_str_append(text, number);
        int cellx = zu_winbox_getfontsizex(2), celly = zu_winbox_getfontsizey(2);
        // The text goes to the screen half away from the mouse, so it does not cover the place
        // being pointed at.
        int ty = my > screeny / 2 ? 0 : screeny - celly;
        zu_screen_drawbox(0, ty, zu_str_getsize(text) * cellx, celly, 255, 0, 0, 0, zu_bitmap_drawflat, 255, 255, 255,
                          255);
        zu_winbox_printfont(text, 0, ty, 2, 0xFFFF);
    }
    zu_bitmap_setglobalflag(saved);
}

// Window refresh --------------------------------------------------------------

namespace {

// Indexed by the state's drawtype, so the order must follow the draw mode numbers.
const char *const drawtypenames[12] = {"flat",    "gour",    "flatadd",    "gouradd",    "flatsub",   "goursub",
                                       "flatmul", "gourmul", "flatbinary", "gourbinary", "flatalpha", "gouralpha"};

// A copy of the picture at the given size drawn at the control's place.
void preview(zu_tbitmap *picture, const char *control, int size)
{
    zu_twbwindow *w = ptr_tkesta.window;
    if (picture == nullptr || w == nullptr) return;
    // Resizing works on a copy, so the edited picture or brush keeps its size. The copy is freed
    // after drawing.
    zu_tbitmap *copy = zu_bitmap_copy(picture);
    if (copy == nullptr) return;
    zu_bitmap_changesize(copy, size, size);
    zu_screen_drawbitmap(zu_winbox_windowgetrealposxressource(w, control) + 2,
                         zu_winbox_windowgetrealposyressource(w, control) + 2, copy, zu_bitmap_drawflat, 255, 255, 255,
                         255);
    zu_bitmap_free(copy);
}

} // namespace

void zu_kesta_displaywindow(void)
{
    zu_tbitmap *b = ptr_tkesta.bitmap;
    // Without a picture the name and size fields keep their previous values.
    if (b != nullptr) {
        zu_str_copy(ptr_tkesta.name, zu_bitmap_getname(b));
        ptr_tkesta.sizex = b->sizex;
        ptr_tkesta.sizey = b->sizey;
        ptr_tkesta.bitperpixel = b->bitpixel;
    }
    // A draw mode outside the table leaves the old name in place.
    if (ptr_tkesta.drawtype >= 0 && ptr_tkesta.drawtype < 12)
        zu_str_copy(ptr_tkesta.drawtypename, drawtypenames[ptr_tkesta.drawtype]);
    // This clears the screen, so it must come before the window, and the window before the
    // previews and colours drawn over it.
    zu_kesta_display();
    zu_twbwindow *w = ptr_tkesta.window;
    if (w == nullptr) return;
    zu_winbox_windowdisplay(w);
    preview(b, "Picture", 256);
    preview(ptr_tkesta.brush, "Brush", 128);
    for (int i = 0; i < 256; i++) {
        tstr control, number;
        zu_str_copy(control, "Color");
        zu_str_inttodec(number, i);
        zu_str_append(control, number);
        int x = zu_winbox_windowgetrealposxressource(w, control), y = zu_winbox_windowgetrealposyressource(w, control);
        int a = 0, r = 0, g = 0, bl = 0;
        zu_bitmap_getpalette(b, i, &a, &r, &g, &bl);
        // The current slot is a white 8 by 8 square with its colour in the inner 4 by 4, which
        // leaves a white frame 2 pixels wide.
        if (i == ptr_tkesta.currentpalette) {
            zu_screen_drawbox(x, y, 8, 8, 255, 255, 255, 255, zu_bitmap_drawflat, 255, 255, 255, 255);
            zu_screen_drawbox(x + 2, y + 2, 4, 4, 255, r, g, bl, zu_bitmap_drawflat, 255, 255, 255, 255);
        } else
            zu_screen_drawbox(x, y, 8, 8, 255, r, g, bl, zu_bitmap_drawflat, 255, 255, 255, 255);
    }
}
