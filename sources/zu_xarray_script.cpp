// Velkoran Zu general container: script bindings.
#include "zu_xarray.h"

#include "zu_dsp.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

#include <cstring>

// Script bindings: the names carry no "debug"; blocks made for a script are
// recorded under its class name + ".wex" and its current line. A null
// container (and, where given, a null cell) is a script error and gives 0.

namespace {

// Reports name this file.
constexpr char xarrayfile[] = __FILE__;

// Growing a container by count cells must keep its cells within what an
// int can size (an array's spare cells and a free list's cell headers
// included); otherwise the script gets an error and null.
bool overflows(zu_txarray *x, int count)
{
    // The null test must come first, since x->type is read just below. A null container, or a
    // count below 1, passes as false, so the caller goes on and hands those same arguments to the
    // container call.
    if (x == nullptr || count < 1) return false;
    // The casts to int64_t come before the additions, so neither the sum nor the product wraps at
    // 32 bits. Both free-list kinds count a 20-byte header with every cell: 3 live cells of 12
    // bytes plus 1 more need 4 * 32 = 128 bytes. The array kinds add 32 cells of slack instead,
    // and for a fast array nbcell is the capacity, so its unused cells count too.
    int64_t need = x->type >= zu_xarray_typefreelist
                       ? ((int64_t)x->nbcell + count) * (x->size + (int)sizeof(txarraycell))
                       : ((int64_t)x->nbcell + count + 32) * x->size;
    // The limit itself is allowed. With 1000000-byte cells in an array of 2100, adding 15 gives
    // 2147 * 1000000, which fits below 2147483647; adding 16 gives 2148000000 and is refused.
    if (need <= INT32_MAX) return false;
    zu_wextools_error(__FILE__, __LINE__);
    return true;
}

// A free list whose chunk cannot be one block is refused at creation.
zu_txarray *newresult(zu_txarray *x, int size)
{
    // The size test tells the two nulls apart: with a size of 1 or more the list was refused and
    // the script gets an error, while a size of 0 or less gives null with no error raised here.
    if (x == nullptr && size >= 1) zu_wextools_error(__FILE__, __LINE__);
    return x;
}

zu_txarray *zu_gxarray_newarray(int size)
{
    // Built anew in every call and never kept, because the script's current line differs from one
    // call to the next.
    zu_twexowner o;
    return zu_xarray_newarraydebug(size, o.file, o.line);
}

zu_txarray *zu_gxarray_newfreelist(int size)
{
    zu_twexowner o;
    return newresult(zu_xarray_newfreelistdebug(size, o.file, o.line), size);
}

zu_txarray *zu_gxarray_newdynamicfreelist(int size)
{
    // Unlike the other two constructors, this one records its blocks under this source file and
    // line.
    return newresult(zu_xarray_newdynamicfreelistdebug(size, __FILE__, __LINE__), size);
}

void zu_gxarray_purge(zu_txarray *x)
{
    zu_twexowner o;
    zu_xarray_purgedebug(x, o.file, o.line);
}

void zu_gxarray_deleteall(zu_txarray *x)
{
    zu_twexowner o;
    zu_xarray_deletealldebug(x, o.file, o.line);
}

void *zu_gxarray_insertblock(zu_txarray *x, int numcell, int nbblock)
{
    // The check runs before anything is touched, so a refused insert leaves the container as it
    // was and the script receives null.
    if (overflows(x, nbblock)) return nullptr;
    zu_twexowner o;
    return zu_xarray_insertblockdebug(x, numcell, nbblock, o.file, o.line);
}

void *zu_gxarray_insertcell(zu_txarray *x, int numcell)
{
    if (overflows(x, 1)) return nullptr;
    zu_twexowner o;
    return zu_xarray_insertcelldebug(x, numcell, o.file, o.line);
}

void *zu_gxarray_insertcellfirst(zu_txarray *x)
{
    if (overflows(x, 1)) return nullptr;
    zu_twexowner o;
    return zu_xarray_insertcellfirstdebug(x, o.file, o.line);
}

void *zu_gxarray_insertcellend(zu_txarray *x)
{
    if (overflows(x, 1)) return nullptr;
    zu_twexowner o;
    return zu_xarray_insertcellenddebug(x, o.file, o.line);
}

void *zu_gxarray_insertlastcurrentcell(zu_txarray *x, void *pointer)
{
    // Only the growth is checked here. A null pointer is stopped earlier, by the handles mask
    // given where this function is bound.
    if (overflows(x, 1)) return nullptr;
    zu_twexowner o;
    return zu_xarray_insertlastcurrentcelldebug(x, pointer, o.file, o.line);
}

void *zu_gxarray_insertnextcurrentcell(zu_txarray *x, void *pointer)
{
    if (overflows(x, 1)) return nullptr;
    zu_twexowner o;
    return zu_xarray_insertnextcurrentcelldebug(x, pointer, o.file, o.line);
}

void *zu_gxarray_insertxarray(zu_txarray *x, int numcell, zu_txarray *src)
{
    // The growth is the source's cell count, measured with the destination's cell size; the
    // source's own cell size is not compared here. An empty source gives a count of 0, which
    // passes.
    if (overflows(x, zu_xarray_getnbcell(src))) return nullptr;
    zu_twexowner o;
    return zu_xarray_insertxarraydebug(x, numcell, src, o.file, o.line);
}

void zu_gxarray_deleteblock(zu_txarray *x, int numcell, int nbblock)
{
    // Deleting never raises the cell count, so the delete wrappers have no growth check.
    zu_twexowner o;
    zu_xarray_deleteblockdebug(x, numcell, nbblock, o.file, o.line);
}

void zu_gxarray_deletecell(zu_txarray *x, int numcell)
{
    zu_twexowner o;
    zu_xarray_deletecelldebug(x, numcell, o.file, o.line);
}

void zu_gxarray_deletecellfirst(zu_txarray *x)
{
    zu_twexowner o;
    zu_xarray_deletecellfirstdebug(x, o.file, o.line);
}

void zu_gxarray_deletecellend(zu_txarray *x)
{
    zu_twexowner o;
    zu_xarray_deletecellenddebug(x, o.file, o.line);
}

void zu_gxarray_deletecurrentcell(zu_txarray *x, void *pointer)
{
    zu_twexowner o;
    zu_xarray_deletecurrentcelldebug(x, pointer, o.file, o.line);
}

zu_txarray *zu_gxarray_copy(zu_txarray *x)
{
    zu_twexowner o;
    return zu_xarray_copydebug(x, o.file, o.line);
}

void zu_gxarray_free(zu_txarray *x)
{
    zu_twexowner o;
    zu_xarray_freedebug(x, o.file, o.line);
}

// The value of a long cell is read as a long.
void zu_gxarray_setcelllong(zu_txarray *x, int numcell, int offset, uint32_t value)
{
    // The cast keeps all 32 bits, so 0xFFFFFFFF is stored as -1.
    zu_xarray_setcelllong(x, numcell, offset, (int32_t)value);
}

} // namespace

