// Velkoran Zu mesh objects: geometry editing. Appending and deleting
// points, faces and corners with the renumbering that keeps every index
// valid, snapping two objects together, the weld, scaling, pivot moves and
// the bounding sphere and box. Every edit drops the face octree first:
// its items are addresses inside the face array.
#include "zu_obj3d.h"

#include "zu_array.h"
#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_octree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Cells of the object's arrays; points and morph data are float triples.
float *pointat(zu_tobj3d *o, int i) { return o->point.get() + 3 * (size_t)i; }
float *morphpointat(zu_tobj3d *o, int i) { return o->morphpoint.get() + 3 * (size_t)i; }
tobj3dface *faceat(zu_tobj3d *o, int i) { return o->face.get() + i; }

// A corner, or null for an index outside the corner array.
tobj3dpointface *cornerat(zu_tobj3d *o, int i)
{
    return i >= 0 && i < o->nbpointface ? o->pointface.get() + i : nullptr;
}

// Removes count cells of size bytes at index at when they lie inside.
template <typename T> void removecells(int32_t &n, zu_p32<T> &field, int size, int at, int count)
{
    if (count < 1 || at < 0 || (int64_t)at + count > n) return;
    void *block = field.get();
    zu_array_deleteblockdebug(&n, &block, size, at, count, __FILE__, __LINE__);
    zu_p32set(field, static_cast<T *>(block));
}

// Appends count cells of size bytes, zeroed, or left unwritten for a
// caller that writes every byte of them; their address, null when the
// array cannot grow.
template <typename T> void *appendcells(int32_t &n, zu_p32<T> &field, int size, int count, bool clear = true)
{
    void *block = field.get();
    void *cell = clear ? zu_array_insertblockdebug(&n, &block, size, n, count, __FILE__, __LINE__)
                       : zu_array_insertblockuncleareddebug(&n, &block, size, n, count, __FILE__, __LINE__);
    zu_p32set(field, static_cast<T *>(block));
    return cell;
}

// Shrinks an array to its first count cells.
template <typename T> void resizecells(int32_t &n, zu_p32<T> &field, int size, int count)
{
    if (count < n) removecells(n, field, size, count, n - count);
}

void dropoctree(zu_tobj3d *o) { zu_octree_deleteall(&o->octree); }

// Two points are closer than the welding size when their squared
// distance is strictly below its square.
bool closer(const float *a, const float *b, float w2)
{
    float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz < w2;
}

bool usespoint(zu_tobj3d *o, int face, int point)
{
    tobj3dface *f = faceat(o, face);
    for (int c = 0; c < f->nbpoint; c++) {
        tobj3dpointface *pf = cornerat(o, f->firstpoint + c);
        if (pf != nullptr && pf->point == point) return true;
    }
    return false;
}

typedef float tfloat4 __attribute__((vector_size(16)));

// Widens lo..hi by n float triples: a value replaces a bound only when it
// lies below (above) it, so a bound that is not a number stays. The three
// axes go together; each triple but the last is read as four floats.
void widenbox(const float *p, int n, float *lo, float *hi)
{
    if (n <= 0) return;
    tfloat4 l = {lo[0], lo[1], lo[2], 0.0f}, h = {hi[0], hi[1], hi[2], 0.0f};
    for (int i = 0; i + 1 < n; i++) {
        tfloat4 v;
        memcpy(&v, p + 3 * (size_t)i, sizeof v);
        l = v < l ? v : l;
        h = v > h ? v : h;
    }
    const float *last = p + 3 * (size_t)(n - 1);
    tfloat4 v = {last[0], last[1], last[2], 0.0f};
    l = v < l ? v : l;
    h = v > h ? v : h;
    for (int a = 0; a < 3; a++)
        lo[a] = l[a], hi[a] = h[a];
}

// Object-space box of the points and morph points; false without points.
bool objectbox(zu_tobj3d *o, float *lo, float *hi)
{
    if (o->nbpoint <= 0) return false;
    for (int a = 0; a < 3; a++)
        lo[a] = hi[a] = pointat(o, 0)[a];
    widenbox(pointat(o, 1), o->nbpoint - 1, lo, hi);
    if (o->nbmorphpoint > 0) widenbox(morphpointat(o, 0), o->nbmorphpoint, lo, hi);
    return true;
}

