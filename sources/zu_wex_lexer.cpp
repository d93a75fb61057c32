// Velkoran Zu script language: the compiler's lexer and the lowering of
// expression statements. The lexer answers what a line's symbols and
// elements are, what a name stands for once defines, type names and locals
// are substituted, and what kind of value a token has; the lowering turns
// assignments, calls and control statements written with parentheses into
// plain instruction lines on the macro-instruction stack.
#include "zu_wex.h"
#include "zu_wex_local.h"
#include "zu_wex_text.h"

#include "zu_array.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_stringarray.h"
#include "zu_xarray.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Directives that may declare, counted by the compile driver, and names
// taken out of the declaration tables.
uint32_t declarationchanges = 0;
uint32_t namesremoved = 0;

// The names declarations said they changed, by slot: the version of each
// slot, which a kept answer notes for every slot it read and stands while
// they all keep it. A function's locals give their slots back the version
// they had when the locals were last as they are now (every function
// declares its parameters and locals anew, mostly as the function before
// did), so that answers found then stand again; any other change gives the
// slot a version it never had. A slot gives out at most MAXVERSION
// versions, so that an answer's three fit one word; then every slot starts
// again under a new generation of the answers. The clock ticks with every
// change.
constexpr int NAMESLOTS = 4096; // a power of two
constexpr uint8_t EVERYNAME = 255;
constexpr int VERSIONBITS = 10;
constexpr uint32_t MAXVERSION = (1u << VERSIONBITS) - 1;
uint16_t slotversion[NAMESLOTS];
uint16_t slotversions[NAMESLOTS]; // versions given out
uint32_t nameclock = 1;
// Ticks with every change of the generation or of a name.
uint32_t anychange = 1;
// Set by a directive that said every name it declared.
bool declaredbyname = false;

// Substitution loops stop after this many replacements, so a define that
// names itself ends with its own value.
constexpr int MAXSUBSTITUTION = 65536;
// Symbols of a line that the statement detection looks at.
constexpr int MAXSYMBOL = 512;
// Nested groups of one expression: deeper lowering is refused, so a line of
// parentheses cannot exhaust the stack.
constexpr int MAXDEPTH = 64;

twexcompilerstate &state() { return ptr_twexcontainer.compiler; }

void copyn(char *dst, const char *src, int n)
{
    if (n < 0) n = 0;
    if (n > ZU_STRSIZE - 1) n = ZU_STRSIZE - 1;
    memcpy(dst, src, (size_t)n);
    dst[n] = 0;
}

// Appends within one 512-byte text.
void append(char *dst, const char *src) { zu_str_append(dst, src); }

int len(const char *s) { return (int)strnlen(s, ZU_STRSIZE - 1); }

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

constexpr bool namechar(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '$' ||
           c == '_' || c == '@' || c == ':' || c == '"' || c == '\'';
}

// Looked up for every character the symbol scanner reads.
struct tnamechars {
    bool is[256];
    constexpr tnamechars() : is()
    {
        for (int c = 0; c < 256; c++)
            is[c] = namechar(c);
    }
};
constexpr tnamechars namechars;

inline bool isnamechar(char c) { return namechars.is[(uint8_t)c]; }

// The operator characters that make a text an expression, not a name:
// every operand a line names is scanned for them.
struct toperatorchars {
    bool is[256];
    constexpr toperatorchars() : is()
    {
        for (const char *p = "!%&()*+-/<=>[]^{|}~"; *p != 0; p++)
            is[(uint8_t)*p] = true;
    }
};
constexpr toperatorchars operatorchars;

// A name looked up in several tables: hashed at its first lookup in a table
// that holds anything, and not again.
struct tname {
    const char *text;
    mutable bool hashed = false;
    mutable uint32_t hash = 0;
    tname(const char *t) : text(t) {}
};

// Lookups in empty tables are most of the lookups a line makes (no types,
// members or class types declared): they answer at once, without hashing.
int lookup(zu_tstringarray *table, const tname &name)
{
    if (zu_stringarray_getnbstring(table) == 0) return -1;
    if (!name.hashed) {
        name.hash = zu_str_getcrccase(name.text);
        name.hashed = true;
    }
    return zu_stringarray_gethashedstringindex(table, name.text, name.hash);
}

int find(zu_p32<zu_tstringarray> &table, const tname &name) { return lookup(table.get(), name); }

// The value of define i, a 512-byte cell.
const char *definevalue(int i)
{
    zu_txarray *values = state().definevalue.get();
    if (values == nullptr || i < 0 || i >= zu_xarray_getnbcell(values)) return "";
    const char *v = static_cast<const char *>(zu_xarray_getcell(values, i, 0));
    return v == nullptr ? "" : v;
}

const twexfunction *function(const tname &name)
{
    twexcompilerstate &s = state();
    if (s.nbfunction == 0) return nullptr;
    if (!name.hashed) {
        name.hash = zu_str_getcrccase(name.text);
        name.hashed = true;
    }
    int i = zu_wex_compilefindfunction(name.text, name.hash);
    if (i < 0 || i >= s.nbfunction) return nullptr;
    return &s.function[i];
}

// A class-type prefix (from classtype) at the start of prefix::rest.
bool classtypeprefix(char *part)
{
    if (zu_stringarray_getnbstring(state().classtypeprefix.get()) == 0) return false;
    const char *sep = strstr(part, "::");
    if (sep == nullptr || sep == part) return false;
    tstr prefix;
    copyn(prefix, part, (int)(sep - part));
    if (find(state().classtypeprefix, prefix) < 0) return false;
    tstr out;
    snprintf(out, sizeof out, "%s_%s", prefix, sep + 2);
    zu_str_copy(part, out);
    return true;
}

// The r- and p- spellings of parameter types; 1 for an r- type, 2 for a
// p- type, 0 otherwise.
int paramtype(char *part)
{
    static const char *const r[] = {"rint", "rfloat", "rlong", "rvoid", "rstring"};
    static const char *const p[] = {"pint", "pfloat", "plong", "pvoid", "pstring"};
    // Every spelling starts with r or p: most names are told at once.
    char first = (char)(part[0] | 0x20);
    if (first != 'r' && first != 'p') return 0;
    for (const char *t : r)
        if (zu_str_cmpcase(part, t) == 0) {
            memmove(part, part + 1, strlen(part));
            return 1;
        }
    for (const char *t : p)
        if (zu_str_cmpcase(part, t) == 0) {
            zu_str_copy(part, "void");
            return 2;
        }
    return 0;
}

twexlocal *localcell(int i)
{
    zu_txarray *locals = state().local.get();
    if (locals == nullptr || i < 0 || i >= zu_xarray_getnbcell(locals)) return nullptr;
    return static_cast<twexlocal *>(zu_xarray_getcell(locals, i, 0));
}

int nblocal()
{
    zu_txarray *locals = state().local.get();
    return locals == nullptr ? 0 : zu_xarray_getnbcell(locals);
}

inline int foldchar(char c) { return c >= 'A' && c <= 'Z' ? c + 32 : (uint8_t)c; }

uint32_t nameslot(const char *name)
{
    uint32_t h = 2166136261u;
    for (const char *p = name; *p != 0; p++)
        h = (h ^ (uint32_t)foldchar(*p)) * 16777619u;
    return (h ^ (h >> 13)) & (NAMESLOTS - 1);
}

// The answers being found, innermost last: each counts the names read.
constexpr int RECORDING = 16;
zu_twexanswerkey *recording[RECORDING];
int nbrecording = 0;

void readslot(zu_twexanswerkey &k, uint16_t slot)
{
    if (k.n == EVERYNAME) return;
    for (int i = 0; i < k.n; i++)
        if (k.slot[i] == slot) return;
    if (k.n < 3) {
        k.seen |= (uint32_t)slotversion[slot] << (VERSIONBITS * k.n);
        k.slot[k.n++] = slot;
    } else {
        k.n = EVERYNAME;
        k.seen = nameclock;
    }
}

// A name read by the answer being found.
void readname(const char *name)
{
    if (nbrecording > 0) readslot(*recording[nbrecording - 1], (uint16_t)nameslot(name));
}

// What an answer read, counted in the one being found around it.
void readkey(const zu_twexanswerkey &k)
{
    if (nbrecording == 0) return;
    zu_twexanswerkey &to = *recording[nbrecording - 1];
    if (k.n == EVERYNAME) {
        to.n = EVERYNAME;
        to.seen = nameclock;
        return;
    }
    for (int i = 0; i < k.n; i++)
        readslot(to, k.slot[i]);
}

// Asks f(i, local) of every local named name (in any case), in order, until
// it answers 0 or more: that answer, -1 when none did. The locals of an
// array kind lie in one block, walked without asking for each cell, and
// names are told by their first character before they are compared whole:
// a miss of the kept answers walks them for every name.
template <class F> int eachlocalnamed(const char *name, F f)
{
    const zu_twexlocalview all(state().local.get());
    if (all.n == 0) return -1;
    int first = foldchar(name[0]);
    for (int i = 0; i < all.n; i++) {
        const twexlocal *l = all.at(i);
        if (foldchar(l->name[0]) != first || zu_str_cmpcase(l->name, name) != 0) continue;
        if (int r = f(i, *l); r >= 0) return r;
    }
    return -1;
}

// A local whose name is part and whose register differs from it. Every
// operand asks, and most are no local.
int replacinglocalindex(const char *part)
{
    return eachlocalnamed(part,
                          [](int i, const twexlocal &l) { return zu_str_cmpcase(l.name, l.replace) != 0 ? i : -1; });
}

twexlocal *replacinglocal(const char *part) { return localcell(replacinglocalindex(part)); }

const twexmember *member(int nameindex)
{
    twexcompilerstate &s = state();
    zu_tstringarray *names = s.membername.get();
    zu_txarray *types = s.types.get();
    if (names == nullptr || types == nullptr || nameindex < 0) return nullptr;
    int t = zu_stringarray_getuservalue(names, nameindex), m = zu_stringarray_getuserid(names, nameindex);
    if (t < 0 || t >= zu_xarray_getnbcell(types)) return nullptr;
    const twextype *type = static_cast<const twextype *>(zu_xarray_getcell(types, t, 0));
    zu_txarray *members = type->member.get();
    if (members == nullptr || m < 0 || m >= zu_xarray_getnbcell(members)) return nullptr;
    return static_cast<const twexmember *>(zu_xarray_getcell(members, m, 0));
}

const twexmember *membernamed(const tname &name) { return member(find(state().membername, name)); }

int typesize(int t)
{
    zu_txarray *types = state().types.get();
    if (types == nullptr || t < 0 || t >= zu_xarray_getnbcell(types)) return 0;
    return static_cast<const twextype *>(zu_xarray_getcell(types, t, 0))->size;
}

// Splits name into the parts the substitutions treat alone: before and after
// its first point, unless it is a number or a string literal.
int splitparts(const char *name, char *first, char *second)
{
    const char *dot = strchr(name, '.');
    if (isdigitchar(name[0]) || startscase(name, "string::") || dot == nullptr) {
        zu_str_copy(first, name);
        second[0] = 0;
        return 1;
    }
    copyn(first, name, (int)(dot - name));
    zu_str_copy(second, dot + 1);
    return 2;
}

// A name that splitparts keeps whole, short enough to be substituted in
// place: most names, which so need no split and join.
bool onepart(const char *name)
{
    size_t n = strnlen(name, ZU_STRSIZE);
    if (n == ZU_STRSIZE) return false;
    return isdigitchar(name[0]) || memchr(name, '.', n) == nullptr || startscase(name, "string::");
}

void joinparts(char *name, const char *first, const char *second, int parts)
{
    tstr out;
    zu_str_copy(out, first);
    if (parts == 2) {
        append(out, ".");
        append(out, second);
    }
    zu_str_copy(name, out);
}

void substitutedefine(char *part)
{
    twexcompilerstate &s = state();
    for (int n = 0; n < MAXSUBSTITUTION; n++) {
        readname(part);
        int i = find(s.definename, part);
        if (i >= 0) {
            zu_str_copy(part, definevalue(i));
            continue;
        }
        if (function(part) == nullptr && classtypeprefix(part)) continue;
        break;
    }
    paramtype(part);
}

// How a full substitution ended, for the answers kept per name: only an
// answer that hangs on the declarations alone may be kept.
enum : int {
    SUBSTITUTEDLOCAL = 1, // a local or "classname" was replaced
    SUBSTITUTEDSIZE = 2,  // a type size or member offset, which grow while a type is declared
    SUBSTITUTEDBUDGET = 4 // the replacements ran out
};

// The full substitution of one part; budget counts replacements over both.
// local: the index of the one local replaced, -1 when none, -2 when more
// than one or "classname" was.
bool keptunchanged(zu_twex *c, const char *part);

// Names that no define, class-type prefix, parameter type, type, type size
// or member stands for: most names an operand holds are locals, variables
// or numbers, and every function redeclares its locals, which sends their
// kept substitutions to the full walk. What the walk asks before the locals
// changes only with the declarations that the answers' generation counts,
// which add to those tables; the functions, which declarations add by name,
// count only for a name with a class-type prefix, which is not kept.
constexpr int PLAINSLOTS = 1024; // a power of two
constexpr int PLAINKEY = 55;     // longer names are not kept
struct alignas(64) tplain {
    uint32_t generation;
    uint32_t names; // the entries of the tables asked, which only grow within a generation
    uint8_t keylen;
    char key[PLAINKEY];
};
static_assert(sizeof(tplain) == 64, "a kept name is one cache line");
tplain plains[PLAINSLOTS];

// Where a name is kept: its slot and length, -1 when it is not.
struct tplainkey {
    uint32_t slot = 0;
    int n = -1;
    uint32_t generation = 0;
    uint32_t names = 0;
};

