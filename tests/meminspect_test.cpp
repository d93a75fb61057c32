// Memory inspection: figures of a fresh manager, the printed status and
// block listings, range clamping, the heap graph and the bindings.
#include "zu_test.h"

#include "zu_driver.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_screen.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A fresh manager of 1 MiB in debug mode 1. The console ring is made
// before the manager starts, so it is driver memory and no block of it.
struct InspectTest : ::testing::Test {
    void SetUp() override
    {
        zu_sys_install();
        zu_winbox_install();
        zu_lowmem_init(0x100000);
    }
    // The reverse of SetUp: the manager goes while the console still exists.
    void TearDown() override
    {
        zu_lowmem_reset();
        zu_winbox_uninstall();
    }
};

// The line is a parameter so that a test can choose what the listings print for a block.
void *alloc(int size, int line) { return zu_lowmem_allocdebug(size, __FILE__, line); }

const char *HEADING = "Velkoran Zu memory manager used blocks:";

TEST_F(InspectTest, FreshManagerFigures)
{
    // The heap's own record takes 20 bytes: 1048576 - 20 = 1048556. A block costs 52 more, so the
    // largest request that fits is 1048556 - 52 = 1048504, and the highest use so far is 20 + 52 =
    // 72.
    EXPECT_EQ(zu_lowmem_getheapfree(0), 1048556u);
    EXPECT_EQ(zu_lowmem_getheaplargest(0), 1048504u);
    EXPECT_EQ(zu_lowmem_getheapused(0), 0u);
    EXPECT_EQ(zu_lowmem_getheapnbfreeblock(0), 1);
    EXPECT_EQ(zu_lowmem_getheapnbusedblock(0), 0);
    EXPECT_EQ(zu_lowmem_getheapmaxused(0), 72u);
    // Only heap 0 exists; an index on either side of the table gives 0.
    EXPECT_EQ(zu_lowmem_getheapfree(1), 0u);
    EXPECT_EQ(zu_lowmem_getheaplargest(-1), 0u);
    // Both outputs start with values that are neither null nor 0, so the test sees that the call
    // for the absent heap 5 really writes them.
    void *p = &p;
    int size = -1;
    zu_lowmem_getheap(5, &p, &size);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(size, 0);
    zu_lowmem_getheap(0, &p, &size);
    EXPECT_EQ(p, zu_ptr<void>(ptr_tlowmem.heap[0]));
    EXPECT_EQ(size, 1048576);

    // Current and Free add up to Total: 20 + 1048556 = 1048576. The 20 bytes count here although
    // zu_lowmem_getheapused(0) gives 0, as no block is in use.
    zu_lowmem_printstatus();
    EXPECT_EQ(zu_test_consollines(11),
              (std::vector<std::string>{"", "Memory status", "-------------", "Nbheap:      1", "Total:       1048576",
                                        "Current:     20", "Max used:    72", "Free:        1048556",
                                        "Largest:     1048504", "Used blocks: 0", "Free blocks: 1"}));
}

TEST_F(InspectTest, StatusOfAnUninitialisedManager)
{
    // With no heap left the status falls back to a total of 8000000, all of it free. Only the last
    // eight lines are read, which leaves out the blank line and the title.
    zu_lowmem_reset();
    zu_lowmem_printstatus();
    EXPECT_EQ(
        zu_test_consollines(8),
        (std::vector<std::string>{"Nbheap:      0", "Total:       8000000", "Current:     0", "Max used:    0",
                                  "Free:        8000000", "Largest:     8000000", "Used blocks: 0", "Free blocks: 0"}));
    // The last console line is still the one the status printed, so the listing added nothing.
    zu_lowmem_printblock(0, 0);
    EXPECT_EQ(zu_test_consollines(1)[0], "Free blocks: 0") << "no listing before initialisation";
}

// Two blocks from one line, then one from another: newest first, ids from
// the fresh counter (each split remainder takes one too).
struct Listing : InspectTest {
    // The numbers are handed to alloc explicitly, so they need not match the real source lines.
    // They only have to differ from each other for grouping by line to tell the blocks apart.
    int linea = 0, lineb = 0;
    void SetUp() override
    {
        InspectTest::SetUp();
        linea = __LINE__ + 1;
        // One line number for two blocks gives grouping by line something to merge.
        for (int i = 0; i < 2; i++)
            alloc(100, linea);
        lineb = __LINE__ + 1;
        alloc(200, lineb);
    }
    // Takes four numbers whatever the format uses. A format with three conversions ignores the
    // last, which is why the callers pass 0 there.
    std::string line(const char *format, int a, int b, int c, int d) const
    {
        char text[200];
        snprintf(text, sizeof text, format, a, b, c, d);
        return text;
    }
};

