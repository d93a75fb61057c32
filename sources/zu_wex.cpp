// Velkoran Zu script language: the records of compiled classes and the
// language's state, the class list and run-time stacks, the compiler's
// error printer, binding and the argument interface of engine calls.
#include "zu_wex.h"
#include "zu_wex_link.h"
#include "zu_wex_text.h"

#include "zu_array.h"
#include "zu_file.h"
#include "zu_mem.h"
#include "zu_plugin.h"
#include "zu_profile.h"
#include "zu_settings.h"
#include "zu_str.h"
#include "zu_stringarray.h"
#include "zu_sys.h"
#include "zu_unicode.h"
#include "zu_winbox.h"
#include "zu_xarray.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

twexcontainer ptr_twexcontainer;
twexthread ptr_twexthread;

namespace {

template <typename T> void blockfree(zu_p32<T> &p)
{
    zu_mem_dealloc(p.get());
    p.address = 0;
}

// A text table made on first use.
zu_tstringarray *texttable(zu_p32<zu_tstringarray> &t)
{
    if (!t) zu_p32set(t, zu_stringarray_new());
    return t.get();
}

void tablefree(zu_p32<zu_tstringarray> &t)
{
    zu_stringarray_free(t.get());
    t.address = 0;
}

void freevariables()
{
    zu_array_freep32(ptr_twexcontainer.nbvariable, ptr_twexcontainer.variable);
    tablefree(ptr_twexcontainer.variablename);
}

int addvariable(const char *name, int type)
{
    twexcontainer &w = ptr_twexcontainer;
    twexvariable *v = zu_array_insertp32(w.nbvariable, w.variable, w.nbvariable);
    v->type = type;
    return zu_stringarray_insertstring(texttable(w.variablename), name);
}

void copytext(char *buffer, const char *text)
{
    size_t n = strnlen(text, 511);
    memcpy(buffer, text, n);
    buffer[n] = 0;
}

// Frees a stack's entries; its size and depth become 0.
template <typename T> void freestack(int32_t &size, zu_p32<T> &entries, int32_t &depth)
{
    blockfree(entries);
    size = 0;
    depth = 0;
}

} // namespace

void zu_wex_install(void)
{
    memset(&ptr_twexcontainer, 0, sizeof ptr_twexcontainer);
    memset(&ptr_twexthread, 0, sizeof ptr_twexthread);
    zu_wex_fastreset();
    zu_wex_compileforgetoperands();
    zu_wex_compilenameremoved();
    // The frame profiler counts the instructions each frame runs.
    zu_profile_setinstructioncounter(zu_wex_getnbexecutedinstruction, zu_wex_resetnbexecutedinstruction);
}

// Classes are freed by the class store, and the state with the last one.
// A key a game set for its run goes with it: the next engine in the process
// loads with the built one.
void zu_wex_uninstall(void) { zu_wex_setloaderkey(ZU_WEX_LOADERKEY); }

void *zu_wex_getparentclass(zu_twex *wexclass)
{
    return wexclass == nullptr ? nullptr : zu_ptr<void>(wexclass->parentclass);
}

void zu_wex_setparentclass(zu_twex *wexclass, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (wexclass == nullptr) return;
    wexclass->parentclass = zu_addr32(parentclass);
    wexclass->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
}

void zu_wex_insertcontainer(zu_twex *wexclass)
{
    if (wexclass == nullptr) return;
    twexcontainer &w = ptr_twexcontainer;
    zu_p32set(*zu_array_insertp32(w.nbclass, w.wexclass, w.nbclass), wexclass);
}

void zu_wex_deletecontainer(zu_twex *wexclass)
{
    twexcontainer &w = ptr_twexcontainer;
    int i = 0;
    while (i < w.nbclass && w.wexclass[i].get() != wexclass)
        i++;
    if (wexclass == nullptr || i == w.nbclass) return;
    zu_array_deletep32(w.nbclass, w.wexclass, i);
    if (w.nbclass != 0) return;
    // The last class takes the run-time stacks with it; a stack still in
    // use means a run did not unwind.
    if (w.nbstackdata != 0) {
        zu_wex_error("Error: zu_wex_deletecontainer() stackdata not empty", "No classes", 0);
        zu_winbox_consol(-1, -1);
    }
    if (w.nbstack != 0) {
        zu_wex_error("Error: zu_wex_deletecontainer() stack not empty", "No classes", 0);
        zu_winbox_consol(-1, -1);
    }
    freestack(w.sizestack, w.stack, w.nbstack);
    freestack(w.sizestackdata, w.stackdata, w.nbstackdata);
}

void zu_wexcontainer_allocstack(int size)
{
    twexcontainer &w = ptr_twexcontainer;
    if (size <= 0 || w.sizestack >= size) return;
    blockfree(w.stack);
    zu_p32set(w.stack, static_cast<int32_t *>(zu_mem_clearalloc(size * 4)));
    w.sizestack = size;
}

void zu_wexcontainer_allocstackdata(int size)
{
    twexcontainer &w = ptr_twexcontainer;
    if (size <= 0 || w.sizestackdata >= size) return;
    blockfree(w.stackdata);
    zu_p32set(w.stackdata, static_cast<twexvariable *>(zu_mem_clearalloc(size * (int)sizeof(twexvariable))));
    w.sizestackdata = size;
}

void zu_wex_error(const char *message, const char *text, int line)
{
    tstr s;
    zu_str_copy(s, message);
    zu_winbox_printcolorconsol(s, 0xF800);
    // A compile error names the file the line came from and the line
    // there, an included file's own line rather than the joined text's;
    // "Line:" keeps the numbering resetlinecounter gave.
    tstr file;
    int own = line;
    bool located = zu_wex_compilelocate(line, file, &own);
    const twexcompilerstate &compiler = ptr_twexcontainer.compiler;
    int shown = located && compiler.linecounter == compiler.absolutelinecounter ? own : line;
    if (located && file[0] != 0)
        snprintf(s, sizeof s, "Line:%d (%.400s:%d)", shown, file, own);
    else
        snprintf(s, sizeof s, "Line:%d", shown);
    zu_winbox_printcolorconsol(s, 0xF800);
    if (text == nullptr) return;
    zu_str_copy(s, text);
    zu_winbox_printcolorconsol(s, 0xF800);
}

int zu_wex_compileaddint(const char *name) { return addvariable(name, ZU_WEX_INT); }
int zu_wex_compileaddfloat(const char *name) { return addvariable(name, ZU_WEX_FLOAT); }
int zu_wex_compileaddlong(const char *name) { return addvariable(name, ZU_WEX_LONG); }

void zu_wex_compilecreateregisters(void)
{
    twexcontainer &w = ptr_twexcontainer;
    if (w.nbvariable != 0) return;
    // The cells in one block: added one by one, every register would grow
    // the array again, and every compilation after the last class was freed
    // makes them anew.
    twexvariable *v = zu_array_insertp32(w.nbvariable, w.variable, 0, ZU_WEX_NBREGISTER);
    if (v == nullptr) return;
    const int kinds[3] = {ZU_WEX_INT, ZU_WEX_FLOAT, ZU_WEX_LONG};
    for (int i = 0; i < ZU_WEX_NBREGISTER; i++)
        v[i].type = kinds[i % 3];
    // Their names are the same every time: laid from a copy once made.
    if (zu_wex_compilelaytable(ZU_WEX_KEPTREGISTERS, w.variablename)) return;
    zu_tstringarray *names = texttable(w.variablename);
    bool fresh = zu_stringarray_getnbstring(names) == 0;
    for (int n = 0; n < ZU_WEX_NBREGISTER / 3; n++) {
        char name[8];
        snprintf(name, sizeof name, "$d%d", n);
        for (int k = 0; k < 3; k++) {
            name[1] = "dfa"[k];
            zu_stringarray_insertstring(names, name);
        }
    }
    if (fresh) zu_wex_compilekeeptable(ZU_WEX_KEPTREGISTERS, w.variablename);
}

zu_twex *zu_wex_new(const char *name)
{
    zu_twex *c = static_cast<zu_twex *>(zu_mem_clearalloc((int)sizeof(zu_twex)));
    copytext(c->name, name == nullptr ? "" : name);
    c->nbreference = 1;
    // Built by hand, its operands hold their final values already: linking
    // only looks its names up again.
    c->flags = ZU_WEX_FLAGFINAL | ZU_WEX_FLAGLINKED;
    zu_wex_compilecreateregisters();
    zu_wexcontainer_allocstack(ZU_WEX_STACKSIZE);
    zu_wexcontainer_allocstackdata(ZU_WEX_STACKSIZE);
    zu_wex_insertcontainer(c);
    zu_wex_insertlink(&c, 1);
    return c;
}

int zu_wex_insertlink(zu_twex *const *classes, int count)
{
    twexcontainer &w = ptr_twexcontainer;
    int g = w.nblink;
    twexlink *link = zu_array_insertp32(w.nblink, w.link, g);
    link->nbclass = 0;
    link->wexclass.address = 0;
    for (int i = 0; i < count; i++)
        zu_p32set(*zu_array_insertp32(link->nbclass, link->wexclass, link->nbclass), classes[i]);
    return g;
}

zu_twex *zu_wex_getnamedclass(const char *name)
{
    if (name == nullptr) return nullptr;
    twexcontainer &w = ptr_twexcontainer;
    for (int i = 0; i < w.nbclass; i++)
        if (zu_str_cmpcase(w.wexclass[i]->name, name) == 0) return w.wexclass[i].get();
    return nullptr;
}

