// The base editor's paths on a real level: the key window's whole-number
// rule, keys edited, inserted and deleted through the lists, the path
// window, "pth" files and the tessellation's distance dialog.
#include "zu_testbaseed.h"
#include "zu_testbaseedscene.h"
#include "zu_testbaseedwindow.h"

#include "zu_base.h"
#include "zu_file.h"
#include "zu_path.h"
#include "zu_wex.h"

#include <filesystem>

namespace {

struct tkey {
    float x, y, z;
    int ax, ay, az;
    bool operator==(const tkey &o) const
    {
        return x == o.x && y == o.y && z == o.z && ax == o.ax && ay == o.ay && az == o.az;
    }
};
std::ostream &operator<<(std::ostream &s, const tkey &k)
{
    return s << "(" << k.x << ", " << k.y << ", " << k.z << " | " << k.ax << ", " << k.ay << ", " << k.az << ")";
}

class BaseedPathTest : public ZuBaseedWindowTest {
  protected:
    zu_tbase *base = nullptr;

    void SetUp() override
    {
        ZuBaseedWindowTest::SetUp();
        openwindow = zu_baseed_pathwindow;
        base = zu_testbaseed::markedlevel();
        ASSERT_NE(base, nullptr);
        ASSERT_STREQ(zu_path_getname(zu_base_getindexedpath(base, 0)), "patrol");
    }
    void TearDown() override
    {
        zu_file_safehook = nullptr;
        if (base != nullptr) zu_base_free(base);
        ZuBaseedWindowTest::TearDown();
    }

