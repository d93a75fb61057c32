// Velkoran Zu script language: precompiled headers ("wph" files). A WPCH
// chunk holds the declarations a precompile pass added to the compiler's
// working state (defines, templates, constants, declared functions, types,
// class-type pairs and class-type names); reading one appends them to the
// working state again. Every length and count read is checked against the
// chunk that holds it before anything is copied or allocated.
#include "zu_wex.h"
#include "zu_wex_text.h"

#include "zu_array.h"
#include "zu_driver.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_stringarray.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_xarray.h"

#include "zu_filememory.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace {

// Versions up to this one have another layout that is not read.
const int REFUSEDVERSION = 5714;
// Before this version a type carries one more int after its size.
const int TYPEEXTRAVERSION = 5972;
// Before this version a member carries one more text after its name.
const int MEMBEREXTRAVERSION = 5969;
// From this version on the class-type pairs are stored.
const int CLSTVERSION = 5971;

twexcompilerstate &state() { return ptr_twexcontainer.compiler; }

zu_tstringarray *texttable(zu_p32<zu_tstringarray> &t)
{
    if (!t) zu_p32set(t, zu_stringarray_new());
    return t.get();
}

zu_txarray *cells(zu_p32<zu_txarray> &x, int size)
{
    if (!x) zu_p32set(x, zu_xarray_newarray(size));
    return x.get();
}

int count(zu_p32<zu_tstringarray> &t) { return t ? zu_stringarray_getnbstring(t.get()) : 0; }

const char *nameof(zu_p32<zu_tstringarray> &t, int i)
{
    const char *name = t ? zu_stringarray_getstring(t.get(), i) : nullptr;
    return name == nullptr ? "" : name;
}

// Writing ----------------------------------------------------------------

void writetext(int file, const char *text)
{
    int n = (int)strnlen(text == nullptr ? "" : text, ZU_STRSIZE - 1);
    zu_filechunck_writeint32(file, n + 1);
    if (n > 0) zu_filechunck_write(file, text, n);
    zu_filechunck_writeint8(file, 0);
}

int from(int mark, int n) { return mark < 0 ? 0 : (mark > n ? n : mark); }

void writedefines(int file)
{
    twexcompilerstate &s = state();
    int n = count(s.definename);
    int first = from(s.nbdefinebefore, n);
    zu_filechunck_openwrite(file, "DEFI");
    zu_filechunck_writeint32(file, n - first);
    for (int i = first; i < n; i++) {
        writetext(file, nameof(s.definename, i));
        const char *value = nullptr;
        if (s.definevalue && i < zu_xarray_getnbcell(s.definevalue.get()))
            value = static_cast<const char *>(zu_xarray_getcell(s.definevalue.get(), i, 0));
        writetext(file, value);
    }
    zu_filechunck_close(file);
}

void writetemplates(int file)
{
    twexcompilerstate &s = state();
    int first = from(s.nbtemplatebefore, s.nbtemplate);
    zu_filechunck_openwrite(file, "TMPL");
    zu_filechunck_writeint32(file, s.nbtemplate - first);
    for (int i = first; i < s.nbtemplate; i++) {
        const twextemplate &t = s.templates[i];
        writetext(file, nameof(s.templatename, i));
        writetext(file, t.header.get());
        zu_filechunck_writeint32(file, t.nbparameter);
        zu_filechunck_writeint32(file, t.nbline);
        for (int k = 0; k < t.nbline; k++)
            writetext(file, t.line[k].get());
    }
    zu_filechunck_close(file);
}

void writeconstants(int file)
{
    twexcompilerstate &s = state();
    int n = count(s.constantname);
    int first = from(s.nbconstantbefore, n);
    zu_filechunck_openwrite(file, "CONS");
    zu_filechunck_writeint32(file, n - first);
    for (int i = first; i < n; i++) {
        writetext(file, nameof(s.constantname, i));
        zu_filechunck_writeint32(file, zu_stringarray_getuservalue(s.constantname.get(), i));
    }
    zu_filechunck_close(file);
}

void writefunctions(int file)
{
    twexcompilerstate &s = state();
    int first = from(s.nbfunctionbefore, s.nbfunction);
    zu_filechunck_openwrite(file, "FUNC");
    zu_filechunck_writeint32(file, s.nbfunction - first);
    for (int i = first; i < s.nbfunction; i++) {
        const twexfunction &f = s.function[i];
        zu_filechunck_writeint32(file, f.callkind);
        const char *name = zu_wex_compilefunctionname(i);
        writetext(file, name == nullptr ? "" : name);
        writetext(file, f.line.get());
        zu_filechunck_writeint32(file, f.nbparameter);
        for (int k = 0; k < f.nbparameter; k++) {
            zu_filechunck_writeint32(file, f.parameter[k].kind);
            zu_filechunck_writeint32(file, f.parameter[k].typeindex);
        }
    }
    zu_filechunck_close(file);
}

