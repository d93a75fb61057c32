// Velkoran Zu script language: the compiler's directives. Function
// declarations, calls and bodies with their locals; global variables,
// defines, constants, enumerations and data tables; types, members,
// templates and classes; the conditional and include keywords that the
// driver and the source reader take before dispatch. Most directives emit
// nothing themselves: they record a declaration or push simpler lines on
// the macro-instruction stack.
#include "zu_wex.h"
#include "zu_console.h"
#include "zu_wex_local.h"
#include "zu_wex_text.h"

#include "zu_array.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_stringarray.h"
#include "zu_xarray.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// There is one compiler state, in the global container, and the directives share it. What one
// leaves there, such as an open type, enumeration or function, decides how later lines are read,
// so two compilations cannot be interleaved.
twexcompilerstate &state() { return ptr_twexcontainer.compiler; }

// Letter case is ignored. A text shorter than the prefix does not match, since the comparison
// meets its terminator first.
bool startscase(const char *s, const char *prefix) { return strncasecmp(s, prefix, strlen(prefix)) == 0; }

// A sign is not a digit, so a size such as "-4" is turned away by the dim code that tests its
// first character here.
bool isdigitchar(char c) { return c >= '0' && c <= '9'; }

bool same(const char *a, const char *b) { return zu_str_cmpcase(a, b) == 0; }

// Creates the table at its first use. Code that inserts goes through here; code that only looks up
// reads the pointer directly and may find none.
zu_tstringarray *texttable(zu_p32<zu_tstringarray> &t)
{
    if (!t) zu_p32set(t, zu_stringarray_new());
    return t.get();
}

// The cell size counts only when the array is created, so each array has to be requested with the
// same size wherever it is used.
zu_txarray *cells(zu_p32<zu_txarray> &x, int size)
{
    if (!x) zu_p32set(x, zu_xarray_newarray(size));
    return x.get();
}

// Hands back the 0 of zu_wex_directiveerror, so a directive can report and fail in a single
// return.
int error(const twexkeyword *entry, const char *what, const char *line, int number)
{
    return zu_wex_directiveerror(entry->text, what, line, number);
}

// Field n of the line; "" when absent.
bool field(char *out, const char *line, int n) { return zu_wex_getfield(out, line, n) >= 0; }

// A directive line's fields, split once. Most directive lines are simple
// (a keyword, a blank, operands split by commas) and a directive reads
// each field once or twice, where the general reader finds the line
// among its kept ones at every read.
struct tfields {
    // Kept as a pointer, not a copy: the line has to stay in place and unchanged as long as this
    // object is read.
    const char *line;
    // Has meaning only when issimple is true; get and check test that before using it.
    zu_twexsimpleline simple;
    bool issimple;
    // The split is not even tried when the general reader is asked for. Otherwise a line that is
    // not simple leaves issimple false, and both methods fall back on that reader.
    explicit tfields(const char *text)
        : line(text), issimple(!zu_wex_compilegeneral() && zu_wex_splitsimple(text, simple))
    {
    }
    // Field 0 is the keyword and operands count from 1. On false the content of out is not to be
    // relied on, which is why definefield and allfield empty it.
    bool get(char *out, int n) const
    {
        return issimple ? zu_wex_simplefield(out, line, simple, n) >= 0 : field(out, line, n);
    }
    // What zu_wex_compilecheckinstruction answers: 0 for n operands after
    // the right separators, else -1.
    int check(int n) const { return issimple ? (simple.n == n + 1 ? 0 : -1) : zu_wex_compilecheckinstruction(line, n); }
};

void stripconst(char *text)
{
    // Seven is the length of "const::". The text moves within its own buffer, so memmove is
    // needed, and the extra 1 brings the terminator along: "const::int" becomes "int".
    if (startscase(text, "const::")) memmove(text, text + 7, strlen(text + 7) + 1);
}

// The one-name lookup and the full substitution of field n.
void definefield(zu_twex *c, char *out, const char *line, int n)
{
    // An absent field becomes "" before the lookup; otherwise text left in the buffer from an
    // earlier field would be taken as this one.
    if (!field(out, line, n)) out[0] = 0;
    zu_wex_compilecheckdefine(c, out);
}

void allfield(zu_twex *c, char *out, const char *line, int n)
{
    if (!field(out, line, n)) out[0] = 0;
    zu_wex_compilecheckalldefine(c, out);
}

// The same reading for a line that is already split, used by the directives that keep a tfields.
void definefield(zu_twex *c, char *out, const tfields &line, int n)
{
    if (!line.get(out, n)) out[0] = 0;
    zu_wex_compilecheckdefine(c, out);
}

void allfield(zu_twex *c, char *out, const tfields &line, int n)
{
    if (!line.get(out, n)) out[0] = 0;
    zu_wex_compilecheckalldefine(c, out);
}

// Lookups in an empty table (no types or class types declared, as in most
// classes) answer at once, without hashing the name.
int indexin(zu_tstringarray *t, const char *name)
{
    return zu_stringarray_getnbstring(t) == 0 ? -1 : zu_stringarray_getstringindex(t, name);
}

// Also the index of the type's cell in types: zu_wex_compiletype and zu_wex_compiletypedef add a
// name and a cell together, and this pairing must hold for typecell to find the right record.
int typeindexof(const char *name) { return indexin(state().typesname.get(), name); }

// Null when no type exists yet or the index is out of range, -1 included, so an index can be
// passed here unchecked if the result is tested.
twextype *typecell(int t)
{
    zu_txarray *types = state().types.get();
    if (types == nullptr || t < 0 || t >= zu_xarray_getnbcell(types)) return nullptr;
    return static_cast<twextype *>(zu_xarray_getcell(types, t, 0));
}

// Binds name to the first class-type pair whose type name is type; true
// when it did.
bool bindclasstype(const char *name, const char *type)
{
    twexcompilerstate &s = state();
    // The pair's index ties together the prefix and type-name tables filled by
    // zu_wex_compileclasstype. It is kept as the user value of the bound name, so pairs must keep
    // their positions.
    int pair = indexin(s.classtypetypename.get(), type);
    if (pair < 0 || name[0] == 0) return false;
    zu_tstringarray *names = texttable(s.classtypename);
    int k = zu_stringarray_insertstring(names, name);
    zu_stringarray_setuservalue(names, k, pair);
    return true;
}

// Names and values are two lists in step: the value of define i is in cell i. It does not look for
// duplicates, so callers that must refuse them ask isdefine first.
void adddefine(const char *name, const char *value)
{
    twexcompilerstate &s = state();
    zu_stringarray_insertstring(texttable(s.definename), name);
    char *cell = static_cast<char *>(zu_xarray_insertcellend(cells(s.definevalue, ZU_STRSIZE)));
    zu_str_copy(cell, value);
}

bool isdefine(const char *name) { return zu_stringarray_getstringindex(state().definename.get(), name) >= 0; }

// The stack gives back the line pushed last first. Code that emits several lines therefore pushes
// them in reverse order.
void pushline(const char *line) { zu_wex_compilepushmacroinstruction(line); }

} // namespace

// The conventions every directive shares.

int zu_wex_directiveerror(const char *keyword, const char *what, const char *line, int number)
{
    // The limits keep the message inside its 512 bytes: 200 for the keyword, 290 for the reason
    // and 11 fixed characters make 501.
    tstr message;
    snprintf(message, sizeof message, "Error: '%.200s', %.290s", keyword != nullptr ? keyword : "",
             what != nullptr ? what : "");
    zu_wex_error(message, line, number);
    return 0;
}

