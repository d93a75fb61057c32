// Velkoran Zu file layer: script bindings.
#include "zu_file.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

// Script bindings -----------------------------------------------------------

namespace {

// Reports name this file.
constexpr char filefile[] = __FILE__;

// Long values travel with the long kind's reader and writer.
int zu_gfile_readlong(int handle, uint32_t *value)
{
    // The long reader takes an int32_t, so the value passes through a signed local that starts at
    // 0. The cast back keeps the 32 bits: a stored -1 reaches the script as 4294967295. value is
    // written whatever the reader returned, so it must point to real storage.
    int32_t v = 0;
    int r = zu_file_readlong(handle, &v);
    *value = (uint32_t)v;
    return r;
}

// The same cast the other way: 4294967295 is handed on as -1, and the read wrapper's cast turns it
// back.
int zu_gfile_writelong(int handle, uint32_t value) { return zu_file_writelong(handle, (int32_t)value); }

} // namespace

// Typed reads, the open and the memory card write their values back into
// the script's arguments; a null buffer or job is a script error.
#define ZU_FILE_BINDCHECKED(c, operation, ...)                                                                         \
    ZU_WEX_BINDCHECKEDAS((c), #operation, operation, filefile __VA_OPT__(, ) __VA_ARGS__)

// The checked macro turns each function's C++ name into its script name, so renaming a function
// here also renames what scripts call.
int zu_file_ginstall(zu_twex *c)
{
    // With no options given, __VA_OPT__ drops the comma and the argument list ends at filefile;
    // the remaining options keep their defaults.
    ZU_FILE_BINDCHECKED(c, zu_file_ginstall);
    ZU_WEX_BIND(c, zu_file_getcachesize);
    ZU_WEX_BIND(c, zu_file_setcachesize);
    // Bindings that hand a value back through an argument pass .handles = 0.
    ZU_FILE_BINDCHECKED(c, zu_file_open, .handles = 0);
    // Bit 1 of .handles matches the buffer, which is argument 1 counting from zero. The four calls
    // that move a script's buffer are the ones that also set .fail. Keep .handles before .fail,
    // since C++ designated initialisers must follow the order of the members.
    ZU_FILE_BINDCHECKED(c, zu_file_read, .handles = 0b10, .fail = -1);
    ZU_FILE_BINDCHECKED(c, zu_file_readcpu, .handles = 0b10, .fail = -1);
    ZU_WEX_BIND(c, zu_file_asyncstart);
    ZU_FILE_BINDCHECKED(c, zu_file_asyncread);
    ZU_FILE_BINDCHECKED(c, zu_file_asyncstop);
    ZU_FILE_BINDCHECKED(c, zu_file_write, .handles = 0b10, .fail = -1);
    ZU_FILE_BINDCHECKED(c, zu_file_writecpu, .handles = 0b10, .fail = -1);
    ZU_WEX_BIND(c, zu_file_readdata);
    ZU_WEX_BIND(c, zu_file_writedata);
    // From here on the typed reads are checked because they need a place to put their value, while
    // the matching writes take the value itself and use the plain binding.
    ZU_FILE_BINDCHECKED(c, zu_file_readint8, .handles = 0);
    ZU_WEX_BIND(c, zu_file_writeint8);
    ZU_FILE_BINDCHECKED(c, zu_file_readuint8, .handles = 0);
    ZU_FILE_BINDCHECKED(c, zu_file_readint16, .handles = 0);
    ZU_WEX_BIND(c, zu_file_writeint16);
    ZU_FILE_BINDCHECKED(c, zu_file_readuint16, .handles = 0);
    ZU_FILE_BINDCHECKED(c, zu_file_readint32, .handles = 0);
    ZU_WEX_BIND(c, zu_file_writeint32);
    ZU_FILE_BINDCHECKED(c, zu_file_readuint32, .handles = 0);
    ZU_FILE_BINDCHECKED(c, zu_file_readint64, .handles = 0);
    ZU_WEX_BIND(c, zu_file_writeint64);
    ZU_FILE_BINDCHECKED(c, zu_file_readuint64, .handles = 0);
    ZU_FILE_BINDCHECKED(c, zu_file_readfloat32, .handles = 0);
    ZU_WEX_BIND(c, zu_file_writefloat32);
    ZU_FILE_BINDCHECKED(c, zu_file_readfloat64, .handles = 0);
    ZU_WEX_BIND(c, zu_file_writefloat64);
    ZU_FILE_BINDCHECKED(c, zu_file_readint, .handles = 0);
    ZU_WEX_BIND(c, zu_file_writeint);
    ZU_FILE_BINDCHECKED(c, zu_file_readfloat, .handles = 0);
    ZU_WEX_BIND(c, zu_file_writefloat);
    // The names are spelled out because scripts must see the public name and not the wrapper's,
    // which the stringizing macro would give.
    ZU_WEX_BINDCHECKEDAS(c, "zu_file_readlong", zu_gfile_readlong, filefile, .handles = 0);
    ZU_WEX_BINDAS(c, "zu_file_writelong", zu_gfile_writelong);
    ZU_FILE_BINDCHECKED(c, zu_file_readvoid, .handles = 0);
    ZU_WEX_BIND(c, zu_file_writevoid);
    ZU_WEX_BIND(c, zu_file_readstring);
    ZU_WEX_BIND(c, zu_file_writestring);
    ZU_WEX_BIND(c, zu_file_readpackedstring);
    ZU_WEX_BIND(c, zu_file_writepackedstring);
    ZU_WEX_BIND(c, zu_file_seek);
    ZU_WEX_BIND(c, zu_file_getpos);
    ZU_WEX_BIND(c, zu_file_resetcache);
    ZU_WEX_BIND(c, zu_file_close);
    ZU_WEX_BIND(c, zu_file_kill);
    ZU_WEX_BIND(c, zu_file_getsize);
    ZU_WEX_BIND(c, zu_file_copy);
    ZU_WEX_BIND(c, zu_file_append);
    ZU_WEX_BIND(c, zu_file_middle);
    ZU_WEX_BIND(c, zu_file_backup);
    ZU_WEX_BIND(c, zu_file_getfirstfile);
    ZU_WEX_BIND(c, zu_file_getnextfile);
    ZU_WEX_BIND(c, zu_file_closegetfile);
    ZU_WEX_BIND(c, zu_file_getfirstdirectory);
    ZU_WEX_BIND(c, zu_file_getnextdirectory);
    ZU_WEX_BIND(c, zu_file_closegetdirectory);
    ZU_WEX_BIND(c, zu_file_getfirstvolume);
    ZU_WEX_BIND(c, zu_file_getnextvolume);
    ZU_WEX_BIND(c, zu_file_closegetvolume);
    ZU_WEX_BIND(c, zu_file_getcurrentdirectory);
    ZU_WEX_BIND(c, zu_file_setcurrentdirectory);
    ZU_WEX_BIND(c, zu_file_setrootdirectory);
    ZU_WEX_BIND(c, zu_file_setparentdirectory);
    ZU_WEX_BIND(c, zu_file_createdirectory);
    ZU_WEX_BIND(c, zu_file_deletedirectory);
    ZU_WEX_BIND(c, zu_file_getcurrentvolume);
    ZU_WEX_BIND(c, zu_file_setcurrentvolume);
    ZU_WEX_BIND(c, zu_file_createdirectoryrecursive);
    ZU_WEX_BIND(c, zu_file_deletedirectoryrecursive);
    ZU_WEX_BIND(c, zu_file_memorycardsave);
    // Loading hands a value back through an argument, so it is bound like the typed reads; saving
    // is not.
    ZU_FILE_BINDCHECKED(c, zu_file_memorycardload, .handles = 0);
    return 0;
}
