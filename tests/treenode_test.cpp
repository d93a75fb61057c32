// Tree nodes: store indexes, link and unlink, children moved up when a node
// goes, refused links (other trees, roots, loops), the root's release
// callback after all its nodes, and a random walk that checks that no child
// reference ever outlives its node.
#include "zu_test.h"

#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_treenode.h"

#include <map>
#include <set>
#include <vector>

namespace {

struct TreenodeTest : ZuDriverTest {
    int baseline = 0;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_mem_nofreelist(); // every block its own, so that counts show leaks
        baseline = zu_lowmem_getnbusedblock();
    }
};

std::vector<zu_ttreenode *> children(zu_ttreenode *n)
{
    std::vector<zu_ttreenode *> v;
    for (int i = 0; i < zu_treenode_getnbchild(n); i++)
        v.push_back(zu_treenode_getchild(n, i));
    return v;
}

using Nodes = std::vector<zu_ttreenode *>;

TEST_F(TreenodeTest, NewRootIsEmpty)
{
    zu_ttreenode *root = zu_treenode_new();
    EXPECT_EQ(zu_treenode_gettype(root), 0);
    EXPECT_EQ(zu_treenode_getpointer(root), nullptr);
    EXPECT_EQ(zu_treenode_getroot(root), nullptr);
    EXPECT_EQ(zu_treenode_getparent(root), nullptr);
    EXPECT_EQ(zu_treenode_getnbchild(root), 0);
    EXPECT_EQ(zu_treenode_getnbnode(root), 0);
    EXPECT_EQ(zu_treenode_getnodeindex(root), 0);
    static int payload; // engine records keep 32-bit addresses: a static lies low
    zu_treenode_settype(root, 12);
    zu_treenode_setpointer(root, &payload);
    EXPECT_EQ(zu_treenode_gettype(root), 12);
    EXPECT_EQ(zu_treenode_getpointer(root), &payload);
    zu_treenode_free(root);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);
}

TEST_F(TreenodeTest, StoreIndexesFollowCreationLessDeletions)
{
    zu_ttreenode *root = zu_treenode_new();
    zu_ttreenode *a = zu_treenode_insertnode(root);
    zu_ttreenode *b = zu_treenode_insertnode(root);
    zu_ttreenode *c = zu_treenode_insertnode(root);
    EXPECT_EQ(zu_treenode_getroot(b), root);
    EXPECT_EQ(zu_treenode_getparent(b), root);
    EXPECT_EQ(zu_treenode_getnbchild(root), 0); // made, not linked
    EXPECT_EQ(zu_treenode_getnodeindex(a), 0);
    EXPECT_EQ(zu_treenode_getnodeindex(c), 2);
    EXPECT_EQ(zu_treenode_getindexednode(root, 1), b);

    for (int i : {-1, 3, INT32_MAX}) {
        zu_treenode_deletenode(root, i);
        EXPECT_EQ(zu_treenode_getindexednode(root, i), nullptr) << i;
    }
    EXPECT_EQ(zu_treenode_getnbnode(root), 3);
    zu_treenode_deletenode(root, 1);
    EXPECT_EQ(zu_treenode_getnodeindex(c), 1);
    EXPECT_EQ(zu_treenode_getindexednode(root, 1), c);
    zu_treenode_deletenode(root, 0);
    zu_treenode_deletenode(root, 0);
    EXPECT_EQ(zu_treenode_getnbnode(root), 0);
    EXPECT_EQ(root->nodestore, 0u); // the emptied store is released
    EXPECT_EQ(zu_treenode_getindexednode(root, 0), nullptr);
    zu_treenode_free(root);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);
}

