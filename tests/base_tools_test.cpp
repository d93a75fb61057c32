// Level authoring tools: merging one level into another (names decide,
// actors follow the destination's models, pictures of the other level win,
// script owners let go), merging a level into itself, light reduction and
// scaling, animation halving, texture reduction, and the texture import of
// pictures ImageMagick wrote, with picture names that try to leave the
// folder refused.
#include "zu_testbitmap.h"
#include "zu_testlevel.h"
#include "zu_testworld3d.h"

#include "zu_actor.h"
#include "zu_bitmap.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_light.h"
#include "zu_material3d.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// Set back to 0 in SetUp, since it is shared by the tests of this file and would otherwise carry
// over from one to the next.
int released = 0;
// Counts only and never looks at the owner, so unlike a callback that reads it, it can be given
// any address.
void countrelease(void *) { released++; }

// Adds a second level to the fixture's own. Both are freed after each test, so whatever a merge
// puts into base must be a copy: a block shared by the two levels would be freed twice.
class BaseToolsTest : public ZuBaseTest {
  protected:
    zu_tbase *other = nullptr;
    void SetUp() override
    {
        ZuBaseTest::SetUp();
        other = zu_base_new();
        released = 0;
    }
    void TearDown() override
    {
        zu_base_free(other);
        ZuBaseTest::TearDown();
    }
    // The light is found again by name after it is inserted, and that lookup ignores case, so a
    // name should be used once per level. Only x varies, which makes the distance between two
    // lights the plain difference of their x values.
    static void addlight(zu_tbase *b, const char *name, float x, float radius, int r, int g, int bl, int flags = 0)
    {
        zu_base_insertlight(b, name);
        zu_tlight *l = zu_base_getnamedlight(b, name);
        zu_light_setfirstpos(l, x, 0, 0);
        zu_light_setradius(l, radius);
        zu_light_setcolor(l, r, g, bl);
        l->flags = flags;
    }
    // The width is the mark that tells two pictures of the same name apart after a merge, for
    // example 8 for the destination's "sky" and 16 for the other's "SKY".
    static void addpicture(zu_tbase *b, const char *name, int width)
    {
        zu_base_insertbitmap(b, zu_bitmap_create(name, width, width, 16));
    }
};

// ---- Merge ----

