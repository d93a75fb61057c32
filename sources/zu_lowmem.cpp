// Velkoran Zu memory manager.
#include "zu_lowmem.h"

#include "zu_console.h"
#include "zu_driver.h"
#include "zu_dsp.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_xarray.h"

#include <cstdio>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// In sanitizer builds this file is compiled without address checks and
// poisons what no caller may touch: headers, free blocks and the bytes past
// each request, so that AddressSanitizer sees overruns inside the heaps.
#if defined(ZU_ASAN)
#include <sanitizer/asan_interface.h>
#define ZU_POISON(p, n) __asan_poison_memory_region((p), (n))
#define ZU_UNPOISON(p, n) __asan_unpoison_memory_region((p), (n))
#else
#define ZU_POISON(p, n) ((void)(p), (void)(n))
#define ZU_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

tlowmem ptr_tlowmem;

namespace {

const uint32_t HEADER = ZU_LOWMEM_HEADER;
const uint8_t FILLBYTE = ZU_LOWMEM_FILLBYTE;

inline tlowmemblock *blk(uint32_t address) { return zu_ptr<tlowmemblock>(address); }
inline uint32_t addr(const void *p) { return zu_addr32(p); }
inline uint8_t *bytes(uint32_t address) { return zu_ptr<uint8_t>(address); }
// A header about to be written: its links and its check value, 48 bytes
// apart, lie on two cache lines more often than not.
inline void prefetchheader(uint32_t address)
{
    if (address == 0) return;
    __builtin_prefetch(zu_ptr<const void>(address), 1);
    __builtin_prefetch(zu_ptr<const void>(address + 48), 1);
}
inline tlowmemheap *heapat(int index) { return zu_ptr<tlowmemheap>(ptr_tlowmem.heap[index]); }

bool initialised() { return ptr_tlowmem.total != 0; }

// --- Check values ---------------------------------------------------------

// crcat[o][b]: what byte b at offset o of a 48-byte header adds to its
// CRC-32 (start 0, no complement), i.e. b followed by 47 - o zero bytes.
// The CRC is linear, so a header's check value is the XOR of 48 lookups
// that wait on nothing, and a changed word changes it by four of them.
constexpr uint32_t crcstep(uint32_t c)
{
    for (int k = 0; k < 8; k++)
        c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    return c;
}

struct crctables {
    uint32_t at[48][256];
    constexpr crctables() : at()
    {
        for (uint32_t b = 0; b < 256; b++) {
            uint32_t c = crcstep(b);
            for (int o = 47; o >= 0; o--) {
                at[o][b] = c;
                c = crcstep(c);
            }
        }
    }
};

constexpr crctables crcs;

inline uint32_t wordcrc(int offset, uint32_t w)
{
    return crcs.at[offset][w & 255] ^ crcs.at[offset + 1][(w >> 8) & 255] ^ crcs.at[offset + 2][(w >> 16) & 255] ^
           crcs.at[offset + 3][w >> 24];
}

// What bytes from..to of a header add to its check value.
inline uint32_t rangecrc(const tlowmemblock *b, int from, int to)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(b);
    uint32_t c = 0;
    for (int o = from; o < to; o += 4) {
        uint32_t w;
        memcpy(&w, p + o, 4);
        c ^= wordcrc(o, w);
    }
    return c;
}

const int OWNER = 28; // offset of the file tag; the line follows it

#if defined(__x86_64__)
// The same value by carry-less multiplication: the three 16-byte parts of
// the header folded into one, then reduced to 32 bits (Barrett). Constants
// x^n mod P for the reflected polynomial, and P and x^64 / P.
[[gnu::target("pclmul,sse4.1")]] inline uint32_t foldparts(__m128i x, __m128i second, __m128i third)
{
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009eLL, 0x1751997d0LL);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124LL);
    const __m128i poly = _mm_set_epi64x(0x1f7011641LL, 0x1db710641LL);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    x = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k3k4, 0x00), _mm_clmulepi64_si128(x, k3k4, 0x11)), second);
    x = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k3k4, 0x00), _mm_clmulepi64_si128(x, k3k4, 0x11)), third);
    __m128i t = _mm_clmulepi64_si128(x, k3k4, 0x10);
    x = _mm_xor_si128(_mm_srli_si128(x, 8), t);
    t = _mm_srli_si128(x, 4);
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask32), k5, 0x00), t);
    t = x;
    x = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), poly, 0x10);
    x = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), poly, 0x00);
    x = _mm_xor_si128(x, t);
    return (uint32_t)_mm_extract_epi32(x, 1);
}

[[gnu::target("pclmul,sse4.1")]] uint32_t foldcrc(const tlowmemblock *b)
{
    const __m128i *p = reinterpret_cast<const __m128i *>(b);
    return foldparts(_mm_loadu_si128(p), _mm_loadu_si128(p + 1), _mm_loadu_si128(p + 2));
}

// Writes a whole header whose file tag is 16 bytes of tag, check value
// included, from registers: reading back what was just stored would wait
// for the stores, and a header written in a new place for its cache line.
[[gnu::target("pclmul,sse4.1")]] void putheader(tlowmemblock *b, uint32_t previous, uint32_t next,
                                                uint32_t previousmemory, uint32_t nextmemory, uint32_t size,
                                                int32_t used, int32_t id, const char *tag, int32_t line)
{
    __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(tag));
    __m128i links = _mm_set_epi32((int)nextmemory, (int)previousmemory, (int)next, (int)previous);
    __m128i middle = _mm_set_epi32(_mm_cvtsi128_si32(t), id, used, (int)size);
    __m128i last = _mm_insert_epi32(_mm_srli_si128(t, 4), line, 3);
    __m128i *p = reinterpret_cast<__m128i *>(b);
    _mm_storeu_si128(p, links);
    _mm_storeu_si128(p + 1, middle);
    _mm_storeu_si128(p + 2, last);
    b->crc = foldparts(links, middle, last);
}

// Read once at load; the processor's features may not be known yet then.
const bool canfold = (__builtin_cpu_init(), __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1"));
#else
const bool canfold = false;
uint32_t foldcrc(const tlowmemblock *b) { return rangecrc(b, 0, 48); }
void putheader(tlowmemblock *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, int32_t, int32_t, const char *,
               int32_t)
{
}
#endif

// The check value zu_dsp_getcrc gives over the header's first 48 bytes.
inline uint32_t headercrc(const tlowmemblock *b) { return canfold ? foldcrc(b) : rangecrc(b, 0, 48); }

// Headers written in a row mostly carry the same owner (tag bytes and
// line), so the owner's part of the check value is kept for the last one.
// Word by word: headers may be poisoned, and a library call would be
// checked by the sanitizer.
struct ownerpart {
    uint32_t owner[5];
    uint32_t crc;
    bool known;
};
ownerpart lastowner;

// A header written as a new one: its full check value, the owner's part
// taken from the last header when its 20 bytes are the same.
void setcrc(tlowmemblock *b)
{
    if (canfold) {
        b->crc = foldcrc(b);
        return;
    }
    const uint32_t *o = reinterpret_cast<const uint32_t *>(b) + OWNER / 4;
    uint32_t differ = !lastowner.known;
    for (int k = 0; k < 5; k++)
        differ |= lastowner.owner[k] ^ o[k];
    if (differ) {
        for (int k = 0; k < 5; k++)
            lastowner.owner[k] = o[k];
        lastowner.crc = rangecrc(b, OWNER, 48);
        lastowner.known = true;
    }
    b->crc = rangecrc(b, 0, OWNER) ^ lastowner.crc;
}

[[noreturn]] void damaged(tlowmemblock *b, const char *file, int line);

// Header words an operation may change in a neighbour.
enum { PREVIOUS, NEXT, PREVIOUSMEMORY, NEXTMEMORY, SIZE, USED };

// What one operation writes into headers. A changed word changes the
// header's check value at once by exactly what it changes (the CRC is
// linear): on an intact header that is the recomputed value, and a header
// damaged earlier stays damaged for the next check instead of being given a
// matching check value. A header written as a new one gets its value
// computed in full when the operation is done.
struct change {
    const char *file;
    int line;
    int n = 0;
    tlowmemblock *block[2]; // no operation writes more than two new headers

    change(const char *f, int l) : file(f), line(l) {}

    void set(tlowmemblock *b, int word, uint32_t value)
    {
        uint32_t *w = reinterpret_cast<uint32_t *>(b) + word;
        b->crc ^= wordcrc(4 * word, *w ^ value);
        *w = value;
    }
    void set(uint32_t address, int word, uint32_t value) { set(blk(address), word, value); }
    void rewritten(tlowmemblock *b) { block[n++] = b; }
    void check(tlowmemblock *b)
    {
        if (headercrc(b) != b->crc) damaged(b, file, line);
    }
    void done()
    {
        for (int i = 0; i < n; i++)
            setcrc(block[i]);
        n = 0;
    }
};

void fill88(void *p, uint32_t count)
{
    if (count == 0) return;
    ZU_UNPOISON(p, count);
    memset(p, FILLBYTE, count);
}

// Leaves a used block's requested bytes addressable and the rest of the
// block (header included) poisoned.
void settleused(uint32_t ba, uint32_t blocksize, uint32_t requested)
{
    ZU_POISON(zu_ptr<void>(ba), blocksize);
    ZU_UNPOISON(zu_ptr<void>(ba + HEADER), requested);
}

[[noreturn]] void fatal(const char *message, tlowmemblock *block) { zu_lowmem_error(message, block); }

[[noreturn]] void notenough(const char *file, int line)
{
    tstr tag, text;
    zu_lowmem_assignfile(tag, file);
    snprintf(text, sizeof text, "Not enough memory, file:%s, line:%d", tag, line);
    fatal(text, nullptr);
}

[[noreturn]] void notenoughneeded(const char *file, int line, uint32_t needed)
{
    tstr tag, text;
    zu_lowmem_assignfile(tag, file);
    snprintf(text, sizeof text, "Not enough memory, file:%s, line:%d, needed:%d", tag, line, (int)needed);
    fatal(text, nullptr);
}

[[noreturn]] void unknownblock(const char *what, uint32_t address)
{
    tstr text;
    snprintf(text, sizeof text, "%s0x%08x", what, address);
    fatal(text, nullptr);
}

// A header whose check value does not match, or a free block whose header
// no longer agrees with the index, was damaged.
[[noreturn]] void damaged(tlowmemblock *b, const char *file, int line)
{
    tstr tag, text;
    zu_lowmem_assignfile(tag, file);
    snprintf(text, sizeof text, "Crc check failled, file:%s, line:%d", tag, line);
    fatal(text, b);
}

// --- Free block index -----------------------------------------------------

// Per heap, the free blocks ordered by (size, address), in driver memory of
// their own: free blocks keep their fill and may have 4 data bytes, so
// nothing of the index can live in them. Keys are size << 32 | address, in
// leaves of up to LEAF sorted keys; the leaves are ordered by their largest
// key. Finding the smallest key not below (needed << 32) is the block the
// best-fit walk of the free list chooses: the smallest fitting size, and
// among equal sizes the lowest address, which the address-ordered list
// meets first.
const uint32_t LEAF = 64;

} // namespace

