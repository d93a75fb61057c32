// Path-finding graphs: nodes, links and their renumbering, the way table
// dropped by every structural edit, the editor tools against a world built
// by the test tools, and the PATH file: round trips with ways and octree,
// old layouts from an independent byte writer, damaged files.
#include "zu_testchunk.h"
#include "zu_testrooms.h"

#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_pathfind.h"
#include "zu_world3d.h"

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zu_testchunk;
using namespace zu_testrooms;

// Drives the path-finding calls on small graphs laid out by hand and compares link lists, way
// entries, octree contents and saved bytes with written-out values. graph() makes a graph, links()
// flattens its lists for one comparison, and savebytes() and readbytes() send it through a chunk
// file and back. oldgraph() writes earlier layouts field by field, so the reader is not checked
// against the library's own writer. Way entries can be read once zu_pathfind_buildway() has run,
// and a later change of structure takes them away again. Graphs belong to the test that made them,
// and tests that compare block counts rely on each one being freed.
constexpr int WALL = 4; // collision id of the obstacles

// The tests here save under bare names such as "graph.pfd", hence the folder fixture as base.
class PathfindTest : public ZuFolderTest {
  protected:
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        zu_mem_nofreelist(); // every block its own, so that counts show leaks
    }
};

// Filled from brace lists in this order: {100, 5, 0, 12} is a node at (100, 5, 0) with radius 12.
struct tspot {
    float x, y, z, radius;
};

// A graph of the given nodes; links (from, to) with radius 7.
zu_tpathfind *graph(const std::vector<tspot> &spots, const std::vector<std::pair<int, int>> &links = {})
{
    // The caller owns the graph and frees it with zu_pathfind_free().
    zu_tpathfind *g = zu_pathfind_new();
    for (size_t i = 0; i < spots.size(); i++) {
        // Insertion appends, so node i is spots[i] and the link pairs can use positions in the
        // spot list as node numbers.
        zu_pathfind_insertnode(g);
        zu_pathfind_setnodepos(g, (int)i, spots[i].x, spots[i].y, spots[i].z);
        // Set for each node, because a new node otherwise takes over the radius of the one before
        // it.
        zu_pathfind_setnoderadius(g, (int)i, spots[i].radius);
    }
    // Links come after the last node: a target that is not in the graph yet would be ignored.
    // Their order here becomes the order within each node's list.
    for (auto [a, b] : links)
        zu_pathfind_linknode(g, a, b, 7.0f);
    return g;
}

// Every node's targets in list order.
std::vector<std::vector<int>> links(zu_tpathfind *g)
{
    std::vector<std::vector<int>> all;
    for (int i = 0; i < zu_pathfind_getnbnode(g); i++) {
        // A node without links still gets its empty list, so the outer position stays the node
        // number.
        all.emplace_back();
        for (int k = 0; k < zu_pathfind_getnodenblink(g, i); k++)
            all.back().push_back(zu_pathfind_getnodelink(g, i, k));
    }
    return all;
}

// Lives outside the test because the release callback is a lambda without captures, which can
// reach no local counter.
int released = 0; // releases of a script owner

// Looks at one direction, a to b; a caller that wants a two-way link asks twice with the nodes
// swapped.
bool linked(zu_tpathfind *g, int a, int b)
{
    for (int k = 0; k < zu_pathfind_getnodenblink(g, a); k++)
        if (zu_pathfind_getnodelink(g, a, k) == b) return true;
    return false;
}

bytes filebytes(const std::string &path)
{
    // Binary mode keeps line-end bytes as they are, which the byte comparisons need. A file that
    // cannot be opened gives an empty result, not an error.
    std::ifstream f(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), {});
}

// Gives null when the loader refuses the bytes; otherwise the caller owns the graph.
zu_tpathfind *readbytes(const bytes &b)
{
    return readback(b, [](int h, int size) { return zu_pathfind_loadchunck(h, size, 0); });
}

// Takes a null graph too, which comes out as an empty PATH chunk.
bytes savebytes(zu_tpathfind *g)
{
    return written([&](int h) { zu_pathfind_savechunck(g, h); });
}

// A horizontal floor square of half size h at height y about (x, z),
// with the wall collision id.
void floorquad(zu_tscn3d *scene, float x, float y, float z, float h)
{
    zu_scn3d_insertobj3d(scene, "floor", x, y, z);
    // The new object is appended, so it sits at the last index.
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, zu_scn3d_getnbobj3d(scene) - 1);
    // The corners go round the square in order, so that points 0, 1, 2, 3 trace its outline and
    // not a crossed shape.
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto &c : corner)
        zu_obj3d_insertpoint(o, c[0] * h, 0, c[1] * h);
    // This call makes a face of three points. The fourth is appended to the object's shared point
    // list by hand, which works because face 0 is the sole face and its entries end that list.
    zu_obj3d_insertface(o, 0, 1, 2);
    tobj3dpointface *p = zu_array_insertp32(o->nbpointface, o->pointface, o->nbpointface);
    p->point = 3;
    // The count has to be raised as well, or the face would stay the triangle 0, 1, 2 and half of
    // the floor would be missing.
    o->face[0].nbpoint = 4;
    o->face[0].flags = zu_obj3dface_flagtwosided;
    o->face[0].rendermode[0] = ZU_RENDER_FLAT;
    zu_obj3d_makesphere(o);
    zu_obj3d_setcollisionid(o, WALL);
}

// One room of side 200 about the origin; a wall of half size 50 across z
// at z = 0 when asked, a floor at y = 60.
zu_tworld3d *room(bool wall, bool floor = false)
{
    // The caller owns the world and frees it with zu_world3d_free(), after the graph or before it.
    zu_tworld3d *world = build(row(1));
    zu_tscn3d *scene = zu_world3d_getindexedsector(world, 0)->scene.get();
    if (wall) zu_obj3d_setcollisionid(quad(scene, "wall", 0, 0, 0, 50, 2, ZU_RENDER_FLAT, {9, 9, 9}), WALL);
    if (floor) floorquad(scene, 0, 60, 0, 90);
    // Every object gets its pointers first; linking to the room's object and filling the world's
    // octree follow once the scene holds its obstacles.
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
        zu_obj3d_makepointer(zu_scn3d_getindexedobj3d(scene, i), scene);
    // Starts at 1 so that the first object in the scene is not linked; the added wall or floor
    // hangs on the room's object.
    for (int i = 1; i < zu_scn3d_getnbobj3d(scene); i++)
        zu_scn3d_linkobj3d(scene, i, objectindex(scene, roomname(0)));
    zu_world3d_insertoctree(world);
    return world;
}

