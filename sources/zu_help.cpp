// Velkoran Zu help document writer: styles, documents with their indexes
// and content list, and the elements written to every open document.
#include "zu_help.h"

#include "zu_array.h"
#include "zu_file.h"
#include "zu_str.h"
#include "zu_velkoran.h"
#include "zu_wex.h"
#include "zu_winbox.h"

#include <cstdio>
#include <cstring>
#include <string>

// Writes one text and one HTML document side by side from the same calls. Styles, flags, both
// document records and the content list name sit in this single shared record. An open call starts
// a document, the element calls write to whichever documents are open, and titles also collect
// index entries with their page. The close calls turn those entries into the printed index, the
// links and the content list, then drop them. Colours and tags are read when an element is
// written, so they must be set before it.
thelp ptr_thelp;

namespace {

constexpr int REPORTCOLOR = 0x8000;
// An index entry holds at most 511 bytes and its closing zero; addentry() cuts longer ones.
constexpr int ENTRYSIZE = 512;
constexpr int TEXTINDEXWIDTH = 67;
// Characters counted in a line before textline() looks for a blank or comma to break after.
constexpr int BREAKCOUNT = 160;
constexpr char NBSP[] = "&nbsp;";
constexpr char HIGHLIGHT[] = "<font size=\"3\" color=\"#0000ff\">";

thelp &h = ptr_thelp;

bool textopen() { return (h.flags & ZU_HELP_TEXTOPEN) != 0; }
bool htmlopen() { return (h.flags & ZU_HELP_HTMLOPEN) != 0; }

void put(int file, const std::string &s)
{
    if (!s.empty()) zu_file_write(file, s.data(), (int)s.size());
}

// Does nothing while no text document is open, so callers need no test of their own; html() works
// the same way.
void text(const std::string &s)
{
    if (textopen()) put(h.text.file, s);
}

void html(const std::string &s)
{
    if (htmlopen()) put(h.html.file, s);
}

// The default marker (255, 0, 0, 0) stands for the style's colour.
bool ismarker(const int32_t c[4]) { return c[0] == 255 && c[1] == 0 && c[2] == 0 && c[3] == 0; }

// Drops the first component, the alpha, and keeps the low byte of the others: {255, 0, 128, 255}
// gives "0080ff". Six digits and the zero fit the eight bytes.
std::string hex(const int32_t c[4])
{
    char s[8];
    snprintf(s, sizeof s, "%02x%02x%02x", (unsigned)c[1] & 0xFF, (unsigned)c[2] & 0xFF, (unsigned)c[3] & 0xFF);
    return s;
}

// The call's colour, or the style's for the default marker.
std::string colorof(const int32_t call[4], const int32_t style[4]) { return hex(ismarker(call) ? style : call); }

// Each source character is replaced once, so the semicolons of the entities made here are not
// escaped again.
std::string escaped(char c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case ';':
        return "&#59;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return std::string(1, c);
    }
}

std::string escapedtext(const char *s)
{
    std::string out;
    for (; *s != 0; s++)
        out += escaped(*s);
    return out;
}

// Text that lands inside an attribute or the page title.
std::string attribute(const char *s)
{
    std::string out;
    for (; *s != 0; s++) {
        // The values are written between double quotes, so a quote left as it is would end the
        // attribute early.
        if (*s == '"')
            out += "&quot;";
        else if (*s == '&')
            out += "&amp;";
        else if (*s == '<')
            out += "&lt;";
        else if (*s == '>')
            out += "&gt;";
        else
            out += *s;
    }
    return out;
}

