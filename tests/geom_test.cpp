// Hardware geometry batches: the builder's cases and the builder against an
// oracle of oriented triangles worked out from the object record, the GEOM
// chunk from bytes laid by hand, save and load, damaged chunks, binding to
// a scene and the accessors that reach into the object.
#include "zu_testchunk.h"
#include "zu_testobj3d.h"

#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_geom.h"
#include "zu_lowmem.h"
#include "zu_material3d.h"
#include "zu_sys.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_winbox.h"
#include "zu_xarray.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <tuple>

using namespace zu_testchunk;
using zu_testobj3d::addface;

namespace {

// Fixture that adds ownership of batches to the base class's scene. Batches point into the scene
// and its objects, so TearDown frees them before the base class takes its turn. It also puts back
// the engine's flags, through which tests switch wireframe on and off.
class GeomTest : public ZuObj3dTest {
  protected:
    std::vector<zu_tgeom *> made;
    int flags = 0;
    void SetUp() override
    {
        ZuObj3dTest::SetUp();
        flags = ptr_teng3d.flags;
    }
    void TearDown() override
    {
        for (zu_tgeom *g : made)
            zu_geom_free(g);
        ptr_teng3d.flags = flags;
        ZuObj3dTest::TearDown();
    }
    // Null passes through unrecorded, so a test can wrap a build or a load and check the result
    // afterwards. A batch may be kept once: a second entry would free it twice.
    zu_tgeom *keep(zu_tgeom *g)
    {
        if (g != nullptr) made.push_back(g);
        return g;
    }
    void materials(int n)
    {
        for (int i = 0; i < n; i++)
            zu_array_insertp32(scene->nbmaterial, scene->material, scene->nbmaterial);
    }
    // An object marked for static geometry on points at the given places.
    zu_tobj3d *marked(const std::vector<std::array<float, 3>> &points, float x = 0, float y = 0, float z = 0)
    {
        zu_tobj3d *o = newobject(x, y, z);
        for (const auto &p : points)
            zu_obj3d_insertpoint(o, p[0], p[1], p[2]);
        zu_obj3d_setstaticgeom(o);
        return o;
    }
};

// (corner, flag) of every vertex of an array; empty for a null array.
std::vector<std::pair<int, int>> corners(zu_txarray *x)
{
    std::vector<std::pair<int, int>> v;
    for (int i = 0; i < zu_xarray_getnbcell(x); i++) {
        auto *g = static_cast<zu_tgeomvertex *>(zu_xarray_getcell(x, i, 0));
        v.push_back({g->pointfaceindex, g->flag});
    }
    return v;
}

// (face, corner) of every vertex of an array.
std::vector<std::pair<int, int>> facecorners(zu_txarray *x)
{
    std::vector<std::pair<int, int>> v;
    for (int i = 0; i < zu_xarray_getnbcell(x); i++) {
        auto *g = static_cast<zu_tgeomvertex *>(zu_xarray_getcell(x, i, 0));
        v.push_back({g->faceindex, g->pointfaceindex});
    }
    return v;
}

// The corners run counter-clockwise seen from +z. Sides of 10 are far longer than a welding size
// of 0.5, so distinct corners do not weld.
const std::vector<std::array<float, 3>> square = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};

// The builder ----------------------------------------------------------------

TEST_F(GeomTest, NothingToBuildFrom)
{
    // Null is the answer when there is no scene or the kind is 0. A scene that merely yields no
    // batches gives a real record, whose mesh array exists but counts 0.
    EXPECT_EQ(zu_geom_new(nullptr, 1), nullptr);
    EXPECT_EQ(zu_geom_new(scene, 0), nullptr);
    zu_tobj3d *o = newobject(0, 0, 0);
    zu_obj3d_insertpoint(o, 0, 0, 0);
    zu_tgeom *g = keep(zu_geom_new(scene, 3));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(zu_geom_getscn3d(g), scene);
    ASSERT_NE(g->mesh, nullptr);
    EXPECT_EQ(zu_geom_getnbmesh(g), 0);
}

// One quad, corners 0..3, in every kind.
TEST_F(GeomTest, OneQuadInEveryKind)
{
    materials(1);
    zu_tobj3d *o = marked(square);
    addface(o, {0, 1, 2, 3});
    ptr_teng3d.weldingsize = 0.5f;
    typedef std::vector<std::pair<int, int>> run;
    const struct {
        int kind;
        run triangle, fan, strip;
        int faces;
    } cases[] = {
        {1, {{0, 0}, {1, 1}, {2, 1}, {0, 0}, {2, 1}, {3, 1}}, {}, {}, 1},
        {2, {}, {{0, 0}, {1, 1}, {2, 1}, {3, 1}}, {}, 1},
        // The second triangle pairs with the first: T turned to (3, 0, 2)
        // meets S turned to (2, 0, 1).
        {3, {}, {}, {{3, 0}, {0, 1}, {2, 1}, {1, 1}}, 1},
        {4, {}, {}, {{3, 0}, {0, 1}, {2, 1}, {1, 1}}, 1},
    };
    // The strip 3, 0, 2, 1 reads as triangle (3, 0, 2) and then, with the odd one turned, (2, 0,
    // 1): the quad's halves (0, 2, 3) and (0, 1, 2) in their own winding. Flag 0 opens a run and 1
    // continues it, so the triangle kind has two runs in six vertices.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        zu_tgeom *g = keep(zu_geom_new(scene, c.kind));
        ASSERT_EQ(zu_geom_getnbmesh(g), 1);
        zu_tgeommesh *m = zu_geom_getindexedmesh(g, 0);
        EXPECT_EQ(zu_geom_meshgetobj3d(m), object(0));
        EXPECT_EQ(zu_geom_meshgetnbtriangle(m), 2);
        EXPECT_EQ(zu_geom_meshgetnbface(m), c.faces);
        ASSERT_EQ(zu_geom_meshgetnbfacelist(m), 1);
        zu_tgeomfacelist *l = zu_geom_meshgetindexedfacelist(m, 0);
        EXPECT_EQ(corners(l->triangle), c.triangle);
        EXPECT_EQ(corners(l->fan), c.fan);
        EXPECT_EQ(corners(l->strip), c.strip);
        // Empty arrays are null, not empty.
        EXPECT_EQ(l->triangle == nullptr, c.triangle.empty());
        EXPECT_EQ(l->fan == nullptr, c.fan.empty());
        EXPECT_EQ(l->strip == nullptr, c.strip.empty());
        EXPECT_EQ(zu_geom_facelistgetrender(l), 2);
        EXPECT_EQ(zu_geom_facelistgetmaterial3d(l), scene->material.get());
        EXPECT_EQ(zu_geom_facelistgetalpha(l), 255.0f);
    }
}

