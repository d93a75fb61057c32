// Path-finding way table and node search: the next-hop entries of small
// graphs, the routes of seeded graphs checked against networkx's Dijkstra,
// and the octree search against the scan of every node.
#include "zu_test.h"

#include "zu_mem.h"
#include "zu_pathfind.h"
#include "zu_sys.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

class PathfindWayTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_sys_initrandom(12345);
    }
};

struct tspot {
    float x, y, z, radius;
};

zu_tpathfind *graph(const std::vector<tspot> &spots)
{
    zu_tpathfind *g = zu_pathfind_new();
    for (size_t i = 0; i < spots.size(); i++) {
        zu_pathfind_insertnode(g);
        zu_pathfind_setnodepos(g, (int)i, spots[i].x, spots[i].y, spots[i].z);
        zu_pathfind_setnoderadius(g, (int)i, spots[i].radius);
    }
    return g;
}

void both(zu_tpathfind *g, int a, int b, float radius)
{
    zu_pathfind_linknode(g, a, b, radius);
    zu_pathfind_linknode(g, b, a, radius);
}

struct tway {
    int result, next;
    float radius, distance;
};

tway way(zu_tpathfind *g, int s, int d)
{
    tway w{};
    w.result = zu_pathfind_getnodeway(g, s, d, &w.next, &w.radius, &w.distance);
    return w;
}

