// Velkoran Zu window toolkit: the skin, the font table and text input,
// skinned windows with their controls, menus, event loops, the console log
// and the progress window, all drawn straight into the 16-bit screen; and
// text documents.
#pragma once

#include "zu_console.h"
#include "zu_types.h"

struct zu_tbitmap;
struct zu_tfield;
struct zu_twex;
struct zu_twbtexteditor;

#define zu_winboxfont_typemonospaced 0
#define zu_winboxfont_typeproportional 1
#define zu_winboxfont_mini0 0
#define zu_winboxfont_medium0 1
#define zu_winboxfont_proportional0 2
#define zu_winboxfont_bold0 3

#define zu_winbox_flagfontunderlined 0x1
#define zu_winbox_flagfontbold 0x2
#define zu_winbox_flagfontoutlined 0x4
#define zu_winbox_flagfontshadowed 0x8
#define zu_winbox_flagfontencrusted 0x10

#define zu_wbwindow_flagnone 0
#define zu_wbwindow_flagnoheader 0x1
#define zu_wbwindow_flaglockposx 0x2
#define zu_wbwindow_flaglockposy 0x4

#define zu_wbressourcecustombutton_arrowup 0
#define zu_wbressourcecustombutton_arrowdown 1
#define zu_wbressourcecustombutton_arrowleft 2
#define zu_wbressourcecustombutton_arrowright 3

// One bitmap font: glyphs of codes 32 to 127 in code order, sizex x sizey
// cells packed row by row in an 8-bit uncompressed sheet.
struct twinboxfont {
    zu_tbitmap *bitmap; // owned
    int32_t sizex;
    int32_t sizey;
    int32_t type;
    uint8_t width[128]; // advance of each code; codes 32 to 127 filled
};

struct twinboxcolor {
    int32_t packed; // RGB565
    int32_t alpha;
    int32_t red;
    int32_t green;
    int32_t blue;
};

// An entry of the global select list. position counts the entries added
// before it and survives sorting; index is the caller's value.
struct twinboxselect {
    int32_t position;
    int32_t index;
    int32_t reserved[2];
    int32_t color; // RGB565, the colour of its text
    tstr text;
};

// The toolkit state. Installed exactly while the logo picture is loaded.
struct twinbox {
    twinboxcolor color[5];
    int32_t nbfont;
    twinboxfont *ptrfont;
    zu_tbitmap *logo;
    zu_tbitmap *winbackground;
    zu_tbitmap *mainmenu;
    zu_tbitmap *submenuselect;
    zu_tbitmap *icons;
    zu_tbitmap *winbutton;
    zu_tbitmap *winborderleft;
    zu_tbitmap *winborderright;
    zu_tbitmap *winborderbottom;
    zu_tbitmap *button;
    zu_tbitmap *togglebutton;
    zu_tbitmap *hscroller;
    zu_tbitmap *hcursor;
    zu_tbitmap *vscroller;
    zu_tbitmap *vcursor;
    zu_tbitmap *colorpck;
    zu_tbitmap *progressbar;
    zu_tbitmap *checkbox;
    zu_tbitmap *slider;
    zu_tbitmap *spinner;
    zu_tbitmap *droplist;
    zu_tbitmap *buttonarrow[4]; // buttonup, buttondown, buttonleft, buttonright
    int32_t menupage;
    int32_t menupagestep;
    int32_t consolline; // scroll position of the console window
    tstr savedvolume;
    tstr saveddirectory;
    int32_t nbselect;         // entries offered to the next selection dialog
    twinboxselect *ptrselect; // nbselect cells, resized exactly
    int32_t nbtextbuffer;
    char *ptrtextbuffer; // the text editor's block buffer, 512-byte lines
    int32_t startupcursorx;
    int32_t startupcursory;
    int32_t editorshiftx;
    int32_t editorshifty;
    int32_t fieldeditordepth;
};

extern twinbox ptr_twinbox;

// Skin, palette, install ---------------------------------------------------

// 0 when installed, -1 when the skin's logo is missing. A toolkit already
// there (installed or not) is released first.
int zu_winbox_install(void);
void zu_winbox_uninstall(void);
// True while the skin's logo is loaded.
int zu_winbox_isinstalled(void);
int zu_winbox_getcolor0(void);
int zu_winbox_getcolor1(void);
int zu_winbox_getcolor2(void);
int zu_winbox_getcolor3(void);
int zu_winbox_getcolor4(void);
// Icon id of the 24 x 24 icon sheet as a new 16-bit picture; null without
// the sheet. The caller owns it.
zu_tbitmap *zu_winbox_createicon(int id);
// Registers the module's script operations on a class.
int zu_winbox_ginstall(zu_twex *wexclass);