TEST_F(TreenodeTest, LinkAndUnlinkMoveOneReference)
{
    zu_ttreenode *root = zu_treenode_new();
    zu_ttreenode *a = zu_treenode_insertnode(root);
    zu_ttreenode *b = zu_treenode_insertnode(root);
    zu_ttreenode *c = zu_treenode_insertnode(root);
    zu_treenode_link(root, a);
    zu_treenode_link(root, b);
    EXPECT_EQ(children(root), (Nodes{a, b}));
    EXPECT_EQ(zu_treenode_getchild(root, 2), nullptr);
    EXPECT_EQ(zu_treenode_getchild(root, -1), nullptr);

    zu_treenode_link(a, c);
    EXPECT_EQ(zu_treenode_getparent(c), a);
    EXPECT_EQ(children(a), (Nodes{c}));
    EXPECT_EQ(zu_treenode_isparent(root, c), 1);
    EXPECT_EQ(zu_treenode_isparent(a, c), 1);
    EXPECT_EQ(zu_treenode_isparent(b, c), 0);
    EXPECT_EQ(zu_treenode_isparent(c, c), 0);
    EXPECT_EQ(zu_treenode_isparent(c, a), 0);

    // Moving c under b takes it out of a, whose emptied array goes.
    zu_treenode_link(b, c);
    EXPECT_EQ(a->children, 0u);
    EXPECT_EQ(children(b), (Nodes{c}));

    zu_treenode_unlink(c);
    EXPECT_EQ(zu_treenode_getparent(c), root);
    EXPECT_EQ(children(root), (Nodes{a, b, c}));
    EXPECT_EQ(zu_treenode_getnbchild(b), 0);
    zu_treenode_unlink(c); // already at the top
    zu_treenode_unlink(root);
    EXPECT_EQ(children(root), (Nodes{a, b, c}));

    // Linking a child again moves it to the end; it is never held twice.
    zu_treenode_link(root, a);
    EXPECT_EQ(children(root), (Nodes{b, c, a}));
    zu_treenode_free(root);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);
}

TEST_F(TreenodeTest, LinksAcrossTreesToRootsOrIntoLoopsAreRefused)
{
    zu_ttreenode *root = zu_treenode_new();
    zu_ttreenode *other = zu_treenode_new();
    zu_ttreenode *a = zu_treenode_insertnode(root);
    zu_ttreenode *b = zu_treenode_insertnode(root);
    zu_ttreenode *x = zu_treenode_insertnode(other);
    zu_treenode_link(a, b);

    zu_treenode_link(a, x);        // another tree's node
    zu_treenode_link(other, a);    // into another tree
    zu_treenode_link(a, root);     // a root under its own node
    zu_treenode_link(root, other); // one root under another
    zu_treenode_link(a, a);        // a node under itself
    zu_treenode_link(b, a);        // a node under its own child
    zu_treenode_link(nullptr, a);
    zu_treenode_link(a, nullptr);
    EXPECT_EQ(children(a), (Nodes{b}));
    EXPECT_EQ(zu_treenode_getparent(a), root);
    EXPECT_EQ(zu_treenode_getnbchild(root), 0);
    EXPECT_EQ(zu_treenode_getnbchild(other), 0);
    EXPECT_EQ(zu_treenode_getnbchild(b), 0);
    EXPECT_EQ(zu_treenode_getparent(root), nullptr);
    EXPECT_EQ(zu_treenode_isparent(b, a), 0); // no loop to walk round
    zu_treenode_free(root);
    zu_treenode_free(other);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);
}

TEST_F(TreenodeTest, FreeingANodeMovesItsChildrenUpInOrder)
{
    zu_ttreenode *root = zu_treenode_new();
    zu_ttreenode *p = zu_treenode_insertnode(root);
    zu_ttreenode *a = zu_treenode_insertnode(root);
    zu_ttreenode *x = zu_treenode_insertnode(root);
    zu_ttreenode *y = zu_treenode_insertnode(root);
    zu_ttreenode *q = zu_treenode_insertnode(root);
    zu_treenode_link(root, p);
    zu_treenode_link(p, q);
    zu_treenode_link(p, a);
    zu_treenode_link(a, x);
    zu_treenode_link(a, y);

    zu_treenode_free(a);
    EXPECT_EQ(children(p), (Nodes{q, x, y}));
    EXPECT_EQ(zu_treenode_getparent(x), p);
    EXPECT_EQ(zu_treenode_getnbnode(root), 4);

    // A node held by the root goes from the root's children too.
    zu_treenode_free(p);
    EXPECT_EQ(children(root), (Nodes{q, x, y}));
    EXPECT_EQ(zu_treenode_getparent(y), root);
    EXPECT_EQ(zu_treenode_getnodeindex(y), 1); // p, a gone from p, a, x, y, q
    zu_treenode_free(root);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);
}