// The corner layout the plain edits keep: each face's corners follow the
// previous face's and together they fill the corner array. The weld's
// passes compact such an object in one go; any other layout goes through
// the single edits, whose renumbering of overlapping or stray ranges the
// weld keeps.
bool cornersinorder(zu_tobj3d *o)
{
    int64_t next = 0;
    for (int f = 0; f < o->nbface; f++) {
        const tobj3dface *face = faceat(o, f);
        if (face->firstpoint != next) return false;
        next += face->nbpoint;
    }
    return next == o->nbpointface;
}

void compactframes(int32_t &count, zu_p32<float> &field, int n, const std::vector<int> &keep, int kept);

// Weld, first step: points no corner uses go, from the last one down so
// that the marks stay valid. No face goes with them (no corner is on an
// unused point, nor comes to be as the points above it move down), so
// unless the morph arrays are ragged all of them go at once: the corners
// move down by the points removed below them, those past the end by all.
int deleteunused(zu_tobj3d *o)
{
    int n = o->nbpoint;
    std::vector<int> used((size_t)n, 0);
    for (int c = 0; c < o->nbpointface; c++) {
        int p = cornerat(o, c)->point;
        if (p >= 0 && p < n) used[(size_t)p] = 1;
    }
    int kept = 0;
    for (int p = 0; p < n; p++)
        kept += used[(size_t)p];
    if (kept == n) return 0;
    // One by one, a morph array that does not hold whole frames loses the
    // cells at the strides of the moment; so do morph normals, whose
    // stride (the normal count) does not shrink with the points.
    bool morphs = o->nbmorph > 0;
    bool plain = !morphs || ((int64_t)o->nbmorph * n == o->nbmorphpoint && (o->nbnormal <= 0 || o->nbmorphnormal == 0));
    if (!plain) {
        for (int p = n - 1; p >= 0; p--)
            if (!used[(size_t)p]) zu_obj3d_deletepoint(o, p);
        return n - kept;
    }
    std::vector<int> renumber((size_t)n);
    int below = 0;
    for (int p = 0; p < n; p++) {
        renumber[(size_t)p] = p - below;
        below += 1 - used[(size_t)p];
    }
    for (int c = 0; c < o->nbpointface; c++) {
        tobj3dpointface *pf = cornerat(o, c);
        if (pf->point >= n)
            pf->point -= n - kept;
        else if (pf->point >= 0)
            pf->point = renumber[(size_t)pf->point];
    }
    if (morphs) compactframes(o->nbmorphpoint, o->morphpoint, n, used, kept);
    compactframes(o->nbpoint, o->point, n, used, kept);
    return n - kept;
}

// Removes, frame by frame, the cells whose keep mark is 0 from an array
// of frames of n triples each; arrays that do not hold whole frames of n
// are left as they are.
void compactframes(int32_t &count, zu_p32<float> &field, int n, const std::vector<int> &keep, int kept)
{
    if (n <= 0 || count <= 0 || count % n != 0) return;
    int frames = count / n;
    float *base = field.get();
    int to = 0;
    for (int f = 0; f < frames; f++)
        for (int i = 0; i < n; i++)
            if (keep[(size_t)i]) {
                float *from = base + 3 * ((size_t)f * n + i);
                float *dst = base + 3 * (size_t)to;
                if (dst != from) dst[0] = from[0], dst[1] = from[1], dst[2] = from[2];
                to++;
            }
    resizecells(count, field, 12, frames * kept);
}

