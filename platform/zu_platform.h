// The device stand-in: what the device implementation of the driver expects
// of the platform, on SDL2 and POSIX. Only platform/ includes SDL; the engine
// sees this interface alone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Memory mapped below 4 GiB, zero-filled, or null when none is left.
void *zu_platform_maplow(size_t size);
void zu_platform_unmaplow(void *address, size_t size);
// Faults in, in one go, the whole pages of a mapped range about to be
// written; nothing when the system cannot (the writes fault them in).
void zu_platform_preparelow(void *address, size_t size);

// Runs entry(argument) on a new thread whose stack lies below 4 GiB and
// waits for it; returns what entry returned, or -1 when no thread could be
// made. The process's own main thread only does this.
int zu_platform_runthread(int (*entry)(void *), void *argument, size_t stacksize);

// Starts entry(argument) on a detached thread with a stack below 4 GiB.
// Returns 0, or -1 when no thread could be made.
int zu_platform_startthread(void (*entry)(void *), void *argument, size_t stacksize);

// The machine name (uname), at most size - 1 characters.
void zu_platform_machinename(char *name, size_t size);

// ---------------------------------------------------------------------------
// Application: the process's main loop and its delegate, as the device runs
// an application.

struct zu_tplatformapplication {
    void (*didfinishlaunching)(void); // once, on the application's main thread
    void (*willterminate)(void);      // when the main loop ends
};

// Runs the application. First takes the host's own options out of the
// argument vector (--resources DIR, --screen WxH, --documents DIR), then, on
// the application's main thread (a thread whose stack lies below 4 GiB; the
// process's own main thread only waits for it), calls didfinishlaunching
// and runs the calls scheduled with zu_platform_performonmainthread in
// order until none is left, then willterminate. Returns 0, -1 when no
// thread could be made, or 2 when an option lacks its value or --screen is
// not WxH (said on standard error with the usage; nothing runs).
int zu_platform_applicationmain(int *argc, char **argv, const zu_tplatformapplication *delegate);

// Schedules function(argument) on the application's main thread without
// waiting for it.
void zu_platform_performonmainthread(void (*function)(void *), void *argument);

// The application's resource folder: the folder given with --resources,
// else the folder of the executable, which holds its bundled data.
void zu_platform_getresourcedirectory(char *path, size_t size);

// The documents folder given with --documents, or the empty string.
void zu_platform_getdocumentsoption(char *path, size_t size);

// ---------------------------------------------------------------------------
// Quitting. Closing the window, or SIGTERM or SIGINT once caught, asks the
// application to end. The request is answered on the engine's main thread
// at the next turn of the event loop (zu_platform_runloop), or by whoever
// calls zu_platform_quit: the quit handler takes the engine down in order,
// then the process ends with status 0 for the window, 128 + the signal
// number for a signal. A second signal while the first is being answered
// ends the process at once.

// Catches SIGTERM and SIGINT from now on, and ignores SIGXFSZ (a write past
// the file-size limit then fails with its error, which the saver reports).
// Only programs that answer the request call it: the host's entry point
// and the tools' harness.
void zu_platform_catchsignals(void);
// Run once before the process ends for a quit; null for none.
void zu_platform_setquithandler(void (*handler)(void));
// A word raised to 1 whenever a quit is asked for (at once when one was
// already), for loops that pump no events to test cheaply; null for none.
void zu_platform_setquitflag(std::atomic<int> *flag);
// Large blocks the C library frees stay with the process instead of going
// back to the system, so a pass repeated at one size faults nothing in.
void zu_platform_keepfreedmemory(void);
// The window was closed.
void zu_platform_requestquit(void);
// A fatal error is being reported: the process ends in failure whatever
// happens now. A closed window then ends it with status 1 (a signal still
// with 128 + its number), and a quit no longer runs the quit handler.
void zu_platform_setfatal(void);
int zu_platform_isfatal(void);
// The exit status of the quit asked for, or -1 while none was.
int zu_platform_getquitstatus(void);
// When a quit was asked for: runs the quit handler, then ends the process
// with the quit's status. Otherwise, or while the handler runs, returns.
void zu_platform_quit(void);

