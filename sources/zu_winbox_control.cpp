// Velkoran Zu window toolkit: the controls of a window, their creation
// painting into the client picture, their per-display drawing and the
// queries dialogs find them by.
#include "zu_winbox.h"

#include "zu_bitmap.h"
#include "zu_mem.h"
#include "zu_str.h"

#include <cstdio>
#include <cstring>

namespace {

// In this file 1 and 3 serve as the light and dark edges, 2 as the tone between them, 4 as the
// face of fields and captions, and 0 as the shadow under captions.
int palette(int i) { return ptr_twinbox.color[i].packed; }
// A skin that is not loaded counts as 0 by 0, so a control sized by it ends up with no area
// instead of a read through null.
int width(const zu_tbitmap *b) { return b != nullptr ? b->sizex : 0; }
int height(const zu_tbitmap *b) { return b != nullptr ? b->sizey : 0; }

// Appends one zeroed control and returns it for the caller to fill in. The array may move as it
// grows, so a control pointer obtained earlier must not be used after another control is added.
zu_twbressource *addcontrol(zu_twbwindow *w, int type, const char *name, const char *text, int shortcut)
{
    void *cells = zu_mem_realloc(w->ptrressource, (int)sizeof(zu_twbressource) * (w->nbressource + 1));
    // On failure the window's array pointer and count are left as they were, and the creating
    // function gives up without painting.
    if (cells == nullptr) return nullptr;
    w->ptrressource = static_cast<zu_twbressource *>(cells);
    zu_twbressource *r = &w->ptrressource[w->nbressource++];
    // Fields a control type does not use, such as bitmap or mask, read as zero, and no hit is
    // pending.
    memset(r, 0, sizeof *r);
    r->type = type;
    zu_str_copy(r->name, name != nullptr ? name : "");
    zu_str_copy(r->text, text != nullptr ? text : "");
    r->shortcut = shortcut;
    return r;
}

// Creation painting into the client picture ---------------------------------

void box(zu_twbwindow *w, int x, int y, int sx, int sy, int color)
{
    // Painting goes into the window's own client picture, so what is drawn at creation does not
    // have to be drawn again by zu_winbox_displayressources.
    int r, g, b;
    zu_winbox_colorfactors(color, &r, &g, &b);
    zu_bitmap_drawbox(w->bitmap, x, y, sx, sy, 255, r, g, b, 0, 255, 255, 255, 255);
}

// Draws a one pixel frame, light on the top and left, dark on the bottom and right. Swapping the
// two colours turns a raised look into a sunken one.
void bevel(zu_twbwindow *w, int x, int y, int sx, int sy, int light, int dark)
{
    box(w, x, y, sx, 1, palette(light));
    box(w, x, y + sy - 1, sx, 1, palette(dark));
    box(w, x, y + 1, 1, sy - 1, palette(light));
    box(w, x + sx - 1, y + 1, 1, sy - 1, palette(dark));
    // The two corners where light meets dark get the middle tone. They come last because the edges
    // above have already covered them.
    box(w, x + sx - 1, y, 1, 1, palette(2));
    box(w, x, y + sy - 1, 1, 1, palette(2));
}

void field(zu_twbwindow *w, int x, int y, int sx, int sy, int fill)
{
    // The fill begins two pixels in, leaving one pixel for the bevel and one for the inner ring
    // drawn below. An input field 17 pixels high thus keeps 13 pixels of fill.
    box(w, x + 2, y + 2, sx - 4, sy - 4, fill);
    bevel(w, x, y, sx, sy, 1, 3);
    box(w, x + 1, y + 1, sx - 2, 1, palette(2));
    box(w, x + 1, y + sy - 2, sx - 2, 1, palette(2));
    box(w, x + 1, y + 2, 1, sy - 4, palette(2));
    box(w, x + sx - 2, y + 2, 1, sy - 4, palette(2));
}

void text(zu_twbwindow *w, const char *t, int x, int y, int font, int color)
{
    int r, g, b;
    zu_winbox_colorfactors(color, &r, &g, &b);
    zu_bitmap_drawtext(w->bitmap, x, y, t, font, 11, 255, r, g, b);
}

void caption(zu_twbwindow *w, const char *t, int x, int y)
{
    // The shadow goes first, one pixel down and right, so that the caption itself lies on top of
    // it.
    text(w, t, x + 1, y + 1, 2, palette(0));
    text(w, t, x, y, 2, palette(4));
}

void whole(zu_twbwindow *w, zu_tbitmap *p, int x, int y, int drawtype)
{
    if (p == nullptr) return;
    // A copy is drawn and then freed here, so the skin or the caller's picture is left untouched
    // and still belongs to its owner.
    zu_tbitmap *c = zu_bitmap_copy(p);
    zu_bitmap_drawbitmap(w->bitmap, x, y, c, drawtype, 255, 255, 255, 255);
    zu_bitmap_free(c);
}

void buttontext(zu_twbwindow *w, const char *t, int x, int y)
{
    // The text starts half a skin width plus two pixels in and is centred on the skin's height.
    // With a skin 21 by 20 pixels and a font 12 high that is 10 + 2 = 12 across and 10 - 6 = 4
    // down.
    text(w, t, x + ((width(ptr_twinbox.button) - 1) >> 1) + 2,
         y + (height(ptr_twinbox.button) >> 1) - (zu_winbox_getfontsizey(1) >> 1), 1, palette(4));
}

// Tells whether a check box or toggle shows as set. A nonzero mask asks for any of its bits, so
// value 6 with mask 4 is on; with mask 0 the value must equal comp. The creating functions refuse
// a null value because it is read here.
bool ison(const zu_twbressource *r)
{
    int v = *r->ptrlong.get();
    bool on = r->mask != 0 ? (v & r->mask) != 0 : v == r->comp;
    bool inverted = r->type == zu_wbressource_invcheckbox || r->type == zu_wbressource_invtogglebutton;
    // Comparing the two flags flips the answer for the inverted types and leaves it as it is for
    // the others.
    return on != inverted;
}

void paintswitch(zu_twbwindow *w, const zu_twbressource *r)
{
    // The set state wears the ordinary button skin, the unset state the toggle skin. This runs at
    // creation and again at each display, and the skin covers the old text, so the text has to be
    // painted again after it.
    zu_winbox_drawstretched(w->bitmap, ison(r) ? ptr_twinbox.button : ptr_twinbox.togglebutton, r->posx, r->posy,
                            r->sizex, 10);
    buttontext(w, r->text, r->posx, r->posy);
}

void placesides(zu_twbressource *r, int posx, int posy, zu_tbitmap *p)
{
    // Positions come in units of two pixels, while the size is that of the skin in plain pixels:
    // posx 12 gives pixel 24.
    r->posx = 2 * posx;
    r->posy = 2 * posy;
    r->sizex = width(p);
    r->sizey = height(p);
}

// Caption beside a skin-sized control, centred on its height.
void sidecaption(zu_twbwindow *w, const zu_twbressource *r)
{
    caption(w, r->text, r->posx + r->sizex + 4, r->posy + ((r->sizey - zu_winbox_getfontsizey(2)) >> 1));
}

int boxsize(int units)
{
    // Two pixels per unit plus a two pixel border on each side: 170 units give 344. The floor of 4
    // keeps the inner sizes that field computes by subtracting 4 from going negative.
    int s = 2 * units + 4;
    return s < 4 ? 4 : s;
}

// Registers a box and works out its pixel size but paints nothing; each caller adds its own look.
// Null means there is no window or no memory, and callers must then skip the painting.
zu_twbressource *addbox(zu_twbwindow *w, int type, const char *name, const char *t, int posx, int posy, int sizex,
                        int sizey, int shortcut)
{
    if (w == nullptr) return nullptr;
    zu_twbressource *r = addcontrol(w, type, name, t, shortcut);
    if (r == nullptr) return nullptr;
    r->posx = 2 * posx;
    r->posy = 2 * posy;
    r->sizex = boxsize(sizex);
    r->sizey = boxsize(sizey);
    return r;
}

void addcheck(zu_twbwindow *w, int type, const char *name, const char *t, int posx, int posy, int mask, int comp,
              int32_t *value, int shortcut)
{
    if (w == nullptr || value == nullptr) return;
    zu_twbressource *r = addcontrol(w, type, name, t, shortcut);
    if (r == nullptr) return;
    placesides(r, posx, posy, ptr_twinbox.checkbox);
    // The inverted box gets a fixed 14 by 14 area whatever the size of the skin, and its caption
    // is placed from that width.
    if (type == zu_wbressource_invcheckbox) r->sizex = r->sizey = 14;
    r->mask = mask;
    r->comp = comp;
    zu_p32set(r->ptrlong, value);
    // The empty box is painted once, here. The cross depends on the value and is left to the
    // display.
    whole(w, ptr_twinbox.checkbox, r->posx, r->posy, 10);
    caption(w, r->text, r->posx + r->sizex + 4, r->posy + 2);
}

void addtoggle(zu_twbwindow *w, int type, const char *name, const char *t, int posx, int posy, int mask, int comp,
               int32_t *value, int shortcut)
{
    if (w == nullptr || value == nullptr) return;
    zu_twbressource *r = addcontrol(w, type, name, t, shortcut);
    if (r == nullptr) return;
    r->posx = 2 * posx;
    r->posy = 2 * posy;
    r->sizex = zu_str_getsize(r->text) * zu_winbox_getfontsizex(1) + width(ptr_twinbox.togglebutton) + 3;
    r->sizey = zu_winbox_getfontsizey(1) + 8;
    r->mask = mask;
    r->comp = comp;
    // The value has to be bound before paintswitch, which reads it to choose the skin.
    zu_p32set(r->ptrlong, value);
    paintswitch(w, r);
}

void addtextinput(zu_twbwindow *w, int type, const char *name, const char *t, int posx, int posy, int sizex,
                  char *value, int shortcut)
{
    if (w == nullptr || sizex <= 2 || value == nullptr) return;
    zu_twbressource *r = addcontrol(w, type, name, t, shortcut);
    if (r == nullptr) return;
    r->posx = 2 * posx;
    r->posy = 2 * posy;
    r->sizex = 8 * sizex + 6;
    r->sizey = 17;
    // For text inputs max holds a number of characters, two fewer than sizex, which is why a sizex
    // of 2 or less is refused above. A sizex of 20 gives a field of 8 * 20 + 6 = 166 pixels and a
    // max of 18.
    r->max = sizex - 2;
    zu_p32set(r->ptrchar, value);
    field(w, r->posx, r->posy, r->sizex, r->sizey, palette(4));
    caption(w, r->text, r->posx + r->sizex + 4, r->posy + 3);
}

void addscroller(zu_twbwindow *w, int type, const char *name, const char *t, int posx, int posy, int32_t *min,
                 int32_t *max, int fast, int32_t *cursor, int32_t *inertia, int shortcut)
{
    // Every bound variable is read on each display: one missing would be
    // read through a null address.
    if (w == nullptr || min == nullptr || max == nullptr || cursor == nullptr || inertia == nullptr) return;
    zu_twbressource *r = addcontrol(w, type, name, t, shortcut);
    if (r == nullptr) return;
    bool horizontal = type == zu_wbressource_hscroller;
    r->posx = 2 * posx;
    r->posy = 2 * posy;
    // Scrollers have one fixed size, turned by direction. The display counts on it when it places
    // the thumb between 52 and 101 pixels along the body.
    r->sizex = horizontal ? 168 : 22;
    r->sizey = horizontal ? 22 : 168;
    zu_p32set(r->ptrmin, min);
    zu_p32set(r->ptrmax, max);
    // A scroller has no value to compare with, so comp carries its fast step instead.
    r->comp = fast;
    zu_p32set(r->ptrlong, cursor);
    // Two variables drive a scroller: inertia is the position aimed at, ptrlong the cursor that
    // follows it. Callers pass them in the order cursor, then target.
    zu_p32set(r->inertia, inertia);
    zu_tbitmap *body = horizontal ? ptr_twinbox.hscroller : ptr_twinbox.vscroller;
    if (body != nullptr) zu_bitmap_drawbitmap(w->bitmap, r->posx, r->posy, body, 10, 255, 255, 255, 255);
}

} // namespace