struct tlowmemsizes {
    uint32_t count, nbleaf, capacity;
    uint64_t *pool;  // capacity leaves of LEAF keys
    uint64_t *last;  // per leaf, in key order: its largest key
    uint32_t *slot;  // per leaf, in key order: its place in the pool
    uint32_t *fill;  // per leaf, in key order: keys it holds
    uint32_t *spare; // pool places not in use: capacity - nbleaf of them
};

namespace {

uint32_t indexbytes(uint32_t capacity)
{
    return (uint32_t)sizeof(tlowmemsizes) + capacity * (LEAF * 8 + 8 + 4 + 4 + 4);
}

tlowmemsizes *indexnew(uint32_t capacity)
{
    uint8_t *m = static_cast<uint8_t *>(zu_driver_memalloc(indexbytes(capacity)));
    if (m == nullptr) return nullptr;
    tlowmemsizes *ix = reinterpret_cast<tlowmemsizes *>(m);
    m += sizeof *ix;
    ix->count = ix->nbleaf = 0;
    ix->capacity = capacity;
    ix->pool = reinterpret_cast<uint64_t *>(m);
    m += capacity * LEAF * 8;
    ix->last = reinterpret_cast<uint64_t *>(m);
    m += capacity * 8;
    ix->slot = reinterpret_cast<uint32_t *>(m);
    m += capacity * 4;
    ix->fill = reinterpret_cast<uint32_t *>(m);
    m += capacity * 4;
    ix->spare = reinterpret_cast<uint32_t *>(m);
    for (uint32_t i = 0; i < capacity; i++)
        ix->spare[i] = capacity - 1 - i;
    return ix;
}

bool indexgrow(tlowmemsizes **slotof)
{
    tlowmemsizes *o = *slotof;
    tlowmemsizes *ix = indexnew(o->capacity * 2);
    if (ix == nullptr) return false;
    memcpy(ix->pool, o->pool, (size_t)o->capacity * LEAF * 8);
    memcpy(ix->last, o->last, (size_t)o->nbleaf * 8);
    memcpy(ix->slot, o->slot, (size_t)o->nbleaf * 4);
    memcpy(ix->fill, o->fill, (size_t)o->nbleaf * 4);
    // Old places not in use stay spare below the new ones.
    uint32_t oldspare = o->capacity - o->nbleaf;
    for (uint32_t i = 0; i < ix->capacity - o->capacity; i++)
        ix->spare[i] = ix->capacity - 1 - i;
    memcpy(ix->spare + (ix->capacity - o->capacity), o->spare, (size_t)oldspare * 4);
    ix->count = o->count;
    ix->nbleaf = o->nbleaf;
    zu_driver_memdealloc(o);
    *slotof = ix;
    return true;
}

// First of n sorted keys that is not below key. Without branches on the
// keys, which come in random order.
template <typename T> inline uint32_t lowerbound(const T *a, uint32_t n, T key)
{
    if (n == 0) return 0;
    const T *base = a;
    while (n > 1) {
        uint32_t half = n / 2;
        base = base[half] < key ? base + half : base;
        n -= half;
    }
    return (uint32_t)(base - a) + (*base < key);
}

inline uint64_t *leafkeys(tlowmemsizes *ix, uint32_t i) { return ix->pool + (size_t)ix->slot[i] * LEAF; }

void leafinsert(tlowmemsizes *ix, uint32_t i, uint32_t fill, uint64_t last)
{
    uint32_t s = ix->spare[ix->capacity - ix->nbleaf - 1];
    uint32_t move = ix->nbleaf - i;
    memmove(ix->last + i + 1, ix->last + i, (size_t)move * 8);
    memmove(ix->slot + i + 1, ix->slot + i, (size_t)move * 4);
    memmove(ix->fill + i + 1, ix->fill + i, (size_t)move * 4);
    ix->last[i] = last;
    ix->slot[i] = s;
    ix->fill[i] = fill;
    ix->nbleaf++;
}

void leafremove(tlowmemsizes *ix, uint32_t i)
{
    uint32_t s = ix->slot[i];
    uint32_t move = ix->nbleaf - i - 1;
    memmove(ix->last + i, ix->last + i + 1, (size_t)move * 8);
    memmove(ix->slot + i, ix->slot + i + 1, (size_t)move * 4);
    memmove(ix->fill + i, ix->fill + i + 1, (size_t)move * 4);
    ix->nbleaf--;
    ix->spare[ix->capacity - ix->nbleaf - 1] = s;
}

inline uint64_t freekey(uint32_t size, uint32_t address) { return (uint64_t)size << 32 | address; }

// The smallest key not below key, 0 when there is none.
uint64_t indexfind(const tlowmemsizes *ix, uint64_t key)
{
    uint32_t i = lowerbound(ix->last, ix->nbleaf, key);
    if (i == ix->nbleaf) return 0;
    const uint64_t *keys = ix->pool + (size_t)ix->slot[i] * LEAF;
    return keys[lowerbound(keys, ix->fill[i], key)];
}

void indexinsert(tlowmemsizes **slotof, uint64_t key, const change &c)
{
    // Room for one more leaf first, so that a split below never fails.
    if ((*slotof)->nbleaf == (*slotof)->capacity && !indexgrow(slotof))
        notenoughneeded(c.file, c.line, indexbytes((*slotof)->capacity * 2));
    tlowmemsizes *ix = *slotof;
    if (ix->nbleaf == 0) leafinsert(ix, 0, 0, key);
    uint32_t i = lowerbound(ix->last, ix->nbleaf, key);
    if (i == ix->nbleaf) i--;
    if (ix->fill[i] == LEAF) {
        uint64_t *keys = leafkeys(ix, i);
        uint64_t last = ix->last[i];
        ix->fill[i] = LEAF / 2;
        ix->last[i] = keys[LEAF / 2 - 1];
        leafinsert(ix, i + 1, LEAF - LEAF / 2, last);
        memcpy(leafkeys(ix, i + 1), keys + LEAF / 2, (LEAF - LEAF / 2) * 8);
        if (key > ix->last[i]) i++;
    }
    uint64_t *keys = leafkeys(ix, i);
    uint32_t n = ix->fill[i], j = lowerbound(keys, n, key);
    memmove(keys + j + 1, keys + j, (size_t)(n - j) * 8);
    keys[j] = key;
    ix->fill[i] = n + 1;
    if (j == n) ix->last[i] = key;
    ix->count++;
}

void leafmerge(tlowmemsizes *ix, uint32_t i)
{
    memcpy(leafkeys(ix, i) + ix->fill[i], leafkeys(ix, i + 1), (size_t)ix->fill[i + 1] * 8);
    ix->fill[i] += ix->fill[i + 1];
    ix->last[i] = ix->last[i + 1];
    leafremove(ix, i + 1);
}

bool indexerase(tlowmemsizes *ix, uint64_t key)
{
    uint32_t i = lowerbound(ix->last, ix->nbleaf, key);
    if (i == ix->nbleaf) return false;
    uint64_t *keys = leafkeys(ix, i);
    uint32_t n = ix->fill[i], j = lowerbound(keys, n, key);
    if (j == n || keys[j] != key) return false;
    memmove(keys + j, keys + j + 1, (size_t)(n - j - 1) * 8);
    ix->fill[i] = --n;
    ix->count--;
    if (n == 0) {
        leafremove(ix, i);
    } else {
        ix->last[i] = keys[n - 1];
        // Thin neighbours are merged, so leaves stay few.
        if (i + 1 < ix->nbleaf && n + ix->fill[i + 1] <= LEAF / 2)
            leafmerge(ix, i);
        else if (i > 0 && ix->fill[i - 1] + n <= LEAF / 2)
            leafmerge(ix, i - 1);
    }
    return true;
}

} // namespace

// The free block starts of a heap as bits, one per 4-byte offset from the
// heap's start, with levels above (a bit per non-empty word of the level
// below): the free block nearest below or above a place is a few word
// operations away, as far as it may be.
struct tlowmembits {
    uint32_t start; // the heap's address
    uint32_t nblevel;
    uint64_t *level[8];
};

struct tlowmembins;

struct tlowmemindex {
    tlowmemsizes *size;
    tlowmembits *address;
    tlowmembins *bins;
    // The heap's last block when it is free, 0 when it is used, with its
    // size: kept apart from the indexes above, since most allocations split
    // it and most of the heap's growth merges into it.
    uint32_t tail, tailsize;
    // Offset from the heap's start of its first byte never written since
    // the heap was made. Every byte from there on counts as the fill byte
    // and is given it only when something first reaches it, so the part of
    // a heap that is never used is neither filled nor faulted in.
    uint32_t fresh;
};

namespace {

tlowmembits *bitsnew(uint32_t start, uint32_t heapsize, uint32_t *bytes)
{
    uint32_t words[8], nblevel = 0, total = 0;
    uint32_t bits = heapsize / 4 + 1;
    do {
        words[nblevel] = (bits + 63) / 64;
        total += words[nblevel];
        bits = words[nblevel++];
    } while (bits > 1);
    *bytes = (uint32_t)sizeof(tlowmembits) + total * 8;
    uint8_t *m = static_cast<uint8_t *>(zu_driver_memalloc(*bytes));
    if (m == nullptr) return nullptr;
    memset(m, 0, *bytes);
    tlowmembits *t = reinterpret_cast<tlowmembits *>(m);
    t->start = start;
    t->nblevel = nblevel;
    m += sizeof *t;
    for (uint32_t l = 0; l < nblevel; l++) {
        t->level[l] = reinterpret_cast<uint64_t *>(m);
        m += words[l] * 8;
    }
    return t;
}

inline uint32_t bitof(const tlowmembits *t, uint32_t address) { return (address - t->start) >> 2; }

void bitset(tlowmembits *t, uint32_t i)
{
    for (uint32_t l = 0; l < t->nblevel; l++) {
        uint64_t &w = t->level[l][i >> 6];
        bool wasempty = w == 0;
        w |= 1ull << (i & 63);
        if (!wasempty) return;
        i >>= 6;
    }
}

bool bitclear(tlowmembits *t, uint32_t i)
{
    if (!(t->level[0][i >> 6] & (1ull << (i & 63)))) return false;
    for (uint32_t l = 0; l < t->nblevel; l++) {
        uint64_t &w = t->level[l][i >> 6];
        w &= ~(1ull << (i & 63));
        if (w != 0) break;
        i >>= 6;
    }
    return true;
}

// The nearest set bit below (above when up) i at level l, -1 for none: up
// the levels to the first word with a bit on that side of the place, then
// down its nearest bits.
template <bool up> int64_t bitnear(const tlowmembits *t, uint32_t l, uint32_t i)
{
    auto side = [](uint64_t word, uint32_t bit) -> uint64_t {
        if constexpr (up)
            return bit == 63 ? 0 : word & (~0ull << (bit + 1));
        else
            return word & ((1ull << bit) - 1);
    };
    auto nearest = [](uint64_t m) -> uint32_t {
        if constexpr (up)
            return (uint32_t)__builtin_ctzll(m);
        else
            return (uint32_t)(63 - __builtin_clzll(m));
    };
    uint32_t at = l;
    for (;;) {
        uint32_t w = i >> 6;
        uint64_t m = side(t->level[at][w], i & 63);
        if (m != 0) {
            i = w << 6 | nearest(m);
            break;
        }
        if (at + 1 == t->nblevel) return -1;
        i = w;
        at++;
    }
    while (at > l) {
        at--;
        i = i << 6 | nearest(t->level[at][i]);
    }
    return i;
}

int64_t bitbefore(const tlowmembits *t, uint32_t l, uint32_t i) { return bitnear<false>(t, l, i); }
int64_t bitafter(const tlowmembits *t, uint32_t l, uint32_t i) { return bitnear<true>(t, l, i); }

// Free blocks below 8 KiB whose size is a multiple of 4, most of them, are
// kept apart by exact size: one bin per size holding its blocks' addresses
// in order, and bits of the bins that hold any, so that best fit is the
// first address of the first bin at or above the needed size, a few word
// operations away. The bins' address arrays are chunks of one pool in
// driver memory, by classes of 4 << class entries; a chunk given up is
// kept for the next bin of its class.
const uint32_t NBBIN = 2048;
const uint32_t NOCHUNK = 0xFFFFFFFFu;

struct tlowmembin {
    uint32_t at; // first entry in the pool, NOCHUNK when the bin has no chunk
    uint32_t n;
    uint32_t cls;
};

} // namespace