// Welding size 0 matches nothing: every triangle stays a run of three, and
// all but the last move to the triangle array.
TEST_F(GeomTest, WeldingSizeZeroLeavesLoneTriangles)
{
    materials(1);
    zu_tobj3d *o = marked({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {0, 10, 0}, {10, 10, 0}, {20, 10, 0}});
    addface(o, {0, 1, 4, 3});
    addface(o, {1, 2, 5, 4});
    ptr_teng3d.weldingsize = 0.0f;
    // Even the diagonal inside one quad, the same two points for both halves, does not join at
    // size 0. The two quads make four runs of three: the first three move, and face 1's (0, 2, 3)
    // stays as the last. The face count of 4 includes the moved runs.
    for (int kind : {3, 4}) {
        zu_tgeom *g = keep(zu_geom_new(scene, kind));
        zu_tgeommesh *m = zu_geom_getindexedmesh(g, 0);
        zu_tgeomfacelist *l = zu_geom_meshgetindexedfacelist(m, 0);
        typedef std::vector<std::pair<int, int>> fc;
        EXPECT_EQ(facecorners(l->triangle),
                  (fc{{0, 0}, {0, 1}, {0, 2}, {0, 0}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}}));
        EXPECT_EQ(facecorners(l->strip), (fc{{1, 0}, {1, 2}, {1, 3}}));
        EXPECT_EQ(l->fan, nullptr);
        EXPECT_EQ(zu_geom_meshgetnbface(m), 4);
    }
}

// Runs of three in the strip array: one with a run after it goes to the end
// of the triangle array when the list is finished, one at the end stays.
TEST_F(GeomTest, LoneRunsOfThreeMoveUnlessLast)
{
    ptr_teng3d.weldingsize = 0.5f;
    const std::vector<std::array<float, 3>> points = {{0, 0, 0},   {10, 0, 0},   {10, 10, 0}, {0, 10, 0},
                                                      {50, 0, 0},  {60, 0, 0},   {50, 10, 0}, {100, 0, 0},
                                                      {110, 0, 0}, {110, 10, 0}, {100, 10, 0}};
    typedef std::vector<std::pair<int, int>> fc;
    const struct {
        const char *what;
        std::vector<std::vector<int>> faces;
        fc triangle, strip;
        int runs;
    } cases[] = {
        {"quad, triangle, quad",
         {{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9, 10}},
         {{1, 0}, {1, 1}, {1, 2}},
         {{0, 3}, {0, 0}, {0, 2}, {0, 1}, {2, 3}, {2, 0}, {2, 2}, {2, 1}},
         3},
        {"quad, triangle", {{0, 1, 2, 3}, {4, 5, 6}}, {}, {{0, 3}, {0, 0}, {0, 2}, {0, 1}, {1, 0}, {1, 1}, {1, 2}}, 2},
        // The second triangle shares an edge with the first in the same
        // direction: joining them would turn it over.
        {"two triangles turned alike", {{0, 1, 2}, {1, 2, 3}}, {{0, 0}, {0, 1}, {0, 2}}, {{1, 0}, {1, 1}, {1, 2}}, 2},
    };
    // In the first case the strip array gets runs of 4, 3 and 4; the middle one moves out and 8
    // vertices remain. In the second the run of 3 has nothing after it and stays. In the last,
    // edge 1 to 2 runs the same way in both triangles, so there are two runs of 3 and the first
    // moves. The run count covers both arrays.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        freescene();
        makescene();
        materials(1);
        zu_tobj3d *o = marked(points);
        for (const auto &f : c.faces)
            addface(o, f);
        zu_tgeom *g = keep(zu_geom_new(scene, 3));
        zu_tgeomfacelist *l = zu_geom_meshgetindexedfacelist(zu_geom_getindexedmesh(g, 0), 0);
        EXPECT_EQ(facecorners(l->triangle), c.triangle);
        EXPECT_EQ(facecorners(l->strip), c.strip);
        EXPECT_EQ(zu_geom_meshgetnbface(zu_geom_getindexedmesh(g, 0)), c.runs);
        // Built lists are freed by the test's teardown; the scene goes now.
        for (zu_tgeom *k : made)
            zu_geom_free(k);
        // Without this TearDown would free the same batches again.
        made.clear();
    }
}

// Lists split on render mode, material and level; a second channel is a
// second pass; wireframe draws everything as triangles of mode 1.
TEST_F(GeomTest, ListsFollowModeMaterialLevelAndChannels)
{
    materials(2);
    ptr_teng3d.weldingsize = 0.5f;
    zu_tobj3d *o = marked(square);
    addface(o, {0, 1, 2});
    addface(o, {0, 2, 3});
    addface(o, {0, 1, 3});
    zu_obj3d_setfacecolor(o, 1, 0, 128, 255, 255, 255);
    zu_obj3d_setfacenbchannel(o, 2, 2);
    zu_obj3d_setfacerender(o, 2, 1, ZU_RENDER_MAP);
    zu_obj3d_setfacematerial(o, 2, 1, 1);
    zu_obj3d_setpointfacecoordmap(o, 2, 1, 1, 256, 512);
    struct tlist {
        int render, material;
        float alpha;
        int triangles;
    };
    const struct {
        bool wire;
        std::vector<tlist> lists;
    } cases[] = {
        // Face 1's level splits face 0 from face 2; channel 1 of face 2
        // comes after the channel-0 pass.
        {false, {{2, 0, 255, 3}, {2, 0, 128, 3}, {2, 0, 255, 3}, {12, 1, 255, 3}}},
        // In wireframe the key holds mode 1, which no face has.
        {true, {{1, 0, 255, 3}, {1, 0, 128, 3}, {1, 0, 255, 3}, {1, 1, 255, 3}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.wire);
        // The bit is set or cleared from the saved flags, so a pass depends neither on the one
        // before it nor on how the engine was set.
        ptr_teng3d.flags = c.wire ? flags | ZU_ENG3D_WIREFRAME : flags & ~ZU_ENG3D_WIREFRAME;
        zu_tgeommesh *m = zu_geom_getindexedmesh(keep(zu_geom_new(scene, 1)), 0);
        // Four triangles: one per face in channel 0, and face 2 again in channel 1. The list's own
        // count below is in vertices, hence 3 for one triangle.
        EXPECT_EQ(zu_geom_meshgetnbtriangle(m), 4);
        // A list ends when the key changes and is not taken up again: face 2 has face 0's key and
        // still opens a third list.
        ASSERT_EQ(zu_geom_meshgetnbfacelist(m), (int)c.lists.size());
        for (int i = 0; i < (int)c.lists.size(); i++) {
            zu_tgeomfacelist *l = zu_geom_meshgetindexedfacelist(m, i);
            EXPECT_EQ(l->render, c.lists[i].render);
            EXPECT_EQ(l->nummaterial, c.lists[i].material);
            EXPECT_EQ(l->alpha, c.lists[i].alpha);
            EXPECT_EQ(zu_geom_facelistgetnbtriangle(l), c.lists[i].triangles);
        }
        // Vertex 1 is corner 1 of face 2, the one given 256, 512 in channel 1. Wireframe vertices
        // carry zero coordinates.
        zu_tgeomvertex *v = zu_geom_facelistgetindexedtriangle(zu_geom_meshgetindexedfacelist(m, 3), 1);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->channel, 1);
        EXPECT_EQ(v->u, c.wire ? 0.0f : 256.0f);
        EXPECT_EQ(v->v, c.wire ? 0.0f : 512.0f);
    }
}

