// Velkoran Zu renderer: the immediate drawing interface. Single polygons
// given vertex by vertex are transformed, clipped and queued like faces of
// mesh objects, so that they are depth-sorted with the frame; sprites,
// points, lines, spheres and boxes are built on it.
#include "zu_render.h"

#include "zu_eng3d.h"
#include "zu_material3d.h"
#include "zu_memarray.h"

#include <cstring>

// Gathers one polygon at a time in the engine's clip buffer, turns its vertices into camera and
// screen positions, and hands what is visible to the engine's depth-keyed face list. The order is
// zu_render_begin, then zu_render_vertex for each corner followed by its zu_render_mapchannel
// calls, then zu_render_end. Camera and shader slots are read at the end and persist from one
// polygon to the next. The shapes take this path too, save spheres of few segments, which fill a
// shared grid and join it at finish(). The working buffers are global, so only one polygon can be
// under way.
trenderdirect ptr_trenderdirect;

namespace {

// The polygon's vertices after the transform (not on the heap: one per
// possible vertex).
teng3dclipvertex transformed[ZU_RENDER_NBVERTEX];

// The key comes from the farthest vertex. A polygon that straddles the far plane is held at the
// last valid key instead of being lost: with zfar 1000, depths 900 to 1200 give 999, while 1000 to
// 1200 give 1200, which the callers refuse.
int keyof(float zmin, float zmax)
{
    int zfar = ptr_teng3d.zfar;
    int key = zu_ftoi(zmax);
    if (key >= zfar && zmin < (float)zfar) key = zfar - 1;
    return key;
}

// Gives null for an index the loaded set does not hold. That includes material 0 with no set
// loaded, which zu_render_shader lets through for untextured drawing.
zu_tmaterial3d *materialof(int index)
{
    const teng3d &e = ptr_teng3d;
    if (e.loadedmaterial == nullptr || index < 0 || index >= e.nbloadedmaterial) return nullptr;
    return e.loadedmaterial + index;
}

// Builds one face from the current shader slots, one slot per channel, and links it under key. The
// callers ask zu_eng3d_poolsready for the face and its points beforehand; n must match the length
// of the list at first.
void queue(teng3dpoint *first, int n, int nbchannel, int key)
{
    teng3d &e = ptr_teng3d;
    const trenderdirect &d = ptr_trenderdirect;
    teng3dface *f = static_cast<teng3dface *>(zu_memarray_clearalloc(e.facepool));
    if (f == nullptr) return;
    f->nbchannel = (uint16_t)nbchannel;
    // Slot 0 alone decides the flags of the whole face, whatever modes the further channels use.
    f->flags = zu_render_flag[d.slot[0].rendermode];
    f->nbpoint = (uint16_t)n;
    for (int k = 0; k < nbchannel; k++) {
        const trenderdirectslot &s = d.slot[k];
        f->rendermode[k] = (trendermode)s.rendermode;
        f->material[k] = materialof(s.material);
        // The slots hold plain ints that zu_render_shader does not range-check; the casts keep the
        // low eight bits, so 255 stays 255 but 256 becomes 0.
        f->color[k][0] = (uint8_t)s.alpha, f->color[k][1] = (uint8_t)s.red;
        f->color[k][2] = (uint8_t)s.green, f->color[k][3] = (uint8_t)s.blue;
    }
    f->firstpoint = first;
    zu_eng3d_addfacetowzlist(f, key);
}

// Plain camera-space points (flag 0x100) from the transformed vertices.
teng3dpoint *cameraspacepoints(int n)
{
    teng3d &e = ptr_teng3d;
    teng3dpoint *first = nullptr, *last = nullptr;
    for (int i = 0; i < n; i++) {
        teng3dpoint *q = static_cast<teng3dpoint *>(zu_memarray_alloc(e.pointpool));
        if (q == nullptr) break;
        const teng3dclipvertex &v = transformed[i];
        // Camera-space cx and cy go out here, not the projected sx and sy, and colours and texture
        // coordinates stay as given, not divided by depth as the slab's points are.
        q->x = v.cx, q->y = v.cy, q->z = v.z;
        q->red = v.red, q->green = v.green, q->blue = v.blue;
        for (int c = 0; c < ZU_ENG3D_NBCHANNEL; c++)
            q->u[c] = v.u[c], q->v[c] = v.v[c];
        q->next = nullptr;
        if (last != nullptr)
            last->next = q;
        else
            first = q;
        last = q;
    }
    return first;
}

// The rest of a polygon once its vertices are in transformed[]: slab,
// key, facing, window and queue. plain, when given, holds the slab's
// output for a polygon wholly inside the slab, made beforehand.
void finish(int n, int mode, int ch, float zmin, float zmax, const teng3dpoint *const *plain)
{
    teng3d &e = ptr_teng3d;
    float box[4];
    int m1 = n;
    if (plain != nullptr) {
        // The box is xmin, xmax, ymin, ymax. It starts inside out so that the first point sets all
        // four.
        box[0] = box[2] = 3.4e38f, box[1] = box[3] = -3.4e38f;
        for (int i = 0; i < n; i++) {
            const teng3dpoint &p = *plain[i];
            e.clipbuffera[i] = p;
            if (p.x < box[0]) box[0] = p.x;
            if (p.x > box[1]) box[1] = p.x;
            if (p.y < box[2]) box[2] = p.y;
            if (p.y > box[3]) box[3] = p.y;
        }
    } else {
        m1 = zu_eng3d_clipslab(transformed, n, ZU_ENG3D_NBCHANNEL, mode == 0, e.clipbuffera, box);
    }
    if (m1 == 0) return;
    int key = keyof(zmin, zmax);
    // The key was taken from the vertices before clipping. Key 0 or less is dropped here, whereas
    // the mode 0 channel pass in zu_render_end raises such a key to 1.
    if (key <= 0 || key >= e.zfar) return;
    // Only mode 1 is one-sided. The test needs the slab's output, since a vertex nearer than depth
    // 1 has no true screen position.
    if (mode == 1 && !zu_eng3d_frontfacing(e.clipbuffera, m1)) return;
    teng3dpoint *clipped = nullptr;
    // clipbufferb is also where zu_render_vertex gathered the input. It may be overwritten now
    // only because the vertices were already copied to transformed[] or the sphere grid.
    int m2 = zu_eng3d_clipwindow(e.clipbuffera, m1, e.clipbufferb, box, &clipped);
    if (m2 < 3) return;
    // In a channel pass the clipping above only decides whether the polygon is seen; the face then
    // gets its n unclipped camera-space vertices instead of the m2 clipped ones.
    if (mode != 0 && (e.flags & ZU_ENG3D_CHANNELPASS))
        queue(cameraspacepoints(n), n, ch, key);
    else
        queue(zu_eng3d_emitpoints(clipped, m2), m2, ch, key);
}

void vertex(float x, float y, float z, float u, float v)
{
    zu_render_vertex(x, y, z, 255.0f, 255.0f, 255.0f);
    zu_render_mapchannel(u, v);
}

} // namespace

