// Velkoran Zu scenes: the forest of objects (parents by index, children
// and roots in link order), deletion with renumbering, copies and sorts
// of objects, unused materials, faces appended from the immediate polygon,
// the mapping shortcuts and the face octrees.
#include "zu_scn3d.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_field.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_render.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_winbox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

bool validobject(zu_tscn3d *scene, int index) { return index >= 0 && index < scene->nbobj3d; }

zu_tobj3d *objectat(zu_tscn3d *scene, int index) { return &scene->obj3d[index]; }

void appendindex(int32_t &n, zu_p32<int32_t> &cells, int value) { *zu_array_insertp32(n, cells, n) = value; }

// Removes the first entry equal to value; false when there is none.
bool removeindex(int32_t &n, zu_p32<int32_t> &cells, int value)
{
    for (int i = 0; i < n; i++)
        if (cells[i] == value) {
            zu_array_deletep32(n, cells, i);
            return true;
        }
    return false;
}

bool hasindex(int32_t n, zu_p32<int32_t> &cells, int value)
{
    for (int i = 0; i < n; i++)
        if (cells[i] == value) return true;
    return false;
}

// Whether ancestor lies on the parent chain of index. The walk is bounded
// by the object count, so a damaged chain cannot hold it forever.
bool isancestor(zu_tscn3d *scene, int index, int ancestor)
{
    int p = objectat(scene, index)->parent;
    for (int steps = 0; steps <= scene->nbobj3d && validobject(scene, p); steps++) {
        if (p == ancestor) return true;
        p = objectat(scene, p)->parent;
    }
    return false;
}

// Script owners hold object addresses, which the coming move breaks.
void releaseobjects(zu_tscn3d *scene)
{
    for (int i = 0; i < scene->nbobj3d; i++)
        zu_scn3d_releaseowner(scene->obj3d[i].parentclass, scene->obj3d[i].deleteparentclass);
}

void makepointers(zu_tscn3d *scene)
{
    for (int i = 0; i < scene->nbobj3d; i++)
        zu_obj3d_makepointer(&scene->obj3d[i], scene);
}

// A fresh block holding count cells of size bytes copied from source;
// none for an empty array.
template <typename T> void copycells(int32_t n, zu_p32<T> &cells, int size)
{
    T *from = cells.get();
    cells.address = 0;
    if (n <= 0 || from == nullptr) return;
    void *block = zu_mem_alloc(n * size);
    memcpy(block, from, (size_t)n * (size_t)size);
    zu_p32set(cells, static_cast<T *>(block));
}

// Appends count zeroed cells of size bytes to a counted array.
template <typename T> void *appendcells(int32_t &n, zu_p32<T> &cells, int size, int count)
{
    void *block = cells.get();
    void *cell = zu_array_insertblockdebug(&n, &block, size, n, count, __FILE__, __LINE__);
    zu_p32set(cells, static_cast<T *>(block));
    return cell;
}

// Swaps the object indices a and b wherever the forest stores them.
void swapindices(zu_tscn3d *scene, int a, int b)
{
    auto swapped = [a, b](int32_t &x) { x = x == a ? b : x == b ? a : x; };
    for (int i = 0; i < scene->nbroot; i++)
        swapped(scene->root[i]);
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d &o = scene->obj3d[i];
        swapped(o.parent);
        for (int k = 0; k < o.nbchild; k++)
            swapped(o.child[k]);
    }
}

bool materialused(zu_tscn3d *scene, int index)
{
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d &o = scene->obj3d[i];
        for (int f = 0; f < o.nbface; f++)
            for (int k = 0; k < ZU_OBJ3D_NBCHANNEL; k++)
                if (o.face[f].material[k] == index) return true;
    }
    return false;
}

// Folds the keys of parent into those of its children, then theirs.
void foldkeys(zu_tscn3d *scene, int parent, int depth)
{
    if (depth > scene->nbobj3d) return;
    zu_tobj3d *p = objectat(scene, parent);
    for (int c = 0; c < p->nbchild; c++) {
        int index = p->child[c];
        if (!validobject(scene, index)) continue;
        zu_tobj3d *child = objectat(scene, index);
        for (int i = 0; i < child->nbquatern; i++) {
            // A parent with fewer keys than its child has no motion to
            // give past its last one; a zero key would collapse the child.
            if (i >= p->nbquatern) break;
            zu_teng3dquatern pk, ck, out;
            zu_teng3dmatrix m;
            zu_obj3d_getindexedquaternanim(p, i, &pk);
            zu_obj3d_getindexedquaternanim(child, i, &ck);
            zu_eng3d_quaterntomatrix(&pk, &m);
            float x = ck.cell[0], y = ck.cell[1], z = ck.cell[2];
            zu_eng3d_mulquatern(&ck, &pk, &out);
            for (int r = 0; r < 3; r++)
                out.cell[r] = m.cell[3 * r] * x + m.cell[3 * r + 1] * y + m.cell[3 * r + 2] * z + pk.cell[r];
            zu_obj3d_setindexedquaternanim(child, i, &out);
        }
        foldkeys(scene, index, depth + 1);
    }
}