void zu_winbox_windowcreatetextressource(zu_twbwindow *w, const char *name, const char *text_, int posx, int posy,
                                         int shortcut)
{
    if (w == nullptr) return;
    zu_twbressource *r = addcontrol(w, zu_wbressource_text, name, text_, shortcut);
    if (r == nullptr) return;
    r->posx = 2 * posx;
    r->posy = 2 * posy;
    // The width is reckoned at 8 pixels a character without asking the font, and the height is
    // fixed at 12.
    r->sizex = 8 * zu_str_getsize(r->text);
    r->sizey = 12;
    caption(w, r->text, r->posx, r->posy);
}

void zu_winbox_windowcreatecheckboxressource(zu_twbwindow *w, const char *name, const char *text_, int posx, int posy,
                                             int mask, int comp, int32_t *value, int shortcut)
{
    addcheck(w, zu_wbressource_checkbox, name, text_, posx, posy, mask, comp, value, shortcut);
}

void zu_winbox_windowcreateinvcheckboxressource(zu_twbwindow *w, const char *name, const char *text_, int posx,
                                                int posy, int mask, int comp, int32_t *value, int shortcut)
{
    addcheck(w, zu_wbressource_invcheckbox, name, text_, posx, posy, mask, comp, value, shortcut);
}

void zu_winbox_windowcreatebuttonressource(zu_twbwindow *w, const char *name, const char *text_,
                                           zu_tbitmap *ptr_tbitmap, int posx, int posy, int sizex, int sizey,
                                           int shortcut)
{
    // Without the button skin there is nothing to size or paint it by.
    if (w == nullptr || ptr_twinbox.button == nullptr) return;
    // A button needs a text or a picture; with neither, no control is added, and later queries by
    // its name return 0.
    if ((text_ == nullptr || text_[0] == 0) && ptr_tbitmap == nullptr) return;
    zu_twbressource *r = addcontrol(w, zu_wbressource_button, name, text_, shortcut);
    if (r == nullptr) return;
    int bw = width(ptr_twinbox.button);
    r->posx = 2 * posx;
    r->posy = 2 * posy;
    r->bitmap = ptr_tbitmap;
    if (ptr_tbitmap != nullptr) {
        // A picture button is sized by the size passed in, not by its text or bitmap. With a skin
        // 21 pixels wide and sizex 16 it is 32 + 21 - 1 = 52 pixels wide.
        r->sizex = 2 * sizex + bw - 1;
        r->sizey = 2 * sizey + 8;
    } else {
        r->sizex = zu_str_getsize(r->text) * zu_winbox_getfontsizex(1) + bw + 3;
        r->sizey = zu_winbox_getfontsizey(1) + 8;
    }
    // Skin, picture and text are laid in this order, each over the one before. The picture may be
    // null, in which case whole does nothing.
    zu_winbox_drawstretched(w->bitmap, ptr_twinbox.button, r->posx, r->posy, r->sizex, 10);
    whole(w, ptr_tbitmap, r->posx + 2, r->posy + 2, 10);
    buttontext(w, r->text, r->posx, r->posy);
}

