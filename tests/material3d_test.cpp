// Materials: normalisation of textures, the MATE chunk, accessors and
// their limits, the hand-over to the renderer, and material arrays.
#include "zu_test.h"
#include "zu_testchunk.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_material3d.h"
#include "zu_mem.h"

#include <cstring>
#include <fstream>
#include <iterator>

using namespace zu_testchunk;

namespace {

// Each test gets an option field of its own, installed as the system field, so a compression
// option set in one test cannot reach the next. A test that inserts no option runs with an empty
// field.
class Material3dTest : public ZuFolderTest {
  protected:
    zu_tfield *options = nullptr;
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        zu_bitmap_install();
        options = zu_field_new();
        zu_sys_setfield(options);
    }
    void TearDown() override
    {
        // The field is detached before it is freed, so the system does not hold a pointer to freed
        // memory while the base fixture shuts down.
        zu_sys_setfield(nullptr);
        zu_field_free(options);
        ZuFolderTest::TearDown();
    }
    // The table-driven test and the flag test empty the field with zu_field_deleteall before
    // calling this again, so one key of this name is present at a time.
    void compression(const char *text) { zu_field_insertkey(options, "importer_texturecompression", text, ""); }
};

// A picture whose every pixel has the given alpha (32 bits) or is opaque.
zu_tbitmap *picture(int w, int h, int bitpixel, int alpha = 255)
{
    zu_tbitmap *b = zu_bitmap_create("tex", w, h, bitpixel);
    uint8_t *p = static_cast<uint8_t *>(zu_bitmap_getpicture(b));
    int n = zu_bitmap_getsize(b);
    // The cast wraps the value at 256, so byte 37 gets 259 - 256 = 3. The bytes vary along the
    // picture and are the same on every run.
    for (int i = 0; i < n; i++)
        p[i] = (uint8_t)(i * 7);
    // Byte 0 of a 32-bit pixel is its alpha, so this pass overwrites what the fill put there. A
    // negative alpha alternates: pixel 0 gets 0, pixel 1 gets 255, which makes the transparency
    // real.
    if (bitpixel == 32)
        for (int i = 0; i < w * h; i++)
            p[4 * i] = (uint8_t)(alpha < 0 ? (i & 1) * 255 : alpha);
    return b;
}

bytes picturechunk(zu_tbitmap *b)
{
    // The bitmap's own writer yields a complete VKPF chunk, header included, so callers place the
    // bytes inside a MATE without wrapping them again. The caller still owns the bitmap and frees
    // it.
    return written([&](int h) { zu_bitmap_savechunck(b, h); });
}

std::vector<std::string> lastlines(int n) { return zu_test_consollines(n); }

TEST_F(Material3dTest, NormalisationSquaresThenRoundsDownToAPowerOfTwo)
{
    // The expected sides follow the shorter side: 300 x 200 gives 128 from 200, and 15 x 40 gives
    // 8 from 15. Rounding 5 down would give 4, but the result is 8, so small pictures are brought
    // up to a lower bound.
    struct {
        int w, h, side;
    } cases[] = {{300, 200, 128}, {5, 5, 8}, {2100, 2100, 2048}, {64, 64, 64}, {15, 40, 8}, {1023, 1023, 512}};
    for (auto c : cases) {
        zu_tbitmap *b = picture(c.w, c.h, 8);
        zu_material3d_checkbitmap(b, 1);
        EXPECT_EQ(zu_bitmap_getsizex(b), c.side) << c.w << " x " << c.h;
        EXPECT_EQ(zu_bitmap_getsizey(b), c.side) << c.w << " x " << c.h;
        EXPECT_EQ(zu_bitmap_getcrunch(b), 0) << "no option leaves the picture uncompressed";
        zu_bitmap_free(b);
    }
}

TEST_F(Material3dTest, CompressionFollowsTheOptionAndTheMaterialsSwitch)
{
    // Every picture goes in with 32 bits, so bitpixel shows what was done to it: 24 when the alpha
    // is dropped, 8 for a palette, 32 when the format stays. The first two rows also show that the
    // option is matched in either letter case.
    struct {
        const char *option;
        int alpha, compress, bitpixel, crunch;
    } cases[] = {
        {"RGB", 255, 1, 24, 5},   // opaque alpha goes
        {"rgb", -1, 1, 32, 5},    // real alpha stays
        {"other", 255, 0, 24, 5}, // no compression: packed whatever the option
        {"paletted", 255, 1, 8, 5}, {"unknown", 255, 1, 32, 0},
    };
    for (auto c : cases) {
        // Without this the previous row's key would still be in the field when the next one is
        // inserted, and the row could be judged by the wrong option.
        zu_field_deleteall(options);
        compression(c.option);
        zu_tbitmap *b = picture(16, 16, 32, c.alpha);
        zu_material3d_checkbitmap(b, c.compress);
        EXPECT_EQ(zu_bitmap_getbitpixel(b), c.bitpixel) << c.option;
        EXPECT_EQ(zu_bitmap_getcrunch(b), c.crunch) << c.option;
        zu_bitmap_free(b);
    }
}

