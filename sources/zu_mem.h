// Velkoran Zu allocation front end: every module allocates through these,
// passing its own source file and line. A 4-byte class word precedes every
// block: 0 to 3 for a size-class cell, -1 for a memory-manager block.
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_txarray;

struct tmem {
    int32_t flags;       // bit 0: no-free-list mode
    zu_txarray *pool[4]; // size classes of 128, 256, 384, 512-byte cells
};

extern tmem ptr_tmem;

int zu_mem_ginstall(zu_twex *wexclass);
void zu_mem_install(void);
void zu_mem_uninstall(void);
void zu_mem_usefreelist(void);
void zu_mem_nofreelist(void);
int zu_mem_isfreelistused(void);
void *zu_mem_allocdebug(int size, const char *file, int line);
void *zu_mem_clearallocdebug(int size, const char *file, int line);
void *zu_mem_copyallocdebug(const void *pointer, int size, const char *file, int line);
void *zu_mem_reallocdebug(void *pointer, int size, const char *file, int line);
void zu_mem_deallocdebug(void *pointer, const char *file, int line);
int zu_mem_getsize(const void *pointer);
// The memory manager's allocation id of a block (see zu_lowmem_getid); -1
// for a small-block cell, which carries none.
int zu_mem_getid(const void *pointer);

// Module code passes its own file and line through these.
#define zu_mem_alloc(size) zu_mem_allocdebug((size), __FILE__, __LINE__)
#define zu_mem_clearalloc(size) zu_mem_clearallocdebug((size), __FILE__, __LINE__)
#define zu_mem_copyalloc(pointer, size) zu_mem_copyallocdebug((pointer), (size), __FILE__, __LINE__)
#define zu_mem_realloc(pointer, size) zu_mem_reallocdebug((pointer), (size), __FILE__, __LINE__)
#define zu_mem_dealloc(pointer) zu_mem_deallocdebug((pointer), __FILE__, __LINE__)
