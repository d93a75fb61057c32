// Velkoran Zu scene import: the conversion into an engine scene and world.
#include "zu_importer3d.h"

zu_tscn3d *zu_importer3d_convert(zu_timporter3d *importer)
{
    (void)importer;
    return nullptr;
}
