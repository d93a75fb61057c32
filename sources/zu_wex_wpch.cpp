// Velkoran Zu script language: precompiled headers ("wph" files). A WPCH
// chunk holds the declarations a precompile pass added to the compiler's
// working state (defines, templates, constants, declared functions, types,
// class-type pairs and class-type names); reading one appends them to the
// working state again. Every length and count read is checked against the
// chunk that holds it before anything is copied or allocated.
#include "zu_wex.h"
#include "zu_wex_text.h"

#include "zu_array.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_stringarray.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_xarray.h"

#include <cstdio>
#include <cstring>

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
        writetext(file, nameof(s.functionname, i));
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

} // namespace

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
    int size = 0;
    int file = zu_file_openwhole(filename, &size);
    if (file < 0) return 0;
    int result = readheader(file, size);
    zu_file_close(file);
    // What it declared makes the names answered so far stale.
    zu_wex_compiledeclared();
    return result;
}
