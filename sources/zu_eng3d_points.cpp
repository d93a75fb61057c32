// Velkoran Zu 3D pipeline: the point-array kernels that mesh objects run,
// through the driver's geometry hooks, on every frame.
#include "zu_eng3d.h"

#include <cstdint>

namespace {

// The bits pick a kernel's stages at compile time. Each entry point at the end names a set, run
// checks the job and chooses a loop, and if constexpr drops the absent stages, so no point pays
// for a test. The values are powers of two so that sets combine: ROTATE | TRANSLATE | PROJECT is 1
// + 2 + 8 = 11.
enum : unsigned {
    ROTATE = 1,    // matrix x point
    TRANSLATE = 2, // + translation
    BLEND = 4,     // camera + blend (new - camera)
    PROJECT = 8    // projected from the final camera point
};

// A raw view of one job for the length of a call; it owns nothing. Point i starts at float 3 * i
// of each array. m may be null in kernels without ROTATE.
struct kernelargs {
    const float *source;
    float *camera;
    float *projected;
    const float *m;
    int n;
    float tx, ty, tz, cx, cy, blend, g;
};

// One point, in the order the module computes everywhere: y term first,
// then the translation, the blend, the projection.
template <unsigned K>
inline __attribute__((always_inline)) void point(const float *s, float *c, float *p, const float *m, float tx, float ty,
                                                 float tz, float cx, float cy, float blend, float g)
{
    // All three inputs are read before anything is written, so source and camera may be the same
    // array.
    float x = s[0], y = s[1], z = s[2];
    float nx = x, ny = y, nz = z;
    if constexpr ((K & ROTATE) != 0) {
        nx = m[1] * y + m[0] * x + m[2] * z;
        ny = m[4] * y + m[3] * x + m[5] * z;
        nz = m[7] * y + m[6] * x + m[8] * z;
    }
    if constexpr ((K & TRANSLATE) != 0) nx = nx + tx, ny = ny + ty, nz = nz + tz;
    if constexpr ((K & BLEND) != 0) {
        // c still holds the point's earlier camera position, so this read must come before the
        // write below. With px = 10, nx = 20 and blend = 0.25 the result is 12.5.
        float px = c[0], py = c[1], pz = c[2];
        nx = px + blend * (nx - px);
        ny = py + blend * (ny - py);
        nz = pz + blend * (nz - pz);
    }
    c[0] = nx, c[1] = ny, c[2] = nz;
    if constexpr ((K & PROJECT) != 0) {
        // Depths below 1 divide as if they were 1, so a zero or negative depth neither divides by
        // zero nor flips the image; p[2] still gets the real depth. With nz = 0.5, g = 0.5, nx =
        // 10 and cx = 100, k is 2 and p[0] is 120.
        float k = 1.0f / ((nz >= 1.0f ? nz : 1.0f) * g);
        p[0] = cx + nx * k;
        p[1] = cy + ny * k;
        p[2] = nz;
    }
}

// Arrays that may share memory: strictly one point after the other.
template <unsigned K> void scalarloop(const kernelargs &a)
{
    for (int i = 0; i < a.n; i++)
        point<K>(a.source + 3 * i, a.camera + 3 * i, a.projected + 3 * i, a.m, a.tx, a.ty, a.tz, a.cx, a.cy, a.blend,
                 a.g);
}

struct blockargs {
    float m[9];
    float tx, ty, tz, cx, cy, blend, g;
};

// count must not exceed 64, the size of the local rows. A whole block of source is read before any
// result is written, so the arrays must not overlap.
template <unsigned K>
inline __attribute__((always_inline)) void runblock(const float *__restrict s, float *__restrict c, float *__restrict p,
                                                    const blockargs &a, const int count)
{
    constexpr int block = 64;
    alignas(16) float x[block], y[block], z[block], nx[block], ny[block], nz[block];
    const float *m = a.m;
    for (int i = 0; i < count; i++)
        x[i] = s[3 * i], y[i] = s[3 * i + 1], z[i] = s[3 * i + 2];
    for (int i = 0; i < count; i++) {
        float ox = x[i], oy = y[i], oz = z[i];
        if constexpr ((K & ROTATE) != 0) {
            ox = m[1] * y[i] + m[0] * x[i] + m[2] * z[i];
            oy = m[4] * y[i] + m[3] * x[i] + m[5] * z[i];
            oz = m[7] * y[i] + m[6] * x[i] + m[8] * z[i];
        }
        if constexpr ((K & TRANSLATE) != 0) ox = ox + a.tx, oy = oy + a.ty, oz = oz + a.tz;
        nx[i] = ox, ny[i] = oy, nz[i] = oz;
    }
    if constexpr ((K & BLEND) != 0) {
        // The source coordinates are finished with, so the rows are reused for the old camera
        // points, which must be read before the write to c.
        for (int i = 0; i < count; i++)
            x[i] = c[3 * i], y[i] = c[3 * i + 1], z[i] = c[3 * i + 2];
        for (int i = 0; i < count; i++) {
            nx[i] = x[i] + a.blend * (nx[i] - x[i]);
            ny[i] = y[i] + a.blend * (ny[i] - y[i]);
            nz[i] = z[i] + a.blend * (nz[i] - z[i]);
        }
    }
    for (int i = 0; i < count; i++)
        c[3 * i] = nx[i], c[3 * i + 1] = ny[i], c[3 * i + 2] = nz[i];
    if constexpr ((K & PROJECT) != 0) {
        for (int i = 0; i < count; i++) {
            float k = 1.0f / ((nz[i] >= 1.0f ? nz[i] : 1.0f) * a.g);
            x[i] = a.cx + nx[i] * k;
            y[i] = a.cy + ny[i] * k;
        }
        for (int i = 0; i < count; i++)
            p[3 * i] = x[i], p[3 * i + 1] = y[i], p[3 * i + 2] = nz[i];
    }
}

// Arrays apart: the same operations on blocks of points taken apart into
// separate x, y, z rows, which the compiler runs several at a time. Each
// point still sees the same operations in the same order, so the results
// are those of the scalar loop, bit for bit.
template <unsigned K>
void separateloop(const float *__restrict source, float *__restrict camera, float *__restrict projected,
                  const kernelargs &a)
{
    blockargs b = {};
    if (a.m != nullptr)
        for (int i = 0; i < 9; i++)
            b.m[i] = a.m[i];
    b.tx = a.tx, b.ty = a.ty, b.tz = a.tz, b.cx = a.cx, b.cy = a.cy, b.blend = a.blend, b.g = a.g;
    int base = 0;
    // Whole blocks with a fixed count, then the rest.
    for (; base + 64 <= a.n; base += 64)
        runblock<K>(source + 3 * base, camera + 3 * base, projected + 3 * base, b, 64);
    // With n = 150, two whole blocks cover points 0 to 127 and this call does the last 22; with n
    // = 128 nothing is left.
    if (base < a.n) runblock<K>(source + 3 * base, camera + 3 * base, projected + 3 * base, b, a.n - base);
}

bool overlap(const float *a, const float *b, int n)
{
    if (a == nullptr || b == nullptr) return false;
    uintptr_t x = (uintptr_t)a, y = (uintptr_t)b, size = (uintptr_t)n * 3u * sizeof(float);
    // Arrays that only touch do not overlap. For n = 2 each takes 24 bytes, so starts 1000 and
    // 1024 give false, 1000 and 1020 true.
    return x < y + size && y < x + size;
}

template <unsigned K> void run(zu_tdrivertransform *job)
{
    if (job == nullptr || job->count <= 0) return;
    kernelargs a;
    a.source = job->source.get();
    a.camera = job->camera.get();
    a.projected = job->projected.get();
    a.m = job->matrix ? job->matrix->cell : nullptr;
    a.n = job->count;
    a.tx = job->translationx, a.ty = job->translationy, a.tz = job->translationz;
    a.cx = job->centrex, a.cy = job->centrey;
    a.blend = job->blend;
    a.g = ptr_teng3d.genericfov;
    if (a.source == nullptr || a.camera == nullptr) return;
    if ((K & ROTATE) != 0 && a.m == nullptr) return;
    if ((K & PROJECT) != 0 && a.projected == nullptr) return;
    // The loops still compute offsets from this pointer, which needs a real array behind it.
    if ((K & PROJECT) == 0) a.projected = a.camera; // never touched
    bool apart = !overlap(a.source, a.camera, a.n) &&
                 ((K & PROJECT) == 0 || (!overlap(a.source, a.projected, a.n) && !overlap(a.camera, a.projected, a.n)));
    // The matrix must not be one of the outputs either.
    if (a.m != nullptr) {
        // The matrix takes 36 bytes, nine floats, and each output n * 12. separateloop works from
        // a copy of the cells, while scalarloop rereads them for every point, so the two would
        // differ if an output overwrote the matrix.
        uintptr_t mm = (uintptr_t)a.m, size = (uintptr_t)a.n * 12u;
        auto inside = [&](const float *p) {
            return p != nullptr && mm + 36u > (uintptr_t)p && mm < (uintptr_t)p + size;
        };
        if (inside(a.camera) || ((K & PROJECT) != 0 && inside(a.projected))) apart = false;
    }
    if (apart)
        separateloop<K>(a.source, a.camera, a.projected, a);
    else
        scalarloop<K>(a);
}

} // namespace

