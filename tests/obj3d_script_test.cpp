// Mesh objects from scripts: out-arguments come back into the script's
// variables, null objects are reported, and a class compiled by the
// engine's compiler builds a mesh through the bindings, welds it and reads
// its points back.
#include "zu_testwex.h"

#include "zu_eng3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_wextools.h"

#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

namespace {

// One object of one triangle at pivot (1, 2, 3).
class Obj3dScriptTest : public ZuScriptCallTest {
  protected:
    // scene belongs to the fixture, while o only points into the scene's object array, so freeing
    // the scene ends both.
    zu_tscn3d *scene = nullptr;
    zu_tobj3d *o = nullptr;
    void SetUp() override
    {
        ZuScriptCallTest::SetUp();
        scene = zu_scn3d_new();
        zu_scn3d_insertobj3d(scene, "tri", 1, 2, 3);
        o = zu_scn3d_getindexedobj3d(scene, 0);
        // The insertion raises nbface to 1. The memset matters because the colour test expects
        // zeros in the components that are not set here.
        tobj3dface *f = zu_array_insertp32(o->nbface, o->face, 0);
        memset(f, 0, sizeof(*f));
        f->nbpoint = 3;
        f->nbchannel = 1;
        // Only the first and last components of channel 1 are set, so a reader that mixes up the
        // order of its four outputs cannot return 7, 0, 0, 9.
        f->color[1][0] = 7, f->color[1][3] = 9;
        tobj3dpointface *c = zu_array_insertp32(o->nbpointface, o->pointface, 0, 3);
        memset(c, 0, 3 * sizeof(*c));
    }
    void TearDown() override
    {
        zu_scn3d_free(scene);
        ZuScriptCallTest::TearDown();
    }
    void run(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_testrun("meshes", operation, args, zu_wextools_ginstall);
    }
    // Register n has its value at index 3 * n of the variable table, so register 4 is entry 12.
    // The tests below write the same entries directly.
    int reg(int n) { return (int32_t)zu_testregistervalue(3 * n); }
};

TEST_F(Obj3dScriptTest, OutArgumentsComeBackIntoTheScriptsVariables)
{
    run("zu_obj3d_getpos",
        {zu_testpointer(o), zu_testregister('f', 4), zu_testregister('f', 5), zu_testregister('f', 6)});
    EXPECT_EQ(std::vector<float>({freg(4), freg(5), freg(6)}), std::vector<float>({1, 2, 3}));

    run("zu_obj3d_getfacecolor", {zu_testpointer(o), zu_testint(0), zu_testint(1), zu_testregister('d', 4),
                                  zu_testregister('d', 5), zu_testregister('d', 6), zu_testregister('d', 7)});
    EXPECT_EQ(std::vector<int>({reg(4), reg(5), reg(6), reg(7)}), std::vector<int>({7, 0, 0, 9}));
    // A channel outside the four, or a face outside the object, reads zeros.
    for (auto [face, channel] : {std::pair{0, 4}, std::pair{0, -1}, std::pair{1, 1}}) {
        // Registers 4 and 7 are filled again on each pass, so a zero afterwards can only come from
        // the call and not from the pass before.
        ptr_twexcontainer.variable[3 * 4].value = 5;
        ptr_twexcontainer.variable[3 * 7].value = 5;
        run("zu_obj3d_getfacecolor", {zu_testpointer(o), zu_testint(face), zu_testint(channel), zu_testregister('d', 4),
                                      zu_testregister('d', 5), zu_testregister('d', 6), zu_testregister('d', 7)});
        EXPECT_EQ(reg(4) + reg(7), 0) << face << " " << channel;
    }

    run("zu_obj3d_setname", {zu_testpointer(o), zu_teststring("renamed")});
    EXPECT_STREQ(o->name, "renamed");
    // The name is the first field of the object, so the returned pointer equals the object's own
    // address.
    run("zu_obj3d_getname", {zu_testpointer(o)});
    EXPECT_EQ(zu_wex_getvariablearesult(), (void *)o);
    o->sphere = 2.5f;
    run("zu_obj3d_getsphere", {zu_testpointer(o)});
    EXPECT_EQ(zu_wex_getvariablefresult(), 2.5f);
    // 16 is still inside the range that is stored as 0; 17 would be the first limit kept as given.
    run("zu_obj3d_setzlimit", {zu_testpointer(o), zu_testint(16)});
    run("zu_obj3d_getzlimit", {zu_testpointer(o)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
}

TEST_F(Obj3dScriptTest, NullObjectsAreReported)
{
    const struct {
        const char *operation;
        int reports;
    } cases[] = {
        {"zu_obj3d_getnbpoint", 1}, {"zu_obj3d_getpos", 1},       {"zu_obj3d_setname", 1},
        {"zu_obj3d_hide", 1},       {"zu_obj3d_getfacecolor", 1}, {"zu_obj3d_ginstall", 1},
    };
    for (const auto &c : cases) {
        // The marker line shows where this case's output begins: with one report, 5 * 1 + 1 = 6
        // lines are requested, the marker first and the report after it.
        zu_winbox_printconsol("-");
        // The same three arguments go to every operation although their parameter lists differ, so
        // the null object has to be reported whatever follows it.
        run(c.operation, {zu_testpointer(nullptr), zu_testint(0), zu_testint(0)});
        EXPECT_EQ(zu_wex_getvariabledresult(), 0) << c.operation;
        auto lines = zu_test_consollines(5 * c.reports + 1);
        EXPECT_EQ(lines[0], "-") << c.operation;
        EXPECT_EQ(lines[1], "Wex execution error detected:") << c.operation;
        EXPECT_EQ(lines[4], "  Error C file:\"sources/zu_obj3d\"") << c.operation;
    }
    // makepointer refuses a null scene too.
    zu_winbox_printconsol("-");
    run("zu_obj3d_makepointer", {zu_testpointer(o), zu_testpointer(nullptr)});
    EXPECT_EQ(zu_test_consollines(6)[1], "Wex execution error detected:");
    // The refused call must leave the object attached to the scene it had.
    EXPECT_EQ(o->scene.get(), scene);
}

// A cube of side 10 with its corners repeated on every side (24 points,
// two triangles a side) built, welded and read back by a compiled class.
class Obj3dWeldScriptTest : public ZuWexToolsTest {};

TEST_F(Obj3dWeldScriptTest, ACompiledClassBuildsWeldsAndReadsAMesh)
{
    zu_tscn3d *scene = zu_scn3d_new();
    // The pivot at x = 100 separates the two kinds of position: the script reads points relative
    // to the pivot, while the face check further down gets scene positions.
    zu_scn3d_insertobj3d(scene, "cube", 100, 0, 0);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, 0);
    // The welding size is global engine state shared with other tests, so it is saved here and put
    // back at the end.
    float welding = ptr_teng3d.weldingsize;
    // Distinct cube corners are at least 10 apart, so 0.5 can only join the repeated copies of one
    // corner.
    ptr_teng3d.weldingsize = 0.5f;

    // Each cube corner lies on three sides, so the 6 * 4 = 24 entries hold 8 different positions,
    // three times each.
    const int sides[6][4][3] = {
        {{10, 10, 10}, {0, 10, 10}, {0, 0, 10}, {10, 0, 10}}, {{10, 10, 0}, {10, 0, 0}, {0, 0, 0}, {0, 10, 0}},
        {{10, 10, 10}, {10, 10, 0}, {0, 10, 0}, {0, 10, 10}}, {{10, 0, 10}, {0, 0, 10}, {0, 0, 0}, {10, 0, 0}},
        {{10, 10, 10}, {10, 0, 10}, {10, 0, 0}, {10, 10, 0}}, {{0, 10, 10}, {0, 10, 0}, {0, 0, 0}, {0, 0, 10}},
    };
    std::ostringstream src;
    src << "dim o,void\ndim buf,void\ndim i,int\ndim k,int\ndim n,int\n"
           "dim x,float\ndim y,float\ndim z,float\no = $a0\n";
    // The appended ".0" turns the integer table entries into float literals in the script, 10
    // becoming 10.0.
    for (const auto &side : sides)
        for (const auto &p : side)
            src << "zu_obj3d_insertpoint o, " << p[0] << ".0, " << p[1] << ".0, " << p[2] << ".0\n";
    // Points were inserted side by side, so side s owns 4 * s to 4 * s + 3. Side 1 gives the
    // triangles 4, 5, 6 and 4, 6, 7.
    for (int s = 0; s < 6; s++)
        src << "zu_obj3d_insertface o, " << 4 * s << ", " << 4 * s + 1 << ", " << 4 * s + 2 << "\n"
            << "zu_obj3d_insertface o, " << 4 * s << ", " << 4 * s + 2 << ", " << 4 * s + 3 << "\n";
    // Points as floats from offset 0, then the point and face counts.
    src << "zu_obj3d_weld o\n"
           "n = zu_obj3d_getnbpoint(o)\n"
           "buf = zu_mem_clearalloc(296)\n"
           "for i, 0, ==, n, 1\n"
           "zu_obj3d_getpointsrc3d o, i, x, y, z\n"
           "k = i * 12\nzu_sys_setfloat buf, k, x\n"
           "k = k + 4\nzu_sys_setfloat buf, k, y\n"
           "k = k + 4\nzu_sys_setfloat buf, k, z\n"
           "next\n"
           "zu_sys_setint buf, 288, n\n"
           "n = zu_obj3d_getnbface(o)\n"
           "zu_sys_setint buf, 292, n\n"
           "end buf\n";
    std::ofstream("weld.wex") << src.str();
    zu_twex *c = zu_wextools_loadwex("weld.wex");
    ASSERT_NE(c, nullptr) << "does not compile:\n" << src.str();
    // The object passed last arrives in the script as $a0, and the buffer named by its "end" line
    // is fetched as the pointer result.
    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, o), 0);
    const uint8_t *buf = static_cast<const uint8_t *>(zu_wex_getvariablearesult());
    ASSERT_NE(buf, nullptr);
    int32_t points = 0, faces = 0;
    // The buffer has room for all 24 unwelded points, 24 * 12 = 288 bytes, so the two counts sit
    // at 288 and 292 and the total is 296.
    memcpy(&points, buf + 288, 4);
    memcpy(&faces, buf + 292, 4);
    EXPECT_EQ(points, 8);
    EXPECT_EQ(faces, 12);
    // Sets make the comparison independent of the order welding leaves the points in. Together
    // with the count of 8, equality means each corner appears exactly once.
    std::set<std::tuple<float, float, float>> seen, corners;
    // The bound of 24 keeps the reads inside the point area even when the count is wrong, because
    // the EXPECT above does not stop the test.
    for (int i = 0; i < points && i < 24; i++) {
        float p[3];
        memcpy(p, buf + 12 * i, 12);
        seen.insert({p[0], p[1], p[2]});
    }
    for (float x : {0.0f, 10.0f})
        for (float y : {0.0f, 10.0f})
            for (float z : {0.0f, 10.0f})
                corners.insert({x, y, z});
    EXPECT_EQ(seen, corners);
    // Every triangle still spans three distinct cube corners.
    o = zu_scn3d_getindexedobj3d(scene, 0);
    for (int f = 0; f < zu_obj3d_getnbface(o); f++) {
        std::set<std::tuple<float, float, float>> at;
        for (int k = 0; k < 3; k++) {
            float x, y, z;
            zu_obj3d_getpointface(o, f, k, &x, &y, &z);
            // Taking off the pivot's 100 brings the scene position back to the cube's own
            // coordinates.
            at.insert({x - 100, y, z});
        }
        // A triangle whose corners were welded together would leave fewer than three entries in
        // the set.
        EXPECT_EQ(at.size(), 3u) << f;
        for (const auto &p : at)
            EXPECT_TRUE(corners.count(p)) << f;
    }
    // The script allocated this buffer and handed it out, so the test has to free it.
    zu_mem_dealloc(const_cast<uint8_t *>(buf));
    zu_wex_freelink(c);
    ptr_teng3d.weldingsize = welding;
    zu_scn3d_free(scene);
}

} // namespace
