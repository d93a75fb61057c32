// Skin animations: the table, blending rules, the clock, halving and
// sharing with another skin.
#include "zu_testskin.h"

using namespace zu_testskin;

namespace {

// A skin whose level 0 holds "body" and "head".
zu_tskin *bodyskin()
{
    // Puts the scene straight into level 0, without the split by name prefixes that
    // zu_skin_setscn3d does. Speed 256 makes one frame last 256 counter units, which the clock
    // tests count on. The caller frees the skin with zu_skin_free.
    zu_tskin *skin = zu_skin_new();
    zu_tscn3d *top = zu_scn3d_new();
    addobject(top, "body", triangle(0));
    addobject(top, "head", triangle(3));
    zu_scn3d_setquaternspeed(top, 256);
    zu_p32set(skin->scn3d[0], top);
    return skin;
}

// Appends one animation with keys for both objects. The key x values run up from base one by one,
// so four frames from 0 give 0, 1, 2, 3, and a different base per animation shows whose keys sit
// where. The skin does not take over the animation scene, so it is freed here.
void insert(zu_tskin *skin, const char *name, int frames, float base)
{
    zu_tscn3d *anim = animscene({"body", "head"}, frames, base);
    zu_skin_insertanim(skin, anim, name);
    zu_scn3d_free(anim);
}

// The x of every key of level 0's body.
std::vector<float> bodykeys(zu_tskin *skin)
{
    // An object holds the keys of all animations in one row, so index k in the result is an
    // animation's start plus the frame within it.
    zu_tobj3d *o = zu_scn3d_getnamedobj3d(zu_skin_getscn3d(skin, 0), "body");
    std::vector<float> v;
    for (int k = 0; k < o->nbquatern; k++)
        v.push_back(o->quatern[k].cell[0]);
    return v;
}

} // namespace

TEST_F(ZuSkinTest, InsertAndDeleteKeepStartsEventsAndBlendLinks)
{
    zu_tskin *skin = bodyskin();
    insert(skin, "walk", 10, 0);
    insert(skin, "run", 6, 100);
    insert(skin, "jump", 2, 200);
    insert(skin, "fall", 2, 300);
    // A start is the sum of the sizes before it, and a new animation gets its event at half its
    // size: 10 gives 5, 6 gives 3. A new entry has no blend link, which reads as -1.
    EXPECT_EQ(zu_skin_getanimstart(skin, 1), 10);
    EXPECT_EQ(zu_skin_getanimevent(skin, 0), 5);
    EXPECT_EQ(zu_skin_getanimevent(skin, 1), 3);
    EXPECT_EQ(zu_skin_getanimblendanim(skin, 0), -1);
    // Names are matched without regard to case, and an unknown name gives -1.
    EXPECT_EQ(zu_skin_getnamedanim(skin, "RUN"), 1);
    EXPECT_EQ(zu_skin_getnamedanim(skin, "swim"), -1);
    // One link points at the animation about to be deleted and one past it, so both ways of
    // mending links are covered.
    zu_skin_setanimblendanim(skin, 2, 0);
    zu_skin_setanimblendanim(skin, 3, 1);
    zu_skin_deleteanim(skin, 0);
    ASSERT_EQ(zu_skin_getnbanim(skin), 3);
    EXPECT_STREQ(zu_skin_getanimname(skin, 0), "run");
    EXPECT_EQ(zu_skin_getanimstart(skin, 0), 0);
    // With "walk" gone, "jump" starts at 6 and "fall" at 6 + 2 = 8.
    EXPECT_EQ(zu_skin_getanimstart(skin, 2), 8);
    // The link to the deleted animation is cleared to -1, while the link to "run" follows it from
    // index 1 to 0.
    EXPECT_EQ(zu_skin_getanimblendanim(skin, 1), -1);
    EXPECT_EQ(zu_skin_getanimblendanim(skin, 2), 0);
    // The keys must leave the objects together with the table entry: the first one left is run's
    // 100, and 6 + 2 + 2 = 10 frames remain.
    EXPECT_EQ(bodykeys(skin).front(), 100.0f);
    EXPECT_EQ(zu_scn3d_getnbmaxanim(zu_skin_getscn3d(skin, 0)), 10);
    // Out of range: nothing, and the documented answers.
    zu_skin_deleteanim(skin, 3);
    // Index 3 was valid before the deletion and now equals the count, which makes it the first one
    // out of range.
    EXPECT_EQ(zu_skin_getnbanim(skin), 3);
    EXPECT_EQ(zu_skin_getanimname(skin, 3), nullptr);
    EXPECT_EQ(zu_skin_getanimblendanim(skin, -1), -1);
    zu_skin_free(world, skin);
}

