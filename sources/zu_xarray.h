// Velkoran Zu general container: one handle over three storage kinds, a
// plain array (exact size), a fast array (spare cells) and a free list
// (cells in chunks that never move, with reference counts). Cells are
// reached by index or by the address of their data.
#pragma once

#include "zu_array.h"
#include "zu_list.h"
#include "zu_types.h"

struct zu_twex;

#define zu_xarray_typearray 0
#define zu_xarray_typefastarray 1
#define zu_xarray_typefreelist 2
#define zu_xarray_typedynamicfreelist 3

// Thirteen 32-bit words, taken straight from the memory manager.
struct zu_txarray {
    uint32_t parentclass;       // owning script object
    uint32_t deleteparentclass; // zu_tdeleteparentclass
    int32_t type;
    int32_t nbused;         // fast array: cells in use
    int32_t nbcell;         // plain: cells; fast: capacity; free list: live cells
    uint32_t pointer;       // cell block of the array kinds
    int32_t size;           // bytes per cell (free list: multiple of 4)
    int32_t ref;            // extra references (+ live cells of a free list)
    int32_t nbcellperchunk; // free list
    zu_tlisthead emptychunk; // list heads
    zu_tlisthead busychunk;
    zu_tlisthead freecell;
    zu_tlisthead livecell; // in index order
};
static_assert(sizeof(zu_txarray) == 52, "container handle is thirteen words");

// A free list's chunk: list node (payload: the chunk), live cells, cells.
struct txarraychunk {
    zu_tlist node;
    int32_t nblive;
    uint32_t cells;
};
static_assert(sizeof(txarraychunk) == 20, "chunk record is five words");

// Header before the data of every free-list cell.
struct txarraycell {
    uint32_t chunk;
    int32_t ref; // 0: one holder; each extra reference adds 1
    zu_tlist node;
};
static_assert(sizeof(txarraycell) == 20, "cell header is five words");

int zu_xarray_ginstall(zu_twex *wexclass);

zu_txarray *zu_xarray_newarraydebug(int size, const char *file, int line);
zu_txarray *zu_xarray_newfastarraydebug(int size, const char *file, int line);
zu_txarray *zu_xarray_newfreelistdebug(int size, const char *file, int line);
zu_txarray *zu_xarray_newdynamicfreelistdebug(int size, const char *file, int line);

int zu_xarray_gettype(zu_txarray *ptr_txarray);
int zu_xarray_getsize(zu_txarray *ptr_txarray);
int zu_xarray_getnbcell(zu_txarray *ptr_txarray);
void *zu_xarray_getparentclass(zu_txarray *ptr_txarray);
void zu_xarray_setparentclass(zu_txarray *ptr_txarray, void *parentclass, zu_tdeleteparentclass deleteparentclass);
int zu_xarray_incref(zu_txarray *ptr_txarray);
int zu_xarray_getref(zu_txarray *ptr_txarray);
int zu_xarray_currentcellincref(zu_txarray *ptr_txarray, void *pointer);
int zu_xarray_currentcellgetref(zu_txarray *ptr_txarray, void *pointer);

void *zu_xarray_insertblockdebug(zu_txarray *ptr_txarray, int numcell, int nbblock, const char *file, int line);
void *zu_xarray_insertcelldebug(zu_txarray *ptr_txarray, int numcell, const char *file, int line);
void *zu_xarray_insertcellfirstdebug(zu_txarray *ptr_txarray, const char *file, int line);
void *zu_xarray_insertcellenddebug(zu_txarray *ptr_txarray, const char *file, int line);
void *zu_xarray_insertnextcurrentcelldebug(zu_txarray *ptr_txarray, void *pointer, const char *file, int line);
void *zu_xarray_insertlastcurrentcelldebug(zu_txarray *ptr_txarray, void *pointer, const char *file, int line);

// Room for nbcell cells in all, made at once: a fast array's block grows at
// its end to nbcell cells, the new spare ones holding the fill byte, so a
// list that is about to grow much reallocates once. Other kinds, and a
// fast array with that room already, are left as they are. 1 when done.
int zu_xarray_reservedebug(zu_txarray *ptr_txarray, int nbcell, const char *file, int line);
// Inserts nbblock cells at numcell holding a copy of cells (nbblock cells
// of the array's size), as an insert and a copy would leave them, without
// clearing them first. The first inserted cell, or null.
void *zu_xarray_insertarraydebug(zu_txarray *ptr_txarray, int numcell, int nbblock, const void *cells,
                                 const char *file, int line);

