// Velkoran Zu screen: mode list and the 16-bit screen buffer.
#include "zu_screen.h"

#include "zu_dsp.h"

tscreen ptr_tscreen;

namespace {

tscreenmode *current()
{
    int i = ptr_tscreen.currentmode;
    if (ptr_tscreen.mode == nullptr || i < 0 || i >= ptr_tscreen.nbmode) return nullptr;
    return &ptr_tscreen.mode[i];
}

} // namespace

int zu_screen_getcurrentmode(void) { return ptr_tscreen.currentmode; }

int zu_screen_getsizex(void)
{
    tscreenmode *m = current();
    return m == nullptr ? 0 : m->sizex;
}

int zu_screen_getsizey(void)
{
    tscreenmode *m = current();
    return m == nullptr ? 0 : m->sizey;
}

void *zu_screen_getbuffer(void) { return ptr_tscreen.buffer; }
void zu_screen_setbuffer(void *buffer) { ptr_tscreen.buffer = static_cast<uint16_t *>(buffer); }

void zu_screen_setbuffer1(void *buffer)
{
    if (tscreenmode *m = current()) m->buffer1 = buffer;
}

void zu_screen_setbuffer2(void *buffer)
{
    if (tscreenmode *m = current()) m->buffer2 = buffer;
}

void zu_screen_clear(void)
{
    if (ptr_tscreen.buffer != nullptr) zu_dsp_fill(ptr_tscreen.buffer, 0, zu_screen_getsizex() * zu_screen_getsizey() * 2);
}
