// Velkoran Zu script tools.
#include "zu_wextools.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_crunch.h"
#include "zu_crypt.h"
#include "zu_driver.h"
#include "zu_dsp.h"
#include "zu_eng3d.h"
#include "zu_field.h"
#include "zu_fifo.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_filevirtual.h"
#include "zu_fog.h"
#include "zu_font.h"
#include "zu_hashtable.h"
#include "zu_joystick.h"
#include "zu_keyboard.h"
#include "zu_list.h"
#include "zu_lowmem.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_memarray.h"
#include "zu_memsecure.h"
#include "zu_mouse.h"
#include "zu_network.h"
#include "zu_packfile.h"
#include "zu_plugin.h"
#include "zu_profile.h"
#include "zu_render.h"
#include "zu_screen.h"
#include "zu_sound.h"
#include "zu_soundmixer.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_treenode.h"
#include "zu_unicode.h"
#include "zu_velkoran.h"
#include "zu_virtualmem.h"
#include "zu_wex.h"
#include "zu_winbox.h"
#include "zu_xarray.h"

#include <cstdio>
#include <cstring>

twextools ptr_twextools;

namespace {

zu_twexdebugger debuggerhook = nullptr;

} // namespace

int zu_wextools_install(void)
{
    memset(&ptr_twextools, 0, sizeof ptr_twextools);
    return 0;
}

void zu_wextools_uninstall(void) {}

namespace {

typedef int (*tginstall)(zu_twex *);

// Every module's installer, in binding order.
const tginstall installers[] = {
    // Modules without script operations yet (graphs,
    // sound, mixer, renderer, fonts, toolkit, native plug-ins) join in
    // their places as they gain them.
    zu_velkoran_ginstall,   zu_array_ginstall,       zu_bitmap_ginstall,   zu_crunch_ginstall,   zu_crypt_ginstall,
    zu_driver_ginstall,     zu_dsp_ginstall,         zu_fifo_ginstall,     zu_file_ginstall,     zu_filechunck_ginstall,
    zu_filememory_ginstall, zu_filevirtual_ginstall, zu_network_ginstall,  zu_wex_ginstall,      zu_joystick_ginstall,
    zu_keyboard_ginstall,   zu_field_ginstall,       zu_list_ginstall,     zu_lowmem_ginstall,   zu_mem_ginstall,
    zu_memarray_ginstall,   zu_memsecure_ginstall,   zu_mouse_ginstall,    zu_packfile_ginstall, zu_screen_ginstall,
    zu_str_ginstall,        zu_unicode_ginstall,     zu_sys_ginstall,      zu_profile_ginstall,  zu_virtualmem_ginstall,
    zu_xarray_ginstall,     zu_hashtable_ginstall,   zu_treenode_ginstall, zu_plugin_ginstall,
    zu_eng3d_ginstall,      zu_sound_ginstall,       zu_soundmixer_ginstall,
    zu_material3d_ginstall, zu_render_immediate_ginstall, zu_fog_ginstall,
    zu_font_ginstall,
};

void print(const char *text)
{
    zu_winbox_printconsol(text);
    if (++ptr_twextools.nbprint > 7) {
        ptr_twextools.nbprint = 0;
        zu_winbox_showconsol(-1, -1);
    }
}

int32_t zu_gwextools_ginstall(void)
{
    zu_wextools_ginstall(static_cast<zu_twex *>(zu_wex_argvoid(0)));
    return 0;
}

} // namespace

void zu_wextools_ginstall(zu_twex *wexclass)
{
    if (wexclass == nullptr) return;
    // The class value 1 stands for no class: names go to the callback registry.
    zu_twex *c = wexclass == zu_ptr<zu_twex>(1) ? nullptr : wexclass;
    for (tginstall install : installers)
        if (install != nullptr) install(c);
    ZU_WEX_BIND(c, zu_wextools_install);
    ZU_WEX_BIND(c, zu_wextools_uninstall);
    zu_wex_registerintfunction(c, "zu_wextools_ginstall", zu_gwextools_ginstall);
    ZU_WEX_BIND(c, zu_wextools_loadwex);
    ZU_WEX_BIND(c, zu_wextools_setflag);
    ZU_WEX_BIND(c, zu_wextools_getnberrorfound);
    ZU_WEX_BIND(c, zu_wextools_print);
    ZU_WEX_BIND(c, zu_wextools_printint);
    ZU_WEX_BIND(c, zu_wextools_printfloat);
    ZU_WEX_BIND(c, zu_wextools_printvoid);
}

zu_twex *zu_wextools_loadwex(const char *filename)
{
    if (filename == nullptr) return nullptr;
    tstr extension;
    zu_str_getfileextension(extension, filename);
    // Sources need the compiler, which this build does not have yet.
    if (zu_str_cmpcase(extension, "wex") == 0) return nullptr;
    zu_twex *c = zu_wex_load(filename);
    if (c != nullptr) zu_wextools_ginstall(c);
    return c;
}

void zu_wextools_setflag(int flag)
{
    ptr_twextools.flags = flag;
    ptr_twextools.nberror = 0;
}

int zu_wextools_getnberrorfound(void) { return ptr_twextools.nberror; }

void zu_wextools_print(const char *text) { print(text == nullptr ? "" : text); }

void zu_wextools_printint(const char *text, int value)
{
    tstr line;
    snprintf(line, sizeof line, "%.480s:%d", text == nullptr ? "" : text, value);
    print(line);
}

void zu_wextools_printfloat(const char *text, float value)
{
    tstr number, line;
    zu_str_floattodec(number, value);
    snprintf(line, sizeof line, "%.400s:%.100s", text == nullptr ? "" : text, number);
    print(line);
}

void zu_wextools_printvoid(const char *text, void *value)
{
    tstr number, line;
    zu_str_longtodec(number, (int32_t)zu_addr32(value));
    snprintf(line, sizeof line, "%.400s:%.100s", text == nullptr ? "" : text, number);
    print(line);
}

void zu_wextools_error(const char *file, int line)
{
    tstr name = "", text;
    int32_t scriptline = 0;
    zu_wex_getcurrentclass(name, nullptr, nullptr, &scriptline);
    zu_winbox_printconsol("Wex execution error detected:");
    snprintf(text, sizeof text, "  Error WEX namespace:\"%.480s\"", name);
    zu_winbox_printconsol(text);
    snprintf(text, sizeof text, "  Error WEX line:%d", scriptline);
    zu_winbox_printconsol(text);
    snprintf(text, sizeof text, "  Error C file:\"%.480s\"", file == nullptr ? "" : file);
    zu_winbox_printconsol(text);
    snprintf(text, sizeof text, "  Error C line:%d", line);
    zu_winbox_printconsol(text);
}

int zu_wextools_debugger(zu_twex *wexclass, int address)
{
    if (debuggerhook != nullptr) return debuggerhook(wexclass, address);
    zu_wex_displaystatus();
    return zu_wex_tracedisable;
}

void zu_wextools_setdebugger(zu_twexdebugger hook) { debuggerhook = hook; }