// Weld, second step, the neighbours: target[k] becomes the first point
// i < k closer than the welding size that is not itself merged by its
// turn. Which neighbours are tried in what order does not matter; only i
// must rise.
//
// Cells twice the size wide: a point's neighbours lie in the 27 cells
// around its own. False, leaving the sweep to it, when a coordinate is too
// far out for whole cell numbers. Points not finite are close to nothing.
bool gridtargets(zu_tobj3d *o, float w, float w2, std::vector<int> &target, int &merged)
{
    int n = o->nbpoint;
    double cell = 2.0 * (double)w;
    std::vector<int64_t> at(3 * (size_t)n, 0);
    std::vector<uint64_t> keyof((size_t)n, 0);
    std::vector<char> finite((size_t)n, 0);
    auto key = [](int64_t x, int64_t y, int64_t z) {
        return (uint64_t)x * 0x9E3779B97F4A7C15ull ^ (uint64_t)y * 0xC2B2AE3D27D4EB4Full ^
               (uint64_t)z * 0x165667B19E3779F9ull;
    };
    size_t finites = 0;
    for (int i = 0; i < n; i++) {
        const float *p = pointat(o, i);
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
        for (int a = 0; a < 3; a++) {
            double q = std::floor((double)p[a] / cell);
            if (!(std::fabs(q) < 1e15)) return false;
            at[3 * (size_t)i + a] = (int64_t)q;
        }
        finite[(size_t)i] = 1;
        const int64_t *c = &at[3 * (size_t)i];
        keyof[(size_t)i] = key(c[0], c[1], c[2]);
        finites++;
    }
    // The cells in an open-addressed table, each slot a key and the run of
    // its points in order, rising within the run; cells that share a key
    // share a run. Counted first, then placed: no sort and no map of lists.
    size_t size = 16;
    while (size < 2 * finites)
        size *= 2;
    size_t mask = size - 1;
    std::vector<uint64_t> slotkey(size, 0);
    std::vector<char> used(size, 0);
    std::vector<int32_t> first(size, 0), count(size, 0);
    auto slotof = [&](uint64_t k) {
        size_t s = (size_t)((k * 0xD6E8FEB86659FD93ull) >> 32) & mask;
        while (used[s] && slotkey[s] != k)
            s = (s + 1) & mask;
        return s;
    };
    std::vector<int32_t> slot((size_t)n, 0);
    for (int i = 0; i < n; i++) {
        if (!finite[(size_t)i]) continue;
        size_t s = slotof(keyof[(size_t)i]);
        used[s] = 1;
        slotkey[s] = keyof[(size_t)i];
        count[s]++;
        slot[(size_t)i] = (int32_t)s;
    }
    int32_t next = 0;
    for (size_t s = 0; s < size; s++) {
        first[s] = next;
        next += count[s];
        count[s] = 0;
    }
    std::vector<int32_t> order((size_t)next);
    for (int i = 0; i < n; i++) {
        if (!finite[(size_t)i]) continue;
        size_t s = (size_t)slot[(size_t)i];
        order[(size_t)(first[s] + count[s]++)] = i;
    }
    merged = 0;
    for (int i = 0; i < n; i++) {
        if (target[(size_t)i] >= 0 || !finite[(size_t)i]) continue;
        const float *pi = pointat(o, i);
        const int64_t *c = &at[3 * (size_t)i];
        for (int64_t dx = -1; dx <= 1; dx++)
            for (int64_t dy = -1; dy <= 1; dy++)
                for (int64_t dz = -1; dz <= 1; dz++) {
                    size_t s = slotof(key(c[0] + dx, c[1] + dy, c[2] + dz));
                    if (!used[s]) continue;
                    // Within a run the points rise: only those past i count.
                    const int32_t *from = order.data() + first[s], *to = from + count[s];
                    for (; from != to; ++from) {
                        int k = *from;
                        if (k > i && target[(size_t)k] < 0 && closer(pointat(o, k), pi, w2)) {
                            target[(size_t)k] = i;
                            merged++;
                        }
                    }
                }
    }
    return true;
}

