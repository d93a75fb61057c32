// Velkoran Zu pictures: foreign picture files (IFF "PBM ", PCX, GIF, TGA,
// BMP read; GIF87a and 32-bit TGA written). Each reader works on the whole
// file in memory through a bounded view, so a header that promises more
// than the file holds can only leave pixels zero, never read past the end.
#include "zu_bitmap.h"
#include "zu_bitmap_foreign.h"

#include "zu_file.h"
#include "zu_mem.h"
#include "zu_str.h"

#include <climits>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// A read-only view of the file: every access is checked against its end.
struct tview {
    const uint8_t *data;
    int64_t size;
    bool has(int64_t offset, int64_t n) const { return offset >= 0 && n >= 0 && offset <= size - n; }
    int u8(int64_t o) const { return has(o, 1) ? data[o] : 0; }
    int le16(int64_t o) const { return has(o, 2) ? data[o] | data[o + 1] << 8 : 0; }
    uint32_t le32(int64_t o) const
    {
        return has(o, 4) ? (uint32_t)data[o] | (uint32_t)data[o + 1] << 8 | (uint32_t)data[o + 2] << 16 |
                               (uint32_t)data[o + 3] << 24
                         : 0;
    }
    int be16(int64_t o) const { return has(o, 2) ? data[o] << 8 | data[o + 1] : 0; }
    uint32_t be32(int64_t o) const
    {
        return has(o, 4) ? (uint32_t)data[o] << 24 | (uint32_t)data[o + 1] << 16 | (uint32_t)data[o + 2] << 8 |
                               (uint32_t)data[o + 3]
                         : 0;
    }
};

// A file taken whole; freed with the reader.
struct tfilebytes {
    uint8_t *data = nullptr;
    int size = 0;
    explicit tfilebytes(const char *filename) { data = zu_file_readwhole(filename, &size); }
    ~tfilebytes() { zu_mem_dealloc(data); }
    tfilebytes(const tfilebytes &) = delete;
    tfilebytes &operator=(const tfilebytes &) = delete;
    tview view() const { return {data, size}; }
};

// A file read in pieces: the headers into small buffers, the pixel rows
// one at a time into a row buffer, so that plain pixel data is copied
// once, not held whole beside the picture.
struct topenfile {
    int handle = -1;
    int size = 0;
    explicit topenfile(const char *filename) { handle = zu_file_openwhole(filename, &size); }
    ~topenfile()
    {
        if (handle >= 0) zu_file_close(handle);
    }
    topenfile(const topenfile &) = delete;
    topenfile &operator=(const topenfile &) = delete;
    // n bytes from offset: whether they all came.
    bool read(int64_t offset, void *to, int64_t n)
    {
        zu_file_seek(handle, (int)offset, 0);
        return zu_file_read(handle, to, (int)n) == n;
    }
};

// A run-length or LZW stream can promise far more pixels than it holds:
// a picture is refused when its bytes exceed what `ratio` times the data
// could ever give, so a small damaged file never makes a huge picture.
// Small pictures pass whatever the data, their pixels left zero.
bool plausible(int64_t sizex, int64_t sizey, int bitpixel, int64_t databytes, int64_t ratio)
{
    if (sizex < 1 || sizey < 1) return false;
    int64_t bytes = zu_bitmap_bytes(sizex, sizey, bitpixel);
    if (bytes <= 0 || bytes > INT32_MAX) return false;
    return bytes <= 65536 || bytes <= databytes * ratio;
}

zu_tbitmap *newpicture(const char *filename, int sizex, int sizey, int bitpixel)
{
    return zu_bitmap_create(filename, sizex, sizey, bitpixel);
}

// A picture whose reader writes every pixel itself: made at 1 x 1, then
// given an uncleared block of its full size, as clearing a large picture
// costs as much as the pass that fills it.
zu_tbitmap *unclearedpicture(const char *filename, int sizex, int sizey, int bitpixel)
{
    int64_t bytes = zu_bitmap_bytes(sizex, sizey, bitpixel);
    if (bytes < 1 || bytes > INT32_MAX) return nullptr;
    zu_tbitmap *b = zu_bitmap_create(filename, 1, 1, bitpixel);
    if (b == nullptr) return nullptr;
    zu_mem_dealloc(b->picture);
    b->picture = static_cast<uint8_t *>(zu_mem_alloc((int)bytes));
    b->sizex = sizex;
    b->sizey = sizey;
    b->size = (int)bytes;
    return b;
}

// Palette entries read from a file are opaque.
void setentry(zu_tbitmap *b, int i, int red, int green, int blue)
{
    b->palette->entries[i] = {255, (uint8_t)red, (uint8_t)green, (uint8_t)blue};
}

// The whole palette cleared to black, then entries from the file.
void clearpalette(zu_tbitmap *b)
{
    for (int i = 0; i < 256; i++)
        setentry(b, i, 0, 0, 0);
}

// IFF --------------------------------------------------------------------

// Finds a chunk tag byte by byte from `start` below `end`; on success
// `start` is the tag's offset and `end` the payload's end.
int findchunkiff(const tview &v, const char *tag, int64_t *start, int64_t *end)
{
    if (*start >= v.size || *end > v.size || *start < 0) return -1;
    for (int64_t p = *start; p < *end && v.has(p, 4); p++) {
        bool same = true;
        for (int k = 0; k < 4 && same; k++) {
            int a = v.data[p + k], b = (uint8_t)tag[k];
            if (a >= 'A' && a <= 'Z') a += 32;
            if (b >= 'A' && b <= 'Z') b += 32;
            same = a == b;
        }
        if (!same) continue;
        *start = p;
        *end = p + 8 + (int64_t)v.be32(p + 4);
        return 0;
    }
    return -1;
}

