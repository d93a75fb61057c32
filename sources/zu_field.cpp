// Velkoran Zu option fields.
#include "zu_field.h"

#include "zu_array.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_grapheditor.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_wex.h"
#include "zu_winbox.h"

#include <cstring>
#include <strings.h>

namespace {

// Copies at most size - 1 characters and a terminator; the slot's bytes
// after it stay as they were.
void store(char *slot, int size, const char *text)
{
    if (text == nullptr) text = "";
    size_t n = strnlen(text, (size_t)size - 1);
    memmove(slot, text, n);
    slot[n] = 0;
}

tfieldkey *keyat(zu_tfield *field, int index)
{
    if (field == nullptr || index < 0 || index >= field->nbkey) return nullptr;
    return &field->key.get()[index];
}

tfieldkey *namedkey(zu_tfield *field, const char *name) { return keyat(field, zu_field_getkeyindex(field, name)); }

tfieldkey *insertcell(zu_tfield *field, int index)
{
    void *p = field->key.get();
    void *cell = zu_array_insertcelldebug(&field->nbkey, &p, (int)sizeof(tfieldkey), index, __FILE__, __LINE__);
    zu_p32set(field->key, static_cast<tfieldkey *>(p));
    return static_cast<tfieldkey *>(cell);
}

void freekeys(zu_tfield *field)
{
    for (int i = 0; i < field->nbkey; i++)
        zu_field_free(field->key.get()[i].field.get());
    void *p = field->key.get();
    zu_array_freedebug(&field->nbkey, &p, __FILE__, __LINE__);
    field->key.address = 0;
}

void freedocuments(zu_tfield *field)
{
    zu_winbox_texteditorfree(field->texteditor.get());
    zu_grapheditor_free(field->grapheditor.get());
    field->texteditor.address = 0;
    field->grapheditor.address = 0;
}

void exchange(zu_tfield *field, int a, int b)
{
    tfieldkey *k = field->key.get(), t = k[a];
    k[a] = k[b];
    k[b] = t;
}

uint32_t packcolor(int c0, int c1, int c2, int c3)
{
    auto clamp = [](int c) { return (uint32_t)(c < 0 ? 0 : c > 255 ? 255 : c); };
    return clamp(c0) << 24 | clamp(c1) << 16 | clamp(c2) << 8 | clamp(c3);
}

void unpackcolor(const tfieldkey *key, int32_t *c0, int32_t *c1, int32_t *c2, int32_t *c3)
{
    uint32_t w = key == nullptr ? 0 : key->color;
    if (c0 != nullptr) *c0 = (int32_t)(w >> 24);
    if (c1 != nullptr) *c1 = (int32_t)(w >> 16 & 255);
    if (c2 != nullptr) *c2 = (int32_t)(w >> 8 & 255);
    if (c3 != nullptr) *c3 = (int32_t)(w & 255);
}

// Component k of a value: field k as the splitter cuts it, or the whole
// value when k is -1 or the field does not exist.
void component(char *out, const char *value, int k)
{
    if (k < 0 || zu_wex_getfield(out, value, k) < 0) zu_str_copy(out, value);
}

// Part k of a value or argument k of a control; empty when missing.
void part(char *out, const char *text, int k)
{
    if (zu_wex_getfield(out, text, k) < 0) out[0] = 0;
}

// Kinds taking n parts, limited or not.
bool countedkind(const char *kind, const char *base, int *n, bool *limit)
{
    size_t len = strlen(base);
    if (strncasecmp(kind, base, len) != 0) return false;
    char digit = kind[len];
    if (digit < '1' || digit > '4') return false;
    const char *rest = kind + len + 1;
    if (rest[0] == 0) {
        *limit = false;
    } else if (zu_str_cmpcase(rest, "limit") == 0) {
        *limit = true;
    } else {
        return false;
    }
    *n = digit - '0';
    return true;
}

void joinint(char *out, int value)
{
    char text[16];
    zu_str_inttodec(text, value);
    if (out[0] != 0) zu_str_append(out, ",");
    zu_str_append(out, text);
}

void joinfloat(char *out, float value)
{
    char text[32];
    zu_str_floattodec(text, value);
    if (out[0] != 0) zu_str_append(out, ",");
    zu_str_append(out, text);
}

// The n components of an int or float value, each held between the bounds
// the control gives when it has them, joined with commas into out.
template <typename T>
void components(char *out, const char *value, const char *control, int n, bool limit, T (*parse)(const char *),
                void (*join)(char *, T))
{
    tstr text;
    for (int k = 0; k < n; k++) {
        if (n == 1) {
            zu_str_copy(text, value);
        } else {
            part(text, value, k);
        }
        T v = parse(text);
        if (limit) {
            part(text, control, 2 * k + 1);
            T min = parse(text);
            part(text, control, 2 * k + 2);
            T max = parse(text);
            if (v < min) v = min;
            if (v > max) v = max;
        }
        join(out, v);
    }
}

// The value a control asks for, in out; false when the value stays.
bool normalised(char *out, const char *value, const char *control)
{
    tstr kind, text;
    out[0] = 0;
    if (zu_wex_getfield(kind, control, 0) < 0) return false;
    int n = 0;
    bool limit = false;
    if (zu_str_cmpcase(kind, "bool") == 0) {
        zu_str_copy(out, zu_str_cmp(value, "1") == 0 ? "1" : "0");
    } else if (countedkind(kind, "int", &n, &limit)) {
        components(out, value, control, n, limit, zu_str_dectoint, joinint);
    } else if (countedkind(kind, "float", &n, &limit)) {
        components(out, value, control, n, limit, zu_str_dectofloat, joinfloat);
    } else if (zu_str_cmpcase(kind, "list") == 0) {
        for (int k = 1; zu_wex_getfield(text, control, k) >= 0; k++) {
            if (zu_str_cmpcase(value, text) == 0) return false;
            if (k == 1) zu_str_copy(out, text);
        }
    } else if (zu_str_cmpcase(kind, "color") == 0) {
        for (int k = 0; k < 4; k++) {
            part(text, value, k);
            int v = zu_str_dectoint(text);
            joinint(out, v < 0 ? 0 : v > 255 ? 255 : v);
        }
    } else if (zu_str_cmpcase(kind, "id") == 0) {
        zu_str_inttohex(out, zu_str_dectoint(value));
    } else {
        return false;
    }
    return true;
}

void control(tfieldkey *key)
{
    if (key == nullptr || key->control[0] == 0) return;
    tstr out;
    if (normalised(out, key->value, key->control)) store(key->value, ZU_FIELD_VALUESIZE, out);
}

void setvalue(tfieldkey *key, const char *value)
{
    if (key == nullptr) return;
    store(key->value, ZU_FIELD_VALUESIZE, value);
    control(key);
}

void setcontrol(tfieldkey *key, const char *text)
{
    if (key == nullptr) return;
    store(key->control, ZU_FIELD_CONTROLSIZE, text);
    control(key);
}

void setint(tfieldkey *key, int value)
{
    char text[16];
    zu_str_inttodec(text, value);
    setvalue(key, text);
}

void setfloat(tfieldkey *key, float value)
{
    char text[32];
    zu_str_floattodec(text, value);
    setvalue(key, text);
}

int getint(const tfieldkey *key, int k)
{
    if (key == nullptr) return 0;
    tstr text;
    component(text, key->value, k);
    return zu_str_dectoint(text);
}

float getfloat(const tfieldkey *key, int k)
{
    if (key == nullptr) return 0.0f;
    tstr text;
    component(text, key->value, k);
    return zu_str_dectofloat(text);
}

void setkeytexts(tfieldkey *key, const char *name, const char *value, const char *control)
{
    store(key->name, ZU_FIELD_NAMESIZE, name);
    store(key->value, ZU_FIELD_VALUESIZE, value);
    store(key->control, ZU_FIELD_CONTROLSIZE, control);
    ::control(key);
}

} // namespace

