// Velkoran Zu particles: the launch parameters, the pool, the launch and the
// frame (motion, ageing, drawing) of every live particle.
#include "zu_particle.h"

#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_material3d.h"
#include "zu_model.h"
#include "zu_render.h"
#include "zu_screen.h"
#include "zu_skin.h"
#include "zu_sys.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <cmath>

// Keeps a pool of particles that move, fade and die by the timer. The setters fill one shared
// launch state, which launch copies into a new pool cell per particle, so later setter calls leave
// live particles as they are. Display then walks the pool, moves and ages the particles, removes
// the expired and draws the rest, in 3D when given a base and as 2D sprites without one. Install
// must come before launch, which fails without a pool, and setflag before setcolor and setscale,
// which divide by the life it stores.
tglobalparticle ptr_tglobalparticle;

namespace {

// Unsigned, so that the callers' masks pick plain low bits whatever the sign of the random number.
uint32_t draw() { return (uint32_t)zu_sys_getrandom(); }

float clamp255(float v) { return v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v); }

// Angles that have run past 256 turns come back into one turn, so that a
// float angle never loses its fraction to its size.
float wrapangle(float a)
{
    // A turn is 8192 units, so the bound is 256 * 8192. The mask also brings negative angles into
    // 0 to 8191: -2097153 becomes 8191. The fraction is dropped at the moment of wrapping.
    if (a > 2097152.0f || a < -2097152.0f) return (float)(zu_ftoi(a) & 0x1fff);
    return a;
}

// The index of a material in the set loaded into the renderer; 0 (always
// accepted) for one the set does not hold.
int materialindex(const zu_tmaterial3d *material)
{
    const teng3d &e = ptr_teng3d;
    // Index 0 doubles as the fallback for no material and for no loaded set, so a caller cannot
    // tell it from the set's first material.
    if (material == nullptr || e.loadedmaterial == nullptr) return 0;
    ptrdiff_t i = material - e.loadedmaterial;
    return i >= 0 && i < e.nbloadedmaterial ? (int)i : 0;
}

// Indexed by the particle's render value, 0 to 25. The range checks in drawquad and
// zu_particle_rendertodrawmode must change together with the length of this table.
const int8_t drawmodes[26] = {0, 0, 0, 10, 2, 4, 6, 1, 11, 3, 5, 7, 0, 10, 2, 4, 6, 8, 10, 1, 11, 3, 5, 7, 9, 11};

