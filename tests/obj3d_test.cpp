// Mesh objects in a scene: the name, the clamps and bad-index answers of
// the accessors as tables, the face-channel growth, the blended face flag,
// the face colour's channel check, the flag family, makepointer's buffers
// and face-octree repair, and the scene's object array with its script
// owners.
#include "zu_test.h"

#include "zu_array.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_scn3d.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The release callback is a plain function that receives nothing but the owner, so its record is
// kept in globals.
int released = 0;
std::vector<void *> releasedowners;

void release(void *owner)
{
    released++;
    // The order of the owners is recorded as well as their number, because one test checks the
    // sequence in which they are let go.
    releasedowners.push_back(owner);
}

// One object at pivot (10, 20, 30): points of a unit-2 square and an apex;
// face 0 the square (corner c with u = 10 c, v = 20 c on channel 0), face 1
// the triangle 0, 1, 4.
class Obj3dTest : public ZuDriverTest {
  protected:
    // A test that frees the scene itself must set this to nullptr, or TearDown would free it a
    // second time.
    zu_tscn3d *scene = nullptr;

    void SetUp() override
    {
        ZuDriverTest::SetUp();
        // The globals outlive a single test, so counts left by the previous one are dropped before
        // anything can be released here.
        released = 0;
        releasedowners.clear();
        scene = zu_scn3d_new();
        zu_scn3d_insertobj3d(scene, "mesh", 10, 20, 30);
        zu_tobj3d *o = obj();
        const float points[5][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 4}};
        for (const auto &p : points)
            addpoint(o, p[0], p[1], p[2]);
        addface(o, {0, 1, 2, 3});
        addface(o, {0, 1, 4});
        // Corners 0 to 3 belong to face 0, the first face added. Corner 2 gets u = 20 and v = 40,
        // while face 1's corners, from index 4 on, keep zeros.
        for (int c = 0; c < 4; c++)
            o->pointface[c].u[0] = 10.0f * c, o->pointface[c].v[0] = 20.0f * c;
        // This comes after the points are added because the camera and projected buffers are sized
        // from the counts at the time of the call.
        zu_obj3d_makepointer(o, scene);
    }
    void TearDown() override
    {
        zu_scn3d_free(scene);
        ZuDriverTest::TearDown();
    }

    // Looks the object up afresh on each call, since appending to the scene may move the array and
    // leave an older pointer dangling.
    zu_tobj3d *obj(int i = 0) { return zu_scn3d_getindexedobj3d(scene, i); }

    static void addpoint(zu_tobj3d *o, float x, float y, float z)
    {
        // The array helper works on a plain void pointer, so the field's address is taken out into
        // a local and stored again afterwards.
        void *block = o->point.get();
        // Inserting one 12-byte element at index nbpoint appends it; the helper also raises
        // nbpoint.
        float *p = static_cast<float *>(
            zu_array_insertblockdebug(&o->nbpoint, &block, 3 * (int)sizeof(float), o->nbpoint, 1, __FILE__, __LINE__));
        // The insertion may have moved the block, so the field must receive the new address before
        // anyone reads the points again.
        zu_p32set(o->point, static_cast<float *>(block));
        p[0] = x, p[1] = y, p[2] = z;
    }

    static void addface(zu_tobj3d *o, std::vector<int> corners)
    {
        // Read before the insertion, which raises nbpointface. The square takes corners 0 to 3, so
        // the triangle gets first = 4 and owns 4 to 6.
        int first = o->nbpointface;
        tobj3dpointface *c = zu_array_insertp32(o->nbpointface, o->pointface, first, (int)corners.size());
        // Zeroes the coordinates and colours of every channel too; the channel test relies on
        // untouched channels reading 0.
        memset(c, 0, corners.size() * sizeof(*c));
        for (size_t k = 0; k < corners.size(); k++)
            c[k].point = corners[k];
        tobj3dface *f = zu_array_insertp32(o->nbface, o->face, o->nbface);
        memset(f, 0, sizeof(*f));
        f->nbpoint = (uint16_t)corners.size();
        f->nbchannel = 1;
        // All faces share one corner array, and firstpoint with nbpoint is what marks out this
        // face's part of it.
        f->firstpoint = first;
    }

    // Copies the raw bytes of both arrays, so comparing two snapshots exposes a write to any field
    // of any face or corner, without naming the fields.
    std::vector<uint8_t> facebytes()
    {
        zu_tobj3d *o = obj();
        const uint8_t *f = reinterpret_cast<const uint8_t *>(o->face.get());
        const uint8_t *c = reinterpret_cast<const uint8_t *>(o->pointface.get());
        std::vector<uint8_t> all(f, f + o->nbface * sizeof(tobj3dface));
        all.insert(all.end(), c, c + o->nbpointface * sizeof(tobj3dpointface));
        return all;
    }
};

