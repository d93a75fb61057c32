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

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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

// Whether the last command or file succeeded: 0, or 1 when it failed.
int status = 0;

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

// Console commands being run: a command may run a script that runs one
// again.
int running = 0;

// A failed command in one line: the command, the name and why.
void failed(const char *command, const char *name, const char *why)
{
    tstr line;
    snprintf(line, sizeof line, "%s: %.400s: %.90s", command, name, why);
    zu_wextools_fail(line);
}

// A command given without the name it works on.
bool unnamed(const char *command, const char *name, const char *usage)
{
    if (name[0] != 0) return false;
    tstr line;
    snprintf(line, sizeof line, "%s: no name given (%s)", command, usage);
    zu_wextools_fail(line);
    return true;
}

// The name as the device's file system sees it.
void hostpath(char *path, const char *name)
{
    zu_str_copy(path, name);
    zu_driver_convertnametofilesystem(path);
}

// The folder a name lies in, "." for a bare name.
void folderof(char *folder, const char *path)
{
    zu_str_copy(folder, path);
    char *slash = strrchr(folder, '/');
    if (slash == nullptr)
        zu_str_copy(folder, ".");
    else if (slash == folder)
        folder[1] = 0;
    else
        *slash = 0;
}

// Why a file could not be made or deleted in its folder.
const char *folderreason(const char *path, char *why, int size)
{
    tstr folder;
    folderof(folder, path);
    struct stat st;
    if (stat(folder, &st) != 0)
        snprintf(why, (size_t)size, "the folder %.300s is not there", folder);
    else if (!S_ISDIR(st.st_mode))
        snprintf(why, (size_t)size, "%.300s is not a folder", folder);
    else if (access(folder, W_OK | X_OK) != 0)
        snprintf(why, (size_t)size, "the folder %.300s is read-only (%.60s)", folder, strerror(errno));
    else
        snprintf(why, (size_t)size, "refused by the file system");
    return why;
}

void mk(const char *name)
{
    if (unnamed("mk", name, "mk \"filename\"")) return;
    tstr path, why;
    hostpath(path, name);
    struct stat st;
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
        failed("mk", name, "is a folder");
        return;
    }
    zu_file_kill(name);
    int file = -1;
    zu_file_open(name, &file, 0);
    bool made = zu_file_error == 0 && file >= 0;
    zu_file_close(file);
    if (!made) failed("mk", name, folderreason(path, why, (int)sizeof why));
}

void rm(const char *name)
{
    if (unnamed("rm", name, "rm \"filename\"")) return;
    tstr path, why;
    hostpath(path, name);
    struct stat st;
    if (stat(path, &st) != 0) {
        int error = errno;
        if (zu_file_getsize(name) <= 0) {
            failed("rm", name, error == ENOENT ? "no such file" : strerror(error));
            return;
        }
        // A memory file of that name is emptied; a pack's file stays.
        zu_file_kill(name);
        if (zu_file_getsize(name) > 0) failed("rm", name, "lies in a resource pack, which is read-only");
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        failed("rm", name, "is a folder (rmdir deletes folders)");
        return;
    }
    zu_file_kill(name);
    if (lstat(path, &st) == 0) failed("rm", name, folderreason(path, why, (int)sizeof why));
}

// cd, mkdir and rmdir: the file layer's result, and the system's reason.
void directory(const char *command, const char *name, int (*operation)(const char *))
{
    tstr usage;
    snprintf(usage, sizeof usage, "%s \"dirname\"", command);
    if (unnamed(command, name, usage)) return;
    errno = 0;
    if (operation(name) == 0) return;
    int error = errno;
    const char *why = error == ENOENT    ? "no such folder"
                      : error == ENOTDIR ? "not a folder"
                      : error == EEXIST  ? "is already there"
                      : error != 0       ? strerror(error)
                                         : "refused by the file system";
    // A missing folder on the way of a new one is named as such.
    if (error == ENOENT && strcmp(command, "mkdir") == 0) why = "the folder it would lie in is not there";
    failed(command, name, why);
}

// Programs are not started on this host: said, never taken for done.
void noprograms(const char *command)
{
    tstr line;
    snprintf(line, sizeof line, "%s: starting programs is not available on this host", command);
    zu_wextools_fail(line);
}

// The line as a Wex source of its own: compiled, run from address 0 and
// freed with its link group. 0, or 1 when it did not compile or its run
// ended by a run-time error.
int runline(const char *line)
{
    tstr name;
    zu_sys_getfiletmp(name);
    zu_filememory_directinstall(name, line, (int)strnlen(line, ZU_STRSIZE - 1));
    zu_twex *c = zu_wextools_compile(name);
    zu_filememory_uninstall(name);
    if (c == nullptr) return 1;
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    int failed = zu_wex_islastrunerror() ? 1 : 0;
    zu_wex_freelink(c);
    return failed;
}

// A first field that is plainly meant as a file: something of that name
// is there, or it has an extension and only the characters of a path.
bool namesafile(const char *name)
{
    struct stat st;
    if (name[0] == 0) return false;
    if (stat(name, &st) == 0) return true;
    for (const char *p = name; *p != 0; p++)
        if (!isalnum((unsigned char)*p) && strchr("._/~+-", *p) == nullptr) return false;
    const char *slash = strrchr(name, '/');
    const char *base = slash != nullptr ? slash + 1 : name;
    const char *dot = strrchr(base, '.');
    if (dot == nullptr || dot == base || dot[1] == 0) return false;
    for (const char *p = dot + 1; *p != 0; p++)
        if (!isalnum((unsigned char)*p)) return false;
    return true;
}

