// Velkoran Zu driver: the device implementation, on the platform layer.
// Screen, present, timer and input pump: zu_driver_iphone_screen.cpp; the
// process entry and the application delegate: zu_driver_iphone_main.cpp.
#include "zu_driver.h"

#include "zu_dsp.h"
#include "zu_eng3d.h"
#include "zu_file.h"
#include "zu_keyboard.h"
#include "zu_mem.h"
#include "zu_sound.h"
#include "zu_soundmixer.h"
#include "zu_sys.h"
#include "../platform/zu_platform.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <strings.h>
#include <signal.h>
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

} // namespace

// --- Life cycle hooks ---------------------------------------------------------

int zu_driver_install(int value) { return value; }
int zu_driver_uninstall(int value) { return value; }
int zu_driver_ginstalldriver(int value) { return value; }

namespace {

void startaudio();
void stopaudio();

} // namespace

// The output is stopped from the last device stop (or was never started):
// no audio thread reads the record while it is zero-filled.
int zu_driver_startdriver(const char *)
{
    memset(&ptr_tdriver, 0, sizeof ptr_tdriver);
    zu_platform_setquitflag(&zu_driver_quitasked);
    zu_platform_keepfreedmemory();
    // Key translation, window, screen modes, view with its drawing surface,
    // touches and accelerometer. The status bar is hidden on the device:
    // the host shows none.
    zu_driver_startscreen();
    startaudio();
    ptr_tdriver.timer = 14;
    ptr_tdriver.timenow = 0;
    ptr_tdriver.timebefore = 0;
    return 0;
}

int zu_driver_stopdriver(void)
{
    stopaudio();
    zu_driver_stopscreen();
    return 0;
}

void zu_driver_exit(void)
{
    fflush(stdout);
    fflush(stderr);
    exit(zu_platform_isfatal() ? 1 : 0);
}

void zu_driver_setfatal(const char *message)
{
    fprintf(stderr, "Fatal error: %s\n", message != nullptr ? message : "");
    fflush(stderr);
    zu_platform_setfatal();
}

int zu_driver_isinteractive(void) { return zu_platform_windowreachable(); }

void zu_driver_setquithandler(void (*handler)(void)) { zu_platform_setquithandler(handler); }

std::atomic<int> zu_driver_quitasked{0};

void zu_driver_answerquit(void) { zu_platform_quit(); }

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

namespace {
int consolemode = 0;
} // namespace

int zu_driver_isconsolemode(void) { return consolemode; }
void zu_driver_setconsolemode(int mode) { consolemode = mode != 0 ? 1 : 0; }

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
    if (code >= 1 && code <= 10) return (ptr_tdriver.capabilityoff >> code) & 1 ? 0 : 1;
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

void zu_driver_setcapability(int code, int value)
{
    if (code < 1 || code > 10) return;
    if (value)
        ptr_tdriver.capabilityoff &= ~(1 << code);
    else
        ptr_tdriver.capabilityoff |= 1 << code;
}
void zu_driver_extsetfloat(int, float) {}
void zu_driver_extsetvoid(int, void *) {}

// --- Console ------------------------------------------------------------------

void zu_driver_printconsol(const char *text)
{
    puts(text == nullptr ? "" : text);
    fflush(stdout);
}

void zu_driver_messagebox(const char *text) { zu_driver_printconsol(text); }

namespace {

// Standard input read ahead of the lines handed out: read with read(2)
// after poll(2), so that a caught signal is noticed while the console waits.
char inputbytes[4096];
int inputpos = 0, inputlen = 0;

// The next byte of standard input, -1 at its end. A SIGTERM or SIGINT that
// comes while it waits ends the program as the quit asks.
int inputbyte(void)
{
    while (inputpos >= inputlen) {
        if (zu_platform_getquitstatus() > 0) zu_platform_quit();
        pollfd f = {0, POLLIN, 0};
        int n = poll(&f, 1, 100);
        if (n <= 0) continue;
        ssize_t r = read(0, inputbytes, sizeof inputbytes);
        if (r == 0) return -1;
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return -1;
        }
        inputpos = 0;
        inputlen = (int)r;
    }
    return (uint8_t)inputbytes[inputpos++];
}

} // namespace

