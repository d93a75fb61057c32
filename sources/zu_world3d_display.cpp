// Velkoran Zu worlds: the camera, the frame and the portal walk that draws
// a world from the camera's sector through the portals it can see.
#include "zu_world3d.h"

#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_obj3d.h"
#include "zu_profile.h"
#include "zu_scn3d.h"
#include "zu_sys.h"
#include "zu_xarray.h"

#include <cstdio>
#include <cstring>

// The walk's state, valid during one zu_world3d_enddisplay: one world is
// drawn at a time, and nothing of it is allocated.
zu_tworld3d *zu_world3d_portaltworld3d = nullptr;
zu_tscn3d *zu_world3d_portaltscn3d = nullptr;
zu_tobj3d *zu_world3d_portaltobj3d = nullptr;
// The portal by which the walk left the camera's sector. It holds for the whole branch behind it,
// until the camera's sector moves on to its next portal.
zu_tobj3d *zu_world3d_portalmaintobj3d = nullptr;
// The main portal's screen circle: portalsx and portalsy are its centre, and portalsz is its
// radius, not a depth.
float zu_world3d_portalsx = 0, zu_world3d_portalsy = 0, zu_world3d_portalsz = 0;
float zu_world3d_portalx = 0, zu_world3d_portaly = 0, zu_world3d_portalz = 0;
// With portalsw2 as radius, the screen circle of the portal the current sector was entered by;
// portalx, portaly and portalsw hold the circle of the portal being tested.
float zu_world3d_portalx2 = 0, zu_world3d_portaly2 = 0;
float zu_world3d_portalcentrex = 0, zu_world3d_portalcentrey = 0, zu_world3d_portalcentrez = 0;
float zu_world3d_portalsw = 0, zu_world3d_portalsw2 = 0;

namespace {

// An object's bounding-sphere centre in scene space.
void spherecentre(const zu_tobj3d *o, float &x, float &y, float &z)
{
    x = o->pos[0] + o->spherepos[0];
    y = o->pos[1] + o->spherepos[1];
    z = o->pos[2] + o->spherepos[2];
}

// Squared distance from the camera to an object's sphere centre.
float cameradist2(const zu_tworld3d *w, const zu_tobj3d *o)
{
    float x, y, z;
    spherecentre(o, x, y, z);
    x -= w->camera[0], y -= w->camera[1], z -= w->camera[2];
    return x * x + y * y + z * z;
}

// The screen circle of an object's sphere, through the camera-space
// transform its sector's display gave it this frame.
void screencircle(const zu_tobj3d *o, float &sx, float &sy, float &sr)
{
    const float *m = o->matrix.cell, *s = o->spherepos;
    const float cx = m[0] * s[0] + m[1] * s[1] + m[2] * s[2] + o->posdst[0];
    const float cy = m[3] * s[0] + m[4] * s[1] + m[5] * s[2] + o->posdst[1];
    const float cz = m[6] * s[0] + m[7] * s[1] + m[8] * s[2] + o->posdst[2];
    // Depth is held at 1 or more, so a centre beside or behind the camera causes no division by
    // zero or flipped sign. With a genericfov of 0.002, depth 100 gives k = 5 and a sphere of 10
    // becomes 50 on screen; depth -3 counts as 1 and gives k = 500.
    const float w = cz >= 1.0f ? cz : 1.0f;
    const float k = 1.0f / (ptr_teng3d.genericfov * w);
    sx = ptr_teng3d.centrex + k * cx;
    sy = ptr_teng3d.centrey + k * cy;
    sr = k * o->sphere;
}

// Circles that just meet count as touching: centres (0,0) and (3,4) with radii 3 and 2 compare 25
// with 25. The negated test also lets a NaN pass as touching, so a portal is then kept, not
// dropped.
bool touch(float ax, float ay, float ar, float bx, float by, float br)
{
    const float dx = ax - bx, dy = ay - by, r = ar + br;
    return !(dx * dx + dy * dy > r * r);
}

zu_tobj3d *portalobject(zu_tscn3d *scene, const tworld3dportal &p) { return zu_scn3d_getindexedobj3d(scene, p.object); }

bool validsector(const zu_tworld3d *w, int s) { return s >= 0 && s < w->nbsector; }

// Crosses an open portal into t; a locked or crossed one only marks t seen.
void cross(zu_tworld3d *w, tworld3dportal &p, int t, int s, int from, zu_tobj3d *o)
{
    if (p.flags & (ZU_WORLD3D_PORTALLOCKED | ZU_WORLD3D_PORTALCROSSED)) {
        w->sector[t].flags |= ZU_WORLD3D_SECTORVISITED;
        return;
    }
    // Marked before the descent, so that the walk deeper down already finds this portal crossed.
    p.flags |= ZU_WORLD3D_PORTALCROSSED;
    if (t != from) zu_world3d_displayportal(t, s, o);
}

// The camera, the matrix and the counter of this frame in a sector scene.
void copycamera(const zu_tworld3d *w, zu_tscn3d *scene)
{
    // Each sector scene is drawn with its own camera fields, so this has to run before the scene
    // is displayed.
    memcpy(scene->camera, w->camera, sizeof(scene->camera));
    scene->matrix1 = w->cameramatrix;
    scene->count = w->counter;
}

} // namespace

