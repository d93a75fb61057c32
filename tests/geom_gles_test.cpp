// Hardware geometry on Mesa's GL ES 1.1 (headless): static objects drawn
// from vertex buffers under their own matrix and dynamic objects from their
// transformed points give the picture the back end's face path gives for
// the same faces; strips are joined by repeated vertices; unloads keep
// nothing; meshes naming what their object lacks stay on the face path.
#include "zu_testchunk.h"
#include "zu_testgles.h"
#include "zu_testmesh.h"
#include "zu_testobj3d.h"

#include "zu_geom.h"
#include "zu_lowmem.h"
#include "zu_material3d.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_xarray.h"

#include <cmath>

using zu_testobj3d::addface;

namespace {

constexpr int W = 320, H = 480;

class GeomGlesTest : public ZuGlesTest {
  protected:
    zu_tscn3d *scene = nullptr;
    void SetUp() override
    {
        ZuGlesTest::SetUp();
        scene = zu_scn3d_new();
        zu_array_insertp32(scene->nbmaterial, scene->material, 0);
    }
    void TearDown() override
    {
        zu_geom_free(zu_scn3d_getgeom(scene));
        zu_scn3d_setgeom(scene, nullptr);
        zu_scn3d_free(scene);
        ZuGlesTest::TearDown();
    }
    zu_tobj3d *object(int i) { return zu_scn3d_getindexedobj3d(scene, i); }
    // A sphere of flat and Gouraud bands at depth z, turned about y, its
    // faces seen from outside counter-clockwise on screen.
    zu_tobj3d *sphere(float x, float z, int angle)
    {
        zu_scn3d_insertobj3d(scene, "sphere", x, 0, z);
        zu_tobj3d *o = object(zu_scn3d_getnbobj3d(scene) - 1);
        const int rings = 6, sectors = 10;
        for (int r = 0; r <= rings; r++)
            for (int s = 0; s < sectors; s++) {
                double t = M_PI * r / rings, p = 2 * M_PI * s / sectors;
                zu_obj3d_insertpoint(o, (float)(60 * std::sin(t) * std::cos(p)), (float)(-60 * std::cos(t)),
                                     (float)(60 * std::sin(t) * std::sin(p)));
            }
        for (int r = 0; r < rings; r++)
            for (int s = 0; s < sectors; s++) {
                int a = r * sectors + s, b = r * sectors + (s + 1) % sectors;
                addface(o, {a, a + sectors, b + sectors, b});
                int f = o->nbface - 1;
                int mode = r % 2 == 0 ? ZU_RENDER_FLAT : ZU_RENDER_GOUR;
                zu_obj3d_setfacerender(o, f, 0, mode);
                zu_obj3d_setfacecolor(o, f, 0, 255, 40 + 20 * s, 200 - 25 * r, 90 + 10 * (s % 3));
                for (int k = 0; k < 4; k++)
                    zu_obj3d_setpointfacecolor(o, f, k, 255, 255 - 30 * k, 128 + 40 * (k % 2), 200);
            }
        // Dynamic colours start as the baked ones, as the scene's install
        // leaves them.
        for (int i = 0; i < o->nbpointface; i++)
            memcpy(o->pointface[i].dynamiccolor, o->pointface[i].color, 4);
        zu_obj3d_makepointer(o, scene);
        place(o, x, z, angle);
        return o;
    }
    // The object's camera matrix (a turn about y) and pivot, and its
    // camera points, as the per-frame pipeline leaves them.
    void place(zu_tobj3d *o, float x, float z, int angle)
    {
        double a = 2 * M_PI * angle / 8192;
        float c = (float)std::cos(a), s = (float)std::sin(a);
        float m[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
        memcpy(o->matrix.cell, m, sizeof m);
        o->posdst[0] = x, o->posdst[1] = 0, o->posdst[2] = z;
        for (int i = 0; i < o->nbpoint; i++) {
            const float *p = &o->point[3 * i];
            float *d = &o->camerapoints[3 * i];
            for (int r = 0; r < 3; r++)
                d[r] = m[3 * r] * p[0] + m[3 * r + 1] * p[1] + m[3 * r + 2] * p[2] + o->posdst[r];
        }
        o->flags |= ZU_OBJ3D_DISPLAY | ZU_OBJ3D_INVIEW;
    }
    void frame()
    {
        zu_eng3d_setbackgroundcolor(0, 0, 0);
        zu_driver_render3dclearscreen();
        zu_driver_render3dstart();
    }
    // The object's faces through the back end's face path, camera points
    // and colours as the emitters hand them.
    void facepath(zu_tobj3d *o)
    {
        for (int f = 0; f < o->nbface; f++) {
            const tobj3dface &face = o->face[f];
            int mode = face.rendermode[0];
            bool gouraud = mode >= ZU_RENDER_GOUR && mode <= ZU_RENDER_GOURMUL;
            zu_driver_render3dshader(scene->material.get(), face.color[0][0], mode, 0);
            zu_driver_render3dbegin(face.nbpoint);
            for (int k = 0; k < face.nbpoint; k++) {
                const tobj3dpointface &pf = o->pointface[face.firstpoint + k];
                const float *p = &o->camerapoints[3 * pf.point];
                float rgb[3];
                for (int i = 0; i < 3; i++)
                    rgb[i] = gouraud ? face.color[0][1 + i] * pf.dynamiccolor[1 + i] / 256.0f : face.color[0][1 + i];
                zu_driver_render3dvertex(p[0], p[1], p[2], rgb[0], rgb[1], rgb[2], pf.u[0], pf.v[0]);
            }
            zu_driver_render3dend();
        }
    }
    std::vector<uint16_t> read()
    {
        zu_driver_render3dstop();
        return zu_test_readrgb565();
    }
};

// Pixels drawn in one picture and not the other, and pixels drawn in both
// whose colours differ by more than one RGB565 step.
struct tcompare {
    int covered = 0, coverage = 0, colour = 0;
};

tcompare compare(const std::vector<uint16_t> &a, const std::vector<uint16_t> &b)
{
    tcompare c;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        bool x = a[i] != 0, y = b[i] != 0;
        c.covered += x;
        if (x != y)
            c.coverage++;
        else if (x && !zu_test_near565(a[i], b[i]))
            c.colour++;
    }
    return c;
}

void expectsame(const std::vector<uint16_t> &face, const std::vector<uint16_t> &geom)
{
    tcompare c = compare(face, geom);
    EXPECT_GT(c.covered, 3000);
    // Edges of 60 quads may round the other way; nothing inside may differ.
    EXPECT_LT(c.coverage, c.covered / 50) << c.covered;
    EXPECT_EQ(c.colour, 0);
}

TEST_F(GeomGlesTest, StaticAndDynamicDrawTheFacePathsPicture)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(startgles(mode, ZU_ENG3D_HARDWARE | ZU_ENG3D_HARDWARESTATICGEOM | ZU_ENG3D_HARDWAREDYNAMICGEOM));
        zu_tobj3d *o = sphere(-40, 300, 700);
        zu_obj3d_setstaticgeom(o);
        o = sphere(70, 420, 1900);
        zu_obj3d_setdynamicgeom(o);

