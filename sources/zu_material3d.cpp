// Velkoran Zu materials: the record, its accessors, texture normalisation,
// the MATE chunk, the hand-over to the renderer and material arrays.
#include "zu_material3d.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_console.h"
#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_render.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"

#include <cstring>

#define ZU_MATERIAL3D_RED 0x8000

namespace {

// The record keeps the callback as a 32-bit address, so it is widened to pointer size before it
// becomes a function pointer again.
zu_tdeleteparentclass releaseof(const zu_tmaterial3d *m)
{
    return reinterpret_cast<zu_tdeleteparentclass>(static_cast<uintptr_t>(m->deleteparentclass));
}

// Calls the release callback of a material that has a parent object and
// clears the pair.
void release(zu_tmaterial3d *m)
{
    // The parent decides alone: a callback stored without a parent is neither called nor cleared.
    if (m->parentclass == 0) return;
    zu_tdeleteparentclass callback = releaseof(m);
    // Callback and parent are copied out and the fields cleared before the call. A callback that
    // comes back to this material then finds no parent, and a second release does nothing.
    void *parent = zu_ptr(m->parentclass);
    m->parentclass = 0;
    m->deleteparentclass = 0;
    if (callback != nullptr) callback(parent);
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Side of the power-of-two texture for a square of side w.
int powerside(int w)
{
    // Anything under 16 gives 8, so a picture of side 5 grows to 8 while one of side 15 shrinks to
    // it.
    if (w < 16) return 8;
    int side = 16;
    // Rounds down to a power of two and stops at 2048. For 100 the side goes 16, 32, 64 and stays
    // there, because 128 is more than 100; for 5000 the result is 2048.
    while (side < 2048 && side * 2 <= w)
        side *= 2;
    return side;
}

void red(const char *text) { zu_winbox_printcolorconsol(text, ZU_MATERIAL3D_RED); }

// One int32 child chunk of the current chunk, searched from its start; false
// when absent or too short to hold the value.
bool readvalue(int file, int limit, const char *tag, int offset, int32_t *value)
{
    int at = zu_filechunck_openread(file, limit, tag, offset);
    if (at < 0) return false;
    // The position returned by the open is that of the chunk's header, so 12 bytes are 8 of header
    // and 4 of value. A shorter chunk leaves *value as it was.
    bool ok = zu_filechunck_getcurrentend(file) - at >= 12;
    if (ok) zu_filechunck_readint(file, value);
    // Closed whether or not the value was read, so that the caller is back in the enclosing chunk.
    zu_filechunck_close(file);
    return ok;
}

void writevalue(int file, const char *tag, int32_t value)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_writeint(file, value);
    zu_filechunck_close(file);
}

} // namespace

// Record --------------------------------------------------------------------

void *zu_material3d_getparentclass(zu_tmaterial3d *material)
{
    return material == nullptr ? nullptr : zu_ptr(material->parentclass);
}

// A pair that is already set is overwritten without its callback being called. The new callback
// runs once, from release(), when the material is freed or its array is changed or freed.
void zu_material3d_setparentclass(zu_tmaterial3d *material, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (material == nullptr) return;
    material->parentclass = zu_addr32(parentclass);
    material->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
}

// The zeroed record is a usable default: no parent, no picture, no animation, and flags 0, which
// means mipmap, compression and filtering on and dynamic off.
zu_tmaterial3d *zu_material3d_new(void)
{
    return static_cast<zu_tmaterial3d *>(zu_mem_clearalloc((int)sizeof(zu_tmaterial3d)));
}

// The material takes over the loaded picture, which zu_material3d_free() frees later. The picture
// is normalised before the material is returned, and a failed load returns null before a record is
// made.
zu_tmaterial3d *zu_material3d_create(const char *path)
{
    zu_tbitmap *b = zu_bitmap_load(path);
    if (b == nullptr) return nullptr;
    zu_tmaterial3d *m = zu_material3d_new();
    zu_p32set(m->bitmap, b);
    zu_material3d_check(m);
    return m;
}

zu_tmaterial3d *zu_material3d_load(const char *path) { return zu_file_loadwhole(path, zu_material3d_loadchunck); }

