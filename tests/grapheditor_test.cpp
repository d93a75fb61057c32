// The graph model: lists and their handles, the accessors' own bounds,
// node deletion renumbering links, pictures replaced by name and renumbered
// on deletion, references applied by the key rule, reachability, copy and
// release.
#include "zu_test.h"

#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_grapheditor.h"

#include <string>
#include <vector>

namespace {

// Checks the graph model by direct calls, without a screen or input. Each test fills a new graph g
// through the nodes and pictures helpers, changes it, and reads it back through the accessors.
// Elements refer to each other by index (links to nodes, nodes and events to pictures), so much of
// the checking is about those numbers staying right when a list changes.
class GraphModelTest : public ZuDriverTest {
  protected:
    zu_tgrapheditor *g = nullptr;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        g = zu_grapheditor_new();
    }
    void TearDown() override
    {
        // g may be null here, since one test frees it itself, so the free has to accept null.
        zu_grapheditor_free(g);
        ZuDriverTest::TearDown();
    }
    zu_tgrapheditornode *node(int i) { return zu_grapheditor_getindexednode(g, i); }
    // Call it on a graph without nodes: new nodes go to the end, but the names are given from
    // index 0, so older nodes would be renamed instead.
    void nodes(int n)
    {
        for (int i = 0; i < n; i++) {
            zu_grapheditor_insertnode(g);
            zu_grapheditor_nodesetname(node(i), ("n" + std::to_string(i)).c_str());
        }
    }
    // The graph keeps the very bitmap it is given, so nothing here frees them. Names must differ
    // even without regard to case, or a later picture replaces an earlier one.
    void pictures(std::vector<std::string> names)
    {
        for (const std::string &n : names)
            zu_grapheditor_insertbitmap(g, zu_bitmap_create(n.c_str(), 4, 4, 16));
    }
    // name=value|control for every key.
    static std::vector<std::string> keys(zu_tfield *f)
    {
        // The list keeps the field's key order, so comparing it checks order, values and controls
        // together. A key without a control ends in a bare bar, as in "a1=9|".
        std::vector<std::string> k;
        for (int i = 0; i < zu_field_getnbkey(f); i++)
            k.push_back(std::string(zu_field_getindexedkeyname(f, i)) + "=" + zu_field_getindexedkeyvalue(f, i) + "|" +
                        zu_field_getindexedkeycontrol(f, i));
        return k;
    }
};