// Plain ASCII letters and digits only; accented letters count as symbols and are highlighted.
bool isalnum7(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// One character of a text line in HTML.
std::string linechar(char c, bool highlight)
{
    // A blank becomes a non-breaking one so that runs of blanks and indents keep their width in
    // the page.
    std::string piece = c == ' ' ? std::string(NBSP) : escaped(c);
    if (highlight && !isalnum7(c)) return HIGHLIGHT + piece + "</font>";
    return piece;
}

void wrap(thelpdocument &d)
{
    if (d.line > 63) {
        d.line &= 63;
        d.page++;
    }
}

void addentry(thelpdocument &d, const std::string &entry)
{
    // The array call may move the block, so it works on a plain pointer that is stored back before
    // anything else uses the index.
    void *p = d.index;
    auto *cell =
        static_cast<char *>(zu_array_insertcelldebug(&d.nbindex, &p, ENTRYSIZE, d.nbindex, __FILE__, __LINE__));
    d.index = static_cast<char(*)[ENTRYSIZE]>(p);
    size_t n = entry.size() < ENTRYSIZE - 1 ? entry.size() : ENTRYSIZE - 1;
    memcpy(cell, entry.data(), n);
    cell[n] = 0;
}

void freeentries(thelpdocument &d)
{
    void *p = d.index;
    zu_array_freedebug(&d.nbindex, &p, __FILE__, __LINE__);
    d.index = nullptr;
    d.nbindex = 0;
}

// Pads with dots up to the width, then adds the page. Head of two blanks, title "Intro", width 67
// and page 3: nine characters, 58 more dots, then ". 3". A title past the width simply gets no
// padding.
std::string indexentry(const std::string &head, const char *title, size_t width, int page)
{
    std::string e = head + title + " .";
    while (e.size() < width)
        e += '.';
    return e + ". " + std::to_string(page);
}

// The file of an open document closed as it is, its index dropped.
void closefile(thelpdocument &d, int flag)
{
    // The flag tells whether there is a file to close, so this can run on a document that is not
    // open. No index is written here; the close calls do that beforehand.
    if (h.flags & flag) zu_file_close(d.file);
    h.flags &= ~flag;
    d.file = -1;
    freeentries(d);
}

// Deletes and creates the file: its handle, or -1 said in red.
int create(const char *kind, const char *filename)
{
    int file = -1;
    // A null or empty name skips the file calls and ends in the same report as a failed creation.
    if (filename != nullptr && filename[0] != 0) {
        // appendcontent() opens with the same mode to extend a file, so the old one is deleted
        // here to start from nothing.
        zu_file_kill(filename);
        zu_file_open(filename, &file, 0);
    }
    tstr line = "";
    if (file < 0) {
        snprintf(line, sizeof line, "zu_help_%sopen() error: \"%s\" cannot be created!", kind,
                 filename == nullptr ? "" : filename);
        zu_winbox_printcolorconsol(line, REPORTCOLOR);
        return -1;
    }
    snprintf(line, sizeof line, "Creating %s document:\"%s\"...", kind, filename);
    zu_winbox_printconsol(line);
    zu_winbox_showconsol(-1, -1);
    return file;
}

// Resets the counters without freeing the index, so closefile() must have run on the document
// before.
void startdocument(thelpdocument &d, int file)
{
    d.file = file;
    d.line = 1;
    d.page = 1;
    d.nbindex = 0;
    d.index = nullptr;
}

// The title of an HTML index entry: between the level digit and the blank
// before the last run of dots.
std::string entrytitle(const char *entry)
{
    int n = (int)strlen(entry), i = n - 1;
    // Walks back over the page number, then over the dots. In "0Intro ..... 3" it stops on the
    // blank at position 6 and gives the 5 characters from position 1. An empty title leaves the
    // blank at 1 and gives "".
    while (i > 0 && entry[i] != '.')
        i--;
    while (i > 0 && entry[i] == '.')
        i--;
    if (i <= 1) return "";
    return std::string(entry + 1, (size_t)(i - 1));
}

// A text put into a script string literal: doubled quotes, and line
// ends, which no literal can hold, as blanks. The literals carry the
// "string::" prefix, without which the compiler takes them for names.
std::string scriptstring(const std::string &s)
{
    std::string out;
    for (char c : s) {
        if (c == '"')
            out += "\"\"";
        else if (c == '\n' || c == '\r')
            out += ' ';
        else
            out += c;
    }
    return out;
}

// Adds one script line per HTML title to the end of the content list: title, document name, level
// digit and entry number. The entry number is also the name of the title's anchor. It needs the
// index, so it must run before closefile() drops it.
void appendcontent(void)
{
    int file = -1;
    zu_file_open(h.content, &file, 0);
    if (file < 0) {
        tstr line = "";
        snprintf(line, sizeof line, "zu_help_htmlclose() error: content list \"%s\" cannot be opened!", h.content);
        zu_winbox_printcolorconsol(line, REPORTCOLOR);
        return;
    }
    // Moves to the end, so that several documents can add to one list.
    zu_file_seek(file, 0, 2);
    std::string document = scriptstring(h.documentname);
    for (int i = 0; i < h.html.nbindex; i++) {
        const char *e = h.html.index[i];
        put(file, "  zu_help_content \"string::" + scriptstring(entrytitle(e)) + "\",\"string::" + document + "\"," +
                      std::string(1, e[0]) + "," + std::to_string(i) + "\n");
    }
    zu_file_close(file);
}

const int32_t *stylecolor(int kind) { return h.style[kind].color; }

// Titles ----------------------------------------------------------------------

struct ttitleform {
    // Written before the font tag that title() builds from the size and colour.
    const char *open;
    int size;
    // Starts by closing that font tag, then the tags of the opening part in reverse order.
    const char *close;
};

// Indexed by title level, 0 to 3, and used only when the style has no opening tag of its own.
const ttitleform titleforms[4] = {
    {"<h1><center><b><i>\n", 6, "</font></i></b></center></h1>\n"},
    {"<h2><center><b><u>\n", 5, "</font></u></b></center></h2>\n"},
    {"<h3><b><u>\n", 4, "</font></u></b></h3>"},
    {"<h4><b><u>\n", 3, "</font></u></b></h4>"},
};

// Writes a title to each open document and records it in that document's own index, with the page
// as it stands before the title's lines are counted.
void title(int level, const char *t, int alpha, int red, int green, int blue)
{
    if (t == nullptr) t = "";
    size_t n = strlen(t);
    if (textopen()) {
        thelpdocument &d = h.text;
        // Deeper levels are indented further in the index: 2 blanks for level 0, 8 for level 3.
        addentry(d, indexentry(std::string(2 * (level + 1), ' '), t, TEXTINDEXWIDTH, d.page));
        std::string pad(20, ' ');
        // As long as the title, so that it underlines the title exactly.
        std::string rule(n, level == 3 ? '-' : '=');
        if (level == 0)
            text(pad + rule + "\n" + pad + t + "\n" + pad + rule + "\n");
        else if (level == 1)
            text(rule + "\n" + t + "\n" + rule + "\n");
        else
            text(std::string(t) + "\n" + rule + "\n");
        // Levels 0 and 1 have a rule above and below the title, the others only below.
        d.line += level < 2 ? 3 : 2;
    }
    if (htmlopen()) {
        thelpdocument &d = h.html;
        const thelpstyle &s = h.style[zu_help_kindtitl0 + level];
        const ttitleform &f = titleforms[level];
        const int32_t call[4] = {alpha, red, green, blue};
        // Must come before addentry(), which raises the count: the anchor carries the number the
        // entry is about to get, and the index links to it.
        html("<a name=\"" + std::to_string(d.nbindex) + "\"></a>");
        // An opening tag set by the script replaces the whole built-in form, heading, font and
        // colour included.
        bool own = s.pretag[0] == 0;
        if (own)
            html(std::string(f.open) + "<font size=\"" + std::to_string(f.size) + "\" color=\"#" +
                 colorof(call, s.color) + "\">");
        // The level is kept as the entry's first character, where the closing code and the content
        // list read it back. The width shrinks by two per level to make up for the deeper indent.
        addentry(d, indexentry(std::string(1, (char)('0' + level)), t, (size_t)(64 - 2 * level), d.page));
        html(std::string(s.pretag) + escapedtext(t) + s.posttag);
        if (own) html(f.close);
        d.line++;
    }
}

// Text lines --------------------------------------------------------------------

void textline(int kind, const char *t, int alpha, int red, int green, int blue)
{
    if (t == nullptr) t = "";
    if (textopen()) {
        text(std::string("    ") + t + "\n");
        // Each call counts as one line, however long the text or however many breaks it gets.
        h.text.line++;
        wrap(h.text);
    }
    if (!htmlopen()) return;
    const thelpstyle &s = h.style[kind];
    const int32_t call[4] = {alpha, red, green, blue};
    bool own = s.pretag[0] == 0;
    // Symbols are coloured only in print and code lines without custom tags, when both the call
    // and the style hold 255, 0, 0, 0. After a reset the styles hold four zeros, which is not the
    // marker, so the style must be set to it first.
    bool highlight =
        own && (kind == zu_help_kindprint || kind == zu_help_kindcodes) && ismarker(call) && ismarker(s.color);
    std::string font = "<font size=\"3\" color=\"#" + colorof(call, s.color) + "\">";
    std::string indent = "&nbsp;&nbsp;&nbsp;&nbsp;";
    if (own) {
        if (kind == zu_help_kindcodes)
            html("<tt>" + indent + font);
        else if (highlight)
            html(indent + "<font size=\"3\">");
        else
            html(indent + font);
    }
    h.html.line++;
    wrap(h.html);
    std::string out = s.pretag;
    // Counts source characters, not the longer HTML written for them. It starts at 0 and restarts
    // at 1, so the first break comes after character 161 at the earliest, and later ones after 160
    // more.
    int count = 0;
    for (const char *p = t; *p != 0; p++) {
        out += linechar(*p, highlight);
        if ((*p == ' ' || *p == ',') && count >= BREAKCOUNT) {
            out += "<br>";
            count = 1;
        } else {
            count++;
        }
    }
    out += s.posttag;
    // Closes only what was opened above; custom tags end with the style's own closing tag.
    if (own) out += kind == zu_help_kindcodes ? "</font></tt>\n" : "</font>";
    html(out + "<br>\n");
}

} // namespace