// Checked: a null container (the first `handles` bits name the others).
#define ZU_XARRAY_BINDCHECKED(c, name, function, ...)                                                                  \
    ZU_WEX_BINDCHECKEDAS(c, name, function, xarrayfile __VA_OPT__(, ) __VA_ARGS__)

int zu_xarray_ginstall(zu_twex *c)
{
    ZU_XARRAY_BINDCHECKED(c, "zu_xarray_ginstall", zu_xarray_ginstall);
    ZU_WEX_BIND(c, zu_xarray_getparentclass);
    ZU_WEX_BIND(c, zu_xarray_setparentclass);
    // Bound under an explicit name because the script name differs from the wrapper's. Binding the
    // debug function directly would make scripts supply the file and line.
    ZU_WEX_BINDAS(c, "zu_xarray_newarray", zu_gxarray_newarray);
    ZU_WEX_BINDAS(c, "zu_xarray_newfreelist", zu_gxarray_newfreelist);
    ZU_WEX_BINDAS(c, "zu_xarray_newdynamicfreelist", zu_gxarray_newdynamicfreelist);
    ZU_WEX_BIND(c, zu_xarray_getnbcell);
    ZU_WEX_BIND(c, zu_xarray_getptrcell);
    ZU_WEX_BIND(c, zu_xarray_getsize);
    ZU_XARRAY_BINDCHECKED(c, "zu_xarray_gettype", zu_xarray_gettype);
    ZU_XARRAY_BINDCHECKED(c, "zu_xarray_incref", zu_xarray_incref);
    ZU_XARRAY_BINDCHECKED(c, "zu_xarray_getref", zu_xarray_getref);
    ZU_XARRAY_BINDCHECKED(c, "zu_xarray_purge", zu_gxarray_purge);
    ZU_XARRAY_BINDCHECKED(c, "zu_xarray_deleteall", zu_gxarray_deleteall);
    // Not a checked binding: a null container passes overflows() and reaches the container call
    // itself.
    ZU_WEX_BINDAS(c, "zu_xarray_insertblock", zu_gxarray_insertblock);
    ZU_WEX_BINDAS(c, "zu_xarray_insertcell", zu_gxarray_insertcell);
    ZU_WEX_BINDAS(c, "zu_xarray_insertcellfirst", zu_gxarray_insertcellfirst);
    ZU_WEX_BINDAS(c, "zu_xarray_insertcellend", zu_gxarray_insertcellend);
    // Bits 0 and 1 are both set, so a null container and a null cell are each refused before the
    // wrapper runs.
    ZU_XARRAY_BINDCHECKED(c, "zu_xarray_insertlastcurrentcell", zu_gxarray_insertlastcurrentcell, .handles = 0b11);
    ZU_XARRAY_BINDCHECKED(c, "zu_xarray_insertnextcurrentcell", zu_gxarray_insertnextcurrentcell, .handles = 0b11);
    ZU_WEX_BINDAS(c, "zu_xarray_insertxarray", zu_gxarray_insertxarray);
    ZU_WEX_BINDAS(c, "zu_xarray_deleteblock", zu_gxarray_deleteblock);
    ZU_WEX_BINDAS(c, "zu_xarray_deletecell", zu_gxarray_deletecell);
    ZU_WEX_BINDAS(c, "zu_xarray_deletecellfirst", zu_gxarray_deletecellfirst);
    ZU_WEX_BINDAS(c, "zu_xarray_deletecellend", zu_gxarray_deletecellend);
    ZU_XARRAY_BINDCHECKED(c, "zu_xarray_deletecurrentcell", zu_gxarray_deletecurrentcell, .handles = 0b11);
    ZU_WEX_BINDAS(c, "zu_xarray_copy", zu_gxarray_copy);
    ZU_WEX_BIND(c, zu_xarray_sort);
    ZU_WEX_BIND(c, zu_xarray_bubblesort);
    ZU_WEX_BINDAS(c, "zu_xarray_free", zu_gxarray_free);
    ZU_WEX_BIND(c, zu_xarray_getcell);
    ZU_WEX_BIND(c, zu_xarray_getcellfirst);
    ZU_WEX_BIND(c, zu_xarray_getcellend);
    // No handles mask here, so only the container is checked and a null cell reaches the function.
    ZU_XARRAY_BINDCHECKED(c, "zu_xarray_getcellindex", zu_xarray_getcellindex);
    ZU_XARRAY_BINDCHECKED(c, "zu_xarray_getlastcell", zu_xarray_getlastcell, .handles = 0b11);
    ZU_XARRAY_BINDCHECKED(c, "zu_xarray_getnextcell", zu_xarray_getnextcell, .handles = 0b11);
    ZU_XARRAY_BINDCHECKED(c, "zu_xarray_currentcellincref", zu_xarray_currentcellincref, .handles = 0b11);
    ZU_XARRAY_BINDCHECKED(c, "zu_xarray_currentcellgetref", zu_xarray_currentcellgetref, .handles = 0b11);
    ZU_WEX_BIND(c, zu_xarray_getcellint8);
    ZU_WEX_BIND(c, zu_xarray_getcelluint8);
    ZU_WEX_BIND(c, zu_xarray_getcellint16);
    ZU_WEX_BIND(c, zu_xarray_getcelluint16);
    ZU_WEX_BIND(c, zu_xarray_getcellint32);
    ZU_WEX_BIND(c, zu_xarray_getcelluint32);
    // The 64-bit getters return 32-bit values, and the float64 getter below returns a float, so
    // scripts get the narrower type.
    ZU_WEX_BIND(c, zu_xarray_getcellint64);
    ZU_WEX_BIND(c, zu_xarray_getcelluint64);
    ZU_WEX_BIND(c, zu_xarray_getcellfloat32);
    ZU_WEX_BIND(c, zu_xarray_getcellfloat64);
    ZU_WEX_BIND(c, zu_xarray_getcellint);
    ZU_WEX_BIND(c, zu_xarray_getcellfloat);
    // The C++ return type is the same as that of the int32 getter, so the kind has to mark this
    // result as a long.
    ZU_XARRAY_BINDCHECKED(c, "zu_xarray_getcelllong", zu_xarray_getcelllong, .kind = ZU_WEX_LONG);
    ZU_WEX_BIND(c, zu_xarray_getcellvoid);
    ZU_WEX_BIND(c, zu_xarray_setcellint8);
    ZU_WEX_BIND(c, zu_xarray_setcellint16);
    ZU_WEX_BIND(c, zu_xarray_setcellint32);
    ZU_WEX_BIND(c, zu_xarray_setcellint64);
    ZU_WEX_BIND(c, zu_xarray_setcellfloat32);
    ZU_WEX_BIND(c, zu_xarray_setcellfloat64);
    ZU_WEX_BIND(c, zu_xarray_setcellint);
    ZU_WEX_BIND(c, zu_xarray_setcellfloat);
    // The setter needs no kind: the wrapper's unsigned parameter is what sets it apart from the
    // int setters.
    ZU_XARRAY_BINDCHECKED(c, "zu_xarray_setcelllong", zu_gxarray_setcelllong);
    ZU_WEX_BIND(c, zu_xarray_setcellvoid);
    return 0;
}
