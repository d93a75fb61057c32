// Velkoran Zu hashed string table.
#include "zu_stringarray.h"

#include "zu_bitmap.h"
#include "zu_dsp.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"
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
    int size = zu_xarray_getnbcell(t->text);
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
    int size = zu_xarray_getnbcell(t->text);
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
    uint8_t *used = static_cast<uint8_t *>(zu_mem_clearalloc(zu_xarray_getnbcell(t->text) + 1));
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
    t->text = zu_xarray_newarray(1);
    if (!islist(t)) t->bucket = newbuckets();
    ok = ok && readentries(r, t) && readtext(r, t);
    int stored = -1;
    if (ok && !islist(t) && r->version >= VERSIONFULLENTRY) {
        stored = readbuckets(r, t);
        ok = stored != 0;
    }
    ok = ok && soundtable(t, stored == 1);
    if (ok && !islist(t) && stored != 1) rebuildbuckets(t);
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
    zu_winbox_printcolorconsol(line, zu_bitmap_pixelconvert24to16(128, 0, 0));
}

void writeint(int handle, const char *tag, int value)
{
    zu_filechunck_openwrite(handle, tag);
    zu_filechunck_writeint32(handle, value);
    zu_filechunck_close(handle);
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
    if (t == nullptr) {
        zu_filechunck_openwrite(handle, "OBJE");
        zu_filechunck_close(handle);
        return;
    }
    zu_filechunck_openwrite(handle, "SARR");
    writeint(handle, "VERS", zu_velkoran_getversion());
    zu_filechunck_openwrite(handle, "NAME");
    zu_filechunck_writepackedstring(handle, t->name);
    zu_filechunck_close(handle);
    writeint(handle, "FLAG", t->flags);

    int n = count(t);
    int words = islist(t) ? 1 : 8;
    zu_filechunck_openwrite(handle, "HLST");
    zu_filechunck_writeint32(handle, n);
    if (n > 0) {
        int32_t *w = static_cast<int32_t *>(zu_mem_alloc(n * words * 4));
        for (int i = 0; i < n; i++) {
            int32_t *v = w + (size_t)i * words;
            if (words == 1) {
                v[0] = offsets(t)[i];
                continue;
            }
            const tstringarrayentry &e = cells(t)[i];
            v[0] = e.offset;
            v[1] = e.previousequal;
            v[2] = e.nextequal;
            v[3] = (int32_t)e.hash;
            v[4] = e.bucketprevious;
            v[5] = e.bucketnext;
            v[6] = e.uservalue;
            v[7] = e.userid;
        }
        zu_filechunck_writecpu(handle, w, n * words * 4);
        zu_mem_dealloc(w);
    }
    zu_filechunck_close(handle);

    zu_filechunck_openwrite(handle, "TBUF");
    int size = zu_xarray_getnbcell(t->text);
    if (size > 0) zu_filechunck_write(handle, textbase(t), size);
    zu_filechunck_close(handle);
    if (!islist(t)) {
        zu_filechunck_openwrite(handle, "HCRC");
        zu_filechunck_writecpu(handle, t->bucket, BUCKETBYTES);
        zu_filechunck_close(handle);
    }
    zu_filechunck_close(handle);
}