// The builder against an oracle ------------------------------------------------

// A vertex as the oracle compares it, with its list's key.
typedef std::array<float, 11> tkey;
// The places of a key are x, y, z, r, g, b, u, v, mode, material, alpha. expected() and drawn()
// must fill them in this same order, for they are compared as bare arrays.
typedef std::array<tkey, 3> ttriangle;

ttriangle canonical(tkey a, tkey b, tkey c)
{
    // The least of the three rotations stands for the triangle, whatever corner it starts from.
    // Rotation keeps the winding: (b, c, a) becomes (a, b, c), but (a, c, b) stays apart, so a
    // triangle turned over counts as a difference.
    ttriangle t[3] = {{a, b, c}, {b, c, a}, {c, a, b}};
    return *std::min_element(t, t + 3);
}

// Modes in which the corner's colour scales the face's; in the others the face colour stands
// alone. tmesher picks 7, 8 and 19 from these and 2, 3 and 12 from the rest.
bool gouraudmode(int m) { return (m >= 7 && m <= 11) || (m >= 19 && m <= 25); }

// The fan triangles of every face and channel, worked out from the record.
std::vector<ttriangle> expected(zu_tobj3d *o, bool wire)
{
    std::vector<ttriangle> out;
    for (int j = 0; j < 4; j++)
        for (int f = 0; f < o->nbface; f++) {
            const tobj3dface &face = o->face[f];
            if (face.nbchannel <= j) continue;
            int mode = wire ? 1 : face.rendermode[j];
            const uint8_t *c = face.color[j];
            auto key = [&](int k) {
                const tobj3dpointface &pf = o->pointface[face.firstpoint + k];
                const float *p = &o->point[3 * pf.point];
                tkey v;
                // Adding the pivot and taking it off again is not idle: the comparison is exact,
                // and this round trip through float can change the last bits of a coordinate.
                for (int a = 0; a < 3; a++)
                    v[(size_t)a] = (p[a] + o->pos[a]) - o->pos[a];
                // A face value of 255 with a corner value of 128 gives 255 * 128 / 256 = 127.5. A
                // white corner gives 254.00390625, not 255, because the divisor is 256.
                for (int a = 0; a < 3; a++)
                    v[3 + (size_t)a] =
                        gouraudmode(mode) ? (float)c[1 + a] * (float)pf.color[1 + a] / 256.0f : (float)c[1 + a];
                v[6] = mode == 1 ? 0.0f : pf.u[j];
                v[7] = mode == 1 ? 0.0f : pf.v[j];
                v[8] = (float)mode, v[9] = (float)face.material[j], v[10] = (float)c[0];
                return v;
            };
            // A face of n corners gives n - 2 triangles about corner 0, and none below three
            // corners. A quad gives (0, 1, 2) and (0, 2, 3).
            for (int k = 2; k < face.nbpoint; k++)
                out.push_back(canonical(key(0), key(k - 1), key(k)));
        }
    // Sorted but not made unique: a face listed twice must be drawn twice.
    std::sort(out.begin(), out.end());
    return out;
}

