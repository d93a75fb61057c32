// The graph editor driven by injected input: dragging and panning with
// snap, the pop-up commands (nodes, links, rubber band, events), the
// property windows through their buttons, the file commands, the display's
// geometry, and the field editor's "Edit graph".
#include "zu_testwinbox.h"

#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_grapheditor.h"
#include "zu_kesta.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint16_t RED = 0xF800, WHITE = 0xFFFF;

class GraphEditorTest : public ZuInFolder<ZuWinboxTest> {
  protected:
    zu_tgrapheditor *g = nullptr;

    void SetUp() override
    {
        ZuInFolder::SetUp();
        zu_winbox_clearanswer();
        ptr_tglobalgrapheditor.filename[0] = 0;
        g = zu_grapheditor_new();
    }
    void TearDown() override
    {
        zu_grapheditor_free(g);
        zu_winbox_clearanswer();
        ptr_tglobalgrapheditor.filename[0] = 0;
        ZuInFolder::TearDown();
    }

    zu_tgrapheditornode *node(int i) { return zu_grapheditor_getindexednode(g, i); }
    zu_tgrapheditornode *addnode(const char *name, int x, int y, int r = 255, int gr = 0, int b = 0)
    {
        zu_grapheditor_insertnode(g);
        zu_tgrapheditornode *n = node(zu_grapheditor_getnbnode(g) - 1);
        zu_grapheditor_nodesetname(n, name);
        zu_grapheditor_nodesetpos(n, x, y);
        zu_grapheditor_nodesetcolor(n, 255, r, gr, b);
        return n;
    }
    std::vector<int> pos(zu_tgrapheditornode *n)
    {
        int32_t x = 0, y = 0;
        zu_grapheditor_nodegetpos(n, &x, &y);
        return {x, y};
    }

    // An answer queued when the step goes out, for the dialog opened next.
    void answer(const char *text)
    {
        std::string queued = text;
        step([queued] { zu_winbox_pushanswer(queued.c_str()); });
    }
    int fy() const { return zu_winbox_getfontsizey(2); }
    // Menu-bar item: the title's slot, then its row (from 1).
    void menu(int title, int row)
    {
        int slot = zu_winbox_getfontsizex(2) * 7 + 3, sx = 17 + title * slot;
        click(sx + 5, 6);
        click(sx + 20, 18 + 10 + (row - 1) * fy() + fy() / 2);
    }
    // The pop-up menu opened by a right press at x, y, then its row.
    void popup(int x, int y, int row)
    {
        buttonpress(3, x, y);
        buttonrelease(3, x, y);
        click(x + 20, y + 10 + (row - 1) * fy() + fy() / 2);
    }
    void exit()
    {
        answer("0");
        menu(0, 7);
    }
    // The screen as the editor showed it before leaving (it puts back what
    // was under it when it ends).
    std::vector<uint16_t> shown;
    uint16_t pixel(int x, int y) const { return shown.empty() ? 0 : shown[(size_t)y * width + x]; }
    void run()
    {
        // Long enough for the editor to be back waiting in its main loop.
        idle(100);
        step([this] {
            const uint16_t *screen = static_cast<const uint16_t *>(zu_screen_getbuffer());
            shown.assign(screen, screen + (size_t)width * height);
        });
        exit();
        const uint16_t *screen = static_cast<const uint16_t *>(zu_screen_getbuffer());
        std::vector<uint16_t> before(screen, screen + (size_t)width * height);
        g = zu_grapheditor_launch(g);
        EXPECT_FALSE(starved());
        EXPECT_TRUE(std::vector<uint16_t>(screen, screen + (size_t)width * height) == before)
            << "the screen under the editor is put back";
    }

    // A centred property window of sx by sy units: its origin, the point of
    // a button at x, y units, and its close box.
    int picw(int sx) const { return 2 * sx + 2; }
    int winx(int sx) const { return (width - picw(sx)) >> 1; }
    int winy(int sy) const { return (height - picw(sy) - ptr_twinbox.winbutton->sizey) >> 1; }
    void windowbutton(int sx, int sy, int x, int y)
    {
        int h = zu_winbox_getfontsizey(1) + 8;
        click(winx(sx) + ptr_twinbox.winborderleft->sizex + 2 * x + 6,
              winy(sy) + ptr_twinbox.winbutton->sizey + 2 * y + h / 2);
    }
    void closewindow(int sx, int sy)
    {
        click(winx(sx) + picw(sx) + 2 * ptr_twinbox.winborderleft->sizex - ptr_twinbox.winbutton->sizex / 4,
              winy(sy) + 4);
    }
    void closenodewindow() { closewindow(300, 38); }
};

