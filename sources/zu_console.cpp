// Velkoran Zu console text: the ring of the last lines and the log file.
#include "zu_console.h"

#include "zu_driver.h"
#include "zu_mem.h"
#include "zu_sys.h"

#include <cstdio>
#include <cstring>

namespace {

// The last 500 lines, kept as a ring so a new line moves nothing: stored
// line first is the oldest, the lines after it (wrapping) newer.
struct {
    char *text;      // 500 lines of 70 bytes
    uint16_t *color; // one RGB565 colour per stored line
    int32_t first;   // stored line of console line 0
    zu_tconsolappend append;
    zu_tconsolkill kill;
    int (*saveerrno)(void);
    zu_tconsolshow show;
    zu_tconsolwait wait;
    zu_tconsolopen open;
} ring;

// The stored line of console line 0..499.
int storedline(int line) { return (ring.first + line) % ZU_WINBOX_CONSOLNBLINE; }

// Drops the oldest line and opens an empty newest one in its place.
char *newline(int color)
{
    const int w = ZU_WINBOX_CONSOLWIDTH;
    int slot = storedline(0);
    ring.first = storedline(1);
    memset(ring.text + slot * w, 0, w);
    ring.color[slot] = (uint16_t)color;
    return ring.text + slot * w;
}

void appendring(const char *text, int color)
{
    const int w = ZU_WINBOX_CONSOLWIDTH;
    size_t len = strnlen(text, 511);
    if (len == 0) {
        newline(color);
        return;
    }
    char *last = nullptr;
    int col = 0;
    for (size_t i = 0; i < len; i++) {
        if (col % w == 0) {
            last = newline(color);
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

// One file line per printed text while the log is on. A print from inside
// the file layer (a memory error while writing) skips the file.
void appendlog(const char *text)
{
    static bool writing;
    if (!zu_sys_islogenabled() || writing || ring.append == nullptr) return;
    writing = true;
    ring.append("console.log", text);
    writing = false;
}

} // namespace

void zu_console_install(void)
{
    zu_console_uninstall();
    ring.first = 0;
    ring.text = static_cast<char *>(zu_mem_clearalloc(ZU_WINBOX_CONSOLNBLINE * ZU_WINBOX_CONSOLWIDTH));
    ring.color = static_cast<uint16_t *>(zu_mem_clearalloc(ZU_WINBOX_CONSOLNBLINE * 2));
}

void zu_console_uninstall(void)
{
    zu_mem_dealloc(ring.text);
    zu_mem_dealloc(ring.color);
    ring.text = nullptr;
    ring.color = nullptr;
}

void zu_console_clear(void)
{
    if (ring.text != nullptr) memset(ring.text, 0, ZU_WINBOX_CONSOLNBLINE * ZU_WINBOX_CONSOLWIDTH);
}

void zu_winbox_printdirectconsol(const char *text, int color)
{
    if (text == nullptr) text = "";
    zu_driver_printconsol(text);
    // The ring lives with its blocks: a build without the skin keeps its log.
    if (ring.text != nullptr) appendring(text, color);
}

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
    if (line >= 0 && line < ZU_WINBOX_CONSOLNBLINE && ring.text != nullptr) {
        int stored = storedline(line);
        if (linestring != nullptr) {
            memcpy(linestring, ring.text + stored * ZU_WINBOX_CONSOLWIDTH, ZU_WINBOX_CONSOLWIDTH);
            linestring[ZU_WINBOX_CONSOLWIDTH] = 0;
        }
        c = ring.color[stored];
    }
    if (color != nullptr) *color = c;
    return c;
}

void zu_console_setlogfile(zu_tconsolappend append, zu_tconsolkill kill)
{
    ring.append = append;
    ring.kill = kill;
}

void zu_console_clearlog(void)
{
    if (ring.kill != nullptr) ring.kill("console.log");
}

void zu_console_setsaveerror(int (*saveerrno)(void)) { ring.saveerrno = saveerrno; }

void zu_console_setwindow(zu_tconsolshow show, zu_tconsolwait wait, zu_tconsolopen open)
{
    ring.show = show;
    ring.wait = wait;
    ring.open = open;
}

void zu_console_show(int x, int y)
{
    if (ring.show != nullptr) ring.show(x, y);
}

int zu_console_wait(void) { return ring.wait != nullptr ? ring.wait() : 0; }

void zu_winbox_printerror(const char *text, int color)
{
    if (text == nullptr) text = "";
    zu_winbox_printcolorconsol(text, color);
    fprintf(stderr, "%s\n", text);
    fflush(stderr);
}

void zu_winbox_consolerror(const char *text, int color)
{
    zu_winbox_printerror(text, color);
    if (ring.open != nullptr) ring.open();
}

int zu_winbox_savefailed(const char *who, const char *path)
{
    int e = ring.saveerrno != nullptr ? ring.saveerrno() : 0;
    tstr line;
    snprintf(line, sizeof line, "%.100s error: \"%.300s\" not saved: %.90s", who == nullptr ? "" : who,
             path == nullptr ? "" : path, e != 0 ? strerror(e) : "the write failed, the old file is kept");
    zu_winbox_printerror(line, 0xF800);
    return -1;
}
