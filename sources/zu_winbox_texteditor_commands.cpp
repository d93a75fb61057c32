// Velkoran Zu window toolkit: the text editor's File, Bitmap, Wex and
// Plugin commands, and the password commands of its Format menu.
#include "zu_winbox_texteditor.h"

#include "zu_bitmap.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_kesta.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_wex.h"
#include "zu_wextools.h"

#include <climits>
#include <cstring>
#include <vector>

namespace {

// Read-only and select-only editors refuse the commands that change things.
bool readonly(const ttexteditorstate *editor)
{
    return (editor->flag & (zu_winbox_texteditor_flagreadonly | zu_winbox_texteditor_flagselectonly)) != 0;
}

const char *const documentkinds = "wex,wxh,etx,txt,*";
const char *const bufferkinds = "wex,wxh,txt,*";
const int RED = 0xF800;

// Clears a secret so that the compiler cannot drop the stores.
void wipe(char *text, size_t size)
{
    volatile char *p = text;
    for (size_t i = 0; i < size; i++)
        p[i] = 0;
}

void freepictures(zu_twbtexteditor *document)
{
    while (zu_winbox_texteditorgetnbbitmap(document) > 0) {
        zu_tbitmap *picture = zu_winbox_texteditorgetptrbitmap(document, 0);
        zu_winbox_texteditordeletebitmap(document, 0);
        zu_bitmap_free(picture);
    }
}

// A failed save is told twice: in red on the console, and in a request
// the user has to answer.
void savefailed(const char *name)
{
    tstr text = "Error when saving:\"";
    zu_str_append(text, name);
    zu_str_append(text, "\"");
    zu_winbox_printcolorconsol(text, RED);
    zu_winbox_request(text, -1, -1);
}

// Tabs as the two blanks the plain text loader makes of them. A scrambled
// tab stays a tab while the blanks it loads as move the running sum, so
// every later character of a scrambled file would come back wrong.
void expandtabs(zu_twbtexteditor *document)
{
    for (int i = 0; i < zu_winbox_texteditorgetnbline(document); i++) {
        char *line = nullptr;
        zu_winbox_texteditorgetline(document, &line, nullptr, nullptr, i);
        if (line == nullptr || strchr(line, '\t') == nullptr) continue;
        tstr expanded = "";
        for (int j = 0; line[j] != 0; j++)
            if (line[j] == '\t')
                zu_str_append(expanded, "  ");
            else
                zu_str_appendchar(expanded, (uint8_t)line[j]);
        memcpy(line, expanded, sizeof expanded);
    }
}

// The document saved scrambled with the editor's password, as ETXT for
// an "etx" name, else as plain text; the text in the window stays plain.
// A password the scrambler refuses saves nothing rather than the plain
// text the user meant to hide.
int savescrambled(ttexteditorstate *editor, const char *name)
{
    zu_twbtexteditor *document = editor->document;
    tstr extension;
    zu_str_getfileextension(extension, name);
    if (zu_str_cmpcase(extension, "etx") == 0) {
        if (zu_winbox_texteditorencrypt(document, editor->password) != 0) return -1;
        zu_winbox_texteditorcrunch(document, 5);
        int result = zu_winbox_texteditorsave(document, name);
        zu_winbox_texteditorcrunch(document, 0);
        zu_winbox_texteditordecrypt(document, editor->password);
        return result;
    }
    if (editor->password[0] == 0) return zu_winbox_texteditorsavetxt(document, name);
    zu_twbtexteditor *copy = zu_winbox_texteditorcopy(document);
    expandtabs(copy);
    int result = -1;
    if (zu_winbox_texteditorencrypt(copy, editor->password) == 0) result = zu_winbox_texteditorsavetxt(copy, name);
    zu_winbox_texteditorfree(copy);
    return result;
}

void savedocument(ttexteditorstate *editor, const char *name)
{
    if (name[0] != 0 && savescrambled(editor, name) != 0) savefailed(name);
}

void filenew(ttexteditorstate *editor)
{
    if (zu_winbox_request("Warning, all current text will be erased, do you want to continue?", -1, -1) != 0) return;
    zu_str_clear(editor->filename);
    zu_winbox_texteditordeleteallline(editor->document);
    freepictures(editor->document);
    zu_winbox_texteditorinsertline(editor->document, "", -1, -1, -1);
}

void fileload(ttexteditorstate *editor)
{
    tstr name = "";
    zu_winbox_fileselect("Load document", documentkinds, name, -1, -1);
    if (name[0] == 0) return;
    zu_str_copy(editor->filename, name);
    zu_winbox_texteditorfree(editor->document);
    tstr extension;
    zu_str_getfileextension(extension, name);
    zu_twbtexteditor *document = nullptr;
    if (zu_str_cmpcase(extension, "etx") == 0) {
        document = zu_winbox_texteditorload(name);
        if (document == nullptr) document = zu_winbox_texteditornew();
        zu_winbox_texteditorcrunch(document, 0);
    } else {
        document = zu_winbox_texteditorloadtxt(name);
    }
    zu_winbox_texteditordecrypt(document, editor->password);
    editor->document = document;
}

void filesave(ttexteditorstate *editor)
{
    tstr name = "";
    if (editor->filename[0] != 0 && zu_file_getsize(editor->filename) != 0)
        zu_str_copy(name, editor->filename);
    else
        zu_winbox_fileselect("Save document", documentkinds, name, -1, -1);
    savedocument(editor, name);
}

void filesaveas(ttexteditorstate *editor)
{
    tstr name = "";
    zu_winbox_fileselect("Save document", documentkinds, name, -1, -1);
    if (name[0] == 0) return;
    zu_str_copy(editor->filename, name);
    savedocument(editor, name);
}

void emptyclipboard()
{
    zu_mem_dealloc(ptr_twinbox.ptrtextbuffer);
    ptr_twinbox.ptrtextbuffer = nullptr;
    ptr_twinbox.nbtextbuffer = 0;
}

// The clipboard from a file: line feeds start lines, carriage returns go,
// tabs stay, lines stop at 511 characters.
void loadbuffer()
{
    tstr name = "";
    zu_winbox_fileselect("Load document buffer", bufferkinds, name, -1, -1);
    if (name[0] == 0) return;
    emptyclipboard();
    int size = 0;
    int handle = zu_file_openwhole(name, &size);
    if (handle < 0) return;
    auto *bytes = static_cast<uint8_t *>(zu_mem_alloc(size));
    int got = zu_file_read(handle, bytes, size);
    zu_file_close(handle);
    if (got < 0) got = 0;
    int lines = 1;
    for (int i = 0; i < got; i++)
        if (bytes[i] == 10) lines++;
    // The cells of more lines would not fit the allocator's sizes.
    if (lines > INT_MAX / (int)sizeof(tstr)) {
        zu_mem_dealloc(bytes);
        zu_winbox_printcolorconsol("Text refused: too many lines for a document.", RED);
        return;
    }
    auto *cells = static_cast<char *>(zu_mem_alloc(lines * (int)sizeof(tstr)));
    memset(cells, 0, (size_t)lines * sizeof(tstr));
    int line = 0, column = 0;
    for (int i = 0; i < got; i++) {
        uint8_t b = bytes[i];
        if (b == 10) {
            line++;
            column = 0;
        } else if (b != 13 && b != 0 && column < (int)sizeof(tstr) - 1) {
            cells[(size_t)line * sizeof(tstr) + column++] = (char)b;
        }
    }
    zu_mem_dealloc(bytes);
    ptr_twinbox.ptrtextbuffer = cells;
    ptr_twinbox.nbtextbuffer = lines;
}

// The clipboard to a file, every line ended by a line feed.
void savebuffer()
{
    tstr name = "";
    zu_winbox_fileselect("Save document buffer", bufferkinds, name, -1, -1);
    if (name[0] == 0) return;
    std::vector<char> text;
    for (int i = 0; i < ptr_twinbox.nbtextbuffer; i++) {
        const char *line = ptr_twinbox.ptrtextbuffer + (size_t)i * sizeof(tstr);
        text.insert(text.end(), line, line + strnlen(line, sizeof(tstr) - 1));
        text.push_back('\n');
    }
    if (zu_file_safewrite(name, text.data(), (int)text.size()) != 0) savefailed(name);
}

void fileexit(ttexteditorstate *editor)
{
    if (readonly(editor) || zu_winbox_request("Do you want to quit Basic editor?", -1, -1) == 0)
        zu_winbox_texteditorclose(editor, 0);
}

void deletebitmap(ttexteditorstate *editor)
{
    zu_twbtexteditor *document = editor->document;
    for (int i = 0; i < zu_winbox_texteditorgetnbbitmap(document); i++)
        zu_winbox_addselect(0, zu_winbox_texteditorgetptrbitmap(document, i)->name, 0);
    int chosen = zu_winbox_select("Select bitmap", nullptr, nullptr, -1, -1, 1);
    zu_tbitmap *picture = zu_winbox_texteditorgetptrbitmap(document, chosen);
    if (picture == nullptr) return;
    zu_winbox_texteditordeletebitmap(document, chosen);
    zu_bitmap_free(picture);
}

// The chosen picture of the document, -1 for none.
int choosebitmap(zu_twbtexteditor *document)
{
    for (int i = 0; i < zu_winbox_texteditorgetnbbitmap(document); i++)
        zu_winbox_addselect(0, zu_winbox_texteditorgetptrbitmap(document, i)->name, 0);
    return zu_winbox_select("Select bitmap", nullptr, nullptr, -1, -1, 1);
}

void insertbitmap(ttexteditorstate *editor)
{
    zu_tbitmap *picture = zu_kesta_load();
    if (picture != nullptr && zu_winbox_texteditorinsertbitmap(editor->document, picture) < 0) zu_bitmap_free(picture);
}

// The picture editor works on a copy; what it hands back replaces the
// picture of that name.
void editbitmap(ttexteditorstate *editor)
{
    zu_tbitmap *picture = zu_winbox_texteditorgetptrbitmap(editor->document, choosebitmap(editor->document));
    if (picture == nullptr) return;
    zu_tbitmap *edited = zu_kesta_main(zu_bitmap_copy(picture));
    if (edited != nullptr && zu_winbox_texteditorinsertbitmap(editor->document, edited) < 0) zu_bitmap_free(edited);
}

void gotofunction(ttexteditorstate *editor)
{
    std::vector<int> lines;
    for (int i = 0; i < zu_winbox_texteditorgetnbline(editor->document); i++) {
        char *line = nullptr;
        zu_winbox_texteditorgetline(editor->document, &line, nullptr, nullptr, i);
        tstr field;
        if (line == nullptr || zu_wex_getfield(field, line, 0) < 0 || zu_str_cmpcase(field, "function") != 0) continue;
        if (zu_wex_getfield(field, line, 1) < 0) field[0] = 0;
        zu_winbox_addselect(0, field, 0);
        lines.push_back(i);
    }
    int chosen = zu_winbox_select("Select function", nullptr, nullptr, -1, -1, 0);
    if (chosen >= 0 && chosen < (int)lines.size()) zu_winbox_texteditorsetcursor(editor, 0, lines[chosen]);
}

// The outline's chosen text typed at the cursor by the next passes. The
// outline runs its own editor, which moves the shared cursor fields.
void gettree(ttexteditorstate *editor)
{
    twinbox &t = ptr_twinbox;
    int x = t.startupcursorx, y = t.startupcursory, shiftx = t.editorshiftx, shifty = t.editorshifty;
    zu_twinboxtreeselect *tree = zu_winbox_texteditorcreatetreeselect(editor->document);
    tstr text = "";
    if (zu_winbox_treeselect(tree, "Get tree", nullptr, text, -1, -1) != -1)
        for (int i = 0; text[i] != 0; i++)
            zu_winbox_texteditorpushkey(editor, (uint8_t)text[i]);
    zu_winbox_closetreeselect(tree);
    t.startupcursorx = x;
    t.startupcursory = y;
    t.editorshiftx = shiftx;
    t.editorshifty = shifty;
    editor->targetx = x;
    editor->targety = y;
}

enum { COMPILE, LINK, RUN };

// Compiles the text from a memory file into another one, then compiles
// only, packs the class into a file, or runs its main label.
void wexbuild(ttexteditorstate *editor, int what)
{
    zu_wextools_setflag(0);
    tstr source, output;
    zu_sys_getfiletmp(source);
    zu_sys_getfiletmp(output);
    void *buffer = nullptr;
    int32_t size = 0;
    zu_winbox_texteditorconverttobuffer(editor->document, &buffer, &size);
    zu_filememory_directinstall(source, buffer, size);
    zu_mem_dealloc(buffer);
    zu_filememory_directcreate(output);
    zu_wextools_includewex(source);
    zu_wextools_compilewex(output);
    zu_filememory_uninstall(source);
    bool errors = zu_wextools_getnberrorfound() != 0;
    if (what == COMPILE) {
        zu_filememory_uninstall(output);
        zu_winbox_printconsol(errors ? "Errors found." : "Operations done.");
    } else if (what == LINK) {
        if (errors) {
            zu_winbox_printconsol("Errors found.");
        } else {
            tstr name = "";
            zu_winbox_fileselect("Save Wex executable", "wxz", name, -1, -1);
            if (name[0] != 0) {
                int level = zu_sys_getpack();
                zu_sys_setpack(5);
                if (zu_wextools_packwxz(name, output) != 0) savefailed(name);
                zu_sys_setpack(level);
            }
        }
        zu_filememory_uninstall(output);
        if (!errors) return;
    } else {
        zu_twex *wexclass = zu_wex_load(output);
        zu_filememory_uninstall(output);
        if (errors) {
            zu_winbox_printconsol("Errors found.");
        } else if (wexclass != nullptr) {
            zu_wextools_ginstall(wexclass);
            zu_winbox_printconsol("Executing...");
            zu_wex_execute(wexclass, zu_wex_getlabeladress(wexclass, "main"), 0, 0.0f, nullptr);
            zu_winbox_printconsol("Operations done.");
        }
        if (wexclass != nullptr) zu_wex_freelink(wexclass);
    }
    zu_winbox_consol(-1, -1);
}

// The password is asked through the masked dialog and never shown, printed
// or kept anywhere but in the editor's record; a working copy is wiped.
void scramble(ttexteditorstate *editor, bool encrypt)
{
    tstr copy;
    zu_str_copy(copy, editor->password);
    zu_winbox_passwordmodify("Password", copy, -1, -1);
    if (encrypt)
        zu_winbox_texteditorencrypt(editor->document, copy);
    else
        zu_winbox_texteditordecrypt(editor->document, copy);
    wipe(copy, sizeof copy);
}

} // namespace

