// Actor messages: the queue's order, lookup and removal by id, removal by
// priority, the 16-message rule and the debug warning, the payload slots,
// cloned class variables and the label runner that restores and saves
// them, and the script operations.
#include "zu_test.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_testwex.h"
#include "zu_testwexasm.h"
#include "zu_xarray.h"

#include <cstdint>
#include <vector>

namespace {

// A base standing in for a started one: installed as main_tbase with its
// message free list, and one actor.
class ActorMessageTest : public ZuWexTest {
  protected:
    zu_tbase *base = nullptr;
    zu_tactor *actor = nullptr;
    zu_tbase *previous = nullptr;
    // Tests run short scripts and free them at once, so this one stays alive from SetUp to
    // TearDown and the registers still hold the result afterwards.
    zu_twex *keep = nullptr; // keeps the result registers between calls
    void SetUp() override
    {
        ZuWexTest::SetUp();
        keep = zu_wex_new("keep");
        base = zu_base_new();
        // Each pushed message is one cell of this free list. Without the list zu_actor_pushmessage
        // returns null, as NoStartedBaseOrNoActor shows.
        zu_p32set(base->message, zu_xarray_newfreelist(sizeof(zu_tbasemessage)));
        // main_tbase is global, so the value found here is kept and put back in TearDown;
        // otherwise later tests would see a freed base.
        previous = main_tbase;
        main_tbase = base;
        actor = zu_actor_new("walker");
    }
    void TearDown() override
    {
        // The order matters: the messages go back to the base's list while the list still exists,
        // and only then is the list itself freed.
        zu_actor_freemessage(actor, -1);
        zu_actor_free(actor);
        zu_xarray_free(base->message.get());
        // The list was freed by hand, so the reference is cleared before zu_base_free gets the
        // base.
        base->message.address = 0;
        main_tbase = previous;
        zu_base_free(base);
        zu_wex_free(keep);
        ZuWexTest::TearDown();
    }
    // Cells in use in the base's list. Compared with the actor's own count, it shows whether
    // removed messages really gave their cells back.
    int cells() { return zu_xarray_getnbcell(base->message.get()); }
    // The queue from the oldest message to the newest, as (id, priority).
    std::vector<std::pair<int, int>> queue()
    {
        std::vector<std::pair<int, int>> q;
        // zu_list_getlast steps from a message to the one pushed after it, so starting at
        // oldestmessage gives the order in which messages are popped.
        for (zu_tlist *n = actor->oldestmessage.get(); n != nullptr; n = zu_list_getlast(n)) {
            auto *m = static_cast<zu_tbasemessage *>(zu_list_getpointer(n));
            q.emplace_back(m->id, m->priority);
        }
        return q;
    }
};

TEST_F(ActorMessageTest, OldestFirstAndPopInOrder)
{
    // Type, priority and id differ in every message, so that mixed-up fields or output arguments
    // would show.
    zu_tbasemessage *m1 = zu_actor_pushmessage(actor, 1, 10, 100);
    zu_tbasemessage *m2 = zu_actor_pushmessage(actor, 2, 20, 200);
    zu_tbasemessage *m3 = zu_actor_pushmessage(actor, 3, 30, 300);
    ASSERT_TRUE(m1 && m2 && m3);
    EXPECT_EQ(zu_actor_getnbmessage(actor), 3);
    EXPECT_EQ(cells(), 3);

    // id is both input and output. On entry -1 asks for the oldest message whatever its id, and on
    // return it holds the id found, here 100.
    int type = 0, priority = 0, id = -1;
    EXPECT_EQ(zu_actor_getnextmessage(actor, &type, &priority, &id), m1);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(priority, 10);
    EXPECT_EQ(id, 100);

    for (zu_tbasemessage *expect : {m1, m2, m3}) {
        // The previous lookup wrote the found id here. Without the reset the next call would
        // search for that id, already popped, instead of taking the oldest.
        id = -1;
        EXPECT_EQ(zu_actor_getnextmessage(actor, &type, &priority, &id), expect);
        EXPECT_EQ(zu_actor_popmessage(actor, -1), 0);
    }
    // Popping an empty queue returns -1 and leaves the count at 0.
    EXPECT_EQ(zu_actor_popmessage(actor, -1), -1);
    EXPECT_EQ(zu_actor_getnbmessage(actor), 0);
    // With the last message gone both ends of the queue must be null, or a later push would link
    // to a cell already given back.
    EXPECT_FALSE(actor->oldestmessage);
    EXPECT_FALSE(actor->message);
    EXPECT_EQ(cells(), 0) << "popped cells were not given back";
}

TEST_F(ActorMessageTest, LookupAndPopById)
{
    // Ids 5, 7, 5: the duplicate checks that lookup and pop take the oldest match first.
    zu_tbasemessage *a = zu_actor_pushmessage(actor, 1, 4, 5);
    zu_actor_pushmessage(actor, 2, 5, 7);
    zu_actor_pushmessage(actor, 3, 6, 5);

    int type = -9, priority = -9, id = 5;
    EXPECT_EQ(zu_actor_getnextmessage(actor, &type, &priority, &id), a);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(priority, 4);
    EXPECT_EQ(id, 5);

    // No message has id 9: nothing written.
    type = priority = -9;
    id = 9;
    EXPECT_EQ(zu_actor_getnextmessage(actor, &type, &priority, &id), nullptr);
    EXPECT_EQ(type, -9);
    EXPECT_EQ(priority, -9);
    EXPECT_EQ(zu_actor_popmessage(actor, 9), -1);

    // One pop removes one match, so the two messages with id 5 need two calls and the third finds
    // nothing. The message with id 7 between them stays in place.
    EXPECT_EQ(zu_actor_popmessage(actor, 5), 0);
    EXPECT_EQ(zu_actor_popmessage(actor, 5), 0);
    EXPECT_EQ(zu_actor_popmessage(actor, 5), -1);
    EXPECT_EQ(queue(), (std::vector<std::pair<int, int>>{{7, 5}}));
    EXPECT_EQ(zu_actor_getnbmessage(actor), 1);
    id = -1;
    EXPECT_EQ(zu_actor_getnextmessage(actor, &type, &priority, &id)->type, 2);
}

TEST_F(ActorMessageTest, TopBitsCleared)
{
    // Priority and id lose their sign bit: -1 becomes 0x7FFFFFFF, which is 2147483647, and
    // INT32_MIN | 42 becomes 42. Type keeps its sign. A stored id is therefore never negative,
    // which leaves -1 free to mean the oldest message.
    zu_tbasemessage *m = zu_actor_pushmessage(actor, -3, -1, INT32_MIN | 42);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, -3);
    EXPECT_EQ(m->priority, 2147483647);
    EXPECT_EQ(m->id, 42);
}

