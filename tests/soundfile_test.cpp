// Sound records and files: the SOUN chunk (round trips at every level, the
// version gates, damaged sizes), RIFF WAVE reading and writing (8 and 16
// bits, EXTENSIBLE, refused formats, pads, short data), the safe saves and
// the choice by extension. Outside files come from sox when it is there.
#include "zu_test.h"

#include "zu_crunch.h"
#include "zu_filechunck.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_sound.h"
#include "zu_testchunk.h"

#include <cstring>
#include <fstream>
#include <string>

namespace {

using namespace zu_testchunk;
using SoundFileTest = ZuFolderTest;

zu_tsound *ramp(const char *name, int stereo, int frames, int freq = 11025)
{
    zu_tsound *s = zu_sound_create(name, freq, stereo, frames);
    for (int i = 0; i < frames * (stereo + 1); i++)
        s->buffer[i] = (int16_t)(i * 997 % 60000 - 30000);
    return s;
}

void writefile(const char *name, const bytes &b)
{
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(b.data()), (std::streamsize)b.size());
}

bytes readfile(const char *name)
{
    std::ifstream in(name, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bytes blockof(const zu_tsound *s)
{
    int n = s->level != 0 ? s->crunchsize : s->size;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(s->buffer);
    return bytes(p, p + n);
}

// A SOUN file by hand: version (or none), level, a name child, sizes and data.
bytes soun(int version, int level, const bytes &name, int size, int csze, const bytes &samples)
{
    bytes parts;
    if (version >= 0) parts = value("VERS", version);
    parts = cat({parts, value("PACK", level), name, value("FREQ", 8000), value("STER", 0), value("SIZE", size)});
    if (csze >= 0) parts = cat({parts, value("CSZE", csze)});
    return chunk("SOUN", cat({parts, chunk("SAMP", samples)}));
}

zu_tsound *loadbytes(const bytes &b)
{
    return readback(b, [](int h, int n) { return zu_sound_loadchunck(h, n, 0); });
}

TEST_F(SoundFileTest, RecordBasics)
{
    zu_tsound *s = zu_sound_create("a", 0, 7, 10);
    EXPECT_EQ(s->freq, 1);
    EXPECT_EQ(s->stereo, 1);
    EXPECT_EQ(zu_sound_getsize(s), 40);
    EXPECT_EQ(zu_sound_getnbsample(s), 10);
    static int released = 0;
    zu_sound_setparentclass(s, s, [](void *) { released++; });
    zu_tsound *c = zu_sound_copy(s);
    EXPECT_EQ(zu_sound_getparentclass(c), nullptr);
    EXPECT_NE(c->buffer, s->buffer);
    zu_sound_free(c);
    EXPECT_EQ(released, 0);
    zu_sound_free(s);
    EXPECT_EQ(released, 1);
    // Sizes that do not fit 32 bits are refused.
    EXPECT_EQ(zu_sound_create("big", 11025, 1, 0x20000000), nullptr);
    EXPECT_EQ(zu_sound_free(nullptr), 0);
}

TEST_F(SoundFileTest, SounRoundTripsAtEveryLevel)
{
    for (int stereo = 0; stereo <= 1; stereo++)
        for (int level = 0; level <= 5; level++) {
            zu_tsound *s = ramp("tone", stereo, 777);
            zu_sound_crunch(s, level);
            bytes file = written([&](int h) { zu_sound_savechunck(s, h); });
            zu_tsound *back = loadbytes(file);
            ASSERT_NE(back, nullptr);
            EXPECT_STREQ(back->name, "tone");
            EXPECT_EQ(back->level, level);
            EXPECT_EQ(back->size, s->size);
            EXPECT_EQ(back->crunchsize, s->crunchsize);
            EXPECT_EQ(blockof(back), blockof(s));
            // And written again, byte for byte.
            EXPECT_EQ(written([&](int h) { zu_sound_savechunck(back, h); }), file);
            zu_sound_free(back);
            zu_sound_free(s);
        }
    // A null sound writes an empty SOUN.
    EXPECT_EQ(written([](int h) { zu_sound_savechunck(nullptr, h); }), chunk("SOUN", {}));
}

TEST_F(SoundFileTest, VersionGatesOfTheName)
{
    bytes raw = {1, 0, 2, 0};
    bytes counted;
    put32(counted, 3);
    counted.insert(counted.end(), {'a', 'b', 'c'});
    bytes fixed(512, 0);
    memcpy(fixed.data(), "fixedname", 9);
    struct {
        int version;
        bytes name;
        const char *expect;
    } cases[] = {
        {6224, chunk("NAME", fixed), "fixedname"},
        {6225, chunk("NAME", counted), "abc"},
        {6226, chunk("NAME", counted), "abc"},
    };
    for (auto &c : cases) {
        zu_tsound *s = loadbytes(soun(c.version, 0, c.name, 4, -1, raw));
        ASSERT_NE(s, nullptr) << c.version;
        EXPECT_STREQ(s->name, c.expect) << c.version;
        EXPECT_EQ(s->crunchsize, 4); // no CSZE: the size
        EXPECT_EQ(s->buffer[1], 2);
        zu_sound_free(s);
    }
    // From 6227 a packed string.
    bytes packed = written([](int h) {
        zu_filechunck_openwrite(h, "NAME");
        zu_filechunck_writepackedstring(h, "packedname");
        zu_filechunck_close(h);
    });
    zu_tsound *s = loadbytes(soun(6227, 0, packed, 4, -1, raw));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "packedname");
    zu_sound_free(s);
}

TEST_F(SoundFileTest, OldVersionsDecodeTheirPacking)
{
    // Below 4436, levels 1 and 2 are codes stored as they are.
    zu_tsound *plain = ramp("p", 0, 40);
    bytes samples(reinterpret_cast<uint8_t *>(plain->buffer), reinterpret_cast<uint8_t *>(plain->buffer) + 80);
    bytes codes(40);
    int count = 80;
    zu_sound_crunch1(plain->buffer, codes.data(), 0, &count);
    zu_tsound *s = loadbytes(soun(4000, 1, {}, 80, -1, codes));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->level, 0);
    std::vector<int16_t> expect(40);
    const uint8_t *in = codes.data();
    int16_t *out = expect.data();
    zu_sound_decrunch1(&in, &out, 0, 80, 40);
    EXPECT_EQ(std::vector<int16_t>(s->buffer, s->buffer + 40), expect);
    zu_sound_free(s);
    // No VERS: version 0, and the 5201 conversion of a level-1 file packed
    // with method 2 ends at level 3.
    bytes packed(zu_crunch_getsize(40));
    int n = 40;
    zu_crunch_pack(codes.data(), nullptr, packed.data(), 0, &n, 2);
    packed.resize(n);
    s = loadbytes(soun(4500, 1, {}, 80, n, packed));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->level, 3);
    zu_sound_crunch(s, 0);
    zu_tsound *model = zu_sound_create("m", 8000, 0, 40);
    memcpy(model->buffer, expect.data(), 80);
    zu_sound_crunch(model, 3);
    zu_sound_crunch(model, 0);
    EXPECT_EQ(std::vector<int16_t>(s->buffer, s->buffer + 40), std::vector<int16_t>(model->buffer, model->buffer + 40));
    zu_sound_free(model);
    zu_sound_free(s);
    zu_sound_free(plain);
}