// The same by a sweep along the axis of widest spread (so that a flat mesh
// is not swept across its thin side): a pair closer than the size is closer
// along it too. Returns the count merged.
int sweeptargets(zu_tobj3d *o, float w, float w2, std::vector<int> &target)
{
    int n = o->nbpoint;
    std::fill(target.begin(), target.end(), -1);
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int i = 0; i < n; i++)
        for (int a = 0; a < 3; a++) {
            float v = pointat(o, i)[a];
            if (v < lo[a]) lo[a] = v;
            if (v > hi[a]) hi[a] = v;
        }
    int ax = 0;
    for (int a = 1; a < 3; a++)
        if (hi[a] - lo[a] > hi[ax] - lo[ax]) ax = a;
    std::vector<int> order;
    order.reserve((size_t)n);
    for (int i = 0; i < n; i++)
        if (!std::isnan(pointat(o, i)[ax])) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        float xa = pointat(o, a)[ax], xb = pointat(o, b)[ax];
        return xa < xb || (xa == xb && a < b);
    });
    std::vector<int> slot((size_t)n, -1);
    for (size_t s = 0; s < order.size(); s++)
        slot[(size_t)order[s]] = (int)s;
    int merged = 0;
    for (int i = 0; i < n; i++) {
        if (target[(size_t)i] >= 0 || slot[(size_t)i] < 0) continue;
        const float *pi = pointat(o, i);
        auto visit = [&](int k) {
            if (k > i && target[(size_t)k] < 0 && closer(pointat(o, k), pi, w2)) {
                target[(size_t)k] = i;
                merged++;
            }
        };
        for (size_t s = (size_t)slot[(size_t)i] + 1; s < order.size(); s++) {
            int k = order[s];
            if (!(pointat(o, k)[ax] - pi[ax] < w)) break;
            visit(k);
        }
        for (size_t s = (size_t)slot[(size_t)i]; s-- > 0;) {
            int k = order[s];
            if (!(pi[ax] - pointat(o, k)[ax] < w)) break;
            visit(k);
        }
    }
    return merged;
}

// Weld, second step: every point closer than the welding size to an
// earlier point that stays is merged into that point. The neighbours come
// from cells (or a sweep), and everything that goes is removed in one
// pass: the outcome is that of merging each later point into the first
// point that stays.
int mergeclose(zu_tobj3d *o, float w)
{
    int n = o->nbpoint;
    float w2 = w * w;
    if (n < 2 || !(w2 > 0.0f)) return 0;
    std::vector<int> target((size_t)n, -1);
    int merged = 0;
    // A size not above 0 reaches no neighbour along the sweep either.
    if (!(w > 0.0f)) return 0;
    if (!gridtargets(o, w, w2, target, merged)) merged = sweeptargets(o, w, w2, target);
    if (merged == 0) return 0;
    std::vector<int> keep((size_t)n), renumber((size_t)n);
    int kept = 0;
    for (int i = 0; i < n; i++) {
        keep[(size_t)i] = target[(size_t)i] < 0;
        if (keep[(size_t)i]) renumber[(size_t)i] = kept++;
    }
    for (int i = 0; i < n; i++)
        if (!keep[(size_t)i]) renumber[(size_t)i] = renumber[(size_t)target[(size_t)i]];
    for (int c = 0; c < o->nbpointface; c++) {
        tobj3dpointface *pf = cornerat(o, c);
        if (pf->point >= 0 && pf->point < n) pf->point = renumber[(size_t)pf->point];
    }
    int normals = o->nbnormal;
    if (normals > 0) {
        // The normals are rebuilt after the weld; one goes per point that
        // goes, as long as the list reaches that far.
        std::vector<int> nkeep((size_t)normals, 1);
        int nkept = 0;
        for (int i = 0; i < normals; i++) {
            if (i < n) nkeep[(size_t)i] = keep[(size_t)i];
            nkept += nkeep[(size_t)i];
        }
        compactframes(o->nbmorphnormal, o->morphnormal, normals, nkeep, nkept);
        compactframes(o->nbnormal, o->normal, normals, nkeep, nkept);
    }
    compactframes(o->nbmorphpoint, o->morphpoint, n, keep, kept);
    compactframes(o->nbpoint, o->point, n, keep, kept);
    return merged;
}

