// Small worlds for tests: sector scenes of closed boxes, pictures shared by
// name, and worlds of rooms in a row linked by portal objects.
#pragma once

#include "zu_test.h"

#include "zu_bitmap.h"
#include "zu_material3d.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_world3d.h"

#include <cstring>

namespace zu_testworld3d {

// A material whose picture is named `name`, 4 << seed pixels wide.
inline zu_tmaterial3d *material(const char *name, int seed)
{
    zu_tmaterial3d *m = zu_material3d_new();
    zu_tbitmap *b = zu_bitmap_create(name, 4 << seed, 8, 16);
    zu_material3d_setbitmap(m, b);
    return m;
}

// A scene named `name` with a closed box object of that name centred at
// x, y, z, of half size h, drawn with a material whose picture is
// `picture`, 4 << seed pixels wide.
inline zu_tscn3d *boxscene(const char *name, float x, float y, float z, float h, const char *picture = "stone",
                           int seed = 1)
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_setname(scene, name);
    zu_tbitmap *b = zu_bitmap_create(picture, 4 << seed, 8, 16);
    zu_scn3d_insertmaterial3d(scene, b, 0);
    zu_scn3d_createbox(scene, name, x, y, z, h, h, h, 0, 2, 255, 100, 100, 100);
    return scene;
}

// Adds a box object to a scene, returns its index.
inline int addbox(zu_tscn3d *scene, const char *name, float x, float y, float z, float h)
{
    zu_scn3d_createbox(scene, name, x, y, z, h, h, h, 0, 2, 255, 100, 100, 100);
    return zu_scn3d_getobj3dindex(scene, zu_scn3d_getnamedobj3d(scene, name));
}

// Rooms in a row along x, each 10 wide, with a portal box at each shared
// wall, linked both ways.
inline zu_tworld3d *row(int rooms)
{
    zu_tworld3d *world = zu_world3d_new("row");
    for (int i = 0; i < rooms; i++) {
        char name[32];
        snprintf(name, sizeof name, "sector_%d", i);
        zu_tscn3d *scene = boxscene(name, 10.0f * (float)i, 0, 0, 5);
        if (i > 0) addbox(scene, "portal_left", 10.0f * (float)i - 5.0f, 0, 0, 1);
        if (i + 1 < rooms) addbox(scene, "portal_right", 10.0f * (float)i + 5.0f, 0, 0, 1);
        zu_world3d_insertsector(world, scene);
    }
    for (int i = 0; i < rooms; i++) {
        zu_tscn3d *scene = zu_world3d_getindexedsector(world, i)->scene.get();
        zu_tworld3dsector *s = zu_world3d_getindexedsector(world, i);
        if (i > 0)
            zu_world3d_linksector(s, i - 1,
                                  zu_scn3d_getobj3dindex(scene, zu_scn3d_getnamedobj3d(scene, "portal_left")));
        if (i + 1 < rooms)
            zu_world3d_linksector(s, i + 1,
                                  zu_scn3d_getobj3dindex(scene, zu_scn3d_getnamedobj3d(scene, "portal_right")));
    }
    zu_world3d_insertoctree(world);
    return world;
}

} // namespace zu_testworld3d