TEST_F(BaseToolsTest, MergeAppendsWhatIsMissingByName)
{
    // Destination: model "man", actor "guard", light "sun", a shadow, a
    // picture "sky", a path "walk". No event boxes.
    zu_base_insertmodel(base, "man");
    // The number after the name is the model's index within the same level, followed by the
    // position. Here the guard uses model 0, "man".
    zu_base_insertactor(base, "guard", 0, 1, 2, 3, 0, 0, 0);
    addlight(base, "sun", 0, 100, 1, 2, 3);
    zu_base_insertshadow(base, "sector_0", "rock");
    addpicture(base, "sky", 8);
    addpicture(base, "moss", 8);
    zu_tpath *walk = zu_path_new();
    zu_path_setname(walk, "walk");
    zu_base_insertpath(base, walk);

    // Other: models "dog" and "MAN" (same name, other case), actors that
    // use both, lights, shadows, pictures, paths, graphs and boxes.
    zu_base_insertmodel(other, "dog");
    zu_base_insertmodel(other, "MAN");
    zu_tmodel *dog = zu_base_getnamedmodel(other, "dog");
    // Each value differs from the 0 a new model has, so the checks after the merge can tell what
    // was copied (flags and the cylinder) from what was left behind (mass, light type and field).
    dog->flags = 5;
    dog->mass = 40;
    dog->dynamiclighttype = 3;
    dog->colheight = 12;
    dog->colradius = 4;
    zu_p32set(dog->field, zu_field_new());
    zu_base_insertactor(other, "GUARD", 0, 0, 0, 0, 0, 0, 0);
    zu_base_insertactor(other, "fido", 0, 5, 6, 7, 0, 0, 0);
    // Model 1 is "MAN" in this level, but its counterpart "man" is model 0 in the destination. The
    // merge therefore has to go by name: bob's index turns from 1 into 0 and fido's from 0 into 1.
    zu_base_insertactor(other, "bob", 1, 8, 9, 10, 0, 0, 0);
    zu_p32set(zu_base_getnamedactor(other, "bob")->field, zu_field_new());
    // The radius of 999 must not reach the destination: for lights the record already there wins,
    // the opposite of what happens with pictures.
    addlight(other, "SUN", 0, 999, 9, 9, 9);
    addlight(other, "moon", 50, 30, 4, 5, 6);
    zu_base_insertshadow(other, "SECTOR_0", "ROCK");
    zu_base_insertshadow(other, "sector_1", "tree");
    addpicture(other, "SKY", 16);
    addpicture(other, "grass", 4);
    zu_tpath *walk2 = zu_path_new();
    zu_path_setname(walk2, "WALK");
    zu_base_insertpath(other, walk2);
    zu_tpath *run = zu_path_new();
    zu_path_setname(run, "run");
    zu_base_insertpath(other, run);
    zu_tpathfind *graph = zu_pathfind_new();
    zu_pathfind_setname(graph, "graph");
    zu_base_insertpathfind(other, graph);
    zu_teventbox *box = zu_eventbox_new();
    zu_eventbox_setname(box, "door");
    zu_base_inserteventbox(other, box);

    // Taken before the merge, so that the checks below can show that the destination keeps the
    // same record instead of a new one with equal contents.
    zu_tmodel *man = zu_base_getnamedmodel(base, "man");
    zu_base_merge(base, other);

    // Models: "dog" appended with name, flags, cylinder; no field, mass
    // or light type; "man" kept as it was.
    ASSERT_EQ(zu_base_getnbmodel(base), 2);
    EXPECT_EQ(zu_base_getindexedmodel(base, 0), man);
    zu_tmodel *copy = zu_base_getindexedmodel(base, 1);
    EXPECT_STREQ(copy->name, "dog");
    EXPECT_NE(copy, dog);
    // The index is numbered anew for the destination: "dog" was model 0 in the other level and is
    // model 1 here.
    EXPECT_EQ(copy->index, 1);
    EXPECT_EQ(copy->flags, 5);
    EXPECT_EQ(copy->colheight, 12.0f);
    EXPECT_EQ(copy->colradius, 4.0f);
    EXPECT_EQ(copy->field.get(), nullptr);
    EXPECT_EQ(copy->mass, 0);
    EXPECT_EQ(copy->dynamiclighttype, 0);

    // Actors: "GUARD" is there already; "fido" follows the copied dog,
    // "bob" the destination's own "man", not the other level's record.
    ASSERT_EQ(zu_base_getnbactor(base), 3);
    zu_tactor *fido = zu_base_getnamedactor(base, "fido");
    zu_tactor *bob = zu_base_getnamedactor(base, "bob");
    ASSERT_NE(fido, nullptr);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(fido->model.get(), copy);
    EXPECT_EQ(fido->modelindex, 1);
    EXPECT_EQ(bob->model.get(), man);
    EXPECT_EQ(bob->modelindex, 0);
    EXPECT_EQ(bob->firstpos[2], 10.0f);
    EXPECT_NE(bob->field.get(), nullptr);
    // Unlike a model, an actor does bring its field along, but as a copy of its own, so that each
    // level can free the one it holds.
    EXPECT_NE(bob->field.get(), zu_base_getnamedactor(other, "bob")->field.get());

    // Lights: "moon" appended as a copy; "sun" keeps its own values.
    ASSERT_EQ(zu_base_getnblight(base), 2);
    EXPECT_EQ(zu_base_getnamedlight(base, "sun")->radius, 100.0f);
    EXPECT_EQ(zu_base_getnamedlight(base, "moon")->radius, 30.0f);

    // Shadows: the pair is matched case-insensitively.
    ASSERT_EQ(zu_base_getnbshadow(base), 2);
    EXPECT_EQ(zu_base_getshadowindex(base, "sector_1", "tree"), 1);

    // Pictures: the other's "SKY" replaces "sky" in place; "grass" comes
    // after "moss".
    ASSERT_EQ(zu_base_getnbbitmap(base), 3);
    EXPECT_STREQ(zu_base_getindexedbitmap(base, 0)->name, "SKY");
    EXPECT_EQ(zu_base_getindexedbitmap(base, 0)->sizex, 16);
    EXPECT_NE(zu_base_getindexedbitmap(base, 0), zu_base_getindexedbitmap(other, 0));
    EXPECT_STREQ(zu_base_getindexedbitmap(base, 1)->name, "moss");
    EXPECT_STREQ(zu_base_getindexedbitmap(base, 2)->name, "grass");

    // Paths, graphs, and event boxes into a level that had none.
    ASSERT_EQ(zu_base_getnbpath(base), 2);
    // The path that was there keeps its record, while "run" and the graph below are compared by
    // address to prove they are copies.
    EXPECT_EQ(zu_base_getindexedpath(base, 0), walk);
    EXPECT_NE(zu_base_getnamedpath(base, "run"), run);
    ASSERT_EQ(zu_base_getnbpathfind(base), 1);
    EXPECT_NE(zu_base_getindexedpathfind(base, 0), graph);
    ASSERT_EQ(zu_base_getnbeventbox(base), 1);
    EXPECT_NE(zu_base_getindexedeventbox(base, 0), box);
    EXPECT_STREQ(zu_base_getindexedeventbox(base, 0)->name, "door");

    // The other level is as it was.
    EXPECT_EQ(zu_base_getnbmodel(other), 2);
    EXPECT_EQ(zu_base_getnbactor(other), 3);
    EXPECT_EQ(zu_base_getnblight(other), 2);
    EXPECT_EQ(zu_base_getnbbitmap(other), 2);
    EXPECT_EQ(zu_base_getnbeventbox(other), 1);
    EXPECT_EQ(zu_base_getindexedactor(other, 2)->model.get(), zu_base_getnamedmodel(other, "MAN"));
}

