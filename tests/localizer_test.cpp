// The localizer: dialogue files written by other encoders and damaged ones,
// the ring of 16 cells with 15 usable, subtitle timing and printing on the
// platform's manual clock, voices heard on the disk audio output, and the
// script operations.
#include "zu_test.h"
#include "zu_testfont.h"
#include "zu_testwex.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_base.h"
#include "zu_localizer.h"
#include "zu_sound.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A dialogue line as the getters give it back.
struct tline {
    std::string id, voice;
    std::u16string text;
    int time;
    bool operator==(const tline &) const = default;
};

void PrintTo(const tline &l, std::ostream *out)
{
    *out << "{" << l.id << " | " << l.voice << " | ";
    for (char16_t c : l.text)
        if (c >= 32 && c < 127)
            *out << (char)c;
        else
            *out << "\\u" << std::hex << (int)c << std::dec;
    *out << " | " << l.time << "}";
}

std::u16string unicode(const uint16_t *text)
{
    std::u16string s;
    for (int i = 0; text != nullptr && text[i] != 0; i++)
        s += (char16_t)text[i];
    return s;
}

std::u16string widen(const std::string &ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::vector<tline> lines()
{
    std::vector<tline> v;
    for (int i = 0; i < zu_localizer_getnbid(); i++)
        v.push_back({zu_localizer_getidname(i), zu_localizer_getsound(i), unicode(zu_localizer_getunicode(i)),
                     zu_localizer_gettime(i)});
    return v;
}

// The bytes of a text in 16-bit little-endian units, after a byte-order
// mark when asked.
std::string utf16le(const std::u16string &text, bool bom = true)
{
    std::string b;
    if (bom) b = "\xFF\xFE";
    for (char16_t c : text) {
        b += (char)(c & 255);
        b += (char)(c >> 8);
    }
    return b;
}

void writefile(const std::string &name, const std::string &bytes)
{
    std::ofstream out(name, std::ios::binary);
    out << bytes;
}

std::string readfile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Frames of ms milliseconds on the manual clock until the driver's frame
// time (which grows by a quarter per frame at most) is ms.
void frametime(int ms)
{
    for (int i = 0; i < 64 && zu_driver_gettimer() != ms; i++) {
        zu_platform_teststep(ms);
        zu_driver_updatetimer();
    }
    ASSERT_EQ(zu_sys_gettimer(), ms);
}

// The localizer installed in a scratch folder, on the manual clock, with a
// font of glyphs 'w' to 'z' (advances w 8, x 6, y 7, z 4, blank 5) printing
// into the fixture's small screen.
class LocalizerTest : public ZuInFolder<ZuFontTest> {
  protected:
    zu_tfont *font = nullptr;
    void SetUp() override
    {
        ZuInFolder<ZuFontTest>::SetUp();
        zu_platform_testclock(1, 1000000000000LL);
        font = zu_font_new("text", zu_testglyphs(8, 8, 4, {{1, 7}, {2, 6}, {0, 5}, {4, 6}}), nullptr, "", 'w', 4, 8, 8,
                           0.0f, 0.0f, 4, zu_font_type2dproportionnal);
        ASSERT_NE(font, nullptr);
        zu_font_setsymbolspacing(font, 1);
        zu_localizer_install();
    }
    void TearDown() override
    {
        zu_localizer_uninstall();
        zu_platform_testclock(0, 0);
        ZuInFolder<ZuFontTest>::TearDown();
    }
    // Loads ASCII lines as a dialogue file.
    void dialogue(const std::vector<std::string> &text)
    {
        std::string all;
        for (const std::string &l : text)
            all += l + "\r\n";
        writefile("lines.dlg", utf16le(widen(all)));
        zu_localizer_load("lines.dlg");
    }
    // What the subtitle print should leave: the text printed alone with the
    // localizer's settings.
    std::vector<uint16_t> printed(const std::string &text, int width)
    {
        clear();
        float x = 0, y = 0;
        int a = 0, r = 0, g = 0, b = 0;
        zu_localizer_getsubtitlepos(&x, &y);
        zu_localizer_getsubtitlecolor(&a, &r, &g, &b);
        std::vector<uint16_t> units = zu_testunicode(text);
        zu_font_unicodeprintwrap(font, units.data(), x, y, a, r, g, b, width, zu_localizer_getsubtitlealign());
        std::vector<uint16_t> s = screen;
        clear();
        return s;
    }
    // Screen rows of 8-pixel bands that hold ink.
    int inkedbands()
    {
        int n = 0;
        for (int band = 0; band < H / 8; band++)
            n += span(band * 8, 8).first >= 0;
        return n;
    }
};

// The same dialogue text, with comments, quotes, doubled quotes, tabs,
// carriage returns, characters beyond ASCII, a line of 600 characters and
// no line feed at the end, encoded by Python (with and without a byte-order
// mark) and by iconv from UTF-8 with a byte-order mark, reads into the same
// entries.
TEST_F(LocalizerTest, DialogueFilesFromOtherEncoders)
{
    if (std::system("/usr/bin/python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    if (std::system("iconv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "iconv is not installed";
    const std::string source = "; greetings of the first room\r\n"
                               "hello\tvoice1.wav, \"Hello, world; \"\"friend\"\"\", 2500\r\n"
                               "// a comment line\r\n"
                               "bye voice2.wav,'It''s late /* kept */',1200 /* trailing */\r\n"
                               "\r\n"
                               " \t \r\n"
                               "onlyid\r\n"
                               "twentycharacterslong x, \"t\", 5\r\n"
                               "r\xC3\xA9sum\xC3\xA9 voice3, \"\xC3\x87"
                               "a va \xE2\x80\x94 \xE2\x9C\x93\", 700\r\n"
                               "long v, " +
                               std::string(600, 'a') +
                               ", 3\r\n"
                               "after w, \"still in step\", 42";
    writefile("source.txt", source);
    writefile("bom.txt", "\xEF\xBB\xBF" + source);
    writefile("encode.py", "import sys\n"
                           "text = open(sys.argv[1], encoding='utf-8', newline='').read()\n"
                           "if sys.argv[3] == 'bom': text = '\\ufeff' + text\n"
                           "open(sys.argv[2], 'wb').write(text.encode('utf-16-le'))\n");
    ASSERT_EQ(std::system("/usr/bin/python3 encode.py source.txt python.dlg bom"), 0);
    ASSERT_EQ(std::system("/usr/bin/python3 encode.py source.txt plain.dlg none"), 0);
    ASSERT_EQ(std::system("iconv -f UTF-8 -t UTF-16LE bom.txt > iconv.dlg"), 0);
    ASSERT_EQ(readfile("iconv.dlg").substr(0, 4), std::string("\xFF\xFE;\0", 4)) << "iconv wrote no mark";
    ASSERT_EQ(readfile("plain.dlg").substr(0, 2), std::string(";\0", 2));

    const std::vector<tline> expected = {
        {"hello", "voice1.wav", u"Hello, world; \"friend\"", 2500},
        {"bye", "voice2.wav", u"It's late /* kept */", 1200},
        {"onlyid", "", u"", 0},
        {"twentycharacter", "x", u"t", 5},
        {"r\xE9sum\xE9", "voice3", u"\u00C7a va \u2014 \u2713", 700},
        // A line longer than 511 characters goes on as the next line.
        {"long", "v", std::u16string(511 - 8, u'a'), 0},
        {std::string(15, 'a'), "3", u"", 0},
        {"after", "w", u"still in step", 42},
    };
    for (const char *file : {"python.dlg", "plain.dlg", "iconv.dlg"}) {
        zu_localizer_free();
        zu_localizer_load(file);
        EXPECT_EQ(lines(), expected) << file;
    }
    // A second file appends; free empties.
    zu_localizer_load("python.dlg");
    EXPECT_EQ(zu_localizer_getnbid(), 2 * (int)expected.size());
    EXPECT_EQ(zu_localizer_getidname(8), std::string("hello"));
    zu_localizer_free();
    EXPECT_EQ(zu_localizer_getnbid(), 0);
}

// Damaged and odd files end where their bytes end: a last odd byte, a
// quote or block comment never closed, NULs, no text at all.
TEST_F(LocalizerTest, DamagedDialogueFilesStopAtTheirEnd)
{
    const std::string next = "b w, \"x\", 2\r\n";
    struct {
        const char *what;
        std::string bytes;
        std::vector<tline> expected;
    } cases[] = {
        {"odd byte count", utf16le(u"a v, \"t\", 1") + "\x41", {{"a", "v", u"t", 1}}},
        {"odd byte in a unit", utf16le(u"a v, \"t\", 1\n") + "\x0A", {{"a", "v", u"t", 1}}},
        {"unclosed quote",
         utf16le(u"a v, \"never closed\r\n" + widen(next)),
         {{"a", "v", u"", 0}, {"b", "w", u"x", 2}}},
        {"unclosed quote at the end", utf16le(u"a v, 'open"), {{"a", "v", u"", 0}}},
        {"unclosed block comment",
         utf16le(u"a /* v, \"t\", 1\r\n" + widen(next)),
         {{"a", "", u"", 0}, {"b", "w", u"x", 2}}},
        {"comment start at the end", utf16le(u"a v, \"t\", 1 /"), {{"a", "v", u"t", 1}}},
        {"NUL units", utf16le(std::u16string(u"a\0b v, \"t\", 1", 13)), {{"ab", "v", u"t", 1}}},
        {"only a mark", "\xFF\xFE", {}},
        {"one byte", "\xFF", {}},
        {"empty", "", {}},
        {"only line feeds", utf16le(u"\n\n\n"), {}},
        {"time not a number", utf16le(u"a v, \"t\", soon"), {{"a", "v", u"t", 0}}},
    };
    for (auto &c : cases) {
        writefile("damaged.dlg", c.bytes);
        zu_localizer_free();
        zu_localizer_load("damaged.dlg");
        EXPECT_EQ(lines(), c.expected) << c.what;
    }
    zu_localizer_free();
    zu_localizer_load("missing.dlg");
    zu_localizer_load(nullptr);
    EXPECT_EQ(zu_localizer_getnbid(), 0);
}

TEST_F(LocalizerTest, EntryAccessors)
{
    dialogue({"first v1, \"one\", 100", "twentycharacterslong v2, \"two\", 200", "First v3, \"three\", 300"});
    // Identifiers keep 15 characters; the search ignores case and takes the
    // first match.
    EXPECT_EQ(zu_localizer_getnamedid("twentycharacterslong"), -1);
    EXPECT_EQ(zu_localizer_getnamedid("TWENTYcharacter"), 1);
    EXPECT_EQ(zu_localizer_getnamedid("FIRST"), 0);
    EXPECT_EQ(zu_localizer_getnamedid("none"), -1);
    EXPECT_EQ(zu_localizer_getnamedid(nullptr), -1);

    zu_localizer_setidname(2, "averyverylongidentifier");
    EXPECT_EQ(zu_localizer_getidname(2), std::string("averyverylongid"));
    zu_localizer_setsound(2, std::string(40, 's').c_str());
    EXPECT_EQ(zu_localizer_getsound(2), std::string(31, 's'));
    zu_localizer_setsound(2, nullptr);
    EXPECT_EQ(zu_localizer_getsound(2), std::string());
    zu_localizer_settime(2, 1234);
    EXPECT_EQ(zu_localizer_gettime(2), 1234);
    zu_localizer_setunicode(2, zu_testunicode("new text").data());
    EXPECT_EQ(unicode(zu_localizer_getunicode(2)), u"new text");
    zu_localizer_setunicode(2, nullptr);
    EXPECT_EQ(unicode(zu_localizer_getunicode(2)), u"");

    // Out of range: null, 0, nothing changed.
    for (int i : {-1, 3, 1 << 30}) {
        EXPECT_EQ(zu_localizer_getidname(i), nullptr) << i;
        EXPECT_EQ(zu_localizer_getsound(i), nullptr) << i;
        EXPECT_EQ(zu_localizer_getunicode(i), nullptr) << i;
        EXPECT_EQ(zu_localizer_gettime(i), 0) << i;
        zu_localizer_setidname(i, "x");
        zu_localizer_setsound(i, "x");
        zu_localizer_setunicode(i, zu_testunicode("x").data());
        zu_localizer_settime(i, 9);
        zu_localizer_newsubtitle(nullptr, i, 0);
    }
    EXPECT_EQ(zu_localizer_getnbid(), 3);
    EXPECT_EQ(zu_localizer_getcurrentsubtitle(), -1);

    // The settings as install leaves them.
    EXPECT_EQ(zu_localizer_getflag(), 3);
    float x = 0, y = 0;
    zu_localizer_getsubtitlepos(&x, &y);
    EXPECT_EQ(x, 128.0f);
    EXPECT_EQ(y, 221.0f);
    int a = 0, r = 0, g = 0, b = 0;
    zu_localizer_getsubtitlecolor(&a, &r, &g, &b);
    EXPECT_EQ(std::vector<int>({a, r, g, b}), std::vector<int>({255, 255, 255, 255}));
    EXPECT_EQ(zu_localizer_getsubtitlealign(), 1);
    EXPECT_EQ(zu_localizer_getsubtitlemaxsize(), -1);
    EXPECT_EQ(zu_localizer_getsubtitlefont(), nullptr);
    EXPECT_EQ(zu_localizer_getprefix(), std::string());
}

// Sixteen cells, fifteen usable: the sixteenth queued is dropped; the ring
// wraps from cell 15 to cell 0; the duration is the entry's time unless
// given.
TEST_F(LocalizerTest, RingQueuesFifteen)
{
    std::vector<std::string> text;
    for (int i = 0; i < 20; i++)
        text.push_back("e" + std::to_string(i) + " \"\", \"x\", " + std::to_string(100 + i));
    dialogue(text);
    ASSERT_EQ(zu_localizer_getnbid(), 20);
    for (int i = 0; i < 16; i++)
        zu_localizer_newsubtitle(nullptr, i, i == 1 ? 1500 : 0);
    EXPECT_EQ(ptr_tlocalizer.write, 15);
    const tlocalizersubtitle *cells =
        static_cast<const tlocalizersubtitle *>(zu_xarray_getcell(ptr_tlocalizer.ring.get(), 0, 0));
    EXPECT_EQ(cells[0].time, 100);
    EXPECT_EQ(cells[1].time, 1500);
    std::vector<int> order;
    for (int c = zu_localizer_getcurrentsubtitle(); c != -1; c = zu_localizer_getcurrentsubtitle()) {
        order.push_back(c);
        zu_localizer_deletecurrentsubtitle();
    }
    std::vector<int> fifteen;
    for (int i = 0; i < 15; i++)
        fifteen.push_back(i);
    EXPECT_EQ(order, fifteen);
    // Around the end of the ring: cells 15, 0, 1 ... hold the next ones.
    for (int i = 16; i < 20; i++)
        zu_localizer_newsubtitle(nullptr, i, 0);
    EXPECT_EQ(ptr_tlocalizer.write, 3);
    order.clear();
    for (int c = zu_localizer_getcurrentsubtitle(); c != -1; c = zu_localizer_getcurrentsubtitle()) {
        order.push_back(c);
        zu_localizer_deletecurrentsubtitle();
    }
    EXPECT_EQ(order, std::vector<int>({16, 17, 18, 19}));
    zu_localizer_deletecurrentsubtitle(); // empty: nothing moves
    EXPECT_EQ(ptr_tlocalizer.read, 3);
}

// A text set longer than a ring cell's 511 units is cut there when queued;
// the cells around it keep their own texts.
TEST_F(LocalizerTest, LongTextIsCutToTheRingCell)
{
    dialogue({"a v, \"before\", 100", "b v, \"long\", 100", "c v, \"after\", 100"});
    std::u16string longtext;
    for (int i = 0; i < 700; i++)
        longtext += (char16_t)(u'A' + i % 26);
    std::vector<uint16_t> units(longtext.begin(), longtext.end());
    units.push_back(0);
    zu_localizer_setunicode(1, units.data());
    EXPECT_EQ(unicode(zu_localizer_getunicode(1)), longtext);
    for (int i = 0; i < 3; i++)
        zu_localizer_newsubtitle(nullptr, i, 0);
    auto celltext = [](int i) {
        return unicode(
            static_cast<tlocalizersubtitle *>(zu_xarray_getcell(ptr_tlocalizer.ring.get(), i, 0))->text.get());
    };
    EXPECT_EQ(celltext(0), u"before");
    EXPECT_EQ(celltext(1), longtext.substr(0, 511));
    EXPECT_EQ(celltext(2), u"after");
}

// A subtitle of 1000 ms at frames of 400 ms is printed at elapsed 0, 400
// and 800; the fourth frame shows the next one, queued with its entry's
// 500 ms, for two frames; then nothing is printed.
TEST_F(LocalizerTest, SubtitlesFollowTheFrameTime)
{
    dialogue({"a \"\", \"xx\", 9999", "b \"\", \"ww w\", 500"});
    zu_localizer_setsubtitlefont(font);
    zu_localizer_setsubtitlepos(48.0f, 4.0f);
    zu_localizer_setsubtitlecolor(255, 0, 255, 0);
    zu_localizer_newsubtitle(nullptr, 0, 1000);
    zu_localizer_newsubtitle(nullptr, 1, 0);
    const std::vector<uint16_t> xx = printed("xx", 0), ww = printed("ww w", 0), none(W * H, 0);
    ASSERT_NE(xx, none);
    frametime(400);
    struct {
        const std::vector<uint16_t> *shown;
        int current, elapsed;
    } frames[] = {
        {&xx, 0, 400}, {&xx, 0, 800}, {&xx, 0, 1200}, {&ww, 1, 400}, {&ww, 1, 800}, {&none, -1, 0}, {&none, -1, 0},
    };
    for (size_t f = 0; f < std::size(frames); f++) {
        clear();
        zu_localizer_displaysubtitle();
        EXPECT_TRUE(screen == *frames[f].shown) << "frame " << f;
        EXPECT_EQ(zu_localizer_getcurrentsubtitle(), frames[f].current) << "frame " << f;
        EXPECT_EQ(ptr_tlocalizer.elapsed, frames[f].elapsed) << "frame " << f;
    }

    // Without the text flag nothing is printed, and time still runs.
    zu_localizer_setflag(ZU_LOCALIZER_FLAGVOICE);
    zu_localizer_newsubtitle(nullptr, 1, 300);
    for (int current : {1, -1}) {
        clear();
        zu_localizer_displaysubtitle();
        EXPECT_TRUE(screen == none);
        EXPECT_EQ(zu_localizer_getcurrentsubtitle(), current);
    }
    // Without a font nothing happens at all.
    zu_localizer_setflag(3);
    zu_localizer_setsubtitlefont(nullptr);
    zu_localizer_newsubtitle(nullptr, 1, 300);
    zu_localizer_displaysubtitle();
    EXPECT_EQ(ptr_tlocalizer.elapsed, 0);
    EXPECT_EQ(zu_localizer_getcurrentsubtitle(), 1);
}

// The wrapping width: 0 or less is the print's own wide width (one line
// here), a positive one wraps at it.
TEST_F(LocalizerTest, WidthOfZeroOrLessIsThePrintsOwn)
{
    dialogue({"a \"\", \"xx xx xx\", 1000"});
    zu_localizer_setsubtitlefont(font);
    zu_localizer_setsubtitlepos(0.0f, 0.0f);
    zu_localizer_setsubtitlealign(0);
    frametime(10);
    struct {
        int width, lines;
    } cases[] = {{-1, 1}, {0, 1}, {-500, 1}, {20, 3}, {35, 2}, {100, 1}};
    for (auto &c : cases) {
        zu_localizer_setsubtitlemaxsize(c.width);
        zu_localizer_newsubtitle(nullptr, 0, 0);
        clear();
        zu_localizer_displaysubtitle();
        EXPECT_EQ(inkedbands(), c.lines) << c.width;
        std::vector<uint16_t> shown = screen;
        if (c.width <= 0) {
            EXPECT_TRUE(shown == printed("xx xx xx", 0)) << c.width;
        }
        zu_localizer_deletecurrentsubtitle();
    }
}

// Uninstall takes the queued subtitles with the ring; installing again
// starts empty, and installing twice keeps nothing of the first.
TEST_F(LocalizerTest, InstallStartsEmpty)
{
    dialogue({"a \"\", \"xx\", 1000", "b \"\", \"yy\", 1000"});
    zu_localizer_newsubtitle(nullptr, 1, 0);
    zu_localizer_newsubtitle(nullptr, 0, 0);
    zu_localizer_setprefix("fr_");
    EXPECT_EQ(zu_localizer_getprefix(), std::string("fr_"));
    zu_localizer_uninstall();
    EXPECT_EQ(zu_localizer_getcurrentsubtitle(), -1);
    EXPECT_EQ(zu_localizer_getnbid(), 0);
    // Not installed: every operation is harmless.
    zu_localizer_load("lines.dlg");
    zu_localizer_newsubtitle(nullptr, 0, 0);
    zu_localizer_displaysubtitle();
    zu_localizer_deleteallactivesubtitle();
    zu_localizer_free();
    EXPECT_EQ(zu_localizer_getnbid(), 0);
    zu_localizer_install();
    EXPECT_EQ(zu_localizer_getcurrentsubtitle(), -1);
    zu_localizer_load("lines.dlg");
    zu_localizer_install();
    EXPECT_EQ(zu_localizer_getnbid(), 0);
}

// ---------------------------------------------------------------------------
// Voices, on the disk audio output.

class LocalizerVoiceTest : public ZuFolderTest {
  protected:
    std::string output;
    zu_tbase *base = nullptr, *previous = nullptr;
    zu_tactor *speaker = nullptr, *other = nullptr;
    zu_tautomat *automat = nullptr;
    void SetUp() override
    {
        output = zu_test_tempfile(".raw");
        zu_platform_testaudioclose();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        ZuFolderTest::SetUp();
        zu_platform_testclock(1, 1000000000000LL);
        ASSERT_NE(ptr_tdriver.ring, nullptr) << "no disk audio output";
        ASSERT_EQ(zu_sound_init(), 0);
        makewav("hello.wav");
        base = zu_base_new();
        zu_base_setcamerapos(base, 0, 0, 0);
        zu_base_insertmodel(base, "m");
        zu_base_insertactor(base, "speaker", 0, 0, 0, 0, 0, 0, 0);
        zu_base_insertactor(base, "other", 0, 0, 0, 0, 0, 0, 0);
        speaker = zu_base_getindexedactor(base, 0);
        other = zu_base_getindexedactor(base, 1);
        zu_actor_setpos(speaker, 100, 0, 0);
        zu_actor_setpos(other, -100, 0, 0);
        automat = zu_automat_new();
        zu_automat_setptractor(automat, speaker);
        previous = main_tbase;
        main_tbase = base;
        zu_localizer_install();
        writefile("voices.dlg", utf16le(u"hi hello.wav, \"hello\", 100\r\nmute \"\", \"quiet\", 100\r\n"
                                        u"again hello.wav, \"hello again\", 100\r\n"));
        zu_localizer_load("voices.dlg");
        ASSERT_EQ(zu_localizer_getnbid(), 3);
    }
    void TearDown() override
    {
        zu_localizer_uninstall();
        main_tbase = previous;
        zu_automat_free(automat);
        zu_base_free(base);
        zu_sound_reset();
        zu_platform_testclock(0, 0);
        ZuFolderTest::TearDown();
        // The next test opens the output it was started with.
        zu_platform_testaudioclose();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        unlink(output.c_str());
    }
    void makewav(const char *name, int frames = 4000)
    {
        zu_tsound *s = zu_sound_create("w", 11025, 0, frames);
        for (int i = 0; i < frames; i++)
            s->buffer[i] = (int16_t)(i % 64 < 32 ? 3000 : -3000);
        ASSERT_EQ(zu_sound_savewav(s, name), 0);
        zu_sound_free(s);
    }
    // The loudest sample the output file holds so far.
    int loudest()
    {
        std::string bytes = readfile(output);
        int peak = 0;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            int v = (int16_t)((uint8_t)bytes[i] | (uint8_t)bytes[i + 1] << 8);
            peak = std::max(peak, std::abs(v));
        }
        return peak;
    }
    // Runs the sound tick until the output holds a sample louder than
    // level, 10 s at most.
    bool heard(int level)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            zu_sound_mixer();
            if (loudest() > level) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

// Queued on an empty ring, the line's voice starts at once at the speaking
// actor of the installed level, and the mixed sound reaches the output.
TEST_F(LocalizerVoiceTest, VoiceReachesTheOutput)
{
    zu_localizer_setflag(0); // the first voice plays whatever the flags say
    zu_localizer_newsubtitle(speaker, 0, 0);
    ASSERT_EQ(zu_actor_getsoundstate(speaker), 2) << "the voice did not start";
    EXPECT_STREQ(speaker->soundname, "hello.wav");
    EXPECT_EQ(speaker->soundflags, 2);
    EXPECT_FLOAT_EQ(speaker->sounddistance, ZU_LOCALIZER_VOICEDISTANCE);
    EXPECT_NE(zu_sound_getstate(speaker->voice), 0);
    EXPECT_TRUE(heard(200)) << "the output stayed silent; loudest " << loudest();
}

// The next line's voice starts when it becomes current, with the voice
// flag; a line without voice and a speaker deleted while its line waited
// stay silent.
TEST_F(LocalizerVoiceTest, NextVoicesStartWhenTheirLineIsShown)
{
    zu_bitmap_install();
    zu_font_install();
    zu_tfont *font = zu_font_new("f", zu_bitmap_create("g", 8, 8, 32), nullptr, "", 'a', 1, 8, 8, 0.0f, 0.0f, 1,
                                 zu_font_type2dproportionnal);
    zu_localizer_setsubtitlefont(font);
    zu_localizer_setflag(ZU_LOCALIZER_FLAGVOICE);
    frametime(150);
    zu_localizer_newsubtitle(other, 1, 0);   // no voice
    zu_localizer_newsubtitle(speaker, 0, 0); // waits
    zu_localizer_newsubtitle(other, 2, 0);   // its speaker goes away
    EXPECT_EQ(zu_actor_getsoundstate(other), 0);
    EXPECT_EQ(zu_actor_getsoundstate(speaker), 0);
    zu_localizer_displaysubtitle(); // line 1, elapsed 150
    zu_localizer_displaysubtitle(); // line 0 becomes current
    EXPECT_EQ(zu_localizer_getcurrentsubtitle(), 0);
    EXPECT_EQ(zu_actor_getsoundstate(speaker), 2);

    zu_base_deleteactor(base, 1);
    other = nullptr;
    zu_localizer_displaysubtitle(); // line 2: its actor is gone
    EXPECT_EQ(zu_localizer_getcurrentsubtitle(), 2);
    int playing = 0;
    for (int v = 0; v < ZU_DRIVER_NBVOICE; v++)
        playing += zu_sound_getstate(v) != 0;
    EXPECT_EQ(playing, 1);
    zu_font_free(font);
    zu_font_uninstall();
}

// Emptying the ring stops the sound of every actor of the installed level
// that has an automat, and only theirs.
TEST_F(LocalizerVoiceTest, DeleteAllStopsTheActorsWithAnAutomat)
{
    zu_localizer_newsubtitle(speaker, 0, 0);
    zu_localizer_newsubtitle(other, 2, 0);
    zu_actor_playsound(base, other, "hello.wav", 255, 256, 1000, 4);
    ASSERT_EQ(zu_actor_getsoundstate(speaker), 2);
    ASSERT_EQ(zu_actor_getsoundstate(other), 2);
    int voice = speaker->voice;
    zu_localizer_deleteallactivesubtitle();
    EXPECT_EQ(zu_localizer_getcurrentsubtitle(), -1);
    EXPECT_EQ(zu_actor_getsoundstate(speaker), 0);
    EXPECT_EQ(zu_sound_getstate(voice), 0);
    EXPECT_EQ(zu_actor_getsoundstate(other), 2);
    // Without an installed level there is nobody to stop.
    zu_actor_playsound(base, speaker, "hello.wav", 255, 256, 1000, 4);
    main_tbase = nullptr;
    zu_localizer_deleteallactivesubtitle();
    EXPECT_EQ(zu_actor_getsoundstate(speaker), 2);
}

// ---------------------------------------------------------------------------
// Scripts.

using LocalizerScriptTest = ZuWithWexTools<LocalizerTest>;

TEST_F(LocalizerScriptTest, OperationsFromAScript)
{
    dialogue({"hello hi.wav, \"xx\", 700", "bye \"\", \"yy\", 300"});
    // Scripts evaluate operators left to right: each value is printed.
    int32_t result = zu_testrunwexfile({
        "dim x,float",
        "dim y,float",
        "dim a,int",
        "dim r,int",
        "dim g,int",
        "dim b,int",
        "dim n,int",
        "dim p,long",
        "zu_localizer_setsubtitlepos 12.5, 7.5",
        "zu_localizer_getsubtitlepos x, y",
        "zu_localizer_setsubtitlecolor 1, 2, 3, 4",
        "zu_localizer_getsubtitlecolor a, r, g, b",
        "zu_wextools_printfloat \"string::x\", x",
        "zu_wextools_printfloat \"string::y\", y",
        "zu_wextools_printint \"string::a\", a",
        "zu_wextools_printint \"string::r\", r",
        "zu_wextools_printint \"string::g\", g",
        "zu_wextools_printint \"string::b\", b",
        "n = zu_localizer_getnamedid(\"string::BYE\")",
        "zu_wextools_printint \"string::id\", n",
        "p = zu_localizer_getunicode(0)",
        "zu_localizer_setunicode 1, p",
        "n = zu_localizer_gettime(0)",
        "end n",
    });
    EXPECT_EQ(result, 700);
    EXPECT_EQ(zu_test_consollines(7),
              (std::vector<std::string>{"x:12.50000", "y:7.50000", "a:1", "r:2", "g:3", "b:4", "id:1"}));
    EXPECT_EQ(unicode(zu_localizer_getunicode(1)), u"xx");

    zu_winbox_printconsol("-");
    result = zu_testrunwexfile({"dim actor,long", "actor = 0", "zu_localizer_newsubtitle actor, 0, 0", "end 5"});
    EXPECT_EQ(result, 5); // reported, and the script goes on
    std::vector<std::string> report = zu_test_consollines(6);
    EXPECT_EQ(report[0], "-");
    EXPECT_EQ(report[1], "Wex execution error detected:");
    EXPECT_EQ(report[4], "  Error C file:\"sources/zu_localizer\"");
    EXPECT_EQ(zu_localizer_getcurrentsubtitle(), -1);
}

} // namespace
