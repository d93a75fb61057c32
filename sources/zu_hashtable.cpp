// Velkoran Zu direct-index tables.
#include "zu_hashtable.h"

#include "zu_mem.h"
#include "zu_xarray.h"

namespace {

// Implements tables whose buckets are address words, 0 standing for an empty bucket. Every access
// by hash value goes through slotof(), which refuses a bad value, and cellof() adds the index
// check, so public calls quietly do nothing or return null. A bucket's cell array is created by
// the first insert and freed with its last cell. Nested tables are freed with their cell, while
// the pointers stored in cells are left to the caller.
int nbbucket(const zu_thashtable *t) { return t->width == 0 ? 256 : 65536; }
uint32_t *bucketsof(const zu_thashtable *t) { return zu_ptr<uint32_t>(t->buckets); }

// The bucket slot of a hash value; null for a null table or a value wider
// than the table (compared unsigned, so negative values are refused too).
uint32_t *slotof(zu_thashtable *t, int hashvalue)
{
    if (t == nullptr || (uint32_t)hashvalue >= (uint32_t)nbbucket(t)) return nullptr;
    return &bucketsof(t)[hashvalue];
}

// Null means either a refused hash value or a bucket that is still empty; callers do not tell the
// two apart.
zu_txarray *bucketof(zu_thashtable *t, int hashvalue)
{
    uint32_t *slot = slotof(t, hashvalue);
    return slot == nullptr ? nullptr : zu_ptr<zu_txarray>(*slot);
}

// Cell index of a bucket, null when anything on the way is missing or the
// index lies outside the bucket.
thashtablecell *cellof(zu_thashtable *t, int hashvalue, int index)
{
    zu_txarray *b = bucketof(t, hashvalue);
    if (b == nullptr || index < 0 || index >= zu_xarray_getnbcell(b)) return nullptr;
    return static_cast<thashtablecell *>(zu_xarray_getcell(b, index, 0));
}

zu_thashtable *make(int width)
{
    zu_thashtable *t = static_cast<zu_thashtable *>(zu_mem_clearalloc((int)sizeof(zu_thashtable)));
    // The width must be set before nbbucket() reads it. Width 0 gives 256 * 4 = 1024 bytes of
    // slots, width 1 gives 262144, cleared so that each bucket starts empty.
    t->width = width;
    t->buckets = zu_addr32(zu_mem_clearalloc(nbbucket(t) * 4));
    return t;
}

// Frees a bucket's nested tables (depth first) and then the bucket itself.
void freebucket(uint32_t *slot)
{
    zu_txarray *b = zu_ptr<zu_txarray>(*slot);
    int n = zu_xarray_getnbcell(b);
    for (int i = 0; i < n; i++) {
        thashtablecell *c = static_cast<thashtablecell *>(zu_xarray_getcell(b, i, 0));
        // Freeing a nested table comes back here for its own buckets, so the recursion goes as
        // deep as the tables are nested.
        zu_hashtable_free(zu_ptr<zu_thashtable>(c->table));
        c->table = 0;
    }
    zu_xarray_free(b);
    *slot = 0;
}

} // namespace

zu_thashtable *zu_hashtable_new8(void) { return make(0); }
zu_thashtable *zu_hashtable_new16(void) { return make(1); }

void zu_hashtable_free(zu_thashtable *t)
{
    if (t == nullptr) return;
    uint32_t *buckets = bucketsof(t);
    int n = nbbucket(t);
    for (int i = 0; i < n; i++)
        if (buckets[i] != 0) freebucket(&buckets[i]);
    zu_mem_dealloc(buckets);
    t->buckets = 0;
    // The callback needs both the object and the function set. It runs once the buckets are gone
    // but before the record itself is released.
    if (t->parentclass != 0 && t->deleteparentclass != 0)
        zu_ptr<void(void *)>(t->deleteparentclass)(zu_ptr<void>(t->parentclass));
    zu_mem_dealloc(t);
}

