// Velkoran Zu base editor: the open project's script units, their
// accessors and flags, and the unit commands of the desktop.
#include "zu_baseed.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_crunch.h"
#include "zu_file.h"
#include "zu_field.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_winbox.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Maps an index to its cell, or to null when it is out of range. The pointer leads into an array
// that can move, so it holds only until a unit is inserted or deleted.
tbaseedbasic *unit(int index)
{
    tbaseed &e = ptr_tbaseed;
    if (index < 0 || index >= e.nbbasic || e.basic == nullptr) return nullptr;
    return &e.basic[index];
}

// Empties a unit but keeps its cell and text fields; the cell itself is the caller's to remove.
// The pointers are cleared, so a second call does nothing.
void freeunit(tbaseedbasic *u)
{
    if (u->document != nullptr) zu_winbox_texteditorfree(u->document);
    u->document = nullptr;
    if (u->object != nullptr) zu_mem_dealloc(u->object);
    u->object = nullptr;
    u->objectsize = 0;
}

int setflag(int index, int bit, int on)
{
    tbaseedbasic *u = unit(index);
    if (u == nullptr) return 0;
    if (on != 0)
        u->flags |= bit;
    else
        u->flags &= ~bit;
    return 0;
}

int getflag(int index, int bit)
{
    tbaseedbasic *u = unit(index);
    return u != nullptr && (u->flags & bit) != 0 ? 1 : 0;
}

bool separator(char c) { return c == '/' || c == '\\'; }

// A leading separator or a drive prefix such as "C:" makes a path absolute. Testing p[0] first
// keeps an empty string from being read at p[1].
bool absolute(const char *p) { return separator(p[0]) || (p[0] != 0 && p[1] == ':'); }

// A relative path that never climbs above where it starts.
bool staysinside(const char *p)
{
    if (absolute(p)) return false;
    // Depth is folders entered minus folders left and may not drop below 0. "a/../b" runs 1, 0, 1
    // and passes; "a/../../b" runs 1, 0, -1 and fails at once. Empty parts and "." leave it
    // unchanged.
    int depth = 0;
    for (int i = 0; p[i] != 0;) {
        int end = i;
        while (p[end] != 0 && !separator(p[end]))
            end++;
        int n = end - i;
        if (n == 2 && p[i] == '.' && p[i + 1] == '.') {
            if (--depth < 0) return false;
        } else if (n > 0 && !(n == 1 && p[i] == '.')) {
            depth++;
        }
        i = p[end] != 0 ? end + 1 : end;
    }
    return true;
}

} // namespace

// Accepts two forms: a relative path that stays below its start, or one that begins with the
// engine folder and "/modules/" and then stays inside that folder. The engine folder is the
// project field's "velkorandir" key, or "../.." without such a key. The engine folder must itself
// be relative for the second form to apply.
int zu_baseed_basicpathallowed(const char *path)
{
    if (path == nullptr || path[0] == 0) return 0;
    if (staysinside(path)) return 1;
    zu_tfield *field = ptr_tbaseed.projectfield;
    const char *engine = field != nullptr && zu_field_getkeyindex(field, "velkorandir") >= 0
                             ? zu_field_getnamedkeyvalue(field, "velkorandir")
                             : "../..";
    if (engine == nullptr || engine[0] == 0 || absolute(engine)) return 0;
    tstr prefix;
    snprintf(prefix, sizeof prefix, "%s", engine);
    size_t n = strlen(prefix);
    // The trailing separators go because "/modules/" brings its own leading slash: "../../" and
    // "../.." both end as "../..", with n = 5.
    while (n > 0 && separator(prefix[n - 1]))
        prefix[--n] = 0;
    const char *modules = "/modules/";
    if (strncmp(path, prefix, n) != 0 || strncmp(path + n, modules, strlen(modules)) != 0) return 0;
    // The rest is judged on its own. "../../modules/gfx/a.bas" leaves "gfx/a.bas", which passes;
    // "../../modules/../a.bas" leaves "../a.bas", which is refused.
    return staysinside(path + n + strlen(modules)) ? 1 : 0;
}

