// A recording back end for the 3D pipeline: every polygon the pipeline
// hands over, with its shader state and vertices, in drawing order.
#pragma once

#include "zu_test.h"

#include "zu_eng3d.h"
#include "zu_screen.h"

#include <vector>

struct tvertexseen {
    float x, y, z, red, green, blue, u, v;
};

struct tpolygonseen {
    zu_tmaterial3d *material;
    int alpha, mode, flag;
    std::vector<tvertexseen> vertices;
};

inline std::vector<tpolygonseen> zu_test_polygons;

inline void zu_test_rshader(zu_tmaterial3d *m, int alpha, int mode, int flag)
{
    zu_test_polygons.push_back({m, alpha, mode, flag, {}});
}
inline void zu_test_rbegin(int) {}
inline void zu_test_rvertex(float x, float y, float z, float r, float g, float b, float u, float v)
{
    if (!zu_test_polygons.empty()) zu_test_polygons.back().vertices.push_back({x, y, z, r, g, b, u, v});
}
inline void zu_test_rnothing() {}
inline int zu_test_rflush() { return 0; }

// A 320 x 480 screen, the pipeline installed with the given flags and the
// recorder in place of the back end, clip window and far plane set.
class ZuRecorderTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_sys_setdebugmode(0);
        if (zu_screen_getnbmode() == 0) zu_screen_insertmode(320, 480, 16, 0, nullptr, nullptr, "iphone");
        zu_screen_setmode(0, 0, 0, 0, "");
    }
    void install(int flags = 0, int zfar = 1000, int facebuffer = 400)
    {
        if (ptr_teng3d.installed) zu_eng3d_uninstall();
        zu_eng3d_install(flags, facebuffer);
        ptr_teng3d.flags = (ptr_teng3d.flags & ~0xffe) | (flags & 0xffe);
        ptr_teng3d.backend = {zu_test_rnothing, zu_test_rnothing, zu_test_rshader, zu_test_rbegin,
                              zu_test_rvertex,  zu_test_rnothing, zu_test_rflush,  zu_test_rnothing};
        zu_eng3d_setclipping(0, 319, 0, 479, zfar);
        zu_test_polygons.clear();
    }
    void TearDown() override
    {
        if (ptr_teng3d.installed) zu_eng3d_uninstall();
        ZuDriverTest::TearDown();
    }
    // Runs the drawing inside one frame and returns what was drawn.
    template <typename F> std::vector<tpolygonseen> frame(F draw)
    {
        zu_test_polygons.clear();
        zu_eng3d_begin3d();
        draw();
        zu_eng3d_end3d();
        return zu_test_polygons;
    }
};
