// The sound editor driven through injected input: its view of a new sound,
// playback ended by Escape, saving at a chosen crunch level, a save that
// fails, menu commands, and the screen given back on close.
#include "zu_testwinbox.h"

#include "zu_file.h"
#include "zu_sound.h"
#include "zu_str.h"
#include "zu_sys.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class SoundEditorTest : public ZuInFolder<ZuWinboxTest> {
  protected:
    // Where the centred editor window lies on this screen.
    int posx = 0, posy = 0, bx = 0, hy = 0;

    void SetUp() override
    {
        ZuInFolder::SetUp();
        zu_winbox_clearanswer();
        bx = ptr_twinbox.winborderleft != nullptr ? ptr_twinbox.winborderleft->sizex : 0;
        hy = ptr_twinbox.winbutton != nullptr ? ptr_twinbox.winbutton->sizey : 0;
        posx = (width - (2 * 267 + 2)) >> 1;
        posy = (height - (2 * 163 + 20) - hy) >> 1;
    }
    void TearDown() override
    {
        zu_winbox_clearanswer();
        ZuInFolder::TearDown();
    }

    // A button at x, y toolkit units of the client picture. Our skin makes
    // buttons wider than the editor spaces them, so each is pressed 40
    // pixels in, past the end of its left neighbour.
    void clickbutton(int x, int y) { click(posx + bx + 2 * x + 40, posy + hy + 2 * y + 6); }
    // The close box at the right end of the header; the quit request then
    // takes the queued answer.
    void closewindow(const char *answer = "0")
    {
        int W = ptr_twinbox.winbutton != nullptr ? ptr_twinbox.winbutton->sizex : 0;
        int right = posx + (2 * 267 + 2) + 2 * bx - 1;
        step([answer] { zu_winbox_pushanswer(answer); });
        click(right - W / 4, posy + 2);
    }
    // A menu item by the index of its title and its row.
    void menuitem(int title, int row)
    {
        int fx = zu_winbox_getfontsizex(2), fy = zu_winbox_getfontsizey(2);
        int sx = posx + bx + 5 + title * (fx * 7 + 3);
        click(sx + 4, posy + hy + 2);
        click(sx + 20, posy + hy + fy + 4 + 10 + row * fy + fy / 2);
    }
    void queue(std::initializer_list<const char *> answers)
    {
        std::vector<std::string> all(answers.begin(), answers.end());
        step([all] {
            for (const std::string &a : all)
                zu_winbox_pushanswer(a.c_str());
        });
    }
};

zu_tsound *tone(int frames)
{
    zu_tsound *s = zu_sound_create("Tone", 22050, 0, frames);
    zu_sound_generatesinus(s, 440.0f, 20000);
    return s;
}

std::vector<int> samples(zu_tsound *s)
{
    std::vector<int> all;
    for (int i = 0; i < zu_sound_getnbsample(s); i++) {
        int l = 0;
        zu_sound_getsample(s, i, &l, nullptr);
        all.push_back(l);
    }
    return all;
}

// The checksum of the Info field as a window of the editor's size at the
// same place shows it with the given text.
uint32_t infolooks(const char *text, int x, int y, int w, int h)
{
    zu_twinboxmenu *menu = zu_winbox_createmenu();
    zu_winbox_addmenu(menu, "File", "New");
    zu_tbitmap *picture = zu_winbox_windowcreatebitmap("Sound editor", 267, 163, menu, zu_winbox_getcolor1(),
                                                       zu_winbox_getcolor2(), zu_winbox_getcolor3());
    zu_twbwindow *twin = zu_winbox_windowcreate("Sound editor", picture, menu, 0, -1, -1);
    tstr info;
    zu_str_copy(info, text);
    zu_winbox_windowcreatecharinputressource(twin, "Info", "", 2, 148, 60, info, 0);
    zu_winbox_windowdisplay(twin);
    uint32_t sum = zu_testscreenchecksum(x, y, w, h);
    zu_winbox_windowkill(twin);
    return sum;
}

