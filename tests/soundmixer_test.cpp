// Software mixer: start and its checks, voices in the arena, the mix against
// a plain model of its arithmetic, the end of a voice, headroom, cursors that
// do not sit on a frame, pause, state, the position estimate and the script
// registrations.
#include "zu_test.h"

#include "zu_soundmixer.h"
#include "zu_wex.h"

#include <cstring>
#include <vector>

namespace {

const int OUTRATE = 11025;
const int NBFRAME = 256;

// The mixer started with a block of 256 frames at 11025 Hz.
class MixerTest : public ZuDriverTest {
  protected:
    int32_t *mix = nullptr;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        start(65536);
    }
    void TearDown() override
    {
        zu_sys_forcetimer(0.0f);
        zu_soundmixer_reset();
        ZuDriverTest::TearDown();
    }
    void start(int arena)
    {
        zu_soundmixer_reset();
        mix = zu_soundmixer_init(2, NBFRAME * 8, OUTRATE, arena);
        ASSERT_NE(mix, nullptr);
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
        zu_soundmixer_getvoicestate(v, nullptr, nullptr, nullptr, nullptr, nullptr, &f);
        return f;
    }
    int cursor(int v)
    {
        int c = -1;
        zu_soundmixer_getvoicestate(v, &c, nullptr, nullptr, nullptr, nullptr, nullptr);
        return c;
    }
};

std::vector<int16_t> noise(int n, uint32_t seed)
{
    std::vector<int16_t> s(n);
    for (int i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        s[i] = (int16_t)((seed >> 8) & 0xFFFF);
    }
    return s;
}

