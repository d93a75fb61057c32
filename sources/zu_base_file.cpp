// Velkoran Zu levels: the level file, a world file whose user chunk holds
// the base. The writer lays down the current layout; the reader takes the
// older ones back (GAME, CHRT/CTUR, ITEM, KINF, ZLIM, VKPF pictures,
// inline models, old light flags). Files are hostile: every count is held
// against the bytes of its list, every child is read whole before its
// values are trusted, and what the lists hand over is checked after the
// load (actors of models that are not there go, as the check drops them).
#include "zu_base.h"

#include "zu_actor.h"
#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_crunch.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_light.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_skin.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const int RED = 0x8000;
// Names are packed strings after this version, fixed 512-byte fields up to it.
const int PACKEDNAMES = 6226;
// Models are MDEL chunks after this version, inline records up to it.
const int INLINEMODELS = 5974;
// Items join the actors before this version.
const int ITEMS = 5975;
// Light flags took their present bits after this version.
const int OLDLIGHTFLAGS = 4612;
// Pictures are VKPF chunks before this version, materials from it on.
const int MATERIALS = 5640;
// Inline model flags: a first conversion up to this version, a second up to the next.
const int MODELFLAGS1 = 5632;
const int MODELFLAGS2 = 6240;
// Inline models carry groups after this version, with 512-byte names from the next.
const int GROUPS = 257;
const int LONGGROUPNAMES = 2052;
// The version of a file without VERS.
const int NOVERSION = 256;
// Every entry of a list takes at least one chunk header.
const int LEASTENTRY = 8;

void red(const char *text) { zu_winbox_printcolorconsol(text, RED); }

// Why the last level read was refused ("[ACTR] size does not fit in
// [BASE]"), for the line that names the file; empty when none was.
tstr refusal = "";

// Refuses the level: the reason in red and kept for zu_base_load. False.
[[gnu::format(printf, 1, 2)]] bool refuse(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(refusal, sizeof refusal, format, args);
    va_end(args);
    tstr line;
    snprintf(line, sizeof line, "zu_base_loadchunck() error: %.400s!", refusal);
    red(line);
    return false;
}

void closeto(int file, int depth)
{
    while (ptr_tfileglobal.nbfilechunck > depth)
        zu_filechunck_close(file);
}

// A child's bytes, read whole; released on scope exit.
struct tbytes {
    uint8_t *bytes = nullptr;
    int size = 0;
    bool found = false;
    tbytes() = default;
    tbytes(const tbytes &) = delete;
    tbytes &operator=(const tbytes &) = delete;
    ~tbytes()
    {
        if (bytes != nullptr) zu_mem_dealloc(bytes);
    }
    zu_tchunkreader reader() const { return zu_tchunkreader{bytes, size, 0, bytes != nullptr}; }
};

// The walk over the children of the innermost open chunk. Their headers
// are read once; each child is looked for from the end of the one found
// before it, and within a list entry (entry()) no further than the next
// entry's first child, so a damaged entry never takes its neighbour's
// children and a list is walked in one pass.
struct twalk {
    struct tchild {
        char tag[4];
        int at, size; // header position from the chunk's data; size with header
    };
    int file, limit, end;
    int data; // file position of the open chunk's data
    std::vector<tchild> kids;
    size_t pos = 0, stop = 0;
    bool bounded = false;
    // A child whose size runs past its parent (or is smaller than its
    // header) hides everything after it: its tag, or "" when none did.
    char damaged[5] = "";

    twalk(int file, int limit, int end, int offset)
        : file(file), limit(limit), end(end), data(zu_filechunck_getcurrentstart(file) + 8)
    {
        int64_t to = zu_filechunck_getcurrentend(file);
        if (to > limit) to = limit;
        if (to > end) to = end;
        int64_t at = (int64_t)data + offset;
        while (at + 8 <= to) {
            tchild c;
            int32_t size = 0;
            zu_file_seek(file, (int)at, 0);
            if (zu_file_read(file, c.tag, 4) != 4) break;
            zu_file_readint(file, &size);
            if (size < 8 || at + size > to) {
                memcpy(damaged, c.tag, 4);
                for (int i = 0; i < 4; i++)
                    if (damaged[i] < 32 || damaged[i] > 126) damaged[i] = '?';
                break;
            }
            c.at = (int)(at - data);
            c.size = size;
            kids.push_back(c);
            at += size;
        }
        stop = kids.size();
    }

    static bool same(const char *stored, const char *tag)
    {
        for (int i = 0; i < 4; i++) {
            char a = stored[i], b = tag[i];
            if (a >= 'a' && a <= 'z') a = (char)(a - 32);
            if (b >= 'a' && b <= 'z') b = (char)(b - 32);
            if (a != b) return false;
        }
        return true;
    }

    // Back to the first child, unbounded: children looked up by tag alone.
    void reset()
    {
        pos = 0;
        stop = kids.size();
        bounded = false;
    }