// ---------------------------------------------------------------------------
// Device stand-in: window, drawing surface, event loop, touches,
// accelerometer, keys and time. Everything here runs on the engine's main
// thread; events reach the handlers only inside zu_platform_runloop.

// The device's screen bounds in points: 320 x 480 (portrait) unless set.
void zu_platform_setscreenbounds(int width, int height);
void zu_platform_getscreenbounds(int *width, int *height);

// A window with the screen bounds (scaled up to fit a desktop), or null;
// then the reason is zu_platform_windowerror().
void *zu_platform_windowcreate(void);
const char *zu_platform_windowerror(void);
// 1 when a user can see and click the window: it exists and shows on a
// display, not through SDL's offscreen or dummy video driver.
int zu_platform_windowreachable(void);
void zu_platform_windowshow(void *window);
void zu_platform_windowdestroy(void *window);

// OpenGL ES 1.1 drawing context of a window, or null. Making null current
// clears the current context.
void *zu_platform_contextcreate(void *window);
int zu_platform_contextmakecurrent(void *context);
void zu_platform_contextdestroy(void *context);

// Drawing surface of the current context: a framebuffer with an RGB565
// colour renderbuffer of the window's backing size and a 24-bit depth
// renderbuffer. Returns 0 when the framebuffer is complete.
int zu_platform_framebuffercreate(uint32_t *colorrenderbuffer, uint32_t *framebuffer, uint32_t *depthrenderbuffer,
                                  int *width, int *height);
void zu_platform_framebufferdestroy(uint32_t colorrenderbuffer, uint32_t framebuffer, uint32_t depthrenderbuffer);

// Shows the colour renderbuffer in the window. turned: the picture was
// drawn a quarter turn round (landscape); the window then shows it upright
// and maps pointer positions back.
void zu_platform_presentrenderbuffer(void *context, uint32_t colorrenderbuffer, int turned);

// The 2D present on the current context: begin sets the state, matrices
// and viewport for a sizex x sizey screen (turned: a quarter turn) and
// returns a fresh texture; piece uploads one 256 x 256 RGB565 tile and
// draws its pw x ph top-left part at px, py; end deletes the texture.
uint32_t zu_platform_present2dbegin(int turned, int sizex, int sizey);
void zu_platform_present2dpiece(uint32_t texture, const void *tile, int px, int py, int pw, int ph);
void zu_platform_present2dend(uint32_t texture);

// Events. A touch is a platform object with an identity that is never
// reused and a location in view points (portrait, origin top left).
struct zu_tplatformtouch {
    int64_t id;
    float x;
    float y;
};

enum {
    ZU_PLATFORM_TOUCHBEGAN = 0,
    ZU_PLATFORM_TOUCHMOVED = 1,
    ZU_PLATFORM_TOUCHENDED = 2,
    ZU_PLATFORM_TOUCHCANCELLED = 3,
};

struct zu_tplatformhandlers {
    void (*touches)(int phase, const zu_tplatformtouch *touches, int count);
    void (*accelerate)(float x, float y, float z); // one sample, in g
    void (*key)(int scancode, int down);           // PC scan code (set 1)
};

void zu_platform_sethandlers(const zu_tplatformhandlers *handlers);

// Turns the event loop: waits at most seconds for something to handle and
// handles it; seconds <= 0 handles what is pending without waiting.
// Returns 1 when it handled a source, 0 when it ran out of time.
int zu_platform_runloop(double seconds);

// The desktop mouse beside the touches (its left button is a touch): the
// pointer in view points, the right and middle buttons (1 held), and the
// wheel's steps since the last call (positive away from the user).
void zu_platform_getmouse(int *x, int *y, int *right, int *middle);
int zu_platform_getwheel(void);

