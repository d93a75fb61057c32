// Velkoran Zu models: record, skin, animations, group anims, accessors.
#include "zu_model.h"

#include "zu_base.h"
#include "zu_field.h"
#include "zu_mem.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_str.h"
#include "zu_sys.h"

#include <cmath>
#include <cstring>

namespace {

void copyname(char *to, const char *name)
{
    // Clearing the whole field first ends the name with a zero and leaves no bytes of a longer old
    // name. Names are cut at ZU_STRSIZE - 1 characters, and a null name gives an empty one.
    memset(to, 0, ZU_STRSIZE);
    if (name == nullptr) return;
    size_t n = strnlen(name, ZU_STRSIZE - 1);
    memcpy(to, name, n);
}

// A model without a skin counts 0 anims, so range checks against this refuse every index.
int nbanim(const zu_tmodel *model) { return model->skin ? zu_skin_getnbanim(model->skin.get()) : 0; }

// Empties the group but leaves its record in the array; removing the record is up to the caller.
void freemembers(tgroupanim &g)
{
    if (g.anim) zu_mem_dealloc(g.anim.get());
    g.anim = {};
    g.nbanim = 0;
}

// Removes group i, its members with it; the later groups move down.
void removegroup(zu_tmodel *model, int i)
{
    tgroupanim *g = model->groupanim.get();
    // The members must go before the move below overwrites the record that holds their pointer.
    freemembers(g[i]);
    int n = model->nbgroupanim - 1;
    // The later records slide down in order: removing group 1 of 5 moves 3 records. The block is
    // not shrunk, only freed when the last group goes, so pointers to group i or later now show
    // another group.
    memmove(g + i, g + i + 1, sizeof(tgroupanim) * (size_t)(n - i));
    model->nbgroupanim = n;
    if (n == 0) {
        zu_mem_dealloc(g);
        model->groupanim = {};
    }
}

void removemember(tgroupanim &g, int j)
{
    int32_t *a = g.anim.get();
    int n = g.nbanim - 1;
    // Keeps the order of the remaining members. The caller's loop must not advance after this,
    // since the next member now sits at j.
    memmove(a + j, a + j + 1, sizeof(int32_t) * (size_t)(n - j));
    g.nbanim = n;
    if (n == 0) {
        zu_mem_dealloc(a);
        g.anim = {};
    }
}

void appendmember(tgroupanim &g, int32_t value)
{
    // The array may move, so the new address is stored back in the group. A group without members
    // passes null here.
    int32_t *a = static_cast<int32_t *>(zu_mem_realloc(g.anim.get(), (int)sizeof(int32_t) * (g.nbanim + 1)));
    a[g.nbanim++] = value;
    zu_p32set(g.anim, a);
}

tgroupanim *appendgroup(zu_tmodel *model, const char *name)
{
    // The group array may move, which makes every tgroupanim pointer taken before this call stale.
    auto *g = static_cast<tgroupanim *>(
        zu_mem_realloc(model->groupanim.get(), (int)sizeof(tgroupanim) * (model->nbgroupanim + 1)));
    zu_p32set(model->groupanim, g);
    tgroupanim &cell = g[model->nbgroupanim++];
    // The grown part is not cleared by the realloc, and appendmember relies on a null array and a
    // count of 0 in a new group.
    memset(&cell, 0, sizeof cell);
    copyname(cell.name, name);
    return &cell;
}

// Gives the first match, so among groups with the same name the lowest index wins; -1 stands for
// no match and for null arguments.
int findgroup(zu_tmodel *model, const char *name)
{
    if (model == nullptr || name == nullptr) return -1;
    for (int i = 0; i < model->nbgroupanim; i++)
        if (zu_str_cmpcase(model->groupanim[i].name, name) == 0) return i;
    return -1;
}

// The bounds check shared by the indexed accessors. The pointer holds only until a group is next
// added or removed.
tgroupanim *group(zu_tmodel *model, int i)
{
    if (model == nullptr || i < 0 || i >= model->nbgroupanim) return nullptr;
    return &model->groupanim[i];
}

} // namespace

