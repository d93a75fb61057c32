// Velkoran Zu byte-block primitives.
#include "zu_dsp.h"

#include "zu_driver.h"
#include "zu_sys.h"

#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Alignment is tested on the integer value: the low two bits give the offset within a 4-byte word,
// the low three the offset within 8 bytes.
inline uintptr_t address(const void *p) { return reinterpret_cast<uintptr_t>(p); }

// Average of two RGB565 pixels: clearing the low bit of red and green makes
// room for each channel's carry, the shift halves all three at once.
inline uint16_t avg(uint32_t p, uint32_t q) { return (uint16_t)(((p & 0xF7DFu) + (q & 0xF7DFu)) >> 1); }

// The shift is done in int, so the cast is needed to drop the bits pushed above 16: 0x1234 becomes
// 0x3412.
inline uint16_t swap16(uint16_t v) { return (uint16_t)((v >> 8) | (v << 8)); }

// Going through memcpy makes the read valid at any alignment and for any underlying type. The
// value is in the machine's byte order, and the CRC code below counts on that being little-endian.
template <typename T> inline T load(const uint8_t *p)
{
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> inline void store(uint8_t *p, T v) { memcpy(p, &v, sizeof v); }

} // namespace

// The driver's hook is asked before the count is tested, so a hook must cope with zero and
// negative counts itself. A nonzero result means that the block is already filled.
void zu_dsp_fill(void *destination, int value, int count)
{
    if (zu_driver_dspfill(destination, value, count)) return;
    if (count <= 0) return;
    uint8_t *d = static_cast<uint8_t *>(destination);
    uint8_t b = (uint8_t)value;
    // Large blocks (cleared allocations) go through the library's fill,
    // which has wider stores: the same bytes.
    if (count >= 4096) {
        memset(d, b, (size_t)count);
        return;
    }
    // Multiplying by 0x01010101 repeats the byte without carries: 0xAB gives 0xABABABAB.
    uint32_t w = b * 0x01010101u;
    if (count <= 3) {
        for (int i = 0; i < count; i++) d[i] = b;
        return;
    }
    // At least 4 bytes remain here and the head is at most 3, so the count cannot go negative.
    // With an address ending in 1 and a count of 10, three bytes align the pointer, one word
    // follows and three bytes are left for the tail.
    int head = (int)(address(d) & 3);
    if (head != 0) {
        head = 4 - head;
        for (int i = 0; i < head; i++) *d++ = b;
        count -= head;
    }
    for (int i = count / 32; i > 0; i--) {
        for (int k = 0; k < 8; k++) store<uint32_t>(d + k * 4, w);
        d += 32;
    }
    // The count is not lowered by the block loop, so the remainders are taken from it again. This
    // works because 4 divides 32.
    for (int i = (count % 32) / 4; i > 0; i--) {
        store<uint32_t>(d, w);
        d += 4;
    }
    for (int i = count % 4; i > 0; i--) *d++ = b;
}

// The same scheme with 8-byte stores, but without the driver's hook. Counts up to 7 are finished
// bytewise, so the head of at most 7 bytes always fits in what is left.
void zu_dsp_fill64(void *destination, int value, int count)
{
    if (count <= 0) return;
    uint8_t *d = static_cast<uint8_t *>(destination);
    uint8_t b = (uint8_t)value;
    uint64_t w = b * 0x0101010101010101ull;
    if (count <= 7) {
        for (int i = 0; i < count; i++) d[i] = b;
        return;
    }
    int head = (int)(address(d) & 7);
    if (head != 0) {
        head = 8 - head;
        for (int i = 0; i < head; i++) *d++ = b;
        count -= head;
    }
    for (int i = count / 64; i > 0; i--) {
        for (int k = 0; k < 8; k++) store<uint64_t>(d + k * 8, w);
        d += 64;
    }
    for (int i = (count % 64) / 8; i > 0; i--) {
        store<uint64_t>(d, w);
        d += 8;
    }
    for (int i = count % 8; i > 0; i--) *d++ = b;
}

