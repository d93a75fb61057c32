// Sound crunch levels: the log table, the code-byte layouts against goldens
// from an independent model of the format (tests/sound_codec_model.py), the
// stereo overlap of levels 4 and 5, damaged codes, and level changes.
#include "zu_test.h"

#include "zu_mem.h"
#include "zu_sound.h"
#include "zu_testhash.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

using SoundCodecTest = ZuDriverTest;

int32_t clamp16(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

// The model's test signal: frames of (left, right), right = left for mono.
std::vector<int16_t> signal(int n, int stereo)
{
    std::vector<int16_t> out;
    for (int i = 0; i < n; i++) {
        int32_t l = (int32_t)(12000 * std::sin(i * 0.7)) + (i * 2311) % 5000 - 2500;
        int32_t r = stereo ? -(int32_t)(20000 * std::cos(i * 0.31)) : l;
        out.push_back((int16_t)clamp16(i % 9 == 4 ? l * 2 : l));
        if (stereo) out.push_back((int16_t)clamp16(r));
    }
    return out;
}

typedef void (*tencoder)(const int16_t *, uint8_t *, int, int *);
typedef void (*tdecoder)(const uint8_t **, int16_t **, int, int, int);
const tencoder encoders[6] = {nullptr,          zu_sound_crunch1, zu_sound_crunch2,
                              zu_sound_crunch3, zu_sound_crunch4, zu_sound_crunch5};
const tdecoder decoders[6] = {
    nullptr, zu_sound_decrunch1, zu_sound_decrunch2, zu_sound_decrunch3, zu_sound_decrunch4, zu_sound_decrunch5};

std::vector<uint8_t> encode(int level, const std::vector<int16_t> &samples, int stereo)
{
    std::vector<uint8_t> codes(samples.size() * 2 + 16, 0xEE);
    int count = (int)samples.size() * 2;
    encoders[level](samples.data(), codes.data(), stereo, &count);
    codes.resize(count);
    return codes;
}

std::vector<int16_t> decode(int level, const std::vector<uint8_t> &codes, int stereo, int frames)
{
    std::vector<int16_t> out((size_t)frames * (stereo + 1));
    const uint8_t *in = codes.data();
    int16_t *o = out.data();
    decoders[level](&in, &o, stereo, (int)out.size() * 2, (int)codes.size());
    EXPECT_EQ(o, out.data() + out.size());
    return out;
}

TEST_F(SoundCodecTest, LogTableFollowsItsRule)
{
    const int32_t *t1 = zu_sound_crunch1table();
    const int checks[][2] = {{0, -32765}, {1, -32411}, {127, -177}, {128, 0}, {129, 179}, {254, 32408}, {255, 32765}};
    for (const auto &c : checks)
        EXPECT_EQ(t1[c[0]], c[1]) << "entry " << c[0];
    for (int i = 1; i < 256; i++)
        EXPECT_LT(t1[i - 1], t1[i]);
}

struct tgolden {
    int level, stereo, frames;
    std::vector<uint8_t> codes;
};

TEST_F(SoundCodecTest, CodeBytesMatchTheModel)
{
    const tgolden goldens[] = {
        {1, 0, 13, {0x72, 0xB1, 0xA1, 0x6A, 0x89, 0x34, 0x6C, 0x6A, 0xA1, 0x9B, 0xB1, 0x87, 0x84}},
        {1, 1, 13, {0x72, 0xB1, 0xA1, 0x6A, 0x89, 0x34, 0x6C, 0x6A, 0xA1, 0x9B, 0xB1, 0x87, 0x84,
                    0x28, 0x85, 0x8F, 0x97, 0x9C, 0x9F, 0xA0, 0x9C, 0x98, 0x90, 0x87, 0x7C, 0x72}},
        {2, 0, 13, {0xF7, 0x77, 0x7F, 0xFF, 0xA5, 0x71, 0x10}},
        {2, 1, 13, {0xFF, 0x7F, 0x7F, 0x7F, 0x7F, 0xF1, 0xF7, 0xF7, 0xA7, 0x57, 0x76, 0x10, 0x18}},
        {3, 0, 13, {0xD5, 0x7F, 0xF5, 0x40}},
        {3, 1, 13, {0xF7, 0x77, 0x7F, 0xDD, 0xDD, 0x55, 0x50}},
        {4, 0, 13, {0x3E, 0x31, 0xE0, 0xF1, 0xDD, 0xC2, 0x30}},
        {4, 1, 12, {0x3E, 0x31, 0xE0, 0xF1, 0xDD, 0xC2, 0x1D, 0xE3, 0xAC, 0x47, 0x54, 0x43}},
        {4, 1, 13, {0x3E, 0x31, 0xE0, 0xF1, 0xDD, 0xC2, 0x1D, 0xE3, 0xAC, 0x47, 0x54, 0x43, 0x50, 0x00}},
        {4, 1, 14, {0x3E, 0x31, 0xE0, 0xF1, 0xDD, 0xC2, 0x32, 0x1D, 0xE3, 0xAC, 0x47, 0x54, 0x43, 0x54}},
        {4, 1, 15, {0x3E, 0x31, 0xE0, 0xF1, 0xDD, 0xC2, 0x32, 0x1D, 0xE3, 0xAC, 0x47, 0x54, 0x43, 0x54, 0x40, 0x00}},
        {5, 0, 13, {0x3F, 0xC0, 0x0F, 0xC0}},
        {5, 1, 12, {0x3F, 0xC0, 0x0F, 0x00, 0xFF, 0xFF}},
        {5, 1, 13, {0x3F, 0xC0, 0x0F, 0x00, 0xFF, 0xFF, 0xC0}},
        {5, 1, 14, {0x3F, 0xC0, 0x0F, 0x00, 0xFF, 0xFF, 0xF0, 0x00}},
        {5, 1, 15, {0x3F, 0xC0, 0x0F, 0x00, 0xFF, 0xFF, 0xF0, 0x00}},
    };
    for (const tgolden &g : goldens) {
        std::vector<uint8_t> codes = encode(g.level, signal(g.frames, g.stereo), g.stereo);
        EXPECT_EQ(codes, g.codes) << "level " << g.level << " stereo " << g.stereo << " frames " << g.frames;
        EXPECT_EQ((int)codes.size(), zu_sound_crunchcodesize(g.level, g.stereo, g.frames));
    }
}

// Levels 4 and 5 in stereo: the right channel starts inside the byte of the
// left channel's last codes, and the decoder reads the left channel's last
// samples from there too, so both decode as the encoder tracked them.
TEST_F(SoundCodecTest, StereoOverlapDecodesTheSharedCodes)
{
    for (int level : {4, 5})
        for (int n = 12; n <= 15; n++) {
            std::vector<int16_t> s = signal(n, 1);
            std::vector<uint8_t> codes = encode(level, s, 1);
            std::vector<int16_t> out = decode(level, codes, 1, n);
            // The right channel's codes are its own: decoding it alone
            // (as a mono stream starting at its first byte) agrees.
            int start = level == 4 ? n / 2 : n / 4;
            std::vector<uint8_t> right(codes.begin() + start, codes.end());
            std::vector<int16_t> alone = decode(level, right, 0, n);
            for (int i = 0; i < n; i++)
                EXPECT_EQ(out[2 * i + 1], alone[i]) << level << " " << n << " " << i;
        }
}

TEST_F(SoundCodecTest, FiveFrameExamples)
{
    // Level 5 stereo, 5 frames: 3 code bytes, the right channel at byte 1.
    std::vector<int16_t> s = signal(5, 1);
    EXPECT_EQ(encode(5, s, 1).size(), 3u);
    // Level 3 mono, 5 frames: 2 code bytes, the fifth code in the top bits
    // of the second byte.
    std::vector<uint8_t> codes = {0x00, 0x40}; // codes 0,0,0,0 then 1
    std::vector<int16_t> out = decode(3, codes, 0, 5);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[4], 7 >> 2); // code 1 adds step >> 2 at the step of index 0
}