// Sizes from the file are checked against the chunk before any block is
// made: the load fails with a red line, not through the allocator.
TEST_F(SoundFileTest, DamagedSizesFail)
{
    bytes four = {1, 0, 2, 0};
    const bytes files[] = {
        soun(6481, 0, {}, 0x7FFFFFF0, -1, four), // SIZE far past SAMP
        soun(6481, 0, {}, 8, -1, four),          // a little past
        soun(6481, 3, {}, 4, 0x40000000, four),  // CSZE past SAMP
        soun(4500, 1, {}, 0x7FFFFFF0, 4, four),  // old packing: more than 4 bytes can unpack to
        soun(4500, 3, {}, 4 * 512 * 4 + 4, 4, four),
        soun(6481, 0, {}, -4, -1, four),
        soun(6481, 9, {}, 4, -1, four),
    };
    for (const bytes &f : files) {
        EXPECT_EQ(loadbytes(f), nullptr);
        EXPECT_NE(zu_test_consollines(1)[0].find("zu_sound_loadchunck"), std::string::npos);
    }
    // No SAMP: a sound without samples.
    bytes nosamp = chunk("SOUN", cat({value("VERS", 6481), value("SIZE", 100)}));
    zu_tsound *s = loadbytes(nosamp);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->size, 0);
    zu_sound_free(s);
    EXPECT_EQ(loadbytes(chunk("FIEL", {})), nullptr);
}