TEST_F(Obj3dTest, NamesAreCutTo63Characters)
{
    zu_tobj3d *o = obj();
    std::string longname(100, 'n');
    // Index 62 is the last character that survives the cut, so the 'x' shows that the name keeps
    // 63 characters and not 62.
    longname[62] = 'x';
    zu_obj3d_setname(o, longname.c_str());
    EXPECT_EQ(std::string(zu_obj3d_getname(o)), longname.substr(0, 63));
    EXPECT_EQ(zu_obj3d_getname(o), reinterpret_cast<char *>(o));
    std::string exact(63, 'e');
    zu_obj3d_setname(o, exact.c_str());
    EXPECT_EQ(std::string(zu_obj3d_getname(o)), exact);
    zu_obj3d_setname(o, "ab");
    EXPECT_STREQ(zu_obj3d_getname(o), "ab");
    // Index 3 lies behind the terminator of "ab" at index 2. A plain string copy would leave an
    // 'e' from the previous name there.
    EXPECT_EQ(o->name[3], 0) << "the tail of a longer old name is cleared";
}

// One row of the clamp table: value goes through set, and stored is what get must answer
// afterwards.
struct tclamp {
    const char *what;
    int (*set)(zu_tobj3d *, int);
    int (*get)(zu_tobj3d *);
    int value, stored;
};

// These wrappers give the zlimit, group and effect operations one common signature for the table;
// the face operations are tied to face 1.
int setzlimit(zu_tobj3d *o, int v) { return zu_obj3d_setzlimit(o, v); }
int getzlimit(zu_tobj3d *o) { return zu_obj3d_getzlimit(o); }
int setgroup(zu_tobj3d *o, int v) { return zu_obj3d_setfacesmoothinggroup(o, 1, v); }
int getgroup(zu_tobj3d *o) { return zu_obj3d_getfacesmoothinggroup(o, 1); }
int seteffect(zu_tobj3d *o, int v) { return zu_obj3d_setfaceeffectchannel(o, 1, v); }
int geteffect(zu_tobj3d *o) { return zu_obj3d_getfaceeffectchannel(o, 1); }

TEST_F(Obj3dTest, ClampedSettersStoreWhatTheRangeAllows)
{
    // The rows sit on the edges of each range. A zlimit up to 16 becomes 0, a group outside 0 to
    // 65535 becomes 1, and an effect channel of 4 or -1 becomes 3.
    const tclamp cases[] = {
        {"zlimit 16", setzlimit, getzlimit, 16, 0},        {"zlimit 17", setzlimit, getzlimit, 17, 17},
        {"zlimit -5", setzlimit, getzlimit, -5, 0},        {"group 65536", setgroup, getgroup, 65536, 1},
        {"group 65535", setgroup, getgroup, 65535, 65535}, {"group 0", setgroup, getgroup, 0, 0},
        {"group -1", setgroup, getgroup, -1, 1},           {"effect 4", seteffect, geteffect, 4, 3},
        {"effect -1", seteffect, geteffect, -1, 3},        {"effect 0", seteffect, geteffect, 0, 0},
    };
    for (const tclamp &c : cases) {
        // 12345 % 3 is 0, so every setter is called with 0 first. A group that then reads 1 after
        // -1 got it from the second call.
        c.set(obj(), 12345 % 3); // something else first
        c.set(obj(), c.value);
        EXPECT_EQ(c.get(obj()), c.stored) << c.what;
    }

    // Coordinates are limited to 65535 either way. v is passed as the negative of u, so 70000 must
    // come back as u = 65535 and v = -65535.
    const float coords[][2] = {{70000, 65535}, {-70000, -65535}, {65535, 65535}, {12.5f, 12.5f}};
    for (const auto &c : coords) {
        // The indices are face, channel, corner: this is channel 2 of corner 3 on face 0.
        zu_obj3d_setpointfacecoordmap(obj(), 0, 2, 3, c[0], -c[0]);
        float u = 0, v = 0;
        zu_obj3d_getpointfacecoordmap(obj(), 0, 2, 3, &u, &v);
        EXPECT_EQ(u, c[1]) << c[0];
        EXPECT_EQ(v, -c[1]) << c[0];
    }
}