// The other level is empty, so the merge adds nothing, and still the three owners are let go. A
// caller cannot rely on a binding surviving a merge, whatever the other level holds.
TEST_F(BaseToolsTest, MergeReleasesEveryScriptOwnerEvenWhenNothingIsAdded)
{
    zu_base_insertmodel(base, "man");
    zu_base_insertactor(base, "guard", 0, 0, 0, 0, 0, 0, 0);
    addlight(base, "sun", 0, 100, 1, 2, 3);
    int owner[3] = {};
    zu_tmodel *m = zu_base_getindexedmodel(base, 0);
    // The model and the actor get their owner and release function written directly as 32-bit
    // addresses, while the light goes through its setter; the merge has to honour both ways alike.
    m->parentclass = zu_addr32(&owner[0]);
    m->deleteparentclass = zu_addr32(reinterpret_cast<void *>(&countrelease));
    zu_tactor *a = zu_base_getindexedactor(base, 0);
    a->parentclass = zu_addr32(&owner[1]);
    a->deleteparentclass = zu_addr32(reinterpret_cast<void *>(&countrelease));
    zu_light_setparentclass(zu_base_getindexedlight(base, 0), &owner[2], countrelease);
    zu_base_merge(base, other);
    EXPECT_EQ(released, 3);
    EXPECT_EQ(m->parentclass, 0u);
    EXPECT_EQ(a->parentclass, 0u);
    EXPECT_EQ(zu_light_getparentclass(zu_base_getindexedlight(base, 0)), nullptr);
}

// A level merged into itself must be left alone before any other step runs. Otherwise the light's
// owner would be released, and "sky", matching its own name, would be replaced by a copy; the
// unchanged pointer and the count of 0 rule out both.
TEST_F(BaseToolsTest, MergingALevelIntoItselfChangesNothing)
{
    zu_base_insertmodel(base, "man");
    zu_base_insertactor(base, "guard", 0, 0, 0, 0, 0, 0, 0);
    addlight(base, "sun", 0, 100, 1, 2, 3);
    addpicture(base, "sky", 8);
    zu_tbitmap *sky = zu_base_getindexedbitmap(base, 0);
    int owner = 0;
    zu_light_setparentclass(zu_base_getindexedlight(base, 0), &owner, countrelease);
    zu_base_merge(base, base);
    EXPECT_EQ(zu_base_getnbmodel(base), 1);
    EXPECT_EQ(zu_base_getnbactor(base), 1);
    EXPECT_EQ(zu_base_getnblight(base), 1);
    ASSERT_EQ(zu_base_getnbbitmap(base), 1);
    EXPECT_EQ(zu_base_getindexedbitmap(base, 0), sky);
    EXPECT_EQ(released, 0);
    // Null levels do nothing either.
    zu_base_merge(base, nullptr);
    zu_base_merge(nullptr, base);
    EXPECT_EQ(zu_base_getnbmodel(base), 1);
    // The owner is a local variable that is gone by the time TearDown frees the level, so the
    // binding is dropped here.
    zu_light_setparentclass(zu_base_getindexedlight(base, 0), nullptr, nullptr);
}