TEST_F(PathfindWayTest, ChainEntriesAreTheNextHopWithItsLinkRadiusAndLength)
{
    zu_tpathfind *g = graph({{0, 0, 0, 10}, {30, 40, 0, 10}, {30, 40, 100, 10}});
    both(g, 0, 1, 6.0f);
    both(g, 1, 2, 9.0f);
    zu_pathfind_buildway(g);
    EXPECT_EQ(zu_pathfind_getwaypresent(g), 1);
    struct tcase {
        int s, d;
        tway want;
    } cases[] = {
        {0, 2, {0, 1, 6.0f, 50.0f}}, // the hop's length, not the way's
        {1, 2, {0, 2, 9.0f, 100.0f}}, {2, 0, {0, 1, 9.0f, 100.0f}},
        {1, 0, {0, 0, 6.0f, 50.0f}},  {0, 0, {-1, -1, 0.0f, 0.0f}}, // a node's entry for itself
        {0, 3, {-1, -1, 0.0f, 0.0f}}, {-1, 0, {-1, -1, 0.0f, 0.0f}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(std::to_string(c.s) + "->" + std::to_string(c.d));
        tway w = way(g, c.s, c.d);
        EXPECT_EQ(w.result, c.want.result);
        EXPECT_EQ(w.next, c.want.next);
        EXPECT_EQ(w.radius, c.want.radius);
        EXPECT_EQ(w.distance, c.want.distance);
    }
    zu_pathfind_deleteway(g);
    EXPECT_EQ(zu_pathfind_getwaypresent(g), 0);
    EXPECT_EQ(way(g, 0, 2).result, -1);
    zu_pathfind_free(g);
}

TEST_F(PathfindWayTest, GraphsWithoutNodesOrLinks)
{
    zu_tpathfind *g = zu_pathfind_new();
    zu_pathfind_buildway(g); // left alone
    EXPECT_EQ(zu_pathfind_getwaypresent(g), 0);
    float radius = 5, distance = 5;
    EXPECT_EQ(zu_pathfind_findnode3d(g, nullptr, 0, 0, 0, 0, &radius, &distance), -1);
    EXPECT_EQ(radius, 0.0f);
    EXPECT_EQ(distance, 0.0f);
    EXPECT_EQ(zu_pathfind_findnode2d(nullptr, nullptr, 0, 0, 0, 0, &radius, &distance), -1);
    zu_pathfind_free(g);
    // Links that lead nowhere still give a table, all -1.
    g = graph({{0, 0, 0, 1}, {10, 0, 0, 1}, {20, 0, 0, 1}});
    zu_pathfind_linknode(g, 0, 1, 1.0f);
    zu_pathfind_buildway(g);
    EXPECT_EQ(zu_pathfind_getwaypresent(g), 1);
    EXPECT_EQ(way(g, 0, 1).next, 1);
    for (auto [s, d] : std::vector<std::pair<int, int>>{{0, 2}, {1, 0}, {2, 1}, {1, 2}})
        EXPECT_EQ(way(g, s, d).result, -1) << s << "->" << d;
    zu_pathfind_free(g);
}

TEST_F(PathfindWayTest, TheShorterOfTwoWalkedRoutesIsKeptAndEqualTotalsKeepTheFirst)
{
    // The long route's first node lies nearer the destination, so the first
    // walk takes it; later walks, counters shuffled, find the short one.
    zu_tpathfind *g = graph({{0, 0, 0, 1}, {0, 0, 80, 1}, {100, 0, 190, 1}, {0, 0, 200, 1}});
    both(g, 0, 1, 1.0f);
    both(g, 0, 2, 2.0f);
    both(g, 1, 3, 1.0f);
    both(g, 2, 3, 2.0f);
    zu_pathfind_buildway(g);
    EXPECT_EQ(way(g, 0, 3).next, 1);
    EXPECT_EQ(way(g, 0, 3).radius, 1.0f);
    zu_pathfind_free(g);
    // Mirror routes of the same length: the first walk's stays.
    for (int seed : {1, 2, 3, 4}) {
        zu_sys_initrandom(seed);
        g = graph({{0, 0, 0, 1}, {60, 0, 100, 1}, {-60, 0, 100, 1}, {0, 0, 200, 1}});
        both(g, 0, 1, 1.0f);
        both(g, 0, 2, 2.0f);
        both(g, 1, 3, 1.0f);
        both(g, 2, 3, 2.0f);
        zu_pathfind_buildway(g);
        EXPECT_EQ(way(g, 0, 3).next, 1) << seed;
        zu_pathfind_free(g);
    }
}

// Seeded graphs against networkx ----------------------------------------------------------

enum tshape { chain, tree, geometric, directed };

struct tedge {
    int a, b;
    float radius;
};

struct tcase {
    const char *what;
    tshape shape;
    int nodes;
    unsigned seed;
};

// Nodes in a square of side 1000 (y small); edges as the shape asks.
// Undirected shapes give both directions.
void makegraph(const tcase &c, std::vector<tspot> &spots, std::vector<tedge> &edges)
{
    std::mt19937 random(c.seed);
    std::uniform_real_distribution<float> at(0.0f, 1000.0f), high(-20.0f, 20.0f), rad(1.0f, 30.0f);
    for (int i = 0; i < c.nodes; i++)
        spots.push_back({at(random), high(random), at(random), 5.0f});
    if (c.shape == chain)
        for (int i = 0; i < c.nodes; i++)
            spots[(size_t)i].x = 10.0f * (float)i + at(random) * 0.005f;
    auto add = [&](int a, int b, bool twoway) {
        float r = rad(random);
        edges.push_back({a, b, r});
        if (twoway) edges.push_back({b, a, r});
    };
    switch (c.shape) {
    case chain:
        for (int i = 1; i < c.nodes; i++)
            add(i - 1, i, true);
        break;
    case tree:
        for (int i = 1; i < c.nodes; i++)
            add(std::uniform_int_distribution<int>(0, i - 1)(random), i, true);
        break;
    case geometric: {
        // The last five nodes form an island nothing reaches.
        int island = c.nodes - 5;
        for (int a = 0; a < island; a++)
            for (int b = a + 1; b < island; b++) {
                float dx = spots[(size_t)a].x - spots[(size_t)b].x, dz = spots[(size_t)a].z - spots[(size_t)b].z;
                if (dx * dx + dz * dz < 150.0f * 150.0f) add(a, b, true);
            }
        for (int a = island; a + 1 < c.nodes; a++)
            add(a, a + 1, true);
        break;
    }
    case directed:
        for (int a = 0; a < c.nodes; a++)
            for (int k = 0; k < 3; k++) {
                int b = std::uniform_int_distribution<int>(0, c.nodes - 1)(random);
                if (b != a) add(a, b, false);
            }
        break;
    }
}

// Debian's python3-networkx lives beside Debian's own interpreter; a python3
// found first on the path may be another without it.
std::string python()
{
    for (const char *p : {"/usr/bin/python3", "python3"})
        if (system((std::string(p) + " -c 'import networkx' 2>/dev/null").c_str()) == 0) return p;
    return "";
}

using tlengths = std::map<std::pair<int, int>, double>;

// All shortest lengths of each graph from networkx's Dijkstra over its
// links, weighted by the hop lengths the engine measures; one interpreter
// for them all.
std::vector<tlengths> dijkstra(const std::string &python, const std::vector<zu_tpathfind *> &graphs)
{
    std::string input = zu_test_tempfile(".graph"), script = zu_test_tempfile(".py");
    {
        std::ofstream f(input);
        f.precision(9);
        for (zu_tpathfind *g : graphs) {
            f << "graph " << g->nbnode << '\n';
            for (int a = 0; a < g->nbnode; a++)
                for (int k = 0; k < g->node[a].nblink; k++) {
                    int b = g->node[a].link[k].target;
                    const float *p = g->node[a].pos, *q = g->node[b].pos;
                    double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
                    f << a << ' ' << b << ' ' << std::sqrt(dx * dx + dy * dy + dz * dz) << '\n';
                }
        }
        std::ofstream s(script);
        s << "import sys, networkx as nx\n"
             "graphs = []\n"
             "for line in open(sys.argv[1]):\n"
             "    w = line.split()\n"
             "    if w[0] == 'graph':\n"
             "        graphs.append(nx.DiGraph())\n"
             "        graphs[-1].add_nodes_from(range(int(w[1])))\n"
             "    else:\n"
             "        graphs[-1].add_edge(int(w[0]), int(w[1]), weight=float(w[2]))\n"
             "for k, g in enumerate(graphs):\n"
             "    for s, lengths in nx.all_pairs_dijkstra_path_length(g):\n"
             "        for d, l in lengths.items():\n"
             "            print(k, s, d, repr(l))\n";
    }
    std::vector<tlengths> lengths(graphs.size());
    FILE *p = popen((python + " " + script + " " + input).c_str(), "r");
    if (p != nullptr) {
        int k, s, d;
        double l;
        while (fscanf(p, "%d %d %d %lf", &k, &s, &d, &l) == 4)
            if (k >= 0 && k < (int)lengths.size()) lengths[(size_t)k][{s, d}] = l;
        pclose(p);
    }
    std::remove(input.c_str());
    std::remove(script.c_str());
    return lengths;
}

TEST_F(PathfindWayTest, RoutesFollowLinksAndAreNeverShorterThanDijkstras)
{
    std::string py = python();
    if (py.empty()) GTEST_SKIP() << "python3-networkx is missing (tools/setup.sh installs it)";
    const tcase cases[] = {
        {"chain", chain, 120, 1},
        {"tree", tree, 200, 2},
        {"tree small", tree, 30, 3},
        {"geometric", geometric, 140, 4},
        {"geometric", geometric, 80, 5},
        {"directed", directed, 60, 6},
        {"directed dense", directed, 25, 7},
    };
    std::vector<zu_tpathfind *> graphs;
    for (const tcase &c : cases) {
        std::vector<tspot> spots;
        std::vector<tedge> edges;
        makegraph(c, spots, edges);
        zu_tpathfind *g = graph(spots);
        for (const tedge &e : edges)
            zu_pathfind_linknode(g, e.a, e.b, e.radius);
        zu_pathfind_buildway(g);
        graphs.push_back(g);
    }
    std::vector<tlengths> all = dijkstra(py, graphs);
    for (size_t i = 0; i < graphs.size(); i++) {
        const tcase &c = cases[i];
        zu_tpathfind *g = graphs[i];
        const tlengths &shortest = all[i];
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.nodes));
        ASSERT_FALSE(shortest.empty());
        bool exact = c.shape == chain || c.shape == tree;
        int routes = 0, unreached = 0;
        std::string faults; // the first few, checked once per graph
        auto fault = [&](int s, int d, const std::string &what) {
            if (faults.size() < 2000) faults += std::to_string(s) + "->" + std::to_string(d) + ": " + what + "\n";
        };
        for (int s = 0; s < c.nodes; s++)
            for (int d = 0; d < c.nodes; d++) {
                if (s == d) continue;
                auto known = shortest.find({s, d});
                tway first = way(g, s, d);
                if (known == shortest.end()) {
                    if (first.result != -1) fault(s, d, "a way where none is");
                    continue;
                }
                if (first.result != 0) {
                    unreached++;
                    if (exact) fault(s, d, "not found");
                    continue;
                }
                routes++;
                // Hop by hop along links, to d, without going round.
                double total = 0;
                int at = s, hops = 0;
                while (at != d && hops++ <= c.nodes) {
                    tway w = way(g, at, d);
                    if (w.result != 0) {
                        fault(s, d, "breaks at " + std::to_string(at));
                        break;
                    }
                    const tpathfindnode &n = g->node[at];
                    int k = 0;
                    while (k < n.nblink && n.link[k].target != w.next)
                        k++;
                    const float *p = n.pos, *q = g->node[w.next].pos;
                    double hop = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                           (p[2] - q[2]) * (p[2] - q[2]));
                    if (k == n.nblink || w.radius != n.link[k].radius || std::fabs(w.distance - hop) > 1e-3)
                        fault(s, d, "hop " + std::to_string(at) + "->" + std::to_string(w.next) + " is not its link");
                    total += w.distance;
                    at = w.next;
                }
                if (at != d) {
                    fault(s, d, "does not arrive");
                    continue;
                }
                double tolerance = 1e-5 * known->second + 1e-3;
                if (total < known->second - tolerance) fault(s, d, "shorter than the shortest");
                if (exact && std::fabs(total - known->second) > tolerance) fault(s, d, "longer than the shortest");
            }
        EXPECT_EQ(faults, "");
        EXPECT_GT(routes, 0);
        // Walks are randomised: on meshes a few reachable pairs may stay
        // unfound, but only a few.
        EXPECT_LE(unreached, routes / 50);
        zu_pathfind_free(g);
    }
}

