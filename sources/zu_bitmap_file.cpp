// Velkoran Zu pictures: the old 8-bit "vko" file, texture cache files as
// far as pictures go, loading and saving any
// known kind by extension, and the plug-in readers and writers of further
// extensions kept in the native callback registry.
#include "zu_bitmap.h"

#include "zu_file.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_plugin.h"
#include "zu_str.h"

#include <cstdio>
#include <cstring>

namespace {

// The file is a 50-byte text header, 256 palette entries of three bytes, then the pixels from byte
// 818.
constexpr int vkoheader = 50;
constexpr int vkodata = vkoheader + 768;
constexpr char vkotrailer[] = "T_Morvesk_Lune";
// The characters without the closing zero, which is not written.
constexpr int vkotrailersize = 14;

// Loaders and savers share one registry and are told apart by these names.
const char loadname[] = "zu_bitmap_extensionload";
const char savename[] = "zu_bitmap_extensionsave";

// Header fields have no closing zero, so they are compared through a zeroed buffer. n must stay
// below 16 to leave room for it.
bool samecase(const uint8_t *bytes, const char *text, int n)
{
    char buffer[16] = {};
    memcpy(buffer, bytes, (size_t)n);
    return zu_str_cmpcase(buffer, text) == 0;
}

// Four hexadecimal digits as the header holds them, plus one.
int vkosize(const uint8_t *digits)
{
    // The prefix makes the conversion read the digits as hexadecimal: "013f" is 319 and gives a
    // size of 320.
    char text[8] = "0x";
    memcpy(text + 2, digits, 4);
    text[6] = 0;
    return zu_str_dectoint(text) + 1;
}

} // namespace

zu_tbitmap *zu_bitmap_loadvko(const char *filename)
{
    int size = 0;
    uint8_t *data = zu_file_readwhole(filename, &size);
    if (data == nullptr) return nullptr;
    zu_tbitmap *b = nullptr;
    // Fixed positions: the mark at 0, the width digits at 6, the height digits at 11, "00FF" at 16
    // and the packing code at 21. The length test comes first, so header and palette are present
    // before they are read.
    if (size >= vkodata && samecase(data, "KESTA ", 6) && samecase(data + 16, "00FF", 4)) {
        int sizex = vkosize(data + 6), sizey = vkosize(data + 11);
        // Any other code, such as the "NC" that zu_bitmap_savevko writes, means plain pixels.
        int crunch = samecase(data + 21, "FC", 2)   ? 1
                     : samecase(data + 21, "MC", 2) ? 2
                     : samecase(data + 21, "XC", 2) ? 3
                                                    : 0;
        // Everything after the palette. As n is an int, a pixel count that passes the tests below
        // fits an int as well.
        int n = size - vkodata;
        // Plain data must hold a pixel for every pixel; packed data is
        // unpacked later by a bounded unpacker.
        bool ok = sizex >= 1 && sizey >= 1 && n >= 1 && (crunch != 0 || (int64_t)sizex * sizey <= n);
        // The trailer written after plain pixels is not picture data: kept,
        // it would grow the picture by 14 bytes on every load and save.
        if (ok && crunch == 0 && (int64_t)sizex * sizey + vkotrailersize <= n) n = sizex * sizey;
        if (ok) {
            b = static_cast<zu_tbitmap *>(zu_mem_clearalloc((int)sizeof(zu_tbitmap)));
            zu_str_getfilename(b->name, filename);
            b->sizex = sizex;
            b->sizey = sizey;
            b->bitpixel = 8;
            b->crunch = crunch;
            b->size = n;
            b->palette = static_cast<tpalette *>(zu_mem_clearalloc((int)sizeof(tpalette)));
            for (int i = 0; i < 256; i++) {
                const uint8_t *rgb = data + vkoheader + 3 * i;
                // The file holds no alpha, so each entry is made opaque.
                b->palette->entries[i] = {255, rgb[0], rgb[1], rgb[2]};
            }
            zu_bitmap_updatepalette(b);
            // The picture gets its own block because the file buffer is released below on success
            // and failure alike.
            b->picture = static_cast<uint8_t *>(zu_mem_copyalloc(data + vkodata, n));
        }
    }
    zu_mem_dealloc(data);
    return b;
}

