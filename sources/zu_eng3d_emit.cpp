// Velkoran Zu 3D pipeline: the clipping shared by face emission and the
// immediate interface (depth slab, window test and window edges), the
// conversion of clipped points to queued points, and texture-coordinate
// animation.
#include "zu_eng3d.h"

#include "zu_material3d.h"
#include "zu_memarray.h"
#include "zu_obj3d.h"
#include "zu_profile.h"
#include "zu_scn3d.h"

#include <cstring>

namespace {

// Attributes of a software point are carried over depth: value x 65536 / z.
void plainpoint(const teng3dclipvertex &v, int nbchannel, teng3dpoint &p)
{
    // Divided by depth, the values run linearly across the screen, so later window cuts can blend
    // them directly. Dividing by the stored 1 / z undoes it: red 128 at z = 2 is stored as 4194304
    // with p.z = 0.5, and 4194304 / 0.5 is 128 x 65536. v.z must not be zero.
    float k = 65536.0f / v.z;
    p.x = v.sx, p.y = v.sy, p.z = 1.0f / v.z;
    p.red = v.red * k, p.green = v.green * k, p.blue = v.blue * k;
    // Channels from nbchannel upwards are not written and keep whatever the target point held
    // before.
    for (int c = 0; c < nbchannel; c++)
        p.u[c] = v.u[c] * k, p.v[c] = v.v[c] * k;
    p.next = nullptr;
}

// The point of edge (in, out) on the plane z = plane, t counted from the
// end inside that plane.
void planepoint(const teng3dclipvertex &in, const teng3dclipvertex &out, float plane, int nbchannel, int screenspace,
                teng3dpoint &p)
{
    const teng3d &e = ptr_teng3d;
    // The ends lie on different sides of the plane, so the divisor is not zero. With in.z = 3,
    // out.z = 0.5 and plane = 1, t = -2 / -2.5 = 0.8.
    float t = (plane - in.z) / (out.z - in.z);
    float k = 1.0f / plane;
    // t is a fraction of camera depth, so it blends camera-space x and y correctly. Projected
    // positions do not run linearly with depth, so without screenspace the cut is made in camera
    // space and projected afterwards.
    if (screenspace) {
        p.x = in.sx + (out.sx - in.sx) * t;
        p.y = in.sy + (out.sy - in.sy) * t;
    } else {
        float x = in.cx + (out.cx - in.cx) * t, y = in.cy + (out.cy - in.cy) * t;
        // Same projection as for whole points: centre + x / (depth x genericfov), with the plane
        // as the depth.
        p.x = e.centrex + x / (plane * e.genericfov);
        p.y = e.centrey + y / (plane * e.genericfov);
    }
    p.z = k;
    // Blends the plain values by camera depth, then puts them over the plane's depth, so a cut
    // point has the same form as one from plainpoint. Values 0 and 100 at t = 0.5 on plane 1 give
    // 50 x 65536.
    auto lerp = [&](float a, float b) { return (a * 65536.0f + (b * 65536.0f - a * 65536.0f) * t) * k; };
    p.red = lerp(in.red, out.red), p.green = lerp(in.green, out.green), p.blue = lerp(in.blue, out.blue);
    for (int c = 0; c < nbchannel; c++)
        p.u[c] = lerp(in.u[c], out.u[c]), p.v[c] = lerp(in.v[c], out.v[c]);
    p.next = nullptr;
}

void growbox(float box[4], const teng3dpoint &p)
{
    // Four independent tests, not else-if: the box starts inverted, so the first point has to set
    // both its low and its high sides.
    if (p.x < box[0]) box[0] = p.x;
    if (p.x > box[1]) box[1] = p.x;
    if (p.y < box[2]) box[2] = p.y;
    if (p.y > box[3]) box[3] = p.y;
}

// Linear blend of every field of two screen points.
void lerppoint(const teng3dpoint &a, const teng3dpoint &b, float t, teng3dpoint &p)
{
    // The fields already hold 1 / z and values over depth, which are linear on screen, so a plain
    // blend stays correct in perspective.
    auto l = [t](float x, float y) { return x + (y - x) * t; };
    p.x = l(a.x, b.x), p.y = l(a.y, b.y), p.z = l(a.z, b.z);
    p.red = l(a.red, b.red), p.green = l(a.green, b.green), p.blue = l(a.blue, b.blue);
    for (int c = 0; c < ZU_ENG3D_NBCHANNEL; c++)
        p.u[c] = l(a.u[c], b.u[c]), p.v[c] = l(a.v[c], b.v[c]);
    p.next = nullptr;
}

// One pass over the edges against lo <= coordinate <= hi (axis 0: x, 1: y).
int clipaxis(const teng3dpoint *in, int n, teng3dpoint *out, int axis, float lo, float hi)
{
    auto key = [axis](const teng3dpoint &p) { return axis == 0 ? p.x : p.y; };
    // Walks the closed polygon once against both lines, writing kept corners and crossings in edge
    // order so that the winding survives. With lo = 0 and hi = 100, corners at x = -50, 50, 150
    // become 0, 50, 100, 100, 0: five points from three.
    int m = 0;
    auto cross = [&](const teng3dpoint &inside, const teng3dpoint &outside, float line) {
        // The output array holds ZU_ENG3D_NBCLIPPOINT points; whatever would go past that is
        // dropped.
        if (m >= ZU_ENG3D_NBCLIPPOINT) return;
        // "inside" means on the inner side of this one line, so it may still lie beyond the other
        // one. The outside end is strictly beyond the line, which keeps the divisor from being
        // zero.
        float t = (line - key(inside)) / (key(outside) - key(inside));
        lerppoint(inside, outside, t, out[m]);
        // The crossing lies on the line exactly, whatever the rounding.
        (axis == 0 ? out[m].x : out[m].y) = line;
        m++;
    };
    for (int i = 0; i < n; i++) {
        const teng3dpoint &a = in[i], &b = in[(i + 1) % n];
        float ka = key(a), kb = key(b);
        // Points on a line count as inside. The corner goes out before the crossing where its edge
        // leaves, and an edge can leave through one line only.
        if (ka >= lo && ka <= hi) {
            if (m < ZU_ENG3D_NBCLIPPOINT) out[m++] = a;
            if (kb < lo) cross(a, b, lo);
            if (kb > hi) cross(a, b, hi);
        } else if (ka < lo) {
            // An edge entering at lo may also leave at hi. The entry is written first, since that
            // is the order met when going from a to b.
            if (kb >= lo) {
                cross(b, a, lo);
                if (kb > hi) cross(a, b, hi);
            }
        } else if (kb <= hi) {
            // The mirrored case: entry at hi, then a possible exit at lo.
            cross(b, a, hi);
            if (kb < lo) cross(a, b, lo);
        }
    }
    return m;
}

} // namespace

