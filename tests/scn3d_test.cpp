// Scenes: the animation clock (products read as unsigned), camera keys,
// the camera matrix against elementary rotations worked out in double,
// release with every script owner and every owned block, the status
// print, and the script bindings' out-arguments and null reports.
#include "zu_testobj3d.h"
#include "zu_testwex.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_lowmem.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_mouse.h"
#include "zu_obj3d.h"
#include "zu_profile.h"
#include "zu_scn3d.h"
#include "zu_wextools.h"

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

class Scn3dTest : public ZuObj3dTest {};

// Keys k and next and the fraction in 256ths at a counter.
TEST_F(Scn3dTest, TheClockReadsTheProductAsUnsigned)
{
    const struct {
        int count, speed, n;
        int k, next, fraction;
    } cases[] = {
        {1, 65536, 3, 1, 2, 0},     // one key per counter unit
        {2, 65536, 3, 2, 0, 0},     // the last key blends toward key 0
        {3, 65536, 3, 0, 1, 0},     // and the track wraps
        {255, 256, 3, 0, 1, 255},   // 256 fraction steps between two keys
        {256, 256, 3, 1, 2, 0},     //
        {-1, 65536, 3, 0, 1, 0},    // 0xffff0000: key 65535 mod 3, not -1
        {-1, 1, 7, 1, 2, 255},      // 0xffffffff: key 65535 mod 7
        {-3, 65536, 3, 1, 2, 0},    // 0xfffd0000: key 65533 mod 3
        {65537, 65536, 3, 1, 2, 0}, // the product wraps to 0x10000
        {40000, 1, 1, 0, 0, 156},   // one key is both ends
        {5, 65536, 0, 0, 0, 0},     // no keys reads key 0, never divides
    };
    for (const auto &c : cases) {
        int k = -9, next = -9;
        float t = -1;
        zu_scn3d_getkeyframe(c.count, c.speed, c.n, &k, &next, &t);
        EXPECT_EQ(k, c.k) << c.count << " " << c.speed << " " << c.n;
        EXPECT_EQ(next, c.next) << c.count << " " << c.speed << " " << c.n;
        EXPECT_EQ(t, c.fraction / 256.0f) << c.count << " " << c.speed << " " << c.n;
    }

    const struct {
        int count, speed, expected;
    } counts[] = {{-1, 1, 65535}, {-1, 65536, 65535}, {65536, 65536, 0}, {3, 65536, 3}, {0x7fffffff, 2, 65535}};
    for (const auto &c : counts) {
        zu_scn3d_setcount(scene, c.count);
        zu_scn3d_setcameraspeed(scene, c.speed);
        zu_scn3d_setquaternspeed(scene, c.speed);
        zu_scn3d_setmorphspeed(scene, c.speed);
        EXPECT_EQ(zu_scn3d_getcameracount(scene), c.expected) << c.count << " " << c.speed;
        EXPECT_EQ(zu_scn3d_getquaterncount(scene), c.expected) << c.count << " " << c.speed;
        EXPECT_EQ(zu_scn3d_getmorphcount(scene), c.expected) << c.count << " " << c.speed;
    }
    zu_scn3d_setcount(scene, 0x7fffffff);
    zu_scn3d_addcount(scene, 1);
    EXPECT_EQ(zu_scn3d_getcount(scene), INT32_MIN);
}

// The camera matrix as elementary rotations: the view mirrors x on the way
// in, turns y by ay, z by az and x back by ax, and mirrors z on the way out.
// Elementary rotations turn x toward -y about z, x toward +z about y and y
// toward -z about x.
struct dmatrix {
    double c[9];
};

dmatrix dmul(const dmatrix &a, const dmatrix &b)
{
    dmatrix r{};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++)
                r.c[3 * i + j] += a.c[3 * i + k] * b.c[3 * k + j];
    return r;
}

