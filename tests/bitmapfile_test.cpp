// Picture files: the VKPF chunk written and read back, the older stored
// layouts built byte by byte from their description, malformed chunks,
// resizing, and pictures drawn onto the screen in the flat and flatalpha
// modes.
#include "zu_test.h"
#include "zu_testchunk.h"

#include "zu_bitmap.h"
#include "zu_crunch.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_screen.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace zu_testchunk;

// Writes pictures to and reads them from one memory file, pic.vkp, and then checks drawing onto a
// small screen. The helpers packed3, packedname and vkpf build a file byte by byte; loadbytes puts
// it in place of the previous one and loads it, and filebytes copies out what a save has written.
// Because the tests share the file's name, TearDown removes it before the driver's own tear-down.
// The screen tests at the end point the global screen at a buffer of their own and restore it
// afterwards.
class BitmapFileTest : public ZuDriverTest {
  protected:
    void TearDown() override
    {
        zu_filememory_uninstall("pic.vkp");
        ZuDriverTest::TearDown();
    }
    // The bytes as a memory file, read with zu_bitmap_load.
    zu_tbitmap *loadbytes(const bytes &b)
    {
        zu_filememory_uninstall("pic.vkp");
        zu_filememory_directinstall("pic.vkp", b.data(), (int)b.size());
        return zu_bitmap_load("pic.vkp");
    }
    bytes filebytes()
    {
        void *p = nullptr;
        int n = 0;
        zu_filememory_getbuffer("pic.vkp", &p, &n);
        return bytes(static_cast<uint8_t *>(p), static_cast<uint8_t *>(p) + n);
    }
};

// n goes in as the raw length and comes back as the packed length, to which the buffer, first
// sized by zu_crunch_getsize, is then cut.
bytes packed3(const bytes &raw)
{
    bytes out((size_t)zu_crunch_getsize((int)raw.size()));
    int n = (int)raw.size();
    zu_crunch_pack(raw.data(), nullptr, out.data(), 0, &n, zu_crunch_typelzss);
    out.resize((size_t)n);
    return out;
}

// NAME of the current layout: uint16 length with terminator, uint16
// packed length, the packed text.
bytes packedname(const std::string &name)
{
    // Both lengths are stored low byte first. The raw length counts the terminator, so "tile"
    // gives 5 and an empty name still gives 1.
    bytes raw(name.begin(), name.end());
    raw.push_back(0);
    bytes p = packed3(raw);
    bytes b = {(uint8_t)raw.size(), (uint8_t)(raw.size() >> 8), (uint8_t)p.size(), (uint8_t)(p.size() >> 8)};
    b.insert(b.end(), p.begin(), p.end());
    return chunk("NAME", b);
}

// A version-6481 VKPF of a 2 x 2 picture; the palette entries i are
// (255 - i, i, 2i, 3i).
struct vkpf {
    bytes name = packedname("tile");
    // size is set by itself and not worked out from the dimensions, so a test can make them
    // disagree. The defaults agree: 2 x 2 pixels of one byte are 4 bytes.
    int32_t sizex = 2, sizey = 2, bits = 8, pack = 0, size = 4;
    bytes pale, pict = {0, 1, 2, 3};
    bool withpale = true, withpict = true;
    // An empty pale stands for the standard palette, not for a missing one. Setting withpale to
    // false leaves the chunk out, and a PALE without content has to be passed in as a finished
    // chunk.
    bytes build() const
    {
        bytes entries;
        for (int i = 0; i < 256; i++)
            entries.insert(entries.end(), {(uint8_t)(255 - i), (uint8_t)i, (uint8_t)(2 * i), (uint8_t)(3 * i)});
        bytes p = pale.empty() ? chunk("PALE", packed3(entries)) : pale;
        return chunk("VKPF", cat({value("VERS", 6481), name, value("SIZX", sizex), value("SIZY", sizey),
                                  value("BITP", bits), value("PACK", pack), value("SIZE", size), withpale ? p : bytes{},
                                  withpict ? chunk("PICT", pict) : bytes{}}));
    }
};

// Keeps the top 5, 6 and 5 bits: (200, 55, 100) gives 0xC800 + 0x01A0 + 0x000C = 0xC9AC.
uint16_t rgb565(int r, int g, int b) { return (uint16_t)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)); }

