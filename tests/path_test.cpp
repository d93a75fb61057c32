// Paths: keys and their ranges, playback in wrapping unsigned arithmetic
// with shorter-arc angles, subdivision, dropping onto a world's floor, the
// nearest point, and the PT3D file: round trips at every pack level, the
// bytes written, old layouts from an independent writer, damaged files;
// the script bindings.
#include "zu_test.h"
#include "zu_testchunk.h"
#include "zu_testrooms.h"

#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_path.h"
#include "zu_scn3d.h"
#include "zu_sys.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace zu_testchunk;

class PathTest : public ZuInFolder<ZuScriptCallTest> {
  protected:
    zu_tfield *savedoptions = nullptr, *options = nullptr;
    void SetUp() override
    {
        ZuInFolder<ZuScriptCallTest>::SetUp();
        zu_mem_nofreelist(); // every block its own, so that counts show leaks
        // An options store of the test's own with the pack level savers read.
        savedoptions = zu_sys_getfield();
        options = zu_field_new();
        zu_field_insertkey(options, "velkoran_pack", "0", "");
        zu_sys_setfield(options);
    }
    void TearDown() override
    {
        zu_sys_setfield(savedoptions);
        zu_field_free(options);
        ZuInFolder<ZuScriptCallTest>::TearDown();
    }
};

struct tkey {
    float x, y, z;
    int ax, ay, az;
    bool operator==(const tkey &) const = default;
};

std::ostream &operator<<(std::ostream &o, const tkey &k)
{
    return o << "(" << k.x << ", " << k.y << ", " << k.z << " / " << k.ax << ", " << k.ay << ", " << k.az << ")";
}

zu_tpath *make(std::initializer_list<tkey> keys, int speed = 65536)
{
    zu_tpath *p = zu_path_new();
    for (const tkey &k : keys) {
        int i = zu_path_getnbkey(p);
        zu_path_insertkey(p, i);
        zu_path_setkey(p, i, k.x, k.y, k.z, k.ax, k.ay, k.az);
    }
    zu_path_setanimationspeed(p, speed);
    return p;
}

tkey key(zu_tpath *p, int i)
{
    tkey k{};
    zu_path_getkey(p, i, &k.x, &k.y, &k.z, &k.ax, &k.ay, &k.az);
    return k;
}

std::vector<tkey> keys(zu_tpath *p)
{
    std::vector<tkey> v;
    for (int i = 0; i < zu_path_getnbkey(p); i++)
        v.push_back(key(p, i));
    return v;
}

tkey current(zu_tpath *p)
{
    tkey k{};
    zu_path_getcurrentkey(p, &k.x, &k.y, &k.z, &k.ax, &k.ay, &k.az);
    return k;
}

bytes filebytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), {});
}

zu_tpath *readbytes(const bytes &b)
{
    return readback(b, [](int h, int size) { return zu_path_loadchunck(h, size, 0); });
}

bytes floats(std::initializer_list<float> v)
{
    bytes b;
    for (float f : v) {
        int32_t w;
        memcpy(&w, &f, 4);
        put32(b, w);
    }
    return b;
}

// The body of a direct child of the top chunk, by tag.
bytes child(const bytes &b, const char *tag)
{
    size_t at = 8;
    while (at + 8 <= b.size()) {
        int32_t size = get32(b, at + 4);
        if (size < 8) break;
        if (memcmp(&b[at], tag, 4) == 0) return bytes(b.begin() + (long)at + 8, b.begin() + (long)at + size);
        at += (size_t)size;
    }
    return {};
}

int released = 0;
void release(void *) { released++; }

} // namespace

// ---- Record and keys ----

