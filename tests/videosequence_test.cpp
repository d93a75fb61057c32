// Video streams from numbered picture files with a WAV track, written as
// numbered picture files, and from WAV files alone.
#include "zu_test.h"
#include "zu_testchunk.h"

#include "zu_bitmap.h"
#include "zu_file.h"
#include "zu_sound.h"
#include "zu_videostream.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace zu_testchunk;

// Makes pictures with ImageMagick or the engine's own bitmap code, and WAV files with sox or byte
// by byte, then runs them through a video stream and checks what comes out. A stream is created,
// given its settings, opened with 1 to read or 0 to write, read or written a frame at a time,
// closed and freed; several tests reopen one after closing it. Pictures are compared as RGB565
// words, taken from the stream by frame565 and from ImageMagick by magick565. Sound is checked
// through the stream's sound record, as sample values or as raw buffer bytes. The bitmap code has
// to be installed before a test starts.
class VideoSequenceTest : public ZuFolderTest {
  protected:
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        zu_bitmap_install();
    }
};

// Both programs have to answer with exit code 0. Their output is discarded, so a missing tool
// shows up as false and not as noise in the test log.
bool havetools() { return std::system("convert -version >/dev/null 2>&1 && sox --version >/dev/null 2>&1") == 0; }

// A file that cannot be opened gives an empty vector, the same as an empty file.
bytes readfile(const std::string &name)
{
    std::ifstream f(name, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// ImageMagick's pixels of a file as the RGB565 words our frames hold.
std::vector<uint16_t> magick565(const std::string &file)
{
    // The dump has no header, just three bytes a pixel, row after row. It stays beside the picture
    // under the picture's name with .raw added.
    std::string dump = "convert " + file + " -auto-orient -depth 8 rgb:" + file + ".raw 2>/dev/null";
    // A failed conversion returns no pixels, which cannot equal a real frame, so the comparison in
    // the test fails and does not pass by accident.
    if (std::system(dump.c_str()) != 0) return {};
    bytes b = readfile(file + ".raw");
    std::vector<uint16_t> out;
    // Low bits are cut off, not rounded: 255, 128, 8 becomes 31, 32, 1, the word 0xFC01. The loop
    // condition drops an incomplete triple at the end.
    for (size_t i = 0; i + 2 < b.size(); i += 3)
        out.push_back((uint16_t)((b[i] >> 3) << 11 | (b[i + 1] >> 2) << 5 | b[i + 2] >> 3));
    return out;
}

// Returns a copy, so the words outlive the next read or close. The stream must have a 16-bit frame
// picture whose rows follow one another without padding.
std::vector<uint16_t> frame565(zu_tvideostream *s)
{
    zu_tbitmap *b = zu_videostream_getbitmap(s);
    auto *p = static_cast<uint16_t *>(zu_bitmap_getpicture(b));
    return std::vector<uint16_t>(p, p + zu_bitmap_getsizex(b) * zu_bitmap_getsizey(b));
}

TEST_F(VideoSequenceTest, MagickSequencesWithASoxTrackReadAsFrames)
{
    if (!havetools()) GTEST_SKIP() << "ImageMagick or sox is not installed";
    std::filesystem::create_directory("clips");
    // The names mix widths of zero padding within one sequence, so a frame has to be found by the
    // value of its number and not by one fixed pattern. All share the stem anim, which lets the
    // one anim.wav serve the four formats.
    struct tcase {
        const char *extension, *options;
        std::vector<std::string> names; // frames 0, 1, 2
    } cases[] = {
        {"tga", "-compress none", {"anim0", "anim1", "anim2"}},
        {"bmp", "-compress none", {"anim00", "anim001", "anim0002"}},
        {"gif", "", {"anim0", "anim01", "anim2"}},
        {"pcx", "-type Palette", {"anim0", "anim1", "anim00002"}},
    };
    ASSERT_EQ(std::system("sox -n -r 8000 -b 16 -c 1 clips/anim.wav synth 1 sine 440 2>/dev/null"), 0);
    for (const tcase &c : cases) {
        for (int i = 0; i < 3; i++) {
            // The end colours depend on i, red 0, 100, 200 and blue 255, 205, 155, so a frame read
            // out of turn does not compare equal. A width of 13 makes a 24-bit BMP row 39 bytes,
            // which the format pads to 40.
            std::string make = "convert -size 13x7 gradient:'rgb(" + std::to_string(i * 100) + ",0,0)-rgb(0,0," +
                               std::to_string(255 - i * 50) + ")' +dither " + c.options + " " +
                               (std::string(c.extension) == "bmp" ? "BMP3:" : "") + "clips/" + c.names[i] + "." +
                               c.extension + " 2>/dev/null";
            ASSERT_EQ(std::system(make.c_str()), 0) << make;
        }
        zu_tvideostream *s = zu_videostream_new();
        // Opened from its folder, named by frame 1: the sequence still
        // starts at frame 0, in that folder, and finds the track there.
        std::string open = "clips/" + c.names[1] + "." + c.extension;
        ASSERT_EQ(zu_videostream_open(s, open.c_str(), 1), 1) << c.extension;
        EXPECT_EQ(zu_videostream_getnbframe(s), 3) << c.extension;
        EXPECT_EQ(zu_videostream_getsizex(s), 13);
        EXPECT_EQ(zu_videostream_getsizey(s), 7);
        EXPECT_EQ(s->soundtype, zu_soundtype_wav) << c.extension;
        EXPECT_EQ(zu_videostream_getframepersecond(s), 15);
        // Whole samples: 8000 / 15 is 533, and the remainder is dropped.
        EXPECT_EQ(zu_videostream_getsampleperframe(s), 8000 / 15);
        ASSERT_NE(zu_videostream_getsound(s), nullptr);
        // The fourth read goes past the last frame and has to return frame 0 again, with its
        // picture.
        for (int i = 0; i < 4; i++) {
            int frame = zu_videostream_read(s);
            EXPECT_EQ(frame, i % 3);
            EXPECT_EQ(frame565(s), magick565("clips/" + c.names[i % 3] + "." + c.extension))
                << c.extension << " frame " << i;
        }
        // 533 samples of a 440 Hz tone at 8000 Hz hold about 29 cycles, so the loudest sample is
        // near the peak wherever the block starts. A silent or missing track stays below the
        // limit.
        int left = 0, right = 0, loud = 0;
        for (int i = 0; i < 533; i++) {
            zu_sound_getsample(zu_videostream_getsound(s), i, &left, &right);
            loud = std::max(loud, std::abs(left));
        }
        EXPECT_GT(loud, 10000) << c.extension;
        zu_videostream_close(s);
        zu_videostream_free(s);
        // The pictures go but the track stays, as the next format needs it again.
        for (auto &n : c.names)
            std::filesystem::remove("clips/" + n + "." + c.extension);
    }
}

TEST_F(VideoSequenceTest, FramesCountFromZeroToTheFirstGap)
{
    zu_tbitmap *b = zu_bitmap_create("f", 4, 3, 24);
    for (int i = 0; i < 10; i++)
        zu_bitmap_savetga(b, ("anim" + std::to_string(i) + ".tga").c_str());
    // These come out as anim010 to anim019, three digits after the one-digit names of frames 0 to
    // 9.
    for (int i = 10; i < 20; i++)
        zu_bitmap_savetga(b, ("anim0" + std::to_string(i) + ".tga").c_str());
    // A second file for frame 3, beside anim3.tga. It must not add to the count, which stays 20
    // even when the stream is opened by this name.
    zu_bitmap_savetga(b, "anim0003.tga");
    zu_bitmap_free(b);
    zu_tvideostream *s = zu_videostream_new();
    ASSERT_EQ(zu_videostream_open(s, "anim0003.tga", 1), 1);
    EXPECT_EQ(zu_videostream_getnbframe(s), 20);
    zu_videostream_close(s);
    // Frame 5 now has no file, so the count ends at frames 0 to 4 although 6 to 19 are still
    // there.
    std::filesystem::remove("anim5.tga");
    ASSERT_EQ(zu_videostream_open(s, "anim0.tga", 1), 1);
    EXPECT_EQ(zu_videostream_getnbframe(s), 5);
    zu_videostream_close(s);
    std::filesystem::remove("anim0.tga");
    EXPECT_EQ(zu_videostream_open(s, "anim1.tga", 1), 0); // no frame 0
    EXPECT_EQ(zu_videostream_getvideopointer(s), nullptr);
    zu_videostream_free(s);
}

TEST_F(VideoSequenceTest, WrittenSequencesReadBackInMagick)
{
    zu_tvideostream *s = zu_videostream_new();
    // BMP sequences can be read but not written. The same stream is then used for the formats that
    // can.
    EXPECT_EQ(zu_videostream_open(s, "out.bmp", 0), 0);
    for (const char *name : {"out.gif", "out.tga"}) {
        // Size and rate are given again for each name, ahead of the open, because the frame
        // picture painted below exists as soon as the stream is open.
        zu_videostream_setsizex(s, 5);
        zu_videostream_setsizey(s, 3);
        zu_videostream_setframepersecond(s, 10);
        ASSERT_EQ(zu_videostream_open(s, name, 0), 1) << name;
        for (int i = 0; i < 2; i++) {
            auto *p = static_cast<uint16_t *>(zu_bitmap_getpicture(zu_videostream_getbitmap(s)));
            for (int k = 0; k < 15; k++)
                p[k] = (uint16_t)((k * 2 + i * 8) << 11 | (k * 4) << 5 | (31 - k));
            EXPECT_EQ(zu_videostream_write(s), i) << name;
        }
        std::string ext = std::string(name).substr(4);
        for (int i = 0; i < 2; i++) {
            // The frame number goes between stem and extension without padding, out0.gif and
            // out1.gif.
            std::string file = "out" + std::to_string(i) + "." + ext;
            ASSERT_TRUE(std::filesystem::exists(file)) << file;
            // Without the tools the test still checks that the files exist; just the comparison of
            // pixels is left out.
            if (!havetools()) continue;
            // The file holds what our own reader gives (GIF frames are
            // reduced to a palette), and ImageMagick reads the same.
            std::vector<uint16_t> got = magick565(file);
            zu_tbitmap *ours = zu_bitmap_loadall(file.c_str());
            ASSERT_NE(ours, nullptr) << file;
            // Brings our picture to the 16-bit words that magick565 returns.
            zu_bitmap_convert(ours, 16);
            auto *p = static_cast<uint16_t *>(zu_bitmap_getpicture(ours));
            EXPECT_EQ(got, std::vector<uint16_t>(p, p + 15)) << file;
            zu_bitmap_free(ours);
            // TGA keeps the painted colours, so here the words must also match what was painted.
            if (ext == "tga") {
                for (int k = 0; k < 15; k++)
                    EXPECT_EQ(got[k], (uint16_t)((k * 2 + i * 8) << 11 | (k * 4) << 5 | (31 - k))) << file << " " << k;
            }
        }
        // Closed after the checks, so the frames must be complete on disk as soon as they are
        // written.
        zu_videostream_close(s);
    }
    zu_videostream_free(s);
}

// A WAV file by hand: 16-bit ramp or 8-bit bytes.
void writewav(const char *name, int bits, const bytes &data, int rate = 8000, int channels = 1)
{
    bytes b = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own first 8 bytes: the header is 44 bytes, so 1000 bytes of
    // data give 1036.
    put32(b, 36 + (int)data.size());
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    // Format 1 is plain PCM. The channel count takes both of its bytes, since one test asks for
    // 8000.
    b.insert(b.end(), {1, 0, (uint8_t)channels, (uint8_t)(channels >> 8)});
    put32(b, rate);
    // Multiplied in 64 bits, because the absurd rates used below would overflow an int; the field
    // then keeps the low 32 bits.
    put32(b, (int)((int64_t)rate * channels * bits / 8));
    int align = channels * bits / 8;
    b.insert(b.end(), {(uint8_t)align, (uint8_t)(align >> 8), (uint8_t)bits, 0, 'd', 'a', 't', 'a'});
    put32(b, (int)data.size());
    b.insert(b.end(), data.begin(), data.end());
    // The temporary stream is flushed and closed at the end of this statement, so the file can be
    // opened right after the call.
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), (std::streamsize)b.size());
}

