// Velkoran Zu pictures: record, palette, module state.
#include "zu_bitmap.h"

#include "zu_console.h"
#include "zu_crunch.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_velkoran.h"

#include <climits>
#include <cstring>

tglobalbitmap ptr_tglobalbitmap;

// Packs an entry into 5-6-5, dropping alpha and the low bits: red 255, green 128, blue 64 give
// 0xFC08. The shadow is a second copy of the colour, so code that changes an entry must call this
// or zu_bitmap_updatepalette afterwards.
void zu_bitmap_updateshadow(tpalette *p, int i)
{
    const tpaletteentry &e = p->entries[i];
    p->shadow[i] = (uint16_t)(((e.red & 0xF8) << 8) | ((e.green & 0xFC) << 3) | (e.blue >> 3));
}

int64_t zu_bitmap_bytes(int64_t sizex, int64_t sizey, int bitpixel)
{
    // A 12-bit pixel occupies two bytes, like a 16-bit one. An unknown depth gives 0 bytes, which
    // zu_bitmap_isplain treats as unusable.
    int bytes = bitpixel == 8 ? 1 : bitpixel == 12 || bitpixel == 16 ? 2 : bitpixel == 24 ? 3 : bitpixel == 32 ? 4 : 0;
    return sizex * sizey * bytes;
}

// True when the pixels can be indexed directly: not packed, both buffers present, and a size field
// covering every pixel. A buffer larger than needed is accepted.
bool zu_bitmap_isplain(const zu_tbitmap *b)
{
    if (b == nullptr || b->crunch != 0 || b->picture == nullptr || b->palette == nullptr) return false;
    int64_t n = zu_bitmap_bytes(b->sizex, b->sizey, b->bitpixel);
    return b->sizex > 0 && b->sizey > 0 && n > 0 && n <= b->size;
}

// Unpacks the caller's bitmap in place, so its level changes for good. The outcome is judged by
// zu_bitmap_isplain, which also catches an unpacking that did not succeed.
bool zu_bitmap_unpacked(zu_tbitmap *b)
{
    if (b == nullptr) return false;
    if (b->crunch != 0) zu_bitmap_crunch(b, 0);
    return zu_bitmap_isplain(b);
}

namespace {

void defaultpalette(tpalette *p)
{
    // The index is read as three bits of red, two of green and three of blue, each spread over 0
    // to 255. Index 181 is 101 10 101 in binary, giving red 182, green 170, blue 182.
    for (int i = 0; i < 256; i++) {
        tpaletteentry &e = p->entries[i];
        e.alpha = 0;
        e.red = (uint8_t)((i >> 5) * 255 / 7);
        e.green = (uint8_t)(((i >> 3) & 3) * 85);
        e.blue = (uint8_t)((i & 7) * 255 / 7);
        zu_bitmap_updateshadow(p, i);
    }
}

// Squared A, R, G, B distance between two colours.
int distance(const tpaletteentry &a, const tpaletteentry &b)
{
    // The largest sum is 4 * 255 * 255 = 260100, well inside an int.
    int da = a.alpha - b.alpha, dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
    return da * da + dr * dr + dg * dg + db * db;
}

// The nearest of 256 colours, the lowest index on ties.
int nearest(const tpaletteentry &colour, const tpaletteentry *candidates)
{
    // Starting from INT32_MAX makes index 0 the first choice; the strict comparison below then
    // keeps the lower index when distances are equal.
    int best = 0, min = INT32_MAX;
    for (int j = 0; j < 256; j++) {
        int d = distance(colour, candidates[j]);
        if (d < min) {
            min = d;
            best = j;
        }
    }
    return best;
}

tpaletteentry entry(int alpha, int red, int green, int blue)
{
    // The casts keep the low eight bits, so values outside 0 to 255 wrap: 256 is stored as 0.
    return {(uint8_t)alpha, (uint8_t)red, (uint8_t)green, (uint8_t)blue};
}

} // namespace

void zu_bitmap_install(void) { ptr_tglobalbitmap.flag = 15; }
int zu_bitmap_getglobalflag(void) { return ptr_tglobalbitmap.flag; }
void zu_bitmap_setglobalflag(int flag) { ptr_tglobalbitmap.flag = flag; }

