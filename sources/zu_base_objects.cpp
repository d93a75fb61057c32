// Velkoran Zu levels: the model and actor lists. Each list holds the
// addresses of records of their own, so a model or an actor keeps its
// address while the list grows or shrinks (labels add actors during a
// frame; controllers, links, weapon owners and projectiles hold actor
// addresses). Order and indices are those of the lists; script owners are
// still released before a list changes.
#include "zu_base.h"

#include "zu_actor.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_str.h"
#include "zu_sys.h"

#include <cstring>

namespace {

// The list of a kind: its count and its cells of address words.
template <typename T> struct tlist {
    int32_t &n;
    zu_p32<zu_p32<T>> &cells;
    T *at(int i) const { return cells[i].get(); }
};

tlist<zu_tmodel> models(zu_tbase *base) { return {base->nbmodel, base->model}; }
tlist<zu_tactor> actors(zu_tbase *base) { return {base->nbactor, base->actor}; }

template <typename T> void append(tlist<T> l, T *record)
{
    auto *cells = static_cast<zu_p32<T> *>(zu_mem_realloc(l.cells.get(), (int)sizeof(zu_p32<T>) * (l.n + 1)));
    zu_p32set(cells[l.n], record);
    zu_p32set(l.cells, cells);
    l.n++;
}

template <typename T> void remove(tlist<T> l, int i)
{
    zu_p32<T> *cells = l.cells.get();
    memmove(cells + i, cells + i + 1, sizeof(zu_p32<T>) * (size_t)(l.n - 1 - i));
    if (--l.n == 0) {
        zu_mem_dealloc(cells);
        l.cells = {};
    }
}

template <typename T> T *findname(tlist<T> l, const char *name)
{
    if (name == nullptr) return nullptr;
    for (int i = 0; i < l.n; i++)
        if (zu_str_cmpcase(l.at(i)->name, name) == 0) return l.at(i);
    return nullptr;
}

void checkedit(zu_tbase *base)
{
    if (base->flags & ZU_BASE_FLAGINSTALLED) zu_sys_assert("Error, base is allready installed!", __FILE__, __LINE__);
}

void releasemodels(zu_tbase *base)
{
    for (int i = 0; i < base->nbmodel; i++)
        zu_model_releaseparentclass(models(base).at(i));
}

void releaseactors(zu_tbase *base)
{
    for (int i = 0; i < base->nbactor; i++)
        zu_actor_releaseparentclass(actors(base).at(i));
}

// Every actor's model reference from its index.
void repointactors(zu_tbase *base)
{
    for (int i = 0; i < base->nbactor; i++) {
        zu_tactor *a = actors(base).at(i);
        zu_tmodel *m = a->modelindex >= 0 && a->modelindex < base->nbmodel ? models(base).at(a->modelindex) : nullptr;
        zu_p32set(a->model, m);
    }
}

// Leaves no actor of the base holding the address of one about to go: it
// leaves its chain with the actors hung below it, those linked to it
// directly are unlinked (each taking its own followers), and any chain
// that still reaches it is spliced past it.
void forgetactor(zu_tbase *base, zu_tactor *victim)
{
    zu_actor_unlink(victim);
    for (int i = 0; i < base->nbactor; i++) {
        zu_tactor *a = actors(base).at(i);
        if (a != victim && a->linkparent.get() == victim) zu_actor_unlink(a);
    }
    for (int i = 0; i < base->nbactor; i++) {
        zu_tactor *a = actors(base).at(i);
        if (a->nextlink.get() == victim) a->nextlink = victim->nextlink;
    }
}

} // namespace

// Models --------------------------------------------------------------------------

int zu_base_insertmodel(zu_tbase *base, const char *name)
{
    if (base == nullptr) return 0;
    checkedit(base);
    releasemodels(base);
    append(models(base), zu_model_new(name));
    repointactors(base);
    return 0;
}

