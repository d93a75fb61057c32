// Velkoran Zu driver, device implementation: the screen and the input.
// The software screen and its present in 256 x 256 tiles, the hardware
// present, the input pump with the frame timer, the touch view and the
// accelerometer delegate of the device shell, and the keyboard hooks.
#include "zu_driver.h"

#include "zu_dsp.h"
#include "zu_joystick.h"
#include "zu_keyboard.h"
#include "zu_mem.h"
#include "zu_mouse.h"
#include "zu_screen.h"
#include "zu_sys.h"
#include "../platform/zu_platform.h"

#include <cstdio>
#include <cstring>

namespace {

const int TILE = 256;
// Two bytes for each 16-bit pixel: 256 x 256 x 2 = 131072 bytes, enough for the largest piece
// drawpiece() copies.
const int TILEBYTES = TILE * TILE * 2;

// Any mode but 0 counts as turned. Touch positions and both presents ask here, so input and
// picture agree on the orientation.
bool turned() { return zu_screen_getcurrentmode() != 0; }

// Touch view ---------------------------------------------------------------

// Screen coordinates of a view location under the current mode. The status
// bar is hidden, so its height is 0.
void screenposition(const zu_tplatformtouch *t, int32_t *x, int32_t *y)
{
    // Added to the view's y in both orientations, because y is the axis that a status bar would
    // shift.
    const float statusbar = 0.0f;
    // Turned, the view's y becomes the screen's x, and the view's x is counted back from the
    // screen height. With a height of 320, a touch at (100, 40) lands on x 40, y 220.
    if (!turned()) {
        *x = zu_ftoi(t->x);
        *y = zu_ftoi(t->y + statusbar);
    } else {
        *x = zu_ftoi(t->y + statusbar);
        *y = zu_ftoi((float)zu_screen_getsizey() - t->x);
    }
}

// Finds the slot that follows a touch, or null when none does.
tdrivertouch *slotof(int64_t touch)
{
    // An id of 0 marks a free slot, so a search for 0 must not match one. Touch ids therefore have
    // to be nonzero to be tracked.
    for (tdrivertouch &s : ptr_tdriver.touch)
        if (s.touch != 0 && s.touch == touch) return &s;
    return nullptr;
}

// Gives each new touch a slot and records its position. A touch that already has a slot keeps it
// and only has its position updated, so calling this again for known touches does no harm.
void touchesbegan(const zu_tplatformtouch *touches, int count)
{
    for (int i = 0; i < count; i++) {
        tdrivertouch *s = slotof(touches[i].id);
        if (s == nullptr) {
            for (tdrivertouch &free : ptr_tdriver.touch)
                if (free.touch == 0) {
                    s = &free;
                    break;
                }
            // A fifth touch takes over a slot at random; the touch it held
            // is no longer tracked.
            if (s == nullptr) s = &ptr_tdriver.touch[zu_sys_getsegmentrandom(0, ZU_DRIVER_NBTOUCH - 1) & 3];
            s->touch = touches[i].id;
        }
        screenposition(&touches[i], &s->x, &s->y);
    }
}

// A touch without a slot, because its start was missed or its slot was taken over, is picked up
// again here by treating the move as a start.
void touchesmoved(const zu_tplatformtouch *touches, int count)
{
    for (int i = 0; i < count; i++) {
        tdrivertouch *s = slotof(touches[i].id);
        // One unknown touch sends the whole group to touchesbegan(). The known ones among them
        // keep their slots there.
        if (s != nullptr)
            screenposition(&touches[i], &s->x, &s->y);
        else
            touchesbegan(touches, count);
    }
}

// Frees the slots of the given touches. The position stays behind in the slot, but it is not read
// again until a new touch has overwritten it.
void touchesended(const zu_tplatformtouch *touches, int count)
{
    for (int i = 0; i < count; i++) {
        tdrivertouch *s = slotof(touches[i].id);
        if (s != nullptr) s->touch = 0;
    }
}

void touchhandler(int phase, const zu_tplatformtouch *touches, int count)
{
    switch (phase) {
    case ZU_PLATFORM_TOUCHBEGAN:
        touchesbegan(touches, count);
        break;
    case ZU_PLATFORM_TOUCHMOVED:
        touchesmoved(touches, count);
        break;
    // Every phase other than began and moved ends the touch, so a slot cannot stay occupied
    // because of a phase not listed here.
    default:
        touchesended(touches, count);
        break;
    }
}

// Keys of a host keyboard go to the key states by scan code.
void keyhandler(int scancode, int down)
{
    // Codes outside 0 to 255 are dropped. The key state is stored as plain 1 or 0, whatever
    // nonzero value arrives.
    if (scancode >= 0 && scancode < 256) zu_keyboard_settablevalue(scancode, down ? 1 : 0);
}

// Accelerometer delegate -----------------------------------------------------

void didaccelerate(float x, float y, float z)
{
    // Samples are summed here and averaged in getacceleration(), so several samples between two
    // reads smooth each other instead of the last one winning.
    ptr_tdriver.accelerationx += x;
    ptr_tdriver.accelerationy += y;
    ptr_tdriver.accelerationz += z;
    ptr_tdriver.accelerationcount++;
}

// Joystick values of the samples since the last read: the mean tilt with a
// quarter g for 128, the joystick's full deflection (about 15 degrees), and
// y turned so that lowering the top edge pushes up, as on screen.
void getacceleration(int *x, int *y, int *z)
{
    tdriver &d = ptr_tdriver;
    // Without new samples the tilt reads as 0 and does not repeat the previous value. This also
    // keeps the division below away from a count of 0.
    if (d.accelerationcount == 0) {
        *x = *y = *z = 0;
    } else {
        // The mean times 512: two samples of 0.25 and 0.125 sum to 0.375, average 0.1875 and give
        // 96.
        float n = (float)d.accelerationcount;
        *x = zu_ftoi(d.accelerationx / n * 512.0f);
        *y = zu_ftoi(-d.accelerationy / n * 512.0f);
        *z = zu_ftoi(d.accelerationz / n * 512.0f);
        // Keeps the sums of this read, not their means. A read without samples leaves the earlier
        // ones in place.
        d.lastaccelerationx = d.accelerationx;
        d.lastaccelerationy = d.accelerationy;
        d.lastaccelerationz = d.accelerationz;
    }
    // Each read starts a new average, so reading consumes the samples and a second read straight
    // after gives 0.
    d.accelerationx = d.accelerationy = d.accelerationz = 0.0f;
    d.accelerationcount = 0;
}

// View -------------------------------------------------------------------------

// Makes the drawing context and its surface; false leaves no view.
bool initview()
{
    void *context = zu_platform_contextcreate(ptr_tdriver.window);
    if (context == nullptr) return false;
    // A context that cannot be made current is destroyed here, because it is not yet in the
    // driver's state and stopping the screen would not find it.
    if (zu_platform_contextmakecurrent(context) != 0) {
        zu_platform_contextdestroy(context);
        return false;
    }
    // Stored before the framebuffer is known to be complete. If that step fails the context stays
    // set while the view becomes null, and zu_driver_stopscreen() still releases both context and
    // buffers.
    ptr_tdriver.context = context;
    int w = 0, h = 0;
    int complete = zu_platform_framebuffercreate(&ptr_tdriver.colorrenderbuffer, &ptr_tdriver.framebuffer,
                                                 &ptr_tdriver.depthrenderbuffer, &w, &h);
    ptr_tdriver.backingwidth = w;
    ptr_tdriver.backingheight = h;
    return complete == 0;
}

void setkeytranslation()
{
    // Indexed by virtual key number, so the order of entries must match that numbering. Several
    // keys may share a scan code: both enters give 28, and keypad 8 gives 72 like the up arrow.
    // The two amiga keys map to 0.
    static const uint8_t scancodes[ZU_KEYBOARD_VIRTUALKEYNUMBER] = {
        1,   28, 28, 15, 57, 14,                         // esc, enter, pad enter, tab, space, backspace
        82,  83, 72, 77, 80, 75,                         // insert, delete, arrows up right down left
        73,  81, 71, 79,                                 // page up, page down, home, end
        170, 54, 56, 56, 29, 29, 0,  0,                  // shifts, alts, controls, amigas
        59,  60, 61, 62, 63, 64, 65, 66, 67, 68, 87, 88, // F1 to F12
        11,  2,  3,  4,  5,  6,  7,  8,  9,  10,         // digits 0 to 9
        82,  79, 80, 81, 75, 76, 77, 71, 72, 73,         // keypad 0 to 9
        16,  17, 18, 19, 20, 21, 22, 23, 24, 25,         // q to p
        30,  31, 32, 33, 34, 35, 36, 37, 38,             // a to l
        44,  45, 46, 47, 48, 49, 50,                     // z to m
    };
    for (int i = 0; i < ZU_KEYBOARD_VIRTUALKEYNUMBER; i++)
        zu_keyboard_settranslation(i, scancodes[i]);
}

// Copies one piece of the screen into the tile buffer and draws it.
void drawpiece(uint32_t texture, const uint16_t *screen, int sizex, int px, int py, int pw, int ph)
{
    // The tile keeps a fixed stride of 256 pixels, 512 bytes, even for a narrower piece. Only the
    // first pw pixels of the first ph rows are fresh; the rest still holds earlier pieces.
    uint8_t *tile = static_cast<uint8_t *>(ptr_tdriver.presenttilebuffer);
    for (int row = 0; row < ph; row++)
        zu_dsp_move(screen + (size_t)(py + row) * sizex + px, tile + (size_t)row * TILE * 2, pw * 2);
    zu_platform_present2dpiece(texture, tile, px, py, pw, ph);
}

} // namespace