TEST_F(ActorMessageTest, FreeByPriority)
{
    // Priority and id are the same number here, so the pairs from queue() are easy to follow.
    for (int p : {3, 12, 5})
        zu_actor_pushmessage(actor, 0, p, p);
    // Messages whose priority is at or above the limit are removed: with 10 the 12 goes from the
    // middle, while 3 and 5 stay.
    EXPECT_EQ(zu_actor_freemessage(actor, 10), 0);
    EXPECT_EQ(queue(), (std::vector<std::pair<int, int>>{{3, 3}, {5, 5}}));
    EXPECT_EQ(zu_actor_getnbmessage(actor), 2);
    EXPECT_EQ(cells(), 2);
    // The kept messages still queue and pop in order.
    zu_actor_pushmessage(actor, 0, 1, 1);
    EXPECT_EQ(zu_actor_popmessage(actor, -1), 0);
    EXPECT_EQ(queue(), (std::vector<std::pair<int, int>>{{5, 5}, {1, 1}}));

    // Freeing the oldest alone moves the oldest reference on.
    EXPECT_EQ(zu_actor_freemessage(actor, 5), 0);
    EXPECT_EQ(queue(), (std::vector<std::pair<int, int>>{{1, 1}}));
    // Stored priorities are never negative, so a limit of -1 matches every message and empties the
    // queue. TearDown relies on this.
    EXPECT_EQ(zu_actor_freemessage(actor, -1), 0);
    EXPECT_EQ(zu_actor_getnbmessage(actor), 0);
    EXPECT_FALSE(actor->oldestmessage);
    EXPECT_FALSE(actor->message);
    EXPECT_EQ(cells(), 0);
    EXPECT_EQ(zu_actor_freemessage(nullptr, -1), -1);
}

