// The mesh passes on meshes of about 1,000 and 5,000 faces:
// - trianglify: a tilted grid of quads split into triangles and welded,
//   against Assimp reading the same quads from an OFF file in memory with
//   triangulation and vertex joining, and reading them alone (the
//   difference is Assimp's share of equal work);
// - ngonify: the triangles of that grid merged back into polygons (full
//   optimisation), no peer library doing this merge;
// - optimizeface: a closed box of subdivided sides reduced by a tenth of
//   its faces, no peer doing this reduction; optimizeface_objects: the same
//   over two boxes of half the faces each, two objects.
// Counters: faces in and out, CPU seconds per input face (u = microseconds).
// - growth/<pass>: the pass on the 1,000 and the 5,000-face mesh in one
//   iteration; counter growth = time at 5,000 over time at 1,000 (linear
//   growth gives 5). growth_optimizeface_objects: the reduction over two
//   boxes of those face counts together, each its own object.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "zu_array.h"
#include "zu_bench.h"
#include "zu_eng3d.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

struct tmesh {
    std::vector<float> point;
    std::vector<std::vector<int>> face;
};

// An n x n grid of quads in a tilted plane, or each quad cut in two.
tmesh grid(int n, bool triangles)
{
    tmesh m;
    for (int y = 0; y <= n; y++)
        for (int x = 0; x <= n; x++) {
            m.point.push_back(10.0f * (float)x);
            m.point.push_back(10.0f * (float)y);
            m.point.push_back(3.0f * (float)x - 2.0f * (float)y);
        }
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            int p = y * (n + 1) + x, q = p + 1, r = p + n + 1, s = r + 1;
            if (triangles) {
                m.face.push_back({p, q, s});
                m.face.push_back({p, s, r});
            } else {
                m.face.push_back({p, q, s, r});
            }
        }
    return m;
}

// A closed box of side 20 whose sides are cut into s x s squares on
// shared points.
tmesh box(int s)
{
    tmesh m;
    std::map<std::array<int, 3>, int> index;
    auto point = [&](std::array<int, 3> c) {
        auto it = index.find(c);
        if (it != index.end()) return it->second;
        for (int a = 0; a < 3; a++)
            m.point.push_back(20.0f * (float)c[(size_t)a] / (float)s);
        return index[c] = (int)m.point.size() / 3 - 1;
    };
    for (int axis = 0; axis < 3; axis++)
        for (int side = 0; side <= s; side += s)
            for (int i = 0; i < s; i++)
                for (int j = 0; j < s; j++) {
                    auto at = [&](int a, int b) {
                        std::array<int, 3> c;
                        c[(size_t)axis] = side, c[(size_t)(axis + 1) % 3] = a, c[(size_t)(axis + 2) % 3] = b;
                        return point(c);
                    };
                    std::vector<int> q = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
                    if (side == 0) q = {q[3], q[2], q[1], q[0]};
                    m.face.push_back(q);
                }
    return m;
}

// The mesh as one object of a new scene, or as several copies side by
// side, each its own object.
zu_tscn3d *scene(const tmesh &m, int copies = 1)
{
    zu_tscn3d *s = zu_scn3d_new();
    for (int c = 0; c < copies; c++) {
        zu_scn3d_insertobj3d(s, "mesh", 30.0f * (float)c, 0, 0);
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, c);
        for (size_t i = 0; i + 2 < m.point.size(); i += 3)
            zu_obj3d_insertpoint(o, m.point[i], m.point[i + 1], m.point[i + 2]);
        for (const std::vector<int> &f : m.face) {
            zu_obj3d_insertface(o, f[0], f[1], f[2]);
            if (f.size() > 3) zu_array_insertp32(o->nbpointface, o->pointface, o->nbpointface, (int)f.size() - 3);
            tobj3dface &face = o->face[o->nbface - 1];
            face.nbpoint = (uint16_t)f.size();
            for (size_t k = 0; k < f.size(); k++)
                o->pointface[face.firstpoint + (int)k].point = f[k];
        }
        zu_obj3d_makepointer(o, s);
    }
    return s;
}

int faces(zu_tscn3d *s)
{
    int n = 0;
    for (int i = 0; i < zu_scn3d_getnbobj3d(s); i++)
        n += zu_scn3d_getindexedobj3d(s, i)->nbface;
    return n;
}

std::string off(const tmesh &m)
{
    std::string t = "OFF\n" + std::to_string(m.point.size() / 3) + " " + std::to_string(m.face.size()) + " 0\n";
    for (size_t i = 0; i + 2 < m.point.size(); i += 3)
        t += std::to_string(m.point[i]) + " " + std::to_string(m.point[i + 1]) + " " + std::to_string(m.point[i + 2]) +
             "\n";
    for (const std::vector<int> &f : m.face) {
        t += std::to_string(f.size());
        for (int p : f)
            t += " " + std::to_string(p);
        t += "\n";
    }
    return t;
}

// Grid sides for about 1,000 and 5,000 faces.
int side(int64_t faces, bool triangles) { return (int)std::lround(std::sqrt((double)faces / (triangles ? 2 : 1))); }

