// Models: group anims (one member per index, never an empty group), the
// upkeep of groups when animations go, the collision cylinder taken from a
// scene, the mass limits, the skin operations' care of the scenes handed
// to them, and the MDEL chunk: byte-stable round trips, old layouts from an
// independent writer (tests/fixtures/models/oldmodels.py), and damaged
// chunks that must fail cleanly with the base left as it was.
#include "zu_test.h"
#include "zu_testchunk.h"
#include "zu_testlevel.h"

#include "zu_actor.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_str.h"
#include "zu_winbox.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using zu_testchunk::bytes;
using zu_testchunk::cat;
using zu_testchunk::chunk;
using zu_testchunk::put32;
using zu_testchunk::value;

// Gives each test a base with one model, "hero", without skin, groups or field. The base owns the
// model, so tests free neither, and models loaded into the base go with it.
class ModelTest : public ZuDriverTest {
  protected:
    zu_tbase *base = nullptr;
    zu_tmodel *model = nullptr;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        base = zu_base_new();
        zu_base_insertmodel(base, "hero");
        model = zu_base_getindexedmodel(base, 0);
    }
    void TearDown() override
    {
        // The base has to go while the driver set up by ZuDriverTest still runs.
        zu_base_free(base);
        ZuDriverTest::TearDown();
    }
    // The groups as "name:member,member name:member".
    std::string groups(zu_tmodel *m = nullptr)
    {
        // Without an argument the fixture's own model is meant.
        if (m == nullptr) m = model;
        std::string out;
        // Members appear in stored order and not sorted, so tests can check the order too. A group
        // without members shows as its name and a bare colon, such as "g:".
        for (int i = 0; i < zu_model_getnbgroupanim(m); i++) {
            out += (i ? " " : "") + std::string(zu_model_getgroupanimname(m, i)) + ":";
            for (int j = 0; j < zu_model_getgroupanimnbanim(m, i); j++)
                out += (j ? "," : "") + std::to_string(zu_model_getgroupanimindexanim(m, i, j));
        }
        return out;
    }
};

TEST_F(ModelTest, GroupAnimsHoldEachIndexOnceAndNeverStayEmpty)
{
    // Five entries make five animations, with indices 0 to 4.
    zu_testlevel::animate(base, 0, {2, 2, 2, 2, 2});
    // One step and the complete group text expected after it, so a change to an unrelated group
    // shows as well.
    struct tstep {
        bool insert;
        const char *name;
        int anim;
        const char *after;
    };
    // The steps build on each other, so their order matters: "WALK" joins the group that the first
    // step made, and the last step empties the group made by the fourth.
    const tstep steps[] = {
        {true, "walk", 0, "walk:0"},         {true, "WALK", 1, "walk:0,1"},      // same group, case ignored
        {true, "walk", 1, "walk:0,1"},                                           // already a member
        {true, "run", 3, "walk:0,1 run:3"},                                      // a new name makes a group
        {true, "run", 5, "walk:0,1 run:3"},                                      // the skin has no animation 5
        {true, "run", -1, "walk:0,1 run:3"},                                     // nor -1
        {false, "walk", 0, "walk:1 run:3"},  {false, "walk", 7, "walk:1 run:3"}, // not a member
        {false, "Run", 3, "walk:1"},                                             // the last member takes the group
    };
    for (const tstep &s : steps) {
        if (s.insert)
            zu_model_insertgroupanim(model, s.name, s.anim);
        else
            zu_model_deletegroupanim(model, s.name, s.anim);
        EXPECT_EQ(groups(), s.after) << (s.insert ? "insert " : "delete ") << s.name << " " << s.anim;
    }
    // The two searches differ only for a name no group has.
    EXPECT_EQ(zu_model_getnamedgroupanim(model, "run"), -1);
    // For an unknown name this search gives 0, which is also the index of a real group. Only
    // zu_model_getnamedgroupanim, with its -1, tells the two apart.
    EXPECT_EQ(zu_model_getgroupanimindex(model, "run"), 0);
    EXPECT_EQ(zu_model_getnamedgroupanim(model, "Walk"), 0);
    // One group is left, so index 1 is the first past the end: null for the group and 0 for its
    // member count.
    EXPECT_EQ(zu_model_getindexedgroupanim(model, 1), nullptr);
    EXPECT_EQ(zu_model_getgroupanimnbanim(model, 1), 0);
    // The group holds only animation 1, so the 0 for its absent second member is the fallback and
    // not a stored value.
    EXPECT_EQ(zu_model_getgroupanimindexanim(model, 0, 1), 0);
}

