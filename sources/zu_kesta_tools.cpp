// Velkoran Zu picture editor: the mouse-driven tools (points, lines,
// rectangles, boxes, curves, circles, ellipses, fills, brush grabs, view
// scroll and picture shift) and the waiting steps they share with the
// filters.
#include "zu_kesta.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_mouse.h"
#include "zu_screen.h"

#include <algorithm>
#include <cmath>

// Lets the user draw into ptr_tkesta.bitmap with the mouse. A drawing tool calls
// zu_kesta_recordundo once, holds a tkestamask while it runs, and repeats its clicks until the
// right button is pressed. The clicks come from zu_kesta_waitclick and zu_kesta_rubberband, with
// zu_kesta_waitrelease between two of them, or one long press would answer both. Each tkestapoint
// carries a screen position for the preview and a picture position for the final drawing. The
// shape helpers take the line function as a parameter, so preview and result share one geometry.
tkestamask::tkestamask() : saved(zu_bitmap_getglobalflag()) { zu_bitmap_setglobalflag((ptr_tkesta.flag >> 3) & 15); }

// Runs on every way out of a tool, including the early returns after a right press, so the tool's
// channel choice does not stay in force for later bitmap calls.
tkestamask::~tkestamask() { zu_bitmap_setglobalflag(saved); }

bool zu_kesta_rightpressed(void) { return zu_mouse_getrightbutton() == 1; }

// A right press ends this wait even while the left button is still held. The button is not
// consumed here: the next wait step sees it and ends the tool.
void zu_kesta_waitrelease(void)
{
    while (zu_mouse_getleftbutton() != 0 && zu_mouse_getrightbutton() != 1)
        zu_mouse_displaydynamic();
}

