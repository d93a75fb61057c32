// Velkoran Zu sounds: the lossy sample codes of crunch levels 1 to 5 and
// the level change that packs the code bytes with method 5.
#include "zu_crunch.h"
#include "zu_mem.h"
#include "zu_sound.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

const int32_t zu_sound_crunch2stepsizetable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int32_t zu_sound_crunch2indextable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
const int32_t zu_sound_crunch3indextable[4] = {-1, 1, -1, 1};
const int32_t zu_sound_crunch4table[16] = {-128, -64, -32, -16, -8, -4, -2, 0, 1, 2, 4, 8, 16, 32, 64, 128};
const int32_t zu_sound_crunch5table[4] = {-4, -1, 1, 4};

namespace {

int32_t crunch1[256];
bool crunch1ready = false;

int32_t clamp16(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }
int32_t clampindex(int32_t i, int32_t high) { return i < 0 ? 0 : i > high ? high : i; }

// Code streams: k-bit codes, the first in the top bits of each byte.
// Reads past the stream's end give 0, so damaged sizes stay inside it.
struct tcodestream {
    uint8_t *codes;
    const uint8_t *in;
    int32_t size; // bytes
    int bits;     // 2, 4 or 8
};

void putcode(tcodestream &s, int32_t at, int code)
{
    int per = 8 / s.bits;
    int32_t byte = at / per;
    int shift = 8 - s.bits * (at % per + 1);
    int mask = ((1 << s.bits) - 1) << shift;
    s.codes[byte] = (uint8_t)((s.codes[byte] & ~mask) | ((code << shift) & mask));
}

int getcode(const tcodestream &s, int32_t at)
{
    int per = 8 / s.bits;
    int32_t byte = at / per;
    if (at < 0 || byte >= s.size) return 0;
    int shift = 8 - s.bits * (at % per + 1);
    return (s.in[byte] >> shift) & ((1 << s.bits) - 1);
}

// Where channel c's code for frame i sits in the stream, in codes.
int32_t codeindex(int level, int stereo, int32_t n, int c, int32_t i)
{
    if (!stereo) return i;
    switch (level) {
    case 1:
        return c * n + i;
    case 2:
    case 3:
        return 2 * i + c;
    case 4:
        return c * 2 * (n / 2) + i; // the right channel starts at byte n/2
    default:
        return c * 4 * (n / 4) + i; // at byte n/4
    }
}

int codebits(int level) { return level == 1 ? 8 : level == 2 || level == 4 ? 4 : 2; }

// One channel's coder state.
struct tcoder {
    int32_t p = 0;
    int32_t index = 0;
    int32_t step = 7;
    int32_t g = 128;
};

// Level 1 finds its code without searching the table. The steps rise
// strictly and are never closer than 177 apart, so a band of 128 possible
// differences x - p holds at most one step: the band gives the step at or
// below its start, and one comparison says whether the difference lies
// past the next. The nearest step is then one of the two around the
// difference (the lower on a tie), and when it would take p outside 16
// bits the other one is the nearest that does not: the sample itself lies
// within them.
struct tlevel1band {
    int32_t low, mid, high; // steps k, k + 1 and k + 2 (past the table: out of reach)
    int32_t k;
};

const tlevel1band *level1bands()
{
    static tlevel1band bands[1024];
    static bool ready = false;
    if (!ready) {
        const int32_t *t1 = zu_sound_crunch1table();
        auto step = [&](int k) { return k > 255 ? 1 << 20 : t1[k]; };
        for (int b = 0; b < 1024; b++) {
            int32_t start = b * 128 - 65536;
            int k = 0;
            while (k < 255 && t1[k + 1] <= start)
                k++;
            bands[b] = {step(k), step(k + 1), step(k + 2), k};
        }
        ready = true;
    }
    return bands;
}

inline int encode1(const tlevel1band *bands, tcoder &c, int32_t x)
{
    int32_t d = x - c.p; // -65535 .. 65535
    const tlevel1band &b = bands[(d + 65536) >> 7];
    bool up = b.mid <= d;
    int32_t low = up ? b.mid : b.low, high = up ? b.high : b.mid;
    bool upper = d - low > high - d;
    int32_t q = c.p + (upper ? high : low);
    bool outside = q > 32767 || q < -32768;
    c.p = outside ? c.p + (upper ? low : high) : q;
    return b.k + up + (upper != outside);
}

int32_t decode1(tcoder &c, int code)
{
    c.p = (int16_t)(c.p + zu_sound_crunch1table()[code]);
    return c.p;
}

int encode2(tcoder &c, int32_t x)
{
    int32_t d = x - c.p;
    int s = d < 0;
    int32_t m = std::abs(d) * 4 / c.step;
    if (m > 7) m = 7;
    int code = m + 8 * s;
    c.index += zu_sound_crunch2indextable[code];
    int32_t diff = (c.step * m) >> 2;
    c.p = clamp16(s ? c.p - diff : c.p + diff);
    c.index = clampindex(c.index, 88);
    c.step = zu_sound_crunch2stepsizetable[c.index];
    return code;
}

int32_t decode2(tcoder &c, int code)
{
    c.index = clampindex(c.index + zu_sound_crunch2indextable[code], 88);
    int32_t diff = (c.step * (code & 7)) >> 2;
    c.p = clamp16((code & 8) ? c.p - diff : c.p + diff);
    c.step = zu_sound_crunch2stepsizetable[c.index];
    return c.p;
}

int encode3(tcoder &c, int32_t x)
{
    int32_t d = x - c.p;
    int s = d < 0;
    int32_t m = std::abs(d) * 4 / c.step;
    if (m > 1) m = 1;
    int code = m + 2 * s;
    c.index = clampindex(c.index + zu_sound_crunch3indextable[code], 88);
    int32_t diff = (c.step * m) >> 2;
    c.p = clamp16(s ? c.p - diff : c.p + diff);
    c.step = zu_sound_crunch2stepsizetable[c.index];
    return code;
}

// The index is limited after the adjustment, as the encoder does: damaged
// codes cannot walk it out of the step table.
int32_t decode3(tcoder &c, int code)
{
    c.index = clampindex(c.index + zu_sound_crunch3indextable[code], 88);
    int32_t diff = (code & 1) ? c.step >> 2 : 0;
    c.p = clamp16((code & 2) ? c.p - diff : c.p + diff);
    c.step = zu_sound_crunch2stepsizetable[c.index];
    return c.p;
}

// Levels 4 and 5: the nearest step of the log table reachable from g.
int encodelog(tcoder &c, int32_t x, const int32_t *table, int count, int low, int high)
{
    const int32_t *t1 = zu_sound_crunch1table();
    int best = -1;
    int32_t besterr = INT32_MAX;
    for (int j = 0; j < count; j++) {
        int32_t g = c.g + table[j];
        if (g < low || g > high) continue;
        int32_t err = std::abs(clamp16(x - c.p - t1[g]));
        if (err < besterr) {
            besterr = err;
            best = j;
        }
    }
    if (best < 0) best = 0;
    c.g += table[best];
    c.p = clamp16(c.p + t1[c.g]);
    return best;
}

int32_t decodelog(tcoder &c, int code, const int32_t *table)
{
    c.g = clampindex(c.g + table[code], 255);
    c.p = clamp16(c.p + zu_sound_crunch1table()[c.g]);
    return c.p;
}

int encodeone(int level, tcoder &c, int32_t x)
{
    switch (level) {
    case 2:
        return encode2(c, x);
    case 3:
        return encode3(c, x);
    case 4:
        return encodelog(c, x, zu_sound_crunch4table, 16, 0, 255);
    default:
        return encodelog(c, x, zu_sound_crunch5table, 4, 96, 160);
    }
}

int32_t decodeone(int level, tcoder &c, int code)
{
    switch (level) {
    case 1:
        return decode1(c, code);
    case 2:
        return decode2(c, code);
    case 3:
        return decode3(c, code);
    case 4:
        return decodelog(c, code, zu_sound_crunch4table);
    default:
        return decodelog(c, code, zu_sound_crunch5table);
    }
}

// Channel by channel: at levels 4 and 5 the right channel's codes replace
// the left channel's last ones in the shared byte.
void encode(int level, const int16_t *samples, uint8_t *codes, int stereo, int *count)
{
    stereo = stereo ? 1 : 0;
    int32_t n = *count >> (stereo + 1);
    int32_t bytes = zu_sound_crunchcodesize(level, stereo, n);
    if (level == 1) {
        // One byte per sample, the channels one after the other.
        const tlevel1band *bands = level1bands();
        for (int c = 0; c <= stereo; c++) {
            tcoder coder;
            uint8_t *out = codes + c * n;
            for (int32_t i = 0; i < n; i++)
                out[i] = (uint8_t)encode1(bands, coder, samples[i * (stereo + 1) + c]);
        }
        *count = bytes;
        return;
    }
    memset(codes, 0, bytes);
    tcodestream s = {codes, codes, bytes, codebits(level)};
    for (int c = 0; c <= stereo; c++) {
        tcoder coder;
        for (int32_t i = 0; i < n; i++)
            putcode(s, codeindex(level, stereo, n, c, i), encodeone(level, coder, samples[i * (stereo + 1) + c]));
    }
    *count = bytes;
}

void decode(int level, const uint8_t **codecursor, int16_t **samplecursor, int stereo, int samplebytes, int codebytes)
{
    stereo = stereo ? 1 : 0;
    int32_t n = samplebytes > 0 ? samplebytes >> (stereo + 1) : 0;
    int32_t bytes = zu_sound_crunchcodesize(level, stereo, n);
    tcodestream s = {nullptr, *codecursor, codebytes < bytes ? codebytes : bytes, codebits(level)};
    int16_t *out = *samplecursor;
    for (int c = 0; c <= stereo; c++) {
        tcoder coder;
        for (int32_t i = 0; i < n; i++)
            out[i * (stereo + 1) + c] = (int16_t)decodeone(level, coder, getcode(s, codeindex(level, stereo, n, c, i)));
    }
    *codecursor += s.size;
    *samplecursor += n * (stereo + 1);
}

} // namespace

