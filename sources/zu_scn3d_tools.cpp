// Velkoran Zu scenes: the authoring passes that rework a whole scene's
// geometry. Normals and face materials repaired, objects snapped and
// welded, coplanar faces merged into polygons and polygons split into
// triangles, uniform scaling, face reduction and the explode of an object
// into pieces. They run in the editor and the importer, never in a frame,
// and report through the console and a progress window.
#include "zu_scn3d.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_field.h"
#include "zu_material3d.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_render.h"
#include "zu_sys.h"
#include "zu_winbox.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The immediate polygon mode that only collects vertices.
constexpr int polygon3d = 1;
// Faces changed between two purges of unreferenced points.
constexpr int purgebatch = 8192;
// Optimizeface's starting score and the penalty of a face with a free edge.
constexpr double facescore = 322122547200.0;
// Optimizeface keeps its working memory for scenes of up to this many faces.
constexpr int64_t keptfaces = 65536;
// Texture coordinates closer than this are the same.
constexpr float uvtolerance = 1.1f;

zu_tobj3d *objectat(zu_tscn3d *scene, int i) { return scene->obj3d.get() + i; }
tobj3dface *faceat(zu_tobj3d *o, int f) { return o->face.get() + f; }
tobj3dpointface *cornerat(zu_tobj3d *o, int f, int c) { return o->pointface.get() + faceat(o, f)->firstpoint + c; }
const float *pointat(zu_tobj3d *o, int p) { return o->point.get() + 3 * (size_t)p; }

// One object's points, faces and corners in plain vectors while trianglify
// and ngonify rework it: new faces go at the end, deleted ones are only
// marked, and the object's arrays are written once when the pass ends.
// Shifting the arrays and remaking the work buffers face by face cost the
// passes the square of the face count. Taken only when every face is well
// formed and owns corners of its own, so that deleting faces one by one
// and dropping them all at once leave the same arrays; intermediate purges
// need no copy either, as a point no corner names is never named again
// (new faces get new points) and the final purge removes every such point.
struct tworkmesh {
    std::vector<float> point;
    std::vector<tobj3dface> face;        // the object's faces, then the new ones
    std::vector<tobj3dpointface> corner; // the object's corner array, then the new ones
    std::vector<int> owner;              // face of each corner, -1 for none
    std::vector<char> alive;
    bool changed = false;
    size_t dropped = 0; // corners of faces gone since the last compaction
    // Scratch of the compaction and the write-back, kept with the copy.
    std::vector<int> renumber, moved;
    std::vector<tobj3dface> keptface;
    std::vector<tobj3dpointface> keptcorner;

    tobj3dface *faceat(int f) { return &face[(size_t)f]; }
    tobj3dpointface *cornerat(int f, int c) { return &corner[(size_t)face[(size_t)f].firstpoint + (size_t)c]; }
    const float *pointat(int p) const { return &point[3 * (size_t)p]; }
    int nbface() const { return (int)face.size(); }
    void erase(int f)
    {
        alive[(size_t)f] = 0;
        changed = true;
        dropped += face[(size_t)f].nbpoint;
    }
    // The corners of gone faces and the points no corner names any more
    // dropped, the rest keeping their order, so that the copy does not grow
    // with every polygon merged: the object's arrays come out the same, as
    // the final purge drops those points anyway. Face numbers stay.
    void compact()
    {
        renumber.assign(point.size() / 3, -1);
        moved.assign(corner.size(), -1);
        size_t to = 0;
        for (size_t c = 0; c < corner.size(); c++) {
            int f = owner[c];
            if (f >= 0 && !alive[(size_t)f]) continue;
            moved[c] = (int)to;
            corner[to] = corner[c];
            owner[to] = f;
            int p = corner[to].point;
            if (p >= 0 && (size_t)p < renumber.size()) renumber[(size_t)p] = 0;
            to++;
        }
        corner.resize(to);
        owner.resize(to);
        size_t kept = 0;
        for (size_t p = 0; p < renumber.size(); p++) {
            if (renumber[p] < 0) continue;
            renumber[p] = (int)kept;
            if (kept != p)
                for (int a = 0; a < 3; a++)
                    point[3 * kept + (size_t)a] = point[3 * p + (size_t)a];
            kept++;
        }
        point.resize(3 * kept);
        for (tobj3dpointface &c : corner)
            if (c.point >= 0 && (size_t)c.point < renumber.size()) c.point = renumber[(size_t)c.point];
        for (size_t f = 0; f < face.size(); f++)
            face[f].firstpoint = alive[f] ? moved[(size_t)face[f].firstpoint] : 0;
        dropped = 0;
    }
};

tobj3dface *faceat(tworkmesh *m, int f) { return m->faceat(f); }
tobj3dpointface *cornerat(tworkmesh *m, int f, int c) { return m->cornerat(f, c); }
const float *pointat(tworkmesh *m, int p) { return m->pointat(p); }

// A face whose corners lie inside the corner array and name points of the
// object: the passes read no corner of any other face.
bool facevalid(zu_tobj3d *o, int f)
{
    const tobj3dface *face = faceat(o, f);
    if (face->firstpoint < 0 || (int64_t)face->firstpoint + face->nbpoint > o->nbpointface) return false;
    for (int c = 0; c < face->nbpoint; c++) {
        int p = o->pointface[face->firstpoint + c].point;
        if (p < 0 || p >= o->nbpoint) return false;
    }
    return true;
}

// Step i of n of a progress bar: shown only when its value differs from
// that of step i - 1 by the same formula.
bool stepchanges(int64_t i, int64_t n, int64_t scale) { return i * scale / n != (i - 1) * scale / n; }

// Normal of three points, (b - a) x (c - b), made unit unless it is null.
void facenormal(const float *a, const float *b, const float *c, float *n)
{
    zu_eng3d_getcrossproduct(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], &n[0], &n[1], &n[2]);
    zu_eng3d_normalizevector(&n[0], &n[1], &n[2]);
}

// Normal from a face's first three corners; null for a face of fewer.
template <typename M> void firstnormal(M *o, int f, float *n)
{
    n[0] = n[1] = n[2] = 0.0f;
    if (faceat(o, f)->nbpoint < 3) return;
    facenormal(pointat(o, cornerat(o, f, 0)->point), pointat(o, cornerat(o, f, 1)->point),
               pointat(o, cornerat(o, f, 2)->point), n);
}

float squaredistance(const float *a, const float *b)
{
    float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Removes the points no corner refers to, later points moving down and
// every corner renumbered; normals and morph data stay as they are, the
// weld that ends every pass rebuilds them. One walk instead of one per
// point: the outcome is that of removing them one by one.
void purgepoints(zu_tobj3d *o)
{
    int n = o->nbpoint;
    if (n <= 0) return;
    std::vector<int> renumber((size_t)n, -1);
    for (int c = 0; c < o->nbpointface; c++) {
        int p = o->pointface[c].point;
        if (p >= 0 && p < n) renumber[(size_t)p] = 0;
    }
    int kept = 0;
    float *points = o->point.get();
    for (int p = 0; p < n; p++) {
        if (renumber[(size_t)p] < 0) continue;
        if (kept != p)
            for (int a = 0; a < 3; a++)
                points[3 * kept + a] = points[3 * p + a];
        renumber[(size_t)p] = kept++;
    }
    if (kept == n) return;
    for (int c = 0; c < o->nbpointface; c++) {
        int32_t &p = o->pointface[c].point;
        if (p >= 0 && p < n) p = renumber[(size_t)p];
    }
    zu_octree_deleteall(&o->octree);
    void *block = points;
    zu_array_deleteblockdebug(&o->nbpoint, &block, 12, kept, n - kept, __FILE__, __LINE__);
    zu_p32set(o->point, static_cast<float *>(block));
}

// The shader slots and the face properties insertobj3dface takes, from
// one face.
struct tfaceproperties {
    int32_t material[4], level[4], red[4], green[4], blue[4], render[4];
    int nbchannel, effectchannel, smoothgroup, flags;
};

tfaceproperties properties(const tobj3dface *f)
{
    tfaceproperties p;
    for (int k = 0; k < ZU_OBJ3D_NBCHANNEL; k++) {
        p.material[k] = f->material[k];
        p.level[k] = f->color[k][0];
        p.red[k] = f->color[k][1];
        p.green[k] = f->color[k][2];
        p.blue[k] = f->color[k][3];
        p.render[k] = f->rendermode[k];
    }
    p.nbchannel = f->nbchannel;
    p.effectchannel = f->effectchannel;
    p.smoothgroup = f->smoothgroup;
    p.flags = f->flags;
    return p;
}

void beginpolygon(const tfaceproperties &p)
{
    for (int k = 0; k < ZU_OBJ3D_NBCHANNEL; k++)
        zu_render_shader(k, p.material[k], p.level[k], p.red[k], p.green[k], p.blue[k], p.render[k]);
    zu_render_begin(polygon3d);
}

// One corner into the immediate polygon: its object-space point, baked
// colour and the coordinates of all four channels, so that none is left
// from an earlier polygon.
template <typename M> void addcorner(M *o, const tobj3dpointface *c)
{
    const float *p = pointat(o, c->point);
    zu_render_vertex(p[0], p[1], p[2], (float)c->color[1], (float)c->color[2], (float)c->color[3]);
    for (int k = 0; k < ZU_OBJ3D_NBCHANNEL; k++)
        zu_render_mapchannel(c->u[k], c->v[k]);
}

// Appends the immediate polygon as a face of object index with the
// properties given; the new face takes their whole flags word. 0 when no
// face came.
bool appendpolygon(zu_tscn3d *scene, int index, tfaceproperties &p)
{
    zu_render_abort();
    int before = objectat(scene, index)->nbface;
    zu_scn3d_insertobj3dface(scene, index, p.nbchannel, p.effectchannel, p.smoothgroup, p.material, p.level, p.red,
                             p.green, p.blue, p.render, p.flags & zu_obj3dface_flagtwosided);
    zu_tobj3d *o = objectat(scene, index);
    if (o->nbface != before + 1) return false;
    faceat(o, o->nbface - 1)->flags = p.flags;
    return true;
}

// Ngonify ---------------------------------------------------------------------------------

// Same point budget, channels and per-channel shading.
bool compatible(const tobj3dface *a, const tobj3dface *b)
{
    if (a->nbpoint + b->nbpoint - 2 > ZU_RENDER_NBVERTEX) return false;
    if (a->nbchannel != b->nbchannel) return false;
    for (int k = 0; k < a->nbchannel && k < ZU_OBJ3D_NBCHANNEL; k++) {
        if (a->rendermode[k] != b->rendermode[k] || a->material[k] != b->material[k]) return false;
        if (memcmp(a->color[k], b->color[k], 4) != 0) return false;
    }
    return true;
}

bool uvclose(float a, float b) { return std::fabs(a - b) <= uvtolerance; }

// Edge j of face a (corners A, B) against edge k of face b (corners C,
// D): the polygons meet when A lies on D and B on C, texture coordinates
// included.
template <typename M> bool edgesmatch(M *o, int fa, int j, int fb, int k, float w2)
{
    int na = faceat(o, fa)->nbpoint, nb = faceat(o, fb)->nbpoint;
    const tobj3dpointface *A = cornerat(o, fa, j), *B = cornerat(o, fa, (j + 1) % na);
    const tobj3dpointface *C = cornerat(o, fb, k), *D = cornerat(o, fb, (k + 1) % nb);
    if (squaredistance(pointat(o, A->point), pointat(o, D->point)) > w2) return false;
    if (squaredistance(pointat(o, B->point), pointat(o, C->point)) > w2) return false;
    int channels = faceat(o, fa)->nbchannel;
    for (int ch = 0; ch < channels && ch < ZU_OBJ3D_NBCHANNEL; ch++)
        if (!uvclose(A->u[ch], D->u[ch]) || !uvclose(A->v[ch], D->v[ch]) || !uvclose(B->u[ch], C->u[ch]) ||
            !uvclose(B->v[ch], C->v[ch]))
            return false;
    return true;
}

// The first matching pair of tried edges: all of them, or only the first
// and the last of each face.
template <typename M> bool findedges(M *o, int fa, int fb, bool alledges, float w2, int *j, int *k)
{
    int na = faceat(o, fa)->nbpoint, nb = faceat(o, fb)->nbpoint;
    auto tried = [alledges](int e, int n) { return alledges || e == 0 || e == n - 1; };
    for (int ej = 0; ej < na; ej++) {
        if (!tried(ej, na)) continue;
        for (int ek = 0; ek < nb; ek++) {
            if (!tried(ek, nb)) continue;
            if (edgesmatch(o, fa, ej, fb, ek, w2)) {
                *j = ej, *k = ek;
                return true;
            }
        }
    }
    return false;
}

// Two corners of face f on one place (closer than the welding size, or on
// the very same spot). Corners are taken in the order of x: a pair whose x
// alone sets them the welding size apart is no nearer in space, and every
// later corner in that order is farther still.
template <typename M> bool cornersmeet(M *o, int f, float w2)
{
    int n = faceat(o, f)->nbpoint;
    auto at = [&](int c) { return pointat(o, cornerat(o, f, c)->point); };
    std::vector<std::pair<float, int>> order;
    order.reserve((size_t)n);
    // A corner whose x is no number is at no distance below the size.
    for (int c = 0; c < n; c++)
        if (!std::isnan(at(c)[0])) order.push_back({at(c)[0], c});
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size(); i++)
        for (size_t k = i + 1; k < order.size(); k++) {
            float dx = order[k].first - order[i].first;
            if (dx * dx >= w2 && dx * dx != 0.0f) break;
            float d = squaredistance(at(order[i].second), at(order[k].second));
            if (d < w2 || d == 0.0f) return true;
        }
    return false;
}

