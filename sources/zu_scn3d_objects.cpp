// Velkoran Zu scenes: appending objects and one-channel faces, the box and
// sphere of a whole scene, the box and sphere primitives, and deleting,
// replacing and finding materials.
#include "zu_scn3d.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_material3d.h"
#include "zu_obj3d.h"
#include "zu_render.h"
#include "zu_str.h"

#include <cstring>

namespace {

// The immediate polygon's mode for world-space faces.
constexpr int polygon3d = 1;

// One corner of a primitive's face in the immediate polygon.
void corner(float x, float y, float z, float u, float v)
{
    // Each corner goes in with 255 for red, green and blue; the primitive's own colour travels in
    // the face properties that appendface hands over.
    zu_render_vertex(x, y, z, 255.0f, 255.0f, 255.0f);
    zu_render_mapchannel(u, v);
}

// Filled by position in zu_scn3d_createbox and zu_scn3d_createsphere, so the field order is fixed:
// rendermode comes second here, although the insertion call takes it after the colours.
struct tprimitiveshade {
    int material, rendermode, level, red, green, blue;
};

// Closes the polygon that corner has filled since zu_render_begin and appends it to the object as
// a one-sided, one-channel face with effect channel 3 and smoothing group 1. The collected
// vertices outlive zu_render_abort, and the insertion takes them from there.
void appendface(zu_tscn3d *scene, int object, const tprimitiveshade &s)
{
    zu_render_abort();
    zu_scn3d_insertobj3dsimpleface(scene, object, 3, 1, s.material, s.level, s.red, s.green, s.blue, s.rendermode, 0);
}

} // namespace

// Appends an object and returns its index. A null scene also gives 0, the same value as the index
// of a scene's first object. Object addresses held by a caller may be stale afterwards, so keep
// indices.
int zu_scn3d_insertobj3d(zu_tscn3d *scene, const char *name, float x, float y, float z)
{
    if (scene == nullptr) return 0;
    // The count before the insertion is the new object's index: a scene of 4 objects gets its
    // fifth at index 4.
    int at = scene->nbobj3d;
    zu_tobj3d *o = zu_array_insertp32(scene->nbobj3d, scene->obj3d, at);
    // The release loop below visits the new object too; with the cell zeroed it finds no leftover
    // owner there.
    memset(o, 0, sizeof(*o));
    zu_obj3d_setname(o, name == nullptr ? "" : name);
    o->pos[0] = x, o->pos[1] = y, o->pos[2] = z;
    // The array may have moved: script objects holding old addresses let go.
    for (int i = 0; i < scene->nbobj3d; i++)
        zu_scn3d_releaseowner(scene->obj3d[i].parentclass, scene->obj3d[i].deleteparentclass);
    o = &scene->obj3d[at];
    zu_obj3d_makepointer(o, scene);
    // The memset left parent at 0, which is a valid object index; -1 is not.
    o->parent = -1;
    zu_scn3d_unlinkobj3d(scene, at);
    return at;
}

// Wraps single values into the four-entry arrays zu_scn3d_insertobj3dface takes and asks for one
// channel. The caller must already have collected the polygon's vertices.
int zu_scn3d_insertobj3dsimpleface(zu_tscn3d *scene, int numobj3d, int effectchannel, int smoothinggroup, int material,
                                   int level, int red, int green, int blue, int rendermode, int twoside)
{
    int nummat[4] = {material, 0, 0, 0}, alpha[4] = {level, 0, 0, 0};
    int reds[4] = {red, 0, 0, 0}, greens[4] = {green, 0, 0, 0}, blues[4] = {blue, 0, 0, 0};
    int render[4] = {rendermode, 0, 0, 0};
    return zu_scn3d_insertobj3dface(scene, numobj3d, 1, effectchannel, smoothinggroup, nummat, alpha, reds, greens,
                                    blues, render, twoside);
}

// Box of the visible objects in scene space. It grows from the origin, which therefore always lies
// inside: a lone point at (5, 5, 5) gives 0 to 5 on each axis, and a null or empty scene gives all
// zeros.
int zu_scn3d_calculatebox(zu_tscn3d *scene, float *minx, float *maxx, float *miny, float *maxy, float *minz,
                          float *maxz)
{
    float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; scene != nullptr && i < scene->nbobj3d; i++) {
        const zu_tobj3d &o = scene->obj3d[i];
        if (o.flags & ZU_OBJ3D_HIDE) continue;
        for (int p = 0; p < o.nbpoint; p++)
            for (int a = 0; a < 3; a++) {
                // Points are stored relative to their object's pos, so the pivot is added before
                // comparing.
                float v = o.point[3 * p + a] + o.pos[a];
                if (v < lo[a]) lo[a] = v;
                if (v > hi[a]) hi[a] = v;
            }
    }
    // Minimum and maximum alternate by axis, so axis a sits at 2 * a and 2 * a + 1; y, axis 1,
    // uses entries 2 and 3. A caller may pass null for values it does not want.
    float *out[6] = {minx, maxx, miny, maxy, minz, maxz};
    for (int a = 0; a < 3; a++) {
        if (out[2 * a] != nullptr) *out[2 * a] = lo[a];
        if (out[2 * a + 1] != nullptr) *out[2 * a + 1] = hi[a];
    }
    return 0;
}

