// Velkoran Zu hashed string table.
#include "zu_stringarray.h"

#include "zu_dsp.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_xarray.h"

#include <cstring>

namespace {

const int BUCKETMASK = ZU_STRINGARRAY_NBBUCKET - 1;
const int BUCKETBYTES = ZU_STRINGARRAY_NBBUCKET * 4;

bool islist(const zu_tstringarray *t) { return (t->flags & ZU_STRINGARRAY_LISTMODE) != 0; }
int count(const zu_tstringarray *t) { return zu_xarray_getnbcell(t->entry); }
bool inrange(const zu_tstringarray *t, int i) { return t != nullptr && i >= 0 && i < count(t); }

// Cell blocks; they move whenever their container changes, so callers take
// them again after every insert or delete.
tstringarrayentry *cells(const zu_tstringarray *t)
{
    return static_cast<tstringarrayentry *>(zu_xarray_getptrcell(t->entry));
}
int32_t *offsets(const zu_tstringarray *t) { return static_cast<int32_t *>(zu_xarray_getptrcell(t->entry)); }
char *textbase(const zu_tstringarray *t) { return static_cast<char *>(zu_xarray_getptrcell(t->text)); }

int offsetat(const zu_tstringarray *t, int i) { return islist(t) ? offsets(t)[i] : cells(t)[i].offset; }
const char *textat(const zu_tstringarray *t, int i) { return textbase(t) + offsetat(t, i); }

int fold(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Texts are tstr: an argument counts by its first 511 characters. The copy
// also keeps a text read from the table's own buffer valid while the buffer
// moves.
void bounded(char *scratch, const char *text)
{
    size_t n = strnlen(text, ZU_STRSIZE - 1);
    memcpy(scratch, text, n);
    scratch[n] = 0;
}

int32_t *newbuckets(void)
{
    int32_t *b = static_cast<int32_t *>(zu_mem_alloc(BUCKETBYTES));
    zu_dsp_fill(b, 0xFF, BUCKETBYTES);
    return b;
}

// Appends a text and its zero byte; returns its offset.
int appendtext(zu_tstringarray *t, const char *text)
{
    int at = zu_xarray_getnbcell(t->text);
    int n = (int)strlen(text) + 1;
    char *p = static_cast<char *>(zu_xarray_insertblock(t->text, at, n));
    if (p != nullptr) memcpy(p, text, (size_t)n);
    return at;
}

// Removes the text at offset from the buffer and moves every offset
// stored after it down by the text's length.
void removetext(zu_tstringarray *t, int offset)
{
    const char *base = textbase(t);
    int size = zu_xarray_getnbcell(t->text);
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
        if (fold((uint8_t)s[0]) == first && c[i].hash == h && zu_str_cmpcase(s, text) == 0) return i;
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
        if (i != skip && zu_str_cmpcase(textat(t, i), text) == 0) return i;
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

int inserthashed(zu_tstringarray *t, const char *text)
{
    uint32_t h = zu_str_getcrccase(text);
    int b = findinbucket(t, text, h);
    if (b != -1) b = chainfirst(t, b);
    int n = count(t);
    if (zu_xarray_insertcellend(t->entry) == nullptr) return -1;
    tstringarrayentry *c = cells(t);
    if (b == -1) {
        c[n].previousequal = -1;
        c[n].nextequal = -1;
        c[n].offset = appendtext(t, text);
    } else {
        c[n].offset = c[b].offset;
        chainafter(c, n, b);
    }
    c[n].hash = h;
    bucketlink(t, n);
    return n;
}

int insertlist(zu_tstringarray *t, const char *text)
{
    int b = findlowest(t, text, -1);
    int o = b == -1 ? -1 : offsets(t)[b];
    int n = count(t);
    if (zu_xarray_insertcellend(t->entry) == nullptr) return -1;
    offsets(t)[n] = o != -1 ? o : appendtext(t, text);
    return n;
}

} // namespace

zu_tstringarray *zu_stringarray_new(void)
{
    zu_tstringarray *t = static_cast<zu_tstringarray *>(zu_mem_clearalloc((int)sizeof(zu_tstringarray)));
    t->entry = zu_xarray_newfastarray((int)sizeof(tstringarrayentry));
    t->text = zu_xarray_newarray(1);
    t->bucket = newbuckets();
    return t;
}

void zu_stringarray_free(zu_tstringarray *t)
{
    if (t == nullptr) return;
    if (t->parentclass != nullptr && t->deleteparentclass != nullptr) t->deleteparentclass(t->parentclass);
    if (t->bucket != nullptr) zu_mem_dealloc(t->bucket);
    zu_xarray_free(t->entry);
    zu_xarray_free(t->text);
    zu_mem_dealloc(t);
}

int zu_stringarray_getnbstring(zu_tstringarray *t) { return t == nullptr ? 0 : count(t); }

char *zu_stringarray_getstring(zu_tstringarray *t, int index)
{
    if (!inrange(t, index)) return nullptr;
    return textbase(t) + offsetat(t, index);
}

int zu_stringarray_getstringindex(zu_tstringarray *t, const char *text)
{
    if (t == nullptr || text == nullptr) return -1;
    tstr scratch;
    if (strnlen(text, ZU_STRSIZE) == ZU_STRSIZE) {
        bounded(scratch, text);
        text = scratch;
    }
    if (islist(t)) return findlowest(t, text, -1);
    int i = findinbucket(t, text, zu_str_getcrccase(text));
    return i == -1 ? -1 : chainfirst(t, i);
}

int zu_stringarray_getnextstringindex(zu_tstringarray *t, int index)
{
    if (!inrange(t, index)) return -1;
    if (!islist(t)) return cells(t)[index].nextequal;
    const char *text = textat(t, index);
    int n = count(t);
    for (int i = index + 1; i < n; i++)
        if (zu_str_cmpcase(textat(t, i), text) == 0) return i;
    return -1;
}

int zu_stringarray_insertstring(zu_tstringarray *t, const char *text)
{
    if (t == nullptr || text == nullptr) return -1;
    tstr scratch;
    bounded(scratch, text);
    return islist(t) ? insertlist(t, scratch) : inserthashed(t, scratch);
}

void zu_stringarray_replacestring(zu_tstringarray *t, int index, const char *text)
{
    if (!inrange(t, index) || text == nullptr) return;
    tstr scratch;
    bounded(scratch, text);
    if (islist(t)) {
        if (!sharedoffset(t, index)) removetext(t, offsets(t)[index]);
        int j = findlowest(t, scratch, index);
        int o = j == -1 ? appendtext(t, scratch) : offsets(t)[j];
        offsets(t)[index] = o;
        return;
    }
    int old = cells(t)[index].offset;
    if (unlink(t, index)) removetext(t, old);
    uint32_t h = zu_str_getcrccase(scratch);
    // All entries of that hash are in one bucket: the lowest matching index
    // is found there.
    const tstringarrayentry *c = cells(t);
    const char *base = textbase(t);
    int j = -1;
    for (int k = t->bucket[h & BUCKETMASK]; k != -1; k = c[k].bucketnext)
        if (c[k].hash == h && (j == -1 || k < j) && zu_str_cmpcase(base + c[k].offset, scratch) == 0) j = k;
    tstringarrayentry *e = &cells(t)[index];
    memset(e, 0, sizeof(*e));
    e->hash = h;
    if (j == -1) {
        e->previousequal = -1;
        e->nextequal = -1;
        e->offset = appendtext(t, scratch);
    } else {
        e->offset = c[j].offset;
        chainafter(cells(t), index, j);
    }
    bucketlink(t, index);
}

void zu_stringarray_deletestring(zu_tstringarray *t, int index)
{
    if (!inrange(t, index)) return;
    if (islist(t)) {
        if (!sharedoffset(t, index)) removetext(t, offsets(t)[index]);
    } else {
        int old = cells(t)[index].offset;
        if (unlink(t, index)) removetext(t, old);
        // Every later entry moves down by one: so do the links to it.
        tstringarrayentry *c = cells(t);
        int n = count(t);
        for (int i = 0; i < n; i++) {
            if (c[i].previousequal > index) c[i].previousequal--;
            if (c[i].nextequal > index) c[i].nextequal--;
            if (c[i].bucketprevious > index) c[i].bucketprevious--;
            if (c[i].bucketnext > index) c[i].bucketnext--;
        }
        for (int b = 0; b < ZU_STRINGARRAY_NBBUCKET; b++)
            if (t->bucket[b] > index) t->bucket[b]--;
    }
    zu_xarray_deletecell(t->entry, index);
}

void zu_stringarray_usehashlist(zu_tstringarray *t, int use)
{
    if (t == nullptr || (use != 0) == !islist(t)) return;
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
