// Velkoran Zu console text: the last lines printed with their colours, and
// the log file. Every module prints here, from the memory manager up; the
// window toolkit shows the lines and registers its console window, the
// driver's start hands over the file layer's writer for the log.
#pragma once

#include "zu_types.h"

#define ZU_WINBOX_CONSOLNBLINE 500
#define ZU_WINBOX_CONSOLWIDTH 70

// A console line's colour from 8-bit red, green and blue: the screen's
// RGB565, as the picture module converts a pixel.
inline int zu_console_color(int red, int green, int blue)
{
    return ((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3);
}

// The ring's blocks: the toolkit's install opens it empty (again on a
// second install), its uninstall frees it. Without them a line goes to
// the device's output and the log only.
void zu_console_install(void);
void zu_console_uninstall(void);
// Empties every line of the ring.
void zu_console_clear(void);

// The console's printing, named as scripts and callers know it: direct
// lines skip the log file.
void zu_winbox_printdirectconsol(const char *text, int color);
void zu_winbox_printcolorconsol(const char *text, int color);
void zu_winbox_printconsol(const char *text);
int zu_winbox_getconsolnbline(void);
int zu_winbox_getconsolline(int line, char *linestring, int *color);
// An error that stops a load or a save: in its colour on the console, on standard
// error, and the interactive console opened only where a person can close
// it (a reachable window, and a program that shows the console window:
// not a game host, see zu_winbox_setconsolwindow). Never waits otherwise.
void zu_winbox_consolerror(const char *text, int color);
// An error line in its colour on the console and on standard error, for
// whoever started the program even when no window shows; never waits.
void zu_winbox_printerror(const char *text, int color);
// A save that failed: "who error: "path" not saved: reason" in red on the
// console and on standard error, the reason being the system's for the
// last safe save (zu_file_getsaveerrno). -1, the saver's answer.
int zu_winbox_savefailed(const char *who, const char *path);

// The log file "console.log": append writes the text and a line end at
// the end of the named file and leaves the caller's file error as it was;
// kill removes the file. Set once by the driver's start.
typedef void (*zu_tconsolappend)(const char *name, const char *text);
typedef void (*zu_tconsolkill)(const char *name);
void zu_console_setlogfile(zu_tconsolappend append, zu_tconsolkill kill);
// The system's reason for the last failed safe save (an errno, 0 when the
// write itself failed), for zu_winbox_savefailed; set by the driver's start.
void zu_console_setsaveerror(int (*saveerrno)(void));
void zu_console_clearlog(void);

// The console window of the toolkit, while it is installed: show flashes
// it for one frame at x, y (-1 centres), wait shows the full-screen page
// until a click and answers whether the right button was the one held,
// open runs the interactive console after an error where a person can
// close it.
typedef void (*zu_tconsolshow)(int x, int y);
typedef int (*zu_tconsolwait)(void);
typedef void (*zu_tconsolopen)(void);
void zu_console_setwindow(zu_tconsolshow show, zu_tconsolwait wait, zu_tconsolopen open);
void zu_console_show(int x, int y);
int zu_console_wait(void);
