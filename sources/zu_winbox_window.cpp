// Velkoran Zu window toolkit: client pictures and windows, their saved
// screen areas, display, and drawing at client positions.
#include "zu_winbox.h"

#include "zu_bitmap.h"
#include "zu_mem.h"
#include "zu_screen.h"
#include "zu_str.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Splits a 16-bit colour of 5 red, 6 green and 5 blue bits into 8-bit channels, each left in its
// high bits. The low bits stay 0, so 0xFFFF gives 248, 252, 248 and not 255 three times.
void zu_winbox_colorfactors(int color, int *red, int *green, int *blue)
{
    *red = (color >> 8) & 0xF8;
    *green = (color >> 3) & 0xFC;
    *blue = (color << 3) & 0xF8;
}

namespace {

// The windows open now, oldest first.
std::vector<zu_twbwindow *> openwindows;

// Read from the toolkit at each call and not kept in the window. The buffer sized in
// zu_winbox_windowcreate matches later calls as long as the bottom border keeps its height.
int bottomheight() { return ptr_twinbox.winborderbottom != nullptr ? ptr_twinbox.winborderbottom->sizey : 0; }
// The right border is taken to be as wide as the left one, whose width is in headsizex.
int fullwidth(const zu_twbwindow *w) { return w->sizex + 2 * w->headsizex; }
// The bottom border counts even for a window without a header, so the area saved for such a window
// reaches below its client part.
int fullheight(const zu_twbwindow *w) { return w->headsizey + w->sizey + bottomheight(); }

int palette(int i) { return ptr_twinbox.color[i].packed; }

} // namespace

// Copies the screen under the whole window into its buffer when save is nonzero, and back to the
// screen when it is 0. Both directions compute the same clipping from the current position and
// size, so these must not change between a save and its restore.
void zu_winbox_windowarea(zu_twbwindow *w, int save)
{
    uint16_t *screen = static_cast<uint16_t *>(zu_screen_getbuffer());
    if (w == nullptr || w->screensave == nullptr || screen == nullptr) return;
    int sw = zu_screen_getsizex(), sh = zu_screen_getsizey();
    int W = fullwidth(w), H = fullheight(w);
    // A window wholly off the screen has nothing to copy. Past this test at least one row and one
    // column are visible, provided the window itself is not empty.
    if (!(w->posx < sw && w->posy < sh && w->posx + W > 0 && w->posy + H > 0)) return;
    int x0 = w->posx > 0 ? w->posx : 0, y0 = w->posy > 0 ? w->posy : 0;
    // First the part left of or above the screen is taken off, then the part beyond the far edge.
    // With W 100 on a 640 wide screen, posx -10 leaves 90 columns and posx 600 leaves 40. A window
    // wider than the screen loses both parts.
    int cw = w->posx < 0 ? W + w->posx : W, ch = w->posy < 0 ? H + w->posy : H;
    if (w->posx + W >= sw) cw -= w->posx + W - sw;
    if (w->posy + H >= sh) ch -= w->posy + H - sh;
    for (int k = 0; k < ch; k++) {
        // The visible part is packed at the top left of the buffer, whatever side was cut off,
        // while buffer rows stay W pixels apart. The cast comes before the multiplication so that
        // the offset is computed in size_t.
        uint16_t *row = screen + (size_t)(y0 + k) * sw + x0, *saved = w->screensave + (size_t)k * W;
        if (save)
            memcpy(saved, row, (size_t)cw * 2);
        else
            memcpy(row, saved, (size_t)cw * 2);
    }
}

// Draws p widened to w by repeating one middle column between its two halves, on target or, when
// target is null, on the screen. The height is not changed.
void zu_winbox_drawstretched(zu_tbitmap *target, zu_tbitmap *p, int x, int y, int w, int drawtype)
{
    if (p == nullptr) return;
    zu_tbitmap *c = zu_bitmap_copy(p);
    if (c == nullptr) return;
    // A picture 9 wide drawn at w 20 has half 4: columns 0 to 3, then column 4 twelve times, then
    // columns 5 to 8, which makes 20.
    int pw = c->sizex, ph = c->sizey, half = (pw - 1) >> 1, n = 0;
    auto block = [&](int dx, int sx, int bw) {
        if (target != nullptr)
            zu_bitmap_drawbitmapblock(target, dx, y, sx, 0, bw, ph, c, drawtype, 255, 255, 255, 255);
        else
            zu_screen_drawbitmapblock(dx, y, sx, 0, bw, ph, c, drawtype, 255, 255, 255, 255);
    };
    block(x, 0, half);
    // When w is smaller than the picture the loop does not run, n stays 0 and the two halves meet,
    // so the result does not shrink below them.
    for (int i = 0; i < w - pw + 1; i++, n++)
        block(x + half + i, half, 1);
    block(x + half + n, half + 1, half);
    zu_bitmap_free(c);
}