TEST_F(Listing, SimpleListingNewestFirst)
{
    // Each size includes the 52 bytes a block costs: 100 gives 152 and 200 gives 252. The ids go
    // 2, 4, 6 because the remainder of each split takes the number between. File names are cut to
    // their last 15 characters, hence "nspect_test.cpp".
    zu_lowmem_printblock(0, zu_lowmem_blockinfosimple);
    EXPECT_EQ(zu_test_consollines(5),
              (std::vector<std::string>{
                  "", HEADING, line("Block number:%d id:%d size:%d file:nspect_test.cpp line:%d", 0, 6, 252, lineb),
                  line("Block number:%d id:%d size:%d file:nspect_test.cpp line:%d", 1, 4, 152, linea),
                  line("Block number:%d id:%d size:%d file:nspect_test.cpp line:%d", 2, 2, 152, linea)}));
    // A minimum of 200 drops the two blocks of 152 and keeps the one of 252.
    zu_lowmem_printblock(200, zu_lowmem_blockinfosimple);
    EXPECT_EQ(zu_test_consollines(3), (std::vector<std::string>{"", HEADING,
                                                                line("Block number:%d id:%d size:%d file:nspect_test."
                                                                     "cpp line:%d",
                                                                     0, 6, 252, lineb)}));
}

TEST_F(Listing, GroupedBySource)
{
    // The first group is the listing's own key array, made before the walk.
    zu_lowmem_printblock(0, zu_lowmem_blockinfosource);
    // The three blocks share a source file, so they form one group of 152 + 152 + 252 = 556 bytes.
    EXPECT_EQ(zu_test_consollines(4),
              (std::vector<std::string>{"", HEADING, "Block number:1 size:104 file:s/zu_lowmem.cpp",
                                        "Block number:3 size:556 file:nspect_test.cpp"}));
}

TEST_F(Listing, GroupedBySourceAndLine)
{
    // The minimum is held against the sum of a group: the two blocks of 152 would each fall under
    // 200, but together they make 304 and are listed.
    zu_lowmem_printblock(200, zu_lowmem_blockinfosourceline);
    EXPECT_EQ(zu_test_consollines(4),
              (std::vector<std::string>{
                  "", HEADING, line("Block number:%d size:%d file:nspect_test.cpp line:%d", 1, 252, lineb, 0),
                  line("Block number:%d size:%d file:nspect_test.cpp line:%d", 2, 304, linea, 0)}));
}

TEST_F(Listing, UnknownModePrintsTheHeadingOnly)
{
    // The marker has to be the third line from the end, which shows that nothing follows the
    // heading.
    zu_winbox_printconsol("-");
    zu_lowmem_printblock(0, 7);
    EXPECT_EQ(zu_test_consollines(3), (std::vector<std::string>{"-", "", HEADING}));
}

TEST_F(InspectTest, ValidAddressClampsToTheHeap)
{
    // The pointer only selects the heap. Offsets count from the start of the heap and not from the
    // block, so start 0 allows the full 1048576 bytes.
    uint8_t *p = static_cast<uint8_t *>(alloc(64, __LINE__));
    struct {
        int start, size, wantstart, wantsize;
    } cases[] = {{0, 0x7FFFFFFF, 0, 1048576},
                 {100, 50, 100, 50},
                 {2000000, 10, 1048576, 0},
                 {100, -1, 100, 1048476}}; // a huge size must not wrap past the end
    // A start past the end is pulled back to the end with nothing left to read: 2000000 becomes
    // 1048576 with size 0. A size of -1 counts as too large and gives what remains, 1048576 - 100
    // = 1048476.
    for (auto c : cases) {
        int start = c.start, size = c.size;
        zu_lowmem_getvalidaddress(p, &start, &size);
        EXPECT_EQ(start, c.wantstart) << c.start << ", " << c.size;
        EXPECT_EQ(size, c.wantsize) << c.start << ", " << c.size;
    }
    int start = 5, size = 5;
    // A local variable lies in no heap, so there is no valid range and both values become 0.
    zu_lowmem_getvalidaddress(&start, &start, &size);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(size, 0);
}

// A 320 x 480 screen buffer of our own.
struct HeapGraph : InspectTest {
    // The fill value 0x1234 is none of the colours checked below, so a pixel that still holds it
    // was not drawn.
    std::vector<uint16_t> pixels = std::vector<uint16_t>(320 * 480, 0x1234);
    tscreenmode mode{};
    tscreen saved{};
    void SetUp() override
    {
        InspectTest::SetUp();
        // The screen record is global and will point into this fixture, so a copy is kept to put
        // back.
        saved = ptr_tscreen;
        mode.sizex = 320;
        mode.sizey = 480;
        ptr_tscreen.nbmode = 1;
        ptr_tscreen.mode = &mode;
        ptr_tscreen.currentmode = 0;
        ptr_tscreen.current = mode;
        ptr_tscreen.buffer = pixels.data();
    }
    void TearDown() override
    {
        // Put back before the fixture goes, as mode and pixels die with it and the global record
        // would keep their addresses.
        ptr_tscreen = saved;
        InspectTest::TearDown();
    }
    // The buffer is stored row by row, 320 pixels to a row, with y growing downwards.
    uint16_t at(int x, int y) const { return pixels[y * 320 + x]; }
};

