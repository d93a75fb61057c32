// Velkoran Zu liquids: rippling water on a grid of nodes.
#include "zu_liquid.h"

#include "zu_base.h"
#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_render.h"
#include "zu_sys.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Simulates a water surface as a grid of heights and velocities and draws it as quads.
// zu_liquid_setsubdiv has to make the grid first; without one there is nothing to step or draw.
// zu_liquid_manage then advances the scroll phase and the nodes, and zu_liquid_display reads both
// to place, shade and texture the quads. Each of the two looks up the liquid's sector again,
// starting from the stored one, and gives up when that sector was not rendered. The setters only
// store values, which the next manage or display picks up. On a null liquid the getters answer
// zero or null and the setters do nothing.
tliquidnode *nodes(zu_tliquid *liquid)
{
    return liquid->grid ? static_cast<tliquidnode *>(zu_xarray_getptrcell(liquid->grid.get())) : nullptr;
}

// Clears the reference as well as the block, so a freed grid reads as "not subdivided" to nodes()
// and to every test of liquid->grid.
void freegrid(zu_tliquid *liquid)
{
    if (liquid->grid) zu_xarray_free(liquid->grid.get());
    liquid->grid = {};
}

float clampunit(float h) { return h < -1.0f ? -1.0f : (h > 1.0f ? 1.0f : h); }

// The world of the base, null without one.
zu_tworld3d *worldof(zu_tbase *base) { return base == nullptr ? nullptr : base->world.get(); }

// Finds the liquid's sector from the one it had; false when the frame did
// not render it (no world counts as not rendered).
bool inrenderedsector(zu_tliquid *liquid, zu_tbase *base)
{
    zu_tworld3d *world = worldof(base);
    if (world == nullptr) {
        liquid->sector = -1;
        return false;
    }
    // The previous sector is handed in as the starting point of the search, which is why it is
    // kept in the record between frames.
    liquid->sector = zu_world3d_testsector(world, liquid->sector, liquid->pos[0], liquid->pos[1], liquid->pos[2]);
    return zu_world3d_issectorrendered(world, liquid->sector) != 0;
}

} // namespace

// The cleared record has a null grid, so a new liquid is neither stepped nor drawn until it is
// subdivided.
zu_tliquid *zu_liquid_new(void) { return static_cast<zu_tliquid *>(zu_mem_clearalloc((int)sizeof(zu_tliquid))); }

void zu_liquid_free(zu_tliquid *liquid)
{
    if (liquid == nullptr) return;
    // Both words must be set, so a parent without a callback is left alone. The callback runs
    // while the record and its grid are still intact.
    if (liquid->parentclass != 0 && liquid->deleteparentclass != 0)
        zu_ptr<void(void *)>(liquid->deleteparentclass)(zu_ptr<void>(liquid->parentclass));
    freegrid(liquid);
    zu_mem_dealloc(liquid);
}

void *zu_liquid_getparentclass(zu_tliquid *liquid) { return liquid == nullptr ? nullptr : zu_ptr(liquid->parentclass); }

void zu_liquid_setparentclass(zu_tliquid *liquid, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (liquid == nullptr) return;
    // Replaces the earlier owner without calling its callback; only zu_liquid_free runs the one
    // stored last.
    liquid->parentclass = zu_addr32(parentclass);
    liquid->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
}

void zu_liquid_setsubdiv(zu_tliquid *liquid, int sx, int sy)
{
    if (liquid == nullptr || sx < 0 || sy < 0) return;
    // A script's counts are not trusted with the size of the block.
    const int64_t nx = 2 * (int64_t)sx + 1, ny = 2 * (int64_t)sy + 1;
    if (nx * ny > (int64_t)(INT_MAX / (int)sizeof(tliquidnode))) return;
    const int count = (int)(nx * ny);
    // Pointers obtained from zu_liquid_getnode point into the old block and are dead from here on.
    freegrid(liquid);
    liquid->subdiv[0] = sx;
    liquid->subdiv[1] = sy;
    zu_txarray *grid = zu_xarray_newarray((int)sizeof(tliquidnode));
    zu_xarray_insertblock(grid, 0, count);
    zu_p32set(liquid->grid, grid);
    // Needs the grid already stored, since nodes() goes through liquid->grid. Zero height and
    // velocity put the surface at rest at pos[1].
    memset(nodes(liquid), 0, sizeof(tliquidnode) * (size_t)count);
    liquid->phase[0] = liquid->phase[1] = 0;
}

