// Velkoran Zu pictures: zutc blocks (the DXT1, DXT3 and DXT5 layouts), the
// engine's fast endpoint coder and the standard decoder.
#include "zu_bitmap.h"

#include "zu_eng3d.h"

#include <cstring>

namespace {

// Packs 4 x 4 pixel blocks into 8 or 16 bytes and unpacks them again. The picture routines walk
// the blocks row by row and pass 16 pixels of alpha, red, green and blue to the block coder, or
// take them from the block decoder. Mode 0 is a colour block alone, while modes 1 and 2 put 8
// bytes of explicit or interpolated alpha before it. Coder and decoder must agree on endpoint
// order, rounding and index bits, since the order of the endpoints also selects the palette.
struct trgb {
    int r, g, b;
};

int code565(const trgb &c) { return ((c.r & 0xF8) << 8) | ((c.g & 0xFC) << 3) | (c.b >> 3); }

// The low bits stay 0, so 0xFFFF expands to 248, 252, 248 and not to 255. Coding the result again
// gives the same code.
trgb expand565(int c) { return {(c >> 8) & 0xF8, (c >> 3) & 0xFC, (c << 3) & 0xF8}; }

// Squared, so it serves only for comparing; the most it can reach for byte channels is 195,075.
int distance(const trgb &p, const trgb &q)
{
    int dr = p.r - q.r, dg = p.g - q.g, db = p.b - q.b;
    return dr * dr + dg * dg + db * db;
}

trgb third(const trgb &p, const trgb &q) // (2p + q + 1) / 3
{
    return {(2 * p.r + q.r + 1) / 3, (2 * p.g + q.g + 1) / 3, (2 * p.b + q.b + 1) / 3};
}

// Each byte holds two pixels, the left one in the low nibble: alphas 0x87 and 0xC3 become 0xC8.
void alphaexplicit(const uint8_t px[16][4], uint8_t *out)
{
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x += 2)
            out[2 * y + x / 2] = (uint8_t)((px[4 * y + x][0] >> 4) | (px[4 * y + x + 1][0] & 0xF0));
}

void alphainterpolated(const uint8_t px[16][4], uint8_t *out)
{
    int amin = px[0][0], amax = px[0][0];
    for (int i = 1; i < 16; i++) {
        if (px[i][0] < amin) amin = px[i][0];
        if (px[i][0] > amax) amax = px[i][0];
    }
    // The larger alpha goes first because a0 > a1 is what makes the decoder use the eight-value
    // table built here.
    int a0 = amax, a1 = amin;
    out[0] = (uint8_t)a0;
    out[1] = (uint8_t)a1;
    // Entries 2 to 7 run from near a0 to near a1: for 255 and 0, entry 2 is 1533 / 7 = 219 and
    // entry 7 is 258 / 7 = 36.
    int q[8] = {a0, a1};
    for (int k = 2; k < 8; k++)
        q[k] = ((8 - k) * a0 + (k - 1) * a1 + 3) / 7;
    uint64_t bits = 0;
    // With equal ends the loop is skipped and all indexes stay 0, which decodes to a0 in either
    // table.
    for (int i = 0; i < 16 && a0 != a1; i++) {
        int best = 0, min = zu_eng3d_iabsolute(q[0] - px[i][0]);
        for (int k = 1; k < 8; k++) {
            int d = zu_eng3d_iabsolute(q[k] - px[i][0]);
            if (d < min) {
                min = d;
                best = k;
            }
        }
        // Three-bit indexes cross byte borders, pixel 5 taking bits 15 to 17, so all 48 bits are
        // gathered before they are written low byte first.
        bits |= (uint64_t)best << (3 * i);
    }
    for (int j = 0; j < 6; j++)
        out[2 + j] = (uint8_t)(bits >> (8 * j));
}

