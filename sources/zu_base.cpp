// Velkoran Zu levels: the record, its life, check, world, program bytes,
// locks, light list and status.
#include "zu_base.h"

#include "zu_actor.h"
#include "zu_array.h"
#include "zu_field.h"
#include "zu_light.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_obj3d.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_winbox.h"
#include "zu_xarray.h"
#include "zu_world3d.h"

#include <cstdio>

#include <cstring>

// Keeps the record of a level: it creates it with an empty world, guards its edits, owns what
// hangs from it and tears it down. Changes to content first pass assertedit, which reports a base
// that is installed, while the lock and quit flags may change during play. Lights lie by value in
// one array, so inserting or deleting one ends the use of light pointers and script objects
// obtained before. zu_base_check repairs models and actors against the world, and
// zu_base_insertworld3d swaps that world while keeping the skins. main_tbase is the installed
// level, and freeing that level clears it.
zu_tbase *main_tbase = nullptr;

namespace {

// Callers test for null first, since the flags are read at once. It returns nothing, so a caller
// cannot branch on the outcome: where the assertion comes back, the edit goes on.
void assertedit(const zu_tbase *base)
{
    if ((base->flags & ZU_BASE_FLAGINSTALLED) != 0) zu_sys_assert(ZU_BASE_INSTALLEDERROR, __FILE__, __LINE__);
}

// The deleter runs only if both addresses are set; an object without one is merely forgotten. The
// references let both be zeroed in the owner's record, so a second call does nothing.
void release(zu_taddr &parentclass, zu_taddr &deleteparentclass)
{
    if (parentclass != 0 && deleteparentclass != 0) zu_ptr<void(void *)>(deleteparentclass)(zu_ptr<void>(parentclass));
    parentclass = 0;
    deleteparentclass = 0;
}

// Before the light array moves, no script object may keep a cell address.
void releaselights(zu_tbase *base)
{
    // Each light is released, not just the one being edited, because a change of the array's size
    // can move them all.
    for (int i = 0; i < base->nblight; i++)
        zu_light_releaseparentclass(&base->light[i]);
}

// Takes a mask and not a bit number, and leaves the other flags alone: with flags 0b0101,
// switching off 0b0100 gives 0b0001.
void setflag(zu_tbase *base, int32_t bit, bool on)
{
    if (base == nullptr) return;
    if (on)
        base->flags |= bit;
    else
        base->flags &= ~bit;
}

} // namespace

// Record ----------------------------------------------------------------------------------------

zu_tbase *zu_base_new(void)
{
    // Zeroed memory is a valid start: counts of 0 make the list loops run no times, and null
    // addresses mark what is not owned yet.
    auto *b = static_cast<zu_tbase *>(zu_mem_clearalloc((int)sizeof(zu_tbase)));
    if (b == nullptr) return nullptr;
    // A base has a world from the start, because zu_base_check and zu_base_printstatus pass it on
    // without testing it.
    zu_p32set(b->world, zu_world3d_createemptyworld3d());
    return b;
}

void zu_base_free(zu_tbase *base)
{
    if (base == nullptr) return;
    // Freeing a playing level is reported once; it is uninstalled first, so
    // that the renderer, the script classes and main_tbase let go of it
    // and the list frees below find an edit-state base.
    if ((base->flags & ZU_BASE_FLAGINSTALLED) != 0) {
        assertedit(base);
        // Gone now, not after the frame: nothing may be left to carry out.
        base->flags &= ~ZU_BASE_FLAGMANAGING;
        zu_base_uninstall(base);
    }
    if (base->wxz) zu_mem_dealloc(base->wxz.get());
    base->wxz.address = 0;
    base->wxzsize = 0;
    zu_base_freeeventbox(base);
    zu_base_freepathfind(base);
    zu_base_freepath(base);
    zu_base_freebitmap(base);
    zu_base_freeshadow(base);
    zu_base_freebundle(base);
    zu_base_freelight(base);
    zu_base_freeactor(base);
    zu_base_freeactorgrid(base);
    // Models go after the actors that point to them and before the world, whose pictures their
    // skin scenes share.
    zu_base_freemodel(base);
    zu_field_free(base->field.get());
    base->field.address = 0;
    zu_world3d_free(base->world.get());
    base->world.address = 0;
    // The script object's deleter runs while the record is still allocated; the memory goes last.
    release(base->parentclass, base->deleteparentclass);
    if (main_tbase == base) main_tbase = nullptr;
    zu_mem_dealloc(base);
}

