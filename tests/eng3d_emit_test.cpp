// Face emission through a recording back end: clipping against the depth
// slab and the window (screen areas checked against an independent
// intersection in double), keys, culling, the camera-space conversion,
// pool shortage, and texture-coordinate animation.
#include "zu_testrecorder.h"

#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"

#include <cmath>
#include <random>

namespace {

// One corner as a test writes it. Mesh derives the projected point from x, y and z, and stores u
// and v as the corner's texture coordinates for channel 0.
struct Corner {
    float x, y, z; // camera space
    float u, v;
};

// One object of one face built from camera-space corners, its projected
// points made with the pipeline's projection.
struct Mesh {
    // Flat x, y, z triples, three floats per corner. The object gets its own copies through low(),
    // so changing these vectors after construction does not reach it.
    std::vector<float> cam, proj, pts;
    std::vector<tobj3dpointface> corners;
    // The face stays inside the Mesh and is passed by pointer, so a test can change its material,
    // colours or mode between renders.
    tobj3dface face{};
    // Object and scene keep 32-bit address words, so they and all they
    // point at live in engine memory.
    zu_tobj3d &obj = *static_cast<zu_tobj3d *>(zu_mem_clearalloc((int)sizeof(zu_tobj3d)));
    zu_tscn3d &scene = *static_cast<zu_tscn3d *>(zu_mem_clearalloc((int)sizeof(zu_tscn3d)));
    zu_tmaterial3d *materials = static_cast<zu_tmaterial3d *>(zu_mem_clearalloc(2 * (int)sizeof(zu_tmaterial3d)));

    // Copies the vector's bytes into engine memory and returns the result as a 32-bit pointer. The
    // Mesh owns that block until its destructor releases it.
    template <typename T> static zu_p32<T> low(const std::vector<T> &v)
    {
        zu_p32<T> p{};
        zu_p32set(p, static_cast<T *>(zu_mem_copyalloc(v.data(), (int)(v.size() * sizeof(T)))));
        return p;
    }

    // The destructor frees what the members refer to, so a copied Mesh would free the same blocks
    // twice.
    Mesh(const Mesh &) = delete;
    // The list of addresses is complete before the first release, so no pointer is read out of obj
    // after obj has been freed.
    ~Mesh()
    {
        for (void *p : {(void *)obj.point.get(), (void *)obj.camerapoints.get(), (void *)obj.projectedpoints.get(),
                        (void *)obj.pointface.get(), (void *)materials, (void *)&obj, (void *)&scene})
            zu_mem_dealloc(p);
    }

