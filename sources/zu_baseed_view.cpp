// Velkoran Zu base editor: the editor camera, view presets, view mode and
// cursor mode, the 3D cursor placed with the mouse, the drop point of new
// objects, and the editor view (four viewports, one view or full screen)
// with its grid, axis labels and marks.
#include "zu_baseed.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_base.h"
#include "zu_eng3d.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_light.h"
#include "zu_model.h"
#include "zu_mouse.h"
#include "zu_obj3d.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_render.h"
#include "zu_scn3d.h"
#include "zu_screen.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float DEFAULTCAMERA[3] = {0.0f, -1000.0f, 2000.0f};
// The mouse ray reaches this far; the fallback point lies just ahead.
constexpr float RAYDEPTH = 32768.0f;
// The drop point looks this far ahead.
constexpr float DROPREACH = 32767.0f;
constexpr int QUARTER = 2048;
constexpr float GRIDEXTENT = 32768.0f;

constexpr int rgb(int r, int g, int b) { return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); }

constexpr int WHITE = rgb(255, 255, 255);

int option(const char *key) { return zu_field_getnamedkeyint(zu_sys_getfield(), key, 0); }

int viewmode() { return zu_field_getindexedkeyint(zu_sys_getfield(), ptr_tbaseed.viewmodekey, 0); }

void clearcursor()
{
    for (float &c : ptr_tbaseed.cursorpos)
        c = 0.0f;
}

// The camera of one viewport: position, angles and its rotation.
struct tviewcamera {
    float pos[3];
    int32_t ang[3];
    zu_teng3dmatrix *m;
};

// What the frame shows: the base with its world, else the edited world,
// else the edited scene.
struct tcontent {
    zu_tbase *base;
    zu_tworld3d *world;
    zu_tscn3d *scene;
};

// One translucent 3D mark's colour through the immediate shader.
void markshader(int r, int g, int b, int alpha = 64)
{
    zu_render_shader(0, 0, alpha, r, g, b, 3); // 3: flat translucent
}

void eventboxvolume(const zu_teventbox *box)
{
    if (box->type == 1) {
        zu_render_sphere(box->firstpos[0], box->firstpos[1], box->firstpos[2], box->radius, 6);
        return;
    }
    if (box->type != 0) return;
    // The eight corners, turned about the box's first position.
    float corner[8][3];
    for (int i = 0; i < 8; i++) {
        float hx = (i & 1) ? box->size[0] : -box->size[0];
        float hy = (i & 2) ? box->size[1] : -box->size[1];
        float hz = (i & 4) ? box->size[2] : -box->size[2];
        zu_eng3d_rotatepoint3d(hx, hy, hz, box->ang[0], box->ang[1], box->ang[2], &corner[i][0], &corner[i][1],
                               &corner[i][2]);
        for (int k = 0; k < 3; k++)
            corner[i][k] += box->firstpos[k];
    }
    static const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                    {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto &f : faces) {
        zu_render_begin(1);
        for (int c : f)
            zu_render_vertex(corner[c][0], corner[c][1], corner[c][2], 255.0f, 255.0f, 255.0f);
        zu_render_end();
    }
}

// The translucent spheres and volumes of the base, queued into the open
// frame. The edged pass adds the lights' reach.
void marks3d(zu_tbase *base, const tviewcamera &cam, bool edged)
{
    zu_render_camera(cam.pos[0], cam.pos[1], cam.pos[2], cam.m);
    if (option("baseeditor_displaypath") != 0) {
        markshader(0, 255, 255);
        for (int i = zu_base_getnbpath(base) - 1; i >= 0; i--) {
            zu_tpath *path = zu_base_getindexedpath(base, i);
            for (int k = 0; k < path->nbkey; k++) {
                const tpathkey &key = path->key[k];
                zu_render_sphere(key.pos[0], key.pos[1], key.pos[2], 10.0f, 6);
            }
        }
    }
    if (option("baseeditor_displaypathfind") != 0) {
        markshader(0, 255, 192);
        for (int i = zu_base_getnbpathfind(base) - 1; i >= 0; i--) {
            zu_tpathfind *graph = zu_base_getindexedpathfind(base, i);
            for (int k = 0; k < graph->nbnode; k++) {
                const tpathfindnode &n = graph->node[k];
                zu_render_sphere(n.pos[0], n.pos[1], n.pos[2], n.radius, 6);
            }
        }
    }
    if (option("baseeditor_displayeventbox") != 0) {
        for (int i = 0; i < zu_base_getnbeventbox(base); i++) {
            const zu_teventbox *box = zu_base_getindexedeventbox(base, i);
            if (box->collisionid == 0)
                markshader(0, 255, 0);
            else
                markshader(255, 64, 0);
            eventboxvolume(box);
        }
    }
    if (option("baseeditor_displaylight") != 0) {
        markshader(255, 255, 0);
        for (int i = 0; i < zu_base_getnblight(base); i++) {
            const zu_tlight *light = zu_base_getindexedlight(base, i);
            zu_render_sphere(light->pos[0], light->pos[1], light->pos[2], 10.0f, 6);
        }
        if (edged) {
            markshader(255, 255, 0, 16);
            for (int i = 0; i < zu_base_getnblight(base); i++) {
                const zu_tlight *light = zu_base_getindexedlight(base, i);
                zu_render_sphere(light->pos[0], light->pos[1], light->pos[2], light->radius, 6);
            }
        }
    }
    if (option("baseeditor_displayshadow") != 0) {
        markshader(0, 255, 255);
        for (int i = 0; i < base->nbshadow; i++) {
            const tshadow &s = base->shadow[i];
            zu_render_sphere(s.pos[0], s.pos[1], s.pos[2], 10.0f, 6);
        }
    }
}

void setbasecamera(zu_tbase *base, const tviewcamera &cam)
{
    zu_base_setcamerapos(base, cam.pos[0], cam.pos[1], cam.pos[2]);
    zu_base_setcameraang(base, cam.ang[0], cam.ang[1], cam.ang[2]);
}