int zu_world3d_setcamera(zu_tworld3d *world, float x, float y, float z, int ax, int ay, int az)
{
    if (world == nullptr) return 0;
    world->camera[0] = x, world->camera[1] = y, world->camera[2] = z;
    // The position is stored first, and the search is given the previous sector. The result may be
    // no valid sector, which zu_world3d_enddisplay handles by drawing everything.
    world->camerasector = zu_world3d_testsector(world, world->camerasector, x, y, z);
    zu_profile_setelementcount(ZU_PROFILE_SECTOR, world->camerasector);
    // The mask wraps the stored angles into 0 to 8191: 8192 becomes 0 and -1 becomes 8191. The
    // matrix is built from the angles as given, so zu_world3d_getcamera can return other numbers
    // than were set.
    world->cameraangle[0] = ax & 8191, world->cameraangle[1] = ay & 8191, world->cameraangle[2] = az & 8191;
    zu_scn3d_cameramatrix(&world->cameramatrix, ax, ay, az);
    if (zu_eng3d_getflag() & ZU_ENG3D_HARDWARESTATICGEOM) zu_driver_render3dsetstaticcamera(x, y, z, ax, ay, az);
    char text[ZU_STRSIZE];
    snprintf(text, sizeof(text), "px=%d py=%d pz=%d ax=%d ay=%d az=%d", (int)zu_ftoi(x), (int)zu_ftoi(y),
             (int)zu_ftoi(z), ax, ay, az);
    zu_profile_setelementstring(ZU_PROFILE_CAMPOS, text);
    return 0;
}

// Each output pointer may be null and is then skipped. A null world yields zeros, so the caller's
// variables are set either way.
int zu_world3d_getcamera(zu_tworld3d *world, float *x, float *y, float *z, int *ax, int *ay, int *az)
{
    const float zero[3] = {0, 0, 0};
    const int32_t none[3] = {0, 0, 0};
    const float *p = world == nullptr ? zero : world->camera;
    const int32_t *a = world == nullptr ? none : world->cameraangle;
    if (x != nullptr) *x = p[0];
    if (y != nullptr) *y = p[1];
    if (z != nullptr) *z = p[2];
    if (ax != nullptr) *ax = a[0];
    if (ay != nullptr) *ay = a[1];
    if (az != nullptr) *az = a[2];
    return 0;
}

// Points into the world itself: it lives no longer than the world, and the next
// zu_world3d_setcamera overwrites what it shows.
zu_teng3dmatrix *zu_world3d_getmatrix(zu_tworld3d *world) { return world == nullptr ? nullptr : &world->cameramatrix; }

