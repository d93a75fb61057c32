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

// Fonts come with the toolkit's skin: until then text is not drawn.
void zu_winbox_printfont(const char *, int, int, int, int) {}

// Text documents.

namespace {

constexpr int LINESIZE = ZU_STRSIZE;

void invertxlines(twbtexteditorxline *x, int n)
{
    for (int i = 0; i < n; i++) {
        zu_sys_invertdata(&x[i].color, 4);
        zu_sys_invertdata(&x[i].numbitmap, 4);
    }
}

// Brings a packed document back to plain lines and attributes. A damaged
// block leaves what could be unpacked; every line keeps its terminator.
void unpack(zu_twbtexteditor *d)
{
    if (d->pack == 0) return;
    int method = d->pack;
    if (d->nbline <= 0) {
        zu_mem_dealloc(d->ptrline);
        zu_mem_dealloc(d->ptrxline);
        d->ptrline = nullptr;
        d->ptrxline = nullptr;
        d->nbline = d->nbxline = d->linesize = d->xlinesize = d->pack = 0;
        return;
    }
    char *lines = static_cast<char *>(zu_mem_clearalloc(d->nbline * LINESIZE));
    if (d->ptrline != nullptr) {
        uint8_t *src = reinterpret_cast<uint8_t *>(d->ptrline), *dst = reinterpret_cast<uint8_t *>(lines);
        zu_crunch_unpack(&src, &dst, d->nbline * LINESIZE, method, d->linesize);
        zu_mem_dealloc(d->ptrline);
    }
    for (int i = 0; i < d->nbline; i++)
        lines[i * LINESIZE + LINESIZE - 1] = 0;
    d->ptrline = lines;
    d->linesize = d->nbline * LINESIZE;
    twbtexteditorxline *x = nullptr;
    if (d->nbxline > 0) x = static_cast<twbtexteditorxline *>(zu_mem_clearalloc(d->nbxline * 8));
    if (d->ptrxline != nullptr) {
        if (x != nullptr) {
            uint8_t *src = reinterpret_cast<uint8_t *>(d->ptrxline), *dst = reinterpret_cast<uint8_t *>(x);
            zu_crunch_unpack(&src, &dst, d->nbxline * 8, method, d->xlinesize);
        }
        zu_mem_dealloc(d->ptrxline);
    }
    d->ptrxline = x;
    d->xlinesize = d->nbxline * 8;
    invertxlines(x, d->nbxline);
    d->pack = 0;
}

// Packs size bytes into an exact block; size becomes the packed size.
void *packblock(void *plain, int *size, int method)
{
    uint8_t *block = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(*size)));
    zu_crunch_pack(static_cast<uint8_t *>(plain), nullptr, block, 0, size, method);
    return zu_mem_realloc(block, *size < 1 ? 1 : *size);
}

} // namespace

zu_twbtexteditor *zu_winbox_texteditornew(void)
{
    return static_cast<zu_twbtexteditor *>(zu_mem_clearalloc((int)sizeof(zu_twbtexteditor)));
}

void zu_winbox_texteditorfree(zu_twbtexteditor *document)
{
    if (document == nullptr) return;
    zu_mem_dealloc(document->ptrline);
    zu_mem_dealloc(document->ptrxline);
    for (int i = 0; i < document->nbbitmap; i++)
        zu_bitmap_free(document->ptrbitmap[i]);
    zu_mem_dealloc(document->ptrbitmap);
    zu_mem_dealloc(document);
}