// Sphere around the box of zu_scn3d_calculatebox: its centre is the box's middle and its radius
// half the diagonal. A box of 2 by 4 by 4 has a diagonal of 6, hence radius 3.
int zu_scn3d_calculatesphere(zu_tscn3d *scene, float *x, float *y, float *z, float *radius)
{
    float lo[3], hi[3];
    // The arrays need no initial values, because the box is written even for a null scene.
    zu_scn3d_calculatebox(scene, &lo[0], &hi[0], &lo[1], &hi[1], &lo[2], &hi[2]);
    float d[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    if (x != nullptr) *x = (lo[0] + hi[0]) / 2.0f;
    if (y != nullptr) *y = (lo[1] + hi[1]) / 2.0f;
    if (z != nullptr) *z = (lo[2] + hi[2]) / 2.0f;
    // The driver's root gives 0 for a sum that is not positive.
    if (radius != nullptr) *radius = zu_driver_sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / 2.0f;
    return 0;
}

// Builds six quads around the pivot. The sizes are half extents: sx = 10 makes a box 20 wide. The
// result is 0, not the new object's index.
int zu_scn3d_createbox(zu_tscn3d *scene, const char *name, float x, float y, float z, float sx, float sy, float sz,
                       int material, int rendermode, int level, int red, int green, int blue)
{
    if (scene == nullptr) return 0;
    int object = zu_scn3d_insertobj3d(scene, name, x, y, z);
    zu_render_shader(0, material, level, red, green, blue, rendermode);
    const tprimitiveshade shade = {material, rendermode, level, red, green, blue};
    const float X = sx, Y = sy, Z = sz;
    // Opposite sides in pairs along z, y and x. With positive sizes each winding gives an outward
    // normal by (b - a) x (c - b); keep the corner order when editing.
    const float quads[6][4][3] = {
        {{X, Y, Z}, {-X, Y, Z}, {-X, -Y, Z}, {X, -Y, Z}}, {{X, Y, -Z}, {X, -Y, -Z}, {-X, -Y, -Z}, {-X, Y, -Z}},
        {{X, Y, Z}, {X, Y, -Z}, {-X, Y, -Z}, {-X, Y, Z}}, {{X, -Y, Z}, {-X, -Y, Z}, {-X, -Y, -Z}, {X, -Y, -Z}},
        {{X, Y, Z}, {X, -Y, Z}, {X, -Y, -Z}, {X, Y, -Z}}, {{-X, Y, Z}, {-X, Y, -Z}, {-X, -Y, -Z}, {-X, -Y, Z}},
    };
    const float uv[4][2] = {{0, 0}, {256, 0}, {256, 256}, {0, 256}};
    for (const auto &q : quads) {
        zu_render_begin(polygon3d);
        for (int k = 0; k < 4; k++)
            corner(q[k][0], q[k][1], q[k][2], uv[k][0], uv[k][1]);
        appendface(scene, object, shade);
    }
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, object);
    // Each quad brought four points of its own, 24 in all; the weld joins those on one place,
    // leaving 8 when the box is larger than the welding size.
    zu_obj3d_weld(o);
    zu_obj3d_facemap(o, -1);
    zu_scn3d_purgematerial3d(scene);
    zu_scn3d_check(scene);
    return 0;
}