// Console log ----------------------------------------------------------------
// The lines themselves and the printing are the console text's
// (zu_console.h); the toolkit shows them.

// Hands the console text the toolkit's flash window and full-screen page;
// the install does it.
void zu_winbox_registerconsol(void);
void zu_winbox_showdirectconsol(void);
void zu_winbox_directconsol(void);
void zu_winbox_showconsol(int x, int y);
void zu_winbox_consol(int x, int y);
// 0 keeps the interactive console closed on errors (a game host draws its
// own screen and shows no console window); 1, the default, allows it.
void zu_winbox_setconsolwindow(int allowed);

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

// Replaces sheet and cell size of a font of the same type; the picture is
// freed otherwise.
void zu_winbox_replacefont(zu_tbitmap *ptr_tbitmap, int sizex, int sizey, int font, int type);
int zu_winbox_getnamedfont(const char *name);
char *zu_winbox_getfontname(int index);

// Printing on the screen. A colour of -1 to -4 prints syntax-coloured text
// starting in state normal, comment, double-quoted, single-quoted.
void zu_winbox_printfont(const char *text, int x, int y, int font, int color);
void zu_winbox_printfontextended(const char *text, int xpos, int ypos, int font, int fontcolor, int lowcolor,
                                 int highcolor, int flag);
void zu_winbox_printpasswordfont(const char *text, int xpos, int ypos, int font, int color);
int zu_winbox_getsyntaxcolorfont(const char *string, int index);
// Line editors over a 512-byte text edited in place: blocking, and one pass
// (1 when Enter was pressed in it).
void zu_winbox_inputfont(char *text, int maxchar, int posx, int posy, int backcolor, int font, int color);
int zu_winbox_inputfontdynamic(char *text, int maxchar, int posx, int posy, int backcolor, int font, int color);
void zu_winbox_inputpasswordfont(char *text, int maxchar, int posx, int posy, int backcolor, int font, int color);

// Menus ------------------------------------------------------------------------

struct twinboxmenutitle {
    tstr name; // cut to 14 characters
    int32_t nbitem;
    char **item; // heap strings
};

struct zu_twinboxmenu {
    int32_t nbtitle;
    twinboxmenutitle *title;
};

#define ZU_WINBOX_MENUSEPARATOR "--------------"

zu_twinboxmenu *zu_winbox_createmenu(void);
void zu_winbox_freemenu(zu_twinboxmenu *menu);
void zu_winbox_addmenu(zu_twinboxmenu *menu, const char *title, const char *item);
int zu_winbox_getmenu(zu_twinboxmenu *menu, const char *title, const char *item);
void zu_winbox_drawmenu(zu_twinboxmenu *menu);
int zu_winbox_rollmenu(zu_twinboxmenu *menu, int code, int x, int y);
int zu_winbox_rollchildmenu(zu_twinboxmenu *menu, int code, zu_twinboxmenu *child, int childcode);
int zu_winbox_menudynamic(zu_twinboxmenu *menu);
int zu_winbox_menu(zu_twinboxmenu *menu);

// Windows and controls -----------------------------------------------------------

// A control. Bound variables are kept as 32-bit address words: they are
// the caller's (or a script's) variables and must outlive the window.
struct zu_twbressource {
    int32_t type;
    int32_t hit;
    tstr name;
    tstr text;
    zu_tbitmap *bitmap; // the caller's
    int32_t posx;
    int32_t posy;
    int32_t sizex;
    int32_t sizey;
    int32_t min;
    int32_t max;
    zu_p32<int32_t> ptrmin;
    zu_p32<int32_t> ptrmax;
    int32_t mask;
    int32_t comp;
    zu_p32<int32_t> ptrlong;
    zu_p32<char> ptrchar;
    zu_p32<int32_t> inertia;
    zu_p32<int32_t> alpha;
    zu_p32<int32_t> red;
    zu_p32<int32_t> green;
    zu_p32<int32_t> blue;
    int32_t shortcut;
};

enum {
    zu_wbressource_text = 0,
    zu_wbressource_checkbox,
    zu_wbressource_invcheckbox,
    zu_wbressource_button,
    zu_wbressource_invisiblebutton,
    zu_wbressource_intinput,
    zu_wbressource_charinput,
    zu_wbressource_line,
    zu_wbressource_color,
    zu_wbressource_box,
    zu_wbressource_blackbox,
    zu_wbressource_whitebox,
    zu_wbressource_groupbox,
    zu_wbressource_hscroller,
    zu_wbressource_vscroller,
    zu_wbressource_simplebutton,
    zu_wbressource_charpasswordinput,
    zu_wbressource_togglebutton,
    zu_wbressource_invtogglebutton,
    zu_wbressource_slider,
    zu_wbressource_spinner,
    zu_wbressource_droplist,
    zu_wbressource_custombutton,
};

