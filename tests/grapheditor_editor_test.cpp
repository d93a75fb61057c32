// The graph editor driven by injected input: dragging and panning with
// snap, the pop-up commands (nodes, links, rubber band, events), the
// property windows through their buttons, the file commands, the display's
// geometry, and the field editor's "Edit graph".
#include "zu_testwinbox.h"

#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_grapheditor.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint16_t RED = 0xF800, WHITE = 0xFFFF;

class GraphEditorTest : public ZuWinboxTest {
  protected:
    std::string folder;
    std::filesystem::path previous;
    zu_tgrapheditor *g = nullptr;

    void SetUp() override
    {
        ZuWinboxTest::SetUp();
        char name[] = "/tmp/zu_grapheditorXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        zu_winbox_clearanswer();
        ptr_tglobalgrapheditor.filename[0] = 0;
        g = zu_grapheditor_new();
    }
    void TearDown() override
    {
        zu_grapheditor_free(g);
        zu_winbox_clearanswer();
        ptr_tglobalgrapheditor.filename[0] = 0;
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
        ZuWinboxTest::TearDown();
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
    void run()
    {
        exit();
        g = zu_grapheditor_launch(g);
        EXPECT_FALSE(starved());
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
        EXPECT_EQ(zu_testscreenpixel(c.at[0] + 1, c.at[1] + 13), RED) << c.tiny;
        EXPECT_EQ(zu_testscreenpixel(100, 112), WHITE) << c.tiny;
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
    EXPECT_EQ(zu_testscreenpixel(24 + 2, 80 + 12 + 2), RED);
}

TEST_P(GraphEditorSizes, CreateNodeAtThePointerOpensItsWindow)
{
    popup(101, 50, 1);
    closenodewindow();
    run();
    ASSERT_EQ(zu_grapheditor_getnbnode(g), 1);
    EXPECT_EQ(pos(node(0)), std::vector<int>({104, 40}));
    // A new node is black with a white type strip.
    EXPECT_EQ(zu_testscreenpixel(104 + 2, 40 + 12 + 2), 0x0000);
    EXPECT_EQ(zu_testscreenpixel(104 + 2, 40 + 12 + 30), WHITE);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GraphEditorSizes, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

} // namespace