// Start and stop ---------------------------------------------------------------

void zu_driver_startscreen(void)
{
    setkeytranslation();

    ptr_tdriver.window = zu_platform_windowcreate();
    // Without a display the program still runs, unseen: said once.
    static bool saidheadless = false;
    if (ptr_tdriver.window == nullptr && !saidheadless) {
        saidheadless = true;
        const char *why = zu_platform_windowerror();
        fprintf(stderr, "Velkoran Zu: no window could open (%.200s); running headless\n",
                why != nullptr && *why != 0 ? why : "no display");
    }
    // The bounds are entered both ways round, such as 320 x 480 and then 480 x 320, both with
    // 16-bit pixels.
    int w = 0, h = 0;
    zu_platform_getscreenbounds(&w, &h);
    zu_screen_insertmode(w, h, 16, 0, nullptr, nullptr, "iphone");
    zu_screen_insertmode(h, w, 16, 0, nullptr, nullptr, "iphone");

    // The view is the window's drawing surface: without a context or a
    // complete surface nothing is drawn, but the program goes on.
    if (ptr_tdriver.window != nullptr && initview()) {
        ptr_tdriver.view = ptr_tdriver.window;
        zu_platform_windowshow(ptr_tdriver.window);
    } else {
        // A null view is what makes both presents skip drawing, even if a window or context
        // exists.
        ptr_tdriver.view = nullptr;
    }

    // Static because the driver state keeps a pointer to it after this function has returned.
    static const zu_tplatformhandlers handlers = {touchhandler, didaccelerate, keyhandler};
    zu_platform_sethandlers(&handlers);
    ptr_tdriver.accelerometerdelegate = const_cast<zu_tplatformhandlers *>(&handlers);
}