struct zu_twbwindow {
    tstr name;
    int32_t flag;
    int32_t posx;
    int32_t posy;
    int32_t headsizex;
    int32_t headsizey;
    int32_t sizex;
    int32_t sizey;
    zu_twinboxmenu *menu; // owned
    int32_t nbressource;
    zu_twbressource *ptrressource; // owned
    zu_tbitmap *bitmap;            // the client picture, owned
    uint16_t *screensave;          // the screen under the window
};

zu_tbitmap *zu_winbox_windowcreatebitmap(const char *name, int sizex, int sizey, zu_twinboxmenu *ptr_twinboxmenu,
                                         int color1, int color2, int color3);
zu_twbwindow *zu_winbox_windowcreate(const char *name, zu_tbitmap *ptr_tbitmap, zu_twinboxmenu *ptr_twinboxmenu,
                                     int flag, int posx, int posy);
void zu_winbox_windowkill(zu_twbwindow *ptr_twbwindow);
// The windows open now, oldest first; null outside the range. Layout
// checks find a dialog's window through them.
int zu_winbox_getnbwindow(void);
zu_twbwindow *zu_winbox_getindexedwindow(int index);
void zu_winbox_windowdisplay(zu_twbwindow *ptr_twbwindow);
void zu_winbox_windowrefresh(zu_twbwindow *ptr_twbwindow);
void zu_winbox_windowsetpos(zu_twbwindow *ptr_twbwindow, int posx, int posy);
// Position and sizes; 0 for a null window.
int zu_winbox_windowgetposx(zu_twbwindow *ptr_twbwindow);
int zu_winbox_windowgetposy(zu_twbwindow *ptr_twbwindow);
int zu_winbox_windowgetheadsizex(zu_twbwindow *ptr_twbwindow);
int zu_winbox_windowgetheadsizey(zu_twbwindow *ptr_twbwindow);
int zu_winbox_windowgetuserposx(zu_twbwindow *ptr_twbwindow);
int zu_winbox_windowgetuserposy(zu_twbwindow *ptr_twbwindow);
// Drawing at client positions, straight onto the screen.
void zu_winbox_windowdrawbox(zu_twbwindow *ptr_twbwindow, int startx, int starty, int sizex, int sizey, int alpha,
                             int red, int green, int blue, int drawtype, int drawalpha, int drawred, int drawgreen,
                             int drawblue);
void zu_winbox_windowdrawbitmapblock(zu_twbwindow *ptr_twbwindow, int startx, int starty, int blockstartx,
                                     int blockstarty, int blocksizex, int blocksizey, zu_tbitmap *ptr_tbitmap,
                                     int drawtype, int drawalpha, int drawred, int drawgreen, int drawblue);
void zu_winbox_windowdrawbitmap(zu_twbwindow *ptr_twbwindow, int startx, int starty, zu_tbitmap *ptr_tbitmap,
                                int drawtype, int drawalpha, int drawred, int drawgreen, int drawblue);
void zu_winbox_windowdrawline(zu_twbwindow *ptr_twbwindow, float x1, float y1, float x2, float y2, int alpha, int red,
                              int green, int blue, int drawtype, int drawalpha, int drawred, int drawgreen,
                              int drawblue);
void zu_winbox_windowdrawpixel(zu_twbwindow *ptr_twbwindow, int x, int y, int alpha, int red, int green, int blue,
                               int drawtype, int drawalpha, int drawred, int drawgreen, int drawblue);
void zu_winbox_windowgetpixel(zu_twbwindow *ptr_twbwindow, int x, int y, int *red, int *green, int *blue);
void zu_winbox_windowprint(zu_twbwindow *ptr_twbwindow, const char *text, int posx, int posy, int font, int color);
void zu_winbox_windowprintpassword(zu_twbwindow *ptr_twbwindow, const char *text, int posx, int posy, int font,
                                   int color);
void zu_winbox_windowinput(zu_twbwindow *ptr_twbwindow, char *text, int maxchar, int posx, int posy, int backcolor,
                           int font, int color);
void zu_winbox_windowinputpassword(zu_twbwindow *ptr_twbwindow, char *text, int maxchar, int posx, int posy,
                                   int backcolor, int font, int color);

