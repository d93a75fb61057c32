// Sample editing: frame access, insert and delete, tones, copy, append and
// mix, volume and normalisation, the two smoothing filters, trimming
// silence and conversion; packed sounds are brought to level 0 first.
#include "zu_test.h"

#include "zu_sound.h"

#include <cmath>
#include <vector>

namespace {

using SoundEditTest = ZuDriverTest;

zu_tsound *make(int stereo, std::vector<int16_t> values, int freq = 11025)
{
    zu_tsound *s = zu_sound_create("e", freq, stereo, (int)values.size() / (stereo + 1));
    for (size_t i = 0; i < values.size(); i++)
        s->buffer[i] = values[i];
    return s;
}

std::vector<int16_t> values(const zu_tsound *s) { return std::vector<int16_t>(s->buffer, s->buffer + s->size / 2); }

TEST_F(SoundEditTest, FrameAccess)
{
    zu_tsound *m = make(0, {1, 2, 3});
    int l = -1, r = -1;
    zu_sound_getsample(m, 1, &l, &r);
    EXPECT_EQ(l, 2);
    EXPECT_EQ(r, 2);
    zu_sound_getsample(m, 3, &l, &r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 0);
    zu_sound_setsample(m, 3, 9, 9); // n: nothing
    zu_sound_setsample(m, 0, 30000, 40000);
    EXPECT_EQ(values(m), (std::vector<int16_t>{(30000 + 32767) >> 1, 2, 3}));
    zu_tsound *s = make(1, {1, 2, 3, 4});
    zu_sound_setsample(s, 1, -40000, 5);
    EXPECT_EQ(values(s), (std::vector<int16_t>{1, 2, -32768, 5}));
    // A packed sound is read after decoding.
    zu_sound_crunch(s, 1);
    zu_sound_getsample(s, 1, &l, &r);
    EXPECT_EQ(s->level, 0);
    zu_sound_free(m);
    zu_sound_free(s);
}

TEST_F(SoundEditTest, InsertAndDelete)
{
    zu_tsound *s = make(1, {1, 2, 3, 4, 5, 6});
    zu_sound_insertsample(s, 2, 3); // at n: appended
    EXPECT_EQ(values(s), (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0}));
    zu_sound_insertsample(s, 1, 1);
    EXPECT_EQ(values(s), (std::vector<int16_t>{1, 2, 0, 0, 3, 4, 5, 6, 0, 0, 0, 0}));
    EXPECT_EQ(s->crunchsize, s->size);
    zu_sound_deletesample(s, 5, 6 - 3); // past the end: nothing
    EXPECT_EQ(zu_sound_getnbsample(s), 6);
    zu_sound_deletesample(s, 2, 1);
    EXPECT_EQ(values(s), (std::vector<int16_t>{1, 2, 5, 6, 0, 0, 0, 0}));
    // Sizes past 32 bits are refused.
    EXPECT_EQ(zu_sound_insertsample(s, 0x7FFFFFFF, 0), -1);
    EXPECT_EQ(zu_sound_getnbsample(s), 4);
    zu_sound_free(s);
}

TEST_F(SoundEditTest, VolumeNormaliseMix)
{
    zu_tsound *s = make(0, {100, -16384, 3});
    zu_sound_normalize(s, 32767);
    EXPECT_EQ(values(s), (std::vector<int16_t>{199, -32767, 5}));
    zu_tsound *q = make(0, {0, 0});
    zu_sound_normalize(q, 1000);
    EXPECT_EQ(values(q), (std::vector<int16_t>{0, 0}));
    zu_sound_changevolume(s, -1.5f);
    EXPECT_EQ(values(s), (std::vector<int16_t>{-298, 32767, -7}));
    zu_tsound *src = make(1, {10, 20, 30000, 30000});
    zu_sound_mixsound(q, src); // mono destination takes the left values
    EXPECT_EQ(values(q), (std::vector<int16_t>{10, 30000}));
    zu_sound_mixsound(q, src);
    EXPECT_EQ(values(q), (std::vector<int16_t>{20, 32767}));
    zu_sound_appendsound(q, src, 1); // bytes unchanged, at frame 1
    EXPECT_EQ(values(q), (std::vector<int16_t>{20, 10, 20, 30000, 30000, 32767}));
    zu_tsound *d = make(1, {0, 0, 0, 0});
    zu_sound_copysound(d, 1, src); // the second source frame falls outside
    EXPECT_EQ(values(d), (std::vector<int16_t>{0, 0, 10, 20}));
    zu_sound_free(s);
    zu_sound_free(q);
    zu_sound_free(src);
    zu_sound_free(d);
}

