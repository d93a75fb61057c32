// Scenes from scripts: a class compiled by the engine's compiler builds a
// scene of boxes and spheres, saves it, loads it back and compares it
// object by object; the scene it leaves is compared field by field with a
// fresh load of the file.
#include "zu_testscn3d.h"
#include "zu_testwex.h"

#include "zu_eng3d.h"
#include "zu_scn3d.h"

#include <string>

namespace {

class ScnFileScriptTest : public ZuWexToolsTest {
  protected:
    float weldingsize = 0;
    void SetUp() override
    {
        ZuWexToolsTest::SetUp();
        weldingsize = ptr_teng3d.weldingsize;
        ptr_teng3d.weldingsize = 0.01f;
    }
    void TearDown() override
    {
        ptr_teng3d.weldingsize = weldingsize;
        ZuWexToolsTest::TearDown();
    }
};

TEST_F(ScnFileScriptTest, ScriptBuildsSavesLoadsAndComparesBoxesAndSpheres)
{
    std::string path = folder + "/shapes.scn";
    // The loaded scene's object count x 1000000, plus each object's faces
    // and points in the saved scene (s) less those in the loaded one (t),
    // plus the loaded materials.
    std::vector<std::string> lines = {
        "dim s,long",
        "dim t,long",
        "dim a,long",
        "dim n,int",
        "dim i,int",
        "dim k,int",
        "s = zu_scn3d_new()",
        "zu_scn3d_setname s, \"string::shapes\"",
        "zu_scn3d_createbox s, \"string::crate\", 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 0, 8, 255, 200, 100, 50",
        "zu_scn3d_createbox s, \"string::plank\", 5.0, 0.0, 0.0, 4.0, 0.5, 1.0, 0, 8, 255, 20, 100, 50",
        "zu_scn3d_createsphere s, \"string::ball\", 0.0, 9.0, 0.0, 3.0, 6, 0, 8, 255, 20, 40, 60",
        "zu_scn3d_createsphere s, \"string::pebble\", 0.0, -9.0, 0.0, 1.0, 2, 0, 8, 255, 20, 40, 60",
        "zu_scn3d_save s, \"string::" + path + "\"",
        "t = zu_scn3d_load(\"string::" + path + "\")",
        "n = zu_scn3d_getnbobj3d(t)",
        "n = n * 1000000",
        "for i, 0, ==, 4, 1",
        "a = zu_scn3d_getindexedobj3d(s, i)",
        "k = zu_obj3d_getnbface(a)",
        "n = n + k",
        "k = zu_obj3d_getnbpoint(a)",
        "n = n + k",
        "a = zu_scn3d_getindexedobj3d(t, i)",
        "k = zu_obj3d_getnbface(a)",
        "n = n - k",
        "k = zu_obj3d_getnbpoint(a)",
        "n = n - k",
        "next",
        "k = zu_scn3d_getnbmaterial3d(t)",
        "n = n + k",
        "zu_scn3d_free t",
        "zu_wextools_printint \"string::scene\", s",
        "end n",
    };
    EXPECT_EQ(zu_testrunwexfile(lines), 4000000 + 1);
    // The script's scene, by the address it printed.
    std::string printed = zu_test_consollines(1)[0];
    size_t at = printed.find_last_of(':');
    ASSERT_NE(at, std::string::npos) << printed;
    zu_tscn3d *scene = zu_ptr<zu_tscn3d>((uint32_t)std::stol(printed.substr(at + 1)));
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(zu_scn3d_getnbobj3d(scene), 4);
    // The box welds to 8 points and 6 faces; 2 slices build as 3.
    EXPECT_EQ(scene->obj3d[0].nbpoint, 8);
    EXPECT_EQ(scene->obj3d[0].nbface, 6);
    EXPECT_EQ(scene->obj3d[2].nbface, 36);
    EXPECT_EQ(scene->obj3d[3].nbface, 9);
    zu_tscn3d *loaded = zu_scn3d_load(path.c_str());
    ASSERT_NE(loaded, nullptr);
    zu_testscn3d::expectsamescene(scene, loaded);
    zu_scn3d_free(loaded);
    zu_scn3d_free(scene);
}

} // namespace
