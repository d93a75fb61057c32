// For benchmarks: SDL's software blitter drawing glyph rectangles of an
// ARGB8888 atlas onto an RGB565 screen with colour modulation and
// blending, the yardstick of the engine's text printing.
#include "zu_platform.h"

#include <SDL.h>

namespace {

// Copies an atlas into an SDL surface and wraps the caller's screen pixels in another, then blits
// or fills lists of rectangles between them. Begin must succeed first; the frame and fill calls
// may then come in any order, and both write straight into the caller's memory, which has to
// outlive the struct.
struct tbenchglyph {
    SDL_Surface *atlas;
    SDL_Surface *screen;
};

} // namespace

void *zu_platform_benchglyphbegin(const uint32_t *atlas, int width, int height, void *screen, int screenwidth,
                                  int screenheight)
{
    auto *b = new tbenchglyph{};
    b->atlas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    // The pitch of screenwidth * 2 means 16-bit rows with no padding between them.
    b->screen = SDL_CreateRGBSurfaceWithFormatFrom(screen, screenwidth, screenheight, 16, screenwidth * 2,
                                                   SDL_PIXELFORMAT_RGB565);
    if (b->atlas == nullptr || b->screen == nullptr) {
        zu_platform_benchglyphend(b);
        return nullptr;
    }
    for (int y = 0; y < height; y++) {
        // Rows are found through the surface's own pitch, which SDL may make larger than width *
        // 4, while the source rows are tightly packed.
        auto *row =
            reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(b->atlas->pixels) + (size_t)y * b->atlas->pitch);
        for (int x = 0; x < width; x++)
            row[x] = atlas[(size_t)y * width + x];
    }
    SDL_SetSurfaceBlendMode(b->atlas, SDL_BLENDMODE_BLEND);
    return b;
}

// Each glyph takes six ints: x, y, width and height in the atlas, then x and y on the screen. The
// colour and alpha, 0 to 255, hold for the whole list.
void zu_platform_benchglyphframe(void *bench, const int *rects, int count, int alpha, int red, int green, int blue)
{
    auto *b = static_cast<tbenchglyph *>(bench);
    if (b == nullptr) return;
    SDL_SetSurfaceColorMod(b->atlas, (Uint8)red, (Uint8)green, (Uint8)blue);
    SDL_SetSurfaceAlphaMod(b->atlas, (Uint8)alpha);
    for (int i = 0; i < count; i++) {
        const int *r = rects + (size_t)i * 6;
        SDL_Rect src = {r[0], r[1], r[2], r[3]};
        SDL_Rect dst = {r[4], r[5], r[2], r[3]};
        // SDL writes the clipped rectangle back into dst, which is a local copy, so the caller's
        // list stays as it was.
        SDL_BlitSurface(b->atlas, &src, b->screen, &dst);
    }
}

void zu_platform_benchglyphend(void *bench)
{
    auto *b = static_cast<tbenchglyph *>(bench);
    if (b == nullptr) return;
    // SDL_FreeSurface accepts null, which a failed begin can pass, and leaves pixels that SDL did
    // not allocate to their owner.
    SDL_FreeSurface(b->atlas);
    SDL_FreeSurface(b->screen);
    delete b;
}

void zu_platform_benchglyphfill(void *bench, const int *rects, int count, int red, int green, int blue)
{
    auto *b = static_cast<tbenchglyph *>(bench);
    if (b == nullptr) return;
    // The colour is converted to the screen's format once for the list; pure red becomes 0xF800.
    // Boxes are four ints each and are written without blending.
    Uint32 colour = SDL_MapRGB(b->screen->format, (Uint8)red, (Uint8)green, (Uint8)blue);
    for (int i = 0; i < count; i++) {
        const int *r = rects + (size_t)i * 4;
        SDL_Rect box = {r[0], r[1], r[2], r[3]};
        SDL_FillRect(b->screen, &box, colour);
    }
}
