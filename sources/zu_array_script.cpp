// Velkoran Zu counted arrays: script bindings.
#include "zu_array.h"

#include "zu_dsp.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_wex.h"
#include "zu_wextools.h"

zu_twex *zu_garray_processsor_ptrwex;
int32_t zu_garray_processsor_adress;

// The comparison of script-driven sorts: runs the label kept in the two
// module globals with both cell addresses pushed, first cell first. A run
// that cannot start or ends by an error compares equal, so the order is
// kept.
int zu_garray_processsor(void *first, void *second, void *)
{
    int depth = ptr_twexcontainer.nbstackdata;
    zu_wex_pushvoid(first);
    zu_wex_pushvoid(second);
    if (zu_wex_execute(zu_garray_processsor_ptrwex, zu_garray_processsor_adress, 0, 0.0f, nullptr) != 0 ||
        zu_wex_islastrunerror()) {
        // Arguments the label never took do not pile up over the sort.
        if (ptr_twexcontainer.nbstackdata > depth) ptr_twexcontainer.nbstackdata = depth;
        return 0;
    }
    return zu_wex_getvariabledresult();
}

// Script bindings. A script keeps a counted array as an int count and an
// address variable, passed as arguments 0 and 1.

namespace {

// The two variables of the array being changed, and the script's owner
// names for the blocks it gets.
struct scriptarray {
    int32_t nbcell;
    void *pointer;
    tstr file;
    int line;
    scriptarray()
    {
        nbcell = zu_wex_argint(0);
        pointer = zu_wex_argvoid(1);
        zu_wex_getscriptowner(file, &line);
    }
    void writeback()
    {
        zu_wex_setargumentint(0, nbcell);
        zu_wex_setargumentvoid(1, pointer);
    }
};

// A cell size times a cell count that does not fit an int is a script
// error, not a wrapped allocation.
bool overflows(int size, int64_t count)
{
    if (size < 1 || count < 1 || (int64_t)size * count <= INT32_MAX) return false;
    zu_wextools_error(__FILE__, __LINE__);
    return true;
}

} // namespace

int32_t zu_garray_ginstall(void)
{
    zu_twex *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_array_ginstall(c);
}

int32_t zu_garray_create(void)
{
    int size = zu_wex_argint(2), nbblock = zu_wex_argint(3);
    if (size == 0 || nbblock == 0) {
        zu_wextools_error(__FILE__, __LINE__);
        return -1;
    }
    if (overflows(size, nbblock)) return -1;
    scriptarray a;
    zu_array_createdebug(&a.nbcell, &a.pointer, size, nbblock, a.file, a.line);
    a.writeback();
    return 0;
}

int32_t zu_garray_aquire(void)
{
    int size = zu_wex_argint(2);
    scriptarray a;
    if (overflows(size, a.nbcell)) return 0;
    zu_array_aquiredebug(a.nbcell, &a.pointer, size, a.file, a.line);
    zu_wex_setargumentvoid(1, a.pointer);
    return 0;
}

int32_t zu_garray_insertblock(void)
{
    int size = zu_wex_argint(2), numcell = zu_wex_argint(3), nbblock = zu_wex_argint(4);
    scriptarray a;
    if (overflows(size, (int64_t)a.nbcell + nbblock)) return 0;
    void *p = zu_array_insertblockdebug(&a.nbcell, &a.pointer, size, numcell, nbblock, a.file, a.line);
    a.writeback();
    return zu_wex_returnvoid(p);
}

int32_t zu_garray_insertcell(void)
{
    int size = zu_wex_argint(2), numcell = zu_wex_argint(3);
    scriptarray a;
    if (overflows(size, (int64_t)a.nbcell + 1)) return 0;
    void *p = zu_array_insertcelldebug(&a.nbcell, &a.pointer, size, numcell, a.file, a.line);
    a.writeback();
    return zu_wex_returnvoid(p);
}

int32_t zu_garray_insertcellfirst(void)
{
    int size = zu_wex_argint(2);
    scriptarray a;
    if (overflows(size, (int64_t)a.nbcell + 1)) return 0;
    void *p = zu_array_insertcellfirstdebug(&a.nbcell, &a.pointer, size, a.file, a.line);
    a.writeback();
    return zu_wex_returnvoid(p);
}

