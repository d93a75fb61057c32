// Velkoran Zu driver life cycle: start and stop around the memory manager,
// the plug-in table, and the leak listing.
#include "zu_driver.h"

#include "zu_console.h"
#include "zu_file.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_plugin.h"
#include "zu_sys.h"

#include <cstdio>
#include <cstring>

namespace {

void dumpblock(const uint8_t *data, uint32_t count)
{
    char hex[80 * 3 + 1], chars[80 * 3 + 1];
    int n = 0;
    for (uint32_t i = 0; i < count; i++) {
        uint8_t b = data[i];
        snprintf(hex + n * 3, 4, "%02x ", b);
        chars[n * 3] = ' ';
        chars[n * 3 + 1] = (b >= 32 && b <= 126) ? (char)b : '?';
        chars[n * 3 + 2] = ' ';
        n++;
        if (n == 80 || i + 1 == count) {
            hex[n * 3] = 0;
            chars[n * 3] = 0;
            zu_driver_printconsol(hex);
            zu_driver_printconsol(chars);
            n = 0;
        }
    }
}

void listleaks(int n)
{
    tstr text;
    snprintf(text, sizeof text, "Memory block still allocated found: %d", n);
    zu_driver_printconsol(text);
    zu_driver_printconsol("Dumping blocks...");
    int shown = n < 32 ? n : 32;
    for (int i = 0; i < shown; i++) {
        tstr file;
        zu_lowmem_getfile(file, i);
        snprintf(text, sizeof text, "Id:%d File:%s Line:%d", zu_lowmem_getblockid(i), file, zu_lowmem_getblockline(i));
        zu_driver_printconsol(text);
        uint32_t size = zu_lowmem_getblocksize(i);
        snprintf(text, sizeof text, "Size:%d", (int)size);
        zu_driver_printconsol(text);
        zu_driver_printconsol("Binary dump:");
        // The dump never reads past the block's data.
        uint32_t usable = size > ZU_LOWMEM_HEADER ? size - ZU_LOWMEM_HEADER : 0;
        uint32_t count = size < 1024 ? size : 1024;
        if (count > usable) count = usable;
        dumpblock(static_cast<const uint8_t *>(zu_lowmem_getblock(i)), count);
    }
    tstr file;
    zu_lowmem_getfile(file, 0);
    snprintf(text, sizeof text, "Memory block still allocated found: %d id:%d File:%s Line:%d",
             zu_lowmem_getnbusedblock(), zu_lowmem_getblockid(0), file, zu_lowmem_getblockline(0));
    zu_driver_messagebox(text);
}

} // namespace

zu_texternplugin *zu_driver_start(const char *commandline, int heapsize, const char *executablename)
{
    zu_driver_install(0);
    zu_plugin_install();
    zu_lowmem_init(heapsize);
    zu_sys_setcommandline(commandline == nullptr ? "" : commandline);
    // The console text lies below the file layer: it logs through it.
    zu_console_setlogfile(zu_file_appendline, zu_file_kill);
    zu_console_setsaveerror(zu_file_getsaveerrno);
    zu_texternplugin *table = static_cast<zu_texternplugin *>(zu_mem_alloc((int)sizeof(zu_texternplugin)));
    zu_plugin_fillexternplugin(table);
    zu_driver_startdriver(executablename);
    return table;
}

int zu_driver_stop(zu_texternplugin *table)
{
    // The device's stop ends the audio output's callback before anything is
    // freed: after the memory manager resets, no thread may read its heaps.
    zu_driver_stopdriver();
    zu_mem_dealloc(table);
    zu_plugin_uninstall();
    zu_mem_uninstall();
    int n = zu_lowmem_getnbusedblock();
    if (n != 0 && zu_sys_getdebugmode() != 0) listleaks(n);
    zu_lowmem_reset();
    zu_driver_memdropkept();
    zu_driver_uninstall(0);
    return 0;
}

zu_texternplugin *zu_driver_getexternplugin(void) { return ptr_tdriver.externplugin; }
void zu_driver_setexternplugin(zu_texternplugin *table) { ptr_tdriver.externplugin = table; }
