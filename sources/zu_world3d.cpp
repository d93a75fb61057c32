// Velkoran Zu worlds: the record, its shared material list, user data,
// installation for display, hardware geometry and the empty world.
#include "zu_world3d.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_geom.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_render.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_str.h"
#include "zu_xarray.h"

#include <algorithm>
#include <cstring>

namespace {

// Calls and clears a record's release callback.
void release(uint32_t &parentclass, uint32_t &deleteparentclass)
{
    // The callback runs only when both the object and the callback are set. Both are zeroed in
    // every case, so a second release of the same pair does nothing.
    if (parentclass != 0 && deleteparentclass != 0) zu_ptr<void(void *)>(deleteparentclass)(zu_ptr<void>(parentclass));
    parentclass = 0;
    deleteparentclass = 0;
}

const char *bitmapname(const zu_tmaterial3d *m)
{
    const zu_tbitmap *b = m->bitmap.get();
    return b == nullptr ? nullptr : b->name;
}

// The first shared entry whose bitmap has that name; -1 for none.
int findname(zu_tworld3d *world, const char *name)
{
    // A null name matches nothing, so callers can pass a bitmap's name or a script's argument
    // unchecked.
    if (name == nullptr) return -1;
    for (int i = 0; i < world->nbmaterial3d; i++) {
        const char *n = bitmapname(&world->material3d[i]);
        // Entries without a bitmap are skipped, and case is ignored: "Wall" finds "WALL".
        if (n != nullptr && zu_str_cmpcase(n, name) == 0) return i;
    }
    return -1;
}

// Grows the shared list by one cell at its end and returns that cell, or null when the array can't
// grow. Cell pointers taken before the call may be stale afterwards, because the block can move.
zu_tmaterial3d *appendmaterial(zu_tworld3d *world)
{
    void *block = world->material3d.get();
    if (zu_array_insertblockdebug(&world->nbmaterial3d, &block, (int)sizeof(zu_tmaterial3d), world->nbmaterial3d, 1,
                                  __FILE__, __LINE__) == nullptr)
        return nullptr;
    // The array call works on a native pointer, so the block's possibly new address has to be
    // written back to the 32-bit field before the list is indexed again.
    world->material3d.address = zu_addr32(block);
    return &world->material3d[world->nbmaterial3d - 1];
}

// The world's bitmap takes the other's picture; the other's record goes.
void takepicture(zu_tbitmap *into, zu_tbitmap *from)
{
    // After this the second record is gone, so callers must point everything that used it at the
    // first one.
    zu_bitmap_merge(into, from);
    zu_mem_dealloc(from);
}

zu_tscn3d *skinscene(zu_txarray *list, int i)
{
    // Cells hold 32-bit addresses of scenes, not the scenes themselves.
    auto *cell = static_cast<zu_taddr *>(zu_xarray_getcell(list, i, 0));
    return cell == nullptr ? nullptr : zu_ptr<zu_tscn3d>(*cell);
}

void dropskinscene(zu_tworld3d *world, zu_tscn3d *scene)
{
    zu_txarray *list = world->installedskin.get();
    // Walking down keeps the indices still to be visited right after a deletion. Only addresses
    // are compared; the scene itself is not read.
    for (int i = zu_xarray_getnbcell(list) - 1; i >= 0; i--)
        if (skinscene(list, i) == scene) zu_xarray_deletecell(list, i);
}

// Renderer handles of a scene's materials from the shared entry holding the
// same bitmap.
void sharehandles(zu_tworld3d *world, zu_tscn3d *scene)
{
    // A null scene simply ends the loop, so sectors and list cells without one need no check by
    // the caller.
    for (int i = 0; scene != nullptr && i < scene->nbmaterial; i++) {
        zu_tmaterial3d &m = scene->material[i];
        for (int j = 0; j < world->nbmaterial3d; j++) {
            zu_tmaterial3d &w = world->material3d[j];
            // The match is by record address, not by name. It works because updatescn3d and
            // sharescn3d have pointed the scene's materials at the world's own bitmap records. A
            // material that matches no entry keeps the handles it had.
            if (w.bitmap.address != m.bitmap.address) continue;
            m.handle3dindex = w.handle3dindex;
            m.handle3d = w.handle3d;
            break;
        }
    }
}

// Scene flags of the world's scenes while installed: their materials are
// the world's, and the world's geometry flags carry over.
int sceneflags(const zu_tworld3d *world)
{
    // World bits are translated one by one: a world with flags 0x9 (installed, no static geometry)
    // gives WORLDMATERIAL and NOSTATICGEOM, and the installed bit is not passed on.
    int flag = ZU_SCN3D_WORLDMATERIAL;
    if (world->flags & ZU_WORLD3D_NOSTATICGEOM) flag |= ZU_SCN3D_NOSTATICGEOM;
    if (world->flags & ZU_WORLD3D_NODYNAMICGEOM) flag |= ZU_SCN3D_NODYNAMICGEOM;
    return flag;
}

} // namespace

