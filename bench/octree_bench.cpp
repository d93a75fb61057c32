// Octree walks against a linear scan and Bullet's dynamic AABB tree
// (btDbvt, Debian libbullet-dev) over the same face boxes: a generated
// terrain of 1k, 5k and 20k triangles, and the Wuson mesh of Debian's
// assimp-testmodels read through Assimp (libassimp-dev). Each query is a
// box; all three report the faces whose boxes it touches, and a run whose
// counts differ fails. Selectivity: the share of faces a query touches
// on average, 0.1%, 1% and 10%, the query size found by the scan before
// timing. Counters: per_query (seconds) for the three side by side; per
// query, before timing, the octree's visitor calls judging nodes (judged)
// and handling items (handled), the items found, and the volumes Bullet
// tests (tested), so that the work of the two walks compares; and
// the build time of the octree over the face boxes (zu_octree_newboxes,
// which judges a node's items against all its candidates at once), of the
// same octree through the callback contract that scripts and outside
// owners use (a linear search from the number asked for, on the smaller
// sets only, as it grows with the square of the faces) and of the Bullet
// tree (leaves inserted, then its top-down optimisation). The build sets
// run on to an 80k-triangle terrain.
#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "zu_bench.h"
#include "zu_mem.h"
#include "zu_octree.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

struct tbox {
    float lo[3], hi[3];
};

// A face set: boxes around the origin within the half size.
struct tset {
    std::vector<tbox> boxes;
    float half;
};

const char *const meshpath = "/usr/share/assimp/models/PLY/Wuson.ply";

// A rolling height field of n triangles over 512 x 512 units.
tset terrain(int n)
{
    int side = (int)std::sqrt((double)n / 2);
    float cell = 512.0f / (float)side;
    auto height = [](float x, float z) {
        return 20.0f * std::sin(x * 0.021f) * std::cos(z * 0.017f) + 8.0f * std::sin(x * 0.11f + z * 0.07f);
    };
    tset s;
    s.half = 256.0f;
    for (int i = 0; i < side; i++)
        for (int j = 0; j < side; j++) {
            float x0 = -256.0f + (float)i * cell, z0 = -256.0f + (float)j * cell, x1 = x0 + cell, z1 = z0 + cell;
            float p[4] = {height(x0, z0), height(x1, z0), height(x0, z1), height(x1, z1)};
            float a = std::min({p[0], p[1], p[2]}), b = std::max({p[0], p[1], p[2]});
            float c = std::min({p[1], p[2], p[3]}), d = std::max({p[1], p[2], p[3]});
            s.boxes.push_back({{x0, a, z0}, {x1, b, z1}});
            s.boxes.push_back({{x0, c, z0}, {x1, d, z1}});
        }
    return s;
}

