// Velkoran Zu window toolkit: the script registrations, from one table of
// every operation the module offers scripts.
#include "zu_winbox.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_str.h"
#include "zu_wextools.h"

#include <type_traits>

namespace {

// Makes the window toolkit's operations callable from scripts, driven by one table that pairs each
// script name with a function that binds it. The installer first registers the text document
// operations through their own routine, then walks the table and calls every row's binder with the
// engine and the row's name. The same table answers queries about how many operations there are
// and what they are called. Small adapter functions stand between the engine and the toolkit where
// argument types differ, working on locals and copying the results into the script's arguments
// afterwards.
typedef int (*tbind)(zu_twex *, const char *);

// Reports name this module.
constexpr char winboxfile[] = "sources/zu_winbox";

// A null window, menu, document or list as first argument is reported as
// a failed engine call and gives 0.
template <auto F, int handle> int bindchecked(zu_twex *c, const char *name)
{
    // Both the check and the generated binding assume the handle is argument 0, so a row that
    // names another position stops the build instead of checking the wrong argument.
    static_assert(handle == 0, "the handle is the first argument");
    // The file name has to be a named array because C++ does not accept a string literal as a
    // template argument. The line number is taken here, inside the template, so all operations
    // bound this way report the same line and only the name tells them apart.
    return zu_wex_registerchecked<F, 0, winboxfile, __LINE__>(c, name);
}

// Int out-parameters are written back into their own script arguments.
template <auto F> int bindwriteback(zu_twex *c, const char *name)
{
    // Takes the same template arguments as the OUTARGS macro below, so a row written either way
    // behaves the same. The second 0 asks for no handle check, which suits dialogs whose first
    // argument is not a window or list.
    return zu_wex_registercheckedargs<F, 0, 0, zu_wexanswer_result, winboxfile>(c, name);
}

// The console line is copied into the script's buffer (argument 1), its
// colour written back into argument 2.
int ggetconsolline(int index, char *text, int *color)
{
    // Starts at 0 so that the script's colour becomes 0, not a stray value, if the call leaves it
    // unset.
    int c = 0;
    // Sized for a full console line plus its terminating zero. Reading into this local first lets
    // a script ask for the colour alone by passing no text buffer.
    char line[ZU_WINBOX_CONSOLWIDTH + 1];
    int result = zu_winbox_getconsolline(index, line, &c);
    // A null buffer skips only the text; the colour and the result still go back to the script.
    if (text != nullptr) zu_str_copy(text, line);
    *color = c;
    return result;
}

// The document goes by reference: the editor may hand back a new record.
int gtexteditor(const char *title, void **document, int x, int y, int columns, int rows, int mode)
{
    // A typed copy of the pointer is needed because the address of a void pointer does not convert
    // to the address of a document pointer in C++. The editor may change this copy, and the script
    // sees the change only through the write-back after the call.
    auto *d = static_cast<zu_twbtexteditor *>(*document);
    int result = zu_winbox_texteditor(title, &d, x, y, columns, rows, mode);
    *document = d;
    return result;
}

// The editor is a modal tool: the script gets 0 when the user left it.
int gwindoweditor(void)
{
    zu_winbox_windoweditor();
    return 0;
}

// The # operator turns the C function's name into the script name, so renaming the function also
// renames what scripts must call. For example, BIND(zu_winbox_progress) becomes the row
// {"zu_winbox_progress", zu_wex_registerwrap<zu_winbox_progress>}. No handle is checked here.
#define BIND(operation)                                                                                                \
    {                                                                                                                  \
#operation, zu_wex_registerwrap < operation>                                                                   \
    }
// For operations that take an existing window or menu first. zu_winbox_windowcreate takes a name
// first and so uses BIND, while zu_winbox_windowdisplay takes the window and belongs here.
#define BINDW(operation)                                                                                               \
    {                                                                                                                  \
#operation, bindchecked < operation, 0>                                                                        \
    }
// Puts only the name into the table, since bydocuments registers nothing. The working binding is
// the line for the same operation in zu_winbox_ginstalltextdocument, so adding a row here without
// a line there lists an operation that scripts cannot call.
#define DOC(operation)                                                                                                 \
    {                                                                                                                  \
#operation, bydocuments                                                                                        \
    }

// Int out-parameters written back into their own arguments; the tree
// operations also report a null list and give 0.
#define OUTARGS(operation)                                                                                             \
    {                                                                                                                  \
#operation, zu_wex_registercheckedargs < operation, 0, 0, zu_wexanswer_result, winboxfile>                     \
    }
// Differs from OUTARGS only in the 1 that replaces the second 0, which turns on the check of the
// leading list argument.
#define TREE(operation)                                                                                                \
    {                                                                                                                  \
#operation, zu_wex_registercheckedargs < operation, 0, 1, zu_wexanswer_result, winboxfile>                     \
    }

// Checked as the shared binding checks (the window first unless the check
// says otherwise), int and pointer out-arguments written back.
#define CHECKED(operation, function, ...)                                                                              \
    {                                                                                                                  \
#operation, zu_wex_registercheckedwith < function, zu_twexcheck{__VA_ARGS__ }, winboxfile, __LINE__>           \
    }

// The text document operations register with their own module file.
int bydocuments(zu_twex *, const char *) { return 0; }

// One operation as scripts see it: the name to register and the function that registers it.
struct registration {
    const char *name;
    tbind bind;
};

// Row order is both the order of registration and the index used by zu_winbox_getregistration.
// Inserting a row shifts the index of all rows after it, so callers should hold on to names, not
// numbers.
const registration registrations[] = {
    BIND(zu_winbox_ginstall),
    BIND(zu_winbox_install),
    BIND(zu_winbox_uninstall),
    BIND(zu_winbox_getcolor0),
    BIND(zu_winbox_getcolor1),
    BIND(zu_winbox_getcolor2),
    BIND(zu_winbox_getcolor3),
    BIND(zu_winbox_getcolor4),
    BIND(zu_winbox_createicon),
    // Fonts and text.
    BIND(zu_winbox_insertfont),
    BIND(zu_winbox_freefont),
    BIND(zu_winbox_getnamedfont),
    BIND(zu_winbox_getfontname),
    BIND(zu_winbox_replacefont),
    BIND(zu_winbox_getfontsizex),
    BIND(zu_winbox_getfontsizey),
    BIND(zu_winbox_getfonttype),
    BIND(zu_winbox_getfontcellsize),
    BIND(zu_winbox_getfonttextsize),
    BIND(zu_winbox_getsyntaxcolorfont),
    BIND(zu_winbox_printfont),
    BIND(zu_winbox_printfontextended),
    BIND(zu_winbox_inputfont),
    BIND(zu_winbox_inputfontdynamic),
    BIND(zu_winbox_printpasswordfont),
    BIND(zu_winbox_inputpasswordfont),
    // Menus.
    BIND(zu_winbox_createmenu),
    BINDW(zu_winbox_freemenu),
    BINDW(zu_winbox_addmenu),
    BINDW(zu_winbox_getmenu),
    BINDW(zu_winbox_drawmenu),
    BINDW(zu_winbox_rollchildmenu),
    BINDW(zu_winbox_rollmenu),
    BINDW(zu_winbox_menu),
    BINDW(zu_winbox_menudynamic),
    // Console.
    BIND(zu_winbox_printconsol),
    BIND(zu_winbox_printcolorconsol),
    BIND(zu_winbox_printdirectconsol),
    BIND(zu_winbox_getconsolnbline),
    CHECKED(zu_winbox_getconsolline, ggetconsolline, .handles = 0),
    BIND(zu_winbox_consol),
    BIND(zu_winbox_showconsol),
    BIND(zu_winbox_showdirectconsol),
    BIND(zu_winbox_directconsol),
    // Progress window.
    BIND(zu_winbox_installprogress),
    BIND(zu_winbox_progress),
    BIND(zu_winbox_uninstallprogress),
    // File selector and standard dialogs.
    BIND(zu_winbox_fileselect),
    BIND(zu_winbox_system),
    BIND(zu_winbox_request),
    BIND(zu_winbox_screenselect),
    {"zu_winbox_selectcolor", bindwriteback<zu_winbox_selectcolor>},
    {"zu_winbox_modify", bindwriteback<zu_winbox_modify>},
    BIND(zu_winbox_stringmodify),
    {"zu_winbox_idmodify", bindwriteback<zu_winbox_idmodify>},
    BIND(zu_winbox_passwordmodify),
    // Select lists and tree selection.
    BIND(zu_winbox_addselect),
    BIND(zu_winbox_getnbselect),
    OUTARGS(zu_winbox_getselect),
    OUTARGS(zu_winbox_select),
    OUTARGS(zu_winbox_listselect),
    BIND(zu_winbox_freeselect),
    BIND(zu_winbox_createtreeselect),
    TREE(zu_winbox_addtreeselect),
    TREE(zu_winbox_getnbtreeselect),
    TREE(zu_winbox_gettreeselect),
    {"zu_winbox_treeselect", zu_wex_registercheckedargs<zu_winbox_treeselect, 0, 1, zu_wexanswer_result, winboxfile>},
    TREE(zu_winbox_closetreeselect),
    // Field editor dialog.
    BIND(zu_winbox_field),
    // Windows.
    BIND(zu_winbox_windowcreate),
    BINDW(zu_winbox_windowdisplay),
    BINDW(zu_winbox_windowrefresh),
    CHECKED(zu_winbox_windowgetpixel, zu_winbox_windowgetpixel),
    BINDW(zu_winbox_windowdrawpixel),
    BINDW(zu_winbox_windowdrawline),
    BINDW(zu_winbox_windowdrawbox),
    BINDW(zu_winbox_windowdrawbitmap),
    BINDW(zu_winbox_windowdrawbitmapblock),
    BINDW(zu_winbox_windowprint),
    BINDW(zu_winbox_windowinput),
    BINDW(zu_winbox_windowprintpassword),
    BINDW(zu_winbox_windowinputpassword),
    BINDW(zu_winbox_windowkill),
    BIND(zu_winbox_windowcreatebitmap),
    BINDW(zu_winbox_windowgetposx),
    BINDW(zu_winbox_windowgetposy),
    BINDW(zu_winbox_windowsetpos),
    BINDW(zu_winbox_windowgetheadsizex),
    BINDW(zu_winbox_windowgetheadsizey),
    BINDW(zu_winbox_windowgetuserposx),
    BINDW(zu_winbox_windowgetuserposy),
    // Event loops.
    CHECKED(zu_winbox_windowtest, zu_winbox_windowtest),
    CHECKED(zu_winbox_windowtestdynamic, zu_winbox_windowtestdynamic),
    // Controls.
    BINDW(zu_winbox_windowcreatetextressource),
    BINDW(zu_winbox_windowcreatecheckboxressource),
    BINDW(zu_winbox_windowcreateinvcheckboxressource),
    BINDW(zu_winbox_windowcreatebuttonressource),
    BINDW(zu_winbox_windowcreateinvisiblebuttonressource),
    BINDW(zu_winbox_windowcreateintinputressource),
    BINDW(zu_winbox_windowcreatecharinputressource),
    BINDW(zu_winbox_windowcreatelineressource),
    BINDW(zu_winbox_windowcreatecolorressource),
    BINDW(zu_winbox_windowcreateboxressource),
    BINDW(zu_winbox_windowcreateblackboxressource),
    BINDW(zu_winbox_windowcreatewhiteboxressource),
    BINDW(zu_winbox_windowcreategroupboxressource),
    BINDW(zu_winbox_windowcreatehscrollerressource),
    BINDW(zu_winbox_windowcreatevscrollerressource),
    BINDW(zu_winbox_windowcreatesimplebuttonressource),
    BINDW(zu_winbox_windowcreatecharpasswordinputressource),
    BINDW(zu_winbox_windowcreatetogglebuttonressource),
    BINDW(zu_winbox_windowcreateinvtogglebuttonressource),
    BINDW(zu_winbox_windowcreatesliderressource),
    BINDW(zu_winbox_windowcreatespinnerressource),
    // Registered under this name only, while the script header declares
    // the single-r name: kept, scripts rely on the binding as it is.
    {"zu_winbox_windowcreatedroplistrressource", bindchecked<zu_winbox_windowcreatedroplistressource, 0>},
    BINDW(zu_winbox_windowcreatecustombuttonressource),
    BINDW(zu_winbox_windowgetposxressource),
    BINDW(zu_winbox_windowgetposyressource),
    BINDW(zu_winbox_windowgetsizexressource),
    BINDW(zu_winbox_windowgetsizeyressource),
    BINDW(zu_winbox_windowgetrealposxressource),
    BINDW(zu_winbox_windowgetrealposyressource),
    BINDW(zu_winbox_windowtestressource),
    // Text documents and the text editor.
    DOC(zu_winbox_texteditornew),
    DOC(zu_winbox_texteditorload),
    DOC(zu_winbox_texteditorloadchunck),
    DOC(zu_winbox_texteditorsave),
    DOC(zu_winbox_texteditorsavechunck),
    DOC(zu_winbox_texteditorloadtxt),
    DOC(zu_winbox_texteditorsavetxt),
    DOC(zu_winbox_texteditorfree),
    DOC(zu_winbox_texteditorcreatefrombuffer),
    DOC(zu_winbox_texteditorcrunch),
    DOC(zu_winbox_texteditorencrypt),
    DOC(zu_winbox_texteditordecrypt),
    DOC(zu_winbox_texteditorcopy),
    DOC(zu_winbox_texteditorcmp),
    DOC(zu_winbox_texteditorcmpcase),
    DOC(zu_winbox_texteditorgetname),
    DOC(zu_winbox_texteditorsetname),
    DOC(zu_winbox_texteditorinsertline),
    DOC(zu_winbox_texteditordeleteline),
    DOC(zu_winbox_texteditorinsertblock),
    DOC(zu_winbox_texteditordeleteblock),
    DOC(zu_winbox_texteditorinsertbitmap),
    DOC(zu_winbox_texteditordeletebitmap),
    DOC(zu_winbox_texteditorgetnbbitmap),
    DOC(zu_winbox_texteditorgetptrbitmap),
    DOC(zu_winbox_texteditorgetline),
    DOC(zu_winbox_texteditorsetline),
    DOC(zu_winbox_texteditorgetnbline),
    DOC(zu_winbox_texteditordeleteallline),
    DOC(zu_winbox_texteditorconverttobuffer),
    CHECKED(zu_winbox_texteditorgetstartupcursor, zu_winbox_texteditorgetstartupcursor, .handles = 0),
    BIND(zu_winbox_texteditorsetstartupcursor),
    BIND(zu_winbox_texteditorcreatetreeselect),
    CHECKED(zu_winbox_texteditor, gtexteditor, .handles = 0),
    // Tools.
    {"zu_winbox_windoweditor", zu_wex_registerwrap<gwindoweditor>},
    BIND(zu_winbox_memoryedit),
};

} // namespace