// Builds the client picture of a window from sizes in units of two pixels. The caller owns the
// result until zu_winbox_windowcreate accepts it.
zu_tbitmap *zu_winbox_windowcreatebitmap(const char *name, int sizex, int sizey, zu_twinboxmenu *ptr_twinboxmenu,
                                         int color1, int color2, int color3)
{
    if (name == nullptr) name = "";
    // Sizes 300 and 97 give 602 by 196 pixels. A menu adds 18 more rows for its bar, which makes
    // 214.
    int W = 2 * sizex + 2, H = 2 * sizey + (ptr_twinboxmenu != nullptr ? 20 : 2);
    if (W < 1 || H < 1) return nullptr;
    zu_tbitmap *b = nullptr;
    // The toolkit's background is shared by the windows, so the resizing and the lines below work
    // on a copy of it.
    if (ptr_twinbox.winbackground != nullptr) {
        b = zu_bitmap_copy(ptr_twinbox.winbackground);
        if (b != nullptr) {
            zu_bitmap_decrunch(b);
            zu_bitmap_convert16(b);
            // A background too small in either direction is resized as a picture by one call,
            // while one that covers both sizes goes through the other.
            if (b->sizex < W || b->sizey < H)
                zu_bitmap_changesize(b, W, H);
            else
                zu_bitmap_setsize(b, W, H);
            zu_bitmap_setname(b, name);
        }
    }
    // Reached without a background and also when copying it failed; the picture is then filled
    // with color2.
    if (b == nullptr) {
        b = zu_bitmap_create(name, W, H, 16);
        if (b == nullptr) return nullptr;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                zu_bitmap_setrawpixel(b, x, y, color2);
    }
    // Both ends are included, so x1 is the last column painted.
    auto row = [&](int y, int x0, int x1, int c) {
        for (int x = x0; x <= x1; x++)
            zu_bitmap_setrawpixel(b, x, y, c);
    };
    auto sides = [&](int y) {
        zu_bitmap_setrawpixel(b, 0, y, color3);
        zu_bitmap_setrawpixel(b, W - 1, y, color1);
    };
    // The edge is lit with color3 at the top and left, and shaded with color1 at the bottom and
    // right. The top line stops one pixel early and the bottom line starts one late, so those two
    // corners keep the background.
    row(0, 0, W - 2, color3);
    row(H - 1, 1, W - 1, color1);
    if (ptr_twinboxmenu == nullptr) {
        for (int y = 1; y <= H - 2; y++)
            sides(y);
    } else {
        // Rows 16 and 17 close the menu bar with a shaded line over a lit one. The side loop skips
        // row 17, whose last column would otherwise turn to color1.
        row(16, 1, W - 1, color1);
        row(17, 0, W - 2, color3);
        for (int y = 1; y <= H - 2; y++)
            if (y != 17) sides(y);
        // The strip is drawn at every column after the edge lines, so it covers those it reaches.
        if (ptr_twinbox.mainmenu != nullptr) {
            zu_tbitmap *strip = zu_bitmap_copy(ptr_twinbox.mainmenu);
            for (int x = 0; x < W; x++)
                zu_bitmap_drawbitmap(b, x, 0, strip, 0, 255, 255, 255, 255);
            zu_bitmap_free(strip);
        }
    }
    // The picture is handed out crunched; zu_winbox_windowcreate decrunches it before it reads the
    // sizes.
    zu_bitmap_crunch(b, 2);
    return b;
}

