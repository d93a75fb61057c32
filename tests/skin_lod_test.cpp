// Skin levels of detail and welds: the split by name prefixes, weld making,
// level generation and freeing one level.
#include "zu_testskin.h"

using namespace zu_testskin;

namespace {

// The names come in object order, so comparing the lists also checks the indices that weld entries
// refer to.
std::vector<std::string> names(zu_tscn3d *scene)
{
    std::vector<std::string> v;
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
        v.emplace_back(zu_scn3d_getindexedobj3d(scene, i)->name);
    return v;
}

// One weld entry in comparable form. The defaulted comparison takes the links in order, so the
// same pairs in another order count as a difference.
struct tentry {
    int src, dst;
    std::vector<std::array<int, 2>> links;
    bool operator==(const tentry &) const = default;
};

// Reads the weld list from front to back. Each link pairs a point of the source object with a
// point of the destination object.
std::vector<tentry> entries(zu_tskin *skin, int level)
{
    std::vector<tentry> v;
    for (int i = 0; i < zu_skin_getnbweld(skin, level); i++)
        v.push_back(
            {zu_skin_weldgetsrcobj3d(skin, level, i), zu_skin_weldgetdstobj3d(skin, level, i), links(skin, level, i)});
    return v;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of tentry.
// A failure then reads like {1 -> 2: (0,1)}.
void PrintTo(const tentry &e, std::ostream *os)
{
    *os << "{" << e.src << " -> " << e.dst << ":";
    for (const auto &l : e.links)
        *os << " (" << l[0] << "," << l[1] << ")";
    *os << "}";
}

// A square grid of n x n cells of the given spacing, two triangles a cell.
zu_tpoints gridpoints(int n, float spacing, float x)
{
    // Points go row by row, which puts point (i, j) at index j * (n + 1) + i; the faces in addgrid
    // rely on this order.
    zu_tpoints p;
    for (int j = 0; j <= n; j++)
        for (int i = 0; i <= n; i++)
            p.push_back({x + spacing * (float)i, spacing * (float)j, 0});
    return p;
}

int addgrid(zu_tscn3d *s, const char *name, int n, float spacing, float x)
{
    int index = zu_scn3d_insertobj3d(s, name, 0, 0, 0);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, index);
    for (const auto &p : gridpoints(n, spacing, x))
        zu_obj3d_insertpoint(o, p[0], p[1], p[2]);
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            // The first corner of the cell, with a + n + 1 directly above it in the next row. For
            // n = 8 the first cell has the corners 0, 1, 10 and 9 and gives the faces (0, 1, 10)
            // and (0, 10, 9).
            int a = j * (n + 1) + i;
            zu_obj3d_insertface(o, a, a + 1, a + n + 2);
            zu_obj3d_insertface(o, a, a + n + 2, a + n + 1);
        }
    return index;
}

// Sums over all objects, because the limit for generated levels applies to the scene as a whole.
int faces(zu_tscn3d *s)
{
    int n = 0;
    for (int i = 0; i < zu_scn3d_getnbobj3d(s); i++)
        n += zu_scn3d_getindexedobj3d(s, i)->nbface;
    return n;
}

} // namespace

TEST_F(ZuSkinTest, SplitByPrefixesWeldsTheNeckToBodyAndHead)
{
    // Size 1 lets points up to the square root of 3 apart be linked, about 1.73, and the neck is
    // placed 1.5 from each neighbour.
    zu_eng3d_setweldingsize(1.0f);
    zu_tscn3d *scene = zu_scn3d_new();
    addobject(scene, "lvod0_body", triangle(0));
    addobject(scene, "LVOD0_head", triangle(5));
    addobject(scene, "weld0_neck", triangle(2.5f));
    addobject(scene, "lvod1_body", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}});
    addkeys(zu_scn3d_getindexedobj3d(scene, 0), 3, 0);
    zu_tskin *skin = zu_skin_new();
    // The skin takes the scene over here, so the test does not free it.
    zu_skin_setscn3d(world, skin, scene);
    ASSERT_NE(zu_skin_getscn3d(skin, 0), nullptr);
    // The prefixes are stripped whatever their case, and the weld object joins its level behind
    // the parts it connects.
    EXPECT_EQ(names(zu_skin_getscn3d(skin, 0)), (std::vector<std::string>{"body", "head", "neck"}));
    EXPECT_EQ(names(zu_skin_getscn3d(skin, 1)), (std::vector<std::string>{"body"}));
    EXPECT_EQ(zu_skin_getscn3d(skin, 2), nullptr);
    // Entries go in at the front: the head's (made last) comes first.
    EXPECT_EQ(entries(skin, 0), (std::vector<tentry>{{1, 2, {{0, 1}}}, {0, 2, {{1, 0}}}}));
    EXPECT_EQ(zu_skin_getnbweld(skin, 1), 0);
    // The body came in with three keys, yet the level reports no frames after the split.
    EXPECT_EQ(zu_scn3d_getnbmaxanim(zu_skin_getscn3d(skin, 0)), 0);
    // A filled skin takes no second scene; the caller keeps it.
    zu_tscn3d *again = zu_scn3d_new();
    zu_skin_setscn3d(world, skin, again);
    EXPECT_EQ(zu_skin_getscn3d(skin, 0)->nbobj3d, 3);
    zu_scn3d_free(again);
    zu_skin_free(world, skin);
}