// As zu_xarray_insertblockdebug, but a fast array's inserted cells are
// left as they come (old spare cells, or whatever the grown block holds):
// for a caller that writes every byte of them next. Other kinds clear them.
void *zu_xarray_insertblockuncleareddebug(zu_txarray *ptr_txarray, int numcell, int nbblock, const char *file,
                                         int line);

void zu_xarray_deleteblockdebug(zu_txarray *ptr_txarray, int numcell, int nbblock, const char *file, int line);
void zu_xarray_deletecelldebug(zu_txarray *ptr_txarray, int numcell, const char *file, int line);
void zu_xarray_deletecellfirstdebug(zu_txarray *ptr_txarray, const char *file, int line);
void zu_xarray_deletecellenddebug(zu_txarray *ptr_txarray, const char *file, int line);
void zu_xarray_deletecurrentcelldebug(zu_txarray *ptr_txarray, void *pointer, const char *file, int line);
void zu_xarray_deletealldebug(zu_txarray *ptr_txarray, const char *file, int line);
void zu_xarray_purgedebug(zu_txarray *ptr_txarray, const char *file, int line);
void zu_xarray_freedebug(zu_txarray *ptr_txarray, const char *file, int line);

void *zu_xarray_getcell(zu_txarray *ptr_txarray, int numcell, int offset);
void *zu_xarray_getcellfirst(zu_txarray *ptr_txarray, int offset);
void *zu_xarray_getcellend(zu_txarray *ptr_txarray, int offset);
void *zu_xarray_getptrcell(zu_txarray *ptr_txarray);
int zu_xarray_getcellindex(zu_txarray *ptr_txarray, const void *cell);
void *zu_xarray_getnextcell(zu_txarray *ptr_txarray, void *pointer);
void *zu_xarray_getlastcell(zu_txarray *ptr_txarray, void *pointer);

int zu_xarray_getcellint8(zu_txarray *ptr_txarray, int numcell, int offset);
int zu_xarray_getcelluint8(zu_txarray *ptr_txarray, int numcell, int offset);
int zu_xarray_getcellint16(zu_txarray *ptr_txarray, int numcell, int offset);
int zu_xarray_getcelluint16(zu_txarray *ptr_txarray, int numcell, int offset);
int zu_xarray_getcellint32(zu_txarray *ptr_txarray, int numcell, int offset);
uint32_t zu_xarray_getcelluint32(zu_txarray *ptr_txarray, int numcell, int offset);
int32_t zu_xarray_getcellint64(zu_txarray *ptr_txarray, int numcell, int offset);
uint32_t zu_xarray_getcelluint64(zu_txarray *ptr_txarray, int numcell, int offset);
float zu_xarray_getcellfloat32(zu_txarray *ptr_txarray, int numcell, int offset);
float zu_xarray_getcellfloat64(zu_txarray *ptr_txarray, int numcell, int offset);
int zu_xarray_getcellint(zu_txarray *ptr_txarray, int numcell, int offset);
float zu_xarray_getcellfloat(zu_txarray *ptr_txarray, int numcell, int offset);
int32_t zu_xarray_getcelllong(zu_txarray *ptr_txarray, int numcell, int offset);
void *zu_xarray_getcellvoid(zu_txarray *ptr_txarray, int numcell, int offset);
void zu_xarray_setcellint8(zu_txarray *ptr_txarray, int numcell, int offset, int value);
void zu_xarray_setcellint16(zu_txarray *ptr_txarray, int numcell, int offset, int value);
void zu_xarray_setcellint32(zu_txarray *ptr_txarray, int numcell, int offset, int value);
void zu_xarray_setcellint64(zu_txarray *ptr_txarray, int numcell, int offset, int32_t value);
void zu_xarray_setcellfloat32(zu_txarray *ptr_txarray, int numcell, int offset, float value);
void zu_xarray_setcellfloat64(zu_txarray *ptr_txarray, int numcell, int offset, float value);
void zu_xarray_setcellint(zu_txarray *ptr_txarray, int numcell, int offset, int value);
void zu_xarray_setcellfloat(zu_txarray *ptr_txarray, int numcell, int offset, float value);
void zu_xarray_setcelllong(zu_txarray *ptr_txarray, int numcell, int offset, int32_t value);
void zu_xarray_setcellvoid(zu_txarray *ptr_txarray, int numcell, int offset, void *value);