// The mesh's triangles, scaled so that it spans 512 units.
tset mesh()
{
    tset s;
    s.half = 256.0f;
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(meshpath, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
    if (scene == nullptr) return s;
    std::vector<tbox> raw;
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (unsigned m = 0; m < scene->mNumMeshes; m++) {
        const aiMesh *am = scene->mMeshes[m];
        for (unsigned f = 0; f < am->mNumFaces; f++) {
            const aiFace &face = am->mFaces[f];
            if (face.mNumIndices < 3) continue;
            tbox b = {{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
            for (unsigned k = 0; k < face.mNumIndices; k++) {
                const aiVector3D &v = am->mVertices[face.mIndices[k]];
                float p[3] = {v.x, v.y, v.z};
                for (int a = 0; a < 3; a++) {
                    b.lo[a] = std::min(b.lo[a], p[a]), b.hi[a] = std::max(b.hi[a], p[a]);
                    lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
                }
            }
            raw.push_back(b);
        }
    }
    float extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    float k = 510.0f / extent;
    for (tbox b : raw) {
        for (int a = 0; a < 3; a++) {
            float mid = (lo[a] + hi[a]) * 0.5f;
            b.lo[a] = (b.lo[a] - mid) * k, b.hi[a] = (b.hi[a] - mid) * k;
        }
        s.boxes.push_back(b);
    }
    return s;
}

const tset &setof(int which)
{
    static std::map<int, tset> made;
    auto it = made.find(which);
    if (it != made.end()) return it->second;
    tset s = which == 0 ? mesh() : terrain(which);
    return made.emplace(which, s).first->second;
}

// The engine's face callback over boxes kept in engine memory.
struct titems {
    tbox *box;
    int n;
};

void *insertbox(float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius, int *id, void *user,
                int mode)
{
    titems *t = static_cast<titems *>(user);
    if (radius == nullptr) return nullptr;
    float c[3] = {cx, cy, cz};
    if (mode == zu_octree_callbackparamnode) {
        for (int k = *id < 0 ? 0 : *id; k < t->n; k++) {
            const tbox &b = t->box[k];
            float e0 = std::max(std::fabs(b.lo[0] - c[0]), std::fabs(b.hi[0] - c[0]));
            if (e0 > *sx) continue;
            float e1 = std::max(std::fabs(b.lo[1] - c[1]), std::fabs(b.hi[1] - c[1]));
            if (e1 > *sy) continue;
            float e2 = std::max(std::fabs(b.lo[2] - c[2]), std::fabs(b.hi[2] - c[2]));
            if (e2 > *sz) continue;
            *sx = e0, *sy = e1, *sz = e2;
            *radius = std::sqrt(e0 * e0 + e1 * e1 + e2 * e2);
            *id = k;
            return &t->box[k];
        }
        return nullptr;
    }
    if (*id < 0 || *id >= t->n) return nullptr;
    const tbox &b = t->box[*id];
    float v[3];
    for (int a = 0; a < 3; a++)
        v[a] = mode == zu_octree_callbackparamposition ? (b.lo[a] + b.hi[a]) * 0.5f : (b.hi[a] - b.lo[a]) * 0.5f;
    *sx = v[0], *sy = v[1], *sz = v[2];
    if (mode == zu_octree_callbackparamsize) *radius = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return nullptr;
}

struct tquery {
    float lo[3], hi[3];
    int count;
    int judged = 0, handled = 0; // visitor calls for nodes and for items
};

inline bool overlaps(const tquery &q, const float lo[3], const float hi[3])
{
    return !(hi[0] < q.lo[0] || lo[0] > q.hi[0] || hi[1] < q.lo[1] || lo[1] > q.hi[1] || hi[2] < q.lo[2] ||
             lo[2] > q.hi[2]);
}

int visit(float cx, float cy, float cz, float sx, float sy, float sz, float, void *item, void *user)
{
    tquery *q = static_cast<tquery *>(user);
    if (item == nullptr) {
        float lo[3] = {cx - sx, cy - sy, cz - sz}, hi[3] = {cx + sx, cy + sy, cz + sz};
        if (!overlaps(*q, lo, hi)) return 2;
        bool inside = lo[0] >= q->lo[0] && hi[0] <= q->hi[0] && lo[1] >= q->lo[1] && hi[1] <= q->hi[1] &&
                      lo[2] >= q->lo[2] && hi[2] <= q->hi[2];
        return inside ? 1 : 0;
    }
    const tbox *b = static_cast<const tbox *>(item);
    if (overlaps(*q, b->lo, b->hi)) q->count++;
    return 0;
}

// The same visitor, counting its calls: run once before timing.
int countingvisit(float cx, float cy, float cz, float sx, float sy, float sz, float radius, void *item, void *user)
{
    tquery *q = static_cast<tquery *>(user);
    (item == nullptr ? q->judged : q->handled)++;
    return visit(cx, cy, cz, sx, sy, sz, radius, item, user);
}

int scan(const std::vector<tbox> &boxes, tquery &q)
{
    q.count = 0;
    for (const tbox &b : boxes)
        if (overlaps(q, b.lo, b.hi)) q.count++;
    return q.count;
}

// Query boxes centred on random faces, sized so that on average they
// touch the share of the faces asked for.
std::vector<tquery> queries(const tset &s, double share)
{
    std::mt19937 rng(42);
    std::uniform_int_distribution<size_t> pick(0, s.boxes.size() - 1);
    std::vector<float> centres;
    for (int i = 0; i < 64; i++) {
        const tbox &b = s.boxes[pick(rng)];
        for (int a = 0; a < 3; a++)
            centres.push_back((b.lo[a] + b.hi[a]) * 0.5f);
    }
    auto make = [&](float h) {
        std::vector<tquery> v;
        for (int i = 0; i < 64; i++) {
            tquery q;
            for (int a = 0; a < 3; a++)
                q.lo[a] = centres[(size_t)(3 * i + a)] - h, q.hi[a] = centres[(size_t)(3 * i + a)] + h;
            v.push_back(q);
        }
        return v;
    };
    auto mean = [&](float h) {
        double total = 0;
        for (tquery q : make(h))
            total += scan(s.boxes, q);
        return total / 64.0 / (double)s.boxes.size();
    };
    float lo = 0.0f, hi = 2.0f * s.half;
    for (int i = 0; i < 30; i++) {
        float mid = (lo + hi) * 0.5f;
        (mean(mid) < share ? lo : hi) = mid;
    }
    std::vector<tquery> v = make(hi);
    for (tquery &q : v)
        scan(s.boxes, q);
    return v;
}

struct tcollide : btDbvt::ICollide {
    int count = 0;
    void Process(const btDbvtNode *) override { count++; }
};

// The volumes Bullet's box query tests: the same descent as collideTV,
// counted.
int dbvttested(const btDbvtNode *node, const btDbvtVolume &volume)
{
    if (node == nullptr) return 0;
    if (!Intersect(node->volume, volume) || node->isleaf()) return 1;
    return 1 + dbvttested(node->childs[0], volume) + dbvttested(node->childs[1], volume);
}

void makedbvt(btDbvt &tree, const std::vector<tbox> &boxes)
{
    for (size_t i = 0; i < boxes.size(); i++) {
        const tbox &b = boxes[i];
        tree.insert(btDbvtVolume::FromMM(btVector3(b.lo[0], b.lo[1], b.lo[2]), btVector3(b.hi[0], b.hi[1], b.hi[2])),
                    reinterpret_cast<void *>(i + 1));
    }
    tree.optimizeTopDown();
}

zu_toctree *makeoctree(titems &t, float half)
{
    return zu_octree_newboxes(0, 0, 0, half, half, half, 1.0f, &t.box[0].lo[0], &t.box[0].hi[0], 6, t.n, t.box,
                              (int)sizeof(tbox));
}

const double shares[] = {0.001, 0.01, 0.1};

struct tfixture {
    const tset *s;
    std::vector<tquery> q;
};

tfixture fixture(benchmark::State &state)
{
    tfixture f;
    f.s = &setof((int)state.range(0));
    f.q = queries(*f.s, shares[state.range(1)]);
    return f;
}

void perquery(benchmark::State &state)
{
    state.counters["per_query"] =
        benchmark::Counter(64.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void octree_query(benchmark::State &state)
{
    zu_benchengine engine(0x1000000);
    tfixture f = fixture(state);
    if (f.s->boxes.empty()) {
        state.SkipWithError("no faces");
        return;
    }
    titems t = {static_cast<tbox *>(zu_mem_alloc((int)(sizeof(tbox) * f.s->boxes.size()))), (int)f.s->boxes.size()};
    memcpy(t.box, f.s->boxes.data(), sizeof(tbox) * f.s->boxes.size());
    zu_toctree *o = makeoctree(t, f.s->half);
    if (o == nullptr) {
        state.SkipWithError("no octree");
        return;
    }
    double judged = 0, handled = 0, found = 0;
    for (tquery q : f.q) {
        int expected = q.count;
        q.count = 0;
        zu_octree_test(o, countingvisit, &q);
        if (q.count != expected) {
            state.SkipWithError("octree and scan differ");
            break;
        }
        judged += q.judged, handled += q.handled, found += q.count;
    }
    for (auto _ : state)
        for (tquery q : f.q) {
            q.count = 0;
            zu_octree_test(o, visit, &q);
            benchmark::DoNotOptimize(q.count);
        }
    state.counters["nodes"] = o->nbnode;
    // Per query: nodes judged, items handed over, items found.
    state.counters["judged"] = judged / (double)f.q.size();
    state.counters["handled"] = handled / (double)f.q.size();
    state.counters["found"] = found / (double)f.q.size();
    state.counters["faces"] = t.n;
    perquery(state);
    zu_octree_free(o);
    zu_mem_dealloc(t.box);
}

void scan_query(benchmark::State &state)
{
    tfixture f = fixture(state);
    for (auto _ : state)
        for (tquery q : f.q)
            benchmark::DoNotOptimize(scan(f.s->boxes, q));
    perquery(state);
}

void dbvt_query(benchmark::State &state)
{
    tfixture f = fixture(state);
    btDbvt tree;
    makedbvt(tree, f.s->boxes);
    double tested = 0;
    for (const tquery &q : f.q) {
        tcollide c;
        btDbvtVolume volume =
            btDbvtVolume::FromMM(btVector3(q.lo[0], q.lo[1], q.lo[2]), btVector3(q.hi[0], q.hi[1], q.hi[2]));
        tree.collideTV(tree.m_root, volume, c);
        if (c.count != q.count) {
            state.SkipWithError("Bullet and scan differ");
            break;
        }
        tested += dbvttested(tree.m_root, volume);
    }
    // Per query: volumes tested, nodes and leaves.
    state.counters["tested"] = tested / (double)f.q.size();
    for (auto _ : state)
        for (const tquery &q : f.q) {
            tcollide c;
            tree.collideTV(
                tree.m_root,
                btDbvtVolume::FromMM(btVector3(q.lo[0], q.lo[1], q.lo[2]), btVector3(q.hi[0], q.hi[1], q.hi[2])), c);
            benchmark::DoNotOptimize(c.count);
        }
    perquery(state);
}

// The octree build over the set's boxes, through the box build or the
// callback contract.
void build(benchmark::State &state, bool callback)
{
    zu_benchengine engine(0x4000000);
    const tset &s = setof((int)state.range(0));
    titems t = {static_cast<tbox *>(zu_mem_alloc((int)(sizeof(tbox) * std::max<size_t>(s.boxes.size(), 1)))),
                (int)s.boxes.size()};
    if (t.n > 0) memcpy(t.box, s.boxes.data(), sizeof(tbox) * s.boxes.size());
    for (auto _ : state) {
        zu_toctree *o = callback ? zu_octree_new(0, 0, 0, s.half, s.half, s.half, 1.0f, insertbox, &t)
                                 : makeoctree(t, s.half);
        if (o == nullptr) state.SkipWithError("no octree");
        zu_octree_free(o);
    }
    state.counters["faces"] = t.n;
    zu_mem_dealloc(t.box);
}

void octree_build(benchmark::State &state) { build(state, false); }

void octree_build_callback(benchmark::State &state) { build(state, true); }

void dbvt_build(benchmark::State &state)
{
    const tset &s = setof((int)state.range(0));
    for (auto _ : state) {
        btDbvt tree;
        makedbvt(tree, s.boxes);
        benchmark::DoNotOptimize(tree.m_root);
    }
    state.counters["faces"] = (double)s.boxes.size();
}

// Sets: 0 the mesh, else a terrain of that many triangles.
void querysets(benchmark::internal::Benchmark *b)
{
    for (int set : {1000, 5000, 20000, 0})
        for (int share = 0; share < 3; share++)
            b->Args({set, share});
    b->Unit(benchmark::kMicrosecond);
}

// As many builds as the timer wants: the first one alone would also pay
// for the first touch of the heap's pages.
void buildsets(benchmark::internal::Benchmark *b)
{
    for (int set : {1000, 5000, 20000, 80000, 0})
        b->Arg(set);
    b->Unit(benchmark::kMillisecond);
}

void callbacksets(benchmark::internal::Benchmark *b)
{
    for (int set : {1000, 5000})
        b->Arg(set);
    b->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(octree_query)->Apply(querysets);
BENCHMARK(dbvt_query)->Apply(querysets);
BENCHMARK(scan_query)->Apply(querysets);
BENCHMARK(octree_build)->Apply(buildsets);
BENCHMARK(octree_build_callback)->Apply(callbacksets);
BENCHMARK(dbvt_build)->Apply(buildsets);

} // namespace
