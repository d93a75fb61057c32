// Small mesh objects for tests, each alone in a scene of its own so that
// no later object moves it: points and faces written straight into the
// record, a box, the bounding sphere, camera points.
#pragma once

#include "zu_test.h"

#include "zu_array.h"
#include "zu_eng3d.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"

#include <array>
#include <vector>

class ZuMeshTest : public ZuDriverTest {
  protected:
    std::vector<zu_tscn3d *> scenes;
    float weldingsize = 0.0f;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        weldingsize = ptr_teng3d.weldingsize;
    }
    void TearDown() override
    {
        for (zu_tscn3d *s : scenes)
            zu_scn3d_free(s);
        ptr_teng3d.weldingsize = weldingsize;
        ZuDriverTest::TearDown();
    }

    // An object of the given object-space points and faces (corner lists)
    // at the pivot; faces as zu_obj3d_insertface makes them.
    zu_tobj3d *mesh(const std::vector<std::array<float, 3>> &points, const std::vector<std::vector<int>> &faces,
                    std::array<float, 3> pivot = {0, 0, 0})
    {
        zu_tscn3d *scene = zu_scn3d_new();
        scenes.push_back(scene);
        zu_tobj3d *o =
            zu_scn3d_getindexedobj3d(scene, zu_scn3d_insertobj3d(scene, "mesh", pivot[0], pivot[1], pivot[2]));
        for (const auto &p : points)
            zu_obj3d_insertpoint(o, p[0], p[1], p[2]);
        for (const auto &f : faces) {
            zu_obj3d_insertface(o, 0, 0, 0);
            tobj3dface &face = o->face[o->nbface - 1];
            int first = face.firstpoint;
            if (f.size() > 3) zu_array_insertp32(o->nbpointface, o->pointface, o->nbpointface, (int)f.size() - 3);
            o->face[o->nbface - 1].nbpoint = (uint16_t)f.size();
            for (size_t k = 0; k < f.size(); k++)
                o->pointface[first + (int)k].point = f[k];
        }
        zu_obj3d_makepointer(o, scene);
        return o;
    }

    // The box from (x0, y0, z0) to (x1, y1, z1), faces wound outward.
    zu_tobj3d *box(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        std::vector<std::array<float, 3>> points;
        for (int i = 0; i < 8; i++)
            points.push_back({((i + 1) & 2) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? z1 : z0});
        return mesh(points, {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}});
    }

    // The first face whose corners all lie at value on the axis (scene
    // space), or -1.
    static int facefacing(zu_tobj3d *o, int axis, float value)
    {
        for (int i = 0; i < o->nbface; i++) {
            bool all = true;
            for (int k = 0; k < o->face[i].nbpoint; k++) {
                float p[3];
                zu_obj3d_getpointface(o, i, k, &p[0], &p[1], &p[2]);
                all = all && p[axis] == value;
            }
            if (all) return i;
        }
        return -1;
    }
};

// The bounding sphere of the points: centre of their box, radius the
// length of its half extents.
inline void zu_testmesh_sphere(zu_tobj3d *o)
{
    float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    for (int i = 0; i < o->nbpoint; i++)
        for (int a = 0; a < 3; a++) {
            float v = o->point[3 * i + a];
            if (i == 0 || v < low[a]) low[a] = v;
            if (i == 0 || v > high[a]) high[a] = v;
        }
    float r2 = 0;
    for (int a = 0; a < 3; a++) {
        o->spherepos[a] = (low[a] + high[a]) / 2;
        float h = (high[a] - low[a]) / 2;
        o->size[a] = h + 0.5f;
        r2 += h * h;
    }
    o->sphere = std::sqrt(r2);
}

// Camera points: every point moved by (dx, dy, dz).
inline void zu_testmesh_camera(zu_tobj3d *o, float dx, float dy, float dz)
{
    const float d[3] = {dx, dy, dz};
    for (int i = 0; i < o->nbpoint; i++)
        for (int a = 0; a < 3; a++)
            o->camerapoints[3 * i + a] = o->point[3 * i + a] + d[a];
}
