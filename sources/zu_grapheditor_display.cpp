// Velkoran Zu graphs: drawing a whole graph into the screen, under the
// editor's 12-pixel menu strip.
#include "zu_grapheditor.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_screen.h"
#include "zu_str.h"
#include "zu_winbox.h"

#include <cstring>

namespace {

// Paints one frame of a graph from back to front: background colour, background picture, events,
// links and then nodes, so that nodes cover the ends of the links. Positions in the graph count
// from below the menu strip, so 12 is added to each y on the way to the screen; the editor
// subtracts the same 12 when it tests the pointer, and the two must agree. The graph is only read
// and nothing is remembered between frames. The menu bar and the pointer are left to the caller,
// who has to draw them afterwards.
constexpr int STRIP = 12;
// Longest label in bytes: of a name of 40 characters the first 30 are shown.
constexpr int TEXTCUT = 30;

// The value ahead of red, green and blue is fixed at 255, which is why callers pass entries 1 to 3
// of a colour and leave out entry 0.
void line(float x1, float y1, float x2, float y2, int red, int green, int blue)
{
    zu_screen_drawline(x1, y1, x2, y2, 255, red, green, blue, zu_bitmap_drawflat, 255, 255, 255, 255);
}

void text(const char *source, int x, int y, int color)
{
    // One byte more than the cut, for the closing zero. strnlen stops after 30 bytes, so a longer
    // source is not read past that point.
    char cut[TEXTCUT + 1];
    size_t n = strnlen(source, TEXTCUT);
    memcpy(cut, source, n);
    cut[n] = 0;
    zu_winbox_printfont(cut, x, y, 0, color);
}

void drawevent(zu_tgrapheditor *graph, const zu_tgrapheditorevent *e)
{
    int x = e->posx, y = e->posy + STRIP;
    zu_tbitmap *picture = zu_grapheditor_picture(graph, e->bitmap);
    // Without a picture the rectangle is filled with the event's colour; with one, the whole
    // picture is stretched to sizex by sizey.
    if (picture == nullptr) {
        zu_screen_drawbox(x, y, e->sizex, e->sizey, e->color[0], e->color[1], e->color[2], e->color[3],
                          zu_bitmap_drawflatalpha, 255, 255, 255, 255);
    } else {
        zu_screen_drawbitmapzoom(x, y, e->sizex, e->sizey, 0, 0, zu_bitmap_getsizex(picture),
                                 zu_bitmap_getsizey(picture), picture, zu_bitmap_drawgouralpha, e->color[0],
                                 e->color[1], e->color[2], e->color[3]);
    }
    float x0 = (float)x, y0 = (float)y, x1 = (float)(x + e->sizex), y1 = (float)(y + e->sizey);
    // The outline has a fixed green of its own, so the bounds of an event show whatever its colour
    // or picture.
    line(x0, y0, x1, y0, 0, 128, 0);
    line(x1, y0, x1, y1, 0, 128, 0);
    line(x1, y1, x0, y1, 0, 128, 0);
    line(x0, y1, x0, y0, 0, 128, 0);
    // The label begins at the middle of the rectangle and is not centred on it: with posx 40 and
    // sizex 100 it starts at x 90.
    text(e->name, x + (e->sizex >> 1), y + (e->sizey >> 1), zu_winbox_getcolor3());
}

// The size w by h is common to all nodes and serves to run the line from centre to centre. In tiny
// mode the line is all that is drawn, without arrow or name.
void drawlink(zu_tgrapheditor *graph, const zu_tgrapheditornode *s, const zu_tgrapheditorlink *l, int w, int h,
              bool tiny)
{
    // A link to no node has nothing to point at.
    if (!zu_grapheditor_validtarget(graph, l->target)) return;
    const zu_tgrapheditornode *t = &graph->node[l->target];
    line((float)(s->posx + (w >> 1)), (float)(s->posy + (h >> 1) + STRIP), (float)(t->posx + (w >> 1)),
         (float)(t->posy + (h >> 1) + STRIP), l->color[1], l->color[2], l->color[3]);
    if (tiny) return;
    // Points from the target back to the source, so that the strokes added to the tip below trail
    // behind it.
    float dx = (float)(s->posx - t->posx), dy = (float)(s->posy - t->posy);
    float len = zu_driver_sqrt(dx * dx + dy * dy);
    // Two nodes at the same position give length 0. The division is skipped then, and both arrow
    // strokes shrink to a point.
    if (len != 0.0f) {
        dx /= len;
        dy /= len;
    }
    int mx = (s->posx + t->posx) >> 1, my = (s->posy + t->posy) >> 1;
    // Midway between the centres of two 128 by 32 boxes: 64 is half the width, and 28 is half the
    // height plus the strip. Nodes at (0,0) and (200,100) give (164,78). The editor's neartip
    // repeats these offsets and must change with them.
    float tipx = (float)(mx + 64), tipy = (float)(my + 28);
    // Each stroke goes 5 back along the link and 5 to one side. With the source straight to the
    // left, dx is -1 and dy 0, so the strokes end at (-5,+5) and (-5,-5) from the tip.
    line(tipx, tipy, mx + 5 * dx + 5 * dy + 64, my + 5 * dy - 5 * dx + 28, l->color[1], l->color[2], l->color[3]);
    line(tipx, tipy, mx + 5 * dx - 5 * dy + 64, my + 5 * dx + 5 * dy + 28, l->color[1], l->color[2], l->color[3]);
    text(l->name, mx + 74, my + 28, zu_winbox_getcolor0());
}

void drawnode(zu_tgrapheditor *graph, const zu_tgrapheditornode *n, bool tiny)
{
    int x = n->posx, y = n->posy + STRIP;
    zu_tbitmap *picture = zu_grapheditor_picture(graph, n->bitmap);
    // The picture is tested first, so a node that has one is drawn at 128 by 32 whether or not
    // tiny is set.
    if (picture != nullptr) {
        zu_screen_drawbitmapzoom(x, y, 128, 32, 0, 0, zu_bitmap_getsizex(picture), zu_bitmap_getsizey(picture),
                                 picture, zu_bitmap_drawgouralpha, 255, n->color[1], n->color[2], n->color[3]);
    } else if (tiny) {
        zu_screen_drawbox(x, y, 4, 4, 255, n->color[1], n->color[2], n->color[3], zu_bitmap_drawflat, 255, 255, 255,
                          255);
    } else {
        zu_screen_drawbox(x, y, 128, 32, 255, n->color[1], n->color[2], n->color[3], zu_bitmap_drawflat, 255, 255,
                          255, 255);
        // A white panel for the type, one pixel in from the left, right and bottom edges. The name
        // is written on the coloured part above it.
        zu_screen_drawbox(x + 1, y + 17, 126, 14, 255, 255, 255, 255, zu_bitmap_drawflat, 255, 255, 255, 255);
    }
    if (tiny) return;
    text(n->name, x + 2, y + 6, zu_winbox_getcolor4());
    text(n->type, x + 2, y + 20, zu_winbox_getcolor0());
}

} // namespace

