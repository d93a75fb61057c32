// Event boxes: the record (size and radius coupling, positions, copy and
// fields) and the EVTB file: round trips, the bytes written, old layouts by
// version, damaged files, and the script bindings.
#include "zu_test.h"
#include "zu_testchunk.h"
#include "zu_testwex.h"

#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_lowmem.h"
#include "zu_mem.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace {

using namespace zu_testchunk;

// The script tests at the end build on this fixture too, so they run with the same memory setting.
class EventboxTest : public ZuFolderTest {
  protected:
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        zu_mem_nofreelist(); // every block its own, so that counts show leaks
    }
};

// A file-level counter, because the release callback receives nothing but the owner pointer. A
// test sets it to 0 before relying on it.
int released = 0;
void release(void *) { released++; }

// The caller hands the result to zu_eventbox_setfield, after which the box owns it and frees it.
zu_tfield *field(const char *key, const char *value)
{
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, key, value, "");
    return f;
}

std::vector<float> three(void (*get)(zu_teventbox *, float *, float *, float *), zu_teventbox *box)
{
    // Starting from -1 proves that the getter writes: one that left its outputs alone for a null
    // box would fail against the expected zeros.
    float x = -1, y = -1, z = -1;
    get(box, &x, &y, &z);
    return {x, y, z};
}

// A box with a distinct value in nearly every member, so that a lost or swapped one shows up in
// the copy and file tests. The caller frees it.
zu_teventbox *sample()
{
    zu_teventbox *b = zu_eventbox_new();
    zu_eventbox_setname(b, "door_trigger");
    b->flags = 0x40000001; // unknown bits are kept
    zu_eventbox_settype(b, 1);
    zu_eventbox_setcollisionid(b, 6);
    zu_eventbox_setfirstpos(b, 1.0f, -2.5f, 1000.0f);
    // Has to follow setfirstpos, which also sets the current position and would overwrite these
    // values. The two positions differ so that a test can tell which of them a file holds.
    zu_eventbox_setpos(b, 7.0f, 8.0f, 9.0f);
    zu_eventbox_setsize(b, 3.0f, 4.0f, 12.0f);
    // Written directly and after the sizes, because setsize computes the radius itself: 3, 4, 12
    // would give 13.
    b->radius = 2.0f; // a file may hold any radius
    zu_eventbox_setang(b, 100, -2048, 9000);
    b->sector = 4;
    zu_eventbox_setfield(b, field("sound", "gong"));
    return b;
}

bytes filebytes(const std::string &path)
{
    // Binary mode keeps the bytes as they are, without newline translation on platforms that do
    // it.
    std::ifstream f(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), {});
}

// Passes the bytes through the chunk loader and returns its box, which the caller frees, or null
// when loading fails.
zu_teventbox *readbytes(const bytes &b)
{
    return readback(b, [](int h, int size) { return zu_eventbox_loadchunck(h, size, 0); });
}

bytes floats(std::initializer_list<float> values)
{
    bytes b;
    for (float v : values) {
        int32_t w;
        // Copies the bit pattern. A cast would convert the value instead, turning 1.0 into the
        // integer 1 rather than 0x3F800000.
        memcpy(&w, &v, 4);
        put32(b, w);
    }
    return b;
}

bytes ints(std::initializer_list<int32_t> values)
{
    bytes b;
    for (int32_t v : values)
        put32(b, v);
    return b;
}

// A fixed 512-byte name as files before packed names hold it.
bytes fixedname(const char *name, uint8_t fill = 0)
{
    bytes b(512, fill);
    // The copy includes the terminator, so a name can have at most 511 characters. With fill 'x',
    // "gate" is followed by one 0 and then 507 x bytes, which a reader has to ignore.
    memcpy(b.data(), name, strlen(name) + 1);
    return b;
}

} // namespace