// Decides whether a directive may introduce this name: 1 for yes, 0 for no. The buffer is changed
// on the way, since the full substitution is written back into it, so callers go on with the text
// it holds afterwards and not with what stood in the line.
int zu_wex_directivenewname(zu_twex *wexclass, char *name)
{
    if (name == nullptr) return 0;
    // The compiler's own jump targets: only the labels can hold them.
    int free = zu_wex_compilegeneratedlabelfree(wexclass, name);
    // An answer of 0 or more settles the matter for a generated label; a negative one sends the
    // name through the ordinary checks.
    if (free >= 0) return free;
    tstr copy;
    zu_str_copy(copy, name);
    zu_wex_compilecheckdefine(wexclass, copy);
    // Here -1 is the good answer: it says the name refers to nothing yet. Any other code means it
    // is taken.
    if (zu_wex_compilecheckreference(wexclass, copy, 0) != -1) return 0;
    zu_wex_compilecheckalldefine(wexclass, name);
    // The one-name lookup and the full substitution must agree. If they differ, defines reach into
    // parts of the name, and it would mean different things to code using one or the other.
    return same(name, copy) ? 1 : 0;
}

void zu_wex_directivepush(const char *const *lines, int count)
{
    // Lines are given in the order they should be compiled. Of two lines the second is pushed
    // first, so the first is on top and is read next.
    for (int i = count - 1; i >= 0; i--)
        zu_wex_compilepushmacroinstruction(lines[i]);
}

// Function declarations and calls.

namespace {

// Records a function for the four declaring directives. Field 1 is the result type, field 2 the
// name, and from field 3 on come pairs of parameter type and name. Returns 1, or 0 after an error
// has been reported.
int declare(zu_twex *c, const char *line, int number, const twexkeyword *entry, int callkind)
{
    twexcompilerstate &s = state();
    tstr name, type, pname;
    const tfields fl(line);
    if (!fl.get(name, 2)) return error(entry, "invalid argument", line, number);
    if (!zu_wex_directivenewname(c, name)) return error(entry, "function_name error", line, number);
    // The record goes at the end, at index f, and its name is inserted in functionname just below.
    // The two must be added together, since the function's index is used for both.
    int f = s.nbfunction;
    twexfunction *fn = zu_array_insertp32(s.nbfunction, s.function, f);
    memset(fn, 0, sizeof *fn);
    fn->callkind = callkind;
    // The record keeps its own copy of the line, cut to fit a text buffer. zu_wex_compilefunction
    // reads the parameter types from it when the body is met, long after this line is gone.
    size_t n = strnlen(line, ZU_STRSIZE - 1);
    char *copy = static_cast<char *>(zu_mem_alloc((int)n + 1));
    memcpy(copy, line, n);
    copy[n] = 0;
    zu_p32set(fn->line, copy);
    zu_stringarray_insertstring(texttable(s.functionname), name);
    zu_wex_compilenamechanged(name);
    allfield(c, type, fl, 1);
    static const char *const results[] = {"nothing", "int", "float", "long", "void", "string"};
    // A declared type is accepted as a result as well as the six fixed words. The function is
    // already in the table at this point, so an error here stops its parameters from being read
    // but does not take it out.
    bool valid = typeindexof(type) >= 0;
    for (const char *r : results)
        valid = valid || same(type, r);
    if (!valid) return error(entry, "invalid returntype error", line, number);
    // The parameters join the function in one block, also when an error
    // ends the list: a block per parameter cost more than reading them.
    twexparameter params[256];
    int np = 0;
    // Resetting np makes a second call harmless: the pairs already moved are not added twice. The
    // record is looked up by its index at each call.
    auto flush = [&] {
        if (np == 0) return;
        twexfunction &fr = s.function[f];
        memcpy(zu_array_insertp32(fr.nbparameter, fr.parameter, fr.nbparameter, np), params, sizeof params[0] * np);
        np = 0;
    };
    // Parameter types stand at the odd fields 3 to 511, which makes at most 255 pairs and stays
    // inside the 256 entries of params.
    for (int i = 3; i < 513 && fl.get(type, i); i += 2) {
        zu_wex_compilecheckdefine(c, type);
        stripconst(type);
        // As the first type, "nothing" means an empty list and ends the reading; later in the list
        // it is an error.
        if (same(type, "nothing")) {
            if (i == 3) break;
            error(entry, "param typeerror", line, number);
        }
        if (!fl.get(pname, i + 1)) {
            flush();
            return error(entry, "param name not present error", line, number);
        }
        // A typeindex of -1 says that the parameter has no declared type, which leaves its
        // argument's type unchecked at a call.
        twexparameter p{0, -1};
        int t = typeindexof(type);
        if (same(type, "const") || same(type, "int"))
            p.kind = 1;
        else if (same(type, "float"))
            p.kind = 2;
        else if (same(type, "long") || same(type, "void") || same(type, "string"))
            p.kind = 3;
        else if (t >= 0) {
            // Parameters of a declared type have the same kind as long and void; only typeindex
            // tells them apart.
            p.kind = 3;
            p.typeindex = t;
        } else {
            flush();
            return error(entry, "param type not valid.", line, number);
        }
        params[np++] = p;
    }
    flush();
    zu_wex_compilenamechanged(name);
    zu_wex_compiledeclaredbyname();
    return 1;
}

} // namespace

// The number passed by each of these four is the call kind, from which zu_wex_compileautofunction
// picks the opcode. Kind 0 gives the plain function call.
int zu_wex_compiledeclarefunction(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    return declare(c, line, number, entry, 0);
}

// Kind 1, the script call, whose instruction has two operands before the arguments instead of one.
int zu_wex_compiledeclarewexfunction(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    return declare(c, line, number, entry, 1);
}

// Kind 2 is called with the C function opcode.
int zu_wex_compiledeclareexternfunction(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    return declare(c, line, number, entry, 2);
}

// Kind 3 shares the C function opcode with kind 2; the record still keeps the two apart.
int zu_wex_compiledeclarewexexternfunction(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    return declare(c, line, number, entry, 3);
}

namespace {

// Expansion count of the current source line.
int expansions = 0;

// Replaces the parameter's occurrences from left to right, at most 512;
// the text an argument brings in is not searched again, so an argument
// that contains the parameter's name is put in once, not 512 times.
void replaceall(char *text, const char *name, const char *value, bool anywhere)
{
    int size = (int)strlen(name);
    // An empty name would match at each position without moving forward, and the value would be
    // put in 512 times.
    if (size == 0) return;
    // The text moves from rest to done as it is settled, and only rest is searched. Replacing x by
    // x1 in "add x,x" first gives done "add x1" and rest ",x", then "add x1,x1"; the new x1 is not
    // looked at again.
    tstr done = "", rest;
    zu_str_copy(rest, text);
    for (int n = 0; n < 512; n++) {
        // Either the name is found inside longer words too, or only as a word of its own.
        int p = anywhere ? zu_str_findcase(rest, name) : zu_str_findcasewordonly(rest, name);
        if (p < 0 || p + size > (int)strlen(rest)) break;
        tstr head;
        memcpy(head, rest, (size_t)p);
        head[p] = 0;
        zu_str_append(done, head);
        zu_str_append(done, value);
        // Source and destination overlap, so memmove; the added 1 carries the terminator.
        memmove(rest, rest + p + size, strlen(rest + p + size) + 1);
    }
    zu_str_append(done, rest);
    zu_str_copy(text, done);
}

// Turns a call of template t into its body lines with the arguments put in, and leaves them on the
// macro-instruction stack to be compiled next. Nothing is added to the class here.
int expandtemplate(zu_twex *, const char *line, int number, int t)
{
    twexcompilerstate &s = state();
    const twextemplate &tp = s.templates[t];
    if (zu_wex_compilegetnbparaminstruction(line) != tp.nbparameter) {
        zu_wex_error("Error: 'autofunction_name', template argument error", line, number);
        return 0;
    }
    // Counts the expansions caused by one source line. A template that calls itself would
    // otherwise push its own body for ever; the limit turns this into an error.
    if (++expansions > ZU_WEX_NBEXPANSIONMAX) {
        zu_wex_error("Error: 'autofunction_name', template expansion too deep", line, number);
        return 0;
    }
    tstr text, name, value;
    for (int k = tp.nbline - 1; k >= 1; k--) {
        zu_str_copy(text, tp.line[k].get());
        for (int m = 0; m < tp.nbparameter; m++) {
            // In the header the parameters start at field 2, after the keyword and the name; in
            // the call the arguments start at field 1. So parameter 0 pairs header field 2 with
            // call field 1.
            if (!field(name, tp.header.get(), m + 2) || !field(value, line, m + 1)) continue;
            // A parameter name with a '$' is replaced inside words as well. Parameters are handled
            // in turn on the same text, so an argument put in for the first is still searched for
            // the second: with parameters a and b and arguments b and 5, an a becomes b and then
            // 5.
            replaceall(text, name, value, strchr(name, '$') != nullptr);
        }
        pushline(text);
    }
    return 1;
}

} // namespace

