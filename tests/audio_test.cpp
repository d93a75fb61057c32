// The device's audio output: the output unit started with the device, the
// render callback on the ring, the per-frame tick, the 16 voices, the
// bindings, the mixed output as the output writes it, and the stop while the
// audio thread is in the callback.
#include "zu_test.h"

#include "zu_mem.h"
#include "zu_sound.h"
#include "zu_soundmixer.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

int32_t readposition() { return std::atomic_ref<int32_t>(ptr_tdriver.ringreadposition).load(); }
void setreadposition(int32_t rp) { std::atomic_ref<int32_t>(ptr_tdriver.ringreadposition).store(rp); }

// A stereo sound whose frame i is (4 (i + 1), -4 (i + 1)): mixed alone at
// full volume it comes out as (i + 1, -(i + 1)).
struct testsound {
    zu_tsound sound = {};
    std::vector<int16_t> data;
    explicit testsound(int frames, int freq = 11025)
    {
        data.resize(2 * (size_t)frames);
        for (int i = 0; i < frames; i++) {
            data[2 * i] = (int16_t)(4 * (i + 1));
            data[2 * i + 1] = (int16_t)(-4 * (i + 1));
        }
        strcpy(sound.name, "test");
        sound.freq = freq;
        sound.stereo = 1;
        sound.size = frames * 4;
        sound.buffer = data.data();
    }
};

// Frame f of the ring as (left, right).
void ringframe(int f, int16_t *left, int16_t *right)
{
    memcpy(left, ptr_tdriver.ring + 4 * f, 2);
    memcpy(right, ptr_tdriver.ring + 4 * f + 2, 2);
}

// Frames first..first + count - 1 of the ring hold the mixed frames of the
// test sound from frame n on, silence past its end at frames.
::testing::AssertionResult ringholds(int first, int count, int n, int frames)
{
    for (int f = 0; f < count; f++) {
        int16_t l, r;
        ringframe(first + f, &l, &r);
        int expect = n + f < frames ? n + f + 1 : 0;
        if (l != expect || r != -expect)
            return ::testing::AssertionFailure()
                   << "ring frame " << first + f << " is (" << l << ", " << r << "), not " << expect;
    }
    return ::testing::AssertionSuccess();
}

// The device with its output unit stopped: the test drives the render
// callback itself.
class AudioTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        ASSERT_NE(ptr_tdriver.ring, nullptr) << "no audio output";
        zu_platform_audiostop(ptr_tdriver.audiounit);
    }
    std::vector<uint8_t> render(int bytes)
    {
        std::vector<uint8_t> out((size_t)bytes, 0xAA);
        EXPECT_EQ(zu_driver_coreaudiomixer(nullptr, out.data(), bytes), 0);
        return out;
    }
    int mixerstate(int voice, int *volume = nullptr, int *position = nullptr)
    {
        int flags = 0;
        zu_soundmixer_getvoicestate(voice, nullptr, position, nullptr, volume, nullptr, &flags);
        return flags;
    }
};

