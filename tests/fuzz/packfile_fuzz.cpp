// Reads arbitrary bytes as a PAKF packed file (current and older layout):
// the information, then the data without a key and with the seeds' key.
// Loaded data are a block of the unpacked size that getinfo reports, and
// nothing at all when the file is not whole.
// Input: the bytes themselves.
#include "zu_fuzz.h"

#include "zu_crunch.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_packfile.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char *const KEY = "Velkoran fuzz key";

void load(const char *password, int expected)
{
    tstr name = "";
    void *data = nullptr;
    int size = -1;
    zu_packfile_load("fuzz.pak", name, &data, &size, password);
    if (strnlen(name, ZU_STRSIZE) >= ZU_STRSIZE) abort();
    if (data == nullptr) {
        if (size != 0 || name[0] != 0) abort();
        return;
    }
    if (size != expected || zu_mem_getsize(data) < size) abort();
    if (size > 0) {
        volatile uint8_t last = static_cast<uint8_t *>(data)[size - 1];
        (void)last;
    }
    zu_mem_dealloc(data);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("packfile_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    zu_filememory_directinstall("fuzz.pak", data, (int)size);
    tstr name = "";
    int method = -1, mode = -1, unpacked = -1;
    zu_packfile_getinfo("fuzz.pak", name, &method, &mode, &unpacked);
    if (strnlen(name, ZU_STRSIZE) >= ZU_STRSIZE) abort();
    zu_packfile_getinfo("fuzz.pak", nullptr, nullptr, nullptr, nullptr);
    load("", unpacked);
    load(KEY, unpacked);
    zu_filememory_uninstall("fuzz.pak");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    return 0;
}

namespace {

// The older layout: "PAKF", size, a 16-byte name, method, packed and
// unpacked sizes, the packed bytes.
zu_fuzz_bytes olderlayout(const std::string &text, int method)
{
    int n = (int)text.size();
    zu_fuzz_bytes packed(zu_crunch_getsize(n));
    zu_crunch_pack(reinterpret_cast<const uint8_t *>(text.data()), nullptr, packed.data(), 0, &n, method);
    packed.resize(n);
    zu_fuzz_bytes b(16, 0);
    memcpy(b.data(), "sixteen_chars.tx", 16);
    zu_testchunk::put32(b, method);
    zu_testchunk::put32(b, n);
    zu_testchunk::put32(b, (int)text.size());
    b.insert(b.end(), packed.begin(), packed.end());
    return zu_testchunk::chunk("PAKF", b);
}

} // namespace

// Every method, each scrambler mode, an empty file's data, and the older
// layout.
void zu_fuzz_seeds(const char *folder)
{
    std::string text;
    for (int i = 0; i < 50; i++)
        text += "packed line " + std::to_string(i % 9) + "\n";
    for (int method = 0; method <= 5; method++) {
        std::string name = zu_fuzz_path(folder, ("method" + std::to_string(method) + ".pak").c_str());
        zu_packfile_save(name.c_str(), "source.txt", text.data(), method, (int)text.size(), "", 0);
    }
    for (int mode = 1; mode <= 2; mode++) {
        std::string name = zu_fuzz_path(folder, ("mode" + std::to_string(mode) + ".pak").c_str());
        zu_packfile_save(name.c_str(), "secret.txt", text.data(), 3, (int)text.size(), KEY, mode);
    }
    zu_packfile_save(zu_fuzz_path(folder, "empty.pak").c_str(), "empty", "", 0, 0, "", 0);
    zu_fuzz_writeseed(folder, "older.pak", olderlayout(text, 3));
}
