// Velkoran Zu script language: the compiler's instruction compilers, the
// label optimiser and the compile driver. Every line that is not lowered
// as an expression statement is compiled by the function of its keyword;
// a pass over a document ends with the finishing step that optimises,
// gathers and links the class.
#include "zu_wex.h"
#include "zu_wex_link.h"
#include "zu_wex_text.h"

#include "zu_array.h"
#include "zu_file.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_stringarray.h"
#include "zu_sys.h"
#include "zu_winbox.h"
#include "zu_xarray.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <unordered_map>
#include <string>
#include <vector>
#include <cstring>
#include <strings.h>

namespace {

twexcompilerstate &state() { return ptr_twexcontainer.compiler; }

bool generalonly = false;

// Prefixes are lower-case words: most texts differ at their first letter.
// Every name is asked whether it starts with "const::" or "string::":
// compared here without a library call. The prefixes are lower case.
bool startscase(const char *s, const char *prefix)
{
    for (; *prefix != 0; s++, prefix++)
        if ((*s >= 'A' && *s <= 'Z' ? *s + 32 : *s) != *prefix) return false;
    return true;
}

bool isdigitchar(char c) { return c >= '0' && c <= '9'; }

bool isnumbertext(const char *s) { return isdigitchar(s[0]) || (s[0] == '-' && isdigitchar(s[1])); }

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

void xarrayfree(zu_p32<zu_txarray> &x)
{
    if (x) zu_xarray_free(x.get());
    x.address = 0;
}

// "Error: '<keyword>', <what>" with the line and its number.
int keyworderror(const twexkeyword *entry, const char *what, const char *line, int number)
{
    tstr message;
    snprintf(message, sizeof message, "Error: '%s', %s", entry != nullptr ? entry->text : "", what);
    zu_wex_error(message, line, number);
    return 0;
}

// How far a compilation's instructions and operand texts grew, with the
// lines of its document. Sources compiled one after another are alike (the
// units of a project, one source again): the next compilation makes these
// arrays once, to the measure of the last one per line, instead of growing
// them by half again a few dozen times, each growth copying and filling
// all of it.
struct tsizes {
    int lines;
    int32_t instructions, entries, text, keys; // keys: distinct operand texts
    int32_t labels, labeltext;
};
tsizes sizesnow{}, sizesbefore{};

// A class's first instruction: a new compilation. What the one before
// reached becomes the measure.
void beginsizes()
{
    if (sizesnow.lines > 0) sizesbefore = sizesnow;
    sizesnow = {zu_winbox_texteditorgetnbline(state().document.get()), 0, 0, 0, 0, 0, 0};
}

// Cells for an array that reached before (of sizesbefore) and takes about
// perline a line without a like compilation to go by; at most `most` a line.
// A source more than four times longer than the last is measured by
// perline: a short dense source's measure scaled up to a long one could
// ask for more memory than the long one needs, and a failed reservation
// reports an error the compilation itself would not meet. A sixteenth
// more, so that a source compiled again fits.
int measured(int32_t before, int perline, int most)
{
    int lines = sizesnow.lines;
    if (lines <= 0) return 0;
    bool alike = sizesbefore.lines > 0 && (int64_t)sizesbefore.lines * 4 >= lines;
    int64_t n = alike ? (int64_t)before * lines / sizesbefore.lines : (int64_t)perline * lines;
    n += n / 16;
    if (n > (int64_t)most * lines) n = (int64_t)most * lines;
    return (int)n;
}

// Adds an operand text, whose zu_str_getcrccase is hash, for operand
// position of instruction; its index.
// The table grows by several entries a line and changes only when the
// class is finished: its bucket links wait till then. first: the text's
// chain as last seen, when kept.
int addoperandtext(zu_twex *c, const char *text, uint32_t hash, int instruction, int position,
                   int32_t *first = nullptr)
{
    zu_tstringarray *texts = texttable(c->operandtext);
    if (texts->deferbuckets == 0) {
        zu_stringarray_deferbuckets(texts);
        // The first text of the compilation: entries, text and index made
        // to measure.
        zu_stringarray_reserve(texts, measured(sizesbefore.entries, 4, 16), measured(sizesbefore.text, 16, 256),
                               measured(sizesbefore.keys, 1, 16));
    }
    int i = zu_stringarray_insertvalued(texts, text, hash, instruction, position, first);
    sizesnow.entries = i + 1;
    sizesnow.text = texts->text->nbused;
    sizesnow.keys = texts->indexused;
    return i;
}

// zu_wex_compilesetoperand, giving the hash of the text it added.
uint32_t setoperand(zu_twex *c, twexoperand *operand, char *text, int instruction, int position)
{
    twexoperand &op = *operand;
    if ((text[0] | 0x20) == 'c' && startscase(text, "const::")) memmove(text, text + 7, strlen(text + 7) + 1);
    op.access = 0;
    op.offset = 0;
    char *dot = strchr(text, '.');
    if (!isnumbertext(text) && !startscase(text, "string::") && dot != nullptr) {
        *dot = 0;
        twexcompilerstate &s = state();
        int m = zu_stringarray_getstringindex(s.membername.get(), dot + 1);
        zu_txarray *types = s.types.get();
        if (m >= 0 && types != nullptr) {
            int t = zu_stringarray_getuservalue(s.membername.get(), m);
            int k = zu_stringarray_getuserid(s.membername.get(), m);
            const twextype *type = t >= 0 && t < zu_xarray_getnbcell(types)
                                       ? static_cast<twextype *>(zu_xarray_getcell(types, t, 0))
                                       : nullptr;
            zu_txarray *members = type != nullptr ? type->member.get() : nullptr;
            if (members != nullptr && k >= 0 && k < zu_xarray_getnbcell(members)) {
                const twexmember *mb = static_cast<twexmember *>(zu_xarray_getcell(members, k, 0));
                op.access = mb->type < 14 ? mb->type : 3;
                op.offset = mb->offset;
            }
        }
    }
    uint32_t hash = zu_stringarray_hash(text, (int)strnlen(text, ZU_STRSIZE));
    op.text = addoperandtext(c, text, hash, instruction, position);
    return hash;
}

} // namespace

void zu_wex_compilesetoperand(zu_twex *c, twexoperand *operand, char *text, int instruction, int position)
{
    setoperand(c, operand, text, instruction, position);
}

namespace {

// Room kept beyond the cells of an array a compilation appends to one cell
// at a time (the class's instructions and labels): grown by half again, not
// reallocated per cell; cut to measure when the class is finished.
struct troom {
    uint32_t block;
    int room;
};
troom instructionroom, labelroom;

// first: the room of a new array, when more than 16.
template <typename T> T *appendcell(int32_t &n, zu_p32<T> &p, troom &r, int first = 0)
{
    // Room counts only for the block it was made for: an array changed
    // elsewhere is taken as holding its cells exactly.
    if (n <= 0 || !p || p.address != r.block || n >= r.room) {
        int room = n < 16 ? 16 : n + n / 2;
        if (n <= 0 && first > room) room = first;
        int size = room * (int)sizeof(T);
        void *block = n <= 0 || !p ? zu_mem_allocdebug(size, __FILE__, __LINE__)
                                   : zu_mem_reallocdebug(p.get(), size, __FILE__, __LINE__);
        if (n < 0) n = 0;
        p.address = zu_addr32(block);
        r = {p.address, room};
    }
    T *cell = p.get() + n;
    memset(static_cast<void *>(cell), 0, sizeof(T));
    n++;
    return cell;
}

// The array cut to its cells, its room forgotten.
template <typename T> void fitcells(int32_t n, zu_p32<T> &p, troom &r)
{
    if (p && p.address == r.block && n > 0 && n < r.room)
        p.address = zu_addr32(zu_mem_reallocdebug(p.get(), n * (int)sizeof(T), __FILE__, __LINE__));
    r = {0, 0};
}

twexinstruction *appendinstruction(zu_twex *c, int opcode)
{
    twexcompilerstate &s = state();
    int first = 0;
    if (c->nbinstruction <= 0) {
        // A label may have begun the compilation.
        if (c->nblabel <= 0) beginsizes();
        first = measured(sizesbefore.instructions, 3, 12);
    }
    twexinstruction *ins = appendcell(c->nbinstruction, c->instruction, instructionroom, first);
    sizesnow.instructions = c->nbinstruction;
    ins->line = s.linecounter;
    ins->sourceline = s.absolutelinecounter;
    ins->id = opcode;
    return ins;
}

// The operand positions whose names are jump targets: they may name a
// label written further on, so they are checked when the class is finished.
bool isjumptarget(int opcode, int position)
{
    if (opcode == ZU_WEX_OPGOTO || opcode == ZU_WEX_OPGOSUB || opcode == ZU_WEX_OPCALLFUNCTION) return position == 0;
    if (opcode >= ZU_WEX_OPIFEQU && opcode <= ZU_WEX_OPIFNOTXOR) return position == 2;
    if (opcode == ZU_WEX_OPCALLWEXFUNCTION) return position <= 1;
    return false;
}

// Emission step (i): substituted, and known unless it is a jump target.
// written is the text as it was before substitution.
bool knownoperand(zu_twex *c, char *text, const char *written, int opcode, int position)
{
    if (zu_wex_compilecheckalldefine(c, text)) return true;
    if (isjumptarget(opcode, position)) return true;
    return zu_wex_compilecheckreference(c, written, 1) != -1;
}

// What emission makes of an operand that names something: the same every
// time while the declarations stand (the lexer's answers generation), since
// only declarations decide it; labels, added as the pass goes, only turn
// unknown names into known ones, and unknown names are not kept. A pass
// writes the same few names thousands of times, each asked of the define,
// type, local, label and variable tables and hashed again for the operand
// texts. An operand that names a local counts a use of it each time, as
// its substitution would.
constexpr int OPERANDMEMO = 1024; // a power of two
constexpr int OPERANDKEY = 40;    // longer texts take the general way
struct toperandmemo {
    zu_twexanswerkey deps{};
    uint32_t hash = 0; // zu_str_getcrccase of text
    int32_t offset = 0;
    int32_t first = -1; // the text's chain in the operand texts, as last seen
    int16_t local = -1; // the local whose use it counts, -1 when none
    uint8_t keylen = 0;
    int8_t access = 0;
    char key[OPERANDKEY];
    char text[OPERANDKEY];
};
toperandmemo operandmemo[OPERANDMEMO];

// The slot of a short text of n characters, -1 for a longer one.
int operandslot(const char *text, int n)
{
    if (n >= OPERANDKEY - 1) return -1;
    uint32_t h = 2166136261u;
    for (int k = 0; k < n; k++)
        h = (h ^ (uint8_t)text[k]) * 16777619u;
    return (int)((h ^ (h >> 13)) & (OPERANDMEMO - 1));
}

int plain(zu_twex *c, const char *line, int number, const twexkeyword *entry, int n)
{
    if (zu_wex_compilecheckinstruction(line, n) != 0) {
        bool jump = entry->id == ZU_WEX_OPGOTO || entry->id == ZU_WEX_OPGOSUB;
        return keyworderror(entry, jump ? "label does not exist" : "invalid argument", line, number);
    }
    return zu_wex_compileaddinstruction(c, line, entry->id, n, number);
}

// callfunction, callwexfunction, callcfunction: operands one by one.
int callinstruction(zu_twex *c, const char *line, int number, const twexkeyword *entry, int least)
{
    int opcode = entry->id;
    int index = c->nbinstruction;
    appendinstruction(c, opcode);
    tstr field, written, message;
    for (int i = 1; i <= 511; i++) {
        int code = zu_wex_getfield(field, line, i);
        if (code < 0) break;
        zu_str_copy(written, field);
        if (!knownoperand(c, field, written, opcode, i - 1)) {
            if (opcode == ZU_WEX_OPCALLCFUNCTION)
                zu_str_copy(message, "Error: 'callcfunction', function not found.");
            else
                snprintf(message, sizeof message, "Error: '%s' argument undefined: %.400s", entry->text, written);
            zu_wex_error(message, line, number);
            return 0;
        }
        if ((code & 0x7f) != (i == 1 ? 32 : 44))
            return keyworderror(entry, i == 1 ? "' ' not found" : "',' not found", line, number);
        twexinstruction *ins = &c->instruction[index];
        twexoperand *op = zu_array_insertp32(ins->nboperand, ins->operand, ins->nboperand);
        zu_wex_compilesetoperand(c, op, field, index, i - 1);
    }
    if (c->instruction[index].nboperand < least) {
        const char *what = opcode == ZU_WEX_OPCALLCFUNCTION ? "fonction_name not found" : "fonction does not exist";
        return keyworderror(entry, what, line, number);
    }
    return 1;
}

} // namespace

