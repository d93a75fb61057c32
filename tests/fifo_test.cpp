// Ring buffer: counts on both sides of the wrap, value kinds bit for bit,
// refused sizes, release callback before the memory goes, bindings.
#include "zu_test.h"

#include "zu_fifo.h"
#include "zu_lowmem.h"
#include "zu_mem.h"

#include <cstring>

namespace {

using FifoTest = ZuDriverTest;

// Drives the ring directly and checks both counts where the write index is ahead of the read index
// and where it is behind.
TEST_F(FifoTest, CountsAndOrderAcrossTheWrap)
{
    zu_tfifo *f = zu_fifo_new(4);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(zu_fifo_getnbcell(f), 4);
    EXPECT_EQ(zu_fifo_getnbusedcell(f), 0);
    // Four cells hold three values: equal indexes mean empty, so one cell stays unused to tell
    // full from empty.
    EXPECT_EQ(zu_fifo_getnbfreecell(f), 3);
    for (int i = 1; i <= 3; i++)
        zu_fifo_pushint(f, i);
    EXPECT_EQ(zu_fifo_getnbusedcell(f), 3);
    EXPECT_EQ(zu_fifo_getnbfreecell(f), 0);
    EXPECT_EQ(zu_fifo_popint(f), 1);
    EXPECT_EQ(zu_fifo_popint(f), 2);
    // Write index wraps behind the read index: 3, 4, 5 waiting.
    zu_fifo_pushint(f, 4);
    zu_fifo_pushint(f, 5);
    // Three pushes fill cells 0 to 2, the fourth fills cell 3 and the fifth cell 0, leaving the
    // write index at 1. With the read index at 2, the used count is 1 - 2 + 4 = 3.
    EXPECT_EQ(f->writeindex, 1);
    EXPECT_EQ(f->readindex, 2);
    EXPECT_EQ(zu_fifo_getnbusedcell(f), 3);
    EXPECT_EQ(zu_fifo_getnbfreecell(f), 0);
    EXPECT_EQ(zu_fifo_popint(f), 3);
    EXPECT_EQ(zu_fifo_getnbusedcell(f), 2);
    EXPECT_EQ(zu_fifo_getnbfreecell(f), 1);
    EXPECT_EQ(zu_fifo_popint(f), 4);
    EXPECT_EQ(zu_fifo_popint(f), 5);
    EXPECT_EQ(zu_fifo_getnbusedcell(f), 0);
    EXPECT_EQ(zu_fifo_getnbfreecell(f), 3);
    zu_fifo_free(f);
}

TEST_F(FifoTest, OneByOneThroughASmallRingKeepsIndexesInRange)
{
    zu_tfifo *f = zu_fifo_new(4);
    for (int i = 0; i < 10; i++) {
        zu_fifo_pushint(f, 100 + i);
        EXPECT_EQ(zu_fifo_getnbusedcell(f), 1);
        EXPECT_EQ(zu_fifo_popint(f), 100 + i);
        EXPECT_GE(f->readindex, 0);
        EXPECT_LE(f->readindex, 3);
        // Equal indexes are the empty state, wherever in the ring they meet. After ten rounds both
        // stand at 10 mod 4 = 2.
        EXPECT_EQ(f->readindex, f->writeindex);
    }
    // A push into a full ring is not refused: it stays inside the cells and
    // the ring then reads as empty.
    for (int i = 0; i < 4; i++)
        zu_fifo_pushint(f, i);
    // Four pushes carry the write index from 2 round to 2 again, so it meets the read index and
    // the four values are no longer counted.
    EXPECT_EQ(zu_fifo_getnbusedcell(f), 0);
    zu_fifo_free(f);

    // One cell holds nothing, and pushing still stays in bounds.
    f = zu_fifo_new(1);
    EXPECT_EQ(zu_fifo_getnbfreecell(f), 0);
    zu_fifo_pushint(f, 7);
    // The pop still hands back the cell, although a ring of one cell counts as empty.
    EXPECT_EQ(zu_fifo_popint(f), 7);
    EXPECT_EQ(f->writeindex, 0);
    zu_fifo_free(f);
}

TEST_F(FifoTest, ValueKindsComeBackBitForBit)
{
    zu_tfifo *f = zu_fifo_new(8);
    // A quiet NaN with a payload. NaN never compares equal to itself, so the bits are copied out
    // and compared as integers.
    uint32_t nanbits = 0x7FC12345u;
    float nan;
    memcpy(&nan, &nanbits, 4);
    static int target;
    zu_fifo_pushfloat(f, nan);
    zu_fifo_pushfloat(f, -0.0f);
    zu_fifo_pushlong(f, INT32_MIN);
    zu_fifo_pushvoid(f, &target);
    zu_fifo_pushint(f, -1);
    float back = zu_fifo_popfloat(f);
    uint32_t backbits;
    memcpy(&backbits, &back, 4);
    EXPECT_EQ(backbits, nanbits);
    // -0.0f equals 0.0f in a comparison, so only the sign bit shows that it survived.
    EXPECT_TRUE(std::signbit(zu_fifo_popfloat(f)));
    EXPECT_EQ(zu_fifo_poplong(f), INT32_MIN);
    EXPECT_EQ(zu_fifo_popvoid(f), &target);
    EXPECT_EQ(zu_fifo_popint(f), -1);
    zu_fifo_free(f);
}

TEST_F(FifoTest, SizesWithoutACellOrBeyondTheHeapAreRefused)
{
    int before = zu_lowmem_getnbusedblock();
    // INT32_MAX / 4 + 1 is 536870912. At four bytes a cell that makes 2147483648 bytes, one more
    // than an int32 can hold.
    for (int n : {0, -1, INT32_MIN, INT32_MAX / 4 + 1, INT32_MAX}) {
        EXPECT_EQ(zu_fifo_new(n), nullptr) << n;
    }
    // A refused size must not leave a ring block behind.
    EXPECT_EQ(zu_lowmem_getnbusedblock(), before);
}

// The callback receives nothing but the parent, so what it sees reaches the test through these
// globals.
int released;
int blocksatrelease;
void *releasedparent;

void onrelease(void *parent)
{
    released++;
    releasedparent = parent;
    blocksatrelease = zu_lowmem_getnbusedblock();
}

TEST_F(FifoTest, FreeCallsTheReleaseCallbackFirst)
{
    static int owner;
    zu_mem_nofreelist(); // ring and cells as blocks of their own, to count them
    zu_tfifo *f = zu_fifo_new(4);
    zu_fifo_setparentclass(f, &owner, onrelease);
    EXPECT_EQ(zu_fifo_getparentclass(f), &owner);
    int blocks = zu_lowmem_getnbusedblock();
    zu_fifo_free(f);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(releasedparent, &owner);
    EXPECT_EQ(blocksatrelease, blocks); // ring and cells still allocated then
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks - 2);

