// Velkoran Zu window toolkit: the two event loops, the blocking one of
// modal dialogs and the one-pass one of animated dialogs, with what a press
// does to a window's header, menu bar and controls.
#include "zu_winbox.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_mouse.h"
#include "zu_screen.h"
#include "zu_str.h"

namespace {

int palette(int i) { return ptr_twinbox.color[i].packed; }
// A missing picture counts as size 0, so geometry worked out from a skin still gives a number when
// that skin is null.
int width(const zu_tbitmap *b) { return b != nullptr ? b->sizex : 0; }
int height(const zu_tbitmap *b) { return b != nullptr ? b->sizey : 0; }

// The low bound is applied last and wins when the bounds cross: clamp(5, 10, 3) gives 10.
int clamp(int v, int lo, int hi)
{
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return v;
}

// A scroller target within [min, max - 1]; an empty range ends at min.
int clamptarget(int v, int min, int max) { return v >= max ? (max - 1 > min ? max - 1 : min) : v < min ? min : v; }

// Offset 58 stands for min and 108 for max, so with a range of 0 to 100 an offset of 83 gives 100
// * 25 / 50 = 50. Offsets outside 58 to 108 give values outside the range, which callers cut with
// clamptarget. The 64-bit arithmetic keeps max - min and the product from overflowing.
int trackvalue(int min, int max, int offset) { return min + (int)((int64_t)((int64_t)max - min) * (offset - 58) / 50); }

// The right and bottom edges are exclusive here, whereas the header, menu and control tests in
// windowtest include their far edge.
bool inclient(const zu_twbwindow *w, int px, int py)
{
    int ux = w->posx + w->headsizex, uy = w->posy + w->headsizey;
    return px >= ux && px < ux + w->sizex && py >= uy && py < uy + w->sizey;
}

// Converts the mouse from screen to client coordinates, the ones that a control's posx and posy
// use. The result is negative left of or above the client area.
void pointer(const zu_twbwindow *w, int *cx, int *cy)
{
    *cx = zu_mouse_getposx() - (w->posx + w->headsizex);
    *cy = zu_mouse_getposy() - (w->posy + w->headsizey);
}

// Draws a button's look straight onto the screen, not into the client picture. What lies beyond
// the client edge is captured first and put back afterwards, which leaves the look cut at that
// edge.
void pushlook(zu_twbwindow *w, const zu_twbressource *r, zu_tbitmap *skin)
{
    int sx = w->posx + w->headsizex + r->posx, sy = w->posy + w->headsizey + r->posy;
    // A button reaching past the client picture is cut there; its look is
    // cut the same way, or it would stay on the screen after the window.
    int right = w->posx + w->headsizex + w->sizex, bottom = w->posy + w->headsizey + w->sizey;
    // The overhang in pixels: a button 60 wide starting 27 pixels before the right edge gives 33.
    // Zero or less means that it fits, and no strip is created for that side.
    int ow = sx + r->sizex - right, oh = sy + height(skin) - bottom;
    zu_tbitmap *beside = ow > 0 ? zu_bitmap_create("pushlook", ow, height(skin), 16) : nullptr;
    zu_tbitmap *below = oh > 0 ? zu_bitmap_create("pushlook", r->sizex, oh, 16) : nullptr;
    // Both strips must be captured before the skin is drawn. They share the corner where the two
    // overhangs meet, and since both hold the old pixels there, the order of putting them back
    // does not matter.
    if (beside != nullptr) zu_screen_capturebitmap(right, sy, beside);
    if (below != nullptr) zu_screen_capturebitmap(sx, bottom, below);
    zu_winbox_drawstretched(nullptr, skin, sx, sy, r->sizex, 10);
    zu_winbox_printfont(r->text, sx + (width(ptr_twinbox.button) - 1) / 2 + 2,
                        sy + height(ptr_twinbox.button) / 2 - 12 / 2, 1, palette(4));
    if (below != nullptr) zu_screen_drawbitmap(sx, bottom, below, 0, 255, 255, 255, 255);
    if (beside != nullptr) zu_screen_drawbitmap(right, sy, beside, 0, 255, 255, 255, 255);
    zu_bitmap_free(below);
    zu_bitmap_free(beside);
}

// The scroller zones along offset o, the other coordinate already checked.
void scrollerzone(zu_twbwindow *w, zu_twbressource *r, bool dynamic)
{
    bool vertical = r->type == zu_wbressource_vscroller;
    int cx, cy;
    pointer(w, &cx, &cy);
    int o = vertical ? cy - r->posy : cx - r->posx, across = vertical ? cx - r->posx : cy - r->posy;
    // Steps and drags write to the inertia target. The blocking loop also copies it to the value
    // itself, while the one-pass loop changes the target alone.
    int32_t &target = *r->inertia.get();
    int32_t min = *r->ptrmin.get(), max = *r->ptrmax.get(), step = r->comp;
    int firstzone = vertical && !dynamic ? 1 : 2, trackend = vertical ? 116 : 114;
    int trackacross = vertical && dynamic ? 1 : 2;
    bool inside = across >= 2 && across <= 18;
    // The track is wider than the 58 to 108 that trackvalue maps, so presses near its ends are cut
    // to min or to max - 1.
    if (o >= 52 && o <= trackend && across >= trackacross && across <= 18) {
        if (dynamic) {
            target = clamptarget(trackvalue(min, max, o), min, max);
        } else {
            // Only the offset along the bar is read again during the drag, so the pointer may
            // stray sideways without losing the scroller. The body runs at least once, which lets
            // a short click set the target too.
            do {
                pointer(w, &cx, &cy);
                o = vertical ? cy - r->posy : cx - r->posx;
                target = clamptarget(trackvalue(min, max, o), min, max);
                *r->ptrlong.get() = target;
                zu_winbox_windowdisplay(w);
                zu_mouse_displaydynamic();
            } while (zu_mouse_getleftbutton() != 0);
        }
    } else if (inside) {
        // The outer zones move by 1 and the inner ones by the control's comp. With a target of 10,
        // comp 8 and max 15, a press at offset 130 gives 18, which the cut below brings to 14.
        // Offsets between zones, such as 24, change nothing.
        if (o >= firstzone && o <= 22)
            target -= 1;
        else if (o >= 26 && o <= 46)
            target -= step;
        else if (o >= 120 && o <= 140)
            target += step;
        else if (o >= 144 && o <= 164)
            target += 1;
    }
    target = clamptarget(target, min, max);
    if (!dynamic) *r->ptrlong.get() = target;
}

// The text fields, whose typing a press ends.
bool typing(const zu_twbressource *r)
{
    return r->type == zu_wbressource_intinput || r->type == zu_wbressource_charinput ||
           r->type == zu_wbressource_charpasswordinput;
}

// Carries out a press on one control; windowtest has already set its hit flag. The dynamic flag
// matters to the scrollers alone: buttons and sliders hold the caller until the mouse button is
// released in both loops.
void action(zu_twbwindow *w, zu_twbressource *r, bool dynamic)
{
    switch (r->type) {
    case zu_wbressource_checkbox:
    case zu_wbressource_invcheckbox:
    case zu_wbressource_togglebutton:
    case zu_wbressource_invtogglebutton: {
        int32_t &v = *r->ptrlong.get();
        // With a mask, only its bits flip: value 5 with mask 4 becomes 1. Without one, the value
        // switches between comp and 0, and any value other than comp becomes comp.
        if (r->mask != 0)
            v ^= r->mask;
        else
            v = v == r->comp ? 0 : r->comp;
        break;
    }
    case zu_wbressource_button:
        pushlook(w, r, ptr_twinbox.togglebutton);
        do
            zu_mouse_displaydynamic();
        while (zu_mouse_getleftbutton() != 0);
        pushlook(w, r, ptr_twinbox.button);
        break;
    // Typing works on a local decimal text, so the integer changes only when the input ends, and
    // is then cut to the control's range.
    case zu_wbressource_intinput: {
        char text[ZU_STRSIZE];
        zu_str_inttodec(text, *r->ptrlong.get());
        zu_winbox_windowinput(w, text, (r->sizex - 6) / 8 - 2, r->posx + 3, r->posy + 3, 0xFFFF, 1, 0);
        *r->ptrlong.get() = clamp(zu_str_dectoint(text), r->min, r->max);
        break;
    }
    // Unlike the integer case, the control's own buffer is handed over, with no copy to fall back
    // on.
    case zu_wbressource_charinput:
        zu_winbox_windowinput(w, r->ptrchar.get(), r->max, r->posx + 3, r->posy + 3, 0xFFFF, 1, 0);
        break;
    case zu_wbressource_charpasswordinput:
        zu_winbox_windowinputpassword(w, r->ptrchar.get(), r->max, r->posx + 3, r->posy + 3, 0xFFFF, 1, 0);
        break;
    case zu_wbressource_color:
        zu_winbox_selectcolor(r->alpha.get(), r->red.get(), r->green.get(), r->blue.get());
        // The swatch is part of the client picture, so it is repainted there, two pixels inside
        // the control's edge, to show the new colour.
        zu_bitmap_drawbox(w->bitmap, r->posx + 2, r->posy + 2, r->sizex - 4, r->sizey - 4, 255, *r->red.get(),
                          *r->green.get(), *r->blue.get(), 0, 255, 255, 255, 255);
        break;
    case zu_wbressource_hscroller:
    case zu_wbressource_vscroller:
        scrollerzone(w, r, dynamic);
        break;
    case zu_wbressource_slider: {
        int32_t &v = *r->ptrlong.get();
        do {
            int cx, cy;
            pointer(w, &cx, &cy);
            // 64 pixels span the whole range: from 0 to 100, an offset of 32 gives 50. A pointer
            // dragged past either end is held at min or max by the clamp.
            v = clamp(r->min + (int)((int64_t)(cx - r->posx) * ((int64_t)r->max - r->min) / 64), r->min, r->max);
            zu_winbox_windowdisplay(w);
            zu_mouse_displaydynamic();
        } while (zu_mouse_getleftbutton() != 0);
        break;
    }
    case zu_wbressource_spinner: {
        int cx, cy;
        pointer(w, &cx, &cy);
        int32_t &v = *r->ptrlong.get();
        // The lower half counts down and the upper half up. The middle line itself counts up, as
        // the test is strict.
        v = clamp(cy > r->posy + r->sizey / 2 ? v - 1 : v + 1, r->min, r->max);
        break;
    }
    default:
        break;
    }
}

// Returns -1 when the window is to close, title * 256 + row for a menu choice, and 0 otherwise.
// With 0, x and y hold the client position of the press, -1 when no press reached the controls, or
// -2 after a window drag. Control presses are reported through the hit flags. The order of the
// tests decides who gets a press: header, drag, outside, menu, then controls.
int windowtest(zu_twbwindow *w, int *x, int *y, bool dynamic)
{
    if (!zu_winbox_isinstalled() || w == nullptr) return -1;
    // Nobody is left to use the window: it reads as closed, after one read
    // of input so that a loop that takes no notice still turns the device's.
    if (zu_winbox_getnoanswer()) {
        zu_driver_readinput();
        return -1;
    }
    int b = w->headsizex, h = w->headsizey, cw = w->sizex;
    int W = width(ptr_twinbox.winbutton), H = height(ptr_twinbox.winbutton);
    bool header = (w->flag & zu_wbwindow_flagnoheader) == 0;
    // A press that ended typing in a field is a press of its own: one
    // click on "Select" or "Ok" after typing takes the typed text.
    bool retake = false;
    int typedfield = -1;
    for (;;) {
        // The field typed in stays hit while the press that ended it is
        // taken, so that the caller sees both.
        const bool pending = retake;
        const int typed = retake ? typedfield : -1;
        // Cleared at the start so that it covers one pass; a press that ends typing in another
        // field sets it again below.
        retake = false;
        int px = zu_mouse_getposx(), py = zu_mouse_getposy();
        if (dynamic) {
            if (!(zu_mouse_getleftbutton() == 1 || (zu_mouse_getrightbutton() == 1 && inclient(w, px, py)))) {
                // State 2 marks a press already taken. While it lasts over a scroller's track,
                // each call moves the target to the pointer, which does in single passes what the
                // blocking drag loop does in one call.
                if (zu_mouse_getleftbutton() == 2 && inclient(w, px, py)) {
                    int cx, cy;
                    pointer(w, &cx, &cy);
                    for (int i = 0; i < w->nbressource; i++) {
                        zu_twbressource *r = &w->ptrressource[i];
                        bool vertical = r->type == zu_wbressource_vscroller;
                        if (r->type != zu_wbressource_hscroller && !vertical) continue;
                        int o = vertical ? cy - r->posy : cx - r->posx, a = vertical ? cx - r->posx : cy - r->posy;
                        if (o >= 52 && o <= (vertical ? 116 : 114) && a >= 2 && a <= 18) {
                            int32_t min = *r->ptrmin.get(), max = *r->ptrmax.get();
                            *r->inertia.get() = clamptarget(trackvalue(min, max, o), min, max);
                        }
                    }
                }
                if (x != nullptr) *x = -1;
                if (y != nullptr) *y = -1;
                return 0;
            }
        } else {
            // The press that ended typing is already there, so waiting now would lose it and ask
            // for another click.
            if (!pending)
                do
                    zu_mouse_display();
                while (!(zu_mouse_getleftbutton() == 1 ||
                         (zu_mouse_getrightbutton() == 1 && inclient(w, zu_mouse_getposx(), zu_mouse_getposy()))) &&
                       !zu_winbox_getnoanswer());
            if (zu_winbox_getnoanswer()) return -1;
            // The position read before the wait is stale by now; the tests below need the one
            // where the press fell.
            px = zu_mouse_getposx();
            py = zu_mouse_getposy();
        }
        int left = zu_mouse_getleftbutton(), right = zu_mouse_getrightbutton();
        bool headerband = py >= w->posy && py <= w->posy + H;
        if (header && left == 1 && headerband && px >= w->posx && px <= w->posx + W / 2) {
            // A nonzero result closes the window. Otherwise the blocking loop waits for the next
            // press, while the one-pass loop goes on to the tests below.
            if (zu_winbox_headermenu()) return -1;
            if (!dynamic) continue;
        } else if (header && left == 1 && headerband && px >= w->posx + cw + 2 * b - W / 2 - 1 &&
                   px <= w->posx + cw + 2 * b - 1) {
            zu_mouse_setleftbutton(2);
            return -1;
        } else if (right == 1 ||
                   (header && px > w->posx && px <= w->posx + cw && py > w->posy && py <= w->posy + h - 2)) {
            // A window locked on both axes skips the drag in the one-pass loop. The blocking loop
            // still enters it, leaves the position alone and waits for the release.
            bool locked = (w->flag & zu_wbwindow_flaglockposx) && (w->flag & zu_wbwindow_flaglockposy);
            if (!dynamic || !locked) {
                // The drag is measured from where it began rather than added up: a window at 100
                // pressed at 130 stands at 120 once the pointer is at 150.
                int mx = px, my = py, wx = w->posx, wy = w->posy;
                for (;;) {
                    zu_mouse_displaydynamic();
                    if (zu_mouse_getleftbutton() == 0 && zu_mouse_getrightbutton() == 0) break;
                    // This call needs the old position and the one with 1 the new, so the position
                    // may change only between the two.
                    zu_winbox_windowarea(w, 0);
                    if (!(w->flag & zu_wbwindow_flaglockposx)) w->posx = zu_mouse_getposx() - mx + wx;
                    if (!(w->flag & zu_wbwindow_flaglockposy)) w->posy = zu_mouse_getposy() - my + wy;
                    zu_winbox_windowarea(w, 1);
                    zu_winbox_windowdisplay(w);
                }
                if (x != nullptr) *x = -2;
                if (y != nullptr) *y = -2;
                return 0;
            }
        }
        if (!inclient(w, px, py)) {
            if (x != nullptr) *x = -1;
            if (y != nullptr) *y = -1;
            return 0;
        }
        int fx = zu_winbox_getfontsizex(2), fy = zu_winbox_getfontsizey(2);
        // The menu bar covers the top of the client area. A press in this band never reaches the
        // controls, even when it misses every title.
        if (w->menu != nullptr && py <= w->posy + h + fy + 2) {
            int first = ptr_twinbox.menupage * ptr_twinbox.menupagestep;
            // Counts the titles that fit: a client width of 307 with a font width of 8 gives 291 /
            // 56 = 5. A font width of 0 shows none, which avoids dividing by zero.
            int last = first + (fx > 0 ? (cw - 16) / (fx * 7) : 0);
            if (last > w->menu->nbtitle) last = w->menu->nbtitle;
            for (int j = 0; first + j < last; j++) {
                int sx = w->posx + b + 5 + j * (fx * 7 + 3);
                if (px < sx || px > sx + fx * 7) continue;
                int row = zu_winbox_popupmenu(w->menu, first + j, sx, w->posy + h + fy + 4);
                if (row > 0) {
                    if (x != nullptr) *x = -1;
                    if (y != nullptr) *y = -1;
                    // The third title, index 2, with row 3 gives 515. Rows count from 1 here, so
                    // even title 0 gives a result other than the 0 of no choice.
                    return (first + j) * 256 + row;
                }
                break;
            }
            if (dynamic) {
                if (x != nullptr) *x = -1;
                if (y != nullptr) *y = -1;
                return 0;
            }
            continue;
        }
        int cx, cy;
        pointer(w, &cx, &cy);
        // Set before any control acts, so the caller gets the place of the press even if a slider
        // drag then moves the pointer.
        if (x != nullptr) *x = cx;
        if (y != nullptr) *y = cy;
        for (int i = 0; i < w->nbressource; i++) {
            zu_twbressource *r = &w->ptrressource[i];
            // The button state is read again for each control. Once a button or slider has waited
            // for the release, the controls after it no longer match and their hit flags are
            // cleared.
            if (zu_mouse_getleftbutton() == 1 && cx >= r->posx && cx <= r->posx + r->sizex && cy >= r->posy &&
                cy <= r->posy + r->sizey) {
                r->hit = 1;
                action(w, r, dynamic);
                if (!dynamic) zu_winbox_windowdisplay(w);
                if (typing(r) && zu_mouse_getleftbutton() == 1) {
                    retake = true;
                    typedfield = i;
                    // The remaining controls are left for the next pass, which tests all of them
                    // against the new press.
                    break;
                }
            } else if (i != typed) {
                r->hit = 0;
            }
        }
        // This goes round again in the one-pass loop too: the button still reads 1, so the idle
        // test at the top lets the press through.
        if (retake) continue;
        return 0;
    }
}

} // namespace

// A press handled is not taken again by the next pass.
int zu_winbox_windowtest(zu_twbwindow *w, int *x, int *y)
{
    int result = windowtest(w, x, y, false);
    if (zu_mouse_getleftbutton() == 1) zu_mouse_setleftbutton(2);
    return result;
}

// Returns at once when there is no press, but a press on a button, slider or text field, or a
// window drag, still holds the caller until it ends. The state is changed to 2 only after the
// test, which looks for 1.
int zu_winbox_windowtestdynamic(zu_twbwindow *w, int *x, int *y)
{
    int result = windowtest(w, x, y, true);
    if (zu_mouse_getleftbutton() == 1) zu_mouse_setleftbutton(2);
    return result;
}
