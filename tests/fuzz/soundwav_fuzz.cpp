// Reads arbitrary bytes as a RIFF WAVE file held in a memory file: the
// description and the samples. Chunk sizes past the file, odd sizes, other
// formats and channel counts must fail or load what the file holds.
#include "zu_driver.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_sound.h"

#include <cstdlib>
#include <string>

void zu_fuzz_seeds(const char *folder);

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_driver_start(nullptr, 64 << 20, "soundwav_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zu_filememory_directinstall("fuzz.wav", data, (int)size);
    tsoundwavinfo *info = zu_sound_loadwavinfo("fuzz.wav");
    if (info != nullptr) {
        if (info->datasize < 0 || (int64_t)info->dataoffset + info->datasize > (int64_t)size) abort();
        zu_mem_dealloc(info);
    }
    zu_tsound *s = zu_sound_loadwav("fuzz.wav");
    if (s != nullptr) {
        if (s->size < 0 || (s->size & 1) != 0) abort();
        int left, right;
        for (int i = 0; i < zu_sound_getnbsample(s); i++)
            zu_sound_getsample(s, i, &left, &right);
    }
    zu_sound_free(s);
    zu_filememory_uninstall("fuzz.wav");
    return 0;
}

// Seeds: our own WAV writer's files, mono and stereo.
void zu_fuzz_seeds(const char *folder)
{
    for (int stereo = 0; stereo <= 1; stereo++) {
        zu_tsound *s = zu_sound_create("seed", 8000 + 3025 * stereo, stereo, 200);
        zu_sound_generatesquare(s, 300.0f, 9000);
        std::string name = std::string(folder) + "/soundwav_" + std::to_string(stereo) + ".wav";
        zu_sound_savewav(s, name.c_str());
        zu_sound_free(s);
    }
}
