// Velkoran Zu script language: the control statements. The machine has
// only jumps and labels, so if, select, for, while and do are rewritten
// into generated labels (label@N), gotos and compare-and-jump lines on the
// macro-instruction stack. Label numbers only grow, which lets a closing
// statement find blocks that were opened inside its own and left open.
#include "zu_wex.h"
#include "zu_wex_text.h"

#include "zu_array.h"
#include "zu_str.h"
#include "zu_stringarray.h"
#include "zu_xarray.h"

#include <cstdio>
#include <cstring>

namespace {

twexcompilerstate &state() { return ptr_twexcontainer.compiler; }

bool same(const char *a, const char *b) { return zu_str_cmpcase(a, b) == 0; }

int error(const twexkeyword *entry, const char *what, const char *line, int number)
{
    return zu_wex_directiveerror(entry->text, what, line, number);
}

// A comparator: the name of its then-forms and the instruction that jumps
// to the else label when the comparison does not hold.
struct tcomparator {
    const char *op;
    const char *then;
    const char *jump;
};

const tcomparator comparators[] = {
    {"==", "equ", "ifnotequ"},   {"!=", "notequ", "ifequ"},  {"<>", "notequ", "ifequ"},   {"<", "low", "ifgreatequ"},
    {"<=", "lowequ", "ifgreat"}, {">", "great", "iflowequ"}, {">=", "greatequ", "iflow"}, {"||", "or", "ifnotor"},
    {"!|", "notor", "ifor"},     {"&&", "and", "ifnotand"},  {"!&", "notand", "ifand"},   {"^^", "xor", "ifnotxor"},
    {"!^", "notxor", "ifxor"},
};

const tcomparator *comparatorof(const char *op)
{
    for (const tcomparator &k : comparators)
        if (strcmp(k.op, op) == 0) return &k;
    return nullptr;
}

// The jump instruction of a then-form keyword such as "elseifequ_then".
const char *jumpofthen(const char *keyword, int skip)
{
    tstr name;
    zu_str_copy(name, keyword + skip);
    char *end = strstr(name, "_then");
    if (end != nullptr) *end = 0;
    for (const tcomparator &k : comparators)
        if (same(k.then, name)) return k.jump;
    return "ifnotequ";
}

// One generated line, read next.
void generated(zu_twex *c, const char *line) { zu_wex_compilegenerated(c, &line, 1); }

// The text followed by the number.
void generatedf(zu_twex *c, const char *text, int n)
{
    tstr line;
    zu_wextext(line).add(text).add(n);
    generated(c, line);
}

// Generated lines, read in the order given.
struct tlines {
    int n = 0;
    tstr line[48];
    void add(const char *text)
    {
        if (n < 48) zu_str_copy(line[n++], text);
    }
    // The text followed by the number.
    void addf(const char *text, int v)
    {
        if (n < 48) zu_wextext(line[n++]).add(text).add(v);
    }
    void compile(zu_twex *c) const
    {
        const char *lines[48];
        for (int i = 0; i < n; i++)
            lines[i] = line[i];
        zu_wex_compilegenerated(c, lines, n);
    }
};

// The operands of a statement line. Most are written plainly: the keyword,
// blanks, then operands of plain characters split by a comma and any
// blanks («if t, >, u», «for i, 0, ==, 4, 1»). Such a line is split here in
// one walk into the fields and separators the field splitter gives; any
// other line (quotes, comments, parentheses, blanks within an operand or at
// the end, empty operands) is left to the splitter.
struct toperands {
    static constexpr int MOST = 31;
    const char *line;
    int n = -1; // operands of a plain line, -1 for any other line
    uint16_t start[MOST + 1], size[MOST + 1];

    static bool plain(unsigned char ch)
    {
        return ch > ' ' && ch < 127 && ch != ',' && ch != '(' && ch != ')' && ch != '"' && ch != '\'' && ch != ';' &&
               ch != '#' && ch != '/';
    }