// Cuts a polygon to depths 1 to fzfar, using the same three cases as clipaxis but on z, and
// returns the number of points written. The projection divides by depth, so this has to come
// before the window cut. box receives the screen extent of the result.
int zu_eng3d_clipslab(const teng3dclipvertex *in, int n, int nbchannel, int screenspace, teng3dpoint *out, float box[4])
{
    float zfar = ptr_teng3d.fzfar;
    // Starts inverted so that the first point replaces each side. If no point survives it stays
    // inverted, with its high sides below its low ones.
    box[0] = box[2] = 3.4e38f, box[1] = box[3] = -3.4e38f;
    int m = 0;
    auto emit = [&](const teng3dclipvertex &inside, const teng3dclipvertex &outside, float plane) {
        if (m >= ZU_ENG3D_NBCLIPPOINT) return;
        planepoint(inside, outside, plane, nbchannel, screenspace, out[m]);
        growbox(box, out[m++]);
    };
    for (int i = 0; i < n; i++) {
        const teng3dclipvertex &a = in[i], &b = in[(i + 1) % n];
        // A triangle with depths 0.5, 3, 3 gives the entry crossing, both corners at depth 3 and
        // the exit crossing: four points.
        if (a.z >= 1.0f && a.z <= zfar) {
            if (m < ZU_ENG3D_NBCLIPPOINT) {
                plainpoint(a, nbchannel, out[m]);
                growbox(box, out[m++]);
            }
            if (b.z < 1.0f) emit(a, b, 1.0f);
            if (b.z > zfar) emit(a, b, zfar);
        } else if (a.z < 1.0f) {
            if (b.z >= 1.0f) {
                emit(b, a, 1.0f);
                // The edge spans the whole slab. Here a is nearer than 1, yet it is the inner end
                // as far as the zfar plane is concerned.
                if (b.z > zfar) emit(a, b, zfar);
            }
        } else if (b.z <= zfar) {
            emit(b, a, zfar);
            if (b.z < 1.0f) emit(a, b, 1.0f);
        }
    }
    return m;
}

