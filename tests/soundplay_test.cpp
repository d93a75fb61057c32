// Sound playback: the cache by file name and its ageing, background loads
// across ticks, 3D volume and panning, the global volume, sound output off,
// and the script voice table.
#include "zu_test.h"

#include "zu_file.h"
#include "zu_sound.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

class SoundPlayTest : public ZuFolderTest {
  protected:
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        ASSERT_NE(ptr_tdriver.ring, nullptr) << "no audio output";
        zu_platform_audiostop(ptr_tdriver.audiounit);
        zu_sound_init();
    }
    void TearDown() override
    {
        zu_sound_reset();
        ZuFolderTest::TearDown();
    }
    // name.wav holding frames of value v.
    void makewav(const std::string &name, int v = 1000, int frames = 100)
    {
        zu_tsound *s = zu_sound_create("w", 11025, 0, frames);
        for (int i = 0; i < frames; i++)
            s->buffer[i] = (int16_t)v;
        ASSERT_EQ(zu_sound_savewav(s, name.c_str()), 0);
        zu_sound_free(s);
    }
    int cached()
    {
        int n = 0;
        for (int i = 0; i < ptr_tglobalsound.nbcache; i++)
            n += ptr_tglobalsound.cache[i].sound != nullptr;
        return n;
    }
};

TEST_F(SoundPlayTest, CacheHitsByTheFileNameAsked)
{
    makewav("x.wav");
    EXPECT_EQ(zu_sound_play2d("x.wav", 255, 256, 0, 2), 0);
    EXPECT_EQ(cached(), 1);
    // The sound is named "x"; the hit is on "x.wav" and loads nothing more.
    std::filesystem::remove("x.wav");
    EXPECT_EQ(zu_sound_play2d("X.WAV", 255, 256, 0, 2), 1);
    EXPECT_EQ(cached(), 1);
    EXPECT_EQ(zu_sound_play2d("missing.wav", 255, 256, 0, 2), -1);
    EXPECT_EQ(zu_sound_play2d("", 255, 256, 0, 2), -1);
    zu_sound_uncache("x.wav");
    EXPECT_EQ(cached(), 0);
}

TEST_F(SoundPlayTest, AgeingAndAFullCache)
{
    for (int i = 0; i < 5; i++)
        makewav("s" + std::to_string(i) + ".wav");
    zu_sound_setcachesize(4);
    for (int i = 0; i < 4; i++)
        zu_sound_cache(("s" + std::to_string(i) + ".wav").c_str());
    EXPECT_EQ(cached(), 4);
    // Every cell asked for lately: a new name plays uncached and is not kept.
    EXPECT_EQ(zu_sound_play2d("s4.wav", 255, 256, 0, 2), 0);
    for (int i = 0; i < 4; i++)
        EXPECT_STRNE(ptr_tglobalsound.cache[i].name, "s4.wav");
    // s0, at age 12 now, is not asked for in 12 more requests: replaceable,
    // while s1, hit on each, stays.
    for (int i = 0; i < 12; i++)
        zu_sound_play2d("s1.wav", 255, 256, 0, 0);
    EXPECT_EQ(ptr_tglobalsound.cache[0].age, 0);
    zu_sound_cache("s4.wav");
    EXPECT_STREQ(ptr_tglobalsound.cache[0].name, "s4.wav");
    EXPECT_STREQ(ptr_tglobalsound.cache[1].name, "s1.wav");
}

TEST_F(SoundPlayTest, BackgroundLoadsAcrossTicks)
{
    makewav("bg.wav", 800, 4000);
    makewav("loop.wav", 800, 100);
    zu_sound_setstreamblocksize(4096);
    EXPECT_EQ(zu_sound_play2d("bg.wav", 255, 256, 0, 0), -1);
    EXPECT_EQ(zu_sound_play2d("bg.wav", 255, 256, 0, 0), -1); // not queued twice
    EXPECT_EQ(ptr_tglobalsound.nbpending, 1);
    EXPECT_EQ(zu_sound_play2d("nofile.wav", 255, 256, 0, 0), -1); // queues nothing
    EXPECT_EQ(ptr_tglobalsound.nbpending, 1);
    EXPECT_EQ(zu_sound_play2d("loop.wav", 255, 256, 0, 4), -1);
    int ticks = 0;
    while (ptr_tglobalsound.nbpending == 2 && ticks < 10) {
        zu_sound_mixer();
        ticks++;
    }
    EXPECT_EQ(ticks, 2); // 8044 bytes in blocks of 4096, done on the second
    EXPECT_EQ(zu_sound_getstate(0), 1);
    zu_sound_mixer();
    EXPECT_EQ(ptr_tglobalsound.nbpending, 0);
    // The looping request is cached, not started.
    EXPECT_EQ(cached(), 2);
    EXPECT_EQ(zu_sound_getstate(1), 0);
    // Uncache of the second of three pending loads keeps the others in order.
    makewav("a.wav");
    makewav("b.wav");
    makewav("c.wav");
    zu_sound_play2d("a.wav", 1, 256, 0, 0);
    zu_sound_play2d("b.wav", 1, 256, 0, 0);
    zu_sound_play2d("c.wav", 1, 256, 0, 0);
    zu_sound_uncache("b.wav");
    ASSERT_EQ(ptr_tglobalsound.nbpending, 2);
    EXPECT_STREQ(ptr_tglobalsound.pending[0].name, "a.wav");
    EXPECT_STREQ(ptr_tglobalsound.pending[1].name, "c.wav");
}