struct tlowmembins {
    uint64_t summary; // bit w: nonempty word w has a bit set
    uint64_t nonempty[NBBIN / 64];
    tlowmembin bin[NBBIN];
    uint32_t *pool;
    uint32_t used, capacity; // in entries
    uint32_t freechunk[32];  // per class, first chunk given up (its first entry leads to the next)
};

namespace {

inline bool binned(uint32_t size) { return size < NBBIN * 4 && (size & 3) == 0; }

tlowmembins *binsnew()
{
    tlowmembins *t = static_cast<tlowmembins *>(zu_driver_memalloc(sizeof(tlowmembins)));
    if (t == nullptr) return nullptr;
    t->summary = 0;
    for (uint64_t &w : t->nonempty)
        w = 0;
    for (tlowmembin &b : t->bin)
        b = {NOCHUNK, 0, 0};
    t->pool = nullptr;
    t->used = t->capacity = 0;
    for (uint32_t &f : t->freechunk)
        f = NOCHUNK;
    return t;
}

void binsfree(tlowmembins *t)
{
    if (t == nullptr) return;
    zu_driver_memdealloc(t->pool);
    zu_driver_memdealloc(t);
}

uint32_t chunkalloc(tlowmembins *t, uint32_t cls, const char *file, int line)
{
    uint32_t &f = t->freechunk[cls];
    if (f != NOCHUNK) {
        uint32_t at = f;
        f = t->pool[at];
        return at;
    }
    uint32_t size = 4u << cls;
    if (t->used + size > t->capacity) {
        uint32_t capacity = t->capacity != 0 ? t->capacity * 2 : 1024;
        while (capacity < t->used + size)
            capacity *= 2;
        uint32_t *p = static_cast<uint32_t *>(zu_driver_memrealloc(t->pool, capacity * 4));
        if (p == nullptr) notenoughneeded(file, line, capacity * 4);
        t->pool = p;
        t->capacity = capacity;
    }
    uint32_t at = t->used;
    t->used += size;
    return at;
}

inline void chunkfree(tlowmembins *t, uint32_t at, uint32_t cls)
{
    t->pool[at] = t->freechunk[cls];
    t->freechunk[cls] = at;
}

// Most bins hold a few addresses: they move by hand, without a library call
// (the empty asm keeps the compiler from making the loop one again).
inline void movedown(uint32_t *to, const uint32_t *from, uint32_t n)
{
    if (n > 16) {
        memmove(to, from, (size_t)n * 4);
        return;
    }
    for (uint32_t i = 0; i < n; i++) {
        __asm__("" : "+r"(i));
        to[i] = from[i];
    }
}

inline void moveup(uint32_t *to, const uint32_t *from, uint32_t n)
{
    if (n > 16) {
        memmove(to, from, (size_t)n * 4);
        return;
    }
    for (uint32_t i = n; i-- > 0;) {
        __asm__("" : "+r"(i));
        to[i] = from[i];
    }
}

void bininsert(tlowmembins *t, uint32_t k, uint32_t address, const char *file, int line)
{
    tlowmembin &b = t->bin[k];
    if (b.at == NOCHUNK) {
        b.at = chunkalloc(t, 0, file, line);
        b.cls = 0;
    } else if (b.n == 4u << b.cls) {
        uint32_t at = chunkalloc(t, b.cls + 1, file, line);
        memcpy(t->pool + at, t->pool + b.at, (size_t)b.n * 4);
        chunkfree(t, b.at, b.cls);
        b.at = at;
        b.cls++;
    }
    uint32_t *a = t->pool + b.at;
    uint32_t j = lowerbound<uint32_t>(a, b.n, address);
    moveup(a + j + 1, a + j, b.n - j);
    a[j] = address;
    if (b.n++ == 0) {
        t->nonempty[k >> 6] |= 1ull << (k & 63);
        t->summary |= 1ull << (k >> 6);
    }
}

bool binerase(tlowmembins *t, uint32_t k, uint32_t address)
{
    tlowmembin &b = t->bin[k];
    if (b.n == 0) return false;
    uint32_t *a = t->pool + b.at;
    // Best fit takes a bin's first block.
    uint32_t j = a[0] == address ? 0 : lowerbound<uint32_t>(a, b.n, address);
    if (j == b.n || a[j] != address) return false;
    movedown(a + j, a + j + 1, b.n - j - 1);
    if (--b.n == 0) {
        chunkfree(t, b.at, b.cls);
        b = {NOCHUNK, 0, 0};
        uint64_t &w = t->nonempty[k >> 6];
        w &= ~(1ull << (k & 63));
        if (w == 0) t->summary &= ~(1ull << (k >> 6));
    }
    return true;
}

// The smallest key (size, address) of a binned block of at least needed
// bytes, 0 for none.
uint64_t binfind(const tlowmembins *t, uint32_t needed)
{
    uint32_t k = needed >> 2, w = k >> 6;
    uint64_t m = t->nonempty[w] & (~0ull << (k & 63));
    if (m == 0) {
        uint64_t above = t->summary & (~0ull << (w + 1));
        if (above == 0) return 0;
        w = (uint32_t)__builtin_ctzll(above);
        m = t->nonempty[w];
    }
    uint32_t bin = w * 64 + (uint32_t)__builtin_ctzll(m);
    return freekey(bin * 4, t->pool[t->bin[bin].at]);
}

// Each heap has two indexes of its free blocks: by (size, address) for best
// fit, and by address for the free block nearest below or above a place.
struct freeindex {
    tlowmemsizes **size;
    tlowmembits *address;
    tlowmembins *bins;
    tlowmemindex *heap;
};

freeindex indexof(int heapindex)
{
    tlowmemindex &x = ptr_tlowmem.index[heapindex];
    return {&x.size, x.address, x.bins, &x};
}

// A free block into, or out of, the index by size: its bin or the tree.
void sizeinsert(freeindex fi, uint32_t size, uint32_t address, const change &c)
{
    if (binned(size))
        bininsert(fi.bins, size >> 2, address, c.file, c.line);
    else
        indexinsert(fi.size, freekey(size, address), c);
}

bool sizeerase(freeindex fi, uint32_t size, uint32_t address)
{
    return binned(size) ? binerase(fi.bins, size >> 2, address) : indexerase(*fi.size, freekey(size, address));
}

// Best fit: the smallest key (size, address) of at least needed bytes in
// the bins, the tree and the free last block, 0 for none. The tree holds
// the large blocks; it is searched only when its smallest key could win.
// The last block lies above every other free block, so it wins a tie of
// sizes only when alone.
uint64_t sizefind(freeindex fi, uint32_t needed)
{
    uint64_t best = needed < NBBIN * 4 ? binfind(fi.bins, needed) : 0;
    const tlowmemsizes *ix = *fi.size;
    if (ix->count != 0 && (best == 0 || ix->pool[(size_t)ix->slot[0] * LEAF] < best)) {
        uint64_t k = indexfind(ix, freekey(needed, 0));
        if (k != 0 && (best == 0 || k < best)) best = k;
    }
    const tlowmemindex *x = fi.heap;
    if (x->tail != 0 && x->tailsize >= needed) {
        uint64_t k = freekey(x->tailsize, x->tail);
        if (best == 0 || k < best) best = k;
    }
    return best;
}

inline void settail(freeindex fi, const tlowmemblock *b)
{
    fi.heap->tail = addr(b);
    fi.heap->tailsize = b->size;
}

// Takes a free block out of the indexes under the size its header gives; a
// header that the index does not know was damaged.
inline void dropfree(freeindex fi, tlowmemblock *b, const change &c)
{
    if (addr(b) == fi.heap->tail) {
        if (b->size != fi.heap->tailsize) damaged(b, c.file, c.line);
        fi.heap->tail = 0;
        return;
    }
    if (!sizeerase(fi, b->size, addr(b)) || !bitclear(fi.address, bitof(fi.address, addr(b))))
        damaged(b, c.file, c.line);
}

inline void addfree(freeindex fi, tlowmemblock *b, const change &c)
{
    if (b->nextmemory == 0) {
        settail(fi, b);
        return;
    }
    sizeinsert(fi, b->size, addr(b), c);
    bitset(fi.address, bitof(fi.address, addr(b)));
}

// A free block's key changed from old to that of b (new size, maybe a new
// address). Within its leaf, only the keys between the two places move.
void treeresize(freeindex fi, uint64_t old, tlowmemblock *b, const change &c)
{
    uint64_t key = freekey(b->size, addr(b));
    if (binned((uint32_t)(old >> 32)) || binned(b->size)) {
        if (!sizeerase(fi, (uint32_t)(old >> 32), (uint32_t)old)) damaged(b, c.file, c.line);
        sizeinsert(fi, b->size, addr(b), c);
        return;
    }
    tlowmemsizes *ix = *fi.size;
    uint32_t i = lowerbound(ix->last, ix->nbleaf, old);
    uint64_t *keys = i < ix->nbleaf ? leafkeys(ix, i) : nullptr;
    uint32_t n = keys ? ix->fill[i] : 0, j = keys ? lowerbound(keys, n, old) : 0;
    if (j == n || keys[j] != old) damaged(b, c.file, c.line);
    // Most changes keep the key between its neighbours: it is rewritten in
    // place.
    bool afterprevious = j > 0 ? keys[j - 1] < key : (i == 0 || key > ix->last[i - 1]);
    bool beforenext = j + 1 < n ? key < keys[j + 1] : (i + 1 == ix->nbleaf || key < leafkeys(ix, i + 1)[0]);
    if (afterprevious && beforenext) {
        keys[j] = key;
        if (j + 1 == n) ix->last[i] = key;
        return;
    }
    bool inleaf = (i == 0 || key > ix->last[i - 1]) && (key <= ix->last[i] || i + 1 == ix->nbleaf);
    if (!inleaf) {
        indexerase(ix, old);
        indexinsert(fi.size, key, c);
        return;
    }
    if (key < old) {
        uint32_t k = lowerbound(keys, j, key);
        memmove(keys + k + 1, keys + k, (size_t)(j - k) * 8);
        keys[k] = key;
    } else {
        uint32_t k = j + 1 + lowerbound(keys + j + 1, n - j - 1, key);
        memmove(keys + j, keys + j + 1, (size_t)(k - j - 1) * 8);
        keys[k - 1] = key;
    }
    ix->last[i] = keys[n - 1];
}

// The bit moves from o to n: level by level, the word that loses its last
// bit is cleared above and the word that gains its first is set above,
// until both meet in one word, which stays non-empty.
void moveaddress(freeindex fi, uint32_t old, tlowmemblock *b, const change &c)
{
    tlowmembits *t = fi.address;
    uint32_t o = bitof(t, old), n = bitof(t, addr(b));
    if (!(t->level[0][o >> 6] & (1ull << (o & 63)))) damaged(b, c.file, c.line);
    bool clear = true, set = true;
    for (uint32_t l = 0; l < t->nblevel && (clear || set); l++, o >>= 6, n >>= 6) {
        if (clear && set && (o >> 6) == (n >> 6)) {
            uint64_t &w = t->level[l][o >> 6];
            w = (w & ~(1ull << (o & 63))) | (1ull << (n & 63));
            return;
        }
        if (clear) {
            uint64_t &w = t->level[l][o >> 6];
            w &= ~(1ull << (o & 63));
            clear = w == 0;
        }
        if (set) {
            uint64_t &w = t->level[l][n >> 6];
            set = w == 0;
            w |= 1ull << (n & 63);
        }
    }
}

// A free block below the last grew in place (old: its key before) and
// may have become the last by a merge.
void grown(freeindex fi, uint64_t old, tlowmemblock *b, const change &c)
{
    if (b->nextmemory != 0) {
        treeresize(fi, old, b, c);
        return;
    }
    if (!sizeerase(fi, (uint32_t)(old >> 32), (uint32_t)old) || !bitclear(fi.address, bitof(fi.address, addr(b))))
        damaged(b, c.file, c.line);
    settail(fi, b);
}

// A free block's header moved from address old, whose key was oldkey, to
// b, keeping its memory neighbours.
void movefree(freeindex fi, uint32_t old, uint64_t oldkey, tlowmemblock *b, const change &c)
{
    if (old == fi.heap->tail) {
        if ((uint32_t)(oldkey >> 32) != fi.heap->tailsize) damaged(b, c.file, c.line);
        settail(fi, b);
        return;
    }
    moveaddress(fi, old, b, c);
    treeresize(fi, oldkey, b, c);
}

// Whether a free block starts at a.
inline bool isfree(freeindex fi, uint32_t a)
{
    uint32_t i = bitof(fi.address, a);
    return ((fi.address->level[0][i >> 6] >> (i & 63)) & 1) || a == fi.heap->tail;
}

// The free blocks nearest below and above an address, 0 for none.
uint32_t freebelow(freeindex fi, uint32_t a)
{
    int64_t i = bitbefore(fi.address, 0, bitof(fi.address, a));
    return i < 0 ? 0 : fi.address->start + (uint32_t)i * 4;
}

// The free last block lies above all others.
uint32_t freeabove(freeindex fi, uint32_t a)
{
    int64_t i = bitafter(fi.address, 0, bitof(fi.address, a));
    if (i >= 0) return fi.address->start + (uint32_t)i * 4;
    return fi.heap->tail > a ? fi.heap->tail : 0;
}

// --- Heaps ----------------------------------------------------------------

// The part of a source path a file tag holds: its last 15 characters and
// the NUL, found once for the headers an operation writes.
struct tagtext {
    const char *from;
    size_t k;
};

tagtext tagof(const char *path)
{
    if (path == nullptr) path = "";
    size_t n = strlen(path);
    return {n > 15 ? path + n - 15 : path, (n > 15 ? 15 : n) + 1};
}

void puttag(char *tag, tagtext t)
{
    ZU_UNPOISON(tag, t.k);
    // Mostly a path of 15 characters or more: the whole tag at once.
    if (t.k == 16)
        memcpy(tag, t.from, 16);
    else
        memcpy(tag, t.from, t.k);
}

// Writes a fresh free block header covering size bytes; the caller links it
// and has its check value written.
void newfreeblock(tlowmemblock *b, uint32_t size, tagtext tag, int line)
{
    ZU_UNPOISON(b, sizeof *b);
    memset(b, 0, sizeof *b);
    b->size = size;
    b->used = 0;
    b->id = ptr_tlowmem.nextid++;
    puttag(b->file, tag);
    b->line = line;
}

// A heap grown for an allocation leaves its first block's check value to
// that allocation, which rewrites the header anyway.
void layoutheap(tlowmemheap *h, uint32_t size, uint32_t flags, bool checkvalue = true)
{
    h->flags = flags;
    h->size = size;
    h->maxused = HEADER + ZU_LOWMEM_HEAPHEADER;
    h->usedlist = 0;
    tlowmemblock *first = reinterpret_cast<tlowmemblock *>(reinterpret_cast<uint8_t *>(h) + ZU_LOWMEM_HEAPHEADER);
    newfreeblock(first, size - ZU_LOWMEM_HEAPHEADER, tagof(__FILE__), 0);
    if (checkvalue) setcrc(first);
    ZU_POISON(first, sizeof *first);
    h->freelist = addr(first);
}

// Gives heap i (last in the table) its index, holding its one free block.
void indexheap(int i, const char *file, int line)
{
    uint32_t bytes = (uint32_t)(i + 1) * sizeof(tlowmemindex);
    tlowmemindex *table = static_cast<tlowmemindex *>(zu_driver_memrealloc(ptr_tlowmem.index, bytes));
    if (table == nullptr) notenoughneeded(file, line, bytes);
    ptr_tlowmem.index = table;
    table[i].size = indexnew(4);
    if (table[i].size == nullptr) notenoughneeded(file, line, indexbytes(4));
    tlowmemheap *h = heapat(i);
    table[i].address = bitsnew(addr(h), h->size, &bytes);
    if (table[i].address == nullptr) notenoughneeded(file, line, bytes);
    table[i].bins = binsnew();
    if (table[i].bins == nullptr) notenoughneeded(file, line, sizeof(tlowmembins));
    change c(file, line);
    addfree(indexof(i), blk(zu_ptr<tlowmemheap>(ptr_tlowmem.heap[i])->freelist), c);
}

void updatemaxused()
{
    uint32_t sum = 0;
    for (int i = 0; i < ptr_tlowmem.nbheap; i++) sum += heapat(i)->maxused;
    if (sum > ptr_tlowmem.maxused) ptr_tlowmem.maxused = sum;
}

// Every byte of a heap from its mark plus one header on still holds the
// fill byte: the heap counts as filled whole when made (from its fresh
// offset on the byte is only written when first reached), blocks are
// handed out and grown only below a mark raised to their end, and a free
// header lies at most at the mark. A fill can stop there.
uint32_t cleanfrom(const tlowmemheap *h) { return addr(h) + h->maxused + HEADER; }

void fill88below(uint32_t from, uint32_t to, uint32_t clean)
{
    if (to > clean) to = clean;
    if (from < to) fill88(bytes(from), to - from);
}

const uint32_t PREPAREFROM = 64u << 10;

// Test switch: heaps made while it is set are filled whole at once.
bool fillwhole = false;

// Gives heap i's fill byte to every byte from its fresh offset up to offset
// end, before anything writes there or hands it out, except skip..skipend
// (addresses), which the caller writes at once. Every raise of the mark
// reaches at least one header past it, so the bytes that fills stop short
// of (above the mark plus one header) lie below the fresh offset or count
// as the fill byte.
[[gnu::noinline]] void reachfresh(int i, uint32_t end, uint32_t skip, uint32_t skipend)
{
    uint32_t &fresh = ptr_tlowmem.index[i].fresh;
    tlowmemheap *h = heapat(i);
    if (end > h->size) end = h->size;
    if (end <= fresh) return;
    uint32_t from = addr(h) + fresh, to = addr(h) + end;
    // Never-touched pages fault one by one as a fill first writes them;
    // a large range has them brought in at once.
    if (to - from >= PREPAREFROM) zu_driver_memprepare(bytes(from), to - from);
    if (skip < from) skip = from;
    if (skipend > to) skipend = to;
    if (skip < skipend) {
        fill88(bytes(from), skip - from);
        fill88(bytes(skipend), to - skipend);
    } else {
        fill88(bytes(from), to - from);
    }
    // All of it is free space, which stays poisoned: whoever hands a part
    // out unpoisons that part.
    ZU_POISON(bytes(from), to - from);
    fresh = end;
}

// Mostly the heap was reached there long ago.
inline void reach(int i, uint32_t end, uint32_t skip = 0, uint32_t skipend = 0)
{
    if (end > ptr_tlowmem.index[i].fresh) reachfresh(i, end, skip, skipend);
}

// A heap just laid out: written up to its first free header, or whole when
// filled whole; then the bytes above the mark that fills rely on.
void settlefresh(int i, bool filled)
{
    tlowmemheap *h = heapat(i);
    ptr_tlowmem.index[i].fresh = filled ? h->size : h->maxused;
    reach(i, h->maxused + HEADER);
}

void raisemark(tlowmemheap *h, uint32_t endaddress)
{
    // The sum of the marks can only have passed max used when a mark rose.
    uint32_t offset = endaddress - addr(h);
    if (offset <= h->maxused) return;
    h->maxused = offset;
    updatemaxused();
}

int findheapindex(const void *p)
{
    uint32_t a = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
    if (reinterpret_cast<uintptr_t>(p) > UINT32_MAX) return -1;
    for (int i = 0; i < ptr_tlowmem.nbheap; i++) {
        uint32_t start = ptr_tlowmem.heap[i];
        tlowmemheap *h = heapat(i);
        if (start < a && a < start + h->size) return i;
    }
    return -1;
}

// What becomes of a block's own links when it leaves a list: cleared as a
// change (it stays a block and keeps its check value), cleared as plain
// bytes (it vanishes into a neighbour, or its header is written as a new
// one), or left for the caller, who sets both as changes at once: the
// check value moves straight from the old links to the new ones.
enum linkfate { CLEARED, DROPPED, RELINKED };

// Removes b from the list whose head is *head.
void unlink(uint32_t *head, tlowmemblock *b, change &c, linkfate fate)
{
    if (b->previous != 0)
        c.set(b->previous, NEXT, b->next);
    else
        *head = b->next;
    if (b->next != 0) c.set(b->next, PREVIOUS, b->previous);
    if (fate == CLEARED) {
        c.set(b, PREVIOUS, 0);
        c.set(b, NEXT, 0);
    } else if (fate == DROPPED) {
        b->previous = 0;
        b->next = 0;
    }
}

// Best fit within heap i: the smallest block of at least needed bytes, the
// lowest address among equals.
// Its key (size, address) gives the headers a split will write: their
// loads start here, together with the block's own.
tlowmemblock *bestfit(int i, uint32_t needed)
{
    uint64_t key = sizefind(indexof(i), needed);
    if (key == 0) return nullptr;
    uint32_t ba = (uint32_t)key, size = (uint32_t)(key >> 32);
    prefetchheader(ba);
    if (size > needed + HEADER) {
        prefetchheader(ba + needed);
        if (ba + size - addr(heapat(i)) < heapat(i)->size) prefetchheader(ba + size);
    }
    return blk(ba);
}

int heapindexof(const tlowmemheap *h)
{
    for (int i = 0; i < ptr_tlowmem.nbheap; i++)
        if (heapat(i) == h) return i;
    return -1;
}

int growheap(uint32_t needed, const char *file, int line)
{
    int count = ptr_tlowmem.nbheap + 1;
    uint32_t *table = static_cast<uint32_t *>(zu_driver_memrealloc(ptr_tlowmem.heap, count * 4));
    if (table == nullptr) notenoughneeded(file, line, count * 4);
    ptr_tlowmem.heap = table;
    uint32_t size = (uint32_t)ptr_tlowmem.defaultheapsize;
    if (size < needed + ZU_LOWMEM_HEAPHEADER) size = needed + needed / 2 + 65556;
    void *memory = zu_driver_memalloc(size);
    if (memory == nullptr) {
        size = needed + 4116;
        memory = zu_driver_memalloc(size);
        if (memory == nullptr) notenoughneeded(file, line, size);
    }
    if (fillwhole) fill88(memory, size);
    ptr_tlowmem.heap[ptr_tlowmem.nbheap] = addr(memory);
    ptr_tlowmem.nbheap = count;
    ptr_tlowmem.total += size;
    if (ptr_tlowmem.total > ptr_tlowmem.totalmax) ptr_tlowmem.totalmax = ptr_tlowmem.total;
    tlowmemheap *h = static_cast<tlowmemheap *>(memory);
    layoutheap(h, size, 0, false);
    ZU_POISON(memory, size);
    indexheap(count - 1, file, line);
    settlefresh(count - 1, fillwhole);
    updatemaxused();
    return count - 1;
}

// Merges the free block that follows cur in the free list into cur when
// they touch in memory.
void mergewithnext(freeindex fi, tlowmemblock *cur, change &c)
{
    if (cur->next == 0) return;
    uint32_t end = addr(cur) + cur->size;
    if (end != cur->next) return;
    tlowmemblock *n = blk(cur->next);
    dropfree(fi, n, c);
    uint32_t ca = addr(cur);
    c.set(cur, SIZE, cur->size + n->size);
    c.set(cur, NEXTMEMORY, n->nextmemory);
    if (n->nextmemory != 0) c.set(n->nextmemory, PREVIOUSMEMORY, ca);
    c.set(cur, NEXT, n->next);
    if (n->next != 0) c.set(n->next, PREVIOUS, ca);
}

// Puts a freed block into its heap's address-ordered free list, merging it
// with free neighbours, and indexes what results.
void insertfree(tlowmemheap *h, freeindex fi, tlowmemblock *b, uint32_t lower, bool nmfree, change &c)
{
    uint32_t ba = addr(b);
    if (h->freelist == 0) {
        c.set(b, PREVIOUS, 0);
        c.set(b, NEXT, 0);
        h->freelist = ba;
        addfree(fi, b, c);
        return;
    }
    if (h->freelist > ba) {
        c.set(b, PREVIOUS, 0);
        c.set(b, NEXT, h->freelist);
        c.set(h->freelist, PREVIOUS, ba);
        h->freelist = ba;
        mergewithnext(fi, b, c);
        addfree(fi, b, c);
        return;
    }
    // lower is the free block nearest below: the one that walking down the
    // memory links, or up to the first free block and then to its list
    // predecessor, would meet. Found by the caller, or left to the free
    // block just above b.
    if (lower == 0 && nmfree) lower = blk(b->nextmemory)->previous;
    if (lower == 0) {
        // Unreachable with a consistent heap: the head lies below b.
        fatal("Crc check failled, free list damaged", b);
    }
    tlowmemblock *l = blk(lower);
    tlowmemblock *cur;
    if (lower + l->size == ba) {
        c.set(b, PREVIOUS, 0);
        c.set(b, NEXT, 0);
        uint64_t old = freekey(l->size, lower);
        c.set(l, SIZE, l->size + b->size);
        c.set(l, NEXTMEMORY, b->nextmemory);
        if (b->nextmemory != 0) c.set(b->nextmemory, PREVIOUSMEMORY, lower);
        cur = l;
        mergewithnext(fi, cur, c);
        grown(fi, old, cur, c);
    } else {
        c.set(b, PREVIOUS, lower);
        c.set(b, NEXT, l->next);
        if (l->next != 0) c.set(l->next, PREVIOUS, ba);
        c.set(l, NEXT, ba);
        cur = b;
        mergewithnext(fi, cur, c);
        addfree(fi, cur, c);
    }
}

void releaseheap(int index, const char *file, int line)
{
    tlowmemheap *h = heapat(index);
    if (ptr_tlowmem.primaryheap == h) ptr_tlowmem.primaryheap = nullptr;
    ptr_tlowmem.total -= h->size;
    ZU_UNPOISON(h, h->size);
    zu_driver_memdealloc(h);
    zu_driver_memdealloc(ptr_tlowmem.index[index].size);
    zu_driver_memdealloc(ptr_tlowmem.index[index].address);
    binsfree(ptr_tlowmem.index[index].bins);
    for (int i = index; i < ptr_tlowmem.nbheap - 1; i++) {
        ptr_tlowmem.heap[i] = ptr_tlowmem.heap[i + 1];
        ptr_tlowmem.index[i] = ptr_tlowmem.index[i + 1];
    }
    ptr_tlowmem.nbheap--;
    uint32_t *table = static_cast<uint32_t *>(zu_driver_memrealloc(ptr_tlowmem.heap, ptr_tlowmem.nbheap * 4));
    if (table == nullptr) notenough(file, line);
    ptr_tlowmem.heap = table;
    tlowmemindex *indexes = static_cast<tlowmemindex *>(
        zu_driver_memrealloc(ptr_tlowmem.index, (uint32_t)ptr_tlowmem.nbheap * sizeof *indexes));
    if (indexes == nullptr) notenough(file, line);
    ptr_tlowmem.index = indexes;
}

bool onusedlist(tlowmemheap *h, uint32_t ba)
{
    for (uint32_t a = h->usedlist; a != 0; a = blk(a)->next)
        if (a == ba) return true;
    return false;
}

void watch(tlowmemblock *b)
{
    if (ptr_tlowmem.idcallback == nullptr || b->id != ptr_tlowmem.watchedid) return;
    ZU_UNPOISON(b, sizeof *b); // the callback reads the header
    ptr_tlowmem.idcallback(b);
}

// Finds the start of an aligned block: the byte before the address and any
// 0xFF bytes before it lead back to the 0 that follows the data start.
uint8_t *alignstart(uint8_t *p)
{
    uint8_t *q = p - 1;
    while (*q == 0xFF) q--;
    return q;
}

void checkwalk(const char *file, int line)
{
    if (zu_sys_getdebugmode() == 2) zu_lowmem_checkalldebug(file, line);
}

void checkvisit(tlowmemblock *b)
{
    if (zu_sys_getdebugmode() == 1) zu_lowmem_check(b, __FILE__, __LINE__);
}

tlowmemblock *usedblock(int numblock)
{
    if (!initialised() || numblock < 0) return nullptr;
    checkwalk(__FILE__, __LINE__);
    int n = 0;
    for (int i = 0; i < ptr_tlowmem.nbheap; i++) {
        for (uint32_t a = heapat(i)->usedlist; a != 0; a = blk(a)->next) {
            checkvisit(blk(a));
            if (n == numblock) return blk(a);
            n++;
        }
    }
    return nullptr;
}

} // namespace

