// Velkoran Zu ring buffer.
#include "zu_fifo.h"

#include "zu_mem.h"

#include <cstring>

namespace {

// A ring needs one cell to index and its cell block must be describable.
bool validsize(int nbcell) { return nbcell >= 1 && nbcell <= INT32_MAX / 4; }

// The record keeps the block as a 32-bit address, so it must be turned back into a pointer before
// each use.
uint32_t *cellsof(zu_tfifo *f) { return zu_ptr<uint32_t>(f->cells); }

// Push and pop check no count: a push into a full ring reads as empty
// afterwards, a pop from an empty one returns the stale cell. Callers test
// the counts first.
void push(zu_tfifo *f, uint32_t word)
{
    if (f == nullptr) return;
    cellsof(f)[f->writeindex] = word;
    // With 4 cells, index 3 steps to 4 and wraps to 0, so the index stays below nbcell.
    if (++f->writeindex >= f->nbcell) f->writeindex = 0;
}

uint32_t pop(zu_tfifo *f)
{
    if (f == nullptr) return 0;
    uint32_t word = cellsof(f)[f->readindex];
    if (++f->readindex >= f->nbcell) f->readindex = 0;
    return word;
}

} // namespace

zu_tfifo *zu_fifo_new(int nbcell)
{
    // The upper limit keeps nbcell * 4 below within an int. A count of 1 passes, but such a ring
    // has room for no value.
    if (!validsize(nbcell)) return nullptr;
    // Cleared memory gives equal indexes, an empty ring, and no parent for zu_fifo_free to delete.
    zu_tfifo *f = static_cast<zu_tfifo *>(zu_mem_clearalloc((int)sizeof(zu_tfifo)));
    f->nbcell = nbcell;
    f->cells = zu_addr32(zu_mem_alloc(nbcell * 4));
    return f;
}

void zu_fifo_free(zu_tfifo *f)
{
    if (f == nullptr) return;
    // Runs while the ring still exists, and only when both the parent and its delete function are
    // set.
    if (f->parentclass != 0 && f->deleteparentclass != 0)
        zu_ptr<void(void *)>(f->deleteparentclass)(zu_ptr<void>(f->parentclass));
    // Cells go first, since their address is read from the record.
    zu_mem_dealloc(cellsof(f));
    zu_mem_dealloc(f);
}

void *zu_fifo_getparentclass(zu_tfifo *f) { return f == nullptr ? nullptr : zu_ptr<void>(f->parentclass); }

void zu_fifo_setparentclass(zu_tfifo *f, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (f == nullptr) return;
    // The earlier parent is overwritten without its delete function being called.
    f->parentclass = zu_addr32(parentclass);
    f->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
}

int zu_fifo_getnbcell(zu_tfifo *f) { return f == nullptr ? 0 : f->nbcell; }

int zu_fifo_getnbusedcell(zu_tfifo *f)
{
    if (f == nullptr || f->readindex == f->writeindex) return 0;
    if (f->readindex < f->writeindex) return f->writeindex - f->readindex;
    // Wrapped: with 8 cells, read 6 and write 2, this gives 2 + 8 - 6 = 4, cells 6, 7, 0 and 1.
    return f->writeindex + f->nbcell - f->readindex;
}

int zu_fifo_getnbfreecell(zu_tfifo *f)
{
    if (f == nullptr) return 0;
    if (f->readindex == f->writeindex) return f->nbcell - 1;
    if (f->readindex < f->writeindex) return f->readindex + f->nbcell - f->writeindex - 1;
    // The same ring gives 6 - 2 - 1 = 3; used and free add up to nbcell - 1.
    return f->readindex - f->writeindex - 1;
}

void zu_fifo_pushint(zu_tfifo *f, int value) { push(f, (uint32_t)value); }

void zu_fifo_pushfloat(zu_tfifo *f, float value)
{
    uint32_t word;
    // Copies the bits; a cast would convert the number and lose its fraction.
    memcpy(&word, &value, 4);
    push(f, word);
}

void zu_fifo_pushlong(zu_tfifo *f, int32_t value) { push(f, (uint32_t)value); }
void zu_fifo_pushvoid(zu_tfifo *f, void *value) { push(f, zu_addr32(value)); }
// Cells carry no kind, so each pop must match the push that filled the cell.
int zu_fifo_popint(zu_tfifo *f) { return (int)pop(f); }

float zu_fifo_popfloat(zu_tfifo *f)
{
    uint32_t word = pop(f);
    float value;
    memcpy(&value, &word, 4);
    return value;
}

int32_t zu_fifo_poplong(zu_tfifo *f) { return (int32_t)pop(f); }
void *zu_fifo_popvoid(zu_tfifo *f) { return zu_ptr<void>(pop(f)); }