int zu_scn3d_createsphere(zu_tscn3d *scene, const char *name, float x, float y, float z, float radius, int slices,
                          int material, int rendermode, int level, int red, int green, int blue)
{
    if (scene == nullptr) return 0;
    int object = zu_scn3d_insertobj3d(scene, name, x, y, z);
    zu_render_shader(0, material, level, red, green, blue, rendermode);
    const tprimitiveshade shade = {material, rendermode, level, red, green, blue};
    // One number serves both directions, around the axis and from pole to pole, and the minimum of
    // 3 also keeps the divisions in put away from zero. The loops below make n * n faces: with n =
    // 8, 16 triangles at the poles and 48 quads.
    const int n = slices < 3 ? 3 : slices;
    const float r = radius;
    // Point and mapping of longitude s, latitude v.
    auto put = [n, r](int s, int v) {
        // A full turn is 8192 table steps and the mask wraps it: with n = 8, s = -1 gives -1024,
        // masked to 7168, the same as s = 7. Latitude covers half a turn, 4096 steps, from +y down
        // to -y.
        int l = zu_ftoi((float)s / (float)n * 8192.0f) & 8191;
        int t = zu_ftoi((float)v / (float)n * 4096.0f) & 8191;
        float cl = zu_eng3d_fcos[l], sl = zu_eng3d_fsin[l], ct = zu_eng3d_fcos[t], st = zu_eng3d_fsin[t];
        corner(r * cl * st, r * ct, r * sl * st, 256.0f * cl * st, 256.0f * sl * st);
    };
    for (int v = 1; v < n; v++)
        for (int s = 0; s < n; s++) {
            zu_render_begin(polygon3d);
            put(s, v);
            put(s - 1, v);
            put(s - 1, v - 1);
            // In the first row both upper corners would fall on the pole, so the face stays a
            // triangle.
            if (v > 1) put(s, v - 1);
            appendface(scene, object, shade);
        }
    // The row at the other pole, triangles again. For the last s, s + 1 equals n and wraps to
    // longitude 0, which closes the seam.
    for (int s = 0; s < n; s++) {
        zu_render_begin(polygon3d);
        put(s, n - 1);
        put(s + 1, n - 1);
        put(s + 1, n);
        appendface(scene, object, shade);
    }
    zu_obj3d_spheremap(zu_scn3d_getindexedobj3d(scene, object), -1);
    zu_scn3d_purgematerial3d(scene);
    zu_scn3d_check(scene);
    return 0;
}

int zu_scn3d_deletematerial3d(zu_tscn3d *scene, int index)
{
    if (scene == nullptr || scene->nbmaterial <= 0 || index < 0 || index >= scene->nbmaterial) return 0;
    // Deleting shifts the later materials, so script objects holding addresses into the array let
    // go first.
    for (int i = 0; i < scene->nbmaterial; i++)
        zu_scn3d_releaseowner(scene->material[i].parentclass, scene->material[i].deleteparentclass);
    zu_tmaterial3d &m = scene->material[index];
    // The bitmap goes with its material. Its address is cleared before the cell is deleted, so no
    // pointer to freed memory is carried along.
    if (m.bitmap) zu_bitmap_free(m.bitmap.get());
    m.bitmap.address = 0;
    zu_array_deletep32(scene->nbmaterial, scene->material, index);
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d &o = scene->obj3d[i];
        for (int f = 0; f < o.nbface; f++)
            for (int k = 0; k < ZU_OBJ3D_NBCHANNEL; k++) {
                int32_t &slot = o.face[f].material[k];
                // Faces follow the shift, unused channels included. Deleting material 2 turns 5
                // into 4 and leaves 1 alone; faces on 2 itself fall back to 1, and 0 is the floor.
                if (slot >= index) slot = slot - 1 < 0 ? 0 : slot - 1;
            }
    }
    return 0;
}

// Takes ownership of the picture on every path: it ends up in the material or is freed.
int zu_scn3d_replacematerial3d(zu_tscn3d *scene, zu_tbitmap *picture, int index)
{
    if (picture == nullptr || scene == nullptr || index < 0 || index >= scene->nbmaterial) {
        // The scene was to own the picture: it is never left behind.
        if (picture != nullptr) zu_bitmap_free(picture);
        return 0;
    }
    zu_tmaterial3d &m = scene->material[index];
    // Handing in the picture the material already holds must not free it.
    if (m.bitmap && m.bitmap.get() != picture) zu_bitmap_free(m.bitmap.get());
    zu_p32set(m.bitmap, picture);
    zu_material3d_check(&m);
    return 0;
}

// A material is found by its bitmap's name, so one without a bitmap is passed over; the first
// match wins. The result points into the material array and does not survive a deletion.
zu_tmaterial3d *zu_scn3d_getnamedmaterial3d(zu_tscn3d *scene, const char *name)
{
    if (scene == nullptr || name == nullptr) return nullptr;
    for (int i = 0; i < scene->nbmaterial; i++) {
        zu_tmaterial3d &m = scene->material[i];
        if (m.bitmap && zu_str_cmpcase(zu_bitmap_getname(m.bitmap.get()), name) == 0) return &m;
    }
    return nullptr;
}

// Matches by address, not by content. Index 0 also stands for a null argument or a material of
// another scene.
int zu_scn3d_getmaterial3dindex(zu_tscn3d *scene, zu_tmaterial3d *material)
{
    if (scene == nullptr || material == nullptr) return 0;
    for (int i = 0; i < scene->nbmaterial; i++)
        if (&scene->material[i] == material) return i;
    return 0;
}
