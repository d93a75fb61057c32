// Velkoran Zu scenes: vertex lighting. Bakes change the baked corner
// colours that authoring keeps; per-frame lights add to the dynamic colours
// the display draws and then puts back; the static lights of a sector find
// their objects through the sector's object octree.
#include "zu_scn3d.h"

#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_profile.h"
#include "zu_winbox.h"

#include <cmath>
#include <cstdint>
#include <vector>

tscn3daddomnicb ptr_tscn3daddomnicb;

namespace {

// A channel plus a light, kept to a byte: script colours may be negative
// or huge, and a wrapped byte shows as a flash of the opposite colour.
uint8_t addbyte(uint8_t value, int add)
{
    int64_t s = (int64_t)value + add;
    return (uint8_t)(s < 0 ? 0 : s > 255 ? 255 : s);
}

int clampbyte(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

float clampfloat(float value)
{
    if (!(value > 0.0f)) return 0.0f; // NaN too
    return value > 255.0f ? 255.0f : value;
}

void addcolour(uint8_t *colour, int red, int green, int blue)
{
    colour[1] = addbyte(colour[1], red);
    colour[2] = addbyte(colour[2], green);
    colour[3] = addbyte(colour[3], blue);
}

// The per-frame lights are timed as one profiler element on every return.
struct tlighttimer {
    tlighttimer() { zu_profile_beginelementtime(ZU_PROFILE_LIGHT); }
    ~tlighttimer() { zu_profile_endelementtime(ZU_PROFILE_LIGHT); }
    tlighttimer(const tlighttimer &) = delete;
    tlighttimer &operator=(const tlighttimer &) = delete;
};

// Triples a buffer really holds, at most count: work buffers are sized by
// makepointer and may lag behind points a script added since.
int triples(zu_p32<float> buffer, int count)
{
    if (!buffer || count <= 0) return 0;
    int n = zu_mem_getsize(buffer.get()) / 12;
    return n < count ? n : count;
}

// What a light may read of an object: points with their camera position
// and, where the object keeps normals, their camera normal.
struct tview {
    const float *points = nullptr;
    int nbpoint = 0;
    const float *normals = nullptr;
    int nbnormal = 0;
};

tview cameraview(const zu_tobj3d &o)
{
    tview v;
    v.points = o.camerapoints.get();
    v.nbpoint = triples(o.camerapoints, o.nbpoint);
    v.normals = o.cameranormals.get();
    v.nbnormal = triples(o.cameranormals, o.nbnormal < o.nbpoint ? o.nbnormal : o.nbpoint);
    return v;
}

// An object flagged for normals that lacks some is lit by distance alone
// at those points instead of reading past its normal buffer.
bool usesnormal(const zu_tobj3d &o, const tview &v, int p) { return (o.flags & ZU_OBJ3D_NORMALMASK) && p < v.nbnormal; }

bool hidden(const zu_tobj3d &o) { return (o.flags & ZU_OBJ3D_HIDE) != 0; }

float dot3(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

float dist2(const float *a, const float *b)
{
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return dot3(d, d);
}

// The sphere centre after the last transform, in camera space.
void cameracentre(const zu_tobj3d &o, float *s)
{
    for (int a = 0; a < 3; a++)
        s[a] = o.posdst[a] + o.sphereposdst[a];
}

// The sphere centre in scene space.
void scenecentre(const zu_tobj3d &o, float *s)
{
    for (int a = 0; a < 3; a++)
        s[a] = o.pos[a] + o.spherepos[a];
}

// Whether the camera-space sphere of o lies strictly inside the light's
// reach.
bool reaches(const zu_tobj3d &o, const float *light, float radius)
{
    float s[3];
    cameracentre(o, s);
    float r = radius + o.sphere;
    return dist2(s, light) < r * r;
}

// Light factor f = 1 - d / R at p, times the cosine toward the light when
// the point has a normal; false when the point gets nothing.
bool pointfactor(const zu_tobj3d &o, const tview &v, int p, const float *position, const float *light, float radius,
                 float *f)
{
    float d2 = dist2(light, position);
    if (d2 >= radius * radius) return false;
    float d = zu_driver_sqrt(d2);
    *f = 1.0f - d / radius;
    if (usesnormal(o, v, p)) {
        float l[3] = {0.0f, 0.0f, 0.0f};
        if (d != 0.0f)
            for (int a = 0; a < 3; a++)
                l[a] = (light[a] - position[a]) / d;
        float k = dot3(l, v.normals + 3 * p);
        if (k <= 0.0f) return false;
        *f *= k;
    }
    return *f > 0.0f;
}

// The object an octree item stands for, or null when the item is not one
// of the scene's objects (an octree left over from another array).
zu_tobj3d *sceneobject(zu_tscn3d *scene, void *item)
{
    if (scene == nullptr || item == nullptr || scene->nbobj3d <= 0 || !scene->obj3d) return nullptr;
    uintptr_t first = (uintptr_t)scene->obj3d.get(), at = (uintptr_t)item;
    if (at < first) return nullptr;
    uintptr_t offset = at - first;
    if (offset % sizeof(zu_tobj3d) != 0 || offset / sizeof(zu_tobj3d) >= (uintptr_t)scene->nbobj3d) return nullptr;
    return static_cast<zu_tobj3d *>(item);
}

// The progress bar of the bakes, shown only when its value changes.
struct tprogress {
    zu_twbwindow *window;
    const char *text;
    explicit tprogress(const char *t) : window(zu_winbox_installprogress(-1, -1)), text(t)
    {
        zu_winbox_progress(window, text, 2, 0);
    }
    void step(int i, int n)
    {
        int64_t now = (int64_t)i * 256 / n, before = (int64_t)(i - 1) * 256 / n;
        if (now != before) zu_winbox_progress(window, text, 2, (int)now);
    }
    ~tprogress()
    {
        zu_winbox_progress(window, text, 2, 256);
        zu_winbox_uninstallprogress(window);
    }
    tprogress(const tprogress &) = delete;
    tprogress &operator=(const tprogress &) = delete;
};

// For every corner the first face (from face 0) whose corner range holds
// it, and its place in that face; -1 for none. A face without corners
// still owns its first corner.
void cornerowners(const zu_tobj3d &o, std::vector<int> &owner)
{
    owner.assign((size_t)o.nbpointface, -1);
    for (int f = o.nbface - 1; f >= 0; f--) {
        const tobj3dface &face = o.face[f];
        int count = face.nbpoint > 0 ? face.nbpoint : 1;
        for (int k = 0; k < count; k++) {
            int64_t j = (int64_t)face.firstpoint + k;
            if (j >= 0 && j < o.nbpointface) owner[(size_t)j] = f;
        }
    }
}

// Lights one object's baked colours with a point light.
void bakeomni(zu_tobj3d &o, const int *colour, const float *light, float radius, std::vector<int> &owner)
{
    tview v = cameraview(o);
    bool simple = (o.flags & ZU_OBJ3D_SIMPLELIGHT) != 0;
    if (!simple) cornerowners(o, owner);
    for (int j = 0; j < o.nbpointface; j++) {
        tobj3dpointface &c = o.pointface[j];
        int p = c.point;
        if (p < 0 || p >= v.nbpoint) continue;
        const float *position = v.points + 3 * p;
        float d = zu_driver_sqrt(dist2(position, light));
        if (d >= radius) continue;
        float a[3];
        for (int k = 0; k < 3; k++)
            a[k] = (float)colour[k] - d * (float)colour[k] / radius;
        float scale = 1.0f;
        if (simple) {
            scale = 0.5f;
        } else if (owner[(size_t)j] >= 0) {
            int f = owner[(size_t)j];
            float n[3], l[3];
            zu_obj3d_getnormalfacepoint(&o, f, j - o.face[f].firstpoint, &n[0], &n[1], &n[2]);
            float length = zu_driver_sqrt(dot3(n, n));
            if (length != 0.0f)
                for (float &x : n)
                    x /= length;
            for (int k = 0; k < 3; k++)
                l[k] = light[k] - position[k];
            length = zu_driver_sqrt(dot3(l, l));
            if (length != 0.0f)
                for (float &x : l)
                    x /= length;
            scale = dot3(l, n);
            if (!(scale > 0.0f)) continue;
        }
        addcolour(c.color, zu_ftoi(a[0] * scale), zu_ftoi(a[1] * scale), zu_ftoi(a[2] * scale));
    }
}

// What a per-frame light adds at one point; kept between calls so that a
// frame allocates nothing (the lights run on the main thread only).
struct tpointlight {
    bool on;
    int add[3];
};
std::vector<tpointlight> pointlights;

// The static lights: fill the query, walk the octree (or every object).
int staticlight(zu_tscn3d *scene, zu_toctree *octree, float camx, float camy, float camz, zu_teng3dmatrix *matrix,
                int red, int green, int blue, float x, float y, float z, float radius, toctreetestfn visitor)
{
    tlighttimer timer;
    if (scene == nullptr || !(radius > 0.0f)) return 0;
    tscn3daddomnicb &q = ptr_tscn3daddomnicb;
    q.scene = scene;
    q.camera[0] = camx, q.camera[1] = camy, q.camera[2] = camz;
    q.matrix = matrix;
    q.red = red, q.green = green, q.blue = blue;
    q.light[0] = x, q.light[1] = y, q.light[2] = z;
    q.radius = radius;
    q.lit = 0;
    if (octree != nullptr && octree->nbnode > 0 && octree->node)
        zu_octree_test(octree, visitor, nullptr);
    else
        for (int i = 0; i < scene->nbobj3d; i++)
            visitor(0, 0, 0, 0, 0, 0, 0, &scene->obj3d[i], nullptr);
    return q.lit;
}

// The node test shared by both visitors: -1 skips the node, 0 descends.
int staticnode(float cx, float cy, float cz, float sx, float sy, float sz, float radius)
{
    const tscn3daddomnicb &q = ptr_tscn3daddomnicb;
    const float *c = q.camera;
    if (!(zu_eng3d_checkspherevisibility(c[0], c[1], c[2], q.matrix, cx, cy, cz, radius) & ZU_ENG3D_VISIBLE)) return -1;
    if (!(zu_eng3d_checkboxvisibility(c[0], c[1], c[2], q.matrix, cx, cy, cz, sx, sy, sz) & ZU_ENG3D_VISIBLE))
        return -1;
    float e[3] = {std::fabs(q.light[0] - cx), std::fabs(q.light[1] - cy), std::fabs(q.light[2] - cz)};
    float r = radius + q.radius;
    if (!(dot3(e, e) < r * r)) return -1;
    if (!(sx > e[0] - q.radius && sy > e[1] - q.radius && sz > e[2] - q.radius)) return -1;
    return 0;
}

// The item test shared by both visitors: the object to light, or null.
zu_tobj3d *staticitem(void *item)
{
    tscn3daddomnicb &q = ptr_tscn3daddomnicb;
    zu_tobj3d *o = sceneobject(q.scene, item);
    if (o == nullptr || hidden(*o)) return nullptr;
    float s[3];
    scenecentre(*o, s);
    const float *c = q.camera;
    if (!(zu_eng3d_checkspherevisibility(c[0], c[1], c[2], q.matrix, s[0], s[1], s[2], o->sphere) & ZU_ENG3D_VISIBLE))
        return nullptr;
    float r = o->sphere + q.radius;
    if (dist2(s, q.light) >= r * r) return nullptr;
    q.lit = 1;
    o->flags |= ZU_OBJ3D_DYNAMICLIGHTSET;
    return o;
}

} // namespace

int zu_scn3d_getenvlightcolor(zu_tscn3d *scene, float *red, float *green, float *blue)
{
    float c[3] = {0.0f, 0.0f, 0.0f};
    if (scene != nullptr)
        for (int a = 0; a < 3; a++)
            c[a] = scene->envlightcolor[a];
    if (red != nullptr) *red = c[0];
    if (green != nullptr) *green = c[1];
    if (blue != nullptr) *blue = c[2];
    return 0;
}

int zu_scn3d_setenvlightcolor(zu_tscn3d *scene, float red, float green, float blue)
{
    if (scene == nullptr) return 0;
    scene->envlightcolor[0] = clampfloat(red);
    scene->envlightcolor[1] = clampfloat(green);
    scene->envlightcolor[2] = clampfloat(blue);
    return 0;
}

// Bakes --------------------------------------------------------------------------------

int zu_scn3d_clearlight(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d &o = scene->obj3d[i];
        for (int k = 0; k < o.nbpointface; k++)
            for (int b = 0; b < 4; b++)
                o.pointface[k].color[b] = o.pointface[k].dynamiccolor[b] = 0;
    }
    return 0;
}

int zu_scn3d_addambient(zu_tscn3d *scene, int red, int green, int blue)
{
    // Adding nothing leaves every byte as it is.
    if (scene == nullptr || (red == 0 && green == 0 && blue == 0)) return 0;
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d &o = scene->obj3d[i];
        for (int k = 0; k < o.nbpointface; k++)
            addcolour(o.pointface[k].color, red, green, blue);
    }
    return 0;
}

