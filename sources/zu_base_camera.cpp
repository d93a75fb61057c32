// Velkoran Zu levels: the camera, placed directly, moved in its own frame,
// aimed at a target or hung behind a followed point.
#include "zu_base.h"

#include "zu_eng3d.h"

// Holds the level's camera as a position and three angles, and offers several ways to set them.
// The plain setters store what they are given, while moving, targeting and following compute the
// position or the angles from sines, cosines or a target point. Each of these overwrites the
// stored values at once, so the last call wins. None of them touches the camera's sector, which is
// only read here.
void zu_base_getcamerapos(zu_tbase *base, float *x, float *y, float *z)
{
    if (x != nullptr) *x = base == nullptr ? 0.0f : base->camerapos[0];
    if (y != nullptr) *y = base == nullptr ? 0.0f : base->camerapos[1];
    if (z != nullptr) *z = base == nullptr ? 0.0f : base->camerapos[2];
}

void zu_base_setcamerapos(zu_tbase *base, float x, float y, float z)
{
    if (base == nullptr) return;
    base->camerapos[0] = x;
    base->camerapos[1] = y;
    base->camerapos[2] = z;
}

void zu_base_getcameraang(zu_tbase *base, int *ax, int *ay, int *az)
{
    if (ax != nullptr) *ax = base == nullptr ? 0 : base->cameraang[0];
    if (ay != nullptr) *ay = base == nullptr ? 0 : base->cameraang[1];
    if (az != nullptr) *az = base == nullptr ? 0 : base->cameraang[2];
}

void zu_base_setcameraang(zu_tbase *base, int ax, int ay, int az)
{
    if (base == nullptr) return;
    base->cameraang[0] = ax;
    base->cameraang[1] = ay;
    base->cameraang[2] = az;
}

int zu_base_getcamerasector(zu_tbase *base) { return base == nullptr ? 0 : base->camerasector; }

// The step is turned by the camera's angles and then subtracted. With all angles zero, a step of
// (0, 0, 10) lowers z by 10.
void zu_base_movecamera(zu_tbase *base, float u, float v, float w)
{
    if (base == nullptr) return;
    const int32_t *a = base->cameraang;
    float sx = zu_eng3d_getfsin(a[0]), cx = zu_eng3d_getfcos(a[0]);
    float sy = zu_eng3d_getfsin(a[1]), cy = zu_eng3d_getfcos(a[1]);
    float sz = zu_eng3d_getfsin(a[2]), cz = zu_eng3d_getfcos(a[2]);
    float *p = base->camerapos;
    // Each line reads only its own old coordinate, so updating in place does not disturb the next
    // one.
    p[0] = p[0] - (u * cy * cz + v * (cx * sz + sx * sy * cz) + w * (sx * sz - cx * sy * cz));
    p[1] = p[1] - (u * (-(cy * sz)) + v * (cx * cz - sx * sy * sz) + w * (cx * sy * sz + sx * cz));
    p[2] = p[2] - (u * sy - v * sx * cy + w * cx * cy);
}

void zu_base_setcameratarget(zu_tbase *base, float x, float y, float z, float tx, float ty, float tz, int *ax, int *ay,
                             int az)
{
    if (base == nullptr) return;
    base->camerapos[0] = x;
    base->camerapos[1] = y;
    base->camerapos[2] = z;
    int32_t anglex = 0, angley = 0;
    // Only two angles follow from the direction; the third, az, is the caller's and is stored as
    // given.
    zu_eng3d_vectortoangle(x, y, z, tx, ty, tz, &anglex, &angley);
    base->cameraang[0] = anglex;
    base->cameraang[1] = angley;
    base->cameraang[2] = az;
    if (ax != nullptr) *ax = anglex;
    if (ay != nullptr) *ay = angley;
}

// x, y and z carry the followed point in and the camera position out, so a caller must load the
// point again before the next call. With ax and ay zero, height 5 and distance 20, a point at the
// origin puts the camera at (0, 5, 20).
void zu_base_setcamerafollow(zu_tbase *base, float *x, float *y, float *z, int ax, int ay, int az, float height,
                             float distance)
{
    if (base == nullptr || x == nullptr || y == nullptr || z == nullptr) return;
    base->cameraang[0] = ax;
    base->cameraang[1] = ay;
    base->cameraang[2] = az;
    // Scaling the horizontal part by this cosine while the sine lifts y keeps the camera at the
    // given distance from the point raised by height.
    float cx = zu_eng3d_getfcos(ax);
    float px = *x - zu_eng3d_getfsin(ay) * distance * cx;
    float py = height + *y + distance * zu_eng3d_getfsin(ax);
    float pz = *z + distance * zu_eng3d_getfcos(ay) * cx;
    base->camerapos[0] = *x = px;
    base->camerapos[1] = *y = py;
    base->camerapos[2] = *z = pz;
}