// Styles ------------------------------------------------------------------------

void zu_help_setflagcreateindex(void) { h.flags |= ZU_HELP_CREATEINDEX; }
void zu_help_resetflagcreateindex(void) { h.flags &= ~ZU_HELP_CREATEINDEX; }

void zu_help_setbackgroundcolor(int alpha, int red, int green, int blue)
{
    h.background[0] = alpha, h.background[1] = red, h.background[2] = green, h.background[3] = blue;
}

void zu_help_setcolor(int kind, int alpha, int red, int green, int blue)
{
    // A kind outside the table is ignored, which keeps the write inside the style array.
    if (kind < 0 || kind >= zu_help_nbkind) return;
    int32_t *c = h.style[kind].color;
    c[0] = alpha, c[1] = red, c[2] = green, c[3] = blue;
}

void zu_help_sethtmltag(int kind, const char *pre, const char *post)
{
    if (kind < 0 || kind >= zu_help_nbkind) return;
    // Null is stored as an empty tag; an empty opening tag brings the built-in form back.
    zu_str_copy(h.style[kind].pretag, pre == nullptr ? "" : pre);
    zu_str_copy(h.style[kind].posttag, post == nullptr ? "" : post);
}

// Makes the two setters of one kind: "print" gives zu_help_setprintcolor and
// zu_help_setprinthtmltag, both bound to zu_help_kindprint. A new kind needs its own line below.
#define ZU_HELP_STYLE(kind)                                                                                            \
    void zu_help_set##kind##color(int alpha, int red, int green, int blue)                                             \
    {                                                                                                                  \
        zu_help_setcolor(zu_help_kind##kind, alpha, red, green, blue);                                                 \
    }                                                                                                                  \
    void zu_help_set##kind##htmltag(const char *pre, const char *post)                                                 \
    {                                                                                                                  \
        zu_help_sethtmltag(zu_help_kind##kind, pre, post);                                                             \
    }
ZU_HELP_STYLE(print)
ZU_HELP_STYLE(titl0)
ZU_HELP_STYLE(titl1)
ZU_HELP_STYLE(titl2)
ZU_HELP_STYLE(titl3)
ZU_HELP_STYLE(index)
ZU_HELP_STYLE(comnt)
ZU_HELP_STYLE(codes)
ZU_HELP_STYLE(warng)
#undef ZU_HELP_STYLE

void zu_help_sethlinecolor(const char *picturename, int alpha, int red, int green, int blue)
{
    // A picture name makes zu_help_hline() show that picture instead of a coloured rule; an empty
    // one brings the rule back.
    zu_str_copy(h.hlinepicture, picturename == nullptr ? "" : picturename);
    h.hlinecolor[0] = alpha, h.hlinecolor[1] = red, h.hlinecolor[2] = green, h.hlinecolor[3] = blue;
}

// An empty or null name turns the content list off; otherwise the list is extended when the HTML
// document closes.
void zu_help_htmlsetcontent(const char *name) { zu_str_copy(h.content, name == nullptr ? "" : name); }

// Documents -----------------------------------------------------------------------

void zu_help_textopen(const char *filename)
{
    // A text document still open is closed without its index, even if creating the new one then
    // fails.
    closefile(h.text, ZU_HELP_TEXTOPEN);
    int file = create("text", filename);
    if (file < 0) return;
    startdocument(h.text, file);
    h.flags |= ZU_HELP_TEXTOPEN;
}

void zu_help_textclose(void)
{
    if (!textopen()) return;
    std::string rule(14, '=');
    text(rule + "\nDocument index\n" + rule + "\n");
    // The entries already hold their indent, dots and page, so they are written as they are.
    for (int i = 0; i < h.text.nbindex; i++)
        text(std::string(h.text.index[i]) + "\n");
    closefile(h.text, ZU_HELP_TEXTOPEN);
}

void zu_help_htmlopen(const char *filename, const char *documentname)
{
    closefile(h.html, ZU_HELP_HTMLOPEN);
    // Copied before the file is created, so the new name stays even when creation fails. Both the
    // page title and the content list use it.
    zu_str_copy(h.documentname, documentname == nullptr ? "" : documentname);
    int file = create("html", filename);
    if (file < 0) return;
    startdocument(h.html, file);
    h.flags |= ZU_HELP_HTMLOPEN;
    const char *name = h.documentname[0] != 0 ? h.documentname : "Html4.01";
    const char *css = "{font-family:sans-serif;font-style:normal;font-weight:normal;font-size:100%;text-align:";
    const char *margins = ";text-decoration:none;text-transform:none;margin-top:0px;margin-bottom:0px;margin-left:"
                          "0px;margin-right:0px}\n";
    // The print colour and the background are written into the page here; changing them later does
    // not alter the body tag.
    html(std::string("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n") + "<head>\n" +
         "   <meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n" +
         "   <meta name=\"GENERATOR\" content=\"" + attribute(zu_velkoran_getname()) + "\">\n" + "   <title>" +
         attribute(name) + "</title>\n" + "<STYLE type=\"text/css\">\n" + "h1,h2" + css + "center" + margins + "h3,h4" +
         css + "left" + margins + "</STYLE>\n" + "</head>\n" + "<body text=\"#" + hex(stylecolor(zu_help_kindprint)) +
         "\" bgcolor=\"#" + hex(h.background) +
         "\" topmargin=\"4\" leftmargin=\"4\" link=\"#000000\" vlink=\"#000000\" alink=\"#000000\">\n" +
         "<font face=\"sans-serif\">\n");
}

void zu_help_htmlclose(void)
{
    if (!htmlopen()) return;
    thelpdocument &d = h.html;
    // Needs the entries, which closefile() frees at the end. It does not depend on the index flag.
    if (h.content[0] != 0) appendcontent();
    if (h.flags & ZU_HELP_CREATEINDEX) {
        html("<center><b><i><u><font size=\"4\" color=\"#" + hex(stylecolor(zu_help_kindtitl1)) + "\">\n" +
             "Document index\n" + "</font></u></i></b></center><br><tt>\n");
        std::string color = hex(stylecolor(zu_help_kindindex));
        for (int i = 0; i < d.nbindex; i++) {
            const char *e = d.index[i];
            // The level digit sets the indent: level 0 gets two blanks, level 3 eight. Anything
            // but 0 to 3 counts as level 0.
            int level = e[0] >= '0' && e[0] <= '3' ? e[0] - '0' : 0;
            std::string line;
            for (int k = 0; k < 2 * (level + 1); k++)
                line += NBSP;
            // The entry's position is the anchor name that title() wrote in front of the heading.
            line += "<a href=\"#" + std::to_string(i) + "\"><font size=\"3\" color=\"" + color + "\">";
            // Starts after the level digit, which is not to be shown.
            for (const char *p = e + 1; *p != 0; p++)
                line += *p == ' ' ? std::string(NBSP) : escaped(*p);
            html(line + "</font></a><br>\n");
        }
    }
    html("</tt><br><br><br><br>\n</html>\n");
    closefile(d, ZU_HELP_HTMLOPEN);
}

void zu_help_reset(void)
{
    // Both documents are closed before the record is cleared, since clearing would lose their
    // handles and index blocks. Their indexes are not written.
    closefile(h.text, ZU_HELP_TEXTOPEN);
    closefile(h.html, ZU_HELP_HTMLOPEN);
    memset(&h, 0, sizeof h);
    // Clearing leaves handle 0, so both are set to -1, the value used for no file.
    h.text.file = h.html.file = -1;
}

// Elements ------------------------------------------------------------------------

void zu_help_titl0(const char *t, int alpha, int red, int green, int blue) { title(0, t, alpha, red, green, blue); }
void zu_help_titl1(const char *t, int alpha, int red, int green, int blue) { title(1, t, alpha, red, green, blue); }
void zu_help_titl2(const char *t, int alpha, int red, int green, int blue) { title(2, t, alpha, red, green, blue); }
void zu_help_titl3(const char *t, int alpha, int red, int green, int blue) { title(3, t, alpha, red, green, blue); }

void zu_help_print(const char *t, int alpha, int red, int green, int blue)
{
    textline(zu_help_kindprint, t, alpha, red, green, blue);
}
void zu_help_comnt(const char *t, int alpha, int red, int green, int blue)
{
    textline(zu_help_kindcomnt, t, alpha, red, green, blue);
}
void zu_help_codes(const char *t, int alpha, int red, int green, int blue)
{
    textline(zu_help_kindcodes, t, alpha, red, green, blue);
}
void zu_help_warng(const char *t, int alpha, int red, int green, int blue)
{
    textline(zu_help_kindwarng, t, alpha, red, green, blue);
}

void zu_help_hline(int alpha, int red, int green, int blue)
{
    // The text document gets 254 signs and the HTML one 80; the colour has no effect when a
    // picture is set.
    text(std::string(254, '=') + "\n");
    if (!htmlopen()) return;
    const int32_t call[4] = {alpha, red, green, blue};
    if (h.hlinepicture[0] == 0)
        html("<font size=\"3\" color=\"#" + colorof(call, h.hlinecolor) + "\">" + std::string(80, '=') +
             "</font><br>\n");
    else
        html("<center><img SRC=\"" + attribute(h.hlinepicture) + "\" border=\"0\"></center><br>\n");
    h.html.line++;
}

void zu_help_pictr(const char *filename)
{
    if (filename == nullptr) filename = "";
    text(std::string("[Picture=") + filename + "]\n");
    if (!htmlopen()) return;
    html("<center><img SRC=\"" + attribute(filename) + "\" border=\"0\"></center><br>\n");
    h.html.line += 10;
}

void zu_help_ifile(const char *filename, int alpha, int red, int green, int blue)
{
    if (filename == nullptr) return;
    int size = zu_file_getsize(filename);
    // A size of 0, or no open document, leaves nothing to do.
    if (size == 0 || !(textopen() || htmlopen())) return;
    const int32_t call[4] = {alpha, red, green, blue};
    const int32_t *printcolor = stylecolor(zu_help_kindprint);
    bool highlight = ismarker(call) && ismarker(printcolor);
    // The source is opened and read from its start once per open document, text first, so each
    // pass has its own handle and position.
    for (bool tohtml : {false, true}) {
        if (tohtml ? !htmlopen() : !textopen()) continue;
        int file = -1;
        zu_file_open(filename, &file, 1);
        if (file < 0) continue;
        tstr line;
        int32_t position = 0;
        // The reader advances the position itself; any answer but 0 ends the pass.
        while (zu_wex_readrawline(file, size, line, &position) == 0) {
            if (!tohtml) {
                text(std::string("    ") + line + "\n");
                continue;
            }
            std::string out;
            if (!highlight) out = "<tt><font size=\"3\" color=\"#" + colorof(call, printcolor) + "\">";
            // The indent goes through linechar() like the text, so it gets the same blanks and
            // highlighting.
            for (const char *p = "    "; *p != 0; p++)
                out += linechar(*p, highlight);
            for (const char *p = line; *p != 0; p++)
                out += linechar(*p, highlight);
            if (!highlight) out += "</font>";
            html(out + "</tt><br>\n");
        }
        zu_file_close(file);
    }
}

void zu_help_phtml(const char *t)
{
    if (t == nullptr) t = "";
    // Written without escaping, so the caller's tags take effect; the text document gets nothing.
    html(std::string(t) + "\n");
}