// To be called when a new source line begins. Without it the count would add up over the lines and
// refuse expansions that are not nested at all.
void zu_wex_compiletemplatereset(void) { expansions = 0; }

// Handles a line that starts with the name of a template or a declared function. A template is
// expanded onto the stack; a function becomes one call instruction with its operands filled in.
// Returns 0 after an error.
int zu_wex_compileautofunction(zu_twex *c, char *line, int number)
{
    twexcompilerstate &s = state();
    tstr name;
    const tfields fl(line);
    fl.get(name, 0);
    zu_wex_compilecheckalldefine(c, name);
    // Templates are looked up first, so one with the same name as a function hides that function.
    int t = indexin(s.templatename.get(), name);
    if (t >= 0 && t < s.nbtemplate) return expandtemplate(c, line, number, t);
    int f = zu_wex_compilefindfunction(name, zu_str_getcrccase(name));
    if (f < 0 || f >= s.nbfunction) {
        zu_wex_error("Error: Syntax error", line, number);
        return 0;
    }
    const twexfunction &fn = s.function[f];
    int n = fn.nbparameter, kind = fn.callkind;
    // The operand count must be exactly the declared one; this also covers the separators between
    // them.
    if (fl.check(n) != 0) {
        zu_wex_error("Error: 'autofunction_name', invalid argument", line, number);
        return 0;
    }
    int opcode = kind == 0 ? ZU_WEX_OPCALLFUNCTION : kind == 1 ? ZU_WEX_OPCALLWEXFUNCTION : ZU_WEX_OPCALLCFUNCTION;
    // The leading operands hold the function's name, two for a script call and one otherwise; the
    // arguments follow.
    int first = kind == 1 ? 2 : 1;
    // Taken before the instruction is added, the count is the index the new one will have.
    int index = c->nbinstruction;
    zu_wex_compileaddinstruction(c, "", opcode, 0, number);
    twexinstruction &ins = c->instruction[index];
    int count = n + first;
    // The operands start out as zeros and belong to the instruction. A script call with 3
    // arguments gets 5 of them, and argument 1 goes to slot 1 + 2 - 1 = 2.
    zu_p32set(ins.operand, static_cast<twexoperand *>(zu_mem_clearalloc(count * (int)sizeof(twexoperand))));
    ins.nboperand = count;
    tstr text, copy, message;
    for (int p = 0; p < first; p++) {
        zu_str_copy(text, name);
        zu_wex_compilesetoperand(c, &ins.operand[p], text, index, p);
    }
    // An argument error clears this but does not leave the loop, so the errors of later arguments
    // in the same call are reported too.
    int result = 1;
    for (int k = 1; k <= n; k++) {
        fl.get(text, k);
        zu_str_copy(copy, text);
        // The check works on a copy with the one-name lookup, while the operand itself is set from
        // text after the full substitution. The two must not share a buffer.
        zu_wex_compilecheckdefine(c, copy);
        int code = zu_wex_compilecheckreference(c, copy, 1);
        if (code == -1) {
            snprintf(message, sizeof message, "Error: Argument undefined: %.480s", text);
            zu_wex_error(message, line, number);
            result = 0;
        }
        int want = s.function[f].parameter[k - 1].typeindex;
        // Codes from 4 up stand for declared types, as the type's index plus 4. A parameter of
        // type 2 thus accepts code 6 and refuses 5 or 7. Codes below 4 pass, and so does a
        // parameter whose typeindex is -1.
        if (code >= 4 && want != -1 && code != want + 4) {
            zu_wex_error("Error: Argument type instruction does not match.", line, number);
            result = 0;
        }
        zu_wex_compilecheckalldefine(c, text);
        zu_wex_compilesetoperand(c, &c->instruction[index].operand[k + first - 1], text, index, k + first - 1);
    }
    return result;
}

// Script function bodies and their locals.

namespace {

// A function's locals: the array is kept from one function to the next
// (emptied at its end) with room for the usual few, since a local is three
// names and making the room anew cost more than the function's own lines.
zu_txarray *locals()
{
    // Room for 8 locals is reserved only when the array is created; later functions find the array
    // already there.
    zu_p32<zu_txarray> &x = state().local;
    if (!x) zu_xarray_reserve(cells(x, (int)sizeof(twexlocal)), 8);
    return x.get();
}

// The parameters' names as a function's body reads them, kept between
// functions for their room.
std::vector<std::string> parameternames;

// A new local with empty names and no use: the array leaves the cell as it
// comes, and only the names' first characters are cleared (every reader
// stops at a name's end; a local is three names long).
twexlocal *newlocal(bool front)
{
    // Parameters are put in front and dim locals at the end. The functions that start and end a
    // body rely on this order to match each save with its restore.
    zu_txarray *x = locals();
    void *cell = zu_xarray_insertblockuncleared(x, front ? 0 : zu_xarray_getnbcell(x), 1);
    twexlocal *l = static_cast<twexlocal *>(cell);
    if (l != nullptr) {
        l->name[0] = 0;
        l->replace[0] = 0;
        l->type[0] = 0;
        // The cell arrives with whatever was in it, so the use count has to be set; a leftover
        // count would silence the warning about unused locals.
        l->nbuse = 0;
    }
    return l;
}

// The next local register of kind (0 int, 1 float, 2 long/void) into out;
// false when none is left. Register 127 is the scratch of select and of
// multi-condition tests, so locals stop at 126.
bool takeregister(int kind, char *out)
{
    twexcompilerstate &s = state();
    // A reference, because the increment below must reach the counter kept in the state. The three
    // kinds have separate counters, so an int and a float local can have the same number.
    int32_t &next = kind == 1 ? s.nextfloatregister : kind == 2 ? s.nextvoidregister : s.nextintregister;
    // Refusing before the increment leaves the counter as it was. The last register handed out is
    // 126.
    if (next < ZU_WEX_FIRSTLOCAL || next >= 127) return false;
    zu_wextext(out).add('$').add(kind == 1 ? 'f' : kind == 2 ? 'a' : 'd').add(next++);
    return true;
}

int noregister(const twexkeyword *entry, const char *name, const char *line, int number)
{
    tstr what;
    snprintf(what, sizeof what, "no register left for local %.400s", name);
    return error(entry, what, line, number);
}

void freestack(int32_t &n, zu_p32<int32_t> &p)
{
    // The freeing call wants the address of a plain pointer, so a local one is passed. The stored
    // address must then be cleared by hand, or the next loop would be recorded in a block that is
    // gone.
    void *block = p.get();
    zu_array_freedebug(&n, &block, __FILE__, __LINE__);
    p.address = 0;
}

void freeifstack()
{
    twexcompilerstate &s = state();
    void *block = s.ifstack.get();
    zu_array_freedebug(&s.nbif, &block, __FILE__, __LINE__);
    s.ifstack.address = 0;
}

void freeselectstack()
{
    twexcompilerstate &s = state();
    // This stack is an xarray and not a counted array like the others, so it is freed as one, and
    // only if it exists.
    if (s.selectstack) zu_xarray_free(s.selectstack.get());
    s.selectstack.address = 0;
}

int nbselect()
{
    zu_txarray *x = state().selectstack.get();
    // No array means that no select has been opened yet, which counts as 0.
    return x == nullptr ? 0 : zu_xarray_getnbcell(x);
}

// A local of the function body, by the dim line's kind.
int dimlocal(zu_twex *c, const tfields &fl, int number, const twexkeyword *entry, const char *kind)
{
    const char *line = fl.line;
    twexcompilerstate &s = state();
    tstr name, type, reg, text;
    allfield(c, name, fl, 1);
    definefield(c, type, fl, 2);
    bool string = same(kind, "string");
    // A string local takes a register of the long and void kind, like everything that is neither
    // int nor float.
    int k = same(kind, "int") ? 0 : same(kind, "float") ? 1 : 2;
    // The register is taken before the local is added, so running out leaves no local without one
    // in the list.
    if (!takeregister(k, reg)) return noregister(entry, name, line, number);
    twexlocal *l = newlocal(false);
    zu_str_copy(l->name, name);
    zu_str_copy(l->replace, reg);
    zu_str_copy(l->type, string ? "void" : type);
    // A string local starts one lower because the pushstring line emitted below names it once
    // itself. Without this that line alone could count as a use and hide the warning given at
    // endfunction.
    l->nbuse = string ? -1 : 0;
    zu_wex_compilelocalchanged(name);
    // The register is saved before the body uses it; zu_wex_compileendfunction emits the matching
    // pop.
    zu_wextext(text).add("push ").add(reg);
    if (string) {
        // Decides how many popstring lines endfunction emits, so it must grow once for each
        // pushstring.
        s.nbstringlocal++;
        tstr second;
        zu_wextext(second).add("pushstring ").add(name, 480);
        // Listed in running order, the save of the register first and the string second;
        // zu_wex_directivepush does the reversing.
        const char *lines[] = {text, second};
        zu_wex_directivepush(lines, 2);
    } else {
        pushline(text);
    }
    // Class-type names are bound under the one-name lookup, which can differ from the fully
    // substituted name the local was stored with.
    definefield(c, name, fl, 1);
    if (bindclasstype(name, type)) zu_wex_compilenamechanged(name);
    zu_wex_compiledeclaredbyname();
    return 1;
}

} // namespace

