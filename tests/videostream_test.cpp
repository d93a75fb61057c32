// Video streams: the engine's own video file written and read back, its
// rate control, version gate and damaged forms, plug-in sources, and the
// record's life.
#include "zu_test.h"
#include "zu_testchunk.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_file.h"
#include "zu_plugin.h"
#include "zu_sound.h"
#include "zu_mouse.h"
#include "zu_screen.h"
#include "zu_sys.h"
#include "zu_videostream.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace zu_testchunk;

// Writes small videos with known pictures and tones, reads them back, and compares frames, chunk
// layout, return values and console lines. writevideo and solidvideo produce the files, children
// lists their chunks, and several tests alter single bytes before opening the result. The later
// tests put a player on an open stream and move it with a forced timer step or with the mixer's
// voice position, so pacing does not depend on real time. Settings go in before the open, which
// makes the frame picture and sound from them. The forced timer, the file hook, the installed
// plug-in and the counters are shared by the whole program, so tests that set the first three put
// them back.
class VideoStreamTest : public ZuFolderTest {
  protected:
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        zu_bitmap_install();
    }
};

// A missing file gives an empty vector, without an error.
bytes readfile(const char *name)
{
    std::ifstream f(name, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Replaces a file of that name. The temporary stream closes at the end of the statement, so the
// bytes are on hand for the next open.
void writefile(const char *name, const bytes &b)
{
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), (std::streamsize)b.size());
}

// Fills the frame picture with a colour per frame and a gradient.
void paint(zu_tbitmap *b, int frame)
{
    // Red tells the frame, 0, 80, 160 and so on modulo 256, while green and blue tell column and
    // row. In a 16 x 8 picture they reach 120 and 112, so a shifted or swapped picture shows.
    for (int y = 0; y < zu_bitmap_getsizey(b); y++)
        for (int x = 0; x < zu_bitmap_getsizex(b); x++)
            zu_bitmap_drawpixel(b, x, y, 255, (frame * 80) & 255, (x * 8) & 255, (y * 16) & 255, zu_bitmap_drawflat,
                                255, 255, 255, 255);
}

// A copy of the raw bytes in whatever depth the picture has, so it can be kept after the stream is
// closed.
std::vector<uint8_t> pixelsof(zu_tbitmap *b)
{
    auto *p = static_cast<uint8_t *>(zu_bitmap_getpicture(b));
    return std::vector<uint8_t>(p, p + zu_bitmap_getsize(b));
}

// The tags of the ZUVD chunk's children, with their sizes.
std::vector<std::pair<std::string, int>> children(const bytes &file)
{
    std::vector<std::pair<std::string, int>> all;
    // Starts after the 8 bytes of the outer tag and size. A child's size counts its own 8-byte
    // header, so a child of 12 at offset 8 is followed by the next at 20.
    for (size_t at = 8; at + 8 <= file.size();) {
        int size = get32(file, at + 4);
        all.emplace_back(std::string(file.begin() + (long)at, file.begin() + (long)at + 4), size);
        // A size under 8 would leave the offset in place or move it backwards, so the walk ends
        // there. The child is already listed by then.
        if (size < 8) break;
        at += (size_t)size;
    }
    return all;
}

// Writes a video of n frames; the frame pictures as written (what a reader
// shows) go into shown.
void writevideo(const char *name, int n, int method, int fps, int freq, std::vector<std::vector<uint8_t>> *shown,
                int soundbytes = 0)
{
    const int sizex = 16, sizey = 8;
    zu_tvideostream *s = zu_videostream_new();
    zu_videostream_setsizex(s, sizex);
    zu_videostream_setsizey(s, sizey);
    zu_videostream_setvideocrunch(s, method);
    zu_videostream_setframepersecond(s, fps);
    zu_videostream_setsoundfrequency(s, freq);
    zu_videostream_setmaxsizeperframe(s, soundbytes);
    // An ASSERT in a helper returns from the helper alone; the test that called it goes on.
    ASSERT_EQ(zu_videostream_open(s, name, 0), 1);
    for (int i = 0; i < n; i++) {
        // A rate of 0 frames a second gives a stream without a picture, and a frequency of 0 one
        // without a sound, so either may be null.
        if (zu_videostream_getbitmap(s) != nullptr) paint(zu_videostream_getbitmap(s), i);
        if (zu_videostream_getsound(s) != nullptr) {
            zu_sound_clear(zu_videostream_getsound(s));
            // The pitch rises by 1 Hz a frame, which lets a reader's sound be matched to its
            // frame.
            zu_sound_generatesinus(zu_videostream_getsound(s), 440.0f + i, 8000);
        }
        EXPECT_EQ(zu_videostream_write(s), i);
        // Copied after the write, not after paint, so it holds what the write leaves in the frame
        // picture. That is what a reader's frame is compared with.
        if (shown != nullptr && zu_videostream_getbitmap(s) != nullptr)
            shown->push_back(pixelsof(zu_videostream_getbitmap(s)));
    }
    zu_videostream_close(s);
    zu_videostream_free(s);
}