void writetypes(int file)
{
    twexcompilerstate &s = state();
    int n = s.types ? zu_xarray_getnbcell(s.types.get()) : 0;
    int first = from(s.nbtypebefore, n);
    zu_filechunck_openwrite(file, "TYPE");
    zu_filechunck_writeint32(file, n - first);
    for (int i = first; i < n; i++) {
        const twextype *t = static_cast<twextype *>(zu_xarray_getcell(s.types.get(), i, 0));
        zu_txarray *members = t->member.get();
        int nm = members != nullptr ? zu_xarray_getnbcell(members) : 0;
        writetext(file, nameof(s.typesname, i));
        zu_filechunck_writeint32(file, t->size);
        zu_filechunck_writeint32(file, nm);
        for (int k = 0; k < nm; k++) {
            const twexmember *m = static_cast<twexmember *>(zu_xarray_getcell(members, k, 0));
            writetext(file, nameof(s.membername, m->nameindex));
            zu_filechunck_writeint32(file, m->type);
            zu_filechunck_writeint32(file, m->size);
            zu_filechunck_writeint32(file, m->offset);
        }
    }
    zu_filechunck_close(file);
}

void writeclasslists(int file)
{
    twexcompilerstate &s = state();
    int n = count(s.classtypeprefix);
    int first = from(s.nbclasstypeprefixbefore, n);
    zu_filechunck_openwrite(file, "CLST");
    zu_filechunck_writeint32(file, n - first);
    for (int i = first; i < n; i++) {
        writetext(file, nameof(s.classtypeprefix, i));
        writetext(file, nameof(s.classtypetypename, i));
    }
    zu_filechunck_close(file);
    n = count(s.classtypename);
    first = from(s.nbclasstypenamebefore, n);
    zu_filechunck_openwrite(file, "CLSL");
    zu_filechunck_writeint32(file, n - first);
    for (int i = first; i < n; i++) {
        writetext(file, nameof(s.classtypename, i));
        zu_filechunck_writeint32(file, zu_stringarray_getuservalue(s.classtypename.get(), i));
    }
    zu_filechunck_close(file);
}

// Reading ----------------------------------------------------------------

// One open child chunk: the bytes not read yet.
struct treader {
    int file;
    int left;
};

bool take(treader &r, void *destination, int n)
{
    if (n < 0 || n > r.left) {
        r.left = 0;
        return false;
    }
    if (n > 0 && zu_filechunck_read(r.file, destination, n) != n) {
        r.left = 0;
        return false;
    }
    r.left -= n;
    return true;
}

bool takeint(treader &r, int32_t *value)
{
    *value = 0;
    if (!take(r, value, 4)) return false;
    zu_sys_invertdata(value, 4);
    return true;
}

// A text: its length counts the zero and is at most 512; the zero ends it
// whatever the last byte held.
bool taketext(treader &r, char *text)
{
    int32_t n = 0;
    text[0] = 0;
    if (!takeint(r, &n) || n < 1 || n > ZU_STRSIZE || !take(r, text, n)) {
        text[0] = 0;
        return false;
    }
    text[n - 1] = 0;
    return true;
}

// A count of records of at least size bytes each that the chunk can hold.
bool takecount(treader &r, int32_t *n, int size) { return takeint(r, n) && *n >= 0 && (int64_t)*n * size <= r.left; }

// Opens the child of the WPCH chunk; false when it is missing or its size
// runs past the outer chunk.
bool openchild(treader &r, int limit, const char *tag)
{
    int start = zu_filechunck_openread(r.file, limit, tag, 0);
    if (start < 0) return false;
    int end = zu_filechunck_getcurrentend(r.file);
    if (end < start + 8 || end > limit) {
        zu_filechunck_close(r.file);
        r.left = -1;
        return false;
    }
    zu_filechunck_seek(r.file, start + 8, 0);
    r.left = end - start - 8;
    return true;
}

char *copytext(const char *text)
{
    size_t n = strnlen(text, ZU_STRSIZE - 1);
    char *copy = static_cast<char *>(zu_mem_alloc((int)n + 1));
    memcpy(copy, text, n);
    copy[n] = 0;
    return copy;
}

bool readdefines(treader &r)
{
    twexcompilerstate &s = state();
    int32_t n = 0;
    if (!takecount(r, &n, 10)) return false;
    tstr name, value;
    for (int i = 0; i < n; i++) {
        if (!taketext(r, name) || !taketext(r, value)) return false;
        zu_stringarray_insertstring(texttable(s.definename), name);
        char *cell = static_cast<char *>(zu_xarray_insertcellend(cells(s.definevalue, ZU_STRSIZE)));
        zu_str_copy(cell, value);
    }
    return true;
}

bool readtemplates(treader &r)
{
    twexcompilerstate &s = state();
    int32_t n = 0;
    if (!takecount(r, &n, 18)) return false;
    tstr name, header, text;
    for (int i = 0; i < n; i++) {
        int32_t nbparameter = 0, nbline = 0;
        if (!taketext(r, name) || !taketext(r, header) || !takeint(r, &nbparameter) || !takecount(r, &nbline, 5))
            return false;
        twextemplate *t = zu_array_insertp32(s.nbtemplate, s.templates, s.nbtemplate);
        memset(t, 0, sizeof *t);
        zu_p32set(t->header, copytext(header));
        t->nbparameter = nbparameter;
        zu_stringarray_insertstring(texttable(s.templatename), name);
        for (int k = 0; k < nbline; k++) {
            if (!taketext(r, text)) return false;
            twextemplate &tt = s.templates[s.nbtemplate - 1];
            zu_p32set(*zu_array_insertp32(tt.nbline, tt.line, tt.nbline), copytext(text));
        }
    }
    return true;
}