TEST_F(ZuSkinTest, ReplaceKeepsTheBlendAndMovesTheFollowingStarts)
{
    zu_tskin *skin = bodyskin();
    insert(skin, "walk", 4, 0);
    insert(skin, "run", 4, 100);
    zu_skin_setanimblend(skin, 0, 2);
    zu_skin_setanimblendanim(skin, 0, 1);
    // The prefixed names still have to find "body" and "head" in the skin; without that match the
    // new keys would reach neither object.
    zu_tscn3d *anim = animscene({"lvod0_body", "weld0_head"}, 8, 50);
    zu_skin_replaceanim(skin, 0, anim, "stroll");
    zu_scn3d_free(anim);
    EXPECT_STREQ(zu_skin_getanimname(skin, 0), "stroll");
    EXPECT_EQ(zu_skin_getanimsize(skin, 0), 8);
    // The event is set anew to half the new size, 8 / 2 = 4, whereas the blend and its link
    // survive the replacement.
    EXPECT_EQ(zu_skin_getanimevent(skin, 0), 4);
    EXPECT_EQ(zu_skin_getanimblend(skin, 0), 2);
    EXPECT_EQ(zu_skin_getanimblendanim(skin, 0), 1);
    EXPECT_EQ(zu_skin_getanimstart(skin, 1), 8);
    std::vector<float> keys = bodykeys(skin);
    // Eight new keys plus the four of "run" make 12. The run keys must now begin at index 8, in
    // step with the start checked above.
    ASSERT_EQ(keys.size(), 12u);
    EXPECT_EQ(keys[0], 50.0f);
    EXPECT_EQ(keys[8], 100.0f);
    zu_skin_free(world, skin);
}

TEST_F(ZuSkinTest, PrefixesOfAnimationObjectsChooseKeysOrMorphs)
{
    zu_tskin *skin = bodyskin();
    // Set beforehand so that the insertion has a morph speed to clear.
    zu_scn3d_setmorphspeed(zu_skin_getscn3d(skin, 0), 128);
    zu_tscn3d *anim = animscene({"LVOD0_body", "head"}, 3, 0);
    zu_skin_insertanim(skin, anim, "keys");
    // The prefix is removed in the caller's own scene, so inserting changes the animation passed
    // in.
    EXPECT_STREQ(zu_scn3d_getindexedobj3d(anim, 0)->name, "body");
    EXPECT_EQ(zu_scn3d_getmorphspeed(zu_skin_getscn3d(skin, 0)), 0);
    EXPECT_EQ(zu_scn3d_getquaternspeed(zu_skin_getscn3d(skin, 0)), 256);
    zu_scn3d_free(anim);
    anim = animscene({"mrph0_body"}, 3, 0);
    zu_skin_insertanim(skin, anim, "morph");
    // The mrph0 prefix turns the choice round: the quaternion speed that the first insertion left
    // at 256 drops to 0.
    EXPECT_EQ(zu_scn3d_getquaternspeed(zu_skin_getscn3d(skin, 0)), 0);
    zu_scn3d_free(anim);
    // One frame: warned, still entered.
    anim = animscene({"body"}, 1, 0);
    zu_skin_insertanim(skin, anim, "still");
    bool warned = false;
    // The warning is searched for among several lines, so its exact place in the console does not
    // matter.
    for (const std::string &line : zu_test_consollines(6))
        warned |= line == "zu_skin_insertanim() warning, animation must have two frames or more!";
    EXPECT_TRUE(warned);
    EXPECT_EQ(zu_skin_getnbanim(skin), 3);
    zu_scn3d_free(anim);
    zu_skin_free(world, skin);
}

