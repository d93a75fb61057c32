// Velkoran Zu screen: the list of screen modes and the one 16-bit RGB565
// software screen buffer every 2D module draws into.
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_tbitmap;

// The driver name comes first: zu_screen_getmodedrivername hands out the
// listed record itself.
struct tscreenmode {
    tstr drivername;
    int32_t sizex;
    int32_t sizey;
    int32_t bitpixel;
    void *buffer1;
    void *buffer2;
    int32_t driverid;
};

struct tscreen {
    int32_t nbmode;
    tscreenmode *mode;
    int32_t currentmode;
    uint16_t *buffer;
    // Copy of the listed mode taken when it was set: freeing or growing the
    // list leaves the current mode as it is.
    tscreenmode current;
};

extern tscreen ptr_tscreen;

// Modes and the screen buffer ---------------------------------------------

void zu_screen_insertmode(int sizex, int sizey, int bitpixel, int driverid, void *buffer1, void *buffer2,
                          const char *drivername);
void zu_screen_freemode(void);
void zu_screen_setmode(int sizex, int sizey, int bitpixel, int nummode, const char *drivername);
int zu_screen_getcurrentmode(void);
int zu_screen_getnbmode(void);
// Fields of listed mode nummode; 0 or null outside the list.
int zu_screen_getmodesizex(int nummode);
int zu_screen_getmodesizey(int nummode);
int zu_screen_getmodebitpixel(int nummode);
int zu_screen_getmodedriverid(int nummode);
int zu_screen_getmodesize(int nummode);
void *zu_screen_getmodebuffer1(int nummode);
void *zu_screen_getmodebuffer2(int nummode);
char *zu_screen_getmodedrivername(int nummode);
// Fields of the current mode.
int zu_screen_getsizex(void);
int zu_screen_getsizey(void);
int zu_screen_getbitpixel(void);
int zu_screen_getdriverid(void);
char *zu_screen_getdrivername(void);
int zu_screen_getsize(void);
void zu_screen_setbitpixel(int bitpixel);
void *zu_screen_getbuffer1(void);
void zu_screen_setbuffer1(void *buffer);
void *zu_screen_getbuffer2(void);
void zu_screen_setbuffer2(void *buffer);
void *zu_screen_getbuffer(void);
void zu_screen_setbuffer(void *buffer);
void zu_screen_clear(void);
void zu_screen_flush(void);
void zu_screen_getpixel(int x, int y, int *red, int *green, int *blue);
void zu_screen_capturebitmap(int startx, int starty, zu_tbitmap *bitmap);
int zu_screen_ginstall(zu_twex *wexclass);

// Pixels, lines and boxes -------------------------------------------------

void zu_screen_drawpixel(int x, int y, int alpha, int red, int green, int blue, int drawtype, int drawalpha,
                         int drawred, int drawgreen, int drawblue);
// A line with an end that is not a finite number draws nothing.
void zu_screen_drawline(float x1, float y1, float x2, float y2, int alpha, int red, int green, int blue, int drawtype,
                        int drawalpha, int drawred, int drawgreen, int drawblue);
void zu_screen_drawbox(int startx, int starty, int sizex, int sizey, int alpha, int red, int green, int blue,
                       int drawtype, int drawalpha, int drawred, int drawgreen, int drawblue);

// Pictures onto the screen ------------------------------------------------

void zu_screen_drawbitmapblock(int startx, int starty, int blockstartx, int blockstarty, int blocksizex, int blocksizey,
                               zu_tbitmap *bitmap, int drawtype, int drawalpha, int drawred, int drawgreen,
                               int drawblue);
void zu_screen_drawbitmap(int startx, int starty, zu_tbitmap *bitmap, int drawtype, int drawalpha, int drawred,
                          int drawgreen, int drawblue);
void zu_screen_drawbitmapzoom(int startx, int starty, int sizex, int sizey, int blockstartx, int blockstarty,
                              int blocksizex, int blocksizey, zu_tbitmap *bitmap, int drawtype, int drawalpha,
                              int drawred, int drawgreen, int drawblue);
void zu_screen_drawbitmaprotozoom(int startx, int starty, int sizex, int sizey, int blockstartx, int blockstarty,
                                  int blocksizex, int blocksizey, int angle, zu_tbitmap *bitmap, int drawtype,
                                  int drawalpha, int drawred, int drawgreen, int drawblue);