// Nodes ---------------------------------------------------------------------------------------

TEST_F(PathfindTest, NewGraphAndInsertedNodesTakeTheirDefaults)
{
    zu_tpathfind *g = zu_pathfind_new();
    EXPECT_STREQ(zu_pathfind_getname(g), "Pathfind");
    EXPECT_EQ(zu_pathfind_getnbnode(g), 0);
    zu_pathfind_insertnode(g);
    EXPECT_STREQ(zu_pathfind_getnodename(g, 0), "node0");
    EXPECT_EQ(zu_pathfind_getnoderadius(g, 0), 200.0f);
    EXPECT_EQ(zu_pathfind_getnodeid(g, 0), 1);
    // Values unlike the defaults, so that node 1 shows what it inherits: 33 and not 200 for the
    // radius, 9 and not 1 for the id, but sector 0 and not 4.
    zu_pathfind_setnoderadius(g, 0, 33.0f);
    zu_pathfind_setnodeid(g, 0, 9);
    zu_pathfind_setnodesector(g, 0, 4);
    zu_pathfind_setnodepos(g, 0, 1, 2, 3);
    zu_pathfind_insertnode(g);
    EXPECT_STREQ(zu_pathfind_getnodename(g, 1), "node1");
    // Radius and id follow the node before; position and sector do not.
    EXPECT_EQ(zu_pathfind_getnoderadius(g, 1), 33.0f);
    EXPECT_EQ(zu_pathfind_getnodeid(g, 1), 9);
    EXPECT_EQ(zu_pathfind_getnodesector(g, 1), 0);
    // Preset to -1, so that the zeros below must have been written by the call.
    float x = -1, y = -1, z = -1;
    zu_pathfind_getnodepos(g, 1, &x, &y, &z);
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({0, 0, 0}));
    // The smallest free number, names compared ignoring case.
    zu_pathfind_setnodename(g, 0, "NODE0");
    // With "NODE0" and "Node2" taken, the next insertion fills the gap with "node1". After that 0,
    // 1 and 2 are in use and the one following becomes "node3".
    zu_pathfind_setnodename(g, 1, "Node2");
    zu_pathfind_insertnode(g);
    EXPECT_STREQ(zu_pathfind_getnodename(g, 2), "node1");
    zu_pathfind_insertnode(g);
    EXPECT_STREQ(zu_pathfind_getnodename(g, 3), "node3");
    // The lookup ignores case as well: "node2" finds "Node2" at position 1.
    EXPECT_EQ(zu_pathfind_getnamednode(g, "node2"), 1);
    EXPECT_EQ(zu_pathfind_getnamednode(g, "nodeX"), -1);
    zu_pathfind_free(g);
}

// The graph has one node, so 1 is the first number past the end and -1 the first before the start.
// Getters must answer and setters must leave the graph as it is.
TEST_F(PathfindTest, OutOfRangeAndNullAnswerZeroOrNothing)
{
    zu_tpathfind *g = graph({{1, 2, 3, 10}});
    // The fives must be overwritten with zeros: a position asked of a missing node is cleared, not
    // left alone.
    float x = 5, y = 5, z = 5;
    zu_pathfind_getnodepos(g, 1, &x, &y, &z);
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({0, 0, 0}));
    EXPECT_EQ(zu_pathfind_getnodename(g, -1), nullptr);
    EXPECT_EQ(zu_pathfind_getnoderadius(g, 1), 0.0f);
    // 0 is also a real node number, so this answer cannot tell a missing link from a link to node
    // 0. Loops must be bounded by zu_pathfind_getnodenblink().
    EXPECT_EQ(zu_pathfind_getnodelink(g, 0, 0), 0);
    zu_pathfind_setnodeid(g, 1, 77);
    zu_pathfind_deletenode(g, 1);
    EXPECT_EQ(zu_pathfind_getnbnode(g), 1);
    EXPECT_EQ(zu_pathfind_getnamednode(nullptr, "node0"), -1);
    EXPECT_EQ(zu_pathfind_getnbnode(nullptr), 0);
    EXPECT_EQ(zu_pathfind_insertnode(nullptr), 0);
    zu_pathfind_free(g);
}

// With node 2 gone, old 3 and 4 become 2 and 3. Node 0's targets 2, 3, 4 lose the first and turn
// into 2, 3; old node 4's targets 3, 1 turn into 2, 1. Nodes 1 and old 3 pointed to the deleted
// node alone and end up empty.
TEST_F(PathfindTest, DeletingANodeDropsLinksToItAndRenumbersTheRest)
{
    zu_tpathfind *g = graph({{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}, {4, 0, 0, 1}},
                            {{0, 2}, {0, 3}, {0, 4}, {1, 2}, {2, 4}, {3, 2}, {4, 3}, {4, 1}});
    zu_pathfind_deletenode(g, 2);
    EXPECT_EQ(links(g), (std::vector<std::vector<int>>{{2, 3}, {}, {}, {2, 1}}));
    // A name belongs to its node and is not made anew, so the node now at 2 is still "node3". The
    // index field, in contrast, follows the position.
    EXPECT_STREQ(zu_pathfind_getnodename(g, 2), "node3");
    EXPECT_EQ(g->node[3].index, 3);
    zu_pathfind_free(g);
}

TEST_F(PathfindTest, LinksAreOneWayUniqueAndTargetsLieInTheGraph)
{
    zu_tpathfind *g = graph({{0, 0, 0, 1}, {9, 0, 0, 1}});
    zu_pathfind_linknode(g, 0, 1, 3.0f);
    zu_pathfind_linknode(g, 0, 1, 8.0f); // already there: unchanged
    EXPECT_EQ(links(g), (std::vector<std::vector<int>>{{1}, {}}));
    // The second call with 8 neither added an entry nor changed the stored radius.
    EXPECT_EQ(zu_pathfind_getnodelinkradius(g, 0, 0), 3.0f);
    // Targets outside the nodes would be followed unchecked later.
    for (int bad : {-1, 2, 1000})
        zu_pathfind_linknode(g, 1, bad, 1.0f);
    EXPECT_EQ(zu_pathfind_getnodenblink(g, 1), 0);
    zu_pathfind_unlinknode(g, 0, 1);
    EXPECT_EQ(zu_pathfind_getnodenblink(g, 0), 0);
    // Links in both directions, so that unlinking everything has a list to empty on each node.
    zu_pathfind_linknode(g, 0, 1, 1.0f);
    zu_pathfind_linknode(g, 1, 0, 1.0f);
    zu_pathfind_unlinkall(g);
    EXPECT_EQ(links(g), (std::vector<std::vector<int>>{{}, {}}));
    zu_pathfind_free(g);
}