// ByteRun1 into `out` bytes; stops at the end of either side.
void iffdecrunch(const uint8_t *src, int64_t srcsize, uint8_t *dst, int64_t out)
{
    int64_t s = 0, d = 0;
    while (d < out && s < srcsize) {
        int n = src[s++];
        if (n < 128) {
            int64_t count = n + 1;
            if (count > srcsize - s) count = srcsize - s;
            if (count > out - d) count = out - d;
            memcpy(dst + d, src + s, (size_t)count);
            s += n + 1;
            d += count;
        } else if (n > 128) {
            if (s >= srcsize) break;
            int64_t count = 257 - n;
            if (count > out - d) count = out - d;
            memset(dst + d, src[s++], (size_t)count);
            d += count;
        }
    }
}

} // namespace

zu_tbitmap *zu_bitmap_loadiff(const char *filename)
{
    tfilebytes file(filename);
    tview v = file.view();
    if (file.data == nullptr) return nullptr;
    int64_t start = 0, end = v.size;
    if (findchunkiff(v, "FORM", &start, &end) != 0) return nullptr;
    int64_t form = start;
    if (!v.has(form + 8, 4) || memcmp(v.data + form + 8, "PBM ", 4) != 0) return nullptr;
    start = form + 12, end = v.size;
    if (findchunkiff(v, "BMHD", &start, &end) != 0 || !v.has(start + 8, 11)) return nullptr;
    int sizex = v.be16(start + 8), sizey = v.be16(start + 10);
    int planes = v.u8(start + 16), compression = v.u8(start + 18);
    if (planes != 8) return nullptr;
    int64_t cmap = form + 12, cmapend = v.size;
    if (findchunkiff(v, "CMAP", &cmap, &cmapend) != 0) return nullptr;
    int64_t body = form + 12, bodyend = v.size;
    if (findchunkiff(v, "BODY", &body, &bodyend) != 0) return nullptr;
    if (bodyend > v.size) bodyend = v.size;
    int64_t stored = bodyend - (body + 8);
    if (stored < 0) stored = 0;
    // Rows are stored padded to an even number of bytes.
    int64_t row = (sizex + 1) & ~1;
    if (!plausible(row, sizey, 8, stored, compression != 0 ? 64 : 1)) return nullptr;
    zu_tbitmap *b = newpicture(filename, sizex, sizey, 8);
    if (b == nullptr) return nullptr;
    clearpalette(b);
    int64_t cmapbytes = (cmapend > v.size ? v.size : cmapend) - (cmap + 8);
    for (int i = 0; i < 256 && 3 * i + 3 <= cmapbytes; i++)
        setentry(b, i, v.data[cmap + 8 + 3 * i], v.data[cmap + 9 + 3 * i], v.data[cmap + 10 + 3 * i]);
    zu_bitmap_updatepalette(b);
    int64_t padded = row * sizey;
    uint8_t *rows = static_cast<uint8_t *>(zu_mem_clearalloc((int)padded));
    if (compression != 0)
        iffdecrunch(v.data + body + 8, stored, rows, padded);
    else
        memcpy(rows, v.data + body + 8, (size_t)(stored < padded ? stored : padded));
    for (int y = 0; y < sizey; y++)
        memcpy(b->picture + (int64_t)y * sizex, rows + y * row, (size_t)sizex);
    zu_mem_dealloc(rows);
    return b;
}

// PCX ----------------------------------------------------------------------

namespace {

// Runs: 0xC0..0xFF is a count (& 0x3F) for the byte after it.
void pcxdecrunch(const uint8_t *src, int64_t srcsize, uint8_t *dst, int64_t out)
{
    int64_t s = 0, d = 0;
    while (d < out && s < srcsize) {
        int c = src[s++];
        if ((c & 0xC0) == 0xC0) {
            if (s >= srcsize) break;
            int64_t count = c & 0x3F;
            if (count > out - d) count = out - d;
            memset(dst + d, src[s++], (size_t)count);
            d += count;
        } else {
            dst[d++] = (uint8_t)c;
        }
    }
}

} // namespace