TEST_F(GraphModelTest, NewGraphHoldsTheDefaults)
{
    int32_t c[4] = {};
    zu_grapheditor_getbackgroundcolor(g, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(std::vector<int>(c, c + 4), std::vector<int>({255, 255, 255, 255}));
    EXPECT_EQ(zu_grapheditor_getbackgroundbitmap(g), -1);
    EXPECT_STREQ(zu_grapheditor_getname(g), "");
    // Counts are not negative, so a sum of 0 means that all four lists are empty.
    EXPECT_EQ(zu_grapheditor_getnbnode(g) + zu_grapheditor_getnbref(g) + zu_grapheditor_getnbbitmap(g) +
                  zu_grapheditor_getnbevent(g),
              0);
    EXPECT_EQ(zu_grapheditor_getglobalnodesizex(g), 128);
    EXPECT_EQ(zu_grapheditor_getglobalnodesizey(g), 32);
    // The flag given as 5 must read back as 1, and it changes the size reported for nodes from 128
    // by 32 to 4 by 4.
    zu_grapheditor_settinynode(g, 5);
    EXPECT_EQ(zu_grapheditor_istinynode(g), 1);
    EXPECT_EQ(zu_grapheditor_getglobalnodesizex(g), 4);
    EXPECT_EQ(zu_grapheditor_getglobalnodesizey(g), 4);
}

// Null graphs and elements, and indices outside the lists.
TEST_F(GraphModelTest, NullHandlesAndIndicesOutsideGiveTheStatedAnswers)
{
    nodes(2);
    zu_grapheditor_insertevent(g);
    EXPECT_EQ(zu_grapheditor_getbackgroundbitmap(nullptr), -1);
    EXPECT_EQ(zu_grapheditor_eventgetbitmap(nullptr), -1);
    EXPECT_EQ(zu_grapheditor_getnbnode(nullptr), 0);
    EXPECT_EQ(zu_grapheditor_nodegetnblink(nullptr), 0);
    EXPECT_EQ(zu_grapheditor_istinynode(nullptr), 0);
    EXPECT_EQ(zu_grapheditor_copy(nullptr), nullptr);
    // With two nodes, 2 is the first index past the end. The deletes must do nothing at these
    // indices, which the counts after the loop confirm.
    for (int i : {-1, 2, 1000}) {
        EXPECT_EQ(zu_grapheditor_getindexednode(g, i), nullptr) << i;
        EXPECT_EQ(zu_grapheditor_getindexedevent(g, i), nullptr) << i;
        zu_grapheditor_deletenode(g, i);
        zu_grapheditor_deleteevent(g, i);
    }
    EXPECT_EQ(zu_grapheditor_getnbnode(g), 2);
    EXPECT_EQ(zu_grapheditor_getnbevent(g), 1);
    // Index-of: 0 for the first and for what is not in the list.
    zu_tgrapheditor *other = zu_grapheditor_new();
    zu_grapheditor_insertnode(other);
    // An answer of 0 is ambiguous, so a caller cannot use it to learn whether a node belongs to
    // the graph. Node 1 is asked for first because its answer can only come from a real match.
    EXPECT_EQ(zu_grapheditor_getnodeindex(g, node(1)), 1);
    EXPECT_EQ(zu_grapheditor_getnodeindex(g, zu_grapheditor_getindexednode(other, 0)), 0);
    EXPECT_EQ(zu_grapheditor_getnodeindex(g, nullptr), 0);
    zu_grapheditor_free(other);
    // By name: the first match, ignoring case.
    zu_grapheditor_nodesetname(node(0), "Twin");
    zu_grapheditor_nodesetname(node(1), "twin");
    EXPECT_EQ(zu_grapheditor_getnamednode(g, "TWIN"), node(0));
    EXPECT_EQ(zu_grapheditor_getnamednode(g, "none"), nullptr);
}

// A graph whose node 2 links to node 5, and a link of node 4 to node 3.
TEST_F(GraphModelTest, DeletingANodeRemovesItsIncomingLinksAndRenumbersTheRest)
{
    // Deleting node k drops the links to k, lowers targets above k by one and leaves those below
    // alone. With k = 3, the link from n4 to 3 goes and the one from n2 to 5 becomes 4; with k =
    // 5, the target 3 stays.
    struct {
        int deleted;
        std::vector<int> targetsof2; // targets of the node that was node 2
        std::vector<int> targetsof4;
    } cases[] = {
        {3, {4}, {}},    // the link to 3 goes, 5 becomes 4
        {5, {}, {3}},    // the link to 5 goes
        {0, {4}, {2}},   // everything moves down
        {6, {5}, {3}},   // past every target: nothing changes
    };
    for (const auto &c : cases) {
        // Each row starts from an empty node list, which nodes() needs to name the seven from n0.
        zu_grapheditor_freenode(g);
        nodes(7);
        zu_grapheditor_nodeinsertlink(g, node(2), 5);
        zu_grapheditor_nodeinsertlink(g, node(4), 3);
        zu_grapheditor_deletenode(g, c.deleted);
        // The nodes are found by name because their own indices move too: after node 0 is deleted,
        // n2 stands at index 1.
        auto targets = [this](const char *name) {
            std::vector<int> t;
            zu_tgrapheditornode *n = zu_grapheditor_getnamednode(g, name);
            // A name that is not found gives a null node, whose link count is 0, so a lost node
            // would look like one without links.
            for (int i = 0; i < zu_grapheditor_nodegetnblink(n); i++)
                t.push_back(zu_grapheditor_linkgettargetnode(zu_grapheditor_nodegetindexedlink(n, i)));
            return t;
        };
        EXPECT_EQ(zu_grapheditor_getnbnode(g), 6) << c.deleted;
        // The guards are for rows that delete node 2 or 4 itself, whose links go with it and leave
        // nothing to compare.
        if (c.deleted != 2) {
            EXPECT_EQ(targets("n2"), c.targetsof2) << c.deleted;
        }
        if (c.deleted != 4) {
            EXPECT_EQ(targets("n4"), c.targetsof4) << c.deleted;
        }
    }
}

TEST_F(GraphModelTest, LinksNameOnlyOtherNodesOfTheirGraph)
{
    nodes(3);
    // Inserting: no link to itself, none past the nodes.
    for (int target : {0, 3, -1, 1})
        zu_grapheditor_nodeinsertlink(g, node(0), target);
    // Of the targets 0, 3, -1 and 1 only the last is accepted: 0 is the source itself, and 3 is
    // one past the last index, 2.
    ASSERT_EQ(zu_grapheditor_nodegetnblink(node(0)), 1);
    zu_tgrapheditorlink *l = zu_grapheditor_nodegetindexedlink(node(0), 0);
    int32_t c[4] = {};
    zu_grapheditor_linkgetcolor(l, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(std::vector<int>(c, c + 4), std::vector<int>({255, 0, 128, 0}));
    EXPECT_NE(zu_grapheditor_linkgetfield(l), nullptr);
    // Setting: a target that names no node is refused.
    struct {
        int target;
        int stored;
    } cases[] = {{2, 2}, {3, 2}, {-1, 2}, {1000, 2}, {1, 1}};
    for (const auto &s : cases) {
        // The setter is given no graph, yet it must refuse 3 in a graph of three nodes.
        zu_grapheditor_linksettargetnode(l, s.target);
        EXPECT_EQ(zu_grapheditor_linkgettargetnode(l), s.stored) << s.target;
    }
}

TEST_F(GraphModelTest, ReachabilityFollowsLinksAndEndsOnCycles)
{
    // a -> b -> a, b -> c; d alone.
    nodes(4);
    zu_grapheditor_nodeinsertlink(g, node(0), 1);
    zu_grapheditor_nodeinsertlink(g, node(1), 0);
    zu_grapheditor_nodeinsertlink(g, node(1), 2);
    // Node 0 to 2 takes two steps, and 2 to 0 fails because links run one way. Node 0 is not its
    // own parent although the cycle leads back to it. Looking for node 3 from 0 exhausts the
    // cycle, so a walk that did not notice visited nodes would never end.
    struct {
        int from, to, parent;
    } cases[] = {{0, 1, 1}, {1, 0, 1}, {0, 0, 0}, {0, 2, 1}, {2, 0, 0}, {0, 3, 0}, {3, 3, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(zu_grapheditor_nodeisparent(g, node(c.from), node(c.to)), c.parent) << c.from << "->" << c.to;
    EXPECT_EQ(zu_grapheditor_nodeisparent(g, nullptr, node(0)), 0);
    EXPECT_EQ(zu_grapheditor_nodeisparent(nullptr, node(0), node(1)), 0);
}

TEST_F(GraphModelTest, PictureSettersKeepTheirOwnBounds)
{
    pictures({"a", "b", "c"});
    zu_grapheditor_insertevent(g);
    nodes(1);
    zu_grapheditor_insertref(g);
    zu_tgrapheditorevent *e = zu_grapheditor_getindexedevent(g, 0);
    zu_tgrapheditorref *r = zu_grapheditor_getindexedref(g, 0);
    // With three pictures the valid values are -1, for none, to 2. Given 7, the event takes the
    // nearest valid index, 2, while the others refuse it and keep their 1. Given -5, the event
    // falls to -1 and the others again keep 1.
    struct {
        int given;
        int event;   // clamped
        int checked; // node, reference and background: kept from before when out of range
    } cases[] = {{7, 2, 1}, {-5, -1, 1}, {3, 2, 1}, {2, 2, 2}, {-1, -1, -1}, {0, 0, 0}};
    for (const auto &c : cases) {
        // Put back to 1 before each row, so that a refused value shows as 1 and not as what the
        // row before left.
        zu_grapheditor_nodesetbitmap(g, node(0), 1);
        zu_grapheditor_refsetbitmap(g, r, 1);
        zu_grapheditor_setbackgroundbitmap(g, 1);
        zu_grapheditor_eventsetbitmap(g, e, c.given);
        zu_grapheditor_nodesetbitmap(g, node(0), c.given);
        zu_grapheditor_refsetbitmap(g, r, c.given);
        zu_grapheditor_setbackgroundbitmap(g, c.given);
        EXPECT_EQ(zu_grapheditor_eventgetbitmap(e), c.event) << c.given;
        EXPECT_EQ(zu_grapheditor_nodegetbitmap(node(0)), c.checked) << c.given;
        EXPECT_EQ(zu_grapheditor_refgetbitmap(r), c.checked) << c.given;
        EXPECT_EQ(zu_grapheditor_getbackgroundbitmap(g), c.checked) << c.given;
    }
    zu_grapheditor_freebitmap(g);
    // With no pictures the last valid index is 0 - 1 = -1, so the clamp turns 4 into "no picture".
    zu_grapheditor_eventsetbitmap(g, e, 4);
    EXPECT_EQ(zu_grapheditor_eventgetbitmap(e), -1);
    // Only the event clamps its colour.
    zu_grapheditor_eventsetcolor(e, 300, -4, 12, 255);
    // The node keeps 300 and -4 as given, so code reading a node's colour cannot count on the
    // range 0 to 255.
    zu_grapheditor_nodesetcolor(node(0), 300, -4, 12, 255);
    int32_t ec[4] = {}, nc[4] = {};
    zu_grapheditor_eventgetcolor(e, &ec[0], &ec[1], &ec[2], &ec[3]);
    zu_grapheditor_nodegetcolor(node(0), &nc[0], &nc[1], &nc[2], &nc[3]);
    EXPECT_EQ(std::vector<int>(ec, ec + 4), std::vector<int>({255, 0, 12, 255}));
    EXPECT_EQ(std::vector<int>(nc, nc + 4), std::vector<int>({300, -4, 12, 255}));
}

TEST_F(GraphModelTest, PicturesAreReplacedByNameAndRenumberedWhenDeleted)
{
    pictures({"a", "b", "c"});
    // Same name in another case: replaced in place.
    zu_tbitmap *again = zu_bitmap_create("B", 8, 8, 16);
    // "B" matches "b" at index 1, so the count stays at 3, and "c" keeps index 2 along with
    // anything that refers to it.
    zu_grapheditor_insertbitmap(g, again);
    EXPECT_EQ(zu_grapheditor_getnbbitmap(g), 3);
    EXPECT_EQ(zu_grapheditor_getindexedbitmap(g, 1), again);
    EXPECT_EQ(zu_grapheditor_getnamedbitmap(g, "c"), zu_grapheditor_getindexedbitmap(g, 2));
    EXPECT_EQ(zu_grapheditor_getbitmapindex(g, again), 1);

    nodes(3);
    zu_grapheditor_insertevent(g);
    // Node i shows picture i. Deleting picture 1 must leave node 0 alone, set node 1 and the
    // background to -1, and move node 2 and the event from 2 to 1.
    for (int i = 0; i < 3; i++)
        zu_grapheditor_nodesetbitmap(g, node(i), i);
    zu_grapheditor_eventsetbitmap(g, zu_grapheditor_getindexedevent(g, 0), 2);
    zu_grapheditor_setbackgroundbitmap(g, 1);
    zu_grapheditor_deletebitmap(g, 1);
    EXPECT_EQ(zu_grapheditor_getnbbitmap(g), 2);
    EXPECT_EQ(zu_grapheditor_nodegetbitmap(node(0)), 0);
    EXPECT_EQ(zu_grapheditor_nodegetbitmap(node(1)), -1);
    EXPECT_EQ(zu_grapheditor_nodegetbitmap(node(2)), 1);
    EXPECT_EQ(zu_grapheditor_eventgetbitmap(zu_grapheditor_getindexedevent(g, 0)), 1);
    EXPECT_EQ(zu_grapheditor_getbackgroundbitmap(g), -1);
    // Emptying the whole list must also clear the users, or they would keep indices into a list
    // that has no entries.
    zu_grapheditor_freebitmap(g);
    EXPECT_EQ(zu_grapheditor_nodegetbitmap(node(0)), -1);
    EXPECT_EQ(zu_grapheditor_nodegetbitmap(node(2)), -1);
}

// A reference of type T with keys a1, b1, c1 applied to a node of type T
// whose keys are c1, a1, x1, b1, z1.
TEST_F(GraphModelTest, ReferencesBringNodeKeysIntoTheirOrder)
{
    zu_grapheditor_insertref(g);
    zu_tgrapheditorref *r = zu_grapheditor_getindexedref(g, 0);
    zu_grapheditor_refsettype(r, "T");
    zu_grapheditor_refsetcolor(r, 1, 2, 3, 4);
    pictures({"p"});
    zu_grapheditor_refsetbitmap(g, r, 0);
    for (const char *k : {"a1", "b1", "c1"})
        zu_field_insertkey(zu_grapheditor_refgetfield(r), k, "5", "int1");
    nodes(1);
    // The lower-case type still matches the reference's "T".
    zu_grapheditor_nodesettype(node(0), "t");
    // The value 9 and the empty control mark the node's own keys, against 5 and int1 from the
    // reference, so the result shows where each part came from.
    for (const char *k : {"c1", "a1", "x1", "b1", "z1"})
        zu_field_insertkey(zu_grapheditor_nodegetfield(node(0)), k, "9", "");
    zu_grapheditor_updatereference(g);
    // x1 and z1 go because the reference lacks them. c1 stood ahead of a1, out of the reference's
    // order, and comes out last with the reference's 5 and int1, its own 9 lost. a1 and b1 keep
    // their 9, and as yet no control.
    EXPECT_EQ(keys(zu_grapheditor_nodegetfield(node(0))), std::vector<std::string>({"a1=9|", "b1=9|", "c1=5|int1"}));
    int32_t c[4] = {};
    zu_grapheditor_nodegetcolor(node(0), &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(std::vector<int>(c, c + 4), std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(zu_grapheditor_nodegetbitmap(node(0)), 0);
    // Now the keys already stand in the reference's order, so the second pass keeps every value
    // and only fills in the controls of a1 and b1. One pass is therefore not always the final
    // state.
    zu_grapheditor_updatereference(g);
    EXPECT_EQ(keys(zu_grapheditor_nodegetfield(node(0))),
              std::vector<std::string>({"a1=9|int1", "b1=9|int1", "c1=5|int1"}));
}

TEST_F(GraphModelTest, ReferencesReachLinksAndLeaveOtherTypesAlone)
{
    zu_grapheditor_insertref(g);
    zu_tgrapheditorref *r = zu_grapheditor_getindexedref(g, 0);
    zu_grapheditor_refsettype(r, "road");
    zu_grapheditor_refsetcolor(r, 9, 8, 7, 6);
    zu_field_insertkey(zu_grapheditor_refgetfield(r), "toll", "3", "int1");
    nodes(2);
    zu_grapheditor_nodeinsertlink(g, node(0), 1);
    zu_grapheditor_nodeinsertlink(g, node(1), 0);
    zu_tgrapheditorlink *road = zu_grapheditor_nodegetindexedlink(node(0), 0);
    zu_tgrapheditorlink *path = zu_grapheditor_nodegetindexedlink(node(1), 0);
    // Upper case again, to show that link types are matched without regard to case.
    zu_grapheditor_linksettype(road, "ROAD");
    zu_grapheditor_linksettype(path, "path");
    // A null field takes nothing.
    zu_field_free(zu_grapheditor_linkgetfield(path));
    // The old field was freed by hand just before, so the setter must only store the new pointer;
    // freeing the old one as well would be a double free.
    zu_grapheditor_linksetfield(path, nullptr);
    zu_grapheditor_updatereference(g);
    EXPECT_EQ(keys(zu_grapheditor_linkgetfield(road)), std::vector<std::string>({"toll=3|int1"}));
    EXPECT_EQ(zu_grapheditor_linkgetfield(path), nullptr);
    int32_t c[4] = {};
    zu_grapheditor_linkgetcolor(road, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(std::vector<int>(c, c + 4), std::vector<int>({9, 8, 7, 6}));
    zu_grapheditor_linkgetcolor(path, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(std::vector<int>(c, c + 4), std::vector<int>({255, 0, 128, 0}));
    // A null reference field empties the fields of its type.
    zu_field_free(zu_grapheditor_refgetfield(r));
    // As with the link, the old field is freed first and the setter only replaces the pointer. The
    // update then takes the toll key away from the road link.
    zu_grapheditor_refsetfield(r, nullptr);
    zu_grapheditor_updatereference(g);
    EXPECT_EQ(zu_field_getnbkey(zu_grapheditor_linkgetfield(road)), 0);
}

// The callback receives nothing but the parent pointer, so it leaves its count and that pointer in
// globals for the test to read.
int releases = 0;
void *released = nullptr;
void release(void *parent)
{
    releases++;
    released = parent;
}

TEST_F(GraphModelTest, FreeingACopyLeavesTheSourceWhole)
{
    // Only the address of owner matters: the callback records it and never reads through it.
    int owner = 0;
    zu_grapheditor_setparentclass(g, &owner, release);
    zu_grapheditor_setname(g, "source");
    pictures({"a"});
    nodes(2);
    zu_grapheditor_nodeinsertlink(g, node(0), 1);
    zu_field_insertkey(zu_grapheditor_nodegetfield(node(0)), "k", "v", "");
    zu_grapheditor_insertref(g);
    zu_grapheditor_insertevent(g);
    zu_grapheditor_eventsetname(zu_grapheditor_getindexedevent(g, 0), "ev");

    zu_tgrapheditor *copy = zu_grapheditor_copy(g);
    // The copy has no parent, so freeing it must not call release; otherwise the owner would be
    // told that its graph is gone while the source still lives.
    EXPECT_EQ(zu_grapheditor_getparentclass(copy), nullptr);
    EXPECT_NE(zu_grapheditor_getindexedbitmap(copy, 0), zu_grapheditor_getindexedbitmap(g, 0));
    EXPECT_NE(zu_grapheditor_nodegetfield(zu_grapheditor_getindexednode(copy, 0)), zu_grapheditor_nodegetfield(node(0)));
    EXPECT_STREQ(zu_grapheditor_eventgetname(zu_grapheditor_getindexedevent(copy, 0)), "ev");
    // Set to zero just before the copy is freed, so the two checks tell the copy's release from
    // the source's.
    releases = 0;
    zu_grapheditor_free(copy);
    EXPECT_EQ(releases, 0);
    // The source still reads whole (AddressSanitizer sees any shared part).
    EXPECT_STREQ(zu_field_getindexedkeyvalue(zu_grapheditor_nodegetfield(node(0)), 0), "v");
    EXPECT_EQ(zu_grapheditor_nodegetnblink(node(0)), 1);
    EXPECT_EQ(zu_bitmap_getsizex(zu_grapheditor_getindexedbitmap(g, 0)), 4);
    EXPECT_STREQ(zu_grapheditor_eventgetname(zu_grapheditor_getindexedevent(g, 0)), "ev");
    zu_grapheditor_free(g);
    // Cleared so that TearDown does not free the same graph again.
    g = nullptr;
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(released, &owner);
}

TEST_F(GraphModelTest, NewElementsTakeTheirDefaults)
{
    zu_grapheditor_insertevent(g);
    zu_tgrapheditorevent *e = zu_grapheditor_getindexedevent(g, 0);
    // The starting values differ from the expected position 0, 0 and size 8, 8, so a getter that
    // writes nothing would be caught.
    int32_t x = 1, y = 1, w = 0, h = 0, c[4] = {};
    zu_grapheditor_eventgetpos(e, &x, &y);
    zu_grapheditor_eventgetsize(e, &w, &h);
    zu_grapheditor_eventgetcolor(e, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({0, 0, 8, 8}));
    EXPECT_EQ(std::vector<int>(c, c + 4), std::vector<int>({255, 0, 128, 0}));
    EXPECT_EQ(zu_grapheditor_eventgetbitmap(e), -1);
    nodes(1);
    // c still holds the event's 255, 0, 128, 0, so the four zeros must have been written by this
    // call.
    zu_grapheditor_nodegetcolor(node(0), &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(std::vector<int>(c, c + 4), std::vector<int>({0, 0, 0, 0}));
    EXPECT_EQ(zu_grapheditor_nodegetbitmap(node(0)), -1);
    EXPECT_NE(zu_grapheditor_nodegetfield(node(0)), nullptr);
    zu_grapheditor_freeevent(g);
    EXPECT_EQ(zu_grapheditor_getnbevent(g), 0);
    // An emptied list must still accept new elements, and count them from 1 again.
    zu_grapheditor_insertevent(g);
    EXPECT_EQ(zu_grapheditor_getnbevent(g), 1);
}

} // namespace
