// Animated sprites: the advance over the frame time of the platform's test
// clock, jumps, insertion into frame 0's kind, the packed frames shown
// through the work picture, the ASPR chunk saved and read back, damaged
// chunks, and the script registrations.
#include "zu_test.h"
#include "zu_testbitmap.h"
#include "zu_testchunk.h"

#include "zu_animatedsprite.h"
#include "zu_bitmap.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_plugin.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace zu_testchunk;

class AnimatedSpriteTest : public ZuFolderTest {
  protected:
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        zu_platform_testclock(1, 1000000000000LL);
    }
    void TearDown() override
    {
        zu_file_safehook = nullptr;
        zu_platform_testclock(0, 0);
        ZuFolderTest::TearDown();
    }
    // Frames of ms milliseconds on the test clock until the driver's frame
    // time (which grows by a quarter per frame at most) is ms.
    static void frametime(int ms)
    {
        for (int i = 0; i < 64 && zu_driver_gettimer() != ms; i++) {
            zu_platform_teststep(ms);
            zu_driver_updatetimer();
        }
        ASSERT_EQ(zu_sys_gettimer(), ms);
    }
};

// A w x h 8-bit picture filled with one index whose palette entry says
// which frame it is.
zu_tbitmap *picture(int value, int w = 8, int h = 4, int bitpixel = 8)
{
    zu_tbitmap *b = zu_bitmap_create(("f" + std::to_string(value)).c_str(), w, h, bitpixel);
    if (bitpixel == 8) {
        memset(b->picture, value, (size_t)b->size);
        zu_bitmap_setpalette(b, value, 255, value * 10, 0, 0);
    } else {
        zu_bitmap_drawbox(b, 0, 0, w, h, 255, value * 10, 0, 0, 0, 255, 255, 255, 255);
    }
    return b;
}

zu_tanimatedsprite *sprite(int frames, int flagsbit0)
{
    zu_tanimatedsprite *s = zu_animatedsprite_new();
    zu_animatedsprite_setcompressed(s, flagsbit0);
    for (int i = 0; i < frames; i++)
        EXPECT_EQ(zu_animatedsprite_insertbitmap(s, picture(i + 1), -1), i);
    return s;
}

TEST_F(AnimatedSpriteTest, AdvanceByFrameTime)
{
    struct {
        int freq, index, counter, ms;
        int index2, counter2, looped;
    } cases[] = {
        {100, 3, 0, 250, 1, 50, 1}, // 3 + 2 = 5, 5 mod 4
        {100, 0, 30, 60, 0, 90, 0}, // shorter than the rest of the period
        {100, 2, 90, 10, 3, 0, 0},  // exactly one period
        {50, 0, 0, 1000, 0, 0, 1},  // twenty frames: five times round
        {0, 2, 5, 250, 2, 5, 0},    // no period: nothing moves
        {-7, 1, 5, 250, 1, 5, 0},
    };
    for (auto &c : cases) {
        zu_tanimatedsprite *s = sprite(4, 0);
        zu_animatedsprite_setfreq(s, c.freq);
        zu_animatedsprite_setcurrentindex(s, c.index);
        zu_animatedsprite_setcurrentcounter(s, c.counter);
        frametime(c.ms);
        zu_animatedsprite_manage(s);
        EXPECT_EQ(zu_animatedsprite_getcurrentindex(s), c.index2) << c.freq << " " << c.ms;
        EXPECT_EQ(zu_animatedsprite_getcurrentcounter(s), c.counter2) << c.freq << " " << c.ms;
        EXPECT_EQ(zu_animatedsprite_islooped(s), c.looped) << c.freq << " " << c.ms;
        // The wrapped bit lasts one advance.
        frametime(10);
        zu_animatedsprite_manage(s);
        EXPECT_EQ(zu_animatedsprite_islooped(s), 0);
        zu_animatedsprite_free(s);
    }
    // Without frames nothing happens.
    zu_tanimatedsprite *empty = zu_animatedsprite_new();
    zu_animatedsprite_manage(empty);
    EXPECT_EQ(zu_animatedsprite_getcurrentcounter(empty), 0);
    zu_animatedsprite_free(empty);
}

