// Velkoran Zu counted arrays: a cell count and a cell block kept side by
// side in the caller's record, resized exactly on every change; sorts over
// any block of cells; typed access inside cells.
#pragma once

#include "zu_types.h"

// Used here through pointers alone, so a declaration is enough and the script headers are not
// pulled in.
struct zu_twex;

// Nonzero when the first cell must come after the second.
typedef int (*zu_tarraysort)(void *first, void *second, void *userpointer);

// The script label a script-driven sort compares with.
extern zu_twex *zu_garray_processsor_ptrwex;
extern int32_t zu_garray_processsor_adress;
// Has the shape of zu_tarraysort, so it can be passed to either sort below as the comparison.
int zu_garray_processsor(void *first, void *second, void *userpointer);

int zu_array_ginstall(zu_twex *wexclass);

// Makes a zero-filled block of nbblock cells. file and line are handed on to the memory manager in
// each function that takes them.
void *zu_array_createdebug(int32_t *nbcell, void **pointer, int size, int nbblock, const char *file, int line);
// Takes the count by value: set the new count in the record yourself, and check the result, since
// null is also returned when the size is refused.
void *zu_array_aquiredebug(int nbcell, void **pointer, int size, const char *file, int line);
// Copies the cells byte for byte, so addresses stored inside them are shared with the source, not
// duplicated.
void *zu_array_copydebug(int32_t *nbcell, void **pointer, int size, int nbblock, const void *ptrblock, const char *file,
                         int line);
void zu_array_freedebug(int32_t *nbcell, void **pointer, const char *file, int line);

// Returns the address of the first new cell, zero-filled, or null with the array unchanged when
// the position, count or total size is refused. The address holds until the next change of size,
// which may move the block.
void *zu_array_insertblockdebug(int32_t *nbcell, void **pointer, int size, int numcell, int nbblock, const char *file,
                                int line);
// As insertblock, but the new cells hold whatever the memory gives: for a
// caller that writes every byte of them at once.
void *zu_array_insertblockuncleareddebug(int32_t *nbcell, void **pointer, int size, int numcell, int nbblock,
                                         const char *file, int line);
void *zu_array_insertcelldebug(int32_t *nbcell, void **pointer, int size, int numcell, const char *file, int line);
void *zu_array_insertcellfirstdebug(int32_t *nbcell, void **pointer, int size, const char *file, int line);
void *zu_array_insertcellenddebug(int32_t *nbcell, void **pointer, int size, const char *file, int line);
// The new cells receive nbblock cells from ptrblock, which must lie outside the array being
// changed.
void *zu_array_insertarraydebug(int32_t *nbcell, void **pointer, int size, int numcell, int nbblock,
                                const void *ptrblock, const char *file, int line);

// Gives no result: a range not wholly inside the array is ignored, so compare the count before and
// after if it matters. Whatever the cells themselves own must be released first.
void zu_array_deleteblockdebug(int32_t *nbcell, void **pointer, int size, int numcell, int nbblock, const char *file,
                               int line);
void zu_array_deletecelldebug(int32_t *nbcell, void **pointer, int size, int numcell, const char *file, int line);
void zu_array_deletecellfirstdebug(int32_t *nbcell, void **pointer, int size, const char *file, int line);
void zu_array_deletecellenddebug(int32_t *nbcell, void **pointer, int size, const char *file, int line);

// Null when the cell number is outside the array; test it before use.
void *zu_array_getcell(int nbcell, void *pointer, int size, int numcell, int offset);
void *zu_array_getcellfirst(int nbcell, void *pointer, int size, int offset);
void *zu_array_getcellend(int nbcell, void *pointer, int size, int offset);
// As 0 is also the first cell's index, compare the address with the first cell's when the
// difference matters.
int zu_array_getcellindex(int nbcell, void *pointer, int size, const void *cell);