        frame();
        facepath(object(0));
        facepath(object(1));
        std::vector<uint16_t> faces = read();

        zu_tgeom *fixed = zu_driver_render3dloadstaticgeom(scene);
        ASSERT_NE(fixed, nullptr);
        EXPECT_EQ(zu_scn3d_getgeom(scene), nullptr);
        zu_tgeom *moving = zu_driver_render3dloaddynamicgeom(scene);
        ASSERT_NE(moving, nullptr);
        EXPECT_NE(moving, fixed);
        EXPECT_TRUE(zu_obj3d_isstaticgeom(object(0)));
        EXPECT_TRUE(zu_obj3d_isdynamicgeom(object(1)));
        // The static batches keep no source vertices.
        zu_tgeomfacelist *l = zu_geom_meshgetindexedfacelist(zu_geom_getindexedmesh(fixed, 0), 0);
        EXPECT_EQ(zu_geom_facelistgetnbfan(l), 0);
        EXPECT_NE(zu_geom_facelistgetfanpointer(l), nullptr);

        frame();
        zu_driver_render3ddrawstaticgeom(fixed);
        zu_driver_render3ddrawdynamicgeom(moving);
        expectsame(faces, read());

        // The dynamic object follows its transformed points.
        place(object(1), 20, 380, 2600);
        frame();
        facepath(object(0));
        facepath(object(1));
        faces = read();
        frame();
        zu_driver_render3ddrawstaticgeom(fixed);
        zu_driver_render3ddrawdynamicgeom(moving);
        expectsame(faces, read());