TEST_F(PathfindTest, StructuralEditsDropTheWayTableAndSettersKeepIt)
{
    // Each edit runs on a fresh graph with a built table. "link existing" drops the table although
    // the link is already there, and the tools are called with a null world, so the drop does not
    // depend on there being anything to collide with.
    struct tedit {
        const char *what;
        std::function<void(zu_tpathfind *)> edit;
        bool drops;
    } edits[] = {
        {"insert", [](zu_tpathfind *g) { zu_pathfind_insertnode(g); }, true},
        {"delete", [](zu_tpathfind *g) { zu_pathfind_deletenode(g, 2); }, true},
        {"link existing", [](zu_tpathfind *g) { zu_pathfind_linknode(g, 0, 1, 7.0f); }, true},
        {"unlink", [](zu_tpathfind *g) { zu_pathfind_unlinknode(g, 0, 1); }, true},
        {"unlink all", [](zu_tpathfind *g) { zu_pathfind_unlinkall(g); }, true},
        {"move", [](zu_tpathfind *g) { zu_pathfind_move(g, 1, 1, 1); }, true},
        {"autolink", [](zu_tpathfind *g) { zu_pathfind_autolink(g, nullptr, 1, 0); }, true},
        {"tessellate", [](zu_tpathfind *g) { zu_pathfind_tessellate(g, nullptr, 0); }, true},
        {"cleanup", [](zu_tpathfind *g) { zu_pathfind_cleanup(g); }, true},
        {"floor", [](zu_tpathfind *g) { zu_pathfind_recaletofloor(g, nullptr, 1, 0); }, true},
        {"name", [](zu_tpathfind *g) { zu_pathfind_setnodename(g, 0, "x"); }, false},
        {"id", [](zu_tpathfind *g) { zu_pathfind_setnodeid(g, 0, 5); }, false},
        {"position", [](zu_tpathfind *g) { zu_pathfind_setnodepos(g, 0, 5, 5, 5); }, false},
        {"radius", [](zu_tpathfind *g) { zu_pathfind_setnoderadius(g, 0, 5); }, false},
        {"sector", [](zu_tpathfind *g) { zu_pathfind_setnodesector(g, 0, 5); }, false},
    };
    for (const tedit &e : edits) {
        SCOPED_TRACE(e.what);
        zu_tpathfind *g = graph({{0, 0, 0, 10}, {100, 0, 0, 10}, {0, 0, 100, 10}}, {{0, 1}, {1, 0}, {1, 2}, {2, 1}});
        zu_pathfind_buildway(g);
        ASSERT_EQ(zu_pathfind_getwaypresent(g), 1);
        // Without octree nodes here the check for an emptied tree below would pass for nothing.
        ASSERT_GT(g->octree.nbnode, 0);
        // The octree gets an owner of its own, so that dropping it shows as exactly one release.
        zu_octree_setparentclass(&g->octree, g, [](void *) { released++; });
        // Zeroed just before the edit, so that releases from freeing the previous case's graph
        // cannot count here.
        released = 0;
        e.edit(g);
        EXPECT_EQ(zu_pathfind_getwaypresent(g), e.drops ? 0 : 1);
        EXPECT_EQ(g->octree.nbnode == 0, e.drops);
        EXPECT_EQ(released, e.drops ? 1 : 0);
        int next = 0;
        float radius = 0, length = 0;
        // The deletion takes node 2, so 0 and 1 are still valid numbers and -1 stands for the
        // missing table, not for a bad argument.
        EXPECT_EQ(zu_pathfind_getnodeway(g, 0, 1, &next, &radius, &length), e.drops ? -1 : 0);
        // The node count is read again because insert, delete and tessellate may change it. A kept
        // table has one entry per destination in each node.
        for (int i = 0; i < zu_pathfind_getnbnode(g); i++)
            EXPECT_EQ(g->node[i].nbway, e.drops ? 0 : g->nbnode);
        zu_pathfind_free(g);
    }
}

TEST_F(PathfindTest, MoveMovesEveryNodeTheLastIncluded)
{
    zu_tpathfind *g = graph({{0, 0, 0, 1}, {1, 2, 3, 1}, {-5, 6, 7, 1}});
    zu_pathfind_move(g, 10, -20, 0.5f);
    // Node 1 goes from (1, 2, 3) to (1 + 10, 2 - 20, 3 + 0.5) = (11, -18, 3.5). These sums are
    // exact in float, so the comparison needs no tolerance.
    const float want[3][3] = {{10, -20, 0.5f}, {11, -18, 3.5f}, {5, -14, 7.5f}};
    for (int i = 0; i < 3; i++) {
        float x, y, z;
        zu_pathfind_getnodepos(g, i, &x, &y, &z);
        EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>(want[i], want[i] + 3)) << i;
    }
    zu_pathfind_free(g);
}

TEST_F(PathfindTest, CopyIsDeepWithItsOwnOctreeAndNoParentClass)
{
    zu_tpathfind *g = graph({{0, 0, 0, 10}, {100, 0, 0, 10}, {200, 0, 0, 10}}, {{0, 1}, {1, 0}, {1, 2}, {2, 1}});
    zu_pathfind_buildway(g);
    // Set on the original so that null on the copy proves it was not carried over. It is taken off
    // again before the original is freed.
    zu_pathfind_setparentclass(g, g, [](void *) {});
    zu_tpathfind *c = zu_pathfind_copy(g);
    EXPECT_EQ(zu_pathfind_getparentclass(c), nullptr);
    EXPECT_EQ(savebytes(c), savebytes(g));
    // Its octree leads to its own nodes, which still answer after the
    // original goes.
    zu_pathfind_setparentclass(g, nullptr, nullptr);
    zu_pathfind_free(g);
    float radius = 0, distance = 0;
    // x = 190 lies 10 from node 2 at 200 and 90 from node 1, so the answer is 2 at distance 10.
    // The original is freed by now, so a shared tree would lead into released memory.
    EXPECT_EQ(zu_pathfind_findnode3d(c, nullptr, 190, 0, 0, 0, &radius, &distance), 2);
    EXPECT_EQ(distance, 10.0f);
    int next = -1;
    // There is no direct link from 0 to 2, so the way's first hop is node 1.
    EXPECT_EQ(zu_pathfind_getnodeway(c, 0, 2, &next, &radius, &distance), 0);
    EXPECT_EQ(next, 1);
    zu_pathfind_free(c);
}