// The source comes first and the destination second, the reverse of memcpy. As with the fill, a
// nonzero result from the hook means the copy is done.
void zu_dsp_move(const void *source, void *destination, int length)
{
    if (zu_driver_dspmove(source, destination, length)) return;
    zu_dsp_move32(source, destination, length);
}

// All three loops copy forwards, each unit read before it is written, so a
// destination below an overlapping source copies correctly.
void zu_dsp_move8(const void *source, void *destination, int length)
{
    // Zero and negative lengths end here: move32 passes short lengths to move16, which passes them
    // on to this function.
    if (length <= 0) return;
    const uint8_t *s = static_cast<const uint8_t *>(source);
    uint8_t *d = static_cast<uint8_t *>(destination);
    for (int i = length / 8; i > 0; i--) {
        for (int k = 0; k < 8; k++) d[k] = s[k];
        s += 8;
        d += 8;
    }
    for (int i = length % 8; i > 0; i--) *d++ = *s++;
}

void zu_dsp_move16(const void *source, void *destination, int length)
{
    const uint8_t *s = static_cast<const uint8_t *>(source);
    uint8_t *d = static_cast<uint8_t *>(destination);
    // If the lowest address bits differ, stepping both pointers together can never align both, so
    // the copy goes by bytes. The length test also guarantees a byte for the alignment step below.
    if (((address(s) ^ address(d)) & 1) || length <= 1) {
        zu_dsp_move8(source, destination, length);
        return;
    }
    if (address(s) & 1) {
        *d++ = *s++;
        length--;
    }
    for (int i = length / 16; i > 0; i--) {
        for (int k = 0; k < 8; k++) store<uint16_t>(d + k * 2, load<uint16_t>(s + k * 2));
        s += 16;
        d += 16;
    }
    for (int i = (length % 16) / 2; i > 0; i--) {
        store<uint16_t>(d, load<uint16_t>(s));
        s += 2;
        d += 2;
    }
    // The parity is that of the length after the alignment step. Seven bytes from an odd address
    // use one byte there and three pairs, which leaves nothing for this line.
    if (length & 1) *d = *s;
}

void zu_dsp_move32(const void *source, void *destination, int length)
{
    const uint8_t *s = static_cast<const uint8_t *>(source);
    uint8_t *d = static_cast<uint8_t *>(destination);
    // Word copies need both pointers at the same offset within a word; otherwise move16 tries the
    // weaker condition. Lengths up to 3 go the same way, so the head below never exceeds the
    // length.
    if (((address(s) & 3) != (address(d) & 3)) || length <= 3) {
        zu_dsp_move16(source, destination, length);
        return;
    }
    // Example: both addresses at offset 3 and a length of 40. One head byte leaves 39, which is
    // one block of 32, one word and three single bytes.
    int head = (int)(address(s) & 3);
    if (head != 0) {
        head = 4 - head;
        for (int i = 0; i < head; i++) *d++ = *s++;
        length -= head;
    }
    for (int i = length / 32; i > 0; i--) {
        // Eight words read before any is written keeps downward overlaps
        // correct within a block, as on the device.
        uint32_t w[8];
        for (int k = 0; k < 8; k++) w[k] = load<uint32_t>(s + k * 4);
        for (int k = 0; k < 8; k++) store<uint32_t>(d + k * 4, w[k]);
        s += 32;
        d += 32;
    }
    for (int i = (length % 32) / 4; i > 0; i--) {
        store<uint32_t>(d, load<uint32_t>(s));
        s += 4;
        d += 4;
    }
    for (int i = length % 4; i > 0; i--) *d++ = *s++;
}

