// Velkoran Zu levels: one frame of the installed level. The game's script
// calls zu_base_manage once per frame (or its three steps): the level's
// clock advances, the script classes run their manage labels in passes,
// the controllers, animation clocks and positional sounds run, the frame
// is displayed and presented.
#include "zu_base.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_eng3d.h"
#include "zu_eventbox.h"
#include "zu_light.h"
#include "zu_physic.h"
#include "zu_player.h"
#include "zu_profile.h"
#include "zu_sound.h"
#include "zu_sys.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <cstring>

namespace {

// Set while zu_base_manage runs its steps, so that the end of management
// leaves the pending life-cycle requests to the end of the whole frame.
bool inframe = false;

bool checkinstalled(zu_tbase *base)
{
    bool installed = (base->flags & ZU_BASE_FLAGINSTALLED) != 0;
    if (!installed) zu_sys_assert(ZU_BASE_NOTINSTALLEDERROR, __FILE__, __LINE__);
    return installed;
}

// An actor or projectile within its auto-disable distance (0 = never
// disabled).
bool inrange(zu_tactor *actor)
{
    return actor->autodisabledistance == 0.0f || actor->autodisabledistance > actor->cameradistance;
}

// A projectile whose label flagged it goes back to the free lists.
void deleteprojectile(zu_tbase *base, zu_tactor *projectile)
{
    zu_actor_stopsound(projectile);
    zu_actor_freemessage(projectile, -1);
    zu_actor_releaseparentclass(projectile);
    zu_actor_freeclonedvar(projectile);
    zu_xarray_deletecurrentcell(base->projectile.get(), projectile);
}

// One pass of manage labels; the pass total.
int managepass(zu_tbase *base, int pass)
{
    int total = zu_base_runpasslabel(base, ZU_BASE_LABELMANAGE, pass, nullptr);
    if (base->flags & ZU_BASE_FLAGLOCK) return total;
    zu_tworld3d *world = base->world.get();
    // Labels may add or delete actors: the count is read anew each time.
    for (int i = 0; i < base->nbactor; i++) {
        zu_tactor *actor = base->actor[i].get();
        bool takespart = actor->autodisabledistance == 0.0f ||
                         (actor->cameradistance < actor->autodisabledistance &&
                          zu_world3d_issectorlinked(world, base->camerasector, actor->sector) != 0);
        if (takespart) total |= zu_actor_runpasslabel(actor, ZU_ACTOR_LABELMANAGE, pass, nullptr);
    }
    // Labels may flag projectiles for deletion: the next cell is taken first.
    zu_txarray *list = base->projectile.get();
    for (void *cell = zu_xarray_getptrcell(list); cell != nullptr;) {
        void *next = zu_xarray_getnextcell(list, cell);
        auto *projectile = static_cast<zu_tactor *>(cell);
        if (inrange(projectile)) {
            total |= zu_actor_runpasslabel(projectile, ZU_ACTOR_LABELMANAGE, pass, nullptr);
            if (projectile->flags & ZU_ACTOR_DELETED) deleteprojectile(base, projectile);
        }
        cell = next;
    }
    return total;
}

} // namespace

int zu_base_manage(zu_tbase *base)
{
    if (base == nullptr) return -1;
    inframe = true;
    zu_base_startmanage(base);
    zu_base_endmanage(base);
    int result = zu_base_flush(base);
    inframe = false;
    // Requests a label made while the frame ran (stop, restart, uninstall).
    zu_base_runpending(base);
    return result;
}

void zu_base_startmanage(zu_tbase *base)
{
    if (base == nullptr) return;
    zu_profile_beginelementtime(ZU_PROFILE_BASE);
    checkinstalled(base);
    if (base->flags & ZU_BASE_FLAGMANAGING) zu_sys_assert("Error, base is allready managing!", __FILE__, __LINE__);
    base->flags = (base->flags & ~ZU_BASE_FLAGCONTROLLERS) | ZU_BASE_FLAGMANAGING;
    base->time += zu_sys_gettimer();
    for (int i = 0; i < base->nbactor; i++) {
        zu_tactor *actor = base->actor[i].get();
        memcpy(actor->lastpos, actor->pos, sizeof actor->lastpos);
    }
    zu_txarray *list = base->projectile.get();
    for (void *cell = zu_xarray_getptrcell(list); cell != nullptr; cell = zu_xarray_getnextcell(list, cell)) {
        auto *projectile = static_cast<zu_tactor *>(cell);
        memcpy(projectile->lastpos, projectile->pos, sizeof projectile->lastpos);
    }
    for (int i = zu_base_getnbeventbox(base) - 1; i >= 0; i--) {
        zu_teventbox *box = zu_base_getindexedeventbox(base, i);
        box->sector = zu_world3d_testsector(base->world.get(), box->sector, box->pos[0], box->pos[1], box->pos[2]);
    }
    zu_base_startdisplay(base);
    zu_profile_endelementtime(ZU_PROFILE_BASE);
}