// A RIFF chunk: its size counts the data only, unlike the engine's chunks.
bytes rchunk(const char *tag, const bytes &contents)
{
    bytes b(tag, tag + 4);
    put32(b, (int32_t)contents.size());
    b.insert(b.end(), contents.begin(), contents.end());
    return b;
}

bytes wavheader(int tag, int channels, int rate, int bits, const bytes &extra = {})
{
    bytes fmt;
    put32(fmt, 0);
    fmt.resize(2);
    fmt[0] = (uint8_t)tag;
    fmt[1] = (uint8_t)(tag >> 8);
    fmt.push_back((uint8_t)channels);
    fmt.push_back(0);
    put32(fmt, rate);
    put32(fmt, rate * channels * bits / 8);
    fmt.push_back((uint8_t)(channels * bits / 8));
    fmt.push_back(0);
    fmt.push_back((uint8_t)bits);
    fmt.push_back(0);
    fmt.insert(fmt.end(), extra.begin(), extra.end());
    return rchunk("fmt ", fmt);
}

bytes riff(const bytes &body) { return rchunk("RIFF", cat({bytes{'W', 'A', 'V', 'E'}, body})); }

TEST_F(SoundFileTest, WavEightAndSixteenBits)
{
    bytes data8(1000);
    data8[0] = 0x80;
    data8[1] = 0xFF;
    data8[2] = 0x00;
    writefile("eight.wav", riff(cat({wavheader(1, 1, 8000, 8), rchunk("data", data8)})));
    zu_tsound *s = zu_sound_loadwav("eight.wav");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "eight");
    EXPECT_EQ(zu_sound_getnbsample(s), 1000);
    EXPECT_EQ(s->size, 2000);
    EXPECT_EQ(s->buffer[0], 0);
    EXPECT_EQ(s->buffer[1], 32512);
    EXPECT_EQ(s->buffer[2], -32768);
    zu_sound_free(s);

    zu_tsound *st = ramp("st", 1, 100, 22050);
    ASSERT_EQ(zu_sound_savewav(st, "st.wav"), 0);
    bytes file = readfile("st.wav");
    ASSERT_EQ(file.size(), 44u + 400u);
    bytes canonical = riff(cat({wavheader(1, 2, 22050, 16), rchunk("data", bytes(400))}));
    EXPECT_EQ(bytes(file.begin(), file.begin() + 44), bytes(canonical.begin(), canonical.begin() + 44));
    EXPECT_EQ(get32(file, 4), 436);
    EXPECT_EQ(get32(file, 24), 22050);
    EXPECT_EQ(get32(file, 28), 88200);
    EXPECT_EQ(get32(file, 40), 400);
    s = zu_sound_loadwav("st.wav");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->stereo, 1);
    EXPECT_EQ(s->freq, 22050);
    EXPECT_EQ(blockof(s), blockof(st));
    zu_sound_free(s);
    // A packed sound is saved as its samples.
    zu_tsound *p = zu_sound_copy(st);
    zu_sound_crunch(p, 4);
    zu_sound_savewav(p, "p.wav");
    EXPECT_EQ(p->level, 0);
    zu_sound_free(p);
    zu_sound_free(st);
}

