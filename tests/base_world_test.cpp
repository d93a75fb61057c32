// Levels with their models, actors and world: the check's repairs, a new
// world taking over the skins' pictures, the status totals of actor skins,
// and free returning every block of models, skins and actors.
#include "zu_test.h"
#include "zu_testlevel.h"
#include "zu_testscn3d.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_lowmem.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_sys.h"
#include "zu_world3d.h"

#include <string>
#include <vector>

namespace {

class BaseWorldTest : public ZuBaseTest {
  protected:
    // A model whose skin holds the two-material scene.
    zu_tmodel *skinnedmodel(const char *name)
    {
        zu_base_insertmodel(base, name);
        zu_tmodel *m = zu_base_getindexedmodel(base, zu_base_getnbmodel(base) - 1);
        zu_model_insertskin(base, m, zu_testscn3d::richscene());
        return m;
    }
    std::vector<std::string> actornames()
    {
        std::vector<std::string> out;
        for (int i = 0; i < zu_base_getnbactor(base); i++)
            out.push_back(zu_base_getindexedactor(base, i)->name);
        return out;
    }
};

// Whether every material of the scene shows the world's picture of its name.
bool sharesworldpictures(zu_tscn3d *scene, zu_tworld3d *world)
{
    if (scene == nullptr || scene->nbmaterial == 0) return false;
    for (int i = 0; i < scene->nbmaterial; i++) {
        zu_tbitmap *b = scene->material[i].bitmap.get();
        if (b == nullptr) return false;
        zu_tmaterial3d *w = zu_world3d_getnamedmaterial3d(world, b->name);
        if (w == nullptr || w->bitmap.get() != b) return false;
    }
    return true;
}

} // namespace

TEST_F(BaseWorldTest, CheckRemovesActorsOfMissingModelsAndNamesTheNameless)
{
    zu_base_insertmodel(base, "");
    zu_base_insertmodel(base, "walker");
    for (const char *n : {"a", "", "c", "d"})
        zu_base_insertactor(base, n, 1, 0, 0, 0, 0, 0, 0);
    // As a damaged file could leave them: two actors on a model that is
    // not there, one after the other.
    zu_base_getindexedactor(base, 2)->modelindex = 2;
    zu_base_getindexedactor(base, 3)->modelindex = 7;
    zu_base_check(base);
    EXPECT_EQ(actornames(), (std::vector<std::string>{"a", "Null_actor"}));
    EXPECT_STREQ(zu_base_getindexedmodel(base, 0)->name, "Null_model");
    EXPECT_STREQ(zu_base_getindexedmodel(base, 1)->name, "walker");
}

TEST_F(BaseWorldTest, ANewWorldTakesOverTheSkinsPictures)
{
    zu_tmodel *m = skinnedmodel("walker");
    zu_tskin *skin = zu_model_getskin(m);
    ASSERT_NE(skin, nullptr);
    ASSERT_TRUE(sharesworldpictures(zu_skin_getscn3d(skin, 0), zu_base_getworld3d(base)));
    zu_tworld3d *world = zu_world3d_new("next");
    zu_base_insertworld3d(base, world);
    EXPECT_EQ(zu_base_getworld3d(base), world);
    // The old world is gone with its pictures: the skin's scenes show the
    // new world's.
    EXPECT_TRUE(sharesworldpictures(zu_skin_getscn3d(zu_model_getskin(m), 0), world));
    EXPECT_EQ(zu_base_getindexedmodel(base, 0), m);
}

TEST_F(BaseWorldTest, StatusCountsEveryActorsLevelZeroScene)
{
    zu_base_insertworld3d(base, zu_world3d_new("bare"));
    skinnedmodel("walker");
    zu_base_insertactor(base, "one", 0, 0, 0, 0, 0, 0, 0);
    zu_base_insertactor(base, "two", 0, 0, 0, 0, 0, 0, 0);
    zu_tscn3d *scene = zu_skin_getscn3d(zu_model_getskin(zu_base_getindexedmodel(base, 0)), 0);
    ASSERT_NE(scene, nullptr);
    long long objects = scene->nbobj3d, faces = 0, points = 0;
    for (int i = 0; i < scene->nbobj3d; i++)
        faces += scene->obj3d[i].nbface, points += scene->obj3d[i].nbpoint;
    zu_base_printstatus(base);
    std::vector<std::string> lines = zu_test_consollines(20);
    EXPECT_EQ(lines[5], "Total objects:" + std::to_string(2 * objects));
    EXPECT_EQ(lines[6], "Total faces:" + std::to_string(2 * faces));
    EXPECT_EQ(lines[8], "Total vertexs:" + std::to_string(2 * points));
    EXPECT_EQ(lines[12], "Nb model:1");
    EXPECT_EQ(lines[13], "Nb actor:2");
}

TEST_F(BaseWorldTest, FreeReturnsModelsSkinsAndActors)
{
    zu_tbase *b = zu_base_new();
    zu_base_insertmodel(b, "walker");
    zu_model_insertskin(b, zu_base_getindexedmodel(b, 0), zu_testscn3d::richscene());
    zu_base_insertactor(b, "one", 0, 1, 2, 3, 0, 0, 0);
    zu_base_copyactor(b, 0);
    zu_base_insertlight(b, "lamp");
    zu_base_free(b);
}