TEST_P(SoundEditorTest, ANewSoundIsShownAndTheScreenComesBack)
{
    uint32_t before = zu_testscreenchecksum(0, 0, width, height);
    // The Info field: 2, 148 units, 60 characters of font 1.
    int ix = posx + bx + 4, iy = posy + hy + 296, iw = 60 * zu_winbox_getfontsizex(1), ih = 10;
    uint32_t shown = 0;
    idle(4);
    step([&] { shown = zu_testscreenchecksum(ix, iy, iw, ih); });
    closewindow();
    zu_tsound *s = zu_sound_editor(nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(zu_sound_getname(s), "Sound");
    EXPECT_EQ(zu_sound_getfreq(s), 11050);
    EXPECT_EQ(zu_sound_getstereo(s), 0);
    EXPECT_EQ(zu_sound_getnbsample(s), 500);
    EXPECT_EQ(zu_testscreenchecksum(0, 0, width, height), before);
    EXPECT_EQ(shown, infolooks("Sound: 11050 Hz mono 500 samples 1000 bytes ", ix, iy, iw, ih));
    EXPECT_NE(shown, infolooks("Sound: 11050 Hz mono 500 samples 1001 bytes ", ix, iy, iw, ih));
    zu_sound_free(s);
    EXPECT_FALSE(starved());
}

// Play and Loop run until Escape; the voice is stopped and the sound
// services are reset afterwards.
TEST_P(SoundEditorTest, PlayAndLoopEndOnEscape)
{
    for (int loop = 0; loop < 2; loop++) {
        zu_tsound *s = tone(22050 * 4);
        int playing = 0;
        clickbutton(loop ? 117 : 94, 160);
        idle(6);
        step([&playing] { playing = zu_driver_issoundenabled(); });
        idle(2);
        key(0x29);
        closewindow();
        zu_tsound *back = zu_sound_editor(s);
        EXPECT_EQ(back, s);
        EXPECT_EQ(playing, 1) << loop;
        EXPECT_EQ(zu_driver_issoundenabled(), 0) << loop;
        for (int v = 0; v < 8; v++)
            EXPECT_EQ(zu_driver_soundgetstate(v), 0) << v;
        zu_sound_free(back);
        EXPECT_FALSE(starved()) << loop;
    }
}

// Save on a sound without a file asks for one; a snd file gets the chosen
// level, and the edited sound goes on from the packed samples.
TEST_P(SoundEditorTest, SaveAsSndAtAChosenLevelKeepsThePackedSound)
{
    zu_tsound *s = tone(4000);
    std::vector<int> original = samples(s);
    queue({"tone.snd", "4"});
    clickbutton(71, 160);
    idle(4);
    click(posx + bx + 200, posy + hy + 80); // any event: the view is drawn again
    idle(4);
    closewindow();
    zu_tsound *back = zu_sound_editor(s);
    ASSERT_EQ(back, s);
    EXPECT_STREQ(ptr_tglobalsound.editorfilename, "tone.snd");
    zu_tsound *reloaded = zu_sound_load("tone.snd");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(zu_sound_getcrunch(reloaded), 4);
    zu_sound_crunch(reloaded, 0);
    EXPECT_EQ(zu_sound_getcrunch(back), 0); // decoded by the redraw
    EXPECT_EQ(samples(back), samples(reloaded));
    EXPECT_NE(samples(back), original); // the level-4 coding loss
    zu_sound_free(reloaded);
    zu_sound_free(back);
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    EXPECT_FALSE(starved());
}

TEST_P(SoundEditorTest, AFailedSaveIsToldAndKeepsNothingHalfWritten)
{
    zu_tsound *s = tone(1000);
    // The file in a folder that does not exist; the request after the
    // failure takes "0".
    queue({"missing/tone.snd", "0", "0"});
    clickbutton(71, 160);
    idle(4);
    closewindow();
    zu_sound_free(zu_sound_editor(s));
    EXPECT_FALSE(std::filesystem::exists("missing/tone.snd"));
    bool told = false;
    for (const std::string &line : zu_test_consollines(12))
        told = told || line.find("could not save") != std::string::npos;
    EXPECT_TRUE(told);
    EXPECT_FALSE(starved());
}

// Edit > Normalize takes a percentage of full scale.
TEST_P(SoundEditorTest, NormalizeScalesThePeakToTheGivenShare)
{
    zu_tsound *s = tone(4000);
    queue({"50"});
    menuitem(1, 7);
    idle(4);
    closewindow();
    zu_tsound *back = zu_sound_editor(s);
    int peak = 0;
    for (int v : samples(back))
        peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, 16383, 2);
    zu_sound_free(back);
    EXPECT_FALSE(starved());
}

// Playlists: typed into the text editor one file per line, then run in
// order; a file that does not load ends the run with a new empty sound.
TEST_P(SoundEditorTest, APlaylistPlaysItsFilesInOrder)
{
    struct tcase {
        std::vector<std::string> lines;
        int freq, frames; // of the sound left at the end
    };
    for (int f : {11025, 16000}) {
        zu_tsound *s = zu_sound_create("File", f, 0, f / 10);
        zu_sound_generatesinus(s, 300.0f, 8000);
        ASSERT_EQ(zu_sound_save(s, (std::to_string(f) + ".snd").c_str()), 0);
        zu_sound_free(s);
    }
    const tcase cases[] = {
        {{"11025.snd", "16000.snd"}, 16000, 1600},
        {{"11025.snd", "none.snd", "16000.snd"}, 11050, 500},
    };
    // Each frame moves the voices half a second: every file plays out.
    zu_sys_forcetimer(500);
    for (const tcase &c : cases) {
        menuitem(2, 0); // Playlst > Edit
        idle(4);
        std::vector<std::string> lines = c.lines;
        step([lines] {
            ttexteditorstate *ed = zu_winbox_texteditorcurrent();
            ASSERT_NE(ed, nullptr);
            zu_winbox_texteditordeleteallline(ed->document);
            for (const std::string &line : lines)
                zu_winbox_texteditorinsertline(ed->document, line.c_str(), -1, -1, -1);
        });
        idle(2);
        closetexteditor();
        idle(4);
        queue({"0"});   // the warning before the run
        menuitem(2, 1); // Playlst > Run
        idle(12);
        closewindow();
        zu_tsound *back = zu_sound_editor(zu_sound_create("Start", 8000, 0, 100));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(zu_sound_getfreq(back), c.freq) << c.lines.size();
        EXPECT_EQ(zu_sound_getnbsample(back), c.frames) << c.lines.size();
        EXPECT_EQ(zu_driver_issoundenabled(), 0);
        zu_sound_free(back);
    }
    zu_sys_forcetimer(0);
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    EXPECT_FALSE(starved());
}

INSTANTIATE_TEST_SUITE_P(Sizes, SoundEditorTest, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

} // namespace