// Converts points without a depth test, for callers whose depths need no cut. out must have room
// for n points, and box restarts on each call, so it covers just the points of this call.
void zu_eng3d_clipplain(const teng3dclipvertex *in, int n, int nbchannel, teng3dpoint *out, float box[4])
{
    box[0] = box[2] = 3.4e38f, box[1] = box[3] = -3.4e38f;
    for (int i = 0; i < n; i++) {
        plainpoint(in[i], nbchannel, out[i]);
        growbox(box, out[i]);
    }
}

int zu_eng3d_frontfacing(const teng3dpoint *p, int n)
{
    // Takes the fan of triangles around p[0] and reports 1 as soon as one has a negative cross
    // product: (0,0), (0,10), (10,0) gives -100. Clipping can leave coincident points whose
    // triangle has no area, so the first triangle alone would not decide. Fewer than three points
    // give 0.
    for (int i = 1; i + 1 < n; i++) {
        float c = (p[i].x - p[0].x) * (p[i + 1].y - p[0].y) - (p[i + 1].x - p[0].x) * (p[i].y - p[0].y);
        if (c < 0) return 1;
    }
    return 0;
}

// Cuts the polygon to the window, using in and other as alternating buffers. Both may be
// overwritten, and the points end up in whichever one result names, so callers must read through
// result. box must enclose the points, since it decides which passes run.
int zu_eng3d_clipwindow(teng3dpoint *in, int n, teng3dpoint *other, const float box[4], teng3dpoint **result)
{
    const teng3d &e = ptr_teng3d;
    *result = in;
    // The box lies wholly beyond one side of the window, so there is nothing to cut.
    if (box[1] < e.fclipxmin || box[0] > e.fclipxmax || box[3] < e.fclipymin || box[2] > e.fclipymax) return 0;
    bool h = box[0] < e.fclipxmin || box[1] > e.fclipxmax;
    bool v = box[2] < e.fclipymin || box[3] > e.fclipymax;
    teng3dpoint *a = in, *b = other;
    // The pass writes to the second array, because it can put out more points than it has read and
    // would overwrite corners still to come. The swap makes its output the next input.
    if (h) {
        n = clipaxis(a, n, b, 0, e.fclipxmin, e.fclipxmax);
        teng3dpoint *t = a;
        a = b, b = t;
    }
    // box was measured before the x pass, but cutting in x adds no y outside the old range, so v
    // still holds.
    if (v) {
        n = clipaxis(a, n, b, 1, e.fclipymin, e.fclipymax);
        a = b;
    }
    *result = a;
    return n;
}

