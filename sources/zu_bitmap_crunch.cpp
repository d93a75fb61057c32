// Velkoran Zu pictures: compression levels, the alpha test and the codec
// data sizes.
#include "zu_bitmap.h"

#include "zu_crunch.h"
#include "zu_mem.h"

#include <climits>
#include <cstring>

namespace {

// Bytes a packer may need for n input bytes, when an int can count them.
bool packable(int64_t n) { return n > 0 && 2 * n + 65536 <= INT32_MAX; }

// The packed bytes in a buffer of exactly their size.
uint8_t *shrink(uint8_t *buffer, int size)
{
    // At least one byte is requested, so a packed size of 0 never reaches zu_mem_realloc as a zero
    // request.
    return static_cast<uint8_t *>(zu_mem_realloc(buffer, size < 1 ? 1 : size));
}

// Levels 1 to 5. Unpacking first lets a picture at one level move to another. An early return
// leaves the picture as zu_bitmap_decrunch left it, so it may end up plain rather than at its old
// level.
void packmethod(zu_tbitmap *b, int level)
{
    zu_bitmap_decrunch(b);
    if (!zu_bitmap_isplain(b)) return;
    int n = zu_bitmap_calculatepixelsize(b->sizex, b->sizey, b->bitpixel);
    if (!packable(n)) return;
    uint8_t *out = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(n)));
    // size goes in as the plain byte count and comes back as the packed one, which b->size must
    // then hold for unpacking.
    int size = n;
    zu_crunch_pack(b->picture, nullptr, out, 0, &size, level);
    zu_mem_dealloc(b->picture);
    b->picture = shrink(out, size);
    b->size = size;
    b->crunch = level;
}

// Levels 9 and 10 pack 16-bit pixels only, so a picture of another depth is converted first and
// stays at 16 bits after unpacking.
void packframe(zu_tbitmap *b, int level)
{
    zu_bitmap_decrunch(b);
    zu_bitmap_convert(b, 16);
    if (!zu_bitmap_isplain(b) || b->bitpixel != 16) return;
    int n = zu_bitmap_calculatepixelsize(b->sizex, b->sizey, 16);
    if (!packable(n)) return;
    uint8_t *out = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(n)));
    // The frame packers work against a previous frame. A zeroed one makes the picture stand alone,
    // and unpackframe must supply the same zeros.
    uint8_t *previous = static_cast<uint8_t *>(zu_mem_clearalloc(n));
    int size = n;
    if (level == 9)
        zu_crunch_pack9(b->picture, previous, out, b->sizex, b->sizey, &size, ptr_tglobalbitmap.quantization);
    else
        zu_crunch_pack10(b->picture, previous, out, b->sizex, b->sizey, &size, ptr_tglobalbitmap.quantization);
    zu_mem_dealloc(previous);
    zu_mem_dealloc(b->picture);
    b->picture = shrink(out, size);
    b->size = size;
    b->crunch = level;
}

// The plain buffer is cleared first, so whatever stored data that ends
// early or is damaged does not give stays zero.
void unpackmethod(zu_tbitmap *b)
{
    int n = zu_bitmap_calculatepixelsize(b->sizex, b->sizey, b->bitpixel);
    // Returning here leaves crunch set, so callers have to check that the picture really became
    // plain.
    if (n < 1 || b->sizex < 1 || b->sizey < 1) return;
    uint8_t *out = static_cast<uint8_t *>(zu_mem_clearalloc(n));
    // The unpacker gets the addresses of copies, because b->picture itself is still needed for the
    // dealloc below.
    uint8_t *src = b->picture, *dst = out;
    if (src != nullptr) zu_crunch_unpack(&src, &dst, n, b->crunch, b->size);
    zu_mem_dealloc(b->picture);
    b->picture = out;
    b->size = n;
    b->crunch = 0;
}

// The depth is fixed at 16 here because packframe stores nothing else. The quantization is not
// needed again: it is passed only when packing.
void unpackframe(zu_tbitmap *b)
{
    int n = zu_bitmap_calculatepixelsize(b->sizex, b->sizey, 16);
    if (n < 1 || b->sizex < 1 || b->sizey < 1) return;
    uint8_t *out = static_cast<uint8_t *>(zu_mem_clearalloc(n));
    uint8_t *previous = static_cast<uint8_t *>(zu_mem_clearalloc(n));
    uint8_t *src = b->picture, *dst = out;
    if (src != nullptr && b->crunch == 9)
        zu_crunch_unpack9(&src, previous, &dst, b->sizex, b->sizey, n, b->size);
    else if (src != nullptr && packable(n))
        zu_crunch_unpack10(&src, previous, &dst, b->sizex, b->sizey, n, b->size);
    zu_mem_dealloc(previous);
    zu_mem_dealloc(b->picture);
    b->picture = out;
    b->size = n;
    b->bitpixel = 16;
    b->crunch = 0;
}