// Opens a window around a client picture and saves the screen below it, but draws nothing yet. On
// success the window owns the picture and the menu, and zu_winbox_windowkill frees both. When null
// is returned they still belong to the caller.
zu_twbwindow *zu_winbox_windowcreate(const char *name, zu_tbitmap *ptr_tbitmap, zu_twinboxmenu *ptr_twinboxmenu,
                                     int flag, int posx, int posy)
{
    if (!zu_winbox_isinstalled() || ptr_tbitmap == nullptr) return nullptr;
    auto *w = static_cast<zu_twbwindow *>(zu_mem_clearalloc((int)sizeof(zu_twbwindow)));
    zu_str_copy(w->name, name != nullptr ? name : "");
    w->flag = flag;
    zu_bitmap_decrunch(ptr_tbitmap);
    bool header = (flag & zu_wbwindow_flagnoheader) == 0;
    // Both head sizes stay 0 without a header, so the client part then starts at the window's own
    // position.
    w->headsizey = header && ptr_twinbox.winbutton != nullptr ? ptr_twinbox.winbutton->sizey : 0;
    // Only the pair -1, -1 asks for centring; a single -1 is an ordinary position. On a 640 by 480
    // screen a 602 by 196 picture under a header of 20 goes to 19, 132. The borders are left out
    // of the sum.
    if (posx == -1 && posy == -1) {
        posx = (zu_screen_getsizex() - ptr_tbitmap->sizex) >> 1;
        posy = (zu_screen_getsizey() - ptr_tbitmap->sizey - w->headsizey) >> 1;
    }
    w->posx = posx;
    w->posy = posy;
    w->headsizex = header && ptr_twinbox.winborderleft != nullptr ? ptr_twinbox.winborderleft->sizex : 0;
    w->sizex = ptr_tbitmap->sizex;
    w->sizey = ptr_tbitmap->sizey;
    w->bitmap = ptr_tbitmap;
    w->menu = ptr_twinboxmenu;
    // Two bytes for each pixel of the full window. The head and client sizes must be set before
    // this, as the full sizes are computed from them.
    w->screensave = static_cast<uint16_t *>(zu_mem_clearalloc(fullwidth(w) * fullheight(w) * 2));
    // The screen must be saved before the first display, since the display begins by putting this
    // area back.
    zu_winbox_windowarea(w, 1);
    openwindows.push_back(w);
    return w;
}

// Puts the saved screen back and frees the window with all it owns, so the picture and the menu
// must not be used or freed afterwards. The pixels restored are those of the last save, whatever
// has been drawn there since.
void zu_winbox_windowkill(zu_twbwindow *ptr_twbwindow)
{
    zu_twbwindow *w = ptr_twbwindow;
    if (w == nullptr) return;
    // Once the toolkit is gone the screen is not touched, but the window's
    // memory is still released.
    if (zu_winbox_isinstalled()) zu_winbox_windowarea(w, 0);
    // The pointer leaves the list before its memory goes, so the indexed access cannot return a
    // freed window.
    openwindows.erase(std::remove(openwindows.begin(), openwindows.end(), w), openwindows.end());
    zu_mem_dealloc(w->ptrressource);
    zu_bitmap_free(w->bitmap);
    zu_winbox_freemenu(w->menu);
    zu_mem_dealloc(w->screensave);
    zu_mem_dealloc(w);
}

int zu_winbox_getnbwindow(void) { return (int)openwindows.size(); }

// Index 0 is the oldest window. Killing a window moves the later ones down by one, so an index
// should not be kept across a kill.
zu_twbwindow *zu_winbox_getindexedwindow(int index)
{
    return index >= 0 && index < (int)openwindows.size() ? openwindows[(size_t)index] : nullptr;
}