TEST_F(TreenodeTest, NodesMadeFromANodeGoWithIt)
{
    zu_ttreenode *root = zu_treenode_new();
    zu_ttreenode *a = zu_treenode_insertnode(root);
    zu_ttreenode *b = zu_treenode_insertnode(root);
    zu_ttreenode *n = zu_treenode_insertnode(a);
    zu_ttreenode *m = zu_treenode_insertnode(a);
    zu_treenode_insertnode(n); // a third level
    EXPECT_EQ(zu_treenode_getroot(n), a);
    EXPECT_EQ(zu_treenode_getnodeindex(m), 1);
    zu_treenode_link(a, n); // a node of a's own store
    zu_treenode_link(n, m); // within a's store
    zu_treenode_link(a, b); // of a's own tree
    zu_treenode_link(root, a);
    zu_treenode_link(b, n); // refused: n is in a's store, b is not a
    EXPECT_EQ(children(a), (Nodes{n, b}));

    zu_treenode_free(a);
    EXPECT_EQ(zu_treenode_getnbnode(root), 1);
    EXPECT_EQ(children(root), (Nodes{b}));
    EXPECT_EQ(zu_treenode_getnbchild(b), 0);
    zu_treenode_free(root);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);
}

int released;
int blocksatrelease;

void onrelease(void *)
{
    released++;
    blocksatrelease = zu_lowmem_getnbusedblock();
}

TEST_F(TreenodeTest, RootReleaseCallbackRunsOnceAfterAllItsNodes)
{
    static int owner;
    zu_ttreenode *root = zu_treenode_new();
    zu_treenode_setparentclass(root, &owner, onrelease);
    EXPECT_EQ(zu_treenode_getparentclass(root), &owner);
    for (int i = 0; i < 40; i++)
        zu_treenode_link(root, zu_treenode_insertnode(root)); // three chunks of nodes
    zu_ttreenode *n = zu_treenode_getindexednode(root, 5);
    zu_treenode_setparentclass(n, &owner, onrelease);
    zu_treenode_link(zu_treenode_insertnode(n), zu_treenode_insertnode(n));

    zu_treenode_free(n); // not a root: no callback
    EXPECT_EQ(released, 0);
    zu_treenode_free(root);
    EXPECT_EQ(released, 1);
    root = zu_treenode_new();
    zu_treenode_setparentclass(root, &owner, nullptr); // a parent without a callback
    zu_treenode_free(root);
    EXPECT_EQ(blocksatrelease, baseline + 1); // only the root itself was left
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);
}

// Every node of a tree, through the stores of the nodes made from nodes.
std::vector<zu_ttreenode *> allnodes(zu_ttreenode *root)
{
    std::vector<zu_ttreenode *> v{root};
    for (size_t k = 0; k < v.size(); k++)
        for (int i = 0; i < zu_treenode_getnbnode(v[k]); i++)
            v.push_back(zu_treenode_getindexednode(v[k], i));
    return v;
}

