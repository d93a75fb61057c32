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

// Compression levels come with the picture codecs; a plain picture asked
// for level 0 is already there.
void zu_bitmap_crunch(zu_tbitmap *, int) {}

int zu_bitmap_getsizex(const zu_tbitmap *bitmap) { return bitmap == nullptr ? 0 : bitmap->sizex; }
int zu_bitmap_getsizey(const zu_tbitmap *bitmap) { return bitmap == nullptr ? 0 : bitmap->sizey; }
int zu_bitmap_getbitpixel(const zu_tbitmap *bitmap) { return bitmap == nullptr ? 0 : bitmap->bitpixel; }
int zu_bitmap_getcrunch(const zu_tbitmap *bitmap) { return bitmap == nullptr ? 0 : bitmap->crunch; }
void *zu_bitmap_getpicture(const zu_tbitmap *bitmap) { return bitmap == nullptr ? nullptr : bitmap->picture; }

int zu_bitmap_pixelconvert24to16(int red, int green, int blue)
{
    return ((red & 255) >> 3) << 11 | ((green & 255) >> 2) << 5 | (blue & 255) >> 3;
}
