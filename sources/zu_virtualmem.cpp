// Velkoran Zu range allocator.
#include "zu_virtualmem.h"

#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_memarray.h"
#include "zu_str.h"

namespace {

typedef zu_tvirtualmemblock tblock;

inline tblock *blk(uint32_t address) { return zu_ptr<tblock>(address); }
inline uint32_t addr(const tblock *b) { return zu_addr32(b); }

void setowner(tblock *b, int32_t id, const char *file, int line)
{
    b->id = id;
    zu_lowmem_assignfile(b->file, file);
    b->line = line;
}

// Removes b from the list whose head is *head.
void unlink(tblock **head, tblock *b)
{
    if (b->previous != 0)
        blk(b->previous)->next = b->next;
    else
        *head = blk(b->next);
    if (b->next != 0) blk(b->next)->previous = b->previous;
    b->previous = 0;
    b->next = 0;
}

bool onusedlist(const zu_tvirtualmem *vm, const tblock *b)
{
    for (const tblock *u = vm->usedlist; u != nullptr; u = blk(u->next))
        if (u == b) return true;
    return false;
}

// The numblock-th piece of the used list, newest first.
tblock *usedpiece(const zu_tvirtualmem *vm, int numblock)
{
    if (numblock < 0) return nullptr;
    tblock *u = vm->usedlist;
    for (int i = 0; u != nullptr && i < numblock; i++)
        u = blk(u->next);
    return u;
}

// Merges the free piece that follows cur in the free list into cur when
// they touch; its descriptor goes back to the pool.
void mergewithnext(zu_tvirtualmem *vm, tblock *cur)
{
    if (cur->next == 0) return;
    tblock *n = blk(cur->next);
    if (cur->address + cur->size != n->address) return;
    cur->size += n->size;
    cur->nextmemory = n->nextmemory;
    if (n->nextmemory != 0) blk(n->nextmemory)->previousmemory = addr(cur);
    cur->next = n->next;
    if (n->next != 0) blk(n->next)->previous = addr(cur);
    zu_memarray_dealloc(vm->blockarray, n);
}

// Puts a released piece into the address-ordered free list, merging it
// with the free pieces it touches.
void insertfree(zu_tvirtualmem *vm, tblock *b)
{
    uint32_t ba = addr(b);
    if (vm->freelist == nullptr) {
        b->previous = b->next = 0;
        vm->freelist = b;
        return;
    }
    if (vm->freelist->address > b->address) {
        b->previous = 0;
        b->next = addr(vm->freelist);
        vm->freelist->previous = ba;
        vm->freelist = b;
        mergewithnext(vm, b);
        return;
    }
    // The nearest free piece below: walk both ways at once, so the walk is
    // bounded by the distance to the nearest free piece on either side. The
    // list head lies below b, so one is always found.
    uint32_t down = b->previousmemory, up = b->nextmemory, lower = 0;
    while (down != 0 || up != 0) {
        if (down != 0 && !blk(down)->used) {
            lower = down;
            break;
        }
        if (up != 0 && !blk(up)->used) {
            lower = blk(up)->previous;
            break;
        }
        if (down != 0) down = blk(down)->previousmemory;
        if (up != 0) up = blk(up)->nextmemory;
    }
    tblock *l = blk(lower);
    tblock *cur;
    if (l->address + l->size == b->address) {
        l->size += b->size;
        l->nextmemory = b->nextmemory;
        if (b->nextmemory != 0) blk(b->nextmemory)->previousmemory = lower;
        zu_memarray_dealloc(vm->blockarray, b);
        cur = l;
    } else {
        b->previous = lower;
        b->next = l->next;
        if (l->next != 0) blk(l->next)->previous = ba;
        l->next = ba;
        cur = b;
    }
    mergewithnext(vm, cur);
}

} // namespace

zu_tvirtualmem *zu_virtualmem_new(uint32_t startadress, uint32_t sizemax, int nbblockarray)
{
    if (nbblockarray < 1) return nullptr;
    zu_tmemarray *pool = zu_memarray_new((int)sizeof(tblock), nbblockarray);
    if (pool == nullptr) return nullptr;
    zu_tvirtualmem *vm = static_cast<zu_tvirtualmem *>(zu_mem_clearalloc((int)sizeof(zu_tvirtualmem)));
    vm->startadress = startadress;
    vm->sizemax = sizemax;
    vm->blockarray = pool;
    tblock *b = static_cast<tblock *>(zu_memarray_clearalloc(pool));
    b->address = startadress;
    b->size = sizemax;
    setowner(b, vm->nextid++, __FILE__, __LINE__);
    vm->freelist = b;
    return vm;
}

void zu_virtualmem_free(zu_tvirtualmem *virtualmem)
{
    if (virtualmem == nullptr) return;
    zu_memarray_free(virtualmem->blockarray);
    zu_mem_dealloc(virtualmem);
}