void *zu_world3d_getparentclass(zu_tworld3d *world)
{
    return world == nullptr ? nullptr : zu_ptr<void>(world->parentclass);
}

// Only stores the pair; a callback set earlier is not called here. zu_world3d_free calls the
// stored one through release.
void zu_world3d_setparentclass(zu_tworld3d *world, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (world == nullptr) return;
    world->parentclass = zu_addr32(parentclass);
    world->deleteparentclass = zu_addr32((void *)deleteparentclass);
}

zu_tworld3d *zu_world3d_new(const char *name)
{
    // The cleared record is already a valid empty world: zero counts, null lists and no flags, so
    // both kinds of geometry start allowed.
    auto *w = static_cast<zu_tworld3d *>(zu_mem_clearalloc((int)sizeof(zu_tworld3d)));
    if (w != nullptr) zu_str_copy(w->name, name == nullptr ? "" : name);
    return w;
}

// Sectors go before the shared materials, because freeing a scene compares its bitmaps with the
// material list to decide which of them belong to the world.
void zu_world3d_free(zu_tworld3d *world)
{
    if (world == nullptr) return;
    for (int i = 0; i < world->nbsector; i++) {
        zu_tworld3dsector &s = world->sector[i];
        // The index goes before the scene, since its items are the scene's object records.
        zu_octree_deleteall(&s.octree);
        zu_world3d_freescn3d(world, s.scene.get());
        s.scene.address = 0;
        zu_array_freep32(s.nbportal, s.portal);
        if (s.occluder) zu_xarray_free(s.occluder.get());
        s.occluder.address = 0;
    }
    zu_array_freep32(world->nbsector, world->sector);
    for (int i = 0; i < world->nbmaterial3d; i++) {
        zu_tmaterial3d &m = world->material3d[i];
        // The scenes freed above had their pointers to these bitmaps cleared first, so each shared
        // bitmap is still alive here.
        zu_bitmap_free(m.bitmap.get());
        m.bitmap.address = 0;
        release(m.parentclass, m.deleteparentclass);
    }
    void *block = world->material3d.get();
    zu_array_freedebug(&world->nbmaterial3d, &block, __FILE__, __LINE__);
    zu_world3d_freeuserdata(world);
    // A world freed while installed leaves its skin scenes alone, but not
    // the list of them.
    if (world->installedskin) zu_xarray_free(world->installedskin.get());
    // The world's own callback comes after its contents are freed and just before the record goes,
    // as the pair is stored in the record.
    release(world->parentclass, world->deleteparentclass);
    zu_mem_dealloc(world);
}

