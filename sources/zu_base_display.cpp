// Velkoran Zu levels: the end of display of a frame. Runs the display
// labels, hands the frame's lights to the world, projects the static and
// actor shadows, draws every visible actor at its level of detail with the
// actors linked to it, the particles and finally the world.
#include "zu_base.h"

#include "zu_actor.h"
#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_field.h"
#include "zu_light.h"
#include "zu_model.h"
#include "zu_obj3d.h"
#include "zu_particle.h"
#include "zu_profile.h"
#include "zu_scn3d.h"
#include "zu_shadow3d.h"
#include "zu_skin.h"
#include "zu_sys.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <algorithm>

namespace {

// Poses without drawing, so that per-frame lights can be laid on the
// transformed points before the display pass.
constexpr int modetransform = 1;
constexpr int modedisplay = 2;
constexpr int modedynamic = 3;
constexpr int modeattachedpose = 4;
constexpr int modeattachedtransform = 5;
constexpr int modeattacheddisplay = 6;
constexpr int modeshow = 7;

// One frame's settings read by every step.
struct tframe {
    zu_tbase *base;
    zu_tworld3d *world;
    zu_teng3dmatrix *matrix; // the camera's
    bool planeentries;       // some shadow entry is a plane entry
};

zu_tskin *skinof(zu_tactor *actor) { return actor->model ? actor->model->skin.get() : nullptr; }

bool hasscene(zu_tskin *skin, int level) { return zu_skin_getscn3d(skin, level) != nullptr; }

int lodof(zu_tbase *base, zu_tskin *skin, float distance)
{
    if (hasscene(skin, 2)) {
        if (distance >= base->distancelod2) return 2;
        return distance >= base->distancelod1 ? 1 : 0;
    }
    return hasscene(skin, 1) && distance >= base->distancelod1 ? 1 : 0;
}

int shadowlodof(zu_tskin *skin)
{
    for (int level = 2; level > 0; level--)
        if (hasscene(skin, level)) return level;
    return 0;
}

// An actor with an animation index its skin does not have is left alone.
bool animvalid(zu_tactor *actor, zu_tskin *skin)
{
    int n = zu_skin_getnbanim(skin);
    return n == 0 || actor->currentanim < n;
}

bool hidden(zu_tactor *actor, float distance)
{
    return actor->autohidedistance != 0.0f && !(actor->autohidedistance > distance);
}

template <typename F> void eachlight(zu_tbase *base, F f)
{
    zu_txarray *list = base->immediatelight.get();
    for (void *p = zu_xarray_getcellfirst(list, 0); p != nullptr; p = zu_xarray_getnextcell(list, p))
        f(static_cast<zu_tlight *>(p));
}

bool enabled(const zu_tlight *light) { return (light->flags & ZU_LIGHT_DISABLED) == 0; }

// Where and how big the lit actor is: the position and sector of the actor
// drawn at the top of its chain, the cylinder of the one being lit.
struct tlit {
    const float *pos;
    int sector;
    float size;
};

// Lights the scene of the level about to be drawn by the model's dynamic
// light type; first is the pose-only pass the light types that work on
// transformed points need. The display mode to draw with comes back.
template <typename F> int lightscene(const tframe &f, zu_tmodel *model, zu_tscn3d *scene, const tlit &lit, int mode,
                                     F first)
{
    int type = model->dynamiclighttype;
    if (type <= 0 || type > 4 || scene == nullptr) return mode;
    zu_tbase *base = f.base;
    auto consider = [&](auto use) {
        eachlight(base, [&](zu_tlight *light) {
            if (!enabled(light) || light->radius == 0.0f || (light->flags & ZU_LIGHT_ACTOR) == 0) return;
            if (!zu_world3d_issectorlinked(f.world, lit.sector, light->sector)) return;
            float d = zu_eng3d_getdistpoint(lit.pos[0], lit.pos[1], lit.pos[2], light->pos[0], light->pos[1],
                                            light->pos[2]);
            if (!(d < light->radius + lit.size)) return;
            use(light, d);
        });
    };
    if (type <= 2) {
        float sum[3] = {0, 0, 0};
        consider([&](zu_tlight *light, float d) {
            // A light reached only through the actor's size would darken:
            // it adds nothing instead.
            float k = 1.0f;
            if ((light->flags & ZU_LIGHT_AMBIENT) == 0) k = std::clamp(1.0f - d / light->radius, 0.0f, 1.0f);
            for (int c = 0; c < 3; c++)
                sum[c] += (float)light->color[c] * k / 255.0f;
        });
        if (type == 1) {
            zu_scn3d_setenvlightcolor(scene, sum[0] * 255.0f, sum[1] * 255.0f, sum[2] * 255.0f);
            return mode;
        }
        first();
        zu_scn3d_mulambientdst(scene, (int)(sum[0] * 255.0f), (int)(sum[1] * 255.0f), (int)(sum[2] * 255.0f));
        return modeshow;
    }
    first();
    const float *cam = base->camerapos;
    float ax = lit.pos[0], ay = lit.pos[1], az = lit.pos[2];
    zu_eng3d_projectpointtocamera3d(cam[0], cam[1], cam[2], f.matrix, &ax, &ay, &az);
    consider([&](zu_tlight *light, float) {
        if (light->flags & ZU_LIGHT_AMBIENT) {
            zu_scn3d_addambientdst(scene, light->color[0], light->color[1], light->color[2]);
            return;
        }
        float lx = light->pos[0], ly = light->pos[1], lz = light->pos[2];
        zu_eng3d_projectpointtocamera3d(cam[0], cam[1], cam[2], f.matrix, &lx, &ly, &lz);
        if (type == 3)
            zu_scn3d_addparallelomnidst(scene, ax, ay, az, light->color[0], light->color[1], light->color[2], lx, ly,
                                        lz, light->radius);
        else
            zu_scn3d_addomnidst(scene, light->color[0], light->color[1], light->color[2], lx, ly, lz, light->radius);
    });
    return modeshow;
}

void downof(const int32_t ang[3], float *nx, float *ny, float *nz)
{
    zu_eng3d_rotatepoint3d(0.0f, -1.0f, 0.0f, ang[0], ang[1], ang[2], nx, ny, nz);
}

void useentry(const tshadow &entry)
{
    zu_shadow3d_setcolor(entry.color[0], entry.color[1], entry.color[2], entry.color[3]);
    zu_shadow3d_setrender(entry.render);
    zu_shadow3d_setmaterial(entry.materialindex);
    zu_shadow3d_setprecision(entry.precision);
}

// The static shadows of caster entries whose objects are near and in view.
void castershadows(tframe &f)
{
    zu_tbase *base = f.base;
    const float *cam = base->camerapos;
    for (int i = 0; i < base->nbshadow; i++) {
        tshadow &entry = base->shadow.get()[i];
        zu_tscn3d *scene = entry.scene.get();
        if (scene == nullptr) continue;
        if (entry.objectindex == -1) {
            f.planeentries = true;
            continue;
        }
        if (!zu_world3d_issectorrendered(f.world, entry.sectorindex)) continue;
        zu_tobj3d *object = zu_scn3d_getindexedobj3d(scene, entry.objectindex);
        if (object == nullptr) continue;
        float c[3], s[3], size[3];
        zu_obj3d_getpos(object, &c[0], &c[1], &c[2]);
        zu_obj3d_getspherepos(object, &s[0], &s[1], &s[2]);
        for (int k = 0; k < 3; k++)
            c[k] += s[k];
        zu_obj3d_getsize(object, &size[0], &size[1], &size[2]);
        float radius = zu_obj3d_getsphere(object);
        float d = zu_eng3d_getdistpoint(cam[0], cam[1], cam[2], c[0], c[1], c[2]);
        if (!(d < entry.distancelod2)) continue;
        if (!zu_world3d_issphereboxvisible(f.world, entry.sectorindex, c[0], c[1], c[2], radius * 4.0f,
                                           size[0] * 4.0f, size[1] * 4.0f, size[2] * 4.0f))
            continue;
        useentry(entry);
        eachlight(base, [&](zu_tlight *light) {
            if (!enabled(light) || (light->flags & ZU_LIGHT_SHADOW) == 0) return;
            float n[3];
            downof(entry.ang, &n[0], &n[1], &n[2]);
            if (!(d < entry.distancelod1)) return;
            // The entry may have moved when a label changed the list.
            tshadow &e = base->shadow.get()[i];
            zu_shadow3d_projectsrc(cam[0], cam[1], cam[2], f.matrix, e.objectindex, scene, e.pos[0], e.pos[1],
                                   e.pos[2], n[0], n[1], n[2], light->pos[0], light->pos[1], light->pos[2],
                                   light->radius);
        });
    }
}

// Projects the posed scene's shadow for every shadow-casting light, on the
// level's plane or on the plane entries of the actor's sector. Repeating
// the projection once per rendered sector would stack identical shadows, so
// it runs once per light.
void projectshadows(const tframe &f, zu_tscn3d *scene, zu_tmodel *model, const float pos[3], int sector,
                    const float normal[3], float distance)
{
    zu_tbase *base = f.base;
    const float *cam = base->camerapos;
    eachlight(base, [&](zu_tlight *light) {
        if (!enabled(light) || (light->flags & ZU_LIGHT_SHADOW) == 0) return;
        if (!(base->shadowdistance > distance)) return;
        if (!f.planeentries) {
            const int32_t *c = base->shadowplanecolor;
            zu_shadow3d_setcolor(c[0], c[1], c[2], c[3]);
            zu_shadow3d_setrender(base->shadowplanerender);
            zu_shadow3d_setmaterial(base->shadowplanematerial);
            zu_shadow3d_setprecision(base->shadowprecision);
            // A mirrored cylinder is centred on the position: its feet are
            // one height lower.
            float y = pos[1] + ((model->flags & 1) ? model->colheight : 0.0f);
            zu_shadow3d_projectdst(cam[0], cam[1], cam[2], f.matrix, scene, pos[0], y, pos[2], normal[0], normal[1],
                                   normal[2], light->pos[0], light->pos[1], light->pos[2], light->radius);
            return;
        }
        for (int i = 0; i < base->nbshadow; i++) {
            const tshadow &entry = base->shadow.get()[i];
            if (!entry.scene || entry.objectindex != -1 || entry.sectorindex != sector) continue;
            useentry(entry);
            float n[3];
            downof(entry.ang, &n[0], &n[1], &n[2]);
            zu_shadow3d_projectdst(cam[0], cam[1], cam[2], f.matrix, scene, entry.pos[0], entry.pos[1], entry.pos[2],
                                   n[0], n[1], n[2], light->pos[0], light->pos[1], light->pos[2], light->radius);
        }
    });
}

bool castsshadow(const tframe &f, zu_tactor *actor)
{
    return (f.base->flags & ZU_BASE_FLAGRENDERSHADOW) && (actor->flags & ZU_ACTOR_SHADOW) &&
           f.base->shadowdistance > actor->cameradistance;
}

// The shadow of a top-level actor.
void actorshadow(const tframe &f, zu_tactor *actor, zu_tskin *skin)
{
    int level = shadowlodof(skin);
    zu_tscn3d *scene = zu_skin_getscn3d(skin, level);
    if (scene == nullptr || actor->sector == -1 || !zu_world3d_issectorrendered(f.world, actor->sector)) return;
    zu_skin_process(skin, f.world, level, actor->pos[0], actor->pos[1], actor->pos[2], actor->ang[0], actor->ang[1],
                    actor->ang[2], actor->custommatrix.get(), nullptr, 0, nullptr, actor->lastcount,
                    actor->blendcount, actor->blendfactor, 0);
    projectshadows(f, scene, actor->model.get(), actor->pos, actor->sector, actor->colnorm, actor->cameradistance);
}

tlit litof(zu_tactor *placed, zu_tactor *actor)
{
    return {placed->pos, placed->sector, std::max(actor->colcylinder[0], actor->colcylinder[1])};
}

// Lights, poses and draws an actor alone at the top of its chain, at its
// level of detail.
void drawactor(const tframe &f, zu_tactor *actor, zu_tskin *skin, int level)
{
    zu_tmodel *model = actor->model.get();
    auto process = [&](int mode) {
        zu_skin_process(skin, f.world, level, actor->pos[0], actor->pos[1], actor->pos[2], actor->ang[0],
                        actor->ang[1], actor->ang[2], actor->custommatrix.get(), nullptr, 0, nullptr,
                        actor->lastcount, actor->blendcount, actor->blendfactor, mode);
    };
    int mode = (model->flags & 8) ? modedynamic : modedisplay;
    mode = lightscene(f, model, zu_skin_getscn3d(skin, level), litof(actor, actor), mode,
                      [&] { process(modetransform); });
    process(mode);
}

// The actors hanging from top, drawn at its place with its play state.
void drawchain(const tframe &f, zu_tactor *top, int level)
{
    for (zu_tactor *member = top->nextlink.get(); member != nullptr; member = member->nextlink.get()) {
        if ((member->flags & ZU_ACTOR_DISPLAYED) == 0) continue;
        member->flags |= ZU_ACTOR_VISIBLE;
        member->cameradistance = top->cameradistance;
        zu_tmodel *model = member->model.get();
        zu_tskin *skin = skinof(member);
        if (model == nullptr || skin == nullptr || hidden(member, member->cameradistance) || !animvalid(member, skin))
            continue;
        zu_tobj3d *object = member->linkobject[level].get();
        zu_tactor *parent = member->linkparent.get();
        zu_tskin *parentskin = parent ? skinof(parent) : nullptr;
        auto process = [&](int at, int mode) {
            zu_skin_process(skin, f.world, at, top->pos[0], top->pos[1], top->pos[2], top->ang[0], top->ang[1],
                            top->ang[2], top->custommatrix.get(), parentskin, level, object, top->lastcount,
                            top->blendcount, top->blendfactor, mode);
        };
        int own = lodof(f.base, skin, member->cameradistance);
        int mode = lightscene(f, model, zu_skin_getscn3d(skin, own), litof(top, member), modeattacheddisplay,
                              [&] { process(own, modeattachedtransform); });
        process(own, mode);
        if (!castsshadow(f, member)) continue;
        int shadowlevel = shadowlodof(skin);
        zu_tscn3d *scene = zu_skin_getscn3d(skin, shadowlevel);
        if (scene == nullptr || top->sector == -1 || !zu_world3d_issectorrendered(f.world, top->sector)) continue;
        process(shadowlevel, modeattachedpose);
        projectshadows(f, scene, model, top->pos, top->sector, top->colnorm, member->cameradistance);
    }
}

float cameradistanceof(zu_tbase *base, zu_tactor *actor)
{
    const float *c = base->camerapos;
    return zu_eng3d_getdistpoint(actor->pos[0], actor->pos[1], actor->pos[2], c[0], c[1], c[2]);
}

// Steps shared by top-level actors and projectiles: distance, visibility,
// level choice, lighting and drawing. The skin drawn, or null.
zu_tskin *display(const tframe &f, zu_tactor *actor, int *level)
{
    actor->cameradistance = cameradistanceof(f.base, actor);
    zu_tmodel *model = actor->model.get();
    if (model == nullptr || model->customskin != 0) return nullptr;
    zu_actor_computevisibility(f.base, actor);
    if ((actor->flags & ZU_ACTOR_VISIBLE) == 0) return nullptr;
    zu_tskin *skin = model->skin.get();
    if (skin == nullptr || !animvalid(actor, skin)) return nullptr;
    *level = lodof(f.base, skin, actor->cameradistance);
    drawactor(f, actor, skin, *level);
    return skin;
}

template <typename F> void eachprojectile(zu_tbase *base, F f)
{
    zu_txarray *list = base->projectile.get();
    void *next = nullptr;
    for (void *p = zu_xarray_getcellfirst(list, 0); p != nullptr; p = next) {
        next = zu_xarray_getnextcell(list, p);
        f(static_cast<zu_tactor *>(p));
    }
}

// The immediate lights live one frame. What a cell owns is its own: the
// frame gives copies of level lights none of the original's.
void deleteimmediatelights(zu_tbase *base)
{
    zu_txarray *list = base->immediatelight.get();
    if (list == nullptr) return;
    eachlight(base, [](zu_tlight *light) {
        zu_light_releaseparentclass(light);
        zu_field_free(light->field.get());
        zu_p32set(light->field, static_cast<zu_tfield *>(nullptr));
    });
    zu_xarray_deleteall(list);
}

} // namespace