// Reads VERS, the picture and PMAT from inside MATE. The first two are required; a missing PMAT
// only gives a warning. Each early return first closes the chunks still open, so the caller's
// chunk nesting is kept. The picture is not normalised here, since zu_material3d_savechunck() does
// that before writing.
zu_tmaterial3d *zu_material3d_loadchunck(int file, int limit, int offset)
{
    int mate = zu_filechunck_openread(file, limit, "MATE", offset);
    if (mate < 0) {
        red("zu_material3d_loadchunck() error: [MATE] not found!");
        return nullptr;
    }
    // VERS has to be there and hold a value, but the number read does not change how the rest is
    // loaded.
    int32_t version = 0;
    if (!readvalue(file, limit, "VERS", 0, &version)) {
        zu_filechunck_close(file);
        return nullptr;
    }
    int at = zu_filechunck_openread(file, limit, "VKPF", 0);
    if (at < 0) {
        red("zu_material3d_loadchunck() error: [VKPF] not found in [MATE]!");
        zu_filechunck_close(file);
        return nullptr;
    }
    // Turns the position of the picture chunk into an offset from the start of MATE's data, after
    // its 8 header bytes. With MATE at 100 and VKPF at 120 the offset is 12.
    int picture = at - (mate + 8);
    // VKPF was opened only to find it. It is closed again so that zu_bitmap_loadchunck() can open
    // it from MATE, and the value returned is kept as the offset where the search for PMAT starts.
    int next = zu_filechunck_close(file);
    zu_tbitmap *b = zu_bitmap_loadchunck(file, limit, picture);
    if (b == nullptr) {
        // A picture chunk that does not read gives no material.
        zu_filechunck_close(file);
        return nullptr;
    }
    zu_tmaterial3d *m = zu_material3d_new();
    zu_p32set(m->bitmap, b);
    if (zu_filechunck_openread(file, limit, "PMAT", next) >= 0) {
        int end = zu_filechunck_getcurrentend(file);
        // The order is the file format: it must stay the same as the order of the writes in
        // zu_material3d_savechunck().
        int32_t *fields[5] = {&m->animationtype, &m->flags, &m->animationspeed, &m->animationsizex, &m->animationsizey};
        int start = zu_filechunck_getcurrentstart(file) + 8;
        // Reads only the fields that fit whole in the chunk. With 12 bytes of data the type, flags
        // and speed are read, and both sizes keep the 0 from zu_material3d_new().
        for (int i = 0; i < 5 && start + 4 * (i + 1) <= end; i++)
            zu_filechunck_readint(file, fields[i]);
        zu_filechunck_close(file);
    } else {
        // The material is still returned, with its picture and the defaults of a new record.
        red("zu_material3d_loadchunck() warning: [PMAT] not found in [MATE]!");
    }
    zu_filechunck_close(file);
    return m;
}

int zu_material3d_save(zu_tmaterial3d *material, const char *path)
{
    if (material == nullptr) return 0;
    int file = zu_file_safeopen(path);
    if (file < 0) return zu_winbox_savefailed("zu_material3d_save()", path);
    zu_material3d_savechunck(material, file);
    // The result of the save is decided by this close; what the chunk writer returned is not
    // looked at.
    return zu_file_safeclose(file, 1) == 0 ? 0 : zu_winbox_savefailed("zu_material3d_save()", path);
}

int zu_material3d_savechunck(zu_tmaterial3d *material, int file)
{
    zu_filechunck_openwrite(file, "MATE");
    // A null material leaves an empty MATE chunk, which zu_material3d_loadchunck() refuses because
    // it has no VERS.
    if (material == nullptr) return zu_filechunck_close(file);
    writevalue(file, "VERS", zu_velkoran_getversion());
    // Saving can change the material in memory: its picture may be resized, converted and packed
    // in place before it is written.
    zu_material3d_check(material);
    zu_bitmap_savechunck(material->bitmap.get(), file);
    zu_filechunck_openwrite(file, "PMAT");
    zu_filechunck_writeint(file, material->animationtype);
    zu_filechunck_writeint(file, material->flags);
    zu_filechunck_writeint(file, material->animationspeed);
    zu_filechunck_writeint(file, material->animationsizex);
    zu_filechunck_writeint(file, material->animationsizey);
    zu_filechunck_close(file);
    return zu_filechunck_close(file);
}

