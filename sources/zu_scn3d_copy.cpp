// Velkoran Zu scenes: deep copies, merging one scene into another, material
// insertion, the consistency pass run before every save, and the scene-level
// animation tracks (frame count, frame insertion, deletion and halving,
// camera keys, the count setters).
#include "zu_scn3d.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_winbox.h"

#include <cstring>

namespace {

// Bytes of one x, y, z cell of 4-byte floats. The point, normal and morph counts are in such
// cells, not in floats, which is why the float loops further down multiply their counts by 3.
const int TRIPLE = 12;

// Goes over the whole table, so an insertion hands on the owner fields of every material and not
// only of the one it adds or replaces.
void releasematerials(zu_tscn3d *scene)
{
    for (int i = 0; i < scene->nbmaterial; i++)
        zu_scn3d_releaseowner(scene->material[i].parentclass, scene->material[i].deleteparentclass);
}

// A block of its own holding n cells of `each` bytes copied from source;
// none when there is nothing to copy.
template <typename T> void copycells(int32_t &n, zu_p32<T> &p, int32_t from, const zu_p32<T> &source, int each)
{
    // The old address in p is overwritten and never freed: in a record just copied bit by bit it
    // still belongs to the source. The counter starts at 0, so an empty or null source leaves a
    // count of 0 with a null address, and the two always agree.
    void *block = nullptr;
    int32_t count = 0;
    if (from > 0 && source) zu_array_copydebug(&count, &block, each, from, source.get(), __FILE__, __LINE__);
    n = count;
    p.address = zu_addr32(block);
}

// The face octree of `from` into `to`'s inline record: a heap copy whose
// arrays are kept and whose own record is released.
void copyoctree(zu_toctree &to, zu_toctree &from)
{
    // Cleared without freeing, because the arrays named here are still the source's. If the copy
    // fails, the object is left with an empty tree rather than a shared one.
    memset(&to, 0, sizeof(to));
    zu_toctree *copy = zu_octree_copy(&from);
    if (copy == nullptr) return;
    to = *copy;
    to.parentclass = 0;
    to.deleteparentclass = 0;
    // Only the heap record goes; its arrays now belong to the inline record, so freeing the tree
    // in full here would leave that record dangling.
    zu_mem_dealloc(copy);
}

// Gives an object record just copied from another its own arrays; nothing
// of the source is shared afterwards. The work buffers are made anew by
// makepointer.
void owncopies(zu_tobj3d &o)
{
    // A snapshot of the source's addresses and counts: o is overwritten field by field below,
    // while each copy still has to read the original values.
    const zu_tobj3d from = o;
    o.parentclass = 0;
    o.deleteparentclass = 0;
    // Zeroed first so that an object without a field ends with none, and one with a field never
    // keeps the source's address.
    o.field.address = 0;
    if (from.field) zu_p32set(o.field, zu_field_copy(from.field.get()));
    copycells(o.nbchild, o.child, from.nbchild, from.child, (int)sizeof(int32_t));
    copycells(o.nbpoint, o.point, from.nbpoint, from.point, TRIPLE);
    copycells(o.nbnormal, o.normal, from.nbnormal, from.normal, TRIPLE);
    copycells(o.nbface, o.face, from.nbface, from.face, (int)sizeof(tobj3dface));
    copycells(o.nbpointface, o.pointface, from.nbpointface, from.pointface, (int)sizeof(tobj3dpointface));
    copycells(o.nbquatern, o.quatern, from.nbquatern, from.quatern, (int)sizeof(zu_teng3dquatern));
    copycells(o.nbmorphpoint, o.morphpoint, from.nbmorphpoint, from.morphpoint, TRIPLE);
    copycells(o.nbmorphnormal, o.morphnormal, from.nbmorphnormal, from.morphnormal, TRIPLE);
    // These three addresses are still the source's work buffers. They must be null before
    // makepointer runs, or both objects would write into the same memory.
    o.camerapoints.address = 0;
    o.projectedpoints.address = 0;
    o.cameranormals.address = 0;
    // A second, writable copy of the tree record, since the snapshot is const and copyoctree takes
    // its source by plain reference.
    zu_toctree tree = from.octree;
    copyoctree(o.octree, tree);
}

// The result points at the bitmap's own name, so it must not be used after that bitmap is freed.
const char *picturename(const zu_tmaterial3d &m) { return m.bitmap ? m.bitmap->name : nullptr; }

// A missing name equals nothing, not even another missing name, so materials without a picture are
// never taken for one another.
bool samename(const char *a, const char *b) { return a != nullptr && b != nullptr && zu_str_cmpcase(a, b) == 0; }

// Index of the first material whose picture bears that name; -1 for none.
int findmaterial(zu_tscn3d *scene, const char *name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < scene->nbmaterial; i++)
        if (samename(picturename(scene->material[i]), name)) return i;
    return -1;
}