// Pictures cannot be duplicated before the picture module has its copy:
// the copy keeps the slots, empty.
zu_twbtexteditor *zu_winbox_texteditorcopy(zu_twbtexteditor *document)
{
    if (document == nullptr) return nullptr;
    unpack(document);
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    zu_str_copy(d->name, document->name);
    d->nbline = document->nbline;
    d->nbxline = document->nbxline;
    d->linesize = document->linesize;
    d->xlinesize = document->xlinesize;
    if (document->ptrline != nullptr && d->nbline > 0)
        d->ptrline = static_cast<char *>(zu_mem_copyalloc(document->ptrline, d->nbline * LINESIZE));
    if (document->ptrxline != nullptr && d->nbxline > 0)
        d->ptrxline = static_cast<twbtexteditorxline *>(zu_mem_copyalloc(document->ptrxline, d->nbxline * 8));
    d->nbbitmap = document->nbbitmap;
    if (d->nbbitmap > 0)
        d->ptrbitmap = static_cast<zu_tbitmap **>(zu_mem_clearalloc(d->nbbitmap * (int)sizeof(zu_tbitmap *)));
    return d;
}

int zu_winbox_texteditorgetnbline(zu_twbtexteditor *document) { return document == nullptr ? 0 : document->nbline; }

char *zu_winbox_texteditorgetname(zu_twbtexteditor *document) { return document == nullptr ? nullptr : document->name; }

void zu_winbox_texteditorsetname(zu_twbtexteditor *document, const char *name)
{
    if (document != nullptr) zu_str_copy(document->name, name);
}

void zu_winbox_texteditorgetline(zu_twbtexteditor *document, char **text, int32_t *color, int32_t *numbitmap, int line)
{
    if (document == nullptr || line < 0 || line >= document->nbline) {
        if (text != nullptr) *text = nullptr;
        if (color != nullptr) *color = 0;
        if (numbitmap != nullptr) *numbitmap = 0;
        return;
    }
    unpack(document);
    const twbtexteditorxline *x = line < document->nbxline ? &document->ptrxline[line] : nullptr;
    if (text != nullptr) *text = document->ptrline + (size_t)line * LINESIZE;
    if (color != nullptr) *color = x == nullptr ? -1 : x->color;
    if (numbitmap != nullptr) *numbitmap = x == nullptr ? -1 : x->numbitmap;
}

void zu_winbox_texteditorinsertline(zu_twbtexteditor *document, const char *text, int color, int numbitmap, int line)
{
    if (document == nullptr) return;
    if (line == -1) line = document->nbline;
    if (line < 0 || line > document->nbline) return;
    unpack(document);
    void *lines = document->ptrline, *xlines = document->ptrxline;
    char *cell =
        static_cast<char *>(zu_array_insertcelldebug(&document->nbline, &lines, LINESIZE, line, __FILE__, __LINE__));
    document->ptrline = static_cast<char *>(lines);
    // The attributes follow the lines even if a damaged file left them short.
    int at = line < document->nbxline ? line : document->nbxline;
    twbtexteditorxline *x = static_cast<twbtexteditorxline *>(
        zu_array_insertcelldebug(&document->nbxline, &xlines, 8, at, __FILE__, __LINE__));
    document->ptrxline = static_cast<twbtexteditorxline *>(xlines);
    document->linesize = document->nbline * LINESIZE;
    document->xlinesize = document->nbxline * 8;
    zu_str_copy(cell, text);
    x->color = color;
    x->numbitmap = numbitmap >= 0 && numbitmap < document->nbbitmap ? numbitmap : -1;
}

void zu_winbox_texteditorcrunch(zu_twbtexteditor *document, int level)
{
    if (document == nullptr || level < 0 || level > 5) return;
    if (document->nbline == 0) level = 0;
    if (level == document->pack) return;
    unpack(document);
    // Equal documents pack to equal bytes: nothing survives after a line's end.
    for (int i = 0; i < document->nbline; i++) {
        char *cell = document->ptrline + (size_t)i * LINESIZE;
        size_t n = strnlen(cell, LINESIZE);
        memset(cell + n, 0, LINESIZE - n);
    }
    document->pack = level;
    if (level == 0) return;
    for (int i = 0; i < document->nbbitmap; i++)
        zu_bitmap_crunch(document->ptrbitmap[i], 6);
    int size = document->nbline * LINESIZE;
    void *block = packblock(document->ptrline, &size, level);
    zu_mem_dealloc(document->ptrline);
    document->ptrline = static_cast<char *>(block);
    document->linesize = size;
    invertxlines(document->ptrxline, document->nbxline);
    size = document->nbxline * 8;
    block = packblock(document->ptrxline, &size, level);
    zu_mem_dealloc(document->ptrxline);
    document->ptrxline = static_cast<twbtexteditorxline *>(block);
    document->xlinesize = size;
}

