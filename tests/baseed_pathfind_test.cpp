// The base editor's path-find graph commands on a fixture level: hand links
// both ways and one way, node renumbering after a deletion, the node window
// driven through its real controls, graph files through the commands, and
// the way test drawn over the editor view against a golden picture made
// with the software renderer.
#include "zu_testbaseed.h"
#include "zu_testbaseedwindow.h"

#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_pathfind.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using tlinks = std::vector<std::array<int, 2>>; // (from, to)

// Every link of the graph in node and link order.
tlinks links(zu_tpathfind *graph)
{
    tlinks out;
    for (int n = 0; n < zu_pathfind_getnbnode(graph); n++)
        for (int l = 0; l < zu_pathfind_getnodenblink(graph, n); l++)
            out.push_back({n, zu_pathfind_getnodelink(graph, n, l)});
    return out;
}

// A graph of count nodes n0, n1, ... spacing units apart along x, given
// links (one way each), appended to the base.
zu_tpathfind *addgraph(zu_tbase *base, const char *name, int count, const tlinks &linked, float radius = 30.0f,
                       float spacing = 100.0f)
{
    zu_tpathfind *graph = zu_pathfind_new();
    zu_pathfind_setname(graph, name);
    for (int k = 0; k < count; k++) {
        zu_pathfind_insertnode(graph);
        zu_pathfind_setnodename(graph, k, ("n" + std::to_string(k)).c_str());
        zu_pathfind_setnodepos(graph, k, spacing * (float)k, -20.0f, -300.0f);
        zu_pathfind_setnoderadius(graph, k, radius);
    }
    for (const auto &l : linked)
        zu_pathfind_linknode(graph, l[0], l[1], 20.0f);
    zu_base_insertpathfind(base, graph);
    return graph;
}

void answers(std::initializer_list<const char *> list)
{
    for (const char *a : list)
        zu_winbox_pushanswer(a);
}

class BaseedPathfindTest : public ZuBaseedWindowTest {
  protected:
    zu_tbase *base = nullptr;
    void SetUp() override
    {
        ZuBaseedWindowTest::SetUp();
        openwindow = zu_baseed_pathfindwindow;
        base = zu_testbaseed::markedlevel();
        ASSERT_NE(base, nullptr);
    }
    void TearDown() override
    {
        zu_base_free(base);
        ZuBaseedWindowTest::TearDown();
    }
};

// Hand links -------------------------------------------------------------------------------------

TEST_P(BaseedPathfindTest, HandLinksGoBothWaysAndUnlinkSingleOnlyOneWay)
{
    // Six nodes, graph 1 of the level (after "ways"). Answers are list
    // positions (node numbers) and the link radius.
    struct tcase {
        const char *what;
        int (*command)(zu_tbase *, int);
        std::vector<const char *> answers;
        tlinks expected;
    } cases[] = {
        {"link 3 and 5 with radius 80", zu_baseed_pathfindlinknode, {"3", "5", "80", ""}, {{3, 5}, {5, 3}}},
        {"linking them again adds nothing", zu_baseed_pathfindlinknode, {"5", "3", "80", ""}, {{3, 5}, {5, 3}}},
        {"the same node twice starts again", zu_baseed_pathfindlinknode, {"2", "2", "0", "2", "7", ""},
         {{0, 2}, {2, 0}, {3, 5}, {5, 3}}},
        {"unlink single 3 -> 5 keeps 5 -> 3", zu_baseed_pathfindunlinksinglenode, {"3", "0", ""},
         {{0, 2}, {2, 0}, {5, 3}}},
        {"unlink removes both ways", zu_baseed_pathfindunlinknode, {"2", "0", ""}, {{5, 3}}},
        {"a closed target list ends", zu_baseed_pathfindunlinknode, {"5", ""}, {{5, 3}}},
    };
    addgraph(base, "six", 6, {});
    for (const tcase &c : cases) {
        for (const char *a : c.answers)
            zu_winbox_pushanswer(a);
        c.command(base, 1);
        EXPECT_EQ(zu_winbox_getnbanswer(), 0) << c.what;
        zu_winbox_clearanswer();
        zu_tpathfind *graph = zu_base_getindexedpathfind(base, 1);
        EXPECT_EQ(links(graph), c.expected) << c.what;
    }
    zu_tpathfind *graph = zu_base_getindexedpathfind(base, 1);
    EXPECT_FLOAT_EQ(zu_pathfind_getnodelinkradius(graph, 5, 0), 80.0f);
    EXPECT_EQ(links(zu_base_getindexedpathfind(base, 0)), (tlinks{{0, 1}})) << "the other graph is untouched";
}

