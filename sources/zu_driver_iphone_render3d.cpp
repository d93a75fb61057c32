// Velkoran Zu device driver: the hardware back end of the 3D pipeline on
// OpenGL ES 1.1. Frame start and stop, the shader with its per-mode state,
// polygons turned into fans and outlines in one shared vertex batch, the
// clear; hardware geometry uploaded into vertex buffers (static) or kept
// as client arrays refreshed from the objects (dynamic). Textures and
// capture live in zu_driver_iphone_texture.cpp.
#include "zu_driver.h"

#include "zu_eng3d.h"
#include "zu_geom.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_profile.h"
#include "zu_scn3d.h"
#include "zu_screen.h"
#include "zu_xarray.h"

#include <GLES/gl.h>

#include <cstring>
#include <vector>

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
    // A new surface holds anything until cleared: an unset depth buffer
    // would hide the whole first frame.
    zu_driver_render3dclearscreen();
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

// Hardware geometry ----------------------------------------------------------------

namespace {

enum { TRIANGLES, FANS, STRIPS };

// The device's vertex of a geometry vertex.
tdriververtex devicevertex(const zu_tgeomvertex *v, float alpha)
{
    const float k = 1.0f / 256.0f;
    return {v->x, v->y, v->z, v->r * k, v->g * k, v->b * k, alpha * k, v->u * k, v->v * k};
}

zu_txarray *sourcearray(zu_tgeomfacelist *l, int kind)
{
    return kind == TRIANGLES ? l->triangle : kind == FANS ? l->fan : l->strip;
}

// The vertices of one kind as the device draws them, by index into the
// source array: triangles as they are, fans about their first vertex, and
// all strips as one strip joined by repeated vertices that keep every
// strip's first triangle on an even place.
std::vector<int> expansion(zu_tgeomfacelist *l, int kind)
{
    zu_txarray *x = sourcearray(l, kind);
    int n = zu_xarray_getnbcell(x);
    auto flag = [x](int i) { return static_cast<zu_tgeomvertex *>(zu_xarray_getcell(x, i, 0))->flag; };
    std::vector<int> out;
    for (int s = 0; s < n;) {
        int e = s + 1;
        while (e < n && flag(e) == 1)
            e++;
        if (kind == TRIANGLES) {
            for (int i = s; i < e; i++)
                out.push_back(i);
        } else if (kind == FANS) {
            for (int k = s + 2; k < e; k++)
                out.insert(out.end(), {s, k - 1, k});
        } else {
            if (!out.empty()) {
                out.push_back(out.back());
                out.push_back(s);
                if (out.size() % 2 == 1) out.push_back(s);
            }
            for (int i = s; i < e; i++)
                out.push_back(i);
        }
        s = e;
    }
    return out;
}

void setbuffer(zu_tgeomfacelist *l, int kind, tdrivergeombuffer *b)
{
    if (kind == TRIANGLES)
        zu_geom_facelistsettrianglepointer(l, b);
    else if (kind == FANS)
        zu_geom_facelistsetfanpointer(l, b);
    else
        zu_geom_facelistsetstrippointer(l, b);
}

tdrivergeombuffer *getbuffer(zu_tgeomfacelist *l, int kind)
{
    void *p = kind == TRIANGLES ? zu_geom_facelistgettrianglepointer(l)
              : kind == FANS    ? zu_geom_facelistgetfanpointer(l)
                                : zu_geom_facelistgetstrippointer(l);
    return static_cast<tdrivergeombuffer *>(p);
}

template <typename T> T *cells(int n) { return static_cast<T *>(zu_mem_clearalloc(n * (int)sizeof(T))); }

// One kind of one face list made into device vertices: into a vertex
// buffer for static drawing, or kept with the sources of every vertex.
void uploadkind(zu_tgeommesh *mesh, zu_tgeomfacelist *l, int kind, bool dynamic)
{
    std::vector<int> order = expansion(l, kind);
    if (order.empty()) return;
    zu_txarray *x = sourcearray(l, kind);
    int n = (int)order.size();
    auto *b = cells<tdrivergeombuffer>(1);
    b->count = n;
    b->vertex = cells<tdriververtex>(n);
    if (dynamic) {
        b->position = cells<float *>(n);
        b->facecolor = cells<uint8_t *>(n);
        b->color = cells<uint8_t *>(n);
        b->coordmap = cells<float *>(n);
    }
    for (int i = 0; i < n; i++) {
        auto *v = static_cast<zu_tgeomvertex *>(zu_xarray_getcell(x, order[(size_t)i], 0));
        b->vertex[i] = devicevertex(v, l->alpha);
        if (!dynamic) continue;
        b->position[i] = zu_geom_vertexgetcamerapointer(mesh, v);
        b->facecolor[i] = zu_geom_vertexgetfacecolorpointer(mesh, v) + 4 * v->channel;
        b->color[i] = zu_geom_vertexgetcolorpointer(mesh, v);
        b->coordmap[i] = zu_geom_vertexgetcoordmappointer(mesh, v) + v->channel;
    }
    if (!dynamic) {
        if (live()) {
            glGenBuffers(1, &b->buffer);
            glBindBuffer(GL_ARRAY_BUFFER, b->buffer);
            glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)n * (GLsizeiptr)sizeof(tdriververtex), b->vertex, GL_STATIC_DRAW);
        }
        zu_mem_dealloc(b->vertex);
        b->vertex = nullptr;
    }
    setbuffer(l, kind, b);
}

