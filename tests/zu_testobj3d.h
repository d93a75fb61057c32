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

#include <algorithm>
#include <array>
#include <cmath>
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

// The face octree of an object, built as scenes build theirs: faces by
// their scene-space boxes.
inline void *faceinsert(float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius, int *id,
                        void *user, int mode)
{
    auto *o = static_cast<zu_tobj3d *>(user);
    if (radius == nullptr) return nullptr;
    auto box = [&](int f, float lo[3], float hi[3]) {
        for (int c = 0; c < o->face[f].nbpoint; c++) {
            const float *p = o->point.get() + 3 * o->pointface[o->face[f].firstpoint + c].point;
            for (int a = 0; a < 3; a++) {
                float v = p[a] + o->pos[a];
                if (c == 0 || v < lo[a]) lo[a] = v;
                if (c == 0 || v > hi[a]) hi[a] = v;
            }
        }
    };
    float lo[3], hi[3];
    if (mode == zu_octree_callbackparamnode) {
        const float c[3] = {cx, cy, cz};
        for (int f = *id; f < o->nbface; f++) {
            box(f, lo, hi);
            float e[3];
            for (int a = 0; a < 3; a++)
                e[a] = std::max(std::fabs(lo[a] - c[a]), std::fabs(hi[a] - c[a]));
            if (*sx >= e[0] && *sy >= e[1] && *sz >= e[2]) {
                *sx = e[0], *sy = e[1], *sz = e[2];
                *id = f;
                *radius = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
                return &o->face[f];
            }
        }
        return nullptr;
    }
    if (*id < 0 || *id >= o->nbface) return nullptr;
    box(*id, lo, hi);
    float *s[3] = {sx, sy, sz};
    for (int a = 0; a < 3; a++)
        *s[a] = mode == zu_octree_callbackparamposition ? (lo[a] + hi[a]) * 0.5f : (hi[a] - lo[a]) * 0.5f;
    if (mode == zu_octree_callbackparamsize) *radius = std::sqrt(*sx * *sx + *sy * *sy + *sz * *sz);
    return &o->face[*id];
}

// Builds the object's face octree over its box (bounding sphere made
// first) in place of any; false when the build gives none.
inline bool buildfaceoctree(zu_tobj3d *o, zu_tscn3d *scene, float minsize = 1.0f)
{
    zu_octree_deleteall(&o->octree);
    zu_toctree *t = zu_octree_new(o->pos[0] + o->spherepos[0], o->pos[1] + o->spherepos[1], o->pos[2] + o->spherepos[2],
                                  o->size[0], o->size[1], o->size[2], minsize, faceinsert, o);
    if (t == nullptr) return false;
    o->octree = *t;
    zu_mem_dealloc(t);
    zu_obj3d_makepointer(o, scene);
    return true;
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

// The tags (u of channel 0) of every face's corners, face by face.
inline std::vector<std::vector<int>> facetags(zu_tobj3d *o)
{
    std::vector<std::vector<int>> tags;
    for (int f = 0; f < o->nbface; f++) {
        tags.emplace_back();
        for (int c = 0; c < o->face[f].nbpoint; c++)
            tags.back().push_back((int)o->pointface[o->face[f].firstpoint + c].u[0]);
    }
    return tags;
}

// The weld's outcome from its description, over plain arrays: each used
// point is merged into the first earlier point that stays and lies closer
// than the size; faces lose repeated neighbours until none is left, and
// faces under 3 corners go, then points no face uses.
struct toracle {
    std::vector<std::vector<std::array<float, 3>>> faces;
    std::vector<std::vector<int>> tags;
    int points = 0;
};

inline toracle weldoracle(const std::vector<std::array<float, 3>> &p,
                          const std::vector<std::vector<std::array<int, 2>>> &faces, float w)
{
    int n = (int)p.size();
    std::vector<int> used((size_t)n, 0), rep((size_t)n, -1);
    for (auto &f : faces)
        for (auto &c : f)
            used[(size_t)c[0]] = 1;
    auto d2 = [&](int a, int b) {
        float dx = p[(size_t)a][0] - p[(size_t)b][0], dy = p[(size_t)a][1] - p[(size_t)b][1],
              dz = p[(size_t)a][2] - p[(size_t)b][2];
        return dx * dx + dy * dy + dz * dz;
    };
    for (int i = 0; i < n; i++) {
        if (!used[(size_t)i] || rep[(size_t)i] >= 0) continue;
        rep[(size_t)i] = i;
        for (int k = i + 1; k < n; k++)
            if (used[(size_t)k] && rep[(size_t)k] < 0 && d2(i, k) < w * w) rep[(size_t)k] = i;
    }
    toracle o;
    std::vector<int> kept((size_t)n, 0);
    for (auto &f : faces) {
        std::vector<std::array<int, 2>> c;
        for (auto &x : f)
            c.push_back({rep[(size_t)x[0]], x[1]});
        for (bool changed = true; changed && c.size() >= 2;) {
            changed = false;
            for (size_t k = 0; k + 1 < c.size(); k++)
                if (c[k][0] == c[k + 1][0]) {
                    c.erase(c.begin() + (long)k + 1);
                    changed = true;
                    break;
                }
            if (c.size() >= 2 && c.front()[0] == c.back()[0]) c.pop_back(), changed = true;
        }
        if (c.size() < 3) continue;
        std::vector<std::array<float, 3>> pos;
        std::vector<int> tag;
        for (auto &x : c)
            pos.push_back(p[(size_t)x[0]]), tag.push_back(x[1]), kept[(size_t)x[0]] = 1;
        o.faces.push_back(pos);
        o.tags.push_back(tag);
    }
    for (int i = 0; i < n; i++)
        o.points += kept[(size_t)i];
    return o;
}

// What must hold after any weld: no face under 3 corners, no two points
// closer than the size, all pairs compared.
inline void checkwelded(zu_tobj3d *o, float w)
{
    for (int f = 0; f < o->nbface; f++)
        ASSERT_GE(o->face[f].nbpoint, 3);
    for (int i = 0; i < o->nbpoint; i++)
        for (int k = i + 1; k < o->nbpoint; k++) {
            float dx = o->point[3 * i] - o->point[3 * k], dy = o->point[3 * i + 1] - o->point[3 * k + 1],
                  dz = o->point[3 * i + 2] - o->point[3 * k + 2];
            ASSERT_GE(dx * dx + dy * dy + dz * dz, w * w) << "points " << i << " and " << k;
        }
}

} // namespace zu_testobj3d