uint32_t zu_addr32debug(const void *pointer, const char *file, int line)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(pointer);
    if (value > UINT32_MAX) {
        tstr tag, text;
        zu_lowmem_assignfile(tag, file);
        snprintf(text, sizeof text, "Address above 4 GiB, file:%s, line:%d", tag, line);
        zu_lowmem_error(text, nullptr);
    }
    return static_cast<uint32_t>(value);
}

void zu_lowmem_assignfile(char *tag, const char *path) { puttag(tag, tagof(path)); }

void zu_lowmem_init(int heapsize)
{
    memset(&ptr_tlowmem, 0, sizeof ptr_tlowmem);
    if (heapsize == 0) return;
    uint32_t size = (uint32_t)heapsize;
    void *memory = zu_driver_memalloc(size);
    while (memory == nullptr) {
        size = size - size / 8;
        if (size <= 1024) break;
        memory = zu_driver_memalloc(size);
    }
    if (memory == nullptr) notenough(__FILE__, __LINE__);
    // The first heap is never given back: filled whole here, at the
    // driver's start, its pages are in before any work needs them.
    fill88(memory, size);
    ptr_tlowmem.defaultheapsize = (int32_t)size;
    ptr_tlowmem.heap = static_cast<uint32_t *>(zu_driver_memalloc(4));
    if (ptr_tlowmem.heap == nullptr) notenough(__FILE__, __LINE__);
    ptr_tlowmem.heap[0] = addr(memory);
    ptr_tlowmem.nbheap = 1;
    ptr_tlowmem.total = size;
    ptr_tlowmem.totalmax = size;
    layoutheap(static_cast<tlowmemheap *>(memory), size, 0);
    ZU_POISON(memory, size);
    indexheap(0, __FILE__, __LINE__);
    settlefresh(0, true);
    ptr_tlowmem.maxused = HEADER + ZU_LOWMEM_HEAPHEADER;
    zu_mem_install();
}

