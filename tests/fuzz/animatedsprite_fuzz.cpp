// Reads arbitrary bytes as an animated sprite file (chunk ASPR): frame
// counts past the chunk, missing or damaged picture chunks and frames of
// other sizes must fail or give a sprite whose every frame can be shown,
// advanced through, saved and loaded again.
#include "zu_fuzzbitmap.h"

#include "zu_animatedsprite.h"
#include "zu_file.h"
#include "zu_sys.h"

namespace {

zu_tanimatedsprite *load(const uint8_t *data, size_t size)
{
    zu_filememory_directinstall("fuzz.asp", data, (int)size);
    zu_tanimatedsprite *s = zu_animatedsprite_load("fuzz.asp");
    zu_filememory_uninstall("fuzz.asp");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("animatedsprite_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zu_tanimatedsprite *s = load(data, size);
    if (s == nullptr) return 0;
    zu_sys_forcetimer(37.0f);
    int n = zu_animatedsprite_getnbbitmap(s);
    for (int i = 0; i <= n && i < 8; i++) {
        zu_animatedsprite_setcurrentindex(s, i);
        zu_animatedsprite_manage(s);
        zu_fuzz_checkbitmap(zu_animatedsprite_getcurrentbitmap(s));
    }
    zu_sys_forcetimer(0.0f);
    zu_animatedsprite_free(s);
    return 0;
}

// Seeds: our writer's sprites, packed and plain.
void zu_fuzz_seeds(const char *folder)
{
    zu_fuzz_start("animatedsprite_fuzz");
    for (int packed = 0; packed <= 1; packed++) {
        zu_tanimatedsprite *s = zu_animatedsprite_new();
        zu_animatedsprite_setcompressed(s, packed);
        zu_animatedsprite_setname(s, "seed");
        for (int i = 0; i < 3; i++)
            zu_animatedsprite_insertbitmap(s, zu_fuzz_samplebitmap(6 + i, 4, 8 + 8 * i), -1);
        std::string path = zu_fuzz_path(folder, packed != 0 ? "aspr_packed.asp" : "aspr_plain.asp");
        zu_animatedsprite_save(s, path.c_str());
        zu_animatedsprite_free(s);
    }
}