// The "Nullpicture": a green ramp whose palette fades in with the index.
zu_tbitmap *nullpicture(void)
{
    zu_tbitmap *b = zu_bitmap_create("Nullpicture", 8, 8, 8);
    if (b == nullptr) return nullptr;
    if (b->palette != nullptr)
        for (int k = 0; k < 256; k++) {
            // Entry 0 has alpha 0 and green 128, entry 255 has alpha 255 and green 255. The shadow
            // table holds the same colour in 16 bits and has to follow any change made to the
            // ramp.
            tpaletteentry &e = b->palette->entries[k];
            e.alpha = (uint8_t)k;
            e.red = 0;
            e.green = (uint8_t)(128 + k / 2);
            e.blue = 0;
            b->palette->shadow[k] = (uint16_t)zu_bitmap_pixelconvert24to16(0, 128 + k / 2, 0);
        }
    if (b->picture != nullptr)
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                b->picture[y * 8 + x] = (uint8_t)(4 * x * y);
    return b;
}

// Key i - 1 made from keys i - 1 and i: a copy of key i when the track has
// an odd count and i is its last key, else the average of every float.
void halfstep(float *previous, const float *current, int words, bool copy)
{
    for (int w = 0; w < words; w++)
        previous[w] = copy ? current[w] : (previous[w] + current[w]) * 0.5f;
}

// The camera key's seven words, spare included, are averaged as floats.
void halfcamera(tcameraanim &previous, const tcameraanim &current, bool copy)
{
    // The key goes through float arrays by memcpy, so its seven words are averaged by one loop
    // whatever their declared types. A key with more than seven words would need larger arrays
    // here and a larger count.
    float a[7], b[7];
    memcpy(a, &previous, sizeof(a));
    memcpy(b, &current, sizeof(b));
    halfstep(a, b, 7, copy);
    memcpy(&previous, a, sizeof(a));
}

void red(const char *text) { zu_winbox_printcolorconsol(text, zu_bitmap_pixelconvert24to16(255, 0, 0)); }

// Inserts n camera keys at position; nothing when position is outside
// 0 .. count.
void insertcamerakeys(zu_tscn3d *scene, int position, int n, const tcameraanim *keys)
{
    // A position equal to the count is allowed and appends: with 10 keys, 0 to 10 are accepted and
    // 11 inserts nothing. Callers rely on the test of n to pass an empty track without checking it
    // first.
    if (n <= 0 || keys == nullptr || position < 0 || position > scene->nbcameraanim) return;
    // The keys may be the scene's own, which the insertion moves.
    auto *copy = static_cast<tcameraanim *>(zu_mem_alloc(n * (int)sizeof(tcameraanim)));
    memcpy(copy, keys, (size_t)n * sizeof(tcameraanim));
    // The array may move as it grows, so the keys are written through the returned address and not
    // through one taken earlier.
    tcameraanim *at = zu_array_insertp32(scene->nbcameraanim, scene->cameraanim, position, n);
    memcpy(at, copy, (size_t)n * sizeof(tcameraanim));
    zu_mem_dealloc(copy);
}

// Deletes n camera keys from position; nothing unless the range lies inside
// the keys.
void deletecamerakeys(zu_tscn3d *scene, int position, int n)
{
    // The sum is made in 64 bits so that a huge n cannot wrap round and pass as a small range.
    if (position < 0 || n <= 0 || (int64_t)position + n > scene->nbcameraanim) return;
    // The scene stores a 32-bit address while the array helper works on a native pointer, hence
    // the local pointer, written back afterwards because the helper may change it.
    void *block = scene->cameraanim.get();
    zu_array_deleteblockdebug(&scene->nbcameraanim, &block, (int)sizeof(tcameraanim), position, n, __FILE__,
                              __LINE__);
    scene->cameraanim.address = zu_addr32(block);
}

