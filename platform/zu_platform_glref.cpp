// For tests and benchmarks: a reference drawing of camera-space triangles
// by Mesa through GL ES 1.1, into a framebuffer object of its own with an
// RGB565 colour and a 24-bit depth renderbuffer, on its own hidden window
// and context. The current context of the caller is kept.
#include "zu_platform.h"

#include <SDL.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstdlib>
#include <vector>

namespace {

// Renders triangle lists offscreen and hands the pixels back as RGB565 in screen row order. After
// begin, the caller sets a projection and, for textured drawing, a texture, then clears, draws and
// reads back; finish waits for the drawing without reading. The calls after begin bracket their GL
// work with enter and leave, so the reference context is current only inside them. The saved
// window and context are single slots in the struct, so the brackets must not be nested.
struct glref {
    SDL_Window *window;
    SDL_GLContext gl;
    int width, height;
    GLuint framebuffer, colour, depth, texture;
    PFNGLGENFRAMEBUFFERSOESPROC genframebuffers;
    PFNGLBINDFRAMEBUFFEROESPROC bindframebuffer;
    PFNGLDELETEFRAMEBUFFERSOESPROC deleteframebuffers;
    PFNGLGENRENDERBUFFERSOESPROC genrenderbuffers;
    PFNGLBINDRENDERBUFFEROESPROC bindrenderbuffer;
    PFNGLDELETERENDERBUFFERSOESPROC deleterenderbuffers;
    PFNGLRENDERBUFFERSTORAGEOESPROC renderbufferstorage;
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC framebufferrenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkframebufferstatus;
    SDL_Window *savedwindow;
    SDL_GLContext savedgl;
};

// Looks up an extension entry point and tells whether it was found, so that the lookups can be
// chained into one condition.
template <typename T> bool load(T *f, const char *name)
{
    *f = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    return *f != nullptr;
}

// Makes the reference context current, remembering the caller's.
void enter(glref *r)
{
    r->savedwindow = SDL_GL_GetCurrentWindow();
    r->savedgl = SDL_GL_GetCurrentContext();
    SDL_GL_MakeCurrent(r->window, r->gl);
    r->bindframebuffer(GL_FRAMEBUFFER_OES, r->framebuffer);
}

// Gives the caller's context back. When none was current on entry, the reference context is
// released, so it does not stay current by accident.
void leave(glref *r)
{
    if (r->savedgl != nullptr)
        SDL_GL_MakeCurrent(r->savedwindow, r->savedgl);
    else
        SDL_GL_MakeCurrent(r->window, nullptr);
}

} // namespace

