// The script outline of a document and the outline dialog: the sections and
// texts made from declaration lines, and folding, unfolding and picking.
#include "zu_testwinbox.h"

#include "zu_str.h"

#include <string>
#include <vector>

namespace {

// Builds script outlines from documents and compares them as lists of depth and text, then answers
// or clicks through the outline dialog. The function entries flattens a tree into such a list, and
// the operators let the test library compare and print it. Both fixtures start from an installed
// toolkit or window test base, and answers or clicks are queued before the dialog call, which
// takes them while it runs.
struct outlineentry {
    int depth;
    std::string text;
    bool operator==(const outlineentry &o) const { return depth == o.depth && text == o.text; }
};

std::ostream &operator<<(std::ostream &out, const outlineentry &e) { return out << e.depth << ":" << e.text; }

// Reads the tree by index, so the order of the entries is compared too. The ids are dropped here
// and have a test of their own.
std::vector<outlineentry> entries(zu_twinboxtreeselect *tree)
{
    std::vector<outlineentry> list;
    for (int i = 0; i < zu_winbox_getnbtreeselect(tree); i++) {
        int32_t id = 0, depth = 0;
        tstr text;
        zu_winbox_gettreeselect(tree, i, &id, text, &depth);
        list.push_back({depth, text});
    }
    return list;
}

class WinboxOutlineDocumentTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        ASSERT_EQ(zu_test_installtoolkit(), 0);
    }
};

