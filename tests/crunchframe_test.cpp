// Frame methods 6 to 10: the block codec's stream read from hand-made
// bytes, the packer's choices and its error test, exact round trips at
// quantization 0, method 10's length field, damaged streams that must
// stay inside the frames they were given, and methods 6 to 8 through the
// picture codecs.
#include "zu_test.h"

#include "zu_bitmap.h"
#include "zu_crunch.h"
#include "zu_mem.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> bytes;

// A frame as RGB565 values; bytes() gives its stored form.
struct Frame {
    int w, h;
    std::vector<uint16_t> px;
    Frame(int w_, int h_, uint16_t fill = 0) : w(w_), h(h_), px((size_t)(w_ * h_), fill) {}
    uint16_t &at(int x, int y) { return px[(size_t)(y * w + x)]; }
    bytes data() const
    {
        bytes b;
        for (uint16_t v : px) {
            b.push_back((uint8_t)v);
            b.push_back((uint8_t)(v >> 8));
        }
        return b;
    }
};

const uint16_t RED = 0xF800, GREEN = 0x07E0, BLUE = 0x001F, WHITE = 0xFFFF, GREY = 0x8410;

bytes pack9(const Frame &f, const Frame *previous, int q)
{
    bytes src = f.data(), prev = previous ? previous->data() : bytes();
    bytes out(zu_crunch_getsize(f.w * f.h * 2));
    int size = f.w * f.h * 2 > 0 ? f.w * f.h * 2 : 1;
    zu_crunch_pack9(src.data(), previous ? prev.data() : nullptr, out.data(), f.w, f.h, &size, q);
    out.resize((size_t)size);
    return out;
}

bytes pack10(const Frame &f, const Frame *previous, int q)
{
    bytes src = f.data(), prev = previous ? previous->data() : bytes();
    bytes out(zu_crunch_getsize(f.w * f.h * 2));
    int size = f.w * f.h * 2;
    zu_crunch_pack10(src.data(), previous ? prev.data() : nullptr, out.data(), f.w, f.h, &size, q);
    out.resize((size_t)size);
    return out;
}

struct Unpacked {
    int result;
    Frame frame;
    long read, written;
};

// Decodes into a destination prefilled with fill, with every buffer an
// exact-size block of the memory manager, so that a read or write outside
// any of them is caught in sanitizer builds.
Unpacked unpack(int method, const bytes &stream, const Frame *previous, int w, int h, uint16_t fill = 0x1234)
{
    int n = w * h * 2;
    uint8_t *src = static_cast<uint8_t *>(zu_mem_alloc(stream.empty() ? 1 : (int)stream.size()));
    if (!stream.empty()) memcpy(src, stream.data(), stream.size());
    uint8_t *prev = nullptr;
    if (previous != nullptr) {
        bytes p = previous->data();
        prev = static_cast<uint8_t *>(zu_mem_alloc(n > 0 ? n : 1));
        if (n > 0) memcpy(prev, p.data(), std::min(p.size(), (size_t)n));
    }
    uint8_t *dst = static_cast<uint8_t *>(zu_mem_alloc(n > 0 ? n : 1));
    Frame fillframe(w, h, fill);
    bytes f = fillframe.data();
    if (n > 0) memcpy(dst, f.data(), (size_t)n);
    uint8_t *s = src, *d = dst;
    int r = method == 9 ? zu_crunch_unpack9(&s, prev, &d, w, h, n > 0 ? n : 1, (int)stream.size())
                        : zu_crunch_unpack10(&s, prev, &d, w, h, n > 0 ? n : 1, (int)stream.size());
    Unpacked u{r, Frame(w, h), s - src, d - dst};
    for (int i = 0; i < w * h; i++)
        u.frame.px[(size_t)i] = (uint16_t)(dst[2 * i] | dst[2 * i + 1] << 8);
    zu_mem_dealloc(src);
    if (prev) zu_mem_dealloc(prev);
    zu_mem_dealloc(dst);
    return u;
}

