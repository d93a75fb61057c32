// Velkoran Zu general container: script bindings.
#include "zu_xarray.h"

#include "zu_dsp.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_wex.h"
#include "zu_wextools.h"

#include <cstring>

// Script bindings: the names carry no "debug"; blocks made for a script are
// recorded under its class name + ".wex" and its current line.

namespace {

zu_txarray *argx(int i) { return static_cast<zu_txarray *>(zu_wex_argvoid(i)); }
// Null container (and, where given, null cell) is a script error.
bool missing(const void *x, const void *cell = "")
{
    if (x != nullptr && cell != nullptr) return false;
    zu_wextools_error(__FILE__, __LINE__);
    return true;
}

// Growing a container by count cells must keep its cells within what an
// int can size (an array's spare cells and a free list's cell headers
// included); otherwise the script gets an error and null.
bool overflows(zu_txarray *x, int count)
{
    if (x == nullptr || count < 1) return false;
    int64_t need = x->type >= zu_xarray_typefreelist
                       ? ((int64_t)x->nbcell + count) * (x->size + (int)sizeof(txarraycell))
                       : ((int64_t)x->nbcell + count + 32) * x->size;
    if (need <= INT32_MAX) return false;
    zu_wextools_error(__FILE__, __LINE__);
    return true;
}

// A free list whose chunk cannot be one block is refused at creation.
int32_t newresult(zu_txarray *x, int size)
{
    if (x == nullptr && size >= 1) zu_wextools_error(__FILE__, __LINE__);
    return zu_wex_returnvoid(x);
}

} // namespace

int32_t zu_gxarray_ginstall(void)
{
    zu_twex *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_xarray_ginstall(c);
}

int32_t zu_gxarray_getparentclass(void) { return zu_wex_returnvoid(zu_xarray_getparentclass(argx(0))); }

int32_t zu_gxarray_setparentclass(void)
{
    zu_xarray_setparentclass(argx(0), zu_wex_argvoid(1), reinterpret_cast<zu_tdeleteparentclass>(zu_wex_argvoid(2)));
    return 0;
}

int32_t zu_gxarray_newarray(void)
{
    zu_twexowner o;
    return zu_wex_returnvoid(zu_xarray_newarraydebug(zu_wex_argint(0), o.file, o.line));
}

int32_t zu_gxarray_newfreelist(void)
{
    zu_twexowner o;
    int size = zu_wex_argint(0);
    return newresult(zu_xarray_newfreelistdebug(size, o.file, o.line), size);
}

int32_t zu_gxarray_newdynamicfreelist(void)
{
    int size = zu_wex_argint(0);
    return newresult(zu_xarray_newdynamicfreelistdebug(size, __FILE__, __LINE__), size);
}

int32_t zu_gxarray_getnbcell(void) { return zu_xarray_getnbcell(argx(0)); }
int32_t zu_gxarray_getptrcell(void) { return zu_wex_returnvoid(zu_xarray_getptrcell(argx(0))); }
int32_t zu_gxarray_getsize(void) { return zu_xarray_getsize(argx(0)); }

int32_t zu_gxarray_gettype(void)
{
    zu_txarray *x = argx(0);
    return missing(x) ? 0 : zu_xarray_gettype(x);
}

int32_t zu_gxarray_incref(void)
{
    zu_txarray *x = argx(0);
    return missing(x) ? 0 : zu_xarray_incref(x);
}

int32_t zu_gxarray_getref(void)
{
    zu_txarray *x = argx(0);
    return missing(x) ? 0 : zu_xarray_getref(x);
}

int32_t zu_gxarray_purge(void)
{
    zu_txarray *x = argx(0);
    if (missing(x)) return 0;
    zu_twexowner o;
    zu_xarray_purgedebug(x, o.file, o.line);
    return 0;
}

int32_t zu_gxarray_deleteall(void)
{
    zu_txarray *x = argx(0);
    if (missing(x)) return 0;
    zu_twexowner o;
    zu_xarray_deletealldebug(x, o.file, o.line);
    return 0;
}

int32_t zu_gxarray_insertblock(void)
{
    zu_txarray *x = argx(0);
    int numcell = zu_wex_argint(1), nbblock = zu_wex_argint(2);
    if (overflows(x, nbblock)) return 0;
    zu_twexowner o;
    return zu_wex_returnvoid(zu_xarray_insertblockdebug(x, numcell, nbblock, o.file, o.line));
}

