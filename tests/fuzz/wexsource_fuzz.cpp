// Reads arbitrary bytes as a script source: its lines through every line
// reader (from a file and from memory, 8-bit and 16-bit), and whole with
// its includes and imports expanded. Every reader moves on at each line and
// every line is a terminated text of its cell.
// Input: the bytes themselves.
#include "zu_fuzz.h"

#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_winbox.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <typename C> void checkline(const C *line)
{
    int n = 0;
    while (n < ZU_STRSIZE && line[n] != 0)
        n++;
    if (n >= ZU_STRSIZE) abort();
}

// Reads every line until the reader says the end; it must move on at each.
template <typename C, typename F> void everyline(int size, F read)
{
    C line[ZU_STRSIZE];
    int32_t position = 0;
    for (int guard = 0; guard <= size + 1; guard++) {
        int32_t before = position;
        if (read(line, &position) != 0) return;
        checkline(line);
        if (position <= before || position > size) abort();
    }
    abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("wexsource_fuzz");
    zu_mem_nofreelist();
    zu_wex_install();
    zu_winbox_install();
    zu_wextools_install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 16)) return 0;
    int n = (int)size;
    everyline<char>(n, [&](char *l, int32_t *p) { return zu_wex_readvirtualline(data, n, l, p); });
    everyline<char>(n, [&](char *l, int32_t *p) { return zu_wex_readvirtualrawline(data, n, l, p); });
    everyline<uint16_t>(n, [&](uint16_t *l, int32_t *p) { return zu_wex_unicodereadvirtualline(data, n, l, p); });
    everyline<uint16_t>(n, [&](uint16_t *l, int32_t *p) { return zu_wex_unicodereadvirtualrawline(data, n, l, p); });

    zu_filememory_directinstall("fuzz.wex", data, n);
    int file = -1;
    zu_file_open("fuzz.wex", &file, 1);
    if (file >= 0) {
        everyline<char>(n, [&](char *l, int32_t *p) { return zu_wex_readline(file, n, l, p); });
        everyline<char>(n, [&](char *l, int32_t *p) { return zu_wex_readrawline(file, n, l, p); });
        everyline<uint16_t>(n, [&](uint16_t *l, int32_t *p) { return zu_wex_unicodereadline(file, n, l, p); });
        everyline<uint16_t>(n, [&](uint16_t *l, int32_t *p) { return zu_wex_unicodereadrawline(file, n, l, p); });
        everyline<char>(n, [&](char *l, int32_t *p) { return zu_wextools_readline(file, n, l, p); });
        zu_file_close(file);
    }
    int expanded = 0;
    void *block = nullptr;
    zu_wextools_readwex("fuzz.wex", &expanded, &block);
    if ((expanded > 0) != (block != nullptr)) abort();
    zu_mem_dealloc(block);
    zu_filememory_uninstall("fuzz.wex");
    return 0;
}

// Sources with comments, strings, continued lines, an include of itself and
// an include of a missing file, and a 16-bit source.
void zu_fuzz_seeds(const char *folder)
{
    auto text = [](const std::string &s) { return zu_fuzz_bytes(s.begin(), s.end()); };
    zu_fuzz_writeseed(folder, "main.wex",
                      text("rem the loop\r\nlabel main ' start\nmov $d1,\"a;b\" ; comment\n"
                           "add $d1,1 // more\n\tprint \"x\"\"y\"\nend\n"));
    zu_fuzz_writeseed(folder, "include.wex", text("include \"fuzz.wex\"\nimport missing\ninclude \"none.wxh\"\nend"));
    zu_fuzz_bytes wide;
    for (char c : std::string("label main\r\nend\n")) {
        wide.push_back((uint8_t)c);
        wide.push_back(0);
    }
    zu_fuzz_writeseed(folder, "wide.wex", wide);
}
