// Intrusive list: linking at the head, before and after a node, unlinking,
// and the script bindings that pass the head by value or by address.
#include "zu_test.h"

#include "zu_list.h"

#include <cstring>
#include <vector>

namespace {

// Nodes hold 32-bit links, so they live in static storage (below 4 GiB).
zu_tlist node[5];
// Static like the nodes, because the bindings that change it in place receive its address from a
// script.
zu_tlisthead head;

struct ListTest : ::testing::Test {
    void SetUp() override
    {
        // Nodes and head are shared by all tests, so links left by the test before must be
        // cleared.
        memset(node, 0, sizeof node);
        head.address = 0;
    }

    // Walks forward from the head, checking every back link on the way.
    std::vector<int> order()
    {
        std::vector<int> seen;
        zu_tlist *previous = nullptr;
        // Only five nodes exist; the limit of ten ends the walk if a wrong link closes the list
        // into a ring.
        for (zu_tlist *n = head.get(); n != nullptr && seen.size() < 10; n = zu_list_getnext(n)) {
            // In these names "last" is the node before, so it is null at the head.
            EXPECT_EQ(zu_list_getlast(n), previous);
            seen.push_back(static_cast<int>(n - node));
            previous = n;
        }
        return seen;
    }
};

TEST_F(ListTest, AddLinksAtTheHead)
{
    zu_list_add(&head, &node[0]);
    EXPECT_EQ(head.get(), &node[0]);
    EXPECT_EQ(zu_list_getlast(&node[0]), nullptr);
    EXPECT_EQ(zu_list_getnext(&node[0]), nullptr);
    zu_list_add(&head, &node[1]);
    zu_list_add(&head, &node[2]);
    EXPECT_EQ(order(), (std::vector<int>{2, 1, 0}));

    zu_list_init(&head);
    EXPECT_FALSE(head);
    // A null head or node is ignored, and the head emptied above stays empty.
    zu_list_init(nullptr);
    zu_list_add(nullptr, &node[3]);
    zu_list_add(&head, nullptr);
    EXPECT_FALSE(head);
}

TEST_F(ListTest, AddLastLinksBeforeANode)
{
    zu_list_add(&head, &node[0]);
    zu_list_add(&head, &node[1]); // 1 0
    // Linking before the first node has to move the head as well, which is why this call takes the
    // head.
    zu_list_addlast(&head, &node[1], &node[2]);
    EXPECT_EQ(head.get(), &node[2]);
    EXPECT_EQ(order(), (std::vector<int>{2, 1, 0}));
    zu_list_addlast(&head, &node[0], &node[3]);
    EXPECT_EQ(order(), (std::vector<int>{2, 1, 3, 0}));
    // Adding a null node leaves the order unchanged.
    zu_list_addlast(&head, &node[0], nullptr);
    EXPECT_EQ(order(), (std::vector<int>{2, 1, 3, 0}));
}

TEST_F(ListTest, AddNextLinksAfterANode)
{
    zu_list_add(&head, &node[0]);
    // Takes no head: a node linked after another can never become the first.
    zu_list_addnext(&node[0], &node[1]);
    EXPECT_EQ(order(), (std::vector<int>{0, 1}));
    zu_list_addnext(&node[0], &node[2]);
    EXPECT_EQ(order(), (std::vector<int>{0, 2, 1}));
    zu_list_addnext(&node[1], &node[3]); // after the last
    EXPECT_EQ(order(), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(zu_list_getnext(&node[3]), nullptr);
}

TEST_F(ListTest, DeleteKeepsTheNodesOwnLinks)
{
    zu_list_add(&head, &node[0]);
    zu_list_delete(&head, &node[0]);
    EXPECT_FALSE(head);

    // Each add goes to the front, so counting down builds the order 0 1 2 3.
    for (int i = 3; i >= 0; i--)
        zu_list_add(&head, &node[i]); // 0 1 2 3
    zu_list_delete(&head, &node[0]);
    EXPECT_EQ(head.get(), &node[1]);
    EXPECT_EQ(zu_list_getlast(&node[1]), nullptr);
    // The removed node still points to its old neighbours, so a walk can delete the node it stands
    // on and go on from it.
    EXPECT_EQ(zu_list_getnext(&node[0]), &node[1]);
    zu_list_delete(&head, &node[2]);
    EXPECT_EQ(order(), (std::vector<int>{1, 3}));
    EXPECT_EQ(zu_list_getlast(&node[2]), &node[1]);
    EXPECT_EQ(zu_list_getnext(&node[2]), &node[3]);
    // Removing the tail must end the list at node 1, with no link left to node 3.
    zu_list_delete(&head, &node[3]);
    EXPECT_EQ(order(), (std::vector<int>{1}));
}

TEST_F(ListTest, PayloadAndNullNodes)
{
    int payload = 7;
    zu_list_setpointer(&node[0], &payload);
    EXPECT_EQ(zu_list_getpointer(&node[0]), &payload);
    // A null node takes no payload and reads as null, as do both of its links.
    zu_list_setpointer(nullptr, &payload);
    EXPECT_EQ(zu_list_getpointer(nullptr), nullptr);
    EXPECT_EQ(zu_list_getlast(nullptr), nullptr);
    EXPECT_EQ(zu_list_getnext(nullptr), nullptr);
}

class ListBinding : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        memset(node, 0, sizeof node);
        head.address = 0;
    }
    // Runs one list operation as a script call. The result is fetched before the script is freed,
    // and null heads are reported on the console.
    void call(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_twex *c = zu_testcall("listclass", operation, args);
        zu_list_ginstall(c);
        zu_wex_callengine(c, 0);
        result = zu_wex_getvariablearesult();
        zu_wex_free(c);
    }
    void *result = nullptr;
};

