// Level lights: flag bits, positions, copy and merge with their script
// bindings and fields, and the LIGH file: round trips, the bytes written,
// old layouts from an independent writer, and damaged files.
#include "zu_test.h"
#include "zu_testchunk.h"

#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_light.h"
#include "zu_lowmem.h"
#include "zu_mem.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace {

using namespace zu_testchunk;

// Gives each test a scratch folder from the base fixture, because several tests save and load
// files by bare names such as "a.lgh".
class LightTest : public ZuFolderTest {
  protected:
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        zu_mem_nofreelist(); // every block its own, so that counts show leaks
    }
};

// Shared by all the tests and not reset between them, so a test that counts releases sets it to 0
// first.
int released = 0;
void release(void *) { released++; }

// Returns a new field holding one key. Tests pass it to zu_light_setfield, after which the light
// owns it and frees it.
zu_tfield *field(const char *key, const char *value)
{
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, key, value, "");
    return f;
}

// The light most tests start from; the caller frees it. The first position must be set before the
// current one, since zu_light_setfirstpos overwrites both. The flags come to 2 | 16 = 18. Other
// tests spell these values out, down to the bytes of the chunk, so a change here has to be carried
// there.
zu_tlight *sample()
{
    zu_tlight *l = zu_light_new();
    zu_light_setname(l, "lamp");
    zu_light_setworld(l);
    zu_light_setambient(l);
    zu_light_setfirstpos(l, 1.0f, -2.5f, 1000.0f);
    zu_light_setpos(l, 7.0f, 8.0f, 9.0f);
    zu_light_setradius(l, 640.0f);
    zu_light_setcolor(l, 300, -1, 64); // stored without clamping
    zu_light_setfield(l, field("power", "12"));
    return l;
}

// A file that can't be opened gives an empty vector, not an error.
bytes filebytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), {});
}

// Runs the chunk loader on bytes held in memory. The result is null when the loader refuses them;
// otherwise the caller frees the light.
zu_tlight *readbytes(const bytes &b)
{
    return readback(b, [](int h, int size) { return zu_light_loadchunck(h, size, 0); });
}

} // namespace

TEST_F(LightTest, FlagOperationsTouchOnlyTheirBit)
{
    struct tcase {
        void (*set)(zu_tlight *);
        void (*unset)(zu_tlight *);
        int (*is)(zu_tlight *);
        int32_t bit;
    } cases[] = {
        {zu_light_setworld, zu_light_unsetworld, zu_light_isworld, 2},
        {zu_light_setactor, zu_light_unsetactor, zu_light_isactor, 4},
        {zu_light_setshadow, zu_light_unsetshadow, zu_light_isshadow, 8},
        {zu_light_setambient, zu_light_unsetambient, zu_light_isambient, 16},
    };
    for (const tcase &c : cases) {
        zu_tlight *l = zu_light_new();
        // Surrounds the tested bit with set neighbours. For world, 0x7fff0001 must become
        // 0x7fff0003 and then return to 0x7fff0001, so an operation that assigned the whole word
        // instead of one bit would fail.
        l->flags = 0x7fff0000 | 1;
        c.set(l);
        // The getter must return exactly 1, not the masked bit, which would be 16 for ambient.
        EXPECT_EQ(c.is(l), 1);
        EXPECT_EQ(l->flags, 0x7fff0000 | 1 | c.bit);
        c.unset(l);
        EXPECT_EQ(c.is(l), 0);
        EXPECT_EQ(l->flags, 0x7fff0000 | 1);
        zu_light_free(l);
    }
    // Enabled is the clear bit 1: a new light is enabled.
    zu_tlight *l = zu_light_new();
    zu_light_setshadow(l);
    EXPECT_EQ(zu_light_isenabled(l), 1);
    zu_light_disable(l);
    EXPECT_EQ(zu_light_isenabled(l), 0);
    // Disabling adds bit 1 and leaves the shadow bit: 1 | 8 = 9.
    EXPECT_EQ(l->flags, 1 | 8);
    zu_light_enable(l);
    EXPECT_EQ(l->flags, 8);
    zu_light_free(l);
    // A null light is ignored and reads as zeros, the sector as -1.
    zu_light_setworld(nullptr);
    EXPECT_EQ(zu_light_isenabled(nullptr), 0);
    EXPECT_EQ(zu_light_getcurrentsector(nullptr), -1);
    // Starting from 5 shows that the getter writes zeros for a null light instead of leaving the
    // variables untouched.
    float x = 5, y = 5, z = 5;
    zu_light_getpos(nullptr, &x, &y, &z);
    EXPECT_EQ(x + y + z, 0.0f);
}

