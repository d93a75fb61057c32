// Velkoran Zu frame compression, methods 6 to 10: 16-bit frames crunched
// at picture levels 6 to 8, the 8x8 block codec against the previous frame
// (method 9), and method 9 followed by LZ (method 10).
//
// The block codec works on colours widened to 8-bit channels. Its stream
// is a stored format: the block kinds, the order the packer tries them in
// and its error test are fixed, so that streams decode alike everywhere.
#include "zu_crunch.h"

#include "zu_bitmap.h"
#include "zu_console.h"
#include "zu_mem.h"
#include "zu_sys.h"

#include <cstdio>
#include <cstring>

namespace {

// The largest int, so in findcopy a rejected area can never pass the "less than best" test.
// Accepted errors are sums of small component differences and stay far below it.
const int REJECTED = 2147483647;
// A copy code holds the x offset plus 8 in its low four bits and the y offset plus 8 in its high
// four, so 0x88 means offset 0, 0.
const int KEEP = 0x88; // copy code of the block's own position
// The largest tolerance is 32 times the quantization. With this limit it is at most 2^25, which an
// int holds.
const int MAXQUANTIZATION = 1 << 20;

struct trgb {
    int r, g, b;
};

struct tyuv {
    int y, u, v;
};

// The low bits stay 0 and are not filled from the high ones, so 0xFFFF becomes 248, 252, 248.
// narrow() gives back the same 16-bit value for every widened colour.
inline trgb widen(int v) { return {(v >> 8) & 0xF8, (v >> 3) & 0xFC, (v << 3) & 0xF8}; }
// Drops low bits without rounding. Blue is not masked, so the channels must already lie within 0
// to 255.
inline int narrow(trgb c) { return ((c.r & 0xF8) << 8) | ((c.g & 0xFC) << 3) | (c.b >> 3); }
inline int sum(trgb c) { return c.r + c.g + c.b; }

inline int distance(trgb a, trgb b)
{
    int r = a.r - b.r, g = a.g - b.g, bl = a.b - b.b;
    return r * r + g * g + bl * bl;
}

// Fixed-point integer conversion with 128 added to round. Black gives 16, 128, 128, and the
// widened white 248, 252, 248 gives 231, 127, 127. The chroma sums can be negative, and the code
// relies on the right shift keeping their sign.
inline tyuv toyuv(trgb c)
{
    return {((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8) + 16, ((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8) + 128,
            ((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8) + 128};
}

// Puts the value together from bytes, so neither the alignment of the frame nor the byte order of
// the machine matters.
inline int pixel(const uint8_t *frame, int i) { return frame[2 * i] | frame[2 * i + 1] << 8; }

inline int iabs(int v) { return v < 0 ? -v : v; }

// Four-colour table of two colours, on 8-bit channels.
void fourtable(trgb c0, trgb c1, trgb *t)
{
    t[0] = c0;
    // The added 1 rounds the thirds to the nearest value: a sum of 3k + 2 gives k + 1, a sum of 3k
    // + 1 gives k. Entry 1 lies nearer to c0 and entry 2 nearer to c1, an order the stored indices
    // depend on.
    t[1] = {(2 * c0.r + c1.r + 1) / 3, (2 * c0.g + c1.g + 1) / 3, (2 * c0.b + c1.b + 1) / 3};
    t[2] = {(c0.r + 2 * c1.r + 1) / 3, (c0.g + 2 * c1.g + 1) / 3, (c0.b + 2 * c1.b + 1) / 3};
    t[3] = c1;
}

// The same table as the unpacker builds it, from stored colours.
void fourtable16(int c0, int c1, int *t)
{
    trgb w[4];
    // Interpolates on the widened channels and narrows only the results. Interpolating the 5 and 6
    // bit fields themselves would round differently and change the decoded colours.
    fourtable(widen(c0), widen(c1), w);
    for (int k = 0; k < 4; k++)
        t[k] = narrow(w[k]);
}

// The entry of least squared distance, the lowest on ties.
int nearest(const trgb *table, int n, trgb c)
{
    int best = 0, bestd = distance(table[0], c);
    for (int k = 1; k < n; k++) {
        int d = distance(table[k], c);
        if (d < bestd) {
            bestd = d;
            best = k;
        }
    }
    return best;
}

// Step t (0 to 7) of the gradient from p to q.
int gradient(int p, int q, int t)
{
    trgb a = widen(p), b = widen(q);
    // Steps 0 and 7 give p and q exactly. Between them the division truncates and narrow()
    // truncates again: from 0 to 248 in red, step 3 gives 744 / 7 = 106, stored as 104.
    return narrow({((7 - t) * a.r + t * b.r) / 7, ((7 - t) * a.g + t * b.g) / 7, ((7 - t) * a.b + t * b.b) / 7});
}

// Fills an 8x8 block from its four corners.
void gradientblock(int tl, int tr, int bl, int br, int *px)
{
    // The left and right columns come first, because every row is then interpolated between its
    // own two ends. These ends are already narrowed, so doing the rows first and the columns
    // second could give other pixels.
    for (int y = 0; y < 8; y++) {
        px[y * 8] = gradient(tl, bl, y);
        px[y * 8 + 7] = gradient(tr, br, y);
    }
    for (int y = 0; y < 8; y++)
        for (int x = 1; x < 7; x++)
            px[y * 8 + x] = gradient(px[y * 8], px[y * 8 + 7], x);
}

// ---------------------------------------------------------------------------
// The error test.

inline int clamp7(int v) { return v < 0 ? 0 : v > 7 ? 7 : v; }

// Row y of the smoothed 8x8 picture p: every component sums the centre
// four times and each neighbour close enough to the running sums, the
// centre again for each one that is not.
void smoothrow(const tyuv *p, int y, int threshold, tyuv *out)
{
    // The four straight neighbours come first, then the diagonal ones. The order counts, because
    // each neighbour is tested against sums that already include the earlier ones.
    static const int dx[8] = {1, -1, 0, 0, 1, -1, 1, -1};
    static const int dy[8] = {0, 0, 1, -1, 1, 1, -1, -1};
    // Brightness gets half the tolerance of the two chroma components.
    int half = threshold / 2;
    for (int x = 0; x < 8; x++) {
        tyuv c = p[y * 8 + x];
        int sy = 4 * c.y, su = 4 * c.u, sv = 4 * c.v;
        for (int k = 0; k < 8; k++) {
            // At the border the coordinates are clamped, so a missing neighbour is replaced by the
            // nearest pixel inside the block, which may be the centre itself.
            const tyuv &n = p[clamp7(y + dy[k]) * 8 + clamp7(x + dx[k])];
            // All three components must pass together, otherwise the centre stands in for the
            // whole neighbour. Either way one term is added, so every pixel ends with twelve
            // terms.
            if (sy - n.y <= half && su - n.u <= threshold && sv - n.v <= threshold) {
                sy += n.y;
                su += n.u;
                sv += n.v;
            } else {
                sy += c.y;
                su += c.u;
                sv += c.v;
            }
        }
        // Twelve terms shifted by 4 give three quarters of the average: a flat brightness of 160
        // becomes 1920 >> 4 = 120. Both pictures of a comparison go through the same scaling.
        out[x] = {sy >> 4, su >> 4, sv >> 4};
    }
}

// out must not overlap p, because each row also reads the unsmoothed rows above and below it.
void smoothall(const tyuv *p, int threshold, tyuv *out)
{
    for (int y = 0; y < 8; y++)
        smoothrow(p, y, threshold, out + y * 8);
}

// Compares the candidate with the smoothed block row by row, smoothing the
// candidate only as far as it gets before a rejection.
int blockerror(const tyuv *smoothedblock, const tyuv *candidate, int threshold)
{
    int result = 0;
    tyuv row[8];
    for (int y = 0; y < 8; y++) {
        smoothrow(candidate, y, threshold, row);
        // The sums start again on every row, so a drift in one row is not carried into the next.
        int sy = 0, su = 0, sv = 0;
        const tyuv *b = smoothedblock + y * 8;
        for (int x = 0; x < 8; x++) {
            // Differences keep their sign, so noise around the right value cancels out while a
            // steady shift adds up. Brightness counts double.
            sy += 2 * (row[x].y - b[x].y);
            su += row[x].u - b[x].u;
            sv += row[x].v - b[x].v;
            // Tested after every pixel, so a drift in the middle of a row rejects even if later
            // pixels would cancel it. With threshold 8, brightness differences of 3 and 1 reach 6
            // and 8 and pass, and one more of 1 reaches 10 and rejects. At threshold 0 the
            // smoothed pictures must be equal.
            if (iabs(sy) > threshold || iabs(su) > threshold || iabs(sv) > threshold) return REJECTED;
        }
        // Only the totals at the row's end count, so an error of 0 does not prove equal pictures:
        // differences of 1 and -1 in a row add nothing.
        result += iabs(sy) + iabs(su) + iabs(sv);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Method 9 packer.

// A block coded by a colour model: its type entries and data bytes.
struct tcoded {
    // The subtype is stored only with type 3, as a second two-bit entry.
    int type, subtype; // subtype -1: none
    int n;
    // The largest block fills this exactly: sixteen colours of two bytes and 64 four-bit indices
    // make 32 + 32 = 64 bytes. byte() does not check the bound, so a longer model needs a larger
    // array.
    uint8_t data[64];
    void byte(int v) { data[n++] = (uint8_t)v; }
    // Colours go into the stream high byte first, unlike the little-endian pixels of a frame.
    void colour(int v)
    {
        byte(v >> 8);
        byte(v);
    }
};

// These only index the packer's counters for the debug line. They are not the type numbers of the
// stream.
enum { KONE, KCOPY, KQUADRANT, KCELL, KGRADIENT, KDETAIL, KSIXTEEN, NBKIND };

// One instance serves all blocks of a frame. Its memory comes unset from the allocator, so px, yuv
// and nbsmoothed must be set for each block before any test runs.
struct tblockpacker {
    trgb px[64];  // the block
    tyuv yuv[64]; // its colour components
    // The tolerances in use are 2q, q / 2, 8q and 32q, which for q = 4 are 8, 2, 32 and 128. A
    // model with a fifth tolerance would make the last slot change hands within a block.
    int thresholds[4];
    tyuv smoothed[4][64];
    int nbsmoothed;
    trgb cand[64];
    tyuv candyuv[64];

    // Smooths the block once per tolerance and keeps the result, as the copy search and several
    // models share tolerances. The returned picture stays valid until its slot is filled again.
    const tyuv *smoothedat(int threshold)
    {
        for (int i = 0; i < nbsmoothed; i++)
            if (thresholds[i] == threshold) return smoothed[i];
        // At most four tolerances per block.
        int i = nbsmoothed < 4 ? nbsmoothed++ : 3;
        thresholds[i] = threshold;
        smoothall(yuv, threshold, smoothed[i]);
        return smoothed[i];
    }

    // The caller must have filled all 64 entries of cand, since they still hold the previous
    // model's picture otherwise.
    bool accepts(int threshold)
    {
        for (int i = 0; i < 64; i++)
            candyuv[i] = toyuv(cand[i]);
        return blockerror(smoothedat(threshold), candyuv, threshold) != REJECTED;
    }
};

// The ends of a four-colour table, grown over colours by the pair rule.
void pairends(const trgb *colours, int n, trgb start, trgb *e0, trgb *e1)
{
    *e0 = *e1 = start;
    for (int i = 0; i < n; i++) {
        trgb m = colours[i];
        // A colour farther from one end than the two ends are from each other replaces the
        // opposite end. In one channel, starting at 100, the colours 120, 90 and 110 make the ends
        // 100 and 120, then 90 and 120, and 110 changes nothing. The result depends on the order
        // of the colours.
        int dd = distance(*e0, *e1), d0 = distance(m, *e0), d1 = distance(m, *e1);
        if (dd < d0 && d0 >= d1)
            *e1 = m;
        else if (d0 < d1 && dd < d1)
            *e0 = m;
    }
}

// shift must be the base-2 logarithm of the pixel count w * w: 6 for w = 8, 4 for w = 4 and 2 for
// w = 2. The mean is rounded down.
trgb mean(const trgb *px, int x0, int y0, int w, int shift)
{
    trgb s = {0, 0, 0};
    for (int y = y0; y < y0 + w; y++)
        for (int x = x0; x < x0 + w; x++) {
            s.r += px[y * 8 + x].r;
            s.g += px[y * 8 + x].g;
            s.b += px[y * 8 + x].b;
        }
    return {s.r >> shift, s.g >> shift, s.b >> shift};
}

// Like the other models that can be refused, it draws its picture into cand, has it tested, and
// writes *out only when accepted, so a refusal leaves nothing behind for the next model.
bool modelone(tblockpacker *bp, int q, tcoded *out)
{
    trgb m = mean(bp->px, 0, 0, 8, 6);
    for (int i = 0; i < 64; i++)
        bp->cand[i] = m;
    if (!bp->accepts(2 * q)) return false;
    *out = {1, -1, 0, {}};
    out->colour(narrow(m));
    return true;
}

bool modelquadrant(tblockpacker *bp, int q, tcoded *out)
{
    trgb m[4];
    for (int k = 0; k < 4; k++)
        m[k] = mean(bp->px, (k & 1) * 4, (k >> 1) * 4, 4, 4);
    // The table runs from the brightest to the darkest quadrant mean, by channel sum. On ties the
    // lower quadrant stays, and four equal means use quadrant 0 for both ends.
    int hi = 0, lo = 0;
    for (int k = 1; k < 4; k++) {
        if (sum(m[k]) > sum(m[hi])) hi = k;
        if (sum(m[k]) < sum(m[lo])) lo = k;
    }
    trgb table[4];
    fourtable(m[hi], m[lo], table);
    int index = 0;
    for (int k = 0; k < 4; k++) {
        int e = nearest(table, 4, m[k]);
        // Quadrant 0 takes the top two bits. Entries 0, 3, 1 and 2 give 0x00, 0x30, 0x04 and 0x02,
        // together 0x36.
        index |= e << (6 - 2 * k);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 4; x++)
                bp->cand[((k >> 1) * 4 + y) * 8 + (k & 1) * 4 + x] = table[e];
    }
    if (!bp->accepts(2 * q)) return false;
    *out = {2, -1, 0, {}};
    // The brightest colour goes first because it is entry 0 of the table; swapped, every index
    // would point to the wrong end.
    out->colour(narrow(m[hi]));
    out->colour(narrow(m[lo]));
    out->byte(index);
    return true;
}

bool modelcell(tblockpacker *bp, int q, tcoded *out)
{
    trgb m[16];
    for (int c = 0; c < 16; c++)
        m[c] = mean(bp->px, (c & 3) * 2, (c >> 2) * 2, 2, 2);
    trgb e0, e1, table[4];
    // The ends grow from the top-left pixel, not from a cell mean, so an end may be a colour that
    // no cell has as its mean.
    pairends(m, 16, bp->px[0], &e0, &e1);
    fourtable(e0, e1, table);
    uint8_t rows[4] = {0, 0, 0, 0};
    for (int c = 0; c < 16; c++) {
        int e = nearest(table, 4, m[c]);
        // One byte holds the four cells of a row, the leftmost in the top bits: cell 5 goes to
        // rows[1], shifted by 4.
        rows[c >> 2] |= (uint8_t)(e << (6 - 2 * (c & 3)));
        int x0 = (c & 3) * 2, y0 = (c >> 2) * 2;
        bp->cand[y0 * 8 + x0] = bp->cand[y0 * 8 + x0 + 1] = table[e];
        bp->cand[(y0 + 1) * 8 + x0] = bp->cand[(y0 + 1) * 8 + x0 + 1] = table[e];
    }
    if (!bp->accepts(8 * q)) return false;
    *out = {3, 0, 0, {}};
    out->colour(narrow(e0));
    out->colour(narrow(e1));
    for (int r = 0; r < 4; r++)
        out->byte(rows[r]);
    return true;
}

bool modelgradient(tblockpacker *bp, int q, tcoded *out)
{
    int corner[4];
    // Each corner colour is the mean of the 2x2 pixels in that corner. It is narrowed before the
    // gradient is drawn, so the tested picture is exactly what the unpacker will draw.
    for (int k = 0; k < 4; k++)
        corner[k] = narrow(mean(bp->px, (k & 1) * 6, (k >> 1) * 6, 2, 2));
    int px[64];
    gradientblock(corner[0], corner[1], corner[2], corner[3], px);
    for (int i = 0; i < 64; i++)
        bp->cand[i] = widen(px[i]);
    if (!bp->accepts(8 * q)) return false;
    *out = {3, 1, 0, {}};
    for (int k = 0; k < 4; k++)
        out->colour(corner[k]);
    return true;
}

bool modeldetail(tblockpacker *bp, int q, tcoded *out)
{
    // Collected in a local copy, because the indices are found while the picture is drawn and *out
    // may change only after the test. Four quadrants of two colours and four index bytes make 32
    // bytes.
    tcoded coded = {3, 2, 0, {}};
    for (int k = 0; k < 4; k++) {
        int x0 = (k & 1) * 4, y0 = (k >> 1) * 4;
        trgb quad[16];
        for (int i = 0; i < 16; i++)
            quad[i] = bp->px[(y0 + i / 4) * 8 + x0 + i % 4];
        trgb e0, e1, table[4];
        pairends(quad, 16, quad[0], &e0, &e1);
        fourtable(e0, e1, table);
        coded.colour(narrow(e0));
        coded.colour(narrow(e1));
        for (int y = 0; y < 4; y++) {
            int row = 0;
            for (int x = 0; x < 4; x++) {
                int e = nearest(table, 4, quad[y * 4 + x]);
                row |= e << (6 - 2 * x);
                bp->cand[(y0 + y) * 8 + x0 + x] = table[e];
            }
            coded.byte(row);
        }
    }
    // The widest tolerance of all models, as only the sixteen-colour block, the largest in the
    // stream, is left after this one.
    if (!bp->accepts(32 * q)) return false;
    *out = coded;
    return true;
}

// Taken when everything else was rejected, however large its error.
void modelsixteen(tblockpacker *bp, tcoded *out)
{
    trgb entry[16];
    int least[64];
    entry[0] = bp->px[0];
    // least holds each pixel's squared distance to its nearest entry so far. It is kept up to date
    // per new entry, so no pixel is compared with all entries again.
    for (int i = 0; i < 64; i++)
        least[i] = distance(bp->px[i], entry[0]);
    // Each further entry is the first pixel farthest from all entries so
    // far, or the top-left pixel again once every colour has one.
    for (int k = 1; k < 16; k++) {
        int best = 0;
        for (int i = 1; i < 64; i++)
            if (least[i] > least[best]) best = i;
        entry[k] = least[best] > 0 ? bp->px[best] : bp->px[0];
        for (int i = 0; i < 64; i++) {
            int d = distance(bp->px[i], entry[k]);
            if (d < least[i]) least[i] = d;
        }
    }
    // Starts at 2 because entry 1 is what repeats are replaced with.
    for (int k = 2; k < 16; k++)
        for (int j = 0; j < k; j++)
            if (narrow(entry[k]) == narrow(entry[j])) {
                // A repeat of entry 0 would end the stored list early. In a block of three
                // colours, entries 3 to 15 first repeat entry 0 and then become entry 1, so all
                // sixteen are stored. The indices never use these spares, since nearest() takes
                // the lowest entry on ties.
                entry[k] = entry[1];
                break;
            }
    *out = {3, 3, 0, {}};
    out->colour(narrow(entry[0]));
    for (int k = 1; k < 16; k++) {
        out->colour(narrow(entry[k]));
        // A colour equal to the first one is still written and then ends the list; the unpacker
        // stops on the same test.
        if (narrow(entry[k]) == narrow(entry[0])) break;
    }
    // Two pixels per byte, the left one in the high four bits.
    for (int i = 0; i < 64; i += 2)
        out->byte(nearest(entry, 16, bp->px[i]) << 4 | nearest(entry, 16, bp->px[i + 1]));
}

// The stream being written: entries go into the current type byte, and a
// new one starts, at the point of the stream where it is needed, once
// four are used.
struct twriter {
    uint8_t *out;
    // typepos is the type byte being filled and pos the next free byte. They drift apart as block
    // data is written behind the type byte.
    int pos, typepos, nbentry;
    void entry(int e)
    {
        // The new type byte is reserved only when a fifth entry arrives, not when the fourth is
        // used. It thus lands behind the data of the blocks before it, exactly where the reader
        // fetches it.
        if (nbentry == 4) {
            typepos = pos++;
            // Cleared first because entries are only ORed in.
            out[typepos] = 0;
            nbentry = 0;
        }
        out[typepos] |= (uint8_t)(e << (6 - 2 * nbentry));
        nbentry++;
    }
    void byte(int v) { out[pos++] = (uint8_t)v; }
};

// The product is formed in 64 bits, so large sides cannot overflow before they are compared. Empty
// frames fit.
bool framefits(int width, int height) { return width >= 0 && height >= 0 && (int64_t)width * height * 2 <= INT32_MAX; }

// Frames whose work buffer of method 10 an int can size.
bool workfits(int width, int height)
{
    return framefits(width, height) && (int64_t)width * height * 2 <= (INT32_MAX - 65536) / 2;
}

int clampq(int q) { return q < 0 ? 0 : q > MAXQUANTIZATION ? MAXQUANTIZATION : q; }

// The colour components of a whole frame, for the copy tests.
tyuv *frameyuv(const uint8_t *frame, int n)
{
    // The size is computed in int, so the caller must first check that n components fit; at 12
    // bytes each that is up to 178956970 pixels. The caller frees the result.
    tyuv *f = static_cast<tyuv *>(zu_mem_alloc(n > 0 ? n * (int)sizeof(tyuv) : 1));
    for (int i = 0; i < n; i++)
        f[i] = toyuv(widen(pixel(frame, i)));
    return f;
}

// No clamping: the 8x8 area must lie wholly inside the frame.
void readarea(const tyuv *frame, int width, int x0, int y0, tyuv *area)
{
    for (int y = 0; y < 8; y++)
        memcpy(area + y * 8, frame + (y0 + y) * width + x0, 8 * sizeof(tyuv));
}

// Step 2 and 3: the copy code of the best area of the previous frame, or
// -1 when none is close enough.
int findcopy(tblockpacker *bp, const tyuv *prev, int width, int height, int bx, int by, int q)
{
    tyuv area[64];
    readarea(prev, width, bx, by, area);
    // The block's own position is tried first and taken at once when it passes, at four times the
    // tolerance of a moved copy. A slightly better match elsewhere is not looked for.
    if (blockerror(bp->smoothedat(2 * q), area, 2 * q) != REJECTED) return KEEP;
    const tyuv *smoothed = bp->smoothedat(q / 2);
    int best = REJECTED, code = -1;
    for (int o = 0; o < 256; o++) {
        if (o == KEEP) continue;
        // Offsets run from -8 to 7 on both axes: code 0x9A means 2 pixels right and 1 down.
        int x = bx + (o & 15) - 8, y = by + (o >> 4) - 8;
        // The unpacker treats a copy from outside the frame as damage, so such a code must never
        // be chosen.
        if (x < 0 || y < 0 || x + 8 > width || y + 8 > height) continue;
        readarea(prev, width, x, y, area);
        int e = blockerror(smoothed, area, q / 2);
        // Only a strictly smaller error replaces the best, so the lowest code wins on ties. An
        // error of 0 cannot be beaten and ends the search.
        if (e < best) {
            best = e;
            code = o;
            if (e == 0) break;
        }
    }
    return code;
}

} // namespace

void zu_crunch_pack9(const uint8_t *source, const uint8_t *previous, uint8_t *destination, int width, int height,
                     int *size, int quantization)
{
    if (*size < 1) return;
    int q = clampq(quantization);
    // Only whole blocks are coded: a width of 20 gives 2 blocks, and the last 4 columns are not in
    // the stream. A frame that does not fit has no blocks, and its stream is the single type byte
    // 0.
    int nbx = framefits(width, height) ? width >> 3 : 0;
    int nby = framefits(width, height) ? height >> 3 : 0;
    // Byte 0 is reserved as the first type byte, so writing starts at 1 with none of its four
    // entries used.
    twriter w = {destination, 1, 0, 0};
    destination[0] = 0;
    // Frames too large to hold their colour components take no copies.
    bool copies = previous != nullptr && nbx > 0 && nby > 0 && (int64_t)width * height * sizeof(tyuv) <= INT32_MAX;
    tyuv *prev = copies ? frameyuv(previous, width * height) : nullptr;
    tblockpacker *bp = static_cast<tblockpacker *>(zu_mem_alloc((int)sizeof(tblockpacker)));
    int count[NBKIND] = {};

    for (int by = 0; by < nby; by++)
        for (int bx = 0; bx < nbx; bx++) {
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++) {
                    trgb c = widen(pixel(source, (by * 8 + y) * width + bx * 8 + x));
                    bp->px[y * 8 + x] = c;
                    bp->yuv[y * 8 + x] = toyuv(c);
                }
            // Forgets the smoothed pictures of the block before; otherwise this block would be
            // compared with stale ones.
            bp->nbsmoothed = 0;

            // A copy wins over every colour model, so it is looked for first.
            int code = prev != nullptr ? findcopy(bp, prev, width, height, bx * 8, by * 8, q) : -1;
            if (code >= 0) {
                w.entry(0);
                w.byte(code);
                count[KCOPY]++;
                continue;
            }
            tcoded c;
            int kind;
            // The models run from the smallest data to the largest: 2, 5, 8, 8 and 32 bytes, then
            // up to 64. The first accepted one wins, so a later model is never weighed against an
            // earlier one by its error.
            if (modelone(bp, q, &c))
                kind = KONE;
            else if (modelquadrant(bp, q, &c))
                kind = KQUADRANT;
            else if (modelcell(bp, q, &c))
                kind = KCELL;
            else if (modelgradient(bp, q, &c))
                kind = KGRADIENT;
            else if (modeldetail(bp, q, &c))
                kind = KDETAIL;
            else {
                modelsixteen(bp, &c);
                kind = KSIXTEEN;
            }
            count[kind]++;
            w.entry(c.type);
            // Both entries must be written before the data. If the subtype opens a new type byte,
            // that byte then precedes the block's data, as the reader expects.
            if (c.subtype >= 0) w.entry(c.subtype);
            for (int i = 0; i < c.n; i++)
                w.byte(c.data[i]);
        }

    zu_mem_dealloc(bp);
    if (prev != nullptr) zu_mem_dealloc(prev);
    *size = w.pos;
    if (zu_sys_getdebugmode() != 0) {
        char line[160];
        snprintf(line, sizeof line, "cl8:%d,cp8:%d,cl4:%d,cl2:%d,grd:%d,cl1:%d,cl0:%d", count[KONE], count[KCOPY],
                 count[KQUADRANT], count[KCELL], count[KGRADIENT], count[KDETAIL], count[KSIXTEEN]);
        zu_winbox_printconsol(line);
    }
}

// ---------------------------------------------------------------------------
// Method 9 unpacker.

namespace {

// Reads the stream without passing its end; a read past it marks damage
// and gives 0.
struct treader {
    const uint8_t *p;
    int n, pos, typebyte, nbentry;
    bool damaged;
    int byte()
    {
        // pos never passes n, so the caller can move its source cursor by pos even after damage.
        if (pos >= n) {
            damaged = true;
            return 0;
        }
        return p[pos++];
    }
    int entry()
    {
        // Mirrors twriter::entry: the next type byte is fetched only when a fifth entry is asked
        // for. Fetching it earlier would take a data byte instead.
        if (nbentry == 4) {
            typebyte = byte();
            nbentry = 0;
        }
        // Entries come from the top bits down: a type byte 0x1B gives 0, 1, 2, 3.
        return (typebyte >> (6 - 2 * nbentry++)) & 3;
    }
    int colour()
    {
        // The high byte is read in a statement of its own, because two byte() calls in one
        // expression could run in either order.
        int hi = byte();
        return hi << 8 | byte();
    }
};

// Decodes one block into px; false when it is a copy (code in *code).
bool decodeblock(treader *r, int *px, int *code)
{
    // After damage px may hold colours made from missing bytes, so the caller must check damaged
    // before it uses the block.
    int type = r->entry();
    if (type == 0) {
        *code = r->byte();
        return false;
    }
    if (type == 1) {
        int c = r->colour();
        for (int i = 0; i < 64; i++)
            px[i] = c;
        return true;
    }
    if (type == 2) {
        // Declarators are evaluated from left to right, so the three reads follow the order of the
        // stream.
        int c0 = r->colour(), c1 = r->colour(), index = r->byte();
        int t[4];
        fourtable16(c0, c1, t);
        for (int i = 0; i < 64; i++) {
            // The quadrant number from the pixel number: pixel 37 is row 4, column 5, so 1 * 2 + 1
            // = 3, bottom right.
            int k = (i >> 5) * 2 + ((i & 7) >> 2);
            px[i] = t[(index >> (6 - 2 * k)) & 3];
        }
        return true;
    }
    int subtype = r->entry();
    if (subtype == 0) {
        int c0 = r->colour(), c1 = r->colour();
        int t[4];
        fourtable16(c0, c1, t);
        // Each index byte covers two pixel rows, and each of its two-bit indices a 2x2 cell.
        for (int pair = 0; pair < 4; pair++) {
            int row = r->byte();
            for (int i = 0; i < 16; i++) {
                int y = pair * 2 + i / 8, x = i % 8;
                px[y * 8 + x] = t[(row >> (6 - 2 * (x >> 1))) & 3];
            }
        }
    } else if (subtype == 1) {
        int c[4];
        for (int k = 0; k < 4; k++)
            c[k] = r->colour();
        gradientblock(c[0], c[1], c[2], c[3], px);
    } else if (subtype == 2) {
        for (int k = 0; k < 4; k++) {
            int c0 = r->colour(), c1 = r->colour();
            int t[4];
            fourtable16(c0, c1, t);
            for (int y = 0; y < 4; y++) {
                int row = r->byte();
                for (int x = 0; x < 4; x++)
                    px[((k >> 1) * 4 + y) * 8 + (k & 1) * 4 + x] = t[(row >> (6 - 2 * x)) & 3];
            }
        }
    } else {
        // Entries not in the stream read as black.
        int palette[16] = {};
        palette[0] = r->colour();
        // Damage ends the loop too, so a cut stream does not go on asking for colours.
        for (int k = 1; k < 16 && !r->damaged; k++) {
            palette[k] = r->colour();
            if (palette[k] == palette[0]) break;
        }
        for (int i = 0; i < 64; i += 2) {
            int b = r->byte();
            px[i] = palette[b >> 4];
            px[i + 1] = palette[b & 15];
        }
    }
    return true;
}

bool usable(uint8_t **source, uint8_t **destination)
{
    return source != nullptr && *source != nullptr && destination != nullptr && *destination != nullptr;
}

} // namespace

int zu_crunch_unpack9(uint8_t **source, const uint8_t *previous, uint8_t **destination, int width, int height, int size,
                      int packedsize)
{
    if (size < 1) return 0;
    // framefits comes before the size test, so width * height * 2 is only computed once it is
    // known to fit an int.
    if (!usable(source, destination) || !framefits(width, height) || size < width * height * 2) return -1;
    uint8_t *dst = *destination;
    treader r = {*source, packedsize < 0 ? 0 : packedsize, 0, 0, 0, false};
    // The first type byte is read ahead, because nbentry starts at 0 and entry() fetches one only
    // after four entries.
    r.typebyte = r.byte();
    int nbx = width >> 3, nby = height >> 3;
    bool ok = !r.damaged;
    for (int by = 0; by < nby && ok; by++)
        for (int bx = 0; bx < nbx && ok; bx++) {
            int px[64], code = KEEP;
            bool drawn = decodeblock(&r, px, &code);
            // Checked before anything is drawn, so a block cut off by the end of the stream leaves
            // its place in the frame unchanged. Earlier blocks stay.
            if (r.damaged) {
                ok = false;
                break;
            }
            int x0 = bx * 8, y0 = by * 8;
            if (drawn) {
                for (int y = 0; y < 8; y++)
                    for (int x = 0; x < 8; x++) {
                        uint8_t *o = dst + ((y0 + y) * width + x0 + x) * 2;
                        o[0] = (uint8_t)px[y * 8 + x];
                        o[1] = (uint8_t)(px[y * 8 + x] >> 8);
                    }
                continue;
            }
            // A copy must come from inside the previous frame.
            int sx = x0 + (code & 15) - 8, sy = y0 + (code >> 4) - 8;
            // previous is only needed here, so a null one is accepted as long as the stream has no
            // copies.
            if (previous == nullptr || sx < 0 || sy < 0 || sx + 8 > width || sy + 8 > height) {
                ok = false;
                break;
            }
            // Copies 8 pixels, 16 bytes, per row. memmove keeps a row right even where source and
            // destination overlap.
            for (int y = 0; y < 8; y++)
                memmove(dst + ((y0 + y) * width + x0) * 2, previous + ((sy + y) * width + sx) * 2, 16);
        }
    *source += r.pos;
    *destination += width * height * 2;
    return ok ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Method 10.

void zu_crunch_pack10(const uint8_t *source, const uint8_t *previous, uint8_t *destination, int width, int height,
                      int *size, int quantization)
{
    if (*size < 1) return;
    // The method-9 stream is bounded by the frame, whatever size says.
    int frame = workfits(width, height) ? width * height * 2 : 0;
    uint8_t *work = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(frame)));
    int n = *size;
    zu_crunch_pack9(source, previous, work, width, height, &n, quantization);
    // The length is stored low byte first, whatever the machine: 300 becomes 0x2C, 0x01, 0, 0.
    destination[0] = (uint8_t)n;
    destination[1] = (uint8_t)(n >> 8);
    destination[2] = (uint8_t)(n >> 16);
    destination[3] = (uint8_t)(n >> 24);
    int m = n;
    // Packed without history, which the unpacker matches by passing 0. The packed bytes start
    // behind the four length bytes.
    zu_crunch_pack3(work, destination + 4, 0, &m);
    zu_mem_dealloc(work);
    *size = 4 + m;
}

int zu_crunch_fastunpack10(uint8_t *work, uint8_t **source, const uint8_t *previous, uint8_t **destination, int width,
                           int height, int size, int packedsize)
{
    if (size < 1) return 0;
    if (!usable(source, destination) || work == nullptr || !workfits(width, height) || size < width * height * 2)
        return -1;
    if (packedsize < 4) return -1;
    const uint8_t *s = *source;
    int32_t length = (int32_t)((uint32_t)s[0] | (uint32_t)s[1] << 8 | (uint32_t)s[2] << 16 | (uint32_t)s[3] << 24);
    // The length comes from the stream and becomes the write limit of the LZ unpacker, so it must
    // be checked against the work buffer before unpacking starts.
    if (length < 1 || length > zu_crunch_getsize(width * height * 2)) return -1;
    uint8_t *src = *source + 4, *w = work;
    int r = zu_crunch_unpack3(&src, &w, length, packedsize - 4, 0);
    *source = src;
    // By now the source cursor has moved past what the LZ step read, also on failure. The
    // destination is still untouched.
    if (r != 0) return -1;
    w = work;
    // Reads the unpacked stream from the start of work, bounded by its own length rather than by
    // packedsize, which counts the LZ bytes.
    return zu_crunch_unpack9(&w, previous, destination, width, height, size, length);
}

int zu_crunch_unpack10(uint8_t **source, const uint8_t *previous, uint8_t **destination, int width, int height,
                       int size, int packedsize)
{
    if (size < 1) return 0;
    // Checked before the allocation, since the buffer size is computed from width * height * 2 in
    // int.
    if (!workfits(width, height)) return -1;
    uint8_t *work = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(width * height * 2)));
    int r = zu_crunch_fastunpack10(work, source, previous, destination, width, height, size, packedsize);
    zu_mem_dealloc(work);
    return r;
}

