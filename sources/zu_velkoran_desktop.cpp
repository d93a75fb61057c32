// Velkoran Zu kernel: the authoring desktop. The start (console fallback,
// the file named on the command line), the layout of the tree window and
// the console strip, one pass per mouse press, and the quit question. The
// tree itself is drawn and clicked in zu_velkoran_tree.cpp.
#include "zu_velkoran.h"

#include "zu_baseed.h"
#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_keyboard.h"
#include "zu_screen.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_wextools.h"
#include "zu_winbox.h"

#include <cstdio>

namespace {

constexpr int TOPMARGIN = 19, BOTTOMMARGIN = 72, RIGHTMARGIN = 0;
constexpr int LEFTMARGIN[2] = {172, 308};
constexpr int NOHEADERLOCKED = zu_wbwindow_flagnoheader | zu_wbwindow_flaglockposx | zu_wbwindow_flaglockposy;

// The desktop loop's own values: the scrollers' targets and bounds (bound
// to the controls, so they live as long as the loop) and the screen size
// the windows were made for.
struct tdesktoploop {
    int32_t verticaltarget = 0;
    int32_t horizontaltarget = 0;
    int32_t verticalmin = 0;
    int32_t horizontalmin = 0;
    int32_t horizontalmax = 504;
    int32_t screenx = 0;
    int32_t screeny = 0;
};

void killwindows()
{
    tvelkoran &v = ptr_tvelkoran;
    zu_winbox_windowkill(v.leftwindow);
    v.leftwindow = nullptr;
    zu_winbox_windowkill(v.bottomwindow);
    v.bottomwindow = nullptr;
}

zu_twbwindow *makewindow(const char *name, int sizex, int sizey, int posx, int posy)
{
    zu_tbitmap *client = zu_winbox_windowcreatebitmap(name, sizex, sizey, nullptr, zu_winbox_getcolor1(),
                                                      zu_winbox_getcolor2(), zu_winbox_getcolor3());
    if (client == nullptr) return nullptr;
    zu_twbwindow *window = zu_winbox_windowcreate(name, client, nullptr, NOHEADERLOCKED, posx, posy);
    if (window == nullptr) zu_bitmap_free(client);
    return window;
}

// The two windows, made again when the screen size changed or "Zoom" killed
// them; each making tells the base editor where its view may draw.
void layout(tdesktoploop &loop)
{
    tvelkoran &v = ptr_tvelkoran;
    const int W = zu_screen_getsizex(), H = zu_screen_getsizey();
    if (v.leftwindow != nullptr && W == loop.screenx && H == loop.screeny) return;
    killwindows();
    loop.screenx = W;
    loop.screeny = H;
    const int zoom = v.zoom != 0 ? 1 : 0, L = LEFTMARGIN[zoom];
    ptr_tbaseed.topmargin = TOPMARGIN;
    ptr_tbaseed.leftmargin = L;
    zu_twbwindow *left = makewindow("Leftmenu", zoom ? 153 : 85, (H - TOPMARGIN) >> 1, 0, TOPMARGIN);
    v.leftwindow = left;
    if (left != nullptr) {
        const int x = zoom ? 141 : 73;
        zu_winbox_windowcreatebuttonressource(left, "Zoom", zoom ? "<" : ">", nullptr, x, 1, 0, 0, 0);
        zu_winbox_windowcreatevscrollerressource(left, "Vscroller", "", x, 14, &loop.verticalmin, &v.treenbrow, 10,
                                                 &v.treefirstrow, &loop.verticaltarget, 0);
        zu_winbox_windowcreatehscrollerressource(left, "Hscroller", "", 1, (H >> 1) - 22, &loop.horizontalmin,
                                                 &loop.horizontalmax, 10, &v.treeshiftx, &loop.horizontaltarget, 0);
        zu_winbox_windowcreatewhiteboxressource(left, "Tree", "", 1, 1, zoom ? 136 : 68, (H >> 1) - 26, 0);
    }
    ptr_tbaseed.rightmargin = RIGHTMARGIN;
    ptr_tbaseed.bottommargin = BOTTOMMARGIN;
    zu_twbwindow *bottom = makewindow("Bottommenu", (W - L - RIGHTMARGIN) >> 1, BOTTOMMARGIN >> 1, L, H - BOTTOMMARGIN);
    v.bottomwindow = bottom;
    if (bottom != nullptr)
        zu_winbox_windowcreatewhiteboxressource(bottom, "Text", "", 2, 2, (W - L - RIGHTMARGIN - 10) >> 1,
                                                (BOTTOMMARGIN - 10) >> 1, 0);
}

// The options go back to the start-up folder; a failed write is told, and
// the desktop ends all the same.
void saveoptions()
{
    zu_file_setcurrentdirectory(ptr_tvelkoran.startupdirectory);
    zu_file_error = 0;
    zu_field_save(zu_sys_getfield(), "velkoran.fld");
    if (zu_file_error != 0) {
        tstr line;
        snprintf(line, sizeof line, "velkoran.fld: the options could not be saved in %.400s",
                 ptr_tvelkoran.startupdirectory);
        zu_baseed_red(line);
    }
}

// The quit question: true when the desktop ends.
bool quit()
{
    tvelkoran &v = ptr_tvelkoran;
    if (zu_winbox_request("Do you want to quit Velkoran?", -1, -1) != 0) {
        v.projectchanged = 1;
        return false;
    }
    zu_baseed_exit();
    killwindows();
    zu_winbox_freemenu(v.menubar);
    v.menubar = nullptr;
    saveoptions();
    return true;
}

// The command line names one file to open. Whatever the opener did not
// take (a missing file, a kind it does not know, a name with blanks cut at
// the first blank) is told and never run: a launcher's crafted name must
// not become a console command.
void refusecommandline(const char *line)
{
    tstr first = "", text;
    zu_str_copy(text, line);
    int n = zu_str_getsize(text);
    int i = 0;
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        i++;
    if (i == n) return; // blanks only: nothing was named
    int j = i;
    while (j < n && text[j] != ' ' && text[j] != '\t')
        j++;
    snprintf(first, sizeof first, "%.*s", j - i, text + i);
    const char *why = zu_file_getsize(first) <= 0 ? "no such file, or an empty one" : "not a file the editor opens";
    tstr message;
    snprintf(message, sizeof message, "Command line not run: %.300s (%s)", text, why);
    zu_baseed_red(message);
}

bool blank(const char *line)
{
    for (; *line != 0; line++)
        if (*line != ' ' && *line != '\t') return false;
    return true;
}

} // namespace