namespace {

// crcslice[k][b]: byte b followed by k zero bytes through the CRC
// register, for eight bytes a step.
uint32_t crcslice[8][256];

// The table is filled during static initialisation from zu_sys_crctable, which must hold its
// values by then. The CRC functions read it without any check that this has run.
struct crcslicesinit {
    crcslicesinit()
    {
        for (int i = 0; i < 256; i++)
            crcslice[0][i] = zu_sys_crctable[i];
        // Row k is row k - 1 with one more zero byte pushed through the register, so the rows must
        // be built in ascending order.
        for (int k = 1; k < 8; k++)
            for (int i = 0; i < 256; i++)
                crcslice[k][i] = (crcslice[k - 1][i] >> 8) ^ zu_sys_crctable[crcslice[k - 1][i] & 255];
    }
} crcslicesonce;

} // namespace

// Fast paths of the engine's CRC-32. The register is linear over GF(2):
// crc(A || B) = crc(B) XOR (crc(A) times x^(8 |B|) mod P), with start 0 and
// no final complement. Lanes and folding both rest on it.

namespace {

// The same polynomial as the 0x104C11DB7 used for the quotient below, with its bits reversed and
// the x^32 term left implicit.
const uint32_t POLY = 0xEDB88320u; // reflected

// a times b modulo P, both reflected (bit 31 is x^0).
uint32_t mulmod(uint32_t a, uint32_t b)
{
    // The mask m walks through a from x^0 upwards while b is multiplied by x at each step. In
    // reflected order that is a right shift, and a bit falling off the end is x^32, replaced by
    // POLY. The loop ends at the last set bit of a, so a zero must be turned away first.
    uint32_t m = 1u << 31, p = 0;
    if (a == 0) return 0;
    for (;;) {
        if (a & m) {
            p ^= b;
            if ((a & (m - 1)) == 0) break;
        }
        m >>= 1;
        b = (b & 1) ? (b >> 1) ^ POLY : b >> 1;
    }
    return p;
}

// x^n modulo P, reflected.
uint32_t xpow(uint32_t n)
{
    // Square and multiply: for n = 5, binary 101, p takes x and then x^4, giving x^5. For n = 0
    // the result is 1u << 31, the polynomial one.
    uint32_t p = 1u << 31, x = 1u << 30; // x^0, x^1
    for (; n != 0; n >>= 1) {
        if (n & 1) p = mulmod(x, p);
        x = mulmod(x, x);
    }
    return p;
}

// Single chain, slicing by eight, from any register.
inline uint32_t crcchain(uint32_t crc, const uint8_t *p, size_t n)
{
    while (n >= 8) {
        // The register is XORed into the first four bytes, which needs a little-endian load. The
        // first byte still has seven behind it and so uses row 7; the last has none and uses row
        // 0.
        uint32_t a = load<uint32_t>(p) ^ crc, b = load<uint32_t>(p + 4);
        crc = crcslice[7][a & 255] ^ crcslice[6][(a >> 8) & 255] ^ crcslice[5][(a >> 16) & 255] ^ crcslice[4][a >> 24] ^
              crcslice[3][b & 255] ^ crcslice[2][(b >> 8) & 255] ^ crcslice[1][(b >> 16) & 255] ^ crcslice[0][b >> 24];
        p += 8;
        n -= 8;
    }
    for (; n > 0; n--)
        crc = crcslice[0][(crc ^ *p++) & 255] ^ (crc >> 8);
    return crc;
}

// Portable path: four lanes of LANE bytes each run their own chain, so the
// table lookups of one lane wait on nothing of the others; at the end of a
// block the lanes are shifted into one register (Horner, one shift table).
const size_t LANES = 4, LANE = 512;

// Moves a register past one lane of 512 bytes. Since that multiplication is linear, each byte of
// the register can be looked up separately and the four results XORed, which replaces a mulmod
// loop with four reads.
struct crcshift {
    uint32_t table[4][256]; // register times x^(8 LANE), byte by byte
    crcshift()
    {
        // The factor is x^4096, as 512 bytes are 4096 bits. A change of LANE is followed here, but
        // LANE must stay a multiple of 8 for the lane loop.
        uint32_t k = xpow(8 * LANE);
        for (int j = 0; j < 4; j++)
            for (uint32_t b = 0; b < 256; b++)
                table[j][b] = mulmod(b << (8 * j), k);
    }
    uint32_t operator()(uint32_t c) const
    {
        return table[0][c & 255] ^ table[1][(c >> 8) & 255] ^ table[2][(c >> 16) & 255] ^ table[3][c >> 24];
    }
};

const crcshift &laneshift()
{
    // Built on the first call. The constructor uses mulmod and xpow, which need no table, so it
    // does not depend on crcslice being filled.
    static const crcshift s;
    return s;
}

uint32_t crclanes(uint32_t crc, const uint8_t *p, size_t n)
{
    const crcshift &shift = laneshift();
    while (n >= LANES * LANE) {
        // Only the first lane continues the incoming register. The others start at 0, which
        // linearity allows, because what comes before them is added when the lanes are joined.
        uint32_t c[LANES] = {crc, 0, 0, 0};
        for (size_t i = 0; i < LANE; i += 8) {
            for (size_t l = 0; l < LANES; l++) {
                const uint8_t *q = p + l * LANE + i;
                uint32_t a = load<uint32_t>(q) ^ c[l], b = load<uint32_t>(q + 4);
                c[l] = crcslice[7][a & 255] ^ crcslice[6][(a >> 8) & 255] ^ crcslice[5][(a >> 16) & 255] ^
                       crcslice[4][a >> 24] ^ crcslice[3][b & 255] ^ crcslice[2][(b >> 8) & 255] ^
                       crcslice[1][(b >> 16) & 255] ^ crcslice[0][b >> 24];
            }
        }
        // The first lane has three lanes after it and is shifted three times, the second twice,
        // the third once and the last not at all. Swapping lanes here would give a different
        // checksum.
        crc = shift(shift(shift(c[0]) ^ c[1]) ^ c[2]) ^ c[3];
        p += LANES * LANE;
        n -= LANES * LANE;
    }
    // Whatever is less than a full block of 2048 bytes runs as a single chain. For 5000 bytes, two
    // blocks cover 4096 and the remaining 904 end up here.
    return crcchain(crc, p, n);
}

#if defined(__x86_64__)

// Folding constants: x^n mod P, reflected and shifted to 33 bits, for a fold
// across 512 bits (k1, k2), across 128 bits (k3, k4) and from 64 to 32 bits
// (k5); Barrett's quotient x^64 / P and P itself.
uint64_t foldconst(uint32_t n) { return (uint64_t)xpow(n) << 1; }

// The constants come in pairs 64 powers apart because each serves one half of a 128-bit
// accumulator. The low half holds the earlier bytes, thus the higher powers, and takes k1 or k3;
// the high half takes k2 or k4.
struct foldconsts {
    uint64_t k1, k2, k3, k4, k5, mu, p;
    foldconsts()
    {
        k1 = foldconst(4 * 128 + 32);
        k2 = foldconst(4 * 128 - 32);
        k3 = foldconst(128 + 32);
        k4 = foldconst(128 - 32);
        k5 = foldconst(64);
        // floor(x^64 / P), 33 bits, reflected: long division bit by bit.
        uint64_t q = 0;
        // The dividend is x^64 in normal bit order, and poly includes its x^32 term. Each step
        // clears the leading bit, from bit 64 down to bit 32, and records it in the quotient.
        unsigned __int128 num = (unsigned __int128)1 << 64;
        const unsigned __int128 poly = 0x104C11DB7ull;
        for (int s = 64 - 32; s >= 0; s--) {
            if ((num >> (32 + s)) & 1) {
                num ^= poly << s;
                q |= 1ull << s;
            }
        }
        uint64_t r = 0;
        // Reverses 33 bits, not 32: bit 0 goes to bit 32 and back, to match the reflected
        // operands.
        for (int i = 0; i < 33; i++)
            if (q & (1ull << i)) r |= 1ull << (32 - i);
        mu = r;
        // In 33 reflected bits, x^0 sits at bit 32 and x^32 at bit 0, hence the shift and the
        // added one.
        p = ((uint64_t)POLY << 1) | 1;
    }
};

const foldconsts &folding()
{
    static const foldconsts k;
    return k;
}

[[gnu::target("pclmul,sse4.1")]] inline __m128i fold(__m128i x, __m128i k, __m128i next)
{
    // Selector 0x00 multiplies the two low halves and 0x11 the two high ones. Both products are
    // XORed onto the data that the accumulator has been moved up to. The target attribute lets
    // this compile in a baseline build, so callers must have passed canfold first.
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// Carry-less multiply folding: four 128-bit accumulators move 64 bytes a
// step, then fold into one, then Barrett reduction to 32 bits. n >= 64; the
// bytes past the last whole 16 go through the table chain.
[[gnu::target("pclmul,sse4.1")]] uint32_t crcfold(uint32_t crc, const uint8_t *p, size_t n)
{
    const foldconsts &c = folding();
    const __m128i k1k2 = _mm_set_epi64x((long long)c.k2, (long long)c.k1);
    const __m128i k3k4 = _mm_set_epi64x((long long)c.k4, (long long)c.k3);
    const __m128i k5 = _mm_set_epi64x(0, (long long)c.k5);
    const __m128i poly = _mm_set_epi64x((long long)c.mu, (long long)c.p);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    auto in = [](const uint8_t *q) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(q)); };