// A fan normal from corner 0 that turns more than the first one.
template <typename M> bool fanturns(M *o, int f)
{
    int n = faceat(o, f)->nbpoint;
    auto at = [&](int c) { return pointat(o, cornerat(o, f, c)->point); };
    float reference[3] = {0.0f, 0.0f, 0.0f}, ns[3];
    bool found = false;
    for (int s = 0; s < n - 2; s++) {
        facenormal(at(0), at(s + 1), at(s + 2), ns);
        if (ns[0] == 0.0f && ns[1] == 0.0f && ns[2] == 0.0f) continue;
        if (!found) {
            memcpy(reference, ns, sizeof reference);
            found = true;
        } else if (squaredistance(reference, ns) > 1.0f) {
            return true;
        }
    }
    return !found;
}

// A merged polygon that folds: a fan normal from corner 0 turns more than
// the first one, or two corners lie on one place (the polygon runs back
// along itself). The first fan normal that is not null is the reference:
// taken from corners 0, 1, 2 alone, three corners on one line would make
// every turn look right.
template <typename M> bool folded(M *o, int f, float w2) { return cornersmeet(o, f, w2) || fanturns(o, f); }

// The last face's first corner to its end.
void rotatelastface(zu_tobj3d *o)
{
    tobj3dface *f = faceat(o, o->nbface - 1);
    tobj3dpointface *c = o->pointface.get() + f->firstpoint;
    tobj3dpointface first = c[0];
    memmove(c, c + 1, sizeof(tobj3dpointface) * (size_t)(f->nbpoint - 1));
    c[f->nbpoint - 1] = first;
}

// Faces a and b merged across corner j of a and corner k of b, appended
// as the last face; false when it could not be made or stays folded (it
// is then gone again).
bool mergefaces(zu_tscn3d *scene, int index, int fa, int fb, int j, int k, bool alledges, float w2)
{
    zu_tobj3d *o = objectat(scene, index);
    tfaceproperties p = properties(faceat(o, fa));
    int na = faceat(o, fa)->nbpoint, nb = faceat(o, fb)->nbpoint;
    beginpolygon(p);
    for (int c = 0; c < j; c++)
        addcorner(o, cornerat(o, fa, c));
    for (int c = k + 1; c < nb; c++)
        addcorner(o, cornerat(o, fb, c));
    for (int c = 0; c < k; c++)
        addcorner(o, cornerat(o, fb, c));
    for (int c = j + 1; c < na; c++)
        addcorner(o, cornerat(o, fa, c));
    if (!appendpolygon(scene, index, p)) return false;
    o = objectat(scene, index);
    int last = o->nbface - 1, n = faceat(o, last)->nbpoint;
    bool bad = folded(o, last, w2);
    for (int turn = 0; bad && alledges && turn < n; turn++) {
        rotatelastface(o);
        bad = folded(o, last, w2);
    }
    if (bad) zu_obj3d_deleteface(o, last);
    return !bad;
}

// One object's pair scan.
void ngonifyobject(zu_tscn3d *scene, int index, int fulloptimization, float w2)
{
    int counter = 0;
    auto counted = [&](bool force) {
        if (++counter >= purgebatch || force) {
            purgepoints(objectat(scene, index));
            counter = 0;
        }
    };
    int a = 0;
    while (a < objectat(scene, index)->nbface) {
        bool merged = false;
        zu_tobj3d *o = objectat(scene, index);
        if (faceat(o, a)->nbpoint >= 3 && facevalid(o, a)) {
            float na[3], nb[3];
            firstnormal(o, a, na);
            for (int b = a + 1; b < o->nbface; b++) {
                o = objectat(scene, index);
                const tobj3dface *fa = faceat(o, a), *fb = faceat(o, b);
                if (fb->nbpoint < 3 || !compatible(fa, fb) || !facevalid(o, b)) continue;
                firstnormal(o, b, nb);
                float delta = squaredistance(na, nb);
                if (delta >= 1.0f) continue;
                bool alledges = fulloptimization == 1 && delta < 0.01f;
                int j = 0, k = 0;
                if (!findedges(o, a, b, alledges, w2, &j, &k)) continue;
                if (!mergefaces(scene, index, a, b, j, k, alledges, w2)) {
                    counted(false);
                    continue;
                }
                o = objectat(scene, index);
                zu_obj3d_deleteface(o, b);
                zu_obj3d_deleteface(o, a);
                counted(a == o->nbface - 1);
                a = a > 0 ? a - 1 : 0;
                merged = true;
                break;
            }
        }
        if (!merged) a++;
    }
    purgepoints(objectat(scene, index));
}

// Working copies -------------------------------------------------------------------------------

// Trianglify and ngonify keep their working copy from one call to the next:
// the C library hands large blocks back to the system when they are freed,
// and faulting them in again at every call cost more than the pass itself.
// A pass started inside another (a script run by the progress window) takes
// a copy of its own; the kept one is let go after a large object.
class tworkmeshlease {
  public:
    tworkmeshlease() : outermost(!busy()) { busy() = true; }
    ~tworkmeshlease()
    {
        if (!outermost) return;
        busy() = false;
        if (kept().face.capacity() > (size_t)keptfaces) kept() = tworkmesh{};
    }
    tworkmeshlease(const tworkmeshlease &) = delete;
    tworkmeshlease &operator=(const tworkmeshlease &) = delete;
    tworkmesh &mesh() { return outermost ? kept() : own; }

  private:
    static bool &busy()
    {
        static thread_local bool b = false;
        return b;
    }
    static tworkmesh &kept()
    {
        static thread_local tworkmesh m;
        return m;
    }
    bool outermost;
    tworkmesh own;
};

// The object as a working copy; false when some face is malformed or
// shares corners with another.
bool loadworkmesh(tworkmesh &m, zu_tobj3d *o)
{
    int nf = o->nbface, nc = o->nbpointface;
    std::vector<std::pair<int, int>> ranges;
    for (int f = 0; f < nf; f++) {
        if (faceat(o, f)->nbpoint < 1 || !facevalid(o, f)) return false;
        ranges.push_back({faceat(o, f)->firstpoint, f});
    }
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); i++)
        if (ranges[i - 1].first + faceat(o, ranges[i - 1].second)->nbpoint > ranges[i].first) return false;
    m.point.assign(o->point.get(), o->point.get() + 3 * (size_t)o->nbpoint);
    m.face.assign(o->face.get(), o->face.get() + nf);
    m.corner.assign(o->pointface.get(), o->pointface.get() + nc);
    m.owner.assign((size_t)nc, -1);
    for (int f = 0; f < nf; f++)
        for (int c = 0; c < m.face[(size_t)f].nbpoint; c++)
            m.owner[(size_t)m.face[(size_t)f].firstpoint + (size_t)c] = f;
    m.alive.assign((size_t)nf, 1);
    m.changed = false;
    m.dropped = 0;
    return true;
}

// Replaces an array's cells with count cells from data.
template <typename T> bool storecells(int32_t &n, zu_p32<T> &field, const T *data, int count, int size)
{
    void *block = field.get();
    if (count > n)
        zu_array_insertblockuncleareddebug(&n, &block, size, n, count - n, __FILE__, __LINE__);
    else if (count < n)
        zu_array_deleteblockdebug(&n, &block, size, count, n - count, __FILE__, __LINE__);
    zu_p32set(field, static_cast<T *>(block));
    if (n != count) return false;
    if (count > 0) memcpy(block, data, (size_t)count * (size_t)size);
    return true;
}

// Drops an array's cells from count on.
template <typename T> bool shrinkcells(int32_t &n, zu_p32<T> &field, int count, int size)
{
    if (count < n) {
        void *block = field.get();
        zu_array_deleteblockdebug(&n, &block, size, count, n - count, __FILE__, __LINE__);
        zu_p32set(field, static_cast<T *>(block));
    }
    return n == count;
}

// The living faces in order, their corners in the order the corner array
// held them, every point made; then unreferenced points purged when asked.
void storeworkmesh(tworkmesh &m, zu_tscn3d *scene, int index, bool purge)
{
    zu_tobj3d *o = objectat(scene, index);
    if (m.changed) {
        std::vector<int> &moved = m.moved;
        moved.assign(m.corner.size(), -1);
        std::vector<tobj3dpointface> &corners = m.keptcorner;
        corners.clear();
        corners.reserve(m.corner.size());
        for (size_t c = 0; c < m.corner.size(); c++) {
            int f = m.owner[c];
            if (f >= 0 && !m.alive[(size_t)f]) continue;
            moved[c] = (int)corners.size();
            corners.push_back(m.corner[c]);
        }
        std::vector<tobj3dface> &faces = m.keptface;
        faces.clear();
        faces.reserve(m.face.size());
        for (size_t f = 0; f < m.face.size(); f++) {
            if (!m.alive[f]) continue;
            faces.push_back(m.face[f]);
            faces.back().firstpoint = moved[(size_t)m.face[f].firstpoint];
        }
        zu_octree_deleteall(&o->octree);
        bool stored = storecells(o->nbpoint, o->point, m.point.data(), (int)(m.point.size() / 3), 12) &&
                      storecells(o->nbpointface, o->pointface, corners.data(), (int)corners.size(),
                                 (int)sizeof(tobj3dpointface)) &&
                      storecells(o->nbface, o->face, faces.data(), (int)faces.size(), (int)sizeof(tobj3dface));
        // Without memory for the arrays, the object is left without faces
        // rather than with faces that name missing corners.
        if (!stored) zu_array_freep32(o->nbface, o->face);
        zu_obj3d_makepointer(o, scene);
    }
    if (purge) purgepoints(o);
}

// Appends the immediate polygon as a new face of the working copy, as
// insertobj3dface would append it to the object: new points at the
// vertices, corners with their coordinates and baked colour; the face then
// takes the properties' whole flags word. False when no face came.
bool appendimmediate(tworkmesh &m, const tfaceproperties &p)
{
    zu_render_abort();
    const teng3d &e = ptr_teng3d;
    int n = e.immediatecount < ZU_RENDER_NBVERTEX ? e.immediatecount : ZU_RENDER_NBVERTEX;
    if (n < 3) return false;
    int firstpoint = (int)(m.point.size() / 3);
    for (int i = 0; i < n; i++)
        m.point.insert(m.point.end(), {e.clipbufferb[i].x, e.clipbufferb[i].y, e.clipbufferb[i].z});
    tobj3dface f;
    memset(&f, 0, sizeof f);
    f.flags = p.flags;
    f.nbpoint = (uint16_t)n;
    f.nbchannel = (uint8_t)p.nbchannel;
    f.effectchannel = (uint8_t)p.effectchannel;
    f.smoothgroup = (uint16_t)p.smoothgroup;
    for (int k = 0; k < ZU_OBJ3D_NBCHANNEL; k++) {
        f.rendermode[k] = (uint8_t)p.render[k];
        f.color[k][0] = (uint8_t)p.level[k];
        f.color[k][1] = (uint8_t)p.red[k];
        f.color[k][2] = (uint8_t)p.green[k];
        f.color[k][3] = (uint8_t)p.blue[k];
        f.material[k] = p.material[k];
    }
    f.firstpoint = (int)m.corner.size();
    int id = (int)m.face.size();
    m.face.push_back(f);
    m.alive.push_back(1);
    for (int i = 0; i < n; i++) {
        const teng3dpoint &v = e.clipbufferb[i];
        tobj3dpointface c;
        memset(&c, 0, sizeof c);
        c.point = firstpoint + i;
        for (int k = 0; k < ZU_OBJ3D_NBCHANNEL; k++)
            c.u[k] = v.u[k], c.v[k] = v.v[k];
        uint8_t rgb[3] = {(uint8_t)zu_ftoi(v.red), (uint8_t)zu_ftoi(v.green), (uint8_t)zu_ftoi(v.blue)};
        for (int a = 0; a < 3; a++)
            c.color[a + 1] = c.dynamiccolor[a + 1] = rgb[a];
        m.corner.push_back(c);
        m.owner.push_back(id);
    }
    m.changed = true;
    return true;
}

