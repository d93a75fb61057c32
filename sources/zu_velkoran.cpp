// Velkoran Zu kernel: state record, engine identity and the script plug-in
// registry.
#include "zu_velkoran.h"

#include "zu_mem.h"
#include "zu_wex.h"
#include "zu_winbox.h"

#include <cstring>
#include <strings.h>

// Holds the one kernel record and manages the script plug-ins listed in it. A class enters through
// zu_velkoran_insertplugin, which owns it from then on, and leaves through
// zu_velkoran_deleteplugin, with its install and uninstall labels run on the way. The close and
// launch dialogs fill their list in registry order, so the chosen row serves directly as the array
// index. The record has static storage and so starts zeroed, with no plug-ins.
tvelkoran ptr_tvelkoran;

namespace {

const char *const pluginlabels[4] = {"install", "uninstall", "getname", "main"};

void runlabel(zu_twex *wexclass, const char *label)
{
    zu_wex_execute(wexclass, zu_wex_getlabeladress(wexclass, label), 0, 0.0f, nullptr);
}

// The display name a plug-in's getname label leaves in $a0, or "".
const char *pluginname(zu_twex *wexclass)
{
    runlabel(wexclass, "getname");
    // The getter takes no class, so the result is read right after the run it belongs to.
    const char *name = static_cast<const char *>(zu_wex_getvariablearesult());
    return name == nullptr ? "" : name;
}

void listplugins()
{
    for (int i = 0; i < ptr_tvelkoran.nbplugin; i++)
        zu_winbox_addselect(0, pluginname(ptr_tvelkoran.plugin[i]), 0);
}

} // namespace

char *zu_velkoran_getname(void) { return ptr_tvelkoran.name; }
int zu_velkoran_getversion(void) { return ZU_VELKORAN_VERSION; }
char *zu_velkoran_getstartupdirectory(void) { return ptr_tvelkoran.startupdirectory; }
const void *zu_velkoran_getfilebufferpointer(void) { return zu_velkoran_filebuffer; }
int zu_velkoran_getfilebuffersize(void) { return ZU_VELKORAN_FILEBUFFERSIZE; }

// Takes ownership in each case: null is ignored, a class lacking one of the four labels is freed,
// and a complete one is stored until its deletion.
void zu_velkoran_insertplugin(zu_twex *wexclass)
{
    if (wexclass == nullptr) return;
    for (const char *label : pluginlabels)
        if (zu_wex_getlabeladress(wexclass, label) == -1) {
            zu_wex_free(wexclass);
            return;
        }
    int n = ptr_tvelkoran.nbplugin;
    ptr_tvelkoran.plugin =
        static_cast<zu_twex **>(zu_mem_realloc(ptr_tvelkoran.plugin, (n + 1) * (int)sizeof(zu_twex *)));
    ptr_tvelkoran.plugin[n] = wexclass;
    ptr_tvelkoran.nbplugin = n + 1;
    // Runs after the entry is counted, so the install script already finds its own plug-in in the
    // registry.
    runlabel(wexclass, "install");
}

void zu_velkoran_deleteplugin(int index)
{
    if (index < 0 || index >= ptr_tvelkoran.nbplugin) return;
    zu_twex *wexclass = ptr_tvelkoran.plugin[index];
    runlabel(wexclass, "uninstall");
    zu_wex_freelink(wexclass);
    int n = ptr_tvelkoran.nbplugin - 1;
    // Closes the gap and keeps the order: with 4 plug-ins and index 1, n is 3 and the 2 pointers
    // behind the removed one move down.
    memmove(ptr_tvelkoran.plugin + index, ptr_tvelkoran.plugin + index + 1, (size_t)(n - index) * sizeof(zu_twex *));
    ptr_tvelkoran.nbplugin = n;
    if (n == 0) {
        zu_mem_dealloc(ptr_tvelkoran.plugin);
        ptr_tvelkoran.plugin = nullptr;
    }
}

int zu_velkoran_getnbplugin(void) { return ptr_tvelkoran.plugin == nullptr ? 0 : ptr_tvelkoran.nbplugin; }

zu_twex *zu_velkoran_getindexedplugin(int index)
{
    if (index < 0 || index >= ptr_tvelkoran.nbplugin) return nullptr;
    return ptr_tvelkoran.plugin[index];
}

zu_twex *zu_velkoran_getnamedplugin(const char *name)
{
    if (name == nullptr) return nullptr;
    for (int i = 0; i < ptr_tvelkoran.nbplugin; i++)
        if (strcasecmp(pluginname(ptr_tvelkoran.plugin[i]), name) == 0) return ptr_tvelkoran.plugin[i];
    return nullptr;
}

void zu_velkoran_pluginload(void) { zu_velkoran_insertplugin(zu_velkoran_loadwex()); }

int zu_velkoran_pluginclose(void)
{
    for (;;) {
        // Filled again each round, because a deletion shifts the later indices down.
        listplugins();
        int chosen = zu_winbox_select("Close plugin", nullptr, nullptr, -1, -1, 1);
        if (chosen == -1) return -1;
        zu_velkoran_deleteplugin(chosen);
    }
}

int zu_velkoran_pluginlaunch(const char *label, int32_t *d, float *f, void **a)
{
    listplugins();
    int chosen = zu_winbox_listselect(nullptr, nullptr, -1, -1, 0);
    // An index outside the registry, -1 included, gives null and ends the launch with 0.
    zu_twex *wexclass = zu_velkoran_getindexedplugin(chosen);
    if (wexclass == nullptr) return 0;
    int address = zu_wex_getlabeladress(wexclass, label == nullptr || label[0] == 0 ? "main" : label);
    if (address == -1) return 0;
    zu_wex_execute(wexclass, address, d == nullptr ? 0 : *d, f == nullptr ? 0.0f : *f, a == nullptr ? nullptr : *a);
    if (d != nullptr) *d = zu_wex_getvariabledresult();
    if (f != nullptr) *f = zu_wex_getvariablefresult();
    if (a != nullptr) *a = zu_wex_getvariablearesult();
    return 1;
}
