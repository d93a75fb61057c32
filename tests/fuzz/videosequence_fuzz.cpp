// Reads arbitrary bytes as the files of a video stream that is no video
// file: a WAV file streamed alone, the WAV sound track of a numbered picture
// sequence, or a picture of such a sequence (its first frame or a later
// one). Whatever the files say, the stream opens or is refused and its
// frames and sound blocks read round and round, never past a buffer and
// never made larger than a video file's reader allows.
// Input: a mode byte (0 WAV alone, 1 WAV track, 2 first frame, 3 second
// frame), then the file's bytes.
#include "zu_fuzzbitmap.h"

#include "zu_file.h"
#include "zu_sound.h"
#include "zu_videostream.h"

#include <cstdlib>
#include <string>

namespace {

// A small frame, a picture file of the sequence's kind.
zu_fuzz_bytes sampleframe(void)
{
    zu_tbitmap *b = zu_fuzz_samplebitmap(6, 4, 16);
    zu_bitmap_save(b, "fuzzsample.vkp");
    zu_bitmap_free(b);
    zu_fuzz_bytes bytes = zu_fuzz_readfile("fuzzsample.vkp");
    remove("fuzzsample.vkp");
    return bytes;
}

zu_fuzz_bytes samplewav(int stereo)
{
    zu_tsound *s = zu_sound_create("seed", 8000 + 3025 * stereo, stereo, 300);
    zu_sound_generatesquare(s, 300.0f, 9000);
    zu_sound_savewav(s, "fuzzsample.wav");
    zu_sound_free(s);
    zu_fuzz_bytes bytes = zu_fuzz_readfile("fuzzsample.wav");
    remove("fuzzsample.wav");
    return bytes;
}

zu_fuzz_bytes frame;

void install(const char *name, const uint8_t *data, size_t size) { zu_filememory_directinstall(name, data, (int)size); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("videosequence_fuzz");
    zu_bitmap_install();
    frame = sampleframe();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1 << 20)) return 0;
    int mode = data[0] & 3;
    data++;
    size--;
    const char *opened = "fuzz.wav";
    if (mode == 0) {
        install("fuzz.wav", data, size);
    } else {
        opened = "fuzz0.vkp";
        if (mode == 1) install("fuzz.wav", data, size);
        install("fuzz0.vkp", mode == 2 ? data : frame.data(), mode == 2 ? size : frame.size());
        install("fuzz1.vkp", mode == 3 ? data : frame.data(), mode == 3 ? size : frame.size());
    }
    zu_tvideostream *s = zu_videostream_new();
    if (mode == 0) zu_videostream_setmaxsizeperframe(s, 4096);
    if (zu_videostream_open(s, opened, 1) == 1) {
        for (int i = 0; i < 4; i++)
            zu_videostream_read(s);
        zu_tsound *sound = zu_videostream_getsound(s);
        if (sound != nullptr && (sound->size < 0 || sound->size > (64 << 20))) abort();
        zu_tbitmap *b = zu_videostream_getbitmap(s);
        if (b != nullptr && (b->bitpixel != 16 || (int64_t)b->sizex * b->sizey * 2 > b->size)) abort();
    }
    zu_videostream_close(s);
    zu_videostream_free(s);
    for (const char *name : {"fuzz.wav", "fuzz0.vkp", "fuzz1.vkp"})
        zu_filememory_uninstall(name);
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    return 0;
}

// Our writers' WAV files, mono and stereo, alone and as a track, and our
// writer's picture as either frame.
void zu_fuzz_seeds(const char *folder)
{
    LLVMFuzzerInitialize(nullptr, nullptr);
    for (int stereo = 0; stereo <= 1; stereo++) {
        zu_fuzz_bytes wav = samplewav(stereo);
        std::string n = std::to_string(stereo);
        zu_fuzz_writeseed(folder, ("alone" + n + ".wav").c_str(), zu_fuzz_prefix({0}, wav));
        zu_fuzz_writeseed(folder, ("track" + n + ".wav").c_str(), zu_fuzz_prefix({1}, wav));
    }
    zu_fuzz_writeseed(folder, "first.vkp", zu_fuzz_prefix({2}, frame));
    zu_fuzz_writeseed(folder, "second.vkp", zu_fuzz_prefix({3}, frame));
}
