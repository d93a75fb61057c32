// For benchmarks: SDL's software blitter copying a picture onto an RGB565
// screen, the yardstick the engine's own screen drawers are measured by.
#include "zu_platform.h"
#include "zu_platform_benchblit.h"

#include <SDL.h>

namespace {

// Wraps a caller's picture and a caller's RGB565 screen in two SDL surfaces and copies one to the
// other. Begin returns the pair as an opaque handle, the drawing calls take it any number of
// times, and end releases it. SDL does not copy the pixels, so both buffers must outlive the
// handle and stay the caller's to free.
struct tbenchblit {
    SDL_Surface *src;
    SDL_Surface *dst;
};

uint32_t sdlformat(int bits)
{
    switch (bits) {
    case 8:
        return SDL_PIXELFORMAT_INDEX8;
    case 16:
        return SDL_PIXELFORMAT_RGB565;
    default:
        return SDL_PIXELFORMAT_BGRA8888; // bytes alpha, red, green, blue
    }
}

} // namespace

void *zu_platform_benchblitbegin(void *pixels, int width, int height, int bits, const uint8_t *palette, void *screen,
                                 int screenwidth, int screenheight)
{
    if (bits != 8 && bits != 16 && bits != 32) return nullptr;
    auto *b = new tbenchblit{};
    // Rows must be packed without padding: 100 pixels at 16 bits give a pitch of 200 bytes.
    b->src = SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, bits, width * bits / 8, sdlformat(bits));
    b->dst = SDL_CreateRGBSurfaceWithFormatFrom(screen, screenwidth, screenheight, 16, screenwidth * 2,
                                                SDL_PIXELFORMAT_RGB565);
    // Either surface may be null here; end copes, since SDL_FreeSurface ignores null.
    if (b->src == nullptr || b->dst == nullptr) {
        zu_platform_benchblitend(b);
        return nullptr;
    }
    if (bits == 8 && palette != nullptr) {
        SDL_Color colors[256];
        // The palette must hold 768 bytes, three per colour: entry 2 comes from bytes 6, 7 and 8.
        for (int i = 0; i < 256; i++)
            colors[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2], 255};
        SDL_SetPaletteColors(b->src->format->palette, colors, 0, 256);
    }
    if (bits == 32) SDL_SetSurfaceBlendMode(b->src, SDL_BLENDMODE_BLEND);
    return b;
}

void zu_platform_benchblitframe(void *bench, int scaled)
{
    auto *b = static_cast<tbenchblit *>(bench);
    if (b == nullptr) return;
    // 2 must be tested before the general nonzero case, which would otherwise take it.
    if (scaled == 2) {
        SDL_SoftStretch(b->src, nullptr, b->dst, nullptr);
    } else if (scaled) {
        SDL_Rect full = {0, 0, b->dst->w, b->dst->h};
        SDL_BlitScaled(b->src, nullptr, b->dst, &full);
    } else {
        SDL_BlitSurface(b->src, nullptr, b->dst, nullptr);
    }
}

void zu_platform_benchblitrect(void *bench, int sx, int sy, int width, int height, int dx, int dy)
{
    auto *b = static_cast<tbenchblit *>(bench);
    if (b == nullptr) return;
    // SDL clips both rectangles and writes the result into dst, hence the local copies.
    SDL_Rect src = {sx, sy, width, height}, dst = {dx, dy, width, height};
    SDL_BlitSurface(b->src, &src, b->dst, &dst);
}

// SDL_SoftStretch wants equal pixel formats, so only a 16-bit picture can succeed; 8 and 32 bits
// give -1.
int zu_platform_benchblitstretch(void *bench, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh)
{
    auto *b = static_cast<tbenchblit *>(bench);
    if (b == nullptr) return -1;
    SDL_Rect src = {sx, sy, sw, sh}, dst = {dx, dy, dw, dh};
    return SDL_SoftStretch(b->src, &src, b->dst, &dst) == 0 ? 0 : -1;
}

void zu_platform_benchblitend(void *bench)
{
    auto *b = static_cast<tbenchblit *>(bench);
    if (b == nullptr) return;
    SDL_FreeSurface(b->src);
    SDL_FreeSurface(b->dst);
    delete b;
}