zu_tbitmap *zu_bitmap_loadpcx(const char *filename)
{
    tfilebytes file(filename);
    tview v = file.view();
    // A header, at least one data byte's place, the marker and the palette.
    if (file.data == nullptr || v.size < 128 + 769) return nullptr;
    int version = v.u8(1), encoding = v.u8(2), bits = v.u8(3);
    int xmin = v.le16(4), ymin = v.le16(6), xmax = v.le16(8), ymax = v.le16(10);
    int planes = v.u8(65), bytesperline = v.le16(66);
    if (version != 5 || bits != 8 || planes != 1 || xmax < xmin || ymax < ymin) return nullptr;
    int sizex = xmax - xmin + 1, sizey = ymax - ymin + 1;
    if (bytesperline < sizex) return nullptr;
    int64_t marker = v.size - 769;
    if (v.u8(marker) != 12) return nullptr;
    int64_t stored = marker - 128;
    if (!plausible(bytesperline, sizey, 8, stored, encoding != 0 ? 32 : 1)) return nullptr;
    zu_tbitmap *b = newpicture(filename, sizex, sizey, 8);
    if (b == nullptr) return nullptr;
    for (int i = 0; i < 256; i++)
        setentry(b, i, v.data[marker + 1 + 3 * i], v.data[marker + 2 + 3 * i], v.data[marker + 3 + 3 * i]);
    zu_bitmap_updatepalette(b);
    int64_t all = (int64_t)bytesperline * sizey;
    uint8_t *rows = static_cast<uint8_t *>(zu_mem_clearalloc((int)all));
    if (encoding != 0)
        pcxdecrunch(v.data + 128, stored, rows, all);
    else
        memcpy(rows, v.data + 128, (size_t)(stored < all ? stored : all));
    for (int y = 0; y < sizey; y++)
        memcpy(b->picture + (int64_t)y * sizex, rows + (int64_t)y * bytesperline, (size_t)sizex);
    zu_mem_dealloc(rows);
    return b;
}

// GIF ----------------------------------------------------------------------

namespace {

// Code bits from the data sub-blocks, least significant first; ends at an
// empty sub-block or the end of the file.
struct tgifbits {
    tview v;
    int64_t pos;   // next byte to read
    int64_t left;  // bytes left in the current sub-block
    uint32_t bits; // pending bits
    int nbits;     // how many
    bool ended;

    bool nextbyte(int *c)
    {
        while (left == 0) {
            if (ended || !v.has(pos, 1)) return false;
            left = v.data[pos++];
            if (left == 0) {
                ended = true;
                return false;
            }
        }
        if (!v.has(pos, 1)) return false;
        *c = v.data[pos++];
        left--;
        return true;
    }
    // A code of `width` bits, or -1 at the end of the data.
    int code(int width)
    {
        while (nbits < width) {
            int c;
            if (!nextbyte(&c)) return -1;
            bits |= (uint32_t)c << nbits;
            nbits += 8;
        }
        int value = (int)(bits & ((1u << width) - 1));
        bits >>= width;
        nbits -= width;
        return value;
    }
};

// Places decoded pixels row by row, in the four interlace passes when asked.
struct tgifrows {
    uint8_t *picture;
    int sizex, sizey;
    bool interlaced;
    int x = 0, y = 0, pass = 0;
    bool full = false;

    void put(int c)
    {
        picture[(int64_t)y * sizex + x] = (uint8_t)c;
        if (++x < sizex) return;
        x = 0;
        if (!interlaced) {
            full = ++y >= sizey;
            return;
        }
        static const int first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        y += step[pass];
        while (y >= sizey && pass < 3)
            y = first[++pass];
        full = y >= sizey;
    }
};

// LZW from `pos` (the minimum code size byte) into the picture.
void gifdecrunch(const tview &v, int64_t pos, zu_tbitmap *b, bool interlaced)
{
    int mincode = v.u8(pos);
    if (!v.has(pos, 1) || mincode < 2 || mincode > 8) return;
    static_assert(sizeof(uint16_t) * 4096 < 65536, "tables on the stack");
    uint16_t prefix[4096];
    uint8_t suffix[4096];
    uint8_t stack[4097];
    int clear = 1 << mincode, end = clear + 1;
    for (int i = 0; i < clear; i++) {
        prefix[i] = 0;
        suffix[i] = (uint8_t)i;
    }
    tgifbits in{v, pos + 1, 0, 0, 0, false};
    tgifrows out{b->picture, b->sizex, b->sizey, interlaced};
    int width = mincode + 1, next = clear + 2, prev = -1, firstchar = 0;
    while (!out.full) {
        int code = in.code(width);
        if (code < 0 || code == end) break;
        if (code == clear) {
            width = mincode + 1;
            next = clear + 2;
            prev = -1;
            continue;
        }
        if (code > next || (code == next && prev < 0)) break;
        if (prev < 0) {
            // The first code after a clear is a root.
            if (code >= clear) break;
            firstchar = code;
            out.put(code);
            prev = code;
            continue;
        }
        int sp = 0, c = code;
        if (code == next) {
            stack[sp++] = (uint8_t)firstchar;
            c = prev;
        }
        while (c >= clear && sp < 4096) {
            stack[sp++] = suffix[c];
            c = prefix[c];
        }
        firstchar = c;
        stack[sp++] = (uint8_t)c;
        while (sp > 0 && !out.full)
            out.put(stack[--sp]);
        if (next < 4096) {
            prefix[next] = (uint16_t)prev;
            suffix[next] = (uint8_t)firstchar;
            next++;
            if (next == 1 << width && width < 12) width++;
        }
        prev = code;
    }
}

// A colour table of 2^((flags & 7) + 1) entries at `pos`; its end, or -1
// when the file is shorter.
int64_t readgiftable(const tview &v, int64_t pos, int flags, uint8_t table[768])
{
    int n = 3 << ((flags & 7) + 1);
    if (!v.has(pos, n)) return -1;
    memcpy(table, v.data + pos, (size_t)n);
    return pos + n;
}

} // namespace