// A threads value of 0 or less leaves the environment alone. The count has to be set before video
// starts, and changes the whole process's environment.
void *zu_platform_glrefbegin(int width, int height, int threads)
{
    if (threads > 0) {
        char value[16];
        SDL_snprintf(value, sizeof value, "%d", threads);
        setenv("LP_NUM_THREADS", value, 1);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    glref *r = new glref{};
    r->width = width, r->height = height;
    // Creating a context makes it current, so the caller's is noted before that. enter cannot do
    // it here, as it calls an entry point that is not loaded yet.
    SDL_Window *savedwindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext savedgl = SDL_GL_GetCurrentContext();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    r->window = SDL_CreateWindow("reference", 0, 0, 16, 16, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    r->gl = r->window ? SDL_GL_CreateContext(r->window) : nullptr;
    // The chain stops at the first failure, so no lookup is made without a context and ok ends up
    // false for any missing piece.
    bool ok =
        r->gl != nullptr && load(&r->genframebuffers, "glGenFramebuffersOES") &&
        load(&r->bindframebuffer, "glBindFramebufferOES") && load(&r->deleteframebuffers, "glDeleteFramebuffersOES") &&
        load(&r->genrenderbuffers, "glGenRenderbuffersOES") && load(&r->bindrenderbuffer, "glBindRenderbufferOES") &&
        load(&r->deleterenderbuffers, "glDeleteRenderbuffersOES") &&
        load(&r->renderbufferstorage, "glRenderbufferStorageOES") &&
        load(&r->framebufferrenderbuffer, "glFramebufferRenderbufferOES") &&
        load(&r->checkframebufferstatus, "glCheckFramebufferStatusOES");
    if (ok) {
        r->genframebuffers(1, &r->framebuffer);
        r->bindframebuffer(GL_FRAMEBUFFER_OES, r->framebuffer);
        r->genrenderbuffers(1, &r->colour);
        r->bindrenderbuffer(GL_RENDERBUFFER_OES, r->colour);
        // The drawing size is that of the renderbuffers; the window is only 16 x 16 and serves to
        // carry the context.
        r->renderbufferstorage(GL_RENDERBUFFER_OES, GL_RGB565_OES, width, height);
        r->framebufferrenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, r->colour);
        r->genrenderbuffers(1, &r->depth);
        r->bindrenderbuffer(GL_RENDERBUFFER_OES, r->depth);
        r->renderbufferstorage(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT24_OES, width, height);
        r->framebufferrenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, r->depth);
        ok = r->checkframebufferstatus(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
    }
    if (!ok) {
        // Undoes what was built, context before window, and then puts the caller's context back.
        // The last call balances the SDL_InitSubSystem above.
        if (r->gl) SDL_GL_DeleteContext(r->gl);
        if (r->window) SDL_DestroyWindow(r->window);
        delete r;
        if (savedgl) SDL_GL_MakeCurrent(savedwindow, savedgl);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    glViewport(0, 0, width, height);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glEnable(GL_DEPTH_TEST);
    // With less-or-equal, a later triangle at exactly the same depth replaces the earlier one.
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // leave reads these two fields, which enter would normally have filled.
    r->savedwindow = savedwindow, r->savedgl = savedgl;
    leave(r);
    return r;
}

void zu_platform_glrefprojection(void *ref, float centrex, float centrey, float pixelsize, float znear, float zfar)
{
    glref *r = static_cast<glref *>(ref);
    if (r == nullptr) return;
    enter(r);
    // Window x = centre x + x / (z pixelsize), y downwards likewise. x moves
    // back half a pixel so that GL's pixel centres fall where the software
    // spans sample, on the pixels' right edges; the software edge walk
    // takes a row's x from the vertex's own row position on, which samples
    // rows about their centres as GL does.
    float w = (float)r->width, h = (float)r->height;
    // Depth runs from -1 at znear to 1 at zfar after the division by z: for 1 and 3, a = 2 and b =
    // -3, so z = 1 gives -1, z = 1.5 gives 0 and z = 3 gives 1. The two distances must differ.
    float a = (zfar + znear) / (zfar - znear), b = -2.0f * zfar * znear / (zfar - znear);
    // Stored column by column. The 1 in the third column makes the divisor z itself, so the camera
    // looks along positive z, unlike glFrustumf. With width 320 and centrex 160, the x term of
    // that column is -0.003125, which puts x = 0 at window x 159.5.
    const GLfloat m[16] = {2.0f / (w * pixelsize),
                           0,
                           0,
                           0,
                           0,
                           -2.0f / (h * pixelsize),
                           0,
                           0,
                           2.0f * (centrex - 0.5f) / w - 1.0f,
                           1.0f - 2.0f * (centrey + 0.5f) / h,
                           a,
                           1,
                           0,
                           0,
                           b,
                           0};
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m);
    // Later calls expect GL_MODELVIEW to be selected and its matrix to stay the identity.
    glMatrixMode(GL_MODELVIEW);
    leave(r);
}

// Takes a square picture of size x size texels and replaces the previous one, reusing the same
// texture name.
void zu_platform_glreftexture(void *ref, const uint16_t *rgb565, int size)
{
    glref *r = static_cast<glref *>(ref);
    if (r == nullptr) return;
    enter(r);
    if (r->texture == 0) glGenTextures(1, &r->texture);
    glBindTexture(GL_TEXTURE_2D, r->texture);
    // GL's default minifying filter wants mipmaps; with the single level uploaded here the texture
    // would count as incomplete and not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Rows are packed 16-bit texels. The default alignment of 4 would expect padding after an odd
    // width: a row of 3 texels is 6 bytes, but GL would step 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, rgb565);
    // The texel is multiplied by the vertex colour, so a vertex at 255, 255, 255 shows the texture
    // unchanged.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    leave(r);
}

void zu_platform_glrefclear(void *ref, int red, int green, int blue)
{
    glref *r = static_cast<glref *>(ref);
    if (r == nullptr) return;
    enter(r);
    glClearColor((float)red / 255.0f, (float)green / 255.0f, (float)blue / 255.0f, 1.0f);
    // 1 is the far plane, so anything inside the depth range passes the first test.
    glClearDepthf(1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    leave(r);
}

// count is in vertices, three to a triangle. Colour components are expected in 0 to 255, since the
// casts keep just the low 8 bits.
void zu_platform_glrefdraw(void *ref, const zu_tplatformglvertex *vertices, int count, int mode)
{
    glref *r = static_cast<glref *>(ref);
    if (r == nullptr || count <= 0) return;
    enter(r);
    // GL reads client arrays while glDrawArrays runs, so these may be freed on return; the next
    // draw sets its pointers anew.
    std::vector<GLfloat> position((size_t)count * 3), texcoord((size_t)count * 2);
    std::vector<GLubyte> colour((size_t)count * 4);
    for (int i = 0; i < count; i++) {
        const zu_tplatformglvertex &v = vertices[i];
        position[i * 3] = v.x, position[i * 3 + 1] = v.y, position[i * 3 + 2] = v.z;
        colour[i * 4] = (GLubyte)v.red, colour[i * 4 + 1] = (GLubyte)v.green, colour[i * 4 + 2] = (GLubyte)v.blue;
        colour[i * 4 + 3] = 255;
        texcoord[i * 2] = v.u, texcoord[i * 2 + 1] = v.v;
    }
    // In flat shading, GL takes a triangle's colour from its last vertex.
    glShadeModel(mode == ZU_PLATFORM_GLREFFLAT ? GL_FLAT : GL_SMOOTH);
    // Textured mode before a texture has been given falls through to plain smooth shading.
    if (mode == ZU_PLATFORM_GLREFTEXTURED && r->texture != 0) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, r->texture);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, texcoord.data());
    } else {
        // The texture state persists from draw to draw, so it has to be switched off after a
        // textured one.
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glVertexPointer(3, GL_FLOAT, 0, position.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colour.data());
    glDrawArrays(GL_TRIANGLES, 0, count);
    leave(r);
}

