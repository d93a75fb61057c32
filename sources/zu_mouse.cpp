// Velkoran Zu pointer state and the engine's own cursor.
#include "zu_mouse.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_keyboard.h"
#include "zu_screen.h"
#include "zu_sys.h"

#include <cstring>

// Holds the pointer's position, per-axis motion, button states, clip box and cursor in one global
// record that the functions below read and write directly. Positions set here are clamped to the
// clip box, so that box has to be set up before a position can be stored. Drawing works in pairs:
// one step saves the screen under the cursor and paints it, the other puts the saved pixels back.
// The two display functions wrap that pair around a screen flush, one blocking until a button
// press and the other handling a single frame.
tmouse ptr_tmouse;

namespace {

const int32_t o = 0x0001; // black, kept non-zero so that it is drawn
const int32_t w = 0xFFFF;

} // namespace

// Two 8 x 12 pictures in one array. The first 96 cells are the arrow, where 0 means leave the
// screen pixel alone; the other 96 start at zero and hold the screen pixels saved by
// zu_mouse_setarrow.
int32_t zu_mouse_arrow[8 * 12 * 2] = {
    o, 0, 0, 0, 0, 0, 0, 0, //
    o, o, 0, 0, 0, 0, 0, 0, //
    o, w, o, 0, 0, 0, 0, 0, //
    o, w, w, o, 0, 0, 0, 0, //
    o, w, w, w, o, 0, 0, 0, //
    o, w, w, w, w, o, 0, 0, //
    o, w, w, w, w, w, o, 0, //
    o, w, w, w, w, w, w, o, //
    o, w, w, w, w, w, o, 0, //
    o, w, o, o, o, w, o, 0, //
    o, o, 0, 0, o, w, w, o, //
    0, 0, 0, 0, 0, o, o, 0, //
};