zu_tbitmap *zu_bitmap_loadgif(const char *filename)
{
    tfilebytes file(filename);
    tview v = file.view();
    if (file.data == nullptr || !v.has(0, 13)) return nullptr;
    char signature[7] = {};
    memcpy(signature, v.data, 6);
    if (zu_str_cmpcase(signature, "GIF89A") != 0 && zu_str_cmpcase(signature, "GIF87A") != 0) return nullptr;
    uint8_t table[768] = {};
    int64_t pos = 13;
    int screenflags = v.u8(10);
    if ((screenflags & 0x80) != 0 && (pos = readgiftable(v, pos, screenflags, table)) < 0) return nullptr;
    // Extension blocks are walked by their sub-blocks, so their contents,
    // a 0x2C among them, are never taken for the image separator.
    for (;;) {
        if (!v.has(pos, 1)) return nullptr;
        int c = v.data[pos++];
        if (c == 0x2C) break;
        if (c == 0x3B) return nullptr;
        if (c != 0x21) continue; // stray bytes are passed over
        pos++;                   // the label
        for (;;) {
            if (!v.has(pos, 1)) return nullptr;
            int n = v.data[pos++];
            if (n == 0) break;
            pos += n;
        }
    }
    if (!v.has(pos, 9)) return nullptr;
    int sizex = v.le16(pos + 4), sizey = v.le16(pos + 6), flags = v.u8(pos + 8);
    pos += 9;
    if ((flags & 0x80) != 0 && (pos = readgiftable(v, pos, flags, table)) < 0) return nullptr;
    // One 12-bit code gives at most 4096 pixels.
    if (!plausible(sizex, sizey, 8, v.size - pos, 2731)) return nullptr;
    zu_tbitmap *b = newpicture(filename, sizex, sizey, 8);
    if (b == nullptr) return nullptr;
    for (int i = 0; i < 256; i++)
        setentry(b, i, table[3 * i], table[3 * i + 1], table[3 * i + 2]);
    zu_bitmap_updatepalette(b);
    gifdecrunch(v, pos, b, (flags & 0x40) != 0);
    return b;
}

// TGA ----------------------------------------------------------------------

namespace {

// Packets: bit 0x80 repeats one pixel (h & 0x7F) + 1 times, else h + 1
// pixels follow.
void tgadecrunch(const uint8_t *src, int64_t srcsize, uint8_t *dst, int64_t out, int pixel)
{
    int64_t s = 0, d = 0;
    while (d < out && s < srcsize) {
        int h = src[s++];
        int64_t count = (int64_t)((h & 0x7F) + 1) * pixel;
        if (count > out - d) count = out - d;
        if ((h & 0x80) != 0) {
            if (srcsize - s < pixel) break;
            for (int64_t k = 0; k < count; k++)
                dst[d + k] = src[s + k % pixel];
            s += pixel;
        } else {
            int64_t have = srcsize - s < count ? srcsize - s : count;
            memcpy(dst + d, src + s, (size_t)have);
            s += count;
            if (have < count) break;
        }
        d += count;
    }
}

// Row converters from file pixels to the picture's layout. The plain loops
// run over the whole row and the compiler turns them into 16-byte vector
// operations at baseline x86-64 (SSE2, no byte shuffle): the byte moves are
// written as shifts and masks, never as byte swaps the compiler would keep
// scalar, and the counters are unsigned, as with wrapping int arithmetic
// the compiler cannot tell how often a loop runs. Processors with AVX2 get
// the same loops 32 bytes wide and byte shuffles for the 24- and 32-bit
// orders; both give the same bytes.

// 16 bits A1R5G5B5 to RGB565: red and green up one bit, alpha dropped.
[[gnu::always_inline]] inline void looptga16(uint8_t *__restrict dst, const uint8_t *__restrict src, int n)
{
    for (size_t x = 0; x < (size_t)n; x++) {
        uint16_t w;
        memcpy(&w, src + 2 * x, 2);
        w = (uint16_t)((w >> 5) << 6 | (w & 0x1F));
        memcpy(dst + 2 * x, &w, 2);
    }
}

// 16 bits X1R5G5B5 to RGB565, the same move with the top bit shifted out.
[[gnu::always_inline]] inline void loopbmp16(uint8_t *__restrict dst, const uint8_t *__restrict src, int n)
{
    for (size_t x = 0; x < (size_t)n; x++) {
        uint16_t w;
        memcpy(&w, src + 2 * x, 2);
        w = (uint16_t)(((w << 1) & 0xFFC0) | (w & 0x1F));
        memcpy(dst + 2 * x, &w, 2);
    }
}

// Masks repeating every 3 bytes over 16 pixels: which output bytes take
// the byte two ahead (blue into red's place), their own (green) or the
// byte two behind (red into blue's place).
struct tswapmasks {
    uint8_t ahead[48], same[48], behind[48];
};
constexpr tswapmasks makeswapmasks()
{
    tswapmasks m{};
    for (int j = 0; j < 48; j++) {
        m.ahead[j] = j % 3 == 0 ? 0xFF : 0;
        m.same[j] = j % 3 == 1 ? 0xFF : 0;
        m.behind[j] = j % 3 == 2 ? 0xFF : 0;
    }
    return m;
}
constexpr tswapmasks swapmasks = makeswapmasks();

// 24 bits blue, green, red to red, green, blue. After the first pixel,
// blocks of 16 pixels can look two bytes either way inside the row.
void row24(uint8_t *__restrict dst, const uint8_t *__restrict src, int n)
{
    int64_t bytes = (int64_t)n * 3, i = 0;
    if (n > 17) {
        dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
        for (i = 3; i + 50 <= bytes; i += 48)
            for (int j = 0; j < 48; j++)
                dst[i + j] = (uint8_t)((src[i + j + 2] & swapmasks.ahead[j]) | (src[i + j] & swapmasks.same[j]) |
                                       (src[i + j - 2] & swapmasks.behind[j]));
    }
    for (; i < bytes; i += 3)
        dst[i] = src[i + 2], dst[i + 1] = src[i + 1], dst[i + 2] = src[i];
}

// 32 bits blue, green, red, alpha to alpha, red, green, blue: each pixel's
// two 16-bit halves change places and each half swaps its bytes.
[[gnu::always_inline]] inline void loop32(uint8_t *__restrict dst, const uint8_t *__restrict src, int n)
{
    for (size_t x = 0; x < 2 * (size_t)n; x += 2) {
        uint16_t low, high;
        memcpy(&low, src + 2 * x, 2);
        memcpy(&high, src + 2 * x + 2, 2);
        low = (uint16_t)(low << 8 | low >> 8);
        high = (uint16_t)(high << 8 | high >> 8);
        memcpy(dst + 2 * x, &high, 2);
        memcpy(dst + 2 * x + 2, &low, 2);
    }
}

void rowtga16(uint8_t *__restrict dst, const uint8_t *__restrict src, int n) { looptga16(dst, src, n); }
void rowbmp16(uint8_t *__restrict dst, const uint8_t *__restrict src, int n) { loopbmp16(dst, src, n); }
void row32(uint8_t *__restrict dst, const uint8_t *__restrict src, int n) { loop32(dst, src, n); }

#if defined(__x86_64__)

[[gnu::target("avx2")]] void widetga16(uint8_t *__restrict dst, const uint8_t *__restrict src, int n)
{
    looptga16(dst, src, n);
}

[[gnu::target("avx2")]] void widebmp16(uint8_t *__restrict dst, const uint8_t *__restrict src, int n)
{
    loopbmp16(dst, src, n);
}

// Eight pixels a step: the two 16-byte lanes take pixels 0-3 and 4-7 (a
// lane cannot shuffle across to the other), each lane turns its pixels
// round, and the 24 bytes are closed up. The 32-byte store runs 8 bytes
// past them, which the next step or the plain tail writes over, so the
// loop stops while 32 bytes of both rows remain.
[[gnu::target("avx2")]] void wide24(uint8_t *__restrict dst, const uint8_t *__restrict src, int n)
{
    const __m256i spread = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i turn =
        _mm256_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15, 2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12,
                         13, 14, 15);
    const __m256i close = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    size_t bytes = (size_t)n * 3, i = 0;
    for (; i + 32 <= bytes; i += 24) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i));
        v = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, spread), turn), close);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i), v);
    }
    for (; i < bytes; i += 3)
        dst[i] = src[i + 2], dst[i + 1] = src[i + 1], dst[i + 2] = src[i];
}