TEST_P(BaseedPathfindTest, DeletingANodeRenumbersTheLinks)
{
    struct tcase {
        int count;
        tlinks before;
        std::vector<const char *> deleted; // list positions, one per pass
        tlinks after;
    } cases[] = {
        {3, {{0, 2}}, {"1"}, {{0, 1}}},
        {3, {{0, 1}, {1, 2}, {2, 0}}, {"1"}, {{1, 0}}},
        {5, {{0, 4}, {4, 3}, {3, 1}, {1, 0}}, {"2"}, {{0, 3}, {1, 0}, {2, 1}, {3, 2}}},
        {5, {{0, 4}, {4, 3}, {3, 1}, {1, 0}}, {"0", "0"}, {{2, 1}}},
        {4, {{3, 2}, {2, 1}}, {"3"}, {{2, 1}}},
    };
    for (const tcase &c : cases) {
        zu_tpathfind *graph = addgraph(base, "renumber", c.count, c.before);
        const int index = zu_base_getpathfindindex(base, graph);
        for (const char *d : c.deleted)
            zu_winbox_pushanswer(d);
        zu_winbox_pushanswer("");
        zu_baseed_pathfinddeletenode(base, index);
        graph = zu_base_getindexedpathfind(base, index);
        EXPECT_EQ(zu_pathfind_getnbnode(graph), c.count - (int)c.deleted.size());
        EXPECT_EQ(links(graph), c.after) << "deleting " << c.deleted.front() << " of " << c.count;
        zu_base_deletepathfind(base, index);
    }
}

TEST_P(BaseedPathfindTest, NodesAreNamedAfterTheFirstFreeNumber)
{
    ptr_tbaseed.cursormode = 1;
    ptr_tbaseed.cursorpos[0] = 35.0f;
    ptr_tbaseed.cursorpos[1] = -2.5f;
    ptr_tbaseed.cursorpos[2] = -75.0f;
    zu_baseed_pathfindinsert(nullptr);
    zu_winbox_pushanswer("patrol");
    zu_baseed_pathfindinsert(base);
    ASSERT_EQ(zu_base_getnbpathfind(base), 2);
    zu_tpathfind *graph = zu_base_getindexedpathfind(base, 1);
    EXPECT_STREQ(zu_pathfind_getname(graph), "patrol");
    // Each node opens its window; the first is closed at once, the second
    // after its radius and id changed by hand.
    closenow();
    zu_baseed_pathfindinsertnode(base, 1);
    zu_pathfind_setnoderadius(graph, 0, 75.0f);
    zu_pathfind_setnodeid(graph, 0, 6);
    closenow();
    zu_baseed_pathfindinsertnode(base, 1);
    closenow();
    zu_baseed_pathfindinsertnode(base, 1);
    ASSERT_EQ(zu_pathfind_getnbnode(graph), 3);
    struct {
        const char *name;
        int id;
        float radius;
    } expected[] = {{"node0", 6, 75.0f}, {"node1", 6, 75.0f}, {"node2", 6, 75.0f}};
    // In cursor mode 1 the drop point is the 3D cursor.
    float drop[3];
    zu_baseed_getdroppoint(base, &drop[0], &drop[1], &drop[2]);
    for (int k = 0; k < 3; k++) {
        float p[3];
        zu_pathfind_getnodepos(graph, k, &p[0], &p[1], &p[2]);
        EXPECT_EQ(std::vector<float>(p, p + 3), std::vector<float>(drop, drop + 3)) << k;
        EXPECT_STREQ(zu_pathfind_getnodename(graph, k), expected[k].name);
        EXPECT_EQ(zu_pathfind_getnodeid(graph, k), expected[k].id);
        EXPECT_FLOAT_EQ(zu_pathfind_getnoderadius(graph, k), expected[k].radius);
    }
    EXPECT_FALSE(starved());
}

// The node window --------------------------------------------------------------------------------