    // Builds the object as if the transform and projection had already run. It reads the centre
    // and field of view from ptr_teng3d, so install has to come before a Mesh is made. Depth
    // divides x and y, so no corner may have z equal to 0. The default faceflags of 1 makes the
    // face two-sided.
    Mesh(const std::vector<Corner> &cs, int objflags, int faceflags = 1, int key = 10)
    {
        const teng3d &e = ptr_teng3d;
        for (size_t i = 0; i < cs.size(); i++) {
            const Corner &c = cs[i];
            cam.insert(cam.end(), {c.x, c.y, c.z});
            proj.insert(proj.end(),
                        {e.centrex + c.x / (c.z * e.genericfov), e.centrey + c.y / (c.z * e.genericfov), c.z});
            // The untransformed points stay zero, since the camera and projected points are
            // supplied directly.
            pts.insert(pts.end(), {0, 0, 0});
            tobj3dpointface pf{};
            pf.point = (int)i;
            // The four values differ, so taking the wrong colour component changes the result.
            // Index 1 is the one the fast geometry test reads back as red.
            pf.dynamiccolor[0] = 255, pf.dynamiccolor[1] = 100, pf.dynamiccolor[2] = 150, pf.dynamiccolor[3] = 200;
            pf.u[0] = c.u, pf.v[0] = c.v;
            corners.push_back(pf);
        }
        face.flags = faceflags | 2;
        face.nbpoint = (uint16_t)cs.size();
        face.nbchannel = 1;
        face.rendermode[0] = ZU_RENDER_FLATTRANS;
        face.color[0][0] = 128;
        face.key = key;
        // Both materials start zeroed, so neither is animated unless a test sets it up. Valid
        // material indexes are 0 and 1.
        scene.nbmaterial = 2;
        zu_p32set(scene.material, materials);
        obj.flags = objflags;
        zu_p32set(obj.scene, &scene);
        obj.nbpoint = (int)cs.size();
        obj.point = low(pts);
        obj.camerapoints = low(cam);
        obj.projectedpoints = low(proj);
        obj.nbpointface = (int)corners.size();
        obj.pointface = low(corners);
    }
};

// Shoelace formula: the cross products of successive corners, halved. The modulo closes the
// outline and fabs makes the winding irrelevant. A unit square sums to 0 + 1 + 1 + 0 = 2, giving
// an area of 1; an empty outline gives 0.
double area(const std::vector<std::pair<double, double>> &p)
{
    double a = 0;
    for (size_t i = 0; i < p.size(); i++) {
        auto [x0, y0] = p[i];
        auto [x1, y1] = p[(i + 1) % p.size()];
        a += x0 * y1 - x1 * y0;
    }
    return std::fabs(a) / 2;
}

// The triangle cut by the rectangle, in double (one half-plane at a time).
double intersection(std::vector<std::pair<double, double>> poly, double x0, double x1, double y0, double y1)
{
    // Cuts poly by one half-plane: inside corners are kept, and a crossing point is added on each
    // edge whose ends lie on different sides. Cutting (-1,0), (1,0), (1,2) at x >= 0 leaves (0,0),
    // (1,0), (1,2), (0,1). The result replaces poly, so the next cut works on what is left.
    auto cut = [&](auto inside, auto at) {
        std::vector<std::pair<double, double>> out;
        for (size_t i = 0; i < poly.size(); i++) {
            auto a = poly[i], b = poly[(i + 1) % poly.size()];
            if (inside(a)) out.push_back(a);
            if (inside(a) != inside(b)) out.push_back(at(a, b));
        }
        poly = out;
    };
    // The inner lambda outlives this call, so X is captured by value. The division cannot be by
    // zero, because cut asks for a crossing only when one end is inside and the other is not, so
    // their x values differ.
    auto onx = [](double X) {
        return [X](auto a, auto b) {
            double t = (X - a.first) / (b.first - a.first);
            return std::make_pair(X, a.second + (b.second - a.second) * t);
        };
    };
    auto ony = [](double Y) {
        return [Y](auto a, auto b) {
            double t = (Y - a.second) / (b.second - a.second);
            return std::make_pair(a.first + (b.first - a.first) * t, Y);
        };
    };
    cut([&](auto p) { return p.first >= x0; }, onx(x0));
    cut([&](auto p) { return p.first <= x1; }, onx(x1));
    cut([&](auto p) { return p.second >= y0; }, ony(y0));
    cut([&](auto p) { return p.second <= y1; }, ony(y1));
    // A triangle wholly outside the window leaves no corners and counts as zero area.
    return poly.size() < 3 ? 0 : area(poly);
}

// Adds nothing to the recorder fixture but a suite name for the tests below.
class Eng3dEmitTest : public ZuRecorderTest {};

// Each random triangle is rendered in a frame of its own, with and without depth clipping. The
// area of the recorded polygons is compared with the one intersection() computes from the same
// projected points.
TEST_F(Eng3dEmitTest, ClippedAreaEqualsTheTriangleWindowIntersection)
{
    install(0, 1000, 400);
    std::mt19937 rng(7);
    // Depths stay between 2 and 60 because intersection() knows only the window; a triangle also
    // cut by a depth plane would not match it.
    std::uniform_real_distribution<float> sx(-150, 470), sy(-200, 680), sz(2, 60);
    const teng3d &e = ptr_teng3d;
    int clipped = 0;
    for (int objflags : {0, ZU_OBJ3D_CLIPZ})
        for (int i = 0; i < 200; i++) {
            std::vector<Corner> cs;
            std::vector<std::pair<double, double>> screen;
            for (int c = 0; c < 3; c++) {
                float X = sx(rng), Y = sy(rng), Z = sz(rng);
                // Camera x, y that project onto the screen point.
                cs.push_back({(X - e.centrex) * Z * e.genericfov, (Y - e.centrey) * Z * e.genericfov, Z, 0, 0});
            }
            Mesh m(cs, objflags);
            // The screen points are read back from the Mesh and not taken from X and Y, so the
            // expected area starts from the same rounded floats the engine gets.
            for (int c = 0; c < 3; c++)
                screen.push_back({m.proj[3 * c], m.proj[3 * c + 1]});
            double expected = intersection(screen, e.fclipxmin, e.fclipxmax, e.fclipymin, e.fclipymax);
            auto seen = frame([&] { zu_eng3d_render3d(&m.obj, &m.face); });
            double got = 0;
            for (auto &p : seen) {
                std::vector<std::pair<double, double>> poly;
                for (auto &v : p.vertices)
                    poly.push_back({v.x, v.y});
                got += area(poly);
                // Counts the polygons whose corner number changed. A cut that still leaves three
                // corners is not counted, so this is a lower bound.
                clipped += p.vertices.size() != 3;
            }
            // The tolerance is both absolute and relative: 0.001 for a triangle outside the
            // window, about 5 for an area of 5000.
            ASSERT_NEAR(got, expected, 1e-3 * (1 + expected)) << "triangle " << i;
        }
    EXPECT_GT(clipped, 50) << "the window cut many of them";
}

TEST_F(Eng3dEmitTest, ACornerBeforeTheNearPlaneMakesAQuad)
{
    install();
    // Only the first corner lies before the near plane. Both edges leaving it cross the plane, so
    // two cut points take its place and three corners become four.
    Mesh m({{0, 0, 0.5f, 0, 0}, {1, 0, 10, 0, 0}, {0, 1, 10, 0, 0}}, ZU_OBJ3D_CLIPZ);
    auto seen = frame([&] { zu_eng3d_render3d(&m.obj, &m.face); });
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].vertices.size(), 4u);
    int onplane = 0;
    for (auto &v : seen[0].vertices)
        onplane += std::fabs(v.z - 1.0f) < 1e-6f;
    EXPECT_EQ(onplane, 2);
    // The object was built with only the depth clipping flag, so this bit must have been set by
    // the render call.
    EXPECT_TRUE(m.obj.flags & ZU_OBJ3D_DISPLAY);
}