// Weld, third step: per face, the first pair of neighbouring corners on
// one point loses its second corner, then a last corner on the first
// corner's point goes. With the corners in order, each face's corners are
// decided on their own and the array is compacted once.
int dropcornerpairs(zu_tobj3d *o)
{
    int changes = 0;
    if (cornersinorder(o)) {
        tobj3dpointface *corner = o->pointface.get();
        int to = 0;
        for (int fi = 0; fi < o->nbface; fi++) {
            tobj3dface *f = faceat(o, fi);
            int from = f->firstpoint, nb = f->nbpoint, drop = -1, droplast = -1;
            for (int c = 0; c + 1 < nb; c++)
                if (corner[from + c].point == corner[from + c + 1].point) {
                    drop = c + 1;
                    break;
                }
            int count = nb - (drop >= 0 ? 1 : 0);
            if (count >= 2) {
                // With the last corner gone, the one before it is last.
                int last = drop == nb - 1 ? nb - 2 : nb - 1;
                if (corner[from].point == corner[from + last].point) droplast = last, count--;
            }
            changes += nb - count;
            f->firstpoint = to;
            f->nbpoint = (uint16_t)count;
            // Corners only move down: each lands at or before its place.
            for (int c = 0; c < nb; c++)
                if (c != drop && c != droplast) {
                    if (to != from + c) corner[to] = corner[from + c];
                    to++;
                }
        }
        resizecells(o->nbpointface, o->pointface, sizeof(tobj3dpointface), to);
        return changes;
    }
    for (int fi = 0; fi < o->nbface; fi++) {
        tobj3dface *f = faceat(o, fi);
        if (f->nbpoint < 2) continue;
        for (int c = 0; c + 1 < f->nbpoint; c++) {
            tobj3dpointface *a = cornerat(o, f->firstpoint + c), *b = cornerat(o, f->firstpoint + c + 1);
            if (a != nullptr && b != nullptr && a->point == b->point) {
                zu_obj3d_deletefacepoint(o, fi, c + 1);
                changes++;
                break;
            }
        }
        f = faceat(o, fi);
        if (f->nbpoint < 2) continue;
        tobj3dpointface *first = cornerat(o, f->firstpoint), *last = cornerat(o, f->firstpoint + f->nbpoint - 1);
        if (first != nullptr && last != nullptr && first->point == last->point) {
            zu_obj3d_deletefacepoint(o, fi, f->nbpoint - 1);
            changes++;
        }
    }
    return changes;
}

// Weld, fourth step: faces left with fewer than 3 corners go, with their
// corners; in order, all in one pass.
int dropsmallfaces(zu_tobj3d *o)
{
    int changes = 0;
    if (cornersinorder(o)) {
        tobj3dpointface *corner = o->pointface.get();
        int to = 0, toface = 0;
        for (int fi = 0; fi < o->nbface; fi++) {
            tobj3dface *f = faceat(o, fi);
            if (f->nbpoint < 3) {
                changes++;
                continue;
            }
            int from = f->firstpoint, nb = f->nbpoint;
            if (to != from) memmove(&corner[to], &corner[from], sizeof(tobj3dpointface) * (size_t)nb);
            tobj3dface *g = faceat(o, toface);
            if (g != f) *g = *f;
            g->firstpoint = to;
            to += nb;
            toface++;
        }
        if (changes == 0) return 0;
        resizecells(o->nbpointface, o->pointface, sizeof(tobj3dpointface), to);
        resizecells(o->nbface, o->face, sizeof(tobj3dface), toface);
        return changes;
    }
    for (int fi = 0; fi < o->nbface;)
        if (faceat(o, fi)->nbpoint < 3) {
            zu_obj3d_deleteface(o, fi);
            changes++;
        } else {
            fi++;
        }
    return changes;
}

} // namespace

int zu_obj3d_insertpoint(zu_tobj3d *object, float x, float y, float z)
{
    if (object == nullptr) return 0;
    // The octree goes here too: a grown array may have moved the faces.
    dropoctree(object);
    float *p = static_cast<float *>(appendcells(object->nbpoint, object->point, 12, 1));
    if (p != nullptr) p[0] = x, p[1] = y, p[2] = z;
    return 0;
}

float *zu_obj3d_appendpoints(zu_tobj3d *object, int count)
{
    if (object == nullptr || count < 1) return nullptr;
    dropoctree(object);
    return static_cast<float *>(appendcells(object->nbpoint, object->point, 12, count, false));
}

