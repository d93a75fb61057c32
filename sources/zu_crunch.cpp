// Velkoran Zu general byte compressor, methods 0 to 5.
//
// Inner Huffman nodes come from the fixed cells of tcrunchcells (plain
// zu_mem blocks): a tree always has exactly 255 of them.
#include "zu_crunch.h"

#include "zu_mem.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const int WINDOW = 65536;
const int MAXMATCH = 64;
// Inputs up to this size index only the keys they hold.
const int FEWBYTES = 1024;
const int TB = ZU_CRUNCH_TABLEBITS;
const uint32_t INNER = 0x8000; // decoding table: entry names an inner node

inline int imin(int a, int b) { return a < b ? a : b; }

inline uint64_t load64(const uint8_t *p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

// ---------------------------------------------------------------------------
// Method 1: run-length packets.

int rlepack(const uint8_t *src, int size, uint8_t *dst)
{
    uint8_t *o = dst;
    int p = 0;
    while (p < size) {
        int lit = 0;
        for (;;) {
            int q = p + lit;
            if (q == size) {
                if (lit > 0) {
                    *o++ = (uint8_t)(0x80 + lit - 1);
                    memcpy(o, src + p, lit);
                    o += lit;
                }
                p = size;
                break;
            }
            // No run starts at the very first byte of the input.
            int run = 0;
            if (q > 0) {
                int limit = imin(128, size - q);
                run = 1;
                while (run < limit && src[q + run] == src[q])
                    run++;
            }
            if ((run >= 3 && lit <= 124) || (run >= 2 && lit >= 125)) {
                if (lit > 0) {
                    *o++ = (uint8_t)(0x80 + lit - 1);
                    memcpy(o, src + p, lit);
                    o += lit;
                }
                *o++ = (uint8_t)(run - 1);
                *o++ = src[q];
                p = q + run;
                break;
            }
            if (++lit == 128) {
                *o++ = 0xFF;
                memcpy(o, src + p, 128);
                o += 128;
                p += 128;
                break;
            }
        }
    }
    return (int)(o - dst);
}

// Unpacks size bytes; read and written report how far it got.
bool rleunpack(const uint8_t *src, int srcsize, int *read, uint8_t *dst, int size, int *written)
{
    int i = 0, o = 0;
    bool ok = true;
    while (o < size) {
        if (i >= srcsize) {
            ok = false;
            break;
        }
        int h = src[i];
        if (h >= 0x80) {
            int n = (h & 0x7F) + 1;
            if (n > size - o || n > srcsize - i - 1) {
                ok = false;
                break;
            }
            memcpy(dst + o, src + i + 1, n);
            i += 1 + n;
            o += n;
        } else {
            int n = h + 1;
            if (n > size - o || srcsize - i < 2) {
                ok = false;
                break;
            }
            memset(dst + o, src[i + 1], n);
            i += 2;
            o += n;
        }
    }
    *read = i;
    *written = o;
    return ok;
}

// ---------------------------------------------------------------------------
// Method 3: LZ tokens.

// Number of equal bytes at a and b, at most max.
inline int matchlength(const uint8_t *a, const uint8_t *b, int max)
{
    int n = 0;
    while (n + 8 <= max) {
        uint64_t x = load64(a + n) ^ load64(b + n);
        if (x != 0) return n + (__builtin_ctzll(x) >> 3);
        n += 8;
    }
    while (n < max && a[n] == b[n])
        n++;
    return n;
}

inline uint8_t *putliteral(uint8_t *o, const uint8_t *src, int n)
{
    *o++ = (uint8_t)(n - 1);
    memcpy(o, src, n);
    return o + n;
}

inline uint32_t load32(const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

inline uint32_t hash4(uint32_t v) { return (v * 2654435761u) >> 16; }

// The packer's index. Its answers are those of a search along the chain of
// a position's 2-byte key, farthest candidate first, but it reaches them
// through fewer candidates: every candidate that shares 4 bytes lies in the
// bucket of its 4-byte hash, and when none does, the best shares 3 or 2
// bytes and is the nearest such. A bucket lists its positions in increasing
// order in one array, so that walking it reads memory in order.
struct lzindex {
    const uint8_t *src;
    int end;
    int32_t *first;    // per 4-byte hash: its first position in the window still to come
    int32_t *last;     // per 4-byte hash: one past its last entry
    int32_t *position; // positions grouped by hash, increasing within a group
    int32_t *prev2;    // previous position with the same 2-byte key
};

// Best match at k (length 0: none worth looking at) after lit pending
// literal bytes.
void bestmatch(lzindex *x, int k, int lit, int *length, int *position)
{
    *length = 0;
    *position = -1;
    const uint8_t *src = x->src;
    if (k == 0 || k + 1 >= x->end) return;
    int low = k - imin(k, WINDOW);
    int cap = imin(MAXMATCH, x->end - k);
    const uint8_t *target = src + k;
    if (cap < 4) {
        // The last bytes: the nearest of the longest.
        for (int e = x->prev2[k]; e >= low; e = x->prev2[e]) {
            int n = matchlength(src + e, target, cap);
            if (n > *length) {
                *length = n;
                *position = e;
                if (n == cap) break;
            }
        }
        return;
    }
    uint32_t v = load32(target), h = hash4(v);
    int i = x->first[h], stop = x->last[h];
    while (i < stop && x->position[i] < low)
        i++;
    x->first[h] = i; // positions left behind never come back into the window
    int bestlen = 0, beste = -1;
    for (; i < stop; i++) {
        int e = x->position[i];
        if (e >= k) break;
        if (load32(src + e) != v) continue;
        // A candidate can only win with bestlen equal bytes.
        if (bestlen > 4 && src[e + bestlen - 1] != target[bestlen - 1]) continue;
        int n = 4 + matchlength(src + e + 4, target + 4, cap - 4);
        if (n >= bestlen) {
            bestlen = n;
            beste = e;
            if (n == MAXMATCH) break;
        }
    }
    if (beste >= 0) {
        *length = bestlen;
        *position = beste;
        return;
    }
    // Beyond distance 256 a 3-byte match, and any 2-byte one, is taken only
    // after a literal of 124 bytes or more; short of that, only the nearest
    // 256 positions can change the outcome.
    int floor = lit >= 124 ? low : (k - 256 > low ? k - 256 : low);
    int nearest = -1;
    for (int e = x->prev2[k]; e >= floor; e = x->prev2[e]) {
        if (src[e + 2] == target[2]) {
            *length = 3;
            *position = e;
            return;
        }
        if (nearest < 0) nearest = e;
    }
    if (lit >= 124 && nearest >= 0) {
        *length = 2;
        *position = nearest;
    }
}

// The two 256 KiB tables, kept between packs while a caller holds them: a
// save packs its names one by one, and allocating and freeing both for each
// short name costs far more than packing it. No pack needs them clean.
thread_local int tableholders = 0;
thread_local int32_t *keptfirst = nullptr, *keptlast = nullptr;

// Packs src[start .. start + size - 1], matches reaching back into the
// history in front; returns the packed length.
int lzpack(const uint8_t *src, int start, int size, uint8_t *dst)
{
    int end = start + size;
    lzindex x;
    x.src = src;
    x.end = end;
    if (tableholders > 0) {
        if (keptfirst == nullptr) keptfirst = static_cast<int32_t *>(zu_mem_alloc(65536 * 4));
        if (keptlast == nullptr) keptlast = static_cast<int32_t *>(zu_mem_alloc(65536 * 4));
        x.first = keptfirst;
        x.last = keptlast;
    } else {
        x.first = static_cast<int32_t *>(zu_mem_alloc(65536 * 4));
        x.last = static_cast<int32_t *>(zu_mem_alloc(65536 * 4));
    }
    x.prev2 = static_cast<int32_t *>(zu_mem_alloc((end > 1 ? end - 1 : 1) * 4));
    x.position = static_cast<int32_t *>(zu_mem_alloc((end > 3 ? end - 3 : 1) * 4));
    // A short input (names and the like, packed one by one) sets only the
    // entries of the keys and hashes it holds, the only ones read: clearing
    // and walking the whole tables cost far more than packing it.
    const bool few = end <= FEWBYTES;
    if (few) {
        for (int i = 0; i + 1 < end; i++)
            x.first[src[i] << 8 | src[i + 1]] = -1;
    } else {
        memset(x.first, 0xFF, 65536 * 4);
    }
    for (int i = 0; i + 1 < end; i++) {
        int key = src[i] << 8 | src[i + 1];
        x.prev2[i] = x.first[key];
        x.first[key] = i;
    }
    // Buckets by counting: sizes, then starts, then the positions in order.
    if (few) {
        std::vector<uint32_t> hashes;
        for (int i = 0; i + 3 < end; i++) {
            uint32_t h = hash4(load32(src + i));
            hashes.push_back(h);
            x.last[h] = 0;
        }
        for (uint32_t h : hashes)
            x.last[h]++;
        std::sort(hashes.begin(), hashes.end());
        hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
        int at = 0;
        for (uint32_t h : hashes) {
            x.first[h] = at;
            at += x.last[h];
            x.last[h] = x.first[h];
        }
    } else {
        memset(x.last, 0, 65536 * 4);
        for (int i = 0; i + 3 < end; i++)
            x.last[hash4(load32(src + i))]++;
        for (int h = 0, at = 0; h < 65536; h++) {
            x.first[h] = at;
            at += x.last[h];
            x.last[h] = x.first[h];
        }
    }
    for (int i = 0; i + 3 < end; i++)
        x.position[x.last[hash4(load32(src + i))]++] = i;
    uint8_t *o = dst;
    int k = start, litstart = start, lit = 0;
    while (k < end) {
        int bestlen, beste;
        bestmatch(&x, k, lit, &bestlen, &beste);
        bool take = false;
        int d = k - beste;
        if (beste >= 0) {
            if (d <= 256)
                take = bestlen >= 3 || (bestlen >= 2 && lit >= 124);
            else
                take = bestlen >= 4 || (bestlen >= 3 && lit >= 125);
        }
        if (take) {
            if (lit > 0) o = putliteral(o, src + litstart, lit);
            if (d <= 256) {
                *o++ = (uint8_t)(0xC0 + bestlen - 1);
                *o++ = (uint8_t)(d - 1);
            } else {
                *o++ = (uint8_t)(0x80 + bestlen - 1);
                *o++ = (uint8_t)((d - 1) >> 8);
                *o++ = (uint8_t)((d - 1) & 0xFF);
            }
            k += bestlen;
            lit = 0;
            litstart = k;
        } else {
            k++;
            if (++lit == 128) {
                o = putliteral(o, src + litstart, 128);
                lit = 0;
                litstart = k;
            }
        }
    }
    if (lit > 0) o = putliteral(o, src + litstart, lit);
    zu_mem_dealloc(x.position);
    zu_mem_dealloc(x.prev2);
    if (x.first != keptfirst) zu_mem_dealloc(x.first);
    if (x.last != keptlast) zu_mem_dealloc(x.last);
    return (int)(o - dst);
}

// Byte source of the LZ reader: the packed bytes themselves.
struct rawsource {
    const uint8_t *p;
    int n;
    int i;
    bool get(int *b)
    {
        if (i >= n) return false;
        *b = p[i++];
        return true;
    }
    // Copies count bytes, or none when fewer are left; returns the count.
    int getn(uint8_t *d, int count)
    {
        if (count > n - i) return 0;
        memcpy(d, p + i, count);
        i += count;
        return count;
    }
};

// Runs LZ tokens from the source until size bytes are out. Matches may
// reach history bytes in front of dst.
template <typename S> bool lzunpack(S *s, uint8_t *dst, int size, int history, int *written)
{
    int o = 0;
    bool ok = true;
    while (o < size) {
        int h;
        if (!s->get(&h)) {
            ok = false;
            break;
        }
        if (h < 0x80) {
            int n = h + 1;
            if (n > size - o) {
                ok = false;
                break;
            }
            int got = s->getn(dst + o, n);
            o += got;
            if (got < n) {
                ok = false;
                break;
            }
            continue;
        }
        int n = (h & 0x3F) + 1, d, b;
        if (!s->get(&b)) {
            ok = false;
            break;
        }
        if (h >= 0xC0) {
            d = b + 1;
        } else {
            int lo;
            if (!s->get(&lo)) {
                ok = false;
                break;
            }
            d = (b << 8 | lo) + 1;
        }
        if (d > o + history || n > size - o) {
            ok = false;
            break;
        }
        uint8_t *q = dst + o;
        const uint8_t *r = q - d;
        if (d >= n)
            memcpy(q, r, n);
        else if (d == 1)
            memset(q, *r, n);
        else
            for (int j = 0; j < n; j++)
                q[j] = r[j]; // repeats the pattern of length d
        o += n;
    }
    *written = o;
    return ok;
}

// ---------------------------------------------------------------------------
// Huffman tree.

void linkleaves(tcrunchnode *leaf)
{
    for (int s = 0; s < 256; s++) {
        leaf[s].value = s;
        leaf[s].previous = s > 0 ? &leaf[s - 1] : nullptr;
        leaf[s].next = s < 255 ? &leaf[s + 1] : nullptr;
    }
}

// Node index of the decoding tables: leaves 0..255, inner nodes 256..510.
inline int nodeindex(const tcrunchnode *node, const tcrunchcells *cells)
{
    return node->value >= 0 ? node->value : 256 + (int)(node - cells->cell);
}

void filltable(tcrunchhuffman *h, int node, int depth, uint32_t prefix)
{
    if (node < 256) {
        uint32_t first = prefix << (TB - depth), count = 1u << (TB - depth);
        uint32_t entry = (uint32_t)node | (uint32_t)depth << 16;
        for (uint32_t j = 0; j < count; j++)
            h->table[first + j] = entry;
    } else if (depth == TB) {
        h->table[prefix] = (uint32_t)node | INNER | (uint32_t)TB << 16;
    } else {
        filltable(h, h->child[node][0], depth + 1, prefix << 1);
        filltable(h, h->child[node][1], depth + 1, prefix << 1 | 1);
    }
}

// Bit reader over the packed bytes, most significant bit first. Reads past
// the end see zero bits; the caller compares the position with the end.
struct bitreader {
    const uint8_t *p;
    int n;
    uint64_t pos;
    uint64_t end;
    // 64 bits from bit position at, of which at least 57 are real.
    uint64_t peek(uint64_t at) const
    {
        uint64_t byte = at >> 3;
        uint64_t v;
        if (byte + 8 <= (uint64_t)n) {
            v = __builtin_bswap64(load64(p + byte));
        } else {
            v = 0;
            for (int i = 0; i < 8; i++)
                v = v << 8 | (byte + i < (uint64_t)n ? p[byte + i] : 0);
        }
        return v << (at & 7);
    }
    bool read(int bits, uint32_t *out)
    {
        if (pos + bits > end) return false;
        *out = (uint32_t)(peek(pos) >> (64 - bits));
        pos += bits;
        return true;
    }
};

// Reads the weight table and builds the tree and its decoding tables.
bool readtree(tcrunchhuffman *h, bitreader *br)
{
    h->cells.nbused = 0;
    memset(h->leaf, 0, sizeof h->leaf);
    for (int s = 0; s < 256; s++) {
        uint32_t present, width, weight;
        if (!br->read(1, &present)) return false;
        if (!present) continue;
        if (!br->read(2, &width) || !br->read(8 * ((int)width + 1), &weight)) return false;
        h->leaf[s].weight = (int32_t)weight;
    }
    linkleaves(h->leaf);
    tcrunchnode *root = &h->leaf[0];
    zu_crunch_pack4_buildtree(&root, &h->cells);
    for (int i = 0; i < h->cells.nbused; i++) {
        const tcrunchnode *c = &h->cells.cell[i];
        h->child[256 + i][0] = (int16_t)nodeindex(c->child0, &h->cells);
        h->child[256 + i][1] = (int16_t)nodeindex(c->child1, &h->cells);
    }
    filltable(h, nodeindex(root, &h->cells), 0, 0);
    return true;
}

// Decodes one symbol; false when its code runs past the end.
inline bool decodesymbol(const tcrunchhuffman *h, bitreader *br, int *symbol)
{
    uint64_t v = br->peek(br->pos);
    uint32_t e = h->table[v >> (64 - TB)];
    if (!(e & INNER)) {
        br->pos += e >> 16;
        *symbol = (int)(e & 0x1FF);
        return br->pos <= br->end;
    }
    // Codes longer than the table: walk the tree bit by bit.
    int node = (int)(e & 0x1FF);
    uint64_t at = br->pos + TB;
    v <<= TB;
    int avail = 64 - (int)(br->pos & 7) - TB;
    while (node >= 256) {
        if (avail == 0) {
            v = br->peek(at);
            avail = 64 - (int)(at & 7);
        }
        node = h->child[node][v >> 63];
        v <<= 1;
        avail--;
        at++;
    }
    br->pos = at;
    *symbol = node;
    return br->pos <= br->end;
}

// Symbol reader over the codes. While the stream has 8 bytes left it keeps
// them in a 64-bit window (57 bits sure) and decodes through the table
// alone; long codes and the stream's end go bit by bit.
struct huffmanreader {
    const tcrunchhuffman *h;
    bitreader br; // br.pos: the window's first bit
    uint64_t safe;
    uint64_t window;
    int used; // bits of the window already decoded
    bool fast;

    huffmanreader(const tcrunchhuffman *tree, const uint8_t *p, int n)
        : h(tree), br{p, n, 0, (uint64_t)n * 8}, safe(n >= 8 ? (uint64_t)(n - 8) * 8 : 0), window(0), used(0),
          fast(false)
    {
    }
    // After the weight table has been read through br.
    void load()
    {
        used = 0;
        fast = br.pos < safe;
        if (fast) window = __builtin_bswap64(load64(br.p + (br.pos >> 3))) << (br.pos & 7);
    }
    uint64_t position() const { return br.pos + used; }
    bool next(int *symbol)
    {
        if (fast) {
            if (used > 57 - TB) {
                br.pos += used;
                load();
            }
            if (fast) {
                uint32_t e = h->table[(window << used) >> (64 - TB)];
                if (!(e & INNER)) {
                    used += (int)(e >> 16);
                    *symbol = (int)(e & 0x1FF);
                    return true;
                }
                br.pos += used;
                used = 0;
            }
        }
        bool ok = decodesymbol(h, &br, symbol);
        load();
        return ok;
    }
};

// Byte source of the LZ reader for method 5: decoded Huffman symbols.
struct huffmansource {
    huffmanreader r;
    bool get(int *b) { return r.next(b); }
    // Decodes up to count bytes; returns how many came out whole.
    int getn(uint8_t *d, int count)
    {
        for (int i = 0; i < count; i++) {
            int b;
            if (!r.next(&b)) return i;
            d[i] = (uint8_t)b;
        }
        return count;
    }
};

void resetstate(tcrunchhuffman *h)
{
    h->cells.nbused = 0;
    memset(h->leaf, 0, sizeof h->leaf);
}

// Decodes count symbols of a method-4 stream.
bool huffmanunpack(tcrunchhuffman *h, const uint8_t *src, int srcsize, int *read, uint8_t *dst, int count, int *written)
{
    huffmanreader r(h, src, srcsize);
    int o = 0;
    bool ok = readtree(h, &r.br);
    r.load();
    for (; ok && o < count; o++) {
        int s;
        if (!r.next(&s)) {
            ok = false;
            break;
        }
        dst[o] = (uint8_t)s;
    }
    uint64_t done = r.position() < r.br.end ? r.position() : r.br.end;
    *read = (int)(done >> 3);
    *written = o;
    resetstate(h);
    return ok;
}

// ---------------------------------------------------------------------------
// Method 4 packing.

struct bitwriter {
    uint8_t *p;
    uint64_t acc;
    int n;
    // Appends the low bits of value (bits <= 32), most significant first.
    void put(uint32_t value, int bits)
    {
        acc = acc << bits | value;
        n += bits;
        if (n >= 32) {
            n -= 32;
            uint32_t w = (uint32_t)(acc >> n);
            p[0] = (uint8_t)(w >> 24);
            p[1] = (uint8_t)(w >> 16);
            p[2] = (uint8_t)(w >> 8);
            p[3] = (uint8_t)w;
            p += 4;
        }
    }
    void flush()
    {
        while (n > 0) {
            int take = n < 8 ? n : 8;
            uint32_t b = (uint32_t)(acc >> (n - take)) & ((1u << take) - 1);
            *p++ = (uint8_t)(b << (8 - take));
            n -= take;
        }
    }
};

struct huffmanwork {
    tcrunchcells cells;
    tcrunchnode leaf[256];
    uint64_t path[256][4]; // code bits root first, from bit 63 of word 0
    int32_t length[256];
};

int huffmanpack(const uint8_t *src, int size, uint8_t *dst)
{
    huffmanwork *w = static_cast<huffmanwork *>(zu_mem_clearalloc((int)sizeof(huffmanwork)));
    uint32_t count[256] = {0};
    for (int i = 0; i < size; i++)
        count[src[i]]++;
    for (int s = 0; s < 256; s++)
        w->leaf[s].weight = (int32_t)count[s];
    linkleaves(w->leaf);
    tcrunchnode *root = &w->leaf[0];
    zu_crunch_pack4_buildtree(&root, &w->cells);

    for (int s = 0; s < 256; s++) {
        if (count[s] == 0) continue;
        int depth = 0;
        for (const tcrunchnode *n = &w->leaf[s]; n->parent != nullptr; n = n->parent)
            depth++;
        int j = depth;
        for (const tcrunchnode *n = &w->leaf[s]; n->parent != nullptr; n = n->parent) {
            j--;
            if (n->parent->child1 == n) w->path[s][j >> 6] |= 1ull << (63 - (j & 63));
        }
        w->length[s] = depth;
        tcrunchnode *leaf = &w->leaf[s];
        leaf->codelength = depth;
        uint32_t code = 0;
        for (int b = 0; b < depth && b < 32; b++)
            if (w->path[s][0] >> (63 - b) & 1) code |= 1u << b;
        leaf->code = (int32_t)code;
    }

    bitwriter bw{dst, 0, 0};
    for (int s = 0; s < 256; s++) {
        uint32_t c = count[s];
        if (c == 0) {
            bw.put(0, 1);
            continue;
        }
        int bytes = c > 0xFFFFFF ? 4 : c > 0xFFFF ? 3 : c > 0xFF ? 2 : 1;
        bw.put(1, 1);
        bw.put((uint32_t)(bytes - 1), 2);
        bw.put(c, 8 * bytes);
    }
    for (int i = 0; i < size; i++) {
        int s = src[i];
        int len = w->length[s];
        if (len <= 32) {
            bw.put((uint32_t)(w->path[s][0] >> (64 - len)), len);
            continue;
        }
        for (int j = 0; j < len; j += 32) {
            int bits = len - j < 32 ? len - j : 32;
            uint64_t word = w->path[s][j >> 6] << (j & 63);
            bw.put((uint32_t)(word >> (64 - bits)), bits);
        }
    }
    bw.flush();
    zu_mem_dealloc(w);
    return (int)(bw.p - dst);
}

// ---------------------------------------------------------------------------

inline void advance(uint8_t **cursor, int n)
{
    if (cursor != nullptr && *cursor != nullptr) *cursor += n;
}

inline bool usable(uint8_t **source, uint8_t **destination)
{
    return source != nullptr && *source != nullptr && destination != nullptr && *destination != nullptr;
}

int unpack2(tcrunchhuffman *h, uint8_t *work, uint8_t **source, uint8_t **destination, int size, int packedsize)
{
    if (packedsize < 4) return -1;
    const uint8_t *src = *source;
    int32_t r = (int32_t)((uint32_t)src[0] | (uint32_t)src[1] << 8 | (uint32_t)src[2] << 16 | (uint32_t)src[3] << 24);
    *source += 4;
    if (r < 0 || r > zu_crunch_getsize(size)) return -1;
    int read, decoded, used, written;
    bool ok = huffmanunpack(h, src + 4, packedsize - 4, &read, work, r, &decoded);
    *source += read;
    if (!ok) return -1;
    ok = rleunpack(work, r, &used, *destination, size, &written);
    *destination += written;
    return ok ? 0 : -1;
}

int unpack5(tcrunchhuffman *h, uint8_t **source, uint8_t **destination, int size, int packedsize, int history)
{
    huffmansource s{huffmanreader(h, *source, packedsize)};
    int written = 0;
    bool ok = readtree(h, &s.r.br);
    s.r.load();
    ok = ok && lzunpack(&s, *destination, size, history, &written);
    uint64_t done = s.r.position() < s.r.br.end ? s.r.position() : s.r.br.end;
    *source += done >> 3;
    *destination += written;
    resetstate(h);
    return ok ? 0 : -1;
}

} // namespace

// ---------------------------------------------------------------------------

int zu_crunch_getsize(int size)
{
    int64_t n = 2 * (int64_t)size + 65536;
    return n > INT32_MAX ? INT32_MAX : (int)n;
}

void zu_crunch_pack4_buildtree(tcrunchnode **list, tcrunchcells *cells)
{
    tcrunchnode *head = *list;
    if (head == nullptr) return;
    tcrunchnode *tail = head;
    int count = 1;
    while (tail->next != nullptr) {
        tail = tail->next;
        count++;
    }
    for (; count > 1; count--) {
        tcrunchnode *m = head;
        for (tcrunchnode *n = head->next; n != nullptr; n = n->next)
            if (n->weight < m->weight) m = n;
        tcrunchnode *b = head != m ? head : head->next;
        tcrunchnode *a = m;
        for (tcrunchnode *n = tail; n != nullptr; n = n->previous)
            if (n->weight < b->weight) {
                a = n;
                break;
            }
        tcrunchnode *node = &cells->cell[cells->nbused++];
        memset(node, 0, sizeof *node);
        node->value = -1;
        node->weight = (int32_t)((uint32_t)a->weight + (uint32_t)b->weight);
        node->child0 = a;
        node->child1 = b;
        // b leaves the list, then the new node takes a's place.
        if (b->previous) b->previous->next = b->next;
        if (b->next) b->next->previous = b->previous;
        if (head == b) head = b->next;
        if (tail == b) tail = b->previous;
        node->previous = a->previous;
        node->next = a->next;
        if (a->previous) a->previous->next = node;
        if (a->next) a->next->previous = node;
        if (head == a) head = node;
        if (tail == a) tail = node;
        a->parent = b->parent = node;
        a->previous = a->next = b->previous = b->next = nullptr;
    }
    *list = head;
}

void zu_crunch_pack1(const uint8_t *source, uint8_t *destination, int *size)
{
    if (size == nullptr || *size <= 0) return;
    *size = rlepack(source, *size, destination);
}

void zu_crunch_pack2(const uint8_t *source, uint8_t *destination, int *size)
{
    if (size == nullptr || *size <= 0) return;
    uint8_t *work = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(*size)));
    uint32_t r = (uint32_t)rlepack(source, *size, work);
    destination[0] = (uint8_t)r;
    destination[1] = (uint8_t)(r >> 8);
    destination[2] = (uint8_t)(r >> 16);
    destination[3] = (uint8_t)(r >> 24);
    *size = 4 + huffmanpack(work, (int)r, destination + 4);
    zu_mem_dealloc(work);
}