TEST_F(AudioTest, OutputStartsWithTheDeviceAndInitEnablesMixing)
{
    tdriver &d = ptr_tdriver;
    EXPECT_EQ(zu_platform_audiogetrate(d.audiounit), 11025);
    EXPECT_EQ(d.samplebits, 16);
    EXPECT_EQ(d.samplerate, 11025);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.ringsize, 16384);
    EXPECT_EQ(d.blocksize, 8192);
    EXPECT_EQ(d.nbblock, 2);
    EXPECT_EQ(zu_mem_getsize(d.ring), 16384);

    // Disabled: nothing plays and every query answers 0.
    testsound s(100);
    EXPECT_EQ(zu_driver_issoundenabled(), 0);
    EXPECT_EQ(zu_driver_soundplay(&s.sound, 255, 256, 0, 2), -1);
    zu_driver_soundmixer();
    EXPECT_EQ(zu_driver_soundgetstate(0), 0);
    EXPECT_EQ(zu_driver_soundgetpos(0), 0);
    EXPECT_EQ(zu_driver_soundgetvolume(0), 0);

    uint8_t *ring = d.ring;
    d.ring = nullptr;
    EXPECT_EQ(zu_driver_soundinit(), -1); // no output
    d.ring = ring;
    d.ring[100] = 9;
    EXPECT_EQ(zu_driver_soundinit(), 0);
    EXPECT_EQ(zu_driver_issoundenabled(), 1);
    EXPECT_EQ(d.ring[100], 0);
    EXPECT_EQ(d.mixingbuffer, ptr_tsoundmixer.mixingbuffer);
    EXPECT_EQ(ptr_tsoundmixer.mixingsize, 16384); // 2048 frames of two 32-bit values
    EXPECT_EQ(ptr_tsoundmixer.arenasize, 2097152);
    EXPECT_EQ(ptr_tsoundmixer.rate, 11025);
    EXPECT_EQ(zu_driver_soundinit(), 0);

    EXPECT_EQ(zu_driver_soundplay(&s.sound, 255, 256, 0, 2), 0);
    zu_driver_soundreset();
    EXPECT_EQ(zu_driver_issoundenabled(), 0);
    EXPECT_EQ(d.voice, nullptr);
    EXPECT_EQ(ptr_tsoundmixer.started, 0);
    EXPECT_EQ(d.ring, ring); // the ring stays
    EXPECT_EQ(zu_driver_soundgetstate(0), 0);
    EXPECT_EQ(zu_driver_soundinit(), 0); // again
}

TEST_F(AudioTest, RenderCallbackReadsTheRingRoundItsEnd)
{
    setreadposition(4000);
    std::vector<uint8_t> out = render(1024);
    EXPECT_EQ(out, std::vector<uint8_t>(1024, 0)); // silence while disabled
    EXPECT_EQ(readposition(), 0);

    ASSERT_EQ(zu_driver_soundinit(), 0);
    for (int i = 0; i < 16384; i++)
        ptr_tdriver.ring[i] = (uint8_t)(i * 7 + i / 256);
    auto ringbytes = [](int from, int count) {
        std::vector<uint8_t> v;
        for (int i = 0; i < count; i++)
            v.push_back(ptr_tdriver.ring[(from + i) % 16384]);
        return v;
    };

    // Ending exactly at the end leaves the position there; the next call
    // goes on from the start. (The ring's bytes are read before the render
    // that silences them: the order of a call's arguments is the
    // compiler's.)
    setreadposition(16384 - 1024);
    std::vector<uint8_t> expect = ringbytes(16384 - 1024, 1024);
    EXPECT_EQ(render(1024), expect);
    EXPECT_EQ(readposition(), 16384);
    expect = ringbytes(0, 1024);
    EXPECT_EQ(render(1024), expect);
    EXPECT_EQ(readposition(), 1024);

    setreadposition(16000);
    expect = ringbytes(16000, 1024);
    EXPECT_EQ(render(1024), expect);
    EXPECT_EQ(readposition(), 640);

    // A buffer longer than the ring goes round it again; blocks played and
    // not refilled since come out silent.
    expect = ringbytes(640, 8192 - 640);
    expect.resize(40000, 0);
    EXPECT_EQ(render(40000), expect);
    EXPECT_EQ(readposition(), (640 + 40000) % 16384);
}

TEST_F(AudioTest, TickFillsTheBlockTheReaderIsNotIn)
{
    ASSERT_EQ(zu_driver_soundinit(), 0);
    testsound s(5000);
    ASSERT_EQ(zu_driver_soundplay(&s.sound, 255, 256, 0, 2), 0);

    // The first tick fills block 1 while block 0 (silence) plays.
    zu_driver_soundmixer();
    EXPECT_EQ(ptr_tdriver.writeblock, 1);
    EXPECT_TRUE(ringholds(0, 2048, 5000, 5000));
    EXPECT_TRUE(ringholds(2048, 2048, 0, 5000));
    // Nothing more until the reader enters block 1.
    setreadposition(8188);
    zu_driver_soundmixer();
    EXPECT_EQ(ptr_tdriver.writeblock, 1);
    EXPECT_TRUE(ringholds(0, 2048, 5000, 5000));

    setreadposition(8192);
    zu_driver_soundmixer();
    EXPECT_EQ(ptr_tdriver.writeblock, 0);
    EXPECT_TRUE(ringholds(0, 2048, 2048, 5000));
    setreadposition(16000);
    zu_driver_soundmixer();
    EXPECT_EQ(ptr_tdriver.writeblock, 0);

    // Back in block 0: block 1 gets the rest of the sound, then silence,
    // and the finished voice is free.
    setreadposition(0);
    zu_driver_soundmixer();
    EXPECT_EQ(ptr_tdriver.writeblock, 1);
    EXPECT_TRUE(ringholds(2048, 2048, 4096, 5000));
    EXPECT_EQ(ptr_tdriver.voice[0].flags, 0);
    EXPECT_EQ(zu_driver_soundgetstate(0), 0);
}