void drawcontent(const tcontent &c, const tviewcamera &cam, bool edged)
{
    if (c.base != nullptr) {
        if (c.world == nullptr) return;
        setbasecamera(c.base, cam);
        zu_world3d_startdisplay(c.world, 0);
        zu_base_startdisplay(c.base);
        marks3d(c.base, cam, edged);
        zu_base_enddisplay(c.base);
        zu_world3d_enddisplay(c.world, 1);
    } else if (c.world != nullptr) {
        zu_world3d_setcamera(c.world, cam.pos[0], cam.pos[1], cam.pos[2], cam.ang[0], cam.ang[1], cam.ang[2]);
        zu_world3d_startdisplay(c.world, 0);
        zu_world3d_enddisplay(c.world, 1);
    } else if (c.scene != nullptr) {
        zu_scn3d_setcamera(c.scene, cam.pos[0], cam.pos[1], cam.pos[2], cam.ang[0], cam.ang[1], cam.ang[2]);
        zu_eng3d_begin3d();
        zu_scn3d_display(c.scene);
        zu_eng3d_end3d();
    }
}

// A projected grid point, as the direct drawing projects it.
struct tgridpoint {
    float depth, x, y;
};

inline tgridpoint projectgrid(const tviewcamera &cam, float x, float y, float z)
{
    const float *r = cam.m->cell;
    const float dx = x - cam.pos[0], dy = y - cam.pos[1], dz = z - cam.pos[2];
    tgridpoint p;
    p.depth = r[6] * dx + r[7] * dy + r[8] * dz;
    const float scale = 1.0f / ((p.depth > 1.0f ? p.depth : 1.0f) * ptr_teng3d.genericfov);
    p.x = ptr_teng3d.centrex + (r[0] * dx + r[1] * dy + r[2] * dz) * scale;
    p.y = ptr_teng3d.centrey + (r[3] * dx + r[4] * dy + r[5] * dz) * scale;
    return p;
}

// What every grid line of one viewport shares: the projection's values,
// the bounds beyond which a segment leaves no pixel, and the margins that
// rounding cannot cross when whole runs of segments are judged from their
// ends.
struct tgridview {
    const tviewcamera &cam;
    float centrex, centrey, genericfov, nearscale;
    float left, top, xmin, xmax, ymin, ymax;
    float near, error, centreerror;
    // The window and screen as direct lines read them; exact when the
    // window's corner is at or right of and below the screen's, where a
    // point inside the window is the same in screen and in window
    // coordinates and back.
    zu_trenderlinestate lines;
    bool exact;
    explicit tgridview(const tviewcamera &c) : cam(c)
    {
        const teng3d &e = ptr_teng3d;
        zu_render_getlinestate(&lines);
        exact = e.fclipxmin >= 0.0f && e.fclipymin >= 0.0f;
        centrex = e.centrex, centrey = e.centrey, genericfov = e.genericfov;
        nearscale = 1.0f / (1.0f * genericfov);
        left = e.fclipxmin, top = e.fclipymin;
        xmin = e.fclipxmin - 2.0f, xmax = e.fclipxmax + 1.0f;
        ymin = e.fclipymin - 2.0f, ymax = e.fclipymax + 1.0f;
        // Every coordinate difference a grid point's projection forms is
        // at most reach, so a few roundings move a camera-space value by
        // less than error; near lies far beyond that.
        const float reach = std::fabs(c.pos[0]) + std::fabs(c.pos[1]) + std::fabs(c.pos[2]) + 4.0f * GRIDEXTENT;
        near = 1.0f + reach * 0x1p-16f;
        error = reach * 0x1p-20f;
        centreerror = (std::fabs(centrex) + std::fabs(centrey)) * 0x1p-20f;
    }
    // How far rounding may move a projected point between two ends in
    // front (depths at least 2 near, the least of them given) whose
    // offsets from the centre are at most spread: a camera-space error
    // over the depth (which is at least half the least end's), and the
    // depth's own error scaling the offset. Doubled: the ends err too.
    float slack(float leastdepth, float spread) const
    {
        const float reciprocal = 1.0f / leastdepth;
        return 1.0f + 2.0f * (4.0f * error * reciprocal / genericfov + spread * (8.0f * error * reciprocal + 0x1p-20f) +
                              centreerror);
    }
};