void zu_platform_glreffinish(void *ref)
{
    glref *r = static_cast<glref *>(ref);
    if (r == nullptr) return;
    enter(r);
    glFinish();
    leave(r);
}

// Fills width * height pixels of the caller's array and returns 0, or -1 for a null reference.
// glReadPixels waits for pending drawing, so no finish is needed first.
int zu_platform_glrefread(void *ref, uint16_t *rgb565)
{
    glref *r = static_cast<glref *>(ref);
    if (r == nullptr) return -1;
    enter(r);
    std::vector<uint8_t> rgba((size_t)r->width * r->height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // RGBA bytes are the read format that GL ES guarantees whatever the colour buffer; the loop
    // below packs them back to 16 bits.
    glReadPixels(0, 0, r->width, r->height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    leave(r);
    // GL rows go upwards; the screen's go downwards.
    for (int y = 0; y < r->height; y++)
        for (int x = 0; x < r->width; x++) {
            // For a height of 480, screen row 0 is read from GL row 479.
            const uint8_t *p = &rgba[((size_t)(r->height - 1 - y) * r->width + x) * 4];
            // Keeps the top 5, 6 and 5 bits: 255, 128, 0 becomes 31, 32, 0, which packs to 0xFC00.
            rgb565[(size_t)y * r->width + x] = (uint16_t)(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
        }
    return 0;
}

void zu_platform_glrefend(void *ref)
{
    glref *r = static_cast<glref *>(ref);
    if (r == nullptr) return;
    // GL names are deleted in the current context, so the reference context must be current here;
    // leave then hands back the caller's before the context itself is destroyed.
    enter(r);
    if (r->texture) glDeleteTextures(1, &r->texture);
    r->deleteframebuffers(1, &r->framebuffer);
    r->deleterenderbuffers(1, &r->colour);
    r->deleterenderbuffers(1, &r->depth);
    leave(r);
    SDL_GL_DeleteContext(r->gl);
    SDL_DestroyWindow(r->window);
    delete r;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