// The next typed character as an engine character code, 0 for none.
int zu_platform_getcharacter(void);

// Time of day and sleep.
void zu_platform_timeofday(int64_t *seconds, int32_t *microseconds);
void zu_platform_sleep(int milliseconds);

// ---------------------------------------------------------------------------
// Audio output: the device's one output unit, pulled by a render callback
// on SDL's audio thread in slices of 256 frames. As on the device it stays
// open once made, for the life of the process; stopping only pauses it.

// Fills buffer with bytes of output; returns 0.
typedef int (*zu_tplatformrender)(void *context, void *buffer, int bytes);

// The output unit, made on first use; null when there is no audio output.
void *zu_platform_audiofind(void);
// Opens the unit with the stream format (rate in Hz, 1 or 2 channels of 8
// or 16-bit signed samples) and the render callback; the unit starts
// stopped. Returns 0, or -1 when the output refuses the format.
int zu_platform_audioinitialize(void *unit, int rate, int channels, int bits, zu_tplatformrender render, void *context);
// The output's sample rate, 0 while the unit is not open.
int zu_platform_audiogetrate(void *unit);
// Starts pulling; 0, or -1 when the unit is not open.
int zu_platform_audiostart(void *unit);
// Stops pulling: once it returns the render callback is not running and is
// not called again before the next start.
void zu_platform_audiostop(void *unit);
// Closes the unit's output (after a failed configuration).
void zu_platform_audiouninitialize(void *unit);

// ---------------------------------------------------------------------------
// For tests and benchmarks: a clock that moves only when told (and by
// sleeps), injected input, the presented picture read back.

void zu_platform_testclock(int manual, int64_t microseconds);
// The user closes the window at the given turn of the event loop from now
// (1: the next one).
void zu_platform_testclose(int turns);
void zu_platform_teststep(int milliseconds);
// Pointer and finger positions are window points in the orientation the
// window shows; phases as for touches (down, move, up).
void zu_platform_testmouse(int phase, int x, int y);
void zu_platform_testfinger(int phase, int64_t finger, int x, int y);
// key: USB HID usage code (4 = A, 0x29 = escape, 0x4F..0x52 = arrows).
void zu_platform_testkey(int usage, int down);
// The keyboard as SDL reports it to the window with the keyboard focus (the
// main window when none has it): the whole key event, its key code, the
// modifiers held and the time, and for a held key the repeats that follow
// the first press (repeat 1).
void zu_platform_testkeyboard(int usage, int down, int repeat);
// Presses (down 1) or releases mouse button 1 left, 2 middle or 3 right at
// a window point, as the mouse does; turns the wheel by steps.
void zu_platform_testbutton(int button, int down, int x, int y);
void zu_platform_testwheel(int steps);
// Called after every turn of the event loop with what it handled (null:
// none): 1 an event, 2 only an accelerometer sample (which the clock brings
// whatever anyone does), 0 nothing. Lets a test see a wait that gets no
// input.
void zu_platform_testturnhook(void (*hook)(int handled));
void zu_platform_testtext(const char *text);
// Forces the device's tilt (in g) while enabled.
void zu_platform_testtilt(int enable, float x, float y, float z);
// The picture the window shows (upright, top row first), RGBA, or the
// colour renderbuffer as the device holds it (portrait, top row first).
// Return 0 with the size, -1 when nothing can be read or out is too small.
int zu_platform_testreadwindow(uint8_t *rgba, int capacity, int *width, int *height);
int zu_platform_testreadrenderbuffer(uint8_t *rgba, int capacity, int *width, int *height);
// The pieces of the last 2D present: position, size, texture extent.
struct zu_tplatformpiece {
    int px, py, pw, ph;
    float s, t;
};
int zu_platform_testgetpieces(zu_tplatformpiece *pieces, int capacity);
// Waits until the GL work issued so far is done.
void zu_platform_testfinish(void);
// Draws texture name of the current context, its whole extent, onto the
// size x size square of the drawing surface whose top-left corner is x, y
// (surface points, top row first), texture row 0 at the top, replacing the
// colour, without depth test, blending or dither; sampled nearest, or
// nearest within the nearest mip level when mipmapped. The GL state it
// touches is restored. -1 without a drawing surface.
int zu_platform_testdrawtexture(uint32_t texture, int x, int y, int size, int mipmapped);
// While disabled, windows are made without a GL drawing surface, as on a
// device whose drawing context cannot be made: cheap to make, and touches,
// keys and tilt still arrive. Enabled unless a test disables it.
void zu_platform_testsurface(int enable);
// Makes the window count as reachable by a user (1) or not (0) whatever
// it is; -1 goes back to the truth.
void zu_platform_testreachable(int reachable);
// Delivers a set of touches (view points) with one phase at the next turn
// of the event loop, as the device hands a set to the view.
void zu_platform_testtouches(int phase, const zu_tplatformtouch *touches, int count);
// Closes the output unit for good: the next find opens the output anew
// (reading SDL_AUDIODRIVER again), and a disk output file is complete.
void zu_platform_testaudioclose(void);
// The audio thread waits ms inside every render call before the callback.
void zu_platform_testaudiodelay(int ms);
// Render calls completed so far; running is 1 while one is in progress.
int zu_platform_testaudiocalls(int *running);

