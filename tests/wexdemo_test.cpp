// The demo game compiled from its Wex sources: the pack's init.wxc matches
// its checksum and loads with the loader's key, and its level's program
// holds the level's classes with the labels the frame runs. The pack maker
// fails the build with the compiler's lines when a source does not compile.
#include "zu_test.h"

#include "game_settings.h"
#include "zu_base.h"
#include "zu_dsp.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_filevirtual.h"
#include "zu_mem.h"
#include "zu_wex.h"
#include "zu_wextools.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string builddir = ZU_TEST_BUILD_DIR;

class WexDemoTest : public ZuDriverTest {
  protected:
    zu_tfilevirtual *pack = nullptr;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_filevirtual_install();
        zu_wex_install();
        zu_wextools_install();
        pack = zu_filevirtual_insert((builddir + "/velkoranzu_iphone.dsk").c_str(), 0);
    }
    void TearDown() override
    {
        if (pack != nullptr) zu_filevirtual_delete(pack);
        zu_wextools_uninstall();
        zu_wex_freeall();
        zu_filevirtual_uninstall();
        ZuDriverTest::TearDown();
    }
};

TEST_F(WexDemoTest, StartUpScriptMatchesItsChecksumAndLoads)
{
    ASSERT_NE(pack, nullptr);
    int size = zu_file_getsize("init.wxc");
    ASSERT_GT(size, 0);
    std::vector<uint8_t> bytes((size_t)size);
    int file = -1;
    zu_file_open("init.wxc", &file, 1);
    ASSERT_EQ(zu_file_read(file, bytes.data(), size), size);
    zu_file_close(file);
    EXPECT_EQ(zu_dsp_getcrc(bytes.data(), size), BRIMFOLD_DEMOINITCRC);
    zu_twex *game = zu_wextools_loadwex("init.wxc");
    ASSERT_NE(game, nullptr);
    EXPECT_STREQ(zu_wex_getclassname(game), "brimfold");
    EXPECT_GE(zu_wex_getlabeladress(game, "main"), 0);
    zu_wex_freelink(game);
}

// The level's program is a packed class file of the level's classes, one
// link group, each with the labels the life cycle and the frame look up.
TEST_F(WexDemoTest, LevelProgramHoldsTheLevelsClasses)
{
    ASSERT_NE(pack, nullptr);
    zu_tbase *base = zu_base_load("demo.wld");
    ASSERT_NE(base, nullptr);
    int size = 0;
    uint8_t *bytes = nullptr;
    zu_base_getwxz(base, &size, &bytes);
    ASSERT_GT(size, 0);
    zu_filememory_directinstall("base.wxz", bytes, size);
    zu_twex *program = zu_wex_load("base.wxz");
    zu_filememory_uninstall("base.wxz");
    zu_base_free(base);
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(zu_wex_getnblink(program), 2);
    const struct {
        const char *name;
        std::vector<const char *> labels;
    } classes[] = {{"base", {"install", "manage", "display3d", "display2d", "uninstall"}},
                   {"walker", {"install", "manage", "display3d"}}};
    for (int i = 0; i < 2; i++) {
        zu_twex *c = zu_wex_getlink(program, i);
        EXPECT_STREQ(zu_wex_getclassname(c), classes[i].name);
        for (const char *label : classes[i].labels)
            EXPECT_GE(zu_wex_getlabeladress(c, label), 0) << classes[i].name << "::" << label;
    }
    zu_wex_freelink(program);
}

// A source that does not compile, the start-up script's or a level class's,
// fails the pack with the compiler's lines and leaves no header behind.
TEST(WexDemoPack, CompileErrorFailsWithTheCompilersLines)
{
    namespace fs = std::filesystem;
    struct tcase {
        const char *what;
        std::vector<std::pair<const char *, const char *>> files;
        const char *failed;
    } cases[] = {
        {"start-up script",
         {{"init.wex", "include \"more.wex\"\nmain:\nend 1\n"}, {"more.wex", "while 1, ==, 1\n"}},
         "init.wex did not compile"},
        {"level class",
         {{"init.wex", "main:\nend 1\n"}, {"base.wex", "class base\nmanage:\nwhile 1, ==, 1\nend 0\n"}},
         "base.wex did not compile"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        fs::path folder = fs::temp_directory_path() / ("zu_demopack_" + std::to_string(getpid()));
        fs::create_directories(folder);
        for (const auto &f : c.files)
            std::ofstream(folder / f.first) << f.second;
        std::string command = builddir + "/makedemopack " + (folder / "pack.dsk").string() + " " +
                              (folder / "settings.h").string() + " " + folder.string() + " 2>&1";
        FILE *p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string output;
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p) != nullptr)
            output += buffer;
        int status = pclose(p);
        EXPECT_NE(status, 0);
        EXPECT_NE(output.find("Error: 'while' used without 'wend'"), std::string::npos) << output;
        EXPECT_NE(output.find(c.failed), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(folder / "settings.h"));
        EXPECT_FALSE(fs::exists(folder / "pack.dsk"));
        fs::remove_all(folder);
    }
}

} // namespace
