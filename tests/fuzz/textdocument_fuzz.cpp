// Reads arbitrary bytes as an ETXT text document. A document that loads
// gives every line as a terminated text of its 512-byte cell, with or
// without its attributes; it reads the same after a save and load as it
// was written (packed or not), after packing and unpacking, and in a copy;
// lines can be added to it.
// Input: the bytes themselves.
#include "zu_fuzzsamples.h"

#include "zu_bitmap.h"
#include "zu_crunch.h"
#include "zu_filememory.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

using tline = std::tuple<std::string, int32_t, int32_t>;

std::vector<tline> lines(zu_twbtexteditor *d)
{
    std::vector<tline> all;
    for (int i = 0; i < zu_winbox_texteditorgetnbline(d); i++) {
        char *text = nullptr;
        int32_t color = 0, numbitmap = 0;
        zu_winbox_texteditorgetline(d, &text, &color, &numbitmap, i);
        if (text == nullptr || strnlen(text, ZU_STRSIZE) >= ZU_STRSIZE) abort();
        all.emplace_back(text, color, numbitmap);
    }
    return all;
}

zu_twbtexteditor *load(const uint8_t *data, int size)
{
    zu_filememory_directinstall("fuzz.etx", data, size);
    int h = -1;
    zu_file_open("fuzz.etx", &h, 1);
    zu_twbtexteditor *d = zu_winbox_texteditorloadchunck(h, size, 0);
    zu_file_close(h);
    zu_filememory_uninstall("fuzz.etx");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    return d;
}

// Saved as it stands and read back, it reads the same.
void sameafterstore(zu_twbtexteditor *d, const std::vector<tline> &expected)
{
    zu_fuzz_bytes saved = zu_fuzz_documentchunk(d);
    zu_twbtexteditor *back = load(saved.data(), (int)saved.size());
    if (back == nullptr || lines(back) != expected || strcmp(back->name, d->name) != 0) abort();
    zu_winbox_texteditorfree(back);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("textdocument_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    zu_twbtexteditor *d = load(data, (int)size);
    if (d == nullptr) return 0;
    if (strnlen(d->name, ZU_STRSIZE) >= ZU_STRSIZE) abort();

    // Stored as read, still packed when it was.
    zu_fuzz_bytes asread = zu_fuzz_documentchunk(d);
    zu_twbtexteditor *again = load(asread.data(), (int)asread.size());
    if (again == nullptr) abort();
    std::vector<tline> expected = lines(d);
    if (lines(again) != expected) abort();
    zu_winbox_texteditorfree(again);

    sameafterstore(d, expected);
    zu_twbtexteditor *copy = zu_winbox_texteditorcopy(d);
    if (lines(copy) != expected) abort();
    zu_winbox_texteditorfree(copy);
    // Packing is for documents put away, not for every input: small ones,
    // at one level that the input's length picks.
    if (expected.size() <= 64) {
        zu_winbox_texteditorcrunch(d, 1 + (int)(size % 5));
        sameafterstore(d, expected);
        zu_winbox_texteditorcrunch(d, 0);
        if (lines(d) != expected) abort();
    }
    zu_winbox_texteditorinsertline(d, "added", 0x1F, 0, -1);
    zu_winbox_texteditorinsertline(d, "first", -1, -1, 0);
    if (zu_winbox_texteditorgetnbline(d) != (int)expected.size() + 2) abort();
    lines(d);
    zu_winbox_texteditorfree(d);
    return 0;
}

namespace {

using namespace zu_testchunk;

bytes plainname(const char *name)
{
    bytes b(ZU_STRSIZE, 0);
    memcpy(b.data(), name, strlen(name));
    return b;
}

bytes linecells(std::initializer_list<const char *> texts)
{
    bytes b;
    for (const char *t : texts) {
        bytes cell(ZU_STRSIZE, 0);
        memcpy(cell.data(), t, strlen(t));
        b.insert(b.end(), cell.begin(), cell.end());
    }
    return b;
}

// Before 4437 the lines are a packed data block that the reader unpacks;
// before 5457 XLIN has no byte size; before 6227 the name is a 512-byte
// field.
bytes olderlayout(void)
{
    bytes cells = linecells({"old line", "another"});
    int n = (int)cells.size();
    bytes packed(zu_crunch_getsize(n));
    zu_crunch_pack(cells.data(), nullptr, packed.data(), 0, &n, 2);
    packed.resize(n);
    bytes text, xlin;
    put32(text, 2);
    text.insert(text.end(), packed.begin(), packed.end());
    put32(xlin, 2);
    for (int32_t v : {0xF800, -1, -1, -1})
        put32(xlin, v);
    bytes bitm;
    put32(bitm, 0);
    return chunk("ETXT", cat({value("VERS", 4436), value("PACK", 2), chunk("NAME", plainname("old.etx")),
                              chunk("TEXT", text), chunk("XLIN", xlin), chunk("BITM", bitm)}));
}

} // namespace

// The sample document plain and at every pack level, an empty document, a
// null one, and the older layouts.
void zu_fuzz_seeds(const char *folder)
{
    for (int level = 0; level <= 5; level++) {
        zu_twbtexteditor *d = zu_fuzz_sampledocument(level);
        zu_fuzz_writeseed(folder, ("level" + std::to_string(level)).c_str(), zu_fuzz_documentchunk(d));
        zu_winbox_texteditorfree(d);
    }
    zu_twbtexteditor *empty = zu_winbox_texteditornew();
    zu_fuzz_writeseed(folder, "empty", zu_fuzz_documentchunk(empty));
    zu_winbox_texteditorfree(empty);
    zu_fuzz_writeseed(folder, "null", zu_fuzz_documentchunk(nullptr));
    zu_fuzz_writeseed(folder, "version4436", olderlayout());
    zu_bitmap_install();
    zu_twbtexteditor *withpictures = zu_fuzz_sampledocument(0);
    for (const char *name : {"first", "second"}) {
        zu_tbitmap *b = zu_bitmap_create(name, 3, 2, 16);
        zu_bitmap_drawpixel(b, 1, 1, 255, 200, 100, 50, zu_bitmap_drawflat, 255, 255, 255, 255);
        zu_winbox_texteditorinsertbitmap(withpictures, b);
    }
    zu_winbox_texteditorsetline(withpictures, "shows the second picture", -1, 1, 0);
    zu_fuzz_writeseed(folder, "pictures", zu_fuzz_documentchunk(withpictures));
    zu_winbox_texteditorfree(withpictures);
}