// Why the opener could not open name, in one line.
void explainfile(const char *name)
{
    tstr line, extension = "";
    struct stat st;
    if (stat(name, &st) != 0) {
        if (errno == ENOENT)
            snprintf(line, sizeof line, "%.400s: no such file", name);
        else
            snprintf(line, sizeof line, "%.400s: cannot be read (%.80s)", name, strerror(errno));
    } else if (S_ISDIR(st.st_mode)) {
        snprintf(line, sizeof line, "%.400s: is a folder, not a file", name);
    } else if (access(name, R_OK) != 0) {
        snprintf(line, sizeof line, "%.400s: cannot be read (%.80s)", name, strerror(errno));
    } else if (st.st_size == 0) {
        snprintf(line, sizeof line, "%.400s: the file is empty", name);
    } else if (zu_velkoran_opens(name)) {
        // A kind opened here whose file could not be read: its reader
        // said why.
        snprintf(line, sizeof line, "%.400s: the file could not be read", name);
    } else {
        zu_str_getfileextension(extension, name);
        snprintf(line, sizeof line,
                 "%.300s: .%.40s files are not opened here; scripts (wex, wxx, wxz) are, and with a window "
                 "pictures, sounds, videos, scenes, levels and texts",
                 name, extension);
    }
    zu_wextools_fail(line);
}

// One command; 1 when it was "exit". Sets the status.
int interpret(const char *text)
{
    tstr line, command = "", first = "", second = "";
    zu_str_copy(line, text);
    zu_wex_getfield(command, line, 0);
    zu_wex_getfield(first, line, 1);
    zu_wex_getfield(second, line, 2);
    if (command[0] == 0) return 0;
    if (zu_str_cmpcase(command, "exit") == 0) return 1;
    status = 0;
    running++;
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
        directory("cd", first, zu_file_setcurrentdirectory);
    } else if (zu_str_cmpcase(command, "ls") == 0) {
        ls();
    } else if (zu_str_cmpcase(command, "mkdir") == 0) {
        directory("mkdir", first, zu_file_createdirectory);
    } else if (zu_str_cmpcase(command, "rmdir") == 0) {
        directory("rmdir", first, zu_file_deletedirectory);
    } else if (zu_str_cmpcase(command, "mk") == 0) {
        mk(first);
    } else if (zu_str_cmpcase(command, "rm") == 0) {
        rm(first);
    } else if (zu_str_cmpcase(command, "exec") == 0 || zu_str_cmpcase(command, "run") == 0) {
        // The device's driver starts no programs, and neither does this host's.
        noprograms(zu_str_cmpcase(command, "exec") == 0 ? "exec" : "run");
    } else if (zu_str_cmpcase(command, "open") == 0) {
        // Quoted, so that a name with blanks stays field 0.
        tstr quoted;
        snprintf(quoted, sizeof quoted, "\"%.500s\"", first);
        if (zu_velkoran_command(quoted) == 0) explainfile(first);
    } else if (runline(line) != 0) {
        // A refusal inside a line that ran on keeps its status.
        status = 1;
    }
    running--;
    return 0;
}

} // namespace

void zu_wextools_command(const char *commandline)
{
    tstr line = "";
    if (commandline != nullptr) zu_str_copy(line, commandline);
    if (line[0] == 0 && zu_wextools_refuseinconsole("the console")) return;
    if (interpret(line) == 1 || line[0] != 0) return;
    if (!zu_driver_isconsolemode()) {
        zu_winbox_consol(-1, -1);
        return;
    }
    tstr input;
    for (;;) {
        // A refused line runs nothing and counts as a failed command.
        if (zu_driver_inputconsol("> ", input) != 0) {
            status = 1;
            continue;
        }
        if (interpret(input) != 0) break;
    }
}

void zu_wextools_main(void)
{
    if (zu_wextools_refuseinconsole("zu_wextools_main")) return;
    print("");
    print("Velkoran Zu compiler");
    tstr line;
    snprintf(line, sizeof line, "%.300s - %.100s - %s - %s", zu_velkoran_getname(), zu_driver_getmachinename(),
             __DATE__, __TIME__);
    print(line);
    print("");
    tstr commandline = "", first = "";
    zu_str_copy(commandline, zu_sys_getcommandline());
    zu_wex_getfield(first, commandline, 0);
    status = 0;
    if (strcmp(first, "--help") == 0 || strcmp(first, "-h") == 0) {
        for (const char *h : helptext)
            print(h);
        return;
    }
    // The file opened counts as a command: a script in it that starts the
    // desktop must not start this console again.
    running++;
    int opened = zu_velkoran_command(commandline);
    running--;
    if (opened != 0) return;
    // A name the opener could not take is a failed file, not a Wex line.
    if (namesafile(first))
        explainfile(first);
    else
        zu_wextools_command(commandline);
}

int zu_wextools_getstatus(void) { return status; }

void zu_wextools_setstatus(int value) { status = value != 0 ? 1 : 0; }

void zu_wextools_fail(const char *text)
{
    if (text == nullptr) text = "";
    status = 1;
    if (zu_driver_isconsolemode()) {
        fprintf(stderr, "%s\n", text);
        fflush(stderr);
    } else {
        zu_winbox_printcolorconsol(text, 0xF800);
    }
}

int zu_wextools_refuseinconsole(const char *what)
{
    if (running == 0) return 0;
    tstr line;
    snprintf(line, sizeof line, "%.200s: waits for a person; not run from a console command",
             what != nullptr ? what : "this operation");
    zu_wextools_fail(line);
    return 1;
}