// Detaches the bitmaps the scene must not free, then frees the scene with whatever is left to it.
void zu_world3d_freescn3d(zu_tworld3d *world, zu_tscn3d *scene)
{
    if (world == nullptr || scene == nullptr) return;
    // A freed skin scene must never be reached through the list again.
    if (world->installedskin) dropskinscene(world, scene);
    // The world frees the pictures it shares; one the scene took after it
    // was installed (a saving check's default picture, say) is the scene's.
    for (int i = 0; i < zu_scn3d_getnbmaterial3d(scene); i++) {
        zu_tmaterial3d *m = zu_scn3d_getindexedmaterial3d(scene, i);
        zu_tbitmap *b = m->bitmap.get();
        bool held = false;
        for (int j = 0; j < world->nbmaterial3d && !held; j++)
            held = world->material3d[j].bitmap.get() == b;
        // A picture of the scene's own that several materials use must be freed once. With
        // materials on A, C, C and A held by the world, A is cleared by the first loop, the first
        // C stays, and the second C is cleared here because material 1 still holds it.
        for (int k = 0; k < i && !held; k++)
            held = zu_scn3d_getindexedmaterial3d(scene, k)->bitmap.get() == b;
        if (held) m->bitmap.address = 0;
    }
    zu_scn3d_free(scene);
}

zu_tworld3d *zu_world3d_createemptyworld3d(void)
{
    zu_tworld3d *world = zu_world3d_new("Emptyworld");
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_setname(scene, "sector_null");
    // The object's index is what cubefaces needs to add its faces to it.
    int object = zu_scn3d_insertobj3d(scene, "sector_null", 0, 0, 0);
    zu_world3d_cubefaces(scene, object, 32767.0f);
    zu_scn3d_purgematerial3d(scene);
    zu_scn3d_check(scene);
    zu_scn3d_sortobj3d(scene);
    // The world owns the scene from here, so it is not freed in this function.
    zu_world3d_insertsector(world, scene);
    return world;
}

// Builds the cube one quad at a time through the renderer's vertex calls and turns each quad into
// a face of the object. It changes the renderer's current shader and does not put the old one
// back.
void zu_world3d_cubefaces(zu_tscn3d *scene, int object, float r)
{
    zu_render_shader(0, 0, 0, 0, 0, 0, 2);
    // The box primitive's corners: every face turned outwards.
    const float quads[6][4][3] = {
        {{r, r, r}, {-r, r, r}, {-r, -r, r}, {r, -r, r}}, {{r, r, -r}, {r, -r, -r}, {-r, -r, -r}, {-r, r, -r}},
        {{r, r, r}, {r, r, -r}, {-r, r, -r}, {-r, r, r}}, {{r, -r, r}, {-r, -r, r}, {-r, -r, -r}, {r, -r, -r}},
        {{r, r, r}, {r, -r, r}, {r, -r, -r}, {r, r, -r}}, {{-r, r, r}, {-r, r, -r}, {-r, -r, -r}, {-r, -r, r}},
    };
    int material[4] = {0, 0, 0, 0}, zero[4] = {0, 0, 0, 0}, mode[4] = {2, 0, 0, 0};
    // Corner order decides which way a face looks. In the first quad the corners run
    // counterclockwise seen from +z, so by the right-hand rule its normal points to +z, away from
    // the centre; the other five follow the same rule.
    for (const auto &q : quads) {
        zu_render_begin(1);
        for (const auto &p : q) {
            zu_render_vertex(p[0], p[1], p[2], 0.0f, 0.0f, 0.0f);
            zu_render_mapchannel(0.0f, 0.0f);
        }
        zu_render_abort();
        // The call takes no coordinates: the corners come from the quad just given to the
        // renderer, so no other vertex calls may come between.
        zu_scn3d_insertobj3dface(scene, object, 1, 3, 1, material, zero, zero, zero, zero, mode, 0);
    }
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, object);
    // The six quads bring 24 corners for only 8 positions, which is what there is to weld.
    zu_obj3d_weld(o);
    zu_obj3d_facemap(o, -1);
    zu_obj3d_hide(o);
}