TEST_F(BitmapFileTest, RoundTripKeepsEveryField)
{
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        zu_tbitmap *b = zu_bitmap_create("dir/brick.tga", 5, 3, bits);
        for (int i = 0; i < b->size; i++)
            b->picture[i] = (uint8_t)(i * 37 + 1);
        for (int i = 0; i < 256; i++)
            b->palette->entries[i] = {(uint8_t)i, (uint8_t)(255 - i), (uint8_t)(i * 3), (uint8_t)(i * 7)};
        // The memcmp below spans the whole tpalette, shadow words included, so entries written by
        // hand need their shadow brought up to date first.
        zu_bitmap_updatepalette(b);
        zu_filememory_uninstall("pic.vkp");
        zu_filememory_directcreate("pic.vkp");
        zu_bitmap_save(b, "pic.vkp");
        zu_tbitmap *r = zu_bitmap_load("pic.vkp");
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->name, "brick");
        EXPECT_EQ(r->sizex, 5);
        EXPECT_EQ(r->sizey, 3);
        EXPECT_EQ(r->bitpixel, bits);
        EXPECT_EQ(r->crunch, 0);
        ASSERT_EQ(r->size, b->size);
        EXPECT_EQ(memcmp(r->picture, b->picture, (size_t)b->size), 0);
        // Only 8-bit pictures store a palette; the others read it as zeros.
        tpalette zero{};
        EXPECT_EQ(memcmp(r->palette, bits == 8 ? b->palette : &zero, sizeof(tpalette)), 0);
        // Stored order: VERS first, PICT last.
        bytes f = filebytes();
        // A chunk opens with a 4-byte tag and a 4-byte size. VERS therefore starts at 8, and the
        // PICT tag stands 8 bytes before the pixels that end the file.
        EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "VKPF");
        EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 12), "VERS");
        EXPECT_EQ(std::string(f.end() - b->size - 8, f.end() - b->size - 4), "PICT");
        zu_bitmap_free(b);
        zu_bitmap_free(r);
    }
}

TEST_F(BitmapFileTest, NullPictureWritesAnEmptyChunk)
{
    zu_filememory_directcreate("pic.vkp");
    int h = -1;
    zu_file_open("pic.vkp", &h, 0);
    EXPECT_EQ(zu_bitmap_savechunck(nullptr, h), 8);
    zu_file_close(h);
    // The size field counts the chunk's own header, hence 8 for a chunk without content.
    EXPECT_EQ(filebytes(), (bytes{'V', 'K', 'P', 'F', 8, 0, 0, 0}));
    zu_bitmap_save(nullptr, "pic.vkp"); // nothing at all
    EXPECT_EQ(filebytes().size(), 8u);
}

TEST_F(BitmapFileTest, OldestLayoutWithHeadAndThreeBytePalette)
{
    // The name field is 16 bytes long, and the X behind the terminator must not show up in the
    // name. Among the numbers that follow, 3 and 2 are the dimensions, 8 the depth and the last 6
    // the byte count.
    bytes head = {'B', 'R', 'I', 'C', 'K', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'X'};
    for (int32_t v : {99, 3, 2, 8, 0, 6})
        put32(head, v);
    bytes rgb;
    for (int i = 0; i < 256; i++)
        rgb.insert(rgb.end(), {(uint8_t)i, (uint8_t)(i ^ 0xFF), (uint8_t)(i / 2)});
    // PICT stands first and HEAD last, so the loader has to find chunks by tag; it cannot rely on
    // meeting the dimensions before the pixels.
    bytes file = chunk("VKPF", cat({chunk("PICT", {7, 6, 5, 4, 3, 2}), chunk("PALE", rgb), chunk("HEAD", head)}));
    zu_tbitmap *b = loadbytes(file);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, "BRICK");
    EXPECT_EQ(b->sizex, 3);
    EXPECT_EQ(b->sizey, 2);
    EXPECT_EQ(b->size, 6);
    EXPECT_EQ(b->picture[0], 7);
    const tpaletteentry &e = b->palette->entries[200];
    // Three-byte entries carry no alpha, and it reads as 0. The colours follow from i = 200: 200 ^
    // 255 = 55 and 200 / 2 = 100.
    EXPECT_EQ(e.alpha, 0);
    EXPECT_EQ(e.red, 200);
    EXPECT_EQ(e.green, 55);
    EXPECT_EQ(e.blue, 100);
    EXPECT_EQ(b->palette->shadow[200], rgb565(200, 55, 100));
    zu_bitmap_free(b);
}