// An actor within range (or never disabled) holds at most 16 messages; one
// out of range keeps collecting unless the base is locked.
TEST_F(ActorMessageTest, SixteenMessagesUnlessOutOfRange)
{
    // Each row gives the actor's two distances, the lock, and whether the 17th message is
    // accepted.
    struct {
        float autodisable, cameradistance;
        int lock;
        bool accepted;
    } cases[] = {
        {0, 5000, 0, false},   // never disabled
        {100, 50, 0, false},   // in range
        {100, 100, 0, true},   // at the distance: out of range
        {100, 200, 0, true},   // out of range
        {100, 200, 1, false},  // out of range, base locked
    };
    for (auto &c : cases) {
        // Empties the queue left by the previous row, so that each row counts from 0.
        zu_actor_freemessage(actor, -1);
        actor->autodisabledistance = c.autodisable;
        actor->cameradistance = c.cameradistance;
        base->flags = c.lock ? ZU_BASE_FLAGLOCK : 0;
        // The first 16 pushes succeed under every row; only the next one depends on range and
        // lock.
        for (int i = 0; i < 16; i++)
            ASSERT_NE(zu_actor_pushmessage(actor, 0, 0, i), nullptr);
        zu_tbasemessage *m = zu_actor_pushmessage(actor, 0, 0, 16);
        EXPECT_EQ(m != nullptr, c.accepted) << c.autodisable << " " << c.cameradistance << " " << c.lock;
        EXPECT_EQ(zu_actor_getnbmessage(actor), c.accepted ? 17 : 16);
    }
}

TEST_F(ActorMessageTest, DebugWarningAbove256Messages)
{
    // At distance 20 with a limit of 10 the actor is out of range, which lets the queue grow past
    // 16.
    actor->autodisabledistance = 10;
    actor->cameradistance = 20;
    int debugmode = zu_sys_getdebugmode();
    zu_sys_setdebugmode(1);
    // The 256th message is still silent; the warning comes with the one after it, which is
    // nevertheless queued.
    for (int i = 0; i < 256; i++)
        zu_actor_pushmessage(actor, 0, 0, 0);
    EXPECT_EQ(ptr_twexcontainer.tracemode, 0);
    ASSERT_NE(zu_actor_pushmessage(actor, 0, 0, 0), nullptr);
    zu_sys_setdebugmode(0);
    EXPECT_EQ(ptr_twexcontainer.tracemode, 1) << "no debugger stop requested";
    // The stop request is global and stays set until cleared. Left at 1 it would spoil the silent
    // check below and reach later tests.
    ptr_twexcontainer.tracemode = 0;
    // The warning takes the last two console lines, the text first and then the actor's name.
    int first = ZU_WINBOX_CONSOLNBLINE - 2;
    char text[ZU_WINBOX_CONSOLWIDTH + 1];
    int color = 0;
    zu_winbox_getconsolline(first, text, &color);
    EXPECT_STREQ(text, "zu_actor_pushmessage() warning: More than 256 messages in actor:");
    EXPECT_EQ(color, zu_bitmap_pixelconvert24to16(128, 0, 0));
    zu_winbox_getconsolline(first + 1, text, &color);
    EXPECT_STREQ(text, "walker");
    EXPECT_EQ(color, zu_bitmap_pixelconvert24to16(128, 0, 0));
    // Outside debug mode the queue grows silently.
    zu_actor_pushmessage(actor, 0, 0, 0);
    EXPECT_EQ(ptr_twexcontainer.tracemode, 0);
    // 256 silent pushes, one with the warning and one outside debug mode make 258.
    EXPECT_EQ(zu_actor_getnbmessage(actor), 258);
    zu_sys_setdebugmode(debugmode);
}

