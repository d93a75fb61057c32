// Velkoran Zu window toolkit: install and skin, and text documents.
#include "zu_winbox.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_crunch.h"
#include "zu_driver.h"
#include "zu_field.h"
#include "zu_filechunck.h"
#include "zu_file.h"
#include "zu_mem.h"
#include "zu_mouse.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"

#include <cstring>

// Static storage starts this record zeroed, so the logo is null and the toolkit counts as not
// installed before the first install.
twinbox ptr_twinbox;

namespace {

// Ties a member of the record to its file, so that loading and freeing walk the same table: a row
// added to skin is covered by both. The logo and the four arrows are handled apart.
struct skinpicture {
    zu_tbitmap *twinbox::*field;
    const char *file;
    bool plain; // set to compression 0 at once: drawn on every display
};

const skinpicture skin[] = {
    {&twinbox::winbackground, "winbox/winbackground.vkp", false},
    {&twinbox::mainmenu, "winbox/mainmenu.vkp", false},
    {&twinbox::submenuselect, "winbox/submenuselect.vkp", false},
    {&twinbox::icons, "winbox/icons.vkp", false},
    {&twinbox::winbutton, "winbox/winbutton.vkp", true},
    {&twinbox::winborderleft, "winbox/winborderleft.vkp", true},
    {&twinbox::winborderright, "winbox/winborderright.vkp", true},
    {&twinbox::winborderbottom, "winbox/winborderbottom.vkp", true},
    {&twinbox::button, "winbox/button.vkp", false},
    {&twinbox::togglebutton, "winbox/togglebutton.vkp", false},
    {&twinbox::hscroller, "winbox/hscroller.vkp", false},
    {&twinbox::hcursor, "winbox/hcursor.vkp", false},
    {&twinbox::vscroller, "winbox/vscroller.vkp", false},
    {&twinbox::vcursor, "winbox/vcursor.vkp", false},
    {&twinbox::colorpck, "winbox/colorpck.vkp", false},
    {&twinbox::progressbar, "winbox/progressbar.vkp", false},
    {&twinbox::checkbox, "winbox/checkbox.vkp", false},
    {&twinbox::slider, "winbox/slider.vkp", false},
    {&twinbox::spinner, "winbox/spinner.vkp", false},
    {&twinbox::droplist, "winbox/droplist.vkp", false},
};

const char *const arrowfile[4] = {"winbox/buttonup.vkp", "winbox/buttondown.vkp", "winbox/buttonleft.vkp",
                                  "winbox/buttonright.vkp"};

// Nulls each pointer after freeing it, so a repeated call finds nothing left to free twice.
// Clearing the logo is also what turns zu_winbox_isinstalled to 0.
void freeskin()
{
    zu_bitmap_free(ptr_twinbox.logo);
    ptr_twinbox.logo = nullptr;
    for (const skinpicture &p : skin) {
        zu_bitmap_free(ptr_twinbox.*p.field);
        ptr_twinbox.*p.field = nullptr;
    }
    // Taken by reference, so that the null reaches the array and not a copy.
    for (zu_tbitmap *&b : ptr_twinbox.buttonarrow) {
        zu_bitmap_free(b);
        b = nullptr;
    }
}

// Everything the record owns, whether or not the install got as far as the
// logo: a second install or an uninstall after a failed one leaks nothing.
void release()
{
    zu_mem_dealloc(ptr_twinbox.ptrtextbuffer);
    ptr_twinbox.ptrtextbuffer = nullptr;
    ptr_twinbox.nbtextbuffer = 0;
    zu_winbox_freefont();
    freeskin();
    zu_console_setwindow(nullptr, nullptr, nullptr);
    zu_console_uninstall();
}

} // namespace

int zu_winbox_isinstalled(void) { return ptr_twinbox.logo != nullptr; }