dmatrix referencecamera(int ax, int ay, int az)
{
    auto rad = [](int a) { return 2.0 * M_PI * a / 8192.0; };
    double cx = cos(rad(ax)), sx = sin(rad(ax)), cy = cos(rad(ay)), sy = sin(rad(ay));
    double cz = cos(rad(az)), sz = sin(rad(az));
    dmatrix rz = {{cz, sz, 0, -sz, cz, 0, 0, 0, 1}};
    dmatrix ry = {{cy, 0, -sy, 0, 1, 0, sy, 0, cy}};
    dmatrix rxback = {{1, 0, 0, 0, cx, -sx, 0, sx, cx}};
    dmatrix mirrorx = {{-1, 0, 0, 0, 1, 0, 0, 0, 1}};
    dmatrix mirrorz = {{1, 0, 0, 0, 1, 0, 0, 0, -1}};
    return dmul(mirrorz, dmul(rxback, dmul(rz, dmul(ry, mirrorx))));
}

void expectcamera(const zu_teng3dmatrix &m, int ax, int ay, int az)
{
    dmatrix r = referencecamera(ax, ay, az);
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(m.cell[i], r.c[i], 1e-5) << "cell " << i << " at " << ax << " " << ay << " " << az;
}

class Scn3dCameraTest : public Scn3dTest {
  protected:
    void SetUp() override
    {
        Scn3dTest::SetUp();
        zu_mouse_install();
        zu_profile_install();
        zu_profile_enable();
    }
    void TearDown() override
    {
        zu_profile_uninstall();
        zu_driver_stopscreen();
        zu_mouse_uninstall();
        Scn3dTest::TearDown();
    }
    std::string camtext() { return ptr_tprofile.element[ZU_PROFILE_CAMPOS].string; }
};

TEST_F(Scn3dCameraTest, SetCameraBuildsTheRotationAndTellsTheProfiler)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> angle(0, 8191);
    for (int i = 0; i < 40; i++) {
        int ax = angle(random), ay = angle(random), az = angle(random);
        zu_scn3d_setcamera(scene, 1, 2, 3, ax, ay, az);
        expectcamera(scene->matrix1, ax, ay, az);
    }
    // Each axis alone, so no two errors can cancel.
    for (int a : {1, 1024, 2048, 3000, 6000}) {
        zu_scn3d_setcamera(scene, 0, 0, 0, a, 0, 0);
        expectcamera(scene->matrix1, a, 0, 0);
        zu_scn3d_setcamera(scene, 0, 0, 0, 0, a, 0);
        expectcamera(scene->matrix1, 0, a, 0);
        zu_scn3d_setcamera(scene, 0, 0, 0, 0, 0, a);
        expectcamera(scene->matrix1, 0, 0, a);
    }

    const struct {
        float x, y, z;
        int ax, ay, az;
        const char *text;
    } cases[] = {
        {12.9f, -3.7f, 7.2f, 8192, -1, 100, "px=12 py=-3 pz=7 ax=0 ay=8191 az=100"},
        {-0.5f, 1e10f, 0, 16384 + 5, 8191, -8192, "px=0 py=2147483647 pz=0 ax=5 ay=8191 az=0"},
    };
    for (const auto &c : cases) {
        zu_scn3d_setcamera(scene, c.x, c.y, c.z, c.ax, c.ay, c.az);
        EXPECT_EQ(camtext(), c.text);
        float x, y, z;
        zu_scn3d_getcamera(scene, &x, &y, &z);
        EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({c.x, c.y, c.z}));
        expectcamera(scene->matrix1, c.ax & 8191, c.ay & 8191, c.az & 8191);
    }
    zu_scn3d_setcamera(scene, 0, 0, 0, 8192, 8192, -8192);
    zu_teng3dmatrix zero = scene->matrix1;
    zu_scn3d_setcamera(scene, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(memcmp(&zero, &scene->matrix1, sizeof(zero)), 0) << "8192 is a whole turn";
}