namespace {

// The order of the values has to match the members of tkestapoint: screen position first, picture
// position second. Both are taken together so that they describe the same click.
tkestapoint mousepoint()
{
    return {zu_mouse_getposx(), zu_mouse_getposy(), zu_kesta_getmousex(), zu_kesta_getmousey()};
}

// Ten samples of the key spline through a, the middle m and b at the key
// positions 0, 5 and 9.
void curve(float ax, float ay, float mx, float my, float bx, float by, float sx[10], float sy[10])
{
    const int32_t frames[3] = {0, 5, 9};
    const float xs[3] = {ax, mx, bx}, ys[3] = {ay, my, by};
    // x and y are splined separately over the same key positions, so sx[k] and sy[k] belong to one
    // point. Sample 5 is the middle point itself.
    zu_eng3d_getspline(3, frames, xs, 10, sx);
    zu_eng3d_getspline(3, frames, ys, 10, sy);
}

// The 32 corners of the polygon standing for a circle or an ellipse.
void polygon(float cx, float cy, float rx, float ry, float px[32], float py[32])
{
    // The 32 steps of 256 span 8192 angle units, and closedpolygon joins corner 31 back to corner
    // 0, so that span has to be one full turn. Corner 8 is a quarter turn on, at angle 2048.
    for (int k = 0; k < 32; k++) {
        px[k] = cx + rx * zu_eng3d_getfcos(256 * k);
        py[k] = cy + ry * zu_eng3d_getfsin(256 * k);
    }
}

float distance(float dx, float dy) { return zu_driver_sqrt(dx * dx + dy * dy); }

// Has the same four parameters as pictureline, so either can be handed to the shape helpers. Full
// alpha and the flat mode are fixed here: a preview stays visible whatever alpha and draw mode are
// set.
void screenline(float x1, float y1, float x2, float y2)
{
    zu_screen_drawline(x1, y1, x2, y2, 255, ptr_tkesta.red, ptr_tkesta.green, ptr_tkesta.blue, zu_bitmap_drawflat, 255,
                       255, 255, 255);
}

// The brush along the line, or a plain line in the brush colour.
void pictureline(float x1, float y1, float x2, float y2)
{
    // The two calls take the draw type at different places: before the alpha for a brush line,
    // after the colour for a plain one.
    if (ptr_tkesta.brush != nullptr)
        zu_bitmap_drawbitmapline(ptr_tkesta.bitmap, x1, y1, x2, y2, ptr_tkesta.brush, ptr_tkesta.drawtype,
                                 ptr_tkesta.alpha, ptr_tkesta.red, ptr_tkesta.green, ptr_tkesta.blue);
    else
        zu_bitmap_drawline(ptr_tkesta.bitmap, x1, y1, x2, y2, ptr_tkesta.alpha, ptr_tkesta.red, ptr_tkesta.green,
                           ptr_tkesta.blue, ptr_tkesta.drawtype, 255, 255, 255, 255);
}

void stamp(int x, int y)
{
    zu_tbitmap *brush = ptr_tkesta.brush;
    // zu_kesta_drawpoint checks for a brush before it calls, but the brush tools call without a
    // check and rely on this test.
    if (brush == nullptr) return;
    // Centres the brush on the point. A brush 5 wide at x 100 starts at 98 and covers 98 to 102;
    // one 4 wide also starts at 98 and covers 98 to 101.
    zu_bitmap_drawbitmap(ptr_tkesta.bitmap, x - (brush->sizex >> 1), y - (brush->sizey >> 1), brush,
                         ptr_tkesta.drawtype, ptr_tkesta.alpha, ptr_tkesta.red, ptr_tkesta.green, ptr_tkesta.blue);
}

// Four lines around the box of two points, in the order of the preview.
template <typename F> void rectangle(float x0, float y0, float x1, float y1, F line)
{
    // The corners may come in any order. Points (9,2) and (3,7) give the lines (3,2)-(3,7),
    // (3,7)-(9,7), (9,7)-(9,2) and (9,2)-(3,2), each starting where the last one ended.
    float xmin = std::min(x0, x1), xmax = std::max(x0, x1), ymin = std::min(y0, y1), ymax = std::max(y0, y1);
    line(xmin, ymin, xmin, ymax);
    line(xmin, ymax, xmax, ymax);
    line(xmax, ymax, xmax, ymin);
    line(xmax, ymin, xmin, ymin);
}

// The closed polygon of a circle or an ellipse.
template <typename F> void closedpolygon(const float px[32], const float py[32], F line)
{
    for (int k = 0; k < 32; k++)
        line(px[k], py[k], px[(k + 1) & 31], py[(k + 1) & 31]);
}

// The first nine of the ten curve samples joined.
template <typename F> void curvelines(const float sx[10], const float sy[10], F line)
{
    for (int k = 0; k < 8; k++)
        line(sx[k], sy[k], sx[k + 1], sy[k + 1]);
}

void preview(int kind, const tkestapoint &a, const tkestapoint *second)
{
    // Works in screen coordinates throughout: the anchor's stored screen position and the place
    // where the mouse is now. The second point is read for the curve kind alone, so the other
    // kinds may pass null.
    float ax = (float)a.sx, ay = (float)a.sy, mx = (float)zu_mouse_getposx(), my = (float)zu_mouse_getposy();
    switch (kind) {
    case zu_kesta_previewline:
        screenline(ax, ay, mx, my);
        break;
    case zu_kesta_previewrectangle:
        rectangle(ax, ay, mx, my, screenline);
        break;
    case zu_kesta_previewcurve: {
        float sx[10], sy[10];
        // The two clicked points are the ends and the mouse bends the middle, the same roles that
        // zu_kesta_drawcurve gives them for the final curve.
        curve(ax, ay, mx, my, (float)second->sx, (float)second->sy, sx, sy);
        curvelines(sx, sy, screenline);
        break;
    }
    case zu_kesta_previewcircle:
    case zu_kesta_previewellipse: {
        float px[32], py[32];
        if (kind == zu_kesta_previewcircle) {
            // The radius is the distance from the centre to the mouse, so the circle follows the
            // pointer.
            float rho = distance(mx - ax, my - ay);
            polygon(ax, ay, rho, rho, px, py);
        } else
            polygon(ax, ay, zu_eng3d_fabsolute(mx - ax), zu_eng3d_fabsolute(my - ay), px, py);
        // The line from the centre to the mouse belongs to the preview only; the finished circle
        // or ellipse is drawn without it.
        screenline(ax, ay, mx, my);
        closedpolygon(px, py, screenline);
        break;
    }
    default:
        break;
    }
}

// Colour likeness to the seed, 155..255.
int likeness(const int c[4], const int seed[4])
{
    float sum = 0.0f;
    for (int i = 0; i < 4; i++) {
        float d = (float)(c[i] - seed[i]);
        sum += d * d;
    }
    // Scales the colour distance so that 510, the largest possible (four channels 255 apart),
    // becomes 100. One channel 255 apart gives 50 and a likeness of 205. The cut to a whole number
    // makes a distance of 5 count as 0, so even precision 255 accepts such a near match.
    int s = (int)(zu_driver_sqrt(sum) * 100.0f / 510.0f);
    return std::clamp(255 - s, 0, 255);
}

// Reads the picture as it is at this moment, so a pixel the running fill has painted is compared
// by its new colour. The fills therefore have to test a pixel before they paint it. A precision of
// 155 or less accepts every colour.
bool belongs(int x, int y, const int seed[4])
{
    int c[4] = {0, 0, 0, 0};
    zu_bitmap_getpixel(ptr_tkesta.bitmap, x, y, &c[0], &c[1], &c[2], &c[3]);
    return likeness(c, seed) >= ptr_tkesta.precision;
}

void paint(int x, int y)
{
    zu_bitmap_drawpixel(ptr_tkesta.bitmap, x, y, ptr_tkesta.alpha, ptr_tkesta.red, ptr_tkesta.green, ptr_tkesta.blue,
                        ptr_tkesta.drawtype, 255, 255, 255, 255);
}

void rowrun(int mx, int y, const int seed[4], int width)
{
    // The right run includes the start column and the left run begins one before it, so no pixel
    // is painted twice, which would show in a blending mode. With matches at 1 to 5 and a start at
    // 3, the order is 3, 4, 5, 2, 1.
    for (int x = mx; x < width && belongs(x, y, seed); x++)
        paint(x, y);
    for (int x = mx - 1; x >= 0 && belongs(x, y, seed); x--)
        paint(x, y);
}

enum { fillscan, fillrow, fillcolumn };

void fill(int kind)
{
    // Recorded once for the whole run, and before the mask below takes effect.
    zu_kesta_recordundo();
    tkestamask mask;
    zu_kesta_waitrelease();
    tkestapoint at;
    // There is no release wait inside the loop: while the button is held, each pass fills again
    // from the colour then under the mouse.
    while (zu_kesta_waitclick(&at)) {
        zu_tbitmap *b = ptr_tkesta.bitmap;
        // Without a picture the click is ignored, and the loop goes back to waiting so that a
        // right press can still end the tool.
        if (b == nullptr) continue;
        int seed[4] = {0, 0, 0, 0};
        // The seed colour has to be read before any painting, as the clicked pixel is the first
        // one to change.
        zu_bitmap_getpixel(b, at.px, at.py, &seed[0], &seed[1], &seed[2], &seed[3]);
        int mx = at.px, my = at.py, w = b->sizex, h = b->sizey;
        if (kind == fillrow)
            rowrun(mx, my, seed, w);
        else if (kind == fillcolumn) {
            for (int y = my; y < h && belongs(mx, y, seed); y++)
                paint(mx, y);
            for (int y = my - 1; y >= 0 && belongs(mx, y, seed); y--)
                paint(mx, y);
        } else {
            // Rows are reached through the clicked column only; a row's
            // pixel on that column is tested before the row is painted.
            for (int y = my; y >= 0 && y < h && belongs(mx, y, seed); y++)
                rowrun(mx, y, seed, w);
            for (int y = my - 1; y >= 0 && y < h && belongs(mx, y, seed); y--)
                rowrun(mx, y, seed, w);
        }
    }
}

// Two clicks around a block of the picture made the brush; false on a
// right press.
bool grab(void)
{
    tkestapoint p, q;
    if (!zu_kesta_waitclick(&p)) return false;
    zu_kesta_waitrelease();
    if (!zu_kesta_rubberband(zu_kesta_previewrectangle, p, nullptr, &q)) return false;
    // Both clicked pixels belong to the block, hence the added one: clicks at x 10 and 14 give a
    // width of 5, and two clicks on one pixel give a 1 by 1 brush.
    int w = std::abs(q.px - p.px) + 1, h = std::abs(q.py - p.py) + 1;
    zu_tbitmap *brush = zu_bitmap_create("brush", w, h, 32);
    zu_bitmap_drawbitmapblock(brush, 0, 0, std::min(p.px, q.px), std::min(p.py, q.py), w, h, ptr_tkesta.bitmap,
                              zu_bitmap_drawflat, 255, 255, 255, 255);
    // The new bitmap is not freed here; from now on it is reached as the current brush.
    zu_kesta_setbrush(brush);
    return true;
}

// Two clicks and the two picture points between them; false on a right
// press.
bool twoclicks(int kind, tkestapoint *p, tkestapoint *q)
{
    // Lets go of the press that came before, be it the one that started the tool or the last click
    // of the previous shape. When the result is false, the second point has not been written.
    zu_kesta_waitrelease();
    if (!zu_kesta_waitclick(p)) return false;
    zu_kesta_waitrelease();
    return zu_kesta_rubberband(kind, *p, nullptr, q);
}

} // namespace