namespace {

// Takes the class out of every link group; a group it leaves empty goes.
void unlink(zu_twex *c)
{
    twexcontainer &w = ptr_twexcontainer;
    for (int g = w.nblink - 1; g >= 0; g--) {
        twexlink &link = w.link[g];
        bool held = false;
        for (int i = link.nbclass - 1; i >= 0; i--)
            if (link.wexclass[i].get() == c) {
                zu_array_deletep32(link.nbclass, link.wexclass, i);
                held = true;
            }
        if (held && link.nbclass == 0) {
            zu_array_freep32(link.nbclass, link.wexclass);
            zu_array_deletep32(w.nblink, w.link, g);
        }
    }
}

// An operand that names nothing: the int immediate 0.
void resetoperand(twexoperand &op)
{
    op.index = ZU_WEX_IMMINT;
    op.intvalue = 0;
    op.floatvalue = 0.0f;
    op.pointer = 0;
}

template <typename F> void eachoperand(zu_twex *c, F f)
{
    for (int i = 0; i < c->nbinstruction; i++) {
        twexinstruction &ins = c->instruction[i];
        for (int k = 0; k < ins.nboperand; k++)
            f(ins.operand[k]);
    }
}

// Removes global variable v; every index above it moves down by one in the
// variable lists of the class being freed and of all classes in the list,
// so the table stays dense. Operands follow by index, not by name: a class
// whose operand texts were dropped cannot be linked by name again.
void deletevariable(int v, zu_twex *freed)
{
    twexcontainer &w = ptr_twexcontainer;
    if (v < 0 || v >= w.nbvariable) return;
    zu_stringarray_deletestring(w.variablename.get(), v);
    zu_wex_compilenameremoved();
    zu_array_deletep32(w.nbvariable, w.variable, v);
    for (int i = 0; i < w.nbclass; i++) {
        zu_twex *c = w.wexclass[i].get();
        for (int k = 0; k < c->nbvariable; k++)
            if (c->variable[k] > v) c->variable[k]--;
        eachoperand(c, [v](twexoperand &op) {
            if (op.index == v)
                resetoperand(op);
            else if (op.index > v)
                op.index--;
        });
    }
    for (int k = 0; k < freed->nbvariable; k++)
        if (freed->variable[k] > v) freed->variable[k]--;
}

bool within(uint32_t p, const void *start, int64_t bytes)
{
    if (start == nullptr) return false;
    uint32_t s = zu_addr32(start);
    return p >= s && (int64_t)p - s <= bytes;
}

// Whether an operand of another class names the class: the class itself,
// one of its labels or tables, by its forms or by its text.
bool namesclass(const zu_twex *freed, const twexoperand &op, const char *text)
{
    switch (op.index) {
    case -10:
    case -16:
        if (op.pointer == zu_addr32(freed)) return true;
        break;
    case -11:
    case -17:
        if (within(op.pointer, freed->instruction.get(), (int64_t)freed->nbinstruction * sizeof(twexinstruction)))
            return true;
        break;
    case -12:
        if (within(op.pointer, freed->datastring.get(), freed->sizedatastring)) return true;
        break;
    case -13:
        if (within(op.pointer, freed->data.get(), (int64_t)freed->nbdata * 8)) return true;
        break;
    case -14:
        if (within(op.pointer, freed->databyte.get(), freed->sizedatabyte)) return true;
        break;
    default:
        return false;
    }
    if (text == nullptr) return false;
    if (strncasecmp(text, "class::", 7) == 0 && zu_str_cmpcase(text + 7, freed->name) == 0) return true;
    size_t n = strlen(freed->name);
    return n != 0 && strncasecmp(text, freed->name, n) == 0 && text[n] == ':' && text[n + 1] == ':';
}

// The classes left stop naming a class that goes.
void forgetclass(zu_twex *freed)
{
    twexcontainer &w = ptr_twexcontainer;
    for (int i = 0; i < w.nbclass; i++) {
        zu_twex *c = w.wexclass[i].get();
        eachoperand(c, [c, freed](twexoperand &op) {
            if (namesclass(freed, op, zu_stringarray_getstring(c->operandtext.get(), op.text))) resetoperand(op);
        });
    }
}

// Frees a class whatever its count: everything but the relinking of the
// classes left, which the callers do once.
void releaseclass(zu_twex *c)
{
    zu_wex_fastfree(c);
    zu_wex_deletecontainer(c);
    forgetclass(c);
    bool compiling = ptr_twexcontainer.compiledclass.get() == c;
    if (compiling) ptr_twexcontainer.compiledclass.address = 0;
    zu_array_freep32(c->nblabel, c->label);
    tablefree(c->labelname);
    tablefree(c->operandtext);
    if (c->operandpool) {
        blockfree(c->operandpool);
    } else {
        for (int i = 0; i < c->nbinstruction; i++)
            if (zu_wex_compilesharedoperands(c->instruction[i].operand.get()))
                c->instruction[i].operand.address = 0;
            else
                blockfree(c->instruction[i].operand);
    }
    // The shared operand blocks served only the class under construction.
    if (compiling) zu_wex_compilereleaseoperands();
    zu_array_freep32(c->nbinstruction, c->instruction);
    // The class's own variables go, in order, from the remaining list. With
    // no class left every variable goes at once when the caller settles:
    // taking them out one by one first would walk the whole name table for
    // each of them.
    if (ptr_twexcontainer.nbclass == 0 && c->nbvariable > 0) zu_wex_compilenameremoved();
    while (ptr_twexcontainer.nbclass != 0 && c->nbvariable > 0) {
        int v = c->variable[0];
        zu_array_deletep32(c->nbvariable, c->variable, 0);
        deletevariable(v, c);
    }
    zu_array_freep32(c->nbvariable, c->variable);
    zu_array_freep32(c->nbtablestring, c->tablestring);
    tablefree(c->tablestringname);
    zu_array_freep32(c->sizedatastring, c->datastring);
    zu_array_freep32(c->nbtable, c->table);
    tablefree(c->tablename);
    blockfree(c->data);
    c->nbdata = 0;
    zu_array_freep32(c->nbtablebyte, c->tablebyte);
    tablefree(c->tablebytename);
    zu_array_freep32(c->sizedatabyte, c->databyte);
    zu_winbox_texteditorfree(c->source.get());
    c->source.address = 0;
    unlink(c);
    if (c->deleteparentclass != 0 && c->parentclass != 0)
        zu_ptr<void(void *)>(c->deleteparentclass)(zu_ptr<void>(c->parentclass));
    if (ptr_twexthread.current == c) {
        ptr_twexthread.current = nullptr;
        ptr_twexthread.instruction = nullptr;
    }
    zu_mem_dealloc(c);
}

// After classes went: the registers and every global go with the last
// class; otherwise the others are linked again (variables moved, names of
// the freed classes resolve to nothing now).
void settle()
{
    twexcontainer &w = ptr_twexcontainer;
    if (w.nbclass == 0) {
        freevariables();
        return;
    }
    // Variable operands point at their value words again: the table moved.
    for (int i = 0; i < w.nbclass; i++)
        eachoperand(w.wexclass[i].get(), [&](twexoperand &op) {
            if (op.index >= 0 && op.index < w.nbvariable) op.pointer = zu_addr32(&w.variable[op.index].value);
        });
    for (int i = 0; i < w.nbclass; i++)
        zu_wex_compilesetreference(w.wexclass[i].get());
}

// String literals point at their text after the "string::" prefix; the
// texts move when the operand texts grow.
void pointstrings(zu_twex *c)
{
    for (int i = 0; i < c->nbinstruction; i++) {
        twexinstruction &ins = c->instruction[i];
        for (int k = 0; k < ins.nboperand; k++) {
            twexoperand &op = ins.operand[k];
            if (op.index != ZU_WEX_IMMSTRING) continue;
            const char *text = zu_stringarray_getstring(c->operandtext.get(), op.text);
            if (text != nullptr && strncasecmp(text, "string::", 8) == 0) op.pointer = zu_addr32(text + 8);
        }
    }
}

} // namespace

void zu_wex_free(zu_twex *wexclass)
{
    if (wexclass == nullptr) return;
    if (--wexclass->nbreference > 0) return;
    releaseclass(wexclass);
    settle();
}

void zu_wex_freelink(zu_twex *wexclass)
{
    if (wexclass == nullptr) return;
    twexcontainer &w = ptr_twexcontainer;
    for (int g = 0; g < w.nblink; g++) {
        twexlink &link = w.link[g];
        for (int i = 0; i < link.nbclass; i++) {
            if (link.wexclass[i].get() != wexclass) continue;
            int32_t n = link.nbclass;
            zu_p32<zu_p32<zu_twex>> classes = link.wexclass;
            zu_array_deletep32(w.nblink, w.link, g);
            for (int k = 0; k < n; k++) {
                zu_twex *c = classes[k].get();
                if (--c->nbreference <= 0) releaseclass(c);
            }
            zu_array_freep32(n, classes);
            settle();
            return;
        }
    }
}

void zu_wex_freeall(void)
{
    twexcontainer &w = ptr_twexcontainer;
    while (w.nbclass > 0)
        releaseclass(w.wexclass[w.nbclass - 1].get());
    while (w.nblink > 0) {
        zu_array_freep32(w.link[w.nblink - 1].nbclass, w.link[w.nblink - 1].wexclass);
        zu_array_deletep32(w.nblink, w.link, w.nblink - 1);
    }
    freevariables();
}

namespace {

// A name table with every name replaced where keep says no.
template <typename K> void renametable(zu_p32<zu_tstringarray> &table, int count, const char *replacement, K keep)
{
    if (!table) return;
    zu_tstringarray *old = table.get();
    zu_tstringarray *t = zu_stringarray_new();
    for (int i = 0; i < count; i++) {
        const char *name = zu_stringarray_getstring(old, i);
        zu_stringarray_insertstring(t, name != nullptr && keep(name) ? name : replacement);
    }
    zu_stringarray_usehashlist(t, 0);
    zu_stringarray_free(old);
    zu_p32set(table, t);
}

void optimizeclass(zu_twex *c)
{
    zu_wex_fastforget();
    // Operand texts: "unreferenced" for all but the string literals, whose
    // characters their values point at.
    zu_tstringarray *old = c->operandtext.get();
    zu_tstringarray *texts = zu_stringarray_new();
    zu_stringarray_insertstring(texts, "unreferenced");
    eachoperand(c, [old, texts](twexoperand &op) {
        const char *text = op.index == ZU_WEX_IMMSTRING ? zu_stringarray_getstring(old, op.text) : nullptr;
        op.text = text != nullptr ? zu_stringarray_insertstring(texts, text) : 0;
    });
    zu_stringarray_usehashlist(texts, 0);
    zu_stringarray_free(old);
    zu_p32set(c->operandtext, texts);
    pointstrings(c);
    eachoperand(c, [](twexoperand &op) {
        if (op.index != ZU_WEX_IMMSTRING) return;
        op.intvalue = (int32_t)op.pointer;
        op.floatvalue = (float)op.intvalue;
    });
    renametable(c->labelname, c->nblabel, "@unreferenced",
                [](const char *name) { return strchr(name, '@') == nullptr; });
    auto none = [](const char *) { return false; };
    renametable(c->tablestringname, c->nbtablestring, "unreferenced", none);
    renametable(c->tablename, c->nbtable, "unreferenced", none);
    renametable(c->tablebytename, c->nbtablebyte, "unreferenced", none);
    if (ptr_twexcontainer.variablename) zu_stringarray_usehashlist(ptr_twexcontainer.variablename.get(), 0);
    if (ptr_twexcontainer.compiler.keyword) zu_stringarray_usehashlist(ptr_twexcontainer.compiler.keyword.get(), 0);
    zu_winbox_texteditorfree(c->source.get());
    c->source.address = 0;
}

} // namespace

void zu_wex_optimizememory(zu_twex *wexclass)
{
    if (wexclass != nullptr) optimizeclass(wexclass);
}

void zu_wex_optimizememorylink(zu_twex *wexclass)
{
    twexcontainer &w = ptr_twexcontainer;
    if (wexclass == nullptr) return;
    for (int g = 0; g < w.nblink; g++) {
        twexlink &link = w.link[g];
        for (int i = 0; i < link.nbclass; i++) {
            if (link.wexclass[i].get() != wexclass) continue;
            for (int k = 0; k < link.nbclass; k++)
                optimizeclass(link.wexclass[k].get());
            return;
        }
    }
}

