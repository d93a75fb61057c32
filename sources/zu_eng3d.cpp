// Velkoran Zu 3D pipeline: install, view settings and welding size.
#include "zu_eng3d.h"

#include "zu_driver.h"
#include "zu_field.h"
#include "zu_screen.h"
#include "zu_sys.h"

teng3d ptr_teng3d;

namespace {

int clampto(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

} // namespace

// The face pipeline and the hardware back end come later; install keeps
// the flags and the face buffer size they will be built from.
int zu_eng3d_install(int flags, int nbface)
{
    // Without a hardware renderer the software one draws.
    if (zu_driver_extgetint(1) == 0) flags &= ~ZU_ENG3D_HARDWARE;
    ptr_teng3d.flags = flags;
    ptr_teng3d.nbface = nbface;
    ptr_teng3d.installed = 1;
    return 0;
}

void zu_eng3d_uninstall(void)
{
    ptr_teng3d.installed = 0;
    ptr_teng3d.flags = 0;
    ptr_teng3d.nbface = 0;
}

void zu_eng3d_setclipping(int xmin, int xmax, int ymin, int ymax, float zfar)
{
    int w = zu_screen_getsizex() - 1, h = zu_screen_getsizey() - 1;
    ptr_teng3d.clipxmin = clampto(xmin, 0, w);
    ptr_teng3d.clipxmax = clampto(xmax, 0, w);
    ptr_teng3d.clipymin = clampto(ymin, 0, h);
    ptr_teng3d.clipymax = clampto(ymax, 0, h);
    ptr_teng3d.zfar = !(zfar >= 1.0f) ? 1.0f : zfar > 8388352.0f ? 8388352.0f : zfar;
}

int zu_eng3d_getclippingxmin(void) { return ptr_teng3d.clipxmin; }
int zu_eng3d_getclippingxmax(void) { return ptr_teng3d.clipxmax; }
int zu_eng3d_getclippingymin(void) { return ptr_teng3d.clipymin; }

void zu_eng3d_setfov(int fov) { ptr_teng3d.fov = clampto(fov, 256, 3000); }

void zu_eng3d_setbackgroundcolor(int red, int green, int blue)
{
    ptr_teng3d.backgroundred = clampto(red, 0, 255);
    ptr_teng3d.backgroundgreen = clampto(green, 0, 255);
    ptr_teng3d.backgroundblue = clampto(blue, 0, 255);
}

void zu_eng3d_setweldingsize(float size)
{
    ptr_teng3d.weldingsize = !(size >= 0.0f) ? 0.0f : size > 256.0f ? 256.0f : size;
    zu_field_setnamedkeyint(zu_sys_getfield(), "importer_weldingsize", zu_ftoi(ptr_teng3d.weldingsize * 256.0f));
}

float zu_eng3d_getweldingsize(void) { return ptr_teng3d.weldingsize; }
