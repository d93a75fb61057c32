// Velkoran Zu pictures: record, palette, plain pictures.
#include "zu_bitmap.h"

#include "zu_crunch.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_velkoran.h"

#include <cstring>

namespace {

void updateshadow(tpalette *p, int i)
{
    const tpaletteentry &e = p->entries[i];
    p->shadow[i] = (uint16_t)(((e.red & 0xF8) << 8) | ((e.green & 0xFC) << 3) | (e.blue >> 3));
}

void defaultpalette(tpalette *p)
{
    for (int i = 0; i < 256; i++) {
        tpaletteentry &e = p->entries[i];
        e.alpha = 0;
        e.red = (uint8_t)((i >> 5) * 255 / 7);
        e.green = (uint8_t)(((i >> 3) & 3) * 85);
        e.blue = (uint8_t)((i & 7) * 255 / 7);
        updateshadow(p, i);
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

zu_tbitmap *zu_bitmap_updatepalette(zu_tbitmap *bitmap)
{
    if (bitmap == nullptr || bitmap->palette == nullptr) return bitmap;
    for (int i = 0; i < 256; i++)
        updateshadow(bitmap->palette, i);
    return bitmap;
}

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

// Picture chunks ---------------------------------------------------------

namespace {

// The oldest layouts: a VKPF without VERS, a HEAD in place of the field
// chunks, 3-byte palette entries, the 1536-byte palette block, the 512-byte
// and counted names. Newer ones pack the palette and the name.
constexpr int versiondefault = 1280;
constexpr int versionhead = 1281;
constexpr int versionpalette3 = 1285;
constexpr int versionpaletteblock = 6224;
constexpr int versioncountedname = 6226;

// Bytes of the payload of the chunk just opened on the handle.
int payload(int handle)
{
    int64_t n = (int64_t)zu_filechunck_getcurrentend(handle) - zu_filechunck_getcurrentstart(handle) - 8;
    return n < 0 ? 0 : (int)n;
}

// Reads n bytes of the open chunk; false when the file gave fewer.
bool readbytes(int handle, void *destination, int n)
{
    if (n <= 0) return true;
    zu_filechunck_read(handle, destination, n);
    return zu_file_error == 0;
}

// Opens a child of the open VKPF by tag; its payload size, or -1.
int openchild(int handle, int filelen, const char *tag)
{
    if (zu_filechunck_openread(handle, filelen, tag, 0) < 0) return -1;
    return payload(handle);
}

// One int32 at the start of a child's payload.
bool readchildint(int handle, int filelen, const char *tag, int32_t *value)
{
    int n = openchild(handle, filelen, tag);
    if (n < 0) return false;
    bool ok = n >= 4 && readbytes(handle, value, 4);
    zu_filechunck_close(handle);
    return ok;
}

bool readname(int handle, int filelen, int version, char *name)
{
    int n = openchild(handle, filelen, "NAME");
    if (n < 0) return false;
    bool ok = false;
    if (version <= versionpaletteblock) {
        // A fixed 512-byte field.
        ok = n >= ZU_STRSIZE && readbytes(handle, name, ZU_STRSIZE);
        name[ZU_STRSIZE - 1] = 0;
    } else if (version <= versioncountedname) {
        // A byte count, then the name: what a tstr cannot hold is skipped.
        int32_t count = 0;
        if (n >= 4 && readbytes(handle, &count, 4) && count >= 0 && count <= n - 4) {
            int keep = count < ZU_STRSIZE - 1 ? count : ZU_STRSIZE - 1;
            ok = readbytes(handle, name, keep);
            name[keep] = 0;
        }
    } else {
        ok = n >= 4;
        if (ok) {
            zu_filechunck_readpackedstring(handle, name);
            ok = zu_file_error == 0;
        }
    }
    zu_filechunck_close(handle);
    return ok;
}

// The record's fields from HEAD: a 16-byte name, an unused int32, then
// sizex, sizey, bitpixel, crunch and size.
bool readhead(int handle, int filelen, zu_tbitmap *b)
{
    int n = openchild(handle, filelen, "HEAD");
    if (n < 0) return false;
    int32_t fields[6] = {};
    bool ok = n >= 40 && readbytes(handle, b->name, 16) && readbytes(handle, fields, 24);
    b->name[15] = 0;
    b->sizex = fields[1];
    b->sizey = fields[2];
    b->bitpixel = fields[3];
    b->crunch = fields[4];
    b->size = fields[5];
    zu_filechunck_close(handle);
    return ok;
}

bool readfields(int handle, int filelen, int version, zu_tbitmap *b)
{
    if (version <= versionhead) return readhead(handle, filelen, b);
    return readname(handle, filelen, version, b->name) && readchildint(handle, filelen, "SIZX", &b->sizex) &&
           readchildint(handle, filelen, "SIZY", &b->sizey) && readchildint(handle, filelen, "BITP", &b->bitpixel) &&
           readchildint(handle, filelen, "PACK", &b->crunch) && readchildint(handle, filelen, "SIZE", &b->size);
}

bool readpalette(int handle, int filelen, int version, tpalette *p)
{
    int n = openchild(handle, filelen, "PALE");
    if (n < 0) return false;
    bool ok = false;
    if (version <= versionpalette3) {
        uint8_t rgb[768];
        ok = n >= 768 && readbytes(handle, rgb, 768);
        for (int i = 0; ok && i < 256; i++) {
            p->entries[i] = {0, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
            updateshadow(p, i);
        }
    } else if (version <= versionpaletteblock) {
        ok = n >= (int)sizeof(tpalette) && readbytes(handle, p, (int)sizeof(tpalette));
    } else {
        zu_file_error = 0;
        zu_filechunck_readdata(handle, n, 1024, p->entries, zu_crunch_typelzss);
        ok = zu_file_error == 0;
        for (int i = 0; ok && i < 256; i++)
            updateshadow(p, i);
    }
    zu_filechunck_close(handle);
    return ok;
}

// Whatever the file says, the record must describe data it holds: a known
// depth and level, a size that fits PICT, and at level 0 a pixel per pixel.
bool sanefields(const zu_tbitmap *b)
{
    int bits = b->bitpixel;
    if (bits != 8 && bits != 12 && bits != 16 && bits != 24 && bits != 32) return false;
    if (b->sizex < 1 || b->sizey < 1 || b->crunch < 0 || b->crunch > 10 || b->size < 1) return false;
    int64_t pixels = (int64_t)b->sizex * b->sizey * (bits == 12 ? 2 : bits / 8);
    return b->crunch != 0 || pixels <= b->size;
}

bool readpicture(int handle, int filelen, zu_tbitmap *b)
{
    int n = openchild(handle, filelen, "PICT");
    if (n < 0) return false;
    bool ok = b->size <= n;
    if (ok) {
        b->picture = static_cast<uint8_t *>(zu_mem_alloc(b->size));
        ok = readbytes(handle, b->picture, b->size);
    }
    zu_filechunck_close(handle);
    return ok;
}

bool readbitmap(int handle, int filelen, zu_tbitmap *b)
{
    int32_t version = versiondefault;
    if (zu_filechunck_openread(handle, filelen, "VERS", 0) >= 0) {
        bool ok = payload(handle) >= 4 && readbytes(handle, &version, 4);
        zu_filechunck_close(handle);
        if (!ok) return false;
    }
    if (!readfields(handle, filelen, version, b)) return false;
    if (b->name[0] == 0) zu_str_copy(b->name, "Null_picture");
    if (!sanefields(b)) return false;
    b->palette = static_cast<tpalette *>(zu_mem_clearalloc((int)sizeof(tpalette)));
    if (b->bitpixel == 8 && !readpalette(handle, filelen, version, b->palette)) return false;
    return readpicture(handle, filelen, b);
}

void writeint(int handle, const char *tag, int value)
{
    zu_filechunck_openwrite(handle, tag);
    zu_filechunck_writeint32(handle, value);
    zu_filechunck_close(handle);
}

} // namespace

zu_tbitmap *zu_bitmap_loadchunck(int filenum, int filelen, int offset)
{
    if (zu_filechunck_openread(filenum, filelen, "VKPF", offset) < 0) return nullptr;
    zu_tbitmap *b = static_cast<zu_tbitmap *>(zu_mem_clearalloc((int)sizeof(zu_tbitmap)));
    bool ok = readbitmap(filenum, filelen, b);
    zu_filechunck_close(filenum);
    if (ok) return b;
    zu_mem_dealloc(b->picture);
    zu_mem_dealloc(b->palette);
    zu_mem_dealloc(b);
    return nullptr;
}

int zu_bitmap_savechunck(zu_tbitmap *bitmap, int filenum)
{
    zu_filechunck_openwrite(filenum, "VKPF");
    if (bitmap == nullptr) return zu_filechunck_close(filenum);
    writeint(filenum, "VERS", zu_velkoran_getversion());
    zu_filechunck_openwrite(filenum, "NAME");
    zu_filechunck_writepackedstring(filenum, bitmap->name);
    zu_filechunck_close(filenum);
    writeint(filenum, "SIZX", bitmap->sizex);
    writeint(filenum, "SIZY", bitmap->sizey);
    writeint(filenum, "BITP", bitmap->bitpixel);
    writeint(filenum, "PACK", bitmap->crunch);
    writeint(filenum, "SIZE", bitmap->size);
    if (bitmap->bitpixel == 8) {
        zu_filechunck_openwrite(filenum, "PALE");
        zu_filechunck_writedata(filenum, (int)sizeof bitmap->palette->entries, bitmap->palette->entries,
                                zu_crunch_typelzss);
        zu_filechunck_close(filenum);
    }
    zu_filechunck_openwrite(filenum, "PICT");
    zu_filechunck_write(filenum, bitmap->picture, bitmap->size);
    zu_filechunck_close(filenum);
    return zu_filechunck_close(filenum);
}

zu_tbitmap *zu_bitmap_load(const char *filename)
{
    int size = zu_file_getsize(filename);
    if (size <= 0) return nullptr;
    int handle = -1;
    zu_file_open(filename, &handle, 1);
    if (zu_file_error != 0 || handle < 0) return nullptr;
    zu_tbitmap *b = zu_bitmap_loadchunck(handle, size, 0);
    zu_file_close(handle);
    return b;
}

void zu_bitmap_save(zu_tbitmap *bitmap, const char *filename)
{
    if (bitmap == nullptr) return;
    int handle = zu_file_safeopen(filename);
    if (handle < 0) return;
    zu_bitmap_savechunck(bitmap, handle);
    zu_file_safeclose(handle, 1);
}

// Resizing ---------------------------------------------------------------

// Nearest neighbour from the top-left of each 8.8 step, no filtering:
// 8-bit pictures keep their indices and palette.
void zu_bitmap_changesize(zu_tbitmap *bitmap, int sizex, int sizey)
{
    if (bitmap == nullptr || sizex < 1 || sizey < 1) return;
    if (sizex == bitmap->sizex && sizey == bitmap->sizey) return;
    zu_bitmap_crunch(bitmap, 0);
    int bits = bitmap->bitpixel;
    int bytes = bits == 12 ? 2 : bits / 8;
    int oldsize = zu_bitmap_calculatepixelsize(bitmap->sizex, bitmap->sizey, bits);
    if (bitmap->crunch != 0 || oldsize <= 0 || bitmap->size < oldsize) return;
    int64_t newsize = (int64_t)sizex * sizey * bytes;
    if (newsize > INT32_MAX) return;
    uint8_t *out = static_cast<uint8_t *>(zu_mem_clearalloc((int)newsize));
    int64_t stepx = (int64_t)bitmap->sizex * 256 / sizex, stepy = (int64_t)bitmap->sizey * 256 / sizey;
    uint8_t *d = out;
    int64_t fy = 0;
    for (int y = 0; y < sizey; y++, fy += stepy) {
        const uint8_t *row = bitmap->picture + (size_t)(fy >> 8) * bitmap->sizex * bytes;
        int64_t fx = 0;
        for (int x = 0; x < sizex; x++, fx += stepx, d += bytes)
            memcpy(d, row + (size_t)(fx >> 8) * bytes, (size_t)bytes);
    }
    zu_mem_dealloc(bitmap->picture);
    bitmap->picture = out;
    bitmap->sizex = sizex;
    bitmap->sizey = sizey;
    bitmap->size = (int)newsize;
}
