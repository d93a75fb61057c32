// Velkoran Zu scenes: install, uninstall and the per-frame display. Each
// frame the objects are placed, culled by their spheres, transformed and
// their faces handed to the emitters one by one (through the face octree
// when the object needs window clipping); objects the back end holds as
// hardware geometry are drawn by it in one call after the others.
#include "zu_scn3d.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_material3d.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_profile.h"
#include "zu_str.h"
#include "zu_world3d.h"

#include <cstdio>

namespace {

// Bits install and uninstall recompute.
constexpr uint32_t GEOMBITS = ZU_OBJ3D_STATICGEOM | ZU_OBJ3D_DYNAMICGEOM | ZU_OBJ3D_FASTGEOM;
// Per-frame effects that transform recomputes on the CPU. Any of them keeps an object out of
// static geometry in zu_scn3d_checkgeom, though it may still become dynamic geometry.
constexpr uint32_t EFFECTBITS = ZU_OBJ3D_ENVLIGHT | ZU_OBJ3D_ENVMAP | ZU_OBJ3D_REFMAP | ZU_OBJ3D_ABSMAP;
constexpr uint32_t CLIPXY = ZU_OBJ3D_CLIPX | ZU_OBJ3D_CLIPY;

bool clipvalid() { return (ptr_teng3d.flags & ZU_ENG3D_CLIPVALID) != 0; }

// Caps the count a face states, so the loops over its materials and render modes read at most
// ZU_OBJ3D_NBCHANNEL entries. A count of zero or less makes those loops run no step, and geomface
// then accepts the face on its flags alone.
int channelcount(const tobj3dface &f) { return f.nbchannel > ZU_OBJ3D_NBCHANNEL ? ZU_OBJ3D_NBCHANNEL : f.nbchannel; }

// What hardware geometry can hold: one-sided opaque faces of plain render
// modes whose materials do not animate.
bool geomface(zu_tscn3d *scene, const tobj3dface &f)
{
    if (f.flags & (zu_obj3dface_flagtwosided | zu_obj3dface_flagblended)) return false;
    for (int k = 0; k < channelcount(f); k++) {
        if (f.rendermode[k] < 2 || f.rendermode[k] > 25) return false;
        if (zu_material3d_isanimationenabled(zu_scn3d_getmaterialcell(scene, f.material[k]))) return false;
    }
    return true;
}

// One unfit face rules out the whole object, because hardware geometry is decided per object. An
// object without faces passes.
bool geomfaces(zu_tscn3d *scene, const zu_tobj3d &o)
{
    for (int i = 0; i < o.nbface; i++)
        if (!geomface(scene, o.face[i])) return false;
    return true;
}

// Single-channel opaque faces that need no animation step.
bool fastfaces(zu_tscn3d *scene, const zu_tobj3d &o)
{
    for (int i = 0; i < o.nbface; i++) {
        const tobj3dface &f = o.face[i];
        // Looser than geomface in two ways: two-sided faces pass, and so do render modes 0 and 1.
        // Channel 0 is read even when the face states no channels.
        if ((f.flags & zu_obj3dface_flagblended) || f.nbchannel > 1 || f.rendermode[0] > 25) return false;
        if (zu_material3d_isanimationenabled(zu_scn3d_getmaterialcell(scene, f.material[0]))) return false;
    }
    return true;
}

void clearbits(zu_tscn3d *scene, uint32_t bits)
{
    for (int i = 0; i < scene->nbobj3d; i++)
        scene->obj3d[i].flags &= ~bits;
}

// Texture animation starts when the first face shows a material that
// links to a next frame.
bool animatedfirstface(zu_tscn3d *scene, const zu_tobj3d &o)
{
    // Guards the read of face[0] below; an object without faces is never texture-animated.
    if (o.nbface < 1) return false;
    const tobj3dface &f = o.face[0];
    for (int k = 0; k < channelcount(f); k++) {
        zu_tmaterial3d *m = zu_scn3d_getindexedmaterial3d(scene, f.material[k]);
        if (m != nullptr && m->animationtype == ZU_MATERIAL3D_ANIMTEXTURE && m->nextframe != -1) return true;
    }
    return false;
}

// The returned pointer belongs to the bitmap and is not a copy. Null means the material has no
// picture, which both callers test for.
const char *picturename(zu_tmaterial3d *m)
{
    zu_tbitmap *b = m->bitmap.get();
    return b == nullptr ? nullptr : b->name;
}

// The first material whose picture has that name, without regard to case;
// -1 when none.
int namedmaterial(zu_tscn3d *scene, const char *name)
{
    for (int i = 0; i < scene->nbmaterial; i++) {
        const char *n = picturename(&scene->material[i]);
        if (n != nullptr && zu_str_cmpcase(n, name) == 0) return i;
    }
    return -1;
}

// Links the frames of every texture-animated material by picture name: a
// picture named water is followed by water0, water1 and so on, the last
// leading back to water.
void linkframes(zu_tscn3d *scene)
{
    // Example: with water at 3, water0 at 7 and water1 at 9, the links become 3 to 7, 7 to 9 and 9
    // to 3. Numbers start at 0 without padding and the first gap ends the chain, so water0 and
    // water2 alone give a cycle of water and water0.
    for (int m = 0; m < scene->nbmaterial; m++) {
        zu_tmaterial3d &first = scene->material[m];
        const char *base = picturename(&first);
        // Needs nextframe to be -1 on entry, which install sees to. Frames already linked into a
        // chain are skipped here, so water0 does not start a chain of its own once water has
        // claimed it.
        if (first.nextframe != -1 || first.animationtype != ZU_MATERIAL3D_ANIMTEXTURE || base == nullptr) continue;
        int current = m;
        for (int a = 0; a < 2147483646; a++) {
            // The 16 extra bytes leave room for the number, ten digits at most, and the
            // terminator.
            char name[ZU_STRSIZE + 16];
            snprintf(name, sizeof name, "%s%d", base, a);
            int found = namedmaterial(scene, name);
            if (found < 0) break;
            scene->material[current].nextframe = found;
            current = found;
        }
        // Closes the cycle only when at least one frame was found; otherwise nextframe stays -1
        // and the material does not lead to itself.
        if (current != m) scene->material[current].nextframe = m;
    }
}

void cleartreeskip(zu_toctree &t)
{
    for (int i = 0; i < t.nbnode; i++)
        t.node[i].flags &= ~ZU_OCTREE_SKIP;
}

// Needs both the engine flag and a loaded geometry. It runs after the object pass, since that pass
// sets the INVIEW and DISPLAY bits on the objects left to the hardware.
void drawgeom(zu_tscn3d *scene)
{
    if ((ptr_teng3d.flags & ZU_ENG3D_HARDWARESTATICGEOM) && scene->staticgeom) {
        zu_profile_beginelementtime(8);
        zu_driver_render3ddrawstaticgeom(scene->staticgeom.get());
        zu_profile_endelementtime(8);
    }
    if ((ptr_teng3d.flags & ZU_ENG3D_HARDWAREDYNAMICGEOM) && scene->dynamicgeom) {
        zu_profile_beginelementtime(8);
        zu_driver_render3ddrawdynamicgeom(scene->dynamicgeom.get());
        zu_profile_endelementtime(8);
    }
}

void cameraframe(zu_tscn3d *scene)
{
    zu_profile_beginelementtime(5);
    zu_scn3d_animatecamera(scene);
    zu_profile_endelementtime(5);
}

// Morph, points, normals and the effects the flags ask for.
void transform(zu_tscn3d *scene, zu_tobj3d *o)
{
    zu_profile_beginelementtime(5);
    zu_obj3d_morph(scene, o);
    zu_obj3d_rotatepts2d(o);
    if (o->nbnormal > 0) zu_obj3d_rotatenormpts(o);
    if (o->flags & ZU_OBJ3D_ENVLIGHT) zu_obj3d_envlight(scene, o);
    if (o->flags & ZU_OBJ3D_ENVMAP) zu_obj3d_envmap(scene, o);
    if (o->flags & ZU_OBJ3D_REFMAP) zu_obj3d_refmap(scene, o);
    if (o->flags & ZU_OBJ3D_ABSMAP) zu_obj3d_absmap(scene, o);
    if (o->flags & ZU_OBJ3D_ANIMTEXTURE) zu_obj3d_animtexture(scene, o);
    zu_profile_endelementtime(5);
}

// Screen extent of a face: x, y and camera depth. False when a corner
// lies outside the object's arrays.
struct textent {
    float lo[3], hi[3];
};

// Fills e from the projected corners, with index 0 for x, 1 for y and 2 for depth. On false, e may
// be unset or half filled and must not be read; displayface drops the face in that case.
bool faceextent(const zu_tobj3d &o, const tobj3dface &f, textent &e)
{
    // Held in 64 bits so that adding nbpoint to a large firstpoint cannot wrap around and slip
    // past the bounds test.
    int64_t first = f.firstpoint;
    if (f.nbpoint < 1 || first < 0 || first + f.nbpoint > o.nbpointface || !o.projectedpoints) return false;
    for (int c = 0; c < f.nbpoint; c++) {
        int p = o.pointface[first + c].point;
        if (p < 0 || p >= o.nbpoint) return false;
        const float *q = o.projectedpoints.get() + 3 * (int64_t)p;
        for (int a = 0; a < 3; a++) {
            // The first corner seeds both limits, which is why e needs no starting values.
            if (c == 0 || q[a] < e.lo[a]) e.lo[a] = q[a];
            if (c == 0 || q[a] > e.hi[a]) e.hi[a] = q[a];
        }
    }
    return true;
}

// A face turns to the viewer when one triangle of its fan from corner 0
// winds the screen's way. Corners were checked by faceextent.
bool facesviewer(const zu_tobj3d &o, const tobj3dface &f)
{
    // Example: p0 (0,0), a (0,10), b (10,10) gives 10*10 - 0*10 = 100, so the face is kept.
    // Swapping a and b gives -100 and it is turned away. A zero area counts as turned away, and so
    // does a face of fewer than three corners, as the loop never runs.
    const float *pp = o.projectedpoints.get();
    auto at = [&](int c) { return pp + 3 * (int64_t)o.pointface[f.firstpoint + c].point; };
    const float *p0 = at(0);
    // One triangle is not enough to reject a face: after clipping to the screen's plane or with
    // corners in line, a single triangle of the fan may have no area while a later one does.
    for (int k = 2; k < f.nbpoint; k++) {
        const float *a = at(k - 1), *b = at(k);
        if ((b[0] - p0[0]) * (a[1] - p0[1]) - (a[0] - p0[0]) * (b[1] - p0[1]) > 0.0f) return true;
    }
    return false;
}

// The comparisons are strict, so a face that just touches the window's edge is kept.
bool offwindow(const textent &e)
{
    const teng3d &g = ptr_teng3d;
    return e.hi[0] < g.fclipxmin || e.lo[0] > g.fclipxmax || e.hi[1] < g.fclipymin || e.lo[1] > g.fclipymax;
}

// Applies to objects flagged LOD alone: a face less than one unit wide or high on screen is
// dropped.
bool toosmall(const zu_tobj3d &o, const textent &e)
{
    return (o.flags & ZU_OBJ3D_LOD) && (e.hi[0] - e.lo[0] < 1.0f || e.hi[1] - e.lo[1] < 1.0f);
}

// A face of an object that may cross the near or far plane: the planes are
// tested per face, and the object's 0x2000 tells the emitter whether this
// face crosses one.
void nearfarface(tscn3ddisplaycb *walk, zu_tobj3d &o, tobj3dface &f, const textent &e)
{
    const teng3d &g = ptr_teng3d;
    // Cleared per face and set again below only if this face crosses a plane. displayface puts the
    // object's bit back afterwards.
    o.flags &= ~ZU_OBJ3D_CLIPZ;
    if (toosmall(o, e)) return;
    // The near plane lies at depth 1. A face from 0.5 to 3 crosses it and is marked for clipping;
    // one from 0.5 to 0.8 is wholly in front of it and dropped.
    if (e.lo[2] < 1.0f) {
        if (e.hi[2] < 1.0f) return;
        o.flags |= ZU_OBJ3D_CLIPZ;
    }
    // Same rule at the far plane: dropped when even the nearest corner lies beyond it, marked when
    // only the farthest does.
    if (g.fzfar < e.hi[2]) {
        if (g.fzfar < e.lo[2]) return;
        o.flags |= ZU_OBJ3D_CLIPZ;
    }
    // The key is the farthest depth as an integer. A face reaching past zfar from nearer by is
    // held just below it: with zfar at 1000, depths 900 to 1200 give 999 and not 1200.
    int key = zu_ftoi(e.hi[2]);
    if (key >= g.zfar && zu_ftoi(e.lo[2]) < g.zfar) key = g.zfar - 1;
    f.key = key;
    // A crossing face goes straight to the clipping emitters. The winding and window tests below
    // work on the corners as projected before clipping, so they are left to faces lying wholly
    // between the planes.
    if (o.flags & ZU_OBJ3D_CLIPZ) {
        if (g.flags & ZU_ENG3D_CHANNELPASS)
            zu_eng3d_render4d(&o, &f);
        else
            zu_eng3d_render3d(&o, &f);
        return;
    }
    if (!(f.flags & zu_obj3dface_flagtwosided) && (f.nbpoint < 3 || !facesviewer(o, f))) return;
    if (offwindow(e)) return;
    if (g.flags & ZU_ENG3D_CHANNELPASS)
        zu_eng3d_render4dnoclip(&o, &f);
    else if (walk->clip == 0)
        zu_eng3d_render3dnoclip(&o, &f);
    else
        zu_eng3d_render3d(&o, &f);
}

// Shared by the plain loop in displayfaces and by both octree callbacks. It relies on walk->clip
// and the object's CLIPZ bit being current, as set by displayfaces or by judgenode for the node
// being visited.
int displayface(tscn3ddisplaycb *walk, tobj3dface *face)
{
    zu_tobj3d &o = *walk->object;
    tobj3dface &f = *face;
    textent e;
    if (!faceextent(o, f, e)) return 0;
    if (o.flags & ZU_OBJ3D_CLIPZ) {
        nearfarface(walk, o, f, e);
        // nearfarface leaves the bit telling about one face. Without this line, the next face of
        // the same object would skip the near and far tests.
        o.flags |= ZU_OBJ3D_CLIPZ;
        return 0;
    }
    if (!(f.flags & zu_obj3dface_flagtwosided) && !facesviewer(o, f)) return 0;
    if (toosmall(o, e)) return 0;
    // Faces here belong to an object or node that crosses neither plane, so the farthest depth
    // serves as key without the zfar limit.
    f.key = zu_ftoi(e.hi[2]);
    if (ptr_teng3d.flags & ZU_ENG3D_CHANNELPASS)
        zu_eng3d_render4dnoclip(&o, &f);
    else if (walk->clip != 0)
        zu_eng3d_render3d(&o, &f);
    else
        zu_eng3d_render3dnoclip(&o, &f);
    return 0;
}

// Judges a face-octree node against the view: -1 hidden, 1 wholly inside
// the window, 0 partly.
int judgenode(tscn3ddisplaycb *walk, float cx, float cy, float cz, float sx, float sy, float sz, float radius)
{
    zu_tscn3d *s = walk->scene;
    zu_tobj3d &o = *walk->object;
    // The sphere test comes first and can reject a node before the box test is made.
    if (!(zu_eng3d_checkspherevisibility(s->camera[0], s->camera[1], s->camera[2], &s->matrix1, cx, cy, cz, radius) &
          ZU_ENG3D_VISIBLE))
        return -1;
    int box =
        zu_eng3d_checkboxvisibility(s->camera[0], s->camera[1], s->camera[2], &s->matrix1, cx, cy, cz, sx, sy, sz);
    if (!(box & ZU_ENG3D_VISIBLE)) return -1;
    // The box test's result shares its CLIPZ, CLIPX and CLIPY bit values with the object flags, so
    // these must stay equal. The node's answer replaces the object's own CLIPZ for the faces that
    // follow, which is why callers restore that bit after the walk.
    o.flags = (o.flags & ~ZU_OBJ3D_CLIPZ) | (box & ZU_OBJ3D_CLIPZ);
    walk->clip = box & CLIPXY;
    // Only the window sides count here. A node may answer 1 and still cross the near or far plane;
    // CLIPZ then stays set and nearfarface sorts it out per face.
    return walk->clip == 0 ? 1 : 0;
}

// The faces of a placed, visible object, through its face octree when it
// needs window clipping.
void displayfaces(zu_tscn3d *scene, zu_tobj3d *o, tscn3ddisplaycb &walk, toctreetestfn visitor)
{
    walk.scene = scene;
    walk.object = o;
    if (o->octree.nbnode >= 1 && !(scene->flag & ZU_SCN3D_PLACEMENT) && (o->flags & CLIPXY)) {
        // Starts from the cautious answer, clipping on both axes, until judgenode narrows it for a
        // node.
        walk.clip = CLIPXY;
        zu_octree_test(&o->octree, visitor, &walk);
        return;
    }
    walk.clip = o->flags & CLIPXY;
    for (int i = 0; i < o->nbface; i++)
        displayface(&walk, &o->face[i]);
}

// The object's steps after its sphere test passed: false when it is not to
// be drawn through its faces.
bool prepare(zu_tscn3d *scene, zu_tobj3d *o, uint32_t &clipz)
{
    if (o->flags & ZU_OBJ3D_HIDE) return false;
    // Static geometry is drawn without any transform here. If its lighting was changed this frame,
    // the object falls through and is drawn by its faces instead, which read the current colors.
    if ((o->flags & ZU_OBJ3D_STATICGEOM) && !(o->flags & ZU_OBJ3D_DYNAMICLIGHTSET)) {
        o->flags |= ZU_OBJ3D_INVIEW | ZU_OBJ3D_DISPLAY;
        return false;
    }
    // Saved before the transform and the face walk, both of which come before the caller's
    // restore.
    clipz = o->flags & ZU_OBJ3D_CLIPZ;
    transform(scene, o);
    if (o->flags & ZU_OBJ3D_DYNAMICGEOM) {
        o->flags |= ZU_OBJ3D_DISPLAY | clipz;
        return false;
    }
    return true;
}

void place(zu_tscn3d *scene, zu_tobj3d *o)
{
    zu_profile_beginelementtime(5);
    zu_scn3d_updateobj3dmatrix(scene, o);
    zu_profile_endelementtime(5);
}

// The portal display's items are the scene's object records; anything
// else found in a sector's octree is passed over.
zu_tobj3d *sceneobject(zu_tscn3d *scene, void *item)
{
    // Compares addresses as integers, so a foreign pointer is never dereferenced. The remainder
    // test also turns away an address inside the array that is not the start of a record.
    if (item == nullptr || scene->nbobj3d <= 0) return nullptr;
    uintptr_t first = (uintptr_t)scene->obj3d.get(), at = (uintptr_t)item;
    if (at < first || at >= first + (uintptr_t)scene->nbobj3d * sizeof(zu_tobj3d)) return nullptr;
    if ((at - first) % sizeof(zu_tobj3d) != 0) return nullptr;
    return static_cast<zu_tobj3d *>(item);
}

} // namespace

