// For benchmarks: the region stretch of the platform's SDL blit helper
// (its other entry points are in zu_platform.h).
#pragma once

// SDL_SoftStretch of the sw x sh block at sx, sy of the picture given to
// zu_platform_benchblitbegin onto the dw x dh block at dx, dy of its
// screen: nearest pixels, the picture 16-bit like the screen. 0, or -1
// when SDL refuses.
int zu_platform_benchblitstretch(void *bench, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh);