int zu_scn3d_mulambient(zu_tscn3d *scene, float red, float green, float blue)
{
    if (scene == nullptr) return 0;
    const float factor[3] = {red, green, blue};
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d &o = scene->obj3d[i];
        for (int k = 0; k < o.nbpointface; k++) {
            uint8_t *c = o.pointface[k].color;
            for (int a = 0; a < 3; a++)
                c[1 + a] = (uint8_t)clampbyte(zu_ftoi((float)c[1 + a] * factor[a]));
        }
    }
    return 0;
}

int zu_scn3d_addomni(zu_tscn3d *scene, int red, int green, int blue, float x, float y, float z, float radius)
{
    if (scene == nullptr) return 0;
    const int colour[3] = {clampbyte(red), clampbyte(green), clampbyte(blue)};
    if (!(radius >= 0.1f)) return 0;
    const float light[3] = {x, y, z};
    zu_winbox_printconsol("Adding omni...");
    int result = 0;
    {
        tprogress progress("Adding omni...");
        std::vector<int> owner;
        const int n = scene->nbobj3d;
        for (int i = 0; i < n; i++) {
            progress.step(i, n);
            zu_tobj3d &o = scene->obj3d[i];
            float s[3];
            cameracentre(o, s);
            if (zu_driver_sqrt(dist2(s, light)) > radius + o.sphere) continue;
            result = 1;
            bakeomni(o, colour, light, radius, owner);
        }
    }
    return result;
}

