// Velkoran Zu hardware geometry batches: the records and their building.
// Faces of the marked objects are emitted channel pass by channel pass into
// face lists; triangles of the strip kinds go through the strip builder,
// which pairs, extends, appends and joins runs in array order.
#include "zu_geom.h"

#include "zu_eng3d.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_xarray.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

typedef std::vector<zu_tgeomvertex> tvertices;

// The face list being filled: its key and its three arrays.
struct tlist {
    // render holds the mode as stored in the cell, which in wireframe differs from the face's own
    // mode.
    int render, material, level;
    zu_tgeomfacelist cell;
    tvertices triangle, fan, strip;
};

// State of one zu_geom_new call. scene, kind, weld and wire stay fixed, mesh, object and pivot
// change with each object, channel with each pass, and list with each new key. open is true while
// list holds faces that finish has yet to store.
struct tbuild {
    zu_tscn3d *scene;
    int kind;
    float weld;
    bool wire;
    zu_tgeommesh *mesh;
    zu_tobj3d *object;
    float pivot[3];
    int channel;
    bool open;
    tlist list;
};

// Gouraud modes take the corner's baked colour.
bool gouraud(int mode)
{
    // These are range tests, so they rely on the numeric order of the ZU_RENDER constants. A mode
    // added between the bounds would count as Gouraud.
    return (mode >= ZU_RENDER_GOUR && mode <= ZU_RENDER_GOURMUL) ||
           (mode >= ZU_RENDER_GOURMAP && mode <= ZU_RENDER_GOURMAPALPHA);
}

bool match(const zu_tgeomvertex &a, const zu_tgeomvertex &b, float weld)
{
    // Position, colour and mapping must all agree, so an edge with a seam in colour or texture is
    // not shared. The comparison is strict: with a weld of 0 even equal vertices do not match, and
    // every strip stays a single triangle.
    return std::fabs(a.x - b.x) < weld && std::fabs(a.y - b.y) < weld && std::fabs(a.z - b.z) < weld &&
           std::fabs(a.r - b.r) < weld && std::fabs(a.g - b.g) < weld && std::fabs(a.b - b.b) < weld &&
           std::fabs(a.u - b.u) < weld && std::fabs(a.v - b.v) < weld;
}

zu_tgeomvertex corner(const tbuild &b, int face, int k, int flag, const int colour[4])
{
    zu_tgeomvertex v = {};
    v.flag = flag;
    v.faceindex = face;
    v.pointfaceindex = k;
    v.pointindex = zu_obj3d_getpointfaceindex(b.object, face, k);
    v.channel = b.channel;
    float x = 0, y = 0, z = 0;
    zu_obj3d_getpointface(b.object, face, k, &x, &y, &z);
    v.x = x - b.pivot[0], v.y = y - b.pivot[1], v.z = z - b.pivot[2];
    // The mode comes from the open list, so start must have run for this face's key. In wireframe
    // u and v keep their 0.
    int mode = b.list.cell.render;
    if (mode != ZU_RENDER_WIRE) zu_obj3d_getpointfacecoordmap(b.object, face, b.channel, k, &v.u, &v.v);
    if (gouraud(mode)) {
        int32_t level = 0, red = 0, green = 0, blue = 0;
        zu_obj3d_getpointfacecolor(b.object, face, k, &level, &red, &green, &blue);
        // A baked value of 256 leaves the face colour as it is; 128 halves it, so 200 becomes 100.
        // colour[0] is the level, which goes into the list's alpha and not into the vertices.
        v.r = (float)colour[1] * (float)red / 256.0f;
        v.g = (float)colour[2] * (float)green / 256.0f;
        v.b = (float)colour[3] * (float)blue / 256.0f;
    } else {
        v.r = (float)colour[1], v.g = (float)colour[2], v.b = (float)colour[3];
    }
    return v;
}

// Run starts of a vertex array, with the end as a last entry.
std::vector<size_t> runs(const tvertices &a)
{
    // Run r spans s[r] up to s[r + 1]: flags 0 1 1 0 1 1 give 0, 3, 6. An empty array gives the
    // single entry 0, so loops on r + 1 < s.size() do not run.
    std::vector<size_t> s;
    for (size_t i = 0; i < a.size(); i++)
        if (i == 0 || a[i].flag == 0) s.push_back(i);
    s.push_back(a.size());
    return s;
}

// A cyclic shift keeps the winding. The flags move along with the vertices, so they must be set
// again afterwards.
void rotate(zu_tgeomvertex t[3])
{
    zu_tgeomvertex first = t[0];
    t[0] = t[1], t[1] = t[2], t[2] = first;
}