// Control creators: positions and sizes in 2-pixel units.
void zu_winbox_windowcreatetextressource(zu_twbwindow *w, const char *name, const char *text, int posx, int posy,
                                         int shortcut);
void zu_winbox_windowcreatecheckboxressource(zu_twbwindow *w, const char *name, const char *text, int posx, int posy,
                                             int mask, int comp, int32_t *value, int shortcut);
void zu_winbox_windowcreateinvcheckboxressource(zu_twbwindow *w, const char *name, const char *text, int posx, int posy,
                                                int mask, int comp, int32_t *value, int shortcut);
void zu_winbox_windowcreatebuttonressource(zu_twbwindow *w, const char *name, const char *text, zu_tbitmap *ptr_tbitmap,
                                           int posx, int posy, int sizex, int sizey, int shortcut);
void zu_winbox_windowcreateinvisiblebuttonressource(zu_twbwindow *w, const char *name, const char *text,
                                                    zu_tbitmap *ptr_tbitmap, int posx, int posy, int sizex, int sizey,
                                                    int shortcut);
void zu_winbox_windowcreateintinputressource(zu_twbwindow *w, const char *name, const char *text, int posx, int posy,
                                             int sizex, int min, int max, int32_t *value, int shortcut);
void zu_winbox_windowcreatecharinputressource(zu_twbwindow *w, const char *name, const char *text, int posx, int posy,
                                              int sizex, char *value, int shortcut);
void zu_winbox_windowcreatelineressource(zu_twbwindow *w, const char *name, const char *text, int posx, int posy,
                                         int sizex, int shortcut);
void zu_winbox_windowcreatecolorressource(zu_twbwindow *w, const char *name, const char *text, int posx, int posy,
                                          int32_t *alpha, int32_t *red, int32_t *green, int32_t *blue, int shortcut);
void zu_winbox_windowcreateboxressource(zu_twbwindow *w, const char *name, const char *text, int posx, int posy,
                                        int sizex, int sizey, int shortcut);
void zu_winbox_windowcreateblackboxressource(zu_twbwindow *w, const char *name, const char *text, int posx, int posy,
                                             int sizex, int sizey, int shortcut);
void zu_winbox_windowcreatewhiteboxressource(zu_twbwindow *w, const char *name, const char *text, int posx, int posy,
                                             int sizex, int sizey, int shortcut);
void zu_winbox_windowcreategroupboxressource(zu_twbwindow *w, const char *name, const char *text, int posx, int posy,
                                             int sizex, int sizey, int shortcut);
void zu_winbox_windowcreatehscrollerressource(zu_twbwindow *w, const char *name, const char *text, int posx, int posy,
                                              int32_t *min, int32_t *max, int fast, int32_t *cursor, int32_t *inertia,
                                              int shortcut);
void zu_winbox_windowcreatevscrollerressource(zu_twbwindow *w, const char *name, const char *text, int posx, int posy,
                                              int32_t *min, int32_t *max, int fast, int32_t *cursor, int32_t *inertia,
                                              int shortcut);
void zu_winbox_windowcreatesimplebuttonressource(zu_twbwindow *w, const char *name, const char *text, int posx,
                                                 int posy, int sizex, int sizey, int shortcut);
void zu_winbox_windowcreatecharpasswordinputressource(zu_twbwindow *w, const char *name, const char *text, int posx,
                                                      int posy, int sizex, char *value, int shortcut);
void zu_winbox_windowcreatetogglebuttonressource(zu_twbwindow *w, const char *name, const char *text, int posx,
                                                 int posy, int mask, int comp, int32_t *value, int shortcut);
void zu_winbox_windowcreateinvtogglebuttonressource(zu_twbwindow *w, const char *name, const char *text, int posx,
                                                    int posy, int mask, int comp, int32_t *value, int shortcut);
void zu_winbox_windowcreatesliderressource(zu_twbwindow *w, const char *name, const char *text, int posx, int posy,
                                           int min, int max, int32_t *value, int shortcut);
void zu_winbox_windowcreatespinnerressource(zu_twbwindow *w, const char *name, const char *text, int posx, int posy,
                                            int min, int max, int32_t *value, int shortcut);
void zu_winbox_windowcreatedroplistressource(zu_twbwindow *w, const char *name, const char *text, int posx, int posy,
                                             char *listname, int shortcut);
void zu_winbox_windowcreatecustombuttonressource(zu_twbwindow *w, const char *name, const char *text, int posx,
                                                 int posy, int index, int shortcut);