int zu_bitmap_calculatepixelsize(int sizex, int sizey, int bitpixel)
{
    // A result of 0 can mean an unknown depth or a size beyond an int: 32768 by 32768 at 32 bits
    // needs 4 GiB and gives 0.
    int64_t n = zu_bitmap_bytes(sizex, sizey, bitpixel);
    return n > INT32_MAX || n < INT32_MIN ? 0 : (int)n;
}

zu_tbitmap *zu_bitmap_create(const char *name, int sizex, int sizey, int bitpixel)
{
    // The depth is rounded up to the next supported one: 9 becomes 12, 17 becomes 24, and anything
    // above 24 becomes 32.
    int bits = bitpixel <= 8 ? 8 : bitpixel <= 12 ? 12 : bitpixel <= 16 ? 16 : bitpixel <= 24 ? 24 : 32;
    if (sizex < 1) sizex = 1;
    if (sizey < 1) sizey = 1;
    int64_t size = zu_bitmap_bytes(sizex, sizey, bits);
    // Refused before anything is allocated, so there is nothing to release.
    if (size > INT32_MAX) return nullptr;
    zu_tbitmap *b = static_cast<zu_tbitmap *>(zu_mem_clearalloc((int)sizeof(zu_tbitmap)));
    zu_str_getfilename(b->name, name == nullptr ? "" : name);
    b->sizex = sizex;
    b->sizey = sizey;
    b->bitpixel = bits;
    b->crunch = 0;
    b->size = (int)size;
    b->palette = static_cast<tpalette *>(zu_mem_clearalloc((int)sizeof(tpalette)));
    b->picture = static_cast<uint8_t *>(zu_mem_clearalloc(b->size));
    // Pictures of every depth get a palette, since zu_bitmap_isplain rejects one without it.
    defaultpalette(b->palette);
    return b;
}

void zu_bitmap_free(zu_tbitmap *bitmap)
{
    if (bitmap == nullptr) return;
    // The owner's callback runs first, while the record and its buffers still exist.
    if (bitmap->parentclass != nullptr && bitmap->deleteparentclass != nullptr)
        bitmap->deleteparentclass(bitmap->parentclass);
    zu_mem_dealloc(bitmap->picture);
    zu_mem_dealloc(bitmap->palette);
    zu_mem_dealloc(bitmap);
}

zu_tbitmap *zu_bitmap_copy(zu_tbitmap *bitmap)
{
    if (bitmap == nullptr) return nullptr;
    // This copies the pointers too, so each must be replaced or cleared below; otherwise freeing
    // both bitmaps would release the same buffers and the same owner twice.
    zu_tbitmap *b = static_cast<zu_tbitmap *>(zu_mem_copyalloc(bitmap, (int)sizeof(zu_tbitmap)));
    b->parentclass = nullptr;
    b->deleteparentclass = nullptr;
    b->palette = static_cast<tpalette *>(zu_mem_clearalloc((int)sizeof(tpalette)));
    if (bitmap->palette != nullptr) memcpy(b->palette, bitmap->palette, sizeof(tpalette));
    // Stays null when the source has no pixels, so the copy never shares the source's buffer.
    b->picture = nullptr;
    if (bitmap->picture != nullptr && bitmap->size > 0)
        b->picture = static_cast<uint8_t *>(zu_mem_copyalloc(bitmap->picture, bitmap->size));
    return b;
}

void zu_bitmap_merge(zu_tbitmap *bitmap, zu_tbitmap *src_tbitmap)
{
    // Merging a bitmap with itself would free the very buffers that are about to be taken over.
    if (bitmap == nullptr || src_tbitmap == nullptr || bitmap == src_tbitmap) return;
    if (bitmap->parentclass != nullptr && bitmap->deleteparentclass != nullptr)
        bitmap->deleteparentclass(bitmap->parentclass);
    if (src_tbitmap->parentclass != nullptr && src_tbitmap->deleteparentclass != nullptr)
        src_tbitmap->deleteparentclass(src_tbitmap->parentclass);
    zu_mem_dealloc(bitmap->picture);
    zu_mem_dealloc(bitmap->palette);
    // The buffers change hands by pointer. The source record still holds the same pointers
    // afterwards, so only one of the two may go through zu_bitmap_free.
    memcpy(bitmap, src_tbitmap, sizeof(zu_tbitmap));
    // Both callbacks have run: a pair carried over would release the
    // second's owner again when the first is freed.
    bitmap->parentclass = nullptr;
    bitmap->deleteparentclass = nullptr;
}