// Every face from the last down to the first split into a fan, the
// triangles appended behind the faces still to be visited.
void trianglifywork(tworkmesh &m)
{
    // Room for every triangle at once: growing the arrays by doubling
    // copied them over and over, each copy a walk through memory never
    // touched before.
    size_t triangles = 0;
    for (const tobj3dface &f : m.face)
        if (f.nbpoint >= 3) triangles += (size_t)f.nbpoint - 2;
    m.point.reserve(m.point.size() + 9 * triangles);
    m.face.reserve(m.face.size() + triangles);
    m.alive.reserve(m.alive.size() + triangles);
    m.corner.reserve(m.corner.size() + 3 * triangles);
    m.owner.reserve(m.owner.size() + 3 * triangles);
    for (int f = (int)m.alive.size() - 1; f >= 0; f--) {
        int corners = m.faceat(f)->nbpoint;
        if (corners >= 3) {
            tfaceproperties p = properties(m.faceat(f));
            for (int s = 1; s <= corners - 2; s++) {
                beginpolygon(p);
                for (int c : {0, s, s + 1})
                    addcorner(&m, m.cornerat(f, c));
                appendimmediate(m, p);
            }
        }
        m.erase(f);
    }
}

// Faces near a place: each face by the object-space cells of its corners,
// cells twice the reach of an edge match wide, so that a corner within
// the welding size of a point lies in one of the (at most eight) cells the
// box of that reach touches. Corners that are no finite number, or too far
// out for a cell index, are near everything.
struct tfacegrid {
    double cell = 1.0, reach = 0.0;
    std::unordered_map<uint64_t, std::vector<int>> cells;
    std::vector<int> anywhere;

    static uint64_t key(int64_t x, int64_t y, int64_t z)
    {
        return (uint64_t)x * 0x9E3779B97F4A7C15ull ^ (uint64_t)y * 0xC2B2AE3D27D4EB4Full ^
               (uint64_t)z * 0x165667B19E3779F9ull;
    }
    bool cellof(const float *p, double offset, int64_t out[3]) const
    {
        for (int a = 0; a < 3; a++) {
            double v = ((double)p[a] + offset) / cell;
            if (!(std::fabs(v) < 1e15)) return false;
            out[a] = (int64_t)std::floor(v);
        }
        return true;
    }
    void insert(const float *p, int face)
    {
        int64_t c[3];
        if (!cellof(p, 0.0, c))
            anywhere.push_back(face);
        else {
            std::vector<int> &cell = cells[key(c[0], c[1], c[2])];
            // A face's corners come together: it is listed once per cell.
            if (cell.empty() || cell.back() != face) cell.push_back(face);
        }
    }
    // Adds the living faces that may have a corner within reach of p,
    // dropping gone ones from the cells looked at; false when any face may
    // (p is no finite number or too far out).
    bool near(const float *p, const std::vector<char> &alive, std::vector<int> &out)
    {
        int64_t lo[3], hi[3];
        if (!cellof(p, -reach, lo) || !cellof(p, reach, hi)) return false;
        for (int64_t x = lo[0]; x <= hi[0]; x++)
            for (int64_t y = lo[1]; y <= hi[1]; y++)
                for (int64_t z = lo[2]; z <= hi[2]; z++) {
                    auto it = cells.find(key(x, y, z));
                    if (it == cells.end()) continue;
                    std::vector<int> &cell = it->second;
                    size_t kept = 0;
                    for (int f : cell)
                        if (alive[(size_t)f]) cell[kept++] = f;
                    cell.resize(kept);
                    out.insert(out.end(), cell.begin(), cell.end());
                }
        for (int f : anywhere)
            if (alive[(size_t)f]) out.push_back(f);
        return true;
    }
};

// Faces a and b of the working copy merged across corner j of a and
// corner k of b, appended as the last face; false when it could not be
// made or stays folded (it is then marked gone again).
bool mergework(tworkmesh &m, int fa, int fb, int j, int k, bool alledges, float w2)
{
    tfaceproperties p = properties(m.faceat(fa));
    int na = m.faceat(fa)->nbpoint, nb = m.faceat(fb)->nbpoint;
    beginpolygon(p);
    for (int c = 0; c < j; c++)
        addcorner(&m, m.cornerat(fa, c));
    for (int c = k + 1; c < nb; c++)
        addcorner(&m, m.cornerat(fb, c));
    for (int c = 0; c < k; c++)
        addcorner(&m, m.cornerat(fb, c));
    for (int c = j + 1; c < na; c++)
        addcorner(&m, m.cornerat(fa, c));
    if (!appendimmediate(m, p)) return false;
    int last = m.nbface() - 1, n = m.faceat(last)->nbpoint;
    // Corners on one place stay so whatever the rotation: such a face goes
    // unturned (its corners go with it).
    bool meet = cornersmeet(&m, last, w2), bad = meet || fanturns(&m, last);
    for (int turn = 0; bad && !meet && alledges && turn < n; turn++) {
        tobj3dpointface *c = m.cornerat(last, 0);
        std::rotate(c, c + 1, c + n);
        bad = fanturns(&m, last);
    }
    if (bad) m.erase(last);
    return !bad;
}

// One object's pair scan over its working copy. Face b is the first later
// face that passes every test, and only a face with a corner within the
// welding size of a corner of a can share an edge with it: those alone are
// tried, in index order. Face ids never move and new faces take the next
// one, so the ids of the living faces run in the order of their indices.
void ngonifywork(tworkmesh &m, int fulloptimization, float w)
{
    float w2 = w * w;
    tfacegrid grid;
    // The edge test rounds in float: a little more reach keeps every
    // corner it accepts within the cells looked at.
    grid.reach = (double)w * 1.001 + 1e-20;
    double extent = 0.0;
    for (float v : m.point)
        if (std::isfinite(v)) extent = std::max(extent, (double)std::fabs(v));
    grid.cell = std::max({2.0 * grid.reach, extent * 0x1p-40, 1e-30});
    std::vector<int> next, prev;
    int head = -1, tail = -1;
    auto add = [&](int f) {
        next.resize((size_t)f + 1, -1);
        prev.resize((size_t)f + 1, -1);
        prev[(size_t)f] = tail;
        next[(size_t)f] = -1;
        if (tail >= 0)
            next[(size_t)tail] = f;
        else
            head = f;
        tail = f;
        for (int c = 0; c < m.faceat(f)->nbpoint; c++)
            grid.insert(pointat(&m, m.cornerat(f, c)->point), f);
    };
    auto remove = [&](int f) {
        m.erase(f);
        int p = prev[(size_t)f], n = next[(size_t)f];
        if (p >= 0)
            next[(size_t)p] = n;
        else
            head = n;
        if (n >= 0)
            prev[(size_t)n] = p;
        else
            tail = p;
    };
    for (int f = 0; f < m.nbface(); f++)
        add(f);
    std::vector<int> candidates;
    int a = head;
    while (a >= 0) {
        bool merged = false;
        if (m.faceat(a)->nbpoint >= 3) {
            float na[3], nb[3];
            firstnormal(&m, a, na);
            candidates.clear();
            bool everyone = false;
            for (int c = 0; c < m.faceat(a)->nbpoint && !everyone; c++)
                everyone = !grid.near(pointat(&m, m.cornerat(a, c)->point), m.alive, candidates);
            if (everyone) {
                candidates.clear();
                for (int b = next[(size_t)a]; b >= 0; b = next[(size_t)b])
                    candidates.push_back(b);
            } else {
                std::sort(candidates.begin(), candidates.end());
                candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
            }
            for (int b : candidates) {
                if (b <= a || !m.alive[(size_t)b]) continue;
                const tobj3dface *fa = m.faceat(a), *fb = m.faceat(b);
                if (fb->nbpoint < 3 || !compatible(fa, fb)) continue;
                firstnormal(&m, b, nb);
                float delta = squaredistance(na, nb);
                if (delta >= 1.0f) continue;
                bool alledges = fulloptimization == 1 && delta < 0.01f;
                int j = 0, k = 0;
                if (!findedges(&m, a, b, alledges, w2, &j, &k)) continue;
                if (!mergework(m, a, b, j, k, alledges, w2)) continue;
                add(m.nbface() - 1);
                int before = prev[(size_t)a];
                remove(b);
                remove(a);
                if (m.dropped > 256 && m.dropped > m.corner.size() / 2) m.compact();
                a = before >= 0 ? before : head;
                merged = true;
                break;
            }
        }
        if (!merged) a = next[(size_t)a];
    }
}

// Optimizeface -------------------------------------------------------------------------------