void zu_winbox_windowcreateinvisiblebuttonressource(zu_twbwindow *w, const char *name, const char *text_,
                                                    zu_tbitmap *ptr_tbitmap, int posx, int posy, int sizex, int sizey,
                                                    int shortcut)
{
    // No button skin is drawn or measured here, so unlike the ordinary button this one is created
    // even when the skin is missing.
    if (w == nullptr || ((text_ == nullptr || text_[0] == 0) && ptr_tbitmap == nullptr)) return;
    zu_twbressource *r = addcontrol(w, zu_wbressource_invisiblebutton, name, text_, shortcut);
    if (r == nullptr) return;
    r->posx = 2 * posx;
    r->posy = 2 * posy;
    r->bitmap = ptr_tbitmap;
    if (ptr_tbitmap != nullptr) {
        // The size leaves a margin of three pixels on each side of the picture, matching the
        // offset it is drawn at.
        r->sizex = 2 * sizex + 6;
        r->sizey = 2 * sizey + 6;
        zu_tbitmap *c = zu_bitmap_copy(ptr_tbitmap);
        // Applies when the requested width is below the picture's own, for instance 2 * 16 = 32
        // against 64. The conversion changes the copy, so the caller's bitmap keeps its format.
        if (2 * sizex < c->sizex) zu_bitmap_convert32(c);
        zu_bitmap_drawbitmap(w->bitmap, r->posx + 3, r->posy + 3, c, 10, 255, 255, 255, 255);
        zu_bitmap_free(c);
    } else {
        r->sizex = zu_str_getsize(r->text) * zu_winbox_getfontsizex(1) + 6;
        r->sizey = zu_winbox_getfontsizey(1) + 6;
    }
    text(w, r->text, r->posx + 3, r->posy + 3, 1, palette(4));
}

