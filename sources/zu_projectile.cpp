// Velkoran Zu projectiles.
#include "zu_projectile.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_skin.h"
#include "zu_xarray.h"

#include <cstring>

namespace {

// Zeroed cloned variables for a projectile of the class: a cell of the
// level's list, which is sized for the classes marked as projectile
// classes, or a block of its own for a larger class, so that saving the
// class never writes past the copy. Null without a list.
zu_taddr newclonedvar(zu_tbase *base, zu_twex *wexclass)
{
    zu_txarray *cells = base->clonedvariable.get();
    if (cells == nullptr) return 0;
    int size = zu_projectile_getclonedsize(wexclass);
    if (size <= zu_xarray_getsize(cells)) return zu_addr32(zu_xarray_insertcellend(cells));
    return zu_addr32(zu_mem_clearalloc(size));
}

} // namespace

zu_tactor *zu_projectile_create(int modelindex, zu_twex *wexclass, int install, int uninstall, int manage, float x,
                                float y, float z, int ax, int ay, int az)
{
    zu_tbase *base = main_tbase;
    if (base == nullptr || !base->projectile) return nullptr;
    if (modelindex < 0 || modelindex >= base->nbmodel) return nullptr;
    zu_tmodel *model = zu_base_getindexedmodel(base, modelindex);
    auto *p = static_cast<zu_tactor *>(zu_xarray_insertcellend(base->projectile.get()));
    if (p == nullptr) return nullptr;
    zu_p32set(p->wexclass, wexclass);
    // Only the three given labels: the zeroed others would name the class's
    // first instruction.
    for (int32_t &label : p->label)
        label = -1;
    p->label[ZU_ACTOR_LABELINSTALL] = install;
    p->label[ZU_ACTOR_LABELUNINSTALL] = uninstall;
    p->label[ZU_ACTOR_LABELMANAGE] = manage;
    p->flags = ZU_ACTOR_DISPLAYED | ZU_ACTOR_BLENDANIM;
    p->modelindex = modelindex;
    zu_p32set(p->model, model);
    zu_model_getcolcylinder(model, &p->colcylinder[0], &p->colcylinder[1]);
    const float pos[3] = {x, y, z};
    const int32_t ang[3] = {ax, ay, az};
    memcpy(p->firstpos, pos, sizeof pos);
    memcpy(p->pos, pos, sizeof pos);
    memcpy(p->lastpos, pos, sizeof pos);
    memcpy(p->colpos, pos, sizeof pos);
    memcpy(p->firstang, ang, sizeof ang);
    memcpy(p->ang, ang, sizeof ang);
    p->blendfactor = 1.0f;
    p->sector = -1;
    p->currentanim = p->nextanim = 0;
    p->lastcount = p->count = zu_skin_initanim(model != nullptr ? model->skin.get() : nullptr, 0);
    if (wexclass != nullptr) {
        p->clonedvar = newclonedvar(base, wexclass);
        // The copy is new: nothing to restore before the install label.
        zu_actor_runlabel(p, wexclass, install, -1, p, 0, 1);
    }
    return p;
}

int zu_projectile_delete(zu_tactor *projectile)
{
    // A second delete would run the uninstall label again.
    if (projectile == nullptr || (projectile->flags & ZU_ACTOR_DELETED) != 0) return 0;
    zu_actor_runlabel(projectile, projectile->wexclass.get(), projectile->label[ZU_ACTOR_LABELUNINSTALL], -1, nullptr,
                      1, 0);
    projectile->flags |= ZU_ACTOR_DELETED;
    return 0;
}