// Queries on the first control of that name (ignoring case); 0 when none.
int zu_winbox_windowgetposxressource(zu_twbwindow *w, const char *name);
int zu_winbox_windowgetposyressource(zu_twbwindow *w, const char *name);
int zu_winbox_windowgetsizexressource(zu_twbwindow *w, const char *name);
int zu_winbox_windowgetsizeyressource(zu_twbwindow *w, const char *name);
int zu_winbox_windowgetrealposxressource(zu_twbwindow *w, const char *name);
int zu_winbox_windowgetrealposyressource(zu_twbwindow *w, const char *name);
// The control's hit flag, cleared by the reading.
int zu_winbox_windowtestressource(zu_twbwindow *w, const char *name);

// Event loops: blocking and one pass. -1 closed (or not installed), 0 with
// client coordinates, -1,-1 (outside) or -2,-2 (dragged), > 0 a menu code.
int zu_winbox_windowtest(zu_twbwindow *w, int *x, int *y);
int zu_winbox_windowtestdynamic(zu_twbwindow *w, int *x, int *y);

// Progress window ---------------------------------------------------------------

zu_twbwindow *zu_winbox_installprogress(int posx, int posy);
void zu_winbox_progress(zu_twbwindow *ptr_twbwindow, const char *text, int font, int progress);
void zu_winbox_uninstallprogress(zu_twbwindow *ptr_twbwindow);

// Dialogs. A caller that knows the answer (a test, an unattended run)
// queues it with zu_winbox_pushanswer (a text, or an index or button written
// in decimal): a dialog takes the oldest queued answer instead of opening.
// With an empty queue the dialog opens its window; without the toolkit or
// a screen it answers as cancelled (values unchanged, -1 for a request).
// Queued answers: a request "0" for Ok (anything else is Cancel); the int,
// float and mask dialogs a number (decimal, or 0x hexadecimal for masks),
// empty for Cancel; the text dialogs the text; the colour picker "alpha red
// green blue"; the System window any text. A request answers Ok at once in
// console mode.
void zu_winbox_pushanswer(const char *answer);
void zu_winbox_clearanswer(void);
int zu_winbox_getnbanswer(void);
// No answer will come any more and nobody is at the screen (a test whose
// injected input ran out): while set, an empty queue answers every dialog
// as cancelled, except a request, which answers Ok so that the editors that
// ask before leaving do leave; an open request ends Ok at its next pass, and
// a window's event loop reads input once and reports its window closed.
void zu_winbox_setnoanswer(int flag);
int zu_winbox_getnoanswer(void);
// Takes the oldest queued answer into answer (size bytes with its zero): 1,
// or 0 when none is queued.
int zu_winbox_takeanswer(char *answer, int size);
// 0 for Ok, -1 for Cancel; closing the window does not end it.
int zu_winbox_request(const char *text, int x, int y);
// Value dialogs over a value edited in place: Cancel gives back the value
// given, closing the window keeps what it shows. Texts are 512-byte
// strings; the password dialog shows its text as stars only.
void zu_winbox_modify(const char *title, int32_t *value, int min, int max, int x, int y);
void zu_winbox_floatmodify(const char *title, float *value, float min, float max, int x, int y);
void zu_winbox_stringmodify(const char *title, char *text, int x, int y);
void zu_winbox_passwordmodify(const char *title, char *text, int x, int y);
// The 32-bit mask dialog, one check box per bit.
void zu_winbox_idmodify(const char *title, int32_t *id, int x, int y);
// The colour picker; a press outside its controls picks the screen pixel
// under the pointer (red, green and blue).
void zu_winbox_selectcolor(int32_t *alpha, int32_t *red, int32_t *green, int32_t *blue);
// The System window with the memory figures read live.
void zu_winbox_system(void);
// The chosen screen mode number through the global select list, or -1.
int zu_winbox_screenselect(int x, int y);

// Name lists of the current directory: a new block of NUL-ended names
// ending with one more NUL (never null, the caller frees it with
// zu_mem_dealloc) and the count; -1 without the toolkit (block not set).
// The file list takes the names whose extension equals extension ignoring
// case, or every name for "*".
int zu_winbox_getfile(const char *extension, char **block);
int zu_winbox_getdir(char **block);
int zu_winbox_getvol(char **block);

// Select lists: the global list offered to the next selection dialog, and
// tree lists shown as a foldable outline.
// The dialogs return the chosen entry's position (its index through id,
// its text into text), or -1; flag bit 0 sorts by text ignoring case, the
// later-added of equal texts first. Both empty the list. "Selector" also
// answers a typed line: -1, index 0 and the line in text.
void zu_winbox_addselect(int id, const char *text, int color);
int zu_winbox_getnbselect(void);
// Index, text and colour of an entry; 0, "" and 0 outside the list.
void zu_winbox_getselect(int numselect, int32_t *index, char *text, int32_t *color);
void zu_winbox_freeselect(void);
int zu_winbox_select(const char *title, int *id, char *text, int x, int y, int flag);
int zu_winbox_listselect(int *id, char *text, int x, int y, int flag);