TEST_F(VideoStreamTest, AVideoReadsBackItsFramesInACircle)
{
    for (int method : {0, 2, 9, 10}) {
        std::vector<std::vector<uint8_t>> shown;
        writevideo("clip.VID", 3, method, 10, 8000, &shown);
        bytes file = readfile("clip.VID");
        ASSERT_GE(file.size(), 8u);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "ZUVD");
        // The outer size covers the whole file, its own header included.
        EXPECT_EQ(get32(file, 4), (int32_t)file.size());
        auto tags = children(file);
        std::vector<std::string> names;
        for (auto &t : tags)
            names.push_back(t.first);
        // Eleven header children come first, then a picture and a sound for each of the three
        // frames, 17 in all.
        EXPECT_EQ(names,
                  (std::vector<std::string>{"VERS", "NAME", "SIZX", "SIZY", "PACK", "NBFR", "FSEC", "SFRE", "SAMP",
                                            "STER", "SCRU", "VIDE", "SOUN", "VIDE", "SOUN", "VIDE", "SOUN"}));
        EXPECT_EQ(tags[5].second, 12);
        // Skips the outer header (8), VERS (12), NAME, whose size varies with the name, and SIZX,
        // SIZY and PACK (36); the last 8 is the header of NBFR itself.
        EXPECT_EQ(get32(file, 8 + 12 + tags[1].second + 36 + 8), 3); // NBFR patched
        EXPECT_EQ(tags[8].second, 12);
        // The same way on to SAMP, with 72 for the six children of 12 bytes from SIZX to SFRE.
        EXPECT_EQ(get32(file, 8 + 12 + tags[1].second + 72 + 8), 800); // 8000 Hz at 10 frames a second
        // Child 12 is the sound of the first frame, an 8-byte header and the codes for 800
        // samples.
        EXPECT_EQ(tags[12].second, 8 + zu_sound_crunchcodesize(4, 0, 800));

        zu_tvideostream *s = zu_videostream_new();
        ASSERT_EQ(zu_videostream_open(s, "clip.VID", 1), 1) << method;
        // The name is the file name without its extension.
        EXPECT_STREQ(zu_videostream_getname(s), "clip");
        EXPECT_EQ(zu_videostream_getnbframe(s), 3);
        EXPECT_EQ(zu_videostream_getsizex(s), 16);
        EXPECT_EQ(zu_videostream_getsoundfrequency(s), 8000);
        EXPECT_EQ(zu_videostream_getsampleperframe(s), 800);
        std::vector<int> order;
        // Five reads of three frames, so frames 0 and 1 are unpacked a second time, now over a
        // picture that held frame 2, and must come out the same.
        for (int i = 0; i < 5; i++) {
            int frame = zu_videostream_read(s);
            order.push_back(frame);
            EXPECT_EQ(pixelsof(zu_videostream_getbitmap(s)), shown[frame % 3]) << method << " frame " << frame;
        }
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 1}));
        // The frame's sound is its samples through the codec, as written
        // (the last frame read is frame 1).
        zu_tsound *expect = zu_sound_create("x", 8000, 0, 800);
        // 441 Hz is the tone writevideo gave frame 1, 440 plus the frame number.
        zu_sound_generatesinus(expect, 441.0f, 8000);
        std::vector<uint8_t> codes(4096);
        // Holds the byte size of the samples going in and is passed on to the decoder afterwards,
        // so crunch4 has to run before decrunch4.
        int count = zu_sound_getsize(expect);
        zu_sound_crunch4(static_cast<const int16_t *>(zu_sound_getbuffer(expect)), codes.data(), 0, &count);
        // The decoder takes the addresses of both pointers, so it gets copies and the buffers stay
        // reachable. It writes over the original tone, which is no longer needed because the codes
        // lie in their own vector.
        const uint8_t *c = codes.data();
        int16_t *samples = static_cast<int16_t *>(zu_sound_getbuffer(expect));
        zu_sound_decrunch4(&c, &samples, 0, zu_sound_getsize(expect), count);
        zu_tsound *got = zu_videostream_getsound(s);
        ASSERT_EQ(zu_sound_getsize(got), zu_sound_getsize(expect));
        EXPECT_EQ(memcmp(zu_sound_getbuffer(got), zu_sound_getbuffer(expect), zu_sound_getsize(got)), 0);
        zu_sound_free(expect);
        EXPECT_EQ(zu_videostream_write(s), 0); // open for reading
        zu_videostream_close(s);
        // Closing gives up the mode and the frame picture, so a caller must copy pixels it wants
        // to keep before this.
        EXPECT_EQ(zu_videostream_getfilemode(s), -1);
        EXPECT_EQ(zu_videostream_getbitmap(s), nullptr);
        zu_videostream_free(s);
    }
}

