// Velkoran Zu mesh objects: the per-frame pipeline of one object. The view
// test of its bounding sphere, morphing, the point and normal jobs handed to
// the driver, and the vertex effects its flags ask for: the light from the
// camera direction, three kinds of environment coordinates and texture
// animation by material chaining.
#include "zu_obj3d.h"

#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_scn3d.h"

#include <cmath>
#include <cstring>

namespace {

// Row i of m dotted with (x, y, z), the y term first as the point kernels
// sum it, so the sphere test and the points agree to the last bit.
inline float row(const zu_teng3dmatrix &m, int i, float x, float y, float z)
{
    return m.cell[3 * i + 1] * y + m.cell[3 * i] * x + m.cell[3 * i + 2] * z;
}

// Screen centre and projected radius of a camera-space sphere at depth z.
struct projection {
    float sx, sy, pr;
};

projection project(float qx, float qy, float r, float z)
{
    float k = 1.0f / (std::fmax(z, 1.0f) * ptr_teng3d.genericfov);
    projection p;
    p.sx = qx * k + ptr_teng3d.centrex;
    p.sy = qy * k + ptr_teng3d.centrey;
    p.pr = (qx + r) * k - qx * k;
    return p;
}

// Work buffers made for other counts (points or normals added by a script
// without makepointer) are made again, so the jobs never write past them.
void fitbuffers(zu_tobj3d *o)
{
    int64_t points = (int64_t)o->nbpoint * 12, normals = (int64_t)o->nbnormal * 12;
    if (zu_mem_getsize(o->camerapoints.get()) < points || zu_mem_getsize(o->projectedpoints.get()) < points ||
        zu_mem_getsize(o->cameranormals.get()) < normals)
        zu_obj3d_makepointer(o, o->scene.get());
}

// The job of a point or normal array: the object's view matrix and camera
// position, the pipeline's screen centre and FOV.
zu_tdrivertransform job(zu_tobj3d *o, float *source, float *camera, float *projected, int count, float blend)
{
    zu_tdrivertransform j;
    memset(&j, 0, sizeof(j));
    zu_p32set(j.source, source);
    zu_p32set(j.camera, camera);
    zu_p32set(j.projected, projected);
    zu_p32set(j.matrix, &o->matrix);
    j.count = count;
    j.translationx = o->posdst[0], j.translationy = o->posdst[1], j.translationz = o->posdst[2];
    j.centrex = ptr_teng3d.centrex, j.centrey = ptr_teng3d.centrey;
    j.one = 1.0f;
    j.fov = ptr_teng3d.genericfov;
    j.blend = blend;
    return j;
}

typedef void (*tpointentry)(zu_tdrivertransform *job);

// Points through the rotating entry point, or the fixed one for a sprite.
int points(zu_tobj3d *o, tpointentry rotating, tpointentry fixed, bool projecting, float blend)
{
    if (o == nullptr || o->nbpoint <= 0) return 0;
    fitbuffers(o);
    zu_tdrivertransform j = job(o, o->point.get(), o->camerapoints.get(),
                                projecting ? o->projectedpoints.get() : nullptr, o->nbpoint, blend);
    ((o->flags & ZU_OBJ3D_SPRITE) ? fixed : rotating)(&j);
    return 0;
}

int normals(zu_tobj3d *o, tpointentry rotating, float blend)
{
    if (o == nullptr || o->nbnormal <= 0) return 0;
    fitbuffers(o);
    if (o->flags & ZU_OBJ3D_SPRITE) {
        // A sprite always faces the camera: its normals are not turned.
        memcpy(o->cameranormals.get(), o->normal.get(), (size_t)o->nbnormal * 12);
        return 0;
    }
    zu_tdrivertransform j = job(o, o->normal.get(), o->cameranormals.get(), nullptr, o->nbnormal, blend);
    rotating(&j);
    return 0;
}

// The corners of a face, or null when the face's range lies outside them.
tobj3dpointface *corners(zu_tobj3d *o, const tobj3dface &f)
{
    if (f.nbpoint == 0 || f.firstpoint < 0 || (int64_t)f.firstpoint + f.nbpoint > o->nbpointface) return nullptr;
    return o->pointface.get() + f.firstpoint;
}

// The effects that read point normals need one per point: flags set by a
// script on an object without normals leave it alone.
bool hasnormals(zu_tobj3d *o) { return o->nbnormal == o->nbpoint && o->nbnormal > 0 && o->normal; }

// The channel a mapping effect writes: the face's effect channel, lowered
// to its last channel.
int effectchannel(const tobj3dface &f)
{
    int last = (f.nbchannel == 0 ? 1 : f.nbchannel > ZU_OBJ3D_NBCHANNEL ? ZU_OBJ3D_NBCHANNEL : f.nbchannel) - 1;
    return f.effectchannel > last ? last : f.effectchannel;
}

// Writes u and v of every corner's effect channel from the corner's point
// index; the effect's own rule gives the pair.
template <typename F> void mapcorners(zu_tobj3d *o, F uv)
{
    for (int i = 0; i < o->nbface; i++) {
        const tobj3dface &f = o->face[i];
        tobj3dpointface *c = corners(o, f);
        if (c == nullptr) continue;
        int ch = effectchannel(f);
        for (int k = 0; k < f.nbpoint; k++) {
            int p = c[k].point;
            if (p < 0 || p >= o->nbpoint) continue;
            uv(p, c[k].u[ch], c[k].v[ch]);
        }
    }
    o->flags |= ZU_OBJ3D_DYNAMICUVSET;
}

// The animation frame of a counter at a speed; 32-bit unsigned product.
inline uint32_t frameof(int32_t count, int32_t speed) { return ((uint32_t)count * (uint32_t)speed) >> 16; }

} // namespace

