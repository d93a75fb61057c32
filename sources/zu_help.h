// Velkoran Zu help document writer: a script writes documentation as plain
// text and HTML 4.01 at once, element by element (titles of four levels,
// text lines of four kinds, rules, pictures, included files, raw HTML),
// with a document index and a content list shared across documents.
//
// Sources: zu_help.cpp, zu_help_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

#include <cstdint>

struct zu_twex;

#define ZU_HELP_TEXTOPEN 2
#define ZU_HELP_HTMLOPEN 4
#define ZU_HELP_CREATEINDEX 8

// Element kinds, the order of the styles.
enum {
    zu_help_kindprint = 0,
    zu_help_kindtitl0,
    zu_help_kindtitl1,
    zu_help_kindtitl2,
    zu_help_kindtitl3,
    zu_help_kindindex,
    zu_help_kindcomnt,
    zu_help_kindcodes,
    zu_help_kindwarng,
    zu_help_nbkind
};

struct thelpstyle {
    int32_t color[4]; // alpha, red, green, blue
    tstr pretag;      // empty: the writer's own formatting
    tstr posttag;
};

struct thelpdocument {
    int32_t file; // handle, -1 when none
    int32_t line; // line counter
    int32_t page;
    int32_t nbindex;
    char (*index)[512]; // index entries, owned
};

struct thelp {
    int32_t flags;
    int32_t background[4];
    thelpstyle style[zu_help_nbkind];
    tstr hlinepicture;
    int32_t hlinecolor[4];
    thelpdocument text;
    thelpdocument html;
    tstr content;      // content-list file, empty for none
    tstr documentname; // of the HTML document
};

extern thelp ptr_thelp;

// Styles.
void zu_help_setflagcreateindex(void);
void zu_help_resetflagcreateindex(void);
void zu_help_setbackgroundcolor(int alpha, int red, int green, int blue);
void zu_help_setcolor(int kind, int alpha, int red, int green, int blue);
void zu_help_sethtmltag(int kind, const char *pre, const char *post);
void zu_help_setprintcolor(int alpha, int red, int green, int blue);
void zu_help_setprinthtmltag(const char *pre, const char *post);
void zu_help_settitl0color(int alpha, int red, int green, int blue);
void zu_help_settitl0htmltag(const char *pre, const char *post);
void zu_help_settitl1color(int alpha, int red, int green, int blue);
void zu_help_settitl1htmltag(const char *pre, const char *post);
void zu_help_settitl2color(int alpha, int red, int green, int blue);
void zu_help_settitl2htmltag(const char *pre, const char *post);
void zu_help_settitl3color(int alpha, int red, int green, int blue);
void zu_help_settitl3htmltag(const char *pre, const char *post);
void zu_help_setindexcolor(int alpha, int red, int green, int blue);
void zu_help_setindexhtmltag(const char *pre, const char *post);
void zu_help_setcomntcolor(int alpha, int red, int green, int blue);
void zu_help_setcomnthtmltag(const char *pre, const char *post);
void zu_help_setcodescolor(int alpha, int red, int green, int blue);
void zu_help_setcodeshtmltag(const char *pre, const char *post);
void zu_help_setwarngcolor(int alpha, int red, int green, int blue);
void zu_help_setwarnghtmltag(const char *pre, const char *post);
void zu_help_sethlinecolor(const char *picturename, int alpha, int red, int green, int blue);
void zu_help_htmlsetcontent(const char *name);

// Documents. An open that cannot create its file says so in red and
// leaves the kind closed; opening a kind already open closes the old file
// and drops its index first.
void zu_help_textopen(const char *filename);
void zu_help_textclose(void);
void zu_help_htmlopen(const char *filename, const char *documentname);
void zu_help_htmlclose(void);
// Everything back to the start values, open documents closed unwritten.
void zu_help_reset(void);

// Elements.
void zu_help_titl0(const char *text, int alpha, int red, int green, int blue);
void zu_help_titl1(const char *text, int alpha, int red, int green, int blue);
void zu_help_titl2(const char *text, int alpha, int red, int green, int blue);
void zu_help_titl3(const char *text, int alpha, int red, int green, int blue);
void zu_help_print(const char *text, int alpha, int red, int green, int blue);
void zu_help_comnt(const char *text, int alpha, int red, int green, int blue);
void zu_help_codes(const char *text, int alpha, int red, int green, int blue);
void zu_help_warng(const char *text, int alpha, int red, int green, int blue);
void zu_help_hline(int alpha, int red, int green, int blue);
void zu_help_pictr(const char *filename);
void zu_help_ifile(const char *filename, int alpha, int red, int green, int blue);
void zu_help_phtml(const char *text);

int zu_help_ginstall(zu_twex *wexclass);
