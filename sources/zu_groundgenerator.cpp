// Velkoran Zu ground generator: the state, the picture setters with their
// size rules, the GRND chunk and "gnd" files.
#include "zu_groundgenerator.h"

#include "zu_bitmap.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include <cstring>

// Keeps the generator's single global state, four picture pointers and a mode flag, and moves it
// to and from files. The setters resize the given picture in place and then store its pointer; the
// height picture comes first, because the other three are declined until it exists. Saving writes
// flag and pictures as nested chunks, and loading collects everything in locals before it touches
// the state. Install and uninstall merely zero the fields, so pictures have to be released with
// zu_groundgenerator_free before either.
tgroundgenerator ptr_tgroundgenerator;

namespace {

constexpr int REPORTCOLOR = 0x8000; // dark red (128, 0, 0)

// Texels of ground picture per height pixel in the height field.
constexpr int TEXELS = 32;

// The picture sub-chunks, in file order.
const char *const picturetags[4] = {"BHGH", "BGRD", "BHCL", "BGCL"};

// Index i ties a field to its tag in picturetags, so both tables must keep the same order;
// swapping entries in one would load pictures into the wrong fields. i must be 0 to 3.
zu_tbitmap **picturefield(int i)
{
    tgroundgenerator &g = ptr_tgroundgenerator;
    zu_tbitmap **fields[4] = {&g.bitmapheight, &g.bitmapground, &g.bitmapheightceiling, &g.bitmapgroundceiling};
    return fields[i];
}

void report(const char *operation, const char *tag, const char *what)
{
    // Gives lines such as "zu_groundgenerator_loadchunck() error: [GRND] not found!".
    tstr line = "";
    zu_str_append(line, operation);
    zu_str_append(line, " error: [");
    zu_str_append(line, tag);
    zu_str_append(line, "] ");
    zu_str_append(line, what);
    zu_winbox_printcolorconsol(line, REPORTCOLOR);
}

// The smallest power of two from 16 that holds n, at most 1024.
int fitside(int n)
{
    // Six doublings take 16 to 1024, which is where the limit comes from. 100 passes 32 and 64 and
    // stops at 128; 3000 stops at 1024, so the picture shrinks.
    int side = 16;
    for (int i = 0; i < 6 && side < n; i++)
        side *= 2;
    return side;
}

// The height field's ground pictures are 32 times the height picture; one
// that would pass the budget is declined.
bool fitsbudget(int64_t sizex, int64_t sizey, int bitpixel)
{
    // Worked in 64 bits, as a 1024 x 1024 height picture asks for 32768 x 32768 x 3 bytes, more
    // than an int holds. Bits are rounded up to whole bytes.
    int64_t bytes = sizex * sizey * (bitpixel == 12 ? 2 : (bitpixel + 7) / 8);
    // Reaching the budget exactly is already too much: 16384 x 16384 at 2 bytes is 512 MiB and is
    // declined.
    if (bytes < ZU_GROUNDGENERATOR_BUDGET) return true;
    tstr line = "zu_groundgenerator: a ground picture of ";
    zu_str_appenddec(line, (int)sizex);
    zu_str_append(line, " x ");
    zu_str_appenddec(line, (int)sizey);
    zu_str_append(line, " is over the memory budget, not kept!");
    zu_winbox_printcolorconsol(line, REPORTCOLOR);
    return false;
}

// The ground and ceiling ground setters.
int setground(zu_tbitmap **field, zu_tbitmap *picture)
{
    if (picture == nullptr) {
        *field = nullptr;
        return 1;
    }
    // The height picture sets the scale, so without one there is nothing to fit to and the caller
    // keeps the picture.
    zu_tbitmap *height = ptr_tgroundgenerator.bitmapheight;
    if (height == nullptr) return 0;
    if (!(ptr_tgroundgenerator.flag & ZU_GROUNDGENERATOR_WORLD)) {
        // A 64 x 64 height picture asks for a 2048 x 2048 ground, 512 texels for each 16 height
        // pixels. The budget is tested before the resize, so a declined picture comes back
        // unaltered. A block world skips this and keeps the picture's own size.
        int64_t sx = (int64_t)height->sizex * TEXELS, sy = (int64_t)height->sizey * TEXELS;
        if (!fitsbudget(sx, sy, picture->bitpixel)) return 0;
        zu_bitmap_changesize(picture, (int)sx, (int)sy);
    }
    *field = picture;
    return 1;
}

// Data bytes of the innermost open chunk.
int payload(int file) { return zu_filechunck_getcurrentend(file) - zu_filechunck_getcurrentstart(file) - 8; }

// The picture inside the open picture sub-chunk: *picture null for an
// empty picture chunk or none; false for one that does not read.
bool readpicture(int file, int limit, zu_tbitmap **picture)
{
    *picture = nullptr;
    // Without a VKPF chunk the sub-chunk passes as "no picture" only if it holds no data at all;
    // other content counts as damage.
    if (zu_filechunck_openread(file, limit, "VKPF", 0) < 0) return payload(file) == 0;
    bool empty = payload(file) == 0;
    // Opened just to measure it, and closed again so that zu_bitmap_loadchunck starts from the
    // enclosing sub-chunk.
    zu_filechunck_close(file);
    if (empty) return true;
    *picture = zu_bitmap_loadchunck(file, limit, 0);
    return *picture != nullptr;
}

} // namespace

