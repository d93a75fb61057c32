// Velkoran Zu file layer.
#include "zu_file.h"

#include "zu_array.h"
#include "zu_crunch.h"
#include "zu_driver.h"
#include "zu_dsp.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_filevirtual.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_xarray.h"

#include <cerrno>
#include <cstring>

int zu_file_error;
tfileglobal ptr_tfileglobal;

namespace {

tfile *record(int handle)
{
    if (handle < 0 || handle >= ptr_tfileglobal.nbfile) return nullptr;
    return &ptr_tfileglobal.file[handle];
}

// The record of a handle that may be used, else null with the error set.
tfile *usable(int handle)
{
    tfile *f = record(handle);
    if (f == nullptr || f->status != 0) {
        zu_file_error = -1;
        return nullptr;
    }
    return f;
}

// Why the last safe save failed, as the system said it: 0 when no call of
// the system failed (a refused step, a size that did not match).
int saveerrno = 0;

void fail(tfile *f)
{
    f->status = -1;
    zu_file_error = -1;
    if (errno != 0 && saveerrno == 0) saveerrno = errno;
}

// Keeps the system's reason of a failed save step, the first one only.
void keeperrno()
{
    if (errno != 0 && saveerrno == 0) saveerrno = errno;
}

int clampint(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int)v; }

zu_txarray *memorycontents(const tfile *f)
{
    if (f->index < 0 || f->index >= ptr_tfileglobal.nbfilememory) return nullptr;
    return ptr_tfileglobal.filememory[f->index].contents;
}

// Index of the newest memory file of that name, -1 when none.
int newestmemory(const char *name) { return zu_filememory_find(name, 1); }

// Mounted packs answer here, in mount order. 1: a member (its host handle,
// index, size and offset filled in); -1: a pack holds the name but has no
// open file; 0: no pack holds it.
int packlookup(const char *name, int *host, int *index, int *size, int *offset)
{
    *host = -1;
    *index = -1;
    *size = 0;
    *offset = 0;
    int k = 0;
    zu_tfilevirtual *pack = zu_filevirtual_findfile(name, &k);
    if (pack == nullptr) return 0;
    *index = k;
    *size = zu_filevirtual_getfilesize(pack, k);
    *offset = zu_filevirtual_getfileoffset(pack, k);
    *host = pack->handle;
    return pack->handle == -1 ? -1 : 1;
}

bool emptyname(const char *name) { return name == nullptr || name[0] == 0; }

int driverread(tfile *f, void *destination, int n)
{
    if (n <= 0) return 0;
    int r = zu_driver_fileread(f->driverfile, destination, n);
    return r < 0 ? 0 : r;
}

// Stops the read-ahead, the driver file put at target.
bool dropcache(tfile *f, int target)
{
    f->cachecursor = -1;
    if (zu_driver_fileseek(f->driverfile, target, 0) != 0) {
        fail(f);
        return false;
    }
    return true;
}

// Refills after the window slid by shift bytes; bytes past the file's end
// are never delivered, so only those before it must arrive.
void refill(tfile *f, int keep, int shift)
{
    int w = f->cachesize;
    uint8_t *b = f->cachebuffer;
    memmove(b, b + shift, (size_t)keep);
    int64_t end = (int64_t)f->cachestart + w; // the driver file stands here
    int64_t left = f->size - end;
    int expected = left < 0 ? 0 : left > shift ? shift : (int)left;
    int r = driverread(f, b + keep, shift);
    f->cachestart += shift;
    // The file ended early: what the window holds can no longer be trusted.
    if (r < expected) dropcache(f, f->cachecursor);
}

// Disk read of n bytes (n already clamped to the size) at the position,
// through the read-ahead; returns the bytes delivered.
int diskread(tfile *f, uint8_t *destination, int n)
{
    int w = f->cachesize;
    if (f->cachecursor == -1) {
        if (n >= w / 4) return driverread(f, destination, n);
        if (f->cachebuffer == nullptr) f->cachebuffer = static_cast<uint8_t *>(zu_mem_alloc(w));
        int p = f->position;
        f->cachestart = p;
        if (p >= f->size) return 0;
        int m = f->size - p < w ? f->size - p : w;
        int r = driverread(f, f->cachebuffer, m);
        int k = r < n ? r : n;
        memcpy(destination, f->cachebuffer, (size_t)k);
        if (r < m) {
            // Short of what the size promised: no window, the driver file
            // back right after what was delivered.
            dropcache(f, p + k);
            return k;
        }
        f->cachecursor = p + n;
        return n;
    }
    int q = f->cachecursor;
    if ((int64_t)q + n > f->size) n = f->size - q;
    int64_t e = (int64_t)f->cachestart + w;
    if (q + n < e) {
        memcpy(destination, f->cachebuffer + (q - f->cachestart), (size_t)n);
        q += n;
        f->cachecursor = q;
        int u = q - f->cachestart;
        if (u >= 3 * w / 4)
            refill(f, w / 2, w / 2);
        else if (u >= w / 2)
            refill(f, 3 * w / 4, w / 4);
        return n;
    }
    int k = (int)(e - q);
    memcpy(destination, f->cachebuffer + (q - f->cachestart), (size_t)k);
    f->cachecursor = -1;
    return k + driverread(f, destination + k, n - k);
}

// Seeks a disk file to target t, keeping the window when t lies inside it.
void diskseek(tfile *f, int t)
{
    zu_driver_fileasyncstop(f->driverfile);
    int q = f->cachecursor;
    f->position = t;
    if (q == -1) {
        if (zu_driver_fileseek(f->driverfile, t, 0) != 0) fail(f);
        return;
    }
    int s = f->cachestart, d = t - q;
    if (d == 0) return;
    if ((d < 0 && t > s) || (d > 0 && t < (int64_t)s + f->cachesize)) {
        f->cachecursor = t;
        return;
    }
    dropcache(f, t);
}

