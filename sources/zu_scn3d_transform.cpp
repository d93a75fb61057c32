// Velkoran Zu scenes: placing objects from their key tracks, the scene's
// placement matrix and the camera; the matrix-only, projecting and
// scene-space passes, their blended forms, and the display of a scene
// transformed beforehand.
#include "zu_scn3d.h"

#include "zu_driver.h"
#include "zu_obj3d.h"
#include "zu_profile.h"

#include <cstring>

namespace {

// A quaternion key's state at a counter: position and rotation.
struct tkeystate {
    float pos[3];
    zu_teng3dmatrix rotation;
};

// out = m v, row by row.
void apply(const zu_teng3dmatrix &m, const float *v, float *out)
{
    const float *c = m.cell;
    float x = v[0], y = v[1], z = v[2];
    out[0] = c[0] * x + c[1] * y + c[2] * z;
    out[1] = c[3] * x + c[4] * y + c[5] * z;
    out[2] = c[6] * x + c[7] * y + c[8] * z;
}

// "a then b": b x a.
zu_teng3dmatrix then(zu_teng3dmatrix a, zu_teng3dmatrix b)
{
    zu_teng3dmatrix out;
    zu_eng3d_mulmatrix(&a, &b, &out);
    return out;
}

zu_teng3dmatrix identity()
{
    zu_teng3dmatrix m;
    zu_eng3d_matrixsetidentity(&m);
    return m;
}

void copy3(float *dst, const float *src) { dst[0] = src[0], dst[1] = src[1], dst[2] = src[2]; }

bool haskeys(const zu_tobj3d *o) { return o->nbquatern >= 1 && o->quatern; }

// The object's key track at a counter with the scene's quatern speed.
tkeystate keystate(zu_tscn3d *scene, zu_tobj3d *o, int count)
{
    int k, next;
    float t;
    zu_scn3d_getkeyframe(count, scene->quaternspeed, o->nbquatern, &k, &next, &t);
    zu_teng3dquatern q;
    zu_eng3d_interpolquatern(&o->quatern[k], &o->quatern[next], &q, t);
    tkeystate s;
    copy3(s.pos, q.cell);
    zu_eng3d_quaterntomatrix(&q, &s.rotation);
    return s;
}

// a + f (b - a), written so that f = 0 gives a and f = 1 gives b exactly.
float mix(float a, float b, float f) { return (1.0f - f) * a + f * b; }

// The blend of the states at count other (f = 0) and at the scene's count
// (f = 1); rotations mix cell by cell, as matrices, not re-orthonormalised.
tkeystate blendstate(zu_tscn3d *scene, zu_tobj3d *o, int other, float f)
{
    tkeystate a = keystate(scene, o, other), b = keystate(scene, o, scene->count), s;
    for (int i = 0; i < 3; i++)
        s.pos[i] = mix(a.pos[i], b.pos[i], f);
    for (int i = 0; i < 9; i++)
        s.rotation.cell[i] = mix(a.rotation.cell[i], b.rotation.cell[i], f);
    return s;
}

// Camera space of a scene-space point.
void tocamera(zu_tscn3d *scene, const float *s, float *out)
{
    float d[3] = {s[0] - scene->camera[0], s[1] - scene->camera[1], s[2] - scene->camera[2]};
    apply(scene->matrix1, d, out);
}

// Placement of an object at position p turned by r (null for an object
// without keys): the rotated centre, scene and camera positions and the
// object-to-scene and object-to-camera matrices.
void place(zu_tscn3d *scene, zu_tobj3d *o, const float *p, const zu_teng3dmatrix *r)
{
    bool placed = (scene->flag & ZU_SCN3D_PLACEMENT) != 0;
    if (placed) {
        apply(scene->matrix2, o->spherepos, o->sphereposdst);
        apply(scene->matrix2, p, o->abspos);
    } else {
        copy3(o->sphereposdst, o->spherepos);
        copy3(o->abspos, p);
    }
    tocamera(scene, o->abspos, o->posdst);
    if (r != nullptr)
        o->absmatrix = placed ? then(*r, scene->matrix2) : *r;
    else
        o->absmatrix = placed ? scene->matrix2 : identity();
    o->matrix = r == nullptr && !placed ? scene->matrix1 : then(o->absmatrix, scene->matrix1);
}

// Scene-space placement around the camera position, without the camera's
// rotation; r as for place. The scene position and matrix stay as they are.
void placescene(zu_tscn3d *scene, zu_tobj3d *o, const float *p, const zu_teng3dmatrix *r)
{
    float s[3];
    if (scene->flag & ZU_SCN3D_PLACEMENT) {
        apply(scene->matrix2, o->spherepos, o->sphereposdst);
        apply(scene->matrix2, p, s);
        if (r != nullptr) {
            o->localmatrix = *r;
            o->matrix = then(*r, scene->matrix2);
        } else {
            o->matrix = scene->matrix2;
        }
    } else {
        copy3(o->sphereposdst, o->spherepos);
        copy3(s, p);
        o->matrix = r != nullptr ? *r : identity();
    }
    for (int i = 0; i < 3; i++)
        o->posdst[i] = s[i] - scene->camera[i];
}

// The sphere test's verdict in the visible bit; 0x8000 starts clear.
void checkview(zu_tscn3d *scene, zu_tobj3d *o)
{
    o->flags &= ~(uint32_t)ZU_OBJ3D_DISPLAY;
    if (zu_obj3d_checksphere(scene, o) == -1)
        o->flags &= ~(uint32_t)ZU_OBJ3D_INVIEW;
    else
        o->flags |= ZU_OBJ3D_INVIEW;
}

// Camera keys at count other (f = 0) mixed with those at the scene's count.
void blendcamera(zu_tscn3d *scene, int other, float f)
{
    zu_teng3dquatern state[2];
    int counts[2] = {other, scene->count};
    for (int i = 0; i < 2; i++) {
        int k, next;
        float t;
        zu_scn3d_getkeyframe(counts[i], scene->cameraspeed, scene->nbcameraanim, &k, &next, &t);
        zu_teng3dquatern a, b;
        static_assert(sizeof(a) == sizeof(tcameraanim), "a camera key is a position-angle record");
        memcpy(&a, &scene->cameraanim[k], sizeof(a));
        memcpy(&b, &scene->cameraanim[next], sizeof(b));
        zu_eng3d_interpolquaternposang(&a, &b, &state[i], t);
    }
    zu_teng3dquatern out;
    zu_eng3d_interpolquaternposang(&state[0], &state[1], &out, f);
    copy3(scene->camera, out.cell);
    zu_scn3d_cameramatrix(&scene->matrix1, zu_ftoi(out.cell[3]), zu_ftoi(out.cell[4]), zu_ftoi(out.cell[5]));
}

bool hascamerakeys(zu_tscn3d *scene) { return scene->nbcameraanim > 0 && scene->cameraanim; }

} // namespace

