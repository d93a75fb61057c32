// Automat routes: the chase through a path-finding graph around a wall,
// waypoints passed between two frames, the movement messages (to an actor,
// to a point, along a path) with their ends, and routes whose way table
// has no next hop.
#include "zu_testautomat.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_base.h"
#include "zu_eng3d.h"
#include "zu_path.h"
#include "zu_pathfind.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct tnode {
    float x, z, radius;
};

class AutomatRouteTest : public ZuAutomatTest {
  protected:
    zu_tpathfind *graph = nullptr;
    zu_tpath *path = nullptr;

    void TearDown() override
    {
        zu_pathfind_free(graph);
        zu_path_free(path);
        ZuAutomatTest::TearDown();
    }
    // Nodes on the floor, each linked both ways to the next when chained,
    // with the way table built.
    zu_tpathfind *makegraph(const std::vector<tnode> &nodes, bool chained = true)
    {
        graph = zu_pathfind_new();
        for (const tnode &n : nodes) {
            zu_pathfind_insertnode(graph);
            int i = zu_pathfind_getnbnode(graph) - 1;
            zu_pathfind_setnodepos(graph, i, n.x, 0.0f, n.z);
            zu_pathfind_setnoderadius(graph, i, n.radius);
        }
        for (int i = 1; chained && i < (int)nodes.size(); i++) {
            zu_pathfind_linknode(graph, i - 1, i, 20.0f);
            zu_pathfind_linknode(graph, i, i - 1, 20.0f);
        }
        zu_pathfind_buildway(graph);
        return graph;
    }
    // The wall across z = 0, x from -150 to 150, and the way around its
    // left end.
    static void wall(zu_tworld3d *w) { zu_testsweep::wall(w, 0, "wall", 0, -100, 0, 150); }
    zu_tpathfind *around() { return makegraph({{-60, 200, 40}, {-250, 120, 40}, {-250, -120, 40}, {-60, -200, 40}}); }
    zu_tbasemessage *movetopos(int i, float x, float z, float stop, zu_tpathfind *g = nullptr, int duration = 0)
    {
        zu_tbasemessage *m = send(i, ZU_AUTOMAT_MSGMOVETOPOS);
        zu_actor_writemessagefloat(m, 0, x);
        zu_actor_writemessagefloat(m, 2, z);
        zu_actor_writemessagefloat(m, 3, stop);
        zu_actor_writemessageint(m, 4, -1);
        zu_actor_writemessagevoid(m, 5, g);
        zu_actor_writemessageint(m, 6, duration);
        return m;
    }
    void walker(zu_tautomat *a, float speed = 0.3f)
    {
        a->speedwalk = speed;
        a->speedrot = 20.0f;
    }
};

// Following a path-finding graph, a moving automat goes around a wall
// that stands between it and where it is sent, and stops there.
TEST_F(AutomatRouteTest, MovetoposGoesAroundAWallThroughTheGraph)
{
    make({{"a", 0, 250}}, wall);
    zu_tautomat *a = automats[0];
    walker(a);
    zu_tbasemessage *m = movetopos(0, 0, -250, 30, around());
    int frames = 0;
    float leftmost = 0.0f;
    for (; frames < 800 && zu_actor_getnbmessage(actor(0)) != 0; frames++) {
        float z0 = actor(0)->pos[2];
        frame(0);
        const float *p = actor(0)->pos;
        leftmost = std::min(leftmost, p[0]);
        if (z0 > 0.0f && p[2] <= 0.0f) {
            ASSERT_LT(p[0], -150.0f) << "crossed the wall's line at frame " << frames;
        }
        if (frames == 0) {
            ASSERT_EQ(zu_actor_readmessageint(m, 9), 1);
        }
    }
    EXPECT_EQ(zu_actor_getnbmessage(actor(0)), 0) << frames;
    EXPECT_LT(leftmost, -200.0f);
    EXPECT_LT(std::hypot(actor(0)->pos[0], actor(0)->pos[2] + 250.0f), 50.0f);
    expectwaiting(a);
}