TEST_F(PathTest, KeyIndicesOutOfRangeDoNothingAndGettersGiveZeros)
{
    zu_tpath *p = make({{1, 2, 3, 10, 20, 30}, {4, 5, 6, 40, 50, 60}});
    zu_path_insertkey(p, 3);
    zu_path_insertkey(p, -1);
    zu_path_deletekey(p, 2);
    zu_path_deletekey(p, -1);
    zu_path_setkey(p, 2, 9, 9, 9, 9, 9, 9);
    EXPECT_EQ(keys(p), (std::vector<tkey>{{1, 2, 3, 10, 20, 30}, {4, 5, 6, 40, 50, 60}}));
    tkey k{7, 7, 7, 7, 7, 7};
    zu_path_getkey(p, 2, &k.x, &k.y, &k.z, &k.ax, &k.ay, &k.az);
    EXPECT_EQ(k, (tkey{0, 0, 0, 0, 0, 0}));
    // Insertion before an index, a zeroed key; deletion closes the gap.
    zu_path_insertkey(p, 1);
    EXPECT_EQ(keys(p), (std::vector<tkey>{{1, 2, 3, 10, 20, 30}, {}, {4, 5, 6, 40, 50, 60}}));
    EXPECT_EQ(p->key[1].spare, 0);
    zu_path_deletekey(p, 0);
    EXPECT_EQ(keys(p), (std::vector<tkey>{{}, {4, 5, 6, 40, 50, 60}}));
    zu_path_deleteall(p);
    EXPECT_EQ(zu_path_getnbkey(p), 0);
    zu_path_free(p);
}

TEST_F(PathTest, SetKeyKeepsAnglesInOneTurn)
{
    struct tcase {
        int given, kept;
    } cases[] = {{-1, 8191}, {8192, 0}, {8191, 8191}, {8193 + 8192 * 3, 1}, {-8192, 0}, {INT32_MIN + 5, 5}};
    zu_tpath *p = make({{}});
    for (const tcase &c : cases) {
        zu_path_setkey(p, 0, 0, 0, 0, c.given, c.given, c.given);
        EXPECT_EQ(key(p, 0), (tkey{0, 0, 0, c.kept, c.kept, c.kept})) << c.given;
        EXPECT_EQ(p->key[0].angle[0], (float)c.kept);
    }
    zu_path_free(p);
}

TEST_F(PathTest, CopyOwnsItsKeysAndHasNoOwnerAndFreeReleasesTheOwner)
{
    int blocks = zu_lowmem_getnbusedblock();
    zu_tpath *p = make({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}, 1234);
    zu_path_setname(p, "patrol");
    zu_path_setcount(p, 99);
    p->key[1].spare = 0x55;
    int owner = 0;
    released = 0;
    zu_path_setparentclass(p, &owner, release);
    zu_tpath *c = zu_path_copy(p);
    EXPECT_EQ(zu_path_getparentclass(c), nullptr);
    EXPECT_EQ(zu_path_getparentclass(p), &owner);
    EXPECT_STREQ(zu_path_getname(c), "patrol");
    EXPECT_EQ(zu_path_getanimationspeed(c), 1234);
    EXPECT_EQ(zu_path_getcount(c), 99);
    EXPECT_EQ(keys(c), keys(p));
    EXPECT_EQ(c->key[1].spare, 0x55);
    EXPECT_NE(c->key.get(), p->key.get());
    zu_path_setkey(c, 0, -1, -1, -1, 0, 0, 0);
    EXPECT_EQ(key(p, 0), (tkey{1, 2, 3, 4, 5, 6}));
    zu_path_free(c);
    EXPECT_EQ(released, 0);
    zu_path_free(p);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
}