int zu_base_deletemodel(zu_tbase *base, int index)
{
    if (base == nullptr || index < 0 || index >= base->nbmodel) return 0;
    checkedit(base);
    // The actors of the model go; those of later models move down one.
    for (int i = 0; i < base->nbactor;) {
        zu_tactor *a = actors(base).at(i);
        if (a->modelindex == index) {
            zu_base_deleteactor(base, i);
            continue;
        }
        if (a->modelindex > index) a->modelindex--;
        i++;
    }
    releasemodels(base);
    zu_model_free(base->world.get(), models(base).at(index));
    remove(models(base), index);
    repointactors(base);
    return 0;
}

int zu_base_getnbmodel(zu_tbase *base) { return base == nullptr ? 0 : base->nbmodel; }

zu_tmodel *zu_base_getindexedmodel(zu_tbase *base, int index)
{
    if (base == nullptr || index < 0 || index >= base->nbmodel) return nullptr;
    return models(base).at(index);
}

zu_tmodel *zu_base_getnamedmodel(zu_tbase *base, const char *name)
{
    return base == nullptr ? nullptr : findname(models(base), name);
}

int zu_base_getmodelindex(zu_tbase *base, zu_tmodel *model)
{
    if (base == nullptr || model == nullptr) return 0;
    for (int i = 0; i < base->nbmodel; i++)
        if (models(base).at(i) == model) return i;
    return 0;
}

int zu_base_freemodel(zu_tbase *base)
{
    if (base == nullptr) return 0;
    for (int i = 0; i < base->nbmodel; i++)
        zu_model_free(base->world.get(), models(base).at(i));
    if (base->model) zu_mem_dealloc(base->model.get());
    base->model = {};
    base->nbmodel = 0;
    repointactors(base);
    return 0;
}

// Actors --------------------------------------------------------------------------

int zu_base_insertactor(zu_tbase *base, const char *name, int model, float x, float y, float z, int ax, int ay, int az)
{
    if (base == nullptr || model < 0 || model >= base->nbmodel) return 0;
    checkedit(base);
    zu_base_actorgridforget(base);
    releaseactors(base);
    zu_tactor *a = zu_actor_new(name);
    a->modelindex = model;
    zu_p32set(a->model, models(base).at(model));
    a->firstpos[0] = x;
    a->firstpos[1] = y;
    a->firstpos[2] = z;
    a->firstang[0] = ax;
    a->firstang[1] = ay;
    a->firstang[2] = az;
    append(actors(base), a);
    return 0;
}

int zu_base_deleteactor(zu_tbase *base, int index)
{
    if (base == nullptr || index < 0 || index >= base->nbactor) return 0;
    checkedit(base);
    zu_base_actorgridforget(base);
    releaseactors(base);
    zu_tactor *victim = actors(base).at(index);
    forgetactor(base, victim);
    remove(actors(base), index);
    zu_actor_free(victim);
    return 0;
}

int zu_base_copyactor(zu_tbase *base, int index)
{
    if (base == nullptr || index < 0 || index >= base->nbactor) return 0;
    checkedit(base);
    zu_base_actorgridforget(base);
    releaseactors(base);
    append(actors(base), zu_actor_copy(actors(base).at(index)));
    return 0;
}

int zu_base_getnbactor(zu_tbase *base) { return base == nullptr ? 0 : base->nbactor; }

zu_tactor *zu_base_getindexedactor(zu_tbase *base, int index)
{
    if (base == nullptr || index < 0 || index >= base->nbactor) return nullptr;
    return actors(base).at(index);
}

zu_tactor *zu_base_getnamedactor(zu_tbase *base, const char *name)
{
    return base == nullptr ? nullptr : findname(actors(base), name);
}

int zu_base_getactorindex(zu_tbase *base, zu_tactor *actor)
{
    if (base == nullptr || actor == nullptr) return -1;
    for (int i = 0; i < base->nbactor; i++)
        if (actors(base).at(i) == actor) return i;
    return -1;
}

zu_txarray *zu_base_getprojectilexarray(zu_tbase *base) { return base == nullptr ? nullptr : base->projectile.get(); }

int zu_base_freeactor(zu_tbase *base)
{
    if (base == nullptr) return 0;
    zu_base_actorgridforget(base);
    for (int i = 0; i < base->nbactor; i++)
        zu_actor_free(actors(base).at(i));
    if (base->actor) zu_mem_dealloc(base->actor.get());
    base->actor = {};
    base->nbactor = 0;
    return 0;
}
