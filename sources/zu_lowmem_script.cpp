// Velkoran Zu memory manager: script bindings.
#include "zu_lowmem.h"

#include "zu_driver.h"
#include "zu_dsp.h"
#include "zu_mem.h"
#include "zu_screen.h"
#include "zu_sys.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_winbox.h"
#include "zu_xarray.h"

#include <cstdio>
#include <cstring>

// Script bindings. Blocks made for a script are recorded under its class
// name + ".wex" and its current line.

namespace {

// A negative size, or one that wraps once the alignment is added, is a
// script error rather than a small block.
bool badsize(int size, int align = 0)
{
    if (size >= 0 && (int64_t)size + (align > 0 ? align : 0) <= INT32_MAX) return false;
    zu_wextools_error(__FILE__, __LINE__);
    return true;
}

} // namespace

int32_t zu_glowmem_ginstall(void)
{
    zu_twex *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_lowmem_ginstall(c);
}

int32_t zu_glowmem_init(void)
{
    zu_lowmem_init(zu_wex_argint(0));
    return 0;
}

int32_t zu_glowmem_reset(void)
{
    zu_lowmem_reset();
    return 0;
}

int32_t zu_glowmem_addcustomheap(void)
{
    zu_lowmem_addcustomheap(zu_wex_argvoid(0), zu_wex_argint(1));
    return 0;
}

int32_t zu_glowmem_getprimaryheap(void) { return zu_wex_returnvoid(zu_lowmem_getprimaryheap()); }

int32_t zu_glowmem_setprimaryheap(void)
{
    zu_lowmem_setprimaryheap(static_cast<tlowmemheap *>(zu_wex_argvoid(0)));
    return 0;
}

int32_t zu_glowmem_checkall(void)
{
    zu_twexowner o;
    zu_lowmem_checkalldebug(o.file, o.line);
    return 0;
}

int32_t zu_glowmem_alloc(void)
{
    int size = zu_wex_argint(0);
    if (badsize(size)) return 0;
    zu_twexowner o;
    return zu_wex_returnvoid(zu_lowmem_allocdebug(size, o.file, o.line));
}

int32_t zu_glowmem_allocalign(void)
{
    int size = zu_wex_argint(0), align = zu_wex_argint(1);
    if (badsize(size, align)) return 0;
    zu_twexowner o;
    return zu_wex_returnvoid(zu_lowmem_allocaligndebug(size, align, o.file, o.line));
}

int32_t zu_glowmem_dealloc(void)
{
    void *p = zu_wex_argvoid(0);
    zu_twexowner o;
    zu_lowmem_deallocdebug(p, o.file, o.line);
    return 0;
}

int32_t zu_glowmem_deallocalign(void)
{
    void *p = zu_wex_argvoid(0);
    zu_twexowner o;
    zu_lowmem_deallocaligndebug(p, o.file, o.line);
    return 0;
}

int32_t zu_glowmem_clearalloc(void)
{
    int size = zu_wex_argint(0);
    if (badsize(size)) return 0;
    zu_twexowner o;
    return zu_wex_returnvoid(zu_lowmem_clearallocdebug(size, o.file, o.line));
}

int32_t zu_glowmem_clearallocalign(void)
{
    int size = zu_wex_argint(0), align = zu_wex_argint(1);
    if (badsize(size, align)) return 0;
    zu_twexowner o;
    return zu_wex_returnvoid(zu_lowmem_clearallocaligndebug(size, align, o.file, o.line));
}

int32_t zu_glowmem_realloc(void)
{
    void *p = zu_wex_argvoid(0);
    int size = zu_wex_argint(1);
    if (badsize(size)) return 0;
    zu_twexowner o;
    return zu_wex_returnvoid(zu_lowmem_reallocdebug(p, size, o.file, o.line));
}

int32_t zu_glowmem_copyalloc(void)
{
    void *p = zu_wex_argvoid(0);
    int size = zu_wex_argint(1);
    if (badsize(size)) return 0;
    zu_twexowner o;
    return zu_wex_returnvoid(zu_lowmem_copyallocdebug(p, size, o.file, o.line));
}

int32_t zu_glowmem_getsize(void) { return zu_lowmem_getsize(zu_wex_argvoid(0)); }
int32_t zu_glowmem_getsizealign(void) { return zu_lowmem_getsizealign(zu_wex_argvoid(0)); }
int32_t zu_glowmem_getnbheap(void) { return zu_lowmem_getnbheap(); }

int32_t zu_glowmem_getheap(void)
{
    void *p = nullptr;
    int size = 0;
    zu_lowmem_getheap(zu_wex_argint(0), &p, &size);
    zu_wex_setargumentvoid(1, p);
    zu_wex_setargumentint(2, size);
    return 0;
}