// Takes down what the start and the mode setting made: buffers first, then the handlers, then the
// drawing context and last the window it was made from.
void zu_driver_stopscreen(void)
{
    zu_screen_freemode();
    if (zu_screen_getbuffer() != nullptr) {
        zu_mem_dealloc(zu_screen_getbuffer());
        zu_screen_setbuffer(nullptr);
    }
    if (ptr_tdriver.presenttilebuffer != nullptr) zu_mem_dealloc(ptr_tdriver.presenttilebuffer);
    if (ptr_tdriver.presentbuffer2 != nullptr) zu_mem_dealloc(ptr_tdriver.presentbuffer2);
    ptr_tdriver.presenttilebuffer = nullptr;
    ptr_tdriver.presentbuffer2 = nullptr;

    zu_platform_sethandlers(nullptr);
    ptr_tdriver.accelerometerdelegate = nullptr;

    // Tests the context and not the view, since an incomplete framebuffer leaves a context without
    // a view. The buffers go while the context still exists.
    if (ptr_tdriver.context != nullptr) {
        zu_platform_framebufferdestroy(ptr_tdriver.colorrenderbuffer, ptr_tdriver.framebuffer,
                                       ptr_tdriver.depthrenderbuffer);
        zu_platform_contextmakecurrent(nullptr);
        zu_platform_contextdestroy(ptr_tdriver.context);
        ptr_tdriver.context = nullptr;
    }
    ptr_tdriver.view = nullptr;
    zu_platform_windowdestroy(ptr_tdriver.window);
    ptr_tdriver.window = nullptr;
}