// ---------------------------------------------------------------------------
// Methods 6 to 8: the picture module's crunch levels.

namespace {

int packpicture(const uint8_t *source, uint8_t *destination, int width, int height, int *size, int level,
                const char *name)
{
    if (*size < 1) return 0;
    if (width < 1 || height < 1 || !framefits(width, height)) {
        *size = 0;
        return -1;
    }
    zu_tbitmap *b = zu_bitmap_create(name, width, height, 16);
    // Copies the frame in one piece, so it relies on a 16-bit picture storing its rows in the same
    // order and without gaps.
    memcpy(zu_bitmap_getpicture(b), source, (size_t)width * height * 2);
    zu_bitmap_crunch(b, level);
    // A picture module without the level leaves the picture as it was.
    int ok = zu_bitmap_getcrunch(b) == level;
    *size = ok ? zu_bitmap_getsize(b) : 0;
    if (ok) memcpy(destination, zu_bitmap_getpicture(b), (size_t)*size);
    zu_bitmap_free(b);
    return ok ? 0 : -1;
}

int unpackpicture(uint8_t **source, uint8_t **destination, int width, int height, int packedsize, int level,
                  const char *name)
{
    if (packedsize < 1) return 0;
    if (!usable(source, destination) || width < 1 || height < 1 || !framefits(width, height)) return -1;
    zu_tbitmap *b = zu_bitmap_create(name, width, height, 24);
    // The new picture's own pixels are released first, since the pointer is about to be replaced
    // by a copy of the packed data.
    zu_mem_dealloc(b->picture);
    b->picture = static_cast<uint8_t *>(zu_mem_copyalloc(*source, packedsize));
    // Setting level and size by hand makes the picture look as if it had been crunched, so that
    // crunching it to level 0 unpacks the data.
    b->crunch = level;
    b->size = packedsize;
    zu_bitmap_crunch(b, 0);
    zu_bitmap_convert(b, 16);
    int n = width * height * 2;
    // Everything is checked before the copy. If the level was not undone, or the depth or
    // dimensions differ, the destination and both cursors stay as they were.
    bool ok = b->crunch == 0 && b->bitpixel == 16 && b->sizex == width && b->sizey == height && b->size >= n;
    if (ok) {
        memcpy(*destination, b->picture, (size_t)n);
        *source += packedsize;
        *destination += n;
    }
    zu_bitmap_free(b);
    return ok ? 0 : -1;
}

} // namespace

