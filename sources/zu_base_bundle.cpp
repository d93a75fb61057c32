// Velkoran Zu levels: named data bundles the level's scripts keep with it,
// optionally packed, and the pictures the level owns in materials.
#include "zu_base.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_crunch.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_xarray.h"

#include <cstring>

namespace {

// Keeps two separate lists on a level: data bundles, and materials that each carry one picture.
// Bundles sit in an array made by the first insert and dropped with the last delete, and each cell
// owns its data block, plain or packed. Index access to bundles goes through one bounds-checked
// lookup, so a bad index yields null, zero or no action. Reading a packed bundle's data unpacks it
// in place, so its state changes on read. Pictures are found by index or by name through their
// material, and edits to that list first assert that the level is not installed.
void assertedit(const zu_tbase *base)
{
    if ((base->flags & ZU_BASE_FLAGINSTALLED) != 0) zu_sys_assert(ZU_BASE_INSTALLEDERROR, __FILE__, __LINE__);
}

// Also covers a level without bundles, whose array pointer is null, so callers need only test the
// result.
tbundle *bundle(zu_tbase *base, int i)
{
    if (base == nullptr || !base->bundle || i < 0 || i >= zu_xarray_getnbcell(base->bundle.get())) return nullptr;
    return static_cast<tbundle *>(zu_xarray_getcell(base->bundle.get(), i, 0));
}

// Names and types keep at most 63 characters.
void copyshort(char *to, const char *from)
{
    // Clearing the whole field first supplies the terminator, since the copy below never reaches
    // the last byte. A null source leaves an empty string.
    memset(to, 0, ZU_BASE_BUNDLENAMESIZE);
    if (from == nullptr) return;
    size_t n = strnlen(from, ZU_BASE_BUNDLENAMESIZE - 1);
    memcpy(to, from, n);
}

// Gives the bundle ownership of data and frees the block it held. Size, method and packedsize are
// left alone, so the caller must bring them in line.
void setdata(tbundle *b, uint8_t *data)
{
    // Handing back the block already held must not free it, as the same address is stored again
    // below.
    if (b->data && b->data.get() != data) zu_mem_dealloc(b->data.get());
    b->data.address = 0;
    if (data != nullptr) zu_p32set(b->data, data);
}

// Back to plain bytes; false when the packed stream is damaged (the bundle
// then stays as it was).
bool unpack(tbundle *b)
{
    if (b->method == 0) return true;
    // At least one byte is requested, so an empty bundle still gets a block of its own.
    auto *plain = static_cast<uint8_t *>(zu_mem_clearalloc(b->size > 0 ? b->size : 1));
    // The unpacker receives the addresses of these two pointers; plain keeps the start of the
    // block for storing or freeing.
    uint8_t *source = b->data.get(), *to = plain;
    if (source == nullptr || zu_crunch_unpack(&source, &to, b->size, b->method, b->packedsize) != 0) {
        zu_mem_dealloc(plain);
        return false;
    }
    // The packed block is released only here, after unpacking succeeded, which is why a failure
    // can leave the bundle untouched.
    setdata(b, plain);
    b->method = 0;
    b->packedsize = 0;
    return true;
}

} // namespace

int zu_base_insertbundle(zu_tbase *base, const char *name)
{
    if (base == nullptr) return -1;
    if (!base->bundle) zu_p32set(base->bundle, zu_xarray_newarray((int)sizeof(tbundle)));
    auto *b = static_cast<tbundle *>(zu_xarray_insertcellend(base->bundle.get()));
    // The cell must be zeroed before use: a stray data address would later be freed as if the
    // bundle owned it. It also makes the new bundle plain, empty and without a type.
    memset(b, 0, sizeof(tbundle));
    copyshort(b->name, name);
    return zu_xarray_getnbcell(base->bundle.get()) - 1;
}

