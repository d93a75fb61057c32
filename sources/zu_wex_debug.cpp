// Velkoran Zu script machine seen from outside: class queries, debugger
// stops, the executed-instruction counter, the state dump and the
// disassembler.
#include "zu_wex.h"

#include "zu_file.h"
#include "zu_str.h"
#include "zu_stringarray.h"
#include "zu_winbox.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Appends to a 512-byte text, cut at 511 characters.
void append(char *text, const char *more)
{
    // Both lengths are measured against 511, so the terminator lands at index 511 at the latest.
    // With 500 characters in place and 20 to add, m becomes 11 and the rest is dropped; a full
    // text takes nothing more. The destination must therefore be a 512-byte buffer that already
    // holds a terminated string.
    size_t n = strnlen(text, 511);
    size_t m = strnlen(more, 511 - n);
    memcpy(text + n, more, m);
    text[n + m] = 0;
}

void appendint(char *text, int value)
{
    // Sixteen bytes are enough: the longest int, -2147483648, takes 11 characters and a
    // terminator.
    char number[16];
    zu_str_inttodec(number, value);
    append(text, number);
}

void appendhex(char *text, uint32_t value)
{
    char number[16];
    zu_str_longtohex(number, (int32_t)value);
    append(text, number);
}

void appendfloat(char *text, float value)
{
    // A full text buffer here, where the integers use 16 bytes, because a large float written in
    // decimal can have 39 digits before its point.
    tstr number;
    zu_str_floattodec(number, value);
    append(text, number);
}

// Blanks up to a length.
void pad(char *text, size_t length)
{
    // A text already at or past the wanted length keeps its length, so a long label or keyword
    // pushes what follows to the right instead of being cut.
    size_t n = strlen(text);
    while (n < length && n < 511)
        text[n++] = ' ';
    // The blanks overwrote the old terminator, so a new one is needed even when the loop stopped
    // at 511.
    text[n] = 0;
}

// Finds the first link group that holds this very class, compared by address and not by name. Null
// means no class was given or the class is in no group. The result points into the container's own
// array, so it is for immediate use.
const twexlink *groupof(const zu_twex *c)
{
    twexcontainer &w = ptr_twexcontainer;
    // Without this test a null argument could match an empty slot in a group and come back as
    // linked.
    if (c == nullptr) return nullptr;
    for (int g = 0; g < w.nblink; g++)
        for (int i = 0; i < w.link[g].nbclass; i++)
            if (w.link[g].wexclass[i].get() == c) return &w.link[g];
    return nullptr;
}

// The opcode id is the index into the keyword table, so it is checked against both ends first. An
// id outside the table gives an empty string, which the callers can append as it is.
const char *keywordof(const twexinstruction &ins)
{
    return ins.id >= 0 && ins.id < ZU_WEX_NBOPCODE ? ptr_twexcompiler[ins.id].text : "";
}

// An operand keeps an index into its class's text table, not the text itself, so the class and the
// operand must belong together. A missing entry becomes "", since the callers hand the result
// straight to append and strncasecmp.
const char *textof(const zu_twex *c, const twexoperand &op)
{
    const char *text = zu_stringarray_getstring(c->operandtext.get(), op.text);
    return text == nullptr ? "" : text;
}

// ".", the offset and the kind's name.
void appendaccess(char *text, const twexoperand &op)
{
    // Indexed by the access code, in the order of the member codes that dimmember gives out in the
    // compiler's directives (1 int, 2 float, 3 long or void, up to 13 float64); the two lists must
    // stay in step. Code 6 at offset 12 comes out as ".12.int16".
    static const char *const kinds[] = {"",        ".int",   ".float",  ".longvoid", ".int8",   ".uint8",   ".int16",
                                        ".uint16", ".int32", ".uint32", ".int64",    ".uint64", ".float32", ".float64"};
    // Code 0 marks an operand that is used whole, so not even the offset is shown.
    if (op.access == 0) return;
    append(text, ".");
    appendint(text, op.offset);
    if (op.access > 0 && op.access <= 13) append(text, kinds[op.access]);
}