int memorybytes(zu_txarray *contents) { return zu_xarray_getnbcell(contents); }

// Grows a memory file to n bytes for a write from position on, with spare
// capacity that doubles so that many small writes do not copy the whole
// file every time. The bytes the write covers are not cleared first (it
// lays every one of them next); a gap before position reads as zeros.
void memorygrow(zu_txarray *contents, int n, int position)
{
    int count = memorybytes(contents);
    if (n <= count) return;
    bool covered = position <= count;
    int capacity = contents->nbcell;
    if (n <= capacity) {
        if (covered)
            zu_xarray_insertblockuncleared(contents, count, n - count);
        else
            zu_xarray_insertblock(contents, count, n - count);
        return;
    }
    int64_t want = (int64_t)capacity * 2;
    int target = want > n ? (want > INT32_MAX ? INT32_MAX : (int)want) : n;
    if (covered)
        zu_xarray_insertblockuncleared(contents, count, target - count);
    else
        zu_xarray_insertblock(contents, count, target - count);
    if (target > n) zu_xarray_deleteblock(contents, n, target - n);
}

void closerecord(tfile *f)
{
    if (f->kind == ZU_FILE_DISK) {
        zu_driver_fileasyncstop(f->driverfile);
        zu_driver_fileclose(f->driverfile);
        if (f->cachebuffer != nullptr) zu_mem_dealloc(f->cachebuffer);
        f->cachebuffer = nullptr;
        f->driverfile = nullptr;
    }
    f->kind = ZU_FILE_CLOSED;
}

// Open chunks of a closed handle would be taken for a parent by the next
// file opened under the same number.
void dropchunks(int handle)
{
    for (int i = ptr_tfileglobal.nbfilechunck - 1; i >= 0; i--)
        if (ptr_tfileglobal.filechunck[i].handle == handle)
            zu_array_deletecelldebug(&ptr_tfileglobal.nbfilechunck,
                                     reinterpret_cast<void **>(&ptr_tfileglobal.filechunck), sizeof(tfilechunck), i,
                                     __FILE__, __LINE__);
}

// A zero-filled record at the end of the table, error cleared.
tfile *newrecord(void)
{
    tfile *f = static_cast<tfile *>(zu_array_insertcellenddebug(
        &ptr_tfileglobal.nbfile, reinterpret_cast<void **>(&ptr_tfileglobal.file), sizeof(tfile), __FILE__, __LINE__));
    f->cachesize = ptr_tfileglobal.cachesize;
    f->cachecursor = -1;
    zu_file_error = 0;
    return f;
}

// Takes back the record newrecord added when nothing opened.
void dropnewrecord(void)
{
    zu_file_error = -1;
    zu_array_deletecellenddebug(&ptr_tfileglobal.nbfile, reinterpret_cast<void **>(&ptr_tfileglobal.file),
                                sizeof(tfile), __FILE__, __LINE__);
}

bool opendisk(tfile *f, const char *name, int mode)
{
    zu_driver_fileasyncstop(nullptr);
    int disksize = 0;
    void *file = zu_driver_fileopen(name, mode, &disksize);
    if (file == nullptr) return false;
    f->kind = ZU_FILE_DISK;
    f->driverfile = file;
    f->size = disksize;
    return true;
}

// Saves in progress, one per handle from zu_file_safeopen.
struct tfilesafe {
    int32_t handle;
    int32_t written;    // bytes written through the handle so far
    int32_t failed;     // the hook refused a step
    int32_t backupsize; // memory file: its bytes before the save
    uint8_t *backup;
    tstr target;    // a disk file: the file its name stands for, links followed
    tstr temporary; // empty for a memory file
    // Disk saves gather their writes: chunk writers write a few bytes at a
    // time and go back to patch sizes, a system call each when unbuffered.
    uint8_t *pending;     // bytes not yet handed to the driver
    int32_t pendingstart; // file position of pending[0]
    int32_t pendinglen;
    int32_t moved; // the driver file no longer stands at the position
};

const int SAFEBUFFER = 65536;

int32_t nbsafe;
tfilesafe *safe;

int safeindex(int handle)
{
    if (handle < 0) return -1;
    for (int i = 0; i < nbsafe; i++)
        if (safe[i].handle == handle) return i;
    return -1;
}

// Asks the test hook about a step; true when the save may go on.
bool safestep(tfilesafe *s, int step)
{
    if (zu_file_safehook == nullptr) return true;
    if (zu_file_safehook(step, s->written) != 0) s->failed = 1;
    return s->failed == 0;
}

// Counts a write to a save's handle; a refused step fails the handle.
void safewritten(int handle, int n)
{
    int i = safeindex(handle);
    if (i < 0) return;
    tfilesafe *s = &safe[i];
    s->written = (int64_t)s->written + n > INT32_MAX ? INT32_MAX : s->written + n;
    if (!safestep(s, ZU_FILE_SAFE_WRITTEN)) {
        tfile *f = record(handle);
        if (f != nullptr) fail(f);
    }
}

// The save of a disk handle whose writes are gathered, or null.
tfilesafe *gathering(int handle)
{
    if (nbsafe == 0) return nullptr;
    int i = safeindex(handle);
    return i < 0 || safe[i].pending == nullptr ? nullptr : &safe[i];
}

// Hands the gathered bytes to the driver; false, the handle failed, when
// they do not all arrive.
bool safeflush(tfile *f, tfilesafe *s)
{
    if (s->pendinglen == 0) return true;
    int n = s->pendinglen;
    s->pendinglen = 0;
    s->moved = 1;
    errno = 0;
    if (zu_driver_fileseek(f->driverfile, s->pendingstart, 0) != 0 ||
        zu_driver_filewrite(f->driverfile, s->pending, n) != n) {
        fail(f);
        return false;
    }
    return true;
}