void *zu_bitmap_getparentclass(zu_tbitmap *bitmap) { return bitmap == nullptr ? nullptr : bitmap->parentclass; }

void zu_bitmap_setparentclass(zu_tbitmap *bitmap, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (bitmap == nullptr) return;
    // The previous owner is replaced without its callback being called; releasing it is up to the
    // caller.
    bitmap->parentclass = parentclass;
    bitmap->deleteparentclass = deleteparentclass;
}

char *zu_bitmap_getname(zu_tbitmap *bitmap) { return bitmap == nullptr ? nullptr : bitmap->name; }

void zu_bitmap_setname(zu_tbitmap *bitmap, const char *name)
{
    if (bitmap != nullptr) zu_str_copy(bitmap->name, name == nullptr ? "" : name);
}

int zu_bitmap_getsizex(const zu_tbitmap *bitmap) { return bitmap == nullptr ? 0 : bitmap->sizex; }
int zu_bitmap_getsizey(const zu_tbitmap *bitmap) { return bitmap == nullptr ? 0 : bitmap->sizey; }
int zu_bitmap_getbitpixel(const zu_tbitmap *bitmap) { return bitmap == nullptr ? 0 : bitmap->bitpixel; }
int zu_bitmap_getcrunch(const zu_tbitmap *bitmap) { return bitmap == nullptr ? 0 : bitmap->crunch; }
int zu_bitmap_getsize(const zu_tbitmap *bitmap) { return bitmap == nullptr ? 0 : bitmap->size; }
void *zu_bitmap_getpicture(const zu_tbitmap *bitmap) { return bitmap == nullptr ? nullptr : bitmap->picture; }
void *zu_bitmap_getptrpalette(const zu_tbitmap *bitmap) { return bitmap == nullptr ? nullptr : bitmap->palette; }

// For use after entries were written directly, as through zu_bitmap_getptrpalette. It rebuilds all
// 256 shadow colours and returns the same pointer.
zu_tbitmap *zu_bitmap_updatepalette(zu_tbitmap *bitmap)
{
    if (bitmap == nullptr || bitmap->palette == nullptr) return bitmap;
    for (int i = 0; i < 256; i++)
        zu_bitmap_updateshadow(bitmap->palette, i);
    return bitmap;
}

void zu_bitmap_getpalette(zu_tbitmap *bitmap, int numpal, int *alpha, int *red, int *green, int *blue)
{
    // On a bad index or a missing palette the outputs are not written, so the caller's starting
    // values stand.
    if (bitmap == nullptr || bitmap->palette == nullptr || numpal < 0 || numpal > 255) return;
    const tpaletteentry &e = bitmap->palette->entries[numpal];
    *alpha = e.alpha;
    *red = e.red;
    *green = e.green;
    *blue = e.blue;
}

void zu_bitmap_setpalette(zu_tbitmap *bitmap, int numpal, int alpha, int red, int green, int blue)
{
    if (bitmap == nullptr || bitmap->palette == nullptr || numpal < 0 || numpal > 255) return;
    // Only the colour changes; pixels with this index keep it and show the new colour.
    // zu_bitmap_changepalette moves the pixels instead.
    bitmap->palette->entries[numpal] = entry(alpha, red, green, blue);
    zu_bitmap_updateshadow(bitmap->palette, numpal);
}

void zu_bitmap_setallpalette(zu_tbitmap *bitmap, const void *palette)
{
    if (bitmap == nullptr || bitmap->palette == nullptr || palette == nullptr) return;
    // Reads 256 four-byte entries in alpha, red, green, blue order; the shadow colours are not
    // part of the input.
    memmove(bitmap->palette->entries, palette, sizeof bitmap->palette->entries); // a script may pass the palette itself
    zu_bitmap_updatepalette(bitmap);
}