int zu_winbox_texteditorcommand(ttexteditorstate *editor, int key)
{
    if (editor == nullptr) return 0;
    // A function key, or the menu code of the last window test.
    auto item = [&](const char *title, const char *name, int fkey = 0) {
        if (fkey != 0 && key == fkey) return true;
        return editor->menucode > 0 && editor->menucode == zu_winbox_getmenu(editor->menu, title, name);
    };
    bool locked = readonly(editor);

    // Password commands work in read-only mode too.
    if (item("Format", "Set password")) {
        zu_winbox_passwordmodify("Password", editor->password, -1, -1);
        return 1;
    }
    if (item("Format", "Encrypt")) {
        scramble(editor, true);
        return 1;
    }
    if (item("Format", "Decrypt")) {
        scramble(editor, false);
        return 1;
    }

    struct command {
        const char *title;
        const char *name;
        int fkey;
        bool anymode; // also in read-only mode
        void (*run)(ttexteditorstate *);
    };
    static const command commands[] = {
        {"File", "New", 0, false, filenew},
        {"File", "Set name", 0, false,
         [](ttexteditorstate *e) {
             zu_winbox_stringmodify("Text name", zu_winbox_texteditorgetname(e->document), -1, -1);
         }},
        {"File", "Load F8", 135, false, fileload},
        {"File", "Save F9", 136, false, filesave},
        {"File", "Save as", 0, false, filesaveas},
        {"File", "Load buffer", 0, false, [](ttexteditorstate *) { loadbuffer(); }},
        {"File", "Save buffer", 0, false, [](ttexteditorstate *) { savebuffer(); }},
        {"File", "Options", 0, true, [](ttexteditorstate *) { zu_velkoran_option(); }},
        {"File", "Exit", 0, true, fileexit},
        // Insert and Edit open the picture editor, which this toolkit does
        // not have: they take the menu pick and do nothing.
        {"Bitmap", "Insert", 0, false, insertbitmap},
        {"Bitmap", "Delete", 0, false, deletebitmap},
        {"Bitmap", "Edit", 0, false, editbitmap},
        {"Wex", "Goto function", 0, false, gotofunction},
        {"Wex", "Get tree", 0, false, gettree},
        {"Wex", "Compile F10", 137, false, [](ttexteditorstate *e) { wexbuild(e, COMPILE); }},
        {"Wex", "Link", 0, false, [](ttexteditorstate *e) { wexbuild(e, LINK); }},
        {"Wex", "Run F5", 132, false, [](ttexteditorstate *e) { wexbuild(e, RUN); }},
        {"Plugin", "Load", 0, true, [](ttexteditorstate *) { zu_velkoran_pluginload(); }},
        {"Plugin", "Close", 0, true, [](ttexteditorstate *) { zu_velkoran_pluginclose(); }},
        {"Plugin", "Launch", 0, true,
         [](ttexteditorstate *) { zu_velkoran_pluginlaunch("", nullptr, nullptr, nullptr); }},
    };
    for (const command &c : commands) {
        if (!item(c.title, c.name, c.fkey)) continue;
        if (c.anymode || !locked) c.run(editor);
        return 1;
    }
    return 0;
}
