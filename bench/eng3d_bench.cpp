// Point kernels of the 3D pipeline against a plain scalar loop and Eigen,
// all doing the same 3x3 rotation plus translation (plus projection, plus
// blend) on the same points. Counters: nanoseconds per point for each and
// the ratio engine / Eigen (below 1 is faster). A kernel whose result
// differs from the scalar loop (bit for bit) or from Eigen (beyond float
// rounding) fails its benchmark.
#include <benchmark/benchmark.h>

#include <Eigen/Core>

#include <chrono>
#include <cmath>
#include <cstring>

#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_mem.h"
#include "zu_sys.h"

namespace {

// Runs one set of source points in turn through an engine kernel, a scalar loop and Eigen, adding
// up the time each takes. Each side has its own camera and projected arrays, and its camera array
// is refilled from the same start values before it is timed. After the loop the arrays still hold
// the last iteration's results, which are what the checks compare. The engine object must be alive
// throughout, because the arrays and the matrix come from its memory.
typedef std::chrono::steady_clock clock_type;
// Eigen stores columns one after another by default, so with three rows a column is one point and
// the map fits x, y, z triples without a copy.
typedef Eigen::Map<Eigen::Matrix<float, 3, Eigen::Dynamic>> points;

// Keeps the driver started for one scope. The benchmark declares it before allocating anything, so
// it is destroyed only after everything has been freed.
struct engine {
    zu_texternplugin *table;
    engine()
    {
        table = zu_driver_start(nullptr, 0x100000, "zu_bench");
        zu_sys_setdebugmode(0);
    }
    ~engine() { zu_driver_stop(table); }
};

template <typename F> double timed(F f)
{
    auto t0 = clock_type::now();
    f();
    return std::chrono::duration<double, std::nano>(clock_type::now() - t0).count();
}

enum { ROTATE3D, ROTATE2D, BLEND3D };

// The arithmetic of the kernels written as the obvious loop.
void scalarloop(int kind, const float *m, const float *s, float *c, float *p, int n, const float *t, float blend,
                float cx, float cy, float g)
{
    for (int i = 0; i < n; i++) {
        float x = s[3 * i], y = s[3 * i + 1], z = s[3 * i + 2];
        // Float sums depend on their order and the result is compared bit for bit, so these terms
        // must not be regrouped: y first, then x, z and the translation.
        float nx = m[1] * y + m[0] * x + m[2] * z + t[0];
        float ny = m[4] * y + m[3] * x + m[5] * z + t[1];
        float nz = m[7] * y + m[6] * x + m[8] * z + t[2];
        if (kind == BLEND3D) {
            // c still holds the previous point here: with blend 0.25, a previous 10 and a rotated
            // 30 give 10 + 0.25 * 20 = 15.
            nx = c[3 * i] + blend * (nx - c[3 * i]);
            ny = c[3 * i + 1] + blend * (ny - c[3 * i + 1]);
            nz = c[3 * i + 2] + blend * (nz - c[3 * i + 2]);
        }
        c[3 * i] = nx, c[3 * i + 1] = ny, c[3 * i + 2] = nz;
        if (kind == ROTATE2D) {
            // Depths below 1 divide as 1, which also keeps zero and negative depths out of the
            // division. With g = 2 / 480 and nz = 150, k is 1 / 0.625 = 1.6, so nx = 10 lands 16
            // pixels right of cx. The depth stored below is the unclamped one.
            float k = 1.0f / ((nz >= 1.0f ? nz : 1.0f) * g);
            p[3 * i] = cx + nx * k;
            p[3 * i + 1] = cy + ny * k;
            p[3 * i + 2] = nz;
        }
    }
}

void eigenloop(int kind, const Eigen::Matrix3f &m, const points &s, points &c, points &p, const Eigen::Vector3f &t,
               float blend, float cx, float cy, float g)
{
    if (kind == BLEND3D) {
        // Each coefficient of c is blended from its own old value only, so the update can be done
        // in place.
        c += blend * ((m * s).colwise() + t - c);
        return;
    }
    // noalias writes the product straight into c without a temporary, which is valid only because
    // s and c are separate arrays.
    c.noalias() = m * s;
    c.colwise() += t;
    if (kind == ROTATE2D) {
        // k is an unevaluated expression over row 2 of c, worked out again for each row of p that
        // uses it, so c must not change before the last use.
        auto k = (c.row(2).array().max(1.0f) * g).inverse();
        p.row(0) = (cx + c.row(0).array() * k).matrix();
        p.row(1) = (cy + c.row(1).array() * k).matrix();
        p.row(2) = c.row(2);
    }
}

void BM_PointKernel(benchmark::State &state)
{
    engine e;
    const int kind = (int)state.range(0), n = (int)state.range(1);
    const float g = 2.0f / 480.0f, cx = 160.0f, cy = 240.0f, blend = 0.25f;
    ptr_teng3d.genericfov = g;
    // Engine memory for every array: the job addresses them in 32 bits.
    const int bytes = 3 * n * (int)sizeof(float);
    float *src = (float *)zu_mem_alloc(bytes), *start = (float *)zu_mem_alloc(bytes);
    // Set 0 belongs to the engine kernel, set 1 to the scalar loop and set 2 to Eigen.
    float *cam[3], *proj[3];
    for (int i = 0; i < 3; i++)
        cam[i] = (float *)zu_mem_alloc(bytes), proj[i] = (float *)zu_mem_alloc(bytes);
    for (int i = 0; i < 3 * n; i++) {
        src[i] = (float)((i * 7919) % 4001) * 0.05f - 100.0f;
        start[i] = (float)((i * 104729) % 997) * 0.1f;
    }
    zu_teng3dmatrix *matrix = zu_eng3d_newmatrix();
    zu_eng3d_angletomatrixzxy(matrix, 321, -1234, 2345);
    const float t[3] = {3.5f, -7.25f, 150.0f};

    zu_tdrivertransform job = {};
    zu_p32set(job.source, src);
    zu_p32set(job.camera, cam[0]);
    zu_p32set(job.projected, proj[0]);
    zu_p32set(job.matrix, matrix);
    job.count = n;
    job.translationx = t[0], job.translationy = t[1], job.translationz = t[2];
    job.centrex = cx, job.centrey = cy, job.blend = blend, job.one = 1.0f, job.fov = g;
    // Chosen once here, so the timed call to the engine does not include the selection.
    void (*kernel)(zu_tdrivertransform *) = kind == ROTATE3D   ? zu_driver_rotatepts3d
                                            : kind == ROTATE2D ? zu_driver_rotatepts2d
                                                               : zu_driver_rotateblendpts3d;

    Eigen::Matrix3f em;
    // The engine's cells run row by row, so they are copied by index instead of mapped onto
    // Eigen's column order.
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 3; k++)
            em(r, k) = matrix->cell[3 * r + k];
    const Eigen::Vector3f et(t[0], t[1], t[2]);
    // These are views, not copies: refilling cam[2] in the loop also resets what ec reads.
    points es(src, 3, n), ec(cam[2], 3, n), ep(proj[2], 3, n);

