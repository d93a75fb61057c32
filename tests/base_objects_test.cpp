// A level's model and actor lists: records keep their addresses while the
// lists change, deleting a model takes its actors and moves later actors
// down with their model references, script owners are released before a
// list changes, copies share nothing owned, deleting a linked actor leaves
// no chain reaching it, the index-of rules (0 for models, -1 for actors),
// and edits of an installed base report and go on.
#include "zu_test.h"
#include "zu_testlevel.h"

#include "zu_actor.h"
#include "zu_field.h"
#include "zu_lowmem.h"

#include <string>
#include <vector>

namespace {

// Tests compare the whole actor list as one string, so a wrong order, a missing actor or a stale
// model index shows up in a single expectation.
class BaseObjectsTest : public ZuBaseTest {
  protected:
    // Looks the actor up afresh on each call, so an index means the position after all earlier
    // edits: once actor 0 is deleted, actor(0) returns the former actor 1.
    zu_tactor *actor(int i) { return zu_base_getindexedactor(base, i); }
    // Each actor as "name:model index".
    std::string actors()
    {
        std::string out;
        for (int i = 0; i < zu_base_getnbactor(base); i++) {
            zu_tactor *a = actor(i);
            // The separator goes before each entry but the first, so an empty list gives "" and no
            // string ends in a space.
            out += (i ? " " : "") + std::string(a->name) + ":" + std::to_string(a->modelindex);
            // The reference always names the model of the index.
            EXPECT_EQ(a->model.get(), zu_base_getindexedmodel(base, a->modelindex)) << a->name;
        }
        return out;
    }
};

// Counts the releases of script owners, by owner.
std::vector<uintptr_t> released;
// The owner is recorded as a number and never dereferenced, which lets the tests pass made-up
// addresses such as 0x100.
void release(void *owner) { released.push_back(reinterpret_cast<uintptr_t>(owner)); }

TEST_F(BaseObjectsTest, DeletingAModelTakesItsActorsAndMovesTheLaterOnesDown)
{
    for (const char *m : {"zero", "one", "two"})
        zu_base_insertmodel(base, m);
    // Taken before the deletion, so the checks below can tell a record that stayed in place from
    // one that was copied down a slot.
    zu_tmodel *two = zu_base_getindexedmodel(base, 2);
    const char *names[] = {"a0", "a1", "a2", "b0", "b1", "b2"};
    // i % 3 deals the models out as 0, 1, 2, 0, 1, 2, so each model has two actors that are not
    // neighbours in the list. Deleting model 1 must then take a1 and b1 from separate places and
    // lower a2 and b2 from 2 to 1.
    for (int i = 0; i < 6; i++)
        zu_base_insertactor(base, names[i], i % 3, 0, 0, 0, 0, 0, 0);
    // Capital B on purpose: actor names are found whatever their case.
    zu_tactor *b2 = zu_base_getnamedactor(base, "B2");
    EXPECT_EQ(actors(), "a0:0 a1:1 a2:2 b0:0 b1:1 b2:2");
    zu_base_deletemodel(base, 1);
    EXPECT_EQ(zu_base_getnbmodel(base), 2);
    EXPECT_EQ(actors(), "a0:0 a2:1 b0:0 b2:1");
    // Records stay where they were.
    EXPECT_EQ(zu_base_getindexedmodel(base, 1), two);
    EXPECT_EQ(zu_base_getnamedactor(base, "b2"), b2);
    EXPECT_EQ(b2->model.get(), two);
    // Out of range: nothing.
    zu_base_deletemodel(base, 2);
    // Two models are left, so 2 is the first index past the end and -1 lies just below the start.
    zu_base_deletemodel(base, -1);
    EXPECT_EQ(actors(), "a0:0 a2:1 b0:0 b2:1");
}

TEST_F(BaseObjectsTest, RecordsKeepTheirAddressesWhileTheListsGrowAndShrink)
{
    zu_base_insertmodel(base, "m");
    zu_base_insertactor(base, "first", 0, 1, 2, 3, 4, 5, 6);
    zu_tactor *first = actor(0);
    zu_tmodel *m = zu_base_getindexedmodel(base, 0);
    for (int i = 0; i < 40; i++) {
        // The temporary string is gone after this statement, so finding "n20" further down also
        // needs the record to hold its own copy of the name.
        zu_base_insertactor(base, ("n" + std::to_string(i)).c_str(), 0, 0, 0, 0, 0, 0, 0);
        zu_base_insertmodel(base, ("m" + std::to_string(i)).c_str());
    }
    // Index 1 is deleted each time and the rest move down, so n0 to n19 go in turn. Of 1 + 40
    // actors 21 remain, with n20 right after "first".
    for (int i = 0; i < 20; i++)
        zu_base_deleteactor(base, 1);
    EXPECT_EQ(actor(0), first);
    EXPECT_STREQ(first->name, "first");
    // The arguments after the model index are three position values, then three angles: 3 is the
    // last position and 6 the last angle.
    EXPECT_FLOAT_EQ(first->firstpos[2], 3.0f);
    EXPECT_EQ(first->firstang[2], 6);
    EXPECT_EQ(first->model.get(), m);
    EXPECT_EQ(zu_base_getnbactor(base), 21);
    EXPECT_STREQ(actor(1)->name, "n20");
}

TEST_F(BaseObjectsTest, ActorsNeedAModelOfTheBase)
{
    // The base has no model yet, so even index 0 is refused. With one model, 1 and -1 are refused
    // as well, and no actor is added.
    zu_base_insertactor(base, "none", 0, 0, 0, 0, 0, 0, 0);
    zu_base_insertmodel(base, "m");
    zu_base_insertactor(base, "past", 1, 0, 0, 0, 0, 0, 0);
    zu_base_insertactor(base, "below", -1, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(zu_base_getnbactor(base), 0);
    zu_base_insertactor(base, "ok", 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(actors(), "ok:0");
}

TEST_F(BaseObjectsTest, IndexOfIsZeroForModelsAndMinusOneForActors)
{
    zu_base_insertmodel(base, "m0");
    zu_base_insertmodel(base, "m1");
    zu_base_insertactor(base, "a", 1, 0, 0, 0, 0, 0, 0);
    // A second base supplies a model and an actor that are real records but belong to another
    // list.
    zu_tbase *other = zu_base_new();
    zu_base_insertmodel(other, "x");
    zu_base_insertactor(other, "y", 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(zu_base_getmodelindex(base, zu_base_getindexedmodel(base, 1)), 1);
    EXPECT_EQ(zu_base_getmodelindex(base, zu_base_getindexedmodel(base, 0)), 0);
    // A foreign model gives the same 0 as the first model, so a caller cannot take 0 as proof of
    // membership. For actors, -1 settles it.
    EXPECT_EQ(zu_base_getmodelindex(base, zu_base_getindexedmodel(other, 0)), 0);
    EXPECT_EQ(zu_base_getactorindex(base, actor(0)), 0);
    EXPECT_EQ(zu_base_getactorindex(base, zu_base_getindexedactor(other, 0)), -1);
    EXPECT_EQ(zu_base_getactorindex(base, nullptr), -1);
    EXPECT_EQ(zu_base_getnamedmodel(base, "M1"), zu_base_getindexedmodel(base, 1));
    EXPECT_EQ(zu_base_getnamedmodel(base, "m2"), nullptr);
    EXPECT_EQ(zu_base_getindexedactor(base, 1), nullptr);
    EXPECT_EQ(zu_base_getindexedmodel(base, -1), nullptr);
    zu_base_free(other);
}

TEST_F(BaseObjectsTest, ScriptOwnersAreReleasedBeforeAListChanges)
{
    zu_base_insertmodel(base, "m");
    zu_base_insertactor(base, "a", 0, 0, 0, 0, 0, 0, 0);
    zu_base_insertactor(base, "b", 0, 0, 0, 0, 0, 0, 0);
    // The vector is shared by the whole program run, so entries left by earlier tests must go
    // before the exact comparison below.
    released.clear();
    zu_actor_setparentclass(actor(0), reinterpret_cast<void *>(0x100), release);
    zu_actor_setparentclass(actor(1), reinterpret_cast<void *>(0x200), release);
    zu_model_setparentclass(zu_base_getindexedmodel(base, 0), reinterpret_cast<void *>(0x300), release);
    // Adding an actor releases the owners of the actors already there, in list order, and leaves
    // the model's owner 0x300 alone until a model is added.
    zu_base_insertactor(base, "c", 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(released, (std::vector<uintptr_t>{0x100, 0x200}));
    EXPECT_EQ(zu_actor_getparentclass(actor(0)), nullptr);
    zu_base_insertmodel(base, "n");
    EXPECT_EQ(released.back(), 0x300u);
    EXPECT_EQ(zu_model_getparentclass(zu_base_getindexedmodel(base, 0)), nullptr);
    // Each release happens once.
    zu_base_copyactor(base, 0);
    // The owners were cleared when they were released, so these two further edits find nothing to
    // release and the count stays at 3.
    zu_base_deleteactor(base, 0);
    EXPECT_EQ(released.size(), 3u);
}

TEST_F(BaseObjectsTest, CopiedActorOwnsItsOwnField)
{
    zu_base_insertmodel(base, "m");
    zu_base_insertactor(base, "a", 0, 7, 8, 9, 0, 0, 0);
    zu_tfield *field = zu_field_new();
    zu_field_insertkey(field, "hp", "3", "");
    zu_actor_setfield(actor(0), field);
    zu_base_copyactor(base, 0);
    // Two actors exist by now, so index 5 copies nothing and the count stays at 2.
    zu_base_copyactor(base, 5);
    ASSERT_EQ(zu_base_getnbactor(base), 2);
    EXPECT_NE(zu_actor_getfield(actor(1)), field);
    EXPECT_FLOAT_EQ(actor(1)->firstpos[1], 8.0f);
    // With the original gone the copy moves to index 0. Its "hp" can still be read only if the
    // field was duplicated and not shared.
    zu_base_deleteactor(base, 0);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(zu_actor_getfield(actor(0)), "hp"), "3");
}

TEST_F(BaseObjectsTest, DeletingALinkedActorLeavesNoChainReachingIt)
{
    // The comma operator inserts the model first and then yields base, so model 0 exists by the
    // time animate is called.
    zu_testlevel::animate((zu_base_insertmodel(base, "m"), base), 0, {2});
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(zu_skin_getscn3d(zu_model_getskin(zu_base_getindexedmodel(base, 0)), 0), 0);
    for (const char *n : {"top", "mid", "low", "side"})
        zu_base_insertactor(base, n, 0, 0, 0, 0, 0, 0, 0);
    zu_tactor *top = actor(0), *low = actor(2), *side = actor(3);
    // This builds a tree: mid and side hang on top, low hangs on mid. Deleting mid must unhook low
    // but keep side.
    zu_actor_link(actor(1), top, o, o, o);
    zu_actor_link(low, actor(1), o, o, o);
    zu_actor_link(side, top, o, o, o);
    zu_base_deleteactor(base, 1);
    std::string names;
    // Walks the chain from top through nextlink. Each name is followed by a space, hence the one
    // at the end of "top side ".
    for (zu_tactor *a = top; a != nullptr; a = a->nextlink.get())
        names += std::string(a->name) + " ";
    EXPECT_EQ(names, "top side ");
    EXPECT_EQ(low->linkparent.get(), nullptr);
    EXPECT_EQ(side->linkparent.get(), top);
    // Deleting the top frees every member from it.
    zu_base_deleteactor(base, 0);
    EXPECT_EQ(side->linkparent.get(), nullptr);
}

TEST_F(BaseObjectsTest, EditsOfAnInstalledBaseReportAndStillHappen)
{
    zu_sys_setdebugmode(0); // assertions report and return
    base->flags |= 0x40;
    zu_base_insertmodel(base, "m");
    bool reported = false;
    // Looks through the last four lines instead of at a fixed position, and |= keeps a match once
    // it is found.
    for (const std::string &l : zu_test_consollines(4))
        reported |= l == "Message: Error, base is allready installed!";
    EXPECT_TRUE(reported);
    zu_base_insertactor(base, "a", 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(actors(), "a:0");
    base->flags &= ~0x40;
}

TEST_F(BaseObjectsTest, DeletingAModelGivesBackEveryBlockOfItAndItsActors)
{
    // Only the model is deleted at the end, so the actor, its copy, their fields and the custom
    // matrix must all be freed along with it.
    auto cycle = [this] {
        zu_base_insertmodel(base, "m");
        zu_testlevel::animate(base, 0, {3, 5});
        zu_base_insertactor(base, "a", 0, 0, 0, 0, 0, 0, 0);
        zu_actor_setfield(actor(0), zu_field_new());
        zu_actor_insertcustommatrix(actor(0));
        zu_base_copyactor(base, 0);
        zu_base_deletemodel(base, 0);
    };
    // The first round also sets up the pools the memory manager keeps.
    cycle();
    // Counted after one full round, so the pools that stay allocated are already in the baseline
    // and only a real leak changes the second count.
    int before = zu_lowmem_getnbusedblock();
    cycle();
    EXPECT_EQ(zu_base_getnbactor(base), 0);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), before);
}

} // namespace