TEST_F(BitmapFileTest, NameAndPaletteLayoutsByVersion)
{
    // The palette block is 256 entries of 4 bytes followed by 256 shadow words of 2 bytes, 1024 +
    // 512 = 1536. The counted name has an int32 length and no terminator.
    bytes fixedname(512, 0), block(1536, 0), counted;
    memcpy(fixedname.data(), "wall", 4);
    block[4 * 9 + 1] = 77;      // entry 9's red
    // Worked out from red 77, the shadow would be 0x4800. Finding 0x0034 after the load shows that
    // the stored word was taken.
    block[1024 + 2 * 9] = 0x34; // its shadow, kept as stored
    put32(counted, 5);
    counted.insert(counted.end(), {'s', 'k', 'y', '0', '1'});
    struct layout {
        int32_t version;
        bytes name, pale;
        const char *expect;
        int red9;
    } cases[] = {
        {1282, chunk("NAME", fixedname), chunk("PALE", bytes(768, 77)), "wall", 77},
        {6000, chunk("NAME", fixedname), chunk("PALE", block), "wall", 77},
        {6225, chunk("NAME", counted), {}, "sky01", 9},
    };
    for (const layout &c : cases) {
        SCOPED_TRACE(c.version);
        vkpf v;
        v.name = c.name;
        v.pale = c.pale;
        bytes file = v.build();
        // The payload lies behind two headers, 8 + 8 = 16. Four bytes replace four, so no chunk
        // size changes.
        memcpy(&file[16], &c.version, 4); // VERS payload
        zu_tbitmap *b = loadbytes(file);
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(b->name, c.expect);
        EXPECT_EQ(b->palette->entries[9].red, c.red9);
        if (c.version == 6000) {
            EXPECT_EQ(b->palette->shadow[9], 0x34);
        }
        zu_bitmap_free(b);
    }
}

TEST_F(BitmapFileTest, PaletteOnlyForEightBits)
{
    vkpf v;
    v.bits = 24;
    v.size = 12;
    v.pict = bytes(12, 9);
    v.withpale = false;
    zu_tbitmap *b = loadbytes(v.build());
    ASSERT_NE(b, nullptr);
    tpalette zero{};
    EXPECT_EQ(memcmp(b->palette, &zero, sizeof zero), 0);
    zu_bitmap_free(b);

    vkpf eight;
    // With 8 bits the pixels are palette indices, so the same omission that a 24-bit picture
    // allows makes the load fail.
    eight.withpale = false;
    EXPECT_EQ(loadbytes(eight.build()), nullptr);

    vkpf unnamed;
    unnamed.name = packedname("");
    b = loadbytes(unnamed.build());
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, "Null_picture");
    EXPECT_EQ(b->palette->entries[3].alpha, 252);
    EXPECT_EQ(b->palette->shadow[3], rgb565(3, 6, 9));
    zu_bitmap_free(b);
}