// Every block from the memory manager, which poisons what lies beyond the
// requested bytes (the front end's small cells are not poisoned).
class CrunchFrameTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_mem_nofreelist();
    }
    void TearDown() override
    {
        zu_mem_usefreelist();
        ZuDriverTest::TearDown();
    }
};

TEST_F(CrunchFrameTest, FramesWithoutAWholeBlockPackToOneByte)
{
    for (auto [w, h] : {std::pair{7, 8}, {8, 7}, {5, 100}, {0, 0}}) {
        Frame f(w, h, RED);
        bytes s = pack9(f, &f, 0);
        EXPECT_EQ(s, bytes{0x00}) << w << "x" << h;
        Unpacked u = unpack(9, s, &f, w, h);
        EXPECT_EQ(u.result, 0);
        EXPECT_EQ(u.read, 1);
        EXPECT_EQ(u.written, w * h * 2);
        EXPECT_EQ(u.frame.px, Frame(w, h, 0x1234).px) << "no pixel written";
    }
}

TEST_F(CrunchFrameTest, BlackAgainstBlackIsTwoCopies)
{
    Frame black(16, 8);
    EXPECT_EQ(pack9(black, &black, 0), (bytes{0x00, 0x88, 0x88}));
    EXPECT_EQ(zu_test_consollines(1)[0], "cl8:0,cp8:2,cl4:0,cl2:0,grd:0,cl1:0,cl0:0");
    // The copies take whatever the previous frame holds there.
    Frame previous(16, 8);
    for (int i = 0; i < 128; i++)
        previous.px[(size_t)i] = (uint16_t)(i * 517);
    Unpacked u = unpack(9, {0x00, 0x88, 0x88}, &previous, 16, 8);
    EXPECT_EQ(u.result, 0);
    EXPECT_EQ(u.frame.px, previous.px);
}

TEST_F(CrunchFrameTest, OnlyWholeBlocksAreStoredAndWritten)
{
    // 12x10: one block; columns 8 to 11 and rows 8 and 9 are left alone.
    Frame f(12, 10, BLUE);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            f.at(x, y) = GREEN;
    bytes s = pack9(f, nullptr, 0);
    EXPECT_EQ(s, (bytes{0x40, 0x07, 0xE0}));
    Unpacked u = unpack(9, s, nullptr, 12, 10);
    EXPECT_EQ(u.result, 0);
    EXPECT_EQ(u.written, 240);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 12; x++)
            EXPECT_EQ(u.frame.at(x, y), x < 8 && y < 8 ? GREEN : 0x1234) << x << "," << y;
}

TEST_F(CrunchFrameTest, TypeBytesComeWhereTheyAreNeeded)
{
    // Five flat blocks: the second type byte comes right before the data
    // of the fifth block, its unused entries 0.
    const uint16_t colours[5] = {RED, GREEN, BLUE, WHITE, GREY};
    Frame f(40, 8);
    for (int x = 0; x < 40; x++)
        for (int y = 0; y < 8; y++)
            f.at(x, y) = colours[x / 8];
    bytes s = pack9(f, nullptr, 0);
    EXPECT_EQ(s, (bytes{0x55, 0xF8, 0x00, 0x07, 0xE0, 0x00, 0x1F, 0xFF, 0xFF, 0x40, 0x84, 0x10}));
    EXPECT_EQ(zu_test_consollines(1)[0], "cl8:5,cp8:0,cl4:0,cl2:0,grd:0,cl1:0,cl0:0");
    Unpacked u = unpack(9, s, nullptr, 40, 8);
    EXPECT_EQ(u.result, 0);
    EXPECT_EQ(u.read, (long)s.size());
    EXPECT_EQ(u.frame.px, f.px);
}

// One block decoded from hand-made bytes, rows of RGB565 values expected.
struct BlockCase {
    const char *name;
    bytes stream;
    std::vector<uint16_t> expected; // 64 values
};

std::vector<uint16_t> rows(std::initializer_list<std::vector<uint16_t>> r)
{
    std::vector<uint16_t> out;
    for (auto &row : r)
        out.insert(out.end(), row.begin(), row.end());
    return out;
}

