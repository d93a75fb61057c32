// Velkoran Zu materials: texture variants, the .txc cache files, the memory
// cache of handed-out variants.
#include "zu_material3d.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_console.h"
#include "zu_eng3d.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"

#include <cstring>

#define ZU_MATERIAL3D_RED 0x8000
// Files of this version and older number stored types 5 and 6 as today's
// 6 and 7.
#define ZU_MATERIAL3D_TXCOLDVERSION 6223

namespace {

// One handed-out variant kept by the memory cache.
struct tvariantcell {
    // The side that was asked for, which with the type forms the key. It can't be read back from
    // the picture, because types 1 and 2 are kept as a single row of bytes.
    int32_t size;
    zu_tbitmap *bitmap; // owned by the cache
};

// ttexturecacheentry: the variants of one texture picture, by type.
struct ttexturecacheentry {
    // The name is the only key, so two pictures with the same name share one entry.
    tstr name;
    // Set once, when the entry is made; later variants of the same name leave it as it is.
    int32_t alpha;
    int32_t largestsize;
    // Indexed by the requested type, not by the stored type that served it. The lookups don't
    // check the range, so a caller must have tested the type first.
    int32_t nbvariant[ZU_MATERIAL3D_NBVARIANT];
    tvariantcell *variant[ZU_MATERIAL3D_NBVARIANT];
};

struct ttexturecache {
    int32_t nbentry;
    ttexturecacheentry *entry;
};

// Null until makecache has run, and null again after freecache, so callers that only look things
// up must allow for it.
ttexturecache *cache() { return static_cast<ttexturecache *>(ptr_teng3d.texturecachememory); }

ttexturecache *makecache()
{
    // The cleared block gives a zero count and a null entry pointer, which is the empty state that
    // the first insert starts from.
    if (ptr_teng3d.texturecachememory == nullptr)
        ptr_teng3d.texturecachememory = zu_mem_clearalloc((int)sizeof(ttexturecache));
    return cache();
}

void freecache()
{
    ttexturecache *c = cache();
    if (c == nullptr) return;
    // Release goes from the inside out: pictures, then each variant array, then the entry array,
    // then the cache itself. Any other order would read the counts and pointers from freed memory.
    for (int i = 0; i < c->nbentry; i++) {
        ttexturecacheentry &e = c->entry[i];
        for (int t = 0; t < ZU_MATERIAL3D_NBVARIANT; t++) {
            for (int k = 0; k < e.nbvariant[t]; k++)
                zu_bitmap_free(e.variant[t][k].bitmap);
            void *block = e.variant[t];
            zu_array_freedebug(&e.nbvariant[t], &block, __FILE__, __LINE__);
        }
    }
    void *block = c->entry;
    zu_array_freedebug(&c->nbentry, &block, __FILE__, __LINE__);
    zu_mem_dealloc(c);
    // Without this reset the next lookup would walk freed memory; with it, makecache starts a new
    // empty cache.
    ptr_teng3d.texturecachememory = nullptr;
}

ttexturecacheentry *findentry(const char *name)
{
    ttexturecache *c = cache();
    if (c == nullptr) return nullptr;
    // A linear search by name. The pointer returned holds only until the next entry is inserted,
    // since that can move the entry array.
    for (int i = 0; i < c->nbentry; i++)
        if (zu_str_cmpcase(c->entry[i].name, name) == 0) return &c->entry[i];
    return nullptr;
}

zu_tbitmap *findvariant(ttexturecacheentry *e, int type, int size)
{
    // A null entry is accepted so that the result of findentry can be passed straight in. The
    // picture returned still belongs to the cache, so hand out a copy.
    if (e == nullptr) return nullptr;
    for (int k = 0; k < e->nbvariant[type]; k++)
        if (e->variant[type][k].size == size) return e->variant[type][k].bitmap;
    return nullptr;
}

void remember(const char *name, int alpha, int type, int size, zu_tbitmap *result)
{
    ttexturecache *c = makecache();
    ttexturecacheentry *e = findentry(name);
    if (e == nullptr) {
        void *block = c->entry;
        e = static_cast<ttexturecacheentry *>(
            zu_array_insertcellenddebug(&c->nbentry, &block, (int)sizeof(ttexturecacheentry), __FILE__, __LINE__));
        // The insert gets the address of the local pointer and may change it, so it is stored back
        // before the failure test.
        c->entry = static_cast<ttexturecacheentry *>(block);
        if (e == nullptr) return;
        // The zeroed counts and null variant pointers are what findvariant and the first insert of
        // each type rely on.
        memset(e, 0, sizeof *e);
        zu_str_copy(e->name, name);
        e->alpha = alpha;
        e->largestsize = size;
    }
    // Grows only: after sizes 64, 256 and 128 it holds 256. zu_material3d_getcachedtextureinfo
    // reports this value.
    if (e->largestsize < size) e->largestsize = size;
    // A type and size already held keeps its first picture, so no key is entered twice.
    if (findvariant(e, type, size) != nullptr) return;
    void *block = e->variant[type];
    tvariantcell *cell = static_cast<tvariantcell *>(
        zu_array_insertcellenddebug(&e->nbvariant[type], &block, (int)sizeof(tvariantcell), __FILE__, __LINE__));
    e->variant[type] = static_cast<tvariantcell *>(block);
    if (cell == nullptr) return;
    cell->size = size;
    // The caller owns the result and may change or free it, so the cache keeps a copy of its own.
    cell->bitmap = zu_bitmap_copy(result);
}

void red(const char *text) { zu_winbox_printcolorconsol(text, ZU_MATERIAL3D_RED); }

// A message and the file it is about.
void report(const char *text, const char *path)
{
    red(text);
    red(path);
}

// Swaps the bytes of every 16-bit pixel.
void swap16(zu_tbitmap *b)
{
    // Also used on variants of depth 12, which are handled as two bytes a pixel too. Swapping
    // twice restores the picture.
    int n = b->sizex * b->sizey;
    for (int i = 0; i < n; i++) {
        uint8_t t = b->picture[2 * i];
        b->picture[2 * i] = b->picture[2 * i + 1];
        b->picture[2 * i + 1] = t;
    }
}

// A, R, G, B to R, G, B, A in every 32-bit pixel.
void argbtorgba(zu_tbitmap *b)
{
    int n = b->sizex * b->sizey;
    for (int i = 0; i < n; i++) {
        uint8_t *p = b->picture + 4 * i;
        // The first byte is saved because the shift overwrites it: bytes 10, 20, 30, 40 become 20,
        // 30, 40, 10.
        uint8_t a = p[0];
        p[0] = p[1];
        p[1] = p[2];
        p[2] = p[3];
        p[3] = a;
    }
}

// A plain copy of the source at the given depth and side.
zu_tbitmap *variantcopy(zu_tbitmap *source, int bitpixel, int size)
{
    // All steps work on a copy, so the source keeps its depth and size. Unpacking comes first
    // because the later steps need plain pixels.
    zu_tbitmap *b = zu_bitmap_copy(source);
    if (b == nullptr) return nullptr;
    zu_bitmap_decrunch(b);
    zu_bitmap_convert(b, bitpixel);
    zu_bitmap_changesize(b, size, size);
    // The results of the steps above are not looked at one by one; a failure shows here as a
    // picture that is still packed or has the wrong depth.
    if (!zu_bitmap_isplain(b) || b->bitpixel != bitpixel) {
        zu_bitmap_free(b);
        return nullptr;
    }
    return b;
}

// An empty file counts as absent.
bool hasfile(const char *path) { return zu_file_getsize(path) > 0; }

// Picture names become file names inside the cache folder: a name that
// could reach outside it (a separator, "..", a control character) or that
// would not fit the path gets no file.
bool cachepath(const char *name, char *path)
{
    if (name == nullptr || strstr(name, "..") != nullptr) return false;
    for (const char *p = name; *p != 0; p++)
        if (*p == '/' || *p == '\\' || (unsigned char)*p < 32 || *p == 127) return false;
    // An empty folder name would give a path starting at the root, such as "/wood.txc", so both
    // callers test for an empty setting before they call.
    const char *dir = ptr_teng3d.texturecachedirectory;
    size_t n = strlen(dir);
    bool slash = n > 0 && dir[n - 1] == '/';
    // The 4 is the length of ".txc", and the equal case is refused to leave room for the closing
    // zero. Folder "cache" and name "wood" need 5 + 1 + 4 + 4 = 14 characters.
    if (n + (slash ? 0 : 1) + strlen(name) + 4 >= ZU_STRSIZE) return false;
    zu_str_copy(path, dir);
    if (!slash) zu_str_append(path, "/");
    zu_str_append(path, name);
    zu_str_append(path, ".txc");
    return true;
}

// An int32 child chunk of the current chunk; false when absent or short.
bool readvalue(int file, int limit, const char *tag, int32_t *value)
{
    int at = zu_filechunck_openread(file, limit, tag, 0);
    if (at < 0) return false;
    // Measured from the chunk's start, 8 bytes of header and 4 of value make 12. A shorter chunk
    // leaves the value untouched, but it is still closed, so the parent is the current chunk again
    // either way.
    bool ok = zu_filechunck_getcurrentend(file) - at >= 12;
    if (ok) zu_filechunck_readint(file, value);
    zu_filechunck_close(file);
    return ok;
}

void writevalue(int file, const char *tag, int32_t value)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_writeint(file, value);
    zu_filechunck_close(file);
}