// Drops the members that point past the skin's anims: with 3 anims, members 1, 3, 4 become just 1.
// A group emptied by this is removed in any case, one that was already empty only if removeempty
// is set.
void zu_model_dropgroupmembers(zu_tmodel *model, bool removeempty)
{
    int count = nbanim(model);
    for (int i = 0; i < model->nbgroupanim;) {
        tgroupanim &g = model->groupanim[i];
        // Read before the loop, which may bring the count down to 0.
        bool had = g.nbanim > 0;
        for (int j = 0; j < g.nbanim;)
            if (g.anim[j] >= count)
                removemember(g, j);
            else
                j++;
        if (g.nbanim == 0 && (had || removeempty))
            removegroup(model, i);
        else
            i++;
    }
}

// Record ------------------------------------------------------------------------

zu_tmodel *zu_model_new(const char *name)
{
    // Cleared memory is the valid empty state: no skin, no field, no owner and no groups.
    auto *model = static_cast<zu_tmodel *>(zu_mem_clearalloc((int)sizeof(zu_tmodel)));
    copyname(model->name, name);
    return model;
}

void zu_model_releaseparentclass(zu_tmodel *model)
{
    if (model == nullptr) return;
    auto release = reinterpret_cast<zu_tdeleteparentclass>(static_cast<uintptr_t>(model->deleteparentclass));
    zu_taddr owner = model->parentclass;
    // Both words are cleared before the callback runs, so a callback that comes back to this model
    // finds no owner and cannot be run a second time. An owner without a callback is simply
    // forgotten.
    model->parentclass = 0;
    model->deleteparentclass = 0;
    if (owner != 0 && release != nullptr) release(zu_ptr<void>(owner));
}

void zu_model_free(zu_tworld3d *world, zu_tmodel *model)
{
    if (model == nullptr) return;
    zu_model_freegroupanim(model);
    if (model->skin) zu_skin_free(world, model->skin.get());
    model->skin = {};
    // The owner's callback runs while the model record still exists, but with its groups and skin
    // already gone.
    zu_model_releaseparentclass(model);
    if (model->field) zu_field_free(model->field.get());
    zu_mem_dealloc(model);
}

zu_tmodel *zu_model_copy(zu_tmodel *model)
{
    if (model == nullptr) return nullptr;
    auto *copy = static_cast<zu_tmodel *>(zu_mem_alloc((int)sizeof(zu_tmodel)));
    // Brings over the plain values such as name, mass, flags and cylinder. What the model owns is
    // then reset and copied on its own, since shared pointers would be freed twice. The owner is
    // left out so that its callback runs for the original alone.
    memcpy(copy, model, sizeof(zu_tmodel));
    copy->parentclass = 0;
    copy->deleteparentclass = 0;
    copy->field = {};
    copy->skin = {};
    copy->nbgroupanim = 0;
    copy->groupanim = {};
    if (model->field) zu_p32set(copy->field, zu_field_copy(model->field.get()));
    if (model->skin) zu_p32set(copy->skin, zu_skin_copy(model->skin.get()));
    for (int i = 0; i < model->nbgroupanim; i++) {
        const tgroupanim &from = model->groupanim[i];
        // This pointer stays good through the inner loop, because appendmember reallocates only
        // the member array, not the group array.
        tgroupanim *to = appendgroup(copy, from.name);
        for (int j = 0; j < from.nbanim; j++)
            appendmember(*to, from.anim[j]);
    }
    return copy;
}

// Skin and animations --------------------------------------------------------------

int zu_model_insertskin(zu_tbase *base, zu_tmodel *model, zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    // The scene is taken over by this call, so it is freed here when there is nothing to put it
    // in.
    if (base == nullptr || model == nullptr) {
        zu_scn3d_free(scene);
        return 0;
    }
    // Also drops the group anims, whose members are indices into the old skin's anims.
    zu_model_deleteskin(base, model);
    zu_tskin *skin = zu_skin_new();
    zu_p32set(model->skin, skin);
    // The box is measured while the scene is still in the caller's form, before the skin takes it.
    zu_model_autocol3dcylinder(model, scene);
    zu_skin_setscn3d(base->world.get(), skin, scene);
    return 0;
}