void zu_lowmem_reset(void)
{
    zu_mem_uninstall();
    if (initialised()) {
        for (int i = 0; i < ptr_tlowmem.nbheap; i++) {
            tlowmemheap *h = heapat(i);
            ZU_UNPOISON(h, h->size);
            if (!(h->flags & ZU_LOWMEM_CUSTOMHEAP)) zu_driver_memdealloc(h);
            zu_driver_memdealloc(ptr_tlowmem.index[i].size);
            zu_driver_memdealloc(ptr_tlowmem.index[i].address);
            binsfree(ptr_tlowmem.index[i].bins);
        }
        zu_driver_memdealloc(ptr_tlowmem.heap);
        zu_driver_memdealloc(ptr_tlowmem.index);
    }
    memset(&ptr_tlowmem, 0, sizeof ptr_tlowmem);
}

void zu_lowmem_addcustomheap(void *address, int size)
{
    if (!initialised() || address == nullptr || size <= 0) return;
    fill88(address, (uint32_t)size);
    int count = ptr_tlowmem.nbheap + 1;
    uint32_t *table = static_cast<uint32_t *>(zu_driver_memrealloc(ptr_tlowmem.heap, count * 4));
    if (table == nullptr) notenoughneeded(__FILE__, __LINE__, count * 4);
    ptr_tlowmem.heap = table;
    ptr_tlowmem.heap[ptr_tlowmem.nbheap] = addr(address);
    ptr_tlowmem.nbheap = count;
    ptr_tlowmem.total += (uint32_t)size;
    if (ptr_tlowmem.total > ptr_tlowmem.totalmax) ptr_tlowmem.totalmax = ptr_tlowmem.total;
    layoutheap(static_cast<tlowmemheap *>(address), (uint32_t)size, ZU_LOWMEM_CUSTOMHEAP);
    ZU_POISON(address, (uint32_t)size);
    indexheap(count - 1, __FILE__, __LINE__);
    settlefresh(count - 1, true);
    updatemaxused();
}

