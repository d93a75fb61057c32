// Velkoran Zu pictures: pixel value converters and single-pixel access in
// the twelve draw modes.
#include "zu_bitmap.h"

#include <climits>

// Pixel value converters ------------------------------------------------

int zu_bitmap_pixelconvert24to8(int r, int g, int b) { return (r & 0xE0) | ((g & 0xE0) >> 3) | ((b & 0xC0) >> 6); }

// Only the stored top bits come back and the low bits stay zero, so 0xFF gives 224, 224, 192 and
// not full white.
void zu_bitmap_pixelconvert8to24(int c, int *r, int *g, int *b)
{
    *r = c & 0xE0;
    *g = (c & 0x1C) << 3;
    *b = (c & 3) << 6;
}

int zu_bitmap_pixelconvert24to16(int red, int green, int blue)
{
    // Red and green are masked but blue is only shifted, so blue must lie in 0 to 255: 256 would
    // become 0x20 and set the lowest green bit.
    return ((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3);
}

void zu_bitmap_pixelconvert16to24(int color, int *red, int *green, int *blue)
{
    *red = (color >> 8) & 0xF8;
    *green = (color >> 3) & 0xFC;
    *blue = (color << 3) & 0xF8;
}

int zu_bitmap_pixelconvert24to15(int red, int green, int blue)
{
    // Bit 15 is set whatever the colour, so pixelconvert15to32 reads this result with alpha 128.
    // White gives 0xFFFF.
    return ((red & 0xF8) << 7) | ((green & 0xF8) << 2) | (blue >> 3) | 0x8000;
}

void zu_bitmap_pixelconvert15to24(int color, int *red, int *green, int *blue)
{
    *red = (color >> 7) & 0xF8;
    *green = (color >> 2) & 0xF8;
    *blue = (color << 3) & 0xF8;
}

// The mask drops green's sixth bit before the shift, which would otherwise move it into blue's top
// bit. Full green 0x07E0 becomes 0x83E0.
int zu_bitmap_pixelconvert16to15(int color) { return ((color & 0xFFC0) >> 1) | (color & 0x1F) | 0x8000; }
// Green's new lowest bit stays zero: 0x83E0 gives 0x07C0, so going from 16 to 15 and back does not
// restore 0x07E0.
int zu_bitmap_pixelconvert15to16(int color) { return ((color & 0x7FE0) << 1) | (color & 0x1F); }

int zu_bitmap_pixelconvert32to16(int a, int r, int g, int b)
{
    return ((a & 0xF0) << 8) | ((r & 0xF0) << 4) | (g & 0xF0) | (b >> 4);
}

// Alpha nibbles above 8 fill their low bits, so 15 reads fully opaque.
void zu_bitmap_pixelconvert16to32(int c, int *a, int *r, int *g, int *b)
{
    int alpha = (c >> 8) & 0xF0;
    *a = alpha > 0x80 ? alpha | 0x0F : alpha;
    *r = (c >> 4) & 0xF0;
    *g = c & 0xF0;
    *b = (c << 4) & 0xF0;
}

int zu_bitmap_pixelconvert32to15(int alpha, int red, int green, int blue)
{
    // Alpha shrinks to its top bit: 127 stores 0 and 128 stores 0x8000.
    return ((alpha & 0x80) << 8) | ((red & 0xF8) << 7) | ((green & 0xF8) << 2) | (blue >> 3);
}

void zu_bitmap_pixelconvert15to32(int color, int *alpha, int *red, int *green, int *blue)
{
    *alpha = (color >> 8) & 0x80;
    // The 15to24 masks discard bit 15, so the whole word can be passed on.
    zu_bitmap_pixelconvert15to24(color, red, green, blue);
}

// Fixed point in 256ths, where the added 128 rounds to nearest. Inputs of 0 to 255 need no clamp:
// y runs from 16 for black to 235 for white, and u and v stay within 16 to 240.
void zu_bitmap_pixelconvertrgbtoyuv(int r, int g, int b, int *y, int *u, int *v)
{
    *y = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
    *u = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
    *v = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
}

void zu_bitmap_pixelconvertyuvtorgb(int y, int u, int v, int *r, int *g, int *b)
{
    auto clamp = [](int x) { return x < 0 ? 0 : x > 255 ? 255 : x; };
    // The constants below fold in the offsets of 16 and 128 and the rounding 128; for red, 298 *
    // 16 + 409 * 128 - 128 = 56992. Change a factor and its constant must follow. The clamp is
    // needed because many y, u, v triples lie outside the RGB range.
    int c = 298 * y;
    *r = clamp((c + 409 * v - 56992) >> 8);
    *g = clamp((c - 100 * u - 208 * v + 34784) >> 8);
    *b = clamp((c + 516 * u - 70688) >> 8);
}

int zu_bitmap_pixelconvertyuv24to8(int y, int u, int v) { return (y & 0xF0) | ((u & 0xC0) >> 4) | ((v & 0xC0) >> 6); }

void zu_bitmap_pixelconvertyuv8to24(int c, int *y, int *u, int *v)
{
    *y = c & 0xF0;
    *u = (c & 0x0C) << 4;
    *v = (c & 3) << 6;
}

int zu_bitmap_pixelconvertyuv24to16(int y, int u, int v) { return (y << 8) | (u & 0xF0) | ((v & 0xF0) >> 4); }

void zu_bitmap_pixelconvertyuv16to24(int c, int *y, int *u, int *v)
{
    *y = (c & 0xF000) >> 8;
    *u = c & 0xF0;
    *v = (c & 0x0F) << 4;
}

// The device had hand-written twins of the hot converters; here they are
// the same functions.
int zu_bitmap_pixelconvert24to16cpu(int red, int green, int blue)
{
    return zu_bitmap_pixelconvert24to16(red, green, blue);
}
void zu_bitmap_pixelconvert16to24cpu(int color, int *red, int *green, int *blue)
{
    zu_bitmap_pixelconvert16to24(color, red, green, blue);
}
int zu_bitmap_pixelconvert24to15cpu(int red, int green, int blue)
{
    return zu_bitmap_pixelconvert24to15(red, green, blue);
}
void zu_bitmap_pixelconvert15to24cpu(int color, int *red, int *green, int *blue)
{
    zu_bitmap_pixelconvert15to24(color, red, green, blue);
}
int zu_bitmap_pixelconvert32to16cpu(int a, int r, int g, int b) { return zu_bitmap_pixelconvert32to16(a, r, g, b); }
void zu_bitmap_pixelconvert16to32cpu(int c, int *a, int *r, int *g, int *b)
{
    zu_bitmap_pixelconvert16to32(c, a, r, g, b);
}
int zu_bitmap_pixelconvert32to15cpu(int alpha, int red, int green, int blue)
{
    return zu_bitmap_pixelconvert32to15(alpha, red, green, blue);
}
void zu_bitmap_pixelconvert15to32cpu(int color, int *alpha, int *red, int *green, int *blue)
{
    zu_bitmap_pixelconvert15to32(color, alpha, red, green, blue);
}
int zu_bitmap_pixelconvertyuv24to16cpu(int y, int u, int v) { return zu_bitmap_pixelconvertyuv24to16(y, u, v); }
void zu_bitmap_pixelconvertyuv16to24cpu(int c, int *y, int *u, int *v) { zu_bitmap_pixelconvertyuv16to24(c, y, u, v); }

// Single pixels -----------------------------------------------------------

namespace {

int clampchannel(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// 255 becomes 256 so that full strength scales exactly.
int drawfactor(int f) { return f < 0 ? 0 : f <= 192 ? f : f <= 255 ? f + 1 : 256; }

// Nearest palette entry, alpha included; the first on ties.
int nearestentry(const tpalette *palette, int a, int r, int g, int b)
{
    // The largest possible distance is 4 * 255 * 255 = 260100, so entry 0 always replaces the
    // starting minimum and the squares cannot overflow an int.
    int best = 0, min = INT32_MAX;
    for (int i = 0; i < 256; i++) {
        const tpaletteentry &e = palette->entries[i];
        int da = a - e.alpha, dr = r - e.red, dg = g - e.green, db = b - e.blue;
        int d = da * da + dr * dr + dg * dg + db * db;
        if (d < min) {
            min = d;
            best = i;
        }
    }
    return best;
}

inline bool inside(const zu_tbitmap *b, int x, int y) { return x >= 0 && x < b->sizex && y >= 0 && y < b->sizey; }

// The casts come before the multiplication so that a large picture does not overflow int. The
// coordinates must already be inside the picture, as a negative one would wrap.
inline size_t element(const zu_tbitmap *b, int x, int y) { return (size_t)y * (size_t)b->sizex + (size_t)x; }

} // namespace

// Fills c in the order alpha, red, green, blue. i counts pixels, not bytes, and nothing is checked
// here, so the caller must unpack the picture and bound i first. An unknown depth leaves c as it
// was.
void zu_bitmap_loadpixel(const zu_tbitmap *bm, size_t i, int c[4])
{
    const uint8_t *p = bm->picture;
    switch (bm->bitpixel) {
    case 8: {
        const tpaletteentry &e = bm->palette->entries[p[i]];
        c[0] = e.alpha;
        c[1] = e.red;
        c[2] = e.green;
        c[3] = e.blue;
        break;
    }
    case 12: {
        int v = p[2 * i] | p[2 * i + 1] << 8;
        // The nibble is not widened as in pixelconvert16to32, so alpha 15 reads 240 here, not 255.
        c[0] = (v >> 8) & 0xF0;
        c[1] = (v >> 4) & 0xF0;
        c[2] = v & 0xF0;
        c[3] = (v << 4) & 0xF0;
        break;
    }
    case 16: {
        int v = p[2 * i] | p[2 * i + 1] << 8;
        c[0] = 255;
        c[1] = (v >> 8) & 0xF8;
        c[2] = (v >> 3) & 0xFC;
        c[3] = (v << 3) & 0xF8;
        break;
    }
    case 24:
        c[0] = 255;
        c[1] = p[3 * i];
        c[2] = p[3 * i + 1];
        c[3] = p[3 * i + 2];
        break;
    case 32:
        c[0] = p[4 * i];
        c[1] = p[4 * i + 1];
        c[2] = p[4 * i + 2];
        c[3] = p[4 * i + 3];
        break;
    default:
        break;
    }
}

// Channels must be 0 to 255, since the 12 and 16 bit cases shift blue without masking it;
// drawpixel clamps before it gets here. As in loadpixel, i counts pixels and the picture must be
// unpacked.
void zu_bitmap_storepixel(zu_tbitmap *bm, size_t i, int a, int r, int g, int b)
{
    uint8_t *p = bm->picture;
    switch (bm->bitpixel) {
    case 8:
        // An 8 bit picture cannot hold a free colour, so each store searches the whole palette and
        // may read back differently.
        p[i] = (uint8_t)nearestentry(bm->palette, a, r, g, b);
        break;
    case 12: {
        int v = ((a & 0xF0) << 8) | ((r & 0xF0) << 4) | (g & 0xF0) | (b >> 4);
        p[2 * i] = (uint8_t)v;
        p[2 * i + 1] = (uint8_t)(v >> 8);
        break;
    }
    case 16: {
        int v = ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3);
        p[2 * i] = (uint8_t)v;
        p[2 * i + 1] = (uint8_t)(v >> 8);
        break;
    }
    case 24:
        p[3 * i] = (uint8_t)r;
        p[3 * i + 1] = (uint8_t)g;
        p[3 * i + 2] = (uint8_t)b;
        break;
    case 32:
        p[4 * i] = (uint8_t)a;
        p[4 * i + 1] = (uint8_t)r;
        p[4 * i + 2] = (uint8_t)g;
        p[4 * i + 3] = (uint8_t)b;
        break;
    default:
        break;
    }
}


void zu_bitmap_drawpixel(zu_tbitmap *bitmap, int x, int y, int alpha, int red, int green, int blue, int drawtype,
                         int drawalpha, int drawred, int drawgreen, int drawblue)
{
    // Pixels outside are dropped, whereas getpixel moves them to the nearest edge.
    if (bitmap == nullptr || !inside(bitmap, x, y)) return;
    const int c[4] = {clampchannel(alpha), clampchannel(red), clampchannel(green), clampchannel(blue)};
    const int f[4] = {drawfactor(drawalpha), drawfactor(drawred), drawfactor(drawgreen), drawfactor(drawblue)};
    if (!zu_bitmap_unpacked(bitmap)) return;
    int p[4] = {0, 0, 0, 0};
    zu_bitmap_getpixel(bitmap, x, y, &p[0], &p[1], &p[2], &p[3]);
    int s[4];
    // With factor 128 a channel of 200 becomes 100; with 255, raised to 256, it stays 200.
    for (int i = 0; i < 4; i++)
        s[i] = (f[i] * c[i]) >> 8;
    // Same idea as drawfactor: alpha 255 becomes 256, so the blends below reach the source colour
    // exactly.
    int k = s[0] > 192 ? s[0] + 1 : s[0];
    int mode = drawtype >= 1 && drawtype <= 11 ? drawtype : zu_bitmap_drawflat;
    // The test uses the given alpha, not the one scaled by drawalpha.
    if ((mode == zu_bitmap_drawflatbinary || mode == zu_bitmap_drawgourbinary) && c[0] <= 127) return;
    int out[4];
    for (int i = 0; i < 4; i++) {
        switch (mode) {
        case zu_bitmap_drawgour:
        case zu_bitmap_drawgourbinary:
            out[i] = s[i];
            break;
        case zu_bitmap_drawflatadd:
            out[i] = p[i] + c[i] > 255 ? 255 : p[i] + c[i];
            break;
        case zu_bitmap_drawgouradd:
            out[i] = p[i] + s[i] > 255 ? 255 : p[i] + s[i];
            break;
        case zu_bitmap_drawflatsub:
            out[i] = p[i] - c[i] < 0 ? 0 : p[i] - c[i];
            break;
        case zu_bitmap_drawgoursub:
            out[i] = p[i] - s[i] < 0 ? 0 : p[i] - s[i];
            break;
        case zu_bitmap_drawflatmul: {
            // The shift by 7 makes 128 neutral: c 128 keeps p, and c 255 turns 100 into 199, hence
            // the cap.
            int v = (c[i] * p[i]) >> 7;
            out[i] = v > 255 ? 255 : v;
            break;
        }
        case zu_bitmap_drawgourmul: {
            // A full factor of 256 matches flatmul and 128 gives half of it. The product is at
            // most 255 * 255 * 256, which fits an int.
            int v = (c[i] * p[i] * f[i]) >> 15;
            out[i] = v > 255 ? 255 : v;
            break;
        }
        case zu_bitmap_drawflatalpha:
            // Alpha is replaced by k, not blended. A colour of 200 over 100 with k 128 gives 150.
            out[i] = i == 0 ? (k > 255 ? 255 : k) : p[i] + (((c[i] - p[i]) * k) >> 8);
            break;
        case zu_bitmap_drawgouralpha:
            // Here alpha adds to the picture's own, capped at 255, and the blend aims at the
            // scaled colour s.
            out[i] = i == 0 ? (p[0] + k > 255 ? 255 : p[0] + k) : p[i] + (((s[i] - p[i]) * k) >> 8);
            break;
        default: // flat and flatbinary
            out[i] = c[i];
            break;
        }
    }
    // Bits 0 to 3 enable writing alpha, red, green and blue; a cleared bit puts the old value
    // back. A flag of 14 thus keeps the picture's alpha in every mode.
    int mask = ptr_tglobalbitmap.flag;
    for (int i = 0; i < 4; i++)
        if ((mask & (1 << i)) == 0) out[i] = p[i];
    zu_bitmap_storepixel(bitmap, element(bitmap, x, y), out[0], out[1], out[2], out[3]);
}

void zu_bitmap_getpixel(zu_tbitmap *bitmap, int x, int y, int *alpha, int *red, int *green, int *blue)
{
    if (bitmap == nullptr) return;
    // The upper bound is applied first, so that a size of 0 gives -1 and then 0, not a negative
    // index.
    if (x >= bitmap->sizex) x = bitmap->sizex - 1;
    if (x < 0) x = 0;
    if (y >= bitmap->sizey) y = bitmap->sizey - 1;
    if (y < 0) y = 0;
    if (!zu_bitmap_unpacked(bitmap)) return; // no pixels to read
    // Starting from the caller's values keeps them unchanged when loadpixel meets an unknown
    // depth, so they should be initialised before the call.
    int c[4] = {*alpha, *red, *green, *blue};
    zu_bitmap_loadpixel(bitmap, element(bitmap, x, y), c);
    *alpha = c[0];
    *red = c[1];
    *green = c[2];
    *blue = c[3];
}

// Writes the stored bytes as they are, lowest first, with no draw mode, channel flag or palette
// search. In a 24 bit picture 0x332211 sets red 0x11, green 0x22 and blue 0x33; in an 8 bit one
// the value is the palette index.
void zu_bitmap_setrawpixel(zu_tbitmap *bitmap, int x, int y, int value)
{
    if (bitmap == nullptr || !inside(bitmap, x, y) || !zu_bitmap_unpacked(bitmap)) return;
    // 12 bit pixels take two bytes, which the division by 8 would round down to one.
    int bytes = bitmap->bitpixel == 12 ? 2 : bitmap->bitpixel / 8;
    uint8_t *p = bitmap->picture + element(bitmap, x, y) * (size_t)bytes;
    for (int i = 0; i < bytes; i++)
        p[i] = (uint8_t)((uint32_t)value >> (8 * i));
}

int zu_bitmap_getrawpixel(zu_tbitmap *bitmap, int x, int y)
{
    if (bitmap == nullptr || !inside(bitmap, x, y) || !zu_bitmap_unpacked(bitmap)) return 0;
    int bytes = bitmap->bitpixel == 12 ? 2 : bitmap->bitpixel / 8;
    const uint8_t *p = bitmap->picture + element(bitmap, x, y) * (size_t)bytes;
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++)
        v |= (uint32_t)p[i] << (8 * i);
    // A 24 bit pixel gets a filled top byte and so reads as a negative int. Passing it to
    // setrawpixel restores the pixel, since only the low three bytes are written.
    if (bytes == 3) v |= 0xFF000000u;
    return (int32_t)v;
}