void zu_liquid_getsubdiv(zu_tliquid *liquid, int *sx, int *sy)
{
    if (sx != nullptr) *sx = liquid == nullptr ? 0 : liquid->subdiv[0];
    if (sy != nullptr) *sy = liquid == nullptr ? 0 : liquid->subdiv[1];
}

tliquidnode *zu_liquid_getnode(zu_tliquid *liquid, int i, int j)
{
    if (liquid == nullptr || !liquid->grid) return nullptr;
    const int sx = liquid->subdiv[0], sy = liquid->subdiv[1];
    if (i < -sx || i > sx || j < -sy || j > sy) return nullptr;
    // Shifts both indices to start at 0, with i running fastest. With sx = 2 and sy = 1 a row has
    // 5 nodes, so (-2, -1) is cell 0 and (0, 0) is cell 1 * 5 + 2 = 7, the middle of 15.
    return nodes(liquid) + (ptrdiff_t)(j + sy) * (2 * sx + 1) + (i + sx);
}

void zu_liquid_getpos(zu_tliquid *liquid, float *x, float *y, float *z)
{
    if (x != nullptr) *x = liquid == nullptr ? 0.0f : liquid->pos[0];
    if (y != nullptr) *y = liquid == nullptr ? 0.0f : liquid->pos[1];
    if (z != nullptr) *z = liquid == nullptr ? 0.0f : liquid->pos[2];
}

void zu_liquid_setpos(zu_tliquid *liquid, float x, float y, float z)
{
    if (liquid == nullptr) return;
    liquid->pos[0] = x, liquid->pos[1] = y, liquid->pos[2] = z;
}

void zu_liquid_getsize(zu_tliquid *liquid, float *x, float *y)
{
    if (x != nullptr) *x = liquid == nullptr ? 0.0f : liquid->size[0];
    if (y != nullptr) *y = liquid == nullptr ? 0.0f : liquid->size[1];
}

void zu_liquid_setsize(zu_tliquid *liquid, float x, float y)
{
    if (liquid == nullptr) return;
    liquid->size[0] = x, liquid->size[1] = y;
}

namespace {

// Shared by the diffuse and specular getters. A null c stands for a null liquid and gives zeros;
// null outputs are skipped.
void getcolor(const int32_t *c, int *a, int *r, int *g, int *b)
{
    if (a != nullptr) *a = c == nullptr ? 0 : c[0];
    if (r != nullptr) *r = c == nullptr ? 0 : c[1];
    if (g != nullptr) *g = c == nullptr ? 0 : c[2];
    if (b != nullptr) *b = c == nullptr ? 0 : c[3];
}

} // namespace

void zu_liquid_getdiffusecolor(zu_tliquid *liquid, int *a, int *r, int *g, int *b)
{
    getcolor(liquid == nullptr ? nullptr : liquid->diffusecolor, a, r, g, b);
}

void zu_liquid_setdiffusecolor(zu_tliquid *liquid, int a, int r, int g, int b)
{
    if (liquid == nullptr) return;
    int32_t *c = liquid->diffusecolor;
    c[0] = a, c[1] = r, c[2] = g, c[3] = b;
}

zu_tmaterial3d *zu_liquid_getdiffusematerial(zu_tliquid *liquid)
{
    return liquid == nullptr ? nullptr : liquid->diffusematerial.get();
}

// Only the reference changes: the material held before is not released here.
void zu_liquid_setdiffusematerial(zu_tliquid *liquid, zu_tmaterial3d *material)
{
    if (liquid != nullptr) zu_p32set(liquid->diffusematerial, material);
}

void zu_liquid_getspecularcolor(zu_tliquid *liquid, int *a, int *r, int *g, int *b)
{
    getcolor(liquid == nullptr ? nullptr : liquid->specularcolor, a, r, g, b);
}

void zu_liquid_setspecularcolor(zu_tliquid *liquid, int a, int r, int g, int b)
{
    if (liquid == nullptr) return;
    int32_t *c = liquid->specularcolor;
    c[0] = a, c[1] = r, c[2] = g, c[3] = b;
}

zu_tmaterial3d *zu_liquid_getspecularmaterial(zu_tliquid *liquid)
{
    return liquid == nullptr ? nullptr : liquid->specularmaterial.get();
}

void zu_liquid_setspecularmaterial(zu_tliquid *liquid, zu_tmaterial3d *material)
{
    if (liquid != nullptr) zu_p32set(liquid->specularmaterial, material);
}

