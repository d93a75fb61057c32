// Velkoran Zu 3D pipeline: the clip window.
#include "zu_eng3d.h"

#include "zu_screen.h"

teng3d ptr_teng3d;

namespace {

int clampto(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

} // namespace

void zu_eng3d_setclipping(int xmin, int xmax, int ymin, int ymax, float)
{
    int w = zu_screen_getsizex() - 1, h = zu_screen_getsizey() - 1;
    ptr_teng3d.clipxmin = clampto(xmin, 0, w);
    ptr_teng3d.clipxmax = clampto(xmax, 0, w);
    ptr_teng3d.clipymin = clampto(ymin, 0, h);
    ptr_teng3d.clipymax = clampto(ymax, 0, h);
}

int zu_eng3d_getclippingxmin(void) { return ptr_teng3d.clipxmin; }
int zu_eng3d_getclippingxmax(void) { return ptr_teng3d.clipxmax; }
int zu_eng3d_getclippingymin(void) { return ptr_teng3d.clipymin; }
