// Velkoran Zu device driver: the hardware back end of the 3D pipeline on
// OpenGL ES 1.1. Frame start and stop, the shader with its per-mode state,
// polygons turned into fans and outlines in one shared vertex batch, the
// clear. Textures and capture live in zu_driver_iphone_texture.cpp; the
// hardware geometry entry points wait for scenes and draw nothing yet.
#include "zu_driver.h"

#include "zu_eng3d.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_screen.h"

#include <GLES/gl.h>

#include <cstring>

namespace {

// Nearest depth the projection keeps, in camera units.
const float ZNEAR = 15.9f;

// GL calls need the device's drawing context; without one (a device whose
// surface could not be made) the batch still fills and empties.
inline bool live() { return ptr_tdriver.context != nullptr; }

inline bool wireframe() { return (ptr_teng3d.flags & ZU_ENG3D_WIREFRAME) != 0; }

// State of one render mode: depth writes, blending with its factors, the
// alpha test and texturing.
struct tmodestate {
    bool depthwrite;
    bool blend;
    GLenum source, destination;
    bool alphatest;
    bool texture;
};

const tmodestate OPAQUE = {true, false, GL_ONE, GL_ZERO, false, false};
const tmodestate TRANS = {false, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, false};
const tmodestate ADD = {false, true, GL_ONE, GL_ONE, false, false};
const tmodestate SUB = {false, true, GL_ZERO, GL_ONE_MINUS_SRC_COLOR, false, false};
const tmodestate MUL = {false, true, GL_DST_COLOR, GL_SRC_COLOR, false, false};
const tmodestate MAP = {true, false, GL_ONE, GL_ZERO, false, true};
const tmodestate MAPTRANS = {false, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, true};
const tmodestate MAPADD = {false, true, GL_ONE, GL_ONE, false, true};
const tmodestate MAPSUB = {false, true, GL_ZERO, GL_ONE_MINUS_SRC_COLOR, false, true};
const tmodestate MAPMUL = {false, true, GL_DST_COLOR, GL_SRC_COLOR, false, true};
const tmodestate MAPBINARY = {true, false, GL_ONE, GL_ZERO, true, true};

// Indexed by render mode; mode 0 draws nothing and keeps the state.
const tmodestate modestate[ZU_RENDER_NBMODE] = {
    OPAQUE,   OPAQUE, OPAQUE, TRANS,  ADD,       SUB,      MUL, OPAQUE,   TRANS,  ADD,    SUB,    MUL,       MAP,
    MAPTRANS, MAPADD, MAPSUB, MAPMUL, MAPBINARY, MAPTRANS, MAP, MAPTRANS, MAPADD, MAPSUB, MAPMUL, MAPBINARY, MAPTRANS};

inline void enable(GLenum cap, bool on)
{
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

void setmodestate(int mode)
{
    if (mode <= ZU_RENDER_NULL || !live()) return;
    const tmodestate &s = modestate[mode];
    glDepthMask(s.depthwrite ? GL_TRUE : GL_FALSE);
    enable(GL_BLEND, s.blend);
    if (s.blend) glBlendFunc(s.source, s.destination);
    enable(GL_ALPHA_TEST, s.alphatest);
    enable(GL_TEXTURE_2D, s.texture);
}

// The device's arrays read the batch.
void bindbatch()
{
    const tdriververtex *b = ptr_tdriver.render3dbatch;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(tdriververtex), &b->x);
    glColorPointer(4, GL_FLOAT, sizeof(tdriververtex), &b->red);
    glTexCoordPointer(2, GL_FLOAT, sizeof(tdriververtex), &b->u);
}

// Room for n more vertices: a batch that cannot take them is drawn first,
// so that a polygon of any size is drawn whole.
inline tdriververtex *reserve(int n)
{
    tdriver &d = ptr_tdriver;
    if (d.render3dbatchcount + n > ZU_DRIVER_NBBATCHVERTEX) zu_driver_render3dflushbatch();
    tdriververtex *v = d.render3dbatch + d.render3dbatchcount;
    d.render3dbatchcount += n;
    return v;
}

// The mode vertices are assembled for: none before the frame's first
// shader call, and none for a mode outside the table.
inline int drawingmode()
{
    int mode = ptr_tdriver.render3dcurrentmode;
    return mode > ZU_RENDER_NULL && mode < ZU_RENDER_NBMODE ? mode : ZU_RENDER_NULL;
}

} // namespace

