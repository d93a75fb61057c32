// Velkoran Zu general container: storage kinds, creation, insertion,
// deletion, references, purge and free; access, order, copy and bindings.
#include "zu_xarray.h"

#include "zu_dsp.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_sys.h"

#include <cstring>

namespace {

// Keeps cells of one fixed size behind a single handle, in one of three ways: an exact array in
// one block, a fast array with spare cells at its end, or a free list of linked cells carved from
// chunks. The public calls branch on the handle's type. Array inserts can move the block, so cell
// pointers go stale, while free-list cells keep their address until released. In a fast array
// nbcell is the capacity and nbused the count; elsewhere nbcell is the count. Reference counts
// start at 0 for one holder, and releasing happens when they drop below 0.
typedef uint8_t *bytes;

// Distance from a free-list cell's header to its data; header() and data() step over it in
// opposite directions, and newchunk() adds it to the stride.
const int CELLHEADER = (int)sizeof(txarraycell);
// Written over the spare cells of fast arrays in every mode, and over released free-list cells in
// debug mode.
const int FILLBYTE = 0x88;

// The checked pointer -> word conversion, inline: containers relink cells
// on every small allocation of the front end.
inline uint32_t a32(const void *p, int line)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    // Links and blocks are stored as 32-bit words, so an address that does not fit goes to the
    // checking routine with its file and line.
    if (v > UINT32_MAX) return zu_addr32debug(p, __FILE__, line);
    return static_cast<uint32_t>(v);
}

inline bool isfreelist(const zu_txarray *x) { return x->type >= zu_xarray_typefreelist; }
inline bytes block(const zu_txarray *x) { return zu_ptr<uint8_t>(x->pointer); }
// Bounds must be tested against this and not nbcell: a fast array with 100 cells in use may have a
// capacity of 106.
inline int used(const zu_txarray *x) { return x->type == zu_xarray_typefastarray ? x->nbused : x->nbcell; }

// The pointer must be the exact start of a free-list cell's data. Nothing here can verify that,
// and an address inside the cell would yield a wrong header.
inline txarraycell *header(const void *data) { return reinterpret_cast<txarraycell *>((bytes)data - CELLHEADER); }
inline void *data(txarraycell *c) { return reinterpret_cast<bytes>(c) + CELLHEADER; }
// Takes the address of a list node, not of a cell, and follows the node's own pointer back to the
// cell. Address 0 gives null, which is what ends the list walks below.
inline txarraycell *cellof(uint32_t nodeaddress)
{
    return nodeaddress == 0 ? nullptr : zu_ptr<txarraycell>(zu_ptr<zu_tlist>(nodeaddress)->pointer.address);
}
inline txarraychunk *chunkof(const txarraycell *c) { return zu_ptr<txarraychunk>(c->chunk); }

// The list's push at the head and unlink, inline for the cells of free
// lists: every small allocation and release of the front end takes one
// cell off a list and puts it on another.
inline void nodepush(zu_tlisthead *origin, zu_tlist *node)
{
    uint32_t na = a32(node, __LINE__);
    // The node becomes the head, so it has no predecessor. The old head is linked back before
    // origin is overwritten, as its address is found through origin.
    node->last.address = 0;
    node->next.address = origin->address;
    if (origin->address != 0) zu_ptr<zu_tlist>(origin->address)->last.address = na;
    origin->address = na;
}

inline void nodeunlink(zu_tlisthead *origin, zu_tlist *node)
{
    // The node must be on the list that origin heads: without a predecessor it is taken to be the
    // head, and origin moves on. Its own links keep their old values, so it has to be linked again
    // before a walk may pass through it.
    uint32_t last = node->last.address, next = node->next.address;
    if (last != 0)
        zu_ptr<zu_tlist>(last)->next.address = next;
    else
        origin->address = next;
    if (next != 0) zu_ptr<zu_tlist>(next)->last.address = last;
}
inline void *nextdata(txarraycell *c)
{
    return c->node.next.address == 0 ? nullptr : data(cellof(c->node.next.address));
}
inline void *lastdata(txarraycell *c)
{
    return c->node.last.address == 0 ? nullptr : data(cellof(c->node.last.address));
}

zu_txarray *newhandle(int type, int size, const char *file, int line)
{
    // The counters, list heads and block address are not set here; they rely on the allocation
    // being cleared. A ref of 0 already stands for the creator's hold.
    zu_txarray *x = static_cast<zu_txarray *>(zu_lowmem_clearallocdebug((int)sizeof(zu_txarray), file, line));
    x->type = type;
    x->size = size;
    return x;
}

// Free list: a new chunk whose cells all go on the free-cell list, the
// chunk's last cell first in line.
void newchunk(zu_txarray *x, const char *file, int line)
{
    txarraychunk *k = static_cast<txarraychunk *>(zu_lowmem_clearallocdebug((int)sizeof(txarraychunk), file, line));
    k->node.pointer.address = a32(k, __LINE__);
    // The chunk has no live cells yet, so it starts among the empty ones; takecell() moves it to
    // the busy list with its first live cell.
    zu_list_add(&x->emptychunk, &k->node);
    // The size of a free list is a multiple of 4, rounded up in newfreelist(), so successive
    // headers in the block stay 4 bytes aligned relative to its start.
    int stride = CELLHEADER + x->size;
    // This block is not cleared: headers are filled in the loop below, and a cell's data is zeroed
    // when takecell() hands it out.
    bytes cells = static_cast<bytes>(zu_lowmem_allocdebug(x->nbcellperchunk * stride, file, line));
    k->cells = a32(cells, __LINE__);
    uint32_t ka = k->node.pointer.address;
    for (int i = 0; i < x->nbcellperchunk; i++) {
        txarraycell *c = reinterpret_cast<txarraycell *>(cells + (size_t)i * stride);
        c->chunk = ka;
        c->ref = 0;
        c->node.pointer.address = a32(c, __LINE__);
        zu_list_add(&x->freecell, &c->node);
    }
}