// A table of names, each with its value (constants, the class list).
bool readvalues(treader &r, zu_p32<zu_tstringarray> &table)
{
    int32_t n = 0;
    if (!takecount(r, &n, 9)) return false;
    tstr name;
    for (int i = 0; i < n; i++) {
        int32_t value = 0;
        if (!taketext(r, name) || !takeint(r, &value)) return false;
        int k = zu_stringarray_insertstring(texttable(table), name);
        zu_stringarray_setuservalue(table.get(), k, value);
    }
    return true;
}

bool readfunctions(treader &r)
{
    twexcompilerstate &s = state();
    int32_t n = 0;
    if (!takecount(r, &n, 18)) return false;
    tstr name, line;
    for (int i = 0; i < n; i++) {
        int32_t kind = 0, nbparameter = 0;
        if (!takeint(r, &kind) || !taketext(r, name) || !taketext(r, line) || !takecount(r, &nbparameter, 8))
            return false;
        twexfunction *f = zu_array_insertp32(s.nbfunction, s.function, s.nbfunction);
        memset(f, 0, sizeof *f);
        f->callkind = kind;
        zu_p32set(f->line, copytext(line));
        zu_stringarray_insertstring(texttable(s.functionname), name);
        if (nbparameter > 0) {
            twexparameter *p = zu_array_insertp32(f->nbparameter, f->parameter, 0, nbparameter);
            for (int k = 0; k < nbparameter; k++)
                if (!takeint(r, &p[k].kind) || !takeint(r, &p[k].typeindex)) return false;
        }
    }
    return true;
}

bool readtypes(treader &r, int version)
{
    twexcompilerstate &s = state();
    int32_t n = 0;
    if (!takecount(r, &n, 13)) return false;
    tstr name, text;
    for (int i = 0; i < n; i++) {
        int32_t size = 0, extra = 0, nbmember = 0;
        if (!taketext(r, name) || !takeint(r, &size)) return false;
        if (version <= TYPEEXTRAVERSION && !takeint(r, &extra)) return false;
        if (!takecount(r, &nbmember, 17)) return false;
        zu_txarray *types = cells(s.types, (int)sizeof(twextype));
        int index = zu_xarray_getnbcell(types);
        zu_stringarray_insertstring(texttable(s.typesname), name);
        snprintf(text, sizeof text, "sizeof::%.480s", name);
        zu_stringarray_insertstring(texttable(s.typesizename), text);
        twextype *t = static_cast<twextype *>(zu_xarray_insertcellend(types));
        t->size = size;
        zu_p32set(t->member, zu_xarray_newarray((int)sizeof(twexmember)));
        for (int k = 0; k < nbmember; k++) {
            twexmember m{};
            if (!taketext(r, name)) return false;
            if (version <= MEMBEREXTRAVERSION && !taketext(r, text)) return false;
            if (!takeint(r, &m.type) || !takeint(r, &m.size) || !takeint(r, &m.offset)) return false;
            zu_tstringarray *names = texttable(s.membername);
            m.nameindex = zu_stringarray_insertstring(names, name);
            zu_stringarray_setuservalue(names, m.nameindex, index);
            zu_stringarray_setuserid(names, m.nameindex, k);
            twextype *tt = static_cast<twextype *>(zu_xarray_getcell(types, index, 0));
            *static_cast<twexmember *>(zu_xarray_insertcellend(tt->member.get())) = m;
        }
    }
    return true;
}

bool readpairs(treader &r)
{
    twexcompilerstate &s = state();
    int32_t n = 0;
    if (!takecount(r, &n, 10)) return false;
    tstr prefix, type;
    for (int i = 0; i < n; i++) {
        if (!taketext(r, prefix) || !taketext(r, type)) return false;
        zu_stringarray_insertstring(texttable(s.classtypeprefix), prefix);
        zu_stringarray_insertstring(texttable(s.classtypetypename), type);
    }
    return true;
}

// Reads one child with its reader; a missing child is skipped, a damaged
// one (or one that runs past the outer chunk) fails the file.
template <typename F> bool child(int file, int limit, const char *tag, F read)
{
    treader r{file, 0};
    if (!openchild(r, limit, tag)) return r.left >= 0;
    bool ok = read(r);
    zu_filechunck_close(file);
    return ok;
}

// Every child of the outer chunk lies inside it: a child whose size runs
// past it would be taken for a missing one.
bool childrenhold(int file, int start, int end)
{
    for (int at = start + 8; at < end;) {
        if (end - at < 8) return false;
        uint8_t header[8];
        zu_file_seek(file, at, 0);
        if (zu_file_read(file, header, 8) != 8) return false;
        int32_t size = (int32_t)((uint32_t)header[4] | (uint32_t)header[5] << 8 | (uint32_t)header[6] << 16 |
                                 (uint32_t)header[7] << 24);
        if (size < 8 || size > end - at) return false;
        at += size;
    }
    return true;
}

