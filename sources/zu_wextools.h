// Velkoran Zu script tools: glue between compiled classes and the engine:
// binding every module's operations to a class, loading scripts, console
// prints for scripts and the report of failed engine calls.
#pragma once

#include "zu_types.h"

#include <utility>

struct zu_twex;

struct twextools {
    int32_t flags;       // bit 0: build without the standard header
    int32_t nberror;     // script errors counted since the flags were set
    int32_t includesize; // bytes in the include buffer
    uint8_t *include;    // expanded sources: lines ending in 10, no zero
    int32_t includeword; // cleared with the buffer; nothing reads it
    int32_t nbprint;     // console prints; every 8th shows the console
};

// Directives nest this deep at most: a deeper import or include is an
// error, as is one naming a file that is being read already.
#define ZU_WEXTOOLS_MAXDEPTH 32

extern twextools ptr_twextools;

int zu_wextools_install(void);
void zu_wextools_uninstall(void);
// Binds every module's script operations to the class; the class value 1
// fills the native callback registry instead; null does nothing.
void zu_wextools_ginstall(zu_twex *wexclass);
// Every module's installer on the class (or the registry), in binding
// order: the part of zu_wextools_ginstall that names the modules.
void zu_wextools_moduleginstall(zu_twex *wexclass);
// Every operation into the native callback registry.
void zu_wextools_registerplugincallback(void);
// A ".wex" source compiled (its imports and includes expanded), anything
// else loaded as a compiled class; bound; null when neither works.
zu_twex *zu_wextools_loadwex(const char *filename);
// A source compiled with the standard header, imports and includes
// expanded; every class of its link group bound. Null when missing or
// empty, or when it does not compile (the compiler printed why).
zu_twex *zu_wextools_compile(const char *filename);
// Source text already expanded (the include buffer) compiled the same way,
// the standard header loaded first when withheader is non-zero.
zu_twex *zu_wextools_compiletext(const void *text, int size, int withheader);
// One line of an open file from position: 0, or -1 at the end or when a
// read fails. A 10 byte ends it, 13 bytes go, at most 511 bytes are taken.
int zu_wextools_readline(int file, int size, char *text, int *position);
// The source with its import and include directives expanded, in a new
// block (the caller frees it); 0 and null when missing or empty.
void zu_wextools_readwex(const char *filename, int *size, void **block);
// The include buffer the build steps consume.
void zu_wextools_includewex(const char *filename);
void zu_wextools_includewph(const char *filename);
void zu_wextools_emptyinclude(void);
// Hands the compiler, for its error reports, the files and lines the
// include buffer's lines came from; forgets them.
void zu_wextools_addincludesources(void);
void zu_wextools_forgetincludesources(void);
// The header every script is compiled with, into the compiler's state.
void zu_wextools_loadstandardprecompiledheader(void);
void zu_wextools_setflag(int flag);
int zu_wextools_getnberrorfound(void);
void zu_wextools_print(const char *text);
void zu_wextools_printint(const char *text, int value);
void zu_wextools_printfloat(const char *text, float value);
void zu_wextools_printvoid(const char *text, void *value);
// Reports a failed engine call made from a script (null handle, buffer or
// class): five console lines naming the class, script line, file and line.
void zu_wextools_error(const char *file, int line);
// How many such reports were made since the program started.
int zu_wextools_getnbrunerror(void);
// The source file the reports of a module's script file name: the
// directory of `here` (the script file's __FILE__) and the module file's
// name, so moving wrappers into their own file changes no report.
template <size_t N, size_t M> struct zu_twexsourcefile {
    char text[N + M] = {};
    constexpr zu_twexsourcefile(const char (&here)[N], const char (&name)[M])
    {
        size_t dir = 0;
        for (size_t i = 0; i + 1 < N; i++)
            if (here[i] == '/') dir = i + 1;
        for (size_t i = 0; i < dir; i++) text[i] = here[i];
        for (size_t i = 0; i < M; i++) text[dir + i] = name[i];
    }
};
// The same text as an array of its own, for template arguments: those may
// point to whole objects only (clang before 18 refuses a member's address).
template <const auto &source, typename = std::make_index_sequence<sizeof source.text>> struct zu_twexsourcetext;
template <const auto &source, size_t... i> struct zu_twexsourcetext<source, std::index_sequence<i...>> {
    static constexpr char text[] = {source.text[i]...};
};
// The debugger the run loop asks in debug mode before an instruction it
// stops at: the answer code (zu_wex_tracestepinto ... or an address to run
// to). It opens the debugger window; in the text console it prints the
// state and the disassembly around the stop and lets the run go on. A hook
// set here answers instead (null restores that).
typedef int (*zu_twexdebugger)(zu_twex *wexclass, int address);
int zu_wextools_debugger(zu_twex *wexclass, int address);
void zu_wextools_setdebugger(zu_twexdebugger hook);

