// Block fill, move, checksum, pixel spans and box scalers.
#include <gtest/gtest.h>

#include "zu_dsp.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>
#include <zlib.h>

namespace {

// Both fill routines run over the same offsets and counts. The whole buffer is compared after each
// call, so a byte written before the offset or past the count fails as surely as one missed inside
// it.
TEST(DspFill, TouchesExactlyTheCountAtEveryAlignment)
{
    // The largest case ends at 7 + 65 = 72, so guard bytes remain after the filled run in each
    // case.
    alignas(16) uint8_t buffer[128];
    for (int offset = 0; offset < 8; offset++) {
        for (int count : {0, 1, 3, 4, 7, 31, 32, 37, 64, 65}) {
            memset(buffer, 0xEE, sizeof buffer);
            zu_dsp_fill(buffer + offset, 0x1A5, count); // low 8 bits only
            for (int i = 0; i < (int)sizeof buffer; i++) {
                bool inside = i >= offset && i < offset + count;
                ASSERT_EQ(buffer[i], inside ? 0xA5 : 0xEE) << offset << " " << count << " " << i;
            }
            memset(buffer, 0xEE, sizeof buffer);
            zu_dsp_fill64(buffer + offset, 0x42, count);
            for (int i = 0; i < (int)sizeof buffer; i++) {
                bool inside = i >= offset && i < offset + count;
                ASSERT_EQ(buffer[i], inside ? 0x42 : 0xEE) << offset << " " << count << " " << i;
            }
        }
    }
    zu_dsp_fill(buffer, 0, -3); // nothing for negative counts
    // Large blocks take another way: the same bytes, edges untouched.
    std::vector<uint8_t> big(8192 + 16);
    // The counts sit on both sides of 4096 and run up to 8191. The furthest end is 3 + 8191 =
    // 8194, inside the 8208 bytes. The value 0x3C7 must again be cut to its low byte, 0xC7.
    for (int offset : {0, 1, 3}) {
        for (int count : {4095, 4096, 4097, 8191}) {
            std::fill(big.begin(), big.end(), 0xEE);
            zu_dsp_fill(big.data() + offset, 0x3C7, count);
            for (int i = 0; i < (int)big.size(); i++) {
                bool inside = i >= offset && i < offset + count;
                ASSERT_EQ(big[i], inside ? 0xC7 : 0xEE) << offset << " " << count << " " << i;
            }
        }
    }
}

// The source comes first and the destination second, the reverse of memcpy. Four by four offsets
// cover each pairing of positions within a 32-bit word.
TEST(DspMove, EveryAlignmentPairCopiesEveryByte)
{
    alignas(16) uint8_t source[200], destination[200];
    // 13 is odd, so the 200 values are all different modulo 256, and a copy that slips by one or
    // more bytes cannot match by chance.
    for (int i = 0; i < 200; i++) source[i] = (uint8_t)(i * 13 + 1);
    for (int so = 0; so < 4; so++) {
        for (int d = 0; d < 4; d++) {
            for (int length : {0, 1, 2, 3, 5, 33, 100}) {
                memset(destination, 0, sizeof destination);
                zu_dsp_move(source + so, destination + d, length);
                ASSERT_EQ(memcmp(destination + d, source + so, length), 0) << so << d << length;
                for (int i = d + length; i < 200; i++) ASSERT_EQ(destination[i], 0);
            }
        }
    }
}

// The destination lies below the source and the ranges overlap for each shift here. A
// front-to-back copy is right in this direction, because a write only lands on bytes that have
// already been read.
TEST(DspMove, DownwardOverlapMatchesSeparateCopy)
{
    for (int shift : {1, 2, 4, 8, 40}) {
        std::vector<uint8_t> buffer(300), expected(300);
        for (int i = 0; i < 300; i++) buffer[i] = (uint8_t)(i * 7);
        expected = buffer;
        // The expected bytes pass through a separate vector, so memcpy never sees overlapping
        // ranges. The last 100 bytes of expected stay as they were and catch an overrun.
        std::vector<uint8_t> copy(buffer.begin() + shift, buffer.begin() + shift + 200);
        memcpy(expected.data(), copy.data(), 200);
        zu_dsp_move(buffer.data() + shift, buffer.data(), 200);
        EXPECT_EQ(buffer, expected) << shift;
    }
}

// Averages two 5-6-5 pixels in one addition. The mask clears the lowest red and green bits, which
// the shift would otherwise push into the field below; the lowest blue bit may stay, as it falls
// off the end. The sum is held in an int, so the top carry survives: 0xF800 and 0x001F give
// (0xF000 + 0x001F) >> 1 = 0x780F.
uint16_t avg(uint16_t p, uint16_t q) { return (uint16_t)(((p & 0xF7DF) + (q & 0xF7DF)) >> 1); }

TEST(DspBox, DoubleWithInterpolation)
{
    uint16_t one = 0x1234, out1[4];
    zu_dsp_boxdouble16(&one, out1, 1, 1);
    for (uint16_t v : out1) EXPECT_EQ(v, 0x1234);

    // Two pixels wide and one high becomes 4 x 2. Odd columns hold the average with the right
    // neighbour; the last column has none, so it repeats its pixel. With a single source row, both
    // output rows are equal.
    uint16_t pq[2] = {0xF800, 0x001F}, out2[8];
    zu_dsp_boxdouble16(pq, out2, 2, 1);
    uint16_t row[4] = {0xF800, avg(0xF800, 0x001F), 0x001F, 0x001F};
    for (int r = 0; r < 2; r++)
        for (int j = 0; j < 4; j++) EXPECT_EQ(out2[r * 4 + j], row[j]);

    // One pixel wide and two high becomes 2 x 4, so out3[2] is the first pixel of row 1 and
    // out3[6] the first of row 3.
    uint16_t col[2] = {0x07E0, 0x0000}, out3[8];
    zu_dsp_boxdouble16(col, out3, 1, 2);
    EXPECT_EQ(out3[2], avg(0x07E0, 0x0000)); // row 1 between rows 0 and 2
    EXPECT_EQ(out3[6], 0x0000);              // last row copies row 2
}

TEST(DspBox, ZoomPicksNearestAndInvertSwapsBytes)
{
    uint16_t s[16];
    // The high byte is set to 1 so that it differs from the low byte in all pixels but the second,
    // which makes a byte swap visible.
    for (int i = 0; i < 16; i++) s[i] = (uint16_t)(i | 0x100);
    uint16_t d[4];
    // The step is 4 / 2 = 2 in both directions, so columns 0 and 2 of rows 0 and 2 are taken:
    // indexes 0, 2, 8 and 10.
    zu_dsp_boxzoom16(s, 4, 4, d, 2, 2);
    EXPECT_EQ(d[0], s[0]);
    EXPECT_EQ(d[1], s[2]);
    EXPECT_EQ(d[2], s[8]);
    EXPECT_EQ(d[3], s[10]);
    zu_dsp_boxzoominvert16(s, 4, 4, d, 2, 2);
    EXPECT_EQ(d[1], 0x0201);

    uint16_t two[2] = {0x1122, 0x3344}, doubled[8];
    zu_dsp_boxdoubleinvert16(two, doubled, 2, 1);
    // Unlike zu_dsp_boxdouble16, the inverting form repeats pixels and does not average them. Both
    // output rows are the same, hence j % 4 below.
    uint16_t want[4] = {0x2211, 0x2211, 0x4433, 0x4433};
    for (int j = 0; j < 8; j++) EXPECT_EQ(doubled[j], want[j % 4]);
}

// Enlargements repeat rows and columns and reductions skip them, always at
// the 16.16 steps source size / destination size, for either direction.
TEST(DspBox, ZoomFollowsTheSixteenSixteenSteps)
{
    struct tcase {
        int sw, sh, dw, dh;
    };
    for (tcase c : {tcase{3, 2, 7, 5}, tcase{5, 7, 2, 3}, tcase{640, 480, 1024, 768}, tcase{4, 4, 4, 4}}) {
        std::vector<uint16_t> src((size_t)c.sw * c.sh), dst((size_t)c.dw * c.dh);
        // The multiplier scatters the index, so neighbouring pixels differ and a column picked one
        // too early or too late shows up.
        for (size_t i = 0; i < src.size(); i++) src[i] = (uint16_t)(i * 2654435761u >> 16);
        for (int invert = 0; invert < 2; invert++) {
            (invert ? zu_dsp_boxzoominvert16 : zu_dsp_boxzoom16)(src.data(), c.sw, c.sh, dst.data(), c.dw, c.dh);
            // The division rounds down, so the last position stays below the source size. For 3 to
            // 7 the step is 196608 / 7 = 28086, and the seven columns read source columns 0, 0, 0,
            // 1, 1, 2, 2.
            int32_t stepx = (c.sw << 16) / c.dw, stepy = (c.sh << 16) / c.dh;
            // Mismatches are counted and checked once per case, because the largest case has
            // 786432 pixels and could otherwise print a message for each.
            int wrong = 0;
            for (int y = 0; y < c.dh; y++)
                for (int x = 0; x < c.dw; x++) {
                    uint16_t v = src[(size_t)((y * stepy) >> 16) * c.sw + ((x * stepx) >> 16)];
                    if (invert) v = (uint16_t)(v << 8 | v >> 8);
                    wrong += dst[(size_t)y * c.dw + x] != v;
                }
            EXPECT_EQ(wrong, 0) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " invert " << invert;
        }
    }
}

TEST(DspSpans, ConvertersAndOddInvert)
{
    uint16_t table16[256];
    for (int i = 0; i < 256; i++) table16[i] = (uint16_t)(i * 3);
    uint8_t index[3] = {0, 1, 255};
    uint16_t out16[6];
    zu_dsp_flush8to16(index, out16, table16, 3);
    EXPECT_EQ(out16[2], 765);
    uint16_t pixels[2] = {7, 9};
    // Each pixel is written twice in a row, so the output is 7, 7, 9, 9.
    zu_dsp_flushdouble16(pixels, out16, 2);
    EXPECT_EQ(out16[1], 7);
    EXPECT_EQ(out16[2], 9);

    std::vector<uint32_t> table32(65536);
    // The shift binds tighter than the or, and 65535 << 4 stays clear of the top byte. Pixel 7
    // maps to 0xAA000070, so storing the whole word would put 0xAA in byte 3 of its slot.
    for (int i = 0; i < 65536; i++) table32[i] = 0xAA000000u | (uint32_t)i << 4;
    uint8_t slots[8];
    memset(slots, 0xEE, sizeof slots);
    zu_dsp_flush16to24(pixels, slots, table32.data(), 2);
    EXPECT_EQ(slots[0], 0x70);
    EXPECT_EQ(slots[3], 0xEE); // byte 3 left alone
    EXPECT_EQ(slots[4], 0x90);

    uint16_t d[2] = {0xFFFF, 0x0000}, s[2] = {0x0000, 0xFFFF};
    // The destination is also an input: each pixel becomes the average of the source and what was
    // there before, here 0x7BEF.
    zu_dsp_flushblur16(s, d, 2);
    EXPECT_EQ(d[0], avg(0, 0xFFFF));

    // The count is in bytes here, not pixels. Two whole pairs are swapped to 2, 1, 4, 3, and the 9
    // marks the byte that must not be written.
    uint8_t bytes[5] = {1, 2, 3, 4, 5}, swapped[5] = {0, 0, 0, 0, 9};
    zu_dsp_invert16(bytes, swapped, 5);
    EXPECT_EQ(swapped[0], 2);
    EXPECT_EQ(swapped[3], 3);
    EXPECT_EQ(swapped[4], 9); // the odd last byte is left alone
}

// The engine's register is zlib's crc32 started from all ones and left
// uncomplemented: engine(d) = ~crc32(0xFFFFFFFF, d).
uint32_t zlibrelation(const uint8_t *p, int n) { return ~(uint32_t)crc32(0xFFFFFFFFul, p, (uInt)n); }

TEST(DspCrc, BothPathsMatchZlibAtRandomLengthsAndAlignments)
{
    std::mt19937 rng(17);
    std::vector<uint8_t> buffer(70000);
    for (auto &b : buffer)
        b = (uint8_t)rng();
    // The fixed lengths sit on and beside powers of two, where a block loop hands over to its
    // tail. The random ones added below fill the gaps, and the constant seed makes each run repeat
    // them.
    std::vector<int> lengths = {0, 1, 7, 8, 15, 16, 63, 64, 65, 127, 128, 2047, 2048, 2049, 4095, 4096, 65536};
    for (int i = 0; i < 300; i++)
        lengths.push_back((int)(rng() % 9000));
    for (int n : lengths) {
        // The furthest read ends at 63 + 65536 = 65599, inside the 70000 bytes.
        int offset = (int)(rng() % 64);
        const uint8_t *p = buffer.data() + offset;
        // zlib inverts the value it is given and the value it returns. Passing all ones therefore
        // starts the register at 0, and the ~ in zlibrelation removes the final inversion. A
        // length of 0 gives 0.
        uint32_t want = zlibrelation(p, n);
        ASSERT_EQ(zu_dsp_getcrcportable(p, n), want) << n << " at +" << offset;
        ASSERT_EQ(zu_dsp_getcrcfold(p, n), want) << n << " at +" << offset;
        ASSERT_EQ(zu_dsp_getcrc(p, n), want) << n << " at +" << offset;
    }
    // A fixed value that does not depend on zlib. The next check requires a negative length to
    // give 0, the same as an empty block.
    EXPECT_EQ(zu_dsp_getcrcportable("abc", 3), 0xCA6598D0u);
    EXPECT_EQ(zu_dsp_getcrcfold(buffer.data(), -1), 0u);
}

TEST(DspCrc, LongRunsOfOneByteValue)
{
    // Zeros leave the register at 0 from start 0; ones do not. Both fast
    // paths must carry the register across their blocks the same way.
    for (int value : {0x00, 0xFF, 0x5A}) {
        std::vector<uint8_t> run(20000, (uint8_t)value);
        // For the zero run the expected value is 0 at each length, so only the 0xFF and 0x5A runs
        // can reveal a skipped or repeated block.
        for (int n : {64, 2048, 2049, 20000}) {
            uint32_t want = zlibrelation(run.data(), n);
            EXPECT_EQ(zu_dsp_getcrcportable(run.data(), n), want) << value << " " << n;
            EXPECT_EQ(zu_dsp_getcrcfold(run.data(), n), want) << value << " " << n;
        }
    }
}

} // namespace