// Scene-space box of the face's corners; false without a usable corner.
bool facebox(zu_tobj3d *o, int face, float *lo, float *hi)
{
    const tobj3dface &f = o->face[face];
    bool any = false;
    for (int k = 0; k < f.nbpoint; k++) {
        int corner = f.firstpoint + k;
        if (corner < 0 || corner >= o->nbpointface) continue;
        int p = o->pointface[corner].point;
        if (p < 0 || p >= o->nbpoint) continue;
        for (int a = 0; a < 3; a++) {
            float v = o->point[3 * p + a] + o->pos[a];
            if (!any || v < lo[a]) lo[a] = v;
            if (!any || v > hi[a]) hi[a] = v;
        }
        any = true;
    }
    if (!any)
        for (int a = 0; a < 3; a++)
            lo[a] = hi[a] = o->pos[a];
    return any;
}

// Whether the face whose box is lo..hi fits half extents s about c, and
// its extents e there: the test of the octree callback's node request.
// The larger of two distances, or the one that is a number (as fmaxf),
// without a library call: the build asks this millions of times.
inline float largerdistance(float a, float b)
{
    if (a != a) return b;
    if (b != b) return a;
    return a > b ? a : b;
}

bool facefits(const float *lo, const float *hi, const float *c, const float *s, float *e)
{
    for (int a = 0; a < 3; a++)
        e[a] = largerdistance(fabsf(lo[a] - c[a]), fabsf(hi[a] - c[a]));
    return s[0] >= e[0] && s[1] >= e[1] && s[2] >= e[2];
}

// The faces of one object for its octree build. The node request wants
// the first face from a number on that fits a box; asked for every
// candidate box of every node, a plain scan walks all the faces each time.
// A tree over runs of faces in their order keeps, per run, the largest
// low corner and the smallest high corner of its faces' boxes: a run whose
// faces all start below the box or all end above it (with room for the
// rounding of the test) holds no answer and is skipped. The faces
// themselves are judged by the callback's own test, so every answer is
// the scan's.
// The build asks the same box again and again, once for each item of a
// node, in increasing order. An answer k found from a number f holds for
// every later ask from f..k (nothing fits between), so a box keeps its last
// search and searches again only once the asks pass its answer.
struct tfitcursor {
    float c[3] = {0, 0, 0}, s[3] = {0, 0, 0};
    int from = 0, answer = -1; // answer -1: no search yet; nbface: none fits
};

struct tfaceindex {
    static const int RUN = 8;
    static const int BOXES = 256; // a node has at most 24 children
    zu_tobj3d *o;
    int nbface, nbleaf;
    std::vector<float> lo, hi;       // 3 per face
    std::vector<float> maxlo, minhi; // 3 per tree node, root at 1
    tfitcursor box[BOXES];
};

void buildfaceindex(tfaceindex &x, zu_tobj3d *o)
{
    x.o = o;
    x.nbface = o->nbface;
    x.lo.resize((size_t)x.nbface * 3);
    x.hi.resize((size_t)x.nbface * 3);
    for (int k = 0; k < x.nbface; k++)
        facebox(o, k, &x.lo[(size_t)k * 3], &x.hi[(size_t)k * 3]);
    int runs = (x.nbface + tfaceindex::RUN - 1) / tfaceindex::RUN;
    x.nbleaf = 1;
    while (x.nbleaf < runs)
        x.nbleaf *= 2;
    // An empty run bounds nothing; a corner that is not a number bounds
    // nothing either (the test's fmaxf passes over it), so its runs are
    // never skipped on that side.
    x.maxlo.assign((size_t)x.nbleaf * 6, -INFINITY);
    x.minhi.assign((size_t)x.nbleaf * 6, INFINITY);
    for (int k = 0; k < x.nbface; k++) {
        size_t node = (size_t)(x.nbleaf + k / tfaceindex::RUN) * 3;
        for (int a = 0; a < 3; a++) {
            float l = x.lo[(size_t)k * 3 + a], h = x.hi[(size_t)k * 3 + a];
            x.maxlo[node + a] = std::isnan(l) ? INFINITY : fmaxf(x.maxlo[node + a], l);
            x.minhi[node + a] = std::isnan(h) ? -INFINITY : fminf(x.minhi[node + a], h);
        }
    }
    for (int node = x.nbleaf - 1; node >= 1; node--)
        for (int a = 0; a < 3; a++) {
            size_t i = (size_t)node * 3 + a, l = (size_t)node * 6 + a, r = (size_t)node * 6 + 3 + a;
            x.maxlo[i] = fmaxf(x.maxlo[l], x.maxlo[r]);
            x.minhi[i] = fminf(x.minhi[l], x.minhi[r]);
        }
}

// No face under the node can pass the test: |lo - c| <= s, rounded to a
// float, needs lo >= c - s (1 + 2^-23), and likewise hi <= c + s (...).
bool skipnode(const tfaceindex &x, int node, const double *low, const double *high)
{
    for (int a = 0; a < 3; a++)
        if (x.maxlo[(size_t)node * 3 + a] < low[a] || x.minhi[(size_t)node * 3 + a] > high[a]) return true;
    return false;
}

