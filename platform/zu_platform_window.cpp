// The device stand-in's screen and input: an SDL window with the device's
// screen bounds, an OpenGL ES 1.1 context drawing into a framebuffer object
// of the device's format, the event loop that delivers touches, tilt and
// keys, and the hooks that let tests drive all of it without a display.
#include "zu_platform.h"

#include <SDL.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/time.h>
#include <time.h>
#include <vector>

namespace {

// The device's screen in points, portrait.
int boundsw = 320;
// Width and height stay above zero, since zu_platform_setscreenbounds drops any pair with a zero
// or negative part; zu_platform_windowcreate divides by both.
int boundsh = 480;

// Sizes and positions pass through three units: window pixels, window points (pixels divided by
// scale) and view points, which stay portrait even while turned is set.
struct platformwindow {
    SDL_Window *window;
    int scale;  // window pixels per point
    int turned; // the window shows the picture a quarter turn back
    bool gl;    // made with a GL drawing surface
};

// The extension functions are looked up when the context is made, and making it fails if one is
// missing, so the code that holds a context calls them without a null test. A framebuffer of 0
// means no drawing surface exists, and drawing to the window is skipped.
struct platformcontext {
    SDL_GLContext gl;
    platformwindow *window;
    PFNGLGENFRAMEBUFFERSOESPROC genframebuffers;
    PFNGLBINDFRAMEBUFFEROESPROC bindframebuffer;
    PFNGLDELETEFRAMEBUFFERSOESPROC deleteframebuffers;
    PFNGLGENRENDERBUFFERSOESPROC genrenderbuffers;
    PFNGLBINDRENDERBUFFEROESPROC bindrenderbuffer;
    PFNGLDELETERENDERBUFFERSOESPROC deleterenderbuffers;
    PFNGLRENDERBUFFERSTORAGEOESPROC renderbufferstorage;
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC framebufferrenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkframebufferstatus;
    PFNGLGETRENDERBUFFERPARAMETERIVOESPROC getrenderbufferparameter;
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC framebuffertexture2d;
    GLuint framebuffer; // the drawing surface, bound while the engine draws
    // The surface's size in pixels, taken from the screen bounds when the framebuffer was made;
    // reads and viewports use this, not the current bounds.
    int backingw, backingh;
    // The surface's colour storage, a texture the window is drawn from
    // directly: the device's layer is shown without a copy of it.
    GLuint windowtexture;
    // The divisors that turn view points into texture coordinates when the window is drawn.
    int texturew, textureh;
    // Tile textures of the 2D present, kept from frame to frame: each
    // piece of a frame is given its own, as a device driver renames a
    // texture that a draw still waits on, so that loading the next piece
    // never waits for the last one to be drawn.
    GLuint piecetextures[8];
    // True once the texture has its 256 x 256 storage. A name alone is not enough to tell:
    // zu_platform_present2dbegin makes the first name without giving it an image.
    bool piecesized[8];
    // Names are made in index order, so the first nbpiecetexture entries are valid and the rest
    // are unset.
    int nbpiecetexture;
    // Pieces drawn so far in this frame; its remainder by eight picks the texture.
    int nextpiece;
};

// One share is held by each window and each SDL benchmark. While it is zero, SDL is not running
// and the event loop and the test events leave its queue alone.
int videousers = 0;
// The window made last. Mouse and finger positions are converted with its scale and turn, and are
// dropped while it is null.
platformwindow *mainwindow = nullptr;
// Follows the context made current through this code; the framebuffer, 2D present and test calls
// act on it and give up when it is null.
platformcontext *currentcontext = nullptr;
// A copy of the engine's callbacks. Each one may be null, and is tested before it is called.
zu_tplatformhandlers handlers = {};

// Clock: the time of day, or a manual clock for tests.
bool manualclock = false;
// Microseconds. It moves only when a test sets or steps it, or when zu_platform_sleep is called
// while the manual clock is on.
int64_t manualus = 0;

// Accelerometer: 25 samples a second of the tilt.
const int64_t SAMPLEUS = 40000;
// When the next sample is due, on the same clock as nowus; 0 means none has been scheduled yet.
int64_t nextsample = 0;
bool tiltforced = false;
float forcedtilt[3] = {0.0f, 0.0f, -1.0f};
int arrows[4] = {0, 0, 0, 0}; // up, down, left, right
// One controller at a time; another one plugged in is ignored until this one is removed.
SDL_GameController *controller = nullptr;

// Touches: the mouse's left button is one touch, fingers are others.
int64_t nexttouchid = 1;
// The id of the touch held by the left button, or 0 for none. Ids count up from 1, so 0 never
// names a touch.
int64_t mousetouch = 0;
// The desktop mouse beside the touches: pointer in view points, the right
// and middle buttons, wheel steps not read yet.
float mouseviewx = 0.0f, mouseviewy = 0.0f;
bool mouseright = false, mousemiddle = false;
int mousewheel = 0;
// Called at the end of each turn of the event loop with turnloop's result: 0, 1 or 2.
void (*turnhook)(int handled) = nullptr;
// One finger on the screen. An id of 0 marks a free slot, whatever finger number it still holds.
struct fingertouch {
    SDL_FingerID finger;
    int64_t id;
};
fingertouch fingers[8];

// Typed characters waiting for the engine.
int characters[64];
// A ring: charhead is the oldest character and charcount the number waiting, so the next free
// place is their sum modulo 64.
int charhead = 0, charcount = 0;

// The rectangles and texture extents of the last 2D frame, kept for tests. Pieces past the
// sixteenth are drawn but not recorded.
zu_tplatformpiece pieces[16];
int nbpiece = 0;

// Windows get a GL drawing surface unless a test turned it off.
bool surfaceenabled = true;
// Whether a user can reach the window, as a test says; -1: as it is.
int reachabletest = -1;

// Touch sets handed in by tests, delivered by the event loop.
struct touchset {
    // One set becomes one call of the touch handler, so several fingers can change together, which
    // the mouse and finger events cannot do.
    int phase;
    std::vector<zu_tplatformtouch> touches;
};
std::vector<touchset> pendingtouches;

// Delivers the sets handed in by tests; true when there was one.
bool deliverpendingtouches()
{
    if (pendingtouches.empty()) return false;
    std::vector<touchset> sets;
    // The list is emptied before the first handler runs. A handler that leads to new sets being
    // added then fills the list for a later turn, and does not disturb the loop below.
    sets.swap(pendingtouches);
    for (const touchset &t : sets)
        if (handlers.touches != nullptr) handlers.touches(t.phase, t.touches.data(), (int)t.touches.size());
    // The sets count as handled even when no touch handler is installed; they are used up either
    // way.
    return true;
}

// Microseconds from whichever clock is in force. Samples, deadlines and the engine's time of day
// all read it, so a test that sets the manual clock controls them together.
int64_t nowus()
{
    if (manualclock) return manualus;
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (int64_t)tv.tv_sec * 1000000 + tv.tv_usec;
}

void pushcharacter(int code)
{
    // Code 0 stands for no character. When 64 are waiting the new one is dropped and the older
    // ones are kept. With charhead 60 and charcount 6, the next goes to (60 + 6) % 64 = 2.
    if (code == 0 || charcount == (int)(sizeof characters / sizeof characters[0])) return;
    characters[(charhead + charcount) % 64] = code;
    charcount++;
}

// Window points of the shown orientation -> view points (portrait).
void windowtoview(const platformwindow *w, float x, float y, float *lx, float *ly)
{
    // With bounds of 320 x 480 a turned window is 480 x 320 points. Its point (100, 50) becomes
    // the view point (320 - 50, 100) = (270, 100), and its top left corner becomes the view's top
    // right, (320, 0).
    if (w != nullptr && w->turned) {
        *lx = (float)boundsw - y;
        *ly = x;
    } else {
        *lx = x;
        *ly = y;
    }
}

void windowpoints(const platformwindow *w, int *width, int *height)
{
    // A null window counts as upright. Turned, the width and height change places: 320 x 480
    // becomes 480 x 320.
    bool turned = w != nullptr && w->turned;
    *width = turned ? boundsh : boundsw;
    *height = turned ? boundsw : boundsh;
}

// PC scan code (set 1) of a USB HID usage; -1 for keys the engine has none
// for. Left shift and the GUI keys take the codes the device's key
// translation gives them.
int scancodeof(int usage)
{
    // Indexed by the letter's place in the alphabet, because the USB usages run from A to Z while
    // the PC codes follow the keyboard's rows: B is index 1 and gives 48.
    static const int letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (usage >= SDL_SCANCODE_A && usage <= SDL_SCANCODE_Z) return letters[usage - SDL_SCANCODE_A];
    // The 1 key gives 2 and the 9 key gives 10. Zero follows 9 in the USB order and has its own
    // case below.
    if (usage >= SDL_SCANCODE_1 && usage <= SDL_SCANCODE_9) return 2 + usage - SDL_SCANCODE_1;
    // F1 gives 59 and F10 gives 68. F11 and F12 do not continue that run, so they are cases of the
    // switch.
    if (usage >= SDL_SCANCODE_F1 && usage <= SDL_SCANCODE_F10) return 59 + usage - SDL_SCANCODE_F1;
    // Keypad 1 to 9 and then 0, in the order of the USB usages: keypad 7 is index 6 and gives 71.
    static const int keypad[10] = {79, 80, 81, 75, 76, 77, 71, 72, 73, 82};
    if (usage >= SDL_SCANCODE_KP_1 && usage <= SDL_SCANCODE_KP_0) return keypad[usage - SDL_SCANCODE_KP_1];
    // Some keys share a code and cannot be told apart by the key handler: Return and keypad Enter
    // both give 28, the two Control keys 29, and the slash and keypad divide 53.
    switch (usage) {
    case SDL_SCANCODE_0:
        return 11;
    case SDL_SCANCODE_RETURN:
        return 28;
    case SDL_SCANCODE_ESCAPE:
        return 1;
    case SDL_SCANCODE_BACKSPACE:
        return 14;
    case SDL_SCANCODE_TAB:
        return 15;
    case SDL_SCANCODE_SPACE:
        return 57;
    case SDL_SCANCODE_MINUS:
        return 12;
    case SDL_SCANCODE_EQUALS:
        return 13;
    case SDL_SCANCODE_LEFTBRACKET:
        return 26;
    case SDL_SCANCODE_RIGHTBRACKET:
        return 27;
    case SDL_SCANCODE_BACKSLASH:
        return 43;
    case SDL_SCANCODE_NONUSHASH:
        return 43;
    case SDL_SCANCODE_SEMICOLON:
        return 39;
    case SDL_SCANCODE_APOSTROPHE:
        return 40;
    case SDL_SCANCODE_GRAVE:
        return 41;
    case SDL_SCANCODE_COMMA:
        return 51;
    case SDL_SCANCODE_PERIOD:
        return 52;
    case SDL_SCANCODE_SLASH:
        return 53;
    case SDL_SCANCODE_CAPSLOCK:
        return 58;
    case SDL_SCANCODE_F11:
        return 87;
    case SDL_SCANCODE_F12:
        return 88;
    case SDL_SCANCODE_SCROLLLOCK:
        return 70;
    case SDL_SCANCODE_INSERT:
        return 82;
    case SDL_SCANCODE_HOME:
        return 71;
    case SDL_SCANCODE_PAGEUP:
        return 73;
    case SDL_SCANCODE_DELETE:
        return 83;
    case SDL_SCANCODE_END:
        return 79;
    case SDL_SCANCODE_PAGEDOWN:
        return 81;
    case SDL_SCANCODE_RIGHT:
        return 77;
    case SDL_SCANCODE_LEFT:
        return 75;
    case SDL_SCANCODE_DOWN:
        return 80;
    case SDL_SCANCODE_UP:
        return 72;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return 69;
    case SDL_SCANCODE_KP_DIVIDE:
        return 53;
    case SDL_SCANCODE_KP_MULTIPLY:
        return 55;
    case SDL_SCANCODE_KP_MINUS:
        return 74;
    case SDL_SCANCODE_KP_PLUS:
        return 78;
    case SDL_SCANCODE_KP_ENTER:
        return 28;
    case SDL_SCANCODE_KP_PERIOD:
        return 83;
    case SDL_SCANCODE_LCTRL:
        return 29;
    case SDL_SCANCODE_LSHIFT:
        return 170;
    case SDL_SCANCODE_LALT:
        return 56;
    // 0 is a code that is delivered, not a mark for a missing key; that is why the caller tests
    // for a result of at least 0.
    case SDL_SCANCODE_LGUI:
        return 0;
    case SDL_SCANCODE_RCTRL:
        return 29;
    case SDL_SCANCODE_RSHIFT:
        return 54;
    case SDL_SCANCODE_RALT:
        return 56;
    case SDL_SCANCODE_RGUI:
        return 0;
    default:
        return -1;
    }
}

// Engine character code of a key that types no text of its own.
int charactercodeof(int usage)
{
    // F1 gives 0x80 and F12 gives 0x8B. Keys that print give 0 here, because their characters
    // arrive as text input and would otherwise be queued twice.
    if (usage >= SDL_SCANCODE_F1 && usage <= SDL_SCANCODE_F12) return 0x80 + usage - SDL_SCANCODE_F1;
    switch (usage) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return 0x0D;
    case SDL_SCANCODE_BACKSPACE:
        return 0x08;
    case SDL_SCANCODE_TAB:
        return 0x09;
    case SDL_SCANCODE_ESCAPE:
        return 0x1B;
    case SDL_SCANCODE_INSERT:
        return 0x01;
    case SDL_SCANCODE_HOME:
        return 0x02;
    case SDL_SCANCODE_END:
        return 0x03;
    case SDL_SCANCODE_DELETE:
        return 0x04;
    case SDL_SCANCODE_UP:
        return 0x11;
    case SDL_SCANCODE_DOWN:
        return 0x12;
    case SDL_SCANCODE_LEFT:
        return 0x13;
    case SDL_SCANCODE_RIGHT:
        return 0x14;
    case SDL_SCANCODE_PAGEUP:
        return 0x16;
    case SDL_SCANCODE_PAGEDOWN:
        return 0x17;
    default:
        return 0;
    }
}

