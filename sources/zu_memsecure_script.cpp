// Velkoran Zu tracked allocations: script bindings.
#include "zu_memsecure.h"

#include "zu_dsp.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

// Script bindings: blocks are recorded under the module and the binding's
// line, not the script's, since the list itself is what scripts answer to.

namespace {

// Reports name this file.
constexpr char memsecurefile[] = __FILE__;
// Blocks a script takes are recorded under the module, as its own are.
constexpr char modulefile[] = "sources/zu_memsecure.cpp";

// A negative size would reach the allocator as a huge request.
bool badsize(int size)
{
    if (size >= 0) return false;
    zu_wextools_error(__FILE__, __LINE__);
    return true;
}

void scriptreset(void) { zu_memsecure_resetdebug(modulefile, __LINE__); }
void scriptdealloc(void *pointer) { zu_memsecure_deallocdebug(pointer, modulefile, __LINE__); }
void scriptdeallocall(void) { zu_memsecure_deallocalldebug(modulefile, __LINE__); }
void *scriptalloc(int size) { return badsize(size) ? nullptr : zu_memsecure_allocdebug(size, modulefile, __LINE__); }
void *scriptclearalloc(int size)
{
    return badsize(size) ? nullptr : zu_memsecure_clearallocdebug(size, modulefile, __LINE__);
}

void *scriptrealloc(void *pointer, int size)
{
    return badsize(size) ? nullptr : zu_memsecure_reallocdebug(pointer, size, modulefile, __LINE__);
}

void *scriptcopyalloc(void *pointer, int size)
{
    return badsize(size) ? nullptr : zu_memsecure_copyallocdebug(pointer, size, modulefile, __LINE__);
}

} // namespace

int zu_memsecure_ginstall(zu_twex *c)
{
    ZU_WEX_BINDCHECKEDAS(c, "zu_memsecure_ginstall", zu_memsecure_ginstall, memsecurefile);
    ZU_WEX_BIND(c, zu_memsecure_init);
    ZU_WEX_BINDAS(c, "zu_memsecure_reset", scriptreset);
    ZU_WEX_BINDAS(c, "zu_memsecure_alloc", scriptalloc);
    ZU_WEX_BINDAS(c, "zu_memsecure_dealloc", scriptdealloc);
    ZU_WEX_BINDAS(c, "zu_memsecure_clearalloc", scriptclearalloc);
    ZU_WEX_BINDAS(c, "zu_memsecure_realloc", scriptrealloc);
    ZU_WEX_BINDAS(c, "zu_memsecure_copyalloc", scriptcopyalloc);
    ZU_WEX_BINDAS(c, "zu_memsecure_deallocall", scriptdeallocall);
    return 0;
}
