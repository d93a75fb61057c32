// Velkoran Zu skinned models: the split of an authored scene by name
// prefixes, level generation and the weld lists.
#include "zu_skin.h"

#include "zu_array.h"
#include "zu_eng3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <cstring>

namespace {

// Both axes matter: the index is the level, and each prefix is exactly six lower-case characters.
// The comparing, overwriting and stripping code below counts on that length of 6.
const char *const lodprefix[3] = {"lvod0_", "lvod1_", "lvod2_"};
const char *const weldprefix[3] = {"weld0_", "weld1_", "weld2_"};
const char *const morphprefix[3] = {"mrph0_", "mrph1_", "mrph2_"};

// Only the name is folded to lower case, so "LVOD0_arm" matches while the tables must stay lower
// case. A name shorter than six characters fails at its terminator, before anything past it is
// read.
bool hasprefix(const char *name, const char *prefix)
{
    for (int i = 0; i < 6; i++) {
        int a = (unsigned char)name[i], b = (unsigned char)prefix[i];
        if (a >= 'A' && a <= 'Z') a += 'a' - 'A';
        if (a != b) return false;
    }
    return true;
}

// The kind of a level's prefix the name begins with: 1 body, 2 seam,
// 3 morph; 0 none.
int prefixkind(const char *name, int level)
{
    if (hasprefix(name, lodprefix[level])) return 1;
    if (hasprefix(name, weldprefix[level])) return 2;
    if (hasprefix(name, morphprefix[level])) return 3;
    return 0;
}

// Keeps the objects with one of the level's prefixes; null when none is left.
zu_tscn3d *keeplevel(zu_tscn3d *scene, int level)
{
    // The deletions work on a copy, because the caller splits the same source scene once per
    // level. A copy that is returned belongs to the caller.
    zu_tscn3d *copy = zu_scn3d_copy(scene);
    // Runs from the last object down, so a deletion does not shift the objects still to be tested.
    for (int i = copy->nbobj3d - 1; i >= 0; i--)
        if (prefixkind(copy->obj3d[i].name, level) == 0) zu_scn3d_deleteobj3d(copy, i);
    if (copy->nbobj3d > 0) return copy;
    zu_scn3d_free(copy);
    return nullptr;
}

// Hands the scene to the skin's slot for this level, then brings its materials and the world up to
// date with it. The slot is overwritten without freeing, so it must be empty beforehand.
void store(zu_tworld3d *world, zu_tskin *skin, int level, zu_tscn3d *scene)
{
    zu_p32set(skin->scn3d[level], scene);
    zu_scn3d_purgematerial3d(scene);
    zu_world3d_updatescn3d(world, scene);
}

int facecount(zu_tscn3d *scene)
{
    int n = 0;
    for (int i = 0; i < scene->nbobj3d; i++)
        n += scene->obj3d[i].nbface;
    return n;
}

// Welds the scene ever coarser until it has at most `most` faces, the
// welding size growing by 1.0 a step. A step that removes nothing while
// the size is at its top ends the loop: nothing coarser can come.
void coarsen(zu_tscn3d *scene, int most)
{
    // The welding size is engine-wide state, not a parameter: the caller sets the starting size
    // and restores the old one afterwards. Starting at 1.0, the passes weld at 1, 2, 3 and so on,
    // each working on the result of the one before.
    for (;;) {
        zu_scn3d_weld(scene);
        int n = facecount(scene);
        if (n <= most) return;
        float size = ptr_teng3d.weldingsize;
        // Written as a negation so that a size that is not a number ends the loop too, instead of
        // welding for ever.
        if (!(size < 256.0f)) return;
        zu_eng3d_setweldingsize(size + 1.0f);
    }
}

// Turns level 0 names into those of another level, keeping the kind: "weld0_arm" at level 2
// becomes "weld2_arm". Old and new prefixes are equally long, so six bytes are overwritten in
// place and the rest of the name with its terminator stays.
void renamelevel(zu_tscn3d *scene, int level)
{
    for (int i = 0; i < scene->nbobj3d; i++) {
        char *name = scene->obj3d[i].name;
        int kind = prefixkind(name, 0);
        if (kind == 0) continue;
        const char *prefix = kind == 1 ? lodprefix[level] : kind == 2 ? weldprefix[level] : morphprefix[level];
        memcpy(name, prefix, 6);
    }
}

} // namespace