    // Starts the next list entry: it runs to the next child with the tag of
    // its first one.
    void entry(const char *first)
    {
        if (bounded) pos = stop;
        bounded = true;
        stop = kids.size();
        for (size_t j = pos + 1; j < kids.size(); j++)
            if (same(kids[j].tag, first)) {
                stop = j;
                break;
            }
    }

    // The index of the next child with the tag, stepped past; -1 for none.
    long find(const char *tag)
    {
        for (size_t k = pos; k < stop; k++)
            if (same(kids[k].tag, tag)) {
                pos = k + 1;
                return (long)k;
            }
        return -1;
    }

    // The bytes of child k from skip bytes on, whole.
    void bytesof(size_t k, int skip, tbytes &out)
    {
        out.found = true;
        int n = kids[k].size - skip;
        out.bytes = static_cast<uint8_t *>(zu_mem_alloc(n > 0 ? n : 1));
        zu_file_seek(file, data + kids[k].at + skip, 0);
        if (n > 0 && zu_file_read(file, out.bytes, n) != n) {
            zu_mem_dealloc(out.bytes);
            out.bytes = nullptr;
        }
        out.size = out.bytes == nullptr ? 0 : n;
    }

    // Reads the next child with the tag whole (without its header).
    void whole(const char *tag, tbytes &out)
    {
        long k = find(tag);
        if (k >= 0) bytesof((size_t)k, 8, out);
    }

    // The offset of the next child with the tag, for a reader that opens it
    // itself; -1 when there is none.
    int child(const char *tag)
    {
        long k = find(tag);
        return k < 0 ? -1 : kids[(size_t)k].at;
    }
};

// A fixed field of n bytes; a shorter chunk gives what it holds.
void readfixed(zu_tchunkreader &r, char *name, int n) { r.fixedstring(name, r.left() < n ? r.left() : n); }

// A bundle's packed name, cut to what its 64-byte field holds.
bool readbundlename(zu_tchunkreader &r, char *name)
{
    tstr text;
    if (!r.packedstring(text)) return false;
    size_t n = strnlen(text, ZU_BASE_BUNDLENAMESIZE - 1);
    memcpy(name, text, n);
    name[n] = 0;
    return true;
}

// A name child: packed from 6227 on, a 512-byte field before.
bool readname(twalk &w, const char *tag, int version, char *name)
{
    tbytes k;
    w.whole(tag, k);
    memset(name, 0, ZU_STRSIZE);
    if (k.bytes == nullptr) return false;
    zu_tchunkreader r = k.reader();
    if (version <= PACKEDNAMES) {
        readfixed(r, name, ZU_STRSIZE);
        return true;
    }
    // A damaged name reads as empty, never as part of one.
    if (r.packedstring(name)) return true;
    name[0] = 0;
    return false;
}

// n int32 values of a child; false, leaving them, when the child is
// missing or short.
bool readints(twalk &w, const char *tag, int32_t *values, int n)
{
    tbytes k;
    w.whole(tag, k);
    zu_tchunkreader r = k.reader();
    int32_t v[8];
    for (int i = 0; i < n; i++)
        v[i] = r.int32();
    if (!r.ok) return false;
    memcpy(values, v, sizeof(int32_t) * (size_t)n);
    return true;
}

bool readfloats(twalk &w, const char *tag, float *values, int n)
{
    tbytes k;
    w.whole(tag, k);
    zu_tchunkreader r = k.reader();
    float v[8];
    for (int i = 0; i < n; i++)
        v[i] = r.real();
    if (!r.ok) return false;
    memcpy(values, v, sizeof(float) * (size_t)n);
    return true;
}

// A field chunk read from bytes of its own (the header included), under
// the tag FIEL: the field reader looks for FIEL before KINF, and would
// search the rest of the list for it.
zu_tfield *fieldfrom(tbytes &whole)
{
    if (whole.bytes == nullptr || whole.size < 8) return nullptr;
    memcpy(whole.bytes, "FIEL", 4);
    const char *name = "zu_base_oldfield.tmp";
    zu_filememory_directinstall(name, whole.bytes, whole.size);
    int h = -1;
    zu_file_open(name, &h, 1);
    zu_tfield *field = h < 0 ? nullptr : zu_field_loadchunck(h, whole.size, 0);
    if (h >= 0) zu_file_close(h);
    zu_filememory_uninstall(name);
    return field;
}

// The next FIEL (or old KINF) child as a field; null when there is none.
zu_tfield *readfield(twalk &w, bool *old = nullptr)
{
    size_t from = w.pos;
    int at = w.child("FIEL");
    if (at >= 0) {
        int depth = ptr_tfileglobal.nbfilechunck;
        zu_tfield *field = zu_field_loadchunck(w.file, w.limit, at);
        closeto(w.file, depth);
        return field;
    }
    w.pos = from;
    long k = w.find("KINF");
    if (k < 0) return nullptr;
    if (old != nullptr) *old = true;
    tbytes whole;
    w.bytesof((size_t)k, 0, whole);
    return fieldfrom(whole);
}