// Afterwards each scene material with a bitmap uses a record in the shared list, unless the list
// could not grow. Materials without a bitmap are passed over.
void zu_world3d_updatescn3d(zu_tworld3d *world, zu_tscn3d *scene)
{
    if (world == nullptr || scene == nullptr) return;
    for (int i = 0; i < scene->nbmaterial; i++) {
        zu_tmaterial3d &m = scene->material[i];
        zu_tbitmap *mine = m.bitmap.get();
        if (mine == nullptr) continue;
        int j = findname(world, mine->name);
        if (j < 0) {
            // A new name adds an entry that points at the scene's own bitmap record; the picture
            // is not copied, and from now on it counts as the world's.
            zu_tmaterial3d *cell = appendmaterial(world);
            if (cell == nullptr) continue;
            *cell = m;
            // The script object is the scene material's; the entry starts
            // without one, or both would release it.
            cell->parentclass = 0;
            cell->deleteparentclass = 0;
            continue;
        }
        // Say materials 0 and 2 use record B and the world holds A under that name. At 0, material
        // 2 is moved to A, B is merged into A and freed, and material 0 is moved too. At 2 both
        // pointers are A, and the merge is skipped; otherwise A would be merged into itself and
        // freed.
        zu_tbitmap *shared = world->material3d[j].bitmap.get();
        if (shared != mine) {
            // Later materials of the scene on the same record follow it.
            for (int k = i + 1; k < scene->nbmaterial; k++)
                if (scene->material[k].bitmap.get() == mine) zu_p32set(scene->material[k].bitmap, shared);
            takepicture(shared, mine);
            zu_p32set(m.bitmap, shared);
        }
        // Both pairs are released and zeroed before the copy, so the scene's material and the
        // entry can't end up holding the same script object.
        release(m.parentclass, m.deleteparentclass);
        release(world->material3d[j].parentclass, world->material3d[j].deleteparentclass);
        world->material3d[j] = m;
    }
}

// The opposite choice to updatescn3d: on a shared name the world's picture wins and the scene's is
// freed. Names the world doesn't hold are left alone and not added to the list.
void zu_world3d_sharescn3d(zu_tworld3d *world, zu_tscn3d *scene)
{
    if (world == nullptr || scene == nullptr) return;
    for (int i = 0; i < scene->nbmaterial; i++) {
        zu_tbitmap *mine = scene->material[i].bitmap.get();
        if (mine == nullptr) continue;
        int j = findname(world, mine->name);
        zu_tbitmap *shared = j < 0 ? nullptr : world->material3d[j].bitmap.get();
        if (shared == nullptr || shared == mine) continue;
        // Every material on the old record is moved, this one included, before the record is
        // freed; one left behind would point at freed memory.
        for (int k = i; k < scene->nbmaterial; k++)
            if (scene->material[k].bitmap.get() == mine) zu_p32set(scene->material[k].bitmap, shared);
        zu_bitmap_free(mine);
    }
}

int zu_world3d_insertmaterial3d(zu_tworld3d *world, zu_tmaterial3d *material)
{
    // The material is left with the caller when 0 is returned from here or from a failed append.
    // Since 0 is also the first entry's index, the result alone doesn't tell the cases apart.
    if (world == nullptr || material == nullptr || !material->bitmap) return 0;
    release(material->parentclass, material->deleteparentclass);
    int at = -1;
    for (int i = 0; i < world->nbmaterial3d && at < 0; i++) {
        zu_tmaterial3d &m = world->material3d[i];
        release(m.parentclass, m.deleteparentclass);
        const char *name = bitmapname(&m);
        if (name != nullptr && zu_str_cmpcase(name, bitmapname(material)) == 0) at = i;
    }
    if (at >= 0) {
        // Sector and skin scenes point at the entry's bitmap record: it
        // takes the new picture and stays where it is.
        zu_tbitmap *shared = world->material3d[at].bitmap.get();
        zu_tbitmap *mine = material->bitmap.get();
        if (shared != mine) takepicture(shared, mine);
        // The whole record is copied over the entry below, so it must already carry the shared
        // bitmap's address.
        zu_p32set(material->bitmap, shared);
    } else {
        if (appendmaterial(world) == nullptr) return 0;
        at = world->nbmaterial3d - 1;
    }
    world->material3d[at] = *material;
    // Only the record is freed; its bitmap lives on in the entry.
    zu_mem_dealloc(material);
    return at;
}

