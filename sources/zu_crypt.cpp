// Velkoran Zu keyed scrambler.
#include "zu_crypt.h"

#include "zu_dsp.h"
#include "zu_sys.h"

#include <cstring>

namespace {

// The fixed values of mode 2, chosen once: data scrambled in mode 2 only
// unscramble with the same ones. Public-key characters are B + (h mod M),
// the printable range 33..126; the byte substitutions are the engine's four
// fixed random tables.
const uint32_t PUBLICMODULUS = 94;
const uint32_t PUBLICBASE = 33;
const uint32_t ADDEND = 0x9E3779B9u;

int keylength(const char *key) { return key == nullptr ? 0 : (int)strnlen(key, 511); }

uint32_t step(uint32_t x)
{
    return 2u * x + 1u + zu_sys_randomtable0[x >> 24] + (zu_sys_randomtable1[x & 255] << 8) +
           (zu_sys_randomtable2[(x >> 8) & 255] << 16) + (zu_sys_randomtable3[(x >> 16) & 255] << 24) + ADDEND;
}

// One CRC table step of h with a key byte, folded into h; gives the public
// character of that position.
char publicchar(uint32_t *h, uint8_t keybyte)
{
    uint32_t t = zu_sys_crctable[(keybyte ^ *h) & 255] ^ (*h >> 8);
    *h ^= t;
    return (char)(PUBLICBASE + *h % PUBLICMODULUS);
}

} // namespace

void zu_crypt_encrypt(int length, void *buffer, const char *key, int mode)
{
    int k = keylength(key);
    if (k == 0 || buffer == nullptr || length <= 0) return;
    uint8_t *d = static_cast<uint8_t *>(buffer);
    if (mode == 1) {
        uint8_t s = 0;
        for (int i = 0, j = 0; i < length; i++, j = (j + 1) % k) {
            s = (uint8_t)(s + (uint8_t)key[j]);
            d[i] = (uint8_t)(d[i] + s);
        }
    } else if (mode == 2) {
        uint32_t h0 = zu_dsp_getcrc(key, k), h = h0, s = 0;
        for (int i = 0, j = 0; i < length; i++) {
            char p = publicchar(&h, (uint8_t)key[j]);
            uint32_t y = step(s + (uint32_t)(int32_t)(signed char)p);
            d[i] = (uint8_t)(d[i] + (y & 255));
            s = y ^ d[i];
            if (++j == k) {
                j = 0;
                h = h0;
            }
        }
    }
}

int zu_crypt_decrypt(int length, void *buffer, const char *key, int mode)
{
    int k = keylength(key);
    if (k == 0 || buffer == nullptr || length <= 0) return k;
    uint8_t *d = static_cast<uint8_t *>(buffer);
    if (mode == 1) {
        uint8_t s = 0;
        for (int i = 0, j = 0; i < length; i++, j = (j + 1) % k) {
            s = (uint8_t)(s + (uint8_t)key[j]);
            d[i] = (uint8_t)(d[i] - s);
        }
    } else if (mode == 2) {
        uint32_t s = 0;
        for (int i = 0, j = 0; i < length; i++, j = (j + 1) % k) {
            uint32_t y = step(s + (uint32_t)(int32_t)(signed char)key[j]);
            uint8_t e = d[i];
            d[i] = (uint8_t)(e - (y & 255));
            s = y ^ e;
        }
    }
    return k;
}

void zu_crypt_generatepublickey(const char *key, char *out, int mode)
{
    if (out == nullptr) return;
    int k = keylength(key);
    if (mode == 0 || mode == 1) {
        memmove(out, key == nullptr ? "" : key, (size_t)k);
        out[k] = 0;
    } else if (mode == 2) {
        uint32_t h = zu_dsp_getcrc(key, k);
        for (int j = 0; j < k; j++) out[j] = publicchar(&h, (uint8_t)key[j]);
        out[k] = 0;
    }
}