uint32_t plaingeneration(zu_twex *c);

uint32_t plainnames()
{
    twexcompilerstate &s = state();
    return (uint32_t)zu_stringarray_getnbstring(s.definename.get()) +
           (uint32_t)zu_stringarray_getnbstring(s.classtypeprefix.get()) +
           (uint32_t)zu_stringarray_getnbstring(s.typesname.get()) +
           (uint32_t)zu_stringarray_getnbstring(s.typesizename.get()) +
           (uint32_t)zu_stringarray_getnbstring(s.membername.get());
}

// Whether the name is known to be plain; plain tells where to keep it when
// it is found so.
bool plainname(zu_twex *c, const char *part, tplainkey &plain)
{
    if (zu_wex_compilegeneral()) return false;
    uint32_t h = 2166136261u;
    int n = 0;
    for (; part[n] != 0; n++) {
        if (n >= PLAINKEY - 1 || part[n] == ':') return false;
        h = (h ^ (uint8_t)part[n]) * 16777619u;
    }
    plain.slot = (h ^ (h >> 15)) & (PLAINSLOTS - 1);
    plain.n = n;
    plain.generation = plaingeneration(c);
    plain.names = plainnames();
    const tplain &e = plains[plain.slot];
    return e.keylen == n && e.generation == plain.generation && e.names == plain.names &&
           memcmp(e.key, part, (size_t)n) == 0;
}

void keepplain(const char *part, const tplainkey &plain)
{
    if (plain.n < 0) return;
    tplain &e = plains[plain.slot];
    e.generation = plain.generation;
    e.names = plain.names;
    e.keylen = (uint8_t)plain.n;
    memcpy(e.key, part, (size_t)plain.n);
}

// Which names a declaration table may hold: a bit per case-folded hash
// that the table keeps with each entry, brought up to date as entries are
// added at its end, made again when any is taken away or the table is
// another. Most names substitution asks the tables about are in none of
// them, which the bits tell without a lookup.
constexpr int FILTERBITS = 1 << 16; // a power of two
struct tnamefilter {
    uint32_t removed = 0;
    uint32_t address = 0;
    int scanned = 0;
    uint64_t bits[FILTERBITS / 64] = {};
};
tnamefilter definefilter, typefilter, typesizefilter, memberfilter;

// False when the table cannot hold a name whose zu_str_getcrccase is hash.
bool mayhold(tnamefilter &f, const zu_p32<zu_tstringarray> &p, uint32_t hash)
{
    zu_tstringarray *t = p.get();
    int n = zu_stringarray_getnbstring(t);
    if (n == 0) return false;
    // A list keeps no hashes.
    if ((t->flags & ZU_STRINGARRAY_LISTMODE) != 0) return true;
    if (f.removed != namesremoved || f.address != p.address || n < f.scanned) {
        memset(f.bits, 0, sizeof f.bits);
        f.removed = namesremoved;
        f.address = p.address;
        f.scanned = 0;
    }
    // The entries lie in one block, as the table's own reads take them.
    const tstringarrayentry *cells = zu_ptr<tstringarrayentry>(t->entry->pointer);
    for (; f.scanned < n; f.scanned++) {
        uint32_t k = cells[f.scanned].hash & (FILTERBITS - 1);
        f.bits[k >> 6] |= uint64_t{1} << (k & 63);
    }
    uint32_t k = hash & (FILTERBITS - 1);
    return (f.bits[k >> 6] >> (k & 63) & 1) != 0;
}

uint32_t hashof(const tname &name)
{
    if (!name.hashed) {
        name.hash = zu_str_getcrccase(name.text);
        name.hashed = true;
    }
    return name.hash;
}

// find, answered by the table's filter when it can.
int findfiltered(tnamefilter &f, zu_p32<zu_tstringarray> &table, const tname &name)
{
    if (zu_stringarray_getnbstring(table.get()) == 0 || !mayhold(f, table, hashof(name))) return -1;
    return find(table, name);
}

// Whether part has the form prefix::rest that a class-type prefix may
// rewrite.
bool mayprefix(const char *part)
{
    if (zu_stringarray_getnbstring(state().classtypeprefix.get()) == 0) return false;
    const char *sep = strstr(part, "::");
    return sep != nullptr && sep != part;
}

// Whether define substitution may change the part other than by a
// parameter type's spelling.
bool maydefine(const char *part)
{
    const tname name(part);
    return findfiltered(definefilter, state().definename, name) >= 0 || mayprefix(part);
}

void substituteall(zu_twex *c, char *part, bool firstpart, int &budget, int *how = nullptr, int *local = nullptr)
{
    twexcompilerstate &s = state();
    int ended = 0, used = -1;
    bool replaced = false;
    while (budget > 0) {
        // What a replacement made (a local's register, a define's value) is
        // mostly a name whose own full substitution is kept and changes
        // nothing: the walk ends here as it would below.
        if (replaced && firstpart && keptunchanged(c, part)) break;
        replaced = true;
        readname(part);
        tplainkey plain;
        if (!(firstpart && plainname(c, part, plain))) {
            const tname name(part);
            int i = findfiltered(definefilter, s.definename, name);
            if (i >= 0) {
                budget--;
                zu_str_copy(part, definevalue(i));
                continue;
            }
            if (mayprefix(part) && function(name) == nullptr && classtypeprefix(part)) {
                budget--;
                continue;
            }
            if (paramtype(part) != 0) break;
            if (findfiltered(typefilter, s.typesname, name) >= 0) {
                zu_str_copy(part, "void");
                break;
            }
            if ((i = findfiltered(typesizefilter, s.typesizename, name)) >= 0) {
                snprintf(part, ZU_STRSIZE, "%d", typesize(i));
                ended |= SUBSTITUTEDSIZE;
                break;
            }
            if (firstpart) {
                const twexmember *m = member(findfiltered(memberfilter, s.membername, name));
                if (m != nullptr) {
                    snprintf(part, ZU_STRSIZE, "%d", m->offset);
                    ended |= SUBSTITUTEDSIZE;
                    break;
                }
                keepplain(part, plain);
            }
        }
        int li = replacinglocalindex(part);
        if (li >= 0) {
            twexlocal *l = localcell(li);
            budget--;
            l->nbuse++;
            zu_str_copy(part, l->replace);
            ended |= SUBSTITUTEDLOCAL;
            used = used == -1 ? li : -2;
            continue;
        }
        if (c != nullptr && zu_str_cmpcase(part, "classname") == 0 && zu_str_cmpcase(c->name, "classname") != 0) {
            budget--;
            zu_str_copy(part, c->name);
            ended |= SUBSTITUTEDLOCAL;
            used = -2;
            continue;
        }
        break;
    }
    if (budget <= 0) ended |= SUBSTITUTEDBUDGET;
    if (how != nullptr) *how = ended;
    if (local != nullptr) *local = used;
}

// "label@" and digits, as the compiler names its jump targets.
bool generatedlabel(const char *name)
{
    if ((name[0] | 0x20) != 'l' || strncasecmp(name, "label@", 6) != 0 || !isdigitchar(name[6])) return false;
    for (const char *p = name + 7; *p != 0; p++)
        if (!isdigitchar(*p)) return false;
    return true;
}

// The labels of the class under construction, a name looked up among them
// by most operands, grow by a few every few lines: a filter of their names'
// hashes, brought up to date as they are added, answers most misses
// without a lookup. The generated labels (label@ and a number) stay out of
// it, so that it does not fill up; names of that form are looked up.
struct tlabelfilter {
    uint32_t removed = 0;
    uint32_t address = 0;
    int scanned = 0;
    uint64_t bits[128] = {};
} labelfilter;

uint32_t namehash(const char *text)
{
    uint32_t h = 2166136261u;
    for (; *text != 0; text++)
        h = (h ^ (uint8_t)(*text >= 'A' && *text <= 'Z' ? *text + 32 : *text)) * 16777619u;
    return (h ^ (h >> 13)) & 8191;
}

// False when no label of the class can have the name.
bool maybelabel(zu_twex *c, const char *name)
{
    // Only the class under construction, whose labels are only added to.
    if (c != ptr_twexcontainer.compiledclass.get() || zu_wex_compilegeneral()) return true;
    tlabelfilter &f = labelfilter;
    zu_tstringarray *t = c->labelname.get();
    int n = zu_stringarray_getnbstring(t);
    if (f.removed != namesremoved || f.address != c->labelname.address || n < f.scanned) {
        f = tlabelfilter{};
        f.removed = namesremoved;
        f.address = c->labelname.address;
    }
    for (; f.scanned < n; f.scanned++) {
        const char *label = zu_stringarray_getstring(t, f.scanned);
        if (generatedlabel(label)) continue;
        uint32_t h = namehash(label);
        f.bits[h >> 6] |= uint64_t{1} << (h & 63);
    }
    if (generatedlabel(name)) return true;
    uint32_t h = namehash(name);
    return (f.bits[h >> 6] >> (h & 63) & 1) != 0;
}

// The number of a generated label's name written as the compiler writes
// it (no leading zero, at most nine digits), else -1.
int generatednumber(const char *name)
{
    if (!generatedlabel(name) || (name[6] == '0' && name[7] != 0)) return -1;
    int n = 0;
    for (const char *p = name + 6; *p != 0; p++) {
        if (p - name >= 15) return -1;
        n = n * 10 + (*p - '0');
    }
    return n;
}

// The generated labels of the class under construction by their number:
// the compiler places two or three for every block it closes and asks
// whether each is placed, a lookup among all labels otherwise. Each entry
// is the first label of that name (case aside), as the table's lookup
// finds; brought up to date as labels are added, rebuilt when any is taken
// away.
struct tgeneratedlabels {
    uint32_t removed = 0;
    uint32_t address = 0;
    int scanned = 0;
    std::vector<int32_t> byn;
} generatedlabels;

// Numbers far past what a compilation makes (an author's name of that
// form) are looked up in the table.
constexpr int MOSTNUMBERS = 1 << 22;

// The index of generated label number want (0 to MOSTNUMBERS - 1) of the
// class under construction, -1 when none; -2 when the class is not that one.
int generatedbynumber(zu_twex *c, int want)
{
    if (c != ptr_twexcontainer.compiledclass.get() || zu_wex_compilegeneral()) return -2;
    tgeneratedlabels &g = generatedlabels;
    zu_tstringarray *t = c->labelname.get();
    int n = zu_stringarray_getnbstring(t);
    if (g.removed != namesremoved || g.address != c->labelname.address || n < g.scanned) {
        g.removed = namesremoved;
        g.address = c->labelname.address;
        g.scanned = 0;
        g.byn.clear();
    }
    for (; g.scanned < n; g.scanned++) {
        int k = generatednumber(zu_stringarray_getstring(t, g.scanned));
        if (k < 0 || k >= MOSTNUMBERS) continue;
        if ((size_t)k >= g.byn.size()) g.byn.resize((size_t)k + 1 + g.byn.size() / 2, -1);
        if (g.byn[(size_t)k] < 0) g.byn[(size_t)k] = g.scanned;
    }
    return (size_t)want < g.byn.size() ? g.byn[(size_t)want] : -1;
}

// The label's index, -2 when the name is not of that form or the class is
// not the one under construction.
int generatedindex(zu_twex *c, const char *name)
{
    int want = generatednumber(name);
    if (want < 0 || want >= MOSTNUMBERS) return -2;
    return generatedbynumber(c, want);
}

int labelindex(zu_twex *c, const tname &name)
{
    if (c == nullptr) return -1;
    int i = generatedindex(c, name.text);
    if (i == -2) {
        if (!maybelabel(c, name.text)) return -1;
        i = lookup(c->labelname.get(), name);
    }
    return i < c->nblabel ? i : -1;
}

bool istable(zu_twex *c, const tname &name)
{
    if (c == nullptr) return false;
    return lookup(c->tablestringname.get(), name) >= 0 || lookup(c->tablename.get(), name) >= 0 ||
           lookup(c->tablebytename.get(), name) >= 0;
}

// The jump targets the compiler makes are named "label@" and a number, a
// new name every few lines, so no kept answer serves them, while each asks
// every table. What the tables say of such a name is known without asking
// them as long as no declared name contains "label@": the tables are
// scanned for that as they grow, each entry once.
struct tlabelscan {
    uint32_t address = 0;
    int scanned = 0;
    bool found = false;
};

// What the scan looked at: the tables grow only by declarations, which the
// compile driver counts, and by variables and locals, counted here.
struct tlabelstamp {
    uint32_t changes, removed, names;
    uintptr_t wexclass;
    uint32_t variablename, local;
    int32_t nbvariable, nblocal, nbfunction;
    bool operator==(const tlabelstamp &) const = default;
};

struct tlabelscans {
    uint32_t removed = 0;
    tlabelstamp stamp{};
    bool found = false;
    tlabelscan table[11];
} labelscans;

bool containslabel(const char *text)
{
    if (text == nullptr) return false;
    for (const char *p = text; *p != 0; p++)
        if ((*p == 'l' || *p == 'L') && strncasecmp(p, "label@", 6) == 0) return true;
    return false;
}

// Whether the texts of a table hold "label@" anywhere, texts of removed
// entries included; true when the texts are not one block.
bool textsholdlabel(zu_tstringarray *t)
{
    zu_txarray *x = t->text;
    if (x == nullptr) return false;
    if (x->type != zu_xarray_typefastarray && x->type != zu_xarray_typearray) return true;
    int size = zu_xarray_getnbcell(x);
    const char *base = size > 0 ? static_cast<const char *>(zu_xarray_getptrcell(x)) : nullptr;
    for (const char *p = base;
         p != nullptr && (p = static_cast<const char *>(memchr(p, '@', (size_t)(base + size - p)))) != nullptr; p++)
        if (p - base >= 5 && strncasecmp(p - 5, "label", 5) == 0) return true;
    return false;
}