TEST_F(ZuSkinTest, BlendRules)
{
    zu_tskin *skin = bodyskin();
    // Each animation gets its own index as its blend, so the indices in the table below can also
    // be read as blend values.
    for (int i = 0; i < 4; i++) {
        insert(skin, "a", 2, 0);
        zu_skin_setanimblend(skin, i, i);
    }
    // The rows fit a factor chosen by the larger of the two blends: 0 gives 0, 1 gives 0.5, 2
    // gives 0.75 and 3 gives 1. So 1 -> 2 takes 0.75 and 3 -> 0 takes 1. An index of -1 or 4 is
    // outside the four animations and gives 0.
    struct {
        int from, to;
        float factor;
    } factors[] = {{1, 2, 0.75f}, {0, 0, 0.0f}, {3, 0, 1.0f}, {0, 1, 0.5f}, {2, 3, 1.0f}, {-1, 0, 0.0f}, {0, 4, 0.0f}};
    for (const auto &c : factors)
        EXPECT_EQ(zu_skin_initanimblend(skin, c.from, c.to), c.factor) << c.from << " -> " << c.to;
    // A valid link is stored first, so the -1 read back proves that a bad index clears the link
    // instead of being ignored. The value 4 is the first index past the end.
    for (int other : {4, -2, 7}) {
        zu_skin_setanimblendanim(skin, 0, 2);
        zu_skin_setanimblendanim(skin, 0, other);
        EXPECT_EQ(zu_skin_getanimblendanim(skin, 0), -1) << other;
    }
    zu_skin_setanimblendanim(skin, 0, 3);
    EXPECT_EQ(zu_skin_getanimblendanim(skin, 0), 3);
    // A link on the second animation wins, here 3. Without a link the first one is returned, and
    // if that is -1 the second. A second index outside the table comes back as it is.
    EXPECT_EQ(zu_skin_initanimblendanim(skin, 2, 0), 3);
    EXPECT_EQ(zu_skin_initanimblendanim(skin, 2, 1), 2);
    EXPECT_EQ(zu_skin_initanimblendanim(skin, -1, 1), 1);
    EXPECT_EQ(zu_skin_initanimblendanim(skin, 2, 9), 9);
    // An event must be a frame of the animation: 2 equals the size and -1 lies below it, so both
    // are refused and 1 stays.
    zu_skin_setanimevent(skin, 1, 1);
    zu_skin_setanimevent(skin, 1, 2);
    zu_skin_setanimevent(skin, 1, -1);
    EXPECT_EQ(zu_skin_getanimevent(skin, 1), 1);
    zu_skin_free(world, skin);
}

// Start 10, size 5, event 2, speed 256: a counter is a frame times 256.
TEST_F(ZuSkinTest, TheClockReportsEventsAndLoops)
{
    zu_tskin *skin = bodyskin();
    insert(skin, "pad", 10, 0);
    insert(skin, "hit", 5, 0);
    zu_skin_setanimevent(skin, 1, 2);
    EXPECT_EQ(zu_skin_initanim(skin, 1), 2560);
    // The result is the frame reached when the event or the end is passed, else 0. Reaching the
    // last frame, 4, goes back to the start, so a loop is 4 frames long although the size is 5:
    // frame 6.5 becomes 6.5 - 4 = 2.5, and the result is 6.
    struct {
        int previous, counter, result, after;
    } cases[] = {
        {2560 + 256, 2560 + 256 * 3, 2, 2560 + 256 * 3},     // crossed the event
        {2560 + 256 * 2, 2560 + 256 * 3, 0, 2560 + 256 * 3}, // event already behind
        {2560, 2560 + 256 * 2, 2, 2560 + 256 * 2},
        {2560 + 256 * 3, 2560 + 256 * 4, 4, 2560}, // the last frame wraps
        {2560, 2560 + 256 * 6 + 128, 6, 2560 + 256 * 2 + 128},
        {0, 1000, 0, 2560}, // before the start
    };
    for (const auto &c : cases) {
        // The call writes the wrapped counter back through the pointer, so it works on a copy of
        // the constant row.
        int counter = c.counter;
        EXPECT_EQ(zu_skin_updateanim(skin, 1, c.previous, &counter), c.result) << c.counter;
        EXPECT_EQ(counter, c.after) << c.counter;
    }
    // Speed 512: half the counter per frame, products taken unsigned.
    zu_scn3d_setquaternspeed(zu_skin_getscn3d(skin, 0), 512);
    // A frame is now 128 units, so start 10 lies at 1280 and the last frame at 1280 + 128 * 4,
    // which wraps.
    EXPECT_EQ(zu_skin_initanim(skin, 1), 1280);
    int counter = 1280 + 128 * 4;
    EXPECT_EQ(zu_skin_updateanim(skin, 1, 1280, &counter), 4);
    EXPECT_EQ(counter, 1280);
    // No speed: every position is 0.
    zu_scn3d_setquaternspeed(zu_skin_getscn3d(skin, 0), 0);
    counter = 777;
    EXPECT_EQ(zu_skin_updateanim(skin, 1, 0, &counter), 0);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(zu_skin_initanim(skin, 1), 0);
    zu_skin_free(world, skin);
}

TEST_F(ZuSkinTest, HalvingKeepsTheFirstFrameAndMeansThePairs)
{
    // The first and last keys stay whole, and key k between them is the mean of old keys 2k and 2k
    // + 1. Seven keys 0 to 6 give 0, (2 + 3) / 2, (4 + 5) / 2 and 6. The event is halved
    // downwards, 3 to 1, but an animation of two frames is left as it was.
    struct {
        int size, event;
        std::vector<float> keys;
        int after;
    } cases[] = {
        {7, 4, {0, 2.5f, 4.5f, 6}, 2},
        {4, 3, {0, 3}, 1},
        {2, 1, {0, 1}, 1},
        {3, 2, {0, 2}, 1},
    };
    for (const auto &c : cases) {
        zu_tskin *skin = bodyskin();
        insert(skin, "first", c.size, 0);
        insert(skin, "next", 3, 100);
        zu_skin_setanimevent(skin, 0, c.event);
        zu_skin_optimizeanim(skin, 0);
        std::vector<float> keys = bodykeys(skin);
        EXPECT_EQ(std::vector<float>(keys.begin(), keys.begin() + (long)c.keys.size()), c.keys) << c.size;
        EXPECT_EQ(zu_skin_getanimsize(skin, 0), (int)c.keys.size());
        EXPECT_EQ(zu_skin_getanimevent(skin, 0), c.after);
        EXPECT_EQ(zu_skin_getanimstart(skin, 1), (int)c.keys.size());
        // The next animation's keys must close up directly behind the shortened ones, at its new
        // start.
        EXPECT_EQ(keys[c.keys.size()], 100.0f);
        zu_skin_free(world, skin);
    }
}