// Blocks of side b across v pixels.
int blocks(int v, int b)
{
    // Each case rounds up without adding to v first, which could overflow near the int limit. For
    // v = 9 the results are 9, 5, 3 and 2 blocks for sides 1, 2, 4 and 8.
    switch (b) {
    case 1:
        return v;
    case 2:
        return (v >> 1) + (v & 1);
    case 4:
        return ((v - 1) >> 2) + 1;
    default:
        return ((v - 1) >> 3) + 1;
    }
}

// Levels 6 to 8: the codec's bytes packed with method 5. The alpha test
// and the size come before any pixel is read.
void packcodec(zu_tbitmap *b, int level)
{
    // Level 8 needs no alpha answer yet, since its size does not depend on alpha and the converter
    // reports it. For levels 6 and 7 the answer sets the buffer size, so it must agree with what
    // the converter writes.
    int alpha = level == 8 ? 0 : zu_bitmap_isalphapresent(b);
    int n = level == 6   ? zu_bitmap_getzutcsize(b, alpha ? 2 : 0)
            : level == 7 ? zu_bitmap_getdctsize(b)
                         : zu_bitmap_getvqsize(b, 2);
    // Sizes that were saturated to INT32_MAX fail this test, as does a size of 0.
    if (!packable(n)) return;
    uint8_t *codec = static_cast<uint8_t *>(zu_mem_clearalloc(n));
    if (level == 6)
        alpha = zu_bitmap_converttozutc(b, codec, alpha ? 2 : 0) != 0;
    else if (level == 7)
        alpha = zu_bitmap_converttodct(b, codec);
    else
        alpha = zu_bitmap_converttovq(b, 2, codec);
    if (!zu_bitmap_isplain(b)) { // no pixels to code
        zu_mem_dealloc(codec);
        return;
    }
    uint8_t *out = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(n)));
    int size = n;
    // The method is always 5, whatever the level. unpackcodec passes the same 5, and crunch
    // records only which codec lies underneath.
    zu_crunch_pack(codec, nullptr, out, 0, &size, 5);
    zu_mem_dealloc(codec);
    zu_mem_dealloc(b->picture);
    b->picture = shrink(out, size);
    b->size = size;
    // The depth doubles as the record of whether alpha was coded. unpackcodec and
    // zu_bitmap_isalphapresent both read it back.
    b->bitpixel = alpha ? 32 : 24;
    b->crunch = level;
}

// The codec's bytes are unpacked no further than the stored ones (a short
// or damaged store leaves the rest zero) and decoded into a cleared buffer
// with every channel written whatever the channel-write mask says.
void unpackcodec(zu_tbitmap *b)
{
    // Level and alpha are taken now because crunch and bitpixel are overwritten before the decoder
    // runs.
    int level = b->crunch;
    bool alpha = b->bitpixel != 24;
    int64_t n, depth = level == 8 ? b->bitpixel : alpha ? 32 : 24;
    if (level == 6)
        n = (int64_t)blocks(b->sizex, 4) * blocks(b->sizey, 4) * (alpha ? 16 : 8);
    else if (level == 7)
        n = (int64_t)blocks(b->sizex, 8) * blocks(b->sizey, 8) * (alpha ? 128 : 96);
    else
        n = zu_bitmap_getvqsize(b, 2);
    int m = zu_bitmap_calculatepixelsize(b->sizex, b->sizey, (int)depth);
    if (m < 1 || b->sizex < 1 || b->sizey < 1 || !packable(n)) return;
    uint8_t *codec = static_cast<uint8_t *>(zu_mem_clearalloc((int)n));
    uint8_t *src = b->picture, *dst = codec;
    if (src != nullptr) zu_crunch_unpack(&src, &dst, (int)n, 5, b->size);
    zu_mem_dealloc(b->picture);
    // The decoders write into b itself, so it has to be a plain picture of the final depth before
    // they are called.
    b->picture = static_cast<uint8_t *>(zu_mem_clearalloc(m));
    b->size = m;
    b->bitpixel = (int)depth;
    b->crunch = 0;
    // flag is shared global state, so the caller's value is kept and put back after decoding.
    int flag = ptr_tglobalbitmap.flag;
    ptr_tglobalbitmap.flag = flag | 15;
    if (level == 6)
        zu_bitmap_convertfromzutc(b, codec, alpha ? 2 : 0);
    else if (level == 7)
        zu_bitmap_convertfromdct(b, codec, alpha ? 1 : 0);
    else
        zu_bitmap_convertfromvq(b, codec);
    ptr_tglobalbitmap.flag = flag;
    zu_mem_dealloc(codec);
}