void zu_crunch_pack3(const uint8_t *source, uint8_t *destination, int startsrc, int *size)
{
    if (size == nullptr || *size <= 0 || startsrc < 0 || *size > INT32_MAX - startsrc) return;
    *size = lzpack(source, startsrc, *size, destination);
}

void zu_crunch_pack4(const uint8_t *source, uint8_t *destination, int *size)
{
    if (size == nullptr || *size <= 0) return;
    *size = huffmanpack(source, *size, destination);
}

void zu_crunch_pack5(const uint8_t *source, uint8_t *destination, int startsrc, int *size)
{
    if (size == nullptr || *size <= 0 || startsrc < 0 || *size > INT32_MAX - startsrc) return;
    uint8_t *work = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(*size)));
    int r = lzpack(source, startsrc, *size, work);
    *size = huffmanpack(work, r, destination);
    zu_mem_dealloc(work);
}

void zu_crunch_pack(const uint8_t *buffersrc, const uint8_t *, uint8_t *bufferdst, int startsrc, int *size,
                    int numcrunch)
{
    if (size == nullptr || *size <= 0 || buffersrc == nullptr || bufferdst == nullptr) return;
    switch (numcrunch) {
    case zu_crunch_typestore:
        memcpy(bufferdst, buffersrc, *size);
        break;
    case zu_crunch_typerle:
        zu_crunch_pack1(buffersrc, bufferdst, size);
        break;
    case zu_crunch_typerlehuffman:
        zu_crunch_pack2(buffersrc, bufferdst, size);
        break;
    case zu_crunch_typelzss:
        zu_crunch_pack3(buffersrc, bufferdst, startsrc, size);
        break;
    case zu_crunch_typehuffman:
        zu_crunch_pack4(buffersrc, bufferdst, size);
        break;
    case zu_crunch_typelzsshuffman:
        zu_crunch_pack5(buffersrc, bufferdst, startsrc, size);
        break;
    default:
        break;
    }
}