// In console mode a line of standard input after the prompt; the end of the
// input answers "exit", so a piped session ends. A line that does not fit
// a tstr is refused whole, never split into commands. Without a console
// nothing is typed.
int zu_driver_inputconsol(const char *prompt, char *buffer)
{
    if (buffer == nullptr) return 0;
    buffer[0] = 0;
    if (!consolemode) return 0;
    fputs(prompt == nullptr ? "" : prompt, stdout);
    fflush(stdout);
    int n = 0, c = 0;
    bool toolong = false;
    while ((c = inputbyte()) >= 0 && c != 10) {
        if (c == 13) continue; // a line end written as CR LF
        if (n < ZU_STRSIZE - 1)
            buffer[n++] = (char)c;
        else
            toolong = true;
    }
    buffer[n] = 0;
    if (c < 0 && n == 0 && !toolong) {
        copytstr(buffer, "exit");
        return 0;
    }
    if (toolong) {
        buffer[0] = 0;
        fprintf(stderr, "Console: a line longer than %d characters was refused; nothing of it ran.\n", ZU_STRSIZE - 1);
        fflush(stderr);
        return -1;
    }
    return 0;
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

namespace {

// Released blocks of heap size are kept for the next request of the same
// size: the memory manager gives back a heap that empties and takes one of
// the same size again when the work repeats (a big file read, freed, read
// again), and fresh pages cost several times what filling resident ones
// does. Bounded, and given up whenever the system refuses a mapping. Under
// AddressSanitizer every block is unmapped, so a late use still faults.
struct tkeptblock {
    uint8_t *p = nullptr;
    size_t bytes = 0;
};
#if defined(ZU_ASAN)
const bool KEEPING = false;
#else
const bool KEEPING = true;
#endif
const uint32_t KEEPFROM = 8u << 20;
const size_t KEEPTOTAL = size_t(768) << 20;
const int KEEPCOUNT = 8;
tkeptblock kept[KEEPCOUNT];
int nbkept = 0;
size_t keptbytes = 0;
std::mutex keptlock;

void removekept(int i)
{
    keptbytes -= kept[i].bytes;
    for (int j = i; j < nbkept - 1; j++) kept[j] = kept[j + 1];
    kept[--nbkept] = {};
}

void dropkept(int i)
{
    zu_platform_unmaplow(kept[i].p, kept[i].bytes);
    removekept(i);
}

uint8_t *takekept(size_t bytes)
{
    std::lock_guard<std::mutex> lock(keptlock);
    for (int i = nbkept - 1; i >= 0; i--)
        if (kept[i].bytes == bytes) {
            uint8_t *p = kept[i].p;
            removekept(i);
            return p;
        }
    return nullptr;
}

bool keep(uint8_t *p, size_t bytes)
{
    if (!KEEPING || bytes > KEEPTOTAL) return false;
    std::lock_guard<std::mutex> lock(keptlock);
    // The oldest go first.
    while (nbkept > 0 && (nbkept == KEEPCOUNT || keptbytes + bytes > KEEPTOTAL)) dropkept(0);
    kept[nbkept++] = {p, bytes};
    keptbytes += bytes;
    return true;
}

} // namespace

void zu_driver_memdropkept()
{
    std::lock_guard<std::mutex> lock(keptlock);
    while (nbkept > 0) dropkept(nbkept - 1);
}

void *zu_driver_memalloc(uint32_t size)
{
    if (size == 0) return nullptr;
    uint8_t *p = size >= KEEPFROM ? takekept(size + SYSHEADER) : nullptr;
    if (p == nullptr) p = static_cast<uint8_t *>(zu_platform_maplow(size + SYSHEADER));
    if (p == nullptr) {
        // What is kept may be what the system lacks.
        zu_driver_memdropkept();
        p = static_cast<uint8_t *>(zu_platform_maplow(size + SYSHEADER));
    }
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
    if (size >= KEEPFROM && keep(p, size + SYSHEADER)) return;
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

void zu_driver_memprepare(void *address, uint32_t size) { zu_platform_preparelow(address, size); }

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
int32_t zu_driver_filewritecount;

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
    zu_driver_filewritecount++;
    // An update stream needs a positioning call between a read and a write.
    if (f->lastread) fseek(f->stream, 0, SEEK_CUR);
    f->lastread = 0;
    int n = (int)fwrite(data, 1, (size_t)count, f->stream);
    // Bytes that never leave the stream's buffer were not written.
    if (fflush(f->stream) != 0) return 0;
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
    // Files only: a folder in the way of a save must stay and stop it.
    unlink(path);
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
    // The file that takes another's place keeps its permissions: a host
    // program with a pack attached must stay executable.
    struct stat st;
    if (stat(b, &st) == 0 && S_ISREG(st.st_mode)) chmod(a, st.st_mode & 07777);
    return rename(a, b) == 0 ? 0 : -1;
}

int zu_driver_filesync(void *handle)
{
    tdriverfile *f = fileslot(handle);
    if (f == nullptr) return -1;
    if (fflush(f->stream) != 0) return -1;
    return fsync(fileno(f->stream)) == 0 ? 0 : -1;
}

void *zu_driver_filecreatetemporary(const char *name, char *temporary)
{
    if (name == nullptr || temporary == nullptr) return nullptr;
    temporary[0] = 0;
    tstr path;
    copytstr(path, name);
    zu_driver_convertnametofilesystem(path);
    if (path[0] == 0) return nullptr;
    static std::atomic<uint32_t> serial{0};
    for (int attempt = 0; attempt < 64; attempt++) {
        struct timespec t {};
        clock_gettime(CLOCK_REALTIME, &t);
        uint32_t unique = (uint32_t)t.tv_nsec * 2654435761u ^ serial.fetch_add(1, std::memory_order_relaxed);
        char candidate[ZU_STRSIZE + 40];
        int n = snprintf(candidate, sizeof candidate, "%s.tmp-%d-%08x", path, (int)getpid(), unique);
        if (n < 0 || n >= ZU_STRSIZE) return nullptr;
        // Made new here or not at all: the name belongs to this save alone.
        int fd = open(candidate, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        FILE *f = fdopen(fd, "w+b");
        tdriverfile *slot = f == nullptr ? nullptr : newfileslot();
        if (slot == nullptr) {
            if (f != nullptr)
                fclose(f);
            else
                close(fd);
            unlink(candidate);
            return nullptr;
        }
        slot->lastread = 0;
        slot->stream = f;
        memcpy(temporary, candidate, (size_t)n + 1);
        return slot;
    }
    return nullptr;
}

void zu_driver_filekillstale(const char *name)
{
    if (name == nullptr) return;
    tstr path;
    copytstr(path, name);
    zu_driver_convertnametofilesystem(path);
    if (path[0] == 0) return;
    char old[ZU_STRSIZE + 8];
    snprintf(old, sizeof old, "%s.tmp", path);
    unlink(old);
    const char *slash = strrchr(path, '/');
    std::string folder = slash == nullptr ? "." : slash == path ? "/" : std::string(path, (size_t)(slash - path));
    std::string prefix = std::string(slash == nullptr ? path : slash + 1) + ".tmp-";
    DIR *d = opendir(folder.c_str());
    if (d == nullptr) return;
    while (struct dirent *e = readdir(d)) {
        if (strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        char *end = nullptr;
        long pid = strtol(e->d_name + prefix.size(), &end, 10);
        if (end == e->d_name + prefix.size() || *end != '-' || pid <= 0 || pid > INT_MAX || pid == getpid()) continue;
        // Only the dead leave temporaries behind; a running save keeps its.
        if (kill((pid_t)pid, 0) == 0 || errno != ESRCH) continue;
        unlink((folder + "/" + e->d_name).c_str());
    }
    closedir(d);
}

int zu_driver_fileresolve(const char *name, char *target)
{
    if (name == nullptr || target == nullptr) return -1;
    tstr path;
    copytstr(path, name);
    zu_driver_convertnametofilesystem(path);
    std::string p = path;
    // As many links as the system itself follows.
    for (int hop = 0; hop <= 40; hop++) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            if (p.size() >= (size_t)ZU_STRSIZE) return -1;
            memcpy(target, p.c_str(), p.size() + 1);
            return 0;
        }
        char link[PATH_MAX];
        ssize_t n = readlink(p.c_str(), link, sizeof link - 1);
        if (n <= 0) return -1;
        link[n] = 0;
        size_t cut = p.rfind('/');
        p = link[0] == '/' || cut == std::string::npos ? std::string(link) : p.substr(0, cut + 1) + link;
    }
    return -1;
}

int zu_driver_directorysync(const char *name)
{
    if (name == nullptr) return -1;
    tstr path;
    copytstr(path, name[0] == 0 ? "." : name);
    zu_driver_convertnametofilesystem(path);
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int r = fsync(fd);
    close(fd);
    return r == 0 ? 0 : -1;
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

// The previous card stays whole until the new one is completely written
// (the file layer's safe write).
int zu_driver_memorycardsave(const char *name, const void *data, int size)
{
    if (data == nullptr || size < 1) return 1;
    tstr path;
    if (!cardpath(name, path)) return 1;
    if (zu_file_safewrite(path, data, size) != 0) return 5;
    return zu_file_getsize(path) == size ? 0 : 5;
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

// --- Geometry hooks ------------------------------------------------------------
// The device runs the pipeline's own kernels; each job passes unchanged.

void zu_driver_rotatepts2d(zu_tdrivertransform *job) { zu_eng3d_rotatepts2d(job); }
void zu_driver_rotateblendpts2d(zu_tdrivertransform *job) { zu_eng3d_rotateblendpts2d(job); }
void zu_driver_rotatepts2dfix(zu_tdrivertransform *job) { zu_eng3d_rotatepts2dfix(job); }
void zu_driver_rotateblendpts2dfix(zu_tdrivertransform *job) { zu_eng3d_rotateblendpts2dfix(job); }
void zu_driver_rotatepts3d(zu_tdrivertransform *job) { zu_eng3d_rotatepts3d(job); }
void zu_driver_rotatepts3dfix(zu_tdrivertransform *job) { zu_eng3d_rotatepts3dfix(job); }
void zu_driver_rotateblendpts3d(zu_tdrivertransform *job) { zu_eng3d_rotateblendpts3d(job); }
void zu_driver_rotateblendpts3dfix(zu_tdrivertransform *job) { zu_eng3d_rotateblendpts3dfix(job); }
void zu_driver_rotatenorm3d(zu_tdrivertransform *job) { zu_eng3d_rotatenorm3d(job); }
void zu_driver_rotateblendnorm3d(zu_tdrivertransform *job) { zu_eng3d_rotateblendnorm3d(job); }
void zu_driver_morph3d(zu_tdrivertransform *job) { zu_eng3d_morph3d(job); }

// --- Sound output -------------------------------------------------------------------
// The main thread mixes into a ring of two blocks; the audio thread's render
// callback reads it. They share the sound-enabled flag, the ring, its size
// and the read position, and every one of those, ring words included, is
// read and written as a single aligned 32-bit (or pointer) value: relaxed
// atomics, no lock.

namespace {

const int32_t RINGSIZE = 16384;
const int32_t BLOCKSIZE = 8192;
const int32_t NBBLOCK = 2;
const int32_t ARENASIZE = 2097152;

template <typename T> T load(T &field) { return std::atomic_ref<T>(field).load(std::memory_order_relaxed); }
template <typename T> void store(T &field, T value)
{
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

uint32_t *ringword(uint8_t *ring, int32_t offset) { return reinterpret_cast<uint32_t *>(ring + offset); }

void copyfromring(uint8_t *ring, int32_t offset, uint8_t *out, int32_t bytes)
{
    for (int32_t i = 0; i < bytes; i += 4) {
        uint32_t w = load(*ringword(ring, offset + i));
        memcpy(out + i, &w, 4);
    }
}

void clearring(void)
{
    uint8_t *ring = ptr_tdriver.ring;
    for (int32_t i = 0; i < ptr_tdriver.ringsize; i += 4)
        store(*ringword(ring, i), 0u);
}

// Step 8 of the device start: the output unit in the device's format.
void startaudio()
{
    tdriver &d = ptr_tdriver;
    void *unit = zu_platform_audiofind();
    if (unit == nullptr) return;
    d.audiounit = unit;
    if (zu_platform_audioinitialize(unit, 11025, 2, 16, zu_driver_coreaudiomixer, nullptr) != 0) return;
    if (zu_platform_audiogetrate(unit) <= 0 || zu_platform_audiostart(unit) != 0) {
        zu_platform_audiouninitialize(unit);
        return;
    }
    d.samplebits = 16;
    d.samplerate = 11025;
    d.channels = 2;
    d.blocksize = BLOCKSIZE;
    d.nbblock = NBBLOCK;
    uint8_t *ring = static_cast<uint8_t *>(zu_mem_clearalloc(RINGSIZE));
    store(d.ringsize, RINGSIZE);
    store(d.ring, ring);
}

// The render callback reads the ring, which lives in the memory manager's
// heaps: the output stops (waiting for a running callback) before the ring,
// the mixer and, after the device stop, the heaps go.
void stopaudio()
{
    tdriver &d = ptr_tdriver;
    zu_platform_audiostop(d.audiounit);
    zu_driver_soundreset();
    uint8_t *ring = d.ring;
    store(d.ring, static_cast<uint8_t *>(nullptr));
    store(d.ringsize, 0);
    if (ring != nullptr) zu_mem_dealloc(ring);
    d.audiounit = nullptr;
}

int32_t clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

// The voice when sound is enabled and the voice is in use; else null.
tsoundvoice *busyvoice(int voice)
{
    tdriver &d = ptr_tdriver;
    if (!d.soundenabled || d.voice == nullptr || voice < 0 || voice >= ZU_DRIVER_NBVOICE) return nullptr;
    tsoundvoice *v = &d.voice[voice];
    return v->flags != 0 ? v : nullptr;
}

int mixerflags(int voice)
{
    int flags = 0;
    zu_soundmixer_getvoicestate(voice, nullptr, nullptr, nullptr, nullptr, nullptr, &flags);
    return flags;
}

// A voice whose mixer voice finished is freed.
bool finished(int voice, tsoundvoice *v)
{
    if (mixerflags(voice) & ZU_SOUNDMIXER_PLAYING) return false;
    zu_soundmixer_freevoice(voice);
    v->flags = 0;
    return true;
}

int32_t mixerrate(const tsoundvoice *v) { return (int32_t)(((int64_t)v->pitch * v->frequency) >> 8); }

// Mixes one block and writes it as the ring's block w: the low 16 bits of
// the mixer's values, left and right for stereo, left alone for mono.
void fillblock(int32_t w)
{
    tdriver &d = ptr_tdriver;
    zu_soundmixer_update();
    const int32_t *mix = d.mixingbuffer;
    int32_t base = w * d.blocksize;
    for (int32_t i = 0; i < d.blocksize / 4; i++) {
        uint32_t first, second;
        if (d.channels == 2) {
            first = (uint16_t)mix[2 * i];
            second = (uint16_t)mix[2 * i + 1];
        } else {
            first = (uint16_t)mix[4 * i];
            second = (uint16_t)mix[4 * i + 2];
        }
        store(*ringword(d.ring, base + 4 * i), first | second << 16);
    }
}

} // namespace

int zu_driver_coreaudiomixer(void *, void *buffer, int bytes)
{
    tdriver &d = ptr_tdriver;
    if (buffer == nullptr || bytes <= 0) return 0;
    uint8_t *out = static_cast<uint8_t *>(buffer);
    uint8_t *ring = load(d.ring);
    int32_t size = load(d.ringsize);
    if (!load(d.soundenabled) || ring == nullptr || size < 4) {
        zu_dsp_fill(out, 0, bytes);
        store(d.ringreadposition, 0);
        return 0;
    }
    int32_t rp = load(d.ringreadposition);
    if (rp < 0 || rp > size || (rp & 3) != 0) rp = 0;
    // Whole frames, block by block. A block read to its end is cleared: when
    // no tick refills it (a dialog loop runs no frames), it plays as
    // silence instead of the same sound again.
    int32_t block = size / NBBLOCK;
    int32_t left = bytes & ~3;
    while (left > 0) {
        if (rp >= size) rp = 0;
        int32_t end = block >= 4 ? (rp / block + 1) * block : size;
        if (end > size) end = size;
        int32_t n = left < end - rp ? left : end - rp;
        copyfromring(ring, rp, out, n);
        rp += n;
        out += n;
        left -= n;
        if (rp == end)
            for (int32_t i = end - block; i < end; i += 4)
                store(*ringword(ring, i), 0u);
    }
    if ((bytes & 3) != 0) zu_dsp_fill(out, 0, bytes & 3);
    store(d.ringreadposition, rp);
    return 0;
}

int zu_driver_issoundenabled(void) { return ptr_tdriver.soundenabled ? 1 : 0; }

int zu_driver_soundinit(void)
{
    tdriver &d = ptr_tdriver;
    if (d.soundenabled) return 0;
    if (d.ring == nullptr) return -1;
    clearring();
    // The reader starts in block 0, so the first tick fills block 1.
    d.writeblock = 0;
    // The mixer keeps 32 bits per channel and always two per frame.
    int factor = (16 / d.samplebits) * (2 / d.channels) * 2;
    int32_t *mix = zu_soundmixer_init(d.channels, d.blocksize * factor, d.samplerate, ARENASIZE);
    if (mix == nullptr) return -1;
    d.mixingbuffer = mix;
    d.voice = static_cast<tsoundvoice *>(zu_mem_clearalloc(ZU_DRIVER_NBVOICE * (int)sizeof(tsoundvoice)));
    store(d.soundenabled, 1);
    return 0;
}

void zu_driver_soundreset(void)
{
    tdriver &d = ptr_tdriver;
    if (!d.soundenabled) return;
    zu_soundmixer_reset();
    for (int i = 0; i < ZU_DRIVER_NBVOICE; i++)
        zu_driver_soundstop(i);
    zu_mem_dealloc(d.voice);
    d.voice = nullptr;
    d.mixingbuffer = nullptr;
    store(d.soundenabled, 0);
}

int zu_driver_soundplay(zu_tsound *sound, int volume, int pitch, int panning, int flags)
{
    tdriver &d = ptr_tdriver;
    if (sound == nullptr || !d.soundenabled || d.voice == nullptr) return -1;
    const void *samples = zu_sound_getbuffer(sound);
    int32_t size = zu_sound_getsize(sound);
    if (samples == nullptr) return -1;
    volume = clamp(volume, 0, 255);
    pitch = clamp(pitch, 0, 8192);
    panning = clamp(panning, -255, 255);

    int i = 0;
    while (i < ZU_DRIVER_NBVOICE && d.voice[i].flags != 0)
        i++;
    if (i == ZU_DRIVER_NBVOICE) {
        // All busy: take over the first fire-and-forget voice.
        const int kept = ZU_DRIVER_VOICEKEEP | ZU_DRIVER_VOICELOOP | ZU_DRIVER_VOICEFIXED;
        i = 0;
        while (i < ZU_DRIVER_NBVOICE && (d.voice[i].flags & kept) != 0)
            i++;
        if (i == ZU_DRIVER_NBVOICE) return -1;
    }
    tsoundvoice &v = d.voice[i];
    if (v.flags != 0) zu_soundmixer_freevoice(i);
    // A voice taken over for a sound that does not fit is left free.
    v.flags = 0;
    void *memory = zu_soundmixer_allocvoice(i, zu_sound_getstereo(sound), size);
    if (memory == nullptr) return -1;

    v.flags = flags | ZU_DRIVER_VOICEUSED;
    v.frequency = zu_sound_getfreq(sound);
    v.size = size;
    v.volume = volume;
    v.pitch = pitch;
    v.panning = panning;
    v.samples = memory;
    zu_dsp_move(samples, memory, size);
    zu_soundmixer_playvoice(i, 0, mixerrate(&v), volume, panning,
                            (flags & ZU_DRIVER_VOICELOOP) ? ZU_SOUNDMIXER_LOOP : 0);
    return (flags & (ZU_DRIVER_VOICEKEEP | ZU_DRIVER_VOICELOOP)) ? i : -1;
}

void zu_driver_soundstop(int voice)
{
    tsoundvoice *v = busyvoice(voice);
    if (v == nullptr) return;
    zu_soundmixer_freevoice(voice);
    v->flags = 0;
}

void zu_driver_soundupdate(int voice, int volume, int pitch, int panning)
{
    tsoundvoice *v = busyvoice(voice);
    if (v == nullptr) return;
    volume = clamp(volume, 0, 255);
    pitch = clamp(pitch, 0, 8192);
    panning = clamp(panning, -255, 255);
    int cursor = 0, position = 0, flags = 0;
    zu_soundmixer_getvoicestate(voice, &cursor, &position, nullptr, nullptr, nullptr, &flags);
    if (!(flags & ZU_SOUNDMIXER_PLAYING)) {
        zu_soundmixer_freevoice(voice);
        v->flags = 0;
        return;
    }
    if (volume == v->volume && pitch == v->pitch && panning == v->panning) return;
    v->volume = volume;
    v->pitch = pitch;
    v->panning = panning;
    zu_soundmixer_changevoicestate(voice, cursor, position, mixerrate(v), volume, panning, flags);
}

void zu_driver_soundpause(int voice)
{
    tsoundvoice *v = busyvoice(voice);
    if (v == nullptr || (v->flags & ZU_DRIVER_VOICEPAUSED)) return;
    if (!(v->flags & (ZU_DRIVER_VOICEKEEP | ZU_DRIVER_VOICELOOP))) {
        zu_driver_soundstop(voice);
        return;
    }
    zu_soundmixer_pausevoice(voice);
    v->flags |= ZU_DRIVER_VOICEPAUSED;
}

void zu_driver_soundresume(int voice)
{
    tsoundvoice *v = busyvoice(voice);
    if (v == nullptr || !(v->flags & ZU_DRIVER_VOICEPAUSED)) return;
    zu_soundmixer_resumevoice(voice);
    v->flags &= ~ZU_DRIVER_VOICEPAUSED;
}

void zu_driver_soundmixer(void)
{
    tdriver &d = ptr_tdriver;
    if (!d.soundenabled) return;
    zu_soundmixer_updateestimation();
    int32_t rp = load(d.ringreadposition);
    int32_t fill = -1;
    if (d.writeblock != 0) {
        // The reader has entered the block filled last: fill the next one.
        if (rp >= d.writeblock * d.blocksize) {
            d.writeblock = d.writeblock + 1 >= d.nbblock ? 0 : d.writeblock + 1;
            fill = d.writeblock;
        }
    } else if (rp < d.blocksize * (d.nbblock - 1)) {
        d.writeblock = 1;
        fill = 1;
    }
    if (fill >= 0) fillblock(fill);
    for (int i = 0; i < ZU_DRIVER_NBVOICE; i++)
        if (d.voice[i].flags != 0) finished(i, &d.voice[i]);
}

int zu_driver_soundgetstate(int voice)
{
    tsoundvoice *v = busyvoice(voice);
    if (v == nullptr) return 0;
    if (v->flags & ZU_DRIVER_VOICEPAUSED) return 2;
    return finished(voice, v) ? 0 : 1;
}

int zu_driver_soundgetpos(int voice)
{
    if (busyvoice(voice) == nullptr) return 0;
    int position = 0;
    zu_soundmixer_getvoicestate(voice, nullptr, &position, nullptr, nullptr, nullptr, nullptr);
    return position;
}

int zu_driver_soundgetvolume(int voice)
{
    tsoundvoice *v = busyvoice(voice);
    return v != nullptr ? v->volume : 0;
}

int zu_driver_soundgetpitch(int voice)
{
    tsoundvoice *v = busyvoice(voice);
    return v != nullptr ? v->pitch : 0;
}

int zu_driver_soundgetpanning(int voice)
{
    tsoundvoice *v = busyvoice(voice);
    return v != nullptr ? v->panning : 0;
}

// Streamed music: not available on the device.
int zu_driver_soundinitdoublebuffer(void *, int, int, int) { return -1; }
int zu_driver_soundwritedoublebuffer(void *, int, int) { return -1; }
void zu_driver_soundresetdoublebuffer(void) {}