    explicit toperands(const char *text) : line(text)
    {
        if (zu_wex_compilegeneral()) return;
        int p = 0;
        while (line[p] == ' ')
            p++;
        int from = p;
        while (zu_wexsimplechars.keyword[(uint8_t)line[p]])
            p++;
        if (p == from) return;
        int count = 0;
        if (line[p] != 0) {
            if (line[p] != ' ') return;
            for (;;) {
                while (line[p] == ' ')
                    p++;
                int at = p;
                while (plain((unsigned char)line[p]))
                    p++;
                if (p == at || p >= ZU_STRSIZE || count == MOST) return;
                start[count] = (uint16_t)at;
                size[count] = (uint16_t)(p - at);
                count++;
                if (line[p] == 0) break;
                if (line[p] != ',') return;
                p++;
            }
        }
        n = count;
    }
    // What zu_wex_compilegetnbparaminstruction answers.
    int operands() const { return n >= 0 ? n : zu_wex_compilegetnbparaminstruction(line); }
    // What zu_wex_compilecheckinstruction answers for k operands.
    int check(int k) const { return n >= 0 ? (n == k ? 0 : -1) : zu_wex_compilecheckinstruction(line, k); }
    // Operand i (from 1), "" when there is none.
    void field(char *out, int i) const
    {
        if (n < 0) {
            if (zu_wex_getfield(out, line, i) < 0) out[0] = 0;
        } else if (i < 1 || i > n) {
            out[0] = 0;
        } else {
            memcpy(out, line + start[i - 1], size[i - 1]);
            out[size[i - 1]] = 0;
        }
    }
};

// The operand fields 1 to n of a statement, substituted.
void fieldsof(zu_twex *c, const toperands &line, int n, tstr *out)
{
    for (int i = 1; i <= n; i++) {
        line.field(out[i], i);
        zu_wex_compilecheckalldefine(c, out[i]);
    }
}

// keyword(f1,...,fn), cut at 511 characters.
void joined(char *out, const char *keyword, const tstr *f, int from, int to)
{
    zu_str_copy(out, keyword);
    zu_str_append(out, "(");
    for (int i = from; i <= to; i++) {
        if (i > from) zu_str_append(out, ",");
        zu_str_append(out, f[i]);
    }
    zu_str_append(out, ")");
}

// 3, 7, ... 31 operands with right separators: the number of conditions, or 0.
int conditions(const toperands &line)
{
    int n = line.operands();
    if (n < 3 || n > 31 || (n + 1) % 4 != 0) return 0;
    return (n + 1) / 4;
}

int labelplaced(zu_twex *c, int n) { return zu_wex_compilegeneratedlabelindex(c, n) >= 0; }

void pushint(int32_t &n, zu_p32<int32_t> &p, int value)
{
    void *block = p.get();
    int32_t *cell = static_cast<int32_t *>(zu_array_insertblockdebug(&n, &block, 4, n, 1, __FILE__, __LINE__));
    p.address = zu_addr32(block);
    *cell = value;
}

void popint(int32_t &n, zu_p32<int32_t> &p)
{
    void *block = p.get();
    zu_array_deletecelldebug(&n, &block, 4, n - 1, __FILE__, __LINE__);
    p.address = zu_addr32(block);
}

void freeint(int32_t &n, zu_p32<int32_t> &p)
{
    void *block = p.get();
    zu_array_freedebug(&n, &block, __FILE__, __LINE__);
    p.address = 0;
}

void freeif()
{
    twexcompilerstate &s = state();
    void *block = s.ifstack.get();
    zu_array_freedebug(&s.nbif, &block, __FILE__, __LINE__);
    s.ifstack.address = 0;
}

int topint(int32_t n, zu_p32<int32_t> &p) { return n > 0 ? p[n - 1] : -1; }

// The first number of the innermost open if, -1 for none; an elseif moves
// its else label on, so the end label tells when the block was opened.
int topif()
{
    twexcompilerstate &s = state();
    return s.nbif > 0 ? s.ifstack[s.nbif - 1].endlabel - 1 : -1;
}

// Open blocks of the other kinds opened after number n: the first one is
// reported as "Error: '<keyword>', '<kind>' used without '<end>'", its whole
// stack is freed, and the result is 0. kinds lists which stacks to test, in
// order: 'i' if, 'f' for, 'w' while, 'd' do.
int openblocks(const twexkeyword *entry, const char *kinds, int n, const char *line, int number)
{
    twexcompilerstate &s = state();
    for (const char *k = kinds; *k != 0; k++) {
        switch (*k) {
        case 'i':
            if (topif() > n) {
                freeif();
                return error(entry, "'if' used without 'endif'", line, number);
            }
            break;
        case 'f':
            if (topint(s.nbfor, s.forstack) > n) {
                freeint(s.nbfor, s.forstack);
                return error(entry, "'for' used without 'next'", line, number);
            }
            break;
        case 'w':
            if (topint(s.nbwhile, s.whilestack) > n) {
                freeint(s.nbwhile, s.whilestack);
                return error(entry, "'while' used without 'wend'", line, number);
            }
            break;
        case 'd':
            if (topint(s.nbdo, s.dostack) > n) {
                freeint(s.nbdo, s.dostack);
                return error(entry, "'do' used without 'loopwhile'", line, number);
            }
            break;
        }
    }
    return 1;
}

// The previous branch of the innermost if ends with a jump to its end and
// its else label, unless that label is placed already (the lowering closes
// it for the forms written with parentheses, «else» has placed it).
void closebranch(zu_twex *c, tlines &out)
{
    twexcompilerstate &s = state();
    const twexifentry &e = s.ifstack[s.nbif - 1];
    if (labelplaced(c, e.elselabel)) return;
    out.addf("goto const::label@", e.endlabel);
    out.addf("label label@", e.elselabel);
}

// The lines of an n-condition test that leave its truth in $d127.
void multicondition(tlines &out, const tstr *f, int n)
{
    tstr text;
    for (int k = 0; k < n; k++) {
        int at = k == 0 ? 1 : 4 * k + 1;
        joined(text, "if", f, at, at + 2);
        out.add(text);
        if (k == 0) {
            out.add("$d127=1");
            out.add("else");
            out.add("$d127=0");
        } else {
            snprintf(text, sizeof text, "%.480s $d127,1", f[4 * k]);
            out.add(text);
            out.add("else");
            snprintf(text, sizeof text, "%.480s $d127,0", f[4 * k]);
            out.add(text);
        }
        out.add("endif");
    }
}

int ifmulti(zu_twex *c, char *line, int number, const twexkeyword *entry, int n)
{
    const toperands ops(line);
    if (ops.check(4 * n - 1) != 0) return error(entry, "invalid argument", line, number);
    tstr f[32];
    fieldsof(c, ops, 4 * n - 1, f);
    tlines out;
    multicondition(out, f, n);
    out.add("if($d127,!=,0)");
    out.compile(c);
    return 1;
}

int elseifmulti(zu_twex *c, char *line, int number, const twexkeyword *entry, int n)
{
    const toperands ops(line);
    if (ops.check(4 * n - 1) != 0) return error(entry, "invalid argument", line, number);
    if (state().nbif == 0) return error(entry, "without if", line, number);
    tstr f[32], text;
    fieldsof(c, ops, 4 * n - 1, f);
    tlines out;
    closebranch(c, out);
    char keyword[8];
    snprintf(keyword, sizeof keyword, "if%d", n);
    joined(text, keyword, f, 1, 4 * n - 1);
    out.add(text);
    out.add("$d127=1");
    out.add("else");
    out.add("$d127=0");
    out.add("endif");
    out.add("elseif($d127,==,1)");
    out.compile(c);
    return 1;
}

// «jump f1,f2,const::label@n»: the test that skips a branch.
void jumpline(char *text, const char *jump, const tstr *f, int n)
{
    zu_wextext(text).add(jump).add(' ').add(f[1], 240).add(',').add(f[2], 240).add(",const::label@").add(n);
}

// An if block opened on the substituted values f[1] and f[2]: the test
// that skips it, its entry and its two label numbers.
void openif(zu_twex *c, const char *jump, const tstr *f)
{
    twexcompilerstate &s = state();
    tstr text;
    int n = s.labelcounter;
    jumpline(text, jump, f, n);
    void *block = s.ifstack.get();
    twexifentry *e = static_cast<twexifentry *>(
        zu_array_insertblockdebug(&s.nbif, &block, (int)sizeof(twexifentry), s.nbif, 1, __FILE__, __LINE__));
    s.ifstack.address = zu_addr32(block);
    e->elselabel = n;
    e->endlabel = n + 1;
    s.labelcounter += 2;
    generated(c, text);
}

int ifthen(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    const toperands ops(line);
    if (ops.check(2) != 0) return error(entry, "invalid argument", line, number);
    tstr f[3];
    fieldsof(c, ops, 2, f);
    openif(c, jumpofthen(entry->text, 2), f);
    return 1;
}

// The keyword entry of the then-form of «if a, op, b».
const twexkeyword *thenentry(const tcomparator *k)
{
    static const twexkeyword *known[sizeof comparators / sizeof comparators[0]];
    size_t i = (size_t)(k - comparators);
    if (known[i] == nullptr) {
        tstr name;
        zu_wextext(name).add("if").add(k->then).add("_then");
        for (const twexkeyword &e : ptr_twexcompiler)
            if (same(e.text, name)) known[i] = &e;
    }
    return known[i];
}

// «if a, op, b» read as its then-form line, whose fields the pass would
// split and substitute again before opening the block: done here when the
// pass would give that line straight to the then-form, without the line
// going through the stack and the splitter.
bool thennow(zu_twex *c, const char *text, const tcomparator *k)
{
    const twexkeyword *entry = thenentry(k);
    if (entry == nullptr || !zu_wex_compilegeneratedready(c, text, entry)) return false;
    zu_twexsimpleline simple;
    tstr f[3];
    if (!zu_wex_splitsimple(text, simple) || simple.n != 3) return false;
    for (int i = 1; i <= 2; i++) {
        zu_wex_simplefield(f[i], text, simple, i);
        zu_wex_compilecheckalldefine(c, f[i]);
    }
    openif(c, k->jump, f);
    zu_wex_compilegenerateddone();
    return true;
}

int elseifthen(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    const toperands ops(line);
    if (ops.check(2) != 0) return error(entry, "invalid argument", line, number);
    if (s.nbif == 0) return error(entry, "without if", line, number);
    tstr f[3], text;
    fieldsof(c, ops, 2, f);
    tlines out;
    closebranch(c, out);
    int n = s.labelcounter;
    jumpline(text, jumpofthen(entry->text, 6), f, n);
    out.add(text);
    s.ifstack[s.nbif - 1].elselabel = n;
    s.labelcounter += 1;
    out.compile(c);
    return 1;
}

// «if a, op, b» and «elseif a, op, b», or their multi-condition forms.
int condition(zu_twex *c, char *line, int number, const twexkeyword *entry, const char *prefix)
{
    const toperands ops(line);
    int n = conditions(ops);
    if (n == 0) return error(entry, "invalid argument", line, number);
    if (prefix[0] == 'e' && state().nbif == 0) return error(entry, "without if", line, number);
    tstr f[32], text;
    fieldsof(c, ops, 4 * n - 1, f);
    if (n == 1) {
        const tcomparator *k = comparatorof(f[2]);
        if (k == nullptr) return error(entry, "invalid comparator.", line, number);
        zu_wextext(text).add(prefix).add(k->then).add("_then ").add(f[1], 240).add(',').add(f[3], 240);
        if (prefix[0] == 'i' && thennow(c, text, k)) return 1;
    } else {
        char keyword[16];
        snprintf(keyword, sizeof keyword, "%s%d", prefix, n);
        joined(text, keyword, f, 1, 4 * n - 1);
    }
    generated(c, text);
    return 1;
}

// The condition of a loop test, as one «if(...)» line.
void looptest(zu_twex *c, const toperands &line, int n, char *out)
{
    tstr f[32];
    fieldsof(c, line, 4 * n - 1, f);
    joined(out, "if", f, 1, 4 * n - 1);
}

twexselectentry *topselect()
{
    zu_txarray *x = state().selectstack.get();
    int n = x == nullptr ? 0 : zu_xarray_getnbcell(x);
    return n == 0 ? nullptr : static_cast<twexselectentry *>(zu_xarray_getcell(x, n - 1, 0));
}

const char scratch[3] = {'d', 'f', 'a'};

int selectkind(int type) { return type == 1 ? 1 : type == 2 ? 2 : 0; }

} // namespace