void zu_base_enddisplay(zu_tbase *base)
{
    if (base == nullptr) return;
    zu_profile_beginelementtime(ZU_PROFILE_BASE);
    if ((base->flags & ZU_BASE_FLAGINSTALLED) == 0) zu_sys_assert(ZU_BASE_NOTINSTALLEDERROR, __FILE__, __LINE__);
    if (base->flags & ZU_BASE_FLAGDISPLAYCLOSED) {
        zu_sys_assert("Error, zu_base::startdisplay() was not called!", __FILE__, __LINE__);
        zu_profile_endelementtime(ZU_PROFILE_BASE);
        return;
    }
    tframe f = {base, base->world.get(), nullptr, false};
    const bool locked = (base->flags & ZU_BASE_FLAGLOCKDISPLAY) != 0;
    const bool hardware = (zu_eng3d_getflag() & ZU_ENG3D_HARDWARE) != 0;
    zu_world3d_setcamera(f.world, base->camerapos[0], base->camerapos[1], base->camerapos[2], base->cameraang[0],
                         base->cameraang[1], base->cameraang[2]);
    if (base->baseclass)
        zu_actor_runlabel(nullptr, base->baseclass.get(), base->label[ZU_BASE_LABELDISPLAY3D], -1, nullptr, 0, 0);

    if (!locked) {
        eachlight(base, [&](zu_tlight *light) {
            light->sector = zu_world3d_testsector(f.world, light->sector, light->pos[0], light->pos[1], light->pos[2]);
            if (!enabled(light) || (light->flags & ZU_LIGHT_WORLD) == 0) return;
            const int32_t *c = light->color;
            const float *p = light->pos;
            if (light->flags & ZU_LIGHT_AMBIENT) {
                zu_world3d_addambient(f.world, c[0], c[1], c[2], p[0], p[1], p[2], light->radius);
                return;
            }
            zu_world3d_addomni(f.world, c[0], c[1], c[2], p[0], p[1], p[2], light->radius);
            if (hardware) zu_driver_render3daddstaticlight(p[0], p[1], p[2], light->radius, c[0], c[1], c[2]);
        });
    }

    f.matrix = zu_world3d_getmatrix(f.world);
    if (base->flags & ZU_BASE_FLAGRENDERSHADOW) zu_shadow3d_setcollisionid(base->shadowcollisionid);

    if (!locked) {
        if (base->flags & ZU_BASE_FLAGRENDERSHADOW) castershadows(f);
        // Labels may change the list: the count is read for every actor.
        for (int i = 0; i < base->nbactor; i++) {
            zu_tactor *actor = zu_base_getindexedactor(base, i);
            if (actor == nullptr || hidden(actor, actor->cameradistance)) continue;
            if (!actor->wexclass || actor->label[ZU_ACTOR_LABELDISPLAY3D] == -1) continue;
            zu_actor_runlabel(actor, actor->wexclass.get(), actor->label[ZU_ACTOR_LABELDISPLAY3D], -1, nullptr, 1, 1);
        }
    }

    for (int i = 0; i < base->nbactor; i++)
        zu_base_getindexedactor(base, i)->flags &= ~ZU_ACTOR_VISIBLE;

    if (!locked) {
        for (int i = 0; i < base->nbactor; i++) {
            zu_tactor *actor = zu_base_getindexedactor(base, i);
            if (actor->linkparent) continue;
            int level = 0;
            zu_tskin *skin = display(f, actor, &level);
            if (skin == nullptr) continue;
            if (castsshadow(f, actor)) actorshadow(f, actor, skin);
            drawchain(f, actor, level);
        }
    }

    eachprojectile(base, [](zu_tactor *p) { p->flags &= ~ZU_ACTOR_VISIBLE; });
    if (!locked) {
        eachprojectile(base, [&](zu_tactor *p) {
            int level = 0;
            display(f, p, &level);
        });
        zu_particle_display(base);
    }

    zu_world3d_enddisplay(f.world, locked ? 0 : 1);
    deleteimmediatelights(base);
    if (!hardware && base->baseclass)
        zu_actor_runlabel(nullptr, base->baseclass.get(), base->label[ZU_BASE_LABELDISPLAY2D], -1, nullptr, 0, 0);
    zu_profile_endelementtime(ZU_PROFILE_BASE);
}