// The tilt of the device in g: arrow keys first, then a controller's left
// stick; untouched, the device lies flat on its back.
void currenttilt(float *x, float *y, float *z)
{
    // A test's tilt replaces every other source and is passed on as given, without being brought
    // to a length of one g.
    if (tiltforced) {
        *x = forcedtilt[0];
        *y = forcedtilt[1];
        *z = forcedtilt[2];
        return;
    }
    // The two axes across the screen are chosen first and z fills the vector up to one g. One
    // arrow gives 0.5 and z = -sqrt(0.75), about -0.87; up and right together give 0.5, 0.5 and
    // about -0.71.
    float tx = 0.0f, ty = 0.0f;
    // Any held arrow shuts out the controller. Opposite arrows cancel to 0 on their axis, and the
    // stick is still not read.
    if (arrows[0] || arrows[1] || arrows[2] || arrows[3]) {
        // Half a g is a tilt of 30 degrees: the up arrow lowers the top edge.
        tx = 0.5f * (float)(arrows[3] - arrows[2]);
        ty = 0.5f * (float)(arrows[0] - arrows[1]);
    } else if (controller != nullptr) {
        // SDL's axes run from -32768 to 32767, so full left comes out slightly past -1; the clamp
        // below brings it back.
        float sx = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0f;
        float sy = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY) / 32767.0f;
        // Within a tenth of the centre the stick counts as at rest, so one that does not centre
        // exactly leaves the device flat.
        if (std::fabs(sx) < 0.1f) sx = 0.0f;
        if (std::fabs(sy) < 0.1f) sy = 0.0f;
        tx = 0.5f * std::fmax(-1.0f, std::fmin(1.0f, sx));
        // SDL's vertical axis grows downwards. The minus sign makes pushing the stick up tilt the
        // same way as the up arrow.
        ty = -0.5f * std::fmax(-1.0f, std::fmin(1.0f, sy));
    }
    *x = tx;
    *y = ty;
    *z = -std::sqrt(std::fmax(0.0f, 1.0f - tx * tx - ty * ty));
}

// Delivers one accelerometer sample when one is due; true when it did.
bool samplebecamedue()
{
    int64_t now = nowus();
    // The first call only sets the schedule; the first sample falls due 40 ms later.
    if (nextsample == 0) nextsample = now + SAMPLEUS;
    if (now < nextsample) return false;
    // After a long stall the device does not replay the samples it missed.
    if (now - nextsample > 1000000) nextsample = now;
    // Counted from the time the sample was due, not from now, so late calls do not lower the rate.
    // If a sample is 100 ms late, three calls in a row deliver one each, and the next is then due
    // 20 ms ahead. After more than a second of delay just one is delivered.
    nextsample += SAMPLEUS;
    if (handlers.accelerate != nullptr) {
        float x, y, z;
        currenttilt(&x, &y, &z);
        handlers.accelerate(x, y, z);
    }
    // A sample without a handler still counts, so a waiting turn of the event loop ends at the
    // same time whether or not one is installed.
    return true;
}