void drawquad(tglobalparticle &g, zu_tparticle *p)
{
    if (p->render < 0 || p->render > 25) return;
    // All quads share matrix 0 as scratch space: it is rebuilt from the particle's angles here,
    // and its contents last until the next quad.
    zu_teng3dmatrix *m = zu_eng3d_angletomatrixzxy(g.matrix[0], zu_ftoi(p->ang[0]), zu_ftoi(p->ang[1]),
                                                   zu_ftoi(p->ang[2]));
    const float *c = m->cell;
    // Alpha goes through the shader call, while red, green and blue go with the vertices further
    // down. The particle's colour and its global colour are therefore handed to the renderer
    // separately.
    zu_render_shader(0, materialindex(zu_ptr<zu_tmaterial3d>(p->material)),
                     zu_ftoi((float)zu_ftoi(p->color[0]) * p->alphafade), p->globalcolor[0], p->globalcolor[1],
                     p->globalcolor[2], p->render);
    zu_render_begin(1);
    // Half the side of the quad. Scale 255 stands for full size, so size 100 gives 100 * 255 / 510
    // = 50, a quad 100 units wide.
    const float h = p->size * p->scale / 510.0f;
    // Corners and texture coordinates run round the quad in the same order, so index k must mean
    // the same corner in both tables.
    const float corner[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    const float u0 = p->mapx, v0 = p->mapy, u1 = p->mapx + p->mapsize, v1 = p->mapy + p->mapsize;
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    const float r = p->color[1] * p->colorfade, gr = p->color[2] * p->colorfade, b = p->color[3] * p->colorfade;
    // The corners lie in the particle's local plane z = 0, so the matrix's third column would add
    // nothing and is left out.
    for (int k = 0; k < 4; k++) {
        float x = corner[k][0], y = corner[k][1];
        zu_render_vertex(p->pos[0] + c[0] * x + c[1] * y, p->pos[1] + c[3] * x + c[4] * y,
                         p->pos[2] + c[6] * x + c[7] * y, r, gr, b);
        zu_render_mapchannel(uv[k][0], uv[k][1]);
    }
    zu_render_end();
}

// Draws the skin at the particle's position and angles. Size, scale, colour and fades play no part
// for a model.
void drawmodel(zu_tbase *base, zu_tparticle *p)
{
    auto *model = zu_ptr<zu_tmodel>(p->model);
    if (model->customskin != 0 || !model->skin) return;
    zu_tworld3d *world = base->world.get();
    // The sector is the one stored at launch; motion does not update it. A particle that drifts
    // elsewhere is still shown or hidden with its launch sector.
    if (zu_world3d_issectorrendered(world, p->sector) == 0) return;
    zu_skin_process(model->skin.get(), world, 0, p->pos[0], p->pos[1], p->pos[2], zu_ftoi(p->ang[0]),
                    zu_ftoi(p->ang[1]), zu_ftoi(p->ang[2]), nullptr, nullptr, 0, nullptr, 0, 0, 0.0f, 2);
}

// Here the position is in screen pixels and marks the sprite's centre. Of the three angles just
// the third is used, as the rotation in the screen plane.
void drawsprite(zu_tparticle *p)
{
    auto *bitmap = zu_ptr<zu_tbitmap>(p->bitmap);
    int mode = zu_particle_rendertodrawmode(p->render);
    if (bitmap == nullptr || mode < 0) return;
    // Unlike the quad, the side is size times scale with no division by 255: size 2 at scale 16
    // gives 32 pixels.
    const float w = p->size * p->scale;
    const int side = zu_ftoi(w);
    if (side <= 0) return;
    const int alpha = zu_ftoi((float)zu_ftoi(p->color[0]) * p->alphafade);
    // Folds the global colour and the faded particle colour into one factor per channel. The shift
    // divides by 256, so full on both sides gives 255 * 255 >> 8 = 254.
    int factor[3];
    for (int k = 0; k < 3; k++)
        factor[k] = zu_ftoi((float)p->globalcolor[k] * p->color[k + 1] * p->colorfade) >> 8;
    zu_screen_drawbitmaprotozoom(zu_ftoi(p->pos[0] - w / 2.0f), zu_ftoi(p->pos[1] - w / 2.0f), side, side, 0, 0,
                                 zu_bitmap_getsizex(bitmap), zu_bitmap_getsizey(bitmap), zu_ftoi(p->ang[2]) & 0x1fff,
                                 bitmap, mode, alpha, factor[0], factor[1], factor[2]);
}

} // namespace

// Returns -1 for a render value outside the table, which drawsprite takes as a reason to draw
// nothing.
int zu_particle_rendertodrawmode(int render) { return render < 0 || render > 25 ? -1 : drawmodes[render]; }

// Life -----------------------------------------------------------------------------------

int zu_particle_install(void)
{
    // Releases what an earlier install left, so installing twice does not leak; live particles of
    // the old pool are lost. The launch parameters are not touched.
    zu_particle_uninstall();
    tglobalparticle &g = ptr_tglobalparticle;
    g.matrix[0] = zu_eng3d_newmatrix();
    g.matrix[1] = zu_eng3d_newmatrix();
    g.pool = zu_xarray_newfreelist((int)sizeof(zu_tparticle));
    return 0;
}

int zu_particle_uninstall(void)
{
    tglobalparticle &g = ptr_tglobalparticle;
    if (g.pool != nullptr) zu_xarray_free(g.pool);
    // Taken by reference to the pointer, so clearing m clears the stored entry and a second
    // uninstall finds nothing to free.
    for (zu_teng3dmatrix *&m : g.matrix) {
        if (m != nullptr) zu_eng3d_freematrix(m);
        m = nullptr;
    }
    g.pool = nullptr;
    return 0;
}

int zu_particle_setdefaultparam(void)
{
    // Goes first because setcolor and setscale below derive their steps from this life of 2000:
    // alpha falling from 255 to 0 gets a step of -255 / 2000 = -0.1275 per timer unit.
    zu_particle_setflag(0x18c, 2000, 0.01f);
    zu_particle_setinstance(nullptr, nullptr, nullptr, 25, 0.0f, 0.0f, 255.0f, 100.0f);
    zu_particle_setpos(0.0f, 0.0f, 0.0f, -1);
    zu_particle_setang(0.0f, 0.0f, 0.0f);
    zu_particle_setemitersize(50.0f, 50.0f, 50.0f);
    zu_particle_setvector(0.0f, 0.0f, 0.0f);
    zu_particle_setrotation(0.0f, 0.0f, 0.0f);
    zu_particle_setglobalcolor(255, 255, 255);
    zu_particle_setstartcolor(0, 0);
    zu_particle_setcolor(255.0f, 255.0f, 255.0f, 255.0f, 0.0f, 255.0f, 255.0f, 255.0f);
    zu_particle_setscale(255.0f, 255.0f);
    zu_particle_setgravity(0.0f, 0.0001f, 0.0f);
    return 0;
}

