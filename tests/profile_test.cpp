// Frame profiler: nested timing, frame closing and snapshots, misuse
// reports, display lines and the overlay bars.
#include "zu_test.h"

#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_mouse.h"
#include "zu_profile.h"
#include "zu_screen.h"

#include <chrono>
#include <string>

namespace {

// Fixture for tests that drive the profiler through its public calls and then read its element
// table. An element has a running value, filled during the frame, and a shown value, which a
// snapshot in zu_profile_clear() refreshes and zu_profile_getelementvalue() returns. Tests
// therefore either close a long enough frame or write shownvalue directly.
class ProfileTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_mouse_install();
        zu_profile_install();
        zu_profile_enable();
    }
    void TearDown() override
    {
        // Some tests leave a forced frame time behind, so the timer is put back before the rest is
        // taken down.
        zu_sys_forcetimer(0.0f);
        zu_profile_uninstall();
        zu_driver_stopscreen();
        zu_mouse_uninstall();
        ZuDriverTest::TearDown();
    }
    // Returns a reference into the live table, so tests can also set shown values without waiting
    // for a snapshot.
    tprofileelement &el(int i) { return ptr_tprofile.element[i]; }
    std::string line(int i)
    {
        tstr text;
        zu_profile_generatedisplaystring(i, text);
        return text;
    }
    // A frame long enough to take a snapshot.
    void snapshot()
    {
        // One frame of 300 ms is enough on its own: with 16 ms frames the snapshot comes at 16 *
        // 16 = 256 ms. The timer is put back afterwards so that later frames do not count as 300
        // ms too.
        zu_sys_forcetimer(300.0f);
        zu_profile_clear();
        zu_sys_forcetimer(0.0f);
    }
    // Long console texts wrap over several lines: search them joined.
    bool printed(const std::string &text)
    {
        // The lines are joined without a separator, so a message broken across two lines still
        // matches.
        std::string all;
        for (const std::string &l : zu_test_consollines(16))
            all += l;
        return all.find(text) != std::string::npos;
    }
};

TEST_F(ProfileTest, InstallMakesTheElementList)
{
    ASSERT_EQ(zu_profile_getnbelement(), 23);
    EXPECT_STREQ(zu_profile_getelementname(0), "Fasttimer");
    EXPECT_STREQ(zu_profile_getelementname(17), "Other");
    EXPECT_STREQ(zu_profile_getelementname(22), "Campos");
    EXPECT_EQ(zu_profile_getelementtype(10), ZU_PROFILE_TIME);
    EXPECT_EQ(zu_profile_getelementtype(22), ZU_PROFILE_STRING);
    EXPECT_EQ(zu_profile_getnamedelement("RENDER"), 7);
    // An unknown name gives 0, which is also the index of "Fasttimer", so callers cannot tell the
    // two apart by the result.
    EXPECT_EQ(zu_profile_getnamedelement("nothing"), 0);
    EXPECT_EQ(zu_profile_getelementname(23), nullptr);
    // The new element goes to the end of the list, at index 23, which returned nullptr just
    // before.
    zu_profile_insertelement("A name that is longer than sixty-three characters, so it is cut there", 0);
    EXPECT_EQ(std::string(zu_profile_getelementname(23)).size(), 63u);
}

TEST_F(ProfileTest, NestedTimeCountsOnceInTheInnermostElement)
{
    auto start = std::chrono::steady_clock::now();
    zu_profile_beginelementtime(7);
    zu_driver_sleep(20);
    zu_profile_beginelementtime(8);
    zu_driver_sleep(30);
    zu_profile_endelementtime(8);
    zu_driver_sleep(50);
    zu_profile_endelementtime(7);
    // Measured outside the profiler, in microseconds like the element values, so that the upper
    // bound does not depend on the code under test.
    auto total = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    // At least 70 ms and 30 ms; together no more than the time that passed, whatever the machine's load: counting
    // the inner span in the outer element too would add another 30 ms.
    EXPECT_GE(el(8).value, 30000);
    EXPECT_GE(el(7).value, 70000);
    EXPECT_LE(el(7).value + el(8).value, total + 5000);
}