void zu_base_deletebundle(zu_tbase *base, int index)
{
    tbundle *b = bundle(base, index);
    if (b == nullptr) return;
    // The data block goes first, while the cell that points to it still exists.
    setdata(b, nullptr);
    zu_xarray_deletecell(base->bundle.get(), index);
    if (zu_xarray_getnbcell(base->bundle.get()) == 0) {
        zu_xarray_free(base->bundle.get());
        // A zero address makes the level count as having no bundles, and the next insert then
        // creates a fresh array.
        base->bundle.address = 0;
    }
}

void zu_base_freebundle(zu_tbase *base)
{
    if (base == nullptr || !base->bundle) return;
    for (int i = zu_xarray_getnbcell(base->bundle.get()) - 1; i >= 0; i--)
        setdata(bundle(base, i), nullptr);
    zu_xarray_free(base->bundle.get());
    base->bundle.address = 0;
}

int zu_base_getnbbundle(zu_tbase *base)
{
    return base == nullptr || !base->bundle ? 0 : zu_xarray_getnbcell(base->bundle.get());
}

char *zu_base_getbundlename(zu_tbase *base, int index)
{
    tbundle *b = bundle(base, index);
    return b == nullptr ? nullptr : b->name;
}

void zu_base_setbundlename(zu_tbase *base, int index, const char *name)
{
    tbundle *b = bundle(base, index);
    if (b != nullptr) copyshort(b->name, name);
}

char *zu_base_getbundletype(zu_tbase *base, int index)
{
    tbundle *b = bundle(base, index);
    return b == nullptr ? nullptr : b->type;
}

void zu_base_setbundletype(zu_tbase *base, int index, const char *type)
{
    tbundle *b = bundle(base, index);
    if (b != nullptr) copyshort(b->type, type);
}

// Gives the plain size even while the data is packed; the packed length is kept apart in
// packedsize.
int zu_base_getbundlesize(zu_tbase *base, int index)
{
    tbundle *b = bundle(base, index);
    return b == nullptr ? 0 : b->size;
}

// The bundle takes over data, which it later frees with zu_mem_dealloc, so the block must come
// from the matching allocator. The bytes are taken as plain, whatever method the bundle had
// before.
void zu_base_setbundledata(zu_tbase *base, int index, uint8_t *data, int size)
{
    tbundle *b = bundle(base, index);
    if (b == nullptr) return;
    setdata(b, data);
    b->size = data == nullptr || size < 0 ? 0 : size;
    b->method = 0;
    b->packedsize = 0;
}

int zu_base_getbundlecrunch(zu_tbase *base, int index)
{
    tbundle *b = bundle(base, index);
    return b == nullptr ? 0 : b->method;
}

// Repacks from plain bytes. For a bundle held in method 1, asking for 2 unpacks it and then packs
// it with 2, asking for 1 does nothing, and asking for 0 just unpacks it.
void zu_base_crunchbundle(zu_tbase *base, int index, int method)
{
    tbundle *b = bundle(base, index);
    if (b == nullptr || b->size <= 0 || !b->data) return;
    if (method < zu_crunch_typestore || method > zu_crunch_typelzsshuffman) return;
    if (method == 0 || method != b->method) {
        if (!unpack(b)) return;
    }
    if (method == 0 || b->method == method) return;
    // The packed block keeps the packer's worst-case size.
    auto *packed = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(b->size)));
    // Goes in as the plain length and comes back as the packed length; b->size stays plain because
    // unpacking needs it.
    int size = b->size;
    zu_crunch_pack(b->data.get(), nullptr, packed, 0, &size, method);
    setdata(b, packed);
    b->packedsize = size;
    b->method = method;
}

// The bundle stays unpacked afterwards and its method reads 0 until it is crunched again. The
// pointer belongs to the bundle and dies when its data is replaced, crunched or deleted.
uint8_t *zu_base_getbundlepointer(zu_tbase *base, int index)
{
    tbundle *b = bundle(base, index);
    if (b == nullptr || !unpack(b)) return nullptr;
    return b->data.get();
}

// Bitmaps -------------------------------------------------------------------------------------