// Launch parameters ----------------------------------------------------------------------

int zu_particle_setflag(int flags, int lifecount, float maxspeed)
{
    tglobalparticle &g = ptr_tglobalparticle;
    g.flags = flags;
    // A life of 0 means that the particle does not expire; negative values are folded into that
    // case.
    g.lifecount = lifecount < 0 ? 0 : lifecount;
    g.maxspeed = maxspeed;
    return 0;
}

// Stores the bare pointers, and launch passes their addresses on to the particles. The model,
// material and bitmap must therefore stay alive as long as a particle that uses them.
int zu_particle_setinstance(zu_tmodel *model, zu_tmaterial3d *material, zu_tbitmap *bitmap, int render, float mapx,
                            float mapy, float mapsize, float size)
{
    tglobalparticle &g = ptr_tglobalparticle;
    g.model = model;
    g.material = material;
    g.bitmap = bitmap;
    g.render = render;
    g.mapx = mapx;
    g.mapy = mapy;
    g.mapsize = mapsize;
    g.size = size;
    return 0;
}

namespace {

int set3(float *to, float x, float y, float z)
{
    to[0] = x;
    to[1] = y;
    to[2] = z;
    return 0;
}

} // namespace

int zu_particle_setpos(float x, float y, float z, int sector)
{
    ptr_tglobalparticle.sector = sector;
    return set3(ptr_tglobalparticle.pos, x, y, z);
}

int zu_particle_setang(float x, float y, float z) { return set3(ptr_tglobalparticle.ang, x, y, z); }
int zu_particle_setemitersize(float x, float y, float z) { return set3(ptr_tglobalparticle.emitersize, x, y, z); }
int zu_particle_setvector(float x, float y, float z) { return set3(ptr_tglobalparticle.vector, x, y, z); }
int zu_particle_setrotation(float x, float y, float z) { return set3(ptr_tglobalparticle.rotation, x, y, z); }

int zu_particle_setglobalcolor(int r, int g, int b)
{
    int32_t *c = ptr_tglobalparticle.globalcolor;
    c[0] = r;
    c[1] = g;
    c[2] = b;
    return 0;
}

// Sets the fade-in. A time of 0 starts fully visible with no step; a time of 500 starts at 0 and
// rises by 0.002 per timer unit, reaching 1 after 500. The fades multiply the colours, apart from
// the colour steps of setcolor.
int zu_particle_setstartcolor(int alphatime, int colortime)
{
    tglobalparticle &g = ptr_tglobalparticle;
    g.alphafade = alphatime != 0 ? 0.0f : 1.0f;
    g.alphafadestep = alphatime != 0 ? 1.0f / (float)alphatime : 0.0f;
    g.colorfade = colortime != 0 ? 0.0f : 1.0f;
    g.colorfadestep = colortime != 0 ? 1.0f / (float)colortime : 0.0f;
    return 0;
}

// Colours run alpha, red, green, blue. The step spreads the change over the life current at this
// call, so a later setflag with another life leaves it out of date. With life 0 the start colour
// stays.
int zu_particle_setcolor(float sa, float sr, float sg, float sb, float ea, float er, float eg, float eb)
{
    tglobalparticle &g = ptr_tglobalparticle;
    const float start[4] = {sa, sr, sg, sb}, end[4] = {ea, er, eg, eb};
    for (int k = 0; k < 4; k++) {
        g.color[k] = start[k];
        g.colorstep[k] = g.lifecount != 0 ? (end[k] - start[k]) / (float)g.lifecount : 0.0f;
    }
    return 0;
}

// Like setcolor, depends on the life already stored; with life 0 the scale stays at its start
// value.
int zu_particle_setscale(float start, float end)
{
    tglobalparticle &g = ptr_tglobalparticle;
    g.scale = start;
    g.scalestep = g.lifecount != 0 ? (end - start) / (float)g.lifecount : 0.0f;
    return 0;
}