TEST_F(VideoStreamTest, SilentVideosAndVideosWithoutPictures)
{
    // The eleven header children are written for a silent video as well, so two frames bring the
    // total to 13.
    writevideo("silent.vid", 2, 0, 25, 0, nullptr);
    auto tags = children(readfile("silent.vid"));
    EXPECT_EQ(tags.back().first, "VIDE");
    EXPECT_EQ(tags.size(), 13u);
    zu_tvideostream *s = zu_videostream_new();
    ASSERT_EQ(zu_videostream_open(s, "silent.vid", 1), 1);
    EXPECT_EQ(zu_videostream_getsound(s), nullptr);
    EXPECT_EQ(zu_videostream_read(s), 0);
    zu_videostream_close(s);

    // With no frame rate there is nothing to divide the frequency by, so the size per frame sets
    // the length: 8820 bytes are 4410 mono samples of two bytes.
    writevideo("sound.vid", 2, 0, 0, 22050, nullptr, 4410 * 2); // mono: 4410 samples a frame
    tags = children(readfile("sound.vid"));
    EXPECT_EQ(tags.back().first, "SOUN");
    EXPECT_EQ(tags.size(), 13u);
    ASSERT_EQ(zu_videostream_open(s, "sound.vid", 1), 1);
    EXPECT_EQ(zu_videostream_getbitmap(s), nullptr);
    EXPECT_NE(zu_videostream_getsound(s), nullptr);
    EXPECT_EQ(zu_videostream_getsampleperframe(s), 4410);
    // Frames are still counted when they carry sound alone.
    EXPECT_EQ(zu_videostream_read(s), 0);
    EXPECT_EQ(zu_videostream_read(s), 1);
    zu_videostream_close(s);
    zu_videostream_free(s);
}

// Method 0 stores a frame as its bytes, so the frame size picks the packed
// size: 8000 bytes a frame asked for, starting at quantization 4.
TEST_F(VideoStreamTest, RateControlFollowsThePackedSize)
{
    // The steps are measured against the 8000 bytes asked for. A frame of 17000 is over twice that
    // and raises quantization 4 by 5 to 9; one of 9000 is close enough to leave it at 4.
    struct tcase {
        int sizex, sizey; // 2 bytes a pixel
        int secondq;      // quantization shown for the second frame
    } cases[] = {
        {100, 85, 9}, // 17000 > 2 x 8000: +5
        {100, 80, 8}, // 16000 > 14000: +4
        {100, 70, 7}, // 14000 > 12000: +3
        {100, 60, 6}, // 12000 > 10000: +2
        {100, 45, 4}, // 9000: unchanged
        {100, 35, 4}, // 7000: down, but not below 4
    };
    for (const tcase &c : cases) {
        zu_tvideostream *s = zu_videostream_new();
        zu_videostream_setsizex(s, c.sizex);
        zu_videostream_setsizey(s, c.sizey);
        zu_videostream_setframepersecond(s, 10);
        zu_videostream_setmaxsizeperframe(s, 8000);
        // This is both the starting value and the floor: the smallest frame, 7000 bytes, would
        // lower it but ends at 4.
        zu_videostream_setquantization(s, 4);
        ASSERT_EQ(zu_videostream_open(s, "rate.vid", 0), 1);
        // The picture is left unpainted, as the stored size depends on its dimensions alone.
        zu_videostream_write(s);
        // The first frame reports quantization 0 whatever was set.
        EXPECT_EQ(zu_test_consollines(1)[0],
                  "Video frame 0: " + std::to_string(c.sizex * c.sizey * 2) + ", quantization: 0");
        // The second frame reports the value worked out from the size of the first, so the control
        // acts one frame late.
        zu_videostream_write(s);
        EXPECT_EQ(zu_test_consollines(1)[0], "Video frame 1: " + std::to_string(c.sizex * c.sizey * 2) +
                                                 ", quantization: " + std::to_string(c.secondq));
        zu_videostream_close(s);
        zu_videostream_free(s);
    }
}