int zu_scn3d_updateobj3dmatrix(zu_tscn3d *scene, zu_tobj3d *object)
{
    if (scene == nullptr || object == nullptr) return 0;
    object->counter = scene->count;
    if (haskeys(object)) {
        tkeystate s = keystate(scene, object, scene->count);
        copy3(object->pos, s.pos);
        object->localmatrix = s.rotation;
        place(scene, object, s.pos, &s.rotation);
    } else {
        place(scene, object, object->pos, nullptr);
    }
    return 0;
}

int zu_scn3d_updatematrix(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    zu_profile_beginelementtime(ZU_PROFILE_TRANSFORM);
    zu_scn3d_animatecamera(scene);
    for (int i = scene->nbobj3d - 1; i >= 0; i--)
        zu_scn3d_updateobj3dmatrix(scene, &scene->obj3d[i]);
    zu_profile_endelementtime(ZU_PROFILE_TRANSFORM);
    return 0;
}

int zu_scn3d_transform2dobj3d(zu_tscn3d *scene, zu_tobj3d *object)
{
    if (scene == nullptr || object == nullptr) return 0;
    zu_scn3d_updateobj3dmatrix(scene, object);
    checkview(scene, object);
    // Culled objects are transformed too: a later display drops their faces.
    zu_obj3d_morph(scene, object);
    zu_obj3d_rotatepts2d(object);
    zu_obj3d_rotatenormpts(object);
    return 0;
}