void freebuffer(tdrivergeombuffer *b)
{
    if (b == nullptr) return;
    if (b->buffer != 0 && live()) glDeleteBuffers(1, &b->buffer);
    void *arrays[5] = {b->vertex, b->position, b->facecolor, b->color, b->coordmap};
    for (void *a : arrays)
        if (a != nullptr) zu_mem_dealloc(a);
    zu_mem_dealloc(b);
}

// The scene's batches bound to it, or new ones, with the marked objects'
// meshes made into device vertices and their sources freed. An object whose
// mesh names faces, corners or points it does not have, or that has no
// mesh, loses its mark and keeps the face path.
zu_tgeom *loadgeom(zu_tscn3d *scene, bool dynamic)
{
    if (scene == nullptr) return nullptr;
    zu_tgeom *geom = zu_scn3d_getgeom(scene);
    if (geom != nullptr)
        zu_geom_updatescn3d(geom, scene);
    else
        geom = zu_geom_new(scene, ZU_GEOM_TRIANGLEFAN);
    if (geom == nullptr) return nullptr;
    auto marked = [dynamic](zu_tobj3d *o) {
        return o != nullptr && (dynamic ? zu_obj3d_isdynamicgeom(o) : zu_obj3d_isstaticgeom(o)) != 0;
    };
    std::vector<uint8_t> uploaded((size_t)zu_scn3d_getnbobj3d(scene), 0);
    for (int i = 0; i < zu_geom_getnbmesh(geom); i++) {
        zu_tgeommesh *m = zu_geom_getindexedmesh(geom, i);
        zu_tobj3d *o = zu_geom_meshgetobj3d(m);
        int at = zu_geom_meshgetnumobj3d(m);
        if (!marked(o) || at < 0 || at >= (int)uploaded.size() || uploaded[(size_t)at] || !zu_geom_meshisvalid(m) ||
            (dynamic && o->camerapoints.get() == nullptr))
            continue;
        for (int k = 0; k < zu_geom_meshgetnbfacelist(m); k++)
            for (int kind = TRIANGLES; kind <= STRIPS; kind++)
                uploadkind(m, zu_geom_meshgetindexedfacelist(m, k), kind, dynamic);
        zu_geom_meshfreevertex(m);
        uploaded[(size_t)at] = 1;
    }
    for (int i = 0; i < (int)uploaded.size(); i++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
        if (marked(o) && !uploaded[(size_t)i]) {
            if (dynamic)
                zu_obj3d_unsetdynamicgeom(o);
            else
                zu_obj3d_unsetstaticgeom(o);
        }
    }
    if (live()) glBindBuffer(GL_ARRAY_BUFFER, 0);
    zu_scn3d_setgeom(scene, nullptr);
    return geom;
}

