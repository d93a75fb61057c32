// Velkoran Zu script language: the locals of the function being compiled,
// read in place. Private to the compiler's lexer and directives.
#pragma once

#include "zu_wex.h"
#include "zu_xarray.h"

// The locals as they lie: one block when the array keeps its cells so (a
// function's start and end read every local several times, and every name
// an operand holds is looked for among them), a cell at a time otherwise.
struct zu_twexlocalview {
    zu_txarray *x;
    const twexlocal *cells;
    int n;
    explicit zu_twexlocalview(zu_txarray *a) : x(a), cells(nullptr), n(a == nullptr ? 0 : zu_xarray_getnbcell(a))
    {
        // An empty table (outside a function) is told without asking more.
        if (n > 0 && zu_xarray_gettype(a) < zu_xarray_typefreelist && zu_xarray_getsize(a) == (int)sizeof(twexlocal))
            cells = static_cast<const twexlocal *>(zu_xarray_getptrcell(a));
    }
    const twexlocal *at(int i) const
    {
        return cells != nullptr ? cells + i : static_cast<const twexlocal *>(zu_xarray_getcell(x, i, 0));
    }
};