int32_t zu_garray_insertcellend(void)
{
    int size = zu_wex_argint(2);
    scriptarray a;
    if (overflows(size, (int64_t)a.nbcell + 1)) return 0;
    void *p = zu_array_insertcellenddebug(&a.nbcell, &a.pointer, size, a.file, a.line);
    a.writeback();
    return zu_wex_returnvoid(p);
}

int32_t zu_garray_insertarray(void)
{
    int size = zu_wex_argint(2), numcell = zu_wex_argint(3), nbblock = zu_wex_argint(4);
    void *ptrblock = zu_wex_argvoid(5);
    scriptarray a;
    if (overflows(size, (int64_t)a.nbcell + nbblock)) return 0;
    void *p = zu_array_insertarraydebug(&a.nbcell, &a.pointer, size, numcell, nbblock, ptrblock, a.file, a.line);
    a.writeback();
    return zu_wex_returnvoid(p);
}

int32_t zu_garray_deleteblock(void)
{
    int size = zu_wex_argint(2), numcell = zu_wex_argint(3), nbblock = zu_wex_argint(4);
    scriptarray a;
    zu_array_deleteblockdebug(&a.nbcell, &a.pointer, size, numcell, nbblock, a.file, a.line);
    a.writeback();
    return 0;
}

int32_t zu_garray_deletecell(void)
{
    int size = zu_wex_argint(2), numcell = zu_wex_argint(3);
    scriptarray a;
    zu_array_deletecelldebug(&a.nbcell, &a.pointer, size, numcell, a.file, a.line);
    a.writeback();
    return 0;
}

int32_t zu_garray_deletecellfirst(void)
{
    int size = zu_wex_argint(2);
    scriptarray a;
    zu_array_deletecellfirstdebug(&a.nbcell, &a.pointer, size, a.file, a.line);
    a.writeback();
    return 0;
}

int32_t zu_garray_deletecellend(void)
{
    int size = zu_wex_argint(2);
    scriptarray a;
    zu_array_deletecellenddebug(&a.nbcell, &a.pointer, size, a.file, a.line);
    a.writeback();
    return 0;
}

int32_t zu_garray_copy(void)
{
    int size = zu_wex_argint(2), nbblock = zu_wex_argint(3);
    void *ptrblock = zu_wex_argvoid(4);
    scriptarray a;
    if (overflows(size, nbblock)) return 0;
    zu_array_copydebug(&a.nbcell, &a.pointer, size, nbblock, ptrblock, a.file, a.line);
    a.writeback();
    return 0;
}

int32_t zu_garray_free(void)
{
    scriptarray a;
    zu_array_freedebug(&a.nbcell, &a.pointer, a.file, a.line);
    a.writeback();
    return 0;
}

namespace {

void scriptsort(void (*sort)(int, void *, int, zu_tarraysort, void *, void *))
{
    zu_garray_processsor_ptrwex = static_cast<zu_twex *>(zu_wex_argvoid(3));
    zu_garray_processsor_adress = zu_wex_argint(4);
    sort(zu_wex_argint(0), zu_wex_argvoid(1), zu_wex_argint(2), zu_garray_processsor, zu_wex_argvoid(5),
         zu_wex_argvoid(6));
}

} // namespace

int32_t zu_garray_sort(void)
{
    scriptsort(zu_array_sort);
    return 0;
}

int32_t zu_garray_bubblesort(void)
{
    scriptsort(zu_array_bubblesort);
    return 0;
}

int32_t zu_garray_getcell(void)
{
    return zu_wex_returnvoid(
        zu_array_getcell(zu_wex_argint(0), zu_wex_argvoid(1), zu_wex_argint(2), zu_wex_argint(3), zu_wex_argint(4)));
}
int32_t zu_garray_getcellfirst(void)
{
    return zu_wex_returnvoid(
        zu_array_getcellfirst(zu_wex_argint(0), zu_wex_argvoid(1), zu_wex_argint(2), zu_wex_argint(3)));
}
int32_t zu_garray_getcellend(void)
{
    return zu_wex_returnvoid(
        zu_array_getcellend(zu_wex_argint(0), zu_wex_argvoid(1), zu_wex_argint(2), zu_wex_argint(3)));
}
int32_t zu_garray_getcellindex(void)
{
    return zu_array_getcellindex(zu_wex_argint(0), zu_wex_argvoid(1), zu_wex_argint(2), zu_wex_argvoid(3));
}