// The triangles the batches draw: runs of three, fans about their first
// vertex, strips with every other triangle turned.
std::vector<ttriangle> drawn(zu_tgeommesh *m)
{
    std::vector<ttriangle> out;
    for (int i = 0; i < zu_geom_meshgetnbfacelist(m); i++) {
        zu_tgeomfacelist *l = zu_geom_meshgetindexedfacelist(m, i);
        // Mode, material and alpha are taken from the list, so a vertex filed under the wrong list
        // shows up as a mismatch.
        auto key = [&](const zu_tgeomvertex *v) {
            return tkey{v->x,    v->y, v->z, v->r, v->g, v->b, v->u, v->v, (float)l->render, (float)l->nummaterial,
                        l->alpha};
        };
        zu_txarray *arrays[3] = {l->triangle, l->fan, l->strip};
        for (int kind = 0; kind < 3; kind++) {
            int n = zu_xarray_getnbcell(arrays[kind]);
            auto at = [&](int k) { return static_cast<zu_tgeomvertex *>(zu_xarray_getcell(arrays[kind], k, 0)); };
            // A run begins at s and takes the cells after it while their flag is 1; e ends one
            // past the run and is the next start.
            for (int s = 0; s < n;) {
                int e = s + 1;
                while (e < n && at(e)->flag == 1)
                    e++;
                // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and
                // this function returns a vector. A flag that is neither 0 nor 1 ends the run
                // before it and is caught here as the next start.
                EXPECT_EQ(at(s)->flag, 0);
                if (kind == 0) {
                    EXPECT_EQ(e - s, 3);
                }
                // k is the vertex that completes a triangle. In a strip, triangles at an odd
                // distance get their first two corners swapped, which undoes the flip a strip
                // makes; a fan keeps s as its first corner. A lone run of three goes through the
                // even branch.
                for (int k = s + 2; k < e; k++) {
                    if (kind == 1)
                        out.push_back(canonical(key(at(s)), key(at(k - 1)), key(at(k))));
                    else if ((k - s) % 2 == 0)
                        out.push_back(canonical(key(at(k - 2)), key(at(k - 1)), key(at(k))));
                    else
                        out.push_back(canonical(key(at(k - 1)), key(at(k - 2)), key(at(k))));
                }
                s = e;
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Random meshes: grids, spheres, many-corner fans, degenerate faces, each
// with a few materials, modes, levels, second channels and baked colours
// from sets far enough apart that only equal values weld.
struct tmesher {
    // The C++ standard fixes the mt19937 sequence, so a seed that fails can be run again on the
    // same mesh. Adding or reordering a pick changes what the later picks give.
    std::mt19937 random;
    explicit tmesher(unsigned seed) : random(seed) {}
    // A plain remainder rather than uniform_int_distribution, whose results differ between
    // libraries. n must be above 0; the result is 0 to n - 1.
    int pick(int n) { return (int)(random() % (unsigned)n); }
    void dress(zu_tobj3d *o, int f, bool plain)
    {
        static const int modes[] = {2, 7, 12, 19, 3, 8};
        static const uint8_t levels[] = {255, 128};
        static const uint8_t colours[] = {255, 64};
        tobj3dface &face = o->face[f];
        // Plain faces share one look, so their edges can weld into longer strips; the others get a
        // second channel about one time in four. The four channel slots are filled either way.
        face.nbchannel = (uint8_t)(plain || pick(4) != 0 ? 1 : 2);
        for (int j = 0; j < 4; j++) {
            face.rendermode[j] = (uint8_t)(plain ? 7 : modes[pick(6)]);
            // Materials 0 to 2, so the scene of a dressed object needs three.
            face.material[j] = plain ? 0 : pick(3);
            face.color[j][0] = plain ? 255 : levels[pick(2)];
            for (int a = 1; a < 4; a++)
                face.color[j][a] = plain ? 255 : colours[pick(2)];
        }
        for (int k = 0; k < face.nbpoint; k++) {
            tobj3dpointface &pf = o->pointface[face.firstpoint + k];
            const float *p = &o->point[3 * pf.point];
            for (int a = 1; a < 4; a++)
                pf.color[a] = plain || pick(8) != 0 ? 255 : 128;
            for (int j = 0; j < 4; j++) {
                // The shift is 512 * j, so it is 0 in channel 0 whatever is picked. In channel 1
                // about one corner in ten breaks away from its neighbours, which keeps its edges
                // from welding.
                pf.u[j] = p[0] * 8 + (float)(plain || pick(10) != 0 ? 0 : 512 * j);
                pf.v[j] = p[1] * 8 + p[2] * 4;
            }
        }
    }
    void dressall(zu_tobj3d *o)
    {
        bool plain = pick(3) == 0;
        // In a plain object about one face in ten is still dressed at random, which breaks up the
        // long runs.
        for (int f = 0; f < o->nbface; f++)
            dress(o, f, plain && pick(10) != 0);
    }
    void grid(zu_tobj3d *o)
    {
        int w = 2 + pick(6), h = 2 + pick(5);
        for (int y = 0; y <= h; y++)
            for (int x = 0; x <= w; x++)
                zu_obj3d_insertpoint(o, (float)x * 8, (float)y * 8, (float)pick(3) * 4);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // Points lie row by row, w + 1 to a row. With w = 2 the first cell has a = 0, b =
                // 1, c = 4, d = 3.
                int a = y * (w + 1) + x, b = a + 1, c = a + w + 2, d = a + w + 1;
                // Some faces turned the other way, as authored meshes have.
                bool turned = pick(6) == 0;
                // About a third of the cells are two triangles, and in these the first alone may
                // be turned. The diagonal then runs from a to c in both, so the two must not be
                // joined.
                if (pick(3) == 0) {
                    addface(o, turned ? std::vector<int>{a, c, b} : std::vector<int>{a, b, c});
                    addface(o, {a, c, d});
                } else {
                    addface(o, turned ? std::vector<int>{a, d, c, b} : std::vector<int>{a, b, c, d});
                }
            }
    }
    void sphere(zu_tobj3d *o)
    {
        int rings = 3 + pick(4), sectors = 4 + pick(6);
        zu_obj3d_insertpoint(o, 0, -50, 0);
        for (int r = 1; r < rings; r++)
            for (int s = 0; s < sectors; s++) {
                double t = M_PI * r / rings, p = 2 * M_PI * s / sectors;
                zu_obj3d_insertpoint(o, (float)(50 * std::sin(t) * std::cos(p)), (float)(-50 * std::cos(t)),
                                     (float)(50 * std::sin(t) * std::sin(p)));
            }
        zu_obj3d_insertpoint(o, 0, 50, 0);
        // Index of the last point, at y = 50. With 3 rings and 4 sectors the first pole is 0, the
        // rings between hold 1 to 8 and this is 9.
        int bottom = 1 + (rings - 1) * sectors;
        // s wraps, so the neighbour of the last sector is sector 0 and the seam shares its points.
        auto at = [&](int r, int s) { return 1 + (r - 1) * sectors + s % sectors; };
        for (int s = 0; s < sectors; s++) {
            addface(o, {0, at(1, s + 1), at(1, s)});
            for (int r = 1; r + 1 < rings; r++)
                addface(o, {at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)});
            addface(o, {bottom, at(rings - 1, s), at(rings - 1, s + 1)});
        }
    }
    void fans(zu_tobj3d *o)
    {
        int count = 1 + pick(4);
        for (int i = 0; i < count; i++) {
            int n = 5 + pick(8), first = zu_obj3d_getnbpoint(o);
            for (int k = 0; k < n; k++)
                zu_obj3d_insertpoint(o, (float)i * 100 + 30 * (float)std::cos(2 * M_PI * k / n),
                                     30 * (float)std::sin(2 * M_PI * k / n), 0);
            std::vector<int> f;
            for (int k = 0; k < n; k++)
                f.push_back(first + k);
            addface(o, f);
            // A neighbour on one edge, and a quad across another.
            zu_obj3d_insertpoint(o, (float)i * 100, 0, 40);
            int top = zu_obj3d_getnbpoint(o) - 1;
            // The neighbour runs the edge between first and first + 1 the other way, as adjoining
            // faces of one surface do, so the two can join. The quad does the same on the edge
            // from first + 1 to first + 2. Its last corner, first + 3, exists because n is at
            // least 5.
            addface(o, {first + 1, first, top});
            addface(o, {first + 2, first + 1, top, first + 3});
        }
    }
    void degenerate(zu_tobj3d *o)
    {
        for (int i = 0; i < 6; i++)
            zu_obj3d_insertpoint(o, (float)(i % 3) * 8, (float)(i / 3) * 8, 0);
        zu_obj3d_insertpoint(o, 16, 16, 0); // on the line through 0 and 4
        const std::vector<std::vector<int>> faces = {{0, 1, 4, 3}, {0, 0, 1}, {1, 2, 5, 4}, {0, 4, 6}, {1, 1, 1},
                                                     {0, 1, 4},    {0, 1, 4}, {3, 4, 4, 3}, {4, 1, 0}, {2, 5, 4, 1}};
        // Repeated corners, a face along a line, the same face twice and turned over, and one quad
        // split along either diagonal. None of it may be dropped: channel 0 alone owes 14
        // triangles.
        for (const auto &f : faces)
            addface(o, f);
    }
};

TEST_F(GeomTest, BuiltTrianglesAreTheFacesTriangles)
{
    for (unsigned seed = 1; seed <= 24; seed++) {
        freescene();
        makescene();
        materials(3);
        tmesher mesher(seed);
        const char *shapes[] = {"grid", "sphere", "fans", "degenerate"};
        int shape = (int)(seed % 4);
        zu_tobj3d *o = newobject((float)mesher.pick(100), 0.5f, -3.25f);
        switch (shape) {
        case 0:
            mesher.grid(o);
            break;
        case 1:
            mesher.sphere(o);
            break;
        case 2:
            mesher.fans(o);
            break;
        default:
            mesher.degenerate(o);
        }
        mesher.dressall(o);
        // The dynamic mark gets an object built just as the static mark set by marked() does.
        zu_obj3d_setdynamicgeom(o);
        for (bool wire : {false, true})
            for (int kind = 1; kind <= 4; kind++) {
                SCOPED_TRACE(testing::Message() << "seed " << seed << " " << shapes[shape] << " kind " << kind
                                                << (wire ? " wireframe" : ""));
                ptr_teng3d.flags = wire ? flags | ZU_ENG3D_WIREFRAME : flags & ~ZU_ENG3D_WIREFRAME;
                ptr_teng3d.weldingsize = 0.5f;
                zu_tgeom *g = zu_geom_new(scene, kind);
                zu_tgeommesh *m = zu_geom_getindexedmesh(g, 0);
                ASSERT_NE(m, nullptr);
                std::vector<ttriangle> want = expected(o, wire), got = drawn(m);
                EXPECT_EQ(got.size(), want.size());
                // Compared through EXPECT_TRUE so that a failure does not print both lists in
                // full; the size check above gives the first hint.
                EXPECT_TRUE(got == want);
                EXPECT_EQ(zu_geom_meshgetnbtriangle(m), (int)want.size());
                zu_geom_free(g);
            }
    }
}

// GEOM chunk -----------------------------------------------------------------

void le(bytes &b, float f)
{
    // The float's bits go out unchanged: 1.0f is stored as 0x3F800000, where a cast would give 1.
    int32_t v;
    memcpy(&v, &f, 4);
    put32(b, v);
}

// A vertex as stored.
bytes vertex(int flag, int face, int corner, int point, int channel, std::array<float, 8> values)
{
    // Five integers and eight floats, 52 bytes in all; the floats are x, y, z, r, g, b, u, v.
    bytes b;
    for (int v : {flag, face, corner, point, channel})
        put32(b, v);
    for (float f : values)
        le(b, f);
    return b;
}

bytes ints(std::initializer_list<int32_t> values)
{
    bytes b;
    for (int32_t v : values)
        put32(b, v);
    return b;
}

bytes floats(std::initializer_list<float> values)
{
    bytes b;
    for (float v : values)
        le(b, v);
    return b;
}

bytes geomchunk(const bytes &mesh)
{
    // The order VERS, PACK, MESH matters, because the saver's output is compared with this byte
    // for byte. PACK is read from the engine so that it follows the current setting.
    return chunk("GEOM", cat({value("VERS", 6481), value("PACK", zu_sys_getpack()), chunk("MESH", mesh)}));
}

zu_tgeom *loadbytes(const bytes &b)
{
    return readback(b, [](int h, int size) { return zu_geom_loadchunck(h, size, 0); });
}

bytes saved(zu_tgeom *g)
{
    return written([g](int h) { zu_geom_savechunck(g, h); });
}

// The Part's one-mesh example: one face list with one triangle run.
bytes onetriangle()
{
    // One mesh: object 0, two counts of 1 and one face list. The list: mode 2, material 0, alpha
    // 255, 3 triangle vertices, no fan or strip vertices, three ids. That makes 212 bytes.
    return cat({ints({1, 0, 1, 1, 1}), ints({2, 0}), floats({255}), ints({3}),
                vertex(0, 0, 0, 0, 0, {0, 0, 0, 255, 255, 255, 0, 0}),
                vertex(1, 0, 1, 1, 0, {10, 0, 0, 255, 255, 255, 0, 0}),
                vertex(1, 0, 2, 2, 0, {10, 10, 0, 255, 255, 255, 0, 0}), ints({0, 0}), ints({0, 0, 0})});
}

// Called with 4 it takes off the mesh count and leaves the bare mesh record, which can then be
// joined to others under a new count.
bytes tail(const bytes &b, size_t from) { return bytes(b.begin() + (std::ptrdiff_t)from, b.end()); }

TEST_F(GeomTest, SavedAsTheChunkLaysItOut)
{
    materials(1);
    // The object stands at 5, 6, 7, yet the expected vertices hold 0 and 10: stored positions are
    // relative to the object's own place.
    zu_tobj3d *o = marked(square, 5, 6, 7);
    addface(o, {0, 1, 2});
    zu_tgeom *g = keep(zu_geom_new(scene, 1));
    EXPECT_EQ(saved(g), geomchunk(onetriangle()));
    EXPECT_EQ(saved(nullptr), chunk("GEOM", {}));
    int size = 0;
    // The returned size counts the chunk's header too, not just its content.
    written([&](int h) { size = zu_geom_savechunck(g, h); });
    EXPECT_EQ(size, (int)geomchunk(onetriangle()).size());
}

TEST_F(GeomTest, LoadedFromBytesLaidByHand)
{
    // Strips of 4 and 3 vertices; ids kept; no VERS needed.
    bytes strips =
        cat({vertex(0, 0, 0, 0, 0, {}), vertex(1, 0, 1, 1, 0, {}), vertex(1, 0, 2, 2, 0, {}), vertex(1, 1, 2, 3, 0, {}),
             vertex(0, 1, 0, 0, 1, {}), vertex(1, 1, 1, 1, 1, {}), vertex(1, 1, 2, 2, 1, {})});
    // Two meshes: the triangle above, then object 1 with a list of mode 19, material 1, alpha 128,
    // no triangles or fans and 7 strip vertices. The ids 5, 6, 7 belong to triangle, fan and strip
    // in that order.
    bytes mesh = cat({ints({2}), tail(onetriangle(), 4), ints({1, 2, 2, 1}), ints({19, 1}), floats({128}),
                      ints({0, 0, 7}), strips, ints({5, 6, 7})});
    bytes file = chunk("GEOM", cat({value("PACK", 3), chunk("MESH", mesh)}));
    zu_tgeom *g = keep(loadbytes(file));
    ASSERT_NE(g, nullptr);
    // Loading leaves scene, object and material null; zu_geom_updatescn3d() is the separate step
    // that binds a batch to a scene.
    EXPECT_EQ(zu_geom_getscn3d(g), nullptr);
    ASSERT_EQ(zu_geom_getnbmesh(g), 2);
    zu_tgeommesh *m = zu_geom_getindexedmesh(g, 0);
    EXPECT_EQ(zu_geom_meshgetobj3d(m), nullptr);
    zu_tgeomfacelist *l = zu_geom_meshgetindexedfacelist(m, 0);
    EXPECT_EQ(zu_geom_facelistgetnbtriangle(l), 3);
    EXPECT_EQ(l->fan, nullptr);
    EXPECT_EQ(l->strip, nullptr);
    EXPECT_EQ(zu_geom_facelistgetmaterial3d(l), nullptr);
    float x = -1, y = -1, z = -1;
    zu_geom_vertexgetpos(zu_geom_facelistgetindexedtriangle(l, 2), &x, &y, &z);
    EXPECT_EQ(std::make_tuple(x, y, z), std::make_tuple(10.0f, 10.0f, 0.0f));
    zu_tgeommesh *second = zu_geom_getindexedmesh(g, 1);
    EXPECT_EQ(zu_geom_meshgetnumobj3d(second), 1);
    EXPECT_EQ(zu_geom_meshgetnbface(second), 2);
    zu_tgeomfacelist *s = zu_geom_meshgetindexedfacelist(second, 0);
    EXPECT_EQ(zu_geom_facelistgetrender(s), 19);
    EXPECT_EQ(zu_geom_facelistgetalpha(s), 128.0f);
    EXPECT_EQ(std::make_tuple(s->triangleid, s->fanid, s->stripid), std::make_tuple(5, 6, 7));
    // The count is given at the first vertex of a run: 0 gives 4 and 4 gives 3. An index inside a
    // run, past the 7 vertices or below 0 gives 0.
    const std::pair<int, int> counts[] = {{0, 4}, {4, 3}, {1, 0}, {7, 0}, {-1, 0}};
    for (auto [index, count] : counts)
        EXPECT_EQ(zu_geom_facelistgetstripprimitivecount(s, index), count) << index;
    EXPECT_EQ(zu_geom_facelistgettriangleprimitivecount(s, 0), 0);
    // The step is a bare l + 1 even from a mesh's last list, so a loop has to stop by the list
    // count.
    EXPECT_EQ(zu_geom_getnextfacelist(l), l + 1);

    // Save, load, save gives the same bytes.
    bytes again = saved(g);
    zu_tgeom *h = keep(loadbytes(again));
    EXPECT_EQ(saved(h), again);
    // The file came in with PACK 3 and no VERS; saved again it carries VERS and the engine's
    // current PACK.
    EXPECT_EQ(again, geomchunk(mesh));

    // Freeing the vertices keeps lists and ids.
    zu_geom_freevertex(g);
    EXPECT_EQ(zu_geom_facelistgetnbtriangle(l), 0);
    EXPECT_EQ(zu_geom_facelistgetnbstrip(s), 0);
    EXPECT_EQ(zu_geom_facelistgetindexedstrip(s, 0), nullptr);
    EXPECT_EQ(zu_geom_meshgetnbfacelist(second), 1);
    EXPECT_EQ(zu_geom_facelistgetstripid(s), 7);
}

TEST_F(GeomTest, SaveLoadSaveIsByteIdentical)
{
    materials(3);
    tmesher mesher(7);
    zu_tobj3d *o = newobject(1, 2, 3);
    mesher.sphere(o);
    mesher.dressall(o);
    zu_obj3d_setstaticgeom(o);
    // The middle object has neither faces nor a mark and gets no mesh, so mesh 1 stands for object
    // 2 and the two numberings part.
    o = newobject(0, 0, 0);
    zu_obj3d_insertpoint(o, 0, 0, 0);
    o = newobject(4, 5, 6);
    mesher.fans(o);
    mesher.dressall(o);
    zu_obj3d_setdynamicgeom(o);
    ptr_teng3d.weldingsize = 0.5f;
    std::string path = zu_test_tempfile(".geo");
    for (int kind = 1; kind <= 4; kind++) {
        SCOPED_TRACE(kind);
        zu_tgeom *g = keep(zu_geom_new(scene, kind));
        ASSERT_EQ(zu_geom_getnbmesh(g), 2);
        EXPECT_EQ(zu_geom_meshgetnumobj3d(zu_geom_getindexedmesh(g, 1)), 2);
        ASSERT_EQ(zu_geom_save(g, path.c_str()), 0);
        zu_tgeom *h = keep(zu_geom_load(path.c_str()));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(saved(h), saved(g));
        EXPECT_EQ(zu_geom_updatescn3d(h, scene), 1);
        EXPECT_EQ(zu_geom_meshgetobj3d(zu_geom_getindexedmesh(h, 1)), object(2));
        EXPECT_EQ(zu_geom_getscn3d(h), scene);
    }
    // The old file has to go first, or the check that saving null creates none would find it.
    std::remove(path.c_str());
    EXPECT_EQ(zu_geom_save(nullptr, path.c_str()), -1);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(GeomTest, EmptyAndMissingChunks)
{
    // The dash marks the console: if it is still the last line after a load, nothing was printed.
    // So an empty GEOM gives null in silence, while a wrong tag is reported.
    zu_winbox_printconsol("-");
    EXPECT_EQ(loadbytes(saved(nullptr)), nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], "-");
    EXPECT_EQ(loadbytes(chunk("GEOX", value("PACK", 0))), nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], "zu_geom_loadchunck() error: [GEOM] not found!");
    // No MESH: batches without meshes.
    zu_tgeom *g = keep(loadbytes(chunk("GEOM", value("PACK", 0))));
    ASSERT_NE(g, nullptr);
    // Without MESH the array is null, unlike a build that found nothing, which has an array and a
    // count of 0. Binding then finds nothing missing and succeeds.
    EXPECT_EQ(g->mesh, nullptr);
    EXPECT_EQ(zu_geom_getnbmesh(g), 0);
    EXPECT_EQ(zu_geom_updatescn3d(g, scene), 1);
    EXPECT_EQ(zu_geom_load("no such file"), nullptr);
}

// Damaged chunks give null with every chunk closed and nothing kept.
TEST_F(GeomTest, DamagedChunksFailCleanly)
{
    bytes good = geomchunk(onetriangle());
    bytes longer = good;
    // Byte 4 is the low byte of the size behind the four-letter tag, so GEOM now claims 4 bytes
    // more than there are.
    longer[4] += 4;
    bytes list = cat({ints({2, 0}), floats({255})});
    // A count has to be held against the bytes left before anything is sized from it: 0x7ffffff0
    // vertices of 52 stored bytes come to -832 in 32 bits. The cut vertex has 40 of its 52 bytes.
    // The empty MESH has VERS behind it, so a read past its end would meet data, not the end of
    // the file.
    struct {
        std::string what;
        bytes file;
    } cases[] = {
        {"GEOM beyond the file", longer},
        {"PACK missing", chunk("GEOM", cat({value("VERS", 6481), chunk("MESH", ints({0}))}))},
        {"MESH empty", chunk("GEOM", cat({value("PACK", 0), chunk("MESH", {}), value("VERS", 6481)}))},
        {"huge mesh count", geomchunk(ints({0x7fffffff, 0, 1, 1, 0}))},
        {"negative mesh count", geomchunk(ints({-1}))},
        {"huge face-list count", geomchunk(cat({ints({1, 0, 1, 1, 0x10000000}), list}))},
        {"negative face-list count", geomchunk(ints({1, 0, 1, 1, -2}))},
        {"huge vertex count", geomchunk(cat({ints({1, 0, 1, 1, 1}), list, ints({0x7ffffff0})}))},
        {"negative vertex count", geomchunk(cat({ints({1, 0, 1, 1, 1}), list, ints({0, -3})}))},
        {"vertex cut inside", geomchunk(cat({ints({1, 0, 1, 1, 1}), list, ints({1}), bytes(40, 0)}))},
        {"ids missing", geomchunk(cat({ints({1, 0, 1, 1, 1}), list, ints({0, 0, 0})}))},
        {"second mesh missing", geomchunk(cat({ints({2}), tail(onetriangle(), 4)}))},
    };
    // A good load first, so that what the file layer keeps is counted.
    zu_geom_free(loadbytes(good));
    int used = zu_lowmem_getnbusedblock();
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadbytes(c.file), nullptr);
        // A failed load has to close the chunks it opened, or the number of open chunks would grow
        // from case to case.
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
        EXPECT_EQ(zu_lowmem_getnbusedblock(), used);
    }
    // Every shorter cut of a good file.
    for (size_t n = 0; n < good.size(); n++) {
        EXPECT_EQ(loadbytes(bytes(good.begin(), good.begin() + (std::ptrdiff_t)n)), nullptr) << n;
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
    }
    EXPECT_EQ(zu_lowmem_getnbusedblock(), used);
}