// Flushed, and the driver file back at the position, before the driver is
// used directly.
bool safesettle(tfile *f, tfilesafe *s)
{
    if (!safeflush(f, s)) return false;
    if (s->moved != 0) {
        s->moved = 0;
        if (zu_driver_fileseek(f->driverfile, f->position, 0) != 0) {
            fail(f);
            return false;
        }
    }
    return true;
}

// A write of a save: gathered when it continues or overwrites the gathered
// bytes, else after they are flushed; one larger than the buffer goes
// straight to the driver.
int safegather(tfile *f, tfilesafe *s, const void *source, int n)
{
    int64_t p = f->position, start = s->pendingstart;
    bool joins = s->pendinglen > 0 && p >= start && p <= start + s->pendinglen && p + n - start <= SAFEBUFFER;
    if (!joins) {
        if (!safeflush(f, s)) return 0;
        if (n > SAFEBUFFER) {
            if (!safesettle(f, s)) return 0;
            errno = 0;
            int w = zu_driver_filewrite(f->driverfile, source, n);
            if (w < 0) w = 0;
            if (w < n) fail(f);
            return w;
        }
        s->pendingstart = (int32_t)p;
        start = p;
    }
    memcpy(s->pending + (p - start), source, (size_t)n);
    if (p + n - start > s->pendinglen) s->pendinglen = (int32_t)(p + n - start);
    s->moved = 1;
    return n;
}

// The folder holding a file, as the driver is to be given it.
void folderof(const char *name, char *folder)
{
    zu_str_copy(folder, name);
    int cut = -1;
    for (int i = 0; folder[i] != 0; i++)
        if (folder[i] == '/' || folder[i] == '\\') cut = i;
    if (cut < 0)
        zu_str_copy(folder, ".");
    else
        folder[cut == 0 ? 1 : cut] = 0;
}

// A memory file gets back the bytes it held before a failed save.
void restorememory(const tfilesafe *s)
{
    int i = newestmemory(s->target);
    if (i < 0) return;
    zu_txarray *contents = ptr_tfileglobal.filememory[i].contents;
    zu_xarray_deleteall(contents);
    if (s->backupsize <= 0) return;
    zu_xarray_insertblock(contents, 0, s->backupsize);
    memcpy(zu_xarray_getptrcell(contents), s->backup, (size_t)s->backupsize);
}

} // namespace

zu_tfilesafehook zu_file_safehook;

int zu_file_setcachesize(int size)
{
    ptr_tfileglobal.cachesize = size < 0 ? 0 : size & ~3;
    return ptr_tfileglobal.cachesize;
}

int zu_file_getcachesize(void) { return ptr_tfileglobal.cachesize; }

void zu_file_open(const char *name, int *handle, int mode)
{
    int ignored;
    if (handle == nullptr) handle = &ignored;
    *handle = -1;
    if (emptyname(name)) {
        zu_file_error = -1;
        return;
    }
    int h = ptr_tfileglobal.nbfile;
    tfile *f = newrecord();

    int i = newestmemory(name);
    if (i >= 0) {
        f->kind = ZU_FILE_MEMORY;
        f->index = i;
        f->size = memorybytes(ptr_tfileglobal.filememory[i].contents);
        *handle = h;
        return;
    }
    bool opened = false;
    int host, index, size, offset;
    int found = mode == 1 ? packlookup(name, &host, &index, &size, &offset) : 0;
    if (found == 1) {
        f->kind = ZU_FILE_MEMBER;
        f->host = host;
        f->index = index;
        f->size = size;
        f->memberoffset = offset;
        zu_file_seek(h, 0, 0);
        opened = true;
    } else if (found == 0) {
        opened = opendisk(f, name, mode);
    }
    if (opened) {
        *handle = h;
        return;
    }
    dropnewrecord();
}

int zu_file_read(int handle, void *destination, int n)
{
    if (n == 0) return 0;
    zu_file_error = 0;
    tfile *f = usable(handle);
    if (f == nullptr) return 0;
    if (destination == nullptr) {
        zu_file_error = -1;
        return 0;
    }
    if (n < 0) n = 0;
    if ((int64_t)f->position + n > f->size) n = f->size - f->position;
    uint8_t *d = static_cast<uint8_t *>(destination);
    switch (f->kind) {
    case ZU_FILE_MEMORY: {
        if (n < 0) n = 0;
        // The memory file may have shrunk behind this handle.
        zu_txarray *contents = memorycontents(f);
        int avail = memorybytes(contents) - f->position;
        int k = avail < 0 ? 0 : avail < n ? avail : n;
        if (k > 0) memcpy(d, static_cast<uint8_t *>(zu_xarray_getptrcell(contents)) + f->position, (size_t)k);
        f->position += k;
        if (k < n) zu_file_error = -1;
        return k;
    }
    case ZU_FILE_MEMBER: {
        if (n < 0) {
            f->position = f->size;
            return 0;
        }
        int r = zu_file_read(f->host, d, n);
        f = record(handle);
        if (r <= 0) {
            fail(f);
            return 0;
        }
        f->position += r;
        zu_file_error = r < n ? -1 : 0;
        return r;
    }
    case ZU_FILE_DISK: {
        zu_driver_fileasyncstop(f->driverfile);
        tfilesafe *s = gathering(handle);
        if (s != nullptr && !safesettle(f, s)) return 0;
        int r = diskread(f, d, n);
        f->position += r;
        if (r < n) zu_file_error = -1;
        return r;
    }
    default:
        return 0;
    }
}

int zu_file_readcpu(int handle, void *destination, int n) { return zu_file_read(handle, destination, n); }

