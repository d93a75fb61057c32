// Reads arbitrary bytes as a virtual-file pack (mounted at 0 and as an
// attached pack) and as a save container. A pack that mounts must list
// only files inside its bytes, and each must read back whole through the
// file layer; a save must load with one of its codes, and a loaded one
// must have the size it claims.
// Input: the bytes themselves.
#include "zu_fuzz.h"

#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_filevirtual.h"
#include "zu_mem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <string>
#include <unistd.h>

namespace {

std::string documents;

void readpack(int length, int offset)
{
    zu_tfilevirtual *pack = zu_filevirtual_insert("fuzz.dsk", offset);
    if (pack == nullptr) return;
    uint8_t *block = static_cast<uint8_t *>(zu_mem_alloc(length > 0 ? length : 1));
    for (int i = 0; i < zu_filevirtual_getnbfile(pack); i++) {
        int at = zu_filevirtual_getfileoffset(pack, i), n = zu_filevirtual_getfilesize(pack, i);
        if (at < 0 || n < 0 || (int64_t)at + n > length) abort();
        const char *name = zu_filevirtual_getfilename(pack, i);
        // An empty name opens nothing; the pack's own name is its memory file.
        if (name[0] == 0 || strcasecmp(name, "fuzz.dsk") == 0) continue;
        // The first entry of a name answers; its size is what the layer reports.
        int k = zu_filevirtual_getnamedfile(pack, name);
        int expected = zu_filevirtual_getfilesize(pack, k);
        if (zu_file_getsize(name) != expected) abort();
        int h = -1;
        zu_file_open(name, &h, 1);
        if (h < 0) abort();
        if (zu_file_read(h, block, expected) != expected) abort();
        zu_file_close(h);
    }
    zu_mem_dealloc(block);
    zu_filevirtual_delete(pack);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("filevirtual_fuzz");
    zu_mem_nofreelist();
    zu_filevirtual_install();
    char name[] = "/tmp/zu_filevirtual_fuzz_XXXXXX";
    if (mkdtemp(name) == nullptr) abort();
    documents = name;
    atexit([] {
        std::error_code e;
        std::filesystem::remove_all(documents, e);
    });
    zu_driver_setdocumentsdirectory(name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t length)
{
    if (length > (1 << 20)) return 0;
    zu_filememory_directinstall("fuzz.dsk", data, (int)length);
    readpack((int)length, 0);
    readpack((int)length, -1);
    zu_filememory_uninstall("fuzz.dsk");
    if (zu_filevirtual_getnbfilevirtual() != 0 || ptr_tfileglobal.nbfilechunck != 0) abort();

    std::string path = documents + "/velkoran_fuzz.sav";
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr) abort();
    fwrite(data, 1, length, f);
    fclose(f);
    void *out = nullptr;
    int size = -1;
    int code = zu_file_memorycardload("fuzz", &out, &size);
    if (code == 0) {
        if (out == nullptr || size < 0 || zu_mem_getsize(out) < size) abort();
        zu_mem_dealloc(out);
    } else if ((code != 1 && code != 3) || out != nullptr || size != 0) {
        abort();
    }
    return 0;
}

namespace {

// The older directory form: an 80-byte header, then each name, its size
// and its offset from the end of the directory, and an empty name.
zu_fuzz_bytes olddirectory(void)
{
    zu_fuzz_bytes b(80, 0);
    const char *names[] = {"ab", "c"};
    const int sizes[] = {5, 3};
    int offset = 0;
    for (int i = 0; i < 2; i++) {
        b.insert(b.end(), names[i], names[i] + strlen(names[i]) + 1);
        zu_testchunk::put32(b, sizes[i]);
        zu_testchunk::put32(b, offset);
        offset += sizes[i];
    }
    b.push_back(0);
    const char *contents = "helloabc";
    b.insert(b.end(), contents, contents + 8);
    return b;
}

} // namespace

// Packs made by the pack builder (plain and packed members, the same name
// twice), the same pack attached to a host, the older directory form, and
// save containers of every method.
void zu_fuzz_seeds(const char *folder)
{
    zu_filememory_directinstall("a.txt", "0123456789", 10);
    const char *twenty = "twenty bytes of text";
    zu_filememory_directinstall("b.bin", twenty, 20);
    std::string pack = zu_fuzz_path(folder, "fvrt.dsk");
    zu_filevirtual_createopen(pack.c_str());
    zu_filevirtual_createaddfile("a.txt", "a.txt");
    zu_filevirtual_createaddfile("b.bin", "dir/b.bin");
    zu_filevirtual_createaddpackfile("b.bin", "packed.pak", 5, "", 0);
    zu_filevirtual_createaddfile("a.txt", "A.TXT");
    zu_filevirtual_createclose();
    zu_filememory_uninstall("a.txt");
    zu_filememory_uninstall("b.bin");

    std::string host = zu_fuzz_path(folder, "attached.bin");
    zu_fuzz_writeseed(folder, "attached.bin", zu_fuzz_bytes(100, 0x5A));
    zu_filevirtual_attach(pack.c_str(), host.c_str());
    zu_fuzz_writeseed(folder, "olddirectory.dsk", olddirectory());

    tstr previous;
    zu_driver_getdocumentsdirectory(previous);
    zu_driver_setdocumentsdirectory(folder);
    std::string state;
    for (int i = 0; i < 64; i++)
        state += "level " + std::to_string(i % 5) + ";";
    for (int method = 0; method <= 5; method++)
        zu_file_memorycardsave(("method" + std::to_string(method)).c_str(), state.data(), (int)state.size(), method);
    zu_driver_setdocumentsdirectory(previous);
}
