// Velkoran Zu picture editor: new pictures, size and depth changes, the
// picture load dialog and saving with the choice of compression level.
#include "zu_kesta.h"

#include "zu_bitmap.h"
#include "zu_file.h"
#include "zu_plugin.h"
#include "zu_screen.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_winbox.h"

namespace {

constexpr int red = 0xF800;

// The three questions of a size change, starting from the picture's values.
struct tsize {
    int32_t x, y, bits;
};

tsize asksize(const zu_tbitmap *b, const char *sx, const char *sy, const char *bits)
{
    tsize s = {b->sizex, b->sizey, b->bitpixel};
    zu_winbox_modify(sx, &s.x, 1, 8192, -1, -1);
    zu_winbox_modify(sy, &s.y, 1, 8192, -1, -1);
    zu_winbox_modify(bits, &s.bits, 8, 32, -1, -1);
    return s;
}

// Crop or extend (rescale when scale) and convert; a picture that cannot be
// made that large stays as it was, with a red line.
void resize(zu_tbitmap *b, const tsize &s, bool scale, const char *what)
{
    if (zu_bitmap_bytes(s.x, s.y, s.bits) > INT32_MAX) {
        zu_winbox_printcolorconsol(what, red);
        return;
    }
    if (scale)
        zu_bitmap_changesize(b, s.x, s.y);
    else
        zu_bitmap_setsize(b, s.x, s.y);
    if (b->sizex != s.x || b->sizey != s.y) {
        zu_winbox_printcolorconsol(what, red);
        return;
    }
    zu_bitmap_convert(b, s.bits);
}

// Appends the extension lists of the plug-in readers or writers named so.
void pluginextensions(char *list, const char *callbackname)
{
    char name[ZU_STRSIZE];
    zu_tpluginfunction function = nullptr;
    int n = zu_plugin_callbackgetnbfunction();
    tplugincallback *entry = zu_plugin_callbackgetindexedfunction(0, name, &function);
    for (int i = 0; i < n && entry != nullptr; i++) {
        if (zu_str_cmpcase(zu_plugin_callbackgetname(entry), callbackname) == 0) {
            tstr buffer = {};
            zu_plugin_callbacksetvoidparameter(0, nullptr);
            zu_plugin_callbacksetvoidparameter(1, buffer);
            zu_plugin_callbackrunvoidfunction(entry);
            buffer[ZU_STRSIZE - 1] = 0;
            zu_str_append(list, ",");
            zu_str_append(list, buffer);
        }
        entry = zu_plugin_callbackgetnextfunction(entry, name, &function);
    }
}

// Writes the picture to name, asking the compression level of an engine
// picture file; false, with a red line and a request, when the file could
// not be written (the old file is kept).
bool write(zu_tbitmap *picture, const char *name)
{
    tstr extension;
    zu_str_getfileextension(extension, name);
    zu_file_error = 0;
    if (zu_str_cmpcase(extension, "vkp") != 0)
        zu_bitmap_saveall(picture, name);
    else {
        for (int level = 0; level <= 10; level++) {
            tstr text, number;
            zu_str_copy(text, "Crunch level ");
            zu_str_inttodec(number, level);
            zu_str_append(text, number);
            if (level == 5) zu_str_append(text, " (default)");
            zu_winbox_addselect(level, text, 0);
        }
        int id = 0;
        tstr chosen = {};
        int level = zu_winbox_listselect(&id, chosen, -1, -1, 0);
        if (level < 0) level = zu_sys_getpack();
        zu_tbitmap *copy = zu_bitmap_copy(picture);
        zu_bitmap_crunch(copy, level);
        zu_file_error = 0;
        zu_bitmap_saveall(copy, name);
        zu_bitmap_free(copy);
    }
    if (zu_file_error == 0) return true;
    tstr text;
    zu_str_copy(text, "Picture not saved: ");
    zu_str_append(text, name);
    zu_winbox_printcolorconsol(text, red);
    zu_winbox_request(text, -1, -1);
    return false;
}

} // namespace

void zu_kesta_newpicture(void)
{
    zu_kesta_recordundo();
    ptr_tkesta.filename[0] = 0;
    zu_kesta_setbitmap(nullptr);
    zu_tbitmap *b = zu_bitmap_create("Kesta", zu_screen_getsizex(), zu_screen_getsizey(), 24);
    ptr_tkesta.bitmap = b;
    if (b == nullptr) return;
    tsize s = asksize(b, "Bitmap size x", "Bitmap size y", "Bitmap bit per pixel");
    resize(b, s, false, "zu_kesta_newpicture: the picture is too large");
}

void zu_kesta_setsize(void)
{
    zu_kesta_recordundo();
    zu_tbitmap *b = ptr_tkesta.bitmap;
    if (b == nullptr) return;
    resize(b, asksize(b, "Bitmap size x", "Bitmap size y", "Bitmap bit per pixel"), false,
           "zu_kesta_setsize: the picture is too large");
}

void zu_kesta_changesize(void)
{
    zu_kesta_recordundo();
    zu_tbitmap *b = ptr_tkesta.bitmap;
    if (b == nullptr) return;
    resize(b, asksize(b, "Bitmap size x", "Bitmap size y", "Bitmap bit per pixel"), true,
           "zu_kesta_changesize: the picture is too large");
}

void zu_kesta_brushsetsize(void)
{
    zu_tbitmap *b = ptr_tkesta.brush;
    if (b == nullptr) return;
    resize(b, asksize(b, "Brush size x", "Brush size y", "Brush bit per pixel"), false,
           "zu_kesta_brushsetsize: the brush is too large");
}

void zu_kesta_brushchangesize(void)
{
    zu_tbitmap *b = ptr_tkesta.brush;
    if (b == nullptr) return;
    resize(b, asksize(b, "Brush size x", "Brush size y", "Brush bit per pixel"), true,
           "zu_kesta_brushchangesize: the brush is too large");
}

zu_tbitmap *zu_kesta_load(void)
{
    tstr list;
    zu_str_copy(list, "vkp,vko,tga,bmp,dds,gif,iff,lbm,pcx,txc");
    pluginextensions(list, "zu_bitmap_extensionload");
    tstr answer = {};
    zu_winbox_fileselect("Load picture", list, answer, -1, -1);
    if (answer[0] == 0) return nullptr;
    zu_str_copy(ptr_tkesta.filename, answer);
    return zu_bitmap_loadall(answer);
}

void zu_kesta_saveas(zu_tbitmap *picture)
{
    if (picture == nullptr) return;
    tstr list;
    zu_str_copy(list, "vkp,vko,txc,tga,gif");
    pluginextensions(list, "zu_bitmap_extensionsave");
    tstr answer = {};
    zu_winbox_fileselect("Save picture", list, answer, -1, -1);
    if (answer[0] == 0) return;
    // The name is remembered once the file is there, so a failed save
    // never points the next plain save at a file that was not written.
    if (write(picture, answer)) zu_str_copy(ptr_tkesta.filename, answer);
}

void zu_kesta_save(zu_tbitmap *picture)
{
    if (picture == nullptr) return;
    if (ptr_tkesta.filename[0] == 0 || zu_file_getsize(ptr_tkesta.filename) == 0) {
        zu_kesta_saveas(picture);
        return;
    }
    tstr name;
    zu_str_copy(name, ptr_tkesta.filename);
    zu_file_backup(name);
    write(picture, name);
}
