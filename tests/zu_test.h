// Shared test helpers: a fixture that runs each test between driver start
// and stop, and readers of what the engine printed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#if defined(ZU_ASAN)
#include <sanitizer/asan_interface.h>
#endif

#include "zu_driver.h"
#include "zu_filememory.h"
#include "zu_filevirtual.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_wex.h"
#include "zu_winbox.h"
#include "../platform/zu_platform.h"

// Installs the toolkit from the in-program pack, mounted only for the
// install: the toolkit counts as installed, and keeps its console ring,
// once its skin is loaded. 0, or -1 when the skin's logo is missing.
inline int zu_test_installtoolkit()
{
    const char *name = "velkoran_filebuffer.dsk";
    zu_filevirtual_install();
    zu_filememory_directinstall(name, zu_velkoran_getfilebufferpointer(), zu_velkoran_getfilebuffersize());
    zu_tfilevirtual *pack = zu_filevirtual_insert(name, 0);
    int result = zu_winbox_install();
    zu_filevirtual_delete(pack);
    zu_filememory_uninstall(name);
    zu_filevirtual_uninstall();
    return result;
}

// Starts the driver (first heap of 1 MiB) around every test, with the
// console ring installed so that printed lines can be read back.
class ZuDriverTest : public ::testing::Test {
  protected:
    zu_texternplugin *table = nullptr;
    void SetUp() override
    {
        table = zu_driver_start(nullptr, 0x100000, "zu_tests");
        zu_driver_setexternplugin(table);
        zu_sys_install();
        zu_winbox_install();
    }
    void TearDown() override
    {
        zu_winbox_uninstall();
        zu_driver_stop(table);
        // Some fixtures turn the free lists off to count blocks; the mode
        // outlives the driver, and the next test expects the default.
        zu_mem_usefreelist();
    }
};

// A scratch folder made current for the test; removed afterwards with
// whatever the test left in it. Any fixture can have one:
// ZuInFolder<ZuWinboxTest>.
template <class Base> class ZuInFolder : public Base {
  protected:
    std::string folder;
    std::filesystem::path previous;
    void SetUp() override
    {
        Base::SetUp();
        char name[] = "/tmp/zu_testXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
        Base::TearDown();
    }
};

using ZuFolderTest = ZuInFolder<ZuDriverTest>;

// A scratch file name of this test's own: CTest runs tests side by side,
// and a fixed name in the shared temporary folder lets one test read or
// remove another's file.
inline std::string zu_test_tempfile(const std::string &suffix)
{
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info == nullptr ? "zu_test" : std::string(info->test_suite_name()) + "." + info->name();
    for (char &c : name)
        if (c == '/') c = '_';
    return testing::TempDir() + name + "." + std::to_string(getpid()) + suffix;
}

// Tests run the device without a GL drawing surface; this starts the
// device's screen again with one, at the given screen bounds.
inline void zu_test_startsurface(int width = 320, int height = 480)
{
    zu_driver_stopscreen();
    zu_platform_setscreenbounds(width, height);
    zu_platform_testsurface(1);
    zu_driver_startscreen();
    zu_platform_testsurface(0);
}

// Temporaries of saves of a file left in its folder: the names that begin
// with the file's own name and ".tmp".
inline int zu_test_temporaries(const std::filesystem::path &file)
{
    std::filesystem::path where = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    std::string prefix = file.filename().string() + ".tmp";
    int n = 0;
    std::error_code error;
    for (const auto &e : std::filesystem::directory_iterator(where, error))
        n += e.path().filename().string().rfind(prefix, 0) == 0;
    return n;
}

// The newest n console lines, oldest first.
inline std::vector<std::string> zu_test_consollines(int n)
{
    std::vector<std::string> lines;
    char text[ZU_WINBOX_CONSOLWIDTH + 1];
    for (int i = ZU_WINBOX_CONSOLNBLINE - n; i < ZU_WINBOX_CONSOLNBLINE; i++) {
        zu_winbox_getconsolline(i, text, nullptr);
        lines.emplace_back(text);
    }
    return lines;
}

// A class with one engine call of the named operation and the given
// argument operands; bind the operation, then zu_wex_callengine(c, 0).
struct zu_testarg {
    const char *text;
    int reference;
    int intvalue;
    float floatvalue;
    uint32_t pointer;
};

inline zu_testarg zu_testint(int v) { return {"int", ZU_WEX_IMMINT, v, (float)v, (uint32_t)v}; }
inline zu_testarg zu_testfloat(float v) { return {"float", ZU_WEX_IMMFLOAT, (int)v, v, (uint32_t)(int)v}; }
inline zu_testarg zu_testpointer(const void *p) { return {"pointer", ZU_WEX_IMMLONG, 0, 0.0f, zu_addr32(p)}; }
inline zu_testarg zu_teststring(const char *literal) { return {literal, ZU_WEX_IMMSTRING, 0, 0.0f, 0}; }
// Register $d<n>, $f<n> or $a<n> as an out-parameter.
inline zu_testarg zu_testregister(char kind, int n)
{
    int index = 3 * n + (kind == 'd' ? 0 : kind == 'f' ? 1 : 2);
    return {kind == 'd' ? "$d" : kind == 'f' ? "$f" : "$a", index, kind == 'f' ? 1 : kind == 'd' ? 0 : 2, 0.0f, 0};
}

inline zu_twex *zu_testcall(const char *classname, const char *operation, std::initializer_list<zu_testarg> args)
{
    zu_twex *c = zu_wex_new(classname);
    zu_wex_addinstruction(c, 0, 1);
    zu_wex_addoperand(c, operation, ZU_WEX_IMMCALL, -1, -1.0f, 0);
    for (const zu_testarg &a : args)
        zu_wex_addoperand(c, a.text, a.reference, a.intvalue, a.floatvalue, a.pointer);
    return c;
}

inline uint32_t zu_testregistervalue(int index) { return ptr_twexcontainer.variable[index].value; }

// One engine call: the class, its operations bound by install, run from 0
// and freed.
template <typename I>
void zu_testrun(const char *classname, const char *operation, std::initializer_list<zu_testarg> args, I install)
{
    zu_twex *c = zu_testcall(classname, operation, args);
    install(c);
    zu_wex_callengine(c, 0);
    zu_wex_free(c);
}

// Engine calls from scripts, one class each; a class kept alive keeps the
// result registers between the calls.
class ZuScriptCallTest : public ZuDriverTest {
  protected:
    zu_twex *keep = nullptr;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        keep = zu_wex_new("keep");
    }
    void TearDown() override
    {
        zu_wex_free(keep);
        ZuDriverTest::TearDown();
    }
    // The float a call left in the script's result register n.
    float freg(int n)
    {
        uint32_t w = zu_testregistervalue(3 * n + 1);
        float f;
        memcpy(&f, &w, 4);
        return f;
    }
};

// Lets a test look at memory the memory manager keeps poisoned (freed
// blocks, headers) in sanitizer builds.
inline void zu_test_unpoison(const void *p, size_t n)
{
#if defined(ZU_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
#endif
}
