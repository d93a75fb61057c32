// Small levels for tests of the world's display, visibility and
// collision: cube rooms, each a sector whose hidden closed cube is its
// volume, holding one coloured quad; doors between rooms are portal quads
// of both rooms at the same spot, linked both ways by name.
#pragma once

#include "zu_test.h"

#include "zu_array.h"
#include "zu_eng3d.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_world3d.h"

#include <array>
#include <string>
#include <vector>

namespace zu_testrooms {

struct troom {
    float x, y, z; // centre
    float half;    // half the side
    std::array<uint8_t, 3> colour;
    std::array<float, 3> thing; // the quad's centre, relative to the room's
};

// A door between rooms a and b: a portal quad of half size `half` centred
// at (x, y, z), in the plane facing the axis (0 x, 2 z).
struct tdoor {
    int a, b;
    float x, y, z, half;
    int axis;
};

struct tlevel {
    std::vector<troom> rooms;
    std::vector<tdoor> doors;
};

inline std::string roomname(int k) { return "sector_" + std::to_string(k); }
inline std::string thingname(int k) { return "thing_" + std::to_string(k); }
inline std::string portalname(int from, int to) { return "portal_" + std::to_string(from) + "_" + std::to_string(to); }

// A flat square of half size h about (x, y, z) in the plane facing axis,
// both sides drawn, flat colour.
inline zu_tobj3d *quad(zu_tscn3d *scene, const std::string &name, float x, float y, float z, float h, int axis,
                       int mode, std::array<uint8_t, 3> colour)
{
    zu_scn3d_insertobj3d(scene, name.c_str(), x, y, z);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, zu_scn3d_getnbobj3d(scene) - 1);
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto &c : corner) {
        if (axis == 2)
            zu_obj3d_insertpoint(o, c[0] * h, c[1] * h, 0);
        else
            zu_obj3d_insertpoint(o, 0, c[1] * h, c[0] * h);
    }
    zu_obj3d_insertface(o, 0, 1, 2);
    tobj3dpointface *p = zu_array_insertp32(o->nbpointface, o->pointface, o->nbpointface);
    p->point = 3;
    tobj3dface &f = o->face[0];
    f.nbpoint = 4;
    f.flags = zu_obj3dface_flagtwosided;
    f.rendermode[0] = (uint8_t)mode;
    f.color[0][0] = 255;
    for (int k = 0; k < 3; k++)
        f.color[0][k + 1] = colour[(size_t)k];
    for (int c = 0; c < 4; c++) {
        tobj3dpointface &pf = o->pointface[f.firstpoint + c];
        pf.color[0] = 255;
        for (int k = 0; k < 3; k++)
            pf.color[k + 1] = pf.dynamiccolor[k + 1] = colour[(size_t)k];
    }
    zu_obj3d_makesphere(o);
    return o;
}

// A closed cube of half size h about (x, y, z), faces turned outward,
// hidden: the volume by which the world finds a point's sector.
inline zu_tobj3d *volume(zu_tscn3d *scene, const std::string &name, float x, float y, float z, float h)
{
    zu_scn3d_insertobj3d(scene, name.c_str(), x, y, z);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, zu_scn3d_getnbobj3d(scene) - 1);
    for (int k = 0; k < 8; k++)
        zu_obj3d_insertpoint(o, (k & 1) ? h : -h, (k & 2) ? h : -h, (k & 4) ? h : -h);
    const int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    for (const auto &f : faces) {
        zu_obj3d_insertface(o, f[0], f[1], f[2]);
        tobj3dpointface *p = zu_array_insertp32(o->nbpointface, o->pointface, o->nbpointface);
        p->point = f[3];
        tobj3dface &face = o->face[o->nbface - 1];
        face.nbpoint = 4;
        face.rendermode[0] = ZU_RENDER_FLAT;
    }
    zu_obj3d_makesphere(o);
    zu_obj3d_hide(o);
    return o;
}

