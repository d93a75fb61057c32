// The console's store of the last 500 lines: how texts wrap into lines, and
// that the store reads back as a plain list of lines that moves up one line
// for every new line, whatever the prints past its limit.
#include "zu_test.h"

#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using ConsoleStoreTest = ZuDriverTest;

// The store as a flat list: every new line moves all the lines up one.
struct tplainstore {
    std::vector<std::string> text = std::vector<std::string>(ZU_WINBOX_CONSOLNBLINE, std::string(70, '\0'));
    std::vector<int> color = std::vector<int>(ZU_WINBOX_CONSOLNBLINE, 0);
    void newline(int c)
    {
        text.erase(text.begin());
        text.emplace_back(70, '\0');
        color.erase(color.begin());
        color.push_back(c & 0xFFFF);
    }
    void print(const std::string &s, int c)
    {
        size_t len = strnlen(s.c_str(), 511);
        if (len == 0) newline(c);
        int col = 0;
        for (size_t i = 0; i < len; i++) {
            if (col % 70 == 0) {
                newline(c);
                col = 0;
            }
            if (s[i] == '\n')
                col = 0;
            else if (s[i] != '\r')
                text.back()[col++] = s[i];
        }
    }
};

// Every line of the console against the plain list; the first difference.
std::string firstdifference(const tplainstore &plain)
{
    for (int i = 0; i < ZU_WINBOX_CONSOLNBLINE; i++) {
        char line[ZU_WINBOX_CONSOLWIDTH + 1];
        int color = -1;
        zu_winbox_getconsolline(i, line, &color);
        if (memcmp(line, plain.text[i].data(), 70) != 0 || line[70] != 0 || color != plain.color[i])
            return "line " + std::to_string(i) + ": \"" + line + "\" colour " + std::to_string(color) +
                   ", expected \"" + plain.text[i].c_str() + "\" colour " + std::to_string(plain.color[i]);
    }
    return "";
}

TEST_F(ConsoleStoreTest, TextsWrapIntoLinesAsTheyArePrinted)
{
    const std::string a70(70, 'a');
    struct tcase {
        std::string text;
        std::vector<std::string> lines; // the newest lines, oldest first
    } cases[] = {
        {a70, {a70}},
        {a70 + "b", {a70, "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n", {"a"}},
        {"\na", {"", "a"}},
        {"", {""}},
        {"\r", {""}},
        {"x\r\ny", {"x", "y"}},
        // Only the first 511 characters count: 7 full lines and 21 more.
        {std::string(600, 'c'), std::vector<std::string>(7, std::string(70, 'c'))},
    };
    cases[std::size(cases) - 1].lines.push_back(std::string(21, 'c'));
    for (const tcase &c : cases) {
        SCOPED_TRACE("text of " + std::to_string(c.text.size()) + " characters");
        zu_winbox_printdirectconsol("-- before --", 0);
        zu_winbox_printdirectconsol(c.text.c_str(), 0x07E0);
        int n = (int)c.lines.size();
        std::vector<std::string> got = zu_test_consollines(n + 1);
        EXPECT_EQ(got[0], "-- before --");
        got.erase(got.begin());
        EXPECT_EQ(got, c.lines);
        int color = 0;
        zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - n, nullptr, &color);
        EXPECT_EQ(color, 0x07E0);
    }
}

TEST_F(ConsoleStoreTest, LinesPastTheLimitReadBackAsAPlainListMovedUp)
{
    std::mt19937 random(65);
    tplainstore plain;
    const char alphabet[] = "abcXYZ 019,.\n\r";
    for (int print = 1; print <= 3000; print++) {
        int length = (int)(random() % 6 == 0 ? random() % 600 : random() % 90);
        std::string text;
        for (int i = 0; i < length; i++)
            text.push_back(alphabet[random() % (sizeof alphabet - 1)]);
        int color = (int)(random() % 0x10000);
        zu_winbox_printdirectconsol(text.c_str(), color);
        plain.print(text, color);
        if (print % 97 == 0 || print > 2990) {
            ASSERT_EQ(firstdifference(plain), "") << "after print " << print;
        }
    }
    // One-line prints past the limit: line 0 holds the second, 499 the last.
    for (int print = 0; print < 501; print++)
        zu_winbox_printdirectconsol(("print " + std::to_string(print)).c_str(), print);
    char line[ZU_WINBOX_CONSOLWIDTH + 1];
    EXPECT_EQ(zu_winbox_getconsolline(0, line, nullptr), 1);
    EXPECT_STREQ(line, "print 1");
    EXPECT_EQ(zu_winbox_getconsolline(499, line, nullptr), 500);
    EXPECT_STREQ(line, "print 500");
    for (int outside : {-1, 500}) {
        int color = -1;
        zu_winbox_getconsolline(outside, line, &color);
        EXPECT_STREQ(line, "");
        EXPECT_EQ(color, 0);
    }
}

// A new install starts an empty store, wherever the old one had got to.
TEST_F(ConsoleStoreTest, ReinstallEmptiesTheStore)
{
    for (int print = 0; print < 321; print++)
        zu_winbox_printdirectconsol("old", 0x1234);
    zu_winbox_uninstall();
    zu_winbox_install(); // without the skin's files it fails, but the store comes first
    tplainstore plain;
    EXPECT_EQ(firstdifference(plain), "");
    zu_winbox_printdirectconsol("first\nsecond", 5);
    plain.print("first\nsecond", 5);
    EXPECT_EQ(firstdifference(plain), "");
}

} // namespace