void zu_wex_optimizememoryall(void)
{
    twexcontainer &w = ptr_twexcontainer;
    for (int i = 0; i < w.nbclass; i++)
        optimizeclass(w.wexclass[i].get());
}

int zu_wex_addinstruction(zu_twex *wexclass, int opcode, int line)
{
    if (wexclass == nullptr) return -1;
    int n = wexclass->nbinstruction;
    twexinstruction *ins = zu_array_insertp32(wexclass->nbinstruction, wexclass->instruction, n);
    zu_wex_fastforget();
    ins->id = opcode;
    zu_twexexecfunction exec = opcode >= 0 && opcode < ZU_WEX_NBOPCODE ? ptr_twexcompiler[opcode].exec : nullptr;
    ins->exec = exec == nullptr ? 0 : zu_addr32(reinterpret_cast<void *>(exec));
    ins->line = line;
    ins->sourceline = line;
    return n;
}

int zu_wex_addoperand(zu_twex *wexclass, const char *text, int reference, int intvalue, float floatvalue,
                      uint32_t pointer)
{
    // Operands gathered into one block no longer grow.
    if (wexclass == nullptr || wexclass->nbinstruction == 0 || wexclass->operandpool) return -1;
    int j = wexclass->nbinstruction - 1;
    twexinstruction *ins = &wexclass->instruction[j];
    int n = ins->nboperand;
    zu_wex_compileownoperands(ins);
    twexoperand *op = zu_array_insertp32(ins->nboperand, ins->operand, n);
    zu_tstringarray *texts = texttable(wexclass->operandtext);
    int t = zu_stringarray_insertstring(texts, text == nullptr ? "" : text);
    zu_stringarray_setuservalue(texts, t, j);
    zu_stringarray_setuserid(texts, t, n);
    op->text = t;
    op->index = reference;
    op->intvalue = intvalue;
    op->floatvalue = floatvalue;
    op->pointer = pointer;
    pointstrings(wexclass);
    zu_wex_fastforget();
    return n;
}

int zu_wex_addlabel(zu_twex *wexclass, const char *name)
{
    if (wexclass == nullptr || name == nullptr) return -1;
    int n = wexclass->nblabel;
    twexlabel *label = zu_array_insertp32(wexclass->nblabel, wexclass->label, n);
    label->address = wexclass->nbinstruction;
    label->line = wexclass->nbinstruction == 0 ? 0 : wexclass->instruction[wexclass->nbinstruction - 1].line;
    zu_stringarray_insertstring(texttable(wexclass->labelname), name);
    return n;
}

int zu_wex_addvariable(zu_twex *wexclass, const char *name, int type, uint32_t value)
{
    if (wexclass == nullptr || name == nullptr) return -1;
    tstr full;
    snprintf(full, sizeof full, "%.250s::%.250s", wexclass->name, name);
    int v = addvariable(full, type);
    ptr_twexcontainer.variable[v].value = value;
    *zu_array_insertp32(wexclass->nbvariable, wexclass->variable, wexclass->nbvariable) = v;
    return v;
}

int zu_wex_adddatatable(zu_twex *wexclass, const char *name, const int32_t *values, int count)
{
    if (wexclass == nullptr || name == nullptr || count < 0 || (values == nullptr && count > 0)) return -1;
    zu_twex *c = wexclass;
    int first = c->nbdata;
    if (count > 0) {
        uint32_t *cells = static_cast<uint32_t *>(zu_mem_realloc(c->data.get(), (first + count) * 8));
        for (int i = 0; i < count; i++) {
            cells[2 * (first + i)] = (uint32_t)values[i];
            cells[2 * (first + i) + 1] = 0;
        }
        zu_p32set(c->data, cells);
        c->nbdata = first + count;
    }
    *zu_array_insertp32(c->nbtable, c->table, c->nbtable) = first;
    return zu_stringarray_insertstring(texttable(c->tablename), name);
}

int zu_wex_addstringtable(zu_twex *wexclass, const char *name, const char *text)
{
    if (wexclass == nullptr || name == nullptr || text == nullptr) return -1;
    zu_twex *c = wexclass;
    int offset = c->sizedatastring;
    int n = (int)strlen(text) + 1;
    memcpy(zu_array_insertp32(c->sizedatastring, c->datastring, offset, n), text, (size_t)n);
    *zu_array_insertp32(c->nbtablestring, c->tablestring, c->nbtablestring) = offset;
    return zu_stringarray_insertstring(texttable(c->tablestringname), name);
}

int zu_wex_addbytetable(zu_twex *wexclass, const char *name, const void *bytes, int count)
{
    if (wexclass == nullptr || name == nullptr || count < 0 || (bytes == nullptr && count > 0)) return -1;
    zu_twex *c = wexclass;
    int offset = c->sizedatabyte;
    if (count > 0) memcpy(zu_array_insertp32(c->sizedatabyte, c->databyte, offset, count), bytes, (size_t)count);
    *zu_array_insertp32(c->nbtablebyte, c->tablebyte, c->nbtablebyte) = offset;
    return zu_stringarray_insertstring(texttable(c->tablebytename), name);
}