TEST_F(Eng3dEmitTest, KeysAndCulling)
{
    install(0, 1000);
    std::vector<Corner> front = {{0, 0, 10, 0, 0}, {0, 1, 10, 0, 0}, {1, 0, 10, 0, 0}};
    // Swapping the last two corners reverses the winding and turns the same triangle away from the
    // viewer.
    std::vector<Corner> back = {front[0], front[2], front[1]};
    struct {
        // Each case gives the face flags, the key, and the polygons expected from the clipping and
        // the non-clipping emitter. The clipping one drops keys 0 and 1000 but keeps 999, and
        // drops a back face unless its two-sided bit is set. The other draws all six.
        std::vector<Corner> corners;
        int faceflags, key;
        size_t clip, noclip;
    } cases[] = {
        {front, 0, 10, 1, 1},  {front, 0, 0, 0, 1}, {front, 0, 1000, 0, 1},
        {front, 0, 999, 1, 1}, {back, 0, 10, 0, 1}, {back, 1, 10, 1, 1},
    };
    for (auto &c : cases) {
        Mesh m(c.corners, ZU_OBJ3D_CLIPZ, c.faceflags, c.key);
        EXPECT_EQ(frame([&] { zu_eng3d_render3d(&m.obj, &m.face); }).size(), c.clip) << c.key;
        EXPECT_EQ(frame([&] { zu_eng3d_render3dnoclip(&m.obj, &m.face); }).size(), c.noclip) << c.key;
    }
    // The camera-space emitter decides on the same test.
    install(ZU_ENG3D_CHANNELPASS, 1000);
    // These are a front face, a back face and a front face with key 0, so one is drawn and two are
    // dropped. They are built after the second install so that they are projected with its
    // settings.
    Mesh f(front, ZU_OBJ3D_CLIPZ, 0), b(back, ZU_OBJ3D_CLIPZ, 0), k(front, ZU_OBJ3D_CLIPZ, 0, 0);
    EXPECT_EQ(frame([&] { zu_eng3d_render4d(&f.obj, &f.face); }).size(), 1u);
    EXPECT_EQ(frame([&] { zu_eng3d_render4d(&b.obj, &b.face); }).size(), 0u);
    EXPECT_EQ(frame([&] { zu_eng3d_render4d(&k.obj, &k.face); }).size(), 0u);
}