// Screen -------------------------------------------------------------------------

int zu_driver_screensetmode(int)
{
    // The old buffer is released before the new one is made, so pointers to the screen taken
    // before a mode change are no longer valid after it.
    if (zu_screen_getbuffer() != nullptr) {
        zu_mem_dealloc(zu_screen_getbuffer());
        zu_screen_setbuffer(nullptr);
    }
    // The size comes from the screen module and the mode argument is ignored, so the new mode must
    // already be current there. The cleared memory makes the first picture black.
    zu_screen_setbuffer(zu_mem_clearalloc(zu_screen_getsizex() * zu_screen_getsizey() * 2));
    if (ptr_tdriver.presenttilebuffer != nullptr) zu_mem_dealloc(ptr_tdriver.presenttilebuffer);
    ptr_tdriver.presenttilebuffer = zu_mem_alloc(TILEBYTES);
    if (ptr_tdriver.presentbuffer2 != nullptr) {
        zu_mem_dealloc(ptr_tdriver.presentbuffer2);
        ptr_tdriver.presentbuffer2 = nullptr;
    }
    // Both of the screen's further buffer pointers refer to the one buffer, so only that one is
    // ever freed.
    zu_screen_setbuffer1(zu_screen_getbuffer());
    zu_screen_setbuffer2(zu_screen_getbuffer());
    return 0;
}

int zu_driver_screengetsizex(void) { return zu_screen_getsizex(); }
int zu_driver_screengetsizey(void) { return zu_screen_getsizey(); }

// Presents the software screen in pieces, then reads the input. The input is read even when
// nothing can be drawn, so a headless run keeps its timer and input going.
int zu_driver_screenflush2d(void)
{
    const uint16_t *screen = static_cast<const uint16_t *>(zu_screen_getbuffer());
    int sizex = zu_screen_getsizex(), sizey = zu_screen_getsizey();
    if (ptr_tdriver.view != nullptr && screen != nullptr && ptr_tdriver.presenttilebuffer != nullptr) {
        uint32_t texture = zu_platform_present2dbegin(turned() ? 1 : 0, sizex, sizey);
        // Whole tiles first, then the right column, the bottom row and the corner. A 320 x 480
        // screen has one whole tile, a 64 x 256 piece on its right, a 256 x 224 piece below and a
        // 64 x 224 corner.
        int ncols = sizex / TILE, nrows = sizey / TILE;
        int rw = sizex % TILE, rh = sizey % TILE;
        for (int r = 0; r < nrows; r++)
            for (int c = 0; c < ncols; c++)
                drawpiece(texture, screen, sizex, c * TILE, r * TILE, TILE, TILE);
        if (rw > 0)
            for (int r = 0; r < nrows; r++)
                drawpiece(texture, screen, sizex, ncols * TILE, r * TILE, rw, TILE);
        if (rh > 0)
            for (int c = 0; c < ncols; c++)
                drawpiece(texture, screen, sizex, c * TILE, nrows * TILE, TILE, rh);
        if (rw > 0 && rh > 0) drawpiece(texture, screen, sizex, ncols * TILE, nrows * TILE, rw, rh);
        zu_platform_present2dend(texture);
        zu_platform_presentrenderbuffer(ptr_tdriver.context, ptr_tdriver.colorrenderbuffer, turned() ? 1 : 0);
    }
    zu_driver_readinput();
    return 0;
}

