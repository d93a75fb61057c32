// Reads arbitrary bytes as an option field, in its two stored forms.
// Chunk form: the FIEL chunk through zu_field_load; a field that loads keeps
// every text inside its slot, survives normalising every key (controls and
// values come from the file), exporting, importing and copying, and a save
// and load gives back the same keys. Text form: the lines of a text
// document imported into a field, exported and imported again.
// Input: one byte, even for the chunk form, odd for the text form (lines
// separated by newlines); then the bytes.
#include "zu_fuzzsamples.h"

#include "zu_crunch.h"
#include "zu_filememory.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void checktexts(zu_tfield *f, int depth)
{
    if (f == nullptr) return;
    if (depth > 70 || strnlen(zu_field_getname(f), ZU_STRSIZE) >= ZU_STRSIZE) abort();
    for (int i = 0; i < zu_field_getnbkey(f); i++) {
        if (strnlen(zu_field_getindexedkeyname(f, i), ZU_FIELD_NAMESIZE) >= ZU_FIELD_NAMESIZE ||
            strnlen(zu_field_getindexedkeyvalue(f, i), ZU_FIELD_VALUESIZE) >= ZU_FIELD_VALUESIZE ||
            strnlen(zu_field_getindexedkeycontrol(f, i), ZU_FIELD_CONTROLSIZE) >= ZU_FIELD_CONTROLSIZE)
            abort();
        checktexts(zu_field_getindexedkeyfield(f, i), depth + 1);
    }
}

// Same keys: names, values, controls, ids, colours and sub-fields.
bool samekeys(zu_tfield *a, zu_tfield *b)
{
    if ((a == nullptr) != (b == nullptr)) return false;
    if (a == nullptr) return true;
    if (zu_field_getnbkey(a) != zu_field_getnbkey(b)) return false;
    for (int i = 0; i < zu_field_getnbkey(a); i++) {
        if (strcmp(zu_field_getindexedkeyname(a, i), zu_field_getindexedkeyname(b, i)) != 0 ||
            strcmp(zu_field_getindexedkeyvalue(a, i), zu_field_getindexedkeyvalue(b, i)) != 0 ||
            strcmp(zu_field_getindexedkeycontrol(a, i), zu_field_getindexedkeycontrol(b, i)) != 0 ||
            zu_field_getindexedkeyid(a, i) != zu_field_getindexedkeyid(b, i) ||
            !samekeys(zu_field_getindexedkeyfield(a, i), zu_field_getindexedkeyfield(b, i)))
            return false;
        int32_t ca[4], cb[4];
        zu_field_getindexedkeycolor(a, i, &ca[0], &ca[1], &ca[2], &ca[3]);
        zu_field_getindexedkeycolor(b, i, &cb[0], &cb[1], &cb[2], &cb[3]);
        if (memcmp(ca, cb, sizeof ca) != 0) return false;
    }
    return true;
}

zu_tfield *loadbytes(const uint8_t *data, int size)
{
    zu_filememory_directinstall("fuzz.fld", data, size);
    zu_tfield *f = zu_field_load("fuzz.fld");
    zu_filememory_uninstall("fuzz.fld");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    return f;
}

void chunkform(const uint8_t *data, int size)
{
    zu_tfield *f = loadbytes(data, size);
    if (f == nullptr) return;
    checktexts(f, 0);

    zu_fuzz_bytes saved = zu_fuzz_fieldchunk(f);
    zu_tfield *back = loadbytes(saved.data(), (int)saved.size());
    if (back == nullptr || !samekeys(f, back) || strcmp(zu_field_getname(f), zu_field_getname(back)) != 0) abort();
    zu_field_free(back);

    zu_tfield *copy = zu_field_copy(f);
    if (!samekeys(f, copy)) abort();
    zu_field_free(copy);

    zu_field_controlallkey(f);
    checktexts(f, 0);
    zu_twbtexteditor *d = zu_field_exporttotexteditor(f);
    if (zu_winbox_texteditorgetnbline(d) != zu_field_getnbkey(f)) abort();
    zu_tfield *imported = zu_field_new();
    zu_field_importfromtexteditor(imported, d);
    checktexts(imported, 0);
    if (zu_field_getnbkey(imported) > zu_field_getnbkey(f)) abort();
    zu_field_free(imported);
    zu_winbox_texteditorfree(d);
    zu_field_free(f);
}