TEST_F(ActorMessageTest, NoStartedBaseOrNoActor)
{
    // Three things must exist for a push: an installed base, its message list and the actor. Each
    // is taken away in turn, and each time the result is null.
    main_tbase = nullptr;
    EXPECT_EQ(zu_actor_pushmessage(actor, 0, 0, 0), nullptr);
    main_tbase = base;
    // The list is only set aside and put back below, because TearDown frees it through the base.
    zu_txarray *list = base->message.get();
    base->message.address = 0;
    EXPECT_EQ(zu_actor_pushmessage(actor, 0, 0, 0), nullptr);
    zu_p32set(base->message, list);
    EXPECT_EQ(zu_actor_pushmessage(nullptr, 0, 0, 0), nullptr);
    int type = 0, priority = 0, id = -1;
    EXPECT_EQ(zu_actor_getnextmessage(nullptr, &type, &priority, &id), nullptr);
    // An empty queue answers like a null actor, with null.
    EXPECT_EQ(zu_actor_getnextmessage(actor, &type, &priority, &id), nullptr);
    EXPECT_EQ(zu_actor_getnbmessage(nullptr), 0);
    EXPECT_EQ(zu_actor_popmessage(nullptr, -1), -1);
    // None of the refused pushes left anything in the queue.
    EXPECT_EQ(zu_actor_getnbmessage(actor), 0);
}

TEST_F(ActorMessageTest, PayloadSlots)
{
    zu_tbasemessage *m = zu_actor_pushmessage(actor, 0, 0, 0);
    ASSERT_NE(m, nullptr);
    int local = 0;
    // Slots 0 and 15 are the first and last of 16. Each kind of value goes to its own slot and
    // must come back unchanged.
    zu_actor_writemessageint(m, 0, -77);
    zu_actor_writemessagefloat(m, 15, 2.5f);
    zu_actor_writemessagelong(m, 7, 0xDEADBEEFu);
    zu_actor_writemessagevoid(m, 8, &local);
    EXPECT_EQ(zu_actor_readmessageint(m, 0), -77);
    EXPECT_EQ(zu_actor_readmessagefloat(m, 15), 2.5f);
    EXPECT_EQ(zu_actor_readmessagelong(m, 7), 0xDEADBEEFu);
    EXPECT_EQ(zu_actor_readmessagevoid(m, 8), &local);
    // One 32-bit word per slot, whatever was written.
    EXPECT_EQ(zu_actor_readmessageint(m, 15), 0x40200000);

    // The indexes just outside the slots: writes are dropped and reads give zero of each type.
    for (int slot : {-1, 16}) {
        zu_actor_writemessageint(m, slot, 1);
        zu_actor_writemessagefloat(m, slot, 1.0f);
        zu_actor_writemessagelong(m, slot, 1);
        zu_actor_writemessagevoid(m, slot, &local);
        EXPECT_EQ(zu_actor_readmessageint(m, slot), 0);
        EXPECT_EQ(zu_actor_readmessagefloat(m, slot), 0.0f);
        EXPECT_EQ(zu_actor_readmessagelong(m, slot), 0u);
        EXPECT_EQ(zu_actor_readmessagevoid(m, slot), nullptr);
    }
    // A stray write just before or after the slots could land in the message's other fields, so
    // these are checked to be unchanged.
    EXPECT_EQ(m->type, 0);
    EXPECT_EQ(m->id, 0);
    // A slot that was never written reads 0.
    EXPECT_EQ(zu_actor_readmessageint(m, 1), 0);
    EXPECT_EQ(zu_actor_readmessagefloat(nullptr, 0), 0.0f);
    zu_actor_writemessageint(nullptr, 0, 1);
}