// Takes the left channel alone, which is enough for the mono tracks used here. The stream must
// have a sound.
std::vector<int> samples(zu_tvideostream *s)
{
    std::vector<int> out;
    zu_tsound *snd = zu_videostream_getsound(s);
    for (int i = 0; i < zu_sound_getnbsample(snd); i++) {
        int l = 0, r = 0;
        zu_sound_getsample(snd, i, &l, &r);
        out.push_back(l);
    }
    return out;
}

TEST_F(VideoSequenceTest, WavStreamsRepeatTheirData)
{
    bytes ramp;
    // Sample i has the value i, low byte first, so a sample tells its own position in the data.
    for (int i = 0; i < 500; i++) // 1000 bytes of data
        ramp.push_back((uint8_t)i), ramp.push_back((uint8_t)(i >> 8));
    writewav("ramp.wav", 16, ramp);
    struct tcase {
        int block;               // bytes a read
        std::vector<int> firsts; // first sample of each read
    } cases[] = {{400, {0, 200, 400, 100}}, {2200, {0, 100, 200}}};
    // At 400 bytes a read delivers 200 samples, so the fourth starts at 600, which is 100 after
    // wrapping at 500. At 2200 bytes a read is 1100 samples and runs through the data twice before
    // it ends 100 samples in.
    for (const tcase &c : cases) {
        zu_tvideostream *s = zu_videostream_new();
        zu_videostream_setmaxsizeperframe(s, c.block);
        ASSERT_EQ(zu_videostream_open(s, "ramp.wav", 1), 1);
        EXPECT_EQ(zu_videostream_getsampleperframe(s), c.block / 2);
        for (int first : c.firsts) {
            EXPECT_EQ(zu_videostream_read(s), 0);
            std::vector<int> got = samples(s);
            ASSERT_EQ((int)got.size(), c.block / 2);
            for (size_t k = 0; k < got.size(); k++)
                ASSERT_EQ(got[k], (first + (int)k) % 500) << c.block << " " << first << " " << k;
        }
        zu_videostream_close(s);
        zu_videostream_free(s);
    }
    // 8-bit tracks are widened to 16 bits, not read as noise.
    writewav("byte.wav", 8, {128, 255, 0, 192});
    zu_tvideostream *s = zu_videostream_new();
    // The size counts bytes after widening, so 8 bytes hold the four samples made from four data
    // bytes.
    zu_videostream_setmaxsizeperframe(s, 8);
    ASSERT_EQ(zu_videostream_open(s, "byte.wav", 1), 1);
    zu_videostream_read(s);
    EXPECT_EQ(samples(s), (std::vector<int>{0, 127 << 8, -128 << 8, 64 << 8}));
    zu_videostream_close(s);
    // Nothing asked for, nothing delivered.
    zu_videostream_setmaxsizeperframe(s, 0);
    ASSERT_EQ(zu_videostream_open(s, "byte.wav", 1), 1);
    EXPECT_EQ(zu_videostream_getsound(s), nullptr);
    EXPECT_EQ(zu_videostream_read(s), 0);
    zu_videostream_close(s);
    // A WAV file cannot be opened for writing.
    EXPECT_EQ(zu_videostream_open(s, "byte.wav", 0), 0);
    zu_videostream_free(s);
}