int zu_baseed_getnbbasic(void) { return ptr_tbaseed.nbbasic; }

zu_twbtexteditor *zu_baseed_getindexedbasic(int index)
{
    tbaseedbasic *u = unit(index);
    return u != nullptr ? u->document : nullptr;
}

// Case is ignored and the first match wins, so of two units with the same name the later one is
// not found this way. Units without a document are passed over.
int zu_baseed_getnamedbasicindex(const char *name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < ptr_tbaseed.nbbasic; i++) {
        zu_twbtexteditor *d = ptr_tbaseed.basic[i].document;
        if (d != nullptr && zu_str_cmpcase(zu_winbox_texteditorgetname(d), name) == 0) return i;
    }
    return -1;
}

zu_twbtexteditor *zu_baseed_getnamedbasic(const char *name)
{
    // A name not found gives -1, which unit() turns into null, so no test is needed in between.
    return zu_baseed_getindexedbasic(zu_baseed_getnamedbasicindex(name));
}

int zu_baseed_setindexedbasic(int index, zu_twbtexteditor *document)
{
    tbaseedbasic *u = unit(index);
    if (u == nullptr) return 0;
    // Packs the document with method 2, the form samepacked() requires of a kept one. The pointer
    // held before is overwritten, not freed, so its release is up to the caller.
    if (document != nullptr) zu_winbox_texteditorcrunch(document, 2);
    u->document = document;
    return 0;
}

// Hands out the unit's own buffer, not a copy: writing to it changes the unit, and it lasts no
// longer than the unit's cell.
char *zu_baseed_basicgetlevel(int index)
{
    tbaseedbasic *u = unit(index);
    return u != nullptr ? u->level : nullptr;
}

char *zu_baseed_basicgetwxxname(int index)
{
    tbaseedbasic *u = unit(index);
    return u != nullptr ? u->wxxname : nullptr;
}

char *zu_baseed_basicgetlocation(int index)
{
    tbaseedbasic *u = unit(index);
    return u != nullptr ? u->location : nullptr;
}

int zu_baseed_basicsetlevel(int index, const char *text)
{
    tbaseedbasic *u = unit(index);
    if (u != nullptr) zu_str_copy(u->level, text != nullptr ? text : "");
    return 0;
}

int zu_baseed_basicsetwxxname(int index, const char *text)
{
    tbaseedbasic *u = unit(index);
    if (u != nullptr) zu_str_copy(u->wxxname, text != nullptr ? text : "");
    return 0;
}

int zu_baseed_basicsetlocation(int index, const char *text)
{
    tbaseedbasic *u = unit(index);
    if (u != nullptr) zu_str_copy(u->location, text != nullptr ? text : "");
    return 0;
}

// With a bad index the outputs keep what the caller put there, so they need a starting value.
// Either pointer may be null.
int zu_baseed_basicgetpos(int index, int *line, int *column)
{
    tbaseedbasic *u = unit(index);
    if (u == nullptr) return 0;
    if (line != nullptr) *line = u->cursorline;
    if (column != nullptr) *column = u->cursorcolumn;
    return 0;
}

int zu_baseed_basicsetpos(int index, int line, int column)
{
    tbaseedbasic *u = unit(index);
    if (u == nullptr) return 0;
    u->cursorline = line;
    u->cursorcolumn = column;
    return 0;
}

int zu_baseed_basicgetobject(int index, int *size, void **object)
{
    tbaseedbasic *u = unit(index);
    if (u == nullptr) return 0;
    if (size != nullptr) *size = u->objectsize;
    if (object != nullptr) *object = u->object;
    return 0;
}

// Stores the pointer itself and takes the bytes over. A different buffer held before is not freed
// here, so a caller with new bytes must call zu_baseed_basicfreeobject() first.
int zu_baseed_basicsetobject(int index, int size, void *object)
{
    tbaseedbasic *u = unit(index);
    if (u == nullptr) return 0;
    // A size without bytes would later be read as code; bytes without a
    // size would never be freed (size 0 means none): the unit owns them
    // now, so they go at once.
    if (object == nullptr || size <= 0) {
        if (object != nullptr) zu_mem_dealloc(object);
        size = 0;
        object = nullptr;
    }
    u->objectsize = size;
    u->object = static_cast<uint8_t *>(object);
    // The bytes may be those the unit held, changed where they lie.
    zu_baseed_forgetbuildprogram();
    return 0;
}