// Takes the first free cell (made live, zero-filled, not yet linked).
txarraycell *takecell(zu_txarray *x, const char *file, int line)
{
    if (x->freecell.address == 0) newchunk(x, file, line);
    txarraycell *c = cellof(x->freecell.address);
    nodeunlink(&x->freecell, &c->node);
    c->ref = 0;
    // A live cell also counts as a reference on the container, so a list with three plain cells
    // and one owner has a ref of 3.
    x->ref++;
    x->nbcell++;
    txarraychunk *k = chunkof(c);
    // The first live cell makes the chunk busy. Purging releases whatever is on the empty list, so
    // a chunk left there with a live cell would be freed under its user.
    if (++k->nblive == 1) {
        nodeunlink(&x->emptychunk, &k->node);
        nodepush(&x->busychunk, &k->node);
    }
    // Plain memset: this runs on every small allocation of the front end.
    memset(data(c), 0, (size_t)x->size);
    return c;
}

// Drops one reference; the cell goes back to the free cells (reused first)
// only once no holder is left.
void dropcell(zu_txarray *x, txarraycell *c)
{
    // A cell with one extra holder has a ref of 1: the first drop brings it to 0 and it stays
    // live, the second brings it to -1 and releases it. The container's count falls with both.
    c->ref--;
    x->ref--;
    if (c->ref >= 0) return;
    if (ptr_tsys.debugmode != 0) memset(data(c), FILLBYTE, (size_t)x->size);
    x->nbcell--;
    txarraychunk *k = chunkof(c);
    if (--k->nblive == 0) {
        nodeunlink(&x->busychunk, &k->node);
        nodepush(&x->emptychunk, &k->node);
    }
    // The push overwrites the cell's next link, so a loop over live cells has to read its
    // successor before dropping the cell.
    nodeunlink(&x->livecell, &c->node);
    nodepush(&x->freecell, &c->node);
}

txarraycell *cellatindex(zu_txarray *x, int numcell)
{
    // Free-list indexes are positions in the live list, found by walking from the head, so access
    // by index costs more the further in the cell lies.
    if (numcell < 0 || numcell >= x->nbcell) return nullptr;
    txarraycell *c = cellof(x->livecell.address);
    for (int i = 0; i < numcell && c != nullptr; i++)
        c = cellof(c->node.next.address);
    return c;
}

txarraycell *lastcell(zu_txarray *x)
{
    // No tail pointer is kept: finding the last cell walks the whole live list, and so does each
    // append by index.
    txarraycell *c = cellof(x->livecell.address);
    while (c != nullptr && c->node.next.address != 0)
        c = cellof(c->node.next.address);
    return c;
}

void releasechunks(zu_tlisthead *head, const char *file, int line)
{
    while (head->address != 0) {
        txarraychunk *k = zu_ptr<txarraychunk>(zu_ptr<zu_tlist>(head->address)->pointer.address);
        // Unlinking comes before the release, as it moves the head on and still uses the node
        // inside the chunk. The cell block goes before the chunk that holds its address.
        zu_list_delete(head, &k->node);
        zu_lowmem_deallocdebug(zu_ptr<void>(k->cells), file, line);
        zu_lowmem_deallocdebug(k, file, line);
    }
}

void *freelistinsert(zu_txarray *x, int numcell, int nbblock, const char *file, int line)
{
    if (nbblock < 1) return nullptr;
    int n = x->nbcell;
    if (n == 0) numcell = 0; // an empty free list takes its first cells at any index
    if (numcell < 0 || numcell > n) return nullptr;
    // Appending walks to the end once and then chains each new cell behind the one before, so the
    // first cell taken has the lowest index and is returned.
    if (numcell == n) {
        txarraycell *last = lastcell(x), *first = nullptr;
        for (int i = 0; i < nbblock; i++) {
            txarraycell *c = takecell(x, file, line);
            if (last == nullptr)
                zu_list_add(&x->livecell, &c->node);
            else
                zu_list_addnext(&last->node, &c->node);
            last = c;
            if (first == nullptr) first = c;
        }
        return data(first);
    }
    // Here each new cell goes in front of the previous one. Inserting two at index 1 of A B gives
    // A c1 B, then A c2 c1 B; the last cell taken is at the requested index and is returned.
    txarraycell *at = cellatindex(x, numcell);
    for (int i = 0; i < nbblock; i++) {
        txarraycell *c = takecell(x, file, line);
        zu_list_addlast(&x->livecell, &at->node, &c->node);
        at = c;
    }
    return data(at);
}

// Fills count cells from index first of an array block with the spare byte.
void fillspare(zu_txarray *x, int first, int count)
{
    // The library's fill: every appended cell passes through here or below.
    if (count > 0) memset(block(x) + (size_t)first * x->size, FILLBYTE, (size_t)count * x->size);
}