void zu_material3d_free(zu_tmaterial3d *material)
{
    if (material == nullptr) return;
    // The parent's callback runs first, while the record and its picture still exist. The record
    // goes last because the picture's address is read from it. The renderer's handle is not freed
    // here.
    release(material);
    zu_bitmap_free(material->bitmap.get());
    zu_mem_dealloc(material);
}

zu_tmaterial3d *zu_material3d_copy(zu_tmaterial3d *material)
{
    if (material == nullptr) return nullptr;
    zu_tmaterial3d *m = zu_material3d_new();
    *m = *material;
    // The copy gets no parent, otherwise the callback would run once for each of the two materials
    // on the same object.
    m->parentclass = 0;
    m->deleteparentclass = 0;
    // The picture is duplicated so that each material can free its own. The renderer handle and
    // its index stay as the struct copy left them, equal to the original's.
    zu_p32set(m->bitmap, zu_bitmap_copy(material->bitmap.get()));
    return m;
}

void zu_material3d_check(zu_tmaterial3d *material)
{
    if (material == nullptr) return;
    // Only the NOCOMPRESSION flag counts here. A dynamic material without it is still passed as
    // compressible, although zu_material3d_getcompression() answers 0 for it.
    zu_material3d_checkbitmap(material->bitmap.get(), (material->flags & ZU_MATERIAL3D_NOCOMPRESSION) ? 0 : 1);
}

// Works in place, in three steps: make the picture square, bring the side to a power of two from 8
// to 2048, then convert and pack it as the importer_texturecompression key asks. The size steps
// also apply to a picture that is already packed.
void zu_material3d_checkbitmap(zu_tbitmap *bitmap, int compress)
{
    if (bitmap == nullptr) return;
    int w = bitmap->sizex, h = bitmap->sizey;
    if (w != h) {
        // The shorter side wins: 300 x 200 becomes 200 x 200 here and 128 x 128 in the next step.
        int side = w < h ? w : h;
        zu_bitmap_changesize(bitmap, side, side);
    }
    int side = powerside(bitmap->sizex);
    if (side != bitmap->sizex || side != bitmap->sizey) zu_bitmap_changesize(bitmap, side, side);

    tstr option = "";
    zu_tfield *field = zu_sys_getfield();
    const char *text = field == nullptr ? nullptr : zu_field_getnamedkeyvalue(field, "importer_texturecompression");
    if (text != nullptr) zu_str_copy(option, text);
    // A packed picture is left as it is. Materials are checked again on each save, and without
    // this test the picture would be converted and packed once more.
    if (bitmap->crunch != 0) return;

    // A compress of 0 overrides the key, whatever it says. A 32-bit picture drops to 24 bits only
    // when it has no alpha to lose.
    if (zu_str_cmpcase(option, "rgb") == 0 || compress == 0) {
        if (bitmap->bitpixel == 32 && !zu_bitmap_isalphapresent(bitmap)) zu_bitmap_convert(bitmap, 24);
        zu_bitmap_crunch(bitmap, 5);
    } else if (zu_str_cmpcase(option, "paletted") == 0) {
        // A picture that already has 8 bits keeps its pixels and palette and is only packed.
        if (bitmap->bitpixel != 8) {
            const char *d = field == nullptr ? nullptr : zu_field_getnamedkeyvalue(field, "velkoran_dithering");
            bool dither = d != nullptr && zu_str_dectoint(d) != 0;
            // The copy has to be made before the conversion, because dithering compares with the
            // full colours that the 8-bit picture no longer has.
            zu_tbitmap *origin = dither ? zu_bitmap_copy(bitmap) : nullptr;
            zu_bitmap_convert(bitmap, 8);
            if (origin != nullptr) {
                zu_bitmap_dither(bitmap, origin);
                zu_bitmap_free(origin);
            }
        }
        zu_bitmap_crunch(bitmap, 5);
    } else if (zu_str_cmpcase(option, "zutc") == 0) {
        zu_bitmap_crunch(bitmap, 6);
    } else if (zu_str_cmpcase(option, "dct") == 0) {
        zu_bitmap_crunch(bitmap, 7);
    } else if (zu_str_cmpcase(option, "vq") == 0) {
        // A key that matches none of the names leaves the picture unpacked, unless compress is 0.
        zu_bitmap_crunch(bitmap, 8);
    }
}