namespace {

// Blocks of operands shared by the instructions of the class under
// construction.
constexpr int OPERANDBLOCK = 4096;
struct toperandblocks {
    std::vector<twexoperand *> blocks;
    int used = OPERANDBLOCK; // in the last block
} operandblocks;

// The instruction with its operands, from the fields of a simple line when
// given, else split from the line.
int addinstruction(zu_twex *c, const char *line, int opcode, int count, int number, const zu_twexsimpleline *simple)
{
    int index = c->nbinstruction;
    twexinstruction *ins = appendinstruction(c, opcode);
    if (count == 0) return 1;
    twexoperand *ops = zu_wex_compileoperands(count);
    zu_p32set(ins->operand, ops);
    ins->nboperand = count;
    int result = 1;
    tstr field, message;
    bool memo = !generalonly;
    for (int i = 0; i < count; i++) {
        // A simple line's field is read where it lies, and copied only when
        // no kept answer has it.
        const char *text = field;
        int n = 0;
        if (simple != nullptr && i + 1 < simple->n) {
            text = line + simple->start[i + 1];
            n = simple->size[i + 1];
        } else {
            if (simple != nullptr)
                zu_wex_simplefield(field, line, *simple, i + 1);
            else
                zu_wex_getfield(field, line, i + 1);
            n = (int)strnlen(field, ZU_STRSIZE - 1);
        }
        int slot = memo && !isjumptarget(opcode, i) ? operandslot(text, n) : -1;
        if (slot >= 0) {
            toperandmemo &m = operandmemo[slot];
            if (m.keylen == n && memcmp(m.key, text, (size_t)n) == 0 && zu_wex_compileanswervalid(c, &m.deps)) {
                zu_txarray *locals = state().local.get();
                if (m.local >= 0 && locals != nullptr && m.local < zu_xarray_getnbcell(locals))
                    static_cast<twexlocal *>(zu_xarray_getcell(locals, m.local, 0))->nbuse++;
                ops[i].access = m.access;
                ops[i].offset = m.offset;
                ops[i].text = addoperandtext(c, m.text, m.hash, index, i, &m.first);
                continue;
            }
        }
        if (text != field) {
            memcpy(field, text, (size_t)n);
            field[n] = 0;
        }
        zu_twexanswerkey deps{};
        tstr key;
        if (slot >= 0) {
            memcpy(key, field, (size_t)n + 1);
            zu_wex_compileanswerbegin(c, &deps);
        }
        // An unknown operand is one that substitution left as written.
        int local = -1;
        bool changed = zu_wex_compilesubstitute(c, field, &local) != 0;
        bool known = changed || isjumptarget(opcode, i) || zu_wex_compilecheckreference(c, field, 1) != -1;
        if (!known) {
            snprintf(message, sizeof message, "Error: Argument undefined: %.480s", field);
            zu_wex_error(message, line, number);
            result = 0;
        }
        uint32_t hash = setoperand(c, &ops[i], field, index, i);
        if (slot >= 0) zu_wex_compileanswerend(&deps);
        size_t size = strnlen(field, OPERANDKEY);
        // The questions asked may have changed the generation (a register
        // made): kept only while what they read stands.
        bool keep = !changed || (local != -2 && local < INT16_MAX);
        if (slot >= 0 && known && keep && size < (size_t)OPERANDKEY && zu_wex_compileanswervalid(c, &deps)) {
            toperandmemo &m = operandmemo[slot];
            m.deps = deps;
            m.local = (int16_t)(changed ? local : -1);
            m.keylen = (uint8_t)n;
            memcpy(m.key, key, (size_t)n);
            memcpy(m.text, field, size + 1);
            m.hash = hash;
            m.first = -1;
            m.access = (int8_t)ops[i].access;
            m.offset = ops[i].offset;
        }
    }
    return result;
}

} // namespace


void zu_wex_compilegeneralonly(int on) { generalonly = on != 0; }
bool zu_wex_compilegeneral(void) { return generalonly; }

twexoperand *zu_wex_compileoperands(int count)
{
    toperandblocks &b = operandblocks;
    if (count <= 0) return nullptr;
    if (count > OPERANDBLOCK / 4 || generalonly)
        return static_cast<twexoperand *>(zu_mem_clearalloc(count * (int)sizeof(twexoperand)));
    if (b.used + count > OPERANDBLOCK) {
        b.blocks.push_back(static_cast<twexoperand *>(zu_mem_alloc(OPERANDBLOCK * (int)sizeof(twexoperand))));
        b.used = 0;
    }
    twexoperand *ops = b.blocks.back() + b.used;
    b.used += count;
    memset(static_cast<void *>(ops), 0, (size_t)count * sizeof(twexoperand));
    return ops;
}

bool zu_wex_compilesharedoperands(const void *operands)
{
    const twexoperand *p = static_cast<const twexoperand *>(operands);
    if (p == nullptr) return false;
    // Asked instruction after instruction, whose operands lie block after
    // block: the block found last is tried first.
    static size_t last = 0;
    const std::vector<twexoperand *> &b = operandblocks.blocks;
    if (last < b.size() && p >= b[last] && p < b[last] + OPERANDBLOCK) return true;
    for (size_t k = 0; k < b.size(); k++)
        if (p >= b[k] && p < b[k] + OPERANDBLOCK) {
            last = k;
            return true;
        }
    return false;
}

void zu_wex_compileownoperands(twexinstruction *instruction)
{
    if (instruction == nullptr || !zu_wex_compilesharedoperands(instruction->operand.get())) return;
    int n = instruction->nboperand;
    void *own = zu_mem_alloc(n * (int)sizeof(twexoperand));
    memcpy(own, instruction->operand.get(), (size_t)n * sizeof(twexoperand));
    zu_p32set(instruction->operand, static_cast<twexoperand *>(own));
}

void zu_wex_compilereleaseoperands(void)
{
    for (twexoperand *block : operandblocks.blocks)
        zu_mem_dealloc(block);
    operandblocks.blocks.clear();
    operandblocks.used = OPERANDBLOCK;
}

void zu_wex_compileforgetoperands(void)
{
    operandblocks.blocks.clear();
    operandblocks.used = OPERANDBLOCK;
    zu_wex_compilereleaseheaderblocks();
}

int zu_wex_compileaddinstruction(zu_twex *wexclass, const char *line, int opcode, int count, int number)
{
    if (wexclass == nullptr || line == nullptr || count < 0) return 0;
    return addinstruction(wexclass, line, opcode, count, number, nullptr);
}

// Machine instructions.

int zu_wex_compilerem(zu_twex *, char *, int, const twexkeyword *) { return 1; }

int zu_wex_compilenop(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    return zu_wex_compileaddinstruction(c, line, entry->id, 0, number);
}

int zu_wex_compileret(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    state().functionflags |= 1;
    return zu_wex_compileaddinstruction(c, line, entry->id, 0, number);
}

int zu_wex_compilereturn(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    zu_wex_compiledeclaredbyname(); // nothing
    if (zu_wex_compilecheckinstruction(line, 1) != 0) return keyworderror(entry, "invalid argument", line, number);
    s.functionflags |= 1;
    zu_txarray *locals = s.local.get();
    if (locals == nullptr || zu_xarray_getnbcell(locals) == 0)
        return zu_wex_compileaddinstruction(c, line, entry->id, 1, number);
    // The function's exit restores its locals: go there with the value.
    tstr value, text;
    zu_wex_getfield(value, line, 1);
    zu_wex_compilecheckalldefine(c, value);
    const char *name = zu_wex_compilefunctionname(s.functionindex);
    snprintf(text, sizeof text, "goto const::%.480s@end", name != nullptr ? name : "");
    zu_wex_compilepushmacroinstruction(text);
    snprintf(text, sizeof text, "setreg 0,%.500s", value);
    zu_wex_compilepushmacroinstruction(text);
    return 1;
}

#define ZU_WEX_PLAIN(keyword, n)                                                                                       \
    int zu_wex_compile##keyword(zu_twex *c, char *line, int number, const twexkeyword *entry)                          \
    {                                                                                                                  \
        return plain(c, line, number, entry, n);                                                                       \
    }

