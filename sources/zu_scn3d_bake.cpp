// Velkoran Zu scenes: light baked into the corner colours at authoring
// time: a point light whose rays are tested against the scene's faces, and
// radiosity passes in which lit triangles light the scene again.
#include "zu_scn3d.h"

#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_obj3d.h"
#include "zu_winbox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

struct vec {
    float x, y, z;
};

inline vec sub(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float dot(vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec cross(vec a, vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(vec a) { return zu_driver_sqrt(dot(a, a)); }

inline vec normalised(vec a)
{
    float l = length(a);
    return l == 0.0f ? a : vec{a.x / l, a.y / l, a.z / l};
}

inline int clampcolour(int c) { return c < 0 ? 0 : c > 255 ? 255 : c; }

// The transformed position of an object point; the caller checked it.
inline vec camerapoint(const zu_tobj3d *o, int p)
{
    const float *c = o->camerapoints.get() + 3 * p;
    return {c[0], c[1], c[2]};
}

// The first face whose corners include corner j, or -1.
int ownerface(const zu_tobj3d *o, int j)
{
    for (int f = 0; f < o->nbface; f++) {
        const tobj3dface &face = o->face[f];
        if (face.firstpoint <= j && j < face.firstpoint + (int)face.nbpoint) return f;
    }
    return -1;
}

// Whether corner c of face f and its first three corners name points of
// the object (faces cut or read from a damaged file may not).
bool goodcorner(const zu_tobj3d *o, int c)
{
    return c >= 0 && c < o->nbpointface && o->pointface[c].point >= 0 && o->pointface[c].point < o->nbpoint;
}

// Whether a face lies between the light and p. Surfaces within the
// welding size of either end are ignored: the ray meets p's own faces at
// p, and a radiosity emitter sits on its own triangle, so without that
// the ray would be stopped at one end or the other by rounding alone (a
// welding size of 0, or one under the rounding, included).
bool shadowed(zu_tscn3d *scene, vec light, vec p)
{
    auto magnitude = [](vec v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); };
    float rounding = 1e-4f * (1.0f + magnitude(light) + magnitude(p));
    float tolerance = std::max(ptr_teng3d.weldingsize, rounding);
    vec ray = sub(p, light);
    float d = length(ray);
    if (!(d > 2.0f * tolerance)) return false;
    float k = tolerance / d;
    vec start = {light.x + ray.x * k, light.y + ray.y * k, light.z + ray.z * k};
    float x = p.x, y = p.y, z = p.z, nx = 0.0f, ny = 0.0f, nz = 0.0f;
    int object = -1, face = -1;
    if (!zu_scn3d_testcol3dcylinderdst(scene, 0, start.x, start.y, start.z, 0.0f, &x, &y, &z, &object, &face, &nx, &ny,
                                       &nz))
        return false;
    return !(length(sub({x, y, z}, p)) < tolerance);
}

// The share of the light that reaches corner j at p: the face's facing,
// or half for a simply lit object, or all for a corner of no face.
float facing(const zu_tobj3d *o, int j, vec light, vec p)
{
    if (o->flags & ZU_OBJ3D_SIMPLELIGHT) return 0.5f;
    int f = ownerface(o, j);
    if (f < 0) return 1.0f;
    int first = o->face[f].firstpoint;
    for (int k = 0; k < 3; k++)
        if (!goodcorner(o, first + k)) return 0.0f;
    vec q0 = camerapoint(o, o->pointface[first].point), q1 = camerapoint(o, o->pointface[first + 1].point),
        q2 = camerapoint(o, o->pointface[first + 2].point);
    vec n = normalised(cross(sub(q1, q0), sub(q2, q1)));
    float k = dot(n, normalised(sub(light, p)));
    return k > 0.0f ? k : 0.0f;
}

inline void addcolour(uint8_t &channel, int add)
{
    int v = (int)channel + add;
    channel = (uint8_t)(v > 255 ? 255 : v < 0 ? 0 : v);
}

void litobject(zu_tscn3d *scene, zu_tobj3d *o, const float colour[3], vec light, float radius)
{
    if (!o->camerapoints) return;
    for (int j = 0; j < o->nbpointface; j++) {
        if (!goodcorner(o, j)) continue;
        vec p = camerapoint(o, o->pointface[j].point);
        float d = length(sub(p, light));
        if (!(d < radius)) continue;
        // The facing is cheap and the ray is not: a corner turned away
        // casts no ray.
        float k = facing(o, j, light, p);
        if (!(k > 0.0f) || shadowed(scene, light, p)) continue;
        // The object array does not move during a query: o stays valid.
        tobj3dpointface &c = o->pointface[j];
        for (int i = 0; i < 3; i++)
            addcolour(c.color[1 + i], zu_ftoi((colour[i] - d * colour[i] / radius) * k));
    }
}

// The scene-space position of corner c of an object.
vec scenepoint(const zu_tobj3d *o, int c)
{
    const float *p = o->point.get() + 3 * o->pointface[c].point;
    return {p[0] + o->pos[0], p[1] + o->pos[1], p[2] + o->pos[2]};
}

// Every fan triangle of a lit face re-emits the face's colour, weakened by
// the pass's attenuation, as a point light at its centroid whose reach
// grows with the square root of its doubled area.
void emitface(zu_tscn3d *scene, int index, int f, float attenuation, float radius, int raytrace)
{
    const zu_tobj3d *o = &scene->obj3d[index];
    const tobj3dface &face = o->face[f];
    int first = face.firstpoint, count = face.nbpoint;
    if ((face.flags & zu_obj3dface_flagblended) || count < 3) return;
    for (int c = first; c < first + count; c++)
        if (!goodcorner(o, c)) return;
    for (int t = 0; t + 3 <= count; t++) {
        // The lights of earlier triangles may have changed this face's
        // colours: they are read anew for each triangle.
        o = &scene->obj3d[index];
        vec p0 = scenepoint(o, first), p1 = scenepoint(o, first + t + 1), p2 = scenepoint(o, first + t + 2);
        float n[3];
        zu_eng3d_getcrossproduct(p0.x, p0.y, p0.z, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, &n[0], &n[1], &n[2]);
        int e[3];
        for (int k = 0; k < 3; k++)
            e[k] = zu_ftoi((float)(3 * o->pointface[first].color[1 + k]) * attenuation / 3.0f);
        if (e[0] == 0 && e[1] == 0 && e[2] == 0) continue;
        float x = (p0.x + p1.x + p2.x) / 3.0f, y = (p0.y + p1.y + p2.y) / 3.0f, z = (p0.z + p1.z + p2.z) / 3.0f;
        float reach = zu_driver_sqrt(zu_driver_sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2])) * radius;
        if (raytrace)
            zu_scn3d_addomniraytrace(scene, e[0], e[1], e[2], x, y, z, reach);
        else
            zu_scn3d_addomni(scene, e[0], e[1], e[2], x, y, z, reach);
    }
}

} // namespace