bool scanlabels(tlabelscan &m, const zu_p32<zu_tstringarray> &p)
{
    zu_tstringarray *t = p.get();
    int n = t != nullptr ? zu_stringarray_getnbstring(t) : 0;
    if (m.address != p.address || n < m.scanned) m = {p.address, 0, false};
    // A table scanned afresh (a laid header's thousands of names every
    // compilation) is passed over at once when its texts hold no "@" after
    // "label": names are rarely written with "@".
    if (m.scanned == 0 && n > 0 && !textsholdlabel(t)) m.scanned = n;
    for (; m.scanned < n; m.scanned++)
        if (!m.found && containslabel(zu_stringarray_getstring(t, m.scanned))) m.found = true;
    return m.found;
}

// True when some declaration might answer for a generated label's name.
bool labelnamesdeclared(zu_twex *c)
{
    if (zu_wex_compilegeneral()) return true;
    twexcompilerstate &s = state();
    tlabelscans &l = labelscans;
    twexcontainer &w = ptr_twexcontainer;
    const tlabelstamp now{declarationchanges,
                          namesremoved,
                          nameclock,
                          reinterpret_cast<uintptr_t>(c),
                          w.variablename.address,
                          s.local.address,
                          w.nbvariable,
                          nblocal(),
                          s.nbfunction};
    if (now == l.stamp) return l.found;
    // A class's tables are told apart by their addresses.
    if (l.removed != namesremoved) {
        l = tlabelscans{};
        l.removed = namesremoved;
    }
    l.stamp = now;
    // The shared names of a laid header are looked at once.
    bool found = zu_wex_compilesharedfunctionlabel();
    const zu_p32<zu_tstringarray> *tables[] = {&s.definename,
                                               &s.functionname,
                                               &s.constantname,
                                               &s.typesname,
                                               &s.typesizename,
                                               &s.membername,
                                               &ptr_twexcontainer.variablename};
    int i = 0;
    for (const zu_p32<zu_tstringarray> *t : tables)
        found = scanlabels(l.table[i++], *t) || found;
    if (c != nullptr) {
        found = scanlabels(l.table[i++], c->tablestringname) || found;
        found = scanlabels(l.table[i++], c->tablename) || found;
        found = scanlabels(l.table[i++], c->tablebytename) || found;
    }
    for (int k = 0; k < nblocal() && !found; k++)
        found = containslabel(localcell(k)->name);
    l.found = found;
    return found;
}

// A name that no substitution changes: a generated label, alone or after
// "const::" (a class-type prefix could rewrite that form), while no
// declaration could match it.
bool labelunchanged(zu_twex *c, const char *name)
{
    char first = (char)(name[0] | 0x20);
    if (first != 'l' && first != 'c') return false;
    if (first == 'c' && startscase(name, "const::")) {
        if (zu_stringarray_getnbstring(state().classtypeprefix.get()) != 0) return false;
        name += 7;
    }
    return generatedlabel(name) && !labelnamesdeclared(c);
}

// A global variable by the name, else (when asked) by the class's name +
// "::" + the name: its kind (above 2 gives 2), or -1.
int globalkindof(zu_twex *c, const tname &nm, bool prefixed)
{
    twexcontainer &w = ptr_twexcontainer;
    const char *name = nm.text;
    int v = lookup(w.variablename.get(), nm);
    if (v < 0 && prefixed && c != nullptr) {
        // What «%.250s::%.250s» gives, without the formatter: this runs for
        // every name an operand or expression looks up.
        tstr full;
        int a = (int)strnlen(c->name, 250), b = (int)strnlen(name, 250);
        memcpy(full, c->name, (size_t)a);
        full[a] = ':';
        full[a + 1] = ':';
        memcpy(full + a + 2, name, (size_t)b);
        full[a + 2 + b] = 0;
        v = zu_stringarray_getstringindex(w.variablename.get(), full);
    }
    if (v < 0 || v >= w.nbvariable) return -1;
    int k = w.variable[v].type;
    return k > 2 ? 2 : k;
}

bool iskeyword(const tname &name)
{
    twexcompilerstate &s = state();
    if (s.keyword) return find(s.keyword, name) >= 0;
    for (const twexkeyword &k : ptr_twexcompiler)
        if (zu_str_cmpcase(k.text, name.text) == 0) return true;
    return false;
}

// Kind of a type name: 0 int, 1 float, 2 long/void/string or a declared
// type, -1 otherwise ("nothing" included).
int kindoftype(const char *type)
{
    if (zu_str_cmpcase(type, "int") == 0) return 0;
    if (zu_str_cmpcase(type, "float") == 0) return 1;
    if (zu_str_cmpcase(type, "long") == 0 || zu_str_cmpcase(type, "void") == 0 || zu_str_cmpcase(type, "string") == 0)
        return 2;
    if (find(state().typesname, type) >= 0) return 2;
    return -1;
}

int builtinkind(const char *name)
{
    static const char *const ints[] = {"peekint8",   "peekuint8", "peekint16",  "peekuint16", "peekint32",
                                       "peekuint32", "peekint64", "peekuint64", "peekint",    "casttoint"};
    static const char *const floats[] = {"peekfloat32", "peekfloat64", "peekfloat", "casttofloat"};
    static const char *const longs[] = {"peeklong", "peekvoid", "addressof", "casttolong", "casttovoid"};
    // Every one starts with p, c or a: most names are told at once.
    char first = (char)(name[0] | 0x20);
    if (first != 'p' && first != 'c' && first != 'a') return -1;
    for (const char *t : ints)
        if (zu_str_cmpcase(name, t) == 0) return 0;
    for (const char *t : floats)
        if (zu_str_cmpcase(name, t) == 0) return 1;
    for (const char *t : longs)
        if (zu_str_cmpcase(name, t) == 0) return 2;
    return -1;
}

int membercodekind(int type)
{
    if (type == 2 || type == 12 || type == 13) return 1;
    if (type == 3 || type > 13) return 2;
    return 0;
}

// Answers kept per name. A compilation asks the same few names the same
// questions line after line (what a name stands for once substituted, what
// it refers to as an operand); the answers hang only on the declarations,
// so they are kept until a declaration changes them. The compile driver
// counts every directive that may declare (zu_wex_compiledeclared); that
// count, the class and the sizes of the function and variable tables make a
// stamp that tells when the kept answers are stale, and a stale stamp starts
// a new generation in which every older entry is ignored. The directives of
// functions and their locals, a few in every function, say instead which
// names they changed: an entry also keeps the names it read, and stands
// while none of them changed. Labels, added every few lines, are looked up
// before the kept answers and are not part of it. Main thread only, like
// the compiler.
constexpr int ANSWERSLOTS = 2048; // a power of two
constexpr int ANSWERKEY = 48;     // longer names are answered without keeping
constexpr int ANSWERTEXT = 64;    // longer substitutions are not kept

struct tstamp {
    uint32_t changes;
    uintptr_t wexclass;
    uint32_t local, variablename;
    int32_t nbfunction, nbvariable;
    uint64_t locals;
    bool operator==(const tstamp &) const = default;
};

// The local table's two counts, read in place (every kept answer asks):
// its number of cells is one of them, so a change of its cells shows.
uint64_t localcounts()
{
    const zu_txarray *x = state().local.get();
    return x == nullptr ? 0 : (uint64_t)(uint32_t)x->nbused << 32 | (uint32_t)x->nbcell;
}

// Asked for nearly every name a line holds, from a table too large to stay
// cached: what a lookup reads (the key and whether it stands) fills one
// cache line, the result the next, read only when the name changes.
constexpr int SUBSTITUTIONKEY = 40; // longer names are answered without keeping
struct alignas(64) tsubstitution {
    zu_twexanswerkey deps;
    uint32_t generation;
    uint8_t keylen;
    bool changed;
    int16_t local; // the local whose use the substitution counts, -1 when none
    char key[SUBSTITUTIONKEY];
    char result[ANSWERTEXT];
};
static_assert(offsetof(tsubstitution, result) == 64, "a lookup reads one cache line");

struct treference {
    zu_twexanswerkey deps;
    uint32_t generation;
    uint8_t keylen;
    uint8_t operand;
    int8_t before;  // the code of a function, table or keyword, -1 when none
    int8_t after;   // the code from the steps after the locals, -1 when none
    bool stringnow; // "string::": 3 at once, no member step
    char key[ANSWERKEY];
};

struct tglobal {
    zu_twexanswerkey deps;
    uint32_t generation;
    uint8_t keylen;
    bool prefixed;
    int8_t kind;
    char key[ANSWERKEY];
};

struct tkind {
    zu_twexanswerkey deps;
    uint32_t generation;
    uint8_t keylen;
    int8_t kind;
    char key[ANSWERKEY];
};

struct tanswers {
    uint32_t generation = 1;
    tstamp stamp{};
    tsubstitution substitution[ANSWERSLOTS]; // full substitutions
    tsubstitution definition[ANSWERSLOTS];   // define substitutions
    treference reference[ANSWERSLOTS];
    tglobal global[ANSWERSLOTS]; // global variable kinds
    tkind kind[ANSWERSLOTS];     // value kinds of tokens (zu_wex_gettype)
    tkind renamed[ANSWERSLOTS];  // the same for what substitution made of a token
};

tanswers answers;

// What the locals of a slot were seen as, with the version given to it:
// each local's index, name, register and type, the locals in order. Kept
// until another change of the slot.
struct tslotstate {
    std::string locals;
    uint16_t version;
};
std::vector<tslotstate> slotstates[NAMESLOTS];

// A new version of the slot; past the last one, every slot starts again
// and the answers with the versions given out so far stand no more.
uint16_t newversion(uint32_t slot)
{
    if (slotversions[slot] >= MAXVERSION) {
        memset(slotversion, 0, sizeof slotversion);
        memset(slotversions, 0, sizeof slotversions);
        for (std::vector<tslotstate> &v : slotstates)
            v.clear();
        answers.generation++;
        anychange++;
    }
    return ++slotversions[slot];
}

// The slots that held locals when last seen, and the local table then.
std::vector<uint16_t> localslots;
struct tseenlocals {
    uint32_t address = 0;
    int n = 0;
} seen;

bool localsseen()
{
    return state().local.address == seen.address && zu_xarray_getnbcell(state().local.get()) == seen.n;
}

// Gives the slot the version of its locals as they are now (slotof: the
// slot of each local's name when known); true when it holds any.
bool setlocalslot(uint32_t slot, const zu_twexlocalview &all, const uint16_t *slotof)
{
    static std::string content;
    content.clear();
    for (int i = 0; i < all.n; i++) {
        const twexlocal *l = all.at(i);
        if ((slotof != nullptr ? slotof[i] : nameslot(l->name)) != slot) continue;
        content.append(reinterpret_cast<const char *>(&i), sizeof i);
        content.append(l->name, strnlen(l->name, ZU_STRSIZE)).push_back(0);
        content.append(l->replace, strnlen(l->replace, ZU_STRSIZE)).push_back(0);
        content.append(l->type, strnlen(l->type, ZU_STRSIZE)).push_back(0);
    }
    for (const tslotstate &e : slotstates[slot])
        if (e.locals == content) {
            slotversion[slot] = e.version;
            return !content.empty();
        }
    uint16_t v = newversion(slot);
    slotstates[slot].push_back({content, v});
    slotversion[slot] = v;
    return !content.empty();
}

// Every slot that holds a local now or held one when last seen takes the
// version of its locals as they are.
void seelocals()
{
    const zu_twexlocalview all(state().local.get());
    static std::vector<uint16_t> slotof, slots;
    slotof.resize((size_t)all.n);
    for (int i = 0; i < all.n; i++)
        slotof[(size_t)i] = (uint16_t)nameslot(all.at(i)->name);
    slots.assign(localslots.begin(), localslots.end());
    slots.insert(slots.end(), slotof.begin(), slotof.end());
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    localslots.clear();
    for (uint16_t slot : slots)
        if (setlocalslot(slot, all, slotof.data())) localslots.push_back(slot);
    seen.address = state().local.address;
    seen.n = all.n;
}

// The kept answers, checked against the declarations as they stand. The
// tables are made and released by the compile driver, which counts that as
// a change; registers and variables are added by the engine as well, and
// are counted here.
tanswers &currentanswers(zu_twex *c)
{
    twexcompilerstate &s = state();
    twexcontainer &w = ptr_twexcontainer;
    const tstamp now{declarationchanges, reinterpret_cast<uintptr_t>(c),
                     s.local.address,    w.variablename.address,
                     s.nbfunction,       w.nbvariable,
                     localcounts()};
    if (!(now == answers.stamp)) {
        // Locals changed without their names (their table let go).
        if (!localsseen()) seelocals();
        answers.stamp = now;
        answers.generation++;
        anychange++;
    }
    return answers;
}

// The locals and functions that a directive changed are told by name: the
// stamp takes their tables as they now stand.
void stampnames()
{
    twexcompilerstate &s = state();
    answers.stamp.local = s.local.address;
    answers.stamp.nbfunction = s.nbfunction;
    answers.stamp.locals = localcounts();
}

bool answerstands(const zu_twexanswerkey &k, uint32_t generation)
{
    if (k.generation != generation) return false;
    if (k.n == EVERYNAME) return k.seen == nameclock;
    uint32_t now = 0;
    for (int i = 0; i < k.n; i++)
        now |= (uint32_t)slotversion[k.slot[i]] << (VERSIONBITS * i);
    return now == k.seen;
}