char *zu_base_getname(zu_tbase *base) { return base == nullptr ? nullptr : base->name; }

void zu_base_setname(zu_tbase *base, const char *name)
{
    if (base == nullptr || name == nullptr) return;
    assertedit(base);
    zu_str_copy(base->name, name);
}

zu_tfield *zu_base_getfield(zu_tbase *base) { return base == nullptr ? nullptr : base->field.get(); }

void zu_base_setfield(zu_tbase *base, zu_tfield *field)
{
    if (base == nullptr) return;
    assertedit(base);
    // Setting the field already held must stop here, or the lines below would free it and then
    // store its dead address. A different field becomes the base's own, and null just removes the
    // old one.
    if (field == base->field.get()) return;
    zu_field_free(base->field.get());
    base->field.address = 0;
    if (field != nullptr) zu_p32set(base->field, field);
}

void *zu_base_getparentclass(zu_tbase *base) { return base == nullptr ? nullptr : zu_ptr(base->parentclass); }

// The former pair is overwritten without its deleter being called. The deleter stored here is run
// by zu_base_free, if both addresses are set by then.
void zu_base_setparentclass(zu_tbase *base, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (base == nullptr) return;
    base->parentclass = zu_addr32(parentclass);
    base->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
}

zu_tworld3d *zu_base_getworld3d(zu_tbase *base) { return base == nullptr ? nullptr : base->world.get(); }

// Either output may be null when the caller does not want it. The bytes stay the property of the
// base, so the pointer is good only until the program is replaced or the base freed.
void zu_base_getwxz(zu_tbase *base, int *size, uint8_t **bytes)
{
    if (size != nullptr) *size = base == nullptr ? 0 : base->wxzsize;
    if (bytes != nullptr) *bytes = base == nullptr ? nullptr : base->wxz.get();
}

void zu_base_setwxz(zu_tbase *base, int size, uint8_t *bytes)
{
    if (base == nullptr) return;
    assertedit(base);
    // The base owns its program: the block it held goes.
    if (base->wxz && base->wxz.get() != bytes) zu_mem_dealloc(base->wxz.get());
    base->wxz.address = 0;
    if (bytes != nullptr) zu_p32set(base->wxz, bytes);
    // Size and block stay consistent: null bytes with size 64 store 0, a negative size stores 0,
    // and a block with size 64 stores 64. Passing the block already held keeps it and only updates
    // its size.
    base->wxzsize = bytes == nullptr || size < 0 ? 0 : size;
}

zu_tbase *zu_base_getinstalledbase(void) { return main_tbase; }

void zu_base_setflagquit(zu_tbase *base, int value)
{
    if (base == nullptr) return;
    base->quitvalue = value;
    base->flags |= ZU_BASE_FLAGQUIT;
}

// A lock is one bit and not a counter, so two locks are undone by a single unlock. The display
// lock is a separate bit, and a null base reads as unlocked.
void zu_base_lock(zu_tbase *base) { setflag(base, ZU_BASE_FLAGLOCK, true); }
void zu_base_unlock(zu_tbase *base) { setflag(base, ZU_BASE_FLAGLOCK, false); }
int zu_base_getlock(zu_tbase *base) { return base != nullptr && (base->flags & ZU_BASE_FLAGLOCK) != 0 ? 1 : 0; }
void zu_base_lockdisplay(zu_tbase *base) { setflag(base, ZU_BASE_FLAGLOCKDISPLAY, true); }
void zu_base_unlockdisplay(zu_tbase *base) { setflag(base, ZU_BASE_FLAGLOCKDISPLAY, false); }
int zu_base_getlockdisplay(zu_tbase *base)
{
    return base != nullptr && (base->flags & ZU_BASE_FLAGLOCKDISPLAY) != 0 ? 1 : 0;
}

// Light list --------------------------------------------------------------------------------

void zu_base_insertlight(zu_tbase *base, const char *name)
{
    if (base == nullptr) return;
    assertedit(base);
    releaselights(base);
    // The insertion index is the current count, so the light is appended and the indices of the
    // others hold.
    zu_tlight *l = zu_array_insertp32(base->nblight, base->light, base->nblight);
    // The cell must be zeroed before use: a leftover field address would later be freed as if this
    // light owned it.
    memset(l, 0, sizeof(zu_tlight));
    zu_str_copy(l->name, name == nullptr ? "" : name);
    l->color[0] = l->color[1] = l->color[2] = 255;
    l->radius = 1000.0f;
}