// The instructions compiled as their keyword and a fixed number of operands.
// abs x,y: x becomes the absolute value of y; sqrt changes its operand.
#define ZU_WEX_PLAINS(X)                                                                                               \
    X(goto, 1)                                                                                                         \
    X(gosub, 1)                                                                                                        \
    X(pushreg, 1)                                                                                                      \
    X(popreg, 1)                                                                                                       \
    X(setreg, 2)                                                                                                       \
    X(end, 1)                                                                                                          \
    X(breakpoint, 0)                                                                                                   \
    X(getstackpointer, 1)                                                                                              \
    X(push, 1)                                                                                                         \
    X(pop, 1)                                                                                                          \
    X(pushstring, 1)                                                                                                   \
    X(popstring, 0)                                                                                                    \
    X(get, 2)                                                                                                          \
    X(put, 2)                                                                                                          \
    X(mov, 2)                                                                                                          \
    X(xchg, 2)                                                                                                         \
    X(not, 1)                                                                                                          \
    X(or, 2)                                                                                                           \
    X(and, 2)                                                                                                          \
    X(xor, 2)                                                                                                          \
    X(neg, 1)                                                                                                          \
    X(add, 2)                                                                                                          \
    X(sub, 2)                                                                                                          \
    X(mul, 2)                                                                                                          \
    X(div, 2)                                                                                                          \
    X(mod, 2)                                                                                                          \
    X(abs, 2)                                                                                                          \
    X(sqrt, 1)                                                                                                         \
    X(sal, 2)                                                                                                          \
    X(sar, 2)                                                                                                          \
    X(ifequ, 3)                                                                                                        \
    X(ifnotequ, 3)                                                                                                     \
    X(ifgreat, 3)                                                                                                      \
    X(ifgreatequ, 3)                                                                                                   \
    X(iflow, 3)                                                                                                        \
    X(iflowequ, 3)                                                                                                     \
    X(ifor, 3)                                                                                                         \
    X(ifnotor, 3)                                                                                                      \
    X(ifand, 3)                                                                                                        \
    X(ifnotand, 3)                                                                                                     \
    X(ifxor, 3)                                                                                                        \
    X(ifnotxor, 3)                                                                                                     \
    X(peekint8, 2)                                                                                                     \
    X(peekuint8, 2)                                                                                                    \
    X(peekint16, 2)                                                                                                    \
    X(peekuint16, 2)                                                                                                   \
    X(peekint32, 2)                                                                                                    \
    X(peekuint32, 2)                                                                                                   \
    X(peekint64, 2)                                                                                                    \
    X(peekuint64, 2)                                                                                                   \
    X(peekfloat32, 2)                                                                                                  \
    X(peekfloat64, 2)                                                                                                  \
    X(peekint, 2)                                                                                                      \
    X(peekfloat, 2)                                                                                                    \
    X(peeklong, 2)                                                                                                     \
    X(peekvoid, 2)                                                                                                     \
    X(pokeint8, 3)                                                                                                     \
    X(pokeint16, 3)                                                                                                    \
    X(pokeint32, 3)                                                                                                    \
    X(pokeint64, 3)                                                                                                    \
    X(pokefloat32, 3)                                                                                                  \
    X(pokefloat64, 3)                                                                                                  \
    X(pokeint, 3)                                                                                                      \
    X(pokefloat, 3)                                                                                                    \
    X(pokelong, 3)                                                                                                     \
    X(pokevoid, 3)                                                                                                     \
    X(addressof, 1)                                                                                                    \
    X(casttoint, 1)                                                                                                    \
    X(casttofloat, 1)                                                                                                  \
    X(casttolong, 1)                                                                                                   \
    X(casttovoid, 1)

ZU_WEX_PLAINS(ZU_WEX_PLAIN)

