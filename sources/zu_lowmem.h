// Velkoran Zu memory manager: heaps from the driver carved into blocks whose
// 52-byte headers record their owner (file tag and line), an allocation id
// and a CRC-32 of the header itself.
#pragma once

#include "zu_types.h"

// Heap header, five 32-bit words at the start of every heap.
struct tlowmemheap {
    uint32_t flags;    // bit 0: custom heap (caller's memory)
    uint32_t size;     // whole heap, header included
    uint32_t maxused;  // high-water mark: largest block end offset
    uint32_t usedlist; // newest first
    uint32_t freelist; // address order
};
static_assert(sizeof(tlowmemheap) == 20, "heap header is 20 bytes");

// Block header; the caller's data follows at header + 52.
struct tlowmemblock {
    uint32_t previous;       // in the used or free list
    uint32_t next;
    uint32_t previousmemory; // address order
    uint32_t nextmemory;
    uint32_t size;           // header included
    int32_t used;
    int32_t id;
    char file[16];
    int32_t line;
    uint32_t crc;            // CRC-32 of the 48 bytes before it
};
static_assert(sizeof(tlowmemblock) == 52, "block header is 52 bytes");

#define ZU_LOWMEM_HEADER 52
#define ZU_LOWMEM_HEAPHEADER 20
#define ZU_LOWMEM_CUSTOMHEAP 1
// Every heap byte not yet written holds this.
#define ZU_LOWMEM_FILLBYTE 0x88

// Per heap, its free blocks ordered by size and address (driver memory).
struct tlowmemindex;

typedef void (*zu_tlowmemerrorcallback)(const char *message, tlowmemblock *block);
typedef void (*zu_tlowmemidcallback)(tlowmemblock *block);

struct tlowmem {
    uint32_t total;
    uint32_t totalmax;
    uint32_t maxused;
    int32_t nextid;
    zu_tlowmemerrorcallback errorcallback;
    int32_t watchedid;
    zu_tlowmemidcallback idcallback;
    int32_t defaultheapsize;
    int32_t nbheap;
    uint32_t *heap; // heap addresses as 32-bit words, from the driver
    tlowmemheap *primaryheap;
    tlowmemindex *index; // per heap, in heap order: its free blocks by size and by address
};

extern tlowmem ptr_tlowmem;

// Listing modes of zu_lowmem_printblock.
#define zu_lowmem_blockinfosimple 0
#define zu_lowmem_blockinfosource 1
#define zu_lowmem_blockinfosourceline 2

void zu_lowmem_init(int heapsize);
void zu_lowmem_reset(void);
void zu_lowmem_addcustomheap(void *address, int size);
tlowmemheap *zu_lowmem_getprimaryheap(void);
void zu_lowmem_setprimaryheap(tlowmemheap *heap);
void *zu_lowmem_allocdebug(int size, const char *file, int line);
void *zu_lowmem_clearallocdebug(int size, const char *file, int line);
// As allocdebug, for a caller that writes the first written bytes of the
// data at once (a clear, a copy): they are not filled first.
void *zu_lowmem_allocwrittendebug(int size, int written, const char *file, int line);
void *zu_lowmem_copyallocdebug(const void *pointer, int size, const char *file, int line);
void *zu_lowmem_reallocdebug(void *pointer, int size, const char *file, int line);
void zu_lowmem_deallocdebug(void *pointer, const char *file, int line);
void *zu_lowmem_allocaligndebug(int size, int align, const char *file, int line);
void *zu_lowmem_clearallocaligndebug(int size, int align, const char *file, int line);
void zu_lowmem_deallocaligndebug(void *pointer, const char *file, int line);
int zu_lowmem_getsize(const void *pointer);
int zu_lowmem_getsizealign(const void *pointer);
// The allocation id of a live block: every allocation takes a new one, so a
// block freed and allocated again at the same address is told apart.
int zu_lowmem_getid(const void *pointer);
void zu_lowmem_check(tlowmemblock *block, const char *file, int line);
void zu_lowmem_checkalldebug(const char *file, int line);
// The check value of a header after one of its first six words (links,
// size, used) changed from oldvalue to newvalue, from the value before:
// the CRC is linear, so this is the recomputed value for an intact header,
// and a damaged header stays damaged.
uint32_t zu_lowmem_updatecrc(uint32_t crc, int word, uint32_t oldvalue, uint32_t newvalue);
[[noreturn]] void zu_lowmem_error(const char *message, tlowmemblock *block);
void zu_lowmem_setcrccallback(zu_tlowmemerrorcallback callback);
void zu_lowmem_setidcallback(zu_tlowmemidcallback callback, int id);
void zu_lowmem_idcallback(tlowmemblock *block);
void zu_lowmem_assignfile(char *tag, const char *path);
// Tests: heaps made while this is set are filled whole at once instead of
// as they are first reached (the bytes anyone can read are the same).
void zu_lowmem_setfillwhole(int whole);

// Statistics and inspection.
int zu_lowmem_getnbheap(void);
uint32_t zu_lowmem_gettotal(void);
uint32_t zu_lowmem_gettotalmax(void);
uint32_t zu_lowmem_getmaxused(void);
uint32_t zu_lowmem_getfree(void);
uint32_t zu_lowmem_getlargest(void);
uint32_t zu_lowmem_getused(void);
int zu_lowmem_getnbusedblock(void);
int zu_lowmem_getnbfreeblock(void);
uint32_t zu_lowmem_getheapmaxused(int index);
uint32_t zu_lowmem_getheapfree(int index);
uint32_t zu_lowmem_getheaplargest(int index);
uint32_t zu_lowmem_getheapused(int index);
int zu_lowmem_getheapnbusedblock(int index);
int zu_lowmem_getheapnbfreeblock(int index);
// Offset from the heap's start of its first byte not yet written since it
// was made; every byte from there on reads as the fill byte once reached
// (zu_lowmem_getheap reaches all of them). 0 for an index out of range.
uint32_t zu_lowmem_getheapfresh(int index);
void zu_lowmem_getheap(int index, void **pointer, int *size);
void *zu_lowmem_getblock(int numblock);
uint32_t zu_lowmem_getblocksize(int numblock);
int zu_lowmem_getblockid(int numblock);
char *zu_lowmem_getblockfile(int numblock);
int zu_lowmem_getblockline(int numblock);
int zu_lowmem_getfile(char *file, int numblock);
int zu_lowmem_getline(int numblock);
void zu_lowmem_printblock(int sizemin, int size);
void zu_lowmem_printstatus(void);
// The heap graph on the screen (zu_lowmem_display.cpp).
void zu_lowmem_drawheap(void);
void zu_lowmem_getvalidaddress(void *pointer, int *start, int *size);

struct zu_twex;
int zu_lowmem_ginstall(zu_twex *wexclass);