// Endpoints widened by the four 2 x 2 averages, always four-colour mode.
void colourblock(const uint8_t px[16][4], uint8_t *out)
{
    trgb p = {px[0][1], px[0][2], px[0][3]}, q = p;
    for (int s = 0; s < 4; s++) {
        int x0 = (s & 1) * 2, y0 = (s >> 1) * 2;
        trgb sum = {0, 0, 0};
        for (int y = y0; y < y0 + 2; y++)
            for (int x = x0; x < x0 + 2; x++) {
                sum.r += px[4 * y + x][1];
                sum.g += px[4 * y + x][2];
                sum.b += px[4 * y + x][3];
            }
        trgb avg = {sum.r >> 2, sum.g >> 2, sum.b >> 2};
        // An average farther from one endpoint than the present span replaces the other endpoint.
        // With grey ends 10 and 100, an average of 150 is 140 from 10, so it takes the place of
        // 100.
        int dpq = distance(p, q), da = distance(avg, p), db = distance(avg, q);
        if (da > dpq && da >= db)
            q = avg;
        else if (db > dpq && db > da)
            p = avg;
    }
    int c0 = code565(p), c1 = code565(q);
    // Equal codes could not satisfy c0 > c1. A step of 4 is one unit of the six-bit green, so it
    // always changes the code; green 252 steps down to 248 to stay within a byte.
    if (c0 == c1) {
        q.g = q.g + 4 > 255 ? q.g - 4 : q.g + 4;
        c1 = code565(q);
    }
    // In mode 0 the decoder reads c0 <= c1 as the three-colour palette. The colours are swapped
    // with their codes so that the indexes below refer to the right ends.
    if (c0 <= c1) {
        trgb t = p;
        p = q;
        q = t;
        int tc = c0;
        c0 = c1;
        c1 = tc;
    }
    out[0] = (uint8_t)c0;
    out[1] = (uint8_t)(c0 >> 8);
    out[2] = (uint8_t)c1;
    out[3] = (uint8_t)(c1 >> 8);
    // Entry 2 lies nearer the first endpoint and entry 3 nearer the second, the order the decoder
    // rebuilds.
    const trgb pal[4] = {p, q, third(p, q), third(q, p)};
    for (int y = 0; y < 4; y++) {
        int row = 0;
        for (int x = 0; x < 4; x++) {
            const uint8_t *c = px[4 * y + x];
            trgb v = {c[1], c[2], c[3]};
            int best = 0, min = distance(pal[0], v);
            for (int k = 1; k < 4; k++) {
                int d = distance(pal[k], v);
                if (d < min) {
                    min = d;
                    best = k;
                }
            }
            // The leftmost pixel takes the lowest two bits: indexes 0, 1, 2, 3 give 0xE4.
            row |= best << (2 * x);
        }
        out[4 + y] = (uint8_t)row;
    }
}

void decodecolour(const uint8_t *in, bool threecolour, uint8_t px[16][4])
{
    int c0 = in[0] | in[1] << 8, c1 = in[2] | in[3] << 8;
    trgb pal[4] = {expand565(c0), expand565(c1)};
    // Blocks of modes 1 and 2 come with threecolour false and use four colours whatever the order
    // of their endpoints.
    if (!threecolour || c0 > c1) {
        pal[2] = third(pal[0], pal[1]);
        pal[3] = third(pal[1], pal[0]);
    } else {
        pal[2] = {(pal[0].r + pal[1].r) >> 1, (pal[0].g + pal[1].g) >> 1, (pal[0].b + pal[1].b) >> 1};
        pal[3] = {0, 0, 0}; // opaque black: alpha stays as it is
    }
    for (int i = 0; i < 16; i++) {
        const trgb &c = pal[(in[4 + (i >> 2)] >> (2 * (i & 3))) & 3];
        px[i][1] = (uint8_t)c.r;
        px[i][2] = (uint8_t)c.g;
        px[i][3] = (uint8_t)c.b;
    }
}

void decodealpha(const uint8_t *in, int mode, uint8_t px[16][4])
{
    if (mode == 1) {
        // The nibble returns to the high half with zeros below, so full alpha comes back as 240.
        for (int i = 0; i < 16; i++)
            px[i][0] = (uint8_t)(((in[i >> 1] >> (4 * (i & 1))) & 0x0F) << 4);
        return;
    }
    int a0 = in[0], a1 = in[1], v[8] = {a0, a1};
    if (a0 > a1) {
        for (int k = 2; k < 8; k++)
            v[k] = ((8 - k) * a0 + (k - 1) * a1 + 3) / 7;
    } else {
        // Four steps lie between the ends, leaving entries 6 and 7 for exact 0 and 255. For a0 = 0
        // and a1 = 255 they are 51, 102, 153 and 204.
        for (int k = 2; k < 6; k++)
            v[k] = ((6 - k) * a0 + (k - 1) * a1 + 2) / 5;
        v[6] = 0;
        v[7] = 255;
    }
    uint64_t bits = 0;
    for (int j = 0; j < 6; j++)
        bits |= (uint64_t)in[2 + j] << (8 * j);
    for (int i = 0; i < 16; i++)
        px[i][0] = (uint8_t)v[(bits >> (3 * i)) & 7];
}

