// The sound ring without ticks: a block the render callback has played and
// no tick has refilled comes out as silence, not as the same sound again
// (dialog loops run no frames and so no ticks).
#include "zu_test.h"

#include "zu_sound.h"

#include <vector>

namespace {

class SoundRingTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        ASSERT_NE(ptr_tdriver.ring, nullptr) << "no audio output";
        // The test drives the render callback itself.
        zu_platform_audiostop(ptr_tdriver.audiounit);
    }
    std::vector<int16_t> render(int bytes)
    {
        std::vector<int16_t> out((size_t)bytes / 2, 0x5555);
        zu_driver_coreaudiomixer(nullptr, out.data(), bytes);
        return out;
    }
};

TEST_F(SoundRingTest, PlayedBlocksWithoutTicksAreSilent)
{
    ASSERT_EQ(zu_driver_soundinit(), 0);
    zu_tsound *s = zu_sound_create("ring", 11025, 1, 6000);
    for (int i = 0; i < 12000; i++)
        s->buffer[i] = 400;
    ASSERT_EQ(zu_driver_soundplay(s, 255, 256, 0, 2), 0);
    zu_driver_soundmixer(); // fills block 1 while block 0 plays
    std::vector<int16_t> first = render(16384);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[4096], 100); // 400 shifted right by 2
    EXPECT_EQ(first[8191], 100);
    // No tick since: both blocks have been played.
    EXPECT_EQ(render(16384), std::vector<int16_t>(8192, 0));
    // A tick brings the sound back.
    zu_driver_soundmixer();
    std::vector<int16_t> again = render(16384);
    EXPECT_EQ(again[0], 100);
    EXPECT_EQ(again[4096], 0);
    zu_driver_soundreset();
    zu_sound_free(s);
}

} // namespace
