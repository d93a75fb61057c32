// The options store: laid down in its fixed order with defaults and
// controls, completed around a stored file, applied, and stable when
// updated again.
#include "zu_test.h"

#include "zu_eng3d.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_profile.h"
#include "zu_velkoran.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

// Checks how the options store is built, merged with a saved file and applied to the engine. Each
// test starts the kernel through its install call, reads the store back from the system module and
// compares it with one table of expected names, values and controls. Some tests first write an
// options file into the scratch folder. Others change a value in the live store and run the update
// to see it reach the debug mode, profiler, welding size or log. The store is fetched after
// install, and every test ends with the matching uninstall.
struct toption {
    const char *name;
    const char *value;
    const char *control;
};

// Row order matters, since row i is compared with key i of the store. The dashed rows are
// separators that exist as real keys with empty value and control, so they count towards the 57.
// Controls are compared letter for letter, which is why both spellings, "int1limit(0,2)" and
// "int1limit,0,2", must stay as they are. Adding an option changes this size, the loop in
// expecttable and the counts and indexes in the tests below.
const toption defaults[57] = {
    {"velkoran_startupscreen", "0,0,32,\"\"", "string"},
    {"velkoran_debug", "1", "list(0,1,2)"},
    {"velkoran_profiler", "1", "bool"},
    {"velkoran_logfile", "0", "bool"},
    {"velkoran_viewmode", "0", "list(0,1,2)"},
    {"velkoran_pack", "5", "int1limit(0,5)"},
    {"velkoran_dithering", "1", "bool"},
    {"velkoran_quantization", "10", "int1limit(0,64)"},
    {"---------- 0 ----------", "", ""},
    {"render_hardwarerender", "1", "bool"},
    {"render_hardwarestaticgeom", "1", "bool"},
    {"render_hardwaredynamicgeom", "1", "bool"},
    {"render_mode", "zbuffer", "list(zbuffer,wireframe)"},
    {"render_texturemipmap", "1", "bool"},
    {"render_texturelimit", "2048", "list(0,64,128,256,512,1024,2048)"},
    {"render_multichannel", "1", "bool"},
    {"render_farclipping", "32767", "int1limit(17,8388352)"},
    {"render_fov", "2048", "int1limit(256,3000)"},
    {"render_facebuffer", "4096", "int1limit(100,10000000)"},
    {"render_backgroundcolor", "255,0,0,0", "color"},
    {"render_shadow", "1", "bool"},
    {"render_highquality", "0", "bool"},
    {"---------- 1 ----------", "", ""},
    {"baseeditor_fastrendering", "1", "bool"},
    {"baseeditor_edgedface", "1", "bool"},
    {"baseeditor_displaygrid", "1", "bool"},
    {"baseeditor_displaycollision", "1", "bool"},
    {"baseeditor_displaypath", "1", "bool"},
    {"baseeditor_displaypathfind", "1", "bool"},
    {"baseeditor_displayeventbox", "1", "bool"},
    {"baseeditor_displaylight", "1", "bool"},
    {"baseeditor_animateactor", "0", "bool"},
    {"---------- 2 ----------", "", ""},
    {"importer_optimizationlevel", "2", "int1limit,0,2"},
    {"importer_welding", "1", "bool"},
    {"importer_weldingsize", "32", "int1limit,1,16777216"},
    {"importer_skindepth", "0", "int1"},
    {"importer_ngonify", "2", "int1limit(0,2)"},
    {"importer_octree", "1", "bool"},
    {"importer_center", "xyz", "list(no,xyz,y,pivot)"},
    {"importer_scale", "256", "int1limit(1,99999)"},
    {"importer_texturecompression", "rgb", "list(rgb,paletted,zutc,dct,vq)"},
    {"importer_lightraytracing", "1", "bool"},
    {"importer_lightradiosity", "0", "bool"},
    {"importer_fastradiosity", "1", "bool"},
    {"importer_radiosityiteration", "1", "int1limit(1,99)"},
    {"importer_radiosityradius", "4", "int1limit(1,99999)"},
    {"importer_radiosityattenuation", "32", "int1limit(1,256)"},
    {"importer_cameraspeed", "256", "int1limit(0,65536)"},
    {"importer_quaternionspeed", "256", "int1limit(0,65536)"},
    {"importer_morphspeed", "256", "int1limit(0,65536)"},
    {"importer_ambientlight", "255,0,0,0", "color"},
    {"importer_releaselight", "1", "bool"},
    {"importer_smoothlight", "1", "bool"},
    {"importer_forcenormal", "0", "bool"},
    {"importer_releasefirstframe", "0", "bool"},
    {"---------- 3 ----------", "", ""},
};