// A variable's present value, or the immediate form its code shows.
void appendvalue(char *text, const twexoperand &op)
{
    twexcontainer &w = ptr_twexcontainer;
    // One field serves two purposes: from 0 to nbvariable - 1 it is a variable's index, otherwise
    // it is taken as a code for the form of an immediate value.
    if (op.index >= 0 && op.index < w.nbvariable) {
        const twexvariable &v = w.variable[op.index];
        if (v.type == ZU_WEX_FLOAT) {
            // The value is stored as a 32-bit word. Copying its bytes reads the float's bit
            // pattern, where a cast would convert the number instead.
            float f;
            memcpy(&f, &v.value, 4);
            appendfloat(text, f);
        } else if (v.type == ZU_WEX_INT) {
            // The stored word is unsigned; the cast brings back the sign, so 0xFFFFFFFF shows as
            // -1.
            appendint(text, (int32_t)v.value);
        } else {
            appendhex(text, v.value);
        }
        return;
    }
    // The float code is tested first, then the codes whose value sits in the pointer field. What
    // is left, -11 for instance when it is not the float code, is read from intvalue. A new
    // immediate code has to be put in the right branch, or the wrong operand field is printed.
    int code = op.index;
    if (code == ZU_WEX_IMMFLOAT)
        appendfloat(text, op.floatvalue);
    else if (code == -3 || (code <= -5 && code >= -10) || (code <= -12 && code >= -16))
        appendhex(text, op.pointer);
    else
        appendint(text, op.intvalue);
}

// Document line i, leading tabs and blanks removed; null when it has none.
const char *documentline(zu_twbtexteditor *document, int i)
{
    // The index counts from 0 while instructions and labels keep lines counted from 1, hence the
    // "- 1" at the calls. The result may point past the start of the editor's text because of the
    // skipped blanks, so it must not be freed or kept as a block.
    char *text = nullptr;
    zu_winbox_texteditorgetline(document, &text, nullptr, nullptr, i);
    if (text == nullptr) return nullptr;
    while (*text == ' ' || *text == '\t')
        text++;
    return text;
}

// An instruction's source line is shown where it starts.
bool startsline(const zu_twex *c, int i)
{
    return i == 0 || c->instruction[i].sourceline != c->instruction[i - 1].sourceline;
}

void writeline(int file, const char *text)
{
    // The local copy gives text and newline in a single write. The newline is added while the text
    // is shorter than 511 characters, and no terminator goes to the file, since the length is
    // passed along.
    char line[512];
    size_t n = strnlen(text, 511);
    memcpy(line, text, n);
    if (n < 511) line[n++] = '\n';
    zu_file_write(file, line, (int)n);
}

// Relies on the conditional jumps having consecutive opcode numbers between these two. An opcode
// added to that family must be numbered inside the range, or the listing loses the const:: mark on
// its target.
bool isjump(int id) { return id >= ZU_WEX_OPIFEQU && id <= ZU_WEX_OPIFNOTXOR; }

} // namespace

int zu_wex_getnbclass(void) { return ptr_twexcontainer.nbclass; }

// The pointer is lent, not handed over: the container goes on holding the class. An index outside
// the list gives null, so a caller can count up until null comes back.
zu_twex *zu_wex_getindexedclass(int index)
{
    twexcontainer &w = ptr_twexcontainer;
    return index >= 0 && index < w.nbclass ? w.wexclass[index].get() : nullptr;
}

// Gives the name inside the class itself, not a copy, so writing through it renames the class.
char *zu_wex_getclassname(zu_twex *wexclass) { return wexclass == nullptr ? nullptr : wexclass->name; }

void zu_wex_getcurrentclass(char *name, zu_twex **wexclass, int32_t *instruction, int32_t *line)
{
    zu_twex *c = ptr_twexthread.current;
    // With nothing running the output arguments are left untouched, so a caller that wants to
    // notice this must set them beforehand.
    if (c == nullptr || ptr_twexcontainer.nbclass == 0) return;
    if (name != nullptr) {
        // The caller's buffer needs room for 512 bytes: up to 511 characters and the terminator.
        size_t n = strnlen(c->name, 511);
        memcpy(name, c->name, n);
        name[n] = 0;
    }
    if (wexclass != nullptr) *wexclass = c;
    if (instruction != nullptr) *instruction = ptr_twexthread.address;
    if (line != nullptr) *line = ptr_twexthread.instruction != nullptr ? ptr_twexthread.instruction->line : 0;
}

