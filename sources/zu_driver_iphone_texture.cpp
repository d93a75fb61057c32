// Velkoran Zu device driver: the hardware back end's textures and capture.
// Material sets become device textures with their mip levels from the
// texture cache; dynamic materials are rewritten from pictures and from the
// screen; the frame is read back into RGB565.
#include "zu_driver.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_field.h"
#include "zu_keyboard.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"

#include <GLES/gl.h>

namespace {

const int LARGEST = 2048;

bool hascontext() { return ptr_tdriver.context != nullptr; }

tdrivertexture *textureof(zu_tmaterial3d *material)
{
    return material == nullptr ? nullptr : static_cast<tdrivertexture *>(zu_material3d_gethandle3d(material));
}

// The largest texture edge: the device's, at most 2048, lowered by the
// option "render_texturelimit". Without a drawing context nothing is made.
int texturelimit()
{
    if (!hascontext()) return 0;
    GLint device = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &device);
    int limit = device < LARGEST ? device : LARGEST;
    const char *option = zu_field_getnamedkeyvalue(zu_sys_getfield(), "render_texturelimit");
    if (option != nullptr && option[0] != 0) {
        int value = zu_str_dectoint(option);
        if (value < limit) limit = value;
    }
    return limit;
}

// The work buffer holds at least size bytes; its content is not kept.
uint8_t *capturebuffer(int64_t size)
{
    tdriver &d = ptr_tdriver;
    if (size > INT32_MAX) return nullptr;
    if (d.render3dcapture == nullptr || d.render3dcapturesize < size) {
        if (d.render3dcapture != nullptr) zu_mem_dealloc(d.render3dcapture);
        d.render3dcapture = static_cast<uint8_t *>(zu_mem_alloc((int)size));
        d.render3dcapturesize = (int32_t)size;
    }
    return d.render3dcapture;
}

// Rows of 16-bit texels are two-byte aligned.
void upload(int level, int kind, int size, const void *pixels)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    if (kind == 3)
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Uploads the mip levels of one material from the texture cache.
void uploadlevels(zu_tmaterial3d *m, const tdrivertexture *t, int flags)
{
    int variant = t->kind == 3 ? 3 : 8;
    bool mipmaps = zu_material3d_getmipmap(m) != 0 && !(flags & ZU_ENG3D_NOMIPMAP);
    int size = t->size;
    for (int level = 0; size >= 1; level++) {
        zu_tbitmap *picture = zu_material3d_getcachedtexture(m, variant, size);
        // A level the cache cannot give ends the chain there.
        bool usable = picture != nullptr && picture->sizex == size && picture->sizey == size &&
                      (picture->bitpixel == 12 || picture->bitpixel == 16) && picture->picture != nullptr;
        if (usable) upload(level, t->kind, size, picture->picture);
        if (picture != nullptr) zu_bitmap_free(picture);
        if (!usable || !mipmaps || size < 2) break;
        size >>= 1;
    }
}

// Nearest sampling of a width x height picture onto size x size with 16.16
// steps.
void resample(const uint16_t *picture, int width, int height, uint16_t *out, int size)
{
    int64_t stepx = ((int64_t)width << 16) / size, stepy = ((int64_t)height << 16) / size;
    int64_t py = 0;
    for (int i = 0; i < size; i++, py += stepy) {
        const uint16_t *row = picture + (size_t)(py >> 16) * (size_t)width;
        int64_t px = 0;
        for (int j = 0; j < size; j++, px += stepx)
            out[(size_t)i * size + j] = row[px >> 16];
    }
}

// Rewrites level 0 of the material's texture from a 16-bit picture; rgb565
// pictures going into an RGBA 4444 texture are converted, opaque.
void update(zu_tmaterial3d *material, const uint16_t *picture, int width, int height, bool rgb565)
{
    if (!zu_material3d_isdynamic(material) || !hascontext()) return;
    tdrivertexture *t = textureof(material);
    // No texture was made (a limit of 1 or less, wireframe): nothing to
    // sample into.
    if (t == nullptr || t->size < 1 || (t->kind != 3 && t->kind != 8)) return;
    if (picture == nullptr || width <= 0 || height <= 0) return;
    int size = t->size;
    uint16_t *out = reinterpret_cast<uint16_t *>(capturebuffer((int64_t)size * size * 2));
    if (out == nullptr) return;
    // Bound even when current: a present in between may have bound another.
    zu_driver_render3dbindmaterial(material);
    resample(picture, width, height, out, size);
    if (rgb565 && t->kind == 8) {
        size_t n = (size_t)size * size;
        for (size_t i = 0; i < n; i++) {
            uint16_t c = out[i];
            out[i] = (uint16_t)(((c >> 12) << 12) | (((c >> 7) & 0xF) << 8) | (((c >> 1) & 0xF) << 4) | 0xF);
        }
    }
    upload(0, t->kind, size, out);
}