void zu_grapheditor_display(zu_tgrapheditor *graph)
{
    if (graph == nullptr) return;
    const int32_t *back = graph->backgroundcolor;
    // Covers the whole screen, strip included, so nothing of the previous frame is left behind.
    zu_screen_drawbox(0, 0, zu_screen_getsizex(), zu_screen_getsizey(), 255, back[1], back[2], back[3],
                      zu_bitmap_drawflat, 255, 255, 255, 255);
    zu_tbitmap *background = zu_grapheditor_picture(graph, graph->backgroundbitmap);
    if (background != nullptr) zu_screen_drawbitmap(0, STRIP, background, zu_bitmap_drawflat, 255, 255, 255, 255);
    for (int i = 0; i < zu_grapheditor_getnbevent(graph); i++)
        drawevent(graph, zu_grapheditor_getindexedevent(graph, i));
    bool tiny = zu_grapheditor_istinynode(graph) != 0;
    int w = zu_grapheditor_getglobalnodesizex(graph), h = zu_grapheditor_getglobalnodesizey(graph);
    // Links get a pass of their own before any node is drawn. In a single pass, the links of later
    // nodes would run across boxes already painted.
    for (int i = 0; i < graph->nbnode; i++) {
        const zu_tgrapheditornode *s = &graph->node[i];
        for (int l = 0; l < s->nblink; l++)
            drawlink(graph, s, &s->link[l], w, h, tiny);
    }
    for (int i = 0; i < graph->nbnode; i++)
        drawnode(graph, &graph->node[i], tiny);
}