int zu_file_write(int handle, const void *source, int n)
{
    if (n == 0) return 0;
    zu_file_error = 0;
    tfile *f = usable(handle);
    if (f == nullptr) return 0;
    if (source == nullptr || n < 0 || f->kind == ZU_FILE_MEMBER) {
        zu_file_error = -1;
        return 0;
    }
    if ((int64_t)f->position + n > INT32_MAX) n = INT32_MAX - f->position;
    int written = 0;
    switch (f->kind) {
    case ZU_FILE_MEMORY: {
        zu_txarray *contents = memorycontents(f);
        if (contents == nullptr) {
            zu_file_error = -1;
            return 0;
        }
        memorygrow(contents, f->position + n, f->position);
        if (memorybytes(contents) < f->position + n) {
            zu_file_error = -1;
            return 0;
        }
        memcpy(static_cast<uint8_t *>(zu_xarray_getptrcell(contents)) + f->position, source, (size_t)n);
        written = n;
        break;
    }
    case ZU_FILE_DISK: {
        zu_driver_fileasyncstop(f->driverfile);
        if (f->cachecursor != -1 && !dropcache(f, f->cachecursor)) return 0;
        tfilesafe *s = gathering(handle);
        if (s != nullptr) {
            written = safegather(f, s, source, n);
            break;
        }
        written = zu_driver_filewrite(f->driverfile, source, n);
        if (written < 0) written = 0;
        if (written < n) fail(f);
        break;
    }
    default:
        return 0;
    }
    f->position += written;
    if (f->position > f->size) f->size = f->position;
    if (nbsafe > 0) safewritten(handle, written);
    return written;
}

int zu_file_writecpu(int handle, const void *source, int n) { return zu_file_write(handle, source, n); }

void zu_file_seek(int handle, int offset, int origin)
{
    zu_file_error = 0;
    tfile *f = usable(handle);
    if (f == nullptr) return;
    int64_t base = origin == 1 ? f->position : origin == 2 ? f->size : 0;
    int64_t t = base + offset;
    t = t < 0 ? 0 : t > f->size ? f->size : t;
    switch (f->kind) {
    case ZU_FILE_MEMORY:
        f->position = (int)t;
        break;
    case ZU_FILE_MEMBER: {
        f->position = (int)t;
        int host = f->host;
        zu_file_seek(host, clampint((int64_t)f->memberoffset + t), 0);
        break;
    }
    case ZU_FILE_DISK: {
        // A save's gathered writes stay gathered: the driver file is moved
        // when it is next used.
        tfilesafe *s = gathering(handle);
        if (s != nullptr && f->cachecursor == -1) {
            f->position = (int)t;
            s->moved = 1;
            break;
        }
        diskseek(f, (int)t);
        break;
    }
    default:
        break;
    }
}

int zu_file_getpos(int handle)
{
    zu_file_error = 0;
    tfile *f = usable(handle);
    return f == nullptr ? 0 : f->position;
}

void zu_file_resetcache(int handle)
{
    tfile *f = record(handle);
    if (f == nullptr || f->status != 0) {
        zu_file_error = -1;
        return;
    }
    if (f->kind != ZU_FILE_DISK || f->cachecursor == -1) return;
    zu_driver_fileasyncstop(f->driverfile);
    dropcache(f, f->cachecursor);
}

void zu_file_close(int handle)
{
    if (handle < 0) return;
    // A save must be committed with zu_file_safeclose; a plain close of
    // its handle abandons it.
    if (nbsafe > 0 && safeindex(handle) >= 0) {
        zu_file_safeclose(handle, 0);
        return;
    }
    zu_file_error = 0;
    tfile *f = record(handle);
    if (f == nullptr) return;
    if (f->status != 0) zu_file_error = -1;
    if (f->kind == ZU_FILE_CLOSED) return;
    closerecord(f);
    dropchunks(handle);
    while (ptr_tfileglobal.nbfile > 0 && ptr_tfileglobal.file[ptr_tfileglobal.nbfile - 1].kind == ZU_FILE_CLOSED)
        zu_array_deletecellenddebug(&ptr_tfileglobal.nbfile, reinterpret_cast<void **>(&ptr_tfileglobal.file),
                                    sizeof(tfile), __FILE__, __LINE__);
}

void zu_file_kill(const char *name)
{
    if (emptyname(name)) return;
    int i = newestmemory(name);
    if (i >= 0) {
        zu_xarray_deleteall(ptr_tfileglobal.filememory[i].contents);
        return;
    }
    zu_driver_fileasyncstop(nullptr);
    zu_driver_filekill(name);
}

void zu_file_appendline(const char *name, const char *text)
{
    int error = zu_file_error;
    int handle;
    zu_file_open(name, &handle, 0);
    zu_file_seek(handle, 0, 2);
    zu_file_write(handle, text, zu_str_getsize(text));
    zu_file_write(handle, "\n", 1);
    zu_file_close(handle);
    zu_file_error = error;
}

int zu_file_getlength(int handle)
{
    zu_file_error = 0;
    tfile *f = usable(handle);
    return f == nullptr ? 0 : f->size;
}

int zu_file_openwhole(const char *name, int *size)
{
    *size = zu_file_getsize(name);
    if (*size <= 0) return -1;
    int h = -1;
    zu_file_open(name, &h, 1);
    if (zu_file_error != 0 || h < 0) return -1;
    return h;
}

uint8_t *zu_file_readwhole(const char *name, int *size)
{
    int n = 0;
    int h = zu_file_openwhole(name, &n);
    *size = 0;
    if (h < 0) return nullptr;
    uint8_t *data = static_cast<uint8_t *>(zu_mem_alloc(n));
    int got = zu_file_read(h, data, n);
    bool ok = zu_file_error == 0 && got == n;
    zu_file_close(h);
    if (!ok) {
        zu_mem_dealloc(data);
        return nullptr;
    }
    *size = n;
    return data;
}