TEST_F(BaseToolsTest, MergedSkinsShareTheDestinationWorldsPictures)
{
    // Both levels' models wear a picture named "hide": the merged skin's
    // scene must use the destination world's record of that name.
    zu_base_insertmodel(other, "cow");
    // The last argument names the picture the box wears. The same name is given below to a
    // material of the destination's world, which sets up the clash this test is about.
    zu_tscn3d *scene = zu_testworld3d::boxscene("body", 0, 0, 0, 5, "hide");
    zu_model_insertskin(other, zu_base_getindexedmodel(other, 0), scene);
    zu_tmaterial3d *m = zu_material3d_new();
    zu_material3d_setbitmap(m, zu_bitmap_create("hide", 4, 4, 16));
    zu_world3d_insertmaterial3d(base->world.get(), m);
    zu_tmaterial3d *hide = zu_world3d_getnamedmaterial3d(base->world.get(), "hide");
    ASSERT_NE(hide, nullptr);
    zu_base_merge(base, other);
    zu_tmodel *cow = zu_base_getnamedmodel(base, "cow");
    ASSERT_NE(cow, nullptr);
    ASSERT_NE(cow->skin.get(), nullptr);
    zu_tscn3d *merged = cow->skin->scn3d[0].get();
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->nbmaterial, 1);
    // The material is looked up again after the merge instead of using the earlier pointer, so the
    // check does not depend on the world's materials staying where they were. What counts is that
    // both sides hold the same picture record.
    EXPECT_EQ(merged->material[0].bitmap.get(), zu_world3d_getnamedmaterial3d(base->world.get(), "hide")->bitmap.get());
    // The other level's skin is untouched and its own.
    zu_tscn3d *mine = zu_base_getindexedmodel(other, 0)->skin->scn3d[0].get();
    EXPECT_NE(mine->material[0].bitmap.get(), merged->material[0].bitmap.get());
}

// ---- Lights ----

TEST_F(BaseToolsTest, LightReductionMergesTheSmallestIntoItsNearestByVolume)
{
    // The lights have volumes in the ratio 1 : 8 : 27. The smallest, "a", is nearer to "b" (100
    // away) than to "c" (250 away), so "b" takes it in.
    addlight(base, "a", 0, 10, 255, 0, 0);
    addlight(base, "b", 100, 20, 0, 0, 255);
    addlight(base, "c", 250, 30, 0, 0, 255);
    zu_base_optimizelight(base, 2, 2.0f);
    ASSERT_EQ(zu_base_getnblight(base), 2);
    zu_tlight *b = zu_base_getnamedlight(base, "b");
    ASSERT_NE(b, nullptr);
    // The radius grows by that of the lost light divided by the attenuation: 20 + 10 / 2 = 25.
    EXPECT_FLOAT_EQ(b->radius, 25.0f);
    // Colours are weighted by the cube of the radius, 1000 for "a" against 8000 for "b". Red
    // becomes 255 * 1 / 9 = 28.3 and blue 255 * 8 / 9 = 226.7, both cut to whole numbers.
    EXPECT_EQ(b->color[0], 28);
    EXPECT_EQ(b->color[1], 0);
    EXPECT_EQ(b->color[2], 226);
    EXPECT_EQ(b->firstpos[0], 100.0f);
    EXPECT_EQ(zu_base_getnamedlight(base, "a"), nullptr);
    EXPECT_EQ(zu_base_getnamedlight(base, "c")->radius, 30.0f);
}

// Black lights and lights of radius 0 go first, even when the count is within the maximum, as with
// five lights and a maximum of 5. Only a negative maximum leaves them in. Merging then starts from
// the three that remain.
TEST_F(BaseToolsTest, LightReductionCases)
{
    struct tlightcase {
        const char *what;
        int maximum;
        float attenuation;
        std::vector<std::string> left;
        // When "a" goes into "b", the radius is 20 + 10 / attenuation, with the attenuation held
        // between 1 and 8: 0.25 gives 20 + 10 / 1 = 30 and 100 gives 20 + 10 / 8 = 21.25. Down to
        // one light, "b" reaches 30, ties with "c" and is the one to go.
        float bradius; // radius of "b" afterwards, when it is left
    } cases[] = {
        {"negative maximum", -1, 2.0f, {"a", "dark", "b", "flat", "c"}, 20.0f},
        {"zero frees all", 0, 2.0f, {}, 0.0f},
        {"only dark lights go", 5, 2.0f, {"a", "b", "c"}, 20.0f},
        {"attenuation below 1 counts as 1", 2, 0.25f, {"b", "c"}, 30.0f},
        {"attenuation above 8 counts as 8", 2, 100.0f, {"b", "c"}, 21.25f},
        {"down to one", 1, 1.0f, {"c"}, 0.0f},
    };
    for (const tlightcase &c : cases) {
        // A reduction uses up its lights, so each case starts from the same five again.
        zu_base_freelight(base);
        addlight(base, "a", 0, 10, 255, 0, 0);
        addlight(base, "dark", 10, 50, 0, 0, 0);
        addlight(base, "b", 100, 20, 0, 0, 255);
        addlight(base, "flat", 20, 0, 9, 9, 9);
        addlight(base, "c", 250, 30, 0, 0, 255);
        zu_base_optimizelight(base, c.maximum, c.attenuation);
        std::vector<std::string> left;
        for (int i = 0; i < zu_base_getnblight(base); i++)
            left.push_back(zu_base_getindexedlight(base, i)->name);
        EXPECT_EQ(left, c.left) << c.what;
        // "b" is gone when the maximum is 0 or 1, and its radius is then not looked at; the list
        // of names has already settled those cases.
        if (zu_tlight *b = zu_base_getnamedlight(base, "b")) {
            EXPECT_FLOAT_EQ(b->radius, c.bradius) << c.what;
        }
    }
}

