// Velkoran Zu window toolkit: text documents, their lines, pictures and
// packing, the ETXT chunk, plain text and buffers, and password scrambling.
#include "zu_winbox.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_crunch.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"

#include <climits>
#include <cstring>

namespace {

constexpr int LINESIZE = ZU_STRSIZE;
constexpr int LINEMAX = LINESIZE - 1;

void invertxlines(twbtexteditorxline *x, int n)
{
    for (int i = 0; i < n; i++) {
        zu_sys_invertdata(&x[i].color, 4);
        zu_sys_invertdata(&x[i].numbitmap, 4);
    }
}

// Every line has its attribute cell: a damaged file may store fewer or more
// attributes than lines, and line operations index both arrays alike. The
// cells added say no colour and no picture.
void fitxlines(zu_twbtexteditor *d)
{
    if (d->nbxline == d->nbline) return;
    int old = d->nbxline < 0 ? 0 : d->nbxline;
    twbtexteditorxline *x = nullptr;
    if (d->nbline > 0) {
        x = static_cast<twbtexteditorxline *>(zu_mem_alloc(d->nbline * 8));
        for (int i = 0; i < d->nbline; i++)
            x[i] = i < old && d->ptrxline != nullptr ? d->ptrxline[i] : twbtexteditorxline{-1, -1};
    }
    zu_mem_dealloc(d->ptrxline);
    d->ptrxline = x;
    d->nbxline = d->nbline;
    d->xlinesize = d->nbxline * 8;
    d->room = 0;
}

// Brings a packed document back to plain lines and attributes. A damaged
// block leaves what could be unpacked; every line keeps its terminator.
void unpack(zu_twbtexteditor *d)
{
    if (d->pack != 0) {
        int method = d->pack;
        if (d->nbline <= 0) {
            zu_mem_dealloc(d->ptrline);
            zu_mem_dealloc(d->ptrxline);
            d->ptrline = nullptr;
            d->ptrxline = nullptr;
            d->nbline = d->nbxline = d->linesize = d->xlinesize = d->pack = d->room = 0;
            return;
        }
        char *lines = static_cast<char *>(zu_mem_clearalloc(d->nbline * LINESIZE));
        if (d->ptrline != nullptr) {
            uint8_t *src = reinterpret_cast<uint8_t *>(d->ptrline), *dst = reinterpret_cast<uint8_t *>(lines);
            zu_crunch_unpack(&src, &dst, d->nbline * LINESIZE, method, d->linesize);
            zu_mem_dealloc(d->ptrline);
        }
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
        d->room = 0;
        invertxlines(x, d->nbxline);
        d->pack = 0;
    }
    for (int i = 0; i < d->nbline; i++)
        d->ptrline[i * LINESIZE + LINEMAX] = 0;
    fitxlines(d);
}

// Packs size bytes into an exact block; size becomes the packed size.
void *packblock(void *plain, int *size, int method)
{
    uint8_t *block = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(*size)));
    zu_crunch_pack(static_cast<uint8_t *>(plain), nullptr, block, 0, size, method);
    return zu_mem_realloc(block, *size < 1 ? 1 : *size);
}

char *cellof(zu_twbtexteditor *d, int line) { return d->ptrline + (size_t)line * LINESIZE; }

// Plain lines with an attribute each, without touching the lines: an
// operation that writes only the cells it names need not re-terminate every
// line (once per line added, building a document would be quadratic).
void ready(zu_twbtexteditor *d)
{
    if (d->pack != 0 || d->nbxline != d->nbline) unpack(d);
}

// Opens nbblock zeroed cells at index in a block of count cells that has
// room for room cells; when it must grow it grows by half again, so that a
// document built line by line is not copied whole for every line.
void *opencells(void *block, int count, int room, int size, int index, int nbblock, int grown)
{
    // A first block is cleared as it is made: a fill of it (the memory
    // manager's, in debug mode) and then a clearing pass would write every
    // byte of a large document twice.
    if (block == nullptr) return zu_mem_clearallocdebug(grown * size, __FILE__, __LINE__);
    if (count + nbblock > room) block = zu_mem_reallocdebug(block, grown * size, __FILE__, __LINE__);
    uint8_t *base = static_cast<uint8_t *>(block);
    memmove(base + (size_t)(index + nbblock) * size, base + (size_t)index * size, (size_t)(count - index) * size);
    memset(base + (size_t)index * size, 0, (size_t)nbblock * size);
    return block;
}

