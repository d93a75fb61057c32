// Velkoran Zu allocation front end. Requests of up to 508 bytes become
// cells of four size classes (128 to 512 bytes, class word included) kept
// in free lists whose cells never move; larger ones, and all of them in
// no-free-list mode, are memory manager blocks. A 4-byte class word in
// front of every block tells the release which way it came.
#include "zu_mem.h"

#include "zu_dsp.h"
#include "zu_lowmem.h"
#include "zu_xarray.h"

#include <cstring>

#if defined(ZU_ASAN)
#include <sanitizer/asan_interface.h>
#endif

tmem ptr_tmem;

namespace {

const int32_t LOWMEMCLASS = -1;
const int NOFREELIST = 1;

inline bool lowmemup() { return ptr_tlowmem.total != 0; }

inline int32_t classof(const void *pointer)
{
    int32_t c;
    memcpy(&c, static_cast<const uint8_t *>(pointer) - 4, 4);
    return c;
}

inline void *tagged(void *base, int32_t c)
{
    memcpy(base, &c, 4);
    return static_cast<uint8_t *>(base) + 4;
}

inline int cellusable(int32_t c) { return c * 128 + 124; }

// In sanitizer builds the bytes of a cell past the request are poisoned
// while it is handed out, so that overruns of small blocks are seen too.
inline void poisontail(void *pointer, int size, int32_t c)
{
#if defined(ZU_ASAN)
    ASAN_POISON_MEMORY_REGION(static_cast<uint8_t *>(pointer) + size, (size_t)(cellusable(c) - size));
#else
    (void)pointer, (void)size, (void)c;
#endif
}

inline void unpoisoncell(void *pointer, int32_t c)
{
#if defined(ZU_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(pointer, (size_t)cellusable(c));
#else
    (void)pointer, (void)c;
#endif
}

} // namespace

void zu_mem_install(void)
{
    for (auto &p : ptr_tmem.pool)
        p = nullptr;
}

// Pools still holding cells stay: their memory goes back with the heaps.
// Once the heaps are gone such a reference is stale and left alone until
// the next install forgets it.
void zu_mem_uninstall(void)
{
    if (!lowmemup()) return;
    for (auto &p : ptr_tmem.pool) {
        if (p != nullptr && zu_xarray_getnbcell(p) == 0) {
            zu_xarray_freedebug(p, __FILE__, __LINE__);
            p = nullptr;
        }
    }
}

void zu_mem_usefreelist(void) { ptr_tmem.flags &= ~NOFREELIST; }
void zu_mem_nofreelist(void) { ptr_tmem.flags |= NOFREELIST; }
int zu_mem_isfreelistused(void) { return ptr_tmem.flags & NOFREELIST; }

namespace {

// written: how many of the first bytes the caller writes at once (a clear,
// a copy); a memory manager block leaves out their fill.
void *allocate(int size, int written, const char *file, int line)
{
    if (size == 0) return nullptr;
    if (!lowmemup()) return zu_lowmem_allocdebug(size, file, line);
    // A negative size would wrap into a small class: the memory manager
    // refuses it as too large.
    if (size < 0) return zu_lowmem_allocdebug(size, file, line);
    if ((uint32_t)size + 4 > 512 || (ptr_tmem.flags & NOFREELIST))
        return tagged(zu_lowmem_allocwrittendebug(size + 4, written > 0 ? written + 4 : 0, file, line), LOWMEMCLASS);
    int32_t c = (size + 3) >> 7;
    zu_txarray *&pool = ptr_tmem.pool[c];
    if (pool == nullptr) pool = zu_xarray_newdynamicfreelistdebug((c + 1) * 128, __FILE__, __LINE__);
    void *p = tagged(zu_xarray_insertcelldebug(pool, 0, __FILE__, __LINE__), c);
    poisontail(p, size, c);
    return p;
}

} // namespace

void *zu_mem_allocdebug(int size, const char *file, int line) { return allocate(size, 0, file, line); }

void *zu_mem_clearallocdebug(int size, const char *file, int line)
{
    if (!lowmemup()) return zu_lowmem_clearallocdebug(size, file, line);
    void *p = allocate(size, size, file, line);
    // A class cell comes zero-filled already.
    if (p != nullptr && classof(p) == LOWMEMCLASS) zu_dsp_fill(p, 0, size);
    return p;
}

void *zu_mem_copyallocdebug(const void *pointer, int size, const char *file, int line)
{
    if (!lowmemup()) return zu_lowmem_copyallocdebug(pointer, size, file, line);
    if (pointer == nullptr || size == 0) return nullptr;
    void *p = allocate(size, size, file, line);
    zu_dsp_move(pointer, p, size);
    return p;
}

void *zu_mem_reallocdebug(void *pointer, int size, const char *file, int line)
{
    if (!lowmemup()) return zu_lowmem_reallocdebug(pointer, size, file, line);
    if (size == 0) {
        zu_mem_deallocdebug(pointer, file, line);
        return nullptr;
    }
    if (pointer == nullptr) return zu_mem_allocdebug(size, file, line);
    if (classof(pointer) == LOWMEMCLASS) {
        if (size < 0) return zu_lowmem_reallocdebug(static_cast<uint8_t *>(pointer) - 4, size, file, line);
        void *p = zu_lowmem_reallocdebug(static_cast<uint8_t *>(pointer) - 4, size + 4, file, line);
        return static_cast<uint8_t *>(p) + 4;
    }
    // A class cell is never resized in place.
    void *p = zu_mem_allocdebug(size, file, line);
    int old = zu_mem_getsize(pointer);
    unpoisoncell(pointer, classof(pointer));
    zu_dsp_move(pointer, p, size < old ? size : old);
    zu_mem_deallocdebug(pointer, file, line);
    return p;
}

void zu_mem_deallocdebug(void *pointer, const char *file, int line)
{
    if (pointer == nullptr) return;
    if (!lowmemup()) {
        zu_lowmem_deallocdebug(pointer, file, line);
        return;
    }
    int32_t c = classof(pointer);
    uint8_t *base = static_cast<uint8_t *>(pointer) - 4;
    if (c >= 0 && c <= 3) {
        unpoisoncell(pointer, c);
        zu_xarray_deletecurrentcelldebug(ptr_tmem.pool[c], base, __FILE__, __LINE__);
    }
    else
        zu_lowmem_deallocdebug(base, file, line);
}

int zu_mem_getid(const void *pointer)
{
    if (pointer == nullptr) return -1;
    if (!lowmemup()) return zu_lowmem_getid(pointer);
    int32_t c = classof(pointer);
    if (c >= 0 && c <= 3) return -1;
    return zu_lowmem_getid(static_cast<const uint8_t *>(pointer) - 4);
}

int zu_mem_getsize(const void *pointer)
{
    if (pointer == nullptr) return 0;
    if (!lowmemup()) return zu_lowmem_getsize(pointer);
    int32_t c = classof(pointer);
    if (c >= 0 && c <= 3) return cellusable(c);
    return zu_lowmem_getsize(static_cast<const uint8_t *>(pointer) - 4) - 4;
}