    // Without a parent class nothing is called; null is ignored.
    f = zu_fifo_new(4);
    zu_fifo_setparentclass(f, nullptr, onrelease);
    zu_fifo_free(f);
    zu_fifo_free(nullptr);
    f = zu_fifo_new(4);
    zu_fifo_setparentclass(f, &owner, nullptr); // a parent without a callback
    zu_fifo_free(f);
    // Still 1 from the first ring: none of the three later frees reached the callback.
    EXPECT_EQ(released, 1);
    EXPECT_EQ(zu_fifo_getparentclass(nullptr), nullptr);
}

// Runs one engine call of class c after installing the ring's bindings.
struct Call {
    bool error;
    int32_t d;
    float f;
    void *a;
};

// Takes over c and frees it, so each call needs a freshly built one. The results are copied into r
// before that.
Call run(zu_twex *c)
{
    zu_fifo_ginstall(c);
    // The marker separates this call's output from earlier lines. An error counts only if its
    // title directly follows the marker at the top of the last six lines.
    zu_winbox_printconsol("-");
    zu_wex_callengine(c, 0);
    auto lines = zu_test_consollines(6);
    Call r{lines[0] == "-" && lines[1] == "Wex execution error detected:", zu_wex_getvariabledresult(),
           zu_wex_getvariablefresult(), zu_wex_getvariablearesult()};
    zu_wex_free(c);
    return r;
}

