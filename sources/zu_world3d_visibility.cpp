// Velkoran Zu worlds: whether a sphere with its box can be seen in the
// frame last displayed: against the view, the window of the portal its
// sector was entered through, and the occluders of its sector.
#include "zu_world3d.h"

#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_xarray.h"

namespace {

// Grades an object, given as a sphere with a tighter box, as hidden (0), partly visible (1) or
// fully visible (2). The combined call tests the view first, then passes the same arguments to the
// sector and occluder checks; a 0 ends the run and a 1 lowers the grade for good. Those two checks
// can also be called alone. They read the camera and the sector's rendered flag, window and
// occluder list from the world, and store nothing in it themselves.
constexpr int VIEWCLIP = ZU_ENG3D_CLIPX | ZU_ENG3D_CLIPY | ZU_ENG3D_CLIPZ;

// The sector's cell when it was drawn in the last frame; null otherwise
// (an index outside the sectors included).
zu_tworld3dsector *rendered(zu_tworld3d *w, int sector)
{
    if (sector < 0 || sector >= w->nbsector) return nullptr;
    zu_tworld3dsector *s = &w->sector[sector];
    return (s->flags & ZU_WORLD3D_SECTORRENDERED) ? s : nullptr;
}

// The outer screen rectangle of a box: centre and half sizes.
struct trect {
    float x, y, w, h, d;
};

trect outerbox(zu_tworld3d *w, float x, float y, float z, float hx, float hy, float hz)
{
    float x0, x1, y0, y1, z0, z1;
    zu_eng3d_getboxvisibilitymax(w->camera[0], w->camera[1], w->camera[2], &w->cameramatrix, x, y, z, hx, hy, hz, &x0,
                                 &x1, &y0, &y1, &z0, &z1);
    // Turns the extents into a centre and half sizes: x0 = 100 and x1 = 180 give x = 140 and w =
    // 40.
    return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, (x1 - x0) * 0.5f, (y1 - y0) * 0.5f, (z1 - z0) * 0.5f};
}

// Against one visible occluder: 0 hides, 1 partly, 2 leaves the object be.
int sphereoccluder(const tworld3doccluder &o, float sx, float sy, float sz, float sr, float r, const trect &box)
{
    const float ox = o.sphere[0], oy = o.sphere[1], oz = o.sphere[2], q = o.sphere[3], R = o.radius;
    // The occluder must start at depth 1 or beyond, and the object must begin behind its far side:
    // with oz = 50, R = 10 and r = 5, an sz below 65 returns 2.
    if (oz - R < 1.0f || sz - r < oz + R) return 2;
    const float dx = sx - ox, dy = sy - oy, d = zu_driver_sqrt(dx * dx + dy * dy);
    if (d + (sr < 0 ? -sr : sr) < q) return 0;
    // With q = 40 and sr = 10, a distance of 25 was hidden above, 45 goes on to the box, and 50
    // ends here as no overlap.
    if (!(d < q + sr)) return 2;
    int c = zu_eng3d_checkspheretoboxintersection(ox, oy, 0, q, sx, sy, 0, box.w, box.h, box.d);
    return c == 3 ? 0 : c != 0 ? 1 : 2;
}

int boxoccluder(const tworld3doccluder &o, float sx, float sy, float sz, float sr, float r, const trect &box)
{
    const float x0 = o.box[0], x1 = o.box[1], y0 = o.box[2], y1 = o.box[3], z0 = o.box[4], z1 = o.box[5];
    if (z0 < 1.0f || sz - r < z1) return 2;
    const float L = sx - sr, Rt = sx + sr, T = sy - sr, B = sy + sr;
    // An object that reaches both side edges of the occluder, or passes them, is left alone
    // without a box test.
    if (!(L > x0) && !(Rt < x1)) return 2;
    if (L > x0 && Rt < x1) {
        if (!(T > y0) && !(B < y1)) return 2;
        if (T > y0 && B < y1) return 0;
    }
    int c = zu_eng3d_checkboxtoboxintersection((x0 + x1) * 0.5f, (y0 + y1) * 0.5f, 0, (x1 - x0) * 0.5f,
                                               (y1 - y0) * 0.5f, 0, sx, sy, 0, box.w, box.h, 0);
    return c == 3 ? 0 : c != 0 ? 1 : 2;
}

} // namespace

