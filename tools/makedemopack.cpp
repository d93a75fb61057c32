// Makes the bundled demo game's pack:
//   makedemopack <pack> <settings.h> <game folder>
// Compiles the game's sources (<game folder>/init.wex and the files it
// includes) with the engine's compiler into "init.wxc", packed and
// scrambled with the loader's key, writes the pack "velkoranzu_iphone.dsk"
// holding it, and a header with the script's checksum. A compile error
// fails the build with the compiler's lines.
#include "zu_tool.h"

#include "zu_dsp.h"
#include "zu_file.h"
#include "zu_filevirtual.h"
#include "zu_mem.h"
#include "zu_settings.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_winbox.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The console lines printed since the console was installed, to stderr.
void printconsole(void)
{
    char text[ZU_WINBOX_CONSOLWIDTH + 1];
    for (int i = 0; i < ZU_WINBOX_CONSOLNBLINE; i++) {
        text[0] = 0;
        zu_winbox_getconsolline(i, text, nullptr);
        if (text[0] != 0) fprintf(stderr, "%s\n", text);
    }
}

// The whole of a file as the file layer reads it.
uint8_t *readall(const char *name, int *size)
{
    *size = zu_file_getsize(name);
    if (*size <= 0) return nullptr;
    uint8_t *bytes = static_cast<uint8_t *>(zu_mem_alloc(*size));
    int file = -1;
    zu_file_open(name, &file, 1);
    int n = zu_file_read(file, bytes, *size);
    zu_file_close(file);
    if (n == *size) return bytes;
    zu_mem_dealloc(bytes);
    return nullptr;
}

int makedemopack(int argc, char **argv)
{
    if (argc < 4) {
        fputs("usage: makedemopack <pack> <settings.h> <game folder>\n", stderr);
        return 2;
    }
    // The pack records names as given: the sources are read from the game
    // folder and the compiled class is made in a scratch folder, both under
    // relative names, so that every clone builds the same bytes.
    std::string packpath = std::filesystem::absolute(argv[1]).string();
    std::string settings = std::filesystem::absolute(argv[2]).string();
    std::string scratch = packpath + ".XXXXXX";
    if (mkdtemp(scratch.data()) == nullptr) {
        perror(scratch.c_str());
        return 1;
    }
    std::string previous = std::filesystem::current_path().string();
    zu_winbox_install();
    zu_wex_install();
    zu_wextools_install();
    const char *compiled = "init.wxx";
    const char *scrambled = "init.wxc";
    zu_wextools_setflag(0);
    zu_file_setcurrentdirectory(argv[3]);
    zu_wextools_includewex("init.wex");
    zu_file_setcurrentdirectory(scratch.c_str());
    zu_wextools_compilewex(compiled);
    int failed = zu_wextools_getnberrorfound() != 0 || zu_file_getsize(compiled) <= 0;
    // Packed at level 2 and scrambled with the loader's key, same key both ways.
    if (!failed && zu_wextools_packwxc(scrambled, compiled, ZU_WEX_LOADERKEY, 1) != 0) failed = 1;
    zu_file_kill(compiled);
    if (failed) {
        printconsole();
        fprintf(stderr, "makedemopack: %s/init.wex did not compile\n", argv[3]);
        zu_file_kill(scrambled);
        zu_file_setcurrentdirectory(previous.c_str());
        rmdir(scratch.c_str());
        return 1;
    }
    zu_wex_freeall();
    zu_wextools_uninstall();
    zu_winbox_uninstall();

    int size = 0;
    zu_filevirtual_createopen(packpath.c_str());
    int added = zu_filevirtual_createaddfile(scrambled, "init.wxc");
    zu_filevirtual_createclose();
    zu_file_kill(scrambled);
    zu_file_setcurrentdirectory(previous.c_str());
    rmdir(scratch.c_str());
    if (added < 0) {
        fprintf(stderr, "makedemopack: %s not written\n", argv[1]);
        return 1;
    }

    // The checksum of the bytes the game reads from the pack.
    zu_filevirtual_install();
    zu_tfilevirtual *pack = zu_filevirtual_insert(packpath.c_str(), 0);
    uint8_t *init = readall("init.wxc", &size);
    zu_filevirtual_delete(pack);
    zu_filevirtual_uninstall();
    if (init == nullptr) {
        fprintf(stderr, "makedemopack: %s holds no init.wxc\n", argv[1]);
        return 1;
    }
    uint32_t crc = zu_dsp_getcrc(init, size);
    zu_mem_dealloc(init);

    FILE *out = fopen(settings.c_str(), "w");
    if (out == nullptr) {
        perror(settings.c_str());
        return 1;
    }
    fprintf(out, "// Made by makedemopack: checksum of init.wxc in the demo pack.\n");
    fprintf(out, "#define BRIMFOLD_DEMOINITCRC 0x%08xu\n", crc);
    return fclose(out) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) { return zu_tool_main(argc, argv, makedemopack); }