// Hardware geometry classification ---------------------------------------------------

int zu_scn3d_checkgeom(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    // Starts from a clean slate, so a repeated call follows the current faces and scene flags.
    clearbits(scene, GEOMBITS);
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d &o = scene->obj3d[i];
        bool faces = geomfaces(scene, o);
        // Static is tried first and dynamic is the fallback. An environment-mapped object with
        // fitting faces, for instance, fails here but becomes dynamic below; no object gets both
        // bits.
        if (!(scene->flag & ZU_SCN3D_NOSTATICGEOM) && !(o.flags & (ZU_OBJ3D_SPRITE | EFFECTBITS)) && o.nbmorph == 0 &&
            faces)
            o.flags |= ZU_OBJ3D_STATICGEOM;
        if (!(scene->flag & ZU_SCN3D_NODYNAMICGEOM) && !(o.flags & ZU_OBJ3D_STATICGEOM) && faces)
            o.flags |= ZU_OBJ3D_DYNAMICGEOM;
        if (fastfaces(scene, o)) o.flags |= ZU_OBJ3D_FASTGEOM;
    }
    return scene->nbobj3d;
}

// Install and uninstall ------------------------------------------------------------------

int zu_scn3d_install(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    for (float &c : scene->envlightcolor)
        c = 255.0f;
    // Marks all objects as changed so that zu_scn3d_resetlightuv copies the base colors into every
    // one; it skips objects without this bit.
    for (int i = 0; i < scene->nbobj3d; i++)
        scene->obj3d[i].flags |= ZU_OBJ3D_DYNAMICLIGHTSET;
    zu_scn3d_resetlightuv(scene);
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d &o = scene->obj3d[i];
        zu_p32set(o.scene, scene);
        o.flags &= ~(ZU_OBJ3D_ANIMTEXTURE | GEOMBITS);
        if (animatedfirstface(scene, o)) o.flags |= ZU_OBJ3D_ANIMTEXTURE;
        cleartreeskip(o.octree);
    }
    // Must come before the two loads, as it decides which objects carry the geometry bits.
    zu_scn3d_checkgeom(scene);
    const int flags = ptr_teng3d.flags;
    const bool wire = (flags & ZU_ENG3D_WIREFRAME) != 0;
    zu_tgeom *geom = nullptr;
    if ((flags & ZU_ENG3D_HARDWARESTATICGEOM) && !wire && !(scene->flag & ZU_SCN3D_NOSTATICGEOM))
        geom = zu_driver_render3dloadstaticgeom(scene);
    zu_p32set(scene->staticgeom, geom);
    // Without loaded geometry, the bit would make prepare leave the object to a draw that never
    // comes. Once cleared, the object is drawn face by face; it is not reconsidered for dynamic
    // geometry.
    if (geom == nullptr) clearbits(scene, ZU_OBJ3D_STATICGEOM);
    geom = nullptr;
    if ((flags & ZU_ENG3D_HARDWAREDYNAMICGEOM) && !wire && !(scene->flag & ZU_SCN3D_NODYNAMICGEOM))
        geom = zu_driver_render3dloaddynamicgeom(scene);
    zu_p32set(scene->dynamicgeom, geom);
    if (geom == nullptr) clearbits(scene, ZU_OBJ3D_DYNAMICGEOM);
    if (!(scene->flag & ZU_SCN3D_WORLDMATERIAL) && scene->nbmaterial > 0)
        zu_material3d_render3dloadmaterial(scene->nbmaterial, scene->material.get());
    // All links are reset before linkframes runs, since it passes over materials whose nextframe
    // is already set.
    for (int k = 0; k < scene->nbmaterial; k++) {
        scene->material[k].handle3dindex = k;
        scene->material[k].nextframe = -1;
    }
    linkframes(scene);
    return 0;
}