namespace {

// The operand count of a plain instruction's compile function, -1 for any
// other function.
int plaincount(zu_twexcompilefunction f)
{
#define ZU_WEX_PLAINCOUNT(keyword, n)                                                                                  \
    if (f == zu_wex_compile##keyword) return n;
    ZU_WEX_PLAINS(ZU_WEX_PLAINCOUNT)
#undef ZU_WEX_PLAINCOUNT
    return -1;
}

} // namespace

int zu_wex_compilecallfunction(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    return callinstruction(c, line, number, entry, 1);
}

int zu_wex_compilecallwexfunction(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    return callinstruction(c, line, number, entry, 2);
}

int zu_wex_compilecallcfunction(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    return callinstruction(c, line, number, entry, 1);
}

// Labels: the compiler's own jump targets (label@N, a function's name and
// its @end) come through here too.
namespace {

// free: whether the name is known to be free (1) or taken (0), -1 to ask.
int placelabel(zu_twex *c, char *name, const char *line, int number, const twexkeyword *entry, int free = -1)
{
    if (free < 0) free = zu_wex_directivenewname(c, name);
    if (!free) return keyworderror(entry, "label_name error", line, number);
    bool first = c->nblabel <= 0;
    if (first && c->nbinstruction <= 0) beginsizes();
    twexlabel *label = appendcell(c->nblabel, c->label, labelroom);
    label->address = c->nbinstruction;
    label->line = number;
    zu_tstringarray *names = texttable(c->labelname);
    if (first && names->deferbuckets == 0) {
        // The first label of the compilation: names made to measure, as the
        // operand texts are; found by their index while the class grows.
        zu_stringarray_deferbuckets(names);
        int n = measured(sizesbefore.labels, 1, 4);
        zu_stringarray_reserve(names, n, measured(sizesbefore.labeltext, 12, 64), n);
    }
    zu_stringarray_insertstring(names, name);
    sizesnow.labels = c->nblabel;
    sizesnow.labeltext = names->text->nbused;
    return 1;
}

} // namespace

int zu_wex_compilelabel(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    if (zu_wex_compilecheckinstruction(line, 1) != 0) return keyworderror(entry, "invalid argument", line, number);
    tstr name;
    zu_wex_getfield(name, line, 1);
    return placelabel(c, name, line, number, entry);
}

// The label optimiser.

namespace {

bool generated(const char *name) { return name != nullptr && strncasecmp(name, "label@", 6) == 0; }

// Every operand text equal to from becomes to.
void renametexts(zu_twex *c, const char *from, const char *to)
{
    zu_tstringarray *texts = c->operandtext.get();
    for (int t = zu_stringarray_getstringindex(texts, from); t >= 0; t = zu_stringarray_getstringindex(texts, from))
        zu_stringarray_replacestring(texts, t, to);
}

// The hash a hashed table keeps of its entry i's text.
uint32_t namehash(zu_tstringarray *names, int i, const char *name)
{
    const tstringarrayentry *e = static_cast<const tstringarrayentry *>(zu_xarray_getcell(names->entry, i, 0));
    return e != nullptr ? e->hash : zu_str_getcrccase(name);
}

// The first operand text equal to label i's name, the name hashed once
// when the label was placed.
int textindex(zu_twex *c, zu_tstringarray *names, int i, const char *name)
{
    if ((names->flags & ZU_STRINGARRAY_LISTMODE) != 0) return zu_stringarray_getstringindex(c->operandtext.get(), name);
    return zu_stringarray_gethashedstringindex(c->operandtext.get(), name, namehash(names, i, name));
}

// The optimiser's working arrays, kept from class to class: a project
// build compiles many small units, each of which would allocate them anew.
struct tlabelwork {
    std::vector<char> keep, isgenerated, named, numbered;
    std::vector<int32_t> numberof, bynumber, moved, firstat, heads, textlabel, labelof;
    std::vector<const char *> keptnames;
    std::vector<uint32_t> kepthashes;
};
thread_local tlabelwork labelwork;

// The number of a generated label's name written plainly: "label@" in
// either case, then digits without a leading zero, below 2^30. -1 for any
// other name. Two plain names are equal exactly when their numbers are.
int32_t plainnumber(const char *name)
{
    if ((name[0] | 0x20) != 'l' || (name[1] | 0x20) != 'a' || (name[2] | 0x20) != 'b' || (name[3] | 0x20) != 'e' ||
        (name[4] | 0x20) != 'l' || name[5] != '@')
        return -1;
    const char *p = name + 6;
    if (*p < '0' || *p > '9' || (*p == '0' && p[1] != 0)) return -1;
    int32_t v = 0;
    for (; *p != 0; p++) {
        if (*p < '0' || *p > '9' || v >= (1 << 26)) return -1;
        v = v * 10 + (*p - '0');
    }
    return v;
}

// The operand texts from which the generated labels are matched by number
// in one pass: below it the table stays in cache and a lookup per label
// costs less than reading every text (a project's unit has about a
// thousand texts).
const int SCANFROMTEXTS = 1 << 15;

// Which operand texts name which generated labels, found in one pass over
// the texts in order rather than one lookup per label in a table of
// nearly one entry per operand, each lookup a cache miss. Taken only when
// the table is that large, every generated label's name is plain, their
// numbers are few enough for a table by number, and equal texts share one
// chain (a table built by inserting): textlabel[e] is then the first label
// named by entry e's text, named[k] whether any text names label k.
bool generatedbyscan(zu_twex *c, const std::vector<char> &isgenerated, std::vector<int32_t> &textlabel,
                     std::vector<char> &named)
{
    zu_tstringarray *texts = c->operandtext.get();
    zu_tstringarray *names = c->labelname.get();
    if (texts == nullptr || (texts->flags & ZU_STRINGARRAY_LISTMODE) != 0 || texts->unindexable != 0) return false;
    if (zu_stringarray_getnbstring(texts) < SCANFROMTEXTS) return false;
    int n = c->nblabel;
    std::vector<int32_t> &numberof = labelwork.numberof;
    numberof.assign((size_t)n, -1);
    int32_t top = -1;
    for (int k = 0; k < n; k++) {
        if (!isgenerated[(size_t)k]) continue;
        int32_t v = plainnumber(zu_stringarray_getstring(names, k));
        if (v < 0) return false;
        numberof[(size_t)k] = v;
        top = v > top ? v : top;
    }
    if (top < 0 || (int64_t)top > 4 * (int64_t)n + 4096) return false;
    std::vector<int32_t> &bynumber = labelwork.bynumber;
    bynumber.assign((size_t)top + 1, -1);
    for (int k = n - 1; k >= 0; k--)
        if (numberof[(size_t)k] >= 0) bynumber[(size_t)numberof[(size_t)k]] = k;
    int count = zu_stringarray_getnbstring(texts);
    textlabel.assign((size_t)count, -1);
    std::vector<char> &numbered = labelwork.numbered;
    numbered.assign((size_t)top + 1, 0);
    const tstringarrayentry *cells = zu_ptr<tstringarrayentry>(texts->entry->pointer);
    const char *base = zu_ptr<char>(texts->text->pointer);
    for (int e = 0; e < count; e++) {
        const char *t = base + cells[e].offset;
        if ((t[0] | 0x20) != 'l') continue;
        int32_t v = plainnumber(t);
        if (v < 0 || v > top || bynumber[(size_t)v] < 0) continue;
        textlabel[(size_t)e] = bynumber[(size_t)v];
        numbered[(size_t)v] = 1;
    }
    named.assign((size_t)n, 0);
    for (int k = 0; k < n; k++)
        if (numberof[(size_t)k] >= 0) named[(size_t)k] = numbered[(size_t)numberof[(size_t)k]];
    return true;
}

// heads[k]: the first operand text equal to label k's name, -1 for none,
// -2 where it was not looked up, -3 where textlabel answers it; emptied
// when texts were renamed. textlabel, when not empty: the label each
// operand text names among the generated labels, by text entry.
void optimizelabels(zu_twex *wexclass, std::vector<int32_t> &heads, std::vector<int32_t> &textlabel)
{
    heads.clear();
    textlabel.clear();
    if (wexclass == nullptr) return;
    fitcells(wexclass->nbinstruction, wexclass->instruction, instructionroom);
    if (wexclass->nblabel == 0) {
        fitcells(wexclass->nblabel, wexclass->label, labelroom);
        return;
    }
    zu_twex *c = wexclass;
    zu_tstringarray *names = c->labelname.get();
    int n = c->nblabel;
    heads.assign((size_t)n, -2);
    // Marked first and compacted once: deleting label by label would cost
    // a pass over the table each, quadratic in a long source.
    std::vector<char> &keep = labelwork.keep, &isgenerated = labelwork.isgenerated;
    keep.assign((size_t)n, 1);
    isgenerated.assign((size_t)n, 0);
    bool any = false;
    for (int i = 0; i < n; i++) {
        const char *name = zu_stringarray_getstring(names, i);
        if (!generated(name)) continue;
        isgenerated[(size_t)i] = 1;
        any = true;
    }
    std::vector<char> &named = labelwork.named;
    if (any && generatedbyscan(c, isgenerated, textlabel, named)) {
        for (int i = 0; i < n; i++) {
            if (!isgenerated[(size_t)i]) continue;
            heads[(size_t)i] = -3;
            keep[(size_t)i] = named[(size_t)i];
        }
    } else {
        textlabel.clear();
        for (int i = 0; i < n; i++) {
            if (!isgenerated[(size_t)i]) continue;
            heads[(size_t)i] = textindex(c, names, i, zu_stringarray_getstring(names, i));
            if (heads[(size_t)i] < 0) keep[(size_t)i] = 0;
        }
    }
    // Generated labels at one address merge into the first of them, found
    // by address: labels stand at an instruction or just past the last.
    std::vector<int32_t> &firstat = labelwork.firstat;
    firstat.assign((size_t)c->nbinstruction + 1, -1);
    std::unordered_map<int, int> elsewhere;
    tstr jname, kname, from, to;
    bool renamed = false;
    for (int k = 0; k < n; k++) {
        if (!keep[(size_t)k] || !isgenerated[(size_t)k]) continue;
        int a = c->label[k].address;
        int &first = a >= 0 && a <= c->nbinstruction ? firstat[(size_t)a] : elsewhere.emplace(a, -1).first->second;
        if (first < 0) {
            first = k;
            continue;
        }
        zu_str_copy(kname, zu_stringarray_getstring(names, k));
        zu_str_copy(jname, zu_stringarray_getstring(names, first));
        renametexts(c, kname, jname);
        snprintf(from, sizeof from, "%.250s::%.250s", c->name, kname);
        snprintf(to, sizeof to, "%.250s::%.250s", c->name, jname);
        renametexts(c, from, to);
        keep[(size_t)k] = 0;
        renamed = true;
    }
    int w = 0;
    for (int i = 0; i < n; i++)
        w += keep[(size_t)i];
    // A table that loses no label stays as it was built: the same names
    // inserted again in the same order would give the same table. The
    // labels' room is fitted once: cut to the kept ones, or to them all.
    if (w == n) fitcells(n, c->label, labelroom);
    if (w < n) {
        labelroom = {0, 0};
        zu_tstringarray *kept = zu_stringarray_new();
        // Room for the kept names made once: grown insert by insert, the
        // table would be copied again and again.
        int bytes = 0;
        for (int i = 0; i < n; i++)
            if (keep[(size_t)i]) bytes += (int)strlen(zu_stringarray_getstring(names, i)) + 1;
        // The index, made when the table grows past its threshold, is sized
        // for every kept name at once rather than grown as they come.
        zu_stringarray_reserve(kept, w, bytes, w);
        std::vector<int32_t> &moved = labelwork.moved;
        moved.assign(textlabel.empty() ? 0 : (size_t)n, -1);
        std::vector<const char *> &keptnames = labelwork.keptnames;
        std::vector<uint32_t> &kepthashes = labelwork.kepthashes;
        keptnames.clear();
        kepthashes.clear();
        // Names that no other label shares, as placing a label makes them,
        // go to the new table in one append; any other table takes them
        // one insert each.
        bool distinct = (names->flags & ZU_STRINGARRAY_LISTMODE) == 0;
        w = 0;
        for (int i = 0; i < n; i++) {
            if (!keep[(size_t)i]) continue;
            if (!moved.empty()) moved[(size_t)i] = w;
            c->label[w] = c->label[i];
            heads[(size_t)w] = heads[(size_t)i];
            w++;
            const char *name = zu_stringarray_getstring(names, i);
            if (distinct) {
                // The name's hash is the old entry's: not computed again.
                const tstringarrayentry *e = static_cast<const tstringarrayentry *>(zu_xarray_getcell(names->entry, i, 0));
                distinct = e->previousequal == -1 && e->nextequal == -1;
                keptnames.push_back(name);
                kepthashes.push_back(e->hash);
            }
        }
        if (!distinct || !zu_stringarray_appenddistinct(kept, (int)keptnames.size(), keptnames.data(), kepthashes.data()))
            for (int i = 0; i < n; i++) {
                if (!keep[(size_t)i]) continue;
                const char *name = zu_stringarray_getstring(names, i);
                if ((names->flags & ZU_STRINGARRAY_LISTMODE) == 0)
                    zu_stringarray_inserthashedstring(kept, name, namehash(names, i, name));
                else
                    zu_stringarray_insertstring(kept, name);
            }
        // Cut once, not label by label.
        if (w == 0) {
            zu_mem_dealloc(c->label.get());
            c->label.address = 0;
        } else {
            c->label.address = zu_addr32(zu_mem_reallocdebug(c->label.get(), w * (int)sizeof(twexlabel), __FILE__, __LINE__));
        }
        c->nblabel = w;
        zu_stringarray_free(names);
        zu_p32set(c->labelname, kept);
        if (!renamed)
            for (int32_t &k : textlabel)
                if (k >= 0) k = moved[(size_t)k];
    }
    heads.resize((size_t)w);
    if (renamed) {
        heads.clear();
        textlabel.clear();
    }
}

// The label each operand text names, by text entry, -1 for none: each
// label's chain of equal texts is walked once, so that neither the jump
// check nor the link looks a label up per operand. The first label of a
// name wins, as a lookup by name finds it. Empty when the texts are kept
// as a list, whose chains are searches. textlabel: the generated labels'
// part, already by text entry, when the optimiser found it so.
void labelsbytext(zu_twex *c, std::vector<int32_t> &heads, std::vector<int32_t> &textlabel,
                  std::vector<int32_t> &labelof)
{
    labelof.clear();
    zu_tstringarray *texts = c->operandtext.get();
    if (texts == nullptr || (texts->flags & ZU_STRINGARRAY_LISTMODE) != 0) return;
    size_t count = (size_t)zu_stringarray_getnbstring(texts);
    if (textlabel.size() == count)
        labelof.swap(textlabel);
    else
        labelof.assign(count, -1);
    zu_tstringarray *names = c->labelname.get();
    for (int k = 0; k < c->nblabel; k++) {
        int e = k < (int)heads.size() ? heads[(size_t)k] : -2;
        if (e == -3) continue;
        if (e == -2) e = textindex(c, names, k, zu_stringarray_getstring(names, k));
        for (; e >= 0 && e < (int)labelof.size() && labelof[(size_t)e] < 0; e = zu_stringarray_getnextstringindex(texts, e))
            labelof[(size_t)e] = k;
    }
}

} // namespace

void zu_wex_optimize(zu_twex *wexclass)
{
    std::vector<int32_t> heads, textlabel;
    optimizelabels(wexclass, heads, textlabel);
}

// The compile driver.

namespace {

// Where the document's lines come from: from document line documentline
// on, the lines of file from fileline on.
struct tsourcesegment {
    int documentline;
    std::string file;
    int fileline;
};
std::vector<tsourcesegment> sourcemap;

// The lines a pass reads from its document, kept for the class's source in
// debug mode. They join the source document in one block when the pass
// ends: added one by one, every line would copy and clear a 512-byte cell
// again each time the document's block grows.
struct tkeptsource {
    std::string text; // the lines, each ended by a NUL
    int count = 0;
} keptsource;

void flushkeptsource()
{
    zu_twex *c = ptr_twexcontainer.compiledclass.get();
    zu_twbtexteditor *d = c != nullptr ? c->source.get() : nullptr;
    if (d != nullptr && keptsource.count > 0)
        zu_winbox_texteditorappendlines(d, keptsource.text.data(), keptsource.count, 0, 0);
    keptsource.text.clear();
    keptsource.count = 0;
}

// The blocks open now, by kind, with the document line (and its text)
// that opened each, innermost last: an unclosed block is reported where it
// began, not past the end of the text.
enum { OPENBRACE, OPENFUNCTION, OPENIF, OPENSELECT, OPENFOR, OPENWHILE, OPENDO, OPENGROUP, OPENENUM, OPENTYPE, NBOPEN };
struct topening {
    int documentline;
    std::string text;
};
// Kind k's open blocks are openings[k][0] to [nbopening[k] - 1]; the
// entries past them are kept for the next blocks, whose texts then take
// the room their strings already have.
std::vector<topening> openings[NBOPEN];
int nbopening[NBOPEN];
// The counts the openings were last brought up to date with.
int seenopen[NBOPEN];
bool openingsknown = false;

int cellcount(zu_p32<zu_txarray> &x) { return x ? zu_xarray_getnbcell(x.get()) : 0; }

// Follows the open-block counts of the working state after a line: a
// count that grew opened its blocks at the current document line.
void followopenings(const char *text)
{
    twexcompilerstate &s = state();
    const int counts[NBOPEN] = {s.bracedepth,     s.functionindex >= 0 ? 1 : 0, s.nbif,  cellcount(s.selectstack),
                                s.nbfor,          s.nbwhile,                    s.nbdo,  cellcount(s.groupstack),
                                s.enumopen ? 1 : 0, s.typeindex >= 0 ? 1 : 0};
    // Most lines open and close nothing: the counts as they were last seen
    // answer without going over the kinds.
    if (openingsknown && memcmp(seenopen, counts, sizeof seenopen) == 0) return;
    // A line opens or closes one kind of block: the others stand as seen.
    for (int k = 0; k < NBOPEN; k++) {
        if (openingsknown && seenopen[k] == counts[k]) continue;
        std::vector<topening> &v = openings[k];
        int n = counts[k] < 0 ? 0 : counts[k];
        int &used = nbopening[k];
        if (used > n) used = n;
        for (; used < n; used++) {
            if ((int)v.size() == used) v.emplace_back();
            topening &o = v[(size_t)used];
            o.documentline = s.absolutelinecounter;
            o.text.assign(text);
        }
    }
    memcpy(seenopen, counts, sizeof seenopen);
    openingsknown = true;
}

// An error at a document line (counted as the absolute line counter).
void erroratdocumentline(const char *message, const char *text, int documentline)
{
    twexcompilerstate &s = state();
    zu_wex_error(message, text, documentline - s.absolutelinecounter + s.linecounter);
}

// An open block's error at the line that opened it.
void erroratopening(int kind, const char *message, const char *fallback)
{
    twexcompilerstate &s = state();
    if (nbopening[kind] == 0) {
        zu_wex_error(message, fallback, s.linecounter);
        return;
    }
    const topening &o = openings[kind][(size_t)nbopening[kind] - 1];
    erroratdocumentline(message, o.text.c_str(), o.documentline);
}

// Built-in defines, laid down once per set of tables.
const char *const builtindefine[][2] = {
    {"sizeof::var", "8"},
    {"sizeof::int8", "1"},
    {"sizeof::uint8", "1"},
    {"sizeof::int16", "2"},
    {"sizeof::uint16", "2"},
    {"sizeof::int32", "4"},
    {"sizeof::uint32", "4"},
    {"sizeof::int64", "4"},
    {"sizeof::uint64", "4"},
    {"sizeof::float32", "4"},
    {"sizeof::float64", "8"},
    {"sizeof::int", "4"},
    {"sizeof::float", "4"},
    {"sizeof::long", "4"},
    {"sizeof::void", "4"},
    {"sizeof::string", "512"},
    {"sizeof::unicode", "1024"},
    {"bool", "int"},
    {"false", "0"},
    {"true", "1"},
    {"null", "0"},
};

void adddefine(const char *name, const char *value)
{
    twexcompilerstate &s = state();
    if (!s.definevalue) zu_p32set(s.definevalue, zu_xarray_newarray(ZU_STRSIZE));
    zu_stringarray_insertstring(texttable(s.definename), name);
    char *cell = static_cast<char *>(zu_xarray_insertcellend(s.definevalue.get()));
    zu_str_copy(cell, value);
}

void freemacros()
{
    twexcompilerstate &s = state();
    zu_wex_compilemacropool(0);
    for (int i = 0; i < s.nbmacro; i++)
        zu_mem_dealloc(s.macro[i].get());
    zu_array_freep32(s.nbmacro, s.macro);
}

void freetypes()
{
    twexcompilerstate &s = state();
    zu_txarray *types = s.types.get();
    if (types != nullptr)
        for (int i = 0; i < zu_xarray_getnbcell(types); i++) {
            twextype *t = static_cast<twextype *>(zu_xarray_getcell(types, i, 0));
            xarrayfree(t->member);
        }
    xarrayfree(s.types);
}

void freefunctions()
{
    twexcompilerstate &s = state();
    // Those laid from a kept header go with their blocks.
    int laid = zu_wex_compileheaderfunctions();
    for (int i = laid < s.nbfunction ? laid : s.nbfunction; i < s.nbfunction; i++) {
        twexfunction &f = s.function[i];
        if (!zu_wex_compileheaderblock(f.line.get())) zu_mem_dealloc(f.line.get());
        f.line.address = 0;
        if (zu_wex_compileheaderblock(f.parameter.get())) {
            f.parameter.address = 0;
            f.nbparameter = 0;
        } else {
            zu_array_freep32(f.nbparameter, f.parameter);
        }
    }
    zu_array_freep32(s.nbfunction, s.function);
    zu_wex_compilereleaseheaderblocks();
}

void freetemplates()
{
    twexcompilerstate &s = state();
    for (int i = 0; i < s.nbtemplate; i++) {
        twextemplate &t = s.templates[i];
        for (int k = 0; k < t.nbline; k++)
            zu_mem_dealloc(t.line[k].get());
        zu_mem_dealloc(t.line.get());
        zu_mem_dealloc(t.header.get());
    }
    zu_array_freep32(s.nbtemplate, s.templates);
}

// Releases everything the working state holds and clears it.
void releasestate()
{
    twexcompilerstate &s = state();
    freemacros();
    freetemplates();
    tablefree(s.templatename);
    freefunctions();
    tablefree(s.functionname);
    tablefree(s.constantname);
    tablefree(s.definename);
    xarrayfree(s.definevalue);
    freetypes();
    tablefree(s.typesname);
    tablefree(s.typesizename);
    tablefree(s.membername);
    tablefree(s.classtypeprefix);
    tablefree(s.classtypetypename);
    tablefree(s.classtypename);
    tablefree(s.keyword);
    xarrayfree(s.local);
    xarrayfree(s.selectstack);
    xarrayfree(s.groupstack);
    zu_array_freep32(s.nbfor, s.forstack);
    zu_array_freep32(s.nbif, s.ifstack);
    zu_array_freep32(s.nbwhile, s.whilestack);
    zu_array_freep32(s.nbdo, s.dostack);
    zu_winbox_texteditorfree(s.document.get());
    memset(&s, 0, sizeof s);
    s.functionindex = -1;
    s.typeindex = -1;
    s.nextintregister = s.nextfloatregister = s.nextvoidregister = ZU_WEX_FIRSTLOCAL;
}

int tablecount(zu_p32<zu_tstringarray> &t) { return t ? zu_stringarray_getnbstring(t.get()) : 0; }

// A jump target must name a label of the class, a variable or a number:
// anything else would run as a jump to instruction 0.
bool jumptargetvalid(zu_twex *c, const char *text)
{
    if (isnumbertext(text)) return true;
    int i = zu_stringarray_getstringindex(c->labelname.get(), text);
    if (i >= 0 && i < c->nblabel) return true;
    twexcontainer &w = ptr_twexcontainer;
    if (zu_stringarray_getstringindex(w.variablename.get(), text) >= 0) return true;
    tstr full;
    snprintf(full, sizeof full, "%.250s::%.250s", c->name, text);
    return zu_stringarray_getstringindex(w.variablename.get(), full) >= 0;
}

const char *keywordof(int opcode)
{
    return opcode >= 0 && opcode < ZU_WEX_NBOPCODE ? ptr_twexcompiler[opcode].text : "";
}

// Whether the instruction's jumps name a label, a variable or a number;
// the first that does not is reported. labelof, when not null, answers for
// the texts that name a label.
bool checkjumps(zu_twex *c, twexinstruction &ins, const int32_t *labelof, int count)
{
    if (ins.id == ZU_WEX_OPCALLWEXFUNCTION) return true; // the other class may come later
    // Other operations jump through one operand at most: the first or the
    // third. Asked of every instruction.
    int target = isjumptarget(ins.id, 0) ? 0 : isjumptarget(ins.id, 2) ? 2 : -1;
    if (target < 0 || target >= ins.nboperand) return true;
    int32_t t = ins.operand[target].text;
    if (labelof != nullptr && t >= 0 && t < count && labelof[t] >= 0) return true;
    const char *text = zu_stringarray_getstring(c->operandtext.get(), t);
    if (text == nullptr) text = "";
    if (jumptargetvalid(c, text)) return true;
    tstr message, line;
    snprintf(message, sizeof message, "Error: '%s', label does not exist", keywordof(ins.id));
    snprintf(line, sizeof line, "%s %.480s", keywordof(ins.id), text);
    erroratdocumentline(message, line, ins.sourceline);
    return false;
}

// Field count whatever separates the fields (the comparing ifdef is
// written with blanks or commas).
int nbfield(const char *line)
{
    tstr field;
    int n = 0;
    while (n < 511 && zu_wex_getfield(field, line, n + 1) >= 0)
        n++;
    return n;
}

bool isdefined(const char *name) { return zu_stringarray_getstringindex(state().definename.get(), name) >= 0; }

// Field n of the line with defines substituted.
void definedfield(zu_twex *c, char *out, const char *line, int n)
{
    if (zu_wex_getfield(out, line, n) < 0) out[0] = 0;
    zu_wex_compilecheckalldefine(c, out);
}

// The comparing ifdef: 1 when the comparison holds, 0 when not, -1 for an
// unknown operator.
int comparison(zu_twex *c, const char *line)
{
    tstr a, op, b;
    definedfield(c, a, line, 1);
    if (zu_wex_getfield(op, line, 2) < 0) op[0] = 0;
    definedfield(c, b, line, 3);
    int x = zu_str_dectoint(a), y = zu_str_dectoint(b);
    if (strcmp(op, "==") == 0) return strcasecmp(a, b) == 0;
    if (strcmp(op, "!=") == 0 || strcmp(op, "<>") == 0) return strcasecmp(a, b) != 0;
    if (strcmp(op, "<") == 0) return x < y;
    if (strcmp(op, "<=") == 0) return x <= y;
    if (strcmp(op, ">") == 0) return x > y;
    if (strcmp(op, ">=") == 0) return x >= y;
    if (strcmp(op, "||") == 0) return (x | y) != 0;
    if (strcmp(op, "!|") == 0) return (x | y) == 0;
    if (strcmp(op, "&&") == 0) return (x & y) != 0;
    if (strcmp(op, "!&") == 0) return (x & y) == 0;
    if (strcmp(op, "^^") == 0) return x != y;
    if (strcmp(op, "!^") == 0) return x == y;
    return -1;
}

// A directive error: printed, the error flag set (the pass ends).
void directivefail(const char *message, const char *line)
{
    twexcompilerstate &s = state();
    zu_wex_error(message, line, s.linecounter);
    s.error = 1;
}

// Opens a conditional block that compiles what follows when on holds.
void opencondition(bool on)
{
    twexcompilerstate &s = state();
    s.conditionaldepth++;
    if (s.skip) return;
    if (!on) {
        s.skip = 1;
        s.skiplevel = s.conditionaldepth;
    }
}

// Conditional compilation: true when the line was a directive (taken).
bool conditional(zu_twex *c, const char *keyword, const char *line)
{
    twexcompilerstate &s = state();
    // Every directive here starts with i or e: most lines are told at once.
    char first = (char)(keyword[0] | 0x20);
    if (first != 'i' && first != 'e') return false;
    // And all of them end in "def".
    size_t size = strnlen(keyword, 8);
    if (size < 5 || size > 7 || (keyword[size - 1] | 0x20) != 'f' || (keyword[size - 2] | 0x20) != 'e' ||
        (keyword[size - 3] | 0x20) != 'd')
        return false;
    tstr name;
    if (strcasecmp(keyword, "ifdef") == 0) {
        int n = nbfield(line);
        if (n == 1) {
            if (zu_wex_getfield(name, line, 1) < 0) name[0] = 0;
            opencondition(isdefined(name));
        } else if (n == 3) {
            if (s.skip) {
                s.conditionaldepth++;
                return true;
            }
            int r = comparison(c, line);
            if (r < 0)
                directivefail("Error: 'ifdef', invalid argument", line);
            else
                opencondition(r == 1);
        } else {
            directivefail("Error: 'ifdef', invalid argument", line);
        }
        return true;
    }
    if (strcasecmp(keyword, "ifndef") == 0) {
        if (zu_wex_compilecheckinstruction(line, 1) != 0) {
            directivefail("Error: 'ifndef', invalid argument", line);
            return true;
        }
        if (zu_wex_getfield(name, line, 1) < 0) name[0] = 0;
        opencondition(!isdefined(name));
        return true;
    }
    if (strcasecmp(keyword, "elsedef") == 0) {
        if (zu_wex_compilecheckinstruction(line, 0) != 0)
            directivefail("Error: 'elsedef', invalid argument", line);
        else if (s.conditionaldepth == 0)
            directivefail("Error: elsedef without ifdef / ifndef", line);
        else if (!s.skip) {
            s.skip = 1;
            s.skiplevel = s.conditionaldepth;
        } else if (s.skiplevel == s.conditionaldepth) {
            s.skip = 0;
        }
        return true;
    }
    if (strcasecmp(keyword, "enddef") == 0) {
        if (zu_wex_compilecheckinstruction(line, 0) != 0)
            directivefail("Error: 'enddef', invalid argument", line);
        else if (s.conditionaldepth == 0)
            directivefail("Error: enddef without ifdef / ifndef", line);
        else {
            if (s.skip && s.skiplevel == s.conditionaldepth) s.skip = 0;
            s.conditionaldepth--;
        }
        return true;
    }
    return false;
}

// A text line of a string block as string data: quotes doubled, cut so
// that the whole line stays within 511 characters.
void stringdata(char *out, const char *line)
{
    int n = snprintf(out, ZU_STRSIZE, "datastring \"");
    for (const char *p = line; *p != 0 && n < ZU_STRSIZE - 3; p++) {
        if (*p == '"') {
            if (n + 2 > ZU_STRSIZE - 2) break;
            out[n++] = '"';
        }
        out[n++] = *p;
    }
    out[n++] = '"';
    out[n] = 0;
}

// String blocks: true when the line was taken (turned into data or a
// label, or dropped); line may be rewritten.
bool stringblock(zu_twex *c, const char *keyword, char *line)
{
    twexcompilerstate &s = state();
    char first = (char)(keyword[0] | 0x20);
    if (s.stringblockdepth == 0) {
        if (first != 's' && first != 'e') return false;
        size_t n = strnlen(keyword, 15);
        if (n != 11 && n != 14) return false;
    }
    tstr text;
    if (strcasecmp(keyword, "stringblock") == 0) {
        if (zu_wex_compilecheckinstruction(line, 1) != 0) {
            directivefail("Error: 'stringblock', invalid argument", line);
            return true;
        }
        s.stringblockdepth++;
        if (s.stringblockdepth == 1) {
            tstr name;
            zu_wex_getfield(name, line, 1);
            snprintf(text, sizeof text, "labeldatabyte %.490s", name);
            const twexkeyword *k = &ptr_twexcompiler[zu_stringarray_getstringindex(s.keyword.get(), "labeldatabyte")];
            if (k->compile(c, text, s.linecounter, k) == 0) s.error = 1;
            zu_wex_compiledeclared();
            return true;
        }
    } else if (strcasecmp(keyword, "endstringblock") == 0) {
        if (zu_wex_compilecheckinstruction(line, 0) != 0) {
            directivefail("Error: 'endstringblock', invalid argument", line);
            return true;
        }
        if (s.stringblockdepth == 0) {
            directivefail("Error: 'endstringblock', used without stringblock", line);
            return true;
        }
        if (--s.stringblockdepth == 0) return true;
    } else if (s.stringblockdepth == 0) {
        return false;
    }
    stringdata(text, line);
    const twexkeyword *k = &ptr_twexcompiler[zu_stringarray_getstringindex(s.keyword.get(), "datastring")];
    if (k->compile(c, text, s.linecounter, k) == 0) s.error = 1;
    return true;
}

// Keywords whose compile functions add no declaration (they emit
// instructions, labels and control lines): the names the lexer answered
// stay answered across them.
bool declaresnothing(int k)
{
    static bool table[ZU_WEX_NBKEYWORD];
    static bool made = false;
    if (!made) {
        static const char *const control[] = {
            "label",  "if",      "if2",     "if3",     "if4",       "if5",     "if6",   "if7",  "if8",
            "elseif", "elseif2", "elseif3", "elseif4", "elseif5",   "elseif6", "elseif7", "elseif8", "else",
            "endif",  "select",  "case",    "default", "endselect", "for",     "next",  "while", "wend",
            "do",     "loopwhile", "break", "continue"};
        for (int i = 0; i < ZU_WEX_NBKEYWORD; i++) {
            const char *text = ptr_twexcompiler[i].text;
            // The machine instructions, and the if_then forms of both kinds.
            table[i] = i <= ZU_WEX_OPCALLCFUNCTION || strstr(text, "_then") != nullptr;
            for (const char *name : control)
                if (strcmp(text, name) == 0) table[i] = true;
        }
        made = true;
    }
    return k >= 0 && k < ZU_WEX_NBKEYWORD && table[k];
}

// The keyword entry of a field 0, or -1. A pass looks up the same few
// keywords on every line: the answers are kept by text, for the keyword
// list they were found in (made anew by every pass).
int keywordindex(const char *keyword)
{
    struct tkept {
        uint32_t list;
        int index;
        char text[24];
    };
    static tkept kept[256];
    zu_tstringarray *list = state().keyword.get();
    uint32_t h = 2166136261u;
    size_t n = 0;
    for (; keyword[n] != 0 && n < sizeof kept[0].text; n++)
        h = (h ^ (uint8_t)keyword[n]) * 16777619u;
    if (n >= sizeof kept[0].text || list == nullptr) return zu_stringarray_getstringindex(list, keyword);
    tkept &e = kept[(h ^ (h >> 16)) & 255];
    uint32_t at = state().keyword.address;
    if (e.list == at && strcmp(e.text, keyword) == 0) return e.index;
    e.list = at;
    e.index = zu_stringarray_getstringindex(list, keyword);
    memcpy(e.text, keyword, n + 1);
    return e.index;
}

// One line of the pass: conditional directives, skipped parts, string
// blocks, then lowered, else compiled by its keyword, else as a call of a
// declared function.
// The operand count of keyword entry k when it is a plain instruction,
// SIMPLELABEL for a label, -1 otherwise.
constexpr int SIMPLELABEL = 100;
int simplecount(int k)
{
    static int8_t table[ZU_WEX_NBKEYWORD];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < ZU_WEX_NBKEYWORD; i++) {
            zu_twexcompilefunction f = ptr_twexcompiler[i].compile;
            table[i] = (int8_t)(f == zu_wex_compilelabel ? SIMPLELABEL : plaincount(f));
        }
        made = true;
    }
    return k >= 0 && k < ZU_WEX_NBKEYWORD ? table[k] : -1;
}

