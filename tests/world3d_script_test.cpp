// Worlds from scripts: a class compiled by the engine's compiler saves and
// loads a world with user callbacks of the native registry, which the
// binding hands the world and the file through the parameter slots; an
// address outside the registry and a null world are reported.
#include "zu_testwex.h"

#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_plugin.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

#include <string>
#include <vector>

namespace {

// Compiles and runs two short scripts that call the world functions, and checks what comes back as
// the script's end value, in userread and on the console. SetUp registers writernative and
// readernative; the first script looks their addresses up by name and hands them to save and load,
// which call them back with the file in a parameter slot. The value 1234 thus travels from
// writernative through script.wld and readernative into userread.
int userread = 0;

int32_t writernative(void)
{
    int file = zu_plugin_callbackgetintparameter(1);
    if (zu_plugin_callbackgetvoidparameter(0) == nullptr) return -1;
    zu_filechunck_writeint(file, 1234);
    return 0;
}

int32_t readernative(void)
{
    int file = zu_plugin_callbackgetintparameter(1);
    zu_filechunck_readint(file, &userread);
    return 0;
}

class World3dScriptTest : public ZuWexToolsTest {
  protected:
    void SetUp() override
    {
        ZuWexToolsTest::SetUp();
        zu_plugin_callbackinsert("test_worldwriter", reinterpret_cast<zu_tpluginfunction>(writernative));
        zu_plugin_callbackinsert("test_worldreader", reinterpret_cast<zu_tpluginfunction>(readernative));
        // The variable outlives each test's fixture, so a value read by an earlier test is cleared
        // here.
        userread = 0;
    }
};

TEST_F(World3dScriptTest, ScriptSavesAndLoadsWithRegistryCallbacks)
{
    int32_t n = zu_testrunwexfile({
        "dim writer,long",
        "dim reader,long",
        "dim w,long",
        "dim r,long",
        "dim n,int",
        "writer = zu_plugin_callbackgetnamedfunction(\"string::test_worldwriter\")",
        "reader = zu_plugin_callbackgetnamedfunction(\"string::test_worldreader\")",
        "w = zu_world3d_createemptyworld3d()",
        "zu_world3d_save w, \"string::script.wld\", writer",
        "r = zu_world3d_load(\"string::script.wld\", reader)",
        "n = zu_world3d_getnbsector(r) * 10 + zu_world3d_getnbmaterial3d(r)",
        "zu_world3d_free w",
        "zu_world3d_free r",
        "end n",
    });
    // One sector times 10 plus one material of the empty world gives 11.
    EXPECT_EQ(n, 11);
    EXPECT_EQ(userread, 1234);
}

TEST_F(World3dScriptTest, AddressesOutsideTheRegistryAndNullWorldsAreReported)
{
    zu_winbox_printconsol("-");
    int32_t n = zu_testrunwexfile({
        "dim bad,long",
        "dim w,long",
        "dim n,int",
        "bad = 4660",
        "w = zu_world3d_new(\"string::w\")",
        "n = zu_world3d_save(w, \"string::bad.wld\", bad)",
        "zu_world3d_free w",
        "w = 0",
        "n = n * 10 + zu_world3d_getnbsector(w)",
        "end n",
    });
    // The refused save gives -1 and the null world counts 0 sectors: -1 * 10 + 0 = -10.
    EXPECT_EQ(n, -10);
    // The marker and two reports of five lines each make eleven, so the second report starts at
    // lines[6].
    std::vector<std::string> lines = zu_test_consollines(11);
    EXPECT_EQ(lines[0], "-");
    EXPECT_EQ(lines[1], "Wex execution error detected:");
    EXPECT_EQ(lines[4], "  Error C file:\"sources/zu_world3d\"");
    EXPECT_EQ(lines[6], "Wex execution error detected:");
    EXPECT_EQ(zu_file_getsize("bad.wld"), 0);
}

} // namespace