int zu_crunch_unpack1(uint8_t **source, uint8_t **destination, int size, int packedsize)
{
    if (size <= 0) return 0;
    if (!usable(source, destination)) return -1;
    int read, written;
    bool ok = rleunpack(*source, packedsize < 0 ? 0 : packedsize, &read, *destination, size, &written);
    *source += read;
    *destination += written;
    return ok ? 0 : -1;
}

int zu_crunch_unpack3(uint8_t **source, uint8_t **destination, int size, int packedsize, int history)
{
    if (size <= 0) return 0;
    if (!usable(source, destination)) return -1;
    rawsource s{*source, packedsize < 0 ? 0 : packedsize, 0};
    int written;
    bool ok = lzunpack(&s, *destination, size, history < 0 ? 0 : history, &written);
    *source += s.i;
    *destination += written;
    return ok ? 0 : -1;
}

tcrunchhuffman *zu_crunch_startunpackhuffman(void)
{
    return static_cast<tcrunchhuffman *>(zu_mem_clearalloc((int)sizeof(tcrunchhuffman)));
}

void zu_crunch_endunpackhuffman(tcrunchhuffman *state)
{
    if (state != nullptr) zu_mem_dealloc(state);
}

int zu_crunch_fastunpack4(tcrunchhuffman *state, uint8_t **source, uint8_t **destination, int count, int packedsize)
{
    if (count <= 0) return 0;
    if (state == nullptr || !usable(source, destination)) return -1;
    int read, written;
    bool ok = huffmanunpack(state, *source, packedsize < 0 ? 0 : packedsize, &read, *destination, count, &written);
    *source += read;
    *destination += written;
    return ok ? 0 : -1;
}

