// World files: the WRLD chunk written and read back, its bytes as the
// format lays them down, older layouts from fixtures written here byte by
// byte, the user chunk's callbacks, names taken from the path, and files
// that lie (short, huge counts, portals and index items naming nothing).
#include "zu_testchunk.h"
#include "zu_testwinbox.h"
#include "zu_testworld3d.h"

#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_octree.h"
#include "zu_scn3d.h"
#include "zu_world3d.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace zu_testworld3d;
using zu_testchunk::bytes;
using zu_testchunk::cat;
using zu_testchunk::chunk;
using zu_testchunk::get32;
using zu_testchunk::put32;
using zu_testchunk::value;

namespace {

// Slurps the whole file in binary mode, so no line-ending translation can alter the bytes. A file
// that cannot be opened comes back as an empty vector, not as an error.
bytes readfile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Lays the floats out one after another as four-byte values. Going through put32 gives them the
// same byte order as the integers built by ints(), so the two can be joined with cat() into one
// expected body.
bytes floats(std::initializer_list<float> v)
{
    bytes b;
    for (float f : v) {
        int32_t i;
        // Copies the bit pattern rather than the value: a plain conversion would turn 3.5f into
        // the integer 3, while the file holds the float's own four bytes.
        memcpy(&i, &f, 4);
        put32(b, i);
    }
    return b;
}

bytes ints(std::initializer_list<int32_t> v)
{
    bytes b;
    for (int32_t i : v)
        put32(b, i);
    return b;
}

// The body of the first chunk with that tag at or after `from`, found by
// walking siblings from `from`; empty when none.
bytes child(const bytes &b, size_t from, size_t end, const char *tag, size_t *at = nullptr)
{
    // A header takes eight bytes, the tag and then the size, so fewer than eight bytes left before
    // `end` cannot start another chunk.
    for (size_t p = from; p + 8 <= end;) {
        int32_t size = get32(b, p + 4);
        // The size counts its own header. Anything below 8 is malformed, and a size of 0 would
        // keep the walk on the same spot forever; a size reaching past `end` would make the copy
        // below read outside the buffer.
        if (size < 8 || p + (size_t)size > end) break;
        if (memcmp(&b[p], tag, 4) == 0) {
            // The offset handed back is that of the chunk's header, not of its body, and it stays
            // untouched when the tag is not found.
            if (at != nullptr) *at = p;
            // Drops the header from the copy: a chunk of size 12 yields a body of 4 bytes.
            return bytes(b.begin() + (long)p + 8, b.begin() + (long)p + size);
        }
        p += (size_t)size;
    }
    // A chunk that is present with an empty body gives the same result, so callers testing for
    // emptiness cannot tell the two apart.
    return {};
}

// Loads a world from memory with a start offset of 0. The result is null when the loader refuses
// the data; otherwise the caller must free it.
zu_tworld3d *readbytes(const bytes &b, tworld3duserreadfn reader = nullptr)
{
    return zu_testchunk::readback(b, [&](int h, int n) { return zu_world3d_loadchunck(h, n, 0, reader); });
}

// The bytes begin at the WRLD header itself, so the world's child chunks start at offset 8.
bytes writeworld(zu_tworld3d *w, tworld3duserwritefn writer = nullptr)
{
    return zu_testchunk::written([&](int h) { zu_world3d_savechunck(w, h, writer); });
}

// A scene chunk as the scene writer lays it down: two boxes, "portal_a"
// drawn with material 1 before "wall" drawn with material 0, so that
// sorting the objects swaps them.
bytes unsortedscene()
{
    zu_tscn3d *s = zu_scn3d_new();
    zu_scn3d_setname(s, "sector_old");
    // Insertion order sets the material numbers: "m0" becomes 0 and "m1" becomes 1, which the
    // boxes below refer to.
    zu_scn3d_insertmaterial3d(s, zu_bitmap_create("m0", 8, 8, 16), 0);
    zu_scn3d_insertmaterial3d(s, zu_bitmap_create("m1", 8, 8, 16), 0);
    // Created first, so "portal_a" is object 0 in the saved scene and "wall" is object 1. The old
    // portal fixtures below store 0 and rely on this order.
    zu_scn3d_createbox(s, "portal_a", 5, 0, 0, 1, 1, 1, 1, 2, 255, 1, 1, 1);
    zu_scn3d_createbox(s, "wall", 0, 0, 0, 5, 5, 5, 0, 2, 255, 1, 1, 1);
    bytes b = zu_testchunk::written([&](int h) { zu_scn3d_savechunck(s, h); });
    zu_scn3d_free(s);
    return b;
}

// Pads the name with zeros to the fixed 512 bytes of the old layout. The name must be shorter than
// that, both to fit and to keep a terminating zero.
bytes oldname(const char *name)
{
    bytes b(512, 0);
    memcpy(b.data(), name, strlen(name));
    return b;
}

// Fixture that counts the used memory blocks before the test body starts, so that a test can free
// its worlds and then check that loading and saving left nothing behind.
class World3dFileTest : public ZuFolderTest {
  protected:
    int baseline = 0;
    void SetUp() override
    {
        zu_mem_nofreelist();
        ZuFolderTest::SetUp();
        // Taken after the base fixture is set up, so blocks that setup itself holds are not
        // mistaken for a loss.
        baseline = zu_lowmem_getnbusedblock();
    }
    // Meaningful only once the test has freed all its worlds. The comparison is exact, so a
    // surplus release shows up as well as a leak.
    bool nothinglost() { return zu_lowmem_getnbusedblock() == baseline; }