// Moves count cells from index from up by k cells, highest first in runs
// of at most k cells, so no single move overlaps.
void shiftup(bytes base, int size, int from, int count, int k)
{
    // Working from the top keeps unread cells from being overwritten. With from = 2, count = 5 and
    // k = 2, cells 5-6 go to 7-8, then 3-4 to 5-6, then 2 to 4.
    int end = from + count;
    while (end > from) {
        int n = end - from < k ? end - from : k;
        int start = end - n;
        // zu_dsp_move takes the source first and the destination second, the reverse of memcpy.
        zu_dsp_move(base + (size_t)start * size, base + (size_t)(start + k) * size, n * size);
        end = start;
    }
}

// Grows the capacity of a fast array by count cells at index at (the cells
// from there, spare ones included, move up). The grown cells are left as
// they come: every caller writes them next, and clearing them first would
// write a large block twice.
bool growat(zu_txarray *x, int at, int count, const char *file, int line)
{
    int c = x->nbcell, s = x->size;
    // The byte size is passed on as an int, so the new capacity times the cell size must fit: with
    // 8-byte cells the limit is 268435455 cells.
    if (at < 0 || at > c || count < 1 || (int64_t)c + count > INT32_MAX / s) return false;
    void *p = zu_mem_reallocdebug(zu_ptr<void>(x->pointer), (c + count) * s, file, line);
    // The handle is updated only after the reallocation succeeded, so a failure leaves the old
    // capacity and block address in place.
    if (p == nullptr) return false;
    if (at != c) shiftup(static_cast<bytes>(p), s, at, c - at, count);
    // Only the capacity changes here; the caller raises nbused, and must do so for the new cells
    // to become reachable.
    x->nbcell = c + count;
    x->pointer = a32(p, __LINE__);
    return true;
}

// Inserts k cells at i, zero-filled, or copied from cells when given, or
// left as they come when clear is false.
void *fastinsert(zu_txarray *x, int i, int k, const void *cells, const char *file, int line, bool clear = true)
{
    int u = x->nbused, c = x->nbcell, s = x->size;
    if (i < 0 || i > u || k < 1) return nullptr;
    // Enough spare cells: the tail moves up into them and the block stays where it is.
    if (c - u >= k) {
        shiftup(block(x), s, i, u - i, k);
        x->nbused = u + k;
    } else if (i == u) {
        int nu = u + k;
        // An append that has to grow may add slack of a sixteenth of the new count, at most 32
        // cells, if that is no less than k. Going from 99 to 100 cells gives e = 6, so it grows by
        // 7 and keeps 6 spare; at 10 cells e is 0 and it grows by 1.
        int e = nu / 16 < 32 ? nu / 16 : 32;
        if (!growat(x, c, e >= k ? k + e : k, file, line)) return nullptr;
        x->nbused = nu;
        fillspare(x, nu, x->nbcell - nu);
    } else {
        // The gap opens at i and the old spare cells travel up with the tail, so their number is
        // unchanged: 20 used of 21 becomes 22 used of 23 for k = 2.
        if (!growat(x, i, k, file, line)) return nullptr;
        x->nbused = u + k;
        if (x->nbused == x->nbcell) {
            int e = x->nbcell / 16 < 32 ? x->nbcell / 16 : 32;
            int at = x->nbcell;
            // Slack is optional at this point. The insert has already been made, so a failed
            // second growth is ignored and the array simply stays full.
            if (e >= k && growat(x, at, e, file, line)) fillspare(x, at, e);
        }
    }
    // The address is computed after growing, because the reallocation may have moved the block.
    bytes first = block(x) + (size_t)i * s;
    // The cells come from outside the block (see zu_xarray_insertarraydebug):
    // no overlap, so the library's copy serves.
    if (cells != nullptr)
        memcpy(first, cells, (size_t)k * s);
    else if (clear)
        memset(first, 0, (size_t)k * s);
    return first;
}

void fastdelete(zu_txarray *x, int i, int k)
{
    int u = x->nbused, s = x->size;
    // A range that runs past the used cells deletes nothing; it is not shortened to fit. The sum
    // is taken in 64 bits so it cannot wrap.
    if (i < 0 || k < 1 || u == 0 || (int64_t)i + k > u) return;
    // Closes the gap without giving memory back. With 10 used cells, deleting 2 at index 3 moves
    // cells 5-9 to 3-7, and cells 8-9 become spare.
    if (i + k < u) zu_dsp_move(block(x) + (size_t)(i + k) * s, block(x) + (size_t)i * s, (u - i - k) * s);
    fillspare(x, u - k, k);
    x->nbused = u - k;
}

// Index of the array cell holding an address; -1 when outside the cells
// in use.
int arrayindex(zu_txarray *x, const void *pointer)
{
    if (x->pointer == 0 || pointer == nullptr) return -1;
    int64_t d = (int64_t)a32(pointer, __LINE__) - (int64_t)x->pointer;
    if (d < 0) return -1;
    // The division rounds down, so an address inside a cell finds that cell: with 12-byte cells an
    // offset of 30 gives index 2.
    int64_t i = d / x->size;
    return i < used(x) ? (int)i : -1;
}

} // namespace

// Creation.

