// Software mixer: start and its checks, voices in the arena, mixing with
// volume, panning, rate and headroom, the end of a voice, pause, state and
// the position estimate.
#include "zu_test.h"

#include "zu_soundmixer.h"

#include <cstring>
#include <vector>

namespace {

// The mixer started with a block of 128 frames at 22050 Hz.
class MixerTest : public ZuDriverTest {
  protected:
    int32_t *mix = nullptr;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        mix = zu_soundmixer_init(2, 128 * 8, 22050, 4096);
        ASSERT_NE(mix, nullptr);
    }
    void TearDown() override
    {
        zu_sys_forcetimer(0.0f);
        zu_soundmixer_reset();
        ZuDriverTest::TearDown();
    }
    // A voice holding the given samples.
    int16_t *voice(int v, int stereo, const std::vector<int16_t> &samples)
    {
        int16_t *p = static_cast<int16_t *>(zu_soundmixer_allocvoice(v, stereo, (int)samples.size() * 2));
        if (p != nullptr) memcpy(p, samples.data(), samples.size() * 2);
        return p;
    }
    int flags(int v)
    {
        int f = -1;
        zu_soundmixer_getvoicestate(v, nullptr, nullptr, nullptr, nullptr, nullptr, &f, nullptr);
        return f;
    }
};

std::vector<int16_t> ramp(int n, int step)
{
    std::vector<int16_t> s(n);
    for (int i = 0; i < n; i++)
        s[i] = (int16_t)(step * (i + 1));
    return s;
}

TEST(Mixer, InitChecksItsArgumentsAndStartsOnce)
{
    zu_texternplugin *t = zu_driver_start(nullptr, 0x100000, "x");
    EXPECT_EQ(zu_soundmixer_init(3, 1024, 11025, 4096), nullptr);
    EXPECT_EQ(zu_soundmixer_init(2, 1020, 11025, 4096), nullptr);
    EXPECT_EQ(zu_soundmixer_init(2, 1026, 11025, 4096), nullptr);
    EXPECT_EQ(zu_soundmixer_init(2, 1024, 0, 4096), nullptr);
    EXPECT_EQ(zu_soundmixer_init(2, 1024, 11025, 0), nullptr);
    EXPECT_EQ(zu_soundmixer_allocvoice(0, 0, 64), nullptr); // not started
    EXPECT_NE(zu_soundmixer_init(1, 1024, 11025, 4096), nullptr);
    EXPECT_EQ(zu_soundmixer_init(1, 1024, 11025, 4096), nullptr);
    zu_soundmixer_reset();
    zu_soundmixer_freevoice(0); // nothing when stopped
    EXPECT_NE(zu_soundmixer_init(2, 16384, 11025, 2097152), nullptr);
    zu_soundmixer_reset();
    zu_driver_stop(t);
}

TEST_F(MixerTest, VoicesTakeArenaSpaceFirstFit)
{
    EXPECT_EQ(zu_soundmixer_allocvoice(-1, 0, 64), nullptr);
    EXPECT_EQ(zu_soundmixer_allocvoice(16, 0, 64), nullptr);
    EXPECT_EQ(zu_soundmixer_allocvoice(0, 0, 63), nullptr);
    EXPECT_EQ(zu_soundmixer_allocvoice(0, 0, 2), nullptr);
    uint8_t *a = static_cast<uint8_t *>(zu_soundmixer_allocvoice(0, 0, 2048));
    uint8_t *b = static_cast<uint8_t *>(zu_soundmixer_allocvoice(1, 1, 2046));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b - a, 2048);
    EXPECT_EQ(zu_soundmixer_allocvoice(0, 0, 4), nullptr); // already allocated
    EXPECT_EQ(zu_soundmixer_allocvoice(2, 0, 4), nullptr); // arena full
    zu_soundmixer_freevoice(0);
    EXPECT_EQ(flags(0), 0);
    EXPECT_EQ(zu_soundmixer_allocvoice(2, 0, 1000), a); // the freed space
    EXPECT_EQ(zu_soundmixer_allocvoice(3, 0, 1048), a + 1000);
    EXPECT_EQ(zu_soundmixer_allocvoice(4, 0, 4), nullptr);
}

TEST_F(MixerTest, MixesWithVolumePanningAndRate)
{
    struct {
        int stereo, rate, volume, panning;
        int32_t left[3], right[3];
    } cases[] = {
        // Full volume in the middle: both sides whole, then divided by 4.
        {0, 22050, 255, 0, {10, 20, 30}, {10, 20, 30}},
        {0, 22050, 255, 255, {0, 0, 0}, {10, 20, 30}},
        {0, 22050, 255, -128, {10, 20, 30}, {4, 9, 14}},
        {0, 22050, 128, 0, {5, 10, 15}, {5, 10, 15}},
        // Half the output rate: every frame twice.
        {0, 11025, 255, 0, {10, 10, 20}, {10, 10, 20}},
        // Stereo frames: left and right of each.
        {1, 22050, 255, 0, {10, 30, 50}, {20, 40, 60}},
    };
    for (const auto &c : cases) {
        ASSERT_NE(voice(0, c.stereo, ramp(64, 40)), nullptr);
        zu_soundmixer_playvoice(0, 0, c.rate, c.volume, c.panning, 0);
        zu_soundmixer_update();
        for (int f = 0; f < 3; f++) {
            EXPECT_EQ(mix[2 * f], c.left[f]) << c.stereo << " " << c.rate << " " << c.panning << " " << f;
            EXPECT_EQ(mix[2 * f + 1], c.right[f]) << c.stereo << " " << c.rate << " " << c.panning << " " << f;
        }
        zu_soundmixer_freevoice(0);
    }
}

