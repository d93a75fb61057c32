// Velkoran Zu window toolkit: menus, their codes, the screen menu bar with
// its paging, pop-up lists and the header menu of every window.
#include "zu_winbox.h"

#include "zu_bitmap.h"
#include "zu_mem.h"
#include "zu_mouse.h"
#include "zu_screen.h"
#include "zu_str.h"
#include "zu_velkoran.h"

#include <cstdio>
#include <cstring>

namespace {

// Counts characters without the terminator, so buffers add one byte.
constexpr int NAMELENGTH = 14;

int palette(int i) { return ptr_twinbox.color[i].packed; }
// Font 2 is the menu font, and its cell sets the geometry of bar and lists. Both sizes are 0 when
// it is not loaded.
int fx() { return zu_winbox_getfontsizex(2); }
int fy() { return zu_winbox_getfontsizey(2); }

// A title as stored: cut to 14 characters. Lookups cut the same way, so a
// long title is found again.
void cuttitle(char *out, const char *title) { snprintf(out, NAMELENGTH + 1, "%s", title != nullptr ? title : ""); }

// Searches from a given index on, so a caller can go past a title already seen. The result points
// into the title array and does not survive its growth in zu_winbox_addmenu.
twinboxmenutitle *findtitle(zu_twinboxmenu *menu, const char *title, int from)
{
    char name[NAMELENGTH + 1];
    cuttitle(name, title);
    for (int t = from; t < menu->nbtitle; t++)
        if (zu_str_cmpcase(menu->title[t].name, name) == 0) return &menu->title[t];
    return nullptr;
}

// Stores its own copy, so the caller's string need not outlive the call; zu_winbox_freemenu
// releases it. When the array cannot grow, the item is dropped and the title stays intact.
void additem(twinboxmenutitle *t, const char *item)
{
    void *items = zu_mem_realloc(t->item, (int)sizeof(char *) * (t->nbitem + 1));
    if (items == nullptr) return;
    t->item = static_cast<char **>(items);
    int n = zu_str_getsize(item);
    char *copy = static_cast<char *>(zu_mem_alloc(n + 1));
    memcpy(copy, item, (size_t)n);
    copy[n] = 0;
    t->item[t->nbitem++] = copy;
}

void box(int x, int y, int w, int h, int color, int alpha, int drawtype)
{
    int r, g, b;
    zu_winbox_colorfactors(color, &r, &g, &b);
    zu_screen_drawbox(x, y, w, h, alpha, r, g, b, drawtype, 255, 255, 255, 255);
}

bool endsopen(const char *item)
{
    int n = zu_str_getsize(item);
    // The length test keeps an empty item from being read before its start.
    return n > 0 && item[n - 1] == '>';
}

// The row of the list at x, y under the pointer, -1 for none.
int rowunder(const twinboxmenutitle *t, int x, int y)
{
    // Uses the geometry of drawlist: a margin of 10 pixels, then rows of fy() pixels. With y 18
    // and 8-pixel rows, row 0 covers 28 to 35 and row 1 covers 36 to 43. Separators count as rows.
    int px = zu_mouse_getposx(), py = zu_mouse_getposy(), w = fx() * 14;
    if (px < x + 10 || px > x + w + 10) return -1;
    for (int k = 0; k < t->nbitem; k++)
        if (py >= y + 10 + k * fy() && py <= y + 10 + k * fy() + fy() - 1) return k;
    return -1;
}

void drawlist(const twinboxmenutitle *t, int x, int y)
{
    int w = fx() * 14, h = fy() * t->nbitem;
    // Painted from back to front: shadow, frame, inside, highlight, then the texts. The boxes are
    // translucent, so a redraw needs the background restored first.
    box(x + 6, y + 6, w + 20, h + 20, 0, 64, 10);
    box(x, y, w + 20, h + 20, palette(1), 128, 10);
    box(x + 1, y + 1, w + 18, h + 18, 0, 128, 10);
    int k = rowunder(t, x, y);
    // The highlight spreads the picture's first column over the row: drawn
    // whole, a wide picture would spill past the saved area.
    zu_tbitmap *select = ptr_twinbox.submenuselect;
    if (k >= 0 && select != nullptr)
        for (int i = x + 2; i <= x + w + 17; i++)
            zu_screen_drawbitmapblock(i, y + 10 + k * fy(), 0, 0, 1, select->sizey, select, 0, 255, 255, 255, 255);
    for (k = 0; k < t->nbitem; k++) {
        const char *item = t->item[k];
        int ry = y + 10 + k * fy();
        // A separator takes a full row, so the items after it keep row numbers that count it.
        if (strcmp(item, ZU_WINBOX_MENUSEPARATOR) == 0) {
            box(x + 9, ry + fx() / 2, w + 2, 1, palette(1), 255, 0);
            box(x + 9, ry + fx() / 2 + 1, w + 2, 1, palette(3), 255, 0);
        } else if (endsopen(item)) {
            // Works on a copy because the final '>' is cut off and printed on its own, at the cell
            // it holds in the item.
            tstr shown;
            zu_str_copy(shown, item);
            int n = zu_str_getsize(shown);
            shown[n - 1] = 0;
            zu_winbox_printfont(shown, x + 10, ry, 2, palette(4));
            zu_winbox_printfont(">", x + 10 + (n - 1) * fx(), ry, 2, palette(4));
        } else {
            zu_winbox_printfont(item, x + 10, ry, 2, palette(4));
        }
    }
}

zu_tbitmap *capture(const twinboxmenutitle *t, int x, int y)
{
    // The 26 extra pixels are the frame's 20 plus the 6 by which the shadow is shifted; a smaller
    // area would leave shadow behind.
    zu_tbitmap *under = zu_bitmap_create("rollmenu", fx() * 14 + 26, fy() * t->nbitem + 26, 16);
    if (under != nullptr) zu_screen_capturebitmap(x, y, under);
    return under;
}

void restore(zu_tbitmap *under, int x, int y)
{
    // Without a captured background the list still works but is not erased.
    if (under != nullptr) zu_screen_drawbitmap(x, y, under, 0, 255, 255, 255, 255);
}

// Slots are seven characters wide and start at x 17, 3 pixels apart. Drawing, click tests and
// child lists all compute this position and have to agree.
int slotwidth() { return fx() * 7; }

} // namespace

