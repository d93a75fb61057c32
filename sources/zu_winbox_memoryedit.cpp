// Velkoran Zu window toolkit: the memory viewer, a hexadecimal and
// character dump of 448 bytes of engine memory from a typed address. Only
// bytes inside the memory manager's heap that holds the address are read,
// so a wrong address cannot fault.
#include "zu_winbox.h"

#include "zu_bitmap.h"
#include "zu_keyboard.h"
#include "zu_lowmem.h"
#include "zu_str.h"

#include <cstdint>

namespace {

const int ROWPAIRS = 14;
const int ROWBYTES = 32;
const int READRANGE = 490;

// The viewer shows headers and free blocks too, which sanitizer builds keep
// poisoned: this one read is exempt, and only ever reaches heap bytes.
__attribute__((no_sanitize("address"))) int heapbyte(uint32_t address, int n)
{
    return *zu_ptr<const volatile uint8_t>(address + (uint32_t)n);
}

// The number of bytes from the address on that lie inside the heap
// holding it (at most READRANGE); 0 outside every heap. The manager clamps
// a range counted from the heap's first byte, so the address's own offset
// in its heap is the range's start.
int readable(uint32_t address)
{
    for (int i = 0; i < zu_lowmem_getnbheap(); i++) {
        void *start = nullptr;
        int size = 0;
        zu_lowmem_getheap(i, &start, &size);
        uint32_t s = zu_addr32(start);
        if (!(s < address && address - s < (uint32_t)size)) continue;
        int offset = (int)(address - s), length = READRANGE;
        zu_lowmem_getvalidaddress(zu_ptr<void>(address), &offset, &length);
        return length;
    }
    return 0;
}

void dump(zu_twbwindow *w, uint32_t address)
{
    int bx = zu_winbox_windowgetposxressource(w, "Memory"), by = zu_winbox_windowgetposyressource(w, "Memory");
    int length = readable(address);
    for (int r = 0; r < ROWPAIRS; r++) {
        tstr hex = "", chars = "";
        for (int n = ROWBYTES * r; n < ROWBYTES * r + ROWBYTES; n++) {
            if (n < length) {
                int v = heapbyte(address, n);
                tstr digits;
                zu_str_inttohex(digits, v);
                int size = zu_str_getsize(digits);
                zu_str_append(hex, digits + (size >= 2 ? size - 2 : 0));
                zu_str_appendchar(chars, v);
                zu_str_append(chars, " ");
            } else {
                zu_str_append(hex, "??");
                zu_str_append(chars, "? ");
            }
        }
        zu_winbox_windowprint(w, hex, bx + 3, by + 3 + 24 * r, 1, zu_winbox_getcolor0());
        zu_winbox_windowprint(w, chars, bx + 3, by + 15 + 24 * r, 1, zu_winbox_getcolor0());
    }
}

} // namespace

void zu_winbox_memoryedit(void *address)
{
    if (!zu_winbox_isinstalled()) return;
    uint32_t at = zu_addr32(address);
    tstr text;
    zu_str_longtohex(text, (int32_t)at);
    // Bound variables outlive the window: this call's frame does.
    int32_t min = 0, max = 0, cursor = 0, inertia = 0;
    zu_tbitmap *picture = zu_winbox_windowcreatebitmap("Memory editor", 298, 187, nullptr, zu_winbox_getcolor1(),
                                                       zu_winbox_getcolor2(), zu_winbox_getcolor3());
    zu_twbwindow *w = zu_winbox_windowcreate("Memory editor", picture, nullptr, 0, -1, -1);
    if (w == nullptr) {
        zu_bitmap_free(picture);
        return;
    }
    zu_winbox_windowcreatewhiteboxressource(w, "Memory", "Memory", 1, 15, 280, 168, 0);
    zu_winbox_windowcreatevscrollerressource(w, "Scroller", "Scroller", 287, 14, &min, &max, 8, &cursor, &inertia, 0);
    zu_winbox_windowcreatecharinputressource(w, "Address", "", 1, 2, 32, text, 0);
    // Every second two-digit column lightly shaded.
    int bx = zu_winbox_windowgetposxressource(w, "Memory"), by = zu_winbox_windowgetposyressource(w, "Memory");
    int bh = zu_winbox_windowgetsizeyressource(w, "Memory");
    for (int i = 1; i <= 31; i += 2)
        zu_bitmap_drawbox(w->bitmap, bx + 16 * i + 2, by + 3, 16, bh - 6, 255, 240, 240, 240, 0, 255, 255, 255, 255);
    for (;;) {
        zu_keyboard_inkey();
        zu_winbox_windowtestressource(w, "Memory");
        if (zu_winbox_windowtestressource(w, "Address")) {
            at = (uint32_t)zu_str_dectolong(text);
            zu_str_longtohex(text, (int32_t)at);
        }
        zu_winbox_windowdisplay(w);
        dump(w, at);
        int x = -1, y = -1;
        if (zu_winbox_windowtest(w, &x, &y) == -1) break;
    }
    zu_winbox_windowkill(w);
}