TEST_F(SoundEditTest, Smoothing)
{
    zu_tsound *s = make(0, {0, 0, 160, 0, 0});
    zu_sound_smooth(s);
    // Earlier neighbours are already smoothed.
    int v0 = 160 >> 4;
    int v1 = (3 * v0 + 3 * 160) >> 4;
    int v2 = (8 * 160 + 3 * v1 + v0) >> 4;
    int v3 = (3 * v2 + v1) >> 4;
    int v4 = (3 * v3 + v2) >> 4;
    EXPECT_EQ(values(s), (std::vector<int16_t>{(int16_t)v0, (int16_t)v1, (int16_t)v2, (int16_t)v3, (int16_t)v4}));
    zu_tsound *m = make(0, {0, 0, 0, 0, 1600, 0, 0, 0, 0});
    zu_sound_smoothmore(m);
    EXPECT_EQ(m->buffer[0], 1600 >> 4);
    EXPECT_EQ(m->buffer[1], (2 * 100 + 1600) >> 4);
    zu_sound_free(s);
    zu_sound_free(m);
}

TEST_F(SoundEditTest, RemoveSilence)
{
    zu_tsound *s = make(0, {0, 2048, -2048, 3000, 5, -2049, 100, 0});
    zu_sound_removesilence(s);
    EXPECT_EQ(values(s), (std::vector<int16_t>{3000, 5, -2049}));
    zu_tsound *q = make(1, {2048, -2048, 0, 1});
    zu_sound_removesilence(q);
    EXPECT_EQ(zu_sound_getnbsample(q), 0);
    zu_sound_free(s);
    zu_sound_free(q);
}

TEST_F(SoundEditTest, Tones)
{
    // Phase 0 on the last frame; a quarter turn per frame at freq = rate/4.
    zu_tsound *s = zu_sound_create("t", 8000, 1, 5);
    zu_sound_generatesinus(s, 2000.0f, 10000);
    // Frames 4, 3, 2, 1, 0 are at phases 0, 2048, 4096, 6144, 8192.
    int expect[5] = {0, -10000, 0, 10000, 0};
    for (int i = 0; i < 5; i++) {
        EXPECT_NEAR(s->buffer[2 * i], expect[i], 1) << i;
        EXPECT_EQ(s->buffer[2 * i], s->buffer[2 * i + 1]);
    }
    zu_tsound *q = zu_sound_create("q", 8000, 0, 4);
    zu_sound_generatesquare(q, 2000.0f, 100);
    // s = sin(0) = 0 gives -volume, sin(2048) = 1 -volume, sin(4096) ~ 0, sin(6144) = -1 +volume.
    EXPECT_EQ(q->buffer[3], -100);
    EXPECT_EQ(q->buffer[2], -100);
    EXPECT_EQ(q->buffer[0], 100);
    // A long tone keeps its pitch: where the phase has grown longest (frame
    // 0, the last visited) it still repeats every 25 frames.
    zu_tsound *l = zu_sound_create("l", 11025, 0, 2000000);
    zu_sound_generatesinus(l, 441.0f, 20000);
    for (int k = 0; k < 200; k++)
        ASSERT_NEAR(l->buffer[k], l->buffer[k + 25], 300) << k;
    zu_sound_free(s);
    zu_sound_free(q);
    zu_sound_free(l);
}

TEST_F(SoundEditTest, Convert)
{
    std::vector<int16_t> v;
    for (int i = 0; i < 1000; i++)
        v.push_back((int16_t)(i * 16));
    zu_tsound *s = make(0, v, 22050);
    zu_tsound *ref = make(0, v, 22050);
    zu_sound_smooth(ref);
    zu_sound_smooth(ref);
    zu_sound_convert(s, 11025, 0);
    EXPECT_EQ(zu_sound_getnbsample(s), 500);
    EXPECT_EQ(s->freq, 11025);
    for (int k = 0; k < 500; k++)
        ASSERT_EQ(s->buffer[k], ref->buffer[2 * k]) << k;
    // Smoothed once only when the new rate is above half.
    zu_tsound *a = make(0, v, 11025), *once = make(0, v, 11025);
    zu_sound_smooth(once);
    zu_sound_convert(a, 5513, 0);
    EXPECT_EQ(zu_sound_getnbsample(a), 500);
    EXPECT_EQ(a->buffer[1], once->buffer[1]); // 11025 / 5513 < 2: source frame 1
    // Layout only: mono to stereo duplicates.
    zu_tsound *m = make(0, {7, -9});
    zu_sound_setparentclass(m, m, nullptr);
    zu_sound_convert(m, 11025, 1);
    EXPECT_EQ(values(m), (std::vector<int16_t>{7, 7, -9, -9}));
    EXPECT_EQ(zu_sound_getparentclass(m), m);
    zu_sound_setparentclass(m, nullptr, nullptr);
    zu_sound_free(s);
    zu_sound_free(ref);
    zu_sound_free(a);
    zu_sound_free(once);
    zu_sound_free(m);
}

} // namespace