int blockbytes(int mode) { return mode == 0 ? 8 : 16; }

} // namespace

void zu_bitmap_zutcencodeblock(const uint8_t pixels[16][4], int mode, uint8_t *block)
{
    if (pixels == nullptr || block == nullptr || mode < 0 || mode > 2) return;
    if (mode == 1) alphaexplicit(pixels, block);
    if (mode == 2) alphainterpolated(pixels, block);
    colourblock(pixels, block + (mode == 0 ? 0 : 8));
}

void zu_bitmap_zutcdecodeblock(const uint8_t *block, int mode, uint8_t pixels[16][4])
{
    if (pixels == nullptr || block == nullptr || mode < 0 || mode > 2) return;
    if (mode == 0) {
        // The colour decoder never writes alpha, so it has to be set here.
        for (int i = 0; i < 16; i++)
            pixels[i][0] = 255;
        decodecolour(block, true, pixels);
        return;
    }
    decodealpha(block, mode, pixels);
    decodecolour(block + 8, false, pixels);
}

int zu_bitmap_converttozutc(zu_tbitmap *bitmap, void *buffer, int mode)
{
    if (bitmap == nullptr || buffer == nullptr) return 0;
    // Mode -1 picks interpolated alpha or none from the picture. The mode used is returned, but 0
    // also answers refused arguments.
    if (mode == -1) mode = zu_bitmap_isalphapresent(bitmap) ? 2 : 0;
    if (mode < 0 || mode > 2) return 0;
    bool plain = zu_bitmap_unpacked(bitmap);
    // Sizes round up to whole blocks: width 5 gives 2, width 0 gives none.
    int nx = ((bitmap->sizex - 1) >> 2) + 1, ny = ((bitmap->sizey - 1) >> 2) + 1;
    uint8_t *out = static_cast<uint8_t *>(buffer);
    uint8_t px[16][4];
    memset(px, 0, sizeof px); // a picture without pixels reads as zero
    for (int by = 0; by < ny; by++)
        for (int bx = 0; bx < nx; bx++) {
            // When the picture has no readable pixels the loop is skipped and each block codes the
            // zeros set above.
            for (int i = 0; plain && i < 16; i++) {
                int c[4];
                zu_bitmap_loadclamped(bitmap, 4 * bx + (i & 3), 4 * by + (i >> 2), c);
                for (int k = 0; k < 4; k++)
                    px[i][k] = (uint8_t)c[k];
            }
            zu_bitmap_zutcencodeblock(px, mode, out);
            out += blockbytes(mode);
        }
    return mode;
}

void zu_bitmap_convertfromzutc(zu_tbitmap *bitmap, const void *buffer, int mode)
{
    if (bitmap == nullptr || buffer == nullptr || mode < 0 || mode > 2) return;
    // The picture takes the depth that suits the mode before any pixel is stored, even if it turns
    // out to be empty.
    zu_bitmap_convert(bitmap, mode == 0 ? 24 : 32);
    if (bitmap->sizex < 1 || bitmap->sizey < 1) return;
    int nx = ((bitmap->sizex - 1) >> 2) + 1, ny = ((bitmap->sizey - 1) >> 2) + 1;
    const uint8_t *in = static_cast<const uint8_t *>(buffer);
    uint8_t px[16][4];
    int32_t wide[16][4];
    for (int by = 0; by < ny; by++)
        for (int bx = 0; bx < nx; bx++) {
            zu_bitmap_zutcdecodeblock(in, mode, px);
            in += blockbytes(mode);
            // The bytes are widened because zu_bitmap_putblock is given 32-bit channels.
            for (int i = 0; i < 16; i++)
                for (int k = 0; k < 4; k++)
                    wide[i][k] = px[i][k];
            zu_bitmap_putblock(bitmap, 4 * bx, 4 * by, 4, wide);
        }
}