// Frame to RGB565: the colour buffer read as RGBA bytes (the one format
// every device reads), rows bottom-up, sampled with 16.16 steps.
void capture(uint16_t *buffer, int width, int height)
{
    if (buffer == nullptr || width <= 0 || height <= 0 || !hascontext()) return;
    int sw = ptr_tdriver.backingwidth, sh = ptr_tdriver.backingheight;
    if (sw <= 0 || sh <= 0) return;
    uint8_t *rgba = capturebuffer((int64_t)sw * sh * 4);
    if (rgba == nullptr) return;
    if (zu_driver_render3dreadcolor(rgba, sw, sh) != 0) return;
    int64_t stepx = ((int64_t)sw << 16) / width, stepy = ((int64_t)sh << 16) / height;
    int64_t py = 0;
    for (int i = 0; i < height; i++, py += stepy) {
        const uint8_t *row = rgba + (size_t)(sh - 1 - (int)(py >> 16)) * (size_t)sw * 4;
        uint16_t *out = buffer + (size_t)i * width;
        int64_t px = 0;
        for (int j = 0; j < width; j++, px += stepx) {
            const uint8_t *p = row + (size_t)(px >> 16) * 4;
            out[j] = (uint16_t)(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
        }
    }
}

} // namespace

// Upload and unload ---------------------------------------------------------------

void zu_driver_render3dloadmaterial(int count, zu_tmaterial3d *array)
{
    tdriver &d = ptr_tdriver;
    zu_driver_render3dresetstate();
    int flags = zu_eng3d_getflag();
    if (flags & ZU_ENG3D_WIREFRAME) return;
    if (count < 0 || count > INT32_MAX / (int)sizeof(tdrivertexture) || (count > 0 && array == nullptr)) count = 0;
    bool keyboard = zu_keyboard_isinstalled() != 0;
    if (!keyboard) zu_keyboard_install();
    d.render3duploading = 1;

    int limit = texturelimit();
    for (int i = 0; i < count; i++)
        zu_material3d_sethandle3d(&array[i], nullptr);
    d.render3dtexture =
        count > 0 ? static_cast<tdrivertexture *>(zu_mem_clearalloc(count * (int)sizeof(tdrivertexture))) : nullptr;

    if (limit > 1) {
        int shown = 0;
        for (int i = 0; i < count; i++) {
            zu_tmaterial3d *m = &array[i];
            tdrivertexture *t = &d.render3dtexture[i];
            glGenTextures(1, &t->name);
            glBindTexture(GL_TEXTURE_2D, t->name);
            if ((int64_t)i * 10 / count >= shown && shown < 10) {
                zu_sys_launchprogressbar("Uploading textures...");
                shown++;
            }
            int alpha = 0, size = 0;
            zu_material3d_getcachedtextureinfo(m, &alpha, &size);
            if (!alpha)
                t->kind = 3;
            else
                t->kind = zu_material3d_getcompression(m) || zu_material3d_isdynamic(m) ? 8 : 9;
            t->size = size < limit ? size : limit;
            if (t->size < 1) t->size = 0;
            uploadlevels(m, t, flags);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            zu_material3d_sethandle3d(m, t);
            // The device holds the texture now; the picture only names it.
            if ((flags & ZU_ENG3D_SHRINKTEXTURE) && zu_material3d_getbitmap(m) != nullptr)
                zu_bitmap_setsize(zu_material3d_getbitmap(m), 8, 8);
        }
    }
    d.render3dnbmaterial = count;
    d.render3dmaterial = array;
    d.render3duploading = 0;
    if (!keyboard) zu_keyboard_uninstall();
}

void zu_driver_render3dunloadmaterial(int count, zu_tmaterial3d *array)
{
    tdriver &d = ptr_tdriver;
    if (zu_eng3d_getflag() & ZU_ENG3D_WIREFRAME) return;
    if (d.render3dtexture != nullptr) {
        // The records are those of the loaded set: only as many as it had.
        int n = count < d.render3dnbmaterial ? count : d.render3dnbmaterial;
        for (int i = d.render3dnbmaterial - 1; i >= 0; i--) {
            tdrivertexture *t = &d.render3dtexture[i];
            if (t->name != 0) glDeleteTextures(1, &t->name);
            if (array != nullptr && i < n && textureof(&array[i]) == t) zu_material3d_sethandle3d(&array[i], nullptr);
        }
        zu_mem_dealloc(d.render3dtexture);
        d.render3dtexture = nullptr;
        zu_driver_render3dresetstate();
    }
    d.render3dnbmaterial = 0;
}

// Dynamic textures and capture ------------------------------------------------------------

int zu_driver_render3dgettexturesize(zu_tmaterial3d *material)
{
    if (!zu_material3d_isdynamic(material)) return 0;
    tdrivertexture *t = textureof(material);
    return t == nullptr ? 0 : t->size;
}

void zu_driver_render3dupdatematerial(zu_tmaterial3d *material, uint16_t *picture, int width, int height)
{
    update(material, picture, width, height, false);
}

void zu_driver_render3dscreencapture(uint16_t *buffer, int width, int height) { capture(buffer, width, height); }

void zu_driver_render3dscreentomaterial(zu_tmaterial3d *material)
{
    int size = zu_driver_render3dgettexturesize(material);
    if (size < 1 || !hascontext()) return;
    int64_t readback = (int64_t)ptr_tdriver.backingwidth * ptr_tdriver.backingheight * 4;
    int64_t area = (int64_t)size * size * 2;
    // The frame lands behind the read-back and the area the update
    // resamples into.
    if (capturebuffer(readback + 2 * area) == nullptr) return;
    uint16_t *frame = reinterpret_cast<uint16_t *>(ptr_tdriver.render3dcapture + readback + area);
    capture(frame, size, size);
    update(material, frame, size, size, true);
}