TEST_F(AnimatedSpriteTest, JumpsWrapAndClearTheLoopedBit)
{
    zu_tanimatedsprite *s = sprite(4, 0);
    const int jumps[][2] = {{9, 1}, {4, 0}, {3, 3}, {-1, 3}, {-6, 2}};
    for (auto &j : jumps) {
        s->flags |= zu_animatedsprite_flaglooped;
        zu_animatedsprite_setcurrentcounter(s, 40);
        zu_animatedsprite_setcurrentindex(s, j[0]);
        EXPECT_EQ(zu_animatedsprite_getcurrentindex(s), j[1]) << j[0];
        EXPECT_EQ(zu_animatedsprite_islooped(s), 0);
        EXPECT_EQ(zu_animatedsprite_getcurrentcounter(s), 40);
        EXPECT_EQ(zu_animatedsprite_getcurrentbitmap(s), zu_animatedsprite_getindexedbitmap(s, j[1]));
    }
    // Deleting frames keeps the index on a frame.
    zu_animatedsprite_setcurrentindex(s, 3);
    zu_animatedsprite_deletebitmap(s, 3);
    EXPECT_LT(zu_animatedsprite_getcurrentindex(s), 3);
    EXPECT_NE(zu_animatedsprite_getcurrentbitmap(s), nullptr);
    while (zu_animatedsprite_getnbbitmap(s) > 0)
        zu_animatedsprite_deletebitmap(s, 0);
    EXPECT_EQ(zu_animatedsprite_getcurrentbitmap(s), nullptr);
    zu_animatedsprite_setcurrentindex(s, 2);
    zu_animatedsprite_manage(s);
    zu_animatedsprite_free(s);
}

TEST_F(AnimatedSpriteTest, PackedFramesShowThroughTheWorkPicture)
{
    zu_tanimatedsprite *s = zu_animatedsprite_new();
    EXPECT_EQ(zu_animatedsprite_iscompressed(s), 1);
    EXPECT_EQ(zu_animatedsprite_getfreq(s), 1000);
    EXPECT_EQ(zu_animatedsprite_getcurrentbitmap(s), nullptr);
    zu_animatedsprite_insertbitmap(s, picture(1), -1);
    zu_animatedsprite_insertbitmap(s, picture(2), -1);
    zu_animatedsprite_insertbitmap(s, picture(3), -1);
    zu_tbitmap *work = zu_animatedsprite_getcurrentbitmap(s);
    ASSERT_NE(work, nullptr);
    EXPECT_STREQ(work->name, "animatedsprite");
    EXPECT_NE(work, zu_animatedsprite_getindexedbitmap(s, 0));
    EXPECT_EQ(zu_animatedsprite_getindexedbitmap(s, 1)->crunch, 3);
    // Blank until the index first changes.
    EXPECT_EQ(work->picture[0], 0);

    zu_animatedsprite_setcurrentindex(s, 2);
    EXPECT_EQ(work->picture[0], 3);
    EXPECT_EQ(zu_testreadpixel(work, 7, 3), (Pixel{255, 30, 0, 0}));

    // An advance unpacks the frame that was current when it began.
    zu_animatedsprite_setfreq(s, 100);
    frametime(100);
    zu_animatedsprite_manage(s);
    EXPECT_EQ(zu_animatedsprite_getcurrentindex(s), 0);
    EXPECT_EQ(work->picture[0], 3);
    zu_animatedsprite_manage(s);
    EXPECT_EQ(work->picture[0], 1);

    // Recompressing: levels 1 to 5 keep the work picture, others drop it.
    zu_animatedsprite_recompress(s, 7);
    EXPECT_EQ(zu_animatedsprite_iscompressed(s), 0);
    EXPECT_EQ(s->workbitmap, nullptr);
    EXPECT_EQ(zu_animatedsprite_getcurrentbitmap(s), zu_animatedsprite_getindexedbitmap(s, 1));
    zu_animatedsprite_recompress(s, 2);
    EXPECT_EQ(zu_animatedsprite_iscompressed(s), 1);
    ASSERT_NE(s->workbitmap, nullptr);
    EXPECT_EQ(zu_animatedsprite_getindexedbitmap(s, 0)->crunch, 2);
    // Frame 1 shown again, as near as level 7 kept its colour.
    zu_animatedsprite_setcurrentindex(s, 1);
    EXPECT_EQ(s->workbitmap->bitpixel, zu_animatedsprite_getindexedbitmap(s, 1)->bitpixel);
    EXPECT_NEAR(zu_testreadpixel(s->workbitmap, 5, 1).r, 20, 16);
    zu_animatedsprite_setcompressed(s, 0);
    EXPECT_EQ(s->workbitmap, nullptr);
    EXPECT_EQ(zu_animatedsprite_getindexedbitmap(s, 2)->crunch, 0);
    zu_animatedsprite_free(s);
}