bool finite3(const float *p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// The test snapping makes: squared distance strictly below the square.
bool snapcloser(const float *a, const float *b, float w2)
{
    float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz < w2;
}

// Boxes lo..hi whose gap along some axis reaches the size.
bool apart(const float *alo, const float *ahi, const float *blo, const float *bhi, float reach)
{
    for (int a = 0; a < 3; a++)
        if (blo[a] - ahi[a] >= reach || alo[a] - bhi[a] >= reach) return true;
    return false;
}

// The faces on each edge of one object, by the two point indices: one
// sorted list of (edge, face), built afresh for every choice.
struct tedgemap {
    std::vector<std::pair<uint64_t, int>> entries;
    struct tspan {
        const std::pair<uint64_t, int> *from = nullptr, *to = nullptr;
        bool empty() const { return from == to; }
    };
    static uint64_t key(int p, int q)
    {
        uint32_t a = (uint32_t)p, b = (uint32_t)q;
        if (a > b) std::swap(a, b);
        return (uint64_t)a << 32 | b;
    }
    void build(zu_tobj3d *o)
    {
        entries.clear();
        for (int f = 0; f < o->nbface; f++) {
            int n = faceat(o, f)->nbpoint;
            for (int m = 0; m < n; m++)
                entries.push_back({key(cornerat(o, f, m)->point, cornerat(o, f, (m + 1) % n)->point), f});
        }
        std::sort(entries.begin(), entries.end());
    }
    // The faces that hold the edge, f among them.
    tspan at(int p, int q) const
    {
        uint64_t k = key(p, q);
        auto lo = std::lower_bound(entries.begin(), entries.end(), std::pair<uint64_t, int>(k, INT_MIN));
        auto hi = lo;
        while (hi != entries.end() && hi->first == k)
            ++hi;
        tspan span;
        span.from = entries.data() + (lo - entries.begin());
        span.to = entries.data() + (hi - entries.begin());
        return span;
    }
};

bool sharededge(const tedgemap &map, int f, int p, int q)
{
    tedgemap::tspan list = map.at(p, q);
    for (auto *e = list.from; e != list.to; e++)
        if (e->second != f) return true;
    return false;
}

// Every edge of face f shared by another face of the object.
bool bordered(zu_tobj3d *o, const tedgemap &map, int f)
{
    int n = faceat(o, f)->nbpoint;
    for (int m = 0; m < n; m++)
        if (!sharededge(map, f, cornerat(o, f, m)->point, cornerat(o, f, (m + 1) % n)->point)) return false;
    return true;
}

struct tchoice {
    double best = facescore;
    int object = -1, face = -1;
};

// The face to remove next from one object: the shortest longest edge
// among faces whose edges all lead to a nearly parallel face that itself
// has no free edge.
void chooseface(zu_tobj3d *o, int index, tchoice &choice)
{
    tedgemap map;
    map.build(o);
    int nf = o->nbface;
    std::vector<float> normal((size_t)nf * 3);
    std::vector<char> optimizable((size_t)nf);
    for (int f = 0; f < nf; f++) {
        firstnormal(o, f, &normal[3 * (size_t)f]);
        optimizable[(size_t)f] = bordered(o, map, f);
    }
    for (int f = 0; f < nf; f++) {
        int n = faceat(o, f)->nbpoint;
        float s = 0.0f;
        for (int m = 0; m + 1 < n; m++) {
            float d = squaredistance(pointat(o, cornerat(o, f, m)->point), pointat(o, cornerat(o, f, m + 1)->point));
            if (d > s) s = d;
        }
        if (!((double)s < choice.best)) continue;
        const float *nf3 = &normal[3 * (size_t)f];
        bool all = true;
        for (int m = 0; m < n && all; m++) {
            int p = cornerat(o, f, m)->point, q = cornerat(o, f, (m + 1) % n)->point;
            tedgemap::tspan list = map.at(p, q);
            bool supported = false;
            for (auto *e = list.from; e != list.to && !supported; e++) {
                int g = e->second;
                const float *ng = &normal[3 * (size_t)g];
                supported = g != f && optimizable[(size_t)g] &&
                            zu_eng3d_getscalarproduct(nf3[0], nf3[1], nf3[2], ng[0], ng[1], ng[2]) >= 0.5f;
            }
            all = supported;
        }
        double score = all ? (double)s : (double)s + facescore;
        if (score < choice.best) {
            choice.best = score;
            choice.object = index;
            choice.face = f;
        }
    }
}

// Points by cell for the reducer: an open-addressed table from a cell's key
// to the first of its points, each point linking to the next in its cell.
// Cells whose keys agree share one list.
struct tcellgrid {
    std::vector<uint64_t> key;
    std::vector<int32_t> head; // -2 for an empty slot, -1 for a cell with no point left
    std::vector<int32_t> next; // per point
    std::vector<char> in;      // per point: on a list
    int32_t used = 0;
    int shift = 64;

    static size_t slotof(uint64_t k, int shift) { return (size_t)((k * 0x9E3779B97F4A7C15ull) >> shift); }
    void reset(int points)
    {
        size_t size = 16;
        shift = 60;
        while (size < 2 * (size_t)points + 16) {
            size *= 2;
            shift--;
        }
        key.assign(size, 0);
        head.assign(size, -2);
        next.assign((size_t)points, -1);
        in.assign((size_t)points, 0);
        used = 0;
    }
    // The slot of a cell's key, or of the empty slot where it would go.
    size_t find(uint64_t k) const
    {
        size_t mask = head.size() - 1, s = slotof(k, shift);
        while (head[s] != -2 && key[s] != k)
            s = (s + 1) & mask;
        return s;
    }
    void grow()
    {
        std::vector<uint64_t> oldkey;
        std::vector<int32_t> oldhead;
        oldkey.swap(key);
        oldhead.swap(head);
        key.assign(oldkey.size() * 2, 0);
        head.assign(oldhead.size() * 2, -2);
        shift--;
        for (size_t s = 0; s < oldhead.size(); s++)
            if (oldhead[s] != -2) {
                size_t t = find(oldkey[s]);
                key[t] = oldkey[s];
                head[t] = oldhead[s];
            }
    }
    void insert(uint64_t k, int p)
    {
        if (in[(size_t)p]) return;
        if (2 * ((size_t)used + 1) > head.size()) grow();
        size_t s = find(k);
        if (head[s] == -2) {
            key[s] = k;
            head[s] = -1;
            used++;
        }
        next[(size_t)p] = head[s];
        head[s] = p;
        in[(size_t)p] = 1;
    }
    void remove(uint64_t k, int p)
    {
        if (!in[(size_t)p]) return;
        in[(size_t)p] = 0;
        size_t s = find(k);
        if (head[s] < 0) return;
        int32_t *link = &head[s];
        while (*link >= 0 && *link != p)
            link = &next[(size_t)*link];
        if (*link == p) *link = next[(size_t)p];
    }
    // The first point of a cell, -1 for none.
    int32_t first(uint64_t k) const
    {
        size_t s = find(k);
        return head[s] == -2 ? -1 : head[s];
    }
};

// One object reduced face by face on a copy that keeps every point, face
// and corner under a number of its own: removals only mark, so the living
// ones keep the order the arrays would hold, and the arrays are written once
// at the end. Each choice comes from the faces ordered by score, and each
// collapse touches only the points near the chosen face: after a weld no
// two points are closer than the welding size, so only points that moved
// (onto the face's centre, or onto another object's point by a snap) can
// meet a neighbour, and only faces within two shared points of the faces on
// such points can change their score. Rescanning and rewelding the whole
// object for every face made the reduction grow with the square of the face
// count.
//
// Everything lies in flat arrays indexed by 32-bit numbers: the corners as
// the object holds them (each face a run that only shrinks), the faces of
// each point as linked entries in one pool, the points of each cell in a
// table of their own. A face's edges are found through the faces of its
// points. Lists of lists and maps of lists cost an allocation each and
// made allocating and faulting in memory, not the work, rule the time.
struct treducer {
    zu_tobj3d *o = nullptr;
    float w = 0.0f, w2 = 0.0f;
    double cell = 0.0;
    std::vector<float> point; // by point number, object space
    std::vector<char> pointalive;
    std::vector<int32_t> uses; // corners on each point
    // Faces that hold or held each point: a list per point through the pool.
    std::vector<int32_t> pfhead, pfface, pfnext;
    // Per face its run of corners: the first, the count; per corner its
    // point and the corner of the object it came from.
    std::vector<int32_t> first, count, cpoint, csource;
    std::vector<char> facealive;
    std::vector<float> normal;
    std::vector<char> optimizable;
    std::vector<uint32_t> version; // of each face's score; older entries are stale
    std::vector<char> queued;
    int living = 0;
    tcellgrid cells; // finite points by cell
    // Eligible faces by score, then order: a heap of (score, face,
    // version), where an entry whose version is no longer the face's is
    // passed over.
    struct tentry {
        double score;
        int face;
        uint32_t version;
    };
    std::vector<tentry> queue;
    static bool later(const tentry &a, const tentry &b)
    {
        return a.score > b.score || (a.score == b.score && a.face > b.face);
    }
    std::vector<int> mark;  // per face, last visit
    std::vector<int> pmark; // per point, last visit
    int visit = 0;
    // Points moved by the last snap, which the next weld looks at; points
    // moved since the last snap; points that had a point of an earlier
    // object near at the last snap.
    std::vector<int> pending, moved, contact;
    float box[6] = {0, 0, 0, 0, 0, 0}; // scene space, only ever grown
    bool boxed = false;
    bool normals = false;
    // Work lists of one step, kept to spare their allocations.
    std::vector<int> close, involved, ring, ringpoints, touched, closefaces, candidates, found, merged;
    std::vector<int32_t> target, into, renumber;

    const float *at(int p) const { return &point[3 * (size_t)p]; }
    const int32_t *cornersof(int f) const { return cpoint.data() + first[(size_t)f]; }
    int cornercount(int f) const { return count[(size_t)f]; }

    bool cellof(const float *p, int64_t *c) const
    {
        for (int a = 0; a < 3; a++) {
            if (!std::isfinite(p[a])) return false;
            double q = std::floor((double)p[a] / cell);
            c[a] = (int64_t)q;
        }
        return true;
    }
    static uint64_t cellkey(int64_t x, int64_t y, int64_t z)
    {
        return (uint64_t)x * 0x9E3779B97F4A7C15ull ^ (uint64_t)y * 0xC2B2AE3D27D4EB4Full ^
               (uint64_t)z * 0x165667B19E3779F9ull;
    }
    void grid(int p, bool in)
    {
        int64_t c[3];
        if (!cellof(at(p), c)) return;
        uint64_t k = cellkey(c[0], c[1], c[2]);
        if (in)
            cells.insert(k, p);
        else
            cells.remove(k, p);
    }
    // The living points within a cell of q not yet marked in this visit,
    // each once (cells that share a key are one list), into out.
    void near(const float *q, std::vector<int> &out)
    {
        int64_t c[3];
        if (!cellof(q, c)) return;
        for (int64_t dx = -1; dx <= 1; dx++)
            for (int64_t dy = -1; dy <= 1; dy++)
                for (int64_t dz = -1; dz <= 1; dz++)
                    for (int32_t p = cells.first(cellkey(c[0] + dx, c[1] + dy, c[2] + dz)); p >= 0;
                         p = cells.next[(size_t)p])
                        if (pmark[(size_t)p] != visit) {
                            pmark[(size_t)p] = visit;
                            out.push_back(p);
                        }
    }

    void linkface(int p, int f)
    {
        pfface.push_back(f);
        pfnext.push_back(pfhead[(size_t)p]);
        pfhead[(size_t)p] = (int32_t)pfface.size() - 1;
    }
    // Whether face g has an edge joining points p and q, either way.
    bool hasedge(int g, int p, int q) const
    {
        const int32_t *c = cornersof(g);
        int n = cornercount(g);
        for (int m = 0; m < n; m++) {
            int a = c[m], b = c[(m + 1) % n];
            if ((a == p && b == q) || (a == q && b == p)) return true;
        }
        return false;
    }
    bool sharededge(int f, int p, int q) const
    {
        for (int32_t e = pfhead[(size_t)p]; e >= 0; e = pfnext[(size_t)e]) {
            int g = pfface[(size_t)e];
            if (g != f && facealive[(size_t)g] && hasedge(g, p, q)) return true;
        }
        return false;
    }
    bool bordered(int f) const
    {
        const int32_t *c = cornersof(f);
        int n = cornercount(f);
        for (int m = 0; m < n; m++)
            if (!sharededge(f, c[m], c[(m + 1) % n])) return false;
        return true;
    }
    void makenormal(int f)
    {
        float *n = &normal[3 * (size_t)f];
        n[0] = n[1] = n[2] = 0.0f;
        const int32_t *c = cornersof(f);
        if (cornercount(f) < 3) return;
        facenormal(at(c[0]), at(c[1]), at(c[2]), n);
    }
    // The face's place in the queue from its score as the choice reckons it:
    // faces with a free or unsupported edge, or a longest edge that is no
    // number, are never chosen.
    void rescore(int f)
    {
        version[(size_t)f]++;
        queued[(size_t)f] = 0;
        if (!facealive[(size_t)f]) return;
        const int32_t *c = cornersof(f);
        int n = cornercount(f);
        float s = 0.0f;
        for (int m = 0; m + 1 < n; m++) {
            float d = squaredistance(at(c[m]), at(c[m + 1]));
            if (d > s) s = d;
        }
        if (!((double)s < facescore)) return;
        const float *nf = &normal[3 * (size_t)f];
        for (int m = 0; m < n; m++) {
            int p = c[m], q = c[(m + 1) % n];
            bool supported = false;
            for (int32_t e = pfhead[(size_t)p]; e >= 0 && !supported; e = pfnext[(size_t)e]) {
                int g = pfface[(size_t)e];
                if (g == f || !facealive[(size_t)g] || !optimizable[(size_t)g] || !hasedge(g, p, q)) continue;
                const float *ng = &normal[3 * (size_t)g];
                supported = zu_eng3d_getscalarproduct(nf[0], nf[1], nf[2], ng[0], ng[1], ng[2]) >= 0.5f;
            }
            if (!supported) return;
        }
        queued[(size_t)f] = 1;
        queue.push_back({(double)s, f, version[(size_t)f]});
        std::push_heap(queue.begin(), queue.end(), later);
    }

    // Loads a welded object; false when it is not one this copy serves.
    // Cells are wide enough that a point within the size of another, in
    // scene space as the passes measure it, lies in a neighbouring cell.
    bool load(zu_tobj3d *object, float size, double cellsize)
    {
        o = object;
        w = size, w2 = size * size;
        cell = cellsize;
        if (!(w > 0.0f) || !std::isfinite(w) || !(w2 > 0.0f)) return false;
        // Normals follow the geometry (rebuilt by every weld, morph normals
        // with them); whole morph frames lose the points that go, frame by
        // frame. Frames that are not whole lose cells at the strides of the
        // moment, and morph data without frames is compacted by some steps
        // and not by others: the copy does not follow those.
        int np = o->nbpoint, nf = o->nbface, nc = o->nbpointface;
        if (o->nbmorph > 0 ? (int64_t)o->nbmorph * np != o->nbmorphpoint
                           : o->nbmorphpoint > 0 || o->nbmorphnormal > 0)
            return false;
        normals = o->nbnormal > 0;
        int64_t next = 0;
        for (int f = 0; f < nf; f++) {
            if (faceat(o, f)->firstpoint != next || faceat(o, f)->nbpoint < 3 || !facevalid(o, f)) return false;
            next += faceat(o, f)->nbpoint;
        }
        if (next != nc) return false;
        point.assign(o->point.get(), o->point.get() + 3 * (size_t)np);
        pointalive.assign((size_t)np, 1);
        uses.assign((size_t)np, 0);
        pfhead.assign((size_t)np, -1);
        pfface.clear();
        pfnext.clear();
        pfface.reserve((size_t)nc * 2);
        pfnext.reserve((size_t)nc * 2);
        first.resize((size_t)nf);
        count.resize((size_t)nf);
        cpoint.resize((size_t)nc);
        csource.resize((size_t)nc);
        for (int f = 0; f < nf; f++) {
            first[(size_t)f] = faceat(o, f)->firstpoint;
            count[(size_t)f] = faceat(o, f)->nbpoint;
        }
        for (int k = 0; k < nc; k++) {
            cpoint[(size_t)k] = o->pointface[k].point;
            csource[(size_t)k] = k;
            uses[(size_t)cpoint[(size_t)k]]++;
        }
        for (int f = 0; f < nf; f++)
            for (int k = 0; k < count[(size_t)f]; k++)
                linkface(cornersof(f)[k], f);
        queue.clear();
        queue.reserve((size_t)nf * 2);
        facealive.assign((size_t)nf, 1);
        living = nf;
        normal.assign(3 * (size_t)nf, 0.0f);
        optimizable.assign((size_t)nf, 0);
        version.assign((size_t)nf, 0);
        queued.assign((size_t)nf, 0);
        mark.assign((size_t)nf, 0);
        pmark.assign((size_t)np, 0);
        into.assign((size_t)np, -1);
        visit = 0;
        pending.clear();
        moved.clear();
        contact.clear();
        boxed = false;
        cells.reset(np);
        for (int p = 0; p < np; p++) {
            grid(p, true);
            widen(at(p));
        }
        for (int f = 0; f < nf; f++) {
            makenormal(f);
            optimizable[(size_t)f] = bordered(f);
        }
        for (int f = 0; f < nf; f++)
            rescore(f);
        return true;
    }

    bool holds(int f, int p) const
    {
        const int32_t *c = cornersof(f);
        for (int k = 0; k < cornercount(f); k++)
            if (c[k] == p) return true;
        return false;
    }
    // The living faces on the points, each once, appended to out; stale
    // entries of the point's list go on the way.
    void facesof(const std::vector<int> &points, std::vector<int> &out)
    {
        for (int p : points) {
            int32_t *link = &pfhead[(size_t)p];
            while (*link >= 0) {
                int32_t e = *link;
                int f = pfface[(size_t)e];
                bool seen = !facealive[(size_t)f] || !holds(f, p);
                for (int32_t k = pfhead[(size_t)p]; k != e && !seen; k = pfnext[(size_t)k])
                    seen = pfface[(size_t)k] == f;
                if (seen) {
                    *link = pfnext[(size_t)e];
                    continue;
                }
                link = &pfnext[(size_t)e];
                if (mark[(size_t)f] != visit) {
                    mark[(size_t)f] = visit;
                    out.push_back(f);
                }
            }
        }
    }
    void pointsof(const std::vector<int> &faces, std::vector<int> &out)
    {
        for (int f : faces) {
            const int32_t *c = cornersof(f);
            for (int k = 0; k < cornercount(f); k++)
                if (pmark[(size_t)c[k]] != visit) {
                    pmark[(size_t)c[k]] = visit;
                    out.push_back(c[k]);
                }
        }
    }

    void dropface(int f)
    {
        const int32_t *c = cornersof(f);
        for (int k = 0; k < cornercount(f); k++)
            uses[(size_t)c[k]]--;
        facealive[(size_t)f] = 0;
        living--;
    }
    void droppoint(int p)
    {
        grid(p, false);
        pointalive[(size_t)p] = 0;
    }
    // Corner k of face f goes, the later ones moving down.
    void dropcorner(int f, int k)
    {
        int32_t *c = &cpoint[(size_t)first[(size_t)f]], *s = &csource[(size_t)first[(size_t)f]];
        int n = count[(size_t)f];
        uses[(size_t)c[k]]--;
        for (int i = k; i + 1 < n; i++)
            c[i] = c[i + 1], s[i] = s[i + 1];
        count[(size_t)f] = n - 1;
    }

    // The box of the living points in scene space grown by p (object space).
    void widen(const float *p)
    {
        float t[3] = {p[0] + o->pos[0], p[1] + o->pos[1], p[2] + o->pos[2]};
        if (!finite3(t)) return;
        if (!boxed) {
            for (int a = 0; a < 3; a++)
                box[a] = box[3 + a] = t[a];
            boxed = true;
            return;
        }
        for (int a = 0; a < 3; a++) {
            box[a] = std::min(box[a], t[a]);
            box[3 + a] = std::max(box[3 + a], t[a]);
        }
    }
    // Whether a scene-space point may lie within reach of a living point.
    bool reaches(const float *t, float reach) const
    {
        if (!boxed) return false;
        for (int a = 0; a < 3; a++)
            if (!(t[a] > box[a] - reach && t[a] < box[3 + a] + reach)) return false;
        return true;
    }
    // The living points near a scene-space point, in this object's space.
    void nearscene(const float *t, std::vector<int> &out)
    {
        float q[3] = {t[0] - o->pos[0], t[1] - o->pos[1], t[2] - o->pos[2]};
        near(q, out);
    }
    void moveto(int p, const float *to)
    {
        grid(p, false);
        for (int x = 0; x < 3; x++)
            point[3 * (size_t)p + (size_t)x] = to[x];
        grid(p, true);
        widen(to);
    }

    // The best face by score, then order; false when the object has fewer
    // than two faces or none can be chosen.
    bool top(double &score, int &face)
    {
        while (!queue.empty() &&
               (!queued[(size_t)queue.front().face] || queue.front().version != version[(size_t)queue.front().face])) {
            std::pop_heap(queue.begin(), queue.end(), later);
            queue.pop_back();
        }
        if (living < 2 || queue.empty()) return false;
        score = queue.front().score;
        face = queue.front().face;
        return true;
    }

    // The collapse's moves in this object: every point closer than the
    // size to a corner of the chosen face (of object src, whose centre is
    // g) goes onto the centre, the corners themselves excepted when src is
    // this object. Corners are read as they stand, so that an object after
    // src sees the corners src's own moves left.
    void gather(treducer &src, const std::vector<int> &pts, const float *g, bool self, std::vector<int> &out)
    {
        const float *pivot = src.o->pos;
        float onto[3];
        for (int x = 0; x < 3; x++)
            onto[x] = g[x] + pivot[x] - o->pos[x];
        // The points the collapse may move: near a corner as it was or near
        // the centre, which is where a moved corner is.
        candidates.clear();
        visit++;
        for (int p : pts) {
            if (self) {
                near(at(p), candidates);
                continue;
            }
            float t[3];
            for (int x = 0; x < 3; x++)
                t[x] = src.at(p)[x] + pivot[x];
            nearscene(t, candidates);
        }
        near(onto, candidates);
        std::sort(candidates.begin(), candidates.end());
        for (int r : candidates) {
            float *pr = &point[3 * (size_t)r];
            bool gridded = true;
            for (int p : pts) {
                if (self && r == p) continue;
                const float *pp = src.at(p);
                float a[3], b[3];
                for (int x = 0; x < 3; x++)
                    a[x] = pr[x] + o->pos[x], b[x] = pp[x] + pivot[x];
                if (squaredistance(a, b) < w2) {
                    if (gridded) grid(r, false);
                    gridded = false;
                    for (int x = 0; x < 3; x++)
                        pr[x] = g[x] + pivot[x] - o->pos[x];
                }
            }
            if (!gridded) {
                grid(r, true);
                widen(pr);
                out.push_back(r);
            }
        }
    }

    // The weld's outcome after the chosen face (when there is one) went and
    // the dirty points moved: onto, when given, is a spot more to look
    // around.
    void weld(int chosen, const std::vector<int> &pts, const std::vector<int> &dirty, const float *onto)
    {
        // Points that may meet a neighbour: those within reach of a point
        // that moved.
        close.clear();
        visit++;
        if (onto != nullptr) near(onto, close);
        for (int d : dirty)
            if (pointalive[(size_t)d]) near(at(d), close);
        std::sort(close.begin(), close.end());
        // The faces whose score may change: two shared points around the
        // faces on any point involved, taken before anything changes.
        involved.assign(pts.begin(), pts.end());
        involved.insert(involved.end(), dirty.begin(), dirty.end());
        involved.insert(involved.end(), close.begin(), close.end());
        ring.clear();
        visit++;
        facesof(involved, ring);
        for (int hop = 0; hop < 2; hop++) {
            ringpoints.clear();
            pointsof(ring, ringpoints);
            facesof(ringpoints, ring);
        }
        touched.clear(); // faces whose corners change
        visit++;
        closefaces.clear();
        facesof(close, closefaces);
        // The chosen face goes; the points it alone held go before the merge.
        if (chosen >= 0) {
            dropface(chosen);
            for (int p : pts)
                if (pointalive[(size_t)p] && uses[(size_t)p] == 0) droppoint(p);
        }
        // Every later point closer than the size to an earlier one that stays
        // moves onto it.
        target.assign(close.size(), -1);
        merged.clear();
        for (size_t i = 0; i < close.size(); i++) {
            int pi = close[i];
            if (target[i] >= 0 || !pointalive[(size_t)pi]) continue;
            for (size_t k = i + 1; k < close.size(); k++) {
                int pk = close[k];
                if (target[k] < 0 && pointalive[(size_t)pk] && closer3(at(pk), at(pi))) {
                    target[k] = pi;
                    into[(size_t)pk] = pi;
                    merged.push_back(pk);
                }
            }
        }
        if (!merged.empty()) {
            for (int f : closefaces) {
                if (!facealive[(size_t)f]) continue;
                int32_t *c = &cpoint[(size_t)first[(size_t)f]];
                int n = cornercount(f);
                bool changes = false;
                for (int k = 0; k < n && !changes; k++)
                    changes = into[(size_t)c[k]] >= 0;
                if (!changes) continue;
                for (int k = 0; k < n; k++) {
                    int32_t to = into[(size_t)c[k]];
                    if (to < 0) continue;
                    uses[(size_t)c[k]]--;
                    c[k] = to;
                    uses[(size_t)to]++;
                    linkface(to, f);
                }
                touched.push_back(f);
            }
            for (int p : merged) {
                droppoint(p);
                into[(size_t)p] = -1;
            }
        }
        // Neighbouring corners on one point, and a last corner on the
        // first's, go a pair a round until none is left; faces left with
        // fewer than three corners go.
        for (int f : touched) {
            for (;;) {
                const int32_t *c = cornersof(f);
                int nb = cornercount(f), drop = -1, droplast = -1;
                for (int k = 0; k + 1 < nb; k++)
                    if (c[k] == c[k + 1]) {
                        drop = k + 1;
                        break;
                    }
                int n = nb - (drop >= 0 ? 1 : 0);
                if (n >= 2) {
                    int last = drop == nb - 1 ? nb - 2 : nb - 1;
                    if (c[0] == c[last]) droplast = last;
                }
                if (drop < 0 && droplast < 0) break;
                // The later of the two first, so that the other keeps its place.
                for (int k : {std::max(drop, droplast), std::min(drop, droplast)})
                    if (k >= 0) dropcorner(f, k);
            }
            if (cornercount(f) < 3) dropface(f);
        }
        for (int f : touched) {
            const int32_t *c = cornersof(f);
            for (int k = 0; k < cornercount(f); k++)
                if (pointalive[(size_t)c[k]] && uses[(size_t)c[k]] == 0) droppoint(c[k]);
        }
        for (int f : ring)
            if (facealive[(size_t)f]) {
                makenormal(f);
                optimizable[(size_t)f] = bordered(f);
            }
        for (int f : ring)
            rescore(f);
        if (chosen >= 0) rescore(chosen);
    }

    // New scores for the faces a move of the points can change: those on
    // the points and their neighbours (the edges stay as they were).
    void refresh(const std::vector<int> &points)
    {
        ring.clear();
        ringpoints.clear();
        visit++;
        facesof(points, ring);
        pointsof(ring, ringpoints);
        facesof(ringpoints, ring);
        for (int f : ring)
            if (facealive[(size_t)f]) makenormal(f);
        for (int f : ring)
            rescore(f);
    }

    // Whether a point of src lies in the cells around scene-space point t.
    bool touches(treducer &src, const float *t)
    {
        src.found.clear();
        src.visit++;
        src.nearscene(t, src.found);
        return !src.found.empty();
    }
    // Point q snapped from src as zu_obj3d_snapobj3d(src, this object)
    // leaves it: onto each of src's points in order that it is closer than
    // the size to where it stands by then. True when it moved.
    bool snapfrom(treducer &src, int q, float w2size)
    {
        float pq[3], t[3];
        for (int x = 0; x < 3; x++)
            pq[x] = at(q)[x], t[x] = pq[x] + o->pos[x];
        if (!finite3(t)) return false;
        int after = -1;
        std::vector<int> &near = src.found;
        for (;;) {
            near.clear();
            src.visit++;
            src.nearscene(t, near);
            std::sort(near.begin(), near.end());
            int hit = -1;
            float from[3] = {0, 0, 0};
            for (int c : near) {
                if (c <= after) continue;
                for (int x = 0; x < 3; x++)
                    from[x] = src.at(c)[x] + src.o->pos[x];
                if (snapcloser(from, t, w2size)) {
                    hit = c;
                    break;
                }
            }
            if (hit < 0) break;
            for (int x = 0; x < 3; x++)
                pq[x] = from[x] - o->pos[x];
            for (int x = 0; x < 3; x++)
                t[x] = pq[x] + o->pos[x];
            after = hit;
            if (!finite3(t)) break;
        }
        if (std::memcmp(pq, at(q), sizeof pq) == 0) return false;
        moveto(q, pq);
        return true;
    }
    bool closer3(const float *a, const float *b) const
    {
        float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
        return dx * dx + dy * dy + dz * dz < w2;
    }

    // The living points, faces and corners back into the object, written
    // over its own arrays: the copy only ever drops points, faces and
    // corners and keeps their order, so each lands at or before the place
    // it is read from.
    void store(zu_tscn3d *scene)
    {
        int np = (int)pointalive.size(), kept = 0;
        renumber.assign((size_t)np, -1);
        float *to = o->point.get();
        for (int p = 0; p < np; p++)
            if (pointalive[(size_t)p]) {
                renumber[(size_t)p] = kept;
                for (int x = 0; x < 3; x++)
                    to[3 * (size_t)kept + (size_t)x] = point[3 * (size_t)p + (size_t)x];
                kept++;
            }
        int faces = 0, corners = 0;
        for (size_t f = 0; f < facealive.size(); f++) {
            if (!facealive[f]) continue;
            tobj3dface face = o->face[(int)f];
            face.firstpoint = corners;
            face.nbpoint = (uint16_t)count[f];
            for (int k = 0; k < count[f]; k++) {
                tobj3dpointface c = o->pointface[csource[(size_t)(first[f] + k)]];
                c.point = renumber[(size_t)cpoint[(size_t)(first[f] + k)]];
                o->pointface[corners++] = c;
            }
            o->face[faces++] = face;
        }
        // The morph points of the points that stay, frame by frame.
        bool morphed = o->nbmorph > 0 && (int64_t)o->nbmorph * np == o->nbmorphpoint;
        int morphs = 0;
        if (morphed) {
            float *m = o->morphpoint.get();
            for (int f = 0; f < o->nbmorph; f++)
                for (int p = 0; p < np; p++)
                    if (pointalive[(size_t)p]) {
                        const float *from = m + 3 * ((size_t)f * (size_t)np + (size_t)p);
                        float *dst = m + 3 * (size_t)morphs;
                        if (dst != from) dst[0] = from[0], dst[1] = from[1], dst[2] = from[2];
                        morphs++;
                    }
        }
        zu_octree_deleteall(&o->octree);
        if (morphed) shrinkcells(o->nbmorphpoint, o->morphpoint, morphs, 12);
        bool stored = shrinkcells(o->nbpoint, o->point, kept, 12) &&
                      shrinkcells(o->nbpointface, o->pointface, corners, (int)sizeof(tobj3dpointface)) &&
                      shrinkcells(o->nbface, o->face, faces, (int)sizeof(tobj3dface));
        if (!stored) zu_array_freep32(o->nbface, o->face);
        // The normals as the last weld left them: of the points, or none.
        if (normals && o->nbpoint > 0) zu_obj3d_makenormpts(o);
        if (normals && o->nbpoint <= 0) zu_obj3d_deletenormpts(o);
        zu_obj3d_makepointer(o, scene);
    }
};

// Every object of the scene reduced together, each on its own copy. The
// face chosen is the best of the objects' best (the earlier object on equal
// scores); the collapse moves the points near the chosen face's corners in
// every object whose box comes within reach; each object's weld looks only
// at its points that moved; and the snap of every object into every later
// one looks only at points that moved or had a point of an earlier object
// near at the last snap, since no other point can have come closer than
// the size to one. Choosing, rewelding and snapping the whole scene for
// every face made the reduction grow with the square of the face count.
struct tscenereducer {
    std::vector<treducer> part; // never shrunk: the copies keep their memory for the next reduction
    int nbpart = 0;
    float w2 = 0.0f, reach = 0.0f;
    // Work lists of one step.
    std::vector<int> pts, dirty, from, cand;
    std::vector<std::vector<int>> moves, snapped, contacts;
    std::vector<char> active;

    int64_t living() const
    {
        int64_t n = 0;
        for (int i = 0; i < nbpart; i++)
            n += part[(size_t)i].living;
        return n;
    }

    // Loads a scene whose objects were welded and then snapped; false when
    // one of them is not an object a copy serves.
    bool load(zu_tscn3d *scene, float w)
    {
        int n = scene->nbobj3d;
        nbpart = 0;
        if (n < 1) return false;
        w2 = w * w;
        // The farthest a point's coordinate can reach in any object's space,
        // for cells that hold every point within the size in spite of the
        // rounding of pivots added and taken away.
        double pivots = 0.0, extent = 0.0;
        for (int i = 0; i < n; i++) {
            zu_tobj3d *o = objectat(scene, i);
            double pivot = 0.0, inner = 0.0;
            for (int a = 0; a < 3; a++)
                pivot = std::max(pivot, (double)std::fabs(o->pos[a]));
            for (int k = 0; k < 3 * o->nbpoint; k++)
                if (std::isfinite(o->point[k])) inner = std::max(inner, (double)std::fabs(o->point[k]));
            pivots = std::max(pivots, pivot);
            extent = std::max(extent, pivot + inner);
        }
        double far = extent + 2.0 * pivots, slack = far * 1e-5;
        double cell = 2.0 * ((double)w + slack);
        if (!std::isfinite(cell) || !(far / cell < 1e12)) return false;
        reach = (float)((double)w + slack);
        if (part.size() < (size_t)n) part.resize((size_t)n);
        if (moves.size() < (size_t)n) moves.resize((size_t)n);
        if (snapped.size() < (size_t)n) snapped.resize((size_t)n);
        if (contacts.size() < (size_t)n) contacts.resize((size_t)n);
        for (int i = 0; i < n; i++)
            if (!part[(size_t)i].load(objectat(scene, i), w, cell)) return false;
        nbpart = n;
        // A point the last snap moved lies on a point of an earlier object:
        // among the contacts, which the next weld therefore looks at.
        for (int j = 1; j < n; j++) {
            treducer &b = part[(size_t)j];
            for (int q = 0; q < (int)b.pointalive.size(); q++) {
                float t[3];
                for (int x = 0; x < 3; x++)
                    t[x] = b.at(q)[x] + b.o->pos[x];
                for (int i = 0; i < j; i++)
                    if (part[(size_t)i].reaches(t, reach) && b.touches(part[(size_t)i], t)) {
                        b.contact.push_back(q);
                        break;
                    }
            }
            b.pending = b.contact;
        }
        return true;
    }

    // One choice and collapse, then the welds' and the snap's outcome;
    // false when no face can be chosen.
    bool step()
    {
        int n = nbpart, chosenobject = -1, chosen = -1;
        double best = 0.0;
        for (int i = 0; i < n; i++) {
            double score = 0.0;
            int face = -1;
            if (part[(size_t)i].top(score, face) && (chosenobject < 0 || score < best)) {
                best = score;
                chosenobject = i;
                chosen = face;
            }
        }
        if (chosenobject < 0) return false;
        treducer &src = part[(size_t)chosenobject];
        pts.assign(src.cornersof(chosen), src.cornersof(chosen) + src.cornercount(chosen));
        float g[3] = {0.0f, 0.0f, 0.0f};
        for (int p : pts)
            for (int a = 0; a < 3; a++)
                g[a] += src.at(p)[a];
        for (float &x : g)
            x /= (float)pts.size();
        for (int q = 0; q < n; q++) {
            std::vector<int> &out = moves[(size_t)q];
            out.clear();
            bool within = q == chosenobject;
            for (size_t k = 0; k < pts.size() && !within; k++) {
                float t[3];
                for (int x = 0; x < 3; x++)
                    t[x] = src.at(pts[k])[x] + src.o->pos[x];
                within = part[(size_t)q].reaches(t, reach);
            }
            if (within) part[(size_t)q].gather(src, pts, g, q == chosenobject, out);
        }
        float onto[3];
        for (int x = 0; x < 3; x++)
            onto[x] = g[x] + src.o->pos[x] - src.o->pos[x];
        const std::vector<int> none;
        for (int q = 0; q < n; q++) {
            treducer &r = part[(size_t)q];
            dirty.assign(moves[(size_t)q].begin(), moves[(size_t)q].end());
            dirty.insert(dirty.end(), r.pending.begin(), r.pending.end());
            r.pending.clear();
            if (q == chosenobject)
                r.weld(chosen, pts, dirty, onto);
            else if (!dirty.empty())
                r.weld(-1, none, dirty, nullptr);
            r.moved.insert(r.moved.end(), moves[(size_t)q].begin(), moves[(size_t)q].end());
        }
        snap();
        return true;
    }

    // Every object snapped into every later one, in the order pairs are
    // snapped; a pair is passed over when nothing in it can have changed.
    void snap()
    {
        int n = nbpart;
        active.assign((size_t)n, 0);
        for (int j = 0; j < n; j++) {
            snapped[(size_t)j].clear();
            contacts[(size_t)j].clear();
            active[(size_t)j] = !part[(size_t)j].contact.empty() || !part[(size_t)j].moved.empty();
        }
        for (int i = 0; i + 1 < n; i++) {
            treducer &a = part[(size_t)i];
            if (!a.boxed) continue;
            from.clear();
            for (int p : a.moved)
                if (a.pointalive[(size_t)p]) from.push_back(p);
            for (int j = i + 1; j < n; j++) {
                treducer &b = part[(size_t)j];
                if (!b.boxed || (!active[(size_t)j] && from.empty())) continue;
                if (apart(a.box, a.box + 3, b.box, b.box + 3, reach)) continue;
                cand.clear();
                b.visit++;
                auto take = [&](int q) {
                    if (!b.pointalive[(size_t)q] || b.pmark[(size_t)q] == b.visit) return;
                    b.pmark[(size_t)q] = b.visit;
                    cand.push_back(q);
                };
                for (int q : b.contact)
                    take(q);
                for (int q : b.moved)
                    take(q);
                for (int p : from) {
                    float t[3];
                    for (int x = 0; x < 3; x++)
                        t[x] = a.at(p)[x] + a.o->pos[x];
                    if (b.reaches(t, reach)) b.nearscene(t, cand);
                }
                std::sort(cand.begin(), cand.end());
                for (int q : cand) {
                    if (b.snapfrom(a, q, w2)) {
                        b.moved.push_back(q);
                        snapped[(size_t)j].push_back(q);
                        active[(size_t)j] = 1;
                    }
                    float t[3];
                    for (int x = 0; x < 3; x++)
                        t[x] = b.at(q)[x] + b.o->pos[x];
                    if (a.reaches(t, reach) && b.touches(a, t)) contacts[(size_t)j].push_back(q);
                }
            }
        }
        for (int j = 0; j < n; j++) {
            treducer &b = part[(size_t)j];
            std::vector<int> &c = contacts[(size_t)j];
            std::sort(c.begin(), c.end());
            c.erase(std::unique(c.begin(), c.end()), c.end());
            b.contact.swap(c);
            b.moved.clear();
            b.pending.insert(b.pending.end(), snapped[(size_t)j].begin(), snapped[(size_t)j].end());
            if (!snapped[(size_t)j].empty()) b.refresh(snapped[(size_t)j]);
        }
    }

    void store(zu_tscn3d *scene)
    {
        for (int i = 0; i < nbpart; i++)
            part[(size_t)i].store(scene);
    }
};

int totalfaces(zu_tscn3d *scene)
{
    int total = 0;
    for (int i = 0; i < scene->nbobj3d; i++)
        total += objectat(scene, i)->nbface;
    return total;
}

// Every object's faces are well formed: corners inside the corner array
// on points of the object. The passes that read corners of any face
// leave a scene that is not alone.
bool scenevalid(zu_tscn3d *scene)
{
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d *o = objectat(scene, i);
        for (int f = 0; f < o->nbface; f++)
            if (!facevalid(o, f)) return false;
    }
    return true;
}