// Old actor fields named their first key "gameed_field".
void renamekey(zu_tfield *field)
{
    if (field == nullptr || field->nbkey < 1) return;
    tfieldkey *key = &field->key.get()[0];
    if (zu_str_cmpcase(key->name, "gameed_field") != 0) return;
    memset(key->name, 0, sizeof key->name);
    memcpy(key->name, "baseed_field", 12);
    memset(key->control, 0, sizeof key->control);
}

// Opens a list child of BASE and reads its count: 1. The count is refused
// (-1), with the list left empty, when it is negative or more entries than
// the list's bytes can hold at `least` bytes each; 0 when there is no list.
int openlist(int file, int limit, const char *tag, const char *tag2, const char *tag3, int least, int *count)
{
    *count = 0;
    if (zu_filechunck_openread(file, limit, tag, 0) < 0 &&
        (tag2 == nullptr || zu_filechunck_openread(file, limit, tag2, 0) < 0) &&
        (tag3 == nullptr || zu_filechunck_openread(file, limit, tag3, 0) < 0))
        return 0;
    int room = zu_filechunck_getcurrentend(file) - zu_filechunck_getcurrentstart(file) - 8;
    int32_t n = 0;
    if (room >= 4) zu_filechunck_readint32(file, &n);
    if (room < 4 || n < 0 || (int64_t)n * least > room - 4) {
        char line[ZU_STRSIZE];
        snprintf(line, sizeof line, "zu_base_loadchunck() warning: [%s] count %d does not fit, list skipped!", tag,
                 room < 4 ? 0 : n);
        red(line);
        zu_filechunck_close(file);
        return -1;
    }
    *count = n;
    return 1;
}

template <typename T> void appendrecord(int32_t &n, zu_p32<zu_p32<T>> &cells, T *record)
{
    zu_p32<T> *cell = zu_array_insertp32(n, cells, n);
    cell->address = 0;
    zu_p32set(*cell, record);
}

// The actor entries of a list: NAME, CLAS, MDEL, POS_, ANG_, FIEL or KINF.
// False, refusing the level, when a class name is there but cannot be
// read: the actor would play without its class.
bool readactors(zu_tbase *base, twalk &w, int count, int version, bool fixednames)
{
    for (int i = 0; i < count; i++) {
        w.entry("NAME");
        tstr name, classname;
        int naming = fixednames ? 0 : version;
        readname(w, "NAME", naming, name);
        size_t before = w.pos;
        bool present = w.find("CLAS") >= 0;
        w.pos = before;
        if (!readname(w, "CLAS", naming, classname) && present)
            return refuse("[CLAS] of actor %d cannot be read in [ACTR]", i);
        zu_tactor *a = zu_actor_new(name);
        zu_str_copy(a->classname, classname);
        readints(w, "MDEL", &a->modelindex, 1);
        readfloats(w, "POS_", a->firstpos, 3);
        readints(w, "ANG_", a->firstang, 3);
        bool old = false;
        zu_tfield *field = readfield(w, &old);
        if (old) renamekey(field);
        if (field != nullptr) zu_p32set(a->field, field);
        appendrecord(base->nbactor, base->actor, a);
    }
    return true;
}

void readlights(zu_tbase *base, twalk &w, int count, int version)
{
    if (count == 0) return;
    zu_tlight *cells = zu_array_insertp32(base->nblight, base->light, 0, count);
    memset(cells, 0, sizeof(zu_tlight) * (size_t)count);
    for (int i = 0; i < count; i++) {
        w.entry("NAME");
        zu_tlight &l = base->light[i];
        readname(w, "NAME", version, l.name);
        readints(w, "FLAG", &l.flags, 1);
        if (version <= OLDLIGHTFLAGS) l.flags = (l.flags & 1) | ((l.flags & 0x1c) << 1);
        readfloats(w, "POS_", l.firstpos, 3);
        readfloats(w, "RADS", &l.radius, 1);
        readints(w, "COLO", l.color, 3);
        zu_tfield *field = readfield(w);
        if (field != nullptr) zu_p32set(l.field, field);
    }
}

void readshadows(zu_tbase *base, twalk &w, int count, int version)
{
    if (count == 0) return;
    tshadow *cells = zu_array_insertp32(base->nbshadow, base->shadow, 0, count);
    memset(cells, 0, sizeof(tshadow) * (size_t)count);
    for (int i = 0; i < count; i++) {
        w.entry("SECT");
        tshadow &s = base->shadow[i];
        readname(w, "SECT", version, s.sectorname);
        readname(w, "SOBJ", version, s.objectname);
        readname(w, "MATE", version, s.materialname);
        s.render = 2;
        readints(w, "REND", &s.render, 1);
        readfloats(w, "SPOS", s.pos, 3);
        readints(w, "SANG", s.ang, 3);
        readints(w, "COLO", s.color, 4);
        if (version <= PACKEDNAMES) {
            float lod = 0;
            if (readfloats(w, "ZLIM", &lod, 1)) s.distancelod1 = s.distancelod2 = lod;
        } else {
            float lod[2] = {0, 0};
            if (readfloats(w, "DLOD", lod, 2)) s.distancelod1 = lod[0], s.distancelod2 = lod[1];
        }
    }
}