// Without a graph the same walk stays straight at the wall: it runs into
// it.
TEST_F(AutomatRouteTest, WithoutAGraphTheWalkRunsIntoTheWall)
{
    make({{"a", 0, 250}}, wall);
    zu_tautomat *a = automats[0];
    walker(a);
    zu_tbasemessage *m = movetopos(0, 0, -250, 30);
    bool collided = false;
    for (int f = 0; f < 60; f++) {
        frame(0);
        collided = collided || (actor(0)->flags & ZU_ACTOR_LASTCOLLISION) != 0;
        ASSERT_GT(actor(0)->pos[2], 0.0f);
        ASSERT_LE(zu_actor_readmessageint(m, 8), 1) << "a route phase without a graph";
    }
    EXPECT_TRUE(collided);
}

// The chase: an automat on the route (as the run state starts it) follows
// the graph around the wall and runs straight again once it sees its
// target.
TEST_F(AutomatRouteTest, ChaseFollowsTheRouteUntilTheTargetIsInSight)
{
    make({{"a", 0, 250}, {"foe", 0, -250}}, wall);
    zu_tautomat *a = automats[0];
    walker(a);
    a->speedwalk = 0.3f;
    zu_automat_setpathfind(a, around());
    zu_automat_settarget(a, automats[1]);
    a->pathnodefrom = 0;
    a->pathnodeto = 3;
    a->flag |= ZU_AUTOMAT_FIRSTHOP;
    a->state = ZU_AUTOMAT_TURNRUNPATHFIND;
    int frames = 0;
    for (; frames < 600 && (a->state == ZU_AUTOMAT_RUNPATHFIND || a->state == ZU_AUTOMAT_TURNRUNPATHFIND); frames++) {
        float z0 = actor(0)->pos[2];
        frame(0);
        if (z0 > 0.0f && actor(0)->pos[2] <= 0.0f) {
            ASSERT_LT(actor(0)->pos[0], -150.0f);
        }
    }
    EXPECT_EQ(a->state, ZU_AUTOMAT_RUN) << frames;
    // In sight of the target: past the wall's end.
    EXPECT_LT(actor(0)->pos[0], -100.0f);
    EXPECT_EQ(a->flag & ZU_AUTOMAT_FIRSTHOP, 0);
    // In sight already, the chase ends in its first frame; without a graph
    // or a target it hands over at once.
    struct {
        const char *what;
        bool graph, target;
        int state;
    } cases[] = {{"in sight", true, true, ZU_AUTOMAT_RUN},
                 {"no graph", false, true, ZU_AUTOMAT_RUN},
                 {"no target", true, false, ZU_AUTOMAT_WAIT}};
    for (int from : {ZU_AUTOMAT_RUNPATHFIND, ZU_AUTOMAT_TURNRUNPATHFIND})
        for (const auto &k : cases) {
            SCOPED_TRACE(testing::Message() << k.what << " in " << from);
            zu_automat_setpathfind(a, k.graph ? graph : nullptr);
            zu_automat_settarget(a, k.target ? automats[1] : nullptr);
            a->state = from;
            zu_automat_checktarget(a);
            ptr_tglobalautomat.statetable[from](a);
            EXPECT_EQ(a->state, k.state);
        }
}

