// Velkoran Zu pointer state: script bindings.
#include "zu_mouse.h"

#include "zu_wex.h"
#include "zu_wextools.h"

// Script bindings -----------------------------------------------------------

namespace {

int32_t arg(int i)
{
    int32_t v = 0;
    zu_wex_getargumentint(i, &v);
    return v;
}

int32_t zu_gmouse_ginstall(void)
{
    void *c = nullptr;
    zu_wex_getargumentvoid(0, &c);
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_mouse_ginstall(static_cast<zu_twex *>(c));
}

int32_t zu_gmouse_install(void)
{
    zu_mouse_install();
    return 0;
}
int32_t zu_gmouse_uninstall(void)
{
    zu_mouse_uninstall();
    return 0;
}
int32_t zu_gmouse_setclipping(void)
{
    zu_mouse_setclipping(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5));
    return 0;
}
int32_t zu_gmouse_resetclipping(void)
{
    zu_mouse_resetclipping();
    return 0;
}
int32_t zu_gmouse_getclippingxmin(void) { return zu_mouse_getclippingxmin(); }
int32_t zu_gmouse_getclippingxmax(void) { return zu_mouse_getclippingxmax(); }
int32_t zu_gmouse_getclippingymin(void) { return zu_mouse_getclippingymin(); }
int32_t zu_gmouse_getclippingymax(void) { return zu_mouse_getclippingymax(); }
int32_t zu_gmouse_getclippingzmin(void) { return zu_mouse_getclippingzmin(); }
int32_t zu_gmouse_getclippingzmax(void) { return zu_mouse_getclippingzmax(); }
int32_t zu_gmouse_getposx(void) { return zu_mouse_getposx(); }
int32_t zu_gmouse_setposx(void)
{
    zu_mouse_setposx(arg(0));
    return 0;
}
int32_t zu_gmouse_getposy(void) { return zu_mouse_getposy(); }
int32_t zu_gmouse_setposy(void)
{
    zu_mouse_setposy(arg(0));
    return 0;
}
int32_t zu_gmouse_getposz(void) { return zu_mouse_getposz(); }
int32_t zu_gmouse_setposz(void)
{
    zu_mouse_setposz(arg(0));
    return 0;
}
// A script reading the motion counts as input.
int32_t zu_gmouse_getdeltax(void)
{
    if (ptr_tmouse.deltax != 0) zu_mouse_resetpower();
    return zu_mouse_getdeltax();
}
int32_t zu_gmouse_setdeltax(void)
{
    zu_mouse_setdeltax(arg(0));
    return 0;
}
int32_t zu_gmouse_getdeltay(void) { return zu_mouse_getdeltay(); }
int32_t zu_gmouse_setdeltay(void)
{
    zu_mouse_setdeltay(arg(0));
    return 0;
}
int32_t zu_gmouse_getdeltaz(void) { return zu_mouse_getdeltaz(); }
int32_t zu_gmouse_setdeltaz(void)
{
    zu_mouse_setdeltaz(arg(0));
    return 0;
}
int32_t zu_gmouse_getleftbutton(void) { return zu_mouse_getleftbutton(); }
int32_t zu_gmouse_setleftbutton(void)
{
    zu_mouse_setleftbutton(arg(0));
    return 0;
}
int32_t zu_gmouse_getmiddlebutton(void) { return zu_mouse_getmiddlebutton(); }
int32_t zu_gmouse_setmiddlebutton(void)
{
    zu_mouse_setmiddlebutton(arg(0));
    return 0;
}
int32_t zu_gmouse_getrightbutton(void) { return zu_mouse_getrightbutton(); }
int32_t zu_gmouse_setrightbutton(void)
{
    zu_mouse_setrightbutton(arg(0));
    return 0;
}
int32_t zu_gmouse_getbutton(void) { return zu_mouse_getbutton(arg(0)); }
int32_t zu_gmouse_setbutton(void)
{
    zu_mouse_setbutton(arg(0), arg(1));
    return 0;
}
int32_t zu_gmouse_display(void)
{
    zu_mouse_display();
    return 0;
}
int32_t zu_gmouse_displaydynamic(void)
{
    zu_mouse_displaydynamic();
    return 0;
}
int32_t zu_gmouse_resetpower(void)
{
    zu_mouse_resetpower();
    return 0;
}
int32_t zu_gmouse_setcursorbitmap(void)
{
    void *b = nullptr;
    zu_wex_getargumentvoid(0, &b);
    zu_mouse_setcursorbitmap(static_cast<zu_tbitmap *>(b), arg(1));
    return 0;
}
int32_t zu_gmouse_getcursorbitmap(void) { return (int32_t)zu_addr32(zu_mouse_getcursorbitmap()); }
int32_t zu_gmouse_getcursordrawtype(void) { return zu_mouse_getcursordrawtype(); }
int32_t zu_gmouse_getcursoroffset(void)
{
    int x, y;
    zu_mouse_getcursoroffset(&x, &y);
    zu_wex_setargumentint(0, x);
    zu_wex_setargumentint(1, y);
    return 0;
}
int32_t zu_gmouse_setcursoroffset(void)
{
    zu_mouse_setcursoroffset(arg(0), arg(1));
    return 0;
}

