// Velkoran Zu scenes: the record, its creation and release, the plain
// accessors, the animation clock, the camera and the status print.
#include "zu_scn3d.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_field.h"
#include "zu_geom.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_profile.h"
#include "zu_str.h"
#include "zu_winbox.h"

#include <cstdio>
#include <cstring>

namespace {

// Frees a buffer held without an element count. The address is zeroed afterwards, so a second call
// on the same field does nothing.
void freebuffer(zu_p32<float> &buffer)
{
    if (buffer) zu_mem_dealloc(buffer.get());
    buffer.address = 0;
}

} // namespace

// Calls the release function only when both an owner and a function are set, then clears both
// fields in every case. A repeated call therefore cannot release the same owner twice. Objects,
// materials and the scene itself all end their ownership through here.
void zu_scn3d_releaseowner(zu_taddr &parentclass, zu_taddr &deleteparentclass)
{
    auto release = reinterpret_cast<zu_tdeleteparentclass>(static_cast<uintptr_t>(deleteparentclass));
    if (parentclass != 0 && release != nullptr) release(zu_ptr<void>(parentclass));
    parentclass = 0;
    deleteparentclass = 0;
}

// Empties an object but does not free the object cell, which lives inside the scene's obj3d array
// and goes with it. The object pointer must not be null. The owner is released last, once the
// object's own data is gone.
void zu_scn3d_freeobj3dcontent(zu_tobj3d *object)
{
    zu_tobj3d &o = *object;
    zu_octree_deleteall(&o.octree);
    if (o.field) zu_field_free(o.field.get());
    o.field.address = 0;
    zu_array_freep32(o.nbchild, o.child);
    zu_array_freep32(o.nbquatern, o.quatern);
    zu_array_freep32(o.nbmorphpoint, o.morphpoint);
    zu_array_freep32(o.nbmorphnormal, o.morphnormal);
    zu_array_freep32(o.nbpointface, o.pointface);
    zu_array_freep32(o.nbface, o.face);
    // These three have no count of their own in the object, so they go through freebuffer instead
    // of the array release.
    freebuffer(o.camerapoints);
    freebuffer(o.projectedpoints);
    freebuffer(o.cameranormals);
    zu_array_freep32(o.nbnormal, o.normal);
    zu_array_freep32(o.nbpoint, o.point);
    zu_scn3d_releaseowner(o.parentclass, o.deleteparentclass);
}

namespace {

// Key number of a track: the product wraps as unsigned.
int trackcount(int count, int speed) { return (int)(((uint32_t)count * (uint32_t)speed) >> 16); }

// One status line, then the console flashes.
void statusline(const char *label, const char *value)
{
    tstr line;
    // A label and value too long for the line are cut to fit, with the terminator kept.
    snprintf(line, sizeof(line), "%s%s", label, value);
    zu_winbox_printconsol(line);
    zu_winbox_showconsol(-1, -1);
}

void statusnumber(const char *label, long long value)
{
    // Room enough for any 64-bit value: at most 19 digits, a sign and the terminator.
    char number[32];
    snprintf(number, sizeof(number), "%lld", value);
    statusline(label, number);
}

} // namespace

// An index out of range falls back to the first material: with 5 materials, both 7 and -1 give
// cell 0. Null comes back only when the scene has no materials. Use zu_scn3d_getindexedmaterial3d
// where a bad index has to be noticed.
zu_tmaterial3d *zu_scn3d_getmaterialcell(zu_tscn3d *scene, int index)
{
    if (scene == nullptr || !scene->material || scene->nbmaterial <= 0) return nullptr;
    if (index < 0 || index >= scene->nbmaterial) index = 0;
    return &scene->material[index];
}

// Creation and release ------------------------------------------------------------

zu_tscn3d *zu_scn3d_new(void) { return static_cast<zu_tscn3d *>(zu_mem_clearalloc((int)sizeof(zu_tscn3d))); }

