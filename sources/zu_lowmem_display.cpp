// Velkoran Zu memory manager: the heap graph, drawn on the screen. It
// sits above the screen; the manager below it only counts.
#include "zu_lowmem.h"

#include "zu_screen.h"
#include "zu_sys.h"
#include "zu_winbox.h"

// Per column of the screen, how much of the heaps differs from the fill
// byte: in debug mode, how much is or was in use.
void zu_lowmem_drawheap(void)
{
    if (ptr_tlowmem.total == 0) return;
    if (zu_sys_getdebugmode() == 2) zu_lowmem_checkalldebug(__FILE__, __LINE__);
    int w = zu_screen_getsizex(), h = zu_screen_getsizey();
    if (w <= 0 || h <= 0) return;
    zu_screen_drawbox(0, h - 274, w, 1, 255, 255, 255, 255, 0, 255, 255, 255, 255);
    for (int i = 0; i < 116; i++) {
        int grey = 128 - 2 * i;
        zu_screen_drawbox(0, h - 273 + i, w, 1, 255, grey, grey, grey, 0, 255, 255, 255, 255);
    }
    zu_screen_drawbox(0, h - 257, w, 1, 255, 0, 0, 0, 0, 255, 255, 255, 255);
    zu_winbox_printfont("Memory heap graph", 4, h - 270, 2, zu_winbox_getcolor4());
    zu_screen_drawbox(0, h - 256, w, 257, 255, 64, 64, 64, 0, 255, 255, 255, 255);
    uint32_t per = ptr_tlowmem.total / (uint32_t)w;
    if (per == 0) return;
    uint32_t column = 0, count = 0, left = per;
    for (int i = 0; i < ptr_tlowmem.nbheap; i++) {
        const uint8_t *p = zu_ptr<uint8_t>(ptr_tlowmem.heap[i]);
        uint32_t size = zu_ptr<tlowmemheap>(ptr_tlowmem.heap[i])->size, fresh = zu_lowmem_getheapfresh(i);
        for (uint32_t j = 0; j < size; j++) {
            if (left == 0) {
                float top = (float)(h - 1) - (float)((uint64_t)count * 255 / per);
                int green = (i & 1) == 0 ? 128 : 0, red = (i & 1) == 0 ? 0 : 128;
                zu_screen_drawline((float)column, (float)(h - 1), (float)column, top, 255, red, green, 0, 0, 255, 255,
                                   255, 255);
                column++;
                count = 0;
                left = per;
            }
            // Never written: the fill byte.
            if (j < fresh && p[j] != ZU_LOWMEM_FILLBYTE) count++;
            left--;
        }
    }
}