// The class itself is counted, because its group is found by its being a member. An unlinked class
// gives 0, not 1.
int zu_wex_getnblink(zu_twex *wexclass)
{
    const twexlink *g = groupof(wexclass);
    return g == nullptr ? 0 : g->nbclass;
}

// The index runs over the whole group in link order, so one of the answers is the class that was
// passed in.
zu_twex *zu_wex_getlink(zu_twex *wexclass, int index)
{
    const twexlink *g = groupof(wexclass);
    return g == nullptr || index < 0 || index >= g->nbclass ? nullptr : g->wexclass[index].get();
}

int zu_wex_getnbadress(zu_twex *wexclass) { return wexclass == nullptr ? 0 : wexclass->nbinstruction; }

void zu_wex_setbreakpoint(void) { ptr_twexcontainer.tracemode = 1; }

void zu_wex_setuserbreakpoint(zu_twex *wexclass, int address)
{
    if (wexclass == nullptr || address < 0 || address >= wexclass->nbinstruction) return;
    twexcontainer &w = ptr_twexcontainer;
    // Mode, address and class form one stop. There is a single set of them, so a second call
    // replaces the first stop.
    w.tracemode = 3;
    w.traceaddress = address;
    // The class running now; between runs the class given, so that the
    // stop can still be reached.
    zu_twex *c = ptr_twexthread.current;
    zu_p32set(w.traceclass, c != nullptr ? c : wexclass);
}

void zu_wex_resetnbexecutedinstruction(void) { ptr_twexcontainer.nbexecutedinstruction = 0; }

int zu_wex_getnbexecutedinstruction(void) { return ptr_twexcontainer.nbexecutedinstruction; }

void zu_wex_displaystatus(void)
{
    twexcontainer &w = ptr_twexcontainer;
    twexthread &t = ptr_twexthread;
    // One buffer is used for each output line in turn. A line starts with strcpy of a short
    // literal, which drops the former text, and grows through append, which keeps it within 512
    // bytes.
    tstr line;
    zu_winbox_printconsol("Wex state informations");
    zu_winbox_printconsol("----------------------");
    for (int i = 0; i < w.nbclass; i++) {
        zu_twex *c = w.wexclass[i].get();
        strcpy(line, "Loaded class: ");
        appendhex(line, zu_addr32(c));
        append(line, " \"");
        append(line, c->name);
        append(line, "\"");
        zu_winbox_printconsol(line);
    }
    strcpy(line, "Current class: ");
    appendhex(line, zu_addr32(t.current));
    append(line, " \"");
    append(line, t.current != nullptr ? t.current->name : "");
    append(line, "\"");
    zu_winbox_printconsol(line);
    strcpy(line, "Adress:line:");
    // Address and line are shown as 0 when no class is current, so a leftover value from an
    // earlier run is not mistaken for a position.
    appendint(line, t.current != nullptr ? t.address : 0);
    append(line, ":");
    appendint(line, t.current != nullptr && t.instruction != nullptr ? t.instruction->line : 0);
    zu_winbox_printconsol(line);
    zu_winbox_printconsol("Stack state");
    zu_winbox_printconsol("-----------");
    if (w.nbstack == 0) zu_winbox_printconsol("(Empty)");
    // Runs from the highest index down, so the entry added last is printed first.
    for (int i = w.nbstack - 1; i >= 0; i--) {
        strcpy(line, "Index:(");
        appendint(line, i);
        append(line, ")=");
        appendint(line, w.stack[i]);
        zu_winbox_printconsol(line);
    }
    zu_winbox_printconsol("Stackdata state");
    zu_winbox_printconsol("---------------");
    if (w.nbstackdata == 0) zu_winbox_printconsol("(Empty)");
    for (int i = w.nbstackdata - 1; i >= 0; i--) {
        const twexvariable &e = w.stackdata[i];
        strcpy(line, "Index:(");
        appendint(line, i);
        // Each entry of this stack carries its own type, which picks the text form; what is
        // neither int nor float is shown as a hexadecimal word.
        if (e.type == ZU_WEX_INT) {
            append(line, ")=(int)");
            appendint(line, (int32_t)e.value);
        } else if (e.type == ZU_WEX_FLOAT) {
            float f;
            memcpy(&f, &e.value, 4);
            append(line, ")=(float)");
            appendfloat(line, f);
        } else {
            append(line, ")=(void)");
            appendhex(line, e.value);
        }
        zu_winbox_printconsol(line);
    }
    zu_winbox_printconsol("Variables state");
    zu_winbox_printconsol("---------------");
    for (int i = 0; i < w.nbvariable; i++) {
        const twexvariable &v = w.variable[i];
        // Names and values are parallel lists: string i of the name table belongs to variable i.
        const char *name = zu_stringarray_getstring(w.variablename.get(), i);
        // This line begins with a name of unknown length, so it is emptied and then appended to,
        // where a strcpy would have no limit.
        line[0] = 0;
        append(line, name != nullptr ? name : "");
        if (v.type == ZU_WEX_INT) {
            append(line, "=(int)");
            appendint(line, (int32_t)v.value);
        } else if (v.type == ZU_WEX_FLOAT) {
            float f;
            memcpy(&f, &v.value, 4);
            append(line, "=(float)");
            appendfloat(line, f);
        } else {
            append(line, "=(void)");
            appendhex(line, v.value);
        }
        zu_winbox_printconsol(line);
    }
}