int zu_driver_screenflush3d(void)
{
    if (ptr_tdriver.view != nullptr)
        zu_platform_presentrenderbuffer(ptr_tdriver.context, ptr_tdriver.colorrenderbuffer, turned() ? 1 : 0);
    zu_driver_readinput();
    return 0;
}

// Input pump -------------------------------------------------------------------

int zu_driver_readinput(void)
{
    while (zu_platform_runloop(0.005) == 1) {
    }
    zu_platform_runloop(0.0);
    zu_driver_updatetimer();
    // The joystick goes before the mouse, which reads the tilt just stored to nudge the pointer.
    zu_driver_readjoystick();
    zu_driver_readmouse();
    return 0;
}

namespace {

// Milliseconds cut to 32 bits. The value wraps about every 49.7 days, so only differences between
// two readings mean anything.
int32_t timeofdayms()
{
    int64_t seconds;
    int32_t microseconds;
    zu_platform_timeofday(&seconds, &microseconds);
    return (int32_t)((uint32_t)seconds * 1000u + (uint32_t)(microseconds / 1000));
}

// The unsigned difference survives a wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. A clock set back by 1
// ms gives 0x7FFFFFFF, which the timer then cuts to 2000 instead of running backwards.
int32_t elapsed()
{
    return (int32_t)(((uint32_t)ptr_tdriver.timenow - (uint32_t)ptr_tdriver.timebefore) & 0x7FFFFFFFu);
}

} // namespace

// Measures the frame time in milliseconds, from 7 to 2000, and lets the published timer follow it:
// down at once, up by at most a quarter per frame.
void zu_driver_updatetimer(void)
{
    tdriver &d = ptr_tdriver;
    d.timebefore = d.timenow;
    d.timenow = timeofdayms();
    int32_t delta = elapsed();
    if (delta > 2000) {
        delta = 2000;
    } else {
        // Frames of 6 ms or less are stretched by sleeping. The start time stays fixed while the
        // current time is read again, so the sleep counts as part of this frame.
        while (delta <= 6) {
            zu_platform_sleep(1);
            d.timenow = timeofdayms();
            delta = elapsed();
            if (delta > 2000) {
                delta = 2000;
                break;
            }
        }
    }
    // With the timer at 16, a 50 ms frame raises it to 20, the next to 25, then 31, so a single
    // slow frame causes no jump. A timer below 4 cannot grow, as its quarter rounds to 0; it has
    // to start at 4 or more.
    int32_t grown = d.timer + (d.timer >> 2);
    d.timer = delta < grown ? delta : grown;
}

void zu_driver_readjoystick(void)
{
    int x, y, z;
    getacceleration(&x, &y, &z);
    zu_joystick_setdeltax(0, 0, x);
    zu_joystick_setdeltay(0, 0, y);
    zu_joystick_setdeltaz(0, 0, z);
}