void unloadgeom(zu_tgeom *geom)
{
    for (int i = 0; i < zu_geom_getnbmesh(geom); i++) {
        zu_tgeommesh *m = zu_geom_getindexedmesh(geom, i);
        for (int k = 0; k < zu_geom_meshgetnbfacelist(m); k++) {
            zu_tgeomfacelist *l = zu_geom_meshgetindexedfacelist(m, k);
            for (int kind = TRIANGLES; kind <= STRIPS; kind++) {
                freebuffer(getbuffer(l, kind));
                setbuffer(l, kind, nullptr);
            }
        }
    }
    zu_geom_free(geom);
}

// The frame's model-view: identity, or the quarter turn.
void framemodelview()
{
    float m[16] = {};
    if (!ptr_tdriver.render3dturned) {
        m[0] = m[5] = 1.0f;
    } else {
        m[1] = 1.0f;
        m[4] = -1.0f;
    }
    m[10] = m[15] = 1.0f;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m);
}

// The object's rotation and camera-space pivot as the model-view.
void objectmodelview(zu_tobj3d *o)
{
    const float *r = o->matrix.cell;
    float m[16] = {r[0], r[3], r[6], 0, r[1],         r[4],         r[7],         0,
                   r[2], r[5], r[8], 0, o->posdst[0], o->posdst[1], o->posdst[2], 1};
    if (ptr_tdriver.render3dturned) {
        for (int c = 0; c < 4; c++) {
            float x = m[c * 4], y = m[c * 4 + 1];
            m[c * 4] = -y;
            m[c * 4 + 1] = x;
        }
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m);
}

// The arrays at base: client memory, or with base 0 the bound buffer's
// offsets.
void pointarrays(uintptr_t base)
{
    auto at = [base](size_t offset) { return reinterpret_cast<const void *>(base + offset); };
    glVertexPointer(3, GL_FLOAT, sizeof(tdriververtex), at(offsetof(tdriververtex, x)));
    glColorPointer(4, GL_FLOAT, sizeof(tdriververtex), at(offsetof(tdriververtex, red)));
    glTexCoordPointer(2, GL_FLOAT, sizeof(tdriververtex), at(offsetof(tdriververtex, u)));
}

void drawbuffer(tdrivergeombuffer *b, int kind)
{
    if (b == nullptr || b->count == 0) return;
    GLenum primitive = kind == STRIPS ? GL_TRIANGLE_STRIP : GL_TRIANGLES;
    if (b->vertex == nullptr) {
        glBindBuffer(GL_ARRAY_BUFFER, b->buffer);
        pointarrays(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        pointarrays(reinterpret_cast<uintptr_t>(b->vertex));
    }
    glDrawArrays(primitive, 0, b->count);
}

void startgeom()
{
    zu_driver_render3dflushbatch();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
}

void endgeom()
{
    framemodelview();
    if (ptr_tdriver.render3dbatch != nullptr) bindbatch();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisable(GL_CULL_FACE);
}

inline bool hasflag(zu_tobj3d *o, uint32_t flag) { return (o->flags & flag) != 0; }

// Modes 0..6 and 12..18 take the channel's colour, the others the corners'.
inline bool vertexcolours(int mode)
{
    return !((mode >= ZU_RENDER_NULL && mode <= ZU_RENDER_FLATMUL) ||
             (mode >= ZU_RENDER_MAP && mode <= ZU_RENDER_MAPALPHA));
}

void refresh(tdrivergeombuffer *b, zu_tobj3d *o, int mode)
{
    bool colours = vertexcolours(mode) && hasflag(o, ZU_OBJ3D_DYNAMICLIGHTSET | ZU_OBJ3D_RESETDYNAMICLIGHTSET);
    bool coordinates = hasflag(o, ZU_OBJ3D_DYNAMICUVSET);
    const float k = 1.0f / (255.0f * 255.0f);
    for (int i = 0; i < b->count; i++) {
        tdriververtex &v = b->vertex[i];
        const float *p = b->position[i];
        v.x = p[0], v.y = p[1], v.z = p[2];
        if (colours) {
            const uint8_t *f = b->facecolor[i], *c = b->color[i];
            v.red = (float)(f[1] * c[1]) * k;
            v.green = (float)(f[2] * c[2]) * k;
            v.blue = (float)(f[3] * c[3]) * k;
        }
        if (coordinates) {
            v.u = b->coordmap[i][0] / 256.0f;
            v.v = b->coordmap[i][4] / 256.0f;
        }
    }
}

} // namespace

