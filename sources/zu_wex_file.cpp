// Velkoran Zu script language: class files. A class is stored as a WEXX
// chunk; a "wxx" file is WEXX chunks back to back, a "wxz" file a packed
// "wxx", a "wxc" file a packed and scrambled one. Every count and size read
// is checked against the chunk that holds it before anything is allocated.
#include "zu_wex.h"

#include "zu_array.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_packfile.h"
#include "zu_settings.h"
#include "zu_str.h"
#include "zu_stringarray.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include <cstdio>
#include <cstring>

const char zu_wex_info[] = "Wex script language - Velkoran Zu compiled class";

namespace {

// Versions a class file may carry: the plain-name layout and after.
const int OLDESTVERSION = 6226;
// No sensible class needs deeper stacks; a larger stored size is damage.
const int MAXSTACK = 1 << 20;
// Packs inside packs are unpacked in turn, this deep at most.
const int MAXNESTING = 4;

tstr loaderkey = ZU_WEX_LOADERKEY;
int nesting = 0;

// Writing ----------------------------------------------------------------

// A class is laid out whole in memory and handed to the file in one
// write: chunk by chunk through the file, its many small writes grew a
// memory file step by step and cost more than laying the class out.

const char *nameof(zu_p32<zu_tstringarray> &table, int i)
{
    const char *name = zu_stringarray_getstring(table.get(), i);
    return name == nullptr ? "" : name;
}

// Its length with the terminator, the text and the terminator.
void putcstring(zu_tchunkwriter &out, const char *text)
{
    int size = (int)strnlen(text == nullptr ? "" : text, ZU_STRSIZE - 1);
    out.int32(size + 1);
    out.put(text, size);
    uint8_t zero = 0;
    out.put(&zero, 1);
}

// The words of an operand as stored. Addresses belong to the program that
// runs the class and are made again when it is linked: they are stored as
// 0, so equal classes give equal files.
void putoperand(zu_tchunkwriter &out, const twexoperand &op)
{
    int32_t i = op.intvalue;
    float f = op.floatvalue;
    uint32_t p = 0;
    switch (op.index) {
    case ZU_WEX_IMMINT:
    case ZU_WEX_IMMFLOAT:
    case ZU_WEX_IMMLONG:
        p = op.pointer;
        break;
    case ZU_WEX_IMMSTRING:
    case ZU_WEX_IMMTHIS:
    case -10:
    case -16:
        i = 0;
        f = 0.0f;
        break;
    case ZU_WEX_IMMCALL:
        i = -1;
        f = -1.0f;
        break;
    default:
        break;
    }
    // The seven words in one put: a class has tens of thousands of them.
    int32_t words[7] = {op.text, op.index, i, 0, (int32_t)p, op.access, op.offset};
    memcpy(&words[3], &f, 4);
    out.put(words, (int)sizeof words);
}

// Named offsets: per entry a counted string and an int.
void puttables(zu_tchunkwriter &out, const char *tag, int n, zu_p32<int32_t> &offsets, zu_p32<zu_tstringarray> &names)
{
    out.begin(tag);
    for (int i = 0; i < n; i++) {
        putcstring(out, nameof(names, i));
        out.int32(offsets[i]);
    }
    out.end();
}

void putbytes(zu_tchunkwriter &out, const char *tag, const void *bytes, int n)
{
    out.begin(tag);
    if (n > 0 && bytes != nullptr) out.put(bytes, n);
    out.end();
}

// Room for what the instructions and texts take, so that laying them out
// copies little.
int estimate(const zu_twex *c)
{
    int64_t n = 4096 + (int64_t)c->nbinstruction * 16 + (int64_t)c->nblabel * 24 + c->sizedatastring + c->sizedatabyte +
                (int64_t)c->nbdata * 4;
    for (int i = 0; i < c->nbinstruction; i++)
        n += (int64_t)c->instruction[i].nboperand * (int64_t)sizeof(twexoperand);
    return n > INT32_MAX / 2 ? INT32_MAX / 2 : (int)n;
}

// Every chunk of the class up to its source, in order.
void layclass(zu_twex *c, zu_tchunkwriter &out)
{
    twexcontainer &w = ptr_twexcontainer;
    out.reserve(estimate(c));
    out.intchunk("VERS", zu_velkoran_getversion());
    out.begin("CLAS");
    out.packedstring(c->name);
    out.end();
    out.intchunk("NSTK", w.sizestack);
    out.intchunk("NSTK", w.sizestackdata);

    out.intchunk("NLAB", c->nblabel);
    out.begin("LABE");
    for (int i = 0; i < c->nblabel; i++) {
        out.int32(c->label[i].address);
        putcstring(out, nameof(c->labelname, i));
        out.int32(c->label[i].line);
    }
    out.end();

    out.intchunk("NKWD", c->nbinstruction);
    out.begin("KYWD");
    for (int i = 0; i < c->nbinstruction; i++) {
        const twexinstruction &ins = c->instruction[i];
        const int32_t head[4] = {ins.line, ins.sourceline, ins.id, ins.nboperand};
        out.put(head, (int)sizeof head);
        for (int k = 0; k < ins.nboperand; k++)
            putoperand(out, ins.operand[k]);
    }
    out.end();

    out.begin("KYWT");
    if (c->operandtext) {
        zu_stringarray_savebytes(c->operandtext.get(), out);
    } else {
        zu_tstringarray *empty = zu_stringarray_new();
        zu_stringarray_savebytes(empty, out);
        zu_stringarray_free(empty);
    }
    out.end();

    out.intchunk("NTBS", c->nbtablestring);
    puttables(out, "TABS", c->nbtablestring, c->tablestring, c->tablestringname);
    out.intchunk("NDTS", c->sizedatastring);
    putbytes(out, "DATS", c->datastring.get(), c->sizedatastring);

    out.intchunk("NTAB", c->nbtable);
    puttables(out, "TABL", c->nbtable, c->table, c->tablename);
    out.intchunk("NDAT", c->nbdata);
    out.begin("DATA");
    for (int i = 0; i < c->nbdata; i++)
        out.int32((int32_t)c->data[2 * i]);
    out.end();

    out.intchunk("NTBB", c->nbtablebyte);
    puttables(out, "TABB", c->nbtablebyte, c->tablebyte, c->tablebytename);
    out.intchunk("NDTB", c->sizedatabyte);
    putbytes(out, "DATB", c->databyte.get(), c->sizedatabyte);

    out.intchunk("NVAR", c->nbvariable);
    out.begin("VARB");
    for (int i = 0; i < c->nbvariable; i++) {
        int v = c->variable[i];
        bool known = v >= 0 && v < w.nbvariable;
        int type = known ? w.variable[v].type : ZU_WEX_INT;
        putcstring(out, nameof(w.variablename, v));
        out.int32(type);
        if (type >= ZU_WEX_INT && type <= ZU_WEX_LONG) out.int32(known ? (int32_t)w.variable[v].value : 0);
    }
    out.end();
}

// A class without source in one write, its WEXX chunk included; its
// source chunk holds an empty document.
int writewhole(zu_twex *c, int file)
{
    zu_tchunkwriter out;
    out.begin("WEXX");
    layclass(c, out);
    out.begin("WSRC");
    out.begin("ETXT");
    out.end();
    out.end();
    putbytes(out, "INFO", zu_wex_info, (int)strlen(zu_wex_info));
    out.end();
    zu_filechunck_writebytes(file, out);
    return out.size;
}

// A class with source: its document writes its own chunks.
void writeclass(zu_twex *c, int file)
{
    {
        zu_tchunkwriter out;
        layclass(c, out);
        zu_filechunck_writebytes(file, out);
    }
    zu_filechunck_openwrite(file, "WSRC");
    zu_winbox_texteditorcrunch(c->source.get(), 2);
    zu_winbox_texteditorsavechunck(c->source.get(), file);
    zu_filechunck_close(file);

    zu_filechunck_openwrite(file, "INFO");
    zu_filechunck_write(file, zu_wex_info, (int)strlen(zu_wex_info));
    zu_filechunck_close(file);
}

// Reading ----------------------------------------------------------------

// One class being read: the file, its limit, and the first failure.
struct tclassreader {
    int file;
    int limit;
    int left; // bytes of the open child not read yet
    const char *failure;
    tstr message;
};

void fail(tclassreader &r, const char *tag, const char *what)
{
    if (r.failure != nullptr) return;
    snprintf(r.message, sizeof r.message, "zu_wex_loadchunck() error: [%s] %s", tag, what);
    r.failure = r.message;
}

// Opens a child of the WEXX chunk by tag and leaves the file on its data;
// false (and closed) when it is missing or lies about its size.
bool openchild(tclassreader &r, const char *tag, int offset = 0, int *next = nullptr)
{
    int start = zu_filechunck_openread(r.file, r.limit, tag, offset);
    if (start < 0) return false;
    int end = zu_filechunck_getcurrentend(r.file);
    if (end < start + 8 || end > r.limit) {
        int after = zu_filechunck_close(r.file);
        if (next != nullptr) *next = after;
        return false;
    }
    zu_filechunck_seek(r.file, start + 8, 0);
    r.left = end - start - 8;
    return true;
}

int closechild(tclassreader &r)
{
    r.left = 0;
    return zu_filechunck_close(r.file);
}

// Reads n bytes of the open child; false when it holds fewer.
bool take(tclassreader &r, void *destination, int n)
{
    if (n < 0 || n > r.left) {
        r.left = 0;
        return false;
    }
    if (n > 0) zu_filechunck_read(r.file, destination, n);
    r.left -= n;
    return zu_file_error == 0;
}

bool takeint(tclassreader &r, int32_t *value)
{
    *value = 0;
    if (!take(r, value, 4)) return false;
    zu_sys_invertdata(value, 4);
    return true;
}

bool takefloat(tclassreader &r, float *value)
{
    int32_t bits = 0;
    if (!takeint(r, &bits)) return false;
    memcpy(value, &bits, 4);
    return true;
}

// A counted string: its length counts the zero; a name never exceeds 512.
bool takecstring(tclassreader &r, char *text)
{
    int32_t n = 0;
    text[0] = 0;
    if (!takeint(r, &n) || n < 1 || n > ZU_STRSIZE || !take(r, text, n)) return false;
    text[n - 1] = 0;
    return true;
}

// A child holding one int: the value, false when missing or short.
bool readcount(tclassreader &r, const char *tag, int32_t *value, int offset = 0, int *next = nullptr)
{
    if (!openchild(r, tag, offset, next)) {
        fail(r, tag, "not found!");
        return false;
    }
    bool ok = takeint(r, value);
    int after = closechild(r);
    if (next != nullptr) *next = after;
    if (!ok) fail(r, tag, "damaged!");
    return ok;
}

// Opens the child that holds n records of at least size bytes each.
bool openrecords(tclassreader &r, const char *tag, int32_t n, int size)
{
    if (!openchild(r, tag)) {
        fail(r, tag, "not found!");
        return false;
    }
    if (n < 0 || (int64_t)n * size > r.left) {
        closechild(r);
        fail(r, tag, "damaged!");
        return false;
    }
    return true;
}

bool endrecords(tclassreader &r, const char *tag, bool ok)
{
    closechild(r);
    if (!ok) fail(r, tag, "damaged!");
    return ok;
}

zu_tstringarray *names(zu_p32<zu_tstringarray> &table)
{
    if (!table) zu_p32set(table, zu_stringarray_new());
    return table.get();
}

bool readlabels(tclassreader &r, zu_twex *c)
{
    int32_t n = 0;
    if (!readcount(r, "NLAB", &n) || !openrecords(r, "LABE", n, 13)) return false;
    bool ok = true;
    for (int i = 0; ok && i < n; i++) {
        tstr name;
        int32_t address = 0, line = 0;
        ok = takeint(r, &address) && takecstring(r, name) && takeint(r, &line);
        if (!ok) break;
        twexlabel *label = zu_array_insertp32(c->nblabel, c->label, c->nblabel);
        label->address = address;
        label->line = line;
        zu_stringarray_insertstring(names(c->labelname), name);
    }
    return endrecords(r, "LABE", ok);
}

bool readinstructions(tclassreader &r, zu_twex *c)
{
    int32_t n = 0;
    if (!readcount(r, "NKWD", &n) || !openrecords(r, "KYWD", n, 16)) return false;
    bool ok = true;
    if (n > 0) {
        zu_array_insertp32(c->nbinstruction, c->instruction, 0, n);
        memset(c->instruction.get(), 0, (size_t)n * sizeof(twexinstruction));
    }
    for (int i = 0; ok && i < n; i++) {
        twexinstruction &ins = c->instruction[i];
        int32_t count = 0;
        ok = takeint(r, &ins.line) && takeint(r, &ins.sourceline) && takeint(r, &ins.id) && takeint(r, &count) &&
             count >= 0 && (int64_t)count * (int64_t)sizeof(twexoperand) <= r.left;
        if (!ok || count == 0) continue;
        twexoperand *ops = static_cast<twexoperand *>(zu_mem_clearalloc(count * (int)sizeof(twexoperand)));
        zu_p32set(ins.operand, ops);
        ins.nboperand = count;
        for (int k = 0; ok && k < count; k++) {
            twexoperand &op = ops[k];
            int32_t pointer = 0;
            ok = takeint(r, &op.text) && takeint(r, &op.index) && takeint(r, &op.intvalue) &&
                 takefloat(r, &op.floatvalue) && takeint(r, &pointer) && takeint(r, &op.access) &&
                 takeint(r, &op.offset);
            op.pointer = (uint32_t)pointer;
        }
    }
    return endrecords(r, "KYWD", ok);
}

// The operand texts; a class file without them is still read.
void readtexts(tclassreader &r, zu_twex *c)
{
    if (!openchild(r, "KYWT")) return;
    zu_tstringarray *texts = zu_stringarray_loadchunck(r.file, r.limit, 0);
    closechild(r);
    if (texts != nullptr) zu_p32set(c->operandtext, texts);
}

// Named offsets into a data area.
bool readtables(tclassreader &r, const char *counttag, const char *tag, int32_t &nb, zu_p32<int32_t> &offsets,
                zu_p32<zu_tstringarray> &table)
{
    int32_t n = 0;
    if (!readcount(r, counttag, &n) || !openrecords(r, tag, n, 5 + 4)) return false;
    bool ok = true;
    for (int i = 0; ok && i < n; i++) {
        tstr name;
        int32_t offset = 0;
        ok = takecstring(r, name) && takeint(r, &offset);
        if (!ok) break;
        *zu_array_insertp32(nb, offsets, nb) = offset;
        zu_stringarray_insertstring(names(table), name);
    }
    return endrecords(r, tag, ok);
}

bool readbytes(tclassreader &r, const char *counttag, const char *tag, int32_t &size, zu_p32<uint8_t> &bytes)
{
    int32_t n = 0;
    if (!readcount(r, counttag, &n) || !openrecords(r, tag, n, 1)) return false;
    if (n > 0) zu_array_insertp32(size, bytes, 0, n);
    return endrecords(r, tag, take(r, bytes.get(), n));
}

bool readdata(tclassreader &r, zu_twex *c)
{
    int32_t n = 0;
    if (!readcount(r, "NDAT", &n) || !openrecords(r, "DATA", n, 4)) return false;
    bool ok = true;
    if (n > 0) {
        uint32_t *cells = static_cast<uint32_t *>(zu_mem_clearalloc(n * 8));
        zu_p32set(c->data, cells);
        c->nbdata = n;
        for (int i = 0; ok && i < n; i++)
            ok = takeint(r, reinterpret_cast<int32_t *>(&cells[2 * i]));
    }
    return endrecords(r, "DATA", ok);
}

bool readvariables(tclassreader &r, zu_twex *c)
{
    int32_t n = 0;
    if (!readcount(r, "NVAR", &n) || !openrecords(r, "VARB", n, 5 + 4)) return false;
    twexcontainer &w = ptr_twexcontainer;
    bool ok = true;
    for (int i = 0; ok && i < n; i++) {
        tstr name;
        int32_t type = 0, value = 0;
        ok = takecstring(r, name) && takeint(r, &type);
        if (ok && type >= ZU_WEX_INT && type <= ZU_WEX_LONG) ok = takeint(r, &value);
        if (!ok) break;
        twexvariable *v = zu_array_insertp32(w.nbvariable, w.variable, w.nbvariable);
        v->type = type;
        v->value = (uint32_t)value;
        v->reserved = 0;
        zu_stringarray_insertstring(names(w.variablename), name);
        *zu_array_insertp32(c->nbvariable, c->variable, c->nbvariable) = w.nbvariable - 1;
    }
    return endrecords(r, "VARB", ok);
}

// The debugger's source: an ETXT chunk without children stands for none.
void readsource(tclassreader &r, zu_twex *c)
{
    if (!openchild(r, "WSRC")) return;
    int start = zu_filechunck_openread(r.file, r.limit, "ETXT", 0);
    bool document = start >= 0 && zu_filechunck_getcurrentend(r.file) > start + 8;
    if (start >= 0) zu_filechunck_close(r.file);
    if (document) {
        zu_twbtexteditor *d = zu_winbox_texteditorloadchunck(r.file, r.limit, 0);
        if (zu_winbox_texteditorgetnbline(d) > 0)
            zu_p32set(c->source, d);
        else
            zu_winbox_texteditorfree(d);
    }
    closechild(r);
}

// The children of an open WEXX chunk after its name; false at the first
// missing or damaged one.
bool readbody(tclassreader &r, zu_twex *c)
{
    int32_t call = 0, data = 0;
    int next = 0;
    if (!readcount(r, "NSTK", &call, 0, &next)) return false;
    // A file with a single NSTK sizes the data stack like the call stack.
    if (!openchild(r, "NSTK", next)) {
        data = call;
    } else {
        bool ok = takeint(r, &data);
        closechild(r);
        if (!ok) {
            fail(r, "NSTK", "damaged!");
            return false;
        }
    }
    if (call < 0 || call > MAXSTACK || data < 0 || data > MAXSTACK) {
        fail(r, "NSTK", "damaged!");
        return false;
    }
    zu_wexcontainer_allocstack(call);
    zu_wexcontainer_allocstackdata(data);
    if (!readlabels(r, c) || !readinstructions(r, c)) return false;
    readtexts(r, c);
    if (!readtables(r, "NTBS", "TABS", c->nbtablestring, c->tablestring, c->tablestringname) ||
        !readbytes(r, "NDTS", "DATS", c->sizedatastring, c->datastring) ||
        !readtables(r, "NTAB", "TABL", c->nbtable, c->table, c->tablename) || !readdata(r, c) ||
        !readtables(r, "NTBB", "TABB", c->nbtablebyte, c->tablebyte, c->tablebytename) ||
        !readbytes(r, "NDTB", "DATB", c->sizedatabyte, c->databyte) || !readvariables(r, c))
        return false;
    readsource(r, c);
    return true;
}

// A class that did not load completely goes like any other.
void discard(zu_twex *c)
{
    c->nbreference = 1;
    zu_wex_insertcontainer(c);
    zu_wex_free(c);
}

void loaderror(const char *message) { zu_wex_error("Internal error", message, 0); }

} // namespace