int zu_scn3d_smoothlight(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    zu_winbox_printconsol("Smoothing light...");
    tprogress progress("Smoothing light...");
    const int n = scene->nbobj3d;
    for (int i = 0; i < n; i++) {
        progress.step(i, n);
        zu_obj3d_smoothlight(scene, &scene->obj3d[i]);
    }
    return 0;
}

// Per-frame lights ---------------------------------------------------------------------

int zu_scn3d_addambientdst(zu_tscn3d *scene, int red, int green, int blue)
{
    if (scene == nullptr) return 0;
    tlighttimer timer;
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d &o = scene->obj3d[i];
        o.flags |= ZU_OBJ3D_DYNAMICLIGHTSET;
        for (int k = 0; k < o.nbpointface; k++)
            addcolour(o.pointface[k].dynamiccolor, red, green, blue);
    }
    return 0;
}

int zu_scn3d_mulambientdst(zu_tscn3d *scene, int red, int green, int blue)
{
    tlighttimer timer;
    if (scene == nullptr) return 0;
    const int64_t factor[3] = {red, green, blue};
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d &o = scene->obj3d[i];
        if (hidden(o)) continue;
        o.flags |= ZU_OBJ3D_DYNAMICLIGHTSET;
        for (int k = 0; k < o.nbpointface; k++) {
            tobj3dpointface &c = o.pointface[k];
            for (int a = 1; a <= 3; a++) {
                int64_t product = (int64_t)c.color[a] * factor[a - 1];
                c.dynamiccolor[a] = (uint8_t)(product < 0 ? 0 : product >= 65536 ? 255 : product >> 8);
            }
        }
    }
    return 0;
}