namespace {

// The upper bound is tested last, so it wins when the bounds cross: 5 held to 3..-1 gives -1.
int clampto(int v, int lo, int hi)
{
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

void order(int *a, int *b)
{
    if (*a > *b) {
        int t = *a;
        *a = *b;
        *b = t;
    }
}

// Motion as a speed: 256 x pixels per millisecond of the frame.
int speed(int magnitude)
{
    // Motion against the asked direction counts as none, so of two opposite keys at most one
    // reports a speed. Ten pixels in a 20 ms frame give 2560 / 20 = 128.
    if (magnitude <= 0) return 0;
    return zu_idiv(magnitude * 256, zu_sys_gettimer());
}

// State 1 is a fresh press and 2 a repeated one. zu_mouse_display ends only on 1.
int pressed(int state) { return state == 0 ? 1 : 2; }

void drawarrowpixel(int x, int y, int32_t v)
{
    // Unpacks 5-6-5 colour into bytes with the low bits zero, so 0xCB26 becomes 200, 100, 48.
    zu_screen_drawpixel(x, y, 255, (v >> 8) & 0xF8, (v >> 3) & 0xFC, (v << 3) & 0xF8, 0, 255, 255, 255, 255);
}

// The part of the arrow that fits on the screen at x, y.
void arrowarea(int x, int y, int *cols, int *rows)
{
    // At x = 636 on a 640 wide screen 4 columns remain. Past the edge the count is zero or
    // negative, and the callers' loops do nothing.
    int c = zu_screen_getsizex() - x, r = zu_screen_getsizey() - y;
    *cols = c < 8 ? c : 8;
    *rows = r < 12 ? r : 12;
}

bool inputwaits(int x, int y)
{
    int key = zu_keyboard_inkey();
    zu_keyboard_outkey(key);
    // A held button counts here as well as a fresh press, since any state but 0 will do.
    return ptr_tmouse.x != x || ptr_tmouse.y != y || ptr_tmouse.left != 0 || ptr_tmouse.middle != 0 ||
           ptr_tmouse.right != 0 || key != 0;
}

} // namespace

// Clears without freeing, so a capture bitmap still held would be lost. The clip box becomes all
// zeros, which pins every set position to 0 until the clipping is set or reset.
void zu_mouse_install(void) { memset(&ptr_tmouse, 0, sizeof ptr_tmouse); }

void zu_mouse_uninstall(void)
{
    // Only the capture bitmap is freed; the cursor bitmap is merely forgotten and stays with
    // whoever supplied it.
    zu_bitmap_free(ptr_tmouse.capturebitmap);
    memset(&ptr_tmouse, 0, sizeof ptr_tmouse);
}

void zu_mouse_setclipping(int xmin, int xmax, int ymin, int ymax, int zmin, int zmax)
{
    // Bounds may come in either order. On a 640 wide screen, 900 and -5 become 0..639. The current
    // position is not moved into the new box.
    order(&xmin, &xmax);
    order(&ymin, &ymax);
    order(&zmin, &zmax);
    int wx = zu_screen_getsizex() - 1, wy = zu_screen_getsizey() - 1;
    ptr_tmouse.clipxmin = clampto(xmin, 0, wx);
    ptr_tmouse.clipxmax = clampto(xmax, 0, wx);
    ptr_tmouse.clipymin = clampto(ymin, 0, wy);
    ptr_tmouse.clipymax = clampto(ymax, 0, wy);
    ptr_tmouse.clipzmin = clampto(zmin, 0, 32767);
    ptr_tmouse.clipzmax = clampto(zmax, 0, 32767);
}

void zu_mouse_resetclipping(void)
{
    tmouse &m = ptr_tmouse;
    m.x = m.y = m.z = 0;
    m.deltax = m.deltay = m.deltaz = 0;
    m.clipxmin = 0;
    // The screen size is copied, not followed, so a later size change needs another call.
    m.clipxmax = zu_screen_getsizex() - 1;
    m.clipymin = 0;
    m.clipymax = zu_screen_getsizey() - 1;
    m.clipzmin = 0;
    m.clipzmax = 32767;
    m.left = m.middle = m.right = 0;
}

int zu_mouse_getclippingxmin(void) { return ptr_tmouse.clipxmin; }
int zu_mouse_getclippingxmax(void) { return ptr_tmouse.clipxmax; }
int zu_mouse_getclippingymin(void) { return ptr_tmouse.clipymin; }
int zu_mouse_getclippingymax(void) { return ptr_tmouse.clipymax; }
int zu_mouse_getclippingzmin(void) { return ptr_tmouse.clipzmin; }
int zu_mouse_getclippingzmax(void) { return ptr_tmouse.clipzmax; }

int zu_mouse_getposx(void) { return ptr_tmouse.x; }
int zu_mouse_getposy(void) { return ptr_tmouse.y; }
int zu_mouse_getposz(void) { return ptr_tmouse.z; }
void zu_mouse_setposx(int posx) { ptr_tmouse.x = clampto(posx, ptr_tmouse.clipxmin, ptr_tmouse.clipxmax); }
void zu_mouse_setposy(int posy) { ptr_tmouse.y = clampto(posy, ptr_tmouse.clipymin, ptr_tmouse.clipymax); }
void zu_mouse_setposz(int posz) { ptr_tmouse.z = clampto(posz, ptr_tmouse.clipzmin, ptr_tmouse.clipzmax); }

int zu_mouse_getdeltax(void) { return ptr_tmouse.deltax; }

int zu_mouse_getdeltay(void)
{
    // Reading has a side effect: real motion restarts the idle count that zu_mouse_displaydynamic
    // builds up.
    if (ptr_tmouse.deltay != 0) zu_mouse_resetpower();
    return ptr_tmouse.deltay;
}

int zu_mouse_getdeltaz(void)
{
    if (ptr_tmouse.deltaz != 0) zu_mouse_resetpower();
    return ptr_tmouse.deltaz;
}

void zu_mouse_setdeltax(int deltax) { ptr_tmouse.deltax = deltax; }
void zu_mouse_setdeltay(int deltay) { ptr_tmouse.deltay = deltay; }
void zu_mouse_setdeltaz(int deltaz) { ptr_tmouse.deltaz = deltaz; }

int zu_mouse_getleftbutton(void)
{
    if (ptr_tmouse.left != 0) zu_mouse_resetpower();
    return ptr_tmouse.left;
}

int zu_mouse_getmiddlebutton(void)
{
    if (ptr_tmouse.middle != 0) zu_mouse_resetpower();
    return ptr_tmouse.middle;
}

int zu_mouse_getrightbutton(void)
{
    if (ptr_tmouse.right != 0) zu_mouse_resetpower();
    return ptr_tmouse.right;
}

void zu_mouse_setleftbutton(int state) { ptr_tmouse.left = state; }
void zu_mouse_setmiddlebutton(int state) { ptr_tmouse.middle = state; }
void zu_mouse_setrightbutton(int state) { ptr_tmouse.right = state; }

int zu_mouse_getbutton(int key)
{
    switch (key) {
    case 0:
        // Going through the getters means that polling a key can also restart the idle count.
        return speed(-zu_mouse_getdeltay());
    case 1:
        return speed(zu_mouse_getdeltay());
    case 2:
        return speed(-zu_mouse_getdeltax());
    case 3:
        return speed(zu_mouse_getdeltax());
    case 4:
        return speed(-zu_mouse_getdeltaz());
    case 5:
        return speed(zu_mouse_getdeltaz());
    case 6:
        return zu_mouse_getleftbutton() != 0 ? 255 : 0;
    case 7:
        return zu_mouse_getmiddlebutton() != 0 ? 255 : 0;
    case 8:
        return zu_mouse_getrightbutton() != 0 ? 255 : 0;
    default:
        return 0;
    }
}

void zu_mouse_setbutton(int key, int value)
{
    switch (key) {
    case 0:
        // Stores the raw motion, while zu_mouse_getbutton returns a speed: 10 set on key 1 reads
        // back as 128 in a 20 ms frame.
        ptr_tmouse.deltay = -value;
        break;
    case 1:
        ptr_tmouse.deltay = value;
        break;
    case 2:
        ptr_tmouse.deltax = -value;
        break;
    case 3:
        ptr_tmouse.deltax = value;
        break;
    case 4:
        ptr_tmouse.deltaz = -value;
        break;
    case 5:
        ptr_tmouse.deltaz = value;
        break;
    case 6:
        // The value is ignored for buttons: each call counts as a press, 0 to 1 and then 2.
        // Release goes through the button setters.
        ptr_tmouse.left = pressed(ptr_tmouse.left);
        break;
    case 7:
        ptr_tmouse.middle = pressed(ptr_tmouse.middle);
        break;
    case 8:
        ptr_tmouse.right = pressed(ptr_tmouse.right);
        break;
    default:
        break;
    }
}

void zu_mouse_resetpower(void) { ptr_tmouse.idle = 0; }

void zu_mouse_setcursorbitmap(zu_tbitmap *ptr_tbitmap, int drawtype)
{
    zu_bitmap_crunch(ptr_tbitmap, 0);
    // The pointer is kept, so the bitmap must outlive its use as cursor. Null brings back the
    // built-in arrow.
    ptr_tmouse.cursorbitmap = ptr_tbitmap;
    ptr_tmouse.cursordrawtype = drawtype;
    zu_bitmap_free(ptr_tmouse.capturebitmap);
    ptr_tmouse.capturebitmap = nullptr;
    // The capture must match the cursor's size, because it stores the whole rectangle beneath it.
    if (ptr_tbitmap != nullptr)
        ptr_tmouse.capturebitmap =
            zu_bitmap_create("Capture", zu_bitmap_getsizex(ptr_tbitmap), zu_bitmap_getsizey(ptr_tbitmap), 16);
}

zu_tbitmap *zu_mouse_getcursorbitmap(void) { return ptr_tmouse.cursorbitmap; }
int zu_mouse_getcursordrawtype(void) { return ptr_tmouse.cursordrawtype; }

void zu_mouse_getcursoroffset(int *x, int *y)
{
    if (x != nullptr) *x = ptr_tmouse.hotspotx;
    if (y != nullptr) *y = ptr_tmouse.hotspoty;
}

void zu_mouse_setcursoroffset(int x, int y)
{
    ptr_tmouse.hotspotx = x;
    ptr_tmouse.hotspoty = y;
}

void zu_mouse_setarrow(int x, int y)
{
    int px = x - ptr_tmouse.hotspotx, py = y - ptr_tmouse.hotspoty;
    if (ptr_tmouse.cursorbitmap != nullptr) {
        // Capture has to come before drawing, or the cursor itself would be saved as background.
        zu_screen_capturebitmap(px, py, ptr_tmouse.capturebitmap);
        zu_screen_drawbitmap(px, py, ptr_tmouse.cursorbitmap, ptr_tmouse.cursordrawtype, 255, 255, 255, 255);
        return;
    }
    int cols, rows;
    arrowarea(x, y, &cols, &rows);
    int32_t *save = zu_mouse_arrow + 8 * 12;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) {
            int red, green, blue;
            zu_screen_getpixel(px + c, py + r, &red, &green, &blue);
            // Packs to 5-6-5, the format drawarrowpixel unpacks: 200, 100, 50 is saved as 0xCB26
            // and returns with blue 48.
            save[r * 8 + c] = ((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3);
            int32_t v = zu_mouse_arrow[r * 8 + c];
            if (v != 0) drawarrowpixel(px + c, py + r, v);
        }
}

void zu_mouse_resetarrow(int x, int y)
{
    // Needs the same position, hotspot and cursor as the matching zu_mouse_setarrow; changing one
    // in between restores the wrong place or picture.
    int px = x - ptr_tmouse.hotspotx, py = y - ptr_tmouse.hotspoty;
    if (ptr_tmouse.cursorbitmap != nullptr) {
        zu_screen_drawbitmap(px, py, ptr_tmouse.capturebitmap, 0, 255, 255, 255, 255);
        return;
    }
    int cols, rows;
    arrowarea(x, y, &cols, &rows);
    const int32_t *save = zu_mouse_arrow + 8 * 12;
    // Every saved cell is drawn, zeros included, because here 0 is a black screen pixel and not a
    // gap.
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++)
            drawarrowpixel(px + c, py + r, save[r * 8 + c]);
}