TEST_F(ProfileTest, DebugModeZeroKeepsTimesAtZero)
{
    zu_sys_setdebugmode(0);
    zu_profile_clear();
    zu_profile_beginelementtime(7);
    zu_profile_endelementtime(7);
    // Counts do not depend on the timer, so this one must still reach the snapshot while the times
    // stay at zero.
    zu_profile_setelementcount(3, 12);
    snapshot();
    EXPECT_EQ(zu_profile_getelementvalue(0), 0);
    EXPECT_EQ(zu_profile_getelementvalue(7), 0);
    EXPECT_EQ(zu_profile_getelementvalue(17), 0);
    EXPECT_EQ(zu_profile_getelementvalue(3), 12);
    EXPECT_EQ(zu_profile_getelementvalue(1), 14);
    EXPECT_EQ(zu_profile_getelementvalue(2), 71);
    // With element 0 at zero there is no frame time to divide by, and the share is printed as a
    // plain 0%.
    EXPECT_EQ(line(7), "Render: 0 (0%)");
    EXPECT_EQ(line(3), "Nb facefan: 12");
    zu_sys_setdebugmode(1);
}

TEST_F(ProfileTest, SnapshotEverySixteenthFrameOfSixteenMs)
{
    zu_sys_forcetimer(16.0f);
    for (int frame = 1; frame <= 15; frame++) {
        zu_profile_setelementcount(3, frame);
        zu_profile_setelementstring(22, "camera");
        zu_profile_clear();
        // After 15 frames only 240 ms have gone by, so the shown value stays 0, while the running
        // value is zeroed at every frame.
        EXPECT_EQ(zu_profile_getelementvalue(3), 0) << frame;
        EXPECT_EQ(el(3).value, 0);
    }
    zu_profile_setelementcount(3, 16);
    zu_profile_setelementstring(22, "camera");
    zu_profile_clear();
    // The shown count is that of the closing frame alone, 16, not the sum over the 16 frames,
    // which would be 136.
    EXPECT_EQ(zu_profile_getelementvalue(3), 16);
    EXPECT_STREQ(el(22).shownstring, "camera");
    EXPECT_EQ(line(22), "Campos: camera");
    EXPECT_EQ(ptr_tprofile.milliseconds, 0);

    // Memory is measured at every 16th snapshot and kept in between.
    EXPECT_EQ(zu_profile_getelementvalue(21), 0);
    // The first snapshot is already taken; 15 more, of 16 frames each, reach the sixteenth.
    for (int s = 2; s <= 16; s++)
        for (int frame = 0; frame < 16; frame++)
            zu_profile_clear();
    EXPECT_GT(zu_profile_getelementvalue(21), 0);
    EXPECT_EQ(el(21).value, zu_profile_getelementvalue(21));
}

TEST_F(ProfileTest, OtherIsTheSpanLessTheTimedElements)
{
    zu_profile_clear();
    zu_profile_beginelementtime(5);
    zu_driver_sleep(10);
    zu_profile_endelementtime(5);
    zu_driver_sleep(10);
    // Read before the snapshot, because closing the frame resets the running value.
    int timed = el(5).value;
    snapshot();
    EXPECT_EQ(zu_profile_getelementvalue(5), timed);
    EXPECT_EQ(zu_profile_getelementvalue(17) + timed, zu_profile_getelementvalue(0));
    // The second sleep lies outside any element and so falls to "Other"; 1 ms of slack is left
    // below its 10 ms.
    EXPECT_GE(zu_profile_getelementvalue(17), 9000);
}

TEST_F(ProfileTest, NothingIsRecordedWhileDisabledOrLocked)
{
    zu_profile_addelementcount(3, 5);
    // A negative amount is ignored, so the count stays at 5 instead of returning to 0.
    zu_profile_addelementcount(3, -5);
    EXPECT_EQ(el(3).value, 5);
    zu_profile_lock();
    zu_profile_addelementcount(3, 1);
    zu_profile_beginelementtime(7);
    // Bit 0 of flags marks a started element. It is set even under the lock, so the matching end
    // call finds its begin, but no time is added.
    EXPECT_EQ(el(7).flags & 1, 1);
    zu_profile_endelementtime(7);
    EXPECT_EQ(el(7).value, 0);
    zu_profile_unlock();
    zu_profile_disable();
    zu_profile_setelementcount(3, 9);
    EXPECT_EQ(el(3).value, 5);
    EXPECT_EQ(line(3), "");
    // Indexes outside the list are ignored.
    zu_profile_addelementcount(40, 1);
    zu_profile_beginelementtime(-1);
    EXPECT_EQ(zu_profile_getelementvalue(40), 0);
}