// Binding ------------------------------------------------------------------------

TEST_F(GeomTest, BindingStopsAtTheFirstMissingObjectOrMaterial)
{
    materials(2);
    for (int i = 0; i < 2; i++)
        newobject(0, 0, 0);
    auto meshes = [](std::initializer_list<std::pair<int, int>> objectsandmaterials) {
        bytes b = ints({(int)objectsandmaterials.size()});
        // A mesh here is an object index, two zero counts and one list without vertices: mode 2,
        // the material, alpha, three vertex counts and three ids.
        for (auto [object, material] : objectsandmaterials)
            b = cat({b, ints({object, 0, 0, 1, 2, material}), floats({255}), ints({0, 0, 0, 0, 0, 0})});
        return geomchunk(b);
    };
    const struct {
        const char *what;
        bytes file;
        int result, bound;
    } cases[] = {
        {"all there", meshes({{0, 0}, {1, 1}, {1, 0}}), 1, 3},
        {"object past the scene's", meshes({{0, 1}, {5, 0}, {1, 0}}), 0, 1},
        {"negative object", meshes({{-1, 0}, {1, 0}}), 0, 0},
        {"material past the scene's", meshes({{1, 0}, {0, 2}, {1, 0}}), 0, 2},
    };
    // bound is how many leading meshes have their object afterwards. Object 5 in mesh 1 is
    // missing, so that mesh stays unbound: 1. Material 2 in mesh 1 is missed after the mesh got
    // its object: 2. Mesh 2 is valid in both cases and still stays unbound.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zu_tgeom *g = keep(loadbytes(c.file));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(zu_geom_updatescn3d(g, scene), c.result);
        // The scene is recorded on failure too, so the return value tells whether binding worked,
        // not this pointer.
        EXPECT_EQ(zu_geom_getscn3d(g), scene);
        for (int i = 0; i < zu_geom_getnbmesh(g); i++) {
            zu_tgeommesh *m = zu_geom_getindexedmesh(g, i);
            EXPECT_EQ(zu_geom_meshgetobj3d(m) != nullptr, i < c.bound) << i;
        }
    }
    EXPECT_EQ(zu_geom_updatescn3d(nullptr, scene), 0);
    EXPECT_EQ(zu_geom_updatescn3d(keep(loadbytes(meshes({}))), nullptr), 0);
}

