// Actors: the play state of a start, the limits of the next animation, the
// animation clock with pausing, events and blending (the factor's way from
// its start to 1.0), link chains that never close on themselves, the
// custom matrix, copies that share nothing owned, and the accessors.
#include "zu_test.h"
#include "zu_testlevel.h"

#include "zu_actor.h"
#include "zu_field.h"
#include "zu_lowmem.h"

#include <string>
#include <vector>

namespace {

class ActorTest : public ZuDriverTest {
  protected:
    // Owns the models, skins and actors inserted into it. The pointers below only refer into it
    // and are dead once TearDown frees it.
    zu_tbase *base = nullptr;
    zu_tmodel *model = nullptr;
    zu_tskin *skin = nullptr;
    zu_tactor *actor = nullptr;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        base = zu_base_new();
        // The first model gets index 0, the index passed to zu_base_insertactor below.
        zu_base_insertmodel(base, "hero");
        // Three animations of four frames at one frame per 256 counts:
        // starts 0, 4, 8, events at frame 2.
        model = zu_testlevel::animate(base, 0, {4, 4, 4});
        skin = zu_model_getskin(model);
        // Model 0, position 1, 2, 3 and angles 10, 20, 30: all different, so that a swapped axis
        // would show.
        zu_base_insertactor(base, "one", 0, 1, 2, 3, 10, 20, 30);
        actor = zu_base_getindexedactor(base, 0);
        // Start sets the play state from the first placement; the tests begin from an actor
        // already started.
        zu_actor_start(actor);
    }
    void TearDown() override
    {
        zu_base_free(base);
        ZuDriverTest::TearDown();
    }
    // Adds a started actor of model 0 at the origin. New actors go to the end of the base's list,
    // so the last index is the one just inserted.
    zu_tactor *another(const char *name)
    {
        zu_base_insertactor(base, name, 0, 0, 0, 0, 0, 0, 0);
        zu_tactor *a = zu_base_getindexedactor(base, zu_base_getnbactor(base) - 1);
        zu_actor_start(a);
        return a;
    }
    // The chain from a, as names.
    static std::string chain(zu_tactor *a)
    {
        std::string out;
        // The limit of 20 names ends the walk if a chain ever loops, so a broken link shows as a
        // wrong string and not as a hang.
        for (int n = 0; a != nullptr && n < 20; n++, a = a->nextlink.get())
            out += (n ? " " : "") + std::string(a->name);
        return out;
    }
};

TEST_F(ActorTest, StartGivesThePlayStateFromTheFirstPlacement)
{
    // The cylinder is set on the model after the first start, so the second start has to fetch it
    // from there.
    zu_model_setcolcylinder(model, 80.0f, 15.0f);
    // Flags and sector get values that a start must throw away: the flags become exactly 5, with
    // neither bit kept, and the sector becomes -1.
    actor->flags = 0x80 | 0x400;
    actor->sector = 4;
    zu_actor_start(actor);
    EXPECT_EQ(actor->flags, 5);
    EXPECT_EQ(actor->sector, -1);
    EXPECT_FLOAT_EQ(actor->blendfactor, 1.0f);
    EXPECT_FLOAT_EQ(actor->colcylinder[0], 80.0f);
    EXPECT_FLOAT_EQ(actor->colcylinder[1], 15.0f);
    // The current, last and collision positions all begin at the first placement, so the first
    // frame sees no movement.
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(actor->pos[i], (float)(i + 1));
        EXPECT_FLOAT_EQ(actor->lastpos[i], (float)(i + 1));
        EXPECT_FLOAT_EQ(actor->colpos[i], (float)(i + 1));
        EXPECT_EQ(actor->ang[i], 10 * (i + 1));
    }
    EXPECT_FLOAT_EQ(actor->colnorm[1], -1.0f);
}