// Opens a .txc file for reading; -1 when missing.
int openfile(const char *path, int *limit) { return zu_file_openwhole(path, limit); }

// The sides of a stored variant of a type and size: a row of block bytes
// for the block types, else the square.
bool variantshape(const zu_tbitmap *b, int type, int size)
{
    if (type != 1 && type != 2) return b->sizex == size && b->sizey == size;
    // Sides round up to whole 4 by 4 blocks. Size 64 gives 16 blocks a side, so 256 blocks: 2048
    // bytes for type 1 and 4096 for type 2. Size 1 still takes one block. The 64-bit side keeps
    // the square from overflowing on a damaged size.
    int64_t side = ((int64_t)size + 3) / 4;
    return b->sizey == 1 && b->sizex == side * side * (type == 1 ? 8 : 16);
}

void closechunks(int file, int depth)
{
    while (depth-- > 0)
        zu_filechunck_close(file);
}

} // namespace

// Variants ------------------------------------------------------------------

zu_tbitmap *zu_material3d_generatetexture(zu_tmaterial3d *material, zu_tbitmap *source, int type, int size)
{
    // A given source wins over the material's own picture, which lets
    // zu_material3d_getcachedtexture convert a loaded variant with the same code.
    if (source == nullptr) source = zu_material3d_getbitmap(material);
    if (source == nullptr || size < 1 || type < 0 || type >= ZU_MATERIAL3D_NBVARIANT) return nullptr;
    zu_tbitmap *b = nullptr;
    switch (type) {
    case 0:
        b = variantcopy(source, 32, size);
        if (b == nullptr) break;
        // Type 0 takes a different conversion depending on whether a cache folder is set, so its
        // bytes can differ between the two settings.
        if (ptr_teng3d.texturecachedirectory[0] != 0)
            zu_bitmap_convert(b, 8);
        else
            zu_bitmap_fastconvert8(b);
        break;
    case 1:
    case 2: {
        // One row of block bytes, named after the source.
        zu_tbitmap *plain = variantcopy(source, type == 1 ? 24 : 32, size);
        if (plain == nullptr) break;
        int mode = type == 1 ? 0 : 2;
        // The byte count becomes the width of an 8-bit picture one row high, which is the shape
        // variantshape expects when it is read back. A count of zero or less gives no variant.
        int n = zu_bitmap_getzutcsize(plain, mode);
        b = n > 0 ? zu_bitmap_create(source->name, n, 1, 8) : nullptr;
        if (b != nullptr) zu_bitmap_converttozutc(plain, b->picture, mode);
        zu_bitmap_free(plain);
        break;
    }
    case 3:
    case 10:
        b = variantcopy(source, 16, size);
        if (b != nullptr && type == 10) swap16(b);
        break;
    case 4:
    case 11:
        b = variantcopy(source, 12, size);
        if (b != nullptr && type == 11) swap16(b);
        break;
    case 5:
        b = variantcopy(source, 32, size);
        if (b != nullptr) zu_bitmap_converttoargb15(b);
        break;
    case 6:
        b = variantcopy(source, 24, size);
        break;
    case 7:
        b = variantcopy(source, 32, size);
        break;
    case 8:
    case 9:
    case 12:
        // The three types share the rotated 32-bit picture: 9 stops there, 8 goes on to depth 12,
        // and 12 also swaps the bytes. The rotation must come before the conversion, since it
        // works on four-byte pixels.
        b = variantcopy(source, 32, size);
        if (b == nullptr) break;
        argbtorgba(b);
        if (type == 9) break;
        zu_bitmap_convert(b, 12);
        if (type == 12) swap16(b);
        break;
    }
    // The result belongs to the caller, who must free it.
    return b;
}