// Install and uninstall -----------------------------------------------------

void zu_driver_render3dinstall(void)
{
    tdriver &d = ptr_tdriver;
    if (d.render3dbatch == nullptr)
        d.render3dbatch = (tdriververtex *)zu_mem_clearalloc(ZU_DRIVER_NBBATCHVERTEX * (int)sizeof(tdriververtex));
    if (d.render3dcapture != nullptr) zu_mem_dealloc(d.render3dcapture);
    d.render3dcapture = nullptr;
    d.render3dcapturesize = 0;
    d.render3dbatchcount = 0;
    d.render3dvertexindex = 0;
    zu_driver_render3dresetstate();
    if (!live()) return;
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_DITHER);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    // Textures are lit by the vertex colours.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void zu_driver_render3duninstall(void)
{
    tdriver &d = ptr_tdriver;
    if (d.render3dbatch != nullptr) zu_mem_dealloc(d.render3dbatch);
    if (d.render3dcapture != nullptr) zu_mem_dealloc(d.render3dcapture);
    d.render3dbatch = nullptr;
    d.render3dcapture = nullptr;
    d.render3dcapturesize = 0;
    d.render3dbatchcount = 0;
}

// Frame ---------------------------------------------------------------------

void zu_driver_render3dstart(void)
{
    tdriver &d = ptr_tdriver;
    const teng3d &e = ptr_teng3d;
    float t = zu_eng3d_getftan(e.fov >> 1);
    int clipwidth = e.clipxmax - e.clipxmin + 1, clipheight = e.clipymax - e.clipymin + 1;
    // An empty clip window draws nothing anyway; it must not divide by 0.
    clipwidth = clipwidth > 0 ? clipwidth : 1;
    clipheight = clipheight > 0 ? clipheight : 1;
    float far = (float)zu_eng3d_getclippingzmax();
    float aspect = (float)clipheight / (float)clipwidth;
    int screenwidth = zu_screen_getsizex(), screenheight = zu_screen_getsizey();
    d.render3dturned = zu_screen_getcurrentmode() != 0 ? 1 : 0;

    // Column-major; the camera looks along +z with y pointing down.
    float projection[16] = {};
    float modelview[16] = {};
    if (!d.render3dturned) {
        projection[0] = (1.0f / t) * aspect;
        projection[5] = -1.0f / t;
        modelview[0] = modelview[5] = modelview[10] = modelview[15] = 1.0f;
    } else {
        // A quarter turn: x' = -y, y' = x.
        projection[0] = 1.0f / t;
        projection[5] = -(1.0f / t) * aspect;
        modelview[1] = 1.0f;
        modelview[4] = -1.0f;
        modelview[10] = modelview[15] = 1.0f;
    }
    projection[10] = (far + ZNEAR) / (far - ZNEAR);
    projection[11] = 1.0f;
    projection[14] = -2.0f * far * ZNEAR / (far - ZNEAR);

    zu_driver_render3dresetstate();
    d.render3dbatchcount = 0;
    d.render3dvertexindex = 0;
    if (!live()) return;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelview);
    // GL counts rows from the bottom and the clip window's maxima are
    // inclusive: the window's last screen row is GL row height - 1 - y max.
    // Turned, screen y runs right to left across the surface and screen x
    // bottom to top.
    if (!d.render3dturned) {
        glViewport(e.clipxmin, screenheight - 1 - e.clipymax, clipwidth, clipheight);
        glScissor(0, 0, screenwidth, screenheight);
    } else {
        glViewport(screenheight - 1 - e.clipymax, screenwidth - 1 - e.clipxmax, clipheight, clipwidth);
        glScissor(0, 0, screenheight, screenwidth);
    }
    glDisable(GL_CULL_FACE);
    if (d.render3dbatch != nullptr) bindbatch();
}

