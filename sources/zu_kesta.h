// Velkoran Zu picture editor "Kesta Paint": the editor state, its one-level
// undo, the full-screen display and window refresh, new pictures, resizing,
// loading and saving, the palette slot history, the brush operations, the
// mouse-driven drawing tools, the filters and the palette tools, the
// picture and video viewers and the video maker. Every
// operation works on the one editor state, so scripts can drive it without
// the main loop.
#pragma once

#include "zu_types.h"

struct zu_tbitmap;
struct zu_twbwindow;
struct zu_twinboxmenu;
struct zu_twex;

// Bits of tkesta.flag.
#define zu_kesta_flagdrawbar 1    // cross-hair through the mouse
#define zu_kesta_flagcoordinate 2 // mouse position printed in picture coordinates
#define zu_kesta_flagpalette 4    // palette tools keep the look of 8-bit pictures
#define zu_kesta_flagalpha 8      // channels shown and written by pixel writes:
#define zu_kesta_flagred 16       // bits 3 to 6 shifted right by 3 are the
#define zu_kesta_flaggreen 32     // pictures' global channel-write mask
#define zu_kesta_flagblue 64
#define zu_kesta_flagchannels 120
#define zu_kesta_flagdefault 120

struct tkesta {
    zu_tbitmap *clientbitmap;
    zu_twbwindow *window;
    zu_twinboxmenu *menu;
    zu_tbitmap *bitmap;     // the picture edited, owned by the editor
    zu_tbitmap *brush;      // null: tools draw plain pixels in the brush colour
    zu_tbitmap *undobitmap; // the one undo copy
    tstr filename;          // last loaded or saved, empty for a new picture
    tstr undofilename;
    tstr name;
    int32_t sizex, sizey;
    int32_t bitperpixel;
    int32_t zoom; // power of two, 0..3
    int32_t flag;
    int32_t oldpalette, lastpalette, currentpalette;
    int32_t alpha, red, green, blue; // brush colour
    int32_t drawtype;
    tstr drawtypename;
    int32_t precision;      // colour tolerance of the fills
    int32_t shiftx, shifty; // scroll in screen pixels of the zoomed picture
    zu_twbwindow *dialog;   // the media viewer's or video maker's window while open
};
extern tkesta ptr_tkesta;

// Clears the state and sets the defaults the main loop starts from (draw
// mode flatalpha, all channels, precision 255); frees nothing.
void zu_kesta_resetstate(void);
// Frees the picture, the brush and the undo copy held by the state.
void zu_kesta_freestate(void);

// State access.
zu_tbitmap *zu_kesta_getbitmap(void);
void zu_kesta_setbitmap(zu_tbitmap *picture);
zu_tbitmap *zu_kesta_getbrush(void);
void zu_kesta_setbrush(zu_tbitmap *picture);
void zu_kesta_getbrushcolor(int *alpha, int *red, int *green, int *blue);
void zu_kesta_setbrushcolor(int alpha, int red, int green, int blue);
int zu_kesta_getprecision(void);
int zu_kesta_getoldpalette(void);
int zu_kesta_getlastpalette(void);
int zu_kesta_getcurrentpalette(void);
// A pick of a palette slot: the history moves one step, newest current.
void zu_kesta_pickpalette(int slot);
// The mouse in picture coordinates under zoom and scroll, unclipped.
int zu_kesta_getmousex(void);
int zu_kesta_getmousey(void);
void zu_kesta_recordundo(void);
// Swaps picture and undo copy (and their file names): a second undo redoes.
void zu_kesta_undo(void);
void zu_kesta_display(void);
void zu_kesta_displaywindow(void);

// Pictures and files.
void zu_kesta_newpicture(void);
void zu_kesta_setsize(void);
void zu_kesta_changesize(void);
// The picture load dialog; the caller owns the picture. The chosen path is
// remembered as the editor's file name.
zu_tbitmap *zu_kesta_load(void);
// Save to the remembered name (asking one when there is none); a failed
// save prints a red line, shows a request and keeps the old file.
void zu_kesta_save(zu_tbitmap *picture);
void zu_kesta_saveas(zu_tbitmap *picture);

// Brush operations that need no mouse.
void zu_kesta_brushcreate(void);
void zu_kesta_brushcreatesmooth(void);
void zu_kesta_brushrotate(void);
void zu_kesta_brushmirrorh(void);
void zu_kesta_brushmirrorv(void);
void zu_kesta_brushsetsize(void);
void zu_kesta_brushchangesize(void);
void zu_kesta_brushsettext(void);
void zu_kesta_brushsetsmalltext(void);
void zu_kesta_brushgetpoint(void);
void zu_kesta_brushgetcolor(void);

