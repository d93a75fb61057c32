// For benchmarks: SDL's own picture readers on a file held in memory, the
// yardstick of the engine's BMP and TGA readers. Built into the benchmark
// program only, which links SDL2_image for it.
#include "../zu_platform.h"

#include <SDL.h>
#include <SDL_image.h>

int zu_platform_benchloadimage(const void *data, int size, int kind)
{
    SDL_RWops *rw = SDL_RWFromConstMem(data, size);
    if (rw == nullptr) return -1;
    SDL_Surface *s = kind == 0 ? SDL_LoadBMP_RW(rw, 1) : IMG_LoadTGA_RW(rw);
    if (kind != 0) SDL_RWclose(rw);
    if (s == nullptr) return -1;
    int n = s->w * s->h;
    SDL_FreeSurface(s);
    return n;
}
