// Velkoran Zu memory manager: script bindings.
#include "zu_lowmem.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

// Script bindings. Blocks made for a script are recorded under its class
// name + ".wex" and its current line.

namespace {

// Reports name this file.
constexpr char lowmemfile[] = __FILE__;

// A negative size, or one that wraps once the alignment is added, is a
// script error rather than a small block.
bool badsize(int size, int align = 0)
{
    // The sum is made in 64 bits so that it cannot wrap itself: size 2147483647 with align 16
    // gives 2147483663, which is above INT32_MAX and is refused. Size 0 passes. A negative align
    // counts as 0 here and is handed on unchanged by the callers.
    if (size >= 0 && (int64_t)size + (align > 0 ? align : 0) <= INT32_MAX) return false;
    // The wrappers test the size before anything else, so after this report they give the script
    // null and the allocator is not called.
    zu_wextools_error(__FILE__, __LINE__);
    return true;
}

// Like the wrappers below, this builds a zu_twexowner for the length of one call and hands its
// file and line to the debug variant. The object has to stay alive until that call returns, since
// o.file is read from it.
void zu_glowmem_checkall(void)
{
    zu_twexowner o;
    zu_lowmem_checkalldebug(o.file, o.line);
}

void *zu_glowmem_alloc(int size)
{
    if (badsize(size)) return nullptr;
    zu_twexowner o;
    return zu_lowmem_allocdebug(size, o.file, o.line);
}

// The alignment goes into the size test as well: a size that zu_glowmem_alloc() would accept can
// be refused here when size plus align passes INT32_MAX.
void *zu_glowmem_allocalign(int size, int align)
{
    if (badsize(size, align)) return nullptr;
    zu_twexowner o;
    return zu_lowmem_allocaligndebug(size, align, o.file, o.line);
}

// There is no size to test, so the pointer goes to the memory manager exactly as the script gave
// it.
void zu_glowmem_dealloc(void *pointer)
{
    zu_twexowner o;
    zu_lowmem_deallocdebug(pointer, o.file, o.line);
}

void zu_glowmem_deallocalign(void *pointer)
{
    zu_twexowner o;
    zu_lowmem_deallocaligndebug(pointer, o.file, o.line);
}

void *zu_glowmem_clearalloc(int size)
{
    if (badsize(size)) return nullptr;
    zu_twexowner o;
    return zu_lowmem_clearallocdebug(size, o.file, o.line);
}

void *zu_glowmem_clearallocalign(int size, int align)
{
    if (badsize(size, align)) return nullptr;
    zu_twexowner o;
    return zu_lowmem_clearallocaligndebug(size, align, o.file, o.line);
}

// A refused size returns before the old block is touched, so the script still holds a valid
// pointer after the null result.
void *zu_glowmem_realloc(void *pointer, int size)
{
    if (badsize(size)) return nullptr;
    zu_twexowner o;
    return zu_lowmem_reallocdebug(pointer, size, o.file, o.line);
}

void *zu_glowmem_copyalloc(void *pointer, int size)
{
    if (badsize(size)) return nullptr;
    zu_twexowner o;
    return zu_lowmem_copyallocdebug(pointer, size, o.file, o.line);
}

// The heap's address and size go into arguments 1 and 2, whatever they held.
void zu_glowmem_getheap(int index, void **pointer, int *size)
{
    *pointer = nullptr;
    *size = 0;
    // Both results were set beforehand, so if this call writes nothing for an index the script
    // reads null and 0.
    zu_lowmem_getheap(index, pointer, size);
}

} // namespace

