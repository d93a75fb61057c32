// Levels: the record's life (every owned block returned by free), its
// simple properties and locks, the light list with its parent-class rule
// and index-of answers, and the status print.
#include "zu_test.h"
#include "zu_testlevel.h"

#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_light.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_world3d.h"

#include <string>
#include <vector>

namespace {

using BaseTest = ZuBaseTest;

// Script objects bound to cells: each release is counted and names the
// owner it was called with.
std::vector<int> releasedowners;
// The owner is read as an int when it is released, so each owner bound in these tests must point
// at an int that is still alive then. The vector keeps the order of the calls, which lets a test
// check who was let go first as well as how many were.
void releaseowner(void *owner) { releasedowners.push_back(*static_cast<int *>(owner)); }

// Makes a field with a single key. The tests hand the result straight to a level or a light, which
// frees it from then on, so a caller must not free it as well.
zu_tfield *field(const char *key)
{
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, key, "1", "");
    return f;
}

} // namespace

// The counts are compared with those of a freshly made empty world, not with fixed numbers, so the
// test still holds if the default contents of an empty world change.
TEST_F(BaseTest, NewBaseHasAnEmptyWorldAndNoInstalledBase)
{
    zu_tworld3d *empty = zu_world3d_createemptyworld3d();
    ASSERT_NE(zu_base_getworld3d(base), nullptr);
    EXPECT_EQ(zu_world3d_getnbsector(zu_base_getworld3d(base)), zu_world3d_getnbsector(empty));
    EXPECT_EQ(zu_world3d_getnbmaterial3d(zu_base_getworld3d(base)), zu_world3d_getnbmaterial3d(empty));
    zu_world3d_free(empty);
    EXPECT_EQ(zu_base_getinstalledbase(), nullptr);
    // The name is stored at the very start of the record, so both addresses are equal. Moving
    // another member in front of it breaks this.
    EXPECT_EQ((void *)zu_base_getname(base), (void *)base);
    EXPECT_EQ(zu_base_getnblight(base), 0);
}

TEST_F(BaseTest, FreeReturnsEveryOwnedBlockAndReleasesTheOwner)
{
    // A level of its own is used because the test frees it itself; the fixture's base stays for
    // the other checks and must not be freed here.
    zu_tbase *b = zu_base_new();
    zu_base_setfield(b, field("level"));
    zu_base_setwxz(b, 16, static_cast<uint8_t *>(zu_mem_alloc(16)));
    zu_base_insertlight(b, "sun");
    // The light's field is written directly as a 32-bit address, without a setter. From here on
    // the light owns it, and freeing the level has to find it.
    zu_base_getindexedlight(b, 0)->field.address = zu_addr32(field("light"));
    zu_base_insertshadow(b, "s", "o");
    zu_base_insertbundle(b, "bag");
    zu_base_setbundledata(b, 0, static_cast<uint8_t *>(zu_mem_alloc(8)), 8);
    zu_base_insertbitmap(b, zu_bitmap_create("pic", 4, 4, 16));
    // The owners live on the stack of this test and are read during zu_base_free, so they have to
    // be declared outside any scope that ends before it.
    int owners[2] = {1, 2};
    releasedowners.clear();
    zu_base_setparentclass(b, &owners[0], releaseowner);
    zu_light_setparentclass(zu_base_getindexedlight(b, 0), &owners[1], releaseowner);
    zu_base_free(b);
    // Lights go before the base's own owner.
    EXPECT_EQ(releasedowners, (std::vector<int>{2, 1}));
}

