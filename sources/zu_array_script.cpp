// Velkoran Zu counted arrays: script bindings.
#include "zu_array.h"

#include "zu_dsp.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_wex.h"
#include "zu_wex_bind.h"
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
// address variable, passed as arguments 0 and 1: the operations that change
// the array take both as out-parameters.

namespace {

// Reports name this file.
constexpr char arrayfile[] = __FILE__;

// A cell size times a cell count that does not fit an int is a script
// error, not a wrapped allocation.
bool overflows(int size, int64_t count)
{
    if (size < 1 || count < 1 || (int64_t)size * count <= INT32_MAX) return false;
    zu_wextools_error(__FILE__, __LINE__);
    return true;
}

int zu_garray_create(int *nbcell, void **pointer, int size, int nbblock)
{
    if (size == 0 || nbblock == 0) {
        zu_wextools_error(__FILE__, __LINE__);
        return -1;
    }
    if (overflows(size, nbblock)) return -1;
    zu_twexowner o;
    zu_array_createdebug(nbcell, pointer, size, nbblock, o.file, o.line);
    return 0;
}

// The count is only read: the block grows to it.
void zu_garray_aquire(int nbcell, void **pointer, int size)
{
    if (overflows(size, nbcell)) return;
    zu_twexowner o;
    zu_array_aquiredebug(nbcell, pointer, size, o.file, o.line);
}

void *zu_garray_insertblock(int *nbcell, void **pointer, int size, int numcell, int nbblock)
{
    if (overflows(size, (int64_t)*nbcell + nbblock)) return nullptr;
    zu_twexowner o;
    return zu_array_insertblockdebug(nbcell, pointer, size, numcell, nbblock, o.file, o.line);
}

void *zu_garray_insertcell(int *nbcell, void **pointer, int size, int numcell)
{
    if (overflows(size, (int64_t)*nbcell + 1)) return nullptr;
    zu_twexowner o;
    return zu_array_insertcelldebug(nbcell, pointer, size, numcell, o.file, o.line);
}

void *zu_garray_insertcellfirst(int *nbcell, void **pointer, int size)
{
    if (overflows(size, (int64_t)*nbcell + 1)) return nullptr;
    zu_twexowner o;
    return zu_array_insertcellfirstdebug(nbcell, pointer, size, o.file, o.line);
}

void *zu_garray_insertcellend(int *nbcell, void **pointer, int size)
{
    if (overflows(size, (int64_t)*nbcell + 1)) return nullptr;
    zu_twexowner o;
    return zu_array_insertcellenddebug(nbcell, pointer, size, o.file, o.line);
}

void *zu_garray_insertarray(int *nbcell, void **pointer, int size, int numcell, int nbblock, void *ptrblock)
{
    if (overflows(size, (int64_t)*nbcell + nbblock)) return nullptr;
    zu_twexowner o;
    return zu_array_insertarraydebug(nbcell, pointer, size, numcell, nbblock, ptrblock, o.file, o.line);
}

void zu_garray_deleteblock(int *nbcell, void **pointer, int size, int numcell, int nbblock)
{
    zu_twexowner o;
    zu_array_deleteblockdebug(nbcell, pointer, size, numcell, nbblock, o.file, o.line);
}

void zu_garray_deletecell(int *nbcell, void **pointer, int size, int numcell)
{
    zu_twexowner o;
    zu_array_deletecelldebug(nbcell, pointer, size, numcell, o.file, o.line);
}

void zu_garray_deletecellfirst(int *nbcell, void **pointer, int size)
{
    zu_twexowner o;
    zu_array_deletecellfirstdebug(nbcell, pointer, size, o.file, o.line);
}

void zu_garray_deletecellend(int *nbcell, void **pointer, int size)
{
    zu_twexowner o;
    zu_array_deletecellenddebug(nbcell, pointer, size, o.file, o.line);
}

void zu_garray_copy(int *nbcell, void **pointer, int size, int nbblock, void *ptrblock)
{
    if (overflows(size, nbblock)) return;
    zu_twexowner o;
    zu_array_copydebug(nbcell, pointer, size, nbblock, ptrblock, o.file, o.line);
}

void zu_garray_free(int *nbcell, void **pointer)
{
    zu_twexowner o;
    zu_array_freedebug(nbcell, pointer, o.file, o.line);
}

// A script sort compares with a label of a class (its address in the class).
void zu_garray_sort(int nbcell, void *pointer, int size, zu_twex *wexclass, int address, void *buffertmp,
                    void *userpointer)
{
    zu_garray_processsor_ptrwex = wexclass;
    zu_garray_processsor_adress = address;
    zu_array_sort(nbcell, pointer, size, zu_garray_processsor, buffertmp, userpointer);
}

void zu_garray_bubblesort(int nbcell, void *pointer, int size, zu_twex *wexclass, int address, void *buffertmp,
                          void *userpointer)
{
    zu_garray_processsor_ptrwex = wexclass;
    zu_garray_processsor_adress = address;
    zu_array_bubblesort(nbcell, pointer, size, zu_garray_processsor, buffertmp, userpointer);
}

// The value of a long cell is read as a long.
void zu_garray_setcelllong(int nbcell, void *pointer, int size, int numcell, int offset, uint32_t value)
{
    zu_array_setcelllong(nbcell, pointer, size, numcell, offset, (int32_t)value);
}

} // namespace