// A simple line whose keyword (substituted already) is a plain instruction
// or a label with the right number of operands: compiled straight from its
// fields, as its compile function would from its text. False when the
// line must take the general way.
bool compilesimple(zu_twex *c, const char *line, int k, const zu_twexsimpleline &simple)
{
    twexcompilerstate &s = state();
    int count = simplecount(k);
    if (count < 0 || !declaresnothing(k)) return false;
    const twexkeyword *entry = &ptr_twexcompiler[k];
    int ok;
    if (count == SIMPLELABEL) {
        if (simple.n != 2) return false;
        tstr name;
        zu_wex_simplefield(name, line, simple, 1);
        ok = placelabel(c, name, line, s.linecounter, entry);
    } else {
        if (simple.n != count + 1) return false;
        ok = addinstruction(c, line, entry->id, count, s.linecounter, &simple);
    }
    if (ok == 0) s.error = 1;
    return true;
}

// Whether substitution leaves a line's keyword as it is. The keywords of
// most lines are a few names that nothing renames: that answer is kept by
// text while the names it read stand (a declaration of another name leaves
// it standing).
// With it, the keyword's entry (keywordindex) when the line may take the
// simple way, else -1.
// size: the keyword's length when the caller knows it, else -1.
bool keywordunchanged(zu_twex *c, char *keyword, int &entry, bool keptonly = false, int size = -1)
{
    struct tkeyword {
        uint32_t list;
        int32_t entry;
    };
    static zu_twexwordanswers<tkeyword, 64, 22> kept;
    entry = -1;
    size_t n = size >= 0 ? (size_t)size : strnlen(keyword, 23);
    if (n == 0 || n >= 23 || zu_wex_compilegeneral()) {
        if (keptonly) return false;
        if (zu_wex_compilecheckalldefine(c, keyword) != 0) return false;
        entry = keywordindex(keyword);
        return true;
    }
    uint32_t list = state().keyword.address, set = kept.setof(keyword, n);
    const auto *e = kept.find(set, keyword, n);
    if (e != nullptr && e->value.list == list && zu_wex_compileanswervalid(c, &e->deps)) {
        entry = e->value.entry;
        return true;
    }
    // Asked without substituting: substitution may count a use of a local,
    // which the line's own way will count when it is read.
    if (keptonly) return false;
    zu_twexanswerkey deps{};
    zu_wex_compileanswerbegin(c, &deps);
    bool changed = zu_wex_compilecheckalldefine(c, keyword) != 0;
    zu_wex_compileanswerend(&deps);
    if (changed) return false;
    entry = keywordindex(keyword);
    if (zu_wex_compileanswervalid(c, &deps)) {
        auto &k = kept.place(set, keyword, n);
        k.deps = deps;
        k.value = {list, entry};
    }
    return true;
}