// Explode ------------------------------------------------------------------------------------

void facecentre(zu_tobj3d *o, int f, float *c) { zu_obj3d_getfacecenter(o, f, &c[0], &c[1], &c[2]); }

// Deletes the listed faces, last entry first.
void deletefaces(zu_tobj3d *o, const std::vector<int> &list)
{
    for (size_t i = list.size(); i-- > 0;)
        zu_obj3d_deleteface(o, list[i]);
}

} // namespace

int zu_scn3d_rebuildnormal(zu_tscn3d *scene) { return zu_scn3d_rebuildnormalparts(scene, 1); }

int zu_scn3d_rebuildnormalparts(zu_tscn3d *scene, int pointers)
{
    if (scene == nullptr) return 0;
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d *o = objectat(scene, i);
        if (o->flags & ZU_OBJ3D_NORMALMASK)
            zu_obj3d_makenormpts(o);
        else
            zu_obj3d_deletenormpts(o);
        if (pointers) zu_obj3d_makepointer(o, scene);
    }
    return 0;
}

int zu_scn3d_cleanupfacematerial(zu_tscn3d *scene)
{
    if (scene == nullptr || scene->nbmaterial <= 0) return 0;
    zu_twbwindow *bar = zu_winbox_installprogress(-1, -1);
    const char *text = "Cleaning face materials...";
    zu_winbox_printconsol(text);
    int count = 0, n = scene->nbobj3d, nbmaterial = scene->nbmaterial;
    for (int i = 0; i < n; i++) {
        if (stepchanges(i, n, 256)) zu_winbox_progress(bar, text, 2, i * 256 / n);
        zu_tobj3d *o = objectat(scene, i);
        for (int f = 0; f < o->nbface; f++) {
            tobj3dface *face = faceat(o, f);
            for (int k = 0; k < ZU_OBJ3D_NBCHANNEL; k++) {
                int32_t &m = face->material[k];
                if (m >= nbmaterial) m = nbmaterial - 1;
                if (m < 0) m = 0;
                zu_tbitmap *picture = scene->material[m].bitmap.get();
                int level = face->color[k][0], mode = face->rendermode[k], next = mode;
                bool opaque = level == 255;
                auto alpha = [picture]() { return zu_bitmap_isalphapresent(picture) != 0; };
                switch (mode) {
                case ZU_RENDER_MAPTRANS:
                    next = opaque ? ZU_RENDER_MAP : mode;
                    break;
                case ZU_RENDER_MAPBINARY:
                    next = alpha() ? mode : ZU_RENDER_MAP;
                    break;
                case ZU_RENDER_MAPALPHA:
                    next = alpha() ? mode : opaque ? ZU_RENDER_MAP : ZU_RENDER_MAPTRANS;
                    break;
                case ZU_RENDER_GOURMAPTRANS:
                    next = opaque ? ZU_RENDER_GOURMAP : mode;
                    break;
                case ZU_RENDER_GOURMAPBINARY:
                    next = alpha() ? mode : ZU_RENDER_GOURMAP;
                    break;
                case ZU_RENDER_GOURMAPALPHA:
                    next = alpha() ? mode : opaque ? ZU_RENDER_GOURMAP : ZU_RENDER_GOURMAPTRANS;
                    break;
                default:
                    break;
                }
                if (next == mode) continue;
                face->rendermode[k] = (uint8_t)next;
                int first = face->rendermode[0];
                // A mode byte outside the table is queued like the blended modes.
                bool blended = first >= ZU_RENDER_NBMODE || (zu_render_flag[first] & zu_obj3dface_flagblended);
                face->flags = (face->flags & ~zu_obj3dface_flagblended) | (blended ? zu_obj3dface_flagblended : 0);
                count++;
            }
        }
    }
    zu_winbox_progress(bar, text, 2, 256);
    zu_winbox_uninstallprogress(bar);
    // The script tools' count line: text, a colon and the count.
    char line[64];
    snprintf(line, sizeof line, "Number of face error found:%d", count);
    zu_winbox_printconsol(line);
    return count;
}