// A waypoint counts as reached when the actor passed within its radius
// during the frame, whether something moved it this frame or the
// automat's own last step did; its end points alone may both be out of
// reach.
TEST_F(AutomatRouteTest, WaypointPassedBetweenTwoFramesCounts)
{
    // The foe stays out of sight behind a wall, so the chase goes on.
    make({{"a", 0, 0}, {"foe", 0, -1000}},
         [](zu_tworld3d *w) { zu_testsweep::wall(w, 0, "wall", 0, -100, -600, 150); });
    zu_tautomat *a = automats[0];
    zu_automat_setpathfind(a, makegraph({{0, -100, 10}, {0, -300, 10}}));
    zu_automat_settarget(a, automats[1]);
    struct {
        const char *what;
        float lastz, z;   // the level's previous position and the position
        float fromz, toz; // the automat's own last step
        int moved;
        bool reached;
    } cases[] = {
        {"moved across this frame", -80, -120, 0, 0, 0, true},
        {"its own step across", -120, -120, -80, -120, 1, true},
        {"ends short and past", -120, -120, -80, -120, 0, false},
        {"a step elsewhere", -120, -120, -130, -120, 1, false},
        {"stands within the radius", -95, -95, 0, 0, 0, true},
    };
    for (int from : {ZU_AUTOMAT_RUNPATHFIND, ZU_AUTOMAT_TURNRUNPATHFIND})
        for (const auto &k : cases) {
            SCOPED_TRACE(testing::Message() << k.what << " in " << from);
            zu_tactor *b = actor(0);
            b->lastpos[2] = k.lastz;
            b->pos[2] = k.z;
            a->lastmovefrom[2] = k.fromz;
            a->lastmoveto[2] = k.toz;
            a->lastmoved = k.moved;
            a->pathnodefrom = 0;
            a->pathnodeto = 1;
            a->flag |= ZU_AUTOMAT_FIRSTHOP;
            a->state = from;
            zu_automat_checktarget(a);
            ptr_tglobalautomat.statetable[from](a);
            EXPECT_EQ((a->flag & ZU_AUTOMAT_FIRSTHOP) == 0, k.reached);
            EXPECT_EQ(a->pathnodefrom, 0);
        }
    // Frame by frame at 3 units per ms no frame ends within 10 of the first
    // node, and still it is passed.
    zu_tactor *b = actor(0);
    b->pos[2] = 40.0f;
    a->lastmoved = 0;
    a->speedwalk = 3.0f;
    a->speedrot = 100.0f;
    a->inertiaz = -3.0f;
    zu_automat_setang(a, 0, 0, 0); // along -z
    a->flag |= ZU_AUTOMAT_FIRSTHOP;
    a->state = ZU_AUTOMAT_RUNPATHFIND;
    float nearest = 1e9f;
    int frames = 0;
    for (; frames < 5 && (a->flag & ZU_AUTOMAT_FIRSTHOP) != 0; frames++) {
        frame(0);
        nearest = std::min(nearest, std::fabs(b->pos[2] + 100.0f));
    }
    EXPECT_EQ(a->flag & ZU_AUTOMAT_FIRSTHOP, 0);
    EXPECT_GT(nearest, 10.0f);
}

// When the way table has no way on, the route is over: the chase runs
// straight (state 5) and a movement message goes straight (phase 0),
// and no node -1 is looked at.
TEST_F(AutomatRouteTest, NoNextHopGoesStraight)
{
    make({{"a", 0, 0}, {"foe", 0, -1000}},
         [](zu_tworld3d *w) { zu_testsweep::wall(w, 0, "wall", 0, -100, -600, 150); });
    zu_tautomat *a = automats[0];
    walker(a);
    // Two nodes, no link between them.
    zu_automat_setpathfind(a, makegraph({{0, -60, 20}, {0, -900, 20}}, false));
    zu_automat_settarget(a, automats[1]);
    for (int from : {ZU_AUTOMAT_RUNPATHFIND, ZU_AUTOMAT_TURNRUNPATHFIND})
        for (bool firsthop : {false, true}) {
            SCOPED_TRACE(testing::Message() << from << " first hop " << firsthop);
            actor(0)->pos[2] = firsthop ? -60.0f : 0.0f; // on its own node: the next hop is due
            memcpy(actor(0)->lastpos, actor(0)->pos, sizeof actor(0)->pos);
            a->lastmoved = 0;
            a->pathnodefrom = 0;
            a->pathnodeto = 1;
            a->flag = (a->flag & ~ZU_AUTOMAT_FIRSTHOP) | (firsthop ? ZU_AUTOMAT_FIRSTHOP : 0);
            a->state = from;
            a->destangy = 1234;
            zu_automat_checktarget(a);
            ptr_tglobalautomat.statetable[from](a);
            EXPECT_EQ(a->state, ZU_AUTOMAT_RUN);
            EXPECT_EQ(a->destangy, 1234);
        }
    // The message: the route is found (its ends exist), the first node is
    // reached, and then it walks straight on to the point.
    zu_automat_settarget(a, nullptr);
    actor(0)->pos[2] = 0.0f;
    a->state = ZU_AUTOMAT_WAIT;
    zu_tbasemessage *m = movetopos(0, 0, -950, 30, graph);
    frame(0);
    EXPECT_NE(zu_actor_readmessageint(m, 8), 0);
    EXPECT_NE(a->flag & ZU_AUTOMAT_FIRSTHOP, 0);
    int frames = 0;
    while (frames < 40 && zu_actor_readmessageint(m, 8) != 0) {
        frame(0);
        frames++;
    }
    EXPECT_EQ(zu_actor_readmessageint(m, 8), 0);
    EXPECT_EQ(a->flag & ZU_AUTOMAT_FIRSTHOP, 0);
    EXPECT_EQ(a->pathnodefrom, 0);
}

