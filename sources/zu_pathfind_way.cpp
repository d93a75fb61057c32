// Velkoran Zu path-finding graphs: the way table, a next-hop table built
// by randomised greedy walks, the node octree over the nodes' spheres, and
// the node searches an actor uses to pick the node to head for.
#include "zu_pathfind.h"

#include "zu_array.h"
#include "zu_driver.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

tpathfindfindnodecb ptr_tpathfindfindnodecb;
tpathfind ptr_tpathfind;

namespace {

struct tstep {
    int32_t node;
    float radius, length;
};

float squared(const float a[3], const float b[3])
{
    float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// The engine's random generator as the walks draw from it. Its next state
// is a fixed function of the 32-bit state alone, so the sequence runs into a
// cycle (for the engine's tables one of about 50,000 states, reached within
// about as many draws). Until the cycle shows, states are stepped and kept;
// once it has, the state after any number of draws is read from it, and
// setting every visit counter to a random bit needs no step per node: the
// counters of that setting are read from the cycle when a walk looks at
// them. zu_sys_random is kept as zu_sys_getrandom would leave it after
// every setting; should anything else draw in between, the model starts
// again from the state it finds.
struct tdraws {
    static constexpr size_t keep = 1 << 18; // states kept while no cycle shows
    std::vector<uint32_t> state;            // state[q]: the state after q draws
    std::unordered_map<uint32_t, uint32_t> seen;
    int64_t start = -1, period = 0; // state[start + k] = cycle[k mod period]
    std::vector<uint32_t> cycle;
    std::vector<uint8_t> bit;        // low bit of each cycle state
    int64_t drawn = 0;               // draws since the model started
    uint32_t current = 0;

    static uint32_t step(uint32_t x)
    {
        return x + zu_sys_randomtable0[x >> 24] + zu_sys_randomtable1[x & 255] * 256u +
               zu_sys_randomtable2[(x >> 8) & 255] * 65536u + zu_sys_randomtable3[(x >> 16) & 255] * 16777216u + 1u;
    }
    void restart(uint32_t x)
    {
        state.assign(1, x);
        seen.clear();
        seen[x] = 0;
        start = -1, period = 0;
        cycle.clear();
        bit.clear();
        drawn = 0;
        current = x;
    }
    bool cyclic() const { return start >= 0; }
    // One draw stepped, kept while no cycle shows.
    uint32_t next()
    {
        current = step(current);
        drawn++;
        if (!cyclic() && state.size() < keep) {
            auto found = seen.find(current);
            if (found != seen.end()) {
                start = found->second;
                period = drawn - start;
                cycle.assign(state.begin() + start, state.end());
                for (uint32_t c : cycle)
                    bit.push_back((uint8_t)(c & 1));
                state.clear();
                seen.clear();
            } else {
                seen[current] = (uint32_t)drawn;
                state.push_back(current);
            }
        }
        return current;
    }
    // Once cyclic: where the state after q draws (q >= start) lies in the
    // cycle, and the low bits from there on for n more draws without a
    // wrap: the bits are laid out again behind the cycle as far as needed.
    const uint8_t *lowbits(int64_t q, int n)
    {
        size_t at = (size_t)((q - start) % period);
        while (bit.size() < at + (size_t)n)
            bit.push_back(bit[bit.size() - (size_t)period]);
        return &bit[at];
    }
    // Once cyclic: n draws made at once.
    void skip(int64_t n)
    {
        drawn += n;
        current = cycle[(size_t)((drawn - start) % period)];
    }
};

// The walk state shared by every pair: which nodes the current list holds,
// and the visit counters and positions the walks read at every step, kept
// side by side rather than in the node records.
struct twalker {
    zu_tpathfind *g;
    std::vector<uint32_t> mark;
    std::vector<float> pos;
    uint32_t stamp = 0;
    // Visit counters by setting: a counter not touched since the last
    // setting (stamp other than the setting's) holds the setting's value,
    // 0 or its random bit, base[node] (the bits of the draws it took).
    std::vector<int32_t> count;
    std::vector<uint32_t> counted;
    uint32_t setting = 1;
    const uint8_t *base = nullptr; // null: the setting was to 0
    tdraws draws;
    bool modelled = false;
    // The table's next nodes and hop lengths by destination, then node: a
    // walk's checks and the known way's length read one destination's
    // entries, which the node records keep far apart.
    std::vector<int32_t> next;
    std::vector<float> hop;
    // Lengths of stored ways that reach their destination, -1 until summed
    // (a sum of hop lengths is never below 0).
    std::vector<float> known;
    // Each node's link targets side by side, from firstlink[node].
    std::vector<int32_t> firstlink, target;

    explicit twalker(zu_tpathfind *graph) : g(graph)
    {
        int n = g->nbnode;
        mark.assign((size_t)n, 0u);
        count.assign((size_t)n, 0);
        counted.assign((size_t)n, 0u);
        firstlink.assign((size_t)n + 1, 0);
        for (int i = 0; i < n; i++) {
            for (int k = 0; k < g->node[i].nblink; k++)
                target.push_back(g->node[i].link[k].target);
            firstlink[(size_t)i + 1] = (int32_t)target.size();
        }
        next.assign((size_t)n * (size_t)n, -1);
        hop.assign((size_t)n * (size_t)n, 0.0f);
        known.assign((size_t)n * (size_t)n, -1.0f);
        for (int i = 0; i < n; i++)
            pos.insert(pos.end(), g->node[i].pos, g->node[i].pos + 3);
    }

    size_t entry(int node, int d) const { return (size_t)d * (size_t)g->nbnode + (size_t)node; }

    // The hop lengths of the stored way from node to d; a table that went
    // round in circles would never end, so at most one hop per node. An
    // entry once set never changes, so a way that reaches d keeps its
    // length: it is summed once, in the same order, and kept. Ways grow
    // longer with the graph, and summing them again for every walk grew
    // faster than the table.
    float knownlength(int node, int d)
    {
        size_t start = entry(node, d);
        if (node != d && known[start] >= 0.0f) return known[start];
        float total = 0.0f;
        int at = node;
        for (int hops = 0; at != d && hops < g->nbnode; hops++) {
            size_t e = entry(at, d);
            if (next[e] < 0) break;
            total += hop[e];
            at = next[e];
        }
        if (node != d && at == d) known[start] = total;
        return total;
    }

    void setentry(int node, int d, const tstep &step)
    {
        g->node[node].way[d] = {step.node, step.radius, step.length};
        next[entry(node, d)] = step.node;
        hop[entry(node, d)] = step.length;
    }

    int32_t visitsof(int t) const
    {
        if (counted[(size_t)t] == setting) return count[(size_t)t];
        return base == nullptr ? 0 : base[t];
    }
    void visited(int t)
    {
        count[(size_t)t] = visitsof(t) + 1;
        counted[(size_t)t] = setting;
    }
    void zero()
    {
        setting++;
        base = nullptr;
    }

    void clearlist() { stamp++; }

    // The qualifying link of p with the fewest visits, the nearer to d
    // between equals; -1 when none.
    int choose(int p, int s, const float dpos[3]) const
    {
        // Past the last link when p has none: no element is named.
        const int32_t *targets = target.data() + firstlink[(size_t)p];
        int nblink = firstlink[(size_t)p + 1] - firstlink[(size_t)p];
        ptr_tpathfind.linksevaluated += nblink;
        int best = -1;
        int32_t visits = 0;
        float near = 0.0f;
        for (int k = 0; k < nblink; k++) {
            int t = targets[k];
            if (t == s || mark[(size_t)t] == stamp) continue;
            int32_t v = visitsof(t);
            if (best >= 0 && v > visits) continue;
            float d2 = squared(&pos[3 * (size_t)t], dpos);
            if (best >= 0 && v == visits && !(d2 < near)) continue;
            best = k, visits = v, near = d2;
        }
        return best;
    }

    // One walk from s towards d; false when its steps ran out.
    bool walk(int s, int d, std::vector<tstep> &steps)
    {
        int n = g->nbnode;
        const float *dpos = &pos[3 * (size_t)d];
        steps.clear();
        clearlist();
        int p = s;
        for (int budget = 8 * n; budget > 0; budget--) {
            int k = choose(p, s, dpos);
            if (k < 0) {
                // Back at s with nothing walked, the same choice would fail
                // again until the steps ran out.
                if (p == s && steps.empty()) return false;
                steps.clear();
                clearlist();
                p = s;
                continue;
            }
            const tpathfindlink &l = g->node[p].link[k];
            int t = l.target;
            steps.push_back({t, l.radius, zu_driver_sqrt(squared(&pos[3 * (size_t)p], &pos[3 * (size_t)t]))});
            mark[(size_t)t] = stamp;
            visited(t);
            if (t == d || next[entry(t, d)] >= 0) return true;
            p = t;
        }
        return false;
    }

    // Every counter a random 0 or 1, in node order, as zu_sys_getrandom
    // would draw them one by one.
    void randomise()
    {
        if (!modelled || draws.current != zu_sys_random) draws.restart(zu_sys_random);
        modelled = true;
        int n = g->nbnode;
        if (draws.cyclic()) {
            setting++;
            base = draws.lowbits(draws.drawn + 1, n);
            draws.skip(n);
        } else {
            setting++;
            base = nullptr;
            for (int t = 0; t < n; t++) {
                count[(size_t)t] = (int32_t)(draws.next() & 1);
                counted[(size_t)t] = setting;
            }
        }
        zu_sys_random = draws.current;
    }

    void pair(int s, int d, std::vector<tstep> &steps, std::vector<tstep> &best)
    {
        zero();
        best.clear();
        float bestlength = 0.0f;
        for (int w = 0; w < 16; w++) {
            if (!walk(s, d, steps)) continue;
            float total = knownlength(steps.back().node, d);
            for (const tstep &step : steps)
                total += step.length;
            if (best.empty() || total < bestlength) {
                best = steps;
                bestlength = total;
            }
            randomise();
        }
        if (best.empty()) return;
        setentry(s, d, best[0]);
        for (size_t i = 0; i + 1 < best.size(); i++)
            if (next[entry(best[i].node, d)] < 0) setentry(best[i].node, d, best[i + 1]);
    }

    // The counters go back to the nodes, as the walks left them.
    void store()
    {
        for (int i = 0; i < g->nbnode; i++)
            g->node[i].visit = visitsof(i);
    }
};

// Which nodes can reach which by following links. Walks from a source
// that cannot reach the destination all fail: they draw no random number
// and set no entry, but each would take its whole step budget, which made
// the build grow with the cube of the node count wherever parts of the
// graph cannot reach each other. Such pairs are passed over.
struct treach {
    int n;
    std::vector<uint64_t> bits; // row d: the sources that reach d

    explicit treach(const zu_tpathfind *g) : n(g->nbnode), bits((size_t)n * (((size_t)n + 63) / 64), 0)
    {
        size_t row = ((size_t)n + 63) / 64;
        // Links reversed: for each node, the nodes that link to it.
        std::vector<int> first((size_t)n + 1, 0), from;
        for (int p = 0; p < n; p++)
            for (int k = 0; k < g->node[p].nblink; k++) {
                int t = g->node[p].link[k].target;
                if (t >= 0 && t < n) first[(size_t)t + 1]++;
            }
        for (int i = 0; i < n; i++)
            first[(size_t)i + 1] += first[(size_t)i];
        from.resize((size_t)first[(size_t)n]);
        std::vector<int> fill(first.begin(), first.end() - 1);
        for (int p = 0; p < n; p++)
            for (int k = 0; k < g->node[p].nblink; k++) {
                int t = g->node[p].link[k].target;
                if (t >= 0 && t < n) from[(size_t)fill[(size_t)t]++] = p;
            }
        std::vector<int> queue((size_t)n);
        for (int d = 0; d < n; d++) {
            uint64_t *mark = &bits[(size_t)d * row];
            size_t head = 0, tail = 0;
            mark[d / 64] |= 1ull << (d % 64);
            queue[tail++] = d;
            while (head < tail) {
                int t = queue[head++];
                for (int i = first[(size_t)t]; i < first[(size_t)t + 1]; i++) {
                    int p = from[(size_t)i];
                    if (mark[p / 64] >> (p % 64) & 1) continue;
                    mark[p / 64] |= 1ull << (p % 64);
                    queue[tail++] = p;
                }
            }
        }
    }
    bool from(int s, int d) const
    {
        size_t row = ((size_t)n + 63) / 64;
        return bits[(size_t)d * row + (size_t)s / 64] >> (s % 64) & 1;
    }
};

// The node octree's judge: which of the nodes fit which of the boxes, by
// the very test the insert callback makes, a node's sphere against a box
// at a time. With it the build asks the callback nothing but each node's
// place and size, where a search from the number asked for would go
// through the nodes once for every box.
void fitnodes(const float *c, const float *s, int nbbox, const int32_t *numbers, int n, uint32_t *fit, void *graph)
{
    const auto *g = static_cast<const zu_tpathfind *>(graph);
    if (nbbox > 32) nbbox = 32;
    for (int i = 0; i < n; i++) {
        int k = numbers[i];
        uint32_t m = 0;
        if (k >= 0 && k < g->nbnode) {
            const tpathfindnode &node = g->node[k];
            for (int j = 0; j < nbbox; j++) {
                const float *cj = c + 3 * j, *sj = s + 3 * j;
                float ex = std::fabs(node.pos[0] - cj[0]) + node.radius,
                      ey = std::fabs(node.pos[1] - cj[1]) + node.radius,
                      ez = std::fabs(node.pos[2] - cj[2]) + node.radius;
                if (ex <= sj[0] && ey <= sj[1] && ez <= sj[2]) m |= 1u << j;
            }
        }
        fit[i] = m;
    }
}

void buildoctree(zu_tpathfind *g)
{
    // A graph without nodes gets an empty tree at the origin.
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (int i = 0; i < g->nbnode; i++) {
        const tpathfindnode &n = g->node[i];
        for (int a = 0; a < 3; a++) {
            if (i == 0 || n.pos[a] - n.radius < lo[a]) lo[a] = n.pos[a] - n.radius;
            if (i == 0 || n.pos[a] + n.radius > hi[a]) hi[a] = n.pos[a] + n.radius;
        }
    }
    zu_toctree *tree = zu_octree_newfit((lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f,
                                        (hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f, (hi[2] - lo[2]) * 0.5f, 1.0f,
                                        zu_pathfind_insertoctreecallback, fitnodes, g);
    if (tree == nullptr) return;
    g->octree = *tree;
    zu_mem_dealloc(tree);
}

// Whether the world hides node n from the point: the line between them,
// both ends raised by a quarter of the node's radius.
bool hidden(const tpathfindfindnodecb &q, const tpathfindnode &n)
{
    if (q.world == nullptr) return false;
    float lift = n.radius / 4.0f;
    float x = n.pos[0], y = n.pos[1] - lift, z = n.pos[2], nx = 0, ny = 0, nz = 0;
    return zu_world3d_testcol3dcylinder(q.world, q.mask, q.x, q.y - lift, q.z, 0.0f, &x, &y, &z, &nx, &ny, &nz) != 0;
}

struct tdistances {
    float true2, weighted;
};

tdistances distances(const tpathfindfindnodecb &q, const tpathfindnode &n)
{
    float dx = n.pos[0] - q.x, dy = n.pos[1] - q.y, dz = n.pos[2] - q.z;
    return {dx * dx + dy * dy + dz * dz, dx * dx + dz * dz + 4.0f * dy * dy};
}

// An octree node wholly farther than the best found is skipped.
int judge(const tpathfindfindnodecb &q, float cx, float cy, float cz, float radius)
{
    if (q.best < 0) return 0;
    float dx = cx - q.x, dy = cy - q.y, dz = cz - q.z;
    return q.distance < zu_driver_sqrt(dx * dx + dy * dy + dz * dz) - radius ? 2 : 0;
}

int nodeindex(const tpathfindfindnodecb &q, void *item)
{
    return (int)(static_cast<tpathfindnode *>(item) - q.graph->node.get());
}

void begin(zu_tpathfind *g, zu_tworld3d *world, int mask, float x, float y, float z)
{
    ptr_tpathfindfindnodecb = {g, world, mask, x, y, z, 0.0f, 0.0f, -1};
}

int answer(zu_tpathfind *g, int best, float distance, float *radius, float *out)
{
    if (radius != nullptr) *radius = best < 0 ? 0.0f : g->node[best].radius;
    if (out != nullptr) *out = best < 0 ? 0.0f : distance;
    return best;
}

// Both searches: through the octree, then the nodes in order when it gave
// nothing. weighted selects the 2D measure.
int findnode(zu_tpathfind *graph, zu_tworld3d *world, float x, float y, float z, int id, float *radius, float *distance,
             bool weighted)
{
    if (graph == nullptr || graph->nbnode <= 0) {
        answer(graph, -1, 0.0f, radius, distance);
        return -1;
    }
    begin(graph, world, id, x, y, z);
    tpathfindfindnodecb &q = ptr_tpathfindfindnodecb;
    if (graph->octree.nbnode > 0) {
        zu_octree_test(&graph->octree, weighted ? zu_pathfind_findnode2dcbk : zu_pathfind_findnode3dcbk, nullptr);
        if (q.best >= 0) return answer(graph, q.best, q.distance, radius, distance);
    }
    int best = -1;
    float bestmeasure = 0.0f, besttrue2 = 0.0f;
    for (int i = 0; i < graph->nbnode; i++) {
        const tpathfindnode &n = graph->node[i];
        tdistances d = distances(q, n);
        float measure = weighted ? d.weighted : d.true2;
        if (best >= 0 && !(measure < bestmeasure)) continue;
        if (hidden(q, n)) continue;
        best = i, bestmeasure = measure, besttrue2 = d.true2;
        if (zu_driver_sqrt(d.true2) < n.radius) break;
    }
    return answer(graph, best, zu_driver_sqrt(besttrue2), radius, distance);
}

} // namespace

int zu_pathfind_buildway(zu_tpathfind *graph)
{
    if (graph == nullptr || graph->nbnode <= 0) return 0;
    zu_winbox_printconsol("Building way...");
    zu_twbwindow *bar = zu_winbox_installprogress(-1, -1);
    zu_pathfind_deleteway(graph);
    zu_pathfind_update(graph);
    int n = graph->nbnode;
    for (int i = 0; i < n; i++) {
        tpathfindnode &node = graph->node[i];
        tpathfindway *w = zu_array_insertp32(node.nbway, node.way, 0, n);
        for (int k = 0; k < n; k++)
            w[k] = {-1, 0.0f, 0.0f};
        node.visit = 0;
    }
    twalker walker(graph);
    std::vector<tstep> steps, best;
    steps.reserve((size_t)n);
    treach reach(graph);
    int last = -1, lasts = -1, lastd = -1;
    bool lastskipped = false;
    for (int s = 0; s < n; s++) {
        int value = (int)((int64_t)s * 256 / n);
        if (value != last) zu_winbox_progress(bar, "Building way...", 2, value);
        last = value;
        for (int d = 0; d < n; d++) {
            if (d == s || walker.next[walker.entry(s, d)] >= 0) continue;
            lasts = s, lastd = d;
            lastskipped = !reach.from(s, d);
            if (!lastskipped) walker.pair(s, d, steps, best);
        }
    }
    // The counters end as the last pair's walks left them, also when that
    // pair was passed over (its walks change nothing else).
    if (lastskipped) walker.pair(lasts, lastd, steps, best);
    walker.store();
    zu_winbox_progress(bar, "Building way...", 2, 256);
    zu_winbox_uninstallprogress(bar);
    buildoctree(graph);
    graph->flags |= ZU_PATHFIND_FLAGWAY;
    return 0;
}

int zu_pathfind_deleteway(zu_tpathfind *graph)
{
    if (graph == nullptr) return 0;
    for (int i = 0; i < graph->nbnode; i++)
        zu_array_freep32(graph->node[i].nbway, graph->node[i].way);
    zu_toctree &o = graph->octree;
    if (o.parentclass != 0 && o.deleteparentclass != 0)
        zu_ptr<void(void *)>(o.deleteparentclass)(zu_ptr<void>(o.parentclass));
    zu_octree_deleteall(&o);
    graph->flags &= ~ZU_PATHFIND_FLAGWAY;
    return 0;
}

int zu_pathfind_getwaypresent(zu_tpathfind *graph)
{
    return graph != nullptr && (graph->flags & ZU_PATHFIND_FLAGWAY) ? 1 : 0;
}

int zu_pathfind_getnodeway(zu_tpathfind *graph, int numsrcnode, int numdstnode, int *nextnode, float *radius,
                           float *distance)
{
    const tpathfindway *w = nullptr;
    if (zu_pathfind_getwaypresent(graph) && numsrcnode >= 0 && numsrcnode < graph->nbnode && numdstnode >= 0 &&
        numdstnode < graph->node[numsrcnode].nbway && graph->node[numsrcnode].way[numdstnode].next >= 0)
        w = &graph->node[numsrcnode].way[numdstnode];
    if (nextnode != nullptr) *nextnode = w == nullptr ? -1 : w->next;
    if (radius != nullptr) *radius = w == nullptr ? 0.0f : w->radius;
    if (distance != nullptr) *distance = w == nullptr ? 0.0f : w->length;
    return w == nullptr ? -1 : 0;
}

int zu_pathfind_findnode3d(zu_tpathfind *graph, zu_tworld3d *world, float posx, float posy, float posz, int id,
                           float *radius, float *distance)
{
    return findnode(graph, world, posx, posy, posz, id, radius, distance, false);
}

int zu_pathfind_findnode2d(zu_tpathfind *graph, zu_tworld3d *world, float posx, float posy, float posz, int id,
                           float *radius, float *distance)
{
    return findnode(graph, world, posx, posy, posz, id, radius, distance, true);
}

void *zu_pathfind_insertoctreecallback(float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius,
                                       int *id, void *graph, int mode)
{
    auto *g = static_cast<zu_tpathfind *>(graph);
    // Every node fits the root box, so none is left over for the exclusion pass.
    if (g == nullptr || id == nullptr || sx == nullptr || sy == nullptr || sz == nullptr || radius == nullptr)
        return nullptr;
    if (mode == zu_octree_callbackparamnode) {
        for (int k = *id < 0 ? 0 : *id; k < g->nbnode; k++) {
            const tpathfindnode &n = g->node[k];
            float ex = std::fabs(n.pos[0] - cx) + n.radius, ey = std::fabs(n.pos[1] - cy) + n.radius,
                  ez = std::fabs(n.pos[2] - cz) + n.radius;
            if (ex <= *sx && ey <= *sy && ez <= *sz) {
                *sx = ex, *sy = ey, *sz = ez;
                *radius = zu_driver_sqrt(ex * ex + ey * ey + ez * ez);
                *id = k;
                return &g->node[k];
            }
        }
        return nullptr;
    }
    if (*id < 0 || *id >= g->nbnode) return nullptr;
    tpathfindnode &n = g->node[*id];
    if (mode == zu_octree_callbackparamposition) {
        *sx = n.pos[0], *sy = n.pos[1], *sz = n.pos[2];
    } else if (mode == zu_octree_callbackparamsize) {
        *sx = *sy = *sz = n.radius;
        *radius = n.radius;
    }
    return &n;
}

void *zu_pathfind_updateoctreecallback(int number, void *graph)
{
    auto *g = static_cast<zu_tpathfind *>(graph);
    return g == nullptr || number < 0 || number >= g->nbnode ? nullptr : &g->node[number];
}

int zu_pathfind_findnode3dcbk(float cx, float cy, float cz, float sx, float sy, float sz, float radius, void *item,
                              void *user)
{
    (void)sx, (void)sy, (void)sz, (void)user;
    tpathfindfindnodecb &q = ptr_tpathfindfindnodecb;
    if (item == nullptr) return judge(q, cx, cy, cz, radius);
    const tpathfindnode &n = *static_cast<tpathfindnode *>(item);
    float d = zu_driver_sqrt(distances(q, n).true2);
    if (q.best >= 0 && !(d < q.distance)) return 0;
    if (hidden(q, n)) return 0;
    q.best = nodeindex(q, item);
    q.distance = d;
    return 0;
}

int zu_pathfind_findnode2dcbk(float cx, float cy, float cz, float sx, float sy, float sz, float radius, void *item,
                              void *user)
{
    (void)sx, (void)sy, (void)sz, (void)user;
    tpathfindfindnodecb &q = ptr_tpathfindfindnodecb;
    if (item == nullptr) return judge(q, cx, cy, cz, radius);
    const tpathfindnode &n = *static_cast<tpathfindnode *>(item);
    tdistances d = distances(q, n);
    if (q.best >= 0 && !(d.weighted < q.weighted)) return 0;
    if (hidden(q, n)) return 0;
    q.best = nodeindex(q, item);
    q.weighted = d.weighted;
    q.distance = zu_driver_sqrt(d.true2);
    return 0;
}