        zu_driver_render3dunloadstaticgeom(fixed);
        zu_driver_render3dunloaddynamicgeom(moving);
        zu_scn3d_free(scene);
        scene = zu_scn3d_new();
        zu_array_insertp32(scene->nbmaterial, scene->material, 0);
        zu_eng3d_uninstall();
    }
}

// Through the scene's install and display: static geometry, dynamic
// geometry and the face path draw the same picture, and a static object lit
// in a frame is drawn through the face path in that frame.
TEST_F(GeomGlesTest, SceneDisplayedThroughGeometryEqualsTheFacePath)
{
    const struct {
        const char *what;
        int pipeline, scene;
        bool lit;
    } cases[] = {
        {"faces", 0, 0, false},
        {"static", ZU_ENG3D_HARDWARESTATICGEOM, 0, false},
        {"dynamic", ZU_ENG3D_HARDWAREDYNAMICGEOM, ZU_SCN3D_NOSTATICGEOM, false},
        {"static, one object lit", ZU_ENG3D_HARDWARESTATICGEOM, 0, true},
    };
    std::vector<uint16_t> faces;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startgles(0, ZU_ENG3D_HARDWARE | c.pipeline));
        zu_scn3d_free(scene);
        scene = zu_scn3d_new();
        zu_array_insertp32(scene->nbmaterial, scene->material, 0);
        // The camera at the origin with no turn looks down -z.
        sphere(-40, -300, 700);
        sphere(70, -420, 1900);
        for (int i = 0; i < 2; i++)
            zu_testmesh_sphere(object(i));
        zu_scn3d_setflag(scene, c.scene);
        zu_scn3d_setcamera(scene, 0, 0, 0, 0, 0, 0);
        zu_scn3d_install(scene);
        if (c.pipeline & ZU_ENG3D_HARDWARESTATICGEOM) {
            EXPECT_NE(zu_scn3d_getstaticgeomhandle(scene), nullptr);
        }
        if (c.pipeline & ZU_ENG3D_HARDWAREDYNAMICGEOM) {
            EXPECT_NE(zu_scn3d_getdynamicgeomhandle(scene), nullptr);
        }
        // Lights of the frame write the dynamic colours (unchanged here).
        if (c.lit) object(0)->flags |= ZU_OBJ3D_DYNAMICLIGHTSET;
        zu_eng3d_setbackgroundcolor(0, 0, 0);
        zu_driver_render3dclearscreen();
        zu_eng3d_begin3d();
        zu_scn3d_display(scene);
        zu_eng3d_end3d();
        std::vector<uint16_t> p = zu_test_readrgb565();
        if (faces.empty())
            faces = p;
        else
            expectsame(faces, p);
        zu_scn3d_uninstall(scene);
        zu_eng3d_uninstall();
    }
}

