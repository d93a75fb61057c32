// Velkoran Zu kernel: the kernel's state record, the engine's identity,
// the engine's install and uninstall, the options store and the registry
// of script plug-ins.
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_tbitmap;

// The engine's name and version text, which the kernel's install puts into
// the record.
#define ZU_VELKORAN_NAME "Velkoran Zu v2.0 alpha (v1.9.51.2010.03.16)"
// The version every stored object carries in its VERS chunk; readers
// compare it with their formats' thresholds.
#define ZU_VELKORAN_VERSION 6481
// Size of the pack the program carries inside itself.
#define ZU_VELKORAN_FILEBUFFERSIZE 281411
// Run modes of the install: keys no ordinary script result takes (large,
// odd, far from the small numbers and addresses scripts return). Any other
// mode is a normal start.
#define ZU_VELKORAN_EMBEDDEDGAME 0x6B5A3D27
#define ZU_VELKORAN_DIRECTSTART 0x6B5A3E49
// The maker's notice in the banner and the web address on the splash.
#define ZU_VELKORAN_COPYRIGHT "(c) The Velkoran Zu developers"
#define ZU_VELKORAN_WEBADDRESS "velkoranzu.example"
// Entries the options store is laid down with.
#define ZU_VELKORAN_NBOPTION 57

struct tvelkoran {
    tstr name;             // empty before the kernel's install
    tstr startupdirectory; // current directory when the install began
    // The loaded script plug-ins in insertion order; null while none.
    int32_t nbplugin;
    zu_twex **plugin;
};

extern tvelkoran ptr_tvelkoran;

// The pack the program carries inside itself (skin pictures and fonts). The
// build makes it and links it into every program; the tools that make it
// link a block of zeros instead, which no pack reader takes for a pack.
extern const uint8_t zu_velkoran_filebuffer[ZU_VELKORAN_FILEBUFFERSIZE];

int zu_velkoran_ginstall(zu_twex *wexclass);
// 1 when the engine is up and the caller goes on, 0 when the start-up
// script's main label asked the program to end.
int zu_velkoran_install(int mode);
void zu_velkoran_uninstall(void);
void zu_velkoran_updateoption(void);
void zu_velkoran_option(void);
void zu_velkoran_installeng3d(int flags);
void zu_velkoran_uninstalleng3d(void);
// The splash screen over a picture sized to the screen: fade in, the name
// and web address, hold. The picture stays the caller's.
void zu_velkoran_splashscreen(zu_tbitmap *picture);
// Observer of the install: called with the name of each module install or
// uninstall operation (and of each screen flush of the splash) right before
// the kernel calls it; null, the default, observes nothing.
void zu_velkoran_settrace(void (*trace)(const char *step));
char *zu_velkoran_getname(void);
int zu_velkoran_getversion(void);
char *zu_velkoran_getstartupdirectory(void);
const void *zu_velkoran_getfilebufferpointer(void);
int zu_velkoran_getfilebuffersize(void);
// Tools. The command opens a file by its extension: 1 when a viewer or
// editor ran, 0 otherwise. The others ask through the toolkit's dialogs.
int zu_velkoran_command(const char *commandline);
zu_twex *zu_velkoran_loadwex(void);
void zu_velkoran_runwex(const char *label, int32_t *d, float *f, void **a);
int zu_velkoran_extractfilevirtual(void);
int zu_velkoran_attachfilevirtual(void);
int zu_velkoran_packfile(void);
int zu_velkoran_unpackfile(void);
void zu_velkoran_benchmark(void);
// The tools' script bindings; part of zu_velkoran_ginstall.
void zu_velkoran_toolsginstall(zu_twex *wexclass);
void zu_velkoran_insertplugin(zu_twex *wexclass);
void zu_velkoran_deleteplugin(int index);
int zu_velkoran_getnbplugin(void);
// Redraws the authoring desktop; forcerefresh also redraws the editor view.
void zu_velkoran_display(int forcerefresh);
zu_twex *zu_velkoran_getindexedplugin(int index);
zu_twex *zu_velkoran_getnamedplugin(const char *name);
void zu_velkoran_pluginload(void);
int zu_velkoran_pluginclose(void);
int zu_velkoran_pluginlaunch(const char *label, int32_t *d, float *f, void **a);