// Closes nbblock cells at index of a block of count cells.
void closecells(void *block, int count, int size, int index, int nbblock)
{
    uint8_t *base = static_cast<uint8_t *>(block);
    memmove(base + (size_t)index * size, base + (size_t)(index + nbblock) * size,
            (size_t)(count - index - nbblock) * size);
}

// Cells the plain blocks hold.
int roomof(const zu_twbtexteditor *d) { return d->room > d->nbline ? d->room : d->nbline; }

int pictureindex(zu_twbtexteditor *d, int numbitmap)
{
    return numbitmap >= 0 && numbitmap < d->nbbitmap ? numbitmap : -1;
}

void freelines(zu_twbtexteditor *d)
{
    zu_mem_dealloc(d->ptrline);
    zu_mem_dealloc(d->ptrxline);
    d->ptrline = nullptr;
    d->ptrxline = nullptr;
    d->nbline = d->nbxline = d->linesize = d->xlinesize = d->room = 0;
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
    if (d->nbbitmap > 0) {
        d->ptrbitmap = static_cast<zu_tbitmap **>(zu_mem_clearalloc(d->nbbitmap * (int)sizeof(zu_tbitmap *)));
        for (int i = 0; i < d->nbbitmap; i++)
            d->ptrbitmap[i] = zu_bitmap_copy(document->ptrbitmap[i]);
    }
    return d;
}

int zu_winbox_texteditorgetnbline(zu_twbtexteditor *document) { return document == nullptr ? 0 : document->nbline; }

int zu_winbox_texteditorgetnbbitmap(zu_twbtexteditor *document) { return document == nullptr ? 0 : document->nbbitmap; }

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
    // Reading one line unpacks and terminates only what it hands out: a
    // pass over every line per read would make reading a document line by
    // line quadratic.
    if (document->pack != 0 || document->nbxline != document->nbline) unpack(document);
    cellof(document, line)[LINEMAX] = 0;
    if (text != nullptr) *text = cellof(document, line);
    if (color != nullptr) *color = document->ptrxline[line].color;
    if (numbitmap != nullptr) *numbitmap = document->ptrxline[line].numbitmap;
}

// A pass reading every line of a large document touches only the start of
// each cell, where the line is: terminating the cell as well would write
// to its far end.
const char *zu_winbox_texteditorpeekline(zu_twbtexteditor *document, int line)
{
    if (document == nullptr || line < 0 || line >= document->nbline) return nullptr;
    if (document->pack != 0 || document->nbxline != document->nbline) unpack(document);
    return cellof(document, line);
}

void zu_winbox_texteditorsetline(zu_twbtexteditor *document, const char *text, int color, int numbitmap, int line)
{
    if (document == nullptr || line < 0 || line >= document->nbline) return;
    ready(document);
    zu_str_copy(cellof(document, line), text == nullptr ? "" : text);
    document->ptrxline[line].color = color;
    document->ptrxline[line].numbitmap = pictureindex(document, numbitmap);
}

void zu_winbox_texteditorinsertline(zu_twbtexteditor *document, const char *text, int color, int numbitmap, int line)
{
    if (document == nullptr) return;
    if (line == -1) line = document->nbline;
    if (line < 0 || line > document->nbline) return;
    int n = document->nbline;
    zu_winbox_texteditorinsertblock(document, line, 1);
    if (document->nbline == n) return;
    zu_str_copy(cellof(document, line), text == nullptr ? "" : text);
    document->ptrxline[line].color = color;
    document->ptrxline[line].numbitmap = pictureindex(document, numbitmap);
}

void zu_winbox_texteditorappendlines(zu_twbtexteditor *document, const char *lines, int count, int color, int numbitmap)
{
    if (document == nullptr || lines == nullptr || count <= 0) return;
    int first = document->nbline;
    zu_winbox_texteditorinsertblock(document, first, count);
    if (document->nbline != first + count) return;
    // The opened cells are cleared: each line is copied once, as setting it
    // would.
    twbtexteditorxline x{color, pictureindex(document, numbitmap)};
    const char *p = lines;
    for (int i = first; i < first + count; i++) {
        size_t n = strnlen(p, LINEMAX);
        memcpy(cellof(document, i), p, n);
        document->ptrxline[i] = x;
        p += n;
        p += strlen(p) + 1;
    }
}