void settriangleflags(zu_tgeomvertex t[3]) { t[0].flag = 0, t[1].flag = 1, t[2].flag = 1; }

// Step 1: the first lone run of three that some rotations of both turn
// into a quad with T.
bool pair(tvertices &a, const zu_tgeomvertex tri[3], float weld, int channel)
{
    std::vector<size_t> s = runs(a);
    for (size_t r = 0; r + 1 < s.size(); r++) {
        if (s[r + 1] - s[r] != 3) continue;
        zu_tgeomvertex sv[3] = {a[s[r]], a[s[r] + 1], a[s[r] + 2]};
        for (int i = 0; i < 3; i++, rotate(sv)) {
            zu_tgeomvertex t[3] = {tri[0], tri[1], tri[2]};
            for (int k = 0; k < 3; k++, rotate(t)) {
                // Neighbours with the same winding run along their shared edge in opposite
                // directions. Run A B C and T = D B A give D B A C, whose second triangle, turned
                // over as strips do, is A B C again.
                if (!match(t[1], sv[1], weld) || !match(t[2], sv[0], weld)) continue;
                zu_tgeomvertex last = sv[2];
                last.flag = 1;
                // A list can carry on from one channel pass to the next, so the vertex kept from
                // the old triangle takes the channel of T like the other three.
                last.channel = channel;
                settriangleflags(t);
                a[s[r]] = t[0], a[s[r] + 1] = t[1], a[s[r] + 2] = t[2];
                // The insertion shifts all later runs and makes s out of date, so the function
                // returns at once.
                a.insert(a.begin() + (std::ptrdiff_t)s[r] + 3, last);
                return true;
            }
        }
    }
    return false;
}

// Step 2: the first run, the last one excepted, whose end T continues.
bool extend(tvertices &a, const zu_tgeomvertex tri[3], float weld)
{
    std::vector<size_t> s = runs(a);
    for (size_t r = 0; r + 2 < s.size(); r++) {
        size_t length = s[r + 1] - s[r];
        if (length < 2) continue;
        const zu_tgeomvertex &p = a[s[r + 1] - 2], &q = a[s[r + 1] - 1];
        zu_tgeomvertex t[3] = {tri[0], tri[1], tri[2]};
        for (int k = 0; k < 3; k++, rotate(t)) {
            // Every second triangle of a strip is turned over, so the order T needs depends on the
            // length. After A B C D, T must start C D; after A B C D E it must start E D. Only its
            // third vertex is added.
            bool fits = length % 2 == 1 ? match(t[1], p, weld) && match(t[0], q, weld)
                                        : match(t[0], p, weld) && match(t[1], q, weld);
            if (!fits) continue;
            zu_tgeomvertex next = t[2];
            next.flag = 1;
            a.insert(a.begin() + (std::ptrdiff_t)s[r + 1], next);
            return true;
        }
    }
    return false;
}

// Step 4: one merge of a run into the first other run that starts with its
// last two vertices. A run of odd length would turn every triangle of the
// run after it over, so only runs of even length are joined.
bool joinonce(tvertices &a, float weld)
{
    std::vector<size_t> s = runs(a);
    size_t n = s.size() - 1;
    // n leaves out the end entry of s. Run A B C D followed by a run C D E becomes A B C D E: the
    // shared pair is stored once and the merged run takes U's place in the array.
    for (size_t r = 0; r < n; r++) {
        size_t length = s[r + 1] - s[r];
        if (length < 2 || length % 2 == 1) continue;
        const zu_tgeomvertex &p = a[s[r + 1] - 2], &q = a[s[r + 1] - 1];
        for (size_t u = 0; u < n; u++) {
            if (u == r || s[u + 1] - s[u] < 2) continue;
            if (!match(a[s[u]], p, weld) || !match(a[s[u] + 1], q, weld)) continue;
            // R's vertices up to the shared two, then all of U's.
            tvertices merged(a.begin() + (std::ptrdiff_t)s[r], a.begin() + (std::ptrdiff_t)s[r + 1] - 2);
            merged.insert(merged.end(), a.begin() + (std::ptrdiff_t)s[u], a.begin() + (std::ptrdiff_t)s[u + 1]);
            // U's first vertex carried flag 0 and would split the merged run in two again.
            for (size_t i = 0; i < merged.size(); i++)
                merged[i].flag = i == 0 ? 0 : 1;
            tvertices out;
            out.reserve(a.size());
            for (size_t k = 0; k < n; k++) {
                if (k == r) continue;
                if (k == u)
                    out.insert(out.end(), merged.begin(), merged.end());
                else
                    out.insert(out.end(), a.begin() + (std::ptrdiff_t)s[k], a.begin() + (std::ptrdiff_t)s[k + 1]);
            }
            a.swap(out);
            return true;
        }
    }
    return false;
}