TEST_F(PathTest, NullPathIsIgnored)
{
    float x = 5, y = 5, z = 5;
    int a = 5, b = 5, c = 5, segment = 5;
    zu_path_getcurrentkey(nullptr, &x, &y, &z, &a, &b, &c);
    zu_path_getkey(nullptr, 0, &x, &y, &z, &a, &b, &c);
    EXPECT_EQ((tkey{x, y, z, a, b, c}), (tkey{5, 5, 5, 5, 5, 5}));
    EXPECT_EQ(zu_path_getdistancefrompoint(nullptr, &x, &y, &z, &segment), 0.0f);
    EXPECT_EQ(segment, 0);
    EXPECT_EQ((tkey{x, y, z, 0, 0, 0}), (tkey{5, 5, 5, 0, 0, 0}));
    EXPECT_EQ(zu_path_copy(nullptr), nullptr);
    EXPECT_EQ(zu_path_getname(nullptr), nullptr);
    EXPECT_EQ(zu_path_getmaxcount(nullptr, 1), 0);
    zu_path_insertkey(nullptr, 0);
    zu_path_move(nullptr, 1, 1, 1);
    zu_path_tessellate(nullptr, 1);
    zu_path_free(nullptr);
}

TEST_F(PathTest, MoveShiftsEveryKeyAndImportTakesTheCameraKeysMadeWhole)
{
    zu_tpath *p = make({{1, 2, 3, 4, 5, 6}, {-1, -2, -3, 0, 0, 0}});
    zu_path_move(p, 10, 20, 30);
    EXPECT_EQ(keys(p), (std::vector<tkey>{{11, 22, 33, 4, 5, 6}, {9, 18, 27, 0, 0, 0}}));
    zu_tscn3d *scene = zu_scn3d_new();
    tcameraanim *cam = zu_array_insertp32(scene->nbcameraanim, scene->cameraanim, 0, 2);
    cam[0] = {{1.5f, 2.5f, 3.5f}, {100.75f, -1.5f, 8192.0f}, 42};
    cam[1] = {{-4, -5, -6}, {16383.9f, 4096.0f, -8191.5f}, 0};
    zu_path_importscn3d(p, scene);
    EXPECT_EQ(keys(p), (std::vector<tkey>{{1.5f, 2.5f, 3.5f, 100, 8191, 0}, {-4, -5, -6, 8191, 4096, 1}}));
    // The spare word comes along.
    EXPECT_EQ(p->key[0].spare, 42);
    zu_path_importscn3d(p, nullptr);
    EXPECT_EQ(zu_path_getnbkey(p), 2);
    zu_scn3d_free(scene);
    zu_path_free(p);
}

// ---- Playback ----

TEST_F(PathTest, PlaybackWrapsInUnsignedArithmetic)
{
    // Keys along x at 0, 100, 200, 300; angles y = 10 x key.
    struct tcase {
        const char *what;
        int32_t speed, counter;
        tkey want;
    } cases[] = {
        {"speed 65536, counter 2: key 2", 65536, 2, {200, 0, 0, 0, 20, 0}},
        {"speed 32768, counter 7: key 3 half-way to key 0", 32768, 7, {150, 0, 0, 0, 15, 0}},
        {"speed 256 needs 256 units a key", 256, 256, {100, 0, 0, 0, 10, 0}},
        {"speed 256, a quarter key", 256, 64, {25, 0, 0, 0, 2, 0}},
        {"product past 2^32 wraps: 65536 x 65538 is key 2", 65536, 65538, {200, 0, 0, 0, 20, 0}},
        {"product past 2^32 wraps with a fraction: key 1 half-way", 98304, 131073, {150, 0, 0, 0, 15, 0}},
        {"a negative counter is a large unsigned one: key 3", 65536, -1, {300, 0, 0, 0, 30, 0}},
        {"a negative speed likewise", -65536, 1, {300, 0, 0, 0, 30, 0}},
        {"fractions in 1/256 steps: 1/512 is dropped", 128, 1, {0, 0, 0, 0, 0, 0}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        zu_tpath *p =
            make({{0, 0, 0, 0, 0, 0}, {100, 0, 0, 0, 10, 0}, {200, 0, 0, 0, 20, 0}, {300, 0, 0, 0, 30, 0}}, c.speed);
        zu_path_setcount(p, c.counter);
        tkey got = current(p);
        EXPECT_FLOAT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.ay, c.want.ay);
        zu_path_free(p);
    }
}