// Bundles whose sizes or method the file cannot back keep their names and
// no data.
void readbundles(zu_tbase *base, twalk &w, int count)
{
    if (count == 0) return;
    if (!base->bundle) zu_p32set(base->bundle, zu_xarray_newarray((int)sizeof(tbundle)));
    for (int i = 0; i < count; i++) {
        w.entry("NAME");
        auto *b = static_cast<tbundle *>(zu_xarray_insertcellend(base->bundle.get()));
        memset(b, 0, sizeof(tbundle));
        {
            tbytes k;
            w.whole("NAME", k);
            zu_tchunkreader r = k.reader();
            if (readbundlename(r, b->name)) readbundlename(r, b->type);
        }
        int32_t size = 0, crunch[2] = {0, 0};
        readints(w, "SIZE", &size, 1);
        readints(w, "CRUN", crunch, 2);
        tbytes k;
        w.whole("DATA", k);
        int32_t stored = crunch[0] == 0 ? size : crunch[1];
        bool fits = size >= 0 && crunch[0] >= zu_crunch_typestore && crunch[0] <= zu_crunch_typelzsshuffman &&
                    stored >= 0 && (crunch[0] == 0 || (size > 0 && stored > 0)) && k.size == stored &&
                    (stored == 0 || k.bytes);
        if (!fits) {
            red("zu_base_loadchunck() warning: [BUND] data does not match its sizes, dropped!");
            continue;
        }
        b->size = size;
        b->method = crunch[0];
        b->packedsize = crunch[0] == 0 ? 0 : stored;
        if (stored > 0) {
            auto *data = static_cast<uint8_t *>(zu_mem_alloc(stored));
            memcpy(data, k.bytes, (size_t)stored);
            zu_p32set(b->data, data);
        }
    }
}

void readbitmaps(zu_tbase *base, twalk &w, int count, int version)
{
    for (int i = 0; i < count; i++) {
        w.entry(version < MATERIALS ? "VKPF" : "MATE");
        int depth = ptr_tfileglobal.nbfilechunck;
        zu_tmaterial3d *m = nullptr;
        if (version < MATERIALS) {
            int at = w.child("VKPF");
            zu_tbitmap *picture = at < 0 ? nullptr : zu_bitmap_loadchunck(w.file, w.limit, at);
            if (picture != nullptr) {
                m = zu_material3d_new();
                zu_p32set(m->bitmap, picture);
                zu_material3d_setmipmap(m, 0);
            }
        } else {
            int at = w.child("MATE");
            m = at < 0 ? nullptr : zu_material3d_loadchunck(w.file, w.limit, at);
        }
        closeto(w.file, depth);
        if (m != nullptr) appendrecord(base->nbbitmap, base->bitmap, m);
    }
}

// The list's objects through their own chunk readers; those they refuse
// are left out.
template <typename T>
void readobjects(twalk &w, int count, const char *tag, T *(*load)(int, int, int), void (*keep)(zu_tbase *, T *),
                 zu_tbase *base)
{
    for (int i = 0; i < count; i++) {
        w.entry(tag);
        int at = w.child(tag);
        if (at < 0) break;
        int depth = ptr_tfileglobal.nbfilechunck;
        T *object = load(w.file, w.limit, at);
        closeto(w.file, depth);
        if (object != nullptr) keep(base, object);
    }
}

void keeppath(zu_tbase *base, zu_tpath *path) { appendrecord(base->nbpath, base->path, path); }
void keeppathfind(zu_tbase *base, zu_tpathfind *graph) { appendrecord(base->nbpathfind, base->pathfind, graph); }
void keepeventbox(zu_tbase *base, zu_teventbox *box) { zu_base_inserteventbox(base, box); }

// The groups of an old inline model: names of 256 raw bytes before 2052,
// of 512 after. False when a count does not fit.
bool readoldgroups(const tbytes &k, int version, zu_tmodel *model)
{
    zu_tchunkreader r = k.reader();
    int32_t g = r.int32();
    int namesize = version < LONGGROUPNAMES ? 256 : ZU_STRSIZE;
    if (!r.ok || !r.count(g, namesize + 4)) return false;
    for (int i = 0; i < g; i++) {
        tstr name;
        r.fixedstring(name, namesize);
        int32_t m = r.int32();
        if (!r.ok || !r.count(m, 4)) return false;
        auto *cells = zu_array_insertp32(model->nbgroupanim, model->groupanim, model->nbgroupanim);
        memset(cells, 0, sizeof(tgroupanim));
        zu_str_copy(cells->name, name);
        if (m == 0) continue;
        auto *members = static_cast<int32_t *>(zu_mem_alloc((int)sizeof(int32_t) * m));
        for (int j = 0; j < m; j++)
            members[j] = r.int32();
        zu_p32set(cells->anim, members);
        cells->nbanim = m;
    }
    return true;
}