TEST_F(SoundCodecTest, FullScaleSquareDoesNotWrapAtLevel1)
{
    std::vector<int16_t> s;
    for (int i = 0; i < 64; i++)
        s.push_back(i / 8 % 2 ? 32767 : -32768);
    std::vector<int16_t> out = decode(1, encode(1, s, 0), 0, 64);
    // A full swing takes two steps; each moves towards the target, never
    // past the range, and the plateau is reached.
    for (int i = 1; i < 64; i++) {
        if (s[i] != s[i - 1]) {
            EXPECT_EQ(out[i] > out[i - 1], s[i] > s[i - 1]) << i;
        }
        if (i % 8 != 0) {
            EXPECT_LT(std::abs(out[i] - s[i]), 700) << i;
        }
    }
}

// Level 1 picks, among the steps that keep p inside 16 bits, the one
// nearest to the sample, the lower code on a tie: checked against the rule
// tried over all 256 codes, from predictors across the range (near the
// ends only some codes are allowed) to samples on, beside and halfway
// between every pair of steps.
TEST_F(SoundCodecTest, Level1TakesTheNearestAllowedStep)
{
    const int32_t *t1 = zu_sound_crunch1table();
    auto rule = [&](int32_t p, int32_t x) {
        int best = -1;
        int32_t besterr = 0;
        for (int k = 0; k < 256; k++) {
            int32_t q = p + t1[k];
            if (q < -32768 || q > 32767) continue;
            if (best < 0 || std::abs(x - q) < besterr) best = k, besterr = std::abs(x - q);
        }
        return best;
    };
    int cases = 0, wrong = 0;
    for (int16_t first : {-32768, -32765, -20000, -177, -1, 0, 1, 179, 20000, 32765, 32767}) {
        std::vector<int16_t> one = {first};
        int32_t p = decode(1, encode(1, one, 0), 0, 1)[0];
        std::vector<int32_t> targets = {-32768, 32767};
        for (int k = 0; k < 255; k++) {
            int32_t mid = t1[k] + (t1[k + 1] - t1[k]) / 2;
            for (int32_t d : {t1[k], t1[k] + 1, mid, mid + 1, t1[k + 1] - 1})
                targets.push_back(p + d);
        }
        for (int32_t x : targets) {
            if (x < -32768 || x > 32767) continue;
            std::vector<int16_t> two = {first, (int16_t)x};
            std::vector<uint8_t> codes = encode(1, two, 0);
            cases++;
            if (codes[1] != rule(p, x)) wrong++;
        }
    }
    EXPECT_GT(cases, 10000);
    EXPECT_EQ(wrong, 0);
}