void zu_lowmem_setfillwhole(int whole) { fillwhole = whole != 0; }

tlowmemheap *zu_lowmem_getprimaryheap(void) { return ptr_tlowmem.primaryheap; }

void zu_lowmem_setprimaryheap(tlowmemheap *heap)
{
    if (!initialised()) fatal("Error found in zu_lowmem_setprimaryheap(), heap not initialized", nullptr);
    if (heap == nullptr) {
        ptr_tlowmem.primaryheap = nullptr;
        return;
    }
    for (int i = 0; i < ptr_tlowmem.nbheap; i++) {
        if (heapat(i) == heap) {
            ptr_tlowmem.primaryheap = heap;
            return;
        }
    }
    fatal("Error found in zu_lowmem_setprimaryheap(), unknow heap used", nullptr);
}

namespace {

// An allocation whose caller writes the first written bytes of the data at
// once (a clear, a copy): a fill of those bytes would be overwritten, so it
// is left out. The bytes the caller then sees are the same.
void *allocate(int size, uint32_t written, const char *file, int line)
{
    int mode = zu_sys_getdebugmode();
    if (!initialised()) {
        if (size == 0) return nullptr;
        void *p = zu_driver_memalloc((uint32_t)size);
        if (p == nullptr) notenoughneeded(file, line, (uint32_t)size);
        fill88(p, (uint32_t)size);
        return p;
    }
    if (mode == 2) zu_lowmem_checkalldebug(file, line);
    if (size == 0) return nullptr;
    // Requests beyond what a heap can describe are refused, not wrapped.
    if ((uint32_t)size > 0x7FFF0000u) notenoughneeded(file, line, (uint32_t)size);
    uint32_t needed = ((uint32_t)size + HEADER + 3) & ~3u;

    int hi = -1;
    tlowmemblock *b = nullptr;
    if (ptr_tlowmem.primaryheap != nullptr) {
        hi = heapindexof(ptr_tlowmem.primaryheap);
        if (hi >= 0) b = bestfit(hi, needed);
    }
    for (int i = 0; b == nullptr && i < ptr_tlowmem.nbheap; i++) {
        hi = i;
        b = bestfit(i, needed);
    }
    bool grown = b == nullptr;
    if (grown) {
        hi = growheap(needed, file, line);
        b = blk(heapat(hi)->freelist);
    }
    tlowmemheap *h = heapat(hi);
    prefetchheader(b->previous);
    prefetchheader(b->next);
    freeindex fi = indexof(hi);
    change c(file, line);
    // Both checks come before any header changes: with one damaged header
    // the report is the same, and nothing is half written when it comes.
    // A block of a heap made just now has nothing to check.
    if (mode >= 1 && !grown) zu_lowmem_check(b, file, line);
    if (mode >= 1 && h->usedlist != 0) zu_lowmem_check(blk(h->usedlist), file, line);

    uint32_t ba = addr(b);
    // A watcher may look at the data before the caller writes it.
    if (ptr_tlowmem.idcallback != nullptr) written = 0;
    // The block, and the header of what remains after it, are given their
    // fill byte where the heap was never written.
    uint32_t end = b->size > needed + HEADER ? ba + needed : ba + b->size;
    reach(hi, end + HEADER - addr(h), ba + HEADER, ba + HEADER + written);
    tagtext tag = tagof(file);
    // Headers with a whole 16-byte tag are written at once from registers.
    bool whole = canfold && tag.k == 16;
    tlowmemblock *rest = nullptr;
    if (b->size > needed + HEADER) {
        uint32_t ra = ba + needed;
        rest = blk(ra);
        if (whole) {
            ZU_UNPOISON(rest, sizeof *rest);
            putheader(rest, b->previous, b->next, ba, b->nextmemory, b->size - needed, 0, ptr_tlowmem.nextid++,
                      tag.from, line);
        } else {
            newfreeblock(rest, b->size - needed, tag, line);
            rest->previous = b->previous;
            rest->next = b->next;
            rest->previousmemory = ba;
            rest->nextmemory = b->nextmemory;
            c.rewritten(rest);
        }
        if (b->previous != 0)
            c.set(b->previous, NEXT, ra);
        else
            h->freelist = ra;
        if (b->next != 0) c.set(b->next, PREVIOUS, ra);
        if (b->nextmemory != 0) c.set(b->nextmemory, PREVIOUSMEMORY, ra);
        movefree(fi, ba, freekey(b->size, ba), rest, c);
        b->nextmemory = ra;
        b->size = needed;
    } else {
        dropfree(fi, b, c);
        // Its header is written as a new one below.
        unlink(&h->freelist, b, c, DROPPED);
    }

    uint32_t head = h->usedlist;
    if (head != 0) c.set(head, PREVIOUS, ba);
    h->usedlist = ba;
    if (whole) {
        putheader(b, 0, head, b->previousmemory, b->nextmemory, b->size, 1, ptr_tlowmem.nextid++, tag.from, line);
    } else {
        b->used = 1;
        b->previous = 0;
        b->next = head;
        b->id = ptr_tlowmem.nextid++;
        puttag(b->file, tag);
        b->line = line;
        c.rewritten(b);
        c.done();
    }
    if (rest != nullptr) ZU_POISON(rest, HEADER);
    uint32_t clean = cleanfrom(h);
    raisemark(h, ba + b->size);
    watch(b);
    if (mode >= 1) fill88below(ba + HEADER + written, ba + b->size, clean);
    settleused(ba, b->size, (uint32_t)size);
    return bytes(ba + HEADER);
}

} // namespace

void *zu_lowmem_allocdebug(int size, const char *file, int line) { return allocate(size, 0, file, line); }

void *zu_lowmem_allocwrittendebug(int size, int written, const char *file, int line)
{
    if (written < 0 || written > size) written = 0;
    return allocate(size, (uint32_t)written, file, line);
}

void *zu_lowmem_clearallocdebug(int size, const char *file, int line)
{
    void *p = zu_lowmem_allocwrittendebug(size, size, file, line);
    if (p != nullptr) memset(p, 0, (uint32_t)size);
    return p;
}

void *zu_lowmem_copyallocdebug(const void *pointer, int size, const char *file, int line)
{
    void *p = zu_lowmem_allocwrittendebug(size, pointer != nullptr ? size : 0, file, line);
    if (p != nullptr && pointer != nullptr) memcpy(p, pointer, (uint32_t)size);
    return p;
}

void zu_lowmem_deallocdebug(void *pointer, const char *file, int line)
{
    if (!initialised()) {
        zu_driver_memdealloc(pointer);
        return;
    }
    int mode = zu_sys_getdebugmode();
    if (mode == 2) zu_lowmem_checkalldebug(file, line);
    if (pointer == nullptr) return;
    int index = findheapindex(pointer);
    if (index < 0) unknownblock("Could not deallocate unknow block: ", (uint32_t)reinterpret_cast<uintptr_t>(pointer));
    tlowmemheap *h = heapat(index);
    uint32_t ba = addr(pointer) - HEADER;
    tlowmemblock *b = blk(ba);
    // The headers a release writes lie anywhere: their loads start
    // together. Whether the memory neighbours are free comes from the
    // address index, so their headers are read only when they take part: a
    // free one is merged, and the one above a block merged downwards gets a
    // new link.
    // Links outside the heap (a pointer that is no block, checked below)
    // are not looked up.
    freeindex fi = indexof(index);
    uint32_t pm = b->previousmemory, nm = b->nextmemory;
    bool pmfree = pm != 0 && pm >= addr(h) && pm < ba && isfree(fi, pm);
    bool nmfree = nm > ba && nm - addr(h) < h->size && isfree(fi, nm);
    // The free block nearest below, unless the one above gives it (its
    // list predecessor) once its header is in.
    uint32_t lower = pmfree ? pm : nmfree ? 0 : freebelow(fi, ba);
    prefetchheader(b->previous);
    prefetchheader(b->next);
    prefetchheader(lower);
    if (pmfree || nmfree) prefetchheader(nm);
    if (mode == 2 && !onusedlist(h, ba)) unknownblock("Could not deallocate unknow block: ", ba);
    if (mode >= 1) {
        fill88(pointer, b->size - HEADER);
        zu_lowmem_check(b, file, line);
        if (b->previous != 0) zu_lowmem_check(blk(b->previous), file, line);
        if (b->next != 0) zu_lowmem_check(blk(b->next), file, line);
    }
    change c(file, line);
    uint32_t releasedsize = b->size;
    // Every way into the free list below sets its links.
    unlink(&h->usedlist, b, c, RELINKED);
    c.set(b, USED, 0);
    if (mode >= 1 && h->freelist != 0) {
        tlowmemblock *first = blk(h->freelist);
        c.check(first);
        if (first->previous != 0) c.check(blk(first->previous));
        if (first->next != 0) c.check(blk(first->next));
    }
    insertfree(h, fi, b, lower, nmfree, c);
    c.done();
    ZU_POISON(b, releasedsize);
    if (index != 0 && h->usedlist == 0 && !(h->flags & ZU_LOWMEM_CUSTOMHEAP)) releaseheap(index, file, line);
}