// Takes window pixels, divides by the scale and then undoes the turn. At scale 2, the pixel (200,
// 100) of an upright window is the view point (100, 50).
void delivertouch(int phase, int64_t id, float pixelx, float pixely)
{
    if (handlers.touches == nullptr || mainwindow == nullptr) return;
    float lx, ly;
    float s = (float)mainwindow->scale;
    windowtoview(mainwindow, pixelx / s, pixely / s, &lx, &ly);
    zu_tplatformtouch t = {id, lx, ly};
    handlers.touches(phase, &t, 1);
}

fingertouch *findfinger(SDL_FingerID finger)
{
    for (fingertouch &f : fingers)
        if (f.id != 0 && f.finger == finger) return &f;
    return nullptr;
}

void handlefinger(const SDL_TouchFingerEvent &e)
{
    if (mainwindow == nullptr) return;
    int w, h;
    SDL_GetWindowSize(mainwindow->window, &w, &h);
    // SDL gives finger positions as fractions of the window, from 0 to 1; they are brought to
    // pixels to share delivertouch with the mouse.
    float px = e.x * (float)w, py = e.y * (float)h;
    fingertouch *f = findfinger(e.fingerId);
    if (e.type == SDL_FINGERDOWN) {
        // A second down event for a finger already known keeps its slot and id, and reports
        // another beginning under the same id.
        if (f == nullptr) {
            for (fingertouch &slot : fingers)
                if (slot.id == 0) {
                    f = &slot;
                    break;
                }
            // With eight fingers down a ninth is ignored. Its later movement and lifting find no
            // slot and are ignored too, so the engine never sees an end without a beginning.
            if (f == nullptr) return;
            f->finger = e.fingerId;
            f->id = nexttouchid++;
        }
        delivertouch(ZU_PLATFORM_TOUCHBEGAN, f->id, px, py);
    } else if (f != nullptr && e.type == SDL_FINGERMOTION) {
        delivertouch(ZU_PLATFORM_TOUCHMOVED, f->id, px, py);
    } else if (f != nullptr && e.type == SDL_FINGERUP) {
        // Delivered before the slot is freed: the end must carry the same id as the beginning, and
        // clearing the id first would send 0.
        delivertouch(ZU_PLATFORM_TOUCHENDED, f->id, px, py);
        f->id = 0;
    }
}

void handlekey(const SDL_KeyboardEvent &e)
{
    // The position of the key on the keyboard, not the character printed on it, so the engine's
    // key codes do not change with the user's layout.
    int usage = e.keysym.scancode;
    bool down = e.type == SDL_KEYDOWN;
    switch (usage) {
    case SDL_SCANCODE_UP:
        arrows[0] = down;
        break;
    case SDL_SCANCODE_DOWN:
        arrows[1] = down;
        break;
    case SDL_SCANCODE_LEFT:
        arrows[2] = down;
        break;
    case SDL_SCANCODE_RIGHT:
        arrows[3] = down;
        break;
    default:
        break;
    }
    // Queued ahead of the repeat test on purpose of order: a held key such as Backspace queues its
    // character again at each repeat, while the key handler below hears a single press.
    if (down) pushcharacter(charactercodeof(usage));
    if (e.repeat) return;
    int scan = scancodeof(usage);
    if (scan >= 0 && handlers.key != nullptr) handlers.key(scan, down ? 1 : 0);
}

// Runs for movement with or without a button held, so the pointer is known even when no touch is
// in progress.
void trackmouse(int pixelx, int pixely)
{
    if (mainwindow == nullptr) return;
    float s = (float)mainwindow->scale;
    windowtoview(mainwindow, (float)pixelx / s, (float)pixely / s, &mouseviewx, &mouseviewy);
}

// The pointer, the right and middle buttons and the wheel; the left button
// stays a touch.
void handlemouse(const SDL_Event &e)
{
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Mouse events that SDL makes from a finger carry this id. They are left out here and in
        // handleevent because fingers are delivered on their own path.
        if (e.button.which == SDL_TOUCH_MOUSEID) return;
        trackmouse(e.button.x, e.button.y);
        if (e.button.button == SDL_BUTTON_RIGHT) mouseright = e.type == SDL_MOUSEBUTTONDOWN;
        if (e.button.button == SDL_BUTTON_MIDDLE) mousemiddle = e.type == SDL_MOUSEBUTTONDOWN;
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) trackmouse(e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEWHEEL:
        // Steps add up until zu_platform_getwheel takes them. A flipped wheel reports the opposite
        // sign, so it is negated to count the same way as a normal one.
        if (e.wheel.which != SDL_TOUCH_MOUSEID)
            mousewheel += e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        break;
    default:
        break;
    }
}

void handleevent(const SDL_Event &e)
{
    // The pointer and buttons are brought up to date first, so a touch handler that asks for the
    // mouse during the event gets the position of that event.
    handlemouse(e);
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
        // Only the left button starts a touch, and not while one is already held. The new id is
        // stored before delivery, and movement and release below are passed on only while it is
        // nonzero.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || mousetouch != 0) break;
        mousetouch = nexttouchid++;
        delivertouch(ZU_PLATFORM_TOUCHBEGAN, mousetouch, (float)e.button.x, (float)e.button.y);
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || mousetouch == 0) break;
        delivertouch(ZU_PLATFORM_TOUCHMOVED, mousetouch, (float)e.motion.x, (float)e.motion.y);
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || mousetouch == 0) break;
        delivertouch(ZU_PLATFORM_TOUCHENDED, mousetouch, (float)e.button.x, (float)e.button.y);
        mousetouch = 0;
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        handlefinger(e.tfinger);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        handlekey(e.key);
        break;
    case SDL_TEXTINPUT:
        // The text is UTF-8. Bytes of characters beyond ASCII lie outside this range, as do
        // control codes, so just the printable ASCII characters are queued.
        for (const char *p = e.text.text; *p != 0; p++)
            if (*p >= 0x20 && *p <= 0x7E) pushcharacter(*p);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        // For an added controller SDL gives a device index, which is what opening needs. For a
        // removed one it gives an instance id, which is why the case below compares through the
        // joystick.
        if (controller == nullptr) controller = SDL_GameControllerOpen(e.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (controller != nullptr &&
            SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) == e.cdevice.which) {
            SDL_GameControllerClose(controller);
            controller = nullptr;
        }
        break;
    case SDL_QUIT:
        // The device's application ends when the user closes it: answered
        // by the event loop, once this event is handled.
        zu_platform_requestquit();
        break;
    default:
        break;
    }
}

// Takes one share of SDL and starts it for the first holder. Each success must be matched by one
// stopvideo; a failure takes no share, so the next call tries again.
bool startvideo()
{
    if (videousers > 0) {
        videousers++;
        return true;
    }
    // Each hint turns off one direction of SDL's conversion between touches and mouse events. With
    // either on, a single press could reach the engine twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SIGTERM and SIGINT are the host's to answer (zu_platform_quit), not
    // quit events of SDL's making.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    // A missing controller subsystem only leaves the arrow keys to tilt.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    videousers = 1;
    return true;
}