// The keyword table: the instructions at their opcodes, then the
// directives, which only compile.
const twexkeyword ptr_twexcompiler[ZU_WEX_NBKEYWORD] = {
    {"rem", 0x00, zu_wex_compilerem, nullptr},
    {"nop", 0x01, zu_wex_compilenop, zu_wex_execnop},
    {"goto", 0x02, zu_wex_compilegoto, zu_wex_execgoto},
    {"gosub", 0x03, zu_wex_compilegosub, zu_wex_execgosub},
    {"callfunction", 0x04, zu_wex_compilecallfunction, zu_wex_execcallfunction},
    {"callwexfunction", 0x05, zu_wex_compilecallwexfunction, zu_wex_execcallwexfunction},
    {"pushreg", 0x06, zu_wex_compilepushreg, zu_wex_execpushreg},
    {"popreg", 0x07, zu_wex_compilepopreg, zu_wex_execpopreg},
    {"setreg", 0x08, zu_wex_compilesetreg, zu_wex_execsetreg},
    {"return", 0x09, zu_wex_compilereturn, zu_wex_execreturn},
    {"ret", 0x0a, zu_wex_compileret, zu_wex_execret},
    {"end", 0x0b, zu_wex_compileend, zu_wex_execend},
    {"breakpoint", 0x0c, zu_wex_compilebreakpoint, zu_wex_execbreakpoint},
    {"getstackpointer", 0x0d, zu_wex_compilegetstackpointer, zu_wex_execgetstackpointer},
    {"push", 0x0e, zu_wex_compilepush, zu_wex_execpush},
    {"pop", 0x0f, zu_wex_compilepop, zu_wex_execpop},
    {"pushstring", 0x10, zu_wex_compilepushstring, zu_wex_execpushstring},
    {"popstring", 0x11, zu_wex_compilepopstring, zu_wex_execpopstring},
    {"get", 0x12, zu_wex_compileget, zu_wex_execget},
    {"put", 0x13, zu_wex_compileput, zu_wex_execput},
    {"mov", 0x14, zu_wex_compilemov, zu_wex_execmov},
    {"xchg", 0x15, zu_wex_compilexchg, zu_wex_execxchg},
    {"not", 0x16, zu_wex_compilenot, zu_wex_execnot},
    {"or", 0x17, zu_wex_compileor, zu_wex_execor},
    {"and", 0x18, zu_wex_compileand, zu_wex_execand},
    {"xor", 0x19, zu_wex_compilexor, zu_wex_execxor},
    {"neg", 0x1a, zu_wex_compileneg, zu_wex_execneg},
    {"add", 0x1b, zu_wex_compileadd, zu_wex_execadd},
    {"sub", 0x1c, zu_wex_compilesub, zu_wex_execsub},
    {"mul", 0x1d, zu_wex_compilemul, zu_wex_execmul},
    {"div", 0x1e, zu_wex_compilediv, zu_wex_execdiv},
    {"mod", 0x1f, zu_wex_compilemod, zu_wex_execmod},
    {"abs", 0x20, zu_wex_compileabs, zu_wex_execabs},
    {"sqrt", 0x21, zu_wex_compilesqrt, zu_wex_execsqrt},
    {"sal", 0x22, zu_wex_compilesal, zu_wex_execsal},
    {"sar", 0x23, zu_wex_compilesar, zu_wex_execsar},
    {"ifequ", 0x24, zu_wex_compileifequ, zu_wex_execifequ},
    {"ifnotequ", 0x25, zu_wex_compileifnotequ, zu_wex_execifnotequ},
    {"ifgreat", 0x26, zu_wex_compileifgreat, zu_wex_execifgreat},
    {"ifgreatequ", 0x27, zu_wex_compileifgreatequ, zu_wex_execifgreatequ},
    {"iflow", 0x28, zu_wex_compileiflow, zu_wex_execiflow},
    {"iflowequ", 0x29, zu_wex_compileiflowequ, zu_wex_execiflowequ},
    {"ifor", 0x2a, zu_wex_compileifor, zu_wex_execifor},
    {"ifnotor", 0x2b, zu_wex_compileifnotor, zu_wex_execifnotor},
    {"ifand", 0x2c, zu_wex_compileifand, zu_wex_execifand},
    {"ifnotand", 0x2d, zu_wex_compileifnotand, zu_wex_execifnotand},
    {"ifxor", 0x2e, zu_wex_compileifxor, zu_wex_execifxor},
    {"ifnotxor", 0x2f, zu_wex_compileifnotxor, zu_wex_execifnotxor},
    {"peekint8", 0x30, zu_wex_compilepeekint8, zu_wex_execpeekint8},
    {"peekuint8", 0x31, zu_wex_compilepeekuint8, zu_wex_execpeekuint8},
    {"peekint16", 0x32, zu_wex_compilepeekint16, zu_wex_execpeekint16},
    {"peekuint16", 0x33, zu_wex_compilepeekuint16, zu_wex_execpeekuint16},
    {"peekint32", 0x34, zu_wex_compilepeekint32, zu_wex_execpeekint32},
    {"peekuint32", 0x35, zu_wex_compilepeekuint32, zu_wex_execpeekuint32},
    {"peekint64", 0x36, zu_wex_compilepeekint64, zu_wex_execpeekint64},
    {"peekuint64", 0x37, zu_wex_compilepeekuint64, zu_wex_execpeekuint64},
    {"peekfloat32", 0x38, zu_wex_compilepeekfloat32, zu_wex_execpeekfloat32},
    {"peekfloat64", 0x39, zu_wex_compilepeekfloat64, zu_wex_execpeekfloat64},
    {"peekint", 0x3a, zu_wex_compilepeekint, zu_wex_execpeekint},
    {"peekfloat", 0x3b, zu_wex_compilepeekfloat, zu_wex_execpeekfloat},
    {"peeklong", 0x3c, zu_wex_compilepeeklong, zu_wex_execpeeklong},
    {"peekvoid", 0x3d, zu_wex_compilepeekvoid, zu_wex_execpeekvoid},
    {"pokeint8", 0x3e, zu_wex_compilepokeint8, zu_wex_execpokeint8},
    {"pokeint16", 0x3f, zu_wex_compilepokeint16, zu_wex_execpokeint16},
    {"pokeint32", 0x40, zu_wex_compilepokeint32, zu_wex_execpokeint32},
    {"pokeint64", 0x41, zu_wex_compilepokeint64, zu_wex_execpokeint64},
    {"pokefloat32", 0x42, zu_wex_compilepokefloat32, zu_wex_execpokefloat32},
    {"pokefloat64", 0x43, zu_wex_compilepokefloat64, zu_wex_execpokefloat64},
    {"pokeint", 0x44, zu_wex_compilepokeint, zu_wex_execpokeint},
    {"pokefloat", 0x45, zu_wex_compilepokefloat, zu_wex_execpokefloat},
    {"pokelong", 0x46, zu_wex_compilepokelong, zu_wex_execpokelong},
    {"pokevoid", 0x47, zu_wex_compilepokevoid, zu_wex_execpokevoid},
    {"addressof", 0x48, zu_wex_compileaddressof, zu_wex_execaddressof},
    {"casttoint", 0x49, zu_wex_compilecasttoint, zu_wex_execcasttoint},
    {"casttofloat", 0x4a, zu_wex_compilecasttofloat, zu_wex_execcasttofloat},
    {"casttolong", 0x4b, zu_wex_compilecasttolong, zu_wex_execcasttolong},
    {"casttovoid", 0x4c, zu_wex_compilecasttovoid, zu_wex_execcasttovoid},
    {"callcfunction", 0x4d, zu_wex_compilecallcfunction, zu_wex_execcallcfunction},
    {"resetlinecounter", 0x50, zu_wex_compileresetlinecounter, nullptr},
    {"group", 0x4e, zu_wex_compilegroup, nullptr},
    {"endgroup", 0x4f, zu_wex_compileendgroup, nullptr},
    {"declarefunction", 0x51, zu_wex_compiledeclarefunction, nullptr},
    {"function", 0x52, zu_wex_compilefunction, nullptr},
    {"endfunction", 0x53, zu_wex_compileendfunction, nullptr},
    {"dim", 0x54, zu_wex_compiledim, nullptr},
    {"declarewexfunction", 0x55, zu_wex_compiledeclarewexfunction, nullptr},
    {"label", 0x56, zu_wex_compilelabel, nullptr},
    {"declareexternfunction", 0x57, zu_wex_compiledeclareexternfunction, nullptr},
    {"declarewexexternfunction", 0x58, zu_wex_compiledeclarewexexternfunction, nullptr},
    {"conststring", 0x59, zu_wex_compileconststring, nullptr},
    {"labeldata", 0x5a, zu_wex_compilelabeldata, nullptr},
    {"dataint", 0x5b, zu_wex_compiledataint, nullptr},
    {"datafloat", 0x5c, zu_wex_compiledatafloat, nullptr},
    {"datalong", 0x5d, zu_wex_compiledatalong, nullptr},
    {"datavoid", 0x5e, zu_wex_compiledatavoid, nullptr},
    {"labeldatabyte", 0x5f, zu_wex_compilelabeldatabyte, nullptr},
    {"databyte", 0x60, zu_wex_compiledatabyte, nullptr},
    {"datastring", 0x61, zu_wex_compiledatastring, nullptr},
    {"stringblock", 0x62, zu_wex_compilestringblock, nullptr},
    {"endstringblock", 0x63, zu_wex_compileendstringblock, nullptr},
    {"define", 0x64, zu_wex_compiledefine, nullptr},
    {"undefine", 0x65, zu_wex_compileundefine, nullptr},
    {"const", 0x66, zu_wex_compileconst, nullptr},
    {"enum", 0x67, zu_wex_compileenum, nullptr},
    {"endenum", 0x68, zu_wex_compileendenum, nullptr},
    {"typedef", 0x69, zu_wex_compiletypedef, nullptr},
    {"type", 0x6a, zu_wex_compiletype, nullptr},
    {"endtype", 0x6b, zu_wex_compileendtype, nullptr},
    {"template", 0x6c, zu_wex_compiletemplate, nullptr},
    {"endtemplate", 0x6d, zu_wex_compileendtemplate, nullptr},
    {"ifdef", 0x6e, zu_wex_compileifdef, nullptr},
    {"ifndef", 0x6f, zu_wex_compileifndef, nullptr},
    {"elsedef", 0x70, zu_wex_compileelsedef, nullptr},
    {"enddef", 0x71, zu_wex_compileenddef, nullptr},
    {"class", 0x72, zu_wex_compileclass, nullptr},
    {"include", 0x73, zu_wex_compileinclude, nullptr},
    {"import", 0x74, zu_wex_compileimport, nullptr},
    {"if", 0x75, zu_wex_compileif, nullptr},
    {"if2", 0x76, zu_wex_compileif2, nullptr},
    {"if3", 0x77, zu_wex_compileif3, nullptr},
    {"if4", 0x78, zu_wex_compileif4, nullptr},
    {"if5", 0x79, zu_wex_compileif5, nullptr},
    {"if6", 0x7a, zu_wex_compileif6, nullptr},
    {"if7", 0x7b, zu_wex_compileif7, nullptr},
    {"if8", 0x7c, zu_wex_compileif8, nullptr},
    {"ifequ_then", 0x7d, zu_wex_compileifequ_then, nullptr},
    {"ifnotequ_then", 0x7e, zu_wex_compileifnotequ_then, nullptr},
    {"ifgreat_then", 0x7f, zu_wex_compileifgreat_then, nullptr},
    {"ifgreatequ_then", 0x80, zu_wex_compileifgreatequ_then, nullptr},
    {"iflow_then", 0x81, zu_wex_compileiflow_then, nullptr},
    {"iflowequ_then", 0x82, zu_wex_compileiflowequ_then, nullptr},
    {"ifor_then", 0x83, zu_wex_compileifor_then, nullptr},
    {"ifnotor_then", 0x84, zu_wex_compileifnotor_then, nullptr},
    {"ifand_then", 0x85, zu_wex_compileifand_then, nullptr},
    {"ifnotand_then", 0x86, zu_wex_compileifnotand_then, nullptr},
    {"ifxor_then", 0x87, zu_wex_compileifxor_then, nullptr},
    {"ifnotxor_then", 0x88, zu_wex_compileifnotxor_then, nullptr},
    {"elseif", 0x89, zu_wex_compileelseif, nullptr},
    {"elseif2", 0x8a, zu_wex_compileelseif2, nullptr},
    {"elseif3", 0x8b, zu_wex_compileelseif3, nullptr},
    {"elseif4", 0x8c, zu_wex_compileelseif4, nullptr},
    {"elseif5", 0x8d, zu_wex_compileelseif5, nullptr},
    {"elseif6", 0x8e, zu_wex_compileelseif6, nullptr},
    {"elseif7", 0x8f, zu_wex_compileelseif7, nullptr},
    {"elseif8", 0x90, zu_wex_compileelseif8, nullptr},
    {"elseifequ_then", 0x91, zu_wex_compileelseifequ_then, nullptr},
    {"elseifnotequ_then", 0x92, zu_wex_compileelseifnotequ_then, nullptr},
    {"elseifgreat_then", 0x93, zu_wex_compileelseifgreat_then, nullptr},
    {"elseifgreatequ_then", 0x94, zu_wex_compileelseifgreatequ_then, nullptr},
    {"elseiflow_then", 0x95, zu_wex_compileelseiflow_then, nullptr},
    {"elseiflowequ_then", 0x96, zu_wex_compileelseiflowequ_then, nullptr},
    {"elseifor_then", 0x97, zu_wex_compileelseifor_then, nullptr},
    {"elseifnotor_then", 0x98, zu_wex_compileelseifnotor_then, nullptr},
    {"elseifand_then", 0x99, zu_wex_compileelseifand_then, nullptr},
    {"elseifnotand_then", 0x9a, zu_wex_compileelseifnotand_then, nullptr},
    {"elseifxor_then", 0x9b, zu_wex_compileelseifxor_then, nullptr},
    {"elseifnotxor_then", 0x9c, zu_wex_compileelseifnotxor_then, nullptr},
    {"else", 0x9d, zu_wex_compileelse, nullptr},
    {"endif", 0x9e, zu_wex_compileendif, nullptr},
    {"select", 0x9f, zu_wex_compileselect, nullptr},
    {"case", 0xa0, zu_wex_compilecase, nullptr},
    {"default", 0xa1, zu_wex_compiledefault, nullptr},
    {"endselect", 0xa2, zu_wex_compileendselect, nullptr},
    {"for", 0xa3, zu_wex_compilefor, nullptr},
    {"next", 0xa4, zu_wex_compilenext, nullptr},
    {"while", 0xa5, zu_wex_compilewhile, nullptr},
    {"wend", 0xa6, zu_wex_compilewend, nullptr},
    {"do", 0xa7, zu_wex_compiledo, nullptr},
    {"loopwhile", 0xa8, zu_wex_compileloopwhile, nullptr},
    {"break", 0xa9, zu_wex_compilebreak, nullptr},
    {"continue", 0xaa, zu_wex_compilecontinue, nullptr},
    {"classtype", 0xab, zu_wex_compileclasstype, nullptr},
    {"useclass", 0xac, zu_wex_compileuseclass, nullptr},
    {"{", 0xad, zu_wex_compilesymbol_openbracket, nullptr},
    {"}", 0xae, zu_wex_compilesymbol_closebracket, nullptr},
};

// Linking.

