// Velkoran Zu tracked allocations: script bindings.
#include "zu_memsecure.h"

#include "zu_dsp.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_wex.h"
#include "zu_wextools.h"

// Script bindings: blocks are recorded under this file and the binding's
// line, not the script's, since the list itself is what scripts answer to.

namespace {

// A negative size would reach the allocator as a huge request.
bool badsize(int size)
{
    if (size >= 0) return false;
    zu_wextools_error(__FILE__, __LINE__);
    return true;
}

int32_t zu_gmemsecure_ginstall(void)
{
    void *c = nullptr;
    zu_wex_getargumentvoid(0, &c);
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_memsecure_ginstall(static_cast<zu_twex *>(c));
}

void scriptreset(void) { zu_memsecure_resetdebug(__FILE__, __LINE__); }
void scriptdealloc(void *pointer) { zu_memsecure_deallocdebug(pointer, __FILE__, __LINE__); }
void scriptdeallocall(void) { zu_memsecure_deallocalldebug(__FILE__, __LINE__); }
void *scriptalloc(int size) { return badsize(size) ? nullptr : zu_memsecure_allocdebug(size, __FILE__, __LINE__); }
void *scriptclearalloc(int size)
{
    return badsize(size) ? nullptr : zu_memsecure_clearallocdebug(size, __FILE__, __LINE__);
}

void *scriptrealloc(void *pointer, int size)
{
    return badsize(size) ? nullptr : zu_memsecure_reallocdebug(pointer, size, __FILE__, __LINE__);
}

void *scriptcopyalloc(void *pointer, int size)
{
    return badsize(size) ? nullptr : zu_memsecure_copyallocdebug(pointer, size, __FILE__, __LINE__);
}

} // namespace

int zu_memsecure_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_memsecure_ginstall", zu_gmemsecure_ginstall);
    ZU_WEX_BIND(c, zu_memsecure_init);
    zu_wex_registerwrap<scriptreset>(c, "zu_memsecure_reset");
    zu_wex_registerwrap<scriptalloc>(c, "zu_memsecure_alloc");
    zu_wex_registerwrap<scriptdealloc>(c, "zu_memsecure_dealloc");
    zu_wex_registerwrap<scriptclearalloc>(c, "zu_memsecure_clearalloc");
    zu_wex_registerwrap<scriptrealloc>(c, "zu_memsecure_realloc");
    zu_wex_registerwrap<scriptcopyalloc>(c, "zu_memsecure_copyalloc");
    zu_wex_registerwrap<scriptdeallocall>(c, "zu_memsecure_deallocall");
    return 0;
}