// The maximum is a wish, not a guarantee: asked for one light, the level keeps four, because no
// pair qualifies for merging. Only "off" goes, being black, whatever its flags are.
TEST_F(BaseToolsTest, LightsWithDifferentFlagsAreNeverMerged)
{
    // "a", "b" and "c" lie within 9 units of each other, so distance cannot be what keeps them
    // apart; only their flags differ.
    addlight(base, "a", 0, 10, 255, 0, 0, 1);
    addlight(base, "b", 5, 20, 0, 0, 255, 2);
    addlight(base, "c", 9, 30, 0, 0, 255, 4);
    addlight(base, "off", 9, 30, 0, 0, 0, 4);
    // Flags equal only with a far light: beyond reach, nothing merges.
    addlight(base, "far", 400000, 30, 0, 9, 0, 1);
    zu_base_optimizelight(base, 1, 2.0f);
    ASSERT_EQ(zu_base_getnblight(base), 4);
    EXPECT_EQ(zu_base_getnamedlight(base, "off"), nullptr);
    EXPECT_EQ(zu_base_getnamedlight(base, "a")->radius, 10.0f);
}

TEST_F(BaseToolsTest, ScaleLightMultipliesEveryRadius)
{
    addlight(base, "a", 0, 10, 255, 0, 0);
    addlight(base, "b", 0, 0.5f, 255, 0, 0);
    zu_base_scalelight(base, 3.0f);
    EXPECT_EQ(zu_base_getindexedlight(base, 0)->radius, 30.0f);
    EXPECT_EQ(zu_base_getindexedlight(base, 1)->radius, 1.5f);
    // A null level is passed over without a crash when called from C++; the script form of the
    // same call reports an error instead.
    zu_base_scalelight(nullptr, 3.0f);
}

// ---- Animations ----

TEST_F(BaseToolsTest, AnimationHalvingKeepsShortAnimationsAndHalvesSpeeds)
{
    zu_base_insertmodel(base, "man");
    // The list gives the sizes of the skin's four animations. With the limit of 10 used below, 12
    // and 11 are long enough to be halved, while 9 and 2 are not.
    zu_tmodel *man = zu_testlevel::animate(base, 0, {9, 12, 2, 11});
    zu_base_insertmodel(base, "post");
    zu_testlevel::animate(base, 1, {2});
    zu_tskin *skin = man->skin.get();
    zu_tscn3d *top = skin->scn3d[0].get();
    const int speed = top->quaternspeed;
    zu_tscn3d *post = zu_base_getindexedmodel(base, 1)->skin->scn3d[0].get();
    const int postspeed = post->quaternspeed;
    zu_base_optimizeanim(base, 10);
    ASSERT_EQ(skin->nbanim, 4);
    EXPECT_EQ(skin->anim[0].size, 9);
    EXPECT_EQ(skin->anim[1].size, 6);
    EXPECT_EQ(skin->anim[2].size, 2);
    // An odd size is rounded up: 11 becomes 6, just as 12 does.
    EXPECT_EQ(skin->anim[3].size, 6);
    // The speed belongs to the scene and not to a single animation, so it is halved once although
    // two animations were.
    EXPECT_EQ(top->quaternspeed, speed >> 1);
    // A skin with nothing halved keeps its speed.
    EXPECT_EQ(post->quaternspeed, postspeed);
    std::vector<std::string> lines = zu_test_consollines(9);
    std::vector<std::string> expected = {"Optimizing model animation...",
                                         "Optimizing model animation: man",
                                         "Warning, invalid animation optimization found: 0",
                                         "Warning, invalid animation optimization found: 2",
                                         "Optimizing model animation: post",
                                         "Warning, invalid animation optimization found: 0",
                                         "Operation done"};
    // More lines are fetched than are expected, and only the last ones are compared, so whatever
    // was printed before the tool ran does not matter. The numbers in the warnings are the indexes
    // of the animations that were kept.
    std::vector<std::string> tail(lines.end() - (long)expected.size(), lines.end());
    EXPECT_EQ(tail, expected);
}

