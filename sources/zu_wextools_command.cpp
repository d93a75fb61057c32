// Velkoran Zu script tools: the console command interpreter and the
// text-console mode. A line that is no command runs as a one-line Wex
// program.
#include "zu_wextools.h"

#include "zu_driver.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_wex.h"
#include "zu_winbox.h"

#include <cstdio>
#include <cstring>

namespace {

const char *const helptext[] = {
    "Usage",
    "-----",
    "Usage 1: compil -> Enter interactive mode.",
    "Usage 2: compil filename.wex -> Execute a Wex file.",
    "Usage 3: compil command -> Execute a command.",
    "",
    "Commands",
    "--------",
    "help -> This help.",
    "exit -> Exit interactive mode.",
    "echo \"Text\" -> Print a text.",
    "uname -> Print Velkoran Zu version.",
    "pwd -> Print current directory.",
    "cd \"dirname\" -> Change current directory.",
    "ls -> Print current directory.",
    "mkdir \"dirname\" -> Create a new directory.",
    "rmdir \"dirname\" -> Delete a directory.",
    "mk \"filename\" -> Create a new empty file.",
    "rm \"filename\" -> Delete a file.",
    "exec \"filename\",\"arguments\" -> Execute an executable process without waiting it.",
    "run \"filename\",\"arguments\" -> Run an executable process and wait while not terminated.",
    "open \"filename\" -> Open and process a file.",
    "other -> Execute an Velkoran Zu Wex command.",
};

// Width a listed name is padded to before its tag.
const int LISTWIDTH = 59;

void print(const char *text) { zu_winbox_printconsol(text); }

void printlabelled(const char *label, const char *value)
{
    tstr line;
    snprintf(line, sizeof line, "%s%.480s", label, value);
    print(line);
}

void printhex(const char *label, int value)
{
    tstr line;
    zu_str_copy(line, label);
    zu_str_appendhex(line, value);
    print(line);
}

void uname()
{
    print(zu_velkoran_getname());
    printlabelled("Machine name: ", zu_driver_getmachinename());
    tstr id = "";
    zu_driver_gethardwareserial(id);
    printlabelled("Hardware id: ", id);
    int date = 0, time = 0;
    zu_driver_getdate(&date, &time);
    printhex("Date: ", date);
    printhex("Time: ", time);
}

void pwd()
{
    tstr volume = "", directory = "", line;
    zu_file_getcurrentvolume(volume);
    zu_file_getcurrentdirectory(directory);
    snprintf(line, sizeof line, "%.250s:%.250s", volume, directory);
    print(line);
}

// A listed name: padded with blanks to the width (at least one), then the
// tag.
void listline(const char *name, const char *tag)
{
    tstr line;
    int n = (int)strnlen(name, 400);
    int pad = n < LISTWIDTH ? LISTWIDTH - n : 1;
    snprintf(line, sizeof line, "%.400s%*s%.60s", name, pad, "", tag);
    print(line);
}

void ls()
{
    tstr name;
    for (zu_file_getfirstvolume(name); name[0] != 0; zu_file_getnextvolume(name))
        listline(name, "<vol>");
    zu_file_closegetvolume();
    for (zu_file_getfirstdirectory(name); name[0] != 0; zu_file_getnextdirectory(name))
        listline(name, "<dir>");
    zu_file_closegetdirectory();
    for (zu_file_getfirstfile(name); name[0] != 0; zu_file_getnextfile(name)) {
        char size[16];
        zu_str_inttodec(size, zu_file_getsize(name));
        listline(name, size);
    }
    zu_file_closegetfile();
}

void mk(const char *name)
{
    zu_file_kill(name);
    int file = -1;
    zu_file_open(name, &file, 0);
    zu_file_close(file);
}

// The line as a Wex source of its own: compiled, run from address 0 and
// freed with its link group.
void runline(const char *line)
{
    tstr name;
    zu_sys_getfiletmp(name);
    zu_filememory_directinstall(name, line, (int)strnlen(line, ZU_STRSIZE - 1));
    zu_twex *c = zu_wextools_compile(name);
    zu_filememory_uninstall(name);
    if (c == nullptr) return;
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    zu_wex_freelink(c);
}

// One command; 1 when it was "exit".
int interpret(const char *text)
{
    tstr line, command = "", first = "", second = "";
    zu_str_copy(line, text);
    zu_wex_getfield(command, line, 0);
    zu_wex_getfield(first, line, 1);
    zu_wex_getfield(second, line, 2);
    if (command[0] == 0) return 0;
    if (zu_str_cmpcase(command, "exit") == 0) return 1;
    if (zu_str_cmpcase(command, "help") == 0) {
        for (const char *h : helptext)
            print(h);
    } else if (zu_str_cmpcase(command, "echo") == 0) {
        print(first);
    } else if (zu_str_cmpcase(command, "uname") == 0) {
        uname();
    } else if (zu_str_cmpcase(command, "pwd") == 0) {
        pwd();
    } else if (zu_str_cmpcase(command, "cd") == 0) {
        zu_file_setcurrentdirectory(first);
    } else if (zu_str_cmpcase(command, "ls") == 0) {
        ls();
    } else if (zu_str_cmpcase(command, "mkdir") == 0) {
        zu_file_createdirectory(first);
    } else if (zu_str_cmpcase(command, "rmdir") == 0) {
        zu_file_deletedirectory(first);
    } else if (zu_str_cmpcase(command, "mk") == 0) {
        mk(first);
    } else if (zu_str_cmpcase(command, "rm") == 0) {
        zu_file_kill(first);
    } else if (zu_str_cmpcase(command, "exec") == 0) {
        zu_driver_execute(first, second);
    } else if (zu_str_cmpcase(command, "run") == 0) {
        zu_driver_run(first, second);
    } else if (zu_str_cmpcase(command, "open") == 0) {
        // Quoted, so that a name with blanks stays field 0.
        tstr quoted;
        snprintf(quoted, sizeof quoted, "\"%.500s\"", first);
        zu_velkoran_command(quoted);
    } else {
        runline(line);
    }
    return 0;
}

} // namespace

void zu_wextools_command(const char *commandline)
{
    tstr line = "";
    if (commandline != nullptr) zu_str_copy(line, commandline);
    if (interpret(line) == 1 || line[0] != 0) return;
    if (!zu_driver_isconsolemode()) {
        zu_winbox_consol(-1, -1);
        return;
    }
    tstr input;
    do
        zu_driver_inputconsol("> ", input);
    while (interpret(input) == 0);
}

void zu_wextools_main(void)
{
    print("");
    print("Velkoran Zu compiler");
    tstr line;
    snprintf(line, sizeof line, "%.300s - %.100s - %s - %s", zu_velkoran_getname(), zu_driver_getmachinename(),
             __DATE__, __TIME__);
    print(line);
    print("");
    tstr commandline = "";
    zu_str_copy(commandline, zu_sys_getcommandline());
    if (zu_velkoran_command(commandline) == 0) zu_wextools_command(commandline);
}
