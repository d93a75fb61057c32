// Immediate drawing and fog layers, observed through a recording back end:
// the door's limits, clipping and keys of single polygons, the shape
// helpers and the fog forms' polygon counts.
#include "zu_testrecorder.h"

#include "zu_fog.h"
#include "zu_material3d.h"
#include "zu_render.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

class RenderImmediateTest : public ZuRecorderTest {
  protected:
    zu_teng3dmatrix identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
};

void screenpolygon(int n, float depth)
{
    zu_render_begin(0);
    for (int i = 0; i < n; i++) {
        float a = 6.2831853f * (float)i / (float)n;
        zu_render_vertex(128.0f + 100.0f * std::cos(a), 128.0f + 100.0f * std::sin(a), depth, 10, 20, 30);
    }
    zu_render_end();
}

TEST_F(RenderImmediateTest, VertexCountLimits)
{
    install();
    zu_render_shader(0, 0, 128, 255, 255, 255, ZU_RENDER_FLATTRANS);
    struct {
        int given, drawn;
    } cases[] = {{2, 0}, {3, 3}, {256, 256}, {257, 256}, {300, 256}};
    for (auto c : cases) {
        auto seen = frame([&] { screenpolygon(c.given, 10.0f); });
        if (c.drawn == 0) {
            EXPECT_TRUE(seen.empty()) << c.given;
            continue;
        }
        ASSERT_EQ(seen.size(), 1u) << c.given;
        EXPECT_EQ((int)seen[0].vertices.size(), c.drawn) << c.given;
    }
    // A line is a triangle of its two ends.
    auto seen = frame([] { zu_render_line2d(10, 10, 5, 200, 100, 5); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].vertices.size(), 3u);
}

TEST_F(RenderImmediateTest, AnEmptyClipWindowQueuesNothing)
{
    install();
    zu_eng3d_setclipping(100, 50, 0, 479, 1000);
    zu_render_shader(0, 0, 128, 255, 255, 255, ZU_RENDER_FLATTRANS);
    EXPECT_TRUE(frame([] { screenpolygon(4, 10.0f); }).empty());
}

TEST_F(RenderImmediateTest, TheDoorRefusesSlotsAndMaterialsOutsideTheSet)
{
    install();
    zu_tmaterial3d set[2] = {};
    zu_material3d_render3dloadmaterial(2, set);
    EXPECT_EQ(zu_render_shader(4, 0, 1, 2, 3, 4, ZU_RENDER_MAP), -1);
    EXPECT_EQ(zu_render_shader(-1, 0, 1, 2, 3, 4, ZU_RENDER_MAP), -1);
    EXPECT_EQ(zu_render_shader(0, 2, 1, 2, 3, 4, ZU_RENDER_MAP), -1);
    EXPECT_EQ(zu_render_shader(0, -1, 1, 2, 3, 4, ZU_RENDER_MAP), -1);
    EXPECT_EQ(zu_render_shader(0, 1, 1, 2, 3, 4, ZU_RENDER_MAPTRANS), 0);
    auto seen = frame([] { screenpolygon(3, 10.0f); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].material, &set[1]);
    EXPECT_EQ(seen[0].mode, ZU_RENDER_MAPTRANS);
    zu_material3d_render3dunloadmaterial(2, set);
}

TEST_F(RenderImmediateTest, WorldPolygonsAreClippedToTheSlabAndKeyedByTheirFarthestPoint)
{
    install(0, 100);
    zu_render_camera(0, 0, 0, &identity);
    zu_render_shader(0, 0, 128, 255, 255, 255, ZU_RENDER_FLATTRANS);
    auto draw = [](float z0, float z1, float z2) {
        zu_render_begin(2);
        zu_render_vertex(-0.1f, -0.1f, z0, 255, 255, 255);
        zu_render_vertex(0.1f, -0.1f, z1, 255, 255, 255);
        zu_render_vertex(0, 0.1f, z2, 255, 255, 255);
        zu_render_end();
    };
    // Straddling the near plane: two points land on z = 1.
    auto seen = frame([&] { draw(0.5f, 10, 10); });
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].vertices.size(), 4u);
    int onplane = 0;
    for (auto &v : seen[0].vertices)
        onplane += std::fabs(v.z - 1.0f) < 1e-6f;
    EXPECT_EQ(onplane, 2);
    // Wholly at or beyond the far plane: dropped; partly: drawn.
    EXPECT_TRUE(frame([&] { draw(100, 150, 120); }).empty());
    EXPECT_EQ(frame([&] { draw(50, 150, 120); }).size(), 1u);
}