void zu_winbox_windowcreateintinputressource(zu_twbwindow *w, const char *name, const char *text_, int posx, int posy,
                                             int sizex, int min, int max, int32_t *value, int shortcut)
{
    if (w == nullptr || sizex == 0 || value == nullptr) return;
    zu_twbressource *r = addcontrol(w, zu_wbressource_intinput, name, text_, shortcut);
    if (r == nullptr) return;
    r->posx = 2 * posx;
    r->posy = 2 * posy;
    r->sizex = 8 * sizex + 6;
    r->sizey = 17;
    // Here min and max are the caller's limits for the number, whereas a text input keeps a
    // character count in max.
    r->min = min;
    r->max = max;
    zu_p32set(r->ptrlong, value);
    field(w, r->posx, r->posy, r->sizex, r->sizey, palette(4));
    caption(w, r->text, r->posx + r->sizex + 4, r->posy + 3);
}

void zu_winbox_windowcreatecharinputressource(zu_twbwindow *w, const char *name, const char *text_, int posx, int posy,
                                              int sizex, char *value, int shortcut)
{
    addtextinput(w, zu_wbressource_charinput, name, text_, posx, posy, sizex, value, shortcut);
}

void zu_winbox_windowcreatecharpasswordinputressource(zu_twbwindow *w, const char *name, const char *text_, int posx,
                                                      int posy, int sizex, char *value, int shortcut)
{
    addtextinput(w, zu_wbressource_charpasswordinput, name, text_, posx, posy, sizex, value, shortcut);
}