TEST_F(LightTest, FirstPositionMovesBothAndPositionOnlyTheCurrent)
{
    zu_tlight *l = zu_light_new();
    zu_light_setfirstpos(l, 1, 2, 3);
    zu_light_setpos(l, 4, 5, 6);
    float x, y, z;
    zu_light_getfirstpos(l, &x, &y, &z);
    EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{1, 2, 3}));
    zu_light_getpos(l, &x, &y, &z);
    EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{4, 5, 6}));
    // The current position is 4, 5, 6 by now, so reading back 7, 8, 9 proves that the first
    // position overwrites it.
    zu_light_setfirstpos(l, 7, 8, 9);
    zu_light_getpos(l, &x, &y, &z);
    EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{7, 8, 9}));
    zu_light_free(l);
}

TEST_F(LightTest, CopyHasNoParentClassAndItsOwnField)
{
    // Taken before anything is allocated and compared at the end, so that any block the copy or
    // its field leaves behind shows up.
    int blocks = zu_lowmem_getnbusedblock();
    zu_tlight *l = sample();
    int owner = 0;
    released = 0;
    zu_light_setparentclass(l, &owner, release);
    zu_tlight *c = zu_light_copy(l);
    EXPECT_EQ(zu_light_getparentclass(c), nullptr);
    EXPECT_STREQ(c->name, "lamp");
    // Compares 48 bytes in one go, from firstpos on: seven floats, then 4 + 12 + 4 bytes more.
    // This relies on the members lying next to each other in that order; a member added or moved
    // within the range changes what is compared.
    EXPECT_EQ(memcmp(c->firstpos, l->firstpos, sizeof(float) * 7 + 4 + 12 + 4), 0);
    ASSERT_NE(c->field.get(), nullptr);
    EXPECT_NE(c->field.get(), l->field.get());
    // The original goes first, so the read of "power" below works only if the copy holds a field
    // of its own.
    zu_light_free(l);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(zu_field_getnamedkeyint(c->field.get(), "power", 0), 12);
    zu_light_free(c);
    // Still 1: the copy has no parent class, so freeing it calls no release function.
    EXPECT_EQ(released, 1);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
    EXPECT_EQ(zu_light_copy(nullptr), nullptr);
}

TEST_F(LightTest, MergeKeepsTheDestinationsOwnerAndReplacesItsField)
{
    int blocks = zu_lowmem_getnbusedblock();
    zu_tlight *source = sample();
    // Values set directly on the struct, unlike those of a new light, so that the merge has
    // something visible to carry over.
    source->sector = 3;
    source->spare = 77;
    zu_tlight *d = zu_light_new();
    // Gives the destination a field to lose. If the merge only overwrote the pointer, this block
    // would remain and the final count would be too high.
    zu_light_setfield(d, field("old", "1"));
    int owner = 0;
    zu_light_setparentclass(d, &owner, release);
    zu_light_merge(d, source);
    EXPECT_EQ(zu_light_getparentclass(d), &owner);
    EXPECT_STREQ(d->name, "lamp");
    EXPECT_EQ(d->flags, source->flags);
    EXPECT_EQ(d->sector, 3);
    EXPECT_EQ(d->spare, 77);
    EXPECT_EQ(d->radius, 640.0f);
    EXPECT_EQ(d->color[0], 300);
    EXPECT_EQ(d->pos[0], 7.0f);
    EXPECT_NE(d->field.get(), source->field.get());
    EXPECT_EQ(zu_field_getnamedkeyint(d->field.get(), "power", 0), 12);
    // A null on either side must do nothing; the destination is freed normally afterwards.
    zu_light_merge(d, nullptr);
    zu_light_merge(nullptr, d);
    released = 0;
    zu_light_free(d);
    zu_light_free(source);
    // Two lights are freed, but only the destination has an owner, so there is one release.
    EXPECT_EQ(released, 1);
    // The field the destination held went with the merge.
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
}

