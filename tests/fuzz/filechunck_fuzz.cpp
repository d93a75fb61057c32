// Reads arbitrary bytes as a chunk file held in a memory file: walks the
// chunk tree with the lookups a loader makes (nested objects, repeated
// siblings through the offsets close returns) and reads values, packed
// strings and packed blocks wherever a chunk is found. Every chunk must lie
// inside its parent and the file, and the stack must end empty.
// Input: four 4-byte tags to look up, then the file.
#include "zu_fuzzsamples.h"

#include "zu_crunch.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_mem.h"

#include <cstdlib>
#include <cstring>

namespace {

const char *tags[4];
char tagtext[4][5];
int limit;

void walk(int h, int depth)
{
    if (depth > 6) return;
    for (int t = 0; t < 4; t++) {
        int offset = 0;
        for (int visits = 0; visits < 8; visits++) {
            int outer = ptr_tfileglobal.nbfilechunck;
            int parentend = outer > 0 ? ptr_tfileglobal.filechunck[outer - 1].end : limit;
            int start = zu_filechunck_openread(h, limit, tags[t], offset);
            if (start == -1) {
                if (ptr_tfileglobal.nbfilechunck != outer) abort();
                break;
            }
            int end = zu_filechunck_getcurrentend(h);
            if (start < 0 || end > parentend || end > limit || end - start < 8) abort();
            tstr text;
            int value = 0;
            zu_filechunck_readint(h, &value);
            zu_filechunck_readpackedstring(h, text);
            if (strnlen(text, sizeof text) > 511) abort();
            int stored = value & 0xFFFF, unpacked = (value >> 16) & 0x7FFF;
            uint8_t *block = static_cast<uint8_t *>(zu_mem_alloc(unpacked > 0 ? unpacked : 1));
            zu_filechunck_readdata(h, stored, unpacked, block, 1 + (int)(((uint32_t)value >> 29) % 5));
            zu_mem_dealloc(block);
            zu_filechunck_seek(h, start + 8, 0);
            walk(h, depth + 1);
            offset = zu_filechunck_close(h);
            if (ptr_tfileglobal.nbfilechunck != outer) abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("filechunck_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t length)
{
    if (length < 16) return 0;
    for (int t = 0; t < 4; t++) {
        memcpy(tagtext[t], data + 4 * t, 4);
        tagtext[t][4] = 0;
        tags[t] = tagtext[t];
    }
    zu_filememory_directinstall("fuzz.bin", data + 16, (int)length - 16);
    limit = zu_file_getsize("fuzz.bin");
    int h;
    zu_file_open("fuzz.bin", &h, 1);
    walk(h, 0);
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    zu_file_close(h);
    zu_filememory_uninstall("fuzz.bin");
    return 0;
}

namespace {

zu_fuzz_bytes tagbytes(const char *a, const char *b, const char *c, const char *d)
{
    zu_fuzz_bytes t;
    for (const char *tag : {a, b, c, d})
        t.insert(t.end(), tag, tag + 4);
    return t;
}

// DATA chunks as the walk reads them: an int that gives the stored and
// unpacked sizes and the method, a packed string, the packed block; one per
// method, each nested in the one before.
zu_fuzz_bytes datachunks(void)
{
    return zu_testchunk::written([](int h) {
        std::string text;
        for (int i = 0; i < 40; i++)
            text += "chunk" + std::to_string(i % 7);
        zu_filechunck_openwrite(h, "OBJE");
        for (int method = 1; method <= 5; method++) {
            zu_filechunck_openwrite(h, "DATA");
            zu_fuzz_bytes packed(zu_crunch_getsize((int)text.size()));
            int n = (int)text.size();
            zu_crunch_pack((const uint8_t *)text.data(), nullptr, packed.data(), 0, &n, method);
            zu_filechunck_writeint32(h,
                                     (int)((uint32_t)n | (uint32_t)text.size() << 16 | (uint32_t)(method - 1) << 29));
            zu_filechunck_writepackedstring(h, "Velkoran");
            zu_filechunck_writedata(h, (int)text.size(), text.data(), method);
        }
        for (int method = 1; method <= 5; method++)
            zu_filechunck_close(h);
        zu_filechunck_close(h);
    });
}

} // namespace

void zu_fuzz_seeds(const char *folder)
{
    zu_tfield *f = zu_fuzz_samplefield();
    zu_fuzz_writeseed(folder, "field",
                      zu_testchunk::cat({tagbytes("FIEL", "NODE", "KEY_", "ETXT"), zu_fuzz_fieldchunk(f)}));
    zu_field_free(f);
    zu_tstringarray *t = zu_fuzz_sampletable();
    zu_fuzz_writeseed(folder, "table",
                      zu_testchunk::cat({tagbytes("SARR", "HLST", "TBUF", "NAME"), zu_fuzz_tablechunk(t)}));
    zu_stringarray_free(t);
    zu_fuzz_writeseed(folder, "data", zu_testchunk::cat({tagbytes("OBJE", "DATA", "VERS", "NAME"), datachunks()}));
}