bool zu_kesta_waitclick(tkestapoint *at)
{
    for (;;) {
        zu_kesta_display();
        zu_mouse_displaydynamic();
        // The right button is tested first, so pressing both buttons cancels. The point is written
        // only when the result is true.
        if (zu_kesta_rightpressed()) return false;
        if (zu_mouse_getleftbutton() != 0) {
            *at = mousepoint();
            return true;
        }
    }
}

bool zu_kesta_rubberband(int kind, const tkestapoint &anchor, const tkestapoint *second, tkestapoint *at)
{
    for (;;) {
        zu_kesta_display();
        // Drawn after the picture and before the mouse, and drawn again at each pass, because the
        // shape follows the pointer.
        preview(kind, anchor, second);
        zu_mouse_displaydynamic();
        if (zu_kesta_rightpressed()) return false;
        if (zu_mouse_getleftbutton() != 0) {
            *at = mousepoint();
            return true;
        }
    }
}

void zu_kesta_drawpoint(void)
{
    zu_kesta_recordundo();
    tkestamask mask;
    zu_kesta_waitrelease();
    // The last point drawn, from which a joining line starts. It is 0, 0 until a first point has
    // been set.
    int px = 0, py = 0;
    for (;;) {
        zu_kesta_display();
        zu_mouse_displaydynamic();
        // One reading serves the whole pass. Value 1 draws at the mouse, value 2 joins the last
        // point to the mouse. The right button is looked at only when neither applies, so here the
        // left button goes first.
        int left = zu_mouse_getleftbutton();
        int x = zu_kesta_getmousex(), y = zu_kesta_getmousey();
        if (left == 1) {
            px = x;
            py = y;
            if (ptr_tkesta.brush != nullptr)
                stamp(x, y);
            else
                paint(x, y);
        } else if (left == 2) {
            pictureline((float)px, (float)py, (float)x, (float)y);
            px = x;
            py = y;
        } else if (zu_kesta_rightpressed())
            return;
    }
}