TEST_F(LightTest, SetFieldFreesTheOldOneAndIgnoresNull)
{
    int blocks = zu_lowmem_getnbusedblock();
    zu_tlight *l = zu_light_new();
    zu_tfield *first = field("a", "1");
    zu_light_setfield(l, first);
    // Null doesn't clear the field: the first one must still be there on the next line.
    zu_light_setfield(l, nullptr);
    EXPECT_EQ(zu_light_getfield(l), first);
    // Replaces the first field, which the light must free itself. From here on the pointer in
    // first is no longer valid.
    zu_light_setfield(l, field("b", "2"));
    EXPECT_EQ(zu_field_getnamedkeyint(zu_light_getfield(l), "b", 0), 2);
    zu_light_free(l);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
}

TEST_F(LightTest, SaveAndLoadRoundTripByteStable)
{
    zu_tlight *l = sample();
    zu_light_save(l, "a.lgh");
    // Writing also resets the current position to the first.
    EXPECT_EQ(l->pos[2], 1000.0f);
    zu_tlight *r = zu_light_load("a.lgh");
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "lamp");
    EXPECT_EQ(r->flags, 2 | 16);
    EXPECT_EQ((std::vector<float>{r->firstpos[0], r->firstpos[1], r->firstpos[2]}),
              (std::vector<float>{1.0f, -2.5f, 1000.0f}));
    // The current position isn't stored in the file, so a loaded light has zeros there until it is
    // set.
    EXPECT_EQ((std::vector<float>{r->pos[0], r->pos[1], r->pos[2]}), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(r->radius, 640.0f);
    EXPECT_EQ((std::vector<int>{r->color[0], r->color[1], r->color[2]}), (std::vector<int>{300, -1, 64}));
    EXPECT_EQ(r->sector, 0);
    EXPECT_EQ(zu_field_getnamedkeyint(r->field.get(), "power", 0), 12);
    // Saving the loaded light again must give the same bytes, which catches a value lost or
    // altered on the way even if no check above names it.
    zu_light_save(r, "b.lgh");
    EXPECT_EQ(filebytes("a.lgh"), filebytes("b.lgh"));
    // The finished save must leave no temporary file beside the target.
    EXPECT_EQ(zu_test_temporaries("a.lgh"), 0);
    zu_light_free(r);
    zu_light_free(l);
    EXPECT_EQ(zu_light_load("missing.lgh"), nullptr);
}

TEST_F(LightTest, ChunkChildrenInWriteOrder)
{
    zu_tlight *l = sample();
    bytes b = written([&](int h) { zu_light_savechunck(l, h); });
    zu_light_free(l);
    // The tag and the size take 8 bytes; stopping here keeps the two reads below inside the
    // buffer.
    ASSERT_GE(b.size(), 8u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "LIGH");
    // The size in a chunk header counts the header itself, so for the outer chunk it equals the
    // whole buffer.
    EXPECT_EQ(get32(b, 4), (int32_t)b.size());
    // Walk the children: tags in order, and the plain bodies as written.
    std::vector<std::string> tags;
    size_t at = 8;
    while (at + 8 <= b.size()) {
        std::string tag(b.begin() + (long)at, b.begin() + (long)at + 4);
        int32_t size = get32(b, at + 4);
        // A size of 0 would keep the walk on the same child for ever, and one below 8 would make
        // the body range run backwards.
        ASSERT_GE(size, 8);
        bytes body(b.begin() + (long)at + 8, b.begin() + (long)at + size);
        // Bodies that follow directly from sample(); FLAG, for example, is 2 | 16 = 18. NAME and
        // FIEL are absent, so for those two only the tag and its place in the order are checked.
        std::map<std::string, bytes> plain = {
            {"VERS", {0x51, 0x19, 0, 0}},
            {"FLAG", {18, 0, 0, 0}},
            {"RADS", {0, 0, 0x20, 0x44}},
            {"COLO", {0x2c, 1, 0, 0, 0xff, 0xff, 0xff, 0xff, 64, 0, 0, 0}},
            {"POS_", {0, 0, 0x80, 0x3f, 0, 0, 0x20, 0xc0, 0, 0, 0x7a, 0x44}},
        };
        if (plain.count(tag) != 0) {
            EXPECT_EQ(body, plain[tag]) << tag;
        }
        tags.push_back(tag);
        at += (size_t)size;
    }
    // The child sizes must add up exactly, with no bytes left over after the last child.
    EXPECT_EQ(at, b.size());
    EXPECT_EQ(tags, (std::vector<std::string>{"VERS", "NAME", "FLAG", "POS_", "RADS", "COLO", "FIEL"}));
    // A null light writes an empty LIGH chunk.
    EXPECT_EQ(written([](int h) { zu_light_savechunck(nullptr, h); }), chunk("LIGH", {}));
}