int zu_baseed_basicfreeobject(int index)
{
    tbaseedbasic *u = unit(index);
    if (u == nullptr || u->objectsize == 0) return 0;
    if (u->object != nullptr) zu_mem_dealloc(u->object);
    u->object = nullptr;
    u->objectsize = 0;
    return 0;
}

int zu_baseed_basicsetflagcompile(int index) { return setflag(index, ZU_BASEED_BASICCOMPILE, 1); }
int zu_baseed_basicresetflagcompile(int index) { return setflag(index, ZU_BASEED_BASICCOMPILE, 0); }
int zu_baseed_basicgetflagcompile(int index) { return getflag(index, ZU_BASEED_BASICCOMPILE); }
int zu_baseed_basicsetflagrecompile(int index) { return setflag(index, ZU_BASEED_BASICRECOMPILE, 1); }
int zu_baseed_basicresetflagrecompile(int index) { return setflag(index, ZU_BASEED_BASICRECOMPILE, 0); }
int zu_baseed_basicgetflagrecompile(int index) { return getflag(index, ZU_BASEED_BASICRECOMPILE); }
int zu_baseed_basicsetflagautosave(int index) { return setflag(index, ZU_BASEED_BASICAUTOSAVE, 1); }
int zu_baseed_basicresetflagautosave(int index) { return setflag(index, ZU_BASEED_BASICAUTOSAVE, 0); }
int zu_baseed_basicgetflagautosave(int index) { return getflag(index, ZU_BASEED_BASICAUTOSAVE); }
// Takes the state as an argument, unlike the set and reset pairs above; a value other than 0 sets
// the flag.
int zu_baseed_basicsetflagprecompiledheader(int index, int flag)
{
    return setflag(index, ZU_BASEED_BASICHEADER, flag);
}
int zu_baseed_basicgetflagprecompiledheader(int index) { return getflag(index, ZU_BASEED_BASICHEADER); }

int zu_baseed_insertbasic(void)
{
    tbaseed &e = ptr_tbaseed;
    // The array call may move the block, so it goes in by address and is stored back before the
    // result is tested. Pointers obtained from unit() earlier are stale after this.
    void *block = e.basic;
    auto *u = static_cast<tbaseedbasic *>(
        zu_array_insertcellenddebug(&e.nbbasic, &block, (int)sizeof(tbaseedbasic), __FILE__, __LINE__));
    e.basic = static_cast<tbaseedbasic *>(block);
    if (u == nullptr) return -1;
    // Zeroed bytes already mean empty texts, no object code, no flags and the cursor at 0, so only
    // the document has to be made.
    memset(u, 0, sizeof *u);
    u->document = zu_winbox_texteditornew();
    zu_winbox_texteditorsetname(u->document, "New basic");
    return e.nbbasic - 1;
}

void zu_baseed_freeallbasic(void)
{
    tbaseed &e = ptr_tbaseed;
    // Documents and object code are separate allocations, so they must go before the array that
    // holds their pointers.
    for (int i = 0; i < e.nbbasic; i++)
        freeunit(&e.basic[i]);
    void *block = e.basic;
    if (block != nullptr) zu_array_freedebug(&e.nbbasic, &block, __FILE__, __LINE__);
    e.basic = nullptr;
    e.nbbasic = 0;
    zu_baseed_forgetbuildtexts();
    zu_baseed_forgetbuildprogram();
}

// Unit commands ------------------------------------------------------------------------------------