int zu_scn3d_uninstall(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    // Tests the same flag as install, so the scene unloads materials only where it loaded them
    // itself.
    if (!(scene->flag & ZU_SCN3D_WORLDMATERIAL) && scene->nbmaterial > 0)
        zu_material3d_render3dunloadmaterial(scene->nbmaterial, scene->material.get());
    // The engine and scene flags should be the same as at install: if the hardware bit has been
    // turned off since, this block is skipped and the geometry stays loaded.
    if ((ptr_teng3d.flags & ZU_ENG3D_HARDWARESTATICGEOM) && !(scene->flag & ZU_SCN3D_NOSTATICGEOM)) {
        if (scene->staticgeom) zu_driver_render3dunloadstaticgeom(scene->staticgeom.get());
        scene->staticgeom.address = 0;
        clearbits(scene, ZU_OBJ3D_STATICGEOM);
    }
    if ((ptr_teng3d.flags & ZU_ENG3D_HARDWAREDYNAMICGEOM) && !(scene->flag & ZU_SCN3D_NODYNAMICGEOM)) {
        if (scene->dynamicgeom) zu_driver_render3dunloaddynamicgeom(scene->dynamicgeom.get());
        scene->dynamicgeom.address = 0;
        clearbits(scene, ZU_OBJ3D_DYNAMICGEOM);
    }
    // Unconditional, because zu_scn3d_checkgeom sets this bit whether or not the hardware holds
    // any geometry.
    clearbits(scene, ZU_OBJ3D_FASTGEOM);
    return 0;
}

