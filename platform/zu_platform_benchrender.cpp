// For benchmarks: SDL's software renderer drawing a list of lines, filled
// boxes and glyphs (cells of an ARGB8888 atlas, colour-modulated and
// blended) into an RGB565 surface over the caller's pixels: the yardstick of
// the toolkit's 2D displays.
#include "zu_platform.h"

#include <SDL.h>

namespace {

// Replays a mixed list of shapes in order through one software renderer, so later shapes cover
// earlier ones. Begin wraps the caller's pixels, which must outlive the struct, and uploads the
// atlas as a texture; a frame then reads only the shape list. End releases the three objects in
// the reverse order of their making.
struct tbenchrender {
    SDL_Surface *screen;
    SDL_Renderer *renderer;
    SDL_Texture *atlas;
};

} // namespace

void *zu_platform_benchrenderbegin(void *screen, int width, int height, const uint32_t *atlas, int atlaswidth,
                                   int atlasheight)
{
    auto *b = new tbenchrender{};
    b->screen = SDL_CreateRGBSurfaceWithFormatFrom(screen, width, height, 16, width * 2, SDL_PIXELFORMAT_RGB565);
    if (b->screen != nullptr) b->renderer = SDL_CreateSoftwareRenderer(b->screen);
    if (b->renderer != nullptr)
        b->atlas =
            SDL_CreateTexture(b->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, atlaswidth, atlasheight);
    // A failure at any earlier step leaves atlas null, so this test catches them all before the
    // upload is tried. The pitch is 4 bytes per atlas pixel, with no padding between rows.
    if (b->atlas == nullptr || SDL_UpdateTexture(b->atlas, nullptr, atlas, atlaswidth * 4) != 0) {
        zu_platform_benchrenderend(b);
        return nullptr;
    }
    SDL_SetTextureBlendMode(b->atlas, SDL_BLENDMODE_BLEND);
    return b;
}

// A shape's fields change meaning with its kind: x2 and y2 are the end point of a line but the
// width and height of a box or glyph. Shapes of an unknown kind are passed over.
void zu_platform_benchrenderframe(void *bench, const zu_tplatformbenchshape *shapes, int count)
{
    auto *b = static_cast<tbenchrender *>(bench);
    if (b == nullptr) return;
    SDL_Renderer *r = b->renderer;
    for (int i = 0; i < count; i++) {
        const zu_tplatformbenchshape &s = shapes[i];
        switch (s.kind) {
        case ZU_PLATFORM_BENCHLINE:
            // The blend mode stays in the renderer from shape to shape, so a line must undo what a
            // translucent box may have set.
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(r, s.red, s.green, s.blue, 255);
            SDL_RenderDrawLineF(r, s.x, s.y, s.x2, s.y2);
            break;
        case ZU_PLATFORM_BENCHBOX: {
            // An opaque box is written directly, as blending at 255 would give the same colour for
            // more work.
            SDL_SetRenderDrawBlendMode(r, s.alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(r, s.red, s.green, s.blue, s.alpha);
            SDL_FRect box = {s.x, s.y, s.x2, s.y2};
            SDL_RenderFillRectF(r, &box);
            break;
        }
        case ZU_PLATFORM_BENCHGLYPH: {
            SDL_SetTextureColorMod(b->atlas, s.red, s.green, s.blue);
            // Source and target have the same size, so the cell is copied without scaling;
            // fractions in the position are cut off by the casts.
            SDL_Rect from = {s.sx, s.sy, (int)s.x2, (int)s.y2};
            SDL_Rect to = {(int)s.x, (int)s.y, (int)s.x2, (int)s.y2};
            SDL_RenderCopy(r, b->atlas, &from, &to);
            break;
        }
        default:
            break;
        }
    }
    // The renderer queues its commands; this draws them.
    SDL_RenderFlush(r);
}

void zu_platform_benchrenderend(void *bench)
{
    auto *b = static_cast<tbenchrender *>(bench);
    if (b == nullptr) return;
    // SDL destroys a renderer's textures along with it, so the texture has to go first, and the
    // surface last because the renderer draws into it.
    if (b->atlas != nullptr) SDL_DestroyTexture(b->atlas);
    if (b->renderer != nullptr) SDL_DestroyRenderer(b->renderer);
    if (b->screen != nullptr) SDL_FreeSurface(b->screen);
    delete b;
}
