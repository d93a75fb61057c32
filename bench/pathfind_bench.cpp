// Path-finding way table beside Boost.Graph (Debian libboost-graph-dev,
// headers only) on the same graphs: square grids with four neighbours and
// random geometric graphs (points in a square, linked within a distance
// that gives about six neighbours), 100, 300 and 500 nodes, links both
// ways, weighted by their lengths.
// - pathfind_buildway: the engine's table by randomised walks. Counters:
//   links the walks looked at per second (links_per_s) and the mean ratio
//   of a stored route's length to the shortest one (route_over_shortest).
// - boost_bfs / boost_dijkstra: all-pairs breadth-first search and Dijkstra
//   from every node; counter: edges relaxed per second (edges_per_s).
// - pathfind_buildway_growth: the table at 125 and at 500 nodes in one
//   iteration; counter growth = time at 500 over time at 125 (4x nodes).
// - pathfind_findnode3d_octree / pathfind_findnode3d_scan: the node search
//   through the node octree and over every node, 2000 random points, 500
//   nodes; counter per_query (seconds).
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/breadth_first_search.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include "zu_bench.h"
#include "zu_mem.h"
#include "zu_octree.h"
#include "zu_pathfind.h"
#include "zu_sys.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

// Node i sits at (x[i], z[i]) on a flat plane. Both the engine's graph and Boost's are made from
// this one and keep its numbering, so node numbers can be compared directly.
struct tgraph {
    std::vector<float> x, z;
    std::vector<std::pair<int, int>> edges; // each once; linked both ways
};

// The side is rounded, so the node count may differ from n: 300 gives 17 x 17 = 289 and 500 gives
// 22 x 22 = 484. Code that needs the count takes it from x.size(). Each node links only to its
// left and upper neighbours, which lists an edge once; a side of 10 has 180 edges.
tgraph grid(int n)
{
    tgraph g;
    int side = (int)std::lround(std::sqrt((double)n));
    for (int j = 0; j < side; j++)
        for (int i = 0; i < side; i++) {
            g.x.push_back(100.0f * (float)i);
            g.z.push_back(100.0f * (float)j);
            int k = j * side + i;
            if (i > 0) g.edges.push_back({k - 1, k});
            if (j > 0) g.edges.push_back({k - side, k});
        }
    return g;
}

tgraph geometric(int n)
{
    tgraph g;
    // The seed depends on n alone, so the engine and Boost runs of one size get the same points.
    std::mt19937 random(7 + n);
    std::uniform_real_distribution<float> at(0.0f, 1000.0f);
    for (int i = 0; i < n; i++) {
        g.x.push_back(at(random));
        g.z.push_back(at(random));
    }
    // About six neighbours: pi r^2 n / area = 6.
    float r = 1000.0f * std::sqrt(6.0f / (3.14159265f * (float)n));
    // For 100 nodes r is about 138 and for 500 about 62. Nodes near the border have fewer
    // neighbours, and nothing here forces the graph to be connected. Starting b after a lists a
    // pair once.
    for (int a = 0; a < n; a++)
        for (int b = a + 1; b < n; b++) {
            float dx = g.x[(size_t)a] - g.x[(size_t)b], dz = g.z[(size_t)a] - g.z[(size_t)b];
            if (dx * dx + dz * dz < r * r) g.edges.push_back({a, b});
        }
    return g;
}

tgraph make(const benchmark::State &state)
{
    return state.range(1) == 0 ? grid((int)state.range(0)) : geometric((int)state.range(0));
}

// Straight-line distance, used as the weight of Boost's edges in both directions.
float length(const tgraph &g, int a, int b)
{
    float dx = g.x[(size_t)a] - g.x[(size_t)b], dz = g.z[(size_t)a] - g.z[(size_t)b];
    return std::sqrt(dx * dx + dz * dz);
}

// Builds the engine's graph; the caller frees it and must have a zu_benchengine alive. Nodes go in
// by rising index, because positions, radii and links address them by number, and links come last
// since they need both ends.
zu_tpathfind *engine(const tgraph &g, float radius = 10.0f)
{
    zu_tpathfind *p = zu_pathfind_new();
    for (size_t i = 0; i < g.x.size(); i++) {
        zu_pathfind_insertnode(p);
        zu_pathfind_setnodepos(p, (int)i, g.x[i], 0.0f, g.z[i]);
        zu_pathfind_setnoderadius(p, (int)i, radius);
    }
    for (auto [a, b] : g.edges) {
        zu_pathfind_linknode(p, a, b, 5.0f);
        zu_pathfind_linknode(p, b, a, 5.0f);
    }
    return p;
}