namespace {

zu_tmaterial3d *material(zu_tbase *base, int i)
{
    if (base == nullptr || i < 0 || i >= base->nbbitmap) return nullptr;
    return base->bitmap[i].get();
}

const char *picturename(zu_tmaterial3d *m)
{
    zu_tbitmap *b = m == nullptr ? nullptr : m->bitmap.get();
    return b == nullptr ? nullptr : b->name;
}

// The first match wins, and materials without a picture are passed over. The -1 for no match can
// go straight to material(), which turns it into null.
int namedindex(zu_tbase *base, const char *name)
{
    if (base == nullptr || name == nullptr) return -1;
    for (int i = 0; i < base->nbbitmap; i++) {
        const char *n = picturename(material(base, i));
        if (n != nullptr && zu_str_cmpcase(n, name) == 0) return i;
    }
    return -1;
}

} // namespace

void zu_base_insertbitmap(zu_tbase *base, zu_tbitmap *bitmap)
{
    if (base == nullptr || bitmap == nullptr) return;
    assertedit(base);
    int i = namedindex(base, bitmap->name);
    if (i >= 0) {
        zu_tmaterial3d *m = material(base, i);
        // Without this return, the picture being inserted would be freed and then stored.
        if (m->bitmap.get() == bitmap) return;
        zu_bitmap_free(m->bitmap.get());
        // A picture of the same name is swapped inside its material, so the index and the material
        // pointer stay valid.
        zu_p32set(m->bitmap, bitmap);
        return;
    }
    zu_tmaterial3d *m = zu_material3d_new();
    zu_p32set(m->bitmap, bitmap);
    zu_material3d_setmipmap(m, 0);
    // Inserting at the current count appends, so existing indices keep their meaning.
    zu_p32<zu_tmaterial3d> *cell = zu_array_insertp32(base->nbbitmap, base->bitmap, base->nbbitmap);
    zu_p32set(*cell, m);
}

void zu_base_deletebitmap(zu_tbase *base, int index)
{
    zu_tmaterial3d *m = material(base, index);
    if (m == nullptr) return;
    assertedit(base);
    zu_material3d_free(m);
    zu_array_deletep32(base->nbbitmap, base->bitmap, index);
}

void zu_base_freebitmap(zu_tbase *base)
{
    if (base == nullptr) return;
    assertedit(base);
    for (int i = 0; i < base->nbbitmap; i++)
        zu_material3d_free(material(base, i));
    zu_array_freep32(base->nbbitmap, base->bitmap);
}

int zu_base_getnbbitmap(zu_tbase *base) { return base == nullptr ? 0 : base->nbbitmap; }

zu_tbitmap *zu_base_getindexedbitmap(zu_tbase *base, int index)
{
    zu_tmaterial3d *m = material(base, index);
    return m == nullptr ? nullptr : m->bitmap.get();
}

zu_tbitmap *zu_base_getnamedbitmap(zu_tbase *base, const char *name)
{
    return zu_base_getindexedbitmap(base, namedindex(base, name));
}

int zu_base_getbitmapindex(zu_tbase *base, zu_tbitmap *bitmap)
{
    if (base == nullptr || bitmap == nullptr) return 0;
    for (int i = 0; i < base->nbbitmap; i++)
        if (material(base, i)->bitmap.get() == bitmap) return i;
    return 0;
}

zu_tmaterial3d *zu_base_getindexedbitmapmaterial3d(zu_tbase *base, int index) { return material(base, index); }

zu_tmaterial3d *zu_base_getnamedbitmapmaterial3d(zu_tbase *base, const char *name)
{
    return material(base, namedindex(base, name));
}

int zu_base_getbitmapmaterial3dindex(zu_tbase *base, zu_tmaterial3d *material3d)
{
    if (base == nullptr || material3d == nullptr) return 0;
    for (int i = 0; i < base->nbbitmap; i++)
        if (material(base, i) == material3d) return i;
    return 0;
}