TEST_P(BaseedPathfindTest, NodeWindowLinksBothWaysAndSetsOneCoordinate)
{
    zu_tpathfind *graph = addgraph(base, "window", 4, {});
    zu_pathfind_setnodepos(graph, 2, 10.5f, 99.25f, -4.75f);
    zu_pathfind_buildway(graph);
    // " Link ": target node 0 (the node itself, 2, starts the list again),
    // radius 65, then the list closed.
    answers({"2", "0", "65", ""});
    clicknow("Link");
    typenow("Posy", 2, "120");
    closenow();
    zu_baseed_pathfindnodeproperty(base, 1, 2);
    EXPECT_EQ(zu_baseed_pathfindwindow(), nullptr);
    graph = zu_base_getindexedpathfind(base, 1);
    EXPECT_EQ(links(graph), (tlinks{{0, 2}, {2, 0}}));
    EXPECT_FLOAT_EQ(zu_pathfind_getnodelinkradius(graph, 2, 0), 65.0f);
    float x = 0, y = 0, z = 0;
    zu_pathfind_getnodepos(graph, 2, &x, &y, &z);
    EXPECT_EQ(x, 10.5f);
    EXPECT_EQ(y, 120.0f);
    EXPECT_EQ(z, -4.75f);
    EXPECT_FALSE(zu_pathfind_getwaypresent(graph)) << "a link deletes the way table";
    EXPECT_FALSE(starved());
}

TEST_P(BaseedPathfindTest, NodeWindowUnlinkRemovesBothWays)
{
    addgraph(base, "window", 3, {{1, 0}, {0, 1}, {1, 2}, {2, 1}});
    const uint32_t before = screen();
    answers({"1", ""}); // the second link of node 1: to node 2
    clicknow("Unlink");
    closenow();
    zu_baseed_pathfindnodeproperty(base, 1, 1);
    EXPECT_EQ(links(zu_base_getindexedpathfind(base, 1)), (tlinks{{0, 1}, {1, 0}}));
    // Unlink redraws nothing, so the window's saved area is the screen as
    // it was.
    EXPECT_EQ(screen(), before) << "the window gives back the screen under it";
    EXPECT_FALSE(starved());
}

TEST_P(BaseedPathfindTest, NodeMoveDragKeepsTheWayTable)
{
    zu_tpathfind *graph = addgraph(base, "drag", 2, {{0, 1}, {1, 0}});
    zu_pathfind_buildway(graph);
    zu_sys_forcetimer(16.0f);
    clicknow("Move");
    middlestroke(30);
    closenow();
    zu_baseed_pathfindnodeproperty(base, 1, 1);
    graph = zu_base_getindexedpathfind(base, 1);
    float x = 0, y = 0, z = 0;
    zu_pathfind_getnodepos(graph, 1, &x, &y, &z);
    EXPECT_EQ(x, 130.0f) << "the stroke moves the node along x";
    EXPECT_EQ(y, -20.0f);
    EXPECT_EQ(z, -300.0f);
    EXPECT_TRUE(zu_pathfind_getwaypresent(graph)) << "moving a node keeps the way table";
    EXPECT_EQ(zu_baseed_geteditmode(), 0);
    EXPECT_FALSE(starved());
}

// The graph window -------------------------------------------------------------------------------

TEST_P(BaseedPathfindTest, GraphWindowMovesEveryNodeAndRenamesTheGraph)
{
    addgraph(base, "herd", 3, {{0, 1}});
    zu_base_setcamerapos(base, 500.0f, -50.0f, 700.0f);
    ptr_tbaseed.cursormode = 1;
    const float cursor[3] = {10.0f, 20.0f, 30.0f};
    for (int i = 0; i < 3; i++)
        ptr_tbaseed.cursorpos[i] = cursor[i];
    auto positions = [this] {
        std::vector<std::array<float, 3>> p(3);
        zu_tpathfind *graph = zu_base_getindexedpathfind(base, 1);
        for (int k = 0; k < 3; k++)
            zu_pathfind_getnodepos(graph, k, &p[k][0], &p[k][1], &p[k][2]);
        return p;
    };
    std::vector<std::array<float, 3>> atcamera;
    float located[3] = {0, 0, 0};
    clicknow("Goto camera");
    idle(3);
    step([&] { atcamera = positions(); });
    clicknow("Cursor cast");
    clicknow("Locate");
    idle(3);
    step([&] {
        for (int i = 0; i < 3; i++)
            located[i] = ptr_tbaseed.camerapos[i];
    });
    typenow("Name", 4, "flock");
    closenow();
    zu_baseed_pathfindproperty(base, 1);
    // Nodes 100 apart along x at y -20, z -300, moved as one.
    const std::vector<std::array<float, 3>> camera = {
        {{500.0f, -50.0f, 700.0f}}, {{600.0f, -50.0f, 700.0f}}, {{700.0f, -50.0f, 700.0f}}};
    EXPECT_EQ(atcamera, camera);
    const std::vector<std::array<float, 3>> cast = {{{10.0f, 20.0f, 30.0f}}, {{110.0f, 20.0f, 30.0f}},
                                                    {{210.0f, 20.0f, 30.0f}}};
    EXPECT_EQ(positions(), cast);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(located[i], cursor[i]) << "Locate puts the editor camera at node 0";
    float bx = 0, by = 0, bz = 0;
    zu_base_getcamerapos(base, &bx, &by, &bz);
    EXPECT_EQ(bx, 10.0f);
    EXPECT_STREQ(zu_pathfind_getname(zu_base_getindexedpathfind(base, 1)), "flock");
    EXPECT_FALSE(starved());
}