void zu_mouse_display(void)
{
    for (;;) {
        int x = ptr_tmouse.x, y = ptr_tmouse.y;
        zu_mouse_setarrow(x, y);
        ptr_tmouse.idle = 0;
        zu_screen_flush();
        if (ptr_tmouse.x == x && ptr_tmouse.y == y && ptr_tmouse.left != 1 && ptr_tmouse.middle != 1) {
            // Waits without redrawing until the pointer moves or a button is freshly pressed, and
            // relies on zu_driver_readinput to update the shared record.
            while (ptr_tmouse.x == x && ptr_tmouse.y == y && ptr_tmouse.left != 1 && ptr_tmouse.middle != 1 &&
                   ptr_tmouse.right != 1)
                zu_driver_readinput();
        }
        // Restored before the button test, so the function returns with the cursor erased. Plain
        // movement goes round again and draws it at the new place.
        zu_mouse_resetarrow(x, y);
        if (ptr_tmouse.left == 1 || ptr_tmouse.middle == 1 || ptr_tmouse.right == 1) return;
    }
}

void zu_mouse_displaydynamic(void)
{
    int x = ptr_tmouse.x, y = ptr_tmouse.y;
    zu_mouse_setarrow(x, y);
    zu_screen_flush();
    zu_mouse_resetarrow(x, y);
    // Compares with the position taken before the flush, so motion that arrived meanwhile counts
    // as input.
    if (inputwaits(x, y)) {
        ptr_tmouse.idle = 0;
        return;
    }
    // After enough quiet time a call polls up to 70 times, stopping early on input. With 20 ms
    // frames, 25 quiet calls bring the count to 500 and the 26th polls.
    if (ptr_tmouse.idle >= 500) {
        for (int i = 0; i < 70; i++) {
            zu_driver_readinput();
            if (inputwaits(x, y)) return;
        }
        return;
    }
    ptr_tmouse.idle += zu_sys_gettimer();
}