// .txc files -------------------------------------------------------------------

int zu_material3d_generatetxc(zu_tbitmap *bitmap, const char *path)
{
    if (bitmap == nullptr || path == nullptr) return -1;
    int file = zu_file_safeopen(path);
    if (file < 0) return -1;
    int alpha = zu_bitmap_isalphapresent(bitmap) ? 1 : 0;
    // TXCH holds VERS and ALPH, then one BTCH for each variant with its TYPE, SIZE and picture.
    // The readers look for these tags at the same levels, so a change here must be matched there.
    zu_filechunck_openwrite(file, "TXCH");
    writevalue(file, "VERS", zu_velkoran_getversion());
    writevalue(file, "ALPH", alpha);
    for (int k = 0; k < ZU_MATERIAL3D_NBSTOREDVARIANT; k++) {
        if (!ptr_teng3d.texturecachetype[k]) continue;
        // Types 1, 3 and 6 are stored only without alpha, and 2, 4 and 7 only with it. With the
        // switches that zu_material3d_setcachedtexturedirectory sets, an opaque picture stores 0,
        // 1 and 3, and one with alpha 0, 2 and 4.
        if (alpha && (k == 1 || k == 3 || k == 6)) continue;
        if (!alpha && (k == 2 || k == 4 || k == 7)) continue;
        // Sides are halved from the picture's width down to 1, so 100 gives 100, 50, 25, 12, 6, 3,
        // 1. The height is not used, as variants are square. Largest first matters:
        // zu_material3d_getinfotxc reads only the first stored size.
        for (int size = bitmap->sizex; size >= 1; size /= 2) {
            zu_tbitmap *v = zu_material3d_generatetexture(nullptr, bitmap, k, size);
            // A variant that can't be made is left out and the file goes on without it. A later
            // load of it finds no match and returns null.
            if (v != nullptr) {
                zu_bitmap_crunch(v, zu_sys_getpack());
                zu_filechunck_openwrite(file, "BTCH");
                writevalue(file, "TYPE", k);
                writevalue(file, "SIZE", size);
                zu_bitmap_savechunck(v, file);
                zu_filechunck_close(file);
                zu_bitmap_free(v);
            }
            // Placed outside the null test, so full-size mode tries just the first side even when
            // that variant failed.
            if (ptr_teng3d.texturecachefullsize) break;
        }
    }
    zu_filechunck_close(file);
    return zu_file_safeclose(file, 1);
}