int zu_wex_compilefunction(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    // An index other than -1 means a body is open, and bodies do not nest.
    if (s.functionindex != -1) return error(entry, "can not be used in a function", line, number);
    s.functionflags = 0;
    tstr name;
    const tfields fl(line);
    allfield(c, name, fl, 1);
    int f = zu_wex_compilefindfunction(name, zu_str_getcrccase(name));
    if (f < 0 || f >= s.nbfunction) return error(entry, "function not declared.", line, number);
    int n = s.function[f].nbparameter;
    // One operand for the name and one for each declared parameter; the types are not repeated
    // here.
    if (fl.check(n + 1) != 0) return error(entry, "invalid argument", line, number);
    // The names as the body reads them, before the parameters become locals.
    tstr text, pname, type, reg;
    std::vector<std::string> &names = parameternames;
    // The list grows and does not shrink, so entries from n on can be left from an earlier
    // function. Only the first n belong to this one.
    if ((int)names.size() < n) names.resize((size_t)n);
    for (int k = 0; k < n; k++) {
        allfield(c, pname, fl, k + 2);
        names[(size_t)k].assign(pname);
    }
    // Splits the line kept by the declaration. The type of parameter k is at field 2 * k + 3, so
    // the first is at 3 and the second at 5.
    const tfields declaration(s.function[f].line.get());
    int result = 1;
    // Saves and reads are emitted further down only if each parameter got a register. On failure
    // functionindex stays -1 and the body is not opened.
    for (int k = 0; k < n && result; k++) {
        int kind = zu_wex_getfunctionparamtype(c, name, k);
        definefield(c, pname, fl, k + 2);
        if (!takeregister(kind == 1 ? 1 : kind == 2 ? 2 : 0, reg)) {
            result = noregister(entry, pname, line, number);
            break;
        }
        if (declaration.get(type, 2 * k + 3))
            zu_wex_compilecheckdefine(c, type);
        else
            zu_str_copy(type, "int");
        // Each parameter goes in front of the one before it, so for two parameters the list reads
        // second, first.
        twexlocal *l = newlocal(true);
        zu_str_copy(l->name, pname);
        zu_str_copy(l->replace, reg);
        zu_str_copy(l->type, type);
        // Put in front, it moved the locals before it: all are told.
        zu_wex_compilelocalchanged(nullptr);
        if (bindclasstype(pname, type)) zu_wex_compilenamechanged(pname);
    }
    if (result) {
        // One placeholder named "0" for each argument goes in front of the parameters. With 2
        // parameters the list is 0, 0, second, first. The placeholders stand for the arguments on
        // the stack, and endfunction emits a "pop 0" for each of them.
        for (int k = 0; k < n; k++) {
            twexlocal *l = newlocal(true);
            zu_str_copy(l->name, "0");
            zu_str_copy(l->replace, "0");
            zu_str_copy(l->type, "int");
        }
        zu_wex_compilelocalchanged(nullptr);
        // Set last, once the locals are complete: from here on dim lines make locals and
        // endfunction is accepted.
        s.functionindex = f;
        zu_wex_compiledeclaredbyname();
        const zu_twexlocalview all(locals());
        // Pushed last line first: the label, the saves, the reads.
        for (int k = 0; k < n; k++) {
            // The offsets count down from 2n - 1: with 2 parameters the first is read at 3 and the
            // second at 2. The n saves run before these reads and are part of the offset, so
            // changing the number of saves means changing this number.
            zu_wextext(text).add("get ").add(names[(size_t)k].c_str(), 480).add(',').add(2 * n - 1 - k);
            pushline(text);
        }
        for (int k = 0; k < n; k++) {
            // Index 2n - 1 - k is parameter k itself, past the n placeholders and counted from the
            // back because of the insertions in front.
            const twexlocal *l = all.at(n + n - 1 - k);
            zu_wextext(text).add("push ").add(l->replace);
            pushline(text);
        }
        // Pushed last and therefore compiled first, so a call to the name runs the saves before
        // anything else.
        zu_wextext(text).add("label ").add(name, 490);
        pushline(text);
    }
    return result;
}

int zu_wex_compileendfunction(zu_twex *, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 0) != 0) return error(entry, "invalid argument.", line, number);
    if (s.functionindex == -1) return error(entry, "with no starting 'function'.", line, number);
    // Blocks still open are looked for kind by kind. The first kind found has its stack emptied,
    // so that it does not count against later code, and ends the check with an error; the body
    // itself stays open.
    if (s.nbif > 0) {
        freeifstack();
        return error(entry, "'if' used without 'endif'", line, number);
    }
    if (s.nbfor > 0) {
        freestack(s.nbfor, s.forstack);
        return error(entry, "'for' used without 'next'.", line, number);
    }
    if (s.nbwhile > 0) {
        freestack(s.nbwhile, s.whilestack);
        return error(entry, "'while' used without 'wend'.", line, number);
    }
    if (s.nbdo > 0) {
        freestack(s.nbdo, s.dostack);
        return error(entry, "'do' used without 'loopwhile'.", line, number);
    }
    if (nbselect() > 0) {
        freeselectstack();
        return error(entry, "'select' used without 'endselect'.", line, number);
    }
    zu_txarray *list = locals();
    int n = zu_xarray_getnbcell(list);
    const zu_twexlocalview all(list);
    tstr text;
    for (int i = 0; i < n; i++) {
        const twexlocal *l = all.at(i);
        // Placeholders are not the script's own names, and a count of 1 or more shows a use. The
        // message is a warning, so the function is still finished.
        if (strcmp(l->name, "0") == 0 || l->nbuse >= 1) continue;
        snprintf(text, sizeof text, "Warning: 'endfunction', local variable not used: %.400s.", l->name);
        zu_wex_error(text, line, number);
    }
    // Pushed last line first: ret, the pops, the string pops, the label.
    pushline("ret");
    // The pops are pushed from the front of the list, so they run from its back. For two
    // parameters p and q and a local x the list 0, 0, q, p, x runs as x, p, q, 0, 0, the reverse
    // of the saves, and then comes ret.
    for (int i = 0; i < n; i++) {
        const twexlocal *l = all.at(i);
        zu_wextext(text).add("pop ").add(l->replace);
        pushline(text);
    }
    // Pushed after the register pops, so these run before them, while the string registers still
    // have their values.
    for (int i = 0; i < s.nbstringlocal; i++)
        pushline("popstring");
    const char *name = zu_wex_compilefunctionname(s.functionindex);
    // This label opens the clean-up code, which gives a jump to the name followed by "@end" the
    // same pops and ret as falling through.
    zu_wextext(text).add("label ").add(name != nullptr ? name : "", 480).add("@end");
    pushline(text);
    // The array refills every cell it lets go: a cell at a time from the
    // end, each fill is short, where one fill of all of them took a byte
    // loop as long as the locals.
    if (zu_xarray_gettype(list) == zu_xarray_typefastarray)
        for (int i = n; i > 0; i--)
            zu_xarray_deletecellend(list);
    else
        zu_xarray_deleteall(list);
    // The locals went: the answers about their names are found again.
    zu_wex_compilelocalchanged(nullptr);
    // The registers were given back by the pops, so the next function can count from the first
    // again.
    s.nextintregister = s.nextfloatregister = s.nextvoidregister = ZU_WEX_FIRSTLOCAL;
    s.nbstringlocal = 0;
    // Closes the body: dim lines make globals again and a new function may start.
    s.functionindex = -1;
    s.functionflags = 0;
    zu_wex_compiledeclaredbyname();
    return 1;
}