zu_txarray *zu_xarray_newarraydebug(int size, const char *file, int line)
{
    if (size < 1) return nullptr;
    // Without the front end's pools arrays stay exact, like their blocks.
    int type = zu_mem_isfreelistused() ? zu_xarray_typearray : zu_xarray_typefastarray;
    // The caller may therefore get either array kind and must not assume that nbcell is the count;
    // the type is fixed for the life of the handle.
    return newhandle(type, size, file, line);
}

zu_txarray *zu_xarray_newfastarraydebug(int size, const char *file, int line)
{
    if (size < 1) return nullptr;
    return newhandle(zu_xarray_typefastarray, size, file, line);
}

namespace {

zu_txarray *newfreelist(int size, int perchunk, const char *file, int line)
{
    if (size < 1) return nullptr;
    // Rounds up to a multiple of 4, so 13 becomes 16. The handle keeps the rounded value, and
    // zu_xarray_getsize() reports it instead of the requested size.
    int64_t rounded = ((int64_t)size + 3) & ~(int64_t)3;
    // Without a given count, a chunk holds about 64 KB of cell data: 16-byte cells come 4096 to a
    // chunk, and cells above 2048 bytes come 32 to a chunk.
    if (perchunk == 0) perchunk = rounded > 2048 ? 32 : (int)(65536 / rounded);
    // A chunk must be one block the memory manager can describe.
    if ((rounded + CELLHEADER) * perchunk > INT32_MAX) return nullptr;
    zu_txarray *x = newhandle(zu_xarray_typefreelist, (int)rounded, file, line);
    x->nbcellperchunk = perchunk;
    return x;
}

} // namespace

zu_txarray *zu_xarray_newfreelistdebug(int size, const char *file, int line)
{
    return newfreelist(size, 0, file, line);
}

zu_txarray *zu_xarray_newdynamicfreelistdebug(int size, const char *file, int line)
{
    return newfreelist(size, 16, file, line);
}

// Header access.

int zu_xarray_gettype(zu_txarray *x) { return x == nullptr ? 0 : x->type; }
int zu_xarray_getsize(zu_txarray *x) { return x == nullptr ? 0 : x->size; }
int zu_xarray_getnbcell(zu_txarray *x) { return x == nullptr ? 0 : used(x); }
void *zu_xarray_getparentclass(zu_txarray *x) { return x == nullptr ? nullptr : zu_ptr<void>(x->parentclass); }

// The callback runs from zu_xarray_freedebug() when the last reference goes, and only if both the
// object and the function are set.
void zu_xarray_setparentclass(zu_txarray *x, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (x == nullptr) return;
    x->parentclass = a32(parentclass, __LINE__);
    x->deleteparentclass = a32(reinterpret_cast<void *>(deleteparentclass), __LINE__);
}

int zu_xarray_incref(zu_txarray *x) { return x == nullptr ? 0 : ++x->ref; }
// A result of 0 means a single holder, but a null handle gives it too.
int zu_xarray_getref(zu_txarray *x) { return x == nullptr ? 0 : x->ref; }

int zu_xarray_currentcellincref(zu_txarray *x, void *pointer)
{
    if (x == nullptr || pointer == nullptr || !isfreelist(x)) return 0;
    txarraycell *c = header(pointer);
    // The hold is counted on the cell and on the container, since dropcell() takes one off both.
    // Arrays keep no count per cell and return 0.
    x->ref++;
    return ++c->ref;
}

int zu_xarray_currentcellgetref(zu_txarray *x, void *pointer)
{
    if (x == nullptr || pointer == nullptr || !isfreelist(x)) return 0;
    return header(pointer)->ref;
}

// Insertion.

void *zu_xarray_insertblockdebug(zu_txarray *x, int numcell, int nbblock, const char *file, int line)
{
    if (x == nullptr || nbblock < 1) return nullptr;
    if (isfreelist(x)) return freelistinsert(x, numcell, nbblock, file, line);
    if (x->type == zu_xarray_typefastarray) return fastinsert(x, numcell, nbblock, nullptr, file, line);
    // The handle stores a 32-bit address while the array routines update a real pointer, so the
    // block goes through a local and is written back afterwards, as it may have moved.
    void *p = zu_ptr<void>(x->pointer);
    void *first = zu_array_insertblockdebug(&x->nbcell, &p, x->size, numcell, nbblock, file, line);
    x->pointer = a32(p, __LINE__);
    return first;
}

void *zu_xarray_insertblockuncleareddebug(zu_txarray *x, int numcell, int nbblock, const char *file, int line)
{
    // Only fast arrays skip the zeroing, and their new cells then hold leftover bytes the caller
    // must write. Other kinds take the ordinary path, where free-list cells are still cleared.
    if (x != nullptr && nbblock >= 1 && x->type == zu_xarray_typefastarray)
        return fastinsert(x, numcell, nbblock, nullptr, file, line, false);
    return zu_xarray_insertblockdebug(x, numcell, nbblock, file, line);
}

void *zu_xarray_insertcelldebug(zu_txarray *x, int numcell, const char *file, int line)
{
    // The front end's pools take every small block here, at index 0.
    if (x != nullptr && numcell == 0 && isfreelist(x) && x->livecell.address != 0) {
        txarraycell *c = takecell(x, file, line);
        // With a live cell present, pushing at the head is the same as inserting at index 0,
        // without the range checks and walk. An empty list goes through the general path below.
        nodepush(&x->livecell, &c->node);
        return data(c);
    }
    return zu_xarray_insertblockdebug(x, numcell, 1, file, line);
}

