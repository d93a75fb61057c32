// The picture editor's mouse-driven tools and filters, run by injected
// clicks on a small picture shown unzoomed at the screen's top-left (so a
// screen point is the picture point), each ended by the right button.
#include "zu_testwinbox.h"

#include "zu_kesta.h"

#include <array>
#include <cmath>
#include <set>

namespace {

using tpix = std::vector<int>;

// A pixel as {alpha, red, green, blue}; a -1 in a failure message means the channel was not
// written.
tpix pixel(zu_tbitmap *b, int x, int y)
{
    int a = -1, r = -1, g = -1, bl = -1;
    zu_bitmap_getpixel(b, x, y, &a, &r, &g, &bl);
    return {a, r, g, bl};
}

// Fixture with a black 32 x 32 picture and a known brush colour. A tool runs its own event loop
// until the right button, so all mouse and key events must be queued before it is called;
// starved() then tells whether it asked for more than it was given.
class KestaToolsTest : public ZuWinboxTest {
  protected:
    // The ground differs from the paint in each colour channel, and painted() looks for exact
    // matches with paint, so partly blended pixels do not count.
    const tpix black = {255, 0, 0, 0};
    const tpix paint = {255, 200, 40, 8};

    void SetUp() override
    {
        ZuWinboxTest::SetUp();
        zu_winbox_clearanswer();
        zu_kesta_resetstate();
        zu_bitmap_setglobalflag(15);
        // Flat drawing puts the brush colour into the picture unchanged, which the exact
        // comparison in painted() depends on.
        ptr_tkesta.drawtype = zu_bitmap_drawflat;
        zu_kesta_setbrushcolor(paint[0], paint[1], paint[2], paint[3]);
        zu_tbitmap *b = zu_bitmap_create("tools", 32, 32, 32);
        fill(b, black);
        zu_kesta_setbitmap(b);
    }
    void TearDown() override
    {
        zu_kesta_freestate();
        ZuWinboxTest::TearDown();
    }
    static void fill(zu_tbitmap *b, const tpix &c)
    {
        zu_bitmap_drawbox(b, 0, 0, b->sizex, b->sizey, c[0], c[1], c[2], c[3], zu_bitmap_drawflat, 255, 255, 255, 255);
    }
    zu_tbitmap *picture() { return ptr_tkesta.bitmap; }
    // Writes into the edited picture directly, without a tool and so without an undo step.
    void set(int x, int y, const tpix &c)
    {
        zu_bitmap_drawpixel(picture(), x, y, c[0], c[1], c[2], c[3], zu_bitmap_drawflat, 255, 255, 255, 255);
    }
    // The button that ends a tool, pressed at (300, 400), far outside the 32 x 32 picture, so it
    // cannot leave a mark there.
    void right()
    {
        buttonpress(3, 300, 400);
        buttonrelease(3, 300, 400);
    }
    // The tool with its clicks, ended by the right button.
    void run(void (*tool)(void), std::initializer_list<std::pair<int, int>> clicks)
    {
        for (auto [x, y] : clicks)
            click(x, y);
        // The end is queued behind the clicks and the tool is called last; called earlier, it
        // would find no events.
        right();
        tool();
        EXPECT_FALSE(starved());
    }
    // The picture's painted points.
    std::set<std::pair<int, int>> painted()
    {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < picture()->sizey; y++)
            for (int x = 0; x < picture()->sizex; x++)
                if (pixel(picture(), x, y) == paint) s.insert({x, y});
        return s;
    }
    // The points the picture lines between the given ends paint (the
    // tools draw their lines with the pictures' line drawer).
    std::set<std::pair<int, int>> lines(std::initializer_list<std::array<int, 4>> ends, bool start = false)
    {
        // The reference uses the same line drawer as the tools, so the tests check which ends were
        // joined and not how a slanted line is stepped.
        zu_tbitmap *r = zu_bitmap_create("reference", 32, 32, 32);
        fill(r, black);
        for (const auto &e : ends)
            zu_bitmap_drawline(r, (float)e[0], (float)e[1], (float)e[2], (float)e[3], paint[0], paint[1], paint[2],
                               paint[3], zu_bitmap_drawflat, 255, 255, 255, 255);
        // Freehand drawing also stamps the point where the button went down. Only the first end of
        // the first line is added, so the list must not be empty.
        if (start) {
            const auto &e = *ends.begin();
            zu_bitmap_drawpixel(r, e[0], e[1], paint[0], paint[1], paint[2], paint[3], zu_bitmap_drawflat, 255, 255,
                                255, 255);
        }
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                if (pixel(r, x, y) == paint) s.insert({x, y});
        zu_bitmap_free(r);
        return s;
    }
    // Both corners are included: box(0, 3, 11, 3) is twelve points. The ends must be in rising
    // order, otherwise the set is empty.
    static std::set<std::pair<int, int>> box(int x0, int y0, int x1, int y1)
    {
        std::set<std::pair<int, int>> s;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                s.insert({x, y});
        return s;
    }
};