void zu_kesta_drawline(void)
{
    zu_kesta_recordundo();
    tkestamask mask;
    tkestapoint p, q;
    // Lines are not chained: each one takes two new clicks, and a right press at either of them
    // leaves the tool with nothing drawn for that pair.
    while (twoclicks(zu_kesta_previewline, &p, &q))
        pictureline((float)p.px, (float)p.py, (float)q.px, (float)q.py);
}

void zu_kesta_drawsquare(void)
{
    zu_kesta_recordundo();
    tkestamask mask;
    tkestapoint p, q;
    while (twoclicks(zu_kesta_previewrectangle, &p, &q))
        rectangle((float)p.px, (float)p.py, (float)q.px, (float)q.py, pictureline);
}

void zu_kesta_drawbox(void)
{
    zu_kesta_recordundo();
    tkestamask mask;
    tkestapoint p, q;
    while (twoclicks(zu_kesta_previewrectangle, &p, &q)) {
        int xmin = std::min(p.px, q.px), xmax = std::max(p.px, q.px);
        int ymin = std::min(p.py, q.py), ymax = std::max(p.py, q.py);
        // Sizes count both edges, so x 3 to 9 is 7 wide. The box uses the plain colour even when a
        // brush is set, unlike the outline tools, which go through pictureline.
        zu_bitmap_drawbox(ptr_tkesta.bitmap, xmin, ymin, xmax - xmin + 1, ymax - ymin + 1, ptr_tkesta.alpha,
                          ptr_tkesta.red, ptr_tkesta.green, ptr_tkesta.blue, ptr_tkesta.drawtype, 255, 255, 255, 255);
    }
}