TEST_F(ModelTest, DeletingAnAnimationRenumbersAndEmptiesGroups)
{
    zu_testlevel::animate(base, 0, {2, 3, 4, 5, 6});
    for (int a : {2, 3, 4})
        zu_model_insertgroupanim(model, "a", a);
    zu_model_insertgroupanim(model, "b", 2);
    for (int a : {0, 4})
        zu_model_insertgroupanim(model, "c", a);
    // Members above the deleted index move down by one and members equal to it go. Group a has 2,
    // 3, 4 and becomes 2, 3; c has 0, 4 and becomes 0, 3; b held only 2 and disappears.
    zu_model_deleteanim(model, 2);
    EXPECT_EQ(zu_skin_getnbanim(zu_model_getskin(model)), 4);
    EXPECT_EQ(groups(), "a:2,3 c:0,3");
    // The last animation of the table goes from every group too.
    zu_model_deleteanim(model, 3);
    EXPECT_EQ(groups(), "a:2 c:0");
    // An index the table does not have changes nothing.
    for (int bad : {-1, 3, 40})
        zu_model_deleteanim(model, bad);
    EXPECT_EQ(zu_skin_getnbanim(zu_model_getskin(model)), 3);
    EXPECT_EQ(groups(), "a:2 c:0");
    // Without animations no group is left.
    for (int i = 0; i < 3; i++)
        zu_model_deleteanim(model, 0);
    // Each deletion moved the rest down, so deleting index 0 three times emptied the table.
    EXPECT_EQ(zu_model_getnbgroupanim(model), 0);
}

TEST_F(ModelTest, CheckKeepsOnlyMembersTheSkinHas)
{
    // Nine animations, so that 7, 8 and 6 are valid when they are inserted and only become invalid
    // later.
    zu_testlevel::animate(base, 0, {2, 2, 2, 2, 2, 2, 2, 2, 2});
    for (int a : {7, 8, 1})
        zu_model_insertgroupanim(model, "g", a);
    zu_model_insertgroupanim(model, "h", 6);
    // The skin shrinks behind the model's back to five animations.
    for (int i = 0; i < 4; i++)
        zu_skin_deleteanim(zu_model_getskin(model), 5);
    // The direct deletions left indices 0 to 4 and did not touch the groups. The check drops 7 and
    // 8 from g and removes h, whose only member was 6. As 7 and 8 are neighbours, a walk that
    // stepped on after a removal would miss the 8.
    zu_model_checkgroupanim(model);
    EXPECT_EQ(groups(), "g:1");
}

TEST_F(ModelTest, RandomMemberIsOneOfTheGroup)
{
    // Animation 0 exists but stays out of the group, so a fallback result of 0 would be noticed.
    zu_testlevel::animate(base, 0, {2, 2, 2, 2});
    for (int a : {1, 2, 3})
        zu_model_insertgroupanim(model, "g", a);
    std::vector<int> seen(4, 0);
    // With an even choice among three, the chance that 300 draws miss one of them is about 3 *
    // (2/3)^300, which is practically nothing.
    for (int i = 0; i < 300; i++) {
        int a = zu_model_getrandomgroupanim(model, 0);
        ASSERT_TRUE(a >= 1 && a <= 3) << a;
        seen[(size_t)a]++;
    }
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    EXPECT_GT(seen[3], 0);
    // A group that does not exist gives animation 0.
    EXPECT_EQ(zu_model_getrandomgroupanim(model, 1), 0);
}