// Bounds below and above which no corner of a face that fits half
// extents s about c can lie, with room for the test's rounding.
void searchbounds(const float *c, const float *s, double *low, double *high)
{
    const double grow = 1.0 + 1.0 / (1 << 22), tiny = 1e-30;
    for (int a = 0; a < 3; a++) {
        low[a] = (double)c[a] - (double)s[a] * grow - tiny;
        high[a] = (double)c[a] + (double)s[a] * grow + tiny;
    }
}

// The first face from `from` on under the node (covering runs
// first..last) that fits, -1 when none.
int firstfit(const tfaceindex &x, int node, int first, int last, int from, const double *low, const double *high,
             const float *c, const float *s)
{
    if (first * tfaceindex::RUN >= x.nbface || (last + 1) * tfaceindex::RUN <= from ||
        skipnode(x, node, low, high))
        return -1;
    if (first == last) {
        int end = (first + 1) * tfaceindex::RUN < x.nbface ? (first + 1) * tfaceindex::RUN : x.nbface;
        float e[3];
        for (int k = first * tfaceindex::RUN > from ? first * tfaceindex::RUN : from; k < end; k++)
            if (facefits(&x.lo[(size_t)k * 3], &x.hi[(size_t)k * 3], c, s, e)) return k;
        return -1;
    }
    int middle = (first + last) / 2;
    int k = firstfit(x, node * 2, first, middle, from, low, high, c, s);
    return k >= 0 ? k : firstfit(x, node * 2 + 1, middle + 1, last, from, low, high, c, s);
}

// The same from the run of `from` outwards: the next fit mostly lies a few
// runs on, so the search climbs from there rather than coming down from
// the root each time.
int nextfit(const tfaceindex &x, int from, const double *low, const double *high, const float *c, const float *s)
{
    int node = x.nbleaf + from / tfaceindex::RUN;
    int k = firstfit(x, node, from / tfaceindex::RUN, from / tfaceindex::RUN, from, low, high, c, s);
    for (int span = 1; k < 0 && node > 1; node >>= 1, span <<= 1) {
        if (node & 1) continue; // a right child: its parent's right half is done
        int sibling = node + 1, first = (sibling - x.nbleaf / span) * span;
        k = firstfit(x, sibling, first, first + span - 1, from, low, high, c, s);
    }
    return k;
}

bool samebox(const tfitcursor &l, const float *c, const float *s)
{
    return memcmp(l.c, c, sizeof l.c) == 0 && memcmp(l.s, s, sizeof l.s) == 0;
}

// The box's cursor, in a table indexed by the box's bits: a box that meets
// another's slot only loses its last search, which is asked again.
tfitcursor *cursorof(tfaceindex &x, const float *c, const float *s)
{
    uint32_t bits[6];
    memcpy(bits, c, sizeof(float) * 3);
    memcpy(bits + 3, s, sizeof(float) * 3);
    uint32_t h = 2166136261u;
    for (uint32_t b : bits)
        h = (h ^ b) * 16777619u;
    tfitcursor &l = x.box[(h ^ (h >> 16)) % tfaceindex::BOXES];
    if (!samebox(l, c, s)) {
        memcpy(l.c, c, sizeof l.c);
        memcpy(l.s, s, sizeof l.s);
        l.answer = -1;
    }
    return &l;
}

// The face octree callback over a face index: node requests through the
// index, the other requests from the boxes the index keeps.
void *indexedcallback(float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius, int *id,
                      void *object, int mode)
{
    tfaceindex *x = static_cast<tfaceindex *>(object);
    if (radius == nullptr || id == nullptr || sx == nullptr || sy == nullptr || sz == nullptr)
        return zu_scn3d_insertoctreecallback(cx, cy, cz, sx, sy, sz, radius, id, x->o, mode);
    if (mode != zu_octree_callbackparamnode) {
        if (*id < 0 || *id >= x->nbface) return nullptr;
        const float *lo = &x->lo[(size_t)*id * 3], *hi = &x->hi[(size_t)*id * 3];
        if (mode == zu_octree_callbackparamposition) {
            *sx = (lo[0] + hi[0]) * 0.5f, *sy = (lo[1] + hi[1]) * 0.5f, *sz = (lo[2] + hi[2]) * 0.5f;
        } else if (mode == zu_octree_callbackparamsize) {
            *sx = (hi[0] - lo[0]) * 0.5f, *sy = (hi[1] - lo[1]) * 0.5f, *sz = (hi[2] - lo[2]) * 0.5f;
            *radius = zu_driver_sqrt(*sx * *sx + *sy * *sy + *sz * *sz);
        }
        return &x->o->face[*id];
    }
    if (x->nbface == 0) return nullptr;
    const float c[3] = {cx, cy, cz}, s[3] = {*sx, *sy, *sz};
    float e[3];
    int from = *id < 0 ? 0 : *id;
    if (from >= x->nbface) return nullptr;
    int k = from;
    // Most asks name a face to test against a box: when that face fits, it
    // is the first from itself on.
    if (!facefits(&x->lo[(size_t)from * 3], &x->hi[(size_t)from * 3], c, s, e)) {
        tfitcursor *l = cursorof(*x, c, s);
        if (l->answer >= 0 && l->from <= from && from <= l->answer) {
            k = l->answer;
        } else {
            double low[3], high[3];
            searchbounds(c, s, low, high);
            k = nextfit(*x, from, low, high, c, s);
            if (k < 0) k = x->nbface;
            l->from = from;
            l->answer = k;
        }
        if (k == x->nbface) return nullptr;
        facefits(&x->lo[(size_t)k * 3], &x->hi[(size_t)k * 3], c, s, e);
    }
    *sx = e[0], *sy = e[1], *sz = e[2];
    *id = k;
    *radius = zu_driver_sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    return &x->o->face[k];
}