// Eight pixels a step, each one's four bytes reversed.
[[gnu::target("avx2")]] void wide32(uint8_t *__restrict dst, const uint8_t *__restrict src, int n)
{
    const __m256i reverse = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5,
                                             4, 11, 10, 9, 8, 15, 14, 13, 12);
    size_t x = 0;
    for (; x + 8 <= (size_t)n; x += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 4 * x));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 4 * x), _mm256_shuffle_epi8(v, reverse));
    }
    loop32(dst + 4 * x, src + 4 * x, (int)((size_t)n - x));
}

// Read once at load, as the memory manager reads its own.
const bool canwiden = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

#else

const bool canwiden = false;
void widetga16(uint8_t *dst, const uint8_t *src, int n) { rowtga16(dst, src, n); }
void widebmp16(uint8_t *dst, const uint8_t *src, int n) { rowbmp16(dst, src, n); }
void wide24(uint8_t *dst, const uint8_t *src, int n) { row24(dst, src, n); }
void wide32(uint8_t *dst, const uint8_t *src, int n) { row32(dst, src, n); }

#endif

bool widerows = canwiden;

// One row of TGA or BMP file pixels into the picture; 16-bit pixels differ
// between the two formats in their top bit.
void convertrow(uint8_t *dst, const uint8_t *src, int n, int depth, bool bmp)
{
    switch (depth) {
    case 8:
        memcpy(dst, src, (size_t)n);
        break;
    case 16:
        if (bmp)
            (widerows ? widebmp16 : rowbmp16)(dst, src, n);
        else
            (widerows ? widetga16 : rowtga16)(dst, src, n);
        break;
    case 24:
        (widerows ? wide24 : row24)(dst, src, n);
        break;
    default:
        (widerows ? wide32 : row32)(dst, src, n);
        break;
    }
}