void *zu_xarray_insertcellfirstdebug(zu_txarray *x, const char *file, int line)
{
    return zu_xarray_insertblockdebug(x, 0, 1, file, line);
}

void *zu_xarray_insertcellenddebug(zu_txarray *x, const char *file, int line)
{
    return zu_xarray_insertblockdebug(x, zu_xarray_getnbcell(x), 1, file, line);
}

namespace {

// Shared by the inserts next to a cell: after (next) or before it.
void *insertbeside(zu_txarray *x, void *pointer, bool after, const char *file, int line)
{
    if (x == nullptr) return nullptr;
    if (pointer == nullptr) {
        // A null neighbour is accepted only while the container is empty, when there is no cell to
        // name; otherwise the position would be unknown.
        if (zu_xarray_getnbcell(x) != 0) return nullptr;
        return zu_xarray_insertblockdebug(x, 0, 1, file, line);
    }
    if (isfreelist(x)) {
        // The neighbour is reached through its header, so no index or walk is needed, unlike an
        // insert by position.
        txarraycell *at = header(pointer);
        txarraycell *c = takecell(x, file, line);
        if (after)
            zu_list_addnext(&at->node, &c->node);
        else
            zu_list_addlast(&x->livecell, &at->node, &c->node);
        return data(c);
    }
    int i = arrayindex(x, pointer);
    if (i < 0) return nullptr;
    // The insert may reallocate an array's block, so afterwards the caller should use the returned
    // address and not the neighbour's old one.
    return zu_xarray_insertblockdebug(x, after ? i + 1 : i, 1, file, line);
}

} // namespace

void *zu_xarray_insertnextcurrentcelldebug(zu_txarray *x, void *pointer, const char *file, int line)
{
    return insertbeside(x, pointer, true, file, line);
}

void *zu_xarray_insertlastcurrentcelldebug(zu_txarray *x, void *pointer, const char *file, int line)
{
    return insertbeside(x, pointer, false, file, line);
}

int zu_xarray_reservedebug(zu_txarray *x, int nbcell, const char *file, int line)
{
    if (x == nullptr || nbcell < 0) return 0;
    // Exact arrays and free lists report success although nothing is reserved for them; a return
    // of 1 does not promise that later inserts stay in place.
    if (x->type != zu_xarray_typefastarray || x->nbcell >= nbcell) return 1;
    int c = x->nbcell;
    if (!growat(x, c, nbcell - c, file, line)) return 0;
    // Only capacity was added and nbused is unchanged, so these cells are spare and cannot be read
    // through zu_xarray_getcell().
    fillspare(x, c, nbcell - c);
    return 1;
}

void *zu_xarray_insertarraydebug(zu_txarray *x, int numcell, int nbblock, const void *cells, const char *file,
                                 int line)
{
    if (x == nullptr || cells == nullptr || nbblock < 1) return nullptr;
    // Cells of the array itself move or are reallocated by the insert: they
    // are read from a private copy.
    const uint8_t *from = static_cast<const uint8_t *>(cells);
    // The test spans the full capacity, spare cells included, and looks only at where the source
    // starts. Free lists are exempt because their inserts do not move existing cells.
    if (!isfreelist(x) && x->pointer != 0 && from >= block(x) && from < block(x) + (size_t)x->nbcell * x->size) {
        if ((int64_t)nbblock * x->size > INT32_MAX) return nullptr;
        void *copy = zu_mem_allocdebug(nbblock * x->size, file, line);
        if (copy == nullptr) return nullptr;
        memcpy(copy, cells, (size_t)nbblock * x->size);
        // The copy lies outside the block, so this nested call passes the test above and inserts
        // directly.
        void *first = zu_xarray_insertarraydebug(x, numcell, nbblock, copy, file, line);
        zu_mem_deallocdebug(copy, file, line);
        return first;
    }
    if (x->type == zu_xarray_typefastarray) return fastinsert(x, numcell, nbblock, cells, file, line);
    if (!isfreelist(x)) {
        void *p = zu_ptr<void>(x->pointer);
        void *first = zu_array_insertarraydebug(&x->nbcell, &p, x->size, numcell, nbblock, cells, file, line);
        x->pointer = a32(p, __LINE__);
        return first;
    }
    // Free-list cells lie apart: each takes its own part.
    void *first = zu_xarray_insertblockdebug(x, numcell, nbblock, file, line);
    void *d = first;
    // The source is read in steps of the container's size, which a free list has rounded up: one
    // created for 13 bytes expects its input cells 16 bytes apart.
    for (int i = 0; i < nbblock && d != nullptr; i++, from += x->size) {
        zu_dsp_move(from, d, x->size);
        d = zu_xarray_getnextcell(x, d);
    }
    return first;
}

// Deletion.

void zu_xarray_deleteblockdebug(zu_txarray *x, int numcell, int nbblock, const char *file, int line)
{
    if (x == nullptr || numcell < 0 || nbblock < 1) return;
    int n = used(x);
    // The whole range must exist: with 5 cells, deleting 2 from index 4 removes none.
    if (n == 0 || (int64_t)numcell + nbblock > n) return;
    if (isfreelist(x)) {
        txarraycell *c = cellatindex(x, numcell);
        for (int i = 0; i < nbblock && c != nullptr; i++) {
            // Read before the drop, which relinks a released cell into the free list; following
            // its link afterwards would walk free cells instead.
            txarraycell *next = cellof(c->node.next.address);
            dropcell(x, c);
            c = next;
        }
        return;
    }
    if (x->type == zu_xarray_typefastarray) {
        fastdelete(x, numcell, nbblock);
        return;
    }
    void *p = zu_ptr<void>(x->pointer);
    zu_array_deleteblockdebug(&x->nbcell, &p, x->size, numcell, nbblock, file, line);
    x->pointer = a32(p, __LINE__);
}