TEST_F(AudioTest, VoicesArePlayedTakenOverPausedAndUpdated)
{
    ASSERT_EQ(zu_driver_soundinit(), 0);
    testsound s(100);
    EXPECT_EQ(zu_driver_soundplay(nullptr, 255, 256, 0, 2), -1);
    zu_tsound empty = s.sound;
    empty.buffer = nullptr;
    EXPECT_EQ(zu_driver_soundplay(&empty, 255, 256, 0, 2), -1);

    // Voices 0 to 4 kept, voice 5 fire-and-forget, the rest never taken.
    for (int i = 0; i < 16; i++) {
        int flags = i < 5 ? 2 : i == 5 ? 0 : 8;
        EXPECT_EQ(zu_driver_soundplay(&s.sound, 255, 256, 0, flags), i < 5 ? i : -1) << i;
    }
    testsound other(50, 22050);
    EXPECT_EQ(zu_driver_soundplay(&other.sound, 999, -5, 999, 0), -1);
    EXPECT_EQ(ptr_tdriver.voice[5].size, 200);
    EXPECT_EQ(ptr_tdriver.voice[5].frequency, 22050);
    EXPECT_EQ(zu_driver_soundgetvolume(5), 255);
    EXPECT_EQ(zu_driver_soundgetpitch(5), 0);
    EXPECT_EQ(zu_driver_soundgetpanning(5), 255);
    EXPECT_EQ(memcmp(ptr_tdriver.voice[5].samples, other.data.data(), 200), 0);
    EXPECT_EQ(zu_driver_soundplay(&s.sound, 255, 512, 0, 2), 5);
    int rate = 0;
    zu_soundmixer_getvoicestate(5, nullptr, nullptr, &rate, nullptr, nullptr, nullptr);
    EXPECT_EQ(rate, 22050);                                       // pitch x frequency / 256
    EXPECT_EQ(zu_driver_soundplay(&s.sound, 255, 256, 0, 0), -1); // none left to take
    EXPECT_EQ(zu_driver_soundgetstate(5), 1);

    // Pausing a fire-and-forget voice stops it; a kept one pauses.
    zu_driver_soundstop(6);
    EXPECT_EQ(zu_driver_soundplay(&s.sound, 255, 256, 0, 0), -1);
    zu_driver_soundpause(6);
    EXPECT_EQ(zu_driver_soundgetstate(6), 0);
    EXPECT_EQ(ptr_tdriver.voice[6].flags, 0);
    zu_driver_soundpause(3);
    EXPECT_EQ(zu_driver_soundgetstate(3), 2);
    EXPECT_NE(mixerstate(3) & ZU_SOUNDMIXER_PAUSED, 0);
    zu_driver_soundresume(3);
    EXPECT_EQ(zu_driver_soundgetstate(3), 1);
    EXPECT_EQ(mixerstate(3) & ZU_SOUNDMIXER_PAUSED, 0);

    // Update with the stored values leaves the mixer voice alone; a change
    // goes to it with the same cursor and position.
    zu_soundmixer_changevoicestate(2, 7, 70, 11025, 10, 0, 0);
    zu_driver_soundupdate(2, 255, 256, 0);
    int volume = 0, position = 0;
    mixerstate(2, &volume);
    EXPECT_EQ(volume, 10);
    zu_driver_soundupdate(2, 200, 256, 0);
    mixerstate(2, &volume, &position);
    EXPECT_EQ(volume, 200);
    EXPECT_EQ(position, 70);
    EXPECT_EQ(zu_driver_soundgetpos(2), 70);
    EXPECT_EQ(zu_driver_soundgetvolume(2), 200);

    // A finished voice is freed by the next update or state query.
    zu_soundmixer_changevoicestate(2, 0, 0, 11025, 200, 0, 0);
    zu_soundmixer_changevoicestate(1, 0, 0, 11025, 200, 0, 0);
    zu_soundmixer_update(); // 2048 frames: both sounds end
    zu_driver_soundupdate(2, 100, 256, 0);
    EXPECT_EQ(ptr_tdriver.voice[2].flags, 0);
    EXPECT_EQ(zu_driver_soundgetstate(1), 0);
    EXPECT_EQ(ptr_tdriver.voice[1].flags, 0);

    // Numbers outside the 16 voices change nothing.
    zu_driver_soundstop(-1);
    zu_driver_soundpause(16);
    EXPECT_EQ(zu_driver_soundgetstate(16), 0);
}