// Vertices name faces, corners and points by index: the pointer accessors
// answer only inside the object's arrays.
TEST_F(GeomTest, PointerAccessorsStayInsideTheObject)
{
    zu_tobj3d *o = marked(square);
    addface(o, {0, 1, 2});
    addface(o, {0, 2, 3});
    zu_tgeommesh mesh = {};
    mesh.obj3d = o;
    const struct {
        const char *what;
        int face, corner, point;
        bool face_ok, corner_ok, point_ok;
    } cases[] = {
        {"valid", 1, 2, 3, true, true, true},
        {"negative face", -1, 0, 0, false, false, true},
        {"face past the faces", 2, 0, 0, false, false, true},
        {"corner past the face", 0, 3, 0, true, false, true},
        {"negative corner", 1, -1, 0, true, false, true},
        {"point past the points", 0, 0, 4, true, true, false},
        {"negative point", 0, 0, -7, true, true, false},
    };
    // A corner is held against its own face, not against the whole corner array: corner 3 of face
    // 0 is place 3, which exists but is face 1's first. The position goes by the point index alone
    // and answers even when the face is wrong.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zu_tgeomvertex v = {};
        v.faceindex = c.face, v.pointfaceindex = c.corner, v.pointindex = c.point;
        EXPECT_EQ(zu_geom_vertexgetpospointer(&mesh, &v), c.point_ok ? &o->point[3 * c.point] : nullptr);
        EXPECT_EQ(zu_geom_vertexgetfacecolorpointer(&mesh, &v), c.face_ok ? o->face[c.face].color[0] : nullptr);
        tobj3dpointface *pf = c.corner_ok ? &o->pointface[o->face[c.face].firstpoint + c.corner] : nullptr;
        // The pointer leads to the dynamic colours, not to the baked ones the builder reads.
        EXPECT_EQ(zu_geom_vertexgetcolorpointer(&mesh, &v), pf != nullptr ? pf->dynamiccolor : nullptr);
        EXPECT_EQ(zu_geom_vertexgetcoordmappointer(&mesh, &v), pf != nullptr ? pf->u : nullptr);
        EXPECT_EQ(zu_geom_vertexgetpospointer(nullptr, &v), nullptr);
        EXPECT_EQ(zu_geom_vertexgetcolorpointer(&mesh, nullptr), nullptr);
    }
    // A mesh holding such a vertex is refused for upload.
    materials(1);
    zu_tgeom *g = keep(zu_geom_new(scene, 1));
    zu_tgeommesh *m = zu_geom_getindexedmesh(g, 0);
    EXPECT_EQ(zu_geom_meshisvalid(m), 1);
    // Vertex 4 is the middle one of the second triangle, and 9 is past the object's 4 points. One
    // such vertex is enough to refuse the mesh.
    zu_geom_facelistgetindexedtriangle(zu_geom_meshgetindexedfacelist(m, 0), 4)->pointindex = 9;
    EXPECT_EQ(zu_geom_meshisvalid(m), 0);
}

