// Particles: one frame of the engine's pool (move, age, fade and, with a
// picture, draw each particle as a turned sprite on a 320 x 480 screen)
// beside a plain structure-of-arrays loop of the same formulas over the
// same particles with the same random stream, timed alternately in one
// run, for 1,000, 10,000 and 100,000 particles. Counters: ns per particle
// of each, their ratio (goal at most 1.5), memory blocks taken by the
// frames after warm-up (must be 0); and the launch cost per particle.
#include <benchmark/benchmark.h>

#include "zu_bench.h"

#include "zu_bitmap.h"
#include "zu_lowmem.h"
#include "zu_particle.h"
#include "zu_screen.h"
#include "zu_sys.h"
#include "zu_xarray.h"

#include <chrono>
#include <cmath>
#include <vector>

namespace {

using clockns = std::chrono::steady_clock;

// The plain loop's frame branches on the gravity, collision and random vector bits only. What the
// other bits do to a particle at launch reaches that loop through the copied fields.
const int flags = ZU_PARTICLE_GRAVITY | ZU_PARTICLE_COLLISION | ZU_PARTICLE_RANDOMDIRECTION |
                  ZU_PARTICLE_RANDOMANGLE | ZU_PARTICLE_RANDOMSCALE | ZU_PARTICLE_RANDOMVECTOR |
                  ZU_PARTICLE_RANDOMROTATION;

// A fountain over the screen that never dies.
void parameters(zu_tbitmap *bitmap)
{
    zu_particle_setdefaultparam();
    // Life is set twice on purpose: 100000 ms here, ahead of the colour and scale ranges that are
    // spread over it, then 0 at the end. Setting 0 first would leave those ranges without a
    // duration.
    zu_particle_setflag(flags, 100000, 4.0f);
    zu_particle_setinstance(nullptr, nullptr, bitmap, 25, 0.0f, 0.0f, 255.0f, 3.0f);
    zu_particle_setpos(160.0f, 240.0f, 0.0f, 0);
    zu_particle_setemitersize(150.0f, 200.0f, 0.0f);
    zu_particle_setvector(0.0f, 0.0f, 0.0f);
    zu_particle_setrotation(0.0f, 0.0f, 0.0f);
    zu_particle_setstartcolor(400, 200);
    zu_particle_setcolor(255.0f, 255.0f, 200.0f, 100.0f, 0.0f, 255.0f, 50.0f, 0.0f);
    zu_particle_setscale(2.0f, 1.0f);
    zu_particle_setgravity(0.05f, 0.0001f, 470.0f);
    // Endless life, the steps of a life of 100 s kept.
    zu_particle_setflag(flags, 0, 4.0f);
}

// The plain loop's particles: one array per field.
struct tsoa {
    std::vector<int32_t> flags, life, age, clock, render, gc[3];
    std::vector<float> pos[3], vel[3], ang[3], rot[3], col[4], step[4];
    std::vector<float> cf, cfs, af, afs, scale, scalestep, starty, gspeed, gfactor, ground, maxspeed, size;
    std::vector<zu_tbitmap *> bitmap;
    size_t n = 0;

    // Appends one entry per pool cell in the pool's own walking order, so index i stays the same
    // particle in each array. That order matters in frame, where random numbers are drawn particle
    // by particle. Call it on an empty tsoa, after the launch and before either side has moved, or
    // the two start from different states.
    void from(zu_txarray *pool)
    {
        for (void *c = zu_xarray_getcellfirst(pool, 0); c != nullptr; c = zu_xarray_getnextcell(pool, c)) {
            const auto &p = *static_cast<const zu_tparticle *>(c);
            flags.push_back(p.flags), life.push_back(p.lifecount), age.push_back(p.count);
            clock.push_back(p.gravityclock), render.push_back(p.render);
            for (int k = 0; k < 3; k++) {
                gc[k].push_back(p.globalcolor[k]), pos[k].push_back(p.pos[k]), vel[k].push_back(p.vector[k]);
                ang[k].push_back(p.ang[k]), rot[k].push_back(p.rotation[k]);
            }
            for (int k = 0; k < 4; k++)
                col[k].push_back(p.color[k]), step[k].push_back(p.colorstep[k]);
            cf.push_back(p.colorfade), cfs.push_back(p.colorfadestep), af.push_back(p.alphafade);
            afs.push_back(p.alphafadestep), scale.push_back(p.scale), scalestep.push_back(p.scalestep);
            starty.push_back(p.starty), gspeed.push_back(p.gravityspeed), gfactor.push_back(p.gravityfactor);
            ground.push_back(p.ground), maxspeed.push_back(p.maxspeed), size.push_back(p.size);
            bitmap.push_back(zu_ptr<zu_tbitmap>(p.bitmap));
            n++;
        }
    }