zu_tfield *zu_field_new(void) { return static_cast<zu_tfield *>(zu_mem_clearalloc((int)sizeof(zu_tfield))); }

void zu_field_free(zu_tfield *field)
{
    if (field == nullptr) return;
    freekeys(field);
    freedocuments(field);
    if (field->parentclass != 0 && field->deleteparentclass != 0)
        zu_ptr<void(void *)>(field->deleteparentclass)(zu_ptr<void>(field->parentclass));
    zu_mem_dealloc(field);
}

void zu_field_deleteall(zu_tfield *field)
{
    if (field == nullptr) return;
    freekeys(field);
    freedocuments(field);
}

zu_tfield *zu_field_copy(zu_tfield *field)
{
    if (field == nullptr) return nullptr;
    zu_tfield *copy = zu_field_new();
    for (int i = 0; i < field->nbkey; i++) {
        const tfieldkey *src = &field->key.get()[i];
        tfieldkey *key = insertcell(copy, i);
        *key = *src;
        zu_p32set(key->field, zu_field_copy(src->field.get()));
    }
    zu_p32set(copy->texteditor, zu_winbox_texteditorcopy(field->texteditor.get()));
    zu_p32set(copy->grapheditor, zu_grapheditor_copy(field->grapheditor.get()));
    return copy;
}