void strip(tbuild &b, const zu_tgeomvertex tri[3])
{
    tvertices &a = b.list.strip;
    if (!pair(a, tri, b.weld, b.channel) && !extend(a, tri, b.weld)) {
        // Step 3: T fits no run and becomes a new one at the end, where later triangles can pair
        // with it.
        zu_tgeomvertex t[3] = {tri[0], tri[1], tri[2]};
        settriangleflags(t);
        a.insert(a.end(), t, t + 3);
    }
    // A new or longer run may now meet another, so joins repeat until none is found. Each one
    // lowers the number of runs by one, so the loop ends.
    while (joinonce(a, b.weld)) {
    }
}

zu_txarray *makearray(const tvertices &v)
{
    // An empty array is stored as null, not as an array without cells.
    if (v.empty()) return nullptr;
    zu_txarray *x = zu_xarray_newarray((int)sizeof(zu_tgeomvertex));
    void *cells = zu_xarray_insertblock(x, 0, (int)v.size());
    memcpy(cells, v.data(), v.size() * sizeof(zu_tgeomvertex));
    return x;
}

// Lone runs of three with a run after them go to the triangle array.
void finish(tbuild &b)
{
    // With no list open there is nothing to store; this covers the first start of an object and
    // objects without faces.
    if (!b.open) return;
    b.open = false;
    tlist &l = b.list;
    std::vector<size_t> s = runs(l.strip);
    tvertices kept;
    for (size_t r = 0; r + 1 < s.size(); r++) {
        auto first = l.strip.begin() + (std::ptrdiff_t)s[r], last = l.strip.begin() + (std::ptrdiff_t)s[r + 1];
        // With runs of 3, 4 and 3 vertices, the first goes to the triangle array while the 4 and
        // the last 3 stay in the strip array.
        if (s[r + 1] - s[r] == 3 && r + 2 < s.size())
            l.triangle.insert(l.triangle.end(), first, last);
        else
            kept.insert(kept.end(), first, last);
    }
    l.cell.triangle = makearray(l.triangle);
    l.cell.fan = makearray(l.fan);
    l.cell.strip = makearray(kept);
    // The list is added to the mesh record b.mesh points to, so that must still be the object the
    // faces came from.
    auto *cell = static_cast<zu_tgeomfacelist *>(zu_xarray_insertcellend(b.mesh->facelist));
    *cell = l.cell;
    l.triangle.clear(), l.fan.clear(), l.strip.clear();
}

void start(tbuild &b, int render, int material, int level)
{
    // The list before must be stored first, as the next lines overwrite its cell.
    finish(b);
    tlist &l = b.list;
    l.cell = zu_tgeomfacelist{};
    l.cell.render = b.wire ? ZU_RENDER_WIRE : render;
    l.cell.nummaterial = material;
    l.cell.material = zu_scn3d_getindexedmaterial3d(b.scene, material);
    l.cell.alpha = (float)level;
    l.render = l.cell.render, l.material = material, l.level = level;
    b.open = true;
}

void emit(tbuild &b, int face, int n, const int colour[4])
{
    tlist &l = b.list;
    int mode = l.cell.render;
    bool fan = b.kind == ZU_GEOM_TRIANGLEFAN || (b.kind == ZU_GEOM_FANANDSTRIP && n > 4);
    bool strips = b.kind == ZU_GEOM_TRIANGLESTRIP || (b.kind == ZU_GEOM_FANANDSTRIP && (n == 3 || n == 4));
    // Wireframe is tested first and gives separate triangles whatever the kind. A face of 5
    // corners is cut into 0 1 2, 0 2 3 and 0 3 4, all with the face's winding.
    if (mode == ZU_RENDER_WIRE || b.kind == ZU_GEOM_TRIANGLELIST || strips) {
        for (int k = 2; k < n; k++) {
            zu_tgeomvertex t[3] = {corner(b, face, 0, 0, colour), corner(b, face, k - 1, 1, colour),
                                   corner(b, face, k, 1, colour)};
            if (mode == ZU_RENDER_WIRE || b.kind == ZU_GEOM_TRIANGLELIST)
                l.triangle.insert(l.triangle.end(), t, t + 3);
            else
                strip(b, t);
        }
    } else if (fan) {
        // A face of n corners becomes one run of n vertices; a fan of three is just a triangle, so
        // it goes with the triangles.
        tvertices &to = n == 3 ? l.triangle : l.fan;
        for (int k = 0; k < n; k++)
            to.push_back(corner(b, face, k, k == 0 ? 0 : 1, colour));
    }
}