TEST_F(GeomTest, NullRecordsAnswerNothing)
{
    // The values start at 1 so that the zeros checked below are seen to be written.
    float x = 1, y = 1, z = 1;
    zu_geom_vertexgetpos(nullptr, &x, &y, &z);
    zu_geom_vertexgetcolor(nullptr, &x, &y, &z);
    EXPECT_EQ(std::make_tuple(x, y, z), std::make_tuple(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(zu_geom_getnbmesh(nullptr), 0);
    EXPECT_EQ(zu_geom_getindexedmesh(nullptr, 0), nullptr);
    EXPECT_EQ(zu_geom_meshgetnbfacelist(nullptr), 0);
    EXPECT_EQ(zu_geom_facelistgetalpha(nullptr), 0.0f);
    EXPECT_EQ(zu_geom_facelistgetnbstrip(nullptr), 0);
    EXPECT_EQ(zu_geom_facelistgetstripprimitivecount(nullptr, 0), 0);
    EXPECT_EQ(zu_geom_getnextfacelist(nullptr), nullptr);
    zu_geom_facelistsetfanid(nullptr, 3);
    zu_geom_facelistshader(nullptr);
    zu_geom_free(nullptr);
    zu_geom_freevertex(nullptr);
    zu_geom_meshfreevertex(nullptr);
    zu_geom_setparentclass(nullptr, nullptr, nullptr);
    EXPECT_EQ(zu_geom_getparentclass(nullptr), nullptr);
}

} // namespace

namespace {

// Scripts: the vertex getters write into float variables; a null batch,
// mesh, face list, vertex or scene is reported with this module's file and
// gives 0.
class GeomScriptTest : public ZuScriptCallTest {
  protected:
    void run(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_testrun("geometry", operation, args, zu_wextools_ginstall);
    }
};

TEST_F(GeomScriptTest, OutArgumentsAndNullHandles)
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_array_insertp32(scene->nbmaterial, scene->material, 0);
    zu_scn3d_insertobj3d(scene, "object", 0, 0, 0);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, 0);
    for (const auto &p : square)
        zu_obj3d_insertpoint(o, p[0], p[1], p[2]);
    addface(o, {0, 1, 2});
    // Level 96 and three unequal colour values make a default or a swapped channel show in the
    // getters' answers.
    zu_obj3d_setfacecolor(o, 0, 0, 96, 10, 20, 30);
    zu_obj3d_setstaticgeom(o);
    zu_tgeom *g = zu_geom_new(scene, 1);
    zu_tgeomfacelist *l = zu_geom_meshgetindexedfacelist(zu_geom_getindexedmesh(g, 0), 0);
    run("zu_geom_vertexgetpos", {zu_testpointer(zu_geom_facelistgetindexedtriangle(l, 2)), zu_testregister('f', 4),
                                 zu_testregister('f', 5), zu_testregister('f', 6)});
    EXPECT_EQ(std::vector<float>({freg(4), freg(5), freg(6)}), std::vector<float>({10, 10, 0}));
    // The face's mode does not mix in corner colours, so 10, 20, 30 come back unscaled.
    run("zu_geom_vertexgetcolor", {zu_testpointer(zu_geom_facelistgetindexedtriangle(l, 0)), zu_testregister('f', 4),
                                   zu_testregister('f', 5), zu_testregister('f', 6)});
    EXPECT_EQ(std::vector<float>({freg(4), freg(5), freg(6)}), std::vector<float>({10, 20, 30}));
    run("zu_geom_facelistgetalpha", {zu_testpointer(l)});
    EXPECT_EQ(zu_wex_getvariablefresult(), 96.0f);
    run("zu_geom_getindexedmesh", {zu_testpointer(g), zu_testint(0)});
    EXPECT_EQ(zu_wex_getvariablearesult(), (void *)zu_geom_getindexedmesh(g, 0));
    run("zu_geom_meshgetnbtriangle", {zu_testpointer(zu_geom_getindexedmesh(g, 0))});
    EXPECT_EQ(zu_wex_getvariabledresult(), 1);

    for (const char *operation : {"zu_geom_new", "zu_geom_save", "zu_geom_updatescn3d", "zu_geom_meshgetnbface",
                                  "zu_geom_facelistgetalpha", "zu_geom_facelistsetstripid", "zu_geom_vertexgetpos",
                                  "zu_geom_vertexgetpospointer", "zu_geom_getnextfacelist"}) {
        zu_winbox_printconsol("-");
        run(operation, {zu_testpointer(nullptr), zu_testint(3)});
        // The last call before the loop left 1 in this result, so the 0 of the first round comes
        // from the refused call.
        EXPECT_EQ(zu_wex_getvariabledresult(), 0) << operation;
        auto lines = zu_test_consollines(6);
        // The dash stands six lines back, so the report is exactly five lines long.
        EXPECT_EQ(lines[0], "-") << operation;
        EXPECT_EQ(lines[1], "Wex execution error detected:") << operation;
        EXPECT_EQ(lines[4], "  Error C file:\"sources/zu_geom\"") << operation;
    }
    zu_geom_free(g);
    zu_scn3d_free(scene);
}

} // namespace