    static float clamp255(float v) { return v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v); }

    // Advances each particle by ms and, when asked, draws it. The order of the steps is part of
    // the comparison: position, jitter, angle, colour, fades and scale, then the ground test, then
    // age, then drawing with the updated values.
    void frame(int ms, bool draw)
    {
        const float t = (float)ms;
        for (size_t i = 0; i < n; i++) {
            const int32_t f = flags[i];
            if ((f & ZU_PARTICLE_GRAVITY) != 0) {
                const float k = (float)clock[i];
                pos[0][i] += vel[0][i] * t;
                // Height is worked out afresh from the age and the gravity clock, not accumulated.
                // With no vertical speed, gspeed 0.05 and gfactor 0.0001, k = 100 gives 100 *
                // (0.01 - 0.05) = -4, which is up on the screen, and k = 500 is back at starty.
                // Both age and clock still hold their values from before this step.
                pos[1][i] = (float)age[i] * vel[1][i] + starty[i] + k * (k * gfactor[i] - gspeed[i]);
                pos[2][i] += vel[2][i] * t;
                clock[i] += ms;
            } else {
                for (int k = 0; k < 3; k++)
                    pos[k][i] += vel[k][i] * t;
            }
            if ((f & ZU_PARTICLE_RANDOMVECTOR) != 0) {
                // The masked random number less 256 lies in -256 to 255, so the jitter reaches
                // about a tenth of maxspeed * t: with maxspeed 4 and t 16, s is about 0.025 and
                // the largest shift about 6.4. Under gravity the height is recomputed next frame,
                // so jitter adds up in x and z but not in y.
                const float s = maxspeed[i] * t / 2550.0f;
                // Three draws per particle, in axis order. Changing their number or order shifts
                // the random stream for the particles that follow, and the two sides would no
                // longer move alike.
                for (int k = 0; k < 3; k++)
                    pos[k][i] += s * (float)((int)((uint32_t)zu_sys_getrandom() & 0x1ffu) - 256);
            }
            for (int k = 0; k < 3; k++) {
                float a = ang[k][i] + rot[k][i] * t;
                // Past 2^21 a float resolves only quarters and soon less, so small turns would be
                // lost. Masking brings the angle back to 0 to 8191, the same direction once the
                // draw call has applied its own mask.
                if (a > 2097152.0f || a < -2097152.0f) a = (float)(zu_ftoi(a) & 0x1fff);
                ang[k][i] = a;
            }
            for (int k = 0; k < 4; k++)
                col[k][i] = clamp255(col[k][i] + step[k][i] * t);
            // The limit is tested before the step, so a fade may pass 1 for one frame: 0.995 with
            // a step of 0.001 over 16 ms gives 1.011. The next frame pins it to 1 and clears the
            // step. The alpha fade below works the same way.
            if (cf[i] >= 1.0f)
                cf[i] = 1.0f, cfs[i] = 0.0f;
            else
                cf[i] += cfs[i] * t;
            if (af[i] >= 1.0f)
                af[i] = 1.0f, afs[i] = 0.0f;
            else
                af[i] += afs[i] * t;
            scale[i] = clamp255(scale[i] + scalestep[i] * t);
            // Height grows downwards, so a larger value means below the ground. The bounce makes
            // the ground the new start and restarts the clock, and the positive gspeed throws the
            // particle up again. Each bounce divides the speeds by 1.2: a gspeed of 0.06 becomes
            // 0.05, which with gfactor 0.0001 lasts 500 ms.
            if ((f & ZU_PARTICLE_COLLISION) != 0 && pos[1][i] > ground[i]) {
                pos[1][i] = starty[i] = ground[i];
                clock[i] = 0;
                gspeed[i] = std::fabs(gspeed[i]) / 1.2f;
                vel[0][i] /= 1.2f;
                vel[2][i] /= 1.2f;
            }
            age[i] += ms;
            if (life[i] != 0 && age[i] > life[i]) continue; // never, in this fountain
            if (!draw || bitmap[i] == nullptr) continue;
            const float w = size[i] * scale[i];
            const int side = zu_ftoi(w);
            // A particle shrunk to nothing is still moved and aged; only its drawing is skipped.
            if (side <= 0) continue;
            int factor[3];
            // col[0] is kept for the alpha argument, so colour channel k pairs with col[k + 1].
            // The shift scales the product back to a byte: 255 * 200 at half fade is 25500, and
            // 25500 >> 8 is 99.
            for (int k = 0; k < 3; k++)
                factor[k] = zu_ftoi((float)gc[k][i] * col[k + 1][i] * cf[i]) >> 8;
            // The position is the sprite's middle: size 25 at scale 2 gives a side of 50, so x =
            // 160 starts drawing at 135.
            zu_screen_drawbitmaprotozoom(zu_ftoi(pos[0][i] - w / 2.0f), zu_ftoi(pos[1][i] - w / 2.0f), side, side, 0,
                                         0, zu_bitmap_getsizex(bitmap[i]), zu_bitmap_getsizey(bitmap[i]),
                                         zu_ftoi(ang[2][i]) & 0x1fff, bitmap[i], zu_particle_rendertodrawmode(render[i]),
                                         zu_ftoi((float)zu_ftoi(col[0][i]) * af[i]), factor[0], factor[1], factor[2]);
        }
    }
};