TEST_F(ZuSkinTest, SplitWithoutLevelZeroPrefixesOrWithoutLevelOne)
{
    // With no lvod0_ name the whole scene becomes level 0 and even weld1_ stays in the name. Once
    // a prefix chooses the levels, an object without one, such as "other", does not reach level 0.
    // A gap at level 1 stays empty and is not filled from level 2.
    struct {
        std::vector<std::string> objects;
        std::vector<std::string> top;
        bool second;
    } cases[] = {
        {{"body", "weld1_neck", "head"}, {"body", "weld1_neck", "head"}, false},
        {{"lvod0_body", "lvod2_body", "weld2_neck"}, {"body"}, false},
        {{"lvod0_body", "lvod1_body", "weld2_neck", "other"}, {"body"}, true},
    };
    for (const auto &c : cases) {
        zu_tscn3d *scene = zu_scn3d_new();
        for (size_t i = 0; i < c.objects.size(); i++)
            addobject(scene, c.objects[i].c_str(), triangle(1.5f * (float)i));
        zu_tskin *skin = zu_skin_new();
        zu_skin_setscn3d(world, skin, scene);
        EXPECT_EQ(names(zu_skin_getscn3d(skin, 0)), c.top);
        EXPECT_EQ(zu_skin_getscn3d(skin, 1) != nullptr, c.second);
        EXPECT_EQ(zu_skin_getnbweld(skin, 0), 0);
        if (c.second) {
            EXPECT_EQ(names(zu_skin_getscn3d(skin, 2)), (std::vector<std::string>{"neck"}));
        }
        zu_skin_free(world, skin);
    }
}

// Links join points within 3 x (welding size)^2 of each other at frame 0.
TEST_F(ZuSkinTest, WeldLinksReachTheSquareOfThreeWeldingSizes)
{
    // The limit applies to the squared distance. At size 1 it is 3: a gap of 1.7 gives 2.89 and
    // links, 1.8 gives 3.24 and does not. At size 2 it is 12, so the same 1.8 links seven of the
    // nine pairs.
    struct {
        float size, gap;
        std::vector<tentry> result;
    } cases[] = {
        {1.0f, 1.7f, {{0, 1, {{1, 0}}}}},
        {1.0f, 1.8f, {}},
        {2.0f, 1.8f, {{0, 1, {{0, 0}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 2}}}}},
    };
    for (const auto &c : cases) {
        zu_eng3d_setweldingsize(c.size);
        zu_tscn3d *scene = zu_scn3d_new();
        addobject(scene, "lvod0_body", triangle(0));
        // The body's point 1 lies at x = 1, so the gap is the distance from there to the seam's
        // first point.
        addobject(scene, "weld0_seam", triangle(1 + c.gap));
        zu_tskin *skin = zu_skin_new();
        zu_skin_setscn3d(world, skin, scene);
        EXPECT_EQ(entries(skin, 0), c.result) << c.size << " " << c.gap;
        // Made again, the seam gets a second set; deleting drops them all.
        zu_skin_makeweld(skin, 0, 1, 0);
        EXPECT_EQ(zu_skin_getnbweld(skin, 0), 2 * (int)c.result.size());
        // Deletion goes by the destination object: 0 is the source of these entries and 2 does not
        // exist, so neither call removes anything.
        zu_skin_deleteweld(skin, 0, 0);
        zu_skin_deleteweld(skin, 0, 2);
        EXPECT_EQ(zu_skin_getnbweld(skin, 0), 2 * (int)c.result.size());
        zu_skin_deleteweld(skin, 0, 1);
        EXPECT_EQ(zu_skin_getnbweld(skin, 0), 0);
        zu_skin_free(world, skin);
    }
}