// Every corruption gives null, with nothing read or written out of bounds
// and nothing left allocated.
TEST_F(BitmapFileTest, MalformedChunksGiveNull)
{
    // Applies one change to an otherwise valid file, so a null result can be put down to that
    // change. The change must take its vkpf by reference, or it would alter a copy.
    auto with = [](auto change) {
        vkpf v;
        change(v);
        return v.build();
    };
    bytes good = vkpf().build();
    bytes longer = good;
    longer[4] += 1; // VKPF claims a byte past the file
    bytes truncated(good.begin(), good.end() - 1);
    bytes version(good);
    version[12] = 2; // VERS chunk of 2 bytes: its int32 runs into NAME
    bytes shortname = packedname("tile");
    // Offset 10 is the low byte of the packed length: 8 bytes of chunk header, then the 2-byte raw
    // length.
    shortname[10] = 200; // packed length past the chunk
    // The packed rows each test a different limit. 16385 x 2 is only 32770 pixels, so the width
    // itself is refused; 8193 x 8193 keeps within the permitted width, but at 4 bytes a pixel it
    // claims 268500996 bytes.
    struct corruption {
        const char *what;
        bytes file;
    } cases[] = {
        {"PICT size beyond its chunk", with([](vkpf &v) { v.size = 5; })},
        {"negative size", with([](vkpf &v) { v.size = -4; })},
        {"fewer bytes than pixels", with([](vkpf &v) { v.sizex = 3; })},
        {"zero width", with([](vkpf &v) { v.sizex = 0; })},
        {"unknown depth", with([](vkpf &v) { v.bits = 13; })},
        {"unknown level", with([](vkpf &v) { v.pack = 11; })},
        // Packed, a few bytes could claim any size.
        {"packed, too wide", with([](vkpf &v) { v.pack = 5, v.sizex = 16385; })},
        {"packed, too tall", with([](vkpf &v) { v.pack = 8, v.sizey = 83886084; })},
        {"packed, too many bytes", with([](vkpf &v) { v.pack = 5, v.bits = 32, v.sizex = v.sizey = 8193; })},
        {"PALE too short", with([](vkpf &v) {
             v.pale = chunk("PALE", {1, 2, 3, 4});
         })},
        {"PALE empty", with([](vkpf &v) { v.pale = chunk("PALE", {}); })},
        {"NAME beyond its chunk", with([&](vkpf &v) { v.name = shortname; })},
        {"NAME missing", with([](vkpf &v) { v.name = {}; })},
        {"PICT missing", with([](vkpf &v) { v.withpict = false; })},
        {"VKPF beyond the file", longer},
        {"file cut short", truncated},
        {"VERS too short", version},
        {"not a picture", chunk("VKPX", {})},
    };
    for (const corruption &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadbytes(c.file), nullptr);
    }
    // This HEAD has 12 bytes behind its header, where the old layout above has 16 for the name and
    // 24 for the numbers.
    bytes head = {'H', 'E', 'A', 'D', 20, 0, 0, 0};
    head.resize(20, 0);
    EXPECT_EQ(loadbytes(chunk("VKPF", head)), nullptr);
    // The unchanged file still loads, which shows that the refusals above do not come from the
    // builder.
    zu_tbitmap *b = loadbytes(good);
    EXPECT_NE(b, nullptr);
    zu_bitmap_free(b);
    // 16384 x 2048 is claimed with only four bytes in PICT. Unpacked data needs a byte count that
    // fits the pixels; packed data is held to the limits on its dimensions instead.
    b = loadbytes(with([](vkpf &v) { v.pack = 5, v.sizex = 16384, v.sizey = 2048; }));
    EXPECT_NE(b, nullptr); // packed, at the bounds
    zu_bitmap_free(b);
    EXPECT_EQ(zu_bitmap_load("missing.vkp"), nullptr);
}

TEST_F(BitmapFileTest, ChangeSizeSamplesFromTheTopLeft)
{
    zu_tbitmap *b = zu_bitmap_create("w", 4, 1, 16);
    uint16_t *p = reinterpret_cast<uint16_t *>(b->picture);
    for (int i = 0; i < 4; i++)
        p[i] = (uint16_t)(0x1111 * (i + 1));
    // Target x takes source x * 4 / 3 rounded down, so 0, 1, 2 give columns 0, 1, 2 and the last
    // column is dropped. Sampling at pixel centres would give 0, 2, 3.
    zu_bitmap_changesize(b, 3, 1);
    // The pointer is fetched again because resizing may put the pixels in another buffer.
    p = reinterpret_cast<uint16_t *>(b->picture);
    EXPECT_EQ(b->size, 6);
    EXPECT_EQ(p[0], 0x1111);
    EXPECT_EQ(p[1], 0x2222);
    EXPECT_EQ(p[2], 0x3333);
    zu_bitmap_changesize(b, 0, 5); // refused
    EXPECT_EQ(b->sizex, 3);
    zu_bitmap_free(b);

    zu_tbitmap *c = zu_bitmap_create("c", 4, 1, 24);
    for (int i = 0; i < 12; i++)
        c->picture[i] = (uint8_t)(i / 3 + 1);
    // Each column appears twice and the single row fills both rows: 8 x 2 x 3 = 48 bytes. The
    // check reads the third byte of each pixel, so a copy of fewer bytes per pixel would fail.
    zu_bitmap_changesize(c, 8, 2);
    ASSERT_EQ(c->size, 48);
    const uint8_t columns[8] = {1, 1, 2, 2, 3, 3, 4, 4};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(c->picture[(y * 8 + x) * 3 + 2], columns[x]);
    zu_bitmap_free(c);
}