// Ends a frame's dynamic lighting. An object lit this frame gets its base colors back and carries
// RESETDYNAMICLIGHTSET until the next call, which clears it again unless new light was set in
// between.
int zu_scn3d_resetlightuv(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    zu_profile_beginelementtime(6);
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d &o = scene->obj3d[i];
        bool changed = (o.flags & ZU_OBJ3D_DYNAMICLIGHTSET) != 0;
        o.flags &= ~(ZU_OBJ3D_RESETDYNAMICLIGHTSET | ZU_OBJ3D_DYNAMICUVSET | ZU_OBJ3D_DYNAMICLIGHTSET);
        if (!changed) continue;
        o.flags |= ZU_OBJ3D_RESETDYNAMICLIGHTSET;
        for (int k = 0; k < o.nbpointface; k++) {
            tobj3dpointface &c = o.pointface[k];
            // Entries 1 to 3 are restored; entry 0 of the dynamic color is left as it is.
            c.dynamiccolor[1] = c.color[1];
            c.dynamiccolor[2] = c.color[2];
            c.dynamiccolor[3] = c.color[3];
        }
    }
    zu_profile_endelementtime(6);
    return 0;
}

// Display ---------------------------------------------------------------------------------

int zu_scn3d_display(zu_tscn3d *scene)
{
    // Without valid clip data nothing is touched: the camera does not advance and the dynamic
    // lighting is kept.
    if (scene == nullptr || !clipvalid()) return 0;
    cameraframe(scene);
    for (int i = scene->nbobj3d - 1; i >= 0; i--)
        zu_scn3d_displayobj3d(scene, &scene->obj3d[i]);
    drawgeom(scene);
    scene->previouscount = scene->count;
    // Comes after the drawing, because prepare reads DYNAMICLIGHTSET and the faces use the dynamic
    // colors. Lighting for a frame must therefore be set before its display call.
    zu_scn3d_resetlightuv(scene);
    return 0;
}