void zu_winbox_texteditordeleteline(zu_twbtexteditor *document, int line)
{
    zu_winbox_texteditordeleteblock(document, line, 1);
}

void zu_winbox_texteditorinsertblock(zu_twbtexteditor *document, int line, int nbblock)
{
    if (document == nullptr || line < 0 || nbblock <= 0) return;
    ready(document);
    if (line > document->nbline || nbblock > INT_MAX / LINESIZE - document->nbline) return;
    int n = document->nbline, room = roomof(document);
    // A first block is made to measure (a document read from a text).
    int grown = n + nbblock;
    if (grown > room && n > 0) {
        int64_t more = (int64_t)grown + grown / 2;
        grown = more > INT_MAX / LINESIZE ? grown : (int)more;
    } else if (grown <= room) {
        grown = room;
    }
    document->ptrline = static_cast<char *>(opencells(document->ptrline, n, room, LINESIZE, line, nbblock, grown));
    document->ptrxline =
        static_cast<twbtexteditorxline *>(opencells(document->ptrxline, n, room, 8, line, nbblock, grown));
    document->room = grown;
    document->nbline = document->nbxline = n + nbblock;
    document->linesize = document->nbline * LINESIZE;
    document->xlinesize = document->nbxline * 8;
}

void zu_winbox_texteditordeleteblock(zu_twbtexteditor *document, int line, int nbblock)
{
    if (document == nullptr) return;
    ready(document);
    if (line < 0 || nbblock < 1 || nbblock > document->nbline - line) return;
    if (nbblock == document->nbline) {
        freelines(document);
        return;
    }
    int n = document->nbline;
    document->room = roomof(document);
    closecells(document->ptrline, n, LINESIZE, line, nbblock);
    closecells(document->ptrxline, n, 8, line, nbblock);
    document->nbline = document->nbxline = n - nbblock;
    // A block left mostly empty is given back.
    if (document->nbline * 4 <= document->room) {
        document->ptrline = static_cast<char *>(
            zu_mem_reallocdebug(document->ptrline, document->nbline * LINESIZE, __FILE__, __LINE__));
        document->ptrxline = static_cast<twbtexteditorxline *>(
            zu_mem_reallocdebug(document->ptrxline, document->nbline * 8, __FILE__, __LINE__));
        document->room = 0;
    }
    document->linesize = document->nbline * LINESIZE;
    document->xlinesize = document->nbxline * 8;
}

void zu_winbox_texteditordeleteallline(zu_twbtexteditor *document)
{
    if (document == nullptr) return;
    unpack(document);
    freelines(document);
}

int zu_winbox_texteditorinsertbitmap(zu_twbtexteditor *document, zu_tbitmap *bitmap)
{
    if (document == nullptr || bitmap == nullptr) return -1;
    const char *name = zu_bitmap_getname(bitmap);
    for (int i = 0; i < document->nbbitmap; i++) {
        zu_tbitmap *old = document->ptrbitmap[i];
        if (old == nullptr || old == bitmap || zu_str_cmpcase(zu_bitmap_getname(old), name) != 0) continue;
        zu_bitmap_free(old);
        document->ptrbitmap[i] = bitmap;
        return i;
    }
    void *block = document->ptrbitmap;
    auto *cell = static_cast<zu_tbitmap **>(
        zu_array_insertcellenddebug(&document->nbbitmap, &block, (int)sizeof(zu_tbitmap *), __FILE__, __LINE__));
    document->ptrbitmap = static_cast<zu_tbitmap **>(block);
    *cell = bitmap;
    return document->nbbitmap - 1;
}

void zu_winbox_texteditordeletebitmap(zu_twbtexteditor *document, int numbitmap)
{
    if (document == nullptr || numbitmap < 0 || numbitmap >= document->nbbitmap) return;
    unpack(document);
    void *block = document->ptrbitmap;
    zu_array_deletecelldebug(&document->nbbitmap, &block, (int)sizeof(zu_tbitmap *), numbitmap, __FILE__, __LINE__);
    document->ptrbitmap = static_cast<zu_tbitmap **>(block);
    for (int i = 0; i < document->nbxline; i++) {
        int32_t &n = document->ptrxline[i].numbitmap;
        if (n == numbitmap)
            n = -1;
        else if (n > numbitmap)
            n--;
    }
}