// Copies n points into pool cells linked in the same order and returns the head, null for n = 0.
// An exhausted pool ends the chain early, so callers check zu_eng3d_poolsready first.
teng3dpoint *zu_eng3d_emitpoints(const teng3dpoint *p, int n)
{
    teng3d &e = ptr_teng3d;
    teng3dpoint *first = nullptr, *last = nullptr;
    for (int i = 0; i < n; i++) {
        teng3dpoint *q = static_cast<teng3dpoint *>(zu_memarray_alloc(e.pointpool));
        if (q == nullptr) break;
        *q = p[i];
        // Undoes the projection for a back end that wants camera space. p.z is 1 / depth, so its
        // inverse is the depth, and z / 65536 cancels the factor from plainpoint: at depth 2,
        // 4194304 becomes 128 again.
        if (e.flags & ZU_ENG3D_CAMERASPACE) {
            float z = 1.0f / p[i].z, k = z / 65536.0f;
            q->x = (p[i].x - e.centrex) * z * e.genericfov;
            q->y = (p[i].y - e.centrey) * z * e.genericfov;
            q->z = z;
            q->red *= k, q->green *= k, q->blue *= k;
            for (int c = 0; c < ZU_ENG3D_NBCHANNEL; c++)
                q->u[c] *= k, q->v[c] *= k;
        }
        // The structure copy also brought the source's next pointer, which must not end up in the
        // queue.
        q->next = nullptr;
        if (last != nullptr)
            last->next = q;
        else
            first = q;
        last = q;
    }
    return first;
}

// Asked before anything is allocated, so that a face is skipped as a whole instead of being queued
// in part. A shortage is recorded in the engine's flag for that pool; a short face pool returns
// before the point pool is looked at.
int zu_eng3d_poolsready(int nbface, int nbpoint)
{
    teng3d &e = ptr_teng3d;
    if (zu_memarray_getnbfreecell(e.facepool) < nbface) {
        e.facepoolshort = 1;
        return 0;
    }
    if (zu_memarray_getnbfreecell(e.pointpool) < nbpoint) {
        e.pointpoolshort = 1;
        return 0;
    }
    return 1;
}

// Texture-coordinate animation ---------------------------------------------------