// Every level's code bytes and decoded samples over a long seeded signal,
// mono and stereo, with odd frame counts: quiet stretches, full-scale
// jumps, tones and noise. The bytes are pinned, whatever loops make them.
TEST_F(SoundCodecTest, CodesAndSamplesArePinned)
{
    std::mt19937 rng(9102);
    std::vector<int16_t> s;
    for (int i = 0; i < 2 * 6007; i++) {
        int32_t v;
        switch (i / 1500 % 4) {
        case 0:
            v = (int32_t)(rng() >> 16) - 32768;
            break;
        case 1:
            v = (int32_t)(30000 * std::sin(i * 0.05)) + (int32_t)(rng() % 2001) - 1000;
            break;
        case 2:
            v = (i / 40 % 2) ? 32767 : -32768;
            break;
        default:
            v = (int32_t)(rng() % 65) - 32;
            break;
        }
        s.push_back((int16_t)clamp16(v));
    }
    struct {
        int level;
        uint64_t codes, samples;
    } pins[] = {{1, 0xf1643fa4fcb93707, 0xb34403350c042ce7},
                {2, 0x7779b8891deb41f9, 0x2b1b05363c5c26fc},
                {3, 0xd8c54f7f0d0465c7, 0xbe11ce132c51a502},
                {4, 0xb1548b73c8713829, 0xb8f79fa098d0c3ad},
                {5, 0xf6f9a7f69ce94cef, 0x7bc9e6a4937f38df}};
    for (auto &p : pins) {
        uint64_t hc = zu_testhash::start, hs = zu_testhash::start;
        for (int stereo : {0, 1})
            for (int frames : {6007, 6006, 6005, 6004}) {
                std::vector<int16_t> in(s.begin(), s.begin() + frames * (stereo + 1));
                std::vector<uint8_t> codes = encode(p.level, in, stereo);
                std::vector<int16_t> out = decode(p.level, codes, stereo, frames);
                hc = zu_testhash::fnv(hc, codes.data(), codes.size());
                hs = zu_testhash::fnv(hs, out.data(), out.size() * 2);
            }
        EXPECT_EQ(hc, p.codes) << "level " << p.level << " codes: 0x" << std::hex << hc;
        EXPECT_EQ(hs, p.samples) << "level " << p.level << " samples: 0x" << std::hex << hs;
    }
}