// Tools ---------------------------------------------------------------------------------------

TEST_F(PathfindTest, AutolinkLinksBothWaysUnlessAWallOrANodeIsInTheWay)
{
    struct tcase {
        const char *what;
        bool wall;
        float x; // of both nodes: 0 across the wall, 80 beside it
        bool want;
    } cases[] = {
        {"wall between", true, 0, false},
        {"beside the wall", true, 80, true},
        {"no wall", false, 0, true},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        zu_tworld3d *world = room(c.wall);
        zu_tpathfind *g = graph({{c.x, 0, -60, 10}, {c.x, 0, 60, 10}});
        zu_pathfind_autolink(g, world, 5.0f, WALL);
        EXPECT_EQ(linked(g, 0, 1), c.want);
        EXPECT_EQ(linked(g, 1, 0), c.want);
        if (c.want) {
            // Read only when a link is expected, since a missing link answers 0. The value is the
            // radius handed to the autolink call.
            EXPECT_EQ(zu_pathfind_getnodelinkradius(g, 0, 0), 5.0f);
        }
        zu_pathfind_free(g);
        zu_world3d_free(world);
    }
    // A third node on the segment blocks the pair, not the two halves.
    zu_tpathfind *g = graph({{0, 0, 0, 10}, {0, 0, 100, 10}, {0, 0, 50, 10}});
    // No world is given, so the nodes alone can block. 0-1 runs through the centre of node 2 and
    // is refused, while 0-2 and 2-1 have nothing between their ends.
    zu_pathfind_autolink(g, nullptr, 5.0f, WALL);
    EXPECT_EQ(links(g), (std::vector<std::vector<int>>{{2}, {2}, {0, 1}}));
    zu_pathfind_free(g);
}

TEST_F(PathfindTest, TessellateSplitsLongLinksAtTheirMiddle)
{
    // 0-1 both ways and longer than 4 x the radii: one new node carries
    // both directions. 2->0 one way, longer than 1.5 x the radii and two
    // apart: split in the second pass. 1->2 is short enough.
    zu_tpathfind *g = graph({{0, 0, 0, 10}, {200, 0, 0, 30}, {200, 0, 50, 10}}, {{0, 1}, {1, 0}, {2, 0}, {1, 2}});
    // Ids 5 and 6 tell where a new node takes its values from. Plain insertion would copy id 6
    // from the last node, so the 5 found on node 3 must come from the start of the link it halves.
    zu_pathfind_setnodeid(g, 0, 5);
    zu_pathfind_setnodesector(g, 0, 3);
    zu_pathfind_setnodeid(g, 2, 6);
    zu_pathfind_tessellate(g, nullptr, WALL);
    // 0-1 is 200 long, over 4 x (10 + 30) = 160. 2->0 is about 206 long, over 1.5 x (10 + 10) =
    // 30. 1->2 is 50 long, under 1.5 x (30 + 10) = 60. Two splits on three nodes make five.
    ASSERT_EQ(zu_pathfind_getnbnode(g), 5);
    // Node 3 halves 0-1 with 0's id and sector and the mean radius.
    float x, y, z;
    zu_pathfind_getnodepos(g, 3, &x, &y, &z);
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({100, 0, 0}));
    // The mean of the end radii, (10 + 30) / 2.
    EXPECT_EQ(zu_pathfind_getnoderadius(g, 3), 20.0f);
    EXPECT_EQ(zu_pathfind_getnodeid(g, 3), 5);
    EXPECT_EQ(zu_pathfind_getnodesector(g, 3), 3);
    // Node 4 halves 2->0 with 2's id.
    zu_pathfind_getnodepos(g, 4, &x, &y, &z);
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({100, 0, 25}));
    EXPECT_EQ(zu_pathfind_getnodeid(g, 4), 6);
    // Node 1 began with targets 0, 2. Its link to 0 is taken out and the one to the new node is
    // appended, which gives 2, 3. Node 4 leads on to 0 alone, since the link it halves ran one
    // way.
    EXPECT_EQ(links(g), (std::vector<std::vector<int>>{{3}, {2, 3}, {4}, {1, 0}, {0}}));
    EXPECT_EQ(g->node[4].index, 4);
    zu_pathfind_free(g);
}

// The floor lies at y = 60 and the two nodes start at y = 0, above it because y grows downwards.
TEST_F(PathfindTest, TessellatedNodesAndRecaledNodesLandOnTheFloor)
{
    zu_tworld3d *world = room(false, true);
    zu_tpathfind *g = graph({{-40, 0, 0, 4}, {40, 0, 0, 4}}, {{0, 1}});
    zu_pathfind_tessellate(g, world, WALL);
    // The link is 80 long and is cut once; its halves of 40 are left whole, so the call adds a
    // single node.
    ASSERT_EQ(zu_pathfind_getnbnode(g), 3);
    float x, y, z;
    zu_pathfind_getnodepos(g, 2, &x, &y, &z);
    EXPECT_NEAR(y, 59.0f, 0.01f); // one above the floor, y pointing down
    zu_pathfind_recaletofloor(g, world, 999.0f, WALL);
    // Nodes 0 and 1 come down from 0 to 59, while node 2 was put there by the split and must not
    // shift when placed again.
    for (int i = 0; i < 3; i++) {
        zu_pathfind_getnodepos(g, i, &x, &y, &z);
        EXPECT_NEAR(y, 59.0f, 0.01f) << i;
    }
    // Nothing below: the node stays.
    zu_pathfind_setnodepos(g, 0, 0, 80, 0);
    // At y = 80 the node is already past the floor at 60, so a search downwards meets no floor and
    // the height must not change.
    zu_pathfind_recaletofloor(g, world, 1.0f, WALL);
    zu_pathfind_getnodepos(g, 0, &x, &y, &z);
    EXPECT_EQ(y, 80.0f);
    zu_pathfind_free(g);
    zu_world3d_free(world);
}