TEST_F(VideoStreamTest, VersionGateAndDamagedFilesOpenOrFailCleanly)
{
    writevideo("good.vid", 2, 9, 10, 8000, nullptr);
    bytes good = readfile("good.vid");
    for (int version : {6241, 6242}) {
        bytes b = good;
        // The version value starts at byte 16, after the outer header and the header of VERS, 8
        // bytes each. 6242 is 0x1862, so 0x62 goes first and 0x18 second; the upper two bytes stay
        // as written. 6242 is accepted and 6241, one below, is not.
        b[16] = (uint8_t)(version & 255);
        b[17] = (uint8_t)(version >> 8);
        writefile("gate.vid", b);
        zu_tvideostream *s = zu_videostream_new();
        EXPECT_EQ(zu_videostream_open(s, "gate.vid", 1), version == 6242 ? 1 : 0);
        // Closing is allowed after an open that failed, and the loops below rely on it too.
        zu_videostream_close(s);
        zu_videostream_free(s);
    }
    // Every truncation and a few byte changes: open fails or reads frames,
    // never past a buffer.
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        bytes b(good.begin(), good.begin() + (long)cut);
        writefile("cut.vid", b);
        zu_tvideostream *s = zu_videostream_new();
        if (zu_videostream_open(s, "cut.vid", 1) == 1)
            for (int i = 0; i < 3; i++)
                zu_videostream_read(s);
        zu_videostream_close(s);
        zu_videostream_free(s);
    }
    // Starts at 8, leaving the outer tag and size intact so the damage reaches the children. The
    // mask is not zero, so the byte does change, for instance 0 to 0xA5. Three reads on a file of
    // two frames also cover going back to the start.
    for (size_t at = 8; at < good.size(); at += 5) {
        bytes b = good;
        b[at] ^= 0xA5;
        writefile("bent.vid", b);
        zu_tvideostream *s = zu_videostream_new();
        if (zu_videostream_open(s, "bent.vid", 1) == 1)
            for (int i = 0; i < 3; i++)
                zu_videostream_read(s);
        zu_videostream_close(s);
        zu_videostream_free(s);
    }
}

// A header asking for frames too large to hold is refused before anything
// is allocated.
TEST_F(VideoStreamTest, HugeSizesAreRefused)
{
    writevideo("good.vid", 1, 0, 10, 8000, nullptr);
    bytes good = readfile("good.vid");
    auto tags = children(good);
    // Offset of the width value: outer header, VERS, NAME at the size found in the file, then the
    // 8-byte header of SIZX.
    size_t sizx = 8 + 12 + (size_t)tags[1].second + 8;
    // Just past 16 bits, negative, and the largest int. They are written low byte first: 65536 as
    // 0, 0, 1, 0 and -5 as 0xFB followed by three 0xFF.
    for (int32_t v : {65536, -5, 0x7FFFFFFF}) {
        bytes b = good;
        for (int i = 0; i < 4; i++)
            b[sizx + i] = (uint8_t)(v >> (8 * i));
        writefile("huge.vid", b);
        zu_tvideostream *s = zu_videostream_new();
        EXPECT_EQ(zu_videostream_open(s, "huge.vid", 1), 0) << v;
        zu_videostream_free(s);
    }
}

// Counts the release calls over the whole run; a single test hands out releaseowner, so it can
// expect exactly 1.
int owners = 0;
void releaseowner(void *) { owners++; }