// The build's item judge over the face index: the node request's own
// test, axis by axis. Boxes share their centre and half size on an axis
// (the candidates of a node take three centres and two sizes on each), so
// each distinct pair is tested once per face and answers for all its boxes,
// four pairs at a time.
typedef float tfloat4 __attribute__((vector_size(16)));
typedef int32_t tint4 __attribute__((vector_size(16)));

struct tsides {
    static const int MOST = 32; // one per box at most
    int count = 0;
    uint64_t key[MOST];        // centre and half size, bit for bit
    uint32_t boxes[MOST];
    tfloat4 c[MOST / 4], s[MOST / 4];

    void add(float c, float s, int box)
    {
        uint32_t cb, sb;
        memcpy(&cb, &c, sizeof cb);
        memcpy(&sb, &s, sizeof sb);
        uint64_t k = (uint64_t)cb << 32 | sb;
        int t = 0;
        while (t < count && key[t] != k)
            t++;
        if (t == count) {
            key[t] = k;
            boxes[t] = 0;
            this->c[t / 4][t % 4] = c;
            this->s[t / 4][t % 4] = s;
            count++;
        }
        boxes[t] |= 1u << box;
    }
    // Pairs past the last fit nothing: no distance is below minus infinity.
    void finish()
    {
        for (int t = count; t % 4 != 0; t++) {
            c[t / 4][t % 4] = 0.0f;
            s[t / 4][t % 4] = -INFINITY;
            boxes[t] = 0;
        }
    }
    // The boxes whose pair on this axis holds lo..hi, by the test of
    // facefits: the larger distance of the two ends (the one that is a
    // number when the other is not) within the half size.
    uint32_t inside(float lo, float hi) const
    {
        const tfloat4 l = {lo, lo, lo, lo}, h = {hi, hi, hi, hi};
        uint32_t m = 0;
        for (int g = 0; g * 4 < count; g++) {
            tfloat4 a = l - c[g], b = h - c[g];
            a = a < 0 ? -a : a;
            b = b < 0 ? -b : b;
            tfloat4 e = a > b ? a : b;
            e = b != b ? a : e;
            tint4 in = s[g] >= e; // all ones where inside
            const uint32_t *k = &boxes[g * 4];
            m |= ((uint32_t)in[0] & k[0]) | ((uint32_t)in[1] & k[1]) | ((uint32_t)in[2] & k[2]) | ((uint32_t)in[3] & k[3]);
        }
        return m;
    }
};

void indexedfit(const float *c, const float *s, int nbbox, const int32_t *numbers, int n, uint32_t *fit, void *object)
{
    const tfaceindex *x = static_cast<const tfaceindex *>(object);
    if (nbbox > tsides::MOST) nbbox = tsides::MOST;
    tsides side[3];
    for (int j = 0; j < nbbox; j++)
        for (int a = 0; a < 3; a++)
            side[a].add(c[3 * j + a], s[3 * j + a], j);
    for (tsides &d : side)
        d.finish();
    uint32_t all = nbbox == 32 ? ~0u : (1u << nbbox) - 1;
    for (int i = 0; i < n; i++) {
        int k = numbers[i];
        uint32_t m = 0;
        if (k >= 0 && k < x->nbface) {
            const float *lo = &x->lo[(size_t)k * 3], *hi = &x->hi[(size_t)k * 3];
            m = all;
            for (int a = 0; a < 3 && m != 0; a++)
                m &= side[a].inside(lo[a], hi[a]);
        }
        fit[i] = m;
    }
}

// One generator on all four channels of every object.
int mapall(zu_tscn3d *scene, int (*map)(zu_tobj3d *, int))
{
    for (int i = 0; scene != nullptr && i < scene->nbobj3d; i++)
        map(&scene->obj3d[i], -1);
    return 0;
}

} // namespace

// Queries ------------------------------------------------------------------------------

int zu_scn3d_getnbparentobj3d(zu_tscn3d *scene) { return scene == nullptr ? 0 : scene->nbroot; }

int zu_scn3d_getindexedparentobj3d(zu_tscn3d *scene, int n)
{
    if (scene == nullptr || n < 0 || n >= scene->nbroot) return 0;
    return scene->root[n];
}