// If.

int zu_wex_compileif(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    return condition(c, line, number, entry, "if");
}

#define ZU_WEX_IFN(n)                                                                                                  \
    int zu_wex_compileif##n(zu_twex *c, char *line, int number, const twexkeyword *entry)                              \
    {                                                                                                                  \
        return ifmulti(c, line, number, entry, n);                                                                     \
    }                                                                                                                  \
    int zu_wex_compileelseif##n(zu_twex *c, char *line, int number, const twexkeyword *entry)                          \
    {                                                                                                                  \
        return elseifmulti(c, line, number, entry, n);                                                                 \
    }

ZU_WEX_IFN(2)
ZU_WEX_IFN(3)
ZU_WEX_IFN(4)
ZU_WEX_IFN(5)
ZU_WEX_IFN(6)
ZU_WEX_IFN(7)
ZU_WEX_IFN(8)

#define ZU_WEX_THEN(name)                                                                                              \
    int zu_wex_compileif##name##_then(zu_twex *c, char *line, int number, const twexkeyword *entry)                    \
    {                                                                                                                  \
        return ifthen(c, line, number, entry);                                                                         \
    }                                                                                                                  \
    int zu_wex_compileelseif##name##_then(zu_twex *c, char *line, int number, const twexkeyword *entry)                \
    {                                                                                                                  \
        return elseifthen(c, line, number, entry);                                                                     \
    }