int readheader(int file, int size)
{
    int start = zu_filechunck_openread(file, size, "WPCH", 0);
    if (start < 0) return 0;
    int end = zu_filechunck_getcurrentend(file);
    if (end > size || !childrenhold(file, start, end)) {
        zu_filechunck_close(file);
        return 0;
    }
    int32_t version = 0;
    bool ok = child(file, end, "VERS", [&](treader &r) { return takeint(r, &version); });
    if (ok && version <= REFUSEDVERSION) {
        zu_wex_error("Internal error", "zu_wex_loadprecompiledheader() error: wrong version found", 0);
        zu_filechunck_close(file);
        return 0;
    }
    ok = ok && child(file, end, "DEFI", readdefines);
    ok = ok && child(file, end, "TMPL", readtemplates);
    ok = ok && child(file, end, "CONS", [](treader &r) { return readvalues(r, state().constantname); });
    ok = ok && child(file, end, "FUNC", readfunctions);
    ok = ok && child(file, end, "TYPE", [&](treader &r) { return readtypes(r, version); });
    if (version >= CLSTVERSION) ok = ok && child(file, end, "CLST", readpairs);
    ok = ok && child(file, end, "CLSL", [](treader &r) { return readvalues(r, state().classtypename); });
    zu_filechunck_close(file);
    return ok ? 1 : 0;
}

// The declarations of a header read into an empty working state, kept in
// the program's own memory (the engine's heaps end with the driver): a
// later load of the same bytes into an empty state lays them down again
// with block copies instead of reading and hashing every name again. The
// project build loads the standard header before every unit it compiles.

// A hashed table as its cells, texts, buckets and index.
struct ttablecopy {
    bool present = false;
    int32_t flags = 0, indexbits = 0, indexused = 0, unindexable = 0;
    std::vector<tstringarrayentry> entry;
    std::vector<char> text;
    std::vector<int32_t> bucket;
    std::vector<tstringarrayslot> index;
};

struct ttemplatecopy {
    std::string header;
    int32_t nbparameter;
    std::vector<std::string> line;
};

struct ttypecopy {
    int32_t size;
    std::vector<twexmember> member;
};

struct theadercopy {
    bool valid = false;
    std::vector<uint8_t> bytes; // the header file it was read from
    const void *sameas = nullptr; // bytes found equal to them
    ttablecopy definename, constantname, templatename, functionname, typesname, typesizename, membername,
        classtypeprefix, classtypetypename, classtypename;
    bool definevalues = false;
    // The value texts one after the other, each with its zero: a value
    // cell is ZU_STRSIZE bytes, but only its text is ever read.
    std::vector<char> definevalue;
    int nbdefinevalue = 0;
    std::vector<ttemplatecopy> templates;
    // The functions as laid, their line and parameter words holding offsets
    // into the two images their blocks are made from.
    std::vector<twexfunction> functions;
    std::vector<char> functionlines;
    std::vector<twexparameter> functionparameters;
    bool types = false;
    std::vector<ttypecopy> type;
};
theadercopy headercopy;
// Counts the headers kept: blocks made from an earlier one are stale.
uint64_t keptheader = 0;

// The kept header's function names, found where they lie in its copy: a
// compilation that lays the header copies none of its thousands of names
// (their entries, texts and index were a third of a megabyte). Slots of an
// open-addressed set hold the first entry of each distinct text, as the
// table's own chains would find it.
struct tsharednames {
    uint64_t made = 0; // the kept header it was made from
    std::vector<int32_t> slot;
    bool label = false; // a name holds "label@"
    int laid = 0;       // names standing in front of the state's table
} sharednames;

// Memory files of the name: with one, the bytes it holds are what opening
// the name reads.
int memoryfiles(const char *name)
{
    int n = 0;
    for (int i = 0; i < ptr_tfileglobal.nbfilememory; i++)
        if (zu_str_cmpcase(ptr_tfileglobal.filememory[i].name, name) == 0) n++;
    return n;
}

bool tableempty(zu_p32<zu_tstringarray> &t) { return !t || zu_stringarray_getnbstring(t.get()) == 0; }

// Nothing declared yet: what a header reads would be all the state holds.
bool stateempty()
{
    twexcompilerstate &s = state();
    return tableempty(s.definename) && (!s.definevalue || zu_xarray_getnbcell(s.definevalue.get()) == 0) &&
           tableempty(s.constantname) && s.nbtemplate == 0 && tableempty(s.templatename) && s.nbfunction == 0 &&
           tableempty(s.functionname) && (!s.types || zu_xarray_getnbcell(s.types.get()) == 0) &&
           tableempty(s.typesname) && tableempty(s.typesizename) && tableempty(s.membername) &&
           tableempty(s.classtypeprefix) && tableempty(s.classtypetypename) && tableempty(s.classtypename);
}