TEST_F(LightTest, OldLayoutsFromAnIndependentWriter)
{
    // Expected contents of the stored fixtures. In flags, 0x12 is world and ambient (16 + 2), and
    // 0x5 is a disabled light with the actor bit (4 + 1).
    struct tcase {
        const char *file;
        const char *name;
        int32_t flags;
        float pos[3];
        float radius;
        int32_t color[3];
    } cases[] = {
        {"light_v6226.lgh", "lamp_old", 0x12, {1.5f, -2.0f, 300.25f}, 750.0f, {10, 20, 30}},
        {"light_novers.lgh", "torch", 0x5, {-8.0f, 16.0f, -32.0f}, 0.0f, {255, 128, 0}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.file);
        // The path starts from the source directory because the test doesn't run in it.
        zu_tlight *l = readbytes(filebytes(std::string(ZU_TEST_SOURCE_DIR) + "/tests/fixtures/levels/" + c.file));
        ASSERT_NE(l, nullptr);
        EXPECT_STREQ(l->name, c.name);
        EXPECT_EQ(l->flags, c.flags);
        EXPECT_EQ((std::vector<float>{l->firstpos[0], l->firstpos[1], l->firstpos[2]}),
                  (std::vector<float>{c.pos[0], c.pos[1], c.pos[2]}));
        EXPECT_EQ(l->radius, c.radius);
        EXPECT_EQ((std::vector<int>{l->color[0], l->color[1], l->color[2]}),
                  (std::vector<int>{c.color[0], c.color[1], c.color[2]}));
        // Neither fixture carries a field, and the loader must leave the pointer null instead of
        // creating an empty one.
        EXPECT_EQ(l->field.get(), nullptr);
        zu_light_free(l);
    }
}

TEST_F(LightTest, DamagedFilesGiveNoLightAndLeaveNothing)
{
    int blocks = zu_lowmem_getnbusedblock();
    zu_tlight *l = sample();
    bytes good = written([&](int h) { zu_light_savechunck(l, h); });
    zu_light_free(l);
    // Every cut of a good file: no crash, no chunk left open, no leak.
    for (size_t n = 0; n < good.size(); n++) {
        // Lengths run from 0 to one byte short of the full chunk. Whether a cut yields a light
        // isn't asserted; whatever comes back is freed.
        bytes cut(good.begin(), good.begin() + (long)n);
        zu_tlight *r = readbytes(cut);
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
        zu_light_free(r);
    }
    // Each case breaks one thing: a wrong outer tag, or a child shorter than its contents. A
    // position needs 12 bytes and gets 8, a colour needs 12 and gets 4, flags need 4 and get 2.
    // The two name cases differ in version, which selects how the name is read.
    struct tcase {
        const char *what;
        bytes file;
    } cases[] = {
        {"no LIGH", chunk("LIGX", value("FLAG", 1))},
        {"short position", chunk("LIGH", chunk("POS_", bytes(8, 0)))},
        {"short colour", chunk("LIGH", chunk("COLO", bytes(4, 0)))},
        {"short flags", chunk("LIGH", chunk("FLAG", bytes(2, 0)))},
        {"fixed name cut", chunk("LIGH", cat({value("VERS", 6000), chunk("NAME", bytes(100, 'a'))}))},
        {"packed name longer than its chunk",
         chunk("LIGH", cat({value("VERS", 6481), chunk("NAME", bytes{10, 0, 200, 0, 1, 2})}))},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readbytes(c.file), nullptr);
        // Also after a refusal, each chunk the loader opened must be closed again, or the count
        // would carry over into the next load.
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
    }
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
    // Missing children leave zeros.
    zu_tlight *bare = readbytes(chunk("LIGH", {}));
    // An empty LIGH chunk is valid, and it is also what saving a null light writes.
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->name[0], 0);
    EXPECT_EQ(bare->radius, 0.0f);
    zu_light_free(bare);
}