// Graph tools ----------------------------------------------------------------------------------------

TEST_P(BaseedPathfindTest, ToolsLinkUnlinkAndBuildTheWay)
{
    // Three nodes in a row inside the first room: the middle one stands
    // between the outer two.
    zu_tpathfind *graph = addgraph(base, "row", 3, {}, 12.0f);
    for (int k = 0; k < 3; k++)
        zu_pathfind_setnodepos(graph, k, 60.0f, -5.0f, -60.0f - 50.0f * (float)k);
    for (const char *a : {"5", "1"}) // link radius, collision id
        zu_winbox_pushanswer(a);
    zu_baseed_pathfindautolink(base, 1);
    EXPECT_EQ(links(graph), (tlinks{{0, 1}, {1, 0}, {1, 2}, {2, 1}}));
    zu_baseed_pathfindbuildway(base, 1);
    EXPECT_TRUE(zu_pathfind_getwaypresent(graph));
    int next = -1;
    float radius = 0, distance = 0;
    EXPECT_EQ(zu_pathfind_getnodeway(graph, 0, 2, &next, &radius, &distance), 0);
    EXPECT_EQ(next, 1);
    zu_baseed_pathfindcleanup(base, 1);
    EXPECT_FALSE(zu_pathfind_getwaypresent(graph)) << "cleanup deletes the way table";
    zu_baseed_pathfindunlinkall(base, 1);
    EXPECT_EQ(links(graph), tlinks{});
    // Rename and delete through the list.
    for (const char *a : {"1", "lane"})
        zu_winbox_pushanswer(a);
    zu_baseed_pathfindrename(base, -1);
    EXPECT_STREQ(zu_pathfind_getname(graph), "lane");
    zu_winbox_pushanswer("0");
    zu_baseed_pathfinddelete(base, -1);
    ASSERT_EQ(zu_base_getnbpathfind(base), 1);
    EXPECT_STREQ(zu_pathfind_getname(zu_base_getindexedpathfind(base, 0)), "lane");
}

// Files ------------------------------------------------------------------------------------------

TEST_P(BaseedPathfindTest, GraphFilesRoundTripThroughTheCommands)
{
    zu_tpathfind *graph = addgraph(base, "route", 3, {{0, 1}, {1, 0}, {1, 2}});
    zu_pathfind_setnodeid(graph, 2, 0x40000001);
    zu_pathfind_setnodepos(graph, 1, -7.25f, 33.5f, 1e6f);

    zu_winbox_pushanswer("");
    EXPECT_EQ(zu_baseed_pathfindsave(base, 1, ""), 0) << "a closed file selector writes nothing";
    EXPECT_FALSE(std::ifstream("route.pfd").good());

    zu_winbox_pushanswer("route.pfd");
    EXPECT_EQ(zu_baseed_pathfindsave(base, 1, ""), 1);
    zu_winbox_pushanswer("route.pfd");
    zu_baseed_pathfindload(base, "");
    ASSERT_EQ(zu_base_getnbpathfind(base), 3);
    zu_tpathfind *back = zu_base_getindexedpathfind(base, 2);
    EXPECT_STREQ(zu_pathfind_getname(back), "route");
    ASSERT_EQ(zu_pathfind_getnbnode(back), 3);
    for (int k = 0; k < 3; k++) {
        float a[3], b[3];
        zu_pathfind_getnodepos(graph, k, &a[0], &a[1], &a[2]);
        zu_pathfind_getnodepos(back, k, &b[0], &b[1], &b[2]);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(a[i], b[i]);
        EXPECT_STREQ(zu_pathfind_getnodename(back, k), zu_pathfind_getnodename(graph, k));
        EXPECT_EQ(zu_pathfind_getnodeid(back, k), zu_pathfind_getnodeid(graph, k));
        EXPECT_EQ(zu_pathfind_getnoderadius(back, k), zu_pathfind_getnoderadius(graph, k));
    }
    EXPECT_EQ(links(back), links(graph));

    // A file that is no graph adds nothing.
    std::ofstream("junk.pfd") << "not a graph";
    zu_baseed_pathfindload(base, "junk.pfd");
    EXPECT_EQ(zu_base_getnbpathfind(base), 3);
}