void zu_driver_render3dstop(void)
{
    zu_driver_render3dflushbatch();
    if (live()) glDepthMask(GL_TRUE);
}

void zu_driver_render3dflushbatch(void)
{
    tdriver &d = ptr_tdriver;
    if (d.render3dbatchcount == 0) return;
    if (live() && d.render3dbatch != nullptr) {
        // Other drawing (the 2D present, hardware geometry) moves the
        // array pointers between draws.
        bindbatch();
        glDrawArrays(d.render3dcurrentmode == ZU_RENDER_WIRE ? GL_LINES : GL_TRIANGLES, 0, d.render3dbatchcount);
    }
    d.render3dbatchcount = 0;
}

void zu_driver_render3dresetstate(void)
{
    ptr_tdriver.render3dcurrentmode = -1;
    ptr_tdriver.render3dcurrentmaterial = nullptr;
    ptr_tdriver.render3dhasmaterial = 0;
}

// Shading ---------------------------------------------------------------------

void zu_driver_render3dbindmaterial(zu_tmaterial3d *material)
{
    tdriver &d = ptr_tdriver;
    d.render3dcurrentmaterial = material;
    d.render3dhasmaterial = 1;
    if (!live()) return;
    const tdrivertexture *t = (const tdrivertexture *)zu_material3d_gethandle3d(material);
    glBindTexture(GL_TEXTURE_2D, t != nullptr ? t->name : 0);
    if (t == nullptr || t->name == 0) return;
    bool filtering = zu_material3d_getfiltering(material) != 0;
    bool mipmap = zu_material3d_getmipmap(material) != 0 && (ptr_teng3d.flags & ZU_ENG3D_NOMIPMAP) == 0;
    GLint minification = mipmap ? GL_LINEAR_MIPMAP_LINEAR : filtering ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minification);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filtering ? GL_LINEAR : GL_NEAREST);
}

void zu_driver_render3dshader(zu_tmaterial3d *material, int alpha, int rendermode, int)
{
    tdriver &d = ptr_tdriver;
    // Fog layers pass negative alphas on, as they do to the software back
    // end: both renderers clamp.
    alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
    d.render3dvertexalpha = (float)alpha / 256.0f;
    int mode = wireframe() ? ZU_RENDER_WIRE : rendermode;
    if (mode < 0 || mode >= ZU_RENDER_NBMODE) mode = ZU_RENDER_NULL;
    if (mode == d.render3dcurrentmode && d.render3dhasmaterial && material == d.render3dcurrentmaterial) return;
    zu_driver_render3dflushbatch();
    if (mode != d.render3dcurrentmode) {
        setmodestate(mode);
        d.render3dcurrentmode = mode;
    }
    if ((!d.render3dhasmaterial || material != d.render3dcurrentmaterial) && !wireframe())
        zu_driver_render3dbindmaterial(material);
}

// Polygons ----------------------------------------------------------------------

void zu_driver_render3dbegin(int)
{
    tdriver &d = ptr_tdriver;
    if (drawingmode() == ZU_RENDER_NULL || d.render3dbatch == nullptr) return;
    if (d.render3dbatchcount > ZU_DRIVER_BATCHTHRESHOLD) zu_driver_render3dflushbatch();
    d.render3dvertexindex = 0;
}

