// Velkoran Zu levels (bases): script bindings.
#include "zu_base.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// ---- Record, life, check, world, wxz and locks ----
void installrecord(zu_twex *) {}

// ---- Model and actor lists ----
void installobjects(zu_twex *) {}

// ---- Light list ----
void installlights(zu_twex *) {}

// ---- Camera ----
void installcamera(zu_twex *) {}

// ---- Shadow entries and shadow settings ----
void installshadows(zu_twex *) {}

// ---- Bundles and bitmaps ----
void installbundles(zu_twex *) {}

} // namespace

int zu_base_ginstall(zu_twex *c)
{
    installrecord(c);
    installobjects(c);
    installlights(c);
    installcamera(c);
    installshadows(c);
    installbundles(c);
    return 0;
}