int32_t zu_gxarray_insertcell(void)
{
    zu_txarray *x = argx(0);
    int numcell = zu_wex_argint(1);
    if (overflows(x, 1)) return 0;
    zu_twexowner o;
    return zu_wex_returnvoid(zu_xarray_insertcelldebug(x, numcell, o.file, o.line));
}

int32_t zu_gxarray_insertcellfirst(void)
{
    zu_txarray *x = argx(0);
    if (overflows(x, 1)) return 0;
    zu_twexowner o;
    return zu_wex_returnvoid(zu_xarray_insertcellfirstdebug(x, o.file, o.line));
}

int32_t zu_gxarray_insertcellend(void)
{
    zu_txarray *x = argx(0);
    if (overflows(x, 1)) return 0;
    zu_twexowner o;
    return zu_wex_returnvoid(zu_xarray_insertcellenddebug(x, o.file, o.line));
}

int32_t zu_gxarray_insertlastcurrentcell(void)
{
    zu_txarray *x = argx(0);
    void *p = zu_wex_argvoid(1);
    if (missing(x, p) || overflows(x, 1)) return 0;
    zu_twexowner o;
    return zu_wex_returnvoid(zu_xarray_insertlastcurrentcelldebug(x, p, o.file, o.line));
}

int32_t zu_gxarray_insertnextcurrentcell(void)
{
    zu_txarray *x = argx(0);
    void *p = zu_wex_argvoid(1);
    if (missing(x, p) || overflows(x, 1)) return 0;
    zu_twexowner o;
    return zu_wex_returnvoid(zu_xarray_insertnextcurrentcelldebug(x, p, o.file, o.line));
}

int32_t zu_gxarray_insertxarray(void)
{
    zu_txarray *x = argx(0), *src = argx(2);
    int numcell = zu_wex_argint(1);
    if (overflows(x, zu_xarray_getnbcell(src))) return 0;
    zu_twexowner o;
    return zu_wex_returnvoid(zu_xarray_insertxarraydebug(x, numcell, src, o.file, o.line));
}

int32_t zu_gxarray_deleteblock(void)
{
    zu_twexowner o;
    zu_xarray_deleteblockdebug(argx(0), zu_wex_argint(1), zu_wex_argint(2), o.file, o.line);
    return 0;
}

int32_t zu_gxarray_deletecell(void)
{
    zu_twexowner o;
    zu_xarray_deletecelldebug(argx(0), zu_wex_argint(1), o.file, o.line);
    return 0;
}

int32_t zu_gxarray_deletecellfirst(void)
{
    zu_twexowner o;
    zu_xarray_deletecellfirstdebug(argx(0), o.file, o.line);
    return 0;
}

int32_t zu_gxarray_deletecellend(void)
{
    zu_twexowner o;
    zu_xarray_deletecellenddebug(argx(0), o.file, o.line);
    return 0;
}

int32_t zu_gxarray_deletecurrentcell(void)
{
    zu_txarray *x = argx(0);
    void *p = zu_wex_argvoid(1);
    if (missing(x, p)) return 0;
    zu_twexowner o;
    zu_xarray_deletecurrentcelldebug(x, p, o.file, o.line);
    return 0;
}

int32_t zu_gxarray_copy(void)
{
    zu_twexowner o;
    return zu_wex_returnvoid(zu_xarray_copydebug(argx(0), o.file, o.line));
}

int32_t zu_gxarray_sort(void)
{
    zu_xarray_sort(argx(0), reinterpret_cast<zu_tarraysort>(zu_wex_argvoid(1)), zu_wex_argvoid(2), zu_wex_argvoid(3));
    return 0;
}

int32_t zu_gxarray_bubblesort(void)
{
    zu_xarray_bubblesort(argx(0), reinterpret_cast<zu_tarraysort>(zu_wex_argvoid(1)), zu_wex_argvoid(2),
                         zu_wex_argvoid(3));
    return 0;
}

int32_t zu_gxarray_free(void)
{
    zu_twexowner o;
    zu_xarray_freedebug(argx(0), o.file, o.line);
    return 0;
}