// Getters of a bad face, channel or corner: their answer, and no setter
// of the same index touches the faces or corners.
TEST_F(Obj3dTest, BadIndicesReadTheirAnswerAndWriteNothing)
{
    zu_tobj3d *o = obj();
    // Face 0 gets values that differ from the fallback answers, so a getter that returned its
    // fallback for a good index would be noticed.
    zu_obj3d_setfacesmoothinggroup(o, 0, 7);
    zu_obj3d_setfaceeffectchannel(o, 0, 2);
    zu_obj3d_setfacematerial(o, 0, 1, 9);
    zu_obj3d_setfaceflag(o, 0, 1);
    // Taken after the valid writes above, so that only the rejected ones further down could make a
    // difference.
    const std::vector<uint8_t> before = facebytes();

    struct tget {
        const char *what;
        int got, expected;
    };
    // The getters run while the table is being built. The last two rows use valid indices: corner
    // 2 of face 1 is entry 4 + 2 = 6, which names point 4.
    const tget gets[] = {
        {"render face -1", zu_obj3d_getfacerender(o, -1, 0), 0},
        {"render channel 4", zu_obj3d_getfacerender(o, 0, 4), 0},
        {"nbchannel face 2", zu_obj3d_getfacenbchannel(o, 2), 0},
        {"effect face 2", zu_obj3d_getfaceeffectchannel(o, 2), 3},
        {"group face -1", zu_obj3d_getfacesmoothinggroup(o, -1), 1},
        {"material channel -1", zu_obj3d_getfacematerial(o, 0, -1), 0},
        {"material channel 4", zu_obj3d_getfacematerial(o, 0, 4), 0},
        {"material face 2", zu_obj3d_getfacematerial(o, 2, 1), 0},
        {"flag face 2", zu_obj3d_getfaceflag(o, 2), 0},
        {"corners face 2", zu_obj3d_getnbpointface(o, 2), 0},
        {"corner 4 of a quad", zu_obj3d_getpointfaceindex(o, 0, 4), 0},
        {"corner -1", zu_obj3d_getpointfaceindex(o, 1, -1), 0},
        {"good corner", zu_obj3d_getpointfaceindex(o, 1, 2), 4},
        {"good material", zu_obj3d_getfacematerial(o, 0, 1), 9},
    };
    for (const tget &g : gets)
        EXPECT_EQ(g.got, g.expected) << g.what;

    zu_obj3d_setfacerender(o, 2, 0, ZU_RENDER_MAP);
    zu_obj3d_setfacerender(o, 0, 4, ZU_RENDER_MAP);
    // Here the indices are valid and the render mode is not; 26 and -1 must be dropped as well.
    zu_obj3d_setfacerender(o, 0, 0, 26);
    zu_obj3d_setfacerender(o, 0, 0, -1);
    zu_obj3d_setfacenbchannel(o, 2, 2);
    zu_obj3d_setfaceeffectchannel(o, -1, 1);
    zu_obj3d_setfacesmoothinggroup(o, 2, 5);
    zu_obj3d_setfacematerial(o, 0, 4, 3);
    zu_obj3d_setfacematerial(o, 2, 0, 3);
    zu_obj3d_setfaceflag(o, 2, 3);
    zu_obj3d_setpointfacecoordmap(o, 0, 4, 0, 1, 1);
    // Corner 4 of the square would be entry 4 of the shared array, the first corner of face 1, so
    // without the check this would overwrite a neighbour.
    zu_obj3d_setpointfacecoordmap(o, 0, 0, 4, 1, 1);
    zu_obj3d_setpointfacecoordmap(o, 1, -1, 0, 1, 1);
    zu_obj3d_setpointfacecolor(o, 1, 3, 1, 2, 3, 4);
    zu_obj3d_setpointfacecolor(o, 2, 0, 1, 2, 3, 4);
    EXPECT_EQ(facebytes(), before);

    // The outputs start at 9 so that a getter which returns without writing them fails the zero
    // check.
    float x = 9, y = 9, z = 9;
    zu_obj3d_getpointface(o, 0, 4, &x, &y, &z);
    EXPECT_EQ(x + y + z, 0.0f);
    x = y = z = 9;
    zu_obj3d_getfacecenter(o, 2, &x, &y, &z);
    EXPECT_EQ(x + y + z, 0.0f);
    float u = 9, v = 9;
    zu_obj3d_getpointfacecoordmap(o, 0, 4, 0, &u, &v);
    EXPECT_EQ(u + v, 0.0f);
    int32_t c[4] = {9, 9, 9, 9};
    zu_obj3d_getpointfacecolor(o, 0, 4, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(c[0] + c[1] + c[2] + c[3], 0);
}

TEST_F(Obj3dTest, PointsAndNormalsCheckTheirIndex)
{
    zu_tobj3d *o = obj();
    float x = 9, y = 9, z = 9;
    zu_obj3d_getpointsrc3d(o, 2, &x, &y, &z);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(y, 2.0f);
    // 5 equals the point count, which makes it the first index past the end.
    for (int bad : {-1, 5}) {
        x = y = z = 9;
        zu_obj3d_getpointsrc3d(o, bad, &x, &y, &z);
        EXPECT_EQ(x + y + z, 0.0f) << bad;
        zu_obj3d_setpointsrc3d(o, bad, 7, 7, 7);
        zu_obj3d_setpointdst3d(o, bad, 7, 7, 7);
        zu_obj3d_setpointdst2d(o, bad, 7, 7, 7);
    }
    zu_obj3d_setpointdst3d(o, 4, 1, 2, 3);
    zu_obj3d_setpointdst2d(o, 4, 4, 5, 6);
    zu_obj3d_getpointdst3d(o, 4, &x, &y, &z);
    EXPECT_EQ(z, 3.0f);
    zu_obj3d_getpointdst2d(o, 4, &x, &y, &z);
    EXPECT_EQ(x, 4.0f);
    // The projected buffer holds three floats a point, so point 4 starts at float 3 * 4 = 12.
    EXPECT_EQ(o->projectedpoints[12], 4.0f);

    // No normals: nothing is read or written.
    zu_obj3d_setnormalsrc(o, 0, 1, 0, 0);
    zu_obj3d_setnormaldst(o, 0, 1, 0, 0);
    x = 9;
    // With no normals even index 0 is out of range: the getter still writes zeros, and the setters
    // must not create a buffer.
    zu_obj3d_getnormalsrc(o, 0, &x, &y, &z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_FALSE(o->cameranormals);
}

TEST_F(Obj3dTest, MakepointerSizesTheBuffersToTheCounts)
{
    zu_tobj3d *o = obj();
    EXPECT_EQ(o->scene.get(), scene);
    ASSERT_TRUE(o->camerapoints);
    // Five points of three 4-byte floats need 60 bytes. The block may be larger than requested, so
    // the check is a lower bound.
    EXPECT_GE(zu_mem_getsize(o->camerapoints.get()), 5 * 12);
    EXPECT_GE(zu_mem_getsize(o->projectedpoints.get()), 5 * 12);
    EXPECT_FALSE(o->cameranormals);
    addpoint(o, 1, 1, 1);
    void *block = o->normal.get();
    // Creates six normals of 12 bytes and sets nbnormal; as with the points, the new address has
    // to be stored back in the field.
    zu_array_createdebug(&o->nbnormal, &block, 12, 6, __FILE__, __LINE__);
    zu_p32set(o->normal, static_cast<float *>(block));
    // Neither the added point nor the new normals have working buffers until this call, so it must
    // precede any write to point or normal 5.
    zu_obj3d_makepointer(o, scene);
    EXPECT_GE(zu_mem_getsize(o->camerapoints.get()), 6 * 12);
    ASSERT_TRUE(o->cameranormals);
    EXPECT_GE(zu_mem_getsize(o->cameranormals.get()), 6 * 12);
    // Index 5 is the last of the six normals, so the write and the read back reach the end of the
    // new buffer.
    zu_obj3d_setnormaldst(o, 5, 0, 1, 0);
    float x, y = 0, z;
    zu_obj3d_getnormaldst(o, 5, &x, &y, &z);
    EXPECT_EQ(y, 1.0f);
}

// Remade buffers read as zeros over every point, whatever the frame before
// wrote into them and whether the count stayed, grew (by a point or a few,
// within what a block may hold past its request) or shrank: a written
// point at the end, inside, across a 4096-byte mark, a small buffer, and
// no points at all.
TEST_F(Obj3dTest, MakepointerLeavesZeroedBuffersOfTheCounts)
{
    // The steps run in order on one object, so each starts from the buffers the previous one left.
    // Going from 4001 to 4003 grows by two points, then 4002 shrinks by one. Point 341 covers
    // bytes 4092 to 4103 and so lies across the 4096 mark.
    const struct {
        int nbpoint;
        int written; // point written before the remake, -1 none
    } steps[] = {{3000, -1}, {3000, 2999}, {3000, 0}, {3000, 1500}, {2000, 1999}, {4000, 3999},
                 {4000, -1}, {4001, 4000}, {4003, 4002}, {4002, 4001}, {20, 19},  {20, 5},
                 {3000, 341}, {0, -1},     {3000, 2999}};
    zu_tobj3d *o = obj();
    for (const auto &step : steps) {
        SCOPED_TRACE(testing::Message() << step.nbpoint << " points, point " << step.written << " written");
        while (o->nbpoint < step.nbpoint)
            addpoint(o, 1, 2, 3);
        // Cuts the tail off: going from 3000 to 2000 points deletes 1000 elements starting at
        // index 2000.
        if (o->nbpoint > step.nbpoint) {
            void *block = o->point.get();
            zu_array_deleteblockdebug(&o->nbpoint, &block, 12, step.nbpoint, o->nbpoint - step.nbpoint, __FILE__,
                                      __LINE__);
            zu_p32set(o->point, static_cast<float *>(block));
        }
        // The first call fits the buffers to the new count, so the point about to be written
        // exists. The second, after the write, is the remake that has to clear it.
        zu_obj3d_makepointer(o, scene);
        if (step.written >= 0) {
            zu_obj3d_setpointdst3d(o, step.written, 1.5f, -2.0f, 3.0f);
            zu_obj3d_setpointdst2d(o, step.written, 7.0f, 8.0f, 9.0f);
            zu_obj3d_makepointer(o, scene);
        }
        // Without points both buffers are null, so there is nothing to scan.
        if (step.nbpoint == 0) {
            EXPECT_FALSE(o->camerapoints);
            EXPECT_FALSE(o->projectedpoints);
            continue;
        }
        for (const float *buffer : {o->camerapoints.get(), o->projectedpoints.get()}) {
            ASSERT_NE(buffer, nullptr);
            EXPECT_GE(zu_mem_getsize(buffer), 12 * step.nbpoint);
            int nonzero = 0;
            // Negative zero compares equal to 0.0f, so the sign bit is tested too and only a true
            // +0.0 counts as cleared.
            for (int i = 0; i < 3 * step.nbpoint; i++)
                nonzero += buffer[i] != 0.0f || std::signbit(buffer[i]);
            EXPECT_EQ(nonzero, 0);
        }
    }
}

// Face numbers stored by the octree become face addresses again; a number
// outside the face array (a damaged file) becomes null.
TEST_F(Obj3dTest, MakepointerRepairsTheFaceOctree)
{
    zu_tobj3d *o = obj();
    EXPECT_EQ(zu_scn3d_updateoctreecallback(1, o), &o->face[1]);
    // With two faces, 2 is the first number past the end.
    for (int bad : {-1, 2, 1 << 30})
        EXPECT_EQ(zu_scn3d_updateoctreecallback(bad, o), nullptr) << bad;
    EXPECT_EQ(zu_scn3d_updateoctreecallback(0, nullptr), nullptr);

    zu_octree_insertexclude(&o->octree, 0);
    zu_octree_insertexclude(&o->octree, 1);
    // Slot 0 holds a valid face number and slot 1 a bad one. Both get the object's address as a
    // deliberately wrong pointer, so makepointer has to replace it in each.
    zu_octree_setexclude(&o->octree, 0, 1, o);
    zu_octree_setexclude(&o->octree, 1, 7, o);
    zu_obj3d_makepointer(o, scene);
    int number = -1;
    void *pointer = nullptr;
    zu_octree_getexclude(&o->octree, 0, &number, &pointer);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(pointer, &o->face[1]);
    zu_octree_getexclude(&o->octree, 1, &number, &pointer);
    EXPECT_EQ(pointer, nullptr);
    // Moving the pivot drops the octree.
    zu_obj3d_setpos(o, 1, 2, 3);
    // The slots inserted above are gone after the move, so a caller that still needs the octree
    // has to build it again.
    EXPECT_EQ(zu_octree_getnbexclude(&o->octree), 0);
}

TEST_F(Obj3dTest, GrowingTheChannelsCopiesTheLastOldChannel)
{
    zu_tobj3d *o = obj();
    std::vector<uint8_t> before = facebytes();
    // Channel counts of 5 and 0 are both refused, and the corners stay as they were.
    zu_obj3d_setfacenbchannel(o, 0, 5);
    zu_obj3d_setfacenbchannel(o, 0, 0);
    EXPECT_EQ(facebytes(), before);

    // Growing from one channel to three fills channels 1 and 2 of each corner from channel 0, so
    // corner 3 reads u = 30 and v = 60 on both.
    zu_obj3d_setfacenbchannel(o, 0, 3);
    EXPECT_EQ(zu_obj3d_getfacenbchannel(o, 0), 3);
    for (int c = 0; c < 4; c++)
        for (int k = 1; k < 3; k++) {
            float u = -1, v = -1;
            zu_obj3d_getpointfacecoordmap(o, 0, k, c, &u, &v);
            EXPECT_EQ(u, 10.0f * c) << c << " " << k;
            EXPECT_EQ(v, 20.0f * c) << c << " " << k;
        }
    EXPECT_EQ(o->pointface[0].u[3], 0.0f) << "channel 3 stays";
    EXPECT_EQ(o->pointface[4].u[1], 0.0f) << "the other face's corners stay";

    // Shrinking changes only the count; a stored 0 counts as one channel.
    zu_obj3d_setpointfacecoordmap(o, 0, 2, 1, 99, 99);
    // The value 99 on channel 2 survives the smaller count, which shows that shrinking does not
    // clear the corner data.
    zu_obj3d_setfacenbchannel(o, 0, 1);
    EXPECT_EQ(o->pointface[1].u[2], 99.0f);
    // Written directly into the face because the setter refuses 0. Growing to 2 then takes channel
    // 0 as the last old channel, and corner 1 has u = 10 on channel 1.
    o->face[0].nbchannel = 0;
    zu_obj3d_setfacenbchannel(o, 0, 2);
    EXPECT_EQ(o->pointface[1].u[1], 10.0f);
}

TEST_F(Obj3dTest, ChannelZerosRenderModeDecidesTheBlendedFlag)
{
    zu_tobj3d *o = obj();
    // Bit 1 is set beforehand so the test can see it survive. The blended bit is 2, so a
    // transparent mode on channel 0 gives 1 | 2 = 3.
    zu_obj3d_setfaceflag(o, 0, 1);
    zu_obj3d_setfacerender(o, 0, 0, ZU_RENDER_MAPTRANS);
    EXPECT_EQ(zu_obj3d_getfaceflag(o, 0), 3);
    EXPECT_EQ(zu_obj3d_getfacerender(o, 0, 0), ZU_RENDER_MAPTRANS);
    zu_obj3d_setfacerender(o, 0, 1, ZU_RENDER_MAP);
    EXPECT_EQ(zu_obj3d_getfaceflag(o, 0), 3) << "channel 1 leaves the flag";
    zu_obj3d_setfacerender(o, 0, 0, ZU_RENDER_MAP);
    EXPECT_EQ(zu_obj3d_getfaceflag(o, 0), 1);
    // The opposite direction: a mode set on channel 1 does not switch the blended bit on either.
    zu_obj3d_setfacerender(o, 0, 1, ZU_RENDER_GOURADD);
    EXPECT_EQ(zu_obj3d_getfaceflag(o, 0), 1);
    EXPECT_EQ(zu_obj3d_getfacerender(o, 0, 1), ZU_RENDER_GOURADD);
}

// The channel of a face colour is checked: outside 0..3 it reads zeros
// and writes nothing (it used to reach the depth key and the corners).
TEST_F(Obj3dTest, FaceColourChannelOutsideTheFourReadsZerosAndWritesNothing)
{
    zu_tobj3d *o = obj();
    // 0x1FF is 511; only its low byte is kept, so the first component reads back as 255.
    zu_obj3d_setfacecolor(o, 1, 3, 0x1FF, 2, 3, 4);
    int32_t c[4] = {};
    zu_obj3d_getfacecolor(o, 1, 3, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(c[0], 255) << "low byte";
    EXPECT_EQ(c[3], 4);

    // Taken after the valid write above, so the comparison below concerns the bad channels alone.
    const std::vector<uint8_t> before = facebytes();
    for (int channel : {-1, 4, 5, 1000}) {
        zu_obj3d_setfacecolor(o, 0, channel, 1, 2, 3, 4);
        int32_t g[4] = {9, 9, 9, 9};
        zu_obj3d_getfacecolor(o, 1, channel, &g[0], &g[1], &g[2], &g[3]);
        EXPECT_EQ(g[0] + g[1] + g[2] + g[3], 0) << channel;
    }
    EXPECT_EQ(facebytes(), before);
    // A bad face writes nothing at all.
    int32_t g[4] = {9, 9, 9, 9};
    zu_obj3d_getfacecolor(o, 2, 0, &g[0], &g[1], &g[2], &g[3]);
    // A bad face leaves the caller's variables alone, unlike a bad channel, which sets them to
    // zero. Callers have to initialise them.
    EXPECT_EQ(g[0], 9);
}

TEST_F(Obj3dTest, PositionsAreInSceneSpace)
{
    zu_tobj3d *o = obj();
    float x, y, z;
    // Corner 2 of face 1 is the apex (0, 0, 4); adding the pivot (10, 20, 30) gives (10, 20, 34).
    zu_obj3d_getpointface(o, 1, 2, &x, &y, &z);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, 20.0f);
    EXPECT_EQ(z, 34.0f);
    // The square's corners average to (1, 1, 0) around the pivot, hence (11, 21, 30).
    zu_obj3d_getfacecenter(o, 0, &x, &y, &z);
    EXPECT_EQ(x, 11.0f);
    EXPECT_EQ(y, 21.0f);
    EXPECT_EQ(z, 30.0f);
    // With the pivot at the origin the centre is the plain mean of (0, 0, 0), (2, 0, 0) and (0, 0,
    // 4): x = 2 / 3 and z = 4 / 3.
    zu_obj3d_setpos(o, 0, 0, 0);
    zu_obj3d_getfacecenter(o, 1, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 2.0f / 3);
    EXPECT_FLOAT_EQ(z, 4.0f / 3);
    // A face of n corners counts as n - 2 triangles: 2 for the square and 1 for the triangle.
    EXPECT_EQ(zu_obj3d_getnbtriangle(o), 3);
    EXPECT_EQ(zu_obj3d_getnbface(o), 2);
    EXPECT_EQ(zu_obj3d_getnbpoint(o), 5);
}

// One flag with its operations; clear is null where the table has no operation to take the flag
// back.
struct tflag {
    uint32_t bit;
    int (*set)(zu_tobj3d *);
    int (*clear)(zu_tobj3d *);
    int (*is)(zu_tobj3d *);
};

int setforce(zu_tobj3d *o) { return zu_obj3d_setforcenormal(o, 0); }
// The LOD flag has no separate clear operation: a nonzero value sets it and 0 removes it.
int setlodon(zu_tobj3d *o) { return zu_obj3d_setlod(o, 5); }
int clearlod(zu_tobj3d *o) { return zu_obj3d_setlod(o, 0); }

TEST_F(Obj3dTest, EachFlagOperationTouchesItsOwnBit)
{
    const tflag flags[] = {
        {0x1, zu_obj3d_setsprite, zu_obj3d_resetsprite, zu_obj3d_issprite},
        {0x2, zu_obj3d_hide, zu_obj3d_unhide, zu_obj3d_ishided},
        {0x4, setforce, nullptr, zu_obj3d_getforcenormal},
        {0x8, zu_obj3d_setenvlight, zu_obj3d_unsetenvlight, zu_obj3d_getenvlight},
        {0x10, zu_obj3d_setenvmap, zu_obj3d_unsetenvmap, zu_obj3d_getenvmap},
        {0x20, zu_obj3d_setrefmap, zu_obj3d_unsetrefmap, zu_obj3d_getrefmap},
        {0x40, zu_obj3d_setabsmap, zu_obj3d_unsetabsmap, zu_obj3d_getabsmap},
        {0x80, zu_obj3d_setsmoothlight, zu_obj3d_unsetsmoothlight, zu_obj3d_getsmoothlight},
        {0x100, zu_obj3d_setsimplelight, zu_obj3d_unsetsimplelight, zu_obj3d_getsimplelight},
        {0x200, setlodon, clearlod, zu_obj3d_getlod},
        {0x80000, zu_obj3d_setstaticgeom, zu_obj3d_unsetstaticgeom, zu_obj3d_isstaticgeom},
        {0x100000, zu_obj3d_setdynamicgeom, zu_obj3d_unsetdynamicgeom, zu_obj3d_isdynamicgeom},
        {0x200000, zu_obj3d_setfastgeom, zu_obj3d_unsetfastgeom, zu_obj3d_isfastgeom},
        {0x80000000u, zu_obj3d_setmarker, zu_obj3d_resetmarker, zu_obj3d_ismarker},
    };
    zu_tobj3d *o = obj();
    // Each flag is tried with all other bits off and then with all of them on, which catches an
    // operation that sets a neighbouring bit as well as one that clears it.
    for (uint32_t others : {0u, 0xFFFFFFFFu})
        for (const tflag &f : flags) {
            o->flags = others & ~f.bit;
            f.set(o);
            EXPECT_EQ(o->flags, others | f.bit) << std::hex << f.bit;
            // The query must answer exactly 1 and not the masked bit, which for 0x80000000 would
            // be negative as an int.
            EXPECT_EQ(f.is(o), 1) << std::hex << f.bit;
            if (f.clear == nullptr) continue;
            f.clear(o);
            EXPECT_EQ(o->flags, others & ~f.bit) << std::hex << f.bit;
            EXPECT_EQ(f.is(o), 0) << std::hex << f.bit;
        }
    // These flags are only queried here, so the bits are written straight into the field: first
    // everything but the bit, then the bit alone.
    const std::pair<uint32_t, int (*)(zu_tobj3d *)> queries[] = {{0x8000, zu_obj3d_isdisplay},
                                                                 {0x10000, zu_obj3d_isdynamiclightset},
                                                                 {0x20000, zu_obj3d_isresetdynamiclightset},
                                                                 {0x40000, zu_obj3d_isdynamicuvset}};
    for (auto [bit, is] : queries) {
        o->flags = ~bit;
        EXPECT_EQ(is(o), 0);
        o->flags = bit;
        EXPECT_EQ(is(o), 1);
    }
    // The two masks are pinned bit by bit, so moving a flag in or out of a group fails here.
    EXPECT_EQ(ZU_OBJ3D_NORMALMASK, 0x4 | 0x8 | 0x10 | 0x20 | 0x40);
    EXPECT_EQ(ZU_OBJ3D_SMOOTHMASK, ZU_OBJ3D_NORMALMASK | 0x80 | 0x100);
}

TEST_F(Obj3dTest, NullObjectsAnswerZero)
{
    float x = 9, y = 9, z = 9;
    zu_obj3d_getpos(nullptr, &x, &y, &z);
    EXPECT_EQ(x + y + z, 0.0f);
    EXPECT_EQ(zu_obj3d_getname(nullptr), nullptr);
    // A null object gives the same fallbacks as a bad face: 3 for the effect channel and 1 for the
    // smoothing group.
    EXPECT_EQ(zu_obj3d_getfaceeffectchannel(nullptr, 0), 3);
    EXPECT_EQ(zu_obj3d_getfacesmoothinggroup(nullptr, 0), 1);
    int32_t c[4] = {9, 9, 9, 9};
    // Here the colour outputs are set to zero, whereas a bad face on a valid object leaves them
    // unwritten.
    zu_obj3d_getfacecolor(nullptr, 0, 0, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(c[0] + c[1] + c[2] + c[3], 0);
    EXPECT_EQ(zu_obj3d_ishided(nullptr), 0);
    EXPECT_EQ(zu_obj3d_setmarker(nullptr), 0);
    EXPECT_EQ(zu_obj3d_getnbtriangle(nullptr), 0);
}

TEST_F(Obj3dTest, SceneLooksObjectsUpByIndexAndAddress)
{
    EXPECT_EQ(zu_scn3d_getnbobj3d(scene), 1);
    EXPECT_EQ(zu_scn3d_getnbobj3d(nullptr), 0);
    EXPECT_EQ(zu_scn3d_getindexedobj3d(scene, 1), nullptr);
    EXPECT_EQ(zu_scn3d_getindexedobj3d(scene, -1), nullptr);
    EXPECT_EQ(zu_scn3d_getindexedobj3d(nullptr, 0), nullptr);
    zu_scn3d_insertobj3d(scene, "second", 1, 2, 3);
    zu_tobj3d *second = obj(1);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->name, "second");
    EXPECT_EQ(second->parent, -1);
    EXPECT_EQ(second->pos[2], 3.0f);
    EXPECT_EQ(second->scene.get(), scene);
    EXPECT_EQ(zu_scn3d_getobj3dindex(scene, second), 1);
    EXPECT_EQ(zu_scn3d_getobj3dindex(scene, obj(0)), 0);
    // An object on the stack lies outside the scene's array. The lookup answers 0 for it and for
    // null, the same as for the first object, so 0 alone does not prove membership.
    zu_tobj3d outside{};
    EXPECT_EQ(zu_scn3d_getobj3dindex(scene, &outside), 0);
    EXPECT_EQ(zu_scn3d_getobj3dindex(scene, nullptr), 0);
    EXPECT_EQ(zu_scn3d_insertobj3d(nullptr, "x", 0, 0, 0), 0);
}

// Appending may move the array: every object's script owner is let go
// first, each once; freeing calls the remaining owners: materials',
// objects' and the scene's.
TEST_F(Obj3dTest, ScriptOwnersAreReleasedWhenTheArrayMayMove)
{
    // Only the addresses of these entries matter; release records them and never reads what they
    // point to.
    static int owners[3];
    zu_scn3d_insertobj3d(scene, "second", 0, 0, 0);
    zu_obj3d_setparentclass(obj(0), &owners[0], release);
    zu_obj3d_setparentclass(obj(1), &owners[1], release);
    EXPECT_EQ(zu_obj3d_getparentclass(obj(1)), &owners[1]);
    zu_scn3d_insertobj3d(scene, "third", 0, 0, 0);
    // The two owners go in array order, and each object's owner field is cleared, so the later
    // free does not report them again.
    EXPECT_EQ(released, 2);
    EXPECT_EQ(releasedowners, (std::vector<void *>{&owners[0], &owners[1]}));
    EXPECT_EQ(zu_obj3d_getparentclass(obj(0)), nullptr);

    zu_obj3d_setparentclass(obj(2), &owners[2], release);
    // The material shares an owner address with the second object, so that address is expected
    // twice in the final list.
    zu_tmaterial3d *m = zu_array_insertp32(scene->nbmaterial, scene->material, 0);
    memset(m, 0, sizeof(*m));
    zu_material3d_setparentclass(m, &owners[1], release);
    // The scene's owner and callback are stored directly in its fields, which take addresses in
    // the converted form zu_addr32 returns.
    scene->parentclass = zu_addr32(&owners[0]);
    scene->deleteparentclass = zu_addr32(reinterpret_cast<void *>(release));
    zu_scn3d_free(scene);
    // The scene is already gone, so TearDown must not be left with its old address.
    scene = nullptr;
    // Materials, then objects, then the scene itself.
    EXPECT_EQ(releasedowners, (std::vector<void *>{&owners[0], &owners[1], &owners[1], &owners[2], &owners[0]}));
}

} // namespace
