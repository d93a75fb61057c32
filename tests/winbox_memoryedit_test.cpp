// The memory viewer driven through injected input: the dump of a known
// block, question marks past the end of its heap and outside every heap,
// the typed address shown again in hexadecimal, and the screen put back
// when it closes.
#include "zu_testwinbox.h"

#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_str.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Heap bytes past a block (headers, free space) stay poisoned in sanitizer
// builds; the test reads them as the viewer does.
__attribute__((no_sanitize("address"))) int rawbyte(const uint8_t *p) { return *(const volatile uint8_t *)p; }

class WinboxMemoryeditTest : public ZuWinboxTest {
  protected:
    int hx() { return ptr_twinbox.winborderleft->sizex; }
    int hy() { return ptr_twinbox.winbutton->sizey; }
    // The window is centred: its client picture is 598 x 376.
    int posx() { return (width - 598) >> 1; }
    int posy() { return (height - 376 - hy()) >> 1; }
    int ux() { return posx() + hx(); }
    int uy() { return posy() + hy(); }
    // The client's rows compared: all, or fewer where the heap bytes past a
    // block change between two openings.
    int rows = 376;
    uint32_t client() { return zu_testscreenchecksum(ux(), uy(), 598, rows); }

    // The expected dump: two lines per 32 bytes, n readable bytes from p.
    static std::vector<std::string> expected(const uint8_t *p, int n)
    {
        std::vector<std::string> lines;
        for (int r = 0; r < 14; r++) {
            std::string hex, chars;
            for (int i = 32 * r; i < 32 * r + 32; i++) {
                if (i >= n) {
                    hex += "??";
                    chars += "? ";
                    continue;
                }
                int v = rawbyte(p + i);
                char digits[3];
                snprintf(digits, sizeof digits, "%02x", v);
                hex += digits;
                if (v != 0) chars += (char)v;
                chars += ' ';
            }
            lines.push_back(hex);
            lines.push_back(chars);
        }
        return lines;
    }

    // What the viewer should show, drawn by hand in a window of its shape.
    uint32_t golden(const char *address, const std::vector<std::string> &lines)
    {
        static char text[ZU_STRSIZE];
        zu_str_copy(text, address);
        static int32_t zero, none, cursor, inertia;
        zero = none = cursor = inertia = 0;
        zu_twbwindow *w = zu_winbox_windowcreate(
            "Memory editor", zu_winbox_windowcreatebitmap("Memory editor", 298, 187, nullptr, 0x4208, 0x8410, 0xC618),
            nullptr, 0, -1, -1);
        zu_winbox_windowcreatewhiteboxressource(w, "Memory", "Memory", 1, 15, 280, 168, 0);
        zu_winbox_windowcreatevscrollerressource(w, "Scroller", "Scroller", 287, 14, &zero, &none, 8, &cursor, &inertia,
                                                 0);
        zu_winbox_windowcreatecharinputressource(w, "Address", "", 1, 2, 32, text, 0);
        // The box lies at 2, 30 (units 1, 15); every second column shaded.
        int bh = zu_winbox_windowgetsizeyressource(w, "Memory");
        for (int i = 1; i < 32; i += 2)
            zu_bitmap_drawbox(w->bitmap, 2 + 16 * i + 2, 30 + 3, 16, bh - 6, 255, 240, 240, 240, 0, 255, 255, 255, 255);
        zu_winbox_windowdisplay(w);
        for (size_t k = 0; k < lines.size(); k++)
            zu_winbox_windowprint(w, lines[k].c_str(), 2 + 3, 30 + 3 + 12 * (int)k, 1, 0);
        uint32_t sum = client();
        zu_winbox_windowkill(w);
        return sum;
    }

    // Opens the viewer; the steps queued before run inside it, then the
    // pointer leaves the window, the client is captured and the window's
    // close button ends it.
    uint32_t view(void *address)
    {
        static uint32_t seen;
        seen = 0;
        click(1, 1); // the pointer off the window
        idle(2);
        step([this] { seen = client(); });
        int W = ptr_twinbox.winbutton->sizex;
        click(posx() + 598 + 2 * hx() - W / 4, posy() + 4);
        zu_winbox_memoryedit(address);
        EXPECT_FALSE(starved());
        return seen;
    }
    std::string hex(const void *p)
    {
        char text[16];
        snprintf(text, sizeof text, "0x%08x", zu_addr32(p));
        return text;
    }
};

TEST_P(WinboxMemoryeditTest, DumpsAKnownBlockAndPutsTheScreenBack)
{
    auto *block = static_cast<uint8_t *>(zu_mem_alloc(448));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 448; i++)
        block[i] = (uint8_t)(i * 37 + 11);
    memcpy(block, "Hello\0world", 11); // the zero byte shortens its row
    zu_screen_clear();
    uint32_t before = zu_testscreenchecksum(0, 0, width, height);
    uint32_t seen = view(block);
    EXPECT_EQ(zu_testscreenchecksum(0, 0, width, height), before);
    EXPECT_EQ(seen, golden(hex(block).c_str(), expected(block, 448)));
    // The golden tells a wrong byte apart.
    block[100] ^= 1;
    EXPECT_NE(seen, golden(hex(block).c_str(), expected(block, 448)));
    zu_mem_dealloc(block);
}

TEST_P(WinboxMemoryeditTest, ShowsQuestionMarksPastTheHeapEndAndOutsideEveryHeap)
{
    void *heap = nullptr;
    int size = 0;
    zu_lowmem_getheap(0, &heap, &size);
    ASSERT_GT(size, 1000);
    const uint8_t *end = static_cast<const uint8_t *>(heap) + size;
    static int outside = 5;
    struct tcase {
        const uint8_t *address;
        int readable;
    } const cases[] = {
        {end - 100, 100}, // 100 readable bytes, then question marks
        {end - 1, 1},
        {end, 0},                                         // the first byte past the heap
        {reinterpret_cast<const uint8_t *>(&outside), 0}, // static data
    };
    for (const tcase &c : cases) {
        uint32_t seen = view(const_cast<uint8_t *>(c.address));
        EXPECT_EQ(seen, golden(hex(c.address).c_str(), expected(c.address, c.readable))) << c.readable;
    }
}

TEST_P(WinboxMemoryeditTest, ATypedAddressIsReadAndShownAsEightHexDigits)
{
    auto *block = static_cast<uint8_t *>(zu_mem_alloc(64));
    memset(block, 'A', 64);
    struct tcase {
        std::string typed;
        std::string shown;
        bool inheap;
    } const cases[] = {
        {"0x10", "0x00000010", false},
        {"16", "0x00000010", false},
        {"0b10000", "0x00000010", false},
        {std::to_string(zu_addr32(block)), hex(block), true},
    };
    for (const tcase &c : cases) {
        int ax = ux() + 2 + 10, ay = uy() + 4 + 6;
        click(ax, ay);
        for (int i = 0; i < 12; i++)
            key(0x2A);
        type(c.typed);
        key(0x28);
        // In the heap, only the block's own two row pairs are known.
        rows = c.inheap ? 30 + 3 + 2 * 24 : 376;
        uint32_t seen = view(nullptr);
        EXPECT_EQ(seen, golden(c.shown.c_str(), expected(block, c.inheap ? 64 : 0))) << c.typed;
    }
    zu_mem_dealloc(block);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WinboxMemoryeditTest, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

} // namespace