TEST_F(Material3dTest, AnAlreadyCrunchedTextureKeepsItsLevel)
{
    compression("paletted");
    zu_tbitmap *b = picture(16, 16, 24);
    // Level 3 differs from the level 5 that packing gives elsewhere in these tests. Switch 0 below
    // would otherwise pack the picture whatever the option, so an unchanged 3 with 24 bits shows
    // that a packed picture is passed over.
    zu_bitmap_crunch(b, 3);
    zu_material3d_checkbitmap(b, 0);
    EXPECT_EQ(zu_bitmap_getcrunch(b), 3);
    EXPECT_EQ(zu_bitmap_getbitpixel(b), 24);
    zu_bitmap_free(b);

    // The material's flag 4 asks for packing at level 5.
    zu_tmaterial3d *m = zu_material3d_new();
    // The switch has to be off before the picture goes in, because zu_material3d_setbitmap does
    // the packing on the way.
    zu_material3d_setcompression(m, 0);
    zu_field_deleteall(options);
    compression("dct");
    zu_material3d_setbitmap(m, picture(8, 8, 24));
    EXPECT_EQ(zu_bitmap_getcrunch(zu_material3d_getbitmap(m)), 5);
    zu_material3d_free(m);
}

TEST_F(Material3dTest, AccessorsClampAndDeriveTheSwitches)
{
    zu_tmaterial3d *m = zu_material3d_new();
    // The speed is held to 0 to 65535: 70000 comes back as 65535 and -5 as 0. The limits belong to
    // the setter; a loaded chunk can hold values beyond them.
    zu_material3d_setanimationspeed(m, 70000);
    EXPECT_EQ(zu_material3d_getanimationspeed(m), 65535);
    zu_material3d_setanimationspeed(m, -5);
    EXPECT_EQ(zu_material3d_getanimationspeed(m), 0);
    // Both animation sizes are held to 0 to 7, so -3 becomes 0 and 9 becomes 7. The outputs start
    // at -1, outside that range, so a getter that wrote nothing would show.
    zu_material3d_setanimationsize(m, -3, 9);
    int x = -1, y = -1;
    zu_material3d_getanimationsize(m, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 7);

    // Dynamic turns mipmaps and compression off in the getters only.
    EXPECT_EQ(zu_material3d_getmipmap(m), 1);
    zu_material3d_setdynamic(m, 1);
    EXPECT_EQ(zu_material3d_getmipmap(m), 0);
    EXPECT_EQ(zu_material3d_getcompression(m), 0);
    EXPECT_EQ(zu_material3d_getfiltering(m), 1);
    // The flags hold the dynamic bit alone, although mipmaps and compression now read as 0. The
    // getters work this out from the dynamic bit, and the material's own switches stay as they
    // were set.
    EXPECT_EQ(m->flags, ZU_MATERIAL3D_DYNAMIC);
    // The flag bits are stored as negatives: turning filtering off adds a NOFILTERING bit, so a
    // material with no flags has filtering on.
    zu_material3d_setfiltering(m, 0);
    EXPECT_EQ(m->flags, ZU_MATERIAL3D_DYNAMIC | ZU_MATERIAL3D_NOFILTERING);

    zu_material3d_setanimationtypewave(m);
    EXPECT_EQ(zu_material3d_isanimationtypewave(m), 1);
    EXPECT_EQ(zu_material3d_isanimationenabled(m), 1);
    zu_material3d_disableanimation(m);
    EXPECT_EQ(zu_material3d_isanimationenabled(m), 0);

    int marker = 0;
    zu_material3d_sethandle3d(m, &marker);
    EXPECT_EQ(zu_material3d_gethandle3d(m), &marker);
    // The handle is the address of a local variable and is compared, not read through. It goes
    // back to null here, so the free at the end does not meet a pointer into the stack.
    zu_material3d_sethandle3d(m, nullptr);
    EXPECT_EQ(zu_material3d_gethandle3d(m), nullptr);

    // A null material: getters give 0, setters do nothing.
    zu_material3d_setanimationsize(nullptr, 1, 1);
    // y still holds 7 from the call above, so a sum of 0 shows that on a null material the getter
    // writes zeros and does not leave its outputs alone.
    zu_material3d_getanimationsize(nullptr, &x, &y);
    EXPECT_EQ(x + y, 0);
    EXPECT_EQ(zu_material3d_getfiltering(nullptr), 0);
    zu_material3d_free(m);
}