// Plain file rows read a block at a time, up to 64 KiB of whole rows a
// read, each row converted from the block while it is still in the cache.
struct trowblock {
    int handle;
    int64_t rowbytes;
    int64_t capacity; // rows a block holds
    uint8_t *data;
    int64_t got = 0, count = 0, next = 0;
    trowblock(int file, int64_t offset, int64_t bytesperrow, int rows) : handle(file), rowbytes(bytesperrow)
    {
        capacity = 65536 / rowbytes;
        if (capacity < 1) capacity = 1;
        if (capacity > rows) capacity = rows;
        data = static_cast<uint8_t *>(zu_mem_alloc((int)(capacity * rowbytes)));
        zu_file_seek(handle, (int)offset, 0);
    }
    ~trowblock() { zu_mem_dealloc(data); }
    trowblock(const trowblock &) = delete;
    trowblock &operator=(const trowblock &) = delete;
    // The next row and how many of its bytes the file held (0 past the
    // end); `left` rows are still wanted, this one included.
    uint8_t *row(int64_t left, int64_t *have)
    {
        if (next == count) {
            count = left < capacity ? left : capacity;
            got = zu_file_read(handle, data, (int)(count * rowbytes));
            next = 0;
        }
        int64_t at = next * rowbytes, rest = got - at;
        *have = rest <= 0 ? 0 : rest < rowbytes ? rest : rowbytes;
        return data + rowbytes * next++;
    }
};

} // namespace

zu_tbitmap *zu_bitmap_loadtga(const char *filename)
{
    topenfile file(filename);
    uint8_t head[18];
    if (file.handle < 0 || file.size < 18 || !file.read(0, head, 18)) return nullptr;
    tview v = {head, 18};
    int idlength = v.u8(0), type = v.u8(2);
    int maplength = v.le16(5), mapentry = v.u8(7);
    int sizex = v.le16(12), sizey = v.le16(14), depth = v.u8(16), descriptor = v.u8(17);
    if (type != 1 && type != 2 && type != 9 && type != 10) return nullptr;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return nullptr;
    int64_t pos = 18 + idlength;
    int64_t mapbytes = (int64_t)maplength * mapentry / 8;
    if (pos + mapbytes > file.size) return nullptr;
    int64_t map = pos;
    pos += mapbytes;
    bool runs = type == 9 || type == 10;
    int pixel = depth / 8;
    int64_t stored = file.size - pos;
    // A packet of 1 + pixel bytes gives at most 128 pixels.
    if (!plausible(sizex, sizey, depth, stored, runs ? 128 : 1)) return nullptr;
    zu_tbitmap *b = unclearedpicture(filename, sizex, sizey, depth);
    if (b == nullptr) return nullptr;
    if (mapbytes >= 1) {
        // Only the first 256 entries are kept.
        uint8_t entries[768];
        int64_t kept = mapbytes < 768 ? mapbytes : 768;
        if (!file.read(map, entries, kept)) kept = 0;
        clearpalette(b);
        for (int i = 0; i < 256 && 3 * i + 3 <= kept; i++)
            setentry(b, i, entries[3 * i + 2], entries[3 * i + 1], entries[3 * i]);
        zu_bitmap_updatepalette(b);
    }
    int64_t rowbytes = (int64_t)sizex * pixel;
    // Origin at the bottom unless the descriptor says top.
    auto target = [&](int row) { return b->picture + ((descriptor & 0x20) != 0 ? row : sizey - 1 - row) * rowbytes; };
    if (runs) {
        int64_t all = rowbytes * sizey;
        uint8_t *packed = static_cast<uint8_t *>(zu_mem_alloc((int)(stored > 0 ? stored : 1)));
        uint8_t *plain = static_cast<uint8_t *>(zu_mem_clearalloc((int)all));
        if (stored > 0 && file.read(pos, packed, stored)) tgadecrunch(packed, stored, plain, all, pixel);
        for (int y = 0; y < sizey; y++)
            convertrow(target(y), plain + y * rowbytes, sizex, depth, false);
        zu_mem_dealloc(plain);
        zu_mem_dealloc(packed);
        return b;
    }
    // Plain rows in file order; data that ends early reads as zero bytes
    // to the end of its row, and the rows after it are zero.
    trowblock rows(file.handle, pos, rowbytes, sizey);
    int y = 0;
    for (; y < sizey; y++) {
        int64_t have;
        uint8_t *row = rows.row(sizey - y, &have);
        if (have == 0) break;
        if (have < rowbytes) memset(row + have, 0, (size_t)(rowbytes - have));
        convertrow(target(y), row, sizex, depth, false);
    }
    for (; y < sizey; y++)
        memset(target(y), 0, (size_t)rowbytes);
    return b;
}

// BMP ----------------------------------------------------------------------

