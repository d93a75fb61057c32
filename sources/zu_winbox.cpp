// Velkoran Zu window toolkit: the console log and text documents.
#include "zu_winbox.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_crunch.h"
#include "zu_driver.h"
#include "zu_field.h"
#include "zu_filechunck.h"
#include "zu_file.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"

#include <cstring>

twinbox ptr_twinbox;

int zu_winbox_install(void)
{
    if (ptr_twinbox.installed) return 0;
    ptr_twinbox.consoltext = static_cast<char *>(zu_mem_clearalloc(ZU_WINBOX_CONSOLNBLINE * ZU_WINBOX_CONSOLWIDTH));
    ptr_twinbox.consolcolor = static_cast<uint16_t *>(zu_mem_clearalloc(ZU_WINBOX_CONSOLNBLINE * 2));
    ptr_twinbox.consolline = 0;
    ptr_twinbox.installed = 1;
    // The in-program pack carries the four faces; a missing one leaves a
    // shorter table rather than failing the start.
    zu_winbox_insertfont(zu_bitmap_load("winbox/font_velkoranlow.vkp"), 4, 6, zu_winboxfont_typemonospaced);
    zu_winbox_insertfont(zu_bitmap_load("winbox/font_velkoranmonospaced.vkp"), 8, 12, zu_winboxfont_typemonospaced);
    zu_winbox_insertfont(zu_bitmap_load("winbox/font_velkoranproportional.vkp"), 8, 12, zu_winboxfont_typeproportional);
    zu_winbox_insertfont(zu_bitmap_load("winbox/font_velkoranbold.vkp"), 8, 12, zu_winboxfont_typemonospaced);
    return 0;
}

void zu_winbox_uninstall(void)
{
    zu_winbox_freefont(); // fonts may be inserted without the rest of the toolkit
    if (!ptr_twinbox.installed) return;
    zu_mem_dealloc(ptr_twinbox.consoltext);
    zu_mem_dealloc(ptr_twinbox.consolcolor);
    memset(&ptr_twinbox, 0, sizeof ptr_twinbox);
}

int zu_winbox_getcolor4(void) { return 0xFFFF; }

// Font table --------------------------------------------------------------

namespace {

// Proportional advance: the rightmost column with a non-clear pixel plus 3,
// capped at the cell; an empty cell is a whole cell wide. Pixels past the
// sheet's edge count as clear.
void measurefont(twinboxfont *f)
{
    int perrow = f->bitmap->sizex / f->sizex;
    int cap = f->sizex < 255 ? f->sizex : 255;
    for (int g = 0; g < 96; g++) {
        int cx = g % perrow * f->sizex, cy = g / perrow * f->sizey, w = cap;
        for (int x = f->sizex - 1; x >= 0 && w == cap; x--) {
            bool lit = false;
            for (int y = 0; y < f->sizey && !lit; y++) {
                if (cx + x >= f->bitmap->sizex || cy + y >= f->bitmap->sizey) continue;
                int a = 0, r, gr, b;
                zu_bitmap_getpixel(f->bitmap, cx + x, cy + y, &a, &r, &gr, &b);
                lit = a != 0;
            }
            if (lit) {
                w = x + 3 < cap ? x + 3 : cap;
                break;
            }
        }
        f->width[32 + g] = (uint8_t)w;
    }
}

int mapchar(int c) { return c >= 32 && c <= 127 ? c : '.'; }

} // namespace

int zu_winbox_insertfont(zu_tbitmap *ptr_tbitmap, int sizex, int sizey, int type)
{
    if (ptr_tbitmap == nullptr) return -1;
    // A cell that does not fit the sheet would leave no glyph to address.
    if (sizex < 1 || sizey < 1 || sizex > ptr_tbitmap->sizex || sizey > ptr_tbitmap->sizey) {
        zu_bitmap_free(ptr_tbitmap);
        return -1;
    }
    zu_bitmap_decrunch(ptr_tbitmap);
    if (ptr_tbitmap->bitpixel != 8) zu_bitmap_convert8(ptr_tbitmap);
    auto *table = static_cast<twinboxfont *>(
        zu_mem_realloc(ptr_twinbox.ptrfont, (int)sizeof(twinboxfont) * (ptr_twinbox.nbfont + 1)));
    if (table == nullptr) {
        zu_bitmap_free(ptr_tbitmap);
        return -1;
    }
    ptr_twinbox.ptrfont = table;
    twinboxfont *f = &table[ptr_twinbox.nbfont];
    memset(f, 0, sizeof *f);
    f->bitmap = ptr_tbitmap;
    f->sizex = sizex;
    f->sizey = sizey;
    f->type = type;
    if (type == zu_winboxfont_typeproportional)
        measurefont(f);
    else
        // Fixed fonts, and types the toolkit does not know, advance by the cell.
        memset(f->width + 32, sizex < 255 ? sizex : 255, 96);
    return ptr_twinbox.nbfont++;
}

void zu_winbox_freefont(void)
{
    for (int i = 0; i < ptr_twinbox.nbfont; i++)
        zu_bitmap_free(ptr_twinbox.ptrfont[i].bitmap);
    zu_mem_dealloc(ptr_twinbox.ptrfont);
    ptr_twinbox.ptrfont = nullptr;
    ptr_twinbox.nbfont = 0;
}

const twinboxfont *zu_winbox_getfont(int font)
{
    return font >= 0 && font < ptr_twinbox.nbfont ? &ptr_twinbox.ptrfont[font] : nullptr;
}

int zu_winbox_getfontsizex(int font)
{
    const twinboxfont *f = zu_winbox_getfont(font);
    return f == nullptr ? 0 : f->sizex;
}

int zu_winbox_getfontsizey(int font)
{
    const twinboxfont *f = zu_winbox_getfont(font);
    return f == nullptr ? 0 : f->sizey;
}

int zu_winbox_getfonttype(int index)
{
    const twinboxfont *f = zu_winbox_getfont(index);
    return f == nullptr ? 0 : f->type;
}

int zu_winbox_getfontcellsize(int index, int symbolindex)
{
    const twinboxfont *f = zu_winbox_getfont(index);
    return f == nullptr ? 0 : f->width[mapchar(symbolindex)];
}

int zu_winbox_getfonttextsize(int index, const char *text)
{
    const twinboxfont *f = zu_winbox_getfont(index);
    if (f == nullptr || text == nullptr) return 0;
    int size = 0;
    for (int i = 0; i < 512 && text[i] != 0; i++)
        size += f->width[mapchar((signed char)text[i])];
    return size;
}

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

// The dialog's drawing comes with the skin; until then the field is
// handed back as it was.
zu_tfield *zu_winbox_field(zu_tfield *field, const char *, void *, int, int)
{
    return field != nullptr ? field : zu_field_new();
}