TEST_F(ModelTest, CylinderFromASceneEnclosesItWithHalfAUnitToSpare)
{
    // The corners of the box a scene fills and the cylinder expected from it. Negative y is up, so
    // a standing body reaches from -180 to 0.
    struct tcase {
        float lo[3], hi[3];
        float radius, height;
        int mirror;
    };
    // The radius is the largest distance from the origin along x or z, plus 0.5: in the first case
    // 30 gives 30.5. The height is the longer reach along y, plus 0.5. The mirror flag depends on
    // the part below the origin: 40 is more than a quarter of 100 and sets it, 20 is not.
    const tcase cases[] = {
        {{-30, -180, -20}, {25, 0, 30}, 30.5f, 180.5f, 0},  // standing on its origin
        {{-10, -100, -10}, {10, 40, 10}, 10.5f, 100.5f, 1}, // reaching below by more than a quarter
        {{-10, -100, -10}, {10, 20, 10}, 10.5f, 100.5f, 0}, // by less
        {{-5, 10, -45}, {5, 60, 5}, 45.5f, 60.5f, 1},       // wholly below: the box holds the origin
    };
    for (const tcase &c : cases) {
        zu_tscn3d *scene = zu_testlevel::keyscene("body", 0, c.lo, c.hi);
        zu_model_autocol3dcylinder(model, scene);
        // The scene is only measured and stays with the caller, unlike those given to the skin
        // operations further down.
        zu_scn3d_free(scene);
        float height = 0, radius = 0;
        // Height comes before radius, here and in zu_model_setcolcylinder.
        zu_model_getcolcylinder(model, &height, &radius);
        EXPECT_FLOAT_EQ(radius, c.radius);
        EXPECT_FLOAT_EQ(height, c.height);
        EXPECT_EQ(zu_model_getflagmirrorcolcylinder(model), c.mirror) << c.lo[1] << ".." << c.hi[1];
    }
}

TEST_F(ModelTest, MassIsKeptWithinAByte)
{
    // Values outside 0 to 255 go to the nearer limit and do not wrap: 300 gives 255, not 44.
    const int cases[][2] = {{300, 255}, {-4, 0}, {0, 0}, {255, 255}, {17, 17}};
    for (const auto &c : cases) {
        zu_model_setmass(model, c[0]);
        EXPECT_EQ(zu_model_getmass(model), c[1]) << c[0];
    }
}

TEST_F(ModelTest, FlagsSetAndClearOnlyTheirOwnBits)
{
    // A value other than 0 or 1 on purpose: it has to set the one bit of this flag and must not be
    // written into the flags as it is.
    zu_model_setflagdynamicgeom(model, 5);
    zu_model_setflagnostaticgeom(model, 1);
    zu_model_setflagdynamiccollision(model);
    zu_model_setflagmirrorcolcylinder(model);
    EXPECT_EQ(model->flags, 0x1 | 0x4 | 0x8 | 0x10);
    zu_model_setflagdynamicgeom(model, 0);
    zu_model_unsetflagmirrorcolcylinder(model);
    // Clearing two flags takes away 0x1 and 0x8 and leaves the other two bits as they were.
    EXPECT_EQ(model->flags, 0x4 | 0x10);
    EXPECT_EQ(zu_model_getflagdynamicgeom(model), 0);
    EXPECT_EQ(zu_model_getflagnostaticgeom(model), 1);
    // The question may be asked of a null model, and the answer is no.
    EXPECT_EQ(zu_model_getflagdynamiccollision(nullptr), 0);
}

TEST_F(ModelTest, ScenesHandedOverAreFreedWhenNothingTakesThem)
{
    using zu_testlevel::keyscene;
    // The calls are plain function pointers, which lambdas without captures convert to. The base
    // and model come in as arguments for that reason.
    struct tcase {
        const char *what;
        void (*call)(zu_tbase *, zu_tmodel *);
    };
    // Each call lacks something it needs and so cannot use its scene. The scene is handed over all
    // the same: the callee has to free it, and the caller never does. Note that
    // zu_model_insertskin takes the base first and zu_model_insertskinlod the model.
    const tcase cases[] = {
        {"insertskin without base",
         [](zu_tbase *, zu_tmodel *m) { zu_model_insertskin(nullptr, m, keyscene("b", 2)); }},
        {"insertskin without model",
         [](zu_tbase *b, zu_tmodel *) { zu_model_insertskin(b, nullptr, keyscene("b", 2)); }},
        {"insertskinlod without model",
         [](zu_tbase *b, zu_tmodel *) { zu_model_insertskinlod(nullptr, b, keyscene("b", 2)); }},
        {"insertanim without model",
         [](zu_tbase *, zu_tmodel *) { zu_model_insertanim(nullptr, keyscene("b", 2), "w"); }},
        {"insertanim without skin", [](zu_tbase *, zu_tmodel *m) { zu_model_insertanim(m, keyscene("b", 2), "w"); }},
        {"replaceanim without model",
         [](zu_tbase *, zu_tmodel *) { zu_model_replaceanim(nullptr, keyscene("b", 2), 0, "w"); }},
    };
    for (const tcase &c : cases) {
        // The first call also sets up the pools the memory manager keeps.
        c.call(base, model);
        // Counted between two equal calls, so a scene left behind by the second one shows as extra
        // blocks.
        int before = zu_lowmem_getnbusedblock();
        c.call(base, model);
        EXPECT_EQ(zu_lowmem_getnbusedblock(), before) << c.what;
    }
    // Also confirms that "insertanim without skin" really ran on a model without one.
    EXPECT_EQ(zu_model_getskin(model), nullptr);
}