void zu_groundgenerator_install(void)
{
    memset(&ptr_tgroundgenerator, 0, sizeof ptr_tgroundgenerator);
    ptr_tgroundgenerator.flag = ZU_GROUNDGENERATOR_WORLD;
}

void zu_groundgenerator_uninstall(void) { memset(&ptr_tgroundgenerator, 0, sizeof ptr_tgroundgenerator); }

void zu_groundgenerator_free(void)
{
    // Nulling each field keeps a later free or getter from meeting a released picture. The mode
    // flag is left alone, which loadchunck and the dialog rely on.
    for (int i = 0; i < 4; i++) {
        zu_bitmap_free(*picturefield(i));
        *picturefield(i) = nullptr;
    }
}

zu_tbitmap *zu_groundgenerator_getbitmapheight(void) { return ptr_tgroundgenerator.bitmapheight; }
zu_tbitmap *zu_groundgenerator_getbitmapground(void) { return ptr_tgroundgenerator.bitmapground; }
zu_tbitmap *zu_groundgenerator_getbitmapheightceiling(void) { return ptr_tgroundgenerator.bitmapheightceiling; }
zu_tbitmap *zu_groundgenerator_getbitmapgroundceiling(void) { return ptr_tgroundgenerator.bitmapgroundceiling; }

int zu_groundgenerator_setbitmapheight(zu_tbitmap *picture)
{
    tgroundgenerator &g = ptr_tgroundgenerator;
    if (picture == nullptr) {
        g.bitmapheight = nullptr;
        return 1;
    }
    zu_bitmap_changesize(picture, fitside(picture->sizex), fitside(picture->sizey));
    // Stored before the ground is refitted, because setground takes the new size from the state.
    g.bitmapheight = picture;
    // The ground follows the new size; declined, it stays as it was.
    if (g.bitmapground != nullptr) setground(&g.bitmapground, g.bitmapground);
    // The answer speaks for the height picture alone, so it is 1 even when the ground's resize was
    // declined.
    return 1;
}

int zu_groundgenerator_setbitmapground(zu_tbitmap *picture)
{
    return setground(&ptr_tgroundgenerator.bitmapground, picture);
}

int zu_groundgenerator_setbitmapgroundceiling(zu_tbitmap *picture)
{
    return setground(&ptr_tgroundgenerator.bitmapgroundceiling, picture);
}