void zu_xarray_sort(zu_txarray *ptr_txarray, zu_tarraysort ptr_tarraysort, void *buffertmp, void *userpointer);
void zu_xarray_bubblesort(zu_txarray *ptr_txarray, zu_tarraysort ptr_tarraysort, void *buffertmp, void *userpointer);

zu_txarray *zu_xarray_copydebug(zu_txarray *ptr_txarray, const char *file, int line);
void *zu_xarray_insertxarraydebug(zu_txarray *ptr_txarray, int numcell, zu_txarray *src_txarray, const char *file,
                                  int line);

// Module code passes its own file and line through these.
#define zu_xarray_newarray(size) zu_xarray_newarraydebug((size), __FILE__, __LINE__)
#define zu_xarray_newfastarray(size) zu_xarray_newfastarraydebug((size), __FILE__, __LINE__)
#define zu_xarray_newfreelist(size) zu_xarray_newfreelistdebug((size), __FILE__, __LINE__)
#define zu_xarray_newdynamicfreelist(size) zu_xarray_newdynamicfreelistdebug((size), __FILE__, __LINE__)
#define zu_xarray_insertblock(x, numcell, nbblock)                                                                     \
    zu_xarray_insertblockdebug((x), (numcell), (nbblock), __FILE__, __LINE__)
#define zu_xarray_insertblockuncleared(x, numcell, nbblock)                                                            \
    zu_xarray_insertblockuncleareddebug((x), (numcell), (nbblock), __FILE__, __LINE__)
#define zu_xarray_insertcell(x, numcell) zu_xarray_insertcelldebug((x), (numcell), __FILE__, __LINE__)
#define zu_xarray_insertcellfirst(x) zu_xarray_insertcellfirstdebug((x), __FILE__, __LINE__)
#define zu_xarray_insertcellend(x) zu_xarray_insertcellenddebug((x), __FILE__, __LINE__)
#define zu_xarray_insertnextcurrentcell(x, p) zu_xarray_insertnextcurrentcelldebug((x), (p), __FILE__, __LINE__)
#define zu_xarray_insertlastcurrentcell(x, p) zu_xarray_insertlastcurrentcelldebug((x), (p), __FILE__, __LINE__)
#define zu_xarray_reserve(x, nbcell) zu_xarray_reservedebug((x), (nbcell), __FILE__, __LINE__)
#define zu_xarray_insertarray(x, numcell, nbblock, cells)                                                              \
    zu_xarray_insertarraydebug((x), (numcell), (nbblock), (cells), __FILE__, __LINE__)
#define zu_xarray_deleteblock(x, numcell, nbblock)                                                                     \
    zu_xarray_deleteblockdebug((x), (numcell), (nbblock), __FILE__, __LINE__)
#define zu_xarray_deletecell(x, numcell) zu_xarray_deletecelldebug((x), (numcell), __FILE__, __LINE__)
#define zu_xarray_deletecellfirst(x) zu_xarray_deletecellfirstdebug((x), __FILE__, __LINE__)
#define zu_xarray_deletecellend(x) zu_xarray_deletecellenddebug((x), __FILE__, __LINE__)
#define zu_xarray_deletecurrentcell(x, p) zu_xarray_deletecurrentcelldebug((x), (p), __FILE__, __LINE__)
#define zu_xarray_deleteall(x) zu_xarray_deletealldebug((x), __FILE__, __LINE__)
#define zu_xarray_purge(x) zu_xarray_purgedebug((x), __FILE__, __LINE__)
#define zu_xarray_free(x) zu_xarray_freedebug((x), __FILE__, __LINE__)
#define zu_xarray_copy(x) zu_xarray_copydebug((x), __FILE__, __LINE__)
#define zu_xarray_insertxarray(x, numcell, src) zu_xarray_insertxarraydebug((x), (numcell), (src), __FILE__, __LINE__)