// Old models lived inline in the level: NAME, FLAG, CYLD, SKIN or WMDL,
// GANI, FIEL. False, after the red line and the console, when one lacks
// its name or its groups.
bool readinlinemodels(zu_tbase *base, twalk &w, int count, int version)
{
    for (int i = 0; i < count; i++) {
        w.entry("NAME");
        tbytes name;
        w.whole("NAME", name);
        if (name.bytes == nullptr) {
            zu_winbox_consolerror("zu_base_loadchunk() error: [NAME] not found in [MDEL]!", RED);
            snprintf(refusal, sizeof refusal, "[NAME] not found in [MDEL]");
            return false;
        }
        tstr text;
        zu_tchunkreader r = name.reader();
        readfixed(r, text, ZU_STRSIZE);
        zu_base_insertmodel(base, text);
        zu_tmodel *model = zu_base_getindexedmodel(base, base->nbmodel - 1);
        int32_t flags = 0;
        readints(w, "FLAG", &flags, 1);
        // The old flag words name their bits by value: 8 and then 2 moved
        // to 4, 2 was dropped and 1 was the dynamic light.
        if (version <= MODELFLAGS1) {
            if (flags & 0x8) flags = (flags & ~0x8) | 0x4;
        } else if (version <= MODELFLAGS2) {
            if (flags & 0x2) flags = (flags & ~0x2) | 0x4;
        }
        flags &= ~0x2;
        model->dynamiclighttype = (flags & 0x1) ? 1 : 0;
        model->flags = (int32_t)((uint32_t)flags >> 1);
        float cylinder[2];
        if (readfloats(w, "CYLD", cylinder, 2)) model->colradius = cylinder[0], model->colheight = cylinder[1];
        int at = w.child("SKIN");
        if (at < 0) at = w.child("WMDL");
        if (at >= 0) {
            int depth = ptr_tfileglobal.nbfilechunck;
            zu_tskin *skin = zu_skin_loadchunck(base->world.get(), w.file, w.limit, at);
            closeto(w.file, depth);
            if (skin != nullptr) zu_p32set(model->skin, skin);
        }
        if (version > GROUPS) {
            tbytes groups;
            w.whole("GANI", groups);
            if (groups.bytes == nullptr || !readoldgroups(groups, version, model)) {
                zu_winbox_consolerror("zu_base_loadchunk() error: [GANI] not found in [MDEL]!", RED);
                snprintf(refusal, sizeof refusal, "[GANI] not found in [MDEL]");
                return false;
            }
        }
        zu_tfield *field = readfield(w);
        if (field != nullptr) zu_p32set(model->field, field);
    }
    return true;
}

// Models in MDEL chunks. A missing model keeps its place as a stand-in
// until the actors are read, so that their indices still name the right
// models; the stand-ins then go with their actors. A model that is there
// but that its reader refuses refuses the level: its actors, and with them
// their classes, would be lost without a word.
bool readmodels(zu_tbase *base, twalk &w, int count, std::vector<int> &standins)
{
    for (int i = 0; i < count; i++) {
        w.entry("MDEL");
        int at = w.child("MDEL");
        if (at < 0) {
            red("zu_base_loadchunk() warning: [MDEL] not found!");
            standins.push_back(base->nbmodel);
            zu_base_insertmodel(base, "");
            continue;
        }
        int depth = ptr_tfileglobal.nbfilechunck;
        zu_tmodel *model = zu_model_loadchunck(base, w.file, w.limit, at);
        closeto(w.file, depth);
        if (model == nullptr) return refuse("[MDEL] model %d cannot be read in [MDEL]", i);
    }
    return true;
}

// What the file handed over, made safe to use: actors of models that are
// not there go (as the check drops them), every actor points at its model,
// and stand-ins for refused models go with their actors.
void settle(zu_tbase *base, const std::vector<int> &standins)
{
    for (int i = 0; i < base->nbactor;) {
        zu_tactor *a = base->actor[i].get();
        if (a->modelindex < 0 || a->modelindex >= base->nbmodel) {
            zu_base_deleteactor(base, i);
            continue;
        }
        zu_p32set(a->model, base->model[a->modelindex].get());
        i++;
    }
    for (size_t i = standins.size(); i-- > 0;)
        zu_base_deletemodel(base, standins[i]);
}

// Everything of a base read so far, but not the world, which is still the
// world reader's.
void freepartial(zu_tbase *base)
{
    zu_tworld3d *world = base->world.get();
    zu_base_freeeventbox(base);
    zu_base_freepathfind(base);
    zu_base_freepath(base);
    zu_base_freebitmap(base);
    zu_base_freeshadow(base);
    zu_base_freebundle(base);
    zu_base_freelight(base);
    zu_base_freeactor(base);
    zu_base_freemodel(base);
    base->world.address = 0;
    zu_base_free(base);
    zu_world3d_setuserptr(world, nullptr);
}

