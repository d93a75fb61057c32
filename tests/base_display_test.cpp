// The end of display of a level: labels, levels of detail, actor lighting,
// custom skins and links, the world's end display, the immediate lights'
// end, and a drawn frame from the software rasteriser.
#include "zu_testplay.h"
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
        zu_testrooms::quad(scene, "lvod" + std::to_string(level) + "_body", 0, -10, 0, 10, 2, ZU_RENDER_GOUR,
                           levelcolour[level]);
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
        zu_obj3d_makepointer(zu_scn3d_getindexedobj3d(scene, i), scene);
    zu_scn3d_check(scene);
    // Facing the camera, for the lights that read normals.
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
        for (int p = 0; p < o->nbpoint; p++)
            zu_obj3d_setnormalsrc(o, p, 0, 0, 1);
    }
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
        {3, 100, 200, 1}, // exactly at distance 1
        {3, 101, 200, 0}, // just short of it
        {3, 50, 100, 2},  // exactly at distance 2
        {2, 50, 100, 1},  // no level-2 scene: distance 2 does not count
        {1, 50, 100, 0},  // a single level is always drawn
        {3, 1000, 50, 2}, // distance 2 wins over distance 1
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
    zu_tactor *behind = actor(m, 0, 0, 95); // behind the camera
    zu_tactor *off = actor(m, 0, 0, -20);   // switched off
    zu_tactor *far = actor(m, 30, 0, -20);  // beyond its auto-hide distance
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
        {100, 50, ZU_LIGHT_ACTOR, {100, 50, 25}},                     // half its colour at half its radius
        {100, 50, ZU_LIGHT_ACTOR | ZU_LIGHT_AMBIENT, {200, 100, 50}}, // ambient: the full colour
        {100, 50, ZU_LIGHT_WORLD, {0, 0, 0}},                         // does not light actors
        {100, 50, ZU_LIGHT_ACTOR | ZU_LIGHT_DISABLED, {0, 0, 0}},     // switched off
        {0, 0, ZU_LIGHT_ACTOR | ZU_LIGHT_AMBIENT, {0, 0, 0}},         // no radius
        {100, 400, ZU_LIGHT_ACTOR | ZU_LIGHT_AMBIENT, {0, 0, 0}},     // out of reach
        {10, 15, ZU_LIGHT_ACTOR, {0, 0, 0}},                          // reached only through its size: no darkening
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

TEST_F(BaseDisplayTest, EveryLightTypeDrawsTheActorAndMultipliedAmbientDarkensIt)
{
    // The types that light transformed points pose first and then show
    // what was transformed: the quad is drawn all the same. Multiplied
    // ambient without a light takes the colour away.
    struct tcase {
        int type;
        bool lit;
        bool dark;
    } cases[] = {
        {0, true, false}, {1, false, false}, {2, false, true},  {2, true, false},
        {3, true, false}, {4, true, false},  {4, false, false}, {5, true, false},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.lit ? " lit" : " unlit"));
        settle(false);
        zu_base_free(base);
        base = zu_base_new();
        world = zu_testrooms::build(zu_testrooms::row(1));
        zu_base_insertworld3d(base, world);
        zu_base_setcamerapos(base, 0, 0, 80);
        zu_base_setdistancelod1(base, 1000);
        zu_base_setdistancelod2(base, 2000);
        actor(model(1, c.type), 0, 0, -20);
        settle(true);
        if (c.lit) light(0, -10, -10, 200, {255, 255, 255}, ZU_LIGHT_ACTOR);
        std::vector<tpolygonseen> seen = draw();
        // The actor's quad lies left of the room's red one.
        float green = 0;
        int quads = 0;
        for (const tpolygonseen &p : seen) {
            if (p.vertices.at(0).x >= 200) continue;
            quads++;
            for (const tvertexseen &v : p.vertices)
                green = std::max(green, v.green);
        }
        EXPECT_GT(quads, 0);
        EXPECT_EQ(green < 1000, c.dark);
    }
}