void zu_xarray_deletecelldebug(zu_txarray *x, int numcell, const char *file, int line)
{
    zu_xarray_deleteblockdebug(x, numcell, 1, file, line);
}

void zu_xarray_deletecellfirstdebug(zu_txarray *x, const char *file, int line)
{
    zu_xarray_deleteblockdebug(x, 0, 1, file, line);
}

void zu_xarray_deletecellenddebug(zu_txarray *x, const char *file, int line)
{
    // On an empty container the index becomes -1, which the block delete rejects.
    zu_xarray_deleteblockdebug(x, zu_xarray_getnbcell(x) - 1, 1, file, line);
}

void zu_xarray_deletecurrentcelldebug(zu_txarray *x, void *pointer, const char *file, int line)
{
    if (x == nullptr || pointer == nullptr) return;
    if (isfreelist(x)) {
        // Gives up one hold on the cell, which stays live while others remain. The pointer must be
        // a cell's exact start here, whereas an array also accepts an address inside the cell.
        dropcell(x, header(pointer));
        return;
    }
    int i = arrayindex(x, pointer);
    if (i >= 0) zu_xarray_deleteblockdebug(x, i, 1, file, line);
}

void zu_xarray_deletealldebug(zu_txarray *x, const char *file, int line)
{
    if (x == nullptr) return;
    if (isfreelist(x)) {
        txarraycell *c = cellof(x->livecell.address);
        while (c != nullptr) {
            txarraycell *next = cellof(c->node.next.address);
            // Takes one reference from each live cell; those with further holders stay in the list
            // and keep their chunk busy.
            dropcell(x, c);
            c = next;
        }
    } else if (x->type == zu_xarray_typefastarray) {
        fillspare(x, 0, x->nbused);
        // The block and its capacity are kept for reuse; purging is what gives them up.
        x->nbused = 0;
    } else {
        void *p = zu_ptr<void>(x->pointer);
        // An exact array has no spare cells, so emptying it releases its block at once.
        zu_array_freedebug(&x->nbcell, &p, file, line);
        x->pointer = 0;
    }
}

void zu_xarray_purgedebug(zu_txarray *x, const char *file, int line)
{
    if (x == nullptr) return;
    if (isfreelist(x)) {
        // Every cell of an empty chunk is free: take them off the free
        // cells, then give the chunk back.
        for (uint32_t a = x->emptychunk.address; a != 0; a = zu_ptr<zu_tlist>(a)->next.address) {
            txarraychunk *k = zu_ptr<txarraychunk>(zu_ptr<zu_tlist>(a)->pointer.address);
            bytes cells = zu_ptr<uint8_t>(k->cells);
            int stride = CELLHEADER + x->size;
            for (int i = 0; i < x->nbcellperchunk; i++)
                zu_list_delete(&x->freecell, &reinterpret_cast<txarraycell *>(cells + (size_t)i * stride)->node);
        }
        // Released only after the loop, which still follows the chunk links, and after all their
        // cells have left the free list; otherwise takecell() could hand out freed memory.
        releasechunks(&x->emptychunk, file, line);
    } else if (x->type == zu_xarray_typefastarray && x->nbcell > x->nbused) {
        int32_t capacity = x->nbcell;
        void *p = zu_ptr<void>(x->pointer);
        // The array routine is given the capacity as its count, so the spare tail looks like
        // ordinary cells to delete: with 100 used of 106 it removes 6 from index 100.
        zu_array_deleteblockdebug(&capacity, &p, x->size, x->nbused, capacity - x->nbused, file, line);
        x->nbcell = capacity;
        x->pointer = a32(p, __LINE__);
    }
}

void zu_xarray_freedebug(zu_txarray *x, const char *file, int line)
{
    // The contents are dropped on each call, even when other holders keep the handle alive;
    // sharing a handle protects the handle, not its cells.
    if (x == nullptr) return;
    // A fast array about to be released is not filled first.
    if (x->ref <= 0 && x->type == zu_xarray_typefastarray)
        x->nbused = 0;
    else
        zu_xarray_deletealldebug(x, file, line);
    zu_xarray_purgedebug(x, file, line);
    // The count includes live cells, so a cell that still has a holder after the delete above also
    // keeps the container from being released.
    if (--x->ref >= 0) return;
    if (x->parentclass != 0 && x->deleteparentclass != 0)
        zu_ptr<void(void *)>(x->deleteparentclass)(zu_ptr<void>(x->parentclass));
    if (isfreelist(x)) {
        // The purge has already released the empty chunks, so any that remain are on the busy
        // list.
        releasechunks(&x->busychunk, file, line);
    } else if (x->pointer != 0) {
        zu_mem_deallocdebug(zu_ptr<void>(x->pointer), file, line);
    }
    zu_lowmem_deallocdebug(x, file, line);
}

// Access.

