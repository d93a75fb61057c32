// Velkoran Zu range allocator: hands out pieces of an address range that it
// never reads or writes. The bookkeeping lives in descriptors taken from a
// fixed cell pool, so the range may be device memory, memory that is not
// mapped at all, or just a span of numbers. Best fit, split and merge work
// as in the memory manager; each piece records its owner's file and line.
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_tmemarray;

// One descriptor per piece; the pieces tile the range in address order.
struct zu_tvirtualmemblock {
    uint32_t previous; // in the used or free list
    uint32_t next;
    uint32_t previousmemory; // piece just below, 0 for the first
    uint32_t nextmemory;     // piece just above, 0 for the last
    int32_t used;
    uint32_t address;
    uint32_t size; // a multiple of 4 for allocated pieces
    int32_t id;
    char file[16]; // last 15 characters of the owner's source path
    int32_t line;
};
static_assert(sizeof(zu_tvirtualmemblock) == 52, "range descriptor is 52 bytes");

struct zu_tvirtualmem {
    uint32_t startadress;
    uint32_t sizemax;
    uint32_t maxused; // largest start address handed out, 0 before the first
    int32_t nextid;
    zu_tvirtualmemblock *usedlist; // newest first
    zu_tvirtualmemblock *freelist; // address order
    zu_tmemarray *blockarray;      // descriptor cells, count fixed at making
};

int zu_virtualmem_ginstall(zu_twex *wexclass);
zu_tvirtualmem *zu_virtualmem_new(uint32_t startadress, uint32_t sizemax, int nbblockarray);
void zu_virtualmem_free(zu_tvirtualmem *virtualmem);
uint32_t zu_virtualmem_allocdebug(zu_tvirtualmem *virtualmem, zu_tvirtualmemblock **block, uint32_t size,
                                  const char *file, int line);
uint32_t zu_virtualmem_allocaligndebug(zu_tvirtualmem *virtualmem, zu_tvirtualmemblock **block, uint32_t size,
                                       uint32_t align, const char *file, int line);
void zu_virtualmem_deallocdebug(zu_tvirtualmem *virtualmem, zu_tvirtualmemblock *block);
void zu_virtualmem_deallocaligndebug(zu_tvirtualmem *virtualmem, zu_tvirtualmemblock *block, const char *file,
                                     int line);
uint32_t zu_virtualmem_getsize(zu_tvirtualmem *virtualmem, zu_tvirtualmemblock *block);
uint32_t zu_virtualmem_gettotal(zu_tvirtualmem *virtualmem);
uint32_t zu_virtualmem_getmaxused(zu_tvirtualmem *virtualmem);
uint32_t zu_virtualmem_getfree(zu_tvirtualmem *virtualmem);
uint32_t zu_virtualmem_getlargest(zu_tvirtualmem *virtualmem);
uint32_t zu_virtualmem_getused(zu_tvirtualmem *virtualmem);
int zu_virtualmem_getnbusedblock(zu_tvirtualmem *virtualmem);
int zu_virtualmem_getnbfreeblock(zu_tvirtualmem *virtualmem);
int zu_virtualmem_getid(zu_tvirtualmem *virtualmem, int numblock);
int zu_virtualmem_getfile(zu_tvirtualmem *virtualmem, char *file, int numblock);
int zu_virtualmem_getline(zu_tvirtualmem *virtualmem, int numblock);

// Module code passes its own file and line through these.
#define zu_virtualmem_alloc(virtualmem, block, size)                                                                   \
    zu_virtualmem_allocdebug((virtualmem), (block), (size), __FILE__, __LINE__)
#define zu_virtualmem_allocalign(virtualmem, block, size, align)                                                       \
    zu_virtualmem_allocaligndebug((virtualmem), (block), (size), (align), __FILE__, __LINE__)
#define zu_virtualmem_dealloc(virtualmem, block) zu_virtualmem_deallocdebug((virtualmem), (block))
#define zu_virtualmem_deallocalign(virtualmem, block)                                                                  \
    zu_virtualmem_deallocaligndebug((virtualmem), (block), __FILE__, __LINE__)