int zu_world3d_startdisplay(zu_tworld3d *world, int counter)
{
    if (world == nullptr) return 0;
    world->counter = counter;
    // Start and end calls may nest; only the outermost start opens the 3D frame. The counter is
    // taken from every call, so an inner one replaces the outer one's.
    if (world->displaynesting++ == 0) zu_eng3d_begin3d();
    return 0;
}

int zu_world3d_enddisplay(zu_tworld3d *world, int draw)
{
    if (world == nullptr) return 0;
    // An end without a start puts the nesting back to 0, so that the next proper pair works again.
    if (--world->displaynesting < 0) {
        world->displaynesting = 0;
        zu_sys_assert("Error, zu_world3d::startdisplay() was not called!", __FILE__, __LINE__);
        return 0;
    }
    // Inner ends return here, so the draw argument counts only in the outermost call.
    if (world->displaynesting > 0) return 0;
    // Without drawing, the 3D frame opened by the first start still has to be closed.
    if (draw == 0) {
        zu_eng3d_end3d();
        return 0;
    }
    if (validsector(world, world->camerasector)) {
        // The marks of the previous frame are cleared before the walk, as a sector still marked
        // rendered would be skipped. They are left standing afterwards, because the light
        // functions read them. Locked portals keep their lock.
        for (int i = 0; i < world->nbsector; i++) {
            zu_tworld3dsector &s = world->sector[i];
            s.flags &= ~(ZU_WORLD3D_SECTORVISITED | ZU_WORLD3D_SECTORRENDERED);
            for (int k = 0; k < s.nbportal; k++)
                s.portal[k].flags &= ~ZU_WORLD3D_PORTALCROSSED;
        }
        zu_world3d_portaltworld3d = world;
        zu_world3d_portalmaintobj3d = nullptr;
        zu_world3d_displayportal(world->camerasector, -1, nullptr);
        zu_world3d_portaltworld3d = nullptr;
    } else {
        // No sector holds the camera: everything, unclipped.
        for (int i = 0; i < world->nbsector; i++)
            world->sector[i].flags |= ZU_WORLD3D_SECTORVISITED | ZU_WORLD3D_SECTORRENDERED;
        for (int i = 0; i < world->nbsector; i++) {
            zu_tscn3d *scene = world->sector[i].scene.get();
            if (scene == nullptr) continue;
            copycamera(world, scene);
            zu_scn3d_display(scene);
        }
    }
    zu_eng3d_end3d();
    return 0;
}