// Derived from the array's size, so it follows the table without a separate count to maintain. DOC
// rows are included.
int zu_winbox_getnbregistration(void) { return (int)(sizeof registrations / sizeof registrations[0]); }

// Lets a caller list the operations by running index from 0 to the count minus 1.
const char *zu_winbox_getregistration(int index, int *built)
{
    // An index outside the table gives null and leaves *built untouched, so the name must be
    // tested before built is read.
    if (index < 0 || index >= zu_winbox_getnbregistration()) return nullptr;
    // Tells whether the row has a binder, not whether it has been installed. DOC rows also give 1,
    // because bydocuments is a real function even though it registers nothing itself.
    if (built != nullptr) *built = registrations[index].bind != nullptr;
    // The name is a string literal that lives as long as the program; the caller must not free it.
    return registrations[index].name;
}

// Entry point that registers the whole module with one script engine. It returns 0 on every path,
// so the result does not tell a null engine from a completed installation.
int zu_winbox_ginstall(zu_twex *wexclass)
{
    if (wexclass == nullptr) return 0;
    // Binds the operations that the table holds only as DOC rows. The loop below then passes over
    // those rows without effect, so each of them is registered once.
    zu_winbox_ginstalltextdocument(wexclass);
    // The binders' results are ignored, so one that reports a failure does not keep the later rows
    // from being registered.
    for (const registration &r : registrations)
        if (r.bind != nullptr) r.bind(wexclass, r.name);
    return 0;
}