zu_twinboxmenu *zu_winbox_createmenu(void)
{
    // Cleared memory is a valid empty menu: no titles, and a null array for zu_winbox_addmenu to
    // grow.
    return static_cast<zu_twinboxmenu *>(zu_mem_clearalloc((int)sizeof(zu_twinboxmenu)));
}

// Frees from the inside out, since each level is reached through the one above it. Null is
// accepted.
void zu_winbox_freemenu(zu_twinboxmenu *menu)
{
    if (menu == nullptr) return;
    for (int t = 0; t < menu->nbtitle; t++) {
        for (int i = 0; i < menu->title[t].nbitem; i++)
            zu_mem_dealloc(menu->title[t].item[i]);
        zu_mem_dealloc(menu->title[t].item);
    }
    zu_mem_dealloc(menu->title);
    zu_mem_dealloc(menu);
}

// Creates the title at its first use, together with its first item. An item the title already has
// is ignored, whatever its case. A null item is stored as an empty one.
void zu_winbox_addmenu(zu_twinboxmenu *menu, const char *title, const char *item)
{
    if (menu == nullptr) return;
    if (item == nullptr) item = "";
    twinboxmenutitle *t = findtitle(menu, title, 0);
    if (t == nullptr) {
        void *titles = zu_mem_realloc(menu->title, (int)sizeof(twinboxmenutitle) * (menu->nbtitle + 1));
        if (titles == nullptr) return;
        menu->title = static_cast<twinboxmenutitle *>(titles);
        t = &menu->title[menu->nbtitle++];
        // additem grows the item array from what the entry holds, so pointer and count must start
        // at 0.
        memset(t, 0, sizeof *t);
        cuttitle(t->name, title);
        additem(t, item);
        return;
    }
    // Separators may repeat under one title, so they skip the duplicate test.
    if (strcmp(item, ZU_WINBOX_MENUSEPARATOR) != 0)
        for (int i = 0; i < t->nbitem; i++)
            if (zu_str_cmpcase(t->item[i], item) == 0) return;
    additem(t, item);
}

// The code is the title's index times 256 plus the row counted from 1: the third item of title 2
// is 515. An empty item asks for the title's code alone, so 0 is a valid answer and -1 means not
// found. A title has room for 255 rows before its codes run into the next one's.
int zu_winbox_getmenu(zu_twinboxmenu *menu, const char *title, const char *item)
{
    if (menu == nullptr) return -1;
    if (item == nullptr) item = "";
    for (twinboxmenutitle *t = findtitle(menu, title, 0); t != nullptr;
         t = findtitle(menu, title, (int)(t - menu->title) + 1)) {
        int code = (int)(t - menu->title) * 256;
        // A title without items is passed over, even when only its own code is wanted.
        if (t->nbitem == 0) continue;
        if (item[0] == 0) return code;
        for (int j = 0; j < t->nbitem; j++)
            if (zu_str_cmpcase(t->item[j], item) == 0) return code + j + 1;
    }
    return -1;
}