// Turns a frame into a 16.16 counter value for a track's speed: frame 10 at speed 8192 gives
// 655360 / 8192 = 80. The arithmetic is unsigned, so only frames 0 to 65535 survive the shift
// whole.
int countof(int frame, int speed)
{
    // A track of speed 0 would divide by zero; it is given count 0 instead.
    if (speed == 0) return 0;
    return (int)(((uint32_t)frame << 16) / (uint32_t)speed);
}

} // namespace

// Copy and merge -----------------------------------------------------------------------

zu_tscn3d *zu_scn3d_copy(zu_tscn3d *scene)
{
    if (scene == nullptr) return nullptr;
    // The record is first assigned whole, which shares every array with the source. Each address
    // must then be replaced by a copy or zeroed below, so a new pointer field in the scene needs
    // its own line here.
    zu_tscn3d *c = zu_scn3d_new();
    *c = *scene;
    c->parentclass = 0;
    c->deleteparentclass = 0;
    c->field.address = 0;
    if (scene->field) zu_p32set(c->field, zu_field_copy(scene->field.get()));
    // Copies the material cells only; their bitmap addresses still name the source's pictures
    // until the loop replaces them.
    copycells(c->nbmaterial, c->material, scene->nbmaterial, scene->material, (int)sizeof(zu_tmaterial3d));
    for (int i = 0; i < c->nbmaterial; i++) {
        zu_tmaterial3d &m = c->material[i];
        m.parentclass = 0;
        m.deleteparentclass = 0;
        // Renderer handles belong to the source: uninstalling the copy must
        // not release its textures. Install makes the copy's own.
        m.handle3dindex = 0;
        m.handle3d.address = 0;
        m.bitmap.address = 0;
        if (scene->material[i].bitmap) zu_p32set(m.bitmap, zu_bitmap_copy(scene->material[i].bitmap.get()));
    }
    copycells(c->nbobj3d, c->obj3d, scene->nbobj3d, scene->obj3d, (int)sizeof(zu_tobj3d));
    for (int i = 0; i < c->nbobj3d; i++) {
        owncopies(c->obj3d[i]);
        // Runs once the object owns its arrays, and is given the new scene, so that what it sets
        // up belongs to the copy and not to the source.
        zu_obj3d_makepointer(&c->obj3d[i], c);
    }
    copycells(c->nbroot, c->root, scene->nbroot, scene->root, (int)sizeof(int32_t));
    copycells(c->nbcameraanim, c->cameraanim, scene->nbcameraanim, scene->cameraanim, (int)sizeof(tcameraanim));
    c->geom.address = 0;
    // The geometry buffers are the source's too.
    c->staticgeom.address = 0;
    c->dynamicgeom.address = 0;
    return c;
}