// The standard header carried by the program: a packed WPCH. Programs that
// carry none (the tools) leave both undefined.
extern const uint8_t zu_wextools_ghz[] __attribute__((weak));
extern const int32_t zu_wextools_ghzsize __attribute__((weak));

// Build steps and converters.
void zu_wextools_precompilewph(const char *target);
void zu_wextools_compilewex(const char *target);
void zu_wextools_linkwxx(const char *target, const char *source);
// The same with the source's bytes at hand (the source file need not
// exist; the line still names it).
void zu_wextools_linkwxxbytes(const char *target, const char *source, const void *bytes, int size);
// Only the lines linking size bytes of source into target prints, for a
// caller that joins the classes itself.
void zu_wextools_printlinkwxx(const char *target, const char *source, int size);
void zu_wextools_printwxxmemory(const char *name);
int zu_wextools_packwxz(const char *target, const char *source);
// The packed file that packwxz would make of the parts joined, named source,
// as a new block (null when nothing is packed) of *size bytes; prints the
// same line. target names an empty memory file, left holding the header.
// into may be a block such a call returned, of intosize bytes, for parts of
// the same sizes, with same[i] non-zero where part i holds the bytes it had
// then: when the program is stored unpacked and its header keeps its size,
// only the header and the other parts are written into it and it is
// returned; else it is left alone and a new block made.
uint8_t *zu_wextools_packwxzparts(const char *target, const char *source, const void *const *parts,
                                  const int *sizes, int count, int *size, uint8_t *into = nullptr,
                                  int intosize = 0, const uint8_t *same = nullptr);
int zu_wextools_packwxc(const char *target, const char *source, const char *password, int mode);
void zu_wextools_killfile(const char *name);
void zu_wextools_convertbintoc(const char *source, const char *target, const char *name);
void zu_wextools_convertbintowex(const char *source, const char *target, const char *name);

// Console commands: one command line ("help" lists them; any other line
// runs as a one-line Wex program). An empty line starts interactive mode
// in console mode (lines read after "> " until "exit"), else opens the
// console window.
void zu_wextools_command(const char *commandline);
// Text-console mode: the banner, then the program's command line opened by
// extension or run as a command ("--help" prints the usage). A name that
// looks like a file and cannot be opened is said so, never run as Wex.
void zu_wextools_main(void);
// Whether the last command or file of the console succeeded: 0, or 1 when
// it failed (did not compile, ended by a run-time error, could not be
// opened or was refused). The text console's exit status.
int zu_wextools_getstatus(void);
void zu_wextools_setstatus(int status);
// A failed command or file in one line: on standard error in the text
// console, in red on the engine console otherwise; the status becomes 1.
void zu_wextools_fail(const char *text);
// An operation that waits for a person (the desktop, the console itself)
// started from a console command would take the console's place, or start
// it again inside itself without end: while a command runs, it is refused
// with one line ("what: waits for a person; ...", status 1) and the result
// is 1; otherwise 0.
int zu_wextools_refuseinconsole(const char *what);