using GraphEditorSizes = GraphEditorTest;

// A node dragged by (13, -3) from (100, 100): snapped to (112, 96), or left
// at (113, 97) with tiny nodes; the screen shows it there.
TEST_P(GraphEditorSizes, DragMovesTheNodeAndSnapsIt)
{
    struct {
        bool tiny;
        std::vector<int> at;
    } cases[] = {{false, {112, 96}}, {true, {113, 97}}};
    for (const auto &c : cases) {
        zu_grapheditor_freenode(g);
        zu_grapheditor_settinynode(g, c.tiny);
        addnode("box", 100, 100);
        press(101, 113);
        move(108, 111);
        move(114, 110);
        release(114, 110);
        run();
        EXPECT_EQ(pos(node(0)), c.at) << c.tiny;
        EXPECT_EQ(pixel(c.at[0], c.at[1] + 12), RED) << c.tiny;
        EXPECT_EQ(pixel(100, 112), WHITE) << c.tiny;
    }
}

TEST_P(GraphEditorSizes, PanMovesEveryNodeAndLeavesEvents)
{
    addnode("a", 0, 100);
    addnode("b", 160, 200);
    zu_grapheditor_insertevent(g);
    zu_grapheditor_eventsetpos(zu_grapheditor_getindexedevent(g, 0), 40, 300);
    press(250, 400);
    move(270, 380);
    release(270, 380);
    run();
    EXPECT_EQ(pos(node(0)), std::vector<int>({24, 80}));
    EXPECT_EQ(pos(node(1)), std::vector<int>({184, 184}));
    int32_t x = 0, y = 0;
    zu_grapheditor_eventgetpos(zu_grapheditor_getindexedevent(g, 0), &x, &y);
    EXPECT_EQ(std::vector<int>({x, y}), std::vector<int>({40, 300}));
    EXPECT_EQ(pixel(24 + 2, 80 + 12 + 2), RED);
}

TEST_P(GraphEditorSizes, CreateNodeAtThePointerOpensItsWindow)
{
    popup(101, 50, 1);
    closenodewindow();
    run();
    ASSERT_EQ(zu_grapheditor_getnbnode(g), 1);
    EXPECT_EQ(pos(node(0)), std::vector<int>({104, 40}));
    // A new node is black with a white type strip.
    EXPECT_EQ(pixel(104 + 2, 40 + 12 + 2), 0x0000);
    EXPECT_EQ(pixel(104 + 2, 40 + 12 + 30), WHITE);
}

// A link drawn from a node: onto another node it is made and its window
// opens; onto empty space or the source itself nothing is made. Unlink
// takes it away again.
TEST_P(GraphEditorSizes, LinkAndUnlinkThroughThePopUp)
{
    struct {
        int x, y;
        int links;
    } cases[] = {{410, 330, 1}, {700, 600, 0}, {110, 120, 0}};
    for (const auto &c : cases) {
        zu_grapheditor_freenode(g);
        addnode("from", 100, 100);
        addnode("to", 400, 300);
        popup(110, 120, 11);
        click(c.x, c.y);
        if (c.links > 0) closenodewindow();
        run();
        EXPECT_EQ(zu_grapheditor_nodegetnblink(node(0)), c.links) << c.x;
        if (c.links > 0) {
            EXPECT_EQ(zu_grapheditor_linkgettargetnode(zu_grapheditor_nodegetindexedlink(node(0), 0)), 1);
            // The line between the box centres, in the new link's colour.
            EXPECT_EQ(pixel(100 + 64 + 150, 100 + 16 + 12 + 100), 0x0400);
        }
    }
    answer("0");
    popup(110, 120, 12);
    run();
    EXPECT_EQ(zu_grapheditor_nodegetnblink(node(0)), 0);
    EXPECT_EQ(pixel(100 + 64 + 150, 100 + 16 + 12 + 100), WHITE);
}