void zu_kesta_drawcurve(void)
{
    zu_kesta_recordundo();
    tkestamask mask;
    tkestapoint p1, p2, m;
    while (twoclicks(zu_kesta_previewline, &p1, &p2)) {
        // Without this wait the click that set the second end would also be taken as the middle
        // point.
        zu_kesta_waitrelease();
        // A right press here drops the curve although both ends are set, and ends the tool.
        if (!zu_kesta_rubberband(zu_kesta_previewcurve, p1, &p2, &m)) return;
        float sx[10], sy[10];
        curve((float)p1.px, (float)p1.py, (float)m.px, (float)m.py, (float)p2.px, (float)p2.py, sx, sy);
        curvelines(sx, sy, pictureline);
    }
}

void zu_kesta_drawcircle(void)
{
    zu_kesta_recordundo();
    tkestamask mask;
    tkestapoint c, q;
    while (twoclicks(zu_kesta_previewcircle, &c, &q)) {
        // The radius is measured again in picture pixels, as the preview's radius was in screen
        // pixels. Centre (50,50) and a click at (53,54) give 5.
        float rho = distance((float)(q.px - c.px), (float)(q.py - c.py)), px[32], py[32];
        polygon((float)c.px, (float)c.py, rho, rho, px, py);
        closedpolygon(px, py, pictureline);
    }
}

void zu_kesta_drawelipse(void)
{
    zu_kesta_recordundo();
    tkestamask mask;
    tkestapoint c, q;
    while (twoclicks(zu_kesta_previewellipse, &c, &q)) {
        float px[32], py[32];
        // The click marks a corner of the box around the ellipse, not a point on it. Centre
        // (50,50) and a click at (40,56) give half axes of 10 and 6.
        polygon((float)c.px, (float)c.py, zu_eng3d_fabsolute((float)(q.px - c.px)),
                zu_eng3d_fabsolute((float)(q.py - c.py)), px, py);
        closedpolygon(px, py, pictureline);
    }
}

void zu_kesta_drawfill(void) { fill(fillscan); }
void zu_kesta_drawfillh(void) { fill(fillrow); }
void zu_kesta_drawfillv(void) { fill(fillcolumn); }

void zu_kesta_brushcopy(void)
{
    zu_kesta_recordundo();
    tkestamask mask;
    // The old brush is dropped first, so a right press during the grab leaves the editor without
    // one.
    zu_kesta_setbrush(nullptr);
    zu_kesta_waitrelease();
    if (!grab()) return;
    zu_kesta_waitrelease();
    for (;;) {
        zu_kesta_display();
        zu_mouse_displaydynamic();
        if (zu_kesta_rightpressed()) return;
        // Stamps at each pass while the button is held, so dragging leaves a trail. The grabbed
        // brush stays set after the tool ends.
        if (zu_mouse_getleftbutton() != 0) stamp(zu_kesta_getmousex(), zu_kesta_getmousey());
    }
}