// Pixel alpha rule: partial alpha, or both clear and opaque pixels.
int pixelalpha(const zu_tbitmap *b)
{
    size_t n = (size_t)b->sizex * (size_t)b->sizey;
    bool clear = false, opaque = false;
    for (size_t i = 0; i < n; i++) {
        int a;
        if (b->bitpixel == 12) {
            // At 12 bits the alpha is the high nibble of the pixel's second byte. 15 becomes 255
            // to share the opaque test below, while 1 to 14 count as partial.
            a = b->picture[2 * i + 1] >> 4;
            if (a == 15) a = 255;
        } else {
            a = b->picture[4 * i];
        }
        if (a == 0)
            clear = true;
        else if (a == 255)
            opaque = true;
        else
            return 1;
        if (clear && opaque) return 1;
    }
    // A picture that is clear throughout gives 0, just like an opaque one.
    return 0;
}

// Keeps a 64-bit size within int. A 100000 x 100000 picture has 12500 x 12500 DCT blocks,
// 15000000000 bytes at 96 each, and yields INT32_MAX.
int saturate(int64_t n) { return n > INT32_MAX ? INT32_MAX : n < 0 ? 0 : (int)n; }

} // namespace

void zu_bitmap_crunch(zu_tbitmap *bitmap, int crunchnumber)
{
    if (bitmap == nullptr || crunchnumber < 0 || crunchnumber > 10) return;
    if (crunchnumber == 0) {
        zu_bitmap_decrunch(bitmap);
        return;
    }
    // Asking for the current level does nothing, so a changed quantization does not repack a
    // picture already at level 9 or 10.
    if (bitmap->crunch == crunchnumber) return;
    if (crunchnumber <= 5)
        packmethod(bitmap, crunchnumber);
    else if (crunchnumber >= 9)
        packframe(bitmap, crunchnumber);
    else
        packcodec(bitmap, crunchnumber);
}

void zu_bitmap_decrunch(zu_tbitmap *bitmap)
{
    if (bitmap == nullptr || bitmap->crunch < 1 || bitmap->crunch > 10) return;
    if (bitmap->crunch <= 5)
        unpackmethod(bitmap);
    else if (bitmap->crunch >= 9)
        unpackframe(bitmap);
    else
        unpackcodec(bitmap);
}

// Levels 6 and 7 answer from the stored depth without decoding. At 12 or 32 bits the other levels
// need real pixels, so the question may leave the picture unpacked.
int zu_bitmap_isalphapresent(zu_tbitmap *bitmap)
{
    if (bitmap == nullptr) return 0;
    int c = bitmap->crunch;
    if (c == 6 || c == 7) return bitmap->bitpixel == 32 ? 1 : 0;
    if (bitmap->bitpixel == 8) return bitmap->palette == nullptr ? 0 : zu_bitmap_palettealpha(bitmap->palette);
    if (bitmap->bitpixel != 12 && bitmap->bitpixel != 32) return 0;
    if (!zu_bitmap_unpacked(bitmap)) {
        // Still coded (data that cannot be decoded): the depth says whether
        // it was coded with alpha.
        return bitmap->crunch == 8 && bitmap->bitpixel == 32 ? 1 : 0;
    }
    return pixelalpha(bitmap);
}

// Mode 0 takes 8 bytes per 4 x 4 block, modes 1 and 2 take 16, and -1 chooses by the alpha test. A
// 20 x 10 picture has 5 x 3 blocks, so 120 or 240 bytes.
int zu_bitmap_getzutcsize(zu_tbitmap *bitmap, int mode)
{
    if (mode == -1) mode = zu_bitmap_isalphapresent(bitmap) ? 2 : 0;
    if (mode < 0 || mode > 2) return 0;
    int64_t n = (int64_t)blocks(zu_bitmap_getsizex(bitmap), 4) * blocks(zu_bitmap_getsizey(bitmap), 4);
    return saturate(n * (mode == 0 ? 8 : 16));
}

int zu_bitmap_getdctsize(zu_tbitmap *bitmap)
{
    // 32 bytes for each of four or three planes, matching what zu_bitmap_converttodct writes per
    // block.
    int per = zu_bitmap_isalphapresent(bitmap) ? 128 : 96;
    int64_t n = (int64_t)blocks(zu_bitmap_getsizex(bitmap), 8) * blocks(zu_bitmap_getsizey(bitmap), 8);
    return saturate(n * per);
}

int zu_bitmap_getvqsize(zu_tbitmap *bitmap, int blocksize)
{
    if (blocksize != 1 && blocksize != 2 && blocksize != 4) return 0;
    int64_t n = (int64_t)blocks(zu_bitmap_getsizex(bitmap), blocksize) * blocks(zu_bitmap_getsizey(bitmap), blocksize);
    // A fixed part plus one byte per block. With blocksize 2, a 20 x 10 picture needs 2048 + 50 =
    // 2098 bytes.
    return saturate(512 * blocksize * blocksize + n);
}

int zu_bitmap_getquantization(void) { return ptr_tglobalbitmap.quantization; }

void zu_bitmap_setquantization(int quantization)
{
    // Clamped to 0 to 64. The value takes effect at the next pack to level 9 or 10.
    ptr_tglobalbitmap.quantization = quantization < 0 ? 0 : quantization > 64 ? 64 : quantization;
}
