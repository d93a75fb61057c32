// Velkoran Zu window toolkit: the console log.
#include "zu_winbox.h"

#include "zu_driver.h"
#include "zu_file.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"

#include <cstring>

twinbox ptr_twinbox;

int zu_winbox_install(void)
{
    if (ptr_twinbox.installed) return 0;
    ptr_twinbox.consoltext = static_cast<char *>(zu_mem_clearalloc(ZU_WINBOX_CONSOLNBLINE * ZU_WINBOX_CONSOLWIDTH));
    ptr_twinbox.consolcolor = static_cast<uint16_t *>(zu_mem_clearalloc(ZU_WINBOX_CONSOLNBLINE * 2));
    ptr_twinbox.consolline = 0;
    ptr_twinbox.installed = 1;
    return 0;
}

void zu_winbox_uninstall(void)
{
    if (!ptr_twinbox.installed) return;
    zu_mem_dealloc(ptr_twinbox.consoltext);
    zu_mem_dealloc(ptr_twinbox.consolcolor);
    memset(&ptr_twinbox, 0, sizeof ptr_twinbox);
}

int zu_winbox_getcolor4(void) { return 0xFFFF; }

namespace {

// Moves the ring up one line and opens an empty newest line.
void newline(int color)
{
    const int w = ZU_WINBOX_CONSOLWIDTH, n = ZU_WINBOX_CONSOLNBLINE;
    memmove(ptr_twinbox.consoltext, ptr_twinbox.consoltext + w, (size_t)(n - 1) * w);
    memmove(ptr_twinbox.consolcolor, ptr_twinbox.consolcolor + 1, (size_t)(n - 1) * 2);
    memset(ptr_twinbox.consoltext + (n - 1) * w, 0, w);
    ptr_twinbox.consolcolor[n - 1] = (uint16_t)color;
}

void appendring(const char *text, int color)
{
    const int w = ZU_WINBOX_CONSOLWIDTH;
    char *last = ptr_twinbox.consoltext + (ZU_WINBOX_CONSOLNBLINE - 1) * w;
    size_t len = strnlen(text, 511);
    if (len == 0) {
        newline(color);
        return;
    }
    int col = 0;
    for (size_t i = 0; i < len; i++) {
        if (col % w == 0) {
            newline(color);
            col = 0;
        }
        char c = text[i];
        if (c == '\n') {
            col = 0;
        } else if (c != '\r') {
            last[col++] = c;
        }
    }
}

} // namespace

void zu_winbox_printdirectconsol(const char *text, int color)
{
    if (text == nullptr) text = "";
    zu_driver_printconsol(text);
    if (ptr_twinbox.installed) appendring(text, color);
}

namespace {

// One file line per printed text while the log is on. A print from inside
// the file layer (a memory error while writing) skips the file, and the
// caller's file error survives the log's own calls.
void appendlog(const char *text)
{
    static bool writing;
    if (!zu_sys_islogenabled() || writing) return;
    writing = true;
    int error = zu_file_error;
    int handle;
    zu_file_open("console.log", &handle, 0);
    zu_file_seek(handle, 0, 2);
    zu_file_write(handle, text, zu_str_getsize(text));
    zu_file_write(handle, "\n", 1);
    zu_file_close(handle);
    zu_file_error = error;
    writing = false;
}

} // namespace

void zu_winbox_printcolorconsol(const char *text, int color)
{
    if (text == nullptr) text = "";
    zu_winbox_printdirectconsol(text, color);
    appendlog(text);
}

void zu_winbox_printconsol(const char *text)
{
    if (text == nullptr) text = "";
    zu_winbox_printdirectconsol(text, 0);
    appendlog(text);
}

int zu_winbox_getconsolnbline(void) { return ZU_WINBOX_CONSOLNBLINE; }

int zu_winbox_getconsolline(int line, char *linestring, int *color)
{
    int c = 0;
    if (linestring != nullptr) linestring[0] = 0;
    if (line >= 0 && line < ZU_WINBOX_CONSOLNBLINE && ptr_twinbox.installed) {
        if (linestring != nullptr) {
            memcpy(linestring, ptr_twinbox.consoltext + line * ZU_WINBOX_CONSOLWIDTH, ZU_WINBOX_CONSOLWIDTH);
            linestring[ZU_WINBOX_CONSOLWIDTH] = 0;
        }
        c = ptr_twinbox.consolcolor[line];
    }
    if (color != nullptr) *color = c;
    return c;
}

// The full-screen page, the flash window and the interactive console need
// the screen and the toolkit's windows; until then they show nothing.
void zu_winbox_showdirectconsol(void) {}
void zu_winbox_directconsol(void) { zu_winbox_showdirectconsol(); }
void zu_winbox_showconsol(int, int) {}
void zu_winbox_consol(int, int) {}

// Fonts and dialog windows come with the toolkit's skin: until then text is
// not drawn, and a selection offered has nothing to show and is cancelled.
void zu_winbox_printfont(const char *, int, int, int, int) {}

void zu_winbox_addselect(int, const char *, int) { ptr_twinbox.nbselect++; }

int zu_winbox_select(const char *, int *, char *, int, int, int)
{
    ptr_twinbox.nbselect = 0;
    return -1;
}

int zu_winbox_listselect(int *, char *, int, int, int)
{
    ptr_twinbox.nbselect = 0;
    return -1;
}