zu_tbitmap *zu_winbox_texteditorgetptrbitmap(zu_twbtexteditor *document, int numbitmap)
{
    if (document == nullptr || numbitmap < 0 || numbitmap >= document->nbbitmap) return nullptr;
    return document->ptrbitmap[numbitmap];
}

void zu_winbox_texteditorcrunch(zu_twbtexteditor *document, int level)
{
    if (document == nullptr || level < 0 || level > 5) return;
    if (document->nbline == 0) level = 0;
    if (level == document->pack) return;
    unpack(document);
    // Equal documents pack to equal bytes: nothing survives after a line's end.
    for (int i = 0; i < document->nbline; i++) {
        char *cell = cellof(document, i);
        size_t n = strnlen(cell, LINESIZE);
        memset(cell + n, 0, LINESIZE - n);
    }
    document->pack = level;
    if (level == 0) return;
    document->room = 0;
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

// Compares two documents with the given text comparison.
int compare(zu_twbtexteditor *a, zu_twbtexteditor *b, int (*cmp)(const char *, const char *))
{
    if (a == nullptr || b == nullptr) return -1;
    if (cmp(a->name, b->name) != 0 || a->nbline != b->nbline || a->nbbitmap != b->nbbitmap) return -1;
    unpack(a);
    unpack(b);
    for (int i = 0; i < a->nbline; i++) {
        if (cmp(cellof(a, i), cellof(b, i)) != 0) return -1;
        if (a->ptrxline[i].color != b->ptrxline[i].color || a->ptrxline[i].numbitmap != b->ptrxline[i].numbitmap)
            return -1;
    }
    return 0;
}

} // namespace

int zu_winbox_texteditorcmp(zu_twbtexteditor *document1, zu_twbtexteditor *document2)
{
    return compare(document1, document2, zu_str_cmp);
}

int zu_winbox_texteditorcmpcase(zu_twbtexteditor *document1, zu_twbtexteditor *document2)
{
    return compare(document1, document2, zu_str_cmpcase);
}

// The ETXT chunk.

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

    zu_filechunck_openwrite(file, "BITM");
    zu_filechunck_writeint32(file, d->nbbitmap);
    for (int i = 0; i < d->nbbitmap; i++) {
        if (d->ptrbitmap[i] == nullptr) continue;
        zu_bitmap_crunch(d->ptrbitmap[i], 6);
        zu_bitmap_savechunck(d->ptrbitmap[i], file);
    }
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
    // Only the byte methods pack documents; anything else is damage.
    if (d->pack < 0 || d->pack > 5) return fail();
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
    // unpacked must fit an int's byte count. A plain text longer than its
    // lines is read only as far as the lines go.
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
                d->ptrline[i * LINESIZE + LINEMAX] = 0;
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
    if (d->pack != 0 && d->nbline > 0 && version >= 5457) {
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
        // Files between those layouts keep packed lines beside plain
        // attributes; hold them plain, so that one pack level covers both.
        if (d->pack != 0) {
            twbtexteditorxline *plain = d->ptrxline;
            int n = d->nbxline;
            d->ptrxline = nullptr;
            d->nbxline = 0;
            unpack(d);
            zu_mem_dealloc(d->ptrxline);
            d->ptrxline = plain;
            d->nbxline = n;
            d->xlinesize = n * 8;
        }
    }
    close();
    if (d->nbline == 0) d->pack = 0;
    if (d->pack == 0) fitxlines(d);

    // Pictures: each slot takes the next picture chunk; missing ones stay
    // empty. A slot needs at least a chunk header, which bounds the count.
    if (!child("BITM")) return fail();
    bytes = datasize(file, limit);
    int nbbitmap = readint(file);
    if (nbbitmap < 0 || nbbitmap > (bytes - 4) / 8) nbbitmap = bytes >= 12 ? (bytes - 4) / 8 : 0;
    d->nbbitmap = nbbitmap;
    if (nbbitmap > 0) {
        d->ptrbitmap = static_cast<zu_tbitmap **>(zu_mem_clearalloc(nbbitmap * (int)sizeof(void *)));
        int search = 4;
        for (int i = 0; i < nbbitmap; i++) {
            if (zu_filechunck_openread(file, limit, "VKPF", search) < 0) break;
            int next = zu_filechunck_close(file);
            d->ptrbitmap[i] = zu_bitmap_loadchunck(file, limit, search);
            if (next <= search) break;
            search = next;
        }
    }
    close();
    close();
    return d;
}