namespace {

// Snapping one object's points into every later object, as snapping each
// pair in turn gives: a later object's point closer than the welding size
// to one of the object's points moves onto it, the object's points taken
// in order, each test against where the point is by then. Objects whose
// boxes, grown by the size, stay apart are skipped (a gap at least the size
// along one axis keeps every pair of points at least that far, in floats
// too), and a point is tested only against the points in the cells, twice
// the size wide, around its own.
struct tsnapper {
    float w2 = 0.0f, reach = 0.0f;
    double cell = 0.0;
    // Scene-space boxes of each object's finite points; a box only widens
    // as points move onto other objects' points, so it always holds them.
    std::vector<float> box; // lo x, y, z, hi x, y, z per object
    std::vector<char> filled;
    // The object snapped from: its scene-space points and its cells.
    std::vector<float> from;
    bool gridded = false;
    std::vector<std::pair<uint64_t, int>> sorted;
    std::unordered_map<uint64_t, std::pair<int, int>> cells;
    std::vector<int> candidate;
};

void widen(tsnapper &s, int object, const float *p)
{
    if (!finite3(p)) return;
    float *b = &s.box[6 * (size_t)object];
    if (!s.filled[(size_t)object]) {
        for (int a = 0; a < 3; a++)
            b[a] = b[3 + a] = p[a];
        s.filled[(size_t)object] = 1;
        return;
    }
    for (int a = 0; a < 3; a++) {
        b[a] = std::min(b[a], p[a]);
        b[3 + a] = std::max(b[3 + a], p[a]);
    }
}

// The cell of a point, false when its coordinates are too far out for
// whole cell numbers.
bool cellof(const tsnapper &s, const float *p, int64_t *c)
{
    for (int a = 0; a < 3; a++) {
        double q = std::floor((double)p[a] / s.cell);
        if (!(std::fabs(q) < 1e15)) return false;
        c[a] = (int64_t)q;
    }
    return true;
}

uint64_t cellkey(int64_t x, int64_t y, int64_t z)
{
    return (uint64_t)x * 0x9E3779B97F4A7C15ull ^ (uint64_t)y * 0xC2B2AE3D27D4EB4Full ^
           (uint64_t)z * 0x165667B19E3779F9ull;
}

void snapbegin(tsnapper &s, zu_tscn3d *scene)
{
    int n = scene->nbobj3d;
    s.w2 = ptr_teng3d.weldingsize * ptr_teng3d.weldingsize;
    s.reach = std::fabs(ptr_teng3d.weldingsize);
    s.cell = 2.0 * (double)s.reach;
    s.box.assign(6 * (size_t)n, 0.0f);
    s.filled.assign((size_t)n, 0);
    for (int i = 0; i < n; i++) {
        zu_tobj3d *o = objectat(scene, i);
        // Every object snapped drops its face octree.
        if (n > 1) zu_octree_deleteall(&o->octree);
        for (int p = 0; p < o->nbpoint; p++) {
            const float *q = pointat(o, p);
            float t[3] = {q[0] + o->pos[0], q[1] + o->pos[1], q[2] + o->pos[2]};
            widen(s, i, t);
        }
    }
}

// Takes object i as the one snapped from: its points, and its cells when
// every point has one.
void snapfrom(tsnapper &s, zu_tobj3d *a)
{
    int n = a->nbpoint;
    s.from.resize(3 * (size_t)n);
    s.sorted.clear();
    s.cells.clear();
    s.gridded = true;
    for (int i = 0; i < n; i++) {
        const float *p = pointat(a, i);
        float *t = &s.from[3 * (size_t)i];
        for (int c = 0; c < 3; c++)
            t[c] = p[c] + a->pos[c];
        // A point not finite is never close to anything.
        if (!finite3(t)) continue;
        int64_t c[3];
        if (!cellof(s, t, c)) {
            s.gridded = false;
            continue;
        }
        s.sorted.emplace_back(cellkey(c[0], c[1], c[2]), i);
    }
    if (!s.gridded) return;
    std::sort(s.sorted.begin(), s.sorted.end());
    for (size_t k = 0; k < s.sorted.size();) {
        size_t e = k;
        while (e < s.sorted.size() && s.sorted[e].first == s.sorted[k].first)
            e++;
        s.cells[s.sorted[k].first] = {(int)k, (int)e};
        k = e;
    }
}

// The points of the cells around c numbered above after, in order.
void gather(tsnapper &s, const int64_t *c, int after)
{
    s.candidate.clear();
    for (int64_t dx = -1; dx <= 1; dx++)
        for (int64_t dy = -1; dy <= 1; dy++)
            for (int64_t dz = -1; dz <= 1; dz++) {
                auto at = s.cells.find(cellkey(c[0] + dx, c[1] + dy, c[2] + dz));
                if (at == s.cells.end()) continue;
                for (int k = at->second.first; k < at->second.second; k++)
                    if (s.sorted[(size_t)k].second > after) s.candidate.push_back(s.sorted[(size_t)k].second);
            }
    std::sort(s.candidate.begin(), s.candidate.end());
    // Two cells may share a key: a point is visited once.
    s.candidate.erase(std::unique(s.candidate.begin(), s.candidate.end()), s.candidate.end());
}

// Snaps object a (taken by snapfrom) into object b, numbered ia and ib.
void snapinto(tsnapper &s, zu_tobj3d *a, int ia, zu_tobj3d *b, int ib)
{
    const float *abox = &s.box[6 * (size_t)ia];
    int na = a->nbpoint;
    for (int k = 0; k < b->nbpoint; k++) {
        float *q = b->point.get() + 3 * (size_t)k;
        float t[3] = {q[0] + b->pos[0], q[1] + b->pos[1], q[2] + b->pos[2]};
        if (!finite3(t) || apart(abox, abox + 3, t, t, s.reach)) continue;
        auto snap = [&](int i) {
            const float *p = &s.from[3 * (size_t)i];
            for (int c = 0; c < 3; c++)
                q[c] = p[c] - b->pos[c];
            for (int c = 0; c < 3; c++)
                t[c] = q[c] + b->pos[c];
            widen(s, ib, t);
        };
        int after = -1;
        int64_t c[3];
        bool grid = s.gridded && cellof(s, t, c);
        while (grid) {
            gather(s, c, after);
            bool moved = false;
            for (int i : s.candidate) {
                if (!snapcloser(&s.from[3 * (size_t)i], t, s.w2)) continue;
                snap(i);
                after = i;
                int64_t d[3];
                if (!finite3(t)) break;
                if (!cellof(s, t, d)) {
                    grid = false;
                    break;
                }
                if (d[0] != c[0] || d[1] != c[1] || d[2] != c[2]) {
                    c[0] = d[0], c[1] = d[1], c[2] = d[2];
                    moved = true;
                    break;
                }
            }
            if (!moved) break;
        }
        if (grid || !finite3(t)) continue;
        // Coordinates past whole cell numbers: every later point in turn.
        for (int i = after + 1; i < na; i++)
            if (snapcloser(&s.from[3 * (size_t)i], t, s.w2)) snap(i);
    }
}

// Every object snapped into every later one, as zu_obj3d_snapobj3d over
// each pair in turn leaves them; the progress, when text is given, runs
// from half way to the end.
void snapobjects(zu_tscn3d *scene, zu_twbwindow *bar, const char *text)
{
    int n = scene->nbobj3d;
    tsnapper snapper;
    if (n > 1) snapbegin(snapper, scene);
    for (int i = 0; i < n; i++) {
        if (text != nullptr && stepchanges(i, n, 128)) zu_winbox_progress(bar, text, 2, 128 + i * 128 / n);
        // Each pair in turn, object i into every later one; a size whose
        // square is not above 0 snaps nothing.
        if (n < 2 || !(snapper.w2 > 0.0f) || !snapper.filled[(size_t)i]) continue;
        const float *box = &snapper.box[6 * (size_t)i];
        bool taken = false;
        for (int j = i + 1; j < n; j++) {
            const float *other = &snapper.box[6 * (size_t)j];
            if (!snapper.filled[(size_t)j] || apart(box, box + 3, other, other + 3, snapper.reach)) continue;
            if (!taken) snapfrom(snapper, objectat(scene, i));
            taken = true;
            snapinto(snapper, objectat(scene, i), i, objectat(scene, j), j);
        }
    }
}

} // namespace