TEST_F(BaseTest, OwnedBlocksAreReplacedNotLeaked)
{
    zu_base_setwxz(base, 10, static_cast<uint8_t *>(zu_mem_alloc(10)));
    uint8_t *second = static_cast<uint8_t *>(zu_mem_alloc(20));
    // The level takes over the buffer itself: the getter below hands back this same pointer, not a
    // copy. The first buffer of 10 bytes is let go at this call.
    zu_base_setwxz(base, 20, second);
    int size = 0;
    uint8_t *bytes = nullptr;
    zu_base_getwxz(base, &size, &bytes);
    EXPECT_EQ(size, 20);
    EXPECT_EQ(bytes, second);
    zu_base_setfield(base, field("a"));
    zu_tfield *b = field("b");
    zu_base_setfield(base, b);
    EXPECT_EQ(zu_base_getfield(base), b);
    zu_tworld3d *w = zu_world3d_new("other");
    zu_base_insertworld3d(base, w);
    EXPECT_EQ(zu_base_getworld3d(base), w);
    // Inserting a null world is ignored, so a level that has a world cannot lose it this way; w
    // stays in place.
    zu_base_insertworld3d(base, nullptr);
    EXPECT_EQ(zu_base_getworld3d(base), w);
}

TEST_F(BaseTest, LocksAndQuitTouchOnlyTheirBits)
{
    struct tcase {
        void (*on)(zu_tbase *);
        void (*off)(zu_tbase *);
        int (*get)(zu_tbase *);
        int32_t bit;
    } cases[] = {
        {zu_base_lock, zu_base_unlock, zu_base_getlock, ZU_BASE_FLAGLOCK},
        {zu_base_lockdisplay, zu_base_unlockdisplay, zu_base_getlockdisplay, ZU_BASE_FLAGLOCKDISPLAY},
    };
    for (const tcase &c : cases) {
        // Starting with another bit already set shows that switching a lock on or off leaves its
        // neighbours alone. With flags at 0, a plain assignment would pass just as well.
        base->flags = ZU_BASE_FLAGINSTALLED;
        c.on(base);
        EXPECT_EQ(c.get(base), 1);
        EXPECT_EQ(base->flags, ZU_BASE_FLAGINSTALLED | c.bit);
        c.off(base);
        EXPECT_EQ(c.get(base), 0);
        EXPECT_EQ(base->flags, ZU_BASE_FLAGINSTALLED);
        EXPECT_EQ(c.get(nullptr), 0);
    }
    base->flags = 0;
    // The value goes into quitvalue and flags gets only the quit bit, so a negative value such as
    // -7 cannot spill into the other flags.
    zu_base_setflagquit(base, -7);
    EXPECT_EQ(base->flags, ZU_BASE_FLAGQUIT);
    EXPECT_EQ(base->quitvalue, -7);
}

TEST_F(BaseTest, EditsOfAnInstalledBaseAreReportedAndDone)
{
    zu_sys_setdebugmode(0);
    // The bit is set by hand, without really installing the level, and is cleared again at the end
    // so that the fixture's teardown meets an ordinary level.
    base->flags = ZU_BASE_FLAGINSTALLED;
    zu_base_setname(base, "level1");
    EXPECT_EQ(zu_test_consollines(2)[0], "Message: Error, base is allready installed!");
    EXPECT_STREQ(zu_base_getname(base), "level1");
    zu_base_insertlight(base, "l");
    EXPECT_EQ(zu_base_getnblight(base), 1);
    base->flags = 0;
}