// An answer being found: what it reads is counted in deps, and in the
// answer around it when it ends.
struct trecord {
    zu_twexanswerkey &deps;
    trecord(zu_twex *c, zu_twexanswerkey &k) : deps(k) { zu_wex_compileanswerbegin(c, &k); }
    ~trecord() { zu_wex_compileanswerend(&deps); }
    trecord(const trecord &) = delete;
    trecord &operator=(const trecord &) = delete;
};

// The slot of a name: its length when it can be kept, else -1.
int answerkey(const char *name, int operand, uint32_t &slot)
{
    uint32_t h = 2166136261u ^ (uint32_t)operand;
    int n = 0;
    for (; name[n] != 0; n++) {
        if (n >= ANSWERKEY - 1) return -1;
        h = (h ^ (uint8_t)name[n]) * 16777619u;
    }
    slot = (h ^ (h >> 15)) & (ANSWERSLOTS - 1);
    return n;
}

// The entry of the name, still standing; what it read is counted in the
// answer being found around it.
template <typename T> bool samekey(const T &e, uint32_t generation, const char *name, int n)
{
    if (e.keylen != n || memcmp(e.key, name, (size_t)n) != 0 || !answerstands(e.deps, generation)) return false;
    readkey(e.deps);
    return true;
}

template <typename T> void setkey(T &e, const zu_twexanswerkey &deps, const char *name, int n)
{
    e.deps = deps;
    e.generation = deps.generation;
    e.keylen = (uint8_t)n;
    memcpy(e.key, name, (size_t)n);
}

uint32_t plaingeneration(zu_twex *c) { return currentanswers(c).generation; }

// A name is kept in its slot or the slot's neighbour: a local's name is
// asked both while its local is declared and while it is not (the dim
// line's own name, the lines between functions), and each answer stands
// again in the next function. The entry that still stands, or null.
template <typename T> T *keptway(T *table, uint32_t slot, uint32_t generation, const char *name, int n)
{
    if (samekey(table[slot], generation, name, n)) return &table[slot];
    if (samekey(table[slot ^ 1], generation, name, n)) return &table[slot ^ 1];
    return nullptr;
}

// Where a new answer about the name goes: the neighbour when the slot
// holds another answer about the same name (which may stand again) and the
// neighbour does not.
template <typename T> T &freeway(T *table, uint32_t slot, const char *name, int n)
{
    auto holds = [&](const T &e) { return e.keylen == n && memcmp(e.key, name, (size_t)n) == 0; };
    return holds(table[slot]) && !holds(table[slot ^ 1]) ? table[slot ^ 1] : table[slot];
}

// Whether the full substitution of part, kept and standing, leaves it as
// it is without counting a local; what it read is counted in the answer
// being found.
bool keptunchanged(zu_twex *c, const char *part)
{
    if (zu_wex_compilegeneral()) return false;
    uint32_t slot = 0;
    int n = answerkey(part, 0, slot);
    if (n < 0) return false;
    tanswers &a = currentanswers(c);
    const tsubstitution *e = keptway(a.substitution, slot, a.generation, part, n);
    return e != nullptr && !e->changed && e->local < 0;
}

// globalkindof, kept per name: the type of every expression statement's
// first symbol asks it, and a class's variables miss the bare lookup
// before the prefixed one answers.
int globalkind(zu_twex *c, const tname &nm, bool prefixed)
{
    tanswers &a = currentanswers(c);
    uint32_t slot = 0;
    int n = answerkey(nm.text, prefixed ? 3 : 2, slot);
    tglobal &e = a.global[slot];
    if (n >= 0 && e.prefixed == prefixed && samekey(e, a.generation, nm.text, n)) return e.kind;
    zu_twexanswerkey deps;
    int k;
    {
        trecord r(c, deps);
        readname(nm.text);
        k = globalkindof(c, nm, prefixed);
    }
    if (n >= 0) {
        setkey(e, deps, nm.text, n);
        e.prefixed = prefixed;
        e.kind = (int8_t)k;
    }
    return k;
}

// Symbol scanning: the next symbol from p, its start and end; false at the
// end of the line or at a comment.
bool nextsymbol(const char *line, int n, int &p, int &start, int &end)
{
    while (p < n && line[p] == ' ')
        p++;
    if (p >= n || line[p] == ';' || (line[p] == '/' && p + 1 < n && (line[p + 1] == '/' || line[p + 1] == '*')))
        return false;
    start = p;
    if (!isnamechar(line[p])) {
        end = ++p;
        return true;
    }
    while (p < n && isnamechar(line[p])) {
        char q = line[p];
        if (q == '"' || q == '\'') {
            p++;
            while (p < n && line[p] != q)
                p++;
            if (p < n) p++;
        } else {
            p++;
        }
    }
    end = p;
    return true;
}

// Positions within one 512-byte line fit 16 bits: the table stays small
// enough to keep one per nested expression on the stack.
struct tsymbols {
    int n;
    int16_t start[MAXSYMBOL + 1];
    int16_t end[MAXSYMBOL + 1];
};

// The symbols of a line, at most MAXSYMBOL.
void symbolsof(const char *line, tsymbols &out)
{
    int n = len(line), p = 0, start = 0, end = 0;
    out.n = 0;
    while (out.n < MAXSYMBOL && nextsymbol(line, n, p, start, end)) {
        out.start[out.n] = (int16_t)start;
        out.end[out.n] = (int16_t)end;
        out.n++;
    }
}

bool symbolis(const char *line, const tsymbols &s, int i, char c)
{
    return i < s.n && s.end[i] - s.start[i] == 1 && line[s.start[i]] == c;
}

// An element's text as it is built: its length kept, not measured again
// for every symbol appended.
struct telementtext {
    char *out;
    int size = 0;
    explicit telementtext(char *o) : out(o) { out[0] = 0; }
    void add(const char *text, int n)
    {
        if (size + n > ZU_STRSIZE - 1) n = ZU_STRSIZE - 1 - size;
        if (n <= 0) return;
        memcpy(out + size, text, (size_t)n);
        size += n;
        out[size] = 0;
    }
    void symbol(const char *line, const tsymbols &s, int i) { add(line + s.start[i], s.end[i] - s.start[i]); }
};

// Reads the element starting at symbol i into out; i moves past it. false
// (with the error flag set) when a group is not closed.
bool readelement(const char *line, const tsymbols &s, int &i, char *out)
{
    telementtext text(out);
    char open = line[s.start[i]];
    bool group = symbolis(line, s, i, '(') || symbolis(line, s, i, '{');
    if (group) {
        char close = open == '(' ? ')' : '}';
        int depth = 1;
        for (i++; i < s.n; i++) {
            if (symbolis(line, s, i, open)) depth++;
            if (symbolis(line, s, i, close) && --depth == 0) {
                i++;
                return true;
            }
            text.symbol(line, s, i);
        }
        state().error = 1;
        return false;
    }
    if (isnamechar(open) && symbolis(line, s, i + 1, '(')) {
        // A call: name{(a),(b)} with its top-level arguments.
        text.symbol(line, s, i);
        text.add("{(", 2);
        int depth = 1;
        for (i += 2; i < s.n; i++) {
            if (symbolis(line, s, i, '(')) depth++;
            if (symbolis(line, s, i, ')') && --depth == 0) {
                i++;
                text.add(")}", 2);
                return true;
            }
            if (depth == 1 && symbolis(line, s, i, ','))
                text.add("),(", 3);
            else
                text.symbol(line, s, i);
        }
        state().error = 1;
        return false;
    }
    text.symbol(line, s, i);
    i++;
    return true;
}

// Element n of a line of given symbols; 0, or -1.
int elementof(const char *line, const tsymbols &s, int n, char *out)
{
    out[0] = 0;
    int i = 0;
    for (int k = 0; i < s.n; k++) {
        if (!readelement(line, s, i, out)) {
            out[0] = 0;
            return -1;
        }
        if (k == n) return 0;
    }
    out[0] = 0;
    return -1;
}

// Moves i past the element starting at symbol i, as readelement does,
// without building its text; false when a group is not closed.
bool skipelement(const char *line, const tsymbols &s, int &i)
{
    char open = line[s.start[i]];
    bool group = symbolis(line, s, i, '(') || symbolis(line, s, i, '{');
    bool call = !group && isnamechar(open) && symbolis(line, s, i + 1, '(');
    if (!group && !call) {
        i++;
        return true;
    }
    if (call) {
        open = '(';
        i++;
    }
    char close = open == '(' ? ')' : '}';
    int depth = 1;
    for (i++; i < s.n; i++) {
        if (symbolis(line, s, i, open)) depth++;
        if (symbolis(line, s, i, close) && --depth == 0) {
            i++;
            return true;
        }
    }
    return false;
}

// An expression split into symbols and elements once, for the lowering,
// which reads its elements one by one: element n answers as
// zu_wex_lexicalgetexpression would, the error flag included.
struct texpression {
    const char *text;
    tsymbols s;
    int nbelement; // elements that read whole
    bool unclosed; // element nbelement opens a group that is not closed
    int16_t first[MAXSYMBOL + 1];

    explicit texpression(const char *line) : text(line)
    {
        symbolsof(line, s);
        nbelement = 0;
        unclosed = false;
        for (int i = 0; i < s.n;) {
            first[nbelement] = (int16_t)i;
            if (!skipelement(line, s, i)) {
                unclosed = true;
                break;
            }
            nbelement++;
        }
    }

    int element(char *out, int n) const
    {
        out[0] = 0;
        if (n < 0) return -1;
        if (n >= nbelement) {
            if (unclosed) state().error = 1;
            return -1;
        }
        int i = first[n];
        readelement(text, s, i, out);
        return 0;
    }

    // Symbol n's text.
    void symbol(char *out, int n) const
    {
        out[0] = 0;
        if (n < s.n) copyn(out, text + s.start[n], s.end[n] - s.start[n]);
    }
};

} // namespace

void zu_wex_compiledeclared(void) { declarationchanges++; }

void zu_wex_compiledeclaredbyname(void) { declaredbyname = true; }

bool zu_wex_compiletakedeclaredbyname(void)
{
    bool was = declaredbyname;
    declaredbyname = false;
    return was;
}

void zu_wex_compilenamechanged(const char *name)
{
    if (name == nullptr) return;
    // Locals changed without their names first.
    if (!localsseen()) seelocals();
    nameclock++;
    anychange++;
    uint32_t slot = nameslot(name);
    slotversion[slot] = newversion(slot);
    // What the slot's locals were seen as stands for this version no more.
    slotstates[slot].clear();
    stampnames();
}

void zu_wex_compilelocalchanged(const char *name)
{
    nameclock++;
    anychange++;
    // A local added at the end changes only its own name's slot.
    const zu_twexlocalview all(state().local.get());
    if (name != nullptr && all.n == seen.n + 1 && state().local.address == seen.address &&
        zu_str_cmpcase(all.at(all.n - 1)->name, name) == 0) {
        uint32_t slot = nameslot(name);
        if (setlocalslot(slot, all, nullptr) &&
            std::find(localslots.begin(), localslots.end(), (uint16_t)slot) == localslots.end())
            localslots.push_back((uint16_t)slot);
        seen.n = all.n;
    } else {
        seelocals();
    }
    stampnames();
}

void zu_wex_compileanswerbegin(zu_twex *wexclass, zu_twexanswerkey *key)
{
    key->generation = currentanswers(wexclass).generation;
    key->seen = 0;
    key->n = 0;
    // Deeper than kept, an answer hangs on every name.
    if (nbrecording == RECORDING) {
        key->n = EVERYNAME;
        key->seen = nameclock;
        recording[RECORDING - 1]->n = EVERYNAME;
        recording[RECORDING - 1]->seen = nameclock;
        return;
    }
    recording[nbrecording++] = key;
}

void zu_wex_compileanswerend(zu_twexanswerkey *key)
{
    if (nbrecording > 0 && recording[nbrecording - 1] == key) nbrecording--;
    readkey(*key);
}

bool zu_wex_compileanswervalid(zu_twex *wexclass, const zu_twexanswerkey *key)
{
    if (!answerstands(*key, currentanswers(wexclass).generation)) return false;
    readkey(*key);
    return true;
}

void zu_wex_compilenameremoved(void) { namesremoved++; }

uint32_t zu_wex_compileanswersgeneration(zu_twex *wexclass)
{
    currentanswers(wexclass);
    return anychange;
}

int zu_wex_compilelabelindex(zu_twex *wexclass, const char *name)
{
    if (name == nullptr) return -1;
    return labelindex(wexclass, name);
}

int zu_wex_compilegeneratedlabelindex(zu_twex *wexclass, int number)
{
    if (wexclass == nullptr) return -1;
    // Asked by number, the name is neither written nor read back.
    int i = number >= 0 && number < MOSTNUMBERS ? generatedbynumber(wexclass, number) : -2;
    if (i != -2) return i < wexclass->nblabel ? i : -1;
    tstr name;
    snprintf(name, sizeof name, "label@%d", number);
    return zu_wex_compilelabelindex(wexclass, name);
}

int zu_wex_compilegeneratednumberfree(zu_twex *wexclass, int number)
{
    if (wexclass == nullptr || number < 0 || number >= MOSTNUMBERS || labelnamesdeclared(wexclass)) return -1;
    int i = generatedbynumber(wexclass, number);
    if (i == -2) return -1;
    return i >= 0 && i < wexclass->nblabel ? 0 : 1;
}

int zu_wex_compilegeneratedlabelfree(zu_twex *wexclass, const char *name)
{
    if (wexclass == nullptr || name == nullptr || !generatedlabel(name) || labelnamesdeclared(wexclass)) return -1;
    return labelindex(wexclass, name) >= 0 ? 0 : 1;
}

