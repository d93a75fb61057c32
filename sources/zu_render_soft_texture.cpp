// Velkoran Zu software rasteriser: software textures of a material set and
// the copies of the screen into a buffer or a dynamic material's texture.
#include "zu_render.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_screen.h"

const trendertexture *zu_render_gettexture(zu_tmaterial3d *material)
{
    return static_cast<const trendertexture *>(zu_material3d_gethandle3d(material));
}

void zu_render_loadmaterial(int count, zu_tmaterial3d *materials)
{
    int flags = zu_eng3d_getflag();
    zu_render_eng3dflag = flags;
    // An empty set has no first material to choose the path from.
    if (count <= 0 || materials == nullptr) return;
    if (flags & ZU_ENG3D_WIREFRAME) {
        for (int i = 0; i < count; i++)
            zu_material3d_sethandle3d(&materials[i], nullptr);
        return;
    }
    zu_tmaterial3d *first = &materials[0];
    bool full =
        (flags & ZU_ENG3D_HIGHQUALITY) || zu_material3d_isdynamic(first) || zu_material3d_getcompression(first) == 0;
    for (int i = 0; i < count; i++) {
        zu_tmaterial3d *m = &materials[i];
        int alpha = 0, size = 0;
        zu_material3d_getcachedtextureinfo(m, &alpha, &size);
        int kind = full ? (alpha ? 4 : 3) : 0, side = full ? 512 : 256;
        zu_tbitmap *picture = zu_material3d_getcachedtexture(m, kind, size > 0 ? size : side);
        if (picture) zu_bitmap_changesize(picture, side, side);
        trendertexture *record = static_cast<trendertexture *>(zu_mem_alloc((int)sizeof(trendertexture)));
        record->kind = kind;
        record->picture = picture;
        zu_material3d_sethandle3d(m, record);
        // The texture is now the only full-size copy the renderer needs.
        if ((flags & ZU_ENG3D_SHRINKTEXTURE) && zu_material3d_getbitmap(m))
            zu_bitmap_setsize(zu_material3d_getbitmap(m), 1, 1);
    }
}

void zu_render_unloadmaterial(int count, zu_tmaterial3d *materials)
{
    // A set loaded in wireframe has no records.
    if ((zu_render_eng3dflag & ZU_ENG3D_WIREFRAME) || materials == nullptr) return;
    for (int i = 0; i < count; i++) {
        zu_tmaterial3d *m = &materials[i];
        trendertexture *record = static_cast<trendertexture *>(zu_material3d_gethandle3d(m));
        if (record == nullptr) continue;
        if (record->picture) zu_bitmap_free(record->picture);
        zu_mem_dealloc(record);
        zu_material3d_sethandle3d(m, nullptr);
    }
}

// A dynamic material's software texture changes only through the screen.
void zu_render_updatematerial(zu_tmaterial3d *) {}

void zu_render_screentomaterial(zu_tmaterial3d *material)
{
    if (!zu_material3d_isdynamic(material) || !(zu_eng3d_getflag() & ZU_ENG3D_HIGHQUALITY)) return;
    const trendertexture *record = zu_render_gettexture(material);
    if (record == nullptr || record->kind != 3 || record->picture == nullptr || record->picture->bitpixel != 16) return;
    zu_tbitmap *p = record->picture;
    zu_render_screencapture(reinterpret_cast<uint16_t *>(p->picture), p->sizex, p->sizey);
}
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