void zu_eng3d_updatematerialanim(teng3dface *face, zu_tmaterial3d *material, int counter, int k)
{
    if (face == nullptr || material == nullptr || k < 0 || k >= ZU_ENG3D_NBCHANNEL) return;
    const teng3d &e = ptr_teng3d;
    // In these modes u and v are plain texels. Otherwise they are texels x 65536 over depth, and
    // dividing by p->z gives 16.16 fixed point.
    bool cameraspace = (e.flags & (ZU_ENG3D_CAMERASPACE | ZU_ENG3D_CHANNELPASS)) != 0;
    // Stored values may come unclamped from files: shifts stay below 32.
    int type = material->animationtype;
    int sx = material->animationsizex < 0 ? 0 : material->animationsizex > 7 ? 7 : material->animationsizex;
    int sy = material->animationsizey < 0 ? 0 : material->animationsizey > 7 ? 7 : material->animationsizey;
    // Multiplied as unsigned so that a long-running counter wraps around instead of overflowing a
    // signed integer. The upper 16 bits count whole steps: speed 32768 at counter 6 gives 3.
    int32_t T = (int32_t)((uint32_t)material->animationspeed * (uint32_t)counter);
    for (teng3dpoint *p = face->firstpoint; p != nullptr; p = p->next) {
        float &u = p->u[k], &v = p->v[k];
        if (type == ZU_MATERIAL3D_ANIMBLOCK) {
            if (sx == 0) continue;
            int32_t U = cameraspace ? (int32_t)((uint32_t)zu_ftoi(u) << 16) : zu_ftoi(u / p->z);
            int32_t V = cameraspace ? (int32_t)((uint32_t)zu_ftoi(v) << 16) : zu_ftoi(v / p->z);
            // The 256-texel map is split into blocks of 1 << sx by 1 << sy texels; sy = 0 means a
            // single row. With sx = sy = 6 there are 4 x 4 blocks.
            int across = 256 >> sx, down = sy != 0 ? 256 >> sy : 1;
            // The frame count is a power of two, so the mask wraps the frame, for a negative T as
            // well. With 4 x 4 blocks, frame 5 is column 1, row 1.
            int frame = (T >> 16) & (across * down - 1);
            int column = frame & (across - 1);
            int32_t mx = (int32_t)((1u << (sx + 16)) - 1);
            // Keeps the place within a block, moves it to the frame's column, then wraps at 256
            // and drops the fraction. With sx = 6 and column 1, texel 10 becomes 74.
            U = ((U & mx) + (int32_t)((uint32_t)column << (sx + 16))) & 0xff0000;
            if (sy != 0) {
                int row = frame / across;
                int32_t my = (int32_t)((1u << (sy + 16)) - 1);
                V = ((V & my) + (int32_t)((uint32_t)row << (sy + 16))) & 0xff0000;
            }
            if (cameraspace) {
                u = (float)U / 65536.0f;
                v = (float)V / 65536.0f;
            } else {
                u = (float)U * p->z;
                v = (float)V * p->z;
            }
        } else if ((type == ZU_MATERIAL3D_ANIMSCROLL || type == ZU_MATERIAL3D_ANIMTEXTURE) && (sx != 0 || sy != 0)) {
            // Each size step doubles the speed, and the mask wraps the offset at 256 texels. With
            // sx = 3, T = 65536 gives 262144, which is 4 texels.
            int32_t du = sx != 0 ? (int32_t)(((uint32_t)T << (sx - 1)) & 0xffffff) : 0;
            int32_t dv = sy != 0 ? (int32_t)(((uint32_t)T << (sy - 1)) & 0xffffff) : 0;
            if (cameraspace) {
                u += (float)du / 65536.0f;
                v += (float)dv / 65536.0f;
            } else {
                // The offset is wrapped but not the sum, so all corners move by the same amount
                // and the face's mapping is not torn at the map's edge.
                u = (float)(zu_ftoi(u / p->z) + du) * p->z;
                v = (float)(zu_ftoi(v / p->z) + dv) * p->z;
            }
        } else if (type == ZU_MATERIAL3D_ANIMWAVE || type == ZU_MATERIAL3D_ANIMSCROLL) {
            int ax = sx, ay = sy, W = T >> 12;
            // Scrolling without sizes is a wave of fixed strength, 1 << 5 = 32 texels, at half the
            // phase speed of ANIMWAVE.
            if (type == ZU_MATERIAL3D_ANIMSCROLL) ax = ay = 5, W = T >> 13;
            if (cameraspace) {
                // Sixteen table steps per texel, the same scale as the shift by 12 on 16.16 values
                // below. The mask of 8191 keeps the table indexes in range, for negative values
                // too.
                int a = 16 * zu_ftoi(u), b = 16 * zu_ftoi(v);
                int j = (W + a + b) & 8191;
                float nu = u + zu_eng3d_fcos[a & 8191] * zu_eng3d_fcos[j] * (float)(1 << ax);
                float nv = v + zu_eng3d_fcos[b & 8191] * zu_eng3d_fsin[j] * (float)(1 << ay);
                u = nu, v = nv;
            } else {
                int32_t U = zu_ftoi(u / p->z), V = zu_ftoi(v / p->z);
                int a = U >> 12, b = V >> 12;
                int j = (W + a + b) & 8191;
                U += zu_ftoi(zu_eng3d_fcos[a & 8191] * zu_eng3d_fcos[j] * 65536.0f * (float)(1 << ax));
                // Reads U after the line above has moved it, so swapping these two statements
                // changes the wave.
                V += zu_ftoi(zu_eng3d_fcos[b & 8191] * zu_eng3d_fsin[(W + (U >> 12) + b) & 8191] * 65536.0f *
                             (float)(1 << ay));
                u = (float)U * p->z;
                v = (float)V * p->z;
            }
        }
    }
}

// Face emission ---------------------------------------------------------------------

