// Velkoran Zu file layer: files reached by name and then by an int handle.
// A name opens, in this order, a memory file, a file inside a mounted pack
// (reading only) or a file of the device. Disk handles keep a read-ahead
// window that turns many small reads into few large driver reads. Every
// call tells success or failure through zu_file_error (0 or -1).
#pragma once

#include "zu_types.h"

struct zu_twex;
struct tfilememory;
struct tfilechunck;

extern int zu_file_error;

// Kinds of an open-file record.
#define ZU_FILE_NONE 0
#define ZU_FILE_DISK 1
#define ZU_FILE_MEMBER 2
#define ZU_FILE_MEMORY 3
#define ZU_FILE_CLOSED 4

// One open file.
struct tfile {
    int32_t kind;
    int32_t status;       // 0 usable, -1 failed: every call but close fails
    void *driverfile;     // disk file
    int32_t host;         // member: handle of the pack's own file
    int32_t index;        // memory file index, or member index in its pack
    int32_t position;     // 0 to size
    int32_t size;         // as this handle knows it
    int32_t memberoffset; // member: offset of its first byte in the host
    int32_t cachesize;    // read-ahead size fixed at open
    int32_t cachecursor;  // -1 while the read-ahead is not in use, else position
    int32_t cachestart;   // file position of the buffer's first byte
    uint8_t *cachebuffer; // allocated at first use, freed at close
};

// The layer's state: open files, memory files, open chunks, read-ahead
// size for handles opened from now on. Static, never installed.
struct tfileglobal {
    int32_t nbfile;
    tfile *file;
    int32_t nbfilememory;
    tfilememory *filememory;
    int32_t nbfilechunck;
    tfilechunck *filechunck;
    int32_t cachesize;
};

extern tfileglobal ptr_tfileglobal;

// An asynchronous read advanced step by step by its caller.
struct zu_tfileasync {
    int32_t handle;
    int32_t length;
    int32_t done;
    uint8_t *destination;
    int32_t block;
};

int zu_file_ginstall(zu_twex *wexclass);

int zu_file_setcachesize(int size);
int zu_file_getcachesize(void);
// mode 0: read and write, creating a missing disk file; mode 1: read.
void zu_file_open(const char *name, int *handle, int mode);
int zu_file_read(int handle, void *destination, int n);
int zu_file_readcpu(int handle, void *destination, int n);
int zu_file_write(int handle, const void *source, int n);
int zu_file_writecpu(int handle, const void *source, int n);
// origin 0 from the start, 1 from the position, 2 from the end.
void zu_file_seek(int handle, int offset, int origin);
int zu_file_getpos(int handle);
void zu_file_resetcache(int handle);
void zu_file_close(int handle);
void zu_file_kill(const char *name);
// Appends text and a line end to the named file, made when missing; the
// caller's zu_file_error survives (the console's log writes this way).
void zu_file_appendline(const char *name, const char *text);
int zu_file_getsize(const char *name);
// The size of an open file as its handle knows it (where a seek from the
// end would land), without moving it; 0 and zu_file_error -1 for a handle
// that cannot be used.
int zu_file_getlength(int handle);
// A named file opened for reading with its size: the handle, or -1 when
// the name is empty, the file missing or empty, or the open refused.
int zu_file_openwhole(const char *name, int *size);
// The whole of a named file in a new block (zu_mem_dealloc it) with its
// size; null and size 0 when openwhole refuses or the read falls short.
uint8_t *zu_file_readwhole(const char *name, int *size);
// A named file read by a chunk reader: load(handle, size, 0) on the whole
// file, then the handle is closed. A file openwhole refuses gives the
// reader's empty value (a null pointer, 0) without calling it.
template <typename F> auto zu_file_loadwhole(const char *name, F load) -> decltype(load(0, 0, 0))
{
    int size = 0;
    int handle = zu_file_openwhole(name, &size);
    if (handle < 0) return decltype(load(0, 0, 0)){};
    auto result = load(handle, size, 0);
    zu_file_close(handle);
    return result;
}

// Typed little-endian values: reads store the value and return the bytes
// read (the value is 0 when fewer than its width arrived); writes return
// the bytes written. The 64 forms hold 4 bytes; float64 is a double in the
// file and a float in memory; strings are whole 512-byte buffers.
int zu_file_readint8(int handle, int *value);
int zu_file_writeint8(int handle, int value);
int zu_file_readuint8(int handle, int *value);
int zu_file_readint16(int handle, int *value);
int zu_file_writeint16(int handle, int value);
int zu_file_readuint16(int handle, int *value);
int zu_file_readint32(int handle, int *value);
int zu_file_writeint32(int handle, int value);
int zu_file_readuint32(int handle, int *value);
int zu_file_readint64(int handle, int *value);
int zu_file_writeint64(int handle, int value);
int zu_file_readuint64(int handle, int *value);
int zu_file_readfloat32(int handle, float *value);
int zu_file_writefloat32(int handle, float value);
int zu_file_readfloat64(int handle, float *value);
int zu_file_writefloat64(int handle, float value);
int zu_file_readint(int handle, int *value);
int zu_file_writeint(int handle, int value);
int zu_file_readfloat(int handle, float *value);
int zu_file_writefloat(int handle, float value);
int zu_file_readlong(int handle, int32_t *value);
int zu_file_writelong(int handle, int32_t value);
int zu_file_readvoid(int handle, void **value);
int zu_file_writevoid(int handle, void *value);
int zu_file_readstring(int handle, char *destination);
int zu_file_writestring(int handle, const char *text);