// Data shorter than a block repeats through the whole block and on into
// the next read, in 16 and 8 bits, down to a single byte of data.
TEST_F(VideoSequenceTest, ShortDataRepeatsThroughLargeBlocks)
{
    // With 16 bits and three data bytes the repeat falls inside a sample: the first is made of 1,
    // 2 and the second of 3, 1. A single byte fills both halves of a sample.
    struct {
        int bits;
        bytes data;
    } cases[] = {{16, {1, 2, 3}}, {16, {7}}, {8, {130, 140, 150}}, {8, {200}}};
    for (auto &c : cases) {
        writewav("short.wav", c.bits, c.data);
        zu_tvideostream *s = zu_videostream_new();
        zu_videostream_setmaxsizeperframe(s, 20000);
        ASSERT_EQ(zu_videostream_open(s, "short.wav", 1), 1);
        size_t d = c.data.size();
        // Carried from read to read, so a stream that starts over at each block is caught. With
        // three data bytes in 16 bits the second read begins at 20000 % 3 = 2, the third byte.
        size_t at = 0; // data bytes delivered so far
        for (int read = 0; read < 3; read++) {
            EXPECT_EQ(zu_videostream_read(s), 0);
            zu_tsound *snd = zu_videostream_getsound(s);
            const uint8_t *block = static_cast<const uint8_t *>(zu_sound_getbuffer(snd));
            int size = zu_sound_getsize(snd);
            ASSERT_EQ(size, 20000);
            int wrong = 0;
            if (c.bits == 16) {
                for (int i = 0; i < size; i++)
                    wrong += block[i] != c.data[(at + (size_t)i) % d];
                at += (size_t)size;
            } else {
                for (int i = 0; i < size / 2; i++) {
                    int16_t v;
                    memcpy(&v, block + 2 * i, 2);
                    wrong += v != (int16_t)((c.data[(at + (size_t)i) % d] - 128) << 8);
                }
                // A data byte fills two bytes of the block in 8 bits, so a read uses up 10000 of
                // them, not 20000.
                at += (size_t)size / 2;
            }
            EXPECT_EQ(wrong, 0) << c.bits << " bits, " << d << " bytes, read " << read;
        }
        zu_videostream_close(s);
        zu_videostream_free(s);
    }
}

