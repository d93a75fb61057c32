// Reads arbitrary bytes as a SOUN chunk file held in a memory file, then
// brings what loaded to plain samples and reads every frame: sizes from the
// file must never read or write past a block.
#include "zu_driver.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_sound.h"

#include <cstdio>
#include <cstdlib>
#include <string>

void zu_fuzz_seeds(const char *folder);

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_driver_start(nullptr, 64 << 20, "sound_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zu_filememory_directinstall("fuzz.snd", data, (int)size);
    int limit = zu_file_getsize("fuzz.snd");
    int h = -1;
    zu_file_open("fuzz.snd", &h, 1);
    zu_tsound *s = zu_sound_loadchunck(h, limit, 0);
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    zu_file_close(h);
    zu_filememory_uninstall("fuzz.snd");
    // Unpacked sizes are the file's word: decode only what a game could hold.
    if (s != nullptr && s->size <= (4 << 20)) {
        // Damaged codes leave the sound packed, and every sample read would
        // try to unpack it again: read samples only once it is plain.
        zu_sound_crunch(s, 0);
        if (zu_sound_getcrunch(s) != 0) {
            zu_sound_free(s);
            return 0;
        }
        int left, right;
        for (int i = 0; i < zu_sound_getnbsample(s); i++)
            zu_sound_getsample(s, i, &left, &right);
    }
    zu_sound_free(s);
    return 0;
}

// Seeds: our own writer's files at every level, mono and stereo.
void zu_fuzz_seeds(const char *folder)
{
    for (int level = 0; level <= 5; level++)
        for (int stereo = 0; stereo <= 1; stereo++) {
            zu_tsound *s = zu_sound_create("seed", 11025, stereo, 301);
            zu_sound_generatesinus(s, 440.0f, 12000);
            zu_sound_crunch(s, level);
            std::string name =
                std::string(folder) + "/sound_" + std::to_string(level) + "_" + std::to_string(stereo) + ".snd";
            zu_sound_save(s, name.c_str());
            zu_sound_free(s);
        }
}