TEST_F(PathTest, PlaybackBlendsAnglesTheShortWayAndKeepsTheAdjustedAngles)
{
    struct tcase {
        int32_t speed, counter;
        int want;
    } cases[] = {{32768, 1, 8146}, {49152, 1, 8219}, {65536, 0, 8000}};
    for (const tcase &c : cases) {
        zu_tpath *p = make({{0, 0, 0, 8000, 0, 100}, {0, 0, 0, 100, 0, 8000}}, c.speed);
        zu_path_setcount(p, c.counter);
        tkey got = current(p);
        EXPECT_EQ(got.ax, c.want) << c.speed;
        // The other angle goes the short way back.
        EXPECT_EQ(got.az, 8292 - (c.want - 8000)) << c.speed;
        EXPECT_EQ(key(p, 0).ax, 8000);
        EXPECT_EQ(key(p, 1).ax, 8292);
        EXPECT_EQ(key(p, 0).az, 8292);
        EXPECT_EQ(key(p, 1).az, 8000);
        zu_path_free(p);
    }
}

TEST_F(PathTest, PlaybackWithoutKeysGivesZeros)
{
    zu_tpath *p = zu_path_new();
    zu_path_setanimationspeed(p, 65536);
    zu_path_setcount(p, 3);
    tkey k{7, 7, 7, 7, 7, 7};
    zu_path_getcurrentkey(p, &k.x, &k.y, &k.z, &k.ax, &k.ay, &k.az);
    EXPECT_EQ(k, (tkey{0, 0, 0, 0, 0, 0}));
    zu_path_free(p);
}

TEST_F(PathTest, MaxCountInUnsignedArithmetic)
{
    struct tcase {
        int keys;
        int32_t speed;
        int loop;
        int want;
    } cases[] = {
        {5, 256, 0, 1024}, {5, 256, 1, 1280}, {5, 0, 1, 0},     {4, 65536, 0, 3},
        {4, 65536, 1, 4},  {3, -65536, 1, 0}, {1, 65536, 0, 0}, {0, 65536, 0, (int)(0xffff0000u / 65536u)},
    };
    for (const tcase &c : cases) {
        zu_tpath *p = zu_path_new();
        for (int i = 0; i < c.keys; i++)
            zu_path_insertkey(p, 0);
        zu_path_setanimationspeed(p, c.speed);
        EXPECT_EQ(zu_path_getmaxcount(p, c.loop), c.want) << c.keys << " keys, speed " << c.speed << " loop " << c.loop;
        zu_path_free(p);
    }
}

// ---- Editing tools ----

TEST_F(PathTest, TessellateSplitsEachGapOncePerCall)
{
    zu_tpath *p = make({{0, 0, 0, 0, 0, 0}, {150, 0, 0, 0, 0, 0}, {600, 0, 0, 100, 8000, 0}});
    std::vector<std::vector<float>> rounds = {
        {0, 150, 375, 600},
        {0, 150, 262.5f, 375, 487.5f, 600},
        {0, 150, 262.5f, 375, 487.5f, 600},
    };
    for (const auto &want : rounds) {
        zu_path_tessellate(p, 100);
        std::vector<float> xs;
        for (const tkey &k : keys(p))
            xs.push_back(k.x);
        EXPECT_EQ(xs, want);
    }
    // Angles are plain averages, not along the shorter arc.
    EXPECT_EQ(key(p, 3), (tkey{375, 0, 0, 50, 4000, 0}));
    EXPECT_EQ(key(p, 2), (tkey{262.5f, 0, 0, 25, 2000, 0}));
    zu_path_free(p);
}

