// Level shadow entries: duplicate removal on insert and rename, the masks
// of angles and colours, the getters' out-arguments on missing entries,
// the edit assertion, resolution against a world, and the base-wide
// settings.
#include "zu_test.h"
#include "zu_testlevel.h"
#include "zu_testscn3d.h"

#include "zu_base.h"
#include "zu_material3d.h"
#include "zu_scn3d.h"
#include "zu_sys.h"
#include "zu_world3d.h"

#include <string>
#include <vector>

namespace {

class BaseShadowTest : public ZuBaseTest {
  protected:
    // Gives each entry as "sector/object". An entry without an object ends in the slash, as in
    // "hall/".
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (int i = 0; i < zu_base_getnbshadow(base); i++) {
            tstr s, o;
            zu_base_getshadowname(base, i, s, o);
            out.push_back(std::string(s) + "/" + o);
        }
        return out;
    }
};

} // namespace

// Of the five inserts the third and fifth equal the first when case is ignored, so three remain,
// in the first one's spelling. An empty object name counts as a name of its own and does not match
// "pillar".
TEST_F(BaseShadowTest, InsertKeepsTheEarliestOfEqualNames)
{
    zu_base_insertshadow(base, "hall", "pillar");
    zu_base_insertshadow(base, "hall", "");
    zu_base_insertshadow(base, "HALL", "Pillar");
    zu_base_insertshadow(base, "yard", "pillar");
    zu_base_insertshadow(base, "hall", "pillar");
    EXPECT_EQ(names(), (std::vector<std::string>{"hall/pillar", "hall/", "yard/pillar"}));
    const tshadow &s = base->shadow[0];
    // Nothing here sets these values, so they are the defaults an insert gives a new entry.
    EXPECT_EQ(s.precision, 3.0f);
    EXPECT_EQ(s.distancelod1, 512.0f);
    EXPECT_EQ(s.distancelod2, 1024.0f);
    EXPECT_EQ(zu_base_getshadowindex(base, "YARD", "PILLAR"), 2);
    // Both names have to match: "yard" exists only together with "pillar". A miss is -1, so 0
    // always means the first entry.
    EXPECT_EQ(zu_base_getshadowindex(base, "yard", ""), -1);
    EXPECT_EQ(zu_base_getshadowindex(nullptr, "yard", "pillar"), -1);
}

TEST_F(BaseShadowTest, RenamingOntoAnEarlierEntryRemovesTheRenamedOne)
{
    for (const char *o : {"a", "b", "c", "d"})
        zu_base_insertshadow(base, "s", o);
    // Marks entry 0, so that after the rename it can be told that the original survived and not
    // the renamed entry.
    zu_base_setshadowrender(base, 0, 7);
    // Entry 2 becomes S/A, which equals s/a at 0, so entry 2 goes and d moves from 3 to 2.
    zu_base_setshadowname(base, 2, "S", "A");
    EXPECT_EQ(names(), (std::vector<std::string>{"s/a", "s/b", "s/d"}));
    EXPECT_EQ(zu_base_getshadowrender(base, 0), 7);
    // Renaming the earlier one onto a later one removes the later.
    zu_base_setshadowname(base, 0, "s", "d");
    EXPECT_EQ(names(), (std::vector<std::string>{"s/d", "s/b"}));
    zu_base_deleteshadow(base, 0);
    zu_base_deleteshadow(base, 5);
    EXPECT_EQ(names(), (std::vector<std::string>{"s/b"}));
    zu_base_freeshadow(base);
    EXPECT_EQ(zu_base_getnbshadow(base), 0);
}

TEST_F(BaseShadowTest, AnglesKeepThirteenBitsAndColoursEight)
{
    zu_base_insertshadow(base, "s", "o");
    // Angles are masked with 8191: 8197 becomes 5, -1 has all bits set and becomes 8191, and 100
    // is unchanged.
    zu_base_setshadowang(base, 0, 8192 + 5, -1, 100);
    int ax, ay, az;
    zu_base_getshadowang(base, 0, &ax, &ay, &az);
    EXPECT_EQ((std::vector<int>{ax, ay, az}), (std::vector<int>{5, 8191, 100}));
    // Colours are masked with 255: 265 becomes 9, -1 becomes 255, 300 becomes 44, and 12 is
    // unchanged.
    zu_base_setshadowcolor(base, 0, 256 + 9, -1, 300, 12);
    int a, r, g, b;
    zu_base_getshadowcolor(base, 0, &a, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{a, r, g, b}), (std::vector<int>{9, 255, 44, 12}));
}

TEST_F(BaseShadowTest, GettersOfMissingEntriesClearTheirOutputs)
{
    zu_base_insertshadow(base, "s", "o");
    zu_base_setshadowcolor(base, 0, 1, 2, 3, 4);
    // 77 is neither a cleared value nor a colour of entry 0, so the result shows whether an output
    // was cleared, left alone or read from the wrong entry.
    int a = 77, r = 77, g = 77, b = 77;
    zu_base_getshadowcolor(base, 1, &a, &r, &g, &b);
    // Alpha is left as it was.
    EXPECT_EQ((std::vector<int>{a, r, g, b}), (std::vector<int>{77, 0, 0, 0}));
    float x = 5, y = 5, z = 5;
    zu_base_getshadowpos(base, -1, &x, &y, &z);
    EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{0, 0, 0}));
    int ax = 5, ay = 5, az = 5;
    // A null base is handled like a missing entry, and the outputs are still written.
    zu_base_getshadowang(nullptr, 0, &ax, &ay, &az);
    EXPECT_EQ((std::vector<int>{ax, ay, az}), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(zu_base_getshadowmaterialname(base, 1), nullptr);
    EXPECT_EQ(zu_base_getshadowdistancelod1(base, 1), 0.0f);
}

