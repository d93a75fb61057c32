// Reads arbitrary bytes as a project file (PRJT chunk) into the base
// editor's open project. What loads is saved again; that file reads back
// to the same units and saves to the same bytes. Every unit keeps a text
// document and an object code size that matches its bytes; every unit
// path left is one the project may use.
// Input: the bytes of the file.
#include "zu_fuzz.h"

#include "zu_baseed.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_winbox.h"

#include <cstring>

namespace {

zu_fuzz_bytes saved(void)
{
    const char *name = "fuzzout.prj";
    zu_filememory_directcreate(name);
    if (zu_baseed_saveproject(name) != 0) abort();
    void *p = nullptr;
    int n = 0;
    zu_filememory_getbuffer(name, &p, &n);
    zu_fuzz_bytes b(static_cast<uint8_t *>(p), static_cast<uint8_t *>(p) + n);
    zu_filememory_uninstall(name);
    return b;
}

void load(const uint8_t *data, int size)
{
    zu_filememory_directinstall("fuzz.prj", data, size);
    zu_baseed_loadproject(nullptr, "fuzz.prj");
    zu_filememory_uninstall("fuzz.prj");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
}

void check(void)
{
    const tbaseed &e = ptr_tbaseed;
    if (e.nbbasic < 0 || (e.nbbasic > 0 && e.basic == nullptr)) abort();
    if ((e.precompiledheadersize > 0) != (e.precompiledheader != nullptr)) abort();
    for (int i = 0; i < e.nbbasic; i++) {
        const tbaseedbasic &u = e.basic[i];
        if (u.document == nullptr) abort();
        if (u.objectsize < 0 || (u.objectsize > 0) != (u.object != nullptr)) abort();
        for (const char *s : {u.level, u.wxxname, u.location})
            if (strnlen(s, ZU_STRSIZE) >= ZU_STRSIZE) abort();
        for (const char *path : {u.wxxname, u.location})
            if (path[0] != 0 && !zu_baseed_basicpathallowed(path)) abort();
        // Both ends of the code are the unit's own bytes (AddressSanitizer
        // stops on a short block).
        if (u.objectsize > 0) {
            volatile uint8_t ends = (uint8_t)(u.object[0] ^ u.object[u.objectsize - 1]);
            (void)ends;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("prjt_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    load(data, (int)size);
    check();
    int units = ptr_tbaseed.nbbasic;
    zu_fuzz_bytes once = saved();
    zu_baseed_freeproject();
    load(once.data(), (int)once.size());
    check();
    if (ptr_tbaseed.nbbasic != units) abort();
    if (saved() != once) abort();
    zu_baseed_freeproject();
    return 0;
}

// Projects written by the engine's own writer: empty, with keys, a header
// and units of every kind, at pack levels 0 and 3.
void zu_fuzz_seeds(const char *folder)
{
    // The pack level lives in the options store the kernel lays down.
    zu_tfield *options = zu_field_new();
    zu_field_insertkey(options, "velkoran_pack", "0", "int1limit(0,5)");
    zu_tfield *kept = zu_sys_getfield();
    zu_sys_setfield(options);
    zu_fuzz_writeseed(folder, "empty", saved());
    for (int pack : {0, 3}) {
        zu_sys_setpack(pack);
        ptr_tbaseed.projectfield = zu_field_new();
        zu_field_insertkey(ptr_tbaseed.projectfield, "velkorandir", "../..", "string");
        zu_field_insertkey(ptr_tbaseed.projectfield, "level0", "levels/level01.bse", "string");
        ptr_tbaseed.precompiledheader = static_cast<uint8_t *>(zu_mem_alloc(40));
        memset(ptr_tbaseed.precompiledheader, 0x5A, 40);
        ptr_tbaseed.precompiledheadersize = 40;
        const char *names[] = {"init.wex", "basic/door.wxh", "basic/door.wex"};
        for (int i = 0; i < 3; i++) {
            zu_baseed_insertbasic();
            zu_twbtexteditor *d = zu_baseed_getindexedbasic(i);
            zu_winbox_texteditorsetname(d, names[i]);
            zu_winbox_texteditorinsertline(d, "include \"basic/door.wxh\"", 0, 0, -1);
            zu_winbox_texteditorinsertline(d, "print \"door\"", 0, 0, -1);
            zu_winbox_texteditorcrunch(d, 2);
            ptr_tbaseed.basic[i].flags = i + 1 + 4 * (i & 1);
            zu_baseed_basicsetpos(i, 3 * i, i);
        }
        zu_baseed_basicsetlevel(2, "level01");
        zu_baseed_basicsetwxxname(2, "../../modules/door.wxx");
        zu_baseed_basicsetlocation(1, "../../modules/door.wxh");
        auto *code = static_cast<uint8_t *>(zu_mem_alloc(12));
        memset(code, 0xC3, 12);
        zu_baseed_basicsetobject(0, 12, code);
        zu_fuzz_writeseed(folder, pack == 0 ? "units" : "unitspacked", saved());
        zu_baseed_freeproject();
    }
    zu_sys_setfield(kept);
    zu_field_free(options);
}