    // The incoming register is XORed into the first four bytes, as in crcchain. These loads read
    // 64 bytes at once, which is why a shorter input must not get here.
    __m128i x0 = _mm_xor_si128(in(p), _mm_cvtsi32_si128((int)crc)), x1 = in(p + 16), x2 = in(p + 32), x3 = in(p + 48);
    p += 64;
    n -= 64;
    while (n >= 64) {
        x0 = fold(x0, k1k2, in(p));
        x1 = fold(x1, k1k2, in(p + 16));
        x2 = fold(x2, k1k2, in(p + 32));
        x3 = fold(x3, k1k2, in(p + 48));
        p += 64;
        n -= 64;
    }
    // The accumulators are joined oldest first, each fold carrying x0 across the 16 bytes to the
    // next one. Another order would give the bytes the wrong powers.
    x0 = fold(x0, k3k4, x1);
    x0 = fold(x0, k3k4, x2);
    x0 = fold(x0, k3k4, x3);
    // With 100 bytes, 36 are left after the first load: two folds take 32 and the last 4 go to
    // crcchain.
    while (n >= 16) {
        x0 = fold(x0, k3k4, in(p));
        p += 16;
        n -= 16;
    }
    // Selector 0x10 pairs the low half of x0 with k4. Adding the product to the high half shortens
    // 128 bits to 96, and the step with k5 then brings that to 64.
    __m128i t = _mm_clmulepi64_si128(x0, k3k4, 0x10);
    x0 = _mm_xor_si128(_mm_srli_si128(x0, 8), t);
    t = _mm_srli_si128(x0, 4);
    x0 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x0, mask32), k5, 0x00), t);
    t = x0;
    // Barrett reduction: the low 32 bits times mu estimate the quotient, and that times P cancels
    // those low bits in the XOR. The remainder is left in bits 32 to 63, which is why element 1 is
    // extracted.
    x0 = _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), poly, 0x10);
    x0 = _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), poly, 0x00);
    x0 = _mm_xor_si128(x0, t);
    return crcchain((uint32_t)_mm_extract_epi32(x0, 1), p, n);
}