int zu_model_insertskinlod(zu_tmodel *model, zu_tbase *base, zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    if (base == nullptr || model == nullptr) {
        zu_scn3d_free(scene);
        return 0;
    }
    zu_model_deleteskin(base, model);
    zu_tskin *skin = zu_skin_new();
    zu_p32set(model->skin, skin);
    // As in zu_model_insertskin, the cylinder is measured before the scene is handed on, here to
    // the level-of-detail generation.
    zu_model_autocol3dcylinder(model, scene);
    zu_skin_generatelod(skin, base->world.get(), scene);
    return 0;
}

int zu_model_deleteskin(zu_tbase *base, zu_tmodel *model)
{
    if (base == nullptr || model == nullptr) return 0;
    if (model->skin) {
        zu_tworld3d *world = base->world.get();
        // The scenes are reached through the skin, so they go before it.
        zu_skin_freescn3d(world, model->skin.get());
        zu_skin_free(world, model->skin.get());
        model->skin = {};
    }
    // Done even when there was no skin, so a model never leaves here with groups.
    zu_model_freegroupanim(model);
    return 0;
}

zu_tskin *zu_model_getskin(zu_tmodel *model) { return model == nullptr ? nullptr : model->skin.get(); }

// Only the address is kept; freeing the model does not free what it points to.
int zu_model_setcustomskin(zu_tmodel *model, void *value)
{
    if (model != nullptr) model->customskin = zu_addr32(value);
    return 0;
}

void *zu_model_getcustomskin(zu_tmodel *model) { return model == nullptr ? nullptr : zu_ptr<void>(model->customskin); }

int zu_model_insertanim(zu_tmodel *model, zu_tscn3d *scene, const char *name)
{
    // The anim is added only to a skin that has a level 0 scene. The scene is freed below whether
    // it was used or not, so the caller must not touch it afterwards.
    if (model != nullptr && model->skin && zu_skin_getscn3d(model->skin.get(), 0) != nullptr && scene != nullptr)
        zu_skin_insertanim(model->skin.get(), scene, name);
    if (scene != nullptr) zu_scn3d_free(scene);
    return 0;
}

int zu_model_replaceanim(zu_tmodel *model, zu_tscn3d *scene, int index, const char *name)
{
    if (scene == nullptr) return 0;
    if (model != nullptr && model->skin) zu_skin_replaceanim(model->skin.get(), index, scene, name);
    zu_scn3d_free(scene);
    // The number of anims may have changed, so members past the end are dropped, and empty groups
    // with them.
    zu_model_checkgroupanim(model);
    return 0;
}

int zu_model_deleteanim(zu_tmodel *model, int index)
{
    // An index outside the table deletes nothing, so the groups stay as
    // they are (a negative one would otherwise shift every member).
    if (model == nullptr || !model->skin || index < 0 || index >= nbanim(model)) return 0;
    // The skin goes first, so that nbanim below gives the new count.
    zu_skin_deleteanim(model->skin.get(), index);
    if (nbanim(model) == 0) {
        zu_model_freegroupanim(model);
        return 0;
    }
    for (int i = 0; i < model->nbgroupanim;) {
        tgroupanim &g = model->groupanim[i];
        for (int j = 0; j < g.nbanim;) {
            // Members equal to the deleted index go and higher ones shift down by one: deleting
            // anim 2 turns 1, 2, 5 into 1, 4. After a removal j stays put, as the next member has
            // moved into its place.
            if (g.anim[j] == index) {
                removemember(g, j);
                continue;
            }
            if (g.anim[j] > index) g.anim[j]--;
            j++;
        }
        if (g.nbanim == 0)
            removegroup(model, i);
        else
            i++;
    }
    // Catches members that were out of range beforehand: with 4 anims reduced to 3, a member 9 was
    // lowered to 8 and is dropped here.
    zu_model_checkgroupanim(model);
    return 0;
}

