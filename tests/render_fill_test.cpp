// Every span filler, with the polygon setup in front of it, against a
// plain per-pixel reference of the fill rules: random triangles (some
// pulled onto the screen from outside it, some with texture coordinates
// far beyond and around the wrap edges, colours beyond a channel's range)
// over a screen and z-buffer of random runs, so that spans break into
// many runs of every length. Screen and depth must agree bit for bit.
#include "zu_test.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_render.h"
#include "zu_screen.h"

#include <cstring>
#include <random>
#include <vector>

namespace {

// Screen size, and also the row stride of both buffers (y * W + x) and the number of rows in the
// edge table, so it has to equal the size of the mode that SetUp selects.
constexpr int W = 320, H = 480;

int clamp255(int c) { return c < 0 ? 0 : c > 255 ? 255 : c; }
// Bounds a flat colour so that the later products with a texel channel or an alpha stay within an
// int: 255 * 65536 is about 16.7 million.
int clampwide(int c) { return c < -65536 ? -65536 : c > 65536 ? 65536 : c; }

// One screen row of a triangle. The second index is the side by edge direction, not left or right;
// fill sorts the two by x.
struct tedge {
    float x[2], w[2], c[3][2], u[2], v[2];
};

// The fill rules written out pixel by pixel, with nothing hoisted.
struct treference {
    uint16_t *screen;
    uint32_t *z;
    const zu_tbitmap *picture;
    int width; // texel width, 0 untextured
    // Rows keep their values from one triangle to the next. That does no harm because fill reads
    // only top to bottom - 1, and the current triangle's edges have just rewritten those rows.
    std::vector<tedge> table = std::vector<tedge>(H);

    // Steps one edge from its upper to its lower vertex and stores a value per row. The lower
    // vertex's row is left out, so edges that meet there do not both write it, and a horizontal
    // edge writes nothing.
    void walk(const float *a, int rowa, const float *b, int rowb, int side)
    {
        if (rowb < rowa) std::swap(a, b), std::swap(rowa, rowb);
        int rows = rowb - rowa;
        if (rows <= 0) return;
        // Dividing by rows + 1 means the last row stops short of the lower vertex: with 4 rows the
        // factors are 0, 0.2, 0.4 and 0.6.
        float f = 1.0f / (float)(rows + 1);
        // Field 1, the y coordinate, is skipped because the row index stands for it.
        const int field[7] = {0, 2, 3, 4, 5, 6, 7};
        float value[7], step[7];
        for (int c = 0; c < 7; c++)
            value[c] = a[field[c]], step[c] = (b[field[c]] - a[field[c]]) * f;
        for (int i = 0; i < rows; i++) {
            tedge &e = table[rowa + i];
            e.x[side] = value[0], e.w[side] = value[1];
            e.c[0][side] = value[2], e.c[1][side] = value[3], e.c[2][side] = value[4];
            e.u[side] = value[5], e.v[side] = value[6];
            // The values are summed row by row. Computing a + i * step instead would round
            // differently and break the bit-for-bit comparison.
            for (int c = 0; c < 7; c++)
                value[c] += step[c];
        }
    }

    // Texel channels and alpha at integer coordinates u, v.
    void texel(uint32_t u, uint32_t v, int t[3], int &a8) const
    {
        // Coordinates have 16 fraction bits. The paletted picture has one texel per unit and the
        // 512-wide ones have two, so both wrap after 256 units: u = 0x18000 (1.5 units) gives
        // column 1 here and column 3 below.
        if (width == 8) {
            int i = picture->picture[((v >> 16) & 255) * 256 + ((u >> 16) & 255)];
            const tpaletteentry &p = picture->palette->entries[i];
            t[0] = p.red, t[1] = p.green, t[2] = p.blue, a8 = p.alpha;
            return;
        }
        int x = ((const uint16_t *)picture->picture)[((v >> 15) & 511) * 512 + ((u >> 15) & 511)];
        if (width == 16) {
            t[0] = (x >> 8) & 0xF8, t[1] = (x >> 3) & 0xFC, t[2] = (x << 3) & 0xF8, a8 = 255;
        } else {
            t[0] = (x >> 4) & 0xF0, t[1] = x & 0xF0, t[2] = (x << 4) & 0xF0;
            int a4 = x >> 12;
            // Widens 4 bits of alpha so that the top value is full: 8 gives 128, 9 gives 159 and
            // 15 gives 255. Values from 8 up therefore pass the binary test against 127.
            a8 = a4 * 16 + (a4 > 8 ? 15 : 0);
        }
    }