TEST_F(PathTest, RecaleToFloorDropsKeysOntoTheFloorBelowThem)
{
    using namespace zu_testrooms;
    zu_tworld3d *world = build(row(1));
    // A floor of collision id 4 at y = 80 (y points down) over x, z -60..60.
    zu_tscn3d *scene = zu_world3d_getindexedsector(world, 0)->scene.get();
    zu_scn3d_insertobj3d(scene, "floor", 0, 80, 0);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, zu_scn3d_getnbobj3d(scene) - 1);
    const float corner[4][2] = {{-60, -60}, {60, -60}, {60, 60}, {-60, 60}};
    for (const auto &c : corner)
        zu_obj3d_insertpoint(o, c[0], 0, c[1]);
    zu_obj3d_insertface(o, 0, 1, 2);
    zu_obj3d_insertface(o, 0, 2, 3);
    for (int f = 0; f < 2; f++)
        o->face[f].flags = zu_obj3dface_flagtwosided;
    zu_obj3d_makesphere(o);
    zu_obj3d_setcollisionid(o, 4);
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
        zu_obj3d_makepointer(zu_scn3d_getindexedobj3d(scene, i), scene);
    zu_scn3d_linkobj3d(scene, zu_scn3d_getnbobj3d(scene) - 1, objectindex(scene, roomname(0)));
    zu_world3d_insertoctree(world);

    zu_tpath *p = make({{0, -40, 0, 1, 2, 3},    // above the floor: dropped
                        {30, 75, -20, 0, 0, 0},  // 5 above: dropped (tested from 50 above)
                        {0, 90, 0, 0, 0, 0},     // under the floor, 10 below: lifted back onto it
                        {0, 200, 0, 0, 0, 0},    // far under it: the test starts below, nothing
                        {90, -40, 0, 0, 0, 0}}); // beside the floor: nothing
    zu_path_recaletofloor(p, world, 123.0f, 4);
    std::vector<tkey> got = keys(p);
    ASSERT_EQ(got.size(), 5u);
    // The cylinder of radius 1 stops one unit above the face.
    EXPECT_NEAR(got[0].y, 79.0f, 1e-3f);
    EXPECT_EQ(got[0].ax, 1);
    EXPECT_NEAR(got[1].y, 79.0f, 1e-3f);
    EXPECT_NEAR(got[2].y, 79.0f, 1e-3f);
    EXPECT_EQ(got[3].y, 200.0f);
    EXPECT_EQ(got[4].y, -40.0f);
    // Another mask sees no floor.
    zu_tpath *q = make({{0, -40, 0, 0, 0, 0}});
    zu_path_recaletofloor(q, world, 1.0f, 8);
    EXPECT_EQ(key(q, 0).y, -40.0f);
    zu_path_free(q);
    zu_path_free(p);
    zu_world3d_free(world);
}