// The result is 0 on every path, so it tells a caller nothing about success. Past the first check
// the scene is used up: it is either stored as it is or freed after being split into copies.
int zu_skin_setscn3d(zu_tworld3d *world, zu_tskin *skin, zu_tscn3d *scene)
{
    // A skin that already has a level 0 is left as it is. When this check refuses, the scene is
    // neither stored nor freed.
    if (world == nullptr || skin == nullptr || scene == nullptr || skin->scn3d[0]) return 0;
    bool prefixed = false;
    // Only level 0 prefixes count here. A scene without one is stored whole as level 0, even if it
    // carries names such as "lvod1_arm".
    for (int i = 0; i < scene->nbobj3d && !prefixed; i++)
        prefixed = prefixkind(scene->obj3d[i].name, 0) != 0;
    if (!prefixed) {
        store(world, skin, 0, scene);
        zu_scn3d_freeanim(scene);
        return 0;
    }
    zu_tscn3d *levels[3];
    for (int level = 0; level < ZU_SKIN_NBLOD; level++)
        levels[level] = keeplevel(scene, level);
    // Levels must follow one another without a gap, since zu_skin_freelod moves the higher slots
    // down by one and takes slot 1 as the heir of slot 0. With no level 1, level 2 is therefore
    // given up.
    if (levels[1] == nullptr && levels[2] != nullptr) {
        zu_scn3d_free(levels[2]);
        levels[2] = nullptr;
    }
    zu_scn3d_free(scene);
    for (int level = 0; level < ZU_SKIN_NBLOD; level++)
        if (levels[level] != nullptr) store(world, skin, level, levels[level]);
    // A second loop, because zu_skin_makeweld looks the scene up through the skin and so needs the
    // level stored first.
    for (int level = 0; level < ZU_SKIN_NBLOD; level++) {
        zu_tscn3d *s = skin->scn3d[level].get();
        if (s == nullptr) continue;
        for (int i = 0; i < s->nbobj3d; i++) {
            char *name = s->obj3d[i].name;
            // The seam prefix is what marks an object for welding, so this test has to come before
            // the next line strips it.
            if (hasprefix(name, weldprefix[level])) zu_skin_makeweld(skin, level, i, 0);
            // Moves the rest of the name with its terminator over the prefix: "lvod0_arm" has 9
            // characters, so 4 bytes move and "arm" is left. The ranges overlap, hence memmove.
            if (prefixkind(name, level) != 0) memmove(name, name + 6, strlen(name) - 6 + 1);
        }
        // Comes after the welds, because zu_skin_makeweld poses the scene at frame 0 to measure
        // distances.
        zu_scn3d_freeanim(s);
    }
    return 0;
}

// Builds levels 1 and 2 from a scene that has only level 0, merges all three into one scene under
// their prefixes and lets zu_skin_setscn3d split them again. The scene is taken over: without a
// skin or a world it is freed here.
int zu_skin_generatelod(zu_tskin *skin, zu_tworld3d *world, zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    if (skin == nullptr || world == nullptr) {
        zu_scn3d_free(scene);
        return 0;
    }
    int faces = 0;
    bool complete = true;
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d &o = scene->obj3d[i];
        // One object named for level 1 or 2 means that the levels were authored, so none are
        // generated.
        if (prefixkind(o.name, 1) != 0 || prefixkind(o.name, 2) != 0) {
            complete = false;
            break;
        }
        if (prefixkind(o.name, 0) == 0) {
            // Object names hold 63 characters; the prefix goes in front.
            char name[ZU_OBJ3D_NAMESIZE];
            memcpy(name, "lvod0_", 6);
            // The new name is built in a separate buffer because source and target overlap. With
            // names of 63 characters, the first 57 of the old name survive behind the prefix.
            memcpy(name + 6, o.name, ZU_OBJ3D_NAMESIZE - 6);
            name[ZU_OBJ3D_NAMESIZE - 1] = 0;
            memcpy(o.name, name, ZU_OBJ3D_NAMESIZE);
        }
        faces += o.nbface;
    }
    if (complete) {
        // Both copies are taken before either is welded or merged, so each starts from the full
        // detail.
        zu_tscn3d *copies[2] = {zu_scn3d_copy(scene), zu_scn3d_copy(scene)};
        renamelevel(copies[0], 1);
        renamelevel(copies[1], 2);
        // Restored before zu_skin_setscn3d runs, since zu_skin_makeweld derives its distance limit
        // from the same engine-wide size.
        float saved = ptr_teng3d.weldingsize;
        zu_eng3d_setweldingsize(1.0f);
        // A scene of 1000 faces aims at 500 for level 1 and 250 for level 2. The size is not reset
        // in between, so level 2 begins at the size where level 1 stopped.
        coarsen(copies[0], faces >> 1);
        coarsen(copies[1], faces >> 2);
        for (zu_tscn3d *copy : copies) {
            zu_scn3d_mergescn3d(scene, copy);
            zu_scn3d_free(copy);
        }
        zu_eng3d_setweldingsize(saved);
    }
    return zu_skin_setscn3d(world, skin, scene);
}