// The matrix is copied, so the caller need not keep it. A null matrix keeps the earlier one while
// the position is still replaced.
int zu_render_camera(float x, float y, float z, zu_teng3dmatrix *matrix)
{
    trenderdirect &d = ptr_trenderdirect;
    d.camerax = x, d.cameray = y, d.cameraz = z;
    if (matrix != nullptr) d.cameramatrix = *matrix;
    return 0;
}

// A refused call returns -1 and leaves the slot as it was. The mode check matters because queue()
// uses the mode of slot 0 as an index into zu_render_flag.
int zu_render_shader(int slot, int material, int alpha, int red, int green, int blue, int rendermode)
{
    // Outside the four slots, or a material the loaded set does not hold
    // (0 stays allowed for untextured drawing without a set): refused.
    if (slot < 0 || slot >= ZU_ENG3D_NBCHANNEL) return -1;
    int count = ptr_teng3d.loadedmaterial != nullptr ? ptr_teng3d.nbloadedmaterial : 0;
    if (material < 0 || (material >= count && material != 0)) return -1;
    if (rendermode < 0 || rendermode >= ZU_RENDER_NBMODE) return -1;
    ptr_trenderdirect.slot[slot] = {material, alpha, red, green, blue, rendermode};
    return 0;
}

// Mode 0 takes window coordinates from 0 to 256 with a depth, mode 1 world positions drawn from
// the front only, and mode 3 positions already turned by the camera matrix; other values are
// handled as two-sided world positions. Vertices left from an unfinished polygon are forgotten.
int zu_render_begin(int mode)
{
    ptr_trenderdirect.mode = mode;
    ptr_trenderdirect.nbchannel = 0;
    ptr_trenderdirect.currentchannel = 0;
    ptr_teng3d.immediatecount = 0;
    return 0;
}