// A grid line of segments from (x, y, z) by (dx, dy, dz) each. Most
// segments of a 65536-unit grid lie behind the camera or beside the clip
// window: each point is projected once, and a segment goes to the direct
// drawing only when it may leave a pixel (both ends in front and beyond
// the same edge by more than a pixel draw nothing).
// A line runs along one axis: the matrix products of the other two
// coordinates are the same at every point and are formed once, then
// summed in the order the projection sums them, so each point comes out
// bit for bit as projectgrid() gives it. The line runs along AXIS, by
// (dx, dy, dz) of which only that axis's value is not 0.
template <int AXIS> struct tgridline {
    static constexpr int axis = AXIS;
    const tgridview &view;
    const tviewcamera &cam;
    float x, y, z, dx, dy, dz;
    float start, step, fixed[3][3];
    tgridpoint a;
    tgridline(const tgridview &v, float x, float y, float z, float dx, float dy, float dz)
        : view(v), cam(v.cam), x(x), y(y), z(z), dx(dx), dy(dy), dz(dz),
          start(axis == 0 ? x : axis == 1 ? y : z), step(axis == 0 ? dx : axis == 1 ? dy : dz), fixed(),
          a(projectgrid(v.cam, x, y, z))
    {
        const float d[3] = {x - cam.pos[0], y - cam.pos[1], z - cam.pos[2]};
        for (int row = 0; row < 3; row++)
            for (int k = 0; k < 3; k++)
                fixed[row][k] = cam.m->cell[row * 3 + k] * d[k];
    }
    // Point t of the line (t steps from the start).
    tgridpoint project(int t) const
    {
        const float *r = cam.m->cell;
        const float d = (start + step * (float)t) - cam.pos[axis];
        float v[3];
        for (int row = 0; row < 3; row++) {
            const float *f = fixed[row];
            const float moving = r[row * 3 + axis] * d;
            if constexpr (axis == 0)
                v[row] = (moving + f[1]) + f[2];
            else if constexpr (axis == 1)
                v[row] = (f[0] + moving) + f[2];
            else
                v[row] = (f[0] + f[1]) + moving;
        }
        tgridpoint p;
        p.depth = v[2];
        // Behind the near plane the scale is the same for every point.
        const float scale = p.depth > 1.0f ? 1.0f / (p.depth * view.genericfov) : view.nearscale;
        p.x = view.centrex + v[0] * scale;
        p.y = view.centrey + v[1] * scale;
        return p;
    }
    // Whether all n segments lie behind the camera and draw nothing. Depth
    // runs linearly along the line, so both ends well behind put every
    // point behind, whatever the rounding of each projection.
    bool behind(int n) const
    {
        const float fn = (float)n;
        const tgridpoint b = projectgrid(cam, x + dx * fn, y + dy * fn, z + dz * fn);
        return a.depth < -view.near && b.depth < -view.near;
    }
    // Whether the segments between points t0 and t1 (a, the point t0,
    // already projected) leave no pixel, judged from the two ends: when
    // both lie well in front and beyond the same edge of the window by
    // more than rounding can move a point, every point between does too,
    // as the projection of a line in front of the camera is a line.
    // Returns the point t1 in end.
    bool hidden(int t1, tgridpoint &end) const
    {
        end = project(t1);
        const tgridpoint &b = end;
        const float near = view.near;
        // Depth runs linearly: both ends well behind put every point
        // behind.
        if (a.depth < -near && b.depth < -near) return true;
        if (!(a.depth >= 2.0f * near && b.depth >= 2.0f * near)) return false;
        const auto larger = [](float p, float q) { return p > q ? p : q; };
        const float spread = larger(larger(std::fabs(a.x - view.centrex), std::fabs(b.x - view.centrex)),
                                    larger(std::fabs(a.y - view.centrey), std::fabs(b.y - view.centrey)));
        const float slack = view.slack(a.depth < b.depth ? a.depth : b.depth, spread);
        const float xmin = view.xmin - slack, xmax = view.xmax + slack;
        const float ymin = view.ymin - slack, ymax = view.ymax + slack;
        return (a.x < xmin && b.x < xmin) || (a.x > xmax && b.x > xmax) || (a.y < ymin && b.y < ymin) ||
               (a.y > ymax && b.y > ymax);
    }
    // Points first + 1 to first + count (rounded up to four) into the
    // arrays, as project() gives each: the same operations in the same
    // order, four points at a time.
    template <int N> void projectrun(int first, int count, float (&depth)[N], float (&px)[N], float (&py)[N]) const
    {
        static_assert(N % 4 == 0, "whole groups of four");
        typedef float tfour __attribute__((vector_size(16)));
        typedef int32_t tfourint __attribute__((vector_size(16)));
        const float *r = cam.m->cell;
        const float m0 = r[axis], m1 = r[3 + axis], m2 = r[6 + axis];
        const float from = start, by = step, origin = cam.pos[axis];
        const float fov = view.genericfov, cx = view.centrex, cy = view.centrey;
        const tfour one = {1.0f, 1.0f, 1.0f, 1.0f};
        for (int k = 0; k < count && k + 4 <= N; k += 4) {
            const int t = first + 1 + k;
            const tfourint index = {t, t + 1, t + 2, t + 3};
            const tfour d = (from + by * __builtin_convertvector(index, tfour)) - origin;
            tfour v0, v1, v2;
            if constexpr (axis == 0)
                v0 = (m0 * d + fixed[0][1]) + fixed[0][2], v1 = (m1 * d + fixed[1][1]) + fixed[1][2],
                v2 = (m2 * d + fixed[2][1]) + fixed[2][2];
            else if constexpr (axis == 1)
                v0 = (fixed[0][0] + m0 * d) + fixed[0][2], v1 = (fixed[1][0] + m1 * d) + fixed[1][2],
                v2 = (fixed[2][0] + m2 * d) + fixed[2][2];
            else
                v0 = (fixed[0][0] + fixed[0][1]) + m0 * d, v1 = (fixed[1][0] + fixed[1][1]) + m1 * d,
                v2 = (fixed[2][0] + fixed[2][1]) + m2 * d;
            const tfour scale = one / ((v2 > one ? v2 : one) * fov);
            const tfour x = cx + v0 * scale, y = cy + v1 * scale;
            std::memcpy(&depth[k], &v2, sizeof v2);
            std::memcpy(&px[k], &x, sizeof x);
            std::memcpy(&py[k], &y, sizeof y);
        }
    }
    // Segment i, drawn when it may leave a pixel.
    void segment(int i, int colour) { segment(project(i + 1), colour); }
    // The segment from a to b, which becomes the next a. The points are
    // projected as the direct drawing projects them (whole coordinates,
    // exact in floats): the 2D line is the one it would draw. Most lie
    // inside the window and are drawn there at once.
    void segment(const tgridpoint &b, int colour)
    {
        if (!(a.depth < 1.0f && b.depth < 1.0f) &&
            !(view.exact && zu_render_fastinsideline2d(view.lines, a.x, a.y, b.x, b.y, colour))) {
            const float xmin = view.xmin, xmax = view.xmax, ymin = view.ymin, ymax = view.ymax;
            const bool beyond = a.depth >= 1.0f && b.depth >= 1.0f &&
                                ((a.x < xmin && b.x < xmin) || (a.x > xmax && b.x > xmax) ||
                                 (a.y < ymin && b.y < ymin) || (a.y > ymax && b.y > ymax));
            if (!beyond)
                zu_render_fastline2din(view.lines, a.x - view.left, a.y - view.top, b.x - view.left, b.y - view.top,
                                       colour);
        }
        a = b;
    }
};