namespace {

int findname(zu_p32<zu_tstringarray> &table, const char *name, int count)
{
    // An empty table (a class without tables, say) answers without hashing.
    if (count <= 0) return -1;
    int i = zu_stringarray_getstringindex(table.get(), name);
    return i >= 0 && i < count ? i : -1;
}

void setforms(twexoperand &op, int code, int32_t i, float f, uint32_t p)
{
    op.index = code;
    op.intvalue = i;
    op.floatvalue = f;
    op.pointer = p;
}

void setclassforms(twexoperand &op, int code, zu_twex *c)
{
    uint32_t a = zu_addr32(c);
    setforms(op, code, (int32_t)a, (float)a, a);
}

uint32_t instructionaddress(zu_twex *c, int address)
{
    return address >= 0 && address < c->nbinstruction ? zu_addr32(&c->instruction[address]) : 0;
}

// The address forms of the class's own labels, tables and literals: they
// move with the class's arrays.
bool ownaddress(zu_twex *c, twexoperand &op, const char *text)
{
    int32_t i = op.intvalue;
    switch (op.index) {
    case ZU_WEX_IMMLABEL:
        op.pointer = instructionaddress(c, i);
        return true;
    case ZU_WEX_IMMSTRING: {
        uint32_t a = strlen(text) >= 8 ? zu_addr32(text + 8) : 0;
        setforms(op, op.index, (int32_t)a, (float)a, a);
        return true;
    }
    case ZU_WEX_IMMTHIS:
        setclassforms(op, op.index, c);
        return true;
    case ZU_WEX_IMMDATATABLE:
        op.pointer = i >= 0 && i < c->nbtable && c->table[i] >= 0 && c->table[i] <= c->nbdata
                         ? zu_addr32(c->data.get() + 2 * (size_t)c->table[i])
                         : 0;
        return true;
    case ZU_WEX_IMMSTRINGTABLE:
        op.pointer = i >= 0 && i < c->nbtablestring && c->tablestring[i] >= 0 && c->tablestring[i] <= c->sizedatastring
                         ? zu_addr32(c->datastring.get() + c->tablestring[i])
                         : 0;
        return true;
    case ZU_WEX_IMMBYTETABLE:
        op.pointer = i >= 0 && i < c->nbtablebyte && c->tablebyte[i] >= 0 && c->tablebyte[i] <= c->sizedatabyte
                         ? zu_addr32(c->databyte.get() + c->tablebyte[i])
                         : 0;
        return true;
    default:
        return false;
    }
}

void ownlabel(zu_twex *c, twexoperand &op, int i)
{
    op.index = ZU_WEX_IMMLABEL;
    op.intvalue = c->label[i].address;
    op.floatvalue = (float)op.intvalue;
    op.pointer = instructionaddress(c, op.intvalue);
}

// A fresh class's own names: labels, literals, this, tables. label: the
// label the text names, -1 for none, -2 to look it up.
bool ownname(zu_twex *c, twexoperand &op, const char *text, int label)
{
    int i;
    if ((i = label == -2 ? findname(c->labelname, text, c->nblabel) : label) >= 0) {
        ownlabel(c, op, i);
        return true;
    } else if (strncasecmp(text, "string::", 8) == 0) {
        op.index = ZU_WEX_IMMSTRING;
    } else if (zu_str_cmpcase(text, "this") == 0) {
        op.index = ZU_WEX_IMMTHIS;
    } else if (zu_str_cmpcase(text, "sizeof::long") == 0 || zu_str_cmpcase(text, "sizeof::void") == 0) {
        setforms(op, ZU_WEX_IMMINT, 4, 4.0f, 4);
        return true;
    } else if ((i = findname(c->tablestringname, text, c->nbtablestring)) >= 0) {
        setforms(op, ZU_WEX_IMMSTRINGTABLE, i, (float)i, 0);
    } else if ((i = findname(c->tablename, text, c->nbtable)) >= 0) {
        setforms(op, ZU_WEX_IMMDATATABLE, i, (float)i, 0);
    } else if ((i = findname(c->tablebytename, text, c->nbtablebyte)) >= 0) {
        setforms(op, ZU_WEX_IMMBYTETABLE, i, (float)i, 0);
    } else {
        return false;
    }
    return ownaddress(c, op, text);
}

// A global variable named with the class's prefix, else bare.
// The variable each operand text named, for one link of one class: neither
// the variable table nor the class's name changes meanwhile, and most
// operands repeat a few names.
// A text the class's own names (ownname) did not answer is kept as such
// too: a fresh class's labels and tables stay as they are for the link.
// Keyed by the text's address in the class's text table, which holds one
// copy of each text and does not move while the class is linked: no key
// is copied or hashed by its characters. Two copies of one text would only
// take two entries.
struct tnameanswer {
    int variable = -2; // -2 until looked up
    bool notown = false;
};
// Open addressing over the texts' addresses: a link asks it for nearly
// every operand, and a general map's bucket division and scattered nodes
// cost more than the answer saves.
struct tvariablecache {
    std::vector<const char *> keys;
    std::vector<tnameanswer> values;
    size_t used = 0;
    size_t slot(const char *text) const
    {
        size_t mask = keys.size() - 1;
        size_t i = (size_t)(((uint64_t)(uintptr_t)text * 0x9e3779b97f4a7c15ull) >> 32) & mask;
        while (keys[i] != nullptr && keys[i] != text)
            i = (i + 1) & mask;
        return i;
    }
    tnameanswer *find(const char *text)
    {
        if (used == 0) return nullptr;
        size_t i = slot(text);
        return keys[i] == text ? &values[i] : nullptr;
    }
    tnameanswer *add(const char *text)
    {
        if ((used + 1) * 2 > keys.size()) {
            std::vector<const char *> oldkeys(keys.size() < 64 ? 64 : keys.size() * 2, nullptr);
            std::vector<tnameanswer> oldvalues(oldkeys.size());
            oldkeys.swap(keys);
            oldvalues.swap(values);
            for (size_t k = 0; k < oldkeys.size(); k++)
                if (oldkeys[k] != nullptr) {
                    size_t i = slot(oldkeys[k]);
                    keys[i] = oldkeys[k];
                    values[i] = oldvalues[k];
                }
        }
        size_t i = slot(text);
        keys[i] = text;
        values[i] = tnameanswer{};
        used++;
        return &values[i];
    }
};

bool variablename(zu_twex *c, twexoperand &op, const char *text, tnameanswer &known)
{
    twexcontainer &w = ptr_twexcontainer;
    int v;
    if (known.variable != -2) {
        v = known.variable;
    } else {
        // «%s::%s» cut at the buffer's end, without the formatter.
        tstr name;
        size_t n = strnlen(c->name, sizeof name - 1);
        memcpy(name, c->name, n);
        for (const char *p = "::"; *p != 0 && n < sizeof name - 1; p++)
            name[n++] = *p;
        size_t rest = strnlen(text, sizeof name - 1 - n);
        memcpy(name + n, text, rest);
        name[n + rest] = 0;
        v = findname(w.variablename, name, w.nbvariable);
        if (v < 0) v = findname(w.variablename, text, w.nbvariable);
        known.variable = v < 0 ? -1 : v;
    }
    if (v < 0) return false;
    twexvariable &var = w.variable[v];
    if (var.type > ZU_WEX_LONG) var.type = ZU_WEX_LONG;
    setforms(op, v, var.type, (float)v, zu_addr32(&var.value));
    return true;
}

bool ingroup(const twexlink *link, const zu_twex *c)
{
    for (int k = 0; k < link->nbclass; k++)
        if (link->wexclass[k].get() == c) return true;
    return false;
}

// Something of another class: "class::" + its name, or its name, "::" and
// one of its labels or tables.
bool othername(zu_twex *c, twexoperand &op, const char *text)
{
    twexcontainer &w = ptr_twexcontainer;
    int from = 0;
    const twexlink *group = nullptr;
    if (c->flags & ZU_WEX_FLAGLINKED) {
        // Linked before: only classes that came later and are not of its
        // own group can be new to it.
        while (from < w.nbclass && w.wexclass[from].get() != c)
            from++;
        from++;
        for (int g = 0; g < w.nblink && group == nullptr; g++)
            if (ingroup(&w.link[g], c)) group = &w.link[g];
    }
    for (int k = from; k < w.nbclass; k++) {
        zu_twex *o = w.wexclass[k].get();
        if (group != nullptr && ingroup(group, o)) continue;
        if (strncasecmp(text, "class::", 7) == 0 && zu_str_cmpcase(text + 7, o->name) == 0) {
            setclassforms(op, -10, o);
            return true;
        }
        size_t n = strlen(o->name);
        if (n == 0 || strncasecmp(text, o->name, n) != 0 || text[n] != ':' || text[n + 1] != ':') continue;
        const char *rest = text + n + 2;
        int i;
        if ((i = findname(o->labelname, rest, o->nblabel)) >= 0) {
            int a = o->label[i].address;
            setforms(op, -11, a, (float)a, instructionaddress(o, a));
        } else if ((i = findname(o->tablestringname, rest, o->nbtablestring)) >= 0) {
            setforms(op, -12, i, (float)i, 0);
            op.index = ZU_WEX_IMMSTRINGTABLE;
            ownaddress(o, op, rest);
            op.index = -12;
        } else if ((i = findname(o->tablename, rest, o->nbtable)) >= 0) {
            setforms(op, ZU_WEX_IMMDATATABLE, i, (float)i, 0);
            ownaddress(o, op, rest);
            op.index = -13;
        } else if ((i = findname(o->tablebytename, rest, o->nbtablebyte)) >= 0) {
            setforms(op, ZU_WEX_IMMBYTETABLE, i, (float)i, 0);
            ownaddress(o, op, rest);
            op.index = -14;
        } else {
            continue;
        }
        return true;
    }
    return false;
}

bool isnumber(const char *text) { return (text[0] >= '0' && text[0] <= '9') || text[0] == '-'; }

// A decimal integer of at most seven digits, the most common number, read
// once for all three forms as the number readers read it: the float sums
// its digits exactly below 2^24 and keeps the sign of -0.
bool shortinteger(const char *text, twexoperand &op)
{
    bool minus = text[0] == '-';
    const char *p = text + (minus ? 1 : 0);
    uint32_t v = 0;
    int n = 0;
    for (; p[n] >= '0' && p[n] <= '9'; n++) {
        if (n == 7) return false;
        v = v * 10 + (uint32_t)(p[n] - '0');
    }
    if (n == 0 || p[n] != 0) return false;
    int32_t i = minus ? (int32_t)(0u - v) : (int32_t)v;
    setforms(op, ZU_WEX_IMMINT, i, minus ? -(float)v : (float)v, (uint32_t)i);
    return true;
}

// The class and label of a callwexfunction: the class whose name and "::"
// begin the label's text; both stay unresolved (-1) until it is in memory.
bool callwexoperand(zu_twex *c, twexinstruction &ins, int j, const char *text)
{
    twexcontainer &w = ptr_twexcontainer;
    bool linked = (c->flags & ZU_WEX_FLAGLINKED) != 0;
    twexoperand &op = ins.operand[j];
    if (j == 0) {
        if (!linked && op.index < 0) setforms(op, ZU_WEX_IMMWEXCLASS, -1, -1.0f, 0);
        return true;
    }
    if (!linked) {
        if (op.index >= 0) return true;
        setforms(op, ZU_WEX_IMMWEXLABEL, -1, -1.0f, 0);
    }
    if (op.index >= 0) return false;
    int from = 0;
    const twexlink *group = nullptr;
    if (linked) {
        while (from < w.nbclass && w.wexclass[from].get() != c)
            from++;
        from++;
        for (int g = 0; g < w.nblink && group == nullptr; g++)
            if (ingroup(&w.link[g], c)) group = &w.link[g];
    }
    for (int k = from; k < w.nbclass; k++) {
        zu_twex *o = w.wexclass[k].get();
        if (group != nullptr && ingroup(group, o)) continue;
        size_t n = strlen(o->name);
        if (n == 0 || strncasecmp(text, o->name, n) != 0 || text[n] != ':' || text[n + 1] != ':') continue;
        int i = findname(o->labelname, text + n + 2, o->nblabel);
        if (i < 0) continue;
        int a = o->label[i].address;
        setforms(op, ZU_WEX_IMMWEXLABEL, a, (float)a, instructionaddress(o, a));
        if (ins.nboperand > 0) setclassforms(ins.operand[0], ZU_WEX_IMMWEXCLASS, o);
        break;
    }
    return true;
}

// What one link of one class knows: the names of its operand texts and,
// for a class just compiled, the label each text entry names.
struct tlinking {
    tvariablecache cache;
    const int32_t *labelof;
    int count;
    int label(int32_t text) const { return labelof == nullptr ? -2 : text >= 0 && text < count ? labelof[text] : -1; }
    // Each operation's machine address, taken once per link; 0 until then.
    uint32_t exec[ZU_WEX_NBOPCODE] = {};
};

void linkoperand(zu_twex *c, twexinstruction &ins, int j, tlinking &l)
{
    tvariablecache &cache = l.cache;
    twexoperand &op = ins.operand[j];
    const char *text = zu_stringarray_getstring(c->operandtext.get(), op.text);
    if (text == nullptr) text = "";
    bool final = (c->flags & ZU_WEX_FLAGFINAL) != 0, linked = (c->flags & ZU_WEX_FLAGLINKED) != 0;
    // An engine call's operation is settled before numbers are: a stored
    // one never keeps a function address from its file.
    if (ins.id == ZU_WEX_OPCALLCFUNCTION && j == 0) {
        if (!linked) setforms(op, ZU_WEX_IMMCALL, -1, -1.0f, 0);
        return;
    }
    // A text that starts with neither a digit, a sign nor a point reads as
    // the number 0 in every form: names, most operands, skip the readers.
    char h = text[0];
    bool numeric = (h >= '0' && h <= '9') || h == '-' || h == '+' || h == '~' || h == '.' || h == ' ';
    if (!final && !numeric) {
        setforms(op, ZU_WEX_IMMINT, 0, 0.0f, 0);
    } else if (!final && !shortinteger(text, op)) {
        bool dot = strchr(text, '.') != nullptr;
        int32_t i = zu_str_dectoint(text);
        float f = zu_str_dectofloat(text);
        // A negative literal with a point is a float too, so -2.5 never
        // arrives as the int -2.
        bool digits = (text[0] >= '0' && text[0] <= '9') || (text[0] == '-' && text[1] >= '0' && text[1] <= '9');
        int code = digits && dot ? ZU_WEX_IMMFLOAT : ZU_WEX_IMMINT;
        if (i != zu_ftoi(f) && dot) code = ZU_WEX_IMMFLOAT;
        setforms(op, code, i, f, (uint32_t)zu_str_dectolong(text));
    }
    if (isnumber(text)) return;
    if (ins.id == ZU_WEX_OPCALLWEXFUNCTION && j <= 1 && callwexoperand(c, ins, j, text)) return;
    // A label named is answered before the names' cache: a label's text,
    // named once or twice, is not worth an entry.
    int label = !linked && !final ? l.label(op.text) : -2;
    if (label >= 0) {
        ownlabel(c, op, label);
        return;
    }
    tnameanswer *kept = cache.find(text);
    if (!linked) {
        if (final) {
            if (op.index <= ZU_WEX_IMMLABEL && op.index >= ZU_WEX_IMMBYTETABLE && ownaddress(c, op, text)) return;
        } else if ((kept == nullptr || !kept->notown) && ownname(c, op, text, label)) {
            return;
        }
        setforms(op, ZU_WEX_IMMINT, 0, 0.0f, 0);
    } else if (op.index == ZU_WEX_IMMLABEL) {
        op.pointer = instructionaddress(c, op.intvalue);
    }
    if (kept == nullptr) kept = cache.add(text);
    tnameanswer &known = *kept;
    if (!linked && !final) known.notown = true;
    if (variablename(c, op, text, known)) return;
    if (op.index < 0) othername(c, op, text);
}

void linkinstruction(zu_twex *c, twexinstruction &ins, tlinking &l)
{
    for (int j = 0; j < ins.nboperand; j++)
        linkoperand(c, ins, j, l);
    zu_twexexecfunction exec = ins.id >= 0 && ins.id < ZU_WEX_NBOPCODE ? ptr_twexcompiler[ins.id].exec : nullptr;
    if (exec == nullptr) {
        ins.exec = 0;
        zu_wex_error("Internal error", "In function zu_wex_compilesetreference(), error #0", 0);
        return;
    }
    uint32_t &a = l.exec[ins.id];
    if (a == 0) a = zu_addr32(reinterpret_cast<void *>(exec));
    ins.exec = a;
}

} // namespace