// Speed lifts the particle at launch and factor pulls it back. Y grows downwards here, so ground
// is the largest y a colliding particle may reach.
int zu_particle_setgravity(float speed, float factor, float ground)
{
    tglobalparticle &g = ptr_tglobalparticle;
    g.gravityspeed = speed;
    g.gravityfactor = factor;
    g.ground = ground;
    return 0;
}

// Particles ------------------------------------------------------------------------------

int zu_particle_launch(zu_tbase *, int count)
{
    tglobalparticle &g = ptr_tglobalparticle;
    // Without a pool there is no cell to write into.
    if (count < 0 || g.pool == nullptr) return -1;
    // When a cell cannot be had the loop stops with -1, but the particles launched before that
    // remain in the pool.
    for (int i = 0; i < count; i++) {
        auto *p = static_cast<zu_tparticle *>(zu_xarray_insertcell(g.pool, 0));
        if (p == nullptr) return -1;
        p->flags = g.flags;
        p->lifecount = g.lifecount;
        // The random factor runs from -1 to just under 1, so the emitter size is a half extent: 50
        // spreads particles from 50 below the position to just under 50 above it on that axis.
        for (int k = 0; k < 3; k++)
            p->pos[k] = g.pos[k] + g.emitersize[k] * (float)((int)(draw() & 0x1ffffu) - 0x10000) / 65536.0f;
        p->sector = g.sector;
        p->model = zu_addr32(g.model);
        p->material = zu_addr32(g.material);
        p->bitmap = zu_addr32(g.bitmap);
        p->render = g.render;
        p->mapx = g.mapx;
        p->mapy = g.mapy;
        p->mapsize = g.mapsize;
        p->size = g.size;
        const bool gravity = (g.flags & ZU_PARTICLE_GRAVITY) != 0;
        if ((g.flags & ZU_PARTICLE_RANDOMDIRECTION) != 0) {
            for (int k = 0; k < 3; k++) {
                // Under gravity the height comes from the arc formula in display, so a random
                // direction gives no vertical drift of its own.
                if (k == 1 && gravity) {
                    p->vector[1] = 0.0f;
                    continue;
                }
                // The random part is about -1 to 1 before the division by 256. The set vector is
                // added first and so acts as a bias on the direction.
                p->vector[k] = (g.vector[k] + (float)((int)(draw() & 0x1ffu) - 256) / 255.0f) / 256.0f;
            }
        } else {
            for (int k = 0; k < 3; k++)
                p->vector[k] = g.vector[k];
        }
        if (gravity) {
            p->starty = p->pos[1];
            // One random number serves both values, so a stronger throw also gets a stronger pull:
            // r = 0.5 gives half the set speed and 1.5 times the set factor.
            const float r = (float)(draw() & 0xffffu) / 65535.0f;
            p->gravityspeed = r * g.gravityspeed;
            p->gravityfactor = g.gravityfactor * (1.0f + r);
            p->gravityclock = 0;
        }
        // A random angle covers one full turn, 0 to 8191.
        for (int k = 0; k < 3; k++)
            p->ang[k] = (g.flags & ZU_PARTICLE_RANDOMANGLE) != 0 ? (float)(draw() & 0x1fffu) : g.ang[k];
        p->maxspeed = g.maxspeed;
        // Applied to random and set directions alike, after the choice above, so the vector ends
        // up as distance per timer unit.
        for (float &v : p->vector)
            v *= g.maxspeed;
        // Random rotation is a whole number from -4 to 3 per axis, 0 included, in angle units per
        // timer unit.
        for (int k = 0; k < 3; k++)
            p->rotation[k] = (g.flags & ZU_PARTICLE_RANDOMROTATION) != 0 ? (float)((int)(draw() & 7u) - 4)
                                                                         : g.rotation[k];
        p->colorfade = g.colorfade;
        p->colorfadestep = g.colorfadestep;
        p->alphafade = g.alphafade;
        p->alphafadestep = g.alphafadestep;
        for (int k = 0; k < 3; k++)
            p->globalcolor[k] = g.globalcolor[k];
        for (int k = 0; k < 4; k++) {
            p->color[k] = g.color[k];
            p->colorstep[k] = g.colorstep[k];
        }
        // The random factor touches the start scale but not the step, so particles of one launch
        // keep their differences in size until the clamp in display evens them out.
        p->scale = (g.flags & ZU_PARTICLE_RANDOMSCALE) != 0 ? g.scale * (float)(draw() & 0xffu) / 255.0f : g.scale;
        p->scalestep = g.scalestep;
        p->ground = g.ground;
        p->count = 0;
    }
    return 0;
}

