// Skins: the record, copy, check, install and the SKIN chunk, old layouts
// from an independent byte writer and damaged chunks.
#include "zu_testskin.h"

#include "zu_crunch.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_velkoran.h"

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace zu_testchunk;
using namespace zu_testskin;

namespace {

// Level 0: body and neck (with keys), level 1: body; a weld entry on each
// level and two animations.
zu_tskin *fullskin(zu_tworld3d *world)
{
    // Both scenes are handed to the skin, so callers free only the skin, with the same world.
    zu_tskin *skin = zu_skin_new();
    zu_tscn3d *top = zu_scn3d_new();
    addobject(top, "body", triangle(0));
    addobject(top, "neck", triangle(2));
    zu_scn3d_setquaternspeed(top, 256);
    zu_tscn3d *low = zu_scn3d_new();
    addobject(low, "body", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    zu_p32set(skin->scn3d[0], top);
    zu_p32set(skin->scn3d[1], low);
    // The arguments are level, source object, target object, then pairs of source and target
    // vertex. Here body's vertices 1 and 2 are tied to neck's 0 and 2.
    addweld(skin, 0, 0, 1, {{1, 0}, {2, 2}});
    addweld(skin, 1, 0, 0, {{3, 1}});
    // The animations have 4 and 6 keys, so "run" starts at key 4 and level 0 ends up with 10. The
    // offset of 10 on the second makes its keys differ from the first's. Each source scene is
    // freed once inserted.
    for (int i = 0; i < 2; i++) {
        zu_tscn3d *anim = animscene({"body", "neck"}, 4 + 2 * i, 10.0f * i);
        zu_skin_insertanim(skin, anim, i == 0 ? "walk" : "run");
        zu_scn3d_free(anim);
    }
    // "run" gets blend values of its own, so a save that dropped them would show up.
    zu_skin_setanimblend(skin, 1, 2);
    zu_skin_setanimblendanim(skin, 1, 0);
    settle(world, skin);
    return skin;
}

// The tags of a chunk's children, with their sizes.
std::vector<std::pair<std::string, int>> children(const bytes &b)
{
    std::vector<std::pair<std::string, int>> v;
    // The walk starts behind the parent's 8-byte header of tag and size. A child's size includes
    // its own header, so adding it to the child's start gives the next child. It needs well-formed
    // chunks, since a size of 0 would never move on.
    for (size_t at = 8; at + 8 <= b.size();) {
        int size = get32(b, at + 4);
        v.emplace_back(std::string(b.begin() + (long)at, b.begin() + (long)at + 4), size);
        at += (size_t)size;
    }
    return v;
}

// Gives the complete SCEN chunk, header included, so it can be joined directly with other children
// of a SKIN.
bytes scenebytes(zu_tscn3d *scene)
{
    return written([&](int h) { zu_scn3d_savechunck(scene, h); });
}

bytes ints(std::initializer_list<int32_t> values)
{
    bytes b;
    for (int32_t v : values)
        put32(b, v);
    return b;
}

// A name in a fixed field of n bytes.
bytes fixedname(const char *name, size_t n)
{
    // The rest of the field stays zero, which also ends the string. The name must be shorter than
    // n, because the copy does not check the length.
    bytes b(n, 0);
    memcpy(b.data(), name, strlen(name));
    return b;
}

} // namespace

// File ------------------------------------------------------------------------------------

TEST_F(ZuSkinTest, SaveLoadSaveGivesTheSameBytes)
{
    // Equal bytes alone would not reveal something that both saves leave out, so the values are
    // also read back through the getters.
    zu_tskin *skin = fullskin(world);
    bytes first = save(skin);
    zu_tskin *back = load(world, first);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(save(back), first);
    EXPECT_NE(zu_skin_getscn3d(back, 1), nullptr);
    EXPECT_EQ(zu_skin_getscn3d(back, 2), nullptr);
    EXPECT_EQ(links(back, 0, 0), (std::vector<std::array<int, 2>>{{1, 0}, {2, 2}}));
    EXPECT_EQ(links(back, 1, 0), (std::vector<std::array<int, 2>>{{3, 1}}));
    ASSERT_EQ(zu_skin_getnbanim(back), 2);
    EXPECT_STREQ(zu_skin_getanimname(back, 1), "run");
    // "run" begins where the 4 keys of "walk" end, and 4 + 6 gives the 10 keys expected of the
    // scene below.
    EXPECT_EQ(zu_skin_getanimstart(back, 1), 4);
    EXPECT_EQ(zu_skin_getanimsize(back, 1), 6);
    EXPECT_EQ(zu_skin_getanimblend(back, 1), 2);
    EXPECT_EQ(zu_skin_getanimblendanim(back, 1), 0);
    EXPECT_EQ(zu_scn3d_getnbmaxanim(zu_skin_getscn3d(back, 0)), 10);
    zu_skin_free(world, back);
    zu_skin_free(world, skin);
}

// Only level 0 has a scene, yet three SCEN and three WELD children are written: a child's position
// among those of its tag tells its level, so an absent level must still take its place.
TEST_F(ZuSkinTest, ChildrenComeInTheirOrderWithEmptyScenesForAbsentLevels)
{
    zu_tskin *skin = zu_skin_new();
    zu_tscn3d *top = zu_scn3d_new();
    addobject(top, "body", triangle(0));
    addobject(top, "neck", triangle(2));
    zu_p32set(skin->scn3d[0], top);
    addweld(skin, 0, 0, 1, {{0, 0}});
    settle(world, skin);
    bytes b = save(skin);
    ASSERT_EQ(std::string(b.begin(), b.begin() + 4), "SKIN");
    auto c = children(b);
    std::vector<std::string> tags;
    for (const auto &t : c)
        tags.push_back(t.first);
    EXPECT_EQ(tags, (std::vector<std::string>{"VERS", "PACK", "SCEN", "SCEN", "SCEN", "WELD", "WELD", "WELD", "ANIM"}));
    // VERS is the first child at offset 8, and its value follows its own 8-byte header, at offset
    // 16.
    EXPECT_EQ(get32(b, 16), zu_velkoran_getversion());
    // A size of 8 is a header with nothing behind it. Such a scene is read back as an absent
    // level, not as a scene without objects.
    EXPECT_EQ(c[3].second, 8);
    EXPECT_EQ(c[4].second, 8);
    zu_tskin *back = load(world, b);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(zu_skin_getscn3d(back, 0), nullptr);
    EXPECT_EQ(zu_skin_getscn3d(back, 1), nullptr);
    EXPECT_EQ(zu_skin_getscn3d(back, 2), nullptr);
    EXPECT_EQ(zu_skin_getnbweld(back, 0), 1);
    zu_skin_free(world, back);
    zu_skin_free(world, skin);
}

// Everything that is not a usable skin loads as null: a SKIN without children, another tag, a null
// world, a path without a file and a file of no bytes. The real save then goes over that empty
// file.
TEST_F(ZuSkinTest, NullSkinsEmptyChunksAndMissingFiles)
{
    bytes empty = save(nullptr);
    EXPECT_EQ(empty, chunk("SKIN", {}));
    EXPECT_EQ(load(world, empty), nullptr);
    EXPECT_EQ(load(world, chunk("MDEL", value("VERS", 6481))), nullptr);
    zu_tskin *skin = fullskin(world);
    EXPECT_EQ(load(nullptr, save(skin)), nullptr);
    std::string path = zu_test_tempfile(".skn");
    EXPECT_EQ(zu_skin_load(world, path.c_str()), nullptr);
    {
        // The unnamed stream creates the file and closes it at once, so the load below finds an
        // existing file of length 0.
        std::ofstream(path.c_str());
    }
    EXPECT_EQ(zu_skin_load(world, path.c_str()), nullptr);
    ASSERT_EQ(zu_skin_save(skin, path.c_str()), 0);
    zu_tskin *back = zu_skin_load(world, path.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(save(back), save(skin));
    EXPECT_EQ(zu_test_temporaries(path), 0);
    std::filesystem::remove(path);
    zu_skin_free(world, back);
    zu_skin_free(world, skin);
}

// Older layouts, written byte by byte: weld headers and animation records
// of each version, and the old tag.
TEST_F(ZuSkinTest, OlderLayoutsReadByTheirVersion)
{
    // Four vertices in body and three in neck keep both links valid: source vertices 2 and 0 lie
    // in neck, target vertices 3 and 1 in body.
    zu_tscn3d *scene = zu_scn3d_new();
    addobject(scene, "body", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    addobject(scene, "neck", triangle(2));
    bytes scen = scenebytes(scene);
    zu_scn3d_free(scene);
    // Entry: source 1, target 0, links (2, 3) and (0, 1).
    bytes weld4old = ints({1, 99, 1, 2, 0, 2, 3, 0, 1}); // dropped, source, links, target
    // The leading 1 is the number of welds. The 77 here and the 99 above fill the dropped fields
    // with values that would show up in the checks if a reader took them for an index or a count.
    bytes weld4mid = ints({1, 2, 1, 0, 77, 2, 3, 0, 1}); // links, source, target, dropped
    bytes weld3 = ints({1, 2, 1, 0, 2, 3, 0, 1});        // links, source, target
    // One record is a 256-byte name and three ints, 268 bytes in all. The last two ints are size
    // and event: 4 and 1 for "idle", 3 and 2 for "jump".
    bytes anim268 = cat({ints({2}), fixedname("idle", 256), ints({0, 4, 1}), fixedname("jump", 256), ints({4, 3, 2})});
    // The name field grows to 512 bytes and the blend, 2, comes before the other ints. The blend
    // animation has no field yet, so the table expects -1 for it.
    bytes anim5640 = cat({ints({1}), fixedname("idle", 512), ints({2, 0, 4, 1})});
    // One int more than in 5640, for the blend animation, so the table now expects 0 where the
    // older layouts give -1.
    bytes anim5641 = cat({ints({1}), fixedname("idle", 512), ints({2, 0, 0, 4, 1})});
    struct tcase {
        const char *what;
        const char *tag;
        int version; // 0: no VERS
        bytes weld, anim;
        std::vector<std::array<int, 4>> table; // blend, blend animation, size, event
        std::string firstname;
    } cases[] = {
        {"no VERS", "SKIN", 0, weld4old, anim268, {{0, -1, 4, 1}, {0, -1, 3, 2}}, "idle"},
        {"old tag", "WMDL", 0, weld4old, anim268, {{0, -1, 4, 1}, {0, -1, 3, 2}}, "idle"},
        {"version 5640", "SKIN", 5640, weld4old, anim5640, {{2, -1, 4, 1}}, "idle"},
        {"version 5641", "SKIN", 5641, weld4old, anim5641, {{2, 0, 4, 1}}, "idle"},
        {"version 6242", "SKIN", 6242, weld4mid, ints({0}), {}, ""},
        {"version 6244", "SKIN", 6244, weld3, ints({0}), {}, ""},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        bytes body = c.version ? value("VERS", c.version) : bytes{};
        // Level 0 has its scene, level 1 an empty chunk and level 2 nothing. Only one WELD
        // follows, so these files have fewer children than a present save and must still load.
        body = cat({body, scen, chunk("SCEN", {}), chunk("WELD", c.weld), chunk("ANIM", c.anim)});
        zu_tskin *skin = load(world, chunk(c.tag, body));
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(zu_skin_getscn3d(skin, 1), nullptr);
        ASSERT_EQ(zu_skin_getnbweld(skin, 0), 1);
        EXPECT_EQ(zu_skin_weldgetsrcobj3d(skin, 0, 0), 1);
        EXPECT_EQ(zu_skin_weldgetdstobj3d(skin, 0, 0), 0);
        EXPECT_EQ(links(skin, 0, 0), (std::vector<std::array<int, 2>>{{2, 3}, {0, 1}}));
        ASSERT_EQ(zu_skin_getnbanim(skin), (int)c.table.size());
        if (!c.table.empty()) {
            EXPECT_STREQ(zu_skin_getanimname(skin, 0), c.firstname.c_str());
        }
        for (int i = 0; i < (int)c.table.size(); i++) {
            std::array<int, 4> got = {zu_skin_getanimblend(skin, i), zu_skin_getanimblendanim(skin, i),
                                      zu_skin_getanimsize(skin, i), zu_skin_getanimevent(skin, i)};
            // The position is part of the message because an error in the record size shows first
            // in the second entry, "jump".
            EXPECT_EQ(got, c.table[(size_t)i]) << "entry " << i;
        }
        zu_skin_free(world, skin);
    }
}

// Counts the bytes cannot hold and indices outside the scene: the reader
// keeps what the bytes hold, welds as stored; posing them is harmless, a
// second save gives them back, and the check clamps them into the objects.
TEST_F(ZuSkinTest, DamagedCountsAndIndicesAreBounded)
{
    zu_tscn3d *scene = zu_scn3d_new();
    addobject(scene, "body", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    addobject(scene, "neck", triangle(2));
    bytes scen = scenebytes(scene);
    zu_scn3d_free(scene);
    bytes v = value("VERS", 6481);
    // objects and links are what loading must keep; the checked pair is what zu_skin_check must
    // make of them. In "indices outside", objects 7 and -3 become 1 and 0. Link {500, 2} becomes
    // {2, 2}, as neck ends at vertex 2, and {-1, -9} becomes {0, 0}.
    struct tcase {
        const char *what;
        bytes weld, anim;
        int welds, anims;
        std::array<int, 2> objects, checkedobjects;
        std::vector<std::array<int, 2>> links, checkedlinks;
    } cases[] = {
        {"weld count past the bytes", ints({0x10000000, 1, 0, 1, 0, 0}), ints({0}), 0, 0, {}, {}, {}, {}},
        {"link count past the bytes", ints({1, 0x7fffffff, 0, 1, 0, 0}), ints({0}), 0, 0, {}, {}, {}, {}},
        {"negative link count", ints({1, -5, 0, 1}), ints({0}), 0, 0, {}, {}, {}, {}},
        {"indices outside", ints({1, 2, 7, -3, 500, 2, -1, -9}), ints({0}), 1, 0, {7, -3}, {1, 0},
         {{500, 2}, {-1, -9}}, {{2, 2}, {0, 0}}},
        {"vertices outside", ints({1, 1, 1, 0, 500, -3}), ints({0}), 1, 0, {1, 0}, {1, 0}, {{500, -3}}, {{2, 0}}},
        {"animation count past the bytes", ints({0}), ints({100000, 0, 0}), 0, 0, {}, {}, {}, {}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        bytes file = chunk("SKIN", cat({v, scen, chunk("WELD", c.weld), chunk("ANIM", c.anim)}));
        zu_tskin *skin = load(world, file);
        // Even a count that the bytes cannot hold costs only the list it belongs to: the skin
        // itself still loads, with no entries in that list.
        ASSERT_NE(skin, nullptr);
        ASSERT_EQ(zu_skin_getnbweld(skin, 0), c.welds);
        EXPECT_EQ(zu_skin_getnbanim(skin), c.anims);
        if (c.welds > 0) {
            EXPECT_EQ(zu_skin_weldgetsrcobj3d(skin, 0, 0), c.objects[0]);
            EXPECT_EQ(zu_skin_weldgetdstobj3d(skin, 0, 0), c.objects[1]);
            EXPECT_EQ(links(skin, 0, 0), c.links);
            // Posing comes before the check on purpose, so that it meets the indices while they
            // are still outside the objects.
            zu_skin_process(skin, world, 0, 1, 2, 3, 0, 0, 0, nullptr, nullptr, 0, nullptr, 300, 0, 1.0f, 0);
            // Saving must not clamp either: the reloaded links are compared with the stored ones,
            // not the checked ones.
            zu_tskin *again = load(world, save(skin));
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(links(again, 0, 0), c.links);
            zu_skin_free(world, again);
            // The check changes the skin in place, so it has to follow every comparison with the
            // stored values.
            zu_skin_check(skin);
            EXPECT_EQ(zu_skin_weldgetsrcobj3d(skin, 0, 0), c.checkedobjects[0]);
            EXPECT_EQ(zu_skin_weldgetdstobj3d(skin, 0, 0), c.checkedobjects[1]);
            EXPECT_EQ(links(skin, 0, 0), c.checkedlinks);
        }
        zu_skin_free(world, skin);
    }
    // A weld in a scene without objects names nothing: the skin is refused.
    zu_tscn3d *none = zu_scn3d_new();
    bytes noobjects = scenebytes(none);
    zu_scn3d_free(none);
    EXPECT_EQ(load(world, chunk("SKIN", cat({v, noobjects, chunk("WELD", ints({1, 0, 0, 0}))}))), nullptr);
    // The same scene with a weld count of 0 loads, which shows that the weld caused the refusal
    // above and not the lack of objects.
    zu_tskin *plain = load(world, chunk("SKIN", cat({v, noobjects, chunk("WELD", ints({0}))})));
    EXPECT_NE(plain, nullptr);
    if (plain != nullptr) zu_skin_free(world, plain);
    // Welds of a level without a scene are not kept.
    zu_tskin *skin = load(world, chunk("SKIN", cat({v, chunk("WELD", ints({1, 1, 0, 0, 0, 0}))})));
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(zu_skin_getnbweld(skin, 0), 0);
    zu_skin_free(world, skin);
    // Every cut of a whole chunk reads without harm.
    zu_tskin *whole = fullskin(world);
    bytes b = save(whole);
    // Steps of 7 share no factor with the 4-byte fields, so the cuts fall at every offset within a
    // field. Null and a partial skin are both accepted; a partial one is freed like any other.
    for (size_t n = 0; n < b.size(); n += 7) {
        bytes cut(b.begin(), b.begin() + (long)n);
        zu_tskin *s = load(world, cut);
        if (s != nullptr) zu_skin_free(world, s);
    }
    zu_skin_free(world, whole);
}

// Record, check, copy ------------------------------------------------------------------

TEST_F(ZuSkinTest, CheckClampsWeldObjectsAndVertices)
{
    // Body gets 100 vertices and neck 3, so the two sides of a link have different upper limits
    // and a clamp against the wrong object would show.
    zu_tskin *skin = zu_skin_new();
    zu_tscn3d *top = zu_scn3d_new();
    zu_tpoints hundred;
    for (int i = 0; i < 100; i++)
        hundred.push_back({(float)i, (float)(i % 7), 0});
    addobject(top, "body", hundred);
    addobject(top, "neck", triangle(0));
    zu_p32set(skin->scn3d[0], top);
    // Source vertices are held to 0..99 and target vertices to 0..2: {500, 1} becomes {99, 1},
    // {-4, 3} becomes {0, 2} and {99, -1} becomes {99, 0}.
    addweld(skin, 0, 0, 1, {{500, 1}, {-4, 3}, {99, -1}});
    // Objects 5 and -2 become 1 and 0. The link must then fit the clamped pair, and vertex 2
    // exists in both neck and body, so it stays.
    addweld(skin, 0, 5, -2, {{2, 2}});
    settle(world, skin);
    zu_skin_check(skin);
    EXPECT_EQ(links(skin, 0, 0), (std::vector<std::array<int, 2>>{{99, 1}, {0, 2}, {99, 0}}));
    EXPECT_EQ(zu_skin_weldgetsrcobj3d(skin, 0, 1), 1);
    EXPECT_EQ(zu_skin_weldgetdstobj3d(skin, 0, 1), 0);
    EXPECT_EQ(links(skin, 0, 1), (std::vector<std::array<int, 2>>{{2, 2}}));
    zu_skin_free(world, skin);
}

// Levels run from 0 to 2. Level 2 is inside the range but has no scene, so it answers null just as
// 3 and -1 do.
TEST_F(ZuSkinTest, LevelsOutsideTheRangeAndNullHandles)
{
    zu_tskin *skin = fullskin(world);
    EXPECT_EQ(zu_skin_getscn3d(skin, 3), nullptr);
    EXPECT_EQ(zu_skin_getscn3d(skin, -1), nullptr);
    EXPECT_EQ(zu_skin_getscn3d(skin, 2), nullptr);
    EXPECT_NE(zu_skin_getscn3d(skin, 0), nullptr);
    EXPECT_EQ(zu_skin_getnbweld(skin, 3), 0);
    // Level 0 has one weld with two links, so link 2 here and weld 1 in the next call are each one
    // past the end. Both getters answer 0.
    EXPECT_EQ(zu_skin_weldgetsrcvertexlink(skin, 0, 0, 2), 0);
    EXPECT_EQ(zu_skin_weldgetnbvertexlink(skin, 0, 1), 0);
    EXPECT_EQ(zu_skin_copy(nullptr), nullptr);
    zu_skin_free(nullptr, skin); // needs both handles: nothing happens
    zu_skin_freescn3d(nullptr, skin);
    // Freeing the scenes would also have emptied the animation table, so a count of 2 shows that
    // neither call with a null world touched the skin.
    EXPECT_EQ(zu_skin_getnbanim(skin), 2);
    zu_skin_free(world, skin);
}

// Counts only the calls that receive this variable's own address, so the count also proves that
// the parent pointer arrives unchanged.
int released = 0;
void release(void *parent) { released += parent == &released; }

TEST_F(ZuSkinTest, FreeCallsTheOwnersReleaseAndCopiesShareNothing)
{
    zu_tskin *skin = fullskin(world);
    zu_skin_setparentclass(skin, &released, release);
    zu_tskin *copy = zu_skin_copy(skin);
    settle(world, copy);
    // The owner is not copied. Otherwise freeing the copy would call the release of an owner that
    // belongs to the original.
    EXPECT_EQ(zu_skin_getparentclass(copy), nullptr);
    EXPECT_EQ(save(copy), save(skin));
    EXPECT_NE(zu_skin_getscn3d(copy, 0), zu_skin_getscn3d(skin, 0));
    // Equal bytes would also come from shared storage, so the scene and link pointers are compared
    // to prove that each skin has its own.
    EXPECT_NE(copy->weld[0][0].vertexlink.get(), skin->weld[0][0].vertexlink.get());
    // The counter lives outside the test and keeps its value between runs, so it is cleared just
    // before the free that is measured.
    released = 0;
    zu_skin_free(world, skin);
    EXPECT_EQ(released, 1);
    // The copy lives on without the original.
    EXPECT_EQ(links(copy, 0, 0), (std::vector<std::array<int, 2>>{{1, 0}, {2, 2}}));
    EXPECT_STREQ(zu_skin_getanimname(copy, 0), "walk");
    zu_skin_free(world, copy);
}

// Install --------------------------------------------------------------------------------

TEST_F(ZuSkinTest, InstallLendsLevelZeroKeysAndUninstallTakesThemBack)
{
    // Only level 0 was given keys. Level 1 has a body of its own without any, and that is the
    // object which borrows.
    zu_tskin *skin = fullskin(world);
    zu_tobj3d *top = zu_scn3d_getnamedobj3d(zu_skin_getscn3d(skin, 0), "body");
    // The other case is deliberate: the lookup by name must find "body" all the same.
    zu_tobj3d *low = zu_scn3d_getnamedobj3d(zu_skin_getscn3d(skin, 1), "BODY");
    ASSERT_EQ(top->nbquatern, 10);
    zu_skin_install(world, skin);
    // The same pointer, not equal contents: level 1 uses level 0's key array itself, so a change
    // to one is seen by both while the skin is installed.
    EXPECT_EQ(low->quatern.get(), top->quatern.get());
    EXPECT_EQ(low->nbquatern, 10);
    EXPECT_EQ(zu_scn3d_getnbmaxanim(zu_skin_getscn3d(skin, 1)), 10);
    zu_skin_uninstall(world, skin);
    EXPECT_EQ(low->nbquatern, 0);
    // Uninstalling must drop the borrowed pointer as well as the count, and must not free the
    // array, which level 0 still uses.
    EXPECT_FALSE(low->quatern);
    EXPECT_EQ(top->nbquatern, 10);
    // Key 9 is the sixth key of "run", as "walk" takes the first four. Its value is the offset 10
    // plus 5, so the keys themselves survived.
    EXPECT_EQ(top->quatern[9].cell[0], 10.0f + 5.0f);
    zu_skin_free(world, skin);
}

// Levels 1 and 2 borrow level 0's keys while installed: freeing such a skin
// frees each key once.
TEST_F(ZuSkinTest, FreeingAnInstalledSkinFreesEveryKeyOnce)
{
    // A third level is added, so two levels borrow the same array and a free per level would
    // release it more than once.
    zu_tskin *skin = fullskin(world);
    zu_tscn3d *third = zu_scn3d_new();
    addobject(third, "body", triangle(0));
    zu_p32set(skin->scn3d[2], third);
    zu_skin_install(world, skin);
    EXPECT_EQ(zu_scn3d_getnamedobj3d(third, "body")->nbquatern, 10);
    // The copy is taken while the keys are lent, so it starts from levels that already hold keys.
    zu_tskin *copy = zu_skin_copy(skin);
    settle(world, copy);
    // Takes the scenes and the animations but leaves the skin record, which zu_skin_free then
    // releases without scenes. From here on, third points to a freed scene and must not be used.
    zu_skin_freescn3d(world, skin);
    EXPECT_EQ(zu_skin_getscn3d(skin, 0), nullptr);
    EXPECT_EQ(zu_skin_getnbanim(skin), 0);
    zu_skin_free(world, skin);
    // A copy of an installed skin owns copies of the borrowed keys, which
    // its own install gives up for level 0's.
    zu_skin_install(world, copy);
    zu_tobj3d *top = zu_scn3d_getnamedobj3d(zu_skin_getscn3d(copy, 0), "body");
    // After the install, level 2 must point to level 0's array, no longer to the copy it held
    // before. The skin is then freed while still installed, which covers the direct free without
    // zu_skin_freescn3d.
    EXPECT_EQ(zu_scn3d_getnamedobj3d(zu_skin_getscn3d(copy, 2), "body")->quatern.get(), top->quatern.get());
    zu_skin_free(world, copy);
}
