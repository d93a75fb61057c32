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

// The driver's whole state. Later fields (present buffers, sound output,
// window, touches, hardware renderer) grow with the device implementation.
struct tdriver {
    zu_texternplugin *externplugin;
    tstr executablefilename;
    int32_t timer;      // smoothed frame time in milliseconds
    int32_t consolemode; // non-zero when the driver runs as a text console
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
