// Velkoran Zu counted arrays.
#include "zu_array.h"

#include "zu_dsp.h"
#include "zu_mem.h"
#include "zu_sys.h"

namespace {

// Byte pointer, so that adding a cell's offset counts in bytes whatever the cell size.
typedef uint8_t *bytes;

// Byte size of count cells, or -1 when it does not fit an int: such a
// request is refused, never wrapped into a small block.
int blocksize(int size, int64_t count)
{
    // Multiplied in 64 bits so that the limit can be tested after the fact: 200,000,000 cells of
    // 16 bytes make 3,200,000,000, above INT32_MAX, and give -1. A count of 0 gives 0, which is
    // why callers test for less than 1.
    int64_t n = (int64_t)size * count;
    return (size < 1 || count < 0 || n > INT32_MAX) ? -1 : (int)n;
}

// Moves count cells from index from up by k cells, highest first in runs
// of at most k cells, so no single move overlaps.
void shiftup(bytes base, int size, int from, int count, int k)
{
    // With from 1, count 5 and k 2, cells 4-5 go to 6-7, then 2-3 to 4-5, then 1 to 3. Starting at
    // the top matters: each run lands on cells that are new or already moved.
    int end = from + count;
    while (end > from) {
        int n = end - from < k ? end - from : k;
        int start = end - n;
        zu_dsp_move(base + (size_t)start * size, base + (size_t)(start + k) * size, n * size);
        end = start;
    }
}

// Only the cell number is checked, not the offset: the caller keeps offset, and the bytes it then
// touches, inside the cell.
void *cellat(int nbcell, void *pointer, int size, int numcell, int offset)
{
    if (pointer == nullptr || numcell < 0 || numcell >= nbcell) return nullptr;
    return static_cast<bytes>(pointer) + (int64_t)size * numcell + offset;
}

} // namespace

// The count and pointer are pure outputs. A block they held before is not released here, so free
// it first.
void *zu_array_createdebug(int32_t *nbcell, void **pointer, int size, int nbblock, const char *file, int line)
{
    int bytesize = blocksize(size, nbblock);
    // A refused request still leaves a valid empty record: count 0 and a null pointer.
    if (nbblock < 1 || bytesize < 1) {
        *nbcell = 0;
        *pointer = nullptr;
        return nullptr;
    }
    *nbcell = nbblock;
    *pointer = zu_mem_clearallocdebug(bytesize, file, line);
    return *pointer;
}

// Changes only the pointer: the caller keeps the count in step. With no
// cell the block is not released, only forgotten.
void *zu_array_aquiredebug(int nbcell, void **pointer, int size, const char *file, int line)
{
    if (nbcell == 0) {
        *pointer = nullptr;
        return nullptr;
    }
    int bytesize = blocksize(size, nbcell);
    // A refusal here leaves the old block and its pointer in place, unlike the empty case above;
    // the null result is the only sign of it.
    if (bytesize < 1) return nullptr;
    *pointer = zu_mem_reallocdebug(*pointer, bytesize, file, line);
    return *pointer;
}

void *zu_array_copydebug(int32_t *nbcell, void **pointer, int size, int nbblock, const void *ptrblock, const char *file,
                         int line)
{
    int bytesize = blocksize(size, nbblock);
    // A null source is treated like a bad size and makes the destination empty. The destination's
    // earlier block is overwritten, not released.
    if (nbblock < 1 || bytesize < 1 || ptrblock == nullptr) {
        *nbcell = 0;
        *pointer = nullptr;
        return nullptr;
    }
    *nbcell = nbblock;
    *pointer = zu_mem_allocdebug(bytesize, file, line);
    // This fills every byte of the new block, so the allocation needs no clearing. The source must
    // hold at least nbblock full cells.
    zu_dsp_move(ptrblock, *pointer, bytesize);
    return *pointer;
}

void zu_array_freedebug(int32_t *nbcell, void **pointer, const char *file, int line)
{
    // A count of 0 means that no block is owned, whatever the pointer holds. The record is empty
    // afterwards, so freeing it a second time does nothing.
    if (*nbcell != 0 && *pointer != nullptr) zu_mem_deallocdebug(*pointer, file, line);
    *nbcell = 0;
    *pointer = nullptr;
}

