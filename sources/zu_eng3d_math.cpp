// Velkoran Zu 3D pipeline: lookup tables, angles, 3x3 and 4x4 matrices,
// position-quaternion records, vectors, splines and motion.
#include "zu_eng3d.h"

#include "zu_driver.h"
#include "zu_mem.h"

#include <algorithm>
#include <utility>

// Does fixed-angle 3D maths with a full turn counted as 8192 units, so angles wrap by masking. A
// static object fills the sine, tangent, inverse and square-root tables once, and the angle
// routines then read them instead of calling the maths library. Elementary rotations built from
// the sine and cosine tables are multiplied into 3x3 blocks, and helpers that take a stride let
// the 3x3 and 4x4 entry points share inversion, angle read-back and quaternion code. Projection
// also depends on the field of view and clip limits in ptr_teng3d. The spline sampler first solves
// for its coefficients and then walks the frames between keys.
float zu_eng3d_fcos[8192];
float zu_eng3d_fsin[8192];
float zu_eng3d_ftan[4096];
// Arcsine and arccosine are indexed 0 to 4096 for inputs -1 to 1, so entry 2048 stands for input 0
// and one step is 1/2048.
int32_t zu_eng3d_arcsin[4097];
int32_t zu_eng3d_arccos[4097];
// The arctangent is split by size of input: 0 to 1 in steps of 1/2048, 1 to 16 in steps of 1/64,
// then 16 to 1024 in 256 steps of 3.9375. The steps widen as the curve flattens.
int32_t zu_eng3d_arctan1[2049];
int32_t zu_eng3d_arctan2[961];
int32_t zu_eng3d_arctan3[257];
// Each square-root table covers one more byte of the integer input: entry i holds the root of i, i
// * 256, i * 65536 or i * 16777216.
float zu_eng3d_sqrt0[257];
float zu_eng3d_sqrt1[257];
float zu_eng3d_sqrt2[257];
float zu_eng3d_sqrt3[257];