// add and addlast get the head by value and write the new head back.
TEST_F(ListBinding, HeadPassedByValueComesBack)
{
    zu_list_add(&head, &node[0]);
    // The head goes in a script register, not as a constant, so that the operation has somewhere
    // to write the new head. Register 'a' 5 is variable 3 * 5 + 2 = 17.
    zu_twex *c = zu_testcall("listclass", "zu_list_add", {zu_testregister('a', 5), zu_testpointer(&node[1])});
    zu_list_ginstall(c);
    // Loaded after the call is built and before it runs, so the operation sees the current head.
    ptr_twexcontainer.variable[3 * 5 + 2].value = head.address;
    zu_wex_callengine(c, 0);
    // The C++ head isn't changed by this call; the new first node appears in the register only.
    EXPECT_EQ(zu_testregistervalue(3 * 5 + 2), zu_addr32(&node[1]));
    zu_wex_free(c);
    EXPECT_EQ(zu_list_getnext(&node[1]), &node[0]);
    EXPECT_EQ(zu_list_getlast(&node[0]), &node[1]);

    call("zu_list_getnext", {zu_testpointer(&node[1])});
    EXPECT_EQ(result, &node[0]);

    // A null head from a script is an error: nothing is linked.
    call("zu_list_add", {zu_testpointer(nullptr), zu_testpointer(&node[2])});
    // The error title is the first of the last five console lines.
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
    EXPECT_EQ(zu_list_getnext(&node[2]), nullptr);
}

// init and delete get the address of the head word.
TEST_F(ListBinding, HeadPassedByAddressIsChangedInPlace)
{
    zu_list_add(&head, &node[0]);
    zu_list_add(&head, &node[1]);
    // The order is 1 0, and the operation updates the head word itself through its address, so
    // nothing has to be copied back.
    call("zu_list_delete", {zu_testpointer(&head), zu_testpointer(&node[1])});
    EXPECT_EQ(head.get(), &node[0]);
    call("zu_list_init", {zu_testpointer(&head)});
    EXPECT_FALSE(head);
    int payload = 1;
    call("zu_list_setpointer", {zu_testpointer(&node[2]), zu_testpointer(&payload)});
    // A separate script call reads the payload, which shows that the first one stored it in the
    // node.
    call("zu_list_getpointer", {zu_testpointer(&node[2])});
    EXPECT_EQ(result, &payload);
}

} // namespace