INSTANTIATE_TEST_SUITE_P(Screens, KestaToolsTest, ::testing::Values(zu_testscreensize{320, 480}),
                         zu_testscreensizename);

TEST_P(KestaToolsTest, LinesRectanglesAndBoxes)
{
    run(zu_kesta_drawline, {{2, 3}, {10, 3}});
    EXPECT_EQ(painted(), lines({{2, 3, 10, 3}}));
    // A fixed point beside the computed set, so that two empty sets cannot pass as equal.
    EXPECT_TRUE(painted().count({2, 3}));
    zu_kesta_undo();
    EXPECT_TRUE(painted().empty()) << "one undo takes the tool's work back";

    fill(picture(), black);
    // The corners are clicked lower right first, and the outline must be the same as from the
    // upper left.
    run(zu_kesta_drawsquare, {{6, 5}, {2, 2}});
    EXPECT_EQ(painted(), lines({{2, 2, 2, 5}, {2, 5, 6, 5}, {6, 5, 6, 2}, {6, 2, 2, 2}}));

    struct {
        // Corners in reverse order, which give 5 x 4 points, and a box of a single pixel.
        int x0, y0, x1, y1;
    } boxes[] = {{6, 5, 2, 2}, {9, 9, 9, 9}};
    for (auto &c : boxes) {
        fill(picture(), black);
        run(zu_kesta_drawbox, {{c.x0, c.y0}, {c.x1, c.y1}});
        EXPECT_EQ(painted(),
                  box(std::min(c.x0, c.x1), std::min(c.y0, c.y1), std::max(c.x0, c.x1), std::max(c.y0, c.y1)));
    }

    // A tool stays for any number of drawings.
    fill(picture(), black);
    // Four clicks are two separate lines: nothing may join (1, 4) to (20, 1).
    run(zu_kesta_drawline, {{1, 1}, {1, 4}, {20, 1}, {22, 1}});
    EXPECT_EQ(painted(), lines({{1, 1, 1, 4}, {20, 1, 22, 1}}));
}