// Sorts by bitmap name without regard to case; entries without a bitmap count as "" and come
// first. Entries change places, so indices and entry pointers taken earlier no longer hold, while
// bitmap records stay put and scenes pointing at them are unaffected.
void zu_world3d_sortmaterial3d(zu_tworld3d *world)
{
    if (world == nullptr || world->nbmaterial3d < 2) return;
    zu_tmaterial3d *m = world->material3d.get();
    std::stable_sort(m, m + world->nbmaterial3d, [](const zu_tmaterial3d &a, const zu_tmaterial3d &b) {
        const char *x = bitmapname(&a), *y = bitmapname(&b);
        return zu_str_cmpcase(x == nullptr ? "" : x, y == nullptr ? "" : y) < 0;
    });
}

int zu_world3d_getnbmaterial3d(zu_tworld3d *world) { return world == nullptr ? 0 : world->nbmaterial3d; }

// The pointer is good until the list grows or is sorted.
zu_tmaterial3d *zu_world3d_getindexedmaterial3d(zu_tworld3d *world, int index)
{
    if (world == nullptr || index < 0 || index >= world->nbmaterial3d) return nullptr;
    return &world->material3d[index];
}

zu_tmaterial3d *zu_world3d_getnamedmaterial3d(zu_tworld3d *world, const char *name)
{
    if (world == nullptr) return nullptr;
    int i = findname(world, name);
    return i < 0 ? nullptr : &world->material3d[i];
}

// Compares addresses, not contents: a pointer kept across a sort gives the index of whichever
// entry now sits there.
int zu_world3d_getmaterial3dindex(zu_tworld3d *world, zu_tmaterial3d *material)
{
    if (world == nullptr || material == nullptr) return 0;
    for (int i = 0; i < world->nbmaterial3d; i++)
        if (&world->material3d[i] == material) return i;
    return 0;
}

void zu_world3d_installmaterial3d(zu_tworld3d *world)
{
    if (world == nullptr) return;
    // Sorting comes first because loading works on the entries where they stand. Sharing comes
    // last because it copies the handles the entries hold at that moment.
    zu_world3d_sortmaterial3d(world);
    if (world->nbmaterial3d > 0) zu_material3d_render3dloadmaterial(world->nbmaterial3d, world->material3d.get());
    for (int i = 0; i < world->nbsector; i++)
        sharehandles(world, world->sector[i].scene.get());
    zu_txarray *list = world->installedskin.get();
    for (int i = 0; i < zu_xarray_getnbcell(list); i++)
        sharehandles(world, skinscene(list, i));
    world->flags |= ZU_WORLD3D_MATERIALINSTALLED;
}

// The handle copies in the scenes' materials are not touched here; the next material install
// writes them again.
void zu_world3d_uninstallmaterial3d(zu_tworld3d *world)
{
    if (world == nullptr) return;
    world->flags &= ~ZU_WORLD3D_MATERIALINSTALLED;
    if (world->nbmaterial3d > 0) zu_material3d_render3dunloadmaterial(world->nbmaterial3d, world->material3d.get());
}

int zu_world3d_ismaterial3dinstalled(zu_tworld3d *world)
{
    return world != nullptr && (world->flags & ZU_WORLD3D_MATERIALINSTALLED) ? 1 : 0;
}