// The particle must be a live cell of this pool; just null is checked.
int zu_particle_delete(zu_tparticle *particle)
{
    if (particle == nullptr || ptr_tglobalparticle.pool == nullptr) return 0;
    zu_xarray_deletecurrentcell(ptr_tglobalparticle.pool, particle);
    return 0;
}

int zu_particle_deleteall(void)
{
    if (ptr_tglobalparticle.pool != nullptr) zu_xarray_deleteall(ptr_tglobalparticle.pool);
    return 0;
}

// Null before install and after uninstall.
zu_txarray *zu_particle_getxarray(void) { return ptr_tglobalparticle.pool; }

// Keeps 0 <= min <= max: asking for 5 and 3 stores 5 and 5.
int zu_particle_setzlimit(float min, float max)
{
    tglobalparticle &g = ptr_tglobalparticle;
    g.zlimitmin = min < 0.0f ? 0.0f : min;
    g.zlimitmax = max < g.zlimitmin ? g.zlimitmin : max;
    return 0;
}

int zu_particle_getzlimit(float *min, float *max)
{
    if (min != nullptr) *min = ptr_tglobalparticle.zlimitmin;
    if (max != nullptr) *max = ptr_tglobalparticle.zlimitmax;
    return 0;
}

// The frame ------------------------------------------------------------------------------

int zu_particle_display(zu_tbase *base)
{
    tglobalparticle &g = ptr_tglobalparticle;
    if (g.pool == nullptr) return 0;
    void *first = zu_xarray_getcellfirst(g.pool, 0);
    if (first == nullptr) return 0;
    zu_tworld3d *world = base != nullptr ? base->world.get() : nullptr;
    if (base != nullptr) zu_render_camera(base->camerapos[0], base->camerapos[1], base->camerapos[2],
                                          zu_world3d_getmatrix(world));
    // Read once, so that all particles advance by the same time in this call.
    const int ms = zu_sys_gettimer();
    const float t = (float)ms;
    // The depth window counts in 2D alone, and then if at least one limit is above 1; otherwise
    // the limits are ignored.
    const bool window = base == nullptr && (g.zlimitmin > 1.0f || g.zlimitmax > 1.0f);
    const float zmin = g.zlimitmin, zmax = g.zlimitmax;
    for (void *cell = first; cell != nullptr;) {
        auto *p = static_cast<zu_tparticle *>(cell);
        // The next cell is fetched before the work on this one, because the particle may be
        // deleted below and its cell could then no longer lead on.
        cell = zu_xarray_getnextcell(g.pool, cell);
        // A particle outside the window is skipped whole: it neither moves nor ages, and so does
        // not expire, until the window takes it in again.
        if (window && (p->pos[2] < zmin || p->pos[2] > zmax)) continue;
        const int32_t flags = p->flags;
        if ((flags & ZU_PARTICLE_GRAVITY) != 0) {
            const float k = (float)p->gravityclock;
            p->pos[0] += p->vector[0] * t;
            // Height is computed afresh from starty, not added up. With speed 0.05 and factor
            // 0.0001, clock 100 gives 100 * (0.01 - 0.05) = -4, which is 4 units up; at clock 500
            // the particle is back at its start height. The clock and count are advanced after
            // use, so the first frame shows the start height.
            p->pos[1] = (float)p->count * p->vector[1] + p->starty + k * (k * p->gravityfactor - p->gravityspeed);
            p->pos[2] += p->vector[2] * t;
            p->gravityclock += ms;
        } else {
            for (int k = 0; k < 3; k++)
                p->pos[k] += p->vector[k] * t;
        }
        // Jitters the position by up to about a tenth of maxspeed * t per axis: 0.01 over 20 units
        // gives at most 0.02. For a gravity particle the y part does not add up, since the height
        // is recomputed next frame.
        if ((flags & ZU_PARTICLE_RANDOMVECTOR) != 0) {
            const float s = p->maxspeed * t / 2550.0f;
            for (float &v : p->pos)
                v += s * (float)((int)(draw() & 0x1ffu) - 256);
        }
        for (int k = 0; k < 3; k++) {
            // The shift relies on the three lock flags being consecutive bits in the order x, y,
            // z. A locked axis takes the camera's angle, so the particle keeps facing with the
            // view; the lock has no effect in 2D.
            if (base != nullptr && (flags & (ZU_PARTICLE_LOCKANGX << k)) != 0)
                p->ang[k] = (float)base->cameraang[k];
            else
                p->ang[k] = wrapangle(p->ang[k] + p->rotation[k] * t);
        }
        for (int k = 0; k < 4; k++)
            p->color[k] = clamp255(p->color[k] + p->colorstep[k] * t);
        // Once the fade has reached 1 it is pinned there and its step cleared, so that the colour
        // settles at its plain value.
        if (p->colorfade >= 1.0f) {
            p->colorfade = 1.0f;
            p->colorfadestep = 0.0f;
        } else {
            p->colorfade += p->colorfadestep * t;
        }
        if (p->alphafade >= 1.0f) {
            p->alphafade = 1.0f;
            p->alphafadestep = 0.0f;
        } else {
            p->alphafade += p->alphafadestep * t;
        }
        p->scale = clamp255(p->scale + p->scalestep * t);
        // A bounce puts the particle on the ground and restarts the arc from there. The absolute
        // value makes the new throw go upwards even if the old speed was negative, and the
        // division damps it: 0.6 becomes 0.5. Sideways motion slows by the same ratio.
        if ((flags & ZU_PARTICLE_COLLISION) != 0 && p->pos[1] > p->ground) {
            p->pos[1] = p->starty = p->ground;
            p->gravityclock = 0;
            p->gravityspeed = std::fabs(p->gravityspeed) / 1.2f;
            p->vector[0] /= 1.2f;
            p->vector[2] /= 1.2f;
        }
        p->count += ms;
        // Strictly greater, so a particle with life 2000 is still drawn at count 2000. The check
        // stands before the drawing, so an expired one is not shown again.
        if (p->lifecount != 0 && p->count > p->lifecount) {
            zu_xarray_deletecurrentcell(g.pool, p);
            continue;
        }
        // Tested on the stored address, so drawmodel can rely on a model being there; particles
        // without one become quads.
        if (base != nullptr) {
            if (p->model != 0)
                drawmodel(base, p);
            else
                drawquad(g, p);
        } else if (!window || (p->pos[2] >= zmin && p->pos[2] <= zmax)) {
            drawsprite(p);
        }
    }
    return 0;
}