void zu_winbox_windowdisplay(zu_twbwindow *ptr_twbwindow)
{
    zu_twbwindow *w = ptr_twbwindow;
    if (!zu_winbox_isinstalled() || w == nullptr) return;
    // Each display starts from the saved screen, so nothing of the previous pass is left under the
    // borders.
    zu_winbox_windowarea(w, 0);
    const twinbox &t = ptr_twinbox;
    int W = fullwidth(w);
    if ((w->flag & zu_wbwindow_flagnoheader) == 0) {
        if (t.winbutton != nullptr) {
            int b = t.winbutton->sizex >> 1;
            // The header is the middle column of the button picture repeated, with the ends drawn
            // over it. With a picture 16 wide and W 100, column 8 fills 8 to 92, the left end
            // covers 0 to 7 and the right end 91 to 99.
            for (int i = b; i <= W - b; i++)
                zu_screen_drawbitmapblock(w->posx + i, w->posy, b, 0, 1, w->headsizey, t.winbutton, 10, 255, 255, 255,
                                          255);
            zu_screen_drawbitmapblock(w->posx, w->posy, 0, 0, b, w->headsizey, t.winbutton, 10, 255, 255, 255, 255);
            zu_screen_drawbitmapblock(w->posx + W - b - 1, w->posy, b - 1, 0, b + 1, w->headsizey, t.winbutton, 10, 255,
                                      255, 255, 255);
            // The title is drawn whole or not at all, and its width is judged with font 1 though
            // font 3 draws it. With letters of 8, a client width of 200 and a button of 16 the
            // limit is 179, so 22 letters pass and 23 do not.
            if (zu_winbox_getfontsizex(1) * zu_str_getsize(w->name) < w->sizex - t.winbutton->sizex - 5)
                zu_winbox_printfontextended(w->name, w->posx + b + 4,
                                            w->posy + (w->headsizey >> 1) - (zu_winbox_getfontsizey(3) >> 1) + 3, 3,
                                            palette(0), palette(1), palette(4), zu_winbox_flagfontencrusted);
        }
        // The side borders are set down once for each client row, which lets one picture serve any
        // window height.
        for (int j = 0; j < w->sizey; j++) {
            int y = w->posy + w->headsizey + j;
            if (t.winborderleft != nullptr) zu_screen_drawbitmap(w->posx, y, t.winborderleft, 10, 255, 255, 255, 255);
            if (t.winborderright != nullptr)
                zu_screen_drawbitmap(w->posx + w->sizex + w->headsizex, y, t.winborderright, 10, 255, 255, 255, 255);
        }
        if (t.winborderbottom != nullptr) {
            zu_tbitmap *bb = t.winborderbottom;
            int d = bb->sizex >> 1, y = w->posy + w->headsizey + w->sizey;
            for (int i = d; i <= W - d; i++)
                zu_screen_drawbitmapblock(w->posx + i, y, d, 0, 1, bb->sizey, bb, 10, 255, 255, 255, 255);
            zu_screen_drawbitmapblock(w->posx, y, 0, 0, d, bb->sizey, bb, 10, 255, 255, 255, 255);
            zu_screen_drawbitmapblock(w->posx + W - d - 1, y, d, 0, d, bb->sizey, bb, 10, 255, 255, 255, 255);
        }
    }
    // The client picture comes after the borders, and the menu titles and controls after it, so
    // that it does not cover them.
    zu_screen_drawbitmap(w->posx + w->headsizex, w->posy + w->headsizey, w->bitmap, 0, 255, 255, 255, 255);
    if (w->menu != nullptr) {
        int f = zu_winbox_getfontsizex(2), slot = 7 * f;
        // The page is shared toolkit state, not part of the window, so it can point past the
        // titles of this menu. It then goes back one page in each display.
        int first = ptr_twinbox.menupage * ptr_twinbox.menupagestep;
        if (first >= w->menu->nbtitle) {
            if (ptr_twinbox.menupage > 0) ptr_twinbox.menupage--;
            first = ptr_twinbox.menupage * ptr_twinbox.menupagestep;
        }
        // Each title has a slot of seven letters. With letters of 8 and a client width of 602,
        // (602 - 16) / 56 gives 10 titles. A count of 0 or below simply draws none.
        int count = slot > 0 ? (w->sizex - 16) / slot : 0;
        if (first + count > w->menu->nbtitle) count = w->menu->nbtitle - first;
        for (int k = 0; k < count; k++) {
            const char *title = w->menu->title[first + k].name;
            // Centres the title in its slot: four letters of 8 in a slot of 56 start 12 pixels in.
            int x = w->posx + w->headsizex + 10 + k * (slot + 3) + (slot >> 1) - ((zu_str_getsize(title) * f) >> 1);
            zu_winbox_printfontextended(title, x, w->posy + w->headsizey + 4, 2, palette(4), palette(0), palette(4),
                                        zu_winbox_flagfontshadowed);
        }
    }
    zu_winbox_displayressources(w);
}