// A fast array's cells as one block; false for another kind.
template <typename T> bool keepcells(zu_txarray *x, std::vector<T> &out)
{
    out.clear();
    if (x == nullptr) return true;
    if (x->type != zu_xarray_typefastarray && x->type != zu_xarray_typearray) return false;
    if (x->size != (int)sizeof(T)) return false;
    int n = zu_xarray_getnbcell(x);
    const T *cells = static_cast<const T *>(zu_xarray_getptrcell(x));
    if (n > 0) out.assign(cells, cells + n);
    return true;
}

bool keeptable(zu_p32<zu_tstringarray> &p, ttablecopy &c)
{
    c = ttablecopy{};
    zu_tstringarray *t = p.get();
    if (t == nullptr) return true;
    if ((t->flags & ZU_STRINGARRAY_LISTMODE) != 0 || t->bucket == nullptr) return false;
    c.present = true;
    c.flags = t->flags;
    c.indexbits = t->indexbits;
    c.indexused = t->indexused;
    c.unindexable = t->unindexable;
    if (!keepcells(t->entry, c.entry) || !keepcells(t->text, c.text)) return false;
    c.bucket.assign(t->bucket, t->bucket + ZU_STRINGARRAY_NBBUCKET);
    if (t->index != nullptr) c.index.assign(t->index, t->index + ((size_t)1 << t->indexbits));
    return true;
}

// n cells appended to an empty array from a copy.
void fillcells(zu_txarray *x, const void *cells, int n)
{
    if (n <= 0) return;
    void *first = zu_xarray_insertblockuncleared(x, 0, n);
    if (first != nullptr) memcpy(first, cells, (size_t)n * (size_t)x->size);
}

void laytable(zu_p32<zu_tstringarray> &p, const ttablecopy &c)
{
    if (!c.present) return;
    zu_tstringarray *t = p.get();
    if (t == nullptr) {
        // Made as zu_stringarray_new makes it, its buckets copied straight
        // from the kept ones rather than cleared first.
        t = static_cast<zu_tstringarray *>(zu_mem_clearalloc((int)sizeof(zu_tstringarray)));
        t->entry = zu_xarray_newfastarray((int)sizeof(tstringarrayentry));
        t->text = zu_xarray_newfastarray(1);
        t->bucket = static_cast<int32_t *>(zu_mem_alloc((int)sizeof(int32_t) * ZU_STRINGARRAY_NBBUCKET));
        zu_p32set(p, t);
    }
    t->flags = c.flags;
    fillcells(t->entry, c.entry.data(), (int)c.entry.size());
    fillcells(t->text, c.text.data(), (int)c.text.size());
    memcpy(t->bucket, c.bucket.data(), sizeof(int32_t) * ZU_STRINGARRAY_NBBUCKET);
    if (!c.index.empty()) {
        t->index = static_cast<tstringarrayslot *>(zu_mem_alloc((int)(c.index.size() * sizeof(tstringarrayslot))));
        memcpy(t->index, c.index.data(), c.index.size() * sizeof(tstringarrayslot));
    }
    t->indexbits = t->index != nullptr ? c.indexbits : 0;
    t->indexused = t->index != nullptr ? c.indexused : 0;
    t->unindexable = c.unindexable;
}

// What the header read into the empty state, kept with its bytes.
void keepheader(const uint8_t *bytes, int size)
{
    twexcompilerstate &s = state();
    theadercopy &h = headercopy;
    h = theadercopy{};
    bool ok = keeptable(s.definename, h.definename) && keeptable(s.constantname, h.constantname) &&
              keeptable(s.templatename, h.templatename) && keeptable(s.functionname, h.functionname) &&
              keeptable(s.typesname, h.typesname) && keeptable(s.typesizename, h.typesizename) &&
              keeptable(s.membername, h.membername) && keeptable(s.classtypeprefix, h.classtypeprefix) &&
              keeptable(s.classtypetypename, h.classtypetypename) && keeptable(s.classtypename, h.classtypename);
    h.definevalues = (bool)s.definevalue;
    if (ok && s.definevalue) {
        zu_txarray *x = s.definevalue.get();
        ok = x->size == ZU_STRSIZE && (x->type == zu_xarray_typefastarray || x->type == zu_xarray_typearray);
        int n = zu_xarray_getnbcell(x);
        if (ok && n > 0) {
            const char *cells = static_cast<const char *>(zu_xarray_getptrcell(x));
            for (int i = 0; i < n; i++) {
                const char *value = cells + (size_t)i * ZU_STRSIZE;
                h.definevalue.insert(h.definevalue.end(), value, value + strnlen(value, ZU_STRSIZE - 1));
                h.definevalue.push_back(0);
            }
            h.nbdefinevalue = n;
        }
    }
    for (int i = 0; ok && i < s.nbtemplate; i++) {
        const twextemplate &t = s.templates[i];
        ttemplatecopy c{t.header ? t.header.get() : "", t.nbparameter, {}};
        for (int k = 0; k < t.nbline; k++)
            c.line.emplace_back(t.line[k] ? t.line[k].get() : "");
        ok = (bool)t.header;
        h.templates.push_back(std::move(c));
    }
    for (int i = 0; ok && i < s.nbfunction; i++) {
        const twexfunction &f = s.function[i];
        ok = (bool)f.line && f.nbparameter >= 0 && h.functionlines.size() < INT32_MAX / 2 &&
             h.functionparameters.size() < INT32_MAX / 16;
        if (!ok) break;
        twexfunction c = f;
        const char *line = f.line.get();
        c.line.address = (uint32_t)h.functionlines.size();
        h.functionlines.insert(h.functionlines.end(), line, line + strlen(line) + 1);
        c.parameter.address = (uint32_t)h.functionparameters.size();
        if (f.nbparameter > 0)
            h.functionparameters.insert(h.functionparameters.end(), f.parameter.get(), f.parameter.get() + f.nbparameter);
        h.functions.push_back(c);
    }
    h.types = (bool)s.types;
    int nt = s.types ? zu_xarray_getnbcell(s.types.get()) : 0;
    for (int i = 0; ok && i < nt; i++) {
        const twextype *t = static_cast<twextype *>(zu_xarray_getcell(s.types.get(), i, 0));
        ttypecopy c{t->size, {}};
        ok = keepcells(t->member.get(), c.member);
        h.type.push_back(std::move(c));
    }
    if (!ok) {
        h = theadercopy{};
        return;
    }
    h.bytes.assign(bytes, bytes + size);
    h.valid = true;
    sharednames.laid = 0;
    keptheader++;
}