    void triangle(int mode, int alpha, const float *f, const float *p, const float *t)
    {
        int yf = zu_ftoi(f[1]), yp = zu_ftoi(p[1]), yt = zu_ftoi(t[1]);
        // An edge running down goes to side 0 and one running up to side 1. Around a triangle each
        // row is crossed once in each direction, so both sides get filled. With rows 0, 10 and 20,
        // the first two edges fill side 0 and the last fills side 1.
        walk(f, yf, p, yp, yf > yp);
        walk(p, yp, t, yt, yp > yt);
        walk(t, yt, f, yf, yt > yf);
        int top = std::min(yf, std::min(yp, yt)), bottom = std::max(yf, std::max(yp, yt));
        fill(mode, alpha, f, top, bottom);
    }

    // The order matters: fill tests source >= MAP for textured and source >= GOURMAP for
    // interpolated colours.
    enum { FLAT, GOUR, MAP, GOURMAP, RED };
    // The order has to follow the engine's modes within each group, since blend is the mode minus
    // the group's first mode. Flat and gouraud groups use only the first five.
    enum { OPAQUE, TRANS, ADD, SUB, MUL, BINARY, ALPHA };

    void fill(int mode, int alpha, const float *first, int top, int bottom)
    {
        int source, blend;
        if (mode >= ZU_RENDER_FLAT && mode < ZU_RENDER_FLAT + 5)
            source = FLAT, blend = mode - ZU_RENDER_FLAT;
        else if (mode >= ZU_RENDER_GOUR && mode < ZU_RENDER_GOUR + 5)
            source = GOUR, blend = mode - ZU_RENDER_GOUR;
        else if (mode >= ZU_RENDER_MAP && mode < ZU_RENDER_GOURMAP)
            source = MAP, blend = mode - ZU_RENDER_MAP;
        else if (mode >= ZU_RENDER_GOURMAP && mode < ZU_RENDER_NBMODE)
            source = GOURMAP, blend = mode - ZU_RENDER_GOURMAP;
        else
            return;
        // 565 texels carry no alpha, so the two modes that depend on it fall back. This comes
        // before the alpha tests below so that a fallback to TRANS is subject to them too.
        if (width == 16 && blend == BINARY) blend = OPAQUE;
        if (width == 16 && blend == ALPHA) blend = TRANS;
        if (blend == TRANS && alpha == 0) return;
        // Full alpha is more than a shortcut: as OPAQUE the face also writes depth, and the colour
        // is exact, where (255 * 100) >> 8 would give only 99.
        if (blend == TRANS && alpha == 255) blend = OPAQUE;
        // Opaque gouraud maps on 16-bit textures light all three channels with the first
        // interpolated colour alone. This runs after the rewrites above, so a TRANS face at alpha
        // 255 is included.
        if (source == GOURMAP && width != 8 && (blend == OPAQUE || (blend == BINARY && width == 12))) source = RED;
        const bool textured = source >= MAP, gouraud = source == GOUR || source >= GOURMAP;

        int face[3];
        for (int c = 0; c < 3; c++)
            face[c] = clampwide(zu_ftoi(first[3 + c] * (1.0f / (first[2] * 65536.0f))));

        for (int y = top; y < bottom; y++) {
            const tedge &r = table[y];
            int a = 0, b = 1, xl = zu_ftoi(r.x[0]), xr = zu_ftoi(r.x[1]);
            if (xl > xr) std::swap(a, b), std::swap(xl, xr);
            // The right end is exclusive, so a span with xl equal to xr has no pixels. It also
            // keeps the depth division below from dividing by zero.
            if (xl > xr - 1) continue;
            // Colour and texture steps divide by n, one more than the pixel count, while depth
            // divides by the count itself. For xl = 10 and xr = 14, four pixels are drawn, n is 5
            // and depth divides by 4.
            const int n = xr - xl + 1;
            const float wl = r.w[a], wr = r.w[b];
            // Depth of each pixel, accumulated from the left end.
            std::vector<uint32_t> depth;
            // With w = 1 / depth this is 512 * depth, the same scale as the values scramble puts
            // in the z-buffer. It is interpolated linearly across the span.
            float d0 = 512.0f / wl, d1 = 512.0f / wr, dstep = (d1 - d0) / (float)(xr - xl), d = d0;
            for (int x = xl; x < xr; x++, d += dstep)
                depth.push_back(zu_ftou(d));
            // Runs of the depth test.
            std::vector<std::pair<int, int>> runs;
            for (int x = xl; x < xr; x++) {
                // Equal depth passes; only a greater one is rejected.
                if (depth[x - xl] > z[y * W + x]) continue;
                if (!runs.empty() && runs.back().second == x - 1)
                    runs.back().second = x;
                else
                    runs.push_back({x, x});
                // Only opaque faces write depth here. BINARY waits until the texel's alpha is
                // known, and the other blends leave the z-buffer alone.
                if (blend == OPAQUE) z[y * W + x] = depth[x - xl];
            }
            int32_t cl[3] = {}, cstep[3] = {};
            for (int c = 0; c < 3 && gouraud; c++) {
                int32_t l = zu_ftoi(r.c[c][a] / wl), h = zu_ftoi(r.c[c][b] / wr);
                cl[c] = l;
                // The textured step is an integer division that keeps 4 extra bits and then shifts
                // down, so negative steps round downwards: -100 over 3 gives -1600 / 3 = -533,
                // then -34. The 64-bit product keeps the factor of 16 from overflowing.
                cstep[c] = textured ? (int32_t)((int64_t)zu_ftoi((float)h - (float)l) * 16 / n) >> 4
                                    : zu_ftoi(((float)h - (float)l) / (float)n);
            }
            float du = (r.u[b] - r.u[a]) / (float)n, dv = (r.v[b] - r.v[a]) / (float)n, dw = (wr - wl) / (float)n;
            for (auto [s, e] : runs) {
                // Integer texture coordinates of every pixel of the run.
                std::vector<uint32_t> us, vs;
                if (textured) {
                    // Texture coordinates restart at every run, so where the depth test splits a
                    // span affects the texels chosen, not just which pixels are drawn.
                    float uu = r.u[a] + (float)(s - xl) * du, vv = r.v[a] + (float)(s - xl) * dv;
                    float ww = wl + (float)(s - xl) * dw;
                    float u0 = uu / ww, v0 = vv / ww;
                    int len = e - s + 1;
                    // The perspective division happens only at the ends of 16-pixel blocks, with
                    // straight steps in between. A run of 37 pixels is two blocks and a rest of 5.
                    for (int bl = 0; bl < len / 16; bl++) {
                        ww += dw * 16.0f, uu += du * 16.0f, vv += dv * 16.0f;
                        float u1 = uu / ww, v1 = vv / ww;
                        uint32_t su = (uint32_t)(zu_ftoi(u1 - u0) >> 4), sv = (uint32_t)(zu_ftoi(v1 - v0) >> 4);
                        for (int i = 0; i < 16; i++) {
                            // Unsigned arithmetic lets far coordinates wrap without signed
                            // overflow; texel keeps only the low 24 bits anyway.
                            us.push_back((uint32_t)zu_ftoi(u0) + (uint32_t)i * su);
                            vs.push_back((uint32_t)zu_ftoi(v0) + (uint32_t)i * sv);
                        }
                        u0 = u1, v0 = v1;
                    }
                    // The rest aims at the run's last pixel but divides by the pixel count, so it
                    // never gets there: with 5 pixels the last one lies 4/5 of the way. u0 and v0
                    // carry over from the last full block, or from the run's start.
                    if (int rest = len % 16) {
                        float we = wl + (float)(e - xl) * dw;
                        float ue = (r.u[a] + (float)(e - xl) * du) / we, ve = (r.v[a] + (float)(e - xl) * dv) / we;
                        uint32_t su = (uint32_t)zu_ftoi((ue - u0) / (float)rest);
                        uint32_t sv = (uint32_t)zu_ftoi((ve - v0) / (float)rest);
                        for (int i = 0; i < rest; i++) {
                            us.push_back((uint32_t)zu_ftoi(u0) + (uint32_t)i * su);
                            vs.push_back((uint32_t)zu_ftoi(v0) + (uint32_t)i * sv);
                        }
                    }
                }
                for (int x = s; x <= e; x++) {
                    // The dither column depends on the run's start as well as on x. Pixel 7 gets
                    // column 0 in a run starting at 5, but column 1 in a run starting at 6.
                    int j = ((2 * s) + (x - s)) & 3;
                    const int dith[3] = {zu_render_ditheringmatrix[0][y & 3][j], zu_render_ditheringmatrix[1][y & 3][j],
                                         zu_render_ditheringmatrix[0][y & 3][j]};
                    int k[3];
                    for (int c = 0; c < 3; c++)
                        k[c] = (int32_t)((uint32_t)cl[c] + (uint32_t)(x - xl) * (uint32_t)cstep[c]) >> 16;
                    int src[3], a8 = 255;
                    if (textured) {
                        int o = (width == 8 ? zu_render_bilinearmatrix8 : zu_render_bilinearmatrix32)[y & 3][j];
                        uint32_t u = us[x - s], v = vs[x - s];
                        int t[3], unused;
                        // The colour comes from coordinates shifted by the matrix offset, while
                        // alpha is read at the unshifted ones, hence two fetches.
                        texel(u + (uint32_t)o, v + (uint32_t)o, t, unused);
                        int ta[3];
                        texel(u, v, ta, a8);
                        // A light of 256 leaves the texel unchanged. RED keeps only the low 8
                        // bits, so 300 acts as 44, whereas the other two sources use the full
                        // signed value.
                        for (int c = 0; c < 3; c++)
                            src[c] = source == MAP   ? (t[c] * face[c]) >> 8
                                     : source == RED ? (t[c] * (k[0] & 0xFF)) >> 8
                                                     : (t[c] * k[c]) >> 8;
                    } else {
                        for (int c = 0; c < 3; c++)
                            src[c] = source == FLAT ? face[c] : k[c];
                    }
                    uint16_t q = screen[y * W + x];
                    const int dc[3] = {(q >> 8) & 0xF8, (q >> 3) & 0xFC, (q << 3) & 0xF8};
                    int out[3];
                    if (blend == BINARY) {
                        // A rejected texel leaves both colour and depth untouched.
                        if (a8 <= 127) continue;
                        z[y * W + x] = depth[x - xl];
                    }
                    for (int c = 0; c < 3; c++) {
                        int A = (alpha * a8) >> 8;
                        switch (blend) {
                        case OPAQUE:
                        case BINARY:
                            out[c] = src[c] + dith[c];
                            break;
                        case TRANS:
                            out[c] = dc[c] + ((alpha * (src[c] - dc[c])) >> 8) + dith[c];
                            break;
                        case ADD:
                            out[c] = dc[c] + src[c] + dith[c];
                            break;
                        case SUB:
                            out[c] = dc[c] - src[c] + dith[c];
                            break;
                        case MUL:
                            // The shift by 7 makes 128 the neutral source: 100 becomes 100 with
                            // 128 and 199 with 255.
                            out[c] = ((dc[c] * src[c]) >> 7) + dith[c];
                            break;
                        default:
                            out[c] = dc[c] + ((A * (src[c] - dc[c])) >> 8) + dith[c];
                            break;
                        }
                        // Clamping has to follow the dither and precede the packing, whose masks
                        // would otherwise turn 260 into 0 and -4 into 248.
                        out[c] = clamp255(out[c]);
                    }
                    screen[y * W + x] = (uint16_t)(((out[0] & 0xF8) << 8) | ((out[1] & 0xFC) << 3) | (out[2] >> 3));
                }
            }
        }
    }
};

class RenderFillTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_sys_setdebugmode(0);
        if (zu_screen_getnbmode() == 0) zu_screen_insertmode(W, H, 16, 0, nullptr, nullptr, "iphone");
        zu_screen_setmode(0, 0, 0, 0, "");
        ASSERT_EQ(zu_screen_getsizex(), W);
        zu_eng3d_install(0, 90);
        // The test reads and writes the screen and z-buffer in memory, so it needs the software
        // path.
        ASSERT_EQ(ptr_teng3d.flags & ZU_ENG3D_HARDWARE, 0);
        zu_render_start();
    }
    void TearDown() override
    {
        for (zu_tbitmap *b : pictures)
            zu_bitmap_free(b);
        // TearDown also runs when an assertion in SetUp has failed, in which case the engine may
        // not be installed yet.
        if (ptr_teng3d.installed) zu_eng3d_uninstall();
        ZuDriverTest::TearDown();
    }
    // A texture of the kind's size and format with random texels (alpha too).
    trendertexture texture(int kind)
    {
        int size = kind == 0 ? 256 : 512;
        zu_tbitmap *b = zu_bitmap_create("t", size, size, kind == 0 ? 8 : 16);
        pictures.push_back(b);
        for (int i = 0; i < size * size; i++)
            if (kind == 0)
                b->picture[i] = (uint8_t)random();
            else
                ((uint16_t *)b->picture)[i] = (uint16_t)random();
        if (kind == 0)
            for (int i = 0; i < 256; i++)
                zu_bitmap_setpalette(b, i, (int)(random() & 255), (int)(random() & 255), (int)(random() & 255),
                                     (int)(random() & 255));
        return {kind, b};
    }
    uint32_t random() { return (uint32_t)rng(); }
    float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
    // Runs of random length: far (every face passes), near (none does) or
    // a depth among the faces'.
    void scramble(std::vector<uint16_t> &screen, std::vector<uint32_t> &z)
    {
        for (auto &p : screen)
            p = (uint16_t)random();
        for (size_t i = 0; i < z.size();) {
            size_t len = 1 + random() % 40;
            uint32_t kind = random() % 3, value = kind == 0 ? 0xFFFFFFFFu : kind == 1 ? 0u : 512 * (2 + random() % 60);
            for (size_t k = 0; k < len && i < z.size(); k++, i++)
                z[i] = value;
        }
    }
    // The fixed seed makes a failure repeatable. All random data comes from this one sequence, so
    // an added or removed draw changes every later trial.
    std::mt19937 rng{12345};
    std::vector<zu_tbitmap *> pictures;
};

