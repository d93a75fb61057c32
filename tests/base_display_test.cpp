// The end of display of a level: labels, levels of detail, actor lighting,
// custom skins and links, the world's end display, the immediate lights'
// end, and a drawn frame from the software rasteriser.
#include "zu_testrecorder.h"
#include "zu_testrooms.h"
#include "zu_testwex.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_field.h"
#include "zu_lowmem.h"
#include "zu_light.h"
#include "zu_model.h"
#include "zu_particle.h"
#include "zu_render.h"
#include "zu_skin.h"
#include "zu_wex.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using colour = std::array<uint8_t, 3>;

// Each level of detail of the test skin is a quad of its own colour.
const colour levelcolour[3] = {{0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

// A skin scene with the given levels, quads of half size 10 facing the
// camera.
zu_tscn3d *skinscene(int levels)
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_setname(scene, "man");
    for (int level = 0; level < levels; level++)
        zu_testrooms::quad(scene, "lvod" + std::to_string(level) + "_body", 0, -10, 0, 10, 2, ZU_RENDER_FLAT,
                           levelcolour[level]);
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
        zu_obj3d_makepointer(zu_scn3d_getindexedobj3d(scene, i), scene);
    zu_scn3d_check(scene);
    return scene;
}

// One room of side 200 about the origin, its red quad off to the left;
// the camera at z 80 looks down -z.
class BaseDisplayTest : public ZuRecorderTest {
  protected:
    zu_tbase *base = nullptr;
    zu_tworld3d *world = nullptr;
    std::vector<zu_twex *> classes;

    void SetUp() override
    {
        ZuRecorderTest::SetUp();
        install(0, 4000);
        zu_wex_install();
        base = zu_base_new();
        world = zu_testrooms::build(zu_testrooms::row(1));
        zu_base_insertworld3d(base, world);
        zu_base_setcamerapos(base, 0, 0, 80);
        zu_base_setdistancelod1(base, 1000);
        zu_base_setdistancelod2(base, 2000);
    }
    void TearDown() override
    {
        settle(false);
        zu_base_free(base);
        zu_wex_finishprecompilation();
        zu_wex_freeall();
        ZuRecorderTest::TearDown();
    }

    // A model whose skin has that many levels; its index.
    int model(int levels = 1, int lighttype = 0)
    {
        int index = zu_base_getnbmodel(base);
        zu_base_insertmodel(base, ("model" + std::to_string(index)).c_str());
        zu_tmodel *m = zu_base_getindexedmodel(base, index);
        zu_model_insertskin(base, m, skinscene(levels));
        m->dynamiclighttype = lighttype;
        return index;
    }
    zu_tactor *actor(int modelindex, float x, float y, float z)
    {
        int index = zu_base_getnbactor(base);
        zu_base_insertactor(base, ("actor" + std::to_string(index)).c_str(), modelindex, x, y, z, 0, 0, 0);
        return zu_base_getindexedactor(base, index);
    }
    // What a start gives the level for the display: skins and pictures in
    // the world, actors reset, an empty immediate-light list.
    void settle(bool on)
    {
        bool installed = (base->flags & ZU_BASE_FLAGINSTALLED) != 0;
        if (on == installed) return;
        if (on) {
            zu_world3d_install(world);
            zu_world3d_installmaterial3d(world);
            for (int i = 0; i < zu_base_getnbmodel(base); i++)
                zu_skin_install(world, zu_base_getindexedmodel(base, i)->skin.get());
            for (int i = 0; i < zu_base_getnbactor(base); i++)
                zu_actor_start(zu_base_getindexedactor(base, i));
            zu_p32set(base->immediatelight, zu_xarray_newfreelist((int)sizeof(zu_tlight)));
            base->flags |= ZU_BASE_FLAGINSTALLED | ZU_BASE_FLAGDISPLAYCLOSED;
            // Visibility answers for the frame last displayed: one frame of
            // the world alone stands for the frames before.
            zu_world3d_setcamera(world, base->camerapos[0], base->camerapos[1], base->camerapos[2], 0, 0, 0);
            zu_world3d_startdisplay(world, 0);
            zu_world3d_enddisplay(world, 1);
            return;
        }
        zu_xarray_free(base->immediatelight.get());
        zu_p32set(base->immediatelight, static_cast<zu_txarray *>(nullptr));
        for (int i = 0; i < zu_base_getnbmodel(base); i++)
            zu_skin_uninstall(world, zu_base_getindexedmodel(base, i)->skin.get());
        zu_world3d_uninstallmaterial3d(world);
        zu_world3d_uninstall(world);
        base->flags &= ~ZU_BASE_FLAGINSTALLED;
    }
    zu_tlight *light(float x, float y, float z, float radius, colour c, int flags)
    {
        auto *l = static_cast<zu_tlight *>(zu_xarray_insertcellend(base->immediatelight.get()));
        l->pos[0] = x, l->pos[1] = y, l->pos[2] = z;
        l->radius = radius;
        for (int k = 0; k < 3; k++)
            l->color[k] = c[(size_t)k];
        l->flags = flags;
        l->sector = -1;
        return l;
    }
    // The start of display by hand, then the end of display; what the
    // back end received.
    std::vector<tpolygonseen> draw(bool open = true)
    {
        settle(true);
        zu_test_polygons.clear();
        if (open) {
            zu_world3d_startdisplay(world, 0);
            base->flags &= ~ZU_BASE_FLAGDISPLAYCLOSED;
        }
        zu_base_enddisplay(base);
        base->flags |= ZU_BASE_FLAGDISPLAYCLOSED;
        return zu_test_polygons;
    }
    // The skin levels whose colour some polygon carries: the channels at
    // full strength tell the levels' colours apart.
    static std::set<int> levelsdrawn(const std::vector<tpolygonseen> &seen)
    {
        std::set<int> levels;
        for (const tpolygonseen &p : seen) {
            const tvertexseen &v = p.vertices.at(0);
            float top = std::max({v.red, v.green, v.blue});
            const bool full[3] = {v.red > top * 0.5f, v.green > top * 0.5f, v.blue > top * 0.5f};
            for (int level = 0; level < 3; level++) {
                bool same = true;
                for (int k = 0; k < 3; k++)
                    same = same && full[k] == (levelcolour[level][(size_t)k] > 128);
                if (same) levels.insert(level);
            }
        }
        return levels;
    }
    // A class with the given lines after two counters, d3 and d2.
    zu_twex *script(const std::vector<std::string> &labels)
    {
        std::vector<std::string> lines = {"dim d3,int", "dim d2,int", "end 0"};
        lines.insert(lines.end(), labels.begin(), labels.end());
        zu_twex *c = zu_testcompile(lines);
        EXPECT_NE(c, nullptr);
        return c;
    }
    int counter(zu_twex *c, const char *name) { return zu_wex_getvariableint(zu_wex_getnamedvariable(c, name)); }
    void bindbase(zu_twex *c)
    {
        zu_p32set(base->baseclass, c);
        for (int &l : base->label)
            l = -1;
        base->label[ZU_BASE_LABELDISPLAY3D] = zu_wex_getlabeladress(c, "display3d");
        base->label[ZU_BASE_LABELDISPLAY2D] = zu_wex_getlabeladress(c, "display2d");
    }
};

const std::vector<std::string> countinglabels = {"label display3d", "d3 = d3 + 1", "end 0",
                                                 "label display2d", "d2 = d2 + 1", "end 0"};

TEST_F(BaseDisplayTest, ActorIsDrawnAtTheLevelItsCameraDistanceChooses)
{
    // The actor stands exactly 100 from the camera.
    struct tcase {
        int levels;
        float lod1, lod2;
        int drawn;
    } cases[] = {
        {3, 100, 200, 1},  // exactly at distance 1
        {3, 101, 200, 0},  // just short of it
        {3, 50, 100, 2},   // exactly at distance 2
        {2, 50, 100, 1},   // no level-2 scene: distance 2 does not count
        {1, 50, 100, 0},   // a single level is always drawn
        {3, 1000, 50, 2},  // distance 2 wins over distance 1
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.levels << " levels, " << c.lod1 << ", " << c.lod2);
        settle(false);
        zu_base_free(base);
        base = zu_base_new();
        world = zu_testrooms::build(zu_testrooms::row(1));
        zu_base_insertworld3d(base, world);
        zu_base_setcamerapos(base, 0, 0, 80);
        zu_base_setdistancelod1(base, c.lod1);
        zu_base_setdistancelod2(base, c.lod2);
        zu_tactor *a = actor(model(c.levels), 0, 0, -20);
        std::vector<tpolygonseen> seen = draw();
        EXPECT_EQ(levelsdrawn(seen), (std::set<int>{c.drawn}));
        EXPECT_FLOAT_EQ(a->cameradistance, 100.0f);
        EXPECT_TRUE(a->flags & ZU_ACTOR_VISIBLE);
        EXPECT_EQ(a->sector, 0);
    }
}

