// The base editor's small level objects driven through their windows on a
// real level: the bundle window (crunch, raw load and save, the size that
// only shows), the event box window (sizes, type, collision id typed and
// clicked), "evb" files and the lists that pick an object.
#include "zu_testbaseed.h"
#include "zu_testbaseedscene.h"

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

constexpr int BACKSPACE = 0x2A, ENTER = 0x28;

class BaseedObjectTest : public ZuBaseedSceneTest {
  protected:
    zu_tbase *base = nullptr;

    void SetUp() override
    {
        ZuBaseedSceneTest::SetUp();
        base = zu_testbaseed::markedlevel();
        ASSERT_NE(base, nullptr);
    }
    void TearDown() override
    {
        zu_file_safehook = nullptr;
        if (base != nullptr) zu_base_free(base);
        ZuBaseedSceneTest::TearDown();
    }

    // A control at (ux, uy) units of a window whose client area is w x h
    // units, as the toolkit lays it out at the default place.
    struct twindow {
        tplace p;
    };
    twindow window(int w, int h) const { return {placed(2 * w + 2, 2 * h + 2)}; }
    void clickat(const twindow &w, int ux, int uy) { click(w.p.ux + 2 * ux + 6, w.p.uy + 2 * uy + 6); }
    // Types a number into the int input at (ux, uy): the old text is wiped.
    void typeat(const twindow &w, int ux, int uy, const std::string &text)
    {
        idle(2);
        clickat(w, ux, uy);
        idle(2);
        for (int i = 0; i < 12; i++)
            key(BACKSPACE);
        type(text);
        key(ENTER);
    }
    void close(const twindow &w)
    {
        idle(2);
        click(w.p.closex, w.p.closey);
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
    twindow w = window(300, 38);
    int packedmethod = -1, packedsize = -1;
    typeat(w, 95, 27, "3");
    step([&] {
        packedmethod = zu_base_getbundlecrunch(base, index);
        zu_txarray *cells = base->bundle.get();
        packedsize = cells != nullptr ? static_cast<tbundle *>(zu_xarray_getcell(cells, index, 0))->packedsize : -1;
    });
    typeat(w, 95, 27, "0");
    answer("out.bin");
    idle(2);
    clickat(w, 278, 26);
    close(w);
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
        twindow w = window(300, 38);
        answer(c.answer);
        idle(2);
        clickat(w, 256, 26);
        close(w);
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
    twindow w = window(300, 38);
    typeat(w, 53, 27, "12");
    close(w);
    zu_baseed_bundleproperty(base, index);
    EXPECT_EQ(zu_base_getbundlesize(base, index), 100);
    EXPECT_EQ(bundlebytes(index), pattern(100));

    writefile("keep.bin", "old file");
    zu_file_safehook = [](int step, int) { return step == ZU_FILE_SAFE_RENAME ? 1 : 0; };
    answer("keep.bin");
    idle(2);
    clickat(w, 278, 26);
    close(w);
    zu_baseed_bundleproperty(base, index);
    zu_file_safehook = nullptr;
    EXPECT_EQ(readfile("keep.bin"), "old file");
    bool isred = false;
    EXPECT_NE(lastline(&isred).find("cannot write keep.bin"), std::string::npos) << lastline();
    EXPECT_TRUE(isred);

    int empty = zu_base_insertbundle(base, "nothing");
    answer("never.bin");
    idle(2);
    clickat(w, 278, 26);
    close(w);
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
    twindow w = window(300, 38);
    close(w);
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
// edit; a size keeps the radius the length of the half sizes.
TEST_P(BaseedObjectTest, EventboxWindowEditsTheBoxThroughItsControls)
{
    paint();
    uint32_t before = screensum();
    twindow w = window(305, 67);
    typeat(w, 79, 19, "250"); // Sizex
    typeat(w, 79, 43, "40");  // Sizez
    typeat(w, 2, 31, "-77");  // Posy
    typeat(w, 130, 31, "1024"); // Angy
    answer("0x11");
    idle(2);
    clickat(w, 244, 42); // Id
    close(w);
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
    EXPECT_EQ(screensum(), before) << zu_testdumpscreen("closed");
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
        twindow w = window(305, 67);
        for (const char *k : c.clicks) {
            idle(2);
            clickat(w, 259, std::string(k) == "Cube" ? 19 : 29);
        }
        close(w);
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

// Insert puts the new box at the 3D cursor in cursor mode 1 and opens it;
// copy gives a box with a field of its own at the drop point; delete takes
// index 2 as the third box and nothing at the count.
TEST_P(BaseedObjectTest, EventboxInsertCopyAndDelete)
{
    zu_baseed_setcursormode(1);
    zu_baseed_setcursorpos(11, -22, 33);
    twindow w = window(305, 67);
    close(w);
    zu_baseed_eventboxinsert(base);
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
    close(w);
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
