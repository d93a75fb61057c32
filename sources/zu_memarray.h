// Velkoran Zu cell pools: one block cut into equal cells and a stack of
// the free ones. Taking and returning a cell never calls the memory
// manager; the pool never grows.
#pragma once

#include "zu_types.h"

struct zu_twex;

struct zu_tmemarray {
    void *parentclass;
    zu_tdeleteparentclass deleteparentclass; // kept, never called by free
    uint32_t *freestack;                     // free cell addresses, top last
    int32_t nbfree;
    uint8_t *storage; // cell i at storage + i * cellsize
    int32_t cellsize;
    int32_t nbcell;
};

int zu_memarray_ginstall(zu_twex *wexclass);
void *zu_memarray_getparentclass(zu_tmemarray *pool);
void zu_memarray_setparentclass(zu_tmemarray *pool, void *parentclass, zu_tdeleteparentclass deleteparentclass);
zu_tmemarray *zu_memarray_new(int cellsize, int nbcell);
void zu_memarray_reinit(zu_tmemarray *pool);
void zu_memarray_free(zu_tmemarray *pool);
void *zu_memarray_alloc(zu_tmemarray *pool);
void *zu_memarray_clearalloc(zu_tmemarray *pool);
void zu_memarray_dealloc(zu_tmemarray *pool, void *buffer);
int zu_memarray_getnbtotalcell(zu_tmemarray *pool);
int zu_memarray_getnbusedcell(zu_tmemarray *pool);
int zu_memarray_getnbfreecell(zu_tmemarray *pool);