void *zu_lowmem_reallocdebug(void *pointer, int size, const char *file, int line)
{
    if (!initialised()) {
        void *p = zu_driver_memrealloc(pointer, (uint32_t)size);
        if (p == nullptr && size != 0) notenough(file, line);
        return p;
    }
    if (size == 0) {
        zu_lowmem_deallocdebug(pointer, file, line);
        return nullptr;
    }
    if (pointer == nullptr) return zu_lowmem_allocdebug(size, file, line);
    int index = findheapindex(pointer);
    if (index < 0) unknownblock("Could not reallocate unknow block: ", (uint32_t)reinterpret_cast<uintptr_t>(pointer));
    tlowmemheap *h = heapat(index);
    uint32_t ba = addr(pointer) - HEADER;
    tlowmemblock *b = blk(ba);
    uint32_t oldusable = b->size - HEADER;

    uint32_t oldsize = b->size;
    auto move = [&]() -> void * {
        uint32_t n = (uint32_t)size < oldusable ? (uint32_t)size : oldusable;
        void *p = zu_lowmem_allocwrittendebug(size, (int)n, file, line);
        ZU_UNPOISON(pointer, n);
        memcpy(p, pointer, n);
        zu_lowmem_deallocdebug(pointer, file, line);
        return p;
    };

    if (zu_mem_isfreelistused()) return move();
    if (zu_sys_getdebugmode() == 2) {
        bool found = false;
        for (uint32_t a = h->usedlist; a != 0; a = blk(a)->next) {
            zu_lowmem_check(blk(a), file, line);
            if (a == ba) {
                found = true;
                break;
            }
        }
        if (!found) unknownblock("Could not reallocate unknow block: ", (uint32_t)reinterpret_cast<uintptr_t>(pointer));
    }
    if ((uint32_t)size > 0x7FFF0000u) notenoughneeded(file, line, (uint32_t)size);
    uint32_t needed = ((uint32_t)size + HEADER + 3) & ~3u;
    if (needed == b->size) {
        settleused(ba, oldsize, (uint32_t)size);
        return pointer;
    }
    freeindex fi = indexof(index);
    change c(file, line);

    if (needed < b->size) {
        uint32_t remainder = b->size - needed;
        uint32_t ua = b->nextmemory;
        if (ua != 0 && !blk(ua)->used) {
            // The free neighbour's header moves down and takes the remainder.
            tlowmemblock *u = blk(ua);
            uint64_t old = freekey(u->size, ua);
            uint32_t na = ba + needed;
            tlowmemblock moved = *u;
            tlowmemblock *n = blk(na);
            ZU_UNPOISON(n, sizeof moved);
            memmove(n, &moved, sizeof moved);
            c.set(n, SIZE, moved.size + remainder);
            fill88below(na + HEADER, na + n->size, cleanfrom(h));
            c.set(n, PREVIOUSMEMORY, ba);
            if (n->previous != 0)
                c.set(n->previous, NEXT, na);
            else
                h->freelist = na;
            if (n->next != 0) c.set(n->next, PREVIOUS, na);
            if (n->nextmemory != 0) c.set(n->nextmemory, PREVIOUSMEMORY, na);
            c.set(b, NEXTMEMORY, na);
            c.set(b, SIZE, needed);
            movefree(fi, ua, old, n, c);
            c.done();
            ZU_POISON(n, n->size);
        } else if (remainder > 55) {
            uint32_t fa = ba + needed;
            tlowmemblock *f = blk(fa);
            newfreeblock(f, remainder, tagof(file), line);
            fill88(bytes(fa + HEADER), remainder - HEADER);
            f->previousmemory = ba;
            f->nextmemory = b->nextmemory;
            if (b->nextmemory != 0) c.set(b->nextmemory, PREVIOUSMEMORY, fa);
            c.set(b, NEXTMEMORY, fa);
            c.set(b, SIZE, needed);
            // The nearest free blocks below and above, as walking the memory
            // links down or up would find them.
            uint32_t below = freebelow(fi, ba);
            if (below != 0) {
                tlowmemblock *l = blk(below);
                f->previous = below;
                f->next = l->next;
                if (l->next != 0) c.set(l->next, PREVIOUS, fa);
                c.set(l, NEXT, fa);
            } else {
                uint32_t above = freeabove(fi, fa);
                f->previous = 0;
                f->next = above;
                if (above != 0) c.set(above, PREVIOUS, fa);
                h->freelist = fa;
            }
            c.rewritten(f);
            addfree(fi, f, c);
            c.done();
            ZU_POISON(f, remainder);
        }
        settleused(ba, oldsize, (uint32_t)size);
        return pointer;
    }

    uint32_t extra = needed - b->size;
    uint32_t ua = b->nextmemory;
    if (ua != 0 && !blk(ua)->used && blk(ua)->size > extra) {
        tlowmemblock *u = blk(ua);
        uint64_t old = freekey(u->size, ua);
        if (u->size - extra > 55) {
            uint32_t na = ua + extra;
            // Where the header moves to and what lies above it. Of the bytes
            // it leaves, those past the mark plus one header hold the fill
            // byte already (or get it now as the heap is first reached).
            uint32_t clean = cleanfrom(h);
            reach(index, na + 2 * HEADER - addr(h));
            tlowmemblock moved = *u;
            fill88below(ua, na, clean);
            tlowmemblock *n = blk(na);
            ZU_UNPOISON(n, sizeof moved);
            memmove(n, &moved, sizeof moved);
            c.set(n, SIZE, moved.size - extra);
            c.set(n, PREVIOUSMEMORY, ba);
            if (n->previous != 0)
                c.set(n->previous, NEXT, na);
            else
                h->freelist = na;
            if (n->next != 0) c.set(n->next, PREVIOUS, na);
            if (n->nextmemory != 0) c.set(n->nextmemory, PREVIOUSMEMORY, na);
            c.set(b, NEXTMEMORY, na);
            c.set(b, SIZE, needed);
            movefree(fi, ua, old, n, c);
            c.done();
            ZU_POISON(n, sizeof moved);
            raisemark(h, na + HEADER);
        } else {
            reach(index, ua + u->size + HEADER - addr(h));
            dropfree(fi, u, c);
            unlink(&h->freelist, u, c, DROPPED);
            c.set(b, SIZE, b->size + u->size);
            c.set(b, NEXTMEMORY, u->nextmemory);
            if (u->nextmemory != 0) c.set(u->nextmemory, PREVIOUSMEMORY, ba);
            c.done();
            raisemark(h, ba + b->size);
        }
        updatemaxused();
        watch(b);
        settleused(ba, b->size, (uint32_t)size);
        return pointer;
    }
    return move();
}

void *zu_lowmem_allocaligndebug(int size, int align, const char *file, int line)
{
    if (align < 1) return nullptr;
    // Adding the alignment must not wrap a large request into a short block.
    if (size < 0 || (int64_t)size + align > INT32_MAX) notenoughneeded(file, line, (uint32_t)size);
    uint8_t *start = static_cast<uint8_t *>(zu_lowmem_allocdebug(size + align, file, line));
    if (start == nullptr) return nullptr;
    uintptr_t a = reinterpret_cast<uintptr_t>(start) + 1;
    uintptr_t r = a % (uintptr_t)align;
    if (r != 0) a += (uintptr_t)align - r;
    uint8_t *p = reinterpret_cast<uint8_t *>(a);
    start[0] = 0;
    for (uint8_t *q = start + 1; q < p; q++) *q = 0xFF;
    return p;
}

void *zu_lowmem_clearallocaligndebug(int size, int align, const char *file, int line)
{
    void *p = zu_lowmem_allocaligndebug(size, align, file, line);
    if (p != nullptr) memset(p, 0, (uint32_t)size);
    return p;
}

void zu_lowmem_deallocaligndebug(void *pointer, const char *file, int line)
{
    if (pointer == nullptr) return;
    if (initialised()) {
        if (findheapindex(pointer) < 0) fatal("Could not deallocate unknow block!", nullptr);
        zu_lowmem_deallocdebug(alignstart(static_cast<uint8_t *>(pointer)), file, line);
    } else {
        zu_lowmem_deallocdebug(alignstart(static_cast<uint8_t *>(pointer)), file, line);
    }
}

int zu_lowmem_getsize(const void *pointer)
{
    if (pointer == nullptr || !initialised()) return 0;
    int mode = zu_sys_getdebugmode();
    if (mode == 2) zu_lowmem_checkalldebug(__FILE__, __LINE__);
    if (mode >= 1 && findheapindex(pointer) < 0) return 0;
    const tlowmemblock *b = reinterpret_cast<const tlowmemblock *>(static_cast<const uint8_t *>(pointer) - HEADER);
    return (int)(b->size - HEADER);
}

int zu_lowmem_getid(const void *pointer)
{
    if (pointer == nullptr || !initialised()) return -1;
    int mode = zu_sys_getdebugmode();
    if (mode == 2) zu_lowmem_checkalldebug(__FILE__, __LINE__);
    if (mode >= 1 && findheapindex(pointer) < 0) return -1;
    return reinterpret_cast<const tlowmemblock *>(static_cast<const uint8_t *>(pointer) - HEADER)->id;
}

int zu_lowmem_getsizealign(const void *pointer)
{
    if (pointer == nullptr || !initialised()) return 0;
    int mode = zu_sys_getdebugmode();
    if (mode == 2) zu_lowmem_checkalldebug(__FILE__, __LINE__);
    if (mode >= 1 && findheapindex(pointer) < 0) return 0;
    uint8_t *start = alignstart(const_cast<uint8_t *>(static_cast<const uint8_t *>(pointer)));
    const tlowmemblock *b = reinterpret_cast<const tlowmemblock *>(start - HEADER);
    return (int)(b->size - HEADER);
}

void zu_lowmem_check(tlowmemblock *block, const char *file, int line)
{
    if (block == nullptr) return;
    if (headercrc(block) != block->crc) {
        tstr tag, text;
        zu_lowmem_assignfile(tag, file);
        snprintf(text, sizeof text, "Crc check failled, file:%s, line:%d", tag, line);
        fatal(text, block);
    }
}

uint32_t zu_lowmem_updatecrc(uint32_t crc, int word, uint32_t oldvalue, uint32_t newvalue)
{
    if (word < PREVIOUS || word > USED) return crc;
    return crc ^ wordcrc(4 * word, oldvalue ^ newvalue);
}

void zu_lowmem_checkalldebug(const char *file, int line)
{
    if (!initialised()) return;
    for (int i = 0; i < ptr_tlowmem.nbheap; i++) {
        tlowmemheap *h = heapat(i);
        for (uint32_t a = h->freelist; a != 0; a = blk(a)->next) zu_lowmem_check(blk(a), file, line);
        for (uint32_t a = h->usedlist; a != 0; a = blk(a)->next) zu_lowmem_check(blk(a), file, line);
    }
}

void zu_lowmem_error(const char *message, tlowmemblock *block)
{
    if (block != nullptr) ZU_UNPOISON(block, sizeof *block); // the report reads it
    // Whatever ends the report, the program ends in failure.
    zu_driver_setfatal(message);
    if (ptr_tlowmem.errorcallback != nullptr) {
        ptr_tlowmem.errorcallback(message, block);
        zu_driver_exit();
    }
    zu_winbox_printdirectconsol("Velkoran Zu memory manager error:", 0);
    zu_winbox_printdirectconsol(message, 0);
    tstr text;
    uint32_t ba = block == nullptr ? 0 : (uint32_t)reinterpret_cast<uintptr_t>(block);
    if (block != nullptr) {
        char tag[16];
        ZU_UNPOISON(block, sizeof *block);
        memcpy(tag, block->file, 16);
        tag[15] = 0;
        snprintf(text, sizeof text, "Crash address:0x%08x Block id:%d File:%s Line:%d", ba, block->id, tag, block->line);
    } else {
        snprintf(text, sizeof text, "Crash address:0x%08x", ba);
    }
    zu_winbox_printdirectconsol(text, 0);
    zu_driver_messagebox(text);
    zu_winbox_printdirectconsol("Memory status:", 0);
    snprintf(text, sizeof text, "Heap:    %d", ptr_tlowmem.nbheap);
    zu_winbox_printconsol(text);
    snprintf(text, sizeof text, "Total: %d", (int)ptr_tlowmem.total);
    zu_winbox_printdirectconsol(text, 0);
    snprintf(text, sizeof text, "Max used: %d", (int)ptr_tlowmem.maxused);
    zu_winbox_printdirectconsol(text, 0);
    // Only where someone can see the page and click does the report wait.
    if (!zu_driver_isconsolemode() && zu_driver_isinteractive()) {
        zu_winbox_printdirectconsol("Click to quit program...", 0);
        zu_console_wait();
    }
    zu_driver_exit();
}

void zu_lowmem_setcrccallback(zu_tlowmemerrorcallback callback) { ptr_tlowmem.errorcallback = callback; }

void zu_lowmem_setidcallback(zu_tlowmemidcallback callback, int id)
{
    if (!initialised()) return;
    ptr_tlowmem.idcallback = callback;
    ptr_tlowmem.watchedid = id;
}

