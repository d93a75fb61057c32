// Velkoran Zu byte-block primitives: fill, copy, CRC-32, 16-bit pixel spans
// and box scalers.
#pragma once

#include "zu_types.h"

struct zu_twex;

int zu_dsp_ginstall(zu_twex *wexclass);
void zu_dsp_fill(void *destination, int value, int count);
void zu_dsp_fill64(void *destination, int value, int count);
void zu_dsp_move(const void *source, void *destination, int length);
void zu_dsp_move32(const void *source, void *destination, int length);
void zu_dsp_move16(const void *source, void *destination, int length);
void zu_dsp_move8(const void *source, void *destination, int length);
uint32_t zu_dsp_getcrc(const void *data, int length);
// The two ways zu_dsp_getcrc may take, for tests and benchmarks: table
// lanes everywhere, carry-less multiply folding where the processor has it
// (the lanes otherwise). Both give the zu_dsp_getcrc register.
uint32_t zu_dsp_getcrcportable(const void *data, int length);
uint32_t zu_dsp_getcrcfold(const void *data, int length);
int zu_dsp_hascrcfold(void);

// The engine's CRC-32 eight bytes per step through eight derived tables:
// the same register as one zu_sys_getcrc step per byte. Inline so that the
// memory manager can check its headers with it.
extern uint32_t zu_dsp_crcslice[8][256];

[[gnu::always_inline]] inline uint32_t zu_dsp_crc(const void *data, int length)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    uint32_t crc = 0;
    while (length >= 8) {
        uint32_t a, b;
        __builtin_memcpy(&a, p, 4);
        __builtin_memcpy(&b, p + 4, 4);
        a ^= crc;
        crc = zu_dsp_crcslice[7][a & 255] ^ zu_dsp_crcslice[6][(a >> 8) & 255] ^ zu_dsp_crcslice[5][(a >> 16) & 255] ^
              zu_dsp_crcslice[4][a >> 24] ^ zu_dsp_crcslice[3][b & 255] ^ zu_dsp_crcslice[2][(b >> 8) & 255] ^
              zu_dsp_crcslice[1][(b >> 16) & 255] ^ zu_dsp_crcslice[0][b >> 24];
        p += 8;
        length -= 8;
    }
    for (; length > 0; length--) crc = zu_dsp_crcslice[0][(crc ^ *p++) & 255] ^ (crc >> 8);
    return crc;
}

void zu_dsp_flush8to16(const void *source, void *destination, const void *table, int n);
void zu_dsp_flushdouble16(const void *source, void *destination, int n);
void zu_dsp_flush16to8(const void *source, void *destination, const void *table, int n);
void zu_dsp_flushdouble16to8(const void *source, void *destination, const void *table, int n);
void zu_dsp_flush16to15(const void *source, void *destination, const void *table, int n);
void zu_dsp_flushdouble16to15(const void *source, void *destination, const void *table, int n);
void zu_dsp_flush16to24(const void *source, void *destination, const void *table, int n);
void zu_dsp_flushdouble16to24(const void *source, void *destination, const void *table, int n);
void zu_dsp_flush16to32(const void *source, void *destination, const void *table, int n);
void zu_dsp_flushdouble16to32(const void *source, void *destination, const void *table, int n);
void zu_dsp_flushblur16(const void *source, void *destination, int n);
void zu_dsp_invert16(const void *source, void *destination, int length);

void zu_dsp_boxdouble16(const void *source, void *destination, int width, int height);
void zu_dsp_boxdoubleinvert16(const void *source, void *destination, int width, int height);
void zu_dsp_boxzoom16(const void *source, int sourcewidth, int sourceheight, void *destination, int width, int height);
void zu_dsp_boxzoominvert16(const void *source, int sourcewidth, int sourceheight, void *destination, int width,
                            int height);