// Variables, members and enumeration offsets.

namespace {

// Adds a member to the type that is open. Its place is the type's size so far, which then grows by
// the member's own size. Names of members from the different types share one table.
int dimmember(zu_twex *c, const tfields &fl, int number, const twexkeyword *entry)
{
    const char *line = fl.line;
    twexcompilerstate &s = state();
    tstr name, type, text;
    fl.get(name, 1);
    if (!zu_wex_directivenewname(c, name)) return error(entry, "name error.", line, number);
    int t = s.typeindex;
    twextype *tp = typecell(t);
    if (tp == nullptr) return error(entry, "name error.", line, number);
    zu_txarray *members = cells(tp->member, (int)sizeof(twexmember));
    // Read before the insertion, this is the member's position within its type.
    int index = zu_xarray_getnbcell(members);
    twexmember *m = static_cast<twexmember *>(zu_xarray_insertcellend(members));
    memset(m, 0, sizeof *m);
    zu_tstringarray *names = texttable(s.membername);
    m->nameindex = zu_stringarray_insertstring(names, name);
    // The user value leads from the name to the type and the user id to the position within it.
    // Together they find the member's record from its name alone.
    zu_stringarray_setuservalue(names, m->nameindex, t);
    zu_stringarray_setuserid(names, m->nameindex, index);
    definefield(c, type, fl, 2);
    // The codes match the kinds the disassembler prints, and the sizes are in bytes. A string
    // member has its 512 bytes inside the record, where long and void take 8.
    static const struct {
        const char *type;
        int code, size;
    } table[] = {{"int", 1, 4},    {"float", 2, 4},  {"long", 3, 8},    {"void", 3, 8},     {"string", 3, 512},
                 {"int8", 4, 1},   {"uint8", 5, 1},  {"int16", 6, 2},   {"uint16", 7, 2},   {"int32", 8, 4},
                 {"uint32", 9, 4}, {"int64", 10, 8}, {"uint64", 11, 8}, {"float32", 12, 4}, {"float64", 13, 8}};
    int code = -1, size = 0;
    for (const auto &e : table)
        if (same(type, e.type)) {
            code = e.code;
            size = e.size;
        }
    int d = typeindexof(type);
    // The fixed names win over a declared type of the same name. A member of a declared type takes
    // 8 bytes whatever that type's own size, and its code is 14 plus the type's index, so type 2
    // gives 16.
    if (code < 0 && d >= 0) {
        code = 14 + d;
        size = 8;
    }
    if (code < 0) {
        // A size in bytes; one that would overflow the record is refused.
        int n = isdigitchar(type[0]) ? zu_str_dectoint(type) : -1;
        // Keeps the type's total at or below half of INT_MAX, so the addition below cannot
        // overflow. Text that does not begin with a digit arrives as -1 and is refused by the same
        // test.
        if (n < 0 || n > INT_MAX / 2 - tp->size)
            return error(entry, "invalid argument 2, must be a valid type.", line, number);
        size = n;
        // The code follows the width that fits: 0 or 1 byte gives 5 (uint8), 2 or 3 give 7
        // (uint16), 4 and more give 1 (int). A member of 64 bytes keeps size 64 with code 1.
        code = n < 2 ? 5 : n < 4 ? 7 : 1;
    }
    m->type = code;
    m->size = size;
    // No padding is added between members. An int, an int8 and another int lie at 0, 4 and 5, and
    // the type's size becomes 9.
    m->offset = tp->size;
    tp->size += size;
    tstr bound;
    definefield(c, bound, fl, 1);
    bindclasstype(bound, type);
    // The member's size can then be written in scripts as sizeof::name, as an ordinary define.
    snprintf(text, sizeof text, "sizeof::%.480s", name);
    char value[16];
    snprintf(value, sizeof value, "%d", size);
    adddefine(text, value);
    return 1;
}

// Inside an enumeration dim gives its name the running value and then moves that value on by its
// second operand. Starting at 10, "dim a,4" and "dim b,1" define a as 10 and b as 14 and leave 15
// for the next.
int dimenum(zu_twex *c, const tfields &fl, int number, const twexkeyword *entry)
{
    const char *line = fl.line;
    twexcompilerstate &s = state();
    tstr name, size;
    fl.get(name, 1);
    if (!zu_wex_directivenewname(c, name)) return error(entry, "name error", line, number);
    if (isdefine(name)) {
        zu_wex_error("Error: 'dim' name allready defined", line, number);
        return 0;
    }
    char value[16];
    snprintf(value, sizeof value, "%d", s.enumvalue);
    adddefine(name, value);
    allfield(c, size, fl, 2);
    // Looks at the first character after substitution, so a negative step is refused while a
    // define that holds a number is accepted.
    if (!isdigitchar(size[0])) return error(entry, "invalid argument 2, must be a valid type.", line, number);
    // Added as unsigned numbers, because signed overflow is undefined in C++; a total past the int
    // range wraps round instead.
    s.enumvalue = (int32_t)((uint32_t)s.enumvalue + (uint32_t)zu_str_dectoint(size));
    return 1;
}

// Makes a variable that belongs to the class and outlives its functions. A string becomes a buffer
// in the class's string data; the other kinds become entries in the container's variable list,
// under a name that starts with the class's.
int dimglobal(zu_twex *c, const tfields &fl, int number, const twexkeyword *entry, const char *kind)
{
    const char *line = fl.line;
    tstr name, full, copy, type;
    if (same(kind, "string")) {
        fl.get(name, 1);
        if (!zu_wex_directivenewname(c, name)) return error(entry, "name error.", line, number);
        // A 512-byte buffer of zeros in the class's string data.
        zu_wex_addstringtable(c, name, "");
        // Must follow the table entry directly: the buffer is whatever comes after the entry's
        // start, so nothing else may be added to the string data in between.
        memset(zu_array_insertp32(c->sizedatastring, c->datastring, c->sizedatastring, ZU_STRSIZE - 1), 0, ZU_STRSIZE - 1);
        return 1;
    }
    definefield(c, name, fl, 1);
    // Two parts of up to 250 characters and the "::" make 502, which fits a text buffer. The
    // class's name in front lets two classes have a variable of the same name.
    snprintf(full, sizeof full, "%.250s::%.250s", c->name, name);
    zu_str_copy(copy, full);
    zu_wex_compilecheckdefine(c, copy);
    bool fresh = zu_wex_compilecheckreference(c, copy, 0) == -1;
    zu_str_copy(copy, full);
    zu_wex_compilecheckalldefine(c, copy);
    // The qualified name has to be unknown and must also come through the full substitution
    // unchanged. Both checks run on copies, since each rewrites the text it is given.
    if (!fresh || !same(copy, full)) return error(entry, "name error.", line, number);
    allfield(c, name, fl, 1);
    snprintf(full, sizeof full, "%.250s::%.250s", c->name, name);
    int v = same(kind, "int")     ? zu_wex_compileaddint(full)
            : same(kind, "float") ? zu_wex_compileaddfloat(full)
                                  : zu_wex_compileaddlong(full);
    definefield(c, type, fl, 2);
    int t = typeindexof(type);
    // A variable of a declared type is marked with the type's index plus 3, so type 2 gives 5, as
    // zu_wex_compileconst does for constants.
    if (t >= 0 && v >= 0 && v < ptr_twexcontainer.nbvariable) ptr_twexcontainer.variable[v].type = t + 3;
    *zu_array_insertp32(c->nbvariable, c->variable, c->nbvariable) = v;
    definefield(c, name, fl, 1);
    bindclasstype(name, type);
    return 1;
}

} // namespace