int zu_material3d_getinfotxc(const char *path, int *alpha, int *size)
{
    int32_t a = 0, s = 0;
    // Both outputs are 0 on every failure, so a caller that holds fallback values in them must set
    // them again.
    if (alpha != nullptr) *alpha = 0;
    if (size != nullptr) *size = 0;
    int limit = 0;
    int file = openfile(path, &limit);
    if (file < 0) return 0;
    int found = 0;
    int32_t version = 0;
    if (zu_filechunck_openread(file, limit, "TXCH", 0) < 0) {
        report("zu_material3d_isalphatxc() error: [TXCH] not found:", path);
    } else {
        if (!readvalue(file, limit, "VERS", &version)) {
            report("zu_material3d_isalphatxc() error: [VERS] not found in [TXCH]:", path);
        } else if (version < 0) {
            report("zu_material3d_isalphatxc() error: obsolete version found:", path);
        } else if (readvalue(file, limit, "ALPH", &a) && zu_filechunck_openread(file, limit, "BTCH", 0) >= 0) {
            if (readvalue(file, limit, "SIZE", &s))
                found = 1;
            else
                report("zu_material3d_getsizetxc() error: [SIZE] not found in [BTCH]:", path);
            zu_filechunck_close(file);
        }
        zu_filechunck_close(file);
    }
    zu_file_close(file);
    if (found) {
        if (alpha != nullptr) *alpha = a;
        if (size != nullptr) *size = s;
    }
    return found;
}