ZU_WEX_THEN(equ)
ZU_WEX_THEN(notequ)
ZU_WEX_THEN(great)
ZU_WEX_THEN(greatequ)
ZU_WEX_THEN(low)
ZU_WEX_THEN(lowequ)
ZU_WEX_THEN(or)
ZU_WEX_THEN(notor)
ZU_WEX_THEN(and)
ZU_WEX_THEN(notand)
ZU_WEX_THEN(xor)
ZU_WEX_THEN(notxor)

int zu_wex_compileelseif(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    return condition(c, line, number, entry, "elseif");
}

int zu_wex_compileelse(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 0) != 0) return error(entry, "invalid argument", line, number);
    if (s.nbif == 0) return error(entry, "without if", line, number);
    const twexifentry &e = s.ifstack[s.nbif - 1];
    tlines out;
    out.addf("goto const::label@", e.endlabel);
    out.addf("label label@", e.elselabel);
    out.compile(c);
    return 1;
}

int zu_wex_compileendif(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 0) != 0) return error(entry, "invalid argument", line, number);
    if (s.nbif == 0) return error(entry, "without if", line, number);
    twexifentry e = s.ifstack[s.nbif - 1];
    if (!openblocks(entry, "fwd", e.endlabel - 1, line, number)) return 0;
    int unplaced[2], n = 0;
    if (!labelplaced(c, e.endlabel)) unplaced[n++] = e.endlabel;
    if (!labelplaced(c, e.elselabel)) unplaced[n++] = e.elselabel;
    void *block = s.ifstack.get();
    zu_array_deletecelldebug(&s.nbif, &block, (int)sizeof(twexifentry), s.nbif - 1, __FILE__, __LINE__);
    s.ifstack.address = zu_addr32(block);
    if (zu_wex_compilegeneratedlabels(c, unplaced, n)) return 1;
    tlines out;
    for (int i = 0; i < n; i++)
        out.addf("label label@", unplaced[i]);
    out.compile(c);
    return 1;
}