// The two blocks the laid functions' lines and parameters share, made
// from the kept header once in the driver's low memory (outside the
// engine's heaps, which end with the driver): the functions of a header
// are never changed by a unit, so every compilation that lays it points at
// the same read-only blocks instead of copying them.
struct theaderblocks {
    uint8_t *map = nullptr;
    char *lines = nullptr;
    size_t linesize = 0;
    twexparameter *parameters = nullptr;
    size_t nbparameter = 0;
    uint64_t made = 0;                // the kept header they were made from
    std::vector<twexfunction> record; // the functions, pointing into them
    int nbfunction = 0; // the first functions of the state, laid in them
} headerblocks;

bool inside(const void *p, const void *block, size_t size)
{
    auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(block);
    return block != nullptr && a >= b && a < b + size;
}

char *copyof(const char *text)
{
    size_t n = strlen(text);
    char *copy = static_cast<char *>(zu_mem_alloc((int)n + 1));
    memcpy(copy, text, n + 1);
    return copy;
}

char *copyof(const std::string &text) { return copyof(text.c_str()); }

void freeheaderblocks()
{
    theaderblocks &b = headerblocks;
    if (b.map != nullptr) zu_driver_memdealloc(b.map);
    b = theaderblocks{};
}

// The blocks of the kept header's functions, made when missing or made from
// another header; false when no memory is left for them.
bool makeheaderblocks(const theadercopy &h)
{
    theaderblocks &b = headerblocks;
    if (b.map != nullptr && b.made == keptheader) return true;
    // Only an empty state lays a header: no function points into old ones.
    freeheaderblocks();
    size_t linesize = h.functionlines.size(), nbparameter = h.functionparameters.size();
    size_t at = (linesize + alignof(twexparameter) - 1) / alignof(twexparameter) * alignof(twexparameter);
    size_t size = at + nbparameter * sizeof(twexparameter);
    b.map = static_cast<uint8_t *>(zu_driver_memalloc((uint32_t)size));
    if (b.map == nullptr) return false;
    b.lines = reinterpret_cast<char *>(b.map);
    b.linesize = linesize;
    b.parameters = nbparameter > 0 ? reinterpret_cast<twexparameter *>(b.map + at) : nullptr;
    b.nbparameter = nbparameter;
    memcpy(b.lines, h.functionlines.data(), linesize);
    if (nbparameter > 0) memcpy(b.parameters, h.functionparameters.data(), nbparameter * sizeof(twexparameter));
    uint32_t lines = zu_addr32(b.lines), parameters = nbparameter > 0 ? zu_addr32(b.parameters) : 0;
    b.record = h.functions;
    for (twexfunction &f : b.record) {
        f.line.address += lines;
        f.parameter.address =
            f.nbparameter > 0 ? parameters + f.parameter.address * (uint32_t)sizeof(twexparameter) : 0;
    }
    b.made = keptheader;
    return true;
}


bool foldedequal(const char *a, const char *b)
{
    for (;; a++, b++) {
        int x = (uint8_t)*a, y = (uint8_t)*b;
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
        if (x == 0) return true;
    }
}

bool holdslabel(const char *text)
{
    for (const char *p = text; *p != 0; p++)
        if ((*p == 'l' || *p == 'L') && strncasecmp(p, "label@", 6) == 0) return true;
    return false;
}

int sharedfind(const tsharednames &n, const ttablecopy &c, const char *name, uint32_t hash)
{
    size_t mask = n.slot.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        int32_t e = n.slot[i];
        if (e < 0) return -1;
        const tstringarrayentry &entry = c.entry[(size_t)e];
        if (entry.hash == hash && foldedequal(c.text.data() + entry.offset, name)) return e;
    }
}