TEST_F(VideoStreamTest, FailedOpensClearTheSettingsButKeepTheOwner)
{
    zu_tvideostream *s = zu_videostream_new();
    // A new stream has no frame yet, which -1 keeps apart from frame 0.
    EXPECT_EQ(zu_videostream_getcurrentframe(s), -1);
    EXPECT_EQ(zu_videostream_getfilemode(s), -1);
    int owner = 0;
    zu_videostream_setparentclass(s, &owner, releaseowner);
    writevideo("a.vid", 1, 0, 10, 0, nullptr);
    ASSERT_EQ(zu_videostream_open(s, "a.vid", 1), 1);
    ASSERT_NE(zu_videostream_getbitmap(s), nullptr);
    // A second open that fails frees the first one's frame picture.
    writefile("b.snd", bytes(40, 1));
    // The .snd and .avi files exist but hold 40 bytes of value 1, while missing.vid and b.xyz are
    // not there at all, so an open is seen failing both on content and on absence.
    writefile("b.avi", bytes(40, 1));
    for (const char *name : {"b.snd", "b.avi", "missing.vid", "b.xyz"}) {
        // Set anew each time round, so the 0 checked below can come from this failed open alone.
        zu_videostream_setsizex(s, 99);
        EXPECT_EQ(zu_videostream_open(s, name, 1), 0) << name;
        EXPECT_EQ(zu_videostream_getfilemode(s), -1);
        EXPECT_EQ(zu_videostream_getbitmap(s), nullptr);
        EXPECT_STREQ(zu_videostream_getname(s), "");
        EXPECT_EQ(s->sizex, 0);
        // The owner belongs to the stream and not to the file, so it survives a failed open. Its
        // release function runs when the stream is freed, once, as the count at the end shows.
        EXPECT_EQ(zu_videostream_getparentclass(s), &owner);
    }
    zu_videostream_setsoundfrequency(s, 0);
    EXPECT_EQ(zu_videostream_getsoundfrequency(s), 0);
    zu_videostream_setsoundfrequency(s, 11025);
    // A frequency of 0 is ignored once another value is set, so 11025 stays.
    zu_videostream_setsoundfrequency(s, 0);
    EXPECT_EQ(zu_videostream_getsoundfrequency(s), 11025);
    // Stereo is kept as 0 or 1; 3 is stored as 1.
    zu_videostream_setsoundstereo(s, 3);
    EXPECT_EQ(zu_videostream_getsoundstereo(s), 1);
    zu_videostream_free(s);
    EXPECT_EQ(owners, 1);
    EXPECT_EQ(zu_videostream_open(nullptr, "a.vid", 1), 0);
    // A null stream reads as 0, the same value as frame 0, so the result of a read does not tell
    // whether there was a stream.
    EXPECT_EQ(zu_videostream_read(nullptr), 0);
}

TEST_F(VideoStreamTest, AFailedWriteReportsAndKeepsTheOldFile)
{
    writevideo("keep.vid", 1, 0, 10, 0, nullptr);
    // Kept for the comparison at the end, because the open below is for writing to the same name.
    bytes before = readfile("keep.vid");
    zu_tvideostream *s = zu_videostream_new();
    zu_videostream_setframepersecond(s, 10);
    zu_videostream_setsizex(s, 16);
    zu_videostream_setsizey(s, 8);
    ASSERT_EQ(zu_videostream_open(s, "keep.vid", 0), 1);
    EXPECT_EQ(zu_videostream_write(s), 0);
    // Returns 1 at the step reached once the data is written and 0 at others, which makes the next
    // write fail. The lambda captures nothing, as it has to convert to a plain function pointer.
    zu_file_safehook = [](int step, int) { return step == ZU_FILE_SAFE_WRITTEN ? 1 : 0; };
    EXPECT_EQ(zu_videostream_write(s), -1);
    // Cleared before the close, or later file writes would fail too. The check above is an EXPECT;
    // an ASSERT there would leave the test with the hook still set.
    zu_file_safehook = nullptr;
    zu_videostream_close(s);
    zu_videostream_free(s);
    // The frame written before the failure must not have reached the file either, nor may the
    // close replace it.
    EXPECT_EQ(readfile("keep.vid"), before);
}

// A made-up extension served by a native callback through the parameter
// slots.
int pluginoperations[5];
int32_t fakesource(void)
{
    // Slot 4 carries the operation. Of the others this source uses slot 0 for the stream, 2 for
    // the open mode and 3 for the buffer that takes the extension.
    int operation = zu_plugin_callbackgetintparameter(4);
    pluginoperations[operation]++;
    switch (operation) {
    case 0:
        // Given in small letters and without the dot, and still matched with clip.FAKE.
        strcpy(static_cast<char *>(zu_plugin_callbackgetvoidparameter(3)), "fake");
        return 0;
    case 1: {
        auto *s = static_cast<zu_tvideostream *>(zu_plugin_callbackgetvoidparameter(0));
        // Setting the rate inside the open is early enough for the stream to make its frame
        // picture.
        zu_videostream_setframepersecond(s, 5);
        return zu_plugin_callbackgetintparameter(2) == 1 ? 1 : 0;
    }
    // An arbitrary frame number, which the stream's read must hand back unchanged.
    case 3:
        return 41;
    default:
        return 0;
    }
}