int zu_render_vertex(float x, float y, float z, float red, float green, float blue)
{
    teng3d &e = ptr_teng3d;
    // Vertices past the limit are dropped without an error, so the return value does not tell.
    if (e.immediatecount >= ZU_RENDER_NBVERTEX) return 0;
    teng3dpoint &p = e.clipbufferb[e.immediatecount++];
    p.x = x, p.y = y, p.z = z;
    p.red = red, p.green = green, p.blue = blue;
    ptr_trenderdirect.currentchannel = 0;
    return 0;
}

// Successive calls after one vertex fill channels 0, 1 and so on; zu_render_vertex starts again at
// 0. The polygon gets as many channels as its fullest vertex, so give each vertex the same number:
// zu_render_vertex itself does not set u and v.
int zu_render_mapchannel(float u, float v)
{
    teng3d &e = ptr_teng3d;
    trenderdirect &d = ptr_trenderdirect;
    if (e.immediatecount == 0 || d.currentchannel >= ZU_ENG3D_NBCHANNEL) return -1;
    teng3dpoint &p = e.clipbufferb[e.immediatecount - 1];
    p.u[d.currentchannel] = u, p.v[d.currentchannel] = v;
    d.currentchannel++;
    if (d.nbchannel < d.currentchannel) d.nbchannel = d.currentchannel;
    return 0;
}

// Changes nothing: the vertices gathered so far stay until zu_render_begin resets the count.
int zu_render_abort(void) { return 0; }

