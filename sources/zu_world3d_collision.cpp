// Velkoran Zu worlds: a moving cylinder and a sphere against the sectors a
// movement can touch, through each sector's object index.
#include "zu_world3d.h"

#include "zu_eng3d.h"
#include "zu_scn3d.h"

namespace {

// Sector i takes part when one of the sectors found at the start links to
// it (itself and sector -1 included).
bool tested(zu_tworld3d *w, int i, int a, int b)
{
    return zu_world3d_issectorlinked(w, a, i) != 0 || zu_world3d_issectorlinked(w, b, i) != 0;
}

// Runs once per sector hit, so after several hits the collision info and the normal both describe
// the last one, the sector with the highest index.
void hitsector(int i, float nx, float ny, float nz, float *ox, float *oy, float *oz)
{
    ptr_teng3dcol3dinfo.type = 1;
    ptr_teng3dcol3dinfo.sector = i;
    *ox = nx, *oy = ny, *oz = nz;
}

} // namespace

// The target x1, y1, z1 is both input and output. Every sector's test gets the same pointers, so
// what one test writes there is the target for the next. With a null argument it returns 0 and
// writes nothing.
int zu_world3d_testcol3dcylinder(zu_tworld3d *world, int mask, float x0, float y0, float z0, float radius, float *x1,
                                 float *y1, float *z1, float *nx, float *ny, float *nz)
{
    if (world == nullptr || x1 == nullptr || y1 == nullptr || z1 == nullptr || nx == nullptr || ny == nullptr ||
        nz == nullptr)
        return 0;
    *nx = *ny = *nz = 0;
    // Both sectors are looked up before the loop, while the target still holds the position the
    // caller asked for.
    const int start = zu_world3d_testsector(world, -1, x0, y0, z0);
    const int end = zu_world3d_testsector(world, start, *x1, *y1, *z1);
    int hit = 0;
    for (int i = 0; i < world->nbsector; i++) {
        if (!tested(world, i, start, end)) continue;
        zu_tworld3dsector &s = world->sector[i];
        if (!s.scene) continue;
        int object = -1, face = -1;
        float a = 0, b = 0, c = 0;
        if (zu_scn3d_portaltestcol3dcylindersrc(s.scene.get(), &s.octree, mask, x0, y0, z0, radius, x1, y1, z1, &object,
                                                &face, &a, &b, &c) == 0)
            continue;
        hitsector(i, a, b, c, nx, ny, nz);
        hit = 1;
    }
    return hit;
}

int zu_world3d_testcol3dsphere(zu_tworld3d *world, int mask, float x, float y, float z, float radius, float *ox,
                               float *oy, float *oz, float *nx, float *ny, float *nz)
{
    // The outputs are set before the world is checked, so a null world still returns the unchanged
    // position and a zero normal.
    if (ox == nullptr || oy == nullptr || oz == nullptr || nx == nullptr || ny == nullptr || nz == nullptr) return 0;
    *ox = x, *oy = y, *oz = z;
    *nx = *ny = *nz = 0;
    if (world == nullptr) return 0;
    const int at = zu_world3d_testsector(world, -1, x, y, z);
    int hit = 0;
    for (int i = 0; i < world->nbsector; i++) {
        if (!tested(world, i, at, at)) continue;
        zu_tworld3dsector &s = world->sector[i];
        if (!s.scene) continue;
        int object = -1, face = -1;
        float a = 0, b = 0, c = 0;
        // The position goes in by value and comes back through ox, oy, oz, so each sector
        // continues from where the previous ones left the sphere.
        if (zu_scn3d_portaltestcol3dspheresrc(s.scene.get(), &s.octree, mask, *ox, *oy, *oz, radius, ox, oy, oz,
                                              &object, &face, &a, &b, &c) == 0)
            continue;
        hitsector(i, a, b, c, nx, ny, nz);
        hit = 1;
    }
    return hit;
}