int zu_scn3d_addomniraytrace(zu_tscn3d *scene, int red, int green, int blue, float x, float y, float z, float radius)
{
    if (scene == nullptr || !(radius >= 0.1f)) return 0;
    const float colour[3] = {(float)clampcolour(red), (float)clampcolour(green), (float)clampcolour(blue)};
    const char text[] = "Adding raytraced omni...";
    zu_winbox_printconsol(text);
    zu_twbwindow *window = zu_winbox_installprogress(-1, -1);
    zu_winbox_progress(window, text, 2, 0);
    vec light = {x, y, z};
    int n = scene->nbobj3d, shown = 0;
    for (int i = 0; i < n; i++) {
        int step = (int)((int64_t)i * 256 / n);
        if (step != shown) zu_winbox_progress(window, text, 2, shown = step);
        zu_tobj3d *o = &scene->obj3d[i];
        vec centre = {o->posdst[0] + o->sphereposdst[0], o->posdst[1] + o->sphereposdst[1],
                      o->posdst[2] + o->sphereposdst[2]};
        if (length(sub(centre, light)) > radius + o->sphere) continue;
        litobject(scene, o, colour, light, radius);
    }
    zu_winbox_progress(window, text, 2, 256);
    zu_winbox_uninstallprogress(window);
    return 0;
}

int zu_scn3d_addradiosity(zu_tscn3d *scene, int iterations, float radius, float attenuation, int raytrace)
{
    if (scene == nullptr) return 0;
    const char text[] = "Rendering radiosity...";
    zu_winbox_printconsol(text);
    // Every light is placed from the points at rest, around the origin:
    // frame 0 of the camera, key and morph tracks is counter 0.
    zu_scn3d_setcount(scene, 0);
    zu_scn3d_setcamera(scene, 0.0f, 0.0f, 0.0f, 0, 0, 0);
    zu_scn3d_transform3d(scene);
    zu_twbwindow *window = zu_winbox_installprogress(-1, -1);
    float a = attenuation;
    int n = scene->nbobj3d;
    int64_t steps = (int64_t)(iterations > 0 ? iterations : 0) * n;
    for (int pass = 0; pass < iterations; pass++) {
        for (int i = 0; i < n; i++) {
            int64_t at = (int64_t)pass * n + i;
            int64_t step = at * 256 / steps, before = (at - 1) * 256 / steps;
            if (at == 0 || step != before) zu_winbox_progress(window, text, 2, (int)step);
            if (scene->obj3d[i].flags & ZU_OBJ3D_HIDE) continue;
            for (int f = 0; f < scene->obj3d[i].nbface; f++)
                emitface(scene, i, f, a, radius, raytrace);
        }
        a *= 0.5f;
    }
    zu_scn3d_smoothlight(scene);
    zu_winbox_progress(window, text, 2, 256);
    zu_winbox_uninstallprogress(window);
    return 0;
}
