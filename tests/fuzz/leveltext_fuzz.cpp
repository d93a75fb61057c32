// Reads arbitrary bytes as a level text file into a small level holding a
// model, a path and a graph. Every object's name must end inside its
// buffer, no path may grow past the highest key index a file may set, and
// the level must write out again.
// Input: the file's bytes. Seeds come from the level text writer.
#include "zu_fuzz.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_bitmap.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_filememory.h"
#include "zu_light.h"
#include "zu_model.h"
#include "zu_path.h"
#include "zu_pathfind.h"

#include <cstring>

namespace {

void checktext(const char *text)
{
    if (text != nullptr && strnlen(text, ZU_STRSIZE) >= ZU_STRSIZE) abort();
}

zu_tbase *samplelevel()
{
    zu_tbase *b = zu_base_new();
    zu_base_setname(b, "keep");
    zu_base_insertmodel(b, "soldier");
    zu_base_insertactor(b, "guard", 0, 1.0f, 2.0f, 3.0f, 0, 0, 0);
    zu_tpath *p = zu_path_new();
    zu_path_setname(p, "patrol");
    zu_path_insertkey(p, 0);
    zu_base_insertpath(b, p);
    zu_tpathfind *g = zu_pathfind_new();
    zu_pathfind_setname(g, "ways");
    zu_pathfind_insertnode(g);
    zu_pathfind_setnodename(g, 0, "near");
    zu_base_insertpathfind(b, g);
    return b;
}

void walk(zu_tbase *b)
{
    for (int i = 0; i < zu_base_getnbmodel(b); i++)
        checktext(zu_model_getname(zu_base_getindexedmodel(b, i)));
    for (int i = 0; i < zu_base_getnbactor(b); i++)
        checktext(zu_actor_getname(zu_base_getindexedactor(b, i)));
    for (int i = 0; i < zu_base_getnblight(b); i++)
        checktext(zu_light_getname(zu_base_getindexedlight(b, i)));
    for (int i = 0; i < zu_base_getnbpath(b); i++) {
        zu_tpath *p = zu_base_getindexedpath(b, i);
        checktext(zu_path_getname(p));
        if (zu_path_getnbkey(p) > ZU_BASEED_MAXPATHKEY + 1) abort();
    }
    for (int i = 0; i < zu_base_getnbpathfind(b); i++) {
        zu_tpathfind *g = zu_base_getindexedpathfind(b, i);
        for (int n = 0; n < zu_pathfind_getnbnode(g); n++)
            checktext(zu_pathfind_getnodename(g, n));
    }
    for (int i = 0; i < zu_base_getnbeventbox(b); i++)
        checktext(zu_eventbox_getname(zu_base_getindexedeventbox(b, i)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("leveltext_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 18)) return 0;
    zu_tbase *b = samplelevel();
    zu_filememory_directinstall("fuzz.cfg", data, (int)size);
    zu_baseed_readlevel(b, "fuzz.cfg");
    zu_filememory_uninstall("fuzz.cfg");
    walk(b);
    zu_filememory_directcreate("again.cfg");
    if (zu_baseed_writelevel(b, "again.cfg") != 0) abort();
    zu_filememory_uninstall("again.cfg");
    zu_base_free(b);
    return 0;
}

// The writer's text of a level with one object of each kind, and a file
// whose blocks nest and whose keys run far.
void zu_fuzz_seeds(const char *folder)
{
    zu_fuzz_start("leveltext_fuzz");
    zu_tbase *b = samplelevel();
    zu_model_setfield(zu_base_getindexedmodel(b, 0), zu_field_new());
    zu_field_insertkey(zu_model_getfield(zu_base_getindexedmodel(b, 0)), "hp", "10", "int");
    zu_base_insertlight(b, "lamp");
    zu_base_insertshadow(b, "room", "crate");
    zu_base_insertbitmap(b, zu_bitmap_create("sign", 8, 8, 16));
    zu_pathfind_insertnode(zu_base_getindexedpathfind(b, 0));
    zu_pathfind_linknode(zu_base_getindexedpathfind(b, 0), 0, 1, 4.0f);
    zu_teventbox *e = zu_eventbox_new();
    zu_eventbox_setname(e, "door");
    zu_base_inserteventbox(b, e);
    std::string path = zu_fuzz_path(folder, "level.cfg");
    if (zu_baseed_writelevel(b, path.c_str()) != 0) abort();
    zu_base_free(b);
    std::string nested = "beginmodel(\"a\")\nbeginmodelfield(\"f\")\nfield(\"k\",\"v\",\"\",1,2,3,4,5)\nendmodel\n"
                         "beginpath(\"patrol\")\nkey(4095,1,2,3,4,5,6)\nkey(4096,1,2,3)\nendpath\n"
                         "beginpathfind(\"ways\")\nnode(\"x\")\nnodelink(\"x\",\"near\",\"1\")\nendpathfind\n";
    zu_fuzz_writeseed(folder, "nested.cfg", zu_fuzz_bytes(nested.begin(), nested.end()));
}