int zu_file_getsize(const char *name)
{
    if (emptyname(name)) return 0;
    int i = zu_filememory_find(name, 0);
    if (i >= 0) return memorybytes(ptr_tfileglobal.filememory[i].contents);
    int host, index, size, offset;
    if (packlookup(name, &host, &index, &size, &offset) != 0) return size;
    int h;
    zu_file_open(name, &h, 1);
    if (h == -1) return 0;
    size = zu_file_getlength(h);
    zu_file_close(h);
    return size;
}

// Typed values ---------------------------------------------------------------

namespace {

// Reads width bytes; a short read gives 0.
template <typename T> int readraw(int handle, T *value, bool cpu)
{
    T v{};
    int r = cpu ? zu_file_readcpu(handle, &v, (int)sizeof v) : zu_file_read(handle, &v, (int)sizeof v);
    if (r < (int)sizeof v) v = T{};
    *value = v;
    return r;
}

template <typename S, typename T> int readas(int handle, T *value)
{
    S v;
    int r = readraw(handle, &v, sizeof(S) > 1);
    if (value != nullptr) *value = (T)v;
    return r;
}

template <typename S> int writeas(int handle, S value)
{
    return sizeof(S) > 1 ? zu_file_writecpu(handle, &value, (int)sizeof value)
                         : zu_file_write(handle, &value, (int)sizeof value);
}

} // namespace

int zu_file_readint8(int handle, int *value) { return readas<int8_t>(handle, value); }
int zu_file_writeint8(int handle, int value) { return writeas<int8_t>(handle, (int8_t)value); }
int zu_file_readuint8(int handle, int *value) { return readas<uint8_t>(handle, value); }
int zu_file_readint16(int handle, int *value) { return readas<int16_t>(handle, value); }
int zu_file_writeint16(int handle, int value) { return writeas<int16_t>(handle, (int16_t)value); }
int zu_file_readuint16(int handle, int *value) { return readas<uint16_t>(handle, value); }
int zu_file_readint32(int handle, int *value) { return readas<int32_t>(handle, value); }
int zu_file_writeint32(int handle, int value) { return writeas<int32_t>(handle, value); }
int zu_file_readuint32(int handle, int *value) { return readas<int32_t>(handle, value); }
int zu_file_readint64(int handle, int *value) { return readas<int32_t>(handle, value); }
int zu_file_writeint64(int handle, int value) { return writeas<int32_t>(handle, value); }
int zu_file_readuint64(int handle, int *value) { return readas<int32_t>(handle, value); }
int zu_file_readfloat32(int handle, float *value) { return readas<float>(handle, value); }
int zu_file_writefloat32(int handle, float value) { return writeas<float>(handle, value); }
int zu_file_readfloat64(int handle, float *value) { return readas<double>(handle, value); }
int zu_file_writefloat64(int handle, float value) { return writeas<double>(handle, (double)value); }
int zu_file_readint(int handle, int *value) { return readas<int32_t>(handle, value); }
int zu_file_writeint(int handle, int value) { return writeas<int32_t>(handle, value); }
int zu_file_readfloat(int handle, float *value) { return readas<float>(handle, value); }
int zu_file_writefloat(int handle, float value) { return writeas<float>(handle, value); }
int zu_file_readlong(int handle, int32_t *value) { return readas<int32_t>(handle, value); }
int zu_file_writelong(int handle, int32_t value) { return writeas<int32_t>(handle, value); }

int zu_file_readvoid(int handle, void **value)
{
    uint32_t v;
    int r = readraw(handle, &v, true);
    if (value != nullptr) *value = zu_ptr<void>(v);
    return r;
}

int zu_file_writevoid(int handle, void *value) { return writeas<uint32_t>(handle, zu_addr32(value)); }

int zu_file_readstring(int handle, char *destination)
{
    if (destination == nullptr) return zu_file_read(handle, destination, ZU_STRSIZE);
    int r = zu_file_read(handle, destination, ZU_STRSIZE);
    if (r < ZU_STRSIZE) memset(destination + r, 0, (size_t)(ZU_STRSIZE - r));
    // Whatever the file holds, the buffer stays a string.
    destination[ZU_STRSIZE - 1] = 0;
    return r;
}

int zu_file_writestring(int handle, const char *text) { return zu_file_write(handle, text, ZU_STRSIZE); }

// Data blocks and packed strings -------------------------------------------

namespace {

// Bytes between the handle's position and its end; -1 for a bad handle.
int remaining(int handle)
{
    tfile *f = record(handle);
    if (f == nullptr || f->status != 0) return -1;
    int n = f->size - f->position;
    return n < 0 ? 0 : n;
}

bool packmethod(int method) { return method >= zu_crunch_typerle && method <= zu_crunch_typelzsshuffman; }

// Reads stored packed bytes (never more than the file holds) and unpacks
// at most capacity of the unpacked bytes into destination.
void readpacked(int handle, int stored, int unpacked, uint8_t *destination, int method)
{
    int avail = remaining(handle);
    if (avail < 0) {
        zu_file_error = -1;
        return;
    }
    int k = stored < avail ? stored : avail;
    uint8_t *block = static_cast<uint8_t *>(zu_mem_alloc(k > 0 ? k : 1));
    int r = zu_file_read(handle, block, k);
    bool whole = r == stored;
    uint8_t *source = block;
    if (zu_crunch_unpack(&source, &destination, unpacked, method, r) != 0) whole = false;
    zu_mem_dealloc(block);
    if (!whole) zu_file_error = -1;
}

} // namespace

void zu_file_readdata(int handle, int stored, int unpacked, void *destination, int method)
{
    if (method == zu_crunch_typestore) {
        zu_file_read(handle, destination, stored);
        return;
    }
    if (stored < 0 || unpacked < 0 || !packmethod(method) || (destination == nullptr && unpacked > 0)) {
        zu_file_error = -1;
        return;
    }
    readpacked(handle, stored, unpacked, static_cast<uint8_t *>(destination), method);
}