void stopvideo()
{
    // Calls beyond the last share do nothing. Only the holder that brings the count to zero goes
    // on to shut SDL down.
    if (videousers == 0 || --videousers > 0) return;
    // Closed while its subsystem is still running, and cleared so that a later start can open it
    // again.
    if (controller != nullptr) {
        SDL_GameControllerClose(controller);
        controller = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // Nothing else of SDL runs while the window is gone; quitting whole
    // also releases its hints and keeps no memory past the device's stop.
    if (SDL_WasInit(0) == 0) SDL_Quit();
}

// The type of the field decides the cast. A name the driver does not have leaves the field null
// and gives false.
template <typename T> bool load(T *f, const char *name)
{
    *f = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    return *f != nullptr;
}

// GL state the window copy changes, saved and put back so that whatever the
// engine set for its own drawing survives a present.
struct arraystate {
    GLboolean enabled;
    GLint size, type, stride, buffer;
    void *pointer;
};

// The colour and normal arrays need only their enabled flags, because the drawing between save and
// restore switches them off and leaves their pointers alone.
struct savedstate {
    GLint viewport[4];
    GLboolean caps[9];
    GLint texture, envmode, activetexture, clientactivetexture, arraybuffer;
    GLfloat color[4];
    GLboolean colormask[4];
    arraystate vertex, texcoord;
    GLboolean colorarray, normalarray;
};

// caps[i] of a saved state belongs to savedcaps[i]. The length 9 is repeated in savedstate and in
// the loops, so a new entry has to change all of them.
const GLenum savedcaps[9] = {GL_TEXTURE_2D, GL_DEPTH_TEST, GL_BLEND,        GL_ALPHA_TEST,  GL_CULL_FACE,
                             GL_LIGHTING,   GL_FOG,        GL_SCISSOR_TEST, GL_STENCIL_TEST};

void savearray(arraystate *a, GLenum cap, GLenum size, GLenum type, GLenum stride, GLenum buffer, GLenum pointer)
{
    a->enabled = glIsEnabled(cap);
    glGetIntegerv(size, &a->size);
    glGetIntegerv(type, &a->type);
    glGetIntegerv(stride, &a->stride);
    glGetIntegerv(buffer, &a->buffer);
    glGetPointerv(pointer, &a->pointer);
}

void savestate(savedstate *s)
{
    glGetIntegerv(GL_VIEWPORT, s->viewport);
    for (int i = 0; i < 9; i++)
        s->caps[i] = glIsEnabled(savedcaps[i]);
    // The engine's texture units are noted before unit 0 is selected. What is read after that,
    // such as the binding, environment and coordinate array, is unit 0's, the one the drawing
    // changes.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s->activetexture);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &s->clientactivetexture);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s->texture);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s->envmode);
    glGetFloatv(GL_CURRENT_COLOR, s->color);
    glGetBooleanv(GL_COLOR_WRITEMASK, s->colormask);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s->arraybuffer);
    savearray(&s->vertex, GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE,
              GL_VERTEX_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_POINTER);
    savearray(&s->texcoord, GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE,
              GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING, GL_TEXTURE_COORD_ARRAY_POINTER);
    s->colorarray = glIsEnabled(GL_COLOR_ARRAY);
    s->normalarray = glIsEnabled(GL_NORMAL_ARRAY);
    // One matrix of each stack is pushed, so each call needs exactly one restorestate to pop them.
    // Both functions end in modelview mode, whichever mode was set before.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

void enable(GLenum cap, GLboolean on)
{
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

void enableclient(GLenum cap, GLboolean on)
{
    if (on)
        glEnableClientState(cap);
    else
        glDisableClientState(cap);
}

void restorestate(const savedstate *s)
{
    // Unit 0 is still active from savestate, and the texture matrix, binding and environment below
    // are its own. The engine's units are therefore selected at the very end.
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glViewport(s->viewport[0], s->viewport[1], s->viewport[2], s->viewport[3]);
    for (int i = 0; i < 9; i++)
        enable(savedcaps[i], s->caps[i]);
    glBindTexture(GL_TEXTURE_2D, (GLuint)s->texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, s->envmode);
    glColor4f(s->color[0], s->color[1], s->color[2], s->color[3]);
    glColorMask(s->colormask[0], s->colormask[1], s->colormask[2], s->colormask[3]);
    // A pointer call records whichever buffer is bound at that moment, so each array's buffer is
    // bound before its pointer is set. The engine's own binding comes last.
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)s->vertex.buffer);
    glVertexPointer(s->vertex.size, (GLenum)s->vertex.type, s->vertex.stride, s->vertex.pointer);
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)s->texcoord.buffer);
    glTexCoordPointer(s->texcoord.size, (GLenum)s->texcoord.type, s->texcoord.stride, s->texcoord.pointer);
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)s->arraybuffer);
    enableclient(GL_VERTEX_ARRAY, s->vertex.enabled);
    enableclient(GL_TEXTURE_COORD_ARRAY, s->texcoord.enabled);
    enableclient(GL_COLOR_ARRAY, s->colorarray);
    enableclient(GL_NORMAL_ARRAY, s->normalarray);
    glActiveTexture((GLenum)s->activetexture);
    glClientActiveTexture((GLenum)s->clientactivetexture);
}

// Draws the drawing surface upright and scaled into the window's own
// framebuffer (target 0) or another one. The drawing surface's framebuffer
// is bound again afterwards.
void drawwindow(platformcontext *c, GLuint target)
{
    platformwindow *w = c->window;
    // Without a surface there is no texture to show, and the target is left as it was.
    if (w == nullptr || c->framebuffer == 0) return;
    savedstate s;
    savestate(&s);
    // The surface is left before its texture is drawn from.
    c->bindframebuffer(GL_FRAMEBUFFER_OES, target);
    glBindTexture(GL_TEXTURE_2D, c->windowtexture);
    int pw, ph;
    windowpoints(w, &pw, &ph);
    // Window points times scale: an upright 320 x 480 window at scale 3 is covered as 960 x 1440
    // pixels.
    glViewport(0, 0, pw * w->scale, ph * w->scale);
    // The engine's scissor, blending or depth test would otherwise cut or change the picture.
    // Texturing is on the list too, and is switched back on below.
    for (int i = 0; i < 9; i++)
        glDisable(savedcaps[i]);
    glEnable(GL_TEXTURE_2D);
    // Replace takes the texture's colour alone, so the engine's current colour does not tint the
    // window.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Window points with the origin at the top left and y running down, to match windowtoview.
    glOrthof(0.0f, (float)pw, (float)ph, 0.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // Corners of the window and the view points they show; texture rows
    // run from the surface's bottom row up.
    GLfloat vertices[8], texcoords[8];
    // The order is that of a triangle strip: top left, top right, bottom left, bottom right.
    const float corners[4][2] = {{0, 0}, {(float)pw, 0}, {0, (float)ph}, {(float)pw, (float)ph}};
    for (int i = 0; i < 4; i++) {
        float lx, ly;
        windowtoview(w, corners[i][0], corners[i][1], &lx, &ly);
        vertices[2 * i] = corners[i][0];
        vertices[2 * i + 1] = corners[i][1];
        // Upright, the window's top left is view (0, 0) and gives (0, 480/480) = (0, 1), the
        // texture's last row. Turned, the same corner is view (320, 0) and gives (1, 1). The turn
        // is thus made in the texture coordinates, and the corners stay where they are.
        texcoords[2 * i] = lx / (float)c->texturew;
        texcoords[2 * i + 1] = ((float)c->backingh - ly) / (float)c->textureh;
    }
    // With no buffer bound the pointers are plain addresses. GL reads such arrays during the draw
    // call, so local arrays live long enough.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texcoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    restorestate(&s);
    c->bindframebuffer(GL_FRAMEBUFFER_OES, c->framebuffer);
}

void readrows(int x, int y, int width, int height, uint8_t *rgba)
{
    // Four bytes a pixel make each row a multiple of four, so rows follow one another without
    // padding, as the swapping below expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // GL's rows run bottom up; the caller wants the top row first.
    size_t row = (size_t)width * 4;
    uint8_t *tmp = static_cast<uint8_t *>(malloc(row));
    if (tmp == nullptr) return;
    // Rows are swapped in pairs from the outside in. With five rows, 0 changes with 4 and 1 with
    // 3, and row 2 stays in place.
    for (int i = 0; i < height / 2; i++) {
        uint8_t *a = rgba + row * i, *b = rgba + row * (height - 1 - i);
        memcpy(tmp, a, row);
        memcpy(a, b, row);
        memcpy(b, tmp, row);
    }
    free(tmp);
}

// SDL copies the event into its queue, so callers pass a local one. It is handled at a later poll
// of the event loop, by the same path as a real event.
void pushevent(SDL_Event *e)
{
    if (videousers == 0) return;
    SDL_PushEvent(e);
}

} // namespace

// Meant to come before the window and framebuffer: both take their size from the bounds when they
// are made, while position conversion reads the bounds afresh. A pair with a bad value is dropped
// whole.
void zu_platform_setscreenbounds(int width, int height)
{
    if (width > 0 && height > 0) {
        boundsw = width;
        boundsh = height;
    }
}

void zu_platform_getscreenbounds(int *width, int *height)
{
    if (width != nullptr) *width = boundsw;
    if (height != nullptr) *height = boundsh;
}

// Takes one share of SDL, which zu_platform_windowdestroy gives back, or the failure path below
// when SDL makes no window. The window starts hidden and becomes mainwindow.
void *zu_platform_windowcreate(void)
{
    if (!startvideo()) return nullptr;
    platformwindow *w = new platformwindow{};
    w->scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        // The largest whole scale that fits nine tenths of the usable display. For 1920 x 1080 and
        // 320 x 480 points, 1728 / 320 gives 5 and 972 / 480 gives 2, so the scale is 2 and the
        // window 640 x 960.
        int sx = usable.w * 9 / 10 / boundsw, sy = usable.h * 9 / 10 / boundsh;
        int s = sx < sy ? sx : sy;
        // A display too small for even one pixel per point gives 0 here, and the scale stays 1.
        if (s > 1) w->scale = s;
    }
    w->gl = surfaceenabled;
    if (w->gl) {
        // SDL reads these when the window is made, so they come first. No depth bits are asked
        // for, because the depth buffer belongs to the framebuffer object and the window receives
        // only the finished picture.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    }
    Uint32 flags = SDL_WINDOW_HIDDEN | (w->gl ? SDL_WINDOW_OPENGL : 0);
    w->window = SDL_CreateWindow("Velkoran Zu", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, boundsw * w->scale,
                                 boundsh * w->scale, flags);
    if (w->window == nullptr) {
        delete w;
        stopvideo();
        return nullptr;
    }
    // Controllers plugged in before the window was made are looked for here. The loop stops at the
    // first that opens.
    for (int i = 0; controller == nullptr && i < SDL_NumJoysticks(); i++)
        if (SDL_IsGameController(i)) controller = SDL_GameControllerOpen(i);
    mainwindow = w;
    return w;
}

