// Velkoran Zu pictures: record, palette, plain pictures.
#include "zu_bitmap.h"

#include "zu_mem.h"

#include <cstring>

namespace {

void defaultpalette(tpalette *p)
{
    for (int i = 0; i < 256; i++) {
        tpaletteentry &e = p->entries[i];
        e.alpha = 0;
        e.red = (uint8_t)((i >> 5) * 255 / 7);
        e.green = (uint8_t)(((i >> 3) & 3) * 85);
        e.blue = (uint8_t)((i & 7) * 255 / 7);
        p->shadow[i] = (uint16_t)(((e.red & 0xF8) << 8) | ((e.green & 0xFC) << 3) | (e.blue >> 3));
    }
}

// The name without directory and extension.
void filename(char *out, const char *path)
{
    const char *start = path;
    for (const char *p = path; *p != 0; p++)
        if (*p == '/' || *p == '\\' || *p == ':') start = p + 1;
    size_t n = strnlen(start, 511);
    const char *dot = static_cast<const char *>(memchr(start, '.', n));
    if (dot != nullptr) {
        const char *last = dot;
        while ((dot = static_cast<const char *>(memchr(dot + 1, '.', n - (size_t)(dot + 1 - start)))) != nullptr)
            last = dot;
        n = (size_t)(last - start);
    }
    memcpy(out, start, n);
    out[n] = 0;
}

} // namespace

int zu_bitmap_calculatepixelsize(int sizex, int sizey, int bitpixel)
{
    int bytes = bitpixel == 8 ? 1 : bitpixel == 12 || bitpixel == 16 ? 2 : bitpixel == 24 ? 3 : bitpixel == 32 ? 4 : 0;
    return sizex * sizey * bytes;
}

zu_tbitmap *zu_bitmap_create(const char *name, int sizex, int sizey, int bitpixel)
{
    int bits = bitpixel <= 8 ? 8 : bitpixel <= 12 ? 12 : bitpixel <= 16 ? 16 : bitpixel <= 24 ? 24 : 32;
    zu_tbitmap *b = static_cast<zu_tbitmap *>(zu_mem_clearalloc((int)sizeof(zu_tbitmap)));
    filename(b->name, name == nullptr ? "" : name);
    b->sizex = sizex < 1 ? 1 : sizex;
    b->sizey = sizey < 1 ? 1 : sizey;
    b->bitpixel = bits;
    b->crunch = 0;
    b->size = zu_bitmap_calculatepixelsize(b->sizex, b->sizey, bits);
    b->palette = static_cast<tpalette *>(zu_mem_clearalloc((int)sizeof(tpalette)));
    b->picture = static_cast<uint8_t *>(zu_mem_clearalloc(b->size));
    defaultpalette(b->palette);
    return b;
}

void zu_bitmap_free(zu_tbitmap *bitmap)
{
    if (bitmap == nullptr) return;
    if (bitmap->parentclass != nullptr && bitmap->deleteparentclass != nullptr)
        bitmap->deleteparentclass(bitmap->parentclass);
    zu_mem_dealloc(bitmap->picture);
    zu_mem_dealloc(bitmap->palette);
    zu_mem_dealloc(bitmap);
}

// Compression levels come with the picture codecs: until then every
// picture stays at the level it has (a plain one asked for level 0 is
// already there).
void zu_bitmap_crunch(zu_tbitmap *, int) {}

int zu_bitmap_getsizex(const zu_tbitmap *bitmap) { return bitmap == nullptr ? 0 : bitmap->sizex; }
int zu_bitmap_getsizey(const zu_tbitmap *bitmap) { return bitmap == nullptr ? 0 : bitmap->sizey; }
int zu_bitmap_getbitpixel(const zu_tbitmap *bitmap) { return bitmap == nullptr ? 0 : bitmap->bitpixel; }
int zu_bitmap_getcrunch(const zu_tbitmap *bitmap) { return bitmap == nullptr ? 0 : bitmap->crunch; }
int zu_bitmap_getsize(const zu_tbitmap *bitmap) { return bitmap == nullptr ? 0 : bitmap->size; }
void *zu_bitmap_getpicture(const zu_tbitmap *bitmap) { return bitmap == nullptr ? nullptr : bitmap->picture; }