// Appends the other scene's roots, objects and camera keys to this one. Everything taken is a
// copy, so the other scene stays usable and must still be freed by its owner. Objects are
// renumbered by a fixed shift, materials by picture name.
int zu_scn3d_mergescn3d(zu_tscn3d *scene, zu_tscn3d *new_tscn3d)
{
    zu_tscn3d *other = new_tscn3d;
    // A scene merged into itself would read the arrays it is growing.
    if (scene == nullptr || other == nullptr || scene == other) return 0;
    // The shift for every object index that comes from the other scene: with 5 objects already
    // here, its object 2 becomes object 7. It has to be read before the object array grows.
    int base = scene->nbobj3d;
    if (other->nbroot > 0) {
        int at = scene->nbroot;
        int32_t *r = zu_array_insertp32(scene->nbroot, scene->root, at, other->nbroot);
        for (int i = 0; i < other->nbroot; i++)
            r[i] = other->root[i] + base;
    }
    bool materials = other->nbmaterial > 0;
    if (materials && other->nbobj3d > 0)
        // Scene materials named like one of the other's take its picture.
        for (int i = 0; i < scene->nbmaterial; i++) {
            zu_tmaterial3d &m = scene->material[i];
            const char *name = picturename(m);
            for (int k = 0; k < other->nbmaterial; k++) {
                if (!samename(picturename(other->material[k]), name)) continue;
                // Copied before the old picture is freed. The name compared in this loop belongs
                // to that old picture, so the loop must end right after the replacement, which the
                // break ensures.
                zu_tbitmap *copy = zu_bitmap_copy(other->material[k].bitmap.get());
                zu_bitmap_free(m.bitmap.get());
                zu_p32set(m.bitmap, copy);
                break;
            }
        }
    for (int i = 0; i < other->nbobj3d; i++) {
        int at = scene->nbobj3d;
        // The new cell takes the other object's record bit by bit, and owncopies must follow at
        // once: until then both scenes hold the same arrays.
        zu_tobj3d *o = zu_array_insertp32(scene->nbobj3d, scene->obj3d, at);
        *o = other->obj3d[i];
        owncopies(*o);
        zu_obj3d_makepointer(o, scene);
        if (!materials) continue;
        for (int f = 0; f < o->nbface; f++) {
            // Insertion below may not move faces, only materials.
            for (int s = 0; s < o->face[f].nbchannel && s < ZU_OBJ3D_NBCHANNEL; s++) {
                // The slot holds an index into the other scene's table; a number outside that
                // table is left as it is.
                int x = o->face[f].material[s];
                if (x < 0 || x >= other->nbmaterial) continue;
                const zu_tmaterial3d &theirs = other->material[x];
                // The search is made anew for each slot, so a picture inserted for one face is
                // found by name for the next and is added only once.
                int found = findmaterial(scene, picturename(theirs));
                if (found < 0 && theirs.bitmap) {
                    // A local copy, because the compression getter takes a writable pointer and
                    // the other scene's material is read as const here.
                    zu_tmaterial3d probe = theirs;
                    found = zu_scn3d_insertmaterial3d(scene, zu_bitmap_copy(theirs.bitmap.get()),
                                                      zu_material3d_getcompression(&probe));
                }
                if (found >= 0) o->face[f].material[s] = found;
            }
        }
        // Called again because the first call ran before the material slots were renumbered and
        // before the table could grow.
        zu_obj3d_makepointer(o, scene);
    }
    if (other->nbcameraanim > 0 && other->cameraanim)
        insertcamerakeys(scene, scene->nbcameraanim, other->nbcameraanim, other->cameraanim.get());
    // Only the appended objects are shifted; those below base already hold right indices. A parent
    // of -1 means none and must stay -1, or the object would hang from an unrelated one.
    for (int i = base; i < scene->nbobj3d; i++) {
        zu_tobj3d &o = scene->obj3d[i];
        if (o.parent != -1) o.parent += base;
        for (int k = 0; k < o.nbchild; k++)
            o.child[k] += base;
    }
    for (int i = 0; i < scene->nbobj3d; i++)
        zu_scn3d_releaseowner(scene->obj3d[i].parentclass, scene->obj3d[i].deleteparentclass);
    zu_scn3d_updatenbmaxanim(scene);
    return 0;
}

// Takes over the bitmap: it is either stored in a material or freed, so the caller must pass one
// it owns. Returns the material's index; 0 is also the answer when the scene or the picture is
// null.
int zu_scn3d_insertmaterial3d(zu_tscn3d *scene, zu_tbitmap *ptr_tbitmap, int destructivecrunch)
{
    zu_tbitmap *picture = ptr_tbitmap;
    if (scene == nullptr) {
        zu_bitmap_free(picture);
        return 0;
    }
    if (picture == nullptr) return 0;
    releasematerials(scene);
    int found = findmaterial(scene, picture->name);
    // A material with a picture of the same name is reused in place, so its index, and every face
    // slot that names it, stays valid.
    if (found >= 0) {
        zu_tmaterial3d *m = &scene->material[found];
        // The same picture inserted again is kept, not freed under itself.
        if (m->bitmap.get() != picture) zu_bitmap_free(m->bitmap.get());
        // Cleared so that zu_material3d_setbitmap does not meet the address of a picture that was
        // just freed.
        m->bitmap.address = 0;
        zu_material3d_setcompression(m, destructivecrunch);
        zu_material3d_setbitmap(m, picture);
        return found;
    }
    int at = scene->nbmaterial;
    zu_tmaterial3d *m = zu_array_insertp32(scene->nbmaterial, scene->material, at);
    // The new cell is zeroed before the setters run, so they start from null addresses and not
    // from leftover bytes.
    memset(m, 0, sizeof(*m));
    zu_material3d_setcompression(m, destructivecrunch);
    zu_material3d_setbitmap(m, picture);
    return at;
}