// The BASE chunk's children, with BASE open. False when an old inline
// model stops the reading.
bool readbase(zu_tbase *base, int file, int limit, int end, int version)
{
    // The children of BASE are looked up by tag, in any order.
    twalk top(file, limit, end, 0);
    // Everything after a child whose size lies is out of sight, the
    // program with it.
    if (top.damaged[0] != 0) return refuse("[%s] size does not fit in [BASE]", top.damaged);
    readname(top, "NAME", version, base->name);
    top.reset();
    zu_tfield *basefield = readfield(top);
    if (basefield != nullptr) zu_p32set(base->field, basefield);
    int base0 = ptr_tfileglobal.nbfilechunck;
    int count = 0;
    std::vector<int> standins;

    zu_sys_launchprogressbar("Loading base models...");
    bool inline_ = version <= INLINEMODELS;
    // Models and actors carry the level's classes: a list of them that
    // cannot be read refuses the level.
    int opened = openlist(file, limit, "MDEL", nullptr, nullptr, LEASTENTRY, &count);
    if (opened < 0) return refuse("[MDEL] count does not fit in its list");
    if (opened > 0) {
        twalk w(file, limit, end, 4);
        bool ok = w.damaged[0] != 0 ? refuse("[%s] size does not fit in [MDEL]", w.damaged)
                  : inline_         ? readinlinemodels(base, w, count, version)
                                    : readmodels(base, w, count, standins);
        closeto(file, base0);
        if (!ok) return false;
    } else if (!inline_) {
        red("zu_base_loadchunk() warning: [MDEL] not found!");
    }

    zu_sys_launchprogressbar("Loading base actors...");
    opened = openlist(file, limit, "ACTR", "CHRT", "CTUR", LEASTENTRY, &count);
    if (opened < 0) return refuse("[ACTR] count does not fit in its list");
    if (opened > 0) {
        twalk w(file, limit, end, 4);
        bool ok = w.damaged[0] != 0 ? refuse("[%s] size does not fit in [ACTR]", w.damaged)
                                    : readactors(base, w, count, version, false);
        closeto(file, base0);
        if (!ok) return false;
    }
    opened = version < ITEMS ? openlist(file, limit, "ITEM", nullptr, nullptr, LEASTENTRY, &count) : 0;
    if (opened < 0) return refuse("[ITEM] count does not fit in its list");
    if (opened > 0) {
        twalk w(file, limit, end, 4);
        bool ok = w.damaged[0] != 0 ? refuse("[%s] size does not fit in [ITEM]", w.damaged)
                                    : readactors(base, w, count, version, true);
        closeto(file, base0);
        if (!ok) return false;
    }
    settle(base, standins);

    zu_sys_launchprogressbar("Loading base lights...");
    if (openlist(file, limit, "LIGH", nullptr, nullptr, LEASTENTRY, &count) > 0) {
        twalk w(file, limit, end, 4);
        if (w.damaged[0] != 0) return refuse("[%s] size does not fit in [LIGH]", w.damaged);
        readlights(base, w, count, version);
        closeto(file, base0);
    }
    zu_sys_launchprogressbar("Loading base shadows...");
    if (openlist(file, limit, "SHAD", nullptr, nullptr, LEASTENTRY, &count) > 0) {
        twalk w(file, limit, end, 4);
        if (w.damaged[0] != 0) return refuse("[%s] size does not fit in [SHAD]", w.damaged);
        readshadows(base, w, count, version);
        closeto(file, base0);
    }
    zu_sys_launchprogressbar("Loading base bundles...");
    if (openlist(file, limit, "BUND", nullptr, nullptr, LEASTENTRY, &count) > 0) {
        twalk w(file, limit, end, 4);
        if (w.damaged[0] != 0) return refuse("[%s] size does not fit in [BUND]", w.damaged);
        readbundles(base, w, count);
        closeto(file, base0);
    }
    zu_sys_launchprogressbar("Loading base bitmaps...");
    if (openlist(file, limit, "BITM", nullptr, nullptr, LEASTENTRY, &count) > 0) {
        twalk w(file, limit, end, 4);
        if (w.damaged[0] != 0) return refuse("[%s] size does not fit in [BITM]", w.damaged);
        readbitmaps(base, w, count, version);
        closeto(file, base0);
    }
    zu_sys_launchprogressbar("Loading base paths...");
    if (openlist(file, limit, "PT3D", nullptr, nullptr, LEASTENTRY, &count) > 0) {
        twalk w(file, limit, end, 4);
        if (w.damaged[0] != 0) return refuse("[%s] size does not fit in [PT3D]", w.damaged);
        readobjects<zu_tpath>(w, count, "PT3D", zu_path_loadchunck, keeppath, base);
        closeto(file, base0);
    }
    zu_sys_launchprogressbar("Loading base pathfinds...");
    if (openlist(file, limit, "PATH", nullptr, nullptr, LEASTENTRY, &count) > 0) {
        twalk w(file, limit, end, 4);
        if (w.damaged[0] != 0) return refuse("[%s] size does not fit in [PATH]", w.damaged);
        readobjects<zu_tpathfind>(w, count, "PATH", zu_pathfind_loadchunck, keeppathfind, base);
        closeto(file, base0);
    }
    zu_sys_launchprogressbar("Loading base eventboxes...");
    if (openlist(file, limit, "EVTB", nullptr, nullptr, LEASTENTRY, &count) > 0) {
        twalk w(file, limit, end, 4);
        if (w.damaged[0] != 0) return refuse("[%s] size does not fit in [EVTB]", w.damaged);
        readobjects<zu_teventbox>(w, count, "EVTB", zu_eventbox_loadchunck, keepeventbox, base);
        closeto(file, base0);
    }
    zu_sys_launchprogressbar("Loading base Wex classes...");
    tbytes wexx;
    top.reset();
    top.whole("WEXX", wexx);
    zu_tchunkreader r = wexx.reader();
    int32_t size = r.int32();
    if (wexx.found && !r.ok) return refuse("[WEXX] holds no program size");
    if (r.ok && size > 0 && size <= r.left()) {
        auto *program = static_cast<uint8_t *>(zu_mem_alloc(size));
        memcpy(program, r.bytes + r.at, (size_t)size);
        zu_p32set(base->wxz, program);
        base->wxzsize = size;
    } else if (r.ok && size != 0) {
        // No level plays without its program.
        return refuse("[WEXX] program size %d does not fit in its chunk", size);
    }
    return true;
}