using tkey = std::tuple<std::string, std::string, std::string>;

// Copies the texts into strings rather than keeping pointers, so a snapshot taken before an update
// still holds the old content afterwards. Comparing two snapshots also compares the order of the
// keys.
std::vector<tkey> keys(zu_tfield *field)
{
    std::vector<tkey> out;
    for (int i = 0; i < zu_field_getnbkey(field); i++)
        out.emplace_back(zu_field_getindexedkeyname(field, i), zu_field_getindexedkeyvalue(field, i),
                         zu_field_getindexedkeycontrol(field, i));
    return out;
}

// The table's 57 entries, with fov holding the given value.
void expecttable(zu_tfield *store, const char *fov)
{
    // Keys past index 56 are not looked at here; the callers check the total and any extra keys
    // themselves.
    for (int i = 0; i < 57; i++) {
        const toption &o = defaults[i];
        bool isfov = strcmp(o.name, "render_fov") == 0;
        EXPECT_STREQ(zu_field_getindexedkeyname(store, i), o.name) << i;
        EXPECT_STREQ(zu_field_getindexedkeyvalue(store, i), isfov ? fov : o.value) << o.name;
        // A stored entry brings its own control along with its value. The test files save
        // render_fov with an empty control, so a fov of "1500" goes with "", while the default
        // "2048" keeps "int1limit(256,3000)".
        EXPECT_STREQ(zu_field_getindexedkeycontrol(store, i), isfov && strcmp(fov, "2048") != 0 ? "" : o.control)
            << o.name;
    }
}

using VelkoranOptionTest = ZuDriverTest;

TEST_F(VelkoranOptionTest, EmptyStoreBecomesTheTable)
{
    zu_velkoran_install(ZU_VELKORAN_EMBEDDEDGAME);
    zu_tfield *store = zu_sys_getfield();
    ASSERT_EQ(zu_field_getnbkey(store), 57);
    expecttable(store, "2048");
    zu_velkoran_uninstall();
}

// A normal start in a scratch folder that may hold an options file.
class VelkoranStoredOptionTest : public ZuFolderTest {
  protected:
    // Has to run before install, which is when the saved file is read. Entries are saved in the
    // order given, so a test can choose an order that differs from the table's.
    static void store(std::initializer_list<toption> entries)
    {
        zu_tfield *f = zu_field_new();
        for (const toption &o : entries)
            zu_field_insertkey(f, o.name, o.value, o.control);
        zu_field_save(f, "velkoran.fld");
        zu_field_free(f);
    }
};

TEST_F(VelkoranStoredOptionTest, StoredFileIsCompletedAndStable)
{
    // render_fov belongs to the table and only replaces that row's value, while my_key is unknown
    // to it and is added behind: 57 + 1 = 58 keys, with my_key at index 57.
    store({{"render_fov", "1500", ""}, {"my_key", "mine", "string"}});
    EXPECT_EQ(zu_velkoran_install(0), 1); // a normal start reads the file
    zu_tfield *store = zu_sys_getfield();
    // Stops the test on a wrong count, because the lookups below rely on index 57 existing.
    ASSERT_EQ(zu_field_getnbkey(store), 58);
    expecttable(store, "1500");
    EXPECT_STREQ(zu_field_getindexedkeyname(store, 57), "my_key");
    EXPECT_STREQ(zu_field_getindexedkeyvalue(store, 57), "mine");

    std::vector<tkey> once = keys(store);
    // Install has already completed the store, so a second update must neither add the table again
    // nor move or change a key.
    zu_velkoran_updateoption();
    // The update works on the same store object, so a pointer fetched before it can still be used.
    EXPECT_EQ(zu_sys_getfield(), store);
    EXPECT_EQ(keys(store), once);
    zu_velkoran_uninstall();
}