TEST_F(BaseDisplayTest, HiddenOrOutOfSightActorsAreNotDrawn)
{
    int m = model();
    zu_tactor *behind = actor(m, 0, 0, 95);  // behind the camera
    zu_tactor *off = actor(m, 0, 0, -20);    // switched off
    zu_tactor *far = actor(m, 30, 0, -20);   // beyond its auto-hide distance
    zu_tactor *shown = actor(m, -30, 0, -20);
    settle(true);
    zu_actor_setdisplayoff(off);
    zu_actor_setautohidedistance(far, 50);
    std::vector<tpolygonseen> seen = draw();
    EXPECT_FALSE(behind->flags & ZU_ACTOR_VISIBLE);
    EXPECT_FALSE(off->flags & ZU_ACTOR_VISIBLE);
    EXPECT_FALSE(far->flags & ZU_ACTOR_VISIBLE);
    EXPECT_TRUE(shown->flags & ZU_ACTOR_VISIBLE);
    // The switched-off actor's sector is found all the same.
    EXPECT_EQ(off->sector, 0);
    int quads = 0;
    for (const tpolygonseen &p : seen)
        quads += levelsdrawn({p}).count(0);
    EXPECT_EQ(quads, 1);
}

TEST_F(BaseDisplayTest, LightsAddToAnEnvironmentLitActorByDistance)
{
    // The actor's cylinder is smaller than the margin each case leaves.
    struct tcase {
        float radius, distance;
        int flags;
        float expected[3];
    } cases[] = {
        {100, 50, ZU_LIGHT_ACTOR, {100, 50, 25}},                       // half its colour at half its radius
        {100, 50, ZU_LIGHT_ACTOR | ZU_LIGHT_AMBIENT, {200, 100, 50}},   // ambient: the full colour
        {100, 50, ZU_LIGHT_WORLD, {0, 0, 0}},                           // does not light actors
        {100, 50, ZU_LIGHT_ACTOR | ZU_LIGHT_DISABLED, {0, 0, 0}},       // switched off
        {0, 0, ZU_LIGHT_ACTOR | ZU_LIGHT_AMBIENT, {0, 0, 0}},           // no radius
        {100, 400, ZU_LIGHT_ACTOR | ZU_LIGHT_AMBIENT, {0, 0, 0}},       // out of reach
        {10, 15, ZU_LIGHT_ACTOR, {0, 0, 0}},                            // reached only through its size: no darkening
    };
    zu_tactor *a = actor(model(1, 1), 0, 0, -20);
    zu_tscn3d *scene = zu_skin_getscn3d(zu_actor_getskin(a), 0);
    for (const tcase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.radius << " at " << c.distance << ", flags " << c.flags);
        settle(true);
        light(c.distance, 0, -20, c.radius, {200, 100, 50}, c.flags);
        draw();
        float rgb[3];
        zu_scn3d_getenvlightcolor(scene, &rgb[0], &rgb[1], &rgb[2]);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(rgb[k], c.expected[k], 0.5f) << k;
        EXPECT_EQ(zu_xarray_getnbcell(base->immediatelight.get()), 0);
    }
}