zu_tbitmap *zu_material3d_getbitmap(zu_tmaterial3d *material)
{
    return material == nullptr ? nullptr : material->bitmap.get();
}

void zu_material3d_setbitmap(zu_tmaterial3d *material, zu_tbitmap *bitmap)
{
    // A null picture is ignored and the current one stays, so the result of a call that may fail
    // can be passed straight in.
    if (material == nullptr || bitmap == nullptr) return;
    // The former picture is replaced, not freed; it stays with whoever else holds it.
    zu_p32set(material->bitmap, bitmap);
    zu_material3d_check(material);
}

int zu_material3d_gethandle3dindex(zu_tmaterial3d *material)
{
    return material == nullptr ? 0 : material->handle3dindex;
}

void zu_material3d_sethandle3dindex(zu_tmaterial3d *material, int index)
{
    if (material != nullptr) material->handle3dindex = index;
}

void *zu_material3d_gethandle3d(zu_tmaterial3d *material)
{
    return material == nullptr ? nullptr : material->handle3d.get();
}

void zu_material3d_sethandle3d(zu_tmaterial3d *material, void *handle)
{
    if (material != nullptr) zu_p32set(material->handle3d, handle);
}

// Animation -------------------------------------------------------------------

static void settype(zu_tmaterial3d *m, int type)
{
    if (m != nullptr) m->animationtype = type;
}

static int istype(zu_tmaterial3d *m, int type) { return m != nullptr && m->animationtype == type ? 1 : 0; }

void zu_material3d_disableanimation(zu_tmaterial3d *material) { settype(material, ZU_MATERIAL3D_ANIMNONE); }
int zu_material3d_isanimationenabled(zu_tmaterial3d *material)
{
    // Tests for any non-zero type, so a value read from a file that matches none of the named
    // types counts as enabled too.
    return material != nullptr && material->animationtype != 0 ? 1 : 0;
}
void zu_material3d_setanimationtypeblock(zu_tmaterial3d *material) { settype(material, ZU_MATERIAL3D_ANIMBLOCK); }
void zu_material3d_setanimationtypescroll(zu_tmaterial3d *material) { settype(material, ZU_MATERIAL3D_ANIMSCROLL); }
void zu_material3d_setanimationtypewave(zu_tmaterial3d *material) { settype(material, ZU_MATERIAL3D_ANIMWAVE); }
void zu_material3d_setanimationtypetexture(zu_tmaterial3d *material) { settype(material, ZU_MATERIAL3D_ANIMTEXTURE); }
int zu_material3d_isanimationtypeblock(zu_tmaterial3d *material) { return istype(material, ZU_MATERIAL3D_ANIMBLOCK); }
int zu_material3d_isanimationtypescroll(zu_tmaterial3d *material) { return istype(material, ZU_MATERIAL3D_ANIMSCROLL); }
int zu_material3d_isanimationtypewave(zu_tmaterial3d *material) { return istype(material, ZU_MATERIAL3D_ANIMWAVE); }
int zu_material3d_isanimationtypetexture(zu_tmaterial3d *material)
{
    return istype(material, ZU_MATERIAL3D_ANIMTEXTURE);
}

int zu_material3d_getanimationspeed(zu_tmaterial3d *material)
{
    return material == nullptr ? 0 : material->animationspeed;
}

void zu_material3d_setanimationspeed(zu_tmaterial3d *material, int speed)
{
    // Out-of-range speeds are stored at the nearest limit: 70000 becomes 65535 and -1 becomes 0.
    if (material != nullptr) material->animationspeed = clamp(speed, 0, 65535);
}

// Either result pointer may be null when the caller wants only the other. A null material gives 0
// and 0.
void zu_material3d_getanimationsize(zu_tmaterial3d *material, int *sizex, int *sizey)
{
    int x = material == nullptr ? 0 : material->animationsizex;
    int y = material == nullptr ? 0 : material->animationsizey;
    if (sizex != nullptr) *sizex = x;
    if (sizey != nullptr) *sizey = y;
}

