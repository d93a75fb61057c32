// Velkoran Zu particles.
#include "zu_particle.h"

#include "zu_eng3d.h"
#include "zu_xarray.h"

tglobalparticle ptr_tglobalparticle;

int zu_particle_install(void)
{
    zu_particle_uninstall();
    tglobalparticle &g = ptr_tglobalparticle;
    g.matrix[0] = zu_eng3d_newmatrix();
    g.matrix[1] = zu_eng3d_newmatrix();
    g.pool = zu_xarray_newfreelist((int)sizeof(zu_tparticle));
    return 0;
}

int zu_particle_uninstall(void)
{
    tglobalparticle &g = ptr_tglobalparticle;
    if (g.pool != nullptr) zu_xarray_free(g.pool);
    for (zu_teng3dmatrix *&m : g.matrix) {
        if (m != nullptr) zu_eng3d_freematrix(m);
        m = nullptr;
    }
    g.pool = nullptr;
    return 0;
}

zu_txarray *zu_particle_getxarray(void) { return ptr_tglobalparticle.pool; }

// Nothing launches particles yet, so a live pool is always empty.
int zu_particle_display(zu_tbase *) { return 0; }