namespace {

void warnmissing(void) { zu_baseed_red("Warning, file not found!"); }

void redline(const char *operation, const char *what, const char *file)
{
    tstr text;
    snprintf(text, sizeof text, "%s: %s %.400s", operation, what, file);
    zu_baseed_red(text);
}

const char *docname(const tbaseedbasic *u)
{
    return u->document != nullptr ? zu_winbox_texteditorgetname(u->document) : "";
}

// The text file of a unit: its location, else its document's name.
const char *textfile(const tbaseedbasic *u) { return u->location[0] != 0 ? u->location : docname(u); }

// The unit given, or the one chosen from the list for -1; -1 when none.
int pickunit(int index, const char *title)
{
    // Only -1 opens the list; another index out of range gives -1 without asking. Entries are
    // added in unit order, so the chosen position serves as the index.
    if (index == -1) {
        for (int i = 0; i < ptr_tbaseed.nbbasic; i++) {
            tstr entry;
            zu_baseed_basiclisttext(i, entry);
            zu_winbox_addselect(0, entry, 0);
        }
        index = zu_winbox_select(title, nullptr, nullptr, -1, -1, 1);
    }
    return unit(index) != nullptr ? index : -1;
}

// Replaces the unit's document by the one given, which takes the unit's
// name; the old one is freed.
void takedocument(tbaseedbasic *u, zu_twbtexteditor *fresh)
{
    // The name must be passed on before the old document is freed, because docname() reads it from
    // there. A text loaded from a file thus appears under the unit's name, not the file's.
    zu_winbox_texteditorsetname(fresh, docname(u));
    if (u->document != nullptr) zu_winbox_texteditorfree(u->document);
    u->document = fresh;
}

typedef void (*tprint)(const char *);

void plainprint(const char *text) { zu_winbox_printconsol(text); }
void toolsprint(const char *text) { zu_baseed_basicprint(text); }

void printnamed(tprint print, const char *verb, const char *name)
{
    tstr text;
    snprintf(text, sizeof text, "%s%.480s...", verb, name);
    print(text);
}

// The steps of one unit's re-read from disk.
// Whether a document fresh from a text file holds the same lines and line
// attributes as a unit's document packed as units are kept (method 2), read
// from a private unpacked copy of the packed blocks: most re-reads before a
// build find the text unchanged, and unpacking the kept document in place
// and packing it again cost far more than the build itself. Attributes are
// packed byte-inverted, as the document stores them.
bool samepacked(const zu_twbtexteditor *fresh, const zu_twbtexteditor *kept)
{
    // Only an unpacked fresh document and a kept one packed with method 2 can be compared here.
    // Other states give false, which sends importunit() on to the full comparison.
    if (fresh == nullptr || kept == nullptr || fresh->pack != 0 || kept->pack != 2) return false;
    const int n = kept->nbline;
    if (n <= 0 || fresh->nbline != n || fresh->nbxline != n || kept->nbxline != n || fresh->nbbitmap != 0 ||
        kept->nbbitmap != 0 || fresh->ptrline == nullptr || fresh->ptrxline == nullptr || kept->ptrline == nullptr ||
        kept->ptrxline == nullptr || strcmp(fresh->name, kept->name) != 0)
        return false;
    std::vector<char> lines((size_t)n * ZU_STRSIZE);
    std::vector<twbtexteditorxline> attributes((size_t)n);
    // The unpacker takes both pointers by address, so it is given these locals and the document's
    // own pointers stay where they are.
    uint8_t *src = reinterpret_cast<uint8_t *>(kept->ptrline), *dst = reinterpret_cast<uint8_t *>(lines.data());
    if (zu_crunch_unpack(&src, &dst, n * ZU_STRSIZE, 2, kept->linesize) != 0) return false;
    src = reinterpret_cast<uint8_t *>(kept->ptrxline);
    dst = reinterpret_cast<uint8_t *>(attributes.data());
    // Eight bytes a line: the 4-byte colour and the 4-byte bitmap number.
    if (zu_crunch_unpack(&src, &dst, n * 8, 2, kept->xlinesize) != 0) return false;
    for (int i = 0; i < n; i++) {
        // strncmp stops at the terminator, so leftover bytes behind it in a line's cell do not
        // make equal lines differ.
        if (strncmp(fresh->ptrline + (size_t)i * ZU_STRSIZE, &lines[(size_t)i * ZU_STRSIZE], ZU_STRSIZE) != 0)
            return false;
        // The inversion is done on a copy, which leaves the fresh document as loaded for the full
        // comparison or for the unit to take.
        twbtexteditorxline x = fresh->ptrxline[i];
        zu_sys_invertdata(&x.color, 4);
        zu_sys_invertdata(&x.numbitmap, 4);
        if (x.color != attributes[i].color || x.numbitmap != attributes[i].numbitmap) return false;
    }
    return true;
}

// Re-reads a unit from disk: object code from its wxx name, then its text. Only a text that
// differs replaces the document and sets the recompile flag. A missing file brings a warning and
// leaves that part of the unit as it was.
void importunit(int index, tprint print)
{
    tbaseedbasic *u = unit(index);
    if (u == nullptr) return;
    if (u->wxxname[0] != 0) {
        printnamed(print, "Importing ", u->wxxname);
        int size = 0;
        uint8_t *code = zu_file_getsize(u->wxxname) > 0 ? zu_file_readwhole(u->wxxname, &size) : nullptr;
        if (code != nullptr && size > 0) {
            // The old code is released only once the new bytes are in memory, so a missing or
            // empty file keeps it.
            if (u->object != nullptr) zu_mem_dealloc(u->object);
            u->object = code;
            u->objectsize = size;
        } else {
            if (code != nullptr) zu_mem_dealloc(code);
            warnmissing();
        }
        // The text of a unit with a wxx name comes only from an explicit
        // location.
        if (u->location[0] == 0) return;
    }
    printnamed(print, "Importing ", docname(u));
    const char *file = textfile(u);
    if (zu_file_getsize(file) <= 0) {
        warnmissing();
        return;
    }
    zu_twbtexteditor *fresh = zu_winbox_texteditorloadtxt(file);
    zu_winbox_texteditorsetname(fresh, docname(u));
    if (zu_baseed_basicsametext(u->document, fresh) || samepacked(fresh, u->document)) {
        // The unit's document is that text packed already: left as it is.
        zu_winbox_texteditorfree(fresh);
        return;
    }
    if (zu_winbox_texteditorcmp(fresh, u->document) != 0) {
        zu_winbox_texteditorcrunch(fresh, 2);
        takedocument(u, fresh);
        u->flags |= ZU_BASEED_BASICRECOMPILE;
    } else {
        // The texts are equal after all: the kept document stays, packed again after the
        // comparison, and the recompile flag is not touched.
        zu_winbox_texteditorcrunch(u->document, 2);
        zu_winbox_texteditorfree(fresh);
    }
}

void exportunit(int index)
{
    tbaseedbasic *u = unit(index);
    if (u == nullptr) return;
    // Text is written for a unit without a wxx name, and for one with a wxx name only when it has
    // an explicit location. importunit() reads by the same rule.
    if (u->wxxname[0] == 0 || u->location[0] != 0) {
        printnamed(toolsprint, "Exporting ", docname(u));
        if (zu_winbox_texteditorsavetxt(u->document, textfile(u)) != 0)
            redline("zu_baseed_basicexport", "cannot write", textfile(u));
        // Packed again after the save, so that the unit goes on holding its document in the method
        // 2 form.
        zu_winbox_texteditorcrunch(u->document, 2);
    }
    if (u->wxxname[0] != 0 && u->objectsize > 0 && u->object != nullptr) {
        printnamed(toolsprint, "Exporting ", u->wxxname);
        if (zu_file_safewrite(u->wxxname, u->object, u->objectsize) != 0)
            redline("zu_baseed_basicexport", "cannot write", u->wxxname);
    }
}

// The edit of a unit's text in the text editor; 1 when it was kept.
int editunit(int index)
{
    tbaseedbasic *u = unit(index);
    if (u == nullptr) return 0;
    tbaseed &e = ptr_tbaseed;
    zu_twbtexteditor *copy = nullptr;
    // With autosave on, the file on disk is the starting text, so changes made to it elsewhere are
    // picked up. If it is empty, missing or does not load, the unit's own document is copied.
    if ((u->flags & ZU_BASEED_BASICAUTOSAVE) != 0 && zu_file_getsize(textfile(u)) > 0)
        copy = zu_winbox_texteditorloadtxt(textfile(u));
    if (copy == nullptr) copy = zu_winbox_texteditorcopy(u->document);
    zu_winbox_texteditorsetstartupcursor(u->cursorline, u->cursorcolumn);
    zu_winbox_texteditordecrypt(copy, e.password);
    zu_winbox_texteditor("Basic", &copy, -1, -1, -1, -1, 0);
    // The editor worked on a copy, so an answer other than 0 only has to free it; the unit keeps
    // its document, flags and cursor.
    if (zu_winbox_request("Do you want to save your modifications?", -1, -1) != 0) {
        zu_winbox_texteditorfree(copy);
        return 0;
    }
    // The unit may have moved while the editor ran (a script command).
    u = unit(index);
    if (u == nullptr || copy == nullptr) {
        zu_winbox_texteditorfree(copy);
        return 0;
    }
    // Encryption with the current password comes before packing, the counterpart of the decryption
    // done before the editor opened.
    zu_winbox_texteditorencrypt(copy, e.password);
    zu_winbox_texteditorcrunch(copy, 2);
    int32_t line = 0, column = 0;
    zu_winbox_texteditorgetstartupcursor(&line, &column);
    u->cursorline = line;
    u->cursorcolumn = column;
    takedocument(u, copy);
    u->flags |= ZU_BASEED_BASICRECOMPILE;
    // The file receives the document as the unit now holds it, after the encryption step.
    if ((u->flags & ZU_BASEED_BASICAUTOSAVE) != 0) {
        if (zu_winbox_texteditorsavetxt(u->document, textfile(u)) != 0)
            redline("zu_baseed_editbasic", "cannot write", textfile(u));
        zu_winbox_texteditorcrunch(u->document, 2);
    }
    return 1;
}

void scrambleall(bool encrypt)
{
    tbaseed &e = ptr_tbaseed;
    zu_twbwindow *progress = zu_winbox_installprogress(-1, -1);
    const char *label = encrypt ? "Encrypting basic..." : "Decrypting basic...";
    zu_winbox_progress(progress, label, 0, 0);
    int n = e.nbbasic;
    for (int j = 0; j < n; j++) {
        // Progress runs up to 256: four units give 0, 64, 128 and 192, and the call after the loop
        // gives 256. With no units the body is skipped, and with it the division by n.
        zu_winbox_progress(progress, label, 0, j * 256 / n);
        zu_twbtexteditor *d = e.basic[j].document;
        if (encrypt)
            zu_winbox_texteditorencrypt(d, e.password);
        else
            zu_winbox_texteditordecrypt(d, e.password);
        zu_winbox_texteditorcrunch(d, 2);
    }
    zu_winbox_progress(progress, label, 0, 256);
    if (progress != nullptr) zu_winbox_uninstallprogress(progress);
}

} // namespace