int zu_scn3d_getobj3dparent(zu_tscn3d *scene, int numobj3d)
{
    if (scene == nullptr || !validobject(scene, numobj3d)) return -1;
    return objectat(scene, numobj3d)->parent;
}

int zu_scn3d_getobj3dnbchild(zu_tscn3d *scene, int numobj3d)
{
    if (scene == nullptr || numobj3d < -1 || numobj3d >= scene->nbobj3d) return 0;
    return numobj3d == -1 ? scene->nbroot : objectat(scene, numobj3d)->nbchild;
}

int zu_scn3d_getobj3dchild(zu_tscn3d *scene, int numobj3d, int n)
{
    if (scene == nullptr || numobj3d < -1 || numobj3d >= scene->nbobj3d || n < 0) return -1;
    if (numobj3d == -1) return n < scene->nbroot ? scene->root[n] : 0;
    zu_tobj3d *o = objectat(scene, numobj3d);
    return n < o->nbchild ? o->child[n] : 0;
}

int zu_scn3d_isparentobj3d(zu_tscn3d *scene, int numchildobj3d, int numparentobj3d)
{
    if (scene == nullptr || !validobject(scene, numchildobj3d) || !validobject(scene, numparentobj3d)) return 0;
    if (numchildobj3d == numparentobj3d) return 0;
    return isancestor(scene, numchildobj3d, numparentobj3d) ? 1 : 0;
}

zu_tobj3d *zu_scn3d_getnamedobj3d(zu_tscn3d *scene, const char *obj3dname)
{
    if (scene == nullptr || obj3dname == nullptr) return nullptr;
    for (int i = 0; i < scene->nbobj3d; i++)
        if (zu_str_cmpcase(scene->obj3d[i].name, obj3dname) == 0) return &scene->obj3d[i];
    return nullptr;
}

int zu_scn3d_getobj3dindex(zu_tscn3d *scene, zu_tobj3d *object)
{
    if (scene == nullptr || object == nullptr) return 0;
    for (int i = 0; i < scene->nbobj3d; i++)
        if (&scene->obj3d[i] == object) return i;
    return 0;
}

// Hierarchy edits -------------------------------------------------------------------------

int zu_scn3d_linkobj3d(zu_tscn3d *scene, int numchildobj3d, int numparentobj3d)
{
    if (scene == nullptr || !validobject(scene, numchildobj3d)) return 0;
    if (numparentobj3d < -1 || numparentobj3d >= scene->nbobj3d || numparentobj3d == numchildobj3d) return 0;
    // The child may not go under one of its own descendants.
    if (numparentobj3d >= 0 && isancestor(scene, numparentobj3d, numchildobj3d)) return 0;
    zu_scn3d_unlinkobj3d(scene, numchildobj3d);
    if (numparentobj3d == -1) return 0;
    removeindex(scene->nbroot, scene->root, numchildobj3d);
    zu_tobj3d *p = objectat(scene, numparentobj3d);
    appendindex(p->nbchild, p->child, numchildobj3d);
    objectat(scene, numchildobj3d)->parent = numparentobj3d;
    return 0;
}

int zu_scn3d_unlinkobj3d(zu_tscn3d *scene, int numobj3d)
{
    if (scene == nullptr || !validobject(scene, numobj3d)) return 0;
    zu_tobj3d *o = objectat(scene, numobj3d);
    if (o->parent == -1) {
        if (!hasindex(scene->nbroot, scene->root, numobj3d)) appendindex(scene->nbroot, scene->root, numobj3d);
        return 0;
    }
    if (validobject(scene, o->parent)) {
        zu_tobj3d *p = objectat(scene, o->parent);
        removeindex(p->nbchild, p->child, numobj3d);
    }
    appendindex(scene->nbroot, scene->root, numobj3d);
    o->parent = -1;
    return 0;
}

int zu_scn3d_deleteobj3d(zu_tscn3d *scene, int numobj)
{
    if (scene == nullptr || scene->nbobj3d <= 0 || !validobject(scene, numobj)) return 0;
    zu_octree_deleteall(&objectat(scene, numobj)->octree);
    int parent = objectat(scene, numobj)->parent;
    zu_tobj3d *o = objectat(scene, numobj);
    while (o->nbchild > 0) {
        int before = o->nbchild;
        int child = o->child[before - 1];
        if (validobject(scene, child) && child != numobj) zu_scn3d_linkobj3d(scene, child, parent);
        // An entry whose object names another parent cannot be relinked
        // away; drop it so the walk ends.
        if (o->nbchild >= before) zu_array_deletep32(o->nbchild, o->child, before - 1);
    }
    zu_scn3d_unlinkobj3d(scene, numobj);
    for (int i = 0; i < scene->nbroot;) {
        if (scene->root[i] == numobj) {
            zu_array_deletep32(scene->nbroot, scene->root, i);
            continue;
        }
        if (scene->root[i] > numobj) scene->root[i]--;
        i++;
    }
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d &x = scene->obj3d[i];
        zu_scn3d_releaseowner(x.parentclass, x.deleteparentclass);
        if (x.parent > numobj) x.parent--;
        for (int k = 0; k < x.nbchild; k++)
            if (x.child[k] > numobj) x.child[k]--;
    }
    zu_scn3d_freeobj3dcontent(objectat(scene, numobj));
    zu_array_deletep32(scene->nbobj3d, scene->obj3d, numobj);
    return 0;
}