void zu_base_deletelight(zu_tbase *base, int index)
{
    if (base == nullptr || index < 0 || index >= base->nblight) return;
    assertedit(base);
    releaselights(base);
    // The cell owns its field.
    zu_field_free(base->light[index].field.get());
    // The lights behind the gap move down: deleting index 1 of 4 turns 2 and 3 into 1 and 2.
    zu_array_deletep32(base->nblight, base->light, index);
}

void zu_base_freelight(zu_tbase *base)
{
    if (base == nullptr) return;
    assertedit(base);
    for (int i = 0; i < base->nblight; i++) {
        zu_tlight &l = base->light[i];
        zu_light_releaseparentclass(&l);
        zu_field_free(l.field.get());
        l.field.address = 0;
    }
    zu_array_freep32(base->nblight, base->light);
}

int zu_base_getnblight(zu_tbase *base) { return base == nullptr ? 0 : base->nblight; }

// The result points into the array itself, so it must not be kept across an insertion or deletion.
zu_tlight *zu_base_getindexedlight(zu_tbase *base, int index)
{
    if (base == nullptr || index < 0 || index >= base->nblight) return nullptr;
    return &base->light[index];
}

// With duplicate names the lowest index wins.
zu_tlight *zu_base_getnamedlight(zu_tbase *base, const char *name)
{
    if (base == nullptr || name == nullptr) return nullptr;
    for (int i = 0; i < base->nblight; i++)
        if (zu_str_cmpcase(base->light[i].name, name) == 0) return &base->light[i];
    return nullptr;
}

// Compares addresses, not contents, so a copy of a light is not found. The answer 0 stands for the
// first light as well as for none found.
int zu_base_getlightindex(zu_tbase *base, zu_tlight *light)
{
    if (base == nullptr || light == nullptr) return 0;
    for (int i = 0; i < base->nblight; i++)
        if (&base->light[i] == light) return i;
    return 0;
}

// Check, world and status -------------------------------------------------------------------

void zu_base_check(zu_tbase *base)
{
    if (base == nullptr) return;
    assertedit(base);
    zu_world3d_check(base->world.get());
    for (int i = 0; i < base->nbmodel; i++) {
        zu_tmodel *m = base->model[i].get();
        // Noted before zu_skin_check, since a material added there would hide which levels had
        // none. With 2, 0 and 1 materials only level 1 is marked, so only that one is shared with
        // the world below, while all three are updated.
        bool bare[3] = {false, false, false};
        for (int level = 0; level < 3 && m->skin; level++)
            bare[level] = zu_scn3d_getnbmaterial3d(zu_skin_getscn3d(m->skin.get(), level)) <= 0;
        zu_skin_check(m->skin.get());
        // The check may give a skin scene a material of its own (the
        // "Nullpicture"): the world takes it, as it holds every skin picture.
        // A picture of that name the world holds already stays: a sector
        // may have written it to the file before this check ran.
        for (int level = 0; level < 3 && m->skin; level++) {
            zu_tscn3d *scene = zu_skin_getscn3d(m->skin.get(), level);
            if (bare[level]) zu_world3d_sharescn3d(base->world.get(), scene);
            zu_world3d_updatescn3d(base->world.get(), scene);
        }
        if (m->name[0] == 0) zu_str_copy(m->name, "Null_model");
    }
    // The index advances only past an actor that stays. With two models and actors using models 0,
    // 7 and 1, the second is deleted, the third slides to index 1 and is checked there.
    for (int i = 0; i < base->nbactor;) {
        zu_tactor *a = base->actor[i].get();
        if (a->modelindex < 0 || a->modelindex >= base->nbmodel) {
            // The next actor moves into this index.
            zu_base_deleteactor(base, i);
            continue;
        }
        if (a->name[0] == 0) zu_str_copy(a->name, "Null_actor");
        i++;
    }
}

void zu_base_insertworld3d(zu_tbase *base, zu_tworld3d *world)
{
    // The world already held is refused because it would be freed below and then stored again. Any
    // other world belongs to the base from here on.
    if (base == nullptr || world == nullptr || world == base->world.get()) return;
    assertedit(base);
    zu_tworld3d *old = base->world.get();
    // Skin scenes share the old world's pictures: each skin takes a copy
    // with pictures of its own before that world goes.
    for (int i = 0; i < base->nbmodel; i++) {
        zu_tmodel *m = base->model[i].get();
        if (!m->skin) continue;
        zu_tskin *copy = zu_skin_copy(m->skin.get());
        // The copy is made first because it reads the skin freed here, and the old world must
        // still exist as it is passed along. If no copy could be made, the model is left without a
        // skin.
        zu_skin_free(old, m->skin.get());
        m->skin.address = 0;
        if (copy != nullptr) zu_p32set(m->skin, copy);
    }
    zu_world3d_free(old);
    zu_p32set(base->world, world);
    for (int i = 0; i < base->nbmodel; i++) {
        zu_tskin *skin = base->model[i]->skin.get();
        if (skin == nullptr) continue;
        for (int level = 0; level < 3; level++) {
            zu_tscn3d *scene = zu_skin_getscn3d(skin, level);
            // The copied scenes are matched to the new world only now, once it is in place and the
            // old one is gone.
            if (scene != nullptr) zu_world3d_updatescn3d(world, scene);
        }
    }
}