// Consistency pass -----------------------------------------------------------------------

namespace {

void settlenormals(zu_tobj3d *o)
{
    if (o->flags & ZU_OBJ3D_NORMALMASK) {
        // There must be one normal for each point, and one such set for each morph frame: 100
        // points and 3 frames need 100 normals and 300 morph normals. Any mismatch rebuilds them
        // all. The product is 64-bit so that it cannot overflow.
        if (o->nbnormal <= 0 || o->nbnormal != o->nbpoint || (int64_t)o->nbnormal * o->nbmorph != o->nbmorphnormal)
            zu_obj3d_makenormpts(o);
    } else {
        // Normals exist exactly when a flag asks for them: none are built
        // here, and morph normals left without normals go too.
        zu_obj3d_deletenormpts(o);
        zu_array_freep32(o->nbmorphnormal, o->morphnormal);
    }
}

// A face's blended flag, channel count and material slots made sound. Only
// what changes is written: faces are mostly sound already, and a face left
// unwritten is not written back to memory.
void settleface(tobj3dface &face, int materials)
{
    // The first channel's mode alone decides whether the whole face counts as blended.
    int mode = face.rendermode[0];
    // Modes past the table are drawn blended, so they are flagged so.
    int blended = mode < ZU_RENDER_NBMODE ? zu_render_flag[mode] & zu_obj3dface_flagblended : 2;
    // The old blended bit is dropped before the new one is set, so a face whose mode is no longer
    // blended loses the flag, which the collision tests read when they run without a mask.
    int32_t flags = (face.flags & ~zu_obj3dface_flagblended) | blended;
    if (face.flags != flags) face.flags = flags;
    if (face.nbchannel == 0) face.nbchannel = 1;
    if (face.nbchannel > ZU_OBJ3D_NBCHANNEL) face.nbchannel = ZU_OBJ3D_NBCHANNEL;
    // All slots are settled, including those past nbchannel, so raising the channel count later
    // meets no stray index.
    for (int s = 0; s < ZU_OBJ3D_NBCHANNEL; s++) {
        // With 4 materials, 9 becomes 3 and -2 becomes 0. The second test also catches an empty
        // table, where the upper limit itself is -1.
        int32_t m = face.material[s] >= materials ? materials - 1 : face.material[s];
        if (m < 0) m = 0;
        if (face.material[s] != m) face.material[s] = m;
    }
}

} // namespace

zu_tscn3d *zu_scn3d_check(zu_tscn3d *scene) { return zu_scn3d_checkparts(scene, ZU_SCN3D_CHECKALL); }

// The parts mask selects the steps on objects and faces. The material check, the removal of
// octrees from animated objects and the frame count are done whatever the mask. quiet is optional
// and ends as 1 only if every object passed its octree test and debug mode is off.
zu_tscn3d *zu_scn3d_checkparts(zu_tscn3d *scene, int parts, int *quiet)
{
    if (quiet != nullptr) *quiet = 1;
    if (scene == nullptr) return nullptr;
    for (int i = 0; (parts & ZU_SCN3D_CHECKOBJECTS) && i < scene->nbobj3d;) {
        zu_tobj3d &o = scene->obj3d[i];
        if (o.nbface > 0 && o.nbpoint > 0) {
            i++;
            continue;
        }
        int before = scene->nbobj3d;
        // The index stays put after a deletion, so the object that moves into the slot is examined
        // too.
        zu_scn3d_deleteobj3d(scene, i);
        if (scene->nbobj3d >= before) i++; // a deletion refused must not loop
    }
    for (int i = 0; i < scene->nbmaterial; i++)
        zu_material3d_check(&scene->material[i]);
    // Comes before the faces are settled, so that clamped slots have a material to name. The count
    // is read only afterwards, to include this one.
    if (scene->nbmaterial <= 0) zu_scn3d_insertmaterial3d(scene, nullpicture(), 1);
    int materials = scene->nbmaterial;
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d *o = &scene->obj3d[i];
        for (int f = 0; (parts & ZU_SCN3D_CHECKFACES) && f < o->nbface; f++)
            settleface(o->face[f], materials);
        if (parts & ZU_SCN3D_CHECKNORMALS) settlenormals(o);
        if ((parts & ZU_SCN3D_CHECKSPHERES) || ((parts & ZU_SCN3D_CHECKMORPHSPHERES) && o->nbmorph > 0))
            zu_obj3d_makesphere(o);
        // An animated object keeps no octree; with no nodes, the collision tests on the stored
        // scene go through all of its faces instead.
        if (o->nbquatern > 0 || o->nbmorph > 0) zu_octree_deleteall(&o->octree);
        if (parts & ZU_SCN3D_CHECKPOINTERS) zu_obj3d_makepointer(o, scene);
        if (parts & ZU_SCN3D_CHECKSORTFACES) {
            zu_scn3d_releaseowner(o->parentclass, o->deleteparentclass);
            zu_obj3d_sortface(o);
        }
        // Once one object answers 0 the rest are no longer asked, and the result stays 0.
        if (quiet != nullptr && *quiet) *quiet = zu_scn3d_isobj3doctreequiet(o);
    }
    // The debug check of every build may assert.
    if (quiet != nullptr && zu_sys_getdebugmode() != 0) *quiet = 0;
    zu_scn3d_updatenbmaxanim(scene);
    return scene;
}