int zu_file_writedata(int handle, int n, const void *source, int method)
{
    if (method == zu_crunch_typestore) return zu_file_write(handle, source, n);
    if (n <= 0) return 0;
    if (source == nullptr || !packmethod(method)) {
        zu_file_error = -1;
        return 0;
    }
    uint8_t *block = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(n)));
    int size = n;
    zu_crunch_pack(static_cast<const uint8_t *>(source), nullptr, block, 0, &size, method);
    int written = zu_file_write(handle, block, size);
    zu_mem_dealloc(block);
    return written;
}

int zu_file_writepackedstring(int handle, const char *text)
{
    tstr copy;
    int length = zu_str_getsize(text);
    if (length > 0) memcpy(copy, text, (size_t)length);
    copy[length] = 0;
    int l = length + 1;
    uint8_t *block = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(l)));
    int p = l;
    zu_crunch_pack(reinterpret_cast<const uint8_t *>(copy), nullptr, block, 0, &p, zu_crunch_typelzss);
    int n = zu_file_writeint16(handle, l);
    n += zu_file_writeint16(handle, p);
    n += zu_file_write(handle, block, p);
    zu_mem_dealloc(block);
    return n;
}

int zu_file_readpackedstring(int handle, char *destination)
{
    int l = 0, p = 0;
    zu_file_readuint16(handle, &l);
    zu_file_readuint16(handle, &p);
    if (destination == nullptr) {
        zu_file_seek(handle, p, 1);
        zu_file_error = -1;
        return 4 + p;
    }
    // A longer text than a tstr holds is unpacked aside and cut, never
    // written past the destination.
    memset(destination, 0, ZU_STRSIZE);
    if (l > ZU_STRSIZE) {
        uint8_t *whole = static_cast<uint8_t *>(zu_mem_clearalloc(l));
        readpacked(handle, p, l, whole, zu_crunch_typelzss);
        memcpy(destination, whole, ZU_STRSIZE);
        zu_mem_dealloc(whole);
    } else {
        readpacked(handle, p, l, reinterpret_cast<uint8_t *>(destination), zu_crunch_typelzss);
    }
    destination[l > 0 && l < ZU_STRSIZE ? l - 1 : ZU_STRSIZE - 1] = 0;
    return 4 + p;
}

// Asynchronous reads: this device has none, so a job reads block by block
// in its caller's steps.

zu_tfileasync *zu_file_asyncstart(int handle, int n, void *destination, int block)
{
    zu_tfileasync *job = static_cast<zu_tfileasync *>(zu_mem_clearalloc(sizeof(zu_tfileasync)));
    job->handle = handle;
    job->length = n < 0 ? 0 : n;
    job->done = 0;
    job->destination = static_cast<uint8_t *>(destination);
    job->block = block;
    return job;
}

int zu_file_asyncread(zu_tfileasync *job)
{
    if (job == nullptr) return 0;
    if (job->done < job->length) {
        // A block of 0 or less would never finish: it reads the rest at once.
        int64_t step = job->block > 0 ? (int64_t)job->done + job->block : job->length;
        if (step > job->length) step = job->length;
        uint8_t *d = job->destination == nullptr ? nullptr : job->destination + job->done;
        zu_file_read(job->handle, d, (int)step - job->done);
        job->done = (int)step;
    }
    return job->done != job->length ? 1 : 0;
}

void zu_file_asyncstop(zu_tfileasync *job)
{
    if (job == nullptr) return;
    while (zu_file_asyncread(job) == 1) {
    }
    zu_mem_dealloc(job);
}

// Crash-safe saves ------------------------------------------------------------

int zu_file_safeopen(const char *name)
{
    zu_file_error = -1;
    saveerrno = 0;
    errno = 0;
    if (emptyname(name)) return -1;
    tfilesafe s{};
    s.handle = -1;
    zu_str_copy(s.target, name);
    int m = newestmemory(name);
    if (m >= 0) {
        // Memory files are written in place; their bytes are kept aside
        // so that a failed save can give them back.
        zu_txarray *contents = ptr_tfileglobal.filememory[m].contents;
        s.backupsize = memorybytes(contents);
        if (s.backupsize > 0)
            s.backup = static_cast<uint8_t *>(zu_mem_copyalloc(zu_xarray_getptrcell(contents), s.backupsize));
        zu_xarray_deleteall(contents);
        zu_file_open(name, &s.handle, 0);
    } else if (errno = 0, zu_driver_fileresolve(name, s.target) == 0) {
        // Through a symbolic link the file it names is saved, the link
        // stays. The temporary is this save's own: two saves of one file,
        // in one process or two, never write into or rename each other's.
        // Temporaries that dead processes left behind go.
        zu_driver_fileasyncstop(nullptr);
        zu_driver_filekillstale(s.target);
        errno = 0;
        void *file = zu_driver_filecreatetemporary(s.target, s.temporary);
        if (file == nullptr) keeperrno();
        if (file != nullptr) {
            s.handle = ptr_tfileglobal.nbfile;
            tfile *f = newrecord();
            f->kind = ZU_FILE_DISK;
            f->driverfile = file;
            f->size = 0;
            s.pending = static_cast<uint8_t *>(zu_mem_alloc(SAFEBUFFER));
        }
    }
    if (s.handle < 0) {
        keeperrno();
        if (s.backup != nullptr) {
            restorememory(&s);
            zu_mem_dealloc(s.backup);
        }
        zu_file_error = -1;
        return -1;
    }
    tfilesafe *cell = static_cast<tfilesafe *>(
        zu_array_insertcellenddebug(&nbsafe, reinterpret_cast<void **>(&safe), sizeof(tfilesafe), __FILE__, __LINE__));
    *cell = s;
    if (!safestep(cell, ZU_FILE_SAFE_OPENED)) {
        tfile *f = record(s.handle);
        if (f != nullptr) fail(f);
    }
    zu_file_error = 0;
    return s.handle;
}