char *zu_field_getname(zu_tfield *field) { return field == nullptr ? nullptr : field->name; }

void zu_field_setname(zu_tfield *field, const char *name)
{
    if (field != nullptr) zu_str_copy(field->name, name);
}

void *zu_field_getparentclass(zu_tfield *field)
{
    return field == nullptr ? nullptr : zu_ptr<void>(field->parentclass);
}

void zu_field_setparentclass(zu_tfield *field, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (field == nullptr) return;
    field->parentclass = zu_addr32(parentclass);
    field->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
}

int zu_field_getnbkey(zu_tfield *field) { return field == nullptr ? 0 : field->nbkey; }

char *zu_field_getindexedkeyname(zu_tfield *field, int index)
{
    tfieldkey *k = keyat(field, index);
    return k == nullptr ? nullptr : k->name;
}

char *zu_field_getindexedkeyvalue(zu_tfield *field, int index)
{
    tfieldkey *k = keyat(field, index);
    return k == nullptr ? nullptr : k->value;
}

char *zu_field_getindexedkeycontrol(zu_tfield *field, int index)
{
    tfieldkey *k = keyat(field, index);
    return k == nullptr ? nullptr : k->control;
}

void zu_field_setindexedkeyname(zu_tfield *field, int index, const char *name)
{
    tfieldkey *k = keyat(field, index);
    if (k != nullptr) store(k->name, ZU_FIELD_NAMESIZE, name);
}

void zu_field_setindexedkeyvalue(zu_tfield *field, int index, const char *value)
{
    setvalue(keyat(field, index), value);
}

void zu_field_setindexedkeycontrol(zu_tfield *field, int index, const char *control)
{
    setcontrol(keyat(field, index), control);
}

void zu_field_setindexedkeyint(zu_tfield *field, int index, int value) { setint(keyat(field, index), value); }

void zu_field_setindexedkeyfloat(zu_tfield *field, int index, float value) { setfloat(keyat(field, index), value); }

int zu_field_getindexedkeyint(zu_tfield *field, int index, int component)
{
    return getint(keyat(field, index), component);
}

float zu_field_getindexedkeyfloat(zu_tfield *field, int index, int component)
{
    return getfloat(keyat(field, index), component);
}