bool canfold()
{
    // Both features are required, since the multiply needs pclmul and the final extract needs
    // SSE4.1. The answer is kept after the first call.
    static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return yes;
}

#else

uint32_t crcfold(uint32_t crc, const uint8_t *p, size_t n) { return crclanes(crc, p, n); }
bool canfold() { return false; }

#endif

} // namespace

// The register starts at 0 and is not complemented, so the result differs from the usual CRC-32 of
// the same bytes, and leading zero bytes do not change it. An empty or negative length gives 0.
uint32_t zu_dsp_getcrc(const void *data, int length)
{
    if (length <= 0) return 0;
    const uint8_t *p = static_cast<const uint8_t *>(data);
    if (length >= 64 && canfold()) return crcfold(0, p, (size_t)length);
    return crclanes(0, p, (size_t)length);
}

// Gives the same value as zu_dsp_getcrc, but through the tables even where folding is available.
uint32_t zu_dsp_getcrcportable(const void *data, int length)
{
    if (length <= 0) return 0;
    return crclanes(0, static_cast<const uint8_t *>(data), (size_t)length);
}

uint32_t zu_dsp_getcrcfold(const void *data, int length)
{
    // Without processor support this falls back to the portable path; with it, inputs under 64
    // bytes are too short for the folding loads and use the single chain.
    if (length <= 0 || !canfold()) return zu_dsp_getcrcportable(data, length);
    const uint8_t *p = static_cast<const uint8_t *>(data);
    return length >= 64 ? crcfold(0, p, (size_t)length) : crcchain(0, p, (size_t)length);
}