int32_t zu_gxarray_getcell(void)
{
    return zu_wex_returnvoid(zu_xarray_getcell(argx(0), zu_wex_argint(1), zu_wex_argint(2)));
}
int32_t zu_gxarray_getcellfirst(void) { return zu_wex_returnvoid(zu_xarray_getcellfirst(argx(0), zu_wex_argint(1))); }
int32_t zu_gxarray_getcellend(void) { return zu_wex_returnvoid(zu_xarray_getcellend(argx(0), zu_wex_argint(1))); }

int32_t zu_gxarray_getcellindex(void)
{
    zu_txarray *x = argx(0);
    return missing(x) ? 0 : zu_xarray_getcellindex(x, zu_wex_argvoid(1));
}

int32_t zu_gxarray_getlastcell(void)
{
    zu_txarray *x = argx(0);
    void *p = zu_wex_argvoid(1);
    return missing(x, p) ? 0 : zu_wex_returnvoid(zu_xarray_getlastcell(x, p));
}

int32_t zu_gxarray_getnextcell(void)
{
    zu_txarray *x = argx(0);
    void *p = zu_wex_argvoid(1);
    return missing(x, p) ? 0 : zu_wex_returnvoid(zu_xarray_getnextcell(x, p));
}

int32_t zu_gxarray_currentcellincref(void)
{
    zu_txarray *x = argx(0);
    void *p = zu_wex_argvoid(1);
    return missing(x, p) ? 0 : zu_xarray_currentcellincref(x, p);
}

int32_t zu_gxarray_currentcellgetref(void)
{
    zu_txarray *x = argx(0);
    void *p = zu_wex_argvoid(1);
    return missing(x, p) ? 0 : zu_xarray_currentcellgetref(x, p);
}

int32_t zu_gxarray_getcelllong(void)
{
    zu_txarray *x = argx(0);
    return missing(x) ? 0 : zu_xarray_getcelllong(x, zu_wex_argint(1), zu_wex_argint(2));
}

int32_t zu_gxarray_setcelllong(void)
{
    zu_txarray *x = argx(0);
    if (missing(x)) return 0;
    zu_xarray_setcelllong(x, zu_wex_argint(1), zu_wex_argint(2), zu_wex_arglong(3));
    return 0;
}