// Pixels of the old colour go to the nearest of the palette as it will be,
// where an unchanged entry holding the old colour keeps them ahead of a
// later index.
void zu_bitmap_changepalette(zu_tbitmap *bitmap, int numpal, int alpha, int red, int green, int blue)
{
    if (bitmap == nullptr || bitmap->palette == nullptr || numpal < 0 || numpal > 255) return;
    tpaletteentry colour = entry(alpha, red, green, blue);
    // Only 8-bit pixels refer to the palette. If the picture cannot be unpacked its pixels stay as
    // they are, but the entry still changes.
    if (bitmap->bitpixel == 8 && zu_bitmap_unpacked(bitmap)) {
        tpaletteentry candidates[256];
        memcpy(candidates, bitmap->palette->entries, sizeof candidates);
        candidates[numpal] = colour;
        // The old colour is looked up in the future palette. If entry 5 was red and turns blue
        // while entry 9 is the same red, the pixels of index 5 become 9. This must precede the
        // write to the entry, which loses the old colour.
        uint8_t to = (uint8_t)nearest(bitmap->palette->entries[numpal], candidates);
        size_t n = (size_t)bitmap->sizex * (size_t)bitmap->sizey;
        for (size_t k = 0; k < n; k++)
            if (bitmap->picture[k] == numpal) bitmap->picture[k] = to;
    }
    bitmap->palette->entries[numpal] = colour;
    zu_bitmap_updateshadow(bitmap->palette, numpal);
}

void zu_bitmap_changeallpalette(zu_tbitmap *bitmap, const void *palette)
{
    if (bitmap == nullptr || bitmap->palette == nullptr || palette == nullptr) return;
    const tpaletteentry *table = static_cast<const tpaletteentry *>(palette);
    // An identical table leaves every pixel where it is, so the comparison spares a packed picture
    // from being unpacked for nothing.
    if (bitmap->bitpixel == 8 && memcmp(table, bitmap->palette->entries, sizeof bitmap->palette->entries) != 0 &&
        zu_bitmap_unpacked(bitmap)) {
        // The nearest index is worked out once per old entry, while the old colours are still in
        // place. Passing each pixel through the map once also avoids chains: with 3 going to 7 and
        // 7 to 1, a pixel of 3 ends at 7.
        uint8_t map[256];
        for (int j = 0; j < 256; j++)
            map[j] = (uint8_t)nearest(bitmap->palette->entries[j], table);
        size_t n = (size_t)bitmap->sizex * (size_t)bitmap->sizey;
        for (size_t k = 0; k < n; k++)
            bitmap->picture[k] = map[bitmap->picture[k]];
    }
    memmove(bitmap->palette->entries, table, sizeof bitmap->palette->entries);
    zu_bitmap_updatepalette(bitmap);
}

int zu_bitmap_palettealpha(const tpalette *palette)
{
    // Gives 1 only when alpha tells pixels apart: a value between 0 and 255, or both extremes in
    // one palette. All 0, as in the default palette, or all 255 gives 0.
    bool clear = false, opaque = false;
    for (int i = 0; i < 256; i++) {
        int a = palette->entries[i].alpha;
        if (a == 0)
            clear = true;
        else if (a == 255)
            opaque = true;
        else
            return 1;
        if (clear && opaque) return 1;
    }
    return 0;
}

int zu_bitmap_isalphapresentfast(zu_tbitmap *bitmap)
{
    if (bitmap == nullptr) return 0;
    // Answers from depth, level and palette without reading pixels, so a 32-bit picture counts as
    // having alpha even if every pixel is opaque. At levels 6 and 7 the palette is not consulted.
    if (bitmap->crunch == 6 || bitmap->crunch == 7) return bitmap->bitpixel == 32 ? 1 : 0;
    if (bitmap->bitpixel == 8) return bitmap->palette == nullptr ? 0 : zu_bitmap_palettealpha(bitmap->palette);
    return bitmap->bitpixel == 12 || bitmap->bitpixel == 32 ? 1 : 0;
}

// Picture chunks ---------------------------------------------------------