void zu_wex_compilesetreference(zu_twex *wexclass) { zu_wex_compilelinklabels(wexclass, nullptr, 0); }

void zu_wex_compilelinklabels(zu_twex *wexclass, const int32_t *labelof, int count)
{
    if (wexclass == nullptr) return;
    zu_twex *c = wexclass;
    tlinking l{{}, labelof, count};
    for (int i = 0; i < c->nbinstruction; i++)
        linkinstruction(c, c->instruction[i], l);
    c->flags |= ZU_WEX_FLAGFINAL | ZU_WEX_FLAGLINKED;
    zu_wex_fastforget();
}

namespace {

// One block for every operand of the class, null when it has none.
twexoperand *newoperandpool(const zu_twex *c)
{
    int64_t total = 0;
    for (int i = 0; i < c->nbinstruction; i++)
        total += c->instruction[i].nboperand;
    if (total == 0) return nullptr;
    return static_cast<twexoperand *>(zu_mem_alloc((int)(total * (int64_t)sizeof(twexoperand))));
}

// Moves an instruction's operands to p in the pool and steps p past them.
void stockoperands(twexinstruction &ins, twexoperand *&p)
{
    if (ins.nboperand > 0) memcpy(p, ins.operand.get(), (size_t)ins.nboperand * sizeof(twexoperand));
    if (zu_wex_compilesharedoperands(ins.operand.get()))
        ins.operand.address = 0;
    else
        blockfree(ins.operand);
    if (ins.nboperand > 0) zu_p32set(ins.operand, p);
    p += ins.nboperand;
}

} // namespace

bool zu_wex_compilestockandlink(zu_twex *wexclass, const int32_t *labelof, int count, zu_twexjumpcheck check)
{
    zu_twex *c = wexclass;
    if (c == nullptr) return true;
    bool linking = check != nullptr;
    if (c->operandpool) {
        if (!linking) return true;
        for (int i = 0; i < c->nbinstruction; i++)
            if (!check(c, c->instruction[i], labelof, count)) return false;
        zu_wex_compilelinklabels(c, labelof, count);
        return true;
    }
    twexoperand *pool = newoperandpool(c);
    twexoperand *p = pool;
    tlinking l{{}, labelof, count};
    for (int i = 0; i < c->nbinstruction; i++) {
        twexinstruction &ins = c->instruction[i];
        if (pool != nullptr) stockoperands(ins, p);
        // Checked and linked while the instruction is at hand: a jump that
        // names nothing stops the link, and the class is not kept.
        if (linking && !check(c, ins, labelof, count)) linking = false;
        if (linking) linkinstruction(c, ins, l);
    }
    if (pool != nullptr) zu_p32set(c->operandpool, pool);
    if (!linking) return check == nullptr;
    c->flags |= ZU_WEX_FLAGFINAL | ZU_WEX_FLAGLINKED;
    zu_wex_fastforget();
    return true;
}

void zu_wex_compilestockparam(zu_twex *wexclass)
{
    if (wexclass == nullptr || wexclass->operandpool) return;
    zu_twex *c = wexclass;
    twexoperand *pool = newoperandpool(c);
    if (pool == nullptr) return;
    twexoperand *p = pool;
    for (int i = 0; i < c->nbinstruction; i++)
        stockoperands(c->instruction[i], p);
    zu_p32set(c->operandpool, pool);
}

void zu_wex_getscriptowner(char *file, int *line)
{
    tstr name = "";
    int32_t l = 0;
    zu_wex_getcurrentclass(name, nullptr, nullptr, &l);
    snprintf(file, 512, "%.506s.wex", name);
    *line = l;
}

// Source lines and the field splitter.

namespace {

inline uint32_t unitof(char c) { return static_cast<uint8_t>(c); }

inline bool isquote(uint32_t c) { return c == '"' || c == '\''; }

// The comment state machine of the source readers. The raw readers use none
// of it; the memory line readers only ";" comments to the end of the line.
enum { machineraw, machinefull, machinesemicolon };

struct tlinemachine {
    int kind;
    bool hash; // "#" starts a comment
    uint32_t quote;
    bool comment;
    uint32_t previous;
};

// Passes one character (not the newline) through the machine and appends
// it to the line of n units when it survives.
template <typename C> void feed(tlinemachine &m, C *line, int &n, uint32_t c)
{
    if (m.kind == machineraw) {
        if (c == 13 || c == 0) return;
        line[n++] = static_cast<C>(c == 9 ? 32 : c);
        return;
    }
    bool outside;
    if (m.quote == 0) {
        outside = !isquote(c);
        if (!outside) m.quote = c;
    } else {
        outside = c == m.quote;
        if (outside) m.quote = 0;
    }
    bool drop = false;
    if (outside) {
        if (m.comment) {
            if (m.kind == machinefull && c == '/' && m.previous == '*') {
                m.comment = false;
                drop = true;
            }
        } else if (c == ';' || (c == '#' && m.hash)) {
            m.comment = true;
        } else if (m.kind == machinefull && m.previous == '/' && (c == '/' || c == '*')) {
            m.comment = true;
            if (n > 0 && line[n - 1] == '/') n--;
        }
    }
    if (c == 13) m.comment = true;
    if (!m.comment && !drop && c != 0) line[n++] = static_cast<C>(c == 9 ? 32 : c);
    m.previous = c;
}

// Takes characters from get(i) for i from *position while i < size, at
// most 511, up to and including a newline.
template <typename C, typename G> int readline(C *line, int size, int32_t *position, tlinemachine m, G get)
{
    line[0] = 0;
    int p = *position;
    if (p < 0 || p >= size) return -1;
    int n = 0;
    for (int taken = 0; taken < ZU_STRSIZE - 1 && p < size; taken++) {
        uint32_t c = get(p++);
        if (c == 10) break;
        feed(m, line, n, c);
    }
    line[n] = 0;
    *position = p;
    return 0;
}

} // namespace

namespace {

// The file readers take 8-bit bytes or 16-bit little-endian units and stop
// at the first failed read, leaving the position on the failing unit.
template <typename C> int filereadline(int file, int size, C *line, int32_t *position, tlinemachine m)
{
    if (line == nullptr || position == nullptr) return -1;
    line[0] = 0;
    const int step = (int)sizeof(C);
    int p = *position;
    if (p < 0 || p > size - step) return -1;
    zu_file_seek(file, p, 0);
    int n = 0;
    for (int taken = 0; taken < ZU_STRSIZE - 1 && p <= size - step; taken++) {
        int c = 0;
        if (step == 1) {
            uint8_t b = 0;
            zu_file_read(file, &b, 1);
            c = b;
        } else {
            zu_file_readuint16(file, &c);
        }
        if (zu_file_error != 0) {
            *position = p;
            line[0] = 0;
            return -1;
        }
        p += step;
        if (c == 10) break;
        feed(m, line, n, (uint32_t)c);
    }
    line[n] = 0;
    *position = p;
    return 0;
}

} // namespace