int32_t zu_glowmem_gettotal(void) { return (int32_t)zu_lowmem_gettotal(); }
int32_t zu_glowmem_gettotalmax(void) { return (int32_t)zu_lowmem_gettotalmax(); }
int32_t zu_glowmem_getmaxused(void) { return (int32_t)zu_lowmem_getmaxused(); }
int32_t zu_glowmem_getfree(void) { return (int32_t)zu_lowmem_getfree(); }
int32_t zu_glowmem_getlargest(void) { return (int32_t)zu_lowmem_getlargest(); }
int32_t zu_glowmem_getused(void) { return (int32_t)zu_lowmem_getused(); }
int32_t zu_glowmem_getnbusedblock(void) { return zu_lowmem_getnbusedblock(); }
int32_t zu_glowmem_getnbfreeblock(void) { return zu_lowmem_getnbfreeblock(); }
int32_t zu_glowmem_getblock(void) { return zu_wex_returnvoid(zu_lowmem_getblock(zu_wex_argint(0))); }
int32_t zu_glowmem_getblocksize(void) { return (int32_t)zu_lowmem_getblocksize(zu_wex_argint(0)); }
int32_t zu_glowmem_getblockid(void) { return zu_lowmem_getblockid(zu_wex_argint(0)); }
int32_t zu_glowmem_getblockfile(void) { return zu_wex_returnvoid(zu_lowmem_getblockfile(zu_wex_argint(0))); }
int32_t zu_glowmem_getblockline(void) { return zu_lowmem_getblockline(zu_wex_argint(0)); }

int32_t zu_glowmem_printblock(void)
{
    zu_lowmem_printblock(zu_wex_argint(0), zu_wex_argint(1));
    return 0;
}

int32_t zu_glowmem_getheapmaxused(void) { return (int32_t)zu_lowmem_getheapmaxused(zu_wex_argint(0)); }
int32_t zu_glowmem_getheapfree(void) { return (int32_t)zu_lowmem_getheapfree(zu_wex_argint(0)); }
int32_t zu_glowmem_getheaplargest(void) { return (int32_t)zu_lowmem_getheaplargest(zu_wex_argint(0)); }
int32_t zu_glowmem_getheapused(void) { return (int32_t)zu_lowmem_getheapused(zu_wex_argint(0)); }
int32_t zu_glowmem_getheapnbusedblock(void) { return zu_lowmem_getheapnbusedblock(zu_wex_argint(0)); }
int32_t zu_glowmem_getheapnbfreeblock(void) { return zu_lowmem_getheapnbfreeblock(zu_wex_argint(0)); }

int32_t zu_glowmem_setidcallback(void)
{
    zu_lowmem_setidcallback(reinterpret_cast<zu_tlowmemidcallback>(zu_wex_argvoid(0)), zu_wex_argint(1));
    return 0;
}

int32_t zu_glowmem_idcallback(void)
{
    zu_lowmem_idcallback(static_cast<tlowmemblock *>(zu_wex_argvoid(0)));
    return 0;
}

int32_t zu_glowmem_setcrccallback(void)
{
    zu_lowmem_setcrccallback(reinterpret_cast<zu_tlowmemerrorcallback>(zu_wex_argvoid(0)));
    return 0;
}

int32_t zu_glowmem_getfile(void) { return zu_lowmem_getfile(static_cast<char *>(zu_wex_argvoid(0)), zu_wex_argint(1)); }
int32_t zu_glowmem_getline(void) { return zu_lowmem_getline(zu_wex_argint(0)); }

int32_t zu_glowmem_printstatus(void)
{
    zu_lowmem_printstatus();
    return 0;
}

int32_t zu_glowmem_getvalidaddress(void)
{
    int start = zu_wex_argint(1), size = zu_wex_argint(2);
    zu_lowmem_getvalidaddress(zu_wex_argvoid(0), &start, &size);
    zu_wex_setargumentint(1, start);
    zu_wex_setargumentint(2, size);
    return 0;
}

int32_t zu_glowmem_drawheap(void)
{
    zu_lowmem_drawheap();
    return 0;
}

