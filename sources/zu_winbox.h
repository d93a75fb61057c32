// Velkoran Zu window toolkit. So far: the console log (platform log, a ring
// of 500 coloured lines of 70 characters while installed), the font table
// and text documents.
#pragma once

#include "zu_types.h"

#define ZU_WINBOX_CONSOLNBLINE 500
#define ZU_WINBOX_CONSOLWIDTH 70

struct zu_tbitmap;
struct zu_tfield;
struct zu_twbtexteditor;

#define zu_winboxfont_typemonospaced 0
#define zu_winboxfont_typeproportional 1
#define zu_winboxfont_mini0 0
#define zu_winboxfont_medium0 1
#define zu_winboxfont_proportional0 2
#define zu_winboxfont_bold0 3

// One bitmap font: glyphs of codes 32 to 127 in code order, sizex x sizey
// cells packed row by row in an 8-bit uncompressed sheet.
struct twinboxfont {
    zu_tbitmap *bitmap; // owned
    int32_t sizex;
    int32_t sizey;
    int32_t type;
    uint8_t width[128]; // advance of each code; codes 32 to 127 filled
};

struct twinbox {
    int32_t installed;
    char *consoltext;      // 500 lines of 70 bytes, line 0 oldest
    uint16_t *consolcolor; // one RGB565 colour per line
    int32_t consolline;    // scroll position
    int32_t nbselect;      // entries offered to the next selection dialog
    int32_t nbfont;
    twinboxfont *ptrfont;
};

extern twinbox ptr_twinbox;

int zu_winbox_install(void);
void zu_winbox_uninstall(void);
int zu_winbox_getcolor4(void);

void zu_winbox_printdirectconsol(const char *text, int color);
void zu_winbox_printcolorconsol(const char *text, int color);
void zu_winbox_printconsol(const char *text);
int zu_winbox_getconsolnbline(void);
int zu_winbox_getconsolline(int line, char *linestring, int *color);
void zu_winbox_showdirectconsol(void);
void zu_winbox_directconsol(void);
void zu_winbox_showconsol(int x, int y);
void zu_winbox_consol(int x, int y);

// Font table. Insert takes ownership of the picture (converted to 8 bits,
// uncompressed) and returns the new index, -1 when refused. Queries answer
// 0 for a font outside the table; characters outside 32..127 count as '.'.
int zu_winbox_insertfont(zu_tbitmap *ptr_tbitmap, int sizex, int sizey, int type);
void zu_winbox_freefont(void);
int zu_winbox_getfontsizex(int font);
int zu_winbox_getfontsizey(int font);
int zu_winbox_getfonttype(int index);
int zu_winbox_getfontcellsize(int index, int symbolindex);
int zu_winbox_getfonttextsize(int index, const char *text);
// The font record, null outside the table.
const twinboxfont *zu_winbox_getfont(int font);

// Text on the screen.
void zu_winbox_printfont(const char *text, int x, int y, int font, int color);

// Dialogs. Until the toolkit draws them, each answers with the oldest
// answer queued by zu_winbox_pushanswer (a text, or an index or button
// written in decimal); an empty queue cancels: an empty text, -1 for a
// selector or a request. A request answers Ok at once in console mode.
void zu_winbox_pushanswer(const char *answer);
void zu_winbox_clearanswer(void);
int zu_winbox_getnbanswer(void);
int zu_winbox_request(const char *text, int x, int y);
void zu_winbox_addselect(int id, const char *text, int color);
int zu_winbox_select(const char *title, int *id, char *text, int x, int y, int flag);
int zu_winbox_listselect(int *id, char *text, int x, int y, int flag);
void zu_winbox_fileselect(const char *title, const char *extension, char *path, int x, int y);
void zu_winbox_passwordmodify(const char *title, char *text, int x, int y);
// The option-field editor dialog over a field (a new empty one for null);
// returns the edited field.
zu_tfield *zu_winbox_field(zu_tfield *field, const char *title, void *treeselector, int x, int y);
// The text editor window over a document (it may replace *document);
// until it is drawn it leaves the document as it is and answers 0.
int zu_winbox_texteditor(const char *title, zu_twbtexteditor **document, int x, int y, int columns, int rows,
                         int mode);

// Text documents: lines in 512-byte cells, a colour and a picture index per
// line, pictures owned by the document. Lines and attributes may be held
// packed (pack 1 to 5, a compression method); every line access unpacks.
struct twbtexteditorxline {
    int32_t color;     // RGB565, -1 for none
    int32_t numbitmap; // picture shown at the line, -1 for none
};
static_assert(sizeof(twbtexteditorxline) == 8, "line attribute is two words");

struct zu_twbtexteditor {
    tstr name; // first, so the record's address is the name's
    int32_t nbline;
    char *ptrline; // nbline cells of 512 bytes, or the packed block
    int32_t nbxline;
    twbtexteditorxline *ptrxline; // nbxline cells, or the packed block
    int32_t nbbitmap;
    zu_tbitmap **ptrbitmap;
    int32_t pack;
    int32_t linesize;  // nbline x 512 while plain, else the packed size
    int32_t xlinesize; // nbxline x 8 while plain, else the packed size
};

zu_twbtexteditor *zu_winbox_texteditornew(void);
void zu_winbox_texteditorfree(zu_twbtexteditor *document);
zu_twbtexteditor *zu_winbox_texteditorcopy(zu_twbtexteditor *document);
int zu_winbox_texteditorgetnbline(zu_twbtexteditor *document);
char *zu_winbox_texteditorgetname(zu_twbtexteditor *document);
void zu_winbox_texteditorsetname(zu_twbtexteditor *document, const char *name);
void zu_winbox_texteditorgetline(zu_twbtexteditor *document, char **text, int32_t *color, int32_t *numbitmap, int line);
void zu_winbox_texteditorinsertline(zu_twbtexteditor *document, const char *text, int color, int numbitmap, int line);
void zu_winbox_texteditorcrunch(zu_twbtexteditor *document, int level);
// The ETXT chunk: written in whatever pack level the document has; read
// from the chunk found from offset, null when there is none or it is not
// usable.
int zu_winbox_texteditorsavechunck(zu_twbtexteditor *document, int file);
zu_twbtexteditor *zu_winbox_texteditorloadchunck(int file, int limit, int offset);