using tboost = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                     boost::property<boost::edge_weight_t, float>>;

// The graph is directed, so each edge is added both ways and num_edges is twice edges.size(): 360
// for the 10 x 10 grid.
tboost boostgraph(const tgraph &g)
{
    tboost b(g.x.size());
    for (auto [a, c] : g.edges) {
        boost::add_edge(a, c, length(g, a, c), b);
        boost::add_edge(c, a, length(g, a, c), b);
    }
    return b;
}

// Lengths of the shortest paths from s. Nodes that cannot be reached keep the largest float,
// Boost's default for infinity.
std::vector<float> dijkstra(const tboost &b, int s)
{
    std::vector<float> d(boost::num_vertices(b));
    boost::dijkstra_shortest_paths(b, (size_t)s, boost::distance_map(d.data()));
    return d;
}

// Times the table build, then, outside the timing, walks the stored route between each ordered
// pair of nodes and compares its length with Dijkstra's.
void pathfind_buildway(benchmark::State &state)
{
    zu_benchengine e(16 << 20);
    zu_sys_initrandom(1);
    tgraph g = make(state);
    zu_tpathfind *p = engine(g);
    int64_t links = 0;
    for (auto _ : state) {
        // Zeroed before each build and read straight after it, so the sum holds only links looked
        // at by the timed builds.
        ptr_tpathfind.linksevaluated = 0;
        zu_pathfind_buildway(p);
        links += ptr_tpathfind.linksevaluated;
    }
    state.counters["links_per_s"] = benchmark::Counter((double)links, benchmark::Counter::kIsRate);
    // Route lengths over the shortest ones, from Boost's Dijkstra.
    tboost b = boostgraph(g);
    int n = (int)g.x.size();
    double ratio = 0;
    int routes = 0;
    for (int s = 0; s < n; s++) {
        std::vector<float> shortest = dijkstra(b, s);
        for (int d = 0; d < n; d++) {
            if (d == s) continue;
            double total = 0;
            int at = s, next = -1, hops = 0;
            float radius, hop;
            // Follows the table one hop at a time: from at, towards d, it yields the next node and
            // the hop's length. A route without repeats has at most n - 1 hops, so the limit of n
            // + 1 ends a walk that goes round in circles.
            while (at != d && hops++ <= n && zu_pathfind_getnodeway(p, at, d, &next, &radius, &hop) == 0) {
                total += hop;
                at = next;
            }
            // Routes that never arrive are left out of the mean, as are pairs at distance zero,
            // which would divide by zero.
            if (at != d || shortest[(size_t)d] <= 0) continue;
            ratio += total / shortest[(size_t)d];
            routes++;
        }
    }
    // 1 means the routes are as short as possible; 300 walked where 200 would do counts 1.5. The
    // mean covers found routes only, so read it beside routes_found, which is n * (n - 1) for a
    // full table, 9900 at 100 nodes.
    state.counters["route_over_shortest"] = routes > 0 ? ratio / routes : 0;
    state.counters["routes_found"] = routes;
    state.counters["edges"] = 2.0 * (double)g.edges.size();
    zu_pathfind_free(p);
}

void boost_dijkstra(benchmark::State &state)
{
    tgraph g = make(state);
    tboost b = boostgraph(g);
    int n = (int)g.x.size();
    std::vector<float> d((size_t)n);
    int64_t relaxed = 0;
    for (auto _ : state) {
        for (int s = 0; s < n; s++) {
            boost::dijkstra_shortest_paths(b, (size_t)s, boost::distance_map(d.data()));
            benchmark::DoNotOptimize(d.data());
        }
        // Worked out, not observed: each search is credited with each directed edge once, so the
        // 10 x 10 grid adds 100 * 360 = 36000 per iteration. boost_bfs counts the same way.
        relaxed += (int64_t)n * (int64_t)boost::num_edges(b);
    }
    state.counters["edges_per_s"] = benchmark::Counter((double)relaxed, benchmark::Counter::kIsRate);
}