int zu_model_cloneanim(zu_tmodel *source, zu_tmodel *target)
{
    // Source and target must differ, since freeing the target's groups below would otherwise
    // destroy the ones about to be copied.
    if (source == nullptr || target == nullptr || source == target) return 0;
    zu_skin_cloneanim(source->skin.get(), target->skin.get());
    // The old groups hold indices into the target's former anims, so they are replaced as a whole,
    // not merged.
    zu_model_freegroupanim(target);
    for (int i = 0; i < source->nbgroupanim; i++) {
        const tgroupanim &from = source->groupanim[i];
        tgroupanim *to = appendgroup(target, from.name);
        for (int j = 0; j < from.nbanim; j++)
            appendmember(*to, from.anim[j]);
    }
    return 0;
}

int zu_model_uncloneanim(zu_tmodel *model)
{
    if (model == nullptr) return 0;
    zu_skin_uncloneanim(model->skin.get());
    // The groups index the anims that were shared, so they do not outlive them.
    zu_model_freegroupanim(model);
    return 0;
}

int zu_model_insertweld(zu_tmodel *model)
{
    if (model == nullptr || !model->skin) return 0;
    // Without the key the depth is -1, which is passed on to zu_skin_makeweld as it is.
    int depth = zu_field_getnamedkeyint(zu_sys_getfield(), "importer_skindepth", -1);
    // Each of the three detail levels has its own scene, and so its own object count.
    for (int level = 0; level < 3; level++) {
        zu_tscn3d *scene = zu_skin_getscn3d(model->skin.get(), level);
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
            zu_skin_makeweld(model->skin.get(), level, i, depth);
    }
    return 0;
}

int zu_model_deleteweld(zu_tmodel *model)
{
    if (model == nullptr || !model->skin) return 0;
    for (int level = 0; level < 3; level++) {
        zu_tscn3d *scene = zu_skin_getscn3d(model->skin.get(), level);
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
            zu_skin_deleteweld(model->skin.get(), level, i);
    }
    return 0;
}

// Group anims ---------------------------------------------------------------------

int zu_model_insertgroupanim(zu_tmodel *model, const char *name, int anim)
{
    if (model == nullptr || name == nullptr || anim < 0 || anim >= nbanim(model)) return 0;
    int i = findgroup(model, name);
    if (i < 0) {
        // A new group gets its first member at once, so this call never leaves an empty group
        // behind.
        appendmember(*appendgroup(model, name), anim);
        return 0;
    }
    tgroupanim &g = model->groupanim[i];
    // An anim appears at most once among the members added here; repeating the call changes
    // nothing.
    for (int j = 0; j < g.nbanim; j++)
        if (g.anim[j] == anim) return 0;
    appendmember(g, anim);
    return 0;
}

int zu_model_deletegroupanim(zu_tmodel *model, const char *name, int anim)
{
    if (model == nullptr || name == nullptr) return 0;
    // Goes on past a group of that name that lacks the anim, so a later one with the same name is
    // tried too. It returns after the first removal, since g and i may no longer refer to the same
    // group.
    for (int i = 0; i < model->nbgroupanim; i++) {
        tgroupanim &g = model->groupanim[i];
        if (zu_str_cmpcase(g.name, name) != 0) continue;
        for (int j = 0; j < g.nbanim; j++) {
            if (g.anim[j] != anim) continue;
            removemember(g, j);
            if (g.nbanim == 0) removegroup(model, i);
            return 0;
        }
    }
    return 0;
}

int zu_model_freegroupanim(zu_tmodel *model)
{
    if (model == nullptr) return 0;
    // The member arrays go first, because their pointers live in the group array freed next.
    for (int i = 0; i < model->nbgroupanim; i++)
        freemembers(model->groupanim[i]);
    if (model->groupanim) zu_mem_dealloc(model->groupanim.get());
    model->groupanim = {};
    model->nbgroupanim = 0;
    return 0;
}

int zu_model_checkgroupanim(zu_tmodel *model)
{
    if (model != nullptr) zu_model_dropgroupmembers(model, true);
    return 0;
}

