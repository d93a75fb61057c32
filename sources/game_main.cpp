// Brimfold: the host program's game. The device shell calls game_main on
// the application's main thread once launching has finished; the game's
// logic is the compiled start-up script "init.wxc" in the game's pack.
#include "game_settings.h"
#include "program_options.h"
#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_dsp.h"
#include "zu_file.h"
#include "zu_filevirtual.h"
#include "zu_mem.h"
#include "zu_settings.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_winbox.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

const char *const gamepack = "velkoranzu_iphone.dsk";
const char *const startupscript = "init.wxc";

// A 32-bit number written in decimal or as 0x and hexadecimal digits,
// nothing before or after it.
bool parsecrc(const char *text, uint32_t *value)
{
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    if (*text == 0) return false;
    uint64_t n = 0;
    for (; *text != 0; text++) {
        int digit = *text >= '0' && *text <= '9'                 ? *text - '0'
                    : base == 16 && *text >= 'a' && *text <= 'f' ? *text - 'a' + 10
                    : base == 16 && *text >= 'A' && *text <= 'F' ? *text - 'A' + 10
                                                                 : -1;
        if (digit < 0) return false;
        n = n * (uint64_t)base + (uint64_t)digit;
        if (n > 0xFFFFFFFFull) return false;
    }
    *value = (uint32_t)n;
    return true;
}

// The checksum the start-up script must have: the build's setting, or the
// bundled demo script's when the build sets none; BRIMFOLD_INITCRC in the
// environment overrides both. False for a setting that is not a 32-bit
// number: the game must not start on a check it cannot make. The value is
// never printed.
bool expectedcrc(uint32_t *crc)
{
    const char *text = getenv("BRIMFOLD_INITCRC");
    if (text == nullptr || *text == 0) text = BRIMFOLD_INITCRC_SETTING;
    *crc = BRIMFOLD_DEMOINITCRC;
    return *text == 0 || parsecrc(text, crc);
}

// The loader's key may be replaced at run time, as it may be at build time.
void applyloaderkey()
{
    const char *key = getenv("BRIMFOLD_LOADERKEY");
    if (key != nullptr && *key != 0) zu_wex_setloaderkey(key);
}

// The engine's own CRC of a whole file; 0 for a missing or empty file.
uint32_t filecrc(const char *name)
{
    int size = zu_file_getsize(name);
    if (size <= 0) return 0;
    uint8_t *buffer = static_cast<uint8_t *>(zu_mem_alloc(size));
    int file = -1;
    zu_file_open(name, &file, 1);
    int n = zu_file_read(file, buffer, size);
    zu_file_close(file);
    uint32_t crc = n == size ? zu_dsp_getcrc(buffer, size) : 0;
    zu_mem_dealloc(buffer);
    return crc;
}

void banner()
{
    int blue = zu_bitmap_pixelconvert24to16(0, 0, 127);
    zu_winbox_printcolorconsol("Velkoran Zu 3d game engine", blue);
    zu_winbox_printcolorconsol(ZU_VELKORAN_COPYRIGHT, blue);
    tstr line;
    snprintf(line, sizeof line, "%.200s - %.200s - %s - %s", zu_velkoran_getname(), zu_driver_getmachinename(),
             __DATE__, __TIME__);
    zu_winbox_printconsol(line);
    zu_winbox_printconsol("");
    zu_winbox_printcolorconsol("Starting Brimfold...", 0xFFFF);
}

const char *const usage = "usage: brimfold [command line] [--resources DIR] [--documents DIR] [--screen WxH]\n"
                          "  Runs the game whose pack velkoranzu_iphone.dsk lies in the resource folder (default: the\n"
                          "  program's own folder); the command line is handed to the game.\n"
                          "  --resources DIR  the resource folder\n"
                          "  --documents DIR  the folder for saved games\n"
                          "  --screen WxH     the device's screen in points (default 320x480)\n"
                          "  --help           this text\n";

// One clear line for a game that cannot start, on standard error only; the
// engine still comes down in order and the host ends with a failure status.
int fail(const char *text)
{
    fprintf(stderr, "%s\n", text);
    fflush(stderr);
    return 1;
}