namespace {

// The single-precision turn the radian conversions use.
const float twopi = 6.2831855f;

// Rounding to six decimals makes values such as the cosine of a quarter turn come out as exact
// zeros instead of tiny leftovers.
float round6(double v) { return (float)(std::round(v * 1e6) / 1e6); }

// Filled before main, so every module finds them ready.
struct tablefiller {
    tablefiller()
    {
        // units converts radians to angle units: 8192 / (2 pi), so pi / 4 becomes 1024.
        const double pi = 3.14159265358979323846, units = 8192.0 / (2.0 * pi);
        for (int i = 0; i < 8192; i++) {
            zu_eng3d_fcos[i] = round6(std::cos(2.0 * pi * i / 8192.0));
            zu_eng3d_fsin[i] = round6(std::sin(2.0 * pi * i / 8192.0));
        }
        // The tangent table covers half a turn, starting at minus a quarter turn: entry i is the
        // tangent of i - 2048, so entry 3072 is the tangent of 1024, which is 1.
        for (int i = 1; i < 4096; i++)
            zu_eng3d_ftan[i] = round6(std::tan(2.0 * pi * (i - 2048) / 8192.0));
        // Entry 0 sits on the pole at a quarter turn, so it gets a fixed huge negative value
        // rather than a computed one.
        zu_eng3d_ftan[0] = -1.6331778e16f;
        for (int i = 0; i <= 4096; i++) {
            zu_eng3d_arcsin[i] = (int32_t)std::trunc(std::asin(i / 2048.0 - 1.0) * units);
            zu_eng3d_arccos[i] = (int32_t)std::trunc(std::acos(i / 2048.0 - 1.0) * units);
        }
        for (int i = 0; i <= 2048; i++)
            zu_eng3d_arctan1[i] = (int32_t)std::lround(std::atan(i / 2048.0) * units);
        for (int i = 0; i <= 960; i++)
            zu_eng3d_arctan2[i] = (int32_t)std::trunc(std::atan(1.0 + i / 64.0) * units);
        for (int i = 0; i <= 256; i++) {
            zu_eng3d_arctan3[i] = (int32_t)std::trunc(std::atan(16.0 + i * 3.9375) * units);
            zu_eng3d_sqrt0[i] = (float)std::sqrt((double)i);
            zu_eng3d_sqrt1[i] = (float)std::sqrt(i * 256.0);
            zu_eng3d_sqrt2[i] = (float)std::sqrt(i * 65536.0);
            zu_eng3d_sqrt3[i] = (float)std::sqrt(i * 16777216.0);
        }
    }
} filler;

// The mask wraps angles of either sign into the table, so -1 reads entry 8191 and 8192 reads entry
// 0. Callers need not normalise first.
inline float fc(int a) { return zu_eng3d_fcos[a & 8191]; }
inline float fs(int a) { return zu_eng3d_fsin[a & 8191]; }

// Table arcsine and arccosine: interpolated only on the steep ends.
int arclookup(const int32_t *table, float x)
{
    // Clamping before scaling keeps inputs slightly outside -1 to 1, as rounding in a matrix can
    // produce, on the end entries.
    float s = x < -1.0f ? -2048.0f : x > 1.0f ? 2048.0f : x * 2048.0f;
    s += 2048.0f;
    int i = zu_ftoi(s);
    if (i < 0) i = 0; // NaN lands on the first entry
    if (i >= 4096) return table[4096];
    // Entries 464 to 3632 cover inputs of about -0.773 to 0.773, where neighbouring entries differ
    // little, so the nearest lower entry is good enough there.
    if (i >= 464 && i <= 3632) return table[i];
    // f is the part of s after the whole index, in 1/65536 steps. At x = -0.9, s is 204.8, so i is
    // 204 and f is about 52428, and the result lies about 0.8 of the way from entry 204 to entry
    // 205.
    int f = zu_ftoi(s * 65536.0f) - i * 65536;
    if (f == 0) return table[i];
    return table[i] + (int)(((int64_t)(table[i + 1] - table[i]) * f) >> 16);
}

// The elementary rotations of the module, row-major.
void rotx(float *r, int a)
{
    // With the row-times-column product in mulpoint, a quarter turn (2048) takes the point (0, 1,
    // 0) to (0, 0, -1). The read-backs and quaternion formulas rely on these signs.
    float c = fc(a), s = fs(a);
    const float m[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    for (int i = 0; i < 9; i++)
        r[i] = m[i];
}

void roty(float *r, int a)
{
    // A quarter turn takes (1, 0, 0) to (0, 0, 1).
    float c = fc(a), s = fs(a);
    const float m[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    for (int i = 0; i < 9; i++)
        r[i] = m[i];
}

void rotz(float *r, int a)
{
    // A quarter turn takes (1, 0, 0) to (0, -1, 0).
    float c = fc(a), s = fs(a);
    const float m[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    for (int i = 0; i < 9; i++)
        r[i] = m[i];
}

// out = p x q (row by column); out may not alias p or q.
void product(const float *p, const float *q, float *out)
{
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 3; k++)
            out[3 * r + k] = p[3 * r] * q[k] + p[3 * r + 1] * q[3 + k] + p[3 * r + 2] * q[6 + k];
}

// p x q x s into out.
void product3(const float *p, const float *q, const float *s, float *out)
{
    // The inner product goes to a temporary, so out may be q or s, but it must not be p, which is
    // still read while out is written.
    float t[9];
    product(q, s, t);
    product(p, t, out);
}

// The module's point product: y term first.
inline void mulpoint(const float *m, float x, float y, float z, float *o)
{
    // Floating-point sums depend on their order, so swapping the terms can change the last bits of
    // the result.
    o[0] = m[1] * y + m[0] * x + m[2] * z;
    o[1] = m[4] * y + m[3] * x + m[5] * z;
    o[2] = m[7] * y + m[6] * x + m[8] * z;
}

// Lets callers pass null for results they do not want; the getters and transforms send their
// outputs through these two helpers.
void setout(int32_t *p, int v)
{
    if (p != nullptr) *p = v;
}

void setout(float *p, float v)
{
    if (p != nullptr) *p = v;
}

// The three angle read-backs. c is the 3x3 block read through a stride.
struct cells {
    const float *m;
    int stride;
    // Maps a 3x3 index to the real cell. With stride 4, index 5 is row 1, column 2, so it reads
    // cell 6; with stride 3 it reads cell 5.
    float operator[](int i) const { return m[(i / 3) * stride + i % 3]; }
};

// Undoes the x, z, y product of zu_eng3d_angletomatrixxzy: there cell 1 is sin z, cell 7 over cell
// 4 is -tan x, and cell 2 over cell 0 is tan y. The arctangent keeps x and y within a quarter turn
// of zero, so an ax of 3000 reads back as about -1096.
void toanglexzy(cells m, int32_t *ax, int32_t *ay, int32_t *az)
{
    // With z at a quarter turn, the x and y rotations share an axis and only their difference (or
    // their sum, at minus a quarter turn) can be read. y is then fixed at 0 and x takes the whole
    // combined angle.
    int z = zu_eng3d_getarcsin(m[1]), x, y = 0;
    if (z >= 2048)
        x = -zu_eng3d_getarctan(-m[6] / m[8]);
    else if (z <= -2048)
        x = zu_eng3d_getarctan(-m[6] / m[8]);
    else {
        x = -zu_eng3d_getarctan(m[7] / m[4]);
        y = zu_eng3d_getarctan(m[2] / m[0]);
    }
    setout(ax, x), setout(ay, y), setout(az, z);
}

// Undoes the y, z, x product of zu_eng3d_angletomatrixyzx, where cell 3 is -sin z, cell 6 over
// cell 0 is tan y and cell 5 over cell 4 is tan x.
void toangleyzx(cells m, int32_t *ax, int32_t *ay, int32_t *az)
{
    int z = -zu_eng3d_getarcsin(m[3]), x, y = 0;
    // One formula serves both poles here, because cell 7 over cell 8 gives -tan of x - y at the
    // upper pole and of x + y at the lower one. y stays 0.
    if (z >= 2048 || z <= -2048)
        x = -zu_eng3d_getarctan(m[7] / m[8]);
    else {
        y = -zu_eng3d_getarctan(-m[6] / m[0]);
        x = -zu_eng3d_getarctan(-m[5] / m[4]);
    }
    setout(ax, x), setout(ay, y), setout(az, z);
}

// Undoes the y, x, z product of zu_eng3d_angletomatrixzxy, where cell 5 is sin x, cell 2 over cell
// 8 is -tan y and cell 3 over cell 4 is -tan z.
void toanglezxy(cells m, int32_t *ax, int32_t *ay, int32_t *az)
{
    // x is the middle rotation, so at its poles z is set to 0 and y carries y + z (upper pole) or
    // y - z (lower pole).
    int x = zu_eng3d_getarcsin(m[5]), y, z = 0;
    if (x >= 2048)
        y = -zu_eng3d_getarctan(-m[1] / m[0]);
    else if (x <= -2048)
        y = zu_eng3d_getarctan(-m[1] / m[0]);
    else {
        y = -zu_eng3d_getarctan(m[2] / m[8]);
        z = -zu_eng3d_getarctan(m[3] / m[4]);
    }
    setout(ax, x), setout(ay, y), setout(az, z);
}

// Inverts the 3x3 block read and written through a stride; 0 when it was
// singular (the block is then the identity).
int invert3(float *m, int stride)
{
    // The block is copied out first because the result is written back over the same cells.
    float a[9];
    for (int i = 0; i < 9; i++)
        a[i] = m[(i / 3) * stride + i % 3];
    // These are the six products of the determinant. Positive and negative ones are summed apart
    // so that pos - neg, the sum of their magnitudes, is available as a scale for the test below.
    const float term[6] = {a[0] * a[4] * a[8],    a[1] * a[5] * a[6],    a[2] * a[3] * a[7],
                           -(a[2] * a[4]) * a[6], -(a[1] * a[3]) * a[8], -(a[0] * a[5]) * a[7]};
    float pos = 0.0f, neg = 0.0f;
    for (float t : term) {
        if (t >= 0.0f)
            pos += t;
        else
            neg += t;
    }
    float det = pos + neg;
    float r[9];
    // The test for a zero determinant comes first, so an all-zero block never reaches the division
    // 0 / 0.
    int ok = !(det == 0.0f || det / (pos - neg) == 0.0f);
    if (!ok) {
        const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int i = 0; i < 9; i++)
            r[i] = id[i];
    } else {
        float k = 1.0f / det;
        // The inverse is the transposed matrix of cofactors over the determinant. For the diagonal
        // 2, 4, 5 the determinant is 40 and cell 0 becomes 20 / 40 = 0.5.
        r[0] = (a[4] * a[8] - a[5] * a[7]) * k;
        r[1] = -(a[1] * a[8] - a[2] * a[7]) * k;
        r[2] = (a[1] * a[5] - a[2] * a[4]) * k;
        r[3] = -(a[3] * a[8] - a[5] * a[6]) * k;
        r[4] = (a[0] * a[8] - a[2] * a[6]) * k;
        r[5] = -(a[0] * a[5] - a[2] * a[3]) * k;
        r[6] = (a[3] * a[7] - a[4] * a[6]) * k;
        r[7] = -(a[0] * a[7] - a[1] * a[6]) * k;
        r[8] = (a[0] * a[4] - a[1] * a[3]) * k;
    }
    // With stride 4 only the upper left 3x3 is rewritten; the fourth column and the bottom row are
    // left to the caller.
    for (int i = 0; i < 9; i++)
        m[(i / 3) * stride + i % 3] = r[i];
    return ok;
}

// Quaternion of a rotation block read through a stride. A block that is
// no rotation may give a zero root; its reciprocal is then taken as 0.
void blocktoquatern(cells m, float *q)
{
    float x, y, z, w, s, k;
    auto recip = [](float s) { return s > 0.0f ? 0.5f / s : 0.0f; };
    // A positive trace means w is large enough to divide by. For the identity the trace is 3, s is
    // 2, w is 1 and k is 0.25.
    float tr = (m[0] + m[4]) + m[8];
    if (tr > 0.0f) {
        s = zu_driver_sqrt(tr + 1.0f);
        w = 0.5f * s;
        k = recip(s);
        x = k * (m[7] - m[5]);
        y = k * (m[2] - m[6]);
        z = k * (m[3] - m[1]);
    } else {
        // Otherwise the largest diagonal cell picks the component to take from the root, which
        // keeps the divisor well away from zero for a rotation. A half turn about x has the
        // diagonal 1, -1, -1: which is 0, s is 2 and x is 1.
        int which; // 0 x, 1 y, 2 z
        if (m[0] < m[4])
            which = !(m[4] < m[8]) ? 1 : 2;
        else
            which = m[0] < m[8] ? 2 : 0;
        if (which == 0) {
            s = zu_driver_sqrt(m[0] - (m[4] + m[8]) + 1.0f);
            x = 0.5f * s;
            k = recip(s);
            w = k * (m[7] - m[5]);
            y = k * (m[3] + m[1]);
            z = k * (m[6] + m[2]);
        } else if (which == 1) {
            s = zu_driver_sqrt(m[4] - (m[0] + m[8]) + 1.0f);
            y = 0.5f * s;
            k = recip(s);
            w = k * (m[2] - m[6]);
            z = k * (m[7] + m[5]);
            x = k * (m[1] + m[3]);
        } else {
            s = zu_driver_sqrt(m[8] - (m[0] + m[4]) + 1.0f);
            z = 0.5f * s;
            k = recip(s);
            w = k * (m[3] - m[1]);
            x = k * (m[2] + m[6]);
            y = k * (m[5] + m[7]);
        }
    }
    // Only cells 3 to 6 are written, as x, y, z, w. The position in cells 0 to 2 is left alone.
    q[3] = x, q[4] = y, q[5] = z, q[6] = w;
}

void quaterntoblock(const float *q, float *m, int stride)
{
    // The formula assumes a unit quaternion. Nothing is normalised here, so any other length gives
    // a block that is no pure rotation.
    float x = q[3], y = q[4], z = q[5], w = q[6];
    const float r[9] = {1.0f - (2 * y * y + 2 * z * z), 2 * z * w + 2 * x * y,          2 * x * z - 2 * y * w,
                        2 * x * y - 2 * z * w,          1.0f - (2 * x * x + 2 * z * z), 2 * x * w + 2 * y * z,
                        2 * y * w + 2 * x * z,          2 * y * z - 2 * x * w,          1.0f - (2 * x * x + 2 * y * y)};
    for (int i = 0; i < 9; i++)
        m[(i / 3) * stride + i % 3] = r[i];
}

// Places a 3x3 block in a 4x4 matrix with no translation and cell 15 = 1.
void blockto4(const float *b, float *m)
{
    // Every cell is cleared before the block is copied, so b must not lie inside m.
    for (int i = 0; i < 16; i++)
        m[i] = 0.0f;
    for (int i = 0; i < 9; i++)
        m[(i / 3) * 4 + i % 3] = b[i];
    m[15] = 1.0f;
}

// The product of two 4x4 matrices: out = b x a.
void product4(const float *a, const float *b, float *out)
{
    for (int r = 0; r < 4; r++)
        for (int k = 0; k < 4; k++)
            out[4 * r + k] =
                b[4 * r] * a[k] + b[4 * r + 1] * a[4 + k] + b[4 * r + 2] * a[8 + k] + b[4 * r + 3] * a[12 + k];
}

int rotate4(zu_teng3dmatrix4 *m, zu_teng3dmatrix4 *out, void (*rot)(float *, int), int angle)
{
    // The rotation is passed as the first factor, and zu_eng3d_mulmatrix4 puts its second factor
    // on the left, so the result is m x rotation. Cells 12 to 14 of m are multiplied by the
    // rotation as well.
    if (m == nullptr || out == nullptr) return 0;
    float r[9];
    zu_teng3dmatrix4 e;
    rot(r, angle);
    blockto4(r, e.cell);
    return zu_eng3d_mulmatrix4(&e, m, out);
}

int rotate3(zu_teng3dmatrix *m, zu_teng3dmatrix *out, void (*rot)(float *, int), int angle)
{
    // Gives m x rotation, so a point sent through the result is rotated first and then goes
    // through m. A null out is caught in zu_eng3d_mulmatrix.
    if (m == nullptr) return 0;
    zu_teng3dmatrix r;
    rot(r.cell, angle);
    return zu_eng3d_mulmatrix(&r, m, out);
}

// Two angles prepared for the short way.
void prepshort(int &a, int &b)
{
    // After masking, the smaller angle is raised by a turn when the gap exceeds half a turn. 8000
    // and 100 become 8000 and 8292, a gap of 292 instead of -7900. Results can therefore exceed
    // 8191, and a gap of exactly 4096 is left as it is.
    a &= 8191, b &= 8191;
    if (a - b > 4096)
        b += 8192;
    else if (b - a > 4096)
        a += 8192;
}

} // namespace

// --- Angles and lookup tables ----------------------------------------------------

float zu_eng3d_getfcos(int angle) { return fc(angle); }
float zu_eng3d_getfsin(int angle) { return fs(angle); }
// Adding 2048 moves the angle to the table's start at minus a quarter turn, and the mask gives the
// tangent its half-turn period. The unsigned sum avoids signed overflow near the largest int.
float zu_eng3d_getftan(int angle) { return zu_eng3d_ftan[(int)((uint32_t)angle + 2048u) & 4095]; }
int zu_eng3d_getarcsin(float x) { return arclookup(zu_eng3d_arcsin, x); }
int zu_eng3d_getarccos(float x) { return arclookup(zu_eng3d_arccos, x); }

// Looks up the magnitude and puts the sign back at the end, since arctangent is odd. Results stay
// between -2047 and 2047, so a full quarter turn is never returned; an input of 1 gives 1024.
int zu_eng3d_getarctan(float x)
{
    float a = x < 0.0f ? -x : x;
    int r;
    if (a <= 1.0f)
        r = zu_eng3d_arctan1[zu_ftoi(a * 2048.0f)];
    else if (a <= 16.0f)
        r = zu_eng3d_arctan2[zu_ftoi((a - 1.0f) * 64.0f)];
    else if (a <= 1024.0f)
        r = zu_eng3d_arctan3[zu_ftoi((a - 16.0f) * 256.0f / 1008.0f)];
    else
        r = 2047; // also NaN
    return x < 0.0f ? -r : r;
}

// A coarse root that keeps only the highest non-zero byte of the integer part. For 1000 it reads
// entry 1000 >> 8 = 3 of the second table, the root of 768, about 27.7, where the exact root is
// about 31.6.
float zu_eng3d_fastsqrt(float x)
{
    // The negated comparison also catches NaN. Inputs from 0 to 1 come back unchanged; negative
    // values and NaN give 0.
    if (!(x > 1.0f)) return x < 0.0f ? 0.0f : x == x ? x : 0.0f;
    // From 2 to the power 32 on, the value no longer fits the unsigned integer used below.
    if (x >= 4294967296.0f) return zu_driver_sqrt(x);
    uint32_t u = zu_ftou(x);
    if (u <= 255) return zu_eng3d_sqrt0[u];
    if (u <= 65535) return zu_eng3d_sqrt1[u >> 8];
    if (u <= 16777215) return zu_eng3d_sqrt2[u >> 16];
    return zu_eng3d_sqrt3[u >> 24];
}

float zu_eng3d_fastmodulo(float a, float b)
{
    // Expresses a / b in 1/65536 steps and keeps only the fraction bits. For a = 7.5 and b = 2
    // this is 245760, whose low 16 bits are 49152, giving 1.5. With a positive b a negative a
    // wraps upwards, so -0.5 also gives 1.5. The quotient a / b must stay below 32768 in size to
    // fit the integer.
    uint32_t f = (uint32_t)zu_ftoi(a * (65536.0f / b)) & 0xFFFFu;
    return (b / 65536.0f) * (float)f;
}

float zu_eng3d_fabsolute(float x) { return x >= 0.0f ? x : 0.0f - x; }
// Negating as unsigned avoids signed overflow; the most negative int comes back unchanged.
int zu_eng3d_iabsolute(int x) { return x >= 0 ? x : (int)(0u - (uint32_t)x); }
// The mask keeps the result from 0 up to but not including 360, unlike zu_eng3d_degtoang, which
// does not wrap: 720 degrees gives 16384.
float zu_eng3d_angtodeg(int angle) { return (float)(angle & 8191) * 360.0f / 8192.0f; }
int zu_eng3d_degtoang(float degrees) { return zu_ftoi(degrees * 8192.0f / 360.0f); }
float zu_eng3d_angtorad(int angle) { return (float)(angle & 8191) * twopi / 8192.0f; }
int zu_eng3d_radtoang(float radians) { return zu_ftoi(radians * 8192.0f / twopi); }
float zu_eng3d_degtorad(float degrees) { return degrees * twopi / 360.0f; }
float zu_eng3d_radtodeg(float radians) { return radians * 360.0f / twopi; }
// The animation speed is frames per millisecond with 16 fraction bits. The shift drops the
// fraction, so 30 frames per second, stored as 1966, reads back as 29.
int zu_eng3d_convertanimationtofps(int speed) { return (int32_t)((uint32_t)speed * 1000u) >> 16; }
// 30 becomes 1966080 / 1000 = 1966. From 32768 on, the shift runs into the sign bit.
int zu_eng3d_convertfpstoanimation(int fps) { return (int32_t)((uint32_t)fps << 16) / 1000; }

// --- 3x3 matrices and projection ---------------------------------------------------

zu_teng3dmatrix *zu_eng3d_newmatrix(void) { return (zu_teng3dmatrix *)zu_mem_clearalloc(sizeof(zu_teng3dmatrix)); }

// Matrices from zu_eng3d_newmatrix come from the module's own allocator and must be given back
// through here.
int zu_eng3d_freematrix(zu_teng3dmatrix *m)
{
    zu_mem_dealloc(m);
    return 0;
}

zu_teng3dmatrix *zu_eng3d_matrixsetidentity(zu_teng3dmatrix *m)
{
    if (m == nullptr) return nullptr;
    for (int i = 0; i < 9; i++)
        m->cell[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    return m;
}

float zu_eng3d_matrixgetcell(zu_teng3dmatrix *m, int index)
{
    // The unsigned cast turns a negative index into a huge one, so a single comparison rejects
    // both ends.
    return (m != nullptr && (uint32_t)index < 9u) ? m->cell[index] : 0.0f;
}

int zu_eng3d_matrixsetcell(zu_teng3dmatrix *m, int index, float value)
{
    if (m != nullptr && (uint32_t)index < 9u) m->cell[index] = value;
    return 0;
}

int zu_eng3d_matrixcopy(zu_teng3dmatrix *source, zu_teng3dmatrix *destination)
{
    if (source != nullptr && destination != nullptr) *destination = *source;
    return 0;
}

int zu_eng3d_mulmatrix(zu_teng3dmatrix *a, zu_teng3dmatrix *b, zu_teng3dmatrix *out)
{
    if (a == nullptr || b == nullptr || out == nullptr) return 0;
    // A product into one of its own factors would read cells already written.
    zu_teng3dmatrix r;
    // The second argument goes on the left: out = b x a. When a point is transformed by out, a
    // therefore acts first and b second.
    product(b->cell, a->cell, r.cell);
    *out = r;
    return 0;
}

int zu_eng3d_rotatexmatrix(zu_teng3dmatrix *m, zu_teng3dmatrix *out, int angle) { return rotate3(m, out, rotx, angle); }
int zu_eng3d_rotateymatrix(zu_teng3dmatrix *m, zu_teng3dmatrix *out, int angle) { return rotate3(m, out, roty, angle); }
int zu_eng3d_rotatezmatrix(zu_teng3dmatrix *m, zu_teng3dmatrix *out, int angle) { return rotate3(m, out, rotz, angle); }

zu_teng3dmatrix *zu_eng3d_angletomatrixxzy(zu_teng3dmatrix *m, int ax, int ay, int az)
{
    if (m == nullptr) return nullptr;
    float x[9], y[9], z[9];
    // The y rotation uses half a turn minus ay, which keeps the sine and negates the cosine. Three
    // zero angles thus give the diagonal -1, 1, -1 and not the identity; zu_eng3d_matrixtoanglexzy
    // expects this form.
    rotx(x, ax), roty(y, 4096 - ay), rotz(z, az);
    product3(x, z, y, m->cell);
    return m;
}

zu_teng3dmatrix *zu_eng3d_angletomatrixyzx(zu_teng3dmatrix *m, int ax, int ay, int az)
{
    if (m == nullptr) return nullptr;
    float x[9], y[9], z[9];
    rotx(x, ax), roty(y, ay), rotz(z, az);
    // The product is y x z x x, so a transformed point is turned about x first, then z, then y.
    product3(y, z, x, m->cell);
    return m;
}

zu_teng3dmatrix *zu_eng3d_angletomatrixzxy(zu_teng3dmatrix *m, int ax, int ay, int az)
{
    if (m == nullptr) return nullptr;
    float x[9], y[9], z[9];
    rotx(x, ax), roty(y, ay), rotz(z, az);
    // The product is y x x x z, so a transformed point is turned about z first, then x, then y.
    product3(y, x, z, m->cell);
    return m;
}

static const zu_teng3dmatrix zeromatrix = {};

int zu_eng3d_matrixtoanglexzy(zu_teng3dmatrix *m, int32_t *ax, int32_t *ay, int32_t *az)
{
    // A null matrix still writes zeros, so callers never read unset angles.
    if (m == nullptr) return setout(ax, 0), setout(ay, 0), setout(az, 0), 0;
    toanglexzy({m->cell, 3}, ax, ay, az);
    return 0;
}

int zu_eng3d_matrixtoangleyzx(zu_teng3dmatrix *m, int32_t *ax, int32_t *ay, int32_t *az)
{
    if (m == nullptr) return setout(ax, 0), setout(ay, 0), setout(az, 0), 0;
    toangleyzx({m->cell, 3}, ax, ay, az);
    return 0;
}

int zu_eng3d_matrixtoanglezxy(zu_teng3dmatrix *m, int32_t *ax, int32_t *ay, int32_t *az)
{
    if (m == nullptr) return setout(ax, 0), setout(ay, 0), setout(az, 0), 0;
    toanglezxy({m->cell, 3}, ax, ay, az);
    return 0;
}

int zu_eng3d_setmatrixscale(zu_teng3dmatrix *m, float sx, float sy, float sz)
{
    if (m == nullptr) return 0;
    *m = zeromatrix;
    m->cell[0] = sx, m->cell[4] = sy, m->cell[8] = sz;
    return 0;
}

int zu_eng3d_transform3d(zu_teng3dmatrix *m, float x, float y, float z, float *ox, float *oy, float *oz)
{
    if (m == nullptr) return 0;
    float o[3];
    mulpoint(m->cell, x, y, z, o);
    setout(ox, o[0]), setout(oy, o[1]), setout(oz, o[2]);
    return 0;
}

// Projection of a camera-space point without centre.
static void project(float cx, float cy, float cz, float *sx, float *sy, float *oz, float *depth)
{
    // Depths below 1, including points behind the camera, divide as if at depth 1, which avoids a
    // zero or negative depth factor. The true cz is still handed out, so callers can tell such
    // points apart. With genericfov 0.5, a point at cx 25 and cz 100 has divisor 50 and lands at
    // 0.5.
    float d = (cz >= 1.0f ? cz : 1.0f) * ptr_teng3d.genericfov;
    setout(sx, cx / d), setout(sy, cy / d), setout(oz, cz), setout(depth, d);
}

int zu_eng3d_transform2d(zu_teng3dmatrix *m, float x, float y, float z, float *sx, float *sy, float *cz, float *depth)
{
    if (m == nullptr) return 0;
    float o[3];
    mulpoint(m->cell, x, y, z, o);
    project(o[0], o[1], o[2], sx, sy, cz, depth);
    return 0;
}

int zu_eng3d_convert2d(float *x, float *y, float z)
{
    // Uses the same clamp as project, so both give the same scale for the same depth.
    float k = 1.0f / ((z >= 1.0f ? z : 1.0f) * ptr_teng3d.genericfov);
    if (x != nullptr) *x *= k;
    if (y != nullptr) *y *= k;
    return 0;
}

int zu_eng3d_invertconvert2d(float *x, float *y, float depth)
{
    // Reverses zu_eng3d_convert2d for depths of at least 1; the depth is not clamped here.
    float k = depth * ptr_teng3d.genericfov;
    if (x != nullptr) *x *= k;
    if (y != nullptr) *y *= k;
    return 0;
}

int zu_eng3d_convert3dtoscreen2d(float camx, float camy, float camz, zu_teng3dmatrix *m, float *x, float *y, float *z)
{
    if (m == nullptr || x == nullptr || y == nullptr || z == nullptr) return 0;
    float sx, sy, cz;
    // x, y and z carry the world point in and the screen point out. They are overwritten only
    // after the transform has used them.
    zu_eng3d_transform2d(m, *x - camx, *y - camy, *z - camz, &sx, &sy, &cz, nullptr);
    // The half clip size is added only to points at depth 1 or more. Nearer ones keep uncentred
    // coordinates, so callers should check z before using x and y.
    if (cz >= 1.0f) {
        sx += 0.5f * (float)(ptr_teng3d.clipxmax - ptr_teng3d.clipxmin);
        sy += 0.5f * (float)(ptr_teng3d.clipymax - ptr_teng3d.clipymin);
    }
    *x = sx, *y = sy, *z = cz;
    return 0;
}

int zu_eng3d_rotatepoint3d(float x, float y, float z, int ax, int ay, int az, float *ox, float *oy, float *oz)
{
    float rx[9], ry[9], rz[9], m[9], o[3];
    rotx(rx, ax), roty(ry, ay), rotz(rz, az);
    // The z matrix stands on the left, so the point is turned about x first, then y, then z.
    product3(rz, ry, rx, m);
    mulpoint(m, x, y, z, o);
    setout(ox, o[0]), setout(oy, o[1]), setout(oz, o[2]);
    return 0;
}

int zu_eng3d_invertcamera2d(float camx, float camy, float camz, int ax, int ay, int az, float *sx, float *sy,
                            float *depth)
{
    // The three pointers are both input and output: screen x, screen y and depth go in, world x, y
    // and z come out.
    if (sx == nullptr || sy == nullptr || depth == nullptr) return 0;
    float d = *depth, g = ptr_teng3d.genericfov;
    // First goes from the camera straight ahead by the depth, along the same direction
    // zu_eng3d_getangletovector gives; with zero angles that is towards negative z.
    float px = camx + d * (fs(ay) * fc(ax)), py = camy + d * -fs(ax), pz = camz + d * -(fc(ax) * fc(ay));
    float u = *sx - (float)(ptr_teng3d.clipxmin + ptr_teng3d.clipxmax) * 0.5f;
    float v = *sy - (float)(ptr_teng3d.clipymin + ptr_teng3d.clipymax) * 0.5f;
    float a[3], b[3];
    // Multiplying by depth and field of view undoes the projection's division. The x offset is
    // negated because the camera looks along negative z at zero angles, where the matrix of
    // zu_eng3d_angletomatrixxzy also flips x.
    zu_eng3d_rotatepoint3d(-(u * d * g), 0.0f, 0.0f, ax, ay, az, &a[0], &a[1], &a[2]);
    zu_eng3d_rotatepoint3d(0.0f, v * d * g, 0.0f, ax, ay, az, &b[0], &b[1], &b[2]);
    *sx = px + a[0] + b[0];
    *sy = py + a[1] + b[1];
    *depth = pz + a[2] + b[2];
    return 0;
}

int zu_eng3d_fitpos(float x, float y, float z, int ax, int ay, int, float distance, float *ox, float *oy, float *oz)
{
    // Steps back from the point against the viewing direction of zu_eng3d_getangletovector. With
    // zero angles and a distance of 100 the result is x, y, z + 100. The unnamed third angle has
    // no effect.
    setout(ox, x - distance * fs(ay) * fc(ax));
    setout(oy, y + distance * fs(ax));
    setout(oz, z + distance * fc(ax) * fc(ay));
    return 0;
}

int zu_eng3d_prepinterpolang(int32_t *a, int32_t *b)
{
    if (a == nullptr || b == nullptr) return 0;
    int x = *a, y = *b;
    // Both angles are replaced, so a plain linear blend between them afterwards takes the shorter
    // way round.
    prepshort(x, y);
    *a = x, *b = y;
    return 0;
}

zu_teng3dmatrix *zu_eng3d_transposmatrix(zu_teng3dmatrix *m)
{
    if (m == nullptr) return nullptr;
    // Exchanges the three pairs across the diagonal in place. For a pure rotation this is also its
    // inverse, without any division.
    std::swap(m->cell[1], m->cell[3]);
    std::swap(m->cell[2], m->cell[6]);
    std::swap(m->cell[5], m->cell[7]);
    return m;
}

zu_teng3dmatrix *zu_eng3d_invertmatrix(zu_teng3dmatrix *m)
{
    if (m == nullptr) return nullptr;
    // A singular matrix is replaced by the identity, and the return value does not tell the caller
    // so.
    invert3(m->cell, 3);
    return m;
}

// --- Position-quaternion records --------------------------------------------------

zu_teng3dquatern *zu_eng3d_quaternnew(void) { return (zu_teng3dquatern *)zu_mem_clearalloc(sizeof(zu_teng3dquatern)); }

int zu_eng3d_quaternfree(zu_teng3dquatern *q)
{
    zu_mem_dealloc(q);
    return 0;
}

int zu_eng3d_quaterngetpos(zu_teng3dquatern *q, float *x, float *y, float *z)
{
    if (q == nullptr) return 0;
    setout(x, q->cell[0]), setout(y, q->cell[1]), setout(z, q->cell[2]);
    return 0;
}

int zu_eng3d_quaternsetpos(zu_teng3dquatern *q, float x, float y, float z)
{
    if (q == nullptr) return 0;
    q->cell[0] = x, q->cell[1] = y, q->cell[2] = z;
    return 0;
}

int zu_eng3d_quaterngetang(zu_teng3dquatern *q, float *x, float *y, float *z, float *w)
{
    if (q == nullptr) return 0;
    setout(x, q->cell[3]), setout(y, q->cell[4]), setout(z, q->cell[5]), setout(w, q->cell[6]);
    return 0;
}

int zu_eng3d_quaternsetang(zu_teng3dquatern *q, float x, float y, float z, float w)
{
    if (q == nullptr) return 0;
    q->cell[3] = x, q->cell[4] = y, q->cell[5] = z, q->cell[6] = w;
    return 0;
}

int zu_eng3d_mulquatern(zu_teng3dquatern *a, zu_teng3dquatern *b, zu_teng3dquatern *out)
{
    if (a == nullptr || b == nullptr || out == nullptr) return 0;
    // All factors are read before out is written, so out may be a or b. For unit quaternions the
    // result matches zu_eng3d_mulmatrix on the matrices of a and b in the same order. The position
    // in out is not touched.
    float ax = a->cell[3], ay = a->cell[4], az = a->cell[5], aw = a->cell[6];
    float bx = b->cell[3], by = b->cell[4], bz = b->cell[5], bw = b->cell[6];
    out->cell[3] = aw * bx + ax * bw - az * by + ay * bz;
    out->cell[4] = az * bx + ay * bw + aw * by - ax * bz;
    out->cell[5] = az * bw - ay * bx + ax * by + aw * bz;
    out->cell[6] = aw * bw - ax * bx - ay * by - az * bz;
    return 0;
}

int zu_eng3d_interpolquatern(zu_teng3dquatern *a, zu_teng3dquatern *b, zu_teng3dquatern *out, float t)
{
    if (a == nullptr || b == nullptr || out == nullptr) return 0;
    // A straight blend of position and quaternion with no renormalising: halfway between (0, 0, 0,
    // 1) and (0, 0, 1, 0) the length is only about 0.707.
    for (int k = 0; k < 7; k++)
        out->cell[k] = a->cell[k] + t * (b->cell[k] - a->cell[k]);
    return 0;
}

int zu_eng3d_interpolquaternposang(zu_teng3dquatern *a, zu_teng3dquatern *b, zu_teng3dquatern *out, float t)
{
    if (a == nullptr || b == nullptr || out == nullptr) return 0;
    for (int k = 0; k < 3; k++)
        out->cell[k] = a->cell[k] + (b->cell[k] - a->cell[k]) * t;
    // Here cells 3 to 5 hold angles in 1/8192 turns, not a quaternion, and cell 6 of out is left
    // alone.
    for (int k = 3; k < 6; k++) {
        int ia = zu_ftoi(a->cell[k]), ib = zu_ftoi(b->cell[k]);
        prepshort(ia, ib);
        // The prepared angles are stored back, so both input records may change. Going from 8000
        // to 100, b then holds 8292 and t = 0.5 gives 8146.
        a->cell[k] = (float)ia, b->cell[k] = (float)ib;
        out->cell[k] = (float)ia + t * (float)(ib - ia);
    }
    return 0;
}

int zu_eng3d_quaterntomatrix(zu_teng3dquatern *q, zu_teng3dmatrix *m)
{
    if (q == nullptr || m == nullptr) return 0;
    quaterntoblock(q->cell, m->cell, 3);
    return 0;
}

int zu_eng3d_matrixtoquatern(zu_teng3dmatrix *m, zu_teng3dquatern *q)
{
    if (m == nullptr || q == nullptr) return 0;
    blocktoquatern({m->cell, 3}, q->cell);
    return 0;
}

int zu_eng3d_angletoquatern(zu_teng3dquatern *q, int ax, int ay, int az)
{
    if (q == nullptr) return 0;
    // A quaternion holds half angles, so each angle is halved before the lookup. The shift drops
    // the lowest bit, so 2048 and 2049 give the same result.
    int hx = ax >> 1, hy = ay >> 1, hz = az >> 1;
    float cx = fc(hx), sx = fs(hx), cy = fc(hy), sy = fs(hy), cz = fc(hz), sz = fs(hz);
    // Multiplies out the x, y and z quaternions in that order. zu_eng3d_quaterntomatrix turns the
    // result into the same z x y x x product that zu_eng3d_rotatepoint3d builds, apart from table
    // rounding.
    q->cell[3] = cx * sy * sz + sx * cy * cz;
    q->cell[4] = cz * cx * sy - sz * cy * sx;
    q->cell[5] = cz * sx * sy + sz * cx * cy;
    q->cell[6] = cx * cy * cz - sx * sy * sz;
    return 0;
}

// --- 4x4 matrices ---------------------------------------------------------------------

zu_teng3dmatrix4 *zu_eng3d_newmatrix4(void) { return (zu_teng3dmatrix4 *)zu_mem_clearalloc(sizeof(zu_teng3dmatrix4)); }

int zu_eng3d_freematrix4(zu_teng3dmatrix4 *m)
{
    zu_mem_dealloc(m);
    return 0;
}

int zu_eng3d_matrix4setidentity(zu_teng3dmatrix4 *m)
{
    if (m != nullptr)
        for (int i = 0; i < 16; i++)
            m->cell[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return 0;
}

float zu_eng3d_matrix4getcell(zu_teng3dmatrix4 *m, int index)
{
    return (m != nullptr && (uint32_t)index < 16u) ? m->cell[index] : 0.0f;
}

int zu_eng3d_matrix4setcell(zu_teng3dmatrix4 *m, int index, float value)
{
    if (m != nullptr && (uint32_t)index < 16u) m->cell[index] = value;
    return 0;
}

int zu_eng3d_matrix4copy(zu_teng3dmatrix4 *source, zu_teng3dmatrix4 *destination)
{
    if (source != nullptr && destination != nullptr) *destination = *source;
    return 0;
}

int zu_eng3d_mulmatrix4(zu_teng3dmatrix4 *a, zu_teng3dmatrix4 *b, zu_teng3dmatrix4 *out)
{
    if (a == nullptr || b == nullptr || out == nullptr) return 0;
    zu_teng3dmatrix4 r;
    // The result is b x a, as in the 3x3 version, and the local copy lets out be either factor.
    product4(a->cell, b->cell, r.cell);
    *out = r;
    return 0;
}

int zu_eng3d_rotatexmatrix4(zu_teng3dmatrix4 *m, zu_teng3dmatrix4 *out, int angle)
{
    return rotate4(m, out, rotx, angle);
}

int zu_eng3d_rotateymatrix4(zu_teng3dmatrix4 *m, zu_teng3dmatrix4 *out, int angle)
{
    return rotate4(m, out, roty, angle);
}

int zu_eng3d_rotatezmatrix4(zu_teng3dmatrix4 *m, zu_teng3dmatrix4 *out, int angle)
{
    return rotate4(m, out, rotz, angle);
}

int zu_eng3d_translatematrix4(zu_teng3dmatrix4 *m, zu_teng3dmatrix4 *out, float x, float y, float z)
{
    if (m == nullptr || out == nullptr) return 0;
    zu_teng3dmatrix4 t;
    zu_eng3d_matrix4setidentity(&t);
    t.cell[12] = x, t.cell[13] = y, t.cell[14] = z;
    // Gives m x translation. When cells 3, 7 and 11 of m are 0 and cell 15 is 1, this simply adds
    // x, y and z to cells 12 to 14.
    return zu_eng3d_mulmatrix4(&t, m, out);
}

int zu_eng3d_setmatrix4pos(zu_teng3dmatrix4 *m, float x, float y, float z)
{
    if (m != nullptr) m->cell[12] = x, m->cell[13] = y, m->cell[14] = z;
    return 0;
}

int zu_eng3d_getmatrix4pos(zu_teng3dmatrix4 *m, float *x, float *y, float *z)
{
    setout(x, m ? m->cell[12] : 0.0f), setout(y, m ? m->cell[13] : 0.0f), setout(z, m ? m->cell[14] : 0.0f);
    return 0;
}

int zu_eng3d_angletomatrix4xzy(zu_teng3dmatrix4 *m, int ax, int ay, int az)
{
    if (m == nullptr) return 0;
    zu_teng3dmatrix b;
    // The whole matrix is replaced, so a position stored earlier is lost; set it after this call.
    blockto4(zu_eng3d_angletomatrixxzy(&b, ax, ay, az)->cell, m->cell);
    return 0;
}

int zu_eng3d_angletomatrix4yzx(zu_teng3dmatrix4 *m, int ax, int ay, int az)
{
    if (m == nullptr) return 0;
    zu_teng3dmatrix b;
    blockto4(zu_eng3d_angletomatrixyzx(&b, ax, ay, az)->cell, m->cell);
    return 0;
}

int zu_eng3d_angletomatrix4zxy(zu_teng3dmatrix4 *m, int ax, int ay, int az)
{
    if (m == nullptr) return 0;
    zu_teng3dmatrix b;
    blockto4(zu_eng3d_angletomatrixzxy(&b, ax, ay, az)->cell, m->cell);
    return 0;
}

int zu_eng3d_matrix4toanglexzy(zu_teng3dmatrix4 *m, int32_t *ax, int32_t *ay, int32_t *az)
{
    if (m == nullptr) return setout(ax, 0), setout(ay, 0), setout(az, 0), 0;
    toanglexzy({m->cell, 4}, ax, ay, az);
    return 0;
}

int zu_eng3d_matrix4toangleyzx(zu_teng3dmatrix4 *m, int32_t *ax, int32_t *ay, int32_t *az)
{
    if (m == nullptr) return setout(ax, 0), setout(ay, 0), setout(az, 0), 0;
    toangleyzx({m->cell, 4}, ax, ay, az);
    return 0;
}

int zu_eng3d_matrix4toanglezxy(zu_teng3dmatrix4 *m, int32_t *ax, int32_t *ay, int32_t *az)
{
    if (m == nullptr) return setout(ax, 0), setout(ay, 0), setout(az, 0), 0;
    toanglezxy({m->cell, 4}, ax, ay, az);
    return 0;
}

int zu_eng3d_setmatrix4scale(zu_teng3dmatrix4 *m, float sx, float sy, float sz)
{
    if (m == nullptr) return 0;
    for (float &c : m->cell)
        c = 0.0f;
    m->cell[0] = sx, m->cell[5] = sy, m->cell[10] = sz, m->cell[15] = 1.0f;
    return 0;
}

static void transform4(const float *m, float x, float y, float z, float *o)
{
    // Applies the 3x3 block and then adds the position from cells 12 to 14. Cells 3, 7, 11 and 15
    // are not read.
    o[0] = m[0] * x + m[1] * y + m[2] * z + m[12];
    o[1] = m[4] * x + m[5] * y + m[6] * z + m[13];
    o[2] = m[8] * x + m[9] * y + m[10] * z + m[14];
}

int zu_eng3d_matrix4transform3d(zu_teng3dmatrix4 *m, float x, float y, float z, float *ox, float *oy, float *oz)
{
    if (m == nullptr) return 0;
    float o[3];
    transform4(m->cell, x, y, z, o);
    setout(ox, o[0]), setout(oy, o[1]), setout(oz, o[2]);
    return 0;
}

int zu_eng3d_matrix4transform2d(zu_teng3dmatrix4 *m, float x, float y, float z, float *sx, float *sy, float *cz,
                                float *depth)
{
    if (m == nullptr) return 0;
    float o[3];
    transform4(m->cell, x, y, z, o);
    project(o[0], o[1], o[2], sx, sy, cz, depth);
    return 0;
}

int zu_eng3d_transposmatrix4(zu_teng3dmatrix4 *m)
{
    if (m == nullptr) return 0;
    // Starting k at r + 1 swaps each pair once; a full double loop would swap everything back. The
    // position moves to cells 3, 7 and 11, where transform4 does not look.
    for (int r = 0; r < 4; r++)
        for (int k = r + 1; k < 4; k++)
            std::swap(m->cell[4 * r + k], m->cell[4 * k + r]);
    return 0;
}

int zu_eng3d_invertmatrix4(zu_teng3dmatrix4 *m)
{
    if (m == nullptr) return 0;
    float *c = m->cell;
    // A singular block has become the identity by now. The fourth column is reset to match, and
    // the position in cells 12 to 14 is kept.
    if (!invert3(c, 4)) {
        c[3] = c[7] = c[11] = 0.0f;
        c[15] = 1.0f;
        return 0;
    }
    // The old position is saved because the next lines overwrite it one cell at a time while still
    // needing all of it.
    float t0 = c[12], t1 = c[13], t2 = c[14];
    // The new bottom row is minus the old position times the already inverted block, so this must
    // follow invert3. The product with the former matrix is then the identity, provided its fourth
    // column was 0, 0, 0, 1.
    c[12] = -(t1 * c[4]) - t0 * c[0] - t2 * c[8];
    c[13] = -(t1 * c[5]) - t0 * c[1] - t2 * c[9];
    c[14] = -(t1 * c[6]) - t0 * c[2] - t2 * c[10];
    return 0;
}

int zu_eng3d_quaterntomatrix4(zu_teng3dquatern *q, zu_teng3dmatrix4 *m)
{
    if (q == nullptr || m == nullptr) return 0;
    quaterntoblock(q->cell, m->cell, 4);
    // The record's position goes to the bottom row, where the 4x4 transforms expect it.
    m->cell[12] = q->cell[0], m->cell[13] = q->cell[1], m->cell[14] = q->cell[2];
    m->cell[15] = 1.0f;
    return 0;
}

int zu_eng3d_matrix4toquatern(zu_teng3dmatrix4 *m, zu_teng3dquatern *q)
{
    if (q == nullptr || m == nullptr) return 0;
    blocktoquatern({m->cell, 4}, q->cell);
    q->cell[0] = m->cell[12], q->cell[1] = m->cell[13], q->cell[2] = m->cell[14];
    return 0;
}

int zu_eng3d_matrix4tomatrix(zu_teng3dmatrix4 *m, float *x, float *y, float *z, zu_teng3dmatrix *m3)
{
    if (m == nullptr || m3 == nullptr) return 0;
    for (int i = 0; i < 9; i++)
        m3->cell[i] = m->cell[(i / 3) * 4 + i % 3];
    setout(x, m->cell[12]), setout(y, m->cell[13]), setout(z, m->cell[14]);
    return 0;
}

int zu_eng3d_matrixtomatrix4(float x, float y, float z, zu_teng3dmatrix *m3, zu_teng3dmatrix4 *m)
{
    if (m == nullptr || m3 == nullptr) return 0;
    blockto4(m3->cell, m->cell);
    m->cell[12] = x, m->cell[13] = y, m->cell[14] = z;
    return 0;
}

// --- Vectors, angles of vectors, splines and motion ------------------------------------

int zu_eng3d_getargument(float x, float y)
{
    // Returns the direction of (x, y) from -1024 to 7168, not wrapped to one turn. Dividing by the
    // larger component keeps the ratio within -1 to 1, where the arctangent table is finest. (1,
    // 1) gives 2048 - 1024 = 1024, and (-1, 0) gives 4096.
    float ax = x < 0.0f ? -x : x, ay = y < 0.0f ? -y : y;
    if (ax > ay) return x > 0.0f ? zu_eng3d_getarctan(y / x) : zu_eng3d_getarctan(y / x) + 4096;
    // Reached only when x is 0 too, so the zero vector reads as a quarter turn.
    if (y == 0.0f) return 2048;
    if (y > 0.0f) return 2048 - zu_eng3d_getarctan(x / y);
    if (y < 0.0f) return 6144 - zu_eng3d_getarctan(x / y);
    return 2048; // NaN
}

int zu_eng3d_getangdelta(float x1, float y1, float z1, float x2, float y2, float z2, int32_t *ax, int32_t *ay)
{
    float dx = x2 - x1, dz = z2 - z1;
    float h = zu_driver_sqrt(dz * dz + dx * dx);
    // These are the angles for which zu_eng3d_getangletovector points from the first point to the
    // second. They are not wrapped: looking along negative z gives ay = 6144 + 2048 = 8192, a full
    // turn rather than 0.
    setout(ax, -zu_eng3d_getargument(h, y2 - y1));
    setout(ay, zu_eng3d_getargument(dx, dz) + 2048);
    return 0;
}

int zu_eng3d_vectortoangle(float x1, float y1, float z1, float x2, float y2, float z2, int32_t *ax, int32_t *ay)
{
    float dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    setout(ay, zu_eng3d_getargument(dx, dz) + 2048);
    float h = zu_driver_sqrt(dz * dz + dx * dx);
    if (h > 0.0f)
        setout(ax, zu_eng3d_getargument(dy, h) - 2048);
    else
        setout(ax, dy > 0.0f ? -2048 : 2048);
    return 0;
}

int zu_eng3d_normaltoangle(float nx, float ny, float nz, int32_t *ax, int heading, int32_t *az)
{
    // Turning the normal back by the heading splits its tilt into one part along the heading and
    // one across it. The normal (0, -1, 0) at heading 0 gives 8192 for both angles, which is no
    // tilt.
    int h = (int)(0u - (uint32_t)heading);
    float sh = fs(h), ch = fc(h);
    setout(ax, zu_eng3d_getargument(ny, -(sh * nx + ch * nz)) + 4096);
    setout(az, zu_eng3d_getargument(-(ch * nx - sh * nz), ny) + 2048);
    return 0;
}

int zu_eng3d_getangletovector(int ax, int ay, float *x, float *y, float *z)
{
    setout(x, fs(ay) * fc(ax));
    setout(y, -fs(ax));
    setout(z, -(fc(ay) * fc(ax)));
    return 0;
}

int zu_eng3d_normalizevector(float *x, float *y, float *z)
{
    if (x == nullptr || y == nullptr || z == nullptr) return 0;
    float l = zu_driver_sqrt(*y * *y + *x * *x + *z * *z);
    // A zero vector is left as it is instead of being divided by zero.
    if (l == 0.0f) return 0;
    float k = 1.0f / l;
    *x *= k, *y *= k, *z *= k;
    return 0;
}

int zu_eng3d_getcrossproduct(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                             float *nx, float *ny, float *nz)
{
    // Multiplies the edges from point 1 to 2 and from 2 to 3, so the order of the points decides
    // which way the normal faces. Its length is twice the triangle's area; callers wanting a unit
    // normal must normalise it.
    float ax = x2 - x1, ay = y2 - y1, az = z2 - z1, bx = x3 - x2, by = y3 - y2, bz = z3 - z2;
    setout(nx, ay * bz - az * by);
    setout(ny, az * bx - ax * bz);
    setout(nz, ax * by - ay * bx);
    return 0;
}

float zu_eng3d_getscalarproduct(float x1, float y1, float z1, float x2, float y2, float z2)
{
    return y1 * y2 + x1 * x2 + z1 * z2;
}

float zu_eng3d_getgravity(float position, float speed, int32_t *time, float gravity, int step)
{
    int t = time != nullptr ? *time : 0;
    float ft = (float)t;
    // The time advances after it has been read, so this call returns the position for the old
    // time. At position 100, speed 4, gravity 0.5 and time 2 that is 100 + 2 * (1 - 4) = 94. A
    // null time counts as 0 and returns the position itself.
    if (time != nullptr) *time = (int32_t)((uint32_t)t + (uint32_t)step);
    return position + ft * (ft * gravity - speed);
}

int zu_eng3d_getrebound(float *vx, float *vy, float *vz, float nx, float ny, float nz)
{
    if (vx == nullptr || vy == nullptr || vz == nullptr) return 0;
    // Subtracts twice the part along the normal, which must have unit length. (3, -4, 0) against
    // (0, 1, 0) has d = -8 and becomes (3, 4, 0). d is fixed before any component changes.
    float d = 2.0f * (ny * *vy + nx * *vx + nz * *vz);
    *vx -= d * nx, *vy -= d * ny, *vz -= d * nz;
    return 0;
}

void zu_eng3d_facerefmap(float eyex, float eyey, float eyez, const float *p0, const float *p1, const float *p2,
                         float *uv)
{
    float n[3];
    zu_eng3d_getcrossproduct(p0[0], p0[1], p0[2], p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], &n[0], &n[1], &n[2]);
    zu_eng3d_normalizevector(&n[0], &n[1], &n[2]);
    float anx = zu_eng3d_fabsolute(n[0]), any = zu_eng3d_fabsolute(n[1]), anz = zu_eng3d_fabsolute(n[2]);
    const float *corner[3] = {p0, p1, p2};
    for (int c = 0; c < 3; c++) {
        float r[3] = {eyex - corner[c][0], eyey - corner[c][1], eyez - corner[c][2]};
        zu_eng3d_normalizevector(&r[0], &r[1], &r[2]);
        // Mirrors the unit vector from the corner to the eye about the face plane. A triangle
        // without area has a zero normal, so the vector passes through unchanged.
        float d = 2.0f * (r[0] * n[0] + r[1] * n[1] + r[2] * n[2]);
        float R[3] = {r[0] - d * n[0], r[1] - d * n[1], r[2] - d * n[2]};
        // The component along the face normal's largest axis is dropped and the other two become
        // the texture coordinates. The choice depends only on the face, so its three corners use
        // the same pair.
        float first, second;
        if (any > anx && any > anz)
            first = R[0], second = R[2];
        else if (!(anx < any) && anx > anz)
            first = R[2], second = R[1];
        else
            first = R[0], second = R[1];
        // Maps -1 to 1 onto 0 to 254, with 127 in the middle. uv needs room for six floats.
        uv[2 * c] = 127.0f + 127.0f * first;
        uv[2 * c + 1] = 127.0f + 127.0f * second;
    }
}

// Clamped cubic spline over keys one unit apart. The pivots of the
// elimination are kept apart from the right-hand sides, so a zero
// right-hand side (equal neighbouring keys) still takes its share of the
// next second derivative on the way back.
void zu_eng3d_getsplinecoef(int count, const float *y, float *b, float *q, float *d)
{
    if (count < 2 || y == nullptr || b == nullptr || q == nullptr || d == nullptr) return;
    int last = count - 1;
    // The unknowns are second derivatives. The first and last rows demand a slope of zero at the
    // end keys; inner rows weigh the neighbours 0.5, 2, 0.5.
    b[0] = 6.0f * (y[1] - y[0]);
    for (int i = 1; i < last; i++)
        b[i] = 3.0f * (y[i + 1] - 2.0f * y[i] + y[i - 1]);
    b[last] = 6.0f * (y[last - 1] - y[last]);
    // d[i] holds the reciprocal pivot of row i times its upper coefficient.
    q[0] = b[0] * 0.5f;
    d[0] = 0.5f; // row 0: 2 M0 + 1 M1
    if (count >= 3) {
        // Row 1 loses a quarter of row 0 (0.5 / 2), which leaves the pivot 2 - 0.25 = 1.75.
        b[1] = b[1] - 0.25f * b[0];
        float r = 1.0f / 1.75f;
        q[1] = b[1] * r;
        d[1] = 0.5f * r;
        for (int i = 2; i < last; i++) {
            // r is still the reciprocal pivot of the row above, so k must be taken before r is
            // replaced.
            float k = -0.5f * r;
            b[i] = b[i] + k * b[i - 1];
            r = 1.0f / (2.0f + 0.5f * k);
            q[i] = b[i] * r;
            d[i] = 0.5f * r;
        }
        // The last row has a lower coefficient of 1 instead of 0.5, so it subtracts twice as much
        // of the row above.
        float k = -r;
        b[last] = b[last] + k * b[last - 1];
        q[last] = b[last] / (2.0f + 0.5f * k);
    } else {
        // With two keys the end rows meet directly: 2 - 0.5 = 1.5 is the only reduced pivot.
        b[1] = b[1] - 0.5f * b[0];
        q[1] = b[1] / 1.5f;
    }
    for (int i = last - 1; i >= 0; i--)
        q[i] = q[i] - d[i] * q[i + 1];
    for (int k = 1; k <= last; k++) {
        // Turns second derivatives into a cubic around the right-hand key of each interval, with b
        // its slope there. For the keys 0 and 1 this gives b = 0 and d = -2, and the halving below
        // gives q = -3. Entry 0 of the arrays belongs to no interval.
        b[k] = (y[k] - y[k - 1]) + (2.0f * q[k] + q[k - 1]) / 6.0f;
        d[k] = (q[k] - q[k - 1]) / 6.0f;
    }
    // Halved in a separate pass because the loop above still needs the full value of the previous
    // key.
    for (int k = 1; k <= last; k++)
        q[k] = q[k] * 0.5f;
}

int zu_eng3d_getspline(int count, const int32_t *frames, const float *values, int n, float *out)
{
    if (count < 1 || n < 1 || frames == nullptr || values == nullptr || out == nullptr) return 0;
    auto put = [&](int64_t i, float v) {
        if (i >= 0 && i < n) out[i] = v;
    };
    if (count == 1) {
        for (int i = 0; i < n; i++)
            out[i] = values[0];
        return 0;
    }
    // Work arrays with one float per key. The returns above come before these allocations, so
    // every path that allocates also reaches the frees at the end.
    float *b = (float *)zu_mem_alloc(count * (int)sizeof(float));
    float *q = (float *)zu_mem_alloc(count * (int)sizeof(float));
    float *d = (float *)zu_mem_alloc(count * (int)sizeof(float));
    zu_eng3d_getsplinecoef(count, values, b, q, d);
    for (int64_t i = 0; i < frames[0] && i < n; i++)
        out[i] = values[0];
    float lastvalue = 0.0f;
    for (int k = 1; k < count; k++) {
        int64_t start = frames[k - 1], length = (int64_t)frames[k] - start;
        // Keys with the same or a falling frame number span no frames, and skipping them avoids a
        // division by zero. The 64-bit subtraction cannot overflow.
        if (length <= 0) continue;
        // e runs from -1 at the left key towards 0 at the right one, whatever the interval's
        // length. With 4 frames it takes -1, -0.75, -0.5 and -0.25; the right key's own frame
        // belongs to the next interval.
        float step = 1.0f / (float)length, e = -1.0f;
        // Only frames inside the output are visited; keys before frame 0
        // (outside what the caller may pass) start their walk there.
        int64_t j = start < 0 ? -start : 0, end = std::min<int64_t>(length, (int64_t)n - start);
        if (j > 0) e = -1.0f + (float)j * step;
        for (; j < end; j++) {
            // At e = -1 the cubic gives the left key's value. For the keys 0 and 1 at e = -0.5 it
            // gives 1 - 0.5 * 1 = 0.5, halfway as expected.
            lastvalue = values[k] + e * (b[k] + e * (q[k] + e * d[k]));
            put(start + j, lastvalue);
            e += step;
        }
    }
    for (int64_t i = std::max<int64_t>(frames[count - 1], 0); i < n; i++)
        out[i] = lastvalue;
    zu_mem_dealloc(b);
    zu_mem_dealloc(q);
    zu_mem_dealloc(d);
    return 0;
}