zu_tscn3d *zu_scn3d_weld(zu_tscn3d *scene)
{
    if (scene == nullptr) return nullptr;
    zu_twbwindow *bar = zu_winbox_installprogress(-1, -1);
    const char *text = "Welding...";
    int n = scene->nbobj3d;
    snapobjects(scene, bar, text);
    for (int j = 0; j < n; j++) {
        if (stepchanges(j, n, 128)) zu_winbox_progress(bar, text, 2, j * 128 / n);
        zu_obj3d_weld(objectat(scene, j));
    }
    for (int i = 0; i < scene->nbobj3d;) {
        zu_tobj3d *o = objectat(scene, i);
        if (o->nbface <= 0 || o->nbpoint <= 0) {
            int before = scene->nbobj3d;
            zu_scn3d_deleteobj3d(scene, i);
            if (scene->nbobj3d == before) i++;
        } else {
            i++;
        }
    }
    zu_winbox_progress(bar, text, 2, 256);
    zu_winbox_uninstallprogress(bar);
    return scene;
}

zu_tscn3d *zu_scn3d_ngonify(zu_tscn3d *scene, int fulloptimization)
{
    if (scene == nullptr) return nullptr;
    const char *text = "Ngonifying...";
    zu_winbox_printconsol(text);
    zu_twbwindow *bar = zu_winbox_installprogress(-1, -1);
    zu_winbox_progress(bar, text, 2, 0);
    float w = ptr_teng3d.weldingsize, w2 = w * w;
    int n = scene->nbobj3d;
    tworkmeshlease lease;
    for (int i = 0; i < n; i++) {
        if (stepchanges(i, n, 256)) zu_winbox_progress(bar, text, 2, i * 256 / n);
        zu_tobj3d *o = objectat(scene, i);
        zu_octree_deleteall(&o->octree);
        if (o->nbmorph > 0) continue;
        tworkmesh &m = lease.mesh();
        if (loadworkmesh(m, o)) {
            ngonifywork(m, fulloptimization, w);
            storeworkmesh(m, scene, i, true);
        } else {
            ngonifyobject(scene, i, fulloptimization, w2);
        }
    }
    zu_winbox_progress(bar, text, 2, 256);
    zu_winbox_uninstallprogress(bar);
    return zu_scn3d_weld(scene);
}

