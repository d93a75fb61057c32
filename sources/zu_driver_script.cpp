// Velkoran Zu driver: script bindings.
#include "zu_driver.h"

#include "zu_wex.h"
#include "zu_wextools.h"

// ---------------------------------------------------------------------------
// Script bindings.

namespace {

int32_t addr(const void *p) { return (int32_t)zu_addr32(p); }

// A wrapper that writes a text into the script's buffer reads the buffer by
// address; a null buffer is a script error.
#define BUFFERARG(name, index)                                                                                         \
    char *name = static_cast<char *>(zu_wex_argvoid(index));                                                                  \
    if (name == nullptr) {                                                                                             \
        zu_wextools_error(__FILE__, __LINE__);                                                                         \
        return 0;                                                                                                      \
    }

#define STRINGARG(name, index)                                                                                         \
    tstr name;                                                                                                         \
    zu_wex_getargumentstring(index, name)

int32_t zu_gdriver_ginstall(void)
{
    zu_twex *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_driver_ginstall(c);
}

int32_t zu_gdriver_start(void)
{
    STRINGARG(commandline, 0);
    return addr(zu_driver_start(commandline, zu_wex_argint(1), static_cast<const char *>(zu_wex_argvoid(2))));
}

int32_t zu_gdriver_stop(void)
{
    zu_texternplugin *table = static_cast<zu_texternplugin *>(zu_wex_argvoid(0));
    if (table == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_driver_stop(table);
}

int32_t zu_gdriver_getexternplugin(void) { return addr(zu_driver_getexternplugin()); }

int32_t zu_gdriver_setexternplugin(void)
{
    zu_texternplugin *table = static_cast<zu_texternplugin *>(zu_wex_argvoid(0));
    if (table == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    zu_driver_setexternplugin(table);
    return 0;
}

int32_t zu_gdriver_getmachinetype(void) { return zu_driver_getmachinetype(); }
int32_t zu_gdriver_getmachinename(void) { return addr(zu_driver_getmachinename()); }

int32_t zu_gdriver_gethardwareserial(void)
{
    BUFFERARG(buffer, 0);
    zu_driver_gethardwareserial(buffer);
    return 0;
}

int32_t zu_gdriver_getdate(void)
{
    int date = 0, time = 0;
    zu_driver_getdate(&date, &time);
    zu_wex_setargumentint(0, date);
    zu_wex_setargumentint(1, time);
    return 0;
}

int32_t zu_gdriver_isconsolemode(void) { return zu_driver_isconsolemode(); }
float zu_gdriver_getznearlimit(void) { return zu_driver_getznearlimit(); }
float zu_gdriver_getzfarlimit(void) { return zu_driver_getzfarlimit(); }

int32_t zu_gdriver_getexecutablefilename(void)
{
    BUFFERARG(buffer, 0);
    zu_driver_getexecutablefilename(buffer);
    return 0;
}

int32_t zu_gdriver_printconsol(void)
{
    STRINGARG(text, 0);
    zu_driver_printconsol(text);
    return 0;
}

int32_t zu_gdriver_inputconsol(void)
{
    STRINGARG(prompt, 0);
    BUFFERARG(buffer, 1);
    zu_driver_inputconsol(prompt, buffer);
    return 0;
}

int32_t zu_gdriver_messagebox(void)
{
    STRINGARG(text, 0);
    zu_driver_messagebox(text);
    return 0;
}

int32_t zu_gdriver_inkey(void) { return zu_driver_inkey(); }

int32_t zu_gdriver_installkeyboard(void)
{
    zu_driver_installkeyboard();
    return 0;
}

int32_t zu_gdriver_uninstallkeyboard(void)
{
    zu_driver_uninstallkeyboard();
    return 0;
}

int32_t zu_gdriver_getfasttimer(void) { return zu_driver_getfasttimer(); }
int32_t zu_gdriver_gettimer(void) { return zu_driver_gettimer(); }

int32_t zu_gdriver_sleep(void)
{
    zu_driver_sleep(zu_wex_argint(0));
    return 0;
}

float zu_gdriver_sqrt(void) { return zu_driver_sqrt(zu_wex_argfloat(0)); }

int32_t zu_gdriver_memalloc(void) { return addr(zu_driver_memalloc((uint32_t)zu_wex_argint(0))); }

int32_t zu_gdriver_memdealloc(void)
{
    zu_driver_memdealloc(zu_wex_argvoid(0));
    return 0;
}

int32_t zu_gdriver_memrealloc(void) { return addr(zu_driver_memrealloc(zu_wex_argvoid(0), (uint32_t)zu_wex_argint(1))); }

int32_t zu_gdriver_convertnametofilesystem(void)
{
    BUFFERARG(name, 0);
    zu_driver_convertnametofilesystem(name);
    return 0;
}

int32_t zu_gdriver_convertnamefromfilesystem(void)
{
    BUFFERARG(name, 0);
    zu_driver_convertnamefromfilesystem(name);
    return 0;
}

int32_t zu_gdriver_fileopen(void)
{
    STRINGARG(name, 0);
    int size = 0;
    void *handle = zu_driver_fileopen(name, zu_wex_argint(1), &size);
    if (handle != nullptr) zu_wex_setargumentint(2, size);
    return addr(handle);
}

int32_t zu_gdriver_fileread(void) { return zu_driver_fileread(zu_wex_argvoid(0), zu_wex_argvoid(1), zu_wex_argint(2)); }
int32_t zu_gdriver_fileisasyncready(void) { return zu_driver_fileisasyncready(zu_wex_argvoid(0)); }
int32_t zu_gdriver_filereadasync(void) { return zu_driver_filereadasync(zu_wex_argvoid(0), zu_wex_argvoid(1), zu_wex_argint(2)); }

int32_t zu_gdriver_fileasyncstop(void)
{
    zu_driver_fileasyncstop(zu_wex_argvoid(0));
    return 0;
}

int32_t zu_gdriver_filewrite(void) { return zu_driver_filewrite(zu_wex_argvoid(0), zu_wex_argvoid(1), zu_wex_argint(2)); }
int32_t zu_gdriver_fileseek(void) { return zu_driver_fileseek(zu_wex_argvoid(0), zu_wex_argint(1), zu_wex_argint(2)); }
int32_t zu_gdriver_filetell(void) { return zu_driver_filetell(zu_wex_argvoid(0)); }

int32_t zu_gdriver_fileclose(void)
{
    zu_driver_fileclose(zu_wex_argvoid(0));
    return 0;
}

int32_t zu_gdriver_filekill(void)
{
    STRINGARG(name, 0);
    return zu_driver_filekill(name);
}

#define LISTING(wrapper, operation)                                                                                    \
    int32_t wrapper(void)                                                                                              \
    {                                                                                                                  \
        BUFFERARG(name, 0);                                                                                            \
        operation(name);                                                                                               \
        return 0;                                                                                                      \
    }

LISTING(zu_gdriver_getfirstfile, zu_driver_getfirstfile)
LISTING(zu_gdriver_getnextfile, zu_driver_getnextfile)
LISTING(zu_gdriver_getfirstdirectory, zu_driver_getfirstdirectory)
LISTING(zu_gdriver_getnextdirectory, zu_driver_getnextdirectory)
LISTING(zu_gdriver_getfirstvolume, zu_driver_getfirstvolume)
LISTING(zu_gdriver_getnextvolume, zu_driver_getnextvolume)
LISTING(zu_gdriver_getcurrentdirectory, zu_driver_getcurrentdirectory)
LISTING(zu_gdriver_getcurrentvolume, zu_driver_getcurrentvolume)

int32_t zu_gdriver_closegetfile(void)
{
    zu_driver_closegetfile();
    return 0;
}

int32_t zu_gdriver_closegetdirectory(void)
{
    zu_driver_closegetdirectory();
    return 0;
}

int32_t zu_gdriver_closegetvolume(void)
{
    zu_driver_closegetvolume();
    return 0;
}

int32_t zu_gdriver_setcurrentdirectory(void)
{
    STRINGARG(name, 0);
    return zu_driver_setcurrentdirectory(name);
}

int32_t zu_gdriver_setrootdirectory(void)
{
    zu_driver_setrootdirectory();
    return 0;
}

int32_t zu_gdriver_setparentdirectory(void)
{
    zu_driver_setparentdirectory();
    return 0;
}

int32_t zu_gdriver_createdirectory(void)
{
    STRINGARG(name, 0);
    return zu_driver_createdirectory(name);
}

int32_t zu_gdriver_deletedirectory(void)
{
    STRINGARG(name, 0);
    return zu_driver_deletedirectory(name);
}

int32_t zu_gdriver_setcurrentvolume(void)
{
    STRINGARG(name, 0);
    return zu_driver_setcurrentvolume(name);
}

int32_t zu_gdriver_memorycardload(void)
{
    STRINGARG(name, 0);
    void *data = nullptr;
    int size = 0;
    int r = zu_driver_memorycardload(name, &data, &size);
    zu_wex_setargumentvoid(1, data);
    zu_wex_setargumentint(2, size);
    return r;
}

int32_t zu_gdriver_memorycardsave(void)
{
    STRINGARG(name, 0);
    return zu_driver_memorycardsave(name, zu_wex_argvoid(1), zu_wex_argint(2));
}

int32_t zu_gdriver_openlibrary(void)
{
    STRINGARG(name, 0);
    return addr(zu_driver_openlibrary(name));
}

int32_t zu_gdriver_getlibrary(void)
{
    void *library = zu_wex_argvoid(0);
    if (library == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    STRINGARG(entry, 1);
    return addr(zu_driver_getlibrary(library, entry));
}

int32_t zu_gdriver_closelibrary(void)
{
    void *library = zu_wex_argvoid(0);
    if (library == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    zu_driver_closelibrary(library);
    return 0;
}

int32_t zu_gdriver_execute(void)
{
    STRINGARG(program, 0);
    STRINGARG(arguments, 1);
    return zu_driver_execute(program, arguments);
}

int32_t zu_gdriver_run(void)
{
    STRINGARG(command, 0);
    STRINGARG(arguments, 1);
    return zu_driver_run(command, arguments);
}

int32_t zu_gdriver_exception(void) { zu_driver_exception(); }
int32_t zu_gdriver_exit(void) { zu_driver_exit(); }

int32_t zu_gdriver_threadcreate(void)
{
    // The script hands over a native function by its address.
    zu_tdriverthread function = reinterpret_cast<zu_tdriverthread>(zu_wex_argvoid(0));
    return zu_driver_threadcreate(function, zu_wex_argvoid(1));
}

int32_t zu_gdriver_networkinstall(void)
{
    zu_driver_networkinstall();
    return 0;
}

int32_t zu_gdriver_networkuninstall(void)
{
    zu_driver_networkuninstall();
    return 0;
}

int32_t zu_gdriver_networkisenabled(void) { return zu_driver_networkisenabled(); }

int32_t zu_gdriver_networkserverconnect(void)
{
    STRINGARG(address, 0);
    return addr(zu_driver_networkserverconnect(address));
}

int32_t zu_gdriver_networkclientconnect(void)
{
    STRINGARG(address, 0);
    return addr(zu_driver_networkclientconnect(address));
}

int32_t zu_gdriver_networkdisconnect(void)
{
    zu_driver_networkdisconnect(zu_wex_argvoid(0));
    return 0;
}

int32_t zu_gdriver_networkread(void) { return zu_driver_networkread(zu_wex_argvoid(0), zu_wex_argvoid(1), zu_wex_argint(2)); }
int32_t zu_gdriver_networkwrite(void) { return zu_driver_networkwrite(zu_wex_argvoid(0), zu_wex_argvoid(1), zu_wex_argint(2)); }
int32_t zu_gdriver_networkgetstatus(void) { return zu_driver_networkgetstatus(zu_wex_argvoid(0)); }

int32_t zu_gdriver_dspfill(void) { return zu_driver_dspfill(zu_wex_argvoid(0), zu_wex_argint(1), zu_wex_argint(2)); }
int32_t zu_gdriver_dspmove(void) { return zu_driver_dspmove(zu_wex_argvoid(0), zu_wex_argvoid(1), zu_wex_argint(2)); }

int32_t zu_gdriver_extrun(void)
{
    zu_driver_extrun(zu_wex_argint(0));
    return 0;
}

int32_t zu_gdriver_extgetint(void) { return zu_driver_extgetint(zu_wex_argint(0)); }
float zu_gdriver_extgetfloat(void) { return zu_driver_extgetfloat(zu_wex_argint(0)); }
int32_t zu_gdriver_extgetvoid(void) { return addr(zu_driver_extgetvoid(zu_wex_argint(0))); }

int32_t zu_gdriver_extsetint(void)
{
    zu_driver_extsetint(zu_wex_argint(0), zu_wex_argint(1));
    return 0;
}

int32_t zu_gdriver_extsetfloat(void)
{
    zu_driver_extsetfloat(zu_wex_argint(0), zu_wex_argfloat(1));
    return 0;
}

int32_t zu_gdriver_extsetvoid(void)
{
    zu_driver_extsetvoid(zu_wex_argint(0), zu_wex_argvoid(1));
    return 0;
}

} // namespace

// Registers every driver operation whose device implementation lives in this
// module's files and the device's screen, present and input pump, in the
// order of the driver's list, with the geometry hooks and the hardware
// renderer.
int zu_driver_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    zu_wex_registerintfunction(c, "zu_driver_ginstall", zu_gdriver_ginstall);
    zu_wex_registervoidfunction(c, "zu_driver_start", zu_gdriver_start);
    zu_wex_registerintfunction(c, "zu_driver_stop", zu_gdriver_stop);
    zu_wex_registervoidfunction(c, "zu_driver_getexternplugin", zu_gdriver_getexternplugin);
    zu_wex_registerintfunction(c, "zu_driver_setexternplugin", zu_gdriver_setexternplugin);
    zu_wex_registerintfunction(c, "zu_driver_getmachinetype", zu_gdriver_getmachinetype);
    zu_wex_registervoidfunction(c, "zu_driver_getmachinename", zu_gdriver_getmachinename);
    zu_wex_registerintfunction(c, "zu_driver_gethardwareserial", zu_gdriver_gethardwareserial);
    zu_wex_registerintfunction(c, "zu_driver_getdate", zu_gdriver_getdate);
    zu_wex_registerintfunction(c, "zu_driver_isconsolemode", zu_gdriver_isconsolemode);
    zu_wex_registerfloatfunction(c, "zu_driver_getznearlimit", zu_gdriver_getznearlimit);
    zu_wex_registerfloatfunction(c, "zu_driver_getzfarlimit", zu_gdriver_getzfarlimit);
    ZU_WEX_BIND(c, zu_driver_screensetmode);
    ZU_WEX_BIND(c, zu_driver_screengetsizex);
    ZU_WEX_BIND(c, zu_driver_screengetsizey);
    ZU_WEX_BIND(c, zu_driver_readinput);
    ZU_WEX_BIND(c, zu_driver_screenflush2d);
    ZU_WEX_BIND(c, zu_driver_screenflush3d);
    zu_wex_registerintfunction(c, "zu_driver_getexecutablefilename", zu_gdriver_getexecutablefilename);
    zu_wex_registerintfunction(c, "zu_driver_printconsol", zu_gdriver_printconsol);
    zu_wex_registerintfunction(c, "zu_driver_inputconsol", zu_gdriver_inputconsol);
    zu_wex_registerintfunction(c, "zu_driver_messagebox", zu_gdriver_messagebox);
    zu_wex_registerintfunction(c, "zu_driver_inkey", zu_gdriver_inkey);
    zu_wex_registerintfunction(c, "zu_driver_installkeyboard", zu_gdriver_installkeyboard);
    zu_wex_registerintfunction(c, "zu_driver_uninstallkeyboard", zu_gdriver_uninstallkeyboard);
    zu_wex_registerintfunction(c, "zu_driver_getfasttimer", zu_gdriver_getfasttimer);
    zu_wex_registerintfunction(c, "zu_driver_gettimer", zu_gdriver_gettimer);
    zu_wex_registerintfunction(c, "zu_driver_sleep", zu_gdriver_sleep);
    zu_wex_registerfloatfunction(c, "zu_driver_sqrt", zu_gdriver_sqrt);
    zu_wex_registervoidfunction(c, "zu_driver_memalloc", zu_gdriver_memalloc);
    zu_wex_registerintfunction(c, "zu_driver_memdealloc", zu_gdriver_memdealloc);
    zu_wex_registervoidfunction(c, "zu_driver_memrealloc", zu_gdriver_memrealloc);
    zu_wex_registerintfunction(c, "zu_driver_convertnametofilesystem", zu_gdriver_convertnametofilesystem);
    zu_wex_registerintfunction(c, "zu_driver_convertnamefromfilesystem", zu_gdriver_convertnamefromfilesystem);
    zu_wex_registervoidfunction(c, "zu_driver_fileopen", zu_gdriver_fileopen);
    zu_wex_registerintfunction(c, "zu_driver_fileread", zu_gdriver_fileread);
    zu_wex_registerintfunction(c, "zu_driver_fileisasyncready", zu_gdriver_fileisasyncready);
    zu_wex_registerintfunction(c, "zu_driver_filereadasync", zu_gdriver_filereadasync);
    zu_wex_registerintfunction(c, "zu_driver_fileasyncstop", zu_gdriver_fileasyncstop);
    zu_wex_registerintfunction(c, "zu_driver_filewrite", zu_gdriver_filewrite);
    zu_wex_registerintfunction(c, "zu_driver_fileseek", zu_gdriver_fileseek);
    zu_wex_registerintfunction(c, "zu_driver_filetell", zu_gdriver_filetell);
    zu_wex_registerintfunction(c, "zu_driver_fileclose", zu_gdriver_fileclose);
    zu_wex_registerintfunction(c, "zu_driver_filekill", zu_gdriver_filekill);
    zu_wex_registerintfunction(c, "zu_driver_getfirstfile", zu_gdriver_getfirstfile);
    zu_wex_registerintfunction(c, "zu_driver_getnextfile", zu_gdriver_getnextfile);
    zu_wex_registerintfunction(c, "zu_driver_closegetfile", zu_gdriver_closegetfile);
    zu_wex_registerintfunction(c, "zu_driver_getfirstdirectory", zu_gdriver_getfirstdirectory);
    zu_wex_registerintfunction(c, "zu_driver_getnextdirectory", zu_gdriver_getnextdirectory);
    zu_wex_registerintfunction(c, "zu_driver_closegetdirectory", zu_gdriver_closegetdirectory);
    zu_wex_registerintfunction(c, "zu_driver_getfirstvolume", zu_gdriver_getfirstvolume);
    zu_wex_registerintfunction(c, "zu_driver_getnextvolume", zu_gdriver_getnextvolume);
    zu_wex_registerintfunction(c, "zu_driver_closegetvolume", zu_gdriver_closegetvolume);
    zu_wex_registerintfunction(c, "zu_driver_getcurrentdirectory", zu_gdriver_getcurrentdirectory);
    zu_wex_registerintfunction(c, "zu_driver_setcurrentdirectory", zu_gdriver_setcurrentdirectory);
    zu_wex_registerintfunction(c, "zu_driver_setrootdirectory", zu_gdriver_setrootdirectory);
    zu_wex_registerintfunction(c, "zu_driver_setparentdirectory", zu_gdriver_setparentdirectory);
    zu_wex_registerintfunction(c, "zu_driver_createdirectory", zu_gdriver_createdirectory);
    zu_wex_registerintfunction(c, "zu_driver_deletedirectory", zu_gdriver_deletedirectory);
    zu_wex_registerintfunction(c, "zu_driver_getcurrentvolume", zu_gdriver_getcurrentvolume);
    zu_wex_registerintfunction(c, "zu_driver_setcurrentvolume", zu_gdriver_setcurrentvolume);
    zu_wex_registerintfunction(c, "zu_driver_memorycardload", zu_gdriver_memorycardload);
    zu_wex_registerintfunction(c, "zu_driver_memorycardsave", zu_gdriver_memorycardsave);
    zu_wex_registervoidfunction(c, "zu_driver_openlibrary", zu_gdriver_openlibrary);
    zu_wex_registervoidfunction(c, "zu_driver_getlibrary", zu_gdriver_getlibrary);
    zu_wex_registerintfunction(c, "zu_driver_closelibrary", zu_gdriver_closelibrary);
    zu_wex_registerintfunction(c, "zu_driver_execute", zu_gdriver_execute);
    zu_wex_registerintfunction(c, "zu_driver_run", zu_gdriver_run);
    zu_wex_registerintfunction(c, "zu_driver_exception", zu_gdriver_exception);
    zu_wex_registerintfunction(c, "zu_driver_exit", zu_gdriver_exit);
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
    zu_wex_registerintfunction(c, "zu_driver_threadcreate", zu_gdriver_threadcreate);
    zu_wex_registerintfunction(c, "zu_driver_networkinstall", zu_gdriver_networkinstall);
    zu_wex_registerintfunction(c, "zu_driver_networkuninstall", zu_gdriver_networkuninstall);
    zu_wex_registerintfunction(c, "zu_driver_networkisenabled", zu_gdriver_networkisenabled);
    zu_wex_registervoidfunction(c, "zu_driver_networkserverconnect", zu_gdriver_networkserverconnect);
    zu_wex_registervoidfunction(c, "zu_driver_networkclientconnect", zu_gdriver_networkclientconnect);
    zu_wex_registerintfunction(c, "zu_driver_networkdisconnect", zu_gdriver_networkdisconnect);
    zu_wex_registerintfunction(c, "zu_driver_networkread", zu_gdriver_networkread);
    zu_wex_registerintfunction(c, "zu_driver_networkwrite", zu_gdriver_networkwrite);
    zu_wex_registerintfunction(c, "zu_driver_networkgetstatus", zu_gdriver_networkgetstatus);
    zu_wex_registerintfunction(c, "zu_driver_dspfill", zu_gdriver_dspfill);
    zu_wex_registerintfunction(c, "zu_driver_dspmove", zu_gdriver_dspmove);
    ZU_WEX_BIND(c, zu_driver_rotatepts2d);
    ZU_WEX_BIND(c, zu_driver_rotateblendpts2d);
    ZU_WEX_BIND(c, zu_driver_rotatepts2dfix);
    ZU_WEX_BIND(c, zu_driver_rotateblendpts2dfix);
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
    ZU_WEX_BIND(c, zu_driver_render3dloadmaterial);
    ZU_WEX_BIND(c, zu_driver_render3dunloadmaterial);
    ZU_WEX_BIND(c, zu_driver_render3dgettexturesize);
    ZU_WEX_BIND(c, zu_driver_render3dupdatematerial);
    ZU_WEX_BIND(c, zu_driver_render3dscreentomaterial);
    ZU_WEX_BIND(c, zu_driver_render3dscreencapture);
    ZU_WEX_BIND(c, zu_driver_render3dloadstaticgeom);
    ZU_WEX_BIND(c, zu_driver_render3dunloadstaticgeom);
    ZU_WEX_BIND(c, zu_driver_render3ddrawstaticgeom);
    ZU_WEX_BIND(c, zu_driver_render3dloaddynamicgeom);
    ZU_WEX_BIND(c, zu_driver_render3dunloaddynamicgeom);
    ZU_WEX_BIND(c, zu_driver_render3ddrawdynamicgeom);
    zu_wex_registerintfunction(c, "zu_driver_extrun", zu_gdriver_extrun);
    zu_wex_registerintfunction(c, "zu_driver_extgetint", zu_gdriver_extgetint);
    zu_wex_registerfloatfunction(c, "zu_driver_extgetfloat", zu_gdriver_extgetfloat);
    zu_wex_registervoidfunction(c, "zu_driver_extgetvoid", zu_gdriver_extgetvoid);
    zu_wex_registerintfunction(c, "zu_driver_extsetint", zu_gdriver_extsetint);
    zu_wex_registerintfunction(c, "zu_driver_extsetfloat", zu_gdriver_extsetfloat);
    zu_wex_registerintfunction(c, "zu_driver_extsetvoid", zu_gdriver_extsetvoid);
    return 0;
}
