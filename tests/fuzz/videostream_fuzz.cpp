// Reads arbitrary bytes as the engine's own video file held in a memory
// file: the header opens or is refused, and frames read round and round,
// never past a buffer. Frame sizes that would make the reader allocate
// without bound are refused.
#include "zu_fuzz.h"

#include "zu_bitmap.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_sound.h"
#include "zu_videostream.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("videostream_fuzz");
    zu_bitmap_install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    zu_filememory_directinstall("fuzz.vid", data, (int)size);
    zu_tvideostream *s = zu_videostream_new();
    if (zu_videostream_open(s, "fuzz.vid", 1) == 1) {
        for (int i = 0; i < 4; i++) {
            int frame = zu_videostream_read(s);
            if (frame >= zu_videostream_getnbframe(s) && frame > 0) abort();
        }
    } else if (zu_videostream_getfilemode(s) != -1 || zu_videostream_getbitmap(s) != nullptr) {
        abort();
    }
    zu_videostream_close(s);
    zu_videostream_free(s);
    zu_filememory_uninstall("fuzz.vid");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    return 0;
}

// Seeds: our own writer's videos in the frame methods a reader meets most,
// with and without sound, and a sound-only one.
void zu_fuzz_seeds(const char *folder)
{
    zu_fuzz_start("videostream_fuzz");
    zu_bitmap_install();
    struct {
        int method, fps, freq;
    } kinds[] = {{0, 10, 8000}, {2, 10, 0}, {9, 12, 11025}, {10, 12, 0}, {0, 0, 8000}};
    for (auto k : kinds) {
        std::string name = zu_fuzz_path(folder, ("video" + std::to_string(k.method) + "_" + std::to_string(k.fps) +
                                                 "_" + std::to_string(k.freq) + ".vid")
                                                    .c_str());
        zu_tvideostream *s = zu_videostream_new();
        zu_videostream_setsizex(s, 24);
        zu_videostream_setsizey(s, 16);
        zu_videostream_setvideocrunch(s, k.method);
        zu_videostream_setframepersecond(s, k.fps);
        zu_videostream_setsoundfrequency(s, k.freq);
        zu_videostream_setmaxsizeperframe(s, 800);
        if (zu_videostream_open(s, name.c_str(), 0) != 1) abort();
        for (int f = 0; f < 3; f++) {
            if (zu_tbitmap *b = zu_videostream_getbitmap(s))
                for (int y = 0; y < 16; y++)
                    for (int x = 0; x < 24; x++)
                        zu_bitmap_drawpixel(b, x, y, 255, x * 10, y * 15 + f * 40, f * 90, zu_bitmap_drawflat, 255, 255,
                                            255, 255);
            if (zu_tsound *snd = zu_videostream_getsound(s)) zu_sound_generatesinus(snd, 300.0f + 50 * f, 6000);
            if (zu_videostream_write(s) != f) abort();
        }
        zu_videostream_close(s);
        zu_videostream_free(s);
    }
}