int zu_scn3d_displayobj3d(zu_tscn3d *scene, zu_tobj3d *object)
{
    if (scene == nullptr || object == nullptr) return 0;
    place(scene, object);
    // Cleared before the sphere test, so an object that is culled or hidden does not keep last
    // frame's mark.
    object->flags &= ~ZU_OBJ3D_DISPLAY;
    if (zu_obj3d_checksphere(scene, object) == -1) {
        object->flags &= ~ZU_OBJ3D_INVIEW;
        return 0;
    }
    object->flags |= ZU_OBJ3D_INVIEW;
    uint32_t clipz = 0;
    if (!prepare(scene, object, clipz)) return 0;
    tscn3ddisplaycb walk{};
    displayfaces(scene, object, walk, zu_scn3d_displaycbk);
    // The octree walk and nearfarface rewrite CLIPZ per node and per face; this puts back the
    // value for the whole object.
    object->flags = (object->flags & ~ZU_OBJ3D_CLIPZ) | clipz;
    return 0;
}

int zu_scn3d_displaycbk(float cx, float cy, float cz, float sx, float sy, float sz, float radius, void *item,
                        void *user)
{
    auto *walk = static_cast<tscn3ddisplaycb *>(user);
    // The octree test calls with a null item to ask about a node and with a face to have it drawn.
    if (item == nullptr) return judgenode(walk, cx, cy, cz, sx, sy, sz, radius);
    return displayface(walk, static_cast<tobj3dface *>(item));
}