// A completed load that the cache cannot take is played, not dropped.
TEST_F(SoundPlayTest, RefusedByTheCachePlaysDirectly)
{
    makewav("r.wav");
    zu_sound_setcachesize(0);
    zu_sound_setstreamblocksize(64);
    EXPECT_EQ(zu_sound_play2d("r.wav", 255, 256, 0, 0), -1);
    for (int i = 0; i < 10 && ptr_tglobalsound.nbpending > 0; i++)
        zu_sound_mixer();
    EXPECT_EQ(zu_sound_getstate(0), 1);
    EXPECT_EQ(zu_file_getsize("r.wav"), 244); // the memory file is gone, the disk file left
}

TEST_F(SoundPlayTest, PlacementAndGlobalVolume)
{
    struct {
        float x, z, distance;
        int volume, expectvolume, expectpanning;
    } cases[] = {
        {10, 0, 20, 200, 99, -255}, // +x: bearing 0
        {-10, 0, 20, 200, 99, 255}, // -x: bearing 4096
        {0, 10, 20, 200, 99, 0},    {0, -10, 20, 200, 99, 0},    {25, 0, 20, 200, 0, -255},
        {10, 0, 0, 200, 0, -255},   {10, 0, 20, 999, 126, -255}, {10, 0, 20, -5, 0, -255},
    };
    for (auto &c : cases) {
        int v = -1, p = -1;
        zu_sound_place3d(0, 0, 0, 0, c.x, 0, c.z, c.volume, c.distance, &v, &p);
        EXPECT_EQ(v, c.expectvolume) << c.x << " " << c.z;
        EXPECT_EQ(p, c.expectpanning) << c.x << " " << c.z;
    }
    makewav("v.wav");
    zu_sound_setglobalvolume(128);
    int voice = zu_sound_play2d("v.wav", 200, 256, 0, 2);
    EXPECT_EQ(zu_sound_getvolume(voice), 100);
    voice = zu_sound_play3d("v.wav", 0, 0, 0, 0, 0, 0, 10, 0, 0, 200, 256, 20, 2);
    EXPECT_EQ(zu_sound_getvolume(voice), 49);
    zu_sound_update2d(voice, 100, 256, 0);
    EXPECT_EQ(zu_sound_getvolume(voice), 50);
    zu_sound_setglobalvolume(999);
    EXPECT_EQ(zu_sound_getglobalvolume(), 256);
}

TEST_F(SoundPlayTest, OutputOffAndScriptVoices)
{
    makewav("o.wav");
    zu_driver_soundreset();
    EXPECT_EQ(zu_sound_play2d("o.wav", 255, 256, 0, 2), -1);
    zu_sound_cache("o.wav");
    EXPECT_EQ(cached(), 0);
    EXPECT_EQ(zu_sound_getstate(0), 0);
    zu_sound_voicesetpitch(3, 9000);
    EXPECT_EQ(zu_sound_voicegetpitch(3), 8192);
    zu_sound_voicesetvolume(16, 10);
    EXPECT_EQ(zu_sound_voicegetvolume(16), 0);
    EXPECT_EQ(zu_sound_getfreevoice(), 0);
    for (int i = 0; i < 16; i++)
        zu_sound_voicesetstatus(i, i == 5 ? 1 : 2);
    EXPECT_EQ(zu_sound_getfreevoice(), 5);
}