int64_t floordiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The plain model: frame k of a call reads sample index u0 + ch x floor(k x
// step / 256), taken modulo the voice's samples when it loops; a gain g
// scales by floor(g x sample / 256); the sum is divided by 4, 8 or 16 with
// rounding down.
struct modelvoice {
    int stereo, rate, volume, panning, loop;
    std::vector<int16_t> samples;
    int64_t u; // sample index of the cursor
    bool playing;
    bool ended;
};

void modelmix(std::vector<modelvoice> &voices, int &most, std::vector<int64_t> &out)
{
    out.assign(2 * NBFRAME, 0);
    int mixed = 0;
    for (modelvoice &v : voices) {
        if (!v.playing) continue;
        mixed++;
        int ch = v.stereo ? 2 : 1;
        int64_t n = (int64_t)v.samples.size() / ch * ch;
        int64_t step = (int64_t)v.rate * 256 / OUTRATE;
        bool unity = v.volume == 255 && v.panning == 0;
        int64_t gl = v.volume * (255 - std::max(v.panning, 0)) / 255;
        int64_t gr = v.volume * (255 + std::min(v.panning, 0)) / 255;
        int64_t u = v.u;
        for (int k = 0; k < NBFRAME; k++) {
            int64_t l = v.samples[u], r = v.samples[u + ch - 1];
            out[2 * k] += unity ? l : floordiv(gl * l, 256);
            out[2 * k + 1] += unity ? r : floordiv(gr * r, 256);
            u = v.u + ch * ((k + 1) * step / 256);
            if (u >= n) {
                v.ended = true;
                if (!v.loop) {
                    v.playing = false;
                    u = 0;
                    break;
                }
                u %= n;
            }
        }
        if (u >= n) u %= n;
        v.u = u;
    }
    most = std::max(most, mixed);
    if (most == 0) return;
    int divisor = most <= 4 ? 4 : most <= 8 ? 8 : 16;
    for (int64_t &x : out)
        x = floordiv(x, divisor);
}

struct voicecase {
    int stereo, nbsample, rate, volume, panning, loop, start;
};

// Scenes of voices mixed together over three calls, checked value by value
// and by each voice's cursor and flags.
TEST_F(MixerTest, MixEqualsThePlainModel)
{
    const std::vector<std::vector<voicecase>> scenes = {
        // Unity: same rate, full volume, centred.
        {{0, 1000, OUTRATE, 255, 0, 0, 0}},
        // Hard right: the left side silent, the right scaled by 255/256.
        {{0, 1000, OUTRATE, 255, 255, 0, 0}},
        // Stereo 8000 Hz down to 11025 Hz: step 185, sides kept.
        {{1, 1000, 8000, 200, -100, 0, 0}},
        // Three samples per frame, looping over 500 samples: wraps each call.
        {{0, 500, 3 * OUTRATE, 180, 40, 1, 0}},
        // Ends inside the first call, from a cursor part-way in.
        {{0, 300, 22050, 255, 0, 0, 200}, {1, 2000, 11025, 90, 255, 0, 8}},
        // Stereo at twice the rate, looping, with an odd count of samples.
        {{1, 301, 22050, 255, 0, 1, 0}, {0, 64, 5000, 255, -255, 1, 0}},
        // Five voices: headroom of 8.
        {{0, 900, 11025, 255, 0, 0, 0},
         {1, 900, 7000, 100, 10, 1, 0},
         {0, 900, 44100, 30, -30, 1, 0},
         {0, 900, 11025, 255, 0, 1, 0},
         {1, 900, 12000, 255, 200, 0, 0}},
    };
    for (size_t sc = 0; sc < scenes.size(); sc++) {
        start(65536);
        std::vector<modelvoice> model;
        for (size_t i = 0; i < scenes[sc].size(); i++) {
            const voicecase &c = scenes[sc][i];
            modelvoice m{c.stereo,    c.rate, c.volume, c.panning, c.loop, noise(c.nbsample, 7 * sc + i),
                         c.start / 2, true,   false};
            ASSERT_NE(voice((int)i, c.stereo, m.samples), nullptr);
            zu_soundmixer_playvoice((int)i, c.start, c.rate, c.volume, c.panning, c.loop ? ZU_SOUNDMIXER_LOOP : 0);
            model.push_back(m);
        }
        int most = 0;
        std::vector<int64_t> expected;
        for (int call = 0; call < 3; call++) {
            modelmix(model, most, expected);
            zu_soundmixer_update();
            for (int i = 0; i < 2 * NBFRAME; i++)
                ASSERT_EQ(mix[i], expected[i]) << "scene " << sc << " call " << call << " value " << i;
            for (size_t v = 0; v < model.size(); v++) {
                int want = ZU_SOUNDMIXER_ALLOCATED | (model[v].playing ? ZU_SOUNDMIXER_PLAYING : 0) |
                           (model[v].loop ? ZU_SOUNDMIXER_LOOP : 0) | (model[v].ended ? ZU_SOUNDMIXER_ENDED : 0);
                EXPECT_EQ(flags((int)v), want) << "scene " << sc << " voice " << v;
                EXPECT_EQ(cursor((int)v), 2 * model[v].u) << "scene " << sc << " voice " << v;
            }
        }
    }
}

TEST(Mixer, InitChecksItsArgumentsAndStartsOnce)
{
    zu_texternplugin *t = zu_driver_start(nullptr, 0x100000, "x");
    EXPECT_EQ(zu_soundmixer_init(3, 1024, 11025, 4096), nullptr);
    EXPECT_EQ(zu_soundmixer_init(2, 1022, 11025, 4096), nullptr);
    EXPECT_EQ(zu_soundmixer_init(2, 1026, 11025, 4096), nullptr);
    EXPECT_EQ(ptr_tsoundmixer.started, 0);
    EXPECT_EQ(zu_soundmixer_allocvoice(0, 0, 64), nullptr); // not started
    EXPECT_EQ(zu_soundmixer_findfreevoice(), -1);
    EXPECT_NE(zu_soundmixer_init(1, 1024, 11025, 4096), nullptr);
    EXPECT_EQ(zu_soundmixer_init(1, 1024, 11025, 4096), nullptr);
    zu_soundmixer_reset();
    zu_soundmixer_freevoice(0); // nothing when stopped
    EXPECT_NE(zu_soundmixer_init(2, 16384, 11025, 2097152), nullptr);
    zu_soundmixer_reset();
    zu_driver_stop(t);
}

TEST_F(MixerTest, VoicesTakeArenaSpace)
{
    start(4096);
    EXPECT_EQ(zu_soundmixer_allocvoice(-1, 0, 64), nullptr);
    EXPECT_EQ(zu_soundmixer_allocvoice(16, 0, 64), nullptr);
    EXPECT_EQ(zu_soundmixer_allocvoice(0, 0, 63), nullptr);
    EXPECT_EQ(zu_soundmixer_allocvoice(0, 0, 2), nullptr);
    EXPECT_EQ(zu_soundmixer_allocvoice(0, 2, 64), nullptr);
    uint8_t *a = static_cast<uint8_t *>(zu_soundmixer_allocvoice(0, 0, 2048));
    uint8_t *b = static_cast<uint8_t *>(zu_soundmixer_allocvoice(1, 1, 2046));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(zu_soundmixer_findfreevoice(), 2);
    EXPECT_EQ(zu_soundmixer_allocvoice(0, 0, 4), nullptr); // already allocated
    EXPECT_EQ(zu_soundmixer_allocvoice(2, 0, 4), nullptr); // arena full
    EXPECT_EQ(flags(2), 0);
    zu_soundmixer_freevoice(0);
    EXPECT_EQ(flags(0), 0);
    EXPECT_EQ(zu_soundmixer_findfreevoice(), 0);
    EXPECT_EQ(zu_soundmixer_allocvoice(2, 0, 2048), a); // the freed space
}

TEST_F(MixerTest, HeadroomFollowsTheMostVoicesEverMixed)
{
    // Nine voices at once: shift by 4 from then on, rounding down.
    for (int v = 0; v < 9; v++) {
        voice(v, 0, std::vector<int16_t>(8, -28));
        zu_soundmixer_playvoice(v, 0, OUTRATE, 255, 0, 0);
    }
    zu_soundmixer_update();
    EXPECT_EQ(mix[0], (-9 * 28) >> 4);
    EXPECT_EQ(mix[2 * 8], 0);
    for (int v = 0; v < 9; v++)
        zu_soundmixer_freevoice(v);
    voice(0, 0, std::vector<int16_t>(8, -28));
    zu_soundmixer_playvoice(0, 0, OUTRATE, 255, 0, 0);
    zu_soundmixer_update();
    EXPECT_EQ(mix[0], -2); // -28 >> 4, not -28 / 16
}

// Odd or mid-frame cursors go down to their frame and stay inside the last
// whole frame: reading stays in the block and left stays left. The arena is
// the voice's size rounded to 4 bytes, so a read past it is an AddressSanitizer
// fault.
TEST_F(MixerTest, CursorsAlignToAFrameInsideTheBlock)
{
    struct {
        int stereo, nbsample, pos, cursor;
    } cases[] = {
        {1, 8, 6, 4},   {1, 8, 15, 12}, {1, 8, 16, 12}, {1, 8, 1000, 12}, {1, 8, -5, 0},
        {1, 9, 17, 12}, {0, 8, 7, 6},   {0, 8, 15, 14}, {1, 8, 2, 0},
    };
    for (const auto &c : cases) {
        start((c.nbsample * 2 + 3) & ~3);
        std::vector<int16_t> s = noise(c.nbsample, (uint32_t)c.pos);
        ASSERT_NE(voice(0, c.stereo, s), nullptr);
        zu_soundmixer_playvoice(0, c.pos, OUTRATE, 255, 0, 0);
        EXPECT_EQ(cursor(0), c.cursor) << c.stereo << " " << c.pos;
        int position = -1;
        zu_soundmixer_getvoicestate(0, nullptr, &position, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(position, c.cursor);
        zu_soundmixer_update();
        int u = c.cursor / 2;
        EXPECT_EQ(mix[0], s[u] >> 2) << c.stereo << " " << c.pos;
        EXPECT_EQ(mix[1], s[u + c.stereo] >> 2) << c.stereo << " " << c.pos;

        // A change of state aligns the same way; a position past the end
        // takes the last frame for both.
        zu_soundmixer_stopvoice(0);
        zu_soundmixer_playvoice(0, 0, OUTRATE, 255, 0, ZU_SOUNDMIXER_LOOP);
        zu_soundmixer_changevoicestate(0, c.pos, 3, OUTRATE, 255, 0, ZU_SOUNDMIXER_LOOP);
        EXPECT_EQ(cursor(0), c.cursor) << c.stereo << " " << c.pos;
        zu_soundmixer_getvoicestate(0, nullptr, &position, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(position, c.pos >= c.nbsample * 2 || c.pos < 0 ? c.cursor : 3);
        zu_soundmixer_update();
        EXPECT_EQ(mix[0], s[u] >> 2);
        EXPECT_EQ(mix[1], s[u + c.stereo] >> 2);
    }
}

TEST_F(MixerTest, PauseStopStateChangeAndEstimate)
{
    voice(0, 1, noise(128, 3));
    zu_soundmixer_playvoice(0, 4, 22050, 300, -300, ZU_SOUNDMIXER_LOOP | 64);
    int pos, estimated, rate, volume, panning, flag;
    zu_soundmixer_getvoicestate(0, &pos, &estimated, &rate, &volume, &panning, &flag);
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(estimated, 4);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(volume, 255);
    EXPECT_EQ(panning, -255);
    EXPECT_EQ(flag, ZU_SOUNDMIXER_ALLOCATED | ZU_SOUNDMIXER_PLAYING | ZU_SOUNDMIXER_LOOP);
    zu_soundmixer_playvoice(0, 40, 100, 1, 1, 0); // already playing: nothing
    EXPECT_EQ(cursor(0), 4);

    // The estimate: rate x frame time / 1000 frames of 4 bytes, modulo the size.
    zu_sys_forcetimer(10.0f);
    zu_soundmixer_updateestimation();
    zu_soundmixer_getvoicestate(0, nullptr, &estimated, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(estimated, (4 + 220 * 4) % 256);

    // Paused: neither mixed nor advanced, still playing.
    zu_soundmixer_pausevoice(0);
    zu_soundmixer_update();
    zu_soundmixer_updateestimation();
    EXPECT_EQ(mix[0], 0);
    zu_soundmixer_getvoicestate(0, &pos, &estimated, nullptr, nullptr, nullptr, &flag);
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(estimated, (4 + 220 * 4) % 256);
    EXPECT_EQ(flag & (ZU_SOUNDMIXER_PLAYING | ZU_SOUNDMIXER_PAUSED), ZU_SOUNDMIXER_PLAYING | ZU_SOUNDMIXER_PAUSED);
    zu_soundmixer_resumevoice(0);

    // The loop wraps and marks the voice; a change takes the loop flag and clears the mark.
    zu_soundmixer_update();
    EXPECT_NE(flags(0) & ZU_SOUNDMIXER_ENDED, 0);
    zu_soundmixer_changevoicestate(0, 10, 99, -5, 255, 0, 0);
    zu_soundmixer_getvoicestate(0, &pos, &estimated, &rate, nullptr, nullptr, &flag);
    EXPECT_EQ(pos, 8);
    EXPECT_EQ(estimated, 99);
    EXPECT_EQ(rate, 0);
    EXPECT_EQ(flag, ZU_SOUNDMIXER_ALLOCATED | ZU_SOUNDMIXER_PLAYING);

    // Stop keeps the allocation; state changes need a playing voice.
    zu_soundmixer_stopvoice(0);
    EXPECT_EQ(flags(0), ZU_SOUNDMIXER_ALLOCATED);
    zu_soundmixer_pausevoice(0);
    zu_soundmixer_changevoicestate(0, 20, 20, 1, 1, 1, ZU_SOUNDMIXER_LOOP);
    EXPECT_EQ(flags(0), ZU_SOUNDMIXER_ALLOCATED);

    // A free voice reports 0 in all six outputs.
    pos = estimated = rate = volume = panning = flag = -1;
    zu_soundmixer_getvoicestate(7, &pos, &estimated, &rate, &volume, &panning, &flag);
    EXPECT_EQ(pos | estimated | rate | volume | panning | flag, 0);
}

// The fourteen operations reach scripts; getvoicestate writes its six
// results into the call's arguments 1 to 6.
TEST_F(MixerTest, ScriptRegistrations)
{
    const char *names[] = {"zu_soundmixer_init",       "zu_soundmixer_allocvoice",    "zu_soundmixer_ginstall",
                           "zu_soundmixer_reset",      "zu_soundmixer_update",        "zu_soundmixer_updateestimation",
                           "zu_soundmixer_freevoice",  "zu_soundmixer_findfreevoice", "zu_soundmixer_playvoice",
                           "zu_soundmixer_stopvoice",  "zu_soundmixer_getvoicestate", "zu_soundmixer_changevoicestate",
                           "zu_soundmixer_pausevoice", "zu_soundmixer_resumevoice"};
    for (const char *name : names) {
        zu_twex *c = zu_testcall("mixer", name, {});
        zu_soundmixer_ginstall(c);
        EXPECT_TRUE(c->instruction[0].operand[0].pointer != 0) << name;
        zu_wex_free(c);
    }
    voice(3, 1, noise(64, 1));
    zu_soundmixer_playvoice(3, 12, 9000, 77, -9, ZU_SOUNDMIXER_LOOP);
    zu_twex *keep = zu_wex_new("keep"); // keeps the registers alive after the call
    zu_twex *c = zu_testcall("mixer", "zu_soundmixer_getvoicestate",
                             {zu_testint(3), zu_testregister('d', 1), zu_testregister('d', 2), zu_testregister('d', 3),
                              zu_testregister('d', 4), zu_testregister('d', 5), zu_testregister('d', 6)});
    zu_soundmixer_ginstall(c);
    zu_wex_callengine(c, 0);
    zu_wex_free(c);
    const int32_t want[6] = {12, 12, 9000,
                             77, -9, ZU_SOUNDMIXER_ALLOCATED | ZU_SOUNDMIXER_PLAYING | ZU_SOUNDMIXER_LOOP};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ((int32_t)zu_testregistervalue(3 * (i + 1)), want[i]) << i;
    zu_wex_free(keep);
}

} // namespace