zu_tbitmap *zu_bitmap_loadbmp(const char *filename)
{
    topenfile file(filename);
    uint8_t head[54];
    if (file.handle < 0 || file.size < 54 || !file.read(0, head, 54)) return nullptr;
    tview v = {head, 54};
    if (v.le16(0) != 0x4D42) return nullptr;
    uint32_t offset = v.le32(10), header = v.le32(14);
    int32_t sizex = (int32_t)v.le32(18), sizey = (int32_t)v.le32(22);
    int bits = v.le16(28);
    uint32_t compression = v.le32(30), colours = v.le32(46);
    if ((bits != 8 && bits != 16 && bits != 24) || compression != 0) return nullptr;
    if (sizex <= 0 || sizey <= 0 || header < 40 || 14 + (int64_t)header > file.size) return nullptr;
    // The palette follows the information header; writers that keep only
    // the colours they use say so in the colour count, and the rows start
    // at the data offset wherever the palette ends.
    int64_t pos = 14 + (int64_t)header;
    int entries = bits == 8 ? (colours >= 1 && colours <= 256 ? (int)colours : 256) : 0;
    if (pos + 4 * entries > file.size) return nullptr;
    int64_t palette = pos;
    pos += 4 * entries;
    if (offset >= (uint32_t)pos && offset <= (uint64_t)file.size) pos = offset;
    int pixel = bits / 8;
    int64_t rowbytes = ((int64_t)sizex * pixel + 3) & ~(int64_t)3;
    if (!plausible(rowbytes, sizey, 8, file.size - pos, 1)) return nullptr;
    zu_tbitmap *b = unclearedpicture(filename, sizex, sizey, bits);
    if (b == nullptr) return nullptr;
    if (bits == 8) {
        uint8_t quads[1024];
        clearpalette(b);
        if (file.read(palette, quads, 4 * entries))
            for (int i = 0; i < entries; i++)
                setentry(b, i, quads[4 * i + 2], quads[4 * i + 1], quads[4 * i]);
        zu_bitmap_updatepalette(b);
    }
    // Bottom row first, in file order; a row the file does not reach whole
    // keeps the pixels it has, zero after them, and the rows above it are
    // zero.
    int64_t picturerow = (int64_t)sizex * pixel;
    trowblock rows(file.handle, pos, rowbytes, sizey);
    int r = 0;
    for (; r < sizey; r++) {
        int64_t have;
        uint8_t *row = rows.row(sizey - r, &have);
        int64_t n = have / pixel < sizex ? have / pixel : sizex;
        if (n <= 0) break;
        uint8_t *dst = b->picture + (sizey - 1 - r) * picturerow;
        convertrow(dst, row, (int)n, bits, true);
        memset(dst + n * pixel, 0, (size_t)(picturerow - n * pixel));
        if (have < rowbytes) {
            r++;
            break;
        }
    }
    memset(b->picture, 0, (size_t)((sizey - r) * picturerow));
    return b;
}

int zu_bitmap_setwiderows(int on)
{
    int was = widerows ? 1 : 0;
    widerows = on != 0 && canwiden;
    return was;
}

// Writers ------------------------------------------------------------------

namespace {

// The picture as plain pixels of a depth, in a copy the caller frees.
zu_tbitmap *plaincopy(zu_tbitmap *bitmap, int bitpixel)
{
    zu_tbitmap *b = zu_bitmap_copy(bitmap);
    if (b == nullptr) return nullptr;
    zu_bitmap_crunch(b, 0);
    if (b->bitpixel != bitpixel) zu_bitmap_convert(b, bitpixel);
    if (!zu_bitmap_isplain(b) || b->bitpixel != bitpixel) {
        zu_bitmap_free(b);
        return nullptr;
    }
    return b;
}

// LZW codes packed least significant bit first into 254-byte sub-blocks.
struct tgifout {
    uint8_t *data = nullptr;
    int64_t n = 0;
    uint32_t bits = 0;
    int nbits = 0;
    uint8_t block[254] = {};
    int blockn = 0;

