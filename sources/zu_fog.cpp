// Velkoran Zu fog layers.
#include "zu_fog.h"

#include "zu_eng3d.h"
#include "zu_render.h"

namespace {

// Sends fog to the renderer as flat translucent polygons whose corners are all white, the tint and
// alpha coming from the shader set beforehand. The three box calls gather their half sizes in an
// array and hand an axis number to one shared slicer, while the screen layers and the sphere run
// loops of their own. Boxes and spheres set the camera before the shader; the screen layers set no
// camera. Each polygon is a begin, its corners and an end. An alpha or count of zero or less draws
// nothing.
void white(float x, float y, float z) { zu_render_vertex(x, y, z, 255.0f, 255.0f, 255.0f); }

// Box slices across one axis: a and b are the two other axes.
int slices(zu_teng3dmatrix *matrix, float x, float y, float z, const float half[3], int axis, int count, int alpha,
           int red, int green, int blue)
{
    // Leaving here also keeps a zero count away from the division that gives the step.
    if (alpha <= 0 || count <= 0) return 0;
    zu_render_camera(x, y, z, matrix);
    zu_render_shader(0, 0, alpha, red, green, blue, ZU_RENDER_FLATTRANS);
    // With a half size of 10 and a count of 4 the step is 5 and the slices lie at -10, -5, 0 and
    // 5; the face at +10 gets none.
    float step = 2.0f * half[axis] / (float)count;
    float s = -half[axis];
    // Corner signs of the two other axes, in drawing order.
    static const float signs[3][4][2] = {
        {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, // x: (y, z)
        {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, // y: (x, z)
        {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}, // z: (x, y)
    };
    // Axis 0 gives 1 and 2, axis 1 gives 0 and 2, axis 2 gives 0 and 1, the same pairs the sign
    // table is laid out for.
    int a = axis == 0 ? 1 : 0, b = axis == 2 ? 1 : 2;
    for (int i = 0; i < count; i++) {
        zu_render_begin(2);
        for (int c = 0; c < 4; c++) {
            float p[3];
            p[axis] = s;
            p[a] = signs[axis][c][0] * half[a];
            p[b] = signs[axis][c][1] * half[b];
            white(p[0], p[1], p[2]);
        }
        zu_render_end();
        s += step;
    }
    return 0;
}

} // namespace

// Draws one 256 by 256 square per layer. Alpha grows before each draw, so the starting value
// itself is not used: alpha 100, step 50 and count 5 give 150, 200, 250 and 255, and the fifth
// layer is skipped.
int zu_fog_display(int count, int alpha, int alphastep, int depth, int depthstep, int red, int green, int blue)
{
    if (alpha <= 0 || count <= 0) return 0;
    for (int i = 0; i < count; i++) {
        alpha += alphastep;
        // The first layer to pass 255 is still drawn, at 255, and ends the stack.
        bool last = alpha > 255;
        if (last) alpha = 255;
        zu_render_shader(0, 0, alpha, red, green, blue, ZU_RENDER_FLATTRANS);
        float z = (float)(depth + i * depthstep);
        zu_render_begin(0);
        white(0, 0, z);
        white(0, 256, z);
        white(256, 256, z);
        white(256, 0, z);
        zu_render_end();
        if (last) break;
    }
    return 0;
}

// Each slice is a y by z rectangle at a fixed x, so hx sets the depth covered and hy and hz the
// size of the slices.
int zu_fog_displayboxx(zu_teng3dmatrix *matrix, float x, float y, float z, float hx, float hy, float hz, int count,
                       int alpha, int red, int green, int blue)
{
    const float half[3] = {hx, hy, hz};
    return slices(matrix, x, y, z, half, 0, count, alpha, red, green, blue);
}

int zu_fog_displayboxy(zu_teng3dmatrix *matrix, float x, float y, float z, float hx, float hy, float hz, int count,
                       int alpha, int red, int green, int blue)
{
    const float half[3] = {hx, hy, hz};
    return slices(matrix, x, y, z, half, 1, count, alpha, red, green, blue);
}

int zu_fog_displayboxz(zu_teng3dmatrix *matrix, float x, float y, float z, float hx, float hy, float hz, int count,
                       int alpha, int red, int green, int blue)
{
    const float half[3] = {hx, hy, hz};
    return slices(matrix, x, y, z, half, 2, count, alpha, red, green, blue);
}

// Draws shells of the same centre from the full radius inward. Radius 10 with count 5 gives shells
// at 10, 8, 6, 4 and 2.
int zu_fog_displaysphere(zu_teng3dmatrix *matrix, float x, float y, float z, float radius, int count, int alpha, int n,
                         int red, int green, int blue)
{
    if (alpha <= 0 || count <= 0) return 0;
    zu_render_camera(x, y, z, matrix);
    zu_render_shader(0, 0, alpha, red, green, blue, ZU_RENDER_FLATTRANS);
    float step = radius / (float)count, r = radius;
    auto point = [&](int i, int j) {
        // A full turn is 8192 steps and the mask wraps it: with n at 8, j of -1 gives -1024, which
        // becomes 7168, the same place as j of 7.
        int lon = zu_ftoi((float)j / (float)n * 8192.0f) & 8191;
        // Latitude covers half a turn, from one pole at i of 0 to the other at i of n.
        int lat = zu_ftoi((float)i / (float)n * 4096.0f) & 8191;
        float s = zu_eng3d_fsin[lat];
        white(r * zu_eng3d_fcos[lon] * s, r * zu_eng3d_fcos[lat], r * zu_eng3d_fsin[lon] * s);
    };
    // Shells of radius 1 or less are skipped even when the count is not used up.
    for (int shell = 0; shell < count && r > 1.0f; shell++) {
        for (int i = 1; i < n; i++)
            for (int j = 0; j < n; j++) {
                zu_render_begin(2);
                point(i, j);
                point(i, j - 1);
                point(i - 1, j - 1);
                // In the first band the upper ring is the pole, where both upper corners meet, so
                // a triangle is enough.
                if (i >= 2) point(i - 1, j);
                zu_render_end();
            }
        // The loop above stops before the band that touches the far pole; these triangles close
        // it.
        int last = n == 1 ? 0 : n - 1;
        for (int j = 0; n > 0 && j < n; j++) {
            zu_render_begin(2);
            point(last, j);
            point(last, j + 1);
            point(last + 1, j + 1);
            zu_render_end();
        }
        r -= step;
    }
    return 0;
}