TEST_F(PathfindTest, CleanupDropsTheLongerOfCrossingLinksAndRoutesThroughNodes)
{
    // Two links crossing at the origin, 0-1 the longer.
    zu_tpathfind *g =
        graph({{-100, 0, 0, 2}, {100, 0, 0, 2}, {0, 0, -50, 2}, {0, 0, 50, 2}}, {{0, 1}, {1, 0}, {2, 3}, {3, 2}});
    // 0-1 is 200 long and 2-3 is 100, so 0-1 goes, in both directions.
    zu_pathfind_cleanup(g);
    EXPECT_EQ(links(g), (std::vector<std::vector<int>>{{}, {}, {3}, {2}}));
    zu_pathfind_free(g);
    // A node sitting at the crossing keeps both.
    g = graph({{-100, 0, 0, 2}, {100, 0, 0, 2}, {0, 0, -50, 2}, {0, 0, 50, 2}, {0, 30, 0, 2}},
              {{0, 1}, {1, 0}, {2, 3}, {3, 2}});
    // The node is 30 from the crossing, so a radius of 40 covers it. With the 2 it was made with,
    // neither link would touch it.
    zu_pathfind_setnoderadius(g, 4, 40);
    zu_pathfind_cleanup(g);
    // ...but each link passes through node 4, so pass two reroutes them.
    EXPECT_EQ(links(g), (std::vector<std::vector<int>>{{4}, {4}, {4}, {4}, {0, 1, 2, 3}}));
    // Each half keeps the radius of the link it replaces, 7 for both.
    for (int k = 0; k < zu_pathfind_getnodenblink(g, 4); k++)
        EXPECT_EQ(zu_pathfind_getnodelinkradius(g, 4, k), 7.0f);
    zu_pathfind_free(g);
}

// File ----------------------------------------------------------------------------------------

TEST_F(PathfindTest, RoundTripKeepsNodesLinksWaysAndOctree)
{
    // Counted before the first graph exists and compared after both are freed, so a block kept by
    // save, load or the failed load at the end shows up.
    int blocks = zu_lowmem_getnbusedblock();
    // 0->3 is one way, so the table has to differ by direction and a reader that mixed up source
    // and destination would be noticed.
    zu_tpathfind *g = graph({{0, 0, 0, 10}, {100, 5, 0, 12}, {100, 0, 100, 14}, {300, -8, 90, 16}},
                            {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 3}, {3, 2}, {0, 3}});
    zu_pathfind_setname(g, "Level graph");
    zu_pathfind_setnodename(g, 2, "door");
    zu_pathfind_setnodeid(g, 3, -4);
    zu_pathfind_setnodesector(g, 1, 12);
    // Built before saving, so that the file carries the way entries and the octree along with the
    // nodes.
    zu_pathfind_buildway(g);
    std::string path = "graph.pfd";
    ASSERT_EQ(zu_pathfind_save(g, path.c_str()), 0);
    zu_tpathfind *r = zu_pathfind_load(path.c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(zu_pathfind_getname(r), "Level graph");
    EXPECT_EQ(zu_pathfind_getwaypresent(r), 1);
    EXPECT_EQ(links(r), links(g));
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(r->node[i].name, g->node[i].name);
        EXPECT_EQ(r->node[i].id, g->node[i].id);
        EXPECT_EQ(r->node[i].sector, g->node[i].sector);
        EXPECT_EQ(r->node[i].radius, g->node[i].radius);
        for (int d = 0; d < 4; d++) {
            int n1, n2;
            float r1, r2, l1, l2;
            EXPECT_EQ(zu_pathfind_getnodeway(r, i, d, &n1, &r1, &l1), zu_pathfind_getnodeway(g, i, d, &n2, &r2, &l2));
            // The node number is cast so that the three values fit one comparison; numbers this
            // small are exact as floats.
            EXPECT_EQ(std::vector<float>({(float)n1, r1, l1}), std::vector<float>({(float)n2, r2, l2}));
        }
    }
    // The octree came back and leads to the loaded nodes.
    ASSERT_EQ(r->octree.nbnode, g->octree.nbnode);
    float radius = 0, distance = 0;
    // The point is 5 short of node 3 at x = 300, and the radius handed back is the node's own 16.
    EXPECT_EQ(zu_pathfind_findnode3d(r, nullptr, 295, -8, 90, 0, &radius, &distance), 3);
    EXPECT_EQ(radius, 16.0f);
    EXPECT_EQ(distance, 5.0f);
    // A second save is byte-identical.
    EXPECT_EQ(savebytes(r), filebytes(path));
    zu_pathfind_free(r);
    zu_pathfind_free(g);
    EXPECT_EQ(zu_test_temporaries(path), 0);
    EXPECT_EQ(zu_pathfind_load("missing.pfd"), nullptr);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
}

// Node 1 is added so that the link has a target inside the graph.
TEST_F(PathfindTest, ChunkChildrenAndNodeLayout)
{
    zu_tpathfind *g = graph({{1, 2, 3, 4}}, {});
    zu_pathfind_insertnode(g);
    zu_pathfind_linknode(g, 0, 1, 2.5f);
    bytes b = savebytes(g);
    ASSERT_GE(b.size(), 8u);
    EXPECT_EQ(bytes(b.begin(), b.begin() + 4), bytes({'P', 'A', 'T', 'H'}));
    // The stored size counts the 8-byte header too, since it equals the length of the whole chunk.
    EXPECT_EQ(get32(b, 4), (int32_t)b.size());
    std::vector<std::string> tags;
    // As the sizes include their headers, adding one leads straight to the next tag. OTRE is
    // listed although no way table was built.
    for (size_t at = 8; at + 8 <= b.size(); at += (size_t)get32(b, at + 4))
        tags.emplace_back(b.begin() + (long)at, b.begin() + (long)at + 4);
    EXPECT_EQ(tags, (std::vector<std::string>{"VERS", "NAME", "FLAG", "NODE", "OTRE"}));
    // A null graph writes an empty PATH chunk.
    EXPECT_EQ(savebytes(nullptr), chunk("PATH", {}));
    zu_pathfind_free(g);
}