TEST_F(FifoTest, BindingsPushAndPopEveryKind)
{
    // Three cells hold two values, so the two pushes below fill the ring.
    Call r = run(zu_testcall("game", "zu_fifo_new", {zu_testint(3)}));
    zu_tfifo *f = static_cast<zu_tfifo *>(r.a);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(r.error);

    run(zu_testcall("game", "zu_fifo_pushfloat", {zu_testpointer(f), zu_testfloat(2.5f)}));
    run(zu_testcall("game", "zu_fifo_pushlong", {zu_testpointer(f), zu_testpointer(&r)}));
    EXPECT_EQ(run(zu_testcall("game", "zu_fifo_getnbusedcell", {zu_testpointer(f)})).d, 2);
    EXPECT_EQ(run(zu_testcall("game", "zu_fifo_getnbfreecell", {zu_testpointer(f)})).d, 0);
    EXPECT_FLOAT_EQ(run(zu_testcall("game", "zu_fifo_popfloat", {zu_testpointer(f)})).f, 2.5f);
    // The result is signed, so it is cast to compare equal to an address with the top bit set.
    EXPECT_EQ((uint32_t)run(zu_testcall("game", "zu_fifo_poplong", {zu_testpointer(f)})).d, zu_addr32(&r));

    // The ring is empty again here. This third push takes the last cell and the fourth wraps to
    // cell 0.
    run(zu_testcall("game", "zu_fifo_pushvoid", {zu_testpointer(f), zu_testpointer(&r)}));
    EXPECT_EQ(run(zu_testcall("game", "zu_fifo_popvoid", {zu_testpointer(f)})).a, &r);
    run(zu_testcall("game", "zu_fifo_pushint", {zu_testpointer(f), zu_testint(-42)}));
    EXPECT_EQ(run(zu_testcall("game", "zu_fifo_popint", {zu_testpointer(f)})).d, -42);

    run(zu_testcall("game", "zu_fifo_free", {zu_testpointer(f)}));
}

TEST_F(FifoTest, BindingsReportNullRingsAndRefusedSizes)
{
    const char *ops[] = {"zu_fifo_ginstall",  "zu_fifo_getparentclass", "zu_fifo_setparentclass", "zu_fifo_free",
                         "zu_fifo_getnbcell", "zu_fifo_getnbfreecell",  "zu_fifo_getnbusedcell",  "zu_fifo_pushint",
                         "zu_fifo_pushfloat", "zu_fifo_pushlong",       "zu_fifo_pushvoid",       "zu_fifo_popint",
                         "zu_fifo_popfloat",  "zu_fifo_poplong",        "zu_fifo_popvoid"};
    for (const char *op : ops) {
        // Every operation gets the same two arguments: a null first one, and 5 as the value for
        // those that push.
        Call r = run(zu_testcall("game", op, {zu_testpointer(nullptr), zu_testint(5)}));
        EXPECT_TRUE(r.error) << op;
        EXPECT_EQ(r.d, 0) << op;
    }
    for (int n : {0, -3, INT32_MAX / 4 + 1}) {
        // Called directly, a refused size just returns null; through the binding it also reports
        // an execution error.
        Call r = run(zu_testcall("game", "zu_fifo_new", {zu_testint(n)}));
        EXPECT_TRUE(r.error) << n;
        EXPECT_EQ(r.a, nullptr) << n;
    }
}

} // namespace