void textform(const uint8_t *data, size_t size)
{
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    std::string line;
    for (size_t i = 0; i <= size; i++) {
        if (i == size || data[i] == '\n') {
            zu_winbox_texteditorinsertline(d, line.c_str(), -1, -1, -1);
            line.clear();
        } else if (line.size() < ZU_STRSIZE - 1 && data[i] != 0) {
            line += (char)data[i];
        }
    }
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, "earlier", "1", "int1");
    zu_field_importfromtexteditor(f, d);
    checktexts(f, 0);
    if (zu_field_getnbkey(f) > zu_winbox_texteditorgetnbline(d)) abort();
    zu_twbtexteditor *e = zu_field_exporttotexteditor(f);
    zu_tfield *g = zu_field_new();
    zu_field_importfromtexteditor(g, e);
    checktexts(g, 0);
    zu_field_free(g);
    zu_winbox_texteditorfree(e);
    zu_field_free(f);
    zu_winbox_texteditorfree(d);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("field_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1 << 20)) return 0;
    if (data[0] & 1)
        textform(data + 1, size - 1);
    else
        chunkform(data + 1, (int)size - 1);
    return 0;
}

namespace {

// The first layout (before 2067): names and values as packed slots.
zu_fuzz_bytes firstlayout(int pack)
{
    using namespace zu_testchunk;
    const char *keys[2][2] = {{"velkoran_pack", "3"}, {"render_mode", "zbuffer"}};
    bytes names(2 * ZU_FIELD_NAMESIZE, 0), values(2 * ZU_FIELD_VALUESIZE, 0);
    for (int i = 0; i < 2; i++) {
        memcpy(names.data() + i * ZU_FIELD_NAMESIZE, keys[i][0], strlen(keys[i][0]));
        memcpy(values.data() + i * ZU_FIELD_VALUESIZE, keys[i][1], strlen(keys[i][1]));
    }
    auto slots = [&](const bytes &plain) {
        int n = (int)plain.size();
        bytes packed(zu_crunch_getsize(n));
        zu_crunch_pack(plain.data(), nullptr, packed.data(), 0, &n, pack);
        packed.resize(n);
        bytes b;
        put32(b, 2);
        b.insert(b.end(), packed.begin(), packed.end());
        return b;
    };
    bytes name = zu_testchunk::written([](int h) { zu_filechunck_writepackedstring(h, "old"); });
    return chunk("FIEL", cat({value("VERS", 2066), value("PACK", pack), chunk("NAME", name),
                              chunk("KEY_", slots(names)), chunk("VALU", slots(values))}));
}

zu_fuzz_bytes lines(zu_twbtexteditor *d)
{
    zu_fuzz_bytes b;
    for (int i = 0; i < zu_winbox_texteditorgetnbline(d); i++) {
        char *text = nullptr;
        zu_winbox_texteditorgetline(d, &text, nullptr, nullptr, i);
        b.insert(b.end(), text, text + strlen(text));
        b.push_back('\n');
    }
    return b;
}

} // namespace

// The sample field as its chunk, a null field, the first layout, and the
// sample's text form with a comment and an empty line.
void zu_fuzz_seeds(const char *folder)
{
    zu_tfield *f = zu_fuzz_samplefield();
    zu_fuzz_writeseed(folder, "chunk", zu_fuzz_prefix({0}, zu_fuzz_fieldchunk(f)));
    zu_fuzz_writeseed(folder, "null", zu_fuzz_prefix({0}, zu_fuzz_fieldchunk(nullptr)));
    zu_fuzz_writeseed(folder, "firstlayout", zu_fuzz_prefix({0}, firstlayout(3)));
    zu_twbtexteditor *d = zu_field_exporttotexteditor(f);
    zu_winbox_texteditorinsertline(d, "' a comment", -1, -1, 1);
    zu_winbox_texteditorinsertline(d, "", -1, -1, 2);
    zu_fuzz_writeseed(folder, "text", zu_fuzz_prefix({1}, lines(d)));
    zu_winbox_texteditorfree(d);
    zu_field_free(f);
}
