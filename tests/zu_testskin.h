// Skinned models for tests: a world around every test, small named
// objects with a face and key tracks, animation scenes whose objects match
// them by name, and the bytes of a skin's chunk.
#pragma once

#include "zu_test.h"
#include "zu_testchunk.h"

#include "zu_array.h"
#include "zu_eng3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <array>
#include <string>
#include <vector>

using zu_tpoints = std::vector<std::array<float, 3>>;

class ZuSkinTest : public ZuDriverTest {
  protected:
    zu_tworld3d *world = nullptr;
    float weldingsize = 0.0f;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        weldingsize = ptr_teng3d.weldingsize;
        world = zu_world3d_new("world");
    }
    void TearDown() override
    {
        zu_world3d_free(world);
        ptr_teng3d.weldingsize = weldingsize;
        ZuDriverTest::TearDown();
    }
};

namespace zu_testskin {

// An object of the given points at the pivot x, y, z; a fan of faces over
// the points keeps it alive through the scene check.
inline int addobject(zu_tscn3d *s, const char *name, const zu_tpoints &points, float x = 0, float y = 0, float z = 0)
{
    int index = zu_scn3d_insertobj3d(s, name, x, y, z);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, index);
    for (const auto &p : points)
        zu_obj3d_insertpoint(o, p[0], p[1], p[2]);
    for (int i = 2; i < (int)points.size(); i++)
        zu_obj3d_insertface(o, 0, i - 1, i);
    return index;
}

// Three points of a small triangle at x.
inline zu_tpoints triangle(float x) { return {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}; }

// n keys: positions (base + k, 0, 0), no rotation.
inline void addkeys(zu_tobj3d *o, int n, float base)
{
    for (int k = 0; k < n; k++) {
        zu_teng3dquatern key = {{base + (float)k, 0, 0, 0, 0, 0, 1}};
        zu_obj3d_insertquaternanim(o, k, &key);
    }
}

// An animation scene: one object per name, each with n keys from base.
inline zu_tscn3d *animscene(const std::vector<std::string> &names, int n, float base, int speed = 256)
{
    zu_tscn3d *s = zu_scn3d_new();
    for (const std::string &name : names) {
        int i = addobject(s, name.c_str(), triangle(0));
        addkeys(zu_scn3d_getindexedobj3d(s, i), n, base);
    }
    zu_scn3d_setquaternspeed(s, speed);
    zu_scn3d_updatenbmaxanim(s);
    return s;
}

// A weld entry of a level by hand: source object, seam object, links.
inline void addweld(zu_tskin *skin, int level, int src, int dst, const std::vector<std::array<int, 2>> &links)
{
    tskinweld *w = zu_array_insertp32(skin->nbweld[level], skin->weld[level], skin->nbweld[level]);
    w->srcobj3d = src;
    w->dstobj3d = dst;
    zu_txarray *x = zu_xarray_newarray((int)sizeof(tskinvertexlink));
    for (const auto &l : links) {
        auto *cell = static_cast<tskinvertexlink *>(zu_xarray_insertcellend(x));
        cell->src = l[0];
        cell->dst = l[1];
    }
    zu_p32set(w->vertexlink, x);
}

// A skin built by hand shares its pictures with the world as a loaded one
// does: each scene checked (which gives a scene without materials its
// default picture) and merged into the world's materials.
inline void settle(zu_tworld3d *world, zu_tskin *skin)
{
    for (int level = 0; level < ZU_SKIN_NBLOD; level++) {
        zu_tscn3d *s = zu_skin_getscn3d(skin, level);
        if (s == nullptr) continue;
        zu_scn3d_check(s);
        zu_world3d_updatescn3d(world, s);
    }
}

inline zu_testchunk::bytes save(zu_tskin *skin)
{
    return zu_testchunk::written([&](int h) { zu_skin_savechunck(skin, h); });
}

inline zu_tskin *load(zu_tworld3d *world, const zu_testchunk::bytes &b)
{
    return zu_testchunk::readback(b, [&](int h, int size) { return zu_skin_loadchunck(world, h, size, 0); });
}

// The links of an entry as pairs.
inline std::vector<std::array<int, 2>> links(zu_tskin *skin, int level, int entry)
{
    std::vector<std::array<int, 2>> v;
    for (int k = 0; k < zu_skin_weldgetnbvertexlink(skin, level, entry); k++)
        v.push_back(
            {zu_skin_weldgetsrcvertexlink(skin, level, entry, k), zu_skin_weldgetdstvertexlink(skin, level, entry, k)});
    return v;
}

} // namespace zu_testskin