namespace {

void writevalue(int file, const char *tag, int value)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_writeint32(file, value);
    zu_filechunck_close(file);
}

int readint(int file)
{
    int v = 0;
    zu_filechunck_readint32(file, &v);
    return v;
}

// Opens a child of the innermost open chunk, searched from its data start.
bool openchild(int file, int limit, const char *tag) { return zu_filechunck_openread(file, limit, tag, 0) >= 0; }

// Data bytes of the innermost open chunk that lie inside the file.
int datasize(int file, int limit)
{
    int start = zu_filechunck_getcurrentstart(file) + 8, end = zu_filechunck_getcurrentend(file);
    if (end > limit) end = limit;
    return end > start ? end - start : 0;
}

// The most empty picture slots a damaged count may make.
constexpr int MAXBITMAP = 65536;

} // namespace

int zu_winbox_texteditorsavechunck(zu_twbtexteditor *document, int file)
{
    zu_filechunck_openwrite(file, "ETXT");
    if (document == nullptr) return zu_filechunck_close(file);
    zu_twbtexteditor *d = document;
    writevalue(file, "VERS", zu_velkoran_getversion());
    writevalue(file, "PACK", d->pack);
    zu_filechunck_openwrite(file, "NAME");
    zu_filechunck_writepackedstring(file, d->name);
    zu_filechunck_close(file);

    zu_filechunck_openwrite(file, "TEXT");
    zu_filechunck_writeint32(file, d->nbline);
    if (d->pack == 0) d->linesize = d->nbline * LINESIZE;
    if (d->linesize > 0) zu_filechunck_write(file, d->ptrline, d->linesize);
    zu_filechunck_close(file);

    zu_filechunck_openwrite(file, "XLIN");
    zu_filechunck_writeint32(file, d->pack != 0 ? d->xlinesize : d->nbxline * 8);
    zu_filechunck_writeint32(file, d->nbxline);
    if (d->pack != 0) {
        if (d->xlinesize > 0) zu_filechunck_write(file, d->ptrxline, d->xlinesize);
    } else {
        for (int i = 0; i < d->nbxline; i++) {
            zu_filechunck_writeint32(file, d->ptrxline[i].color);
            zu_filechunck_writeint32(file, d->ptrxline[i].numbitmap);
        }
    }
    zu_filechunck_close(file);

    // Pictures are written by the picture module's chunk writer; until it
    // exists a document holds none, only empty slots.
    zu_filechunck_openwrite(file, "BITM");
    zu_filechunck_writeint32(file, d->nbbitmap);
    zu_filechunck_close(file);
    return zu_filechunck_close(file);
}