TEST_F(ActorMessageTest, ClonedVariables)
{
    zu_twex *c = zu_wex_new("walker");
    zu_wex_addvariable(c, "life", ZU_WEX_INT, 10);
    zu_wex_addvariable(c, "speed", ZU_WEX_FLOAT, 0);
    // Without a class there is nothing to copy.
    EXPECT_EQ(zu_actor_clonevar(actor), 0);
    EXPECT_EQ(zu_actor_getclonedvar(actor), nullptr);

    zu_actor_setclass(actor, c);
    zu_actor_clonevar(actor);
    auto *copy = static_cast<uint8_t *>(zu_actor_getclonedvar(actor));
    ASSERT_NE(copy, nullptr);
    // One int and one float give 16 bytes. All of them are 0 after the clone, although life was
    // added with 10.
    int size = zu_wex_getsizeclonedvar(c);
    EXPECT_EQ(size, 16);
    for (int i = 0; i < size; i++)
        EXPECT_EQ(copy[i], 0) << i;
    zu_actor_freeclonedvar(actor);
    EXPECT_EQ(zu_actor_getclonedvar(actor), nullptr);
    // Freeing again with no copy left must do nothing.
    zu_actor_freeclonedvar(actor);

    // A projectile's copy is a cell of the base's list and goes back there.
    zu_p32set(base->clonedvariable, zu_xarray_newfreelist(size));
    // This first cell stays in the list, so the count must fall from 2 to 1, showing that just the
    // actor's cell was given back.
    zu_xarray_insertcellend(base->clonedvariable.get());
    void *cell = zu_xarray_insertcellend(base->clonedvariable.get());
    // The actor keeps its copy as a 32-bit address, here set by hand to the cell.
    actor->clonedvar = zu_addr32(cell);
    zu_actor_freeclonedvar(actor);
    EXPECT_EQ(zu_actor_getclonedvar(actor), nullptr);
    EXPECT_EQ(zu_xarray_getnbcell(base->clonedvariable.get()), 1);
    zu_xarray_free(base->clonedvariable.get());
    base->clonedvariable.address = 0;

    // The actor outlives the class in this test, so it lets go of it before the class is freed.
    zu_actor_setclass(actor, nullptr);
    zu_wex_free(c);
}

// One class drives two actors: each keeps its own count through its copy
// of the class variables, restored before and saved after every run.
TEST_F(ActorMessageTest, LabelsRunInsideEachActorsCopy)
{
    ZuWexAsm w("walker");
    zu_wex_addvariable(w.c, "count", ZU_WEX_INT, 0);
    // The label adds 1 to count and ends with count as its result, so each run returns how often
    // that actor has run it.
    w.label("manage").op(ZU_WEX_OPADD).reg("count").num(1);
    w.op(ZU_WEX_OPEND).reg("count");
    zu_twex *c = w.link();
    int manage = zu_wex_getlabeladress(c, "manage");
    // A negative address means no label, and zu_actor_runlabel would then run nothing.
    ASSERT_GE(manage, 0);
    zu_tactor *second = zu_actor_new("second");
    zu_actor_setclass(actor, c);
    zu_actor_setclass(second, c);
    zu_actor_clonevar(actor);
    zu_actor_clonevar(second);

    // The runs are interleaved on purpose. One shared count would give 1, 2, 3, 4, 5; separate
    // copies give 1, 2, 3 for the first actor and 1, 2 for the second.
    std::vector<int> results;
    for (zu_tactor *a : {actor, actor, second, actor, second})
        results.push_back(zu_actor_runlabel(a, c, manage, 0, nullptr, 1, 1));
    EXPECT_EQ(results, (std::vector<int>{1, 2, 1, 3, 2}));

    // Restored but not saved (an uninstall): the copy keeps its count.
    EXPECT_EQ(zu_actor_runlabel(actor, c, manage, -1, nullptr, 1, 0), 4);
    EXPECT_EQ(zu_actor_runlabel(actor, c, manage, -1, nullptr, 1, 1), 4);
    // No label: nothing runs, the copies still go in and out.
    EXPECT_EQ(zu_actor_runlabel(second, c, -1, 0, nullptr, 1, 1), 0);
    EXPECT_EQ(zu_actor_runlabel(second, c, manage, 0, nullptr, 1, 1), 3);

    zu_actor_freeclonedvar(actor);
    zu_actor_freeclonedvar(second);
    zu_actor_setclass(actor, nullptr);
    zu_actor_free(second);
    zu_wex_free(c);
}

