// Skin pose in world space (zu_skin_process, mode 0) of a skin of 2,000
// and 20,000 points in 16 objects, each object animated by two keys of
// position and rotation, with weld entries joining neighbouring objects
// (one link per 16 points), side by side:
// - SkinEngine: zu_skin_process at a counter between the two keys, which
//   interpolates each object's key, turns and moves its points and runs
//   the three weld passes;
// - SkinEigen (Debian libeigen3-dev): the same per-object rigid transforms
//   (the rotation and position the engine's keys give at that counter,
//   taken from the engine after one call) applied to the same points held
//   as a 3 x n matrix per object, then the same three weld passes over the
//   same links.
// Counter points/s is the points posed per second. Before timing, the two
// sides' points are compared (maxdiff, the largest difference).
// Goal: Engine at most 1.5x Eigen.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include "zu_array.h"
#include "zu_bench.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

const int nbobject = 16;
const int counter = 96; // between the two keys at speed 256

struct tbody {
    zu_tworld3d *world;
    zu_tskin *skin;
};

tbody makeskin(int points)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    zu_tscn3d *s = zu_scn3d_new();
    int each = points / nbobject;
    for (int n = 0; n < nbobject; n++) {
        zu_scn3d_insertobj3d(s, "part", 0, 0, 0);
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, n);
        for (int k = 0; k < each; k++)
            zu_obj3d_insertpoint(o, u(random) + (float)n, u(random), u(random));
        for (int k = 2; k < each; k += 3)
            zu_obj3d_insertface(o, k - 2, k - 1, k);
        for (int k = 0; k < 2; k++) {
            float a = 0.3f * (float)(n + 1) * (float)k, h = a * 0.5f;
            zu_teng3dquatern key = {{(float)n * 2 + (float)k, (float)k, 0, 0, std::sin(h), 0, std::cos(h)}};
            zu_obj3d_insertquaternanim(o, k, &key);
        }
    }
    zu_scn3d_setquaternspeed(s, 256);
    zu_scn3d_updatenbmaxanim(s);
    zu_scn3d_setflag(s, ZU_SCN3D_PLACEMENT);
    zu_tskin *skin = zu_skin_new();
    zu_p32set(skin->scn3d[0], s);
    for (int n = 0; n + 1 < nbobject; n++) {
        tskinweld *w = zu_array_insertp32(skin->nbweld[0], skin->weld[0], skin->nbweld[0]);
        w->srcobj3d = n;
        w->dstobj3d = n + 1;
        zu_txarray *links = zu_xarray_newarray((int)sizeof(tskinvertexlink));
        for (int k = 0; k < each; k += 16)
            *static_cast<tskinvertexlink *>(zu_xarray_insertcellend(links)) = {k, each - 1 - k};
        zu_p32set(w->vertexlink, links);
    }
    return {zu_world3d_new("bench"), skin};
}

void freeskin(tbody &b)
{
    zu_skin_free(b.world, b.skin);
    zu_world3d_free(b.world);
}

void pose(const tbody &b)
{
    zu_skin_process(b.skin, b.world, 0, 10, 20, 30, 0, 0, 0, nullptr, nullptr, 0, nullptr, counter, 0, 1.0f, 0);
}

// What Eigen poses: per object its points, the rotation and translation the
// engine used, and the weld links.
struct teigen {
    std::vector<Eigen::Matrix3Xf> points, out;
    std::vector<Eigen::Matrix3f> rotation;
    std::vector<Eigen::Vector3f> translation;
    std::vector<std::vector<tskinvertexlink>> links;
};

teigen eigenof(const tbody &b)
{
    teigen e;
    zu_tscn3d *s = zu_skin_getscn3d(b.skin, 0);
    pose(b);
    for (int n = 0; n < s->nbobj3d; n++) {
        zu_tobj3d &o = s->obj3d[n];
        Eigen::Matrix3Xf p(3, o.nbpoint);
        for (int k = 0; k < o.nbpoint; k++)
            p.col(k) << o.point[3 * k], o.point[3 * k + 1], o.point[3 * k + 2];
        e.points.push_back(p);
        e.out.emplace_back(3, o.nbpoint);
        Eigen::Matrix3f r;
        for (int i = 0; i < 9; i++)
            r(i / 3, i % 3) = o.matrix.cell[i];
        e.rotation.push_back(r);
        e.translation.emplace_back(o.posdst[0], o.posdst[1], o.posdst[2]);
    }
    for (int w = 0; w < b.skin->nbweld[0]; w++) {
        zu_txarray *x = b.skin->weld[0][w].vertexlink.get();
        std::vector<tskinvertexlink> l;
        for (int k = 0; k < zu_xarray_getnbcell(x); k++)
            l.push_back(*static_cast<tskinvertexlink *>(zu_xarray_getcell(x, k, 0)));
        e.links.push_back(l);
    }
    return e;
}

void eigenpose(teigen &e)
{
    for (size_t n = 0; n < e.points.size(); n++)
        e.out[n].noalias() = (e.rotation[n] * e.points[n]).colwise() + e.translation[n];
    for (int pass = 0; pass < 3; pass++)
        for (size_t w = 0; w < e.links.size(); w++) {
            Eigen::Matrix3Xf &a = e.out[w], &b = e.out[w + 1];
            for (const tskinvertexlink &l : e.links[w]) {
                Eigen::Vector3f v =
                    pass < 2 ? Eigen::Vector3f((a.col(l.src) + b.col(l.dst)) * 0.5f) : Eigen::Vector3f(a.col(l.src));
                a.col(l.src) = v;
                b.col(l.dst) = v;
            }
        }
}

void SkinEngine(benchmark::State &state)
{
    zu_benchengine engine(64 << 20);
    tbody b = makeskin((int)state.range(0));
    teigen e = eigenof(b);
    eigenpose(e);
    pose(b);
    float diff = 0;
    zu_tscn3d *s = zu_skin_getscn3d(b.skin, 0);
    for (int n = 0; n < s->nbobj3d; n++)
        for (int k = 0; k < s->obj3d[n].nbpoint; k++)
            for (int i = 0; i < 3; i++)
                diff = std::max(diff, std::fabs(s->obj3d[n].camerapoints[3 * k + i] - e.out[(size_t)n](i, k)));
    for (auto _ : state) {
        pose(b);
        benchmark::ClobberMemory();
    }
    state.counters["points/s"] =
        benchmark::Counter((double)state.range(0), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["maxdiff"] = diff;
    freeskin(b);
}

void SkinEigen(benchmark::State &state)
{
    zu_benchengine engine(64 << 20);
    tbody b = makeskin((int)state.range(0));
    teigen e = eigenof(b);
    freeskin(b);
    for (auto _ : state) {
        eigenpose(e);
        benchmark::DoNotOptimize(e.out[0].data());
        benchmark::ClobberMemory();
    }
    state.counters["points/s"] =
        benchmark::Counter((double)state.range(0), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(SkinEngine)->Arg(2048)->Arg(20480);
BENCHMARK(SkinEigen)->Arg(2048)->Arg(20480);