zu_twex *zu_wex_loadchunck(int filenum, int filelen, int offset)
{
    twexcontainer &w = ptr_twexcontainer;
    int group = zu_wex_insertlink(nullptr, 0);
    zu_wex_compilecreateregisters();
    zu_twex *result = nullptr;
    tclassreader r = {filenum, filelen, 0, nullptr, ""};
    while (offset >= 0 && zu_filechunck_openread(filenum, filelen, "WEXX", offset) >= 0) {
        int32_t version = 0;
        if (!readcount(r, "VERS", &version)) {
            offset = zu_filechunck_close(filenum);
            break;
        }
        zu_twex *c = static_cast<zu_twex *>(zu_mem_clearalloc((int)sizeof(zu_twex)));
        c->nbreference = 1;
        bool named = openchild(r, "CLAS");
        if (named) {
            if (version > OLDESTVERSION)
                zu_filechunck_readpackedstring(filenum, c->name);
            else
                named = take(r, c->name, ZU_STRSIZE);
            c->name[ZU_STRSIZE - 1] = 0;
            closechild(r);
        }
        if (!named) {
            fail(r, "CLAS", "not found!");
            zu_mem_dealloc(c);
            offset = zu_filechunck_close(filenum);
            break;
        }
        zu_twex *known = zu_wex_getnamedclass(c->name);
        if (known != nullptr) {
            zu_mem_dealloc(c);
            known->nbreference++;
            c = known;
        } else if (version < OLDESTVERSION || version > zu_velkoran_getversion()) {
            tstr message;
            snprintf(message, sizeof message, "zu_wex_loadchunck() error: wrong version found, class: %.400s", c->name);
            loaderror(message);
            zu_mem_dealloc(c);
            offset = zu_filechunck_close(filenum);
            continue;
        } else if (!readbody(r, c)) {
            offset = zu_filechunck_close(filenum);
            discard(c);
            break;
        } else {
            c->flags |= ZU_WEX_FLAGFINAL;
            zu_wex_insertcontainer(c);
            zu_wex_compilestockparam(c);
        }
        offset = zu_filechunck_close(filenum);
        if (result == nullptr) result = c;
        twexlink &link = w.link[group];
        zu_p32set(*zu_array_insertp32(link.nbclass, link.wexclass, link.nbclass), c);
    }
    if (r.failure != nullptr) loaderror(r.failure);
    if (w.nbclass == 0) {
        // Nothing in memory: the registers made for this load go again.
        zu_array_freep32(w.nbvariable, w.variable);
        zu_stringarray_free(w.variablename.get());
        w.variablename.address = 0;
    } else if (result != nullptr) {
        for (int i = 0; i < w.nbclass; i++)
            zu_wex_compilesetreference(w.wexclass[i].get());
    }
    if (group < w.nblink && w.link[group].nbclass == 0) {
        zu_array_freep32(w.link[group].nbclass, w.link[group].wexclass);
        zu_array_deletep32(w.nblink, w.link, group);
    }
    return result;
}