// Contents go before the arrays that hold them, since the loops still read the material and object
// cells. The scene record goes last. Nothing here calls zu_render_unloadmaterial, which walks the
// material array, so any unloading has to come before this call. A null scene is accepted.
int zu_scn3d_free(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    zu_array_freep32(scene->nbroot, scene->root);
    for (int i = 0; i < scene->nbmaterial; i++) {
        zu_tmaterial3d &m = scene->material[i];
        zu_scn3d_releaseowner(m.parentclass, m.deleteparentclass);
        if (m.bitmap) zu_bitmap_free(m.bitmap.get());
        m.bitmap.address = 0;
    }
    zu_array_freep32(scene->nbmaterial, scene->material);
    for (int i = 0; i < scene->nbobj3d; i++)
        zu_scn3d_freeobj3dcontent(&scene->obj3d[i]);
    zu_array_freep32(scene->nbobj3d, scene->obj3d);
    zu_array_freep32(scene->nbcameraanim, scene->cameraanim);
    if (scene->field) zu_field_free(scene->field.get());
    scene->field.address = 0;
    if (scene->geom) zu_geom_free(scene->geom.get());
    scene->geom.address = 0;
    zu_scn3d_releaseowner(scene->parentclass, scene->deleteparentclass);
    zu_mem_dealloc(scene);
    return 0;
}

void *zu_scn3d_getparentclass(zu_tscn3d *scene) { return zu_ptr<void>(scene->parentclass); }

// Replaces the stored pair without calling the previous release function. With a null function,
// zu_scn3d_free drops the owner without releasing it.
int zu_scn3d_setparentclass(zu_tscn3d *scene, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    scene->parentclass = zu_addr32(parentclass);
    scene->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
    return 0;
}

// Accessors ---------------------------------------------------------------------------

int zu_scn3d_getnbobj3d(zu_tscn3d *scene) { return scene == nullptr ? 0 : scene->nbobj3d; }

// The result points into the scene's own array, so it is valid only until the scene is freed.
zu_tobj3d *zu_scn3d_getindexedobj3d(zu_tscn3d *scene, int index)
{
    if (scene == nullptr || !scene->obj3d || index < 0 || index >= scene->nbobj3d) return nullptr;
    return &scene->obj3d[index];
}

int zu_scn3d_getnbmaterial3d(zu_tscn3d *scene) { return scene == nullptr ? 0 : scene->nbmaterial; }

zu_tmaterial3d *zu_scn3d_getindexedmaterial3d(zu_tscn3d *scene, int index)
{
    if (scene == nullptr || !scene->material || index < 0 || index >= scene->nbmaterial) return nullptr;
    return &scene->material[index];
}

// The scene must not be null here, nor in the accessors that follow down to zu_scn3d_getcamera;
// the geom accessors after them accept null.
char *zu_scn3d_getname(zu_tscn3d *scene) { return scene->name; }

int zu_scn3d_setname(zu_tscn3d *scene, const char *name)
{
    zu_str_copy(scene->name, name == nullptr ? "" : name);
    return 0;
}

int zu_scn3d_getflag(zu_tscn3d *scene) { return scene->flag; }

int zu_scn3d_setflag(zu_tscn3d *scene, int flag)
{
    scene->flag = flag;
    return 0;
}

zu_tfield *zu_scn3d_getfield(zu_tscn3d *scene) { return scene->field.get(); }

// The scene frees this field in zu_scn3d_free, so the caller must not free it as well.
int zu_scn3d_setfield(zu_tscn3d *scene, zu_tfield *field)
{
    zu_p32set(scene->field, field);
    return 0;
}

zu_teng3dmatrix *zu_scn3d_getmatrix1(zu_tscn3d *scene) { return &scene->matrix1; }

zu_teng3dmatrix *zu_scn3d_getmatrix2(zu_tscn3d *scene) { return &scene->matrix2; }

int zu_scn3d_getcameraspeed(zu_tscn3d *scene) { return scene->cameraspeed; }

// Speeds are 16.16 fixed point in keys per count: 65536 advances one key per count, 32768 one key
// every two counts. A new scene starts at zero, which holds the track on key 0.
int zu_scn3d_setcameraspeed(zu_tscn3d *scene, int speed)
{
    scene->cameraspeed = speed;
    return 0;
}

int zu_scn3d_getquaternspeed(zu_tscn3d *scene) { return scene->quaternspeed; }

int zu_scn3d_setquaternspeed(zu_tscn3d *scene, int speed)
{
    scene->quaternspeed = speed;
    return 0;
}

