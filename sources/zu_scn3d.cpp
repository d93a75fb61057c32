// Velkoran Zu scenes: the material cell lookup of face emission.
#include "zu_scn3d.h"

#include "zu_material3d.h"

zu_tmaterial3d *zu_scn3d_getmaterialcell(zu_tscn3d *scene, int index)
{
    if (scene == nullptr || scene->material == nullptr || scene->nbmaterial <= 0) return nullptr;
    if (index < 0 || index >= scene->nbmaterial) index = 0;
    return &scene->material[index];
}