TEST_F(PathTest, DistanceFromPointProjectsOntoTheNearestSegment)
{
    // An L: along x from 0 to 100, then along z to 100.
    zu_tpath *p = make({{0, 0, 0, 0, 0, 0}, {100, 0, 0, 0, 0, 0}, {100, 0, 100, 0, 0, 0}});
    struct tcase {
        float x, y, z;
        float wantx, wanty, wantz;
        int segment;
        float distance;
    } cases[] = {
        {50, 0, -30, 50, 0, 0, 0, 30},
        {130, 0, 60, 100, 0, 60, 1, 30},
        {-40, 30, 0, 0, 0, 0, 0, 50},      // clamped to the first end
        {100, 0, 170, 100, 0, 100, 1, 70}, // clamped to the last end
        {120, 0, -20, 100, 0, 0, 0, sqrtf(800.0f)},
        {90, 0, 10, 90, 0, 0, 0, 10}, // equally far from both: the first
    };
    for (const tcase &c : cases) {
        float x = c.x, y = c.y, z = c.z;
        int segment = -1;
        float d = zu_path_getdistancefrompoint(p, &x, &y, &z, &segment);
        EXPECT_NEAR(d, c.distance, 1e-4f) << c.x << "," << c.z;
        EXPECT_EQ(segment, c.segment) << c.x << "," << c.z;
        EXPECT_NEAR(x, c.wantx, 1e-4f);
        EXPECT_NEAR(y, c.wanty, 1e-4f);
        EXPECT_NEAR(z, c.wantz, 1e-4f);
    }
    // Fewer than two keys: no segment, nothing written.
    zu_tpath *one = make({{5, 5, 5, 0, 0, 0}});
    float x = 1, y = 2, z = 3;
    int segment = -1;
    EXPECT_EQ(zu_path_getdistancefrompoint(one, &x, &y, &z, &segment), 0.0f);
    EXPECT_EQ((std::array<float, 3>{x, y, z}), (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(segment, -1);
    zu_path_free(one);
    zu_path_free(p);
}

// ---- File ----

TEST_F(PathTest, SaveAndLoadRoundTripAtEveryPackLevel)
{
    zu_tpath *p = make({{1.5f, -2, 3e6f, 0, 8191, 4096}, {0, 0, 0, 1, 2, 3}, {-7, 8, -9, 10, 11, 12}}, 40000);
    zu_path_setname(p, "Long way round");
    zu_path_setcount(p, 555); // not stored
    p->key[2].spare = -3;
    for (int level = -1; level <= 10; level++) {
        SCOPED_TRACE(level);
        zu_sys_setpack(level);
        zu_path_save(p, "a.pth");
        // Only the general packer's methods are written.
        EXPECT_EQ(child(filebytes("a.pth"), "PACK"), (bytes{(uint8_t)(level >= 1 && level <= 5 ? level : 0), 0, 0, 0}));
        zu_tpath *r = zu_path_load("a.pth");
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(zu_path_getname(r), "Long way round");
        EXPECT_EQ(zu_path_getanimationspeed(r), 40000);
        EXPECT_EQ(zu_path_getcount(r), 0);
        EXPECT_EQ(keys(r), keys(p));
        EXPECT_EQ(r->key[2].spare, -3);
        zu_path_save(r, "b.pth");
        EXPECT_EQ(filebytes("a.pth"), filebytes("b.pth"));
        EXPECT_EQ(zu_test_temporaries("a.pth"), 0);
        zu_path_free(r);
    }
    zu_path_free(p);
    EXPECT_EQ(zu_path_load("missing.pth"), nullptr);
    std::ofstream("empty.pth").close();
    EXPECT_EQ(zu_path_load("empty.pth"), nullptr);
}

TEST_F(PathTest, ChunkBytesAsWritten)
{
    zu_sys_setpack(0);
    zu_tpath *p = make({{1, 2, 3, 4, 5, 6}}, 65536);
    zu_path_setname(p, "p");
    bytes b = written([&](int h) { zu_path_savechunck(p, h); });
    zu_path_free(p);
    bytes name = written([](int h) {
        zu_filechunck_openwrite(h, "NAME");
        zu_filechunck_writepackedstring(h, "p");
        zu_filechunck_close(h);
    });
    bytes quat = floats({1, 2, 3, 4, 5, 6});
    put32(quat, 0);
    EXPECT_EQ(b, chunk("PT3D", cat({value("VERS", 6481), value("PACK", 0), name, value("SPED", 65536), value("NQUT", 1),
                                    chunk("QUAT", quat)})));
    // Keys packed by another method: the block alone, its size the chunk's.
    zu_sys_setpack(3);
    zu_tpath *q = make({{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}});
    bytes packed = written([&](int h) { zu_path_savechunck(q, h); });
    zu_path_free(q);
    EXPECT_EQ(child(packed, "PACK"), (bytes{3, 0, 0, 0}));
    bytes block = child(packed, "QUAT");
    ASSERT_GT(block.size(), 0u);
    EXPECT_LT(block.size(), 3 * 28u);
    EXPECT_EQ(written([](int h) { zu_path_savechunck(nullptr, h); }), chunk("PT3D", {}));
}

TEST_F(PathTest, OldLayoutsFromAnIndependentWriter)
{
    std::string folder = std::string(ZU_TEST_SOURCE_DIR) + "/tests/fixtures/levels/";
    zu_tpath *p = readbytes(filebytes(folder + "path_v6226.pth"));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(zu_path_getname(p), "gate_walk");
    EXPECT_EQ(zu_path_getanimationspeed(p), 32768);
    EXPECT_EQ(keys(p),
              (std::vector<tkey>{
                  {10, -20, 30.5f, 0, 1024, 8191}, {-1.25f, 0, 400, 4096, 2, 3}, {0, 64, -64, 100, 200, 300}}));
    EXPECT_EQ((std::vector<int>{p->key[0].spare, p->key[1].spare, p->key[2].spare}), (std::vector<int>{0, 77, -5}));
    zu_path_free(p);
    p = readbytes(filebytes(folder + "path_novers.pth"));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(zu_path_getname(p), "");
    EXPECT_EQ(zu_path_getanimationspeed(p), -7);
    EXPECT_EQ(keys(p), (std::vector<tkey>{{10, -20, 30.5f, 0, 1024, 8191}, {-1.25f, 0, 400, 4096, 2, 3}}));
    zu_path_free(p);
    // Versions 6227 to 6245: packed names, still the old keys.
    bytes name = written([](int h) {
        zu_filechunck_openwrite(h, "NAME");
        zu_filechunck_writepackedstring(h, "mid");
        zu_filechunck_close(h);
    });
    bytes old = floats({1, 2, 3, 99, 4, 5, 6});
    put32(old, 8);
    p = readbytes(
        chunk("PT3D", cat({value("VERS", 6245), value("PACK", 0), name, value("NQUT", 1), chunk("QUAT", old)})));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(zu_path_getname(p), "mid");
    EXPECT_EQ(keys(p), (std::vector<tkey>{{1, 2, 3, 4, 5, 6}}));
    EXPECT_EQ(p->key[0].spare, 8);
    zu_path_free(p);
}

TEST_F(PathTest, MissingChunksGiveNoPath)
{
    zu_winbox_printconsol("-");
    EXPECT_EQ(readbytes(chunk("PT3X", value("PACK", 0))), nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], "zu_path_loadchunck() error: [PT3D] not found!");
    // Without PACK: no path, silently.
    zu_winbox_printconsol("-");
    EXPECT_EQ(readbytes(chunk("PT3D", cat({value("VERS", 6481), value("SPED", 5)}))), nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], "-");
    EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
    // PACK alone is a path with nothing in it.
    zu_tpath *p = readbytes(chunk("PT3D", value("PACK", 4)));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(zu_path_getnbkey(p), 0);
    EXPECT_EQ(zu_path_getanimationspeed(p), 0);
    zu_path_free(p);
}

