// Reads arbitrary bytes as a plain text file into a text document, and as
// a memory buffer (which stops at its first NUL). Every line is a
// terminated text of its 512-byte cell; a document read from a file reads
// the same again from the buffer it converts to.
// Input: the bytes themselves.
#include "zu_fuzz.h"

#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_winbox.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines(zu_twbtexteditor *d)
{
    std::vector<std::string> all;
    for (int i = 0; i < zu_winbox_texteditorgetnbline(d); i++) {
        char *text = nullptr;
        zu_winbox_texteditorgetline(d, &text, nullptr, nullptr, i);
        if (text == nullptr || strnlen(text, ZU_STRSIZE) >= ZU_STRSIZE) abort();
        all.emplace_back(text);
    }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("textplain_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    zu_filememory_directinstall("fuzz.txt", data, (int)size);
    zu_twbtexteditor *d = zu_winbox_texteditorloadtxt("fuzz.txt");
    zu_filememory_uninstall("fuzz.txt");
    if (d == nullptr) abort();
    std::vector<std::string> expected = lines(d);

    // The buffer holds every line with a line feed after it, so it reads
    // back with one empty line more.
    void *buffer = nullptr;
    int32_t n = 0;
    zu_winbox_texteditorconverttobuffer(d, &buffer, &n);
    zu_twbtexteditor *back = zu_winbox_texteditorcreatefrombuffer(buffer, n);
    std::vector<std::string> again = lines(back);
    if (!expected.empty()) expected.emplace_back();
    if (again != expected) abort();
    zu_mem_dealloc(buffer);
    zu_winbox_texteditorfree(back);
    zu_winbox_texteditorfree(d);

    zu_winbox_texteditorfree(zu_winbox_texteditorcreatefrombuffer(data, (int)size));
    return 0;
}

// Texts with every line ending, tabs, long lines, NULs and high bytes.
void zu_fuzz_seeds(const char *folder)
{
    auto text = [](const std::string &s) { return zu_fuzz_bytes(s.begin(), s.end()); };
    zu_fuzz_writeseed(folder, "lines.txt", text("first\r\nsecond\n\tindented\n\nlast"));
    zu_fuzz_writeseed(folder, "long.txt", text(std::string(700, 'q') + "\nz\n"));
    zu_fuzz_writeseed(folder, "bytes.txt", text(std::string("a\0b\xe9\x80\r\r\n", 8)));
}