std::vector<uint16_t> repeat(std::vector<uint16_t> row, int n)
{
    std::vector<uint16_t> out;
    for (int i = 0; i < n; i++)
        out.insert(out.end(), row.begin(), row.end());
    return out;
}

TEST_F(CrunchFrameTest, EveryBlockKindDecodesAsStored)
{
    // Four-colour table of white and black: white, A554, 52AA, black.
    const uint16_t W = WHITE, T1 = 0xA554, T2 = 0x52AA, K = 0x0000;
    bytes sixteen = {0xF0, 0xF8, 0x00, 0x07, 0xE0, 0xF8, 0x00}; // a, b, a: ends after three
    for (int i = 0; i < 32; i++)
        sixteen.push_back(i < 4 ? 0x12 : 0x01);
    bytes detail = {0xE0};
    for (int k = 0; k < 4; k++) {
        bytes q = {0xFF, 0xFF, 0x00, 0x00, 0x1B, 0x1B, 0xE4, (uint8_t)(k * 0x55)};
        detail.insert(detail.end(), q.begin(), q.end());
    }
    BlockCase cases[] = {
        {"one colour", {0x40, 0xF8, 0x00}, repeat({RED}, 64)},
        {"quadrants",
         {0x80, 0xFF, 0xFF, 0x00, 0x00, 0x1B},
         rows(
             {repeat(rows({repeat({W}, 4), repeat({T1}, 4)}), 4), repeat(rows({repeat({T2}, 4), repeat({K}, 4)}), 4)})},
        {"cells",
         {0xC0, 0xFF, 0xFF, 0x00, 0x00, 0x1B, 0xE4, 0x00, 0xFF},
         rows({repeat({W, W, T1, T1, T2, T2, K, K}, 2), repeat({K, K, T2, T2, T1, T1, W, W}, 2), repeat({W}, 16),
               repeat({K}, 16)})},
        {"gradient",
         {0xD0, 0x00, 0x00, 0xF8, 0x00, 0x00, 0x00, 0xF8, 0x00},
         repeat({0x0000, 0x2000, 0x4000, 0x6800, 0x8800, 0xB000, 0xD000, 0xF800}, 8)},
        {"quadrant detail", detail,
         rows({repeat({W, T1, T2, K, W, T1, T2, K}, 2),
               {K, T2, T1, W, K, T2, T1, W},
               {W, W, W, W, T1, T1, T1, T1},
               repeat({W, T1, T2, K, W, T1, T2, K}, 2),
               {K, T2, T1, W, K, T2, T1, W},
               {T2, T2, T2, T2, K, K, K, K}})},
        {"sixteen colours", sixteen, rows({repeat({GREEN, RED}, 4), repeat({RED, GREEN}, 28)})},
    };
    for (auto &c : cases) {
        Unpacked u = unpack(9, c.stream, nullptr, 8, 8);
        EXPECT_EQ(u.result, 0) << c.name;
        EXPECT_EQ(u.read, (long)c.stream.size()) << c.name;
        EXPECT_EQ(u.frame.px, c.expected) << c.name;
    }
}

TEST_F(CrunchFrameTest, CopiesComeFromTheOffsetArea)
{
    Frame previous(16, 16);
    for (int i = 0; i < 256; i++)
        previous.px[(size_t)i] = (uint16_t)(i * 0x0101);
    // Block (1, 1) from offset (-8, -8), block (0, 1) from (+7, -5).
    Frame expected(16, 16, 0x1234);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            expected.at(8 + x, 8 + y) = previous.at(x, y);
            expected.at(x, 8 + y) = previous.at(7 + x, 3 + y);
        }
    // Blocks 0 and 1 are one colour (left as they decode), then the copies.
    bytes s = {0x50, 0x12, 0x34, 0x12, 0x34, 0x3F, 0x00};
    Unpacked u = unpack(9, s, &previous, 16, 16);
    EXPECT_EQ(u.result, 0);
    EXPECT_EQ(u.frame.px, expected.px);
}