// What a line's keyword says: found once per line, since substituting it
// may count a use of a local.
struct tlinehead {
    zu_twexsimpleline simple;
    bool issimple = false;
    bool colon = false; // a simple line with a colon among its operands
    bool unchanged = false;
    int entry = -1;
    int size = -1; // the keyword's length when the split told it
    tstr keyword;
};

// The operand characters of a simple line but the colon, which the reader
// may take for a statement's end or a label's mark: a line without one
// needs no second look.
constexpr struct tnocolon {
    bool is[256];
    constexpr tnocolon() : is()
    {
        for (int c = 0; c < 256; c++)
            is[c] = zu_wexsimplechars.operand[c] && c != ':';
    }
} nocolon;

// The split zu_wex_splitsimple makes, in one walk with the keyword's copy:
// every line the pass reads, read or generated, comes through here.
void splithead(const char *line, tlinehead &h)
{
    const char *p = line;
    while (zu_wexsimplechars.keyword[(uint8_t)*p])
        p++;
    int n = (int)(p - line);
    zu_twexsimpleline &simple = h.simple;
    h.issimple = false;
    h.colon = false;
    if (n > 0 && n < ZU_STRSIZE) {
        simple.start[0] = 0;
        simple.size[0] = (uint16_t)n;
        simple.n = 1;
        if (*p == 0) {
            h.issimple = true;
        } else if (*p == ' ') {
            for (;;) {
                const char *from = ++p;
                for (;;) {
                    while (nocolon.is[(uint8_t)*p])
                        p++;
                    if (*p != ':') break;
                    h.colon = true;
                    p++;
                }
                int at = (int)(from - line), end = (int)(p - line);
                if (p == from || end >= ZU_STRSIZE || simple.n == zu_twexsimpleline::MAXFIELD) break;
                simple.start[simple.n] = (uint16_t)at;
                simple.size[simple.n] = (uint16_t)(end - at);
                simple.n++;
                if (*p == 0) {
                    h.issimple = true;
                    break;
                }
                if (*p != ',') break;
            }
        }
    }
    // Most other lines (statements, declarations with a blank before their
    // operands) still start with a word that a blank, a parenthesis or a
    // comma ends: that word is field 0 as the splitter reads it, taken
    // without splitting and storing the whole line.
    char after = line[n];
    if (h.issimple ||
        (n > 0 && n < ZU_STRSIZE - 1 && (after == ' ' || after == '(' || after == ','))) {
        for (int i = 0; i < n; i++)
            h.keyword[i] = line[i];
        h.keyword[n] = 0;
        h.size = n;
        return;
    }
    h.colon = false;
    h.size = -1;
    if (zu_wex_getfield(h.keyword, line, 0) < 0) h.keyword[0] = 0;
}