// ---- Textures ----

// A picture of width x width with many colours.
zu_tbitmap *colourful(const char *name, int width)
{
    // The factors 7 and 11 are odd, so neither product repeats modulo 256 within a width of 256.
    // Each pixel of a picture 64 wide is therefore given a colour of its own.
    zu_tbitmap *b = zu_bitmap_create(name, width, width, 24);
    for (int y = 0; y < width; y++)
        for (int x = 0; x < width; x++)
            zu_bitmap_storepixel(b, (size_t)(y * width + x), 255, (x * 7) & 255, (y * 11) & 255, ((x + y) * 13) & 255);
    return b;
}

int distinctcolours(zu_tbitmap *b)
{
    // This changes the picture handed in, so counting is not a read-only step. Alpha is left out
    // of the count, as only red, green and blue are packed into the number.
    zu_bitmap_crunch(b, 0);
    std::vector<int> seen;
    for (int y = 0; y < b->sizey; y++)
        for (int x = 0; x < b->sizex; x++) {
            Pixel p = zu_testreadpixel(b, x, y);
            seen.push_back((p.r << 16) | (p.g << 8) | p.b);
        }
    std::sort(seen.begin(), seen.end());
    return (int)(std::unique(seen.begin(), seen.end()) - seen.begin());
}

// A limit below the picture's width shrinks it (64 to 32 or 8), and one at or above it keeps the
// size. Asking for 256 colours leaves the colours as they were, while 255 already reduces them.
TEST_F(BaseToolsTest, TextureReductionSizesAndColours)
{
    struct {
        int limit, colours, size;
        bool reduced;
    } cases[] = {{32, 16, 32, true}, {128, 256, 64, false}, {64, 255, 64, true}, {8, 1000, 8, false}};
    for (auto c : cases) {
        zu_base_freebitmap(base);
        zu_base_insertbitmap(base, colourful("paint", 64));
        const int before = distinctcolours(zu_base_getindexedbitmap(base, 0));
        // With 255 colours or fewer to begin with, the cases that expect a reduction could pass
        // without one having happened.
        ASSERT_GT(before, 255);
        zu_base_optimizetexture(base, c.limit, c.colours);
        zu_tbitmap *b = zu_base_getindexedbitmap(base, 0);
        zu_bitmap_crunch(b, 0);
        EXPECT_EQ(b->sizex, c.size) << c.limit;
        EXPECT_EQ(b->sizey, c.size) << c.limit;
        const int after = distinctcolours(b);
        if (c.reduced) {
            // The case shrunk to 8 takes neither branch: resizing changes the number of colours by
            // itself, so there is nothing fixed to compare it with.
            EXPECT_LE(after, c.colours) << c.limit << " " << c.colours;
        } else if (c.size == 64) {
            EXPECT_EQ(after, before) << c.limit << " " << c.colours;
        }
    }
}