TEST_P(KestaToolsTest, CirclesEllipsesAndCurves)
{
    // A closed ring around the centre: every point near the radius, and
    // the four directions crossed.
    auto crossings = [&](int cx, int cy, int rx, int ry) {
        // Looks for paint on each axis at the radius, give or take one pixel. For centre 16 and
        // radius 8, the right side is searched at columns 23 to 25 of row 16; the zero in the
        // direction keeps the other coordinate on the centre.
        auto p = painted();
        int n = 0;
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            bool hit = false;
            for (int k = -1; k <= 1; k++)
                hit = hit || p.count({cx + dx * (rx + k), cy + dy * (ry + k)}) != 0;
            n += hit;
        }
        return n;
    };
    // The second click sets the radius by its distance from the centre, here 8.
    run(zu_kesta_drawcircle, {{16, 16}, {24, 16}});
    EXPECT_EQ(crossings(16, 16, 8, 8), 4);
    EXPECT_FALSE(painted().count({16, 16}));
    for (auto q : painted()) {
        double d = std::hypot(q.first - 16, q.second - 16);
        EXPECT_GE(d, 7.0) << q.first << "," << q.second;
        EXPECT_LE(d, 9.5) << q.first << "," << q.second;
    }

    fill(picture(), black);
    run(zu_kesta_drawelipse, {{16, 16}, {22, 19}});
    EXPECT_EQ(crossings(16, 16, 6, 3), 4);
    auto p = painted();
    for (auto q : p) {
        // Distance scaled by the half axes 6 and 3, so the ideal ellipse is 1. One pixel on the
        // short axis is already 0.33, which is why the band is as wide as 0.35 each way.
        double e = std::hypot((q.first - 16) / 6.0, (q.second - 16) / 3.0);
        EXPECT_GE(e, 0.65) << q.first << "," << q.second;
        EXPECT_LE(e, 1.35) << q.first << "," << q.second;
    }

    // The curve passes through its first point and the middle one, but the
    // last of its ten samples is never joined.
    fill(picture(), black);
    // First point, last point, then the middle one that bends the curve.
    run(zu_kesta_drawcurve, {{2, 20}, {20, 20}, {11, 10}});
    p = painted();
    // Larger than any distance inside the picture, so a curve that painted nothing fails.
    double nearest = 99;
    for (auto q : p)
        nearest = std::min(nearest, std::hypot(q.first - 2, q.second - 20));
    EXPECT_LE(nearest, 1.5) << "the curve starts at the first point";
    int top = 32;
    for (auto q : p)
        top = std::min(top, q.second);
    EXPECT_LE(std::abs(top - 10), 1) << "the curve reaches the middle point";
    EXPECT_FALSE(p.count({20, 20}));
}

TEST_P(KestaToolsTest, FillsTakeLikeColoursAlongRowsAndColumns)
{
    // The wall is far from black in all channels, while near is off by 3 in red alone and must be
    // filled over.
    const tpix wall = {255, 255, 255, 255}, near = {255, 3, 0, 0};
    auto scene = [&] {
        fill(picture(), black);
        for (int y = 0; y < 32; y++)
            set(12, y, wall); // a wall right of the seed
        set(5, 7, wall);      // a stop in the seed's column
        set(7, 3, near);      // within 5.1 of black: taken
    };
    // The plain fill takes the seed's column first and then a row from each point of it. The stop
    // at (5, 7) ends the column, so rows 7 and below stay black although they could be reached
    // around it.
    struct {
        void (*tool)(void);
        std::set<std::pair<int, int>> want;
    } cases[] = {
        {zu_kesta_drawfillh, box(0, 3, 11, 3)},
        {zu_kesta_drawfillv, box(5, 0, 5, 6)},
        {zu_kesta_drawfill, box(0, 0, 11, 6)},
    };
    for (auto &c : cases) {
        // Rebuilt for each case, because the fill before has painted over parts of it.
        scene();
        run(c.tool, {{5, 3}});
        EXPECT_EQ(painted(), c.want);
        EXPECT_EQ(pixel(picture(), 5, 7), wall);
    }

    // A looser precision takes the wall too.
    scene();
    ptr_tkesta.precision = 155;
    run(zu_kesta_drawfillh, {{5, 3}});
    // The whole row of 32, wall included and everything beyond it.
    EXPECT_EQ(painted().size(), 32u);
}

TEST_P(KestaToolsTest, PointsStampAndJoinWhileHeld)
{
    // Queued by hand because run() makes only clicks, and joining needs moves with the button
    // held.
    press(3, 3);
    move(6, 3);
    move(6, 8);
    release(6, 8);
    right();
    zu_kesta_drawpoint();
    EXPECT_EQ(painted(), lines({{3, 3, 6, 3}, {6, 3, 6, 8}}, true));
}