    void byte(int c) { data[n++] = (uint8_t)c; }
    void flushblock()
    {
        if (blockn == 0) return;
        byte(blockn);
        memcpy(data + n, block, (size_t)blockn);
        n += blockn;
        blockn = 0;
    }
    void put(int c)
    {
        block[blockn++] = (uint8_t)c;
        if (blockn == 254) flushblock();
    }
    void code(int value, int width)
    {
        bits |= (uint32_t)value << nbits;
        nbits += width;
        while (nbits >= 8) {
            put((int)(bits & 0xFF));
            bits >>= 8;
            nbits -= 8;
        }
    }
    void finish()
    {
        if (nbits > 0) put((int)(bits & 0xFF));
        bits = 0;
        nbits = 0;
        flushblock();
        byte(0);
    }
};

constexpr int gifhash = 5003;

void gifcrunch(const uint8_t *pixels, int64_t count, tgifout *out)
{
    int32_t *hashcode = static_cast<int32_t *>(zu_mem_alloc(gifhash * 4));
    uint16_t *hashentry = static_cast<uint16_t *>(zu_mem_alloc(gifhash * 2));
    for (int i = 0; i < gifhash; i++)
        hashcode[i] = -1;
    const int clear = 256, end = 257;
    int width = 9, freecode = 258;
    // Grows the width once the next free code no longer fits it.
    auto emit = [&](int value) {
        out->code(value, width);
        if (freecode > (1 << width) - 1 && width < 12) width++;
    };
    emit(clear);
    int prefix = pixels[0];
    for (int64_t k = 1; k < count; k++) {
        int c = pixels[k];
        int32_t key = (c << 12) + prefix;
        int i = (c << 4) ^ prefix;
        bool found = false;
        if (hashcode[i] == key) {
            found = true;
        } else if (hashcode[i] >= 0) {
            int step = i == 0 ? 1 : gifhash - i;
            do {
                i -= step;
                if (i < 0) i += gifhash;
                if (hashcode[i] == key) {
                    found = true;
                    break;
                }
            } while (hashcode[i] >= 0);
        }
        if (found) {
            prefix = hashentry[i];
            continue;
        }
        emit(prefix);
        prefix = c;
        if (freecode < 4096) {
            hashentry[i] = (uint16_t)freecode++;
            hashcode[i] = key;
        } else {
            // Table full: a clear at the current width, then 9 bits again.
            for (int h = 0; h < gifhash; h++)
                hashcode[h] = -1;
            out->code(clear, width);
            freecode = 258;
            width = 9;
        }
    }
    emit(prefix);
    emit(end);
    out->finish();
    zu_mem_dealloc(hashentry);
    zu_mem_dealloc(hashcode);
}

void putle16(uint8_t *p, int v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

} // namespace

void zu_bitmap_savegif(zu_tbitmap *bitmap, const char *filename)
{
    if (bitmap == nullptr) return;
    zu_tbitmap *b = plaincopy(bitmap, 8);
    if (b == nullptr) return;
    int64_t count = (int64_t)b->sizex * b->sizey;
    // One code of at most 12 bits per pixel plus the clears and the end,
    // a length byte per 254 bytes, the header, table and trailer.
    int64_t codes = count + count / 3840 + 4;
    int64_t bytes = codes * 12 / 8 + 2;
    int64_t bound = 13 + 768 + 10 + 1 + bytes + bytes / 254 + 4;
    if (bound > INT32_MAX || b->sizex > 65535 || b->sizey > 65535) {
        zu_bitmap_free(b);
        return;
    }
    uint8_t *data = static_cast<uint8_t *>(zu_mem_alloc((int)bound));
    tgifout out;
    out.data = data;
    memcpy(data, "GIF87a", 6);
    putle16(data + 6, b->sizex);
    putle16(data + 8, b->sizey);
    data[10] = 0xF7, data[11] = 0, data[12] = 0;
    out.n = 13;
    for (int i = 0; i < 256; i++) {
        const tpaletteentry &e = b->palette->entries[i];
        out.byte(e.red), out.byte(e.green), out.byte(e.blue);
    }
    out.byte(0x2C);
    out.byte(0), out.byte(0), out.byte(0), out.byte(0);
    putle16(data + out.n, b->sizex);
    putle16(data + out.n + 2, b->sizey);
    out.n += 4;
    out.byte(0);
    out.byte(8);
    gifcrunch(b->picture, count, &out);
    out.byte(0x3B);
    zu_file_safewrite(filename, data, (int)out.n);
    zu_mem_dealloc(data);
    zu_bitmap_free(b);
}

void zu_bitmap_savetga(zu_tbitmap *bitmap, const char *filename)
{
    if (bitmap == nullptr) return;
    zu_tbitmap *b = plaincopy(bitmap, 32);
    if (b == nullptr) return;
    int64_t pixels = (int64_t)b->sizex * b->sizey;
    if (18 + pixels * 4 > INT32_MAX || b->sizex > 65535 || b->sizey > 65535) {
        zu_bitmap_free(b);
        return;
    }
    int n = (int)(18 + pixels * 4);
    uint8_t *data = static_cast<uint8_t *>(zu_mem_clearalloc(n));
    data[2] = 2;
    data[7] = 2;
    putle16(data + 12, b->sizex);
    putle16(data + 14, b->sizey);
    data[16] = 32;
    data[17] = 0x20;
    // Held as alpha, red, green, blue; stored blue, green, red, alpha.
    for (int64_t i = 0; i < pixels; i++) {
        const uint8_t *s = b->picture + 4 * i;
        uint8_t *d = data + 18 + 4 * i;
        d[0] = s[3], d[1] = s[2], d[2] = s[1], d[3] = s[0];
    }
    zu_file_safewrite(filename, data, n);
    zu_mem_dealloc(data);
    zu_bitmap_free(b);
}

// DDS ----------------------------------------------------------------------

namespace {

bool samecode(const tview &v, int64_t at, const char *text)
{
    char code[5] = {};
    if (v.has(at, 4)) memcpy(code, v.data + at, 4);
    return zu_str_cmpcase(code, text) == 0;
}

} // namespace

zu_tbitmap *zu_bitmap_loaddds(const char *filename)
{
    tfilebytes file(filename);
    tview v = file.view();
    // The magic, then the 124-byte header with its 32-byte pixel format.
    const int header = 128;
    if (file.data == nullptr || !v.has(0, header) || !samecode(v, 0, "dds ") || v.le32(4) != 124 || v.le32(76) != 32)
        return nullptr;
    uint32_t height = v.le32(12), width = v.le32(16);
    int mode = samecode(v, 84, "DXT1") ? 0 : samecode(v, 84, "DXT3") ? 1 : samecode(v, 84, "DXT5") ? 2 : -1;
    if (mode < 0 || width < 1 || height < 1 || width > 65535 || height > 65535) return nullptr;
    // Blocks of 4 x 4 pixels, the partial ones at the right and bottom
    // edges included: 8 bytes each for DXT1, 16 for the others.
    int64_t blocks = ((int64_t)width + 3) / 4 * (((int64_t)height + 3) / 4);
    if (!v.has(header, blocks * (mode == 0 ? 8 : 16))) return nullptr;
    zu_tbitmap *b = zu_bitmap_create("zutc", (int)width, (int)height, mode == 0 ? 24 : 32);
    if (b == nullptr) return nullptr;
    // The decoder writes through the channel mask: all four here.
    int flag = zu_bitmap_getglobalflag();
    zu_bitmap_setglobalflag(zu_globalbitmap_flagdrawalpha | zu_globalbitmap_flagdrawred |
                            zu_globalbitmap_flagdrawgreen | zu_globalbitmap_flagdrawblue);
    zu_bitmap_convertfromzutc(b, v.data + header, mode);
    zu_bitmap_setglobalflag(flag);
    return b;
}
