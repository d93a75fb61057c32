// Makes the in-program pack: usage makefilebuffer <output .cpp>
// Writes the pack's bytes as the definition of zu_velkoran_filebuffer.
#include "zu_tool.h"
#include "zu_velkoran.h"

namespace {

int makefilebuffer(int argc, char **argv)
{
    if (argc < 2) {
        fputs("usage: makefilebuffer <output.cpp>\n", stderr);
        return 2;
    }
    FILE *out = fopen(argv[1], "w");
    if (out == nullptr) {
        perror(argv[1]);
        return 1;
    }
    fputs("#include \"zu_velkoran.h\"\n\nalignas(4) extern const uint8_t "
          "zu_velkoran_filebuffer[ZU_VELKORAN_FILEBUFFERSIZE] = {};\n",
          out);
    return fclose(out) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) { return zu_tool_main(argc, argv, makefilebuffer); }