// Blocks until a left press and returns the row from 1, or 0 for a press outside the list. Holding
// the right button drags the list up and down.
int zu_winbox_popupmenu(zu_twinboxmenu *menu, int title, int x, int y)
{
    if (!zu_winbox_isinstalled() || menu == nullptr || title < 0 || title >= menu->nbtitle) return 0;
    const twinboxmenutitle *t = &menu->title[title];
    zu_tbitmap *under = capture(t, x, y);
    for (;;) {
        // Without this the translucent boxes would darken with every pass and the old highlight
        // would remain.
        restore(under, x, y);
        drawlist(t, x, y);
        zu_mouse_displaydynamic();
        while (zu_mouse_getrightbutton() != 0) {
            // The order matters: the list is erased at its old place before y changes, and the new
            // background is captured before the list is drawn there. Otherwise the capture would
            // contain the list itself.
            restore(under, x, y);
            y += zu_mouse_getdeltay();
            if (under != nullptr) zu_screen_capturebitmap(x, y, under);
            drawlist(t, x, y);
            zu_mouse_displaydynamic();
        }
        if (zu_mouse_getleftbutton() == 1) break;
    }
    // Read after the loop, with y where the drag left it.
    int row = rowunder(t, x, y);
    restore(under, x, y);
    zu_bitmap_free(under);
    // The press that chose is not taken again by the caller.
    zu_mouse_setleftbutton(2);
    return row + 1;
}

int zu_winbox_rollmenu(zu_twinboxmenu *menu, int code, int x, int y)
{
    if (menu == nullptr || code < 0) return 0;
    // Only the title part of the code is used: 515 opens title 2, whatever the row.
    return zu_winbox_popupmenu(menu, code >> 8, x, y);
}

// Shows the parent's list as a backdrop while the child's runs, and returns the child's row. The
// parent does not react to the pointer meanwhile.
int zu_winbox_rollchildmenu(zu_twinboxmenu *menu, int code, zu_twinboxmenu *child, int childcode)
{
    if (!zu_winbox_isinstalled() || menu == nullptr || code < 0 || (code >> 8) >= menu->nbtitle) return 0;
    int t = code >> 8, slotx = t * (slotwidth() + 3) + 17;
    const twinboxmenutitle *title = &menu->title[t];
    zu_tbitmap *under = capture(title, slotx, 18);
    drawlist(title, slotx, 18);
    // The child starts two slots to the right, over the parent's right margin. The 12 pixels place
    // the pointer just inside its first row, which begins 10 below its top.
    int result = zu_winbox_rollmenu(child, childcode, (t + 2) * (slotwidth() + 3) + 17, zu_mouse_getposy() - 12);
    // The parent's area is restored last, because the background the child put back contains part
    // of the parent's list.
    restore(under, slotx, 18);
    zu_bitmap_free(under);
    return result;
}

void zu_winbox_drawmenu(zu_twinboxmenu *menu)
{
    if (!zu_winbox_isinstalled() || menu == nullptr) return;
    int sw = zu_screen_getsizex();
    // The test avoids dividing by 0 when the menu font is missing.
    int perpage = slotwidth() > 0 ? (sw - 16) / slotwidth() : 1;
    ptr_twinbox.menupagestep = perpage < 1 ? 1 : perpage;
    // Each copy starts one pixel right of the one before, so even a picture one column wide fills
    // the bar.
    if (ptr_twinbox.mainmenu != nullptr)
        for (int x = 0; x < sw; x++)
            zu_screen_drawbitmap(x, 0, ptr_twinbox.mainmenu, 0, 255, 255, 255, 255);
    auto mark = [](int x, int y, int c) {
        const twinboxcolor &p = ptr_twinbox.color[c];
        zu_screen_drawpixel(x, y, p.alpha, p.red, p.green, p.blue, 10, 128, 255, 255, 255);
    };
    // These marks form a small bevelled button at the left end, colour 1 on the upper and left
    // edges and 3 on the others. It lies in the 16 columns that zu_winbox_menudynamic keeps apart
    // from the titles.
    for (int x = 2; x <= 11; x++) {
        mark(x, 4, 1);
        mark(x, 5, 1);
    }
    for (int y = 5; y <= 12; y++) {
        mark(2, y, 1);
        mark(3, y, 1);
        mark(11, y, 3);
        mark(12, y, 3);
    }
    for (int x = 3; x <= 12; x++) {
        mark(x, 12, 3);
        mark(x, 13, 3);
    }
    int step = ptr_twinbox.menupagestep;
    if (ptr_twinbox.menupage * step >= menu->nbtitle && ptr_twinbox.menupage > 0) ptr_twinbox.menupage--;
    // The last page may be short: with 10 titles a page and 13 in all, page 1 runs from 10 to 12.
    int first = ptr_twinbox.menupage * step, last = first + step < menu->nbtitle ? first + step : menu->nbtitle;
    for (int l = 0; first + l < last; l++) {
        const char *title = menu->title[first + l].name;
        // Centres the title in its slot: with 8-pixel characters the slot is 56 wide, so six
        // letters in slot 0 start at 28 - 24 + 17 = 21.
        int x = l * (slotwidth() + 3) + slotwidth() / 2 - zu_str_getsize(title) * fx() / 2 + 17;
        zu_winbox_printfontextended(title, x, 4, 2, palette(4), palette(0), -1, zu_winbox_flagfontshadowed);
    }
}

