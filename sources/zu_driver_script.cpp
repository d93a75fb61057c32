// Velkoran Zu driver: script bindings.
#include "zu_driver.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

// ---------------------------------------------------------------------------
// Script bindings.

namespace {

// Reports name this file.
constexpr char driverfile[] = __FILE__;

// The executable's name is taken by address, not copied as a text.
zu_texternplugin *zu_gdriver_start(const char *commandline, int heapsize, void *executablename)
{
    // The cast changes the type and nothing else, so zu_driver_start receives the very address the
    // script passed.
    return zu_driver_start(commandline, heapsize, static_cast<const char *>(executablename));
}

// Sizes are read as ints.
void *zu_gdriver_memalloc(int size) { return zu_driver_memalloc((uint32_t)size); }
// The cast keeps the 32 bits, so a script int with its top bit set arrives as a size of 2 GB or
// more: -1 becomes 4294967295. No range is tested here.
void *zu_gdriver_memrealloc(void *block, int size) { return zu_driver_memrealloc(block, (uint32_t)size); }

// The script hands over a native function by its address.
int zu_gdriver_threadcreate(void *function, void *argument)
{
    // The cast cannot check the address. It has to be that of a function with the signature of
    // zu_tdriverthread, because the thread will be entered through that type.
    return zu_driver_threadcreate(reinterpret_cast<zu_tdriverthread>(function), argument);
}

} // namespace