// Damaged level-3 codes keep the index inside the step table; every level's
// decoder reads no further than the codes it is given.
TEST_F(SoundCodecTest, DamagedCodesStayInside)
{
    std::vector<uint8_t> ups(64, 0x55); // code 1 again and again: index +1 each
    std::vector<int16_t> out = decode(3, ups, 0, 256);
    EXPECT_EQ(out[255], 32767);
    std::vector<uint8_t> downs(64, 0xAA); // code 2: index -1 each, no change of p
    out = decode(3, downs, 0, 256);
    EXPECT_EQ(out[255], 0);
    for (int level = 1; level <= 5; level++) {
        std::vector<uint8_t> few(3, 0xFF);
        uint8_t *block = static_cast<uint8_t *>(zu_mem_alloc(3));
        memcpy(block, few.data(), 3);
        const uint8_t *in = block;
        std::vector<int16_t> many(4000);
        int16_t *o = many.data();
        decoders[level](&in, &o, 1, 8000, 3);
        EXPECT_EQ(in, block + 3);
        zu_mem_dealloc(block);
    }
}

TEST_F(SoundCodecTest, LevelChanges)
{
    std::vector<int16_t> s = signal(301, 1);
    zu_tsound *sound = zu_sound_create("x", 11025, 1, 301);
    memcpy(sound->buffer, s.data(), s.size() * 2);
    for (int level = 1; level <= 5; level++) {
        zu_tsound *c = zu_sound_copy(sound);
        EXPECT_EQ(zu_sound_crunch(c, level), 0);
        EXPECT_EQ(c->level, level);
        EXPECT_EQ(c->size, 301 * 4);
        std::vector<uint8_t> packed((uint8_t *)c->buffer, (uint8_t *)c->buffer + c->crunchsize);
        zu_sound_crunch(c, level); // same level: untouched
        EXPECT_EQ(std::vector<uint8_t>((uint8_t *)c->buffer, (uint8_t *)c->buffer + c->crunchsize), packed);
        EXPECT_EQ(zu_sound_crunch(c, 0), 0);
        EXPECT_EQ(c->crunchsize, c->size);
        std::vector<int16_t> model = decode(level, encode(level, s, 1), 1, 301);
        EXPECT_EQ(std::vector<int16_t>(c->buffer, c->buffer + 602), model) << level;
        zu_sound_free(c);
    }
    // 2 to 4 goes through plain samples.
    zu_tsound *c = zu_sound_copy(sound);
    zu_sound_crunch(c, 2);
    zu_sound_crunch(c, 4);
    zu_sound_crunch(c, 0);
    std::vector<int16_t> via2 = decode(2, encode(2, s, 1), 1, 301);
    EXPECT_EQ(std::vector<int16_t>(c->buffer, c->buffer + 602), decode(4, encode(4, via2, 1), 1, 301));
    zu_sound_free(c);
    // Damaged packed codes: the level change fails and leaves the sound.
    c = zu_sound_copy(sound);
    zu_sound_crunch(c, 3);
    memset(c->buffer, 0xFF, c->crunchsize);
    EXPECT_EQ(zu_sound_crunch(c, 0), -1);
    EXPECT_EQ(c->level, 3);
    zu_sound_free(c);
    zu_sound_free(sound);
}

} // namespace