TEST_F(BaseDisplayTest, PointLightsAddTheirColourToTheActorsCorners)
{
    // The actor stands at (0, 0, -20); its quad's corners at x = -10 and
    // 10, y = -20 (top) and 0 (bottom), all at z = -20, grey 100, lit by
    // distance alone. Type 4 lights each corner by its own distance, type 3
    // every corner alike by the distance from the actor's position; both
    // work in camera space, so a light given there in level space would
    // miss. Colour (200, 120, 60) unless ambient.
    struct tcase {
        const char *what;
        int type;
        float x, y, z, radius;
        int flags;
        int top[3], bottom[3]; // expected additions
    } cases[] = {
        {"omni in front", 4, 0, -10, 20, 100, 0, {115, 69, 34}, {115, 69, 34}},
        {"parallel in front", 3, 0, -10, 20, 100, 0, {117, 70, 35}, {117, 70, 35}},
        {"omni near the top", 4, 0, -30, -15, 26, 0, {84, 50, 25}, {0, 0, 0}},
        {"parallel near the top, the feet out of reach", 3, 0, -30, -15, 26, 0, {0, 0, 0}, {0, 0, 0}},
        {"omni ambient", 4, 0, -10, 20, 100, ZU_LIGHT_AMBIENT, {40, 30, 20}, {40, 30, 20}},
        {"parallel ambient", 3, 0, -10, 20, 100, ZU_LIGHT_AMBIENT, {40, 30, 20}, {40, 30, 20}},
        {"omni not for actors", 4, 0, -10, 20, 100, -1, {0, 0, 0}, {0, 0, 0}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        settle(false);
        zu_base_free(base);
        base = zu_base_new();
        world = zu_testrooms::build(zu_testrooms::row(1));
        zu_base_insertworld3d(base, world);
        zu_base_setcamerapos(base, 0, 0, 80);
        zu_base_setdistancelod1(base, 1000);
        zu_base_setdistancelod2(base, 2000);
        zu_tmodel *m = zu_base_getindexedmodel(base, model(1, 0));
        zu_tactor *a = actor(0, 0, 0, -20);
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(zu_skin_getscn3d(m->skin.get(), 0), 0);
        o->flags &= ~(uint32_t)ZU_OBJ3D_NORMALMASK;
        for (int k = 0; k < 3; k++)
            o->face[0].color[0][k + 1] = 255;
        for (int i = 0; i < o->nbpointface; i++)
            for (int k = 1; k < 4; k++)
                o->pointface[i].color[k] = o->pointface[i].dynamiccolor[k] = 100;
        settle(true);
        a->colcylinder[0] = 20, a->colcylinder[1] = 10;
        auto corners = [&] {
            std::vector<tvertexseen> seen;
            for (const tpolygonseen &p : draw())
                if (p.mode == ZU_RENDER_GOUR) seen.insert(seen.end(), p.vertices.begin(), p.vertices.end());
            return seen;
        };
        std::vector<tvertexseen> unlit = corners();
        m->dynamiclighttype = c.type;
        colour rgb = (c.flags & ZU_LIGHT_AMBIENT) ? colour{40, 30, 20} : colour{200, 120, 60};
        light(c.x, c.y, c.z, c.radius, rgb, c.flags == -1 ? ZU_LIGHT_WORLD : ZU_LIGHT_ACTOR | c.flags);
        std::vector<tvertexseen> lit = corners();
        // Lit on transformed points, the quad comes as two triangles: each
        // of their corners beside the same corner unlit.
        ASSERT_GE(lit.size(), 4u);
        for (const tvertexseen &v : lit) {
            SCOPED_TRACE(testing::Message() << v.x << ", " << v.y);
            auto same = std::find_if(unlit.begin(), unlit.end(), [&](const tvertexseen &u) {
                return std::fabs(u.x - v.x) < 0.01f && std::fabs(u.y - v.y) < 0.01f;
            });
            ASSERT_NE(same, unlit.end());
            // The screen's y grows downward: the top corners have the
            // smaller y.
            const int *add = v.y < 230.0f ? c.top : c.bottom;
            EXPECT_NEAR(v.red / same->red * 100.0f, 100.0f + (float)add[0], 0.5f);
            EXPECT_NEAR(v.green / same->green * 100.0f, 100.0f + (float)add[1], 0.5f);
            EXPECT_NEAR(v.blue / same->blue * 100.0f, 100.0f + (float)add[2], 0.5f);
        }
    }
}

TEST_F(BaseDisplayTest, ProjectilesAreDrawnLikeActorsUnlessScriptDrawn)
{
    int m = model(), custom = model();
    settle(true);
    zu_p32set(base->projectile, zu_xarray_newfreelist((int)sizeof(zu_tactor)));
    auto launch = [&](int index, float x) {
        auto *p = static_cast<zu_tactor *>(zu_xarray_insertcellend(base->projectile.get()));
        p->modelindex = index;
        zu_p32set(p->model, zu_base_getindexedmodel(base, index));
        p->pos[0] = x, p->pos[2] = -20;
        p->colcylinder[0] = p->colcylinder[1] = 10;
        p->flags = ZU_ACTOR_DISPLAYED | ZU_ACTOR_VISIBLE;
        p->sector = -1;
        return p;
    };
    zu_tactor *shot = launch(m, 0), *drawnbyscript = launch(custom, 30);
    zu_base_getindexedmodel(base, custom)->customskin = 1;
    std::vector<tpolygonseen> seen = draw();
    EXPECT_TRUE(shot->flags & ZU_ACTOR_VISIBLE);
    EXPECT_EQ(shot->sector, 0);
    EXPECT_FALSE(drawnbyscript->flags & ZU_ACTOR_VISIBLE);
    EXPECT_EQ(levelsdrawn(seen), (std::set<int>{0}));
    zu_xarray_free(base->projectile.get());
    zu_p32set(base->projectile, static_cast<zu_txarray *>(nullptr));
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

// A room of side 200 about the origin with a grey floor 40 below the
// camera's eye; an actor stands on it 100 ahead. A light high behind the
// actor throws its shadow forward over the floor, towards the camera.
class BaseDisplayShadowTest : public BaseDisplaySoftTest {
  protected:
    static constexpr float floory = 40.0f;
    static constexpr colour grey = {128, 128, 128};
    void SetUp() override
    {
        BaseDisplaySoftTest::SetUp();
        zu_base_free(base);
        base = zu_base_new();
        world = zu_world3d_new("shadow");
        zu_tscn3d *scene = zu_scn3d_new();
        zu_scn3d_setname(scene, zu_testrooms::roomname(0).c_str());
        zu_testrooms::volume(scene, zu_testrooms::roomname(0), 0, 0, 0, 100);
        // The floor: two-sided, flat grey, from the far wall to just short
        // of the camera.
        zu_scn3d_insertobj3d(scene, "floor", 0, floory, 0);
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, 1);
        const float corner[4][2] = {{-100, -100}, {100, -100}, {100, 60}, {-100, 60}};
        for (const auto &c : corner)
            zu_obj3d_insertpoint(o, c[0], 0, c[1]);
        zu_obj3d_insertface(o, 0, 1, 2);
        zu_array_insertp32(o->nbpointface, o->pointface, o->nbpointface)->point = 3;
        tobj3dface &f = o->face[0];
        f.nbpoint = 4;
        f.flags = zu_obj3dface_flagtwosided;
        f.rendermode[0] = ZU_RENDER_FLAT;
        f.color[0][0] = 255;
        for (int k = 0; k < 3; k++)
            f.color[0][k + 1] = grey[(size_t)k];
        for (int c = 0; c < 4; c++) {
            tobj3dpointface &pf = o->pointface[f.firstpoint + c];
            pf.color[0] = 255;
            for (int k = 0; k < 3; k++)
                pf.color[k + 1] = pf.dynamiccolor[k + 1] = grey[(size_t)k];
        }
        zu_obj3d_makesphere(o);
        // A yellow post standing on the floor to the right, facing -x.
        zu_testrooms::quad(scene, "post", 30, floory - 20, -40, 20, 0, ZU_RENDER_FLAT, {250, 250, 40});
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
            zu_obj3d_makepointer(zu_scn3d_getindexedobj3d(scene, i), scene);
        zu_scn3d_linkobj3d(scene, 1, 0);
        zu_scn3d_linkobj3d(scene, 2, 0);
        zu_scn3d_check(scene);
        zu_world3d_insertsector(world, scene);
        zu_world3d_insertoctree(world);
        zu_base_insertworld3d(base, world);
        zu_base_setcamerapos(base, 0, 0, 80);
        zu_base_setdistancelod1(base, 1000);
        zu_base_setdistancelod2(base, 2000);
        zu_base_setglobalshadowplanecolor(base, 255, 0, 0, 0);
        zu_base_setglobalshadowplanerender(base, ZU_RENDER_FLAT);
        zu_base_setglobalshadowprecision(base, 3.0f);
        zu_base_setglobalshadowdistance(base, 1024.0f);
    }
    // Pixels of one colour in the lower half of the screen, where the floor
    // lies between the actor and the camera.
    int below(uint16_t c)
    {
        int n = 0;
        for (int i = 240 * 320; i < 320 * 480; i++)
            n += ptr_teng3d.screenbuffer[i] == c;
        return n;
    }
    // A frame on a white screen, the depth buffer cleared as the flush of
    // the frame before would.
    void frame()
    {
        for (int i = 0; i < 320 * 480; i++)
            ptr_teng3d.screenbuffer[i] = 0xFFFF;
        zu_render_zbufferreset();
        draw();
    }
};

TEST_F(BaseDisplayShadowTest, LitActorCastsItsShadowOnTheFloor)
{
    // The level's plane colour is black; a plane entry of the actor's
    // sector gives a red shadow on its own plane, the floor. A model with a
    // mirrored cylinder stands centred on its position: its feet, and the
    // plane, lie one cylinder height below it.
    struct tcase {
        const char *what;
        bool mirrored, planeentry;
        colour shadow;
    } cases[] = {
        {"standing on its position", false, false, {0, 0, 0}},
        {"centred on its position", true, false, {0, 0, 0}},
        {"on its sector's plane entry", true, true, {255, 0, 0}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        settle(false);
        zu_base_freeshadow(base);
        while (zu_base_getnbactor(base) > 0)
            zu_base_deleteactor(base, 0);
        zu_tmodel *m = zu_base_getindexedmodel(base, zu_base_getnbmodel(base) > 0 ? 0 : model());
        m->flags = c.mirrored ? 1 : 0;
        m->colheight = 30;
        zu_tactor *a = actor(0, 0, floory - (c.mirrored ? m->colheight : 0.0f), -20);
        if (c.planeentry) {
            zu_base_insertshadow(base, zu_testrooms::roomname(0).c_str(), "");
            tshadow &e = base->shadow.get()[0];
            zu_p32set(e.scene, zu_world3d_getindexedsector(world, 0)->scene.get());
            e.sectorindex = 0, e.objectindex = -1;
            e.pos[0] = 0, e.pos[1] = floory, e.pos[2] = 0;
            e.color[0] = 255, e.color[1] = 255, e.color[2] = e.color[3] = 0;
            e.render = ZU_RENDER_FLAT;
            e.precision = 3.0f;
        }
        settle(true);
        // Turned half round, the quad shows the light its front: the shadow
        // of a face's back would be wound the other way and culled.
        a->ang[1] = 4096;
        // As the level's install leaves them: skin scenes turn with their
        // actor.
        zu_skin_getscn3d(zu_actor_getskin(a), 0)->flag |= ZU_SCN3D_PLACEMENT;
        base->flags |= ZU_BASE_FLAGRENDERSHADOW;
        a->flags |= ZU_ACTOR_SHADOW;
        // The same light, first without shadows, then casting them.
        const colour white = {255, 255, 255};
        light(0, floory - 100, -80, 400, white, ZU_LIGHT_ACTOR);
        frame();
        EXPECT_GT(count(rgb(levelcolour[0])), 100);
        int floor = below(rgb(grey)), before = below(rgb(c.shadow));
        EXPECT_GT(floor, 1000);
        light(0, floory - 100, -80, 400, white, ZU_LIGHT_ACTOR | ZU_LIGHT_SHADOW);
        frame();
        int after = below(rgb(c.shadow));
        // The shadow covers floor that showed before, in front of the actor
        // (and the foot of the actor, which stands on its far edge).
        EXPECT_EQ(before, 0);
        EXPECT_GT(after, 200);
        EXPECT_GT(floor - below(rgb(grey)), 200);
        EXPECT_LE(floor - below(rgb(grey)), after);
    }
}

TEST_F(BaseDisplayShadowTest, PostCastsItsShadowOnItsEntryPlane)
{
    // A caster entry names the post; the light stands to its left and above
    // it, so the shadow falls to the right of the post on the floor.
    struct tcase {
        const char *what;
        float lod1, lod2;
        bool drawn;
    } cases[] = {
        {"near", 512, 1024, true},
        {"beyond its first distance", 50, 1024, false},
        {"beyond its second distance", 512, 50, false},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        settle(false);
        zu_base_freeshadow(base);
        zu_base_insertshadow(base, zu_testrooms::roomname(0).c_str(), "post");
        tshadow &e = base->shadow.get()[0];
        zu_tscn3d *scene = zu_world3d_getindexedsector(world, 0)->scene.get();
        zu_p32set(e.scene, scene);
        e.sectorindex = 0;
        e.objectindex = zu_testrooms::objectindex(scene, "post");
        e.pos[0] = 0, e.pos[1] = floory, e.pos[2] = 0;
        e.color[0] = 255, e.color[1] = e.color[2] = e.color[3] = 0;
        e.render = ZU_RENDER_FLAT;
        e.precision = 3.0f;
        e.distancelod1 = c.lod1, e.distancelod2 = c.lod2;
        settle(true);
        base->flags |= ZU_BASE_FLAGRENDERSHADOW;
        const colour white = {255, 255, 255};
        light(-60, floory - 100, -40, 400, white, ZU_LIGHT_WORLD);
        frame();
        int floor = below(rgb(grey));
        EXPECT_GT(count(rgb({250, 250, 40})), 100);
        EXPECT_EQ(below(0), 0);
        light(-60, floory - 100, -40, 400, white, ZU_LIGHT_WORLD | ZU_LIGHT_SHADOW);
        frame();
        if (c.drawn) {
            EXPECT_GT(below(0), 200);
            EXPECT_GT(floor - below(rgb(grey)), 200);
        } else {
            EXPECT_EQ(below(0), 0);
        }
    }
}

// A level installed from its program and run frame after frame: the base
// class's display3d label lights the actor each frame, and the frame's
// lights are gone when it ends.
class BaseDisplayPlayTest : public ZuPlayTest {};

TEST_F(BaseDisplayPlayTest, PlayedLevelLightsItsActorFromTheDisplayLabel)
{
    base = zu_testplay::level(
        {{"class base", "dim shown,int", "dim b,void", "display3d:", "b = zu_base_getinstalledbase()",
          "zu_base_launchimmediatelight b, 0, -1, 0.0, -10.0, -10.0, 255, 255, 255, 200.0, 4", "shown = shown + 1",
          "end 0"}},
        zu_testplay::crowd(1, ""));
    ASSERT_NE(base, nullptr);
    zu_base_getindexedmodel(base, 0)->dynamiclighttype = 1;
    zu_base_install(base);
    ASSERT_TRUE(zu_base_isinstalled(base));
    zu_tactor *a = zu_base_getindexedactor(base, 0);
    zu_tscn3d *scene = zu_skin_getscn3d(zu_actor_getskin(a), 0);
    for (int frame = 1; frame <= 3; frame++) {
        SCOPED_TRACE(frame);
        zu_base_setcamerapos(base, 0, 0, 80);
        zu_base_manage(base);
        EXPECT_EQ((int32_t)zu_testvariable("base::shown"), frame);
        EXPECT_EQ(zu_xarray_getnbcell(zu_base_getimmediatelightxarray(base)), 0);
        EXPECT_FLOAT_EQ(a->cameradistance, 80.0f);
        EXPECT_EQ(a->sector, 0);
    }
    // Seen from the second frame on, when the first has rendered its room.
    EXPECT_TRUE(a->flags & ZU_ACTOR_VISIBLE);
    float rgb[3];
    zu_scn3d_getenvlightcolor(scene, &rgb[0], &rgb[1], &rgb[2]);
    const float lit = 255.0f * (1.0f - std::sqrt(200.0f) / 200.0f);
    for (float c : rgb)
        EXPECT_NEAR(c, lit, 0.5f);
}

} // namespace