zu_tbitmap *zu_material3d_loadtxc(const char *path, int type, int size)
{
    int limit = 0;
    int file = openfile(path, &limit);
    if (file < 0) return nullptr;
    zu_tbitmap *result = nullptr;
    int32_t version = 0, alpha = 0;
    int depth = 0;
    if (zu_filechunck_openread(file, limit, "TXCH", 0) < 0) {
        report("zu_material3d_loadtxc() error: [TXCH] not found:", path);
    } else if (depth = 1, !readvalue(file, limit, "VERS", &version)) {
        report("zu_material3d_loadtxc() error: [VERS] not found in [TXCH]:", path);
    } else if (version < 0) {
        report("zu_material3d_loadtxc() error: obsolete version found:", path);
    } else if (!readvalue(file, limit, "ALPH", &alpha)) {
        report("zu_material3d_loadtxc() error: [ALPH] not found in [TXCH]:", path);
    } else {
        int offset = 0;
        for (;;) {
            int at = zu_filechunck_openread(file, limit, "BTCH", offset);
            if (at < 0) break;
            int32_t t = 0, s = 0;
            if (!readvalue(file, limit, "TYPE", &t)) {
                report("zu_material3d_loadtxc() error: [TYPE] not found in [BTCH]:", path);
                zu_filechunck_close(file);
                break;
            }
            if (!readvalue(file, limit, "SIZE", &s)) {
                report("zu_material3d_loadtxc() error: [SIZE] not found in [BTCH]:", path);
                zu_filechunck_close(file);
                break;
            }
            // The shift must come before the comparison: in an old file a stored 5 answers a
            // request for 6, and a request for 5 finds nothing.
            if (version <= ZU_MATERIAL3D_TXCOLDVERSION && t > 4) t++;
            if (t == type && s == size) {
                int picture = zu_filechunck_openread(file, limit, "VKPF", 0);
                if (picture < 0) {
                    report("zu_material3d_loadtxc() error: [VKPF] not found in [BTCH]!", path);
                } else {
                    zu_filechunck_close(file);
                    // VKPF was opened only to learn its position and is closed again, because the
                    // loader looks for it from within BTCH. The offset counts from the end of
                    // BTCH's 8-byte header: with BTCH at 100 and two 12-byte values, the picture
                    // is at 132 and the offset is 24.
                    result = zu_bitmap_loadchunck(file, limit, picture - (at + 8));
                    // A stored variant has its type's shape at its size; any
                    // other picture is damage, refused before it is unpacked.
                    if (result != nullptr && !variantshape(result, t, size)) {
                        zu_bitmap_free(result);
                        result = nullptr;
                    }
                    if (result == nullptr) report("zu_material3d_loadtxc() error: [VKPF] not loaded in [BTCH]!", path);
                }
                zu_filechunck_close(file);
                // The search ends at the first match, even when its picture could not be loaded.
                break;
            }
            // Closing gives the offset from which the next BTCH is searched; without it the loop
            // would find the same chunk again.
            offset = zu_filechunck_close(file);
        }
    }
    closechunks(file, depth);
    zu_file_close(file);
    if (result != nullptr) {
        zu_bitmap_decrunch(result);
        // Only the depth label changes here, not the pixels.
        if (type == 4 && result->bitpixel == 16) result->bitpixel = 12;
    }
    return result;
}

