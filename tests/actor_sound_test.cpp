// Actor sounds: one-shot and tracked sounds placed at an actor and heard
// from the base's camera, and the frame update that moves, stops and
// restarts a tracked sound as the actor leaves and re-enters its range, on
// the device's real audio output.
#include "zu_test.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_sound.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>
#include <unistd.h>

namespace {

// The driver started on the disk audio output, so that voices go through
// the same mixer and output as on the device.
class DiskAudioDriverTest : public ZuDriverTest {
  protected:
    std::string output;
    void SetUp() override
    {
        output = zu_test_tempfile(".raw");
        zu_platform_testaudioclose();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        ZuDriverTest::SetUp();
    }
    void TearDown() override
    {
        ZuDriverTest::TearDown();
        // The next test opens the output it was started with.
        zu_platform_testaudioclose();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        unlink(output.c_str());
    }
};

class ActorSoundTest : public ZuInFolder<DiskAudioDriverTest> {
  protected:
    zu_tbase *base = nullptr;
    zu_tactor *actor = nullptr;
    zu_twex *keep = nullptr; // keeps the result registers between calls
    void SetUp() override
    {
        ZuInFolder<DiskAudioDriverTest>::SetUp();
        keep = zu_wex_new("keep");
        ASSERT_NE(ptr_tdriver.ring, nullptr) << "no disk audio output";
        ASSERT_EQ(zu_sound_init(), 0);
        makewav("hum.wav");
        makewav("beep.wav");
        base = zu_base_new();
        actor = zu_actor_new("a");
        zu_base_setcamerapos(base, 0, 0, 0);
        place(10);
    }
    void TearDown() override
    {
        zu_actor_free(actor);
        zu_base_free(base);
        zu_sound_reset();
        zu_wex_free(keep);
        ZuInFolder<DiskAudioDriverTest>::TearDown();
    }
    void makewav(const char *name, int frames = 4000)
    {
        zu_tsound *s = zu_sound_create("w", 11025, 0, frames);
        for (int i = 0; i < frames; i++)
            s->buffer[i] = (int16_t)(i % 64 < 32 ? 3000 : -3000);
        ASSERT_EQ(zu_sound_savewav(s, name), 0);
        zu_sound_free(s);
    }
    // The actor on the x axis, x units from the camera.
    void place(float x) { zu_actor_setpos(actor, x, 0, 0); }
    void frame() { zu_actor_managesound(base, actor); }
};

TEST_F(ActorSoundTest, LoopLeavesRangeStopsAndPlaysAgainOnReturn)
{
    zu_actor_playsound(base, actor, "hum.wav", 200, 256, 100, 4);
    ASSERT_EQ(zu_actor_getsoundstate(actor), 2);
    int first = actor->voice;
    ASSERT_GE(first, 0);
    EXPECT_NE(zu_sound_getstate(first), 0);
    zu_sound_mixer();
    EXPECT_GT(zu_sound_getpos(first), 0) << "the mixer took no frames of the voice";

    place(150);
    frame();
    EXPECT_EQ(zu_actor_getsoundstate(actor), 1);
    EXPECT_EQ(zu_sound_getstate(first), 0) << "the voice still plays out of range";
    frame(); // still away: nothing starts
    EXPECT_EQ(zu_actor_getsoundstate(actor), 1);
    EXPECT_EQ(zu_sound_getstate(first), 0);

    place(20);
    frame();
    ASSERT_EQ(zu_actor_getsoundstate(actor), 2);
    ASSERT_GE(actor->voice, 0);
    EXPECT_NE(zu_sound_getstate(actor->voice), 0);
    zu_sound_mixer();
    EXPECT_GT(zu_sound_getpos(actor->voice), 0);

    zu_actor_stopsound(actor);
    EXPECT_EQ(zu_actor_getsoundstate(actor), 0);
    EXPECT_EQ(zu_sound_getstate(actor->voice), 0);
}

TEST_F(ActorSoundTest, LoopStartedOutOfRangeWaitsForTheActor)
{
    place(300);
    zu_actor_playsound(base, actor, "hum.wav", 200, 256, 100, 4);
    EXPECT_EQ(zu_actor_getsoundstate(actor), 1);
    frame();
    EXPECT_EQ(zu_actor_getsoundstate(actor), 1);
    // Exactly at the distance is still out of range.
    place(100);
    frame();
    EXPECT_EQ(zu_actor_getsoundstate(actor), 1);
    place(99);
    frame();
    EXPECT_EQ(zu_actor_getsoundstate(actor), 2);
    EXPECT_NE(zu_sound_getstate(actor->voice), 0);
}

TEST_F(ActorSoundTest, KeptSoundWithoutLoopEndsForGoodOutOfRange)
{
    zu_actor_playsound(base, actor, "hum.wav", 200, 256, 100, 2);
    ASSERT_EQ(zu_actor_getsoundstate(actor), 2);
    int voice = actor->voice;
    place(200);
    frame();
    EXPECT_EQ(zu_actor_getsoundstate(actor), 0);
    EXPECT_EQ(zu_sound_getstate(voice), 0);
    place(10);
    frame();
    EXPECT_EQ(zu_actor_getsoundstate(actor), 0);
    // Kept but out of range from the start: nothing to wait for.
    place(200);
    zu_actor_playsound(base, actor, "hum.wav", 200, 256, 100, 2);
    EXPECT_EQ(zu_actor_getsoundstate(actor), 0);
}

// A kept sound that played out leaves its voice to other sounds: the
// actor's frame neither moves nor stops the sound that takes it next.
TEST_F(ActorSoundTest, PlayedOutVoiceIsLeftToOtherSounds)
{
    makewav("click.wav", 50);
    zu_actor_playsound(base, actor, "click.wav", 200, 256, 100, 2);
    int voice = actor->voice;
    ASSERT_GE(voice, 0);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (zu_sound_getstate(voice) != 0 && std::chrono::steady_clock::now() < end) {
        zu_sound_mixer();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(zu_sound_getstate(voice), 0) << "the click never finished";
    frame();
    EXPECT_EQ(zu_actor_getsoundstate(actor), 0);
    int other = zu_sound_play2d("hum.wav", 100, 256, 0, 2);
    ASSERT_EQ(other, voice) << "the test needs the freed voice taken again";
    place(500);
    frame();
    EXPECT_NE(zu_sound_getstate(other), 0) << "the actor stopped another sound";
    EXPECT_EQ(zu_sound_getvolume(other), 100);
}

TEST_F(ActorSoundTest, NewTrackedSoundReplacesTheOldOneShotsLeaveItAlone)
{
    zu_actor_playsound(base, actor, "hum.wav", 200, 256, 100, 4);
    int hum = actor->voice;
    ASSERT_GE(hum, 0);
    // A one-shot plays on its own voice and changes nothing on the actor.
    zu_actor_playsound(base, actor, "beep.wav", 200, 256, 100, 0);
    EXPECT_EQ(actor->voice, hum);
    EXPECT_NE(zu_sound_getstate(hum), 0);
    EXPECT_STREQ(actor->soundname, "hum.wav");
    EXPECT_EQ(actor->soundflags, 4);

    // The loop stops: the one-shot and the new sound play, nothing else.
    zu_actor_playsound(base, actor, "beep.wav", 150, 300, 80, 2);
    int playing = 0;
    for (int v = 0; v < ZU_DRIVER_NBVOICE; v++)
        playing += zu_sound_getstate(v) != 0;
    EXPECT_EQ(playing, 2) << "the previous tracked sound was not stopped";
    EXPECT_EQ(zu_actor_getsoundstate(actor), 2);
    EXPECT_STREQ(actor->soundname, "beep.wav");
    EXPECT_EQ(actor->soundvolume, 150);
    EXPECT_EQ(actor->soundpitch, 300);
    EXPECT_FLOAT_EQ(actor->sounddistance, 80);

    // Nothing at all without a base, an actor or a name.
    zu_actor_playsound(nullptr, actor, "hum.wav", 200, 256, 100, 4);
    zu_actor_playsound(base, actor, "", 200, 256, 100, 4);
    EXPECT_STREQ(actor->soundname, "beep.wav");
    zu_actor_playsound(base, nullptr, "hum.wav", 200, 256, 100, 4);
}

TEST_F(ActorSoundTest, FrameMovesThePlayingSoundWithUpdatedSettings)
{
    zu_actor_playsound(base, actor, "hum.wav", 200, 256, 100, 4);
    int voice = actor->voice;
    int far = zu_sound_getvolume(voice);
    place(5);
    frame();
    int near = zu_sound_getvolume(voice);
    EXPECT_GT(near, far);
    // Settings changed by update take effect on the next frame.
    zu_actor_updatesound(actor, 100, 512, 30);
    EXPECT_EQ(zu_sound_getvolume(voice), near);
    frame();
    EXPECT_LT(zu_sound_getvolume(voice), near);
    EXPECT_EQ(zu_sound_getpitch(voice), 512);
    // The new distance decides the range.
    place(40);
    frame();
    EXPECT_EQ(zu_actor_getsoundstate(actor), 1);
}

TEST_F(ActorSoundTest, ScriptOperations)
{
    auto run = [](const char *operation, std::initializer_list<zu_testarg> args) {
        zu_twex *c = zu_testcall("s", operation, args);
        zu_actor_ginstall(c);
        zu_wex_callengine(c, 0);
        zu_wex_free(c);
        return (int32_t)zu_testregistervalue(0);
    };
    EXPECT_EQ(run("zu_actor_stopsound", {zu_testpointer(nullptr)}), -1);
    EXPECT_EQ(run("zu_actor_playsound", {zu_testpointer(base), zu_testpointer(actor), zu_teststring("hum.wav"),
                                         zu_testint(200), zu_testint(256), zu_testfloat(100), zu_testint(4)}),
              0);
    EXPECT_EQ(zu_actor_getsoundstate(actor), 2);
    EXPECT_FLOAT_EQ(actor->sounddistance, 100);
    EXPECT_EQ(run("zu_actor_getsoundstate", {zu_testpointer(actor)}), 2);
    run("zu_actor_updatesound", {zu_testpointer(actor), zu_testint(90), zu_testint(128), zu_testfloat(50)});
    EXPECT_EQ(actor->soundvolume, 90);
    EXPECT_FLOAT_EQ(actor->sounddistance, 50);
    EXPECT_EQ(run("zu_actor_stopsound", {zu_testpointer(actor)}), 0);
    EXPECT_EQ(zu_actor_getsoundstate(actor), 0);
}

} // namespace