// A user can answer: the window shows on a real display, not on SDL's
// offscreen or dummy driver, where nobody sees it or clicks in it.
int zu_platform_windowreachable(void)
{
    if (reachabletest >= 0) return reachabletest;
    if (mainwindow == nullptr) return 0;
    const char *driver = SDL_GetCurrentVideoDriver();
    // SDL names no driver while its video is not running.
    if (driver == nullptr) return 0;
    return strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0 ? 1 : 0;
}

// Why no window could be made, for the one line that says so.
const char *zu_platform_windowerror(void) { return SDL_GetError(); }

// A negative value goes back to asking SDL; 0 or more becomes the answer itself.
void zu_platform_testreachable(int reachable) { reachabletest = reachable; }

void zu_platform_windowshow(void *window)
{
    platformwindow *w = static_cast<platformwindow *>(window);
    if (w == nullptr) return;
    SDL_ShowWindow(w->window);
    SDL_RaiseWindow(w->window);
}

// Contexts made for the window have to be destroyed first: they keep a pointer to it, and
// zu_platform_contextdestroy still uses it.
void zu_platform_windowdestroy(void *window)
{
    platformwindow *w = static_cast<platformwindow *>(window);
    if (w == nullptr) return;
    if (mainwindow == w) mainwindow = nullptr;
    SDL_DestroyWindow(w->window);
    delete w;
    // A new window starts with no key, button or finger down.
    mousetouch = 0;
    memset(fingers, 0, sizeof fingers);
    memset(arrows, 0, sizeof arrows);
    charhead = charcount = 0;
    pendingtouches.clear();
    // Last, because it may shut SDL down and the window has to be destroyed before that.
    stopvideo();
}

void *zu_platform_contextcreate(void *window)
{
    platformwindow *w = static_cast<platformwindow *>(window);
    // A window made while surfaces were turned off has no GL drawing surface, so it gets no
    // context.
    if (w == nullptr || !w->gl) return nullptr;
    // SDL makes the new context current as well, which the version query and the function lookups
    // below depend on.
    SDL_GLContext gl = SDL_GL_CreateContext(w->window);
    if (gl == nullptr) return nullptr;
    platformcontext *c = new platformcontext{};
    c->gl = gl;
    c->window = w;
    const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    // Fifteen characters are compared, up to and including the point after the 1, so any 1.x
    // version of the common or common-lite profile passes and a 2.0 context is turned down.
    bool es1 = version != nullptr &&
               (strncmp(version, "OpenGL ES-CM 1.", 15) == 0 || strncmp(version, "OpenGL ES-CL 1.", 15) == 0);
    // The lookups stop at the first missing name. Fields after it stay null, and the context is
    // given up below.
    bool ok =
        es1 && load(&c->genframebuffers, "glGenFramebuffersOES") && load(&c->bindframebuffer, "glBindFramebufferOES") &&
        load(&c->deleteframebuffers, "glDeleteFramebuffersOES") &&
        load(&c->genrenderbuffers, "glGenRenderbuffersOES") && load(&c->bindrenderbuffer, "glBindRenderbufferOES") &&
        load(&c->deleterenderbuffers, "glDeleteRenderbuffersOES") &&
        load(&c->renderbufferstorage, "glRenderbufferStorageOES") &&
        load(&c->framebufferrenderbuffer, "glFramebufferRenderbufferOES") &&
        load(&c->checkframebufferstatus, "glCheckFramebufferStatusOES") &&
        load(&c->getrenderbufferparameter, "glGetRenderbufferParameterivOES") &&
        load(&c->framebuffertexture2d, "glFramebufferTexture2DOES");
    if (!ok) {
        SDL_GL_DeleteContext(gl);
        delete c;
        return nullptr;
    }
    currentcontext = c;
    return c;
}

int zu_platform_contextmakecurrent(void *context)
{
    // Null releases the current context. If SDL refuses the switch, currentcontext keeps its old
    // value and the caller gets -1.
    platformcontext *c = static_cast<platformcontext *>(context);
    if (c == nullptr) {
        if (currentcontext != nullptr && currentcontext->window != nullptr)
            SDL_GL_MakeCurrent(currentcontext->window->window, nullptr);
        currentcontext = nullptr;
        return 0;
    }
    if (SDL_GL_MakeCurrent(c->window->window, c->gl) != 0) return -1;
    currentcontext = c;
    return 0;
}

void zu_platform_contextdestroy(void *context)
{
    platformcontext *c = static_cast<platformcontext *>(context);
    if (c == nullptr) return;
    // Texture names can be deleted only in their own context, so it is made current first. If that
    // fails, the names are left to go with the context.
    if (c->window != nullptr && SDL_GL_MakeCurrent(c->window->window, c->gl) == 0) {
        if (c->windowtexture != 0) glDeleteTextures(1, &c->windowtexture);
        if (c->nbpiecetexture > 0) glDeleteTextures(c->nbpiecetexture, c->piecetextures);
    }
    // The context is released from the thread before it is deleted.
    if (c->window != nullptr) SDL_GL_MakeCurrent(c->window->window, nullptr);
    SDL_GL_DeleteContext(c->gl);
    if (currentcontext == c) currentcontext = nullptr;
    delete c;
}

// Builds the drawing surface in the current context and leaves its framebuffer and colour
// renderbuffer bound. A depth buffer of the same size is attached, as the parts of a framebuffer
// must match.
int zu_platform_framebuffercreate(uint32_t *colorrenderbuffer, uint32_t *framebuffer, uint32_t *depthrenderbuffer,
                                  int *width, int *height)
{
    platformcontext *c = currentcontext;
    if (c == nullptr) return -1;
    GLuint fb, color, depth;
    c->genframebuffers(1, &fb);
    c->genrenderbuffers(1, &color);
    c->bindframebuffer(GL_FRAMEBUFFER_OES, fb);
    // The device's layer gives the colour storage: the screen in RGB565,
    // here a texture of the screen's size that the window shows as it is.
    // The colour renderbuffer stays the name the driver presents by.
    GLint w = boundsw, h = boundsh;
    GLint bound = 0;
    // The engine's texture binding is noted here and put back once the surface's texture is set
    // up.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // A context has one surface texture at a time; making a second framebuffer releases the first
    // one's.
    if (c->windowtexture != 0) glDeleteTextures(1, &c->windowtexture);
    glGenTextures(1, &c->windowtexture);
    glBindTexture(GL_TEXTURE_2D, c->windowtexture);
    // The null pointer reserves storage without filling it, so the contents are undefined until
    // something is drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
    // Nearest keeps pixels whole when the window is scaled. It also has to be set for the texture
    // to work at all: the default minifying filter expects mipmaps, and this texture has one
    // level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    c->texturew = w;
    c->textureh = h;
    c->framebuffertexture2d(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, c->windowtexture, 0);
    c->genrenderbuffers(1, &depth);
    c->bindrenderbuffer(GL_RENDERBUFFER_OES, depth);
    c->renderbufferstorage(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT24_OES, w, h);
    c->framebufferrenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depth);
    // Bound but given no storage, since the pixels go to the texture attached above.
    c->bindrenderbuffer(GL_RENDERBUFFER_OES, color);
    *colorrenderbuffer = color;
    *framebuffer = fb;
    *depthrenderbuffer = depth;
    *width = w;
    *height = h;
    c->framebuffer = fb;
    c->backingw = w;
    c->backingh = h;
    // The names are handed out and recorded even when the framebuffer is incomplete, so after -1
    // they can still be given to zu_platform_framebufferdestroy.
    return c->checkframebufferstatus(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES ? 0 : -1;
}

void zu_platform_framebufferdestroy(uint32_t colorrenderbuffer, uint32_t framebuffer, uint32_t depthrenderbuffer)
{
    platformcontext *c = currentcontext;
    if (c == nullptr) return;
    GLuint fb = framebuffer, rb[2] = {colorrenderbuffer, depthrenderbuffer};
    // Framebuffer 0 is bound before the deletion, so drawing does not depend on an object that is
    // going away.
    c->bindframebuffer(GL_FRAMEBUFFER_OES, 0);
    c->deleteframebuffers(1, &fb);
    c->deleterenderbuffers(2, rb);
    // The surface texture goes only with the framebuffer it belongs to. Clearing both fields makes
    // later window draws and test reads stop early.
    if (c->framebuffer == framebuffer) {
        c->framebuffer = 0;
        if (c->windowtexture != 0) glDeleteTextures(1, &c->windowtexture);
        c->windowtexture = 0;
    }
}