// The writer of the layouts before packed names: a node's fields in file
// order, name as a fixed field of `namesize` bytes.
struct tnode {
    std::string name;
    // The index is written from version 258 on; the id is in each layout.
    int32_t index, id;
    float x, y, z, radius;
    int32_t sector;
    std::vector<std::pair<int32_t, float>> links;
    std::vector<std::array<int32_t, 3>> ways; // next, radius bits, length bits
};

void putf(bytes &b, float f)
{
    // Copies the bit pattern and does not convert the number, so the reader gets back the very
    // same float.
    int32_t v;
    memcpy(&v, &f, 4);
    put32(b, v);
}

// A count of -1 writes the true number of nodes. A larger one makes the header promise nodes that
// the bytes do not hold.
bytes oldgraph(int32_t version, int32_t flags, const std::vector<tnode> &nodes, int32_t count = -1)
{
    // Versions 256, 257 and 2000 get node names of 256 bytes, 6000 gets 512. The graph's own name
    // takes 512 in each.
    int namesize = version >= 2052 ? 512 : 256;
    bytes name(512, 0);
    memcpy(name.data(), "Old graph", 9);
    bytes n;
    put32(n, count >= 0 ? count : (int32_t)nodes.size());
    for (const tnode &t : nodes) {
        // Zero-filled first, so a name shorter than the field ends in zeros. A longer one would
        // run past the field.
        bytes field((size_t)namesize, 0);
        memcpy(field.data(), t.name.data(), t.name.size());
        n.insert(n.end(), field.begin(), field.end());
        if (version >= 258) put32(n, t.index);
        put32(n, t.id);
        for (float f : {t.x, t.y, t.z, t.radius})
            putf(n, f);
        put32(n, t.sector);
        put32(n, (int32_t)t.links.size());
        for (auto [target, radius] : t.links) {
            put32(n, target);
            putf(n, radius);
        }
        // Written even when there are no ways, as 0, so a node without links or ways ends in two
        // zero counts.
        put32(n, (int32_t)t.ways.size());
        for (const auto &w : t.ways)
            for (int32_t v : w)
                put32(n, v);
    }
    // No octree chunk is written, so a graph that needs one has to get it from a build.
    return chunk("PATH", cat({value("VERS", version), chunk("NAME", name), value("FLAG", flags), chunk("NODE", n)}));
}

TEST_F(PathfindTest, OldLayoutsReadByVersion)
{
    // The index 7 repeated on each node and the radius of -1 are there on purpose: the loader must
    // number the nodes by position and replace the negative radius.
    std::vector<tnode> three = {
        {"a", 7, 1, 0, 0, 0, 10, 2, {{1, 3.0f}}, {}},
        {"b", 7, 2, 100, 0, 0, -1, 2, {{0, 3.0f}, {2, 4.0f}}, {}},
        {"c", 7, 3, 200, 0, 0, 10, 5, {{1, 4.0f}}, {}},
    };
    // 2000 has short names with an index, 257 short names without one, 6000 long names with an
    // index. A wrong choice would shift the fields that follow.
    for (int32_t version : {2000, 257, 6000}) {
        SCOPED_TRACE(version);
        zu_tpathfind *g = readbytes(oldgraph(version, 0, three));
        ASSERT_NE(g, nullptr);
        EXPECT_STREQ(zu_pathfind_getname(g), "Old graph");
        EXPECT_STREQ(zu_pathfind_getnodename(g, 2), "c");
        EXPECT_EQ(zu_pathfind_getnoderadius(g, 1), 200.0f); // negative read as 200
        EXPECT_EQ(zu_pathfind_getnodesector(g, 2), 5);
        EXPECT_EQ(links(g), (std::vector<std::vector<int>>{{1}, {0, 2}, {1}}));
        EXPECT_EQ(zu_pathfind_getnodelinkradius(g, 1, 1), 4.0f);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(g->node[i].index, i); // renumbered, whatever was stored
        EXPECT_EQ(zu_pathfind_getwaypresent(g), 0);
        zu_pathfind_free(g);
    }
    // Version 256 with the way flag: the table is built anew.
    zu_tpathfind *g = readbytes(oldgraph(256, 1, three));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(zu_pathfind_getwaypresent(g), 1);
    int next = -1;
    float radius = 0, distance = 0;
    // The first hop from 0 to 2 is node 1, over the link of radius 3. The distance is that of the
    // hop, 100, and not the 200 to the destination.
    EXPECT_EQ(zu_pathfind_getnodeway(g, 0, 2, &next, &radius, &distance), 0);
    EXPECT_EQ(next, 1);
    EXPECT_EQ(radius, 3.0f);
    EXPECT_EQ(distance, 100.0f);
    EXPECT_GT(g->octree.nbnode, 0);
    zu_pathfind_free(g);
    // A later version with the flag keeps the stored ways as they are.
    std::vector<tnode> two = {{"a", 0, 1, 0, 0, 0, 10, 0, {{1, 3.0f}}, {}}, {"b", 1, 1, 50, 0, 0, 10, 0, {}, {}}};
    // The nodes are 50 apart, so a stored 42 tells a kept table from one that was measured again.
    float three_f = 3.0f, far = 42.0f;
    int32_t rbits, lbits;
    memcpy(&rbits, &three_f, 4);
    memcpy(&lbits, &far, 4);
    // The entry's position is the destination: the first is the way from "a" to itself, with no
    // next node, and the second the way to "b".
    two[0].ways = {{-1, 0, 0}, {1, rbits, lbits}};
    two[1].ways = {{-1, 0, 0}, {-1, 0, 0}};
    g = readbytes(oldgraph(6000, 1, two));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(zu_pathfind_getnodeway(g, 0, 1, &next, &radius, &distance), 0);
    EXPECT_EQ(distance, 42.0f); // stored, not measured
    zu_pathfind_free(g);
}

