// Velkoran Zu driver: the device implementation, on the platform layer.
// Screen, present, timer and input pump: zu_driver_iphone_screen.cpp.
#include "zu_driver.h"

#include "zu_keyboard.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "../platform/zu_platform.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

tdriver ptr_tdriver;

namespace {

// Each system block carries its mapped size in front of the data; 16 bytes
// keep the data 16-byte aligned.
const size_t SYSHEADER = 16;

// Threads that scripts start run on stacks as large as the engine's own.
const size_t THREADSTACK = 8 * 1024 * 1024;

// Copies text into a tstr, cut at 511 characters.
void copytstr(char *buffer, const char *text)
{
    size_t n = strnlen(text, ZU_STRSIZE - 1);
    memcpy(buffer, text, n);
    buffer[n] = 0;
}

// Rewrites a name in place: backslashes become slashes, and a backslash (or,
// with collapse, any slash) right after a written slash is dropped.
void convertname(char *name, bool collapse)
{
    if (name == nullptr) return;
    int j = 0;
    for (int i = 0; i < ZU_STRSIZE - 1 && name[i] != 0; i++) {
        char c = name[i];
        bool afterslash = j > 0 && name[j - 1] == '/';
        if (c == '\\') {
            if (afterslash) continue;
            c = '/';
        } else if (c == '/' && collapse && afterslash) {
            continue;
        }
        name[j++] = c;
    }
    name[j] = 0;
}

// --- File handles -----------------------------------------------------------
// Scripts keep a file handle in a 32-bit word, and the system's streams may
// lie anywhere: a handle is the address of a slot in low pages that holds
// the stream.

struct tdriverfile {
    FILE *stream;
    int32_t lastread; // a read came last: seek before writing
    int32_t unused;
};

const int FILESLOTS = 4096 / (int)sizeof(tdriverfile);
const int FILECHUNKS = 256;

tdriverfile *filechunk[FILECHUNKS];
std::mutex filelock;

tdriverfile *newfileslot(void)
{
    std::lock_guard<std::mutex> guard(filelock);
    for (int c = 0; c < FILECHUNKS; c++) {
        if (filechunk[c] == nullptr) {
            filechunk[c] = static_cast<tdriverfile *>(zu_platform_maplow(4096));
            if (filechunk[c] == nullptr) return nullptr;
        }
        for (int i = 0; i < FILESLOTS; i++)
            if (filechunk[c][i].stream == nullptr) return &filechunk[c][i];
    }
    return nullptr;
}

// The slot a handle names, or null for anything that is not an open file.
tdriverfile *fileslot(void *handle)
{
    if (handle == nullptr) return nullptr;
    uintptr_t h = reinterpret_cast<uintptr_t>(handle);
    for (int c = 0; c < FILECHUNKS && filechunk[c] != nullptr; c++) {
        uintptr_t base = reinterpret_cast<uintptr_t>(filechunk[c]);
        if (h < base || h >= base + FILESLOTS * sizeof(tdriverfile)) continue;
        if ((h - base) % sizeof(tdriverfile) != 0) return nullptr;
        tdriverfile *f = reinterpret_cast<tdriverfile *>(handle);
        return f->stream != nullptr ? f : nullptr;
    }
    return nullptr;
}

// --- Directory listings -----------------------------------------------------

DIR *filelisting;
DIR *directorylisting;
int volumelisting;

bool isdirectory(const char *name)
{
    struct stat st;
    return stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

bool isregular(const char *name)
{
    struct stat st;
    return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

// Next entry of the current directory's listing that is a directory (or a
// regular file); the empty string when none is left.
void nextentry(DIR *listing, bool directories, char *name)
{
    if (name == nullptr) return;
    name[0] = 0;
    if (listing == nullptr) return;
    while (struct dirent *e = readdir(listing)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        bool match;
        if (e->d_type == DT_DIR)
            match = directories;
        else if (e->d_type == DT_REG)
            match = !directories;
        else
            match = directories ? isdirectory(e->d_name) : isregular(e->d_name);
        if (match) {
            copytstr(name, e->d_name);
            return;
        }
    }
}

void closelisting(DIR **listing)
{
    if (*listing != nullptr) closedir(*listing);
    *listing = nullptr;
}

// --- Documents folder and memory card ---------------------------------------

tstr documentsdirectory; // empty: the default folder

// Creates every missing folder of the path.
void makepath(const char *path)
{
    tstr part;
    copytstr(part, path);
    for (char *p = part + 1; *p != 0; p++) {
        if (*p != '/') continue;
        *p = 0;
        mkdir(part, 0755);
        *p = '/';
    }
    mkdir(part, 0755);
}

// A save name from a script or a user must stay a plain name inside the
// documents folder.
bool cardnameallowed(const char *name)
{
    if (name == nullptr) return false;
    return strpbrk(name, "/\\:") == nullptr && strstr(name, "..") == nullptr;
}

// The card file of a save; false when the name is refused or the path does
// not fit a tstr.
bool cardpath(const char *name, char *path)
{
    if (!cardnameallowed(name)) return false;
    tstr folder;
    zu_driver_getdocumentsdirectory(folder);
    int n = snprintf(path, ZU_STRSIZE, "%s/velkoran_%s.sav", folder, name);
    return n > 0 && n < ZU_STRSIZE;
}

bool writewhole(const char *path, const void *data, int size)
{
    FILE *f = fopen(path, "wb");
    if (f == nullptr) return false;
    bool ok = fwrite(data, 1, (size_t)size, f) == (size_t)size;
    ok = fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    struct stat st;
    return ok && stat(path, &st) == 0 && st.st_size == size;
}

} // namespace

// --- Life cycle hooks ---------------------------------------------------------

int zu_driver_install(int value) { return value; }
int zu_driver_uninstall(int value) { return value; }
int zu_driver_ginstalldriver(int value) { return value; }

int zu_driver_startdriver(const char *)
{
    memset(&ptr_tdriver, 0, sizeof ptr_tdriver);
    ptr_tdriver.timer = 14;
    return 0;
}

int zu_driver_stopdriver(void) { return 0; }

void zu_driver_exit(void)
{
    fflush(stdout);
    exit(0);
}

void zu_driver_exception(void)
{
    fflush(stdout);
    abort();
}

// --- Machine and capabilities -------------------------------------------------

int zu_driver_getmachinetype(void) { return 13; }

const char *zu_driver_getmachinename(void) { return "arm_iphone_opengles"; }

// The host has no device identifier: a stable text made from its name.
void zu_driver_gethardwareserial(char *buffer)
{
    if (buffer == nullptr) return;
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    uint32_t crc = 0;
    for (const char *p = host; *p != 0; p++)
        crc = zu_sys_getcrc(crc, (uint8_t)*p);
    snprintf(buffer, ZU_STRSIZE, "velkoranzu-%08x", crc);
}

void zu_driver_getexecutablefilename(char *buffer)
{
    if (buffer == nullptr) return;
    copytstr(buffer, ptr_tdriver.executablefilename);
    zu_driver_convertnamefromfilesystem(buffer);
}

void zu_driver_getdate(int *date, int *time)
{
    if (date != nullptr) *date = 0;
    if (time != nullptr) *time = 0;
}

int zu_driver_isconsolemode(void) { return 0; }

float zu_driver_getznearlimit(void) { return 16.0f; }
float zu_driver_getzfarlimit(void) { return 8388607.0f; }

float zu_driver_sqrt(float x) { return x > 0.0f ? std::sqrt(x) : 0.0f; }

int zu_driver_getdevicemodel(void)
{
    static const char *const models[] = {"i386", "iPod1,1", "iPod2,1", "iPhone1,1", "iPhone1,2", "iPhone2,1"};
    char machine[256];
    zu_platform_machinename(machine, sizeof machine);
    for (int i = 0; i < 6; i++)
        if (strcasecmp(machine, models[i]) == 0) return i;
    return 6;
}

void zu_driver_extrun(int) {}

int zu_driver_extgetint(int code)
{
    if (code >= 1 && code <= 10) return 1;
    if (code >= 87 && code <= 98) {
        const tdrivertouch *t = &ptr_tdriver.touch[(code - 87) / 3];
        switch ((code - 87) % 3) {
        case 0:
            return t->touch != 0 ? 1 : 0;
        case 1:
            return t->x;
        default:
            return t->y;
        }
    }
    if (code == 102) return zu_driver_getdevicemodel();
    return 0;
}

float zu_driver_extgetfloat(int code)
{
    switch (code) {
    case 99:
        return ptr_tdriver.lastaccelerationx;
    case 100:
        return ptr_tdriver.lastaccelerationy;
    case 101:
        return ptr_tdriver.lastaccelerationz;
    default:
        return 0.0f;
    }
}

void *zu_driver_extgetvoid(int) { return nullptr; }
void zu_driver_extsetint(int, int) {}
void zu_driver_extsetfloat(int, float) {}
void zu_driver_extsetvoid(int, void *) {}

// --- Console ------------------------------------------------------------------

void zu_driver_printconsol(const char *text)
{
    puts(text == nullptr ? "" : text);
    fflush(stdout);
}

void zu_driver_messagebox(const char *text) { zu_driver_printconsol(text); }

void zu_driver_inputconsol(const char *, char *buffer)
{
    if (buffer != nullptr) buffer[0] = 0;
}

// --- Time -----------------------------------------------------------------------

int zu_driver_gettimer(void) { return ptr_tdriver.timer; }

int zu_driver_getfasttimer(void)
{
    if (zu_sys_getdebugmode() <= 0) return 0;
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (int)((uint32_t)tv.tv_sec * 1000000u + (uint32_t)tv.tv_usec);
}

void zu_driver_sleep(int ms)
{
    if (ms <= 0) return;
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = (long)(ms % 1000) * 1000000L;
    nanosleep(&ts, nullptr);
}

// --- Memory ---------------------------------------------------------------------

void *zu_driver_memalloc(uint32_t size)
{
    if (size == 0) return nullptr;
    uint8_t *p = static_cast<uint8_t *>(zu_platform_maplow(size + SYSHEADER));
    if (p == nullptr) return nullptr;
    memcpy(p, &size, sizeof size);
    return p + SYSHEADER;
}

void zu_driver_memdealloc(void *block)
{
    if (block == nullptr) return;
    uint8_t *p = static_cast<uint8_t *>(block) - SYSHEADER;
    uint32_t size;
    memcpy(&size, p, sizeof size);
    zu_platform_unmaplow(p, size + SYSHEADER);
}

void *zu_driver_memrealloc(void *block, uint32_t size)
{
    if (block == nullptr) return zu_driver_memalloc(size);
    if (size == 0) {
        zu_driver_memdealloc(block);
        return nullptr;
    }
    uint32_t old;
    memcpy(&old, static_cast<uint8_t *>(block) - SYSHEADER, sizeof old);
    void *p = zu_driver_memalloc(size);
    if (p == nullptr) return nullptr;
    memcpy(p, block, old < size ? old : size);
    zu_driver_memdealloc(block);
    return p;
}

// --- Names ----------------------------------------------------------------------

void zu_driver_convertnametofilesystem(char *name) { convertname(name, false); }
void zu_driver_convertnamefromfilesystem(char *name) { convertname(name, true); }

// --- Files ----------------------------------------------------------------------

void *zu_driver_fileopen(const char *name, int mode, int *size)
{
    if (name == nullptr || (mode != 0 && mode != 1)) return nullptr;
    tstr path;
    copytstr(path, name);
    zu_driver_convertnametofilesystem(path);
    if (path[0] == 0 || isdirectory(path)) return nullptr;
    FILE *f;
    if (mode == 0) {
        f = fopen(path, "r+b");
        if (f == nullptr) f = fopen(path, "w+b");
    } else {
        f = fopen(path, "rb");
    }
    if (f == nullptr) return nullptr;
    long length = -1;
    if (fseek(f, 0, SEEK_END) == 0) length = ftell(f);
    // The engine counts file sizes in ints.
    if (length < 0 || length > INT_MAX || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        return nullptr;
    }
    tdriverfile *slot = newfileslot();
    if (slot == nullptr) {
        fclose(f);
        return nullptr;
    }
    slot->lastread = 0;
    slot->stream = f;
    if (size != nullptr) *size = (int)length;
    return slot;
}

int32_t zu_driver_filereadcount;
int32_t zu_driver_filereadlast;

int zu_driver_fileread(void *handle, void *buffer, int count)
{
    tdriverfile *f = fileslot(handle);
    if (f == nullptr || buffer == nullptr || count <= 0) return 0;
    zu_driver_filereadcount++;
    zu_driver_filereadlast = count;
    f->lastread = 1;
    return (int)fread(buffer, 1, (size_t)count, f->stream);
}

int zu_driver_filewrite(void *handle, const void *data, int count)
{
    tdriverfile *f = fileslot(handle);
    if (f == nullptr || data == nullptr || count <= 0) return 0;
    // An update stream needs a positioning call between a read and a write.
    if (f->lastread) fseek(f->stream, 0, SEEK_CUR);
    f->lastread = 0;
    int n = (int)fwrite(data, 1, (size_t)count, f->stream);
    fflush(f->stream);
    return n;
}

int zu_driver_fileseek(void *handle, int offset, int origin)
{
    tdriverfile *f = fileslot(handle);
    if (f == nullptr || origin < 0 || origin > 2) return -1;
    static const int whence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    f->lastread = 0;
    return fseek(f->stream, offset, whence[origin]) == 0 ? 0 : -1;
}

int zu_driver_filetell(void *handle)
{
    tdriverfile *f = fileslot(handle);
    if (f == nullptr) return 0;
    long p = ftell(f->stream);
    return p < 0 ? 0 : p > INT_MAX ? INT_MAX : (int)p;
}

void zu_driver_fileclose(void *handle)
{
    tdriverfile *f = fileslot(handle);
    if (f == nullptr) return;
    std::lock_guard<std::mutex> guard(filelock);
    fclose(f->stream);
    f->stream = nullptr;
}

int zu_driver_filekill(const char *name)
{
    if (name == nullptr) return 0;
    tstr path;
    copytstr(path, name);
    zu_driver_convertnametofilesystem(path);
    remove(path);
    return 0;
}

int zu_driver_filerename(const char *from, const char *to)
{
    if (from == nullptr || to == nullptr) return -1;
    tstr a, b;
    copytstr(a, from);
    copytstr(b, to);
    zu_driver_convertnametofilesystem(a);
    zu_driver_convertnametofilesystem(b);
    return rename(a, b) == 0 ? 0 : -1;
}

int zu_driver_fileisasyncready(void *) { return -1; }

int zu_driver_filereadasync(void *handle, void *buffer, int count) { return zu_driver_fileread(handle, buffer, count); }

void zu_driver_fileasyncstop(void *) {}

// --- Directories and volumes ----------------------------------------------------
// The host has one volume, the root "/"; listings are of the current
// directory, without "." and "..".

void zu_driver_getfirstfile(char *name)
{
    closelisting(&filelisting);
    filelisting = opendir(".");
    nextentry(filelisting, false, name);
}

void zu_driver_getnextfile(char *name) { nextentry(filelisting, false, name); }

void zu_driver_closegetfile(void) { closelisting(&filelisting); }

void zu_driver_getfirstdirectory(char *name)
{
    closelisting(&directorylisting);
    directorylisting = opendir(".");
    nextentry(directorylisting, true, name);
}

void zu_driver_getnextdirectory(char *name) { nextentry(directorylisting, true, name); }

void zu_driver_closegetdirectory(void) { closelisting(&directorylisting); }

void zu_driver_getfirstvolume(char *name)
{
    volumelisting = 1;
    if (name != nullptr) copytstr(name, "/");
}

void zu_driver_getnextvolume(char *name)
{
    volumelisting++;
    if (name != nullptr) name[0] = 0;
}

void zu_driver_closegetvolume(void) { volumelisting = 0; }

void zu_driver_getcurrentdirectory(char *buffer)
{
    if (buffer == nullptr) return;
    if (getcwd(buffer, ZU_STRSIZE) == nullptr) copytstr(buffer, "/");
    zu_driver_convertnamefromfilesystem(buffer);
}

int zu_driver_setcurrentdirectory(const char *name)
{
    if (name == nullptr) return -1;
    tstr path;
    copytstr(path, name);
    zu_driver_convertnametofilesystem(path);
    return chdir(path) == 0 ? 0 : -1;
}

void zu_driver_setrootdirectory(void)
{
    if (chdir("/") != 0) return;
}

void zu_driver_setparentdirectory(void)
{
    if (chdir("..") != 0) return;
}

int zu_driver_createdirectory(const char *name)
{
    if (name == nullptr) return -1;
    tstr path;
    copytstr(path, name);
    zu_driver_convertnametofilesystem(path);
    return mkdir(path, 0755) == 0 ? 0 : -1;
}

int zu_driver_deletedirectory(const char *name)
{
    if (name == nullptr) return -1;
    tstr path;
    copytstr(path, name);
    zu_driver_convertnametofilesystem(path);
    return rmdir(path) == 0 ? 0 : -1;
}

void zu_driver_getcurrentvolume(char *buffer)
{
    if (buffer != nullptr) copytstr(buffer, "/");
}

int zu_driver_setcurrentvolume(const char *name) { return name != nullptr && strcmp(name, "/") == 0 ? 0 : -1; }

// --- Memory card ------------------------------------------------------------------

void zu_driver_setdocumentsdirectory(const char *path) { copytstr(documentsdirectory, path == nullptr ? "" : path); }

void zu_driver_getdocumentsdirectory(char *buffer)
{
    if (buffer == nullptr) return;
    if (documentsdirectory[0] != 0) {
        copytstr(buffer, documentsdirectory);
    } else {
        // XDG ignores a relative data home.
        const char *data = getenv("XDG_DATA_HOME");
        const char *home = getenv("HOME");
        if (data != nullptr && data[0] == '/')
            snprintf(buffer, ZU_STRSIZE, "%s/velkoranzu", data);
        else
            snprintf(buffer, ZU_STRSIZE, "%s/.local/share/velkoranzu", home != nullptr && home[0] ? home : ".");
    }
    makepath(buffer);
}

int zu_driver_memorycardload(const char *name, void **data, int *size)
{
    if (data != nullptr) *data = nullptr;
    if (size != nullptr) *size = 0;
    tstr path;
    struct stat st;
    if (!cardpath(name, path) || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 1;
    if (st.st_size <= 0 || st.st_size > INT_MAX) return 1;
    int n = (int)st.st_size;
    FILE *f = fopen(path, "rb");
    if (f == nullptr) return 1;
    void *block = zu_mem_alloc(n);
    bool ok = fread(block, 1, (size_t)n, f) == (size_t)n;
    fclose(f);
    if (!ok) {
        zu_mem_dealloc(block);
        return 1;
    }
    if (data != nullptr)
        *data = block;
    else
        zu_mem_dealloc(block);
    if (size != nullptr) *size = n;
    return 0;
}

// The previous card stays whole until the new one is completely written:
// the data goes to a temporary file beside it, which then replaces it.
int zu_driver_memorycardsave(const char *name, const void *data, int size)
{
    if (data == nullptr || size < 1) return 1;
    tstr path, temporary;
    if (!cardpath(name, path)) return 1;
    if (snprintf(temporary, sizeof temporary, "%s.tmp", path) >= (int)sizeof temporary) return 1;
    if (!writewhole(temporary, data, size) || rename(temporary, path) != 0) {
        remove(temporary);
        return 5;
    }
    return 0;
}

// --- Threads ----------------------------------------------------------------------

int zu_driver_threadcreate(zu_tdriverthread function, void *argument)
{
    if (function != nullptr) zu_platform_startthread(function, argument, THREADSTACK);
    return 1;
}

// --- Network: none on the device ---------------------------------------------------

void zu_driver_networkinstall(void) {}
void zu_driver_networkuninstall(void) {}
int zu_driver_networkisenabled(void) { return 0; }
void *zu_driver_networkserverconnect(const char *) { return nullptr; }
void *zu_driver_networkclientconnect(const char *) { return nullptr; }
void zu_driver_networkdisconnect(void *) {}
int zu_driver_networkread(void *, void *, int) { return 0; }
int zu_driver_networkwrite(void *, const void *, int) { return 0; }
int zu_driver_networkgetstatus(void *) { return 0; }

// --- Native libraries and programs: none on the device ------------------------------

void *zu_driver_openlibrary(const char *) { return nullptr; }
void *zu_driver_getlibrary(void *, const char *) { return nullptr; }
void zu_driver_closelibrary(void *) {}
int zu_driver_execute(const char *, const char *) { return 0; }
int zu_driver_run(const char *, const char *) { return 0; }

// --- Block hooks ----------------------------------------------------------------------

int zu_driver_dspfill(void *, int, int) { return 0; }
int zu_driver_dspmove(const void *, void *, int) { return 0; }
