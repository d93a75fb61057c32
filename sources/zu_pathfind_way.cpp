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

// The hop lengths of the stored way from node to d; a table that went
// round in circles would never end, so at most one hop per node.
float knownlength(const zu_tpathfind *g, int node, int d)
{
    float total = 0.0f;
    for (int hops = 0; node != d && hops < g->nbnode; hops++) {
        const tpathfindway &w = g->node[node].way[d];
        if (w.next < 0) break;
        total += w.length;
        node = w.next;
    }
    return total;
}

// The walk state shared by every pair: which nodes the current list holds.
struct twalker {
    zu_tpathfind *g;
    std::vector<uint32_t> mark;
    uint32_t stamp = 0;

    void clearlist() { stamp++; }

    // The qualifying link of p with the fewest visits, the nearer to d
    // between equals; -1 when none.
    int choose(int p, int s, const float dpos[3]) const
    {
        const tpathfindnode &n = g->node[p];
        ptr_tpathfind.linksevaluated += n.nblink;
        int best = -1;
        int32_t visits = 0;
        float near = 0.0f;
        for (int k = 0; k < n.nblink; k++) {
            int t = n.link[k].target;
            if (t == s || mark[(size_t)t] == stamp) continue;
            int32_t v = g->node[t].visit;
            if (best >= 0 && v > visits) continue;
            float d2 = squared(g->node[t].pos, dpos);
            if (best >= 0 && v == visits && !(d2 < near)) continue;
            best = k, visits = v, near = d2;
        }
        return best;
    }

    // One walk from s towards d; false when its steps ran out.
    bool walk(int s, int d, std::vector<tstep> &steps)
    {
        int n = g->nbnode;
        const float *dpos = g->node[d].pos;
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
            tpathfindnode &nt = g->node[t];
            steps.push_back({t, l.radius, zu_driver_sqrt(squared(g->node[p].pos, nt.pos))});
            mark[(size_t)t] = stamp;
            nt.visit++;
            if (t == d || nt.way[d].next >= 0) return true;
            p = t;
        }
        return false;
    }

    void pair(int s, int d, std::vector<tstep> &steps, std::vector<tstep> &best)
    {
        int n = g->nbnode;
        for (int i = 0; i < n; i++)
            g->node[i].visit = 0;
        best.clear();
        float bestlength = 0.0f;
        for (int w = 0; w < 16; w++) {
            if (!walk(s, d, steps)) continue;
            float total = knownlength(g, steps.back().node, d);
            for (const tstep &step : steps)
                total += step.length;
            if (best.empty() || total < bestlength) {
                best = steps;
                bestlength = total;
            }
            for (int i = 0; i < n; i++)
                g->node[i].visit = zu_sys_getrandom() & 1;
        }
        if (best.empty()) return;
        g->node[s].way[d] = {best[0].node, best[0].radius, best[0].length};
        for (size_t i = 0; i + 1 < best.size(); i++) {
            tpathfindway &w = g->node[best[i].node].way[d];
            if (w.next < 0) w = {best[i + 1].node, best[i + 1].radius, best[i + 1].length};
        }
    }
};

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
    zu_toctree *tree =
        zu_octree_new((lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f, (hi[0] - lo[0]) * 0.5f,
                      (hi[1] - lo[1]) * 0.5f, (hi[2] - lo[2]) * 0.5f, 1.0f, zu_pathfind_insertoctreecallback, g);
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
    twalker walker{graph, std::vector<uint32_t>((size_t)n, 0u)};
    std::vector<tstep> steps, best;
    steps.reserve((size_t)n);
    int last = -1;
    for (int s = 0; s < n; s++) {
        int value = (int)((int64_t)s * 256 / n);
        if (value != last) zu_winbox_progress(bar, "Building way...", 2, value);
        last = value;
        for (int d = 0; d < n; d++)
            if (d != s && graph->node[s].way[d].next < 0) walker.pair(s, d, steps, best);
    }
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