int zu_wex_lexicalgetsymbol(char *symbol, const char *line, int n)
{
    if (symbol == nullptr) return -1;
    symbol[0] = 0;
    if (line == nullptr || n < 0) return -1;
    int size = len(line), p = 0, start = 0, end = 0;
    for (int k = 0; nextsymbol(line, size, p, start, end); k++)
        if (k == n) {
            copyn(symbol, line + start, end - start);
            return 0;
        }
    return -1;
}

int zu_wex_lexicalgetexpression(char *element, const char *line, int n)
{
    if (element == nullptr) return -1;
    element[0] = 0;
    if (line == nullptr || n < 0) return -1;
    // On the stack: this runs several times per lowered line, and a heap
    // block per call cost more than the scan itself.
    tsymbols s;
    symbolsof(line, s);
    return elementof(line, s, n, element);
}

int zu_wex_compilecheckdefine(zu_twex *wexclass, char *name)
{
    if (name == nullptr) return 0;
    if (labelunchanged(wexclass, name)) return 0;
    // A name no define stands for only loses a parameter type's spelling.
    if (onepart(name) && !maydefine(name)) {
        readname(name);
        return paramtype(name) != 0 ? 1 : 0;
    }
    if (onepart(name)) {
        tanswers &a = currentanswers(wexclass);
        uint32_t slot = 0;
        int n = answerkey(name, 0, slot);
        if (n >= SUBSTITUTIONKEY) n = -1;
        tsubstitution &e = a.definition[slot];
        if (n >= 0 && samekey(e, a.generation, name, n)) {
            if (!e.changed) return 0;
            memcpy(name, e.result, strlen(e.result) + 1);
            return 1;
        }
        tstr before;
        zu_str_copy(before, name);
        zu_twexanswerkey deps;
        {
            trecord r(wexclass, deps);
            substitutedefine(name);
        }
        int changed = strcmp(before, name) != 0 ? 1 : 0;
        size_t size = strnlen(name, ANSWERTEXT);
        if (n >= 0 && size < (size_t)ANSWERTEXT) {
            setkey(e, deps, before, n);
            e.changed = changed != 0;
            memcpy(e.result, name, size + 1);
        }
        return changed;
    }
    tstr before, first, second;
    zu_str_copy(before, name);
    int parts = splitparts(name, first, second);
    substitutedefine(first);
    if (parts == 2) substitutedefine(second);
    joinparts(name, first, second, parts);
    return strcmp(before, name) != 0 ? 1 : 0;
}

int zu_wex_compilecheckalldefine(zu_twex *wexclass, char *name)
{
    int local;
    return zu_wex_compilesubstitute(wexclass, name, &local);
}

int zu_wex_compilesubstitute(zu_twex *wexclass, char *name, int *local)
{
    *local = -2;
    if (name == nullptr) return 0;
    *local = -1;
    if (labelunchanged(wexclass, name)) return 0;
    // Every operand and keyword comes here: a short name's length, slot and
    // points are found in one pass (what answerkey and onepart would give).
    uint32_t h = 2166136261u;
    int k = 0;
    bool dot = false;
    for (; name[k] != 0 && k < ANSWERKEY - 1; k++) {
        dot = dot || name[k] == '.';
        h = (h ^ (uint8_t)name[k]) * 16777619u;
    }
    bool shortname = name[k] == 0;
    if (shortname ? !dot || isdigitchar(name[0]) || startscase(name, "string::") : onepart(name)) {
        tanswers &a = currentanswers(wexclass);
        uint32_t slot = (h ^ (h >> 15)) & (ANSWERSLOTS - 1);
        int n = shortname && k < SUBSTITUTIONKEY ? k : -1;
        if (const tsubstitution *e = n >= 0 ? keptway(a.substitution, slot, a.generation, name, n) : nullptr) {
            // A local's name counts as a use each time it is substituted.
            if (e->local >= 0) localcell(e->local)->nbuse++;
            *local = e->local;
            if (!e->changed) return 0;
            memcpy(name, e->result, strlen(e->result) + 1);
            return 1;
        }
        tstr before;
        zu_str_copy(before, name);
        int budget = MAXSUBSTITUTION, how = 0, used = -1;
        zu_twexanswerkey deps;
        {
            trecord r(wexclass, deps);
            substituteall(wexclass, name, true, budget, &how, &used);
        }
        int changed = strcmp(before, name) != 0 ? 1 : 0;
        size_t size = strnlen(name, ANSWERTEXT);
        // While its name stands, a name stands for the same local (locals
        // are added at the end, and all of them go together), whose use is
        // counted again on every answer.
        bool keep = how == 0 || (how == SUBSTITUTEDLOCAL && used >= 0);
        *local = keep ? (how == 0 ? -1 : used) : -2;
        if (n >= 0 && keep && size < (size_t)ANSWERTEXT) {
            tsubstitution &e = freeway(a.substitution, slot, before, n);
            setkey(e, deps, before, n);
            e.changed = changed != 0;
            e.local = (int16_t)(how == 0 ? -1 : used);
            memcpy(e.result, name, size + 1);
        }
        return changed;
    }
    *local = -2;
    tstr before, first, second;
    zu_str_copy(before, name);
    int parts = splitparts(name, first, second);
    int budget = MAXSUBSTITUTION;
    substituteall(wexclass, first, true, budget);
    if (parts == 2) substituteall(wexclass, second, false, budget);
    joinparts(name, first, second, parts);
    return strcmp(before, name) != 0 ? 1 : 0;
}

int zu_wex_compilechecklocal(zu_twex *, char *name)
{
    if (name == nullptr) return 0;
    int changed = 0;
    for (int n = 0; n < MAXSUBSTITUTION; n++) {
        twexlocal *l = replacinglocal(name);
        if (l == nullptr) break;
        l->nbuse++;
        zu_str_copy(name, l->replace);
        changed = 1;
    }
    return changed;
}

void zu_wex_precompileclasstype(char *line)
{
    twexcompilerstate &s = state();
    zu_tstringarray *names = s.classtypename.get();
    if (line == nullptr || names == nullptr || zu_stringarray_getnbstring(names) == 0) return;
    // Every rewrite makes the line no shorter; the bound keeps a line that
    // never settles from turning forever.
    for (int round = 0; round < ZU_STRSIZE; round++) {
        int n = len(line);
        char quote = 0;
        bool done = true;
        for (int p = 0; p + 1 < n; p++) {
            char c = line[p];
            if (quote != 0) {
                if (c == quote) {
                    if (line[p + 1] == quote)
                        p++;
                    else
                        quote = 0;
                }
                continue;
            }
            if (c == '"' || c == '\'') {
                quote = c;
                continue;
            }
            if (c != '-' || line[p + 1] != '>') continue;
            // Walk back over the object text.
            int q = p - 1;
            while (q >= 0 && (line[q] == ' ' || line[q] == '\t'))
                q--;
            int objend = q + 1;
            while (q >= 0 && (isalnum((unsigned char)line[q]) || line[q] == '.' || line[q] == '$' || line[q] == '_' ||
                              line[q] == ':'))
                q--;
            int objstart = q + 1;
            tstr object, memberpart;
            copyn(object, line + objstart, objend - objstart);
            const char *lastdot = strrchr(object, '.');
            zu_str_copy(memberpart, lastdot != nullptr ? lastdot + 1 : object);
            int k = object[0] != 0 ? zu_stringarray_getstringindex(names, object) : -1;
            if (k < 0 && lastdot != nullptr) k = zu_stringarray_getstringindex(names, memberpart);
            if (k < 0) continue;
            int pair = zu_stringarray_getuservalue(names, k);
            const char *prefix = zu_stringarray_getstring(s.classtypeprefix.get(), pair);
            if (prefix == nullptr) continue;
            tstr out;
            copyn(out, line, objstart);
            append(out, prefix);
            int ol = len(out);
            if (ol > 0 && out[ol - 1] != '_' && out[ol - 1] != ':') append(out, "_");
            const char *after = line + p + 2;
            const char *paren = strchr(after, '(');
            if (paren == nullptr) {
                append(out, after);
            } else {
                tstr piece;
                copyn(piece, after, (int)(paren - after) + 1);
                append(out, piece);
                append(out, object);
                const char *r = paren + 1;
                const char *blanks = r;
                while (*r == ' ' || *r == '\t')
                    r++;
                copyn(piece, blanks, (int)(r - blanks));
                append(out, piece);
                if (*r != ')') append(out, ",");
                append(out, r);
            }
            zu_str_copy(line, out);
            done = false;
            break;
        }
        if (done) return;
    }
}

int zu_wex_getfunctioncalltype(zu_twex *, const char *name)
{
    if (name == nullptr || name[0] == 0) return -1;
    const twexfunction *f = function(name);
    return f == nullptr ? -1 : f->callkind;
}

namespace {

// The kinds of a function and of its parameters as its declaration line
// gives them, kept per function name and parameter: every call and every
// argument asks, and the answer stands while the names it read stand (the
// function's and those its type name became), unless substituting the type
// counted a use of a local.
constexpr int PARAMSLOTS = 256; // a power of two
constexpr int RETURNKIND = 255; // the parameter number of the function's own kind

struct tparamkind {
    zu_twexanswerkey deps;
    uint32_t generation;
    uint8_t keylen;
    uint8_t param;
    int8_t kind;
    char key[ANSWERKEY];
};
tparamkind paramkinds[PARAMSLOTS];

// Field n of a declaration line as zu_wex_getfield gives it. Most are
// simple and asked once in a while, when the general reader no longer
// keeps them split: split here, without keeping them.
int declarationfield(char *out, const char *line, int n)
{
    zu_twexsimpleline simple;
    if (!zu_wex_compilegeneral() && zu_wex_splitsimple(line, simple)) return zu_wex_simplefield(out, line, simple, n);
    return zu_wex_getfield(out, line, n);
}

// local: as zu_wex_compilesubstitute tells it, -1 when nothing was
// substituted.
int declaredkindof(zu_twex *c, const char *name, int param, int &local)
{
    local = -1;
    if (param == RETURNKIND) {
        int k = builtinkind(name);
        if (k >= 0) return k;
    }
    const twexfunction *f = function(name);
    tstr type;
    int field = param == RETURNKIND ? 1 : 2 * param + 3;
    if (f == nullptr || !f->line || declarationfield(type, f->line.get(), field) < 0) return -1;
    zu_wex_compilesubstitute(c, type, &local);
    if (param != RETURNKIND && zu_str_cmpcase(type, "nothing") == 0) return 0;
    return kindoftype(type);
}

int declaredkind(zu_twex *c, const char *name, int param)
{
    uint32_t slot = 0;
    int size = zu_wex_compilegeneral() ? -1 : answerkey(name, 6 + param, slot);
    tparamkind &e = paramkinds[slot & (PARAMSLOTS - 1)];
    if (size >= 0 && e.param == param && samekey(e, currentanswers(c).generation, name, size)) return e.kind;
    zu_twexanswerkey deps;
    int kind, local;
    {
        trecord r(c, deps);
        readname(name);
        kind = declaredkindof(c, name, param, local);
    }
    if (size >= 0 && local == -1 && answerstands(deps, currentanswers(c).generation)) {
        setkey(e, deps, name, size);
        e.param = (uint8_t)param;
        e.kind = (int8_t)kind;
    }
    return kind;
}

} // namespace

int zu_wex_getfunctiontype(zu_twex *wexclass, const char *name)
{
    if (name == nullptr || name[0] == 0) return -1;
    return declaredkind(wexclass, name, RETURNKIND);
}

int zu_wex_getfunctionparamtype(zu_twex *wexclass, const char *name, int n)
{
    if (name == nullptr || n < 0 || n > 254) return -1;
    return declaredkind(wexclass, name, n);
}

namespace {

// The kind of a token as substitution left it; keep(kind) for the answers
// that hold while the declarations and the names read stand.
template <typename F> int kindafter(zu_twex *wexclass, const char *t, F &&keep)
{
    readname(t);
    twexcompilerstate &s = state();
    if (isnumbertext(t)) return keep(strchr(t, '.') != nullptr ? 1 : 0);
    int i = find(s.constantname, t);
    if (i >= 0) {
        int k = zu_stringarray_getuservalue(s.constantname.get(), i);
        return keep(k > 2 ? 2 : k);
    }
    int k = globalkind(wexclass, t, true);
    if (k >= 0) return keep(k);
    const char *dot = strchr(t, '.');
    if (dot != nullptr) {
        const twexmember *m = membernamed(dot + 1);
        if (m != nullptr) return membercodekind(m->type);
    }
    if (labelindex(wexclass, t) >= 0) return 0;
    if (startscase(t, "string::") || zu_str_cmpcase(t, "this") == 0 || istable(wexclass, t) || startscase(t, "class::"))
        return 2;
    if (startscase(t, "const::")) return 0;
    if ((k = builtinkind(t)) >= 0) return k;
    if (function(t) != nullptr) return zu_wex_getfunctiontype(wexclass, t);
    return -1;
}

} // namespace