// View test ------------------------------------------------------------------

int zu_obj3d_checksphere(zu_tscn3d *, zu_tobj3d *object)
{
    if (object == nullptr) return -1;
    const float r = object->sphere;
    const float *s = object->spherepos;
    const float qx = row(object->matrix, 0, s[0], s[1], s[2]) + object->posdst[0];
    const float qy = row(object->matrix, 1, s[0], s[1], s[2]) + object->posdst[1];
    const float qz = row(object->matrix, 2, s[0], s[1], s[2]) + object->posdst[2];
    const float z1 = qz + r / 2;
    const projection mid = project(qx, qy, r, z1);

    int32_t limit = object->zlimit;
    if (object->flags & ZU_OBJ3D_LOD) {
        if (limit < 17) limit = 16384;
        if (mid.pr < 4.0f) return -1;
    }
    if (limit >= 17 && (float)limit < z1) return -1;

    object->flags &= ~(uint32_t)(ZU_OBJ3D_CLIPX | ZU_OBJ3D_CLIPY | ZU_OBJ3D_CLIPZ);
    const float far = (float)ptr_teng3d.zfar;
    const float zn = qz - r;
    if (!(qz + r > 1.0f)) return -1;
    if (zn <= 1.0f) object->flags |= ZU_OBJ3D_CLIPZ;
    if (zn >= far) return -1;
    if (qz + r >= far) object->flags |= ZU_OBJ3D_CLIPZ;

    const float xmin = ptr_teng3d.fclipxmin, xmax = ptr_teng3d.fclipxmax - 1.0f;
    const float ymin = ptr_teng3d.fclipymin, ymax = ptr_teng3d.fclipymax - 1.0f;
    if (!(xmin <= mid.sx + mid.pr && mid.sx - mid.pr <= xmax && ymin <= mid.sy + mid.pr && mid.sy - mid.pr <= ymax))
        return -1;

    const projection near = project(qx, qy, r, zn);
    if (near.sx - near.pr < xmin || near.sx + near.pr > xmax) object->flags |= ZU_OBJ3D_CLIPX;
    if (near.sy - near.pr < ymin || near.sy + near.pr > ymax) object->flags |= ZU_OBJ3D_CLIPY;
    return 0;
}

