// For benchmarks: SDL's software renderer drawing polylines and filled
// boxes, batch by batch, into an RGB565 surface over the caller's pixels.
#include "zu_platform_benchlines.h"

#include <SDL.h>

namespace {

// Wraps the caller's pixels in a surface and puts a software renderer on top, so that what a frame
// draws lands in the caller's memory. Begin builds the pair, each frame walks its batches in order
// and flushes, and end takes the pair down. The pixels must stay valid until then.
struct tbenchlines {
    SDL_Surface *screen;
    SDL_Renderer *renderer;
};

} // namespace

void *zu_platform_benchlinesbegin(void *screen, int width, int height)
{
    auto *b = new tbenchlines{};
    b->screen = SDL_CreateRGBSurfaceWithFormatFrom(screen, width, height, 16, width * 2, SDL_PIXELFORMAT_RGB565);
    if (b->screen != nullptr) b->renderer = SDL_CreateSoftwareRenderer(b->screen);
    // The zeroed struct leaves renderer null when the surface failed, so one test covers both
    // steps.
    if (b->renderer == nullptr) {
        zu_platform_benchlinesend(b);
        return nullptr;
    }
    SDL_SetRenderDrawBlendMode(b->renderer, SDL_BLENDMODE_NONE);
    return b;
}

void zu_platform_benchlinesframe(void *bench, const zu_tplatformbenchbatch *batches, int count)
{
    auto *b = static_cast<tbenchlines *>(bench);
    if (b == nullptr) return;
    SDL_Renderer *r = b->renderer;
    for (int i = 0; i < count; i++) {
        const zu_tplatformbenchbatch &s = batches[i];
        if (s.clipw > 0) {
            SDL_Rect clip = {s.clipx, s.clipy, s.clipw, s.cliph};
            SDL_RenderSetClipRect(r, &clip);
        } else {
            // The clip rectangle persists in the renderer, so a batch without one has to clear
            // what the batch before it set.
            SDL_RenderSetClipRect(r, nullptr);
        }
        SDL_SetRenderDrawColor(r, (Uint8)s.red, (Uint8)s.green, (Uint8)s.blue, 255);
        // The kind decides how many floats are read: a count of 5 takes 10 values as points but 20
        // as boxes.
        if (s.kind == 0)
            SDL_RenderDrawLinesF(r, reinterpret_cast<const SDL_FPoint *>(s.values), s.count);
        else
            SDL_RenderFillRectsF(r, reinterpret_cast<const SDL_FRect *>(s.values), s.count);
    }
    // The renderer queues its commands; this draws them.
    SDL_RenderFlush(r);
}

void zu_platform_benchlinesend(void *bench)
{
    auto *b = static_cast<tbenchlines *>(bench);
    if (b == nullptr) return;
    // The renderer draws into the surface, so it goes first.
    if (b->renderer != nullptr) SDL_DestroyRenderer(b->renderer);
    if (b->screen != nullptr) SDL_FreeSurface(b->screen);
    delete b;
}
