// Reads arbitrary bytes as a window resource file into a design. Whatever
// it holds, the reader ends, every text field stays a terminated text of
// its cell, and a design it read writes and reads back to the same bytes.
// Input: the bytes themselves.
#include "zu_fuzz.h"

#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_winbox.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void checkterminated(const twbeditor &d)
{
    for (const char *t : {d.windowname, d.ptrwindowname, d.menuname, d.bitmapname})
        if (strnlen(t, ZU_STRSIZE) >= ZU_STRSIZE) abort();
    if (d.nbresource < 0 || (d.nbresource > 0 && d.resources == nullptr)) abort();
    for (int i = 0; i < d.nbresource; i++)
        for (const auto &f : d.resources[i].field)
            if (strnlen(f, ZU_STRSIZE) >= ZU_STRSIZE) abort();
}

std::string bytes(const char *name)
{
    int size = zu_file_getsize(name);
    std::string s(size > 0 ? (size_t)size : 0, 0);
    int file = -1;
    zu_file_open(name, &file, 1);
    if (file >= 0 && size > 0) zu_file_read(file, s.data(), size);
    zu_file_close(file);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("winboxrsc_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    zu_filememory_directinstall("fuzz.rsc", data, (int)size);
    twbeditor d{};
    zu_winbox_windoweditornew(&d);
    zu_winbox_windoweditorread(&d, "fuzz.rsc");
    zu_filememory_uninstall("fuzz.rsc");
    checkterminated(d);
    zu_winbox_windoweditornormalize(&d);
    // What was read saves and reads back to the same file.
    zu_filememory_directcreate("one.rsc");
    zu_filememory_directcreate("two.rsc");
    if (zu_winbox_windoweditorsave(&d, "one.rsc") != 0) abort();
    twbeditor back{};
    zu_winbox_windoweditornew(&back);
    zu_winbox_windoweditorread(&back, "one.rsc");
    if (zu_winbox_windoweditorsave(&back, "two.rsc") != 0) abort();
    if (bytes("one.rsc") != bytes("two.rsc")) abort();
    zu_filememory_uninstall("one.rsc");
    zu_filememory_uninstall("two.rsc");
    zu_winbox_windoweditorfree(&back);
    zu_winbox_windoweditorfree(&d);
    return 0;
}

// Designs as the editor writes them: new, every control type with quotes
// in its texts, and one with a flag the window editor cannot set.
void zu_fuzz_seeds(const char *folder)
{
    zu_fuzz_start("winboxrsc_fuzz");
    std::string path = zu_fuzz_path(folder, "");
    twbeditor d{};
    zu_winbox_windoweditornew(&d);
    zu_winbox_windoweditorsave(&d, (path + "new.rsc").c_str());
    zu_str_copy(d.windowname, "Say \"hi\"");
    zu_str_copy(d.ptrwindowname, "win");
    zu_str_copy(d.bitmapname, "pic");
    zu_str_copy(d.menuname, "bar");
    d.flag = 5;
    for (int t = 0; t < ZU_WBEDITOR_NBTYPE; t++) {
        twbeditorresource *r = zu_winbox_windoweditoraddressource(&d, nullptr);
        r->type = t;
        r->posx = t * 4;
        r->posy = -t;
        zu_str_copy(r->field[zu_wbeditor_text], "a \"quoted\" text");
    }
    zu_winbox_windoweditornormalize(&d);
    zu_winbox_windoweditorsave(&d, (path + "every.rsc").c_str());
    d.flag = 0x31;
    d.resources[0].type = 23;
    zu_winbox_windoweditorsave(&d, (path + "odd.rsc").c_str());
    zu_winbox_windoweditorfree(&d);
}