// Node "a" has one good target, two outside the graph and a repeat with radius 8; its way to "b"
// names node 5 of a graph of two.
TEST_F(PathfindTest, WhatAFileHandsOverIsCheckedAfterLoad)
{
    std::vector<tnode> nodes = {
        {"a", 0, 1, 0, 0, 0, 10, 0, {{1, 3.0f}, {9, 1.0f}, {-2, 1.0f}, {1, 8.0f}}, {}},
        {"b", 1, 1, 50, 0, 0, 10, 0, {{0, 3.0f}}, {}},
    };
    nodes[0].ways = {{-1, 0, 0}, {5, 0, 0}};
    nodes[1].ways = {{0, 0, 0}, {-1, 0, 0}};
    zu_tpathfind *g = readbytes(oldgraph(6000, 1, nodes));
    ASSERT_NE(g, nullptr);
    // Targets outside the nodes and repeated targets are dropped.
    EXPECT_EQ(links(g), (std::vector<std::vector<int>>{{1}, {0}}));
    // The first of the repeated links stays, with its radius 3, and not the later 8.
    EXPECT_EQ(zu_pathfind_getnodelinkradius(g, 0, 0), 3.0f);
    int next = 0;
    float radius, distance;
    // The bad next node reads as no way at all, while the good entry from 1 to 0 below survives.
    // One bad entry does not cost the table.
    EXPECT_EQ(zu_pathfind_getnodeway(g, 0, 1, &next, &radius, &distance), -1);
    EXPECT_EQ(next, -1);
    EXPECT_EQ(zu_pathfind_getnodeway(g, 1, 0, &next, &radius, &distance), 0);
    zu_pathfind_free(g);
    // A way table without an entry per node is dropped whole.
    nodes[1].ways = {{0, 0, 0}};
    // Node "b" now has one entry for two destinations. Node "a" has its two, yet loses them as
    // well, because the table is kept or dropped for the whole graph.
    g = readbytes(oldgraph(6000, 1, nodes));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(zu_pathfind_getwaypresent(g), 0);
    EXPECT_EQ(g->node[0].nbway, 0);
    zu_pathfind_free(g);
}

TEST_F(PathfindTest, OctreeNumbersOutsideTheNodesAreDropped)
{
    zu_tpathfind *g = graph({{0, 0, 0, 10}, {100, 0, 0, 10}, {0, 0, 100, 10}}, {{0, 1}, {1, 0}});
    zu_pathfind_buildway(g);
    bytes good = savebytes(g);
    // Every item number of the stored octree becomes 77.
    zu_toctree *o = &g->octree;
    // The numbers are overwritten in the live tree, so the saved chunk has the same layout and
    // size and differs in its item numbers alone.
    for (int i = 0; i < o->nbnode; i++)
        for (int k = 0; k < o->node[i].nbitem; k++)
            o->node[i].item[k].number = 77;
    bytes bad = savebytes(g);
    zu_pathfind_free(g);
    ASSERT_EQ(bad.size(), good.size());
    zu_tpathfind *r = readbytes(bad);
    ASSERT_NE(r, nullptr);
    // The items are gone from whatever tree nodes remain; a number of 77 used as it stands would
    // reach far past the three nodes.
    int items = 0;
    for (int i = 0; i < r->octree.nbnode; i++)
        items += r->octree.node[i].nbitem;
    EXPECT_EQ(items, 0);
    // The search falls back to the nodes in order.
    float radius, distance;
    // (0, 0, 90) is 10 from node 2 and 90 from node 0, so the answer is right without any item in
    // the tree.
    EXPECT_EQ(zu_pathfind_findnode3d(r, nullptr, 0, 0, 90, 0, &radius, &distance), 2);
    zu_pathfind_free(r);
}

// A refused file must give back its blocks and close the chunks it had opened, wherever the
// reading stopped.
TEST_F(PathfindTest, DamagedFilesGiveNoGraphAndLeaveNothing)
{
    int blocks = zu_lowmem_getnbusedblock();
    zu_tpathfind *g = graph({{0, 0, 0, 10}, {100, 0, 0, 10}, {0, 0, 100, 10}}, {{0, 1}, {1, 0}, {1, 2}});
    zu_pathfind_buildway(g);
    bytes good = savebytes(g);
    zu_pathfind_free(g);
    // Every cut of a good file: no crash, no chunk left open, no leak.
    for (size_t n = 0; n < good.size(); n++) {
        bytes cut(good.begin(), good.begin() + (long)n);
        // A cut may give null or a graph, and the result is freed either way. What counts is that
        // no chunk is left open and that the block count agrees at the end.
        zu_pathfind_free(readbytes(cut));
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
    }
    std::vector<tnode> one = {{"a", 0, 1, 0, 0, 0, 10, 0, {}, {}}};
    // The only node's link count sits 8 bytes before the end.
    bytes neg = oldgraph(6000, 0, one);
    // The node has neither links nor ways, so the file ends in two counts of 4 bytes. Filling the
    // first with 0xff makes the link count -1 and leaves the way count at 0.
    for (size_t i = neg.size() - 8; i < neg.size() - 4; i++)
        neg[i] = 0xff;
    struct tcase {
        const char *what;
        bytes file;
        const char *line; // the last console line, or null for none
    } cases[] = {
        {"no PATH", chunk("PATX", value("VERS", 6000)), "zu_pathfind_loadchunck() error: [PATH] not found!"},
        {"no VERS", chunk("PATH", chunk("NAME", bytes(512, 0))), nullptr},
        {"no NAME", chunk("PATH", value("VERS", 6000)), nullptr},
        {"no NODE", chunk("PATH", cat({value("VERS", 6000), chunk("NAME", bytes(512, 0))})),
         "zu_pathfind_loadchunck() error: [NODE] not found in [PATH]!"},
        {"negative link count", neg, nullptr},
        {"more nodes than bytes", oldgraph(6000, 0, one, 2), nullptr},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        // A marker line, so that an earlier message cannot pass for the one expected. Where the
        // case names no line, the console is not compared.
        zu_winbox_printconsol("-");
        EXPECT_EQ(readbytes(c.file), nullptr);
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
        if (c.line != nullptr) {
            EXPECT_EQ(zu_test_consollines(1)[0], c.line);
        }
    }
    // A negative count in the file itself.
    bytes n;
    // Here the number of nodes itself is negative, with no node data behind it.
    put32(n, -3);
    EXPECT_EQ(readbytes(chunk("PATH", cat({value("VERS", 6000), chunk("NAME", bytes(512, 0)), chunk("NODE", n)}))),
              nullptr);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
}

// Script bindings -----------------------------------------------------------------------------

class PathfindScriptTest : public ZuScriptCallTest {};