// Each run opens with flag 0, so counting those vertices counts the runs.
int countruns(zu_txarray *x)
{
    int n = zu_xarray_getnbcell(x), runs = 0;
    for (int i = 0; i < n; i++)
        runs += static_cast<zu_tgeomvertex *>(zu_xarray_getcell(x, i, 0))->flag == 0;
    return runs;
}

} // namespace

zu_tgeom *zu_geom_new(zu_tscn3d *scene, int kind)
{
    if (scene == nullptr || kind == ZU_GEOM_NONE) return nullptr;
    auto *geom = static_cast<zu_tgeom *>(zu_mem_clearalloc((int)sizeof(zu_tgeom)));
    geom->scn3d = scene;
    geom->mesh = zu_xarray_newarray((int)sizeof(zu_tgeommesh));
    tbuild b = {};
    b.scene = scene;
    b.kind = kind;
    // The welding size and the wireframe flag are read once, so a change to the engine's settings
    // afterwards does not alter this batch.
    b.weld = ptr_teng3d.weldingsize;
    b.wire = (ptr_teng3d.flags & ZU_ENG3D_WIREFRAME) != 0;
    int count = zu_scn3d_getnbobj3d(scene);
    for (int i = 0; i < count; i++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
        if (o == nullptr || (!zu_obj3d_isstaticgeom(o) && !zu_obj3d_isdynamicgeom(o))) continue;
        b.object = o;
        zu_tgeommesh m = {};
        // Unmarked objects get no mesh, so the position in geom->mesh and the scene index can
        // differ. If only objects 0 and 2 are marked, the second mesh has numobj3d 2.
        m.numobj3d = i;
        m.obj3d = o;
        m.nbface = zu_obj3d_getnbface(o);
        m.facelist = zu_xarray_newarray((int)sizeof(zu_tgeomfacelist));
        // m is a local record until the object is done. finish has to add the last list before m
        // is copied into geom->mesh, and b.mesh is cleared because m goes out of scope.
        b.mesh = &m;
        zu_obj3d_getpos(o, &b.pivot[0], &b.pivot[1], &b.pivot[2]);
        b.open = false;
        // The key is reset for each object, so no list spans two objects. It is not reset between
        // channels, so a pass that opens with the key of the last face goes on filling the same
        // list.
        int key[3] = {-1, -1, -1};
        for (int j = 0; j < ZU_OBJ3D_NBCHANNEL; j++) {
            b.channel = j;
            for (int f = 0; f < m.nbface; f++) {
                if (zu_obj3d_getfacenbchannel(o, f) <= j) continue;
                int n = zu_obj3d_getnbpointface(o, f);
                // Counted once per channel: a face of four corners with two channels adds 4.
                m.nbtriangle += n - 2;
                int32_t c[4] = {0, 0, 0, 0};
                zu_obj3d_getfacecolor(o, f, j, &c[0], &c[1], &c[2], &c[3]);
                int render = zu_obj3d_getfacerender(o, f, j), material = zu_obj3d_getfacematerial(o, f, j);
                // In wireframe the stored mode is 1, so every face of another
                // mode starts a list of its own.
                if (render != key[0] || material != key[1] || c[0] != key[2]) {
                    start(b, render, material, c[0]);
                    key[0] = b.list.render, key[1] = material, key[2] = c[0];
                }
                int colour[4] = {c[0], c[1], c[2], c[3]};
                emit(b, f, n, colour);
            }
        }
        finish(b);
        b.mesh = nullptr;
        *static_cast<zu_tgeommesh *>(zu_xarray_insertcellend(geom->mesh)) = m;
    }
    // For the strip kinds nbface becomes the number of runs over all lists of the mesh. That is
    // known only once every list is stored, and until then nbface was the bound of the face loop.
    // Other kinds keep the face count.
    if (kind == ZU_GEOM_TRIANGLESTRIP || kind == ZU_GEOM_FANANDSTRIP) {
        int n = zu_xarray_getnbcell(geom->mesh);
        for (int i = 0; i < n; i++) {
            auto *m = static_cast<zu_tgeommesh *>(zu_xarray_getcell(geom->mesh, i, 0));
            int runs = 0, lists = zu_xarray_getnbcell(m->facelist);
            for (int k = 0; k < lists; k++) {
                auto *l = static_cast<zu_tgeomfacelist *>(zu_xarray_getcell(m->facelist, k, 0));
                runs += countruns(l->triangle) + countruns(l->fan) + countruns(l->strip);
            }
            m->nbface = runs;
        }
    }
    return geom;
}