TEST_F(VelkoranStoredOptionTest, NamelessKeyGoesRightAfterTheTable)
{
    // The nameless key is saved after my_key on purpose: it must still come first behind the
    // table, at index 57, and push my_key to 58. render_fov merges into its row, so the total is
    // 57 + 2 = 59.
    store({{"my_key", "mine", ""}, {"", "x", ""}, {"render_fov", "1500", ""}});
    zu_velkoran_install(0);
    zu_tfield *store = zu_sys_getfield();
    ASSERT_EQ(zu_field_getnbkey(store), 59);
    EXPECT_STREQ(zu_field_getindexedkeyname(store, 57), "");
    EXPECT_STREQ(zu_field_getindexedkeyname(store, 58), "my_key");
    zu_velkoran_uninstall();
}

TEST_F(VelkoranOptionTest, AppliedOptions)
{
    zu_velkoran_install(ZU_VELKORAN_EMBEDDEDGAME);
    zu_tfield *store = zu_sys_getfield();
    // Each row changes one option and lists the full state expected after the update, so a side
    // effect on another setting shows too. For the debug values 7 and -1, outside list(0,1,2), the
    // mode set before the update must survive; before is 0 or 2 there, so that falling back to the
    // default 1 would be noticed.
    const struct {
        const char *name;
        const char *value; // written as is, the way a stored file holds it
        int before;        // debug mode before the update
        int debug;         // and after it
        int profiler;
        float welding;
    } cases[] = {
        {"velkoran_debug", "2", 1, 2, 1, 0.125f},
        {"velkoran_debug", "0", 1, 0, 1, 0.125f},
        {"velkoran_debug", "7", 0, 0, 1, 0.125f},
        {"velkoran_debug", "-1", 2, 2, 1, 0.125f},
        {"velkoran_profiler", "0", 1, 1, 0, 0.125f},
        {"importer_weldingsize", "512", 1, 1, 1, 2.0f},
        {"importer_weldingsize", "999999", 1, 1, 1, 256.0f},
    };
    for (const auto &c : cases) {
        zu_sys_setdebugmode(c.before);
        // A copy is needed because the next line overwrites the very text this pointer leads to.
        std::string saved = zu_field_getnamedkeyvalue(store, c.name);
        strcpy(zu_field_getnamedkeyvalue(store, c.name), c.value);
        zu_velkoran_updateoption();
        EXPECT_EQ(zu_sys_getdebugmode(), c.debug) << c.name << "=" << c.value;
        EXPECT_EQ(zu_profile_isenabled(), c.profiler) << c.name << "=" << c.value;
        // The applied size is the stored number divided by 256: 32 gives 0.125 and 512 gives 2.0.
        // 999999 is first held to 65536, which gives 256.0. These fractions are exact in a float,
        // so a plain equality test is enough.
        EXPECT_EQ(zu_eng3d_getweldingsize(), c.welding) << c.name << "=" << c.value;
        zu_sys_setdebugmode(1);
        // Puts the option back so that the next row starts from the defaults in everything but its
        // own key.
        zu_field_setnamedkeyvalue(store, c.name, saved.c_str());
    }
    // The welding size is written back in its whole form.
    strcpy(zu_field_getnamedkeyvalue(store, "importer_weldingsize"), "999999");
    zu_velkoran_updateoption();
    // The limit reaches the store as well as the engine: the text "999999" is replaced by the
    // limited number, written undivided.
    EXPECT_STREQ(zu_field_getnamedkeyvalue(store, "importer_weldingsize"), "65536");

    zu_sys_setdebugmode(1);
    zu_velkoran_uninstall();
}

TEST_F(VelkoranOptionTest, LogOptionTurnsTheLogOn)
{
    zu_velkoran_install(ZU_VELKORAN_EMBEDDEDGAME);
    zu_field_setnamedkeyvalue(zu_sys_getfield(), "velkoran_logfile", "1");
    // The test relies on the update, not on the changed text alone, to switch the log on.
    zu_velkoran_updateoption();
    EXPECT_EQ(zu_sys_islogenabled(), 1);
    // The log is switched off before it is cleared, and both come before uninstall, so the log
    // state does not carry over into later tests.
    zu_sys_disablelog();
    zu_sys_clearlog();
    zu_velkoran_uninstall();
}

} // namespace