TEST_F(ActorTest, NextAnimationStaysWithinTheSkin)
{
    // Pairs of requested and resulting animation. With three animations the range is 0 to 2, so 5
    // and 3 become 2, and -3 becomes 0.
    const int cases[][2] = {{1, 1}, {5, 2}, {3, 2}, {-3, 0}, {0, 0}};
    for (const auto &c : cases) {
        // The result is the number of animations, not the one chosen. zu_actor_getcurrentanim
        // gives the new choice at once, with no update in between.
        EXPECT_EQ(zu_actor_setnextanim(actor, c[0]), 3);
        EXPECT_EQ(zu_actor_getcurrentanim(actor), c[1]) << c[0];
    }
    // A skin without animations: next animation 0, result 0.
    zu_base_insertmodel(base, "bare");
    zu_model_insertskin(base, zu_base_getindexedmodel(base, 1), zu_testlevel::keyscene("body", 1));
    zu_actor_setmodelindex(base, actor, 1);
    // Written directly so that the 0 expected below must come from the call and not from an
    // earlier state.
    actor->nextanim = 2;
    EXPECT_EQ(zu_actor_setnextanim(actor, 2), 0);
    EXPECT_EQ(zu_actor_getcurrentanim(actor), 0);
    EXPECT_EQ(zu_actor_setnextanim(nullptr, 2), 0);
}

TEST_F(ActorTest, ClockRunsReportsTheEventFrameAndLoops)
{
    // Event frame 2 lies at count 512, the last frame at 768.
    const int steps[][3] = {{300, 300, 0}, {300, 600, 2}, {300, 132, 4}, {100, 232, 0}};
    // Each row is the time added, the counter and the event. 300 is before the event frame; 600
    // has passed 512 and reports 2; 900 passes 768 and wraps to 900 - 768 = 132 with 4. The last
    // row reports 0, so an event lasts for one update.
    for (const auto &s : steps) {
        zu_actor_updateanim(actor, s[0]);
        EXPECT_EQ(zu_actor_getanimcount(actor), s[1]);
        EXPECT_EQ(zu_actor_getanimevent(actor), s[2]);
    }
    zu_actor_resetanimevent(actor);
    EXPECT_EQ(zu_actor_getanimevent(actor), 0);
}

TEST_F(ActorTest, PausedActorKeepsItsCounterButStillSwitches)
{
    zu_actor_updateanim(actor, 300);
    EXPECT_EQ(zu_actor_isanimpaused(actor), 0);
    EXPECT_EQ(zu_actor_getanimcount(actor), 300); // asking changed nothing
    zu_actor_pauseanim(actor);
    // Time passes, but the paused counter stays at 300.
    zu_actor_updateanim(actor, 200);
    EXPECT_EQ(zu_actor_getanimcount(actor), 300);
    EXPECT_EQ(zu_actor_isanimpaused(actor), 1);
    // A new animation is entered even while paused: the counter jumps to its first frame and event
    // bit 1 reports the switch. The 200 counts of that update are not added.
    zu_actor_setnextanim(actor, 2);
    zu_actor_updateanim(actor, 200);
    EXPECT_EQ(zu_actor_getanimcount(actor), zu_skin_initanim(skin, 2));
    EXPECT_EQ(zu_actor_getanimevent(actor) & 1, 1);
    zu_actor_resumeanim(actor);
    zu_actor_updateanim(actor, 50);
    // After resuming, time counts again from the first frame of animation 2.
    EXPECT_EQ(zu_actor_getanimcount(actor), zu_skin_initanim(skin, 2) + 50);
}

TEST_F(ActorTest, BlendFactorRunsFromItsStartPastOneAndSettles)
{
    zu_skin_setanimblend(skin, 1, 1); // half blending: the factor starts at 0.5
    // Two updates move the clock on, so that the previous counter is that of a running animation.
    zu_actor_updateanim(actor, 100);
    zu_actor_updateanim(actor, 100);
    // Read before the switch, because the update that enters animation 1 changes lastcount while
    // the blend must start from this value.
    int previous = actor->lastcount; // animation 0's previous counter as the frame begins
    zu_actor_setnextanim(actor, 1);
    zu_actor_updateanim(actor, 100);
    EXPECT_EQ(actor->currentanim, 1);
    EXPECT_EQ(zu_actor_getblendanimnumber(actor), 0);
    EXPECT_EQ(zu_actor_getblendanimcount(actor), previous);
    EXPECT_EQ(zu_actor_getanimcount(actor), zu_skin_initanim(skin, 1));
    const float factors[] = {0.5f, 0.8f, 1.1f, 1.0f, 1.0f};
    // Each factor is checked before the next update, so 0.5 is the value left by the switch
    // itself. Every 100 counts add 0.3, giving 0.8 and 1.1; the update after passing 1.0 sets
    // exactly 1.0, where it stays.
    for (float f : factors) {
        EXPECT_NEAR(zu_actor_getblendanimfactor(actor), f, 1e-5f);
        zu_actor_updateanim(actor, 100);
    }
}