uint32_t zu_virtualmem_allocdebug(zu_tvirtualmem *virtualmem, zu_tvirtualmemblock **block, uint32_t size,
                                  const char *file, int line)
{
    if (block != nullptr) *block = nullptr;
    // Sizes that round up past the top of the address space fit nowhere.
    if (size == 0 || size > 0xFFFFFFFCu) return 0;
    uint32_t needed = (size + 3) & ~3u;
    zu_tvirtualmem *vm = virtualmem;

    // Best fit: the first of equal sizes (the lowest address) wins.
    tblock *best = nullptr;
    for (tblock *b = vm->freelist; b != nullptr; b = blk(b->next))
        if (b->size >= needed && (best == nullptr || b->size < best->size)) best = b;
    if (best == nullptr) return 0;

    if (best->size > needed) {
        tblock *rest = static_cast<tblock *>(zu_memarray_clearalloc(vm->blockarray));
        if (rest == nullptr) return 0;
        // The remainder takes the piece's place in the free list...
        rest->address = best->address + needed;
        rest->size = best->size - needed;
        rest->previous = best->previous;
        rest->next = best->next;
        if (best->previous != 0)
            blk(best->previous)->next = addr(rest);
        else
            vm->freelist = rest;
        if (best->next != 0) blk(best->next)->previous = addr(rest);
        // ...and lies just above it in the range.
        rest->previousmemory = addr(best);
        rest->nextmemory = best->nextmemory;
        if (best->nextmemory != 0) blk(best->nextmemory)->previousmemory = addr(rest);
        best->nextmemory = addr(rest);
        setowner(rest, vm->nextid++, file, line);
    } else {
        unlink(&vm->freelist, best);
    }

    best->used = 1;
    best->size = needed;
    best->previous = 0;
    best->next = addr(vm->usedlist);
    if (vm->usedlist != nullptr) vm->usedlist->previous = addr(best);
    vm->usedlist = best;
    setowner(best, vm->nextid++, file, line);
    if (best->address > vm->maxused) vm->maxused = best->address;
    if (block != nullptr) *block = best;
    return best->address;
}

// The descriptor keeps the piece's real start, so releasing needs no marker.
uint32_t zu_virtualmem_allocaligndebug(zu_tvirtualmem *virtualmem, zu_tvirtualmemblock **block, uint32_t size,
                                       uint32_t align, const char *file, int line)
{
    if (block != nullptr) *block = nullptr;
    if (size > 0xFFFFFFFFu - align) return 0;
    uint32_t a = zu_virtualmem_allocdebug(virtualmem, block, size + align, file, line);
    if (align > 1 && a % align != 0) return a + align - a % align;
    return a;
}

void zu_virtualmem_deallocdebug(zu_tvirtualmem *virtualmem, zu_tvirtualmemblock *block)
{
    // Only pieces on the used list are released: a descriptor released
    // twice, or merged away, is ignored.
    if (block == nullptr || !onusedlist(virtualmem, block)) return;
    unlink(&virtualmem->usedlist, block);
    block->used = 0;
    insertfree(virtualmem, block);
}

void zu_virtualmem_deallocaligndebug(zu_tvirtualmem *virtualmem, zu_tvirtualmemblock *block, const char *, int)
{
    zu_virtualmem_deallocdebug(virtualmem, block);
}

// The size of an allocated piece; 0 for anything else.
uint32_t zu_virtualmem_getsize(zu_tvirtualmem *virtualmem, zu_tvirtualmemblock *block)
{
    if (block == nullptr || !onusedlist(virtualmem, block)) return 0;
    return block->size;
}

uint32_t zu_virtualmem_gettotal(zu_tvirtualmem *virtualmem) { return virtualmem->sizemax; }
uint32_t zu_virtualmem_getmaxused(zu_tvirtualmem *virtualmem) { return virtualmem->maxused; }

uint32_t zu_virtualmem_getfree(zu_tvirtualmem *virtualmem)
{
    uint32_t sum = 0;
    for (tblock *b = virtualmem->freelist; b != nullptr; b = blk(b->next))
        sum += b->size;
    return sum;
}

uint32_t zu_virtualmem_getlargest(zu_tvirtualmem *virtualmem)
{
    uint32_t largest = 0;
    for (tblock *b = virtualmem->freelist; b != nullptr; b = blk(b->next))
        if (b->size > largest) largest = b->size;
    return largest;
}

uint32_t zu_virtualmem_getused(zu_tvirtualmem *virtualmem)
{
    uint32_t sum = 0;
    for (tblock *b = virtualmem->usedlist; b != nullptr; b = blk(b->next))
        sum += b->size;
    return sum;
}

int zu_virtualmem_getnbusedblock(zu_tvirtualmem *virtualmem)
{
    int n = 0;
    for (tblock *b = virtualmem->usedlist; b != nullptr; b = blk(b->next))
        n++;
    return n;
}

int zu_virtualmem_getnbfreeblock(zu_tvirtualmem *virtualmem)
{
    int n = 0;
    for (tblock *b = virtualmem->freelist; b != nullptr; b = blk(b->next))
        n++;
    return n;
}

int zu_virtualmem_getid(zu_tvirtualmem *virtualmem, int numblock)
{
    tblock *b = usedpiece(virtualmem, numblock);
    return b == nullptr ? -1 : b->id;
}

int zu_virtualmem_getfile(zu_tvirtualmem *virtualmem, char *file, int numblock)
{
    tblock *b = usedpiece(virtualmem, numblock);
    if (b == nullptr) return -1;
    zu_str_copy(file, b->file);
    return 0;
}

int zu_virtualmem_getline(zu_tvirtualmem *virtualmem, int numblock)
{
    tblock *b = usedpiece(virtualmem, numblock);
    return b == nullptr ? -1 : b->line;
}