// Builds the pointer from touches, the host mouse and the joystick. Buttons read 0 when up; left,
// and right or middle pressed on the mouse, read 1 on the first read and 2 while held.
void zu_driver_readmouse(void)
{
    tmouse &m = ptr_tmouse;
    // Saved before the buttons are rewritten below, as both the drag and the held state depend on
    // the previous read.
    int prevright = m.right, prevmiddle = m.middle;
    int mousex, mousey, mouseright, mousemiddle;
    zu_platform_getmouse(&mousex, &mousey, &mouseright, &mousemiddle);
    const tdrivertouch *active = nullptr;
    // The first occupied slot alone moves the pointer; touches in later slots have no effect while
    // it is held.
    for (const tdrivertouch &s : ptr_tdriver.touch)
        if (s.touch != 0) {
            active = &s;
            break;
        }
    m.middle = 0;
    if (active != nullptr) {
        // The left button still holds the previous read's state here. A new press jumps to the
        // touch without a delta; later reads report movement. Touching at x 100 and sliding to 110
        // gives deltas 0, then 10.
        if (m.left == 0) {
            m.x = active->x;
            m.y = active->y;
            m.deltax = m.deltay = 0;
        } else {
            m.deltax = active->x - m.x;
            m.deltay = active->y - m.y;
        }
    } else if (mouseright || mousemiddle) {
        // The mouse's other buttons move the pointer as a touch does.
        bool held = prevright != 0 || prevmiddle != 0;
        // The same rule as for a touch: the first read of a press places the pointer, and later
        // ones give the distance moved.
        m.deltax = held ? mousex - m.x : 0;
        m.deltay = held ? mousey - m.y : 0;
        if (!held) {
            m.x = mousex;
            m.y = mousey;
        }
    } else {
        m.deltax = m.deltay = 0;
    }
    m.deltaz = zu_platform_getwheel();
    m.x += m.deltax;
    m.y += m.deltay;
    m.z += m.deltaz;

    bool keyboard = ptr_tdriver.keyboardinstalled != 0;
    // While the keyboard is not installed, tilting beyond a quarter g moves the pointer one pixel
    // per read. The deltas do not include this step.
    if (!keyboard) {
        int jx = zu_joystick_getdeltax(0, 0), jy = zu_joystick_getdeltay(0, 0);
        if (jx > 127) m.x++;
        if (jx < -127) m.x--;
        if (jy > 127) m.y++;
        if (jy < -127) m.y--;
    }
    // The clip limits are inclusive. Only the position is clamped, so the deltas still report the
    // full movement when the pointer is stopped at an edge.
    if (m.x < m.clipxmin) m.x = m.clipxmin;
    if (m.x > m.clipxmax) m.x = m.clipxmax;
    if (m.y < m.clipymin) m.y = m.clipymin;
    if (m.y > m.clipymax) m.y = m.clipymax;

    bool pressed = active != nullptr;
    if (keyboard) {
        m.right = 0;
        m.middle = 0;
    } else {
        pressed = pressed || zu_joystick_getbutton(0, 0) != 0;
        m.right = zu_joystick_getbutton(0, 1);
        m.middle = zu_joystick_getbutton(0, 2);
    }
    // A touch, or the first joystick button while no keyboard is installed, counts as the left
    // button.
    m.left = !pressed ? 0 : m.left != 0 ? 2 : 1;
    // Comes after the joystick values so that a pressed mouse button overrides them.
    if (mouseright) m.right = prevright != 0 ? 2 : 1;
    if (mousemiddle) m.middle = prevmiddle != 0 ? 2 : 1;
}

// Keyboard -------------------------------------------------------------------------

int zu_driver_inkey(void) { return zu_platform_getcharacter(); }

// Clearing the table first keeps key states from before the installation from being taken as
// pressed.
void zu_driver_installkeyboard(void)
{
    zu_keyboard_cleartable();
    ptr_tdriver.keyboardinstalled = 1;
}

void zu_driver_uninstallkeyboard(void)
{
    ptr_tdriver.keyboardinstalled = 0;
    // Empties the pending characters, so that none typed earlier turns up in a later
    // zu_driver_inkey(); 0 means there are no more.
    while (zu_driver_inkey() != 0) {
    }
}