    // Three rooms with portals both ways, a sphere and a box occluder, a
    // locked portal and a raw user body.
    zu_tworld3d *richworld()
    {
        zu_tworld3d *w = row(3);
        // The arguments are sector, type and position, then four more floats. Sector 0 is given no
        // occluder on purpose, so the tests also cover an empty list.
        zu_world3d_insertoccluder(w, 1, 0, 10, 1, 2, 2, 2, 2, 2);
        zu_world3d_insertoccluder(w, 1, 1, 11, 2, 3, 4, 1, 2, 3.5f);
        zu_world3d_insertoccluder(w, 2, 1, -1, -2, -3, 1, 0.5f, 0.25f, 0.125f);
        zu_world3d_lockportal(w, 1, 0);
        // Seven bytes are the six characters of the literal plus its terminating zero. The block
        // is not freed here: once passed to the world it goes away with it, which the block count
        // in the round-trip test depends on.
        void *user = zu_mem_alloc(7);
        memcpy(user, "\x01\x02user", 7);
        zu_world3d_setuserdata(w, 7, user);
        return w;
    }
};

// The round trip ------------------------------------------------------------------------

TEST_F(World3dFileTest, SavedWorldComesBackWithItsValuesAndSavesToTheSameBytes)
{
    zu_tworld3d *w = richworld();
    std::string first = zu_test_tempfile(".wld"), second = zu_test_tempfile("2.wld");
    ASSERT_EQ(zu_world3d_save(w, first.c_str(), nullptr), 0);
    zu_tworld3d *r = zu_world3d_load(first.c_str(), nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(zu_world3d_getname(r), "row");
    ASSERT_EQ(zu_world3d_getnbsector(r), 3);
    EXPECT_EQ(zu_world3d_getcurrentsector(r), 0);
    EXPECT_EQ(zu_world3d_getnbmaterial3d(r), 1);
    for (int i = 0; i < 3; i++) {
        zu_tworld3dsector *a = zu_world3d_getindexedsector(w, i), *b = zu_world3d_getindexedsector(r, i);
        EXPECT_STREQ(b->scene.get()->name, a->scene.get()->name);
        EXPECT_EQ(zu_scn3d_getnbobj3d(b->scene.get()), zu_scn3d_getnbobj3d(a->scene.get()));
        // Compares bitmap pointers, not contents: a loaded sector must share the world's material
        // instead of holding a bitmap of its own.
        EXPECT_EQ(b->scene.get()->material[0].bitmap.get(), zu_world3d_getindexedmaterial3d(r, 0)->bitmap.get());
        // Has to stop the test on a mismatch, because the loop below indexes both portal arrays
        // with the count of one.
        ASSERT_EQ(b->nbportal, a->nbportal);
        for (int p = 0; p < a->nbportal; p++) {
            EXPECT_EQ(b->portal[p].link, a->portal[p].link);
            EXPECT_EQ(b->portal[p].object, a->portal[p].object);
            // Portal flags are not part of the file. The portal locked in richworld() therefore
            // comes back unlocked.
            EXPECT_EQ(b->portal[p].flags, 0);
        }
        EXPECT_EQ(b->octree.nbnode, a->octree.nbnode);
        // Each occluder is then compared as 32 raw bytes: a four-byte type followed by seven
        // floats.
        ASSERT_EQ(zu_world3d_getnboccluder(r, i), zu_world3d_getnboccluder(w, i));
        for (int k = 0; k < zu_world3d_getnboccluder(w, i); k++)
            EXPECT_EQ(memcmp(zu_world3d_getindexedoccluder(r, i, k), zu_world3d_getindexedoccluder(w, i, k), 32), 0);
    }
    EXPECT_EQ(zu_world3d_getnboccluder(r, 0), 0);
    // An empty occluder list leaves no array behind, so code reading it must go by the count and
    // not the pointer.
    EXPECT_EQ(zu_world3d_getindexedsector(r, 0)->occluder.get(), nullptr);
    int size = 0;
    void *data = nullptr;
    zu_world3d_getuserdata(r, &size, &data);
    ASSERT_EQ(size, 7);
    EXPECT_EQ(memcmp(data, "\x01\x02user", 7), 0);
    ASSERT_EQ(zu_world3d_save(r, second.c_str(), nullptr), 0);
    // Saving the loaded world again catches stored values that none of the checks above read,
    // since a value lost in loading would change the second file.
    EXPECT_EQ(readfile(first), readfile(second));
    std::remove(first.c_str());
    std::remove(second.c_str());
    // Both worlds have to go before the block count is compared, as each holds blocks allocated
    // after the baseline.
    zu_world3d_free(r);
    zu_world3d_free(w);
    EXPECT_TRUE(nothinglost());
}

// The bytes of the portal and occluder lists as the format gives them.
TEST_F(World3dFileTest, PortalAndOccluderBodiesFollowTheLayout)
{
    zu_tworld3d *w = richworld();
    bytes b = writeworld(w);
    ASSERT_EQ(memcmp(b.data(), "WRLD", 4), 0);
    // The outer size covers the header too, so it equals the length of the whole buffer.
    ASSERT_EQ((size_t)get32(b, 4), b.size());
    EXPECT_EQ(child(b, 8, b.size(), "VERS"), ints({6481}));
    size_t sect = 0;
    bytes body = child(b, 8, b.size(), "SECT", &sect);
    ASSERT_GE(body.size(), 4u);
    EXPECT_EQ(get32(body, 0), 3);
    // Per sector SCEN, OTRE, PORT, OCDR, in sector order.
    std::vector<std::string> tags;
    std::vector<bytes> bodies;
    size_t end = sect + (size_t)get32(b, sect + 4);
    // Skips 12 bytes to reach the first chunk: the 8-byte SECT header and the 4-byte sector count.
    // Each step then adds the chunk's own size.
    for (size_t p = sect + 12; p + 8 <= end; p += (size_t)get32(b, p + 4)) {
        tags.emplace_back((const char *)&b[p], 4);
        bodies.emplace_back(b.begin() + (long)p + 8, b.begin() + (long)p + get32(b, p + 4));
    }
    std::vector<std::string> order;
    for (int i = 0; i < 3; i++)
        order.insert(order.end(), {"SCEN", "OTRE", "PORT", "OCDR"});
    // Fixes the position of every body, which the indexes below need: sector times 4, plus 0 for
    // SCEN, 1 for OTRE, 2 for PORT or 3 for OCDR.
    ASSERT_EQ(tags, order);
    zu_tworld3dsector *s = zu_world3d_getindexedsector(w, 1);
    // Index 6 is 1 * 4 + 2, the portals of sector 1: a count of 2, then a link and object pair for
    // each, leading to sectors 0 and 2.
    EXPECT_EQ(bodies[6], ints({2, 0, s->portal[0].object, 2, s->portal[1].object}));
    EXPECT_EQ(bodies[7],
              cat({ints({2, 0}), floats({10, 1, 2, 2, 2, 2, 2}), ints({1}), floats({11, 2, 3, 4, 1, 2, 3.5f})}));
    EXPECT_EQ(bodies[3], ints({0}));
    // USER is searched for after SECT. Its body is the raw data with no length in front, so the
    // chunk size alone tells how long it is.
    EXPECT_EQ(child(b, end, b.size(), "USER"), bytes({1, 2, 'u', 's', 'e', 'r', 0}));
    zu_world3d_free(w);
}

TEST_F(World3dFileTest, WorldWithoutSectorsWritesNoSectAndReadsBackWithTheWarning)
{
    zu_tworld3d *w = zu_world3d_new("bare");
    bytes b = writeworld(w);
    EXPECT_TRUE(child(b, 8, b.size(), "SECT").empty());
    EXPECT_TRUE(child(b, 8, b.size(), "USER").empty());
    zu_tworld3d *r = readbytes(b);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(zu_world3d_getnbsector(r), 0);
    EXPECT_EQ(zu_test_consollines(1)[0], "zu_world3d_loadchunck() warning: [sector] not found!");
    zu_world3d_free(r);
    zu_world3d_free(w);
}

// The user chunk's callbacks: the writer writes with USER open, the reader
// reads with it open and gets the loader's limit.
int userlimit = 0;
// Writes two integers and no header, since the chunk around them belongs to the saver.
int writeuser(zu_tworld3d *, int file)
{
    zu_filechunck_writeint(file, 41);
    zu_filechunck_writeint(file, 42);
    return 0;
}
int readuser(zu_tworld3d *world, int file, int limit, int offset)
{
    int a = 0, b = 0;
    zu_filechunck_readint(file, &a);
    zu_filechunck_readint(file, &b);
    // The sum is the end of the readable data; readbytes() passes an offset of 0, so it must match
    // the buffer's length.
    userlimit = limit + offset;
    // Packs both values into one pointer so a single check covers them and their order: 41 * 100 +
    // 42 = 4142, where swapped reads would give 4241.
    zu_world3d_setuserptr(world, (void *)(uintptr_t)(a * 100 + b));
    return 0;
}

TEST_F(World3dFileTest, UserCallbacksWriteAndReadTheUserBody)
{
    zu_tworld3d *w = row(1);
    bytes b = writeworld(w, writeuser);
    EXPECT_EQ(child(b, 8, b.size(), "USER"), ints({41, 42}));
    zu_tworld3d *r = readbytes(b, readuser);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ((uintptr_t)zu_world3d_getuserptr(r), 4142u);
    EXPECT_EQ(userlimit, (int)b.size());
    // Starts at -1 so that the 0 expected below proves the call wrote it. When a reader callback
    // takes the body, no raw copy is kept in the world.
    int size = -1;
    void *data = nullptr;
    zu_world3d_getuserdata(r, &size, &data);
    EXPECT_EQ(size, 0);
    zu_world3d_free(r);
    zu_world3d_free(w);
}

// Older layouts ---------------------------------------------------------------------------

// Up to 6227 an occluder is x, y, z and radius, a sphere.
TEST_F(World3dFileTest, Version6227OccludersAreSpheres)
{
    bytes scene = unsortedscene();
    // One sector with an empty OTRE, no portals and two occluders of four floats each, with no
    // type stored in front of them.
    bytes sect = cat({ints({1}), scene, chunk("OTRE", {}), chunk("PORT", ints({0})),
                      chunk("OCDR", cat({ints({2}), floats({1, 2, 3, 4}), floats({-1, -2, -3, 0.5f})}))});
    bytes packedempty = {0, 0, 0, 0};
    bytes file = chunk("WRLD", cat({value("VERS", 6227), chunk("NAME", packedempty), chunk("SECT", sect)}));
    zu_tworld3d *r = readbytes(file);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(zu_world3d_getname(r), "");
    ASSERT_EQ(zu_world3d_getnboccluder(r, 0), 2);
    struct {
        int occluder;
        float x, r;
    } cases[] = {{0, 1, 4}, {1, -1, 0.5f}};
    for (const auto &c : cases) {
        float p[3], h[3];
        EXPECT_EQ(zu_world3d_getoccludertype(r, 0, c.occluder), 0);
        zu_world3d_getoccluderpos(r, 0, c.occluder, &p[0], &p[1], &p[2]);
        zu_world3d_getoccludersize(r, 0, c.occluder, &h[0], &h[1], &h[2]);
        EXPECT_EQ(p[0], c.x);
        EXPECT_EQ(zu_world3d_getoccluderradius(r, 0, c.occluder), c.r);
        // The single radius fills all three sizes: the first occluder, with radius 4, reports 4, 4
        // and 4.
        for (float v : h)
            EXPECT_EQ(v, c.r);
    }
    zu_world3d_free(r);
}

// Up to 5967 there is no OTRE, the name is 512 bytes, and a portal's
// object index names the object before sorting: it follows the name.
TEST_F(World3dFileTest, Version5967PortalsFollowTheirObjectsNameAfterSorting)
{
    bytes scene = unsortedscene();
    // The portal list reads as one portal, linked to sector 1, through object 0, which is
    // "portal_a" before sorting. The second sector differs only in linking back to sector 0.
    bytes first = cat({scene, chunk("PORT", ints({1, 1, 0})), chunk("OCDR", ints({0}))});
    bytes second = cat({scene, chunk("PORT", ints({1, 0, 0})), chunk("OCDR", ints({0}))});
    bytes file = chunk("WRLD", cat({value("VERS", 5967), chunk("NAME", oldname("old world")),
                                    chunk("SECT", cat({ints({2}), first, second}))}));
    zu_tworld3d *r = readbytes(file);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(zu_world3d_getname(r), "old world");
    ASSERT_EQ(zu_world3d_getnbsector(r), 2);
    for (int i = 0; i < 2; i++) {
        zu_tscn3d *s = zu_world3d_getindexedsector(r, i)->scene.get();
        // Sorted: "wall" (material 0) now comes first.
        EXPECT_STREQ(zu_scn3d_getindexedobj3d(s, 0)->name, "wall");
        // Keeping the stored index 0 would now give "wall", so this passes only if the loader
        // remaps the portal after the sort.
        EXPECT_STREQ(zu_world3d_getportalname(r, i, 0)->name, "portal_a") << i;
        EXPECT_EQ(zu_world3d_getportallink(r, i, 0), 1 - i);
        // The index was built anew.
        EXPECT_GT(zu_world3d_getindexedsector(r, i)->octree.nbnode, 0);
    }
    EXPECT_EQ(zu_world3d_getnboccluder(r, 0), 0);
    zu_world3d_free(r);
}

// Names from the path: 15 characters at most.
TEST_F(World3dFileTest, EmptyStoredNameTakesTheFirstFifteenCharactersOfThePath)
{
    zu_tworld3d *w = row(1);
    zu_world3d_setname(w, "");
    struct {
        const char *path, *name;
    } cases[] = {{"abcdefghijklmnopqrstuvw.wld", "abcdefghijklmno"}, {"abcdefgh.wld", "abcdefgh.wld"}};
    for (const auto &c : cases) {
        // Guards the two cases themselves: one path of 27 characters that must be cut and one of
        // 12 that fits whole, extension included.
        ASSERT_EQ(strlen(c.path) == 27 || strlen(c.path) == 12, true);
        ASSERT_EQ(zu_world3d_save(w, c.path, nullptr), 0);
        zu_tworld3d *r = zu_world3d_load(c.path, nullptr);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(zu_world3d_getname(r), c.name);
        zu_world3d_free(r);
    }
    EXPECT_EQ(zu_world3d_load("missing.wld", nullptr), nullptr);
    zu_world3d_free(w);
}

// Files that lie ---------------------------------------------------------------------------

TEST_F(World3dFileTest, MissingWrldOrNameGivesNothingWithItsLine)
{
    struct {
        bytes file;
        const char *line;
    } cases[] = {
        {chunk("SCEN", ints({0})), "zu_world3d_loadchunck() error: [WRLD] not found!"},
        {chunk("WRLD", value("VERS", 6481)), "zu_world3d_loadchunck() error: [NAME] not found in [WRLD]!"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(readbytes(c.file), nullptr);
        EXPECT_EQ(zu_test_consollines(1)[0], c.line);
        // A refused file must still close the chunks opened on the way, or the next load would
        // start with a stack that is not empty.
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
    }
    EXPECT_TRUE(nothinglost());
}

// Portals naming no sector (negative too) or no object go; index items
// naming no object are never handed over.
TEST_F(World3dFileTest, PortalsAndIndexItemsNamingNothingAreDropped)
{
    zu_tworld3d *w = row(3);
    zu_tworld3dsector *s = zu_world3d_getindexedsector(w, 1);
    s->portal[0].link = -1;
    // Valid sector numbers here are 0 to 2, so 7 lies past the end, while the -1 above covers the
    // other side.
    zu_world3d_linksector(s, 7, 0);
    zu_world3d_linksector(s, 2, 0);
    s->portal[1].object = 500;
    zu_toctree &o = s->octree;
    // With no nodes the loop below would change nothing and the final check would pass without
    // testing anything.
    ASSERT_GT(o.nbnode, 0);
    // Raising each item by 1000 moves it past the sector's objects: item 0 becomes 1000, which
    // names nothing.
    for (int n = 0; n < o.nbnode; n++)
        for (int k = 0; k < o.node[n].nbitem; k++)
            o.node[n].item[k].number += 1000;
    bytes b = writeworld(w);
    zu_tworld3d *r = readbytes(b);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(zu_world3d_getnbportal(r, 1), 0);
    // The neighbour's own portal into sector 1 is intact and must survive, so dropping is decided
    // portal by portal.
    EXPECT_EQ(zu_world3d_getnbportal(r, 0), 1);
    int visits = 0;
    zu_octree_test(
        &zu_world3d_getindexedsector(r, 1)->octree,
        [](float, float, float, float, float, float, float, void *item, void *user) {
            // Counts only the items that resolve to an object.
            if (item != nullptr) ++*static_cast<int *>(user);
            return 0;
        },
        &visits);
    EXPECT_EQ(visits, 0);
    zu_world3d_free(r);
    zu_world3d_free(w);
    EXPECT_TRUE(nothinglost());
}

// Counts far beyond the bytes, and every cut of a good file: nothing is
// read past the end, nothing is lost, the chunk stack ends empty.
TEST_F(World3dFileTest, HugeCountsAndCutFilesFailCleanly)
{
    bytes scene = unsortedscene();
    bytes header = cat({value("VERS", 6481), chunk("NAME", {0, 0, 0, 0})});
    // The counts are also picked to strain 32-bit sizes. A portal takes 8 bytes, so 0x10000000 of
    // them make 2^31, one above the largest signed value; an occluder takes 32, so 0x20000000 make
    // 2^34, whose low 32 bits are zero.
    struct {
        const char *what;
        bytes sect;
        int sectors;
    } cases[] = {
        {"sectors", cat({ints({0x7fffffff}), scene}), -1},
        {"negative sectors", cat({ints({-5}), scene}), -1},
        {"portals", cat({ints({1}), scene, chunk("PORT", ints({0x10000000, 0, 0}))}), 1},
        {"occluders", cat({ints({1}), scene, chunk("PORT", ints({0})), chunk("OCDR", ints({0x20000000, 1}))}), 1},
        {"negative occluders", cat({ints({1}), scene, chunk("PORT", ints({0})), chunk("OCDR", ints({-1}))}), 1},
    };
    for (const auto &c : cases) {
        zu_tworld3d *r = readbytes(chunk("WRLD", cat({header, chunk("SECT", c.sect)})));
        // A negative expectation marks a bad sector count, where a null result is not ruled out
        // and only the absence of sectors is checked. In the other cases the world must survive
        // with its scene and lose just the bad list.
        if (c.sectors < 0) {
            EXPECT_EQ(zu_world3d_getnbsector(r), 0) << c.what;
        } else {
            ASSERT_NE(r, nullptr) << c.what;
            EXPECT_EQ(zu_world3d_getnbsector(r), c.sectors) << c.what;
            EXPECT_EQ(zu_world3d_getnbportal(r, 0), 0) << c.what;
            EXPECT_EQ(zu_world3d_getnboccluder(r, 0), 0) << c.what;
        }
        zu_world3d_free(r);
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0) << c.what;
    }
    zu_tworld3d *w = richworld();
    bytes good = writeworld(w);
    zu_world3d_free(w);
    // The stride grows with the offset: each length up to 16 is tried, then every second one up to
    // 32, and at 320 the step is 21. Cuts are densest in the leading headers, and a large file
    // stays quick to test.
    for (size_t cut = 0; cut < good.size(); cut += 1 + cut / 16) {
        bytes b(good.begin(), good.begin() + (long)cut);
        // Whether a given cut yields a world or null is left open; whatever comes back is
        // released.
        zu_world3d_free(readbytes(b));
        ASSERT_EQ(ptr_tfileglobal.nbfilechunck, 0) << cut;
    }
    EXPECT_TRUE(nothinglost());
}

// A sector without its scene: the line, the blocking console until the
// user closes it, and no world.
class World3dConsoleTest : public ZuWinboxTest {};

TEST_P(World3dConsoleTest, MissingSceneShowsTheConsoleAndGivesNothing)
{
    bytes file = chunk("WRLD", cat({value("VERS", 6481), chunk("NAME", {0, 0, 0, 0}),
                                    chunk("SECT", cat({ints({1}), chunk("PORT", ints({0}))}))}));
    // The console's Close button, 265, 183 units into its window, which
    // opens centred.
    int wx = (width - 596) >> 1, wy = (height - 390 - 18) >> 1;
    // Must be queued before the load, which blocks until the console is closed. The offsets are
    // the units doubled, 265 to 530 and 183 to 366, plus 10 and 8 to land inside the button. At
    // 1024 by 768 the click falls on 758, 572.
    click(wx + 4 + 530 + 10, wy + 18 + 366 + 8);
    EXPECT_EQ(readbytes(file), nullptr);
    std::vector<std::string> lines = zu_test_consollines(4);
    // Searches the last four lines instead of one fixed position, so other lines printed around
    // the error do not matter.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "zu_world3d_loadchunck() error: [SCEN] not found in [SECT]!"),
              lines.end());
    EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
    EXPECT_FALSE(zu_testinput::get().failed);
}

// The parameterised test runs only through this instantiation, here at a single screen size.
INSTANTIATE_TEST_SUITE_P(Sizes, World3dConsoleTest, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

} // namespace