TEST_F(EventboxTest, SizeAndRadiusStayCoupled)
{
    zu_teventbox *b = zu_eventbox_new();
    EXPECT_STREQ(zu_eventbox_getname(b), "No_name");
    EXPECT_EQ(three(zu_eventbox_getsize, b), (std::vector<float>{100, 100, 100}));
    // The radius reaches the box's corner: sqrt(3 * 100 * 100) is about 173.205.
    EXPECT_NEAR(zu_eventbox_getradius(b), 173.205f, 0.001f);
    EXPECT_EQ(zu_eventbox_getcurrentsector(b), -1);
    EXPECT_EQ(zu_eventbox_isenabled(b), 0);
    EXPECT_EQ(zu_eventbox_getfield(b), nullptr);
    // Negative sizes become 0 before the radius is computed: (-5, 3, 4) gives sqrt(0 + 9 + 16) =
    // 5, where the unclamped values would give about 7.07.
    struct tcase {
        float sx, sy, sz;
        float size[3];
        float radius;
    } sizes[] = {
        {-5, 3, 4, {0, 3, 4}, 5},
        {0, 0, 0, {0, 0, 0}, 0},
        {-1, -2, -3, {0, 0, 0}, 0},
        {6, 0, 8, {6, 0, 8}, 10},
    };
    for (const tcase &c : sizes) {
        zu_eventbox_setsize(b, c.sx, c.sy, c.sz);
        EXPECT_EQ(three(zu_eventbox_getsize, b), (std::vector<float>{c.size[0], c.size[1], c.size[2]}));
        EXPECT_FLOAT_EQ(zu_eventbox_getradius(b), c.radius);
    }
    // A radius gives three equal half sizes of radius / sqrt(3), so 30 becomes 17.3205. They are
    // set, not scaled: the box arrives here with sizes (6, 0, 8), and the last row starts from
    // zeros, which no scaling could bring to 100.
    struct {
        float radius, stored, half;
    } radii[] = {{30, 30, 17.3205f}, {-4, 0, 0}, {0, 0, 0}, {173.20508f, 173.20508f, 100}};
    for (const auto &c : radii) {
        zu_eventbox_setradius(b, c.radius);
        EXPECT_FLOAT_EQ(zu_eventbox_getradius(b), c.stored);
        for (float h : three(zu_eventbox_getsize, b))
            EXPECT_NEAR(h, c.half, 0.0005f) << c.radius;
    }
    zu_eventbox_free(b);
}