int zu_crunch_fastunpack5(tcrunchhuffman *state, uint8_t **source, uint8_t **destination, int size, int packedsize,
                          int history)
{
    if (size <= 0) return 0;
    if (state == nullptr || !usable(source, destination)) return -1;
    return unpack5(state, source, destination, size, packedsize < 0 ? 0 : packedsize, history < 0 ? 0 : history);
}

int zu_crunch_fastunpack2(tcrunchhuffman *state, uint8_t *work, uint8_t **source, uint8_t **destination, int size,
                          int packedsize)
{
    if (size <= 0) return 0;
    if (state == nullptr || work == nullptr || !usable(source, destination)) return -1;
    return unpack2(state, work, source, destination, size, packedsize);
}

int zu_crunch_unpack2(uint8_t **source, uint8_t **destination, int size, int packedsize)
{
    if (size <= 0) return 0;
    if (!usable(source, destination)) return -1;
    tcrunchhuffman *h = zu_crunch_startunpackhuffman();
    uint8_t *work = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(size)));
    int r = unpack2(h, work, source, destination, size, packedsize);
    zu_mem_dealloc(work);
    zu_crunch_endunpackhuffman(h);
    return r;
}

int zu_crunch_unpack4(uint8_t **source, uint8_t **destination, int size, int packedsize)
{
    if (size <= 0) return 0;
    if (!usable(source, destination)) return -1;
    tcrunchhuffman *h = zu_crunch_startunpackhuffman();
    int r = zu_crunch_fastunpack4(h, source, destination, size, packedsize);
    zu_crunch_endunpackhuffman(h);
    return r;
}