// Animation frames -----------------------------------------------------------------------

zu_tscn3d *zu_scn3d_updatenbmaxanim(zu_tscn3d *scene)
{
    if (scene == nullptr) return nullptr;
    // The longest track of any kind wins: 30 rotation keys, 12 morph frames and 45 camera keys
    // give 45. The value is stored, not computed on demand, so code that changes a track has to
    // call this again before the count is read.
    int frames = 0;
    for (int i = 0; i < scene->nbobj3d; i++) {
        const zu_tobj3d &o = scene->obj3d[i];
        if (o.nbquatern > frames) frames = o.nbquatern;
        if (o.nbmorph > frames) frames = o.nbmorph;
    }
    if (scene->nbcameraanim > 0 && scene->nbcameraanim > frames) frames = scene->nbcameraanim;
    scene->nbmaxanim = frames;
    return scene;
}

int zu_scn3d_getnbmaxanim(zu_tscn3d *scene) { return scene == nullptr ? 0 : scene->nbmaxanim; }

// Objects are paired by name, not by index. It returns 0 in every case, so the console messages
// are the only report of what went wrong.
int zu_scn3d_insertanim(zu_tscn3d *scene, int numframe, zu_tscn3d *new_tscn3d)
{
    zu_tscn3d *anim = new_tscn3d;
    if (scene == nullptr || anim == nullptr) return 0;
    int frames = zu_scn3d_getnbmaxanim(anim);
    if (frames == 0) {
        red("zu_scn3d_insertanim() error, no animation found!");
        return 0;
    }
    // A camera track is optional, but when there is one it must span the whole animation; this is
    // tested before anything is changed, so a refused call leaves the scene as it was.
    if (anim->nbcameraanim > 0 && anim->nbcameraanim != frames) {
        red("zu_scn3d_insertanim() error, camera animation differ nbmaxanim!");
        return 0;
    }
    int matched = 0;
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d *p = &scene->obj3d[i];
        int matches = 0;
        for (int k = 0; k < anim->nbobj3d; k++) {
            zu_tobj3d *m = &anim->obj3d[k];
            if (zu_str_cmpcase(p->name, m->name) != 0) continue;
            matches++;
            // The tree goes as soon as an object receives an animation, in keeping with the rule
            // of the consistency pass.
            zu_octree_deleteall(&p->octree);
            if (zu_obj3d_getnbquaternanim(m) == 0 && zu_obj3d_getnbmorphanim(m) == 0)
                red("zu_scn3d_insertanim() error, object have no animation!");
            zu_obj3d_insertanim(p, numframe, m);
        }
        if (matches == 0) {
            red("zu_scn3d_insertanim() warning, animation object not found:");
            red(p->name);
        } else if (matches > 1) {
            red("zu_scn3d_insertanim() warning, multiple object animation found:");
            red(p->name);
        }
        // Counts objects, not pairings: an object met twice in the animation still adds one, so
        // the total can be compared with the object count.
        if (matches > 0) matched++;
    }
    if (matched != scene->nbobj3d) red("zu_scn3d_insertanim() warning, object animation missing.");
    insertcamerakeys(scene, numframe, anim->nbcameraanim, anim->cameraanim.get());
    zu_scn3d_updatenbmaxanim(scene);
    return 0;
}