TEST_F(EventboxTest, AccessorsKeepWhatTheyAreGiven)
{
    zu_teventbox *b = zu_eventbox_new();
    // Sets the current position as well as the first one; the later setpos changes the current one
    // alone.
    zu_eventbox_setfirstpos(b, 1, 2, 3);
    EXPECT_EQ(three(zu_eventbox_getpos, b), (std::vector<float>{1, 2, 3}));
    zu_eventbox_setpos(b, 4, 5, 6);
    EXPECT_EQ(three(zu_eventbox_getfirstpos, b), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(three(zu_eventbox_getpos, b), (std::vector<float>{4, 5, 6}));
    // Angles are kept as given, neither wrapped nor made positive.
    zu_eventbox_setang(b, -1, 8192 * 3, 77);
    int ax, ay, az;
    zu_eventbox_getang(b, &ax, &ay, &az);
    EXPECT_EQ((std::vector<int>{ax, ay, az}), (std::vector<int>{-1, 8192 * 3, 77}));
    zu_eventbox_settype(b, 7);
    EXPECT_EQ(zu_eventbox_gettype(b), 7);
    zu_eventbox_setcollisionid(b, -2);
    EXPECT_EQ(zu_eventbox_getcollisionid(b), -2);
    // Enabling and disabling touch bit 0 only, so 0x100 becomes 0x101 and then 0x100 again.
    b->flags = 0x100;
    zu_eventbox_enable(b);
    EXPECT_EQ(zu_eventbox_isenabled(b), 1);
    EXPECT_EQ(b->flags, 0x101);
    zu_eventbox_disable(b);
    EXPECT_EQ(b->flags, 0x100);
    zu_eventbox_free(b);
    // A null box does nothing and reads as zeros, its sector as -1.
    zu_eventbox_setsize(nullptr, 1, 2, 3);
    zu_eventbox_enable(nullptr);
    EXPECT_EQ(three(zu_eventbox_getfirstpos, nullptr), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(three(zu_eventbox_getsize, nullptr), (std::vector<float>{0, 0, 0}));
    zu_eventbox_getang(nullptr, &ax, &ay, &az);
    // The three still hold -1, 24576 and 77 from the box above, so the result is 0 only if each
    // one was written.
    EXPECT_EQ(ax | ay | az, 0);
    EXPECT_EQ(zu_eventbox_getradius(nullptr), 0.0f);
    EXPECT_EQ(zu_eventbox_getcurrentsector(nullptr), -1);
    EXPECT_EQ(zu_eventbox_getname(nullptr), nullptr);
    EXPECT_EQ(zu_eventbox_copy(nullptr), nullptr);
}

TEST_F(EventboxTest, CopyHasNoOwnerAndItsOwnFieldAndFreeReleasesTheOwner)
{
    // Counted before anything is created and compared at the end, so a block that either box, or a
    // field replaced on the way, fails to give back breaks the test.
    int blocks = zu_lowmem_getnbusedblock();
    zu_teventbox *b = sample();
    int owner = 0;
    released = 0;
    zu_eventbox_setparentclass(b, &owner, release);
    EXPECT_EQ(zu_eventbox_getparentclass(b), &owner);
    zu_teventbox *c = zu_eventbox_copy(b);
    EXPECT_EQ(zu_eventbox_getparentclass(c), nullptr);
    EXPECT_EQ(memcmp(&c->flags, &b->flags, 4), 0);
    // Compares raw bytes from type to the end of the record. The owner and field pointers differ
    // between the two boxes, so they have to lie before type; a member placed after it must be
    // copied bit for bit.
    EXPECT_EQ(memcmp(&c->type, &b->type, sizeof(zu_teventbox) - offsetof(zu_teventbox, type)), 0);
    ASSERT_NE(c->field.get(), nullptr);
    EXPECT_NE(c->field.get(), b->field.get());
    // The original goes first, so the field read below can only come from the copy's own memory.
    zu_eventbox_free(b);
    EXPECT_EQ(released, 1);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(c->field.get(), "sound"), "gong");
    // Setting a field frees the one held.
    zu_eventbox_setfield(c, field("other", "1"));
    zu_eventbox_free(c);
    // Still 1: the copy has no owner, and freeing it calls no release.
    EXPECT_EQ(released, 1);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
}

TEST_F(EventboxTest, SaveAndLoadKeepEveryStoredField)
{
    zu_teventbox *b = sample();
    zu_eventbox_save(b, "a.evb");
    // No temporary file may stay beside the saved one.
    EXPECT_EQ(zu_test_temporaries("a.evb"), 0);
    zu_teventbox *r = zu_eventbox_load("a.evb");
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "door_trigger");
    EXPECT_EQ(r->flags, 0x40000001);
    EXPECT_EQ(r->type, 1);
    EXPECT_EQ(r->collisionid, 6);
    EXPECT_EQ(three(zu_eventbox_getfirstpos, r), (std::vector<float>{1.0f, -2.5f, 1000.0f}));
    EXPECT_EQ(three(zu_eventbox_getsize, r), (std::vector<float>{3, 4, 12}));
    // Recomputing from the sizes 3, 4, 12 would have given 13.
    EXPECT_EQ(r->radius, 2.0f); // as stored, not recomputed
    EXPECT_EQ((std::vector<int>{r->ang[0], r->ang[1], r->ang[2]}), (std::vector<int>{100, -2048, 9000}));
    // The current position and the sector are not stored.
    EXPECT_EQ(three(zu_eventbox_getpos, r), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(r->sector, -1);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(r->field.get(), "sound"), "gong");
    // Saving the loaded box has to give the same bytes, which also covers stored data that the
    // checks above do not look at.
    zu_eventbox_save(r, "b.evb");
    EXPECT_EQ(filebytes("a.evb"), filebytes("b.evb"));
    zu_eventbox_free(r);
    zu_eventbox_free(b);
    // A box without a field reads back without one.
    zu_teventbox *plain = zu_eventbox_new();
    zu_eventbox_save(plain, "c.evb");
    zu_teventbox *p = zu_eventbox_load("c.evb");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->field.get(), nullptr);
    EXPECT_STREQ(p->name, "No_name");
    zu_eventbox_free(p);
    zu_eventbox_free(plain);
    // Missing and empty files give no box.
    EXPECT_EQ(zu_eventbox_load("missing.evb"), nullptr);
    // Creates a file of 0 bytes, closed at once so the loader finds it complete.
    std::ofstream("empty.evb").close();
    EXPECT_EQ(zu_eventbox_load("empty.evb"), nullptr);
}