// The value of a long cell is read as a long; the other typed accessors
// bind through the generic wrappers.
int32_t zu_garray_setcelllong(void)
{
    zu_array_setcelllong(zu_wex_argint(0), zu_wex_argvoid(1), zu_wex_argint(2), zu_wex_argint(3), zu_wex_argint(4),
                         zu_wex_arglong(5));
    return 0;
}

int zu_array_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_array_ginstall", zu_garray_ginstall);
    zu_wex_registerintfunction(c, "zu_array_create", zu_garray_create);
    zu_wex_registerintfunction(c, "zu_array_aquire", zu_garray_aquire);
    zu_wex_registervoidfunction(c, "zu_array_insertcell", zu_garray_insertcell);
    zu_wex_registervoidfunction(c, "zu_array_insertcellfirst", zu_garray_insertcellfirst);
    zu_wex_registervoidfunction(c, "zu_array_insertcellend", zu_garray_insertcellend);
    zu_wex_registervoidfunction(c, "zu_array_insertblock", zu_garray_insertblock);
    zu_wex_registervoidfunction(c, "zu_array_insertarray", zu_garray_insertarray);
    zu_wex_registerintfunction(c, "zu_array_deletecell", zu_garray_deletecell);
    zu_wex_registerintfunction(c, "zu_array_deletecellfirst", zu_garray_deletecellfirst);
    zu_wex_registerintfunction(c, "zu_array_deletecellend", zu_garray_deletecellend);
    zu_wex_registerintfunction(c, "zu_array_deleteblock", zu_garray_deleteblock);
    zu_wex_registerintfunction(c, "zu_array_copy", zu_garray_copy);
    zu_wex_registerintfunction(c, "zu_array_free", zu_garray_free);
    zu_wex_registerintfunction(c, "zu_array_sort", zu_garray_sort);
    zu_wex_registerintfunction(c, "zu_array_bubblesort", zu_garray_bubblesort);
    zu_wex_registervoidfunction(c, "zu_array_getcell", zu_garray_getcell);
    zu_wex_registervoidfunction(c, "zu_array_getcellfirst", zu_garray_getcellfirst);
    zu_wex_registervoidfunction(c, "zu_array_getcellend", zu_garray_getcellend);
    zu_wex_registerintfunction(c, "zu_array_getcellindex", zu_garray_getcellindex);
    ZU_WEX_BIND(c, zu_array_getcellint8);
    ZU_WEX_BIND(c, zu_array_getcelluint8);
    ZU_WEX_BIND(c, zu_array_getcellint16);
    ZU_WEX_BIND(c, zu_array_getcelluint16);
    ZU_WEX_BIND(c, zu_array_getcellint32);
    ZU_WEX_BIND(c, zu_array_getcelluint32);
    ZU_WEX_BIND(c, zu_array_getcellint64);
    ZU_WEX_BIND(c, zu_array_getcelluint64);
    ZU_WEX_BIND(c, zu_array_getcellfloat32);
    ZU_WEX_BIND(c, zu_array_getcellfloat64);
    ZU_WEX_BIND(c, zu_array_getcellint);
    ZU_WEX_BIND(c, zu_array_getcellfloat);
    ZU_WEX_BINDLONG(c, zu_array_getcelllong);
    ZU_WEX_BIND(c, zu_array_getcellvoid);
    ZU_WEX_BIND(c, zu_array_setcellint8);
    ZU_WEX_BIND(c, zu_array_setcellint16);
    ZU_WEX_BIND(c, zu_array_setcellint32);
    ZU_WEX_BIND(c, zu_array_setcellint64);
    ZU_WEX_BIND(c, zu_array_setcellfloat32);
    ZU_WEX_BIND(c, zu_array_setcellfloat64);
    ZU_WEX_BIND(c, zu_array_setcellint);
    ZU_WEX_BIND(c, zu_array_setcellfloat);
    zu_wex_registerintfunction(c, "zu_array_setcelllong", zu_garray_setcelllong);
    ZU_WEX_BIND(c, zu_array_setcellvoid);
    return 0;
}