namespace {

// Inserts nbblock cells at numcell; the new cells are zero-filled when
// clear is set and left as the memory manager gives them otherwise.
void *insertblock(int32_t *nbcell, void **pointer, int size, int numcell, int nbblock, bool clear, const char *file,
                  int line)
{
    int n = *nbcell;
    // numcell may equal the count, which appends. A refused insertion changes neither the count
    // nor the block.
    if (numcell < 0 || numcell > n || nbblock < 1 || size < 1) return nullptr;
    // The sum is made in 64 bits, since the count plus nbblock could pass the int range before
    // blocksize tests it.
    int bytesize = blocksize(size, (int64_t)n + nbblock);
    if (bytesize < 1) return nullptr;
    // An empty array takes a fresh block and never reads the old pointer, so a record with count 0
    // may hold a stale one.
    if (n == 0)
        *pointer = clear ? zu_mem_clearallocdebug(bytesize, file, line) : zu_mem_allocdebug(bytesize, file, line);
    else
        *pointer = zu_mem_reallocdebug(*pointer, bytesize, file, line);
    *nbcell = n + nbblock;
    // Read after the resize, which may have moved the block. Cell addresses taken earlier are no
    // longer valid.
    bytes base = static_cast<bytes>(*pointer);
    // With 4 cells and 2 inserted at 1, cells 1-3 move to 3-5 and leave 1-2 free. Appending has
    // nothing to move.
    if (numcell != n) shiftup(base, size, numcell, n - numcell, nbblock);
    bytes first = base + (size_t)numcell * size;
    // A first block comes cleared already: a large one is not cleared twice.
    if (clear && n != 0) zu_dsp_fill(first, 0, nbblock * size);
    return first;
}

} // namespace

void *zu_array_insertblockdebug(int32_t *nbcell, void **pointer, int size, int numcell, int nbblock, const char *file,
                                int line)
{
    return insertblock(nbcell, pointer, size, numcell, nbblock, true, file, line);
}

void *zu_array_insertblockuncleareddebug(int32_t *nbcell, void **pointer, int size, int numcell, int nbblock,
                                         const char *file, int line)
{
    return insertblock(nbcell, pointer, size, numcell, nbblock, false, file, line);
}

void *zu_array_insertcelldebug(int32_t *nbcell, void **pointer, int size, int numcell, const char *file, int line)
{
    return zu_array_insertblockdebug(nbcell, pointer, size, numcell, 1, file, line);
}

void *zu_array_insertcellfirstdebug(int32_t *nbcell, void **pointer, int size, const char *file, int line)
{
    return zu_array_insertblockdebug(nbcell, pointer, size, 0, 1, file, line);
}

// The current count serves as the position, which insertblock accepts as an append.
void *zu_array_insertcellenddebug(int32_t *nbcell, void **pointer, int size, const char *file, int line)
{
    return zu_array_insertblockdebug(nbcell, pointer, size, *nbcell, 1, file, line);
}

void *zu_array_insertarraydebug(int32_t *nbcell, void **pointer, int size, int numcell, int nbblock,
                                const void *ptrblock, const char *file, int line)
{
    // Tested before the insertion, so a null source does not leave zeroed cells behind.
    if (ptrblock == nullptr) return nullptr;
    void *first = zu_array_insertblockdebug(nbcell, pointer, size, numcell, nbblock, file, line);
    // The source is read after the array has been resized and shifted, so it must not point into
    // this same array.
    if (first != nullptr) zu_dsp_move(ptrblock, first, nbblock * size);
    return first;
}

void zu_array_deleteblockdebug(int32_t *nbcell, void **pointer, int size, int numcell, int nbblock, const char *file,
                               int line)
{
    int n = *nbcell;
    // A range reaching past the last cell is refused whole, not clipped: with 6 cells, deleting 3
    // at 4 does nothing.
    if (n == 0 || numcell < 0 || nbblock < 1 || size < 1 || (int64_t)numcell + nbblock > n) return;
    // Removing all cells goes through free, so that an empty array has a null pointer and no
    // resize to 0 bytes is asked for.
    if (nbblock == n) {
        zu_array_freedebug(nbcell, pointer, file, line);
        return;
    }
    bytes base = static_cast<bytes>(*pointer);
    // With 6 cells, deleting 2 at 1 leaves a tail of 3: cells 3-5 move to 1-3 and the count
    // becomes 4. The tail has to move before the block shrinks, or its end would be cut off.
    int tail = n - numcell - nbblock;
    // Moving down copies forwards, which an overlapping move allows.
    if (tail > 0) zu_dsp_move(base + (size_t)(numcell + nbblock) * size, base + (size_t)numcell * size, tail * size);
    *nbcell = n - nbblock;
    *pointer = zu_mem_reallocdebug(*pointer, (n - nbblock) * size, file, line);
}

void zu_array_deletecelldebug(int32_t *nbcell, void **pointer, int size, int numcell, const char *file, int line)
{
    zu_array_deleteblockdebug(nbcell, pointer, size, numcell, 1, file, line);
}

void zu_array_deletecellfirstdebug(int32_t *nbcell, void **pointer, int size, const char *file, int line)
{
    zu_array_deleteblockdebug(nbcell, pointer, size, 0, 1, file, line);
}

void zu_array_deletecellenddebug(int32_t *nbcell, void **pointer, int size, const char *file, int line)
{
    // On an empty array the position is -1, and deleteblock returns without touching anything.
    zu_array_deleteblockdebug(nbcell, pointer, size, *nbcell - 1, 1, file, line);
}