int zu_field_getindexedkeyid(zu_tfield *field, int index)
{
    tfieldkey *k = keyat(field, index);
    return k == nullptr ? 0 : k->id;
}

void zu_field_setindexedkeyid(zu_tfield *field, int index, int id)
{
    tfieldkey *k = keyat(field, index);
    if (k != nullptr) k->id = id;
}

zu_tfield *zu_field_getindexedkeyfield(zu_tfield *field, int index)
{
    tfieldkey *k = keyat(field, index);
    return k == nullptr ? nullptr : k->field.get();
}

void zu_field_setindexedkeyfield(zu_tfield *field, int index, zu_tfield *subfield)
{
    tfieldkey *k = keyat(field, index);
    if (k != nullptr) zu_p32set(k->field, subfield);
}

void zu_field_getindexedkeycolor(zu_tfield *field, int index, int32_t *c0, int32_t *c1, int32_t *c2, int32_t *c3)
{
    unpackcolor(keyat(field, index), c0, c1, c2, c3);
}

void zu_field_setindexedkeycolor(zu_tfield *field, int index, int c0, int c1, int c2, int c3)
{
    tfieldkey *k = keyat(field, index);
    if (k != nullptr) k->color = packcolor(c0, c1, c2, c3);
}

void zu_field_moveindexedkeyup(zu_tfield *field, int index)
{
    if (field != nullptr && index >= 1 && index < field->nbkey) exchange(field, index, index - 1);
}

void zu_field_moveindexedkeydown(zu_tfield *field, int index)
{
    if (field != nullptr && index >= 0 && index < field->nbkey - 1) exchange(field, index, index + 1);
}

void zu_field_moveindexedkeytopos(zu_tfield *field, int from, int to)
{
    if (field == nullptr || from == to || field->nbkey == 0 || from < 0 || from >= field->nbkey) return;
    if (to < 0) to = 0;
    if (to > field->nbkey - 1) to = field->nbkey - 1;
    for (; from < to; from++)
        exchange(field, from, from + 1);
    for (; from > to; from--)
        exchange(field, from, from - 1);
}

void zu_field_deletekey(zu_tfield *field, int index)
{
    tfieldkey *k = keyat(field, index);
    if (k == nullptr) return;
    zu_field_free(k->field.get());
    void *p = field->key.get();
    zu_array_deletecelldebug(&field->nbkey, &p, (int)sizeof(tfieldkey), index, __FILE__, __LINE__);
    zu_p32set(field->key, static_cast<tfieldkey *>(p));
}

int zu_field_insertkey(zu_tfield *field, const char *name, const char *value, const char *control)
{
    if (field == nullptr) return -1;
    int index = field->nbkey;
    setkeytexts(insertcell(field, index), name, value, control);
    return index;
}

int zu_field_insertindexedkey(zu_tfield *field, int index, const char *name, const char *value, const char *control)
{
    if (field == nullptr || index < 0 || index > field->nbkey) return -1;
    setkeytexts(insertcell(field, index), name, value, control);
    return index;
}

void zu_field_renamekey(zu_tfield *field, int index, const char *name, const char *value, const char *control)
{
    tfieldkey *k = keyat(field, index);
    if (k != nullptr) setkeytexts(k, name, value, control);
}

int zu_field_getkeyindex(zu_tfield *field, const char *name)
{
    if (field == nullptr || name == nullptr) return -1;
    for (int i = 0; i < field->nbkey; i++)
        if (zu_str_cmpcase(field->key.get()[i].name, name) == 0) return i;
    return -1;
}

void zu_field_setnamedkeyname(zu_tfield *field, const char *name, const char *newname)
{
    tfieldkey *k = namedkey(field, name);
    if (k != nullptr) store(k->name, ZU_FIELD_NAMESIZE, newname);
}

char *zu_field_getnamedkeyvalue(zu_tfield *field, const char *name)
{
    tfieldkey *k = namedkey(field, name);
    return k == nullptr ? nullptr : k->value;
}