TEST_F(VideoStreamTest, PluginsServeTheirExtension)
{
    zu_plugin_install();
    zu_plugin_callbackinsert(ZU_VIDEOSTREAM_EXTENSION, reinterpret_cast<zu_tpluginfunction>(fakesource));
    // The callback does not look into the file, so its content does not matter.
    writefile("clip.FAKE", bytes(10, 0));
    zu_tvideostream *s = zu_videostream_new();
    ASSERT_EQ(zu_videostream_open(s, "clip.FAKE", 1), 1);
    EXPECT_EQ(s->videotype, zu_videotype_plugin);
    EXPECT_NE(zu_videostream_getbitmap(s), nullptr); // 5 frames a second: a frame picture
    EXPECT_EQ(zu_videostream_read(s), 41);
    EXPECT_EQ(zu_videostream_write(s), 0); // open for reading
    zu_videostream_close(s);
    // Operation 4 stays at 0 because the write was turned down before the callback was asked. The
    // counts are compared ahead of the next open, which may call the source again.
    EXPECT_EQ(std::vector<int>(pluginoperations, pluginoperations + 5), (std::vector<int>{1, 1, 1, 1, 0}));
    EXPECT_EQ(zu_videostream_open(s, "clip.other", 0), 0);
    zu_videostream_free(s);
    zu_plugin_uninstall();
}

} // namespace