int zu_scn3d_transform2d(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    zu_profile_beginelementtime(ZU_PROFILE_TRANSFORM);
    zu_scn3d_animatecamera(scene);
    for (int i = scene->nbobj3d - 1; i >= 0; i--)
        zu_scn3d_transform2dobj3d(scene, &scene->obj3d[i]);
    zu_profile_endelementtime(ZU_PROFILE_TRANSFORM);
    return 0;
}

int zu_scn3d_blend2dobj3d(zu_tscn3d *scene, zu_tobj3d *object, int other, float f, int flags)
{
    if (scene == nullptr || object == nullptr) return 0;
    if (haskeys(object) && (flags & ZU_SCN3D_BLENDKEY)) {
        object->counter = scene->count;
        tkeystate s = blendstate(scene, object, other, f);
        copy3(object->pos, s.pos);
        object->localmatrix = s.rotation;
        place(scene, object, s.pos, &s.rotation);
    } else {
        zu_scn3d_updateobj3dmatrix(scene, object);
    }
    checkview(scene, object);
    zu_obj3d_morph(scene, object);
    if (flags & ZU_SCN3D_BLENDPOINTS) {
        zu_obj3d_rotateblendpts2d(object, f);
        zu_obj3d_rotateblendnormpts(object, f);
    } else {
        zu_obj3d_rotatepts2d(object);
        zu_obj3d_rotatenormpts(object);
    }
    return 0;
}

int zu_scn3d_blend2d(zu_tscn3d *scene, int other, float f, int flags)
{
    if (scene == nullptr) return 0;
    zu_profile_beginelementtime(ZU_PROFILE_TRANSFORM);
    if (hascamerakeys(scene)) {
        if (flags & ZU_SCN3D_BLENDCAMERA)
            blendcamera(scene, other, f);
        else
            zu_scn3d_animatecamera(scene);
    }
    for (int i = scene->nbobj3d - 1; i >= 0; i--)
        zu_scn3d_blend2dobj3d(scene, &scene->obj3d[i], other, f, flags);
    zu_profile_endelementtime(ZU_PROFILE_TRANSFORM);
    return 0;
}

namespace {

// The scene-space placing and morph of one object, its points left as they are.
void place3d(zu_tscn3d *scene, zu_tobj3d *object)
{
    object->counter = scene->count;
    if (haskeys(object)) {
        tkeystate s = keystate(scene, object, scene->count);
        copy3(object->pos, s.pos);
        placescene(scene, object, s.pos, &s.rotation);
    } else {
        placescene(scene, object, object->pos, nullptr);
    }
    zu_obj3d_morph(scene, object);
}

int transform3d(zu_tscn3d *scene, bool points)
{
    if (scene == nullptr) return 0;
    zu_profile_beginelementtime(ZU_PROFILE_TRANSFORM);
    for (int i = scene->nbobj3d - 1; i >= 0; i--) {
        place3d(scene, &scene->obj3d[i]);
        if (points) zu_obj3d_rotatepts3d(&scene->obj3d[i]);
    }
    zu_profile_endelementtime(ZU_PROFILE_TRANSFORM);
    return 0;
}

} // namespace

int zu_scn3d_transform3dobj3d(zu_tscn3d *scene, zu_tobj3d *object)
{
    if (scene == nullptr || object == nullptr) return 0;
    place3d(scene, object);
    zu_obj3d_rotatepts3d(object);
    return 0;
}

int zu_scn3d_transform3d(zu_tscn3d *scene) { return transform3d(scene, true); }

int zu_scn3d_transform3dplace(zu_tscn3d *scene) { return transform3d(scene, false); }