void zu_winbox_windowcreatelineressource(zu_twbwindow *w, const char *name, const char *text_, int posx, int posy,
                                         int sizex, int shortcut)
{
    if (w == nullptr || sizex < 1) return;
    zu_twbressource *r = addcontrol(w, zu_wbressource_line, name, text_, shortcut);
    if (r == nullptr) return;
    r->posx = 2 * posx;
    r->posy = 2 * posy;
    r->sizex = 2 * sizex;
    r->sizey = 4;
    // A light row directly above a dark one reads as a ridge. They are the middle two of the
    // control's four pixel rows.
    box(w, r->posx, r->posy + 1, r->sizex, 1, palette(1));
    box(w, r->posx, r->posy + 2, r->sizex, 1, palette(3));
}

void zu_winbox_windowcreatecolorressource(zu_twbwindow *w, const char *name, const char *text_, int posx, int posy,
                                          int32_t *alpha, int32_t *red, int32_t *green, int32_t *blue, int shortcut)
{
    // The swatch reads all four on every display.
    if (w == nullptr || alpha == nullptr || red == nullptr || green == nullptr || blue == nullptr) return;
    zu_twbressource *r = addcontrol(w, zu_wbressource_color, name, text_, shortcut);
    if (r == nullptr) return;
    r->posx = 2 * posx;
    r->posy = 2 * posy;
    // The frame leaves 26 by 12 pixels inside, which the display fills with the current colour.
    // The caption offset of 34 is this width plus the usual gap of 4.
    r->sizex = 30;
    r->sizey = 16;
    zu_p32set(r->alpha, alpha);
    zu_p32set(r->red, red);
    zu_p32set(r->green, green);
    zu_p32set(r->blue, blue);
    field(w, r->posx, r->posy, r->sizex, r->sizey, palette(4));
    caption(w, r->text, r->posx + 34, r->posy + 3);
}

void zu_winbox_windowcreateboxressource(zu_twbwindow *w, const char *name, const char *text_, int posx, int posy,
                                        int sizex, int sizey, int shortcut)
{
    zu_twbressource *r = addbox(w, zu_wbressource_box, name, text_, posx, posy, sizex, sizey, shortcut);
    // Just the frame is painted, so the window's picture shows through the middle; the black and
    // white boxes below fill theirs.
    if (r != nullptr) bevel(w, r->posx, r->posy, r->sizex, r->sizey, 1, 3);
}

void zu_winbox_windowcreateblackboxressource(zu_twbwindow *w, const char *name, const char *text_, int posx, int posy,
                                             int sizex, int sizey, int shortcut)
{
    zu_twbressource *r = addbox(w, zu_wbressource_blackbox, name, text_, posx, posy, sizex, sizey, shortcut);
    if (r != nullptr) field(w, r->posx, r->posy, r->sizex, r->sizey, palette(0));
}

void zu_winbox_windowcreatewhiteboxressource(zu_twbwindow *w, const char *name, const char *text_, int posx, int posy,
                                             int sizex, int sizey, int shortcut)
{
    zu_twbressource *r = addbox(w, zu_wbressource_whitebox, name, text_, posx, posy, sizex, sizey, shortcut);
    if (r != nullptr) field(w, r->posx, r->posy, r->sizex, r->sizey, palette(4));
}

void zu_winbox_windowcreategroupboxressource(zu_twbwindow *w, const char *name, const char *text_, int posx, int posy,
                                             int sizex, int sizey, int shortcut)
{
    zu_twbressource *r = addbox(w, zu_wbressource_groupbox, name, text_, posx, posy, sizex, sizey, shortcut);
    if (r == nullptr) return;
    int x = r->posx, y = r->posy, sx = r->sizex, sy = r->sizey;
    // Two frames, one inside the other, with light and dark exchanged: the outer is light at the
    // top and left, the inner is light at the bottom and right. Together they look like a ridge
    // around the group.
    box(w, x, y, sx, 1, palette(1));
    box(w, x + 1, y + 1, sx - 2, 1, palette(3));
    box(w, x, y + sy - 1, sx, 1, palette(3));
    box(w, x + 1, y + sy - 2, sx - 2, 1, palette(1));
    box(w, x, y + 1, 1, sy - 1, palette(1));
    box(w, x + 1, y + 2, 1, sy - 3, palette(3));
    box(w, x + sx - 1, y + 1, 1, sy - 1, palette(3));
    box(w, x + sx - 2, y + 2, 1, sy - 3, palette(1));
    // As in bevel, the corners where the two tones meet are toned down last, over the finished
    // edges, once for each frame.
    box(w, x + sx - 1, y, 1, 1, palette(2));
    box(w, x + sx - 2, y + 1, 1, 1, palette(2));
    box(w, x, y + sy - 1, 1, 1, palette(2));
    box(w, x + 1, y + sy - 2, 1, 1, palette(2));
    caption(w, r->text, x + 3, y + 3);
}