void zu_bitmap_savevko(zu_tbitmap *bitmap, const char *filename)
{
    if (bitmap == nullptr) return;
    // Unpacking and conversion to 8 bits are done on a copy, so the caller's picture keeps its
    // format.
    zu_tbitmap *b = zu_bitmap_copy(bitmap);
    zu_bitmap_crunch(b, 0);
    if (b->bitpixel != 8) zu_bitmap_convert(b, 8);
    // If the copy could not be brought to plain 8-bit pixels, nothing is written.
    if (!zu_bitmap_isplain(b) || b->bitpixel != 8) {
        zu_bitmap_free(b);
        return;
    }
    int n = vkodata + b->size + vkotrailersize;
    uint8_t *out = static_cast<uint8_t *>(zu_mem_alloc(n));
    char header[vkoheader + 1];
    // The text comes to exactly 50 characters, and the array has one more for the closing zero.
    // Sizes are stored less one, so 65536 still fits four digits; the mask keeps a larger one from
    // pushing the following fields out of place.
    snprintf(header, sizeof header, "KESTA %04x*%04x 00FF NC 00000000%17s\x1A", (b->sizex - 1) & 0xFFFF,
             (b->sizey - 1) & 0xFFFF, "");
    memcpy(out, header, vkoheader);
    for (int i = 0; i < 256; i++) {
        const tpaletteentry &e = b->palette->entries[i];
        out[vkoheader + 3 * i] = e.red;
        out[vkoheader + 3 * i + 1] = e.green;
        out[vkoheader + 3 * i + 2] = e.blue;
    }
    memcpy(out + vkodata, b->picture, (size_t)b->size);
    memcpy(out + vkodata + b->size, vkotrailer, vkotrailersize);
    zu_file_safewrite(filename, out, n);
    zu_mem_dealloc(out);
    zu_bitmap_free(b);
}

// Texture cache files ------------------------------------------------------

namespace {

// The variants in the order they are preferred, for pictures with and
// without alpha.
const int txcwithalpha[8] = {7, 5, 4, 2, 6, 3, 0, 1};
const int txcwithoutalpha[8] = {6, 3, 0, 1, 5, 7, 4, 2};

} // namespace

zu_tbitmap *zu_bitmap_loadtxc(const char *filename)
{
    int alpha = 0, size = 0;
    zu_material3d_getinfotxc(filename, &alpha, &size);
    if (size < 1) return nullptr;
    // The first variant that loads ends the search, even when its blocks then fail to decode and
    // the result is null.
    const int *order = alpha != 0 ? txcwithalpha : txcwithoutalpha;
    for (int k = 0; k < 8; k++) {
        int type = order[k];
        zu_tbitmap *b = zu_material3d_loadtxc(filename, type, size);
        if (b == nullptr) continue;
        if (type == 5) zu_bitmap_converttoargb15(b);
        if (type != 1 && type != 2) return b;
        // zutc blocks: decoded into a plain picture when the variant holds
        // every block of its size.
        int mode = type == 2 ? 2 : 0;
        // Unpacked first, so that b->size counts the bytes the decoder will read and can be
        // compared with the size it needs.
        zu_bitmap_crunch(b, 0);
        zu_tbitmap *plain = zu_bitmap_create(b->name, size, size, type == 2 ? 32 : 24);
        if (plain != nullptr && b->picture != nullptr && b->size >= zu_bitmap_getzutcsize(plain, mode)) {
            // The global flags are set to all four channels for the decode and put back
            // afterwards, so the caller's drawing flags neither affect the result nor get lost.
            int flag = zu_bitmap_getglobalflag();
            zu_bitmap_setglobalflag(zu_globalbitmap_flagdrawalpha | zu_globalbitmap_flagdrawred |
                                    zu_globalbitmap_flagdrawgreen | zu_globalbitmap_flagdrawblue);
            zu_bitmap_convertfromzutc(plain, b->picture, mode);
            zu_bitmap_setglobalflag(flag);
        } else {
            zu_bitmap_free(plain);
            plain = nullptr;
        }
        zu_bitmap_free(b);
        return plain;
    }
    return nullptr;
}