// Draws one sector, then goes on through its portals by recursion. A from of -1 means the camera's
// sector, where no portal was passed. The drawing comes first because screencircle needs the
// transforms it gives to the portal objects.
int zu_world3d_displayportal(int sector, int from, zu_tobj3d *portal)
{
    zu_tworld3d *w = zu_world3d_portaltworld3d;
    if (w == nullptr || !validsector(w, sector)) return 0;
    zu_tscn3d *scene = w->sector[sector].scene.get();
    if (scene == nullptr) return 0;
    // The recursion overwrites these globals and does not restore them. The loop below therefore
    // works with the local scene and computes its circles anew for each portal.
    zu_world3d_portaltscn3d = scene;
    copycamera(w, scene);
    w->sector[sector].flags |= ZU_WORLD3D_SECTORVISITED | ZU_WORLD3D_SECTORRENDERED;

    const bool hidden = portal != nullptr && (portal->flags & ZU_OBJ3D_HIDE);
    // The window is a sphere in scene space, centre and radius, taken from the portal passed. A
    // radius of 0 means there is none, as in the camera's sector or behind a hidden portal.
    float *window = w->sector[sector].window;
    window[0] = window[1] = window[2] = window[3] = 0;
    if (from != -1 && portal != nullptr && !hidden && !(cameradist2(w, portal) < portal->sphere)) {
        spherecentre(portal, window[0], window[1], window[2]);
        window[3] = portal->sphere;
    }
    zu_world3d_portalcentrex = window[0], zu_world3d_portalcentrey = window[1], zu_world3d_portalcentrez = window[2];
    zu_world3d_updateoccluder(w, sector);
    const zu_tworld3dsector &cell = w->sector[sector];
    const bool occluders = cell.occluder && zu_xarray_getnbcell(cell.occluder.get()) > 0;
    // The plain display is enough when there is no window, no occluder and no octree to make use
    // of.
    if (window[3] != 0.0f || occluders || cell.octree.nbnode > 0)
        zu_scn3d_portaldisplay(scene, window[0], window[1], window[2], window[3], w, sector);
    else
        zu_scn3d_display(scene);

    // The sector itself is drawn by now; only the walk ends. With ZU_WORLD3D_NOSUBSECTOR, that
    // leaves the camera's sector and those directly behind its portals.
    if (from != -1 && (hidden || (w->flags & ZU_WORLD3D_NOSUBSECTOR))) return 0;

    for (int i = 0; i < w->sector[sector].nbportal; i++) {
        tworld3dportal &p = w->sector[sector].portal[i];
        const int t = p.link;
        zu_tobj3d *o = portalobject(scene, p);
        if (!validsector(w, t) || o == nullptr) continue;
        zu_world3d_portaltobj3d = o;
        zu_tworld3dsector &next = w->sector[t];
        // A sector is drawn at most once a frame, with the window of the portal that reached it
        // first. This also bounds the recursion: two sectors linked to each other end here, since
        // the one come from is already rendered.
        if (next.flags & ZU_WORLD3D_SECTORRENDERED) {
            next.flags |= ZU_WORLD3D_SECTORVISITED;
            continue;
        }
        if (o->flags & ZU_OBJ3D_HIDE) {
            // Crossed blind: no screen test, and the walk stops behind it.
            if (!(p.flags & (ZU_WORLD3D_PORTALLOCKED | ZU_WORLD3D_PORTALCROSSED))) {
                p.flags |= ZU_WORLD3D_PORTALCROSSED;
                if (t != from) zu_world3d_displayportal(t, sector, o);
            }
            continue;
        }
        const bool seen =
            (o->flags & ZU_OBJ3D_DISPLAY) || ((o->flags & ZU_OBJ3D_INVIEW) && !(cameradist2(w, o) < o->sphere));
        if (!seen) {
            next.flags |= ZU_WORLD3D_SECTORVISITED;
            continue;
        }
        // From the camera's sector there is no earlier portal to look through, so the circle tests
        // are left out and this portal becomes the main one for the branch.
        if (from == -1) {
            zu_world3d_portalmaintobj3d = o;
            cross(w, p, t, sector, from, o);
            continue;
        }
        // Deeper in, a portal must overlap on screen with the portal this sector was entered by,
        // and then with the main one. For sectors A, B, C, D in a row, the portal from C to D is
        // tested against the one from B to C and the one from A to B. Portals between those two
        // are not tested again.
        screencircle(o, zu_world3d_portalx, zu_world3d_portaly, zu_world3d_portalsw);
        screencircle(portal, zu_world3d_portalx2, zu_world3d_portaly2, zu_world3d_portalsw2);
        if (!touch(zu_world3d_portalx, zu_world3d_portaly, zu_world3d_portalsw, zu_world3d_portalx2,
                   zu_world3d_portaly2, zu_world3d_portalsw2)) {
            next.flags |= ZU_WORLD3D_SECTORVISITED;
            continue;
        }
        zu_tobj3d *main = zu_world3d_portalmaintobj3d;
        if (o == main || main == nullptr) {
            cross(w, p, t, sector, from, o);
            continue;
        }
        screencircle(main, zu_world3d_portalsx, zu_world3d_portalsy, zu_world3d_portalsz);
        if (!touch(zu_world3d_portalsx, zu_world3d_portalsy, zu_world3d_portalsz, zu_world3d_portalx,
                   zu_world3d_portaly, zu_world3d_portalsw))
            continue;
        cross(w, p, t, sector, from, o);
    }
    return 0;
}

