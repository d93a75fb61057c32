// Velkoran Zu mesh objects: the record, its back pointers and work
// buffers, the flag family and the plain accessors.
#include "zu_obj3d.h"

#include "zu_mem.h"
#include "zu_octree.h"
#include "zu_scn3d.h"

#include <cstring>

namespace {

// A work buffer of n float triples, the old one freed; none for n <= 0.
void remakebuffer(zu_p32<float> &buffer, int n)
{
    if (buffer) zu_mem_dealloc(buffer.get());
    buffer.address = 0;
    if (n > 0) zu_p32set(buffer, static_cast<float *>(zu_mem_clearalloc(n * 3 * (int)sizeof(float))));
}

} // namespace

// Record, names and positions ----------------------------------------------

int zu_obj3d_makepointer(zu_tobj3d *object, zu_tscn3d *scene)
{
    if (object == nullptr) return 0;
    zu_p32set(object->scene, scene);
    remakebuffer(object->camerapoints, object->nbpoint);
    remakebuffer(object->projectedpoints, object->nbpoint);
    remakebuffer(object->cameranormals, object->nbnormal);
    zu_octree_updatepointer(&object->octree, zu_scn3d_updateoctreecallback, object);
    return 0;
}

char *zu_obj3d_getname(zu_tobj3d *object) { return object == nullptr ? nullptr : object->name; }

int zu_obj3d_setname(zu_tobj3d *object, const char *name)
{
    if (object == nullptr) return 0;
    size_t n = name == nullptr ? 0 : strnlen(name, ZU_OBJ3D_NAMESIZE - 1);
    if (n > 0) memmove(object->name, name, n);
    memset(object->name + n, 0, ZU_OBJ3D_NAMESIZE - n);
    return 0;
}