// A keyword that a define renames, in a skipped part or a string block,
// takes the general way.
bool simpleway(zu_twex *c, const char *line, tlinehead &h)
{
    twexcompilerstate &s = state();
    h.unchanged = keywordunchanged(c, h.keyword, h.entry, false, h.size);
    return h.unchanged && h.issimple && !s.skip && s.stringblockdepth == 0 && !zu_wex_compilegeneral() &&
           compilesimple(c, line, h.entry, h.simple);
}

// Whether the reader hands a simple generated line over as it stands: its
// colons all come in pairs (a lone one would split two statements or mark
// a label), and a simple line holds no comment or tab.
bool readsunchanged(const char *line, const tlinehead &h)
{
    if (!h.colon) return true;
    for (const char *p = strchr(line, ':'); p != nullptr; p = strchr(p + 1, ':'))
        if (!(p > line && p[-1] == ':') && p[1] != ':') return false;
    return true;
}

// The lines a common statement's lowering handed over, read next.
struct thanded : zu_twexhandover {
    int next = 0;
} handed;

// The handed lines not read yet go on the macro-instruction stack, where
// pushing would have put them: from line from on.
void pushhanded(int from)
{
    for (int i = handed.n - 1; i >= from; i--)
        zu_wex_compilepushmacroinstruction(handed.line[i]);
    handed.n = handed.next = 0;
}

// True when the line took the simple way, which opens and closes no block.
// known: the head of the line when simpleway has declined it already.
bool processline(zu_twex *c, char *line, tlinehead *known = nullptr)
{
    twexcompilerstate &s = state();
    tlinehead own;
    tlinehead &h = known != nullptr ? *known : own;
    if (known == nullptr) {
        splithead(line, h);
        if (simpleway(c, line, h)) return true;
    }
    char *keyword = h.keyword;
    if (s.stringblockdepth == 0 && conditional(c, keyword, line)) return false;
    if (s.skip) return false;
    if (stringblock(c, keyword, line)) return false;
    if (keyword[0] == 0) return false;
    handed.n = handed.next = 0;
    if (!zu_wex_compilegeneral()) zu_wex_lexicalhandover(&handed);
    int lowered = zu_wex_lexical(c, line);
    zu_wex_lexicalhandover(nullptr);
    if (s.error) zu_wex_error("Error: Lexical expression error found", line, s.linecounter);
    // The first error ends the pass: a flagged line is not compiled further.
    if (lowered != 0 || s.error) return false;
    // A keyword that substitution left as it is was looked up already.
    int k = h.unchanged ? h.entry : keywordindex(keyword);
    int ok;
    if (k >= 0 && k < ZU_WEX_NBKEYWORD) {
        zu_wex_compiletakedeclaredbyname();
        ok = ptr_twexcompiler[k].compile(c, line, s.linecounter, &ptr_twexcompiler[k]);
        if (!zu_wex_compiletakedeclaredbyname() && !declaresnothing(k)) zu_wex_compiledeclared();
    } else {
        ok = zu_wex_compileautofunction(c, line, s.linecounter);
    }
    if (ok == 0) s.error = 1;
    return false;
}

// The last document line of the running pass, where the blocks opened
// since are told to have opened; null outside a pass's reading loop.
const char *passlast = nullptr;

} // namespace

namespace {

// Whether n generated lines pushed now would be read next by the running
// pass; a stack that could not take them all is left to report it.
bool readnext(zu_twex *c, int n)
{
    twexcompilerstate &s = state();
    return passlast != nullptr && c == ptr_twexcontainer.compiledclass.get() && !zu_wex_compilegeneral() && !s.error &&
           !s.skip && s.stringblockdepth == 0 && handed.next >= handed.n && s.nbmacro >= 0 &&
           s.nbmacro + n <= ZU_WEX_NBMACROMAX;
}

} // namespace

bool zu_wex_compilegeneratedready(zu_twex *c, const char *line, const twexkeyword *entry)
{
    if (line == nullptr || entry == nullptr || !readnext(c, 1)) return false;
    int k = (int)(entry - ptr_twexcompiler);
    // A statement's keyword: the pass would give the line to its compile
    // function, since a simple line is no expression statement.
    if (k < 0 || k >= ZU_WEX_NBKEYWORD || simplecount(k) >= 0 || !declaresnothing(k)) return false;
    tlinehead h;
    splithead(line, h);
    if (!h.issimple || !readsunchanged(line, h) || !keywordunchanged(c, h.keyword, h.entry, false, h.size) || h.entry != k)
        return false;
    followopenings(passlast);
    return true;
}

void zu_wex_compilegenerateddone(void)
{
    if (passlast != nullptr) followopenings(passlast);
}

bool zu_wex_compilegeneratedlabels(zu_twex *c, const int *numbers, int n)
{
    twexcompilerstate &s = state();
    if (n <= 0 || !readnext(c, n)) return false;
    // What the simple way asks of each line «label label@N»: its keyword
    // read as it stands to the label's entry (a kept answer only), no
    // skipped part or string block.
    char keyword[] = "label";
    int k = -1;
    if (!keywordunchanged(c, keyword, k, true) || simplecount(k) != SIMPLELABEL || !declaresnothing(k)) return false;
    followopenings(passlast);
    const twexkeyword *entry = &ptr_twexcompiler[k];
    for (int i = 0; i < n; i++) {
        tstr line, name;
        zu_wextext(name).add("label@").add(numbers[i]);
        zu_wextext(line).add("label ").add(name);
        int free = zu_wex_compilegeneratednumberfree(c, numbers[i]);
        if (placelabel(c, name, line, s.linecounter, entry, free) != 0) continue;
        // As the stack would be left: the lines after a failed one queued.
        s.error = 1;
        for (int j = n - 1; j > i; j--) {
            zu_wextext(line).add("label label@").add(numbers[j]);
            zu_wex_compilepushmacroinstruction(line);
        }
        break;
    }
    return true;
}

void zu_wex_compilegenerated(zu_twex *c, const char *const *lines, int n)
{
    twexcompilerstate &s = state();
    int i = 0;
    // Pushed, the lines would be read next, the first one first: while the
    // pass reads, each is compiled here as the pass would compile it taken
    // from the stack (plain lines from their fields, the last one by the
    // whole line's way), and the rest is pushed from the first that cannot.
    if (readnext(c, n)) {
        // What the pass does after the statement's own line.
        followopenings(passlast);
        for (; i < n && !s.error; i++) {
            tlinehead h;
            splithead(lines[i], h);
            if (!h.issimple || !readsunchanged(lines[i], h)) break;
            if (simpleway(c, lines[i], h)) continue;
            if (i + 1 < n) break;
            tstr line;
            zu_str_copy(line, lines[i]);
            if (!processline(c, line, &h)) followopenings(passlast);
            return;
        }
    }
    for (int k = n - 1; k >= i; k--)
        zu_wex_compilepushmacroinstruction(lines[k]);
}

namespace {

// The blocks a source left open: each reported, released, the error flag
// set.
void checkopenblocks(const char *line)
{
    twexcompilerstate &s = state();
    followopenings(line);
    int kind = 0;
    auto report = [&](const char *message) {
        erroratopening(kind, message, line);
        s.error = 1;
    };
    kind = OPENBRACE;
    if (s.bracedepth > 0) {
        report("Error: '{' used without '}'");
        s.bracedepth = 0;
    }
    kind = OPENFUNCTION;
    if (s.functionindex >= 0) {
        report("Error: 'function' used without 'endfunction'");
        xarrayfree(s.local);
        s.functionindex = -1;
    }
    kind = OPENIF;
    if (s.nbif > 0) {
        report("Error: 'if_then' used without 'endif'");
        zu_array_freep32(s.nbif, s.ifstack);
    }
    kind = OPENSELECT;
    if (s.selectstack && zu_xarray_getnbcell(s.selectstack.get()) > 0) {
        report("Error: 'select' used without 'endselect'");
    }
    xarrayfree(s.selectstack);
    kind = OPENFOR;
    if (s.nbfor > 0) {
        report("Error: 'for' used without 'next'");
        zu_array_freep32(s.nbfor, s.forstack);
    }
    kind = OPENWHILE;
    if (s.nbwhile > 0) {
        report("Error: 'while' used without 'wend'");
        zu_array_freep32(s.nbwhile, s.whilestack);
    }
    kind = OPENDO;
    if (s.nbdo > 0) {
        report("Error: 'do' used without 'loopwhile'");
        zu_array_freep32(s.nbdo, s.dostack);
    }
    kind = OPENGROUP;
    if (s.groupstack && zu_xarray_getnbcell(s.groupstack.get()) > 0) report("Error: 'group' used without 'endgroup'");
    xarrayfree(s.groupstack);
    kind = OPENENUM;
    if (s.enumopen) {
        report("Error: 'enum' used without 'endenum'");
        s.enumopen = 0;
    }
    followopenings(line);
}

} // namespace