void zu_bitmap_savetxc(zu_tbitmap *bitmap, const char *filename)
{
    if (bitmap == nullptr) return;
    bool any = false;
    for (int type = 0; type < 8; type++)
        any = any || zu_material3d_getcachedtexturedirectorymask(type) != 0;
    // With no variant chosen there would be nothing to generate, so all eight and the mipmaps are
    // switched on. These settings are global and stay on after the call.
    if (!any) {
        for (int type = 0; type < 8; type++)
            zu_material3d_setcachedtexturedirectorymask(type, 1);
        zu_material3d_setcachedtexturedirectorymipmap(1);
    }
    zu_material3d_generatetxc(bitmap, filename);
}

// By extension -------------------------------------------------------------

namespace {

typedef zu_tbitmap *(*tloader)(const char *);

struct tkind {
    const char *extension;
    tloader load;
};

// The known kinds in the order a file without a known extension is looked
// for under them.
const tkind kinds[] = {
    {"vkp", zu_bitmap_load},    {"vko", zu_bitmap_loadvko}, {"txc", zu_bitmap_loadtxc}, {"iff", zu_bitmap_loadiff},
    {"lbm", zu_bitmap_loadiff}, {"pcx", zu_bitmap_loadpcx}, {"tga", zu_bitmap_loadtga}, {"gif", zu_bitmap_loadgif},
    {"bmp", zu_bitmap_loadbmp}, {"dds", zu_bitmap_loaddds},
};

// The registry entry after `entry` (the first for null) named `name`.
tplugincallback *nextnamed(tplugincallback *entry, const char *name, zu_tpluginfunction *function)
{
    // Overwritten with each entry's name as the search goes on. `function` likewise receives the
    // function of the entry last looked at.
    char found[ZU_STRSIZE];
    for (;;) {
        entry = entry == nullptr ? zu_plugin_callbackgetindexedfunction(0, found, function)
                                 : zu_plugin_callbackgetnextfunction(entry, found, function);
        if (entry == nullptr) return nullptr;
        if (zu_str_cmpcase(found, name) == 0) return entry;
    }
}

// Each loader is called in two ways, told apart by which parameter is null. With a buffer in
// parameter 1 it writes the extension it handles; with a file name in parameter 0 it loads and
// returns the picture.
zu_tbitmap *loadbyplugin(const char *filename, const char *extension)
{
    zu_tpluginfunction function = nullptr;
    for (tplugincallback *e = nextnamed(nullptr, loadname, &function); e != nullptr;
         e = nextnamed(e, loadname, &function)) {
        // Cleared for each entry, so an answer from the previous plug-in cannot be taken for this
        // one's.
        char handled[ZU_STRSIZE] = {};
        zu_plugin_callbacksetvoidparameter(0, nullptr);
        zu_plugin_callbacksetvoidparameter(1, handled);
        zu_plugin_callbackrunvoidfunction(e);
        handled[ZU_STRSIZE - 1] = 0;
        if (zu_str_cmpcase(handled, extension) != 0) continue;
        // The parameter is a plain void pointer, so the callback gets a copy it may write to and
        // not the caller's constant text.
        char name[ZU_STRSIZE];
        zu_str_copy(name, filename);
        zu_plugin_callbacksetvoidparameter(0, name);
        zu_plugin_callbacksetvoidparameter(1, nullptr);
        auto *b = static_cast<zu_tbitmap *>(zu_plugin_callbackrunvoidfunction(e));
        // A null result passes the file on to the next plug-in for the same extension.
        if (b != nullptr) return b;
    }
    return nullptr;
}

// Works like loadbyplugin with the picture as an extra first parameter; a null picture and name
// mark the question for the extension.
bool savebyplugin(zu_tbitmap *bitmap, const char *filename, const char *extension)
{
    zu_tpluginfunction function = nullptr;
    for (tplugincallback *e = nextnamed(nullptr, savename, &function); e != nullptr;
         e = nextnamed(e, savename, &function)) {
        char handled[ZU_STRSIZE] = {};
        zu_plugin_callbacksetvoidparameter(0, nullptr);
        zu_plugin_callbacksetvoidparameter(1, nullptr);
        zu_plugin_callbacksetvoidparameter(2, handled);
        zu_plugin_callbackrunintfunction(e);
        handled[ZU_STRSIZE - 1] = 0;
        if (zu_str_cmpcase(handled, extension) != 0) continue;
        char name[ZU_STRSIZE];
        zu_str_copy(name, filename);
        zu_plugin_callbacksetvoidparameter(0, bitmap);
        zu_plugin_callbacksetvoidparameter(1, name);
        zu_plugin_callbacksetvoidparameter(2, nullptr);
        zu_plugin_callbackrunintfunction(e);
        // The callback's result is not looked at: the first plug-in that claims the extension
        // counts as having saved, and zu_bitmap_saveall then writes nothing itself.
        return true;
    }
    return false;
}

void deletecallback(zu_tpluginfunction callback, const char *name)
{
    int n = zu_plugin_callbackgetnbfunction();
    zu_tpluginfunction function = nullptr;
    char found[ZU_STRSIZE];
    tplugincallback *e = zu_plugin_callbackgetindexedfunction(0, found, &function);
    for (int i = 0; i < n && e != nullptr; i++) {
        // Both must match, so a function registered for loading and saving loses just the one
        // entry. The search stops there, since the deleted entry can no longer lead to the next.
        if (function == callback && zu_str_cmpcase(found, name) == 0) {
            zu_plugin_callbackdelete(e);
            return;
        }
        e = zu_plugin_callbackgetnextfunction(e, found, &function);
    }
}

} // namespace