TEST_F(RenderImmediateTest, ChannelsKeepTheLargestCountAndUnsetCoordinates)
{
    install();
    for (int k = 0; k < 3; k++)
        zu_render_shader(k, 0, 255, 255, 255, 255, ZU_RENDER_FLAT);
    zu_render_begin(0);
    zu_render_vertex(10, 10, 10, 255, 255, 255);
    zu_render_mapchannel(1, 2);
    zu_render_vertex(200, 10, 10, 255, 255, 255);
    zu_render_mapchannel(3, 4);
    zu_render_mapchannel(5, 6);
    zu_render_mapchannel(7, 8);
    zu_render_vertex(100, 200, 10, 255, 255, 255);
    EXPECT_EQ(ptr_trenderdirect.nbchannel, 3);
    // A fifth channel on one vertex is refused.
    zu_render_mapchannel(9, 9);
    zu_render_mapchannel(9, 9);
    zu_render_mapchannel(9, 9);
    zu_render_mapchannel(9, 9);
    EXPECT_EQ(zu_render_mapchannel(9, 9), -1);
    zu_render_abort();
}

// A sphere face by face through the polygon door: ring i from the top
// pole, vertex j around it.
void spherebyfaces(float x, float y, float z, float radius, int segments)
{
    const int n = segments < 3 ? 3 : segments;
    auto point = [&](int i, int j) {
        const int lat = (i * 4096 / n) & 8191, lon = (j * 8192 / n) & 8191;
        const float s = zu_eng3d_fsin[lat];
        zu_render_vertex(x + radius * zu_eng3d_fcos[lon] * s, y + radius * zu_eng3d_fcos[lat],
                         z + radius * s * zu_eng3d_fsin[lon], 255.0f, 255.0f, 255.0f);
        zu_render_mapchannel((float)(j * 255 / n), (float)(i * 255 / n));
    };
    for (int i = 1; i < n; i++)
        for (int j = 0; j < n; j++) {
            zu_render_begin(1);
            point(i, j);
            point(i, j - 1);
            point(i - 1, j - 1);
            if (i >= 2) point(i - 1, j);
            zu_render_end();
        }
    for (int j = 0; j < n; j++) {
        zu_render_begin(1);
        point(n - 1, j);
        point(n - 1, j + 1);
        point(n, j + 1);
        zu_render_end();
    }
}