char *zu_field_getnamedkeycontrol(zu_tfield *field, const char *name)
{
    tfieldkey *k = namedkey(field, name);
    return k == nullptr ? nullptr : k->control;
}

void zu_field_setnamedkeyvalue(zu_tfield *field, const char *name, const char *value)
{
    setvalue(namedkey(field, name), value);
}

void zu_field_setnamedkeycontrol(zu_tfield *field, const char *name, const char *control)
{
    setcontrol(namedkey(field, name), control);
}

void zu_field_setnamedkeyint(zu_tfield *field, const char *name, int value) { setint(namedkey(field, name), value); }

void zu_field_setnamedkeyfloat(zu_tfield *field, const char *name, float value)
{
    setfloat(namedkey(field, name), value);
}

int zu_field_getnamedkeyint(zu_tfield *field, const char *name, int component)
{
    return getint(namedkey(field, name), component);
}

float zu_field_getnamedkeyfloat(zu_tfield *field, const char *name, int component)
{
    return getfloat(namedkey(field, name), component);
}

int zu_field_getnamedkeyid(zu_tfield *field, const char *name)
{
    tfieldkey *k = namedkey(field, name);
    return k == nullptr ? 0 : k->id;
}

void zu_field_setnamedkeyid(zu_tfield *field, const char *name, int id)
{
    tfieldkey *k = namedkey(field, name);
    if (k != nullptr) k->id = id;
}

void zu_field_getnamedkeycolor(zu_tfield *field, const char *name, int32_t *c0, int32_t *c1, int32_t *c2, int32_t *c3)
{
    unpackcolor(namedkey(field, name), c0, c1, c2, c3);
}

void zu_field_setnamedkeycolor(zu_tfield *field, const char *name, int c0, int c1, int c2, int c3)
{
    tfieldkey *k = namedkey(field, name);
    if (k != nullptr) k->color = packcolor(c0, c1, c2, c3);
}

zu_tfield *zu_field_getnamedkeyfield(zu_tfield *field, const char *name)
{
    tfieldkey *k = namedkey(field, name);
    return k == nullptr ? nullptr : k->field.get();
}

void zu_field_setnamedkeyfield(zu_tfield *field, const char *name, zu_tfield *subfield)
{
    tfieldkey *k = namedkey(field, name);
    if (k != nullptr) zu_p32set(k->field, subfield);
}

void zu_field_movenamedkeyup(zu_tfield *field, const char *name)
{
    zu_field_moveindexedkeyup(field, zu_field_getkeyindex(field, name));
}

void zu_field_movenamedkeydown(zu_tfield *field, const char *name)
{
    zu_field_moveindexedkeydown(field, zu_field_getkeyindex(field, name));
}

void zu_field_movenamedkeytopos(zu_tfield *field, const char *name, int to)
{
    zu_field_moveindexedkeytopos(field, zu_field_getkeyindex(field, name), to);
}

zu_twbtexteditor *zu_field_gettexteditor(zu_tfield *field)
{
    return field == nullptr ? nullptr : field->texteditor.get();
}

void zu_field_settexteditor(zu_tfield *field, zu_twbtexteditor *document)
{
    if (field != nullptr) zu_p32set(field->texteditor, document);
}

zu_tgrapheditor *zu_field_getgrapheditor(zu_tfield *field)
{
    return field == nullptr ? nullptr : field->grapheditor.get();
}

void zu_field_setgrapheditor(zu_tfield *field, zu_tgrapheditor *graph)
{
    if (field != nullptr) zu_p32set(field->grapheditor, graph);
}

void zu_field_controlkey(zu_tfield *field, int index) { control(keyat(field, index)); }

void zu_field_controlallkey(zu_tfield *field)
{
    for (int i = 0; i < zu_field_getnbkey(field); i++)
        zu_field_controlkey(field, i);
}