TEST_F(ActorTest, BlendStartsFromTheEnteredAnimationsOwnChoice)
{
    // Animation 1 always blends out of animation 2, at 2's first frame.
    zu_skin_setanimblendanim(skin, 1, 2);
    // With 2, 2 the factor starts at 0.75, where 1, 1 in the test before started it at 0.5.
    zu_skin_setanimblend(skin, 2, 2);
    zu_actor_setnextanim(actor, 1);
    zu_actor_updateanim(actor, 40);
    // Animation 0 was playing, yet the blend comes from 2, the choice stored for animation 1.
    EXPECT_EQ(zu_actor_getblendanimnumber(actor), 2);
    EXPECT_EQ(zu_actor_getblendanimcount(actor), zu_skin_initanim(skin, 2));
    EXPECT_FLOAT_EQ(zu_actor_getblendanimfactor(actor), 0.75f);
    // Blending out of itself is no blending.
    zu_skin_setanimblendanim(skin, 0, 0);
    // Animation 0 is set to blend out of 0, so the factor is 1.0 from the first update.
    zu_actor_setnextanim(actor, 0);
    zu_actor_updateanim(actor, 40);
    EXPECT_FLOAT_EQ(zu_actor_getblendanimfactor(actor), 1.0f);
    // Without the blend flag the factor is always 1.0.
    zu_actor_disableblendanim(actor);
    zu_actor_setnextanim(actor, 1);
    zu_actor_updateanim(actor, 40);
    EXPECT_FLOAT_EQ(zu_actor_getblendanimfactor(actor), 1.0f);
    EXPECT_EQ(zu_actor_isblendanim(actor), 0);
}

TEST_F(ActorTest, ResetAndRandomCountsStartInsideTheAnimation)
{
    zu_actor_setnextanim(actor, 2);
    // The reset enters the chosen animation at once, without an update, and sets both the counter
    // and the last counter to its first frame.
    zu_actor_resetanimcount(actor);
    EXPECT_EQ(actor->currentanim, 2);
    EXPECT_EQ(zu_actor_getanimcount(actor), zu_skin_initanim(skin, 2));
    EXPECT_EQ(zu_actor_getlastcount(actor), zu_skin_initanim(skin, 2));
    // The draw is random, so it is repeated. Animation 2 has frames 8 to 11 and a frame is 256
    // counts, so dividing the counter by 256 must stay in that range.
    for (int i = 0; i < 50; i++) {
        zu_actor_randomanimcount(actor);
        int frame = zu_actor_getanimcount(actor) / 256;
        ASSERT_TRUE(frame >= 8 && frame <= 11) << frame;
        EXPECT_EQ(zu_actor_getlastcount(actor), zu_actor_getanimcount(actor));
    }
    // An invalid current animation leaves the counter alone.
    actor->currentanim = 9;
    zu_actor_setanimcount(actor, 77);
    zu_actor_randomanimcount(actor);
    EXPECT_EQ(zu_actor_getanimcount(actor), 77);
}

TEST_F(ActorTest, LinksFormOneChainInLinkOrder)
{
    zu_tactor *first = another("first"), *second = another("second");
    // A link needs an object of the parent to hang on; the first object of the skin's scene serves
    // for all links here.
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(zu_skin_getscn3d(skin, 0), 0);
    zu_actor_link(first, actor, o, nullptr, nullptr);
    // Both hang on the same parent, and the later link comes after the earlier one in the chain.
    zu_actor_link(second, actor, o, o, o);
    EXPECT_EQ(chain(actor), "one first second");
    EXPECT_EQ(first->linkparent.get(), actor);
    // Already linked, or no first object: nothing.
    zu_actor_link(first, second, o, nullptr, nullptr);
    zu_tactor *third = another("third");
    // The other two objects do not make up for a missing first one.
    zu_actor_link(third, actor, nullptr, o, o);
    EXPECT_EQ(chain(actor), "one first second");
    EXPECT_EQ(third->linkparent.get(), nullptr);

    // Unlinking from the middle closes the gap between one and second, and clears the removed
    // actor's next link, parent and link object.
    zu_actor_unlink(first);
    EXPECT_EQ(chain(actor), "one second");
    EXPECT_EQ(first->nextlink.get(), nullptr);
    EXPECT_EQ(first->linkparent.get(), nullptr);
    EXPECT_EQ(first->linkobject[0].get(), nullptr);
    // Linked again elsewhere, it brings none of its old followers.
    zu_actor_link(first, third, o, nullptr, nullptr);
    EXPECT_EQ(chain(third), "third first");
    EXPECT_EQ(chain(actor), "one second");
}