// Settings ----------------------------------------------------------------------

char *zu_material3d_getcachedtexturedirectory(void) { return ptr_teng3d.texturecachedirectory; }

void zu_material3d_setcachedtexturedirectory(const char *path)
{
    // A null path is stored as an empty one, which turns the file cache off for lookups.
    zu_str_copy(ptr_teng3d.texturecachedirectory, path == nullptr ? "" : path);
    // Setting the folder also resets the switches to types 0 to 4 on and the rest off. Changes to
    // the mask must therefore be made after the folder is set.
    for (int k = 0; k < ZU_MATERIAL3D_NBSTOREDVARIANT; k++)
        ptr_teng3d.texturecachetype[k] = k <= 4 ? 1 : 0;
}

int zu_material3d_getcachedtexturedirectorymask(int type)
{
    if (type < 0 || type >= ZU_MATERIAL3D_NBSTOREDVARIANT) return 0;
    return ptr_teng3d.texturecachetype[type];
}

void zu_material3d_setcachedtexturedirectorymask(int type, int on)
{
    if (type < 0 || type >= ZU_MATERIAL3D_NBSTOREDVARIANT) return;
    ptr_teng3d.texturecachetype[type] = on;
}

// The setting is kept inverted: a zero texturecachefullsize means that the smaller sides are
// stored too.
int zu_material3d_getcachedtexturedirectorymipmap(void) { return ptr_teng3d.texturecachefullsize ? 0 : 1; }

void zu_material3d_setcachedtexturedirectorymipmap(int on) { ptr_teng3d.texturecachefullsize = on ? 0 : 1; }

void zu_material3d_freecachedtexturememory(void) { freecache(); }

int zu_material3d_iscachedtexturememory(void) { return ptr_teng3d.texturecachememoryflag; }

void zu_material3d_setcachedtexturememory(int on)
{
    if (on) {
        ptr_teng3d.texturecachememoryflag = 1;
        return;
    }
    ptr_teng3d.texturecachememoryflag = 0;
    // Switching off drops the kept variants at once, while switching on only sets the flag and
    // leaves the cache to be built on first use.
    freecache();
}

// Lookup --------------------------------------------------------------------------

// The stored type that serves a requested type, by the switches.
static int storedtype(int t)
{
    // Each case tries its stored types in order of preference and ends in a fallback that is
    // returned even when its own switch is off. A request for 10 with 3 off and 6 on gives 6; with
    // both off it gives 3, and the caller has to test that switch.
    const int32_t *m = ptr_teng3d.texturecachetype;
    switch (t) {
    case 3:
    case 10:
        return m[3] ? 3 : m[6] ? 6 : 3;
    case 4:
    case 8:
    case 11:
    case 12:
        return m[4] ? 4 : m[7] ? 7 : 4;
    case 5:
        return m[5] ? 5 : m[7] ? 7 : m[6] ? 6 : 5;
    case 6:
        return m[6] ? 6 : 3;
    case 7:
    case 9:
        return m[7] ? 7 : 4;
    default:
        return t;
    }
}