int zu_world3d_issphereboxvisible(zu_tworld3d *world, int sector, float x, float y, float z, float radius, float hx,
                                  float hy, float hz)
{
    if (world == nullptr) return 0;
    const float *c = world->camera;
    const int view = zu_eng3d_checkspherevisibility(c[0], c[1], c[2], &world->cameramatrix, x, y, z, radius);
    if (view == 0) return 0;
    // The box is asked only when the sphere's result carries a clip flag, and can still give 2 if
    // its own result carries none.
    int result = 2;
    if (view & VIEWCLIP)
        result = (zu_eng3d_checkboxvisibility(c[0], c[1], c[2], &world->cameramatrix, x, y, z, hx, hy, hz) & VIEWCLIP)
                     ? 1
                     : 2;
    int v = zu_world3d_issphereboxsectorvisible(world, sector, x, y, z, radius, hx, hy, hz);
    if (v == 0) return 0;
    if (v == 1) result = 1;
    v = zu_world3d_issphereboxoccludervisible(world, sector, x, y, z, radius, hx, hy, hz);
    if (v == 0) return 0;
    if (v == 1) result = 1;
    return result;
}

int zu_world3d_issphereboxsectorvisible(zu_tworld3d *world, int sector, float x, float y, float z, float radius,
                                        float hx, float hy, float hz)
{
    if (world == nullptr) return 0;
    if (sector == -1) return 2;
    zu_tworld3dsector *s = rendered(world, sector);
    if (s == nullptr) return 0;
    // Tested after the rendered flag, so even the camera's own sector gives 0 when it was not
    // drawn.
    if (world->camerasector == -1 || sector == world->camerasector) return 2;
    if (s->window[3] == 0.0f) return 2;
    const float *c = world->camera;
    // Copies, because the projection writes its results over its arguments; the stored window must
    // stay unprojected for later calls.
    float wx = s->window[0], wy = s->window[1], wz = s->window[2], wr = s->window[3];
    zu_eng3d_getspherevisibilitymin(c[0], c[1], c[2], &world->cameramatrix, &wx, &wy, &wz, &wr);
    float sx = x, sy = y, sz = z, sr = radius;
    zu_eng3d_getspherevisibilitymax(c[0], c[1], c[2], &world->cameramatrix, &sx, &sy, &sz, &sr);
    const float dx = sx - wx, dy = sy - wy, d2 = dx * dx + dy * dy;
    // With wr = 30 and sr = 10, a distance of 50 is outside (2500 > 1600), 15 is wholly inside (25
    // <= 30), and 30 leaves the decision to the box.
    if (d2 > (sr + wr) * (sr + wr)) return 0;
    if (!(zu_driver_sqrt(d2) + sr > wr)) return 2;
    const trect box = outerbox(world, x, y, z, hx, hy, hz);
    return zu_eng3d_checkboxtoboxintersection(box.x, box.y, 0, box.w, box.h, 0, wx, wy, 0, wr, wr, 0) != 0 ? 1 : 0;
}

int zu_world3d_issphereboxoccludervisible(zu_tworld3d *world, int sector, float x, float y, float z, float radius,
                                          float hx, float hy, float hz)
{
    if (world == nullptr) return 0;
    if (sector == -1) return 2;
    zu_tworld3dsector *s = rendered(world, sector);
    if (s == nullptr) return 0;
    const float *c = world->camera;
    const trect box = outerbox(world, x, y, z, hx, hy, hz);
    float sx = x, sy = y, sz = z, sr = radius;
    zu_eng3d_getspherevisibilitymax(c[0], c[1], c[2], &world->cameramatrix, &sx, &sy, &sz, &sr);
    zu_txarray *list = s->occluder.get();
    if (list == nullptr) return 2;
    int result = 2;
    for (int i = 0; i < zu_xarray_getnbcell(list); i++) {
        const auto *o = static_cast<const tworld3doccluder *>(zu_xarray_getcell(list, i, 0));
        if (!(o->visible & 1)) continue;
        int v = 2;
        if (o->type == 0)
            v = sphereoccluder(*o, sx, sy, sz, sr, radius, box);
        else if (o->type == 1)
            v = boxoccluder(*o, sx, sy, sz, sr, radius, box);
        if (v == 0) return 0;
        // Occluders are not combined: two that each cover a different half of the object give 1,
        // not 0.
        if (v == 1) result = 1;
    }
    return result;
}
