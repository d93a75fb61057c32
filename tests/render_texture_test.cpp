// Software textures and screen capture: the copy of the screen bottom row
// first with nearest sampling, and the guards before its divisions.
#include "zu_test.h"

#include "zu_eng3d.h"
#include "zu_render.h"
#include "zu_screen.h"

#include <vector>

namespace {

class RenderTextureTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_sys_setdebugmode(0);
        if (zu_screen_getnbmode() == 0) zu_screen_insertmode(320, 480, 16, 0, nullptr, nullptr, "iphone");
        zu_screen_setmode(0, 0, 0, 0, "");
        zu_eng3d_install(0, 90);
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 320; x++)
                screen()[y * 320 + x] = pattern(x, y);
    }
    void TearDown() override
    {
        if (ptr_teng3d.installed) zu_eng3d_uninstall();
        ZuDriverTest::TearDown();
    }
    uint16_t *screen() { return static_cast<uint16_t *>(zu_screen_getbuffer()); }
    static uint16_t pattern(int x, int y) { return (uint16_t)(x * 131 + y * 7 + 1); }
};

TEST_F(RenderTextureTest, CaptureIsBottomRowFirstWithNearestSampling)
{
    // Same size elsewhere: mirrored top to bottom.
    std::vector<uint16_t> full(320 * 480);
    zu_render_screencapture(full.data(), 320, 480);
    int bad = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 320; x++)
            bad += full[y * 320 + x] != pattern(x, 479 - y);
    EXPECT_EQ(bad, 0);

    // Half size: every second column of every second row from the bottom.
    std::vector<uint16_t> half(160 * 240);
    zu_render_screencapture(half.data(), 160, 240);
    EXPECT_EQ(half[0], pattern(0, 479));
    EXPECT_EQ(half[1], pattern(2, 479));
    EXPECT_EQ(half[160 + 3], pattern(6, 477));
    EXPECT_EQ(half[239 * 160 + 159], pattern(318, 1));

    // 1 x 1: column 0 of the bottom row.
    uint16_t one = 0;
    zu_render_screencapture(&one, 1, 1);
    EXPECT_EQ(one, pattern(0, 479));
}

TEST_F(RenderTextureTest, CaptureRefusesEmptySizesAndItsOwnScreen)
{
    // The sizes are checked before they divide anything.
    uint16_t keep[4] = {1, 2, 3, 4};
    zu_render_screencapture(keep, 0, 2);
    zu_render_screencapture(keep, 2, 0);
    zu_render_screencapture(keep, -2, -2);
    zu_render_screencapture(nullptr, 2, 2);
    EXPECT_EQ(keep[0], 1);
    EXPECT_EQ(keep[3], 4);
    // Into the screen itself at full size: nothing changes.
    zu_render_screencapture(screen(), 320, 480);
    EXPECT_EQ(screen()[0], pattern(0, 0));
    EXPECT_EQ(screen()[479 * 320], pattern(0, 479));
}

} // namespace