// Script bindings of text documents.

namespace {

// Line text by reference (the line's own cell), colour and picture back
// into the script's arguments 1 to 3.
void ggetline(zu_twbtexteditor *document, void **text, int *color, int *numbitmap, int line)
{
    // The locals start at null and 0, so the script's arguments get defined values even if the
    // call fills nothing in.
    char *t = nullptr;
    // The toolkit writes int32_t while the binding hands over int pointers; going through locals
    // converts by value instead of relying on the two pointer types being the same.
    int32_t c = 0, n = 0;
    zu_winbox_texteditorgetline(document, &t, &c, &n, line);
    *text = t;
    *color = c;
    *numbitmap = n;
}

// Same pattern as ggetline: the buffer pointer goes back into the script's argument 1 and its size
// into argument 2.
void gconverttobuffer(zu_twbtexteditor *document, void **buffer, int *size)
{
    void *b = nullptr;
    int32_t n = 0;
    zu_winbox_texteditorconverttobuffer(document, &b, &n);
    *buffer = b;
    *size = n;
}

} // namespace

// Registers an operation under its own C name with the null document check, reporting under this
// module's name. Operations that need an adapter call ZU_WEX_BINDCHECKEDAS directly, because there
// the script name and the bound function differ.
#define ZU_TEXTDOC_BINDCHECKED(c, op) ZU_WEX_BINDCHECKEDAS(c, #op, op, winboxfile)

