// Velkoran Zu projected shadows: settings and the two projections. An
// object is rejected whole (light range, plane range, plane beyond it, the
// shadow's sphere out of view) before any face is looked at; a face is
// rejected by its flags and by facing away from the light before any point
// is projected.
#include "zu_shadow3d.h"

#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_profile.h"
#include "zu_render.h"
#include "zu_scn3d.h"

#include <cmath>
#include <cstdint>

tshadow3d ptr_tshadow3d;

namespace {

struct ttimer {
    ttimer() { zu_profile_beginelementtime(ZU_PROFILE_SHADOW); }
    ~ttimer() { zu_profile_endelementtime(ZU_PROFILE_SHADOW); }
    ttimer(const ttimer &) = delete;
    ttimer &operator=(const ttimer &) = delete;
};

int clampbyte(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

float dot3(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void sub3(const float *a, const float *b, float *out)
{
    for (int i = 0; i < 3; i++)
        out[i] = a[i] - b[i];
}

// What one call projects onto: the plane, the light and the camera.
struct tshadowcall {
    float camera[3];
    zu_teng3dmatrix *matrix;
    float plane[3];
    float normal[3];
    float light[3];
    float range;
    float k;  // normal . (plane - light)
    int axis; // dominant axis of the normal: 0 x, 1 y, 2 z
};

// The points of an object as a projection sees them: src stored points
// moved by the pivot, dst the camera points as they are.
struct tsource {
    const float *points;
    int nbpoint;
    float offset[3];
    void at(int p, float *out) const
    {
        for (int a = 0; a < 3; a++)
            out[a] = points[3 * p + a] + offset[a];
    }
};

int dominantaxis(const float *n)
{
    float x = std::fabs(n[0]), y = std::fabs(n[1]), z = std::fabs(n[2]);
    if (x > y && x > z) return 0;
    if (z > x && z > y) return 2;
    return 1;
}

// The corners of a face, or null when its range lies outside the corner
// array or one of its points outside the point array.
const tobj3dpointface *corners(const zu_tobj3d &o, const tobj3dface &f, const tsource &s)
{
    if (!o.pointface || f.firstpoint < 0 || (int64_t)f.firstpoint + f.nbpoint > o.nbpointface) return nullptr;
    const tobj3dpointface *c = &o.pointface[f.firstpoint];
    for (int k = 0; k < f.nbpoint; k++)
        if (c[k].point < 0 || c[k].point >= s.nbpoint) return nullptr;
    return c;
}

// Whether some triangle of the face's fan faces the light.
bool facing(const tobj3dpointface *c, int n, const tsource &s, const float *light)
{
    float v0[3], l[3];
    s.at(c[0].point, v0);
    sub3(light, v0, l);
    for (int k = 0; k + 2 < n; k++) {
        float a[3], b[3], e1[3], e2[3];
        s.at(c[k + 1].point, a);
        s.at(c[k + 2].point, b);
        sub3(a, v0, e1);
        sub3(b, a, e2);
        float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        if (dot3(l, cross) > 0.0f) return true;
    }
    return false;
}

void drawface(const tshadowcall &call, const tobj3dpointface *c, int n, const tsource &s)
{
    const float *L = call.light, *N = call.normal;
    const float lift = ptr_tshadow3d.precision;
    zu_render_begin(1);
    // The texture offsets come from the face's first point that reaches
    // the plane, so each face's texture starts inside 0..255.
    bool first = true;
    float uf = 0.0f, vf = 0.0f, ushift = 0.0f, vshift = 0.0f;
    for (int k = 0; k < n; k++) {
        float v[3], w[3];
        s.at(c[k].point, v);
        sub3(v, L, w);
        float d = dot3(N, w);
        if (d == 0.0f) continue;
        float t = call.k / d;
        if (t < 1.0f) continue;
        float q[3];
        for (int a = 0; a < 3; a++)
            q[a] = L[a] + t * w[a] + lift * N[a];
        float u = call.axis == 0 ? q[2] : q[0];
        float tv = call.axis == 1 ? q[2] : q[1];
        if (first) {
            uf = u, vf = tv;
            ushift = (float)(zu_ftoi(uf) & 255), vshift = (float)(zu_ftoi(vf) & 255);
            first = false;
        }
        zu_render_vertex(q[0], q[1], q[2], 255.0f, 255.0f, 255.0f);
        zu_render_mapchannel(u - uf + ushift, tv - vf + vshift);
    }
    zu_render_end();
}

void projectobject(const tshadowcall &call, const zu_tobj3d &o, const float *centre, const tsource &s)
{
    const float *L = call.light, *N = call.normal;
    float g[3];
    sub3(centre, L, g);
    float reach = call.range + o.sphere;
    if (dot3(g, g) >= reach * reach) return;
    float ng = dot3(N, g);
    if (ng == 0.0f) return;
    float t = call.k / ng;
    if (t <= 1.0f) return;
    float c[3];
    for (int a = 0; a < 3; a++)
        c[a] = L[a] + t * g[a];
    const float *cam = call.camera;
    if (!(zu_eng3d_checkspherevisibility(cam[0], cam[1], cam[2], call.matrix, c[0], c[1], c[2], 2.0f * t * o.sphere) &
          ZU_ENG3D_VISIBLE))
        return;
    for (int i = 0; i < o.nbface; i++) {
        const tobj3dface &f = o.face[i];
        if (f.flags & zu_obj3dface_flagblended) continue;
        zu_profile_addelementcount(ZU_PROFILE_SHADOWPRIMITIVE, 1);
        const tobj3dpointface *corner = corners(o, f, s);
        if (corner == nullptr) continue;
        if (!(f.flags & zu_obj3dface_flagtwosided) && (f.nbpoint < 3 || !facing(corner, f.nbpoint, s, L))) continue;
        zu_profile_addelementcount(ZU_PROFILE_SHADOWPRIMITIVE, 1);
        drawface(call, corner, f.nbpoint, s);
    }
}

// Set-up shared by both projections; false when nothing can be drawn.
bool setup(tshadowcall &call, float camx, float camy, float camz, zu_teng3dmatrix *matrix, float px, float py, float pz,
           float nx, float ny, float nz, float lx, float ly, float lz, float range)
{
    const tshadow3d &s = ptr_tshadow3d;
    zu_render_camera(camx, camy, camz, matrix);
    // A refused shader would leave another caller's colours in the slot.
    if (zu_render_shader(0, s.material, s.alpha, s.red, s.green, s.blue, s.rendermode) != 0) return false;
    call.camera[0] = camx, call.camera[1] = camy, call.camera[2] = camz;
    call.matrix = matrix;
    call.plane[0] = px, call.plane[1] = py, call.plane[2] = pz;
    call.normal[0] = nx, call.normal[1] = ny, call.normal[2] = nz;
    call.light[0] = lx, call.light[1] = ly, call.light[2] = lz;
    call.range = range;
    float length = zu_driver_sqrt(dot3(call.normal, call.normal));
    if (length != 0.0f)
        for (float &a : call.normal)
            a /= length;
    float pl[3];
    sub3(call.plane, call.light, pl);
    call.k = dot3(call.normal, pl);
    call.axis = dominantaxis(call.normal);
    // The plane point out of the light's range rejects every object.
    return dot3(pl, pl) < range * range;
}

} // namespace

float zu_shadow3d_getprecision(void) { return ptr_tshadow3d.precision; }

int zu_shadow3d_setprecision(float value)
{
    if (value >= 0.0f && value < 32768.0f) ptr_tshadow3d.precision = value;
    return 0;
}

int zu_shadow3d_getcollisionid(void) { return ptr_tshadow3d.collisionid; }

int zu_shadow3d_setcollisionid(int id)
{
    ptr_tshadow3d.collisionid = id;
    return 0;
}

int zu_shadow3d_getmaterial(void) { return ptr_tshadow3d.material; }

int zu_shadow3d_setmaterial(int material)
{
    ptr_tshadow3d.material = material;
    return 0;
}

int zu_shadow3d_getrender(void) { return ptr_tshadow3d.rendermode; }

int zu_shadow3d_setrender(int mode)
{
    ptr_tshadow3d.rendermode = mode;
    return 0;
}

int zu_shadow3d_getcolor(int *alpha, int *red, int *green, int *blue)
{
    const tshadow3d &s = ptr_tshadow3d;
    if (alpha != nullptr) *alpha = s.alpha;
    if (red != nullptr) *red = s.red;
    if (green != nullptr) *green = s.green;
    if (blue != nullptr) *blue = s.blue;
    return 0;
}

int zu_shadow3d_setcolor(int alpha, int red, int green, int blue)
{
    tshadow3d &s = ptr_tshadow3d;
    s.alpha = clampbyte(alpha);
    s.red = clampbyte(red);
    s.green = clampbyte(green);
    s.blue = clampbyte(blue);
    return 0;
}

int zu_shadow3d_projectsrc(float camx, float camy, float camz, zu_teng3dmatrix *matrix, int object, zu_tscn3d *scene,
                           float px, float py, float pz, float nx, float ny, float nz, float lx, float ly, float lz,
                           float range)
{
    ttimer timer;
    if (matrix == nullptr || scene == nullptr || object < 0 || object >= scene->nbobj3d) return 0;
    tshadowcall call;
    if (!setup(call, camx, camy, camz, matrix, px, py, pz, nx, ny, nz, lx, ly, lz, range)) return 0;
    const zu_tobj3d &o = scene->obj3d[object];
    tsource s = {o.point.get(), o.point ? o.nbpoint : 0, {o.pos[0], o.pos[1], o.pos[2]}};
    float centre[3];
    for (int a = 0; a < 3; a++)
        centre[a] = o.pos[a] + o.spherepos[a];
    projectobject(call, o, centre, s);
    return 0;
}

int zu_shadow3d_projectdst(float camx, float camy, float camz, zu_teng3dmatrix *matrix, zu_tscn3d *scene, float px,
                           float py, float pz, float nx, float ny, float nz, float lx, float ly, float lz, float range)
{
    ttimer timer;
    if (matrix == nullptr || scene == nullptr) return 0;
    tshadowcall call;
    if (!setup(call, camx, camy, camz, matrix, px, py, pz, nx, ny, nz, lx, ly, lz, range)) return 0;
    for (int i = 0; i < scene->nbobj3d; i++) {
        const zu_tobj3d &o = scene->obj3d[i];
        if (o.flags & ZU_OBJ3D_HIDE) continue;
        // Camera points as the last transform left them; a buffer that
        // lags behind the points holds only what it was sized for.
        int n = o.camerapoints ? zu_mem_getsize(o.camerapoints.get()) / 12 : 0;
        tsource s = {o.camerapoints.get(), n < o.nbpoint ? n : o.nbpoint, {0.0f, 0.0f, 0.0f}};
        float centre[3];
        for (int a = 0; a < 3; a++)
            centre[a] = o.posdst[a] + o.sphereposdst[a];
        projectobject(call, o, centre, s);
    }
    return 0;
}
