// The picture editor's viewers and video maker driven through injected
// input: the "Create video" dialog's rate presets and field rules, a
// picture sequence made by ImageMagick with a sox track turned into an
// engine video, escape during the conversion, the "Media viewer" showing
// pictures and playing videos to their end, the video report, the
// kernel's command playing a "vid" file and the editor's buttons that open
// them.
#include "zu_testwinbox.h"

#include "zu_dsp.h"
#include "zu_file.h"
#include "zu_kesta.h"
#include "zu_sound.h"
#include "zu_videostream.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

bool havetools() { return std::system("convert -version >/dev/null 2>&1 && sox --version >/dev/null 2>&1") == 0; }

int rgb565(int r, int g, int b) { return ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3); }

// Frame i of the test videos: one colour, a different one per frame.
int framecolor(int i) { return rgb565(40 + 50 * i, 200 - 30 * i, 16 * i); }

// An engine video of n solid frames, stored without loss.
void solidvideo(const std::string &name, int n, int sizex, int sizey, int fps)
{
    zu_tvideostream *s = zu_videostream_new();
    zu_videostream_setsizex(s, sizex);
    zu_videostream_setsizey(s, sizey);
    zu_videostream_setframepersecond(s, fps);
    zu_videostream_setvideocrunch(s, 0);
    ASSERT_EQ(zu_videostream_open(s, name.c_str(), 0), 1);
    for (int i = 0; i < n; i++) {
        zu_tbitmap *b = zu_videostream_getbitmap(s);
        auto *p = static_cast<uint16_t *>(zu_bitmap_getpicture(b));
        for (int k = 0; k < sizex * sizey; k++)
            p[k] = (uint16_t)framecolor(i);
        zu_videostream_write(s);
    }
    zu_videostream_close(s);
    zu_videostream_free(s);
}