void zu_baseed_basiclisttext(int index, char *out)
{
    out[0] = 0;
    tbaseedbasic *u = unit(index);
    if (u == nullptr) return;
    zu_str_copy(out, docname(u));
    if ((u->flags & ZU_BASEED_BASICRECOMPILE) == 0) return;
    int n = zu_str_getsize(out);
    // Pads with spaces so that the marks line up at column 59: a 10-character name gets 49 of
    // them, and a name of 59 or more gets its mark right behind it. The second bound leaves room
    // for the three characters of the mark and the terminator.
    while (n < 59 && n < ZU_STRSIZE - 4)
        out[n++] = ' ';
    out[n] = 0;
    zu_str_append(out, "(*)");
}

int zu_baseed_newbasic(void)
{
    int i = zu_baseed_insertbasic();
    // Passing the new index, not -1, opens the property window without asking for a unit.
    if (i >= 0) zu_baseed_basicproperty(i);
    return 0;
}

int zu_baseed_deletebasic(int index)
{
    index = pickunit(index, "Select basic to delete");
    if (index < 0) return 0;
    tbaseed &e = ptr_tbaseed;
    // The unit's allocations go first, since removing the cell loses their pointers. Indexes held
    // for later units must be looked up again afterwards.
    freeunit(&e.basic[index]);
    void *block = e.basic;
    zu_array_deletecelldebug(&e.nbbasic, &block, (int)sizeof(tbaseedbasic), index, __FILE__, __LINE__);
    e.basic = static_cast<tbaseedbasic *>(block);
    return 0;
}