// One keyword with four meanings, chosen by what is open. An enumeration is tested first, then a
// type, then a function body; with none of them the variable belongs to the class.
int zu_wex_compiledim(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    const tfields fl(line);
    if (fl.check(2) != 0) return error(entry, "invalid argument.", line, number);
    // Bit 0 of the flags closes the time for dims. A local adds a push when it is declared, so it
    // must come before the code of the body.
    if (s.functionindex != -1 && (s.functionflags & 1) != 0)
        return error(entry, "must be used at the begining of a function.", line, number);
    if (s.enumopen) return dimenum(c, fl, number, entry);
    if (s.typeindex != -1) return dimmember(c, fl, number, entry);
    tstr kind;
    allfield(c, kind, fl, 2);
    // Checked after the enumeration and type cases, because there the second operand may be a
    // number or a declared type.
    if (!same(kind, "int") && !same(kind, "float") && !same(kind, "long") && !same(kind, "void") &&
        !same(kind, "string"))
        return error(entry, "invalid argument 2, must be a valid type.", line, number);
    if (s.functionindex != -1) return dimlocal(c, fl, number, entry, kind);
    return dimglobal(c, fl, number, entry, kind);
}

// Defines, constants and enumerations.

int zu_wex_compiledefine(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    if (zu_wex_compilecheckinstruction(line, 2) != 0) return error(entry, "invalid argument", line, number);
    tstr name, value;
    field(name, line, 1);
    if (!zu_wex_directivenewname(c, name)) return error(entry, "define_name error", line, number);
    if (isdefine(name)) return error(entry, "define_name allready defined", line, number);
    // Substituted now and stored as the result, so a define used in this value can be changed or
    // removed later without effect on it.
    allfield(c, value, line, 2);
    adddefine(name, value);
    return 1;
}

int zu_wex_compileundefine(zu_twex *, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 1) != 0) return error(entry, "invalid argument", line, number);
    tstr name;
    // The name is read as written. Substitution would turn it into its own value, and the define
    // could not be found.
    field(name, line, 1);
    int i = zu_stringarray_getstringindex(s.definename.get(), name);
    zu_txarray *values = s.definevalue.get();
    if (i < 0 || values == nullptr || i >= zu_xarray_getnbcell(values))
        return error(entry, "define_name not defined", line, number);
    // The name and its value are deleted at the same index; leaving one would give the later
    // defines the values of their neighbours.
    zu_stringarray_deletestring(s.definename.get(), i);
    zu_xarray_deletecell(values, i);
    zu_wex_compilenameremoved();
    return 1;
}

int zu_wex_compileconst(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 2) != 0) return error(entry, "invalid argument", line, number);
    tstr name, written, type;
    // Two forms of the name are needed: the substituted one for the table of constants and the
    // written one to see whether it is already a define.
    allfield(c, name, line, 1);
    field(written, line, 1);
    zu_tstringarray *constants = texttable(s.constantname);
    if (zu_stringarray_getstringindex(constants, name) >= 0) return error(entry, "const_name error", line, number);
    if (isdefine(written)) return error(entry, "const_name allready defined", line, number);
    int k = zu_stringarray_insertstring(constants, name);
    // The user value is the constant's kind. It starts at 0, int, which is also what stays when
    // the type turns out to be invalid.
    zu_stringarray_setuservalue(constants, k, 0);
    definefield(c, type, line, 2);
    zu_wex_compilechecklocal(c, type);
    int kind = -1, t = typeindexof(type);
    if (same(type, "const") || same(type, "int"))
        kind = 0;
    else if (same(type, "float"))
        kind = 1;
    else if (same(type, "long") || same(type, "void") || same(type, "string"))
        kind = 2;
    else if (t >= 0) {
        // Declared types follow the three fixed kinds 0, 1 and 2, so type 0 becomes kind 3.
        kind = t + 3;
        definefield(c, written, line, 1);
        bindclasstype(written, type);
    }
    if (kind < 0) {
        // The constant stays, as an int; the line still compiles.
        error(entry, "const_type invalid", line, number);
        return 1;
    }
    zu_stringarray_setuservalue(constants, k, kind);
    return 1;
}

int zu_wex_compileenum(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 1) != 0) return error(entry, "invalid argument", line, number);
    if (s.enumopen) return error(entry, "can not be used in an 'enum'", line, number);
    tstr value;
    allfield(c, value, line, 1);
    // The running value that each dim reads and moves on until endenum. An operand that was a
    // define is resolved first.
    s.enumvalue = zu_str_dectoint(value);
    s.enumopen = 1;
    return 1;
}

int zu_wex_compileendenum(zu_twex *, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 0) != 0) return error(entry, "invalid argument", line, number);
    if (!s.enumopen) return error(entry, "used without 'enum'", line, number);
    // Only the flag is cleared; the value may stay because the next enum sets its own.
    s.enumopen = 0;
    return 1;
}

// Data tables.

namespace {

// Shared by the two directives that start a table. It fills in the name and returns 1, or reports
// the error itself and returns 0, so the caller only has to stop.
int tablename(zu_twex *c, const char *line, int number, const twexkeyword *entry, const char *what, char *name)
{
    if (zu_wex_compilecheckinstruction(line, 1) != 0) return error(entry, "invalid argument", line, number);
    field(name, line, 1);
    if (!zu_wex_directivenewname(c, name)) return error(entry, what, line, number);
    return 1;
}

void appendelement(zu_twex *c, uint32_t value)
{
    // An element is two 32-bit words, so 8 bytes are added for each one. Element 3 uses words 6
    // and 7, that is bytes 24 to 31.
    uint32_t *data = static_cast<uint32_t *>(zu_mem_realloc(c->data.get(), (c->nbdata + 1) * 8));
    data[2 * c->nbdata] = value;
    // The upper word is zero and not a sign extension: -1 is stored as 0xFFFFFFFF followed by 0.
    data[2 * c->nbdata + 1] = 0;
    // The block may have moved when it grew, so its address must be stored again before the
    // class's data is read.
    zu_p32set(c->data, data);
    c->nbdata++;
}

// dataint and its twins: every value, then the separators.
int dataelements(zu_twex *c, const char *line, int number, const twexkeyword *entry, int kind)
{
    tstr value;
    int count = 0;
    // Stops at the first absent field. The number of values read is then used below to check the
    // line as a whole.
    for (int i = 1; i <= 511 && field(value, line, i); i++, count++) {
        zu_wex_compilecheckalldefine(c, value);
        uint32_t word;
        if (kind == 0) {
            word = (uint32_t)zu_str_dectoint(value);
        } else if (kind == 1) {
            float f = zu_str_dectofloat(value);
            // The float is stored as its bit pattern, not converted to a whole number.
            memcpy(&word, &f, 4);
        } else {
            // Keeps the low 32 bits, for a long and also for a byte, which is cut further below.
            word = (uint32_t)zu_str_dectolong(value);
        }
        // Only the low 8 bits remain: 300 is stored as 44. Bytes go to their own block and not to
        // the 8-byte elements.
        if (kind == 3) {
            // One byte each.
            uint8_t b = (uint8_t)word;
            *zu_array_insertp32(c->sizedatabyte, c->databyte, c->sizedatabyte) = b;
        } else {
            appendelement(c, word);
        }
    }
    // The check comes after the reading because the count is not known before. Values read from a
    // line that fails here are already in the table.
    if (zu_wex_compilecheckinstruction(line, count) != 0) return error(entry, "invalid argument", line, number);
    return 1;
}

} // namespace