// For benchmarks: a plain SDL window and renderer showing an RGB565
// picture through a streaming texture, the usual way to present a
// software screen with SDL. frame uploads, draws, presents and waits.
void *zu_platform_benchsdlbegin(int width, int height, char *renderername, int size);
void zu_platform_benchsdlframe(void *bench, const void *rgb565);
// The same picture the way the device shows its screen: drawn into a layer
// (a target texture of the screen's size) and the layer into the window,
// then presented; -1 when SDL has no target textures.
int zu_platform_benchsdlframelayer(void *bench, const void *rgb565);
void zu_platform_benchsdlend(void *bench);
// For benchmarks: SDL's software blit of a picture (8, 16 or 32 bits; an
// 8-bit one with 256 RGB triplets as palette, a 32-bit one blended by its
// alpha) onto an RGB565 screen, both over the caller's pixels. frame copies
// once, stretched to the whole screen when scaled (2: by SDL_SoftStretch
// itself, nearest pixels between equal formats). begin answers null for
// another depth.
void *zu_platform_benchblitbegin(void *pixels, int width, int height, int bits, const uint8_t *palette, void *screen,
                                 int screenwidth, int screenheight);
void zu_platform_benchblitframe(void *bench, int scaled);
// Copies the width x height block at sx, sy of the picture to dx, dy.
void zu_platform_benchblitrect(void *bench, int sx, int sy, int width, int height, int dx, int dy);
void zu_platform_benchblitend(void *bench);
// For benchmarks: SDL's own mix of bytes of 16-bit signed native samples
// from source into destination at volume 0 to 128, clamped.
void zu_platform_benchmixaudio(void *destination, const void *source, int bytes, int volume);