// The sphere shares each vertex's transform among its faces and passes
// over spheres wholly outside: what reaches the back end, and the pools'
// shortage marks, must be those of its faces given one by one. Seeded
// spheres around a turned camera: in front, behind, across the near and
// far planes and the window's edges, in every pipeline mode, with few and
// many segments, and a frame that runs the pools short.
TEST_F(RenderImmediateTest, SpheresMatchTheirFacesGivenOneByOne)
{
    std::mt19937 rng(61);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const int flags[] = {0, ZU_ENG3D_CAMERASPACE, ZU_ENG3D_CHANNELPASS};
    const int segments[] = {2, 3, 6, 16, 17};
    zu_teng3dmatrix *m = zu_eng3d_newmatrix();
    size_t drawn = 0;
    struct tsphere {
        float x, y, z, radius;
        int segments;
    };
    for (int flag : flags)
        for (int round = 0; round < 12; round++) {
            SCOPED_TRACE(testing::Message() << "flags " << flag << " round " << round);
            // The last round draws enough spheres to run the pools short.
            const bool crowd = round == 11;
            install(flag, 1000, crowd ? ZU_ENG3D_MINFACEBUFFER : 2000);
            const int fov = 256 + (int)uniform(0, 2000);
            zu_eng3d_setfov(fov);
            zu_eng3d_angletomatrixxzy(m, (int)uniform(0, 8192), (int)uniform(0, 8192), (int)uniform(0, 8192));
            zu_render_camera(uniform(-50, 50), uniform(-50, 50), uniform(-50, 50), m);
            zu_render_shader(0, 0, 64, 0, 255, 255, ZU_RENDER_FLATTRANS);
            std::vector<tsphere> spheres;
            // Kinds of place, in turn: anywhere around, ahead, large and
            // anywhere, across the near plane off to a side, small and just
            // ahead, across the far plane, beside or across the window's
            // edges.
            struct tkind {
                float depth[2], side, radius[2];
            };
            const tkind kinds[] = {{{0, 0}, 0, {1, 60}},       {{5, 1100}, 0.7f, {1, 60}},   {{0, 0}, 0, {200, 600}},
                                   {{-40, 40}, -300, {50, 250}}, {{0, 40}, -20, {0.5f, 20}}, {{950, 1050}, 0.5f, {10, 80}},
                                   {{20, 900}, 1.5f, {1, 80}}};
            const float *row = m->cell;
            const float c[3] = {ptr_trenderdirect.camerax, ptr_trenderdirect.cameray, ptr_trenderdirect.cameraz};
            for (int k = 0; k < (crowd ? 100 : 14); k++) {
                const tkind &kind = kinds[crowd ? 1 : k % 7];
                float p[3] = {uniform(-900, 900), uniform(-900, 900), uniform(-900, 900)};
                if (kind.depth[1] > kind.depth[0]) {
                    // Ahead by depth, and to the sides by a share of it (or
                    // by a distance, when negative).
                    const float ahead = uniform(kind.depth[0], kind.depth[1]);
                    const float reach = kind.side < 0 ? -kind.side : kind.side * std::fabs(ahead);
                    const float side = uniform(-reach, reach), up = uniform(-reach, reach);
                    for (int a = 0; a < 3; a++)
                        p[a] = c[a] + row[6 + a] * ahead + row[a] * side + row[3 + a] * up;
                }
                spheres.push_back({p[0], p[1], p[2], uniform(kind.radius[0], kind.radius[1]), segments[rng() % 5]});
            }
            int fastshort[2] = {0, 0}, plainshort[2] = {0, 0};
            auto fast = frame([&] {
                for (const tsphere &s : spheres)
                    zu_render_sphere(s.x, s.y, s.z, s.radius, s.segments);
                fastshort[0] = ptr_teng3d.facepoolshort, fastshort[1] = ptr_teng3d.pointpoolshort;
            });
            install(flag, 1000, crowd ? ZU_ENG3D_MINFACEBUFFER : 2000);
            zu_eng3d_setfov(fov);
            zu_render_camera(ptr_trenderdirect.camerax, ptr_trenderdirect.cameray, ptr_trenderdirect.cameraz, m);
            auto plain = frame([&] {
                for (const tsphere &s : spheres)
                    spherebyfaces(s.x, s.y, s.z, s.radius, s.segments);
                plainshort[0] = ptr_teng3d.facepoolshort, plainshort[1] = ptr_teng3d.pointpoolshort;
            });
            EXPECT_EQ(fastshort[0], plainshort[0]);
            EXPECT_EQ(fastshort[1], plainshort[1]);
            if (crowd) {
                EXPECT_EQ(plainshort[0] | plainshort[1], 1);
            }
            ASSERT_EQ(fast.size(), plain.size());
            drawn += plain.size();
            for (size_t i = 0; i < plain.size(); i++) {
                ASSERT_EQ(fast[i].mode, plain[i].mode) << i;
                ASSERT_EQ(fast[i].alpha, plain[i].alpha) << i;
                ASSERT_EQ(fast[i].vertices.size(), plain[i].vertices.size()) << i;
                for (size_t k = 0; k < plain[i].vertices.size(); k++)
                    ASSERT_EQ(memcmp(&fast[i].vertices[k], &plain[i].vertices[k], sizeof(tvertexseen)), 0)
                        << "polygon " << i << " vertex " << k;
            }
        }
    EXPECT_GT(drawn, 1000u);
    zu_eng3d_freematrix(m);
}