// Random operations on one tree, nodes made from nodes included; after
// each, every child reference points at a live node whose parent is the
// holder, each node is held at most once, and every parent chain ends at
// the root.
TEST_F(TreenodeTest, RandomEditsKeepReferencesSound)
{
    zu_sys_initrandom(1234);
    zu_ttreenode *root = zu_treenode_new();
    std::vector<zu_ttreenode *> nodes{root};
    for (int step = 0; step < 3000; step++) {
        zu_ttreenode *a = nodes[zu_sys_getrandom() % nodes.size()];
        zu_ttreenode *b = nodes[zu_sys_getrandom() % nodes.size()];
        switch (zu_sys_getrandom() % 7) {
        case 0:
        case 1:
            zu_treenode_insertnode(root);
            break;
        case 2:
            zu_treenode_insertnode(a);
            break;
        case 3:
            zu_treenode_link(a, b);
            break;
        case 4:
            zu_treenode_link(zu_treenode_getroot(b), b);
            break;
        case 5:
            zu_treenode_unlink(b);
            break;
        case 6:
            zu_treenode_free(a == root ? nullptr : a);
            break;
        }

        nodes = allnodes(root);
        std::set<zu_ttreenode *> live(nodes.begin(), nodes.end());
        std::map<zu_ttreenode *, int> held;
        for (zu_ttreenode *holder : nodes) {
            for (zu_ttreenode *c : children(holder)) {
                ASSERT_TRUE(live.count(c)) << "step " << step;
                ASSERT_EQ(zu_treenode_getparent(c), holder) << "step " << step;
                ASSERT_EQ(++held[c], 1) << "step " << step;
            }
        }
        for (zu_ttreenode *node : nodes) {
            int depth = 0;
            for (zu_ttreenode *p = node; p != root; p = zu_treenode_getparent(p)) {
                ASSERT_TRUE(live.count(p)) << "step " << step;
                ASSERT_LT(++depth, 10000) << "step " << step;
            }
        }
    }
    EXPECT_GT(nodes.size(), 100u);
    zu_treenode_free(root);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);
}

struct Call {
    bool error;
    int32_t d;
    void *a;
};

Call run(zu_twex *c)
{
    zu_treenode_ginstall(c);
    zu_winbox_printconsol("-");
    zu_wex_callengine(c, 0);
    auto lines = zu_test_consollines(6);
    Call r{lines[0] == "-" && lines[1] == "Wex execution error detected:", zu_wex_getvariabledresult(),
           zu_wex_getvariablearesult()};
    zu_wex_free(c);
    return r;
}

TEST_F(TreenodeTest, BindingsBuildATreeAndReportNullNodes)
{
    zu_ttreenode *root = static_cast<zu_ttreenode *>(run(zu_testcall("game", "zu_treenode_new", {})).a);
    ASSERT_NE(root, nullptr);
    zu_ttreenode *a =
        static_cast<zu_ttreenode *>(run(zu_testcall("game", "zu_treenode_insertnode", {zu_testpointer(root)})).a);
    ASSERT_NE(a, nullptr);
    run(zu_testcall("game", "zu_treenode_link", {zu_testpointer(root), zu_testpointer(a)}));
    run(zu_testcall("game", "zu_treenode_settype", {zu_testpointer(a), zu_testint(77)}));
    EXPECT_EQ(run(zu_testcall("game", "zu_treenode_getchild", {zu_testpointer(root), zu_testint(0)})).a, a);
    EXPECT_EQ(run(zu_testcall("game", "zu_treenode_gettype", {zu_testpointer(a)})).d, 77);
    EXPECT_EQ(run(zu_testcall("game", "zu_treenode_isparent", {zu_testpointer(root), zu_testpointer(a)})).d, 1);
    Call r = run(zu_testcall("game", "zu_treenode_isparent", {zu_testpointer(root), zu_testpointer(nullptr)}));
    EXPECT_FALSE(r.error); // only a null first argument is an error
    EXPECT_EQ(r.d, 0);
    run(zu_testcall("game", "zu_treenode_free", {zu_testpointer(root)}));
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);

    const char *ops[] = {"zu_treenode_ginstall",     "zu_treenode_getparentclass", "zu_treenode_setparentclass",
                         "zu_treenode_free",         "zu_treenode_gettype",        "zu_treenode_settype",
                         "zu_treenode_getpointer",   "zu_treenode_setpointer",     "zu_treenode_insertnode",
                         "zu_treenode_deletenode",   "zu_treenode_getnbnode",      "zu_treenode_getindexednode",
                         "zu_treenode_getnodeindex", "zu_treenode_getroot",        "zu_treenode_getparent",
                         "zu_treenode_getnbchild",   "zu_treenode_getchild",       "zu_treenode_isparent",
                         "zu_treenode_link",         "zu_treenode_unlink"};
    for (const char *op : ops) {
        Call r = run(zu_testcall("game", op, {zu_testpointer(nullptr), zu_testint(0)}));
        EXPECT_TRUE(r.error) << op;
        EXPECT_EQ(r.d, 0) << op;
    }
}

} // namespace