namespace {

// The oldest layouts: a VKPF without VERS, a HEAD in place of the field
// chunks, 3-byte palette entries, the 1536-byte palette block, the 512-byte
// and counted names. Newer ones pack the palette and the name.
constexpr int versiondefault = 1280;
// These are the last versions using each old layout, so the readers compare with <= and test the
// oldest first.
constexpr int versionhead = 1281;
constexpr int versionpalette3 = 1285;
constexpr int versionpaletteblock = 6224;
constexpr int versioncountedname = 6226;

// Bytes of the payload of the chunk just opened on the handle.
int payload(int handle)
{
    // The 8 bytes taken off are the chunk's header. Damaged bounds that would give a negative
    // length count as an empty payload.
    int64_t n = (int64_t)zu_filechunck_getcurrentend(handle) - zu_filechunck_getcurrentstart(handle) - 8;
    return n < 0 ? 0 : (int)n;
}

// Reads n bytes of the open chunk; false when the file gave fewer.
bool readbytes(int handle, void *destination, int n)
{
    // Reading nothing succeeds without touching the file or zu_file_error.
    if (n <= 0) return true;
    zu_filechunck_read(handle, destination, n);
    return zu_file_error == 0;
}

// Opens a child of the open VKPF by tag; its payload size, or -1.
int openchild(int handle, int filelen, const char *tag)
{
    // After a result of 0 or more the caller must close the chunk; after -1 there is nothing to
    // close. An empty chunk gives 0, so it differs from a missing one.
    if (zu_filechunck_openread(handle, filelen, tag, 0) < 0) return -1;
    return payload(handle);
}

// One int32 at the start of a child's payload.
bool readchildint(int handle, int filelen, const char *tag, int32_t *value)
{
    int n = openchild(handle, filelen, tag);
    if (n < 0) return false;
    // A payload under four bytes fails and leaves value alone; the chunk is closed either way.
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
        // The count must fit in what follows its own four bytes: a payload of 20 allows at most
        // 16.
        if (n >= 4 && readbytes(handle, &count, 4) && count >= 0 && count <= n - 4) {
            // One byte is kept for the terminator, so a stored name of 600 bytes is cut to 511.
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
    // 16 bytes of name and six int32 fields make up the 40 bytes required.
    bool ok = n >= 40 && readbytes(handle, b->name, 16) && readbytes(handle, fields, 24);
    // The stored name may fill all 16 bytes, so the last one is given up for the terminator.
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
    // The old single block and the separate chunks fill the same record. In the newer form the
    // first missing or short chunk ends the reading with false.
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
            // The three-byte layout carries no alpha, so it is set to 0.
            p->entries[i] = {0, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
            zu_bitmap_updateshadow(p, i);
        }
    } else if (version <= versionpaletteblock) {
        // This block is the whole tpalette, 1024 bytes of entries and 512 of shadow, so the shadow
        // comes from the file instead of being rebuilt.
        ok = n >= (int)sizeof(tpalette) && readbytes(handle, p, (int)sizeof(tpalette));
    } else {
        // The error is cleared first because success is judged by it after unpacking, and an
        // earlier error would look like a failure here.
        zu_file_error = 0;
        zu_filechunck_readdata(handle, n, 1024, p->entries, zu_crunch_typelzss);
        ok = zu_file_error == 0;
        for (int i = 0; ok && i < 256; i++)
            zu_bitmap_updateshadow(p, i);
    }
    zu_filechunck_close(handle);
    return ok;
}

// A few packed bytes can stand for any number of pixels, so a packed
// picture's size is bounded here rather than by the file's: past these it
// is damage, not a picture, and unpacking it would cost without bound.
constexpr int64_t packedmaxside = 16384;
// Both limits are needed: 16384 by 16384 at 32 bits respects the side limit but takes 1 GiB. At 8
// bits, 16384 by 8192 comes to exactly 128 MiB and passes.
constexpr int64_t packedmaxbytes = 128 << 20;

// Whatever the file says, the record must describe data it holds: a known
// depth and level, a size that fits PICT, and at level 0 a pixel per pixel.
bool sanefields(const zu_tbitmap *b)
{
    int bits = b->bitpixel;
    if (bits != 8 && bits != 12 && bits != 16 && bits != 24 && bits != 32) return false;
    if (b->sizex < 1 || b->sizey < 1 || b->crunch < 0 || b->crunch > 10 || b->size < 1) return false;
    int64_t pixels = (int64_t)b->sizex * b->sizey * (bits == 12 ? 2 : bits / 8);
    // Unpacked data may be larger than the pixels need, but not smaller.
    if (b->crunch == 0) return pixels <= b->size;
    return b->sizex <= packedmaxside && b->sizey <= packedmaxside && pixels <= packedmaxbytes;
}

bool readpicture(int handle, int filelen, zu_tbitmap *b)
{
    int n = openchild(handle, filelen, "PICT");
    if (n < 0) return false;
    // The size is held against the chunk's real payload before allocating, so a damaged size field
    // cannot ask for more memory than the file could fill.
    bool ok = b->size <= n;
    if (ok) {
        // Stored in the record before reading, so that zu_bitmap_loadchunck can release it if the
        // read fails.
        b->picture = static_cast<uint8_t *>(zu_mem_alloc(b->size));
        ok = readbytes(handle, b->picture, b->size);
    }
    zu_filechunck_close(handle);
    return ok;
}

bool readbitmap(int handle, int filelen, zu_tbitmap *b)
{
    // Without a VERS chunk the version stays 1280, which sends readfields to the HEAD layout.
    int32_t version = versiondefault;
    if (zu_filechunck_openread(handle, filelen, "VERS", 0) >= 0) {
        bool ok = payload(handle) >= 4 && readbytes(handle, &version, 4);
        zu_filechunck_close(handle);
        if (!ok) return false;
    }
    if (!readfields(handle, filelen, version, b)) return false;
    if (b->name[0] == 0) zu_str_copy(b->name, "Null_picture");
    // The fields are checked before the palette and picture are allocated, since readpicture
    // relies on a positive size.
    if (!sanefields(b)) return false;
    // Allocated for every depth; when the picture is not 8-bit no PALE is read and the entries
    // stay zero.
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
    // Cleared memory leaves both buffer pointers null until they are allocated, so the failure
    // path below can release a half-read record.
    zu_tbitmap *b = static_cast<zu_tbitmap *>(zu_mem_clearalloc((int)sizeof(zu_tbitmap)));
    bool ok = readbitmap(filenum, filelen, b);
    // Closed on failure as well, so the handle does not stay inside the damaged chunk.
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
    // A null bitmap is written as an empty VKPF; on loading it lacks the HEAD chunk and gives
    // null.
    if (bitmap == nullptr) return zu_filechunck_close(filenum);
    // The reader picks the layout from this number. The packed name and palette written below are
    // understood only for versions above 6226.
    writeint(filenum, "VERS", zu_velkoran_getversion());
    zu_filechunck_openwrite(filenum, "NAME");
    zu_filechunck_writepackedstring(filenum, bitmap->name);
    zu_filechunck_close(filenum);
    writeint(filenum, "SIZX", bitmap->sizex);
    writeint(filenum, "SIZY", bitmap->sizey);
    writeint(filenum, "BITP", bitmap->bitpixel);
    // The picture goes out at its current level, without being unpacked; PACK and SIZE tell the
    // reader how the PICT bytes are held.
    writeint(filenum, "PACK", bitmap->crunch);
    writeint(filenum, "SIZE", bitmap->size);
    if (bitmap->bitpixel == 8) {
        zu_filechunck_openwrite(filenum, "PALE");
        // Only the entries are stored; readpalette rebuilds the shadow from them.
        zu_filechunck_writedata(filenum, (int)sizeof bitmap->palette->entries, bitmap->palette->entries,
                                zu_crunch_typelzss);
        zu_filechunck_close(filenum);
    }
    zu_filechunck_openwrite(filenum, "PICT");
    zu_filechunck_write(filenum, bitmap->picture, bitmap->size);
    zu_filechunck_close(filenum);
    return zu_filechunck_close(filenum);
}

zu_tbitmap *zu_bitmap_load(const char *filename) { return zu_file_loadwhole(filename, zu_bitmap_loadchunck); }

void zu_bitmap_save(zu_tbitmap *bitmap, const char *filename)
{
    if (bitmap == nullptr) return;
    // A file that cannot be opened and one that cannot be completed are reported to the user
    // alike, as the method itself returns nothing.
    int handle = zu_file_safeopen(filename);
    if (handle < 0) {
        zu_winbox_savefailed("zu_bitmap_save()", filename);
        return;
    }
    zu_bitmap_savechunck(bitmap, handle);
    if (zu_file_safeclose(handle, 1) != 0) zu_winbox_savefailed("zu_bitmap_save()", filename);
}