TEST_F(ModelTest, NewSkinReplacesTheOldOneAndItsGroups)
{
    zu_testlevel::animate(base, 0, {3, 3});
    zu_model_insertgroupanim(model, "g", 1);
    // The new skin comes without animations. Group members are indices into the skin's animations,
    // so the old groups would point at nothing and have to go.
    zu_model_insertskin(base, model, zu_testlevel::keyscene("body", 1));
    EXPECT_NE(zu_model_getskin(model), nullptr);
    EXPECT_EQ(zu_model_getnbgroupanim(model), 0);
    EXPECT_EQ(zu_skin_getnbanim(zu_model_getskin(model)), 0);
    zu_model_deleteskin(base, model);
    EXPECT_EQ(zu_model_getskin(model), nullptr);
}

TEST_F(ModelTest, CloneSharesTheAnimationsAndCopiesTheGroups)
{
    zu_testlevel::animate(base, 0, {4, 6});
    zu_model_insertgroupanim(model, "walk", 1);
    zu_model_insertgroupanim(model, "walk", 0);
    // The pointer to the first model was taken before this insert and is used after it, so adding
    // a model must not move those already in the base.
    zu_base_insertmodel(base, "twin");
    zu_tmodel *twin = zu_testlevel::animate(base, 1, {5});
    zu_model_insertgroupanim(twin, "old", 0);
    // The first argument is the source. The twin's own animation and its group "old" are replaced,
    // not added to.
    zu_model_cloneanim(model, twin);
    EXPECT_EQ(zu_skin_getnbanim(zu_model_getskin(twin)), 2);
    EXPECT_EQ(groups(twin), "walk:1,0");
    // Leaves the twin with no animations at all; the one it had before the clone does not come
    // back.
    zu_model_uncloneanim(twin);
    EXPECT_EQ(zu_model_getnbgroupanim(twin), 0);
    EXPECT_EQ(zu_skin_getnbanim(zu_model_getskin(twin)), 0);
    // The source keeps its own.
    EXPECT_EQ(groups(), "walk:1,0");
}

// MDEL ----------------------------------------------------------------------------

class ModelFileTest : public ModelTest {
  protected:
    // A model with every stored field set.
    void fill()
    {
        // Three animations, and below them members inserted as 2, 0, so that a reader or writer
        // that sorted them would be caught.
        zu_testlevel::animate(base, 0, {4, 6, 2});
        zu_model_insertgroupanim(model, "walk", 2);
        zu_model_insertgroupanim(model, "walk", 0);
        zu_model_insertgroupanim(model, "idle", 1);
        zu_model_setmass(model, 120);
        zu_model_setdynamiclighttype(model, 3);
        zu_model_setcolcylinder(model, 96.5f, 20.25f);
        zu_model_setflagnostaticgeom(model, 1);
        zu_tfield *field = zu_field_new();
        zu_field_setname(field, "props");
        zu_field_insertkey(field, "speed", "12", "");
        // The field is handed to the model and not freed here.
        zu_model_setfield(model, field);
    }
    bytes save(zu_tmodel *m)
    {
        // Runs the chunk writer on a test file handle and returns the bytes it wrote.
        return zu_testchunk::written([&](int h) { zu_model_savechunck(m, h); });
    }
    zu_tmodel *load(zu_tbase *into, const bytes &b)
    {
        // The opposite of save: the reader gets a handle on the bytes and their size, and adds the
        // model to the given base. The result is null when reading fails.
        return zu_testchunk::readback(b, [&](int h, int size) { return zu_model_loadchunck(into, h, size, 0); });
    }
};