int zu_dsp_hascrcfold(void) { return canfold() ? 1 : 0; }

void zu_dsp_flush8to16(const void *source, void *destination, const void *table, int n)
{
    const uint8_t *s = static_cast<const uint8_t *>(source);
    uint16_t *d = static_cast<uint16_t *>(destination);
    const uint16_t *t = static_cast<const uint16_t *>(table);
    // The index is a whole byte, so the table needs 256 entries.
    for (int i = 0; i < n; i++) d[i] = t[s[i]];
}

void zu_dsp_flushdouble16(const void *source, void *destination, int n)
{
    const uint16_t *s = static_cast<const uint16_t *>(source);
    uint16_t *d = static_cast<uint16_t *>(destination);
    // Source and destination must not be the same buffer: the first pixel already writes d[1],
    // which would overwrite s[1] before it is read.
    for (int i = 0; i < n; i++) d[2 * i] = d[2 * i + 1] = s[i];
}

void zu_dsp_flush16to8(const void *source, void *destination, const void *table, int n)
{
    const uint16_t *s = static_cast<const uint16_t *>(source);
    uint8_t *d = static_cast<uint8_t *>(destination);
    const uint8_t *t = static_cast<const uint8_t *>(table);
    // The 16-bit pixel is the index itself, so the table must cover all 65536 values.
    for (int i = 0; i < n; i++) d[i] = t[s[i]];
}

void zu_dsp_flushdouble16to8(const void *source, void *destination, const void *table, int n)
{
    const uint16_t *s = static_cast<const uint16_t *>(source);
    uint8_t *d = static_cast<uint8_t *>(destination);
    const uint8_t *t = static_cast<const uint8_t *>(table);
    for (int i = 0; i < n; i++) d[2 * i] = d[2 * i + 1] = t[s[i]];
}

void zu_dsp_flush16to15(const void *source, void *destination, const void *table, int n)
{
    const uint16_t *s = static_cast<const uint16_t *>(source);
    uint16_t *d = static_cast<uint16_t *>(destination);
    const uint32_t *t = static_cast<const uint32_t *>(table);
    // The table has 32-bit entries, of which the low 16 bits are kept.
    for (int i = 0; i < n; i++) d[i] = (uint16_t)t[s[i]];
}

void zu_dsp_flushdouble16to15(const void *source, void *destination, const void *table, int n)
{
    const uint16_t *s = static_cast<const uint16_t *>(source);
    uint16_t *d = static_cast<uint16_t *>(destination);
    const uint32_t *t = static_cast<const uint32_t *>(table);
    for (int i = 0; i < n; i++) d[2 * i] = d[2 * i + 1] = (uint16_t)t[s[i]];
}