// Launches one pool, copies it into the plain arrays, then steps both by 16 ms in turn within each
// iteration, so that changes in machine speed during the run fall on both. The benchmark's own
// time covers the pair; the counters split it.
void BM_ParticleFrame(benchmark::State &state)
{
    const int count = (int)state.range(0);
    const bool draw = state.range(1) != 0;
    zu_benchengine engine(64 << 20);
    zu_benchscreen screen(320, 480);
    zu_bitmap_install();
    zu_tbitmap *picture = zu_bitmap_create("spark", 8, 8, 32);
    for (int i = 0; i < 64; i++)
        zu_bitmap_setrawpixel(picture, i % 8, i / 8, (int)(0x80ffc040u + (uint32_t)i));
    zu_particle_install();
    parameters(draw ? picture : nullptr);
    zu_sys_initrandom(2024);
    zu_particle_launch(nullptr, count);
    tsoa soa;
    soa.from(zu_particle_getxarray());
    // Must equal the 16 handed to soa.frame, or the two sides simulate different amounts of time.
    zu_sys_forcetimer(16.0f);
    // Warm-up: a frame of each.
    int seed = 1;
    // The same seed goes in before each side's frame, so both draw the same random numbers.
    zu_sys_initrandom(seed);
    zu_particle_display(nullptr);
    zu_sys_initrandom(seed);
    soa.frame(16, draw);
    // Counted after the warm-up, so blocks that the first frame takes for good are not charged to
    // the timed frames.
    const int blocks = zu_lowmem_getnbusedblock();
    double poolns = 0, plainns = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        seed++;
        zu_sys_initrandom(seed);
        auto a = clockns::now();
        zu_particle_display(nullptr);
        auto b = clockns::now();
        zu_sys_initrandom(seed);
        soa.frame(16, draw);
        auto c = clockns::now();
        poolns += (double)std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count();
        plainns += (double)std::chrono::duration_cast<std::chrono::nanoseconds>(c - b).count();
        frames++;
        // Makes the compiler treat the arrays as read, so the plain loop's writes cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    // Both counts are read before the uninstall, which would change them. The picture is freed
    // after it, since the particles refer to it.
    const int taken = zu_lowmem_getnbusedblock() - blocks;
    const int left = zu_xarray_getnbcell(zu_particle_getxarray());
    zu_sys_forcetimer(0.0f);
    zu_particle_uninstall();
    zu_bitmap_free(picture);
    if (taken != 0) state.SkipWithError("the frame took memory blocks");
    if (left != count) state.SkipWithError("particles died in an endless fountain");
    const double per = (double)frames * count;
    state.counters["pool_ns_per_particle"] = poolns / per;
    state.counters["plain_ns_per_particle"] = plainns / per;
    state.counters["ratio_to_plain"] = plainns > 0 ? poolns / plainns : 0.0;
    state.counters["blocks_taken"] = taken;
}
// Three particle counts, each without and with drawing, make six runs.
BENCHMARK(BM_ParticleFrame)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"particles", "draw"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Times the launches alone with its own clock: the pool is emptied after the second reading, so
// each launch starts without earlier particles and the clearing stays out of the counter.
void BM_ParticleLaunch(benchmark::State &state)
{
    const int count = 10000;
    zu_benchengine engine(64 << 20);
    zu_particle_install();
    parameters(nullptr);
    zu_sys_initrandom(7);
    double ns = 0;
    int64_t launched = 0;
    for (auto _ : state) {
        auto a = clockns::now();
        zu_particle_launch(nullptr, count);
        auto b = clockns::now();
        ns += (double)std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count();
        launched += count;
        zu_particle_deleteall();
    }
    zu_particle_uninstall();
    state.counters["launch_ns_per_particle"] = ns / (double)launched;
}
BENCHMARK(BM_ParticleLaunch)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
