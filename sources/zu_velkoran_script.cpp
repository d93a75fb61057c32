// Velkoran Zu kernel: script bindings of the kernel, its plug-in registry
// and its tools.
#include "zu_velkoran.h"

#include "zu_wex.h"
#include "zu_wextools.h"

// Script bindings -----------------------------------------------------------

namespace {

// Reports name the kernel's own source file.
constexpr zu_twexsourcefile kernelfile(__FILE__, "zu_velkoran.cpp");

int32_t zu_gvelkoran_ginstall(void)
{
    zu_twex *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (c == nullptr) {
        zu_wextools_error(kernelfile.text, __LINE__);
        return 0;
    }
    return zu_velkoran_ginstall(c);
}

int32_t zu_gvelkoran_insertplugin(void)
{
    void *c = nullptr;
    zu_wex_getargumentvoid(0, &c);
    if (c == nullptr) {
        zu_wextools_error(kernelfile.text, __LINE__);
        return 0;
    }
    zu_velkoran_insertplugin(static_cast<zu_twex *>(c));
    return 0;
}

int32_t zu_gvelkoran_deleteplugin(void)
{
    int32_t index = 0;
    zu_wex_getargumentint(0, &index);
    zu_velkoran_deleteplugin(index);
    return 0;
}

int32_t zu_gvelkoran_getnbplugin(void) { return zu_velkoran_getnbplugin(); }

int32_t zu_gvelkoran_getindexedplugin(void)
{
    int32_t index = 0;
    zu_wex_getargumentint(0, &index);
    return (int32_t)zu_addr32(zu_velkoran_getindexedplugin(index));
}

int32_t zu_gvelkoran_getnamedplugin(void)
{
    tstr name;
    zu_wex_getargumentstring(0, name);
    return (int32_t)zu_addr32(zu_velkoran_getnamedplugin(name));
}

int32_t zu_gvelkoran_pluginload(void)
{
    zu_velkoran_pluginload();
    return 0;
}

int32_t zu_gvelkoran_pluginclose(void) { return zu_velkoran_pluginclose(); }

int32_t zu_gvelkoran_pluginlaunch(void)
{
    tstr label;
    int32_t d = 0;
    float f = 0.0f;
    void *a = nullptr;
    zu_wex_getargumentstring(0, label);
    zu_wex_getargumentint(1, &d);
    zu_wex_getargumentfloat(2, &f);
    zu_wex_getargumentvoid(3, &a);
    int ran = zu_velkoran_pluginlaunch(label, &d, &f, &a);
    if (ran) {
        zu_wex_setargumentint(1, d);
        zu_wex_setargumentfloat(2, f);
        zu_wex_setargumentvoid(3, a);
    }
    return ran;
}

} // namespace

int zu_velkoran_ginstall(zu_twex *wexclass)
{
    zu_wex_registerintfunction(wexclass, "zu_velkoran_ginstall", zu_gvelkoran_ginstall);
    ZU_WEX_BIND(wexclass, zu_velkoran_install);
    ZU_WEX_BIND(wexclass, zu_velkoran_uninstall);
    ZU_WEX_BIND(wexclass, zu_velkoran_getname);
    ZU_WEX_BIND(wexclass, zu_velkoran_getversion);
    ZU_WEX_BIND(wexclass, zu_velkoran_getstartupdirectory);
    ZU_WEX_BIND(wexclass, zu_velkoran_getfilebufferpointer);
    ZU_WEX_BIND(wexclass, zu_velkoran_getfilebuffersize);
    ZU_WEX_BIND(wexclass, zu_velkoran_updateoption);
    ZU_WEX_BIND(wexclass, zu_velkoran_option);
    zu_wex_registerintfunction(wexclass, "zu_velkoran_insertplugin", zu_gvelkoran_insertplugin);
    zu_wex_registerintfunction(wexclass, "zu_velkoran_deleteplugin", zu_gvelkoran_deleteplugin);
    zu_wex_registerintfunction(wexclass, "zu_velkoran_getnbplugin", zu_gvelkoran_getnbplugin);
    zu_wex_registervoidfunction(wexclass, "zu_velkoran_getindexedplugin", zu_gvelkoran_getindexedplugin);
    zu_wex_registervoidfunction(wexclass, "zu_velkoran_getnamedplugin", zu_gvelkoran_getnamedplugin);
    zu_wex_registerintfunction(wexclass, "zu_velkoran_pluginload", zu_gvelkoran_pluginload);
    zu_wex_registerintfunction(wexclass, "zu_velkoran_pluginclose", zu_gvelkoran_pluginclose);
    zu_wex_registerintfunction(wexclass, "zu_velkoran_pluginlaunch", zu_gvelkoran_pluginlaunch);
    ZU_WEX_BIND(wexclass, zu_velkoran_installeng3d);
    ZU_WEX_BIND(wexclass, zu_velkoran_uninstalleng3d);
    zu_velkoran_toolsginstall(wexclass);
    return 0;
}

// The kernel tools ----------------------------------------------------------

namespace {

int32_t zu_gvelkoran_command(void)
{
    tstr line;
    zu_wex_getargumentstring(0, line);
    return zu_velkoran_command(line);
}

int32_t zu_gvelkoran_loadwex(void) { return zu_wex_returnvoid(zu_velkoran_loadwex()); }

// (label, int, float and pointer variables that receive $d0, $f0, $a0)
int32_t zu_gvelkoran_runwex(void)
{
    tstr label;
    zu_wex_getargumentstring(0, label);
    int32_t d = zu_wex_argint(1);
    float f = zu_wex_argfloat(2);
    void *a = zu_wex_argvoid(3);
    zu_velkoran_runwex(label, &d, &f, &a);
    zu_wex_setargumentint(1, d);
    zu_wex_setargumentfloat(2, f);
    zu_wex_setargumentvoid(3, a);
    return 0;
}

template <int (*F)(void)> int32_t noresult(void)
{
    F();
    return 0;
}

int32_t zu_gvelkoran_benchmark(void)
{
    zu_velkoran_benchmark();
    return 0;
}

} // namespace

void zu_velkoran_toolsginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_velkoran_command", zu_gvelkoran_command);
    zu_wex_registervoidfunction(c, "zu_velkoran_loadwex", zu_gvelkoran_loadwex);
    zu_wex_registerintfunction(c, "zu_velkoran_runwex", zu_gvelkoran_runwex);
    zu_wex_registerintfunction(c, "zu_velkoran_extractfilevirtual", noresult<zu_velkoran_extractfilevirtual>);
    zu_wex_registerintfunction(c, "zu_velkoran_attachfilevirtual", noresult<zu_velkoran_attachfilevirtual>);
    zu_wex_registerintfunction(c, "zu_velkoran_packfile", noresult<zu_velkoran_packfile>);
    zu_wex_registerintfunction(c, "zu_velkoran_unpackfile", noresult<zu_velkoran_unpackfile>);
    zu_wex_registerintfunction(c, "zu_velkoran_benchmark", zu_gvelkoran_benchmark);
}