int zu_hashtable_getnbcell(zu_thashtable *t, int hashvalue) { return zu_xarray_getnbcell(bucketof(t, hashvalue)); }

void zu_hashtable_insertcell(zu_thashtable *t, int hashvalue, void *pointer)
{
    uint32_t *slot = slotof(t, hashvalue);
    if (slot == nullptr) return;
    // A slot of 0 gets its array here, so empty buckets cost one word each.
    if (*slot == 0) *slot = zu_addr32(zu_xarray_newarray((int)sizeof(thashtablecell)));
    thashtablecell *c = static_cast<thashtablecell *>(zu_xarray_insertcellend(zu_ptr<zu_txarray>(*slot)));
    c->pointer = zu_addr32(pointer);
    c->table = 0;
}

void zu_hashtable_deletecell(zu_thashtable *t, int hashvalue, int index)
{
    thashtablecell *c = cellof(t, hashvalue, index);
    if (c == nullptr) return;
    // The nested table goes first, since its only address in this table is in the cell about to be
    // deleted.
    zu_hashtable_free(zu_ptr<zu_thashtable>(c->table));
    uint32_t *slot = slotof(t, hashvalue);
    zu_txarray *b = zu_ptr<zu_txarray>(*slot);
    zu_xarray_deletecell(b, index);
    // An emptied bucket goes back to slot 0, the state that the next insert and the freeing loops
    // test.
    if (zu_xarray_getnbcell(b) == 0) {
        zu_xarray_free(b);
        *slot = 0;
    }
}

// Empties the table but keeps its slots, width and parent object, so it can be filled again.
void zu_hashtable_deleteallcell(zu_thashtable *t)
{
    if (t == nullptr) return;
    uint32_t *buckets = bucketsof(t);
    int n = nbbucket(t);
    for (int i = 0; i < n; i++)
        if (buckets[i] != 0) freebucket(&buckets[i]);
}

// Null is also the answer when the cell exists and holds a null pointer.
void *zu_hashtable_getpointer(zu_thashtable *t, int hashvalue, int index)
{
    thashtablecell *c = cellof(t, hashvalue, index);
    return c == nullptr ? nullptr : zu_ptr<void>(c->pointer);
}

void zu_hashtable_setpointer(zu_thashtable *t, int hashvalue, int index, void *pointer)
{
    thashtablecell *c = cellof(t, hashvalue, index);
    if (c != nullptr) c->pointer = zu_addr32(pointer);
}

// A nested table already in the cell is left as it is: whoever kept its
// handle still owns it.
zu_thashtable *zu_hashtable_inserthashtable(zu_thashtable *t, int hashvalue, int index)
{
    thashtablecell *c = cellof(t, hashvalue, index);
    if (c == nullptr) return nullptr;
    zu_thashtable *nested = make(t->width);
    c->table = zu_addr32(nested);
    return nested;
}

// Only the nested table goes; the cell stays in its bucket with its pointer.
void zu_hashtable_deletehashtable(zu_thashtable *t, int hashvalue, int index)
{
    thashtablecell *c = cellof(t, hashvalue, index);
    if (c == nullptr) return;
    zu_hashtable_free(zu_ptr<zu_thashtable>(c->table));
    c->table = 0;
}

zu_thashtable *zu_hashtable_gethashtable(zu_thashtable *t, int hashvalue, int index)
{
    thashtablecell *c = cellof(t, hashvalue, index);
    return c == nullptr ? nullptr : zu_ptr<zu_thashtable>(c->table);
}

void *zu_hashtable_getparentclass(zu_thashtable *t) { return t == nullptr ? nullptr : zu_ptr<void>(t->parentclass); }

void zu_hashtable_setparentclass(zu_thashtable *t, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (t == nullptr) return;
    // The previous parent is replaced without its callback being called.
    t->parentclass = zu_addr32(parentclass);
    t->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
}
