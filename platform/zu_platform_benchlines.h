// For benchmarks: SDL's software renderer drawing batches of polylines and
// filled boxes into an RGB565 surface over the caller's pixels, each batch
// in one colour and clipped to its own rectangle: the yardstick of the
// editor view's grid and marks.
#pragma once

#include <cstdint>

struct zu_tplatformbenchbatch {
    int kind; // 0: one polyline of count points (x, y pairs); 1: count boxes (x, y, w, h)
    int red, green, blue;
    int clipx, clipy, clipw, cliph; // clipw 0: the whole surface
    const float *values;
    int count;
};

// Null when SDL cannot make the surface or its renderer.
void *zu_platform_benchlinesbegin(void *screen, int width, int height);
// Draws every batch (SDL_RenderDrawLinesF, SDL_RenderFillRectsF) and
// flushes the renderer's queue.
void zu_platform_benchlinesframe(void *bench, const zu_tplatformbenchbatch *batches, int count);
void zu_platform_benchlinesend(void *bench);