TEST_F(AudioTest, FullArenaRefusesAndLeavesTheTakenVoiceFree)
{
    ASSERT_EQ(zu_driver_soundinit(), 0);
    testsound s(100);
    for (int i = 0; i < 16; i++)
        ASSERT_EQ(zu_driver_soundplay(&s.sound, 255, 256, 0, i == 0 ? 0 : 2), i == 0 ? -1 : i);
    std::vector<int16_t> big(2097152 / 2 + 2);
    zu_tsound huge = s.sound;
    huge.buffer = big.data();
    huge.size = (int)big.size() * 2;
    EXPECT_EQ(zu_driver_soundplay(&huge, 255, 256, 0, 2), -1);
    EXPECT_EQ(ptr_tdriver.voice[0].flags, 0);
    EXPECT_EQ(zu_driver_soundplay(&s.sound, 255, 256, 0, 2), 0);
}

int32_t runcall(const char *operation, std::initializer_list<zu_testarg> args)
{
    zu_twex *c = zu_testcall("audio", operation, args);
    zu_driver_ginstall(c);
    bool bound = c->instruction[0].operand[0].pointer != 0;
    zu_wex_callengine(c, 0);
    zu_wex_free(c);
    EXPECT_TRUE(bound) << operation;
    return zu_wex_getvariabledresult();
}

TEST_F(AudioTest, SoundOperationsAreBound)
{
    zu_twex *keeper = zu_wex_new("keeper");
    EXPECT_EQ(runcall("zu_driver_issoundenabled", {}), 0);
    EXPECT_EQ(runcall("zu_driver_soundinit", {}), 0);
    EXPECT_EQ(runcall("zu_driver_issoundenabled", {}), 1);
    testsound s(100);
    EXPECT_EQ(runcall("zu_driver_soundplay",
                      {zu_testpointer(&s.sound), zu_testint(200), zu_testint(256), zu_testint(-10), zu_testint(2)}),
              0);
    EXPECT_EQ(runcall("zu_driver_soundgetstate", {zu_testint(0)}), 1);
    EXPECT_EQ(runcall("zu_driver_soundgetvolume", {zu_testint(0)}), 200);
    EXPECT_EQ(runcall("zu_driver_soundgetpanning", {zu_testint(0)}), -10);
    runcall("zu_driver_soundupdate", {zu_testint(0), zu_testint(100), zu_testint(300), zu_testint(0)});
    EXPECT_EQ(runcall("zu_driver_soundgetpitch", {zu_testint(0)}), 300);
    runcall("zu_driver_soundpause", {zu_testint(0)});
    EXPECT_EQ(runcall("zu_driver_soundgetstate", {zu_testint(0)}), 2);
    runcall("zu_driver_soundresume", {zu_testint(0)});
    EXPECT_EQ(runcall("zu_driver_soundgetstate", {zu_testint(0)}), 1);
    EXPECT_EQ(runcall("zu_driver_soundgetpos", {zu_testint(0)}), 0);
    runcall("zu_driver_soundstop", {zu_testint(0)});
    EXPECT_EQ(ptr_tdriver.voice[0].flags, 0);
    runcall("zu_driver_soundmixer", {});
    EXPECT_EQ(ptr_tdriver.writeblock, 1);
    EXPECT_EQ(runcall("zu_driver_soundinitdoublebuffer",
                      {zu_testpointer(&s.sound), zu_testint(11025), zu_testint(1), zu_testint(4096)}),
              -1);
    EXPECT_EQ(runcall("zu_driver_soundwritedoublebuffer", {zu_testpointer(&s.sound), zu_testint(255), zu_testint(0)}),
              -1);
    runcall("zu_driver_soundresetdoublebuffer", {});
    runcall("zu_driver_soundreset", {});
    EXPECT_EQ(zu_driver_issoundenabled(), 0);
    zu_wex_free(keeper);
}