void zu_winbox_windowcreatehscrollerressource(zu_twbwindow *w, const char *name, const char *text_, int posx, int posy,
                                              int32_t *min, int32_t *max, int fast, int32_t *cursor, int32_t *inertia,
                                              int shortcut)
{
    addscroller(w, zu_wbressource_hscroller, name, text_, posx, posy, min, max, fast, cursor, inertia, shortcut);
}

void zu_winbox_windowcreatevscrollerressource(zu_twbwindow *w, const char *name, const char *text_, int posx, int posy,
                                              int32_t *min, int32_t *max, int fast, int32_t *cursor, int32_t *inertia,
                                              int shortcut)
{
    addscroller(w, zu_wbressource_vscroller, name, text_, posx, posy, min, max, fast, cursor, inertia, shortcut);
}

void zu_winbox_windowcreatesimplebuttonressource(zu_twbwindow *w, const char *name, const char *text_, int posx,
                                                 int posy, int sizex, int sizey, int shortcut)
{
    zu_twbressource *r = addbox(w, zu_wbressource_simplebutton, name, text_, posx, posy, sizex, sizey, shortcut);
    // Dark and light are passed the other way round from the plain box, so the frame looks sunken.
    // The text is stored with the control but not painted.
    if (r != nullptr) bevel(w, r->posx, r->posy, r->sizex, r->sizey, 3, 1);
}

void zu_winbox_windowcreatetogglebuttonressource(zu_twbwindow *w, const char *name, const char *text_, int posx,
                                                 int posy, int mask, int comp, int32_t *value, int shortcut)
{
    addtoggle(w, zu_wbressource_togglebutton, name, text_, posx, posy, mask, comp, value, shortcut);
}

void zu_winbox_windowcreateinvtogglebuttonressource(zu_twbwindow *w, const char *name, const char *text_, int posx,
                                                    int posy, int mask, int comp, int32_t *value, int shortcut)
{
    addtoggle(w, zu_wbressource_invtogglebutton, name, text_, posx, posy, mask, comp, value, shortcut);
}

void zu_winbox_windowcreatesliderressource(zu_twbwindow *w, const char *name, const char *text_, int posx, int posy,
                                           int min, int max, int32_t *value, int shortcut)
{
    if (w == nullptr || value == nullptr) return;
    zu_twbressource *r = addcontrol(w, zu_wbressource_slider, name, text_, shortcut);
    if (r == nullptr) return;
    r->posx = 2 * posx;
    r->posy = 2 * posy;
    r->sizex = 64;
    // The control is as high as the knob's skin, and the track is a strip of 8 pixels centred on
    // it: a knob 16 high puts the track 4 pixels down.
    r->sizey = height(ptr_twinbox.slider);
    r->min = min;
    r->max = max;
    zu_p32set(r->ptrlong, value);
    int x = r->posx, t = r->posy + ((r->sizey - 8) >> 1);
    box(w, x + 2, t + 2, 60, 4, palette(2));
    box(w, x, t, 64, 1, palette(1));
    box(w, x, t + 7, 64, 1, palette(3));
    box(w, x, t + 1, 1, 7, palette(1));
    box(w, x + 63, t + 1, 1, 7, palette(3));
    box(w, x + 63, t, 1, 1, palette(2));
    box(w, x, t + 7, 1, 1, palette(2));
    box(w, x + 1, t + 1, 62, 1, palette(2));
    box(w, x + 1, t + 6, 62, 1, palette(2));
    box(w, x + 1, t + 2, 1, 4, palette(2));
    box(w, x + 62, t + 2, 1, 4, palette(2));
    // The knob is centred on its position and can reach the right end of the track, so the caption
    // keeps clear by half a knob width plus 4 pixels.
    caption(w, r->text, x + 64 + (width(ptr_twinbox.slider) >> 1) + 4,
            r->posy + ((r->sizey - zu_winbox_getfontsizey(2)) >> 1) + 1);
}

