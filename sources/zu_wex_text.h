// Velkoran Zu script language: the compiler's text builder. The compiler
// writes a generated line or name for nearly every line it reads; the
// formatter costs more than the rest of such a line's work, so the texts
// are put together here piece by piece. The result is what the formatter
// gives with "%s", "%.Ns" and "%d" pieces: at most 511 characters, cut at
// the end.
#pragma once

#include "zu_str.h"

#include <charconv>
#include <cstdint>
#include <cstring>

class zu_wextext {
  public:
    explicit zu_wextext(char *out) : out_(out) { out_[0] = 0; }
    // At most max characters of text ("%.maxs").
    zu_wextext &add(const char *text, int max = ZU_STRSIZE - 1)
    {
        size_t n = strnlen(text, (size_t)max), room = (size_t)(ZU_STRSIZE - 1 - size_);
        if (n > room) n = room;
        memcpy(out_ + size_, text, n);
        size_ += (int)n;
        out_[size_] = 0;
        return *this;
    }
    zu_wextext &add(char c)
    {
        if (size_ < ZU_STRSIZE - 1) {
            out_[size_++] = c;
            out_[size_] = 0;
        }
        return *this;
    }
    zu_wextext &add(int value)
    {
        char digits[16];
        *std::to_chars(digits, digits + sizeof digits - 1, value).ptr = 0;
        return add(digits);
    }

  private:
    char *out_;
    int size_ = 0;
};

// A line of the form the compiler reads most: a keyword, one blank, and
// operands of name and number characters split by single commas (what the
// lowering writes). Its fields are where the general splitter would put
// them, and it holds nothing a directive, a comment, a string or an
// expression needs, so its fields are taken as they stand.
struct zu_twexsimpleline {
    static constexpr int MAXFIELD = 8;
    int n = 0; // fields, the keyword included
    uint16_t start[MAXFIELD], size[MAXFIELD];
};