TEST_F(EventboxTest, ChunkChildrenInWriteOrder)
{
    zu_teventbox *b = sample();
    bytes got = written([&](int h) { zu_eventbox_savechunck(b, h); });
    zu_eventbox_free(b);
    ASSERT_GE(got.size(), 8u);
    EXPECT_EQ(std::string(got.begin(), got.begin() + 4), "EVTB");
    // A chunk's size counts its own 8-byte header of tag and size.
    EXPECT_EQ(get32(got, 4), (int32_t)got.size());
    // NAME and FIEL are left out, so for them the walk checks only presence and order.
    std::map<std::string, bytes> plain = {
        {"VERS", ints({6481})},
        {"FLAG", ints({0x40000001})},
        {"POS_", floats({1.0f, -2.5f, 1000.0f})},
        {"TYPE", ints({1})},
        {"CLID", ints({6})},
        {"SIZE", floats({3, 4, 12})},
        {"RADS", floats({2})},
        {"ANGL", ints({100, -2048, 9000})},
    };
    std::vector<std::string> tags;
    // Starts behind the header of the enclosing EVTB. Each step adds the child's full size: VERS
    // has a 4-byte body, so its size is 12 and the next child begins at 20.
    size_t at = 8;
    while (at + 8 <= got.size()) {
        std::string tag(got.begin() + (long)at, got.begin() + (long)at + 4);
        int32_t size = get32(got, at + 4);
        // A size below 8 would make the body's range run backwards, and a size of 0 would keep the
        // loop on the same child forever.
        ASSERT_GE(size, 8);
        bytes body(got.begin() + (long)at + 8, got.begin() + (long)at + size);
        // Looked up with count first, because plain[tag] would insert an empty body for an
        // unlisted tag and then fail the comparison.
        if (plain.count(tag) != 0) {
            EXPECT_EQ(body, plain[tag]) << tag;
        }
        tags.push_back(tag);
        at += (size_t)size;
    }
    // No stray bytes may follow the last child.
    EXPECT_EQ(at, got.size());
    EXPECT_EQ(tags, (std::vector<std::string>{"VERS", "NAME", "FLAG", "POS_", "TYPE", "CLID", "SIZE", "RADS", "ANGL",
                                              "FIEL"}));
    // A null box still writes a chunk, with the header alone.
    EXPECT_EQ(written([](int h) { zu_eventbox_savechunck(nullptr, h); }), chunk("EVTB", {}));
}

// Layouts of older files, written here byte by byte: fixed names up to
// 6226, angles only after 5713, no VERS read as version 0; children in any
// order.
TEST_F(EventboxTest, OldLayoutsByVersion)
{
    // Everything except VERS and NAME, which each row adds for itself. ANGL is present even for
    // versions that must ignore it.
    bytes body = cat({chunk("FLAG", ints({5})), chunk("POS_", floats({-8, 16, -32})), chunk("TYPE", ints({0})),
                      chunk("CLID", ints({2})), chunk("SIZE", floats({1, 2, 2})), chunk("RADS", floats({3})),
                      chunk("ANGL", ints({10, 20, 30}))});
    // The angle column is the first angle expected, 10 where ANGL counts and 0 where it is
    // ignored. In the reversed row VERS comes last, yet it still decides how the NAME and ANGL
    // before it are read.
    struct tcase {
        const char *what;
        bytes file;
        int angle;
    } cases[] = {
        {"6226 with angles", chunk("EVTB", cat({value("VERS", 6226), chunk("NAME", fixedname("gate", 'x')), body})),
         10},
        {"5714, the first with angles",
         chunk("EVTB", cat({value("VERS", 5714), chunk("NAME", fixedname("gate")), body})), 10},
        {"5713 ignores ANGL", chunk("EVTB", cat({value("VERS", 5713), chunk("NAME", fixedname("gate")), body})), 0},
        {"no VERS", chunk("EVTB", cat({body, chunk("NAME", fixedname("gate"))})), 0},
        {"children reversed",
         chunk("EVTB",
               cat({chunk("ANGL", ints({10, 20, 30})), chunk("RADS", floats({3})), chunk("SIZE", floats({1, 2, 2})),
                    chunk("CLID", ints({2})), chunk("TYPE", ints({0})), chunk("POS_", floats({-8, 16, -32})),
                    chunk("FLAG", ints({5})), chunk("NAME", fixedname("gate")), value("VERS", 6000)})),
         10},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        zu_teventbox *b = readbytes(c.file);
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(b->name, "gate");
        EXPECT_EQ(b->flags, 5);
        EXPECT_EQ(b->collisionid, 2);
        EXPECT_EQ(three(zu_eventbox_getfirstpos, b), (std::vector<float>{-8, 16, -32}));
        EXPECT_EQ(three(zu_eventbox_getsize, b), (std::vector<float>{1, 2, 2}));
        EXPECT_EQ(b->radius, 3.0f);
        EXPECT_EQ(b->ang[0], c.angle);
        // The stored angles are 10, 20, 30, so the third is three times the first; for ignored
        // angles both are 0.
        EXPECT_EQ(b->ang[2], c.angle * 3);
        EXPECT_EQ(b->sector, -1);
        zu_eventbox_free(b);
    }
    // A fixed name fills its 512 bytes: the last is forced to 0.
    zu_teventbox *full = readbytes(chunk("EVTB", cat({value("VERS", 6000), chunk("NAME", bytes(512, 'n'))})));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(strlen(full->name), 511u);
    zu_eventbox_free(full);
    // Nothing but VERS: an unnamed, disabled box at the origin, sizes 0.
    zu_teventbox *bare = readbytes(chunk("EVTB", value("VERS", 6481)));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->name[0], 0);
    EXPECT_EQ(zu_eventbox_isenabled(bare), 0);
    EXPECT_EQ(zu_eventbox_getradius(bare), 0.0f);
    EXPECT_EQ(three(zu_eventbox_getsize, bare), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(bare->sector, -1);
    zu_eventbox_free(bare);
}