void zu_material3d_setanimationsize(zu_tmaterial3d *material, int sizex, int sizey)
{
    if (material == nullptr) return;
    material->animationsizex = clamp(sizex, 0, 7);
    material->animationsizey = clamp(sizey, 0, 7);
}

// Switches ----------------------------------------------------------------------

static int flagsclear(zu_tmaterial3d *m, int bits) { return m != nullptr && (m->flags & bits) == 0 ? 1 : 0; }

// Three of the flags mean "off", so the setters for mipmap, compression and filtering pass !on,
// while zu_material3d_setdynamic() passes on as it is.
static void setflag(zu_tmaterial3d *m, int bit, int set)
{
    if (m == nullptr) return;
    m->flags = set ? (m->flags | bit) : (m->flags & ~bit);
}

int zu_material3d_getmipmap(zu_tmaterial3d *material)
{
    // Dynamic hides the mipmap switch without changing it: with flags 0x2 the answer is 0, and
    // once dynamic is cleared it is 1 again. Compression works the same way; filtering does not
    // depend on dynamic.
    return flagsclear(material, ZU_MATERIAL3D_NOMIPMAP | ZU_MATERIAL3D_DYNAMIC);
}
int zu_material3d_getcompression(zu_tmaterial3d *material)
{
    return flagsclear(material, ZU_MATERIAL3D_NOCOMPRESSION | ZU_MATERIAL3D_DYNAMIC);
}
int zu_material3d_getfiltering(zu_tmaterial3d *material) { return flagsclear(material, ZU_MATERIAL3D_NOFILTERING); }
int zu_material3d_isdynamic(zu_tmaterial3d *material)
{
    return material != nullptr && (material->flags & ZU_MATERIAL3D_DYNAMIC) ? 1 : 0;
}
void zu_material3d_setmipmap(zu_tmaterial3d *material, int on) { setflag(material, ZU_MATERIAL3D_NOMIPMAP, !on); }
void zu_material3d_setcompression(zu_tmaterial3d *material, int on)
{
    setflag(material, ZU_MATERIAL3D_NOCOMPRESSION, !on);
}
void zu_material3d_setfiltering(zu_tmaterial3d *material, int on) { setflag(material, ZU_MATERIAL3D_NOFILTERING, !on); }
void zu_material3d_setdynamic(zu_tmaterial3d *material, int on) { setflag(material, ZU_MATERIAL3D_DYNAMIC, on); }

// Renderer hand-over ------------------------------------------------------------

int zu_material3d_render3dloadmaterial(int count, zu_tmaterial3d *array)
{
    // The set is borrowed, not copied: ptr_teng3d keeps the array's address until the unload, so
    // the array must not be moved or freed in between.
    ptr_teng3d.nbloadedmaterial = count;
    ptr_teng3d.loadedmaterial = array;
    if (ptr_teng3d.flags & ZU_ENG3D_HARDWARE)
        zu_driver_render3dloadmaterial(count, array);
    else
        zu_render_loadmaterial(count, array);
    return 0;
}

int zu_material3d_render3dunloadmaterial(int count, zu_tmaterial3d *array)
{
    // The flag chooses the renderer anew, so it must have the same value as at the load, or the
    // set would be taken back by a renderer that never got it.
    if (ptr_teng3d.flags & ZU_ENG3D_HARDWARE)
        zu_driver_render3dunloadmaterial(count, array);
    else
        zu_render_unloadmaterial(count, array);
    // Cleared only after the renderer has let go, so the set is still recorded while it works.
    ptr_teng3d.nbloadedmaterial = 0;
    ptr_teng3d.loadedmaterial = nullptr;
    return 0;
}

// Material arrays -----------------------------------------------------------------

static void releaseall(int count, zu_tmaterial3d *cells)
{
    if (cells == nullptr) return;
    for (int i = 0; i < count; i++)
        release(&cells[i]);
}

zu_tbitmap *zu_material3d_arraygetbitmap(int count, zu_tmaterial3d *cells, int index)
{
    zu_tmaterial3d *m = zu_material3d_arraygetmaterial(count, cells, index);
    return m == nullptr ? nullptr : m->bitmap.get();
}

zu_tmaterial3d *zu_material3d_arraygetmaterial(int count, zu_tmaterial3d *cells, int index)
{
    if (cells == nullptr || index < 0 || index >= count) return nullptr;
    return &cells[index];
}