TEST_F(MixerTest, VoiceStopsAtItsEndOrLoops)
{
    voice(0, 0, ramp(40, 4));
    voice(1, 0, ramp(40, -4));
    zu_soundmixer_playvoice(0, 0, 22050, 255, 0, 0);
    zu_soundmixer_playvoice(1, 30, 22050, 255, 0, ZU_SOUNDMIXER_LOOP);
    zu_soundmixer_update();
    // Voice 0: frames 0..39 then silence; voice 1 from frame 30, round again.
    EXPECT_EQ(mix[0], 1 - 31);
    EXPECT_EQ(mix[2 * 9], 10 - 40);
    EXPECT_EQ(mix[2 * 10], 11 - 1);
    EXPECT_EQ(mix[2 * 40], -31); // voice 0 done, voice 1 at frame 30 again
    EXPECT_EQ(flags(0), ZU_SOUNDMIXER_ALLOCATED);
    EXPECT_EQ(flags(1), ZU_SOUNDMIXER_ALLOCATED | ZU_SOUNDMIXER_PLAYING | ZU_SOUNDMIXER_LOOP);
    int cursor = -1;
    zu_soundmixer_getvoicestate(1, &cursor, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(cursor, (30 + 128) % 40);
}

TEST_F(MixerTest, HeadroomFollowsTheMostVoicesEverMixed)
{
    for (int v = 0; v < 5; v++) {
        voice(v, 0, std::vector<int16_t>(8, -28));
        zu_soundmixer_playvoice(v, 0, 22050, 255, 0, 0);
    }
    zu_soundmixer_update();
    EXPECT_EQ(mix[0], -5 * 28 / 8);
    EXPECT_EQ(mix[2 * 8], 0);
    // One voice now, still divided by 8; the division rounds towards 0.
    voice(5, 0, std::vector<int16_t>(8, -28));
    zu_soundmixer_playvoice(5, 0, 22050, 255, 0, 0);
    zu_soundmixer_update();
    EXPECT_EQ(mix[0], -3);
}

TEST_F(MixerTest, PauseStateChangeAndEstimate)
{
    voice(0, 1, ramp(128, 8));
    zu_soundmixer_playvoice(0, 3, 22050, 300, -300, 0);
    int cursor, position, rate, volume, panning, flags, size;
    zu_soundmixer_getvoicestate(0, &cursor, &position, &rate, &volume, &panning, &flags, &size);
    EXPECT_EQ(cursor, 3);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(volume, 255);
    EXPECT_EQ(panning, -255);
    EXPECT_EQ(flags, ZU_SOUNDMIXER_ALLOCATED | ZU_SOUNDMIXER_PLAYING);
    EXPECT_EQ(size, 256);

    // The estimate: rate x frame time / 1000, modulo the size.
    zu_sys_forcetimer(10.0f);
    zu_soundmixer_updateestimation();
    EXPECT_EQ(this->flags(0) & ZU_SOUNDMIXER_PLAYING, ZU_SOUNDMIXER_PLAYING);
    zu_soundmixer_getvoicestate(0, nullptr, &position, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(position, (3 + 220) % 256);

    // Paused: neither mixed nor advanced, still playing.
    zu_soundmixer_pausevoice(0);
    zu_soundmixer_update();
    zu_soundmixer_updateestimation();
    EXPECT_EQ(mix[0], 0);
    zu_soundmixer_getvoicestate(0, &cursor, &position, nullptr, nullptr, nullptr, &flags, nullptr);
    EXPECT_EQ(cursor, 3);
    EXPECT_EQ(position, 223);
    EXPECT_EQ(flags & ZU_SOUNDMIXER_PLAYING, ZU_SOUNDMIXER_PLAYING);
    zu_soundmixer_resumevoice(0);

    // A change keeps the flags but the loop flag, which it takes.
    zu_soundmixer_changevoicestate(0, 10, 99, 11025, 255, 0, ZU_SOUNDMIXER_LOOP | 64);
    zu_soundmixer_getvoicestate(0, &cursor, &position, &rate, nullptr, nullptr, &flags, nullptr);
    EXPECT_EQ(cursor, 10);
    EXPECT_EQ(position, 99);
    EXPECT_EQ(flags, ZU_SOUNDMIXER_ALLOCATED | ZU_SOUNDMIXER_PLAYING | ZU_SOUNDMIXER_LOOP);
    zu_soundmixer_update();
    EXPECT_EQ(mix[0], 8 * 21 / 4);

    // A voice that is not allocated reports 0 everywhere and ignores changes.
    zu_soundmixer_changevoicestate(7, 1, 2, 3, 4, 5, 8);
    zu_soundmixer_getvoicestate(7, &cursor, &position, &rate, &volume, &panning, &flags, &size);
    EXPECT_EQ(cursor | position | rate | volume | panning | flags | size, 0);
}

TEST_F(MixerTest, NegativeRateIsSilenceNotAReadBeforeTheSamples)
{
    voice(0, 0, ramp(16, 4));
    zu_soundmixer_playvoice(0, 5, -22050, 255, 0, 0);
    zu_soundmixer_update();
    EXPECT_EQ(mix[0], 6);
    EXPECT_EQ(mix[2 * 127], 6);
}

} // namespace