namespace {

// A text between double quotes, every double quote inside doubled so that
// the splitter gives the text back.
void appendquoted(char *line, const char *text)
{
    zu_str_append(line, "\"");
    for (const char *c = text; *c != 0; c++) {
        if (*c == '"') zu_str_appendchar(line, '"');
        zu_str_appendchar(line, *c);
    }
    zu_str_append(line, "\"");
}

} // namespace

// The FIEL chunk.

namespace {

// Layout of version 2067 on: one NODE of keys with six children each.
constexpr int NODEVERSION = 2067;
// Nested fields deeper than this are not read: a file cannot exhaust the stack.
constexpr int MAXDEPTH = 64;
// Keys of the first layout: their slots are allocated before unpacking.
constexpr int MAXOLDKEY = 65536;

void writevalue(int file, const char *tag, int value)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_writeint32(file, value);
    zu_filechunck_close(file);
}

void writeslot(int file, const char *tag, const char *slot, int size)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_write(file, slot, size);
    zu_filechunck_close(file);
}

int readint(int file)
{
    int v = 0;
    zu_filechunck_readint32(file, &v);
    return v;
}

// Data bytes of the innermost open chunk that lie inside the file.
int datasize(int file, int limit)
{
    int start = zu_filechunck_getcurrentstart(file) + 8, end = zu_filechunck_getcurrentend(file);
    if (end > limit) end = limit;
    return end > start ? end - start : 0;
}

// A text slot from a chunk: never more than the slot, always terminated.
void readslot(int file, int limit, char *slot, int size)
{
    int n = datasize(file, limit);
    zu_filechunck_read(file, slot, n < size ? n : size);
    slot[size - 1] = 0;
}

// The first layout: n slots of one size, packed with the field's method.
bool readslots(int file, int limit, const char *tag, int pack, uint8_t **slots, int *count, int size)
{
    if (zu_filechunck_openread(file, limit, tag, 0) < 0) return false;
    int n = readint(file);
    int stored = datasize(file, limit) - 4;
    if (*count < 0) {
        // No method unpacks a byte into more than this many.
        static const int ratio[6] = {1, 64, 512, 32, 8, 256};
        int64_t most = pack < 0 || pack > 5 ? 0 : (int64_t)(stored < 0 ? 0 : stored) * ratio[pack] / size;
        if (most > MAXOLDKEY) most = MAXOLDKEY;
        if (n < 0) n = 0;
        if (n > most) n = (int)most;
        *count = n;
    }
    int unpacked = *count * size;
    *slots = static_cast<uint8_t *>(zu_mem_clearalloc(unpacked > 0 ? unpacked : 1));
    if (stored > 0 && unpacked > 0)
        zu_filechunck_readdata(file, pack == 0 && stored > unpacked ? unpacked : stored, unpacked, *slots, pack);
    zu_filechunck_close(file);
    return true;
}

zu_tfield *loadfield(int file, int limit, int offset, int depth, bool report, int *next);

// Opens the chunk of a field found from offset, under either tag.
bool openfield(int file, int limit, int offset)
{
    return zu_filechunck_openread(file, limit, "FIEL", offset) >= 0 ||
           zu_filechunck_openread(file, limit, "KINF", offset) >= 0;
}