int zu_wex_gettype(zu_twex *wexclass, const char *token)
{
    if (wexclass == nullptr || token == nullptr || token[0] == 0) return -1;
    // A token that substitution leaves as it is and that a number, a
    // constant or a global variable decides: its kind is kept for the
    // declarations as they stand (a label or a table added later comes
    // after these in the order of the questions).
    uint32_t slot = 0, generation = currentanswers(wexclass).generation;
    int n = zu_wex_compilegeneral() ? -1 : answerkey(token, 4, slot);
    if (n >= 0) {
        const tkind &e = answers.kind[slot];
        if (samekey(e, generation, token, n)) return e.kind;
    }
    // What the answer read; it ends (and counts in the answer around it)
    // on every way out.
    zu_twexanswerkey deps;
    trecord r(wexclass, deps);
    readname(token);
    auto keep = [&](int kind) {
        if (n >= 0 && answerstands(deps, currentanswers(wexclass).generation)) {
            tkind &e = answers.kind[slot];
            setkey(e, deps, token, n);
            e.kind = (int8_t)kind;
        }
        return kind;
    };
    tstr t;
    // A keyable token's length is known: copied as it stands.
    if (n >= 0)
        memcpy(t, token, (size_t)n + 1);
    else
        zu_str_copy(t, token);
    if (zu_wex_compilecheckalldefine(wexclass, t) == 0) return kindafter(wexclass, t, keep);
    // A local's name becomes its register on every use: the kind of the
    // register is kept in its place.
    uint32_t at = 0;
    n = zu_wex_compilegeneral() ? -1 : answerkey(t, 5, at);
    if (n >= 0 && samekey(answers.renamed[at], currentanswers(wexclass).generation, t, n))
        return answers.renamed[at].kind;
    zu_twexanswerkey after;
    trecord inner(wexclass, after);
    return kindafter(wexclass, t, [&](int kind) {
        if (n >= 0 && answerstands(after, currentanswers(wexclass).generation)) {
            tkind &e = answers.renamed[at];
            setkey(e, after, t, n);
            e.kind = (int8_t)kind;
        }
        return kind;
    });
}

namespace {

// The reference steps before the locals: a script-running function or a
// table gives 3, a keyword 0; -1 when none applies.
int referencebefore(zu_twex *c, const tname &b)
{
    const twexfunction *f = function(b);
    if ((f != nullptr && f->callkind >= 1 && f->callkind <= 3) || istable(c, b)) return 3;
    if (iskeyword(b)) return 0;
    return -1;
}

// The reference steps after the locals; stringnow for "string::", which
// answers 3 without the member step.
int referenceafter(zu_twex *c, const tname &b, int operand, bool &stringnow)
{
    twexcompilerstate &s = state();
    const char *base = b.text;
    stringnow = false;
    // Asked straight, not through the kept global kinds: the reference
    // being found read the name already, and a reference missed when its
    // global kind would miss as well.
    if (int k = globalkindof(c, b, operand == 1); k >= 0) return k + 1;
    if (startscase(base, "const::")) return 0;
    if (operand == 1) {
        int i = find(s.constantname, b);
        if (i >= 0) {
            int k = zu_stringarray_getuservalue(s.constantname.get(), i);
            return (k > 2 ? 2 : k) + 1;
        }
    }
    if (startscase(base, "string::")) {
        stringnow = true;
        return 3;
    }
    if (zu_str_cmpcase(base, "this") == 0 || find(s.typesname, b) >= 0) return 3;
    if (find(s.typesizename, b) >= 0 || membernamed(b) != nullptr) return 1;
    return -1;
}

// The code of the first local named base, -1 when none has a known type.
int referencelocal(const char *base)
{
    return eachlocalnamed(base, [](int, const twexlocal &l) {
        int t = find(state().typesname, l.type);
        if (t >= 0) return 4 + t;
        if (zu_str_cmpcase(l.type, "int") == 0) return 1;
        if (zu_str_cmpcase(l.type, "float") == 0) return 2;
        if (zu_str_cmpcase(l.type, "long") == 0 || zu_str_cmpcase(l.type, "void") == 0 ||
            zu_str_cmpcase(l.type, "string") == 0)
            return 3;
        return -1;
    });
}

} // namespace

int zu_wex_compilecheckreference(zu_twex *wexclass, const char *name, int operand)
{
    if (name == nullptr || name[0] == 0) return 0;
    if (isdigitchar(name[0])) return strchr(name, '.') != nullptr ? 2 : 1;
    // One pass over the name: an operator character anywhere makes it an
    // expression; the part before the first point is the base, hashed on
    // the way for the kept answers (what answerkey gives).
    const char *dot = nullptr;
    int size = 0, basesize = 0;
    uint32_t h = 2166136261u ^ (uint32_t)(operand == 1 ? 1 : 0);
    for (; size < ZU_STRSIZE - 1 && name[size] != 0; size++) {
        uint8_t ch = (uint8_t)name[size];
        if (operatorchars.is[ch]) return 0;
        if (dot != nullptr) continue;
        if (ch == '.') {
            dot = name + size;
            continue;
        }
        if (basesize++ < ANSWERKEY - 1) h = (h ^ ch) * 16777619u;
    }
    // A generated label that nothing declared could be: only the labels answer.
    if (generatedlabel(name) && !labelnamesdeclared(wexclass)) return labelindex(wexclass, name) >= 0 ? 1 : -1;
    tstr base;
    copyn(base, name, basesize);
    int code = -1;
    const tname b(base);
    if (labelindex(wexclass, b) >= 0) {
        code = 1;
    } else {
        tanswers &a = currentanswers(wexclass);
        uint32_t slot = (h ^ (h >> 15)) & (ANSWERSLOTS - 1);
        int n = basesize < ANSWERKEY - 1 ? basesize : -1;
        treference &e = a.reference[slot];
        int before, after;
        bool stringnow;
        if (n >= 0 && e.operand == (operand == 1 ? 1 : 0) && samekey(e, a.generation, base, n)) {
            before = e.before;
            after = e.after;
            stringnow = e.stringnow;
        } else {
            zu_twexanswerkey deps;
            {
                trecord r(wexclass, deps);
                readname(base);
                before = referencebefore(wexclass, b);
                after = before >= 0 ? -1 : referenceafter(wexclass, b, operand, stringnow);
            }
            if (before >= 0) stringnow = false;
            if (n >= 0) {
                setkey(e, deps, base, n);
                e.operand = operand == 1 ? 1 : 0;
                e.before = (int8_t)before;
                e.after = (int8_t)after;
                e.stringnow = stringnow;
            }
        }
        if (before >= 0) {
            code = before;
        } else {
            code = referencelocal(base);
            if (code < 0) {
                if (stringnow) return 3;
                code = after;
            }
        }
    }
    if (code < 0) return -1;
    if (dot == nullptr) return code;
    const twexmember *m = membernamed(dot + 1);
    if (m == nullptr) return -1;
    if (m->type > 13) return m->type - 10;
    if (m->type == 2 || m->type == 12 || m->type == 13) return 2;
    if (m->type == 3) return 3;
    return 1;
}

// Statement and expression lowering.