TEST_F(AnimatedSpriteTest, InsertTakesFrameZerosKind)
{
    zu_tanimatedsprite *s = zu_animatedsprite_new();
    zu_animatedsprite_insertbitmap(s, picture(1, 32, 32, 8), -1);
    zu_tbitmap *big = picture(2, 64, 64, 24);
    EXPECT_EQ(zu_animatedsprite_insertbitmap(s, big, -1), 1);
    EXPECT_EQ(big->sizex, 32);
    EXPECT_EQ(big->sizey, 32);
    EXPECT_EQ(big->bitpixel, 8);
    EXPECT_EQ(big->crunch, 3);
    // At the front: the work picture is made again; indexes past the end
    // go to the end.
    EXPECT_EQ(zu_animatedsprite_insertbitmap(s, picture(3, 32, 32, 8), 0), 0);
    EXPECT_EQ(zu_animatedsprite_insertbitmap(s, picture(4, 32, 32, 8), 99), 3);
    EXPECT_EQ(zu_animatedsprite_insertbitmap(s, nullptr, 0), -1);
    EXPECT_EQ(zu_animatedsprite_insertbitmap(nullptr, big, 0), -1);
    EXPECT_EQ(zu_animatedsprite_getnamedbitmap(s, "F3"), zu_animatedsprite_getindexedbitmap(s, 0));
    EXPECT_EQ(zu_animatedsprite_getnamedbitmap(s, "f9"), nullptr);
    EXPECT_EQ(zu_animatedsprite_getindexedbitmap(s, 4), nullptr);
    zu_animatedsprite_free(s);
}

TEST_F(AnimatedSpriteTest, SavedAndLoadedBack)
{
    int released = 0;
    zu_tanimatedsprite *s = sprite(3, 1);
    zu_animatedsprite_setname(s, "walker");
    zu_animatedsprite_setfreq(s, 125);
    zu_animatedsprite_setcurrentindex(s, 2);
    zu_animatedsprite_setcurrentcounter(s, 70);
    s->flags |= zu_animatedsprite_flaglooped;
    ASSERT_EQ(zu_animatedsprite_save(s, "walk.asp"), 0);
    zu_tanimatedsprite *back = zu_animatedsprite_load("walk.asp");
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->name, "walker");
    EXPECT_EQ(back->flags, 3);
    EXPECT_EQ(back->freq, 125);
    EXPECT_EQ(back->counter, 0);
    EXPECT_EQ(back->currentindex, 0);
    EXPECT_EQ(back->lastunpackedindex, 0);
    ASSERT_EQ(zu_animatedsprite_getnbbitmap(back), 3);
    ASSERT_NE(back->workbitmap, nullptr);
    zu_animatedsprite_setcurrentindex(back, 1);
    EXPECT_EQ(back->workbitmap->picture[31], 2);
    EXPECT_EQ(zu_testreadpixel(back->workbitmap, 0, 0), (Pixel{255, 20, 0, 0}));

    // A copy is whole and its own; the release callback runs on free.
    zu_tanimatedsprite *c = zu_animatedsprite_copy(back);
    zu_animatedsprite_setparentclass(c, &released, [](void *p) { ++*static_cast<int *>(p); });
    EXPECT_NE(zu_animatedsprite_getindexedbitmap(c, 1), zu_animatedsprite_getindexedbitmap(back, 1));
    EXPECT_EQ(c->workbitmap->picture[31], 2);
    zu_animatedsprite_free(c);
    EXPECT_EQ(released, 1);

    // A null sprite writes an empty chunk.
    zu_filememory_directcreate("empty.asp");
    int h = -1;
    zu_file_open("empty.asp", &h, 0);
    EXPECT_EQ(zu_animatedsprite_savechunck(nullptr, h), 8);
    zu_file_close(h);
    zu_filememory_uninstall("empty.asp");

    // A failed save keeps the old file.
    bytes before;
    {
        std::ifstream f("walk.asp", std::ios::binary);
        before.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    zu_file_safehook = [](int step, int) { return step == ZU_FILE_SAFE_SYNC ? 1 : 0; };
    EXPECT_EQ(zu_animatedsprite_save(back, "walk.asp"), -1);
    zu_file_safehook = nullptr;
    std::ifstream f("walk.asp", std::ios::binary);
    EXPECT_EQ(bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()), before);
    zu_animatedsprite_free(back);
    zu_animatedsprite_free(s);
}