void zu_world3d_install(zu_tworld3d *world)
{
    if (world == nullptr) return;
    // A list that already exists is kept, so installing again does not forget the skins.
    if (!world->installedskin) zu_p32set(world->installedskin, zu_xarray_newarray((int)sizeof(zu_taddr)));
    int flag = sceneflags(world);
    for (int i = 0; i < world->nbsector; i++) {
        zu_tscn3d *scene = world->sector[i].scene.get();
        // The flags are set before the scene is installed, so that the install already knows the
        // materials are the world's. This replaces all of a sector scene's flags, whereas a skin
        // scene's are added to.
        zu_scn3d_setflag(scene, flag);
        zu_scn3d_install(scene);
    }
    world->flags |= ZU_WORLD3D_INSTALLED;
}

void zu_world3d_uninstall(zu_tworld3d *world)
{
    if (world == nullptr) return;
    world->flags &= ~ZU_WORLD3D_INSTALLED;
    for (int i = 0; i < world->nbsector; i++) {
        zu_tscn3d *scene = world->sector[i].scene.get();
        // The flags are cleared only after the uninstall, which still has to see that the
        // materials belong to the world.
        zu_scn3d_uninstall(scene);
        zu_scn3d_setflag(scene, 0);
    }
    // Skin scenes are not uninstalled here, only forgotten. With the list null, installskinscn3d
    // does nothing until the world is installed again.
    if (world->installedskin) zu_xarray_free(world->installedskin.get());
    world->installedskin.address = 0;
}

int zu_world3d_isinstalled(zu_tworld3d *world)
{
    return world != nullptr && (world->flags & ZU_WORLD3D_INSTALLED) ? 1 : 0;
}

void zu_world3d_installskinscn3d(zu_tworld3d *world, zu_tscn3d *scene)
{
    // The list exists only between install and uninstall, so a skin can join only a world that is
    // installed.
    if (world == nullptr || scene == nullptr || !world->installedskin) return;
    zu_txarray *list = world->installedskin.get();
    // Installed twice, a scene is still listed once.
    dropskinscene(world, scene);
    auto *cell = static_cast<zu_taddr *>(zu_xarray_insertcellfirst(list));
    if (cell != nullptr) *cell = zu_addr32(scene);
    // Its bitmaps and renderer handles are the world's: uninstalling it
    // must never unload them. The flags its owner gave it stay (a level's
    // skins carry their own placement and geometry flags).
    zu_scn3d_setflag(scene, zu_scn3d_getflag(scene) | sceneflags(world));
    zu_scn3d_install(scene);
}

// Works without the list too, so a skin can still be uninstalled after its world. All the scene's
// flags are cleared, including those its owner gave it.
void zu_world3d_uninstallskinscn3d(zu_tworld3d *world, zu_tscn3d *scene)
{
    if (world == nullptr || scene == nullptr) return;
    zu_scn3d_uninstall(scene);
    zu_scn3d_setflag(scene, 0);
    // Left listed, a later material install would reach a skin already gone.
    if (world->installedskin) dropskinscene(world, scene);
}

void zu_world3d_installskin(zu_tworld3d *world, zu_tskin *skin, int lod)
{
    if (world == nullptr || skin == nullptr) return;
    zu_world3d_installskinscn3d(world, zu_skin_getscn3d(skin, lod));
}

// The level of detail must be the one given at install, or a different scene is uninstalled and
// the first stays listed.
void zu_world3d_uninstallskin(zu_tworld3d *world, zu_tskin *skin, int lod)
{
    if (world == nullptr || skin == nullptr) return;
    zu_world3d_uninstallskinscn3d(world, zu_skin_getscn3d(skin, lod));
}

// The stored bit means "off", so the answer is its inverse, and a new world says 1.
int zu_world3d_getflagstaticgeom(zu_tworld3d *world)
{
    return world != nullptr && !(world->flags & ZU_WORLD3D_NOSTATICGEOM) ? 1 : 0;
}

// Changes the world's bit only. Scenes pick it up through sceneflags when they are next installed.
void zu_world3d_setflagstaticgeom(zu_tworld3d *world, int on)
{
    if (world == nullptr) return;
    if (on != 0)
        world->flags &= ~ZU_WORLD3D_NOSTATICGEOM;
    else
        world->flags |= ZU_WORLD3D_NOSTATICGEOM;
}