// Coordinates are clamped into the picture; a depth without a reader
// leaves the outputs as they were.
void zu_bitmap_getpixel(zu_tbitmap *bitmap, int x, int y, int *alpha, int *red, int *green, int *blue)
{
    if (bitmap == nullptr) return;
    if (x >= bitmap->sizex) x = bitmap->sizex - 1;
    if (x < 0) x = 0;
    if (y >= bitmap->sizey) y = bitmap->sizey - 1;
    if (y < 0) y = 0;
    zu_bitmap_crunch(bitmap, 0);
    if (bitmap->crunch != 0) return; // still packed: no pixels to read
    int i = y * bitmap->sizex + x;
    const uint8_t *p = bitmap->picture;
    switch (bitmap->bitpixel) {
    case 8: {
        const tpaletteentry &e = bitmap->palette->entries[p[i]];
        *alpha = e.alpha;
        *red = e.red;
        *green = e.green;
        *blue = e.blue;
        break;
    }
    case 12: {
        int v = p[2 * i] | p[2 * i + 1] << 8;
        *alpha = (v >> 8) & 0xF0;
        *red = (v >> 4) & 0xF0;
        *green = v & 0xF0;
        *blue = (v << 4) & 0xF0;
        break;
    }
    case 16: {
        int v = p[2 * i] | p[2 * i + 1] << 8;
        *alpha = 255;
        *red = (v >> 8) & 0xF8;
        *green = (v >> 3) & 0xFC;
        *blue = (v << 3) & 0xF8;
        break;
    }
    case 24:
        *alpha = 255;
        *red = p[3 * i];
        *green = p[3 * i + 1];
        *blue = p[3 * i + 2];
        break;
    case 32:
        *alpha = p[4 * i];
        *red = p[4 * i + 1];
        *green = p[4 * i + 2];
        *blue = p[4 * i + 3];
        break;
    default:
        break;
    }
}

// Between 16, 24 and 32 bits: narrowing keeps the top bits, widening
// shifts left with zero low bits, 16 and 24 bits read as opaque. Other
// depths wait for the colour reducers.
void zu_bitmap_convert(zu_tbitmap *bitmap, int bitpixel)
{
    if (bitmap == nullptr || bitmap->bitpixel == bitpixel) return;
    auto supported = [](int bits) { return bits == 16 || bits == 24 || bits == 32; };
    if (!supported(bitpixel) || !supported(bitmap->bitpixel)) return;
    zu_bitmap_crunch(bitmap, 0);
    if (bitmap->crunch != 0) return;
    int n = bitmap->sizex * bitmap->sizey;
    int size = zu_bitmap_calculatepixelsize(bitmap->sizex, bitmap->sizey, bitpixel);
    uint8_t *out = static_cast<uint8_t *>(zu_mem_alloc(size));
    for (int i = 0; i < n; i++) {
        int a = 0, r = 0, g = 0, b = 0;
        zu_bitmap_getpixel(bitmap, i % bitmap->sizex, i / bitmap->sizex, &a, &r, &g, &b);
        if (bitpixel == 16) {
            int v = ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3);
            out[2 * i] = (uint8_t)v;
            out[2 * i + 1] = (uint8_t)(v >> 8);
        } else if (bitpixel == 24) {
            out[3 * i] = (uint8_t)r;
            out[3 * i + 1] = (uint8_t)g;
            out[3 * i + 2] = (uint8_t)b;
        } else {
            out[4 * i] = (uint8_t)a;
            out[4 * i + 1] = (uint8_t)r;
            out[4 * i + 2] = (uint8_t)g;
            out[4 * i + 3] = (uint8_t)b;
        }
    }
    zu_mem_dealloc(bitmap->picture);
    bitmap->picture = out;
    bitmap->bitpixel = bitpixel;
    bitmap->size = size;
}

int zu_bitmap_pixelconvert24to16(int red, int green, int blue)
{
    return ((red & 255) >> 3) << 11 | ((green & 255) >> 2) << 5 | (blue & 255) >> 3;
}

tglobalbitmap ptr_tglobalbitmap;

void zu_bitmap_install(void) { ptr_tglobalbitmap.flag = 15; }
int zu_bitmap_getquantization(void) { return ptr_tglobalbitmap.quantization; }
void zu_bitmap_setquantization(int quantization)
{
    ptr_tglobalbitmap.quantization = quantization < 0 ? 0 : quantization > 64 ? 64 : quantization;
}

// Picture files and resizing come next; until then nothing loads.
zu_tbitmap *zu_bitmap_loadchunck(int, int, int) { return nullptr; }
int zu_bitmap_savechunck(zu_tbitmap *, int) { return 0; }
zu_tbitmap *zu_bitmap_load(const char *) { return nullptr; }
void zu_bitmap_save(zu_tbitmap *, const char *) {}
void zu_bitmap_changesize(zu_tbitmap *, int, int) {}