void zu_lowmem_idcallback(tlowmemblock *block)
{
    tstr text;
    zu_winbox_printconsol("Velkoran Zu memory manager id callback:");
    snprintf(text, sizeof text, "Id address:0x%08x Block id:%d", (uint32_t)reinterpret_cast<uintptr_t>(block),
             block == nullptr ? 0 : block->id);
    zu_winbox_printconsol(text);
    zu_winbox_printconsol("Press OK to continue...");
    zu_console_wait();
}

// Statistics.

int zu_lowmem_getnbheap(void) { return ptr_tlowmem.nbheap; }
uint32_t zu_lowmem_gettotal(void) { return initialised() ? ptr_tlowmem.total : 8000000; }
uint32_t zu_lowmem_gettotalmax(void) { return initialised() ? ptr_tlowmem.totalmax : 8000000; }
uint32_t zu_lowmem_getmaxused(void) { return ptr_tlowmem.maxused; }

namespace {

struct heapsums {
    uint32_t free, largest, used;
    int nbused, nbfree;
    bool anyfree;
};

heapsums sumheap(tlowmemheap *h)
{
    heapsums s{};
    for (uint32_t a = h->freelist; a != 0; a = blk(a)->next) {
        tlowmemblock *b = blk(a);
        checkvisit(b);
        s.free += b->size;
        if (b->size > s.largest) s.largest = b->size;
        s.nbfree++;
        s.anyfree = true;
    }
    for (uint32_t a = h->usedlist; a != 0; a = blk(a)->next) {
        tlowmemblock *b = blk(a);
        checkvisit(b);
        s.used += b->size + HEADER;
        s.nbused++;
    }
    return s;
}

heapsums sumall()
{
    heapsums all{};
    checkwalk(__FILE__, __LINE__);
    for (int i = 0; i < ptr_tlowmem.nbheap; i++) {
        heapsums s = sumheap(heapat(i));
        all.free += s.free;
        all.used += s.used;
        all.nbused += s.nbused;
        all.nbfree += s.nbfree;
        if (s.largest > all.largest) all.largest = s.largest;
    }
    return all;
}

bool heapindexok(int index) { return index >= 0 && index < ptr_tlowmem.nbheap; }

heapsums sumindex(int index)
{
    checkwalk(__FILE__, __LINE__);
    return sumheap(heapat(index));
}

uint32_t lessheader(uint32_t size) { return size > HEADER ? size - HEADER : 0; }

} // namespace

uint32_t zu_lowmem_getfree(void) { return initialised() ? sumall().free : 8000000; }
uint32_t zu_lowmem_getlargest(void) { return initialised() ? lessheader(sumall().largest) : 8000000; }
uint32_t zu_lowmem_getused(void) { return initialised() ? sumall().used : 0; }
int zu_lowmem_getnbusedblock(void) { return initialised() ? sumall().nbused : 0; }
int zu_lowmem_getnbfreeblock(void) { return initialised() ? sumall().nbfree : 0; }

uint32_t zu_lowmem_getheapmaxused(int index) { return heapindexok(index) ? heapat(index)->maxused : 0; }

uint32_t zu_lowmem_getheapfree(int index)
{
    if (!initialised()) return 8000000;
    return heapindexok(index) ? sumindex(index).free : 0;
}

uint32_t zu_lowmem_getheaplargest(int index)
{
    if (!initialised()) return 8000000;
    if (!heapindexok(index)) return 0;
    heapsums s = sumindex(index);
    return s.anyfree ? lessheader(s.largest) : 0;
}

uint32_t zu_lowmem_getheapfresh(int index) { return heapindexok(index) ? ptr_tlowmem.index[index].fresh : 0; }

uint32_t zu_lowmem_getheapused(int index) { return heapindexok(index) ? sumindex(index).used : 0; }
int zu_lowmem_getheapnbusedblock(int index) { return heapindexok(index) ? sumindex(index).nbused : 0; }
int zu_lowmem_getheapnbfreeblock(int index) { return heapindexok(index) ? sumindex(index).nbfree : 0; }

void zu_lowmem_getheap(int index, void **pointer, int *size)
{
    void *p = nullptr;
    int s = 0;
    if (heapindexok(index)) {
        // The caller may read any byte of it: all of them get their fill.
        reach(index, heapat(index)->size);
        p = heapat(index);
        s = (int)heapat(index)->size;
    }
    if (pointer != nullptr) *pointer = p;
    if (size != nullptr) *size = s;
}

void *zu_lowmem_getblock(int numblock)
{
    tlowmemblock *b = usedblock(numblock);
    if (b == nullptr) return nullptr;
    // An inspected block's whole data may be read (the leak dump does).
    ZU_UNPOISON(reinterpret_cast<uint8_t *>(b) + HEADER, b->size - HEADER);
    return reinterpret_cast<uint8_t *>(b) + HEADER;
}

uint32_t zu_lowmem_getblocksize(int numblock)
{
    tlowmemblock *b = usedblock(numblock);
    return b == nullptr ? 0 : b->size;
}

int zu_lowmem_getblockid(int numblock)
{
    tlowmemblock *b = usedblock(numblock);
    return b == nullptr ? -1 : b->id;
}

char *zu_lowmem_getblockfile(int numblock)
{
    tlowmemblock *b = usedblock(numblock);
    if (b == nullptr) return nullptr;
    ZU_UNPOISON(b->file, sizeof b->file);
    return b->file;
}

int zu_lowmem_getblockline(int numblock)
{
    tlowmemblock *b = usedblock(numblock);
    return b == nullptr ? 0 : b->line;
}

int zu_lowmem_getfile(char *file, int numblock)
{
    if (!initialised()) {
        if (file != nullptr) file[0] = 0;
        return -1;
    }
    tlowmemblock *b = usedblock(numblock);
    if (b == nullptr) return -1;
    if (file != nullptr) {
        ZU_UNPOISON(b->file, 16);
        memcpy(file, b->file, 16);
        file[15] = 0;
    }
    return 0;
}

int zu_lowmem_getline(int numblock)
{
    tlowmemblock *b = usedblock(numblock);
    return b == nullptr ? -1 : b->line;
}

// Inspection: printed status, block listings, the heap graph.

namespace {

void printvalue(const char *label, int value)
{
    tstr text;
    snprintf(text, sizeof text, "%s%d", label, value);
    zu_winbox_printconsol(text);
}

// Listing key of a block: the CRC-32 of its file tag, plus its line when
// lines are told apart.
uint32_t blockkey(const tlowmemblock *b, int withline)
{
    char tag[16];
    memcpy(tag, b->file, 16);
    tag[15] = 0;
    uint32_t key = zu_dsp_getcrc(tag, (int)strlen(tag));
    return withline ? key + (uint32_t)b->line : key;
}

void printgroups(uint32_t sizemin, int withline)
{
    zu_txarray *keys = zu_xarray_newarraydebug(4, __FILE__, __LINE__);
    for (int i = 0; i < ptr_tlowmem.nbheap; i++) {
        uint32_t next;
        for (uint32_t a = heapat(i)->usedlist; a != 0; a = next) {
            tlowmemblock *b = blk(a);
            checkvisit(b);
            // Read on before a new key can grow the key array's block.
            next = b->next;
            uint32_t key = blockkey(b, withline);
            int n = zu_xarray_getnbcell(keys), k = 0;
            while (k < n && (uint32_t)zu_xarray_getcellint(keys, k, 0) != key)
                k++;
            if (k == n) zu_sys_setint(zu_xarray_insertcellenddebug(keys, __FILE__, __LINE__), 0, (int)key);
        }
    }
    int n = zu_xarray_getnbcell(keys);
    for (int k = 0; k < n; k++) {
        uint32_t key = (uint32_t)zu_xarray_getcellint(keys, k, 0), sum = 0;
        int count = 0;
        tlowmemblock *last = nullptr;
        for (int i = 0; i < ptr_tlowmem.nbheap; i++) {
            for (uint32_t a = heapat(i)->usedlist; a != 0; a = blk(a)->next) {
                tlowmemblock *b = blk(a);
                checkvisit(b);
                if (blockkey(b, withline) != key) continue;
                count++;
                sum += b->size;
                last = b;
            }
        }
        if (last == nullptr || sum < sizemin) continue;
        char tag[16];
        memcpy(tag, last->file, 16);
        tag[15] = 0;
        tstr text;
        if (withline)
            snprintf(text, sizeof text, "Block number:%d size:%d file:%s line:%d", count, (int)sum, tag, last->line);
        else
            snprintf(text, sizeof text, "Block number:%d size:%d file:%s", count, (int)sum, tag);
        zu_winbox_printconsol(text);
    }
    zu_xarray_freedebug(keys, __FILE__, __LINE__);
}

} // namespace

void zu_lowmem_printblock(int sizemin, int size)
{
    if (!initialised()) return;
    zu_winbox_printdirectconsol("", 0);
    zu_winbox_printdirectconsol("Velkoran Zu memory manager used blocks:", 0);
    if (size < zu_lowmem_blockinfosimple || size > zu_lowmem_blockinfosourceline) return;
    checkwalk(__FILE__, __LINE__);
    if (size != zu_lowmem_blockinfosimple) {
        printgroups((uint32_t)sizemin, size == zu_lowmem_blockinfosourceline);
        return;
    }
    int n = 0;
    for (int i = 0; i < ptr_tlowmem.nbheap; i++) {
        for (uint32_t a = heapat(i)->usedlist; a != 0; a = blk(a)->next, n++) {
            tlowmemblock *b = blk(a);
            checkvisit(b);
            if (b->size < (uint32_t)sizemin) continue;
            char tag[16];
            memcpy(tag, b->file, 16);
            tag[15] = 0;
            tstr text;
            snprintf(text, sizeof text, "Block number:%d id:%d size:%d file:%s line:%d", n, b->id, (int)b->size, tag,
                     b->line);
            zu_winbox_printconsol(text);
        }
    }
}

void zu_lowmem_printstatus(void)
{
    zu_winbox_printconsol("");
    zu_winbox_printconsol("Memory status");
    zu_winbox_printconsol("-------------");
    uint32_t total = zu_lowmem_gettotal(), free = zu_lowmem_getfree();
    printvalue("Nbheap:      ", zu_lowmem_getnbheap());
    printvalue("Total:       ", (int)total);
    printvalue("Current:     ", (int)(total - free));
    printvalue("Max used:    ", (int)zu_lowmem_getmaxused());
    printvalue("Free:        ", (int)free);
    printvalue("Largest:     ", (int)zu_lowmem_getlargest());
    printvalue("Used blocks: ", zu_lowmem_getnbusedblock());
    printvalue("Free blocks: ", zu_lowmem_getnbfreeblock());
}

// Clamps a range to the heap holding pointer; start and size count from
// the heap's first byte.
void zu_lowmem_getvalidaddress(void *pointer, int *start, int *size)
{
    if (start == nullptr || size == nullptr) return;
    checkwalk(__FILE__, __LINE__);
    int index = (initialised() && pointer != nullptr) ? findheapindex(pointer) : -1;
    if (index < 0) {
        *start = 0;
        *size = 0;
        return;
    }
    uint32_t s = heapat(index)->size, st = (uint32_t)*start, sz = (uint32_t)*size;
    if (st > s) st = s;
    // Summed wide, so a huge size cannot wrap past the check.
    if ((uint64_t)st + sz > s) sz = s - st;
    *start = (int)st;
    *size = (int)sz;
}