TEST_P(KestaToolsTest, BrushCopyGrabsABlockAndStamps)
{
    // Steps of 8 stay below 256 for 32 columns and rows, so each pixel is different and a block
    // taken one off is noticed.
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            set(x, y, {255, x * 8, y * 8, 100});
    zu_tbitmap *before = zu_bitmap_copy(picture());
    zu_kesta_setbrushcolor(255, 255, 255, 255);
    // Two clicks mark the block, 2..4 by 2..3, and the third stamps it.
    run(zu_kesta_brushcopy, {{4, 3}, {2, 2}, {20, 20}});
    zu_tbitmap *brush = zu_kesta_getbrush();
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(std::vector<int>({brush->sizex, brush->sizey}), std::vector<int>({3, 2}));
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++) {
            EXPECT_EQ(pixel(brush, x, y), pixel(before, 2 + x, 2 + y));
            // The stamp is centred: 20 - 3 / 2 and 20 - 2 / 2 both give 19 for its upper left
            // corner.
            EXPECT_EQ(pixel(picture(), 19 + x, 19 + y), pixel(before, 2 + x, 2 + y));
        }
    zu_bitmap_free(before);

    // A single pixel makes a 1 x 1 brush.
    run(zu_kesta_brushcopy, {{7, 7}, {7, 7}});
    ASSERT_NE(zu_kesta_getbrush(), nullptr);
    EXPECT_EQ(zu_kesta_getbrush()->sizex, 1);
    EXPECT_EQ(zu_kesta_getbrush()->sizey, 1);
}

TEST_P(KestaToolsTest, ShiftPictureWrapsAround)
{
    // Red holds the column number, so after the shift each pixel tells where it came from.
    for (int x = 0; x < 32; x++)
        set(x, 0, {255, x, 0, 0});
    press(10, 10);
    move(11, 10);
    release(11, 10);
    right();
    zu_kesta_shiftpicture();
    // One pixel to the right: column 31 comes round to column 0, and the rest move up by one.
    EXPECT_EQ(pixel(picture(), 0, 0), (tpix{255, 31, 0, 0}));
    EXPECT_EQ(pixel(picture(), 1, 0), (tpix{255, 0, 0, 0}));
    EXPECT_EQ(pixel(picture(), 31, 0), (tpix{255, 30, 0, 0}));
}

TEST_P(KestaToolsTest, ShiftViewScrollsAgainstTheDrag)
{
    // Larger than the screen both ways, so the scroll has room: up to 680 across and 520 down.
    zu_kesta_setbitmap(zu_bitmap_create("wide", 1000, 1000, 24));
    ptr_tkesta.shiftx = 100;
    ptr_tkesta.shifty = 100;
    press(50, 50);
    move(40, 45);
    release(40, 45);
    right();
    zu_kesta_shiftview();
    // The mouse moved by -10 and -5, and the scroll changes by the opposite: 100 + 10 and 100 + 5.
    EXPECT_EQ(ptr_tkesta.shiftx, 110);
    EXPECT_EQ(ptr_tkesta.shifty, 105);
    EXPECT_EQ(ptr_tkesta.undobitmap, nullptr) << "scrolling records no undo";
}