// The release callback is a plain function with no room for a test's own state, so the count lives
// at file level. Tests set it to 0 just before the step they measure.
int released = 0;
void countrelease(void *) { released++; }

TEST_F(Material3dTest, FreeReleasesTheParentAndCopyDropsIt)
{
    zu_tmaterial3d *m = zu_material3d_new();
    zu_material3d_setbitmap(m, picture(8, 8, 24));
    zu_material3d_setanimationspeed(m, 300);
    m->nextframe = 4;
    int parent = 0;
    zu_material3d_setparentclass(m, &parent, countrelease);
    // The copy must not take the parent along: with the same parent in both materials, freeing
    // both would release it twice. The bitmap has to be a separate one for the same reason, since
    // each material is freed on its own below.
    zu_tmaterial3d *c = zu_material3d_copy(m);
    EXPECT_EQ(zu_material3d_getparentclass(c), nullptr);
    EXPECT_NE(zu_material3d_getbitmap(c), zu_material3d_getbitmap(m));
    EXPECT_EQ(c->animationspeed, 300);
    EXPECT_EQ(c->nextframe, 4);
    released = 0;
    zu_material3d_free(m);
    EXPECT_EQ(released, 1);
    zu_material3d_free(c);
    // The count stays at 1 because the copy has no parent to release.
    EXPECT_EQ(released, 1);
}

TEST_F(Material3dTest, HandMadeChunkLoadsAndSavesBackByteForByte)
{
    // An 8 x 8 picture without compression is left as it is by the save's
    // normalisation; the stored PMAT values are kept unclamped.
    zu_tbitmap *b = picture(8, 8, 24);
    bytes vkpf = picturechunk(b);
    zu_bitmap_free(b);
    bytes pmat;
    // Of the five values, the first, third and fifth come back below as animationtype,
    // animationspeed and animationsizey; the byte comparison covers the other two. 70000 and -1
    // lie outside what the setters accept, so the loader must store the values directly.
    for (int v : {9, 0x10, 70000, 12, -1})
        put32(pmat, v);
    bytes mate = chunk("MATE", cat({value("VERS", 6481), vkpf, chunk("PMAT", pmat)}));

    zu_tmaterial3d *m = readback(mate, [](int h, int n) { return zu_material3d_loadchunck(h, n, 0); });
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->animationtype, 9);
    EXPECT_EQ(m->animationspeed, 70000);
    EXPECT_EQ(m->animationsizey, -1);
    EXPECT_EQ(zu_bitmap_getsizex(zu_material3d_getbitmap(m)), 8);
    bytes again = written([&](int h) { zu_material3d_savechunck(m, h); });
    // Equality of the bytes also fixes the order VERS, VKPF, PMAT and the version number 6481 that
    // the writer puts in. A change to either breaks this test.
    EXPECT_EQ(again, mate);
    zu_material3d_free(m);
}

TEST_F(Material3dTest, NullMaterialIsAnEmptyChunkThatLoadsSilently)
{
    bytes empty = written([](int h) { zu_material3d_savechunck(nullptr, h); });
    EXPECT_EQ(empty, chunk("MATE", {}));
    // The dash is a marker. If it is still the last console line after the load, the load printed
    // nothing.
    zu_winbox_printconsol("-");
    zu_tmaterial3d *m = readback(empty, [](int h, int n) { return zu_material3d_loadchunck(h, n, 0); });
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(lastlines(1)[0], "-");
}

