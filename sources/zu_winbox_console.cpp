// Velkoran Zu window toolkit: the console views: the full-screen page, the
// flash window and the interactive console with its command line.
#include "zu_winbox.h"

#include "zu_driver.h"
#include "zu_keyboard.h"
#include "zu_mouse.h"
#include "zu_screen.h"
#include "zu_wextools.h"

#include <cstdio>
#include <cstring>

namespace {

// FIRSTSHOWN is the top line when the view stands at its lowest position: the scrollers below run
// from 0 up to but not including 474. SHOWN rows of 12 pixels take 324 of the 344 pixels the
// Consol box gets from its 170 units, which leaves room for the prompt.
constexpr int FIRSTSHOWN = 473, SHOWN = 27;

int palette(int i) { return ptr_twinbox.color[i].packed; }

void whitebox(int x, int y, int w, int h) { zu_screen_drawbox(x, y, w, h, 255, 255, 255, 255, 0, 255, 255, 255, 255); }

// The console window of the flash and the interactive console.
zu_twbwindow *consolwindow(int x, int y, int32_t *min, int32_t *max, int32_t *target)
{
    zu_tbitmap *picture =
        zu_winbox_windowcreatebitmap("Winbox console", 298, 195, nullptr, palette(1), palette(2), palette(3));
    zu_twbwindow *w = zu_winbox_windowcreate("Winbox console", picture, nullptr, 0, x, y);
    if (w == nullptr) return nullptr;
    // Control positions and sizes are in units of two pixels: the box at 2, 2 starts at pixel 4, 4
    // of the client area. Callers look it up by the name Consol, so the name must stay in step
    // with them.
    zu_winbox_windowcreatewhiteboxressource(w, "Consol", "", 2, 2, 280, 170, 0);
    zu_winbox_windowcreatebuttonressource(w, "Clear", "Clear", nullptr, 2, 183, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Close", "Close", nullptr, 265, 183, 0, 0, 0);
    // The scroller keeps the addresses of min, max and target and goes back to them at each
    // display. They are locals of the caller, so the window has to be killed before that function
    // returns.
    zu_winbox_windowcreatevscrollerressource(w, "Scroller", "", 287, 2, min, max, 8, &ptr_twinbox.consolline, target,
                                             0);
    zu_winbox_windowcreatelineressource(w, "Line00", "", 2, 178, 296, 0);
    return w;
}

// Prints up to SHOWN lines starting at first, each in the colour stored with it. The end is cut at
// ZU_WINBOX_CONSOLNBLINE, but first is used as given, so a caller must not pass a negative one.
void printlines(zu_twbwindow *w, int first)
{
    int bx = zu_winbox_windowgetposxressource(w, "Consol"), by = zu_winbox_windowgetposyressource(w, "Consol");
    int last = first + SHOWN < ZU_WINBOX_CONSOLNBLINE ? first + SHOWN : ZU_WINBOX_CONSOLNBLINE;
    for (int i = first; i < last; i++) {
        char line[ZU_WINBOX_CONSOLWIDTH + 1];
        int color = zu_winbox_getconsolline(i, line, nullptr);
        zu_winbox_windowprint(w, line, bx + 3, by + 3 + (i - first) * 12, 1, color);
    }
}

} // namespace

void zu_winbox_showdirectconsol(void)
{
    uint16_t *screen = static_cast<uint16_t *>(zu_screen_getbuffer());
    if (screen == nullptr) return;
    int sw = zu_screen_getsizex(), sh = zu_screen_getsizey();
    for (int i = 0; i < sw * sh; i++)
        screen[i] = 0x0008;
    int font = sw > 639 ? 1 : 0, m = sw > 639 ? 4 : 2;
    int fx = zu_winbox_getfontsizex(font), fy = zu_winbox_getfontsizey(font);
    // The page is 70 columns by 28 rows, centred, with a margin m between text and frame. If font
    // 1 is 8 pixels wide, a 640 pixel screen gives tl = (640 - 560) / 2 = 40 and left = 36.
    int tl = (sw - 70 * fx) / 2, left = tl - m;
    // On a screen too narrow for the margin the frame is pinned to the left edge and the text
    // starts m pixels in, so neither gets a negative position. The vertical case below works the
    // same way.
    if (tl < m) {
        left = 0;
        tl = m;
    }
    int t = (sh - 28 * fy) / 2, top = t - m;
    if (sh / 2 - 14 * fy < m) {
        t = m;
        top = 0;
    }
    whitebox(left, top, 1, 28 * fy + 2 * m);
    whitebox(tl + 70 * fx + m, top, 1, 28 * fy + 2 * m);
    whitebox(left, top, 70 * fx + 2 * m, 1);
    whitebox(left, t + 28 * fy + m, 70 * fx + 2 * m, 1);
    ptr_twinbox.consolline = FIRSTSHOWN;
    for (int i = FIRSTSHOWN; i < ZU_WINBOX_CONSOLNBLINE; i++) {
        char line[ZU_WINBOX_CONSOLWIDTH + 1];
        // The line's colour is dropped here: this page prints all its text in the one value
        // 0xFFFF.
        zu_winbox_getconsolline(i, line, nullptr);
        zu_winbox_printfont(line, tl, t + (i - FIRSTSHOWN) * fy, font, 0xFFFF);
    }
    zu_screen_flush();
}

void zu_winbox_directconsol(void)
{
    zu_winbox_showdirectconsol();
    // Without a screen, or with one that no user can reach, nobody can see
    // the page or press a button for it.
    if (zu_screen_getbuffer() != nullptr && zu_driver_isinteractive()) zu_mouse_display();
}

namespace {

// The page of a fatal error or a failed assertion: a right button held as
// it closes asks to go on.
int waitconsol()
{
    zu_winbox_directconsol();
    return zu_mouse_getrightbutton();
}

} // namespace

void zu_winbox_showconsol(int x, int y)
{
    if (!zu_winbox_isinstalled()) return;
    // These stay alive until windowkill at the end, as the scroller is bound to them.
    int32_t min = 0, max = 474, target = FIRSTSHOWN;
    zu_twbwindow *w = consolwindow(x, y, &min, &max, &target);
    if (w == nullptr) return;
    zu_winbox_windowdisplay(w);
    // Displaying the scroller moves consolline toward target, so it is set again after the display
    // to agree with the lines printed next.
    ptr_twinbox.consolline = FIRSTSHOWN;
    printlines(w, FIRSTSHOWN);
    zu_screen_flush();
    zu_winbox_windowkill(w);
}

void zu_winbox_consol(int x, int y)
{
    // Without a screen nobody could see the console or close it.
    if (!zu_winbox_isinstalled() || zu_driver_isconsolemode() || zu_screen_getbuffer() == nullptr) return;
    if (zu_wextools_refuseinconsole("zu_winbox_consol")) return;
    int32_t min = 0, max = 474, target = FIRSTSHOWN;
    // Starting consolline at the same value as target keeps the scroller still until the user
    // moves it.
    ptr_twinbox.consolline = FIRSTSHOWN;
    zu_twbwindow *w = consolwindow(x, y, &min, &max, &target);
    if (w == nullptr) return;
    tstr command = "";
    int ex = -1, ey = -1;
    for (;;) {
        zu_winbox_windowdisplay(w);
        // consolline trails target while the scroller eases. The clamped copy keeps printlines
        // from asking for a negative line and leaves the shared value alone.
        int first = ptr_twinbox.consolline < 0 ? 0 : ptr_twinbox.consolline;
        printlines(w, first);
        // Testing a button also clears its hit, so one click acts once. Both tests come before the
        // command line is read.
        if (zu_winbox_windowtestressource(w, "Close")) break;
        if (zu_winbox_windowtestressource(w, "Clear")) {
            zu_console_clear();
            // Clearing starts the pass afresh: the state kept for windowtestdynamic goes back to
            // its initial -1, the last key is dropped, and the emptied console is drawn before any
            // input is taken.
            ex = ey = -1;
            zu_keyboard_setlastkey(0);
            continue;
        }
        // The prompt and the input line are drawn in screen coordinates, unlike printlines, hence
        // the real positions. The row lies 27 * 12 + 6 = 330 pixels below the top of the box, just
        // under the last line.
        int bx = zu_winbox_windowgetrealposxressource(w, "Consol");
        int by = zu_winbox_windowgetrealposyressource(w, "Consol") + SHOWN * 12 + 6;
        zu_winbox_printfont(">", bx + 3, by, 1, palette(0));
        if (zu_winbox_inputfontdynamic(command, 65, bx + 2 * 8 + 3, by, palette(0), 1, palette(4)) && command[0] != 0) {
            // The echo stays out of console.log: a typed password would be
            // kept there in the clear.
            tstr echo;
            snprintf(echo, sizeof echo, "> %s", command);
            // The echo goes out before the command runs, so that whatever the command prints
            // appears below it.
            zu_winbox_printdirectconsol(echo, 0);
            zu_wextools_command(command);
            // Emptied for the next command; otherwise the text just run would still stand in the
            // input line.
            command[0] = 0;
        }
        zu_mouse_displaydynamic();
        if (zu_winbox_windowtestdynamic(w, &ex, &ey) == -1) break;
    }
    zu_winbox_windowkill(w);
}

namespace {
bool consolwindowallowed = true;
} // namespace

void zu_winbox_setconsolwindow(int allowed) { consolwindowallowed = allowed != 0; }

namespace {

// After an error line. Headless, or in a game, nobody could ever click Close.
void openconsol()
{
    // The flag set by zu_winbox_setconsolwindow is tested here alone, so it does not hold back the
    // flash window or a direct call of zu_winbox_consol.
    if (consolwindowallowed && !zu_driver_isconsolemode() && zu_driver_isinteractive()) zu_winbox_consol(-1, -1);
}

} // namespace

void zu_winbox_registerconsol(void) { zu_console_setwindow(zu_winbox_showconsol, waitconsol, openconsol); }

// Progress window -------------------------------------------------------------

zu_twbwindow *zu_winbox_installprogress(int posx, int posy)
{
    if (!zu_winbox_isinstalled()) return nullptr;
    zu_tbitmap *picture =
        zu_winbox_windowcreatebitmap("Progress", 286, 102, nullptr, palette(1), palette(2), palette(3));
    zu_twbwindow *w = zu_winbox_windowcreate("Progress", picture, nullptr, 0, posx, posy);
    if (w == nullptr) return nullptr;
    zu_winbox_windowcreatewhiteboxressource(w, "Consol", "", 2, 50, 280, 48, 0);
    zu_winbox_windowcreatebuttonressource(w, "Cancel", "Cancel", nullptr, 249, 30, 0, 0, 0);
    // 256 by 8 units become a frame of 516 by 20 pixels at 24, 30. Inside its two pixel border lie
    // 512 by 16 pixels from 26, 32, which is where zu_winbox_progress draws the bar.
    zu_winbox_windowcreateboxressource(w, "Progress", "", 12, 15, 256, 8, 0);
    zu_winbox_windowcreatelineressource(w, "Line", "", 2, 44, 284, 0);
    return w;
}

void zu_winbox_progress(zu_twbwindow *ptr_twbwindow, const char *text, int, int progress)
{
    zu_twbwindow *w = ptr_twbwindow;
    if (text == nullptr) text = "";
    // Progress counts from 0 to 256, so 128 prints as (128 * 100) >> 8 = 50 per cent. This text
    // goes out even when there is no window to draw in.
    if (zu_driver_isconsolemode()) {
        tstr line;
        snprintf(line, sizeof line, "%d per cent - %s", (progress * 100) >> 8, text);
        zu_winbox_printconsol(line);
    }
    if (!zu_winbox_isinstalled() || w == nullptr) return;
    zu_winbox_windowdisplay(w);
    zu_winbox_windowprint(w, text, 8, 8, 2, palette(4));
    int a = progress < 0 ? 0 : progress > 256 ? 256 : progress;
    zu_tbitmap *bar = ptr_twinbox.progressbar;
    if (bar != nullptr) {
        if (a > 0) zu_winbox_windowdrawbitmapblock(w, 26, 32, 0, 0, 1, 16, bar, 0, 255, 255, 255, 255);
        // The bar is built from one pixel columns: column 0 of the skin for the left end, column 1
        // repeated, column 2 for the right end. For a = 3 they land at 26, 27 to 30 and 31, six
        // pixels in all; a full 256 ends at 537, the last pixel inside the frame.
        for (int i = 1; i <= 2 * a - 2; i++)
            zu_winbox_windowdrawbitmapblock(w, 26 + i, 32, 1, 0, 1, 16, bar, 0, 255, 255, 255, 255);
        if (a > 1) zu_winbox_windowdrawbitmapblock(w, 26 + 2 * a - 1, 32, 2, 0, 1, 16, bar, 0, 255, 255, 255, 255);
    }
    char percent[16];
    snprintf(percent, sizeof percent, "%d%%", (a * 100) >> 8);
    zu_winbox_windowprint(w, percent, 256, 36, 2, palette(0));
    ptr_twinbox.consolline = 492;
    int bx = zu_winbox_windowgetposxressource(w, "Consol"), by = zu_winbox_windowgetposyressource(w, "Consol");
    for (int i = 492; i < ZU_WINBOX_CONSOLNBLINE; i++) {
        char line[ZU_WINBOX_CONSOLWIDTH + 1];
        int color = zu_winbox_getconsolline(i, line, nullptr);
        zu_winbox_windowprint(w, line, bx + 3, by + 3 + (i - 492) * zu_winbox_getfontsizey(1), 1, color);
    }
    zu_screen_flush();
}

void zu_winbox_uninstallprogress(zu_twbwindow *ptr_twbwindow) { zu_winbox_windowkill(ptr_twbwindow); }