inline int objectindex(zu_tscn3d *scene, const std::string &name)
{
    zu_tobj3d *o = zu_scn3d_getnamedobj3d(scene, name.c_str());
    return o == nullptr ? -1 : zu_scn3d_getobj3dindex(scene, o);
}

// The level as a world: a sector per room in order, object indexes built,
// portals linked both ways (a's to b first, as the doors come).
inline zu_tworld3d *build(const tlevel &level, int portalmode = ZU_RENDER_NULL)
{
    zu_tworld3d *world = zu_world3d_new("level");
    for (size_t k = 0; k < level.rooms.size(); k++) {
        const troom &r = level.rooms[k];
        zu_tscn3d *scene = zu_scn3d_new();
        zu_scn3d_setname(scene, roomname((int)k).c_str());
        volume(scene, roomname((int)k), r.x, r.y, r.z, r.half);
        quad(scene, thingname((int)k), r.x + r.thing[0], r.y + r.thing[1], r.z + r.thing[2], r.half * 0.2f, 2,
             ZU_RENDER_FLAT, r.colour);
        for (const tdoor &d : level.doors)
            for (int side = 0; side < 2; side++) {
                int from = side == 0 ? d.a : d.b, to = side == 0 ? d.b : d.a;
                if (from == (int)k)
                    quad(scene, portalname(from, to), d.x, d.y, d.z, d.half, d.axis, portalmode, {255, 255, 255});
            }
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
            zu_obj3d_makepointer(zu_scn3d_getindexedobj3d(scene, i), scene);
        // The volume is the only root, as in a built world.
        for (int i = 1; i < zu_scn3d_getnbobj3d(scene); i++)
            zu_scn3d_linkobj3d(scene, i, 0);
        zu_scn3d_check(scene);
        zu_world3d_insertsector(world, scene);
    }
    zu_world3d_insertoctree(world);
    for (const tdoor &d : level.doors)
        for (int side = 0; side < 2; side++) {
            int from = side == 0 ? d.a : d.b, to = side == 0 ? d.b : d.a;
            zu_tworld3dsector *s = zu_world3d_getindexedsector(world, from);
            zu_world3d_linksector(s, to, objectindex(s->scene.get(), portalname(from, to)));
        }
    return world;
}

// Rooms of side 200 in a row along -z from the origin, doors of half size
// 30 in the walls between them, each room's quad off the axis so that the
// rooms behind stay in sight.
inline tlevel row(int n)
{
    tlevel level;
    const std::array<uint8_t, 3> colours[6] = {{250, 40, 40},  {40, 250, 40},  {40, 40, 250},
                                               {250, 250, 40}, {40, 250, 250}, {250, 40, 250}};
    for (int k = 0; k < n; k++) {
        float side = (k % 2) ? 1.0f : -1.0f;
        level.rooms.push_back({0, 0, -200.0f * k, 100, colours[k % 6], {side * 40.0f, side * 25.0f, -30}});
        if (k > 0) level.doors.push_back({k - 1, k, 0, 0, -200.0f * k + 100, 30, 2});
    }
    return level;
}

inline int sectorflags(zu_tworld3d *w, int s) { return zu_world3d_getindexedsector(w, s)->flags; }

// The portal of sector s towards t, null when none.
inline tworld3dportal *portal(zu_tworld3d *w, int s, int t)
{
    zu_tworld3dsector *c = zu_world3d_getindexedsector(w, s);
    for (int i = 0; i < c->nbportal; i++)
        if (c->portal[i].link == t) return &c->portal[i];
    return nullptr;
}

inline int portalindex(zu_tworld3d *w, int s, int t)
{
    return (int)(portal(w, s, t) - zu_world3d_getindexedsector(w, s)->portal.get());
}

inline zu_tobj3d *portalobject(zu_tworld3d *w, int s, int t)
{
    return zu_scn3d_getindexedobj3d(zu_world3d_getindexedsector(w, s)->scene.get(), portal(w, s, t)->object);
}

} // namespace zu_testrooms