void loadnode(int file, int limit, zu_tfield *field, int depth)
{
    int count = readint(file);
    // A key takes at least one 8-byte child: a count past that is damage.
    int most = (datasize(file, limit) - 4) / 8;
    if (count < 0) count = 0;
    if (count > most) count = most;
    int position = 4;
    if (count > 0) {
        void *p = nullptr;
        // Keys whose block no int can size are damage too: none are read.
        if (zu_array_insertblockdebug(&field->nbkey, &p, (int)sizeof(tfieldkey), 0, count, __FILE__, __LINE__) ==
            nullptr)
            count = 0;
        zu_p32set(field->key, static_cast<tfieldkey *>(p));
    }
    for (int i = 0; i < count; i++) {
        tfieldkey *key = &field->key.get()[i];
        static const char *const tags[] = {"KEY_", "VALU", "CTRL", "IDEN", "COLO"};
        for (const char *tag : tags) {
            if (zu_filechunck_openread(file, limit, tag, position) < 0) continue;
            if (tag[0] == 'K')
                readslot(file, limit, key->name, ZU_FIELD_NAMESIZE);
            else if (tag[0] == 'V')
                readslot(file, limit, key->value, ZU_FIELD_VALUESIZE);
            else if (tag[1] == 'T')
                readslot(file, limit, key->control, ZU_FIELD_CONTROLSIZE);
            else if (tag[0] == 'I')
                key->id = readint(file);
            else
                key->color = (uint32_t)readint(file);
            position = zu_filechunck_close(file);
        }
        int after = position;
        zu_tfield *sub = nullptr;
        if (depth < MAXDEPTH) {
            sub = loadfield(file, limit, position, depth + 1, false, &after);
        } else if (openfield(file, limit, position)) {
            after = zu_filechunck_close(file);
        }
        zu_p32set(key->field, sub);
        position = after;
    }
}

// Reads the field chunk found from offset; next receives the offset after
// it when one was found.
zu_tfield *loadfield(int file, int limit, int offset, int depth, bool report, int *next)
{
    if (!openfield(file, limit, offset)) {
        if (report) zu_winbox_printcolorconsol("zu_field_loadchunck() error: [FIEL] not found!", 0x8000);
        return nullptr;
    }
    zu_tfield *field = nullptr;
    int version = 0, pack = 0;
    bool usable = zu_filechunck_openread(file, limit, "VERS", 0) >= 0;
    if (usable) {
        version = readint(file);
        zu_filechunck_close(file);
        usable = version >= 256 && zu_filechunck_openread(file, limit, "PACK", 0) >= 0;
    }
    if (usable) {
        pack = readint(file);
        zu_filechunck_close(file);
        field = zu_field_new();
        if (zu_filechunck_openread(file, limit, "NAME", 0) >= 0) {
            zu_filechunck_readpackedstring(file, field->name);
            zu_filechunck_close(file);
        }
    }
    if (field != nullptr && version < NODEVERSION) {
        uint8_t *names = nullptr, *values = nullptr;
        int count = -1;
        if (readslots(file, limit, "KEY_", pack, &names, &count, ZU_FIELD_NAMESIZE) &&
            readslots(file, limit, "VALU", pack, &values, &count, ZU_FIELD_VALUESIZE)) {
            if (count > 0) {
                void *p = nullptr;
                zu_array_insertblockdebug(&field->nbkey, &p, (int)sizeof(tfieldkey), 0, count, __FILE__, __LINE__);
                zu_p32set(field->key, static_cast<tfieldkey *>(p));
            }
            for (int i = 0; i < count; i++) {
                tfieldkey *key = &field->key.get()[i];
                memcpy(key->name, names + i * ZU_FIELD_NAMESIZE, ZU_FIELD_NAMESIZE);
                memcpy(key->value, values + i * ZU_FIELD_VALUESIZE, ZU_FIELD_VALUESIZE);
                key->name[ZU_FIELD_NAMESIZE - 1] = 0;
                key->value[ZU_FIELD_VALUESIZE - 1] = 0;
            }
        } else {
            zu_field_free(field);
            field = nullptr;
        }
        zu_mem_dealloc(names);
        zu_mem_dealloc(values);
    } else if (field != nullptr) {
        if (zu_filechunck_openread(file, limit, "NODE", 0) >= 0) {
            loadnode(file, limit, field, depth);
            int position = zu_filechunck_close(file);
            // An old file without documents is not an error.
            if (zu_filechunck_openread(file, limit, "ETXT", position) >= 0) {
                zu_filechunck_close(file);
                zu_p32set(field->texteditor, zu_winbox_texteditorloadchunck(file, limit, position));
            }
            if (zu_filechunck_openread(file, limit, "GRPH", position) >= 0) {
                zu_filechunck_close(file);
                zu_p32set(field->grapheditor, zu_grapheditor_loadchunck(file, limit, position));
            }
        } else {
            zu_field_free(field);
            field = nullptr;
        }
    }
    int after = zu_filechunck_close(file);
    if (next != nullptr) *next = after;
    return field;
}

} // namespace

