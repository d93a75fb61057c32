// Velkoran Zu option fields: the record, its keys and their controls. The
// stored form and the documents are zu_field_file.cpp's.
#include "zu_field.h"

#include "zu_array.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"

#include <cstring>
#include <strings.h>

namespace {

// Copies at most size - 1 characters and a terminator; the slot's bytes
// after it stay as they were.
void store(char *slot, int size, const char *text)
{
    // A null text is stored as an empty one.
    if (text == nullptr) text = "";
    // The scan stops at the slot's capacity, so longer text is cut: a slot of 8 given ten
    // characters keeps seven and puts the terminator in the eighth byte.
    size_t n = strnlen(text, (size_t)size - 1);
    // The text may lie in the slot itself, as when a key's own value is passed back to its setter,
    // so the copy has to allow overlap.
    memmove(slot, text, n);
    slot[n] = 0;
}

// The bounds check behind the indexed and named calls. The pointer it returns is good only until a
// key is inserted or deleted, since the array may then move.
tfieldkey *keyat(zu_tfield *field, int index)
{
    if (field == nullptr || index < 0 || index >= field->nbkey) return nullptr;
    return &field->key.get()[index];
}

// An unknown name gives index -1, which keyat turns into null.
tfieldkey *namedkey(zu_tfield *field, const char *name) { return keyat(field, zu_field_getkeyindex(field, name)); }

tfieldkey *insertcell(zu_tfield *field, int index)
{
    // The record holds a 32-bit address while the array helper wants a real pointer it can change,
    // so the address goes through a local and is written back after the insertion.
    void *p = field->key.get();
    void *cell = zu_array_insertcelldebug(&field->nbkey, &p, (int)sizeof(tfieldkey), index, __FILE__, __LINE__);
    zu_p32set(field->key, static_cast<tfieldkey *>(p));
    return static_cast<tfieldkey *>(cell);
}

void freekeys(zu_tfield *field)
{
    // The sub-fields are reached only through the keys, so they are freed before the array.
    // zu_field_free comes back here for their own keys, which clears the whole tree.
    for (int i = 0; i < field->nbkey; i++)
        zu_field_free(field->key.get()[i].field.get());
    void *p = field->key.get();
    zu_array_freedebug(&field->nbkey, &p, __FILE__, __LINE__);
    field->key.address = 0;
}

// Whose the documents are: set by the stored form before it attaches one.
zu_tfielddocuments documents;

void freedocuments(zu_tfield *field)
{
    // Without registered functions the addresses are only cleared, so the functions have to be set
    // before a document is attached and stay set until it is freed. They are also called when the
    // field has no document.
    if (documents.freetext != nullptr) documents.freetext(field->texteditor.get());
    if (documents.freegraph != nullptr) documents.freegraph(field->grapheditor.get());
    field->texteditor.address = 0;
    field->grapheditor.address = 0;
}

// Whole records are swapped, so the id, colour and sub-field move with their key and no ownership
// changes. The caller must have checked both indices.
void exchange(zu_tfield *field, int a, int b)
{
    tfieldkey *k = field->key.get(), t = k[a];
    k[a] = k[b];
    k[b] = t;
}

uint32_t packcolor(int c0, int c1, int c2, int c3)
{
    // Each part is held to 0..255 before the shifts, or a large one would spill into its
    // neighbour. Parts 1, 2, 3 and 300 pack to 0x010203FF.
    auto clamp = [](int c) { return (uint32_t)(c < 0 ? 0 : c > 255 ? 255 : c); };
    return clamp(c0) << 24 | clamp(c1) << 16 | clamp(c2) << 8 | clamp(c3);
}

void unpackcolor(const tfieldkey *key, int32_t *c0, int32_t *c1, int32_t *c2, int32_t *c3)
{
    // A missing key reads as four zeros, the same as a key whose colour is 0.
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
    // Asking for a part past the end gives the whole value, not an empty text; part() below is the
    // one that gives empty.
    if (k < 0 || zu_str_getfield(out, value, k) < 0) zu_str_copy(out, value);
}

// Part k of a value or argument k of a control; empty when missing.
void part(char *out, const char *text, int k)
{
    if (zu_str_getfield(out, text, k) < 0) out[0] = 0;
}

// Kinds taking n parts, limited or not.
bool countedkind(const char *kind, const char *base, int *n, bool *limit)
{
    // Accepts the base, one digit from 1 to 4, then nothing or "limit", in any letter case. "int"
    // alone and "int5" fail on the digit, "int12" on what follows it. The outputs are written only
    // on success.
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

// The caller must start with an empty string: a comma is added whenever something is already
// there, so 1 and then 2 give "1,2".
void joinint(char *out, int value)
{
    // Room enough for the longest int, eleven characters with its sign, and the terminator.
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
        // A single number is parsed from the whole value and is not cut into parts first.
        if (n == 1) {
            zu_str_copy(text, value);
        } else {
            part(text, value, k);
        }
        T v = parse(text);
        if (limit) {
            // The bounds follow the kind in pairs, so component 0 uses parts 1 and 2 and component
            // 1 uses parts 3 and 4. With bounds 0 to 10 and 0 to 5, the values 12 and -3 become
            // "10,0".
            part(text, control, 2 * k + 1);
            T min = parse(text);
            part(text, control, 2 * k + 2);
            T max = parse(text);
            // The upper bound is applied last and wins when the two are reversed: with 20 as
            // minimum and 10 as maximum, 15 ends as 10.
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
    // The joiners append to out, so it has to start empty.
    out[0] = 0;
    if (zu_str_getfield(kind, control, 0) < 0) return false;
    int n = 0;
    bool limit = false;
    if (zu_str_cmpcase(kind, "bool") == 0) {
        // Only the exact text "1" counts as true; "true" or "2" become "0".
        zu_str_copy(out, zu_str_cmp(value, "1") == 0 ? "1" : "0");
    } else if (countedkind(kind, "int", &n, &limit)) {
        // The parser and the joiner passed here choose the number type, so the two must always
        // match.
        components(out, value, control, n, limit, zu_str_dectoint, joinint);
    } else if (countedkind(kind, "float", &n, &limit)) {
        components(out, value, control, n, limit, zu_str_dectofloat, joinfloat);
    } else if (zu_str_cmpcase(kind, "list") == 0) {
        // Part 0 is the kind, so the choices start at 1. A match in any letter case keeps the
        // value with its own spelling.
        for (int k = 1; zu_str_getfield(text, control, k) >= 0; k++) {
            if (zu_str_cmpcase(value, text) == 0) return false;
            // The first choice is kept as the fallback, but the loop goes on because a later one
            // may still match. With no choices at all, out stays empty and the value is cleared.
            if (k == 1) zu_str_copy(out, text);
        }
    } else if (zu_str_cmpcase(kind, "color") == 0) {
        // Four parts are written however many the value has; 300, -5, 20 and 128 become
        // "255,0,20,128".
        for (int k = 0; k < 4; k++) {
            part(text, value, k);
            int v = zu_str_dectoint(text);
            joinint(out, v < 0 ? 0 : v > 255 ? 255 : v);
        }
    } else if (zu_str_cmpcase(kind, "id") == 0) {
        zu_str_inttohex(out, zu_str_dectoint(value));
    } else {
        // An unknown kind puts no rule on the value.
        return false;
    }
    return true;
}

void control(tfieldkey *key)
{
    // A key without a control keeps its value as free text.
    if (key == nullptr || key->control[0] == 0) return;
    // The result is built apart from the slot because normalised still reads the old value while
    // it writes the new one.
    tstr out;
    if (normalised(out, key->value, key->control)) store(key->value, ZU_FIELD_VALUESIZE, out);
}

void setvalue(tfieldkey *key, const char *value)
{
    if (key == nullptr) return;
    // The text is stored before it is checked, so the control works on the value as cut to the
    // slot.
    store(key->value, ZU_FIELD_VALUESIZE, value);
    control(key);
}

void setcontrol(tfieldkey *key, const char *text)
{
    if (key == nullptr) return;
    // The new control acts at once on the value already there, which may change it.
    store(key->control, ZU_FIELD_CONTROLSIZE, text);
    control(key);
}

// Numbers are set through their text so that the control applies to them as well: 50 set on a key
// limited to 0 to 10 is stored as "10".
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
    // A component of -1 reads the whole value. A missing key returns 0 before this, so the result
    // alone does not tell it from a stored zero.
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

// All three texts are in place before the control runs, so the new value is judged by the new
// control and not by the old one. The parameter hides the function of the same name, hence the
// qualified call.
void setkeytexts(tfieldkey *key, const char *name, const char *value, const char *control)
{
    store(key->name, ZU_FIELD_NAMESIZE, name);
    store(key->value, ZU_FIELD_VALUESIZE, value);
    store(key->control, ZU_FIELD_CONTROLSIZE, control);
    ::control(key);
}

} // namespace

void zu_field_setdocuments(const zu_tfielddocuments *functions)
{
    // The set of functions is copied, so the caller's structure need not outlive the call. It is
    // shared by all fields, and null takes every function away.
    documents = functions == nullptr ? zu_tfielddocuments{} : *functions;
}

// The cleared record is a complete empty field: no keys, no documents and no owner.
zu_tfield *zu_field_new(void) { return static_cast<zu_tfield *>(zu_mem_clearalloc((int)sizeof(zu_tfield))); }

void zu_field_free(zu_tfield *field)
{
    if (field == nullptr) return;
    freekeys(field);
    freedocuments(field);
    // The owner is released after the contents and before the record, and only when both an owner
    // and a callback were set.
    if (field->parentclass != 0 && field->deleteparentclass != 0)
        zu_ptr<void(void *)>(field->deleteparentclass)(zu_ptr<void>(field->parentclass));
    zu_mem_dealloc(field);
}

void zu_field_deleteall(zu_tfield *field)
{
    // Unlike zu_field_free, the record stays with its name and owner and can take new keys.
    if (field == nullptr) return;
    freekeys(field);
    freedocuments(field);
}

zu_tfield *zu_field_copy(zu_tfield *field)
{
    if (field == nullptr) return nullptr;
    // Only the keys and the documents are carried over. The owner is not, so its callback still
    // runs once, for the source.
    zu_tfield *copy = zu_field_new();
    for (int i = 0; i < field->nbkey; i++) {
        const tfieldkey *src = &field->key.get()[i];
        tfieldkey *key = insertcell(copy, i);
        *key = *src;
        // The record copy brought the source's sub-field address along. It is replaced by a copy
        // of that sub-field, or both trees would free the same one.
        zu_p32set(key->field, zu_field_copy(src->field.get()));
    }
    // Without a copy function the new field simply has no document of that kind.
    if (documents.copytext != nullptr) zu_p32set(copy->texteditor, documents.copytext(field->texteditor.get()));
    if (documents.copygraph != nullptr) zu_p32set(copy->grapheditor, documents.copygraph(field->grapheditor.get()));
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
    // A previous owner is replaced without its callback being called.
    field->parentclass = zu_addr32(parentclass);
    field->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
}

int zu_field_getnbkey(zu_tfield *field) { return field == nullptr ? 0 : field->nbkey; }

// The text returned is the key's own slot, not a copy, so it must not be kept across an insertion,
// a deletion or a move of keys.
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
    // Names are not checked for duplicates and no control runs, since controls concern only the
    // value.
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
    // The key takes the sub-field, which is later freed with the key or with the whole field. The
    // same sub-field must therefore not be given to two keys.
    if (k != nullptr) zu_p32set(k->field, subfield);
}

void zu_field_getindexedkeycolor(zu_tfield *field, int index, int32_t *c0, int32_t *c1, int32_t *c2, int32_t *c3)
{
    unpackcolor(keyat(field, index), c0, c1, c2, c3);
}

void zu_field_setindexedkeycolor(zu_tfield *field, int index, int c0, int c1, int c2, int c3)
{
    tfieldkey *k = keyat(field, index);
    // This colour is a number of its own, apart from the value text, and a control of kind "color"
    // does not touch it.
    if (k != nullptr) k->color = packcolor(c0, c1, c2, c3);
}

void zu_field_moveindexedkeyup(zu_tfield *field, int index)
{
    // The first key has nothing above it, so index 0 does nothing, as does any index outside the
    // array.
    if (field != nullptr && index >= 1 && index < field->nbkey) exchange(field, index, index - 1);
}

void zu_field_moveindexedkeydown(zu_tfield *field, int index)
{
    if (field != nullptr && index >= 0 && index < field->nbkey - 1) exchange(field, index, index + 1);
}

void zu_field_moveindexedkeytopos(zu_tfield *field, int from, int to)
{
    if (field == nullptr || from == to || field->nbkey == 0 || from < 0 || from >= field->nbkey) return;
    // The target is held to the array, while a bad source was refused above: moving to 99 among
    // four keys means moving to 3.
    if (to < 0) to = 0;
    if (to > field->nbkey - 1) to = field->nbkey - 1;
    // Swapping neighbours step by step keeps the other keys in order: moving A from 0 to 2 in A B
    // C D gives B C A D. Only one of the two loops has work to do.
    for (; from < to; from++)
        exchange(field, from, from + 1);
    for (; from > to; from--)
        exchange(field, from, from - 1);
}

void zu_field_deletekey(zu_tfield *field, int index)
{
    tfieldkey *k = keyat(field, index);
    if (k == nullptr) return;
    // The cell holds the address of the sub-field, so this must come before the cell is removed.
    zu_field_free(k->field.get());
    void *p = field->key.get();
    zu_array_deletecelldebug(&field->nbkey, &p, (int)sizeof(tfieldkey), index, __FILE__, __LINE__);
    zu_p32set(field->key, static_cast<tfieldkey *>(p));
}

int zu_field_insertkey(zu_tfield *field, const char *name, const char *value, const char *control)
{
    if (field == nullptr) return -1;
    // Taken before the insertion raises the count, this is both the place of the new key and the
    // result.
    int index = field->nbkey;
    setkeytexts(insertcell(field, index), name, value, control);
    return index;
}

int zu_field_insertindexedkey(zu_tfield *field, int index, const char *name, const char *value, const char *control)
{
    // An index equal to the count is allowed and appends.
    if (field == nullptr || index < 0 || index > field->nbkey) return -1;
    setkeytexts(insertcell(field, index), name, value, control);
    return index;
}

void zu_field_renamekey(zu_tfield *field, int index, const char *name, const char *value, const char *control)
{
    tfieldkey *k = keyat(field, index);
    // Despite its name this replaces the value and the control too, while the id, colour and
    // sub-field stay.
    if (k != nullptr) setkeytexts(k, name, value, control);
}

int zu_field_getkeyindex(zu_tfield *field, const char *name)
{
    if (field == nullptr || name == nullptr) return -1;
    // Letter case is ignored and the first match wins, so a later key with the same name can be
    // reached only by index.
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
    // Null means there is no such key; a key with an empty value gives an empty string.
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
    // An unknown name arrives as -1, which the indexed move ignores.
    zu_field_moveindexedkeyup(field, zu_field_getkeyindex(field, name));
}

void zu_field_movenamedkeydown(zu_tfield *field, const char *name)
{
    zu_field_moveindexedkeydown(field, zu_field_getkeyindex(field, name));
}

void zu_field_movenamedkeytopos(zu_tfield *field, const char *name, int to)
{
    // The source index is checked before the target is clamped, so an unknown name moves nothing.
    zu_field_moveindexedkeytopos(field, zu_field_getkeyindex(field, name), to);
}

zu_twbtexteditor *zu_field_gettexteditor(zu_tfield *field)
{
    return field == nullptr ? nullptr : field->texteditor.get();
}

zu_tgrapheditor *zu_field_getgrapheditor(zu_tfield *field)
{
    return field == nullptr ? nullptr : field->grapheditor.get();
}

// Useful after writing straight into the text returned by a value getter, since that goes past the
// check made by the setters.
void zu_field_controlkey(zu_tfield *field, int index) { control(keyat(field, index)); }

void zu_field_controlallkey(zu_tfield *field)
{
    // The count is 0 for a null field, so the loop does not run. Keys inside sub-fields are not
    // visited.
    for (int i = 0; i < zu_field_getnbkey(field); i++)
        zu_field_controlkey(field, i);
}