// Node search ------------------------------------------------------------------------------

TEST_F(PathfindWayTest, OctreeSearchEqualsTheScanOfEveryNode)
{
    std::mt19937 random(99);
    std::uniform_real_distribution<float> at(-500.0f, 500.0f), rad(1.0f, 6.0f);
    // Nodes level at y = 0; points above and below them.
    std::vector<tspot> spots;
    for (int i = 0; i < 300; i++)
        spots.push_back({at(random), 0.0f, at(random), rad(random)});
    zu_tpathfind *g = graph(spots);
    // Without links the table is all -1; the octree is what is built.
    zu_pathfind_buildway(g);
    ASSERT_GT(g->octree.nbnode, 1);
    zu_tpathfind *plain = zu_pathfind_copy(g);
    zu_octree_deleteall(&plain->octree); // the search scans every node
    for (int k = 0; k < 400; k++) {
        float x = at(random), y = at(random) * 0.2f, z = at(random);
        float r1 = 0, r2 = 0, d1 = 0, d2 = 0;
        int a = zu_pathfind_findnode3d(g, nullptr, x, y, z, 0, &r1, &d1);
        int b = zu_pathfind_findnode3d(plain, nullptr, x, y, z, 0, &r2, &d2);
        // The scan stops at a node the point lies inside; elsewhere both
        // give the nearest node.
        if (d2 >= r2) {
            EXPECT_EQ(a, b) << k;
            EXPECT_NEAR(d1, d2, 1e-3) << k;
            EXPECT_EQ(r1, r2) << k;
        }
        // Level with the nodes the 2D measure is the true one: alike again.
        a = zu_pathfind_findnode2d(g, nullptr, x, 0, z, 0, &r1, &d1);
        b = zu_pathfind_findnode2d(plain, nullptr, x, 0, z, 0, &r2, &d2);
        if (d2 >= r2) {
            EXPECT_EQ(a, b) << k;
            EXPECT_NEAR(d1, d2, 1e-3) << k;
        }
    }
    zu_pathfind_free(plain);
    zu_pathfind_free(g);
}

TEST_F(PathfindWayTest, TwoDimensionalSearchWeighsHeightFourTimes)
{
    // Node 0 is nearer in space, node 1 nearer once height counts double.
    zu_tpathfind *g = graph({{0, 30, 0, 1}, {40, 0, 0, 1}});
    float radius = 0, distance = 0;
    EXPECT_EQ(zu_pathfind_findnode3d(g, nullptr, 0, 0, 0, 0, &radius, &distance), 0);
    EXPECT_EQ(distance, 30.0f);
    EXPECT_EQ(zu_pathfind_findnode2d(g, nullptr, 0, 0, 0, 0, &radius, &distance), 1);
    EXPECT_EQ(distance, 40.0f); // the true distance
    // A point inside a node's radius ends the scan there.
    zu_pathfind_setnoderadius(g, 0, 50.0f);
    EXPECT_EQ(zu_pathfind_findnode2d(g, nullptr, 0, 0, 0, 0, &radius, &distance), 0);
    EXPECT_EQ(radius, 50.0f);
    zu_pathfind_free(g);
}

} // namespace