TEST_F(CrunchFrameTest, PackerPrefersCopiesThenTheSimplestModel)
{
    // Previous frame: a pattern; source: the same pattern moved by (3, 2)
    // in its lower half, so those blocks are found at an offset.
    std::mt19937 rng(3);
    Frame previous(32, 32);
    for (auto &v : previous.px)
        v = (uint16_t)rng();
    Frame f = previous;
    for (int y = 16; y < 32; y++)
        for (int x = 0; x < 32; x++)
            f.at(x, y) = previous.at(std::min(31, x + 3), y - 2);
    // Upper left block: quadrant colours.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            f.at(x, y) = (x < 4) == (y < 4) ? RED : GREEN;
    bytes s = pack9(f, &previous, 0);
    // 16 blocks: 14 copies (own position or offset), 1 of quadrant colours
    // and the last of the lower half, which reads past the frame's right
    // edge, in sixteen colours.
    std::string counts = zu_test_consollines(1)[0];
    EXPECT_EQ(counts, "cl8:0,cp8:13,cl4:1,cl2:0,grd:0,cl1:0,cl0:2");
    Unpacked u = unpack(9, s, &previous, 32, 32);
    EXPECT_EQ(u.result, 0);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            if (!(x >= 24 && y >= 16)) {
                EXPECT_EQ(u.frame.at(x, y), f.at(x, y)) << x << "," << y;
            }
}

// A frame of blocks that each hold at most sixteen colours, of every shape
// the colour models know, and areas of the previous frame moved about.
Frame mixedframe(unsigned seed, Frame *previous, bool copies = true)
{
    std::mt19937 rng(seed);
    Frame f(64, 48);
    for (auto &v : previous->px)
        v = (uint16_t)rng();
    for (int by = 0; by < 6; by++)
        for (int bx = 0; bx < 8; bx++) {
            int kind = (int)(rng() % (copies ? 6 : 5));
            uint16_t c[16];
            for (auto &v : c)
                v = (uint16_t)rng();
            // Copied areas lie wholly inside the previous frame.
            int dx = (int)(rng() % 16) - 8, dy = (int)(rng() % 16) - 8;
            if (bx * 8 + dx < 0 || bx * 8 + dx > 56 || by * 8 + dy < 0 || by * 8 + dy > 40) dx = dy = 0;
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++) {
                    int X = bx * 8 + x, Y = by * 8 + y;
                    uint16_t v;
                    switch (kind) {
                    case 0:
                        v = c[0];
                        break;
                    case 1:
                        v = c[((y >> 2) + (x >> 2)) & 1];
                        break;
                    case 2:
                        v = c[((y >> 1) + (x >> 1)) % 2];
                        break;
                    case 3:
                        v = c[rng() % 16];
                        break;
                    case 4:
                        v = c[(y >> 2) * 4 + (x >> 2) * 2 + rng() % 2];
                        break;
                    default: {
                        v = previous->at(X + dx, Y + dy);
                    }
                    }
                    f.at(X, Y) = v;
                }
        }
    return f;
}

TEST_F(CrunchFrameTest, QuantizationZeroRoundTripsExactly)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        Frame previous(64, 48);
        Frame f = mixedframe(seed, &previous);
        bytes s = pack9(f, &previous, 0);
        Unpacked u = unpack(9, s, &previous, 64, 48);
        EXPECT_EQ(u.result, 0);
        EXPECT_EQ(u.read, (long)s.size());
        EXPECT_EQ(u.frame.px, f.px) << "seed " << seed << ": " << zu_test_consollines(1)[0];
        // Without a previous frame only colour models are used.
        f = mixedframe(seed, &previous, false);
        s = pack9(f, nullptr, 0);
        EXPECT_EQ(unpack(9, s, nullptr, 64, 48).frame.px, f.px) << "seed " << seed;
    }
}