int zu_baseed_replacebasic(int index)
{
    index = pickunit(index, "Select basic to replace");
    if (index < 0) return 0;
    tstr name = "";
    zu_winbox_fileselect("Select basic", "*", name, -1, -1);
    if (name[0] == 0 || zu_file_getsize(name) <= 0) return 0;
    zu_twbtexteditor *fresh = zu_winbox_texteditorloadtxt(name);
    if (fresh == nullptr) return 0;
    tbaseedbasic *u = unit(index);
    zu_winbox_texteditorcrunch(fresh, 2);
    // Only the text comes from the chosen file; the unit keeps its name, level and location. The
    // recompile flag is set without comparing the texts, unlike in importunit().
    takedocument(u, fresh);
    u->flags |= ZU_BASEED_BASICRECOMPILE;
    return 0;
}

int zu_baseed_editbasic(int index)
{
    index = pickunit(index, "Select basic to edit");
    if (index >= 0) editunit(index);
    return 0;
}

int zu_baseed_basicproperty(int index)
{
    index = pickunit(index, "Select basic to edit");
    if (index < 0) return 0;
    zu_tbitmap *client = zu_winbox_windowcreatebitmap("Wex basic property", 300, 79, nullptr, zu_winbox_getcolor1(),
                                                      zu_winbox_getcolor2(), zu_winbox_getcolor3());
    zu_twbwindow *w = zu_winbox_windowcreate("Wex basic property", client, nullptr, 0, -1, -1);
    // Without a window there is nothing to hold the bitmap, so it is freed here.
    if (w == nullptr) {
        if (client != nullptr) zu_bitmap_free(client);
        return 0;
    }
    // The controls are bound to the unit's cell, which stays put while the
    // window is open.
    tbaseedbasic *u = unit(index);
    tstr name;
    // The name is edited in a local copy because it belongs to the document and is changed through
    // its own setter. Level, wxx name, location and flags are bound to the cell directly, so their
    // edits apply at once and there is no cancel.
    zu_str_copy(name, docname(u));
    zu_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, name, 0);
    zu_winbox_windowcreatecharinputressource(w, "Level", "Level", 2, 14, 64, u->level, 0);
    zu_winbox_windowcreatecharinputressource(w, "Wxx name", "Wxx name", 2, 26, 64, u->wxxname, 0);
    zu_winbox_windowcreatecharinputressource(w, "Location", "Location", 2, 38, 64, u->location, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Compile", "Compile", 2, 50, 1, 0, &u->flags, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Precompiled header", "Precompiled header", 64, 50, 8, 0, &u->flags, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Recompile", "Recompile", 2, 60, 2, 0, &u->flags, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Autosave", "Autosave", 2, 70, 4, 0, &u->flags, 0);
    zu_winbox_windowcreatebuttonressource(w, "Edit", "Edit", nullptr, 278, 54, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Import object code", "Import object code", nullptr, 64, 67, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Export object code", "Export object code", nullptr, 143, 67, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Remove object code", "Remove object code", nullptr, 222, 67, 0, 0, 0);
    // Each round draws the window, tests it and then acts on the buttons. The close code is looked
    // at last, so a change made in the same round still takes effect.
    for (;;) {
        zu_winbox_windowdisplay(w);
        int x = 0, y = 0;
        int code = zu_winbox_windowtest(w, &x, &y);
        if (zu_str_cmp(name, docname(u)) != 0) zu_winbox_texteditorsetname(u->document, name);
        if (zu_winbox_windowtestressource(w, "Import object code")) {
            tstr file = "";
            zu_winbox_fileselect("Load wxx", "wxx", file, -1, -1);
            int size = 0;
            uint8_t *bytes = file[0] != 0 && zu_file_getsize(file) > 0 ? zu_file_readwhole(file, &size) : nullptr;
            if (bytes != nullptr) {
                // Reached only with the new bytes in memory, so a cancelled dialog or an
                // unreadable file keeps the old code.
                zu_baseed_basicfreeobject(index);
                u->object = bytes;
                u->objectsize = size;
            }
        }
        if (zu_winbox_windowtestressource(w, "Export object code") && u->objectsize > 0) {
            tstr file = "";
            zu_winbox_fileselect("Save wxx", "wxx", file, -1, -1);
            if (file[0] != 0 && zu_file_safewrite(file, u->object, u->objectsize) != 0)
                redline("zu_baseed_basicproperty", "cannot write", file);
        }
        if (zu_winbox_windowtestressource(w, "Remove object code") && u->objectsize > 0)
            zu_baseed_basicfreeobject(index);
        if (zu_winbox_windowtestressource(w, "Edit")) editunit(index);
        // Brings the local name back in line with the document; otherwise the next round would
        // write an outdated name over it.
        zu_str_copy(name, docname(u));
        if (code == -1) break;
    }
    zu_winbox_windowkill(w);
    return 0;
}