// Ground plane lines and the vertical axis, one spacing per segment; a
// line whose coordinate over 256 is a multiple of 5 stands out.
void grid(const tviewcamera &cam, int spacing)
{
    const int n = (int)(2.0f * GRIDEXTENT) / spacing;
    const float s = (float)spacing;
    auto major = [](int coordinate) { return (coordinate / 256) % 5 == 0; };
    const int plain = rgb(64, 64, 64), zline = rgb(64, 128, 64), xline = rgb(128, 64, 64);
    const tgridview view(cam);
    tgridline<1> axis(view, 0.0f, -GRIDEXTENT, 0.0f, 0.0f, s, 0.0f);
    if (!axis.behind(n))
        for (int i = 0; i < n; i++)
            axis.segment(i, major(-32768 + i * spacing) ? xline : plain);
    // Most of each line lies beside the window: runs of this many
    // segments are judged from their ends first.
    constexpr int RUN = 16;
    for (int j = 0; j < n; j++) {
        const int c = -32768 + j * spacing;
        const float fc = (float)c;
        const int zcolour = major(c) ? zline : plain, xcolour = major(c) ? xline : plain;
        // Constant z, running along x; and constant x, running along z.
        tgridline<0> alongx(view, -GRIDEXTENT, 0.0f, fc, s, 0.0f, 0.0f);
        tgridline<2> alongz(view, fc, 0.0f, -GRIDEXTENT, 0.0f, 0.0f, s);
        // Kept in step: where the two lines' pixels meet, the later segment
        // wins.
        const bool showx = !alongx.behind(n), showz = !alongz.behind(n);
        for (int first = 0; first < n; first += RUN) {
            const int last = first + RUN < n ? first + RUN : n;
            tgridpoint endx{}, endz{};
            const bool hidex = !showx || alongx.hidden(last, endx), hidez = !showz || alongz.hidden(last, endz);
            if (hidex) alongx.a = endx;
            if (hidez) alongz.a = endz;
            if (hidex && hidez) continue;
            // The run's points up to the one before its end, then its end.
            float xdepth[RUN], xx[RUN], xy[RUN], zdepth[RUN], zx[RUN], zy[RUN];
            const int inner = last - first - 1;
            if (!hidex) alongx.projectrun(first, inner, xdepth, xx, xy);
            if (!hidez) alongz.projectrun(first, inner, zdepth, zx, zy);
            for (int k = 0; k <= inner; k++) {
                if (!hidex)
                    alongx.segment(k < inner ? tgridpoint{xdepth[k], xx[k], xy[k]} : endx, zcolour);
                if (!hidez)
                    alongz.segment(k < inner ? tgridpoint{zdepth[k], zx[k], zy[k]} : endz, xcolour);
            }
        }
    }
}

void axislabels(const tviewcamera &cam)
{
    const int grey = rgb(128, 128, 128);
    char text[32];
    for (int axis = 0; axis < 3; axis++) {
        float a[3] = {0.0f, 0.0f, 0.0f}, b[3] = {0.0f, 0.0f, 0.0f};
        a[axis] = -GRIDEXTENT;
        b[axis] = GRIDEXTENT;
        const float at = cam.pos[axis];
        const bool near = zu_eng3d_getdistpointsegment(cam.pos[0], cam.pos[1], cam.pos[2], a[0], a[1], a[2], b[0],
                                                       b[1], b[2]) <= 1024.0f;
        const int step = near ? 32 : 256, first = near ? -131072 : -32768, reach = near ? 1024 : 4096;
        // Only the few values around the camera can be close enough: the
        // loop starts a step before the first and stops a step after the
        // last (all of them for a camera at no finite place).
        int from = first, to = -first;
        if (std::isfinite(at)) {
            const double lo = std::floor(((double)at - reach - first) / step) - 1.0;
            const double hi = std::ceil(((double)at + reach - first) / step) + 1.0;
            from = first + step * (int)std::fmax(0.0, std::fmin(lo, (double)(-2 * first / step)));
            to = first + step * (int)std::fmax(0.0, std::fmin(hi + 1.0, (double)(-2 * first / step)));
        }
        for (int v = from; v < to; v += step) {
            if (std::fabs((float)v - at) > (float)reach) continue;
            float p[3] = {0.0f, 0.0f, 0.0f};
            p[axis] = (float)v;
            zu_str_inttodec(text, v);
            zu_render_fastprint3d(cam.pos[0], cam.pos[1], cam.pos[2], cam.m, p[0], p[1], p[2], text, grey);
        }
    }
    static const char *names[3] = {"X axis", "Y axis", "Z axis"};
    for (int axis = 0; axis < 3; axis++) {
        float e[3] = {0.0f, 0.0f, 0.0f};
        e[axis] = 256.0f;
        zu_render_fastline3d(cam.pos[0], cam.pos[1], cam.pos[2], cam.m, 0.0f, 0.0f, 0.0f, e[0], e[1], e[2],
                             rgb(0, 64, 255));
        zu_render_fastprint3d(cam.pos[0], cam.pos[1], cam.pos[2], cam.m, e[0], e[1], e[2], names[axis], WHITE);
    }
}