struct zu_twexsimplechars {
    bool keyword[256], operand[256];
    constexpr zu_twexsimplechars() : keyword(), operand()
    {
        for (int c = 0; c < 256; c++) {
            keyword[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
            operand[c] = keyword[c] || c == '$' || c == '.' || c == '@' || c == ':' || c == '-';
        }
    }
};
inline constexpr zu_twexsimplechars zu_wexsimplechars;

// Splits a simple line; false for any other line.
inline bool zu_wex_splitsimple(const char *line, zu_twexsimpleline &out)
{
    int p = 0;
    while (zu_wexsimplechars.keyword[(uint8_t)line[p]])
        p++;
    if (p == 0 || p >= ZU_STRSIZE) return false;
    out.start[0] = 0;
    out.size[0] = (uint16_t)p;
    out.n = 1;
    if (line[p] == 0) return true;
    if (line[p] != ' ') return false;
    for (;;) {
        int from = ++p;
        while (zu_wexsimplechars.operand[(uint8_t)line[p]])
            p++;
        if (p == from || p >= ZU_STRSIZE || out.n == zu_twexsimpleline::MAXFIELD) return false;
        out.start[out.n] = (uint16_t)from;
        out.size[out.n] = (uint16_t)(p - from);
        out.n++;
        if (line[p] == 0) return true;
        if (line[p] != ',') return false;
    }
}

// Field i of a simple line, as zu_wex_getfield gives it: -1 past the last.
inline int zu_wex_simplefield(char *out, const char *line, const zu_twexsimpleline &simple, int i)
{
    if (i < 0 || i >= simple.n) {
        out[0] = 0;
        return -1;
    }
    memcpy(out, line + simple.start[i], simple.size[i]);
    out[simple.size[i]] = 0;
    return 0;
}

// The lines of a common statement's lowering, in the order they are to be
// read: while the compile driver hands one of these to the lowering, the
// lowering fills it instead of pushing the lines, and the driver compiles
// them as it would compile them read from the macro-instruction stack.
struct zu_twexhandover {
    static constexpr int MAXLINE = 8;
    int n = 0;
    char line[MAXLINE][ZU_STRSIZE];
};
void zu_wex_lexicalhandover(zu_twexhandover *to);

// The lines a control statement generates, in the order they are to be
// read: compiled at once where the pass would compile them read from the
// macro-instruction stack next, else (and outside a pass) pushed. The
// statement calls it last, with its own state already changed.
void zu_wex_compilegenerated(zu_twex *wexclass, const char *const *lines, int n);
// For one generated line: true when the pass, reading it next, would give
// it straight to the compile function of that keyword entry (a statement's,
// written plainly, whose keyword nothing renames). The caller then does that
// function's work on the line's fields itself and ends with
// zu_wex_compilegenerateddone, as the pass ends a line.
bool zu_wex_compilegeneratedready(zu_twex *wexclass, const char *line, const twexkeyword *entry);
void zu_wex_compilegenerateddone(void);
// The generated lines "label label@" + each number, in that order: placed
// at once when the pass would take each of them the simple way next;
// false, having done nothing, when the caller must hand the lines to
// zu_wex_compilegenerated.
bool zu_wex_compilegeneratedlabels(zu_twex *wexclass, const int *numbers, int n);

// The lexer keeps its answers about names until a declaration changes;
// the compile driver says so after every directive that may declare.
void zu_wex_compiledeclared(void);

// While on, the compiler takes its general way wherever it has a shorter
// one (plain lines compiled from their fields, names of generated labels,
// the label filter, shared operand blocks): both must give the same class,
// which the tests compare.
void zu_wex_compilegeneralonly(int on);
bool zu_wex_compilegeneral(void);

// The operands of the instructions a compilation emits come from blocks
// that many instructions share, until the finishing step gathers them into
// the class's pool: one heap block per instruction cost more than the
// instruction. zu_wex_compileoperands gives count zeroed operands;
// zu_wex_compilesharedoperands tells such operands from a heap block of
// their own; zu_wex_compileownoperands gives an instruction a heap block of
// its own (before its operands grow); zu_wex_compilereleaseoperands frees the
// shared blocks once no instruction uses them.
twexoperand *zu_wex_compileoperands(int count);
bool zu_wex_compilesharedoperands(const void *operands);
void zu_wex_compileownoperands(twexinstruction *instruction);
void zu_wex_compilereleaseoperands(void);
// The language installed afresh: the shared blocks of a compilation left
// unfinished are forgotten with the rest of the working state.
void zu_wex_compileforgetoperands(void);

// For a generated label's name (label@ and a number) while no declaration
// could match it: 1 when no label of the class has it yet, 0 when one has;
// -1 for any other name, which takes the general checks.
int zu_wex_compilegeneratedlabelfree(zu_twex *wexclass, const char *name);
// The same for "label@" + number, asked by its number: -1 also when the
// class is not the one under construction.
int zu_wex_compilegeneratednumberfree(zu_twex *wexclass, int number);

// zu_wex_compilecheckalldefine, telling in local what the answer hangs on
// besides the names it read: the index of the one local whose use it
// counted, -1 for none, -2 when it holds for this time only (a type's size,
// several locals, the replacements ran out).
int zu_wex_compilesubstitute(zu_twex *wexclass, char *name, int *local);

// The index of the class's label of that name (letters compared without
// case), -1 when it has none.
int zu_wex_compilelabelindex(zu_twex *wexclass, const char *name);

// The same for the generated label "label@" + number, found by its number
// while the class is the one under construction.
int zu_wex_compilegeneratedlabelindex(zu_twex *wexclass, int number);

// The generation of the lexer's kept answers about names: it changes
// whenever a declaration may have changed an answer.
uint32_t zu_wex_compileanswersgeneration(zu_twex *wexclass);

// What a kept answer hangs on: the declarations' generation when it was
// found and the names it read (slots of their hashes), or every name when
// it read more than it can hold. A declaration that says which names it
// changed (zu_wex_compilenamechanged) leaves the answers about other names
// standing. A kept answer is found between zu_wex_compileanswerbegin and
// zu_wex_compileanswerend, which nest; zu_wex_compileanswervalid tells
// whether it still stands, and counts what it read in the answer being
// found around it.
struct zu_twexanswerkey {
    uint32_t generation;
    uint32_t seen; // the versions of the slots read, ten bits each; every name: the names' clock
    uint16_t slot[3];
    uint8_t n; // 255: hangs on every name
};
void zu_wex_compileanswerbegin(zu_twex *wexclass, zu_twexanswerkey *key);
void zu_wex_compileanswerend(zu_twexanswerkey *key);
bool zu_wex_compileanswervalid(zu_twex *wexclass, const zu_twexanswerkey *key);

// Answers about short words (a line's keyword, an instruction word), kept
// by the word's text with what they read. The few words of a pass's lines
// come back on every line: two ways per set, the one used less lately
// taken for a new word, so that two such words do not push each other out
// and are found again at each use.
template <typename T, int SETS, int LONGEST> class zu_twexwordanswers {
    static_assert((SETS & (SETS - 1)) == 0, "a power of two");

  public:
    // Words of more than LONGEST characters are not kept.
    struct tentry {
        zu_twexanswerkey deps;
        T value;
        uint8_t size;
        char text[LONGEST];
    };
    // The set of a word of n characters, 0 < n <= LONGEST: told by its
    // ends and length, which is quick and sets the few words apart.
    static uint32_t setof(const char *word, size_t n)
    {
        return ((uint8_t)word[0] * 31u + (uint8_t)word[n - 1] * 7u + (uint32_t)n) & (SETS - 1);
    }
    // The entry kept for the word in that set, or null; the caller tells
    // whether its answer still stands.
    tentry *find(uint32_t set, const char *word, size_t n)
    {
        tentry *way = entry_[set];
        for (int i = 0; i < 2; i++)
            if (way[i].size == n && memcmp(way[i].text, word, n) == 0) {
                recent_[set] = (uint8_t)i;
                return &way[i];
            }
        return nullptr;
    }
    // Where the word's new answer goes: its own entry, else the one of the
    // set used less lately.
    tentry &place(uint32_t set, const char *word, size_t n)
    {
        tentry *way = entry_[set];
        int i = way[0].size == n && memcmp(way[0].text, word, n) == 0   ? 0
                : way[1].size == n && memcmp(way[1].text, word, n) == 0 ? 1
                                                                        : 1 - recent_[set];
        recent_[set] = (uint8_t)i;
        way[i].size = (uint8_t)n;
        memcpy(way[i].text, word, n);
        return way[i];
    }

  private:
    tentry entry_[SETS][2]{};
    uint8_t recent_[SETS]{};
};

// A directive that declares names says which ones: a function or a
// class-type binding by its name; a local or a parameter added, changed or
// taken away by its name once its table holds the change (null: any of the
// locals, whose table changed otherwise than by one added at the end). The
// answers about a local's name stand again when its locals are again as
// they were. Then the directive says that it declared nothing else, which
// the driver takes (and clears) after the directive in place of counting a
// declaration.
void zu_wex_compilenamechanged(const char *name);
void zu_wex_compilelocalchanged(const char *name);
void zu_wex_compiledeclaredbyname(void);
bool zu_wex_compiletakedeclaredbyname(void);

// The lines and parameters of the functions laid from a kept standard
// header share two read-only blocks, made once and shared by every
// compilation that lays the header: whether p lies in them (and is not to
// be freed alone), and the working state letting go of them with its
// functions (the blocks stay for the next one).
bool zu_wex_compileheaderblock(const void *p);
// How many of the first functions of the working state have their line and
// parameters in those blocks (a unit adds functions, never changes these).
int zu_wex_compileheaderfunctions(void);
// Also when the language is installed afresh: no working state uses them.
void zu_wex_compilereleaseheaderblocks(void);
// The names of those functions stay in one read-only table shared by every
// compilation that lays the header; the state's functionname table holds
// only the names declared after them, function shared + i at its entry i.
// How many names the shared table stands for now (0: none laid).
int zu_wex_compilesharedfunctions(void);
// The function of a name (a tstr, its zu_str_getcrccase given), -1 when none: the
// first declared of that name, as one table of all of them would find.
int zu_wex_compilefindfunction(const char *name, uint32_t hash);
// The name of function i, null when there is none.
const char *zu_wex_compilefunctionname(int i);
// Whether a shared name holds a generated label's form.
bool zu_wex_compilesharedfunctionlabel(void);
// Tables every compilation makes alike, made once the usual way and kept,
// then laid from the copy into a table that is null or empty (false, nothing
// done, when none is kept or the table holds names).
enum { ZU_WEX_KEPTKEYWORDS, ZU_WEX_KEPTREGISTERS, ZU_WEX_NBKEPTTABLE };
bool zu_wex_compilelaytable(int which, zu_p32<zu_tstringarray> &table);
void zu_wex_compilekeeptable(int which, zu_p32<zu_tstringarray> &table);
// The header of these bytes, read before into an empty working state, laid
// into the empty working state again as loading it would; false (nothing
// done) when it was not kept or the state is not empty. The bytes must not
// change while the program runs: once found equal to the kept header, the
// same address and size are taken for it without comparing.
bool zu_wex_compilelaykeptheader(const void *bytes, int size);

// A name was taken out of a declaration table (an undefine, a variable of a
// freed class): the lexer looks at its tables afresh.
void zu_wex_compilenameremoved(void);

// A line the pass read from its document, kept for the source of the class
// under construction (debug mode); the pass adds the kept lines at its end.
void zu_wex_compilekeepsource(const char *line);

// While on (during a pass), lines popped from the macro-instruction stack
// keep their blocks for the next pushes; turned off, the kept blocks are
// released.
void zu_wex_compilemacropool(int on);
// The line the next read takes from the macro-instruction stack (null when
// empty), and its removal without a copy: the compile driver compiles a
// plain generated line where it lies.
const char *zu_wex_compilepeekmacroinstruction(void);
void zu_wex_compiledropmacroinstruction(void);