// Script calls reach the operations; a null sound is reported.
TEST_F(SoundPlayTest, ScriptRegistrations)
{
    auto run = [](const char *operation, std::initializer_list<zu_testarg> args) {
        zu_twex *c = zu_testcall("sounds", operation, args);
        zu_sound_ginstall(c);
        zu_wex_callengine(c, 0);
        zu_wex_free(c);
    };
    run("zu_sound_setglobalvolume", {zu_testint(77)});
    makewav("tune.wav");
    run("zu_sound_initmusic", {zu_teststring("tune.wav"), zu_testint(0), zu_testint(0)});
    EXPECT_NE(ptr_tglobalsound.musicblock, nullptr);
    run("zu_sound_resetmusic", {});
    EXPECT_EQ(ptr_tglobalsound.musicblock, nullptr);
    EXPECT_EQ(zu_sound_getglobalvolume(), 77);
    zu_tsound *s = zu_sound_create("n", 11025, 0, 3);
    run("zu_sound_setsample", {zu_testpointer(s), zu_testint(1), zu_testint(500), zu_testint(700)});
    EXPECT_EQ(s->buffer[1], 600);
    run("zu_sound_setname", {zu_testpointer(nullptr), zu_teststring("x")});
    bool reported = false;
    for (const std::string &line : zu_test_consollines(5))
        reported = reported || line.find("zu_sound") != std::string::npos;
    EXPECT_TRUE(reported);
    zu_sound_free(s);
}

// m.wav: 16-bit mono frames numbered 0, 1, 2 ... as samples.
void makecountwav(const char *name, int frames)
{
    zu_tsound *s = zu_sound_create("m", 22050, 0, frames);
    for (int i = 0; i < frames; i++)
        s->buffer[i] = (int16_t)i;
    ASSERT_EQ(zu_sound_savewav(s, name), 0);
    zu_sound_free(s);
}

// The sample number at each 16-bit slot of the music block.
std::vector<int> musicsamples()
{
    std::vector<int> v(8192);
    for (int i = 0; i < 8192; i++) {
        int16_t x;
        memcpy(&x, ptr_tglobalsound.musicblock + 2 * i, 2);
        v[i] = x;
    }
    return v;
}

// Blocks are read on as the device, which has no streamed output, refuses
// each one; the read wraps to the data start and says so.
TEST_F(SoundPlayTest, MusicStreamsBlocksAndWraps)
{
    EXPECT_EQ(zu_sound_updatemusic(255, 0), 1);
    makecountwav("m.wav", 20000); // 40000 data bytes
    zu_sound_initmusic("m.wav", 0, 0);
    ASSERT_NE(ptr_tglobalsound.musicblock, nullptr);
    EXPECT_EQ(ptr_tglobalsound.musicblocksize, 16384);
    EXPECT_EQ(ptr_tglobalsound.musicpos, 32768);
    EXPECT_EQ(musicsamples()[0], 8192);
    struct Step {
        int wrapped, pos, first, afterrest;
    };
    // 7232 bytes (3616 samples) remain, then the block goes on from the start.
    for (Step step : {Step{1, 9152, 16384, 0}, Step{0, 25536, 4576, 4576 + 3616}, Step{1, 1920, 12768, 16384}}) {
        EXPECT_EQ(zu_sound_updatemusic(255, 0), step.wrapped);
        EXPECT_EQ(ptr_tglobalsound.musicpos, step.pos);
        std::vector<int> v = musicsamples();
        EXPECT_EQ(v[0], step.first);
        EXPECT_EQ(v[3616], step.afterrest);
    }
    // A second init replaces the first; the sound reset frees the music.
    zu_sound_initmusic("m.wav", 0, 0);
    EXPECT_EQ(ptr_tglobalsound.musicpos, 32768);
    zu_sound_reset();
    EXPECT_EQ(ptr_tglobalsound.musicblock, nullptr);
    EXPECT_EQ(zu_sound_updatemusic(255, 0), 1);
}

// A file shorter than a block repeats inside it, never reading past its data.
TEST_F(SoundPlayTest, MusicShorterThanABlockAndFailures)
{
    makecountwav("short.wav", 1000);
    std::ofstream("short.wav", std::ios::app | std::ios::binary) << std::string(64, '\x7f');
    zu_sound_initmusic("short.wav", 0, 0);
    ASSERT_NE(ptr_tglobalsound.musicblock, nullptr);
    std::vector<int> v = musicsamples();
    for (int i = 0; i < 8192; i += 997)
        EXPECT_EQ(v[i], (8192 + i) % 1000) << i;
    zu_sound_resetmusic();
    EXPECT_EQ(ptr_tglobalsound.musicblock, nullptr);
    zu_sound_initmusic("missing.wav", 0, 0);
    EXPECT_EQ(ptr_tglobalsound.musicblock, nullptr);
    zu_driver_soundreset();
    zu_sound_initmusic("short.wav", 0, 0);
    EXPECT_EQ(ptr_tglobalsound.musicblock, nullptr);
    EXPECT_EQ(zu_sound_updatemusic(255, 0), 1);
}

} // namespace
