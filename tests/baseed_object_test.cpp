// The base editor's small level objects driven through their windows on a
// real level: the bundle window (crunch, raw load and save, the size that
// only shows), the event box window (sizes, type, collision id typed and
// clicked), "evb" files and the lists that pick an object.
#include "zu_testbaseed.h"
#include "zu_testbaseedscene.h"
#include "zu_testbaseedwindow.h"

#include "zu_base.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_mem.h"
#include "zu_wex.h"
#include "zu_xarray.h"

#include <cmath>
#include <filesystem>

namespace {

class BaseedObjectTest : public ZuBaseedWindowTest {
  protected:
    zu_tbase *base = nullptr;

    void SetUp() override
    {
        ZuBaseedWindowTest::SetUp();
        openwindow = zu_baseed_objectwindow;
        base = zu_testbaseed::markedlevel();
        ASSERT_NE(base, nullptr);
    }
    void TearDown() override
    {
        zu_file_safehook = nullptr;
        if (base != nullptr) zu_base_free(base);
        ZuBaseedWindowTest::TearDown();
    }

    void paint()
    {
        auto *s = static_cast<uint16_t *>(zu_screen_getbuffer());
        for (int i = 0; i < width * height; i++)
            s[i] = (uint16_t)(i * 2654435761u >> 16);
    }
    uint32_t screensum() const { return zu_testscreenchecksum(0, 0, width, height); }