TEST_F(CrunchFrameTest, QuantizationTradesBytesForError)
{
    // A smooth picture: at 8 the blocks take cheaper models and stay close.
    Frame f(64, 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            f.at(x, y) = (uint16_t)(((x * 31 / 63) << 11) | ((y * 63 / 63) << 5) | ((x + y) * 31 / 126));
    Frame black(64, 64);
    bytes exact = pack9(f, &black, 0), coarse = pack9(f, &black, 8);
    EXPECT_LT(coarse.size() * 2, exact.size());
    Unpacked u = unpack(9, coarse, &black, 64, 64);
    ASSERT_EQ(u.result, 0);
    long total = 0;
    for (size_t i = 0; i < f.px.size(); i++) {
        int a = f.px[i], b = u.frame.px[i];
        total += std::abs((a >> 11) - (b >> 11)) + std::abs(((a >> 5) & 63) - ((b >> 5) & 63)) / 2 +
                 std::abs((a & 31) - (b & 31));
    }
    EXPECT_LT(total / (double)f.px.size(), 3.0);
}

TEST_F(CrunchFrameTest, SmoothFourHuedBlocksBecomeGradients)
{
    // A block drawn by the gradient rule from four corners of their own
    // hue: beyond four colours on a line, so at 0 it takes sixteen colours;
    // with room to spare, the four corners alone.
    bytes stream = {0xD0, 0x00, 0x00, 0xF8, 0x00, 0x07, 0xE0, 0x00, 0x1F};
    Frame f = unpack(9, stream, nullptr, 8, 8).frame;
    pack9(f, nullptr, 0);
    EXPECT_EQ(zu_test_consollines(1)[0], "cl8:0,cp8:0,cl4:0,cl2:0,grd:0,cl1:0,cl0:1");
    bytes s = pack9(f, nullptr, 32);
    EXPECT_EQ(zu_test_consollines(1)[0], "cl8:0,cp8:0,cl4:0,cl2:0,grd:1,cl1:0,cl0:0");
    ASSERT_EQ(s.size(), 9u);
    EXPECT_EQ(s[0], 0xD0);
    // Each corner is the mean of the 2x2 pixels there, narrowed.
    bytes corners;
    for (int k = 0; k < 4; k++) {
        int r = 0, g = 0, b = 0;
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 2; x++) {
                int v = f.at((k & 1) * 6 + x, (k >> 1) * 6 + y);
                r += (v >> 8) & 0xF8;
                g += (v >> 3) & 0xFC;
                b += (v << 3) & 0xF8;
            }
        int c = ((r >> 2) & 0xF8) << 8 | ((g >> 2) & 0xFC) << 3 | (b >> 2) >> 3;
        corners.push_back((uint8_t)(c >> 8));
        corners.push_back((uint8_t)c);
    }
    EXPECT_EQ(bytes(s.begin() + 1, s.end()), corners);
}

TEST_F(CrunchFrameTest, ErrorTestSmoothsThenSumsRows)
{
    zu_tbitmap *a = zu_bitmap_create("Block1", 8, 8, 24);
    zu_tbitmap *b = zu_bitmap_create("Block2", 8, 8, 24);
    std::mt19937 rng(5);
    uint8_t *pa = static_cast<uint8_t *>(zu_bitmap_getpicture(a));
    for (int i = 0; i < 192; i++)
        pa[i] = (uint8_t)rng();
    memcpy(zu_bitmap_getpicture(b), pa, 192);
    for (int t : {0, 1, 100, 100000})
        EXPECT_EQ(zu_crunch_packgetblock9error(a, b, t), 0) << t;
    // One channel of one pixel off: rejected at 0.
    static_cast<uint8_t *>(zu_bitmap_getpicture(b))[100] ^= 0x40;
    EXPECT_EQ(zu_crunch_packgetblock9error(a, b, 0), 2147483647);

    // Black against white (248, 252, 248), every neighbour taken: smoothed
    // Y, U, V are 12, 96, 96 and 173, 95, 95; each row sums 8 x 322, -8
    // and -8.
    memset(pa, 0, 192);
    memset(zu_bitmap_getpicture(b), 0, 192);
    uint8_t *pb = static_cast<uint8_t *>(zu_bitmap_getpicture(b));
    for (int i = 0; i < 64; i++) {
        pb[3 * i] = 248;
        pb[3 * i + 1] = 252;
        pb[3 * i + 2] = 248;
    }
    EXPECT_EQ(zu_crunch_packgetblock9error(a, b, 10000), 8 * (2576 + 8 + 8));
    EXPECT_EQ(zu_crunch_packgetblock9error(a, b, 2575), 2147483647);
    EXPECT_EQ(zu_crunch_packgetblock9error(nullptr, b, 10), 2147483647);
    zu_bitmap_free(a);
    zu_bitmap_free(b);
}