int zu_groundgenerator_setbitmapheightceiling(zu_tbitmap *picture)
{
    tgroundgenerator &g = ptr_tgroundgenerator;
    if (picture == nullptr) {
        g.bitmapheightceiling = nullptr;
        return 1;
    }
    if (g.bitmapheight == nullptr) return 0;
    // Matched pixel for pixel, since the generator reads both height pictures at the same x and y.
    zu_bitmap_changesize(picture, g.bitmapheight->sizex, g.bitmapheight->sizey);
    g.bitmapheightceiling = picture;
    return 1;
}

int zu_groundgenerator_savechunck(int filenum)
{
    zu_filechunck_openwrite(filenum, "GRND");
    zu_filechunck_openwrite(filenum, "VERS");
    zu_filechunck_writeint32(filenum, zu_velkoran_getversion());
    zu_filechunck_close(filenum);
    zu_filechunck_openwrite(filenum, "FLAG");
    zu_filechunck_writeint32(filenum, ptr_tgroundgenerator.flag);
    zu_filechunck_close(filenum);
    for (int i = 0; i < 4; i++) {
        zu_tbitmap *picture = *picturefield(i);
        // All four sub-chunks are opened, even for a null picture, so the layout stays the same.
        zu_filechunck_openwrite(filenum, picturetags[i]);
        // Packs the state's own picture, not a copy, so it stays crunched in memory after a save.
        if (picture != nullptr) zu_bitmap_crunch(picture, zu_sys_getpack());
        zu_bitmap_savechunck(picture, filenum);
        zu_filechunck_close(filenum);
    }
    return zu_filechunck_close(filenum);
}

int zu_groundgenerator_loadchunck(int filenum, int filelen, int offset)
{
    const char *operation = "zu_groundgenerator_loadchunck()";
    if (zu_filechunck_openread(filenum, filelen, "GRND", offset) < 0) {
        report(operation, "GRND", "not found!");
        return -1;
    }
    // Everything is read aside first: a damaged file leaves the state as
    // it was.
    int32_t flag = ptr_tgroundgenerator.flag;
    if (zu_filechunck_openread(filenum, filelen, "FLAG", 0) >= 0) {
        // A missing FLAG, or one shorter than 4 bytes, keeps the present mode.
        if (payload(filenum) >= 4) zu_filechunck_readint32(filenum, &flag);
        zu_filechunck_close(filenum);
    }
    zu_tbitmap *pictures[4] = {};
    const char *damaged = nullptr;
    for (int i = 0; i < 4 && damaged == nullptr; i++) {
        // An absent sub-chunk is no damage; its picture just ends up null.
        if (zu_filechunck_openread(filenum, filelen, picturetags[i], 0) < 0) continue;
        if (!readpicture(filenum, filelen, &pictures[i])) damaged = picturetags[i];
        zu_filechunck_close(filenum);
    }
    zu_filechunck_close(filenum);
    if (damaged != nullptr) {
        // Releases what was read before the damaged one; entries never reached are still null.
        for (zu_tbitmap *p : pictures)
            zu_bitmap_free(p);
        report(operation, damaged, "damaged!");
        return -1;
    }
    // From here nothing can fail, so the old pictures may go. The new ones are stored directly,
    // without the setters' resizing.
    zu_groundgenerator_free();
    ptr_tgroundgenerator.flag = flag;
    for (int i = 0; i < 4; i++)
        *picturefield(i) = pictures[i];
    return 0;
}

int zu_groundgenerator_save(const char *filename)
{
    int file = zu_file_safeopen(filename);
    if (file >= 0) {
        zu_groundgenerator_savechunck(file);
        // The result of the close decides success; a failed open or close falls through to the
        // report.
        if (zu_file_safeclose(file, 1) == 0) return 0;
    }
    tstr line = "zu_groundgenerator_save() error: ";
    zu_str_append(line, filename);
    zu_str_append(line, " not written, the old file is kept!");
    zu_winbox_printcolorconsol(line, REPORTCOLOR);
    return -1;
}

int zu_groundgenerator_load(const char *filename)
{
    int size = 0;
    int file = zu_file_openwhole(filename, &size);
    if (file < 0) return -1;
    int result = zu_groundgenerator_loadchunck(file, size, 0);
    zu_file_close(file);
    return result;
}