TEST_F(RenderFillTest, EveryFillerMatchesThePixelByPixelReference)
{
    trendertexture textures[3] = {texture(3), texture(4), texture(0)};
    // Texel widths in the same order as the textures above: kind 3 is read as 565, kind 4 as 4444
    // and kind 0 through the palette.
    const int widths[3] = {16, 12, 8};
    std::vector<uint16_t> screen(W * H), expected(W * H);
    std::vector<uint32_t> z(W * H), expectedz(W * H);
    uint16_t *buffer = ptr_teng3d.screenbuffer;
    int compared = 0;
    for (int mode = ZU_RENDER_FLAT; mode < ZU_RENDER_NBMODE; mode++)
        for (int k = 0; k < (mode >= ZU_RENDER_MAP ? 3 : 1); k++)
            for (int trial = 0; trial < 4; trial++) {
                scramble(screen, z);
                // The first two trials pin alpha to 255 and 0, the values fill treats specially.
                int alpha = trial == 0 ? 255 : trial == 1 ? 0 : (int)(random() % 256);
                // Vertices up to 40 pixels beyond the screen, pulled onto its border.
                float v[4][8];
                for (auto &p : v) {
                    float x = uniform(-40, W + 40), y = uniform(-40, H + 40), depth = uniform(2, 60);
                    // Colours and texture coordinates are passed multiplied by w, so they can be
                    // interpolated linearly on screen and divided by w again per pixel or block.
                    float w = 1.0f / depth, scale = 65536.0f * w;
                    // Around a wrap edge (0 or 256 units) or far beyond it.
                    float base = trial == 3 ? uniform(-3000, 3000) : (random() & 1) * 256.0f;
                    float values[8] = {x,
                                       y,
                                       w,
                                       uniform(-20, 300) * scale,
                                       uniform(-20, 300) * scale,
                                       uniform(-20, 300) * scale,
                                       (base + uniform(-40, 40)) * scale,
                                       (base + uniform(-40, 40)) * scale};
                    std::memcpy(p, values, sizeof values);
                }
                expected = screen, expectedz = z;
                treference ref{expected.data(), expectedz.data(), textures[k].picture,
                               mode >= ZU_RENDER_MAP ? widths[k] : 0};
                float clamped[4][8];
                // The reference gets vertices already pulled onto the border, while the engine
                // below gets the raw ones and has to do this itself. Only x and y move; the other
                // values stay as they were.
                std::memcpy(clamped, v, sizeof v);
                for (auto &p : clamped) {
                    p[0] = std::min(std::max(p[0], 0.0f), (float)W);
                    p[1] = std::min(std::max(p[1], 0.0f), (float)H);
                }
                // The quad is drawn as a fan from vertex 0, which also supplies the flat colour of
                // both halves. The order matters because random quads can fold over themselves,
                // and the second triangle then blends over the first.
                ref.triangle(mode, alpha, clamped[0], clamped[1], clamped[2]);
                ref.triangle(mode, alpha, clamped[0], clamped[2], clamped[3]);

                // Opaque map faces of one colour switch to the colour's
                // output table once they have drawn enough: draw them again.
                bool opaquemap = mode == ZU_RENDER_MAP || mode == ZU_RENDER_MAPBINARY;
                for (int again = 0; again < (opaquemap ? 4 : 1); again++) {
                    // Every repeat starts from the same background, so the one expected result
                    // holds for all of them.
                    std::memcpy(buffer, screen.data(), screen.size() * 2);
                    std::memcpy(zu_render_zbuffer, z.data(), z.size() * 4);
                    zu_render_polygonshader(nullptr, alpha, mode, 1);
                    ptr_trenderpolygon.texture = mode >= ZU_RENDER_MAP ? &textures[k] : nullptr;
                    zu_render_polygonbegin(4);
                    for (auto &p : v)
                        zu_render_polygonvertex(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
                    zu_render_polygonend();

                    // Mismatches are counted so that a bad face reports one number instead of up
                    // to 153600 failures.
                    int wrong = 0, wrongz = 0;
                    for (int i = 0; i < W * H; i++) {
                        wrong += buffer[i] != expected[i];
                        wrongz += zu_render_zbuffer[i] != expectedz[i];
                    }
                    EXPECT_EQ(wrong, 0) << zu_render_modename[mode] << " width " << ref.width << " trial " << trial
                                        << " draw " << again;
                    EXPECT_EQ(wrongz, 0) << zu_render_modename[mode] << " width " << ref.width << " trial " << trial
                                         << " draw " << again;
                }
                // Counts trials in which the reference changed the screen. Without the check at
                // the end, the comparison could pass with nothing drawn at all.
                compared += screen != expected;
            }
    // The triangles drew something in most trials.
    EXPECT_GT(compared, 80);
}

} // namespace
