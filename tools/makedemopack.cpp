// Makes the bundled demo game's pack: usage makedemopack <pack> <settings.h>
// Writes the pack "velkoranzu_iphone.dsk" holding the compiled start-up
// script "init.wxc", and a header with the script's checksum. The script
// is put together instruction by instruction until the compiler exists.
#include "zu_tool.h"

#include "zu_dsp.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_filevirtual.h"
#include "zu_mem.h"
#include "zu_packfile.h"
#include "zu_settings.h"
#include "zu_wex.h"

#include <string>

namespace {

// The demo: a greeting on the console, then a box crossing the screen for
// 180 frames while it sinks slowly; main returns 1.
const int NBFRAME = 180;

void call(zu_twex *c, const char *operation) { zu_wex_addoperand(c, operation, ZU_WEX_IMMCALL, -1, -1.0f, 0); }

void number(zu_twex *c, int v)
{
    std::string text = std::to_string(v);
    zu_wex_addoperand(c, text.c_str(), ZU_WEX_IMMINT, v, (float)v, (uint32_t)v);
}

void real(zu_twex *c, const char *text, float v)
{
    zu_wex_addoperand(c, text, ZU_WEX_IMMFLOAT, (int)v, v, (uint32_t)(int)v);
}

void variable(zu_twex *c, const char *text, int index, int type)
{
    zu_wex_addoperand(c, text, index, type, (float)index, 0);
}

void label(zu_twex *c, const char *name, int address)
{
    zu_wex_addoperand(c, name, ZU_WEX_IMMLABEL, address, (float)address, 0);
}

zu_twex *demo(void)
{
    zu_twex *c = zu_wex_new("brimfold");
    int frame = zu_wex_addvariable(c, "frame", ZU_WEX_INT, 0);
    int y = zu_wex_addvariable(c, "y", ZU_WEX_FLOAT, 0);
    int x = ZU_WEX_REGISTERD(1);
    int line = 1;
    zu_wex_addlabel(c, "main");
    zu_wex_addinstruction(c, ZU_WEX_OPCALLCFUNCTION, line++);
    call(c, "zu_wextools_print");
    zu_wex_addoperand(c, "string::Brimfold demo: hello from init.wxc", ZU_WEX_IMMSTRING, 0, 0.0f, 0);
    zu_wex_addinstruction(c, ZU_WEX_OPMOV, line++);
    variable(c, "frame", frame, ZU_WEX_INT);
    number(c, 0);
    zu_wex_addinstruction(c, ZU_WEX_OPMOV, line++);
    variable(c, "y", y, ZU_WEX_FLOAT);
    real(c, "100.0", 100.0f);

    zu_wex_addlabel(c, "nextframe");
    int top = zu_wex_addinstruction(c, ZU_WEX_OPMOV, line);
    variable(c, "$d1", x, ZU_WEX_INT);
    variable(c, "frame", frame, ZU_WEX_INT);
    zu_wex_addinstruction(c, ZU_WEX_OPADD, line++);
    variable(c, "$d1", x, ZU_WEX_INT);
    number(c, 60);
    zu_wex_addinstruction(c, ZU_WEX_OPADD, line++);
    variable(c, "y", y, ZU_WEX_FLOAT);
    real(c, "0.5", 0.5f);
    zu_wex_addinstruction(c, ZU_WEX_OPCALLCFUNCTION, line++);
    call(c, "zu_screen_clear");
    zu_wex_addinstruction(c, ZU_WEX_OPCALLCFUNCTION, line++);
    call(c, "zu_screen_drawbox");
    variable(c, "$d1", x, ZU_WEX_INT);
    variable(c, "y", y, ZU_WEX_FLOAT);
    const int box[] = {40, 40, 255, 240, 160, 32, 0, 255, 255, 255, 255};
    for (int v : box)
        number(c, v);
    zu_wex_addinstruction(c, ZU_WEX_OPCALLCFUNCTION, line++);
    call(c, "zu_screen_flush");
    zu_wex_addinstruction(c, ZU_WEX_OPADD, line++);
    variable(c, "frame", frame, ZU_WEX_INT);
    number(c, 1);
    zu_wex_addinstruction(c, ZU_WEX_OPIFLOW, line++);
    variable(c, "frame", frame, ZU_WEX_INT);
    number(c, NBFRAME);
    label(c, "nextframe", top);
    zu_wex_addinstruction(c, ZU_WEX_OPEND, line++);
    number(c, 1);
    return c;
}

// The class as a "wxx" file's bytes, in a new block.
uint8_t *compiled(zu_twex *c, int *size)
{
    const char *name = "init.wxx";
    zu_filememory_directcreate(name);
    int file = -1;
    zu_file_open(name, &file, 0);
    zu_wex_savechunck(c, file);
    zu_file_close(file);
    void *bytes = nullptr;
    zu_filememory_getbuffer(name, &bytes, size);
    uint8_t *copy = static_cast<uint8_t *>(zu_mem_copyalloc(bytes, *size));
    zu_filememory_uninstall(name);
    return copy;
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
    if (argc < 3) {
        fputs("usage: makedemopack <pack> <settings.h>\n", stderr);
        return 2;
    }
    zu_twex *c = demo();
    int size = 0;
    uint8_t *wxx = compiled(c, &size);
    zu_wex_free(c);

    // Packed at level 2 and scrambled with the loader's key, same key both ways.
    std::string scrambled = std::string(argv[1]) + ".init.wxc";
    zu_packfile_save(scrambled.c_str(), "init.wxx", wxx, 2, size, ZU_WEX_LOADERKEY, 1);
    zu_mem_dealloc(wxx);
    zu_filevirtual_createopen(argv[1]);
    int added = zu_filevirtual_createaddfile(scrambled.c_str(), "init.wxc");
    zu_filevirtual_createclose();
    zu_file_kill(scrambled.c_str());
    if (added < 0) {
        fprintf(stderr, "makedemopack: %s not written\n", argv[1]);
        return 1;
    }

    // The checksum of the bytes the game reads from the pack.
    zu_filevirtual_install();
    zu_tfilevirtual *pack = zu_filevirtual_insert(argv[1], 0);
    uint8_t *init = readall("init.wxc", &size);
    zu_filevirtual_delete(pack);
    zu_filevirtual_uninstall();
    if (init == nullptr) {
        fprintf(stderr, "makedemopack: %s holds no init.wxc\n", argv[1]);
        return 1;
    }
    uint32_t crc = zu_dsp_getcrc(init, size);
    zu_mem_dealloc(init);

    FILE *out = fopen(argv[2], "w");
    if (out == nullptr) {
        perror(argv[2]);
        return 1;
    }
    fprintf(out, "// Made by makedemopack: checksum of init.wxc in the demo pack.\n");
    fprintf(out, "#define BRIMFOLD_DEMOINITCRC 0x%08xu\n", crc);
    return fclose(out) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) { return zu_tool_main(argc, argv, makedemopack); }