void boost_bfs(benchmark::State &state)
{
    tgraph g = make(state);
    tboost b = boostgraph(g);
    int n = (int)g.x.size();
    std::vector<int> d((size_t)n);
    int64_t relaxed = 0;
    for (auto _ : state) {
        for (int s = 0; s < n; s++) {
            // The visitor writes a node's distance as its parent's plus one and never sets the
            // source, so the source must start at 0. A value left from the previous search would
            // shift the distances after it.
            std::fill(d.begin(), d.end(), 0);
            boost::breadth_first_search(
                b, (size_t)s,
                boost::visitor(boost::make_bfs_visitor(boost::record_distances(d.data(), boost::on_tree_edge()))));
            benchmark::DoNotOptimize(d.data());
        }
        relaxed += (int64_t)n * (int64_t)boost::num_edges(b);
    }
    state.counters["edges_per_s"] = benchmark::Counter((double)relaxed, benchmark::Counter::kIsRate);
}

// Builds both graphs before timing and times each table build with its own clock readings. On
// grids the sizes come to 121 and 484 nodes, still exactly four times.
void pathfind_buildway_growth(benchmark::State &state)
{
    zu_benchengine e(16 << 20);
    double ms[2] = {0, 0};
    int k = 0;
    zu_tpathfind *p[2];
    for (int n : {125, 500}) {
        tgraph g = state.range(0) == 0 ? grid(n) : geometric(n);
        p[k++] = engine(g);
    }
    for (auto _ : state)
        for (int i = 0; i < 2; i++) {
            // Reseeded for each size, so neither build depends on how many random numbers the
            // other used.
            zu_sys_initrandom(1);
            double t0 = zu_benchcpums();
            zu_pathfind_buildway(p[i]);
            ms[i] += zu_benchcpums() - t0;
        }
    state.counters["ms_125"] = ms[0] / (double)state.iterations();
    state.counters["ms_500"] = ms[1] / (double)state.iterations();
    // With four times the nodes, linear cost would give 4 and quadratic cost 16.
    state.counters["growth"] = ms[0] > 0 ? ms[1] / ms[0] : 0;
    for (zu_tpathfind *g : p)
        zu_pathfind_free(g);
}

// The search through the octree, or over every node when scan is set.
void findnode(benchmark::State &state, bool scan)
{
    zu_benchengine e(16 << 20);
    zu_sys_initrandom(1);
    tgraph g = geometric(500);
    zu_tpathfind *p = engine(g, 2.0f);
    zu_pathfind_buildway(p);
    // The tree is dropped only after the table is built, so both variants search the same nodes
    // with the same points and differ in the tree alone. The octree_nodes counter shows what was
    // left of it.
    if (scan) zu_octree_deleteall(&p->octree);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> at(0.0f, 1000.0f), high(-50.0f, 50.0f);
    std::vector<float> points;
    // Braced arguments are evaluated left to right, so x, height and z are drawn in a fixed order.
    // Heights run from -50 to 50 while the nodes lie at 0.
    for (int i = 0; i < 2000 * 3; i += 3)
        points.insert(points.end(), {at(random), high(random), at(random)});
    int64_t queries = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < points.size(); i += 3) {
            float radius, distance;
            benchmark::DoNotOptimize(
                zu_pathfind_findnode3d(p, nullptr, points[i], points[i + 1], points[i + 2], 0, &radius, &distance));
        }
        queries += (int64_t)points.size() / 3;
    }
    // Inverting the rate gives seconds per query: each iteration adds 2000 queries, so 2 ms an
    // iteration reads as one microsecond.
    state.counters["per_query"] =
        benchmark::Counter((double)queries, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["octree_nodes"] = p->octree.nbnode;
    zu_pathfind_free(p);
}

void pathfind_findnode3d_octree(benchmark::State &state) { findnode(state, false); }
void pathfind_findnode3d_scan(benchmark::State &state) { findnode(state, true); }

// Shape 0 is the grid and 1 the random graph, matching the test in make.
void sizes(benchmark::internal::Benchmark *b)
{
    for (int shape : {0, 1})
        for (int n : {100, 300, 500})
            b->Args({n, shape});
    b->ArgNames({"nodes", "geometric"})->Unit(benchmark::kMillisecond);
}

} // namespace

// A single iteration, so the route figures describe the very table that was timed.
BENCHMARK(pathfind_buildway)->Apply(sizes)->Iterations(1);
BENCHMARK(pathfind_buildway_growth)->Arg(0)->Arg(1)->ArgName("geometric")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(boost_bfs)->Apply(sizes);
BENCHMARK(boost_dijkstra)->Apply(sizes);
BENCHMARK(pathfind_findnode3d_octree)->Unit(benchmark::kMicrosecond);
BENCHMARK(pathfind_findnode3d_scan)->Unit(benchmark::kMicrosecond);