// Select.

int zu_wex_compileselect(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 1) != 0) return error(entry, "invalid argument", line, number);
    tstr value, text;
    zu_wex_getfield(value, line, 1);
    if (!s.selectstack) zu_p32set(s.selectstack, zu_xarray_newarray((int)sizeof(twexselectentry)));
    twexselectentry *e = static_cast<twexselectentry *>(zu_xarray_insertcellend(s.selectstack.get()));
    e->nbcase = 0;
    e->type = zu_wex_gettype(c, value);
    e->endlabel = s.labelcounter++;
    zu_wex_compilecheckalldefine(c, value);
    tlines out;
    snprintf(text, sizeof text, "mov $%c127,%.480s", scratch[selectkind(e->type)], value);
    out.add(text);
    out.add("if(0,!=,0)");
    out.compile(c);
    return 1;
}

int zu_wex_compilecase(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    if (zu_wex_compilecheckinstruction(line, 1) != 0) return error(entry, "invalid argument", line, number);
    twexselectentry *e = topselect();
    if (e == nullptr) return error(entry, "without select", line, number);
    if (e->nbcase == -1) return error(entry, "used after default", line, number);
    e->nbcase++;
    tstr value, text;
    zu_wex_getfield(value, line, 1);
    zu_wex_compilecheckalldefine(c, value);
    tlines out;
    out.addf("goto const::label@", e->endlabel);
    out.add("endif");
    snprintf(text, sizeof text, "if($%c127,==,%.480s)", scratch[selectkind(e->type)], value);
    out.add(text);
    out.compile(c);
    return 1;
}