void zu_base_startdisplay(zu_tbase *base)
{
    if (base == nullptr) return;
    checkinstalled(base);
    base->flags &= ~ZU_BASE_FLAGDISPLAYCLOSED;
    if ((base->flags & ZU_BASE_FLAGLOCKDISPLAY) == 0)
        for (int i = 0; i < base->nblight; i++)
            zu_base_launchimmediatelight(base, &base->light[i], 0, 0, 0, 0, 0, 0, 0, 0, 0);
    zu_world3d_setcamera(base->world.get(), base->camerapos[0], base->camerapos[1], base->camerapos[2],
                         base->cameraang[0], base->cameraang[1], base->cameraang[2]);
    zu_world3d_startdisplay(base->world.get(), base->time);
}

void zu_base_endmanage(zu_tbase *base)
{
    if (base == nullptr) return;
    zu_profile_beginelementtime(ZU_PROFILE_BASE);
    checkinstalled(base);
    if ((base->flags & ZU_BASE_FLAGMANAGING) == 0) zu_sys_assert("Error, base is not managing!", __FILE__, __LINE__);
    zu_sound_mixer();
    zu_base_runpasses(base, managepass, __FILE__, __LINE__);
    if ((base->flags & ZU_BASE_FLAGLOCK) == 0) {
        zu_base_forcemanageautomat(base);
        for (int i = 0; i < base->nbactor; i++)
            zu_base_manageactor(base, base->actor[i].get());
        zu_txarray *list = base->projectile.get();
        for (void *cell = zu_xarray_getptrcell(list); cell != nullptr;) {
            void *next = zu_xarray_getnextcell(list, cell);
            zu_base_manageactor(base, static_cast<zu_tactor *>(cell));
            cell = next;
        }
    }
    zu_profile_endelementtime(ZU_PROFILE_BASE);
    zu_base_enddisplay(base);
    base->flags &= ~ZU_BASE_FLAGMANAGING;
    if (!inframe) zu_base_runpending(base);
}

void zu_base_forcemanageautomat(zu_tbase *base)
{
    if (base == nullptr) return;
    checkinstalled(base);
    if (base->flags & (ZU_BASE_FLAGCONTROLLERS | ZU_BASE_FLAGLOCK)) return;
    // Set first: a controller that calls back into the level finds the
    // controllers already run for this frame.
    base->flags |= ZU_BASE_FLAGCONTROLLERS;
    zu_tactorgridscope round(base, nullptr); // the actor index serves this pass
    for (int i = 0; i < base->nbactor; i++) {
        zu_tactor *actor = base->actor[i].get();
        if (!inrange(actor)) continue;
        if (actor->physic) zu_physic_manage(actor->physic.get());
        // The physic may have taken the automat away; read it again.
        zu_tautomat *automat = actor->automat.get();
        if (automat == nullptr) continue;
        zu_automat_manage(automat);
        zu_tplayer *player = zu_automat_getptrplayer(automat);
        if (player != nullptr) zu_player_manage(player);
    }
}

void zu_base_manageactor(zu_tbase *base, zu_tactor *actor)
{
    if (base == nullptr || actor == nullptr || !inrange(actor)) return;
    zu_actor_updateanim(actor, zu_sys_gettimer());
    zu_actor_managesound(base, actor);
}

int zu_base_flush(zu_tbase *base)
{
    if (base == nullptr) return -1;
    checkinstalled(base);
    zu_eng3d_flush();
    zu_eng3d_clearscreen();
    if ((base->flags & ZU_BASE_FLAGQUIT) == 0) return -1;
    base->flags &= ~ZU_BASE_FLAGQUIT;
    return base->quitvalue;
}

void zu_base_forcedisplay(zu_tbase *base)
{
    if (base == nullptr) return;
    checkinstalled(base);
    zu_base_enddisplay(base);
    base->flags |= ZU_BASE_FLAGDISPLAYCLOSED;
}

int zu_base_ismanaging(zu_tbase *base) { return base != nullptr && (base->flags & ZU_BASE_FLAGMANAGING) != 0; }

zu_tlight *zu_base_launchimmediatelight(zu_tbase *base, zu_tlight *light, int sector, float x, float y, float z,
                                        int red, int green, int blue, float radius, int flags)
{
    if (base == nullptr || !base->immediatelight) return nullptr;
    auto *cell = static_cast<zu_tlight *>(zu_xarray_insertcellend(base->immediatelight.get()));
    if (cell == nullptr) return nullptr;
    memset(cell, 0, sizeof *cell);
    if (light != nullptr) {
        memcpy(cell, light, sizeof *cell);
        // The copy lives one frame and owns nothing: the field and the
        // script owner stay the base light's.
        cell->field = {};
        cell->parentclass = 0;
        cell->deleteparentclass = 0;
        return cell;
    }
    cell->sector = sector;
    cell->pos[0] = x, cell->pos[1] = y, cell->pos[2] = z;
    cell->color[0] = red, cell->color[1] = green, cell->color[2] = blue;
    cell->radius = radius;
    cell->flags = flags;
    return cell;
}

zu_txarray *zu_base_getimmediatelightxarray(zu_tbase *base)
{
    return base == nullptr ? nullptr : base->immediatelight.get();
}