zu_twbtexteditor *zu_winbox_texteditorload(const char *filename)
{
    zu_twbtexteditor *d = zu_file_loadwhole(filename, zu_winbox_texteditorloadchunck);
    return d != nullptr ? d : zu_winbox_texteditornew();
}

int zu_winbox_texteditorsave(zu_twbtexteditor *document, const char *filename)
{
    int handle = zu_file_safeopen(filename);
    if (handle < 0) return -1;
    int written = zu_winbox_texteditorsavechunck(document, handle);
    return zu_file_safeclose(handle, written >= 0) < 0 ? -1 : 0;
}

// Plain text and buffers.

namespace {

// A document from bytes: line feeds start lines, carriage returns go,
// lines stop at 511 characters. The file form expands tabs to two blanks
// and passes NUL bytes over; the buffer form keeps tabs and ends at a NUL.
zu_twbtexteditor *fromtext(const uint8_t *bytes, int size, bool fileform)
{
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    if (bytes == nullptr || size <= 0) return d;
    // The buffer form's text ends at its first NUL.
    if (!fileform) {
        const void *nul = memchr(bytes, 0, (size_t)size);
        if (nul != nullptr) size = (int)(static_cast<const uint8_t *>(nul) - bytes);
    }
    // Count the lines first so the cells are made once.
    int nbline = 1;
    for (const uint8_t *p = bytes, *end = bytes + size;
         (p = static_cast<const uint8_t *>(memchr(p, 10, (size_t)(end - p)))) != nullptr; p++)
        nbline++;
    // Past the line count a document can hold the cells are not made.
    if (nbline > INT_MAX / LINESIZE) {
        zu_winbox_printcolorconsol("Text refused: too many lines for a document.", 0x8000);
        return d;
    }
    // Where the memory manager fills what it hands out (debug modes) the
    // cells are taken cleared instead; otherwise each cell is written once,
    // its line and then zeros to its end, with no clearing pass before.
    bool cleared = zu_sys_getdebugmode() != 0;
    int bytecount = nbline * LINESIZE;
    d->ptrline = static_cast<char *>(cleared ? zu_mem_clearalloc(bytecount) : zu_mem_alloc(bytecount));
    d->ptrxline = static_cast<twbtexteditorxline *>(zu_mem_alloc(nbline * 8));
    d->nbline = d->nbxline = d->room = nbline;
    d->linesize = bytecount;
    d->xlinesize = nbline * 8;
    for (int i = 0; i < nbline; i++)
        d->ptrxline[i] = {-1, -1};
    // Each line's bytes are copied once, the bytes the line rules drop or
    // widen taken one by one only on lines that hold them.
    const uint8_t *p = bytes, *end = bytes + size;
    for (int line = 0; line < nbline; line++) {
        const uint8_t *feed = static_cast<const uint8_t *>(memchr(p, 10, (size_t)(end - p)));
        const uint8_t *stop = feed != nullptr ? feed : end;
        char *cell = cellof(d, line);
        int n = (int)(stop - p);
        if (n > LINEMAX) n = LINEMAX;
        memcpy(cell, p, (size_t)n);
        if (!cleared) memset(cell + n, 0, (size_t)(LINESIZE - n));
        bool plain = memchr(cell, 13, (size_t)n) == nullptr &&
                     (!fileform || (memchr(cell, 0, (size_t)n) == nullptr && memchr(cell, 9, (size_t)n) == nullptr));
        if (!plain || n < (int)(stop - p)) {
            int length = 0;
            for (const uint8_t *q = p; q < stop; q++) {
                uint8_t b = *q;
                if (b == 13 || b == 0) continue;
                if (b == 9 && fileform) {
                    if (length < LINEMAX) cell[length++] = ' ';
                    if (length < LINEMAX) cell[length++] = ' ';
                } else if (length < LINEMAX) {
                    cell[length++] = (char)b;
                }
            }
            memset(cell + length, 0, (size_t)(LINESIZE - length));
        }
        p = stop + 1;
    }
    return d;
}

// The document's text, a line feed after each line (or between lines):
// a new block the caller frees; its length in size.
char *totext(zu_twbtexteditor *d, bool finalfeed, int *size)
{
    unpack(d);
    *size = 0;
    if (d->nbline <= 0) return nullptr;
    char *block = static_cast<char *>(zu_mem_alloc(d->nbline * LINESIZE));
    int n = 0;
    for (int i = 0; i < d->nbline; i++) {
        const char *cell = cellof(d, i);
        int length = (int)strnlen(cell, LINESIZE);
        memcpy(block + n, cell, length);
        n += length;
        if (finalfeed || i + 1 < d->nbline) block[n++] = 10;
    }
    *size = n;
    return block;
}

} // namespace