void zu_winbox_windowcreatespinnerressource(zu_twbwindow *w, const char *name, const char *text_, int posx, int posy,
                                            int min, int max, int32_t *value, int shortcut)
{
    if (w == nullptr || value == nullptr) return;
    zu_twbressource *r = addcontrol(w, zu_wbressource_spinner, name, text_, shortcut);
    if (r == nullptr) return;
    placesides(r, posx, posy, ptr_twinbox.spinner);
    r->min = min;
    r->max = max;
    zu_p32set(r->ptrlong, value);
    whole(w, ptr_twinbox.spinner, r->posx, r->posy, 10);
    sidecaption(w, r);
}

void zu_winbox_windowcreatedroplistressource(zu_twbwindow *w, const char *name, const char *text_, int posx, int posy,
                                             char *listname, int shortcut)
{
    if (w == nullptr) return;
    zu_twbressource *r = addcontrol(w, zu_wbressource_droplist, name, text_, shortcut);
    if (r == nullptr) return;
    placesides(r, posx, posy, ptr_twinbox.droplist);
    // The list name is bound, not copied into the control, so the display shows its current text.
    // Null is accepted here, and the display then prints a placeholder word.
    zu_p32set(r->ptrchar, listname);
    whole(w, ptr_twinbox.droplist, r->posx, r->posy, 10);
    sidecaption(w, r);
}

void zu_winbox_windowcreatecustombuttonressource(zu_twbwindow *w, const char *name, const char *text_, int posx,
                                                 int posy, int index, int shortcut)
{
    // index picks one of the four arrow skins, so anything outside 0 to 3 is refused before the
    // array is read.
    if (w == nullptr || index < 0 || index > 3) return;
    zu_twbressource *r = addcontrol(w, zu_wbressource_custombutton, name, text_, shortcut);
    if (r == nullptr) return;
    placesides(r, posx, posy, ptr_twinbox.buttonarrow[index]);
    whole(w, ptr_twinbox.buttonarrow[index], r->posx, r->posy, 10);
    sidecaption(w, r);
}

// Display ------------------------------------------------------------------------

void zu_winbox_displayressources(zu_twbwindow *w)
{
    // Draws the parts that depend on bound variables: crosses, numbers and texts, swatches,
    // thumbs, knobs and toggles. Types such as lines, boxes and buttons fall through to default,
    // as creation has already painted them.
    for (int i = 0; i < w->nbressource; i++) {
        zu_twbressource *r = &w->ptrressource[i];
        int x = r->posx, y = r->posy;
        switch (r->type) {
        case zu_wbressource_checkbox:
        case zu_wbressource_invcheckbox:
            if (ison(r)) {
                // Five squares of 2 by 2 pixels form an X spanning pixels 4 to 9, centred in a box
                // of 14.
                static const int cross[5][2] = {{4, 4}, {8, 4}, {6, 6}, {4, 8}, {8, 8}};
                for (const auto &c : cross)
                    zu_winbox_windowdrawbox(w, x + c[0], y + c[1], 2, 2, 255, 0, 0, 0, 0, 255, 255, 255, 255);
            }
            break;
        case zu_wbressource_intinput:
        case zu_wbressource_charinput:
        case zu_wbressource_charpasswordinput: {
            char shown[512];
            if (r->type == zu_wbressource_intinput)
                zu_str_inttodec(shown, *r->ptrlong.get());
            else
                snprintf(shown, sizeof shown, "%s", r->ptrchar.get());
            // Undoes the width formula of the inputs: 166 pixels give (166 - 6) >> 3 = 20
            // characters. The text is cut in the local copy, so the bound value stays whole, and
            // the bounds test keeps the write inside shown.
            int n = (r->sizex - 6) >> 3;
            if (n >= 0 && n < 512) shown[n] = 0;
            if (r->type == zu_wbressource_charpasswordinput)
                zu_winbox_windowprintpassword(w, shown, x + 3, y + 3, 1, 0);
            else
                zu_winbox_windowprint(w, shown, x + 3, y + 3, 1, 0);
            break;
        }
        case zu_wbressource_color:
            // The fill stays two pixels inside the control, so the frame painted at creation
            // survives. It goes into the client picture and replaces the previous colour there.
            zu_bitmap_drawbox(w->bitmap, x + 2, y + 2, r->sizex - 4, r->sizey - 4, 255, *r->red.get(), *r->green.get(),
                              *r->blue.get(), 0, 255, 255, 255, 255);
            break;
        case zu_wbressource_hscroller:
        case zu_wbressource_vscroller: {
            // cursor is a reference to the caller's variable, so each display moves the real value
            // one step; target is a copy and is not changed.
            int32_t &cursor = *r->ptrlong.get(), target = *r->inertia.get();
            int32_t min = *r->ptrmin.get(), max = *r->ptrmax.get();
            cursor = (3 * cursor + target) >> 2;
            // The quarter step rounds down and would stall short of a higher target. From 470
            // toward 473 the average is 1883 >> 2 = 470, and the extra 1 makes it 471; two more
            // displays reach 473.
            if (cursor != target) cursor += target > cursor ? 1 : -1;
            // max itself is excluded, so passing this test also means max is above min and the
            // division cannot be by zero. Outside the range no thumb is drawn.
            if (min <= target && target < max) {
                // The thumb follows the target, not the easing cursor. With 0, 474 and a target of
                // 473, k is 473 * 50 / 474 = 49, the far end. The wide type keeps the product from
                // overflowing.
                int k = (int)((int64_t)(target - min) * 50 / ((int64_t)max - min));
                if (r->type == zu_wbressource_hscroller)
                    zu_winbox_windowdrawbitmap(w, x + 52 + k, y + 2, ptr_twinbox.hcursor, 0, 255, 255, 255, 255);
                else
                    zu_winbox_windowdrawbitmap(w, x + 2, y + 52 + k, ptr_twinbox.vcursor, 0, 255, 255, 255, 255);
            }
            break;
        }
        case zu_wbressource_togglebutton:
        case zu_wbressource_invtogglebutton:
            paintswitch(w, r);
            break;
        case zu_wbressource_slider: {
            int v = *r->ptrlong.get();
            // Unlike a scroller's, this range includes max. A value outside it leaves the track
            // without a knob.
            if (r->min <= v && v <= r->max) {
                // An empty range keeps the knob at the left end.
                int k = r->max == r->min ? 0 : (int)((int64_t)(v - r->min) * 64 / ((int64_t)r->max - r->min));
                // k runs from 0 to 64, so 5 in a range of 0 to 10 gives 32. Taking off half the
                // skin's width puts the middle of the knob on that point.
                zu_winbox_windowdrawbitmap(w, x - (width(ptr_twinbox.slider) >> 1) + k, y, ptr_twinbox.slider, 8, 255,
                                           255, 255, 255);
            }
            break;
        }
        case zu_wbressource_droplist:
            zu_winbox_windowprint(w, r->ptrchar ? r->ptrchar.get() : "null", x + 5, y + 5, 2, palette(4));
            break;
        default:
            break;
        }
    }
}