// One particle ---------------------------------------------------------------------------

namespace {

// Lets callers pass null for the values they do not want.
template <typename T> void out(T *to, T value)
{
    if (to != nullptr) *to = value;
}

// For a null particle v is not read and the outputs become 0, which is why the callers may pass a
// null v along with it.
int get3(const zu_tparticle *p, const float *v, float *x, float *y, float *z)
{
    out(x, p != nullptr ? v[0] : 0.0f);
    out(y, p != nullptr ? v[1] : 0.0f);
    out(z, p != nullptr ? v[2] : 0.0f);
    return 0;
}

} // namespace

int zu_particle_getflag(zu_tparticle *particle) { return particle == nullptr ? 0 : particle->flags; }

zu_tmodel *zu_particle_getmodel(zu_tparticle *particle)
{
    return particle == nullptr ? nullptr : zu_ptr<zu_tmodel>(particle->model);
}

zu_tmaterial3d *zu_particle_getmaterial(zu_tparticle *particle)
{
    return particle == nullptr ? nullptr : zu_ptr<zu_tmaterial3d>(particle->material);
}

int zu_particle_getrender(zu_tparticle *particle) { return particle == nullptr ? 0 : particle->render; }

int zu_particle_getcoordmap(zu_tparticle *particle, float *mapx, float *mapy, float *mapsize)
{
    // Reads three floats starting at mapx, so mapx, mapy and mapsize must stay adjacent and in
    // this order in zu_tparticle.
    return get3(particle, particle != nullptr ? &particle->mapx : nullptr, mapx, mapy, mapsize);
}

int zu_particle_getpos(zu_tparticle *particle, float *x, float *y, float *z)
{
    return get3(particle, particle != nullptr ? particle->pos : nullptr, x, y, z);
}

int zu_particle_getang(zu_tparticle *particle, float *x, float *y, float *z)
{
    return get3(particle, particle != nullptr ? particle->ang : nullptr, x, y, z);
}