TEST_F(ActorMessageTest, ScriptOperations)
{
    // Builds a script with a single call, installs the actor operations, runs it from address 0
    // and returns the raw 32 bits of result register 0. The script is freed before the read, which
    // works because keep holds the registers.
    auto run = [](const char *operation, std::initializer_list<zu_testarg> args) {
        zu_twex *c = zu_testcall("s", operation, args);
        zu_actor_ginstall(c);
        zu_wex_callengine(c, 0);
        zu_wex_free(c);
        return zu_testregistervalue(0);
    };
    // The script gets the message as a 32-bit address, which zu_ptr turns back into a pointer.
    // Priority -1 loses its top bit here too.
    uint32_t m = run("zu_actor_pushmessage", {zu_testpointer(actor), zu_testint(4), zu_testint(-1), zu_testint(9)});
    ASSERT_NE(m, 0u);
    EXPECT_EQ(zu_ptr<zu_tbasemessage>(m)->priority, 2147483647);
    run("zu_actor_writemessagefloat", {zu_testpointer(zu_ptr<void>(m)), zu_testint(3), zu_testfloat(1.5f)});
    EXPECT_EQ(zu_actor_readmessagefloat(zu_ptr<zu_tbasemessage>(m), 3), 1.5f);
    // A slot is 32 bits wide, enough for an object's address as scripts see it.
    run("zu_actor_writemessagelong", {zu_testpointer(zu_ptr<void>(m)), zu_testint(4), zu_testpointer(actor)});
    EXPECT_EQ(run("zu_actor_readmessagelong", {zu_testpointer(zu_ptr<void>(m)), zu_testint(4)}), zu_addr32(actor));
    EXPECT_EQ(run("zu_actor_getnbmessage", {zu_testpointer(actor)}), 1u);

    // Type, priority and id come back in the registers given.
    zu_twex *c = zu_testcall("s", "zu_actor_getnextmessage",
                             {zu_testpointer(actor), zu_testregister('d', 1), zu_testregister('d', 2),
                              zu_testregister('d', 3)});
    zu_actor_ginstall(c);
    // Register d3 carries the id in as well as out, so it must hold -1 before the run to ask for
    // the oldest message.
    zu_wex_setvariableint(ZU_WEX_REGISTERD(3), -1);
    zu_wex_callengine(c, 0);
    zu_wex_free(c);
    EXPECT_EQ(zu_testregistervalue(0), m);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(1)), 4);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(2)), 2147483647);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(3)), 9);

    // run returns unsigned bits, so the cast is needed to compare with -1.
    EXPECT_EQ((int32_t)run("zu_actor_popmessage", {zu_testpointer(nullptr), zu_testint(-1)}), -1);
    EXPECT_EQ((int32_t)run("zu_actor_freemessage", {zu_testpointer(nullptr), zu_testint(-1)}), -1);
    // Id 9 is the message pushed at the start, so this pop empties the queue.
    EXPECT_EQ(run("zu_actor_popmessage", {zu_testpointer(actor), zu_testint(9)}), 0u);
    EXPECT_EQ(zu_actor_getnbmessage(actor), 0);
}

} // namespace