// Writers -------------------------------------------------------------------------------------

void writename(int file, const char *tag, const char *name)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_writepackedstring(file, name);
    zu_filechunck_close(file);
}

void opencount(int file, const char *tag, int n)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_writeint32(file, n);
}

void writebase(zu_tbase *base, int file)
{
    zu_filechunck_openwrite(file, "BASE");
    int32_t version = zu_velkoran_getversion();
    zu_filechunck_writeints(file, "VERS", &version, 1);
    writename(file, "NAME", base->name);
    zu_field_savechunck(base->field.get(), file);

    opencount(file, "MDEL", base->nbmodel);
    for (int i = 0; i < base->nbmodel; i++)
        zu_model_savechunck(base->model[i].get(), file);
    zu_filechunck_close(file);

    opencount(file, "ACTR", base->nbactor);
    for (int i = 0; i < base->nbactor; i++) {
        zu_tactor *a = base->actor[i].get();
        writename(file, "NAME", a->name);
        writename(file, "CLAS", a->classname);
        zu_filechunck_writeints(file, "MDEL", &a->modelindex, 1);
        zu_filechunck_writefloats(file, "POS_", a->firstpos, 3);
        zu_filechunck_writeints(file, "ANG_", a->firstang, 3);
        zu_field_savechunck(a->field.get(), file);
    }
    zu_filechunck_close(file);

    opencount(file, "LIGH", base->nblight);
    for (int i = 0; i < base->nblight; i++) {
        zu_tlight &l = base->light[i];
        writename(file, "NAME", l.name);
        zu_filechunck_writeints(file, "FLAG", &l.flags, 1);
        zu_filechunck_writefloats(file, "POS_", l.firstpos, 3);
        zu_filechunck_writefloats(file, "RADS", &l.radius, 1);
        zu_filechunck_writeints(file, "COLO", l.color, 3);
        zu_field_savechunck(l.field.get(), file);
    }
    zu_filechunck_close(file);

    opencount(file, "SHAD", base->nbshadow);
    for (int i = 0; i < base->nbshadow; i++) {
        tshadow &s = base->shadow[i];
        writename(file, "SECT", s.sectorname);
        writename(file, "SOBJ", s.objectname);
        writename(file, "MATE", s.materialname);
        zu_filechunck_writeints(file, "REND", &s.render, 1);
        zu_filechunck_writefloats(file, "SPOS", s.pos, 3);
        zu_filechunck_writeints(file, "SANG", s.ang, 3);
        zu_filechunck_writeints(file, "COLO", s.color, 4);
        const float lod[2] = {s.distancelod1, s.distancelod2};
        zu_filechunck_writefloats(file, "DLOD", lod, 2);
    }
    zu_filechunck_close(file);

    int bundles = zu_base_getnbbundle(base);
    opencount(file, "BUND", bundles);
    for (int i = 0; i < bundles; i++) {
        auto *b = static_cast<tbundle *>(zu_xarray_getcell(base->bundle.get(), i, 0));
        zu_filechunck_openwrite(file, "NAME");
        zu_filechunck_writepackedstring(file, b->name);
        zu_filechunck_writepackedstring(file, b->type);
        zu_filechunck_close(file);
        zu_filechunck_writeints(file, "SIZE", &b->size, 1);
        const int32_t crunch[2] = {b->method, b->packedsize};
        zu_filechunck_writeints(file, "CRUN", crunch, 2);
        zu_filechunck_openwrite(file, "DATA");
        int stored = b->method == 0 ? b->size : b->packedsize;
        if (b->data && stored > 0) zu_filechunck_write(file, b->data.get(), stored);
        zu_filechunck_close(file);
    }
    zu_filechunck_close(file);

    opencount(file, "BITM", base->nbbitmap);
    for (int i = 0; i < base->nbbitmap; i++)
        zu_material3d_savechunck(base->bitmap[i].get(), file);
    zu_filechunck_close(file);

    opencount(file, "PT3D", base->nbpath);
    for (int i = 0; i < base->nbpath; i++)
        zu_path_savechunck(base->path[i].get(), file);
    zu_filechunck_close(file);

    opencount(file, "PATH", base->nbpathfind);
    for (int i = 0; i < base->nbpathfind; i++)
        zu_pathfind_savechunck(base->pathfind[i].get(), file);
    zu_filechunck_close(file);

    int boxes = zu_base_getnbeventbox(base);
    opencount(file, "EVTB", boxes);
    for (int i = 0; i < boxes; i++)
        zu_eventbox_savechunck(zu_base_getindexedeventbox(base, i), file);
    zu_filechunck_close(file);

    if (base->wxzsize != 0 && base->wxz) {
        opencount(file, "WEXX", base->wxzsize);
        zu_filechunck_write(file, base->wxz.get(), base->wxzsize);
        zu_filechunck_close(file);
    }
    zu_filechunck_close(file);
}

} // namespace