int zu_skin_freelod(zu_tworld3d *world, zu_tskin *skin, int level)
{
    if (world == nullptr || skin == nullptr || !skin->scn3d[0] || !zu_skin_haslevel(skin, level)) return 0;
    // Without a level 1 nothing can move up into slot 0, so the skin gives up its scenes as a
    // whole.
    if (level == 0 && !skin->scn3d[1]) return zu_skin_freescn3d(world, skin);
    bool shared = (skin->flags & ZU_SKIN_SHAREDANIM) != 0;
    // Keys levels 1 and 2 borrow from level 0 while installed are dropped
    // first, so that no freed key stays reachable from another level.
    if (!shared) zu_skin_droplodkeys(skin);
    // Level 0 holds the animation keys, so before it goes they are handed to the objects of the
    // same name in level 1. Keys without a namesake there stay with the old scene.
    if (level == 0) {
        zu_tscn3d *top = skin->scn3d[0].get(), *next = skin->scn3d[1].get();
        for (int i = 0; i < top->nbobj3d; i++) {
            zu_tobj3d &from = top->obj3d[i];
            zu_tobj3d *to = zu_scn3d_getnamedobj3d(next, from.name);
            if (to == nullptr) continue;
            // The target's own keys are freed before they are overwritten, but not in a sharing
            // skin, which does not own them.
            if (!shared) zu_array_freep32(to->nbquatern, to->quatern);
            to->nbquatern = from.nbquatern;
            to->quatern = from.quatern;
            // Cleared so that the keys have one owner: freeing the old scene below must not free
            // what level 1 now uses.
            from.nbquatern = 0;
            from.quatern.address = 0;
        }
        // The moves changed the keys of both scenes, so the animation count is worked out again
        // for both.
        zu_scn3d_updatenbmaxanim(top);
        zu_scn3d_updatenbmaxanim(next);
    }
    // A sharing skin's keys belong to the skin it plays from.
    if (shared) zu_skin_dropkeys(skin->scn3d[level].get());
    // Weld entries name objects by their index in this level's scene, so the list goes together
    // with the scene and before the slots move.
    zu_skin_freeweldlist(skin, level);
    zu_world3d_freescn3d(world, skin->scn3d[level].get());
    // Moves ownership down by plain copies. Freeing level 0 of three puts old level 1 into slot 0
    // and old level 2 into slot 1.
    for (int l = level; l + 1 < ZU_SKIN_NBLOD; l++) {
        skin->scn3d[l] = skin->scn3d[l + 1];
        skin->nbweld[l] = skin->nbweld[l + 1];
        skin->weld[l] = skin->weld[l + 1];
    }
    // After the shift the last slot still repeats the one below it. Clearing it keeps two slots
    // from owning the same scene and weld list.
    skin->scn3d[ZU_SKIN_NBLOD - 1].address = 0;
    skin->nbweld[ZU_SKIN_NBLOD - 1] = 0;
    skin->weld[ZU_SKIN_NBLOD - 1].address = 0;
    return 0;
}