// For tests and benchmarks: Mesa drawing camera-space triangles through GL
// ES 1.1 into its own RGB565 colour and 24-bit depth framebuffer (depth
// test less-or-equal, no dither), as a reference for the software
// rasteriser. threads > 0 limits llvmpipe's threads (set before the first
// GL display of the process). Null when no GL ES 1.1 context can be made.
void *zu_platform_glrefbegin(int width, int height, int threads);
// Camera (x, y, z) lands on window (centre x + x / (z pixelsize), centre y +
// y / (z pixelsize)), y downwards, sampled on pixel edges as the software
// fill does.
void zu_platform_glrefprojection(void *ref, float centrex, float centrey, float pixelsize, float znear, float zfar);
// A square RGB565 texture (nearest, repeat), modulated by the colours.
void zu_platform_glreftexture(void *ref, const uint16_t *rgb565, int size);
void zu_platform_glrefclear(void *ref, int red, int green, int blue);
// Colours 0..255, texture coordinates in repeats.
struct zu_tplatformglvertex {
    float x, y, z;
    float red, green, blue;
    float u, v;
};
enum { ZU_PLATFORM_GLREFFLAT = 0, ZU_PLATFORM_GLREFSMOOTH = 1, ZU_PLATFORM_GLREFTEXTURED = 2 };
// Triangles, count vertices; mode flat (last vertex's colour), smooth or textured.
void zu_platform_glrefdraw(void *ref, const zu_tplatformglvertex *vertices, int count, int mode);
void zu_platform_glreffinish(void *ref);
// The colour buffer, top row first.
int zu_platform_glrefread(void *ref, uint16_t *rgb565);
void zu_platform_glrefend(void *ref);

// For benchmarks: SDL's software blit of glyph rectangles from an ARGB8888
// atlas (pixels as 32-bit words 0xAARRGGBB) onto an RGB565 screen, with
// colour modulation and blending. Each rectangle is six ints: source x, y,
// width, height, destination x, y.
void *zu_platform_benchglyphbegin(const uint32_t *atlas, int width, int height, void *screen, int screenwidth,
                                  int screenheight);
void zu_platform_benchglyphframe(void *bench, const int *rects, int count, int alpha, int red, int green, int blue);
// Fills rectangles (x, y, w, h each) of the screen with one colour.
void zu_platform_benchglyphfill(void *bench, const int *rects, int count, int red, int green, int blue);
void zu_platform_benchglyphend(void *bench);
// For benchmarks: SDL's software renderer drawing shapes into an RGB565
// screen over the caller's pixels: lines from x, y to x2, y2 (opaque),
// boxes at x, y of x2 by y2 (blended below alpha 255), and glyphs, the x2
// by y2 cell at sx, sy of an ARGB8888 atlas (0xAARRGGBB words) put at x, y,
// modulated by red, green, blue and blended by the atlas's alpha. begin
// answers null when SDL cannot make the renderer; frame draws the list
// once and waits for it.
enum { ZU_PLATFORM_BENCHLINE = 0, ZU_PLATFORM_BENCHBOX = 1, ZU_PLATFORM_BENCHGLYPH = 2 };
struct zu_tplatformbenchshape {
    int32_t kind;
    uint8_t alpha, red, green, blue;
    float x, y, x2, y2;
    int32_t sx, sy;
};
void *zu_platform_benchrenderbegin(void *screen, int width, int height, const uint32_t *atlas, int atlaswidth,
                                   int atlasheight);
void zu_platform_benchrenderframe(void *bench, const zu_tplatformbenchshape *shapes, int count);
void zu_platform_benchrenderend(void *bench);
// For benchmarks: Mesa's OpenGL ES vertex and clip stage drawing the given
// camera-space triangles (9 floats each) through a frustum of half height
// fovy at depth 1, into a 1 x 1 scissor box. begin answers null without a
// GL context; frame draws them all once and waits.
void *zu_platform_benchglbegin(const float *xyz, int nbtriangle, float fovy, float aspect);
void zu_platform_benchglframe(void *bench);
void zu_platform_benchglend(void *bench);
// For benchmarks: Mesa's vertex, clip and cull stage drawing objects whose
// object-space triangles (nbvertex vertices of 3 floats) lie in one vertex
// buffer, with the engine's projection (screen centre, size of a pixel at
// depth 1, near plane 1) into a 1 x 1 scissor box. A frame takes, per
// object, its first vertex and vertex count (ranges) and its column-major
// model-view matrix into GL's eye space (16 floats); it draws them all and
// waits. begin sets LP_NUM_THREADS=1 (heeded when it opens the process's
// first display) and answers null without a GL context.
void *zu_platform_benchglscenebegin(const float *xyz, int nbvertex, int width, int height, float centrex,
                                    float centrey, float pixelsize, float zfar);