// A track whose format no WAV file honestly has (more than two channels, or
// a rate past 192 kHz) is no track: the sequence opens without sound.
TEST_F(VideoSequenceTest, TracksOfImpossibleFormatsAreRefused)
{
    zu_tbitmap *b = zu_bitmap_create("f", 4, 3, 16);
    zu_bitmap_save(b, "clip0.vkp");
    zu_bitmap_free(b);
    struct {
        int channels, rate;
        bool track;
    } cases[] = {{1, 8000, true},      {2, 192000, true},     {0, 8000, false},
                 {3, 8000, false},     {1, 192001, false},    {8000, 67174400, false}};
    // The accepted rows sit on the limits, two channels and 192000 Hz, and 192001 Hz is the first
    // rate past them.
    for (auto &c : cases) {
        writewav("clip.wav", 16, {1}, c.rate, c.channels);
        zu_tvideostream *s = zu_videostream_new();
        // The open succeeds in all the cases; the sound type alone tells whether the track was
        // taken.
        ASSERT_EQ(zu_videostream_open(s, "clip0.vkp", 1), 1);
        EXPECT_EQ(s->soundtype == zu_soundtype_wav, c.track) << c.channels << " channels at " << c.rate;
        zu_videostream_close(s);
        zu_videostream_free(s);
    }
}