// Three nodes in a row, the third only partly inside the band, and a
// fourth outside linking to the first and the third.
TEST_P(GraphEditorSizes, RubberBandDeletesWhatLiesInsideAndRenumbersLinks)
{
    addnode("n0", 100, 100);
    addnode("n1", 300, 100);
    addnode("n2", 500, 100);
    addnode("n3", 100, 400);
    zu_grapheditor_nodeinsertlink(g, node(3), 0);
    zu_grapheditor_nodeinsertlink(g, node(3), 2);
    popup(90, 100, 3);
    click(600, 160);
    run();
    ASSERT_EQ(zu_grapheditor_getnbnode(g), 2);
    EXPECT_STREQ(zu_grapheditor_nodegetname(node(0)), "n2");
    ASSERT_EQ(zu_grapheditor_nodegetnblink(node(1)), 1);
    EXPECT_EQ(zu_grapheditor_linkgettargetnode(zu_grapheditor_nodegetindexedlink(node(1), 0)), 0);
    EXPECT_EQ(pixel(101, 113), WHITE);
    EXPECT_EQ(pixel(501, 113), RED);
}

// Two linked nodes copied through the band: the copies come without links
// and land where the pointer took them, snapped.
TEST_P(GraphEditorSizes, RubberBandCopiesWithoutLinks)
{
    addnode("n0", 100, 100);
    addnode("n1", 300, 100, 0, 0, 255);
    zu_grapheditor_nodeinsertlink(g, node(0), 1);
    popup(90, 100, 7);
    press(600, 160);
    move(620, 180);
    move(643, 199);
    release(643, 199);
    click(900, 700);
    run();
    ASSERT_EQ(zu_grapheditor_getnbnode(g), 4);
    EXPECT_STREQ(zu_grapheditor_nodegetname(node(2)), "n1");
    EXPECT_STREQ(zu_grapheditor_nodegetname(node(3)), "n0");
    EXPECT_EQ(pos(node(2)), std::vector<int>({344, 136}));
    EXPECT_EQ(pos(node(3)), std::vector<int>({144, 136}));
    EXPECT_EQ(zu_grapheditor_nodegetnblink(node(2)) + zu_grapheditor_nodegetnblink(node(3)), 0);
    EXPECT_EQ(zu_grapheditor_nodegetnblink(node(0)), 1);
    EXPECT_EQ(pixel(344 + 2, 136 + 12 + 2), 0x001F);
}

// An event drawn up and to the left of its corner ends with a positive size
// and the corner moved; its window closes through its Close button.
TEST_P(GraphEditorSizes, CreateEventDraggedBackwardsTurnsItsCorner)
{
    buttonpress(3, 400, 300);
    buttonrelease(3, 400, 300);
    int item = 300 + 10 + 14 * fy() + fy() / 2;
    press(420, item);
    move(350, 250);
    move(300, 200);
    release(300, 200);
    click(300, 200);
    windowbutton(300, 38, 274, 25);
    run();
    ASSERT_EQ(zu_grapheditor_getnbevent(g), 1);
    zu_tgrapheditorevent *e = zu_grapheditor_getindexedevent(g, 0);
    int32_t x = 0, y = 0, w = 0, h = 0;
    zu_grapheditor_eventgetpos(e, &x, &y);
    zu_grapheditor_eventgetsize(e, &w, &h);
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({300, 188, 100, 100}));
    // The green outline's top edge, and the event's own colour inside.
    EXPECT_EQ(pixel(350, 200), 0x0400);
}

// The link window opens when the pop-up is 10 pixels from the arrow tip,
// not at 11: Import there gives the link the reference's type.
TEST_P(GraphEditorSizes, LinkPropertyByPointingWithinTenPixelsOfTheTip)
{
    zu_grapheditor_insertref(g);
    zu_grapheditor_refsettype(zu_grapheditor_getindexedref(g, 0), "road");
    struct {
        int dx, dy;
        const char *type;
    } cases[] = {{6, 8, "road"}, {11, 0, ""}, {0, -10, "road"}};
    for (const auto &c : cases) {
        zu_grapheditor_freenode(g);
        addnode("s", 0, 100);
        addnode("t", 200, 100);
        zu_grapheditor_nodeinsertlink(g, node(0), 1);
        // The tip: ((0 + 200) / 2 + 64, (100 + 100) / 2 + 28).
        popup(164 + c.dx, 128 + c.dy, 9);
        answer("0");
        windowbutton(300, 38, 220, 26);
        closenodewindow();
        run();
        EXPECT_STREQ(zu_grapheditor_linkgettype(zu_grapheditor_nodegetindexedlink(node(0), 0)), c.type) << c.dx;
        zu_winbox_clearanswer();
    }
}