namespace {

// A silent video of n frames of w x h, each frame filled with its number
// in the red channel.
void solidvideo(const char *name, int n, int w, int h, int fps)
{
    zu_tvideostream *s = zu_videostream_new();
    zu_videostream_setsizex(s, w);
    zu_videostream_setsizey(s, h);
    zu_videostream_setframepersecond(s, fps);
    ASSERT_EQ(zu_videostream_open(s, name, 0), 1);
    for (int i = 0; i < n; i++) {
        auto *p = static_cast<uint16_t *>(zu_bitmap_getpicture(zu_videostream_getbitmap(s)));
        // Red is the frame number plus one, so frame 0 differs from a cleared screen, and full
        // blue marks the first column: frame 0 has 0x081F there and 0x0800 elsewhere. Red has five
        // bits, so from frame 31 on it wraps, 32 << 11 being cut to 0.
        for (int k = 0; k < w * h; k++)
            p[k] = (uint16_t)(((i + 1) << 11) | (k % w == 0 ? 0x1F : 0));
        zu_videostream_write(s);
    }
    zu_videostream_close(s);
    zu_videostream_free(s);
}

// Adds a 320 x 480 screen and the mouse for tests with a player. TearDown takes them down before
// the base fixture, in the reverse order of SetUp.
class VideoPlayerTest : public VideoStreamTest {
  protected:
    void SetUp() override
    {
        VideoStreamTest::SetUp();
        zu_mouse_install();
        zu_test_startsurface(320, 480);
        zu_screen_setmode(0, 0, 0, 0, "");
    }
    void TearDown() override
    {
        // The forced step outlives a test, so it is taken back here for the tests that set one.
        zu_sys_forcetimer(0);
        zu_driver_stopscreen();
        zu_mouse_uninstall();
        VideoStreamTest::TearDown();
    }
    uint16_t screenat(int x, int y)
    {
        // Rows follow each other at the screen's width, in 16-bit words.
        return static_cast<uint16_t *>(zu_screen_getbuffer())[(size_t)y * zu_screen_getsizex() + x];
    }
};

TEST_F(VideoPlayerTest, TimerPacingKeepsTheRemainder)
{
    solidvideo("tick.vid", 20, 8, 8, 10);
    zu_tvideostream *s = zu_videostream_new();
    ASSERT_EQ(zu_videostream_open(s, "tick.vid", 1), 1);
    zu_tvideostreamplayer *p = zu_videostream_newplayer(s, 0);
    ASSERT_NE(p, nullptr);
    // At 10 frames a second the period is 100 ms. The first call reads at once, and the time then
    // runs 30, 60, 90, 120; the fourth call reads a frame and keeps 20. Reaching 100 exactly is
    // enough, as the tenth call shows with 0 left over.
    zu_sys_forcetimer(30);
    std::vector<int> times, reads;
    for (int i = 0; i < 11; i++) {
        reads.push_back(zu_videostream_streamplayer(p));
        times.push_back(p->time);
    }
    EXPECT_EQ(reads, (std::vector<int>{1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(times, (std::vector<int>{30, 60, 90, 20, 50, 80, 10, 40, 70, 0, 30}));
    // Four of the eleven calls read a frame, frames 0 to 3.
    EXPECT_EQ(zu_videostream_getcurrentframe(s), 3);
    zu_videostream_freeplayer(p);

    // Without a frame rate there is no period: a frame each call.
    zu_videostream_setframepersecond(s, 0);
    // Freeing a player leaves its stream open, so a second one can be put on the same stream.
    p = zu_videostream_newplayer(s, 0);
    EXPECT_EQ(zu_videostream_streamplayer(p), 1);
    EXPECT_EQ(zu_videostream_streamplayer(p), 1);
    zu_videostream_freeplayer(p);
    zu_videostream_close(s);
    zu_videostream_free(s);
}

TEST_F(VideoPlayerTest, FramesAreCentredOrZoomedOnTheScreen)
{
    ASSERT_EQ(zu_screen_getsizex(), 320);
    ASSERT_EQ(zu_screen_getsizey(), 480);
    // Centring halves the spare room: a 100 x 60 frame lands at (320 - 100) / 2 = 110 and (480 -
    // 60) / 2 = 210. A frame of 640 x 480 is wider than the screen, so the player sets the zoom
    // flag although it was not asked for.
    struct tcase {
        int w, h;
        bool zoom;
        int x, y; // where the frame's top-left pixel lands
    } cases[] = {{320, 240, false, 0, 120}, {100, 60, false, 110, 210}, {640, 480, true, 0, 0}};
    for (const tcase &c : cases) {
        solidvideo("shown.vid", 2, c.w, c.h, 10);
        zu_tvideostream *s = zu_videostream_new();
        ASSERT_EQ(zu_videostream_open(s, "shown.vid", 1), 1);
        // Clears what the previous case drew, so a pixel just outside the frame must read 0.
        memset(zu_screen_getbuffer(), 0, (size_t)zu_screen_getsize());
        zu_tvideostreamplayer *p = zu_videostream_newplayer(s, zu_videostreamplayerflag_display);
        EXPECT_EQ((p->flag & zu_videostreamplayerflag_zoom) != 0, c.zoom) << c.w;
        ASSERT_EQ(zu_videostream_streamplayer(p), 1);
        // The blue of the first column proves that this is the frame's left edge and not some
        // pixel inside it.
        EXPECT_EQ(screenat(c.x, c.y), (1 << 11) | 0x1F) << c.w;
        if (!c.zoom) {
            EXPECT_EQ(screenat(c.x + c.w - 1, c.y + c.h - 1), 1 << 11) << c.w;
            // A frame that touches the screen's edge has no neighbour on that side to look at.
            if (c.y > 0) {
                EXPECT_EQ(screenat(c.x, c.y - 1), 0) << c.w;
            }
            if (c.x > 0) {
                EXPECT_EQ(screenat(c.x - 1, c.y), 0) << c.w;
            }
        } else {
            EXPECT_EQ(screenat(319, 479), 1 << 11);
        }
        zu_videostream_freeplayer(p);
        zu_videostream_close(s);
        zu_videostream_free(s);
    }
}

TEST_F(VideoPlayerTest, RunPlaysToTheEndOrUntilAButtonIsReleased)
{
    solidvideo("run.vid", 6, 8, 8, 10);
    // One step is a full period at 10 frames a second, so a frame is due at each step.
    zu_sys_forcetimer(100);
    for (int flag : {0, zu_videostreamplayerflag_noskip}) {
        for (bool release : {false, true}) {
            zu_tvideostream *s = zu_videostream_new();
            ASSERT_EQ(zu_videostream_open(s, "run.vid", 1), 1);
            zu_tvideostreamplayer *p = zu_videostream_newplayer(s, flag);
            // The button is down when the video starts.
            zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, 10, 10);
            // Takes in the press before the player runs. The release that may follow is left
            // waiting, so runplayer finds it when it reads the input itself.
            zu_driver_readinput();
            if (release) zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, 10, 10);
            zu_videostream_runplayer(p);
            // A release ends the run unless the noskip flag is set. The frame at which it stops is
            // not fixed, just that it comes before the last, frame 5.
            bool aborted = release && flag == 0;
            if (aborted)
                EXPECT_LT(zu_videostream_getcurrentframe(s), 5);
            else
                EXPECT_EQ(zu_videostream_getcurrentframe(s), 5) << flag << release;
            if (!release) zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, 10, 10);
            // Takes in the release, so the next case does not start with the button still down.
            zu_driver_readinput();
            zu_videostream_freeplayer(p);
            zu_videostream_close(s);
            zu_videostream_free(s);
        }
    }
    EXPECT_EQ(zu_videostream_newplayer(nullptr, 0), nullptr);
    zu_tvideostream *empty = zu_videostream_new();
    // A stream that was not opened gets no player.
    EXPECT_EQ(zu_videostream_newplayer(empty, 0), nullptr);
    zu_videostream_free(empty);
    EXPECT_EQ(zu_videostream_streamplayer(nullptr), 0);
}

// Sound pacing: with the stream's sound playing on a voice, each frame is
// read once the mixer's position for that voice has passed the frame's
// time, however the ticks fall; the output unit is stopped so the test's
// frame timer is the only clock the mixer follows.
TEST_F(VideoPlayerTest, SoundPacingFollowsTheMixersPositions)
{
    ASSERT_NE(ptr_tdriver.ring, nullptr) << "no audio output";
    zu_platform_audiostop(ptr_tdriver.audiounit);
    ASSERT_EQ(zu_driver_soundinit(), 0);
    solidvideo("paced.vid", 40, 8, 8, 25);
    zu_tvideostream *s = zu_videostream_new();
    ASSERT_EQ(zu_videostream_open(s, "paced.vid", 1), 1);
    zu_tvideostreamplayer *p = zu_videostream_newplayer(s, 0);
    ASSERT_NE(p, nullptr);
    // What runplayer does with a separate sound: 22050 Hz mono, 2 s.
    zu_tsound *sound = zu_sound_create("paced", 22050, 0, 44100);
    ASSERT_NE(sound, nullptr);
    // The stream now refers to a sound the test made itself, so the test also has to free it and
    // clear the reference at the end.
    zu_p32set(s->sound, sound);
    s->voice = zu_sound_playvoice2d(sound, 255, 256, 0, 2);
    ASSERT_NE(s->voice, -1);

    // Ticks of 1 ms move the voice 22 samples (44 bytes) each.
    zu_sys_forcetimer(1);
    // Indexed by frame number; -1 marks a frame that has not come.
    std::vector<int> readat(40, -1); // the position at which each frame came
    int before = 0;
    // Thirty frames need about 1160 ms, so 1500 ticks leave room while still ending the loop if
    // the voice stands still.
    for (int tick = 0; tick < 1500 && s->currentframe < 30; tick++) {
        // Taken before the player runs and before the mixer moves on, so it is the position the
        // player decides by in this tick.
        int position = zu_sound_getpos(s->voice);
        // Repeats until no frame is due, so a player that has fallen behind catches up within the
        // tick.
        while (zu_videostream_streamplayer(p) == 1)
            readat[(size_t)s->currentframe] = position;
        EXPECT_GE(position, before);
        before = position;
        zu_sound_mixer();
    }
    ASSERT_GE(s->currentframe, 30);
    // Starts at 2 because the limit for frame 1 is 0 ms, and in whole milliseconds the 22 samples
    // of one tick are 0 ms as well.
    for (int frame = 2; frame < 30; frame++) {
        // Frame f follows frame f - 1 once the sound has passed (f - 1) x 40 ms.
        int soundms = readat[(size_t)frame] / 2 * 1000 / 22050;
        EXPECT_GT(soundms, (frame - 1) * 40) << frame;
        EXPECT_LE(soundms, (frame - 1) * 40 + 2) << frame; // within a tick
    }
    // Frame 12 (480 ms) is followed by frame 13 at the first position past
    // 480 ms of sound: 21,214 bytes, seen here at the first tick from it.
    EXPECT_GE(readat[13], 21214);
    // One tick earlier the voice was still short of that byte. Past 480 means at least 481 whole
    // milliseconds, and 481 x 22050 / 1000 is 10606.05, so sample 10607, byte 21214.
    EXPECT_LT(readat[13] - 44, 21214);

    // The voice is stopped before its sound is freed, and the stream's voice and sound are cleared
    // before the player and stream go, so neither is left pointing at freed memory.
    zu_sound_stop(s->voice);
    s->voice = -1;
    zu_sound_free(sound);
    s->sound.address = 0;
    zu_videostream_freeplayer(p);
    zu_videostream_close(s);
    zu_videostream_free(s);
    zu_driver_soundreset();
}

} // namespace
