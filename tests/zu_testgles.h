// Shared helpers of the hardware renderer's tests: the device with a GL ES
// 1.1 drawing surface and the pipeline on the hardware back end, polygons
// handed to the back end as the pipeline hands them, and the colour
// renderbuffer read back as RGB565.
#pragma once

#include "zu_test.h"

#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_screen.h"
#include "../platform/zu_platform.h"

#include <cstdlib>
#include <initializer_list>
#include <vector>

// The colour renderbuffer as RGB565, top row first, in the device's
// (portrait) orientation; empty when nothing can be read.
inline std::vector<uint16_t> zu_test_readrgb565(int *width = nullptr, int *height = nullptr)
{
    int w = 0, h = 0;
    std::vector<uint8_t> rgba((size_t)ptr_tdriver.backingwidth * ptr_tdriver.backingheight * 4);
    if (rgba.empty() || zu_platform_testreadrenderbuffer(rgba.data(), (int)rgba.size(), &w, &h) != 0) return {};
    std::vector<uint16_t> out((size_t)w * h);
    for (size_t i = 0; i < out.size(); i++) {
        const uint8_t *p = &rgba[i * 4];
        out[i] = (uint16_t)(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
    }
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return out;
}

// RGB565 of 8-bit channels, and its channels back in their own units (red
// and blue 0..31, green 0..63).
inline uint16_t zu_test_rgb565(int r, int g, int b)
{
    return (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
inline int zu_test_red5(uint16_t p) { return p >> 11; }
inline int zu_test_green6(uint16_t p) { return (p >> 5) & 63; }
inline int zu_test_blue5(uint16_t p) { return p & 31; }

// True when every channel of a is within steps RGB565 steps of b.
inline bool zu_test_near565(uint16_t a, uint16_t b, int steps = 1)
{
    return std::abs(zu_test_red5(a) - zu_test_red5(b)) <= steps &&
           std::abs(zu_test_green6(a) - zu_test_green6(b)) <= steps &&
           std::abs(zu_test_blue5(a) - zu_test_blue5(b)) <= steps;
}

// One vertex as the pipeline hands it to the back end: camera space,
// colours 0..255, texture coordinates 256 per repeat.
struct zu_testglesvertex {
    float x, y, z;
    float red, green, blue;
    float u, v;
};

// One polygon through the back end's shader, begin, vertex and end.
inline void zu_test_glespolygon(zu_tmaterial3d *material, int alpha, int mode,
                                std::initializer_list<zu_testglesvertex> vertices)
{
    zu_driver_render3dshader(material, alpha, mode, 1);
    zu_driver_render3dbegin((int)vertices.size());
    for (const zu_testglesvertex &v : vertices)
        zu_driver_render3dvertex(v.x, v.y, v.z, v.red, v.green, v.blue, v.u, v.v);
    zu_driver_render3dend();
}

// The device started again with a drawing surface at the given bounds, in
// screen mode `mode` (1: landscape), and the 3D pipeline installed with
// the hardware back end.
class ZuGlesTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_sys_setdebugmode(0);
    }
    void TearDown() override
    {
        if (ptr_teng3d.installed) zu_eng3d_uninstall();
        zu_driver_stopscreen();
        zu_platform_setscreenbounds(320, 480);
        ZuDriverTest::TearDown();
    }
    // False when no GL ES 1.1 surface could be made.
    bool startgles(int mode = 0, int flags = ZU_ENG3D_HARDWARE, int width = 320, int height = 480)
    {
        zu_test_startsurface(width, height);
        if (ptr_tdriver.view == nullptr) return false;
        zu_screen_setmode(0, 0, 0, mode, "");
        zu_eng3d_install(flags, 90);
        return (ptr_teng3d.flags & ZU_ENG3D_HARDWARE) != 0 && ptr_tdriver.render3dbatch != nullptr;
    }
};