// Filters over the whole picture (two clicks on one pixel) and over a
// rectangle, against the values each must give.
TEST_P(KestaToolsTest, FiltersRewriteTheRectangle)
{
    // Alpha from colour is the average, (30 + 60 + 90) / 3 = 60. Adding stops at 255, as in 100 +
    // 200, and leaves alpha at 9 although the brush has 255. Pure red turns to grey 147, not to
    // the plain average of 85.
    struct {
        void (*filter)(void);
        tpix in, brush, out;
    } cases[] = {
        {zu_kesta_filterrgbtoalpha, {0, 30, 60, 90}, {255, 0, 0, 0}, {60, 30, 60, 90}},
        {zu_kesta_filteralphatorgb, {77, 30, 60, 90}, {255, 0, 0, 0}, {77, 77, 77, 77}},
        {zu_kesta_filteraddcolor, {9, 100, 10, 250}, {255, 200, 5, 10}, {9, 255, 15, 255}},
        {zu_kesta_filtermonochrome, {255, 255, 255, 255}, {255, 0, 0, 0}, {255, 255, 255, 255}},
        {zu_kesta_filtermonochrome, {255, 255, 0, 0}, {255, 0, 0, 0}, {255, 147, 147, 147}},
    };
    for (auto &c : cases) {
        fill(picture(), c.in);
        zu_kesta_setbrushcolor(c.brush[0], c.brush[1], c.brush[2], c.brush[3]);
        run(c.filter, {{5, 5}, {5, 5}});
        // Opposite corners are enough to show that two clicks on (5, 5) meant the whole picture
        // and not that one pixel.
        EXPECT_EQ(pixel(picture(), 0, 0), c.out);
        EXPECT_EQ(pixel(picture(), 31, 31), c.out);
    }

    // A rectangle leaves the rest alone.
    fill(picture(), {0, 30, 60, 90});
    // The corners come in reverse order and both belong to the rectangle; the points just right
    // and just left of it must keep alpha 0.
    run(zu_kesta_filterrgbtoalpha, {{10, 12}, {3, 4}});
    EXPECT_EQ(pixel(picture(), 3, 4), (tpix{60, 30, 60, 90}));
    EXPECT_EQ(pixel(picture(), 10, 12), (tpix{60, 30, 60, 90}));
    EXPECT_EQ(pixel(picture(), 11, 12), (tpix{0, 30, 60, 90}));
    EXPECT_EQ(pixel(picture(), 2, 4), (tpix{0, 30, 60, 90}));

    // The channel switches hold for the filter: with red off, red stays.
    fill(picture(), {0, 30, 60, 90});
    // Takes the red bit out of the four channel bits: green and blue gain 100 each and red keeps
    // its 30.
    ptr_tkesta.flag = 120 & ~16;
    zu_kesta_setbrushcolor(255, 100, 100, 100);
    run(zu_kesta_filteraddcolor, {{1, 1}, {1, 1}});
    EXPECT_EQ(pixel(picture(), 0, 0), (tpix{0, 30, 160, 190}));
}

// The smoothing reads a copy taken before the rectangle: a single bright
// pixel spreads exactly by the weights, edges standing in for what is
// missing.
TEST_P(KestaToolsTest, SmoothSpreadsOnePixelByItsWeights)
{
    fill(picture(), {0, 0, 0, 0});
    set(10, 10, {160, 160, 160, 160});
    set(0, 0, {160, 160, 160, 160});
    run(zu_kesta_filtersmooth, {{2, 2}, {2, 2}});
    // A pixel counts 8 parts of 16 and each of its eight neighbours one: 160 * 8 / 16 = 80 in
    // place and 160 / 16 = 10 beside it. Reading from the changed picture would carry some of it
    // on to (12, 10).
    EXPECT_EQ(pixel(picture(), 10, 10), (tpix{80, 80, 80, 80}));
    EXPECT_EQ(pixel(picture(), 11, 10), (tpix{10, 10, 10, 10}));
    EXPECT_EQ(pixel(picture(), 9, 9), (tpix{10, 10, 10, 10}));
    EXPECT_EQ(pixel(picture(), 12, 10), (tpix{0, 0, 0, 0}));
    // The corner counts itself 8 + 3 times as the clamped neighbours.
    EXPECT_EQ(pixel(picture(), 0, 0), (tpix{110, 110, 110, 110}));
    // The corner pixel is counted twice here, once as the left neighbour and once for the missing
    // one above it: 2 * 160 / 16 = 20.
    EXPECT_EQ(pixel(picture(), 1, 0), (tpix{20, 20, 20, 20}));
}

TEST_P(KestaToolsTest, ReplaceColourTakesOnlyTheSameColour)
{
    fill(picture(), black);
    set(3, 3, {0, 50, 60, 70});     // same colour, other alpha: replaced
    set(4, 3, {255, 50, 60, 71});   // differs: kept
    set(20, 20, {255, 50, 60, 70}); // outside the rectangle: kept
    set(1, 1, {255, 50, 60, 70});
    // The first click picks the colour to replace, the next two mark the rectangle. The picked
    // pixel lies inside it and is replaced too.
    run(zu_kesta_filterreplacecolor, {{1, 1}, {0, 0}, {10, 10}});
    EXPECT_EQ(pixel(picture(), 3, 3), paint);
    EXPECT_EQ(pixel(picture(), 1, 1), paint);
    EXPECT_EQ(pixel(picture(), 4, 3), (tpix{255, 50, 60, 71}));
    EXPECT_EQ(pixel(picture(), 20, 20), (tpix{255, 50, 60, 70}));
    EXPECT_EQ(pixel(picture(), 5, 5), black);
}