// Point and normal jobs ---------------------------------------------------------

int zu_obj3d_rotatepts2d(zu_tobj3d *object)
{
    return points(object, zu_driver_rotatepts2d, zu_driver_rotatepts2dfix, true, 0.0f);
}

int zu_obj3d_rotateblendpts2d(zu_tobj3d *object, float blend)
{
    return points(object, zu_driver_rotateblendpts2d, zu_driver_rotateblendpts2dfix, true, blend);
}

int zu_obj3d_rotatepts3d(zu_tobj3d *object)
{
    return points(object, zu_driver_rotatepts3d, zu_driver_rotatepts3dfix, false, 0.0f);
}

int zu_obj3d_rotateblendpts3d(zu_tobj3d *object, float blend)
{
    return points(object, zu_driver_rotateblendpts3d, zu_driver_rotateblendpts3dfix, false, blend);
}

int zu_obj3d_rotatenormpts(zu_tobj3d *object) { return normals(object, zu_driver_rotatenorm3d, 0.0f); }

int zu_obj3d_rotateblendnormpts(zu_tobj3d *object, float blend)
{
    return normals(object, zu_driver_rotateblendnorm3d, blend);
}

// Morph ---------------------------------------------------------------------------

int zu_obj3d_morph(zu_tscn3d *scene, zu_tobj3d *object)
{
    if (scene == nullptr || object == nullptr || object->nbmorph <= 0) return 0;
    const uint32_t frames = (uint32_t)object->nbmorph, speed = (uint32_t)scene->morphspeed;
    const float factor = (float)((((uint32_t)scene->count * speed) >> 8) & 255) * 0.00390625f;
    // The animation runs over frames - 1 intervals and does not wrap.
    uint32_t first = frames == 1 ? 0 : frameof(object->counter, scene->morphspeed) % (frames - 1);
    uint32_t second = frames == 1 ? 0 : first + 1;

    // Frames read from a file may be short of their count: never read past.
    if (object->nbpoint > 0 && object->morphpoint &&
        (int64_t)object->nbmorphpoint >= (int64_t)frames * object->nbpoint) {
        const size_t n = (size_t)object->nbpoint * 3;
        zu_tdrivertransform j;
        memset(&j, 0, sizeof(j));
        zu_p32set(j.source, object->point.get());
        zu_p32set(j.camera, object->morphpoint.get() + first * n);
        zu_p32set(j.projected, object->morphpoint.get() + second * n);
        j.count = object->nbpoint;
        j.fov = factor;
        zu_driver_morph3d(&j);
    }
    if (object->nbnormal > 0 && object->morphnormal &&
        (int64_t)object->nbmorphnormal >= (int64_t)frames * object->nbnormal) {
        const size_t n = (size_t)object->nbnormal * 3;
        zu_tdrivertransform j;
        memset(&j, 0, sizeof(j));
        zu_p32set(j.source, object->normal.get());
        zu_p32set(j.camera, object->morphnormal.get() + first * n);
        zu_p32set(j.projected, object->morphnormal.get() + second * n);
        j.count = object->nbnormal;
        j.fov = factor;
        zu_driver_morph3d(&j);
    }
    return 0;
}

// Vertex effects --------------------------------------------------------------------

int zu_obj3d_envlight(zu_tscn3d *scene, zu_tobj3d *object)
{
    if (scene == nullptr || object == nullptr || !hasnormals(object)) return 0;
    fitbuffers(object);
    object->flags |= ZU_OBJ3D_DYNAMICLIGHTSET;
    const float *light = scene->envlightcolor;
    const float *n = object->cameranormals.get();
    for (int i = 0; i < object->nbface; i++) {
        const tobj3dface &f = object->face[i];
        tobj3dpointface *c = corners(object, f);
        if (c == nullptr) continue;
        for (int k = 0; k < f.nbpoint; k++) {
            int p = c[k].point;
            if (p < 0 || p >= object->nbpoint) continue;
            float nz = n[3 * p + 2];
            for (int a = 0; a < 3; a++)
                c[k].dynamiccolor[1 + a] = (uint8_t)zu_ftou(std::fabs(nz * light[a]));
        }
    }
    return 0;
}

