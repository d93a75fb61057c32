// Velkoran Zu software rasteriser: the span fillers. One skeleton walks the
// rows of the edge table, depth-tests each span and writes its visible runs;
// templates over the colour source, the blend and the texel width make each
// combination its own loop.
#include "zu_render.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"

// Fills one triangle at a time from the edge table that zu_render_polygonline wrote.
// zu_render_getfiller turns a mode and texel width into a filler; that calls fill, which works out
// the face colour, picks a pixel path and runs fillrows over the rows. There each row is
// depth-tested and its visible runs are written, dithered to hide the steps of 16-bit colour.
// Opaque and colour-keyed maps may go through facetables, which are kept between polygons. Polygon
// state, edge table and run list are shared globals, so one triangle must be finished before the
// next is set up.
const int32_t zu_render_ditheringmatrix[2][4][4] = {
    {{0, 4, 2, 6}, {6, 2, 4, 0}, {3, 7, 1, 5}, {5, 1, 7, 3}}, // red and blue
    {{0, 2, 1, 2}, {2, 1, 2, 0}, {1, 2, 0, 2}, {2, 0, 2, 1}}, // green
};

#define ZU_RENDER_BAYER(k)                                                                                             \
    {                                                                                                                  \
        {0 * k, 8 * k, 2 * k, 10 * k}, {12 * k, 4 * k, 14 * k, 6 * k}, {3 * k, 11 * k, 1 * k, 9 * k},                  \
        {                                                                                                              \
            15 * k, 7 * k, 13 * k, 5 * k                                                                               \
        }                                                                                                              \
    }
// Added to both u and v before a texel is picked, which softens texel borders without mixing
// texels. The steps are sixteenths of a texel: 15 x 2048 is 30720, below the 32768 that make one
// texel of a 512-wide picture.
const int32_t zu_render_bilinearmatrix32[4][4] = ZU_RENDER_BAYER(2048);
// A texel of a 256-wide picture is 65536 units, so the step doubles; the largest offset is 61440.
const int32_t zu_render_bilinearmatrix8[4][4] = ZU_RENDER_BAYER(4096);
#undef ZU_RENDER_BAYER