// Runs pass on a fresh scene of the mesh each iteration, timing the pass only.
template <typename P> void passbench(benchmark::State &state, const tmesh &m, P pass, int copies = 1)
{
    zu_benchengine engine(0x1000000);
    ptr_teng3d.weldingsize = 0.01f;
    int in = 0, out = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zu_tscn3d *s = scene(m, copies);
        in = faces(s);
        state.ResumeTiming();
        pass(s);
        state.PauseTiming();
        out = faces(s);
        zu_scn3d_free(s);
        state.ResumeTiming();
    }
    state.counters["faces_in"] = in;
    state.counters["faces_out"] = out;
    state.counters["per_face"] =
        benchmark::Counter((double)in, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void trianglify(benchmark::State &state)
{
    passbench(state, grid(side(state.range(0), false), false), [](zu_tscn3d *s) { zu_scn3d_trianglify(s); });
}

void assimp(benchmark::State &state, unsigned flags)
{
    tmesh m = grid(side(state.range(0), false), false);
    std::string text = off(m);
    int out = 0;
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene *s = importer.ReadFileFromMemory(text.data(), text.size(), flags, "off");
        if (s == nullptr || s->mNumMeshes == 0) {
            state.SkipWithError("Assimp read nothing");
            break;
        }
        out = (int)s->mMeshes[0]->mNumFaces;
    }
    state.counters["faces_in"] = (double)m.face.size();
    state.counters["faces_out"] = out;
    state.counters["per_face"] = benchmark::Counter(
        (double)m.face.size(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void assimp_triangulate(benchmark::State &state)
{
    assimp(state, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
}
void assimp_readonly(benchmark::State &state) { assimp(state, 0); }

void ngonify(benchmark::State &state)
{
    passbench(state, grid(side(state.range(0), true), true), [](zu_tscn3d *s) { zu_scn3d_ngonify(s, 1); });
}

void optimizeface(benchmark::State &state)
{
    // Six sides of s x s squares.
    int s = (int)std::lround(std::sqrt((double)state.range(0) / 6));
    passbench(state, box(s), [](zu_tscn3d *sc) { zu_scn3d_optimizeface(sc, faces(sc) * 9 / 10); });
}

// The reduction over two boxes of half the faces each, two objects.
void optimizeface_objects(benchmark::State &state)
{
    int s = (int)std::lround(std::sqrt((double)state.range(0) / 12));
    passbench(state, box(s), [](zu_tscn3d *sc) { zu_scn3d_optimizeface(sc, faces(sc) * 9 / 10); }, 2);
}

// The pass on both meshes, each timed on its own.
template <typename P>
void growthbench(benchmark::State &state, const tmesh &small, const tmesh &large, P pass, int copies = 1)
{
    zu_benchengine engine(0x1000000);
    ptr_teng3d.weldingsize = 0.01f;
    double ms[2] = {0, 0};
    for (auto _ : state) {
        int k = 0;
        for (const tmesh *m : {&small, &large}) {
            zu_tscn3d *s = scene(*m, copies);
            double t0 = zu_benchcpums();
            pass(s);
            ms[k++] += zu_benchcpums() - t0;
            zu_scn3d_free(s);
        }
    }
    state.counters["ms_1000"] = ms[0] / (double)state.iterations();
    state.counters["ms_5000"] = ms[1] / (double)state.iterations();
    state.counters["growth"] = ms[0] > 0 ? ms[1] / ms[0] : 0;
}

void growth_trianglify(benchmark::State &state)
{
    growthbench(state, grid(side(1000, false), false), grid(side(5000, false), false),
                [](zu_tscn3d *s) { zu_scn3d_trianglify(s); });
}

void growth_ngonify(benchmark::State &state)
{
    growthbench(state, grid(side(1000, true), true), grid(side(5000, true), true),
                [](zu_tscn3d *s) { zu_scn3d_ngonify(s, 1); });
}

void growth_optimizeface(benchmark::State &state)
{
    auto sides = [](int faces) { return (int)std::lround(std::sqrt((double)faces / 6)); };
    growthbench(state, box(sides(1000)), box(sides(5000)),
                [](zu_tscn3d *sc) { zu_scn3d_optimizeface(sc, faces(sc) * 9 / 10); });
}

// The same reduction over two boxes of half the faces each, two objects:
// the choice over both objects' queues and the snap between them.
void growth_optimizeface_objects(benchmark::State &state)
{
    auto sides = [](int faces) { return (int)std::lround(std::sqrt((double)faces / 12)); };
    growthbench(
        state, box(sides(1000)), box(sides(5000)), [](zu_tscn3d *sc) { zu_scn3d_optimizeface(sc, faces(sc) * 9 / 10); },
        2);
}

} // namespace

BENCHMARK(growth_trianglify)->Unit(benchmark::kMillisecond);
BENCHMARK(growth_ngonify)->Unit(benchmark::kMillisecond);
BENCHMARK(growth_optimizeface)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(growth_optimizeface_objects)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(trianglify)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(assimp_triangulate)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(assimp_readonly)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(ngonify)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(optimizeface)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(optimizeface_objects)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