int zu_scn3d_unhierarchyquatern(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    for (int i = 0; i < scene->nbobj3d; i++)
        if (objectat(scene, i)->parent == -1 && objectat(scene, i)->nbchild > 0) foldkeys(scene, i, 0);
    return 0;
}

int zu_scn3d_copyobj3d(zu_tscn3d *scene, int numobj3d)
{
    if (scene == nullptr || !validobject(scene, numobj3d)) return 0;
    int at = scene->nbobj3d;
    zu_tobj3d *copy = zu_array_insertp32(scene->nbobj3d, scene->obj3d, at);
    zu_tobj3d *source = objectat(scene, numobj3d);
    memcpy(copy, source, sizeof(zu_tobj3d));
    copy->parent = -1;
    copy->nbchild = 0;
    copy->child.address = 0;
    copy->parentclass = 0;
    copy->deleteparentclass = 0;
    zu_scn3d_unlinkobj3d(scene, at);
    copycells(copy->nbpoint * 3, copy->point, (int)sizeof(float));
    copycells(copy->nbnormal * 3, copy->normal, (int)sizeof(float));
    copycells(copy->nbface, copy->face, (int)sizeof(tobj3dface));
    copycells(copy->nbpointface, copy->pointface, (int)sizeof(tobj3dpointface));
    copycells(copy->nbquatern, copy->quatern, (int)sizeof(zu_teng3dquatern));
    copycells(copy->nbmorphpoint * 3, copy->morphpoint, (int)sizeof(float));
    copycells(copy->nbmorphnormal * 3, copy->morphnormal, (int)sizeof(float));
    zu_p32set(copy->field, zu_field_copy(source->field.get()));
    copy->camerapoints.address = 0;
    copy->projectedpoints.address = 0;
    copy->cameranormals.address = 0;
    memset(&copy->octree, 0, sizeof(copy->octree));
    zu_toctree *tree = zu_octree_copy(&source->octree);
    if (tree != nullptr) {
        copy->octree = *tree;
        zu_mem_dealloc(tree);
    }
    releaseobjects(scene);
    makepointers(scene);
    int parent = objectat(scene, numobj3d)->parent;
    if (parent != -1) zu_scn3d_linkobj3d(scene, at, parent);
    return 0;
}

int zu_scn3d_sortobj3dcb(void *a, void *b, void *scene)
{
    zu_tscn3d *s = static_cast<zu_tscn3d *>(scene);
    zu_tobj3d *oa = static_cast<zu_tobj3d *>(a), *ob = static_cast<zu_tobj3d *>(b);
    if (s == nullptr || oa->nbface <= 0 || ob->nbface <= 0) return 0;
    int ma = oa->face[0].material[0], mb = ob->face[0].material[0];
    int ra = oa->face[0].rendermode[0], rb = ob->face[0].rendermode[0];
    if (!(mb < ma || (ma == mb && rb < ra))) return 0;
    swapindices(s, (int)(oa - s->obj3d.get()), (int)(ob - s->obj3d.get()));
    return 1;
}

int zu_scn3d_sortobj3d(zu_tscn3d *scene) { return zu_scn3d_sortobj3dparts(scene, ZU_SCN3D_SORTALL); }

int zu_scn3d_sortobj3dparts(zu_tscn3d *scene, int parts)
{
    if (scene == nullptr) return 0;
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_scn3d_releaseowner(scene->obj3d[i].parentclass, scene->obj3d[i].deleteparentclass);
        // Faces known to be in order would not move; their tree goes as
        // the face sort drops it.
        if (parts & ZU_SCN3D_SORTFACES)
            zu_obj3d_sortface(&scene->obj3d[i]);
        else
            zu_octree_deleteall(&scene->obj3d[i].octree);
    }
    zu_tobj3d spare;
    zu_array_bubblesort(scene->nbobj3d, scene->obj3d.get(), (int)sizeof(zu_tobj3d), zu_scn3d_sortobj3dcb, &spare,
                        scene);
    if (parts & ZU_SCN3D_SORTPOINTERS) makepointers(scene);
    return 0;
}

int zu_scn3d_purgematerial3d(zu_tscn3d *scene)
{
    if (scene == nullptr || scene->nbmaterial <= 0) return 0;
    for (int j = 0; j < scene->nbmaterial; j++)
        zu_scn3d_releaseowner(scene->material[j].parentclass, scene->material[j].deleteparentclass);
    for (int j = 0; j < scene->nbmaterial;) {
        zu_tmaterial3d &m = scene->material[j];
        if (m.animationtype == 4 || materialused(scene, j)) {
            j++;
            continue;
        }
        if (m.bitmap) zu_bitmap_free(m.bitmap.get());
        m.bitmap.address = 0;
        zu_array_deletep32(scene->nbmaterial, scene->material, j);
        for (int i = 0; i < scene->nbobj3d; i++) {
            zu_tobj3d &o = scene->obj3d[i];
            for (int f = 0; f < o.nbface; f++)
                for (int k = 0; k < ZU_OBJ3D_NBCHANNEL; k++)
                    if (o.face[f].material[k] > j) o.face[f].material[k]--;
        }
    }
    return 0;
}