TEST_F(ZuSkinTest, SharingLendsKeysAndTheTable)
{
    zu_tskin *source = bodyskin();
    insert(source, "walk", 4, 0);
    zu_tskin *other = zu_skin_new();
    zu_tscn3d *scene = zu_scn3d_new();
    // The upper-case name must still match "body", and the missing "head" draws the warning.
    addobject(scene, "BODY", triangle(0));
    zu_p32set(other->scn3d[0], scene);
    // This animation of its own is gone after the sharing: the table then holds just "walk".
    insert(other, "own", 3, 50);
    zu_skin_cloneanim(source, other);
    std::vector<std::string> lines = zu_test_consollines(2);
    EXPECT_EQ(lines[0], "zu_skin_cloneanim() warning: object animation not found:");
    EXPECT_EQ(lines[1], "head");
    EXPECT_EQ(other->flags & ZU_SKIN_SHAREDANIM, ZU_SKIN_SHAREDANIM);
    ASSERT_EQ(zu_skin_getnbanim(other), 1);
    EXPECT_STREQ(zu_skin_getanimname(other, 0), "walk");
    zu_tobj3d *mine = zu_scn3d_getnamedobj3d(scene, "body");
    // Equal pointers show that the keys are borrowed, not copied.
    EXPECT_EQ(mine->quatern.get(), zu_scn3d_getnamedobj3d(zu_skin_getscn3d(source, 0), "body")->quatern.get());
    EXPECT_EQ(zu_scn3d_getnbmaxanim(scene), 4);
    // A sharing skin cannot reshape keys it only borrows, nor share again.
    zu_skin_deleteanim(other, 0);
    zu_skin_optimizeanim(other, 0);
    EXPECT_EQ(zu_skin_getnbanim(other), 1);
    EXPECT_EQ(bodykeys(source).size(), 4u);
    zu_skin_cloneanim(other, source);
    EXPECT_EQ(zu_skin_getnbanim(source), 1);
    // Ending the sharing empties the table and the object's key count; the skin's earlier
    // animation does not return.
    zu_skin_uncloneanim(other);
    EXPECT_EQ(zu_skin_getnbanim(other), 0);
    EXPECT_EQ(mine->nbquatern, 0);
    EXPECT_EQ(other->flags & ZU_SKIN_SHAREDANIM, 0);
    // Shared again, then freed first: the source's keys stay whole.
    zu_skin_cloneanim(source, other);
    zu_skin_free(world, other);
    EXPECT_EQ(bodykeys(source), (std::vector<float>{0, 1, 2, 3}));
    zu_skin_free(world, source);
}

// A stored skin can hold a table without a level-0 scene: the table
// operations leave it alone.
TEST_F(ZuSkinTest, ATableWithoutScenesIsLeftAlone)
{
    zu_tskin *skin = zu_skin_new();
    // The entries go directly into the table, since zu_skin_insertanim needs a level-0 scene to
    // add anything.
    tskinanim *a = zu_array_insertp32(skin->nbanim, skin->anim, 0, 2);
    memset(a, 0, 2 * sizeof(tskinanim));
    a[0].size = a[1].size = 4;
    a[1].start = 4;
    zu_tscn3d *anim = animscene({"body"}, 3, 0);
    zu_skin_insertanim(skin, anim, "new");
    zu_skin_replaceanim(skin, 0, anim, "new");
    zu_skin_deleteanim(skin, 0);
    zu_skin_optimizeanim(skin, 1);
    EXPECT_EQ(zu_skin_getnbanim(skin), 2);
    EXPECT_EQ(zu_skin_getanimsize(skin, 0), 4);
    // Without a scene the counter is left untouched, unlike a scene with speed 0, where it is set
    // to 0.
    int counter = 1234;
    EXPECT_EQ(zu_skin_updateanim(skin, 0, 0, &counter), 0);
    EXPECT_EQ(counter, 1234);
    EXPECT_EQ(zu_skin_initanim(skin, 1), 0);
    zu_scn3d_free(anim);
    zu_skin_free(world, skin);
}