int zu_scn3d_addomnidst(zu_tscn3d *scene, int red, int green, int blue, float x, float y, float z, float radius)
{
    tlighttimer timer;
    if (scene == nullptr || !(radius > 0.0f)) return 0;
    const float light[3] = {x, y, z};
    const float colour[3] = {(float)red, (float)green, (float)blue};
    int result = 0;
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d &o = scene->obj3d[i];
        if (hidden(o) || !reaches(o, light, radius)) continue;
        o.flags |= ZU_OBJ3D_DYNAMICLIGHTSET;
        result = 1;
        tview v = cameraview(o);
        // A point's light is the same for each corner on it: worked out
        // once per point, then added per corner.
        std::vector<tpointlight> &lit = pointlights;
        lit.resize((size_t)v.nbpoint);
        for (int p = 0; p < v.nbpoint; p++) {
            float f = 0.0f;
            lit[(size_t)p].on = pointfactor(o, v, p, v.points + 3 * p, light, radius, &f);
            if (!lit[(size_t)p].on) continue;
            for (int a = 0; a < 3; a++)
                lit[(size_t)p].add[a] = zu_ftoi(colour[a] * f);
        }
        for (int k = 0; k < o.nbpointface; k++) {
            tobj3dpointface &c = o.pointface[k];
            int p = c.point;
            if (p < 0 || p >= v.nbpoint || !lit[(size_t)p].on) continue;
            const int *add = lit[(size_t)p].add;
            addcolour(c.dynamiccolor, add[0], add[1], add[2]);
        }
    }
    return result;
}