TEST_F(ProfileTest, MisuseIsReportedAndRepaired)
{
    // The assertion goes on when the right button is down.
    ptr_tmouse.right = 1;
    zu_profile_endelementtime(7);
    EXPECT_TRUE(printed("Message: zu_profile_endelementtime() error, element not started: 7"));
    zu_profile_beginelementtime(8);
    zu_profile_beginelementtime(8);
    EXPECT_TRUE(printed("zu_profile_beginelementtime() error (time profiling allready started) in element: 8"));
    zu_profile_clear();
    EXPECT_TRUE(printed("zu_profile_clear() error (time profiling not ended) in element: 8"));
    // Closing the frame also clears the started bit, so the element can be begun again in the next
    // frame.
    EXPECT_EQ(el(8).flags & 1, 0);
    zu_profile_unlock();
    EXPECT_TRUE(printed("zu_profile_unlock(): Error, profile not locked!"));
    // The unmatched unlock must not take the count below zero, or a later lock would not hold.
    EXPECT_EQ(ptr_tprofile.lockcount, 0);
}

TEST_F(ProfileTest, TimeLinesShowTheirShareOfTheFrame)
{
    el(0).shownvalue = 1000;
    el(7).shownvalue = 250;
    EXPECT_EQ(line(7), "Render: 250 (25.00000%)");
    EXPECT_EQ(line(99), "");
}

TEST_F(ProfileTest, OverlayBarsOnTheScreen)
{
    zu_screen_insertmode(320, 480, 16, 0, nullptr, nullptr, "iphone");
    zu_screen_setmode(0, 0, 0, 0, "");
    const uint16_t *screen = static_cast<const uint16_t *>(zu_screen_getbuffer());
    el(0).shownvalue = 1000;
    el(7).shownvalue = 250;
    el(1).shownvalue = 20;
    zu_profile_display2d();
    // Green bar of element 7: a quarter of the width at y = 86.
    EXPECT_NE(screen[86 * 320 + 79] & 0x07E0, 0);
    // 250 of 1000 over 320 pixels is 80, so the bar fills columns 0 to 79 and column 80 stays
    // black.
    EXPECT_EQ(screen[86 * 320 + 80], 0);
    // Frame-time bar at y = 26, 20 ms of 40: half the width, yellow.
    uint16_t yellow = screen[26 * 320 + 159];
    // Pixels are 16 bits with red in the top five, green in the middle six and blue in the low
    // five; yellow has red and green but no blue.
    EXPECT_NE(yellow & 0xF800, 0);
    EXPECT_NE(yellow & 0x07E0, 0);
    EXPECT_EQ(yellow & 0x001F, 0);
    EXPECT_EQ(screen[26 * 320 + 160], 0);
    // Drawing must leave the lock balanced, or later counts would be dropped.
    EXPECT_EQ(ptr_tprofile.lockcount, 0);

    // Past 40 ms: yellow over the width, red up to the 40 ms mark.
    zu_screen_clear();
    // At 80 ms the full width stands for 80, which puts the 40 ms mark at column 160: column 159
    // is before it, column 300 past it.
    el(1).shownvalue = 80;
    zu_profile_display2d();
    uint16_t marked = screen[26 * 320 + 159], beyond = screen[26 * 320 + 300];
    EXPECT_GT(marked >> 11, beyond >> 11);
    EXPECT_LT(marked & 0x07E0, beyond & 0x07E0);
    EXPECT_NE(beyond & 0x07E0, 0);
    EXPECT_EQ(screen[26 * 320 + 319], beyond);

    // The fast 3D overlay prints one line of 12 pixels per element.
    ptr_teng3d.debuglinecursor = 0;
    zu_eng3d_setclipping(0, 319, 0, 479, 1000);
    zu_profile_fastdisplay3d();
    EXPECT_EQ(ptr_teng3d.debuglinecursor, 23 * 12);
}

TEST_F(ProfileTest, ScriptBindings)
{
    zu_twex *c = zu_testcall("t", "zu_profile_getnamedelement", {zu_teststring("string::Flush")});
    zu_profile_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 10);
    zu_wex_free(c);

    tstr out = "";
    // A zero frame time makes the expected text independent of any time measured so far.
    el(0).shownvalue = 0;
    c = zu_testcall("t", "zu_profile_generatedisplaystring", {zu_testint(10), zu_testpointer(out)});
    zu_profile_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_STREQ(out, "Flush: 0 (0%)");
    zu_wex_free(c);
}

} // namespace