// Outlines of the faces of the selected objects, then of the current one,
// that face the camera.
void sceneselection(zu_tscn3d *scene)
{
    const int count = zu_scn3d_getnbobj3d(scene);
    int &current = ptr_tbaseed.currentobj3d;
    if (current >= count) current = count - 1;
    if (current < 0) current = 0;
    const float ox = (float)zu_eng3d_getclippingxmin(), oy = (float)zu_eng3d_getclippingymin();
    auto outline = [&](int index, int colour) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, index);
        if (o == nullptr || zu_obj3d_isdisplay(o) == 0) return;
        for (int f = 0; f < o->nbface; f++) {
            const tobj3dface &face = o->face[f];
            if (face.nbpoint < 3 || face.firstpoint < 0 || face.firstpoint + face.nbpoint > o->nbpointface) continue;
            float x[3], y[3], z;
            for (int k = 0; k < 3; k++)
                zu_obj3d_getpointdst2d(o, o->pointface[face.firstpoint + k].point, &x[k], &y[k], &z);
            if ((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]) > 0.0f) continue;
            for (int k = 0; k < face.nbpoint; k++) {
                float ax, ay, bx, by;
                zu_obj3d_getpointdst2d(o, o->pointface[face.firstpoint + k].point, &ax, &ay, &z);
                zu_obj3d_getpointdst2d(o, o->pointface[face.firstpoint + (k + 1) % face.nbpoint].point, &bx, &by, &z);
                zu_render_fastline2d(ax - ox, ay - oy, bx - ox, by - oy, colour);
            }
        }
    };
    zu_txarray *selection = ptr_tbaseed.selectionobj3d;
    for (void *cell = zu_xarray_getptrcell(selection); cell != nullptr; cell = zu_xarray_getnextcell(selection, cell))
        outline(*static_cast<int32_t *>(cell), rgb(127, 0, 64));
    outline(current, rgb(255, 0, 128));
}

void line3d(const tviewcamera &cam, const float *a, const float *b, int colour)
{
    zu_render_fastline3d(cam.pos[0], cam.pos[1], cam.pos[2], cam.m, a[0], a[1], a[2], b[0], b[1], b[2], colour);
}

void print3d(const tviewcamera &cam, const float *p, const char *text, int colour)
{
    zu_render_fastprint3d(cam.pos[0], cam.pos[1], cam.pos[2], cam.m, p[0], p[1], p[2], text, colour);
}

void point3d(const tviewcamera &cam, const float *p, int colour)
{
    zu_render_fastpoint3d(cam.pos[0], cam.pos[1], cam.pos[2], cam.m, p[0], p[1], p[2], colour);
}

void circle3d(const tviewcamera &cam, float x, float y, float z, float radius, int colour)
{
    zu_render_fastsphere3d(cam.pos[0], cam.pos[1], cam.pos[2], cam.m, x, y, z, radius, colour);
}

void actorcollision(const tviewcamera &cam, zu_tactor *actor)
{
    zu_tmodel *model = zu_actor_getmodel(actor);
    const float x = actor->firstpos[0], y = actor->firstpos[1], z = actor->firstpos[2];
    float hh = 0.0f, r = 0.0f;
    if (model != nullptr) {
        zu_model_getcolcylinder(model, &hh, &r);
        const float top = y - hh, bottom = zu_model_getflagmirrorcolcylinder(model) != 0 ? y + hh : y;
        const int red = rgb(255, 0, 0);
        for (int k = 0; k < 8; k++) {
            const int a0 = k * 1024, a1 = (k + 1) * 1024;
            const float x0 = x + r * zu_eng3d_getfcos(a0), z0 = z + r * zu_eng3d_getfsin(a0);
            const float x1 = x + r * zu_eng3d_getfcos(a1), z1 = z + r * zu_eng3d_getfsin(a1);
            const float e[4][3] = {{x0, top, z0}, {x0, bottom, z0}, {x1, top, z1}, {x1, bottom, z1}};
            line3d(cam, e[0], e[1], red);
            line3d(cam, e[0], e[2], red);
            line3d(cam, e[1], e[3], red);
        }
    }
    const zu_tautomat *automat = actor->automat.get();
    if (automat != nullptr) {
        const int orange = rgb(255, 128, 0);
        const float s = automat->colsphere, p = automat->colposition;
        if (s > 0.0f) {
            circle3d(cam, x, y + p, z, s, orange);
            if (s - p < hh - s) circle3d(cam, x, y - hh + s, z, s, orange);
        } else {
            circle3d(cam, x, y + p, z, r, orange);
        }
    }
    tstr label;
    snprintf(label, sizeof label, "%.200s(%.200s)", actor->name, model != nullptr ? zu_model_getname(model) : "");
    print3d(cam, actor->pos, label, WHITE);
}

void pathmarks(const tviewcamera &cam, zu_tbase *base)
{
    char text[ZU_STRSIZE + 32];
    for (int i = zu_base_getnbpath(base) - 1; i >= 0; i--) {
        zu_tpath *path = zu_base_getindexedpath(base, i);
        for (int k = 0; k + 1 < path->nbkey; k++)
            line3d(cam, path->key[k].pos, path->key[k + 1].pos, rgb(0, 255, 255));
        for (int k = 0; k < path->nbkey; k++) {
            if (k == path->nbkey / 2)
                snprintf(text, sizeof text, "%d - %.400s", k, path->name);
            else
                zu_str_inttodec(text, k);
            print3d(cam, path->key[k].pos, text, WHITE);
        }
    }
}

