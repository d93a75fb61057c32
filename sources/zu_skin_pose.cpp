// Velkoran Zu skinned models: placing, posing, transforming, welding and
// drawing one level of detail each frame.
#include "zu_skin.h"

#include "zu_eng3d.h"
#include "zu_obj3d.h"
#include "zu_profile.h"
#include "zu_scn3d.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

namespace {

// The placement every mode shares.
struct tskinplace {
    // Not owned: the world supplies the camera position and matrix while the skin is being placed.
    zu_tworld3d *world;
    float x, y, z;
    zu_teng3dmatrix m;
    // True for modes 0 and 4, where the skin's position alone decides the offset and the world's
    // camera position is left out.
    bool worldspace;
    zu_tscn3d *parent; // attached modes
    zu_tobj3d *parentobj3d;
};

void placeone(const tskinplace &p, zu_tscn3d *s, int counter)
{
    s->count = counter;
    s->matrix1 = p.world->cameramatrix;
    s->matrix2 = p.m;
    if (p.worldspace) {
        s->camera[0] = -p.x, s->camera[1] = -p.y, s->camera[2] = -p.z;
    } else {
        s->camera[0] = p.world->camera[0] - p.x;
        s->camera[1] = p.world->camera[1] - p.y;
        s->camera[2] = p.world->camera[2] - p.z;
    }
}

// Places the scene at the counter; attached, on the parent object placed at
// the same counter.
void place(const tskinplace &p, zu_tscn3d *s, int counter)
{
    // The skin is placed as if unattached first, and the parent object's offset and rotation are
    // then applied on top. The parent scene's own counter, camera and matrices are overwritten
    // along the way.
    placeone(p, s, counter);
    if (p.parent == nullptr) return;
    placeone(p, p.parent, counter);
    zu_scn3d_updatematrix(p.parent);
    const zu_tobj3d *o = p.parentobj3d;
    const float *c = p.m.cell;
    // Moving the skin by an offset equals moving the camera the other way, so the parent object's
    // rotated position is subtracted. With an identity matrix and a position of (2, 0, 0), a
    // camera x of 10 becomes 8.
    for (int i = 0; i < 3; i++)
        s->camera[i] -= c[3 * i] * o->pos[0] + c[3 * i + 1] * o->pos[1] + c[3 * i + 2] * o->pos[2];
    // Without rotation keys on the parent object, the skin keeps the plain placement matrix.
    if (o->nbquatern > 0 && o->quatern) {
        zu_teng3dmatrix rotation = o->localmatrix, m = p.m;
        zu_eng3d_mulmatrix(&rotation, &m, &s->matrix2);
    }
}

// One weld pass over a set of float triples: the mean of both ends, or the
// source's value into the target.
void stitch(float *a, int na, float *b, int nb, const tskinvertexlink &l, bool mean)
{
    // Links are stored vertex numbers, so each is tested against the array it is used on. Normals
    // can be fewer than points, and a link past their end is skipped.
    if (a == nullptr || b == nullptr || l.src < 0 || l.src >= na || l.dst < 0 || l.dst >= nb) return;
    float *u = a + 3 * l.src, *v = b + 3 * l.dst;
    for (int i = 0; i < 3; i++) {
        // With 2 at the source and 4 at the target, a mean pass leaves 3 in both, and a copying
        // pass leaves 2 in both.
        float value = mean ? (u[i] + v[i]) * 0.5f : u[i];
        u[i] = value;
        v[i] = value;
    }
}

void weld(zu_tskin *skin, int level, bool projected)
{
    zu_tscn3d *s = skin->scn3d[level].get();
    zu_profile_beginelementtime(5);
    // Two averaging passes, then one that copies source to target. For a target at 4 linked to
    // sources at 0 and 8, the means end at 3.5 and 4.25 for the sources, and the copy leaves the
    // target at 4.25, the value of the last link.
    for (int pass = 0; pass < 3; pass++) {
        bool mean = pass < 2;
        for (int e = 0; e < skin->nbweld[level]; e++) {
            const tskinweld &w = skin->weld[level][e];
            if (w.srcobj3d < 0 || w.srcobj3d >= s->nbobj3d || w.dstobj3d < 0 || w.dstobj3d >= s->nbobj3d) continue;
            if (!w.vertexlink) continue;
            zu_tobj3d &a = s->obj3d[w.srcobj3d], &b = s->obj3d[w.dstobj3d];
            zu_txarray *links = w.vertexlink.get();
            int n = zu_xarray_getnbcell(links);
            bool normals = a.nbnormal > 0 && b.nbnormal > 0 && a.cameranormals && b.cameranormals;
            for (int k = 0; k < n; k++) {
                const auto &l = *static_cast<tskinvertexlink *>(zu_xarray_getcell(links, k, 0));
                if (projected) stitch(a.projectedpoints.get(), a.nbpoint, b.projectedpoints.get(), b.nbpoint, l, mean);
                stitch(a.camerapoints.get(), a.nbpoint, b.camerapoints.get(), b.nbpoint, l, mean);
                if (normals) stitch(a.cameranormals.get(), a.nbnormal, b.cameranormals.get(), b.nbnormal, l, mean);
            }
        }
    }
    zu_profile_endelementtime(5);
}

// The parent object must be a cell of the parent scene.
bool ownedby(zu_tscn3d *scene, zu_tobj3d *object)
{
    // A parent object from another level or another skin fails this test, since its pose would not
    // be the one updated in the parent scene.
    if (scene == nullptr || object == nullptr || !scene->obj3d) return false;
    const zu_tobj3d *first = scene->obj3d.get();
    return object >= first && object < first + scene->nbobj3d;
}

} // namespace