int zu_wex_readrawline(int file, int size, char *line, int32_t *position)
{
    return filereadline(file, size, line, position, {machineraw, false, 0, false, 0});
}

int zu_wex_unicodereadrawline(int file, int size, uint16_t *line, int32_t *position)
{
    return filereadline(file, size, line, position, {machineraw, false, 0, false, 0});
}

int zu_wex_readline(int file, int size, char *line, int32_t *position)
{
    return filereadline(file, size, line, position, {machinefull, true, 0, false, 0});
}

int zu_wex_unicodereadline(int file, int size, uint16_t *line, int32_t *position)
{
    return filereadline(file, size, line, position, {machinefull, false, 0, false, 0});
}

int zu_wex_readvirtualrawline(const void *data, int size, char *line, int32_t *position)
{
    if (line == nullptr || position == nullptr) return -1;
    if (data == nullptr) size = 0;
    const uint8_t *b = static_cast<const uint8_t *>(data);
    return readline(line, size, position, {machineraw, false, 0, false, 0}, [b](int i) { return (uint32_t)b[i]; });
}

int zu_wex_readvirtualline(const void *data, int size, char *line, int32_t *position)
{
    if (line == nullptr || position == nullptr) return -1;
    if (data == nullptr) size = 0;
    const uint8_t *b = static_cast<const uint8_t *>(data);
    return readline(line, size, position, {machinesemicolon, false, 0, false, 0},
                    [b](int i) { return (uint32_t)b[i]; });
}

namespace {

// The 16-bit memory readers count in units; the position stays in bytes.
int unicodevirtual(const void *data, int size, uint16_t *line, int32_t *position, int kind)
{
    if (line == nullptr || position == nullptr) return -1;
    line[0] = 0;
    if (data == nullptr || *position < 0) return -1;
    const uint8_t *b = static_cast<const uint8_t *>(data);
    int32_t unitpos = *position / 2;
    int r = readline(line, size / 2, &unitpos, {kind, false, 0, false, 0}, [b](int i) {
        uint16_t u;
        memcpy(&u, b + 2 * (size_t)i, 2);
        zu_sys_invertdata(&u, 2);
        return (uint32_t)u;
    });
    if (r == 0) *position = unitpos * 2;
    return r;
}

} // namespace

int zu_wex_unicodereadvirtualrawline(const void *data, int size, uint16_t *line, int32_t *position)
{
    return unicodevirtual(data, size, line, position, machineraw);
}

int zu_wex_unicodereadvirtualline(const void *data, int size, uint16_t *line, int32_t *position)
{
    return unicodevirtual(data, size, line, position, machinesemicolon);
}

namespace {

// zu_wex_readwbtexteditorline, telling as well whether the line held none
// of the characters the machine rewrites, and then its length (it was
// copied as it stands); length is -1 otherwise.
int readeditorline(zu_twbtexteditor *document, char *line, int32_t *index, int &length, bool &plainline)
{
    length = -1;
    plainline = false;
    if (line == nullptr) return -1;
    line[0] = 0;
    if (index == nullptr || *index < 0 || *index >= zu_winbox_texteditorgetnbline(document)) return -1;
    // Read only, never past its 511th byte: the cell is not written.
    const char *text = zu_winbox_texteditorpeekline(document, *index);
    (*index)++;
    // A document keeps its lines in one block of tstr cells, and a pass
    // reads them in order: the line a few reads ahead is asked for now, so
    // that reading it later does not wait on memory (a prefetch of an
    // address past the block is only a hint and never faults).
    __builtin_prefetch(text + 8 * ZU_STRSIZE);
    int size = (int)strnlen(text, ZU_STRSIZE - 1);
    // Most lines hold no quote, comment, tab or carriage return: the
    // machine would pass them through unchanged.
    static constexpr struct tspecial {
        bool is[256];
        constexpr tspecial() : is()
        {
            for (const char *p = "\"';#/\t\r"; *p != 0; p++)
                is[(uint8_t)*p] = true;
        }
    } special;
    int plain = 0;
    while (plain < size && !special.is[(uint8_t)text[plain]])
        plain++;
    if (plain == size) {
        memcpy(line, text, (size_t)size);
        line[size] = 0;
        length = size;
        plainline = true;
        return 0;
    }
    int32_t p = 0;
    tlinemachine m{machinefull, true, 0, false, 0};
    int n = 0;
    while (p < size)
        feed(m, line, n, unitof(text[p++]));
    line[n] = 0;
    return 0;
}

} // namespace

int zu_wex_readwbtexteditorline(zu_twbtexteditor *document, char *line, int32_t *index)
{
    int length;
    bool plain;
    return readeditorline(document, line, index, length, plain);
}

namespace {

// The fields of the lines split last. The compiler reads the fields of one
// line again and again (the driver, the lowering's test, the argument count,
// each operand), so each line is split once, field by field as asked, and
// later reads copy the stored field. An entry holds a copy of the line's
// text, so a buffer rewritten in place is a new line. Per thread: scripts
// may split lines on threads of their own.
constexpr int FIELDLINES = 4;
constexpr int FIELDSKEPT = 128;

struct tfieldline {
    char text[ZU_STRSIZE];
    int len = -1;        // the line's length; -1 for an unused entry
    int nbknown = 0;     // fields 0 to nbknown - 1 are stored
    int used = 0;        // bytes of store taken
    zu_tstrfieldcursor cursor; // where the next field to split starts
    int16_t code[FIELDSKEPT];
    uint16_t at[FIELDSKEPT];
    uint16_t size[FIELDSKEPT];
    char store[2 * ZU_STRSIZE + FIELDSKEPT];
};

struct tfieldcache {
    tfieldline line[FIELDLINES];
    int last = 0; // the entry found last, tried first
    int next = 0; // the entry to replace
};

thread_local tfieldcache fieldcache;

// A line without quotes, comment starts or parentheses (conditions,
// declarations, most directives) splits in one pass: field 0 runs to a
// blank or comma, a later field to a comma with its blanks dropped, and a
// field's code tells the separators before it (44 with a comma among them,
// else 32, none before field 0). Any other line, or one whose field 0 is
// missing, is split by the general splitter as asked.
void splitplain(tfieldline &e)
{
    const char *t = e.text;
    int len = e.len;
    for (int p = 0; p < len; p++) {
        char c = t[p];
        if (c == '"' || c == '\'' || c == '(' || c == ';' || c == '#' ||
            (c == '/' && p + 1 < len && (t[p + 1] == '/' || t[p + 1] == '*')))
            return;
    }
    int p = 0, n = 0, used = 0;
    while (p < len && t[p] == ' ')
        p++;
    if (p >= len || t[p] == ',') return;
    int code = p > 0 ? 32 : 0;
    for (;;) {
        if (n == FIELDSKEPT - 1) return;
        int at = used;
        if (n == 0) {
            while (p < len && t[p] != ' ' && t[p] != ',')
                e.store[used++] = t[p++];
        } else {
            for (; p < len && t[p] != ','; p++)
                if (t[p] != ' ') e.store[used++] = t[p];
        }
        e.store[used++] = 0;
        e.code[n] = (int16_t)code;
        e.at[n] = (uint16_t)at;
        e.size[n] = (uint16_t)(used - 1 - at);
        n++;
        code = 0;
        while (p < len && (t[p] == ' ' || t[p] == ',')) {
            if (t[p] == ',') code = 44;
            else if (code == 0) code = 32;
            p++;
        }
        if (p >= len) break;
    }
    e.store[used] = 0;
    e.code[n] = -1;
    e.at[n] = (uint16_t)used;
    e.size[n] = 0;
    e.used = used + 1;
    e.nbknown = n + 1;
}

tfieldline &fieldlineof(const char *line)
{
    int len = (int)strnlen(line, ZU_STRSIZE - 1);
    tfieldcache &f = fieldcache;
    for (int k = 0; k < FIELDLINES; k++) {
        int i = (f.last + k) % FIELDLINES;
        tfieldline &e = f.line[i];
        if (e.len == len && memcmp(e.text, line, (size_t)len) == 0) {
            f.last = i;
            return e;
        }
    }
    f.last = f.next;
    tfieldline &e = f.line[f.next];
    f.next = (f.next + 1) % FIELDLINES;
    memcpy(e.text, line, (size_t)len);
    e.text[len] = 0;
    e.len = len;
    e.nbknown = 0;
    e.used = 0;
    e.cursor = zu_tstrfieldcursor{};
    if (zu_wex_compilegeneral()) return e;
    // A simple line (most generated lines) is split at once: its fields
    // stand between single blanks and commas, the first after no
    // separator, the second after a blank, the others after commas; the
    // field after the last is missing. Other plain lines split in one pass.
    zu_twexsimpleline simple;
    if (!zu_wex_splitsimple(e.text, simple) || simple.n >= FIELDSKEPT) {
        splitplain(e);
        return e;
    }
    // Its fields packed one after another, each with its zero, are the
    // line itself with each separator made a zero: one copy.
    memcpy(e.store, e.text, (size_t)len + 1);
    for (int i = 0; i < simple.n; i++) {
        e.store[simple.start[i] + simple.size[i]] = 0;
        e.code[i] = (int16_t)(i == 0 ? 0 : i == 1 ? 32 : 44);
        e.at[i] = simple.start[i];
        e.size[i] = simple.size[i];
    }
    e.used = len + 1;
    e.store[e.used] = 0;
    e.code[simple.n] = -1;
    e.at[simple.n] = (uint16_t)e.used;
    e.size[simple.n] = 0;
    e.used++;
    e.nbknown = simple.n + 1;
    return e;
}

// Field n of the line through the cache; false when it cannot be kept
// (the caller then splits the line itself).
bool cachedfield(tfieldline &e, int n, char *field, int &code)
{
    if (n >= FIELDSKEPT) return false;
    while (e.nbknown <= n) {
        tstr text;
        int r = zu_str_getfieldfrom(text, e.text, e.nbknown, &e.cursor);
        int size = (int)strlen(text);
        if (e.used + size + 1 > (int)sizeof e.store) return false;
        memcpy(e.store + e.used, text, (size_t)size + 1);
        e.code[e.nbknown] = (int16_t)r;
        e.at[e.nbknown] = (uint16_t)e.used;
        e.size[e.nbknown] = (uint16_t)size;
        e.used += size + 1;
        e.nbknown++;
    }
    memcpy(field, e.store + e.at[n], (size_t)e.size[n] + 1);
    code = e.code[n];
    return true;
}

int fieldof(tfieldline &e, char *field, const char *line, int n)
{
    int code;
    if (cachedfield(e, n, field, code)) return code;
    return zu_str_getfield(field, line, n);
}

// The separator code of field n alone: a count or check needs no copy of
// the fields it has split already.
int fieldcodeof(tfieldline &e, const char *line, int n)
{
    if (n < e.nbknown) return e.code[n];
    tstr field;
    return fieldof(e, field, line, n);
}

// Field 0 of a line that starts plainly: blanks, then characters that open
// no quote or comment, ended by a blank, "(", a comma or the end. Read
// without the kept fields, which a line asked only for its keyword (most
// statements) would fill for nothing. -2 for any other line.
int plainkeyword(char *field, const char *line)
{
    int p = 0;
    while (line[p] == ' ')
        p++;
    int from = p;
    for (; p < ZU_STRSIZE - 1; p++) {
        char c = line[p];
        if (c == 0 || c == ' ' || c == '(' || c == ',') break;
        if (c == '"' || c == '\'' || c == ';' || c == '#' || c == '/') return -2;
    }
    if (p == from || p >= ZU_STRSIZE - 1) return -2;
    memcpy(field, line + from, (size_t)(p - from));
    field[p - from] = 0;
    return from > 0 ? 32 : 0;
}

int splitfield(char *field, const char *line, int n)
{
    if (field == nullptr) return -1;
    if (line == nullptr || n < 0) {
        field[0] = 0;
        return -1;
    }
    // The general way splits every time, for comparison with the kept fields.
    if (zu_wex_compilegeneral()) return zu_str_getfield(field, line, n);
    if (n == 0) {
        int code = plainkeyword(field, line);
        if (code != -2) return code;
    }
    return fieldof(fieldlineof(line), field, line, n);
}

} // namespace