int zu_material3d_arraygetmaterialindex(int count, zu_tmaterial3d *cells, zu_tmaterial3d *material)
{
    // Returns 0 when nothing is found, which is also the index of the first cell, so a caller
    // cannot tell the two apart by the result.
    if (cells == nullptr || material == nullptr) return 0;
    int i = zu_array_getcellindex(count, cells, (int)sizeof(zu_tmaterial3d), material);
    return i < 0 ? 0 : i;
}

static zu_tmaterial3d *append(int32_t *count, zu_tmaterial3d **cells)
{
    // The insert may give back a block at another address, so the parents of the existing cells
    // are released while the cells are still in place. After an append no earlier cell has a
    // parent.
    releaseall(*count, *cells);
    void *block = *cells;
    zu_tmaterial3d *m = static_cast<zu_tmaterial3d *>(
        zu_array_insertcellenddebug(count, &block, (int)sizeof(zu_tmaterial3d), __FILE__, __LINE__));
    *cells = static_cast<zu_tmaterial3d *>(block);
    // Brings the new cell to the same state as a record from zu_material3d_new().
    if (m != nullptr) memset(m, 0, sizeof *m);
    return m;
}

void zu_material3d_arrayinsert(int32_t *count, zu_tmaterial3d **cells, zu_tbitmap *bitmap)
{
    if (count == nullptr || cells == nullptr) return;
    zu_tmaterial3d *m = append(count, cells);
    // When the insert fails the picture has not been stored and stays with the caller.
    if (m == nullptr) return;
    zu_p32set(m->bitmap, bitmap);
    zu_material3d_check(m);
}

void zu_material3d_arrayinsertreference(int32_t *count, zu_tmaterial3d **cells, const char *name, const void *palette,
                                        void *pixels)
{
    if (count == nullptr || cells == nullptr) return;
    zu_tmaterial3d *m = append(count, cells);
    if (m == nullptr) return;
    // The picture record is built by hand around the caller's pixels. An array filled this way is
    // to be freed with zu_material3d_arrayfreereference(), which knows which parts were made here.
    zu_tbitmap *b = static_cast<zu_tbitmap *>(zu_mem_clearalloc((int)sizeof(zu_tbitmap)));
    zu_str_copy(b->name, name == nullptr ? "" : name);
    b->sizex = 128;
    b->sizey = 128;
    b->bitpixel = 16;
    b->crunch = 0;
    b->size = 65536;
    // The palette is the record's own copy, so the caller's may go away afterwards. With a null
    // palette the entries stay zero.
    b->palette = static_cast<tpalette *>(zu_mem_clearalloc((int)sizeof(tpalette)));
    if (palette != nullptr) memcpy(b->palette->entries, palette, sizeof b->palette->entries);
    zu_bitmap_updatepalette(b);
    b->picture = static_cast<uint8_t *>(pixels);
    zu_p32set(m->bitmap, b);
    // The pixels are the caller's live buffer: the picture is already
    // square and a power of two, and it is never packed, since packing
    // would replace the buffer.
}

// Runs the parent callbacks and frees the block of cells, but not the pictures the cells point to.
void zu_material3d_arrayfree(int32_t *count, zu_tmaterial3d **cells)
{
    if (count == nullptr || cells == nullptr) return;
    releaseall(*count, *cells);
    void *block = *cells;
    zu_array_freedebug(count, &block, __FILE__, __LINE__);
    *cells = nullptr;
    *count = 0;
}

void zu_material3d_arrayfreereference(int32_t *count, zu_tmaterial3d **cells)
{
    if (count == nullptr || cells == nullptr) return;
    // The callbacks run here while the pictures still exist. zu_material3d_arrayfree() goes over
    // the cells again, but by then the pairs are cleared, so none is called twice.
    releaseall(*count, *cells);
    for (int i = 0; *cells != nullptr && i < *count; i++) {
        zu_tbitmap *b = (*cells)[i].bitmap.get();
        if (b == nullptr) continue;
        // The pixels stay with their owner; the record and palette made
        // here go.
        zu_mem_dealloc(b->palette);
        zu_mem_dealloc(b);
        (*cells)[i].bitmap.address = 0;
    }
    zu_material3d_arrayfree(count, cells);
}