namespace {

// Corner c of a face as a clip vertex; false when its indexes do not lie
// inside the object's arrays.
bool corner(const zu_tobj3d *o, const tobj3dface *f, int c, teng3dclipvertex &v)
{
    // Added in 64 bits so that a large firstpoint cannot overflow before the range test.
    int64_t at = (int64_t)f->firstpoint + c;
    if (at < 0 || at >= o->nbpointface || !o->pointface) return false;
    const tobj3dpointface &pf = o->pointface[at];
    if (pf.point < 0 || pf.point >= o->nbpoint) return false;
    const float *proj = o->projectedpoints.get() + 3 * pf.point, *cam = o->camerapoints.get() + 3 * pf.point;
    v.sx = proj[0], v.sy = proj[1], v.z = proj[2];
    v.cx = cam[0], v.cy = cam[1];
    v.red = pf.dynamiccolor[1], v.green = pf.dynamiccolor[2], v.blue = pf.dynamiccolor[3];
    for (int k = 0; k < ZU_ENG3D_NBCHANNEL; k++)
        v.u[k] = pf.u[k], v.v[k] = pf.v[k];
    return true;
}

int channels(const tobj3dface *f) { return f->nbchannel < 1 ? 1 : f->nbchannel > 4 ? 4 : f->nbchannel; }

// Takes over the chain and files it as one face under the source's key. n is stored as given, so
// it must match the length of the chain.
void queueface(zu_tobj3d *o, const tobj3dface *src, teng3dpoint *first, int n)
{
    teng3d &e = ptr_teng3d;
    teng3dface *f = static_cast<teng3dface *>(zu_memarray_clearalloc(e.facepool));
    if (f == nullptr) return;
    int ch = channels(src);
    f->nbchannel = (uint16_t)ch;
    f->flags = src->flags;
    f->nbpoint = (uint16_t)n;
    // Must be set before the loop, as the animation walks the points from here.
    f->firstpoint = first;
    for (int k = ch - 1; k >= 0; k--) {
        f->rendermode[k] = src->rendermode[k] < ZU_RENDER_NBMODE ? src->rendermode[k] : 0;
        zu_tmaterial3d *m = zu_scn3d_getmaterialcell(o->scene.get(), src->material[k]);
        f->material[k] = m;
        // With several channels the last one is not animated: of three, channels 0 and 1 are. A
        // single channel is.
        if (m != nullptr && m->animationtype != 0 && (ch == 1 || k != ch - 1))
            zu_eng3d_updatematerialanim(f, m, o->counter, k);
        memcpy(f->color[k], src->color[k], 4);
    }
    o->flags |= ZU_OBJ3D_DISPLAY;
    zu_eng3d_addfacetowzlist(f, src->key);
}

bool keyinside(const tobj3dface *f) { return f->key >= 1 && f->key <= ptr_teng3d.zfar - 1; }

bool channelcolour(int mode)
{
    // True for modes that use the face colour alone. It compares ranges, so it depends on the
    // numeric order of the ZU_RENDER constants.
    return mode <= ZU_RENDER_FLATMUL || (mode >= ZU_RENDER_MAP && mode <= ZU_RENDER_MAPALPHA);
}

// The fast hardware path: channel 0 straight to the back end.
void drawfast(zu_tobj3d *o, const tobj3dface *f, bool cameraspace)
{
    teng3d &e = ptr_teng3d;
    int n = f->nbpoint;
    zu_profile_addelementcount(4, n - 2);
    zu_profile_addelementcount(3, 1);
    zu_profile_beginelementtime(8);
    int mode = f->rendermode[0] < ZU_RENDER_NBMODE ? f->rendermode[0] : 0;
    const uint8_t *col = f->color[0];
    e.backend.shader(zu_scn3d_getmaterialcell(o->scene.get(), f->material[0]), col[0], mode, f->flags & 1);
    e.backend.begin(n);
    for (int c = 0; c < n; c++) {
        teng3dclipvertex v{};
        // The result is ignored because both callers have run cornersvalid; line order matters
        // there, as the camera index below is read unchecked too.
        corner(o, f, c, v);
        float r = col[1], g = col[2], b = col[3];
        // Corner colour scaled by face colour: 128 with 128 gives 64.
        if (!channelcolour(mode))
            r = v.red * col[1] / 256.0f, g = v.green * col[2] / 256.0f, b = v.blue * col[3] / 256.0f;
        if (cameraspace) {
            const float *cam = o->camerapoints.get() + 3 * o->pointface[f->firstpoint + c].point;
            e.backend.vertex(cam[0], cam[1], cam[2], r, g, b, v.u[0], v.v[0]);
        } else {
            float k = 65536.0f / v.z;
            e.backend.vertex(v.sx, v.sy, 1.0f / v.z, r * k, g * k, b * k, v.u[0] * k, v.v[0] * k);
        }
    }
    e.backend.end();
    zu_profile_endelementtime(8);
    o->flags |= ZU_OBJ3D_DISPLAY;
}

// Checks the whole corner range at once, so that the renderers can index pointface directly and
// ignore what corner returns.
bool cornersvalid(const zu_tobj3d *o, const tobj3dface *f)
{
    int64_t first = f->firstpoint;
    if (!o->pointface || first < 0 || first + f->nbpoint > o->nbpointface) return false;
    for (int c = 0; c < f->nbpoint; c++) {
        int p = o->pointface[first + c].point;
        if (p < 0 || p >= o->nbpoint) return false;
    }
    return true;
}

} // namespace