TEST_F(PathTest, DamagedFilesGiveNoPathAndLeaveNothing)
{
    int blocks = zu_lowmem_getnbusedblock();
    zu_sys_setpack(5);
    zu_tpath *p = make({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {0, 0, 0, 0, 0, 0}});
    zu_path_setname(p, "cut");
    bytes good = written([&](int h) { zu_path_savechunck(p, h); });
    zu_path_free(p);
    // Every cut of a good file: no crash, no chunk left open, no leak.
    for (size_t n = 0; n < good.size(); n++) {
        bytes cut(good.begin(), good.begin() + (long)n);
        zu_path_free(readbytes(cut));
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
    }
    bytes key = floats({1, 2, 3, 4, 5, 6});
    put32(key, 0);
    bytes two = cat({key, key});
    struct tcase {
        const char *what;
        bytes file;
    } cases[] = {
        {"negative count", chunk("PT3D", cat({value("PACK", 0), value("NQUT", -1), chunk("QUAT", {})}))},
        {"count above the keys", chunk("PT3D", cat({value("PACK", 0), value("NQUT", 3), chunk("QUAT", two)}))},
        {"count below the keys", chunk("PT3D", cat({value("PACK", 0), value("NQUT", 1), chunk("QUAT", two)}))},
        {"keys without their QUAT", chunk("PT3D", cat({value("PACK", 0), value("NQUT", 2)}))},
        {"a huge count", chunk("PT3D", cat({value("PACK", 1), value("NQUT", 0x7fffffff), chunk("QUAT", two)}))},
        {"old keys cut", chunk("PT3D", cat({value("VERS", 6000), value("PACK", 0), value("NQUT", 2),
                                            chunk("NAME", bytes(512, 'a')), chunk("QUAT", bytes(60, 0))}))},
        {"a pack method no packer has", chunk("PT3D", cat({value("PACK", 9), value("NQUT", 2), chunk("QUAT", two)}))},
        {"short speed", chunk("PT3D", cat({value("PACK", 0), chunk("SPED", bytes(2, 0))}))},
        {"short count", chunk("PT3D", cat({value("PACK", 0), chunk("NQUT", bytes(3, 0))}))},
        {"short PACK", chunk("PT3D", chunk("PACK", bytes(1, 0)))},
        {"fixed name cut", chunk("PT3D", cat({value("VERS", 6000), value("PACK", 0), chunk("NAME", bytes(100, 'a'))}))},
        {"packed name longer than its chunk",
         chunk("PT3D", cat({value("VERS", 6481), value("PACK", 0), chunk("NAME", bytes{10, 0, 200, 0, 1, 2})}))},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        zu_winbox_printconsol("-");
        EXPECT_EQ(readbytes(c.file), nullptr);
        EXPECT_EQ(zu_test_consollines(1)[0], "zu_path_loadchunck() error: [PT3D] damaged!");
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
    }
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
}