zu_tbitmap *zu_bitmap_loadall(const char *filename)
{
    if (filename == nullptr) return nullptr;
    char extension[ZU_STRSIZE] = {};
    zu_str_getfileextension(extension, filename);
    zu_tbitmap *b = nullptr;
    bool known = false;
    for (const tkind &k : kinds)
        if (zu_str_cmpcase(extension, k.extension) == 0) {
            known = true;
            b = k.load(filename);
            break;
        }
    // Plug-ins are asked only for extensions outside the table, so they cannot replace a built-in
    // loader.
    if (!known) b = loadbyplugin(filename, extension);
    if (b != nullptr) return b;

    // Reached for an unknown extension and also when the loader of a known one failed. The table's
    // extensions are tried in turn on directory and name; plug-ins take no part here.
    char base[ZU_STRSIZE], name[ZU_STRSIZE], path[ZU_STRSIZE];
    zu_str_getfiledirectory(base, filename);
    zu_str_getfilename(name, filename);
    zu_str_append(base, name);
    for (const tkind &k : kinds) {
        zu_str_copy(path, base);
        zu_str_appendchar(path, '.');
        zu_str_append(path, k.extension);
        if (k.load == zu_bitmap_load) {
            // A picture file keeps the name stored in it.
            if (zu_file_getsize(path) != 0 && (b = zu_bitmap_load(path)) != nullptr) return b;
            continue;
        }
        if ((b = k.load(path)) != nullptr) {
            // These pictures take the name that was asked for.
            zu_str_copy(b->name, name);
            return b;
        }
    }
    return nullptr;
}

void zu_bitmap_saveall(zu_tbitmap *bitmap, const char *filename)
{
    if (bitmap == nullptr || filename == nullptr) return;
    char extension[ZU_STRSIZE] = {};
    zu_str_getfileextension(extension, filename);
    // Kinds that can be loaded but have no branch here, such as pcx or bmp, go to the plug-ins.
    // When none claims the extension, zu_bitmap_save writes its own format under the given file
    // name.
    if (zu_str_cmpcase(extension, "tga") == 0)
        zu_bitmap_savetga(bitmap, filename);
    else if (zu_str_cmpcase(extension, "gif") == 0)
        zu_bitmap_savegif(bitmap, filename);
    else if (zu_str_cmpcase(extension, "vko") == 0)
        zu_bitmap_savevko(bitmap, filename);
    else if (zu_str_cmpcase(extension, "txc") == 0)
        zu_bitmap_savetxc(bitmap, filename);
    else if (zu_str_cmpcase(extension, "vkp") == 0 || !savebyplugin(bitmap, filename, extension))
        zu_bitmap_save(bitmap, filename);
}

// The callback is declared without parameters; it gets its arguments through the registry's
// parameter slots, as loadbyplugin sets them.
void zu_bitmap_insertloadextension(void (*callback)(void)) { zu_plugin_callbackinsert(loadname, callback); }

void zu_bitmap_insertsaveextension(void (*callback)(void)) { zu_plugin_callbackinsert(savename, callback); }

// Removes at most one entry per call, so a callback inserted twice has to be deleted twice.
void zu_bitmap_deleteloadextension(void (*callback)(void)) { deletecallback(callback, loadname); }

void zu_bitmap_deletesaveextension(void (*callback)(void)) { deletecallback(callback, savename); }