// Which static objects the draw takes: displayed, not hidden, not lit this
// frame (those go through the face path).
TEST_F(GeomGlesTest, StaticDrawSkipsHiddenLitAndUndisplayedObjects)
{
    ASSERT_TRUE(startgles());
    zu_tobj3d *o = sphere(0, 300, 0);
    zu_obj3d_setstaticgeom(o);
    zu_tgeom *g = zu_driver_render3dloadstaticgeom(scene);
    ASSERT_NE(g, nullptr);
    o = object(0);
    const struct {
        const char *what;
        uint32_t set, clear;
        bool drawn;
    } cases[] = {
        {"displayed", 0, 0, true},
        {"hidden", ZU_OBJ3D_HIDE, 0, false},
        {"lit this frame", ZU_OBJ3D_DYNAMICLIGHTSET, 0, false},
        {"not displayed", 0, ZU_OBJ3D_DISPLAY, false},
        {"no longer static", 0, ZU_OBJ3D_STATICGEOM, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t flags = o->flags;
        o->flags = (flags | c.set) & ~c.clear;
        frame();
        zu_driver_render3ddrawstaticgeom(g);
        std::vector<uint16_t> p = read();
        o->flags = flags;
        EXPECT_EQ(p[(size_t)(H / 2) * W + W / 2] != 0, c.drawn);
    }
    zu_driver_render3dunloadstaticgeom(g);
}

// All strips of a list are drawn as one, joined by repeated vertices that
// keep each strip's first triangle on an even place.
TEST_F(GeomGlesTest, StripsJoinIntoOne)
{
    ASSERT_TRUE(startgles());
    zu_scn3d_insertobj3d(scene, "strips", 0, 0, 300);
    zu_tobj3d *o = object(0);
    for (int i = 0; i < 8; i++)
        zu_obj3d_insertpoint(o, (float)i, 0, 0);
    addface(o, {0, 1, 2, 3, 4, 5, 6, 7});
    zu_obj3d_makepointer(o, scene);
    using namespace zu_testchunk;
    auto vertex = [](int flag, int point) {
        bytes b;
        for (int v : {flag, 0, point, point, 0})
            put32(b, v);
        for (float f : {(float)point, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}) {
            int32_t v;
            memcpy(&v, &f, 4);
            put32(b, v);
        }
        return b;
    };
    const struct {
        std::vector<int> runs;
        std::vector<int> drawn;
    } cases[] = {
        {{4, 3}, {0, 1, 2, 3, 3, 4, 4, 5, 6}},
        {{3, 3}, {0, 1, 2, 2, 3, 3, 3, 4, 5}},
        {{5}, {0, 1, 2, 3, 4}},
        {{3, 4}, {0, 1, 2, 2, 3, 3, 3, 4, 5, 6}},
    };
    for (bool dynamic : {false, true})
        for (const auto &c : cases) {
            bytes strip;
            int n = 0;
            for (int run : c.runs)
                for (int k = 0; k < run; k++, n++)
                    strip = cat({strip, vertex(k == 0 ? 0 : 1, n)});
            // One mesh of one list: mode 2, material 0, alpha 255, no
            // triangles or fans, the strips, three ids.
            bytes mesh;
            for (int v : {1, 0, 1, 6, 1, 2, 0})
                put32(mesh, v);
            float alpha = 255;
            int32_t word;
            memcpy(&word, &alpha, 4);
            put32(mesh, word);
            for (int v : {0, 0, n})
                put32(mesh, v);
            mesh = cat({mesh, strip});
            for (int v : {0, 0, 0})
                put32(mesh, v);
            bytes file = chunk("GEOM", cat({value("PACK", 0), chunk("MESH", mesh)}));
            zu_tgeom *g = readback(file, [](int h, int size) { return zu_geom_loadchunck(h, size, 0); });
            ASSERT_NE(g, nullptr);
            zu_scn3d_setgeom(scene, g);
            o = object(0);
            o->flags &= ~(ZU_OBJ3D_STATICGEOM | ZU_OBJ3D_DYNAMICGEOM);
            o->flags |= dynamic ? ZU_OBJ3D_DYNAMICGEOM : ZU_OBJ3D_STATICGEOM;
            zu_tgeom *loaded =
                dynamic ? zu_driver_render3dloaddynamicgeom(scene) : zu_driver_render3dloadstaticgeom(scene);
            ASSERT_EQ(loaded, g);
            auto *b = static_cast<tdrivergeombuffer *>(
                zu_geom_facelistgetstrippointer(zu_geom_meshgetindexedfacelist(zu_geom_getindexedmesh(g, 0), 0)));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->count, (int)c.drawn.size());
            if (dynamic) {
                std::vector<int> got;
                for (int i = 0; i < b->count; i++)
                    got.push_back((int)b->vertex[i].x);
                EXPECT_EQ(got, c.drawn);
                EXPECT_EQ(b->position[4], &o->camerapoints[3 * c.drawn[4]]);
                zu_driver_render3dunloaddynamicgeom(g);
            } else {
                EXPECT_NE(b->buffer, 0u);
                EXPECT_EQ(b->vertex, nullptr);
                zu_driver_render3dunloadstaticgeom(g);
            }
        }
}