void zu_eng3d_render3d(zu_tobj3d *o, tobj3dface *f)
{
    teng3d &e = ptr_teng3d;
    if (o == nullptr || f == nullptr || f->nbpoint < 3) return;
    int n = f->nbpoint;
    // Reserves the worst case before the first triangle is queued. Each of the two depth planes
    // and four window edges can add one corner to a triangle, hence 3 + 6 = 9 points; a face of
    // four corners asks for 2 faces and 18 points.
    if (!zu_eng3d_poolsready(n - 2, 9 * (n - 2))) return;
    if (!keyinside(f) || !cornersvalid(o, f)) return;
    int ch = channels(f);
    // Splits the face into a fan around corner 0, last triangle first: five corners give (0,3,4),
    // (0,2,3), (0,1,2). This relies on the face being convex.
    for (int t = n - 2; t >= 1; t--) {
        teng3dclipvertex tri[3]{};
        corner(o, f, t, tri[0]);
        corner(o, f, t + 1, tri[1]);
        corner(o, f, 0, tri[2]);
        // Corner 0 first: the slab pass starts with the edge from it.
        teng3dclipvertex ordered[3] = {tri[2], tri[0], tri[1]};
        float box[4];
        int m;
        if (o->flags & ZU_OBJ3D_CLIPZ) {
            m = zu_eng3d_clipslab(ordered, 3, ch, 0, e.clipbuffera, box);
            if (m == 0) continue;
            // For LOD objects, a piece less than one pixel wide or high is dropped.
            if ((o->flags & ZU_OBJ3D_LOD) && (box[1] - box[0] < 1.0f || box[3] - box[2] < 1.0f)) continue;
            if (m < 3) continue;
            // Flag bit 1 exempts a face from the facing test. The test needs the cut points, since
            // a corner nearer than 1 has no usable projection.
            if (!(f->flags & 1) && !zu_eng3d_frontfacing(e.clipbuffera, m)) continue;
        } else {
            zu_eng3d_clipplain(ordered, 3, ch, e.clipbuffera, box);
            m = 3;
        }
        teng3dpoint *clipped = nullptr;
        m = zu_eng3d_clipwindow(e.clipbuffera, m, e.clipbufferb, box, &clipped);
        if (m < 3) continue;
        // The copy into pool cells comes first because the clip buffers are reused by the next
        // triangle.
        queueface(o, f, zu_eng3d_emitpoints(clipped, m), m);
    }
}