struct twinboxtreeselectentry {
    int32_t position;
    int32_t id;
    int32_t depth;    // 0 for a root
    int32_t expanded; // 0 folded, 1 open
    tstr text;
};
struct zu_twinboxtreeselect {
    int32_t nbentry;
    twinboxtreeselectentry *ptrentry;
};
zu_twinboxtreeselect *zu_winbox_createtreeselect(void);
int zu_winbox_addtreeselect(zu_twinboxtreeselect *tree, int index, const char *text, int parentindex);
int zu_winbox_getnbtreeselect(zu_twinboxtreeselect *tree);
void zu_winbox_gettreeselect(zu_twinboxtreeselect *tree, int numselect, int32_t *index, char *text, int32_t *level);
void zu_winbox_closetreeselect(zu_twinboxtreeselect *tree);
// The outline dialog: the chosen entry's position, or -1.
int zu_winbox_treeselect(zu_twinboxtreeselect *tree, const char *title, int32_t *index, char *result, int x, int y);

// The file selector: navigates the current volume and directory (left
// where the user went) and answers a bare name in path, given the first
// extension of the comma list when it has another one; "" when closed.
void zu_winbox_fileselect(const char *title, const char *extension, char *path, int x, int y);

// The memory viewer: a dump of the bytes from the address, "??" for those
// outside the heap that holds it; runs until closed.
void zu_winbox_memoryedit(void *address);

// The option-field editor dialog over a field (a new empty one for null);
// returns the edited field.
zu_tfield *zu_winbox_field(zu_tfield *field, const char *title, zu_twinboxtreeselect *treeselector, int x, int y);
// 1 while an open field editor (any depth) edits that field, else 0.
int zu_winbox_fieldisopen(zu_tfield *field);
// The text editor window over a document (it may replace *document, and
// hands it back packed with method 2). 1 only when a select-only editor
// was closed by a click into the text; the startup cursor then holds the
// clicked column and line, and after any closing the last cursor.
int zu_winbox_texteditor(const char *title, zu_twbtexteditor **document, int x, int y, int columns, int rows,
                         int mode);
void zu_winbox_texteditorsetstartupcursor(int cursorx, int cursory);
void zu_winbox_texteditorgetstartupcursor(int32_t *cursorx, int32_t *cursory);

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
    int32_t room;      // cells both plain blocks hold when more than nbline (0: exactly nbline)
};

// Every operation takes a null document as doing nothing (0 or null).
// Line and picture indexes outside the document change nothing.
zu_twbtexteditor *zu_winbox_texteditornew(void);
void zu_winbox_texteditorfree(zu_twbtexteditor *document);
// A deep copy, pictures included, at pack level 0.
zu_twbtexteditor *zu_winbox_texteditorcopy(zu_twbtexteditor *document);
int zu_winbox_texteditorgetnbline(zu_twbtexteditor *document);
int zu_winbox_texteditorgetnbbitmap(zu_twbtexteditor *document);
char *zu_winbox_texteditorgetname(zu_twbtexteditor *document);
void zu_winbox_texteditorsetname(zu_twbtexteditor *document, const char *name);
// The text is the line's own 512-byte cell, not a copy.
void zu_winbox_texteditorgetline(zu_twbtexteditor *document, char **text, int32_t *color, int32_t *numbitmap, int line);
void zu_winbox_texteditorsetline(zu_twbtexteditor *document, const char *text, int color, int numbitmap, int line);
// A line's cell for reading only, null outside the document: nothing is
// written to it, so its last byte need not end the line; read at most
// ZU_STRSIZE - 1 bytes.
const char *zu_winbox_texteditorpeekline(zu_twbtexteditor *document, int line);
// line -1 appends.
void zu_winbox_texteditorinsertline(zu_twbtexteditor *document, const char *text, int color, int numbitmap, int line);
// Appends count lines laid one after another in lines, each ended by a
// NUL, all with the given attributes: one block of cells, each line copied
// once.
void zu_winbox_texteditorappendlines(zu_twbtexteditor *document, const char *lines, int count, int color,
                                     int numbitmap);