TEST_F(EventboxTest, DamagedFilesGiveNoBoxAndLeaveNothing)
{
    int blocks = zu_lowmem_getnbusedblock();
    zu_teventbox *b = sample();
    bytes good = written([&](int h) { zu_eventbox_savechunck(b, h); });
    zu_eventbox_free(b);
    // Every cut of a good file: no crash, no chunk left open, no leak.
    for (size_t n = 0; n < good.size(); n++) {
        bytes cut(good.begin(), good.begin() + (long)n);
        zu_teventbox *r = readbytes(cut);
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
        // Whether a cut gives a box is left open; the result is freed either way, so the free has
        // to accept null.
        zu_eventbox_free(r);
    }
    // Each row has a child shorter than what it must hold, such as 8 of a position's 12 bytes or
    // 100 of a fixed name's 512. The angles row carries a version above 5713, since an older one
    // would skip ANGL and never meet the short data.
    struct tcase {
        const char *what;
        bytes file;
    } cases[] = {
        {"short position", chunk("EVTB", chunk("POS_", bytes(8, 0)))},
        {"short sizes", chunk("EVTB", chunk("SIZE", bytes(11, 0)))},
        {"short angles", chunk("EVTB", cat({value("VERS", 6481), chunk("ANGL", bytes(8, 0))}))},
        {"short radius", chunk("EVTB", chunk("RADS", bytes(3, 0)))},
        {"short version", chunk("EVTB", chunk("VERS", bytes(2, 0)))},
        {"fixed name cut", chunk("EVTB", cat({value("VERS", 6000), chunk("NAME", bytes(100, 'a'))}))},
        {"packed name longer than its chunk",
         chunk("EVTB", cat({value("VERS", 6481), chunk("NAME", bytes{10, 0, 200, 0, 1, 2})}))},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readbytes(c.file), nullptr);
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
    }
    // A marker line, so the error checked below cannot be one left by the rows above.
    zu_winbox_printconsol("-");
    EXPECT_EQ(readbytes(chunk("EVTX", value("FLAG", 1))), nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], "zu_eventbox_loadchunck() error: [EVTB] not found!");
    // Failed loads have to give back whatever they had allocated; the count covers the cuts and
    // the rows together.
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
}

// Scripts ------------------------------------------------------------------------------------

using EventboxScriptTest = ZuWithWexTools<EventboxTest>;

TEST_F(EventboxScriptTest, GettersWriteBackAndANullBoxIsReported)
{
    // The script packs its results into one number, each with its own weight, so swapped outputs
    // change the sum: x and y exchanged would give 34 instead of 43. The radius is 13, from sqrt(9
    // + 16 + 144), and adds 130000. The total is 131564.
    int32_t result = zu_testrunwexfile(
        {"dim box,long", "dim x,float", "dim y,float", "dim z,float", "dim r,float", "dim ax,int", "dim ay,int",
         "dim az,int", "dim n,int", "box = zu_eventbox_new()", "zu_eventbox_setsize box, 3.0, 4.0, 12.0",
         "zu_eventbox_setang box, 1, 2, 3", "zu_eventbox_getsize box, x, y, z", "zu_eventbox_getang box, ax, ay, az",
         "r = zu_eventbox_getradius(box)", "n = x + y * 10 + z * 100 + r * 10000 + ax + ay * 10 + az * 100",
         "zu_eventbox_free box", "end n"});
    EXPECT_EQ(result, 3 + 40 + 1200 + 130000 + 1 + 20 + 300);
    zu_winbox_printconsol("-");
    result =
        zu_testrunwexfile({"dim box,long", "dim n,int", "box = 0", "n = zu_eventbox_getcurrentsector(box)", "end n"});
    // The call still returns its null-box value, and the script runs on to its end statement.
    EXPECT_EQ(result, -1);
    // Six lines are taken and the first has to be the marker, which fixes the length of the report
    // at five lines.
    std::vector<std::string> lines = zu_test_consollines(6);
    EXPECT_EQ(lines[0], "-");
    EXPECT_EQ(lines[1], "Wex execution error detected:");
    EXPECT_EQ(lines[4], "  Error C file:\"sources/zu_eventbox\"");
}
