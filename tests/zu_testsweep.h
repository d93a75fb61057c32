// Levels for tests of the level sweeps and of actors' collision: one cube
// room (zu_testrooms) given walls, floors and posts of a collision id,
// actors on models with chosen collision flags, and skins made of boxes.
#pragma once

#include "zu_testlevel.h"
#include "zu_testrooms.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_eventbox.h"
#include "zu_model.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_world3d.h"

#include <cmath>
#include <string>
#include <vector>

namespace zu_testsweep {

constexpr int WALL = 4;   // collision id of the world's obstacles
constexpr int ACTORS = 1; // collision id of the actors

struct tbox {
    std::string name;
    float x, y, z; // centre, relative to the pivot
    float half;
    int collisionid;
};

// A scene of closed one-sided boxes, faces outward.
inline zu_tscn3d *boxes(const std::vector<tbox> &list)
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_setname(scene, "boxes");
    zu_scn3d_insertmaterial3d(scene, zu_bitmap_create("skin", 8, 8, 16), 0);
    for (const tbox &b : list) {
        zu_scn3d_createbox(scene, b.name.c_str(), b.x, b.y, b.z, b.half, b.half, b.half, 0, 2, 255, 90, 90, 90);
        zu_tobj3d *o = zu_scn3d_getnamedobj3d(scene, b.name.c_str());
        zu_obj3d_setcollisionid(o, b.collisionid);
    }
    return scene;
}

// The world's object index rebuilt after objects were added; portals are
// found again by name.
inline void relink(zu_tworld3d *world)
{
    using namespace zu_testrooms;
    zu_world3d_insertoctree(world);
    for (int s = 0; s < zu_world3d_getnbsector(world); s++) {
        zu_tworld3dsector *c = zu_world3d_getindexedsector(world, s);
        for (int i = 0; i < c->nbportal; i++)
            c->portal[i].object = objectindex(c->scene.get(), portalname(s, c->portal[i].link));
    }
}

// Hangs an object just added to sector s's scene below the room's volume
// (which alone finds a point's room), with the collision id.
inline zu_tobj3d *settle(zu_tworld3d *world, int s, int collisionid)
{
    using namespace zu_testrooms;
    zu_tscn3d *scene = zu_world3d_getindexedsector(world, s)->scene.get();
    int last = zu_scn3d_getnbobj3d(scene) - 1;
    zu_obj3d_setcollisionid(zu_scn3d_getindexedobj3d(scene, last), collisionid);
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
        zu_obj3d_makepointer(zu_scn3d_getindexedobj3d(scene, i), scene);
    zu_scn3d_linkobj3d(scene, last, objectindex(scene, roomname(s)));
    return zu_scn3d_getindexedobj3d(scene, last);
}

// A two-sided wall across the z axis at depth z, 100 wide and high.
inline void wall(zu_tworld3d *world, int s, const char *name, float x, float y, float z, float half = 50, int axis = 2)
{
    zu_tscn3d *scene = zu_world3d_getindexedsector(world, s)->scene.get();
    zu_testrooms::quad(scene, name, x, y, z, half, axis, ZU_RENDER_FLAT, {9, 9, 9});
    settle(world, s, WALL);
}

// A closed one-sided box (a floor slab, a post) of half size h.
inline void block(zu_tworld3d *world, int s, const char *name, float x, float y, float z, float h)
{
    zu_tscn3d *scene = zu_world3d_getindexedsector(world, s)->scene.get();
    zu_scn3d_createbox(scene, name, x, y, z, h, h, h, 0, 2, 255, 90, 90, 90);
    settle(world, s, WALL);
}

// A new model with the flags, cylinder and mass, and one actor on it at
// (x, y, z), started, with the actors' collision id; the actor.
inline zu_tactor *actor(zu_tbase *base, const char *name, int flags, float x, float y, float z, float height = 40,
                        float radius = 10, int mass = 0)
{
    zu_base_insertmodel(base, name);
    int m = zu_base_getnbmodel(base) - 1;
    zu_tmodel *model = zu_base_getindexedmodel(base, m);
    model->flags = flags;
    zu_model_setcolcylinder(model, height, radius);
    zu_model_setmass(model, mass);
    zu_base_insertactor(base, name, m, x, y, z, 0, 0, 0);
    zu_tactor *a = zu_base_getindexedactor(base, zu_base_getnbactor(base) - 1);
    zu_actor_start(a);
    a->colid = ACTORS;
    a->sector = 0;
    return a;
}

// Gives the actor's model a skin of the boxes at level 0 (the model's
// cylinder is kept).
inline void skin(zu_tbase *base, zu_tactor *a, const std::vector<tbox> &list)
{
    zu_tmodel *model = a->model.get();
    float h = model->colheight, r = model->colradius;
    zu_model_insertskin(base, model, boxes(list));
    zu_model_setcolcylinder(model, h, r);
}

inline float distance2d(float ax, float az, float bx, float bz) { return std::hypot(ax - bx, az - bz); }

struct tsweep {
    int hit = 0;
    float end[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
};

inline tsweep cylinder(zu_tbase *base, int id, const float s[3], const float e[3], float radius, int flag)
{
    tsweep r;
    for (int i = 0; i < 3; i++)
        r.end[i] = e[i];
    r.normal[0] = r.normal[1] = r.normal[2] = 99.0f;
    r.hit = zu_base_testcol3dcylinder(base, id, s[0], s[1], s[2], radius, &r.end[0], &r.end[1], &r.end[2], &r.normal[0],
                                      &r.normal[1], &r.normal[2], flag);
    return r;
}

inline tsweep sphere(zu_tbase *base, int id, const float c[3], float radius, int flag)
{
    tsweep r;
    for (int i = 0; i < 3; i++)
        r.end[i] = -12345.0f;
    r.normal[0] = r.normal[1] = r.normal[2] = 99.0f;
    r.hit = zu_base_testcol3dsphere(base, id, c[0], c[1], c[2], radius, &r.end[0], &r.end[1], &r.end[2], &r.normal[0],
                                    &r.normal[1], &r.normal[2], flag);
    return r;
}

} // namespace zu_testsweep

// A base of one room of side 200 about the origin, not installed; its
// actors are started by hand.
class ZuSweepTest : public ZuBaseTestOf<ZuScriptCallTest> {
  protected:
    zu_tworld3d *world = nullptr;
    void SetUp() override
    {
        ZuBaseTestOf<ZuScriptCallTest>::SetUp();
        zu_base_insertworld3d(base, zu_testrooms::build(zu_testrooms::row(1)));
        world = zu_base_getworld3d(base);
        ptr_teng3dcol3dinfo = teng3dcol3dinfo{};
    }
};