float zu_liquid_getwavesize(zu_tliquid *liquid) { return liquid == nullptr ? 0.0f : liquid->wavesize; }

// Heights are stored without this scale, so changing it stretches the drawn waves and the
// visibility box at once and leaves the simulation alone.
void zu_liquid_setwavessize(zu_tliquid *liquid, float size)
{
    if (liquid != nullptr) liquid->wavesize = size;
}

void zu_liquid_getscroll(zu_tliquid *liquid, int *x, int *y)
{
    if (x != nullptr) *x = liquid == nullptr ? 0 : liquid->scroll[0];
    if (y != nullptr) *y = liquid == nullptr ? 0 : liquid->scroll[1];
}

// Negative values scroll backwards through the wrap of the phase: from 0, a 10 ms frame at -1
// gives -10, which masks to 65526.
void zu_liquid_setscroll(zu_tliquid *liquid, int x, int y)
{
    if (liquid == nullptr) return;
    liquid->scroll[0] = x, liquid->scroll[1] = y;
}

// Simulation ---------------------------------------------------------------------------------

float zu_liquid_getstep(int time)
{
    float k = (float)time * 0.03f / 7.0f;
    // A 16 ms frame gives about 0.069; the cap takes over from 94 ms, so a long pause cannot give
    // the nodes one huge push.
    return k > 0.4f ? 0.4f : k;
}

void zu_liquid_manage(zu_tliquid *liquid, zu_tbase *base)
{
    if (liquid == nullptr || !liquid->grid) return;
    const float k = zu_liquid_getstep(zu_driver_gettimer());
    if (!inrenderedsector(liquid, base)) return;
    zu_tworld3d *world = worldof(base);
    const int sx = liquid->subdiv[0], sy = liquid->subdiv[1];
    // Half extents of a deliberately loose box. With sx = 8 and size[0] = 5 the quads reach at
    // most 85 from the centre, while hx is 160.
    const float hx = (float)sx * liquid->size[0] * 4.0f, hy = liquid->wavesize * 4.0f;
    const float hz = (float)sy * liquid->size[1] * 4.0f;
    const float radius = std::sqrt(hx * hx + hy * hy + hz * hz);
    // Out of view the scroll phase stops along with the nodes, so both resume from where they
    // were.
    if (zu_world3d_issphereboxvisible(world, liquid->sector, liquid->pos[0], liquid->pos[1], liquid->pos[2], radius, hx,
                                      hy, hz) == 0)
        return;
    // Unsigned so that a long frame times a fast scroll wraps instead of
    // overflowing.
    for (int a = 0; a < 2; a++)
        liquid->phase[a] =
            (int32_t)(((uint32_t)liquid->phase[a] + (uint32_t)zu_driver_gettimer() * (uint32_t)liquid->scroll[a]) &
                      0xffffu);
    tliquidnode *grid = nodes(liquid);
    // The border is fixed: only nodes with all four neighbours inside the
    // grid move, and a drop lifts only neighbours that are not on the
    // border, so nothing is read or written outside the grid.
    const int row = 2 * sx + 1;
    auto at = [&](int i, int j) -> tliquidnode & { return grid[(ptrdiff_t)(j + sy) * row + (i + sx)]; };
    auto interior = [&](int i, int j) { return i > -sx && i < sx && j > -sy && j < sy; };
    // Nodes are updated in place: the neighbours at i - 1 and j - 1 already hold this step's
    // heights, those at i + 1 and j + 1 still the last step's. The loop order is therefore part of
    // the motion. With sx or sy at 0 nothing moves.
    for (int i = -sx + 1; i < sx; i++)
        for (int j = -sy + 1; j < sy; j++) {
            tliquidnode &n = at(i, j);
            const float h = n.height;
            const float sum = at(i - 1, j).height + at(i + 1, j).height + at(i, j - 1).height + at(i, j + 1).height;
            // The pull is k * (sum - 5h) / 8, so even a raised flat patch sinks back to rest, and
            // 0.9 damps the speed. With h = 0.8, still neighbours at 0 and k = 0.4, v is -0.2 and
            // the new height 0.6.
            float v = 0.9f * n.velocity + k * ((sum + 3.0f * h) / 8.0f - h);
            // A drop falls when seven random bits are all zero, about once in 128 updates of a
            // node. It changes the speed by at most 256 / 2048 = 0.125.
            if ((zu_sys_getrandom() & 0x7f) == 0) {
                v += (float)zu_sys_getsegmentrandom(-256, 256) / 2048.0f;
                const int ni[4] = {i - 1, i, i + 1, i}, nj[4] = {j, j - 1, j, j + 1};
                // The neighbours' heights are replaced by v, not raised by it. The two not yet
                // visited move on from that value in this same step; the two already visited keep
                // it until the next.
                for (int m = 0; m < 4; m++)
                    if (interior(ni[m], nj[m])) at(ni[m], nj[m]).height = v;
            }
            n.velocity = v;
            n.height = clampunit(h + v);
        }
}