// The set of the kept header's names, made when missing or made from
// another header; false when its table cannot be looked up this way (the
// names are then laid as a table of the state).
bool makesharednames(const theadercopy &h)
{
    tsharednames &n = sharednames;
    const ttablecopy &c = h.functionname;
    if (n.made == keptheader && !n.slot.empty()) return true;
    n = tsharednames{};
    if (!c.present || (c.flags & ZU_STRINGARRAY_LISTMODE) != 0 || c.unindexable != 0 || c.entry.empty() ||
        c.entry.size() != h.functions.size() || c.text.empty() || c.text.back() != 0)
        return false;
    for (const tstringarrayentry &e : c.entry)
        if (e.offset < 0 || (size_t)e.offset >= c.text.size()) return false;
    size_t size = 16;
    while (size < c.entry.size() * 2)
        size *= 2;
    n.slot.assign(size, -1);
    for (size_t k = 0; k < c.entry.size(); k++) {
        const char *text = c.text.data() + c.entry[k].offset;
        if (sharedfind(n, c, text, c.entry[k].hash) >= 0) continue;
        size_t mask = size - 1, i = c.entry[k].hash & mask;
        while (n.slot[i] >= 0)
            i = (i + 1) & mask;
        n.slot[i] = (int32_t)k;
        n.label = n.label || holdslabel(text);
    }
    n.made = keptheader;
    return true;
}

// The kept declarations laid into the empty state, as reading the header
// again would leave it.
void layheader()
{
    twexcompilerstate &s = state();
    const theadercopy &h = headercopy;
    laytable(s.definename, h.definename);
    if (h.definevalues) {
        zu_txarray *values = cells(s.definevalue, ZU_STRSIZE);
        char *cell = h.nbdefinevalue > 0
                         ? static_cast<char *>(zu_xarray_insertblockuncleared(values, 0, h.nbdefinevalue))
                         : nullptr;
        // Each cell gets its text and zero; the rest of it is never read.
        for (const char *value = h.definevalue.data(); cell != nullptr && value < h.definevalue.data() + h.definevalue.size();
             cell += ZU_STRSIZE) {
            size_t n = strlen(value) + 1;
            memcpy(cell, value, n);
            value += n;
        }
    }
    laytable(s.templatename, h.templatename);
    if (!h.templates.empty()) {
        twextemplate *t = zu_array_insertp32(s.nbtemplate, s.templates, 0, (int)h.templates.size());
        for (const ttemplatecopy &c : h.templates) {
            memset(t, 0, sizeof *t);
            zu_p32set(t->header, copyof(c.header));
            t->nbparameter = c.nbparameter;
            if (!c.line.empty()) {
                zu_p32<char> *lines = zu_array_insertp32(t->nbline, t->line, 0, (int)c.line.size());
                for (const std::string &l : c.line)
                    zu_p32set(*lines++, copyof(l));
            }
            t++;
        }
    }
    laytable(s.constantname, h.constantname);
    bool shared = false;
    if (!h.functions.empty()) {
        int n = (int)h.functions.size();
        // Every record is written below: the cells need no clearing first.
        void *block = s.function.get();
        twexfunction *f = static_cast<twexfunction *>(zu_array_insertblockuncleareddebug(
            &s.nbfunction, &block, (int)sizeof(twexfunction), 0, n, __FILE__, __LINE__));
        s.function.address = zu_addr32(block);
        theaderblocks &b = headerblocks;
        if (f == nullptr) {
            // No room: the state keeps no function.
        } else if (makeheaderblocks(h)) {
            memcpy(f, b.record.data(), (size_t)n * sizeof(twexfunction));
            b.nbfunction = n;
            shared = makesharednames(h);
        } else {
            for (int i = 0; i < n; i++) {
                const twexfunction &c = h.functions[i];
                f[i] = c;
                zu_p32set(f[i].line, copyof(h.functionlines.data() + c.line.address));
                f[i].parameter.address = 0;
                f[i].nbparameter = 0;
                if (c.nbparameter > 0)
                    memcpy(zu_array_insertp32(f[i].nbparameter, f[i].parameter, 0, c.nbparameter),
                           h.functionparameters.data() + c.parameter.address,
                           (size_t)c.nbparameter * sizeof(twexparameter));
            }
        }
    }
    if (shared) {
        texttable(s.functionname);
        sharednames.laid = (int)h.functions.size();
    } else {
        laytable(s.functionname, h.functionname);
    }
    if (h.types) cells(s.types, (int)sizeof(twextype));
    if (!h.type.empty()) {
        // The cells in one block, each written whole.
        zu_txarray *types = s.types.get();
        int first = zu_xarray_getnbcell(types);
        if (zu_xarray_insertblockuncleared(types, first, (int)h.type.size()) != nullptr)
            for (size_t i = 0; i < h.type.size(); i++) {
                twextype *t = static_cast<twextype *>(zu_xarray_getcell(types, first + (int)i, 0));
                t->size = h.type[i].size;
                // A type without members (every handle type of the standard
                // header) gets no array: each reader takes a missing one for
                // an empty one, and a unit cannot add members to a type it
                // did not declare.
                t->member.address = 0;
                if (h.type[i].member.empty()) continue;
                zu_p32set(t->member, zu_xarray_newarray((int)sizeof(twexmember)));
                fillcells(t->member.get(), h.type[i].member.data(), (int)h.type[i].member.size());
            }
    }
    laytable(s.typesname, h.typesname);
    laytable(s.typesizename, h.typesizename);
    laytable(s.membername, h.membername);
    laytable(s.classtypeprefix, h.classtypeprefix);
    laytable(s.classtypetypename, h.classtypetypename);
    laytable(s.classtypename, h.classtypename);
}

} // namespace