// Every link as an arrow of four lines from around the node to the node
// it leads to.
void graphmarks(const tviewcamera &cam, zu_tbase *base)
{
    static const int turns[4][3] = {{0, QUARTER, 0}, {0, -QUARTER, 0}, {QUARTER, 0, 0}, {-QUARTER, 0, 0}};
    zu_teng3dmatrix *work = ptr_tbaseed.workmatrix;
    for (int i = zu_base_getnbpathfind(base) - 1; i >= 0; i--) {
        zu_tpathfind *graph = zu_base_getindexedpathfind(base, i);
        for (int k = 0; k < graph->nbnode; k++) {
            const tpathfindnode &n = graph->node[k];
            for (int l = 0; l < n.nblink; l++) {
                const tpathfindlink &link = n.link[l];
                if (link.target < 0 || link.target >= graph->nbnode) continue;
                const float *to = graph->node[link.target].pos;
                float d[3] = {to[0] - n.pos[0], to[1] - n.pos[1], to[2] - n.pos[2]};
                const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                if (length > 0.0f)
                    for (float &c : d)
                        c /= length;
                for (const auto &t : turns) {
                    zu_eng3d_angletomatrixyzx(work, t[0], t[1], t[2]);
                    float o[3];
                    zu_eng3d_transform3d(work, d[0], d[1], d[2], &o[0], &o[1], &o[2]);
                    const float from[3] = {n.pos[0] + link.radius * o[0], n.pos[1] + link.radius * o[1],
                                           n.pos[2] + link.radius * o[2]};
                    line3d(cam, from, to, rgb(0, 255, 128));
                }
            }
        }
        for (int k = 0; k < graph->nbnode; k++)
            print3d(cam, graph->node[k].pos, graph->node[k].name, WHITE);
    }
}

void crosshair(float x, float y)
{
    zu_render_fastsphere2d(x, y, 9.0f, rgb(0, 255, 0));
    zu_render_fastsphere2d(x, y, 11.0f, rgb(0, 255, 0));
    zu_render_fastsphere2d(x, y, 10.0f, WHITE);
    zu_render_fastpoint2d(x, y, WHITE);
    const int red = rgb(255, 0, 0);
    zu_render_fastline2d(x - 13.0f, y, x - 7.0f, y, red);
    zu_render_fastline2d(x + 7.0f, y, x + 13.0f, y, red);
    zu_render_fastline2d(x, y - 13.0f, x, y - 7.0f, red);
    zu_render_fastline2d(x, y + 7.0f, x, y + 13.0f, red);
}

void cursor(const tviewcamera &cam)
{
    const float hx = (float)((zu_eng3d_getclippingxmax() - zu_eng3d_getclippingxmin() + 1) / 2);
    const float hy = (float)((zu_eng3d_getclippingymax() - zu_eng3d_getclippingymin() + 1) / 2);
    if (ptr_tbaseed.cursormode != 1) {
        crosshair(hx, hy);
        return;
    }
    const float *c = ptr_tbaseed.cursorpos;
    float sx = 0.0f, sy = 0.0f, depth = 0.0f, scale = 0.0f;
    zu_eng3d_transform2d(cam.m, c[0] - cam.pos[0], c[1] - cam.pos[1], c[2] - cam.pos[2], &sx, &sy, &depth, &scale);
    if (depth >= 1.0f) crosshair(sx + hx, sy + hy);
}

void marks2d(zu_tbase *base, const tviewcamera &cam)
{
    const bool animate = option("baseeditor_animateactor") != 0;
    const int frametime = zu_sys_gettimer();
    for (int i = 0; i < zu_base_getnbactor(base); i++) {
        zu_tactor *actor = zu_base_getindexedactor(base, i);
        zu_actor_setanimcount(actor, animate ? zu_actor_getanimcount(actor) + frametime : 0);
    }
    if (option("baseeditor_displaycollision") != 0)
        for (int i = 0; i < zu_base_getnbactor(base); i++)
            actorcollision(cam, zu_base_getindexedactor(base, i));
    if (option("baseeditor_displaypath") != 0) pathmarks(cam, base);
    if (option("baseeditor_displaypathfind") != 0) graphmarks(cam, base);
    if (option("baseeditor_displayeventbox") != 0)
        for (int i = 0; i < zu_base_getnbeventbox(base); i++) {
            zu_teventbox *box = zu_base_getindexedeventbox(base, i);
            point3d(cam, box->firstpos, box->collisionid == 0 ? rgb(0, 255, 0) : rgb(255, 64, 0));
            print3d(cam, box->firstpos, box->name, WHITE);
        }
    if (option("baseeditor_displaylight") != 0) {
        for (int i = 0; i < zu_base_getnblight(base); i++) {
            zu_tlight *light = zu_base_getindexedlight(base, i);
            point3d(cam, light->pos, rgb(255, 255, 0));
            print3d(cam, light->pos, light->name, WHITE);
        }
        tstr label;
        for (int i = 0; i < base->nbshadow; i++) {
            const tshadow &s = base->shadow[i];
            point3d(cam, s.pos, rgb(0, 255, 255));
            snprintf(label, sizeof label, "%.250s:%.250s", s.sectorname, s.objectname);
            print3d(cam, s.pos, label, WHITE);
        }
    }
    cursor(cam);
}

void bar(int x, int y, int w, int h)
{
    zu_screen_drawbox(x, y, w, h, 255, 192, 192, 0, 0, 255, 255, 255, 255);
}

// The frame around the viewports: the outer four bars, and in view mode 0
// the two that part the four viewports.
void framebars(int mode, int L, int T, int W, int H, int R, int B, int w, int h)
{
    bar(L, T, w, 3);
    bar(L, H - B - 3, w, 3);
    bar(L, T, 3, h);
    bar(W - R - 3, T, 3, h);
    if (mode != 0) return;
    bar(L, T + h / 2 - 1, w, 3);
    bar(L + w / 2 - 1, T, 3, h);
}

} // namespace

// Camera presets, view and cursor modes -----------------------------------------------------------

void zu_baseed_resetview(void)
{
    for (int i = 0; i < 3; i++) {
        ptr_tbaseed.camerapos[i] = DEFAULTCAMERA[i];
        ptr_tbaseed.cameraang[i] = 0;
    }
    clearcursor();
}

static void setangles(int ax, int ay, int az)
{
    ptr_tbaseed.cameraang[0] = ax;
    ptr_tbaseed.cameraang[1] = ay;
    ptr_tbaseed.cameraang[2] = az;
}

void zu_baseed_setfrontview(void) { setangles(0, 0, 0); }
void zu_baseed_setleftview(void) { setangles(0, QUARTER, 0); }
void zu_baseed_settopview(void) { setangles(-QUARTER, 0, 0); }