int zu_world3d_getflagdynamicgeom(zu_tworld3d *world)
{
    return world != nullptr && !(world->flags & ZU_WORLD3D_NODYNAMICGEOM) ? 1 : 0;
}

// As with the static flag, scenes already installed keep their flags until their next install.
void zu_world3d_setflagdynamicgeom(zu_tworld3d *world, int on)
{
    if (world == nullptr) return;
    if (on != 0)
        world->flags &= ~ZU_WORLD3D_NODYNAMICGEOM;
    else
        world->flags |= ZU_WORLD3D_NODYNAMICGEOM;
}

int zu_world3d_getflagnosubsector(zu_tworld3d *world)
{
    return world != nullptr && (world->flags & ZU_WORLD3D_NOSUBSECTOR) ? 1 : 0;
}

void zu_world3d_setflagnosubsector(zu_tworld3d *world, int value)
{
    if (world == nullptr) return;
    // Only exactly 1 sets the flag; 2 or -1 clears it, unlike the geometry setters, where any
    // nonzero value means on.
    if (value == 1)
        world->flags |= ZU_WORLD3D_NOSUBSECTOR;
    else
        world->flags &= ~ZU_WORLD3D_NOSUBSECTOR;
}

void zu_world3d_generategeom(zu_tworld3d *world, int mode)
{
    if (world == nullptr) return;
    for (int i = 0; i < world->nbsector; i++) {
        zu_tscn3d *scene = world->sector[i].scene.get();
        if (scene == nullptr) continue;
        if (scene->geom) zu_geom_free(scene->geom.get());
        // Cleared before the check and the rebuild, so neither can reach the geometry just freed.
        scene->geom.address = 0;
        zu_scn3d_checkgeom(scene);
        zu_scn3d_setgeom(scene, zu_geom_new(scene, mode));
    }
}

void zu_world3d_setuserptr(zu_tworld3d *world, void *pointer)
{
    // Only the address is kept. Unlike the user data, what it points to is not freed with the
    // world.
    if (world != nullptr) world->userptr = zu_addr32(pointer);
}

void *zu_world3d_getuserptr(zu_tworld3d *world) { return world == nullptr ? nullptr : zu_ptr<void>(world->userptr); }

// Hands out the world's own block, not a copy; it is good until the data is set again or freed.
// For a null world the out-arguments are left as they were.
void zu_world3d_getuserdata(zu_tworld3d *world, int *size, void **data)
{
    if (world == nullptr) return;
    if (size != nullptr) *size = world->userdatasize;
    if (data != nullptr) *data = world->userdata.get();
}

void zu_world3d_setuserdata(zu_tworld3d *world, int size, void *data)
{
    if (world == nullptr) return;
    // The old block is freed before the new one is stored, so the caller must not pass the block
    // the world already holds.
    zu_world3d_freeuserdata(world);
    // The size is 0 without data: a null pointer with size 16 stores 0. A block with a negative
    // size is still taken and later freed, but counts as empty.
    world->userdatasize = data == nullptr || size < 0 ? 0 : size;
    zu_p32set(world->userdata, static_cast<uint8_t *>(data));
}

void zu_world3d_freeuserdata(zu_tworld3d *world)
{
    if (world == nullptr) return;
    if (world->userdata) zu_mem_dealloc(world->userdata.get());
    // Pointer and size are cleared together, so a second call finds nothing to free.
    world->userdata.address = 0;
    world->userdatasize = 0;
}

// Points into the record itself, so it lasts only as long as the world.
char *zu_world3d_getname(zu_tworld3d *world) { return world == nullptr ? nullptr : world->name; }

void zu_world3d_setname(zu_tworld3d *world, const char *name)
{
    if (world != nullptr) zu_str_copy(world->name, name == nullptr ? "" : name);
}