TEST_F(CrunchFrameTest, MethodTenIsTheLengthThenLz)
{
    Frame previous(64, 48);
    Frame f = mixedframe(9, &previous);
    bytes nine = pack9(f, &previous, 0);
    bytes ten = pack10(f, &previous, 0);
    ASSERT_GE(ten.size(), 4u);
    int32_t length = (int32_t)(ten[0] | ten[1] << 8 | ten[2] << 16 | ten[3] << 24);
    EXPECT_EQ(length, (int32_t)nine.size());
    // The rest is method 3 of the method-9 stream.
    bytes lz(zu_crunch_getsize((int)nine.size()));
    int n = (int)nine.size();
    zu_crunch_pack3(nine.data(), lz.data(), 0, &n);
    EXPECT_EQ(bytes(ten.begin() + 4, ten.end()), bytes(lz.begin(), lz.begin() + n));

    Unpacked u = unpack(10, ten, &previous, 64, 48);
    EXPECT_EQ(u.result, 0);
    EXPECT_EQ(u.read, (long)ten.size());
    EXPECT_EQ(u.written, 64 * 48 * 2);
    EXPECT_EQ(u.frame.px, f.px);
}

TEST_F(CrunchFrameTest, DamagedStreamsStayInsideTheirFrames)
{
    Frame previous(24, 16);
    std::mt19937 rng(11);
    for (auto &v : previous.px)
        v = (uint16_t)rng();
    Frame f = previous;
    for (int i = 0; i < 100; i++)
        f.px[rng() % f.px.size()] = (uint16_t)rng();
    bytes nine = pack9(f, &previous, 0), ten = pack10(f, &previous, 0);

    // Every cut of a good stream, and corrupted bytes, within bounds.
    for (size_t cut = 0; cut < nine.size(); cut++)
        EXPECT_EQ(unpack(9, bytes(nine.begin(), nine.begin() + (long)cut), &previous, 24, 16).result, -1) << cut;
    for (size_t cut = 0; cut < ten.size(); cut++)
        EXPECT_EQ(unpack(10, bytes(ten.begin(), ten.begin() + (long)cut), &previous, 24, 16).result, -1) << cut;
    for (int round = 0; round < 300; round++) {
        bytes bad = round % 2 ? nine : ten;
        for (int k = 0; k < 3; k++)
            bad[rng() % bad.size()] = (uint8_t)rng();
        unpack(round % 2 ? 9 : 10, bad, &previous, 24, 16);
        bytes noise((size_t)(1 + rng() % 200));
        for (auto &v : noise)
            v = (uint8_t)rng();
        unpack(9, noise, &previous, 24, 16);
        unpack(9, noise, nullptr, 24, 16);
        unpack(10, noise, &previous, 24, 16);
    }

    // Copies from outside the previous frame, or with no previous frame.
    for (uint8_t code : {0x00, 0x7F, 0xF8, 0x8F}) {
        Unpacked u = unpack(9, {0x00, code}, &previous, 8, 8);
        EXPECT_EQ(u.result, -1) << (int)code;
        EXPECT_EQ(u.frame.px, Frame(8, 8, 0x1234).px);
    }
    EXPECT_EQ(unpack(9, {0x00, 0x88}, nullptr, 8, 8).result, -1);
    // A method-10 length beyond the work buffer, or negative.
    for (uint32_t length : {0x7FFFFFFFu, 0x80000000u, 0u, (uint32_t)zu_crunch_getsize(24 * 16 * 2) + 1}) {
        bytes s = ten;
        s[0] = (uint8_t)length;
        s[1] = (uint8_t)(length >> 8);
        s[2] = (uint8_t)(length >> 16);
        s[3] = (uint8_t)(length >> 24);
        EXPECT_EQ(unpack(10, s, &previous, 24, 16).result, -1) << length;
    }
}