// The context must be the current one, since the GL calls act on whichever is current. The
// renderbuffer is bound but not read; the picture comes from the surface's texture.
void zu_platform_presentrenderbuffer(void *context, uint32_t colorrenderbuffer, int turned)
{
    platformcontext *c = static_cast<platformcontext *>(context);
    if (c == nullptr || c->window == nullptr) return;
    c->bindrenderbuffer(GL_RENDERBUFFER_OES, colorrenderbuffer);
    platformwindow *w = c->window;
    // Both sides are reduced to true or false, so 1 and 2 count as the same turn. The window is
    // resized only on a change: at scale 2, from 640 x 960 to 960 x 640.
    if ((turned != 0) != (w->turned != 0)) {
        w->turned = turned != 0;
        int pw, ph;
        windowpoints(w, &pw, &ph);
        SDL_SetWindowSize(w->window, pw * w->scale, ph * w->scale);
    }
    drawwindow(c, 0);
    SDL_GL_SwapWindow(w->window);
}

// Sets up the GL state for one 2D frame: call this, then zu_platform_present2dpiece for each tile,
// then zu_platform_present2dend. Unlike drawwindow it saves nothing, so the matrices, viewport and
// tests stay as set here. Returns 0 without a context.
uint32_t zu_platform_present2dbegin(int turned, int sizex, int sizey)
{
    if (currentcontext == nullptr) return 0;
    glDisable(GL_DITHER);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    // The modelview matrix is current here and receives both the turn and the projection; the
    // projection matrix itself stays the identity.
    if (!turned) {
        glLoadIdentity();
        glViewport(0, 0, sizex, sizey);
        glScissor(0, 0, sizex, sizey);
    } else {
        // A quarter turn: (x, y) -> (y, -x).
        static const GLfloat quarter[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // GL takes the matrix by columns, and being loaded first it acts last. For a 480 x 320
        // picture the corner (0, 0) is projected to (-1, 1) and turned to (1, 1), the top right of
        // the portrait surface, just where windowtoview looks for it.
        glLoadMatrixf(quarter);
        glViewport(0, 0, sizey, sizex);
        glScissor(0, 0, sizey, sizex);
    }
    // Multiplied onto whichever matrix was loaded above. Positions are in picture pixels from the
    // top left, with y running down.
    glOrthof(0.0f, (GLfloat)sizex, (GLfloat)sizey, 0.0f, 0.0f, 1.0f);
    platformcontext *c = currentcontext;
    if (c->nbpiecetexture == 0) {
        glGenTextures(1, c->piecetextures);
        c->nbpiecetexture = 1;
    }
    // Each frame begins with the first texture again, so the same textures are reused in the same
    // order.
    c->nextpiece = 0;
    GLuint texture = c->piecetextures[0];
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The record of pieces begins again; until the next call it describes this frame.
    nbpiece = 0;
    return texture;
}

// Draws the top left pw x ph pixels of a tile at (px, py). The tile must hold a full 256 x 256
// RGB565 image, 131072 bytes, even when less is shown. The texture argument is not used, since
// each piece picks its own.
void zu_platform_present2dpiece(uint32_t, const void *tile, int px, int py, int pw, int ph)
{
    platformcontext *c = currentcontext;
    if (c == nullptr) return;
    // The frame's next tile texture; one made before holds a 256 x 256
    // image already, which is replaced in place.
    const int capacity = (int)(sizeof c->piecetextures / sizeof c->piecetextures[0]);
    // The ninth piece of a frame gets index 0 again and overwrites the first one's texture.
    int k = c->nextpiece++ % capacity;
    bool made = k < c->nbpiecetexture;
    if (!made) {
        glGenTextures(1, &c->piecetextures[k]);
        // Indices rise one by one from 0, so k is at most the number already made and this leaves
        // no gap.
        c->nbpiecetexture = k + 1;
    }
    glBindTexture(GL_TEXTURE_2D, c->piecetextures[k]);
    // Replacing in place needs storage of the right size. In a context's first frame texture 0 has
    // a name but no storage, so it takes the other branch.
    if (made && c->piecesized[k])
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 256, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, tile);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 256, 256, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, tile);
    c->piecesized[k] = true;
    glEnable(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    float x0 = (float)px, y0 = (float)py, x1 = (float)(px + pw), y1 = (float)(py + ph);
    // A piece 128 wide and 64 high uses s = 0.5 and t = 0.25 of the tile.
    float s = (float)pw / 256.0f, t = (float)ph / 256.0f;
    const GLfloat vertices[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    const GLfloat texcoords[8] = {0.0f, 0.0f, s, 0.0f, 0.0f, t, s, t};
    // White leaves the tile's colours unchanged where the texture is multiplied with the vertex
    // colour, whatever colour was current before.
    static const GLfloat colors[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texcoords);
    glColorPointer(4, GL_FLOAT, 0, colors);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (nbpiece < (int)(sizeof pieces / sizeof pieces[0])) pieces[nbpiece++] = {px, py, pw, ph, s, t};
}

// Turns depth writing, the depth test and dithering on, whatever they were before the frame.
// Culling, blending and the alpha test stay off.
void zu_platform_present2dend(uint32_t)
{
    if (currentcontext == nullptr) return;
    // The tile textures stay for the next frame.
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_DITHER);
}

// The table is copied, so the caller's may go away afterwards. Null removes all handlers, and
// events are then still taken from the queue.
void zu_platform_sethandlers(const zu_tplatformhandlers *h)
{
    if (h == nullptr)
        handlers = {};
    else
        handlers = *h;
}

namespace {

int closeturns = 0; // the test's window close, turns of the loop from now

// 1 when the turn handled an event, 2 when only a clock-driven sample, 0
// when nothing.
int turnloop(double seconds)
{
    if (videousers > 0) SDL_PumpEvents();
    SDL_Event e;
    // With no time to wait, everything ready is handled in one turn: test touches, then the whole
    // SDL queue, then the samples due.
    if (seconds <= 0.0) {
        bool handled = deliverpendingtouches();
        while (videousers > 0 && SDL_PollEvent(&e)) {
            handleevent(e);
            handled = true;
        }
        bool sampled = false;
        // Ends because each sample moves the schedule on. On a manual clock started at 0 and
        // stepped by 100 ms, the samples of 40 and 80 ms are delivered and the one of 120 ms is
        // not yet due.
        while (samplebecamedue())
            sampled = true;
        // An event outranks a sample when both occurred in the turn.
        return handled ? 1 : sampled ? 2 : 0;
    }
    // With time to wait, the turn ends after the first thing that happens, so the engine can react
    // before the next one.
    if (deliverpendingtouches()) return 1;
    int64_t deadline = nowus() + (int64_t)(seconds * 1e6);
    for (;;) {
        if (videousers > 0 && SDL_PollEvent(&e)) {
            handleevent(e);
            return 1;
        }
        if (samplebecamedue()) return 2;
        int64_t now = nowus();
        // A manual clock does not move by waiting.
        if (manualclock || now >= deadline) return 0;
        int64_t wait = deadline - now;
        // Sleeps no longer than to the next sample. The check above has already scheduled one
        // later than now, so the difference is not taken from an unset value.
        if (nextsample - now < wait) wait = nextsample - now;
        // Rounded up to whole milliseconds: 1500 microseconds become 2 ms. Rounded down, the last
        // part of a millisecond would become waits of 0 and the loop would spin.
        int ms = (int)((wait + 999) / 1000);
        if (videousers > 0) {
            // When the time runs out without an event, the loop goes round again and finds the
            // sample due or the deadline passed.
            if (SDL_WaitEventTimeout(&e, ms)) {
                handleevent(e);
                return 1;
            }
        } else {
            // Without SDL there is no queue to wait on, so just the clock can end this turn.
            zu_platform_sleep(ms);
        }
    }
}

} // namespace

int zu_platform_runloop(double seconds)
{
    // Counted down before the turn, so zu_platform_testclose(1) asks for the quit in the very next
    // call, which also answers it at its end.
    if (closeturns > 0 && --closeturns == 0) zu_platform_requestquit();
    int handled = turnloop(seconds);
    // After the turn's handlers and before a quit is answered, so a test still sees the turn in
    // which the quit was asked for.
    if (turnhook != nullptr) turnhook(handled);
    // A quit is answered here, on the engine's main thread between two
    // events, where the engine can be taken down in order.
    zu_platform_quit();
    // Events and samples are not told apart here; only the hook gets the finer value.
    return handled != 0 ? 1 : 0;
}