TEST_F(ActorTest, NoLinkClosesAChainOnItself)
{
    zu_tactor *child = another("child"), *grandchild = another("grandchild");
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(zu_skin_getscn3d(skin, 0), 0);
    // An actor cannot be its own parent; the call changes nothing.
    zu_actor_link(actor, actor, o, o, o);
    EXPECT_EQ(actor->linkparent.get(), nullptr);
    zu_actor_link(child, actor, o, o, o);
    zu_actor_link(grandchild, child, o, o, o);
    EXPECT_EQ(chain(actor), "one child grandchild");
    // The top of the chain hung below its own member would loop.
    zu_actor_link(actor, grandchild, o, o, o);
    // Refused for a direct child as well as for a grandchild, so the check covers the whole chain
    // and not just its end.
    zu_actor_link(actor, child, o, o, o);
    EXPECT_EQ(actor->linkparent.get(), nullptr);
    EXPECT_EQ(chain(actor), "one child grandchild");
    // Unlinked, the middle one takes what hangs below it along and heads
    // a chain of its own.
    zu_tactor *other = another("other");
    // The new link to the top goes behind all that already hangs there, including grandchild,
    // which belongs to child.
    zu_actor_link(other, actor, o, o, o);
    EXPECT_EQ(chain(actor), "one child grandchild other");
    // The chain is one flat list, so the parents decide who leaves: grandchild has child as parent
    // and goes along, while other has one as parent and stays.
    zu_actor_unlink(child);
    EXPECT_EQ(chain(actor), "one other");
    EXPECT_EQ(chain(child), "child grandchild");
    EXPECT_EQ(grandchild->linkparent.get(), child);
    zu_actor_unlink(grandchild);
    EXPECT_EQ(chain(child), "child");
    EXPECT_EQ(chain(grandchild), "grandchild");
    // Hanging a chain below another brings its members along.
    zu_actor_link(grandchild, child, o, o, o);
    zu_actor_link(child, other, o, o, o);
    // The moved part lands behind other, its new parent, with its inner order kept.
    EXPECT_EQ(chain(actor), "one other child grandchild");
}

TEST_F(ActorTest, CustomMatrixIsMadeOnceAsIdentity)
{
    zu_teng3dmatrix *m = zu_actor_insertcustommatrix(actor);
    ASSERT_NE(m, nullptr);
    // Cells 0, 4 and 8 are the diagonal of the 3 by 3 part, so they hold 1.
    EXPECT_FLOAT_EQ(m->cell[0], 1.0f);
    EXPECT_FLOAT_EQ(m->cell[1], 0.0f);
    EXPECT_FLOAT_EQ(m->cell[4], 1.0f);
    EXPECT_FLOAT_EQ(m->cell[8], 1.0f);
    // A second insert returns the existing matrix, so a matrix already set up is not lost.
    EXPECT_EQ(zu_actor_insertcustommatrix(actor), m);
    zu_actor_deletecustommatrix(actor);
    EXPECT_EQ(zu_actor_getcustommatrix(actor), nullptr);
    zu_actor_insertcustommatrix(actor); // the base frees what is left
}

TEST_F(ActorTest, ModelBindingByIndexAndName)
{
    zu_base_insertmodel(base, "Villain");
    // The name is found although its case differs from the inserted one.
    zu_actor_setmodelname(base, actor, "VILLAIN");
    EXPECT_EQ(zu_actor_getmodelindex(actor), 1);
    EXPECT_EQ(zu_actor_getmodel(actor), zu_base_getindexedmodel(base, 1));
    // The skin follows the model. This one has none, so the skin is null and the animation count
    // 0.
    EXPECT_EQ(zu_actor_getskin(actor), nullptr);
    EXPECT_EQ(zu_actor_getnbanim(actor), 0);
    // An unknown name, an index past the end and a negative index all leave the actor bound to
    // model 1.
    zu_actor_setmodelname(base, actor, "nobody");
    zu_actor_setmodelindex(base, actor, 2);
    zu_actor_setmodelindex(base, actor, -1);
    EXPECT_EQ(zu_actor_getmodelindex(actor), 1);
    zu_actor_setmodelindex(base, actor, 0);
    EXPECT_EQ(zu_actor_getskin(actor), skin);
    // Despite its name the call returns the model itself, not a string.
    EXPECT_STREQ(zu_actor_getmodelname(base, actor)->name, "hero");
    EXPECT_EQ(zu_actor_getmodelname(nullptr, actor), nullptr);
}