int zu_crunch_unpack5(uint8_t **source, uint8_t **destination, int size, int packedsize, int history)
{
    if (size <= 0) return 0;
    if (!usable(source, destination)) return -1;
    tcrunchhuffman *h = zu_crunch_startunpackhuffman();
    int r = zu_crunch_fastunpack5(h, source, destination, size, packedsize, history);
    zu_crunch_endunpackhuffman(h);
    return r;
}

int zu_crunch_unpack(uint8_t **buffersrc, uint8_t **bufferdst, int size, int numcrunch, int packedsize)
{
    if (size <= 0) return 0;
    switch (numcrunch) {
    case zu_crunch_typestore: {
        if (!usable(buffersrc, bufferdst)) return -1;
        int n = packedsize < size ? (packedsize < 0 ? 0 : packedsize) : size;
        memcpy(*bufferdst, *buffersrc, n);
        advance(buffersrc, n);
        advance(bufferdst, n);
        return n == size ? 0 : -1;
    }
    case zu_crunch_typerle:
        return zu_crunch_unpack1(buffersrc, bufferdst, size, packedsize);
    case zu_crunch_typerlehuffman:
        return zu_crunch_unpack2(buffersrc, bufferdst, size, packedsize);
    case zu_crunch_typelzss:
        return zu_crunch_unpack3(buffersrc, bufferdst, size, packedsize, 0);
    case zu_crunch_typehuffman:
        return zu_crunch_unpack4(buffersrc, bufferdst, size, packedsize);
    case zu_crunch_typelzsshuffman:
        return zu_crunch_unpack5(buffersrc, bufferdst, size, packedsize, 0);
    default:
        return -1;
    }
}

void zu_crunch_holdtables(void) { tableholders++; }

void zu_crunch_releasetables(void)
{
    if (tableholders <= 0 || --tableholders > 0) return;
    zu_mem_dealloc(keptfirst);
    zu_mem_dealloc(keptlast);
    keptfirst = keptlast = nullptr;
}
