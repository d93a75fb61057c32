// Velkoran Zu scenes: creation and release, object lookup and appending,
// the material cell lookup of face emission and the face octree's pointer
// callback.
#include "zu_scn3d.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_octree.h"

#include <cstring>

namespace {

// Calls a script owner's release callback and clears the pair.
void releaseowner(zu_taddr &parentclass, zu_taddr &deleteparentclass)
{
    auto release = reinterpret_cast<zu_tdeleteparentclass>(static_cast<uintptr_t>(deleteparentclass));
    if (parentclass != 0 && release != nullptr) release(zu_ptr<void>(parentclass));
    parentclass = 0;
    deleteparentclass = 0;
}

void freebuffer(zu_p32<float> &buffer)
{
    if (buffer) zu_mem_dealloc(buffer.get());
    buffer.address = 0;
}

// Everything an object owns, in the order the scene releases it.
void freeobject(zu_tobj3d &o)
{
    zu_octree_deleteall(&o.octree);
    if (o.field) zu_field_free(o.field.get());
    o.field.address = 0;
    zu_array_freep32(o.nbchild, o.child);
    zu_array_freep32(o.nbquatern, o.quatern);
    zu_array_freep32(o.nbmorphpoint, o.morphpoint);
    zu_array_freep32(o.nbmorphnormal, o.morphnormal);
    zu_array_freep32(o.nbpointface, o.pointface);
    zu_array_freep32(o.nbface, o.face);
    freebuffer(o.camerapoints);
    freebuffer(o.projectedpoints);
    freebuffer(o.cameranormals);
    zu_array_freep32(o.nbnormal, o.normal);
    zu_array_freep32(o.nbpoint, o.point);
    releaseowner(o.parentclass, o.deleteparentclass);
}

} // namespace

zu_tmaterial3d *zu_scn3d_getmaterialcell(zu_tscn3d *scene, int index)
{
    if (scene == nullptr || !scene->material || scene->nbmaterial <= 0) return nullptr;
    if (index < 0 || index >= scene->nbmaterial) index = 0;
    return &scene->material[index];
}

zu_tscn3d *zu_scn3d_new(void) { return static_cast<zu_tscn3d *>(zu_mem_clearalloc((int)sizeof(zu_tscn3d))); }

void zu_scn3d_free(zu_tscn3d *scene)
{
    if (scene == nullptr) return;
    for (int i = 0; i < scene->nbmaterial; i++) {
        zu_tmaterial3d &m = scene->material[i];
        releaseowner(m.parentclass, m.deleteparentclass);
        if (m.bitmap) zu_bitmap_free(m.bitmap.get());
        m.bitmap.address = 0;
    }
    zu_array_freep32(scene->nbmaterial, scene->material);
    for (int i = 0; i < scene->nbobj3d; i++)
        freeobject(scene->obj3d[i]);
    zu_array_freep32(scene->nbobj3d, scene->obj3d);
    if (scene->field) zu_field_free(scene->field.get());
    scene->field.address = 0;
    releaseowner(scene->parentclass, scene->deleteparentclass);
    zu_mem_dealloc(scene);
}

int zu_scn3d_getnbobj3d(zu_tscn3d *scene) { return scene == nullptr ? 0 : scene->nbobj3d; }

zu_tobj3d *zu_scn3d_getindexedobj3d(zu_tscn3d *scene, int index)
{
    if (scene == nullptr || !scene->obj3d || index < 0 || index >= scene->nbobj3d) return nullptr;
    return &scene->obj3d[index];
}

int zu_scn3d_insertobj3d(zu_tscn3d *scene, const char *name, float x, float y, float z)
{
    if (scene == nullptr) return 0;
    int at = scene->nbobj3d;
    zu_tobj3d *o = zu_array_insertp32(scene->nbobj3d, scene->obj3d, at);
    memset(o, 0, sizeof(*o));
    zu_obj3d_setname(o, name == nullptr ? "" : name);
    o->pos[0] = x, o->pos[1] = y, o->pos[2] = z;
    // The array may have moved: script objects holding old addresses let go.
    for (int i = 0; i < scene->nbobj3d; i++)
        releaseowner(scene->obj3d[i].parentclass, scene->obj3d[i].deleteparentclass);
    o = &scene->obj3d[at];
    zu_obj3d_makepointer(o, scene);
    o->parent = -1;
    return 0;
}

int zu_scn3d_getobj3dindex(zu_tscn3d *scene, zu_tobj3d *object)
{
    if (scene == nullptr || object == nullptr) return 0;
    for (int i = 0; i < scene->nbobj3d; i++)
        if (&scene->obj3d[i] == object) return i;
    return 0;
}

void *zu_scn3d_updateoctreecallback(int number, void *object)
{
    zu_tobj3d *o = static_cast<zu_tobj3d *>(object);
    // Face numbers come from files: one outside the array has no face.
    if (o == nullptr || !o->face || number < 0 || number >= o->nbface) return nullptr;
    return &o->face[number];
}
