// The base editor's scene tools list and its scene-wide operations: the
// list runs the entry chosen, and the operations with their dialogs (kept
// starting values on a cancel, ended on a cancelled file dialog or list):
// name, camera keys, frames, scale, mesh clean-up, octrees, baked light,
// geometry batches, status; and the script bindings.
#include "zu_testbaseedscene.h"

#include "zu_obj3d.h"
#include "zu_wex.h"

#include <functional>

namespace {

class BaseedScenetoolsTest : public ZuBaseedSceneTest {
  protected:
    zu_tscn3d *edit(zu_tscn3d *scene)
    {
        zu_baseed_setptrscn3d(scene);
        return scene;
    }
    // Camera keys 0 .. n - 1 at (10 j, 20, 30), the frame count following.
    static void camerakeys(zu_tscn3d *scene, int n)
    {
        for (int j = 0; j < n; j++)
            zu_scn3d_insertcameraanimangle(scene, j, 10.0f * (float)j, 20, 30, 0, 0, 0);
        zu_scn3d_updatenbmaxanim(scene);
    }
    static std::vector<float> keyx(zu_tscn3d *scene)
    {
        std::vector<float> v;
        for (int j = 0; j < zu_scn3d_getnbcameraanim(scene); j++) {
            float x = 0, y = 0, z = 0;
            int a = 0, b = 0, c = 0;
            zu_scn3d_getcameraanimangle(scene, j, &x, &y, &z, &a, &b, &c);
            v.push_back(x);
        }
        return v;
    }
    static float pointx(zu_tscn3d *scene, int object, int point)
    {
        float x = 0, y = 0, z = 0;
        zu_obj3d_getpointsrc3d(zu_scn3d_getindexedobj3d(scene, object), point, &x, &y, &z);
        return x;
    }
    static std::vector<int> cornerred(zu_tscn3d *scene)
    {
        std::vector<int> v;
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
            zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
            for (int f = 0; f < zu_obj3d_getnbface(o); f++)
                for (int c = 0; c < zu_obj3d_getnbpointface(o, f); c++) {
                    int32_t l = 0, r = 0, g = 0, b = 0;
                    zu_obj3d_getpointfacecolor(o, f, c, &l, &r, &g, &b);
                    v.push_back(r);
                }
        }
        return v;
    }
    // Closes the console window that the status commands open: nobody is
    // left to answer, so it reads as closed (the caller resets that).
    void closeconsole()
    {
        idle(2);
        step([] { zu_winbox_setnoanswer(1); });
    }
};

// ---- The list ------------------------------------------------------------------