// The node window's Import takes a reference's type, colour, picture and
// keys; the window is found by pointing at the node.
TEST_P(GraphEditorSizes, NodeWindowImportTakesTheReferenceLook)
{
    zu_grapheditor_insertbitmap(g, zu_bitmap_create("tile", 16, 16, 16));
    zu_grapheditor_insertref(g);
    zu_tgrapheditorref *r = zu_grapheditor_getindexedref(g, 0);
    zu_grapheditor_refsettype(r, "room");
    zu_grapheditor_refsetcolor(r, 255, 0, 255, 0);
    zu_grapheditor_refsetbitmap(g, r, 0);
    zu_field_insertkey(zu_grapheditor_refgetfield(r), "size", "4", "int1");
    addnode("hall", 200, 200, 0, 0, 255);
    popup(210, 220, 9);
    answer("0");
    windowbutton(300, 38, 220, 26);
    closenodewindow();
    run();
    zu_tgrapheditornode *n = node(0);
    EXPECT_STREQ(zu_grapheditor_nodegettype(n), "room");
    EXPECT_EQ(zu_grapheditor_nodegetbitmap(n), 0);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(zu_grapheditor_nodegetfield(n), "size"), "4");
    int32_t c[4] = {};
    zu_grapheditor_nodegetcolor(n, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(std::vector<int>(c, c + 4), std::vector<int>({255, 0, 255, 0}));
    EXPECT_STREQ(zu_grapheditor_nodegetname(n), "hall");
}

// The event window's Bitmap: a chosen picture gives the event its size; a
// cancel leaves it without a picture, its size as it was.
TEST_P(GraphEditorSizes, EventWindowBitmapSizesTheEventAndCancelClearsIt)
{
    zu_grapheditor_insertbitmap(g, zu_bitmap_create("a", 8, 8, 16));
    zu_grapheditor_insertbitmap(g, zu_bitmap_create("b", 16, 8, 16));
    zu_grapheditor_insertbitmap(g, zu_bitmap_create("c", 64, 48, 16));
    zu_grapheditor_insertevent(g);
    zu_tgrapheditorevent *e = zu_grapheditor_getindexedevent(g, 0);
    zu_grapheditor_eventsetpos(e, 300, 300);
    zu_grapheditor_eventsetsize(e, 20, 20);
    zu_grapheditor_eventsetbitmap(g, e, 1);
    struct {
        const char *answer;
        int bitmap, w, h;
    } cases[] = {{"", -1, 20, 20}, {"2", 2, 64, 48}, {"", -1, 64, 48}};
    for (const auto &c : cases) {
        popup(310, 320, 21);
        answer(c.answer);
        windowbutton(300, 38, 2, 25);
        windowbutton(300, 38, 274, 25);
        run();
        e = zu_grapheditor_getindexedevent(g, 0);
        int32_t w = 0, h = 0;
        zu_grapheditor_eventgetsize(e, &w, &h);
        EXPECT_EQ(zu_grapheditor_eventgetbitmap(e), c.bitmap) << c.answer;
        EXPECT_EQ(std::vector<int>({w, h}), std::vector<int>({c.w, c.h})) << c.answer;
    }
}

// Save asks for a name the first time and backs the file up the second;
// a cancelled Load keeps the graph, a chosen one replaces it.
TEST_P(GraphEditorSizes, SaveLoadAndBackupFromTheFileMenu)
{
    addnode("kept", 40, 40);
    answer("first.grp");
    menu(0, 3);
    menu(0, 3);
    answer("");
    menu(0, 2);
    zu_tgrapheditor *before = g;
    run();
    EXPECT_EQ(g, before) << "a cancelled load keeps the graph";
    EXPECT_TRUE(std::filesystem::exists("first.grp"));
    EXPECT_TRUE(std::filesystem::exists("first.grp.bak"));
    zu_grapheditor_free(g);
    g = zu_grapheditor_new();
    answer("first.grp");
    menu(0, 2);
    run();
    ASSERT_EQ(zu_grapheditor_getnbnode(g), 1);
    EXPECT_STREQ(zu_grapheditor_nodegetname(node(0)), "kept");
    EXPECT_EQ(pos(node(0)), std::vector<int>({40, 40}));
    EXPECT_EQ(pixel(150, 60), RED);
}