int zu_lowmem_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_lowmem_ginstall", zu_glowmem_ginstall);
    zu_wex_registerintfunction(c, "zu_lowmem_init", zu_glowmem_init);
    zu_wex_registerintfunction(c, "zu_lowmem_reset", zu_glowmem_reset);
    zu_wex_registerintfunction(c, "zu_lowmem_addcustomheap", zu_glowmem_addcustomheap);
    zu_wex_registervoidfunction(c, "zu_lowmem_getprimaryheap", zu_glowmem_getprimaryheap);
    zu_wex_registerintfunction(c, "zu_lowmem_setprimaryheap", zu_glowmem_setprimaryheap);
    zu_wex_registerintfunction(c, "zu_lowmem_checkall", zu_glowmem_checkall);
    zu_wex_registervoidfunction(c, "zu_lowmem_alloc", zu_glowmem_alloc);
    zu_wex_registervoidfunction(c, "zu_lowmem_allocalign", zu_glowmem_allocalign);
    zu_wex_registerintfunction(c, "zu_lowmem_dealloc", zu_glowmem_dealloc);
    zu_wex_registerintfunction(c, "zu_lowmem_deallocalign", zu_glowmem_deallocalign);
    zu_wex_registervoidfunction(c, "zu_lowmem_clearalloc", zu_glowmem_clearalloc);
    zu_wex_registervoidfunction(c, "zu_lowmem_clearallocalign", zu_glowmem_clearallocalign);
    zu_wex_registervoidfunction(c, "zu_lowmem_realloc", zu_glowmem_realloc);
    zu_wex_registervoidfunction(c, "zu_lowmem_copyalloc", zu_glowmem_copyalloc);
    zu_wex_registerintfunction(c, "zu_lowmem_getsize", zu_glowmem_getsize);
    zu_wex_registerintfunction(c, "zu_lowmem_getsizealign", zu_glowmem_getsizealign);
    zu_wex_registerintfunction(c, "zu_lowmem_getnbheap", zu_glowmem_getnbheap);
    zu_wex_registerintfunction(c, "zu_lowmem_getheap", zu_glowmem_getheap);
    zu_wex_registerintfunction(c, "zu_lowmem_gettotal", zu_glowmem_gettotal);
    zu_wex_registerintfunction(c, "zu_lowmem_gettotalmax", zu_glowmem_gettotalmax);
    zu_wex_registerintfunction(c, "zu_lowmem_getmaxused", zu_glowmem_getmaxused);
    zu_wex_registerintfunction(c, "zu_lowmem_getfree", zu_glowmem_getfree);
    zu_wex_registerintfunction(c, "zu_lowmem_getlargest", zu_glowmem_getlargest);
    zu_wex_registerintfunction(c, "zu_lowmem_getused", zu_glowmem_getused);
    zu_wex_registerintfunction(c, "zu_lowmem_getnbusedblock", zu_glowmem_getnbusedblock);
    zu_wex_registerintfunction(c, "zu_lowmem_getnbfreeblock", zu_glowmem_getnbfreeblock);
    zu_wex_registervoidfunction(c, "zu_lowmem_getblock", zu_glowmem_getblock);
    zu_wex_registerintfunction(c, "zu_lowmem_getblocksize", zu_glowmem_getblocksize);
    zu_wex_registerintfunction(c, "zu_lowmem_getblockid", zu_glowmem_getblockid);
    zu_wex_registervoidfunction(c, "zu_lowmem_getblockfile", zu_glowmem_getblockfile);
    zu_wex_registerintfunction(c, "zu_lowmem_getblockline", zu_glowmem_getblockline);
    zu_wex_registerintfunction(c, "zu_lowmem_printblock", zu_glowmem_printblock);
    zu_wex_registerintfunction(c, "zu_lowmem_getheapmaxused", zu_glowmem_getheapmaxused);
    zu_wex_registerintfunction(c, "zu_lowmem_getheapfree", zu_glowmem_getheapfree);
    zu_wex_registerintfunction(c, "zu_lowmem_getheaplargest", zu_glowmem_getheaplargest);
    zu_wex_registerintfunction(c, "zu_lowmem_getheapused", zu_glowmem_getheapused);
    zu_wex_registerintfunction(c, "zu_lowmem_getheapnbusedblock", zu_glowmem_getheapnbusedblock);
    zu_wex_registerintfunction(c, "zu_lowmem_getheapnbfreeblock", zu_glowmem_getheapnbfreeblock);
    zu_wex_registerintfunction(c, "zu_lowmem_setidcallback", zu_glowmem_setidcallback);
    zu_wex_registerintfunction(c, "zu_lowmem_idcallback", zu_glowmem_idcallback);
    zu_wex_registerintfunction(c, "zu_lowmem_setcrccallback", zu_glowmem_setcrccallback);
    zu_wex_registerintfunction(c, "zu_lowmem_getfile", zu_glowmem_getfile);
    zu_wex_registerintfunction(c, "zu_lowmem_getline", zu_glowmem_getline);
    zu_wex_registerintfunction(c, "zu_lowmem_printstatus", zu_glowmem_printstatus);
    zu_wex_registerintfunction(c, "zu_lowmem_getvalidaddress", zu_glowmem_getvalidaddress);
    zu_wex_registerintfunction(c, "zu_lowmem_drawheap", zu_glowmem_drawheap);
    return 0;
}
