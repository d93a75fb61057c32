// Way tables pinned byte for byte: every entry (next node, link radius, hop
// length) of tables built over seeded graphs, with the random generator's
// state after the build, hashed. Grids of equal hops make the walks' ties
// decide; one-way links, dead ends and parts that cannot reach each other
// leave entries at -1. Any change to how the table is built must keep these.
#include "zu_test.h"
#include "zu_testchunk.h"
#include "zu_testhash.h"

#include "zu_octree.h"
#include "zu_pathfind.h"
#include "zu_sys.h"

#include <cstring>
#include <random>
#include <vector>

namespace {

class PathfindPinTest : public ZuDriverTest {};

struct tnode {
    float x, y, z, radius;
};

struct tlink {
    int a, b;
    float radius;
    bool twoway;
};

struct tgraph {
    std::vector<tnode> node;
    std::vector<tlink> link;
};

// Points in a box, linked both ways (some one way) within reach.
tgraph geometric(int n, unsigned seed, float height)
{
    tgraph g;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> at(0.0f, 1000.0f), up(0.0f, height), radius(1.0f, 20.0f);
    for (int i = 0; i < n; i++)
        g.node.push_back({at(random), up(random), at(random), radius(random)});
    float reach = 1000.0f * std::sqrt(7.0f / (3.14159265f * (float)n));
    for (int a = 0; a < n; a++)
        for (int b = a + 1; b < n; b++) {
            float dx = g.node[a].x - g.node[b].x, dy = g.node[a].y - g.node[b].y, dz = g.node[a].z - g.node[b].z;
            if (dx * dx + dy * dy + dz * dz < reach * reach)
                g.link.push_back({a, b, radius(random), random() % 8 != 0});
        }
    return g;
}

// A square grid of equal hops, where every walk meets ties.
tgraph grid(int side)
{
    tgraph g;
    for (int j = 0; j < side; j++)
        for (int i = 0; i < side; i++) {
            g.node.push_back({10.0f * (float)i, 0.0f, 10.0f * (float)j, 3.0f});
            int k = j * side + i;
            if (i > 0) g.link.push_back({k - 1, k, 2.0f, true});
            if (j > 0) g.link.push_back({k - side, k, 2.0f, true});
        }
    return g;
}

// Two grids that cannot reach each other, a lone node, a dead end reached
// one way and a node that only leaves.
tgraph parts()
{
    tgraph g = grid(4);
    int base = (int)g.node.size();
    tgraph h = grid(3);
    for (tnode n : h.node) {
        n.x += 500.0f;
        g.node.push_back(n);
    }
    for (tlink l : h.link)
        g.link.push_back({l.a + base, l.b + base, l.radius, l.twoway});
    int lone = (int)g.node.size();
    g.node.push_back({-100.0f, 0.0f, -100.0f, 5.0f});
    g.node.push_back({-20.0f, 0.0f, 0.0f, 5.0f}); // dead end
    g.node.push_back({0.0f, 0.0f, -20.0f, 5.0f}); // leaves only
    g.link.push_back({0, lone + 1, 1.0f, false});
    g.link.push_back({lone + 2, 0, 1.0f, false});
    return g;
}

zu_tpathfind *engine(const tgraph &t)
{
    zu_tpathfind *g = zu_pathfind_new();
    for (size_t i = 0; i < t.node.size(); i++) {
        zu_pathfind_insertnode(g);
        zu_pathfind_setnodepos(g, (int)i, t.node[i].x, t.node[i].y, t.node[i].z);
        zu_pathfind_setnoderadius(g, (int)i, t.node[i].radius);
    }
    for (const tlink &l : t.link) {
        zu_pathfind_linknode(g, l.a, l.b, l.radius);
        if (l.twoway) zu_pathfind_linknode(g, l.b, l.a, l.radius);
    }
    return g;
}

using zu_testchunk::bytes;
using zu_testchunk::written;
using zu_testhash::fnv;

// Every entry of the table and the generator's next draw.
uint64_t tablehash(zu_tpathfind *g)
{
    uint64_t h = zu_testhash::start;
    int n = zu_pathfind_getnbnode(g);
    for (int s = 0; s < n; s++)
        for (int d = 0; d < n; d++) {
            int next = -1;
            float radius = 0.0f, length = 0.0f;
            int result = zu_pathfind_getnodeway(g, s, d, &next, &radius, &length);
            h = fnv(h, &result, sizeof result);
            h = fnv(h, &next, sizeof next);
            h = fnv(h, &radius, sizeof radius);
            h = fnv(h, &length, sizeof length);
        }
    int draw = zu_sys_getrandom();
    return fnv(h, &draw, sizeof draw);
}

TEST_F(PathfindPinTest, TablesOfSeededGraphsKeepTheirBytes)
{
    struct tcase {
        const char *name;
        tgraph graph;
        int seed;
        uint64_t hash;
        int reached; // entries with a next node
    } cases[] = {
        {"geometric 80", geometric(80, 1, 0.0f), 1, 0x586fde6ea8f25262ull, 6320},
        {"geometric 150 in 3D", geometric(150, 2, 200.0f), 77, 0x3cdd20e1c055b648ull, 10601},
        {"grid 7 x 7", grid(7), 5, 0xc05ac87c06ba8beeull, 2352},
        {"grid 12 x 12", grid(12), 9, 0x23000f063d27925bull, 20592},
        {"separate parts", parts(), 3, 0xe42c0e3cce7c6c72ull, 345},
    };
    for (tcase &c : cases) {
        SCOPED_TRACE(c.name);
        zu_tpathfind *g = engine(c.graph);
        zu_sys_initrandom(c.seed);
        zu_pathfind_buildway(g);
        int n = zu_pathfind_getnbnode(g), reached = 0;
        for (int s = 0; s < n; s++)
            for (int d = 0; d < n; d++) {
                int next = -1;
                reached += zu_pathfind_getnodeway(g, s, d, &next, nullptr, nullptr) == 0;
            }
        uint64_t h = tablehash(g);
        EXPECT_EQ(h, c.hash) << std::hex << "0x" << h;
        EXPECT_EQ(reached, c.reached);
        // A second build from the same seed gives the same table.
        zu_sys_initrandom(c.seed);
        zu_pathfind_buildway(g);
        EXPECT_EQ(tablehash(g), h);
        zu_pathfind_free(g);
    }
}

// The node octree the build lays over the nodes' spheres, as stored: the
// engine's own build must hand the tree the nodes the callback would.
TEST_F(PathfindPinTest, NodeOctreesOfSeededGraphsKeepTheirBytes)
{
    // Nodes stacked on one spot and spheres that reach past their neighbours.
    auto crowded = [] {
        tgraph g = geometric(120, 4, 50.0f);
        for (size_t i = 0; i < g.node.size(); i += 5)
            g.node[i] = {500.0f, 25.0f, 500.0f, 2.0f};
        for (size_t i = 1; i < g.node.size(); i += 9)
            g.node[i].radius = 150.0f;
        return g;
    };
    struct tcase {
        const char *name;
        tgraph graph;
        uint64_t hash;
    } cases[] = {
        {"geometric 300", geometric(300, 3, 0.0f), 0xa4d64630d6336469ull},
        {"geometric 400 in 3D", geometric(400, 6, 300.0f), 0xdeb2f44219ddee05ull},
        {"grid 15 x 15", grid(15), 0x953937d97d534cb8ull},
        {"crowded", crowded(), 0xc8c2b90eb9cc3e19ull},
        {"one node",
         [] {
             tgraph g;
             g.node.push_back({1.0f, 2.0f, 3.0f, 4.0f});
             return g;
         }(),
         0x58a74542b617d478ull},
    };
    for (tcase &c : cases) {
        SCOPED_TRACE(c.name);
        zu_tpathfind *g = engine(c.graph);
        zu_sys_initrandom(1);
        zu_pathfind_buildway(g);
        bytes chunk = written([&](int h) { zu_octree_savechunck(&g->octree, h); });
        uint64_t h = fnv(zu_testhash::start, chunk.data(), chunk.size());
        EXPECT_EQ(h, c.hash) << std::hex << "0x" << h;
        // Through the callback alone, as a script or an outside owner builds
        // it, over the box around the nodes' spheres: the same tree.
        float lo[3], hi[3];
        for (size_t i = 0; i < c.graph.node.size(); i++) {
            const tnode &n = c.graph.node[i];
            const float at[3] = {n.x, n.y, n.z};
            for (int a = 0; a < 3; a++) {
                if (i == 0 || at[a] - n.radius < lo[a]) lo[a] = at[a] - n.radius;
                if (i == 0 || at[a] + n.radius > hi[a]) hi[a] = at[a] + n.radius;
            }
        }
        zu_toctree *t = zu_octree_new((lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f,
                                      (hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f, (hi[2] - lo[2]) * 0.5f, 1.0f,
                                      zu_pathfind_insertoctreecallback, g);
        if (t == nullptr)
            EXPECT_EQ(g->octree.nbnode, 0);
        else
            EXPECT_EQ(written([&](int f) { zu_octree_savechunck(t, f); }), chunk);
        zu_octree_free(t);
        zu_pathfind_free(g);
    }
}

} // namespace