int zu_scn3d_blend3dobj3d(zu_tscn3d *scene, zu_tobj3d *object, int other, float f, int flags)
{
    if (scene == nullptr || object == nullptr) return 0;
    object->counter = scene->count;
    if (haskeys(object)) {
        tkeystate s =
            (flags & ZU_SCN3D_BLENDKEY) ? blendstate(scene, object, other, f) : keystate(scene, object, scene->count);
        copy3(object->pos, s.pos);
        placescene(scene, object, s.pos, &s.rotation);
    } else {
        placescene(scene, object, object->pos, nullptr);
    }
    zu_obj3d_morph(scene, object);
    if (flags & ZU_SCN3D_BLENDPOINTS)
        zu_obj3d_rotateblendpts3d(object, f);
    else
        zu_obj3d_rotatepts3d(object);
    return 0;
}

int zu_scn3d_blend3d(zu_tscn3d *scene, int other, float f, int flags)
{
    if (scene == nullptr) return 0;
    zu_profile_beginelementtime(ZU_PROFILE_TRANSFORM);
    for (int i = scene->nbobj3d - 1; i >= 0; i--)
        zu_scn3d_blend3dobj3d(scene, &scene->obj3d[i], other, f, flags);
    zu_profile_endelementtime(ZU_PROFILE_TRANSFORM);
    return 0;
}

int zu_scn3d_displaytransformobj3d(zu_tscn3d *scene, zu_tobj3d *object)
{
    if (scene == nullptr || object == nullptr || (object->flags & ZU_OBJ3D_HIDE)) return 0;
    if (object->flags & ZU_OBJ3D_ENVLIGHT) zu_obj3d_envlight(scene, object);
    if (object->flags & ZU_OBJ3D_ENVMAP) zu_obj3d_envmap(scene, object);
    if (object->flags & ZU_OBJ3D_REFMAP) zu_obj3d_refmap(scene, object);
    if (object->flags & ZU_OBJ3D_ABSMAP) zu_obj3d_absmap(scene, object);
    if (object->flags & ZU_OBJ3D_ANIMTEXTURE) zu_obj3d_animtexture(scene, object);
    if (object->flags & ZU_OBJ3D_DYNAMICGEOM) {
        if (object->flags & ZU_OBJ3D_INVIEW) object->flags |= ZU_OBJ3D_DISPLAY;
        return 0;
    }
    // Every face takes the depth-testing path, and faces inside both planes
    // the clipped emitter: the transform left no window bits to trust.
    uint32_t depth = object->flags & ZU_OBJ3D_CLIPZ;
    tscn3ddisplaycb walk = {scene, object, nullptr, -1, ZU_OBJ3D_CLIPX | ZU_OBJ3D_CLIPY};
    for (int i = 0; i < object->nbface; i++) {
        object->flags |= ZU_OBJ3D_CLIPZ;
        zu_scn3d_displaycbk(0, 0, 0, 0, 0, 0, 0, &object->face[i], &walk);
    }
    object->flags = (object->flags & ~(uint32_t)ZU_OBJ3D_CLIPZ) | depth;
    return 0;
}

int zu_scn3d_displaytransform(zu_tscn3d *scene)
{
    if (scene == nullptr || !(ptr_teng3d.flags & ZU_ENG3D_CLIPVALID)) return 0;
    for (int i = scene->nbobj3d - 1; i >= 0; i--)
        zu_scn3d_displaytransformobj3d(scene, &scene->obj3d[i]);
    if ((ptr_teng3d.flags & ZU_ENG3D_HARDWAREDYNAMICGEOM) && scene->dynamicgeom) {
        zu_profile_beginelementtime(ZU_PROFILE_RASTER);
        zu_driver_render3ddrawdynamicgeom(scene->dynamicgeom.get());
        zu_profile_endelementtime(ZU_PROFILE_RASTER);
    }
    scene->previouscount = scene->count;
    zu_scn3d_resetlightuv(scene);
    return 0;
}