int zu_scn3d_getmorphspeed(zu_tscn3d *scene) { return scene->morphspeed; }

int zu_scn3d_setmorphspeed(zu_tscn3d *scene, int speed)
{
    scene->morphspeed = speed;
    return 0;
}

int zu_scn3d_getcount(zu_tscn3d *scene) { return scene->count; }

int zu_scn3d_setcount(zu_tscn3d *scene, int count)
{
    scene->count = count;
    return 0;
}

int zu_scn3d_addcount(zu_tscn3d *scene, int delta)
{
    // Added as unsigned so that a long-running clock wraps instead of overflowing a signed int:
    // 2147483647 plus 1 becomes -2147483648.
    scene->count = (int32_t)((uint32_t)scene->count + (uint32_t)delta);
    return 0;
}

// Not reduced by the number of keys, unlike the key from zu_scn3d_getkeyframe. Count 100 at speed
// 32768 gives 50 even on a track of 10 keys.
int zu_scn3d_getcameracount(zu_tscn3d *scene) { return trackcount(scene->count, scene->cameraspeed); }

int zu_scn3d_getquaterncount(zu_tscn3d *scene) { return trackcount(scene->count, scene->quaternspeed); }

int zu_scn3d_getmorphcount(zu_tscn3d *scene) { return trackcount(scene->count, scene->morphspeed); }

int zu_scn3d_getcamera(zu_tscn3d *scene, float *x, float *y, float *z)
{
    if (x != nullptr) *x = scene->camera[0];
    if (y != nullptr) *y = scene->camera[1];
    if (z != nullptr) *z = scene->camera[2];
    return 0;
}

zu_tgeom *zu_scn3d_getgeom(zu_tscn3d *scene) { return scene == nullptr ? nullptr : scene->geom.get(); }

// The scene frees this geom in zu_scn3d_free, unlike the static and dynamic handles below, which
// it only stores.
int zu_scn3d_setgeom(zu_tscn3d *scene, zu_tgeom *geom)
{
    if (scene != nullptr) zu_p32set(scene->geom, geom);
    return 0;
}

zu_tgeom *zu_scn3d_getstaticgeomhandle(zu_tscn3d *scene)
{
    return scene == nullptr ? nullptr : scene->staticgeom.get();
}

int zu_scn3d_setstaticgeomhandle(zu_tscn3d *scene, zu_tgeom *handle)
{
    if (scene != nullptr) zu_p32set(scene->staticgeom, handle);
    return 0;
}

zu_tgeom *zu_scn3d_getdynamicgeomhandle(zu_tscn3d *scene)
{
    return scene == nullptr ? nullptr : scene->dynamicgeom.get();
}

int zu_scn3d_setdynamicgeomhandle(zu_tscn3d *scene, zu_tgeom *handle)
{
    if (scene != nullptr) zu_p32set(scene->dynamicgeom, handle);
    return 0;
}

// Clock and camera ----------------------------------------------------------------------

int zu_scn3d_getkeyframe(int count, int speed, int n, int *k, int *next, float *t)
{
    // The upper 16 bits are the key number and the next 8 the fraction. Count 3 at speed 98304
    // gives 294912, which is key 4 and a half: with 4 keys, k is 0, next is 1 and t is 0.5.
    uint32_t p = (uint32_t)count * (uint32_t)speed;
    int a = 0, b = 0;
    // With one key or none both indices stay 0, which also avoids a modulo by zero. The last key
    // is followed by key 0, so the track loops.
    if (n > 1) {
        a = (int)((p >> 16) % (uint32_t)n);
        b = a + 1 < n ? a + 1 : 0;
    }
    if (k != nullptr) *k = a;
    if (next != nullptr) *next = b;
    // Divides by 256, so t runs from 0 to 0.99609375 and never reaches 1; the following key takes
    // over at 0 instead.
    if (t != nullptr) *t = (float)((p >> 8) & 255) * 0.00390625f;
    return 0;
}