TEST_F(ModelFileTest, RoundTripKeepsEveryFieldAndTheSecondSaveEqualsTheFirst)
{
    fill();
    bytes first = save(model);
    // A base of its own, so that the copy stands apart from the original.
    zu_tbase *other = zu_base_new();
    zu_tmodel *back = load(other, first);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->name, "hero");
    EXPECT_EQ(back->flags, model->flags);
    EXPECT_EQ(back->mass, 120);
    EXPECT_EQ(back->dynamiclighttype, 3);
    EXPECT_FLOAT_EQ(back->colheight, 96.5f);
    EXPECT_FLOAT_EQ(back->colradius, 20.25f);
    EXPECT_EQ(groups(back), "walk:2,0 idle:1");
    ASSERT_NE(zu_model_getskin(back), nullptr);
    EXPECT_EQ(zu_skin_getnbanim(zu_model_getskin(back)), 3);
    ASSERT_NE(zu_model_getfield(back), nullptr);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(zu_model_getfield(back), "speed"), "12");
    // Comparing whole saves also covers stored data that has no check of its own above.
    EXPECT_EQ(save(back), first);
    zu_base_free(other);
}

TEST_F(ModelFileTest, ModelWithoutSkinOrFieldReadsBackWithout)
{
    zu_model_setmass(model, 9);
    bytes first = save(model);
    // Read into the base that already holds "hero". An equal name is no obstacle: the base then
    // has two models.
    zu_tmodel *back = load(base, first);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(zu_base_getnbmodel(base), 2);
    EXPECT_EQ(zu_model_getskin(back), nullptr);
    EXPECT_EQ(zu_model_getfield(back), nullptr);
    EXPECT_EQ(back->mass, 9);
    EXPECT_EQ(save(back), first);
}

