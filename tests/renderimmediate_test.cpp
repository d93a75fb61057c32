// Immediate drawing and fog layers, observed through a recording back end:
// the door's limits, clipping and keys of single polygons, the shape
// helpers and the fog forms' polygon counts.
#include "zu_testrecorder.h"

#include "zu_fog.h"
#include "zu_material3d.h"
#include "zu_render.h"

#include <algorithm>
#include <cmath>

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