int zu_wex_compiledefault(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    if (zu_wex_compilecheckinstruction(line, 0) != 0) return error(entry, "invalid argument", line, number);
    twexselectentry *e = topselect();
    if (e == nullptr) return error(entry, "without select", line, number);
    if (e->nbcase == -1) return error(entry, "allready used", line, number);
    if (e->nbcase == 0) return error(entry, "used without case", line, number);
    e->nbcase = -1;
    tlines out;
    out.addf("goto const::label@", e->endlabel);
    out.add("endif");
    out.add("if(1,==,1)");
    out.compile(c);
    return 1;
}

int zu_wex_compileendselect(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 0) != 0) return error(entry, "invalid argument", line, number);
    twexselectentry *e = topselect();
    if (e == nullptr) return error(entry, "used without select", line, number);
    if (e->nbcase == 0) return error(entry, "used without case", line, number);
    tlines out;
    out.add("endif");
    out.addf("label label@", e->endlabel);
    zu_txarray *x = s.selectstack.get();
    zu_xarray_deletecellend(x);
    if (zu_xarray_getnbcell(x) == 0) {
        zu_xarray_free(x);
        s.selectstack.address = 0;
    }
    out.compile(c);
    return 1;
}

// Loops.

int zu_wex_compilefor(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    const toperands ops(line);
    if (ops.check(5) != 0) return error(entry, "invalid argument", line, number);
    tstr f[6], text;
    fieldsof(c, ops, 5, f);
    int n = s.labelcounter;
    tlines out;
    zu_wextext(text).add("mov ").add(f[1], 240).add(',').add(f[2], 240);
    out.add(text);
    out.addf("goto const::label@", n + 1);
    out.addf("label label@", n);
    zu_wextext(text).add("add ").add(f[1], 240).add(',').add(f[5], 240);
    out.add(text);
    out.addf("label label@", n + 1);
    zu_wextext(text).add("if ").add(f[1], 160).add(',').add(f[3], 160).add(',').add(f[4], 160);
    out.add(text);
    out.addf("goto const::label@", n + 2);
    out.add("endif");
    pushint(s.nbfor, s.forstack, n);
    s.labelcounter += 4;
    out.compile(c);
    return 1;
}

int zu_wex_compilenext(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 0) != 0) return error(entry, "invalid argument", line, number);
    if (s.nbfor == 0) return error(entry, "without for", line, number);
    int n = s.forstack[s.nbfor - 1];
    if (!openblocks(entry, "iwd", n, line, number)) return 0;
    tlines out;
    out.addf("label label@", n + 3);
    out.addf("goto const::label@", n);
    out.addf("label label@", n + 2);
    popint(s.nbfor, s.forstack);
    out.compile(c);
    return 1;
}