TEST_F(BaseDisplayTest, CustomSkinActorIsLeftToItsScriptWithItsLinks)
{
    int m = model(), custom = model();
    zu_tactor *top = actor(custom, 0, 0, -20);
    zu_tactor *carried = actor(m, 0, 0, -20);
    zu_tactor *plain = actor(m, 30, 0, -20);
    settle(true);
    zu_tscn3d *scene = zu_skin_getscn3d(zu_actor_getskin(top), 0);
    zu_tobj3d *hand = zu_scn3d_getindexedobj3d(scene, 0);
    zu_actor_link(carried, top, hand, hand, hand);
    ASSERT_EQ(carried->linkparent.get(), top);
    zu_base_getindexedmodel(base, custom)->customskin = 1;
    std::vector<tpolygonseen> seen = draw();
    EXPECT_FALSE(top->flags & ZU_ACTOR_VISIBLE);
    EXPECT_FALSE(carried->flags & ZU_ACTOR_VISIBLE);
    EXPECT_TRUE(plain->flags & ZU_ACTOR_VISIBLE);
    EXPECT_FLOAT_EQ(top->cameradistance, 100.0f);

    // Without the custom skin, the carried actor is drawn with the top one.
    zu_base_getindexedmodel(base, custom)->customskin = 0;
    seen = draw();
    EXPECT_TRUE(top->flags & ZU_ACTOR_VISIBLE);
    EXPECT_TRUE(carried->flags & ZU_ACTOR_VISIBLE);
    EXPECT_FLOAT_EQ(carried->cameradistance, top->cameradistance);
    int quads = 0;
    for (const tpolygonseen &p : seen)
        quads += levelsdrawn({p}).count(0);
    EXPECT_EQ(quads, 3);
}