// Messages that end in the frame their condition is met, state wait.
TEST_F(AutomatRouteTest, MovementMessagesEndOnTime)
{
    struct {
        const char *what;
        std::function<void()> send;
        int frametime, endframe; // 0: still going after 60 frames
    } cases[] = {
        {"a point within the stop distance", [this] { movetopos(0, 0, -40, 50); }, 30, 1},
        {"a point just beyond it", [this] { movetopos(0, 0, -60, 50); }, 30, 0},
        {"an actor for 1000 ms",
         [this] {
             zu_tbasemessage *m = send(0, ZU_AUTOMAT_MSGMOVETOACTOR);
             zu_actor_writemessagevoid(m, 0, actor(1));
             zu_actor_writemessagefloat(m, 1, 10.0f);
             zu_actor_writemessageint(m, 2, -1);
             zu_actor_writemessageint(m, 4, 1000);
         },
         25, 40},
        {"no actor", [this] { send(0, ZU_AUTOMAT_MSGMOVETOACTOR); }, 30, 1},
        {"a path of speed 0",
         [this] {
             path = zu_path_new();
             zu_path_insertkey(path, 0);
             zu_path_insertkey(path, 1);
             zu_path_setkey(path, 1, 0, 0, -500, 0, 0, 0);
             zu_path_setanimationspeed(path, 0);
             zu_tbasemessage *m = send(0, ZU_AUTOMAT_MSGFOLLOWPATH);
             zu_actor_writemessagevoid(m, 0, path);
             zu_actor_writemessageint(m, 1, -1);
         },
         30, 1},
        {"no path", [this] { send(0, ZU_AUTOMAT_MSGFOLLOWPATH); }, 30, 1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        make({{"a", 0, 0}, {"b", 0, -2000}}, {}, {}, k.frametime);
        walker(automats[0], 0.0f); // stands: only time and distance end the messages
        k.send();
        int ended = 0;
        for (int f = 1; f <= 60 && ended == 0; f++) {
            frame(0);
            if (zu_actor_getnbmessage(actor(0)) == 0) ended = f;
        }
        EXPECT_EQ(ended, k.endframe);
        if (ended != 0) {
            expectwaiting(automats[0]);
        }
        zu_base_uninstall(base);
        zu_base_free(base);
        base = nullptr;
        automats.clear();
        zu_path_free(path);
        path = nullptr;
    }
}

// A route whose two end nodes are the same is no route: the message goes
// straight, and the route the automat had stays as it was.
TEST_F(AutomatRouteTest, RouteWithOneEndNodeIsNoRoute)
{
    make({{"a", 0, 0}});
    zu_tautomat *a = automats[0];
    a->pathnodefrom = 5;
    a->pathnodeto = 6;
    zu_tbasemessage *m = movetopos(0, 0, -400, 30, makegraph({{0, -200, 300}}));
    frame(0);
    EXPECT_EQ(zu_actor_readmessageint(m, 9), 1);
    EXPECT_LE(zu_actor_readmessageint(m, 8), 1);
    EXPECT_EQ(a->flag & ZU_AUTOMAT_FIRSTHOP, 0);
    EXPECT_EQ(a->pathnodefrom * 10 + a->pathnodeto, 56);
}

// Passing the route's last node, following or turning toward it, leaves
// the last stretch to the straight walk: the automat does not turn back
// to a node behind it.
TEST_F(AutomatRouteTest, LastNodePassedGoesStraightOn)
{
    make({{"a", 0, 0}});
    zu_tautomat *a = automats[0];
    walker(a);
    makegraph({{0, 200, 20}, {0, -10, 20}, {0, -300, 20}});
    for (int phase : {2, 3}) {
        SCOPED_TRACE(phase);
        zu_tbasemessage *m = movetopos(0, 0, -600, 30, graph);
        zu_actor_writemessageint(m, 8, phase);
        zu_actor_writemessageint(m, 9, 1); // searched
        a->pathnodefrom = 0;
        a->pathnodeto = 1;
        a->flag &= ~ZU_AUTOMAT_FIRSTHOP;
        EXPECT_EQ(zu_automat_managemessage(a), 1);
        EXPECT_EQ(zu_actor_readmessageint(m, 8), 0);
        zu_actor_popmessage(actor(0), ID);
    }
}

// Following a path places the actor at the path's point for the time
// reached, heads it along the path, and ends at the path's end.
TEST_F(AutomatRouteTest, FollowpathCarriesTheActorToThePathsEnd)
{
    make({{"a", 0, 0}});
    zu_tautomat *a = automats[0];
    a->speedrot = 1000.0f;
    path = zu_path_new();
    const float keys[3][3] = {{0, 0, 0}, {0, 0, -300}, {300, 0, -300}};
    for (int i = 0; i < 3; i++) {
        zu_path_insertkey(path, i);
        zu_path_setkey(path, i, keys[i][0], keys[i][1], keys[i][2], 0, 0, 0);
    }
    zu_path_setanimationspeed(path, 256);
    const int max = zu_path_getmaxcount(path, 0);
    ASSERT_GT(max, 60);
    zu_tbasemessage *m = send(0, ZU_AUTOMAT_MSGFOLLOWPATH);
    zu_actor_writemessagevoid(m, 0, path);
    zu_actor_writemessageint(m, 1, -1);
    int time = 0, frames = 0;
    while (zu_actor_getnbmessage(actor(0)) != 0 && frames < 1000) {
        float x0, y0, z0, x1, y1, z1;
        int ax, ay, az;
        zu_path_setcount(path, time);
        zu_path_getcurrentkey(path, &x0, &y0, &z0, &ax, &ay, &az);
        zu_path_setcount(path, time + 30);
        zu_path_getcurrentkey(path, &x1, &y1, &z1, &ax, &ay, &az);
        frame(0);
        frames++;
        if (zu_actor_getnbmessage(actor(0)) == 0) break;
        ASSERT_NEAR(actor(0)->pos[0], x0, 1e-3) << frames;
        ASSERT_NEAR(actor(0)->pos[2], z0, 1e-3) << frames;
        int32_t pitch = 0, heading = 0;
        zu_eng3d_vectortoangle(x0, y0, z0, x1, y1, z1, &pitch, &heading);
        ASSERT_EQ(a->angy, heading) << frames;
        time += 30;
        ASSERT_EQ(zu_actor_readmessageint(m, 3), time);
    }
    // It ends in the first frame that would run past the end.
    EXPECT_LE(time, max);
    EXPECT_GT(time + 30, max);
    expectwaiting(a);
}

} // namespace