TEST_P(BaseedPathfindTest, FailedSaveKeepsTheOldFileAndSaysSoInRed)
{
    ASSERT_EQ(zu_baseed_pathfindsave(base, 0, "ways.pfd"), 1);
    std::ifstream in("ways.pfd", std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(zu_baseed_pathfindsave(base, 0, "missing/ways.pfd"), -1);
    bool red = false;
    for (const std::string &l : zu_test_consollines(4))
        red = red || l.find("zu_baseed_pathfindsave: cannot write missing/ways.pfd") != std::string::npos;
    EXPECT_TRUE(red);
    int colour = 0;
    tstr line;
    zu_winbox_getconsolline(zu_winbox_getconsolnbline() - 1, line, &colour);
    EXPECT_EQ(colour, 0xF800);
    zu_winbox_pushanswer("");
    EXPECT_EQ(zu_baseed_pathfindsave(base, -1, "ways.pfd"), 0) << "the list closed: nothing written";
    std::ifstream again("ways.pfd", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), old);
}

INSTANTIATE_TEST_SUITE_P(Screens, BaseedPathfindTest, ZU_BASEED_WINDOW_SIZES);

// The way test -------------------------------------------------------------------------------------

// The engine as the game installs it, on a small screen so the golden stays
// small, with the toolkit harness's injected input.
class BaseedPathfindWayTest : public ZuBaseedTest {
  protected:
    void SetUp() override
    {
        start(400, 300, false);
        zu_testinput &in = zu_testinput::get();
        in.reset();
        in.width = width;
        in.height = height;
        zu_platform_testturnhook(zu_testinput::turn);
        zu_winbox_clearanswer();
        setviewmode(1);
        base = zu_testbaseed::floorlevel(true);
        // A chain 0 - 1 - 2 - 3 to the right of the view's centre (x grows
        // to the left, y pointing down), and node 4 off to the left, a dead
        // end of node 0.
        zu_tpathfind *graph =
            addgraph(base, "chain", 5, {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 3}, {3, 2}, {0, 4}}, 20.0f, -80.0f);
        zu_pathfind_setnodepos(graph, 4, 160.0f, -20.0f, -300.0f);
        const float camera[3] = {0.0f, -20.0f, 0.0f};
        for (int i = 0; i < 3; i++) {
            ptr_tbaseed.camerapos[i] = camera[i];
            ptr_tbaseed.cameraang[i] = 0;
        }
        zu_baseed_updatecamera(base);
        // The 3D cursor behind the camera: no crosshair over the way.
        ptr_tbaseed.cursormode = 1;
        ptr_tbaseed.cursorpos[2] = 1000.0f;
    }
    void TearDown() override
    {
        zu_testinput::get().reset();
        zu_platform_testturnhook(nullptr);
        EXPECT_EQ(zu_winbox_getnbanswer(), 0);
        zu_winbox_clearanswer();
        ZuBaseedTest::TearDown();
    }
    void step(std::function<void()> f) { zu_testinput::get().steps.push_back(std::move(f)); }

    // The pure red pixels of the screen, one per byte.
    std::vector<uint8_t> redmask() const
    {
        std::vector<uint8_t> mask((size_t)width * height);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                mask[(size_t)y * width + x] = pixel(x, y) == 0xF800;
        return mask;
    }
    // Runs the test from start to target; the red mask seen while it waits
    // (empty when it did not wait), and whether a key left it waiting.
    std::vector<uint8_t> runway(const char *start, const char *target, bool *keptbykey = nullptr)
    {
        auto seen = std::make_shared<std::vector<uint8_t>>();
        auto kept = std::make_shared<bool>(false);
        step([this, seen] { *seen = redmask(); });
        step([] {
            zu_platform_testkey(0x04, 1); // 'a'
            zu_platform_testkey(0x04, 0);
        });
        step([] {});
        step([kept] { *kept = true; });
        step([] { zu_platform_testbutton(3, 1, 200, 150); });
        step([] { zu_platform_testbutton(3, 0, 200, 150); });
        zu_winbox_pushanswer("0");
        zu_winbox_pushanswer(start);
        if (target != nullptr) zu_winbox_pushanswer(target);
        zu_baseed_pathfindtest(base, -1);
        if (keptbykey != nullptr) *keptbykey = *kept;
        // A test that did not wait leaves its input unread.
        zu_testinput::get().steps.clear();
        return *seen;
    }
    std::string golden() const { return ZU_TEST_SOURCE_DIR "/tests/fixtures/baseed/pathfindway.pbm"; }
};