// Data blocks: method 0 stored as is, 1 to 5 packed (the caller keeps the
// packed count that writedata returns).
void zu_file_readdata(int handle, int stored, int unpacked, void *destination, int method);
int zu_file_writedata(int handle, int n, const void *source, int method);
// uint16 length with terminator, uint16 packed length, the text packed
// with method 3. The reader needs a tstr.
int zu_file_writepackedstring(int handle, const char *text);
int zu_file_readpackedstring(int handle, char *destination);

zu_tfileasync *zu_file_asyncstart(int handle, int n, void *destination, int block);
int zu_file_asyncread(zu_tfileasync *job);
void zu_file_asyncstop(zu_tfileasync *job);

// Crash-safe saves ----------------------------------------------------------
// Every saver of a stored file writes through these and never kills and
// rewrites its target: the bytes go to a temporary beside the target that
// is this save's alone ("<name>.tmp-<process>-<serial>"), which is synced
// to the disk, checked, and then renamed over the target, so a save killed
// or failed at any point leaves the old file whole, and two saves of one
// file at once each put their own whole file in place. A name that is a
// symbolic link saves the file it links to. Writes are gathered in a
// buffer and reach the disk in large blocks. A memory file is written in
// place (its old bytes come back on failure).
// safeopen: a handle to write the new file through, or -1.
// safeclose: with commit != 0 the new file replaces the target (0); with
// commit 0 or on any failure (a write that failed, a size that differs
// from what was written, a rename refused) the temporary goes, the old
// file stays and the result is -1. Both set zu_file_error. A plain
// zu_file_close of a safe handle abandons the save.
int zu_file_safeopen(const char *name);
int zu_file_safeclose(int handle, int commit);
// The system's error number of the last safe save that failed (errno), 0
// when no system call failed (a refused step, a size that did not match)
// or the last save succeeded.
int zu_file_getsaveerrno(void);
// The whole of a new file in one call: 0 saved, -1 the old file kept.
int zu_file_safewrite(const char *name, const void *data, int size);

// Test hook: called at each step of every safe save with the bytes written
// so far; a non-zero answer fails the save at that step (after a write,
// the handle fails as a short write would). Steps after the rename cannot
// fail.
#define ZU_FILE_SAFE_OPENED 0  // the temporary is open, nothing written
#define ZU_FILE_SAFE_WRITTEN 1 // after each write
#define ZU_FILE_SAFE_SYNC 2    // all written, before the sync and checks
#define ZU_FILE_SAFE_RENAME 3  // whole and on the disk, before the rename
#define ZU_FILE_SAFE_RENAMED 4 // renamed, before the folder's sync
typedef int (*zu_tfilesafehook)(int step, int bytes);
extern zu_tfilesafehook zu_file_safehook;

// Whole files and directories ---------------------------------------------
// The helpers open through the usual order, so a source may be a memory
// file or a pack's file. A destination that names its own source is
// refused: it would be emptied before being read.
void zu_file_copy(const char *source, const char *destination);
void zu_file_append(const char *source, const char *destination);
void zu_file_middle(const char *source, const char *destination, int offset, int length);
void zu_file_backup(const char *name);

void zu_file_getfirstfile(char *buffer);
void zu_file_getnextfile(char *buffer);
void zu_file_closegetfile(void);
void zu_file_getfirstdirectory(char *buffer);
void zu_file_getnextdirectory(char *buffer);
void zu_file_closegetdirectory(void);
void zu_file_getfirstvolume(char *buffer);
void zu_file_getnextvolume(char *buffer);
void zu_file_closegetvolume(void);
void zu_file_getcurrentdirectory(char *buffer);
int zu_file_setcurrentdirectory(const char *name);
void zu_file_setrootdirectory(void);
void zu_file_setparentdirectory(void);
int zu_file_createdirectory(const char *name);
int zu_file_deletedirectory(const char *name);
void zu_file_getcurrentvolume(char *buffer);
int zu_file_setcurrentvolume(const char *name);
// Every directory that ends at a slash of the path, outermost first; the
// delete takes them innermost first.
void zu_file_createdirectoryrecursive(const char *path);
void zu_file_deletedirectoryrecursive(const char *path);

// Save container: "SAVE", CRC-32 of the rest of the header and the packed
// data, unpacked size, method (0 to 5), packed size, packed data.
// Results of the save are the driver's (0 saved). Load: 0 loaded (data a
// new block of size bytes), 1 no save, 2 the driver failed, 3 damaged.
int zu_file_memorycardsave(const char *name, const void *data, int size, int method);
int zu_file_memorycardload(const char *name, void **data, int *size);