// Functions that need no owner or size test are bound directly. The others are bound under their
// zu_lowmem_ name but lead to the zu_glowmem_ wrapper.
int zu_lowmem_ginstall(zu_twex *c)
{
    ZU_WEX_BINDCHECKEDAS(c, "zu_lowmem_ginstall", zu_lowmem_ginstall, lowmemfile);
    ZU_WEX_BIND(c, zu_lowmem_init);
    ZU_WEX_BIND(c, zu_lowmem_reset);
    ZU_WEX_BIND(c, zu_lowmem_addcustomheap);
    ZU_WEX_BIND(c, zu_lowmem_getprimaryheap);
    ZU_WEX_BIND(c, zu_lowmem_setprimaryheap);
    // Binding the function of the same name here instead would lose the script's file and line,
    // and for the allocating calls the size test too.
    ZU_WEX_BINDAS(c, "zu_lowmem_checkall", zu_glowmem_checkall);
    ZU_WEX_BINDAS(c, "zu_lowmem_alloc", zu_glowmem_alloc);
    ZU_WEX_BINDAS(c, "zu_lowmem_allocalign", zu_glowmem_allocalign);
    ZU_WEX_BINDAS(c, "zu_lowmem_dealloc", zu_glowmem_dealloc);
    ZU_WEX_BINDAS(c, "zu_lowmem_deallocalign", zu_glowmem_deallocalign);
    ZU_WEX_BINDAS(c, "zu_lowmem_clearalloc", zu_glowmem_clearalloc);
    ZU_WEX_BINDAS(c, "zu_lowmem_clearallocalign", zu_glowmem_clearallocalign);
    ZU_WEX_BINDAS(c, "zu_lowmem_realloc", zu_glowmem_realloc);
    ZU_WEX_BINDAS(c, "zu_lowmem_copyalloc", zu_glowmem_copyalloc);
    ZU_WEX_BIND(c, zu_lowmem_getsize);
    ZU_WEX_BIND(c, zu_lowmem_getsizealign);
    ZU_WEX_BIND(c, zu_lowmem_getnbheap);
    // The name leads to the wrapper that presets both results, not to zu_lowmem_getheap() itself.
    ZU_WEX_BINDCHECKEDAS(c, "zu_lowmem_getheap", zu_glowmem_getheap, lowmemfile, .handles = 0);
    ZU_WEX_BIND(c, zu_lowmem_gettotal);
    ZU_WEX_BIND(c, zu_lowmem_gettotalmax);
    ZU_WEX_BIND(c, zu_lowmem_getmaxused);
    ZU_WEX_BIND(c, zu_lowmem_getfree);
    ZU_WEX_BIND(c, zu_lowmem_getlargest);
    ZU_WEX_BIND(c, zu_lowmem_getused);
    ZU_WEX_BIND(c, zu_lowmem_getnbusedblock);
    ZU_WEX_BIND(c, zu_lowmem_getnbfreeblock);
    ZU_WEX_BIND(c, zu_lowmem_getblock);
    ZU_WEX_BIND(c, zu_lowmem_getblocksize);
    ZU_WEX_BIND(c, zu_lowmem_getblockid);
    ZU_WEX_BIND(c, zu_lowmem_getblockfile);
    ZU_WEX_BIND(c, zu_lowmem_getblockline);
    ZU_WEX_BIND(c, zu_lowmem_printblock);
    ZU_WEX_BIND(c, zu_lowmem_getheapmaxused);
    ZU_WEX_BIND(c, zu_lowmem_getheapfree);
    ZU_WEX_BIND(c, zu_lowmem_getheaplargest);
    ZU_WEX_BIND(c, zu_lowmem_getheapused);
    ZU_WEX_BIND(c, zu_lowmem_getheapnbusedblock);
    ZU_WEX_BIND(c, zu_lowmem_getheapnbfreeblock);
    ZU_WEX_BIND(c, zu_lowmem_setidcallback);
    ZU_WEX_BIND(c, zu_lowmem_idcallback);
    ZU_WEX_BIND(c, zu_lowmem_setcrccallback);
    ZU_WEX_BIND(c, zu_lowmem_getfile);
    ZU_WEX_BIND(c, zu_lowmem_getline);
    ZU_WEX_BIND(c, zu_lowmem_printstatus);
    ZU_WEX_BINDCHECKEDAS(c, "zu_lowmem_getvalidaddress", zu_lowmem_getvalidaddress, lowmemfile, .handles = 0);
    ZU_WEX_BIND(c, zu_lowmem_drawheap);
    return 0;
}