int zu_scn3d_insertobj3dface(zu_tscn3d *scene, int numobj3d, int nbchannel, int effectchannel, int smoothinggroup,
                             const int *nummat, const int *alpha, const int *red, const int *green, const int *blue,
                             const int *render, int twoside)
{
    if (scene == nullptr || !validobject(scene, numobj3d)) return 0;
    const teng3d &e = ptr_teng3d;
    int n = e.immediatecount < ZU_RENDER_NBVERTEX ? e.immediatecount : ZU_RENDER_NBVERTEX;
    if (n < 3) return 0;
    zu_tobj3d *o = objectat(scene, numobj3d);
    zu_octree_deleteall(&o->octree);
    int firstpoint = o->nbpoint;
    float *p = static_cast<float *>(appendcells(o->nbpoint, o->point, 3 * (int)sizeof(float), n));
    for (int i = 0; i < n; i++) {
        const teng3dpoint &v = e.clipbufferb[i];
        p[3 * i] = v.x, p[3 * i + 1] = v.y, p[3 * i + 2] = v.z;
    }
    int firstcorner = o->nbpointface;
    auto *f = static_cast<tobj3dface *>(appendcells(o->nbface, o->face, (int)sizeof(tobj3dface), 1));
    f->flags = twoside != 0 ? zu_obj3dface_flagtwosided : 0;
    f->nbpoint = (uint16_t)n;
    f->nbchannel = (uint8_t)nbchannel;
    f->effectchannel = (uint8_t)effectchannel;
    f->smoothgroup = (uint16_t)smoothinggroup;
    // Null arrays (a script passing nothing) read as zeros.
    auto at = [](const int *cells, int k) { return cells == nullptr ? 0 : cells[k]; };
    for (int k = 0; k < ZU_OBJ3D_NBCHANNEL; k++) {
        f->rendermode[k] = (uint8_t)at(render, k);
        f->color[k][0] = (uint8_t)at(alpha, k);
        f->color[k][1] = (uint8_t)at(red, k);
        f->color[k][2] = (uint8_t)at(green, k);
        f->color[k][3] = (uint8_t)at(blue, k);
        f->material[k] = at(nummat, k);
    }
    f->firstpoint = firstcorner;
    auto *c =
        static_cast<tobj3dpointface *>(appendcells(o->nbpointface, o->pointface, (int)sizeof(tobj3dpointface), n));
    for (int i = 0; i < n; i++) {
        const teng3dpoint &v = e.clipbufferb[i];
        tobj3dpointface &corner = c[i];
        corner.point = firstpoint + i;
        for (int k = 0; k < ZU_OBJ3D_NBCHANNEL; k++)
            corner.u[k] = v.u[k], corner.v[k] = v.v[k];
        uint8_t rgb[3] = {(uint8_t)zu_ftoi(v.red), (uint8_t)zu_ftoi(v.green), (uint8_t)zu_ftoi(v.blue)};
        corner.color[0] = 0, corner.dynamiccolor[0] = 0;
        for (int a = 0; a < 3; a++)
            corner.color[a + 1] = corner.dynamiccolor[a + 1] = rgb[a];
    }
    zu_obj3d_makepointer(o, scene);
    return 0;
}

// Mapping shortcuts -------------------------------------------------------------------------

int zu_scn3d_facemap(zu_tscn3d *scene) { return mapall(scene, zu_obj3d_facemap); }

int zu_scn3d_cubemap(zu_tscn3d *scene) { return mapall(scene, zu_obj3d_cubemap); }

int zu_scn3d_spheremap(zu_tscn3d *scene) { return mapall(scene, zu_obj3d_spheremap); }

// Face octree -------------------------------------------------------------------------------

namespace {

typedef float tfloat4 __attribute__((vector_size(16)));
typedef int32_t tint4 __attribute__((vector_size(16)));

// Whether every point plus the pivot (itself within range) lies within
// range on each axis, a coordinate that is not a number counting as
// outside. The rounded sum grows with the point, so the sums' extremes are
// the extremes' sums: one pass over the points takes their box, four floats
// a step (the fourth is the next point's x), and the NaNs the box passes
// over are caught on their own.
bool pointsnear(const float *p, int n, const float *pivot, float range)
{
    if (n <= 0) return true;
    tfloat4 lo = {p[0], p[1], p[2], p[0]}, hi = lo;
    tint4 nan = {0, 0, 0, 0};
    auto take = [&](tfloat4 v) {
        nan |= v != v;
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    };
    for (int k = 0; k + 1 < n; k++) {
        tfloat4 v;
        memcpy(&v, p + 3 * (size_t)k, sizeof v);
        take(v);
    }
    const float *last = p + 3 * (size_t)(n - 1);
    take(tfloat4{last[0], last[1], last[2], last[0]});
    if (nan[0] | nan[1] | nan[2] | nan[3]) return false;
    for (int a = 0; a < 3; a++)
        if (!(fabsf(lo[a] + pivot[a]) <= range) || !(fabsf(hi[a] + pivot[a]) <= range)) return false;
    return true;
}

} // namespace

