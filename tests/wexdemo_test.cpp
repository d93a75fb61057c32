// The demo game compiled from its Wex sources: the pack's init.wxc matches
// its checksum, loads with the loader's key, prints its lines, presents a
// frame per turn with its boxes drawn, and main returns 1. The pack maker
// fails the build with the compiler's lines when a source does not compile.
#include "zu_test.h"

#include "game_settings.h"
#include "zu_dsp.h"
#include "zu_file.h"
#include "zu_filevirtual.h"
#include "zu_mem.h"
#include "zu_screen.h"
#include "zu_wex.h"
#include "zu_wextools.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string builddir = ZU_TEST_BUILD_DIR;

// The screen the script draws on, and what each flush showed.
constexpr int W = 320, H = 480;
std::vector<uint16_t> screen;
int nbflush = 0;
uint16_t lastbox = 0; // the first box's top-left pixel when the last frame was shown

int32_t countflush(void)
{
    nbflush++;
    lastbox = screen[(size_t)(100 + 179 / 2) * W + 60 + 179];
    return 0;
}

class WexDemoTest : public ZuDriverTest {
  protected:
    tscreen saved{};
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_filevirtual_install();
        zu_wex_install();
        zu_wextools_install();
        screen.assign((size_t)W * H, 0);
        saved = ptr_tscreen;
        ptr_tscreen.current.sizex = W;
        ptr_tscreen.current.sizey = H;
        ptr_tscreen.buffer = screen.data();
    }
    void TearDown() override
    {
        ptr_tscreen = saved;
        zu_wextools_uninstall();
        zu_wex_freeall();
        zu_filevirtual_uninstall();
        ZuDriverTest::TearDown();
    }
};

TEST_F(WexDemoTest, CompiledDemoRunsFromThePack)
{
    zu_tfilevirtual *pack = zu_filevirtual_insert((builddir + "/velkoranzu_iphone.dsk").c_str(), 0);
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
    zu_filevirtual_delete(pack);
    ASSERT_NE(game, nullptr);
    zu_wex_registerintfunction(game, "zu_screen_flush", countflush);
    nbflush = 0;
    EXPECT_EQ(zu_wex_execute(game, zu_wex_getlabeladress(game, "main"), 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 1);
    EXPECT_EQ(nbflush, 180);
    EXPECT_EQ(lastbox >> 11, 240 >> 3); // the warm box, red 240
    std::vector<std::string> lines = zu_test_consollines(2);
    EXPECT_EQ(lines[0], "Brimfold demo: hello from init.wxc");
    EXPECT_EQ(lines[1], "Brimfold demo: frames drawn:180");
    zu_wex_freelink(game);
}

TEST(WexDemoPack, CompileErrorFailsWithTheCompilersLines)
{
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("zu_demopack_" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "init.wex") << "include \"more.wex\"\nmain:\nend 1\n";
    std::ofstream(folder / "more.wex") << "while 1, ==, 1\n";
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
    EXPECT_NE(output.find("did not compile"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(folder / "settings.h"));
    fs::remove_all(folder);
}

} // namespace