// The editor opened from a node's field keeps its own file: after it, the
// outer editor's Save writes the outer graph to the outer file.
TEST_P(GraphEditorSizes, NestedEditGraphSavesEachGraphToItsOwnFile)
{
    addnode("outer", 100, 100);
    answer("outer.grp");
    menu(0, 4);
    // Node window, its Field button, the field editor's Edit graph.
    popup(110, 120, 9);
    windowbutton(300, 38, 274, 26);
    int bl = ptr_twinbox.winborderleft->sizex, hy = ptr_twinbox.winbutton->sizey;
    int fx = (width - 616) >> 1, fy0 = (height - 474 - hy) >> 1;
    idle(10);
    click(fx + bl + 2 * 191 + 12, fy0 + hy + 2 * 215 + (zu_winbox_getfontsizey(1) + 8) / 2);
    // The inner editor: a node, saved under its own name, then left.
    popup(500, 400, 1);
    closenodewindow();
    answer("inner.grp");
    menu(0, 4);
    exit();
    // Out of the field editor (its quit question), the node window, then
    // the outer Save.
    answer("0");
    click(fx + 616 + 2 * bl - ptr_twinbox.winbutton->sizex / 4, fy0 + 4);
    closenodewindow();
    menu(0, 3);
    run();
    EXPECT_TRUE(std::filesystem::exists("outer.grp.bak"));
    EXPECT_FALSE(std::filesystem::exists("inner.grp.bak"));
    zu_tgrapheditor *outer = zu_grapheditor_load("outer.grp");
    zu_tgrapheditor *inner = zu_grapheditor_load("inner.grp");
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(zu_grapheditor_nodegetname(zu_grapheditor_getindexednode(outer, 0)), "outer");
    zu_tgrapheditor *carried = zu_field_getgrapheditor(zu_grapheditor_nodegetfield(zu_grapheditor_getindexednode(outer, 0)));
    EXPECT_EQ(zu_grapheditor_getnbnode(carried), 1);
    EXPECT_EQ(zu_grapheditor_getnbnode(inner), 1);
    int32_t x = 0, y = 0;
    zu_grapheditor_nodegetpos(zu_grapheditor_getindexednode(inner, 0), &x, &y);
    EXPECT_EQ(std::vector<int>({x, y}), std::vector<int>({504, 392}));
    zu_grapheditor_free(outer);
    zu_grapheditor_free(inner);
}

// Bitmap > Edit deletes the chosen picture (whatever showed it shows none,
// later ones move down) and appends the edited one.
TEST_P(GraphEditorSizes, BitmapEditDeletesThePictureAndAppendsTheEditedOne)
{
    zu_grapheditor_insertbitmap(g, zu_bitmap_create("first", 8, 8, 16));
    zu_grapheditor_insertbitmap(g, zu_bitmap_create("second", 8, 8, 16));
    addnode("user", 40, 40);
    addnode("other", 90, 40);
    zu_grapheditor_nodesetbitmap(g, node(0), 0);
    zu_grapheditor_nodesetbitmap(g, node(1), 1);
    answer("0");
    menu(2, 3);
    // The picture editor opens on it; its Quit button with Ok hands it back,
    // and the list offered again is cancelled.
    answer("0");
    answer("");
    for (int phase : {ZU_PLATFORM_TOUCHBEGAN, ZU_PLATFORM_TOUCHENDED})
        step([phase] {
            zu_twbwindow *w = ptr_tkesta.window;
            if (w == nullptr) {
                ADD_FAILURE() << "the picture editor is not open";
                return;
            }
            zu_platform_testmouse(phase, zu_winbox_windowgetrealposxressource(w, "Quit") + 4,
                                  zu_winbox_windowgetrealposyressource(w, "Quit") + 4);
            zu_testinput::get().held = phase == ZU_PLATFORM_TOUCHBEGAN;
        });
    run();
    ASSERT_EQ(zu_grapheditor_getnbbitmap(g), 2);
    EXPECT_EQ(zu_grapheditor_nodegetbitmap(node(0)), -1);
    EXPECT_EQ(zu_grapheditor_nodegetbitmap(node(1)), 0);
    EXPECT_STREQ(zu_bitmap_getname(zu_grapheditor_getindexedbitmap(g, 0)), "second");
    EXPECT_STREQ(zu_bitmap_getname(zu_grapheditor_getindexedbitmap(g, 1)), "first");
}