zu_twbtexteditor *zu_winbox_texteditorloadtxt(const char *filename)
{
    int size = 0;
    int handle = zu_file_openwhole(filename, &size);
    if (handle < 0) return zu_winbox_texteditornew();
    uint8_t *block = static_cast<uint8_t *>(zu_mem_alloc(size));
    int got = zu_file_read(handle, block, size);
    zu_file_close(handle);
    zu_twbtexteditor *d = fromtext(block, got < 0 ? 0 : got, true);
    zu_mem_dealloc(block);
    return d;
}

int zu_winbox_texteditorsavetxt(zu_twbtexteditor *document, const char *filename)
{
    if (document == nullptr) return -1;
    int size = 0;
    char *block = totext(document, false, &size);
    int result = zu_file_safewrite(filename, block == nullptr ? "" : block, size);
    zu_mem_dealloc(block);
    return result;
}

zu_twbtexteditor *zu_winbox_texteditorcreatefrombuffer(const void *buffer, int size)
{
    return fromtext(static_cast<const uint8_t *>(buffer), size, false);
}

void zu_winbox_texteditorconverttobuffer(zu_twbtexteditor *document, void **buffer, int32_t *size)
{
    if (buffer != nullptr) *buffer = nullptr;
    if (size != nullptr) *size = 0;
    if (document == nullptr) return;
    int n = 0;
    char *block = totext(document, true, &n);
    if (block != nullptr) block = static_cast<char *>(zu_mem_realloc(block, n));
    if (buffer != nullptr)
        *buffer = block;
    else
        zu_mem_dealloc(block);
    if (size != nullptr) *size = n;
}

// Password scrambling: a running sum of the password's bytes shifts every
// printable character within the 95 printable codes. The password must be
// printable itself: a byte outside 32..126 could make the sum negative and
// the shift of every later character wrong, so such passwords are refused.

namespace {

int scramble(zu_twbtexteditor *document, const char *password, bool encrypt)
{
    if (document == nullptr || password == nullptr) return -1;
    int length = (int)strnlen(password, LINEMAX);
    if (length == 0) return 0;
    for (int i = 0; i < length; i++) {
        uint8_t b = (uint8_t)password[i];
        if (b < 32 || b > 126) {
            zu_winbox_printcolorconsol("Password refused: use printable characters only.", 0x8000);
            return -1;
        }
    }
    unpack(document);
    int32_t s = 0;
    int k = 0;
    for (int i = 0; i < document->nbline; i++) {
        char *cell = cellof(document, i);
        for (int j = 0; j < LINEMAX && cell[j] != 0; j++) {
            int b = (uint8_t)cell[j];
            if (b < 32 || b > 126) continue;
            // The sum only grows; keep it within range on huge documents.
            s = (s + (int8_t)password[k]) % (95 * 1000000);
            k = (k + 1) % length;
            int shift = s % 95;
            cell[j] = (char)(encrypt ? (shift + b - 32) % 95 + 32 : (b - shift + 63) % 95 + 32);
        }
    }
    return 0;
}

} // namespace

int zu_winbox_texteditorencrypt(zu_twbtexteditor *document, const char *password)
{
    return scramble(document, password, true);
}

int zu_winbox_texteditordecrypt(zu_twbtexteditor *document, const char *password)
{
    return scramble(document, password, false);
}
