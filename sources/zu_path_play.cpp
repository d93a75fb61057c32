// Velkoran Zu paths: playback at the counter, and the editing tools
// (subdivision, dropping onto the floor, the nearest point).
#include "zu_path.h"

#include "zu_array.h"
#include "zu_eng3d.h"
#include "zu_world3d.h"

#include <cmath>
#include <cstring>

// Playback ------------------------------------------------------------------------------------

int zu_path_getmaxcount(zu_tpath *path, int loop)
{
    // Speed is the divisor below, so 0 has to be caught here.
    if (path == nullptr || path->speed == 0) return 0;
    // Unsigned 32-bit throughout, as the counter wraps.
    uint32_t n = (uint32_t)path->nbkey, speed = (uint32_t)path->speed;
    // A looping path has one more gap, from the last key back to key 0. With 5 keys and speed
    // 16384, a quarter key per count, the result is 20 when looping and 16 when not.
    uint32_t keys = loop != 0 ? n : n - 1;
    return (int)((keys * 65536u) / speed);
}

void zu_path_getcurrentkey(zu_tpath *path, float *x, float *y, float *z, int *ax, int *ay, int *az)
{
    if (path == nullptr) return;
    float pos[3] = {0, 0, 0};
    int ang[3] = {0, 0, 0};
    // Without keys there is nothing to blend: zeros.
    if (path->nbkey > 0 && path->key) {
        uint32_t n = (uint32_t)path->nbkey;
        // The upper 16 bits count whole keys and the lower 16 the fraction. Speed 16384 at counter
        // 6 gives 98304, which is key 1 and a fraction of 0.5.
        uint32_t d = (uint32_t)path->speed * (uint32_t)path->counter;
        // With a single key, next is that same key, so it blends with itself.
        uint32_t k = (d >> 16) % n, next = k + 1 == n ? 0 : k + 1;
        // Only the top 8 bits of the fraction are used, giving 256 steps per gap. The factor stops
        // at 255/256 and never reaches 1.
        float f = (float)((d >> 8) & 255) / 256.0f;
        zu_teng3dquatern a, b, out;
        memcpy(a.cell, &path->key[k], sizeof a.cell);
        memcpy(b.cell, &path->key[next], sizeof b.cell);
        zu_eng3d_interpolquaternposang(&a, &b, &out, f);
        // The shorter-arc angles stay in the keys.
        memcpy(path->key[k].angle, &a.cell[3], sizeof(float) * 3);
        memcpy(path->key[next].angle, &b.cell[3], sizeof(float) * 3);
        for (int i = 0; i < 3; i++) {
            pos[i] = out.cell[i];
            ang[i] = zu_ftoi(out.cell[3 + i]);
        }
    }
    if (x != nullptr) *x = pos[0];
    if (y != nullptr) *y = pos[1];
    if (z != nullptr) *z = pos[2];
    if (ax != nullptr) *ax = ang[0];
    if (ay != nullptr) *ay = ang[1];
    if (az != nullptr) *az = ang[2];
}

// Editing tools -------------------------------------------------------------------------------

namespace {

float gap(const float *a, const float *b)
{
    float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

} // namespace

void zu_path_tessellate(zu_tpath *path, float distance)
{
    if (path == nullptr) return;
    int i = 0;
    while (i < path->nbkey - 1) {
        // Copied by value, because the insert below shifts the keys and may move the array.
        const tpathkey a = path->key[i], b = path->key[i + 1];
        // With distance 10, a gap of 20 is split and one of 19 is not.
        if (gap(a.pos, b.pos) * 0.5f < distance) {
            i++;
            continue;
        }
        zu_path_insertkey(path, i + 1);
        int ang[3];
        for (int j = 0; j < 3; j++)
            ang[j] = zu_ftoi((a.angle[j] + b.angle[j]) * 0.5f);
        zu_path_setkey(path, i + 1, (a.pos[0] + b.pos[0]) * 0.5f, (a.pos[1] + b.pos[1]) * 0.5f,
                       (a.pos[2] + b.pos[2]) * 0.5f, ang[0], ang[1], ang[2]);
        // The new key and the one after it wait for the next call.
        i += 2;
    }
}

void zu_path_recaletofloor(zu_tpath *path, zu_tworld3d *world, float radius, int mask)
{
    (void)radius;
    if (path == nullptr || world == nullptr) return;
    for (int i = 0; i < path->nbkey; i++) {
        tpathkey &k = path->key[i];
        // y points down: from 50 above the key straight down.
        float x = k.pos[0], y = k.pos[1] + 32768.0f, z = k.pos[2], nx, ny, nz;
        // The end point goes in through x, y and z, and the hit comes back in them. Only the
        // height is taken over, so a key never shifts sideways, and a key without a hit stays
        // where it was.
        if (zu_world3d_testcol3dcylinder(world, mask, k.pos[0], k.pos[1] - 50.0f, k.pos[2], 1.0f, &x, &y, &z, &nx, &ny,
                                         &nz) != 0)
            k.pos[1] = y;
    }
}

float zu_path_getdistancefrompoint(zu_tpath *path, float *x, float *y, float *z, int *segment)
{
    if (path == nullptr || x == nullptr || y == nullptr || z == nullptr) {
        if (path == nullptr && segment != nullptr) *segment = 0;
        return 0.0f;
    }
    float best = 0.0f, at[3] = {*x, *y, *z};
    int found = -1;
    for (int i = 0; i + 1 < path->nbkey; i++) {
        const tpathkey &a = path->key[i], &b = path->key[i + 1];
        float p[3] = {*x, *y, *z};
        zu_eng3d_projectpointtosegment(&p[0], &p[1], &p[2], a.pos[0], a.pos[1], a.pos[2], b.pos[0], b.pos[1], b.pos[2]);
        // The caller's point is not changed until the loop is over, so each segment is measured
        // from the same place.
        float point[3] = {*x, *y, *z};
        float d = gap(point, p);
        // The strict comparison keeps the earlier of two equally near segments.
        if (found < 0 || d < best) {
            best = d, found = i;
            memcpy(at, p, sizeof at);
        }
    }
    // Reached with fewer than two keys. A result of 0 can therefore also mean no segment, not just
    // a point lying on the path.
    if (found < 0) return 0.0f;
    *x = at[0], *y = at[1], *z = at[2];
    if (segment != nullptr) *segment = found;
    return best;
}