void zu_baseed_changeview(void)
{
    if (ptr_tbaseed.viewmodekey < 0) return;
    int v = viewmode() + 1;
    if (v > 2 || v < 0) v = 0;
    char text[16];
    snprintf(text, sizeof text, "%d", v);
    zu_field_setindexedkeyvalue(zu_sys_getfield(), ptr_tbaseed.viewmodekey, text);
}

int zu_baseed_getcursormode(void) { return ptr_tbaseed.cursormode; }

int zu_baseed_setcursormode(int mode)
{
    ptr_tbaseed.cursormode = mode & 1;
    clearcursor();
    return ptr_tbaseed.cursormode;
}

void zu_baseed_getcursorpos(int *x, int *y, int *z)
{
    int *out[3] = {x, y, z};
    for (int i = 0; i < 3; i++)
        if (out[i] != nullptr) *out[i] = zu_ftoi(ptr_tbaseed.cursorpos[i]);
}

void zu_baseed_setcursorpos(int x, int y, int z)
{
    ptr_tbaseed.cursorpos[0] = (float)x;
    ptr_tbaseed.cursorpos[1] = (float)y;
    ptr_tbaseed.cursorpos[2] = (float)z;
}

// The world point under the screen point (x, y) at that depth, seen from
// the editor camera through the last view's clip window and field of view.
static void unproject(float x, float y, float depth, float *out)
{
    const float *c = ptr_tbaseed.camerapos;
    const int32_t *a = ptr_tbaseed.cameraang;
    zu_eng3d_invertcamera2d(c[0], c[1], c[2], a[0], a[1], a[2], &x, &y, &depth);
    out[0] = x, out[1] = y, out[2] = depth;
}

int zu_baseed_updatecursorpos(zu_tbase *base)
{
    if (base == nullptr) {
        clearcursor();
        return 0;
    }
    if (ptr_tbaseed.cursormode != 1) return 0;
    const int mx = zu_mouse_getposx(), my = zu_mouse_getposy();
    const tbaseed &e = ptr_tbaseed;
    if (mx < e.leftmargin || mx > zu_screen_getsizex() - e.rightmargin || my < e.topmargin ||
        my > zu_screen_getsizey() - e.bottommargin)
        return 0;
    float far[3];
    unproject((float)mx, (float)my, RAYDEPTH, far);
    const float *c = e.camerapos;
    float n[3];
    if (zu_world3d_testcol3dcylinder(zu_base_getworld3d(base), 0, c[0], c[1], c[2], 1.0f, &far[0], &far[1], &far[2],
                                     &n[0], &n[1], &n[2]) != 0) {
        for (int i = 0; i < 3; i++)
            ptr_tbaseed.cursorpos[i] = far[i];
        return 1;
    }
    unproject((float)mx, (float)my, 1.0f, ptr_tbaseed.cursorpos);
    return 1;
}

void zu_baseed_aquirecamera(zu_tbase *base)
{
    if (base == nullptr) return;
    float *p = ptr_tbaseed.camerapos;
    int a[3] = {0, 0, 0};
    zu_base_getcamerapos(base, &p[0], &p[1], &p[2]);
    zu_base_getcameraang(base, &a[0], &a[1], &a[2]);
    setangles(a[0], a[1], a[2]);
}

void zu_baseed_updatecamera(zu_tbase *base)
{
    if (base == nullptr) return;
    const float *p = ptr_tbaseed.camerapos;
    const int32_t *a = ptr_tbaseed.cameraang;
    zu_base_setcamerapos(base, p[0], p[1], p[2]);
    zu_base_setcameraang(base, a[0], a[1], a[2]);
}

void zu_baseed_getdroppoint(zu_tbase *base, float *x, float *y, float *z)
{
    float p[3];
    const float *c = ptr_tbaseed.camerapos;
    if (ptr_tbaseed.cursormode == 1) {
        for (int i = 0; i < 3; i++)
            p[i] = ptr_tbaseed.cursorpos[i];
    } else {
        const int ax = ptr_tbaseed.cameraang[0], ay = ptr_tbaseed.cameraang[1];
        zu_tworld3d *world = zu_base_getworld3d(base);
        float t[3] = {c[0] + DROPREACH * zu_eng3d_getfsin(ay) * zu_eng3d_getfcos(ax),
                      c[1] - DROPREACH * zu_eng3d_getfsin(ax),
                      c[2] - DROPREACH * zu_eng3d_getfcos(ay) * zu_eng3d_getfcos(ax)};
        float n[3], down[3] = {c[0], c[1] + RAYDEPTH, c[2]};
        if (world != nullptr &&
            zu_world3d_testcol3dcylinder(world, 0, c[0], c[1], c[2], 1.0f, &t[0], &t[1], &t[2], &n[0], &n[1], &n[2]))
        {
            p[0] = t[0], p[1] = t[1], p[2] = t[2];
        } else if (world != nullptr && zu_world3d_testcol3dcylinder(world, 0, c[0], c[1], c[2], 1.0f, &down[0],
                                                                    &down[1], &down[2], &n[0], &n[1], &n[2])) {
            p[0] = c[0], p[1] = down[1], p[2] = c[2];
        } else {
            p[0] = c[0], p[1] = c[1], p[2] = c[2];
        }
    }
    if (x != nullptr) *x = p[0];
    if (y != nullptr) *y = p[1];
    if (z != nullptr) *z = p[2];
}

// The editor view ---------------------------------------------------------------------------------