// Inserting or deleting a light must let go of the owners of lights 0 and 1, although neither step
// touches those two lights. Both owners are called in index order and the bindings read as null
// afterwards, so scripts have to bind again after such a change.
TEST_F(BaseTest, LightListReleasesEveryCellsOwnerBeforeTheArrayMoves)
{
    zu_base_insertlight(base, "Sun");
    zu_base_insertlight(base, "moon");
    zu_tlight *sun = zu_base_getindexedlight(base, 0);
    EXPECT_STREQ(sun->name, "Sun");
    EXPECT_EQ((std::vector<int>{sun->color[0], sun->color[1], sun->color[2]}), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(sun->radius, 1000.0f);
    EXPECT_EQ(sun->flags, 0);
    int owners[2] = {10, 11};
    struct tstep {
        const char *what;
        void (*change)(zu_tbase *);
    } steps[] = {
        {"insert", [](zu_tbase *b) { zu_base_insertlight(b, "star"); }},
        {"delete", [](zu_tbase *b) { zu_base_deletelight(b, 2); }},
    };
    // The order of the steps matters: "insert" puts "star" at index 2, and "delete" takes that
    // same light away, which leaves Sun and moon for the checks that follow.
    for (const tstep &s : steps) {
        SCOPED_TRACE(s.what);
        releasedowners.clear();
        for (int i = 0; i < 2; i++)
            zu_light_setparentclass(zu_base_getindexedlight(base, i), &owners[i], releaseowner);
        s.change(base);
        EXPECT_EQ(releasedowners, (std::vector<int>{10, 11}));
        for (int i = 0; i < zu_base_getnblight(base); i++)
            EXPECT_EQ(zu_light_getparentclass(zu_base_getindexedlight(base, i)), nullptr);
    }
    EXPECT_EQ(zu_base_getnblight(base), 2);
    // A deleted light's field goes with it.
    zu_base_getindexedlight(base, 1)->field.address = zu_addr32(field("x"));
    zu_base_deletelight(base, 1);
    // Only one light is left by now, so index 5 is out of range; the call is ignored and the count
    // stays at 1.
    zu_base_deletelight(base, 5);
    EXPECT_EQ(zu_base_getnblight(base), 1);
}

TEST_F(BaseTest, LightLookupsAndTheirAnswersForStrangers)
{
    zu_base_insertlight(base, "Sun");
    zu_base_insertlight(base, "moon");
    EXPECT_EQ(zu_base_getnamedlight(base, "MOON"), zu_base_getindexedlight(base, 1));
    EXPECT_EQ(zu_base_getnamedlight(base, "mars"), nullptr);
    // Index 1 is asked for on purpose: an answer of 0 could also mean that the light was not
    // found.
    EXPECT_EQ(zu_base_getlightindex(base, zu_base_getindexedlight(base, 1)), 1);
    zu_tlight *stranger = zu_light_new();
    // Not the base's light: 0, the same as the first.
    EXPECT_EQ(zu_base_getlightindex(base, stranger), 0);
    // The stranger was never inserted, so the level does not free it and the test has to.
    zu_light_free(stranger);
    EXPECT_EQ(zu_base_getindexedlight(base, 2), nullptr);
    EXPECT_EQ(zu_base_getindexedlight(base, -1), nullptr);
    zu_base_freelight(base);
    EXPECT_EQ(zu_base_getnblight(base), 0);
}

TEST_F(BaseTest, StatusPrintsItsLabelsWithTheCounts)
{
    // Replacing the default world with one that holds nothing brings the sector, object and face
    // totals to 0, so the other counts come from what is inserted below.
    zu_base_insertworld3d(base, zu_world3d_new("bare"));
    zu_base_setname(base, "Keep");
    zu_base_insertlight(base, "a");
    zu_base_insertlight(base, "b");
    zu_base_insertshadow(base, "s", "o");
    zu_base_insertbitmap(base, zu_bitmap_create("pic", 4, 4, 16));
    zu_base_printstatus(base);
    std::vector<std::string> lines = zu_test_consollines(20);
    EXPECT_EQ(lines, (std::vector<std::string>{"",
                                               "Base status",
                                               "-----------",
                                               "Base name:Keep",
                                               "Nb textures:1",
                                               "Total objects:0",
                                               "Total faces:0",
                                               "Total triangles:0",
                                               "Total vertexs:0",
                                               "Total quatern animation keys:0",
                                               "Total morph animation keys:0",
                                               "Nb sector:0",
                                               "Nb model:0",
                                               "Nb actor:0",
                                               "Nb light:2",
                                               "Nb shadow:1",
                                               "Nb pathfind:0",
                                               "Nb pathfind node:0",
                                               "Nb path:0",
                                               "Nb path key:0"}));
    zu_base_printstatus(nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], "No base in memory");
}