TEST_F(WinboxOutlineDocumentTest, SectionsHoldTheDeclaredNamesInLineOrder)
{
    // Keywords are found in either case and after leading blanks. A function needs a name after
    // its return type, and of its parameters the names alone are kept:
    // "int,name,type1,param1,type2,param2" gives "name(param1,param2)".
    const struct {
        const char *line;
        const char *section; // null: the line adds nothing
        const char *text;
    } cases[] = {
        {"const MAXI,10", "Document const", "MAXI"},
        {"Define speed,4", "Document const", "speed"},
        {"ENUM colour", "Document const", "colour"},
        {"dim", nullptr, nullptr},
        {"DIM x", "Document variable", "x"},
        {"  dim name,tstr", "Document variable", "name"},
        {"declarefunction int,f", "Document function", "f()"},
        {"declareexternfunction int,name,type1,param1,type2,param2", "Document function", "name(param1,param2)"},
        {"DeclareWexFunction void,run,int,n", "Document function", "run(n)"},
        {"declarefunction int", nullptr, nullptr},
        {"// const commented", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"function main", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        zu_twbtexteditor *d = zu_testdocument({c.line});
        zu_twinboxtreeselect *tree = zu_winbox_texteditorcreatetreeselect(d);
        std::vector<outlineentry> want;
        // Adds a title at depth 0 and, if the case belongs under it, its name at depth 1. A line
        // that adds nothing thus still expects the three empty sections.
        auto section = [&](const char *title) {
            want.push_back({0, title});
            if (c.section != nullptr && std::string(c.section) == title) want.push_back({1, c.text});
        };
        section("Document const");
        section("Document variable");
        section("Document function");
        want.push_back({0, "Project basic"});
        EXPECT_EQ(entries(tree), want) << c.line;
        zu_winbox_closetreeselect(tree);
        zu_winbox_texteditorfree(d);
    }
}

TEST_F(WinboxOutlineDocumentTest, IdsGrowInOrderAndANullDocumentStartsWithTheProject)
{
    zu_twinboxtreeselect *none = zu_winbox_texteditorcreatetreeselect(nullptr);
    EXPECT_EQ(entries(none), (std::vector<outlineentry>{{0, "Project basic"}}));
    zu_winbox_closetreeselect(none);

    zu_twbtexteditor *d = zu_testdocument({"dim a", "const k,1", "dim b", "declarefunction int,g,int,x"});
    zu_winbox_texteditorcrunch(d, 2); // a packed document reads the same
    zu_twinboxtreeselect *tree = zu_winbox_texteditorcreatetreeselect(d);
    const std::vector<outlineentry> want = {
        {0, "Document const"},    {1, "k"},    {0, "Document variable"}, {1, "a"}, {1, "b"},
        {0, "Document function"}, {1, "g(x)"}, {0, "Project basic"}};
    EXPECT_EQ(entries(tree), want);
    // Starting from -1 means that the first id must be 0 or more.
    int32_t previous = -1;
    for (int i = 0; i < zu_winbox_getnbtreeselect(tree); i++) {
        int32_t id = 0, depth = 0;
        zu_winbox_gettreeselect(tree, i, &id, nullptr, &depth);
        EXPECT_GT(id, previous);
        previous = id;
    }
    zu_winbox_closetreeselect(tree);
    zu_winbox_texteditorfree(d);

    // This comes last because the trees above need the toolkit; without it creation returns null.
    zu_winbox_uninstall();
    EXPECT_EQ(zu_winbox_texteditorcreatetreeselect(nullptr), nullptr);
}

TEST_F(WinboxOutlineDocumentTest, AQueuedPositionAnswersWithoutOpening)
{
    zu_twinboxtreeselect *tree = zu_winbox_createtreeselect();
    zu_winbox_addtreeselect(tree, 7, "root", -1);
    zu_winbox_addtreeselect(tree, 8, "child", 7);
    // The answer is the index of an entry: "1" takes the second one and gives id 8. With two
    // entries "2" is past the end, and like an empty or non-numeric answer it returns -1 and
    // leaves id at -5 and the text empty.
    const struct {
        const char *answer;
        int result, id;
        const char *text;
    } cases[] = {{"1", 1, 8, "child"}, {"0", 0, 7, "root"}, {"2", -1, -5, ""}, {"", -1, -5, ""}, {"x", -1, -5, ""}};
    for (const auto &c : cases) {
        zu_winbox_pushanswer(c.answer);
        int32_t id = -5;
        tstr text = "";
        EXPECT_EQ(zu_winbox_treeselect(tree, "Tree", &id, text, -1, -1), c.result) << c.answer;
        EXPECT_EQ(id, c.id) << c.answer;
        EXPECT_STREQ(text, c.text) << c.answer;
        // The answer is used up even when it was refused, so it cannot reach a later dialog.
        EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    }
    // A null list takes nothing from the queue.
    zu_winbox_pushanswer("0");
    EXPECT_EQ(zu_winbox_treeselect(nullptr, "Tree", nullptr, nullptr, -1, -1), -1);
    EXPECT_EQ(zu_winbox_getnbanswer(), 1);
    zu_winbox_clearanswer();
    zu_winbox_closetreeselect(tree);
}

// The outline shown in a select-only editor: picking a mark unfolds its
// entry and shows the outline again, picking a text chooses the entry.
class WinboxOutlineDialogTest : public ZuWinboxTest {
  protected:
    static constexpr int X = 40, Y = 30;
    // The middle of column c of line l of the outline's text.
    void pick(int c, int l)
    {
        // The text starts at the window's position plus the skin's border or header, then 7 pixels
        // right and 23 down. A skin picture that is not there counts as 0.
        int ox = X + (ptr_twinbox.winborderleft != nullptr ? ptr_twinbox.winborderleft->sizex : 0) + 7;
        int oy = Y + (ptr_twinbox.winbutton != nullptr ? ptr_twinbox.winbutton->sizey : 0) + 23;
        idle(4);
        // A character cell is 8 by 12 pixels, and the added 2 and 5 keep the press inside it:
        // pick(4, 1) lies 34 right and 17 below the text's corner.
        click(ox + 8 * c + 2, oy + 12 * l + 5);
    }
};

TEST_P(WinboxOutlineDialogTest, AMarkUnfoldsAndATextChooses)
{
    zu_twinboxtreeselect *tree = zu_winbox_createtreeselect();
    zu_winbox_addtreeselect(tree, 1, "A", -1);
    zu_winbox_addtreeselect(tree, 2, "a1", 1);
    zu_winbox_addtreeselect(tree, 3, "B", -1);
    uint32_t before = zu_testscreenchecksum(0, 0, width, height);
    // Folded: "+ A" and "  B". The mark of A unfolds it: "- A", "    a1", "  B".
    pick(0, 0);
    pick(4, 1);
    int32_t id = -1;
    tstr text = "";
    EXPECT_EQ(zu_winbox_treeselect(tree, "Outline", &id, text, X, Y), 1);
    EXPECT_EQ(id, 2);
    EXPECT_STREQ(text, "a1");
    // The unfolded state is kept in the caller's tree and can still be read after the dialog has
    // closed.
    EXPECT_EQ(tree->ptrentry[0].expanded, 1);
    EXPECT_EQ(zu_testscreenchecksum(0, 0, width, height), before);
    EXPECT_FALSE(starved());
    zu_winbox_closetreeselect(tree);
}

INSTANTIATE_TEST_SUITE_P(Desktop, WinboxOutlineDialogTest, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

} // namespace