int zu_base_loadchunck(zu_tworld3d *world, int file, int limit, int offset)
{
    zu_sys_launchprogressbar("Loading base...");
    if (world == nullptr) return -1;
    int depth = ptr_tfileglobal.nbfilechunck;
    if (zu_filechunck_openread(file, limit, "BASE", offset) < 0 &&
        zu_filechunck_openread(file, limit, "GAME", offset) < 0) {
        red("zu_base_loadchunck() error: [BASE] not found!");
        return -1;
    }
    int end = zu_file_getlength(file);
    int version = NOVERSION;
    {
        twalk top(file, limit, end, 0);
        int32_t v = 0;
        if (readints(top, "VERS", &v, 1))
            version = v;
        else
            red("zu_base_loadchunck() warning: obsolete version found, resave file!");
    }
    refusal[0] = 0;
    auto *base = static_cast<zu_tbase *>(zu_mem_clearalloc((int)sizeof(zu_tbase)));
    zu_p32set(base->world, world);
    zu_world3d_setuserptr(world, base);
    bool ok = readbase(base, file, limit, end, version);
    closeto(file, depth);
    if (!ok) {
        freepartial(base);
        return -1;
    }
    return 0;
}

int zu_base_savechunck(zu_tworld3d *world, int file)
{
    auto *base = static_cast<zu_tbase *>(zu_world3d_getuserptr(world));
    if (base == nullptr) return 0;
    if ((base->flags & ZU_BASE_FLAGINSTALLED) != 0) zu_sys_assert(ZU_BASE_INSTALLEDERROR, __FILE__, __LINE__);
    zu_base_check(base);
    writebase(base, file);
    return 0;
}

zu_tbase *zu_base_load(const char *path)
{
    if (path == nullptr) return nullptr;
    refusal[0] = 0;
    zu_tworld3d *world = zu_world3d_load(path, zu_base_loadchunck);
    auto *base = world == nullptr ? nullptr : static_cast<zu_tbase *>(zu_world3d_getuserptr(world));
    if (base != nullptr && base->world.get() == world) return base;
    if (world != nullptr) zu_world3d_free(world);
    // One line that names the file and what stopped it, also where no
    // console shows.
    tstr line;
    if (zu_file_getsize(path) <= 0)
        snprintf(line, sizeof line, "%.400s: the level cannot be read: no such file, or an empty one", path);
    else if (world == nullptr)
        snprintf(line, sizeof line, "%.400s: the level cannot be read: its world [WRLD] is damaged", path);
    else if (refusal[0] != 0)
        snprintf(line, sizeof line, "%.300s: the level cannot be read: %.200s", path, refusal);
    else
        snprintf(line, sizeof line, "%.400s: the level cannot be read: [BASE] not found in [USER]", path);
    zu_winbox_consolerror(line, RED);
    return nullptr;
}

int zu_base_save(zu_tbase *base, const char *path)
{
    if (base == nullptr) return -1;
    if ((base->flags & ZU_BASE_FLAGINSTALLED) != 0) zu_sys_assert(ZU_BASE_INSTALLEDERROR, __FILE__, __LINE__);
    zu_world3d_setuserptr(base->world.get(), base);
    return zu_world3d_save(base->world.get(), path, zu_base_savechunck);
}