const int32_t *zu_sound_crunch1table(void)
{
    if (!crunch1ready) {
        for (int n = 0; n < 128; n++)
            crunch1[128 + n] = (int32_t)(32765.0 * (std::pow(2.0, n / 127.0) - 1.0));
        for (int n = 1; n <= 128; n++)
            crunch1[128 - n] = -(int32_t)(32765.0 * (std::pow(2.0, n / 128.0) - 1.0));
        crunch1ready = true;
    }
    return crunch1;
}

int zu_sound_crunchcodesize(int level, int stereo, int nbframe)
{
    int64_t n = nbframe < 0 ? 0 : nbframe;
    int64_t size = 0;
    switch (level) {
    case 1:
        size = stereo ? 2 * n : n;
        break;
    case 2:
        size = stereo ? n : (n + 1) / 2;
        break;
    case 3:
        size = stereo ? (n + 1) / 2 : (n + 3) / 4;
        break;
    case 4:
        size = stereo ? n + (n & 1) : (n + 1) / 2;
        break;
    case 5:
        size = stereo ? n / 2 + (n % 4 != 0) : (n + 3) / 4;
        break;
    default:
        size = 0;
    }
    return (int)size;
}

void zu_sound_crunch1(const int16_t *samples, uint8_t *codes, int stereo, int *count)
{
    encode(1, samples, codes, stereo, count);
}
void zu_sound_crunch2(const int16_t *samples, uint8_t *codes, int stereo, int *count)
{
    encode(2, samples, codes, stereo, count);
}
void zu_sound_crunch3(const int16_t *samples, uint8_t *codes, int stereo, int *count)
{
    encode(3, samples, codes, stereo, count);
}
void zu_sound_crunch4(const int16_t *samples, uint8_t *codes, int stereo, int *count)
{
    encode(4, samples, codes, stereo, count);
}
void zu_sound_crunch5(const int16_t *samples, uint8_t *codes, int stereo, int *count)
{
    encode(5, samples, codes, stereo, count);
}