zu_tscn3d *zu_scn3d_trianglify(zu_tscn3d *scene)
{
    if (scene == nullptr) return nullptr;
    const char *text = "Trianglifying...";
    zu_twbwindow *bar = zu_winbox_installprogress(-1, -1);
    zu_winbox_progress(bar, text, 2, 0);
    int n = scene->nbobj3d;
    tworkmeshlease lease;
    for (int i = 0; i < n; i++) {
        if (stepchanges(i, n, 256)) zu_winbox_progress(bar, text, 2, i * 256 / n);
        zu_tobj3d *o = objectat(scene, i);
        zu_octree_deleteall(&o->octree);
        if (o->nbmorph > 0) continue;
        tworkmesh &m = lease.mesh();
        if (loadworkmesh(m, o)) {
            // An object without faces is not purged.
            bool purge = o->nbface > 0;
            trianglifywork(m);
            storeworkmesh(m, scene, i, purge);
            continue;
        }
        int counter = 0;
        for (int f = o->nbface - 1; f >= 0; f--) {
            o = objectat(scene, i);
            int corners = faceat(o, f)->nbpoint;
            if (corners >= 3 && facevalid(o, f)) {
                tfaceproperties p = properties(faceat(o, f));
                for (int s = 1; s <= corners - 2; s++) {
                    beginpolygon(p);
                    for (int c : {0, s, s + 1})
                        addcorner(o, cornerat(o, f, c));
                    appendpolygon(scene, i, p);
                    o = objectat(scene, i);
                }
            }
            zu_obj3d_deleteface(o, f);
            if (++counter >= purgebatch || f == 0) {
                purgepoints(o);
                counter = 0;
            }
        }
    }
    zu_winbox_progress(bar, text, 2, 256);
    zu_winbox_uninstallprogress(bar);
    return zu_scn3d_weld(scene);
}

int zu_scn3d_scale(zu_tscn3d *scene, float zoom)
{
    if (scene == nullptr) return 0;
    for (int a = 0; a < 3; a++)
        scene->camera[a] *= zoom;
    for (int i = 0; i < scene->nbobj3d; i++)
        zu_obj3d_scale(objectat(scene, i), zoom);
    for (int i = 0; i < scene->nbcameraanim; i++)
        for (int a = 0; a < 3; a++)
            scene->cameraanim[i].pos[a] *= zoom;
    return 0;
}

int zu_scn3d_optimizefaceisfaceoptimizable(zu_tscn3d *scene, int numobj3d, int numface)
{
    if (scene == nullptr || numobj3d < 0 || numobj3d >= scene->nbobj3d) return 0;
    zu_tobj3d *o = objectat(scene, numobj3d);
    if (o->nbface <= 0 || numface < 0 || numface >= o->nbface || !facevalid(o, numface)) return 0;
    int n = faceat(o, numface)->nbpoint;
    for (int m = 0; m < n; m++) {
        int p = cornerat(o, numface, m)->point, q = cornerat(o, numface, (m + 1) % n)->point;
        bool found = false;
        for (int g = 0; g < o->nbface && !found; g++) {
            if (g == numface || !facevalid(o, g)) continue;
            int k = faceat(o, g)->nbpoint;
            for (int e = 0; e < k && !found; e++) {
                int r = cornerat(o, g, e)->point, s = cornerat(o, g, (e + 1) % k)->point;
                found = (r == p && s == q) || (r == q && s == p);
            }
        }
        if (!found) return 0;
    }
    return 1;
}

int zu_scn3d_optimizeface(zu_tscn3d *scene, int nbface)
{
    int target = nbface;
    if (scene == nullptr || target < 2) return 0;
    const char *text = "Optimizing scn3d...";
    zu_twbwindow *bar = zu_winbox_installprogress(-1, -1);
    zu_winbox_progress(bar, text, 2, 0);
    for (int i = 0; i < scene->nbobj3d; i++)
        zu_octree_deleteall(&objectat(scene, i)->octree);
    float w = ptr_teng3d.weldingsize, w2 = w * w;
    int64_t t0 = totalfaces(scene), previous = t0;
    // After the first collapse the objects are welded (and snapped): the
    // rest runs on the reducer's copies when every object is one it serves.
    // The copies keep their memory from one reduction to the next, so that
    // a reduction at a size met before allocates and faults in nothing; a
    // reduction started from inside another (a script run by the progress
    // window) takes copies of its own.
    static thread_local tscenereducer kept;
    static thread_local bool busy = false;
    tscenereducer own;
    bool outermost = !busy;
    tscenereducer &reducer = outermost ? kept : own;
    busy = true;
    bool tried = false, reducing = false;
    while (target < previous && (reducing || scenevalid(scene))) {
        int64_t done = (t0 - previous) * 256, span = t0 - target;
        if (done / span != (done - 256) / span) zu_winbox_progress(bar, text, 2, (int)(done / span));
        if (!reducing && previous != t0 && !tried) {
            tried = true;
            reducing = reducer.load(scene, w);
        }
        if (reducing) {
            if (!reducer.step()) break;
            int64_t total = reducer.living();
            if (total == previous || target >= total) break;
            previous = total;
            continue;
        }
        tchoice choice;
        for (int i = 0; i < scene->nbobj3d; i++) {
            zu_tobj3d *o = objectat(scene, i);
            if (o->nbface >= 2) chooseface(o, i, choice);
        }
        if (choice.object < 0) break;
        zu_tobj3d *chosen = objectat(scene, choice.object);
        int corners = faceat(chosen, choice.face)->nbpoint;
        std::vector<int> points((size_t)corners);
        float g[3] = {0.0f, 0.0f, 0.0f};
        for (int c = 0; c < corners; c++) {
            points[(size_t)c] = cornerat(chosen, choice.face, c)->point;
            for (int a = 0; a < 3; a++)
                g[a] += pointat(chosen, points[(size_t)c])[a];
        }
        if (corners > 0)
            for (float &x : g)
                x /= (float)corners;
        const float *pivot = chosen->pos;
        for (int q = 0; q < scene->nbobj3d; q++) {
            zu_tobj3d *o = objectat(scene, q);
            zu_octree_deleteall(&o->octree);
            for (int r = 0; r < o->nbpoint; r++) {
                float *pr = o->point.get() + 3 * (size_t)r;
                for (int p : points) {
                    if (q == choice.object && r == p) continue;
                    const float *pp = pointat(chosen, p);
                    float a[3], b[3];
                    for (int x = 0; x < 3; x++)
                        a[x] = pr[x] + o->pos[x], b[x] = pp[x] + pivot[x];
                    if (squaredistance(a, b) < w2)
                        for (int x = 0; x < 3; x++)
                            pr[x] = g[x] + pivot[x] - o->pos[x];
                }
            }
        }
        zu_obj3d_deleteface(chosen, choice.face);
        int n = scene->nbobj3d;
        for (int i = 0; i < n; i++)
            zu_obj3d_weld(objectat(scene, i));
        // Every pair's points tested against each other after each
        // collapse grew with the square of the points: cells instead.
        snapobjects(scene, nullptr, nullptr);
        int64_t total = totalfaces(scene);
        if (total == previous || target >= total) break;
        previous = total;
    }
    // The copies hold the objects as the last snap left them, which the
    // scene's weld takes up.
    if (reducing) reducer.store(scene);
    // Past a large scene the memory goes back rather than stay held.
    if (outermost && t0 > keptfaces) kept = tscenereducer();
    if (outermost) busy = false;
    zu_scn3d_weld(scene);
    zu_scn3d_rebuildnormal(scene);
    zu_scn3d_purgematerial3d(scene);
    zu_scn3d_check(scene);
    char line[64];
    snprintf(line, sizeof line, "Total face: %d", totalfaces(scene));
    zu_winbox_printconsol(line);
    zu_winbox_progress(bar, text, 2, 256);
    zu_winbox_uninstallprogress(bar);
    return 0;
}

zu_tscn3d *zu_scn3d_explodeobj3d(zu_tscn3d *scene, int index, float radius)
{
    if (scene == nullptr) return nullptr;
    if (index < 0 || index >= scene->nbobj3d || !(radius > 1.0f)) return scene;
    // Without faces there is nothing to split, and the progress would
    // divide by the face count.
    if (objectat(scene, index)->nbface <= 0) return scene;
    zu_tobj3d *o = objectat(scene, index);
    zu_octree_deleteall(&o->octree);
    const char *text = "Exploding object...";
    zu_winbox_printconsol(text);
    zu_winbox_printconsol(o->name);
    zu_twbwindow *bar = zu_winbox_installprogress(-1, -1);
    zu_winbox_progress(bar, text, 2, 0);
    std::vector<int> group, candidate;
    int f0 = o->nbface, piece = 0;
    int level = zu_field_getnamedkeyint(zu_sys_getfield(), "importer_optimizationlevel", -1);
    for (;;) {
        o = objectat(scene, index);
        zu_winbox_progress(bar, text, 2, (int)((int64_t)(f0 - o->nbface) * 256 / f0));
        for (int x = 0; x < o->nbface; x++) {
            float cx[3], cy[3];
            facecentre(o, x, cx);
            for (int y = 0; y < o->nbface; y++) {
                facecentre(o, y, cy);
                if (squaredistance(cx, cy) <= radius * radius) candidate.push_back(y);
            }
            if (candidate.size() > group.size()) group.swap(candidate);
            candidate.clear();
            if (level != 2) break;
        }
        // A group of no face (centres that are no numbers) would never end.
        if (group.empty() || (int)group.size() >= o->nbface) break;
        int before = scene->nbobj3d;
        zu_scn3d_copyobj3d(scene, index);
        if (scene->nbobj3d != before + 1) break;
        int copyindex = before;
        o = objectat(scene, index);
        zu_tobj3d *copy = objectat(scene, copyindex);
        char name[ZU_OBJ3D_NAMESIZE + 32];
        snprintf(name, sizeof name, "%.*s_exploded%d", ZU_OBJ3D_NAMESIZE - 1, o->name, piece);
        zu_obj3d_setname(copy, name);
        deletefaces(o, group);
        std::vector<char> ingroup((size_t)copy->nbface, 0);
        for (int f : group)
            ingroup[(size_t)f] = 1;
        for (int f = 0; f < copy->nbface; f++)
            if (!ingroup[(size_t)f]) candidate.push_back(f);
        deletefaces(copy, candidate);
        zu_obj3d_weld(copy);
        zu_obj3d_centerpivot(copy);
        group.clear();
        candidate.clear();
        piece++;
    }
    o = objectat(scene, index);
    zu_obj3d_weld(o);
    zu_obj3d_centerpivot(o);
    zu_scn3d_purgematerial3d(scene);
    zu_scn3d_check(scene);
    zu_winbox_progress(bar, text, 2, 256);
    zu_winbox_uninstallprogress(bar);
    return scene;
}