zu_twex *zu_wex_load(const char *filename)
{
    int size = 0;
    int file = zu_file_openwhole(filename, &size);
    if (file < 0) return nullptr;
    zu_twex *c = zu_wex_loadchunck(file, size, 0);
    if (c != nullptr || nesting >= MAXNESTING) {
        zu_file_close(file);
        return c;
    }
    // Not a class file: perhaps a pack of one, unpacked in memory.
    uint8_t *bytes = static_cast<uint8_t *>(zu_mem_alloc(size));
    zu_file_seek(file, 0, 0);
    int n = zu_file_read(file, bytes, size);
    zu_file_close(file);
    tstr temporary;
    zu_sys_getfiletmp(temporary);
    zu_filememory_directinstall(temporary, bytes, n);
    zu_mem_dealloc(bytes);
    int mode = 0;
    void *unpacked = nullptr;
    int unpackedsize = 0;
    zu_packfile_getinfo(temporary, nullptr, nullptr, &mode, nullptr);
    zu_packfile_load(temporary, nullptr, &unpacked, &unpackedsize, mode != 0 ? loaderkey : "");
    zu_filememory_uninstall(temporary);
    if (unpacked == nullptr || unpackedsize <= 0) {
        zu_mem_dealloc(unpacked);
        return nullptr;
    }
    zu_filememory_directinstall(temporary, unpacked, unpackedsize);
    zu_mem_dealloc(unpacked);
    nesting++;
    c = zu_wex_load(temporary);
    nesting--;
    zu_filememory_uninstall(temporary);
    return c;
}

int zu_wex_savechunck(zu_twex *wexclass, int filenum)
{
    // Its size, as closing the chunk answers.
    if (wexclass != nullptr && !wexclass->source) return writewhole(wexclass, filenum);
    zu_filechunck_openwrite(filenum, "WEXX");
    if (wexclass != nullptr) writeclass(wexclass, filenum);
    return zu_filechunck_close(filenum);
}

void zu_wex_save(zu_twex *wexclass, const char *filename)
{
    int file = zu_file_safeopen(filename);
    if (file < 0) return;
    zu_wex_savechunck(wexclass, file);
    zu_file_safeclose(file, 1);
}

void zu_wex_saveallchunck(int filenum)
{
    twexcontainer &w = ptr_twexcontainer;
    for (int i = 0; i < w.nbclass; i++)
        zu_wex_savechunck(w.wexclass[i].get(), filenum);
}

void zu_wex_saveall(const char *filename)
{
    int file = zu_file_safeopen(filename);
    if (file < 0) return;
    zu_wex_saveallchunck(file);
    zu_file_safeclose(file, 1);
}

void zu_wex_setloaderkey(const char *key) { zu_str_copy(loaderkey, key == nullptr ? "" : key); }