int zu_field_savechunck(zu_tfield *field, int file)
{
    zu_filechunck_openwrite(file, "FIEL");
    if (field == nullptr) return zu_filechunck_close(file);
    writevalue(file, "VERS", zu_velkoran_getversion());
    writevalue(file, "PACK", zu_sys_getpack());
    zu_filechunck_openwrite(file, "NAME");
    zu_filechunck_writepackedstring(file, field->name);
    zu_filechunck_close(file);
    zu_filechunck_openwrite(file, "NODE");
    zu_filechunck_writeint32(file, field->nbkey);
    for (int i = 0; i < field->nbkey; i++) {
        const tfieldkey *key = &field->key.get()[i];
        writeslot(file, "KEY_", key->name, ZU_FIELD_NAMESIZE);
        writeslot(file, "VALU", key->value, ZU_FIELD_VALUESIZE);
        writeslot(file, "CTRL", key->control, ZU_FIELD_CONTROLSIZE);
        writevalue(file, "IDEN", key->id);
        writevalue(file, "COLO", (int)key->color);
        zu_field_savechunck(key->field.get(), file);
    }
    zu_filechunck_close(file);
    zu_winbox_texteditorsavechunck(field->texteditor.get(), file);
    zu_grapheditor_savechunck(field->grapheditor.get(), file);
    return zu_filechunck_close(file);
}

zu_tfield *zu_field_loadchunck(int file, int limit, int offset)
{
    return loadfield(file, limit, offset, 0, true, nullptr);
}

void zu_field_save(zu_tfield *field, const char *filename)
{
    if (field == nullptr) return;
    int file = zu_file_safeopen(filename);
    if (file < 0) {
        zu_winbox_savefailed("zu_field_save()", filename);
        return;
    }
    zu_field_savechunck(field, file);
    if (zu_file_safeclose(file, 1) != 0) zu_winbox_savefailed("zu_field_save()", filename);
}

zu_tfield *zu_field_load(const char *filename) { return zu_file_loadwhole(filename, zu_field_loadchunck); }

zu_twbtexteditor *zu_field_exporttotexteditor(zu_tfield *field)
{
    if (field == nullptr) return nullptr;
    zu_twbtexteditor *document = zu_winbox_texteditornew();
    for (int i = 0; i < field->nbkey; i++) {
        const tfieldkey *k = &field->key.get()[i];
        tstr line = "";
        zu_str_append(line, k->name);
        zu_str_append(line, "(");
        appendquoted(line, k->value);
        zu_str_append(line, ",");
        appendquoted(line, k->control);
        zu_str_append(line, ")");
        zu_winbox_texteditorinsertline(document, line, -1, -1, -1);
    }
    return document;
}

void zu_field_importfromtexteditor(zu_tfield *field, zu_twbtexteditor *document)
{
    if (field == nullptr || document == nullptr) return;
    zu_field_deleteall(field);
    for (int i = 0; i < zu_winbox_texteditorgetnbline(document); i++) {
        char *line = nullptr;
        zu_winbox_texteditorgetline(document, &line, nullptr, nullptr, i);
        tstr name, value, control;
        if (zu_wex_getfield(name, line, 0) < 0) continue;
        part(value, line, 1);
        part(control, line, 2);
        zu_field_insertkey(field, name, value, control);
    }
}