namespace {

enum tsource {
    FLAT,       // face colour
    GOUR,       // gouraud colour
    MAP,        // texel x face colour
    GOURMAP,    // texel x gouraud colour per channel
    GOURMAPRED, // texel x the red channel's gouraud intensity
};
// OPAQUE lets the span test store depth, BINARY stores it itself for texels with alpha above 127,
// and the others leave depth unchanged. ALPHA scales the polygon's alpha by the texel's.
enum tblend { OPAQUE, TRANS, ADD, SUB, MUL, BINARY, ALPHA };

inline int clamp255(int c) { return c < 0 ? 0 : c > 255 ? 255 : c; }

// Colour values far beyond a channel's range only come from stray input;
// keeping them within 2^16 keeps every product below 2^31.
inline int clampwide(int c) { return c < -65536 ? -65536 : c > 65536 ? 65536 : c; }

inline uint16_t pack(int r, int g, int b)
{
    r = clamp255(r), g = clamp255(g), b = clamp255(b);
    return (uint16_t)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

// Texel channels and alpha (a8) of the three widths.
struct ttexel {
    int c[3];
    int a8;
};

inline int alpha12(uint16_t t)
{
    int a4 = t >> 12;
    // Widens 4 bits so that the top value is full: 15 gives 255, 9 gives 159, 8 gives 128 and 7
    // gives 112. The colour key's limit of 127 thus falls between 7 and 8.
    return a4 * 16 + (a4 > 8 ? 15 : 0);
}

template <int W>
inline void fetch(const void *texels, const tpaletteentry *palette, uint32_t u, uint32_t v, ttexel &out)
{
    if constexpr (W == 8) {
        // u and v use 16 fraction bits here. The masks wrap them, so pictures repeat, and negative
        // coordinates wrap too because they arrive as unsigned.
        uint8_t i = static_cast<const uint8_t *>(texels)[((v >> 16) & 255) * 256 + ((u >> 16) & 255)];
        const tpaletteentry &p = palette[i];
        out.c[0] = p.red, out.c[1] = p.green, out.c[2] = p.blue;
    } else {
        // With 15 fraction bits 512 texels span 2^24 units, the same as 256 texels with 16, so one
        // set of coordinates fits either size.
        uint16_t t = static_cast<const uint16_t *>(texels)[((v >> 15) & 511) * 512 + ((u >> 15) & 511)];
        if constexpr (W == 16) {
            out.c[0] = (t >> 8) & 0xF8, out.c[1] = (t >> 3) & 0xFC, out.c[2] = (t << 3) & 0xF8;
        } else {
            out.c[0] = (t >> 4) & 0xF0, out.c[1] = t & 0xF0, out.c[2] = (t << 4) & 0xF0;
        }
    }
}

template <int W> inline int fetchalpha(const void *texels, const tpaletteentry *palette, uint32_t u, uint32_t v)
{
    if constexpr (W == 8)
        return palette[static_cast<const uint8_t *>(texels)[((v >> 16) & 255) * 256 + ((u >> 16) & 255)]].alpha;
    else
        return alpha12(static_cast<const uint16_t *>(texels)[((v >> 15) & 511) * 512 + ((u >> 15) & 511)]);
}

// Trans fillers: alpha 0 draws nothing, 255 is the opaque filler.
inline bool transshortcut(void (*opaque)(void))
{
    int alpha = ptr_trenderpolygon.alpha;
    // True means the polygon is dealt with and the caller must not fill.
    if (alpha == 0) return true;
    // Besides skipping the blend, the opaque filler stores depth, which a blended one does not.
    if (alpha == 255) {
        opaque();
        return true;
    }
    return false;
}

// How a filler turns its source into a pixel: with the clamp of every
// channel, without it where the sums cannot leave 0..255, or (opaque map
// fillers) through the face colour's output table.
enum tpath { CLAMPED, UNCLAMPED, TABLE };

// The packed output bits of each texel channel value times the face
// colour, dithered and clamped, per dither value (red and blue 0..7 of
// their table, green 0..2): one lookup per channel replaces the multiply,
// the dither, the clamp and the pack. Indexed by the texel's own channel
// field (5-6-5 or 4-4-4 bits, palette bytes for 8-bit texels).
struct tfacetable {
    int face[3] = {0, 0, 0};
    int width = 0; // texel width it was built for; 0: none yet
    uint16_t red[8][256], green[3][256], blue[8][256];
};

// A few tables, since neighbouring faces often differ by a rounding of
// their colour. Building one costs a few thousand steps, so a table is
// built only after the direct path has drawn enough pixels since the last
// build: faces of ever-changing colour keep the direct path.
struct tfacetables {
    tfacetable table[4];
    // The slot built next; the four slots are reused in turn, whichever was looked up last.
    int next = 0;
    int64_t pending = 0; // pixels drawn without a table since the last build
} facetables;

// Finds or builds the table for this colour and texel width. Null means too few pixels have been
// drawn since the last build; fill then takes the direct path and adds its pixels to pending.
template <int W> const tfacetable *findfacetable(const int face[3])
{
    tfacetables &f = facetables;
    for (const tfacetable &t : f.table)
        if (t.width == W && t.face[0] == face[0] && t.face[1] == face[1] && t.face[2] == face[2]) return &t;
    // An 8-bit table holds 4864 entries against 704 for 16-bit and 304 for 12-bit, so it has to be
    // earned with more pixels. The count is shared, so pixels of other faces help reach it.
    if (f.pending < (W == 8 ? 16384 : 2048)) return nullptr;
    f.pending = 0;
    tfacetable &t = f.table[f.next];
    f.next = (f.next + 1) & 3;
    // Field values of a channel and the channel value of field value 1,
    // as the texel decode gives them (red and blue alike).
    constexpr int rblevels = W == 16 ? 32 : W == 12 ? 16 : 256, glevels = W == 16 ? 64 : rblevels;
    constexpr int rbscale = W == 16 ? 8 : W == 12 ? 16 : 1, gscale = W == 16 ? 4 : rbscale;
    for (int d = 0; d < 8; d++)
        for (int i = 0; i < rblevels; i++) {
            // Same sums as the direct path, so a face looks alike whichever draws it. For a 16-bit
            // texel with i 31, face 128 and dither 7: 248 x 128 >> 8 is 124, plus 7 is 131, masked
            // to 128 and shifted to 0x8000.
            t.red[d][i] = (uint16_t)((clamp255(((i * rbscale * face[0]) >> 8) + d) & 0xF8) << 8);
            t.blue[d][i] = (uint16_t)(clamp255(((i * rbscale * face[2]) >> 8) + d) >> 3);
        }
    for (int d = 0; d < 3; d++)
        for (int i = 0; i < glevels; i++)
            t.green[d][i] = (uint16_t)((clamp255(((i * gscale * face[1]) >> 8) + d) & 0xFC) << 3);
    for (int c = 0; c < 3; c++)
        t.face[c] = face[c];
    t.width = W;
    return &t;
}

// What a pixel takes from the dither and sub-texel tables (and the face
// table) at one dither column of its row, kept together in one record.
struct tphase {
    uint32_t offset;
    int32_t rb, g;
    const uint16_t *red, *green, *blue;
    uint16_t flat; // the whole opaque flat pixel
};

// Returns the number of pixels drawn.
template <tsource S, tblend B, int W, tpath P>
int64_t fillrows(const trenderedge *table, const int face[3], const tfacetable *facetable = nullptr)
{
    constexpr bool textured = W != 0;
    constexpr bool gouraud = S == GOUR || S == GOURMAP || S == GOURMAPRED;
    constexpr int nbgour = S == GOURMAPRED ? 1 : 3;
    constexpr bool texelalpha = B == BINARY || B == ALPHA;
    const trenderpolygon &p = ptr_trenderpolygon;
    const teng3d &e = ptr_teng3d;
    const int width = e.screenwidth, height = e.screenbytes / e.pitch;
    const int alpha = p.alpha;

    const void *texels = nullptr;
    const tpaletteentry *palette = nullptr;
    const int32_t(*bilinear)[4] = W == 8 ? zu_render_bilinearmatrix8 : zu_render_bilinearmatrix32;
    if constexpr (textured) {
        texels = p.texture->picture->picture;
        if constexpr (W == 8) palette = p.texture->picture->palette->entries;
    }

    int64_t drawn = 0;
    // bottomrow is exclusive; both ends are cut to the rows that screenbytes and pitch allow.
    int top = p.toprow > 0 ? p.toprow : 0, bottom = p.bottomrow < height ? p.bottomrow : height;
    for (int y = top; y < bottom; y++) {
        const trenderedge &r = table[y];
        // Which side of the table is left depends on the triangle's winding, so it is settled for
        // each row by comparing columns.
        int a = 0, b = 1;
        int xl = zu_ftoi(r.x[0]), xr = zu_ftoi(r.x[1]);
        if (xl > xr) {
            a = 1, b = 0;
            int t = xl;
            xl = xr, xr = t;
        }
        // xr is one past the last pixel, so it may equal the width. Empty rows and rows reaching
        // outside are skipped whole.
        if (xl > xr - 1 || xl < 0 || xr > width) continue;
        // One more than the pixels drawn, so colour and texture stop short of the right edge's
        // values: columns 10 to 14 draw four pixels in steps of a fifth.
        const int n = xr - xl + 1;
        const float wl = r.w[a], wr = r.w[b];
        int runs = B == OPAQUE ? zu_render_zbufferspan(xl, wl, xr - 1, wr, y)
                               : zu_render_zbufferspanreadonly(xl, wl, xr - 1, wr, y);
        if (runs == 0) continue;

        int32_t cl[3] = {0, 0, 0}, cstep[3] = {0, 0, 0};
        if constexpr (gouraud) {
            const float *channel[3] = {r.red, r.green, r.blue};
            for (int c = 0; c < nbgour; c++) {
                // Dividing by w leaves the channel with 16 fraction bits, so 200 is held as
                // 13107200.
                int32_t l = zu_ftoi(channel[c][a] / wl), h = zu_ftoi(channel[c][b] / wr);
                cl[c] = l;
                if constexpr (textured)
                    cstep[c] = (int32_t)((int64_t)zu_ftoi((float)h - (float)l) * 16 / n) >> 4;
                else
                    cstep[c] = zu_ftoi(((float)h - (float)l) / (float)n);
            }
        }
        float ul = 0, vl = 0, du = 0, dv = 0, dw = 0, du16 = 0, dv16 = 0, dw16 = 0;
        if constexpr (textured) {
            ul = r.u[a], vl = r.v[a];
            // The table's u, v and w are linear on screen, while the true coordinates u / w and v
            // / w are not, so the former are stepped and the division comes later.
            du = (r.u[b] - ul) / (float)n, dv = (r.v[b] - vl) / (float)n, dw = (wr - wl) / (float)n;
            du16 = du * 16.0f, dv16 = dv * 16.0f, dw16 = dw * 16.0f;
        }
        // The colour-keyed fillers write the depth the span test compared,
        // pixel by pixel, accumulated from the row's left end.
        float bd = 0, bstep = 0;
        int bx = xl;
        if constexpr (B == BINARY) {
            float d0 = 512.0f / wl, d1 = 512.0f / wr;
            // Divided by xr - xl, not n, because the span test counted the pixels xl..xr - 1; only
            // so do both step through the same depths.
            bd = d0, bstep = (d1 - d0) / (float)(xr - xl);
        }

        uint16_t *row = e.screenbuffer + (size_t)y * (size_t)width;
        uint32_t *zrow = zu_render_zbuffer + (size_t)y * (size_t)width;
        // A run's dither column starts at (2 s) & 3, 0 or 2, and moves by
        // one per pixel: phase[s & 1][i & 3] serves the run's pixel i.
        tphase phase[2][4];
        // Works out the row's four dither columns up front, in the two orders a run can need: 0,
        // 1, 2, 3 when it starts on an even column and 2, 3, 0, 1 on an odd one.
        for (int o = 0; o < 2; o++)
            for (int i = 0; i < 4; i++) {
                int j = (2 * o + i) & 3;
                int rb = zu_render_ditheringmatrix[0][y & 3][j], g = zu_render_ditheringmatrix[1][y & 3][j];
                tphase &f = phase[o][i];
                f = {(uint32_t)bilinear[y & 3][j], rb, g, nullptr, nullptr, nullptr, 0};
                // A flat opaque row uses at most four different pixels, so they are packed once
                // here.
                if constexpr (S == FLAT && B == OPAQUE) f.flat = pack(face[0] + rb, face[1] + g, face[2] + rb);
                if constexpr (P == TABLE)
                    f.red = facetable->red[rb], f.green = facetable->green[g], f.blue = facetable->blue[rb];
            }

        for (int k = 0; k < runs; k++) {
            const int s = ptr_trenderzbufscan[k].first, last = ptr_trenderzbufscan[k].last;
            drawn += last - s + 1;
            uint32_t kc[3] = {0, 0, 0};
            // A run may start inside the span, so colour is moved on by the pixels before it.
            // Unsigned arithmetic wraps where a signed overflow would be undefined.
            for (int c = 0; c < nbgour && gouraud; c++)
                kc[c] = (uint32_t)cl[c] + (uint32_t)(s - xl) * (uint32_t)cstep[c];

            const tphase *ph = phase[s & 1];
            // Draws one pixel and moves the running colour and key depth on with it, so it must be
            // called once for each pixel of a run, from left to right.
            auto pixel = [&](int x, uint32_t u, uint32_t v, const tphase &f) {
                if constexpr (S == FLAT && B == OPAQUE) {
                    row[x] = f.flat;
                    return;
                }
                if constexpr (P == TABLE) {
                    if constexpr (B == BINARY) {
                        // Catches up over hidden pixels by adding step after step, as the span
                        // test did; a multiplication could round differently and store another
                        // depth.
                        while (bx < x)
                            bd += bstep, bx++;
                        // The key is read at the plain coordinates, without the sub-texel offset,
                        // so cut-out borders are not frayed by it.
                        if (fetchalpha<W>(texels, palette, u, v) <= 127) return;
                        zrow[x] = zu_ftou(bd);
                    }
                    uint32_t su = u + f.offset, sv = v + f.offset;
                    if constexpr (W == 8) {
                        uint8_t i = static_cast<const uint8_t *>(texels)[((sv >> 16) & 255) * 256 + ((su >> 16) & 255)];
                        const tpaletteentry &q = palette[i];
                        row[x] = (uint16_t)(f.red[q.red] | f.green[q.green] | f.blue[q.blue]);
                    } else {
                        uint32_t t =
                            static_cast<const uint16_t *>(texels)[((sv >> 15) & 511) * 512 + ((su >> 15) & 511)];
                        if constexpr (W == 16)
                            row[x] = (uint16_t)(f.red[t >> 11] | f.green[(t >> 5) & 63] | f.blue[t & 31]);
                        else
                            row[x] = (uint16_t)(f.red[(t >> 8) & 15] | f.green[(t >> 4) & 15] | f.blue[t & 15]);
                    }
                    return;
                }
                int src[3];
                int a8 = 255;
                if constexpr (textured) {
                    ttexel t;
                    fetch<W>(texels, palette, u + f.offset, v + f.offset, t);
                    if constexpr (texelalpha) a8 = fetchalpha<W>(texels, palette, u, v);
                    if constexpr (S == MAP) {
                        for (int c = 0; c < 3; c++)
                            src[c] = (t.c[c] * face[c]) >> 8;
                    } else if constexpr (S == GOURMAPRED) {
                        // The mask holds the intensity in 0..255, on which fill relies when it
                        // picks the unclamped path.
                        int i = ((int32_t)kc[0] >> 16) & 0xFF;
                        for (int c = 0; c < 3; c++)
                            src[c] = (t.c[c] * i) >> 8;
                    } else {
                        for (int c = 0; c < 3; c++)
                            src[c] = (t.c[c] * ((int32_t)kc[c] >> 16)) >> 8;
                    }
                } else if constexpr (S == FLAT) {
                    src[0] = face[0], src[1] = face[1], src[2] = face[2];
                } else {
                    for (int c = 0; c < 3; c++)
                        src[c] = (int32_t)kc[c] >> 16;
                }
                // Comes before the colour key's return, so that skipped texels still move the
                // colour on.
                for (int c = 0; c < nbgour && gouraud; c++)
                    kc[c] += (uint32_t)cstep[c];
                const int dith[3] = {f.rb, f.g, f.rb};
                if constexpr (B == BINARY) {
                    while (bx < x)
                        bd += bstep, bx++;
                    if (a8 <= 127) return;
                    zrow[x] = zu_ftou(bd);
                }
                int out[3];
                if constexpr (B == OPAQUE || B == BINARY) {
                    for (int c = 0; c < 3; c++)
                        out[c] = src[c] + dith[c];
                } else {
                    uint16_t q = row[x];
                    const int d[3] = {(q >> 8) & 0xF8, (q >> 3) & 0xFC, (q << 3) & 0xF8};
                    // With screen 40 and source 200, TRANS at alpha 128 gives 40 + (128 x 160 >>
                    // 8), that is 120 before dither. MUL shifts by 7, so a source of 128 leaves
                    // the screen value as it is but for the dither. ALPHA first joins both alphas:
                    // 255 and 255 give 254.
                    for (int c = 0; c < 3; c++) {
                        if constexpr (B == TRANS)
                            out[c] = d[c] + ((alpha * (src[c] - d[c])) >> 8) + dith[c];
                        else if constexpr (B == ADD)
                            out[c] = d[c] + src[c] + dith[c];
                        else if constexpr (B == SUB)
                            out[c] = d[c] - src[c] + dith[c];
                        else if constexpr (B == MUL)
                            out[c] = ((d[c] * src[c]) >> 7) + dith[c];
                        else
                            out[c] = d[c] + ((((alpha * a8) >> 8) * (src[c] - d[c])) >> 8) + dith[c];
                    }
                }
                // Without the clamp, a sum outside 0..255 would spill into the neighbouring
                // channel, so the other path is chosen only where the ranges rule that out.
                if constexpr (P == CLAMPED)
                    row[x] = pack(out[0], out[1], out[2]);
                else
                    row[x] = (uint16_t)(((out[0] & 0xF8) << 8) | ((out[1] & 0xFC) << 3) | (out[2] >> 3));
            };

            if constexpr (!textured) {
                int x = s;
                // Groups of four let each pixel use a fixed dither column; the loop after it
                // carries the same pattern on.
                for (; x + 3 <= last; x += 4)
                    for (int i = 0; i < 4; i++)
                        pixel(x + i, 0, 0, ph[i]);
                for (; x <= last; x++)
                    pixel(x, 0, 0, ph[(x - s) & 3]);
            } else {
                float uu = ul + (float)(s - xl) * du, vv = vl + (float)(s - xl) * dv;
                float ww = wl + (float)(s - xl) * dw;
                float u0 = uu / ww, v0 = vv / ww;
                // True division is made only at block ends, every 16 pixels, with straight steps
                // between. A run of 37 pixels has two blocks and a rest of 5.
                const int len = last - s + 1, blocks = len >> 4, rest = len & 15;
                int x = s;
                for (int bl = 0; bl < blocks; bl++) {
                    ww += dw16, uu += du16, vv += dv16;
                    float u1 = uu / ww, v1 = vv / ww;
                    // The shift divides by the block's 16 pixels; a negative step becomes a large
                    // unsigned one that wraps to the same sum.
                    uint32_t su = (uint32_t)(zu_ftoi(u1 - u0) >> 4), sv = (uint32_t)(zu_ftoi(v1 - v0) >> 4);
                    // Each block starts afresh from the divided value, so rounding in the steps
                    // does not build up along the run.
                    uint32_t u = (uint32_t)zu_ftoi(u0), v = (uint32_t)zu_ftoi(v0);
                    // Blocks start on the run's dither column: ph[i] is a
                    // fixed entry for each of the four.
                    for (int q = 0; q < 4; q++)
                        for (int i = 0; i < 4; i++, x++, u += su, v += sv)
                            pixel(x, u, v, ph[i]);
                    u0 = u1, v0 = v1;
                }
                if (rest) {
                    // The rest is aimed at the run's last pixel, not a full block on, which could
                    // lie beyond the span, where no edge value bounds w.
                    float we = wl + (float)(last - xl) * dw;
                    float ue = (ul + (float)(last - xl) * du) / we, ve = (vl + (float)(last - xl) * dv) / we;
                    uint32_t su = (uint32_t)zu_ftoi((ue - u0) / (float)rest);
                    uint32_t sv = (uint32_t)zu_ftoi((ve - v0) / (float)rest);
                    uint32_t u = (uint32_t)zu_ftoi(u0), v = (uint32_t)zu_ftoi(v0);
                    for (int i = 0; i < rest; i++, x++, u += su, v += sv)
                        pixel(x, u, v, ph[i & 3]);
                }
            }
        }
    }
    return drawn;
}

template <tsource S, tblend B, int W> void fill()
{
    const trenderpolygon &p = ptr_trenderpolygon;
    const teng3d &e = ptr_teng3d;
    const trenderedge *table = static_cast<const trenderedge *>(e.spanbuffer);
    // The pitch is a divisor in fillrows, so zero must stop here.
    if (table == nullptr || e.screenbuffer == nullptr || e.pitch <= 0) return;
    if constexpr (W != 0)
        if (p.texture == nullptr || p.texture->picture == nullptr) return;

    int face[3] = {0, 0, 0};
    if constexpr (S == FLAT || S == MAP) {
        // Flat colour comes from the fan's first vertex, so every triangle of a polygon shares it.
        // The factor undoes the w and 65536 the channels are carried with.
        float inv = 1.0f / (p.first[ZU_RENDER_VW] * 65536.0f);
        for (int c = 0; c < 3; c++)
            face[c] = clampwide(zu_ftoi(p.first[ZU_RENDER_VRED + c] * inv));
    }
    // Blends that read the screen cannot use finished output bits, so they do not look for a
    // table.
    if constexpr (S == MAP && (B == OPAQUE || B == BINARY))
        if (const tfacetable *t = findfacetable<W>(face)) {
            fillrows<S, B, W, TABLE>(table, face, t);
            return;
        }
    int64_t drawn;
    // Opaque 16- and 12-bit texels (channels up to 252) scaled by 0..255
    // and dithered by up to 7 stay within 0..255: no clamp needed.
    constexpr bool narrow = (W == 16 || W == 12) && (B == OPAQUE || B == BINARY);
    // At worst red is 248 x 255 >> 8 = 247 plus dither 7, that is 254, and green 251 plus 2.
    if constexpr (narrow && S == GOURMAPRED) {
        drawn = fillrows<S, B, W, UNCLAMPED>(table, face);
    } else if constexpr (narrow && S == MAP) {
        bool inrange = true;
        for (int c = 0; c < 3; c++)
            inrange = inrange && face[c] >= 0 && face[c] <= 255;
        // Both versions are compiled, and the face colour picks one at run time: a channel above
        // 255 or below 0 needs the clamp.
        drawn = inrange ? fillrows<S, B, W, UNCLAMPED>(table, face) : fillrows<S, B, W, CLAMPED>(table, face);
    } else {
        // Palette bytes reach 255, so 255 x 255 >> 8 plus 7 gives 261, and blended sums can leave
        // the range as well.
        drawn = fillrows<S, B, W, CLAMPED>(table, face);
    }
    if constexpr (S == MAP && (B == OPAQUE || B == BINARY)) facetables.pending += drawn;
}

} // namespace

void zu_render_flat16(void) { fill<FLAT, OPAQUE, 0>(); }
void zu_render_flattrans16(void)
{
    if (!transshortcut(zu_render_flat16)) fill<FLAT, TRANS, 0>();
}
void zu_render_flatadd16(void) { fill<FLAT, ADD, 0>(); }
void zu_render_flatsub16(void) { fill<FLAT, SUB, 0>(); }
void zu_render_flatmul16(void) { fill<FLAT, MUL, 0>(); }
void zu_render_gour16(void) { fill<GOUR, OPAQUE, 0>(); }
void zu_render_gourtrans16(void)
{
    if (!transshortcut(zu_render_gour16)) fill<GOUR, TRANS, 0>();
}
void zu_render_gouradd16(void) { fill<GOUR, ADD, 0>(); }
void zu_render_goursub16(void) { fill<GOUR, SUB, 0>(); }
void zu_render_gourmul16(void) { fill<GOUR, MUL, 0>(); }

// gourmap takes one intensity from the red channel with 16- and 12-bit
// texels, full gouraud colour with 8-bit ones.
#define ZU_RENDER_TEXTUREDFILLERS(w, gourmapsource)                                                                    \
    void zu_render_map##w(void) { fill<MAP, OPAQUE, w>(); }                                                            \
    void zu_render_maptrans##w(void)                                                                                   \
    {                                                                                                                  \
        if (!transshortcut(zu_render_map##w)) fill<MAP, TRANS, w>();                                                   \
    }                                                                                                                  \
    void zu_render_mapadd##w(void) { fill<MAP, ADD, w>(); }                                                            \
    void zu_render_mapsub##w(void) { fill<MAP, SUB, w>(); }                                                            \
    void zu_render_mapmul##w(void) { fill<MAP, MUL, w>(); }                                                            \
    void zu_render_gourmap##w(void) { fill<gourmapsource, OPAQUE, w>(); }                                              \
    void zu_render_gourmaptrans##w(void)                                                                               \
    {                                                                                                                  \
        if (!transshortcut(zu_render_gourmap##w)) fill<GOURMAP, TRANS, w>();                                           \
    }                                                                                                                  \
    void zu_render_gourmapadd##w(void) { fill<GOURMAP, ADD, w>(); }                                                    \
    void zu_render_gourmapsub##w(void) { fill<GOURMAP, SUB, w>(); }                                                    \
    void zu_render_gourmapmul##w(void) { fill<GOURMAP, MUL, w>(); }
// Each line makes ten fillers for one texel width. With 16- and 12-bit texels only the opaque
// gourmap takes the single intensity; its blended forms use all three channels, though alpha 255
// leads to the opaque one.
ZU_RENDER_TEXTUREDFILLERS(16, GOURMAPRED)
ZU_RENDER_TEXTUREDFILLERS(12, GOURMAPRED)
ZU_RENDER_TEXTUREDFILLERS(8, GOURMAP)
#undef ZU_RENDER_TEXTUREDFILLERS

void zu_render_mapbinary12(void) { fill<MAP, BINARY, 12>(); }
void zu_render_mapbinary8(void) { fill<MAP, BINARY, 8>(); }
// Has no shortcut at alpha 255, since the texel's own alpha still counts.
void zu_render_mapalpha12(void) { fill<MAP, ALPHA, 12>(); }
void zu_render_mapalpha8(void) { fill<MAP, ALPHA, 8>(); }
// Takes the single red intensity as the opaque 12-bit gourmap does, while the 8-bit form uses all
// three channels.
void zu_render_gourmapbinary12(void) { fill<GOURMAPRED, BINARY, 12>(); }
void zu_render_gourmapbinary8(void) { fill<GOURMAP, BINARY, 8>(); }
void zu_render_gourmapalpha12(void) { fill<GOURMAP, ALPHA, 12>(); }
void zu_render_gourmapalpha8(void) { fill<GOURMAP, ALPHA, 8>(); }

void (*zu_render_getfiller(int rendermode, int texelwidth))(void)
{
    typedef void (*tfiller)(void);
    // Indexed by mode minus ZU_RENDER_FLAT, so the order must follow the mode constants.
    static const tfiller untextured[10] = {
        zu_render_flat16, zu_render_flattrans16, zu_render_flatadd16, zu_render_flatsub16, zu_render_flatmul16,
        zu_render_gour16, zu_render_gourtrans16, zu_render_gouradd16, zu_render_goursub16, zu_render_gourmul16};
    // One row per mode from ZU_RENDER_MAP and one column per texel width, 16, 12 and 8; a new mode
    // needs its row in the matching place.
    static const tfiller textured[14][3] = {
        {zu_render_map16, zu_render_map12, zu_render_map8},
        {zu_render_maptrans16, zu_render_maptrans12, zu_render_maptrans8},
        {zu_render_mapadd16, zu_render_mapadd12, zu_render_mapadd8},
        {zu_render_mapsub16, zu_render_mapsub12, zu_render_mapsub8},
        {zu_render_mapmul16, zu_render_mapmul12, zu_render_mapmul8},
        {zu_render_mapbinary16, zu_render_mapbinary12, zu_render_mapbinary8},
        {zu_render_mapalpha16, zu_render_mapalpha12, zu_render_mapalpha8},
        {zu_render_gourmap16, zu_render_gourmap12, zu_render_gourmap8},
        {zu_render_gourmaptrans16, zu_render_gourmaptrans12, zu_render_gourmaptrans8},
        {zu_render_gourmapadd16, zu_render_gourmapadd12, zu_render_gourmapadd8},
        {zu_render_gourmapsub16, zu_render_gourmapsub12, zu_render_gourmapsub8},
        {zu_render_gourmapmul16, zu_render_gourmapmul12, zu_render_gourmapmul8},
        {zu_render_gourmapbinary16, zu_render_gourmapbinary12, zu_render_gourmapbinary8},
        {zu_render_gourmapalpha16, zu_render_gourmapalpha12, zu_render_gourmapalpha8},
    };
    if (rendermode >= ZU_RENDER_FLAT && rendermode <= ZU_RENDER_GOURMUL) return untextured[rendermode - ZU_RENDER_FLAT];
    // Null makes filltriangle draw nothing; an unknown texel width gets the same answer below.
    if (rendermode < ZU_RENDER_MAP || rendermode >= ZU_RENDER_NBMODE) return nullptr;
    int column = texelwidth == 16 ? 0 : texelwidth == 12 ? 1 : texelwidth == 8 ? 2 : -1;
    return column < 0 ? nullptr : textured[rendermode - ZU_RENDER_MAP][column];
}