void *zu_array_getcell(int nbcell, void *pointer, int size, int numcell, int offset)
{
    return cellat(nbcell, pointer, size, numcell, offset);
}

void *zu_array_getcellfirst(int nbcell, void *pointer, int size, int offset)
{
    return cellat(nbcell, pointer, size, 0, offset);
}

void *zu_array_getcellend(int nbcell, void *pointer, int size, int offset)
{
    // An empty array asks for cell -1, which cellat answers with null.
    return cellat(nbcell, pointer, size, nbcell - 1, offset);
}

// An address inside a cell gives that cell; 0 also stands for "outside".
int zu_array_getcellindex(int nbcell, void *pointer, int size, const void *cell)
{
    if (pointer == nullptr || size == 0 || cell == nullptr) return 0;
    // Unsigned, so an address below the block wraps to a large distance and normally falls outside
    // the count. With cells of 16 bytes, an address 40 bytes in gives 40 / 16 = cell 2.
    uint32_t distance = zu_addr32(cell) - zu_addr32(pointer);
    uint32_t index = distance / (uint32_t)size;
    return (nbcell > 0 && index < (uint32_t)nbcell) ? (int)index : 0;
}

// cellat has already added the offset, so peek reads at 0. For a cell outside the array peek
// receives a null address.
#define ZU_ARRAY_GET(type, tw, peek)                                                                                   \
    type zu_array_getcell##tw(int nbcell, void *pointer, int size, int numcell, int offset)                            \
    {                                                                                                                  \
        return peek(cellat(nbcell, pointer, size, numcell, offset), 0);                                                \
    }
#define ZU_ARRAY_SET(type, tw, poke)                                                                                   \
    void zu_array_setcell##tw(int nbcell, void *pointer, int size, int numcell, int offset, type value)                \
    {                                                                                                                  \
        poke(cellat(nbcell, pointer, size, numcell, offset), 0, value);                                                \
    }

// The type lists supply type, suffix and accessor for each function, so the results have to agree
// with the prototypes written out in the header.
ZU_SYS_TYPEDGETS(ZU_ARRAY_GET)
ZU_SYS_TYPEDSETS(ZU_ARRAY_SET)

// Stable: a cell passes only cells it need not come after, and the cell of
// lower index is always the first one compared.
void zu_array_sort(int nbcell, void *pointer, int size, zu_tarraysort ptr_tarraysort, void *buffertmp,
                   void *userpointer)
{
    // buffertmp must hold one whole cell, since cells are moved through it.
    if (nbcell < 2 || pointer == nullptr || size < 1 || ptr_tarraysort == nullptr || buffertmp == nullptr) return;
    bytes base = static_cast<bytes>(pointer);
    auto cell = [&](int i) { return base + (size_t)i * size; };
    for (int j = 1; j < nbcell; j++) {
        // Cells 0 to j - 1 are in order at this point. If cell j may stay behind its neighbour it
        // is in place, so a sorted array costs one comparison per cell.
        if (ptr_tarraysort(cell(j - 1), cell(j), userpointer) == 0) continue;
        // Cell j - 1 has just been compared, so the search goes on one below it. Cell j stays
        // where it is until its place is known.
        int m = j - 2;
        while (m >= 0 && ptr_tarraysort(cell(m), cell(j), userpointer) != 0)
            m--;
        // For 3 5 8 4 with j at 3, the search stops at the 3, so t is 1: 8 and 5 move up and 4
        // goes into cell 1.
        int t = m + 1;
        zu_dsp_move(cell(j), buffertmp, size);
        for (int q = j - 1; q >= t; q--)
            zu_dsp_move(cell(q), cell(q + 1), size);
        zu_dsp_move(buffertmp, cell(t), size);
    }
}

// Not stable, unlike zu_array_sort: from 2a 2b 1, exchanging 2a with 1 gives 1 2b 2a, and the
// equal cells have changed order.
void zu_array_bubblesort(int nbcell, void *pointer, int size, zu_tarraysort ptr_tarraysort, void *buffertmp,
                         void *userpointer)
{
    if (nbcell < 2 || pointer == nullptr || size < 1 || ptr_tarraysort == nullptr || buffertmp == nullptr) return;
    bytes base = static_cast<bytes>(pointer);
    auto cell = [&](int i) { return base + (size_t)i * size; };
    for (int i = 0; i < nbcell - 1; i++) {
        // Compares cell i with each later one and exchanges at once, so after this loop cell i is
        // final. The number of comparisons does not depend on the order: 5 cells take 10.
        for (int j = i + 1; j < nbcell; j++) {
            if (ptr_tarraysort(cell(i), cell(j), userpointer) == 0) continue;
            zu_dsp_move(cell(i), buffertmp, size);
            zu_dsp_move(cell(j), cell(i), size);
            zu_dsp_move(buffertmp, cell(j), size);
        }
    }
}
