// Velkoran Zu counted arrays.
#include "zu_array.h"

#include "zu_dsp.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_wex.h"
#include "zu_wextools.h"

zu_twex *zu_garray_processsor_ptrwex;
int32_t zu_garray_processsor_adress;

namespace {

typedef uint8_t *bytes;

// Byte size of count cells, or -1 when it does not fit an int: such a
// request is refused, never wrapped into a small block.
int blocksize(int size, int64_t count)
{
    int64_t n = (int64_t)size * count;
    return (size < 1 || count < 0 || n > INT32_MAX) ? -1 : (int)n;
}

// Moves count cells from index from up by k cells, highest first in runs
// of at most k cells, so no single move overlaps.
void shiftup(bytes base, int size, int from, int count, int k)
{
    int end = from + count;
    while (end > from) {
        int n = end - from < k ? end - from : k;
        int start = end - n;
        zu_dsp_move(base + (size_t)start * size, base + (size_t)(start + k) * size, n * size);
        end = start;
    }
}

void *cellat(int nbcell, void *pointer, int size, int numcell, int offset)
{
    if (pointer == nullptr || numcell < 0 || numcell >= nbcell) return nullptr;
    return static_cast<bytes>(pointer) + (int64_t)size * numcell + offset;
}

} // namespace

void *zu_array_createdebug(int32_t *nbcell, void **pointer, int size, int nbblock, const char *file, int line)
{
    int bytesize = blocksize(size, nbblock);
    if (nbblock < 1 || bytesize < 1) {
        *nbcell = 0;
        *pointer = nullptr;
        return nullptr;
    }
    *nbcell = nbblock;
    *pointer = zu_mem_clearallocdebug(bytesize, file, line);
    return *pointer;
}

// Changes only the pointer: the caller keeps the count in step. With no
// cell the block is not released, only forgotten.
void *zu_array_aquiredebug(int nbcell, void **pointer, int size, const char *file, int line)
{
    if (nbcell == 0) {
        *pointer = nullptr;
        return nullptr;
    }
    int bytesize = blocksize(size, nbcell);
    if (bytesize < 1) return nullptr;
    *pointer = zu_mem_reallocdebug(*pointer, bytesize, file, line);
    return *pointer;
}

void *zu_array_copydebug(int32_t *nbcell, void **pointer, int size, int nbblock, const void *ptrblock, const char *file,
                         int line)
{
    int bytesize = blocksize(size, nbblock);
    if (nbblock < 1 || bytesize < 1 || ptrblock == nullptr) {
        *nbcell = 0;
        *pointer = nullptr;
        return nullptr;
    }
    *nbcell = nbblock;
    *pointer = zu_mem_allocdebug(bytesize, file, line);
    zu_dsp_move(ptrblock, *pointer, bytesize);
    return *pointer;
}

void zu_array_freedebug(int32_t *nbcell, void **pointer, const char *file, int line)
{
    if (*nbcell != 0 && *pointer != nullptr) zu_mem_deallocdebug(*pointer, file, line);
    *nbcell = 0;
    *pointer = nullptr;
}

void *zu_array_insertblockdebug(int32_t *nbcell, void **pointer, int size, int numcell, int nbblock, const char *file,
                                int line)
{
    int n = *nbcell;
    if (numcell < 0 || numcell > n || nbblock < 1 || size < 1) return nullptr;
    int bytesize = blocksize(size, (int64_t)n + nbblock);
    if (bytesize < 1) return nullptr;
    if (n == 0)
        *pointer = zu_mem_clearallocdebug(bytesize, file, line);
    else
        *pointer = zu_mem_reallocdebug(*pointer, bytesize, file, line);
    *nbcell = n + nbblock;
    bytes base = static_cast<bytes>(*pointer);
    if (numcell != n) shiftup(base, size, numcell, n - numcell, nbblock);
    bytes first = base + (size_t)numcell * size;
    // A first block comes cleared already: a large one is not cleared twice.
    if (n != 0) zu_dsp_fill(first, 0, nbblock * size);
    return first;
}

void *zu_array_insertcelldebug(int32_t *nbcell, void **pointer, int size, int numcell, const char *file, int line)
{
    return zu_array_insertblockdebug(nbcell, pointer, size, numcell, 1, file, line);
}

void *zu_array_insertcellfirstdebug(int32_t *nbcell, void **pointer, int size, const char *file, int line)
{
    return zu_array_insertblockdebug(nbcell, pointer, size, 0, 1, file, line);
}

void *zu_array_insertcellenddebug(int32_t *nbcell, void **pointer, int size, const char *file, int line)
{
    return zu_array_insertblockdebug(nbcell, pointer, size, *nbcell, 1, file, line);
}

void *zu_array_insertarraydebug(int32_t *nbcell, void **pointer, int size, int numcell, int nbblock,
                                const void *ptrblock, const char *file, int line)
{
    if (ptrblock == nullptr) return nullptr;
    void *first = zu_array_insertblockdebug(nbcell, pointer, size, numcell, nbblock, file, line);
    if (first != nullptr) zu_dsp_move(ptrblock, first, nbblock * size);
    return first;
}