struct binding {
    const char *name;
    zu_twexfunction function;
    bool pointer; // the result is an address
};

const binding bindings[] = {
    {"zu_mouse_ginstall", zu_gmouse_ginstall, false},
    {"zu_mouse_install", zu_gmouse_install, false},
    {"zu_mouse_uninstall", zu_gmouse_uninstall, false},
    {"zu_mouse_setclipping", zu_gmouse_setclipping, false},
    {"zu_mouse_resetclipping", zu_gmouse_resetclipping, false},
    {"zu_mouse_getclippingxmin", zu_gmouse_getclippingxmin, false},
    {"zu_mouse_getclippingxmax", zu_gmouse_getclippingxmax, false},
    {"zu_mouse_getclippingymin", zu_gmouse_getclippingymin, false},
    {"zu_mouse_getclippingymax", zu_gmouse_getclippingymax, false},
    {"zu_mouse_getclippingzmin", zu_gmouse_getclippingzmin, false},
    {"zu_mouse_getclippingzmax", zu_gmouse_getclippingzmax, false},
    {"zu_mouse_getposx", zu_gmouse_getposx, false},
    {"zu_mouse_setposx", zu_gmouse_setposx, false},
    {"zu_mouse_getposy", zu_gmouse_getposy, false},
    {"zu_mouse_setposy", zu_gmouse_setposy, false},
    {"zu_mouse_getposz", zu_gmouse_getposz, false},
    {"zu_mouse_setposz", zu_gmouse_setposz, false},
    {"zu_mouse_getdeltax", zu_gmouse_getdeltax, false},
    {"zu_mouse_setdeltax", zu_gmouse_setdeltax, false},
    {"zu_mouse_getdeltay", zu_gmouse_getdeltay, false},
    {"zu_mouse_setdeltay", zu_gmouse_setdeltay, false},
    {"zu_mouse_getdeltaz", zu_gmouse_getdeltaz, false},
    {"zu_mouse_setdeltaz", zu_gmouse_setdeltaz, false},
    {"zu_mouse_getleftbutton", zu_gmouse_getleftbutton, false},
    {"zu_mouse_setleftbutton", zu_gmouse_setleftbutton, false},
    {"zu_mouse_getmiddlebutton", zu_gmouse_getmiddlebutton, false},
    {"zu_mouse_setmiddlebutton", zu_gmouse_setmiddlebutton, false},
    {"zu_mouse_getrightbutton", zu_gmouse_getrightbutton, false},
    {"zu_mouse_setrightbutton", zu_gmouse_setrightbutton, false},
    {"zu_mouse_getbutton", zu_gmouse_getbutton, false},
    {"zu_mouse_setbutton", zu_gmouse_setbutton, false},
    {"zu_mouse_display", zu_gmouse_display, false},
    {"zu_mouse_displaydynamic", zu_gmouse_displaydynamic, false},
    {"zu_mouse_resetpower", zu_gmouse_resetpower, false},
    {"zu_mouse_setcursorbitmap", zu_gmouse_setcursorbitmap, false},
    {"zu_mouse_getcursorbitmap", zu_gmouse_getcursorbitmap, true},
    {"zu_mouse_getcursordrawtype", zu_gmouse_getcursordrawtype, false},
    {"zu_mouse_getcursoroffset", zu_gmouse_getcursoroffset, false},
    {"zu_mouse_setcursoroffset", zu_gmouse_setcursoroffset, false},
};

} // namespace

int zu_mouse_ginstall(zu_twex *wexclass)
{
    for (const binding &b : bindings) {
        if (b.pointer)
            zu_wex_registervoidfunction(wexclass, b.name, b.function);
        else
            zu_wex_registerintfunction(wexclass, b.name, b.function);
    }
    return 0;
}