namespace {

// A statement list of the lowering's own keeps spare lines, doubling when
// full: its capacity is the power of two at or above its count (8 at
// least), so appends do not copy the whole list each time. Its first
// OWNLINES lines live in the caller's frame: most statements lower to a few
// lines, and a heap block per statement (filled on allocation and release
// in debug mode) cost more than lowering it. A list handed in by a caller
// is kept exact, as the array operations keep it.
constexpr int OWNLINES = 8;
using townlines = char[OWNLINES][ZU_STRSIZE];

struct tlinelist {
    twexstatementlist *list;
    bool spare;
    townlines *local = nullptr;
};

void listadd(tlinelist l, const char *line)
{
    twexstatementlist *list = l.list;
    if (!l.spare) {
        void *block = list->line;
        void *cell = zu_array_insertblockdebug(&list->nbline, &block, ZU_STRSIZE, list->nbline, 1, __FILE__, __LINE__);
        list->line = static_cast<char(*)[ZU_STRSIZE]>(block);
        zu_str_copy(static_cast<char *>(cell), line);
        return;
    }
    int n = list->nbline;
    if (n == 0 && l.local != nullptr) {
        list->line = *l.local;
    } else if (n == 0 || (n >= OWNLINES && (n & (n - 1)) == 0)) {
        int capacity = n == 0 ? OWNLINES : 2 * n;
        void *block;
        if (n > 0 && l.local != nullptr && list->line == *l.local) {
            block = zu_mem_alloc(capacity * ZU_STRSIZE);
            if (block != nullptr) memcpy(block, list->line, (size_t)n * ZU_STRSIZE);
        } else {
            block = n == 0 ? zu_mem_alloc(capacity * ZU_STRSIZE) : zu_mem_realloc(list->line, capacity * ZU_STRSIZE);
        }
        if (block == nullptr) return;
        list->line = static_cast<char(*)[ZU_STRSIZE]>(block);
    }
    zu_str_copy(list->line[n], line);
    list->nbline = n + 1;
}

void listdelete(tlinelist l, int i)
{
    twexstatementlist *list = l.list;
    if (!l.spare) {
        void *block = list->line;
        zu_array_deletecelldebug(&list->nbline, &block, ZU_STRSIZE, i, __FILE__, __LINE__);
        list->line = static_cast<char(*)[ZU_STRSIZE]>(block);
        return;
    }
    if (i < 0 || i >= list->nbline) return;
    memmove(list->line[i], list->line[i + 1], (size_t)(list->nbline - i - 1) * ZU_STRSIZE);
    list->nbline--;
}

// Releases an own list's lines unless they are still the frame's.
void listfree(tlinelist l)
{
    twexstatementlist *list = l.list;
    if (l.local == nullptr || list->line != *l.local) {
        void *block = list->line;
        zu_array_freedebug(&list->nbline, &block, __FILE__, __LINE__);
    }
    list->nbline = 0;
    list->line = nullptr;
}

const char kindletter[3] = {'d', 'f', 'a'};

void temporary(char *out, int kind, int number)
{
    // «$%c%d», written directly: one per lowered expression.
    out[0] = '$';
    out[1] = kindletter[kind < 0 || kind > 2 ? 0 : kind];
    *std::to_chars(out + 2, out + ZU_STRSIZE - 1, number).ptr = 0;
}

bool iscomparison(const char *e)
{
    static const char *const ops[] = {"==", "!=", "<>", "<=", ">=", "||", "!|", "&&", "!&", "^^", "!^"};
    for (const char *o : ops)
        if (strcmp(e, o) == 0) return true;
    return false;
}

// The instruction of a one-character operator, or null.
const char *operation(const char *e)
{
    if (e[0] == 0 || e[1] != 0) return nullptr;
    switch (e[0]) {
    case '%':
        return "mod";
    case '&':
        return "and";
    case '*':
        return "mul";
    case '+':
        return "add";
    case '-':
        return "sub";
    case '/':
        return "div";
    case '<':
        return "sal";
    case '>':
        return "sar";
    case '^':
        return "xor";
    case '|':
        return "or";
    default:
        return nullptr;
    }
}

// An element that cannot stand as an operand: nothing, or a lone operator.
bool notoperand(const char *e) { return e[0] == 0 || (e[1] == 0 && !isnamechar(e[0])); }

struct tlowering {
    zu_twex *c;
    tlinelist list;
    int depth;
};

bool lower(tlowering &l, char *result, const char *expression, int kind);

// name{(a),(b)}: the arguments, the call line, pushreg/popreg around a call
// that runs script code, the result moved out of register 0.
bool lowercall(tlowering &l, char *result, const texpression &expression, int number, int kind)
{
    twexcompilerstate &s = state();
    tstr name, inside, arg, value;
    expression.element(name, 0);
    if (expression.element(inside, 1) < 0) return false;
    tstr call;
    zu_str_copy(call, name);
    // The function the call line will reach: a define or a prefix::operation
    // spelling names it only once substituted, and its kinds are asked of it.
    tstr callee;
    zu_str_copy(callee, name);
    zu_wex_compilecheckdefine(l.c, callee);
    int n = 0;
    const texpression arguments(inside);
    for (int k = 0; arguments.element(arg, 2 * k) == 0; k++) {
        if (arg[0] == 0 && k == 0) break; // f() has no argument
        int pk = zu_wex_getfunctionparamtype(l.c, callee, k);
        if (!lower(l, value, arg, pk < 0 ? 0 : pk)) return false;
        append(call, n++ == 0 ? " " : ",");
        append(call, value);
        if (s.error) return false;
    }
    int callkind = zu_wex_getfunctioncalltype(l.c, callee);
    bool script = callkind == 0 || callkind == 1 || callkind == 3;
    tstr line;
    if (script)
        for (int r = 1; r < number; r++) {
            zu_wextext(line).add("pushreg ").add(r);
            listadd(l.list, line);
        }
    listadd(l.list, call);
    if (script)
        for (int r = number - 1; r >= 1; r--) {
            zu_wextext(line).add("popreg ").add(r);
            listadd(l.list, line);
        }
    int rk = zu_wex_getfunctiontype(l.c, callee);
    if (rk < 0) {
        temporary(result, kind, number);
        return true;
    }
    temporary(result, rk, s.loweringcounter - 1);
    zu_wextext(line).add("mov ").add(result).add(",$").add(kindletter[rk]).add('0');
    listadd(l.list, line);
    return true;
}

bool lowersequence(tlowering &l, char *result, const texpression &expression, int number, int kind)
{
    twexcompilerstate &s = state();
    tstr e1, e2, target, op, element, value, line, t;
    expression.element(target, 0);
    expression.element(e1, 1);
    expression.element(e2, 2);
    int from = 0, form = 0; // 0 plain, 1 assignment, 2 compound
    if (strcmp(e1, "=") == 0) {
        form = 1;
        from = 2;
    } else if (strcmp(e2, "=") == 0) {
        form = 2;
        from = 3;
        zu_str_copy(op, e1);
    }
    int i = from;
    bool minus = false;
    if (expression.element(element, i) < 0) {
        s.error = 1;
        return false;
    }
    if (strcmp(element, "-") == 0) {
        minus = true;
        if (expression.element(element, ++i) < 0) {
            s.error = 1;
            return false;
        }
    }
    if (notoperand(element)) {
        s.error = 1;
        return false;
    }
    if (!lower(l, value, element, kind)) return false;
    int k = zu_wex_gettype(l.c, value);
    if (k < 0) {
        zu_wex_error("Error: Using invalid type", value, s.linecounter);
        s.error = 1;
        return false;
    }
    if (k != kind) {
        if (kind == 0)
            kind = k;
        else if (kind == 2 && k == 1)
            kind = 1;
    }
    temporary(t, kind, number);
    zu_wextext(line).add("mov ").add(t).add(',').add(value);
    listadd(l.list, line);
    if (minus) {
        zu_wextext(line).add("neg ").add(t);
        listadd(l.list, line);
    }
    for (i++; expression.element(element, i) == 0; i += 2) {
        const char *o = operation(element);
        tstr operand;
        if (o == nullptr || expression.element(operand, i + 1) < 0 || notoperand(operand)) {
            s.error = 1;
            return false;
        }
        if (!lower(l, value, operand, kind)) return false;
        zu_wextext(line).add(o).add(' ').add(t).add(',').add(value);
        listadd(l.list, line);
    }
    if (s.error) return false;
    if (form == 1) {
        zu_wextext(line).add("mov ").add(target).add(',').add(t);
        listadd(l.list, line);
    } else if (form == 2) {
        const char *o = operation(op);
        if (o == nullptr) return false;
        zu_wextext(line).add(o).add(' ').add(target).add(',').add(t);
        listadd(l.list, line);
    }
    zu_str_copy(result, t);
    return true;
}

bool lower(tlowering &l, char *result, const char *expression, int kind)
{
    twexcompilerstate &s = state();
    if (l.depth >= MAXDEPTH) {
        s.error = 1;
        return false;
    }
    tstr first, second;
    const texpression e(expression);
    if (e.element(first, 0) < 0) {
        if (s.error) return false;
        zu_str_copy(result, expression);
        return true;
    }
    if (e.element(second, 1) < 0) {
        if (s.error) return false;
        if (strcmp(first, expression) == 0) {
            zu_str_copy(result, expression);
            return true;
        }
        l.depth++;
        bool ok = lower(l, result, first, kind);
        l.depth--;
        return ok;
    }
    if (iscomparison(expression)) {
        zu_str_copy(result, expression);
        return true;
    }
    int number = s.loweringcounter++;
    tstr symbol;
    e.symbol(symbol, 1);
    l.depth++;
    bool ok =
        strcmp(symbol, "{") == 0 ? lowercall(l, result, e, number, kind) : lowersequence(l, result, e, number, kind);
    l.depth--;
    return ok;
}

bool isfieldop(const char *f)
{
    static const char *const ops[] = {"or", "and", "xor", "add", "sub", "mul", "div", "mod", "sal", "sar"};
    for (const char *o : ops)
        if (zu_str_cmpcase(f, o) == 0) return true;
    return false;
}

// Folding of a constant S into «not T», «neg T» or «sqrt T».
bool fold(const char *op, const char *s, char *out)
{
    if (zu_str_cmpcase(op, "not") == 0) {
        snprintf(out, ZU_STRSIZE, "%d", (int)~(uint32_t)zu_str_dectoint(s));
    } else if (zu_str_cmpcase(op, "neg") == 0) {
        if (strchr(s, '.') != nullptr) {
            // The text negated keeps the float exactly as written.
            if (s[0] == '-')
                zu_str_copy(out, s + 1);
            else
                snprintf(out, ZU_STRSIZE, "-%.510s", s);
        } else {
            snprintf(out, ZU_STRSIZE, "%d", (int)(0u - (uint32_t)zu_str_dectoint(s)));
        }
    } else if (zu_str_cmpcase(op, "sqrt") == 0) {
        float v = zu_str_dectofloat(s);
        snprintf(out, ZU_STRSIZE, "%.9g", v > 0.0f ? (double)sqrtf(v) : 0.0);
        if (strchr(out, '.') == nullptr && strchr(out, 'e') == nullptr) append(out, ".0");
    } else {
        return false;
    }
    return true;
}

// The fields of a lowered line: most are simple, split at once.
struct tlinefields {
    const char *line;
    zu_twexsimpleline simple;
    bool issimple;
    explicit tlinefields(const char *text) : line(text), issimple(zu_wex_splitsimple(text, simple)) {}
    int get(char *out, int n) const
    {
        return issimple ? zu_wex_simplefield(out, line, simple, n) : zu_wex_getfield(out, line, n);
    }
};

// Whether define substitution leaves a word as it is, kept by text with
// the names it read: the lowering asks it of the same few instruction
// words on every line, and declaring another name, as most lines around
// them do, leaves the answer standing.
bool wordunchanged(zu_twex *c, const char *word)
{
    static zu_twexwordanswers<bool, 64, 21> kept;
    size_t n = strnlen(word, 22);
    bool keep = n > 0 && n < 22;
    uint32_t set = keep ? kept.setof(word, n) : 0;
    if (keep) {
        const auto *e = kept.find(set, word, n);
        if (e != nullptr && zu_wex_compileanswervalid(c, &e->deps)) return e->value;
    }
    tstr text;
    zu_str_copy(text, word);
    zu_twexanswerkey k{};
    zu_wex_compileanswerbegin(c, &k);
    zu_wex_compilecheckdefine(c, text);
    zu_wex_compileanswerend(&k);
    bool same = strcmp(text, word) == 0;
    if (keep && zu_wex_compileanswervalid(c, &k)) {
        auto &e = kept.place(set, word, n);
        e.deps = k;
        e.value = same;
    }
    return same;
}

void peephole(zu_twex *c, tlinelist l)
{
    twexstatementlist *list = l.list;
    tstr f0, t, src, l0, x, l2, line, folded;
    int i = 0;
    while (i < list->nbline - 1) {
        const tlinefields a(list->line[i]), b(list->line[i + 1]);
        a.get(f0, 0);
        if (!wordunchanged(c, f0)) zu_wex_compilecheckdefine(c, f0);
        if (zu_str_cmpcase(f0, "mov") != 0 || a.get(t, 1) < 0 || a.get(src, 2) < 0) {
            i++;
            continue;
        }
        b.get(l0, 0);
        if (!wordunchanged(c, l0)) zu_wex_compilecheckdefine(c, l0);
        bool hasx = b.get(x, 1) >= 0;
        bool has2 = b.get(l2, 2) >= 0;
        bool replaced = false;
        if (zu_str_cmpcase(l0, "mov") == 0 && hasx && has2 && zu_str_cmpcase(l2, t) == 0) {
            zu_wextext(line).add("mov ").add(x).add(',').add(src);
            replaced = true;
        } else if (isfieldop(l0)) {
            if (hasx && has2 && zu_str_cmpcase(l2, t) == 0) {
                zu_wextext(line).add(l0).add(' ').add(x).add(',').add(src);
                replaced = true;
            } else {
                i++;
                continue;
            }
        } else if (isnumbertext(src) && hasx && !has2 && zu_str_cmpcase(x, t) == 0 && fold(l0, src, folded)) {
            zu_wextext(line).add("mov ").add(t).add(',').add(folded);
            replaced = true;
        }
        if (!replaced) {
            i++;
            continue;
        }
        zu_str_copy(list->line[i], line);
        listdelete(l, i + 1);
        i = 0;
    }
}

// The lines, pushed so that they are read in the given order.
void pushinorder(const char *const *lines, int n)
{
    for (int i = n - 1; i >= 0; i--)
        zu_wex_compilepushmacroinstruction(lines[i]);
}

int lowerfor(const char *line, int number)
{
    twexcompilerstate &s = state();
    tstr call, name, inside, field[5], dummy;
    // The call form with five arguments, each any expression: a limit such
    // as y * 2 or a step of -3 is one argument.
    bool ok = zu_wex_lexicalgetexpression(call, line, 0) == 0 && zu_wex_lexicalgetexpression(dummy, line, 1) < 0 &&
              zu_wex_lexicalgetsymbol(dummy, call, 1) == 0 && strcmp(dummy, "{") == 0;
    if (ok) {
        zu_wex_lexicalgetexpression(name, call, 0);
        ok = zu_wex_lexicalgetexpression(inside, call, 1) == 0;
    }
    for (int k = 0; ok && k < 5; k++)
        ok = zu_wex_lexicalgetexpression(field[k], inside, 2 * k) == 0 && field[k][0] != 0 &&
             (k == 4 || zu_wex_lexicalgetexpression(dummy, inside, 2 * k + 1) == 0);
    if (ok) ok = zu_wex_lexicalgetexpression(dummy, inside, 9) < 0;
    if (!ok) {
        zu_wex_error("Error: 'for', invalid argument", line, number);
        s.error = 1;
        return 0;
    }
    int n = s.labelcounter;
    tstr l[9];
    snprintf(l[0], ZU_STRSIZE, "%.250s=%.250s", field[0], field[1]);
    snprintf(l[1], ZU_STRSIZE, "goto const::label@%d", n + 1);
    snprintf(l[2], ZU_STRSIZE, "label label@%d", n);
    snprintf(l[3], ZU_STRSIZE, "%.250s+=%.250s", field[0], field[4]);
    snprintf(l[4], ZU_STRSIZE, "label label@%d", n + 1);
    snprintf(l[5], ZU_STRSIZE, "if(%.160s,%.160s,%.160s)", field[0], field[2], field[3]);
    zu_str_copy(l[6], "else");
    snprintf(l[7], ZU_STRSIZE, "goto const::label@%d", n + 2);
    zu_str_copy(l[8], "endif");
    const char *lines[9];
    for (int i = 0; i < 9; i++)
        lines[i] = l[i];
    pushinorder(lines, 9);
    void *block = s.forstack.get();
    int32_t *cell =
        static_cast<int32_t *>(zu_array_insertblockdebug(&s.nbfor, &block, 4, s.nbfor, 1, __FILE__, __LINE__));
    s.forstack.address = zu_addr32(block);
    *cell = n;
    s.labelcounter += 4;
    return -1;
}

int lowercase(zu_twex *, const char *line, int number)
{
    twexcompilerstate &s = state();
    tstr call, inside, value, dummy;
    bool ok = zu_wex_lexicalgetexpression(call, line, 0) == 0 && zu_wex_lexicalgetexpression(dummy, line, 1) < 0 &&
              zu_wex_lexicalgetsymbol(dummy, call, 1) == 0 && strcmp(dummy, "{") == 0 &&
              zu_wex_lexicalgetexpression(inside, call, 1) == 0 && zu_wex_lexicalgetexpression(value, inside, 0) == 0 &&
              value[0] != 0 && zu_wex_lexicalgetexpression(dummy, inside, 1) < 0;
    if (!ok) {
        zu_wex_error("Error: 'case', invalid argument", line, number);
        s.error = 1;
        return 0;
    }
    zu_txarray *select = s.selectstack.get();
    int n = select == nullptr ? 0 : zu_xarray_getnbcell(select);
    if (n == 0) {
        zu_wex_error("Error: 'case', without select", line, number);
        s.error = 1;
        return 0;
    }
    twexselectentry *e = static_cast<twexselectentry *>(zu_xarray_getcell(select, n - 1, 0));
    if (e->nbcase == -1) {
        zu_wex_error("Error: 'case', used after default", line, number);
        s.error = 1;
        return 0;
    }
    e->nbcase++;
    tstr l[3];
    snprintf(l[0], ZU_STRSIZE, "goto const::label@%d", e->endlabel);
    zu_str_copy(l[1], "endif");
    snprintf(l[2], ZU_STRSIZE, "if($%c127,==,%.480s)", kindletter[e->type == 1 ? 1 : e->type == 2 ? 2 : 0], value);
    const char *lines[3] = {l[0], l[1], l[2]};
    pushinorder(lines, 3);
    return -1;
}

zu_twexhandover *handover = nullptr;

// The most common statements, «a = b», «a = b op c ...» and «a op= b», with
// plain names or numbers, lowered without the element machinery: the lines
// the general lowering and its peephole pass would push, with the same
// questions asked of the same names in the same order (asking a local's
// kind counts a use of it). The operations of a sequence apply from left
// to right, one line each. A line it does not take, it leaves untouched.
struct tshortstatement {
    static constexpr int MAXOP = zu_twexhandover::MAXLINE - 2;
    const char *target, *first;
    int targetsize = 0, firstsize = 0;
    int nbop = 0; // the operations after first, each with its operand
    char op[MAXOP];
    const char *operand[MAXOP];
    int operandsize[MAXOP];
    bool compound = false;
};

// A name run without quotes or colons (a quote would take blanks in, a lone
// colon splits statements when a generated line is read); its end.
int plainrun(const char *line, int p)
{
    int from = p;
    while (isnamechar(line[p]) && line[p] != '"' && line[p] != '\'' && line[p] != ':')
        p++;
    // A run that stops at a quote or colon is not plain.
    if (isnamechar(line[p])) return from;
    return p;
}

int skipblanks(const char *line, int p)
{
    while (line[p] == ' ')
        p++;
    return p;
}

// The ten operators of a sequence, as the lowering spells them.
const char *shortoperation(char c)
{
    const char text[2] = {c, 0};
    return c == 0 ? nullptr : operation(text);
}

bool shortform(const char *line, tshortstatement &f)
{
    constexpr int LONGEST = 200; // generated lines stay far from the 511 cut
    int p = 0, q = plainrun(line, p);
    if (q == p || q - p > LONGEST) return false;
    f.target = line;
    f.targetsize = q;
    p = skipblanks(line, q);
    char compound = 0;
    if (line[p] != '=') {
        if (shortoperation(line[p]) == nullptr || line[p + 1] != '=') return false;
        f.compound = true;
        compound = line[p++];
    }
    p = skipblanks(line, p + 1);
    q = plainrun(line, p);
    if (q == p || q - p > LONGEST) return false;
    f.first = line + p;
    f.firstsize = q - p;
    p = skipblanks(line, q);
    f.nbop = 0;
    if (f.compound) {
        f.op[0] = compound;
        return line[p] == 0;
    }
    while (line[p] != 0) {
        if (f.nbop == tshortstatement::MAXOP || shortoperation(line[p]) == nullptr) return false;
        f.op[f.nbop] = line[p];
        p = skipblanks(line, p + 1);
        q = plainrun(line, p);
        if (q == p || q - p > LONGEST) return false;
        f.operand[f.nbop] = line + p;
        f.operandsize[f.nbop] = q - p;
        f.nbop++;
        p = skipblanks(line, q);
    }
    return true;
}

bool samecase(const char *text, int n, const char *word)
{
    return (int)strlen(word) == n && strncasecmp(text, word, (size_t)n) == 0;
}

// The keywords the statement detection gives their own forms.
bool controlword(const char *text, int n)
{
    char h = (char)(text[0] | 0x20);
    if (h != 'f' && h != 'c' && h != 'w' && h != 'e') return false;
    return samecase(text, n, "for") || samecase(text, n, "case") || samecase(text, n, "while") ||
           (n >= 6 && strncasecmp(text, "elseif", 6) == 0);
}

// The temporary the statement would get: $d1, $f1 or $a1, in any case.
bool firsttemporary(const char *text, int n)
{
    char k = (char)(text[1] | 0x20);
    return n == 3 && text[0] == '$' && (k == 'd' || k == 'f' || k == 'a') && text[2] == '1';
}

// 1 when lowered (lines pushed), 0 when the line must take the general way,
// -1 after the general way's error for an operand of no kind.
int lowershort(zu_twex *c, const char *line)
{
    tshortstatement f;
    if (!shortform(line, f) || controlword(f.target, f.targetsize)) return 0;
    if (!wordunchanged(c, "mov")) return 0;
    const char *op[tshortstatement::MAXOP];
    int nbop = f.compound ? 1 : f.nbop;
    for (int i = 0; i < nbop; i++) {
        op[i] = shortoperation(f.op[i]);
        if (!wordunchanged(c, op[i])) return 0;
    }
    // «a = b op $d1 ...»: the peephole pass would fold the operand into the
    // temporary; left to it.
    if (f.nbop > 0 && firsttemporary(f.operand[0], f.operandsize[0])) return 0;
    twexcompilerstate &s = state();
    tstr target, first, t;
    copyn(target, f.target, f.targetsize);
    copyn(first, f.first, f.firstsize);
    int kind = zu_wex_gettype(c, target);
    if (kind < 0) kind = 0;
    s.loweringcounter = 2;
    int k = zu_wex_gettype(c, first);
    if (k < 0) {
        zu_wex_error("Error: Using invalid type", first, s.linecounter);
        s.error = 1;
        return -1;
    }
    if (k != kind) {
        if (kind == 0)
            kind = k;
        else if (kind == 2 && k == 1)
            kind = 1;
    }
    temporary(t, kind, 1);
    // The lines in reading order, pushed last first unless handed over.
    // A stack too full for the lines is left to report it as pushing does.
    int lines = f.compound ? 1 : f.nbop == 0 ? 1 : f.nbop + 2;
    bool hand = handover != nullptr && s.nbmacro + (lines < 3 ? 3 : lines) <= ZU_WEX_NBMACROMAX;
    zu_twexhandover own;
    zu_twexhandover &out = hand ? *handover : own;
    out.n = 0;
    if (f.compound) {
        zu_wextext(out.line[out.n++]).add(op[0]).add(' ').add(target).add(',').add(first);
    } else if (f.nbop == 0) {
        zu_wextext(out.line[out.n++]).add("mov ").add(target).add(',').add(first);
    } else {
        zu_wextext(out.line[out.n++]).add("mov ").add(t).add(',').add(first);
        for (int i = 0; i < f.nbop; i++) {
            tstr operand;
            copyn(operand, f.operand[i], f.operandsize[i]);
            zu_wextext(out.line[out.n++]).add(op[i]).add(' ').add(t).add(',').add(operand);
        }
        zu_wextext(out.line[out.n++]).add("mov ").add(target).add(',').add(t);
    }
    if (!hand)
        for (int i = out.n - 1; i >= 0; i--)
            zu_wex_compilepushmacroinstruction(out.line[i]);
    return 1;
}

// Calls as statements, «t = f(a, b)» and «f(a, b)», with plain names or
// numbers as arguments: the lines the general lowering and its peephole
// pass would push, with the same questions asked in the same order. A
// plain argument is its own value, so it asks nothing; the result is moved
// from register 0 straight to the target, as the pass folds the moves
// through the temporaries. A line it does not take, it leaves untouched.
struct tshortcall {
    static constexpr int MAXARG = 32;
    const char *target = nullptr; // null for a call standing alone
    int targetsize = 0;
    const char *name = nullptr;
    int namesize = 0;
    int nbarg = 0;
    const char *arg[MAXARG];
    int argsize[MAXARG];
};

bool callform(const char *line, tshortcall &f)
{
    constexpr int LONGEST = 200;
    int p = 0, q = plainrun(line, p);
    if (q == p || q > LONGEST) return false;
    int after = skipblanks(line, q);
    if (line[after] == '=') {
        f.target = line;
        f.targetsize = q;
        p = skipblanks(line, after + 1);
        q = plainrun(line, p);
        if (q == p || q - p > LONGEST) return false;
    }
    f.name = line + p;
    f.namesize = q - p;
    p = skipblanks(line, q);
    if (line[p] != '(') return false;
    p = skipblanks(line, p + 1);
    f.nbarg = 0;
    if (line[p] != ')') {
        for (;;) {
            q = plainrun(line, p);
            if (q == p || q - p > LONGEST || f.nbarg == tshortcall::MAXARG) return false;
            f.arg[f.nbarg] = line + p;
            f.argsize[f.nbarg++] = q - p;
            p = skipblanks(line, q);
            if (line[p] == ')') break;
            if (line[p] != ',') return false;
            p = skipblanks(line, p + 1);
        }
    }
    p = skipblanks(line, p + 1);
    return line[p] == 0;
}

// 1 when lowered (lines handed over or pushed, the error flag set after an
// error as the general way sets it), 0 when the line must take the general
// way.
int lowershortcall(zu_twex *c, const char *line)
{
    tshortcall f;
    if (!callform(line, f)) return 0;
    bool assigns = f.target != nullptr;
    if (controlword(assigns ? f.target : f.name, assigns ? f.targetsize : f.namesize)) return 0;
    tstr name;
    copyn(name, f.name, f.namesize);
    // The pass reads the call line's first field as an instruction: a name
    // that substitution changes, or that reads as «mov», is left to it, and
    // so is a «mov» that a define renames.
    if (zu_str_cmpcase(name, "mov") == 0 || !wordunchanged(c, name) || !wordunchanged(c, "mov")) return 0;
    twexcompilerstate &s = state();
    tstr target, value;
    if (assigns) copyn(target, f.target, f.targetsize);
    int kind = zu_wex_gettype(c, assigns ? target : name);
    if (kind < 0) kind = 0;
    s.loweringcounter = assigns ? 2 : 1;
    int number = s.loweringcounter++;
    tstr call;
    zu_wextext text(call);
    text.add(name);
    for (int k = 0; k < f.nbarg; k++) {
        zu_wex_getfunctionparamtype(c, name, k);
        text.add(k == 0 ? " " : ",").add(f.arg[k], f.argsize[k]);
    }
    int callkind = zu_wex_getfunctioncalltype(c, name);
    bool script = callkind == 0 || callkind == 1 || callkind == 3;
    int rk = zu_wex_getfunctiontype(c, name);
    temporary(value, rk < 0 ? kind : rk, number);
    int k = assigns ? zu_wex_gettype(c, value) : 0;
    int lines = 1 + (script ? 2 * (number - 1) : 0) + (rk >= 0 || assigns ? 1 : 0);
    bool hand = handover != nullptr && s.nbmacro + (lines < 3 ? 3 : lines) <= ZU_WEX_NBMACROMAX;
    zu_twexhandover own;
    zu_twexhandover &out = hand ? *handover : own;
    out.n = 0;
    if (script)
        for (int r = 1; r < number; r++)
            zu_wextext(out.line[out.n++]).add("pushreg ").add(r);
    zu_str_copy(out.line[out.n++], call);
    if (script)
        for (int r = number - 1; r >= 1; r--)
            zu_wextext(out.line[out.n++]).add("popreg ").add(r);
    const char zero[] = {'$', kindletter[rk < 0 ? 0 : rk], '0', 0};
    if (k < 0) {
        // The general way stops at the result's kind: the lines built so far
        // still go.
        zu_wex_error("Error: Using invalid type", value, s.linecounter);
        s.error = 1;
        if (rk >= 0) zu_wextext(out.line[out.n++]).add("mov ").add(value).add(',').add(zero);
    } else if (assigns) {
        zu_wextext(out.line[out.n++]).add("mov ").add(target).add(',').add(rk >= 0 ? zero : value);
    } else if (rk >= 0) {
        zu_wextext(out.line[out.n++]).add("mov ").add(value).add(',').add(zero);
    }
    if (!hand)
        for (int i = out.n - 1; i >= 0; i--)
            zu_wex_compilepushmacroinstruction(out.line[i]);
    return 1;
}

// Whether a line holds a parenthesis, an equals sign or an arrow.
bool mayexpress(const char *line)
{
    for (const char *q = line; *q != 0; q++) {
        char c = *q;
        if (c == '(' || c == ')' || c == '=' || (c == '-' && q[1] == '>')) return true;
    }
    return false;
}

} // namespace

