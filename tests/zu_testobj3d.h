// Mesh objects for tests: a scene around every test, objects appended to
// it, faces of any corner count, morph frames and a face octree laid in by
// hand, and the corner positions of every face.
#pragma once

#include "zu_test.h"

#include "zu_array.h"
#include "zu_eng3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_scn3d.h"

#include <array>
#include <vector>

class ZuObj3dTest : public ZuDriverTest {
  public:
    zu_tscn3d *scene = nullptr;
    float weldingsize = 0.0f;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        weldingsize = ptr_teng3d.weldingsize;
        makescene();
    }
    void TearDown() override
    {
        freescene();
        ptr_teng3d.weldingsize = weldingsize;
        ZuDriverTest::TearDown();
    }
    void makescene() { scene = zu_scn3d_new(); }
    void freescene()
    {
        zu_scn3d_free(scene);
        scene = nullptr;
    }
    // The object array moves as it grows: addresses of earlier objects
    // are fetched again after this.
    zu_tobj3d *newobject(float x, float y, float z)
    {
        zu_scn3d_insertobj3d(scene, "object", x, y, z);
        return zu_scn3d_getindexedobj3d(scene, zu_scn3d_getnbobj3d(scene) - 1);
    }
    zu_tobj3d *object(int i) { return zu_scn3d_getindexedobj3d(scene, i); }
};

namespace zu_testobj3d {

// One more corner on point p for the last face, whose corners end the
// corner array (as after zu_obj3d_insertface).
inline void appendcorner(zu_tobj3d *o, int p)
{
    tobj3dpointface *c = zu_array_insertp32(o->nbpointface, o->pointface, o->nbpointface);
    c->point = p;
    o->face[o->nbface - 1].nbpoint++;
}

// A face on any number (3 or more) of valid points.
inline void addface(zu_tobj3d *o, const std::vector<int> &points)
{
    zu_obj3d_insertface(o, points[0], points[1], points[2]);
    for (size_t k = 3; k < points.size(); k++)
        appendcorner(o, points[k]);
}

// Morph frames from positions per frame and point, in place of any.
inline void setmorph(zu_tobj3d *o, const std::vector<std::vector<std::array<float, 3>>> &frames)
{
    zu_array_freep32(o->nbmorphpoint, o->morphpoint);
    o->nbmorph = (int32_t)frames.size();
    int n = o->nbpoint;
    if (frames.empty() || n == 0) return;
    float *p = static_cast<float *>(zu_mem_clearalloc((int)frames.size() * n * 12));
    for (size_t f = 0; f < frames.size(); f++)
        for (int i = 0; i < n; i++)
            for (int a = 0; a < 3; a++)
                p[3 * (f * (size_t)n + (size_t)i) + (size_t)a] = frames[f][(size_t)i][(size_t)a];
    zu_p32set(o->morphpoint, p);
    o->nbmorphpoint = (int32_t)frames.size() * n;
}

// A face octree of one root node, as if built, in place of any.
inline void giveoctree(zu_tobj3d *o)
{
    zu_octree_deleteall(&o->octree);
    zu_p32set(o->octree.node, static_cast<toctreenode *>(zu_mem_clearalloc((int)sizeof(toctreenode))));
    o->octree.nbnode = 1;
    o->octree.levels = 2;
}

// Object-space positions of every face's corners, face by face.
inline std::vector<std::vector<std::array<float, 3>>> facepositions(zu_tobj3d *o, bool scenespace = false)
{
    std::vector<std::vector<std::array<float, 3>>> all;
    for (int f = 0; f < o->nbface; f++) {
        all.emplace_back();
        for (int c = 0; c < o->face[f].nbpoint; c++) {
            int p = o->pointface[o->face[f].firstpoint + c].point;
            std::array<float, 3> q;
            for (int a = 0; a < 3; a++)
                q[(size_t)a] = o->point[3 * p + a] + (scenespace ? o->pos[a] : 0.0f);
            all.back().push_back(q);
        }
    }
    return all;
}

} // namespace zu_testobj3d