int zu_render_end(void)
{
    teng3d &e = ptr_teng3d;
    const trenderdirect &d = ptr_trenderdirect;
    int n = e.immediatecount;
    // A polygon without texture coordinates still needs one channel, to carry the colour and mode
    // of slot 0.
    int ch = d.nbchannel == 0 ? 1 : d.nbchannel;
    if (!e.installed || !(e.flags & ZU_ENG3D_CLIPVALID)) return 0;
    // Each of six planes, the slab's two and the window's four, can add one corner to a convex
    // polygon, so a quad asks for 10 points.
    if (!zu_eng3d_poolsready(1, n + 6)) return 0;
    if (n < 3) return 0;
    float clipw = e.fclipxmax - e.fclipxmin, cliph = e.fclipymax - e.fclipymin;
    int mode = d.mode;

    if (mode == 0 && (e.flags & ZU_ENG3D_CHANNELPASS)) {
        float zmin = 3.4e38f, zmax = -3.4e38f;
        for (int i = 0; i < n; i++) {
            const teng3dpoint &p = e.clipbufferb[i];
            teng3dclipvertex &t = transformed[i];
            t.z = p.z;
            // Undoes the projection, so that dividing by depth and genericfov later gives the same
            // place. With a window 640 wide, x = 256 at depth 100 gives 0.5 * 640 * 100 = 32000
            // times genericfov, which projects to 320 pixels right of the centre.
            t.cx = (p.x - 128.0f) / 256.0f * clipw * p.z * e.genericfov;
            t.cy = (p.y - 128.0f) / 256.0f * cliph * p.z * e.genericfov;
            t.red = p.red, t.green = p.green, t.blue = p.blue;
            memcpy(t.u, p.u, sizeof t.u);
            memcpy(t.v, p.v, sizeof t.v);
            if (p.z < zmin) zmin = p.z;
            if (p.z > zmax) zmax = p.z;
        }
        int key = keyof(zmin, zmax);
        if (key < 1) key = 1;
        if (key >= e.zfar) return 0;
        queue(cameraspacepoints(n), n, ch, key);
        return 0;
    }

    const zu_teng3dmatrix &m = d.cameramatrix;
    float zmin = 3.4e38f, zmax = -3.4e38f;
    for (int i = 0; i < n; i++) {
        const teng3dpoint &p = e.clipbufferb[i];
        teng3dclipvertex &t = transformed[i];
        if (mode == 0) {
            t.sx = e.fclipxmin + clipw * p.x / 256.0f;
            t.sy = e.fclipymin + cliph * p.y / 256.0f;
            t.z = p.z;
            t.cx = t.cy = 0;
        } else {
            float x, y, z;
            if (mode == 3) {
                // The vertex is already rotated, so the camera position is rotated likewise before
                // it is taken off: M(p - c) equals Mp - Mc.
                x = p.x - (m.cell[0] * d.camerax + m.cell[1] * d.cameray + m.cell[2] * d.cameraz);
                y = p.y - (m.cell[3] * d.camerax + m.cell[4] * d.cameray + m.cell[5] * d.cameraz);
                z = p.z - (m.cell[6] * d.camerax + m.cell[7] * d.cameray + m.cell[8] * d.cameraz);
            } else {
                float dx = p.x - d.camerax, dy = p.y - d.cameray, dz = p.z - d.cameraz;
                x = m.cell[0] * dx + m.cell[1] * dy + m.cell[2] * dz;
                y = m.cell[3] * dx + m.cell[4] * dy + m.cell[5] * dz;
                z = m.cell[6] * dx + m.cell[7] * dy + m.cell[8] * dz;
            }
            // Holding the divisor at 1 or more avoids a division by zero and mirrored positions
            // behind the camera. t.z keeps the true depth, which the slab clip needs.
            float depth = z > 1.0f ? z : 1.0f;
            t.cx = x, t.cy = y, t.z = z;
            t.sx = e.centrex + x / (depth * e.genericfov);
            t.sy = e.centrey + y / (depth * e.genericfov);
        }
        t.red = p.red, t.green = p.green, t.blue = p.blue;
        memcpy(t.u, p.u, sizeof t.u);
        memcpy(t.v, p.v, sizeof t.v);
        if (t.z < zmin) zmin = t.z;
        if (t.z > zmax) zmax = t.z;
    }
    finish(n, mode, ch, zmin, zmax, nullptr);
    return 0;
}

// Shapes ----------------------------------------------------------------------

int zu_render_sprite(float x, float y, float depth, float width, float height)
{
    float w = width / 2.0f, h = height / 2.0f;
    zu_render_begin(0);
    vertex(x - w, y + h, depth, 0.0f, 255.0f);
    vertex(x + w, y + h, depth, 255.0f, 255.0f);
    vertex(x + w, y - h, depth, 255.0f, 0.0f);
    vertex(x - w, y - h, depth, 0.0f, 0.0f);
    return zu_render_end();
}

// Takes screen pixels and converts them to the 256-unit window of mode 0. In a window 640 wide
// starting at 0, x = 320 becomes 128 and the width 0.5, which is 1.25 pixels. An empty window
// returns first, as it would divide by zero.
int zu_render_point(float x, float y, float depth)
{
    const teng3d &e = ptr_teng3d;
    float clipw = e.fclipxmax - e.fclipxmin, cliph = e.fclipymax - e.fclipymin;
    if (clipw <= 0 || cliph <= 0) return 0;
    float sx = (x - e.fclipxmin) * 256.0f / clipw, sy = (y - e.fclipymin) * 256.0f / cliph;
    return zu_render_sprite(sx, sy, depth, 1.25f * 256.0f / clipw, 1.25f * 256.0f / cliph);
}