int zu_obj3d_insertpoints(zu_tobj3d *object, const float *xyz, int count)
{
    if (object == nullptr || xyz == nullptr || count < 1) return 0;
    float *p = zu_obj3d_appendpoints(object, count);
    if (p != nullptr) {
        memcpy(p, xyz, (size_t)count * 12);
        return 0;
    }
    // An array that cannot grow at once grows as far as it can point by point.
    for (int i = 0; i < count; i++)
        zu_obj3d_insertpoint(object, xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
    return 0;
}

void zu_obj3d_initface(tobj3dface *face, int firstcorner)
{
    tobj3dface &f = *face;
    f.flags = 0;
    f.nbpoint = 3;
    f.nbchannel = 1;
    f.effectchannel = 3;
    f.smoothgroup = 1;
    for (int ch = 0; ch < 4; ch++) {
        f.rendermode[ch] = 2;
        for (int b = 0; b < 4; b++)
            f.color[ch][b] = 255;
        f.material[ch] = 0;
    }
    f.pad[0] = f.pad[1] = 0;
    f.key = 0;
    f.firstpoint = firstcorner;
}

void zu_obj3d_initcorner(tobj3dpointface *corner, int point)
{
    tobj3dpointface &c = *corner;
    c.point = point;
    for (int k = 0; k < 4; k++) {
        c.color[k] = 0;
        c.dynamiccolor[k] = 0;
        c.u[k] = 0.0f;
        c.v[k] = 0.0f;
    }
}

int zu_obj3d_appendfaces(zu_tobj3d *object, int count)
{
    if (object == nullptr || count < 1 || (int64_t)count * 3 > INT32_MAX) return -1;
    dropoctree(object);
    int firstcorner = object->nbpointface, firstface = object->nbface;
    if (appendcells(object->nbpointface, object->pointface, sizeof(tobj3dpointface), 3 * count, false) == nullptr)
        return -1;
    if (appendcells(object->nbface, object->face, sizeof(tobj3dface), count, false) == nullptr) {
        resizecells(object->nbpointface, object->pointface, sizeof(tobj3dpointface), firstcorner);
        return -1;
    }
    return firstface;
}

int zu_obj3d_unappendfaces(zu_tobj3d *object, int count)
{
    if (object == nullptr || count < 1 || count > object->nbface || (int64_t)count * 3 > object->nbpointface) return 0;
    resizecells(object->nbface, object->face, sizeof(tobj3dface), object->nbface - count);
    resizecells(object->nbpointface, object->pointface, sizeof(tobj3dpointface), object->nbpointface - 3 * count);
    return 0;
}

int zu_obj3d_insertfaces(zu_tobj3d *object, const int32_t *corners, int count)
{
    if (object == nullptr || corners == nullptr || count < 1) return 0;
    int n = object->nbpoint, valid = 0;
    auto inside = [n](const int32_t *c) {
        return c[0] >= 0 && c[0] < n && c[1] >= 0 && c[1] < n && c[2] >= 0 && c[2] < n;
    };
    for (int i = 0; i < count; i++)
        valid += inside(corners + 3 * i) ? 1 : 0;
    if (valid == 0) return 0;
    int firstface = zu_obj3d_appendfaces(object, valid);
    if (firstface < 0) {
        // Face by face, as far as the arrays grow.
        for (int i = 0; i < count; i++)
            zu_obj3d_insertface(object, corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]);
        return 0;
    }
    int firstcorner = object->nbpointface - 3 * valid;
    tobj3dpointface *corner = &object->pointface[firstcorner];
    tobj3dface *f = &object->face[firstface];
    for (int i = 0; i < count; i++) {
        const int32_t *c = corners + 3 * i;
        if (!inside(c)) continue;
        for (int k = 0; k < 3; k++)
            zu_obj3d_initcorner(&corner[k], c[k]);
        zu_obj3d_initface(f, firstcorner);
        corner += 3;
        firstcorner += 3;
        f++;
    }
    return 0;
}

int zu_obj3d_insertface(zu_tobj3d *object, int p0, int p1, int p2)
{
    if (object == nullptr) return 0;
    int n = object->nbpoint;
    if (p0 < 0 || p0 >= n || p1 < 0 || p1 >= n || p2 < 0 || p2 >= n) return 0;
    // The octree holds face addresses, which the append may move.
    dropoctree(object);
    int first = object->nbpointface;
    tobj3dpointface *corner =
        static_cast<tobj3dpointface *>(appendcells(object->nbpointface, object->pointface, sizeof(tobj3dpointface), 3));
    if (corner == nullptr) return 0;
    corner[0].point = p0, corner[1].point = p1, corner[2].point = p2;
    tobj3dface *f = static_cast<tobj3dface *>(appendcells(object->nbface, object->face, sizeof(tobj3dface), 1));
    if (f == nullptr) return 0;
    zu_obj3d_initface(f, first);
    return 0;
}