void zu_sound_decrunch1(const uint8_t **codecursor, int16_t **samplecursor, int stereo, int samplebytes, int codebytes)
{
    decode(1, codecursor, samplecursor, stereo, samplebytes, codebytes);
}
void zu_sound_decrunch2(const uint8_t **codecursor, int16_t **samplecursor, int stereo, int samplebytes, int codebytes)
{
    decode(2, codecursor, samplecursor, stereo, samplebytes, codebytes);
}
void zu_sound_decrunch3(const uint8_t **codecursor, int16_t **samplecursor, int stereo, int samplebytes, int codebytes)
{
    decode(3, codecursor, samplecursor, stereo, samplebytes, codebytes);
}
void zu_sound_decrunch4(const uint8_t **codecursor, int16_t **samplecursor, int stereo, int samplebytes, int codebytes)
{
    decode(4, codecursor, samplecursor, stereo, samplebytes, codebytes);
}
void zu_sound_decrunch5(const uint8_t **codecursor, int16_t **samplecursor, int stereo, int samplebytes, int codebytes)
{
    decode(5, codecursor, samplecursor, stereo, samplebytes, codebytes);
}

namespace {

// Unpacks the codes of a packed sound with the given method and decodes
// them at the given level into a fresh sample block of size bytes.
int16_t *unpacklevel(const zu_tsound *s, int level, int32_t codebytes, int method)
{
    uint8_t *codes = static_cast<uint8_t *>(zu_mem_clearalloc(codebytes > 0 ? codebytes : 1));
    uint8_t *src = reinterpret_cast<uint8_t *>(s->buffer);
    uint8_t *dst = codes;
    if (codebytes > 0 && (src == nullptr || zu_crunch_unpack(&src, &dst, codebytes, method, s->crunchsize) != 0)) {
        zu_mem_dealloc(codes);
        return nullptr;
    }
    int16_t *samples = static_cast<int16_t *>(zu_mem_clearalloc(s->size > 0 ? s->size : 1));
    const uint8_t *in = codes;
    int16_t *out = samples;
    decode(level, &in, &out, s->stereo, s->size, codebytes);
    zu_mem_dealloc(codes);
    return samples;
}

void replace(zu_tsound *s, void *block, int level, int32_t crunchsize)
{
    zu_mem_dealloc(s->buffer);
    s->buffer = static_cast<int16_t *>(block);
    s->level = level;
    s->crunchsize = crunchsize;
}

} // namespace