// A track or a frame that claims more than a video file may hold is refused
// before anything of its size is made: the sequence opens without the track
// and passes over the frame.
TEST_F(VideoSequenceTest, OversizedTracksAndFramesAreRefused)
{
    zu_tbitmap *b = zu_bitmap_create("f", 4, 3, 16);
    zu_bitmap_save(b, "clip0.vkp");
    zu_bitmap_free(b);
    // The header claims 2147483632 samples a second over 64 bytes of data. At the 15 frames a
    // second of a sequence, one frame would need about 143 million samples.
    writewav("clip.wav", 16, bytes(64, 1), INT32_MAX - 15);
    zu_tvideostream *s = zu_videostream_new();
    ASSERT_EQ(zu_videostream_open(s, "clip0.vkp", 1), 1);
    EXPECT_EQ(zu_videostream_getsound(s), nullptr);
    zu_videostream_close(s);

    // Packed, a picture wider than any frame is a small file.
    zu_tbitmap *wide = zu_bitmap_create("w", 16385, 1, 16);
    // Unpacked the row takes 32770 bytes. The size check below makes sure the file is far smaller,
    // so its length on disk gives no hint of the width.
    zu_bitmap_crunch(wide, 5);
    zu_bitmap_save(wide, "clip1.vkp");
    zu_bitmap_save(wide, "wide0.vkp");
    zu_bitmap_free(wide);
    EXPECT_LT(zu_file_getsize("wide0.vkp"), 4096);
    // Here the oversized picture is frame 0, and without a usable first frame the open itself
    // fails.
    EXPECT_EQ(zu_videostream_open(s, "wide0.vkp", 1), 0);
    ASSERT_EQ(zu_videostream_open(s, "clip0.vkp", 1), 1);
    // The count goes by the files present, so the oversized clip1.vkp is included.
    EXPECT_EQ(zu_videostream_getnbframe(s), 2);
    EXPECT_EQ(zu_videostream_read(s), 0); // frame 1 refused: back to frame 0
    EXPECT_EQ(zu_bitmap_getsizex(zu_videostream_getbitmap(s)), 4);
    zu_videostream_close(s);
    zu_videostream_free(s);
}

} // namespace
