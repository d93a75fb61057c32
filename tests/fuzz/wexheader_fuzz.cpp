// Reads arbitrary bytes as a precompiled header into the compiler's
// working state, then compiles a line that looks the loaded names up and
// releases everything: no text or count may run past its chunk or its cell.
// Input: the bytes themselves.
#include "zu_fuzz.h"

#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_wex.h"
#include "zu_winbox.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("wexheader_fuzz");
    zu_mem_nofreelist();
    zu_wex_install();
    zu_winbox_install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    zu_filememory_directinstall("fuzz.wph", data, (int)size);
    zu_wex_loadprecompiledheader("fuzz.wph");
    zu_filememory_uninstall("fuzz.wph");
    zu_twbtexteditor *document = zu_winbox_texteditornew();
    zu_winbox_texteditorinsertline(document, "dim p,zu_tthing", 0, 0, 0);
    zu_winbox_texteditorinsertline(document, "mov $d1,sizeof::zu_tthing", 0, 0, 1);
    zu_wex_precompile(document);
    zu_wex_freelink(zu_wex_finishprecompilation());
    zu_wex_freeall();
    return 0;
}

namespace {

// A header holding one of each declaration, as a source would leave it
// (a type before the declarations that use it).
void seedheader(const char *folder, const char *name, const std::vector<const char *> &source)
{
    zu_twbtexteditor *document = zu_winbox_texteditornew();
    for (size_t i = 0; i < source.size(); i++)
        zu_winbox_texteditorinsertline(document, source[i], 0, 0, (int)i);
    zu_wex_precompile(document);
    zu_wex_saveprecompiledheader(zu_fuzz_path(folder, name).c_str());
    zu_wex_freelink(zu_wex_finishprecompilation());
    zu_wex_freeall();
}

} // namespace

void zu_fuzz_seeds(const char *folder)
{
    LLVMFuzzerInitialize(nullptr, nullptr);
    seedheader(folder, "empty.wph", {});
    seedheader(folder, "every.wph",
               {"define SPEED,12", "const LIMIT,int", "type zu_tthing, nothing", "dim px,int", "dim py,float", "endtype",
                "declareexternfunction int,zu_x_add,int,a,float,b,zu_tthing,t",
                "declarewexexternfunction nothing,zu_x_run,string,s", "template twice,a", "add a,a", "endtemplate",
                "classtype zu_thing,zu_tthing", "useclass h,zu_thing"});
}