int zu_scn3d_deleteanim(zu_tscn3d *scene, int numframe, int nbframe)
{
    if (scene == nullptr || numframe < 0 || nbframe < 1) return 0;
    for (int i = 0; i < scene->nbobj3d; i++)
        zu_obj3d_deleteanim(&scene->obj3d[i], numframe, nbframe);
    deletecamerakeys(scene, numframe, nbframe);
    zu_scn3d_updatenbmaxanim(scene);
    return 0;
}

// Halves the number of frames by merging keys in pairs. Returns 1 when keys were merged, and 0 for
// a null scene or one of at most two frames.
int zu_scn3d_optimizeanim(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    // With half the keys, half the speed keeps the playing time: count 80 meant frame 10 at speed
    // 8192 and means frame 5 at 4096.
    scene->cameraspeed = (int32_t)((uint32_t)scene->cameraspeed >> 1);
    scene->quaternspeed = (int32_t)((uint32_t)scene->quaternspeed >> 1);
    scene->morphspeed = (int32_t)((uint32_t)scene->morphspeed >> 1);
    uint32_t frames = (uint32_t)scene->nbmaxanim;
    if (frames <= 2) return 0;
    scene->nbmaxanim = (int32_t)(frames >> 1);
    // Pass i merges key i into key i - 1 and then deletes key i, so the next pair slides into
    // place. Six camera keys end as the means of 0 and 1, 2 and 3, 4 and 5. The limit comes from
    // the local frame count, because each deletion updates the scene's own.
    for (uint32_t u = 1; u <= frames / 2; u++) {
        int i = (int)u;
        int k = scene->nbcameraanim;
        // The count is the current one, already shortened by earlier passes: a track of 4 keys has
        // 3 left in pass 2, so its second key becomes a copy of the last key and not a mean.
        if (i < k) halfcamera(scene->cameraanim[i - 1], scene->cameraanim[i], (k & 1) && i == k - 1);
        for (int n = 0; n < scene->nbobj3d; n++) {
            zu_tobj3d &o = scene->obj3d[n];
            int q = o.nbquatern;
            // Unlike the camera, object tracks skip the merge in pass 1: key 0 keeps its pose and
            // key 1 is simply deleted.
            if (i < q && i != 1) halfstep(o.quatern[i - 1].cell, o.quatern[i].cell, 7, (q & 1) && i == q - 1);
            int m = o.nbmorph;
            if (m <= 0 || i >= m || i == 1 || o.nbpoint <= 0) continue;
            bool copy = (m & 1) && i == m - 1;
            int64_t p = o.nbpoint;
            // Morph frames lie end to end, so frame i is complete only if the array holds (i + 1)
            // * p cells: frame 2 of a 100-point object needs 300. A shorter array is left unmerged
            // and not read past its end.
            if ((int64_t)(i + 1) * p <= o.nbmorphpoint)
                halfstep(o.morphpoint.get() + 3 * (i - 1) * p, o.morphpoint.get() + 3 * i * p, (int)(3 * p), copy);
            if (o.nbmorphnormal > 0 && o.nbnormal > 0) {
                int64_t nn = o.nbnormal;
                if ((int64_t)(i + 1) * nn <= o.nbmorphnormal)
                    halfstep(o.morphnormal.get() + 3 * (i - 1) * nn, o.morphnormal.get() + 3 * i * nn, (int)(3 * nn),
                             copy);
            }
        }
        // Has to follow the merging of all tracks, since it removes frame i from the camera and
        // the objects together.
        zu_scn3d_deleteanim(scene, i, 1);
    }
    return 1;
}

int zu_scn3d_freeanim(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    for (int i = 0; i < scene->nbobj3d; i++)
        zu_obj3d_freeanim(&scene->obj3d[i]);
    zu_array_freep32(scene->nbcameraanim, scene->cameraanim);
    zu_scn3d_updatenbmaxanim(scene);
    return 0;
}

// Camera keys ------------------------------------------------------------------------------