TEST_F(Material3dTest, MissingChunksGiveTheirMessages)
{
    zu_tbitmap *b = picture(8, 8, 24);
    bytes vkpf = picturechunk(b);
    zu_bitmap_free(b);
    bytes pmat;
    for (int v : {1, 0, 5, 2, 3})
        put32(pmat, v);
    // Each row lacks one chunk. Without a MATE or its VKPF there is no material; without a PMAT
    // the material loads with a warning, its animation off and its animation values at 0.
    struct {
        bytes file;
        bool loads;
        const char *message;
    } cases[] = {
        {chunk("MATX", {}), false, "zu_material3d_loadchunck() error: [MATE] not found!"},
        {chunk("MATE", cat({value("VERS", 1), chunk("PMAT", pmat)})), false,
         "zu_material3d_loadchunck() error: [VKPF] not found in [MATE]!"},
        {chunk("MATE", cat({value("VERS", 1), vkpf})), true,
         "zu_material3d_loadchunck() warning: [PMAT] not found in [MATE]!"},
    };
    for (auto &c : cases) {
        zu_winbox_printconsol("-");
        zu_tmaterial3d *m = readback(c.file, [](int h, int n) { return zu_material3d_loadchunck(h, n, 0); });
        EXPECT_EQ(m != nullptr, c.loads) << c.message;
        // With the marker directly before the message, the load printed exactly one line.
        auto lines = lastlines(2);
        EXPECT_EQ(lines[0], "-");
        EXPECT_EQ(lines[1], c.message);
        if (m != nullptr) {
            EXPECT_EQ(zu_material3d_isanimationenabled(m), 0);
            EXPECT_EQ(m->animationspeed + m->animationsizex + m->animationsizey, 0);
        }
        // Rows that do not load arrive here with null, so the call has to accept it.
        zu_material3d_free(m);
    }
}

TEST_F(Material3dTest, DamagedChunksFailCleanly)
{
    zu_tbitmap *b = picture(8, 8, 24);
    bytes good = written([&](int h) {
        zu_tmaterial3d *m = zu_material3d_new();
        // The material gets a copy because b is freed separately after the lambda has run.
        zu_material3d_setbitmap(m, zu_bitmap_copy(b));
        zu_material3d_savechunck(m, h);
        zu_material3d_free(m);
    });
    zu_bitmap_free(b);
    // Every truncation and every flipped size byte reads without a fault.
    for (size_t n = 0; n < good.size(); n += 3) {
        // A step of 3 against fields of 4 bytes puts the cuts at every alignment, inside fields as
        // well as between them. The first cut, at 0, is an empty input.
        bytes cut(good.begin(), good.begin() + n);
        zu_material3d_free(readback(cut, [](int h, int s) { return zu_material3d_loadchunck(h, s, 0); }));
    }
    // Offset 4 is the size field of the MATE itself, after its 4-byte type. XOR with a value other
    // than 0 is sure to change the byte: 0x18 becomes 0x42. A load may give null or a material,
    // and both are freed.
    for (size_t at = 4; at < good.size(); at += 4) {
        bytes bad = good;
        bad[at] ^= 0x5a;
        zu_material3d_free(readback(bad, [](int h, int s) { return zu_material3d_loadchunck(h, s, 0); }));
    }
}

TEST_F(Material3dTest, SaveReplacesTheFileOnlyWhenWhole)
{
    zu_tmaterial3d *m = zu_material3d_new();
    zu_material3d_setbitmap(m, picture(8, 8, 24));
    zu_material3d_setanimationspeed(m, 11);
    EXPECT_EQ(zu_material3d_save(m, "a.mat"), 0);
    zu_tmaterial3d *l = zu_material3d_load("a.mat");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->animationspeed, 11);
    zu_material3d_free(l);

    // A save that fails half-way keeps the old file.
    std::ifstream f0("a.mat", std::ios::binary);
    std::string before((std::istreambuf_iterator<char>(f0)), {});
    // The new speed makes the second file differ from the first. With 11 again, the comparison
    // below would pass even if the file had been replaced.
    zu_material3d_setanimationspeed(m, 22);
    zu_file_safehook = [](int step, int) { return step == ZU_FILE_SAFE_SYNC ? -1 : 0; };
    EXPECT_NE(zu_material3d_save(m, "a.mat"), 0);
    // The hook is global, so it has to be cleared before any later save, or that save would fail
    // too.
    zu_file_safehook = nullptr;
    std::ifstream f1("a.mat", std::ios::binary);
    std::string after((std::istreambuf_iterator<char>(f1)), {});
    EXPECT_EQ(before, after);
    zu_material3d_free(m);
}

TEST_F(Material3dTest, LoadAndUnloadRecordTheSet)
{
    zu_tmaterial3d set[2] = {};
    // The engine records the caller's pointer, not a copy of the cells, so the array must stay
    // alive until the unload. Here it is on the stack, and the unload sets the pointer back to
    // null before it goes.
    zu_material3d_render3dloadmaterial(2, set);
    EXPECT_EQ(ptr_teng3d.nbloadedmaterial, 2);
    EXPECT_EQ(ptr_teng3d.loadedmaterial, set);
    zu_material3d_render3dunloadmaterial(2, set);
    EXPECT_EQ(ptr_teng3d.nbloadedmaterial, 0);
    EXPECT_EQ(ptr_teng3d.loadedmaterial, nullptr);
}