// Fills up to four texts for one address and returns 0, or -1 when there is no such instruction.
// Buffers that are passed must hold 512 bytes. The address is the instruction's index in the
// class, from 0 to nbinstruction - 1.
int zu_wex_disassemble(zu_twex *wexclass, int address, char *label, char *instruction, char *parameters, char *source)
{
    tstr scratch[4];
    char *out[4] = {label, instruction, parameters, source};
    for (int k = 0; k < 4; k++) {
        // A null output is pointed at a scratch text, so the code below can write to all four
        // without testing. Each is emptied first, and parts that do not apply come back as "".
        if (out[k] == nullptr) out[k] = scratch[k];
        out[k][0] = 0;
    }
    zu_twex *c = wexclass;
    // Address 7 in a class of 5 instructions gives the label "7:0", the instruction "(out of
    // code)" and empty parameters and source.
    if (c == nullptr || address < 0 || address >= c->nbinstruction) {
        appendint(out[0], address);
        append(out[0], ":0");
        append(out[1], "(out of code)");
        return -1;
    }
    const twexinstruction &ins = c->instruction[address];
    appendint(out[0], address);
    append(out[0], ":");
    appendint(out[0], ins.line);
    // Label i has its name at index i of labelname. The first label found at this address is shown
    // and the search ends there, whereas the file listing writes each of them.
    for (int i = 0; i < c->nblabel; i++) {
        if (c->label[i].address != address) continue;
        const char *name = zu_stringarray_getstring(c->labelname.get(), i);
        append(out[0], " ");
        append(out[0], name != nullptr ? name : "");
        break;
    }
    int first = 0;
    if ((ins.id == ZU_WEX_OPCALLCFUNCTION || ins.id == ZU_WEX_OPCALLFUNCTION || ins.id == ZU_WEX_OPCALLWEXFUNCTION) &&
        ins.nboperand > 0) {
        // For a call the first operand names the function, so its text stands in the instruction
        // column in place of the keyword.
        const twexoperand &f = ins.operand[0];
        append(out[1], textof(c, f));
        appendaccess(out[1], f);
        append(out[1], "(");
        appendint(out[1], f.intvalue);
        append(out[1], ")");
        // A script call carries the function's name in two leading operands, as
        // zu_wex_compileautofunction lays them out, and the other calls in one. A script call with
        // 3 arguments has 5 operands, of which 2, 3 and 4 are listed as parameters.
        first = ins.id == ZU_WEX_OPCALLWEXFUNCTION ? 2 : 1;
    } else {
        append(out[1], keywordof(ins));
    }
    for (int k = first; k < ins.nboperand; k++) {
        const twexoperand &op = ins.operand[k];
        if (k > first) append(out[2], ",");
        append(out[2], textof(c, op));
        appendaccess(out[2], op);
        append(out[2], "(");
        appendvalue(out[2], op);
        append(out[2], ")");
    }
    // The text comes from sourceline, not from the line number shown in the label, and unlike the
    // file listing it keeps its indentation.
    if (c->source && startsline(c, address)) {
        char *text = nullptr;
        zu_winbox_texteditorgetline(c->source.get(), &text, nullptr, nullptr, ins.sourceline - 1);
        if (text != nullptr) append(out[3], text);
    }
    return 0;
}