// Takes the present screen as the new background of the window. If the window itself is on the
// screen at that moment, its own pixels are saved and come back at the next display or kill.
void zu_winbox_windowrefresh(zu_twbwindow *ptr_twbwindow)
{
    if (zu_winbox_isinstalled()) zu_winbox_windowarea(ptr_twbwindow, 1);
}

void zu_winbox_windowsetpos(zu_twbwindow *ptr_twbwindow, int posx, int posy)
{
    if (ptr_twbwindow == nullptr) return;
    // The old place must be restored before the position changes, because the clipping follows the
    // position. The new place is saved afterwards, and the window shows there at its next display.
    // Here -1, -1 does not centre.
    zu_winbox_windowarea(ptr_twbwindow, 0);
    ptr_twbwindow->posx = posx;
    ptr_twbwindow->posy = posy;
    zu_winbox_windowarea(ptr_twbwindow, 1);
}

int zu_winbox_windowgetposx(zu_twbwindow *w) { return w == nullptr ? 0 : w->posx; }
int zu_winbox_windowgetposy(zu_twbwindow *w) { return w == nullptr ? 0 : w->posy; }
int zu_winbox_windowgetheadsizex(zu_twbwindow *w) { return w == nullptr ? 0 : w->headsizex; }
int zu_winbox_windowgetheadsizey(zu_twbwindow *w) { return w == nullptr ? 0 : w->headsizey; }
// The user position is the screen place of client pixel 0, 0, the origin that the drawing calls
// below add to their coordinates.
int zu_winbox_windowgetuserposx(zu_twbwindow *w) { return w == nullptr ? 0 : w->posx + w->headsizex; }
int zu_winbox_windowgetuserposy(zu_twbwindow *w) { return w == nullptr ? 0 : w->posy + w->headsizey; }

// Client drawing -------------------------------------------------------------

void zu_winbox_windowdrawbox(zu_twbwindow *w, int startx, int starty, int sizex, int sizey, int alpha, int red,
                             int green, int blue, int drawtype, int drawalpha, int drawred, int drawgreen, int drawblue)
{
    if (!zu_winbox_isinstalled() || w == nullptr) return;
    // Puts the two ends in order, so a negative size extends to the left or upwards, then clips
    // them. Start 10 with size -20 gives 0 to 10. The upper end stops at limit - 1.
    auto span = [](int a, int size, int limit, int *lo, int *hi) {
        int b = a + size;
        *lo = a < b ? a : b;
        *hi = a < b ? b : a;
        if (*lo < 0) *lo = 0;
        if (*hi >= limit) *hi = limit - 1;
    };
    int left, right, top, bottom;
    span(startx, sizex, w->sizex, &left, &right);
    span(starty, sizey, w->sizey, &top, &bottom);
    if (right <= left || bottom <= top) return;
    zu_screen_drawbox(w->posx + w->headsizex + left, w->posy + w->headsizey + top, right - left, bottom - top, alpha,
                      red, green, blue, drawtype, drawalpha, drawred, drawgreen, drawblue);
}

void zu_winbox_windowdrawbitmapblock(zu_twbwindow *w, int startx, int starty, int blockstartx, int blockstarty,
                                     int blocksizex, int blocksizey, zu_tbitmap *ptr_tbitmap, int drawtype,
                                     int drawalpha, int drawred, int drawgreen, int drawblue)
{
    if (!zu_winbox_isinstalled() || w == nullptr || ptr_tbitmap == nullptr) return;
    // A negative start is moved to 0 while the source block stays the same, so the picture slides
    // into the client part and is not cut on that side.
    int left = startx > 0 ? startx : 0, top = starty > 0 ? starty : 0;
    // On the far side the block is cut: at 80 in a client part of 100, a block 32 wide keeps 20
    // columns.
    if (left + blocksizex > w->sizex) blocksizex = w->sizex - left;
    if (top + blocksizey > w->sizey) blocksizey = w->sizey - top;
    if (blocksizex <= 0 || blocksizey <= 0) return;
    zu_screen_drawbitmapblock(w->posx + w->headsizex + left, w->posy + w->headsizey + top, blockstartx, blockstarty,
                              blocksizex, blocksizey, ptr_tbitmap, drawtype, drawalpha, drawred, drawgreen, drawblue);
}