// Portal display ---------------------------------------------------------------------------

int zu_scn3d_portaldisplay(zu_tscn3d *scene, float, float, float, float, zu_tworld3d *world, int sector)
{
    if (scene == nullptr || !clipvalid()) return 0;
    zu_tworld3dsector *cell = zu_world3d_getindexedsector(world, sector);
    // An unknown sector ends the call before the camera or any object changes. The four floats are
    // accepted but not read.
    if (cell == nullptr) return 0;
    cameraframe(scene);
    // Objects the sector's octree does not reach are never visited, so their marks from the last
    // frame have to be cleared here for the whole scene.
    clearbits(scene, ZU_OBJ3D_INVIEW | ZU_OBJ3D_DISPLAY);
    tscn3ddisplaycb walk{};
    walk.scene = scene;
    walk.world = world;
    walk.sector = sector;
    zu_octree_test(&cell->octree, zu_scn3d_portaldisplayobj3dcbk, &walk);
    drawgeom(scene);
    scene->previouscount = scene->count;
    zu_scn3d_resetlightuv(scene);
    return 0;
}

// Unlike zu_scn3d_displayobj3d, it leaves INVIEW and DISPLAY alone when the object is rejected,
// relying on zu_scn3d_portaldisplay having cleared them.
int zu_scn3d_portaldisplayobj3d(zu_tscn3d *scene, zu_tobj3d *object, zu_tworld3d *world, int sector)
{
    if (scene == nullptr || object == nullptr) return 0;
    place(scene, object);
    if (zu_obj3d_checksphere(scene, object) == -1) return 0;
    const float x = object->pos[0] + object->spherepos[0], y = object->pos[1] + object->spherepos[1],
                z = object->pos[2] + object->spherepos[2];
    const float *h = object->size;
    // The object must pass both the sector and the occluder test; a zero from either one hides it.
    // These come after the sphere test against the view.
    if (zu_world3d_issphereboxsectorvisible(world, sector, x, y, z, object->sphere, h[0], h[1], h[2]) == 0 ||
        zu_world3d_issphereboxoccludervisible(world, sector, x, y, z, object->sphere, h[0], h[1], h[2]) == 0)
        return 0;
    object->flags |= ZU_OBJ3D_INVIEW;
    uint32_t clipz = 0;
    if (!prepare(scene, object, clipz)) return 0;
    tscn3ddisplaycb walk{};
    walk.world = world;
    walk.sector = sector;
    displayfaces(scene, object, walk, zu_scn3d_portaldisplaycbk);
    object->flags = (object->flags & ~ZU_OBJ3D_CLIPZ) | clipz;
    return 0;
}