TEST_F(Eng3dEmitTest, CameraSpaceConversionGivesBackTheCameraPoints)
{
    install(ZU_ENG3D_CAMERASPACE);
    std::vector<Corner> cs = {{-1, -1, 5, 10, 20}, {2, -1, 7, 30, 40}, {0, 2, 9, 50, 60}};
    Mesh m(cs, 0);
    auto seen = frame([&] { zu_eng3d_render3d(&m.obj, &m.face); });
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].vertices.size(), 3u);
    // The corners have different depths, so z alone tells which corner a vertex came from and the
    // order of output does not matter. The matched flag makes a vertex that fits no corner fail
    // too.
    for (auto &v : seen[0].vertices) {
        bool matched = false;
        for (auto &c : cs)
            if (std::fabs(v.z - c.z) < 1e-4f) {
                matched = true;
                EXPECT_NEAR(v.x, c.x, 1e-3f);
                EXPECT_NEAR(v.y, c.y, 1e-3f);
                EXPECT_NEAR(v.u, c.u, 1e-3f);
                EXPECT_NEAR(v.v, c.v, 1e-3f);
            }
        EXPECT_TRUE(matched);
    }
}

TEST_F(Eng3dEmitTest, FastGeometryGoesStraightToTheBackEnd)
{
    install(ZU_ENG3D_CHANNELPASS);
    std::vector<Corner> cs = {{-1, -1, 5, 10, 20}, {2, -1, 7, 30, 40}, {0, 2, 9, 50, 60}};
    Mesh m(cs, ZU_OBJ3D_FASTGEOM, 1);
    m.face.rendermode[0] = ZU_RENDER_GOUR;
    // With corner red 100 and channel red 128, the vertex should get 100 * 128 / 256 = 50.
    m.face.color[0][1] = m.face.color[0][2] = m.face.color[0][3] = 128;
    zu_test_polygons.clear();
    zu_eng3d_begin3d();
    zu_eng3d_render4dnoclip(&m.obj, &m.face);
    // Drawn before the frame ends: nothing went through the pools.
    ASSERT_EQ(zu_test_polygons.size(), 1u);
    zu_eng3d_end3d();
    const tpolygonseen &p = zu_test_polygons[0];
    EXPECT_EQ(p.flag, 1) << "the face's two-sided bit";
    ASSERT_EQ(p.vertices.size(), 3u);
    EXPECT_FLOAT_EQ(p.vertices[1].x, 2);
    EXPECT_FLOAT_EQ(p.vertices[1].z, 7);
    EXPECT_FLOAT_EQ(p.vertices[1].red, 50) << "corner colour times channel colour / 256";
    EXPECT_FLOAT_EQ(p.vertices[1].u, 30);
    EXPECT_TRUE(m.obj.flags & ZU_OBJ3D_DISPLAY);
}