// Calls go through the script engine, so the results are read from its registers and not from C++
// variables.
TEST_F(PathfindScriptTest, OutArgumentsAreWrittenBackAndANullGraphIsReported)
{
    zu_tpathfind *g = graph({{0, 0, 0, 10}, {30, 40, 0, 10}, {30, 40, 100, 12}}, {{0, 1}, {1, 0}, {1, 2}, {2, 1}});
    zu_pathfind_buildway(g);
    zu_testrun("nav", "zu_pathfind_getnodeway",
               {zu_testpointer(g), zu_testint(0), zu_testint(2), zu_testregister('d', 4), zu_testregister('f', 5),
                zu_testregister('f', 6)},
               zu_pathfind_ginstall);
    // Node 0 reaches 2 by way of node 1. The hop from (0, 0, 0) to (30, 40, 0) is 50 long and its
    // link has the radius 7 that graph() gives.
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    EXPECT_EQ((int32_t)zu_testregistervalue(3 * 4), 1);
    EXPECT_EQ(freg(5), 7.0f);
    EXPECT_EQ(freg(6), 50.0f);
    zu_testrun("nav", "zu_pathfind_findnode3d",
               {zu_testpointer(g), zu_testpointer(nullptr), zu_testfloat(30), zu_testfloat(40), zu_testfloat(95),
                zu_testint(0), zu_testregister('f', 5), zu_testregister('f', 6)},
               zu_pathfind_ginstall);
    // The point is 5 from node 2 at z = 100, so the call gives 2, the radius 12 and the distance
    // 5.
    EXPECT_EQ(zu_wex_getvariabledresult(), 2);
    EXPECT_EQ(freg(5), 12.0f);
    EXPECT_EQ(freg(6), 5.0f);
    // The last call has a good graph but a null world. Called directly, the tessellation accepts
    // that; through the script binding it has to be refused.
    struct tcall {
        const char *operation;
        std::vector<zu_testarg> args;
    } calls[] = {
        {"zu_pathfind_getnbnode", {zu_testpointer(nullptr)}},
        {"zu_pathfind_buildway", {zu_testpointer(nullptr)}},
        {"zu_pathfind_tessellate", {zu_testpointer(g), zu_testpointer(nullptr), zu_testint(0)}},
    };
    for (const tcall &c : calls) {
        SCOPED_TRACE(c.operation);
        zu_winbox_printconsol("-");
        // The instruction is put together by hand: the first operand names the call and the
        // arguments follow in order. The bindings are installed before the engine runs it.
        zu_twex *w = zu_wex_new("nav");
        zu_wex_addinstruction(w, 0, 1);
        zu_wex_addoperand(w, c.operation, ZU_WEX_IMMCALL, -1, -1.0f, 0);
        for (const zu_testarg &a : c.args)
            zu_wex_addoperand(w, a.text, a.reference, a.intvalue, a.floatvalue, a.pointer);
        zu_pathfind_ginstall(w);
        zu_wex_callengine(w, 0);
        zu_wex_free(w);
        EXPECT_NE(zu_test_consollines(1)[0], "-"); // reported
    }
    // Link 1-2 is 100 long, over 4 x (10 + 12) = 88, so a tessellation that did run would have
    // added a node.
    EXPECT_EQ(zu_pathfind_getnbnode(g), 3); // the refused tessellation did nothing
    zu_pathfind_free(g);
}

} // namespace

// Graphs of every shape keep their node octree through save, load and save:
// the second file is the first, byte for byte.
TEST_F(PathfindTest, SaveLoadSaveKeepsTheOctreeOfEveryShape)
{
    // The shapes run from a single point through wide, thin scatters to sixty points on one spot,
    // where no division of space can part them.
    struct tcase {
        int nodes;
        float spread; // half width of the square the nodes lie in
        float radius; // 0: points; else radii 0 to 4 times this
        int edit;     // after the build: 0 none, 1 a node moved far out, 2 a node grown
    } cases[] = {{1, 10, 0, 0},      {60, 100000, 50, 0}, {60, 0, 0, 0},
                 {200, 3000, 50, 1}, {200, 3000, 50, 2},  {400, 100000, 0, 0}};
    // A fixed start value gives the same graphs on each run; the unsigned arithmetic wraps without
    // harm.
    uint32_t seed = 12345;
    auto rnd = [&] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short cycles, so the lowest eight are
        // dropped.
        return seed >> 8;
    };
    // Maps 0 to -spread, 1000 to 0 and 2000 to +spread, in steps of a thousandth of the spread.
    auto coord = [&](float spread) { return (float)(rnd() % 2001) / 1000.0f * spread - spread; };
    for (const tcase &c : cases) {
        SCOPED_TRACE(std::to_string(c.nodes) + " nodes over " + std::to_string(c.spread));
        std::vector<tspot> spots;
        for (int i = 0; i < c.nodes; i++)
            spots.push_back({coord(c.spread), coord(c.spread) * 0.1f, coord(c.spread), (float)(rnd() % 5) * c.radius});
        // About two links per node. The remainder keeps both ends inside the graph, and pairs
        // drawn twice are ignored when linked.
        std::vector<std::pair<int, int>> ls;
        for (int i = 0; i < c.nodes * 2; i++)
            ls.push_back({(int)(rnd() % c.nodes), (int)(rnd() % c.nodes)});
        zu_tpathfind *g = graph(spots, ls);
        zu_pathfind_buildway(g);
        // Position and radius setters keep the built tree, so the file holds an octree that no
        // longer fits node 0. Loading must keep that tree as stored, since a fresh one would
        // change the second file.
        if (c.edit == 1) zu_pathfind_setnodepos(g, 0, 1e6f, 0, 0);
        if (c.edit == 2) zu_pathfind_setnoderadius(g, 0, 1e5f);
        ASSERT_EQ(zu_pathfind_save(g, "first.pfd"), 0);
        zu_tpathfind *r = zu_pathfind_load("first.pfd");
        ASSERT_NE(r, nullptr);
        // Compared before the second save, so that a tree lost or rebuilt in loading is told apart
        // from a fault in writing.
        EXPECT_EQ(r->octree.nbnode, g->octree.nbnode);
        ASSERT_EQ(zu_pathfind_save(r, "second.pfd"), 0);
        EXPECT_EQ(filebytes("second.pfd"), filebytes("first.pfd"));
        zu_pathfind_free(r);
        zu_pathfind_free(g);
    }
}