void zu_wex_disassembletofile(zu_twex *wexclass, const char *filename)
{
    if (wexclass == nullptr || filename == nullptr) return;
    zu_twex *c = wexclass;
    twexcontainer &w = ptr_twexcontainer;
    // From here to the close at the end there is no other way out; a return added in between would
    // have to close the file first.
    int file = zu_file_safeopen(filename);
    if (file < 0) return;
    zu_twbtexteditor *document = c->source.get();
    tstr line;
    strcpy(line, "class ");
    append(line, c->name);
    writeline(file, line);
    writeline(file, "");
    for (int k = 0; k < c->nbvariable; k++) {
        // The class keeps indexes into the container's shared variable list, so each is checked
        // against that list before use.
        int v = c->variable[k];
        if (v < 0 || v >= w.nbvariable) continue;
        const char *name = zu_stringarray_getstring(w.variablename.get(), v);
        int type = w.variable[v].type;
        strcpy(line, "dim ");
        append(line, name != nullptr ? name : "");
        append(line, type == ZU_WEX_INT ? ",int" : type == ZU_WEX_FLOAT ? ",float" : ",void");
        writeline(file, line);
    }
    for (int i = 0; i < c->nbinstruction; i++) {
        for (int l = 0; l < c->nblabel; l++) {
            if (c->label[l].address != i) continue;
            const char *name = zu_stringarray_getstring(c->labelname.get(), l);
            strcpy(line, "label ");
            append(line, name != nullptr ? name : "");
            const char *text = document != nullptr ? documentline(document, c->label[l].line - 1) : nullptr;
            if (text != nullptr) {
                // Column 57 lines up the source comments of the labels; a longer label line simply
                // moves its comment.
                pad(line, 57);
                append(line, " //");
                append(line, text);
            }
            writeline(file, line);
        }
        const twexinstruction &ins = c->instruction[i];
        strcpy(line, "  ");
        append(line, keywordof(ins));
        // The indent and keyword fill 21 columns and one more blank follows, so operands begin at
        // the 23rd character unless the keyword is longer than 19.
        pad(line, 21);
        append(line, " ");
        for (int k = 0; k < ins.nboperand; k++) {
            const twexoperand &op = ins.operand[k];
            const char *text = textof(c, op);
            if (k > 0) append(line, ",");
            // The prefix is 8 characters long. The operand string::hello is written as
            // string::"hello", which keeps commas inside the text apart from those between
            // operands.
            if (strncasecmp(text, "string::", 8) == 0) {
                append(line, "string::\"");
                append(line, text + 8);
                append(line, "\"");
            } else {
                // A jump's target is held as bare text. It is the first operand of goto and gosub
                // and the third (k == 2) of a conditional jump, whose first two are the values
                // compared.
                if (ins.id == ZU_WEX_OPGOTO || ins.id == ZU_WEX_OPGOSUB || (isjump(ins.id) && k == 2))
                    append(line, "const::");
                append(line, text);
            }
            appendaccess(line, op);
        }
        const char *text =
            document != nullptr && startsline(c, i) ? documentline(document, ins.sourceline - 1) : nullptr;
        if (text != nullptr) {
            append(line, " //");
            append(line, text);
        }
        writeline(file, line);
    }
    zu_file_safeclose(file, 1);
}
