// Velkoran Zu hashed string table.
#include "zu_stringarray.h"

#include "zu_console.h"
#include "zu_dsp.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_xarray.h"

#include <cstring>

namespace {

const int BUCKETMASK = ZU_STRINGARRAY_NBBUCKET - 1;
const int BUCKETBYTES = ZU_STRINGARRAY_NBBUCKET * 4;

bool islist(const zu_tstringarray *t) { return (t->flags & ZU_STRINGARRAY_LISTMODE) != 0; }

// The entry list and the text buffer are always fast arrays made here, so
// their counts and blocks are read from the handles directly: these reads
// are the compiler's inner loop. The blocks move whenever their container
// grows, so callers take them again after every insert or delete.
int count(const zu_tstringarray *t) { return t->entry == nullptr ? 0 : t->entry->nbused; }
int textsize(const zu_tstringarray *t) { return t->text == nullptr ? 0 : t->text->nbused; }
bool inrange(const zu_tstringarray *t, int i) { return t != nullptr && i >= 0 && i < count(t); }

tstringarrayentry *cells(const zu_tstringarray *t) { return zu_ptr<tstringarrayentry>(t->entry->pointer); }
int32_t *offsets(const zu_tstringarray *t) { return zu_ptr<int32_t>(t->entry->pointer); }
char *textbase(const zu_tstringarray *t) { return t->text == nullptr ? nullptr : zu_ptr<char>(t->text->pointer); }

int offsetat(const zu_tstringarray *t, int i) { return islist(t) ? offsets(t)[i] : cells(t)[i].offset; }
const char *textat(const zu_tstringarray *t, int i) { return textbase(t) + offsetat(t, i); }

int fold(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Equal ignoring case as zu_str_cmpcase finds it for texts of at most 511
// characters, which every text in a table and every argument (cut to a
// tstr first) is; inline because the lookups call it on every match. Texts
// are mostly written alike: the bytes are compared as they are up to the
// first difference, and folded from there.
bool sametext(const char *a, const char *b)
{
    for (; *a == *b; a++, b++)
        if (*a == 0) return true;
    for (;; a++, b++) {
        int x = fold((uint8_t)*a);
        if (x != fold((uint8_t)*b)) return false;
        if (x == 0) return true;
    }
}

// Texts are tstr: an argument counts by its first 511 characters. The copy
// also keeps a text read from the table's own buffer valid while the buffer
// moves.
size_t bounded(char *scratch, const char *text)
{
    size_t n = strnlen(text, ZU_STRSIZE - 1);
    memcpy(scratch, text, n);
    scratch[n] = 0;
    return n;
}

// A text inside the table's own buffer, which an insert may move.
bool owntext(const zu_tstringarray *t, const char *text)
{
    const char *base = textbase(t);
    return base != nullptr && text >= base && text < base + textsize(t);
}

int32_t *newbuckets(void)
{
    int32_t *b = static_cast<int32_t *>(zu_mem_alloc(BUCKETBYTES));
    zu_dsp_fill(b, 0xFF, BUCKETBYTES);
    return b;
}

// Makes room for more cells at the end of a fast array. The array itself
// keeps at most 32 spare cells and every resize copies its block and fills
// the new room: a table grown one entry at a time would copy all of it
// every 32 inserts. Room for half as much again, made in one step, keeps
// appends amortised constant. (Doubling copies less but, with several
// classes alive, leaves the heap so that trimming a class's arrays refills
// large free blocks: slower overall.)
bool growroom(zu_txarray *x, int more);

inline bool room(zu_txarray *x, int more)
{
    if (x == nullptr || x->type != zu_xarray_typefastarray) return false;
    return x->nbcell - x->nbused >= more || growroom(x, more);
}

// Room is made a few hundred times in a table's life and asked for on
// every insert: kept out of line.
[[gnu::noinline]] bool growroom(zu_txarray *x, int more)
{
    int used = x->nbused;
    int64_t grow = used / 2 > more ? used / 2 : more;
    if (grow < 8) grow = 8;
    if (((int64_t)used + grow) * x->size > INT32_MAX / 2) grow = more;
    if ((int64_t)used + grow > INT32_MAX / x->size) return false;
    return zu_xarray_reserve(x, used + (int)grow) == 1 && x->nbcell - used >= more;
}

// The next k cells of a fast array with room for them, now counted in use;
// the caller writes them whole.
void *takecells(zu_txarray *x, int k)
{
    uint8_t *p = zu_ptr<uint8_t>(x->pointer) + (size_t)x->nbused * (size_t)x->size;
    x->nbused += k;
    return p;
}

// Appends a text of length n and its zero byte, room for them made first;
// returns its offset.
int appendtext(zu_tstringarray *t, const char *text, int n)
{
    int at = textsize(t);
    memcpy(takecells(t->text, n + 1), text, (size_t)n + 1);
    return at;
}

// The text index. Keys are the distinct texts (their first entry's stored
// hash and text), found by linear probing from a slot chosen by the hash.

uint32_t home(const zu_tstringarray *t, uint32_t h) { return (h * 0x9E3779B1u) >> (32 - t->indexbits); }
uint32_t slotmask(const zu_tstringarray *t) { return (1u << t->indexbits) - 1; }

// The first entry of the text's chain, or -1.
int indexfind(const zu_tstringarray *t, const char *text, uint32_t h)
{
    const tstringarrayentry *c = cells(t);
    const char *base = textbase(t);
    uint32_t mask = slotmask(t);
    for (uint32_t s = home(t, h);; s = (s + 1) & mask) {
        const tstringarrayslot &k = t->index[s];
        if (k.entry == -1) return -1;
        if (k.hash == h && sametext(base + c[k.entry].offset, text)) return k.entry;
    }
}

// Puts a key known to be absent; the table always has a free slot.
void indexplace(zu_tstringarray *t, int e, uint32_t h)
{
    uint32_t mask = slotmask(t);
    uint32_t s = home(t, h);
    while (t->index[s].entry != -1)
        s = (s + 1) & mask;
    t->index[s] = {e, h};
}

// Slots for at least twice the keys, so probes stay short.
bool indexalloc(zu_tstringarray *t, int keys)
{
    int bits = 10;
    while (bits < 27 && (int64_t)keys * 2 > (int64_t)1 << bits)
        bits++;
    if ((int64_t)keys * 2 > (int64_t)1 << bits) return false;
    const int bytes = (int)sizeof(tstringarrayslot) << bits;
    tstringarrayslot *slots = static_cast<tstringarrayslot *>(zu_mem_alloc(bytes));
    if (slots == nullptr) return false;
    zu_dsp_fill(slots, 0xFF, bytes);
    if (t->index != nullptr) zu_mem_dealloc(t->index);
    t->index = slots;
    t->indexbits = bits;
    return true;
}

void indexdrop(zu_tstringarray *t)
{
    if (t->index != nullptr) zu_mem_dealloc(t->index);
    t->index = nullptr;
    t->indexbits = 0;
    t->indexused = 0;
}

// Adds the chain whose first entry is e.
void indexadd(zu_tstringarray *t, int e)
{
    if ((int64_t)(t->indexused + 1) * 2 > (int64_t)1 << t->indexbits) {
        tstringarrayslot *old = t->index;
        int oldslots = 1 << t->indexbits;
        t->index = nullptr;
        if (!indexalloc(t, t->indexused + 1)) {
            // The buckets alone still find everything.
            t->index = old;
            indexdrop(t);
            t->unindexable = 1;
            return;
        }
        for (int s = 0; s < oldslots; s++)
            if (old[s].entry != -1) indexplace(t, old[s].entry, old[s].hash);
        zu_mem_dealloc(old);
    }
    indexplace(t, e, cells(t)[e].hash);
    t->indexused++;
}

uint32_t slotofentry(const zu_tstringarray *t, int e)
{
    uint32_t mask = slotmask(t);
    uint32_t s = home(t, cells(t)[e].hash);
    while (t->index[s].entry != e)
        s = (s + 1) & mask;
    return s;
}

// Empties slot s and moves later keys of its probe run back into the gap,
// so that no lookup stops early.
void indexremove(zu_tstringarray *t, uint32_t s)
{
    uint32_t mask = slotmask(t);
    for (uint32_t j = (s + 1) & mask; t->index[j].entry != -1; j = (j + 1) & mask) {
        uint32_t k = home(t, t->index[j].hash);
        bool stays = s <= j ? (s < k && k <= j) : (s < k || k <= j);
        if (stays) continue;
        t->index[s] = t->index[j];
        s = j;
    }
    t->index[s] = {-1, 0};
    t->indexused--;
}

// Entry i is about to leave its equal chain: when it heads the chain, the
// chain's next entry takes its slot, or the text leaves the index.
void indexunlink(zu_tstringarray *t, int i)
{
    if (t->index == nullptr) return;
    const tstringarrayentry &e = cells(t)[i];
    if (e.previousequal != -1) return;
    uint32_t s = slotofentry(t, i);
    if (e.nextequal != -1)
        t->index[s].entry = e.nextequal;
    else
        indexremove(t, s);
}

// Indexes every chain of a hashed table. A loaded table may keep texts
// equal ignoring case in separate chains; the bucket walk alone then
// decides which is found, and the table stays unindexed.
void indexbuild(zu_tstringarray *t)
{
    indexdrop(t);
    int n = count(t);
    if (islist(t) || t->unindexable != 0 || n < ZU_STRINGARRAY_INDEXFROM) return;
    const tstringarrayentry *c = cells(t);
    int heads = 0;
    for (int i = 0; i < n; i++)
        if (c[i].previousequal == -1) heads++;
    if (!indexalloc(t, heads > t->indexkeys ? heads : t->indexkeys) && !indexalloc(t, heads)) return;
    const char *base = textbase(t);
    for (int i = 0; i < n; i++) {
        if (c[i].previousequal != -1) continue;
        if (indexfind(t, base + c[i].offset, c[i].hash) != -1) {
            indexdrop(t);
            t->unindexable = 1;
            return;
        }
        indexplace(t, i, c[i].hash);
        t->indexused++;
    }
}

// Removes the text at offset from the buffer and moves every offset
// stored after it down by the text's length.
void removetext(zu_tstringarray *t, int offset)
{
    const char *base = textbase(t);
    int size = textsize(t);
    const char *end = static_cast<const char *>(memchr(base + offset, 0, (size_t)(size - offset)));
    int n = end == nullptr ? size - offset : (int)(end - (base + offset)) + 1;
    zu_xarray_deleteblock(t->text, offset, n);
    int nb = count(t);
    if (islist(t)) {
        int32_t *o = offsets(t);
        for (int i = 0; i < nb; i++)
            if (o[i] > offset) o[i] -= n;
    } else {
        tstringarrayentry *c = cells(t);
        for (int i = 0; i < nb; i++)
            if (c[i].offset > offset) c[i].offset -= n;
    }
}

// First hashed entry in the text's bucket that holds the text; -1 if none.
// The stored hash and the folded first character spare most comparisons.
int findinbucket(const zu_tstringarray *t, const char *text, uint32_t h)
{
    const tstringarrayentry *c = cells(t);
    const char *base = textbase(t);
    int first = fold((uint8_t)text[0]);
    for (int i = t->bucket[h & BUCKETMASK]; i != -1; i = c[i].bucketnext) {
        const char *s = base + c[i].offset;
        if (fold((uint8_t)s[0]) == first && c[i].hash == h && sametext(s, text)) return i;
    }
    return -1;
}

int chainfirst(const zu_tstringarray *t, int i)
{
    const tstringarrayentry *c = cells(t);
    while (c[i].previousequal != -1)
        i = c[i].previousequal;
    return i;
}

// Lowest index other than skip whose text equals the given one; -1 if none.
int findlowest(const zu_tstringarray *t, const char *text, int skip)
{
    int n = count(t);
    for (int i = 0; i < n; i++)
        if (i != skip && sametext(textat(t, i), text)) return i;
    return -1;
}

// Puts entry i into the equal chain right after entry b.
void chainafter(tstringarrayentry *c, int i, int b)
{
    c[i].previousequal = b;
    c[i].nextequal = c[b].nextequal;
    if (c[b].nextequal != -1) c[c[b].nextequal].previousequal = i;
    c[b].nextequal = i;
}

// Puts entry i into its bucket: as the head of an empty one, else right
// after the head, which so stays the bucket's oldest entry.
void bucketlink(zu_tstringarray *t, int i)
{
    tstringarrayentry *c = cells(t);
    int32_t *head = &t->bucket[c[i].hash & BUCKETMASK];
    if (*head == -1) {
        *head = i;
        c[i].bucketprevious = -1;
        c[i].bucketnext = -1;
        return;
    }
    int h = *head;
    c[i].bucketprevious = h;
    c[i].bucketnext = c[h].bucketnext;
    if (c[h].bucketnext != -1) c[c[h].bucketnext].bucketprevious = i;
    c[h].bucketnext = i;
}

// Links the entries left out of their buckets, in order. Linked one by one
// as they came, each would read its bucket's oldest and newest entries,
// far apart in a large table; in one pass these stay at hand.
void settle(zu_tstringarray *t)
{
    if (t->pending == 0) return;
    int n = count(t);
    int from = n - t->pending;
    t->pending = 0;
    for (int i = from < 0 ? 0 : from; i < n; i++)
        bucketlink(t, i);
}

// Takes entry i out of its equal chain and its bucket, joining the
// neighbours. Returns true when no other entry shared its text.
bool unlink(zu_tstringarray *t, int i)
{
    tstringarrayentry *c = cells(t);
    tstringarrayentry e = c[i];
    if (e.previousequal != -1) c[e.previousequal].nextequal = e.nextequal;
    if (e.nextequal != -1) c[e.nextequal].previousequal = e.previousequal;
    if (e.bucketprevious != -1)
        c[e.bucketprevious].bucketnext = e.bucketnext;
    else
        t->bucket[e.hash & BUCKETMASK] = e.bucketnext;
    if (e.bucketnext != -1) c[e.bucketnext].bucketprevious = e.bucketprevious;
    return e.previousequal == -1 && e.nextequal == -1;
}

bool sharedoffset(const zu_tstringarray *t, int i)
{
    const int32_t *o = offsets(t);
    int n = count(t);
    for (int k = 0; k < n; k++)
        if (k != i && o[k] == o[i]) return true;
    return false;
}

// Every entry after index is about to move down by one: so do the links
// to it. A few entries near the end of a large table (a class's variables,
// freed in turn) find the links to them through their own, each link being
// answered by the one back; otherwise every link is looked at.
void renumberafter(zu_tstringarray *t, int index)
{
    constexpr int FEW = 64;
    tstringarrayentry *c = cells(t);
    int n = count(t);
    int moved = n - 1 - index;
    int slots = t->index == nullptr ? 0 : 1 << t->indexbits;
    if (moved <= FEW && (int64_t)moved * 16 < (int64_t)n + ZU_STRINGARRAY_NBBUCKET + slots) {
        // Found first, changed after: a link is looked up by the links of
        // the entries, which must not have moved yet.
        int32_t *link[5 * FEW];
        int k = 0;
        for (int j = index + 1; j < n; j++) {
            const tstringarrayentry &e = c[j];
            if (e.previousequal != -1)
                link[k++] = &c[e.previousequal].nextequal;
            else if (t->index != nullptr)
                link[k++] = &t->index[slotofentry(t, j)].entry;
            if (e.nextequal != -1) link[k++] = &c[e.nextequal].previousequal;
            link[k++] = e.bucketprevious != -1 ? &c[e.bucketprevious].bucketnext : &t->bucket[e.hash & BUCKETMASK];
            if (e.bucketnext != -1) link[k++] = &c[e.bucketnext].bucketprevious;
        }
        for (int i = 0; i < k; i++)
            (*link[i])--;
        return;
    }
    for (int i = 0; i < n; i++) {
        if (c[i].previousequal > index) c[i].previousequal--;
        if (c[i].nextequal > index) c[i].nextequal--;
        if (c[i].bucketprevious > index) c[i].bucketprevious--;
        if (c[i].bucketnext > index) c[i].bucketnext--;
    }
    for (int b = 0; b < ZU_STRINGARRAY_NBBUCKET; b++)
        if (t->bucket[b] > index) t->bucket[b]--;
    // Slots keep their place: the moved entries keep their hashes.
    for (int s = 0; s < slots; s++)
        if (t->index[s].entry > index) t->index[s].entry--;
}

// The first entry of the text's equal chain, or -1.
int findfirst(const zu_tstringarray *t, const char *text, uint32_t h)
{
    if (t->index != nullptr) return indexfind(t, text, h);
    int i = findinbucket(t, text, h);
    return i == -1 ? -1 : chainfirst(t, i);
}

// The text has n characters, at most 511, and lies outside the table. Room
// is made before anything changes, so a failed insert leaves the table as
// it was.
// The insert once the text's chain is known: b its first entry, -1 for a
// new text.
int insertentry(zu_tstringarray *t, const char *text, int n, uint32_t h, int b)
{
    if (!room(t->entry, 1) || (b == -1 && !room(t->text, n + 1))) return -1;
    int i = count(t);
    tstringarrayentry *e = static_cast<tstringarrayentry *>(takecells(t->entry, 1));
    *e = tstringarrayentry{};
    e->hash = h;
    if (b == -1) {
        e->offset = appendtext(t, text, n);
        e->previousequal = -1;
        e->nextequal = -1;
        if (t->index != nullptr) indexadd(t, i);
    } else {
        e->offset = cells(t)[b].offset;
        chainafter(cells(t), i, b);
    }
    // Only the index finds texts while entries are pending.
    if (t->deferbuckets != 0 && t->index != nullptr) {
        e = &cells(t)[i];
        e->bucketprevious = -1;
        e->bucketnext = -1;
        t->pending++;
    } else {
        settle(t);
        bucketlink(t, i);
    }
    if (t->index == nullptr && i + 1 >= ZU_STRINGARRAY_INDEXFROM) indexbuild(t);
    return i;
}

// insertentry for a text already in an indexed table, the first of its
// equal chain being b, with the entry's user value and id: the insert a
// compiler makes for most of its operands, in one pass over the new cell.
int appendequal(zu_tstringarray *t, int b, uint32_t h, int value, int id)
{
    if (!room(t->entry, 1)) return -1;
    int i = count(t);
    tstringarrayentry *c = static_cast<tstringarrayentry *>(takecells(t->entry, 1)) - i;
    tstringarrayentry &e = c[i];
    e.offset = c[b].offset;
    e.hash = h;
    e.uservalue = value;
    e.userid = id;
    e.spare = 0;
    chainafter(c, i, b);
    if (t->deferbuckets != 0) {
        e.bucketprevious = -1;
        e.bucketnext = -1;
        t->pending++;
    } else {
        settle(t);
        bucketlink(t, i);
    }
    return i;
}

int inserthashed(zu_tstringarray *t, const char *text, int n, uint32_t h)
{
    return insertentry(t, text, n, h, findfirst(t, text, h));
}

int insertlist(zu_tstringarray *t, const char *text, int n)
{
    int b = findlowest(t, text, -1);
    if (!room(t->entry, 1) || (b == -1 && !room(t->text, n + 1))) return -1;
    int o = b == -1 ? appendtext(t, text, n) : offsets(t)[b];
    int i = count(t);
    *static_cast<int32_t *>(takecells(t->entry, 1)) = o;
    return i;
}

} // namespace

uint32_t zu_stringarray_hash(const char *text, int n) { return zu_str_getcrccasesized(text, n); }

zu_tstringarray *zu_stringarray_new(void)
{
    zu_tstringarray *t = static_cast<zu_tstringarray *>(zu_mem_clearalloc((int)sizeof(zu_tstringarray)));
    t->entry = zu_xarray_newfastarray((int)sizeof(tstringarrayentry));
    t->text = zu_xarray_newfastarray(1);
    t->bucket = newbuckets();
    return t;
}

void zu_stringarray_free(zu_tstringarray *t)
{
    if (t == nullptr) return;
    if (t->parentclass != nullptr && t->deleteparentclass != nullptr) t->deleteparentclass(t->parentclass);
    if (t->bucket != nullptr) zu_mem_dealloc(t->bucket);
    indexdrop(t);
    zu_xarray_free(t->entry);
    zu_xarray_free(t->text);
    zu_mem_dealloc(t);
}

int zu_stringarray_getstringindex(zu_tstringarray *t, const char *text)
{
    if (t == nullptr || text == nullptr) return -1;
    tstr scratch;
    size_t n = strnlen(text, ZU_STRSIZE);
    if (n == ZU_STRSIZE) {
        n = bounded(scratch, text);
        text = scratch;
    }
    if (islist(t)) return findlowest(t, text, -1);
    return findfirst(t, text, zu_stringarray_hash(text, (int)n));
}

int zu_stringarray_gethashedstringindex(zu_tstringarray *t, const char *text, uint32_t hash)
{
    if (t == nullptr || text == nullptr) return -1;
    if (count(t) == 0) return -1;
    if (islist(t) || strnlen(text, ZU_STRSIZE) == ZU_STRSIZE) return zu_stringarray_getstringindex(t, text);
    return findfirst(t, text, hash);
}

int zu_stringarray_getnextstringindex(zu_tstringarray *t, int index)
{
    if (!inrange(t, index)) return -1;
    if (!islist(t)) return cells(t)[index].nextequal;
    const char *text = textat(t, index);
    int n = count(t);
    for (int i = index + 1; i < n; i++)
        if (sametext(textat(t, i), text)) return i;
    return -1;
}

int zu_stringarray_insertstring(zu_tstringarray *t, const char *text)
{
    if (t == nullptr || text == nullptr) return -1;
    // A text from elsewhere that fits a tstr needs no copy: only one read
    // from the table's own buffer can move while it is inserted.
    size_t n = strnlen(text, ZU_STRSIZE);
    tstr scratch;
    if (n == ZU_STRSIZE || owntext(t, text)) {
        n = bounded(scratch, text);
        text = scratch;
    }
    return islist(t) ? insertlist(t, text, (int)n) : inserthashed(t, text, (int)n, zu_stringarray_hash(text, (int)n));
}

int zu_stringarray_inserthashedstring(zu_tstringarray *t, const char *text, uint32_t hash)
{
    if (t == nullptr || text == nullptr) return -1;
    size_t n = strnlen(text, ZU_STRSIZE);
    if (n == ZU_STRSIZE || islist(t) || owntext(t, text)) return zu_stringarray_insertstring(t, text);
    return inserthashed(t, text, (int)n, hash);
}

int zu_stringarray_insertvalued(zu_tstringarray *t, const char *text, uint32_t hash, int value, int id, int32_t *first)
{
    if (t == nullptr || text == nullptr) return -1;
    // The first entry told is taken only when it is the one the index
    // holds for the text: one chain per text once a table is indexed.
    int b = first != nullptr ? *first : -1;
    if (b >= 0 && b < count(t) && t->index != nullptr && !islist(t)) {
        const tstringarrayentry &c = cells(t)[b];
        if (c.previousequal == -1 && c.hash == hash && sametext(textbase(t) + c.offset, text)) {
            int i = appendequal(t, b, hash, value, id);
            if (i >= 0) return i;
        }
    }
    int i = zu_stringarray_inserthashedstring(t, text, hash);
    if (i >= 0 && !islist(t)) {
        tstringarrayentry &e = cells(t)[i];
        e.uservalue = value;
        e.userid = id;
        if (first != nullptr) *first = e.previousequal == -1 ? i : e.previousequal;
    }
    return i;
}

void zu_stringarray_deferbuckets(zu_tstringarray *t)
{
    if (t != nullptr && !islist(t)) t->deferbuckets = 1;
}

void zu_stringarray_reserve(zu_tstringarray *t, int entries, int bytes, int keys)
{
    if (t == nullptr || islist(t)) return;
    if (entries > 0 && (int64_t)count(t) + entries <= INT32_MAX / (int)sizeof(tstringarrayentry))
        zu_xarray_reserve(t->entry, count(t) + entries);
    if (bytes > 0 && (int64_t)textsize(t) + bytes <= INT32_MAX / 2) zu_xarray_reserve(t->text, textsize(t) + bytes);
    if (keys > 0) t->indexkeys = keys;
}

void zu_stringarray_replacestring(zu_tstringarray *t, int index, const char *text)
{
    if (!inrange(t, index) || text == nullptr) return;
    settle(t);
    tstr scratch;
    int n = (int)bounded(scratch, text);
    // Room for the new text before the old one goes: without it nothing
    // changes.
    if (!room(t->text, n + 1)) return;
    if (islist(t)) {
        if (!sharedoffset(t, index)) removetext(t, offsets(t)[index]);
        int j = findlowest(t, scratch, index);
        int o = j == -1 ? appendtext(t, scratch, n) : offsets(t)[j];
        offsets(t)[index] = o;
        return;
    }
    int old = cells(t)[index].offset;
    indexunlink(t, index);
    if (unlink(t, index)) removetext(t, old);
    uint32_t h = zu_str_getcrccase(scratch);
    const tstringarrayentry *c = cells(t);
    int j = -1;
    if (t->index != nullptr) {
        // One chain holds every entry of the text: its lowest index.
        for (int k = indexfind(t, scratch, h); k != -1; k = c[k].nextequal)
            if (j == -1 || k < j) j = k;
    } else {
        // All entries of that hash are in one bucket: the lowest matching
        // index is found there.
        const char *base = textbase(t);
        for (int k = t->bucket[h & BUCKETMASK]; k != -1; k = c[k].bucketnext)
            if (c[k].hash == h && (j == -1 || k < j) && sametext(base + c[k].offset, scratch)) j = k;
    }
    tstringarrayentry *e = &cells(t)[index];
    memset(e, 0, sizeof(*e));
    e->hash = h;
    if (j == -1) {
        e->previousequal = -1;
        e->nextequal = -1;
        e->offset = appendtext(t, scratch, n);
        if (t->index != nullptr) indexadd(t, index);
    } else {
        e->offset = c[j].offset;
        chainafter(cells(t), index, j);
    }
    bucketlink(t, index);
}

void zu_stringarray_deletestring(zu_tstringarray *t, int index)
{
    if (!inrange(t, index)) return;
    settle(t);
    if (islist(t)) {
        if (!sharedoffset(t, index)) removetext(t, offsets(t)[index]);
    } else {
        int old = cells(t)[index].offset;
        indexunlink(t, index);
        if (unlink(t, index)) removetext(t, old);
        renumberafter(t, index);
    }
    zu_xarray_deletecell(t->entry, index);
}

void zu_stringarray_usehashlist(zu_tstringarray *t, int use)
{
    if (t == nullptr || (use != 0) == !islist(t)) return;
    settle(t);
    t->deferbuckets = 0;
    int n = count(t);
    if (use == 0) {
        zu_txarray *list = zu_xarray_newfastarray(4);
        if (n > 0 && zu_xarray_insertblock(list, 0, n) != nullptr) {
            int32_t *o = static_cast<int32_t *>(zu_xarray_getptrcell(list));
            const tstringarrayentry *c = cells(t);
            for (int i = 0; i < n; i++)
                o[i] = c[i].offset;
        }
        zu_xarray_free(t->entry);
        zu_mem_dealloc(t->bucket);
        indexdrop(t);
        t->unindexable = 0;
        t->entry = list;
        t->bucket = nullptr;
        t->flags |= ZU_STRINGARRAY_LISTMODE;
        return;
    }
    zu_tstringarray *h = zu_stringarray_new();
    for (int i = 0; i < n; i++)
        zu_stringarray_insertstring(h, textat(t, i));
    zu_xarray_free(t->entry);
    zu_xarray_free(t->text);
    t->entry = h->entry;
    t->text = h->text;
    t->bucket = h->bucket;
    t->index = h->index;
    t->indexbits = h->indexbits;
    t->indexused = h->indexused;
    t->flags &= ~ZU_STRINGARRAY_LISTMODE;
    zu_mem_dealloc(h);
}

int zu_stringarray_getuservalue(zu_tstringarray *t, int index)
{
    if (!inrange(t, index) || islist(t)) return 0;
    return cells(t)[index].uservalue;
}

int zu_stringarray_getuserid(zu_tstringarray *t, int index)
{
    if (!inrange(t, index) || islist(t)) return 0;
    return cells(t)[index].userid;
}

void zu_stringarray_setuservalue(zu_tstringarray *t, int index, int value)
{
    if (inrange(t, index) && !islist(t)) cells(t)[index].uservalue = value;
}

void zu_stringarray_setuserid(zu_tstringarray *t, int index, int value)
{
    if (inrange(t, index) && !islist(t)) cells(t)[index].userid = value;
}

// The SARR chunk.

namespace {

// Older writers: five ints per entry, a packed text buffer and no bucket
// heads before 5974; a 512-byte name field before 6227; the entries in
// TEXT before 6481.
const int VERSIONFULLENTRY = 5974;
const int VERSIONPACKEDNAME = 6227;
const int VERSIONHLST = 6481;

struct sarrreader {
    int handle;
    int limit;
    int end; // of the SARR chunk
    int version;
};

// Opens a child of the SARR chunk and leaves the handle on its data.
// Returns the data size; -1 when the child is missing; -2 when it runs past
// the chunk or the file (it is then closed again).
int openchild(const sarrreader *r, const char *tag)
{
    int start = zu_filechunck_openread(r->handle, r->limit, tag, 0);
    if (start < 0) return -1;
    int64_t end = zu_filechunck_getcurrentend(r->handle);
    if (end < (int64_t)start + 8 || end > r->end) {
        zu_filechunck_close(r->handle);
        return -2;
    }
    zu_filechunck_seek(r->handle, start + 8, 0);
    return (int)(end - start - 8);
}

// An int child; a missing one leaves the value, a short one is damage.
bool readint(const sarrreader *r, const char *tag, int *value)
{
    int size = openchild(r, tag);
    if (size == -1) return true;
    if (size == -2) return false;
    if (size >= 4) zu_filechunck_readint32(r->handle, value);
    zu_filechunck_close(r->handle);
    return size >= 4;
}

bool readname(const sarrreader *r, char *name)
{
    int size = openchild(r, "NAME");
    if (size == -1) return true;
    if (size == -2) return false;
    if (r->version >= VERSIONPACKEDNAME)
        zu_filechunck_readpackedstring(r->handle, name);
    else
        zu_filechunck_readstring(r->handle, name);
    name[ZU_STRSIZE - 1] = 0;
    zu_filechunck_close(r->handle);
    return true;
}

// The count is checked against the chunk before the entries are made.
bool readentries(const sarrreader *r, zu_tstringarray *t)
{
    int size = openchild(r, r->version >= VERSIONHLST ? "HLST" : "TEXT");
    if (size == -1) return true;
    if (size == -2) return false;
    int words = islist(t) ? 1 : r->version >= VERSIONFULLENTRY ? 8 : 5;
    int n = -1;
    if (size >= 4) zu_filechunck_readint32(r->handle, &n);
    bool ok = n >= 0 && 4 + (int64_t)n * words * 4 <= size;
    if (ok && n > 0) {
        int bytes = n * words * 4;
        int32_t *w = static_cast<int32_t *>(zu_mem_clearalloc(bytes));
        zu_filechunck_readcpu(r->handle, w, bytes);
        ok = zu_xarray_insertblock(t->entry, 0, n) != nullptr;
        for (int i = 0; ok && i < n; i++) {
            const int32_t *v = w + (size_t)i * words;
            if (words == 1) {
                offsets(t)[i] = v[0];
                continue;
            }
            tstringarrayentry *e = &cells(t)[i];
            e->offset = v[0];
            e->previousequal = v[1];
            e->nextequal = v[2];
            if (words == 8) {
                e->hash = (uint32_t)v[3];
                e->bucketprevious = v[4];
                e->bucketnext = v[5];
                e->uservalue = v[6];
                e->userid = v[7];
            } else {
                e->uservalue = v[3];
                e->userid = v[4];
            }
        }
        zu_mem_dealloc(w);
    }
    zu_filechunck_close(r->handle);
    return ok;
}

bool readtext(const sarrreader *r, zu_tstringarray *t)
{
    int size = openchild(r, "TBUF");
    if (size == -1) return true;
    if (size == -2) return false;
    bool ok = true;
    if (r->version >= VERSIONFULLENTRY) {
        void *p = size > 0 ? zu_xarray_insertblock(t->text, 0, size) : nullptr;
        if (p != nullptr) zu_filechunck_read(r->handle, p, size);
    } else {
        // Method 5 gives at most 256 bytes per packed byte, and no table
        // holds more than one 512-byte text per entry.
        int n = -1;
        if (size >= 4) zu_filechunck_readint32(r->handle, &n);
        ok = n >= 0 && n <= 256 * (int64_t)(size - 4) && n <= (int64_t)count(t) * ZU_STRSIZE;
        void *p = ok && n > 0 ? zu_xarray_insertblock(t->text, 0, n) : nullptr;
        if (p != nullptr) zu_filechunck_readdata(r->handle, size - 4, n, p, 5);
    }
    zu_filechunck_close(r->handle);
    return ok;
}

// -1 missing, 0 damaged, 1 read.
int readbuckets(const sarrreader *r, zu_tstringarray *t)
{
    int size = openchild(r, "HCRC");
    if (size == -1) return -1;
    if (size == -2) return 0;
    if (size >= BUCKETBYTES) zu_filechunck_readcpu(r->handle, t->bucket, BUCKETBYTES);
    zu_filechunck_close(r->handle);
    return size >= BUCKETBYTES ? 1 : 0;
}

// Every text ends with its zero byte inside the buffer, within 511
// characters.
bool soundtext(const zu_tstringarray *t)
{
    int size = textsize(t);
    const char *b = textbase(t);
    if (size == 0) return true;
    if (b[size - 1] != 0) return false;
    int run = 0;
    for (int i = 0; i < size; i++) {
        run = b[i] == 0 ? 0 : run + 1;
        if (run >= ZU_STRSIZE) return false;
    }
    return true;
}

// An offset names the first byte of a text in the buffer.
bool textstart(const zu_tstringarray *t, int o)
{
    int size = textsize(t);
    return o >= 0 && o < size && (o == 0 || textbase(t)[o - 1] == 0);
}

bool link(int value, int self, int n) { return value >= -1 && value < n && value != self; }

// Equal chains: doubly linked, acyclic, one text offset per chain and one
// chain per offset (deleting a text must not pull another chain's text).
// With buckets: every entry once in the bucket of its hash, the hash that
// of its text.
bool soundlinks(const zu_tstringarray *t, bool buckets)
{
    int n = count(t);
    const tstringarrayentry *c = cells(t);
    for (int i = 0; i < n; i++) {
        if (!textstart(t, c[i].offset) || !link(c[i].previousequal, i, n) || !link(c[i].nextequal, i, n)) return false;
        if (buckets && (!link(c[i].bucketprevious, i, n) || !link(c[i].bucketnext, i, n))) return false;
    }
    for (int b = 0; buckets && b < ZU_STRINGARRAY_NBBUCKET; b++)
        if (!link(t->bucket[b], -2, n)) return false;
    uint8_t *seen = static_cast<uint8_t *>(zu_mem_clearalloc(n + 1));
    uint8_t *used = static_cast<uint8_t *>(zu_mem_clearalloc(textsize(t) + 1));
    bool ok = true;
    int visited = 0;
    for (int i = 0; ok && i < n; i++) {
        if (c[i].previousequal != -1) continue;
        ok = used[c[i].offset] == 0;
        used[c[i].offset] = 1;
        for (int j = i, last = -1; ok && j != -1; last = j, j = c[j].nextequal) {
            ok = seen[j] == 0 && c[j].previousequal == last && c[j].offset == c[i].offset;
            seen[j] = 1;
            visited++;
        }
    }
    ok = ok && visited == n;
    if (ok && buckets) {
        memset(seen, 0, (size_t)n + 1);
        visited = 0;
        for (int b = 0; ok && b < ZU_STRINGARRAY_NBBUCKET; b++) {
            for (int j = t->bucket[b], last = -1; ok && j != -1; last = j, j = c[j].bucketnext) {
                ok = seen[j] == 0 && c[j].bucketprevious == last && (int)(c[j].hash & BUCKETMASK) == b &&
                     c[j].hash == zu_str_getcrccase(textbase(t) + c[j].offset);
                seen[j] = 1;
                visited++;
            }
        }
        ok = ok && visited == n;
    }
    zu_mem_dealloc(used);
    zu_mem_dealloc(seen);
    return ok;
}

bool soundtable(const zu_tstringarray *t, bool buckets)
{
    if (!soundtext(t)) return false;
    if (!islist(t)) return soundlinks(t, buckets);
    int n = count(t);
    for (int i = 0; i < n; i++)
        if (!textstart(t, offsets(t)[i])) return false;
    return true;
}

// Hashes and buckets from the texts, in index order: each bucket's head
// stays its earliest entry.
void rebuildbuckets(zu_tstringarray *t)
{
    zu_dsp_fill(t->bucket, 0xFF, BUCKETBYTES);
    int n = count(t);
    for (int i = 0; i < n; i++) {
        cells(t)[i].hash = zu_str_getcrccase(textat(t, i));
        bucketlink(t, i);
    }
}

// The chunk layer skips a child whose size lies, and every child after it:
// such a table would load with parts quietly missing. Every child must lie
// inside the table (a tail shorter than a header is ignored).
bool soundchildren(const sarrreader *r, int start)
{
    for (int64_t at = (int64_t)start + 8; at + 8 <= r->end;) {
        zu_filechunck_seek(r->handle, (int)at, 0);
        char tag[4];
        int size = 0;
        zu_filechunck_read(r->handle, tag, 4);
        zu_filechunck_readint32(r->handle, &size);
        if (size < 8 || at + size > r->end) return false;
        at += size;
    }
    return true;
}

zu_tstringarray *readtable(sarrreader *r, int start)
{
    if (!soundchildren(r, start)) return nullptr;
    zu_tstringarray *t = static_cast<zu_tstringarray *>(zu_mem_clearalloc((int)sizeof(zu_tstringarray)));
    bool ok = readint(r, "VERS", &r->version) && readname(r, t->name) && readint(r, "FLAG", &t->flags);
    t->entry = zu_xarray_newfastarray(islist(t) ? 4 : (int)sizeof(tstringarrayentry));
    t->text = zu_xarray_newfastarray(1);
    if (!islist(t)) t->bucket = newbuckets();
    ok = ok && readentries(r, t) && readtext(r, t);
    int stored = -1;
    if (ok && !islist(t) && r->version >= VERSIONFULLENTRY) {
        stored = readbuckets(r, t);
        ok = stored != 0;
    }
    ok = ok && soundtable(t, stored == 1);
    if (ok && !islist(t) && stored != 1) rebuildbuckets(t);
    if (ok && !islist(t)) indexbuild(t);
    if (!ok) {
        zu_stringarray_free(t);
        return nullptr;
    }
    return t;
}

void printerror(const char *what)
{
    tstr line = "zu_stringarray_loadchunck() error: [SARR] ";
    zu_str_append(line, what);
    zu_winbox_printcolorconsol(line, zu_console_color(128, 0, 0));
}

} // namespace

zu_tstringarray *zu_stringarray_loadchunck(int handle, int limit, int offset)
{
    int start = zu_filechunck_openread(handle, limit, "SARR", offset);
    if (start < 0) {
        printerror("not found!");
        return nullptr;
    }
    sarrreader r = {handle, limit, zu_filechunck_getcurrentend(handle), 0};
    zu_tstringarray *t = nullptr;
    if (r.end >= (int64_t)start + 8 && r.end <= limit) t = readtable(&r, start);
    zu_filechunck_close(handle);
    if (t == nullptr) printerror("damaged!");
    return t;
}

void zu_stringarray_savechunck(zu_tstringarray *t, int handle)
{
    zu_tchunkwriter laid;
    zu_stringarray_savebytes(t, laid);
    zu_filechunck_writebytes(handle, laid);
}

void zu_stringarray_savebytes(zu_tstringarray *t, zu_tchunkwriter &out)
{
    if (t == nullptr) {
        out.begin("OBJE");
        out.end();
        return;
    }
    settle(t);
    int n = count(t);
    int words = islist(t) ? 1 : 8;
    int size = textsize(t);
    out.reserve(128 + n * words * 4 + (size > 0 ? size : 0) + (islist(t) ? 0 : BUCKETBYTES));
    out.begin("SARR");
    out.intchunk("VERS", ZU_SYS_VERSION);
    out.begin("NAME");
    out.packedstring(t->name);
    out.end();
    out.intchunk("FLAG", t->flags);

    out.begin("HLST");
    out.int32(n);
    if (n > 0) {
        // Laid where they go (the name's packed bytes leave any alignment).
        uint8_t *w = out.take(n * words * 4);
        if (words == 1) {
            memcpy(w, offsets(t), (size_t)n * 4);
        } else {
            const tstringarrayentry *c = cells(t);
            for (int i = 0; i < n; i++) {
                const tstringarrayentry &e = c[i];
                const int32_t v[8] = {e.offset,         e.previousequal, e.nextequal, (int32_t)e.hash,
                                      e.bucketprevious, e.bucketnext,    e.uservalue, e.userid};
                memcpy(w + (size_t)i * 32, v, 32);
            }
        }
    }
    out.end();

    out.begin("TBUF");
    if (size > 0) out.put(textbase(t), size);
    out.end();
    if (!islist(t)) {
        out.begin("HCRC");
        out.put(t->bucket, BUCKETBYTES);
        out.end();
    }
    out.end();
}

bool zu_stringarray_appenddistinct(zu_tstringarray *t, int n, const char *const *texts, const uint32_t *hashes)
{
    if (t == nullptr || islist(t) || n < 0 || (n > 0 && (texts == nullptr || hashes == nullptr))) return false;
    int64_t bytes = 0;
    for (int k = 0; k < n; k++)
        bytes += (int64_t)strnlen(texts[k], ZU_STRSIZE - 1) + 1;
    if (bytes > INT32_MAX / 2 || !room(t->entry, n) || !room(t->text, (int)bytes)) return false;
    // A table that defers its buckets links them by the index's presence,
    // entry by entry: such a table takes the inserts one by one.
    bool bulk = t->deferbuckets == 0;
    for (int k = 0; k < n; k++) {
        int size = (int)strnlen(texts[k], ZU_STRSIZE - 1);
        if (!bulk) {
            insertentry(t, texts[k], size, hashes[k], -1);
            continue;
        }
        int i = count(t);
        tstringarrayentry *e = static_cast<tstringarrayentry *>(takecells(t->entry, 1));
        *e = tstringarrayentry{};
        e->hash = hashes[k];
        e->offset = appendtext(t, texts[k], size);
        e->previousequal = -1;
        e->nextequal = -1;
        // An index made on the way holds the same texts when made once at
        // the end.
        if (t->index != nullptr) indexadd(t, i);
        settle(t);
        bucketlink(t, i);
    }
    if (bulk && t->index == nullptr && count(t) >= ZU_STRINGARRAY_INDEXFROM) indexbuild(t);
    return true;
}