TEST_P(KestaToolsTest, PickingAColourFromThePicture)
{
    set(4, 4, {255, 11, 22, 33});
    // A brush is set beforehand to show that picking a colour drops it.
    zu_kesta_setbrush(zu_bitmap_create("b", 2, 2, 32));
    ptr_tkesta.currentpalette = 40;
    run(zu_kesta_brushgetpoint, {{4, 4}});
    int a, r, g, b;
    zu_kesta_getbrushcolor(&a, &r, &g, &b);
    EXPECT_EQ(std::vector<int>({a, r, g, b}), std::vector<int>({255, 11, 22, 33}));
    EXPECT_EQ(zu_kesta_getbrush(), nullptr);
    int pa, pr, pg, pb;
    // The picked colour also goes into the current palette slot, 40.
    zu_bitmap_getpalette(picture(), 40, &pa, &pr, &pg, &pb);
    EXPECT_EQ(std::vector<int>({pa, pr, pg, pb}), std::vector<int>({255, 11, 22, 33}));

    // On an 8-bit picture the pixel's entry becomes the current slot.
    zu_tbitmap *indexed = zu_bitmap_create("i", 8, 8, 8);
    // Row 2, column 3 of a picture eight bytes wide, the point clicked below.
    indexed->picture[2 * 8 + 3] = 70;
    zu_kesta_setbitmap(indexed);
    run(zu_kesta_brushgetpoint, {{3, 2}});
    // The clicked entry goes through the slot history like any pick: 70 becomes current and the
    // former 40 becomes the last one.
    EXPECT_EQ(std::vector<int>({zu_kesta_getlastpalette(), zu_kesta_getcurrentpalette()}), std::vector<int>({40, 70}));
}

// The adjustment previews while the mouse moves; Escape puts the range
// back exactly, the right button keeps the offset.
TEST_P(KestaToolsTest, AdjustPaletteEscapeRestoresAndRightKeeps)
{
    zu_tbitmap *b = zu_bitmap_create("p", 4, 4, 24);
    for (int i = 0; i < 256; i++)
        zu_bitmap_setpalette(b, i, 255, i, 100, 255 - i);
    zu_kesta_setbitmap(b);
    // The range is given from the high end to the low one, and 10..20 must be adjusted all the
    // same.
    ptr_tkesta.lastpalette = 20;
    ptr_tkesta.currentpalette = 10;
    auto entry = [&](int i) {
        int a, r, g, bl;
        zu_bitmap_getpalette(ptr_tkesta.bitmap, i, &a, &r, &g, &bl);
        return tpix{a, r, g, bl};
    };

    // A drag of 300 to the left pushes channels past 0, where they would be cut. Adding the offset
    // back could not undo that, so Escape has to restore saved values.
    press(300, 100);
    move(0, 100);
    release(0, 100);
    key(0x29);
    zu_kesta_colorsadjust();
    EXPECT_FALSE(starved());
    for (int i = 0; i < 256; i++)
        EXPECT_EQ(entry(i), (tpix{255, i, 100, 255 - i})) << i;

    press(100, 100);
    move(130, 100);
    release(130, 100);
    right();
    zu_kesta_colorsadjust();
    EXPECT_FALSE(starved());
    // The drag of 30 is added to each colour: 10 + 30 = 40, 100 + 30 = 130, and 245 + 30 is held
    // at 255. Alpha stays.
    EXPECT_EQ(entry(10), (tpix{255, 40, 130, 255}));
    EXPECT_EQ(entry(20), (tpix{255, 50, 130, 255}));
    // Entries 21 and 9 lie right beside the range and must not have moved.
    EXPECT_EQ(entry(21), (tpix{255, 21, 100, 234}));
    EXPECT_EQ(entry(9), (tpix{255, 9, 100, 246}));
}

} // namespace
