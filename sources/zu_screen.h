// Velkoran Zu screen: the list of screen modes and the one 16-bit RGB565
// software screen buffer every 2D module draws into.
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_tbitmap;

struct tscreenmode {
    int32_t sizex;
    int32_t sizey;
    int32_t bitsperpixel;
    int32_t driverid;
    void *buffer1;
    void *buffer2;
    tstr drivername;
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

int zu_screen_ginstall(zu_twex *wexclass);
void zu_screen_insertmode(int width, int height, int bitsperpixel, int driverid, void *buffer1, void *buffer2,
                          const char *drivername);
void zu_screen_freemode(void);
int zu_screen_setmode(int width, int height, int bits, int index, const char *drivername);
int zu_screen_getcurrentmode(void);
int zu_screen_getsizex(void);
int zu_screen_getsizey(void);
void *zu_screen_getbuffer(void);
void zu_screen_setbuffer(void *buffer);
void zu_screen_setbuffer1(void *buffer);
void zu_screen_setbuffer2(void *buffer);
void zu_screen_clear(void);
void zu_screen_flush(void);
int zu_screen_getnbmode(void);
void zu_screen_getpixel(int x, int y, int *red, int *green, int *blue);
void zu_screen_capturebitmap(int startx, int starty, zu_tbitmap *bitmap);
void zu_screen_drawpixel(int x, int y, int alpha, int red, int green, int blue, int drawtype, int drawalpha,
                         int drawred, int drawgreen, int drawblue);
void zu_screen_drawbitmap(int x, int y, zu_tbitmap *bitmap, int drawtype, int drawalpha, int drawred, int drawgreen,
                          int drawblue);
void zu_screen_drawbox(int x, int y, int width, int height, int alpha, int red, int green, int blue, int drawmode,
                       int factoralpha, int factorred, int factorgreen, int factorblue);
void zu_screen_drawline(float x0, float y0, float x1, float y1, int alpha, int red, int green, int blue, int drawmode,
                        int factoralpha, int factorred, int factorgreen, int factorblue);