void *zu_xarray_getcell(zu_txarray *x, int numcell, int offset)
{
    if (x == nullptr) return nullptr;
    if (isfreelist(x)) {
        // Each indexed access walks the list from its head; loops over a free list are better
        // served by zu_xarray_getnextcell().
        txarraycell *c = cellatindex(x, numcell);
        return c == nullptr ? nullptr : static_cast<bytes>(data(c)) + offset;
    }
    if (numcell < 0 || numcell >= used(x) || x->pointer == 0) return nullptr;
    // The product is formed in 64 bits, so a large index cannot overflow an int. The offset is
    // added unchecked and must stay within the cell.
    return block(x) + (int64_t)x->size * numcell + offset;
}

void *zu_xarray_getcellfirst(zu_txarray *x, int offset) { return zu_xarray_getcell(x, 0, offset); }

void *zu_xarray_getcellend(zu_txarray *x, int offset)
{
    if (x == nullptr) return nullptr;
    if (isfreelist(x)) {
        txarraycell *c = lastcell(x);
        return c == nullptr ? nullptr : static_cast<bytes>(data(c)) + offset;
    }
    return zu_xarray_getcell(x, used(x) - 1, offset);
}

void *zu_xarray_getptrcell(zu_txarray *x)
{
    if (x == nullptr) return nullptr;
    // For a free list this is the first live cell alone, and stepping by the size does not lead to
    // the next one. For arrays it is the start of the block, which a fast array may have even with
    // no cell in use.
    if (isfreelist(x)) return x->livecell.address == 0 ? nullptr : data(cellof(x->livecell.address));
    return zu_ptr<void>(x->pointer);
}

int zu_xarray_getcellindex(zu_txarray *x, const void *cell)
{
    if (x == nullptr) return 0;
    if (!isfreelist(x)) return zu_array_getcellindex(used(x), zu_ptr<void>(x->pointer), x->size, cell);
    int i = 0;
    for (txarraycell *c = cellof(x->livecell.address); c != nullptr; c = cellof(c->node.next.address), i++)
        if (data(c) == cell) return i;
    // A cell that is not found gives 0, the same as the first cell, so the result cannot serve as
    // a membership test.
    return 0;
}

void *zu_xarray_getnextcell(zu_txarray *x, void *pointer)
{
    if (x == nullptr || pointer == nullptr) return nullptr;
    if (isfreelist(x)) return nextdata(header(pointer));
    int i = arrayindex(x, pointer);
    // After the last cell in use the index falls out of range and the result is null, so spare
    // cells are never visited.
    return i < 0 ? nullptr : zu_xarray_getcell(x, i + 1, 0);
}

void *zu_xarray_getlastcell(zu_txarray *x, void *pointer)
{
    if (x == nullptr || pointer == nullptr) return nullptr;
    if (isfreelist(x)) return lastdata(header(pointer));
    int i = arrayindex(x, pointer);
    return i < 0 ? nullptr : zu_xarray_getcell(x, i - 1, 0);
}

// Typed access: a missing cell reads 0 and ignores writes.

#define ZU_XARRAY_GET(type, tw, peek)                                                                                  \
    type zu_xarray_getcell##tw(zu_txarray *x, int numcell, int offset)                                                 \
    {                                                                                                                  \
        return peek(zu_xarray_getcell(x, numcell, offset), 0);                                                         \
    }
#define ZU_XARRAY_SET(type, tw, poke)                                                                                  \
    void zu_xarray_setcell##tw(zu_txarray *x, int numcell, int offset, type value)                                     \
    {                                                                                                                  \
        poke(zu_xarray_getcell(x, numcell, offset), 0, value);                                                         \
    }

// The accessor names are pasted together from the suffixes in these type lists, so searching for a
// full name will not find a definition here.
ZU_SYS_TYPEDGETS(ZU_XARRAY_GET)
ZU_SYS_TYPEDSETS(ZU_XARRAY_SET)

// Order. Free lists move only data between cells: every cell keeps its
// address and its reference count.

void zu_xarray_sort(zu_txarray *x, zu_tarraysort cmp, void *buffertmp, void *userpointer)
{
    if (x == nullptr) return;
    if (!isfreelist(x)) {
        zu_array_sort(used(x), zu_ptr<void>(x->pointer), x->size, cmp, buffertmp, userpointer);
        return;
    }
    // The buffer must hold one whole cell of the container's size, which may be larger than the
    // size asked for at creation.
    if (x->nbcell < 2 || cmp == nullptr || buffertmp == nullptr) return;
    int s = x->size;
    for (txarraycell *c = cellof(cellof(x->livecell.address)->node.next.address); c != nullptr;
         c = cellof(c->node.next.address)) {
        txarraycell *before = cellof(c->node.last.address);
        // A nonzero comparison means the earlier cell belongs after the later one. Zero leaves
        // both in place, so a comparison that returns 0 for equal cells keeps their order.
        if (cmp(data(before), data(c), userpointer) == 0) continue;
        txarraycell *t = before;
        for (txarraycell *m = cellof(before->node.last.address);
             m != nullptr && cmp(data(m), data(c), userpointer) != 0; m = cellof(m->node.last.address))
            t = m;
        // Insertion step, ascending: in 2 5 7 3 the cell holding 3 is saved, t stops at 5, then 7
        // and 5 each move one cell on and 3 lands where 5 was, giving 2 3 5 7.
        zu_dsp_move(data(c), buffertmp, s);
        for (txarraycell *q = before;; q = cellof(q->node.last.address)) {
            zu_dsp_move(data(q), data(cellof(q->node.next.address)), s);
            if (q == t) break;
        }
        zu_dsp_move(buffertmp, data(t), s);
    }
}