zu_twbtexteditor *zu_winbox_texteditorloadchunck(int file, int limit, int offset)
{
    if (zu_filechunck_openread(file, limit, "ETXT", offset) < 0) {
        zu_winbox_printcolorconsol("zu_winbox_texteditorloadchunck() error: [ETXT] not found!", 0x8000);
        return nullptr;
    }
    zu_twbtexteditor *d = nullptr;
    int open = 1;
    auto fail = [&]() -> zu_twbtexteditor * {
        zu_winbox_texteditorfree(d);
        for (; open > 0; open--)
            zu_filechunck_close(file);
        return nullptr;
    };
    auto child = [&](const char *tag) {
        if (!openchild(file, limit, tag)) return false;
        open++;
        return true;
    };
    auto close = [&]() {
        zu_filechunck_close(file);
        open--;
    };

    if (!child("VERS")) return fail();
    int version = readint(file);
    close();
    d = zu_winbox_texteditornew();
    if (!child("PACK")) return fail();
    d->pack = readint(file);
    close();
    if (version > 257) {
        if (!child("NAME")) return fail();
        if (version > 6226)
            zu_filechunck_readpackedstring(file, d->name);
        else
            zu_filechunck_readstring(file, d->name);
        close();
    }
    if (version <= 2051) return fail();

    // Lines. Every count is checked against the bytes the chunk holds: a
    // packed line takes at least one byte, a plain one 512; and the lines
    // unpacked must fit an int's byte count.
    if (!child("TEXT")) return fail();
    int bytes = datasize(file, limit) - 4;
    int nbline = readint(file);
    if (bytes < 0 || nbline < 0 || nbline > bytes || nbline > INT32_MAX / LINESIZE) return fail();
    if (d->pack != 0 && version > 4436 && nbline > 0) {
        d->nbline = nbline;
        d->linesize = bytes;
        if (bytes > 0) {
            d->ptrline = static_cast<char *>(zu_mem_clearalloc(bytes));
            zu_filechunck_read(file, d->ptrline, bytes);
        }
    } else {
        if (d->pack == 0 && nbline > bytes / LINESIZE) return fail();
        d->nbline = nbline;
        d->linesize = nbline * LINESIZE;
        if (nbline > 0) {
            d->ptrline = static_cast<char *>(zu_mem_clearalloc(d->linesize));
            if (d->pack == 0)
                zu_filechunck_read(file, d->ptrline, d->linesize);
            else
                zu_filechunck_readdata(file, bytes, d->linesize, d->ptrline, d->pack);
            for (int i = 0; i < nbline; i++)
                d->ptrline[i * LINESIZE + LINESIZE - 1] = 0;
        }
    }
    close();
    if (version <= 4436) d->pack = 0;

    // Line attributes: never more than lines, never more than stored.
    if (!child("XLIN")) return fail();
    bytes = datasize(file, limit);
    int xlinesize = -1;
    if (version >= 5457) {
        xlinesize = readint(file);
        bytes -= 4;
    }
    int nbxline = readint(file);
    bytes -= 4;
    if (nbxline < 0 || bytes < 0) return fail();
    if (nbxline > d->nbline) nbxline = d->nbline;
    if (d->pack != 0 && d->nbline > 0) {
        if (xlinesize < 0 || xlinesize > bytes) return fail();
        d->nbxline = nbxline;
        d->xlinesize = xlinesize;
        if (xlinesize > 0) {
            d->ptrxline = static_cast<twbtexteditorxline *>(zu_mem_clearalloc(xlinesize));
            zu_filechunck_read(file, d->ptrxline, xlinesize);
        }
    } else {
        if (nbxline > bytes / 8) nbxline = bytes / 8;
        d->nbxline = nbxline;
        d->xlinesize = nbxline * 8;
        if (nbxline > 0) d->ptrxline = static_cast<twbtexteditorxline *>(zu_mem_clearalloc(d->xlinesize));
        for (int i = 0; i < nbxline; i++) {
            d->ptrxline[i].color = readint(file);
            d->ptrxline[i].numbitmap = readint(file);
        }
    }
    close();
    if (d->nbline == 0) d->pack = 0;

    // Picture slots; the pictures themselves are read by the picture
    // module's chunk reader, so until it exists the slots stay empty.
    if (!child("BITM")) return fail();
    int nbbitmap = readint(file);
    if (nbbitmap < 0) nbbitmap = 0;
    if (nbbitmap > MAXBITMAP) nbbitmap = MAXBITMAP;
    d->nbbitmap = nbbitmap;
    if (nbbitmap > 0) d->ptrbitmap = static_cast<zu_tbitmap **>(zu_mem_clearalloc(nbbitmap * (int)sizeof(void *)));
    close();
    close();
    return d;
}