int zu_baseed_installdisplay(zu_tbase *base)
{
    ptr_tbaseed.editmode = 1;
    if (base != nullptr) {
        if (ptr_tbaseed.helpermodel != nullptr) {
            zu_base_insertmodel(base, "helpermodel");
            const int index = zu_base_getnbmodel(base) - 1;
            ptr_tbaseed.helpermodelindex = index;
            zu_model_insertskin(base, zu_base_getindexedmodel(base, index), zu_scn3d_copy(ptr_tbaseed.helpermodel));
            zu_base_insertactor(base, "helpermodel", index, 0.0f, 0.0f, 0.0f, 0, 0, 0);
        }
        zu_base_install(base);
        zu_baseed_updatecamera(base);
        for (int i = 0; i < zu_base_getnbactor(base); i++)
            zu_actor_setdisplayon(zu_base_getindexedactor(base, i));
    } else if (ptr_tbaseed.world3d != nullptr) {
        zu_world3d_install(ptr_tbaseed.world3d);
        zu_world3d_installmaterial3d(ptr_tbaseed.world3d);
    } else if (ptr_tbaseed.scn3d != nullptr) {
        zu_scn3d_install(ptr_tbaseed.scn3d);
    }
    return 0;
}

int zu_baseed_uninstalldisplay(zu_tbase *base)
{
    if (base != nullptr) {
        zu_baseed_aquirecamera(base);
        zu_base_uninstall(base);
        if (ptr_tbaseed.helpermodel != nullptr) zu_base_deletemodel(base, ptr_tbaseed.helpermodelindex);
    } else if (ptr_tbaseed.world3d != nullptr) {
        zu_world3d_uninstallmaterial3d(ptr_tbaseed.world3d);
        zu_world3d_uninstall(ptr_tbaseed.world3d);
    } else if (ptr_tbaseed.scn3d != nullptr) {
        zu_scn3d_uninstall(ptr_tbaseed.scn3d);
    }
    ptr_tbaseed.editmode = 0;
    return 0;
}

void zu_baseed_display(zu_tbase *base)
{
    const tbaseed &e = ptr_tbaseed;
    const int L = e.leftmargin, T = e.topmargin, R = e.rightmargin, B = e.bottommargin;
    const int W = zu_screen_getsizex(), H = zu_screen_getsizey();
    const int w = W - L - R, h = H - T - B;
    tviewcamera saved = {{e.camerapos[0], e.camerapos[1], e.camerapos[2]},
                         {e.cameraang[0], e.cameraang[1], e.cameraang[2]},
                         e.viewmatrix};
    if (base != nullptr) {
        zu_base_getcamerapos(base, &saved.pos[0], &saved.pos[1], &saved.pos[2]);
        int a[3] = {0, 0, 0};
        zu_base_getcameraang(base, &a[0], &a[1], &a[2]);
        for (int i = 0; i < 3; i++)
            saved.ang[i] = a[i];
    }
    const tcontent content = {base, base != nullptr ? zu_base_getworld3d(base) : e.world3d,
                              base == nullptr && e.world3d == nullptr ? e.scn3d : nullptr};
    const int grey = 92, farplane = option("render_farclipping");
    for (int v = 0; v < 4; v++) {
        int mode = viewmode();
        if (mode != 1 && mode != 2) mode = 0;
        if (mode != 0 && v > 0) break;
        tviewcamera cam = saved;
        int x0 = L + 3, y0 = T + 3, x1 = W - R - 4, y1 = H - B - 4, shade = 0;
        if (mode == 0) {
            if (v == 0) framebars(0, L, T, W, H, R, B, w, h);
            const bool right = (v & 1) != 0, bottom = (v & 2) != 0;
            if (right) x0 = L + w / 2 + 2;
            else x1 = L + w / 2 - 2;
            if (bottom) y0 = T + h / 2 + 2;
            else y1 = T + h / 2 - 3;
            shade = v == 3 ? 0 : grey;
            zu_eng3d_setclipping(x0, x1, y0, y1, farplane);
            zu_eng3d_setfov(v == 0 || v == 3 ? 2048 : 256);
            if (v == 3)
                zu_eng3d_switchtozbuffer();
            else
                zu_eng3d_switchtowireframe();
            if (v == 1) {
                cam.pos[1] -= 16384.0f;
                cam.ang[0] = -QUARTER, cam.ang[1] = 0, cam.ang[2] = 0;
            } else if (v == 2) {
                cam.pos[2] += 16384.0f;
                cam.ang[0] = 0, cam.ang[1] = 0, cam.ang[2] = 0;
            }
        } else if (mode == 1) {
            framebars(1, L, T, W, H, R, B, w, h);
            zu_eng3d_setclipping(x0, x1, y0, y1, farplane);
        } else {
            x0 = 0, y0 = 0, x1 = W, y1 = H;
            zu_eng3d_setclipping(x0, x1, y0, y1, farplane);
        }
        // The background reaches one row below the clip window of the upper
        // viewports and stops short of it on the right.
        int bw = w - 6, bh = h - 6;
        if (mode == 0) {
            bw = (v & 1) ? w / 2 - 5 : w / 2 - 4;
            bh = h / 2 - 4;
        } else if (mode == 2) {
            bw = W, bh = H;
        }
        zu_screen_drawbox(x0, y0, bw, bh, 255, shade, shade, shade, 0, 255, 255, 255, 255);
        zu_eng3d_angletomatrixxzy(cam.m, cam.ang[0], cam.ang[1], cam.ang[2]);

        if (option("baseeditor_displaygrid") != 0) grid(cam, mode == 0 ? 512 : 256);
        drawcontent(content, cam, false);
        if ((zu_eng3d_getflag() & ZU_ENG3D_WIREFRAME) == 0 && option("baseeditor_edgedface") != 0) {
            zu_eng3d_switchtowireframe();
            drawcontent(content, cam, true);
            zu_eng3d_switchtozbuffer();
        }
        if (base == nullptr && e.world3d == nullptr && e.scn3d != nullptr) sceneselection(e.scn3d);
        if (option("baseeditor_displaygrid") != 0) axislabels(cam);
        if (base != nullptr && content.world != nullptr) marks2d(base, cam);
    }
    if (base != nullptr) setbasecamera(base, saved);
}