int zu_crunch_pack6(const uint8_t *source, uint8_t *destination, int width, int height, int *size)
{
    return packpicture(source, destination, width, height, size, 6, "Crunch6");
}

int zu_crunch_pack7(const uint8_t *source, uint8_t *destination, int width, int height, int *size)
{
    return packpicture(source, destination, width, height, size, 7, "Crunch7");
}

int zu_crunch_pack8(const uint8_t *source, uint8_t *destination, int width, int height, int *size)
{
    return packpicture(source, destination, width, height, size, 8, "Crunch8");
}

int zu_crunch_unpack6(uint8_t **source, uint8_t **destination, int width, int height, int packedsize)
{
    return unpackpicture(source, destination, width, height, packedsize, 6, "Crunch6");
}

int zu_crunch_unpack7(uint8_t **source, uint8_t **destination, int width, int height, int packedsize)
{
    return unpackpicture(source, destination, width, height, packedsize, 7, "Crunch7");
}

int zu_crunch_unpack8(uint8_t **source, uint8_t **destination, int width, int height, int packedsize)
{
    return unpackpicture(source, destination, width, height, packedsize, 8, "Crunch8");
}

// ---------------------------------------------------------------------------

int zu_crunch_packgetblock9error(zu_tbitmap *block, zu_tbitmap *candidate, int threshold)
{
    if (block == nullptr || candidate == nullptr) return REJECTED;
    tyuv a[64], b[64], smoothed[64];
    for (int i = 0; i < 64; i++) {
        int al, r, g, bl;
        // Cleared before each read, so a component the call does not set counts as 0 and not as
        // the value of the pixel before.
        al = r = g = bl = 0;
        zu_bitmap_getpixel(block, i & 7, i >> 3, &al, &r, &g, &bl);
        a[i] = toyuv({r, g, bl});
        al = r = g = bl = 0;
        zu_bitmap_getpixel(candidate, i & 7, i >> 3, &al, &r, &g, &bl);
        b[i] = toyuv({r, g, bl});
    }
    smoothall(a, threshold, smoothed);
    // The threshold is used as given, without the packer's limits on quantization. A negative one
    // rejects everything, as the absolute sums are never below 0.
    return blockerror(smoothed, b, threshold);
}