// Something of that name is there, readable or not: a file of any size
// the file layer sees, or a disk entry such as an empty file or a folder.
bool present(const char *name)
{
    struct stat st;
    return zu_file_getsize(name) > 0 || stat(name, &st) == 0;
}

// How far the game has come: what a quit must take down.
bool driverstarted = false;
bool engineinstalled = false;

// The application was asked to quit while the game runs: from inside the
// input pump, the script is abandoned where it stands and everything goes
// down as after the script's end.
void quitgame(void)
{
    if (engineinstalled) {
        zu_filevirtual_delete(zu_filevirtual_getnamedfilevirtual(gamepack));
        zu_velkoran_uninstall();
        engineinstalled = false;
    }
    if (driverstarted) {
        zu_driver_stop(zu_driver_getexternplugin());
        driverstarted = false;
    }
    fputs("Brimfold: stopped, the engine is down\n", stderr);
}

// Mounts the pack, checks and runs the start-up script, unmounts the pack.
int rungame()
{
    int status = 0;
    uint32_t expected = 0;
    if (!expectedcrc(&expected))
        return fail("Brimfold: the setting BRIMFOLD_INITCRC is not a 32-bit number (decimal or 0x and hexadecimal "
                    "digits)");
    zu_tfilevirtual *pack = zu_filevirtual_insert(gamepack, 0);
    uint32_t crc = filecrc(startupscript);
    if (pack == nullptr) {
        if (present(gamepack))
            status = fail("Brimfold: the game pack \"velkoranzu_iphone.dsk\" in the resource folder is not a readable "
                          "pack (damaged, cut short, empty or not a file)");
        else
            status = fail("Brimfold: the game pack \"velkoranzu_iphone.dsk\" was not found in the resource folder");
    } else if (crc != expected) {
        if (zu_file_getsize(startupscript) == 0)
            status = fail("Brimfold: the game pack holds no start-up script \"init.wxc\"");
        else
            status = fail("Brimfold: the start-up script \"init.wxc\" does not match its expected checksum");
    } else {
        zu_twex *game = zu_wextools_loadwex(startupscript);
        if (game != nullptr) {
            zu_wex_execute(game, zu_wex_getlabeladress(game, "main"), 0, 0.0f, nullptr);
            // The script answers 0 when its game could not run (a level it
            // could not read or install); the reason is on the console.
            if (zu_wex_islastrunerror())
                status = fail("Brimfold: the start-up script ended by a run-time error");
            else if (zu_wex_getvariabledresult() == 0)
                status = fail("Brimfold: the start-up script reported that the game could not run (main answered 0)");
            zu_wex_free(game);
        } else {
            status = fail("Brimfold: the start-up script \"init.wxc\" could not be loaded");
        }
    }
    zu_filevirtual_delete(zu_filevirtual_getnamedfilevirtual(gamepack));
    return status;
}

} // namespace

int game_main(int argc, char **argv)
{
    // Asked for the usage, or given a word that is no option of ours: the
    // game is not played.
    int asked = zu_program_options(argc, argv, "brimfold", usage);
    if (asked >= 0) return asked;
    zu_texternplugin *table;
    if (argc >= 2)
        table = zu_driver_start(argv[1], 1048576, argv[0]);
    else if (argc == 1)
        table = zu_driver_start(nullptr, 1048576, argv[0]);
    else
        table = zu_driver_start(nullptr, 1048576, nullptr);
    zu_driver_setexternplugin(table);
    driverstarted = true;
    zu_driver_setquithandler(quitgame);
    int status = 0;
    if (zu_velkoran_install(ZU_VELKORAN_EMBEDDEDGAME) != 0) {
        engineinstalled = true;
        // The game runs without memory checks.
        zu_sys_setdebugmode(0);
        banner();
        applyloaderkey();
        status = rungame();
    }
    zu_driver_setquithandler(nullptr);
    engineinstalled = false;
    driverstarted = false;
    zu_velkoran_uninstall();
    zu_driver_stop(zu_driver_getexternplugin());
    return status;
}