TEST_F(Eng3dEmitTest, ShortPoolsDropTheWholeFace)
{
    install(0, 1000, 90);
    std::vector<Corner> cs;
    // Forty steps of 0.157 radians go once round the circle, since 40 * 0.157 = 6.28. The face is
    // two-sided by default and has a valid key, so culling cannot explain an empty frame.
    for (int i = 0; i < 40; i++)
        cs.push_back({std::cos(i * 0.157f), std::sin(i * 0.157f), 10, 0, 0});
    Mesh m(cs, 0);
    // A face that does not fit must leave nothing behind, not a polygon with fewer corners, and
    // the shortage has to be recorded in the engine state.
    EXPECT_TRUE(frame([&] { zu_eng3d_render3d(&m.obj, &m.face); }).empty());
    EXPECT_EQ(ptr_teng3d.pointpoolshort, 1);
}

TEST_F(Eng3dEmitTest, MaterialsComeFromTheSceneAndAnimate)
{
    install();
    Mesh m({{0, 0, 10, 10.5f, 20.25f}, {0, 1, 10, 10.5f, 20.25f}, {1, 0, 10, 10.5f, 20.25f}}, 0, 0);
    // An index past the scene's set falls back to the first material.
    m.face.material[0] = 7;
    auto seen = frame([&] { zu_eng3d_render3dnoclip(&m.obj, &m.face); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].material, &m.materials[0]);

    // Block animation, 4 x 4 blocks, speed 65536, counter 5: frame 5 is
    // column 1, row 1: u snaps to 10 + 64, v to 20 + 64.
    zu_tmaterial3d &mat = m.materials[1];
    mat.animationtype = ZU_MATERIAL3D_ANIMBLOCK;
    mat.animationspeed = 65536;
    // A size is a power of two: 6 means blocks of 1 << 6 = 64 texture units. Counter 5 times speed
    // 65536, shifted down by 16, is frame 5, and with four blocks to a row that is 5 % 4 = 1
    // across and 5 / 4 = 1 down.
    mat.animationsizex = mat.animationsizey = 6;
    m.face.material[0] = 1;
    m.obj.counter = 5;
    seen = frame([&] { zu_eng3d_render3dnoclip(&m.obj, &m.face); });
    ASSERT_EQ(seen.size(), 1u);
    for (auto &v : seen[0].vertices) {
        // The recorded coordinates are scaled by the vertex's z and by 65536, so both are divided
        // out to get back to texture units.
        EXPECT_NEAR(v.u / (v.z * 65536.0f), 74.0f, 1e-3f);
        EXPECT_NEAR(v.v / (v.z * 65536.0f), 84.0f, 1e-3f);
    }
    // Sizes stored out of range are clamped where they are used.
    mat.animationsizex = 40;
    mat.animationsizey = -3;
    EXPECT_EQ(frame([&] { zu_eng3d_render3dnoclip(&m.obj, &m.face); }).size(), 1u);

    // Scroll by one texture unit: sx 1, speed 1, counter 65536.
    mat.animationtype = ZU_MATERIAL3D_ANIMSCROLL;
    // The shift is counter * speed * size in 16.16 steps: 65536 * 1 * 1 is one whole unit.
    // Scrolling keeps the fraction, so u goes from 10.5 to 11.5, while a y size of 0 leaves v at
    // 20.25.
    mat.animationspeed = 1;
    mat.animationsizex = 1;
    mat.animationsizey = 0;
    m.obj.counter = 65536;
    seen = frame([&] { zu_eng3d_render3dnoclip(&m.obj, &m.face); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].vertices[0].u / (seen[0].vertices[0].z * 65536.0f), 11.5f, 1e-3f);
    EXPECT_NEAR(seen[0].vertices[0].v / (seen[0].vertices[0].z * 65536.0f), 20.25f, 1e-3f);
}

} // namespace
