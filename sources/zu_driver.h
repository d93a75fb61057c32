// Velkoran Zu driver: the one boundary between the engine and the device.
// zu_driver.cpp holds the platform-independent life cycle; the device
// implementation of every other operation is zu_driver_iphone.cpp.
#pragma once

#include "zu_types.h"

// Native entry points handed to plug-in libraries: slot 0 is the library
// handle (0 for the host), slots 1 to 24 the argument and callback functions.
#define ZU_EXTERNPLUGIN_NBSLOT 25
struct zu_texternplugin {
    void *slot[ZU_EXTERNPLUGIN_NBSLOT];
};

// A tracked touch: the platform touch it holds (0 when the slot is free)
// and its last position, kept after the touch leaves.
#define ZU_DRIVER_NBTOUCH 4
struct tdrivertouch {
    int64_t touch;
    int32_t x;
    int32_t y;
};

// The driver's whole state. Later fields (present buffers, sound output,
// window, touches, hardware renderer) grow with the device implementation.
struct tdriver {
    zu_texternplugin *externplugin;
    tstr executablefilename;
    int32_t timer;       // smoothed frame time in milliseconds
    int32_t consolemode; // non-zero when the driver runs as a text console

    // Frame timer, present buffers and keyboard mode.
    int32_t timenow;         // time of day in ms at the last timer update (wraps)
    int32_t timebefore;      // the same at the update before
    void *presenttilebuffer; // one 256 x 256 RGB565 tile
    void *presentbuffer2;    // never made on the device; freed when present
    int32_t keyboardinstalled;

    // Window, view and drawing surface (platform objects).
    void *window;
    void *view;
    void *context;
    uint32_t colorrenderbuffer;
    uint32_t framebuffer;
    uint32_t depthrenderbuffer;
    int32_t backingwidth;
    int32_t backingheight;

    // Tracked touches in screen coordinates of the current mode.
    tdrivertouch touch[ZU_DRIVER_NBTOUCH];

    // Accelerometer: samples summed since the last read, and the sums that
    // read handed out.
    void *accelerometerdelegate;
    float accelerationx;
    float accelerationy;
    float accelerationz;
    int32_t accelerationcount;
    float lastaccelerationx;
    float lastaccelerationy;
    float lastaccelerationz;
};

extern tdriver ptr_tdriver;

// Life cycle.
zu_texternplugin *zu_driver_start(const char *commandline, int heapsize, const char *executablename);
int zu_driver_stop(zu_texternplugin *table);
zu_texternplugin *zu_driver_getexternplugin(void);
void zu_driver_setexternplugin(zu_texternplugin *table);
int zu_driver_install(int value);
int zu_driver_uninstall(int value);
int zu_driver_ginstalldriver(int value);
int zu_driver_startdriver(const char *executablename);
int zu_driver_stopdriver(void);
const char *zu_driver_getexecutablefilename(void);
[[noreturn]] void zu_driver_exit(void);
[[noreturn]] void zu_driver_exception(void);

// Memory: the only place the engine gets memory from the system. Every
// block lies below 4 GiB.
void *zu_driver_memalloc(uint32_t size);
void zu_driver_memdealloc(void *block);
void *zu_driver_memrealloc(void *block, uint32_t size);

// Console.
void zu_driver_printconsol(const char *text);
void zu_driver_messagebox(const char *text);
void zu_driver_inputconsol(const char *prompt, char *buffer);
int zu_driver_isconsolemode(void);

// Time.
int zu_driver_gettimer(void);
int zu_driver_getfasttimer(void);
void zu_driver_sleep(int ms);

// Block hooks: non-zero when the device did the job itself.
int zu_driver_dspfill(void *destination, int value, int count);
int zu_driver_dspmove(const void *source, void *destination, int length);

// Screen, present and input pump.
int zu_driver_screensetmode(int mode);
int zu_driver_screengetsizex(void);
int zu_driver_screengetsizey(void);
int zu_driver_screenflush2d(void);
int zu_driver_screenflush3d(void);
int zu_driver_readinput(void);
void zu_driver_updatetimer(void);
void zu_driver_readjoystick(void);
void zu_driver_readmouse(void);

// Keyboard.
int zu_driver_inkey(void);
void zu_driver_installkeyboard(void);
void zu_driver_uninstallkeyboard(void);

// The device shell's screen and input side, called by the device's start
// and stop: window, screen modes, view with its drawing surface, touch and
// key handling, accelerometer, key translation.
void zu_driver_startscreen(void);
void zu_driver_stopscreen(void);

// Machine queries and sound state the profiler reads.
float zu_driver_getznearlimit(void);
int zu_driver_soundgetstate(int voice);
