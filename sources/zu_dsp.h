// Velkoran Zu byte-block primitives: fill, copy, CRC-32, 16-bit pixel spans
// and box scalers.
#pragma once

#include "zu_types.h"

// Declares the primitives that work on raw byte blocks and 16-bit pixel spans, plus the call that
// hands them to scripts. The calls take plain pointers and counts and keep no handle between them,
// so buffers and their sizes are the caller's business. Copies, spans and scalers name the source
// before the destination. Except for the checksum group and zu_dsp_ginstall they return nothing,
// so a caller gets no status back.
struct zu_twex;

int zu_dsp_ginstall(zu_twex *wexclass);
void zu_dsp_fill(void *destination, int value, int count);
void zu_dsp_fill64(void *destination, int value, int count);
// Source comes first here, the reverse of memcpy. Two non-const pointers passed the wrong way
// round still compile.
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

// The third argument is a table in the spans that change pixel size; zu_dsp_flushdouble16 and
// zu_dsp_flushblur16 stay at 16 bits and take none.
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
// Each size follows its own pointer: the source's first, then the destination's. The doubling
// calls above take a single width and height.
void zu_dsp_boxzoom16(const void *source, int sourcewidth, int sourceheight, void *destination, int width, int height);
void zu_dsp_boxzoominvert16(const void *source, int sourcewidth, int sourceheight, void *destination, int width,
                            int height);