int zu_scn3d_portaldisplaycbk(float cx, float cy, float cz, float sx, float sy, float sz, float radius, void *item,
                              void *user)
{
    auto *walk = static_cast<tscn3ddisplaycb *>(user);
    if (item != nullptr) return displayface(walk, static_cast<tobj3dface *>(item));
    // Has to run even when the portal tests would decide alone, since it also sets walk->clip and
    // CLIPZ for the faces of this node.
    if (judgenode(walk, cx, cy, cz, sx, sy, sz, radius) == -1) return -1;
    int a = zu_world3d_issphereboxsectorvisible(walk->world, walk->sector, cx, cy, cz, radius, sx, sy, sz);
    int b = zu_world3d_issphereboxoccludervisible(walk->world, walk->sector, cx, cy, cz, radius, sx, sy, sz);
    if (a == 0 || b == 0) return -1;
    // Wholly visible needs a 2 from both tests and no window clipping. With a = 2 and b = 1 the
    // answer is 0, partly visible.
    return a == 2 && b == 2 && walk->clip == 0 ? 1 : 0;
}

int zu_scn3d_portaldisplayobj3dcbk(float cx, float cy, float cz, float sx, float sy, float sz, float radius, void *item,
                                   void *user)
{
    auto *walk = static_cast<tscn3ddisplaycb *>(user);
    if (item == nullptr) {
        int v = zu_world3d_issphereboxvisible(walk->world, walk->sector, cx, cy, cz, radius, sx, sy, sz);
        // Maps the world's answer to the octree's: 0 becomes -1 for hidden, 2 becomes 1 for wholly
        // visible, and anything else becomes 0.
        return v == 0 ? -1 : v == 2 ? 1 : 0;
    }
    zu_tobj3d *o = sceneobject(walk->scene, item);
    if (o != nullptr) zu_scn3d_portaldisplayobj3d(walk->scene, o, walk->world, walk->sector);
    return 0;
}