int zu_winbox_install(void)
{
    // Held in locals because the memset below wipes the record; they are stored in it only
    // afterwards.
    tstr volume, directory;
    zu_file_getcurrentvolume(volume);
    zu_file_getcurrentdirectory(directory);
    // Must come before release, which clears the logo tested here and leaves the mouse cursor
    // alone.
    if (ptr_twinbox.logo != nullptr) {
        // The cursor picture of the first install goes with it.
        zu_bitmap_free(zu_mouse_getcursorbitmap());
        zu_mouse_setcursorbitmap(nullptr, 10);
    }
    release();
    // Carried over the memset, which would otherwise lose the only pointer the record has to the
    // list.
    int nbselect = ptr_twinbox.nbselect; // the select list is not the toolkit's to clear
    twinboxselect *ptrselect = ptr_twinbox.ptrselect;
    memset(&ptr_twinbox, 0, sizeof ptr_twinbox);
    ptr_twinbox.nbselect = nbselect;
    ptr_twinbox.ptrselect = ptrselect;
    zu_str_copy(ptr_twinbox.savedvolume, volume);
    zu_str_copy(ptr_twinbox.saveddirectory, directory);
    ptr_twinbox.menupagestep = 2;
    zu_console_install();
    zu_winbox_registerconsol();

    ptr_twinbox.logo = zu_bitmap_load("winbox/logovelkoran.vkp");
    // Leaves the console installed and the logo null; the next install or uninstall cleans up
    // through release.
    if (ptr_twinbox.logo == nullptr) return -1;
    zu_bitmap_decrunch(ptr_twinbox.logo);
    // Only the logo is required. Any other picture that fails to load stays null and the install
    // still answers 0, so code using one has to test it, as zu_winbox_createicon does.
    for (const skinpicture &p : skin) {
        zu_tbitmap *b = zu_bitmap_load(p.file);
        if (b != nullptr && p.plain) zu_bitmap_decrunch(b);
        ptr_twinbox.*p.field = b;
    }
    // The file order follows the zu_wbressourcecustombutton_ values: up 0, down 1, left 2, right
    // 3.
    for (int i = 0; i < 4; i++)
        ptr_twinbox.buttonarrow[i] = zu_bitmap_load(arrowfile[i]);
    zu_mouse_setcursorbitmap(zu_bitmap_load("winbox/cursor.vkp"), 10);

    // The insertion order gives the fonts their indexes, which must match zu_winboxfont_mini0 to
    // zu_winboxfont_bold0 (0 to 3). This relies on release having emptied the table.
    zu_winbox_insertfont(zu_bitmap_load("winbox/font_velkoranlow.vkp"), 4, 6, zu_winboxfont_typemonospaced);
    zu_winbox_insertfont(zu_bitmap_load("winbox/font_velkoranmonospaced.vkp"), 8, 12, zu_winboxfont_typemonospaced);
    zu_winbox_insertfont(zu_bitmap_load("winbox/font_velkoranproportional.vkp"), 8, 12, zu_winboxfont_typeproportional);
    zu_winbox_insertfont(zu_bitmap_load("winbox/font_velkoranbold.vkp"), 8, 12, zu_winboxfont_typemonospaced);

    // The first number is the RGB565 form of the grey after it: for 64, red and blue give 64 / 8 =
    // 8 and green 64 / 4 = 16, so 8 << 11 | 16 << 5 | 8 = 0x4208.
    static const twinboxcolor palette[5] = {{0x0000, 255, 0, 0, 0},
                                            {0x4208, 255, 64, 64, 64},
                                            {0x8410, 255, 128, 128, 128},
                                            {0xC618, 255, 192, 192, 192},
                                            {0xFFFF, 255, 255, 255, 255}};
    memcpy(ptr_twinbox.color, palette, sizeof palette);
    return 0;
}

void zu_winbox_uninstall(void)
{
    if (ptr_twinbox.logo == nullptr) {
        // A failed install still holds its console blocks; fonts may also
        // have been inserted without the rest of the toolkit.
        release();
        return;
    }
    zu_mem_dealloc(ptr_twinbox.ptrtextbuffer);
    ptr_twinbox.ptrtextbuffer = nullptr;
    ptr_twinbox.nbtextbuffer = 0;
    zu_bitmap_free(zu_mouse_getcursorbitmap());
    zu_mouse_setcursorbitmap(nullptr, 10);
    // Returns to the place that was current when the latest install began.
    zu_file_setcurrentvolume(ptr_twinbox.savedvolume);
    zu_file_setcurrentdirectory(ptr_twinbox.saveddirectory);
    release();
    // From here the colour getters answer 0 until the next install. The select list is left as it
    // is.
    memset(ptr_twinbox.color, 0, sizeof ptr_twinbox.color);
}

int zu_winbox_getcolor0(void) { return ptr_twinbox.color[0].packed; }
int zu_winbox_getcolor1(void) { return ptr_twinbox.color[1].packed; }
int zu_winbox_getcolor2(void) { return ptr_twinbox.color[2].packed; }
int zu_winbox_getcolor3(void) { return ptr_twinbox.color[3].packed; }
int zu_winbox_getcolor4(void) { return ptr_twinbox.color[4].packed; }

// Icons lie 20 to a row: id 45 is column 5, row 2, so its block starts at 120, 48. The id is not
// checked against the sheet.
zu_tbitmap *zu_winbox_createicon(int id)
{
    if (ptr_twinbox.icons == nullptr) return nullptr;
    // Works on a copy, so that the shared sheet keeps the compression it was loaded with.
    zu_tbitmap *sheet = zu_bitmap_copy(ptr_twinbox.icons);
    if (sheet == nullptr) return nullptr;
    zu_bitmap_decrunch(sheet);
    zu_tbitmap *icon = zu_bitmap_create("Icon", 24, 24, 16);
    if (icon != nullptr)
        zu_bitmap_drawbitmapblock(icon, 0, 0, id % 20 * 24, id / 20 * 24, 24, 24, sheet, 0, 255, 255, 255, 255);
    zu_bitmap_free(sheet);
    return icon;
}