TEST_F(Material3dTest, ArraysReleaseParentsBeforeMovingCells)
{
    int32_t count = 0;
    zu_tmaterial3d *cells = nullptr;
    for (int i = 0; i < 3; i++)
        zu_material3d_arrayinsert(&count, &cells, picture(100, 100, 24));
    ASSERT_EQ(count, 3);
    // The pictures went in with a side of 100 and come out with 64, so inserting normalises them
    // just as setting a bitmap does.
    EXPECT_EQ(zu_bitmap_getsizex(zu_material3d_arraygetbitmap(count, cells, 2)), 64);
    EXPECT_EQ(zu_material3d_arraygetmaterial(count, cells, 3), nullptr);
    EXPECT_EQ(zu_material3d_arraygetmaterial(count, cells, -1), nullptr);
    EXPECT_EQ(zu_material3d_arraygetmaterialindex(count, cells, &cells[2]), 2);
    zu_tmaterial3d outside{};
    // A material outside the array also gives 0, the index of the first cell, so 0 alone does not
    // prove that the material belongs to the array.
    EXPECT_EQ(zu_material3d_arraygetmaterialindex(count, cells, &outside), 0);

    int parents[2];
    zu_material3d_setparentclass(&cells[0], &parents[0], countrelease);
    zu_material3d_setparentclass(&cells[2], &parents[1], countrelease);
    released = 0;
    // Inserting a fourth picture makes the array grow. Cells 0 and 2 have parents, so two releases
    // are expected, and afterwards no cell may still name one.
    zu_material3d_arrayinsert(&count, &cells, picture(8, 8, 24));
    EXPECT_EQ(released, 2);
    for (int i = 0; i < count; i++)
        EXPECT_EQ(zu_material3d_getparentclass(&cells[i]), nullptr);

    // The pictures are freed one by one before zu_material3d_arrayfree, which is left to release
    // the parents and the cells. The count runs on from 2, so the one parent set below brings it
    // to 3.
    for (int i = 0; i < count; i++)
        zu_bitmap_free(zu_material3d_arraygetbitmap(count, cells, i));
    zu_material3d_setparentclass(&cells[1], &parents[0], countrelease);
    zu_material3d_arrayfree(&count, &cells);
    EXPECT_EQ(released, 3);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(cells, nullptr);
}

TEST_F(Material3dTest, ReferencePicturesLeaveTheCallersBufferAlone)
{
    // Packing on: a normal append would pack and replace the data.
    compression("rgb");
    std::vector<uint8_t> pixels(65536);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = (uint8_t)(i * 13);
    std::vector<uint8_t> copy = pixels;
    uint8_t palette[1024];
    // The bytes wrap at 256, and an entry takes four of them in the order alpha, red, green, blue.
    // Entry 1 is bytes 4 to 7, hence the 4 and the 7 checked below.
    for (int i = 0; i < 1024; i++)
        palette[i] = (uint8_t)i;
    int32_t count = 0;
    zu_tmaterial3d *cells = nullptr;
    zu_material3d_arrayinsertreference(&count, &cells, "live", palette, pixels.data());
    // The second insert makes the array grow, so the checks on cell 0 also cover a reference that
    // has been through a resize.
    zu_material3d_arrayinsertreference(&count, &cells, "live2", palette, pixels.data());
    zu_tbitmap *b = zu_material3d_arraygetbitmap(count, cells, 0);
    ASSERT_NE(b, nullptr);
    // The bitmap points into the vector itself. Normalising or packing it would change memory that
    // the caller owns, which is why 16 bits and no packing are expected in spite of the option.
    EXPECT_EQ(zu_bitmap_getpicture(b), pixels.data());
    EXPECT_EQ(zu_bitmap_getsizex(b), 128);
    EXPECT_EQ(zu_bitmap_getsizey(b), 128);
    EXPECT_EQ(zu_bitmap_getbitpixel(b), 16);
    EXPECT_EQ(zu_bitmap_getcrunch(b), 0);
    EXPECT_STREQ(zu_bitmap_getname(b), "live");
    int a, r, g, bl;
    zu_bitmap_getpalette(b, 1, &a, &r, &g, &bl);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(bl, 7);
    // The reference variant of the free has to leave the pixels alone: the vector still owns them
    // and frees them at the end of the test.
    zu_material3d_arrayfreereference(&count, &cells);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(pixels, copy);
}

} // namespace