void zu_dsp_flush16to24(const void *source, void *destination, const void *table, int n)
{
    const uint16_t *s = static_cast<const uint16_t *>(source);
    uint8_t *d = static_cast<uint8_t *>(destination);
    const uint32_t *t = static_cast<const uint32_t *>(table);
    // The destination advances by four bytes per pixel but three are written, so the fourth keeps
    // what it held. A row still needs 4 * n bytes.
    for (int i = 0; i < n; i++, d += 4) {
        uint32_t e = t[s[i]];
        d[0] = (uint8_t)e;
        d[1] = (uint8_t)(e >> 8);
        d[2] = (uint8_t)(e >> 16);
    }
}

// Each pixel fills two 4-byte slots, the copies at 0..2 and 4..6 with the
// bytes 3 and 7 left alone: the doubled twin of zu_dsp_flush16to24.
void zu_dsp_flushdouble16to24(const void *source, void *destination, const void *table, int n)
{
    const uint16_t *s = static_cast<const uint16_t *>(source);
    uint8_t *d = static_cast<uint8_t *>(destination);
    const uint32_t *t = static_cast<const uint32_t *>(table);
    for (int i = 0; i < n; i++, d += 8) {
        uint32_t e = t[s[i]];
        for (int k = 0; k < 2; k++) {
            d[4 * k] = (uint8_t)e;
            d[4 * k + 1] = (uint8_t)(e >> 8);
            d[4 * k + 2] = (uint8_t)(e >> 16);
        }
    }
}

void zu_dsp_flush16to32(const void *source, void *destination, const void *table, int n)
{
    const uint16_t *s = static_cast<const uint16_t *>(source);
    uint32_t *d = static_cast<uint32_t *>(destination);
    const uint32_t *t = static_cast<const uint32_t *>(table);
    // Unlike the 24-bit version, this stores the whole entry, top byte included.
    for (int i = 0; i < n; i++) d[i] = t[s[i]];
}

void zu_dsp_flushdouble16to32(const void *source, void *destination, const void *table, int n)
{
    const uint16_t *s = static_cast<const uint16_t *>(source);
    uint32_t *d = static_cast<uint32_t *>(destination);
    const uint32_t *t = static_cast<const uint32_t *>(table);
    for (int i = 0; i < n; i++) d[2 * i] = d[2 * i + 1] = t[s[i]];
}

void zu_dsp_flushblur16(const void *source, void *destination, int n)
{
    const uint16_t *s = static_cast<const uint16_t *>(source);
    uint16_t *d = static_cast<uint16_t *>(destination);
    // The old destination is half of the result, so it must already hold a picture. avg drops the
    // low bit of red and green, so two white pixels 0xFFFF give 0xF7DF.
    for (int i = 0; i < n; i++) d[i] = avg(s[i], d[i]);
}

void zu_dsp_invert16(const void *source, void *destination, int length)
{
    const uint8_t *s = static_cast<const uint8_t *>(source);
    uint8_t *d = static_cast<uint8_t *>(destination);
    // The length is in bytes, and an odd last byte is left alone. Both bytes are read before
    // either is written, so swapping in place works.
    for (int i = 0; i < length / 2; i++) {
        uint8_t a = s[2 * i], b = s[2 * i + 1];
        d[2 * i] = b;
        d[2 * i + 1] = a;
    }
}