int zu_wex_precompile(zu_twbtexteditor *document)
{
    twexcontainer &w = ptr_twexcontainer;
    twexcompilerstate &s = state();
    tablefree(s.keyword);
    if (!zu_wex_compilelaytable(ZU_WEX_KEPTKEYWORDS, s.keyword)) {
        zu_tstringarray *keywords = texttable(s.keyword);
        for (const twexkeyword &k : ptr_twexcompiler)
            zu_stringarray_insertstring(keywords, k.text);
        zu_wex_compilekeeptable(ZU_WEX_KEPTKEYWORDS, s.keyword);
    }
    texttable(s.definename);
    if (!s.definevalue) zu_p32set(s.definevalue, zu_xarray_newarray(ZU_STRSIZE));
    texttable(s.constantname);
    texttable(s.functionname);
    texttable(s.templatename);
    texttable(s.typesname);
    texttable(s.typesizename);
    texttable(s.membername);
    texttable(s.classtypeprefix);
    texttable(s.classtypetypename);
    texttable(s.classtypename);
    if (!s.types) zu_p32set(s.types, zu_xarray_newarray((int)sizeof(twextype)));
    // Each pass replaces the document; the caller releases earlier ones.
    s.document.address = 0;
    s.documentindex = s.linecounter = s.absolutelinecounter = 0;
    s.skip = s.skiplevel = s.conditionaldepth = s.stringblockdepth = 0;
    s.enumopen = 0;
    s.functionindex = -1;
    s.functionflags = 0;
    s.nextintregister = s.nextfloatregister = s.nextvoidregister = ZU_WEX_FIRSTLOCAL;
    s.error = 0;
    s.typeindex = -1;
    zu_wex_compiletemplatereset();
    zu_wex_compilenameremoved();
    s.nbdefinebefore = tablecount(s.definename);
    s.nbconstantbefore = tablecount(s.constantname);
    s.nbtemplatebefore = s.nbtemplate;
    s.nbfunctionbefore = s.nbfunction;
    s.nbtypebefore = tablecount(s.typesname);
    s.nbclasstypeprefixbefore = tablecount(s.classtypeprefix);
    s.nbclasstypenamebefore = tablecount(s.classtypename);
    zu_wex_compiledeclared();
    if (document == nullptr) return 0;
    zu_p32set(s.document, document);
    zu_twex *c = w.compiledclass.get();
    if (c == nullptr) {
        c = static_cast<zu_twex *>(zu_mem_clearalloc((int)sizeof(zu_twex)));
        c->nbreference = 1;
        zu_sys_getnametmp(c->name);
        zu_p32set(w.compiledclass, c);
        zu_wexcontainer_allocstack(ZU_WEX_STACKSIZE);
        zu_wexcontainer_allocstackdata(ZU_WEX_STACKSIZE);
    }
    texttable(c->labelname);
    texttable(c->operandtext);
    texttable(c->tablestringname);
    texttable(c->tablename);
    texttable(c->tablebytename);
    if (zu_stringarray_getstringindex(s.definename.get(), "sizeof::var") < 0)
        for (const auto &d : builtindefine)
            adddefine(d[0], d[1]);
    zu_wex_compilecreateregisters();
    if (zu_sys_getdebugmode() != 0 && !c->source) zu_p32set(c->source, zu_winbox_texteditornew());
    tstr line, last = "";
    followopenings("");
    zu_wex_compilemacropool(1);
    handed.n = handed.next = 0;
    passlast = last;
    for (;;) {
        // The lines a lowering handed over are compiled as they would be
        // read from the stack: the plain ones where they lie, another in
        // their place on the stack with the rest beneath it.
        if (handed.next < handed.n) {
            const char *text = handed.line[handed.next];
            tlinehead h;
            splithead(text, h);
            if (!h.issimple || !readsunchanged(text, h)) {
                pushhanded(handed.next);
                continue;
            }
            handed.next++;
            if (!simpleway(c, text, h)) {
                zu_str_copy(line, text);
                pushhanded(handed.next);
                if (!processline(c, line, &h)) followopenings(last);
            }
            if (s.error) break;
            continue;
        }
        // A plain generated line is compiled where it lies on the stack of
        // generated lines: the reader would hand it over unchanged, and the
        // simple way reads only its fields.
        const char *top = zu_wex_compilegeneral() ? nullptr : zu_wex_compilepeekmacroinstruction();
        if (top != nullptr) {
            tlinehead h;
            splithead(top, h);
            if (h.issimple && readsunchanged(top, h)) {
                if (simpleway(c, top, h)) {
                    zu_wex_compiledropmacroinstruction();
                } else {
                    zu_wex_compilepopmacroinstruction(line);
                    if (!processline(c, line, &h)) followopenings(last);
                }
                if (s.error) break;
                continue;
            }
        }
        int r = zu_wex_compilereadvirtualline(document, line, &s.documentindex);
        if (r < 0) break;
        if (r == 0) {
            zu_wex_compiletemplatereset();
            zu_wex_compilekeepsource(line);
            s.linecounter++;
            s.absolutelinecounter++;
        }
        if (r == 0) zu_str_copy(last, line);
        if (!processline(c, line)) followopenings(last);
        if (s.error) break;
    }
    passlast = nullptr;
    // Lines not read when an error ended the pass stay queued, as pushed.
    pushhanded(handed.next);
    zu_wex_compilemacropool(0);
    flushkeptsource();
    int error = s.error;
    zu_wex_compileaddinstruction(c, "end(0)", ZU_WEX_OPEND, 1, s.linecounter);
    s.error = error;
    s.linecounter++;
    s.absolutelinecounter++;
    checkopenblocks(last);
    return s.error ? 0 : 1;
}

void zu_wex_compilekeepsource(const char *line)
{
    zu_twex *c = ptr_twexcontainer.compiledclass.get();
    if (c == nullptr || !c->source) return;
    size_t n = strnlen(line, ZU_STRSIZE - 1);
    keptsource.text.append(line, n);
    keptsource.text.push_back(0);
    keptsource.count++;
}

zu_twex *zu_wex_finishprecompilation(void)
{
    twexcontainer &w = ptr_twexcontainer;
    flushkeptsource();
    twexcompilerstate &s = state();
    zu_twex *c = w.compiledclass.get();
    if (c != nullptr) {
        std::vector<int32_t> &heads = labelwork.heads, &textlabel = labelwork.textlabel, &labelof = labelwork.labelof;
        optimizelabels(c, heads, textlabel);
        labelof.clear();
        if (!s.error) labelsbytext(c, heads, textlabel, labelof);
        zu_wex_insertcontainer(c);
        // The class is checked and linked as its operands are gathered,
        // one pass over its instructions; the others then see it.
        const int32_t *known = labelof.empty() ? nullptr : labelof.data();
        if (!zu_wex_compilestockandlink(c, known, (int)labelof.size(), s.error ? nullptr : checkjumps)) s.error = 1;
        zu_wex_compilereleaseoperands();
        if (!s.error)
            for (int i = 0; i < w.nbclass; i++)
                if (w.wexclass[i].get() != c) zu_wex_compilesetreference(w.wexclass[i].get());
    }
    // Only a pass opens types: the working state without one holds none.
    if (c != nullptr && s.typeindex >= 0) {
        erroratopening(OPENTYPE, "Error: 'type' used without 'endtype'", "");
        s.error = 1;
        s.typeindex = -1;
    }
    if (c != nullptr) {
        zu_wex_insertlink(&c, 1);
        if (s.error) {
            w.compiledclass.address = 0;
            zu_wex_free(c);
            c = nullptr;
        }
    }
    releasestate();
    zu_wex_compiledeclared();
    zu_wex_compilenameremoved();
    w.compiledclass.address = 0;
    sourcemap.clear();
    for (int &n : nbopening)
        n = 0;
    openingsknown = false;
    return c;
}

void zu_wex_compileaddsource(int documentline, const char *file, int fileline)
{
    // Segments come in document order; one given for lines already placed
    // (a file compiled by name after its sources were given) is not taken.
    if (!sourcemap.empty() && documentline <= sourcemap.back().documentline) return;
    sourcemap.push_back({documentline, file != nullptr ? file : "", fileline});
}

bool zu_wex_compilelocate(int line, char *file, int *fileline)
{
    twexcompilerstate &s = state();
    zu_twbtexteditor *d = s.document.get();
    if (d == nullptr) return false;
    file[0] = 0;
    *fileline = line;
    // The current line number may have been reset: document lines count.
    int documentline = line - s.linecounter + s.absolutelinecounter;
    if (sourcemap.empty()) {
        zu_str_copy(file, zu_winbox_texteditorgetname(d));
        *fileline = documentline;
        return true;
    }
    const tsourcesegment *found = &sourcemap.front();
    for (const tsourcesegment &g : sourcemap) {
        if (g.documentline > documentline) break;
        found = &g;
    }
    zu_str_copy(file, found->file.c_str());
    if (documentline >= found->documentline) *fileline = found->fileline + documentline - found->documentline;
    return true;
}

zu_twex *zu_wex_compile(const char *filename)
{
    zu_twex *c = zu_wex_load(filename);
    if (c != nullptr) return c;
    if (zu_file_getsize(filename) <= 0) return nullptr;
    zu_twbtexteditor *d = zu_winbox_texteditorloadtxt(filename);
    zu_wex_compileaddsource(1, filename, 1);
    zu_wex_precompile(d);
    return zu_wex_finishprecompilation();
}

// Recording mode.

zu_twexrecorder zu_wex_recorder = nullptr;
const char *zu_wex_recordsignature = nullptr;

namespace {
// A C++ type's name as the header spells it. A binding round names a few
// dozen types thousands of times over: each is demangled once. Kept by the
// address of its mangled name: a type whose name lies twice is only
// demangled twice, to the same text.
const std::string &typetext(const std::type_info *type)
{
    static std::unordered_map<const char *, std::string> names;
    auto [at, fresh] = names.try_emplace(type->name());
    if (fresh) {
        int status = 0;
        char *name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        at->second = status == 0 && name != nullptr ? name : type->name();
        free(name);
    }
    return at->second;
}
} // namespace

const char *zu_wex_signaturetext(const std::type_info *const *types, int count)
{
    // One text per signature, kept for the recorder while the program runs:
    // a later binding round hands out the text the first one made.
    static std::unordered_map<std::string, std::string> texts;
    // Keyed by the addresses of the types' mangled names, as above.
    std::string key((size_t)count * sizeof(const char *), '\0');
    for (int i = 0; i < count; i++) {
        const char *name = types[i]->name();
        memcpy(key.data() + (size_t)i * sizeof name, &name, sizeof name);
    }
    auto [at, fresh] = texts.try_emplace(key);
    if (fresh) {
        std::string &text = at->second;
        for (int i = 0; i < count; i++) {
            text += typetext(types[i]);
            text += i == 0 ? "(" : (i + 1 < count ? "," : "");
        }
        text += ")";
    }
    return at->second.c_str();
}