// ---- Script bindings ----

TEST_F(PathTest, ScriptBindingsWriteTheirOutArgumentsBack)
{
    // The point (the registers, zero) goes onto the segment 30 below it.
    zu_tpath *p = make({{-50, 30, 0, 0, 0, 0}, {100, 30, 0, 0, 0, 0}});
    zu_testrun("path", "zu_path_getdistancefrompoint",
               {zu_testpointer(p), zu_testregister('f', 1), zu_testregister('f', 2), zu_testregister('f', 3),
                zu_testregister('d', 4)},
               zu_path_ginstall);
    EXPECT_EQ(freg(0), 30.0f);
    EXPECT_EQ(freg(2), 30.0f);
    EXPECT_EQ(freg(1), 0.0f);
    zu_path_setkey(p, 1, 100, 0, 0, -1, 8192, 3);
    zu_testrun("path", "zu_path_getkey",
               {zu_testpointer(p), zu_testint(1), zu_testregister('f', 1), zu_testregister('f', 2),
                zu_testregister('f', 3), zu_testregister('d', 4), zu_testregister('d', 5), zu_testregister('d', 6)},
               zu_path_ginstall);
    EXPECT_EQ(freg(1), 100.0f);
    EXPECT_EQ((std::vector<uint32_t>{zu_testregistervalue(12), zu_testregistervalue(15), zu_testregistervalue(18)}),
              (std::vector<uint32_t>{8191, 0, 3}));
    zu_path_free(p);
}

TEST_F(PathTest, ANullPathOrSceneIsAScriptError)
{
    zu_tpath *p = zu_path_new();
    struct tcase {
        const char *operation;
        const void *first;
    } cases[] = {
        {"zu_path_getkey", nullptr},
        {"zu_path_tessellate", nullptr},
        {"zu_path_getdistancefrompoint", nullptr},
        {"zu_path_importscn3d", p},
    };
    for (const tcase &c : cases) {
        zu_winbox_printconsol("-");
        zu_testrun("nullpath", c.operation,
                   {zu_testpointer(c.first), zu_testpointer(nullptr), zu_testint(0), zu_testint(0), zu_testint(0),
                    zu_testint(0), zu_testint(0), zu_testint(0)},
                   zu_path_ginstall);
        std::vector<std::string> lines = zu_test_consollines(6);
        EXPECT_EQ(lines[1], "Wex execution error detected:") << c.operation;
        EXPECT_EQ(lines[4], "  Error C file:\"sources/zu_path\"") << c.operation;
    }
    zu_path_free(p);
}
