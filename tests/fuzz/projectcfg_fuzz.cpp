// Reads arbitrary bytes as "project.cfg" into a project field. Every key
// must keep its texts inside their slots, and the field must write out
// and read back.
// Input: the file's bytes. Seeds come from the project.cfg writer.
#include "zu_fuzz.h"

#include "zu_baseed.h"
#include "zu_field.h"
#include "zu_filememory.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> keys(zu_tfield *f)
{
    std::vector<std::string> out;
    for (int k = 0; k < zu_field_getnbkey(f); k++) {
        const char *texts[] = {zu_field_getindexedkeyname(f, k), zu_field_getindexedkeyvalue(f, k),
                               zu_field_getindexedkeycontrol(f, k)};
        const size_t room[] = {ZU_FIELD_NAMESIZE, ZU_FIELD_VALUESIZE, ZU_FIELD_CONTROLSIZE};
        for (int t = 0; t < 3; t++) {
            if (strnlen(texts[t], room[t]) >= room[t]) abort();
            out.emplace_back(texts[t]);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("projectcfg_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 18)) return 0;
    zu_tfield *f = zu_field_new();
    zu_filememory_directinstall("fuzz.cfg", data, (int)size);
    zu_baseed_readprojectcfg(f, "fuzz.cfg");
    zu_filememory_uninstall("fuzz.cfg");
    keys(f);
    zu_filememory_directcreate("again.cfg");
    if (zu_baseed_writeprojectcfg(f, "again.cfg") != 0) abort();
    zu_tfield *back = zu_field_new();
    zu_baseed_readprojectcfg(back, "again.cfg");
    zu_filememory_uninstall("again.cfg");
    keys(back);
    zu_field_free(back);
    zu_field_free(f);
    return 0;
}

// The writer's file of a new project's keys, and one with two blocks.
void zu_fuzz_seeds(const char *folder)
{
    zu_fuzz_start("projectcfg_fuzz");
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, "velkorandir", "../..", "string");
    zu_field_insertkey(f, "cachedtexturememory", "0", "bool");
    zu_field_insertkey(f, "level0", "levels/level01.bse", "string");
    zu_field_insertkey(f, "model", "modelname", "string");
    zu_field_insertkey(f, "skin", "resources/models/dummy/dummy.scn", "string");
    zu_field_insertkey(f, "anim", "resources/models/dummy/dummy_anim.scn,wait,wait,3,forceanimblendname", "string");
    zu_field_insertkey(f, "bitmap", "bitmapname,resources/bitmaps/dummy.tga,all", "string");
    std::string path = zu_fuzz_path(folder, "project.cfg");
    if (zu_baseed_writeprojectcfg(f, path.c_str()) != 0) abort();
    zu_field_free(f);
    std::string two = "assetfield\na(\"1\",\"int1limit(0,5)\")\nassetfield\nb(\"x\"\"y\",\"list(a,b)\")\nendassetfield\n"
                      "stray(\"1\")\nendassetfield\n";
    zu_fuzz_writeseed(folder, "two.cfg", zu_fuzz_bytes(two.begin(), two.end()));
}