void zu_dsp_boxdouble16(const void *source, void *destination, int width, int height)
{
    if (width <= 0 || height <= 0) return;
    const uint16_t *s = static_cast<const uint16_t *>(source);
    uint16_t *d = static_cast<uint16_t *>(destination);
    int dw = 2 * width;
    for (int y = 0; y < height; y++) {
        const uint16_t *sr = s + y * width;
        uint16_t *dr = d + (2 * y) * dw;
        // The last column is left out because it has no right neighbour. A row A B C becomes A,
        // AB, B, BC, C, C, where AB is the average of A and B.
        for (int x = 0; x < width - 1; x++) {
            dr[2 * x] = sr[x];
            dr[2 * x + 1] = avg(sr[x], sr[x + 1]);
        }
        dr[dw - 2] = dr[dw - 1] = sr[width - 1];
    }
    // Fills the odd rows from the even ones above and below, so the first pass must have finished.
    // The last odd row has nothing below it and becomes a copy of the row above.
    for (int y = 0; y < height - 1; y++) {
        uint16_t *above = d + (2 * y) * dw, *row = above + dw, *below = row + dw;
        for (int j = 0; j < dw; j++) row[j] = avg(above[j], below[j]);
    }
    zu_dsp_move(d + (2 * height - 2) * dw, d + (2 * height - 1) * dw, 4 * width);
}

void zu_dsp_boxdoubleinvert16(const void *source, void *destination, int width, int height)
{
    if (width <= 0 || height <= 0) return;
    const uint16_t *s = static_cast<const uint16_t *>(source);
    uint16_t *d = static_cast<uint16_t *>(destination);
    int dw = 2 * width;
    for (int y = 0; y < height; y++) {
        uint16_t *dr = d + (2 * y) * dw;
        for (int x = 0; x < width; x++) dr[2 * x] = dr[2 * x + 1] = swap16(s[y * width + x]);
        // No averaging here: each pixel becomes a block of four equal ones. The last row is left
        // to the move after the loop.
        if (y < height - 1) zu_dsp_move(dr, dr + dw, 4 * width);
    }
    zu_dsp_move(d + (2 * height - 2) * dw, d + (2 * height - 1) * dw, 4 * width);
}

namespace {

template <bool invert>
void boxzoom(const void *source, int sw, int sh, void *destination, int dw, int dh)
{
    if (dw <= 0 || dh <= 0) return;
    const uint16_t *s = static_cast<const uint16_t *>(source);
    uint16_t *d = static_cast<uint16_t *>(destination);
    // Steps are in 16.16 fixed point. Going from 320 to 640 columns gives 0x8000, half a pixel, so
    // the source columns run 0, 0, 1, 1. Source sizes must stay below 32768 for the shifted value
    // to remain positive.
    int32_t stepx = zu_idiv((int32_t)((uint32_t)sw << 16), dw);
    int32_t stepy = zu_idiv((int32_t)((uint32_t)sh << 16), dh);
    // The source column of every destination column, worked out once; a
    // destination row that shows the same source row as the one above is a
    // copy of it.
    std::vector<int32_t> column((size_t)dw);
    for (int32_t j = 0, fx = 0; j < dw; j++, fx += stepx)
        column[(size_t)j] = fx >> 16;
    const int32_t *col = column.data();
    // Starting at -1 matches no source row, so the first destination row is always sampled and the
    // copy never reaches back before the buffer.
    int32_t fy = 0, previous = -1;
    for (int i = 0; i < dh; i++, fy += stepy, d += dw) {
        int32_t y = fy >> 16;
        if (y == previous) {
            memcpy(d, d - dw, (size_t)dw * 2);
            continue;
        }
        previous = y;
        const uint16_t *row = s + (size_t)sw * (size_t)y;
        for (int j = 0; j < dw; j++) {
            uint16_t v = row[col[j]];
            // The flag is a template argument, so the choice is settled at compile time and costs
            // nothing per pixel.
            d[j] = invert ? swap16(v) : v;
        }
    }
}

} // namespace

void zu_dsp_boxzoom16(const void *source, int sourcewidth, int sourceheight, void *destination, int width, int height)
{
    boxzoom<false>(source, sourcewidth, sourceheight, destination, width, height);
}

void zu_dsp_boxzoominvert16(const void *source, int sourcewidth, int sourceheight, void *destination, int width,
                            int height)
{
    boxzoom<true>(source, sourcewidth, sourceheight, destination, width, height);
}