TEST_F(SoundFileTest, WavFormatsRefusedOrAccepted)
{
    bytes pcmguid = {22, 0, 16, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    bytes floatguid = pcmguid;
    floatguid[8] = 3;
    bytes data(64, 0x11);
    struct {
        bytes file;
        bool loads;
    } cases[] = {
        {riff(cat({wavheader(1, 1, 11025, 16), rchunk("data", data)})), true},
        {riff(cat({wavheader(0xFFFE, 2, 11025, 16, pcmguid), rchunk("data", data)})), true},
        {riff(cat({wavheader(0xFFFE, 2, 11025, 16, floatguid), rchunk("data", data)})), false},
        {riff(cat({wavheader(7, 1, 8000, 8), rchunk("data", data)})), false},  // mu-law
        {riff(cat({wavheader(6, 1, 8000, 8), rchunk("data", data)})), false},  // A-law
        {riff(cat({wavheader(17, 1, 8000, 4), rchunk("data", data)})), false}, // ADPCM
        {riff(cat({wavheader(3, 1, 8000, 32), rchunk("data", data)})), false}, // float
        {riff(cat({wavheader(1, 3, 8000, 16), rchunk("data", data)})), false}, // 3 channels
        {riff(cat({wavheader(1, 1, 8000, 24), rchunk("data", data)})), false},
        {riff(cat({wavheader(1, 1, 8000, 16)})), false},
        {rchunk("RIFF", cat({bytes{'A', 'V', 'I', ' '}, wavheader(1, 1, 8000, 16), rchunk("data", data)})), false},
        {bytes{'R', 'I', 'F'}, false},
    };
    int i = 0;
    for (auto &c : cases) {
        writefile("f.wav", c.file);
        zu_tsound *s = zu_sound_loadwav("f.wav");
        EXPECT_EQ(s != nullptr, c.loads) << "case " << i;
        if (s != nullptr) {
            EXPECT_EQ(blockof(s), data) << "case " << i;
        }
        zu_sound_free(s);
        i++;
    }
}

TEST_F(SoundFileTest, WavPadsAndShortData)
{
    bytes data = {1, 0, 2, 0, 3, 0, 4, 0};
    // An odd chunk before data, with its pad byte.
    bytes odd = rchunk("LIST", {9, 9, 9});
    bytes padded = cat({odd, bytes{0}});
    writefile("pad.wav", riff(cat({wavheader(1, 1, 8000, 16), padded, rchunk("data", data)})));
    zu_tsound *s = zu_sound_loadwav("pad.wav");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(blockof(s), data);
    zu_sound_free(s);
    // A writer that left the pad out.
    writefile("nopad.wav", riff(cat({wavheader(1, 1, 8000, 16), odd, rchunk("data", data)})));
    s = zu_sound_loadwav("nopad.wav");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(blockof(s), data);
    zu_sound_free(s);
    // A data size past the end (written to a pipe): the bytes present.
    bytes pipe = riff(cat({wavheader(1, 2, 8000, 16), rchunk("data", data)}));
    pipe[pipe.size() - 8 - 4] = 0xFF;
    pipe[pipe.size() - 8 - 3] = 0xFF;
    pipe[pipe.size() - 8 - 2] = 0xFF;
    pipe[pipe.size() - 8 - 1] = 0xFF;
    writefile("pipe.wav", pipe);
    s = zu_sound_loadwav("pipe.wav");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(blockof(s), data);
    zu_sound_free(s);
    tsoundwavinfo *info = zu_sound_loadwavinfo("pipe.wav");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->datasize, 8);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->dataoffset, (int)pipe.size() - 8);
    zu_mem_dealloc(info);
}

// A failed save keeps the old file and says so.
TEST_F(SoundFileTest, FailedSavesKeepTheOldFile)
{
    zu_tsound *s = ramp("k", 0, 50);
    ASSERT_EQ(zu_sound_save(s, "keep.snd"), 0);
    ASSERT_EQ(zu_sound_savewav(s, "keep.wav"), 0);
    bytes snd = readfile("keep.snd"), wav = readfile("keep.wav");
    // The new files cannot be written whole.
    zu_file_safehook = [](int step, int) { return step == ZU_FILE_SAFE_SYNC ? 1 : 0; };
    zu_tsound *other = ramp("other", 1, 70);
    EXPECT_EQ(zu_sound_save(other, "keep.snd"), -1);
    EXPECT_NE(zu_test_consollines(1)[0].find("zu_sound_save"), std::string::npos);
    EXPECT_EQ(zu_sound_savewav(other, "keep.wav"), -1);
    EXPECT_NE(zu_test_consollines(1)[0].find("zu_sound_savewav"), std::string::npos);
    zu_file_safehook = nullptr;
    EXPECT_EQ(readfile("keep.snd"), snd);
    EXPECT_EQ(readfile("keep.wav"), wav);
    zu_sound_free(other);
    zu_sound_free(s);
}