std::vector<uint8_t> readfile(const std::string &name)
{
    std::ifstream f(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class KestaVideoTest : public ZuInFolder<ZuWinboxTest> {
  protected:
    void SetUp() override
    {
        ZuInFolder::SetUp();
        zu_winbox_clearanswer();
        zu_kesta_resetstate();
        zu_bitmap_setglobalflag(15);
        // Every player call moves a frame period on.
        zu_sys_forcetimer(100);
    }
    void TearDown() override
    {
        zu_sys_forcetimer(0);
        zu_winbox_clearanswer();
        zu_kesta_freestate();
        ZuInFolder::TearDown();
    }
    // The value bound to a control of the open dialog.
    static int32_t *field(const char *name)
    {
        zu_twbwindow *w = ptr_tkesta.dialog;
        for (int i = 0; w != nullptr && i < w->nbressource; i++)
            if (strcmp(w->ptrressource[i].name, name) == 0) return w->ptrressource[i].ptrlong.get();
        ADD_FAILURE() << "no control " << name;
        static int32_t none = 0;
        return &none;
    }
    // A click on a control of the open viewer or video maker, found when
    // the press goes out.
    void clickdialog(const std::string &name)
    {
        for (int phase : {ZU_PLATFORM_TOUCHBEGAN, ZU_PLATFORM_TOUCHENDED})
            step([name, phase] {
                zu_twbwindow *w = ptr_tkesta.dialog;
                if (w == nullptr) {
                    ADD_FAILURE() << "no viewer or video maker is open for " << name;
                    return;
                }
                int x = zu_winbox_windowgetrealposxressource(w, name.c_str()) + 6;
                int y = zu_winbox_windowgetrealposyressource(w, name.c_str()) + 5;
                zu_platform_testmouse(phase, x, y);
                zu_testinput::get().held = phase == ZU_PLATFORM_TOUCHBEGAN;
            });
    }
    // Typed into an input as by hand: a click, the old text erased, Enter.
    void edit(const std::string &name, const std::string &text)
    {
        clickdialog(name);
        for (int i = 0; i < 12; i++)
            key(0x2A);
        type(text);
        key(0x28);
    }
    // Holds the next steps back until the test's condition holds (at most
    // a few thousand pumps), so that a click meant for a dialog is not
    // taken by a player or a conversion still running.
    void until(std::function<bool()> ready, const std::string &what) { step(waiting(ready, what, 0)); }
    static std::function<void()> waiting(std::function<bool()> ready, std::string what, int tries)
    {
        return [=] {
            if (ready()) return;
            if (tries > 5000) {
                ADD_FAILURE() << "still waiting for " << what;
                return;
            }
            zu_testinput::get().steps.push_front(waiting(ready, what, tries + 1));
        };
    }
    // The console window the video maker and the report open, closed by its
    // Close button once its last line is printed.
    void closeconsole(const std::string &last)
    {
        until([last] { return zu_test_consollines(1)[0] == last; }, "the console line " + last);
        int bx = ptr_twinbox.winborderleft->sizex, hy = ptr_twinbox.winbutton->sizey;
        int x = ((width - (2 * 298 + 2)) >> 1) + bx + 2 * 265 + 20;
        int y = ((height - (2 * 195 + 2) - hy) >> 1) + hy + 2 * 183 + 4;
        idle(4);
        click(x, y);
    }
    // Whether the screen's top-left corner, outside every dialog, shows
    // the colour.
    static std::function<bool()> cornershows(int color)
    {
        return [color] { return zu_testscreenpixel(2, 2) == color; };
    }
};

INSTANTIATE_TEST_SUITE_P(Screens, KestaVideoTest, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

// The rate presets divide by the frame rate, "Sound frequency" snaps down
// to a usual rate, and the frame fields are kept in order by the one hit.
TEST_P(KestaVideoTest, MakerPresetsAndFieldRules)
{
    struct tcase {
        std::vector<std::string> actions; // "Name=typed", "Name:=set without a hit", or a button
        std::map<std::string, int> after;
    } const cases[] = {
        {{"Frame per second=25", "CD-Rom  4x"}, {{"Ko max per frame", 16}}},
        {{"Frame per second=0", "CD-Rom  4x"}, {{"Ko max per frame", 0}}},
        {{"CD-Rom 12x"}, {{"Ko max per frame", 80}}},
        {{"CD-Rom  1x", "Unlimited "}, {{"Ko max per frame", 0}}},
        {{}, {{"Crunch", 10}, {"Lost factor", 1}, {"Frame per second", 15}, {"Ko max per frame", 26}}},
        {{"Sound frequency=12000"}, {{"Sound frequency", 11025}}},
        {{"Sound frequency=7999"}, {{"Sound frequency", 0}}},
        {{"Sound frequency=44100"}, {{"Sound frequency", 44100}}},
        {{"Sound frequency=22049"}, {{"Sound frequency", 16000}}},
        {{"End frame:=20", "Start frame=50"}, {{"Start frame", 20}, {"End frame", 20}}},
        {{"Start frame:=50", "End frame=20"}, {{"Start frame", 50}, {"End frame", 50}}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.actions.empty() ? "defaults" : c.actions[0]);
        for (const std::string &a : c.actions) {
            size_t set = a.find(":="), eq = a.find('=');
            if (set != std::string::npos) {
                std::string name = a.substr(0, set);
                int value = std::stoi(a.substr(set + 2));
                step([name, value] { *field(name.c_str()) = value; });
            } else if (eq != std::string::npos)
                edit(a.substr(0, eq), a.substr(eq + 1));
            else
                clickdialog(a);
        }
        // Read once the dialog's next pass has taken the last hit.
        idle(3);
        std::map<std::string, int> got;
        step([&got, &c] {
            for (const auto &kv : c.after)
                got[kv.first] = *field(kv.first.c_str());
        });
        clickdialog("Abort");
        EXPECT_EQ(zu_kesta_createvideo(), 0);
        EXPECT_FALSE(starved());
        EXPECT_EQ(got, c.after);
        EXPECT_EQ(ptr_tkesta.dialog, nullptr);
    }
}

// ImageMagick's pictures as the RGB565 words a frame holds.
std::vector<uint16_t> magick565(const std::string &file)
{
    std::string dump = "convert " + file + " -auto-orient -depth 8 rgb:" + file + ".raw 2>/dev/null";
    if (std::system(dump.c_str()) != 0) return {};
    std::vector<uint8_t> b = readfile(file + ".raw");
    std::vector<uint16_t> out;
    for (size_t i = 0; i + 2 < b.size(); i += 3)
        out.push_back((uint16_t)rgb565(b[i], b[i + 1], b[i + 2]));
    return out;
}

// The largest difference of one channel, in 8-bit steps, between two
// RGB565 pictures, and the mean over all channels.
void difference(const std::vector<uint16_t> &a, const std::vector<uint16_t> &b, int *largest, double *mean)
{
    *largest = 0;
    double sum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        int d[3] = {std::abs((a[i] >> 11) - (b[i] >> 11)) * 8, std::abs(((a[i] >> 5) & 63) - ((b[i] >> 5) & 63)) * 4,
                    std::abs((a[i] & 31) - (b[i] & 31)) * 8};
        for (int v : d) {
            *largest = std::max(*largest, v);
            sum += v;
        }
    }
    *mean = a.empty() ? 0 : sum / (3.0 * (double)a.size());
}

// A numbered sequence of ImageMagick pictures beside a sox WAV track
// becomes, through the dialog's Input, Output and Generate, an engine
// video with every frame, the track's rate and pictures within the
// codec's loss; the Media viewer then plays it, zoomed, to its last frame.
TEST_P(KestaVideoTest, SequenceWithSoxTrackBecomesAnEngineVideo)
{
    if (!havetools()) GTEST_SKIP() << "ImageMagick or sox is not installed";
    const int n = 6;
    for (int i = 0; i < n; i++) {
        std::string make = "convert -size 40x24 gradient:'rgb(" + std::to_string(40 * i) + ",30,200)-rgb(250," +
                           std::to_string(200 - 30 * i) + ",0)' -compress none clip" + std::to_string(i) +
                           ".tga 2>/dev/null";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
    }
    ASSERT_EQ(std::system("sox -n -r 11025 -b 16 -c 1 clip.wav synth 1 sine 440 2>/dev/null"), 0);
    zu_winbox_pushanswer("clip0.tga");
    zu_winbox_pushanswer("movie.vid");
    clickdialog("Input");
    clickdialog("Output");
    clickdialog("Generate");
    closeconsole("Press Ok to finish.");
    clickdialog("Abort");
    zu_kesta_createvideo();
    EXPECT_FALSE(starved());
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);

    zu_tvideostream *s = zu_videostream_new();
    ASSERT_EQ(zu_videostream_open(s, "movie.vid", 1), 1);
    EXPECT_EQ(zu_videostream_getnbframe(s), n);
    EXPECT_EQ(zu_videostream_getframepersecond(s), 15);
    EXPECT_EQ(zu_videostream_getsizex(s), 40);
    EXPECT_EQ(zu_videostream_getsizey(s), 24);
    EXPECT_EQ(zu_videostream_getsoundfrequency(s), 11025);
    EXPECT_EQ(zu_videostream_getsoundstereo(s), 0);
    std::vector<uint16_t> zoomed((size_t)width * height); // the last frame on the screen
    for (int i = 0; i < n; i++) {
        ASSERT_EQ(zu_videostream_read(s), i);
        zu_tbitmap *b = zu_videostream_getbitmap(s);
        auto *p = static_cast<uint16_t *>(zu_bitmap_getpicture(b));
        std::vector<uint16_t> frame(p, p + 40 * 24), source = magick565("clip" + std::to_string(i) + ".tga");
        ASSERT_EQ(source.size(), frame.size());
        int largest = 0;
        double mean = 0;
        difference(frame, source, &largest, &mean);
        // Quantization 1: about one RGB565 step here and there.
        EXPECT_LE(largest, 16) << "frame " << i;
        EXPECT_LE(mean, 1.5) << "frame " << i;
        int loud = 0, left = 0, right = 0;
        for (int k = 0; k < 11025 / 15; k++) {
            zu_sound_getsample(zu_videostream_getsound(s), k, &left, &right);
            loud = std::max(loud, std::abs(left));
        }
        EXPECT_GT(loud, 10000) << "frame " << i;
        if (i == n - 1) zu_dsp_boxzoom16(p, 40, 24, zoomed.data(), width, height);
    }
    zu_videostream_close(s);
    zu_videostream_free(s);

    // Played zoomed in the Media viewer, on to the last frame.
    zu_screen_clear();
    clickdialog("View as video");
    clickdialog("Zoomed");
    zu_winbox_pushanswer("movie.vid");
    clickdialog("Select");
    clickdialog("View");
    until(cornershows(zoomed[2 * (size_t)width + 2]), "the video's last frame");
    idle(4);
    clickdialog("Cancel");
    zu_kesta_viewpict();
    EXPECT_FALSE(starved());
    EXPECT_EQ(zu_testscreenpixel(2, 2), zoomed[2 * (size_t)width + 2]);
}

// Escape typed during the conversion stops it; the frames written so far
// make a finished file.
TEST_P(KestaVideoTest, EscapeStopsTheConversionAndKeepsTheFile)
{
    solidvideo("long.vid", 400, 64, 48, 15);
    zu_winbox_pushanswer("long.vid");
    zu_winbox_pushanswer("short.vid");
    clickdialog("Input");
    clickdialog("Output");
    clickdialog("Generate");
    key(0x29);
    closeconsole("Press Ok to finish.");
    clickdialog("Abort");
    zu_kesta_createvideo();
    EXPECT_FALSE(starved());
    zu_tvideostream *s = zu_videostream_new();
    ASSERT_EQ(zu_videostream_open(s, "short.vid", 1), 1);
    int frames = zu_videostream_getnbframe(s);
    EXPECT_GE(frames, 1);
    EXPECT_LT(frames, 400);
    for (int i = 0; i < frames; i++) {
        ASSERT_EQ(zu_videostream_read(s), i);
        EXPECT_EQ(static_cast<uint16_t *>(zu_bitmap_getpicture(zu_videostream_getbitmap(s)))[0], framecolor(i));
    }
    zu_videostream_close(s);
    zu_videostream_free(s);
}

// An input that does not open leaves the dialog open; an output that does
// not open ends it.
TEST_P(KestaVideoTest, MakerInputAndOutputFailures)
{
    solidvideo("in.vid", 3, 8, 8, 15);
    zu_winbox_pushanswer("missing.vid");
    clickdialog("Input");
    clickdialog("Generate");
    step([] { EXPECT_NE(ptr_tkesta.dialog, nullptr); });
    zu_winbox_pushanswer("in.vid");
    zu_winbox_pushanswer("no-such-folder/out.vid");
    clickdialog("Input");
    clickdialog("Output");
    clickdialog("Generate");
    zu_kesta_createvideo();
    EXPECT_FALSE(starved());
    EXPECT_EQ(ptr_tkesta.dialog, nullptr);
    EXPECT_FALSE(std::filesystem::exists("no-such-folder/out.vid"));
}

// The Media viewer: an engine picture shown over the screen until a click,
// a foreign file showing nothing in picture mode, a video played to its
// last frame, zoomed or centred.
TEST_P(KestaVideoTest, MediaViewerShowsPicturesAndPlaysVideos)
{
    zu_tbitmap *p = zu_bitmap_create("shown", 16, 12, 24);
    zu_bitmap_drawbox(p, 0, 0, 16, 12, 255, 0, 255, 0, zu_bitmap_drawflat, 255, 255, 255, 255);
    zu_bitmap_save(p, "shown.vkp");
    zu_bitmap_savetga(p, "foreign.tga");
    zu_bitmap_free(p);
    solidvideo("clip.vid", 5, 32, 24, 15);
    const int green = rgb565(0, 255, 0), last = framecolor(4);

    zu_screen_clear();
    zu_winbox_pushanswer("foreign.tga");
    clickdialog("Select");
    clickdialog("View");
    step([] { EXPECT_EQ(zu_testscreenpixel(2, 2), 0) << "a foreign file is not shown"; });
    zu_winbox_pushanswer("shown.vkp");
    clickdialog("Select");
    clickdialog("View");
    until(cornershows(green), "the picture");
    click(1000, 700); // ends the picture's wait
    clickdialog("View as video");
    clickdialog("Zoomed");
    zu_winbox_pushanswer("clip.vid");
    clickdialog("Select");
    clickdialog("View");
    until(cornershows(last), "the video's last frame");
    idle(4);
    clickdialog("Cancel");
    zu_kesta_viewpict();
    EXPECT_FALSE(starved());
    EXPECT_EQ(ptr_tkesta.dialog, nullptr);
    EXPECT_EQ(zu_testscreenpixel(2, 2), last);
    EXPECT_EQ(zu_testscreenpixel(1021, 765), last);
}

// The report lists the video's properties; a silent one has 0 for its
// sound; a file that does not open prints nothing, nor does no choice.
TEST_P(KestaVideoTest, VideoReportPrintsTheProperties)
{
    solidvideo("quiet.vid", 7, 24, 16, 12);
    zu_winbox_pushanswer("quiet.vid");
    closeconsole("Stereo: 0");
    EXPECT_EQ(zu_kesta_printvideoinfo(), 0);
    EXPECT_FALSE(starved());
    EXPECT_EQ(zu_test_consollines(9),
              (std::vector<std::string>{"", "Video informations:", "Name: quiet", "Nbframe: 7", "Framepersecond: 12",
                                        "Sizex: 24", "Sizey: 16", "Frequency: 0", "Stereo: 0"}));
    for (const char *answer : {"missing.vid", ""}) {
        zu_winbox_printconsol("-");
        zu_winbox_pushanswer(answer);
        zu_kesta_printvideoinfo();
        EXPECT_EQ(zu_test_consollines(1)[0], "-") << answer;
    }
}

// The kernel's file command plays a video full screen, zoomed, to its end.
TEST_P(KestaVideoTest, KernelCommandPlaysVidFiles)
{
    std::filesystem::create_directory("films");
    solidvideo("films/clip.vid", 4, 16, 16, 15);
    zu_screen_clear();
    EXPECT_EQ(zu_velkoran_command("films/clip.vid"), 1);
    EXPECT_FALSE(starved());
    EXPECT_EQ(zu_testscreenpixel(2, 2), framecolor(3));
    EXPECT_EQ(zu_testscreenpixel(1020, 760), framecolor(3));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder) / "films");
}