void zu_wex_lexicalhandover(zu_twexhandover *to) { handover = to; }

int zu_wex_lexicalprocess(zu_twex *wexclass, char *result, const char *expression, int kind, twexstatementlist *list)
{
    if (result == nullptr || expression == nullptr || list == nullptr) return 0;
    result[0] = 0;
    tlowering l{wexclass, {list, false}, 0};
    return lower(l, result, expression, kind) ? 1 : 0;
}

int zu_wex_lexical(zu_twex *wexclass, char *line)
{
    if (line == nullptr) return -1;
    int n = len(line), p = 0;
    while (p < n && (line[p] == ' ' || line[p] == '\t'))
        p++;
    if (p == n) return -1;
    // Without a parenthesis or an equals sign no symbol makes the line an
    // expression statement, and without an arrow there is no method call
    // to rewrite: most directive lines are told at once, in one pass and
    // before the short ways (which need an equals sign or a parenthesis).
    if (!mayexpress(line + p)) return 0;
    if (!zu_wex_compilegeneral()) {
        int r = lowershort(wexclass, line);
        if (r == 0) r = lowershortcall(wexclass, line);
        if (r != 0) return r > 0 ? 1 : 0;
    }
    zu_wex_precompileclasstype(line);
    twexcompilerstate &s = state();
    // Among the first MAXSYMBOL symbols, a parenthesis anywhere or "=" as
    // symbol 1 or 2 makes an expression statement; the first one decides.
    // Without a parenthesis in the line only symbols 1 and 2 can decide.
    bool expression = false;
    int size = len(line), at = 0, start = 0, end = 0;
    bool paren = memchr(line, '(', (size_t)size) != nullptr || memchr(line, ')', (size_t)size) != nullptr;
    int most = paren ? MAXSYMBOL : 3;
    for (int i = 0; i < most && !expression && nextsymbol(line, size, at, start, end); i++) {
        char c = end - start == 1 ? line[start] : 0;
        expression = c == '(' || c == ')' || ((i == 1 || i == 2) && c == '=');
    }
    if (!expression) return 0;
    int number = s.linecounter;
    tstr keyword;
    zu_wex_getfield(keyword, line, 0);
    if (zu_str_cmpcase(keyword, "for") == 0) return lowerfor(line, number);
    if (zu_str_cmpcase(keyword, "case") == 0) return lowercase(wexclass, line, number);
    twexstatementlist list{0, nullptr};
    townlines local;
    const tlinelist own{&list, true, &local};
    tstr text;
    if (startscase(keyword, "elseif") &&
        (keyword[6] == 0 || (keyword[6] >= '2' && keyword[6] <= '8' && keyword[7] == 0)) && s.nbif > 0) {
        const twexifentry &e = s.ifstack[s.nbif - 1];
        zu_wextext(text).add("label@").add(e.elselabel);
        if (labelindex(wexclass, text) < 0) {
            zu_wextext(text).add("goto const::label@").add(e.endlabel);
            listadd(own, text);
            zu_wextext(text).add("label label@").add(e.elselabel);
            listadd(own, text);
        }
    } else if (zu_str_cmpcase(keyword, "while") == 0) {
        zu_wextext(text).add("label label@").add(s.labelcounter);
        listadd(own, text);
    }
    tstr first, result;
    zu_wex_lexicalgetsymbol(first, line, 0);
    int kind = zu_wex_gettype(wexclass, first);
    s.loweringcounter = 1;
    tlowering l{wexclass, own, 0};
    lower(l, result, line, kind < 0 ? 0 : kind);
    peephole(wexclass, own);
    for (int i = list.nbline - 1; i >= 0; i--)
        zu_wex_compilepushmacroinstruction(list.line[i]);
    int r = list.nbline > 0 ? 1 : 0;
    listfree(own);
    return r;
}