// Mouse-driven tools: each runs until the right button is pressed.
void zu_kesta_drawpoint(void);
void zu_kesta_drawline(void);
void zu_kesta_drawsquare(void);
void zu_kesta_drawbox(void);
void zu_kesta_drawcurve(void);
void zu_kesta_drawcircle(void);
void zu_kesta_drawelipse(void);
void zu_kesta_drawfill(void);
void zu_kesta_drawfillh(void);
void zu_kesta_drawfillv(void);
void zu_kesta_brushcopy(void);
void zu_kesta_brushmove(void);
void zu_kesta_shiftview(void);
void zu_kesta_shiftpicture(void);

// Filters: each runs until the right button is pressed, over rectangles
// picked by two clicks (the same pixel twice: the whole picture).
void zu_kesta_filteralphatorgb(void);
void zu_kesta_filterrgbtoalpha(void);
void zu_kesta_filterreplacecolor(void);
void zu_kesta_filteraddcolor(void);
void zu_kesta_filtersmooth(void);
void zu_kesta_filtermonochrome(void);

// Palette tools.
void zu_kesta_colorsimport(void);
void zu_kesta_colorsdefault(void);
void zu_kesta_colorscopy(void);
void zu_kesta_colorsgradient(void);
void zu_kesta_colorsscan(void);
void zu_kesta_colorsmonochrome(void);
void zu_kesta_colorsadjust(void);
void zu_kesta_colorscopyblock(void);
void zu_kesta_colorsreduce(void);
void zu_kesta_colorsorganize(void);

// Viewers and the video maker. Each is modal and frees what it made
// before it returns 0. viewvideo plays the file full screen (posx and posy
// unused) with the player flags given and drawing on; the others open the
// "Media viewer", "Create video" and a file dialog for the video report.
int zu_kesta_viewvideo(const char *filename, const char *soundname, int posx, int posy, int flag);
int zu_kesta_viewpict(void);
int zu_kesta_createvideo(void);
int zu_kesta_printvideoinfo(void);

// Runs the picture editor on the picture (a new screen-size 24-bit picture
// for null) until the user quits it; the picture it ends with, which may be
// another record than the one given: the caller takes it as its own.
zu_tbitmap *zu_kesta_main(zu_tbitmap *picture);

// Registers the editor's script operations on a class.
int zu_kesta_ginstall(zu_twex *wexclass);

// Shared by the editor's own files -------------------------------------------

// Draws the picture zoomed by 2^zoom with its top-left at screen (x, y),
// channels filtered by mask (the global channel-mask bits; alpha alone shows
// as grey). Only the part that reaches the screen is scaled, so any picture
// size and zoom costs at most a screen's worth of memory.
void zu_kesta_drawzoomed(zu_tbitmap *picture, int zoom, int64_t x, int64_t y, int mask);
// Palette writes of the palette tools: with the "Change palette" bit the
// pixels of an 8-bit picture move to the nearest new entry, without it they
// take their entries' new colours.
void zu_kesta_writepalette(int entry, int alpha, int red, int green, int blue);
void zu_kesta_writeallpalette(const void *palette);
// The modal steps of the tools. Each waiting loop presents the screen and
// reads input once per pass. waitclick and rubberband answer false on a
// right press (the tool returns); a click gives the screen and picture
// positions of the mouse.
struct tkestapoint {
    int sx, sy; // screen
    int px, py; // picture
};
void zu_kesta_waitrelease(void);
bool zu_kesta_waitclick(tkestapoint *at);
// Preview kinds of the rubber band.
enum {
    zu_kesta_previewline,
    zu_kesta_previewrectangle,
    zu_kesta_previewcurve,
    zu_kesta_previewcircle,
    zu_kesta_previewellipse
};
// Shows the preview from the anchor (and the second point for the curve)
// until the next click, which it gives in *at.
bool zu_kesta_rubberband(int kind, const tkestapoint &anchor, const tkestapoint *second, tkestapoint *at);
// The right button's press, the one that ends every tool.
bool zu_kesta_rightpressed(void);
// Sets the global channel mask from the switches for the life of a tool.
struct tkestamask {
    int saved;
    tkestamask();
    ~tkestamask();
};