TEST_F(ModelFileTest, SaveGoesThroughTheSafePathAndLoadReadsTheFile)
{
    fill();
    std::string path = zu_test_tempfile(".mdl");
    ASSERT_EQ(zu_model_save(model, path.c_str()), 0);
    // No temporary file may be left beside the target after a successful save.
    EXPECT_EQ(zu_test_temporaries(path), 0);
    zu_tmodel *back = zu_model_load(base, path.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(save(back), save(model));
    EXPECT_EQ(zu_model_save(nullptr, path.c_str()), -1);
    // With the file gone the load has to fail, and the count stays at 2, the original and the copy
    // loaded before.
    remove(path.c_str());
    EXPECT_EQ(zu_model_load(base, path.c_str()), nullptr);
    EXPECT_EQ(zu_base_getnbmodel(base), 2);
}

TEST_F(ModelFileTest, OldLayoutsReadWithFixedNamesAndNoMass)
{
    zu_tmodel *old = zu_model_load(base, ZU_TEST_SOURCE_DIR "/tests/fixtures/models/model_novers.mdl");
    ASSERT_NE(old, nullptr);
    EXPECT_STREQ(old->name, "Old_soldier");
    EXPECT_EQ(old->flags, 5);
    EXPECT_EQ(old->dynamiclighttype, 2);
    EXPECT_FLOAT_EQ(old->colradius, 12.5f);
    EXPECT_FLOAT_EQ(old->colheight, 90.0f);
    // This layout stores no mass, so the model gets 0.
    EXPECT_EQ(old->mass, 0);
    ASSERT_NE(zu_model_getskin(old), nullptr);
    EXPECT_EQ(zu_skin_getnbanim(zu_model_getskin(old)), 3);
    // "broken" names an animation the skin lacks: read as stored all the same.
    EXPECT_EQ(groups(old), "move:1,0 broken:7 rest:2");

    zu_tmodel *guard = zu_model_load(base, ZU_TEST_SOURCE_DIR "/tests/fixtures/models/model_6226.mdl");
    ASSERT_NE(guard, nullptr);
    EXPECT_STREQ(guard->name, "Guard");
    EXPECT_EQ(guard->flags, 0x10);
    EXPECT_FLOAT_EQ(guard->colradius, 30.5f);
    EXPECT_FLOAT_EQ(guard->colheight, 180.5f);
    EXPECT_EQ(guard->mass, 0); // the version has no mass, whatever follows
    EXPECT_EQ(groups(guard), "idle:2");
    // The fixture's own model and the two loaded here.
    EXPECT_EQ(zu_base_getnbmodel(base), 3);
}

// Groups read as stored: members past the skin's animations and empty
// groups stay, with or without a skin; playing such a member stays within
// the skin's animations.
TEST_F(ModelFileTest, GroupsReadAsStoredAndPlayWithinTheSkin)
{
    // A group as it will stand in the record, free of the rules that zu_model_insertgroupanim
    // applies.
    struct tgroup {
        const char *name;
        std::vector<int32_t> members;
    };
    // The text serves both as the expected groups and as the trace label of the case.
    struct tcase {
        int anims; // of the skin, 0 for none
        std::vector<tgroup> groups;
        const char *text;
    };
    // Covers what the insert function refuses: members without a skin, groups without members, an
    // index equal to the number of animations (3 of 3), one far past it (9) and a negative one
    // (-3).
    const tcase cases[] = {
        {0, {{"idle", {0}}}, "idle:0"},
        {0, {{"idle", {}}, {"walk", {3, 1}}}, "idle: walk:3,1"},
        {3, {{"run", {1, 3}}, {"far", {0, 9}}}, "run:1,3 far:0,9"},
        {3, {{"low", {-3}}, {"none", {}}}, "low:-3 none:"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.text);
        // The source model lives in a base of its own, so only the copy read back enters the
        // fixture's base.
        zu_tbase *from = zu_base_new();
        zu_base_insertmodel(from, "m");
        zu_tmodel *m = zu_base_getindexedmodel(from, 0);
        if (c.anims == 3) zu_testlevel::animate(from, 0, {4, 6, 2});
        // Written straight into the record, as another tool may have.
        auto *cells = static_cast<tgroupanim *>(zu_mem_clearalloc((int)(sizeof(tgroupanim) * c.groups.size())));
        for (size_t i = 0; i < c.groups.size(); i++) {
            zu_str_copy(cells[i].name, c.groups[i].name);
            int n = (int)c.groups[i].members.size();
            // The cells were allocated zeroed, so skipping an empty group leaves it with a null
            // array and a count of 0.
            if (n == 0) continue;
            auto *members = static_cast<int32_t *>(zu_mem_alloc((int)sizeof(int32_t) * n));
            memcpy(members, c.groups[i].members.data(), sizeof(int32_t) * (size_t)n);
            // The record stores addresses in 32 bits, so the pointer goes in through zu_p32set.
            zu_p32set(cells[i].anim, members);
            cells[i].nbanim = n;
        }
        // From here on the arrays belong to the model; nothing in this test frees them.
        zu_p32set(m->groupanim, cells);
        m->nbgroupanim = (int)c.groups.size();
        bytes first = save(m);
        zu_tmodel *back = load(base, first);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(groups(back), c.text);
        EXPECT_EQ(save(back), first);
        // Whatever member is drawn, the actor plays an animation of the skin.
        zu_tactor *actor = zu_actor_new("a");
        // The model is put straight into the actor's record, so the actor must not be used once
        // the model is deleted.
        zu_p32set(actor->model, back);
        for (int g = 0; g < zu_model_getnbgroupanim(back); g++)
            for (int draw = 0; draw < 8; draw++) {
                // The draw may return a stored member such as 9 or -3. The actor has to bring it
                // into the range of the skin, 0 to 2 for three animations, or to 0 when there is
                // no skin.
                zu_actor_setnextanim(actor, zu_model_getrandomgroupanim(back, g));
                int played = zu_actor_getcurrentanim(actor);
                EXPECT_GE(played, 0);
                EXPECT_LE(played, c.anims == 0 ? 0 : c.anims - 1);
                zu_actor_updateanim(actor, 16);
            }
        // The actor goes before the model it points to. The model just loaded is the last in the
        // base, and deleting it leaves "hero" alone for the next case.
        zu_actor_free(actor);
        zu_base_deletemodel(base, zu_base_getnbmodel(base) - 1);
        zu_base_free(from);
    }
}

// A packed string as the file layer writes it.
bytes packed(const char *text)
{
    return zu_testchunk::written([&](int h) { zu_file_writepackedstring(h, text); });
}

// An MDEL chunk of the current version around the given GANI bytes (no
// skin, no field).
bytes mdel(const bytes &gani, bool named = true)
{
    // With named set to false the NAME chunk is left out entirely, which differs from an empty
    // name.
    return chunk("MDEL", cat({value("VERS", 6481), named ? chunk("NAME", packed("x")) : bytes{}, value("FLAG", 1),
                              chunk("GANI", gani)}));
}

bytes ints(std::initializer_list<int32_t> v)
{
    bytes b;
    for (int32_t x : v)
        put32(b, x);
    return b;
}

TEST_F(ModelFileTest, DamagedChunksFailAndLeaveTheBaseAsItWas)
{
    // The GANI chunks below are a group count followed, for each group, by a packed name, a member
    // count and the members.
    bytes packedname = packed("g");
    // One broken file, what is wrong with it and the message it should cause.
    struct tcase {
        const char *what;
        bytes file;
        const char *message; // the last console line, or null when none is expected
    };
    // The counts promise more than the bytes hold. 0x10000000 groups or 1000 members with a single
    // one stored must be caught by the size of the chunk, before memory is taken or data read on
    // their word. "GANI cut short" announces two groups and holds one.
    const tcase cases[] = {
        {"no MDEL", chunk("LIGH", ints({0})), "zu_model_loadchunk() error: [MDEL] not found!"},
        {"no NAME", mdel(ints({0}), false), "zu_base_loadchunk() error: [NAME] not found in [MDEL]!"},
        {"no GANI", chunk("MDEL", cat({value("VERS", 6481), chunk("NAME", packedname)})),
         "zu_base_loadchunk() error: [GANI] not found in [MDEL]!"},
        {"negative group count", mdel(ints({-1})), nullptr},
        {"group count beyond the chunk", mdel(ints({0x10000000})), nullptr},
        {"member count beyond the chunk", mdel(cat({ints({1}), packedname, ints({1000, 0})})), nullptr},
        {"negative member count", mdel(cat({ints({1}), packedname, ints({-5})})), nullptr},
        {"packed name longer than the chunk", mdel(cat({ints({1}), ints({0x00400040})})), nullptr},
        {"GANI cut short", mdel(cat({ints({2}), packedname, ints({1, 0})})), nullptr},
        {"MDEL size beyond the file",
         [] {
             bytes b = mdel(ints({0}));
             // Bytes 4 and 5 follow the four letters of the tag and belong to the chunk's size.
             // Setting both makes it at least 65535, far more than these few bytes.
             b[4] = 0xff, b[5] = 0xff;
             return b;
         }(),
         nullptr},
    };
    for (const tcase &c : cases) {
        // The first read also sets up the pools the memory manager keeps.
        load(base, c.file);
        // Counted after one failed read, so the next must give back all it allocated, including a
        // model already partly built.
        int blocks = zu_lowmem_getnbusedblock();
        EXPECT_EQ(load(base, c.file), nullptr) << c.what;
        // Only "hero" may remain, at its old index and at the same address.
        EXPECT_EQ(zu_base_getnbmodel(base), 1) << c.what;
        EXPECT_EQ(zu_base_getindexedmodel(base, 0), model) << c.what;
        EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks) << c.what;
        if (c.message != nullptr) {
            EXPECT_EQ(zu_test_consollines(1)[0], c.message) << c.what;
        }
    }
    // The undamaged form of the same chunk loads; its group without
    // members stays, and picking from it gives 0.
    zu_tmodel *empty = load(base, mdel(cat({ints({1}), packedname, ints({0})})));
    // Shows that the failures above come from the damage and not from the way mdel builds its
    // chunk.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(zu_base_getnbmodel(base), 2);
    EXPECT_EQ(groups(empty), "g:");
    EXPECT_EQ(zu_model_getrandomgroupanim(empty, 0), 0);
}

} // namespace