int zu_sound_crunch(zu_tsound *sound, int level)
{
    if (sound == nullptr) return 0;
    level = level < 0 ? 0 : level > 5 ? 5 : level;
    if (level == sound->level) return 0;
    int32_t n = sound->size >> (sound->stereo + 1);
    if (sound->level != 0) {
        int from = sound->level < 1 || sound->level > 5 ? 0 : sound->level;
        int16_t *samples =
            from == 0 ? nullptr : unpacklevel(sound, from, zu_sound_crunchcodesize(from, sound->stereo, n), 5);
        if (samples == nullptr) return -1;
        replace(sound, samples, 0, sound->size);
    }
    if (level != 0 && sound->size > 0) {
        int32_t room = sound->size < 16 ? 16 : sound->size;
        uint8_t *codes = static_cast<uint8_t *>(zu_mem_clearalloc(room));
        int count = sound->size;
        encode(level, sound->buffer, codes, sound->stereo, &count);
        uint8_t *packed = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(room)));
        zu_crunch_pack(codes, nullptr, packed, 0, &count, 5);
        zu_mem_dealloc(codes);
        replace(sound, packed, level, count);
    } else if (level != 0) {
        sound->level = level;
        sound->crunchsize = 0;
    }
    return 0;
}

void zu_sound_decrunch1400(zu_tsound *sound)
{
    if (sound == nullptr) return;
    int level = sound->level;
    if (level < 1 || level > 3) return;
    int32_t codebytes = level == 1 ? sound->size / 2 : sound->size / 4;
    int16_t *samples = unpacklevel(sound, level, codebytes, 2);
    if (samples == nullptr) {
        // Damaged old packing: silence rather than noise.
        samples = static_cast<int16_t *>(zu_mem_clearalloc(sound->size > 0 ? sound->size : 1));
    }
    replace(sound, samples, 0, sound->size);
    if (level != 2) zu_sound_crunch(sound, 3);
}
