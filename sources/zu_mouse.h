// Velkoran Zu pointer state: written by the device's input pump after every
// present, read by every module; the cursor the engine draws itself.
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_tbitmap;

#define ZU_MOUSE_NBBUTTON 9

struct tmouse {
    int32_t x;
    int32_t y;
    int32_t z;
    int32_t deltax;
    int32_t deltay;
    int32_t deltaz;
    int32_t clipxmin;
    int32_t clipymin;
    int32_t clipxmax;
    int32_t clipymax;
    int32_t clipzmin;
    int32_t clipzmax;
    int32_t left; // 0 up, 1 just pressed, 2 held
    int32_t middle;
    int32_t right;
    int32_t idle; // ms spent in the dynamic display without input
    int32_t cursordrawtype;
    int32_t hotspotx;
    int32_t hotspoty;
    zu_tbitmap *cursorbitmap;  // the caller's; null for the arrow
    zu_tbitmap *capturebitmap; // the screen under the cursor picture
};

extern tmouse ptr_tmouse;
// The built-in arrow: 8 x 12 RGB565 values (0 transparent), then the screen
// under it while it is shown.
extern int32_t zu_mouse_arrow[8 * 12 * 2];

int zu_mouse_ginstall(zu_twex *wexclass);
void zu_mouse_install(void);
void zu_mouse_uninstall(void);
void zu_mouse_setclipping(int xmin, int xmax, int ymin, int ymax, int zmin, int zmax);
void zu_mouse_resetclipping(void);
int zu_mouse_getclippingxmin(void);
int zu_mouse_getclippingxmax(void);
int zu_mouse_getclippingymin(void);
int zu_mouse_getclippingymax(void);
int zu_mouse_getclippingzmin(void);
int zu_mouse_getclippingzmax(void);
int zu_mouse_getposx(void);
int zu_mouse_getposy(void);
int zu_mouse_getposz(void);
void zu_mouse_setposx(int posx);
void zu_mouse_setposy(int posy);
void zu_mouse_setposz(int posz);
int zu_mouse_getdeltax(void);
int zu_mouse_getdeltay(void);
int zu_mouse_getdeltaz(void);
void zu_mouse_setdeltax(int deltax);
void zu_mouse_setdeltay(int deltay);
void zu_mouse_setdeltaz(int deltaz);
int zu_mouse_getleftbutton(void);
int zu_mouse_getmiddlebutton(void);
int zu_mouse_getrightbutton(void);
void zu_mouse_setleftbutton(int state);
void zu_mouse_setmiddlebutton(int state);
void zu_mouse_setrightbutton(int state);
int zu_mouse_getbutton(int key);
void zu_mouse_setbutton(int key, int value);
void zu_mouse_resetpower(void);
void zu_mouse_setcursorbitmap(zu_tbitmap *ptr_tbitmap, int drawtype);
zu_tbitmap *zu_mouse_getcursorbitmap(void);
int zu_mouse_getcursordrawtype(void);
void zu_mouse_getcursoroffset(int *x, int *y);
void zu_mouse_setcursoroffset(int x, int y);
void zu_mouse_setarrow(int x, int y);
void zu_mouse_resetarrow(int x, int y);
void zu_mouse_display(void);
void zu_mouse_displaydynamic(void);