void zu_platform_benchglsceneframe(void *bench, const int *ranges, const float *modelview, int nbobject);
void zu_platform_benchglsceneend(void *bench);
// For benchmarks, on the current context with its projection, viewport and
// depth state as they are: triangles in one static vertex buffer per
// material (world-space positions and RGBA bytes), drawn smooth-shaded
// under one model-view matrix (16 floats, column-major) with back faces
// culled (counter-clockwise in front), untextured. frame draws every
// buffer once, waits, and leaves culling off and the array buffer unbound.
struct zu_tplatformbenchglvertex {
    float x, y, z;
    uint8_t rgba[4];
};
void *zu_platform_benchglbuffersbegin(const zu_tplatformbenchglvertex *const *vertices, const int *counts,
                                      int nbbuffer);
void zu_platform_benchglbuffersframe(void *bench, const float *modelview);
void zu_platform_benchglbuffersend(void *bench);
// For benchmarks: Mesa's fixed-function vertex lighting (one positional
// light of the given diffuse colour, 0..1 per channel, with linear
// attenuation 1 / radius) of nbvertex camera-space points with normals,
// drawn as points into a 1 x 1 scissor box. begin sets LP_NUM_THREADS=1
// and answers null without a GL context; frame lights and draws them all
// once and waits.
void *zu_platform_benchgllightbegin(const float *xyz, const float *normals, int nbvertex, const float *light,
                                    float radius, const float *colour);
void zu_platform_benchgllightframe(void *bench);
void zu_platform_benchgllightend(void *bench);
// For benchmarks (platform/bench): Irrlicht's software renderer (burnings 0)
// or Burning's Video (1) on its console device at width x height, with a
// projection matrix in Irrlicht's layout. probe is a triangle (9 floats)
// that faces the engine's camera under probeview: begin finds from it which
// way round Irrlicht keeps the faces the engine keeps, and answers null when
// it cannot tell or has no device. Objects are meshes of points (3 floats),
// point colours (red, green, blue bytes) and triangles (3 point indices) at
// a position; a frame sets the view (16 floats, Irrlicht's layout), clears
// colour and depth and draws every object the scene manager keeps, without
// presenting. drawn counts the last frame's pixels that are not black.
void *zu_platform_benchirrbegin(int burnings, int width, int height, const float *projection,
                                const float *probeview, const float *probe);
void zu_platform_benchirrobject(void *bench, float x, float y, float z, const float *xyz, const uint8_t *rgb,
                                int nbpoint, const int *triangles, int nbtriangle);
// One mesh of a whole level in world space as an octree scene node, which
// culls its nodes against the view frustum.
void zu_platform_benchirroctree(void *bench, const float *xyz, const uint8_t *rgb, int nbpoint, const int *triangles,
                                int nbtriangle);
void zu_platform_benchirrframe(void *bench, const float *view);
int zu_platform_benchirrdrawn(void *bench);
void zu_platform_benchirrend(void *bench);
// For benchmarks (platform/bench, linked into the benchmark program only):
// SDL's reader of a picture file in memory, kind 0 BMP (SDL_LoadBMP), 1 TGA
// (SDL2_image); the pixel count of what it read, or -1.
int zu_platform_benchloadimage(const void *data, int size, int kind);
// For the hardware renderer's tests, on the current context: a size x size
// RGB565 texture with its first levels one after the other in rgb565
// (repeat, filters left at GL's defaults), and its deletion.
uint32_t zu_platform_testtexture(const uint16_t *rgb565, int size, int levels);
void zu_platform_testdeletetexture(uint32_t name);
// For benchmarks, on the current context with its state as it is: count
// vertices of nine floats (x, y, z, red, green, blue, alpha, u, v) drawn as
// triangles from the caller's array.
void zu_platform_benchgldrawarray(const float *vertices, int count);