TEST_F(ActorTest, PositionsAnglesAndTheirNullForms)
{
    zu_actor_setfirstpos(actor, 5, 6, 7);
    // Setting the first position also moves the actor there, so the move gives 5 + 1, 6 - 1 and 7
    // + 0.5. The first position itself keeps its 5.
    zu_actor_move(actor, 1, -1, 0.5f);
    float x = 0, y = 0, z = 0;
    zu_actor_getpos(actor, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 6);
    EXPECT_FLOAT_EQ(y, 5);
    EXPECT_FLOAT_EQ(z, 7.5f);
    zu_actor_getfirstpos(actor, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 5);
    // The bit is set so that its clearing shows. The reset also copies the current position into
    // the last and collision positions.
    actor->flags |= 0x8;
    zu_actor_resetpos(actor);
    EXPECT_FLOAT_EQ(actor->lastpos[2], 7.5f);
    EXPECT_FLOAT_EQ(actor->colpos[0], 6);
    EXPECT_EQ(actor->flags & 0x8, 0);
    zu_actor_setfirstang(actor, 100, 8200, -5);
    int a = 0, b = 0, c = 0;
    zu_actor_getang(actor, &a, &b, &c);
    EXPECT_EQ(b, 8200); // stored as given
    // Set to 9 so that the zeros written for a null actor can be told from values left untouched.
    x = y = z = 9;
    zu_actor_getpos(nullptr, &x, &y, &z);
    EXPECT_FLOAT_EQ(x + y + z, 0.0f);
    a = b = c = 9;
    zu_actor_getfirstang(nullptr, &a, &b, &c);
    EXPECT_EQ(a + b + c, 0);
}

TEST_F(ActorTest, SettingAFieldFreesTheOneItReplaces)
{
    // The actor owns its field, and the number of used memory blocks shows whether a replaced one
    // was freed.
    int before = zu_lowmem_getnbusedblock();
    zu_tfield *first = zu_field_new();
    zu_actor_setfield(actor, first);
    // Setting the field it already has must not free it, or the actor would keep a dangling
    // reference.
    zu_actor_setfield(actor, first); // the same one stays
    EXPECT_EQ(zu_actor_getfield(actor), first);
    int one = zu_lowmem_getnbusedblock();
    zu_actor_setfield(actor, zu_field_new());
    // One field in and one out: the count stays level because the replaced field was freed.
    EXPECT_EQ(zu_lowmem_getnbusedblock(), one);
    zu_actor_setfield(actor, nullptr);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), before);
}

TEST_F(ActorTest, CopySharesNothingTheSourceOwnsOrIsLinkedBy)
{
    zu_tactor *child = another("child");
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(zu_skin_getscn3d(skin, 0), 0);
    zu_actor_link(child, actor, o, o, o);
    zu_tfield *field = zu_field_new();
    zu_field_insertkey(field, "hp", "10", "");
    zu_actor_setfield(actor, field);
    zu_actor_insertcustommatrix(actor);
    // Any nonzero address will do: it shows that the copy's 0 was set and not merely copied. It is
    // cleared again right after the copy, since this is no cloned variable block to release.
    actor->clonedvar = zu_addr32(field);
    zu_tactor *copy = zu_actor_copy(actor);
    actor->clonedvar = 0;
    EXPECT_STREQ(copy->name, "one");
    ASSERT_NE(zu_actor_getfield(copy), nullptr);
    // The field is duplicated, a separate object with the same keys, so each actor can free its
    // own.
    EXPECT_NE(zu_actor_getfield(copy), field);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(zu_actor_getfield(copy), "hp"), "10");
    EXPECT_EQ(copy->custommatrix.get(), nullptr);
    EXPECT_EQ(copy->nextlink.get(), nullptr);
    EXPECT_EQ(copy->linkparent.get(), nullptr);
    EXPECT_EQ(copy->clonedvar, 0u);
    // The model belongs to the base, so sharing it is right.
    EXPECT_EQ(copy->model.get(), model);
    // The copy is freed by hand, and the source's chain must come through that unchanged.
    zu_actor_free(copy);
    EXPECT_EQ(chain(actor), "one child");
}

} // namespace
