// For benchmarks: SDL's own picture readers on a file held in memory, the
// yardstick of the engine's BMP and TGA readers. Built into the benchmark
// program only, which links SDL2_image for it.
#include "../zu_platform.h"

#include <SDL.h>
#include <SDL_image.h>

// Kinds 2 (BMP) and 3 (TGA) also convert what was read to the engine's
// byte order, red, green, blue for 24 bits and alpha, red, green, blue for
// 32: the same work as the engine's readers, whose pictures keep that order.
int zu_platform_benchloadimage(const void *data, int size, int kind)
{
    SDL_RWops *rw = SDL_RWFromConstMem(data, size);
    if (rw == nullptr) return -1;
    bool bmp = kind == 0 || kind == 2;
    SDL_Surface *s = bmp ? SDL_LoadBMP_RW(rw, 1) : IMG_LoadTGA_RW(rw);
    if (!bmp) SDL_RWclose(rw);
    if (s == nullptr) return -1;
    if (kind >= 2) {
        SDL_Surface *c = SDL_ConvertSurfaceFormat(s, kind == 2 ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_BGRA8888, 0);
        SDL_FreeSurface(s);
        if (c == nullptr) return -1;
        s = c;
    }
    int n = s->w * s->h;
    SDL_FreeSurface(s);
    return n;
}
