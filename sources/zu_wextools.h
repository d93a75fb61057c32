// Velkoran Zu script tools: glue between compiled classes and the engine:
// binding every module's operations to a class, loading scripts, console
// prints for scripts and the report of failed engine calls.
#pragma once

#include "zu_types.h"

struct zu_twex;

struct twextools {
    int32_t flags;
    int32_t nberror; // script errors counted since the flags were set
    int32_t nbprint; // console prints; every 8th shows the console
};

extern twextools ptr_twextools;

int zu_wextools_install(void);
void zu_wextools_uninstall(void);
// Binds every module's script operations to the class; the class value 1
// fills the native callback registry instead; null does nothing.
void zu_wextools_ginstall(zu_twex *wexclass);
// A compiled class (".wxx", ".wxz", ".wxc" or any other name) loaded and
// bound; null when missing or not loadable, and for ".wex" sources, which
// need the compiler.
zu_twex *zu_wextools_loadwex(const char *filename);
void zu_wextools_setflag(int flag);
int zu_wextools_getnberrorfound(void);
void zu_wextools_print(const char *text);
void zu_wextools_printint(const char *text, int value);
void zu_wextools_printfloat(const char *text, float value);
void zu_wextools_printvoid(const char *text, void *value);
// Reports a failed engine call made from a script (null handle, buffer or
// class): five console lines naming the class, script line, file and line.
void zu_wextools_error(const char *file, int line);
// The debugger the run loop asks in debug mode before an instruction it
// stops at: the answer code (zu_wex_tracestepinto ... or an address to run
// to). Until the debugger window exists it prints the state dump and lets
// the run go on; a hook set here answers instead (null restores that).
typedef int (*zu_twexdebugger)(zu_twex *wexclass, int address);
int zu_wextools_debugger(zu_twex *wexclass, int address);
void zu_wextools_setdebugger(zu_twexdebugger hook);

// Console commands: one command line ("help" lists them; any other line
// runs as a one-line Wex program). An empty line starts interactive mode
// in console mode (lines read after "> " until "exit"), else opens the
// console window.
void zu_wextools_command(const char *commandline);
// Text-console mode: the banner, then the program's command line opened by
// extension or run as a command.
void zu_wextools_main(void);