TEST_F(SoundFileTest, ChoiceByExtension)
{
    zu_tsound *s = ramp("", 0, 20);
    zu_sound_saveall(s, "a.snd");
    zu_sound_saveall(s, "b.WAV");
    zu_sound_saveall(s, "c.ogg"); // no hook: a SOUN file under that name
    EXPECT_EQ(readfile("a.snd"), readfile("c.ogg"));
    zu_tsound *a = zu_sound_loadall("a.snd");
    zu_tsound *b = zu_sound_loadall("b.WAV");
    zu_tsound *c = zu_sound_loadall("c.ogg");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(a->name, "a"); // stored name empty: named after the file
    EXPECT_STREQ(b->name, "b");
    EXPECT_EQ(blockof(a), blockof(s));
    EXPECT_EQ(blockof(b), blockof(s));
    // A WAV under the extension snd is no sound.
    std::filesystem::copy_file("b.WAV", "w.snd");
    EXPECT_EQ(zu_sound_loadall("w.snd"), nullptr);
    zu_sound_free(a);
    zu_sound_free(b);
    zu_sound_free(c);
    zu_sound_free(s);
}

// Outside files: what sox writes loads to the samples of sox's own raw
// output, and sox reads our output back to the same samples.
bool havesox() { return std::system("sox --version >/dev/null 2>&1") == 0; }

TEST_F(SoundFileTest, SoxFilesLoadToSoxSamples)
{
    if (!havesox()) GTEST_SKIP() << "sox is not installed";
    struct {
        const char *options;
        bool loads;
    } cases[] = {
        {"-r 11025 -c 1 -b 16 -e signed", true},
        {"-r 22050 -c 2 -b 16 -e signed", true},
        {"-r 8000 -c 2 -b 16 -e signed", true},
        {"-r 44100 -c 1 -b 8 -e unsigned", true},
        {"-r 11025 -c 2 -b 16 -e signed -t wavpcm", true},
        {"-r 8000 -c 1 -e u-law", false},
        {"-r 8000 -c 1 -e a-law", false},
        {"-r 8000 -c 1 -e ima-adpcm", false},
        {"-r 8000 -c 1 -e ms-adpcm", false},
        {"-r 8000 -c 1 -e floating-point -b 32", false},
        {"-r 8000 -c 3 -b 16 -e signed", false},
    };
    for (auto &c : cases) {
        std::string make = std::string("sox -n ") + c.options + " -t wav out.wav synth 0.3 sine 300-900 2>/dev/null";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        zu_tsound *s = zu_sound_loadwav("out.wav");
        EXPECT_EQ(s != nullptr, c.loads) << c.options;
        if (s != nullptr) {
            ASSERT_EQ(std::system("sox out.wav -t raw -e signed -b 16 -L out.raw 2>/dev/null"), 0);
            bytes raw = readfile("out.raw");
            EXPECT_EQ(blockof(s), raw) << c.options;
            // Ours, read by sox.
            ASSERT_EQ(zu_sound_savewav(s, "ours.wav"), 0);
            ASSERT_EQ(std::system("sox ours.wav -t raw -e signed -b 16 -L ours.raw 2>/dev/null"), 0);
            EXPECT_EQ(readfile("ours.raw"), raw) << c.options;
        }
        zu_sound_free(s);
    }
}

TEST_F(SoundFileTest, SoxExtensiblePcm)
{
    if (!havesox()) GTEST_SKIP() << "sox is not installed";
    // sox writes WAVE_FORMAT_EXTENSIBLE for 24-bit; 16-bit made extensible
    // by hand from a plain sox file: the tag and the PCM sub-format GUID.
    ASSERT_EQ(std::system("sox -n -r 11025 -c 2 -b 16 -e signed plain.wav synth 0.2 sine 440 2>/dev/null"), 0);
    bytes plain = readfile("plain.wav");
    int start = 12, end = (int)plain.size();
    ASSERT_EQ(zu_sound_findchunkriffwav("plain.wav", "data", &start, &end), 0);
    bytes data(plain.begin() + start + 8, plain.begin() + end);
    bytes pcmguid = {22, 0, 16, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    writefile("ext.wav", riff(cat({wavheader(0xFFFE, 2, 11025, 16, pcmguid), rchunk("data", data)})));
    ASSERT_EQ(std::system("sox ext.wav -t raw -e signed -b 16 -L ext.raw 2>/dev/null"), 0);
    zu_tsound *s = zu_sound_loadwav("ext.wav");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(blockof(s), readfile("ext.raw"));
    zu_sound_free(s);
}

} // namespace