void zu_array_deleteblockdebug(int32_t *nbcell, void **pointer, int size, int numcell, int nbblock, const char *file,
                               int line)
{
    int n = *nbcell;
    if (n == 0 || numcell < 0 || nbblock < 1 || size < 1 || (int64_t)numcell + nbblock > n) return;
    if (nbblock == n) {
        zu_array_freedebug(nbcell, pointer, file, line);
        return;
    }
    bytes base = static_cast<bytes>(*pointer);
    int tail = n - numcell - nbblock;
    // Moving down copies forwards, which an overlapping move allows.
    if (tail > 0) zu_dsp_move(base + (size_t)(numcell + nbblock) * size, base + (size_t)numcell * size, tail * size);
    *nbcell = n - nbblock;
    *pointer = zu_mem_reallocdebug(*pointer, (n - nbblock) * size, file, line);
}

void zu_array_deletecelldebug(int32_t *nbcell, void **pointer, int size, int numcell, const char *file, int line)
{
    zu_array_deleteblockdebug(nbcell, pointer, size, numcell, 1, file, line);
}

void zu_array_deletecellfirstdebug(int32_t *nbcell, void **pointer, int size, const char *file, int line)
{
    zu_array_deleteblockdebug(nbcell, pointer, size, 0, 1, file, line);
}

void zu_array_deletecellenddebug(int32_t *nbcell, void **pointer, int size, const char *file, int line)
{
    zu_array_deleteblockdebug(nbcell, pointer, size, *nbcell - 1, 1, file, line);
}

void *zu_array_getcell(int nbcell, void *pointer, int size, int numcell, int offset)
{
    return cellat(nbcell, pointer, size, numcell, offset);
}

void *zu_array_getcellfirst(int nbcell, void *pointer, int size, int offset)
{
    return cellat(nbcell, pointer, size, 0, offset);
}

void *zu_array_getcellend(int nbcell, void *pointer, int size, int offset)
{
    return cellat(nbcell, pointer, size, nbcell - 1, offset);
}

// An address inside a cell gives that cell; 0 also stands for "outside".
int zu_array_getcellindex(int nbcell, void *pointer, int size, const void *cell)
{
    if (pointer == nullptr || size == 0 || cell == nullptr) return 0;
    uint32_t distance = zu_addr32(cell) - zu_addr32(pointer);
    uint32_t index = distance / (uint32_t)size;
    return (nbcell > 0 && index < (uint32_t)nbcell) ? (int)index : 0;
}

#define ZU_ARRAY_GET(type, tw, peek)                                                                                   \
    type zu_array_getcell##tw(int nbcell, void *pointer, int size, int numcell, int offset)                            \
    {                                                                                                                  \
        return peek(cellat(nbcell, pointer, size, numcell, offset), 0);                                                \
    }
#define ZU_ARRAY_SET(type, tw, poke)                                                                                   \
    void zu_array_setcell##tw(int nbcell, void *pointer, int size, int numcell, int offset, type value)                \
    {                                                                                                                  \
        poke(cellat(nbcell, pointer, size, numcell, offset), 0, value);                                                \
    }

ZU_SYS_TYPEDGETS(ZU_ARRAY_GET)
ZU_SYS_TYPEDSETS(ZU_ARRAY_SET)

// Stable: a cell passes only cells it need not come after, and the cell of
// lower index is always the first one compared.
void zu_array_sort(int nbcell, void *pointer, int size, zu_tarraysort ptr_tarraysort, void *buffertmp,
                   void *userpointer)
{
    if (nbcell < 2 || pointer == nullptr || size < 1 || ptr_tarraysort == nullptr || buffertmp == nullptr) return;
    bytes base = static_cast<bytes>(pointer);
    auto cell = [&](int i) { return base + (size_t)i * size; };
    for (int j = 1; j < nbcell; j++) {
        if (ptr_tarraysort(cell(j - 1), cell(j), userpointer) == 0) continue;
        int m = j - 2;
        while (m >= 0 && ptr_tarraysort(cell(m), cell(j), userpointer) != 0)
            m--;
        int t = m + 1;
        zu_dsp_move(cell(j), buffertmp, size);
        for (int q = j - 1; q >= t; q--)
            zu_dsp_move(cell(q), cell(q + 1), size);
        zu_dsp_move(buffertmp, cell(t), size);
    }
}

void zu_array_bubblesort(int nbcell, void *pointer, int size, zu_tarraysort ptr_tarraysort, void *buffertmp,
                         void *userpointer)
{
    if (nbcell < 2 || pointer == nullptr || size < 1 || ptr_tarraysort == nullptr || buffertmp == nullptr) return;
    bytes base = static_cast<bytes>(pointer);
    auto cell = [&](int i) { return base + (size_t)i * size; };
    for (int i = 0; i < nbcell - 1; i++) {
        for (int j = i + 1; j < nbcell; j++) {
            if (ptr_tarraysort(cell(i), cell(j), userpointer) == 0) continue;
            zu_dsp_move(cell(i), buffertmp, size);
            zu_dsp_move(cell(j), cell(i), size);
            zu_dsp_move(buffertmp, cell(j), size);
        }
    }
}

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