TEST_F(BaseDisplayTest, LockedDisplayRunsTheBaseLabelsAndDrawsNothing)
{
    zu_twex *c = script(countinglabels);
    bindbase(c);
    zu_tactor *a = actor(model(), 0, 0, -20);
    settle(true);
    zu_p32set(a->wexclass, c);
    for (int &l : a->label)
        l = -1;
    a->label[ZU_ACTOR_LABELDISPLAY3D] = zu_wex_getlabeladress(c, "display3d");
    light(0, 0, -20, 100, {255, 255, 255}, ZU_LIGHT_WORLD | ZU_LIGHT_ACTOR);

    // Unlocked: the base's and the actor's display3d, then display2d.
    std::vector<tpolygonseen> seen = draw();
    EXPECT_EQ(counter(c, "d3"), 2);
    EXPECT_EQ(counter(c, "d2"), 1);
    EXPECT_FALSE(seen.empty());
    EXPECT_TRUE(a->flags & ZU_ACTOR_VISIBLE);

    zu_base_lockdisplay(base);
    light(0, 0, -20, 100, {255, 255, 255}, ZU_LIGHT_WORLD | ZU_LIGHT_ACTOR);
    seen = draw();
    EXPECT_EQ(counter(c, "d3"), 3);
    EXPECT_EQ(counter(c, "d2"), 2);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(a->flags & ZU_ACTOR_VISIBLE);
    EXPECT_EQ(zu_xarray_getnbcell(base->immediatelight.get()), 0);
}

TEST_F(BaseDisplayTest, HardwareBackEndLeavesDisplay2dToTheFrame)
{
    zu_twex *c = script(countinglabels);
    bindbase(c);
    install(ZU_ENG3D_HARDWARE, 4000);
    draw();
    EXPECT_EQ(counter(c, "d3"), 1);
    EXPECT_EQ(counter(c, "d2"), 0);
}

TEST_F(BaseDisplayTest, EndWithoutStartIsReportedAndDrawsNothing)
{
    zu_twex *c = script(countinglabels);
    bindbase(c);
    actor(model(), 0, 0, -20);
    settle(true);
    // The forced display closes the display it ran.
    zu_world3d_startdisplay(world, 0);
    base->flags &= ~ZU_BASE_FLAGDISPLAYCLOSED;
    zu_base_forcedisplay(base);
    if (world->displaynesting > 0) zu_world3d_enddisplay(world, 0);
    base->flags |= ZU_BASE_FLAGDISPLAYCLOSED;
    int d3 = counter(c, "d3"), d2 = counter(c, "d2");
    std::vector<tpolygonseen> seen = draw(false);
    EXPECT_EQ(zu_test_consollines(2)[0], "Message: Error, zu_base::startdisplay() was not called!");
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(counter(c, "d3"), d3);
    EXPECT_EQ(counter(c, "d2"), d2);

    // Not installed: reported, then carried out.
    base->flags &= ~ZU_BASE_FLAGINSTALLED;
    zu_world3d_startdisplay(world, 0);
    base->flags &= ~ZU_BASE_FLAGDISPLAYCLOSED;
    zu_base_enddisplay(base);
    base->flags |= ZU_BASE_FLAGINSTALLED | ZU_BASE_FLAGDISPLAYCLOSED;
    EXPECT_EQ(zu_test_consollines(2)[0], "Message: Error, base is not installed!");
    EXPECT_EQ(counter(c, "d3"), d3 + 1);
}

TEST_F(BaseDisplayTest, ImmediateLightsOwnTheirFieldsAndLeaveWithTheFrame)
{
    settle(true);
    zu_tlight *l = light(0, 0, -20, 100, {255, 255, 255}, ZU_LIGHT_ACTOR);
    zu_light_setfield(l, zu_field_new());
    int blocks = zu_lowmem_getnbusedblock();
    draw();
    EXPECT_EQ(zu_xarray_getnbcell(base->immediatelight.get()), 0);
    EXPECT_LT(zu_lowmem_getnbusedblock(), blocks);
}

// The software rasteriser draws the room's quad and the actor's.
class BaseDisplaySoftTest : public BaseDisplayTest {
  protected:
    void SetUp() override
    {
        BaseDisplayTest::SetUp();
        zu_eng3d_uninstall();
        zu_eng3d_install(0, 400);
        ASSERT_EQ(ptr_teng3d.flags & ZU_ENG3D_HARDWARE, 0);
        zu_eng3d_setclipping(0, 319, 0, 479, 4000);
        zu_render_start();
    }
    int count(uint16_t c)
    {
        int n = 0;
        for (int i = 0; i < 320 * 480; i++)
            n += ptr_teng3d.screenbuffer[i] == c;
        return n;
    }
    static uint16_t rgb(colour c) { return (uint16_t)(((c[0] & 0xF8) << 8) | ((c[1] & 0xFC) << 3) | (c[2] >> 3)); }
};

TEST_F(BaseDisplaySoftTest, FrameOfASmallLevelShowsTheActorAndTheRoom)
{
    actor(model(), 0, 0, -20);
    for (int i = 0; i < 320 * 480; i++)
        ptr_teng3d.screenbuffer[i] = 0;
    draw();
    EXPECT_GT(count(rgb(levelcolour[0])), 100);
    EXPECT_GT(count(rgb({250, 40, 40})), 100);
}

} // namespace