void zu_velkoran_main(void)
{
    tvelkoran &v = ptr_tvelkoran;
    // Typed in a console, the desktop would start the console again (in
    // console mode) or free the running desktop's windows when it quits.
    if (zu_wextools_refuseinconsole("zu_velkoran_main")) return;
    zu_screen_clear();
    if (zu_driver_isconsolemode()) {
        zu_wextools_main();
        return;
    }
    tstr line = "";
    if (zu_sys_getcommandline() != nullptr) zu_str_copy(line, zu_sys_getcommandline());
    if (zu_velkoran_command(line) != 0) return;
    // A project clears the command line once it is loaded, and the desktop
    // opens on it.
    const char *left = zu_sys_getcommandline();
    if (left != nullptr && !blank(left)) {
        refusecommandline(left);
        return;
    }
    // Without the toolkit's skin, or without a menu bar, nothing waits for a
    // press: the loop would spin with nobody able to quit it.
    if (!zu_winbox_isinstalled()) {
        zu_baseed_red("The desktop needs the window toolkit, which is not installed");
        return;
    }
    v.menubar = zu_velkoran_menubarcreate();
    if (v.menubar == nullptr) {
        zu_baseed_red("The desktop could not make its menu bar");
        return;
    }
    v.projectchanged = 1;
    for (int heading : {ZU_VELKORAN_TREEPROJECT, ZU_VELKORAN_TREEBASE, ZU_VELKORAN_TREEWORLD, ZU_VELKORAN_TREESCENE})
        v.treeexpand[heading] = 1;
    v.treenbrow = 0;
    v.treeshiftx = 0;
    v.treefirstrow = 0;
    v.leftwindow = nullptr;
    v.bottomwindow = nullptr;
    tdesktoploop loop;

    for (;;) {
        layout(loop);
        zu_keyboard_setlastkey(0);
        if (v.projectchanged != 0) zu_baseed_update(zu_baseed_getptrbase());
        zu_velkoran_display(v.projectchanged);
        v.projectchanged = 0;
        const int code = zu_winbox_menu(v.menubar);
        zu_velkoran_managedesktop();
        v.treefirstrow = loop.verticaltarget;
        v.treeshiftx = loop.horizontaltarget;
        // Nobody is left at the screen (the toolkit answers every dialog by
        // itself): the desktop ends as its windows would read closed.
        const bool unattended = zu_winbox_getnoanswer() != 0;
        if ((zu_velkoran_menubarrun(code) == 2 || unattended) && quit()) return;
    }
}