void zu_xarray_bubblesort(zu_txarray *x, zu_tarraysort cmp, void *buffertmp, void *userpointer)
{
    if (x == nullptr) return;
    if (!isfreelist(x)) {
        zu_array_bubblesort(used(x), zu_ptr<void>(x->pointer), x->size, cmp, buffertmp, userpointer);
        return;
    }
    if (x->nbcell < 2 || cmp == nullptr || buffertmp == nullptr) return;
    int s = x->size;
    for (txarraycell *i = cellof(x->livecell.address); i != nullptr && i->node.next.address != 0;
         i = cellof(i->node.next.address)) {
        // Position i is compared with every later cell and swapped at once, so it is settled when
        // the inner loop ends: 3 1 2 becomes 1 3 2 after the first pass and 1 2 3 after the
        // second.
        for (txarraycell *j = cellof(i->node.next.address); j != nullptr; j = cellof(j->node.next.address)) {
            if (cmp(data(i), data(j), userpointer) == 0) continue;
            zu_dsp_move(data(i), buffertmp, s);
            zu_dsp_move(data(j), data(i), s);
            zu_dsp_move(buffertmp, data(j), s);
        }
    }
}

// Copying.

zu_txarray *zu_xarray_copydebug(zu_txarray *src, const char *file, int line)
{
    if (src == nullptr) return nullptr;
    zu_txarray *x;
    if (isfreelist(src)) {
        // The cells per chunk are worked out again from the size, so a copy of a list made with 16
        // per chunk may use another count.
        x = zu_xarray_newfreelistdebug(src->size, file, line);
        txarraycell *last = nullptr;
        for (txarraycell *s = cellof(src->livecell.address); s != nullptr; s = cellof(s->node.next.address)) {
            // The first chunk is the copy's own; the rest is the caller's.
            bool first = x->emptychunk.address == 0 && x->busychunk.address == 0;
            txarraycell *c = first ? takecell(x, __FILE__, __LINE__) : takecell(x, file, line);
            if (last == nullptr)
                zu_list_add(&x->livecell, &c->node);
            else
                zu_list_addnext(&last->node, &c->node);
            last = c;
            // Only data is copied. The new cells start with one holder each, whatever reference
            // counts the source cells have, and the parent object is not carried over.
            zu_dsp_move(data(s), data(c), x->size);
        }
        return x;
    }
    int32_t count = 0;
    void *p = nullptr;
    if (src->type == zu_xarray_typefastarray) {
        x = zu_xarray_newfastarraydebug(src->size, __FILE__, __LINE__);
        // Passes the capacity and not the count, so the copy also receives the spare cells; nbused
        // then marks where they begin.
        zu_array_copydebug(&count, &p, src->size, src->nbcell, zu_ptr<void>(src->pointer), file, line);
        x->nbused = src->nbused;
    } else {
        x = zu_xarray_newarraydebug(src->size, __FILE__, __LINE__);
        zu_array_copydebug(&count, &p, src->size, src->nbcell, zu_ptr<void>(src->pointer), file, line);
        // The new handle may be a fast array although the source is an exact one; without this its
        // count would stay 0 and the copied cells would be out of reach.
        if (x->type == zu_xarray_typefastarray) x->nbused = count;
    }
    x->nbcell = count;
    x->pointer = a32(p, __LINE__);
    return x;
}

void *zu_xarray_insertxarraydebug(zu_txarray *x, int numcell, zu_txarray *src, const char *file, int line)
{
    if (x == nullptr || src == nullptr || numcell < 0 || numcell > zu_xarray_getnbcell(x)) return nullptr;
    // Cells of another size would be read past their end.
    if (x->size != src->size) return nullptr;
    if (x == src) {
        // Inserting a container into itself reads from a private copy, as
        // the insertion moves or grows the cells being read.
        zu_txarray *copy = zu_xarray_copydebug(src, file, line);
        void *first = zu_xarray_insertxarraydebug(x, numcell, copy, file, line);
        zu_xarray_freedebug(copy, file, line);
        return first;
    }
    int k = zu_xarray_getnbcell(src);
    if (!isfreelist(x) && !isfreelist(src)) {
        // For a fast array this starts from the capacity, so the spare cells move up with the tail
        // and are not used for the insert; nbused is raised separately below.
        int32_t count = x->nbcell;
        void *p = zu_ptr<void>(x->pointer);
        void *first =
            zu_array_insertarraydebug(&count, &p, x->size, numcell, k, zu_ptr<void>(src->pointer), file, line);
        // Leaves before the count and address are written back, so the handle's fields stay as
        // they were.
        if (first == nullptr) return nullptr;
        if (x->type == zu_xarray_typefastarray) x->nbused += k;
        x->nbcell = count;
        x->pointer = a32(p, __LINE__);
        return first;
    }
    void *d = zu_xarray_insertblockdebug(x, numcell, k, __FILE__, __LINE__);
    // Reached when at least one side is a free list. Both are walked cell by cell through the
    // generic step, which hides whether the next cell is linked or adjacent.
    for (void *s = zu_xarray_getcellfirst(src, 0); d != nullptr && s != nullptr; s = zu_xarray_getnextcell(src, s)) {
        zu_dsp_move(s, d, x->size);
        d = zu_xarray_getnextcell(x, d);
    }
    return nullptr;
}
