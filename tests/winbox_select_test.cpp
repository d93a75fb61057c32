// The global select list and its "Selector" and "List selector" dialogs,
// driven by injected presses, typing and the wheel; and tree lists.
#include "zu_testwinbox.h"

#include "zu_array.h"
#include "zu_str.h"
#include "zu_wex.h"

#include <string>
#include <vector>

namespace {

struct tselectentry {
    int index;
    const char *text;
    int color;
};

class WinboxSelectTest : public ZuWinboxTest {
  protected:
    // Window origin and client origin of a dialog whose client picture is
    // sizex pixels wide, placed so that its right end (close button,
    // "Select") is on the screen.
    int wx = 0, wy = 10, ux = 0, uy = 0, fullx = 0;

    void place(int sizex, bool rightend = true)
    {
        int hx = ptr_twinbox.winborderleft->sizex, hy = ptr_twinbox.winbutton->sizey;
        fullx = sizex + 2 * hx;
        wx = rightend ? std::min(10, width - fullx - 2) : 10;
        ux = wx + hx;
        uy = wy + hy;
    }
    void placeselector(bool rightend = true) { place(638, rightend); }
    void placelist() { place(354); }

    // A point of row i of the list box at client (bx, by), on the screen.
    int rowx() const { return std::max(ux + 7 + 20, 5); }
    int rowy(int by, int i) const { return uy + by + 3 + 12 * i + 6; }
    // Each press waits two passes: the dialog takes no press held when
    // it opens.
    void clickrow(int by, int i)
    {
        idle(2);
        click(rowx(), rowy(by, i));
    }
    void closewindow()
    {
        idle(2);
        click(wx + fullx - ptr_twinbox.winbutton->sizex / 4, wy + 4);
    }
    // "Select" and the input line of the "Selector".
    void clickselect() { click(ux + 564 + 12, uy + 386 + 8); }
    void typeinput(const std::string &text)
    {
        idle(2);
        click(std::max(ux + 4 + 40, 5), uy + 386 + 8);
        type(text);
        key(0x28);
        idle(4);
    }

    void add(const std::vector<tselectentry> &entries)
    {
        for (const tselectentry &e : entries)
            zu_winbox_addselect(e.index, e.text, e.color);
    }

    // Both dialogs once with a single entry, so their remembered first
    // rows go back to 0 whatever an earlier test left.
    void rewind()
    {
        placeselector();
        zu_winbox_addselect(0, "x", 0);
        closewindow();
        EXPECT_EQ(zu_winbox_select("", nullptr, nullptr, wx, wy, 0), -1);
        placelist();
        zu_winbox_addselect(0, "x", 0);
        closewindow();
        EXPECT_EQ(zu_winbox_listselect(nullptr, nullptr, wx, wy, 0), -1);
    }

    std::vector<uint16_t> screen()
    {
        const uint16_t *s = static_cast<const uint16_t *>(zu_screen_getbuffer());
        return std::vector<uint16_t>(s, s + width * height);
    }

    // Pixels of colour c in the text band of row i, on the screen.
    int inkof(int by, int i, uint16_t c)
    {
        int n = 0;
        for (int y = rowy(by, i) - 6; y < rowy(by, i) + 6; y++)
            for (int x = std::max(ux + 7, 0); x < std::min(ux + 7 + 80, width); x++)
                n += zu_testscreenpixel(x, y) == c;
        return n;
    }
};

constexpr uint16_t red = 0xF800, green = 0x07E0, blue = 0x001F;

// b, A and a: sorted, the later-added of the equal a and A comes first; the
// rows show the sorted order in the entries' own colours. The dialog
// answers the chosen entry's position, index and text, empties the list
// and puts the screen back.
TEST_P(WinboxSelectTest, SelectorSortsReverseStableAndAnswersTheRowsPosition)
{
    rewind();
    const std::vector<tselectentry> entries = {{10, "b", red}, {11, "A", green}, {12, "a", blue}};
    const struct {
        int flag, row, position, index;
        const char *text;
    } cases[] = {{1, 0, 2, 12, "a"}, {1, 1, 1, 11, "A"}, {1, 2, 0, 10, "b"}, {0, 0, 0, 10, "b"}, {0, 2, 2, 12, "a"}};
    // The rows' left end on the screen.
    placeselector(false);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row + 10 * c.flag);
        add(entries);
        std::vector<uint16_t> before = screen();
        int ink[3][3] = {};
        // Read the rows while the dialog is open, the pointer moved away
        // from them by a press below the window.
        idle(2);
        click(width - 4, height - 4);
        idle(2);
        step([&] {
            for (int i = 0; i < 3; i++) {
                ink[i][0] = inkof(16, i, red);
                ink[i][1] = inkof(16, i, green);
                ink[i][2] = inkof(16, i, blue);
            }
        });
        clickrow(16, c.row);
        int32_t index = -1;
        tstr result = "";
        EXPECT_EQ(zu_winbox_select("Pick", &index, result, wx, wy, c.flag), c.position);
        EXPECT_EQ(index, c.index);
        EXPECT_STREQ(result, c.text);
        EXPECT_EQ(zu_winbox_getnbselect(), 0);
        EXPECT_EQ(screen(), before);
        // Each row is inked in one colour only: sorted a, A, b.
        const int shown[2][3] = {{0, 1, 2}, {2, 1, 0}};
        for (int i = 0; i < 3; i++)
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(ink[i][k] > 0, shown[c.flag][i] == k) << "row " << i << " colour " << k;
    }
    EXPECT_FALSE(starved());
}