int zu_world3d_updateoccluder(zu_tworld3d *world, int sector)
{
    if (world == nullptr || !validsector(world, sector)) return 0;
    zu_txarray *list = world->sector[sector].occluder.get();
    if (list == nullptr) return 0;
    // The third row of the camera matrix is the viewing direction; the depth below is measured
    // along it.
    const float *c = world->camera, *row = &world->cameramatrix.cell[6];
    for (int i = 0; i < zu_xarray_getnbcell(list); i++) {
        auto *o = static_cast<tworld3doccluder *>(zu_xarray_getcell(list, i, 0));
        // Only the lowest bit is cleared, and it comes back on once the tests are passed. Each
        // early continue thus leaves the occluder off for this frame.
        o->visible &= ~1;
        float hx, hy, hz;
        // A sphere uses its radius as half size on all three axes, a box its own sizes. Other
        // types stay switched off.
        if (o->type == 0)
            hx = hy = hz = o->radius;
        else if (o->type == 1)
            hx = o->size[0], hy = o->size[1], hz = o->size[2];
        else
            continue;
        if (zu_world3d_issphereboxsectorvisible(world, sector, o->pos[0], o->pos[1], o->pos[2], o->radius, hx, hy,
                                                hz) == 0)
            continue;
        const float depth = row[0] * (o->pos[0] - c[0]) + row[1] * (o->pos[1] - c[1]) + row[2] * (o->pos[2] - c[2]);
        // The occluder's centre must lie more than 1 in front of the camera and nearer than the
        // far limit. With the camera at the origin looking along z, a centre at (5,0,40) has depth
        // 40. The negated comparisons also reject a NaN.
        if (!(depth > 1.0f) || !(depth < ptr_teng3d.fzfar)) continue;
        o->visible |= 1;
        float *s = o->sphere;
        // The call gets pointers to this working copy, so pos and radius stay as they were built
        // and every frame starts from them again.
        s[0] = o->pos[0], s[1] = o->pos[1], s[2] = o->pos[2], s[3] = o->radius;
        zu_eng3d_getspherevisibilitymin(c[0], c[1], c[2], &world->cameramatrix, &s[0], &s[1], &s[2], &s[3]);
        if (o->type == 1) {
            float *b = o->box;
            zu_eng3d_getboxvisibilitymin(c[0], c[1], c[2], &world->cameramatrix, o->pos[0], o->pos[1], o->pos[2], hx,
                                         hy, hz, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
        }
    }
    return 0;
}

namespace {

using tstaticlight = int (*)(zu_tscn3d *, zu_toctree *, float, float, float, zu_teng3dmatrix *, int, int, int, float,
                             float, float, float);

// A light for every sector the last display rendered, from the last.
void lightsectors(zu_tworld3d *world, tstaticlight light, int red, int green, int blue, float x, float y, float z,
                  float radius)
{
    // Relies on the marks left by the last drawn frame, so lights belong after
    // zu_world3d_enddisplay. The camera is read at the time of the call; moving it in between
    // would light the sectors of one view from the position of another.
    for (int i = world->nbsector - 1; i >= 0; i--) {
        zu_tworld3dsector &s = world->sector[i];
        if (!(s.flags & ZU_WORLD3D_SECTORRENDERED)) continue;
        light(s.scene.get(), &s.octree, world->camera[0], world->camera[1], world->camera[2], &world->cameramatrix, red,
              green, blue, x, y, z, radius);
    }
}

} // namespace

// A null world is ignored. The choice of sectors is shared with zu_world3d_addomni; just the scene
// function passed along differs.
int zu_world3d_addambient(zu_tworld3d *world, int red, int green, int blue, float x, float y, float z, float radius)
{
    if (world != nullptr) lightsectors(world, zu_scn3d_addambientstatic, red, green, blue, x, y, z, radius);
    return 0;
}

int zu_world3d_addomni(zu_tworld3d *world, int red, int green, int blue, float x, float y, float z, float radius)
{
    if (world != nullptr) lightsectors(world, zu_scn3d_addomnistatic, red, green, blue, x, y, z, radius);
    return 0;
}