zu_tbitmap *zu_material3d_getcachedtexture(zu_tmaterial3d *material, int t, int size)
{
    zu_tbitmap *texture = zu_material3d_getbitmap(material);
    if (texture == nullptr || size < 1 || t < 0 || t >= ZU_MATERIAL3D_NBVARIANT) return nullptr;
    int alpha = zu_bitmap_isalphapresentfast(texture);
    if (ptr_teng3d.texturecachememoryflag) {
        // The memory cache is asked first and by the requested type, so a hit needs no conversion.
        // The caller gets a copy to own.
        zu_tbitmap *kept = findvariant(findentry(texture->name), t, size);
        if (kept != nullptr) return zu_bitmap_copy(kept);
    }
    int s = storedtype(t);
    tstr path = "";
    bool named = ptr_teng3d.texturecachedirectory[0] != 0 && cachepath(texture->name, path);
    zu_tbitmap *result = nullptr;
    // A switched-off stored type skips a file that already exists, as the variant is not expected
    // in it. With no file yet, the branch is still entered so that one gets written.
    if (named && !(ptr_teng3d.texturecachetype[s] == 0 && hasfile(path))) {
        zu_tbitmap *loaded = zu_material3d_loadtxc(path, s, size);
        if (loaded == nullptr) {
            int a = 0, n = 0;
            // A failed load has two causes. A missing or unreadable file is written anew, while a
            // readable one that merely lacks this variant is left as it is. In both cases the
            // variant itself is generated further down.
            if (!(hasfile(path) && zu_material3d_getinfotxc(path, &a, &n))) {
                zu_winbox_printcolorconsol("Saving TXC:", ZU_MATERIAL3D_RED);
                zu_winbox_printcolorconsol(path, ZU_MATERIAL3D_RED);
                zu_material3d_generatetxc(texture, path);
            }
        } else {
            // The stored type may differ from the requested one, so the loaded picture is brought
            // to the requested depth: a request for 6 served by stored type 3 goes from 16 to 24
            // bits.
            switch (t) {
            case 3:
                zu_bitmap_convert(loaded, 16);
                break;
            case 4:
                zu_bitmap_convert(loaded, 12);
                break;
            case 5:
                if (loaded->bitpixel != 16) zu_bitmap_converttoargb15(loaded);
                break;
            case 6:
                zu_bitmap_convert(loaded, 24);
                break;
            case 7:
                zu_bitmap_convert(loaded, 32);
                break;
            case 10:
                zu_bitmap_convert(loaded, 16);
                [[fallthrough]];
            case 8:
            case 9:
            case 11:
            case 12: {
                // The loaded picture goes in as the source, so the byte order steps are applied to
                // it and not to the material's picture. If this fails, the null result leads to
                // generation from the material below.
                zu_tbitmap *v = zu_material3d_generatetexture(material, loaded, t, size);
                zu_bitmap_free(loaded);
                loaded = v;
                break;
            }
            default:
                break;
            }
            result = loaded;
        }
    }
    if (result == nullptr) result = zu_material3d_generatetexture(material, nullptr, t, size);
    // Stored under the requested type, with the cache taking its own copy, so the result returned
    // stays the caller's.
    if (result != nullptr && ptr_teng3d.texturecachememoryflag) remember(texture->name, alpha, t, size, result);
    return result;
}

void zu_material3d_getcachedtextureinfo(zu_tmaterial3d *material, int *alpha, int *size)
{
    zu_tbitmap *texture = zu_material3d_getbitmap(material);
    // Without a picture the outputs keep whatever the caller put in them.
    if (texture == nullptr) return;
    int a = zu_bitmap_isalphapresentfast(texture), s = texture->sizex;
    if (ptr_teng3d.texturecachememoryflag) {
        makecache();
        ttexturecacheentry *e = findentry(texture->name);
        if (e != nullptr) {
            // The size is the largest side handed out so far, not the picture's own: a 512 picture
            // requested only at 128 reports 128. The .txc file is not consulted in this mode.
            a = e->alpha;
            s = e->largestsize;
        }
    } else {
        tstr path = "";
        if (ptr_teng3d.texturecachedirectory[0] != 0 && cachepath(texture->name, path) &&
            !zu_material3d_getinfotxc(path, &a, &s)) {
            // The failed call has set both values to 0, so they are taken from the picture again.
            a = zu_bitmap_isalphapresentfast(texture);
            s = texture->sizex;
        }
    }
    if (alpha != nullptr) *alpha = a;
    if (size != nullptr) *size = s;
}