void zu_kesta_brushmove(void)
{
    zu_kesta_recordundo();
    tkestamask mask;
    for (;;) {
        // Each grabbed block is stamped once; then the brush is dropped and a new block has to be
        // marked.
        zu_kesta_setbrush(nullptr);
        zu_kesta_waitrelease();
        if (!grab()) return;
        zu_kesta_waitrelease();
        tkestapoint at;
        if (!zu_kesta_waitclick(&at)) return;
        stamp(at.px, at.py);
    }
}

void zu_kesta_shiftview(void)
{
    zu_kesta_waitrelease();
    for (;;) {
        zu_kesta_display();
        zu_mouse_displaydynamic();
        if (zu_kesta_rightpressed()) return;
        if (zu_mouse_getleftbutton() != 0) {
            // The offset runs against the mouse: moving it right by 5 lowers shiftx by 5. Only the
            // view changes, so no undo is recorded.
            ptr_tkesta.shiftx -= zu_mouse_getdeltax();
            ptr_tkesta.shifty -= zu_mouse_getdeltay();
        }
    }
}

void zu_kesta_shiftpicture(void)
{
    zu_kesta_recordundo();
    zu_kesta_waitrelease();
    // A work bitmap of the same size. Each shift is put together here from pieces of the picture
    // and then copied back, because source and target areas overlap.
    zu_tbitmap *t = zu_bitmap_copy(ptr_tkesta.bitmap);
    for (;;) {
        zu_kesta_display();
        zu_mouse_displaydynamic();
        // Leaves by break, not return, so that the work bitmap is freed below.
        if (zu_kesta_rightpressed()) break;
        zu_tbitmap *b = ptr_tkesta.bitmap;
        if (zu_mouse_getleftbutton() == 0 || b == nullptr || t == nullptr) continue;
        int w = b->sizex, h = b->sizey;
        int dx = zu_mouse_getdeltax(), dy = zu_mouse_getdeltay();
        if (dx != 0) {
            // A shift is at most one less than the width, so both pieces below keep a valid size:
            // at width 64 a move of 100 becomes 63. The limited value is also written back to the
            // mouse.
            dx = std::clamp(dx, -(w - 1), w - 1);
            zu_mouse_setdeltax(dx);
        }
        if (dy != 0) {
            dy = std::clamp(dy, -(h - 1), h - 1);
            zu_mouse_setdeltay(dy);
        }
        // Copies one piece from the picture to the work bitmap, and skips a piece that is empty.
        auto block = [&](int tx, int ty, int sx, int sy, int bw, int bh) {
            if (bw > 0 && bh > 0)
                zu_bitmap_drawbitmapblock(t, tx, ty, sx, sy, bw, bh, b, zu_bitmap_drawflat, 255, 255, 255, 255);
        };
        if (dx != 0) {
            if (dx < 0) {
                // Moves left and lets the lost columns come back on the right. With width 10 and
                // dx -3, columns 3 to 9 go to 0 to 6, and columns 0 to 2 go to 7 to 9.
                block(0, 0, -dx, 0, w + dx, h);
                block(w + dx, 0, 0, 0, -dx, h);
            } else {
                // The mirror case: with width 10 and dx 3, columns 0 to 6 go to 3 to 9, and
                // columns 7 to 9 go to 0 to 2.
                block(dx, 0, 0, 0, w - dx, h);
                block(0, 0, w - dx, 0, dx, h);
            }
            // The sideways result has to be back in the picture before the vertical step, which
            // reads the picture again; a diagonal move is these two steps in turn.
            zu_bitmap_drawbitmap(b, 0, 0, t, zu_bitmap_drawflat, 255, 255, 255, 255);
        }
        if (dy != 0) {
            if (dy < 0) {
                block(0, 0, 0, -dy, w, h + dy);
                block(0, h + dy, 0, 0, w, -dy);
            } else {
                block(0, dy, 0, 0, w, h - dy);
                block(0, 0, 0, h - dy, w, dy);
            }
            zu_bitmap_drawbitmap(b, 0, 0, t, zu_bitmap_drawflat, 255, 255, 255, 255);
        }
    }
    zu_bitmap_free(t);
}