// 16-bit colours with 5 bits of red, 6 of green and 5 of blue. 0x8410 is half strength in all
// three, 0x4208 a quarter, and 0x0400 and 0x8000 are half green and half red.
const uint16_t WHITE = 0xFFFF, GREY128 = 0x8410, DARK = 0x4208, GREEN = 0x0400, RED = 0x8000;

TEST_F(HeapGraph, BandsAndColumns)
{
    const int h = 480;
    // Columns of 1048576 / 320 = 3276 bytes: columns 1 and 2 lie wholly in
    // a zeroed block, column 300 in untouched memory.
    zu_lowmem_clearallocdebug(10000, __FILE__, __LINE__);
    // Column 1 covers bytes 3276 to 6551 and column 2 goes on to 9827, both inside the 10000 bytes
    // allocated near the start of the heap. Zeroed bytes count towards the height of a column,
    // while untouched memory does not.
    zu_lowmem_drawheap();
    EXPECT_EQ(at(0, h - 275), 0x1234) << "nothing above the graph";
    EXPECT_EQ(at(10, h - 274), WHITE);
    EXPECT_EQ(at(10, h - 273), GREY128);
    EXPECT_EQ(at(10, h - 257), 0x0000);
    EXPECT_EQ(at(10, h - 200), DARK);
    // The full line runs from row h - 256 to row h - 2, which is 255 rows; row h - 1 keeps the
    // background.
    EXPECT_EQ(at(1, h - 256), GREEN) << "a full column is 255 pixels high";
    EXPECT_EQ(at(1, h - 257), 0x0000);
    EXPECT_EQ(at(1, h - 1), DARK) << "the line stops short of its lower end";
    EXPECT_EQ(at(300, h - 1), GREEN) << "an empty column still shows one pixel";
    EXPECT_EQ(at(300, h - 2), DARK);
}

TEST_F(HeapGraph, OddHeapsAreRed)
{
    const int h = 480;
    // Two MiB cannot fit the first heap of 1 MiB, so the manager adds a second one, heap 1.
    alloc(2 * 1048576, __LINE__);
    ASSERT_EQ(zu_lowmem_getnbheap(), 2);
    zu_lowmem_drawheap();
    // The width now covers both heaps, so each column stands for more bytes than in the test
    // above.
    uint32_t per = zu_lowmem_gettotal() / 320;
    // Aims two columns past the start of heap 1. This stays clear of the column where the two
    // heaps meet.
    int column = (int)((1048576 + 2 * per) / per);
    EXPECT_EQ(at(10, h - 1), GREEN);
    EXPECT_EQ(at(column, h - 1), RED);
}

// Parts of a heap not yet written draw as fill bytes, whatever the memory
// under them holds: here a heap given back dirty and taken again from what
// the driver keeps, beside the same heap filled whole when made.
TEST_F(HeapGraph, UnwrittenPartsDrawAsFillBytes)
{
    // Indexed by the fill setting: drawn[1] is the picture with heaps filled whole, drawn[0] the
    // one without.
    std::vector<uint16_t> drawn[2];
    for (int whole : {1, 0}) {
        // The old manager goes first, then the settings change and the driver's kept memory is
        // dropped, and only then is a manager made. Both rounds thus start alike and differ only
        // in the fill setting.
        zu_lowmem_reset();
        zu_lowmem_setfillwhole(whole);
        zu_sys_setdebugmode(0);
        zu_driver_memdropkept();
        zu_lowmem_init(0x100000);
        // 9 MiB does not fit the 1 MiB heap, so the block gets a heap of its own, with index 1.
        const int size = 9 << 20;
        uint8_t *p = static_cast<uint8_t *>(alloc(size, __LINE__));
        // Grown over the whole heap and written all through before it goes.
        int heapsize = 0;
        zu_lowmem_getheap(1, nullptr, &heapsize);
        // The most that one block can hold in this heap: its size less the 20 bytes of the heap,
        // the 52 of the block and 4 more. Growing to exactly this must leave the block where it
        // is, which the next check requires.
        int all = heapsize - 20 - 52 - 4;
        ASSERT_EQ(zu_lowmem_reallocdebug(p, all, __FILE__, __LINE__), p);
        memset(p, 0x11, (size_t)all);
        zu_lowmem_deallocdebug(p, __FILE__, __LINE__);
        p = static_cast<uint8_t *>(alloc(size, __LINE__));
        // Only the first third, 3 MiB, is written this time. The rest of the memory may still hold
        // 0x11 from before, and the graph must not show it.
        memset(p, 0x22, (size_t)size / 3);
        // Cleared so that pixels the graph leaves alone are equal in both pictures and nothing
        // carries over from the round before.
        std::fill(pixels.begin(), pixels.end(), 0x1234);
        zu_lowmem_drawheap();
        drawn[whole] = pixels;
        zu_lowmem_deallocdebug(p, __FILE__, __LINE__);
        zu_lowmem_setfillwhole(0);
    }
    EXPECT_TRUE(drawn[0] == drawn[1]);
    // The other tests here expect debug mode 1.
    zu_sys_setdebugmode(1);
}