bool zu_wex_compileheaderblock(const void *p)
{
    const theaderblocks &b = headerblocks;
    return inside(p, b.lines, b.linesize) || inside(p, b.parameters, b.nbparameter * sizeof(twexparameter));
}

int zu_wex_compileheaderfunctions(void) { return headerblocks.nbfunction; }

namespace {
ttablecopy keptables[ZU_WEX_NBKEPTTABLE];
}

bool zu_wex_compilelaytable(int which, zu_p32<zu_tstringarray> &table)
{
    if (which < 0 || which >= ZU_WEX_NBKEPTTABLE || !keptables[which].present) return false;
    if (table && zu_stringarray_getnbstring(table.get()) != 0) return false;
    // An emptied table may still hold the texts of its removed entries.
    if (table) {
        zu_stringarray_free(table.get());
        table.address = 0;
    }
    laytable(table, keptables[which]);
    return true;
}

void zu_wex_compilekeeptable(int which, zu_p32<zu_tstringarray> &table)
{
    if (which >= 0 && which < ZU_WEX_NBKEPTTABLE && !keeptable(table, keptables[which]))
        keptables[which] = ttablecopy{};
}

bool zu_wex_compilelaykeptheader(const void *bytes, int size)
{
    theadercopy &h = headercopy;
    if (!h.valid || bytes == nullptr || h.bytes.size() != (size_t)size || !stateempty()) return false;
    // Compared once: the caller's bytes stay as they are where they are.
    if (bytes != h.sameas) {
        if (memcmp(h.bytes.data(), bytes, (size_t)size) != 0) return false;
        h.sameas = bytes;
    }
    layheader();
    zu_wex_compiledeclared();
    return true;
}

void zu_wex_compilereleaseheaderblocks(void)
{
    headerblocks.nbfunction = 0;
    sharednames.laid = 0;
}

int zu_wex_compilesharedfunctions(void)
{
    // A state that no longer holds the laid functions stands on its own.
    int laid = sharednames.laid;
    return laid <= state().nbfunction ? laid : 0;
}

int zu_wex_compilefindfunction(const char *name, uint32_t hash)
{
    // Names are read into tstr: no longer text needs cutting first.
    if (name == nullptr) return -1;
    int laid = zu_wex_compilesharedfunctions();
    if (laid > 0) {
        int i = sharedfind(sharednames, headercopy.functionname, name, hash);
        if (i >= 0) return i;
    }
    int i = zu_stringarray_gethashedstringindex(state().functionname.get(), name, hash);
    return i < 0 ? -1 : laid + i;
}

const char *zu_wex_compilefunctionname(int i)
{
    int laid = zu_wex_compilesharedfunctions();
    if (i < 0) return nullptr;
    if (i < laid) return headercopy.functionname.text.data() + headercopy.functionname.entry[(size_t)i].offset;
    return zu_stringarray_getstring(state().functionname.get(), i - laid);
}

bool zu_wex_compilesharedfunctionlabel(void) { return zu_wex_compilesharedfunctions() > 0 && sharednames.label; }

int zu_wex_saveprecompiledheader(const char *filename)
{
    // A save that did not land gives 0 (the old file stays), so that the
    // build step that asked for it counts the error.
    int file = zu_file_safeopen(filename);
    if (file < 0) return 0;
    zu_filechunck_openwrite(file, "WPCH");
    zu_filechunck_openwrite(file, "VERS");
    zu_filechunck_writeint32(file, zu_velkoran_getversion());
    zu_filechunck_close(file);
    writedefines(file);
    writetemplates(file);
    writeconstants(file);
    writefunctions(file);
    writetypes(file);
    writeclasslists(file);
    zu_filechunck_close(file);
    return zu_file_safeclose(file, 1) == 0 ? 1 : 0;
}

int zu_wex_loadprecompiledheader(const char *filename)
{
    if (filename == nullptr) return 0;
    // A header in memory read into an empty state is kept; the same bytes
    // read into an empty state again are laid down from what was kept.
    void *bytes = nullptr;
    int held = 0;
    zu_filememory_getbuffer(filename, &bytes, &held);
    bool keep = bytes != nullptr && held > 0 && memoryfiles(filename) == 1 && stateempty();
    const theadercopy &h = headercopy;
    if (keep && h.valid && h.bytes.size() == (size_t)held && memcmp(h.bytes.data(), bytes, (size_t)held) == 0) {
        layheader();
        zu_wex_compiledeclared();
        return 1;
    }
    int size = 0;
    int file = zu_file_openwhole(filename, &size);
    if (file < 0) return 0;
    int result = readheader(file, size);
    zu_file_close(file);
    if (keep && result == 1 && size == held) keepheader(static_cast<const uint8_t *>(bytes), held);
    // What it declared makes the names answered so far stale.
    zu_wex_compiledeclared();
    return result;
}