// Three camera keys at speed 65536: the counter picks the key, the
// fraction mixes positions linearly and angles the short way round.
TEST_F(Scn3dCameraTest, CameraKeysFollowTheClock)
{
    tcameraanim *keys = zu_array_insertp32(scene->nbcameraanim, scene->cameraanim, 0, 3);
    keys[0] = {{0, 0, 0}, {8000, 0, 10}, 0};
    keys[1] = {{10, 20, 30}, {100, 2048, 10}, 0};
    keys[2] = {{-4, 8, 16}, {4096, 6144, 10}, 0};
    const struct {
        int count, speed;
        float pos[3];
        int ax, ay, az;
    } cases[] = {
        {0, 65536, {0, 0, 0}, 8000, 0, 10},      {1, 65536, {10, 20, 30}, 100, 2048, 10},
        {2, 65536, {-4, 8, 16}, 4096, 6144, 10}, {3, 65536, {0, 0, 0}, 8000, 0, 10},
        {-1, 65536, {0, 0, 0}, 8000, 0, 10},     // key 65535 mod 3 = 0
        {1, 32768, {5, 10, 15}, 8146, 1024, 10}, // halfway; 8000 to 100 crosses 0
    };
    for (const auto &c : cases) {
        scene->count = c.count;
        scene->cameraspeed = c.speed;
        zu_scn3d_animatecamera(scene);
        EXPECT_EQ(std::vector<float>(scene->camera, scene->camera + 3), std::vector<float>(c.pos, c.pos + 3))
            << c.count << " " << c.speed;
        expectcamera(scene->matrix1, c.ax, c.ay, c.az);
    }
}

std::vector<int> releaselog;
void logrelease(void *owner) { releaselog.push_back(*static_cast<int *>(owner)); }

// Everything a scene owns goes back to the heap; each script owner is
// called once, materials first, then objects, then the scene itself.
TEST_F(Scn3dTest, FreeReleasesOwnersInOrderAndEveryBlock)
{
    static int owners[] = {0, 1, 2, 3};
    freescene();
    zu_mem_nofreelist(); // every block its own, so that counts show leaks
    int baseline = zu_lowmem_getnbusedblock();
    releaselog.clear();

    makescene();
    zu_scn3d_setname(scene, "full");
    for (int i = 0; i < 2; i++) {
        zu_tmaterial3d *m = zu_array_insertp32(scene->nbmaterial, scene->material, i);
        memset(m, 0, sizeof(*m));
        zu_p32set(m->bitmap, zu_bitmap_create("texture", 8, 8, 16));
        zu_material3d_setparentclass(m, &owners[i], logrelease);
    }
    zu_tmaterial3d *plain = zu_array_insertp32(scene->nbmaterial, scene->material, 2);
    memset(plain, 0, sizeof(*plain));
    for (int i = 0; i < 2; i++) {
        zu_tobj3d *o = newobject(0, 0, 0);
        for (int p = 0; p < 4; p++)
            zu_obj3d_insertpoint(o, (float)p, (float)(p & 1), 1);
        zu_testobj3d::addface(o, {0, 1, 2, 3});
        zu_obj3d_makenormpts(o);
        zu_teng3dquatern key = {{1, 2, 3, 0, 0, 0, 1}};
        zu_obj3d_insertquaternanim(o, 0, &key);
        zu_obj3d_setfield(o, zu_field_new());
    }
    zu_tobj3d *o = object(1);
    zu_obj3d_setparentclass(o, &owners[2], logrelease);
    zu_array_insertp32(scene->nbcameraanim, scene->cameraanim, 0, 2);
    zu_scn3d_setfield(scene, zu_field_new());
    zu_scn3d_setparentclass(scene, &owners[3], logrelease);
    EXPECT_EQ(scene->nbroot, 2);
    EXPECT_GT(zu_lowmem_getnbusedblock(), baseline);

    freescene();
    EXPECT_EQ(releaselog, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);
    EXPECT_EQ(zu_scn3d_free(nullptr), 0);
}

// The lines of the status print, each as the console holds it.
TEST_F(Scn3dTest, PrintStatusCountsFacesTrianglesAndPoints)
{
    zu_scn3d_setname(scene, "yard");
    zu_tobj3d *o = newobject(0, 0, 0);
    for (int p = 0; p < 5; p++)
        zu_obj3d_insertpoint(o, (float)p, 0, 0);
    zu_testobj3d::addface(o, {0, 1, 2, 3});
    zu_testobj3d::addface(o, {1, 2, 4});
    newobject(0, 0, 0);
    zu_array_insertp32(scene->nbmaterial, scene->material, 0, 3);
    memset(scene->material.get(), 0, 3 * sizeof(zu_tmaterial3d));

    zu_scn3d_printstatus(scene);
    EXPECT_EQ(zu_test_consollines(9),
              (std::vector<std::string>{"", "Scn3d status", "------------", "Scn3d name:yard", "Nb textures:3",
                                        "Total objects:2", "Total faces:2", "Total triangles:3", "Total vertexs:5"}));
    zu_scn3d_printstatus(nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], "No scn3d in memory");
}