namespace {

// The scene totals the status adds up.
struct tstatus {
    long long objects = 0, faces = 0, triangles = 0, points = 0, quaterns = 0, morphs = 0;
    // Animation keys are counted on request: sector scenes pass false, actor scenes true. A null
    // scene adds nothing, which covers actors without a model.
    void add(zu_tscn3d *scene, bool keys)
    {
        if (scene == nullptr) return;
        objects += scene->nbobj3d;
        for (int i = 0; i < scene->nbobj3d; i++) {
            zu_tobj3d &o = scene->obj3d[i];
            faces += o.nbface;
            triangles += zu_obj3d_getnbtriangle(&o);
            points += o.nbpoint;
            if (keys) {
                quaterns += o.nbquatern;
                morphs += o.nbmorph;
            }
        }
    }
};

void statusline(const char *label, const char *value)
{
    char line[ZU_STRSIZE];
    snprintf(line, sizeof(line), "%s%s", label, value);
    zu_winbox_printconsol(line);
}

void statusnumber(const char *label, long long value)
{
    // 32 bytes are ample: the longest long long takes 20 characters with its sign, plus the
    // terminator.
    char number[32];
    snprintf(number, sizeof(number), "%lld", value);
    statusline(label, number);
}

} // namespace

void zu_base_printstatus(zu_tbase *base)
{
    if (base == nullptr) {
        zu_winbox_printconsol("No base in memory");
        zu_winbox_showconsol(-1, -1);
        return;
    }
    zu_winbox_printconsol("");
    zu_winbox_printconsol("Base status");
    zu_winbox_printconsol("-----------");
    statusline("Base name:", base->name);
    zu_winbox_showconsol(-1, -1);
    zu_tworld3d *world = base->world.get();
    // Textures are the world's materials plus the base's own bitmaps, 40 and 3 giving 43. The cast
    // widens the first count so that the sum is not made in int.
    statusnumber("Nb textures:", (long long)zu_world3d_getnbmaterial3d(world) + base->nbbitmap);
    tstatus t;
    for (int i = 0; i < zu_world3d_getnbsector(world); i++)
        t.add(zu_world3d_getindexedsector(world, i)->scene.get(), false);
    // Each actor shows its model's level-0 scene.
    for (int i = 0; i < base->nbactor; i++) {
        zu_tmodel *m = base->actor[i]->model.get();
        // Counted per actor and not per model: two actors sharing a model of 500 faces add 1000,
        // and a model that no actor uses adds none.
        t.add(m == nullptr ? nullptr : zu_skin_getscn3d(m->skin.get(), 0), true);
    }
    statusnumber("Total objects:", t.objects);
    statusnumber("Total faces:", t.faces);
    statusnumber("Total triangles:", t.triangles);
    statusnumber("Total vertexs:", t.points);
    statusnumber("Total quatern animation keys:", t.quaterns);
    statusnumber("Total morph animation keys:", t.morphs);
    statusnumber("Nb sector:", zu_world3d_getnbsector(world));
    statusnumber("Nb model:", base->nbmodel);
    statusnumber("Nb actor:", base->nbactor);
    statusnumber("Nb light:", base->nblight);
    statusnumber("Nb shadow:", base->nbshadow);
    statusnumber("Nb pathfind:", base->nbpathfind);
    int nodes = 0;
    for (int i = 0; i < base->nbpathfind; i++) nodes += zu_pathfind_getnbnode(base->pathfind.get()[i].get());
    statusnumber("Nb pathfind node:", nodes);
    statusnumber("Nb path:", base->nbpath);
    int keys = 0;
    for (int i = 0; i < base->nbpath; i++) keys += zu_path_getnbkey(base->path.get()[i].get());
    statusnumber("Nb path key:", keys);
    zu_winbox_showconsol(-1, -1);
}
