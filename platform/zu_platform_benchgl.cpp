// For benchmarks: Mesa's OpenGL ES 1.1 vertex and clip stage on a list of
// camera-space triangles, with a 1 x 1 scissor box so that almost nothing
// is rasterised: the yardstick of the engine's face emission.
#include "zu_platform.h"

#include <SDL.h>

#include <GLES/gl.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

namespace {

// Four separate measurements share this code, each a begin, frame and end trio passing an opaque
// pointer to its own struct. Begin uploads or copies the geometry and sets the GL state, frame
// issues the draws and ends with glFinish so that a caller's clock covers the finished work, and
// end releases what begin made. Three of the trios open a hidden window and leave their context
// current; the per-material one makes no context and works in the one it finds. No frame makes a
// context current, so the right one must still be current when it is called.
struct tbenchgl {
    SDL_Window *window;
    SDL_GLContext gl;
    std::vector<float> xyz;
    int nbtriangle;
};

} // namespace

// Copies the 9 floats of each triangle, so the caller's array may go once this returns. Gives null
// when video, the window or the context cannot be had.
void *zu_platform_benchglbegin(const float *xyz, int nbtriangle, float fovy, float aspect)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    auto *b = new tbenchgl{};
    b->window = SDL_CreateWindow("bench", 0, 0, 320, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (b->window != nullptr) b->gl = SDL_GL_CreateContext(b->window);
    // The struct starts zeroed, so this one test covers a missing window as well as a missing
    // context, and the end function can take the half-built struct.
    if (b->gl == nullptr) {
        zu_platform_benchglend(b);
        return nullptr;
    }
    SDL_GL_MakeCurrent(b->window, b->gl);
    b->xyz.assign(xyz, xyz + 9 * nbtriangle);
    b->nbtriangle = nbtriangle;
    glViewport(0, 0, 320, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // fovy is used as the slope of the upper frustum edge, not as an angle: 0.5 with aspect 0.667
    // gives t = 0.5 and r = 0.333 at the near plane, which lies at distance 1.
    float n = 1.0f, f = 1000.0f, t = n * fovy, r = t * aspect;
    glFrustumf(-r, r, -t, t, n, f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_SCISSOR_TEST);
    // The scissor acts after the vertex and clip stages, so the triangles still go through the
    // full transform while at most one pixel is written.
    glScissor(0, 0, 1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    // No array buffer is bound, so GL keeps the address of the vector's own storage and reads it
    // at each draw. Resizing xyz after this would leave GL with a dead pointer.
    glVertexPointer(3, GL_FLOAT, 0, b->xyz.data());
    return b;
}

void zu_platform_benchglframe(void *bench)
{
    auto *b = static_cast<tbenchgl *>(bench);
    glDrawArrays(GL_TRIANGLES, 0, 3 * b->nbtriangle);
    glFinish();
}

// Takes null and half-built structs. The context goes before the window it was created for.
void zu_platform_benchglend(void *bench)
{
    auto *b = static_cast<tbenchgl *>(bench);
    if (b == nullptr) return;
    if (b->gl != nullptr) SDL_GL_DeleteContext(b->gl);
    if (b->window != nullptr) SDL_DestroyWindow(b->window);
    delete b;
}

// Scenes: object-space triangles in one vertex buffer, each object a range
// drawn under a model-view matrix of its own, back faces culled, depth
// tested, into a 1 x 1 scissor box.
namespace {

struct tbenchglscene {
    SDL_Window *window;
    SDL_GLContext gl;
    GLuint buffer;
};

} // namespace

// Uploads nbvertex tightly packed positions once; the frames then pick ranges out of that buffer.
// centrex and centrey are in pixels from the top left corner, pixelsize is the width of one pixel
// at distance 1.
void *zu_platform_benchglscenebegin(const float *xyz, int nbvertex, int width, int height, float centrex, float centrey,
                                    float pixelsize, float zfar)
{
    // llvmpipe reads its thread count when the process's first display opens.
    setenv("LP_NUM_THREADS", "1", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    // Context attributes count only if set before the window and context are created; the scene
    // needs depth bits for its depth test.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    auto *b = new tbenchglscene{};
    b->window = SDL_CreateWindow("bench", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (b->window != nullptr) b->gl = SDL_GL_CreateContext(b->window);
    if (b->gl == nullptr) {
        zu_platform_benchglsceneend(b);
        return nullptr;
    }
    SDL_GL_MakeCurrent(b->window, b->gl);
    glGenBuffers(1, &b->buffer);
    glBindBuffer(GL_ARRAY_BUFFER, b->buffer);
    // 12 bytes are three floats. The cast comes first so that the product is computed in the wide
    // type and not in int.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)nbvertex * 12, xyz, GL_STATIC_DRAW);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The engine's projection: x' = centre + x / (z pixelsize), near plane 1.
    float n = 1.0f;
    // The frustum edges are the screen edges carried back to the near plane. Width 320, centrex
    // 160 and pixelsize 0.01 give -1.6 and 1.6; height 480 and centrey 200 give bottom -2.8 and
    // top 2.0, since screen rows count downwards and GL's y upwards.
    glFrustumf(-centrex * pixelsize * n, ((float)width - centrex) * pixelsize * n,
               -((float)height - centrey) * pixelsize * n, centrey * pixelsize * n, n, zfar);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    // With a buffer bound, the pointer is a byte offset into it, so null means its start.
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    return b;
}

// ranges holds a pair per object, first vertex and vertex count; modelview holds 16 floats per
// object in GL's column order. The matrix load relies on begin having left GL_MODELVIEW as the
// matrix mode.
void zu_platform_benchglsceneframe(void *bench, const int *ranges, const float *modelview, int nbobject)
{
    (void)bench;
    glClear(GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < nbobject; i++) {
        // An object with nothing to draw costs neither a matrix load nor a draw call.
        if (ranges[2 * i + 1] <= 0) continue;
        glLoadMatrixf(modelview + 16 * i);
        glDrawArrays(GL_TRIANGLES, ranges[2 * i], ranges[2 * i + 1]);
    }
    glFinish();
}

void zu_platform_benchglsceneend(void *bench)
{
    auto *b = static_cast<tbenchglscene *>(bench);
    if (b == nullptr) return;
    if (b->gl != nullptr) {
        // Buffer names belong to the current context, so this must run before the context is
        // deleted and while it is still current.
        if (b->buffer != 0) glDeleteBuffers(1, &b->buffer);
        SDL_GL_DeleteContext(b->gl);
    }
    if (b->window != nullptr) SDL_DestroyWindow(b->window);
    delete b;
}

// Buffers per material: the least a program does to draw a static scene.
namespace {

struct tbenchglbuffers {
    std::vector<GLuint> buffers;
    std::vector<int> counts;
};

} // namespace

// Needs a current context from the caller. counts are in vertices, one entry per buffer, and are
// copied for the frames; the vertex data is uploaded here and not read again.
void *zu_platform_benchglbuffersbegin(const zu_tplatformbenchglvertex *const *vertices, const int *counts, int nbbuffer)
{
    auto *b = new tbenchglbuffers{};
    b->buffers.assign((size_t)nbbuffer, 0);
    b->counts.assign(counts, counts + nbbuffer);
    glGenBuffers(nbbuffer, b->buffers.data());
    for (int i = 0; i < nbbuffer; i++) {
        glBindBuffer(GL_ARRAY_BUFFER, b->buffers[(size_t)i]);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)counts[i] * (GLsizeiptr)sizeof(zu_tplatformbenchglvertex),
                     vertices[i], GL_STATIC_DRAW);
    }
    // Unbinding matters because the context is shared: with a buffer left bound, the caller's next
    // client-side array pointer would be taken as an offset.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // GL keeps an error until it is asked for, so one left pending by earlier calls would also
    // make this fail.
    if (glGetError() != GL_NO_ERROR) {
        zu_platform_benchglbuffersend(b);
        return nullptr;
    }
    return b;
}

// Sets the state it depends on at each call, since other drawing may use the same context in
// between. The projection and viewport are not touched and stay the caller's.
void zu_platform_benchglbuffersframe(void *bench, const float *modelview)
{
    auto *b = static_cast<tbenchglbuffers *>(bench);
    if (b == nullptr) return;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelview);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    const GLsizei stride = sizeof(zu_tplatformbenchglvertex);
    for (size_t i = 0; i < b->buffers.size(); i++) {
        // The pointer calls below record the buffer bound at that moment, so the bind has to come
        // first and both pointers must be set again for each buffer.
        glBindBuffer(GL_ARRAY_BUFFER, b->buffers[i]);
        glVertexPointer(3, GL_FLOAT, stride, nullptr);
        glColorPointer(4, GL_UNSIGNED_BYTE, stride,
                       reinterpret_cast<const void *>(offsetof(zu_tplatformbenchglvertex, rgba)));
        glDrawArrays(GL_TRIANGLES, 0, b->counts[i]);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisable(GL_CULL_FACE);
    glFinish();
}

void zu_platform_benchglbuffersend(void *bench)
{
    auto *b = static_cast<tbenchglbuffers *>(bench);
    if (b == nullptr) return;
    if (!b->buffers.empty()) glDeleteBuffers((GLsizei)b->buffers.size(), b->buffers.data());
    delete b;
}

// Vertex lighting: fixed-function lighting of one positional light with
// linear attenuation on points with normals, drawn as points into a 1 x 1
// scissor box, so that the work is the per-vertex lighting of the vertex
// stage and almost nothing is rasterised.
namespace {

struct tbenchgllight {
    SDL_Window *window;
    SDL_GLContext gl;
    GLuint buffer[2];
    int nbvertex;
};

} // namespace

// Begin puts all the lighting state in place, so a frame is a single draw. Normals should have
// unit length: GL_NORMALIZE is not enabled, so a longer normal would give a brighter vertex.
void *zu_platform_benchgllightbegin(const float *xyz, const float *normals, int nbvertex, const float *light,
                                    float radius, const float *colour)
{
    setenv("LP_NUM_THREADS", "1", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    auto *b = new tbenchgllight{};
    b->window = SDL_CreateWindow("bench", 0, 0, 320, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (b->window != nullptr) b->gl = SDL_GL_CreateContext(b->window);
    if (b->gl == nullptr) {
        zu_platform_benchgllightend(b);
        return nullptr;
    }
    SDL_GL_MakeCurrent(b->window, b->gl);
    b->nbvertex = nbvertex;
    glGenBuffers(2, b->buffer);
    // Each pointer call attaches to the buffer bound just before it, which is why positions and
    // normals are bound, filled and pointed at in turn.
    glBindBuffer(GL_ARRAY_BUFFER, b->buffer[0]);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)nbvertex * 12, xyz, GL_STATIC_DRAW);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, b->buffer[1]);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)nbvertex * 12, normals, GL_STATIC_DRAW);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glViewport(0, 0, 320, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustumf(-1.0f, 1.0f, -1.5f, 1.5f, 1.0f, 100000.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const float position[4] = {light[0], light[1], light[2], 1.0f};
    const float diffuse[4] = {colour[0], colour[1], colour[2], 1.0f}, black[4] = {0, 0, 0, 1};
    // GL transforms a light's position by the model-view matrix current at this call. That is the
    // identity here, so the light is in the same space as the points.
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1.0f);
    // With the constant term 1, the light falls off as 1 / (1 + d / radius): for radius 100 it is
    // a half at distance 100 and a quarter at 300. A radius of 0 or less means no falloff and
    // avoids the division.
    glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, radius > 0.0f ? 1.0f / radius : 0.0f);
    // GL's default scene ambient is not black; clearing it leaves the diffuse term as the sole
    // source of light.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    return b;
}

void zu_platform_benchgllightframe(void *bench)
{
    auto *b = static_cast<tbenchgllight *>(bench);
    glDrawArrays(GL_POINTS, 0, b->nbvertex);
    glFinish();
}

void zu_platform_benchgllightend(void *bench)
{
    auto *b = static_cast<tbenchgllight *>(bench);
    if (b == nullptr) return;
    if (b->gl != nullptr) {
        // Both names come from one glGenBuffers call, so the first tells whether the pair exists.
        if (b->buffer[0] != 0) glDeleteBuffers(2, b->buffer);
        SDL_GL_DeleteContext(b->gl);
    }
    if (b->window != nullptr) SDL_DestroyWindow(b->window);
    delete b;
}