// The end is given twice because zu_render_end drops anything under three vertices. Such a
// triangle has no area, so callers use modes 0 and 2, which skip the facing test.
static int line(int mode, float x0, float y0, float z0, float x1, float y1, float z1)
{
    zu_render_begin(mode);
    zu_render_vertex(x0, y0, z0, 255.0f, 255.0f, 255.0f);
    zu_render_vertex(x1, y1, z1, 255.0f, 255.0f, 255.0f);
    zu_render_vertex(x1, y1, z1, 255.0f, 255.0f, 255.0f);
    return zu_render_end();
}

int zu_render_line2d(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return line(0, x0, y0, z0, x1, y1, z1);
}

int zu_render_line3d(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return line(2, x0, y0, z0, x1, y1, z1);
}

namespace {

// A sphere vertex as a polygon of the sphere would transform it, and its
// point after the slab when it lies inside.
struct tspherevertex {
    teng3dclipvertex t;
    // Written only when inslab is true; otherwise it still holds an earlier sphere's point and
    // must not be read.
    teng3dpoint plain;
    bool inslab;
};

// Spheres up to this many segments transform each vertex once.
constexpr int SPHEREMAXSEGMENTS = 16;
// The second index is j + 1, as j runs from -1 to n: 18 places for 16 segments.
tspherevertex spheregrid[SPHEREMAXSEGMENTS + 1][SPHEREMAXSEGMENTS + 2];

// Vertex (i, j) of a sphere: ring i from the top pole, j around it (from
// -1, as the faces ask for it).
void spherepoint(float x, float y, float z, float radius, int n, int i, int j, float *p, float *uv)
{
    // 8192 table steps make a full turn and 4096 the half turn from pole to pole. With n = 8, ring
    // 4 is at 2048, the equator, and j = -1 gives -1024, which the mask wraps to 7168, the place
    // of j = 7.
    int lat = (i * 4096 / n) & 8191, lon = (j * 8192 / n) & 8191;
    float s = zu_eng3d_fsin[lat];
    p[0] = x + radius * zu_eng3d_fcos[lon] * s;
    p[1] = y + radius * zu_eng3d_fcos[lat];
    p[2] = z + radius * s * zu_eng3d_fsin[lon];
    // Unlike the angle, u is not wrapped: with n = 8, j = -1 gives -31 where j = 7 gives 223, so
    // the face at the seam runs from -31 to 0 and not backwards across the texture.
    uv[0] = (float)(j * 255 / n), uv[1] = (float)(i * 255 / n);
}

// The faces in their drawing order: the rings' quads (triangles at the top
// pole), then the triangles at the bottom pole. face(count, corners).
template <typename F> void sphereface(int n, F face)
{
    for (int i = 1; i < n; i++)
        for (int j = 0; j < n; j++) {
            // At i = 1 the last two corners are both the top pole, so the face uses only the first
            // three. The corner order decides the facing and must stay consistent.
            const int c[4][2] = {{i, j}, {i, j - 1}, {i - 1, j - 1}, {i - 1, j}};
            face(i >= 2 ? 4 : 3, c);
        }
    for (int j = 0; j < n; j++) {
        const int c[4][2] = {{n - 1, j}, {n - 1, j + 1}, {n, j + 1}, {n, j + 1}};
        face(3, c);
    }
}

} // namespace