// "Select" answers the typed line with -1 and index 0; closing answers -1
// with an empty result and leaves the index. Either way the list is empty.
TEST_P(WinboxSelectTest, SelectorAnswersATypedLineOrNothing)
{
    rewind();
    placeselector();
    const struct {
        const char *typed;
        bool select;
        int index;
        const char *result;
    } cases[] = {{"typed", true, 0, "typed"}, {"", true, 0, ""}, {"lost", false, 7, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        add({{3, "one", 0}, {4, "two", 0}});
        typeinput(c.typed);
        if (c.select)
            clickselect();
        else
            closewindow();
        int32_t index = 7;
        tstr result = "";
        EXPECT_EQ(zu_winbox_select("Type", &index, result, wx, wy, 0), -1);
        EXPECT_EQ(index, c.index);
        EXPECT_STREQ(result, c.result);
        EXPECT_EQ(zu_winbox_getnbselect(), 0);
    }
    EXPECT_FALSE(starved());
}

// A middle press over a row copies its text into the input line without
// choosing it; "Select" then answers that text.
TEST_P(WinboxSelectTest, MiddlePressCopiesARowIntoTheInput)
{
    rewind();
    placeselector();
    add({{1, "first", 0}, {2, "second", 0}});
    idle(2);
    move(rowx(), rowy(16, 1));
    buttonpress(2, rowx(), rowy(16, 1));
    buttonrelease(2, rowx(), rowy(16, 1));
    idle(2);
    clickselect();
    int32_t index = 9;
    tstr result = "";
    EXPECT_EQ(zu_winbox_select("Copy", &index, result, wx, wy, 0), -1);
    EXPECT_STREQ(result, "second");
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(starved());
}

// The wheel moves the first row by 4 per step; the next dialog of the same
// kind opens there, clamped to its own list.
TEST_P(WinboxSelectTest, WheelScrollsAndTheFirstRowIsRemembered)
{
    rewind();
    placeselector();
    auto fill = [](int n) {
        for (int i = 0; i < n; i++)
            zu_winbox_addselect(100 + i, ("entry " + std::to_string(i)).c_str(), 0);
    };
    fill(40);
    idle(2);
    wheel(-2);
    idle(30);
    clickrow(16, 0);
    EXPECT_EQ(zu_winbox_select("", nullptr, nullptr, wx, wy, 0), 8);
    const struct {
        int count, row, position;
    } reopen[] = {{40, 1, 9}, {5, 0, 4}, {5, 0, 4}};
    for (const auto &c : reopen) {
        fill(c.count);
        clickrow(16, c.row);
        int32_t index = 0;
        EXPECT_EQ(zu_winbox_select("", &index, nullptr, wx, wy, 0), c.position);
        EXPECT_EQ(index, 100 + c.position);
    }
    EXPECT_FALSE(starved());
}

// The compact dialog: no input, result emptied at the start, a row press
// answers its position, closing answers -1.
TEST_P(WinboxSelectTest, ListSelectorAnswersARowOrNothing)
{
    rewind();
    placelist();
    const struct {
        int row, position;
        const char *result;
    } cases[] = {{1, 1, "gamma"}, {2, 0, "zeta"}, {-1, -1, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        add({{5, "zeta", 0}, {6, "gamma", 0}, {7, "alpha", 0}});
        std::vector<uint16_t> before = screen();
        if (c.row >= 0)
            clickrow(4, c.row);
        else
            closewindow();
        tstr result = "old";
        EXPECT_EQ(zu_winbox_listselect(nullptr, result, wx, wy, 1), c.position);
        EXPECT_STREQ(result, c.result);
        EXPECT_EQ(zu_winbox_getnbselect(), 0);
        EXPECT_EQ(screen(), before);
    }
    EXPECT_FALSE(starved());
}

// Reading entries leaves the list as it is; outside it gives zeros.
TEST_P(WinboxSelectTest, GetSelectReadsEntriesAndFreeEmpties)
{
    add({{7, "seven", 0x1234}, {8, "eight", 0x4321}, {9, "nine", 0}});
    const struct {
        int num, index, color;
        const char *text;
    } cases[] = {{1, 8, 0x4321, "eight"}, {0, 7, 0x1234, "seven"}, {3, 0, 0, ""}, {-1, 0, 0, ""}};
    for (const auto &c : cases) {
        int32_t index = -5, color = -5;
        tstr text = "junk";
        zu_winbox_getselect(c.num, &index, text, &color);
        EXPECT_EQ(index, c.index) << c.num;
        EXPECT_EQ(color, c.color) << c.num;
        EXPECT_STREQ(text, c.text) << c.num;
    }
    EXPECT_EQ(zu_winbox_getnbselect(), 3);
    zu_winbox_freeselect();
    EXPECT_EQ(zu_winbox_getnbselect(), 0);
}

// A queued answer stands in for the window: a position in decimal, or a
// typed line for the "Selector"; the list is emptied either way.
TEST_P(WinboxSelectTest, QueuedAnswersChooseWithoutAWindow)
{
    std::vector<uint16_t> before = screen();
    const struct {
        const char *answer;
        bool list;
        int chosen, index;
        const char *result;
    } cases[] = {{"1", false, 1, 21, "b"},
                 {"5", false, -1, -3, "keep"},
                 {"name.txt", false, -1, 0, "name.txt"},
                 {"2", true, 2, 22, "c"},
                 {"name", true, -1, -3, "keep"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        add({{20, "a", 0}, {21, "b", 0}, {22, "c", 0}});
        zu_winbox_pushanswer(c.answer);
        int32_t index = -3;
        tstr result = "keep";
        int chosen =
            c.list ? zu_winbox_listselect(&index, result, -1, -1, 1) : zu_winbox_select("", &index, result, -1, -1, 1);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(index, c.index);
        EXPECT_STREQ(result, c.result);
        EXPECT_EQ(zu_winbox_getnbselect(), 0);
    }
    EXPECT_EQ(screen(), before);
    // Nothing to show: -1 at once.
    EXPECT_EQ(zu_winbox_select("", nullptr, nullptr, -1, -1, 0), -1);
    EXPECT_EQ(zu_winbox_listselect(nullptr, nullptr, -1, -1, 0), -1);
}

// Children go under every entry that had the parent id when the call
// began, one level deeper; a parent id nobody has adds nothing.
TEST_P(WinboxSelectTest, TreeListsAddChildrenByTheDepthRule)
{
    const struct {
        const char *name;
        std::vector<std::vector<int>> calls;   // id, parent
        std::vector<std::vector<int>> entries; // id, depth
    } cases[] = {
        {"missing parent", {{5, 7}}, {}},
        {"two parents", {{7, -1}, {7, -1}, {5, 7}}, {{7, 0}, {7, 0}, {5, 1}, {5, 1}}},
        {"own id", {{3, -1}, {3, 3}}, {{3, 0}, {3, 1}}},
        {"grandchild", {{1, -1}, {2, 1}, {3, 2}, {4, -1}}, {{1, 0}, {2, 1}, {3, 2}, {4, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        zu_twinboxtreeselect *tree = zu_winbox_createtreeselect();
        ASSERT_NE(tree, nullptr);
        for (const auto &call : c.calls)
            EXPECT_EQ(zu_winbox_addtreeselect(tree, call[0], ("n" + std::to_string(call[0])).c_str(), call[1]),
                      call[0]);
        ASSERT_EQ(zu_winbox_getnbtreeselect(tree), (int)c.entries.size());
        for (int i = 0; i < (int)c.entries.size(); i++) {
            int32_t id = -1, depth = -1;
            tstr text;
            zu_winbox_gettreeselect(tree, i, &id, text, &depth);
            EXPECT_EQ(id, c.entries[i][0]);
            EXPECT_EQ(depth, c.entries[i][1]);
            EXPECT_EQ(std::string(text), "n" + std::to_string(id));
            EXPECT_EQ(tree->ptrentry[i].position, i);
            EXPECT_EQ(tree->ptrentry[i].expanded, 0);
        }
        int32_t id = -1, depth = -1;
        tstr text = "junk";
        zu_winbox_gettreeselect(tree, (int)c.entries.size(), &id, text, &depth);
        EXPECT_EQ(id, 0);
        EXPECT_EQ(depth, 0);
        EXPECT_STREQ(text, "");
        zu_winbox_closetreeselect(tree);
    }
    EXPECT_EQ(zu_winbox_addtreeselect(nullptr, 1, "x", -1), -1);
    EXPECT_EQ(zu_winbox_getnbtreeselect(nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WinboxSelectTest, ZU_WINBOX_TEST_SIZES);

// The sort gives the order of the insertion sort it replaces (an entry
// moves in front of every entry whose text is not smaller), also for
// prefixes, punctuation between the capitals and the small letters, and
// bytes above 127.
class WinboxSelectSortTest : public ZuDriverTest {};

TEST_F(WinboxSelectSortTest, OrderIsTheInsertionSorts)
{
    std::vector<std::string> texts;
    const char *const parts[] = {"a", "A", "b", "_", "[", "|", "Z", "z", "\x80", "\xE9", "\xC9", " ", "0"};
    uint32_t seed = 7;
    for (int i = 0; i < 400; i++) {
        std::string t;
        seed = seed * 1103515245u + 12345u;
        for (int n = (int)((seed >> 16) % 4); n >= 0; n--) {
            seed = seed * 1103515245u + 12345u;
            t += parts[(seed >> 16) % 13];
        }
        texts.push_back(t);
    }
    std::vector<twinboxselect> expected(texts.size());
    for (size_t i = 0; i < texts.size(); i++) {
        zu_winbox_addselect(0, texts[i].c_str(), 0);
        expected[i] = ptr_twinbox.ptrselect[i];
    }
    twinboxselect spare;
    zu_array_sort((int)expected.size(), expected.data(), (int)sizeof(twinboxselect),
                  [](void *a, void *b, void *) {
                      return (int)(zu_str_cmpcase(static_cast<twinboxselect *>(a)->text,
                                                  static_cast<twinboxselect *>(b)->text) >= 0);
                  },
                  &spare, nullptr);
    zu_winbox_sortselect();
    ASSERT_EQ(zu_winbox_getnbselect(), (int)texts.size());
    for (size_t i = 0; i < texts.size(); i++)
        EXPECT_EQ(ptr_twinbox.ptrselect[i].position, expected[i].position) << i;
    zu_winbox_freeselect();
}

// Scripts read entries through their own variables; the tree operations
// report a null list.
class WinboxSelectScriptTest : public ZuScriptCallTest {
  protected:
    void run(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_testrun("select", operation, args, zu_winbox_ginstall);
    }
};

TEST_F(WinboxSelectScriptTest, GettersWriteBackAndNullTreesAreReported)
{
    static tstr text;
    zu_winbox_addselect(4, "four", 0x1234);
    zu_winbox_addselect(5, "five", 0x4321);
    run("zu_winbox_getselect", {zu_testint(1), zu_testregister('d', 5), zu_testpointer(text), zu_testregister('d', 6)});
    EXPECT_EQ((int32_t)zu_testregistervalue(3 * 5), 5);
    EXPECT_EQ((int32_t)zu_testregistervalue(3 * 6), 0x4321);
    EXPECT_STREQ(text, "five");
    run("zu_winbox_getnbselect", {});
    EXPECT_EQ(zu_wex_getvariabledresult(), 2);
    run("zu_winbox_freeselect", {});
    EXPECT_EQ(zu_winbox_getnbselect(), 0);
    for (const char *operation : {"zu_winbox_addtreeselect", "zu_winbox_getnbtreeselect", "zu_winbox_gettreeselect",
                                  "zu_winbox_closetreeselect"}) {
        zu_winbox_printconsol("marker");
        run(operation, {zu_testpointer(nullptr), zu_testint(1), zu_testpointer(text), zu_testint(-1)});
        EXPECT_EQ(zu_wex_getvariabledresult(), 0) << operation;
        EXPECT_NE(zu_test_consollines(1)[0], "marker") << operation;
    }
}

} // namespace
