// Shared helpers of the picture tests: a pixel as four channels, printable
// in failure messages, and a pixel read back through the module.
#pragma once

#include "zu_bitmap.h"

#include <ostream>

struct Pixel {
    int a, r, g, b;
    bool operator==(const Pixel &o) const { return a == o.a && r == o.r && g == o.g && b == o.b; }
};

inline std::ostream &operator<<(std::ostream &os, const Pixel &p)
{
    return os << "(" << p.a << ", " << p.r << ", " << p.g << ", " << p.b << ")";
}

inline Pixel zu_testreadpixel(zu_tbitmap *bm, int x, int y)
{
    Pixel p{-1, -1, -1, -1};
    zu_bitmap_getpixel(bm, x, y, &p.a, &p.r, &p.g, &p.b);
    return p;
}