    double zu = 0, scalar = 0, eigen = 0, ops = 0;
    for (auto _ : state) {
        // The blend reads the previous points: every side starts from the
        // same ones, copied just before its run so that each finds them
        // equally warm in the cache.
        memcpy(cam[0], start, bytes);
        zu += timed([&] { kernel(&job); });
        memcpy(cam[1], start, bytes);
        scalar += timed([&] { scalarloop(kind, matrix->cell, src, cam[1], proj[1], n, t, blend, cx, cy, g); });
        memcpy(cam[2], start, bytes);
        eigen += timed([&] { eigenloop(kind, em, es, ec, ep, et, blend, cx, cy, g); });
        benchmark::DoNotOptimize(cam[0][0] + cam[1][0] + cam[2][0] + proj[0][0] + proj[1][0] + proj[2][0]);
        benchmark::ClobberMemory();
        ops += n;
    }
    // Only ROTATE2D writes projected points; for the other kernels those arrays were never filled,
    // so comparing them would mean nothing.
    bool same = memcmp(cam[0], cam[1], bytes) == 0 && (kind != ROTATE2D || memcmp(proj[0], proj[1], bytes) == 0);
    bool close = true;
    for (int i = 0; i < 3 * n && close; i++) {
        // The tolerance grows with the value but has a floor: 1e-4 near zero, about 0.01 at 100.
        // Eigen may order its sums differently, so equal bits cannot be expected.
        close = std::fabs(cam[0][i] - cam[2][i]) <= 1e-4f * (1.0f + std::fabs(cam[2][i]));
        if (kind == ROTATE2D)
            close = close && std::fabs(proj[0][i] - proj[2][i]) <= 1e-3f * (1.0f + std::fabs(proj[2][i]));
    }
    state.counters["zu_ns"] = zu / ops;
    state.counters["scalar_ns"] = scalar / ops;
    state.counters["eigen_ns"] = eigen / ops;
    state.counters["ratio"] = zu / eigen;
    zu_eng3d_freematrix(matrix);
    for (int i = 0; i < 3; i++)
        zu_mem_dealloc(cam[i]), zu_mem_dealloc(proj[i]);
    zu_mem_dealloc(src);
    zu_mem_dealloc(start);
    if (!same) state.SkipWithError("kernel differs from the scalar loop");
    if (!close) state.SkipWithError("kernel differs from Eigen");
}

void kernelargs(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"kernel", "points"});
    for (int kind : {ROTATE3D, ROTATE2D, BLEND3D})
        for (int n : {1000, 10000, 100000})
            b->Args({kind, n});
}

} // namespace

BENCHMARK(BM_PointKernel)->Apply(kernelargs)->Unit(benchmark::kMicrosecond);