int zu_model_getnbgroupanim(zu_tmodel *model) { return model == nullptr ? 0 : model->nbgroupanim; }

tgroupanim *zu_model_getindexedgroupanim(zu_tmodel *model, int index) { return group(model, index); }

char *zu_model_getgroupanimname(zu_tmodel *model, int index)
{
    tgroupanim *g = group(model, index);
    return g == nullptr ? nullptr : g->name;
}

int zu_model_getnamedgroupanim(zu_tmodel *model, const char *name) { return findgroup(model, name); }

// Unlike zu_model_getnamedgroupanim, an unknown name gives 0, the same as the first group. Callers
// that must tell the two apart need the other call.
int zu_model_getgroupanimindex(zu_tmodel *model, const char *name)
{
    int i = findgroup(model, name);
    return i < 0 ? 0 : i;
}

int zu_model_getgroupanimnbanim(zu_tmodel *model, int index)
{
    tgroupanim *g = group(model, index);
    return g == nullptr ? 0 : g->nbanim;
}

int zu_model_getgroupanimindexanim(zu_tmodel *model, int index, int member)
{
    tgroupanim *g = group(model, index);
    // The 0 returned for a bad index or member is also the number of the first anim.
    if (g == nullptr || member < 0 || member >= g->nbanim) return 0;
    return g->anim[member];
}

int zu_model_getrandomgroupanim(zu_tmodel *model, int index)
{
    tgroupanim *g = group(model, index);
    // A group read from a file may have no members.
    if (g == nullptr || g->nbanim <= 0) return 0;
    // Clearing the sign bit keeps the remainder from being negative: -1 becomes 2147483647, which
    // picks member 1 of 3, where -1 % 3 would give -1.
    int r = zu_sys_getrandom() & 0x7fffffff;
    return g->anim[r % g->nbanim];
}

// Accessors -------------------------------------------------------------------------

char *zu_model_getname(zu_tmodel *model) { return model == nullptr ? nullptr : model->name; }

int zu_model_setname(zu_tmodel *model, const char *name)
{
    if (model != nullptr) copyname(model->name, name);
    return 0;
}

zu_tfield *zu_model_getfield(zu_tmodel *model) { return model == nullptr ? nullptr : model->field.get(); }

int zu_model_setfield(zu_tmodel *model, zu_tfield *field)
{
    if (model == nullptr) return 0;
    zu_tfield *old = model->field.get();
    // The model owns its field, so the old one is freed, except when the same field is set again.
    // Passing null just removes it.
    if (old != nullptr && old != field) zu_field_free(old);
    zu_p32set(model->field, field);
    return 0;
}

void *zu_model_getparentclass(zu_tmodel *model)
{
    return model == nullptr ? nullptr : zu_ptr<void>(model->parentclass);
}

int zu_model_setparentclass(zu_tmodel *model, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (model == nullptr) return 0;
    // A former owner is replaced without its callback being run; zu_model_releaseparentclass does
    // that and must be called first if it is wanted.
    model->parentclass = zu_addr32(parentclass);
    model->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
    return 0;
}

int zu_model_getdynamiclighttype(zu_tmodel *model) { return model == nullptr ? 0 : model->dynamiclighttype; }

int zu_model_setdynamiclighttype(zu_tmodel *model, int type)
{
    if (model != nullptr) model->dynamiclighttype = type;
    return 0;
}

int zu_model_getmass(zu_tmodel *model) { return model == nullptr ? 0 : model->mass; }

int zu_model_setmass(zu_tmodel *model, int mass)
{
    // Clamped to 0 to 255, so 300 is stored as 255 and -5 as 0.
    if (model != nullptr) model->mass = mass < 0 ? 0 : mass > 255 ? 255 : mass;
    return 0;
}

int zu_model_getcolcylinder(zu_tmodel *model, float *height, float *radius)
{
    if (model == nullptr) return 0;
    // Either output may be null when the caller wants only the other value. For a null model
    // neither is written.
    if (height != nullptr) *height = model->colheight;
    if (radius != nullptr) *radius = model->colradius;
    return 0;
}