// Links the seam object numobj3d to every other object of the level that has a vertex near one of
// its own. Each such object gets one weld entry, with the object as source and the seam as target.
int zu_skin_makeweld(zu_tskin *skin, int level, int numobj3d, int depth)
{
    (void)depth;
    if (!zu_skin_haslevel(skin, level)) return 0;
    zu_tscn3d *s = skin->scn3d[level].get();
    if (numobj3d < 0 || numobj3d >= s->nbobj3d) return 0;
    // Rest pose: frame 0 in the scene's own space.
    s->count = 0;
    // A zero camera and identity matrices leave the transformed points in one common space, so
    // they can be compared across objects. The values are not put back; placing the skin sets them
    // anew.
    s->camera[0] = s->camera[1] = s->camera[2] = 0.0f;
    zu_eng3d_matrixsetidentity(&s->matrix1);
    zu_eng3d_matrixsetidentity(&s->matrix2);
    zu_scn3d_transform3d(s);
    float size = ptr_teng3d.weldingsize;
    // The square of the diagonal of a cube with the welding size as its edge, compared with
    // squared distances to spare a root. At size 1.0 the limit is 3.0, a distance of about 1.73.
    float threshold = 3.0f * size * size;
    const zu_tobj3d &seam = s->obj3d[numobj3d];
    const float *b = seam.camerapoints.get();
    for (int j = 0; j < s->nbobj3d; j++) {
        const zu_tobj3d &o = s->obj3d[j];
        if (j == numobj3d || o.nbpoint <= 0 || seam.nbpoint <= 0 || b == nullptr || !o.camerapoints) continue;
        bool linked = false;
        // Two seams that touch would otherwise be linked twice. If the run for seam 2 made an
        // entry from 5 to 2, the run for seam 5 finds it and skips object 2.
        for (int w = 0; w < skin->nbweld[level] && !linked; w++)
            linked = skin->weld[level][w].srcobj3d == numobj3d && skin->weld[level][w].dstobj3d == j;
        if (linked) continue;
        const float *a = o.camerapoints.get();
        zu_txarray *links = nullptr;
        for (int k = 0; k < o.nbpoint; k++)
            for (int l = 0; l < seam.nbpoint; l++) {
                float dx = a[3 * k] - b[3 * l], dy = a[3 * k + 1] - b[3 * l + 1], dz = a[3 * k + 2] - b[3 * l + 2];
                if (dx * dx + dy * dy + dz * dz > threshold) continue;
                // The entry and its link array are made at the first near pair, so an object out
                // of reach leaves no empty weld behind.
                if (links == nullptr) {
                    links = zu_xarray_newarray((int)sizeof(tskinvertexlink));
                    tskinweld *e = zu_array_insertp32(skin->nbweld[level], skin->weld[level], 0);
                    e->srcobj3d = j;
                    e->dstobj3d = numobj3d;
                    zu_p32set(e->vertexlink, links);
                }
                auto *cell = static_cast<tskinvertexlink *>(zu_xarray_insertcellend(links));
                cell->src = k;
                cell->dst = l;
            }
    }
    return 0;
}

// Removes the entries in which the object is the seam. Entries in which it is the source belong to
// another seam and stay.
int zu_skin_deleteweld(zu_tskin *skin, int level, int numobj3d)
{
    if (!zu_skin_haslevel(skin, level)) return 0;
    if (numobj3d < 0 || numobj3d >= skin->scn3d[level]->nbobj3d) return 0;
    for (int i = skin->nbweld[level] - 1; i >= 0; i--) {
        tskinweld &w = skin->weld[level][i];
        if (w.dstobj3d != numobj3d) continue;
        // The entry holds just the address of its link array, so the array is freed before the
        // entry disappears.
        if (w.vertexlink) zu_xarray_free(w.vertexlink.get());
        zu_array_deletep32(skin->nbweld[level], skin->weld[level], i);
    }
    return 0;
}

int zu_skin_getnbweld(zu_tskin *skin, int level)
{
    if (skin == nullptr || level < 0 || level >= ZU_SKIN_NBLOD) return 0;
    return skin->nbweld[level];
}

int zu_skin_weldgetsrcobj3d(zu_tskin *skin, int level, int numweld)
{
    tskinweld *w = zu_skin_getweld(skin, level, numweld);
    // 0 is also a valid object number, so a caller has to check the weld number against
    // zu_skin_getnbweld first.
    return w ? w->srcobj3d : 0;
}

int zu_skin_weldgetdstobj3d(zu_tskin *skin, int level, int numweld)
{
    tskinweld *w = zu_skin_getweld(skin, level, numweld);
    return w ? w->dstobj3d : 0;
}

int zu_skin_weldgetnbvertexlink(zu_tskin *skin, int level, int numweld)
{
    tskinweld *w = zu_skin_getweld(skin, level, numweld);
    return w && w->vertexlink ? zu_xarray_getnbcell(w->vertexlink.get()) : 0;
}

// Shared lookup for the two link getters: null for a missing weld, a weld without links or a link
// number out of range. The cell returned still belongs to the weld's array.
static tskinvertexlink *getlink(zu_tskin *skin, int level, int numweld, int numlink)
{
    tskinweld *w = zu_skin_getweld(skin, level, numweld);
    if (w == nullptr || !w->vertexlink) return nullptr;
    if (numlink < 0 || numlink >= zu_xarray_getnbcell(w->vertexlink.get())) return nullptr;
    return static_cast<tskinvertexlink *>(zu_xarray_getcell(w->vertexlink.get(), numlink, 0));
}

int zu_skin_weldgetsrcvertexlink(zu_tskin *skin, int level, int numweld, int numlink)
{
    tskinvertexlink *l = getlink(skin, level, numweld, numlink);
    return l ? l->src : 0;
}

int zu_skin_weldgetdstvertexlink(zu_tskin *skin, int level, int numweld, int numlink)
{
    tskinvertexlink *l = getlink(skin, level, numweld, numlink);
    return l ? l->dst : 0;
}