// Display --------------------------------------------------------------------------------------

void zu_liquid_display(zu_tliquid *liquid, zu_tbase *base)
{
    if (liquid == nullptr) return;
    // Passing this test also means base and its world are not null, which the camera call below
    // relies on.
    if (!inrenderedsector(liquid, base)) return;
    tliquidnode *grid = nodes(liquid);
    if (grid == nullptr) return;
    const zu_tliquid &l = *liquid;
    zu_render_camera(base->camerapos[0], base->camerapos[1], base->camerapos[2], zu_world3d_getmatrix(worldof(base)));
    zu_render_shader(0, zu_material3d_gethandle3dindex(l.diffusematerial.get()), l.diffusecolor[0], l.diffusecolor[1],
                     l.diffusecolor[2], l.diffusecolor[3], ZU_RENDER_GOURMAPTRANS);
    zu_render_shader(1, zu_material3d_gethandle3dindex(l.specularmaterial.get()), 255, l.specularcolor[1],
                     l.specularcolor[2], l.specularcolor[3], ZU_RENDER_GOURMAPADD);
    const int sx = l.subdiv[0], sy = l.subdiv[1], row = 2 * sx + 1;
    // The high byte of the phase is the texture offset, 0 to 255, so a scroll of 256 moves the map
    // one unit per ms.
    const float px = (float)(l.phase[0] >> 8), py = (float)(l.phase[1] >> 8);
    const float ex = base->camerapos[0], ey = base->camerapos[1], ez = base->camerapos[2];
    // Stops one short of sx and sy because each quad also reads the nodes at i + 1 and j + 1.
    for (int i = -sx; i < sx; i++)
        for (int j = -sy; j < sy; j++) {
            const tliquidnode *n0 = grid + (ptrdiff_t)(j + sy) * row + (i + sx);
            // Corners go round the quad: (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1). vx, vz,
            // du and dv below must keep this order.
            const float hk[4] = {n0[0].height, n0[1].height, n0[row + 1].height, n0[row].height};
            const float cx = l.pos[0] + 2.0f * l.size[0] * (float)i, cz = l.pos[2] + 2.0f * l.size[1] * (float)j;
            const float x0 = cx - l.size[0], x1 = cx + l.size[0], z0 = cz - l.size[1], z1 = cz + l.size[1];
            float y[4], c[4];
            for (int m = 0; m < 4; m++) {
                y[m] = l.pos[1] + hk[m] * l.wavesize;
                // Crests are dark and troughs bright: height 0 gives 128, 0.25 gives 64, and -0.5
                // gives 256, cut to 255.
                float b = 128.0f - 256.0f * hk[m];
                c[m] = b < 64.0f ? 64.0f : (b > 255.0f ? 255.0f : b);
            }
            // All three points take the first corner's height, so the reflection is that of a
            // level face; the waves enter it through c below.
            const float p0[3] = {x0, y[0], z0}, p1[3] = {x1, y[0], z0}, p2[3] = {x1, y[0], z1};
            float st[6];
            zu_eng3d_facerefmap(ex, ey, ez, p0, p1, p2, st);
            const float vx[4] = {x0, x1, x1, x0}, vz[4] = {z0, z0, z1, z1};
            const float du[4] = {px, px + 255.0f, px + 255.0f, px}, dv[4] = {py, py, py + 255.0f, py + 255.0f};
            const int ref[4] = {0, 1, 2, 2}; // the fourth corner reuses the third's reflection
            zu_render_begin(2);
            for (int m = 0; m < 4; m++) {
                zu_render_vertex(vx[m], y[m], vz[m], c[m], c[m], c[m]);
                zu_render_mapchannel(du[m], dv[m]);
                // The shade also shifts the reflection, by nothing at rest and by -25.6 at height
                // 0.1, which makes it ripple with the surface.
                zu_render_mapchannel(c[m] + st[2 * ref[m]] - 128.0f, c[m] + st[2 * ref[m] + 1] - 128.0f);
            }
            zu_render_end();
        }
}
