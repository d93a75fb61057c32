// Velkoran Zu ring buffer: a first-in first-out ring of 32-bit values for
// scripts, with push and pop for each of the script's four value kinds.
#pragma once

#include "zu_types.h"

struct zu_twex;

// The ring is empty when the two indexes are equal, so it holds at most
// nbcell - 1 values.
struct zu_tfifo {
    uint32_t parentclass;       // owning script object
    uint32_t deleteparentclass; // zu_tdeleteparentclass
    int32_t nbcell;
    int32_t readindex;  // next cell to pop
    int32_t writeindex; // next cell to push
    uint32_t cells;     // nbcell 32-bit values, not cleared when made
};
static_assert(sizeof(zu_tfifo) == 24, "ring record is six words");

int zu_fifo_ginstall(zu_twex *wexclass);
zu_tfifo *zu_fifo_new(int nbcell);
void zu_fifo_free(zu_tfifo *ptr_tfifo);
void *zu_fifo_getparentclass(zu_tfifo *ptr_tfifo);
void zu_fifo_setparentclass(zu_tfifo *ptr_tfifo, void *parentclass, zu_tdeleteparentclass deleteparentclass);
int zu_fifo_getnbcell(zu_tfifo *ptr_tfifo);
int zu_fifo_getnbusedcell(zu_tfifo *ptr_tfifo);
int zu_fifo_getnbfreecell(zu_tfifo *ptr_tfifo);
void zu_fifo_pushint(zu_tfifo *ptr_tfifo, int value);
void zu_fifo_pushfloat(zu_tfifo *ptr_tfifo, float value);
void zu_fifo_pushlong(zu_tfifo *ptr_tfifo, int32_t value);
void zu_fifo_pushvoid(zu_tfifo *ptr_tfifo, void *value);
int zu_fifo_popint(zu_tfifo *ptr_tfifo);
float zu_fifo_popfloat(zu_tfifo *ptr_tfifo);
int32_t zu_fifo_poplong(zu_tfifo *ptr_tfifo);
void *zu_fifo_popvoid(zu_tfifo *ptr_tfifo);