int zu_obj3d_deleteface(zu_tobj3d *object, int face)
{
    if (object == nullptr || face < 0 || face >= object->nbface) return 0;
    dropoctree(object);
    tobj3dface *f = faceat(object, face);
    int first = f->firstpoint, count = f->nbpoint;
    // A face whose corners lie outside the corner array takes none with it.
    if (count > 0 && first >= 0 && (int64_t)first + count <= object->nbpointface) {
        for (int g = 0; g < object->nbface; g++) {
            tobj3dface *h = faceat(object, g);
            if (h->firstpoint > first) h->firstpoint -= count;
        }
        removecells(object->nbpointface, object->pointface, sizeof(tobj3dpointface), first, count);
    }
    removecells(object->nbface, object->face, sizeof(tobj3dface), face, 1);
    return 0;
}

int zu_obj3d_deletefacepoint(zu_tobj3d *object, int face, int corner)
{
    if (object == nullptr || face < 0 || face >= object->nbface) return 0;
    tobj3dface *f = faceat(object, face);
    if (corner < 0 || corner >= f->nbpoint) return 0;
    int at = f->firstpoint + corner;
    if (at < 0 || at >= object->nbpointface) return 0;
    dropoctree(object);
    for (int g = 0; g < object->nbface; g++) {
        tobj3dface *h = faceat(object, g);
        if (h->firstpoint > at) h->firstpoint--;
    }
    removecells(object->nbpointface, object->pointface, sizeof(tobj3dpointface), at, 1);
    f->nbpoint--;
    return 0;
}

int zu_obj3d_deletepoint(zu_tobj3d *object, int point)
{
    if (object == nullptr || point < 0 || point >= object->nbpoint) return 0;
    dropoctree(object);
    for (int fi = 0; fi < object->nbface;)
        if (usespoint(object, fi, point))
            zu_obj3d_deleteface(object, fi);
        else
            fi++;
    for (int c = 0; c < object->nbpointface; c++) {
        tobj3dpointface *pf = cornerat(object, c);
        if (pf->point > point) pf->point--;
    }
    int n = object->nbpoint, normals = object->nbnormal;
    for (int f = object->nbmorph - 1; f >= 0; f--) {
        removecells(object->nbmorphpoint, object->morphpoint, 12, f * n + point, 1);
        if (point < normals) removecells(object->nbmorphnormal, object->morphnormal, 12, f * normals + point, 1);
    }
    // The point's normal stays until the normals are rebuilt.
    removecells(object->nbpoint, object->point, 12, point, 1);
    return 0;
}

int zu_obj3d_snapobj3d(zu_tobj3d *a, zu_tobj3d *b)
{
    if (a == nullptr || b == nullptr || a == b) return 0;
    dropoctree(a);
    dropoctree(b);
    float w = ptr_teng3d.weldingsize, w2 = w * w;
    for (int i = 0; i < a->nbpoint; i++) {
        const float *p = pointat(a, i);
        float s[3] = {p[0] + a->pos[0], p[1] + a->pos[1], p[2] + a->pos[2]};
        for (int k = 0; k < b->nbpoint; k++) {
            float *q = pointat(b, k);
            float t[3] = {q[0] + b->pos[0], q[1] + b->pos[1], q[2] + b->pos[2]};
            if (closer(s, t, w2))
                for (int c = 0; c < 3; c++)
                    q[c] = s[c] - b->pos[c];
        }
    }
    return 0;
}

int zu_obj3d_weld(zu_tobj3d *object)
{
    if (object == nullptr) return 0;
    dropoctree(object);
    float w = ptr_teng3d.weldingsize;
    for (;;) {
        int changes = deleteunused(object);
        changes += mergeclose(object, w);
        changes += dropcornerpairs(object);
        changes += dropsmallfaces(object);
        if (changes == 0) break;
    }
    // With no point left there is nothing to rebuild the normals from: they
    // go, so that the normal count stays that of the points.
    if (object->nbnormal > 0 && object->nbpoint == 0) zu_obj3d_deletenormpts(object);
    if (object->nbnormal > 0) zu_obj3d_makenormpts(object);
    zu_obj3d_makepointer(object, object->scene.get());
    zu_obj3d_makesphere(object);
    return 0;
}