int zu_wex_compileconststring(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    if (zu_wex_compilecheckinstruction(line, 2) != 0) return error(entry, "invalid argument", line, number);
    tstr name, text;
    field(name, line, 1);
    if (!zu_wex_directivenewname(c, name)) return error(entry, "string_name error", line, number);
    allfield(c, text, line, 2);
    zu_wex_addstringtable(c, name, text);
    return 1;
}

int zu_wex_compilelabeldata(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    tstr name;
    if (!tablename(c, line, number, entry, "data_name error", name)) return 0;
    // Starts the table empty. The data lines that follow carry no name of their own and are
    // appended at the end, so they belong to it by their order in the source.
    zu_wex_adddatatable(c, name, nullptr, 0);
    return 1;
}

int zu_wex_compiledataint(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    return dataelements(c, line, number, entry, 0);
}

int zu_wex_compiledatafloat(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    return dataelements(c, line, number, entry, 1);
}

int zu_wex_compiledatalong(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    return dataelements(c, line, number, entry, 2);
}

// Void values are stored just like long ones, with the same kind.
int zu_wex_compiledatavoid(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    return dataelements(c, line, number, entry, 2);
}

int zu_wex_compilelabeldatabyte(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    tstr name;
    if (!tablename(c, line, number, entry, "data_name error", name)) return 0;
    // The byte tables have their own block, so databyte and datastring lines belong after this
    // directive and the 8-byte values after labeldata.
    zu_wex_addbytetable(c, name, nullptr, 0);
    return 1;
}

int zu_wex_compiledatabyte(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    return dataelements(c, line, number, entry, 3);
}

int zu_wex_compiledatastring(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    if (zu_wex_compilecheckinstruction(line, 1) != 0) return error(entry, "invalid argument", line, number);
    tstr text;
    allfield(c, text, line, 1);
    // Drops the 8 characters of the "string::" mark, so just the text itself is stored.
    const char *from = startscase(text, "string::") ? text + 8 : text;
    uint8_t *block = zu_array_insertp32(c->sizedatabyte, c->databyte, c->sizedatabyte, ZU_STRSIZE);
    // The block has a fixed size whatever the text, and the zeros fill what the copy leaves. Entry
    // n of a run of such strings is thus found at n times ZU_STRSIZE.
    memset(block, 0, ZU_STRSIZE);
    zu_str_copy(reinterpret_cast<char *>(block), from);
    return 1;
}

int zu_wex_compilestringblock(zu_twex *, char *line, int number, const twexkeyword *entry)
{
    // Does no work of its own: a line that arrives here by dispatch is reported as an internal
    // error.
    return error(entry, "internal error", line, number);
}

int zu_wex_compileendstringblock(zu_twex *, char *line, int number, const twexkeyword *entry)
{
    return error(entry, "internal error", line, number);
}

// Groups and line numbers.

int zu_wex_compilegroup(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    if (zu_wex_compilecheckinstruction(line, 1) != 0) return error(entry, "invalid argument", line, number);
    tstr name;
    allfield(c, name, line, 1);
    // Groups nest, and the innermost open one is the last cell of this array.
    char *cell = static_cast<char *>(zu_xarray_insertcellend(cells(state().groupstack, ZU_STRSIZE)));
    zu_str_copy(cell, name);
    return 1;
}

int zu_wex_compileendgroup(zu_twex *, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 0) != 0) return error(entry, "invalid argument", line, number);
    zu_txarray *groups = s.groupstack.get();
    if (groups == nullptr || zu_xarray_getnbcell(groups) == 0) return error(entry, "without 'group'", line, number);
    zu_xarray_deletecellend(groups);
    if (zu_xarray_getnbcell(groups) == 0) {
        // Freed with its last group, so a missing array also means that no group is open; the test
        // above accepts both forms. The address is cleared so that the next group makes a new
        // array.
        zu_xarray_free(groups);
        s.groupstack.address = 0;
    }
    return 1;
}

int zu_wex_compileresetlinecounter(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    if (zu_wex_compilecheckinstruction(line, 1) != 0) return error(entry, "invalid argument", line, number);
    tstr value;
    allfield(c, value, line, 1);
    // Changes the number that messages give for the lines that follow; absolutelinecounter is left
    // as it is.
    state().linecounter = zu_str_dectoint(value);
    return 1;
}

// Types and members.

int zu_wex_compiletypedef(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 1) != 0) return error(entry, "invalid argument", line, number);
    if (s.typeindex != -1) return error(entry, "can not be used in an other 'type'.", line, number);
    tstr name, size;
    field(name, line, 1);
    if (!zu_wex_directivenewname(c, name)) return error(entry, "type_name error", line, number);
    twextype *t = static_cast<twextype *>(zu_xarray_insertcellend(cells(s.types, (int)sizeof(twextype))));
    // A type made by typedef has no members and counts as 8 bytes, the same size endtype gives to
    // an empty type.
    t->size = 8;
    zu_p32set(t->member, zu_xarray_newarray((int)sizeof(twexmember)));
    zu_stringarray_insertstring(texttable(s.typesname), name);
    snprintf(size, sizeof size, "sizeof::%.480s", name);
    // The sizeof name goes into a table of its own at the type's index, and not into the defines,
    // whose value is fixed when it is added.
    zu_stringarray_insertstring(texttable(s.typesizename), size);
    return 1;
}

int zu_wex_compiletype(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 2) != 0) return error(entry, "invalid argument", line, number);
    if (s.typeindex != -1) return error(entry, "can not be used in an other 'type'.", line, number);
    tstr name, text, parent;
    field(name, line, 1);
    if (!zu_wex_directivenewname(c, name)) return error(entry, "type_name error", line, number);
    zu_txarray *types = cells(s.types, (int)sizeof(twextype));
    // The new cell, the type's name and its sizeof name must all get this index, so the three
    // insertions belong together.
    int index = zu_xarray_getnbcell(types);
    twextype *t = static_cast<twextype *>(zu_xarray_insertcellend(types));
    t->size = 0;
    zu_p32set(t->member, zu_xarray_newarray((int)sizeof(twexmember)));
    zu_stringarray_insertstring(texttable(s.typesname), name);
    snprintf(text, sizeof text, "sizeof::%.480s", name);
    zu_stringarray_insertstring(texttable(s.typesizename), text);
    // The type is open from here, before the parent is looked at. After an unknown parent the dim
    // lines that follow still go to this type, and endtype closes it.
    s.typeindex = index;
    definefield(c, parent, line, 2);
    if (same(parent, "nothing")) return 1;
    int p = typeindexof(parent);
    if (p < 0) return error(entry, "inherited_name error", line, number);
    int psize = typecell(p)->size;
    t = typecell(index);
    // The parent's fields are taken over as one member at offset 0, with the parent's whole size.
    // After a parent of 12 bytes the first own member lies at 12, and an int there makes the size
    // 16.
    twexmember *m = static_cast<twexmember *>(zu_xarray_insertcellend(t->member.get()));
    snprintf(text, sizeof text, "%.480s_@parent", name);
    zu_tstringarray *names = texttable(s.membername);
    m->nameindex = zu_stringarray_insertstring(names, text);
    zu_stringarray_setuservalue(names, m->nameindex, index);
    // Position 0, because the parent is added before any dim line can add a member.
    zu_stringarray_setuserid(names, m->nameindex, 0);
    m->type = 3;
    m->size = psize;
    m->offset = 0;
    t->size = psize;
    tstr define;
    snprintf(define, sizeof define, "sizeof::%.480s", text);
    char value[16];
    snprintf(value, sizeof value, "%d", psize);
    adddefine(define, value);
    return 1;
}

