// Velkoran Zu cell pools.
#include "zu_memarray.h"

#include "zu_dsp.h"
#include "zu_lowmem.h"
#include "zu_mem.h"

namespace {

// Every cell free again, handed out from the last one down.
void restack(zu_tmemarray *pool)
{
    // Slot i gets cell i, so the top of the stack is the highest cell: with 3 cells of 16 bytes,
    // the first cell taken lies at storage + 32, then + 16, then + 0.
    for (int i = 0; i < pool->nbcell; i++)
        pool->freestack[i] = zu_addr32(pool->storage + (size_t)i * pool->cellsize);
    pool->nbfree = pool->nbcell;
}

// The storage must be one block an int can size.
bool fits(int cellsize, int nbcell)
{
    // The product is taken in 64 bits, so 65536 * 65536 is compared as 4294967296 instead of
    // wrapping. The last test keeps nbcell * 4, the byte size of freestack, within an int.
    return cellsize >= 1 && nbcell >= 0 && (int64_t)cellsize * nbcell <= INT32_MAX && nbcell <= INT32_MAX / 4;
}

} // namespace

void *zu_memarray_getparentclass(zu_tmemarray *pool) { return pool == nullptr ? nullptr : pool->parentclass; }

void zu_memarray_setparentclass(zu_tmemarray *pool, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (pool == nullptr) return;
    pool->parentclass = parentclass;
    pool->deleteparentclass = deleteparentclass;
}

zu_tmemarray *zu_memarray_new(int cellsize, int nbcell)
{
    if (!fits(cellsize, nbcell)) return nullptr;
    zu_tmemarray *pool = static_cast<zu_tmemarray *>(zu_mem_clearalloc((int)sizeof(zu_tmemarray)));
    pool->storage = static_cast<uint8_t *>(zu_mem_clearalloc(cellsize * nbcell));
    // Needs no clearing, since restack fills every entry.
    pool->freestack = static_cast<uint32_t *>(zu_mem_alloc(nbcell * 4));
    pool->cellsize = cellsize;
    pool->nbcell = nbcell;
    restack(pool);
    return pool;
}

// Cells still in use become free too, uncleared, so pointers taken earlier must be dropped first.
void zu_memarray_reinit(zu_tmemarray *pool) { restack(pool); }

// The release callback is not called: the owner frees its pool itself.
void zu_memarray_free(zu_tmemarray *pool)
{
    // The record goes last because both other pointers are read from it.
    zu_mem_dealloc(pool->freestack);
    zu_mem_dealloc(pool->storage);
    zu_mem_dealloc(pool);
}

void *zu_memarray_alloc(zu_tmemarray *pool)
{
    if (pool->nbfree == 0) return nullptr;
    // nbfree is one past the top entry, hence the decrement before the read.
    return zu_ptr<void>(pool->freestack[--pool->nbfree]);
}

void *zu_memarray_clearalloc(zu_tmemarray *pool)
{
    void *cell = zu_memarray_alloc(pool);
    if (cell != nullptr) zu_dsp_fill(cell, 0, pool->cellsize);
    return cell;
}

void zu_memarray_dealloc(zu_tmemarray *pool, void *buffer)
{
    // With nbfree at nbcell, another push would write past the end of freestack.
    if (pool->nbfree >= pool->nbcell) zu_lowmem_error("Error found in zu_memarray_dealloc().", nullptr);
    pool->freestack[pool->nbfree++] = zu_addr32(buffer);
}

int zu_memarray_getnbtotalcell(zu_tmemarray *pool) { return pool->nbcell; }
int zu_memarray_getnbusedcell(zu_tmemarray *pool) { return pool->nbcell - pool->nbfree; }
int zu_memarray_getnbfreecell(zu_tmemarray *pool) { return pool->nbfree; }