void zu_eng3d_render4dnoclip(zu_tobj3d *o, tobj3dface *f)
{
    teng3d &e = ptr_teng3d;
    if (o == nullptr || f == nullptr || f->nbpoint < 3 || !cornersvalid(o, f)) return;
    int n = f->nbpoint;
    // The fast path draws at once and takes nothing from the pools, so it comes before the pool
    // check.
    if (o->flags & ZU_OBJ3D_FASTGEOM) {
        drawfast(o, f, true);
        return;
    }
    if (!zu_eng3d_poolsready(1, n + 6)) return;
    teng3dpoint *first = nullptr, *last = nullptr;
    for (int c = 0; c < n; c++) {
        teng3dclipvertex v{};
        corner(o, f, c, v);
        teng3dpoint *q = static_cast<teng3dpoint *>(zu_memarray_alloc(e.pointpool));
        if (q == nullptr) break;
        // Positions come straight from the camera-space array and attributes stay plain, so
        // nothing is divided by depth here.
        const float *cam = o->camerapoints.get() + 3 * o->pointface[f->firstpoint + c].point;
        q->x = cam[0], q->y = cam[1], q->z = cam[2];
        q->red = v.red, q->green = v.green, q->blue = v.blue;
        for (int k = 0; k < ZU_ENG3D_NBCHANNEL; k++)
            q->u[k] = v.u[k], q->v[k] = v.v[k];
        q->next = nullptr;
        if (last != nullptr)
            last->next = q;
        else
            first = q;
        last = q;
    }
    queueface(o, f, first, n);
}

void zu_eng3d_render3dnoclip(zu_tobj3d *o, tobj3dface *f)
{
    teng3d &e = ptr_teng3d;
    if (e.flags & ZU_ENG3D_CAMERASPACE) {
        zu_eng3d_render4dnoclip(o, f);
        return;
    }
    if (o == nullptr || f == nullptr || f->nbpoint < 3 || !cornersvalid(o, f)) return;
    int n = f->nbpoint;
    if (o->flags & ZU_OBJ3D_FASTGEOM) {
        drawfast(o, f, false);
        return;
    }
    // The clip buffer bounds a face copied whole.
    if (n > ZU_ENG3D_NBCLIPPOINT) return;
    if (!zu_eng3d_poolsready(1, n + 6)) return;
    teng3dclipvertex v{};
    float box[4];
    for (int c = 0; c < n; c++) {
        corner(o, f, c, v);
        // Converts one corner at a time into its own slot. box restarts with each call and is not
        // used afterwards.
        zu_eng3d_clipplain(&v, 1, channels(f), &e.clipbuffera[c], box);
    }
    queueface(o, f, zu_eng3d_emitpoints(e.clipbuffera, n), n);
}

// Decides whether the face shows, then queues it whole. The depth cut serves the facing test and
// its points are thrown away.
void zu_eng3d_render4d(zu_tobj3d *o, tobj3dface *f)
{
    teng3d &e = ptr_teng3d;
    if (o == nullptr || f == nullptr || f->nbpoint < 3 || !cornersvalid(o, f)) return;
    if (!keyinside(f)) return;
    if (f->flags & 1) {
        zu_eng3d_render4dnoclip(o, f);
        return;
    }
    int n = f->nbpoint;
    for (int t = 0; t <= n - 3; t++) {
        teng3dclipvertex tri[3]{};
        corner(o, f, 0, tri[0]);
        corner(o, f, t + 1, tri[1]);
        corner(o, f, t + 2, tri[2]);
        float box[4];
        // One channel is enough, as only the positions are looked at.
        int m = zu_eng3d_clipslab(tri, 3, 1, 0, e.clipbuffera, box);
        if (m >= 3 && zu_eng3d_frontfacing(e.clipbuffera, m)) {
            // One facing triangle is enough. Returning here keeps the face from being queued once
            // per triangle.
            zu_eng3d_render4dnoclip(o, f);
            return;
        }
    }
}