// 46 entries; an answer by position runs that entry's command on the
// scene; a cancelled list answers -1 and changes nothing.
TEST_P(BaseedScenetoolsTest, ListRunsTheChosenEntry)
{
    ASSERT_STREQ(zu_baseed_getindexedscn3dtool(0), "Set name");
    ASSERT_STREQ(zu_baseed_getindexedscn3dtool(45), "Texture replace");
    ASSERT_STREQ(zu_baseed_getindexedscn3dtool(46), "");
    const struct {
        const char *entry;
        std::vector<std::string> answers;
        std::function<void(zu_tscn3d *)> check;
    } cases[] = {
        {"Set name", {"0", "hall"}, [](zu_tscn3d *s) { EXPECT_STREQ(zu_scn3d_getname(s), "hall"); }},
        {"Delete camera", {"2"}, [](zu_tscn3d *s) { EXPECT_EQ(zu_scn3d_getnbcameraanim(s), 0); }},
        {"Scale", {"6", "50"},
         [](zu_tscn3d *s) { EXPECT_EQ(keyx(s), (std::vector<float>{0, 5, 10, 15})); }},
        {"Trianglify", {"16"},
         [](zu_tscn3d *s) {
             for (int i = 0; i < zu_scn3d_getnbobj3d(s); i++) {
                 zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, i);
                 EXPECT_EQ(zu_obj3d_getnbface(o), zu_obj3d_getnbtriangle(o)) << "every face a triangle";
             }
         }},
        {"Obj3d select all", {"26"}, [](zu_tscn3d *) { EXPECT_EQ(selection(), (std::vector<int>{0, 1, 2})); }},
        {"Optimize anim", {"5"}, [](zu_tscn3d *s) { EXPECT_EQ(zu_scn3d_getnbcameraanim(s), 2) << "halved"; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        zu_tscn3d *scene = edit(boxes(3));
        camerakeys(scene, 4);
        float before = pointx(scene, 1, 0);
        for (const std::string &a : c.answers)
            answer(a);
        EXPECT_EQ(zu_baseed_launchscn3dtools(scene), 0);
        EXPECT_EQ(zu_winbox_getnbanswer(), 0) << "every dialog asked";
        if (std::string(c.entry) == "Scale") {
            EXPECT_EQ(pointx(scene, 1, 0), before / 2.0f);
        }
        c.check(scene);
        zu_baseed_setptrscn3d(nullptr);
        zu_scn3d_free(scene);
    }
    zu_tscn3d *scene = edit(boxes(3));
    camerakeys(scene, 4);
    answer("");
    EXPECT_EQ(zu_baseed_launchscn3dtools(scene), -1);
    EXPECT_EQ(zu_scn3d_getnbcameraanim(scene), 4);
    EXPECT_STREQ(zu_scn3d_getname(scene), "boxes");
    // The list does not test the scene: a null one reaches the command,
    // which does nothing.
    answer("6");
    EXPECT_EQ(zu_baseed_launchscn3dtools(nullptr), 0);
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
}

// ---- Scene-wide operations -------------------------------------------------------

// Scale by a per cent value: 100 or a cancel does nothing, 50 halves the
// objects, the camera and its keys, 200 doubles them.
TEST_P(BaseedScenetoolsTest, ScaleByPerCent)
{
    const struct {
        const char *answer;
        float factor;
    } cases[] = {{"100", 1.0f}, {"", 1.0f}, {"50", 0.5f}, {"200", 2.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        zu_tscn3d *scene = edit(boxes(3));
        camerakeys(scene, 3);
        zu_scn3d_setcamera(scene, 40, 80, 120, 0, 0, 0);
        float x = pointx(scene, 2, 0);
        answer(c.answer);
        zu_baseed_scn3dscale(scene);
        EXPECT_EQ(pointx(scene, 2, 0), x * c.factor);
        EXPECT_EQ(keyx(scene), (std::vector<float>{0, 10 * c.factor, 20 * c.factor}));
        float cx = 0, cy = 0, cz = 0;
        zu_scn3d_getcamera(scene, &cx, &cy, &cz);
        EXPECT_EQ(cz, 120 * c.factor);
        zu_baseed_setptrscn3d(nullptr);
        zu_scn3d_free(scene);
    }
}

// Kill frame deletes first .. last; last before first deletes nothing, and
// both dialogs closed unchanged delete every frame.
TEST_P(BaseedScenetoolsTest, KillFrameDeletesABlock)
{
    const struct {
        const char *first, *last;
        std::vector<float> left;
    } cases[] = {{"3", "2", {0, 10, 20, 30, 40, 50}},
                 {"1", "2", {0, 30, 40, 50}},
                 {"", "", {}},
                 {"4", "", {0, 10, 20, 30}},
                 {"0", "0", {10, 20, 30, 40, 50}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        zu_tscn3d *scene = edit(boxes(1));
        camerakeys(scene, 6);
        ASSERT_EQ(zu_scn3d_getnbmaxanim(scene), 6);
        answer(c.first);
        answer(c.last);
        zu_baseed_scn3dkillframe(scene);
        EXPECT_EQ(keyx(scene), c.left);
        zu_baseed_setptrscn3d(nullptr);
        zu_scn3d_free(scene);
    }
}

// Insert camera appends a scene file's keys after the scene's own; a
// cancelled dialog or a file that does not load leaves them.
TEST_P(BaseedScenetoolsTest, InsertCameraAppendsTheFilesKeys)
{
    zu_tscn3d *source = boxes(1, "flight");
    for (int j = 0; j < 3; j++)
        zu_scn3d_insertcameraanimangle(source, j, 500.0f + (float)j, 0, 0, 0, 0, 0);
    zu_scn3d_updatenbmaxanim(source);
    ASSERT_EQ(zu_scn3d_save(source, "flight.scn"), 0);
    zu_scn3d_free(source);
    writefile("broken.scn", "no chunk file");

    zu_tscn3d *scene = edit(boxes(2));
    camerakeys(scene, 2);
    for (const char *a : {"", "missing.scn", "broken.scn"}) {
        answer(a);
        quietly([scene] { return zu_baseed_scn3dinsertcamera(scene); });
        EXPECT_EQ(keyx(scene), (std::vector<float>{0, 10})) << a;
    }
    answer("flight.scn");
    quietly([scene] { return zu_baseed_scn3dinsertcamera(scene); });
    EXPECT_EQ(keyx(scene), (std::vector<float>{0, 10, 500, 501, 502}));
    EXPECT_EQ(zu_scn3d_getnbobj3d(scene), 2) << "only the keys come over";
    zu_baseed_scn3ddeletecamera(scene);
    EXPECT_EQ(zu_scn3d_getnbcameraanim(scene), 0);
}

// Geometry batches of the chosen kind replace the old ones; a cancelled
// list keeps them.
TEST_P(BaseedScenetoolsTest, GenerateGeomReplacesTheBatches)
{
    zu_tscn3d *scene = edit(boxes(2));
    answer("");
    zu_baseed_scn3dgenerategeom(scene);
    EXPECT_EQ(zu_scn3d_getgeom(scene), nullptr);
    answer("1");
    zu_baseed_scn3dgenerategeom(scene);
    zu_tgeom *first = zu_scn3d_getgeom(scene);
    EXPECT_NE(first, nullptr);
    answer("");
    zu_baseed_scn3dgenerategeom(scene);
    EXPECT_EQ(zu_scn3d_getgeom(scene), first);
    answer("3");
    zu_baseed_scn3dgenerategeom(scene);
    EXPECT_NE(zu_scn3d_getgeom(scene), nullptr);
}

// Trianglify splits the box quads into triangles; ngonify joins them back
// into fewer faces; weld keeps the faces.
TEST_P(BaseedScenetoolsTest, MeshCleanUp)
{
    zu_tscn3d *scene = edit(boxes(2));
    int quads = faces(scene);
    int tris = triangles(scene);
    ASSERT_LT(quads, tris) << "the boxes are made of quads";
    zu_baseed_scn3dtrianglify(scene);
    EXPECT_EQ(faces(scene), tris);
    EXPECT_EQ(triangles(scene), tris);
    zu_baseed_scn3dngonify(scene);
    EXPECT_LT(faces(scene), tris);
    EXPECT_EQ(triangles(scene), tris);
    zu_baseed_scn3dweld(scene);
    EXPECT_EQ(triangles(scene), tris);
    EXPECT_EQ(zu_scn3d_getnbobj3d(scene), 2);
}

// Ambient light adds to or scales the baked colours; a cancelled colour
// dialog changes nothing (going on with its starting 256 would turn every
// baked colour white); clear light resets.
TEST_P(BaseedScenetoolsTest, AmbientLight)
{
    zu_tscn3d *scene = edit(boxes(1));
    zu_baseed_scn3dclearlight(scene);
    std::vector<int> cleared = cornerred(scene);
    ASSERT_FALSE(cleared.empty());
    answer("");
    zu_baseed_scn3daddambient(scene);
    answer("");
    zu_baseed_scn3dmulambient(scene);
    EXPECT_EQ(cornerred(scene), cleared) << "cancelled";
    answer("255 40 0 0");
    zu_baseed_scn3daddambient(scene);
    std::vector<int> added = cornerred(scene);
    for (size_t i = 0; i < added.size(); i++)
        EXPECT_EQ(added[i], std::min(cleared[i] + 40, 255)) << i;
    answer("255 127 255 255");
    zu_baseed_scn3dmulambient(scene);
    std::vector<int> halved = cornerred(scene);
    for (size_t i = 0; i < halved.size(); i++)
        EXPECT_NEAR(halved[i], added[i] * 127 / 255, 1) << i;
    zu_baseed_scn3dclearlight(scene);
    EXPECT_EQ(cornerred(scene), cleared);
}

// Add omni lights the faces near the scene's camera, with the option at 0
// without the shadow test: a box behind another gets the same light as
// when it stands alone; with the option at 1 the front box shades it.
TEST_P(BaseedScenetoolsTest, AddOmniAtTheCamera)
{
    auto lit = [](bool blocker, const char *option) {
        zu_tscn3d *scene = zu_scn3d_new();
        zu_scn3d_setname(scene, "omni");
        zu_scn3d_insertmaterial3d(scene, zu_bitmap_create("stone", 8, 8, 16), 0);
        zu_scn3d_createbox(scene, "back", 0, 0, -400, 100, 100, 100, 0, 2, 255, 0, 0, 0);
        if (blocker) zu_scn3d_createbox(scene, "front", 0, 0, 0, 300, 300, 20, 0, 2, 255, 0, 0, 0);
        zu_scn3d_setcamera(scene, 0, 0, 400, 0, 0, 0);
        if (option != nullptr)
            zu_field_setnamedkeyvalue(zu_sys_getfield(), "importer_lightraytracing", option);
        zu_baseed_scn3dclearlight(scene);
        answer("2000");
        answer("255 255 255 255");
        zu_baseed_scn3daddomni(scene);
        std::vector<int> v = cornerred(scene);
        v.resize(24);
        float x = 1, y = 1, z = 1;
        zu_scn3d_getcamera(scene, &x, &y, &z);
        EXPECT_EQ(z, 0.0f) << "the camera went to the origin";
        zu_scn3d_free(scene);
        return v;
    };
    zu_field_insertkey(zu_sys_getfield(), "importer_lightraytracing", "0", "bool");
    std::vector<int> alone = lit(false, "0");
    int sum = 0;
    for (int r : alone)
        sum += r;
    EXPECT_GT(sum, 0) << "the back box is lit";
    EXPECT_EQ(lit(true, "0"), alone) << "no shadow test";
    EXPECT_NE(lit(true, "1"), alone) << "the front box shades the back one";
}

// Set name keeps at most 64 characters; the status block names the scene.
TEST_P(BaseedScenetoolsTest, SetNameAndStatus)
{
    zu_tscn3d *scene = edit(boxes(1));
    answer(std::string(80, 'n'));
    zu_baseed_scn3dsetname(scene);
    EXPECT_EQ(std::string(zu_scn3d_getname(scene)), std::string(64, 'n'));

    quietly([scene] { return zu_baseed_scn3dinsertoctree(scene); });
    quietly([scene] { return zu_baseed_scn3ddeleteoctree(scene); });
    zu_winbox_printconsol("-");
    closeconsole();
    zu_baseed_scn3dprintstatus(scene);
    zu_winbox_setnoanswer(0);
    EXPECT_FALSE(starved());
    bool printed = false;
    for (const std::string &l : zu_test_consollines(20))
        printed = printed || l.rfind("Scn3d name:", 0) == 0;
    EXPECT_TRUE(printed) << "the scene's status block";
}

// ---- Bindings -------------------------------------------------------------------

TEST_P(BaseedScenetoolsTest, BindingsReportNullHandles)
{
    for (const char *op : {"zu_baseed_launchscn3dtools", "zu_baseed_scn3dscale", "zu_baseed_scn3drecordcamera",
                           "zu_baseed_scn3drender", "zu_baseed_textureeditor", "zu_baseed_scn3dprintstatus"}) {
        SCOPED_TRACE(op);
        zu_winbox_printconsol("-");
        zu_twex *c = zu_testcall("Baseed", op, {zu_testpointer(nullptr)});
        zu_baseed_ginstall(c);
        zu_wex_callengine(c, 0);
        EXPECT_EQ(zu_wex_getvariabledresult(), 0);
        bool reported = false;
        for (const std::string &l : zu_test_consollines(6))
            reported = reported || l.find("sources/zu_baseed") != std::string::npos;
        EXPECT_TRUE(reported) << lastline();
        EXPECT_EQ(zu_winbox_getnbanswer(), 0);
        zu_wex_free(c);
    }
    zu_tscn3d *scene = edit(boxes(2));
    camerakeys(scene, 3);
    zu_twex *c = zu_testcall("Baseed", "zu_baseed_scn3ddeletecamera", {zu_testpointer(scene)});
    zu_baseed_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    EXPECT_EQ(zu_scn3d_getnbcameraanim(scene), 0);
    zu_wex_free(c);
}

INSTANTIATE_TEST_SUITE_P(Baseed, BaseedScenetoolsTest, ZU_BASEED_TEST_SIZE);

} // namespace