// Must stay in step with the DOC rows of the table, one line here for each row there. The engine
// pointer is not tested here; zu_winbox_ginstall does that before calling.
void zu_winbox_ginstalltextdocument(zu_twex *c)
{
    // Creating, loading and building from a buffer use the plain binding, without a document
    // check. Operations that work on an existing document go through the checked one.
    ZU_WEX_BIND(c, zu_winbox_texteditornew);
    ZU_WEX_BIND(c, zu_winbox_texteditorload);
    ZU_WEX_BIND(c, zu_winbox_texteditorloadchunck);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditorsave);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditorsavechunck);
    ZU_WEX_BIND(c, zu_winbox_texteditorloadtxt);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditorsavetxt);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditorfree);
    ZU_WEX_BIND(c, zu_winbox_texteditorcreatefrombuffer);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditorcrunch);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditorencrypt);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditordecrypt);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditorcopy);
    // Only the first document is checked; a null second one compares unequal.
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditorcmp);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditorcmpcase);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditorgetname);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditorsetname);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditorinsertline);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditordeleteline);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditorinsertblock);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditordeleteblock);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditorinsertbitmap);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditordeletebitmap);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditorgetnbbitmap);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditorgetptrbitmap);
    // Bound to the adapter under the public name, so scripts call zu_winbox_texteditorgetline and
    // reach ggetline, which has the argument types the binding expects.
    ZU_WEX_BINDCHECKEDAS(c, "zu_winbox_texteditorgetline", ggetline, winboxfile);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditorsetline);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditorgetnbline);
    ZU_TEXTDOC_BINDCHECKED(c, zu_winbox_texteditordeleteallline);
    // Named by hand for the same reason as the line getter: with the macro, the script name would
    // become gconverttobuffer.
    ZU_WEX_BINDCHECKEDAS(c, "zu_winbox_texteditorconverttobuffer", gconverttobuffer, winboxfile);
}
