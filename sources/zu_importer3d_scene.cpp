// Velkoran Zu scene import: scene settings, camera keys, materials,
// objects, vertices, faces and lights.
#include "zu_importer3d.h"
