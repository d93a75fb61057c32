// Velkoran Zu window toolkit: the window editor's design records, their
// normalisation by control type, the resource file ("rsc") writer and
// reader, and the C and Wex code generators.
#include "zu_winbox.h"

#include "zu_array.h"
#include "zu_file.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_velkoran.h"
#include "zu_wex.h"

#include <cstring>
#include <string>

namespace {

const int RED = 0xF800;
const int ORANGE = 0xFC00;

// Indexed by control type, in the same order as types[] below. A new type needs its entry at the
// same place in both; a list left too short would end in null names.
const char *const typenames[ZU_WBEDITOR_NBTYPE] = {
    "Text",         "Checkbox",          "Invcheckbox",  "Button",          "Invisiblebutton",
    "Intinput",     "Charinput",         "Line",         "Color",           "Box",
    "Blackbox",     "Whitebox",          "Groupbox",     "Hscroller",       "Vscroller",
    "Simplebutton", "Charinputpassword", "Togglebutton", "Invtogglebutton", "Slider",
    "Spinner",      "Droplist",          "Custombutton",
};

// Indexed by field number, and also the order of the lines in a resource file. The reader searches
// forward only, so moving a key makes existing files unreadable. Each key needs its first 17
// characters, wbeditor_resource, as the generator skips exactly those to label a warning:
// wbeditor_resourcemask gives mask.
const char *const fieldkeys[zu_wbeditor_nbfield] = {
    "wbeditor_resourcename",   "wbeditor_resourcetext",    "wbeditor_resourcebitmap",   "wbeditor_resourcesizex",
    "wbeditor_resourcesizey",  "wbeditor_resourcemin",     "wbeditor_resourcemax",      "wbeditor_resourceptrmin",
    "wbeditor_resourceptrmax", "wbeditor_resourcemask",    "wbeditor_resourcecomp",     "wbeditor_resourcelong",
    "wbeditor_resourcechar",   "wbeditor_resourceinertia", "wbeditor_resourcealpha",    "wbeditor_resourcered",
    "wbeditor_resourcegreen",  "wbeditor_resourceblue",    "wbeditor_resourceshortcut",
};

// A kept field and its default; a null default keeps the field as typed.
struct tkept {
    int field;
    const char *fallback;
};

// What one control type needs: normalisation uses kept and nbkept, the code generator uses
// creator, args and nbarg. The counts are typed by hand next to the lists and must agree with
// them; too high a count would take zero-filled slots for field 0.
struct ttype {
    // The full C name. Scripts call the creator as a method, for which the generator drops the
    // first 10 characters, zu_winbox_, so every name here must begin with them.
    const char *creator;
    tkept kept[6];
    int nbkept;
    // The creator's arguments after the caption: posx (-1), posy (-2) or a
    // field; every list ends with the shortcut.
    int args[9];
    int nbarg;
};

// Negative, so that they cannot be mistaken for a field number in args.
enum { X = -1, Y = -2 };
// Short names for the tables below. RED_ has its underscore because RED is already the console
// colour.
enum {
    NAME = zu_wbeditor_name,
    TEXT = zu_wbeditor_text,
    BITMAP = zu_wbeditor_bitmap,
    SIZEX = zu_wbeditor_sizex,
    SIZEY = zu_wbeditor_sizey,
    MIN = zu_wbeditor_min,
    MAX = zu_wbeditor_max,
    PTRMIN = zu_wbeditor_ptrmin,
    PTRMAX = zu_wbeditor_ptrmax,
    MASK = zu_wbeditor_mask,
    COMP = zu_wbeditor_comp,
    LONG = zu_wbeditor_long,
    CHAR = zu_wbeditor_char,
    INERTIA = zu_wbeditor_inertia,
    ALPHA = zu_wbeditor_alpha,
    RED_ = zu_wbeditor_red,
    GREEN = zu_wbeditor_green,
    BLUE = zu_wbeditor_blue,
    SHORTCUT = zu_wbeditor_shortcut,
};

// In these macros the numbers after the two lists are nbkept and nbarg. A default such as &value
// names a variable that the generated code does not declare; the program around it has to.
#define CHECKLIKE(creator)                                                                                             \
    {                                                                                                                  \
        creator, {{TEXT, "Text"}, {MASK, "0"}, {COMP, "0"}, {LONG, "&value"}}, 4, {X, Y, MASK, COMP, LONG, SHORTCUT},  \
            6                                                                                                          \
    }
#define BOXLIKE(creator)                                                                                               \
    {                                                                                                                  \
        creator, {{TEXT, nullptr}, {SIZEX, "64"}, {SIZEY, "64"}}, 3, {X, Y, SIZEX, SIZEY, SHORTCUT}, 5                 \
    }
#define SCROLLER(creator)                                                                                              \
    {                                                                                                                  \
        creator, {{TEXT, nullptr},     {PTRMIN, "&valuemin"}, {PTRMAX, "&valuemax"},                                   \
                  {COMP, "10 (fast)"}, {LONG, "&value"},      {INERTIA, "&inertia"}},                                  \
            6, {X, Y, PTRMIN, PTRMAX, COMP, LONG, INERTIA, SHORTCUT}, 8                                                \
    }
#define CHARINPUT(creator)                                                                                             \
    {                                                                                                                  \
        creator, {{TEXT, nullptr}, {SIZEX, "64"}, {CHAR, "name"}}, 3, {X, Y, SIZEX, CHAR, SHORTCUT}, 5                 \
    }
#define SLIDERLIKE(creator)                                                                                            \
    {                                                                                                                  \
        creator, {{TEXT, nullptr}, {MIN, "0"}, {MAX, "7"}, {LONG, "&value"}}, 4, {X, Y, MIN, MAX, LONG, SHORTCUT}, 6   \
    }

// Indexed by control type, so the rows follow typenames[]. Read a row as defaults, then arguments:
// an empty Line keeps its caption as it is, takes 64 as sizex, and is created with posx, posy,
// sizex and shortcut.
const ttype types[ZU_WBEDITOR_NBTYPE] = {
    {"zu_winbox_windowcreatetextressource", {{TEXT, "Text"}}, 1, {X, Y, SHORTCUT}, 3},
    CHECKLIKE("zu_winbox_windowcreatecheckboxressource"),
    CHECKLIKE("zu_winbox_windowcreateinvcheckboxressource"),
    {"zu_winbox_windowcreatebuttonressource",
     {{TEXT, "Text"}, {BITMAP, "0"}, {SIZEX, "0"}, {SIZEY, "0"}},
     4,
     {BITMAP, X, Y, SIZEX, SIZEY, SHORTCUT},
     6},
    {"zu_winbox_windowcreateinvisiblebuttonressource",
     {{TEXT, nullptr}, {BITMAP, "0"}, {SIZEX, "16"}, {SIZEY, "16"}},
     4,
     {BITMAP, X, Y, SIZEX, SIZEY, SHORTCUT},
     6},
    {"zu_winbox_windowcreateintinputressource",
     {{TEXT, nullptr}, {SIZEX, "5"}, {MIN, "0"}, {MAX, "65535"}, {LONG, "&value"}},
     5,
     {X, Y, SIZEX, MIN, MAX, LONG, SHORTCUT},
     7},
    CHARINPUT("zu_winbox_windowcreatecharinputressource"),
    {"zu_winbox_windowcreatelineressource", {{TEXT, nullptr}, {SIZEX, "64"}}, 2, {X, Y, SIZEX, SHORTCUT}, 4},
    {"zu_winbox_windowcreatecolorressource",
     {{TEXT, "Text"}, {ALPHA, "&alphavalue"}, {RED_, "&redvalue"}, {GREEN, "&greenvalue"}, {BLUE, "&bluevalue"}},
     5,
     {X, Y, ALPHA, RED_, GREEN, BLUE, SHORTCUT},
     7},
    BOXLIKE("zu_winbox_windowcreateboxressource"),
    BOXLIKE("zu_winbox_windowcreateblackboxressource"),
    BOXLIKE("zu_winbox_windowcreatewhiteboxressource"),
    BOXLIKE("zu_winbox_windowcreategroupboxressource"),
    SCROLLER("zu_winbox_windowcreatehscrollerressource"),
    SCROLLER("zu_winbox_windowcreatevscrollerressource"),
    {"zu_winbox_windowcreatesimplebuttonressource",
     {{TEXT, nullptr}, {BITMAP, nullptr}, {SIZEX, "0"}, {SIZEY, "0"}},
     4,
     {X, Y, SIZEX, SIZEY, SHORTCUT},
     5},
    CHARINPUT("zu_winbox_windowcreatecharpasswordinputressource"),
    CHECKLIKE("zu_winbox_windowcreatetogglebuttonressource"),
    CHECKLIKE("zu_winbox_windowcreateinvtogglebuttonressource"),
    SLIDERLIKE("zu_winbox_windowcreatesliderressource"),
    SLIDERLIKE("zu_winbox_windowcreatespinnerressource"),
    {"zu_winbox_windowcreatedroplistressource", {{TEXT, nullptr}, {CHAR, "listname"}}, 2, {X, Y, CHAR, SHORTCUT}, 4},
    {"zu_winbox_windowcreatecustombuttonressource", {{TEXT, nullptr}, {LONG, "0"}}, 2, {X, Y, LONG, SHORTCUT}, 4},
};

// Guards each use of typenames[] and types[]. The reader stores whatever number the file gives, so
// a design can hold types outside the tables.
bool knowntype(int type) { return type >= 0 && type < ZU_WBEDITOR_NBTYPE; }

// Lines -----------------------------------------------------------------------

struct twriter {
    int file;
    // Goes false at the first incomplete write and stays false, so later put() calls do nothing
    // and one check at the end is enough.
    bool ok;
    void put(const std::string &s)
    {
        if (ok && !s.empty() && zu_file_write(file, s.data(), (int)s.size()) != (int)s.size()) ok = false;
    }
};

std::string rule(int n) { return "/* " + std::string((size_t)n, '=') + " */\n"; }

std::string banner(int n, const char *title) { return rule(n) + "/* " + title + " */\n" + rule(n) + "\n"; }

// keyword(decimal)
std::string intline(const char *keyword, int value)
{
    return std::string(keyword) + "(" + std::to_string(value) + ")\n";
}

// keyword("text"), the quotes inside doubled; the text is cut where the
// whole line would pass 511 characters, so the reader gets it whole.
std::string textline(const char *keyword, const char *text)
{
    std::string line = std::string(keyword) + "(\"";
    // The 2 is kept back for the closing quote and bracket. A quote in the text needs two places
    // at once, so the cut never parts a doubled pair. With keyword k, a"b becomes k("a""b").
    size_t room = ZU_STRSIZE - 1 - 2;
    for (const char *p = text; *p != 0; p++) {
        size_t need = *p == '"' ? 2 : 1;
        if (line.size() + need > room) break;
        line += *p;
        if (*p == '"') line += '"';
    }
    return line + "\")\n";
}

// Generated code ---------------------------------------------------------------

std::string cquoted(const char *text)
{
    // C escapes with a backslash, which has to be escaped as well: the text a"b\c comes out as
    // "a\"b\\c".
    std::string s = "\"";
    for (const char *p = text; *p != 0; p++) {
        if (*p == '"' || *p == '\\') s += '\\';
        s += *p;
    }
    return s + "\"";
}

std::string wexquoted(const char *text)
{
    // Scripts double a quote instead and leave a backslash alone: a"b\c comes out as "a""b\c".
    std::string s = "\"";
    for (const char *p = text; *p != 0; p++) {
        s += *p;
        if (*p == '"') s += '"';
    }
    return s + "\"";
}

// Plain ASCII ranges, independent of the locale. The ending zero is in none of them, so scans with
// isnext() stop at the end of the text by themselves.
bool isfirst(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isnext(char c) { return isfirst(c) || (c >= '0' && c <= '9'); }

// Length of the identifier at p, 0 when none starts there.
size_t identifier(const char *p)
{
    if (!isfirst(*p)) return 0;
    size_t n = 1;
    while (isnext(p[n]))
        n++;
    return n;
}

bool isidentifier(const char *p)
{
    size_t n = identifier(p);
    return n > 0 && p[n] == 0;
}

bool isinteger(const char *p)
{
    // After 0x one to eight hex digits may follow, enough for 32 bits. A decimal number may have a
    // minus and one to ten digits; its length is limited, not its value. A bare 0x, a lone minus
    // and -0x10 are refused.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        if (*p == 0 || strlen(p) > 8) return false;
        for (; *p != 0; p++)
            if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f') || (*p >= 'A' && *p <= 'F'))) return false;
        return true;
    }
    if (*p == '-') p++;
    if (*p == 0 || strlen(p) > 10) return false;
    for (; *p != 0; p++)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// The forms a field may take to be pasted as code: a name, &name, a->b or
// an integer. Anything else could carry statements into the program; an
// empty field carries nothing.
bool iscode(const char *p)
{
    if (*p == 0 || isinteger(p) || isidentifier(p)) return true;
    if (*p == '&') return isidentifier(p + 1);
    // For item->count the identifier is 4 long, then come - and >, and count must fill the rest;
    // a->b->c fails there. The tests run left to right, so p[n + 1] is read only when p[n] is not
    // the end.
    size_t n = identifier(p);
    return n > 0 && p[n] == '-' && p[n + 1] == '>' && isidentifier(p + n + 2);
}

// A field's text made safe inside a comment of either language: the
// comment must not end early nor open a quote.
std::string commenttext(const char *text)
{
    // Characters outside the list become a question mark, so a star and slash cannot close the
    // comment and quotes disappear: a;b turns into a?b. At most 64 characters are kept. strchr()
    // would also match the ending zero, but the loop stops before it.
    std::string s;
    for (const char *p = text; *p != 0 && s.size() < 64; p++)
        s += isnext(*p) || strchr(" &-+.()[]", *p) != nullptr ? *p : '?';
    return s;
}

// Writes the program for one language into out. Text is only ever added, so an object serves for
// one run(); a second would append the whole program again.
struct tgenerator {
    const twbeditor *d;
    bool wex;
    std::string out;
    int warnings = 0;

    std::string quoted(const char *text) const { return wex ? "string::" + wexquoted(text) : cquoted(text); }

    // A field pasted as code, or a comment and the neutral value in its place.
    std::string code(const char *what, const char *text, const char *neutral)
    {
        // Wex takes a variable's address with addressof.
        if (iscode(text)) return wex && text[0] == '&' ? "addressof(" + std::string(text + 1) + ")" : text;
        warnings++;
        tstr line;
        zu_str_copy(line, "Window editor: ");
        zu_str_append(line, what);
        zu_str_append(line, " is not code, written as a comment");
        zu_winbox_printcolorconsol(line, ORANGE);
        // A max field of f(x) leaves max: f(x) in a comment followed by 0, so the call keeps its
        // number of arguments and the refused text can still be read.
        return "/* " + std::string(what) + ": " + commenttext(text) + " */" + neutral;
    }

    std::string flags(int flag)
    {
        if (flag == 0) return "zu_wbwindow_flagnone";
        static const char *const names[] = {"zu_wbwindow_flagnoheader", "zu_wbwindow_flaglockposx",
                                            "zu_wbwindow_flaglockposy"};
        // The three lowest bits have names; any others follow as one hex number, so no bit is
        // lost. 5 gives the noheader and lockposy names, 9 gives noheader and 0x00000008, joined
        // by a bar.
        std::string s;
        for (int b = 0; b < 3; b++)
            if (flag & (1 << b)) s += (s.empty() ? "" : "|") + std::string(names[b]);
        int rest = flag & ~7;
        if (rest != 0) {
            char hex[16];
            snprintf(hex, sizeof hex, "0x%08x", (unsigned)rest);
            s += (s.empty() ? "" : "|") + std::string(hex);
        }
        return s;
    }

    void line(const std::string &s) { out += s + "\n"; }

    void run()
    {
        // The variable names are turned into code once, ahead of use: a refused name is reported
        // once per run, and every later line uses the same replacement.
        std::string p = code("window variable", d->ptrwindowname, "window");
        std::string b = code("bitmap variable", d->bitmapname, "bitmap");
        bool menu = d->menuname[0] != 0;
        std::string m = menu ? code("menu variable", d->menuname, "menu") : "0";
        std::string w = quoted(d->windowname);
        std::string sizes = std::to_string(d->sizex) + "," + std::to_string(d->sizey);
        std::string f = flags(d->flag);
        if (!wex) {
            line("  zu_twbwindow *" + p + ";");
            if (menu) line("  zu_twinboxmenu *" + m + ";");
            line("  zu_tbitmap *" + b + ";");
            line("  zu_int x,y;");
            line("");
            line("  " + b + "=zu_winbox_windowcreatebitmap(" + w + "," + sizes + "," + m +
                 ",zu_winbox_getcolor1(),zu_winbox_getcolor2(),zu_winbox_getcolor3());");
            line("  " + p + "=zu_winbox_windowcreate(" + w + "," + b + "," + m + "," + f + ",-1,-1);");
            line("");
        } else {
            line("  dim " + p + ",zu_twbwindow:useclass " + p + ",zu_winbox");
            if (menu) line("  dim " + m + ",zu_twinboxmenu");
            line("  dim " + b + ",zu_tbitmap");
            line("  dim x,int"); // the compiler wants every variable typed
            line("  dim y,int");
            line("");
            // Calls by their full names: the compiler does not type the
            // result of a zu_module::name call inside an expression.
            line("  " + b + "=zu_winbox_windowcreatebitmap(" + w + "," + sizes + "," + m +
                 ",zu_winbox_getcolor1(),zu_winbox_getcolor2(),zu_winbox_getcolor3())");
            line("  " + p + "=zu_winbox_windowcreate(" + w + "," + b + "," + m + "," + f + ",-1,-1)");
            line("");
        }
        for (int i = 0; i < d->nbresource; i++) {
            const twbeditorresource &r = d->resources[i];
            if (!knowntype(r.type)) continue;
            const ttype &t = types[r.type];
            // Scripts reach the drop list creator only under its double-r name.
            std::string creator = wex && r.type == zu_wbressource_droplist ? "windowcreatedroplistrressource"
                                                                           : std::string(t.creator + 10);
            // C passes the window as the first argument; a script calls the creator as a method of
            // it. Name and caption come first for every type, then the args of its row.
            std::string s = wex ? "  " + p + "->" + creator + "(" : "  " + std::string(t.creator) + "(" + p + ",";
            s += quoted(r.field[NAME]) + "," + quoted(r.field[TEXT]);
            // A Line named sep at 10,20 with an empty caption, sizex 64, shortcut 0 and window w
            // gives zu_winbox_windowcreatelineressource(w,"sep","",10,20,64,0); in C.
            for (int a = 0; a < t.nbarg; a++) {
                int k = t.args[a];
                s += ",";
                if (k == X)
                    s += std::to_string(r.posx);
                else if (k == Y)
                    s += std::to_string(r.posy);
                else
                    s += code(fieldkeys[k] + 17, r.field[k], "0");
            }
            line(s + (wex ? ")" : ");"));
        }
        line("");
        if (!wex) {
            // The frame of an event loop: x and y start at -1 and are handed to the window test,
            // whose result of -1 ends the loop.
            for (const char *l : {"  x=-1;", "  y=-1;", "  do", "  {", "    zu_keyboard_inkey();"})
                line(l);
            // One empty branch per control, to be filled in by hand. The test goes by the
            // control's name, so two controls of the same name give two identical tests.
            for (int i = 0; i < d->nbresource; i++) {
                line("    if(zu_winbox_windowtestressource(" + p + "," + quoted(d->resources[i].field[NAME]) + ")!=0)");
                line("    {");
                line("    }");
            }
            line("    zu_winbox_windowdisplay(" + p + ");");
            line("  }while(zu_winbox_windowtest(" + p + ",&x,&y)!=-1);");
            line("");
            line("  zu_winbox_windowkill(" + p + ");");
            line("");
        } else {
            for (const char *l : {"  x=-1", "  y=-1", "  do", "    zu_keyboard_inkey()"})
                line(l);
            for (int i = 0; i < d->nbresource; i++) {
                line("    if(" + p + "->windowtestressource(" + quoted(d->resources[i].field[NAME]) + "),!=,0)");
                line("    endif");
            }
            line("    " + p + "->windowdisplay()");
            line("  loopwhile(" + p + "->windowtest(x,y),!=,-1)");
            line("");
            line("  " + p + "->windowkill()");
        }
    }
};

std::string generate(const twbeditor *d, bool wex)
{
    tgenerator g{d, wex, {}};
    g.run();
    return g.out;
}

std::string designsection(const twbeditor *d)
{
    // Lines go out in the order in which zu_winbox_windoweditorread() looks for them. It never
    // goes back, so a line moved here must move there too.
    std::string s = banner(103, "Velkoran Zu window resource file, written by the window editor of Velkoran Zu");
    tstr version;
    zu_str_inttohex(version, zu_velkoran_getversion());
    s += std::string("wbeditor_start(") + version + ")\n";
    s += intline("wbeditor_sizex", d->sizex);
    s += intline("wbeditor_sizey", d->sizey);
    s += intline("wbeditor_flag", d->flag);
    s += textline("wbeditor_windowname", d->windowname);
    s += textline("wbeditor_ptrwindowname", d->ptrwindowname);
    s += textline("wbeditor_menuname", d->menuname);
    s += textline("wbeditor_bitmapname", d->bitmapname);
    s += intline("wbeditor_nbresource", d->nbresource) + "\n";
    for (int i = 0; i < d->nbresource; i++) {
        const twbeditorresource &r = d->resources[i];
        s += intline("wbeditor_resourcetype", r.type);
        s += intline("wbeditor_resourceposx", r.posx);
        s += intline("wbeditor_resourceposy", r.posy);
        // Empty fields get their line as well, as the reader gives up at the first keyword it
        // cannot find.
        for (int k = 0; k < zu_wbeditor_nbfield; k++)
            s += textline(fieldkeys[k], r.field[k]);
        s += "\n";
    }
    return s + "wbeditor_end()\n\n";
}

// Reading ----------------------------------------------------------------------

struct treader {
    int file;
    int size;
    int32_t position;
    tstr line;

    // Reads on to the line of that keyword; its first argument into value.
    bool find(const char *keyword, char *value)
    {
        tstr key;
        // Lines with other keywords are passed over for good. A keyword that is absent, or stands
        // earlier in the file, uses up everything to the end and gives false. A line without an
        // argument still counts as found, with an empty value.
        while (zu_wex_readline(file, size, line, &position) == 0) {
            if (zu_wex_getfield(key, line, 0) < 0 || zu_str_cmpcase(key, keyword) != 0) continue;
            if (zu_wex_getfield(value, line, 1) < 0) value[0] = 0;
            return true;
        }
        return false;
    }

    bool number(const char *keyword, int32_t *value)
    {
        tstr text;
        if (!find(keyword, text)) return false;
        *value = zu_str_dectoint(text);
        return true;
    }
};

// The fewest bytes a control block can take: its keywords alone.
int64_t blockbytes(void)
{
    // The keywords alone come to 476 bytes: 63 for type and position, 413 for the 19 fields.
    // Brackets, quotes, values and line ends are not counted, so a complete file always stays
    // above this bound.
    int64_t n =
        (int64_t)strlen("wbeditor_resourcetype") + strlen("wbeditor_resourceposx") + strlen("wbeditor_resourceposy");
    for (const char *k : fieldkeys)
        n += (int64_t)strlen(k);
    return n;
}

void failure(const char *text, const char *path)
{
    tstr line;
    zu_str_copy(line, text);
    zu_str_append(line, path);
    zu_winbox_printcolorconsol(line, RED);
}

} // namespace

// Design records -------------------------------------------------------------------

void zu_winbox_windoweditorfree(twbeditor *design)
{
    // Frees the array of controls but not the record, which is the caller's; sizes and names stay.
    // The array call works on a void pointer, hence the detour through p. Clearing pointer and
    // count afterwards leaves no stale address behind.
    if (design == nullptr) return;
    void *p = design->resources;
    zu_array_freedebug(&design->nbresource, &p, __FILE__, __LINE__);
    design->resources = nullptr;
    design->nbresource = 0;
}

void zu_winbox_windoweditornew(twbeditor *design)
{
    if (design == nullptr) return;
    // This reads the pointer and count of the old controls, so both must already hold valid values
    // when a record is used for the first time.
    zu_winbox_windoweditorfree(design);
    design->sizex = 256;
    design->sizey = 128;
    design->flag = 0;
    design->windowname[0] = 0;
    design->ptrwindowname[0] = 0;
    design->menuname[0] = 0;
    design->bitmapname[0] = 0;
    design->file[0] = 0;
}

twbeditorresource *zu_winbox_windoweditoraddressource(twbeditor *design, const twbeditorresource *copy)
{
    if (design == nullptr) return nullptr;
    twbeditorresource saved;
    if (copy != nullptr) saved = *copy; // the copy may be a cell that moves
    void *p = design->resources;
    void *cell =
        zu_array_insertcellenddebug(&design->nbresource, &p, (int)sizeof(twbeditorresource), __FILE__, __LINE__);
    // Stored before the check, since the insertion may have moved the block. For the same reason a
    // pointer returned earlier must not be used after the next call.
    design->resources = static_cast<twbeditorresource *>(p);
    if (cell == nullptr) return nullptr;
    twbeditorresource *r = static_cast<twbeditorresource *>(cell);
    if (copy != nullptr) *r = saved;
    return r;
}

void zu_winbox_windoweditordeleteressource(twbeditor *design, int index)
{
    if (design == nullptr || index < 0 || index >= design->nbresource) return;
    void *p = design->resources;
    zu_array_deletecelldebug(&design->nbresource, &p, (int)sizeof(twbeditorresource), index, __FILE__, __LINE__);
    design->resources = design->nbresource > 0 ? static_cast<twbeditorresource *>(p) : nullptr;
}

const char *zu_winbox_windoweditortypename(int type) { return knowntype(type) ? typenames[type] : ""; }

void zu_winbox_windoweditornormalize(twbeditor *design)
{
    if (design == nullptr) return;
    for (int i = 0; i < design->nbresource; i++) {
        twbeditorresource &r = design->resources[i];
        if (!knowntype(r.type)) continue;
        const ttype &t = types[r.type];
        bool kept[zu_wbeditor_nbfield] = {};
        kept[NAME] = kept[SHORTCUT] = true;
        if (r.field[NAME][0] == 0) zu_str_copy(r.field[NAME], "Name");
        for (int k = 0; k < t.nbkept; k++) {
            kept[t.kept[k].field] = true;
            char *f = r.field[t.kept[k].field];
            if (f[0] == 0 && t.kept[k].fallback != nullptr) zu_str_copy(f, t.kept[k].fallback);
        }
        // Fields left over from another type are cleared. A control turned into a Line with sizex
        // empty and mask 3 ends with sizex 64 and no mask. Running it again changes nothing.
        for (int k = 0; k < zu_wbeditor_nbfield; k++)
            if (!kept[k]) r.field[k][0] = 0;
        if (r.field[SHORTCUT][0] == 0) zu_str_copy(r.field[SHORTCUT], "0");
    }
}

// Resource files -------------------------------------------------------------------

char *zu_winbox_windoweditorgenerate(const twbeditor *design, int language, int32_t *size)
{
    if (size != nullptr) *size = 0;
    if (design == nullptr) return nullptr;
    std::string text = generate(design, language == ZU_WBEDITOR_WEX);
    // One more byte for the ending zero, which size does not count. The caller owns the block. A
    // language other than ZU_WBEDITOR_WEX gives C.
    char *block = static_cast<char *>(zu_mem_alloc((int)text.size() + 1));
    if (block == nullptr) return nullptr;
    memcpy(block, text.c_str(), text.size() + 1);
    if (size != nullptr) *size = (int32_t)text.size();
    return block;
}

int zu_winbox_windoweditorsave(const twbeditor *design, const char *path)
{
    if (design == nullptr || path == nullptr || path[0] == 0) return -1;
    // All text is made in memory before the file is opened. The design comes first and the
    // generated code after it; in a complete file the reader stops at the last control and never
    // gets to the code. A refused field is reported twice here, once for each language.
    std::string text = designsection(design);
    text += banner(77, "C resource generator of the Velkoran Zu window editor, by the makers of Velkoran Zu");
    text += generate(design, false);
    text += banner(79, "Wex resource generator of the Velkoran Zu window editor, by the makers of Velkoran Zu");
    text += generate(design, true);
    int file = zu_file_safeopen(path);
    twriter w{file, file >= 0};
    w.put(text);
    bool written = w.ok && file >= 0;
    if (file >= 0 && zu_file_safeclose(file, written ? 1 : 0) != 0) written = false;
    if (written) return 0;
    failure("zu_winbox_windoweditorsave() error: not written: ", path);
    zu_winbox_request("The resource file could not be written.", -1, -1);
    return -1;
}

int zu_winbox_windoweditorread(twbeditor *design, const char *path)
{
    if (design == nullptr || path == nullptr) return -1;
    // The old controls go before the file is even opened, so a read that fails does not bring them
    // back.
    zu_winbox_windoweditorfree(design);
    int size = 0;
    int file = zu_file_openwhole(path, &size);
    if (file < 0) return -1;
    treader r{file, size, 0, {}};
    int result = -1;
    int32_t version = 0, count = 0, v = 0;
    do {
        if (!r.number("wbeditor_start", &version)) break;
        if (!r.number("wbeditor_sizex", &v)) break;
        design->sizex = v <= 7 ? 8 : v;
        if (!r.number("wbeditor_sizey", &v)) break;
        design->sizey = v <= 7 ? 8 : v;
        // Files numbered up to 4687 are read without a flag line. Looking for one that is absent
        // would run to the end of the file and fail the whole read.
        if (version > 4687) {
            if (!r.number("wbeditor_flag", &v)) break;
            design->flag = v;
        } else {
            design->flag = 0;
        }
        if (!r.find("wbeditor_windowname", design->windowname)) break;
        if (!r.find("wbeditor_ptrwindowname", design->ptrwindowname)) break;
        if (!r.find("wbeditor_menuname", design->menuname)) break;
        if (!r.find("wbeditor_bitmapname", design->bitmapname)) break;
        if (!r.number("wbeditor_nbresource", &count)) break;
        if (count <= 0) {
            result = 0;
            break;
        }
        // Every control takes its keyword lines: a count the rest of the
        // file cannot hold is a damaged or crafted file.
        if ((int64_t)count * blockbytes() > (int64_t)size - r.position) {
            // With 4000 bytes left, 8 controls need at least 3808 and pass; 9 need 4284 and are
            // refused before anything is allocated. The product is made in 64 bits so that a huge
            // count cannot wrap.
            failure("zu_winbox_windoweditorload() error: more resources than the file holds: ", path);
            break;
        }
        void *p = nullptr;
        zu_array_createdebug(&design->nbresource, &p, (int)sizeof(twbeditorresource), count, __FILE__, __LINE__);
        design->resources = static_cast<twbeditorresource *>(p);
        if (design->resources == nullptr) {
            design->nbresource = 0;
            break;
        }
        // Stays true only if every keyword of every control was found. Otherwise the result is -1
        // and the array stays in the design, to be released by the next free, new or read.
        bool whole = true;
        for (int i = 0; i < count && whole; i++) {
            twbeditorresource &c = design->resources[i];
            whole = r.number("wbeditor_resourcetype", &c.type) && r.number("wbeditor_resourceposx", &c.posx) &&
                    r.number("wbeditor_resourceposy", &c.posy);
            for (int k = 0; k < zu_wbeditor_nbfield && whole; k++)
                whole = r.find(fieldkeys[k], c.field[k]);
        }
        if (whole) result = 0;
    } while (false);
    zu_file_close(file);
    return result;
}

void zu_winbox_windoweditorload(twbeditor *design)
{
    if (design == nullptr) return;
    tstr path;
    zu_winbox_fileselect("Load resource", "rsc", path, -1, -1);
    // Without a path the design stays as it was. Otherwise file takes the path before the read and
    // keeps it even when that fails.
    if (path[0] == 0) return;
    zu_str_copy(design->file, path);
    zu_winbox_windoweditorread(design, path);
}