void zu_winbox_windowdrawbitmap(zu_twbwindow *w, int startx, int starty, zu_tbitmap *ptr_tbitmap, int drawtype,
                                int drawalpha, int drawred, int drawgreen, int drawblue)
{
    // Needed here because the picture's sizes are read for the call; the block function makes the
    // other checks.
    if (ptr_tbitmap == nullptr) return;
    zu_winbox_windowdrawbitmapblock(w, startx, starty, 0, 0, ptr_tbitmap->sizex, ptr_tbitmap->sizey, ptr_tbitmap,
                                    drawtype, drawalpha, drawred, drawgreen, drawblue);
}

void zu_winbox_windowdrawline(zu_twbwindow *w, float x1, float y1, float x2, float y2, int alpha, int red, int green,
                              int blue, int drawtype, int drawalpha, int drawred, int drawgreen, int drawblue)
{
    if (!zu_winbox_isinstalled() || w == nullptr) return;
    // Lines are moved to the client origin but not clipped to the client part, unlike boxes,
    // blocks and pixels.
    float ox = (float)(w->posx + w->headsizex), oy = (float)(w->posy + w->headsizey);
    zu_screen_drawline(x1 + ox, y1 + oy, x2 + ox, y2 + oy, alpha, red, green, blue, drawtype, drawalpha, drawred,
                       drawgreen, drawblue);
}

void zu_winbox_windowdrawpixel(zu_twbwindow *w, int x, int y, int alpha, int red, int green, int blue, int drawtype,
                               int drawalpha, int drawred, int drawgreen, int drawblue)
{
    if (!zu_winbox_isinstalled() || w == nullptr || x < 0 || y < 0 || x >= w->sizex || y >= w->sizey) return;
    zu_screen_drawpixel(w->posx + w->headsizex + x, w->posy + w->headsizey + y, alpha, red, green, blue, drawtype,
                        drawalpha, drawred, drawgreen, drawblue);
}

void zu_winbox_windowgetpixel(zu_twbwindow *w, int x, int y, int *red, int *green, int *blue)
{
    // Outside the client part, or without a window or toolkit, the result is 0, 0, 0, which a
    // caller cannot tell from black. Any of the three result pointers may be null.
    int r = 0, g = 0, b = 0;
    if (zu_winbox_isinstalled() && w != nullptr && x >= 0 && y >= 0 && x < w->sizex && y < w->sizey)
        zu_screen_getpixel(w->posx + w->headsizex + x, w->posy + w->headsizey + y, &r, &g, &b);
    if (red != nullptr) *red = r;
    if (green != nullptr) *green = g;
    if (blue != nullptr) *blue = b;
}

void zu_winbox_windowprint(zu_twbwindow *w, const char *text, int posx, int posy, int font, int color)
{
    if (!zu_winbox_isinstalled() || w == nullptr) return;
    // Text is offset to the client origin without clipping, so the caller must keep it inside; the
    // password and input calls below do the same.
    zu_winbox_printfont(text, w->posx + w->headsizex + posx, w->posy + w->headsizey + posy, font, color);
}

void zu_winbox_windowprintpassword(zu_twbwindow *w, const char *text, int posx, int posy, int font, int color)
{
    if (!zu_winbox_isinstalled() || w == nullptr) return;
    zu_winbox_printpasswordfont(text, w->posx + w->headsizex + posx, w->posy + w->headsizey + posy, font, color);
}

void zu_winbox_windowinput(zu_twbwindow *w, char *text, int maxchar, int posx, int posy, int backcolor, int font,
                           int color)
{
    if (!zu_winbox_isinstalled() || w == nullptr) return;
    zu_winbox_inputfont(text, maxchar, w->posx + w->headsizex + posx, w->posy + w->headsizey + posy, backcolor, font,
                        color);
}

void zu_winbox_windowinputpassword(zu_twbwindow *w, char *text, int maxchar, int posx, int posy, int backcolor,
                                   int font, int color)
{
    if (!zu_winbox_isinstalled() || w == nullptr) return;
    zu_winbox_inputpasswordfont(text, maxchar, w->posx + w->headsizex + posx, w->posy + w->headsizey + posy, backcolor,
                                font, color);
}