// The editor's "View", "Make video" and "Video info" buttons open the
// viewer, the video maker and the report's file dialog.
TEST_P(KestaVideoTest, EditorButtonsOpenTheViewers)
{
    auto clickeditor = [this](const std::string &name) {
        for (int phase : {ZU_PLATFORM_TOUCHBEGAN, ZU_PLATFORM_TOUCHENDED})
            step([name, phase] {
                zu_twbwindow *w = ptr_tkesta.window;
                ASSERT_NE(w, nullptr);
                int x = zu_winbox_windowgetrealposxressource(w, name.c_str()) +
                        zu_winbox_windowgetsizexressource(w, name.c_str()) / 2;
                int y = zu_winbox_windowgetrealposyressource(w, name.c_str()) +
                        zu_winbox_windowgetsizeyressource(w, name.c_str()) / 2;
                zu_platform_testmouse(phase, x, y);
                zu_testinput::get().held = phase == ZU_PLATFORM_TOUCHBEGAN;
            });
    };
    std::vector<std::string> opened;
    auto note = [this, &opened] {
        step([&opened] {
            zu_twbwindow *w = ptr_tkesta.dialog;
            opened.push_back(w == nullptr ? "none" : w->name);
        });
    };
    clickeditor("View");
    note();
    clickdialog("Cancel");
    clickeditor("Make video");
    note();
    clickdialog("Abort");
    step([] { zu_winbox_pushanswer(""); });
    clickeditor("Video info");
    step([] { EXPECT_EQ(zu_winbox_getnbanswer(), 0) << "the report asked for its file"; });
    step([] { zu_winbox_pushanswer("0"); });
    clickeditor("Quit");
    zu_tbitmap *b = zu_kesta_main(zu_bitmap_create("p", 8, 8, 24));
    EXPECT_FALSE(starved());
    EXPECT_EQ(opened, (std::vector<std::string>{"Media viewer", "Create video"}));
    zu_bitmap_free(b);
}

} // namespace