// A mesh naming a point its object lacks is not uploaded; its object loses
// its mark and keeps the face path. Loads and unloads keep nothing.
TEST_F(GeomGlesTest, BadMeshesStayOnTheFacePathAndUnloadsKeepNothing)
{
    ASSERT_TRUE(startgles());
    sphere(0, 300, 0);
    sphere(0, 500, 0);
    zu_obj3d_setstaticgeom(object(0));
    zu_obj3d_setstaticgeom(object(1));
    // The first round leaves what the device keeps after its first
    // frames; the second must leave nothing more.
    int used = 0;
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        used = zu_lowmem_getnbusedblock();
        zu_obj3d_unsetdynamicgeom(object(0));
        zu_obj3d_setstaticgeom(object(0));
        zu_obj3d_setstaticgeom(object(1));
        zu_tgeom *g = zu_geom_new(scene, ZU_GEOM_FANANDSTRIP);
        zu_tgeomfacelist *l = zu_geom_meshgetindexedfacelist(zu_geom_getindexedmesh(g, 1), 0);
        zu_tgeomvertex *v = zu_geom_facelistgetindexedstrip(l, 1);
        if (v == nullptr) v = zu_geom_facelistgetindexedtriangle(l, 1);
        ASSERT_NE(v, nullptr);
        v->pointindex = 100000;
        zu_scn3d_setgeom(scene, g);
        zu_tgeom *fixed = zu_driver_render3dloadstaticgeom(scene);
        ASSERT_EQ(fixed, g);
        EXPECT_TRUE(zu_obj3d_isstaticgeom(object(0)));
        EXPECT_FALSE(zu_obj3d_isstaticgeom(object(1)));
        EXPECT_NE(zu_geom_meshgetindexedfacelist(zu_geom_getindexedmesh(g, 0), 0)->strippointer, nullptr);
        for (int k = 0; k < zu_geom_meshgetnbfacelist(zu_geom_getindexedmesh(g, 1)); k++) {
            zu_tgeomfacelist *f = zu_geom_meshgetindexedfacelist(zu_geom_getindexedmesh(g, 1), k);
            EXPECT_EQ(f->trianglepointer, nullptr);
            EXPECT_EQ(f->strippointer, nullptr);
        }
        frame();
        zu_driver_render3ddrawstaticgeom(fixed);
        read();
        zu_driver_render3dunloadstaticgeom(fixed);
        zu_obj3d_unsetstaticgeom(object(0));
        zu_obj3d_setdynamicgeom(object(0));
        zu_tgeom *moving = zu_driver_render3dloaddynamicgeom(scene);
        ASSERT_NE(moving, nullptr);
        frame();
        zu_driver_render3ddrawdynamicgeom(moving);
        read();
        zu_driver_render3dunloaddynamicgeom(moving);
    }
    EXPECT_EQ(zu_lowmem_getnbusedblock(), used);
}

} // namespace