TEST_F(RenderImmediateTest, SpheresHaveAtLeastThreeSegments)
{
    install(0, 10000, 2000);
    zu_render_camera(0, 0, -100, &identity);
    zu_render_shader(0, 0, 128, 255, 255, 255, ZU_RENDER_FLATTRANS);
    auto two = frame([] { zu_render_sphere(0, 0, 0, 10, 2); });
    auto three = frame([] { zu_render_sphere(0, 0, 0, 10, 3); });
    ASSERT_FALSE(three.empty());
    ASSERT_EQ(two.size(), three.size());
    for (size_t i = 0; i < two.size(); i++)
        ASSERT_EQ(two[i].vertices.size(), three[i].vertices.size());
    // Back faces go: a closed box shows at most three of its six sides.
    auto box = frame([] { zu_render_box(0, 0, 0, 5, 5, 5); });
    EXPECT_GE(box.size(), 1u);
    EXPECT_LE(box.size(), 3u);
}

TEST_F(RenderImmediateTest, FogLayers)
{
    install(0, 5000, 2000);
    auto seen = frame([] { zu_fog_display(5, 200, 100, 1000, 100, 1, 2, 3); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].alpha, 255);
    EXPECT_EQ(seen[0].mode, ZU_RENDER_FLATTRANS);
    EXPECT_FLOAT_EQ(seen[0].vertices[0].z, 1.0f / 1000.0f);
    EXPECT_TRUE(frame([] { zu_fog_display(3, 0, 50, 1000, 100, 1, 2, 3); }).empty());
    seen = frame([] { zu_fog_display(3, 10, -20, 1000, 10, 1, 2, 3); });
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(ptr_trenderdirect.slot[0].alpha, -50);
}

TEST_F(RenderImmediateTest, FogBoxSlices)
{
    install(0, 5000, 2000);
    auto seen = frame([&] { zu_fog_displayboxx(&identity, 0, 0, -100, 10, 10, 10, 4, 100, 1, 2, 3); });
    ASSERT_EQ(seen.size(), 4u);
    std::vector<float> xs;
    for (auto &p : seen) {
        auto &v = p.vertices[0];
        xs.push_back((v.x - ptr_teng3d.centrex) * ptr_teng3d.genericfov / v.z);
    }
    std::sort(xs.begin(), xs.end());
    float expected[] = {-10, -5, 0, 5};
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(xs[i], expected[i], 1e-3f);
    EXPECT_EQ(frame([&] { zu_fog_displayboxz(&identity, 0, 0, -100, 10, 10, 10, 3, 100, 1, 2, 3); }).size(), 3u);
}

TEST_F(RenderImmediateTest, FogSphereShells)
{
    install(0, 5000, 3000);
    // Radius 10 in 20 steps: shells of radius 10 down to 1.5.
    auto seen = frame([&] { zu_fog_displaysphere(&identity, 0, 0, -100, 10, 20, 100, 2, 1, 2, 3); });
    EXPECT_EQ(seen.size(), 18u * 4u);
    EXPECT_TRUE(frame([&] { zu_fog_displaysphere(&identity, 0, 0, -100, 1, 5, 100, 4, 1, 2, 3); }).empty());
    seen = frame([&] { zu_fog_displaysphere(&identity, 0, 0, -100, 10, 1, 100, 8, 1, 2, 3); });
    ASSERT_EQ(seen.size(), 64u);
    int triangles = 0;
    for (auto &p : seen)
        triangles += p.vertices.size() == 3;
    EXPECT_EQ(triangles, 16);
}

} // namespace
