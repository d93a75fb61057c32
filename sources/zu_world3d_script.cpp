// Velkoran Zu worlds: script bindings, one installer per area.
#include "zu_world3d.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// ---- Record, materials, user data and the WRLD file ----
void installrecord(zu_twex *) {}

// ---- Sectors, portals and occluders ----
void installsectors(zu_twex *) {}

// ---- World build ----
void installbuild(zu_twex *) {}

// ---- World display ----
void installdisplay(zu_twex *) {}

// ---- Sector visibility tests ----
void installvisibility(zu_twex *) {}

// ---- World collision ----
void installcollision(zu_twex *) {}

} // namespace

int zu_world3d_ginstall(zu_twex *c)
{
    installrecord(c);
    installsectors(c);
    installbuild(c);
    installdisplay(c);
    installvisibility(c);
    installcollision(c);
    return 0;
}