TEST_F(HeapGraph, NothingWithoutAScreen)
{
    // Two ways of having no screen are tried in turn: no buffer, then a width of 0. With a width
    // of 0 there is no number of bytes per column to work out.
    ptr_tscreen.buffer = nullptr;
    zu_lowmem_drawheap();
    ptr_tscreen.buffer = pixels.data();
    ptr_tscreen.current.sizex = 0;
    zu_lowmem_drawheap();
    EXPECT_EQ(at(10, 479), 0x1234);
}

TEST_F(InspectTest, ScriptBindings)
{
    zu_twex *keep = zu_wex_new("keep");
    zu_twex *c = zu_testcall("itest", "zu_lowmem_alloc", {zu_testint(100)});
    zu_lowmem_ginstall(c);
    zu_wex_callengine(c, 0);
    void *p = zu_wex_getvariablearesult();
    ASSERT_NE(p, nullptr);
    // The newest block is number 0. It is recorded under the script's name with .wex added, not
    // under a C++ source file.
    EXPECT_STREQ(zu_lowmem_getblockfile(0), "itest.wex");
    zu_wex_free(c);

    c = zu_testcall("itest", "zu_lowmem_getheap", {zu_testint(0), zu_testregister('a', 5), zu_testregister('d', 6)});
    zu_lowmem_ginstall(c);
    zu_wex_callengine(c, 0);
    // An address register is read at 3 * n + 2 and a number register at 3 * n, so a5 is variable
    // 17 and d6 is variable 18.
    EXPECT_EQ(zu_testregistervalue(3 * 5 + 2), ptr_tlowmem.heap[0]);
    EXPECT_EQ(zu_testregistervalue(3 * 6), 1048576u);
    zu_wex_free(c);

    c = zu_testcall("itest", "zu_lowmem_getvalidaddress",
                    {zu_testpointer(p), zu_testregister('d', 7), zu_testregister('d', 8)});
    // These registers carry values both ways, so they are set before the call and read after it.
    // From start 10 there are 1048576 - 10 = 1048566 bytes left. The block p is still valid
    // although the class that allocated it is gone.
    ptr_twexcontainer.variable[3 * 7].value = 10;
    ptr_twexcontainer.variable[3 * 8].value = 0x7FFFFFFF;
    zu_lowmem_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_testregistervalue(3 * 7), 10u);
    EXPECT_EQ(zu_testregistervalue(3 * 8), 1048566u);
    zu_wex_free(c);

    // Two negative sizes, and one that is positive but overflows once the alignment is added:
    // 0x7FFFFFF0 + 0x100 is 2147483888, above the int limit of 2147483647.
    struct {
        const char *op;
        int size, align;
    } refused[] = {
        {"zu_lowmem_alloc", -4, 0}, {"zu_lowmem_clearallocalign", -8, 16}, {"zu_lowmem_allocalign", 0x7FFFFFF0, 0x100}};
    for (auto r : refused) {
        c = zu_testcall("itest", r.op, {zu_testint(r.size), zu_testint(r.align)});
        zu_lowmem_ginstall(c);
        // Keeps the report of one round from being taken for that of the next.
        zu_winbox_printconsol("-");
        zu_wex_callengine(c, 0);
        EXPECT_EQ(zu_wex_getvariablearesult(), nullptr) << r.op;
        EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:") << r.op;
        zu_wex_free(c);
    }

    c = zu_testcall("itest", "zu_lowmem_getnbusedblock", {});
    zu_lowmem_ginstall(c);
    zu_wex_callengine(c, 0);
    // Both counts are taken while c still exists, because freeing it may change the number of
    // blocks.
    EXPECT_EQ(zu_wex_getvariabledresult(), zu_lowmem_getnbusedblock());
    zu_wex_free(c);
    zu_wex_free(keep);
}

} // namespace