void zu_winbox_texteditordeleteline(zu_twbtexteditor *document, int line);
void zu_winbox_texteditorinsertblock(zu_twbtexteditor *document, int line, int nbblock);
void zu_winbox_texteditordeleteblock(zu_twbtexteditor *document, int line, int nbblock);
void zu_winbox_texteditordeleteallline(zu_twbtexteditor *document);
// The document owns the picture from then on; one of the same name
// (ignoring case) is replaced. The picture's index, or -1.
int zu_winbox_texteditorinsertbitmap(zu_twbtexteditor *document, zu_tbitmap *bitmap);
// The picture goes back to the caller; line indexes follow.
void zu_winbox_texteditordeletebitmap(zu_twbtexteditor *document, int numbitmap);
zu_tbitmap *zu_winbox_texteditorgetptrbitmap(zu_twbtexteditor *document, int numbitmap);
// Brings the document to pack level 0 (plain) or 1 to 5 (a byte method).
void zu_winbox_texteditorcrunch(zu_twbtexteditor *document, int level);
// 0 when equal (name, lines, colours, picture indexes and count), else -1.
int zu_winbox_texteditorcmp(zu_twbtexteditor *document1, zu_twbtexteditor *document2);
int zu_winbox_texteditorcmpcase(zu_twbtexteditor *document1, zu_twbtexteditor *document2);
// The ETXT chunk: written in whatever pack level the document has; read
// from the chunk found from offset, null when there is none or it is not
// usable.
int zu_winbox_texteditorsavechunck(zu_twbtexteditor *document, int file);
zu_twbtexteditor *zu_winbox_texteditorloadchunck(int file, int limit, int offset);
// An ETXT file; a missing or empty file gives an empty document. The save
// replaces the file only once it is wholly written (0), else keeps the old
// one (-1).
zu_twbtexteditor *zu_winbox_texteditorload(const char *filename);
int zu_winbox_texteditorsave(zu_twbtexteditor *document, const char *filename);
// Plain text: never null; line feeds end lines, carriage returns go, tabs
// become two blanks, lines stop at 511 characters. The save writes a line
// feed between lines, through the same safe path as above.
zu_twbtexteditor *zu_winbox_texteditorloadtxt(const char *filename);
int zu_winbox_texteditorsavetxt(zu_twbtexteditor *document, const char *filename);
// Buffers: tabs stay, a NUL ends the reading; the buffer form ends every
// line with a line feed, in a new block the caller frees (null and 0 for
// no line).
zu_twbtexteditor *zu_winbox_texteditorcreatefrombuffer(const void *buffer, int size);
void zu_winbox_texteditorconverttobuffer(zu_twbtexteditor *document, void **buffer, int32_t *size);
// Scrambles or unscrambles the printable characters with a password of
// printable characters (0); others are refused (-1) with a console line.
int zu_winbox_texteditorencrypt(zu_twbtexteditor *document, const char *password);
int zu_winbox_texteditordecrypt(zu_twbtexteditor *document, const char *password);
// Registers the document operations with a script class.
void zu_winbox_ginstalltextdocument(zu_twex *wexclass);

// Shared by the toolkit's files ---------------------------------------------

// Draw factors of an RGB565 colour.
void zu_winbox_colorfactors(int color, int *red, int *green, int *blue);
// Copies the window's visible area from the screen into its saved block
// (save 1) or back (save 0).
void zu_winbox_windowarea(zu_twbwindow *w, int save);
// Draws a copy of p stretched to width w at x, y (its left half, its middle
// column repeated, its right half) into a picture, or onto the screen for
// a null target.
void zu_winbox_drawstretched(zu_tbitmap *target, zu_tbitmap *p, int x, int y, int w, int drawtype);
// The control drawing of the window display.
void zu_winbox_displayressources(zu_twbwindow *w);
// Sorts the global select list as the selection dialogs' flag bit 0 does.
void zu_winbox_sortselect(void);
// The pop-up of title t at x, y: the 1-based row chosen, 0 for none.
int zu_winbox_popupmenu(zu_twinboxmenu *menu, int t, int x, int y);
// The "Winbox" header menu at the pointer: 1 when "Close" was chosen.
int zu_winbox_headermenu(void);
// The script operations of the module, in registration order: name and
// whether it is built (the others register once their operation exists).
int zu_winbox_getnbregistration(void);
const char *zu_winbox_getregistration(int index, int *built);

// Text editor file, picture, script and plug-in commands; the script outline.

// The outline of a script document (its constants, variables and function
// declarations; null leaves them out) followed by the project's section;
// the caller frees it with zu_winbox_closetreeselect.
zu_twinboxtreeselect *zu_winbox_texteditorcreatetreeselect(zu_twbtexteditor *document);

// Window editor ----------------------------------------------------------------

// The int of generated C code.
typedef int zu_int;