int zu_xarray_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_xarray_ginstall", zu_gxarray_ginstall);
    zu_wex_registervoidfunction(c, "zu_xarray_getparentclass", zu_gxarray_getparentclass);
    zu_wex_registerintfunction(c, "zu_xarray_setparentclass", zu_gxarray_setparentclass);
    zu_wex_registervoidfunction(c, "zu_xarray_newarray", zu_gxarray_newarray);
    zu_wex_registervoidfunction(c, "zu_xarray_newfreelist", zu_gxarray_newfreelist);
    zu_wex_registervoidfunction(c, "zu_xarray_newdynamicfreelist", zu_gxarray_newdynamicfreelist);
    zu_wex_registerintfunction(c, "zu_xarray_getnbcell", zu_gxarray_getnbcell);
    zu_wex_registervoidfunction(c, "zu_xarray_getptrcell", zu_gxarray_getptrcell);
    zu_wex_registerintfunction(c, "zu_xarray_getsize", zu_gxarray_getsize);
    zu_wex_registerintfunction(c, "zu_xarray_gettype", zu_gxarray_gettype);
    zu_wex_registerintfunction(c, "zu_xarray_incref", zu_gxarray_incref);
    zu_wex_registerintfunction(c, "zu_xarray_getref", zu_gxarray_getref);
    zu_wex_registerintfunction(c, "zu_xarray_purge", zu_gxarray_purge);
    zu_wex_registerintfunction(c, "zu_xarray_deleteall", zu_gxarray_deleteall);
    zu_wex_registervoidfunction(c, "zu_xarray_insertblock", zu_gxarray_insertblock);
    zu_wex_registervoidfunction(c, "zu_xarray_insertcell", zu_gxarray_insertcell);
    zu_wex_registervoidfunction(c, "zu_xarray_insertcellfirst", zu_gxarray_insertcellfirst);
    zu_wex_registervoidfunction(c, "zu_xarray_insertcellend", zu_gxarray_insertcellend);
    zu_wex_registervoidfunction(c, "zu_xarray_insertlastcurrentcell", zu_gxarray_insertlastcurrentcell);
    zu_wex_registervoidfunction(c, "zu_xarray_insertnextcurrentcell", zu_gxarray_insertnextcurrentcell);
    zu_wex_registervoidfunction(c, "zu_xarray_insertxarray", zu_gxarray_insertxarray);
    zu_wex_registerintfunction(c, "zu_xarray_deleteblock", zu_gxarray_deleteblock);
    zu_wex_registerintfunction(c, "zu_xarray_deletecell", zu_gxarray_deletecell);
    zu_wex_registerintfunction(c, "zu_xarray_deletecellfirst", zu_gxarray_deletecellfirst);
    zu_wex_registerintfunction(c, "zu_xarray_deletecellend", zu_gxarray_deletecellend);
    zu_wex_registerintfunction(c, "zu_xarray_deletecurrentcell", zu_gxarray_deletecurrentcell);
    zu_wex_registervoidfunction(c, "zu_xarray_copy", zu_gxarray_copy);
    zu_wex_registerintfunction(c, "zu_xarray_sort", zu_gxarray_sort);
    zu_wex_registerintfunction(c, "zu_xarray_bubblesort", zu_gxarray_bubblesort);
    zu_wex_registerintfunction(c, "zu_xarray_free", zu_gxarray_free);
    zu_wex_registervoidfunction(c, "zu_xarray_getcell", zu_gxarray_getcell);
    zu_wex_registervoidfunction(c, "zu_xarray_getcellfirst", zu_gxarray_getcellfirst);
    zu_wex_registervoidfunction(c, "zu_xarray_getcellend", zu_gxarray_getcellend);
    zu_wex_registerintfunction(c, "zu_xarray_getcellindex", zu_gxarray_getcellindex);
    zu_wex_registervoidfunction(c, "zu_xarray_getlastcell", zu_gxarray_getlastcell);
    zu_wex_registervoidfunction(c, "zu_xarray_getnextcell", zu_gxarray_getnextcell);
    zu_wex_registerintfunction(c, "zu_xarray_currentcellincref", zu_gxarray_currentcellincref);
    zu_wex_registerintfunction(c, "zu_xarray_currentcellgetref", zu_gxarray_currentcellgetref);
    ZU_WEX_BIND(c, zu_xarray_getcellint8);
    ZU_WEX_BIND(c, zu_xarray_getcelluint8);
    ZU_WEX_BIND(c, zu_xarray_getcellint16);
    ZU_WEX_BIND(c, zu_xarray_getcelluint16);
    ZU_WEX_BIND(c, zu_xarray_getcellint32);
    ZU_WEX_BIND(c, zu_xarray_getcelluint32);
    ZU_WEX_BIND(c, zu_xarray_getcellint64);
    ZU_WEX_BIND(c, zu_xarray_getcelluint64);
    ZU_WEX_BIND(c, zu_xarray_getcellfloat32);
    ZU_WEX_BIND(c, zu_xarray_getcellfloat64);
    ZU_WEX_BIND(c, zu_xarray_getcellint);
    ZU_WEX_BIND(c, zu_xarray_getcellfloat);
    zu_wex_registerlongfunction(c, "zu_xarray_getcelllong", zu_gxarray_getcelllong);
    ZU_WEX_BIND(c, zu_xarray_getcellvoid);
    ZU_WEX_BIND(c, zu_xarray_setcellint8);
    ZU_WEX_BIND(c, zu_xarray_setcellint16);
    ZU_WEX_BIND(c, zu_xarray_setcellint32);
    ZU_WEX_BIND(c, zu_xarray_setcellint64);
    ZU_WEX_BIND(c, zu_xarray_setcellfloat32);
    ZU_WEX_BIND(c, zu_xarray_setcellfloat64);
    ZU_WEX_BIND(c, zu_xarray_setcellint);
    ZU_WEX_BIND(c, zu_xarray_setcellfloat);
    zu_wex_registerintfunction(c, "zu_xarray_setcelllong", zu_gxarray_setcelllong);
    ZU_WEX_BIND(c, zu_xarray_setcellvoid);
    return 0;
}
