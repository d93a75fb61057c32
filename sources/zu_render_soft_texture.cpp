// Velkoran Zu software rasteriser: software textures of a material set and
// the copies of the screen into a buffer or a dynamic material's texture.
#include "zu_render.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_screen.h"

const trendertexture *zu_render_gettexture(zu_tmaterial3d *) { return nullptr; }
void zu_render_loadmaterial(int, zu_tmaterial3d *) { zu_render_eng3dflag = zu_eng3d_getflag(); }
void zu_render_unloadmaterial(int, zu_tmaterial3d *) {}
void zu_render_updatematerial(zu_tmaterial3d *) {}
void zu_render_screentomaterial(zu_tmaterial3d *) {}

void zu_render_screencapture(uint16_t *buffer, int width, int height)
{
    // The size is checked before it divides anything.
    if (buffer == nullptr || width <= 0 || height <= 0) return;
    const uint16_t *screen = static_cast<const uint16_t *>(zu_screen_getbuffer());
    int sw = zu_screen_getsizex(), sh = zu_screen_getsizey();
    if (screen == nullptr || sw <= 0 || sh <= 0) return;
    if (buffer == screen && width == sw && height == sh) return;
    int64_t stepx = ((int64_t)sw << 16) / width, stepy = ((int64_t)sh << 16) / height;
    int64_t py = 0;
    for (int i = 0; i < height; i++, py += stepy) {
        const uint16_t *source = screen + (size_t)(sh - 1 - (int)(py >> 16)) * (size_t)sw;
        uint16_t *out = buffer + (size_t)i * (size_t)width;
        int64_t px = 0;
        for (int j = 0; j < width; j++, px += stepx)
            out[j] = source[px >> 16];
    }
}