// The text fields of a designed control, in the order the resource file
// and the property dialog give them.
enum {
    zu_wbeditor_name = 0,
    zu_wbeditor_text,
    zu_wbeditor_bitmap,
    zu_wbeditor_sizex,
    zu_wbeditor_sizey,
    zu_wbeditor_min,
    zu_wbeditor_max,
    zu_wbeditor_ptrmin,
    zu_wbeditor_ptrmax,
    zu_wbeditor_mask,
    zu_wbeditor_comp,
    zu_wbeditor_long,
    zu_wbeditor_char,
    zu_wbeditor_inertia,
    zu_wbeditor_alpha,
    zu_wbeditor_red,
    zu_wbeditor_green,
    zu_wbeditor_blue,
    zu_wbeditor_shortcut,
    zu_wbeditor_nbfield
};
#define ZU_WBEDITOR_NBTYPE 23

// One designed control: a type 0 to 22 (others come only from files), its
// place in 2-pixel units and its fields as text, pasted into generated code.
struct twbeditorresource {
    int32_t type;
    int32_t posx;
    int32_t posy;
    tstr field[zu_wbeditor_nbfield];
};

// A designed window: its client size in 2-pixel units, flags, names and
// controls in creation order (cells owned, resized one at a time).
struct twbeditor {
    int32_t sizex;
    int32_t sizey;
    int32_t flag;
    tstr windowname;
    tstr ptrwindowname;
    tstr menuname;
    tstr bitmapname;
    int32_t nbresource;
    twbeditorresource *resources;
    tstr file; // the file last loaded or saved
};

// The running editor: the design, its menus, the preview window rebuilt by
// every display and the variables the preview controls are bound to.
struct twbeditorstate {
    twbeditor design;
    zu_twinboxmenu *menu;         // File and Plugin
    zu_twinboxmenu *resourcemenu; // the pop-up
    zu_twbwindow *window;         // the preview, null before the first display
    tstr textvalue;
    int32_t value, alpha, red, green, blue;
    int32_t scrollmin, scrollmax, scrollcursor, scrollinertia;
    int32_t clickx, clicky; // where the pop-up was opened
    zu_twbwindow *dialog;   // a property dialog while it is open
};

// The editor: one modal call that returns when Exit is confirmed.
void zu_winbox_windoweditor(void);
// The editor running now (the innermost), or null.
twbeditorstate *zu_winbox_windoweditorcurrent(void);

// Design records. New frees the controls and sets a new design (256 x 128,
// flag 0, no names, no file); free releases the controls only.
void zu_winbox_windoweditornew(twbeditor *design);
void zu_winbox_windoweditorfree(twbeditor *design);
// Appends a zeroed control (or a copy of one): its cell, null on failure.
twbeditorresource *zu_winbox_windoweditoraddressource(twbeditor *design, const twbeditorresource *copy);
void zu_winbox_windoweditordeleteressource(twbeditor *design, int index);
// The name of a control type, "" outside 0 to 22.
const char *zu_winbox_windoweditortypename(int type);
// Fills the empty fields a type keeps and empties those it does not.
void zu_winbox_windoweditornormalize(twbeditor *design);

// Resource files. Save writes the design and its generated C and Wex code
// through the safe-write path: 0 written, -1 (with a red console line and
// a request) with the old file kept. Read loads the design section of a
// file: 0 when read to its last control, -1 when it stopped early or
// refused the file. Load asks for the file first.
int zu_winbox_windoweditorsave(const twbeditor *design, const char *path);
int zu_winbox_windoweditorread(twbeditor *design, const char *path);
void zu_winbox_windoweditorload(twbeditor *design);
// The generated code of a design: language 0 C, 1 Wex. A new block of
// *size bytes with a zero after them, freed with zu_mem_dealloc. Fields
// that must be code but are not a plain name, &name, a->b or an integer
// become comments (with a console warning) and a neutral value.
#define ZU_WBEDITOR_C 0
#define ZU_WBEDITOR_WEX 1
char *zu_winbox_windoweditorgenerate(const twbeditor *design, int language, int32_t *size);

// Canvas: rebuilds and draws the preview with its handles (no flush); the
// control whose handle is under a screen point (the top-most), or -1.
void zu_winbox_windoweditordisplay(twbeditorstate *editor);
int zu_winbox_windoweditorhit(twbeditorstate *editor, int x, int y);
// The pointer commands and the control property dialog.
void zu_winbox_windoweditordrag(twbeditorstate *editor);
void zu_winbox_windoweditorresource(twbeditorstate *editor, int code);
void zu_winbox_windoweditorproperty(twbeditorstate *editor, int index, char *typetext);
