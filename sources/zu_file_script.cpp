// Velkoran Zu file layer: script bindings.
#include "zu_file.h"

#include "zu_wex.h"
#include "zu_wextools.h"

// Script bindings -----------------------------------------------------------

namespace {

int32_t argint(int index)
{
    int32_t v = 0;
    zu_wex_getargumentint(index, &v);
    return v;
}

void *argvoid(int index)
{
    void *v = nullptr;
    zu_wex_getargumentvoid(index, &v);
    return v;
}

int32_t zu_gfile_ginstall(void)
{
    zu_twex *c = static_cast<zu_twex *>(argvoid(0));
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_file_ginstall(c);
}

int32_t zu_gfile_open(void)
{
    tstr name;
    zu_wex_getargumentstring(0, name);
    int handle = -1;
    zu_file_open(name, &handle, argint(2));
    zu_wex_setargumentint(1, handle);
    return 0;
}

// Byte transfers report a null buffer and fail with -1.
template <auto F> int32_t buffered(void)
{
    if (argvoid(1) == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return -1;
    }
    return zu_wex_wrap<F>();
}

int32_t zu_gfile_asyncread(void)
{
    zu_tfileasync *job = static_cast<zu_tfileasync *>(argvoid(0));
    if (job == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_file_asyncread(job);
}

int32_t zu_gfile_asyncstop(void)
{
    zu_tfileasync *job = static_cast<zu_tfileasync *>(argvoid(0));
    if (job == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    zu_file_asyncstop(job);
    return 0;
}

int32_t zu_gfile_writelong(void)
{
    int32_t v = 0;
    zu_wex_getargumentlong(1, &v);
    return zu_file_writelong(argint(0), v);
}

int32_t zu_gfile_memorycardload(void)
{
    tstr name;
    zu_wex_getargumentstring(0, name);
    void *data = nullptr;
    int size = 0;
    int r = zu_file_memorycardload(name, &data, &size);
    zu_wex_setargumentvoid(1, data);
    zu_wex_setargumentint(2, size);
    return r;
}

} // namespace

#define ZU_FILE_BINDREAD(c, op, T, SET) zu_wex_registerintfunction((c), #op, zu_wex_wrapread<T, op, SET>)

int zu_file_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_file_ginstall", zu_gfile_ginstall);
    ZU_WEX_BIND(c, zu_file_getcachesize);
    ZU_WEX_BIND(c, zu_file_setcachesize);
    zu_wex_registerintfunction(c, "zu_file_open", zu_gfile_open);
    zu_wex_registerintfunction(c, "zu_file_read", buffered<zu_file_read>);
    zu_wex_registerintfunction(c, "zu_file_readcpu", buffered<zu_file_readcpu>);
    ZU_WEX_BIND(c, zu_file_asyncstart);
    zu_wex_registerintfunction(c, "zu_file_asyncread", zu_gfile_asyncread);
    zu_wex_registerintfunction(c, "zu_file_asyncstop", zu_gfile_asyncstop);
    zu_wex_registerintfunction(c, "zu_file_write", buffered<zu_file_write>);
    zu_wex_registerintfunction(c, "zu_file_writecpu", buffered<zu_file_writecpu>);
    ZU_WEX_BIND(c, zu_file_readdata);
    ZU_WEX_BIND(c, zu_file_writedata);
    ZU_FILE_BINDREAD(c, zu_file_readint8, int, zu_wex_setargumentint);
    ZU_WEX_BIND(c, zu_file_writeint8);
    ZU_FILE_BINDREAD(c, zu_file_readuint8, int, zu_wex_setargumentint);
    ZU_FILE_BINDREAD(c, zu_file_readint16, int, zu_wex_setargumentint);
    ZU_WEX_BIND(c, zu_file_writeint16);
    ZU_FILE_BINDREAD(c, zu_file_readuint16, int, zu_wex_setargumentint);
    ZU_FILE_BINDREAD(c, zu_file_readint32, int, zu_wex_setargumentint);
    ZU_WEX_BIND(c, zu_file_writeint32);
    ZU_FILE_BINDREAD(c, zu_file_readuint32, int, zu_wex_setargumentint);
    ZU_FILE_BINDREAD(c, zu_file_readint64, int, zu_wex_setargumentint);
    ZU_WEX_BIND(c, zu_file_writeint64);
    ZU_FILE_BINDREAD(c, zu_file_readuint64, int, zu_wex_setargumentint);
    ZU_FILE_BINDREAD(c, zu_file_readfloat32, float, zu_wex_setargumentfloat);
    ZU_WEX_BIND(c, zu_file_writefloat32);
    ZU_FILE_BINDREAD(c, zu_file_readfloat64, float, zu_wex_setargumentfloat);
    ZU_WEX_BIND(c, zu_file_writefloat64);
    ZU_FILE_BINDREAD(c, zu_file_readint, int, zu_wex_setargumentint);
    ZU_WEX_BIND(c, zu_file_writeint);
    ZU_FILE_BINDREAD(c, zu_file_readfloat, float, zu_wex_setargumentfloat);
    ZU_WEX_BIND(c, zu_file_writefloat);
    ZU_FILE_BINDREAD(c, zu_file_readlong, int32_t, zu_wex_setargumentlong);
    zu_wex_registerintfunction(c, "zu_file_writelong", zu_gfile_writelong);
    zu_wex_registerintfunction(c, "zu_file_readvoid", zu_wex_wrapread<void *, zu_file_readvoid, zu_wex_setargumentvoid>);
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
    zu_wex_registerintfunction(c, "zu_file_memorycardload", zu_gfile_memorycardload);
    return 0;
}
