// Velkoran Zu kernel: the kernel's state record, the engine's identity,
// the engine's install and uninstall, the options store and the registry
// of script plug-ins.
#pragma once

#include "zu_sys.h"
#include "zu_types.h"

struct zu_twex;
struct zu_tbitmap;
struct zu_twbwindow;
struct zu_twinboxmenu;

// The engine's name and version text, which the kernel's install puts into
// the record.
#define ZU_VELKORAN_NAME "Velkoran Zu v2.0 alpha (v1.9.51.2010.03.16)"
// The version every stored object carries (the runtime's).
#define ZU_VELKORAN_VERSION ZU_SYS_VERSION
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
    // The authoring desktop. projectchanged asks the next pass for the full
    // refresh (sorted lists, menu bar, editor view).
    int32_t projectchanged;
    zu_twbwindow *leftwindow;   // "Leftmenu", null when not made
    zu_twbwindow *bottomwindow; // "Bottommenu", null when not made
    int32_t zoom;               // 0 narrow tree window, 1 wide
    zu_twinboxmenu *menubar;    // null outside the desktop
    int32_t treeshiftx;         // characters cut from the left of each row
    int32_t treefirstrow;       // first tree row shown
    int32_t treenbrow;          // rows counted by the last tree drawing
    // Heading expansion flags, 1 open, indexed by ZU_VELKORAN_TREE*.
    int32_t treeexpand[29];
};

// The tree headings in the order of their expansion flags.
enum {
    ZU_VELKORAN_TREEPROJECT, ZU_VELKORAN_TREEBASIC, ZU_VELKORAN_TREEBASE,
    ZU_VELKORAN_TREEBASENAME, ZU_VELKORAN_TREEBASEMATERIAL, ZU_VELKORAN_TREEBASESECTOR,
    ZU_VELKORAN_TREEBASEOBJECT, ZU_VELKORAN_TREEBASEPORTAL, ZU_VELKORAN_TREEBASEOCCLUDER,
    ZU_VELKORAN_TREEBASEACTOR, ZU_VELKORAN_TREEBASEMODEL, ZU_VELKORAN_TREEBASELIGHT,
    ZU_VELKORAN_TREEBASESHADOW, ZU_VELKORAN_TREEBASEBUNDLE, ZU_VELKORAN_TREEBASEBITMAP,
    ZU_VELKORAN_TREEBASEEVENTBOX, ZU_VELKORAN_TREEBASEPATH, ZU_VELKORAN_TREEBASEPATHFIND,
    ZU_VELKORAN_TREEWORLD, ZU_VELKORAN_TREEWORLDNAME, ZU_VELKORAN_TREEWORLDMATERIAL,
    ZU_VELKORAN_TREEWORLDSECTOR, ZU_VELKORAN_TREEWORLDOBJECT, ZU_VELKORAN_TREEWORLDPORTAL,
    ZU_VELKORAN_TREEWORLDOCCLUDER, ZU_VELKORAN_TREESCENE, ZU_VELKORAN_TREESCENENAME,
    ZU_VELKORAN_TREESCENEMATERIAL, ZU_VELKORAN_TREESCENEOBJECT, ZU_VELKORAN_TREENBHEADING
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
// 1 when the file's extension is one zu_velkoran_command opens (its table
// of viewers, editors, scripts, levels and projects), 0 otherwise.
int zu_velkoran_opens(const char *name);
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
// The authoring desktop: returns when the user confirms the quit question.
void zu_velkoran_main(void);
// Redraws the authoring desktop; forcerefresh also redraws the menu bar and
// the editor view.
void zu_velkoran_display(int forcerefresh);
// One pass's handling of the press on the tree window and its rows.
void zu_velkoran_managedesktop(void);
// The desktop's menu bar, built once per desktop run (the caller frees it).
zu_twinboxmenu *zu_velkoran_menubarcreate(void);
// Runs the entry of the menu bar whose code this is. 0: no entry matched (a
// separator, a title, -1, a child menu closed without a choice); 1: a command
// ran and projectchanged is set; 2: "Exit" was chosen, the quit question is
// the desktop's.
int zu_velkoran_menubarrun(int code);
zu_twex *zu_velkoran_getindexedplugin(int index);
zu_twex *zu_velkoran_getnamedplugin(const char *name);
void zu_velkoran_pluginload(void);
int zu_velkoran_pluginclose(void);
int zu_velkoran_pluginlaunch(const char *label, int32_t *d, float *f, void **a);