// Returns at once with -1 unless the left button is pressed. A choice gives the same code as
// zu_winbox_getmenu, so the two can be compared.
int zu_winbox_menudynamic(zu_twinboxmenu *menu)
{
    if (!zu_winbox_isinstalled() || menu == nullptr) return -1;
    twinbox &t = ptr_twinbox;
    int perpage = slotwidth() > 0 ? (zu_screen_getsizex() - 18) / slotwidth() : 1;
    t.menupagestep = perpage < 1 ? 1 : perpage;
    // A page beyond this menu's titles falls back to the first, as can happen when menus of
    // different lengths share the page number.
    if (t.menupage * t.menupagestep >= menu->nbtitle) t.menupage = 0;
    if (zu_mouse_getleftbutton() != 1) return -1;
    int result = -1;
    if (zu_mouse_getposy() <= fy() + 2) {
        for (;;) {
            int px = zu_mouse_getposx();
            if (zu_mouse_getposy() > 18) break;
            if (px <= 15) {
                // The System window comes with the standard dialogs.
                return -1;
            }
            int first = t.menupage * t.menupagestep;
            for (int j = 0; first + j < menu->nbtitle && j < t.menupagestep; j++) {
                int sx = 17 + j * (slotwidth() + 3);
                if (px >= sx && px <= sx + slotwidth()) {
                    int row = zu_winbox_popupmenu(menu, first + j, sx, 18);
                    // Adds the page's first title back in, so the code does not depend on the page
                    // shown: row 2 of title 1 is 258. A closed list without a choice stays -1.
                    result = row > 0 ? (first + j) * 256 + row : -1;
                    break;
                }
            }
            // The list has just been closed, so the bar is drawn again before the next test.
            zu_winbox_drawmenu(menu);
            zu_mouse_displaydynamic();
            if (result != -1 || zu_mouse_getposy() > 18 || zu_mouse_getleftbutton() == 0) break;
        }
    }
    t.menupage++;
    if (t.menupage * t.menupagestep >= menu->nbtitle) t.menupage = 0;
    return result;
}

// A single pass, to be called repeatedly: the bar is drawn before the click test, so a list opens
// over a current bar.
int zu_winbox_menu(zu_twinboxmenu *menu)
{
    if (!zu_winbox_isinstalled() || menu == nullptr) return -1;
    zu_winbox_drawmenu(menu);
    zu_mouse_display();
    return zu_winbox_menudynamic(menu);
}

// Builds its menu afresh at each call and frees it before acting on the row. Returns 1 for "Close"
// only, and leaves the closing itself to the caller.
int zu_winbox_headermenu(void)
{
    zu_twinboxmenu *menu = zu_winbox_createmenu();
    static const char *const items[] = {"System", "Consol", "Options", ZU_WINBOX_MENUSEPARATOR, "Close"};
    for (const char *item : items)
        zu_winbox_addmenu(menu, "Winbox", item);
    int row = zu_winbox_popupmenu(menu, 0, zu_mouse_getposx(), zu_mouse_getposy());
    zu_winbox_freemenu(menu);
    // Rows count from 1 and include the separator: it is row 4, which does nothing, and "Close" is
    // 5. A change to the item list has to be matched here.
    switch (row) {
    case 1:
        zu_winbox_system();
        break;
    case 2:
        zu_winbox_consol(-1, -1);
        break;
    case 3:
        zu_velkoran_option();
        break;
    case 5:
        zu_mouse_setleftbutton(2);
        return 1;
    default:
        break;
    }
    return 0;
}