// --- The output as the audio thread plays it ---------------------------------------

// Sets an environment variable for the life of the object.
struct scopedenv {
    std::string name, old;
    bool had;
    scopedenv(const char *n, const std::string &value) : name(n)
    {
        const char *v = getenv(n);
        had = v != nullptr;
        if (had) old = v;
        setenv(n, value.c_str(), 1);
    }
    ~scopedenv()
    {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// Waits until the read position satisfies the test; false after 5 s.
template <typename F> bool waitfor(F test)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!test(readposition()))
        if (std::chrono::steady_clock::now() > end)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// The disk output writes what the render callback returns, in order: the
// sound's frames arrive block by block as the ring turns, a block that was
// not filled again plays again, and a block filled on time follows it.
TEST(AudioOutput, MixedFramesReachTheOutputInRingOrder)
{
    std::string file = "/tmp/zu_audio_" + std::to_string(getpid()) + ".raw";
    zu_platform_testaudioclose();
    {
        scopedenv driver("SDL_AUDIODRIVER", "disk");
        scopedenv output("SDL_DISKAUDIOFILE", file);
        zu_texternplugin *t = zu_driver_start(nullptr, 0x100000, "x");
        ASSERT_NE(ptr_tdriver.ring, nullptr) << "no disk audio output";
        ASSERT_EQ(zu_driver_soundinit(), 0);
        testsound s(5000);
        ASSERT_EQ(zu_driver_soundplay(&s.sound, 255, 256, 0, 2), 0);
        // Block 1 gets frames 0 to 2047 and is not filled again while the
        // reader goes round once more: played once, it then sounds silent.
        zu_driver_soundmixer();
        EXPECT_TRUE(waitfor([](int32_t rp) { return rp >= 8192; }));
        EXPECT_TRUE(waitfor([](int32_t rp) { return rp < 8192; }));
        EXPECT_TRUE(waitfor([](int32_t rp) { return rp >= 8192; }));
        // From here on the tick keeps up: block 0 gets the next frames.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
        while (std::chrono::steady_clock::now() < end) {
            zu_driver_soundmixer();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        zu_driver_stop(t);
        zu_platform_testaudioclose(); // the file is complete
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<int16_t> out;
    int16_t sample;
    while (in.read(reinterpret_cast<char *>(&sample), 2))
        out.push_back(sample);
    unlink(file.c_str());

    size_t first = 0;
    while (first < out.size() && out[first] == 0)
        first++;
    ASSERT_EQ(first % 2, 0u);
    std::vector<int> expect; // left values from the first sounding frame on
    for (int i = 0; i < 2048; i++)
        expect.push_back(i + 1);
    expect.insert(expect.end(), 2 * 2048, 0);
    for (int i = 2048; i < 5000; i++)
        expect.push_back(i + 1);
    expect.insert(expect.end(), 1000, 0);
    ASSERT_GE(out.size(), first + 2 * expect.size()) << "output too short";
    int wrong = 0;
    for (size_t f = 0; f < expect.size() && wrong < 5; f++) {
        int16_t l = out[first + 2 * f], r = out[first + 2 * f + 1];
        if (l != expect[f] || r != -expect[f]) {
            ADD_FAILURE() << "frame " << f << " is (" << l << ", " << r << "), not " << expect[f];
            wrong++;
        }
    }
}

// A script plays a sound by name and the frame ticks mix it: the output
// holds the model's mixed frames of the sound in order, and once the ticks
// stop it goes silent rather than replaying the blocks already heard.
TEST(AudioOutput, ScriptPlayAndTicksReachTheOutputThenSilence)
{
    std::string file = "/tmp/zu_audio_script_" + std::to_string(getpid()) + ".raw";
    std::string shot = "/tmp/zu_shot_" + std::to_string(getpid()) + ".wav";
    const int frames = 8000, volume = 200;
    zu_platform_testaudioclose();
    {
        scopedenv driver("SDL_AUDIODRIVER", "disk");
        scopedenv output("SDL_DISKAUDIOFILE", file);
        zu_texternplugin *t = zu_driver_start(nullptr, 0x100000, "x");
        ASSERT_NE(ptr_tdriver.ring, nullptr) << "no disk audio output";
        zu_tsound *s = zu_sound_create("shot", 11025, 0, frames);
        for (int i = 0; i < frames; i++)
            s->buffer[i] = (int16_t)(2000 + 2 * i);
        ASSERT_EQ(zu_sound_savewav(s, shot.c_str()), 0);
        zu_sound_free(s);
        ASSERT_EQ(zu_sound_init(), 0);
        zu_twex *c = zu_testcall(
            "sounds", "zu_sound_play2d",
            {zu_teststring(shot.c_str()), zu_testint(volume), zu_testint(256), zu_testint(0), zu_testint(0)});
        zu_sound_ginstall(c);
        zu_wex_callengine(c, 0);
        zu_wex_free(c);
        // Ticks until the audio thread has gone into three more blocks, so
        // that at least two ticked blocks were heard however loaded the
        // machine is (a fixed span of ticks is too short under load).
        auto tick = [](int blocks) {
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            int32_t block = readposition() / 8192;
            while (blocks > 0 && std::chrono::steady_clock::now() < end) {
                zu_sound_mixer();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                int32_t now = readposition() / 8192;
                if (now != block) block = now, blocks--;
            }
        };
        tick(3);
        // No ticks: whatever was mixed plays once, then silence.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        zu_sound_reset();
        zu_driver_stop(t);
        zu_platform_testaudioclose();
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<int16_t> out;
    int16_t sample;
    while (in.read(reinterpret_cast<char *>(&sample), 2))
        out.push_back(sample);
    unlink(file.c_str());
    unlink(shot.c_str());

    // The model: one mono voice at volume 200, centred, at the output rate,
    // with the headroom shift of up to four voices.
    auto model = [&](int i) { return ((volume * (2000 + 2 * i)) >> 8) >> 2; };
    size_t first = 0;
    while (first < out.size() && out[first] == 0)
        first++;
    ASSERT_EQ(first % 2, 0u);
    size_t f = 0;
    for (; first + 2 * f + 1 < out.size() && f < (size_t)frames; f++) {
        int16_t l = out[first + 2 * f], r = out[first + 2 * f + 1];
        if (l == 0 && r == 0) break;
        ASSERT_EQ(l, model((int)f)) << "frame " << f;
        ASSERT_EQ(r, model((int)f)) << "frame " << f;
    }
    // At least the block the first tick mixed and the one after it.
    EXPECT_GE(f, 4096u);
    size_t tail = out.size() - first - 2 * f;
    EXPECT_GE(tail / 2, 5000u) << "too short a stretch without ticks";
    for (size_t i = first + 2 * f; i < out.size(); i++)
        ASSERT_EQ(out[i], 0) << "sound after the ticks stopped, sample " << i;
}

// The device stop waits for a render call in progress, and none follows:
// the ring and the heaps it lies in go only after that.
TEST(AudioOutput, StopWhileTheCallbackRunsWaitsForIt)
{
    zu_platform_testaudiodelay(15);
    for (int cycle = 0; cycle < 6; cycle++) {
        zu_texternplugin *t = zu_driver_start(nullptr, 0x100000, "x");
        ASSERT_NE(ptr_tdriver.ring, nullptr) << "no audio output";
        ASSERT_EQ(zu_driver_soundinit(), 0);
        testsound s(3000);
        ASSERT_EQ(zu_driver_soundplay(&s.sound, 255, 256, 0, 4), 0);
        zu_driver_soundmixer();
        // Wait for a call that reads the ring, caught inside its delay.
        int running = 0;
        int calls = zu_platform_testaudiocalls(nullptr);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((zu_platform_testaudiocalls(&running) <= calls + 1 || running == 0) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_EQ(running, 1);
        zu_driver_stop(t);
        calls = zu_platform_testaudiocalls(&running);
        EXPECT_EQ(running, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_EQ(zu_platform_testaudiocalls(&running), calls);
    }
    zu_platform_testaudiodelay(0);
}

} // namespace