std::vector<uint8_t> readpbm(const std::string &name, int width, int height)
{
    std::ifstream in(name, std::ios::binary);
    std::string magic;
    int w = 0, h = 0;
    in >> magic >> w >> h;
    in.get();
    if (magic != "P4" || w != width || h != height) return {};
    std::vector<uint8_t> mask((size_t)width * height);
    const int row = (width + 7) / 8;
    std::vector<char> bytes((size_t)row);
    for (int y = 0; y < height; y++) {
        in.read(bytes.data(), row);
        for (int x = 0; x < width; x++)
            mask[(size_t)y * width + x] = ((uint8_t)bytes[(size_t)(x / 8)] >> (7 - x % 8)) & 1;
    }
    return in ? mask : std::vector<uint8_t>{};
}

void writepbm(const std::string &name, const std::vector<uint8_t> &mask, int width, int height)
{
    std::ofstream out(name, std::ios::binary);
    out << "P4\n" << width << " " << height << "\n";
    const int row = (width + 7) / 8;
    for (int y = 0; y < height; y++) {
        std::vector<char> bytes((size_t)row, 0);
        for (int x = 0; x < width; x++)
            if (mask[(size_t)y * width + x]) bytes[(size_t)(x / 8)] |= (char)(0x80 >> (x % 8));
        out.write(bytes.data(), row);
    }
}

int lit(const std::vector<uint8_t> &mask, int x0, int x1, int width)
{
    int n = 0;
    for (size_t i = 0; i < mask.size(); i++)
        n += mask[i] && (int)(i % width) >= x0 && (int)(i % width) < x1;
    return n;
}

TEST_F(BaseedPathfindWayTest, WayIsDrawnAsTheGoldenAndEndsOnTheRightButton)
{
    zu_baseed_pathfindbuildway(base, 0);
    bool kept = false;
    const std::vector<uint8_t> seen = runway("0", "3", &kept);
    ASSERT_EQ(seen.size(), (size_t)width * height) << "the test did not wait";
    EXPECT_TRUE(kept) << "a key ended the test";
    if (getenv("ZU_WRITE_GOLDEN") != nullptr) writepbm(golden(), seen, width, height);
    const std::vector<uint8_t> expected = readpbm(golden(), width, height);
    ASSERT_FALSE(expected.empty()) << "no golden " << golden();
    EXPECT_EQ(seen, expected);
    // The view's centre column is node 0's; the chain lies to its right and
    // the node of the left, off the way, has no mark.
    const int centre = zu_testbaseed::LEFT + (width - zu_testbaseed::LEFT - zu_testbaseed::RIGHT) / 2;
    EXPECT_GT(lit(seen, centre - 12, width, width), 100);
    EXPECT_EQ(lit(seen, 0, centre - 12, width), 0);
}

TEST_F(BaseedPathfindWayTest, NothingIsDrawnWithoutAWayOrForTheStartNode)
{
    // No way table yet: the view without any mark.
    std::vector<uint8_t> seen = runway("0", "3");
    ASSERT_EQ(seen.size(), (size_t)width * height);
    EXPECT_EQ(lit(seen, 0, width, width), 0);
    // A link made after the build deletes the table again.
    zu_baseed_pathfindbuildway(base, 0);
    zu_winbox_pushanswer("3");
    zu_winbox_pushanswer("4");
    zu_winbox_pushanswer("50");
    zu_winbox_pushanswer("");
    zu_baseed_pathfindlinknode(base, 0);
    seen = runway("0", "3");
    ASSERT_EQ(seen.size(), (size_t)width * height);
    EXPECT_EQ(lit(seen, 0, width, width), 0);
    // The target equal to the start, or the list closed, ends at once.
    zu_baseed_pathfindbuildway(base, 0);
    EXPECT_TRUE(runway("2", "2").empty());
    EXPECT_TRUE(runway("2", "").empty());
    EXPECT_EQ(zu_baseed_geteditmode(), 0) << "the view is uninstalled";
}

} // namespace