int zu_baseed_basicimport(int index)
{
    index = pickunit(index, "Select basic to import");
    // A single import reports to the plain console, while zu_baseed_basicimportall() and
    // zu_baseed_basicreread() report through zu_baseed_basicprint().
    if (index >= 0) importunit(index, plainprint);
    return 0;
}

int zu_baseed_basicexport(int index)
{
    index = pickunit(index, "Select basic to export");
    if (index >= 0) exportunit(index);
    return 0;
}

int zu_baseed_basicimportall(void)
{
    zu_baseed_basicprint("");
    zu_baseed_basicprint("Importing all basic...");
    for (int i = 0; i < ptr_tbaseed.nbbasic; i++)
        importunit(i, toolsprint);
    return 0;
}

void zu_baseed_basicreread(int index) { importunit(index, toolsprint); }

int zu_baseed_basicexportall(void)
{
    zu_baseed_basicprint("");
    zu_baseed_basicprint("Exporting all basic...");
    for (int i = 0; i < ptr_tbaseed.nbbasic; i++)
        exportunit(i);
    return 0;
}

int zu_baseed_basicsetpassword(const char *text)
{
    tbaseed &e = ptr_tbaseed;
    tstr typed = "";
    // A null text asks the user, starting from the current password; a given one is used without a
    // dialog. Only the stored password changes here: texts already encrypted stay as they are.
    if (text == nullptr) {
        zu_str_copy(typed, e.password);
        zu_winbox_passwordmodify("Set basic password", typed, -1, -1);
        text = typed;
    }
    // The encipher takes printable characters only: a password it would
    // refuse is refused here, so that no text is left half enciphered.
    bool printable = true;
    // Codes 32 to 126, space to tilde, are accepted. An empty password passes too, as the loop has
    // nothing to object to.
    for (int i = 0; text[i] != 0 && i < ZU_STRSIZE; i++)
        if ((unsigned char)text[i] < 32 || (unsigned char)text[i] > 126) printable = false;
    if (printable)
        zu_str_copy(e.password, text);
    else
        zu_winbox_printcolorconsol("Password refused: use printable characters only.", 0x8000);
    // Writing through a volatile pointer keeps the compiler from dropping the clearing of a buffer
    // that is not read again. It must come after the copy, since text may point to typed.
    volatile char *p = typed;
    for (size_t i = 0; i < sizeof typed; i++)
        p[i] = 0;
    return 0;
}

int zu_baseed_basicencryptall(void)
{
    scrambleall(true);
    return 0;
}

int zu_baseed_basicdecryptall(void)
{
    scrambleall(false);
    return 0;
}