// Fewer than 3 segments count as 3. The grid path repeats the transform of zu_render_end for mode
// 1, so a change to one must be made in the other.
int zu_render_sphere(float x, float y, float z, float radius, int segments)
{
    int n = segments < 3 ? 3 : segments;
    teng3d &e = ptr_teng3d;
    trenderdirect &d = ptr_trenderdirect;
    if (n > SPHEREMAXSEGMENTS) {
        sphereface(n, [&](int count, const int c[4][2]) {
            zu_render_begin(1);
            for (int k = 0; k < count; k++) {
                float p[3], uv[2];
                spherepoint(x, y, z, radius, n, c[k][0], c[k][1], p, uv);
                vertex(p[0], p[1], p[2], uv[0], uv[1]);
            }
            zu_render_end();
        });
        return 0;
    }
    // What the last face leaves behind, as if given vertex by vertex.
    d.mode = 1, d.nbchannel = 1, d.currentchannel = 1;
    // The last face is a bottom triangle, hence 3. This is set before the checks below because the
    // polygon path also gathers vertices when nothing can be drawn.
    e.immediatecount = 3;
    if (!e.installed || !(e.flags & ZU_ENG3D_CLIPVALID)) return 0;
    // Every vertex transformed once, as the polygon path transforms it.
    const zu_teng3dmatrix &m = d.cameramatrix;
    bool behind = true, beyond = true, left = true, right = true, above = true, below = true;
    // What spherepoint() takes from the ring alone and from the place
    // around it alone, found once per ring and per place.
    float ringsin[SPHEREMAXSEGMENTS + 1], ringcos[SPHEREMAXSEGMENTS + 1], ringv[SPHEREMAXSEGMENTS + 1];
    float placecos[SPHEREMAXSEGMENTS + 2], placesin[SPHEREMAXSEGMENTS + 2], placeu[SPHEREMAXSEGMENTS + 2];
    for (int i = 0; i <= n; i++) {
        const int lat = (i * 4096 / n) & 8191;
        ringsin[i] = zu_eng3d_fsin[lat], ringcos[i] = zu_eng3d_fcos[lat], ringv[i] = (float)(i * 255 / n);
    }
    for (int j = -1; j <= n; j++) {
        const int lon = (j * 8192 / n) & 8191;
        placecos[j + 1] = zu_eng3d_fcos[lon], placesin[j + 1] = zu_eng3d_fsin[lon];
        placeu[j + 1] = (float)(j * 255 / n);
    }
    for (int i = 0; i <= n; i++)
        for (int j = -1; j <= n; j++) {
            tspherevertex &v = spheregrid[i][j + 1];
            const float sine = ringsin[i];
            // The factors are multiplied in the same order as in spherepoint(); another order
            // could round differently.
            const float p[3] = {x + radius * placecos[j + 1] * sine, y + radius * ringcos[i],
                                z + radius * sine * placesin[j + 1]};
            const float uv[2] = {placeu[j + 1], ringv[i]};
            teng3dclipvertex &t = v.t;
            float dx = p[0] - d.camerax, dy = p[1] - d.cameray, dz = p[2] - d.cameraz;
            t.cx = m.cell[0] * dx + m.cell[1] * dy + m.cell[2] * dz;
            t.cy = m.cell[3] * dx + m.cell[4] * dy + m.cell[5] * dz;
            t.z = m.cell[6] * dx + m.cell[7] * dy + m.cell[8] * dz;
            float depth = t.z > 1.0f ? t.z : 1.0f;
            t.sx = e.centrex + t.cx / (depth * e.genericfov);
            t.sy = e.centrey + t.cy / (depth * e.genericfov);
            t.red = t.green = t.blue = 255.0f;
            for (int c = 0; c < ZU_ENG3D_NBCHANNEL; c++)
                t.u[c] = t.v[c] = 0.0f;
            t.u[0] = uv[0], t.v[0] = uv[1];
            v.inslab = t.z >= 1.0f && t.z <= e.fzfar;
            if (v.inslab) {
                // The slab's point, as it carries a vertex's attributes
                // over depth (value x 65536 / z); the other channels hold 0.
                teng3dpoint &q = v.plain;
                // 65536 / z is exactly 65536 times 1 / z: a power of two.
                q.x = t.sx, q.y = t.sy, q.z = 1.0f / t.z;
                // At depth 256, k is 256 and a u of 100 is stored as 25600. The slab test above
                // guarantees a depth of at least 1, so the division is sound.
                const float k = 65536.0f * q.z;
                q.red = q.green = q.blue = 255.0f * k;
                for (int c = 0; c < ZU_ENG3D_NBCHANNEL; c++)
                    q.u[c] = q.v[c] = 0.0f;
                q.u[0] = t.u[0] * k, q.v[0] = t.v[0] * k;
                q.next = nullptr;
            }
            behind = behind && t.z < 1.0f, beyond = beyond && t.z > e.fzfar;
            // Each flag survives only while all vertices so far lie beyond that one side. A vertex
            // outside the slab clears the four window flags, as it has no valid plain point to
            // compare.
            left = left && v.inslab && v.plain.x < e.fclipxmin, right = right && v.inslab && v.plain.x > e.fclipxmax;
            above = above && v.inslab && v.plain.y < e.fclipymin, below = below && v.inslab && v.plain.y > e.fclipymax;
        }
    if (behind || beyond || left || right || above || below) {
        // No face passes the slab or the window; only the pools' shortage
        // is noted as the faces would note it.
        zu_eng3d_poolsready(1, 4 + 6);
        return 0;
    }
    const bool channelpass = (e.flags & ZU_ENG3D_CHANNELPASS) != 0;
    sphereface(n, [&](int count, const int c[4][2]) {
        // Asked again for each face, since the faces queued before it have used up pool entries;
        // the return skips this face only.
        if (!zu_eng3d_poolsready(1, count + 6)) return;
        const tspherevertex *v[4];
        const teng3dpoint *plain[4];
        bool inslab = true;
        float zmin = 3.4e38f, zmax = -3.4e38f;
        for (int k = 0; k < count; k++) {
            v[k] = &spheregrid[c[k][0]][c[k][1] + 1];
            plain[k] = &v[k]->plain;
            inslab = inslab && v[k]->inslab;
            if (v[k]->t.z < zmin) zmin = v[k]->t.z;
            if (v[k]->t.z > zmax) zmax = v[k]->t.z;
        }
        if (inslab) {
            // Inside the slab the points are known: the far side of the
            // sphere is turned away before anything is copied.
            bool front = false;
            // Tries the triangles fanned out from corner 0 and takes the face as front if one has
            // a negative cross product. Screen points (0,0), (0,10), (10,10) give 0 * 10 - 10 * 10
            // = -100, a front face.
            for (int k = 1; k + 1 < count && !front; k++) {
                const teng3dpoint &p0 = *plain[0], &p1 = *plain[k], &p2 = *plain[k + 1];
                front = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y) < 0;
            }
            if (!front) return;
        }
        // finish() reads transformed[] only to clip against the slab or to emit camera-space
        // points; in other cases the copy is spared.
        if (!inslab || channelpass)
            for (int k = 0; k < count; k++)
                transformed[k] = v[k]->t;
        finish(count, 1, 1, zmin, zmax, inslab ? plain : nullptr);
    });
    return 0;
}

int zu_render_box(float x, float y, float z, float hx, float hy, float hz)
{
    // Corner signs that scale the half sizes: with x = 10 and hx = 2, -1 gives 8 and 1 gives 12.
    // The corners of each face are ordered so that the cross product of its first two edges points
    // out of the box; reversing one would turn that face inside out under mode 1.
    static const signed char faces[6][4][3] = {
        {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}}, {{1, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}},
        {{1, 1, 1}, {1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}}, {{1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}},
        {{1, 1, 1}, {1, -1, 1}, {1, -1, -1}, {1, 1, -1}}, {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}},
    };
    static const float uv[4][2] = {{0, 255}, {255, 255}, {255, 0}, {0, 0}};
    for (const auto &f : faces) {
        zu_render_begin(1);
        for (int c = 0; c < 4; c++)
            vertex(x + f[c][0] * hx, y + f[c][1] * hy, z + f[c][2] * hz, uv[c][0], uv[c][1]);
        zu_render_end();
    }
    return 0;
}