void zu_eng3d_rotatepts2d(zu_tdrivertransform *job) { run<ROTATE | TRANSLATE | PROJECT>(job); }
void zu_eng3d_rotateblendpts2d(zu_tdrivertransform *job) { run<ROTATE | TRANSLATE | BLEND | PROJECT>(job); }
// The fix kernels leave out ROTATE, so their jobs may have a null matrix.
void zu_eng3d_rotatepts2dfix(zu_tdrivertransform *job) { run<TRANSLATE | PROJECT>(job); }
void zu_eng3d_rotateblendpts2dfix(zu_tdrivertransform *job) { run<TRANSLATE | BLEND | PROJECT>(job); }
void zu_eng3d_rotatepts3d(zu_tdrivertransform *job) { run<ROTATE | TRANSLATE>(job); }
void zu_eng3d_rotatepts3dfix(zu_tdrivertransform *job) { run<TRANSLATE>(job); }
void zu_eng3d_rotateblendpts3d(zu_tdrivertransform *job) { run<ROTATE | TRANSLATE | BLEND>(job); }
void zu_eng3d_rotateblendpts3dfix(zu_tdrivertransform *job) { run<TRANSLATE | BLEND>(job); }
// No translation here: a direction, unlike a position, must not be shifted.
void zu_eng3d_rotatenorm3d(zu_tdrivertransform *job) { run<ROTATE>(job); }
void zu_eng3d_rotateblendnorm3d(zu_tdrivertransform *job) { run<ROTATE | BLEND>(job); }

// The job's fields change roles: source is the output, camera and projected are the two inputs,
// and fov is the weight. With a = 2, b = 6 and f = 0.25 the result is 3.
void zu_eng3d_morph3d(zu_tdrivertransform *job)
{
    if (job == nullptr || job->count <= 0) return;
    float *out = job->source.get();
    const float *a = job->camera.get(), *b = job->projected.get();
    if (out == nullptr || a == nullptr || b == nullptr) return;
    const float f = job->fov;
    // Widened before multiplying, since count * 3 passes the int range above 715827882 points.
    const int64_t n = (int64_t)job->count * 3;
    for (int64_t i = 0; i < n; i++)
        out[i] = a[i] + f * (b[i] - a[i]);
}