zu_tgeom *zu_driver_render3dloadstaticgeom(zu_tscn3d *scene) { return loadgeom(scene, false); }
void zu_driver_render3dunloadstaticgeom(zu_tgeom *geom) { unloadgeom(geom); }
zu_tgeom *zu_driver_render3dloaddynamicgeom(zu_tscn3d *scene) { return loadgeom(scene, true); }
void zu_driver_render3dunloaddynamicgeom(zu_tgeom *geom) { unloadgeom(geom); }

void zu_driver_render3ddrawstaticgeom(zu_tgeom *geom)
{
    if (geom == nullptr) return;
    bool device = live();
    if (device) startgeom();
    for (int i = 0; i < zu_geom_getnbmesh(geom); i++) {
        zu_tgeommesh *m = zu_geom_getindexedmesh(geom, i);
        zu_tobj3d *o = zu_geom_meshgetobj3d(m);
        if (o == nullptr || !hasflag(o, ZU_OBJ3D_STATICGEOM) || hasflag(o, ZU_OBJ3D_HIDE) ||
            hasflag(o, ZU_OBJ3D_DYNAMICLIGHTSET) || !hasflag(o, ZU_OBJ3D_DISPLAY))
            continue;
        zu_profile_addelementcount(3, zu_geom_meshgetnbface(m));
        zu_profile_addelementcount(4, zu_geom_meshgetnbtriangle(m));
        if (device) objectmodelview(o);
        for (int k = 0; k < zu_geom_meshgetnbfacelist(m); k++) {
            zu_tgeomfacelist *l = zu_geom_meshgetindexedfacelist(m, k);
            zu_geom_facelistshader(l);
            if (!device) continue;
            for (int kind = TRIANGLES; kind <= STRIPS; kind++)
                drawbuffer(getbuffer(l, kind), kind);
        }
    }
    if (device) endgeom();
}

void zu_driver_render3ddrawdynamicgeom(zu_tgeom *geom)
{
    if (geom == nullptr) return;
    bool device = live();
    if (device) {
        startgeom();
        framemodelview();
    }
    for (int i = 0; i < zu_geom_getnbmesh(geom); i++) {
        zu_tgeommesh *m = zu_geom_getindexedmesh(geom, i);
        zu_tobj3d *o = zu_geom_meshgetobj3d(m);
        if (o == nullptr || !hasflag(o, ZU_OBJ3D_DYNAMICGEOM) || hasflag(o, ZU_OBJ3D_HIDE) ||
            !hasflag(o, ZU_OBJ3D_DISPLAY))
            continue;
        zu_profile_addelementcount(3, zu_geom_meshgetnbface(m));
        zu_profile_addelementcount(4, zu_geom_meshgetnbtriangle(m));
        for (int k = 0; k < zu_geom_meshgetnbfacelist(m); k++) {
            zu_tgeomfacelist *l = zu_geom_meshgetindexedfacelist(m, k);
            zu_geom_facelistshader(l);
            for (int kind = TRIANGLES; kind <= STRIPS; kind++) {
                tdrivergeombuffer *b = getbuffer(l, kind);
                if (b == nullptr || b->vertex == nullptr) continue;
                refresh(b, o, l->render);
                if (device) drawbuffer(b, kind);
            }
        }
    }
    if (device) endgeom();
}
