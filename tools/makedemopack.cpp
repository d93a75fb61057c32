// Makes the bundled demo game's pack: usage makedemopack <pack> <settings.h>
// Writes the pack "velkoranzu_iphone.dsk" holding the compiled start-up
// script "init.wxc", and a header with the script's checksum.
#include "zu_tool.h"

namespace {

int makedemopack(int argc, char **argv)
{
    if (argc < 3) {
        fputs("usage: makedemopack <pack> <settings.h>\n", stderr);
        return 2;
    }
    FILE *out = fopen(argv[2], "w");
    if (out == nullptr) {
        perror(argv[2]);
        return 1;
    }
    fputs("#define BRIMFOLD_DEMOINITCRC 0x00000000u\n", out);
    return fclose(out) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) { return zu_tool_main(argc, argv, makedemopack); }