// The arrowhead of a link from a node at (0, 0) to one at (200, 0): the
// line through (164, 28), the tip there and the wings back to (159, 23)
// and (159, 33).
TEST_P(GraphEditorSizes, ArrowheadMatchesItsGolden)
{
    addnode("s", 0, 0);
    addnode("t", 200, 0);
    zu_grapheditor_nodeinsertlink(g, node(0), 1);
    zu_grapheditor_linksetcolor(zu_grapheditor_nodegetindexedlink(node(0), 0), 255, 255, 0, 0);
    zu_grapheditor_display(g);
    std::vector<std::string> seen;
    for (int y = 21; y <= 35; y++) {
        std::string row;
        for (int x = 155; x <= 168; x++)
            row += zu_testscreenpixel(x, y) == RED ? '#' : '.';
        seen.push_back(row);
    }
    // x 155 to 168, y 21 to 35; the label starts right of this.
    const std::vector<std::string> golden = {
        "..............", "..............", "....#.........", ".....#........", "......#.......",
        ".......#......", "........#.....", "##############", ".......#......", "......#.......",
        ".....#........", "....#.........", "..............", "..............", "..............",
    };
    EXPECT_EQ(seen, golden);
    // With tiny nodes: the line joins the small boxes' centres, no head.
    zu_grapheditor_settinynode(g, 1);
    zu_grapheditor_display(g);
    EXPECT_EQ(zu_testscreenpixel(159, 23), WHITE);
    EXPECT_EQ(zu_testscreenpixel(100, 14), RED);
    EXPECT_EQ(zu_testscreenpixel(100, 28), WHITE);
}

// The graph window: Bitmap picks the background picture, the check box
// makes nodes tiny, Close ends it; the reference window opened by
// Refernc > Copy keeps its own field when told to copy it from itself.
TEST_P(GraphEditorSizes, GraphAndReferenceWindowsThroughTheirButtons)
{
    zu_tbitmap *back = zu_bitmap_create("back", 32, 32, 16);
    memset(back->picture, 0, back->size);
    zu_grapheditor_insertbitmap(g, back);
    zu_grapheditor_insertref(g);
    zu_tgrapheditorref *r = zu_grapheditor_getindexedref(g, 0);
    zu_grapheditor_refsettype(r, "room");
    zu_field_insertkey(zu_grapheditor_refgetfield(r), "size", "4", "int1");
    menu(0, 5);
    answer("0");
    windowbutton(152, 42, 56, 12);
    windowbutton(152, 42, 112, 13);
    windowbutton(152, 42, 125, 29);
    menu(1, 3);
    answer("0");
    answer("1");
    idle(4);
    windowbutton(300, 26, 207, 14);
    closewindow(300, 26);
    run();
    EXPECT_EQ(zu_grapheditor_getbackgroundbitmap(g), 0);
    EXPECT_EQ(zu_grapheditor_istinynode(g), 1);
    EXPECT_EQ(pixel(20, 40), 0x0000) << "the black background picture";
    EXPECT_EQ(pixel(40, 40), WHITE);
    ASSERT_EQ(zu_grapheditor_getnbref(g), 2);
    zu_tgrapheditorref *copy = zu_grapheditor_getindexedref(g, 1);
    EXPECT_STREQ(zu_grapheditor_refgettype(copy), "room");
    EXPECT_STREQ(zu_field_getnamedkeyvalue(zu_grapheditor_refgetfield(copy), "size"), "4");
    EXPECT_NE(zu_grapheditor_refgetfield(copy), zu_grapheditor_refgetfield(zu_grapheditor_getindexedref(g, 0)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, GraphEditorSizes, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

} // namespace