    zu_tpath *patrol() { return zu_base_getindexedpath(base, 0); }
    static tkey keyof(zu_tpath *path, int i)
    {
        tkey k{};
        zu_path_getkey(path, i, &k.x, &k.y, &k.z, &k.ax, &k.ay, &k.az);
        return k;
    }
    static std::vector<tkey> keys(zu_tpath *path)
    {
        std::vector<tkey> v;
        for (int i = 0; i < zu_path_getnbkey(path); i++)
            v.push_back(keyof(path, i));
        return v;
    }
};

// ---- Key window ------------------------------------------------------------------

// The key window holds whole numbers: the first change made in it stores
// the position truncated toward zero; angles stay within 0..8191; a window
// closed without a change leaves the fractions.
TEST_P(BaseedPathTest, KeyWindowKeepsWholeNumbers)
{
    const struct {
        const char *name;
        tkey start;
        const char *control; // typed into; none when null
        const char *text;
        tkey stored;
    } cases[] = {
        {"angle edit truncates", {10.75f, -3.5f, 0.0f, 1, 2, 3}, "Angx", "100", {10.0f, -3.0f, 0.0f, 100, 2, 3}},
        {"below one", {-0.9f, 2.99f, 1000000.5f, 0, 0, 0}, "Posx", "-5", {-5.0f, 2.0f, 1000000.0f, 0, 0, 0}},
        {"y typed", {7.25f, 8.5f, -9.75f, 0, 0, 0}, "Posy", "-40", {7.0f, -40.0f, -9.0f, 0, 0, 0}},
        {"8191 stays", {0.0f, 0.0f, 0.0f, 0, 0, 0}, "Angz", "8191", {0.0f, 0.0f, 0.0f, 0, 0, 8191}},
        {"above the range", {0.0f, 0.0f, 0.0f, 0, 0, 0}, "Angy", "9000", {0.0f, 0.0f, 0.0f, 0, 8191, 0}},
        {"no change", {10.75f, -3.5f, 0.5f, 4, 5, 6}, nullptr, "", {10.75f, -3.5f, 0.5f, 4, 5, 6}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        zu_path_setkey(patrol(), 1, c.start.x, c.start.y, c.start.z, c.start.ax, c.start.ay, c.start.az);
        tkey other = keyof(patrol(), 2);
        auto *screen = static_cast<uint16_t *>(zu_screen_getbuffer());
        for (int i = 0; i < width * height; i++)
            screen[i] = (uint16_t)(i * 40503u);
        uint32_t before = this->screen();
        if (c.control != nullptr) typeat(c.control, c.text);
        closewindow();
        zu_baseed_pathkeyproperty(base, 0, 1);
        EXPECT_EQ(keyof(patrol(), 1), c.stored);
        EXPECT_EQ(keyof(patrol(), 2), other);
        // Unedited, the window gives back the screen under it.
        if (c.control == nullptr) {
            EXPECT_EQ(this->screen(), before) << zu_testdumpscreen("closed");
        }
    }
    EXPECT_FALSE(starved());
}

// Chosen through both lists, a key gets the base camera's place and turn
// from "Goto camera", and "Locate" puts both cameras on it.
TEST_P(BaseedPathTest, KeyChosenFromTheListsGoesToTheCamera)
{
    zu_base_setcamerapos(base, 120.5f, -30.0f, -410.0f);
    zu_base_setcameraang(base, 100, 2000, 0);
    answer("0"); // "patrol"
    answer("2"); // "Key 2"
    idle(2);
    clickon("Goto camera"); // Goto camera
    closewindow();
    zu_baseed_pathkeyproperty(base, -1, -1);
    EXPECT_FALSE(starved());
    EXPECT_EQ(keyof(patrol(), 2), (tkey{120.5f, -30.0f, -410.0f, 100, 2000, 0}));
    EXPECT_EQ(ptr_tbaseed.camerapos[0], 120.5f);
    EXPECT_EQ(ptr_tbaseed.cameraang[1], 2000);

    zu_path_setkey(patrol(), 0, 5.0f, 6.0f, 7.0f, 0, 0, 0);
    idle(2);
    clickon("Locate"); // Locate
    closewindow();
    zu_baseed_pathkeyproperty(base, 0, 0);
    float x = 0, y = 0, z = 0;
    zu_base_getcamerapos(base, &x, &y, &z);
    EXPECT_EQ(x, 5.0f);
    EXPECT_EQ(y, 6.0f);
    EXPECT_EQ(z, 7.0f);
    EXPECT_EQ(ptr_tbaseed.camerapos[2], 7.0f);
    EXPECT_FALSE(starved());
}

// The key window's drags: Move adds the motion to the key's whole-number
// position along the axis, Rotate to its angle, wrapping past 8191 to the
// low 13 bits.
TEST_P(BaseedPathTest, KeyDragsMoveAndTurnTheKey)
{
    zu_path_setkey(patrol(), 1, 0.75f, -10.0f, -150.0f, 8180, 0, 0);
    idle(2);
    clickon("Move"); // Move, along x
    middlestroke(30);
    idle(2);
    clickon("Rotate"); // Rotate, along x
    middlestroke(20);
    closewindow();
    zu_baseed_pathkeyproperty(base, 0, 1);
    EXPECT_FALSE(starved());
    EXPECT_EQ(keyof(patrol(), 1), (tkey{30.0f, -10.0f, -150.0f, 8, 0, 0}));
}

// The path window's Move drags every key; "Cursor cast" in cursor mode 1
// and "Goto camera" move every key so that key 0 lies there.
TEST_P(BaseedPathTest, PathWindowMovesEveryKey)
{
    std::vector<tkey> old = keys(patrol());
    auto shifted = [&](float dx, float dy, float dz) {
        std::vector<tkey> v = old;
        for (tkey &k : v) {
            k.x += dx;
            k.y += dy;
            k.z += dz;
        }
        return v;
    };
    idle(2);
    clickon("Move"); // Move, along x
    middlestroke(25);
    closewindow();
    zu_baseed_pathproperty(base, 0);
    EXPECT_EQ(keys(patrol()), shifted(25.0f, 0.0f, 0.0f));

    zu_baseed_setcursormode(1);
    zu_baseed_setcursorpos(0, 0, 0);
    idle(2);
    clickon("Cursor cast"); // Cursor cast
    closewindow();
    zu_baseed_pathproperty(base, 0);
    EXPECT_EQ(keys(patrol()), shifted(60.0f, 10.0f, 150.0f));

    zu_base_setcamerapos(base, 100.0f, 0.0f, 0.0f);
    idle(2);
    clickon("Goto camera"); // Goto camera
    closewindow();
    zu_baseed_pathproperty(base, 0);
    EXPECT_EQ(keys(patrol()), shifted(160.0f, 10.0f, 150.0f));
    EXPECT_EQ(ptr_tbaseed.camerapos[0], 100.0f);
    EXPECT_FALSE(starved());
}

// A key index outside the path, or a cancelled key list, opens nothing.
TEST_P(BaseedPathTest, KeyOutsideThePathOpensNothing)
{
    std::vector<tkey> before = keys(patrol());
    zu_baseed_pathkeyproperty(base, 0, 3);
    zu_baseed_pathkeyproperty(base, 1, 0);
    answer("");
    zu_baseed_pathkeyproperty(base, 0, -1);
    EXPECT_EQ(keys(patrol()), before);
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    EXPECT_FALSE(starved());
}

// ---- Key insert and delete ---------------------------------------------------------

// The insert list offers one entry per key and "Key last": that appends,
// the entry of key 0 puts the new key first; the new key stands at the
// drop point turned like the camera.
TEST_P(BaseedPathTest, InsertKeyBeforeTheChosenKeyOrLast)
{
    zu_baseed_setcursormode(1);
    zu_baseed_setcursorpos(1, 2, 3);
    ptr_tbaseed.cameraang[0] = 40;
    ptr_tbaseed.cameraang[1] = 50;
    ptr_tbaseed.cameraang[2] = 60;
    std::vector<std::string> rows;
    idle(2);
    step([&] {
        for (int i = 0; i < ptr_twinbox.nbselect; i++)
            rows.emplace_back(ptr_twinbox.ptrselect[i].text);
    });
    tplace list = placed(640, 412);
    click(list.closex, list.closey);
    zu_baseed_pathinsertkey(base, 0);
    EXPECT_EQ(rows, (std::vector<std::string>{"Key 0", "Key 1", "Key 2", "Key last"}));
    EXPECT_EQ(zu_path_getnbkey(patrol()), 3);

    std::vector<tkey> old = keys(patrol());
    const tkey made{1.0f, 2.0f, 3.0f, 40, 50, 0};
    answer("3");
    closewindow();
    zu_baseed_pathinsertkey(base, 0);
    ASSERT_EQ(zu_path_getnbkey(patrol()), 4);
    EXPECT_EQ(keyof(patrol(), 3), made);
    EXPECT_EQ(keyof(patrol(), 0), old[0]);

    answer("0");
    closewindow();
    zu_baseed_pathinsertkey(base, 0);
    ASSERT_EQ(zu_path_getnbkey(patrol()), 5);
    EXPECT_EQ(keyof(patrol(), 0), made);
    EXPECT_EQ(keyof(patrol(), 1), old[0]);
    EXPECT_FALSE(starved());
}

// Delete goes on while more than one key is left: on three keys it lets
// two go and then ends; on one key it opens no list.
TEST_P(BaseedPathTest, DeleteKeysDownToOne)
{
    std::vector<tkey> old = keys(patrol());
    for (int i = 0; i < 3; i++)
        answer("0");
    zu_baseed_pathdeletekey(base, 0);
    EXPECT_EQ(keys(patrol()), (std::vector<tkey>{old[2]}));
    EXPECT_EQ(zu_winbox_getnbanswer(), 1) << "no third list";
    zu_baseed_pathdeletekey(base, 0);
    EXPECT_EQ(zu_winbox_getnbanswer(), 1);
    zu_winbox_clearanswer();
    EXPECT_EQ(zu_path_getnbkey(patrol()), 1);
    EXPECT_FALSE(starved());
}

// ---- Paths ---------------------------------------------------------------------------

// "Distance max" kept at 50: keys 150 apart get one key in every gap, 80
// apart none; a typed distance counts.
TEST_P(BaseedPathTest, TessellateAsksTheDistance)
{
    const struct {
        float spacing;
        const char *answer;
        int keys;
    } cases[] = {{150.0f, "", 5}, {80.0f, "", 3}, {80.0f, "40", 5}, {80.0f, "41", 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.spacing) + " " + c.answer);
        zu_tpath *path = zu_path_new();
        zu_path_setname(path, "line");
        for (int k = 0; k < 3; k++) {
            zu_path_insertkey(path, k);
            zu_path_setkey(path, k, c.spacing * (float)k, 0.0f, 0.0f, 0, 0, 0);
        }
        zu_base_insertpath(base, path);
        int index = zu_base_getpathindex(base, path);
        answer(c.answer);
        zu_baseed_pathtessellate(base, index);
        zu_tpath *after = zu_base_getindexedpath(base, index);
        ASSERT_EQ(zu_path_getnbkey(after), c.keys);
        if (c.keys == 5) {
            EXPECT_EQ(keyof(after, 1).x, c.spacing / 2.0f);
        }
        zu_base_deletepath(base, index);
    }
    EXPECT_FALSE(starved());
}

// A saved "pth" file loads back over the path of the same name in its own
// slot; a cancelled selector writes nothing; a failed write keeps the old
// file and says so in red.
TEST_P(BaseedPathTest, PathFilesRoundTrip)
{
    zu_path_setanimationspeed(patrol(), 300);
    zu_path_setkey(patrol(), 1, 0.5f, -10.25f, -150.0f, 10, 20, 8191);
    std::vector<tkey> saved = keys(patrol());
    answer("0");
    answer("patrol.pth");
    EXPECT_EQ(zu_baseed_pathsave(base, -1, ""), 1);
    answer("");
    EXPECT_EQ(zu_baseed_pathsave(base, 0, ""), 0);
    int files = 0;
    for (auto &e : std::filesystem::directory_iterator("."))
        files += e.path().extension() == ".pth";
    EXPECT_EQ(files, 1);

    zu_tpath *other = zu_path_new();
    zu_path_setname(other, "second");
    zu_base_insertpath(base, other);
    zu_path_move(patrol(), 1000.0f, 0.0f, 0.0f);
    zu_path_setanimationspeed(patrol(), 1);
    answer("patrol.pth");
    EXPECT_EQ(zu_baseed_pathload(base, ""), 1);
    ASSERT_EQ(zu_base_getnbpath(base), 2);
    EXPECT_STREQ(zu_path_getname(zu_base_getindexedpath(base, 0)), "patrol");
    EXPECT_EQ(zu_base_getindexedpath(base, 1), other);
    EXPECT_EQ(keys(patrol()), saved);
    EXPECT_EQ(zu_path_getanimationspeed(patrol()), 300);

    std::string old = readfile("patrol.pth");
    zu_path_move(patrol(), 1.0f, 0.0f, 0.0f);
    zu_file_safehook = [](int step, int) { return step == ZU_FILE_SAFE_RENAME ? 1 : 0; };
    EXPECT_EQ(zu_baseed_pathsave(base, 0, "patrol.pth"), -1);
    zu_file_safehook = nullptr;
    EXPECT_EQ(readfile("patrol.pth"), old);
    bool isred = false;
    EXPECT_NE(lastline(&isred).find("cannot write patrol.pth"), std::string::npos) << lastline();
    EXPECT_TRUE(isred);
    EXPECT_EQ(zu_baseed_pathload(base, "absent.pth"), -1);
    EXPECT_EQ(zu_base_getnbpath(base), 2);
    EXPECT_FALSE(starved());
}

// Insert makes a second "New path" beside one of that name, and leaves a
// path whose name was emptied alone, with speed 256 and one key at the
// drop point; the path window renames it and sets
// its speed through the typed controls, and "Locate" takes the cameras to
// key 0.
TEST_P(BaseedPathTest, InsertAndThePathWindow)
{
    zu_baseed_setcursormode(1);
    zu_baseed_setcursorpos(-7, 8, 9);
    ptr_tbaseed.cameraang[0] = 11;
    ptr_tbaseed.cameraang[1] = 12;
    zu_path_setname(patrol(), "");
    closewindow();
    zu_baseed_pathinsert(base);
    closewindow();
    zu_baseed_pathinsert(base);
    ASSERT_EQ(zu_base_getnbpath(base), 3);
    EXPECT_EQ(zu_path_getnbkey(patrol()), 3) << "the unnamed path stays";
    for (int i : {1, 2}) {
        zu_tpath *p = zu_base_getindexedpath(base, i);
        EXPECT_STREQ(zu_path_getname(p), "New path");
        EXPECT_EQ(zu_path_getanimationspeed(p), 256);
        EXPECT_EQ(keys(p), (std::vector<tkey>{{-7.0f, 8.0f, 9.0f, 11, 12, 0}}));
    }

    typeat("Name", "gate");
    typeat("Animation speed", "512");
    idle(2);
    clickon("Locate"); // Locate
    closewindow();
    zu_baseed_pathproperty(base, 2);
    EXPECT_FALSE(starved());
    zu_tpath *renamed = zu_base_getindexedpath(base, 2);
    EXPECT_STREQ(zu_path_getname(renamed), "gate");
    EXPECT_EQ(zu_path_getanimationspeed(renamed), 512);
    EXPECT_STREQ(zu_path_getname(zu_base_getindexedpath(base, 1)), "New path");
    float x = 0, y = 0, z = 0;
    zu_base_getcamerapos(base, &x, &y, &z);
    EXPECT_EQ(x, -7.0f);
    EXPECT_EQ(z, 9.0f);
}

// Import makes "New path" from a scene's camera keys and opens it; a scene
// without camera keys, a file that is no scene or a cancel adds nothing.
TEST_P(BaseedPathTest, ImportTakesTheCameraKeysOfAScene)
{
    zu_tscn3d *plain = boxes(1, "plain");
    ASSERT_EQ(zu_scn3d_save(plain, "plain.scn"), 0);
    zu_scn3d_insertcameraanimangle(plain, 0, 10.0f, 20.0f, 30.0f, 1, 2, 3);
    zu_scn3d_insertcameraanimangle(plain, 1, 40.0f, 50.0f, 60.0f, 4, 5, 6);
    ASSERT_EQ(zu_scn3d_getnbcameraanim(plain), 2);
    ASSERT_EQ(zu_scn3d_save(plain, "flight.scn"), 0);
    zu_scn3d_free(plain);
    writefile("junk.scn", "not a scene");
    for (const char *a : {"", "plain.scn", "junk.scn"}) {
        answer(a);
        zu_baseed_pathimport(base);
    }
    EXPECT_EQ(zu_base_getnbpath(base), 1);
    answer("flight.scn");
    closewindow();
    zu_baseed_pathimport(base);
    ASSERT_EQ(zu_base_getnbpath(base), 2);
    zu_tpath *made = zu_base_getindexedpath(base, 1);
    EXPECT_STREQ(zu_path_getname(made), "New path");
    EXPECT_EQ(zu_path_getanimationspeed(made), 256);
    EXPECT_EQ(keys(made), (std::vector<tkey>{{10.0f, 20.0f, 30.0f, 1, 2, 3}, {40.0f, 50.0f, 60.0f, 4, 5, 6}}));
    EXPECT_FALSE(starved());
}

// The binding of the key window takes the path from its second argument
// and the key from its third; a null base is reported.
TEST_P(BaseedPathTest, KeyPropertyBindingTakesPathThenKey)
{
    zu_path_setkey(patrol(), 2, 60.5f, -10.0f, -150.0f, 0, 0, 0);
    typeat("Angy", "77");
    closewindow();
    zu_twex *c = zu_testcall("Baseed", "zu_baseed_pathkeyproperty",
                             {zu_testpointer(base), zu_testint(0), zu_testint(2)});
    zu_baseed_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    zu_wex_free(c);
    EXPECT_FALSE(starved());
    EXPECT_EQ(keyof(patrol(), 2), (tkey{60.0f, -10.0f, -150.0f, 0, 77, 0}));

    c = zu_testcall("Baseed", "zu_baseed_pathdelete", {zu_testpointer(nullptr), zu_testint(0)});
    zu_baseed_ginstall(c);
    zu_wex_callengine(c, 0);
    bool found = false;
    for (const std::string &l : zu_test_consollines(6))
        found |= l.find("sources/zu_baseed") != std::string::npos;
    EXPECT_TRUE(found) << lastline();
    zu_wex_free(c);
    EXPECT_EQ(zu_base_getnbpath(base), 1);
}

INSTANTIATE_TEST_SUITE_P(Baseed, BaseedPathTest, ZU_BASEED_TEST_SIZE);

} // namespace