// Takes the oldest waiting character. 0 means none is waiting, and cannot be mistaken for one
// because code 0 is never queued.
int zu_platform_getcharacter(void)
{
    if (charcount == 0) return 0;
    int c = characters[charhead];
    charhead = (charhead + 1) % 64;
    charcount--;
    return c;
}

void zu_platform_timeofday(int64_t *seconds, int32_t *microseconds)
{
    int64_t us = nowus();
    *seconds = us / 1000000;
    *microseconds = (int32_t)(us % 1000000);
}

void zu_platform_sleep(int milliseconds)
{
    // Zero or less returns at once and does not move a manual clock.
    if (milliseconds <= 0) return;
    // On a manual clock a sleep takes no real time; the clock jumps ahead by the whole amount, so
    // timed tests run at full speed.
    if (manualclock) {
        manualus += (int64_t)milliseconds * 1000;
        return;
    }
    struct timespec ts;
    // 1500 ms become 1 second and 500000000 nanoseconds; the nanosecond part has to stay below a
    // full second.
    ts.tv_sec = milliseconds / 1000;
    ts.tv_nsec = (long)(milliseconds % 1000) * 1000000L;
    nanosleep(&ts, nullptr);
}

// Zero or less cancels a close that is still counting down.
void zu_platform_testclose(int turns) { closeturns = turns > 0 ? turns : 0; }

void zu_platform_testclock(int manual, int64_t microseconds)
{
    manualclock = manual != 0;
    manualus = microseconds;
    // A due time from one clock means nothing on the other, so the schedule is set anew. The
    // manual clock gets its first sample after 40 ms; on the real one, 0 lets the next check
    // schedule it.
    nextsample = manualclock ? manualus + SAMPLEUS : 0;
}

void zu_platform_teststep(int milliseconds)
{
    // Has no effect on the real clock.
    if (manualclock && milliseconds > 0) manualus += (int64_t)milliseconds * 1000;
}