TEST_F(ZuSkinTest, GeneratedLevelsHaveFewerFacesAndTheSameParts)
{
    zu_eng3d_setweldingsize(0.5f);
    zu_tscn3d *scene = zu_scn3d_new();
    addgrid(scene, "body", 8, 1.0f, 0);
    // The neck lies far below the grid, whose 8 x 8 cells supply 128 faces to be reduced.
    addobject(scene, "weld0_neck", {{0, -40, 0}, {40, -40, 0}, {0, -80, 0}});
    // Counted before the call, since the scene is handed over to it.
    int total = faces(scene);
    zu_tskin *skin = zu_skin_new();
    zu_skin_generatelod(skin, world, scene);
    // Generating the levels must leave the global welding size as the caller set it.
    EXPECT_EQ(ptr_teng3d.weldingsize, 0.5f);
    for (int level = 0; level < 3; level++) {
        zu_tscn3d *s = zu_skin_getscn3d(skin, level);
        ASSERT_NE(s, nullptr) << level;
        EXPECT_EQ(names(s), (std::vector<std::string>{"body", "neck"})) << level;
        if (level > 0) {
            // Each level may hold at most half the faces allowed for the one before: total / 2 at
            // level 1, total / 4 at level 2, rounded down.
            EXPECT_LE(faces(s), total >> level) << level;
        }
    }
    EXPECT_EQ(faces(zu_skin_getscn3d(skin, 0)), total);
    zu_skin_free(world, skin);
    // Null handles: the scene is freed; a null scene is nothing.
    zu_skin_generatelod(nullptr, world, zu_scn3d_new());
    zu_skin_generatelod(skin = zu_skin_new(), world, nullptr);
    EXPECT_EQ(zu_skin_getscn3d(skin, 0), nullptr);
    zu_skin_free(world, skin);
}

TEST_F(ZuSkinTest, FreeingALevelMovesTheHigherOnesDown)
{
    // Every level is marked by its contents: level n has 3 + n points and a weld link (n, n), so a
    // scene or weld list that moves can be recognised.
    zu_tskin *skin = zu_skin_new();
    for (int level = 0; level < 3; level++) {
        zu_tscn3d *s = zu_scn3d_new();
        zu_tpoints p = triangle(0);
        for (int k = 0; k < level; k++)
            p.push_back({5, 5, (float)k});
        addobject(s, "body", p);
        zu_p32set(skin->scn3d[level], s);
        addweld(skin, level, 0, 0, {{level, level}});
    }
    addkeys(zu_scn3d_getindexedobj3d(zu_skin_getscn3d(skin, 0), 0), 4, 0);
    zu_skin_freelod(world, skin, 3);
    zu_skin_freelod(world, skin, -1);
    EXPECT_NE(zu_skin_getscn3d(skin, 2), nullptr);
    zu_skin_freelod(world, skin, 1);
    // Five points and the link (2, 2) identify the old level 2, so scene and welds moved together
    // and its former place is empty.
    EXPECT_EQ(zu_skin_getscn3d(skin, 1)->obj3d[0].nbpoint, 5);
    EXPECT_EQ(links(skin, 1, 0), (std::vector<std::array<int, 2>>{{2, 2}}));
    EXPECT_EQ(zu_skin_getscn3d(skin, 2), nullptr);
    EXPECT_EQ(zu_skin_getnbweld(skin, 2), 0);
    zu_skin_install(world, skin);
    // The animation keys are kept with level 0. Freeing that level must hand its four keys to the
    // body of the level that takes its place, or the skin would lose its animation.
    zu_skin_freelod(world, skin, 0);
    zu_tobj3d *body = zu_skin_getscn3d(skin, 0)->obj3d.get();
    EXPECT_EQ(body->nbpoint, 5);
    ASSERT_EQ(body->nbquatern, 4);
    EXPECT_EQ(body->quatern[3].cell[0], 3.0f);
    EXPECT_EQ(zu_scn3d_getnbmaxanim(zu_skin_getscn3d(skin, 0)), 4);
    EXPECT_EQ(zu_skin_getscn3d(skin, 1), nullptr);
    // Freeing the last level leaves a skin without scenes, which can still be passed to
    // zu_skin_free.
    zu_skin_freelod(world, skin, 0);
    EXPECT_EQ(zu_skin_getscn3d(skin, 0), nullptr);
    zu_skin_free(world, skin);
}