TEST_F(BaseShadowTest, EditsOfAnInstalledBaseAreReportedAndDone)
{
    // Debug mode 0: the assertion prints and returns.
    zu_sys_setdebugmode(0);
    base->flags |= ZU_BASE_FLAGINSTALLED;
    zu_base_insertshadow(base, "s", "o");
    EXPECT_EQ(zu_test_consollines(2)[0], "Message: Error, base is allready installed!");
    // A second edit while the flag is set, checked by its effect: the report does not stop the
    // change.
    zu_base_setshadowmaterialname(base, 0, "soot");
    EXPECT_EQ(zu_base_getnbshadow(base), 1);
    EXPECT_STREQ(zu_base_getshadowmaterialname(base, 0), "soot");
    base->flags = 0;
}

TEST_F(BaseShadowTest, SettingsAreStoredAsPassed)
{
    zu_base_setdistancelod1(base, 10.5f);
    zu_base_setdistancelod2(base, 20.5f);
    // These base-wide colours come back whole, 300 and -2 included, where the colour of a shadow
    // entry would be cut to eight bits.
    zu_base_setglobalshadowplanecolor(base, 300, -2, 3, 4);
    zu_base_setglobalshadowcolor(base, 5, 6, 7, 1000);
    zu_base_setglobalshadowplanerender(base, 99);
    zu_base_setglobalshadowplanematerial(base, -3);
    zu_base_setglobalshadowcollisionid(base, 0x40000000);
    zu_base_setglobalshadowprecision(base, 0.25f);
    zu_base_setglobalshadowdistance(base, 4096.0f);
    EXPECT_EQ(zu_base_getdistancelod1(base), 10.5f);
    EXPECT_EQ(zu_base_getdistancelod2(base), 20.5f);
    int a, r, g, b;
    zu_base_getglobalshadowplanecolor(base, &a, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{a, r, g, b}), (std::vector<int>{300, -2, 3, 4}));
    zu_base_getglobalshadowcolor(base, &a, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{a, r, g, b}), (std::vector<int>{5, 6, 7, 1000}));
    EXPECT_EQ(zu_base_getglobalshadowplanerender(base), 99);
    EXPECT_EQ(zu_base_getglobalshadowplanematerial(base), -3);
    EXPECT_EQ(zu_base_getglobalshadowcollisionid(base), 0x40000000);
    EXPECT_EQ(zu_base_getglobalshadowprecision(base), 0.25f);
    EXPECT_EQ(zu_base_getglobalshadowdistance(base), 4096.0f);
    EXPECT_EQ(zu_base_getglobalshadowdistance(nullptr), 0.0f);
}

TEST_F(BaseShadowTest, ShadowEntriesResolveAgainstTheWorld)
{
    zu_tworld3d *world = zu_world3d_new("level");
    zu_base_insertworld3d(base, world);
    zu_tscn3d *hall = zu_testscn3d::richscene();
    zu_scn3d_setname(hall, "hall");
    zu_tscn3d *yard = zu_scn3d_new();
    zu_scn3d_setname(yard, "yard");
    // The yard goes in first so that the hall gets index 1. A resolved entry then differs from an
    // unresolved one, whose indices stay 0.
    zu_world3d_insertsector(world, yard);
    zu_world3d_insertsector(world, hall);
    zu_tmaterial3d *soot = zu_material3d_new();
    // The material gets no name of its own here, so "SOOT" can reach it only through the bitmap
    // made as "soot", whatever the case.
    zu_material3d_setbitmap(soot, zu_testscn3d::picture("soot", 4, 3));
    int sootindex = zu_world3d_insertmaterial3d(world, soot);
    struct tcase {
        const char *sector, *object;
        bool active;
        int sectorindex, objectindex;
    } cases[] = {
        {"HALL", "Arm", true, 1, 1},     // a caster
        {"hall", "", true, 1, -1},       // the plane of the hall
        {"hall", "ghost", false, 1, -1}, // its object is gone: inactive
        {"cellar", "Arm", false, 0, 0},  // no such sector: left unresolved
    };
    // No two rows share both names, so no insert is dropped and entry i belongs to cases[i].
    for (const tcase &c : cases)
        zu_base_insertshadow(base, c.sector, c.object);
    zu_base_setshadowmaterialname(base, 0, "SOOT");
    // Names turn into a scene and indices only here, so the entries and the material name must be
    // in place first.
    zu_base_resolveshadow(base);
    for (int i = 0; i < 4; i++) {
        const tcase &c = cases[i];
        const tshadow &s = base->shadow[i];
        SCOPED_TRACE(std::string(c.sector) + "/" + c.object);
        // The scene tells whether an entry is active. The ghost entry has a valid sector index of
        // 1 and still no scene, so the index alone does not show it.
        EXPECT_EQ(s.scene.get(), c.active ? hall : nullptr);
        EXPECT_EQ(s.sectorindex, c.sectorindex);
        EXPECT_EQ(s.objectindex, c.objectindex);
    }
    EXPECT_EQ(base->shadow[0].materialindex, sootindex);
    // A sector that went keeps what the entry had.
    zu_base_setshadowname(base, 0, "gone", "Arm");
    zu_base_resolveshadow(base);
    EXPECT_EQ(base->shadow[0].scene.get(), hall);
    EXPECT_EQ(base->shadow[0].objectindex, 1);
}