int zu_file_safeclose(int handle, int commit)
{
    int i = safeindex(handle);
    if (i < 0) {
        zu_file_error = -1;
        return -1;
    }
    tfilesafe s = safe[i];
    zu_array_deletecelldebug(&nbsafe, reinterpret_cast<void **>(&safe), sizeof(tfilesafe), i, __FILE__, __LINE__);
    tfile *f = record(handle);
    errno = 0;
    bool ok = commit != 0 && f != nullptr && (s.pending == nullptr || safeflush(f, &s));
    ok = ok && s.failed == 0 && safestep(&s, ZU_FILE_SAFE_SYNC);
    ok = ok && f->status == 0;
    if (ok && s.temporary[0] != 0) {
        // Everything written must be on the disk, and nothing else: a
        // temporary longer than its writes is not the file that was saved.
        int expected = f->size;
        void *file = f->driverfile;
        ok = f->kind == ZU_FILE_DISK && zu_driver_filesync(file) == 0 && zu_driver_fileseek(file, 0, 2) == 0 &&
             zu_driver_filetell(file) == expected;
        if (!ok) keeperrno();
    }
    zu_file_close(handle);
    ok = ok && zu_file_error == 0;
    if (ok) ok = safestep(&s, ZU_FILE_SAFE_RENAME);
    if (s.temporary[0] != 0) {
        if (ok) {
            errno = 0;
            ok = zu_driver_filerename(s.temporary, s.target) == 0;
            if (!ok) keeperrno();
        }
        if (ok) {
            safestep(&s, ZU_FILE_SAFE_RENAMED);
            // The rename itself must survive a power loss; the new file is
            // in place whatever this answers.
            tstr folder;
            folderof(s.target, folder);
            zu_driver_directorysync(folder);
        } else {
            zu_driver_filekill(s.temporary);
        }
    } else if (!ok) {
        restorememory(&s);
    }
    if (s.backup != nullptr) zu_mem_dealloc(s.backup);
    if (s.pending != nullptr) zu_mem_dealloc(s.pending);
    if (ok) saveerrno = 0;
    zu_file_error = ok ? 0 : -1;
    return ok ? 0 : -1;
}

int zu_file_getsaveerrno(void) { return saveerrno; }

int zu_file_safewrite(const char *name, const void *data, int size)
{
    if (size < 0 || (data == nullptr && size > 0)) {
        zu_file_error = -1;
        return -1;
    }
    int h = zu_file_safeopen(name);
    if (h < 0) return -1;
    int n = size > 0 ? zu_file_write(h, data, size) : 0;
    return zu_file_safeclose(h, n == size);
}

// Whole files, directories and the save container --------------------------

namespace {

const int COPYBLOCK = 65536;

// Copies n bytes from the source's position to the destination's through
// one block; false when a read or a write fell short.
bool copyblocks(int from, int to, int n)
{
    uint8_t *block = static_cast<uint8_t *>(zu_mem_alloc(COPYBLOCK));
    bool ok = true;
    for (int i = n / COPYBLOCK; i > 0; i--) {
        ok = zu_file_read(from, block, COPYBLOCK) == COPYBLOCK && ok;
        ok = zu_file_write(to, block, COPYBLOCK) == COPYBLOCK && ok;
    }
    int rest = n % COPYBLOCK;
    ok = zu_file_read(from, block, rest) == rest && ok;
    ok = zu_file_write(to, block, rest) == rest && ok;
    zu_mem_dealloc(block);
    return ok;
}

// The disk file of a name, whatever memory file or pack holds the name too.
int openondisk(const char *name, int mode)
{
    int h = ptr_tfileglobal.nbfile;
    tfile *f = newrecord();
    if (opendisk(f, name, mode)) return h;
    dropnewrecord();
    return -1;
}

// length bytes of the source from offset make the destination anew, or
// are appended to it. A disk destination is written whole beside itself
// and replaces the old one only once complete, so it is never left cut
// short; a source that cannot be read keeps the old destination.
void transfer(const char *source, const char *destination, int offset, int length, bool append)
{
    if (emptyname(destination)) return;
    // The destination would be emptied before being read.
    if (zu_str_cmpcase(source, destination) == 0) return;
    int from = -1;
    zu_file_open(source, &from, 1);
    if (from < 0) return;
    if (offset > 0) zu_file_seek(from, offset, 0);
    if (append && newestmemory(destination) >= 0) {
        int to = -1;
        zu_file_open(destination, &to, 0);
        zu_file_seek(to, 0, 2);
        copyblocks(from, to, length);
        zu_file_close(from);
        zu_file_close(to);
        return;
    }
    int old = append ? openondisk(destination, 1) : -1;
    int to = zu_file_safeopen(destination);
    bool ok = to >= 0;
    if (ok && old >= 0) ok = copyblocks(old, to, ptr_tfileglobal.file[old].size);
    if (ok) ok = copyblocks(from, to, length);
    zu_file_close(old);
    zu_file_close(from);
    // Last, so that zu_file_error tells whether the destination was saved.
    if (to >= 0)
        zu_file_safeclose(to, ok);
    else
        zu_file_error = -1;
}

const int SAVEHEADER = 20;

} // namespace

void zu_file_copy(const char *source, const char *destination)
{
    if (emptyname(source)) return;
    int size = zu_file_getsize(source);
    if (size == 0) return;
    transfer(source, destination, 0, size, false);
}

void zu_file_append(const char *source, const char *destination)
{
    if (emptyname(source)) return;
    int size = zu_file_getsize(source);
    if (size == 0) return;
    transfer(source, destination, 0, size, true);
}

void zu_file_middle(const char *source, const char *destination, int offset, int length)
{
    if (emptyname(source)) return;
    int size = zu_file_getsize(source);
    if (size == 0 || offset < 0 || length < 0 || (int64_t)offset + length > size) return;
    transfer(source, destination, offset, length, false);
}