// A file that cannot be opened gives an empty vector instead of an error, so callers have to check
// for that.
bytes readfile(const std::string &name)
{
    std::ifstream f(name, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Asks the shell to run the tool and looks only at its exit status; the tests that need it are
// skipped when this fails.
bool havemagick() { return std::system("convert -version >/dev/null 2>&1") == 0; }

// ImageMagick's own pixels of a file, red, green, blue, alpha.
bytes magickrgba(const std::string &file)
{
    // The output is four bytes per pixel, row by row from the top, so a 16 x 16 picture gives 1024
    // bytes. The orientation is applied first, because a file may store its rows in another order
    // than they are shown. The dump lands beside the picture, with ".raw" added.
    std::string dump = "convert " + file + " -auto-orient -depth 8 rgba:" + file + ".raw 2>/dev/null";
    if (std::system(dump.c_str()) != 0) return {};
    return readfile(file + ".raw");
}

// Lists the pixels in the same order as ImageMagick's dump, so the two vectors can be compared
// directly. Like the colour count above, it crunches the picture it is given.
bytes ourrgba(zu_tbitmap *b)
{
    zu_bitmap_crunch(b, 0);
    bytes out;
    for (int y = 0; y < b->sizey; y++)
        for (int x = 0; x < b->sizex; x++) {
            Pixel p = zu_testreadpixel(b, x, y);
            out.insert(out.end(), {(uint8_t)p.r, (uint8_t)p.g, (uint8_t)p.b, (uint8_t)p.a});
        }
    return out;
}

// A 16 x 16 picture (square, a power of two: kept as it is by the
// material's normalisation) of few colours, as a plain PPM.
void writesource(const std::string &name)
{
    // The header gives the type, the size and the highest value, and the raw bytes follow at once,
    // three per pixel. Each of the three values takes one of 4 levels, so there are at most 64
    // colours and a GIF's palette of 256 holds them without loss.
    std::string text = "P6\n16 16\n255\n";
    bytes b(text.begin(), text.end());
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            b.insert(b.end(), {(uint8_t)((x / 4) * 80), (uint8_t)((y / 4) * 60 + 10), (uint8_t)(((x + y) & 3) * 70)});
    // Binary mode keeps the pixel bytes as they are; in text mode some platforms would alter those
    // that look like line ends.
    std::ofstream f(name, std::ios::binary);
    f.write(reinterpret_cast<const char *>(b.data()), (std::streamsize)b.size());
}

using BaseToolsImportTest = ZuInFolder<BaseToolsTest>;

TEST_F(BaseToolsImportTest, PicturesWrittenByImageMagickImportToTheirPixels)
{
    if (!havemagick()) GTEST_SKIP() << "ImageMagick is not installed";
    ASSERT_EQ(std::system("mkdir tex"), 0);
    writesource("tex/src.ppm");
    // Half of the pictures belong to the world's materials and half to the level's own list, since
    // the import walks both. "BMP3:" picks the file format for ImageMagick and is not part of the
    // path.
    struct {
        const char *name; // the picture's name in the level
        const char *make; // ImageMagick's output
        bool world;       // a world material, else a level picture
    } cases[] = {
        {"stone", "tex/stone.gif", true},
        {"wall", "BMP3:tex/wall.bmp", true},
        {"roof", "tex/roof.tga", false},
        {"Sign", "BMP3:tex/Sign.bmp", false},
    };
    zu_tworld3d *world = base->world.get();
    for (auto &c : cases) {
        std::string make = std::string("convert tex/src.ppm +dither ") + c.make + " 2>/dev/null";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        // The placeholder is 4 x 4 while the file is 16 x 16, so the size alone shows whether the
        // import replaced it.
        zu_tbitmap *old = zu_bitmap_create(c.name, 4, 4, 16);
        if (c.world) {
            zu_tmaterial3d *m = zu_material3d_new();
            zu_material3d_setbitmap(m, old);
            zu_world3d_insertmaterial3d(world, m);
        } else {
            zu_base_insertbitmap(base, old);
        }
    }
    zu_base_importtexture(base, "tex");
    for (auto &c : cases) {
        zu_tbitmap *b =
            c.world ? zu_world3d_getnamedmaterial3d(world, c.name)->bitmap.get() : zu_base_getnamedbitmap(base, c.name);
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_STREQ(b->name, c.name);
        ASSERT_EQ(b->sizex, 16) << c.name;
        ASSERT_EQ(b->sizey, 16) << c.name;
        std::string file = c.make;
        // Strips the format mark to get the real path: "BMP3:tex/wall.bmp" becomes "tex/wall.bmp".
        if (file.find(':') != std::string::npos) file = file.substr(file.find(':') + 1);
        bytes expected = magickrgba(file);
        ASSERT_FALSE(expected.empty()) << c.name;
        EXPECT_EQ(ourrgba(b), expected) << c.name;
    }
    // Every world has its "Nullpicture", which no folder holds.
    std::vector<std::string> lines = zu_test_consollines(11);
    // The order is part of the check: world materials come before level pictures, each group in
    // the order of insertion. The wording differs as well, "Importing texture" for the first group
    // and "Imported texture" for the second.
    std::vector<std::string> expected = {"",
                                         "Importing world3d textures...",
                                         "Importing texture: tex/Nullpicture",
                                         "Warning, file not found: tex/Nullpicture",
                                         "Importing texture: tex/stone",
                                         "Importing texture: tex/wall",
                                         "",
                                         "Importing base textures...",
                                         "Imported texture: tex/roof",
                                         "Imported texture: tex/Sign"};
    std::vector<std::string> tail(lines.end() - (long)expected.size(), lines.end());
    EXPECT_EQ(tail, expected);
}

// The names climb out of the folder, go into a subfolder with either kind of slash, start at the
// root or carry a drive letter. "missing" is the plain name of a file that does not exist, and the
// others must be answered in just the same way.
TEST_F(BaseToolsImportTest, PictureNamesThatLeaveTheFolderAreRefused)
{
    if (!havemagick()) GTEST_SKIP() << "ImageMagick is not installed";
    // Pictures that exist outside the folder, and one inside it.
    ASSERT_EQ(std::system("mkdir -p tex/sub && convert -size 16x16 xc:red secret.tga && "
                          "convert -size 16x16 xc:red tex/sub/inner.tga"),
              0);
    const std::string rooted = folder + "/secret.tga";
    const char *names[] = {"../secret.tga", "sub/inner.tga", "sub\\inner.tga",
                           rooted.c_str(),  "C:secret.tga",  "missing"};
    // Names as a level file holds them, not cut to a file name.
    for (const char *name : names) {
        zu_tbitmap *b = zu_bitmap_create("x", 4, 4, 16);
        zu_bitmap_setname(b, name);
        zu_base_insertbitmap(base, b);
    }
    zu_base_importtexture(base, "tex");
    for (const char *name : names) {
        zu_tbitmap *b = zu_base_getnamedbitmap(base, name);
        ASSERT_NE(b, nullptr) << name;
        // The files on disk are 16 x 16, so a width that is still 4 shows that none of them was
        // loaded.
        EXPECT_EQ(b->sizex, 4) << name;
    }
    // One heading and one warning for each of the six names, in the order they were inserted. The
    // warning repeats the name exactly as the level holds it.
    std::vector<std::string> lines = zu_test_consollines(7);
    EXPECT_EQ(lines[0], "Importing base textures...");
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(lines[1 + i], std::string("Warning, file not found: tex/") + names[i]);
}

} // namespace

namespace {

class BaseToolsScriptTest : public ZuBaseScriptTest {};

TEST_F(BaseToolsScriptTest, ANullLevelIsAScriptError)
{
    // The script machine's own blocks come and go with its runs.
    counted = false;
    // Looks at the last six console lines, counting on the "-" printed before each run. Should a
    // run report nothing, that mark shifts the lines of the previous report by one, and the checks
    // fail instead of passing on old text.
    auto expecterror = [](const char *operation) {
        std::vector<std::string> lines = zu_test_consollines(6);
        EXPECT_EQ(lines[1], "Wex execution error detected:") << operation;
        EXPECT_EQ(lines[4], "  Error C file:\"sources/zu_base\"") << operation;
    };
    zu_winbox_printconsol("-");
    zu_testrun("nulllevel", "zu_base_merge", {zu_testpointer(nullptr), zu_testpointer(nullptr)}, zu_base_ginstall);
    expecterror("zu_base_merge");
    zu_winbox_printconsol("-");
    zu_testrun("nulllevel", "zu_base_optimizelight", {zu_testpointer(nullptr), zu_testint(2), zu_testfloat(2.0f)},
               zu_base_ginstall);
    expecterror("zu_base_optimizelight");
    zu_winbox_printconsol("-");
    zu_testrun("nulllevel", "zu_base_scalelight", {zu_testpointer(nullptr), zu_testfloat(2.0f)}, zu_base_ginstall);
    expecterror("zu_base_scalelight");
    // The other level is checked too.
    zu_winbox_printconsol("-");
    // The first level is valid here, so the error can only come from the second argument.
    zu_testrun("nullother", "zu_base_merge", {zu_testpointer(base), zu_testpointer(nullptr)}, zu_base_ginstall);
    expecterror("zu_base_merge with a null other level");

    // Factors and attenuations reach the tools as floats.
    zu_base_insertlight(base, "a");
    zu_base_insertlight(base, "b");
    zu_light_setradius(zu_base_getindexedlight(base, 0), 10);
    zu_light_setradius(zu_base_getindexedlight(base, 1), 20);
    // 2.5 would show a loss of the fraction: the radii 10 and 20 become 25 and 50, where a factor
    // cut to 2 would give 20 and 40.
    zu_testrun("scale", "zu_base_scalelight", {zu_testpointer(base), zu_testfloat(2.5f)}, zu_base_ginstall);
    EXPECT_EQ(zu_base_getindexedlight(base, 0)->radius, 25.0f);
    zu_testrun("reduce", "zu_base_optimizelight", {zu_testpointer(base), zu_testint(1), zu_testfloat(2.5f)},
               zu_base_ginstall);
    ASSERT_EQ(zu_base_getnblight(base), 1);
    // The smaller light goes into the larger with an attenuation of 2.5: 50 + 25 / 2.5 = 60. An
    // attenuation cut to 2 would give 62.5.
    EXPECT_EQ(zu_base_getindexedlight(base, 0)->radius, 60.0f);
}

} // namespace