// Index accessors and the null-safe ones.
TEST_F(Scn3dTest, AccessorsKeepToTheirArrays)
{
    newobject(0, 0, 0);
    zu_array_insertp32(scene->nbmaterial, scene->material, 0, 2);
    memset(scene->material.get(), 0, 2 * sizeof(zu_tmaterial3d));
    const struct {
        int index;
        bool object, material;
    } cases[] = {{-1, false, false}, {0, true, true}, {1, false, true}, {2, false, false}, {INT32_MIN, false, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(zu_scn3d_getindexedobj3d(scene, c.index) != nullptr, c.object) << c.index;
        EXPECT_EQ(zu_scn3d_getindexedmaterial3d(scene, c.index) != nullptr, c.material) << c.index;
        EXPECT_EQ(zu_scn3d_getindexedobj3d(nullptr, c.index), nullptr);
        EXPECT_EQ(zu_scn3d_getindexedmaterial3d(nullptr, c.index), nullptr);
    }
    EXPECT_EQ(zu_scn3d_getindexedmaterial3d(scene, 1), &scene->material[1]);
    EXPECT_EQ(zu_scn3d_getnbmaterial3d(nullptr), 0);
    EXPECT_EQ(zu_scn3d_getgeom(nullptr), nullptr);
    EXPECT_EQ(zu_scn3d_getstaticgeomhandle(nullptr), nullptr);
    EXPECT_EQ(zu_scn3d_getdynamicgeomhandle(nullptr), nullptr);
    EXPECT_EQ(zu_scn3d_setgeom(nullptr, nullptr), 0);
    EXPECT_EQ(zu_scn3d_getname(scene), (char *)scene);
}

// Scripts: the camera comes back into three float variables; a null scene
// is reported with this module's file and gives 0.
class Scn3dScriptTest : public ZuScriptCallTest {
  protected:
    void run(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_testrun("scenes", operation, args, zu_wextools_ginstall);
    }
};

TEST_F(Scn3dScriptTest, CameraOutArgumentsAndNullScenes)
{
    zu_tscn3d *scene = zu_scn3d_new();
    scene->camera[0] = 1.5f, scene->camera[1] = -2, scene->camera[2] = 300;
    run("zu_scn3d_getcamera",
        {zu_testpointer(scene), zu_testregister('f', 4), zu_testregister('f', 5), zu_testregister('f', 6)});
    EXPECT_EQ(std::vector<float>({freg(4), freg(5), freg(6)}), std::vector<float>({1.5f, -2, 300}));
    run("zu_scn3d_getmatrix2", {zu_testpointer(scene)});
    EXPECT_EQ(zu_wex_getvariablearesult(), (void *)&scene->matrix2);
    run("zu_scn3d_new", {});
    zu_tscn3d *made = static_cast<zu_tscn3d *>(zu_wex_getvariablearesult());
    ASSERT_NE(made, nullptr);
    run("zu_scn3d_free", {zu_testpointer(made)});

    for (const char *operation : {"zu_scn3d_getcamera", "zu_scn3d_setcount", "zu_scn3d_getgeom", "zu_scn3d_printstatus",
                                  "zu_scn3d_ginstall", "zu_scn3d_free"}) {
        zu_winbox_printconsol("-");
        run(operation, {zu_testpointer(nullptr), zu_testint(3)});
        EXPECT_EQ(zu_wex_getvariabledresult(), 0) << operation;
        auto lines = zu_test_consollines(6);
        EXPECT_EQ(lines[0], "-") << operation;
        EXPECT_EQ(lines[1], "Wex execution error detected:") << operation;
        EXPECT_EQ(lines[4], "  Error C file:\"sources/zu_scn3d\"") << operation;
    }
    zu_scn3d_free(scene);
}

} // namespace
