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
// Texture coordinates closer than this are the same.
constexpr float uvtolerance = 1.1f;

zu_tobj3d *objectat(zu_tscn3d *scene, int i) { return scene->obj3d.get() + i; }
tobj3dface *faceat(zu_tobj3d *o, int f) { return o->face.get() + f; }
tobj3dpointface *cornerat(zu_tobj3d *o, int f, int c) { return o->pointface.get() + faceat(o, f)->firstpoint + c; }
const float *pointat(zu_tobj3d *o, int p) { return o->point.get() + 3 * (size_t)p; }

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
void firstnormal(zu_tobj3d *o, int f, float *n)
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
void addcorner(zu_tobj3d *o, const tobj3dpointface *c)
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
bool edgesmatch(zu_tobj3d *o, int fa, int j, int fb, int k, float w2)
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
bool findedges(zu_tobj3d *o, int fa, int fb, bool alledges, float w2, int *j, int *k)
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

// A merged polygon that folds: a fan normal from corner 0 turns more than
// the first one, or two corners lie on one place (the polygon runs back
// along itself). The first fan normal that is not null is the reference:
// taken from corners 0, 1, 2 alone, three corners on one line would make
// every turn look right.
bool folded(zu_tobj3d *o, int f, float w2)
{
    int n = faceat(o, f)->nbpoint;
    auto at = [&](int c) { return pointat(o, cornerat(o, f, c)->point); };
    for (int i = 0; i < n; i++)
        for (int k = i + 1; k < n; k++) {
            float d = squaredistance(at(i), at(k));
            if (d < w2 || d == 0.0f) return true;
        }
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

// Optimizeface -------------------------------------------------------------------------------

// The faces on each edge of one object, by the two point indices.
struct tedgemap {
    std::unordered_map<uint64_t, std::vector<int>> faces;
    static uint64_t key(int p, int q)
    {
        uint32_t a = (uint32_t)p, b = (uint32_t)q;
        if (a > b) std::swap(a, b);
        return (uint64_t)a << 32 | b;
    }
    void build(zu_tobj3d *o)
    {
        faces.clear();
        for (int f = 0; f < o->nbface; f++) {
            int n = faceat(o, f)->nbpoint;
            for (int m = 0; m < n; m++)
                faces[key(cornerat(o, f, m)->point, cornerat(o, f, (m + 1) % n)->point)].push_back(f);
        }
    }
    // The faces other than f that hold the edge.
    const std::vector<int> *at(int p, int q) const
    {
        auto it = faces.find(key(p, q));
        return it == faces.end() ? nullptr : &it->second;
    }
};

bool sharededge(const tedgemap &map, int f, int p, int q)
{
    const std::vector<int> *list = map.at(p, q);
    if (list == nullptr) return false;
    for (int g : *list)
        if (g != f) return true;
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
            const std::vector<int> *list = map.at(p, q);
            bool supported = false;
            for (size_t i = 0; list != nullptr && i < list->size() && !supported; i++) {
                int g = (*list)[i];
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

bool finite3(const float *p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// The test snapping makes: squared distance strictly below the square.
bool snapcloser(const float *a, const float *b, float w2)
{
    float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz < w2;
}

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

// Boxes lo..hi whose gap along some axis reaches the size.
bool apart(const float *alo, const float *ahi, const float *blo, const float *bhi, float reach)
{
    for (int a = 0; a < 3; a++)
        if (blo[a] - ahi[a] >= reach || alo[a] - bhi[a] >= reach) return true;
    return false;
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

} // namespace

zu_tscn3d *zu_scn3d_weld(zu_tscn3d *scene)
{
    if (scene == nullptr) return nullptr;
    zu_twbwindow *bar = zu_winbox_installprogress(-1, -1);
    const char *text = "Welding...";
    int n = scene->nbobj3d;
    tsnapper snapper;
    if (n > 1) snapbegin(snapper, scene);
    for (int i = 0; i < n; i++) {
        if (stepchanges(i, n, 128)) zu_winbox_progress(bar, text, 2, 128 + i * 128 / n);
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
    for (int i = 0; i < n; i++) {
        if (stepchanges(i, n, 256)) zu_winbox_progress(bar, text, 2, i * 256 / n);
        zu_tobj3d *o = objectat(scene, i);
        zu_octree_deleteall(&o->octree);
        if (o->nbmorph > 0) continue;
        ngonifyobject(scene, i, fulloptimization, w2);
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
    for (int i = 0; i < n; i++) {
        if (stepchanges(i, n, 256)) zu_winbox_progress(bar, text, 2, i * 256 / n);
        zu_tobj3d *o = objectat(scene, i);
        zu_octree_deleteall(&o->octree);
        if (o->nbmorph > 0) continue;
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
    while (target < previous && scenevalid(scene)) {
        int64_t done = (t0 - previous) * 256, span = t0 - target;
        if (done / span != (done - 256) / span) zu_winbox_progress(bar, text, 2, (int)(done / span));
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
        for (int i = 0; i < n; i++)
            for (int j = i + 1; j < n; j++)
                zu_obj3d_snapobj3d(objectat(scene, i), objectat(scene, j));
        int64_t total = totalfaces(scene);
        if (total == previous || target >= total) break;
        previous = total;
    }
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