int zu_obj3d_envmap(zu_tscn3d *scene, zu_tobj3d *object)
{
    if (scene == nullptr || object == nullptr || !hasnormals(object)) return 0;
    fitbuffers(object);
    const float *n = object->cameranormals.get();
    mapcorners(object, [n](int p, float &u, float &v) {
        u = 127.0f + 127.0f * n[3 * p];
        v = 127.0f + 127.0f * n[3 * p + 1];
    });
    return 0;
}

int zu_obj3d_refmap(zu_tscn3d *scene, zu_tobj3d *object)
{
    if (scene == nullptr || object == nullptr || !hasnormals(object)) return 0;
    const zu_teng3dmatrix &a = object->absmatrix;
    const float *pts = object->point.get(), *nrm = object->normal.get();
    const float *at = object->abspos, *cam = scene->camera;
    mapcorners(object, [&](int p, float &u, float &v) {
        const float *q = pts + 3 * p, *m = nrm + 3 * p;
        float n[3], d[3];
        for (int i = 0; i < 3; i++) {
            n[i] = row(a, i, m[0], m[1], m[2]);
            d[i] = row(a, i, q[0], q[1], q[2]) + at[i] - cam[i];
        }
        float length = zu_driver_sqrt(d[1] * d[1] + d[0] * d[0] + d[2] * d[2]);
        if (length != 0.0f)
            for (float &x : d)
                x /= length;
        float dot = n[1] * d[1] + n[0] * d[0] + n[2] * d[2];
        float r[3];
        for (int i = 0; i < 3; i++)
            r[i] = d[i] - 2.0f * dot * n[i];
        float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
        float first = r[0], second = r[1];
        if (ay > ax && ay > az)
            second = r[2];
        else if (ax >= ay && ax > az)
            first = r[2];
        u = 127.5f + 127.5f * first;
        v = 127.5f + 127.5f * second;
    });
    return 0;
}

int zu_obj3d_absmap(zu_tscn3d *scene, zu_tobj3d *object)
{
    if (scene == nullptr || object == nullptr || !hasnormals(object)) return 0;
    const zu_teng3dmatrix &a = object->absmatrix;
    const float *nrm = object->normal.get();
    mapcorners(object, [&](int p, float &u, float &v) {
        const float *m = nrm + 3 * p;
        u = 127.0f + 127.0f * row(a, 0, m[0], m[1], m[2]);
        v = 127.0f - 127.0f * row(a, 1, m[0], m[1], m[2]);
    });
    return 0;
}

int zu_obj3d_animtexture(zu_tscn3d *scene, zu_tobj3d *object)
{
    if (scene == nullptr || object == nullptr || !scene->material) return 0;
    const int count = scene->nbmaterial;
    for (int i = 0; i < object->nbface; i++) {
        tobj3dface &f = object->face[i];
        int last = (f.nbchannel == 0 ? 1 : f.nbchannel > ZU_OBJ3D_NBCHANNEL ? ZU_OBJ3D_NBCHANNEL : f.nbchannel) - 1;
        for (int ch = last; ch >= 0; ch--) {
            // Indices and links come from files: one outside the set is left alone.
            int index = f.material[ch];
            if (index < 0 || index >= count) continue;
            const zu_tmaterial3d &m = scene->material[index];
            if (m.animationtype != ZU_MATERIAL3D_ANIMTEXTURE || m.nextframe < 0 || m.nextframe >= count) continue;
            if (frameof(scene->previouscount, m.animationspeed) != frameof(scene->count, m.animationspeed))
                f.material[ch] = m.nextframe;
        }
    }
    return 0;
}