int zu_scn3d_addparallelomnidst(zu_tscn3d *scene, float px, float py, float pz, int red, int green, int blue, float x,
                                float y, float z, float radius)
{
    tlighttimer timer;
    if (scene == nullptr || !(radius > 0.0f)) return 0;
    const float light[3] = {x, y, z};
    float dir[3] = {x - px, y - py, z - pz};
    float d2 = dot3(dir, dir);
    if (d2 >= radius * radius) return 0;
    float d = zu_driver_sqrt(d2);
    for (float &a : dir)
        a = d != 0.0f ? a / d : 0.0f;
    float f = 1.0f - d / radius;
    if (f <= 0.0f) return 0;
    const int colour[3] = {zu_ftoi((float)red * f), zu_ftoi((float)green * f), zu_ftoi((float)blue * f)};
    int result = 0;
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d &o = scene->obj3d[i];
        if (hidden(o) || !reaches(o, light, radius)) continue;
        o.flags |= ZU_OBJ3D_DYNAMICLIGHTSET;
        result = 1;
        tview v = cameraview(o);
        for (int k = 0; k < o.nbpointface; k++) {
            tobj3dpointface &c = o.pointface[k];
            int p = c.point;
            if (p >= 0 && usesnormal(o, v, p)) {
                float cosine = dot3(dir, v.normals + 3 * p);
                if (cosine > 0.0f)
                    addcolour(c.dynamiccolor, zu_ftoi((float)colour[0] * cosine), zu_ftoi((float)colour[1] * cosine),
                              zu_ftoi((float)colour[2] * cosine));
            } else {
                addcolour(c.dynamiccolor, colour[0], colour[1], colour[2]);
            }
        }
    }
    return result;
}

// Static lights of a sector ------------------------------------------------------------

int zu_scn3d_addambientstatic(zu_tscn3d *scene, zu_toctree *octree, float camx, float camy, float camz,
                              zu_teng3dmatrix *matrix, int red, int green, int blue, float x, float y, float z,
                              float radius)
{
    return staticlight(scene, octree, camx, camy, camz, matrix, red, green, blue, x, y, z, radius,
                       zu_scn3d_addambientstaticcbk);
}

int zu_scn3d_addomnistatic(zu_tscn3d *scene, zu_toctree *octree, float camx, float camy, float camz,
                           zu_teng3dmatrix *matrix, int red, int green, int blue, float x, float y, float z,
                           float radius)
{
    return staticlight(scene, octree, camx, camy, camz, matrix, red, green, blue, x, y, z, radius,
                       zu_scn3d_addomnistaticcbk);
}

int zu_scn3d_addambientstaticcbk(float x, float y, float z, float sx, float sy, float sz, float radius, void *item,
                                 void *)
{
    if (item == nullptr) return staticnode(x, y, z, sx, sy, sz, radius);
    zu_tobj3d *o = staticitem(item);
    if (o == nullptr) return 0;
    const tscn3daddomnicb &q = ptr_tscn3daddomnicb;
    for (int k = 0; k < o->nbpointface; k++)
        addcolour(o->pointface[k].dynamiccolor, q.red, q.green, q.blue);
    return 0;
}

int zu_scn3d_addomnistaticcbk(float x, float y, float z, float sx, float sy, float sz, float radius, void *item, void *)
{
    if (item == nullptr) return staticnode(x, y, z, sx, sy, sz, radius);
    zu_tobj3d *o = staticitem(item);
    if (o == nullptr) return 0;
    const tscn3daddomnicb &q = ptr_tscn3daddomnicb;
    const float colour[3] = {(float)q.red, (float)q.green, (float)q.blue};
    // Positions in scene space, normals as the last view pass turned them.
    tview v = cameraview(*o);
    const int nbpoint = triples(o->point, o->nbpoint);
    for (int k = 0; k < o->nbpointface; k++) {
        tobj3dpointface &c = o->pointface[k];
        int p = c.point;
        if (p < 0 || p >= nbpoint) continue;
        float position[3];
        for (int a = 0; a < 3; a++)
            position[a] = o->pos[a] + o->point[3 * p + a];
        float f;
        if (!pointfactor(*o, v, p, position, q.light, q.radius, &f)) continue;
        addcolour(c.dynamiccolor, zu_ftoi(colour[0] * f), zu_ftoi(colour[1] * f), zu_ftoi(colour[2] * f));
    }
    return 0;
}