// Queries ------------------------------------------------------------------------

namespace {

zu_twbressource *find(zu_twbwindow *w, const char *name)
{
    if (w == nullptr || name == nullptr) return nullptr;
    // The first match in creation order wins, so a later control of the same name cannot be
    // reached by name. The pointer returned goes stale once another control is added.
    for (int i = 0; i < w->nbressource; i++)
        if (zu_str_cmpcase(w->ptrressource[i].name, name) == 0) return &w->ptrressource[i];
    return nullptr;
}

} // namespace

// Gives pixels within the client area, already doubled from the units used at creation. An unknown
// name gives 0, which a caller cannot tell from a control at the very edge.
int zu_winbox_windowgetposxressource(zu_twbwindow *w, const char *name)
{
    zu_twbressource *r = find(w, name);
    return r == nullptr ? 0 : r->posx;
}

int zu_winbox_windowgetposyressource(zu_twbwindow *w, const char *name)
{
    zu_twbressource *r = find(w, name);
    return r == nullptr ? 0 : r->posy;
}

int zu_winbox_windowgetsizexressource(zu_twbwindow *w, const char *name)
{
    zu_twbressource *r = find(w, name);
    return r == nullptr ? 0 : r->sizex;
}

int zu_winbox_windowgetsizeyressource(zu_twbwindow *w, const char *name)
{
    zu_twbressource *r = find(w, name);
    return r == nullptr ? 0 : r->sizey;
}

int zu_winbox_windowgetrealposxressource(zu_twbwindow *w, const char *name)
{
    zu_twbressource *r = find(w, name);
    // Adds the window's place on the screen and the size of its head: a window at 100 with a head
    // of 4 and a control at 4 gives 108. This is for drawing straight to the screen rather than
    // through the window.
    return r == nullptr ? 0 : w->posx + w->headsizex + r->posx;
}

int zu_winbox_windowgetrealposyressource(zu_twbwindow *w, const char *name)
{
    zu_twbressource *r = find(w, name);
    return r == nullptr ? 0 : w->posy + w->headsizey + r->posy;
}

// Reads the hit and clears it in one go, so a second test before the next click returns 0. A
// caller that needs the answer twice has to keep it.
int zu_winbox_windowtestressource(zu_twbwindow *w, const char *name)
{
    zu_twbressource *r = find(w, name);
    if (r == nullptr) return 0;
    int hit = r->hit;
    r->hit = 0;
    return hit;
}