int zu_wex_compileendtype(zu_twex *, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 0) != 0) return error(entry, "invalid argument", line, number);
    twextype *t = s.typeindex != -1 ? typecell(s.typeindex) : nullptr;
    if (t == nullptr) return error(entry, "used without 'type'.", line, number);
    // A type without members would have size 0; it gets 8 bytes instead, so sizeof is not zero.
    if (t->size == 0) t->size = 8;
    s.typeindex = -1;
    return 1;
}

// Templates.

namespace {

// Appends a copy of the line, cut to the size of a text buffer. The template keeps it, because the
// caller reuses its own buffer for each line it reads.
void templateline(twextemplate &t, const char *text)
{
    size_t n = strnlen(text, ZU_STRSIZE - 1);
    char *copy = static_cast<char *>(zu_mem_alloc((int)n + 1));
    memcpy(copy, text, n);
    copy[n] = 0;
    zu_p32set(*zu_array_insertp32(t.nbline, t.line, t.nbline), copy);
}

} // namespace

// Stores a template without compiling it: reads lines up to the matching endtemplate and keeps
// them as they are. The work is done at a call, by expandtemplate. Without that end the template
// stays in the table with the lines read so far and an error is reported.
int zu_wex_compiletemplate(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    int operands = zu_wex_compilegetnbparaminstruction(line);
    // The name and at least one more operand are needed; a template without parameters has to say
    // "nothing".
    if (operands < 2) return error(entry, "invalid argument", line, number);
    tstr name, written, first, text;
    allfield(c, name, line, 1);
    field(written, line, 1);
    int index = s.nbtemplate;
    twextemplate *t = zu_array_insertp32(s.nbtemplate, s.templates, index);
    memset(t, 0, sizeof *t);
    size_t n = strnlen(line, ZU_STRSIZE - 1);
    char *header = static_cast<char *>(zu_mem_alloc((int)n + 1));
    memcpy(header, line, n);
    header[n] = 0;
    // The header line is kept whole because expandtemplate reads the parameters' names from it at
    // each call.
    zu_p32set(t->header, header);
    definefield(c, first, line, 2);
    // The first operand is the template's name: "template t,a,b" has 3 operands and so 2
    // parameters.
    t->nbparameter = same(first, "nothing") ? 0 : operands - 1;
    zu_stringarray_insertstring(texttable(s.templatename), name);
    snprintf(text, sizeof text, "template %.480s", written);
    templateline(s.templates[index], text);
    tstr body, keyword;
    // Depth of templates within templates. An inner template raises it to 2 and its end brings it
    // back to 1; the next endtemplate is the one that closes this template.
    int level = 1;
    for (;;) {
        int r = zu_wex_compilereadvirtualline(s.document.get(), body, &s.documentindex);
        if (r < 0) return error(entry, "'endtemplate' instruction missing", line, s.linecounter);
        // Only an answer of 0 moves the line counters and keeps the source. Counting the other
        // lines as well would shift the numbers in later messages.
        if (r == 0) {
            zu_wex_compilekeepsource(body);
            s.linecounter++;
            s.absolutelinecounter++;
        }
        if (!field(keyword, body, 0)) keyword[0] = 0;
        // The keyword is substituted before the comparison, so a define that stands for
        // endtemplate also ends the body.
        zu_wex_compilecheckalldefine(c, keyword);
        if (same(keyword, "template")) {
            level++;
        } else if (same(keyword, "endtemplate")) {
            if (zu_wex_compilecheckinstruction(body, 0) != 0) {
                zu_wex_error("Error: 'endtemplate', invalid argument", body, s.linecounter);
                return 0;
            }
            // Returns before the line is stored, so a template's own end is not part of its body,
            // while the ends of inner templates are.
            if (level == 1) return 1;
            level--;
        }
        templateline(s.templates[index], body);
    }
}

int zu_wex_compileendtemplate(zu_twex *, char *line, int number, const twexkeyword *entry)
{
    // zu_wex_compiletemplate reads its own endtemplate, so one that is dispatched has no template
    // before it.
    return error(entry, "'template' instruction missing", line, number);
}

// Classes and class types.

int zu_wex_compileclass(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    if (zu_wex_compilecheckinstruction(line, 1) != 0) return error(entry, "invalid argument", line, number);
    tstr written, name, text;
    field(written, line, 1);
    // Looks among the loaded classes with the name as written, before any define is applied.
    if (zu_wex_getnamedclass(written) != nullptr)
        return error(entry, "an other class with same name allready in memory.", line, number);
    allfield(c, name, line, 1);
    if (same(name, c->name)) return error(entry, "class allready defined.", line, number);
    zu_str_copy(c->name, name);
    // The class's self name becomes a define for "this". It is pushed as a source line, so it goes
    // through the same checks as a define written by hand.
    snprintf(text, sizeof text, "define %.480s::self,this", name);
    pushline(text);
    return 1;
}

int zu_wex_compileclasstype(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 2) != 0) return error(entry, "invalid argument", line, number);
    tstr prefix, type;
    definefield(c, prefix, line, 1);
    definefield(c, type, line, 2);
    // Prefix and type name are inserted together, so both get the same index. That index is what a
    // bound name stores, in bindclasstype and in zu_wex_compileuseclass.
    zu_stringarray_insertstring(texttable(s.classtypeprefix), prefix);
    zu_stringarray_insertstring(texttable(s.classtypetypename), type);
    return 1;
}

int zu_wex_compileuseclass(zu_twex *c, char *line, int number, const twexkeyword *entry)
{
    twexcompilerstate &s = state();
    if (zu_wex_compilecheckinstruction(line, 2) != 0) return error(entry, "invalid argument", line, number);
    tstr name, prefix;
    definefield(c, prefix, line, 2);
    // Searched by prefix, where bindclasstype searches the same pairs by type name.
    int pair = zu_stringarray_getstringindex(s.classtypeprefix.get(), prefix);
    if (pair < 0) return error(entry, "classtype not found", line, number);
    definefield(c, name, line, 1);
    zu_tstringarray *names = texttable(s.classtypename);
    int k = zu_stringarray_getstringindex(names, name);
    // A name already bound is given the new pair in place of the old one, so useclass can be
    // repeated for the same name.
    if (k < 0) k = zu_stringarray_insertstring(names, name);
    zu_stringarray_setuservalue(names, k, pair);
    return 1;
}

// Conditional compilation and includes: the driver and the source reader
// take these lines before dispatch.

#define ZU_WEX_DRIVERONLY(keyword)                                                                                     \
    int zu_wex_compile##keyword(zu_twex *, char *line, int number, const twexkeyword *entry)                           \
    {                                                                                                                  \
        return error(entry, "internal error", line, number);                                                           \
    }

// Each of these defines a handler that does nothing but report an internal error, since a
// conditional line should have been taken before it gets here.
ZU_WEX_DRIVERONLY(ifdef)
ZU_WEX_DRIVERONLY(ifndef)
ZU_WEX_DRIVERONLY(elsedef)
ZU_WEX_DRIVERONLY(enddef)

int zu_wex_compileinclude(zu_twex *, char *line, int number, const twexkeyword *entry)
{
    // Only the number of operands is checked here; the line adds nothing to the class or to the
    // compiler's state.
    if (zu_wex_compilecheckinstruction(line, 1) != 0) return error(entry, "invalid argument", line, number);
    return 1;
}

int zu_wex_compileimport(zu_twex *, char *line, int number, const twexkeyword *entry)
{
    if (zu_wex_compilecheckinstruction(line, 1) != 0) return error(entry, "invalid argument", line, number);
    return 1;
}