// A 4 x 3 screen of its own for the drawing tests.
class ScreenDrawTest : public ZuDriverTest {
  protected:
    uint16_t screen[12];
    tscreen saved;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        // The whole global is copied before it is changed. It must be put back in TearDown, since
        // buffer would otherwise point into a fixture that no longer exists.
        saved = ptr_tscreen;
        ptr_tscreen.current.sizex = 4;
        ptr_tscreen.current.sizey = 3;
        ptr_tscreen.buffer = screen;
        for (uint16_t &s : screen)
            s = rgb565(128, 64, 32);
    }
    void TearDown() override
    {
        ptr_tscreen = saved;
        ZuDriverTest::TearDown();
    }
};

TEST_F(ScreenDrawTest, FlatCopiesWordsAndPaletteShadows)
{
    zu_tbitmap *b16 = zu_bitmap_create("a", 2, 2, 16);
    const uint16_t words[4] = {0x0001, 0xFFFF, 0x1234, 0x8421}; // low bits that channels would lose
    memcpy(b16->picture, words, 8);
    // The 2 x 2 picture hangs over the left and lower edges, so just one of its pixels is visible,
    // at 2 x 4 + 0 = index 8.
    zu_screen_drawbitmap(-1, 2, b16, 0, 0, 0, 0, 0); // factors play no part
    EXPECT_EQ(screen[8], 0xFFFF);                    // source column 1, row 0
    EXPECT_EQ(screen[9], rgb565(128, 64, 32));       // outside the picture
    // Source column 1 would fall at x = 4, which is index 4, the start of the next row, so the
    // right edge must be clipped. Index 4 is checked further down and must still hold the
    // background.
    zu_screen_drawbitmap(3, 0, b16, 0, 255, 255, 255, 255);
    EXPECT_EQ(screen[3], 0x0001);
    EXPECT_EQ(screen[7], 0x1234);

    zu_tbitmap *b8 = zu_bitmap_create("b", 2, 1, 8);
    b8->picture[0] = 5;
    b8->picture[1] = 6;
    b8->palette->shadow[5] = 0x0843; // shadow used as is, not repacked
    zu_screen_drawbitmap(0, 0, b8, 0, 255, 255, 255, 255);
    EXPECT_EQ(screen[0], 0x0843);
    EXPECT_EQ(screen[1], b8->palette->shadow[6]);
    zu_screen_drawbitmap(0, 1, b8, 12, 255, 255, 255, 255); // no such mode
    EXPECT_EQ(screen[4], rgb565(128, 64, 32));
    zu_bitmap_free(b16);
    zu_bitmap_free(b8);
}

TEST_F(ScreenDrawTest, FlatAlphaWeighsBySourceAlphaOrFactor)
{
    // 16 bits: the factor is the weight itself, 128 halves.
    zu_tbitmap *b16 = zu_bitmap_create("a", 1, 1, 16);
    uint16_t white = 0xFFFF;
    memcpy(b16->picture, &white, 2);
    // White reads back as 248, 252, 248, so the differences to the background are 120, 188 and
    // 216. Halved, they give 188, 158 and 140, which the screen word stores as 184, 156 and 136.
    zu_screen_drawbitmap(0, 0, b16, 10, 128, 255, 255, 255);
    EXPECT_EQ(screen[0], rgb565(128 + ((120 * 128) >> 8), 64 + ((188 * 128) >> 8), 32 + ((216 * 128) >> 8)));

    // 8 bits: the entry's alpha times the factor; alpha 0 leaves the pixel.
    zu_tbitmap *b8 = zu_bitmap_create("b", 2, 1, 8);
    // The entries are set without updating the shadow, so the expected colour can come only from
    // the entries. Flat mode, by contrast, takes the shadow words.
    b8->palette->entries[1] = {255, 248, 0, 0};
    b8->palette->entries[2] = {0, 255, 255, 255};
    b8->picture[0] = 1;
    b8->picture[1] = 2;
    // A black target leaves just the weighted source colour in the result.
    screen[4] = 0;
    zu_screen_drawbitmap(0, 1, b8, 10, 255, 255, 255, 255);
    EXPECT_EQ(screen[4], rgb565((248 * 255) >> 8, 0, 0)); // weight 255: 247, stored as 240
    EXPECT_EQ(screen[5], rgb565(128, 64, 32));
    zu_screen_drawbitmap(0, 2, b8, 10, 0, 255, 255, 255); // weight 0
    EXPECT_EQ(screen[8], rgb565(128, 64, 32));
    zu_bitmap_free(b16);
    zu_bitmap_free(b8);
}

} // namespace