int zu_wex_getfield(char *field, const char *line, int n) { return splitfield(field, line, n); }

int zu_wex_unicodegetfield(uint16_t *field, const uint16_t *line, int n) { return zu_unicode_getfield(field, line, n); }

int zu_wex_compilegetnbparaminstruction(const char *line)
{
    if (line == nullptr) return 0;
    tfieldline &e = fieldlineof(line);
    if (fieldcodeof(e, line, 0) < 0) return 0;
    int count = 0;
    for (int i = 1; i <= 511; i++) {
        int code = fieldcodeof(e, line, i);
        if (code < 0) break;
        if ((code & 0x7f) != (i == 1 ? 32 : 44)) return -1;
        count++;
    }
    return count;
}

int zu_wex_compilecheckinstruction(const char *line, int n)
{
    if (line == nullptr) return -1;
    // A keyword alone (endif, else, next...) has its one field: answered
    // without splitting it into the kept lines, whose entries it would
    // push out for nothing.
    if (n == 0) {
        int p = 0;
        while (p < ZU_STRSIZE - 1 && zu_wexsimplechars.keyword[(uint8_t)line[p]])
            p++;
        if (p > 0 && line[p] == 0) return 0;
    }
    tfieldline &e = fieldlineof(line);
    if (fieldcodeof(e, line, 0) < 0) return -1;
    for (int i = 1; i <= n; i++) {
        int code = fieldcodeof(e, line, i);
        if (code < 0 || (code & 0x7f) != (i == 1 ? 32 : 44)) return -1;
    }
    return fieldcodeof(e, line, n + 1) < 0 ? 0 : -1;
}

// The compiler's reader.

namespace {

// Room kept beyond the macro stack's lines: a lowered statement pushes a
// few lines and pops them again, so the stack grows by half again rather
// than one line at a time. Room counts only for the block it was made for;
// outside a pass, the stack emptied is released as before.
struct {
    uint32_t block;
    int room;
    // While a pass reads, slots from nbmacro up to spare hold line blocks
    // free for reuse: a lowered statement pushes a few lines and pops them
    // again, so their blocks serve the next statement. Their sizes are kept
    // beside them. The pass gives them back when it ends.
    int spare;
    bool pooling;
} macroroom;
std::vector<int> macrosize;

} // namespace

void zu_wex_compilepushmacroinstruction(const char *line)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    // Expansion that never ends stops here rather than at exhausted memory.
    if (s.nbmacro >= ZU_WEX_NBMACROMAX) {
        if (!s.error) zu_wex_error("Error: macro instruction stack full", line, s.linecounter);
        s.error = 1;
        return;
    }
    int n = (int)strnlen(line == nullptr ? "" : line, ZU_STRSIZE - 1);
    int count = s.nbmacro;
    bool ours = count >= 0 && s.macro && s.macro.address == macroroom.block;
    if (!ours) macroroom.spare = 0;
    if (!ours || count >= macroroom.room) {
        int room = count < 16 ? 16 : count + count / 2;
        int size = room * (int)sizeof(s.macro[0]);
        void *block = count <= 0 || !s.macro ? zu_mem_alloc(size) : zu_mem_realloc(s.macro.get(), size);
        if (count < 0) count = 0;
        s.macro.address = zu_addr32(block);
        macroroom.block = s.macro.address;
        macroroom.room = room;
    }
    char *copy;
    if (count < macroroom.spare && macrosize[count] >= n + 1) {
        copy = s.macro[count].get();
    } else {
        if (count < macroroom.spare) zu_mem_dealloc(s.macro[count].get());
        copy = static_cast<char *>(zu_mem_alloc(n + 1));
        if (macroroom.pooling) {
            if ((int)macrosize.size() <= count) macrosize.resize((size_t)macroroom.room);
            macrosize[count] = n + 1;
            if (macroroom.spare < count + 1) macroroom.spare = count + 1;
        }
    }
    memcpy(copy, line == nullptr ? "" : line, (size_t)n);
    copy[n] = 0;
    zu_p32set(s.macro[count], copy);
    s.nbmacro = count + 1;
}

const char *zu_wex_compilepeekmacroinstruction(void)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    return s.nbmacro > 0 ? s.macro[s.nbmacro - 1].get() : nullptr;
}

void zu_wex_compiledropmacroinstruction(void) { zu_wex_compilepopmacroinstruction(nullptr); }

int zu_wex_compilepopmacroinstruction(char *line)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    if (s.nbmacro <= 0) return -1;
    char *text = s.macro[s.nbmacro - 1].get();
    if (line != nullptr) zu_str_copy(line, text);
    bool ours = s.macro.address == macroroom.block;
    if (ours && macroroom.pooling && s.nbmacro <= macroroom.spare) {
        s.nbmacro--;
        return 0;
    }
    zu_mem_dealloc(text);
    if (ours && s.nbmacro <= macroroom.spare) macroroom.spare = s.nbmacro - 1;
    if (s.nbmacro > 1 && ours)
        s.nbmacro--;
    else
        zu_array_deletep32(s.nbmacro, s.macro, s.nbmacro - 1);
    return 0;
}

void zu_wex_compilemacropool(int on)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    bool ours = s.macro && s.macro.address == macroroom.block;
    if (!ours) macroroom.spare = 0;
    if (!on && ours) {
        // The spare blocks go; an empty stack gives back its array too.
        for (int i = s.nbmacro; i < macroroom.spare; i++)
            zu_mem_dealloc(s.macro[i].get());
        macroroom.spare = 0;
        if (s.nbmacro <= 0) {
            zu_mem_dealloc(s.macro.get());
            s.macro.address = 0;
            s.nbmacro = 0;
            macroroom.block = 0;
            macroroom.room = 0;
        }
    }
    macroroom.pooling = on != 0;
}

namespace {

// Drops comments outside quotes and finds the first single ":" outside
// them, which separates two statements: its position, or -1.
int statementcolon(char *line)
{
    int len = (int)strnlen(line, ZU_STRSIZE - 1);
    // Without a lone colon, a comment or a tab the line stays as it is:
    // colons that touch another colon (const::name) separate nothing.
    bool plain = true;
    for (int i = 0; i < len && plain; i++) {
        char c = line[i];
        if (c == ':')
            plain = (i > 0 && line[i - 1] == ':') || line[i + 1] == ':';
        else
            plain = c != ';' && c != '/' && c != 9;
    }
    if (plain) return -1;
    tstr out;
    int n = 0, colon = -1;
    uint32_t quote = 0, previous = 0;
    bool comment = false;
    for (int i = 0; i < len; i++) {
        uint32_t c = unitof(line[i]);
        bool outside;
        if (quote == 0) {
            outside = !isquote(c);
            if (!outside) quote = c;
        } else {
            outside = c == quote;
            if (outside) quote = 0;
        }
        bool drop = false;
        if (outside) {
            if (comment) {
                if (c == '/' && previous == '*') {
                    comment = false;
                    drop = true;
                }
            } else if (c == ';') {
                comment = true;
            } else if (previous == '/' && (c == '/' || c == '*')) {
                comment = true;
                if (n > 0 && out[n - 1] == '/') n--;
            }
        }
        previous = c;
        if (comment || drop) continue;
        if (c == ':' && quote == 0 && colon < 0 && (n == 0 || out[n - 1] != ':') && line[i + 1] != ':') colon = n;
        out[n++] = (char)(c == 9 ? 32 : c);
    }
    out[n] = 0;
    memcpy(line, out, (size_t)n + 1);
    return colon;
}

} // namespace

int zu_wex_compilereadvirtualline(zu_twbtexteditor *document, char *line, int32_t *index)
{
    if (line == nullptr) return -1;
    line[0] = 0;
    int result, len = -1;
    bool plain = false;
    if (zu_wex_compilepopmacroinstruction(line) == 0) {
        result = 1;
    } else if (ptr_twexcontainer.compiler.stringblockdepth != 0) {
        // String blocks are read as written.
        if (index == nullptr || *index < 0 || *index >= zu_winbox_texteditorgetnbline(document)) return -1;
        char *text = nullptr;
        zu_winbox_texteditorgetline(document, &text, nullptr, nullptr, (*index)++);
        zu_str_copy(line, text);
        return 0;
    } else {
        result = readeditorline(document, line, index, len, plain);
        if (result < 0) return -1;
    }
    if (len < 0) len = (int)strnlen(line, ZU_STRSIZE - 1);
    if (line[0] == ':' && line[1] != ':') memmove(line, line + 1, (size_t)len--);
    if (len > 1 && line[len - 1] == ':' && line[len - 2] != ':') {
        line[--len] = 0;
        // «name:» alone places the label name.
        int start = 0;
        while (line[start] == ' ')
            start++;
        if (line[start] != 0 && strpbrk(line + start, " ,()\"'=;") == nullptr) {
            tstr label;
            snprintf(label, sizeof label, "label %.500s", line + start);
            zu_str_copy(line, label);
            return result;
        }
    }
    // A document line the reader copied as it stands holds no comment or
    // tab: without a colon it holds no second statement either.
    if (plain && memchr(line, ':', (size_t)len) == nullptr) return result;
    int colon = statementcolon(line);
    if (colon >= 0) {
        zu_wex_compilepushmacroinstruction(line + colon + 1);
        line[colon] = 0;
    }
    return result;
}