TEST_F(CrunchFrameTest, FramesTheDestinationCannotHoldAreRefused)
{
    bytes stream = {0x40, 0xF8, 0x00};
    uint8_t small[64];
    memset(small, 0xAB, sizeof small);
    uint8_t *s = stream.data(), *d = small;
    // 8x8 needs 128 bytes.
    EXPECT_EQ(zu_crunch_unpack9(&s, nullptr, &d, 8, 8, 64, 3), -1);
    EXPECT_EQ(zu_crunch_unpack10(&s, nullptr, &d, 8, 8, 64, 3), -1);
    EXPECT_EQ(zu_crunch_unpack9(&s, nullptr, &d, -8, 8, 64, 3), -1);
    EXPECT_EQ(zu_crunch_unpack9(&s, nullptr, &d, 65536, 65536, 64, 3), -1);
    EXPECT_EQ(s, stream.data());
    EXPECT_EQ(d, small);
    EXPECT_EQ(small[0], 0xAB);
    // Size below 1: nothing happens.
    EXPECT_EQ(zu_crunch_unpack9(&s, nullptr, &d, 8, 8, 0, 3), 0);
    EXPECT_EQ(zu_crunch_unpack10(&s, nullptr, &d, 8, 8, 0, 3), 0);
    EXPECT_EQ(s, stream.data());
    int size = 0;
    uint8_t out[4] = {0xAB};
    zu_crunch_pack9(small, nullptr, out, 8, 8, &size, 0);
    zu_crunch_pack10(small, nullptr, out, 8, 8, &size, 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(out[0], 0xAB);
}

// Frames of one colour per 8 x 8 block, which all three picture codecs
// keep exactly, come back as they were; the cursors move by the packed
// and the frame size.
TEST_F(CrunchFrameTest, PictureLevelsSixToEightPackAndUnpack)
{
    Frame f(16, 8, RED);
    for (int y = 0; y < 8; y++)
        for (int x = 8; x < 16; x++)
            f.at(x, y) = GREEN;
    bytes src = f.data();
    bytes out(zu_crunch_getsize(256), 0xAB);
    int (*packs[3])(const uint8_t *, uint8_t *, int, int, int *) = {zu_crunch_pack6, zu_crunch_pack7, zu_crunch_pack8};
    int (*unpacks[3])(uint8_t **, uint8_t **, int, int, int) = {zu_crunch_unpack6, zu_crunch_unpack7,
                                                                zu_crunch_unpack8};
    for (int m = 0; m < 3; m++) {
        int size = 256;
        EXPECT_EQ(packs[m](src.data(), out.data(), 16, 8, &size), 0) << m + 6;
        ASSERT_GT(size, 0);
        ASSERT_LT(size, 256);
        bytes frame(256 + 1, 0xCD);
        uint8_t *s = out.data(), *d = frame.data();
        EXPECT_EQ(unpacks[m](&s, &d, 16, 8, size), 0) << m + 6;
        EXPECT_EQ(s, out.data() + size);
        EXPECT_EQ(d, frame.data() + 256);
        EXPECT_EQ(bytes(frame.begin(), frame.begin() + 256), src) << m + 6;
        EXPECT_EQ(frame[256], 0xCD);
        // Below 1: nothing happens at all.
        size = 0;
        EXPECT_EQ(packs[m](src.data(), out.data(), 16, 8, &size), 0);
        EXPECT_EQ(size, 0);
        s = src.data();
        d = out.data();
        EXPECT_EQ(unpacks[m](&s, &d, 16, 8, 0), 0);
        EXPECT_EQ(s, src.data());
    }
    // The general entry points still do nothing for frame methods.
    for (int m = 6; m <= 10; m++) {
        int size = 256;
        zu_crunch_pack(src.data(), nullptr, out.data(), 0, &size, m);
        EXPECT_EQ(size, 256);
        uint8_t *s = src.data(), *d = out.data();
        EXPECT_EQ(zu_crunch_unpack(&s, &d, 256, m, 256), -1);
        EXPECT_EQ(s, src.data());
    }
}

} // namespace