int zu_scn3d_cameramatrix(zu_teng3dmatrix *m, int ax, int ay, int az)
{
    // Wraps the angles into the table range, negative ones too: -1 becomes 8191 and 8200 becomes
    // 8.
    ax &= 8191, ay &= 8191, az &= 8191;
    float cx = zu_eng3d_fcos[ax], sx = zu_eng3d_fsin[ax];
    float cy = zu_eng3d_fcos[ay], sy = zu_eng3d_fsin[ay];
    float cz = zu_eng3d_fcos[az], sz = zu_eng3d_fsin[az];
    float *c = m->cell;
    // With all angles zero the diagonal is -1, 1, -1 and the rest is zero, so the unrotated camera
    // is a half turn about the y axis, not the identity.
    c[0] = -cy * cz;
    c[1] = sz;
    c[2] = -sy * cz;
    c[3] = cy * sz * cx + sy * sx;
    c[4] = cz * cx;
    c[5] = sy * sz * cx - cy * sx;
    c[6] = sy * cx - cy * sz * sx;
    c[7] = -cz * sx;
    c[8] = -sy * sz * sx - cy * cx;
    return 0;
}

// Blends the two keys around the current count into camera and matrix1. Without keys it leaves
// both alone, so a position from zu_scn3d_setcamera stands. Unlike that function, it neither
// informs the driver nor updates the profile text.
int zu_scn3d_animatecamera(zu_tscn3d *scene)
{
    if (scene == nullptr || scene->nbcameraanim <= 0 || !scene->cameraanim) return 0;
    int k, next;
    float t;
    zu_scn3d_getkeyframe(scene->count, scene->cameraspeed, scene->nbcameraanim, &k, &next, &t);
    zu_teng3dquatern a, b, out;
    memcpy(&a, &scene->cameraanim[k], sizeof(a));
    memcpy(&b, &scene->cameraanim[next], sizeof(b));
    zu_eng3d_interpolquaternposang(&a, &b, &out, t);
    // The blended key holds the position in its first cells and the three angles in cells 3 to 5.
    memcpy(scene->camera, out.cell, sizeof(scene->camera));
    zu_scn3d_cameramatrix(&scene->matrix1, zu_ftoi(out.cell[3]), zu_ftoi(out.cell[4]), zu_ftoi(out.cell[5]));
    return 0;
}

int zu_scn3d_setcamera(zu_tscn3d *scene, float x, float y, float z, int ax, int ay, int az)
{
    // Wrapped here as well as in zu_scn3d_cameramatrix, so that the driver and the profile text
    // get the same angles as the matrix.
    ax &= 8191, ay &= 8191, az &= 8191;
    scene->camera[0] = x, scene->camera[1] = y, scene->camera[2] = z;
    zu_scn3d_cameramatrix(&scene->matrix1, ax, ay, az);
    if (ptr_teng3d.flags & ZU_ENG3D_HARDWARESTATICGEOM) zu_driver_render3dsetstaticcamera(x, y, z, ax, ay, az);
    char text[ZU_STRSIZE];
    snprintf(text, sizeof(text), "px=%d py=%d pz=%d ax=%d ay=%d az=%d", (int)zu_ftoi(x), (int)zu_ftoi(y),
             (int)zu_ftoi(z), ax, ay, az);
    zu_profile_setelementstring(ZU_PROFILE_CAMPOS, text);
    return 0;
}

// Status ---------------------------------------------------------------------------------

int zu_scn3d_printstatus(zu_tscn3d *scene)
{
    if (scene == nullptr) {
        zu_winbox_printconsol("No scn3d in memory");
        zu_winbox_showconsol(-1, -1);
        return 0;
    }
    zu_winbox_printconsol("");
    zu_winbox_printconsol("Scn3d status");
    zu_winbox_printconsol("------------");
    // Summed in 64 bits, so the totals over many objects cannot overflow an int.
    long long faces = 0, triangles = 0, points = 0;
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d *o = &scene->obj3d[i];
        faces += o->nbface;
        triangles += zu_obj3d_getnbtriangle(o);
        points += o->nbpoint;
    }
    statusline("Scn3d name:", scene->name);
    statusnumber("Nb textures:", scene->nbmaterial);
    statusnumber("Total objects:", scene->nbobj3d);
    statusnumber("Total faces:", faces);
    statusnumber("Total triangles:", triangles);
    statusnumber("Total vertexs:", points);
    return 0;
}