// The chunk of one picture, as the picture writer gives it.
bytes picturechunk(zu_tbitmap *b)
{
    bytes out = written([&](int h) { zu_bitmap_savechunck(b, h); });
    zu_bitmap_free(b);
    return out;
}

zu_tanimatedsprite *loadbytes(const bytes &b)
{
    zu_filememory_directinstall("s.asp", b.data(), (int)b.size());
    zu_tanimatedsprite *s = zu_animatedsprite_load("s.asp");
    zu_filememory_uninstall("s.asp");
    return s;
}

TEST_F(AnimatedSpriteTest, DamagedChunksLoadSafely)
{
    bytes count3;
    put32(count3, 3);
    // Frame 1 is of another size: it is left out, and the work picture is
    // never written past.
    bytes mixed =
        chunk("ASPR", cat({value("FLAG", 1), value("FREQ", 10),
                           chunk("BITM", cat({count3, picturechunk(picture(1, 4, 4)), picturechunk(picture(2, 64, 64)),
                                              picturechunk(picture(3, 4, 4))}))}));
    zu_tanimatedsprite *s = loadbytes(mixed);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(zu_animatedsprite_getnbbitmap(s), 3);
    EXPECT_EQ(zu_animatedsprite_getindexedbitmap(s, 1), nullptr);
    EXPECT_EQ(s->name[0], 0);
    for (int i = 0; i < 4; i++)
        zu_animatedsprite_setcurrentindex(s, i);
    frametime(25);
    zu_animatedsprite_manage(s);
    zu_animatedsprite_manage(s);
    // Saved again, the missing frame stays missing.
    ASSERT_EQ(zu_animatedsprite_save(s, "mixed.asp"), 0);
    zu_animatedsprite_free(s);
    s = zu_animatedsprite_load("mixed.asp");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(zu_animatedsprite_getnbbitmap(s), 3);
    EXPECT_EQ(zu_animatedsprite_getindexedbitmap(s, 1), nullptr);
    EXPECT_NE(zu_animatedsprite_getindexedbitmap(s, 2), nullptr);
    zu_animatedsprite_free(s);

    // A count far beyond what the chunk holds; a count with no pictures.
    bytes huge;
    put32(huge, 0x7FFFFFFF);
    s = loadbytes(chunk("ASPR", chunk("BITM", cat({huge, picturechunk(picture(1))}))));
    ASSERT_NE(s, nullptr);
    // No more entries than the chunk could hold picture chunks.
    EXPECT_LE(zu_animatedsprite_getnbbitmap(s), 1200 / 8);
    EXPECT_NE(zu_animatedsprite_getindexedbitmap(s, 0), nullptr);
    EXPECT_EQ(zu_animatedsprite_getindexedbitmap(s, 1), nullptr);
    zu_animatedsprite_free(s);
    s = loadbytes(chunk("ASPR", chunk("BITM", count3)));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(zu_animatedsprite_getnbbitmap(s), 0);
    zu_animatedsprite_free(s);

    // No ASPR: a console line and null; no file: null silently.
    EXPECT_EQ(loadbytes(chunk("ASPX", value("FLAG", 1))), nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], "zu_animatedsprite_loadchunck() error: [ASPR] not found!");
    EXPECT_EQ(zu_animatedsprite_load("missing.asp"), nullptr);
    EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
}

TEST_F(AnimatedSpriteTest, ScriptOperationsRegister)
{
    zu_animatedsprite_ginstall(nullptr);
    int n = 0;
    char name[ZU_STRSIZE];
    zu_tpluginfunction f = nullptr;
    for (tplugincallback *e = zu_plugin_callbackgetindexedfunction(0, name, &f); e != nullptr;
         e = zu_plugin_callbackgetnextfunction(e, name, &f))
        if (strncmp(name, "zu_animatedsprite_", 18) == 0) n++;
    EXPECT_EQ(n, 29);
    zu_plugin_callbackfree();
}

} // namespace