// Takes points of the window as shown, turned or not, and queues an ordinary left button or motion
// event. Any phase other than moved or began becomes a release.
void zu_platform_testmouse(int phase, int x, int y)
{
    if (mainwindow == nullptr) return;
    int s = mainwindow->scale;
    SDL_Event e = {};
    // Aims at the middle of the point's block of pixels: point 10 at scale 3 is pixel 31, and
    // comes back as 10.33, which still truncates to 10.
    int px = x * s + s / 2, py = y * s + s / 2;
    if (phase == ZU_PLATFORM_TOUCHMOVED) {
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(mainwindow->window);
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = px;
        e.motion.y = py;
    } else {
        bool down = phase == ZU_PLATFORM_TOUCHBEGAN;
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(mainwindow->window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = px;
        e.button.y = py;
    }
    pushevent(&e);
}

// Gives the pointer in view points, cut to whole numbers. Nothing is taken away by reading, so it
// can be called as often as wanted; the four pointers must not be null.
void zu_platform_getmouse(int *x, int *y, int *right, int *middle)
{
    *x = (int)mouseviewx;
    *y = (int)mouseviewy;
    *right = mouseright ? 1 : 0;
    *middle = mousemiddle ? 1 : 0;
}

// Reading takes the steps, so each is reported once. Up and down steps between two reads cancel
// out.
int zu_platform_getwheel(void)
{
    int steps = mousewheel;
    mousewheel = 0;
    return steps;
}

void zu_platform_testbutton(int button, int down, int x, int y)
{
    if (mainwindow == nullptr) return;
    int s = mainwindow->scale;
    SDL_Event e = {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(mainwindow->window);
    // 3 is right, 2 is middle and any other number left. A left press also begins a touch, as a
    // real one would.
    e.button.button = (Uint8)(button == 3 ? SDL_BUTTON_RIGHT : button == 2 ? SDL_BUTTON_MIDDLE : SDL_BUTTON_LEFT);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x * s + s / 2;
    e.button.y = y * s + s / 2;
    pushevent(&e);
}

void zu_platform_testwheel(int steps)
{
    if (mainwindow == nullptr) return;
    SDL_Event e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = SDL_GetWindowID(mainwindow->window);
    e.wheel.y = steps;
    // Marked as not flipped, so the steps are added with the sign given here.
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    pushevent(&e);
}

void zu_platform_testturnhook(void (*hook)(int handled)) { turnhook = hook; }

// Takes points of the shown window. The finger number is the caller's and ties the phases
// together; the engine sees an id chosen by handlefinger instead.
void zu_platform_testfinger(int phase, int64_t finger, int x, int y)
{
    if (mainwindow == nullptr) return;
    int s = mainwindow->scale, pw, ph;
    windowpoints(mainwindow, &pw, &ph);
    SDL_Event e = {};
    e.type = phase == ZU_PLATFORM_TOUCHBEGAN   ? SDL_FINGERDOWN
             : phase == ZU_PLATFORM_TOUCHMOVED ? SDL_FINGERMOTION
                                               : SDL_FINGERUP;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    // The reverse of the conversion in handlefinger. Point 10 at scale 2 in a window 320 points
    // wide is (20 + 1) / 640; multiplied by 640 and divided by the scale it returns as 10.5, the
    // middle of the point.
    e.tfinger.x = ((float)(x * s) + (float)s / 2.0f) / (float)(pw * s);
    e.tfinger.y = ((float)(y * s) + (float)s / 2.0f) / (float)(ph * s);
    e.tfinger.pressure = 1.0f;
    e.tfinger.windowID = SDL_GetWindowID(mainwindow->window);
    pushevent(&e);
}

// Fills in just the scan code, which is what handlekey works from, and never marks a repeat. It
// queues no text input, so a letter key gives a key event but no character.
void zu_platform_testkey(int usage, int down)
{
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = (SDL_Scancode)usage;
    if (mainwindow != nullptr) e.key.windowID = SDL_GetWindowID(mainwindow->window);
    pushevent(&e);
}

// Fills the event in more fully than zu_platform_testkey, with time, key symbol, modifiers and the
// window that has the focus, for code that looks at more than the scan code.
void zu_platform_testkeyboard(int usage, int down, int repeat)
{
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // A release is never a repeat. A repeated press queues its character again but does not reach
    // the key handler.
    e.key.repeat = down && repeat ? 1 : 0;
    e.key.keysym.scancode = (SDL_Scancode)usage;
    e.key.keysym.sym = SDL_GetKeyFromScancode((SDL_Scancode)usage);
    e.key.keysym.mod = (Uint16)SDL_GetModState();
    SDL_Window *focus = SDL_GetKeyboardFocus();
    if (focus == nullptr && mainwindow != nullptr) focus = mainwindow->window;
    if (focus != nullptr) e.key.windowID = SDL_GetWindowID(focus);
    pushevent(&e);
}

void zu_platform_testtext(const char *text)
{
    if (text == nullptr) return;
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    // One byte less than the field is copied into a zeroed event, so the text stays terminated;
    // longer text is cut.
    strncpy(e.text.text, text, sizeof e.text.text - 1);
    if (mainwindow != nullptr) e.text.windowID = SDL_GetWindowID(mainwindow->window);
    pushevent(&e);
}

// Decides for windows made afterwards; an existing one keeps what it was made with.
void zu_platform_testsurface(int enable) { surfaceenabled = enable != 0; }

// The touches are copied and wait for the next turn of the event loop. Their positions are already
// view points and reach the handler unchanged, without the scale and turn applied to mouse and
// finger events.
void zu_platform_testtouches(int phase, const zu_tplatformtouch *touches, int count)
{
    if (touches == nullptr || count <= 0) return;
    pendingtouches.push_back({phase, std::vector<zu_tplatformtouch>(touches, touches + count)});
}

// Turning it off returns control to the arrows and the controller; the stored values are then not
// used.
void zu_platform_testtilt(int enable, float x, float y, float z)
{
    tiltforced = enable != 0;
    forcedtilt[0] = x;
    forcedtilt[1] = y;
    forcedtilt[2] = z;
}

// Gives what the window would show, turned if it is, at one RGBA pixel per point with the top row
// first. The picture is drawn at full scale and then thinned out, so the scaling is part of what a
// test checks.
int zu_platform_testreadwindow(uint8_t *rgba, int capacity, int *width, int *height)
{
    platformcontext *c = currentcontext;
    if (c == nullptr || c->window == nullptr || c->framebuffer == 0) return -1;
    platformwindow *w = c->window;
    int pw, ph;
    windowpoints(w, &pw, &ph);
    // Capacity is in bytes: 320 x 480 points need 614400.
    if (capacity < pw * ph * 4) return -1;
    // Drawn into a framebuffer of the window's size: a headless window's
    // own surface keeps the size it was made with.
    int s = w->scale, fw = pw * s, fh = ph * s;
    uint8_t *full = static_cast<uint8_t *>(malloc((size_t)fw * fh * 4));
    if (full == nullptr) return -1;
    GLuint fb, rb;
    c->genframebuffers(1, &fb);
    c->genrenderbuffers(1, &rb);
    c->bindframebuffer(GL_FRAMEBUFFER_OES, fb);
    c->bindrenderbuffer(GL_RENDERBUFFER_OES, rb);
    c->renderbufferstorage(GL_RENDERBUFFER_OES, GL_RGB565_OES, fw, fh);
    c->framebufferrenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, rb);
    c->bindframebuffer(GL_FRAMEBUFFER_OES, c->framebuffer);
    // This leaves the drawing surface bound again, so the temporary framebuffer is bound once more
    // for reading.
    drawwindow(c, fb);
    c->bindframebuffer(GL_FRAMEBUFFER_OES, fb);
    readrows(0, 0, fw, fh, full);
    c->bindframebuffer(GL_FRAMEBUFFER_OES, c->framebuffer);
    c->deleteframebuffers(1, &fb);
    c->deleterenderbuffers(1, &rb);
    // Takes the top left pixel of each scaled block. At scale 2 and a row of 640 pixels, point (3,
    // 2) comes from pixel 4 * 640 + 6 = 2566, byte 10264.
    for (int y = 0; y < ph; y++)
        for (int x = 0; x < pw; x++)
            memcpy(rgba + ((size_t)y * pw + x) * 4, full + (((size_t)y * s) * fw + (size_t)x * s) * 4, 4);
    free(full);
    *width = pw;
    *height = ph;
    return 0;
}

// Reads the drawing surface itself, before any turn or scale, so the size is that of the portrait
// surface even when the window is turned. Capacity is in bytes, four to a pixel.
int zu_platform_testreadrenderbuffer(uint8_t *rgba, int capacity, int *width, int *height)
{
    platformcontext *c = currentcontext;
    if (c == nullptr || c->framebuffer == 0 || capacity < c->backingw * c->backingh * 4) return -1;
    c->bindframebuffer(GL_FRAMEBUFFER_OES, c->framebuffer);
    readrows(0, 0, c->backingw, c->backingh, rgba);
    *width = c->backingw;
    *height = c->backingh;
    return 0;
}

// Returns how many pieces were recorded, at most sixteen, which can be more than the capacity;
// only the first ones that fit are written.
int zu_platform_testgetpieces(zu_tplatformpiece *out, int capacity)
{
    int n = nbpiece < capacity ? nbpiece : capacity;
    for (int i = 0; i < n; i++)
        out[i] = pieces[i];
    return nbpiece;
}

void zu_platform_testfinish(void)
{
    if (currentcontext != nullptr) glFinish();
}

// Draws the texture as a square straight onto the drawing surface, with its first row at the top.
// Nothing reaches the window until the next present. The engine's state is put back afterwards.
int zu_platform_testdrawtexture(uint32_t texture, int x, int y, int size, int mipmapped)
{
    platformcontext *c = currentcontext;
    if (c == nullptr || c->framebuffer == 0) return -1;
    savedstate s;
    savestate(&s);
    // Dithering is not among the saved switches, so it is kept separately. It is off for the draw
    // because it could alter the colours a test compares.
    GLboolean dither = glIsEnabled(GL_DITHER);
    c->bindframebuffer(GL_FRAMEBUFFER_OES, c->framebuffer);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint minify = GL_NEAREST, magnify = GL_NEAREST;
    // Filters belong to the texture, not to the state savestate keeps, so they are read here and
    // put back after the draw.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minify);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magnify);
    // With mipmaps GL picks the level nearest to the drawn size: a 64 x 64 texture drawn at size
    // 32 shows level 1. Without them level 0 is used at any size.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glViewport(0, 0, c->backingw, c->backingh);
    for (int i = 0; i < 9; i++)
        glDisable(savedcaps[i]);
    glDisable(GL_DITHER);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0.0f, (float)c->backingw, (float)c->backingh, 0.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    float x0 = (float)x, y0 = (float)y, x1 = (float)(x + size), y1 = (float)(y + size);
    GLfloat vertices[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    GLfloat texcoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texcoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Put back while the texture is still bound, because restorestate binds the engine's own
    // texture again.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minify);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnify);
    if (dither) glEnable(GL_DITHER);
    restorestate(&s);
    return 0;
}

namespace {

// Holds a window and renderer of its own, apart from mainwindow and the GL context, plus one share
// of SDL.
struct sdlbench {
    SDL_Window *window;
    SDL_Renderer *renderer;
    SDL_Texture *texture;
    SDL_Texture *layer; // a target texture of the screen's size, made when first wanted
    int width, height;
};

} // namespace

void *zu_platform_benchsdlbegin(int width, int height, char *renderername, int size)
{
    if (!startvideo()) return nullptr;
    sdlbench *b = new sdlbench{};
    b->width = width;
    b->height = height;
    b->window = SDL_CreateWindow("bench", 0, 0, width, height, SDL_WINDOW_HIDDEN);
    // Each step runs only if the one before worked, and the record starts out zeroed. A missing
    // texture therefore stands for a failure at any step, and the end function frees what was
    // made, including the share of SDL.
    if (b->window != nullptr) b->renderer = SDL_CreateRenderer(b->window, -1, 0);
    if (b->renderer != nullptr)
        b->texture = SDL_CreateTexture(b->renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (b->texture == nullptr) {
        zu_platform_benchsdlend(b);
        return nullptr;
    }
    SDL_RendererInfo info;
    if (renderername != nullptr && size > 0 && SDL_GetRendererInfo(b->renderer, &info) == 0) {
        // Cut to the caller's size, with the last byte always zero.
        strncpy(renderername, info.name, (size_t)size - 1);
        renderername[size - 1] = 0;
    }
    return b;
}

// Times the direct way: load the frame into the texture, stretch it over the window, present. The
// frame must have the width and height given at the start.
void zu_platform_benchsdlframe(void *bench, const void *rgb565)
{
    sdlbench *b = static_cast<sdlbench *>(bench);
    if (b == nullptr) return;
    // The row length in bytes, at two bytes for each RGB565 pixel.
    SDL_UpdateTexture(b->texture, nullptr, rgb565, b->width * 2);
    SDL_RenderCopy(b->renderer, b->texture, nullptr, nullptr);
    SDL_RenderPresent(b->renderer);
    // Reading a pixel back waits for the frame to be drawn.
    uint32_t pixel;
    SDL_Rect one = {0, 0, 1, 1};
    SDL_RenderReadPixels(b->renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
}

// Times the way through a layer: the frame goes into the layer first, and the layer is then drawn
// to the window. Compared with zu_platform_benchsdlframe it costs one more copy. Returns -1 when
// the layer cannot be made or drawn into.
int zu_platform_benchsdlframelayer(void *bench, const void *rgb565)
{
    sdlbench *b = static_cast<sdlbench *>(bench);
    if (b == nullptr) return -1;
    // Made once and kept for later frames, so only the first frame pays for it.
    if (b->layer == nullptr)
        b->layer =
            SDL_CreateTexture(b->renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_TARGET, b->width, b->height);
    if (b->layer == nullptr || SDL_SetRenderTarget(b->renderer, b->layer) != 0) return -1;
    SDL_UpdateTexture(b->texture, nullptr, rgb565, b->width * 2);
    SDL_RenderCopy(b->renderer, b->texture, nullptr, nullptr);
    // Null makes the window the target again, before the layer is drawn from.
    SDL_SetRenderTarget(b->renderer, nullptr);
    SDL_RenderCopy(b->renderer, b->layer, nullptr, nullptr);
    SDL_RenderPresent(b->renderer);
    uint32_t pixel;
    // One pixel is read back here too, so both ways are timed up to the same point.
    SDL_Rect one = {0, 0, 1, 1};
    SDL_RenderReadPixels(b->renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    return 0;
}

void zu_platform_benchsdlend(void *bench)
{
    sdlbench *b = static_cast<sdlbench *>(bench);
    if (b == nullptr) return;
    // Textures go before the renderer they belong to, and the renderer before its window. Each may
    // be null when the start failed halfway.
    if (b->layer != nullptr) SDL_DestroyTexture(b->layer);
    if (b->texture != nullptr) SDL_DestroyTexture(b->texture);
    if (b->renderer != nullptr) SDL_DestroyRenderer(b->renderer);
    if (b->window != nullptr) SDL_DestroyWindow(b->window);
    delete b;
    // Gives back the share taken at the start; SDL keeps running if a window still holds another.
    stopvideo();
}