int zu_obj3d_scale(zu_tobj3d *object, float factor)
{
    if (object == nullptr || object->nbpoint <= 0) return 0;
    dropoctree(object);
    for (int a = 0; a < 3; a++) {
        object->pos[a] *= factor;
        object->spherepos[a] *= factor;
        object->size[a] *= factor;
    }
    object->sphere *= factor;
    for (int i = 0; i < object->nbpoint; i++)
        for (int a = 0; a < 3; a++)
            pointat(object, i)[a] *= factor;
    for (int i = 0; i < object->nbquatern; i++)
        for (int a = 0; a < 3; a++)
            object->quatern[i].cell[a] *= factor;
    for (int i = 0; i < object->nbmorphpoint; i++)
        for (int a = 0; a < 3; a++)
            morphpointat(object, i)[a] *= factor;
    return 0;
}

int zu_obj3d_changepivot(zu_tobj3d *object, float x, float y, float z)
{
    if (object == nullptr || object->nbpoint <= 0) return 0;
    dropoctree(object);
    float d[3] = {object->pos[0] - x, object->pos[1] - y, object->pos[2] - z};
    for (int i = 0; i < object->nbpoint; i++)
        for (int a = 0; a < 3; a++)
            pointat(object, i)[a] += d[a];
    for (int i = 0; i < object->nbmorphpoint; i++)
        for (int a = 0; a < 3; a++)
            morphpointat(object, i)[a] += d[a];
    for (int a = 0; a < 3; a++)
        object->spherepos[a] += d[a];
    object->pos[0] = x, object->pos[1] = y, object->pos[2] = z;
    return 0;
}

int zu_obj3d_centerpivot(zu_tobj3d *object)
{
    float lo[3], hi[3];
    if (object == nullptr || !objectbox(object, lo, hi)) return 0;
    const float *o = object->pos;
    return zu_obj3d_changepivot(object, o[0] + (lo[0] + hi[0]) / 2.0f, o[1] + (lo[1] + hi[1]) / 2.0f,
                                o[2] + (lo[2] + hi[2]) / 2.0f);
}

int zu_obj3d_centerpivoty(zu_tobj3d *object)
{
    float lo[3], hi[3];
    if (object == nullptr || !objectbox(object, lo, hi)) return 0;
    const float *o = object->pos;
    return zu_obj3d_changepivot(object, o[0] + (lo[0] + hi[0]) / 2.0f, o[1] + hi[1], o[2] + (lo[2] + hi[2]) / 2.0f);
}

int zu_obj3d_makesphere(zu_tobj3d *object)
{
    float lo[3], hi[3];
    if (object == nullptr || !objectbox(object, lo, hi)) return 0;
    float h[3];
    for (int a = 0; a < 3; a++) {
        object->spherepos[a] = (lo[a] + hi[a]) / 2.0f;
        h[a] = (hi[a] - lo[a]) / 2.0f;
        object->size[a] = h[a] + 0.5f;
    }
    object->sphere = zu_driver_sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    return 0;
}

int zu_obj3d_calculatebox(zu_tobj3d *object, float *minx, float *maxx, float *miny, float *maxy, float *minz,
                          float *maxz)
{
    float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
    if (object != nullptr && object->nbpoint > 0) {
        // Each point is moved to scene space before it is compared, as the
        // box is of the placed points.
        auto take = [&](const float *p, bool first) {
            for (int a = 0; a < 3; a++) {
                float v = p[a] + object->pos[a];
                if (first || v < lo[a]) lo[a] = v;
                if (first || v > hi[a]) hi[a] = v;
            }
        };
        for (int i = 0; i < object->nbpoint; i++)
            take(pointat(object, i), i == 0);
        for (int i = 0; i < object->nbmorphpoint; i++)
            take(morphpointat(object, i), false);
    }
    if (minx != nullptr) *minx = lo[0];
    if (maxx != nullptr) *maxx = hi[0];
    if (miny != nullptr) *miny = lo[1];
    if (maxy != nullptr) *maxy = hi[1];
    if (minz != nullptr) *minz = lo[2];
    if (maxz != nullptr) *maxz = hi[2];
    return 0;
}