int zu_scn3d_getnbcameraanim(zu_tscn3d *scene) { return scene == nullptr ? 0 : scene->nbcameraanim; }

int zu_scn3d_insertcameraanimarray(zu_tscn3d *scene, int numframe, int nb_teng3dquatern,
                                   zu_teng3dquatern *ptr_teng3dquatern)
{
    if (scene == nullptr || nb_teng3dquatern <= 0 || ptr_teng3dquatern == nullptr) return 0;
    // The cast below is sound in size only while both key types have equal length; a change to
    // either one stops the build here.
    static_assert(sizeof(zu_teng3dquatern) == sizeof(tcameraanim), "keys are copied as camera keys");
    insertcamerakeys(scene, numframe, nb_teng3dquatern, reinterpret_cast<const tcameraanim *>(ptr_teng3dquatern));
    zu_scn3d_updatenbmaxanim(scene);
    return 0;
}

int zu_scn3d_insertcameraanim(zu_tscn3d *scene, int numframe, zu_tscn3d *new_tscn3d)
{
    if (scene == nullptr || new_tscn3d == nullptr || numframe < 0 || numframe > scene->nbcameraanim) return 0;
    // Both arguments may be the same scene: insertcamerakeys copies the keys aside before the
    // array moves.
    insertcamerakeys(scene, numframe, new_tscn3d->nbcameraanim, new_tscn3d->cameraanim.get());
    zu_scn3d_updatenbmaxanim(scene);
    return 0;
}

int zu_scn3d_insertcameraanimangle(zu_tscn3d *scene, int numframe, float posx, float posy, float posz, int angx,
                                   int angy, int angz)
{
    if (scene == nullptr || numframe < 0 || numframe > scene->nbcameraanim) return 0;
    // Whole-number angles are stored as floats, and the getter turns them back with zu_ftoi; the
    // spare word is set to 0.
    tcameraanim key = {{posx, posy, posz}, {(float)angx, (float)angy, (float)angz}, 0};
    insertcamerakeys(scene, numframe, 1, &key);
    return 0;
}

int zu_scn3d_getcameraanimangle(zu_tscn3d *scene, int numframe, float *posx, float *posy, float *posz, int *angx,
                                int *angy, int *angz)
{
    // A frame outside the track, or a null scene, yields zeros and not untouched outputs. Each
    // output may be null if the caller does not want it.
    tcameraanim key = {};
    if (scene != nullptr && numframe >= 0 && numframe < scene->nbcameraanim) key = scene->cameraanim[numframe];
    if (posx != nullptr) *posx = key.pos[0];
    if (posy != nullptr) *posy = key.pos[1];
    if (posz != nullptr) *posz = key.pos[2];
    if (angx != nullptr) *angx = zu_ftoi(key.angle[0]);
    if (angy != nullptr) *angy = zu_ftoi(key.angle[1]);
    if (angz != nullptr) *angz = zu_ftoi(key.angle[2]);
    return 0;
}

int zu_scn3d_deletecameraanim(zu_tscn3d *scene, int numframe, int nbframe)
{
    // Key 0 cannot be removed through this call, whereas zu_scn3d_deleteanim accepts frame 0.
    if (scene == nullptr || numframe <= 0 || nbframe <= 0) return 0;
    deletecamerakeys(scene, numframe, nbframe);
    zu_scn3d_updatenbmaxanim(scene);
    return 0;
}

int zu_scn3d_freecameraanim(zu_tscn3d *scene)
{
    if (scene != nullptr) zu_array_freep32(scene->nbcameraanim, scene->cameraanim);
    return 0;
}

// The three setters write the same scene counter, so the last call wins and places all tracks.
// With camera speed 8192 and rotation speed 4096, camera frame 10 sets count 80, which is rotation
// frame 5.
int zu_scn3d_setcameracount(zu_tscn3d *scene, int numframe)
{
    if (scene != nullptr) scene->count = countof(numframe, scene->cameraspeed);
    return 0;
}

int zu_scn3d_setquaterncount(zu_tscn3d *scene, int numframe)
{
    if (scene != nullptr) scene->count = countof(numframe, scene->quaternspeed);
    return 0;
}

int zu_scn3d_setmorphcount(zu_tscn3d *scene, int numframe)
{
    if (scene != nullptr) scene->count = countof(numframe, scene->morphspeed);
    return 0;
}