// Operations that change the array: its count and address are written back.
#define ZU_ARRAY_BINDCHANGE(c, name, wrapper) ZU_WEX_BINDCHECKEDAS(c, name, wrapper, arrayfile, .handles = 0)

int zu_array_ginstall(zu_twex *c)
{
    ZU_WEX_BINDCHECKEDAS(c, "zu_array_ginstall", zu_array_ginstall, arrayfile);
    ZU_ARRAY_BINDCHANGE(c, "zu_array_create", zu_garray_create);
    ZU_ARRAY_BINDCHANGE(c, "zu_array_aquire", zu_garray_aquire);
    ZU_ARRAY_BINDCHANGE(c, "zu_array_insertcell", zu_garray_insertcell);
    ZU_ARRAY_BINDCHANGE(c, "zu_array_insertcellfirst", zu_garray_insertcellfirst);
    ZU_ARRAY_BINDCHANGE(c, "zu_array_insertcellend", zu_garray_insertcellend);
    ZU_ARRAY_BINDCHANGE(c, "zu_array_insertblock", zu_garray_insertblock);
    ZU_ARRAY_BINDCHANGE(c, "zu_array_insertarray", zu_garray_insertarray);
    ZU_ARRAY_BINDCHANGE(c, "zu_array_deletecell", zu_garray_deletecell);
    ZU_ARRAY_BINDCHANGE(c, "zu_array_deletecellfirst", zu_garray_deletecellfirst);
    ZU_ARRAY_BINDCHANGE(c, "zu_array_deletecellend", zu_garray_deletecellend);
    ZU_ARRAY_BINDCHANGE(c, "zu_array_deleteblock", zu_garray_deleteblock);
    ZU_ARRAY_BINDCHANGE(c, "zu_array_copy", zu_garray_copy);
    ZU_ARRAY_BINDCHANGE(c, "zu_array_free", zu_garray_free);
    ZU_WEX_BINDAS(c, "zu_array_sort", zu_garray_sort);
    ZU_WEX_BINDAS(c, "zu_array_bubblesort", zu_garray_bubblesort);
    ZU_WEX_BIND(c, zu_array_getcell);
    ZU_WEX_BIND(c, zu_array_getcellfirst);
    ZU_WEX_BIND(c, zu_array_getcellend);
    ZU_WEX_BIND(c, zu_array_getcellindex);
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
    ZU_WEX_BINDAS(c, "zu_array_setcelllong", zu_garray_setcelllong);
    ZU_WEX_BIND(c, zu_array_setcellvoid);
    return 0;
}