int zu_array_getcellint8(int nbcell, void *pointer, int size, int numcell, int offset);
int zu_array_getcelluint8(int nbcell, void *pointer, int size, int numcell, int offset);
int zu_array_getcellint16(int nbcell, void *pointer, int size, int numcell, int offset);
int zu_array_getcelluint16(int nbcell, void *pointer, int size, int numcell, int offset);
int zu_array_getcellint32(int nbcell, void *pointer, int size, int numcell, int offset);
uint32_t zu_array_getcelluint32(int nbcell, void *pointer, int size, int numcell, int offset);
// The 64-bit and float64 getters return 32-bit types, so a caller that needs the full width has to
// read through zu_array_getcell.
int32_t zu_array_getcellint64(int nbcell, void *pointer, int size, int numcell, int offset);
uint32_t zu_array_getcelluint64(int nbcell, void *pointer, int size, int numcell, int offset);
float zu_array_getcellfloat32(int nbcell, void *pointer, int size, int numcell, int offset);
float zu_array_getcellfloat64(int nbcell, void *pointer, int size, int numcell, int offset);
int zu_array_getcellint(int nbcell, void *pointer, int size, int numcell, int offset);
float zu_array_getcellfloat(int nbcell, void *pointer, int size, int numcell, int offset);
int32_t zu_array_getcelllong(int nbcell, void *pointer, int size, int numcell, int offset);
void *zu_array_getcellvoid(int nbcell, void *pointer, int size, int numcell, int offset);
// The setters return nothing, so the caller is not told when the cell number is outside the array.
void zu_array_setcellint8(int nbcell, void *pointer, int size, int numcell, int offset, int value);
void zu_array_setcellint16(int nbcell, void *pointer, int size, int numcell, int offset, int value);
void zu_array_setcellint32(int nbcell, void *pointer, int size, int numcell, int offset, int value);
void zu_array_setcellint64(int nbcell, void *pointer, int size, int numcell, int offset, int32_t value);
void zu_array_setcellfloat32(int nbcell, void *pointer, int size, int numcell, int offset, float value);
void zu_array_setcellfloat64(int nbcell, void *pointer, int size, int numcell, int offset, float value);
void zu_array_setcellint(int nbcell, void *pointer, int size, int numcell, int offset, int value);
void zu_array_setcellfloat(int nbcell, void *pointer, int size, int numcell, int offset, float value);
void zu_array_setcelllong(int nbcell, void *pointer, int size, int numcell, int offset, int32_t value);
void zu_array_setcellvoid(int nbcell, void *pointer, int size, int numcell, int offset, void *value);

// Sorts in place and keeps equal cells in their order. buffertmp is the caller's and needs size
// bytes; with a null block, comparison or buffer the cells stay as they are.
void zu_array_sort(int nbcell, void *pointer, int size, zu_tarraysort ptr_tarraysort, void *buffertmp,
                   void *userpointer);
// Takes the same arguments as zu_array_sort but may reorder equal cells; use it only where their
// order is of no importance.
void zu_array_bubblesort(int nbcell, void *pointer, int size, zu_tarraysort ptr_tarraysort, void *buffertmp,
                         void *userpointer);

// Counted arrays whose block is kept in a 32-bit address word of a stored
// record: typed insert, delete and free, with the caller as the block's owner.
template <typename T>
T *zu_array_insertp32(int32_t &n, zu_p32<T> &p, int at, int count = 1, const char *file = __builtin_FILE(),
                      int line = __builtin_LINE())
{
    // The array functions change a full pointer, so the stored word is widened into a local one
    // first. The file and line defaults are evaluated at the call, so they name the caller's
    // source.
    void *block = p.get();
    // New cells are zero bytes and older ones are moved as bytes. No constructor of T runs, so T
    // must be plain data for which all zeros is a usable start.
    void *cell = zu_array_insertblockdebug(&n, &block, (int)sizeof(T), at, count, file, line);
    // Written back each time because growing may move the block. After a refused insertion this
    // stores the same address again.
    p.address = zu_addr32(block);
    return static_cast<T *>(cell);
}

template <typename T>
void zu_array_deletep32(int32_t &n, zu_p32<T> &p, int at, const char *file = __builtin_FILE(),
                        int line = __builtin_LINE())
{
    void *block = p.get();
    zu_array_deletecelldebug(&n, &block, (int)sizeof(T), at, file, line);
    // Deleting the last remaining cell frees the block, and the word then becomes the null
    // address. No destructor of T runs.
    p.address = zu_addr32(block);
}

template <typename T>
void zu_array_freep32(int32_t &n, zu_p32<T> &p, const char *file = __builtin_FILE(), int line = __builtin_LINE())
{
    void *block = p.get();
    // Clears the count as well, so the record can be filled again with zu_array_insertp32 straight
    // away.
    zu_array_freedebug(&n, &block, file, line);
    p.address = 0;
}