void zu_file_backup(const char *name)
{
    if (zu_file_getsize(name) == 0) return;
    tstr backup;
    zu_str_copy(backup, name);
    zu_str_append(backup, ".bak");
    zu_file_copy(name, backup);
}

void zu_file_getfirstfile(char *buffer) { zu_driver_getfirstfile(buffer); }
void zu_file_getnextfile(char *buffer) { zu_driver_getnextfile(buffer); }
void zu_file_closegetfile(void) { zu_driver_closegetfile(); }
void zu_file_getfirstdirectory(char *buffer) { zu_driver_getfirstdirectory(buffer); }
void zu_file_getnextdirectory(char *buffer) { zu_driver_getnextdirectory(buffer); }
void zu_file_closegetdirectory(void) { zu_driver_closegetdirectory(); }
void zu_file_getfirstvolume(char *buffer) { zu_driver_getfirstvolume(buffer); }
void zu_file_getnextvolume(char *buffer) { zu_driver_getnextvolume(buffer); }
void zu_file_closegetvolume(void) { zu_driver_closegetvolume(); }
void zu_file_getcurrentdirectory(char *buffer) { zu_driver_getcurrentdirectory(buffer); }
int zu_file_setcurrentdirectory(const char *name) { return zu_driver_setcurrentdirectory(name); }
void zu_file_setrootdirectory(void) { zu_driver_setrootdirectory(); }
void zu_file_setparentdirectory(void) { zu_driver_setparentdirectory(); }
int zu_file_createdirectory(const char *name) { return zu_driver_createdirectory(name); }
int zu_file_deletedirectory(const char *name) { return zu_driver_deletedirectory(name); }
void zu_file_getcurrentvolume(char *buffer) { zu_driver_getcurrentvolume(buffer); }
int zu_file_setcurrentvolume(const char *name) { return zu_driver_setcurrentvolume(name); }

void zu_file_createdirectoryrecursive(const char *path)
{
    if (path == nullptr) return;
    tstr prefix;
    for (int i = 0; i < ZU_STRSIZE - 1 && path[i] != 0; i++) {
        prefix[i] = path[i];
        if (path[i] != '/') continue;
        prefix[i + 1] = 0;
        zu_file_createdirectory(prefix);
    }
}

void zu_file_deletedirectoryrecursive(const char *path)
{
    if (path == nullptr) return;
    tstr prefix;
    zu_str_copy(prefix, path);
    for (int i = zu_str_getsize(prefix) - 1; i >= 0; i--) {
        if (prefix[i] != '/') continue;
        prefix[i + 1] = 0;
        zu_file_deletedirectory(prefix);
    }
}

int zu_file_memorycardsave(const char *name, const void *data, int size, int method)
{
    if (data == nullptr || size < 0) return 1;
    method = method < 0 ? 0 : method > 5 ? 5 : method;
    uint8_t *block = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(size) + SAVEHEADER));
    int packed = size;
    zu_crunch_pack(static_cast<const uint8_t *>(data), nullptr, block + SAVEHEADER, 0, &packed, method);
    int32_t header[5] = {0, 0, size, method, packed};
    memcpy(header, "SAVE", 4);
    zu_sys_invertdata(&header[2], 12);
    memcpy(block + 8, &header[2], 12);
    header[1] = (int32_t)zu_dsp_getcrc(block + 8, 12 + packed);
    zu_sys_invertdata(&header[1], 4);
    memcpy(block, header, 8);
    int result = zu_driver_memorycardsave(name, block, packed + SAVEHEADER);
    zu_mem_dealloc(block);
    return result;
}

int zu_file_memorycardload(const char *name, void **data, int *size)
{
    if (data != nullptr) *data = nullptr;
    if (size != nullptr) *size = 0;
    void *stored = nullptr;
    int length = 0;
    int r = zu_driver_memorycardload(name, &stored, &length);
    uint8_t *block = static_cast<uint8_t *>(stored);
    if (r == 2) {
        if (block != nullptr) zu_mem_dealloc(block);
        return 2;
    }
    if (r == 1 || block == nullptr || length <= 0) {
        if (block != nullptr) zu_mem_dealloc(block);
        return 1;
    }
    if (length <= SAVEHEADER) {
        zu_mem_dealloc(block);
        return 3;
    }
    if (memcmp(block, "SAVE", 4) != 0) {
        zu_mem_dealloc(block);
        return 1;
    }
    int32_t header[5];
    memcpy(header, block, SAVEHEADER);
    zu_sys_invertdata(&header[1], 16);
    int n = header[2], packed = header[4];
    uint32_t method = (uint32_t)header[3];
    // The sizes must fit the file before anything is read through them.
    // No method makes more than 512 bytes of one packed byte, so a larger
    // unpacked size is a lie that would only cost a huge block.
    bool sound = method <= 5 && packed > 0 && packed <= length - SAVEHEADER && n >= 0 &&
                 (int64_t)n <= (method == 0 ? (int64_t)packed : (int64_t)packed * 1024 + 65536) &&
                 zu_dsp_getcrc(block + 8, 12 + packed) == (uint32_t)header[1];
    uint8_t *out = nullptr;
    if (sound) {
        out = static_cast<uint8_t *>(zu_mem_alloc(n > 0 ? n : 1));
        uint8_t *source = block + SAVEHEADER, *destination = out;
        if (zu_crunch_unpack(&source, &destination, n, (int)method, packed) != 0) {
            zu_mem_dealloc(out);
            sound = false;
        }
    }
    zu_mem_dealloc(block);
    if (!sound) return 3;
    if (data != nullptr)
        *data = out;
    else
        zu_mem_dealloc(out);
    if (size != nullptr) *size = n;
    return 0;
}