int zu_model_setcolcylinder(zu_tmodel *model, float height, float radius)
{
    if (model == nullptr) return 0;
    model->colheight = height;
    model->colradius = radius;
    return 0;
}

int zu_model_autocol3dcylinder(zu_tmodel *model, zu_tscn3d *scene)
{
    if (model == nullptr || scene == nullptr) return 0;
    float minx = 0, maxx = 0, miny = 0, maxy = 0, minz = 0, maxz = 0;
    zu_scn3d_calculatebox(scene, &minx, &maxx, &miny, &maxy, &minz, &maxz);
    // Distances are taken from the model's origin, not from the middle of the box: x from -2 to 3
    // and z from -4 to 1 give 4, stored as 4.5 with the margin added below.
    float radius = std::fmax(std::fmax(std::fabs(minx), std::fabs(maxx)), std::fmax(std::fabs(minz), std::fabs(maxz)));
    // With y from -10 to 2 the height is 10, and the mirror flag is cleared because 2 does not
    // exceed 2.5; with y from -10 to 3 it is set.
    float height = std::fabs(miny) > std::fabs(maxy) ? std::fabs(miny) : std::fabs(maxy);
    // Y points down: a model lying wholly at or below its origin, or
    // reaching below it by more than a quarter of its extent above it,
    // needs the cylinder on both sides.
    if (miny >= 0.0f || (maxy >= 0.0f && std::fabs(maxy) > 0.25f * std::fabs(miny)))
        model->flags |= ZU_MODEL_MIRRORCOLCYLINDER;
    else
        model->flags &= ~ZU_MODEL_MIRRORCOLCYLINDER;
    model->colradius = radius + 0.5f;
    model->colheight = height + 0.5f;
    return 0;
}

namespace {

// Changes only the given bit, leaving the other flags as they are.
int setflag(zu_tmodel *model, int bit, bool on)
{
    if (model == nullptr) return 0;
    if (on)
        model->flags |= bit;
    else
        model->flags &= ~bit;
    return 0;
}

// Gives 1 or 0, not the value of the bit; a null model reads as 0.
int getflag(zu_tmodel *model, int bit) { return model != nullptr && (model->flags & bit) != 0 ? 1 : 0; }

} // namespace

// zu_model_autocol3dcylinder rewrites this flag in both directions, so a value set by hand must
// come after a skin is inserted.
int zu_model_setflagmirrorcolcylinder(zu_tmodel *model) { return setflag(model, ZU_MODEL_MIRRORCOLCYLINDER, true); }
int zu_model_unsetflagmirrorcolcylinder(zu_tmodel *model) { return setflag(model, ZU_MODEL_MIRRORCOLCYLINDER, false); }
int zu_model_getflagmirrorcolcylinder(zu_tmodel *model) { return getflag(model, ZU_MODEL_MIRRORCOLCYLINDER); }
int zu_model_setflagdynamiccollision(zu_tmodel *model) { return setflag(model, ZU_MODEL_DYNAMICCOLLISION, true); }
int zu_model_unsetflagdynamiccollision(zu_tmodel *model) { return setflag(model, ZU_MODEL_DYNAMICCOLLISION, false); }
int zu_model_getflagdynamiccollision(zu_tmodel *model) { return getflag(model, ZU_MODEL_DYNAMICCOLLISION); }
// Takes the state as an argument instead of having an unset call; any non-zero value turns the
// flag on.
int zu_model_setflagdynamicgeom(zu_tmodel *model, int on) { return setflag(model, ZU_MODEL_DYNAMICGEOM, on != 0); }
int zu_model_getflagdynamicgeom(zu_tmodel *model) { return getflag(model, ZU_MODEL_DYNAMICGEOM); }
int zu_model_setflagnostaticgeom(zu_tmodel *model, int on) { return setflag(model, ZU_MODEL_NOSTATICGEOM, on != 0); }
int zu_model_getflagnostaticgeom(zu_tmodel *model) { return getflag(model, ZU_MODEL_NOSTATICGEOM); }