// A buffer the operation writes into, or a handle it needs: null is a
// script error and nothing is called. int * and void ** arguments are
// written back.
#define ZU_DRIVER_BINDCHECKED(c, operation, ...)                                                                       \
    ZU_WEX_BINDCHECKEDAS((c), #operation, operation, driverfile __VA_OPT__(, ) __VA_ARGS__)

// Registers every driver operation whose device implementation lives in this
// module's files and the device's screen, present and input pump, in the
// order of the driver's list, with the geometry hooks and the hardware
// renderer.
int zu_driver_ginstall(zu_twex *wexclass)
{
    // The short name keeps the list below readable; each entry goes into this one class.
    zu_twex *c = wexclass;
    // The installer registers itself first, in the checked form, so a script that passes a null
    // class gets a script error and none of the lines below run.
    ZU_DRIVER_BINDCHECKED(c, zu_driver_ginstall);
    // BINDAS takes the script's name as text because the function bound is the wrapper: scripts
    // keep calling zu_driver_start while zu_gdriver_start converts the argument.
    ZU_WEX_BINDAS(c, "zu_driver_start", zu_gdriver_start);
    ZU_DRIVER_BINDCHECKED(c, zu_driver_stop);
    ZU_WEX_BIND(c, zu_driver_getexternplugin);
    ZU_DRIVER_BINDCHECKED(c, zu_driver_setexternplugin);
    ZU_WEX_BIND(c, zu_driver_getmachinetype);
    ZU_WEX_BIND(c, zu_driver_getmachinename);
    ZU_DRIVER_BINDCHECKED(c, zu_driver_gethardwareserial);
    // Naming .handles sets that one option for this entry, and options left out keep their
    // defaults. The __VA_OPT__ in the macro adds the comma only when an option is given, which is
    // why the entries without one also expand correctly.
    ZU_DRIVER_BINDCHECKED(c, zu_driver_getdate, .handles = 0);
    ZU_WEX_BIND(c, zu_driver_isconsolemode);
    ZU_WEX_BIND(c, zu_driver_getznearlimit);
    ZU_WEX_BIND(c, zu_driver_getzfarlimit);
    ZU_WEX_BIND(c, zu_driver_screensetmode);
    ZU_WEX_BIND(c, zu_driver_screengetsizex);
    ZU_WEX_BIND(c, zu_driver_screengetsizey);
    ZU_WEX_BIND(c, zu_driver_readinput);
    ZU_WEX_BIND(c, zu_driver_screenflush2d);
    ZU_WEX_BIND(c, zu_driver_screenflush3d);
    ZU_DRIVER_BINDCHECKED(c, zu_driver_getexecutablefilename);
    ZU_WEX_BIND(c, zu_driver_printconsol);
    // The value has bit 1 set and bit 0 clear, so it must not be merged with the entries that pass
    // 0.
    ZU_DRIVER_BINDCHECKED(c, zu_driver_inputconsol, .handles = 0b10);
    ZU_WEX_BIND(c, zu_driver_messagebox);
    ZU_WEX_BIND(c, zu_driver_inkey);
    ZU_WEX_BIND(c, zu_driver_installkeyboard);
    ZU_WEX_BIND(c, zu_driver_uninstallkeyboard);
    ZU_WEX_BIND(c, zu_driver_getfasttimer);
    ZU_WEX_BIND(c, zu_driver_gettimer);
    ZU_WEX_BIND(c, zu_driver_sleep);
    ZU_WEX_BIND(c, zu_driver_sqrt);
    // The driver counts in uint32_t while scripts pass an int, so allocation and reallocation go
    // through wrappers. Freeing takes no size and is bound directly.
    ZU_WEX_BINDAS(c, "zu_driver_memalloc", zu_gdriver_memalloc);
    ZU_WEX_BIND(c, zu_driver_memdealloc);
    ZU_WEX_BINDAS(c, "zu_driver_memrealloc", zu_gdriver_memrealloc);
    ZU_DRIVER_BINDCHECKED(c, zu_driver_convertnametofilesystem);
    ZU_DRIVER_BINDCHECKED(c, zu_driver_convertnamefromfilesystem);
    ZU_DRIVER_BINDCHECKED(c, zu_driver_fileopen, .handles = 0);
    ZU_WEX_BIND(c, zu_driver_fileread);
    ZU_WEX_BIND(c, zu_driver_fileisasyncready);
    ZU_WEX_BIND(c, zu_driver_filereadasync);
    ZU_WEX_BIND(c, zu_driver_fileasyncstop);
    ZU_WEX_BIND(c, zu_driver_filewrite);
    ZU_WEX_BIND(c, zu_driver_fileseek);
    ZU_WEX_BIND(c, zu_driver_filetell);
    ZU_WEX_BIND(c, zu_driver_fileclose);
    ZU_WEX_BIND(c, zu_driver_filekill);
    // First and next are checked and the close is plain; directories and volumes below repeat this
    // pattern, so a new enumeration should be bound the same way.
    ZU_DRIVER_BINDCHECKED(c, zu_driver_getfirstfile);
    ZU_DRIVER_BINDCHECKED(c, zu_driver_getnextfile);
    ZU_WEX_BIND(c, zu_driver_closegetfile);
    ZU_DRIVER_BINDCHECKED(c, zu_driver_getfirstdirectory);
    ZU_DRIVER_BINDCHECKED(c, zu_driver_getnextdirectory);
    ZU_WEX_BIND(c, zu_driver_closegetdirectory);
    ZU_DRIVER_BINDCHECKED(c, zu_driver_getfirstvolume);
    ZU_DRIVER_BINDCHECKED(c, zu_driver_getnextvolume);
    ZU_WEX_BIND(c, zu_driver_closegetvolume);
    ZU_DRIVER_BINDCHECKED(c, zu_driver_getcurrentdirectory);
    ZU_WEX_BIND(c, zu_driver_setcurrentdirectory);
    ZU_WEX_BIND(c, zu_driver_setrootdirectory);
    ZU_WEX_BIND(c, zu_driver_setparentdirectory);
    ZU_WEX_BIND(c, zu_driver_createdirectory);
    ZU_WEX_BIND(c, zu_driver_deletedirectory);
    ZU_DRIVER_BINDCHECKED(c, zu_driver_getcurrentvolume);
    ZU_WEX_BIND(c, zu_driver_setcurrentvolume);
    // Loading is checked and saving is plain, following the rule above the macro: the checked form
    // is for buffers that the operation writes into.
    ZU_DRIVER_BINDCHECKED(c, zu_driver_memorycardload, .handles = 0);
    ZU_WEX_BIND(c, zu_driver_memorycardsave);
    ZU_WEX_BIND(c, zu_driver_openlibrary);
    // Looking up and closing are checked, unlike opening: a null among their checked arguments
    // stops as a script error before the driver is called.
    ZU_DRIVER_BINDCHECKED(c, zu_driver_getlibrary);
    ZU_DRIVER_BINDCHECKED(c, zu_driver_closelibrary);
    ZU_WEX_BIND(c, zu_driver_execute);
    ZU_WEX_BIND(c, zu_driver_run);
    ZU_WEX_BIND(c, zu_driver_exception);
    ZU_WEX_BIND(c, zu_driver_exit);
    ZU_WEX_BIND(c, zu_driver_issoundenabled);
    ZU_WEX_BIND(c, zu_driver_soundinit);
    ZU_WEX_BIND(c, zu_driver_soundreset);
    ZU_WEX_BIND(c, zu_driver_soundplay);
    ZU_WEX_BIND(c, zu_driver_soundstop);
    ZU_WEX_BIND(c, zu_driver_soundupdate);
    ZU_WEX_BIND(c, zu_driver_soundpause);
    ZU_WEX_BIND(c, zu_driver_soundresume);
    ZU_WEX_BIND(c, zu_driver_soundmixer);
    ZU_WEX_BIND(c, zu_driver_soundgetstate);
    ZU_WEX_BIND(c, zu_driver_soundgetpos);
    ZU_WEX_BIND(c, zu_driver_soundgetvolume);
    ZU_WEX_BIND(c, zu_driver_soundgetpitch);
    ZU_WEX_BIND(c, zu_driver_soundgetpanning);
    ZU_WEX_BIND(c, zu_driver_soundinitdoublebuffer);
    ZU_WEX_BIND(c, zu_driver_soundwritedoublebuffer);
    ZU_WEX_BIND(c, zu_driver_soundresetdoublebuffer);
    // A script has no type for a native function pointer, so the wrapper takes a plain address and
    // casts it.
    ZU_WEX_BINDAS(c, "zu_driver_threadcreate", zu_gdriver_threadcreate);
    ZU_WEX_BIND(c, zu_driver_networkinstall);
    ZU_WEX_BIND(c, zu_driver_networkuninstall);
    ZU_WEX_BIND(c, zu_driver_networkisenabled);
    ZU_WEX_BIND(c, zu_driver_networkserverconnect);
    ZU_WEX_BIND(c, zu_driver_networkclientconnect);
    ZU_WEX_BIND(c, zu_driver_networkdisconnect);
    ZU_WEX_BIND(c, zu_driver_networkread);
    ZU_WEX_BIND(c, zu_driver_networkwrite);
    ZU_WEX_BIND(c, zu_driver_networkgetstatus);
    // These two hooks return nonzero when they have done the work. zu_dsp_fill and zu_dsp_move
    // fall back to their own loops on zero, and a script that calls the hooks directly has to test
    // the result in the same way.
    ZU_WEX_BIND(c, zu_driver_dspfill);
    ZU_WEX_BIND(c, zu_driver_dspmove);
    ZU_WEX_BIND(c, zu_driver_rotatepts2d);
    ZU_WEX_BIND(c, zu_driver_rotateblendpts2d);
    ZU_WEX_BIND(c, zu_driver_rotatepts2dfix);
    ZU_WEX_BIND(c, zu_driver_rotateblendpts2dfix);
    // Scripts fill their point jobs by offset, so the 13-word layout of zu_tdrivertransform is
    // part of this interface. Moving a field would break them without any error at registration.
    ZU_WEX_BIND(c, zu_driver_rotatepts3d);
    ZU_WEX_BIND(c, zu_driver_rotatepts3dfix);
    ZU_WEX_BIND(c, zu_driver_rotateblendpts3d);
    ZU_WEX_BIND(c, zu_driver_rotateblendpts3dfix);
    ZU_WEX_BIND(c, zu_driver_rotatenorm3d);
    ZU_WEX_BIND(c, zu_driver_rotateblendnorm3d);
    ZU_WEX_BIND(c, zu_driver_morph3d);
    // The hardware renderer.
    ZU_WEX_BIND(c, zu_driver_render3dinstall);
    ZU_WEX_BIND(c, zu_driver_render3duninstall);
    ZU_WEX_BIND(c, zu_driver_render3dstart);
    ZU_WEX_BIND(c, zu_driver_render3dstop);
    ZU_WEX_BIND(c, zu_driver_render3dshader);
    ZU_WEX_BIND(c, zu_driver_render3dbegin);
    ZU_WEX_BIND(c, zu_driver_render3dvertex);
    ZU_WEX_BIND(c, zu_driver_render3dend);
    ZU_WEX_BIND(c, zu_driver_render3dclearscreen);
    ZU_WEX_BIND(c, zu_driver_render3dsetstaticcamera);
    ZU_WEX_BIND(c, zu_driver_render3daddstaticlight);
    // The plain form is enough for a null array: loading then treats the count as 0, and unloading
    // skips the reset of the handles.
    ZU_WEX_BIND(c, zu_driver_render3dloadmaterial);
    ZU_WEX_BIND(c, zu_driver_render3dunloadmaterial);
    ZU_WEX_BIND(c, zu_driver_render3dgettexturesize);
    ZU_WEX_BIND(c, zu_driver_render3dupdatematerial);
    ZU_WEX_BIND(c, zu_driver_render3dscreentomaterial);
    // The buffer must hold width times height 16-bit pixels, so 320 by 240 needs 153600 bytes. A
    // null buffer or a size of zero or less returns with nothing written.
    ZU_WEX_BIND(c, zu_driver_render3dscreencapture);
    ZU_WEX_BIND(c, zu_driver_render3dloadstaticgeom);
    ZU_WEX_BIND(c, zu_driver_render3dunloadstaticgeom);
    ZU_WEX_BIND(c, zu_driver_render3ddrawstaticgeom);
    ZU_WEX_BIND(c, zu_driver_render3dloaddynamicgeom);
    ZU_WEX_BIND(c, zu_driver_render3dunloaddynamicgeom);
    ZU_WEX_BIND(c, zu_driver_render3ddrawdynamicgeom);
    ZU_WEX_BIND(c, zu_driver_extrun);
    ZU_WEX_BIND(c, zu_driver_extgetint);
    ZU_WEX_BIND(c, zu_driver_extgetfloat);
    ZU_WEX_BIND(c, zu_driver_extgetvoid);
    ZU_WEX_BIND(c, zu_driver_extsetint);
    ZU_WEX_BIND(c, zu_driver_extsetfloat);
    ZU_WEX_BIND(c, zu_driver_extsetvoid);
    // The value is fixed: no outcome of the registrations above is gathered into it.
    return 0;
}