void zu_driver_render3dvertex(float x, float y, float z, float red, float green, float blue, float u, float v)
{
    tdriver &d = ptr_tdriver;
    int mode = drawingmode();
    if (mode == ZU_RENDER_NULL || d.render3dbatch == nullptr) return;
    const float k = 1.0f / 256.0f;
    tdriververtex n = {x, y, z, red * k, green * k, blue * k, d.render3dvertexalpha, u * k, v * k};
    int index = d.render3dvertexindex;
    if (mode == ZU_RENDER_WIRE) {
        if (index == 0) {
            d.render3dfirst = n;
        } else {
            tdriververtex *line = reserve(2);
            line[0] = d.render3dlast;
            line[1] = n;
        }
        d.render3dlast = n;
    } else if (index == 0) {
        d.render3dfirst = n;
    } else if (index == 1) {
        d.render3dlast = n;
    } else {
        tdriververtex *triangle = reserve(3);
        triangle[0] = d.render3dfirst;
        triangle[1] = d.render3dlast;
        triangle[2] = n;
        d.render3dlast = n;
    }
    d.render3dvertexindex = index + 1;
}

void zu_driver_render3dend(void)
{
    tdriver &d = ptr_tdriver;
    // A polygon without vertices has no outline to close.
    if (drawingmode() != ZU_RENDER_WIRE || d.render3dbatch == nullptr || d.render3dvertexindex == 0) return;
    tdriververtex *line = reserve(2);
    line[0] = d.render3dlast;
    line[1] = d.render3dfirst;
}

void zu_driver_render3dclearscreen(void)
{
    const teng3d &e = ptr_teng3d;
    if ((e.flags & ZU_ENG3D_CLIPVALID) == 0) return;
    // What is pending belongs to the picture being cleared away; and a
    // blended mode's depth mask would keep the depth buffer from clearing.
    zu_driver_render3dflushbatch();
    if (!live()) return;
    if (ptr_tdriver.render3dcurrentmode != -1) {
        glDepthMask(GL_TRUE);
        ptr_tdriver.render3dcurrentmode = -1;
    }
    glClearColor((float)e.backgroundred / 255.0f, (float)e.backgroundgreen / 255.0f, (float)e.backgroundblue / 255.0f,
                 1.0f);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
}

// Read-back -------------------------------------------------------------------

int zu_driver_render3dreadcolor(uint8_t *rgba, int width, int height)
{
    const tdriver &d = ptr_tdriver;
    if (rgba == nullptr || width <= 0 || height <= 0) return -1;
    std::memset(rgba, 0, (size_t)width * (size_t)height * 4);
    if (!live() || d.view == nullptr) return -1;
    int w = width < d.backingwidth ? width : d.backingwidth;
    int h = height < d.backingheight ? height : d.backingheight;
    if (w <= 0 || h <= 0) return 0;
    zu_driver_render3dflushbatch();
    // RGBA is the one read-back every ES 1.1 device gives; rows of four-byte
    // pixels need no padding. Rows wider than the framebuffer are read one
    // by one into the caller's stride.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (w == width) {
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    } else {
        for (int row = 0; row < h; row++)
            glReadPixels(0, row, w, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba + (size_t)row * width * 4);
    }
    return 0;
}

// Nothing to do on this device ---------------------------------------------------

void zu_driver_render3dsetstaticcamera(float, float, float, int, int, int) {}
void zu_driver_render3daddstaticlight(float, float, float, float, int, int, int) {}

// Hardware geometry: scenes are not built yet, so there is none to draw.
zu_tgeom *zu_driver_render3dloadstaticgeom(zu_tscn3d *) { return nullptr; }
void zu_driver_render3dunloadstaticgeom(zu_tgeom *) {}
void zu_driver_render3ddrawstaticgeom(zu_tgeom *) {}
zu_tgeom *zu_driver_render3dloaddynamicgeom(zu_tscn3d *) { return nullptr; }
void zu_driver_render3dunloaddynamicgeom(zu_tgeom *) {}
void zu_driver_render3ddrawdynamicgeom(zu_tgeom *) {}
