// For benchmarks: Mesa's OpenGL ES 1.1 vertex and clip stage on a list of
// camera-space triangles, with a 1 x 1 scissor box so that almost nothing
// is rasterised: the yardstick of the engine's face emission.
#include "zu_platform.h"

#include <SDL.h>

#include <GLES/gl.h>

#include <vector>

namespace {

struct tbenchgl {
    SDL_Window *window;
    SDL_GLContext gl;
    std::vector<float> xyz;
    int nbtriangle;
};

} // namespace

void *zu_platform_benchglbegin(const float *xyz, int nbtriangle, float fovy, float aspect)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    auto *b = new tbenchgl{};
    b->window = SDL_CreateWindow("bench", 0, 0, 320, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (b->window != nullptr) b->gl = SDL_GL_CreateContext(b->window);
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
    float n = 1.0f, f = 1000.0f, t = n * fovy, r = t * aspect;
    glFrustumf(-r, r, -t, t, n, f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, b->xyz.data());
    return b;
}

void zu_platform_benchglframe(void *bench)
{
    auto *b = static_cast<tbenchgl *>(bench);
    glDrawArrays(GL_TRIANGLES, 0, 3 * b->nbtriangle);
    glFinish();
}

void zu_platform_benchglend(void *bench)
{
    auto *b = static_cast<tbenchgl *>(bench);
    if (b == nullptr) return;
    if (b->gl != nullptr) SDL_GL_DeleteContext(b->gl);
    if (b->window != nullptr) SDL_DestroyWindow(b->window);
    delete b;
}
