// Velkoran Zu kernel: script bindings of the kernel, its plug-in registry
// and its tools.
#include "zu_velkoran.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

// Script bindings -----------------------------------------------------------

namespace {

// Reports name the kernel's own source file.
constexpr zu_twexsourcefile kernelfile(__FILE__, "zu_velkoran.cpp");

// (label, int, float and pointer variables that receive $d0, $f0, $a0):
// written back only when a plug-in ran, which no typed binding can say.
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

typedef int tpluginlaunch(const char *label, int32_t *d, float *f, void **a);

} // namespace

int zu_velkoran_ginstall(zu_twex *wexclass)
{
    ZU_WEX_BINDCHECKEDAS(wexclass, "zu_velkoran_ginstall", zu_velkoran_ginstall, zu_twexsourcetext<kernelfile>::text);
    ZU_WEX_BIND(wexclass, zu_velkoran_install);
    ZU_WEX_BIND(wexclass, zu_velkoran_uninstall);
    ZU_WEX_BIND(wexclass, zu_velkoran_getname);
    ZU_WEX_BIND(wexclass, zu_velkoran_getversion);
    ZU_WEX_BIND(wexclass, zu_velkoran_getstartupdirectory);
    ZU_WEX_BIND(wexclass, zu_velkoran_getfilebufferpointer);
    ZU_WEX_BIND(wexclass, zu_velkoran_getfilebuffersize);
    ZU_WEX_BIND(wexclass, zu_velkoran_updateoption);
    ZU_WEX_BIND(wexclass, zu_velkoran_option);
    ZU_WEX_BINDCHECKEDAS(wexclass, "zu_velkoran_insertplugin", zu_velkoran_insertplugin,
                         zu_twexsourcetext<kernelfile>::text);
    ZU_WEX_BIND(wexclass, zu_velkoran_deleteplugin);
    ZU_WEX_BIND(wexclass, zu_velkoran_getnbplugin);
    ZU_WEX_BIND(wexclass, zu_velkoran_getindexedplugin);
    ZU_WEX_BIND(wexclass, zu_velkoran_getnamedplugin);
    ZU_WEX_BIND(wexclass, zu_velkoran_pluginload);
    ZU_WEX_BIND(wexclass, zu_velkoran_pluginclose);
    ZU_WEX_REGISTERDECLARED(wexclass, "zu_velkoran_pluginlaunch", tpluginlaunch, zu_gvelkoran_pluginlaunch, ZU_WEX_INT);
    ZU_WEX_BIND(wexclass, zu_velkoran_installeng3d);
    ZU_WEX_BIND(wexclass, zu_velkoran_uninstalleng3d);
    ZU_WEX_BIND(wexclass, zu_velkoran_main);
    ZU_WEX_BIND(wexclass, zu_velkoran_display);
    zu_velkoran_toolsginstall(wexclass);
    return 0;
}

// The kernel tools ----------------------------------------------------------

// The dialogs' own results stay with the kernel: scripts get 0.
#define ZU_VELKORAN_BINDNORESULT(c, op)                                                                                \
    ZU_WEX_BINDCHECKEDAS(c, #op, op, zu_twexsourcetext<kernelfile>::text, .handles = 0, .answer = zu_wexanswer_zero)

void zu_velkoran_toolsginstall(zu_twex *c)
{
    ZU_WEX_BIND(c, zu_velkoran_command);
    ZU_WEX_BIND(c, zu_velkoran_loadwex);
    // $d0, $f0 and $a0 of the run go into arguments 1 to 3.
    ZU_WEX_BINDCHECKEDAS(c, "zu_velkoran_runwex", zu_velkoran_runwex, zu_twexsourcetext<kernelfile>::text,
                         .handles = 0);
    ZU_VELKORAN_BINDNORESULT(c, zu_velkoran_extractfilevirtual);
    ZU_VELKORAN_BINDNORESULT(c, zu_velkoran_attachfilevirtual);
    ZU_VELKORAN_BINDNORESULT(c, zu_velkoran_packfile);
    ZU_VELKORAN_BINDNORESULT(c, zu_velkoran_unpackfile);
    ZU_WEX_BIND(c, zu_velkoran_benchmark);
}