int zu_wex_compilewhile(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    const toperands ops(line);
    int k = conditions(ops);
    if (k == 0) return error(entry, "invalid argument", line, number);
    int n = s.labelcounter;
    tstr text;
    looptest(c, ops, k, text);
    tlines out;
    // The lowering places the top label of the form with parentheses; the
    // plain form places its own, so that wend has a test to jump back to.
    if (!labelplaced(c, n)) out.addf("label label@", n);
    out.add(text);
    out.add("else");
    out.addf("goto const::label@", n + 1);
    out.add("endif");
    pushint(s.nbwhile, s.whilestack, n);
    s.labelcounter += 3;
    out.compile(c);
    return 1;
}

int zu_wex_compilewend(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 0) != 0) return error(entry, "invalid argument", line, number);
    if (s.nbwhile == 0) return error(entry, "without while", line, number);
    int n = s.whilestack[s.nbwhile - 1];
    if (!openblocks(entry, "ifd", n, line, number)) return 0;
    tlines out;
    out.addf("label label@", n + 2);
    out.addf("goto const::label@", n);
    out.addf("label label@", n + 1);
    popint(s.nbwhile, s.whilestack);
    out.compile(c);
    return 1;
}

int zu_wex_compiledo(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 0) != 0) return error(entry, "invalid argument", line, number);
    int n = s.labelcounter;
    pushint(s.nbdo, s.dostack, n);
    s.labelcounter += 3;
    generatedf(c, "label label@", n);
    return 1;
}

int zu_wex_compileloopwhile(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    const toperands ops(line);
    int k = conditions(ops);
    if (k == 0) return error(entry, "invalid argument", line, number);
    if (s.nbdo == 0) return error(entry, "without 'do'", line, number);
    int n = s.dostack[s.nbdo - 1];
    if (!openblocks(entry, "ifw", n, line, number)) return 0;
    tstr text;
    looptest(c, ops, k, text);
    tlines out;
    out.addf("label label@", n + 2);
    out.add(text);
    out.addf("goto const::label@", n);
    out.add("endif");
    out.addf("label label@", n + 1);
    popint(s.nbdo, s.dostack);
    out.compile(c);
    return 1;
}

namespace {

// The innermost open loop: its first number and its kind ('f', 'w', 'd').
int innermost(char &kind)
{
    twexcompilerstate &s = state();
    int best = -1;
    kind = 0;
    int f = topint(s.nbfor, s.forstack), w = topint(s.nbwhile, s.whilestack), d = topint(s.nbdo, s.dostack);
    if (f > best) {
        best = f;
        kind = 'f';
    }
    if (w > best) {
        best = w;
        kind = 'w';
    }
    if (d > best) {
        best = d;
        kind = 'd';
    }
    return best;
}

int loopjump(zu_twex *c, char *line, int number, const twexkeyword *entry, int forstep, int otherstep)
{
    if (zu_wex_compilecheckinstruction(line, 0) != 0) return error(entry, "invalid argument", line, number);
    char kind;
    int n = innermost(kind);
    if (n < 0) return error(entry, "without 'for', 'while' or 'do' loop", line, number);
    generatedf(c, "goto const::label@", n + (kind == 'f' ? forstep : otherstep));
    return 1;
}

} // namespace

int zu_wex_compilebreak(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    return loopjump(c, line, number, entry, 2, 1);
}

int zu_wex_compilecontinue(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    return loopjump(c, line, number, entry, 3, 2);
}

// Braces only have to balance.

int zu_wex_compilesymbol_openbracket(zu_twex *, char *line, int number, const twexkeyword *entry)
{
    if (zu_wex_compilecheckinstruction(line, 0) != 0) return error(entry, "invalid argument", line, number);
    state().bracedepth++;
    return 1;
}

int zu_wex_compilesymbol_closebracket(zu_twex *, char *line, int number, const twexkeyword *)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 0) != 0) {
        zu_wex_error("Error: }', invalid argument", line, number);
        return 0;
    }
    if (s.bracedepth == 0) {
        zu_wex_error("Error: '}', without '{'", line, number);
        return 0;
    }
    s.bracedepth--;
    return 1;
}