// Modes 0 to 2 give world space points, projected points, and projected points that are then
// drawn; 4 to 6 do the same on a parent object. Mode 3 projects without blending or drawing, and
// mode 7 draws what an earlier call transformed. The result is 0 throughout.
int zu_skin_process(zu_tskin *skin, zu_tworld3d *world, int level, float x, float y, float z, int ax, int ay, int az,
                    zu_teng3dmatrix *parentmatrix, zu_tskin *parentskin, int parentlevel, zu_tobj3d *parentobj3d,
                    int counter, int blendcounter, float blendfactor, int mode)
{
    if (world == nullptr || !zu_skin_haslevel(skin, level)) return 0;
    zu_tscn3d *s = skin->scn3d[level].get();
    if (mode == 7) {
        zu_scn3d_displaytransform(s);
        return 0;
    }
    bool attached = mode >= 4 && mode <= 6;
    tskinplace p = {world, x, y, z, {}, mode == 0 || mode == 4, nullptr, nullptr};
    if (attached) {
        // Hung on nothing, an attached skin has no place to be.
        p.parent = zu_skin_getscn3d(parentskin, parentlevel);
        // A scene cannot be its own parent, because placing the parent would overwrite the
        // placement just given to the skin.
        if (p.parent == nullptr || p.parent == s || !ownedby(p.parent, parentobj3d)) return 0;
        p.parentobj3d = parentobj3d;
    }
    zu_teng3dmatrix r;
    // Angles wrap at 8192: 8192 becomes 0 and -1 becomes 8191.
    zu_eng3d_angletomatrixyzx(&r, ax & 8191, ay & 8191, az & 8191);
    if (parentmatrix != nullptr) {
        zu_teng3dmatrix pm = *parentmatrix;
        zu_eng3d_mulmatrix(&pm, &r, &p.m);
    } else {
        p.m = r;
    }
    bool welds = skin->nbweld[level] > 0 && skin->weld[level];
    bool valid = mode >= 0 && mode <= 6;
    if (valid && blendfactor >= 1.0f) {
        place(p, s, counter);
        if (mode == 0 || mode == 4) {
            zu_scn3d_transform3d(s);
        } else if (mode == 1 || mode == 3 || mode == 5) {
            zu_scn3d_transform2d(s);
        } else {
            // Welds have to be applied between transforming and drawing, so the combined display
            // call serves only a skin without them, and without a parent matrix.
            if (!welds && parentmatrix == nullptr) {
                zu_scn3d_display(s);
                return 0;
            }
            zu_scn3d_transform2d(s);
        }
        if (!welds && (mode == 0 || mode == 1 || mode == 4 || mode == 5)) return 0;
    } else if (valid && mode != 3) {
        bool worldspace = mode == 0 || mode == 4;
        // A blend needs both poses: the points are first transformed at blendcounter, then the
        // counter moves on and the blend call combines the two by the factor.
        place(p, s, blendcounter);
        if (worldspace)
            zu_scn3d_transform3d(s);
        else
            zu_scn3d_transform2d(s);
        // An attached skin is placed again because its parent object moves with the counter. A
        // free one has the same placement at both counters.
        if (attached)
            place(p, s, counter);
        else
            s->count = counter;
        if (worldspace)
            zu_scn3d_blend3d(s, blendcounter, blendfactor, ZU_SCN3D_BLENDPOINTS);
        else
            zu_scn3d_blend2d(s, blendcounter, blendfactor, ZU_SCN3D_BLENDPOINTS);
    }
    // Comes after the blend, which would otherwise pull the closed seams apart again.
    if (welds) weld(skin, level, mode == 1 || mode == 2 || mode == 5 || mode == 6);
    if (mode == 2 || mode == 6) zu_scn3d_displaytransform(s);
    return 0;
}