int zu_scn3d_insertoctree(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    zu_scn3d_sortobj3d(scene);
    zu_twbwindow *bar = zu_winbox_installprogress(-1, -1);
    zu_winbox_printconsol("Creating octree...");
    int n = scene->nbobj3d;
    for (int i = 0; i < n; i++) {
        zu_tobj3d *o = objectat(scene, i);
        zu_octree_deleteall(&o->octree);
        int value = i * 256 / n;
        if (value != (i - 1) * 256 / n) zu_winbox_progress(bar, "Creating octree...", 2, value);
        if (o->nbquatern > 0 || o->nbmorph > 0) continue;
        tfaceindex faces;
        buildfaceindex(faces, o);
        zu_toctree *tree =
            zu_octree_newfit(o->pos[0] + o->spherepos[0], o->pos[1] + o->spherepos[1], o->pos[2] + o->spherepos[2],
                             o->size[0], o->size[1], o->size[2], 1.0f, indexedcallback, indexedfit, &faces);
        if (tree == nullptr) continue;
        // The build leaves every item on its face already: with the
        // buffers remade before the tree goes in, it needs no repair.
        zu_obj3d_makepointer(o, scene);
        o->octree = *tree;
        zu_mem_dealloc(tree);
    }
    zu_winbox_progress(bar, "Creating octree...", 2, 256);
    zu_winbox_uninstallprogress(bar);
    return 0;
}

int zu_scn3d_isoctreequiet(zu_tscn3d *scene)
{
    if (scene == nullptr) return 1;
    // The debug check of every build may assert.
    if (zu_sys_getdebugmode() != 0) return 0;
    for (int i = 0; i < scene->nbobj3d; i++)
        if (!zu_scn3d_isobj3doctreequiet(&scene->obj3d[i])) return 0;
    return 1;
}

int zu_scn3d_isobj3doctreequiet(zu_tobj3d *object)
{
    const zu_tobj3d &o = *object;
    if (o.nbquatern > 0 || o.nbmorph > 0 || o.nbface <= 0) return 1;
    // Every point and the pivot, as the face boxes are made: a face
    // without a valid corner lies at the pivot. Outside the range or not a
    // number, each counts.
    const float range = ZU_OCTREE_EXACTRANGE;
    for (int a = 0; a < 3; a++)
        if (!(fabsf(o.pos[a]) <= range)) return 0;
    return pointsnear(o.point.get(), o.nbpoint, o.pos, range) ? 1 : 0;
}

int zu_scn3d_deleteoctree(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    for (int i = 0; i < scene->nbobj3d; i++)
        zu_octree_deleteall(&scene->obj3d[i].octree);
    return 0;
}

void *zu_scn3d_insertoctreecallback(float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius,
                                    int *id, void *object, int mode)
{
    zu_tobj3d *o = static_cast<zu_tobj3d *>(object);
    // The final request for items that fit nowhere: faces keep none.
    if (radius == nullptr || o == nullptr || id == nullptr || sx == nullptr || sy == nullptr || sz == nullptr)
        return nullptr;
    if (mode == zu_octree_callbackparamnode) {
        const float c[3] = {cx, cy, cz}, s[3] = {*sx, *sy, *sz};
        for (int k = *id < 0 ? 0 : *id; k < o->nbface; k++) {
            float e[3], lo[3], hi[3];
            facebox(o, k, lo, hi);
            if (facefits(lo, hi, c, s, e)) {
                *sx = e[0], *sy = e[1], *sz = e[2];
                *id = k;
                *radius = zu_driver_sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
                return &o->face[k];
            }
        }
        return nullptr;
    }
    if (*id < 0 || *id >= o->nbface) return nullptr;
    float lo[3], hi[3];
    facebox(o, *id, lo, hi);
    if (mode == zu_octree_callbackparamposition) {
        *sx = (lo[0] + hi[0]) * 0.5f, *sy = (lo[1] + hi[1]) * 0.5f, *sz = (lo[2] + hi[2]) * 0.5f;
    } else if (mode == zu_octree_callbackparamsize) {
        *sx = (hi[0] - lo[0]) * 0.5f, *sy = (hi[1] - lo[1]) * 0.5f, *sz = (hi[2] - lo[2]) * 0.5f;
        *radius = zu_driver_sqrt(*sx * *sx + *sy * *sy + *sz * *sz);
    }
    return &o->face[*id];
}

void *zu_scn3d_updateoctreecallback(int number, void *object)
{
    zu_tobj3d *o = static_cast<zu_tobj3d *>(object);
    // Face numbers come from files: one outside the array has no face.
    if (o == nullptr || !o->face || number < 0 || number >= o->nbface) return nullptr;
    return &o->face[number];
}