    std::vector<uint8_t> bundlebytes(int index)
    {
        int size = zu_base_getbundlesize(base, index);
        uint8_t *data = zu_base_getbundlepointer(base, index);
        if (data == nullptr) return {};
        return std::vector<uint8_t>(data, data + size);
    }
    // A bundle holding bytes, plain.
    int bundle(const char *name, const std::vector<uint8_t> &bytes)
    {
        int index = zu_base_insertbundle(base, name);
        auto *data = static_cast<uint8_t *>(zu_mem_alloc((int)bytes.size()));
        memcpy(data, bytes.data(), bytes.size());
        zu_base_setbundledata(base, index, data, (int)bytes.size());
        return index;
    }
    static std::vector<uint8_t> pattern(int n)
    {
        std::vector<uint8_t> v((size_t)n);
        for (int i = 0; i < n; i++)
            v[(size_t)i] = (uint8_t)((i / 7) % 5 == 0 ? i * 31 : 'a' + i % 3);
        return v;
    }
    static std::vector<uint8_t> filebytes(const std::string &name)
    {
        std::string s = readfile(name);
        return std::vector<uint8_t>(s.begin(), s.end());
    }
    bool consolhas(const std::string &text, int lines = 4)
    {
        for (const std::string &l : zu_test_consollines(lines))
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

// ---- Bundles -----------------------------------------------------------------

// "Crunch" 3 packs the bundle, 0 unpacks it, and "Save" then writes the
// very bytes it held; the window leaves the screen as it found it.
TEST_P(BaseedObjectTest, BundleCrunchThreeThenZeroGivesTheSameBytes)
{
    std::vector<uint8_t> bytes = pattern(3000);
    int index = bundle("level", bytes);
    paint();
    uint32_t before = screensum();
    int packedmethod = -1, packedsize = -1;
    typeat("Crunch", "3");
    idle(4);
    step([&] {
        packedmethod = zu_base_getbundlecrunch(base, index);
        zu_txarray *cells = base->bundle.get();
        packedsize = cells != nullptr ? static_cast<tbundle *>(zu_xarray_getcell(cells, index, 0))->packedsize : -1;
    });
    typeat("Crunch", "0");
    answer("out.bin");
    idle(2);
    clickon("Save");
    closewindow();
    zu_baseed_bundleproperty(base, index);
    EXPECT_FALSE(starved());
    EXPECT_EQ(packedmethod, 3);
    EXPECT_GT(packedsize, 0);
    EXPECT_LT(packedsize, 3000) << "the pattern packs";
    EXPECT_EQ(zu_base_getbundlecrunch(base, index), 0);
    EXPECT_EQ(filebytes("out.bin"), bytes);
    EXPECT_EQ(bundlebytes(index), bytes);
    EXPECT_EQ(screensum(), before) << "the screen under the window comes back; " << zu_testdumpscreen("closed");
}

// "Load" replaces the data only once a file has been read: a cancelled
// selector or a missing file keeps it (the latter with a red line); an
// empty file empties the bundle; a real file becomes the plain data.
TEST_P(BaseedObjectTest, BundleLoadReplacesTheDataOnlyAfterARead)
{
    writefile("data.raw", "new bytes");
    writefile("empty.raw", "");
    const struct {
        const char *answer;
        std::string expect;
        bool red;
    } cases[] = {{"", "old data", false},
                 {"missing.raw", "old data", true},
                 {"empty.raw", "", false},
                 {"data.raw", "new bytes", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        std::string old = "old data";
        int index = bundle("b", std::vector<uint8_t>(old.begin(), old.end()));
        zu_base_crunchbundle(base, index, 3);
        answer(c.answer);
        idle(2);
        clickon("Load");
        closewindow();
        zu_winbox_printconsol("-");
        zu_baseed_bundleproperty(base, index);
        EXPECT_FALSE(starved());
        std::vector<uint8_t> got = bundlebytes(index);
        EXPECT_EQ(std::string(got.begin(), got.end()), c.expect);
        EXPECT_EQ(zu_base_getbundlesize(base, index), (int)c.expect.size());
        bool isred = false;
        lastline(&isred);
        EXPECT_EQ(isred, c.red) << lastline();
        zu_base_deletebundle(base, index);
    }
}

// "Size" only shows the size: a typed 12 gives way to the bundle's 100.
// "Save" on an empty bundle asks nothing and writes nothing; a failed save
// keeps the old file and says so.
TEST_P(BaseedObjectTest, BundleSizeShowsAndSaveOfNothingOrAFailure)
{
    int index = bundle("b", pattern(100));
    typeat("Size", "12");
    closewindow();
    zu_baseed_bundleproperty(base, index);
    EXPECT_EQ(zu_base_getbundlesize(base, index), 100);
    EXPECT_EQ(bundlebytes(index), pattern(100));

    writefile("keep.bin", "old file");
    zu_file_safehook = [](int step, int) { return step == ZU_FILE_SAFE_RENAME ? 1 : 0; };
    answer("keep.bin");
    idle(2);
    clickon("Save");
    closewindow();
    zu_baseed_bundleproperty(base, index);
    zu_file_safehook = nullptr;
    EXPECT_EQ(readfile("keep.bin"), "old file");
    bool isred = false;
    EXPECT_NE(lastline(&isred).find("cannot write keep.bin"), std::string::npos) << lastline();
    EXPECT_TRUE(isred);

    int empty = zu_base_insertbundle(base, "nothing");
    answer("never.bin");
    idle(2);
    clickon("Save");
    closewindow();
    zu_baseed_bundleproperty(base, empty);
    EXPECT_EQ(zu_winbox_getnbanswer(), 1) << "no selector opened";
    zu_winbox_clearanswer();
    EXPECT_FALSE(std::filesystem::exists("never.bin"));
    EXPECT_FALSE(starved());
}

// Insert makes "New_bundle" and opens it; delete takes the chosen bundle
// (listed as type:name) and a cancelled list deletes nothing.
TEST_P(BaseedObjectTest, BundleInsertAndDeleteThroughTheList)
{
    closewindow();
    zu_baseed_insertbundle(base);
    ASSERT_EQ(zu_base_getnbbundle(base), 1);
    EXPECT_STREQ(zu_base_getbundlename(base, 0), "New_bundle");
    bundle("second", pattern(10));
    zu_base_setbundletype(base, 1, "text");
    std::vector<std::string> rows;
    capturelist(&rows);
    zu_baseed_deletebundle(base, -1);
    EXPECT_EQ(zu_base_getnbbundle(base), 2);
    EXPECT_EQ(rows, (std::vector<std::string>{":New_bundle", "text:second"}));
    answer("1");
    zu_baseed_deletebundle(base, -1);
    ASSERT_EQ(zu_base_getnbbundle(base), 1);
    EXPECT_STREQ(zu_base_getbundlename(base, 0), "New_bundle");
    zu_baseed_deletebundle(base, 5);
    EXPECT_EQ(zu_base_getnbbundle(base), 1);
    EXPECT_FALSE(starved());
}

// ---- Base pictures ---------------------------------------------------------------

// Insert loads pictures until the loader is cancelled: a picture named
// like one of the base's replaces it inside its material; a first cancel
// adds nothing.
TEST_P(BaseedObjectTest, BitmapsInsertedUntilTheLoaderIsCancelled)
{
    answer("");
    zu_baseed_insertbitmap(base);
    EXPECT_EQ(zu_base_getnbbitmap(base), 0);
    for (const char *n : {"sky.vkp", "moss.vkp"}) {
        zu_tbitmap *b = zu_bitmap_create(n, 8, 8, 16);
        zu_bitmap_saveall(b, n);
        zu_bitmap_free(b);
    }
    answer("sky.vkp");
    answer("moss.vkp");
    answer("");
    zu_baseed_insertbitmap(base);
    ASSERT_EQ(zu_base_getnbbitmap(base), 2);
    zu_tmaterial3d *sky = zu_base_getindexedbitmapmaterial3d(base, 0);
    answer("sky.vkp");
    answer("");
    zu_baseed_insertbitmap(base);
    EXPECT_EQ(zu_base_getnbbitmap(base), 2);
    EXPECT_EQ(zu_base_getindexedbitmapmaterial3d(base, 0), sky);
    EXPECT_FALSE(starved());
}

// Delete repeats its list until it is cancelled.
TEST_P(BaseedObjectTest, BitmapsDeletedUntilTheListIsCancelled)
{
    for (const char *n : {"sky", "moss", "rock"})
        zu_base_insertbitmap(base, zu_bitmap_create(n, 8, 8, 16));
    answer("0");
    answer("1");
    answer("");
    zu_baseed_deletebitmap(base);
    ASSERT_EQ(zu_base_getnbbitmap(base), 1);
    EXPECT_STREQ(zu_bitmap_getname(zu_base_getindexedbitmap(base, 0)), "moss");
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    EXPECT_FALSE(starved());
}

// ---- Event boxes -----------------------------------------------------------------

// Typed sizes, positions and angles reach the box when Enter ends the
// edit; a size keeps the radius the length of the half sizes; "Id" stores
// the mask dialog's answer.
TEST_P(BaseedObjectTest, EventboxWindowEditsTheBoxThroughItsControls)
{
    typeat("Sizex", "250"); // Sizex
    typeat("Sizez", "40");  // Sizez
    typeat("Posy", "-77");  // Posy
    typeat("Angy", "1024"); // Angy
    answer("0x11");
    idle(2);
    clickon("Id"); // Id
    closewindow();
    zu_baseed_eventboxproperty(base, 0);
    EXPECT_FALSE(starved());
    zu_teventbox *box = zu_base_getindexedeventbox(base, 0);
    float s[3], p[3];
    zu_eventbox_getsize(box, &s[0], &s[1], &s[2]);
    EXPECT_EQ(s[0], 250.0f);
    EXPECT_EQ(s[1], 30.0f);
    EXPECT_EQ(s[2], 40.0f);
    EXPECT_FLOAT_EQ(zu_eventbox_getradius(box), std::sqrt(250.0f * 250.0f + 30.0f * 30.0f + 40.0f * 40.0f));
    zu_eventbox_getfirstpos(box, &p[0], &p[1], &p[2]);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(p[1], -77.0f);
    EXPECT_EQ(p[2], -100.0f);
    int a[3];
    zu_eventbox_getang(box, &a[0], &a[1], &a[2]);
    EXPECT_EQ(a[1], 1024);
    EXPECT_EQ(zu_eventbox_getcollisionid(box), 0x11);
}

// The "Size" drag: a box grows along the drag's axis by the horizontal
// motion and never below 0; with every axis box cleared a box keeps its
// size, but a sphere's radius follows the motion whatever the axis. The
// window's other controls still work after the drag.
TEST_P(BaseedObjectTest, SizeDragGrowsTheBoxOrTheSphere)
{
    const struct {
        const char *name;
        int index; // 0 the box "door" (30, 30, 10), 1 the sphere "trap" (radius 20)
        bool clearaxes;
        int dx;
        std::vector<float> size; // the box's half sizes after
        float radius;            // the sphere's radius after
    } cases[] = {
        {"box along x", 0, false, 25, {55.0f, 30.0f, 10.0f}, 0.0f},
        {"box shrunk below 0", 0, false, -100, {0.0f, 30.0f, 10.0f}, 0.0f},
        {"box with no axis", 0, true, 25, {30.0f, 30.0f, 10.0f}, 0.0f},
        {"sphere with no axis", 1, true, 25, {}, 45.0f},
        {"sphere", 1, false, -5, {}, 15.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        zu_teventbox *box = zu_base_getindexedeventbox(base, c.index);
        if (c.index == 0)
            zu_eventbox_setsize(box, 30.0f, 30.0f, 10.0f);
        else
            zu_eventbox_setradius(box, 20.0f);
        if (c.clearaxes)
            for (const char *axis : {"Move x", "Move y", "Move z"}) {
                idle(2);
                clickon(axis);
            }
        idle(2);
        clickon("Size"); // Size
        middlestroke(c.dx);
        if (c.index == 0) typeat("Sizey", "33"); // Sizey typed after the drag
        closewindow();
        zu_baseed_eventboxproperty(base, c.index);
        EXPECT_FALSE(starved());
        box = zu_base_getindexedeventbox(base, c.index);
        if (c.index == 0) {
            float s[3];
            zu_eventbox_getsize(box, &s[0], &s[1], &s[2]);
            std::vector<float> expect = c.size;
            expect[1] = 33.0f;
            EXPECT_EQ((std::vector<float>{s[0], s[1], s[2]}), expect);
        } else {
            EXPECT_FLOAT_EQ(zu_eventbox_getradius(box), c.radius);
        }
        EXPECT_EQ(ptr_tbaseed.editmode, 0) << "the drag's view is gone";
    }
}

// "Move" and "Rotate" drag the stored position and the angles along the
// current axis; "Goto camera" puts the box at the base camera and
// "Locate" brings both cameras to it.
TEST_P(BaseedObjectTest, MoveRotateAndCameraButtons)
{
    idle(2);
    clickon("Move"); // Move, along x
    middlestroke(40);
    idle(2);
    clickon("Rotate"); // Rotate, along x
    middlestroke(-16);
    closewindow();
    zu_baseed_eventboxproperty(base, 0);
    zu_teventbox *box = zu_base_getindexedeventbox(base, 0);
    float p[3];
    zu_eventbox_getfirstpos(box, &p[0], &p[1], &p[2]);
    EXPECT_EQ((std::vector<float>{p[0], p[1], p[2]}), (std::vector<float>{40.0f, -30.0f, -100.0f}));
    int a[3];
    zu_eventbox_getang(box, &a[0], &a[1], &a[2]);
    EXPECT_EQ((std::vector<int>{a[0], a[1], a[2]}), (std::vector<int>{-16, 512, 0}));

    zu_base_setcamerapos(base, 7.0f, 8.0f, 9.0f);
    idle(2);
    clickon("Goto camera"); // Goto camera
    closewindow();
    zu_baseed_eventboxproperty(base, 1);
    zu_eventbox_getfirstpos(zu_base_getindexedeventbox(base, 1), &p[0], &p[1], &p[2]);
    EXPECT_EQ((std::vector<float>{p[0], p[1], p[2]}), (std::vector<float>{7.0f, 8.0f, 9.0f}));

    idle(2);
    clickon("Locate"); // Locate
    closewindow();
    zu_baseed_eventboxproperty(base, 0);
    float c[3];
    zu_base_getcamerapos(base, &c[0], &c[1], &c[2]);
    EXPECT_EQ((std::vector<float>{c[0], c[1], c[2]}), (std::vector<float>{40.0f, -30.0f, -100.0f}));
    EXPECT_EQ(ptr_tbaseed.camerapos[0], 40.0f);
    EXPECT_FALSE(starved());
}

// "Find floor" drops the box onto the floor below it, x and z kept; with
// no floor below it stays.
TEST_P(BaseedObjectTest, FindFloorDropsTheBox)
{
    for (bool floor : {true, false}) {
        SCOPED_TRACE(floor ? "floor" : "no floor");
        zu_base_free(base);
        base = zu_testbaseed::floorlevel(floor);
        zu_teventbox *box = zu_eventbox_new();
        zu_eventbox_setfirstpos(box, 100.0f, -500.0f, 50.0f);
        zu_base_inserteventbox(base, box);
        clickon("Find floor");
        closewindow();
        zu_baseed_eventboxproperty(base, 0);
        float p[3];
        zu_eventbox_getfirstpos(zu_base_getindexedeventbox(base, 0), &p[0], &p[1], &p[2]);
        EXPECT_EQ(p[0], 100.0f);
        EXPECT_NEAR(p[1], floor ? 0.0f : -500.0f, 1.5f);
        EXPECT_EQ(p[2], 50.0f);
    }
    EXPECT_FALSE(starved());
}

// "Copy field" takes a copy of the chosen box's field; choosing the box
// itself or cancelling keeps its own. "Edit field" left empty drops it.
TEST_P(BaseedObjectTest, FieldButtons)
{
    zu_tfield *own = zu_field_new();
    zu_field_insertkey(own, "mine", "1", "");
    zu_eventbox_setfield(zu_base_getindexedeventbox(base, 0), own);
    zu_tfield *theirs = zu_field_new();
    zu_field_insertkey(theirs, "theirs", "2", "");
    zu_eventbox_setfield(zu_base_getindexedeventbox(base, 1), theirs);
    for (const char *a : {"0", ""}) { // "door" itself, then a cancel
        answernow(a);
        idle(2);
        clickon("Copy field");
    }
    closewindow();
    zu_baseed_eventboxproperty(base, 0);
    EXPECT_EQ(zu_eventbox_getfield(zu_base_getindexedeventbox(base, 0)), own);
    answernow("1");
    idle(2);
    clickon("Copy field");
    closewindow();
    zu_baseed_eventboxproperty(base, 0);
    zu_tfield *copied = zu_eventbox_getfield(zu_base_getindexedeventbox(base, 0));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, theirs);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(copied, "theirs"), "2");
    EXPECT_EQ(zu_field_getkeyindex(copied, "mine"), -1);

    zu_eventbox_setfield(zu_base_getindexedeventbox(base, 1), zu_field_new());
    answernow("0"); // the field editor closes unopened
    idle(2);
    clickon("Edit field");
    closewindow();
    zu_baseed_eventboxproperty(base, 1);
    EXPECT_EQ(zu_eventbox_getfield(zu_base_getindexedeventbox(base, 1)), nullptr);
    EXPECT_FALSE(starved());
}

// The type check boxes: "Sphere" toggles between 1 and 0, "Cube" always
// gives 0.
TEST_P(BaseedObjectTest, EventboxCubeAndSphereBoxes)
{
    const struct {
        int start;
        std::vector<const char *> clicks;
        int type;
    } cases[] = {{0, {"Sphere"}, 1},         {0, {"Sphere", "Sphere"}, 0}, {0, {"Cube"}, 0},
                 {1, {"Cube"}, 0},           {1, {"Sphere"}, 0},           {1, {"Sphere", "Sphere"}, 1},
                 {0, {"Sphere", "Cube"}, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.clicks.size()));
        zu_teventbox *box = zu_base_getindexedeventbox(base, 0);
        zu_eventbox_settype(box, c.start);
        for (const char *k : c.clicks) {
            idle(2);
            clickon(k);
        }
        closewindow();
        zu_baseed_eventboxproperty(base, 0);
        EXPECT_EQ(zu_eventbox_gettype(zu_base_getindexedeventbox(base, 0)), c.type);
    }
    EXPECT_FALSE(starved());
}

// An "evb" file written by save and read by load: every edited field comes
// back, each load appends a box of its own; a cancelled selector writes
// nothing; a failed write keeps the old file and says so in red.
TEST_P(BaseedObjectTest, EventboxFilesRoundTrip)
{
    zu_teventbox *trap = zu_base_getindexedeventbox(base, 1);
    zu_tfield *field = zu_field_new();
    zu_field_insertkey(field, "damage", "12", "");
    zu_eventbox_setfield(trap, field);
    zu_eventbox_setang(trap, 10, 20, 30);
    EXPECT_EQ(zu_baseed_eventboxsave(base, 1, "trap.evb"), 1);
    answer("");
    EXPECT_EQ(zu_baseed_eventboxsave(base, 1, ""), 0);
    EXPECT_EQ(std::filesystem::directory_iterator(".") != std::filesystem::directory_iterator(), true);
    int files = 0;
    for (auto &e : std::filesystem::directory_iterator(".")) files += e.path().extension() == ".evb";
    EXPECT_EQ(files, 1) << "the cancelled save wrote nothing";

    answer("trap.evb");
    EXPECT_EQ(zu_baseed_eventboxload(base, ""), 1);
    EXPECT_EQ(zu_baseed_eventboxload(base, "trap.evb"), 1);
    ASSERT_EQ(zu_base_getnbeventbox(base), 4);
    for (int i : {2, 3}) {
        SCOPED_TRACE(i);
        zu_teventbox *b = zu_base_getindexedeventbox(base, i);
        EXPECT_NE(b, trap);
        EXPECT_STREQ(zu_eventbox_getname(b), "trap");
        EXPECT_EQ(zu_eventbox_gettype(b), 1);
        EXPECT_EQ(zu_eventbox_getcollisionid(b), 3);
        EXPECT_FLOAT_EQ(zu_eventbox_getradius(b), 20.0f);
        float p[3];
        zu_eventbox_getfirstpos(b, &p[0], &p[1], &p[2]);
        EXPECT_EQ(p[0], -50.0f);
        EXPECT_EQ(p[2], -300.0f);
        int a[3];
        zu_eventbox_getang(b, &a[0], &a[1], &a[2]);
        EXPECT_EQ(a[2], 30);
        ASSERT_NE(zu_eventbox_getfield(b), nullptr);
        EXPECT_NE(zu_eventbox_getfield(b), field);
        EXPECT_STREQ(zu_field_getnamedkeyvalue(zu_eventbox_getfield(b), "damage"), "12");
    }

    EXPECT_EQ(zu_baseed_eventboxload(base, "none.evb"), -1);
    EXPECT_EQ(zu_base_getnbeventbox(base), 4);

    zu_file_safehook = [](int step, int) { return step == ZU_FILE_SAFE_RENAME ? 1 : 0; };
    std::string old = readfile("trap.evb");
    zu_eventbox_setname(trap, "renamed");
    EXPECT_EQ(zu_baseed_eventboxsave(base, 1, "trap.evb"), -1);
    zu_file_safehook = nullptr;
    EXPECT_EQ(readfile("trap.evb"), old);
    bool isred = false;
    EXPECT_NE(lastline(&isred).find("cannot write trap.evb"), std::string::npos) << lastline();
    EXPECT_TRUE(isred);
    EXPECT_FALSE(starved());
}

// Insert puts the new box at the 3D cursor in cursor mode 1 and opens it
// (closed unedited, the window gives back the screen under it);
// copy gives a box with a field of its own at the drop point; delete takes
// index 2 as the third box and nothing at the count.
TEST_P(BaseedObjectTest, EventboxInsertCopyAndDelete)
{
    zu_baseed_setcursormode(1);
    zu_baseed_setcursorpos(11, -22, 33);
    paint();
    uint32_t before = screensum();
    closewindow();
    zu_baseed_eventboxinsert(base);
    EXPECT_EQ(screensum(), before) << zu_testdumpscreen("closed");
    ASSERT_EQ(zu_base_getnbeventbox(base), 3);
    zu_teventbox *made = zu_base_getindexedeventbox(base, 2);
    EXPECT_STREQ(zu_eventbox_getname(made), "No_name");
    float p[3];
    zu_eventbox_getfirstpos(made, &p[0], &p[1], &p[2]);
    EXPECT_EQ(p[0], 11.0f);
    EXPECT_EQ(p[1], -22.0f);
    EXPECT_EQ(p[2], 33.0f);

    zu_tfield *field = zu_field_new();
    zu_field_insertkey(field, "k", "v", "");
    zu_eventbox_setfield(zu_base_getindexedeventbox(base, 0), field);
    answer("0");
    closewindow();
    zu_baseed_eventboxcopy(base, -1);
    ASSERT_EQ(zu_base_getnbeventbox(base), 4);
    zu_teventbox *copy = zu_base_getindexedeventbox(base, 3);
    EXPECT_STREQ(zu_eventbox_getname(copy), "door");
    ASSERT_NE(zu_eventbox_getfield(copy), nullptr);
    EXPECT_NE(zu_eventbox_getfield(copy), field);
    zu_eventbox_getfirstpos(copy, &p[0], &p[1], &p[2]);
    EXPECT_EQ(p[0], 11.0f);

    zu_baseed_eventboxdelete(base, 4);
    EXPECT_EQ(zu_base_getnbeventbox(base), 4);
    zu_baseed_eventboxdelete(base, 2);
    ASSERT_EQ(zu_base_getnbeventbox(base), 3);
    EXPECT_EQ(zu_base_getindexedeventbox(base, 2), copy);
    answer("");
    zu_baseed_eventboxdelete(base, -1);
    EXPECT_EQ(zu_base_getnbeventbox(base), 3);
    EXPECT_FALSE(starved());
}

// ---- Bindings --------------------------------------------------------------------

// A null base from a script is reported with the module's file; the index
// reaches the command from the second argument.
TEST_P(BaseedObjectTest, BindingsReportNullBasesAndPassTheIndex)
{
    for (const char *op : {"zu_baseed_eventboxdelete", "zu_baseed_bundleproperty", "zu_baseed_deletebitmap"}) {
        SCOPED_TRACE(op);
        zu_twex *c = zu_testcall("Baseed", op, {zu_testpointer(nullptr), zu_testint(0)});
        zu_baseed_ginstall(c);
        zu_wex_callengine(c, 0);
        EXPECT_TRUE(consolhas("sources/zu_baseed", 6)) << lastline();
        zu_wex_free(c);
    }
    zu_twex *c = zu_testcall("Baseed", "zu_baseed_eventboxdelete", {zu_testpointer(base), zu_testint(1)});
    zu_baseed_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    ASSERT_EQ(zu_base_getnbeventbox(base), 1);
    EXPECT_STREQ(zu_eventbox_getname(zu_base_getindexedeventbox(base, 0)), "door");
    zu_wex_free(c);
}

INSTANTIATE_TEST_SUITE_P(Baseed, BaseedObjectTest, ZU_BASEED_TEST_SIZE);

} // namespace