int zu_particle_getglobalcolor(zu_tparticle *particle, int *r, int *g, int *b)
{
    out(r, particle != nullptr ? (int)particle->globalcolor[0] : 0);
    out(g, particle != nullptr ? (int)particle->globalcolor[1] : 0);
    out(b, particle != nullptr ? (int)particle->globalcolor[2] : 0);
    return 0;
}

// Gives the colour as the fades leave it, but the steps raw: color 200 with a fade of 0.5 reports
// 100. The global colour is not included.
int zu_particle_getcolor(zu_tparticle *particle, float *a, float *r, float *g, float *b, float *da, float *dr,
                         float *dg, float *db)
{
    // An all-zero particle stands in for null, so one set of expressions serves both cases.
    const zu_tparticle zero{};
    const zu_tparticle &p = particle != nullptr ? *particle : zero;
    out(a, p.color[0] * p.alphafade);
    out(r, p.color[1] * p.colorfade);
    out(g, p.color[2] * p.colorfade);
    out(b, p.color[3] * p.colorfade);
    out(da, p.colorstep[0]);
    out(dr, p.colorstep[1]);
    out(dg, p.colorstep[2]);
    out(db, p.colorstep[3]);
    return 0;
}

int zu_particle_getscale(zu_tparticle *particle, float *scale, float *reserved, float *scalestep)
{
    // Depends on the layout of zu_tparticle: the float after scale and then scalestep must follow
    // it directly.
    return get3(particle, particle != nullptr ? &particle->scale : nullptr, scale, reserved, scalestep);
}

int zu_particle_getvector(zu_tparticle *particle, float *x, float *y, float *z)
{
    return get3(particle, particle != nullptr ? particle->vector : nullptr, x, y, z);
}

int zu_particle_getrotation(zu_tparticle *particle, float *x, float *y, float *z, float *r0, float *r1, float *r2)
{
    get3(particle, particle != nullptr ? particle->rotation : nullptr, x, y, z);
    // The second triple comes from elements 3 to 5 of the rotation array, which launch does not
    // fill.
    return get3(particle, particle != nullptr ? particle->rotation + 3 : nullptr, r0, r1, r2);
}

float zu_particle_getground(zu_tparticle *particle) { return particle == nullptr ? 0.0f : particle->ground; }
int zu_particle_getlifecount(zu_tparticle *particle) { return particle == nullptr ? 0 : particle->lifecount; }
float zu_particle_getmaxspeed(zu_tparticle *particle) { return particle == nullptr ? 0.0f : particle->maxspeed; }
float zu_particle_getstarty(zu_tparticle *particle) { return particle == nullptr ? 0.0f : particle->starty; }

int zu_particle_getgravity(zu_tparticle *particle, float *speed, float *factor, int *clock)
{
    out(speed, particle != nullptr ? particle->gravityspeed : 0.0f);
    out(factor, particle != nullptr ? particle->gravityfactor : 0.0f);
    out(clock, particle != nullptr ? (int)particle->gravityclock : 0);
    return 0;
}

int zu_particle_getcount(zu_tparticle *particle) { return particle == nullptr ? 0 : particle->count; }

void *zu_particle_getuserpointer(zu_tparticle *particle)
{
    return particle == nullptr ? nullptr : zu_ptr<void>(particle->userpointer);
}

int zu_particle_setuserpointer(zu_tparticle *particle, void *pointer)
{
    // Kept as a 32-bit address, like the model, material and bitmap, and turned back by zu_ptr in
    // the getter. The particle does not own what it points to.
    if (particle != nullptr) particle->userpointer = zu_addr32(pointer);
    return 0;
}

// For a gravity particle the new y lasts until the next display, which recomputes the height from
// starty; x and z carry on from the new place.
int zu_particle_changepos(zu_tparticle *particle, float x, float y, float z)
{
    return particle == nullptr ? 0 : set3(particle->pos, x, y, z);
}

// An axis locked to the camera is overwritten at the next 3D display.
int zu_particle_changeang(zu_tparticle *particle, float x, float y, float z)
{
    return particle == nullptr ? 0 : set3(particle->ang, x, y, z);
}

// The scale step stays in force, so the next display goes on from this value and clamps the result
// to 0 to 255.
int zu_particle_changescale(zu_tparticle *particle, float scale)
{
    if (particle != nullptr) particle->scale = scale;
    return 0;
}
