// Plain text files, memory buffers and password scrambling of text
// documents.
#include "zu_test.h"
#include "zu_testchunk.h"
#include "zu_testhash.h"

#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_wex.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TextPlainTest = ZuFolderTest;

// Joins the document's lines with bars, so one string shows both texts and line breaks: "x\n"
// loaded from a file reads "x|", with an empty second line after the bar. A document without lines
// and one holding a single empty line both give "", which is why tests check the line count as
// well. Each text is read up to its first nul, so bytes left behind it in the cell don't show.
std::string textof(zu_twbtexteditor *d)
{
    std::string all;
    for (int i = 0; i < zu_winbox_texteditorgetnbline(d); i++) {
        char *text = nullptr;
        zu_winbox_texteditorgetline(d, &text, nullptr, nullptr, i);
        all += (i ? "|" : "") + std::string(text);
    }
    return all;
}

// Binary mode keeps "\r\n" and lone feeds as given on every platform. The stream is a temporary,
// closed at the end of the statement, so the bytes are on disk before a loader opens the file.
void writefile(const char *name, const std::string &bytes) { std::ofstream(name, std::ios::binary) << bytes; }

// A missing file and an empty one both come back as "", so a caller that must tell them apart has
// to test for existence itself.
std::string readfile(const char *name)
{
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST_F(TextPlainTest, PlainFilesLoadByTheirLineRules)
{
    // Longer than a line can hold: the first 511 characters stay and the rest, up to the feed, is
    // dropped without opening another line.
    const std::string l600(600, 'q');
    struct tcase {
        const char *what;
        std::string bytes;
        std::string lines;
        int nbline;
    };
    // A tab turns into two spaces and a nul is skipped, with the text after it kept. A feed at the
    // end opens one more, empty line, yet a file of no bytes has no line at all. Explicit lengths
    // are needed where a nul sits inside the literal, or the string would end there.
    const tcase cases[] = {
        {"crlf", "a\r\nb", "a|b", 2},
        {"tab", "\t", "  ", 1},
        {"final feed", "x\n", "x|", 2},
        {"nul passed over", std::string("a\0b", 3), "ab", 1},
        {"long line cut", l600 + "\nz", l600.substr(0, 511) + "|z", 2},
        {"high bytes", "\xe9t\xe9\x80", "\xe9t\xe9\x80", 1},
        {"empty", "", "", 0},
    };
    for (const tcase &c : cases) {
        writefile("in.txt", c.bytes);
        zu_twbtexteditor *d = zu_winbox_texteditorloadtxt("in.txt");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(zu_winbox_texteditorgetnbline(d), c.nbline) << c.what;
        EXPECT_EQ(textof(d), c.lines) << c.what;
        EXPECT_STREQ(zu_winbox_texteditorgetname(d), "");
        // Lines that come from plain text carry -1 in both of their extra values.
        for (int i = 0; i < c.nbline; i++) {
            int32_t color = 0, n = 0;
            zu_winbox_texteditorgetline(d, nullptr, &color, &n, i);
            EXPECT_EQ(color, -1);
            EXPECT_EQ(n, -1);
        }
        zu_winbox_texteditorfree(d);
    }
    // A file that can't be opened still yields a document, only without lines, so the caller has
    // something to free in either case.
    zu_twbtexteditor *d = zu_winbox_texteditorloadtxt("missing.txt");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(zu_winbox_texteditorgetnbline(d), 0);
    zu_winbox_texteditorfree(d);
}

// Loading drops the carriage return and saving writes a bare feed, so "a\r\nb" comes back as
// "a\nb", with no feed after the last line.
TEST_F(TextPlainTest, PlainFilesSaveWithFeedsBetweenLines)
{
    writefile("in.txt", "a\r\nb");
    zu_twbtexteditor *d = zu_winbox_texteditorloadtxt("in.txt");
    zu_winbox_texteditorcrunch(d, 4); // a packed document is unpacked first
    EXPECT_EQ(zu_winbox_texteditorsavetxt(d, "out.txt"), 0);
    EXPECT_EQ(readfile("out.txt"), "a\nb");
    zu_winbox_texteditordeleteallline(d);
    EXPECT_EQ(zu_winbox_texteditorsavetxt(d, "out.txt"), 0);
    // Checked apart from the contents, since readfile would return "" for a file that was never
    // written too.
    EXPECT_TRUE(std::filesystem::exists("out.txt"));
    EXPECT_EQ(readfile("out.txt"), "");
    EXPECT_EQ(zu_winbox_texteditorsavetxt(nullptr, "out.txt"), -1);
    zu_winbox_texteditorfree(d);
}

// Memory buffers follow other rules than files: a tab stays a tab, and a nul ends the text instead
// of being skipped, so "ab\0cd" gives "ab" here where the file loader would go on to "abcd".
TEST_F(TextPlainTest, BuffersKeepTabsAndStopAtNul)
{
    struct tcase {
        std::string bytes;
        std::string lines;
    };
    const tcase cases[] = {
        {std::string("ab\0cd", 5), "ab"},
        {"a\tb\r\nc", "a\tb|c"},
        {"a\n", "a|"},
    };
    for (const tcase &c : cases) {
        zu_twbtexteditor *d = zu_winbox_texteditorcreatefrombuffer(c.bytes.data(), (int)c.bytes.size());
        EXPECT_EQ(textof(d), c.lines);
        zu_winbox_texteditorfree(d);
    }
    // A null buffer counts as empty even when its size says 4.
    zu_twbtexteditor *d = zu_winbox_texteditorcreatefrombuffer(nullptr, 4);
    EXPECT_EQ(zu_winbox_texteditorgetnbline(d), 0);
    zu_winbox_texteditorfree(d);

    d = zu_winbox_texteditorcreatefrombuffer("a\nb", 3);
    void *buffer = nullptr;
    int32_t size = 0;
    zu_winbox_texteditorconverttobuffer(d, &buffer, &size);
    // Unlike the saved file, the buffer has a feed after the last line too: two lines of one
    // character make 2 * (1 + 1) = 4 bytes. The size is asserted first because the next check
    // reads four bytes.
    ASSERT_EQ(size, 4);
    EXPECT_EQ(std::string(static_cast<char *>(buffer), 4), "a\nb\n");
    zu_mem_dealloc(buffer);
    zu_winbox_texteditordeleteallline(d);
    // Both outputs start with values other than null and 0, so the checks below fail if the call
    // leaves them untouched for an empty document.
    buffer = d;
    size = 9;
    zu_winbox_texteditorconverttobuffer(d, &buffer, &size);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0);
    zu_winbox_texteditorfree(d);
}

// Every byte of a document made from text, as its saved chunk holds the
// cells whole: what lies past each line's end in its cell must be zero, for
// both forms and whatever edits follow.
TEST_F(TextPlainTest, DocumentsFromTextSaveToPinnedBytes)
{
    // Puts the loaders' special cases in one text: both kinds of line end, a tab, a line of 700
    // characters, a nul, high bytes, empty lines and a last line without a feed. Files and buffers
    // treat the tab and the nul differently, so the two loaders have separate hashes.
    std::string mixed = std::string("a\r\n\tb\n", 6) + std::string(700, 'w') + "\n" + std::string("c\0d\n", 4) +
                        "\xe9\x80\n\n\r\r\nend";
    std::string code;
    for (int i = 0; i < 300; i++)
        code += "v" + std::to_string(i % 7) + " = v" + std::to_string(i % 5) + " + " + std::to_string(i) + "\n";
    // Takes the document over: it is freed once its chunk is written, so each call needs a fresh
    // one.
    auto hashof = [](zu_twbtexteditor *d) {
        zu_testchunk::bytes b = zu_testchunk::written([d](int f) { zu_winbox_texteditorsavechunck(d, f); });
        zu_winbox_texteditorfree(d);
        return zu_testhash::fnv(zu_testhash::start, b.data(), b.size());
    };
    // Lines opened, set and deleted inside a document from text: opened
    // cells hold zeros, a line set shorter keeps what followed it.
    auto edited = [](zu_twbtexteditor *d) {
        zu_winbox_texteditorinsertline(d, "inserted", 5, -1, 1);
        zu_winbox_texteditorinsertblock(d, 0, 3);
        zu_winbox_texteditorsetline(d, "s", 0, -1, 6);
        zu_winbox_texteditordeleteblock(d, 2, 2);
        zu_winbox_texteditorinsertline(d, "last", 0, -1, -1);
        return d;
    };
    // In the order of got below. The hashes cover every saved byte, so a change in the chunk's
    // layout or in what fills the cells breaks them; the failure message prints the new value in
    // hexadecimal.
    const uint64_t want[] = {0x8b81bbc56890818cull, 0xfffa75b6342a5347ull, 0x6a61e24804d10e79ull,
                             0xbe076f81d5149d53ull, 0x903356f5ab2c17c1ull, 0xd2f134b57ef97367ull};
    writefile("mixed.txt", mixed);
    // The cells are made apart in debug mode, where the memory manager
    // fills new blocks: the bytes are the same.
    int mode = zu_sys_getdebugmode();
    // Both passes are held against the same hashes. The mode found at the start is put back after
    // the loop, as it is a global setting that later tests would inherit.
    for (int debug : {0, 1}) {
        zu_sys_setdebugmode(debug);
        uint64_t got[6];
        got[0] = hashof(zu_winbox_texteditorloadtxt("mixed.txt"));
        got[1] = hashof(zu_winbox_texteditorcreatefrombuffer(mixed.data(), (int)mixed.size()));
        got[2] = hashof(zu_winbox_texteditorcreatefrombuffer(code.data(), (int)code.size()));
        got[3] = hashof(edited(zu_winbox_texteditorcreatefrombuffer(code.data(), (int)code.size())));
        got[4] = hashof(edited(zu_winbox_texteditorloadtxt("mixed.txt")));
        got[5] = hashof(edited(zu_winbox_texteditornew()));
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(got[i], want[i]) << "debug " << debug << ", " << i << ": 0x" << std::hex << got[i];
    }
    zu_sys_setdebugmode(mode);
}

// The scrambler as its rule reads: a running sum of the password's signed
// bytes, advanced on printable characters only, shifting them within the
// 95 printable codes.
std::string model(const std::string &text, const std::string &password, bool encrypt, long &s, size_t &k)
{
    std::string out = text;
    for (char &ch : out) {
        int b = (unsigned char)ch;
        // Skipped characters use up no password byte, so the sum stays in step when decrypting,
        // where the same positions are skipped.
        if (b < 32 || b > 126) continue;
        // The sum and the password position belong to the caller and run on from line to line. The
        // password must not be empty, or the modulo below divides by zero.
        s += (signed char)password[k];
        k = (k + 1) % password.size();
        long r = s % 95;
        // With password "k" (107), the first shift is 107 % 95 = 12: 'H' (72) becomes (12 + 72 -
        // 32) % 95 + 32 = 84, 'T'. Back again, (84 - 12 + 63) % 95 + 32 = 72. The 63 is 95 - 32
        // and keeps the left side of the modulo positive even for b = 32 and r = 94.
        ch = (char)(encrypt ? (r + b - 32) % 95 + 32 : (b - r + 63) % 95 + 32);
    }
    return out;
}

// More lines than a document's cells can count in an int of bytes: the
// text is refused with a console line, never written past its cells.
TEST_F(TextPlainTest, TextsOfTooManyLinesAreRefused)
{
    // INT_MAX / 512 is 4194303, so this makes 4194304 feeds. At 512 bytes a cell, that many lines
    // already need 2147483648 bytes, one more than an int holds.
    const std::string feeds((size_t)(INT_MAX / 512) + 1, '\n');
    writefile("many.txt", feeds);
    zu_twbtexteditor *documents[] = {zu_winbox_texteditorloadtxt("many.txt"),
                                     zu_winbox_texteditorcreatefrombuffer(feeds.data(), (int)feeds.size())};
    // Refusal gives an empty document, not a null one, from the file and from the buffer alike.
    for (zu_twbtexteditor *d : documents) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(zu_winbox_texteditorgetnbline(d), 0);
        zu_winbox_texteditorfree(d);
    }
    EXPECT_EQ(zu_test_consollines(1)[0], "Text refused: too many lines for a document.");
}

TEST_F(TextPlainTest, ScramblingFollowsTheRunningSumAndComesBack)
{
    const std::vector<std::string> lines = {"Hello, World!", "\ttab\x7f\xe9 stays", "", "~ {|} 0123456789"};
    // The run of '~' adds 126 a step, so the sum passes 95 at once and the modulo matters from the
    // first character.
    for (const std::string password : {"k", "secret", "~~~~~~~~~~", " "}) {
        zu_twbtexteditor *d = zu_winbox_texteditornew();
        for (const std::string &l : lines)
            zu_winbox_texteditorinsertline(d, l.c_str(), -1, -1, -1);
        // Packed on purpose: scrambling has to cope with a packed document.
        zu_winbox_texteditorcrunch(d, 2);
        ASSERT_EQ(zu_winbox_texteditorencrypt(d, password.c_str()), 0);
        // Declared outside the line loop, because the scrambler doesn't start again at each line;
        // the empty line leaves both values as they are.
        long s = 0;
        size_t k = 0;
        std::string expect, expectplain;
        for (size_t i = 0; i < lines.size(); i++) {
            expect += (i ? "|" : "") + model(lines[i], password, true, s, k);
            expectplain += (i ? "|" : "") + lines[i];
        }
        EXPECT_EQ(textof(d), expect) << password;
        // Tabs, DEL and bytes from 128 up are never touched.
        char *text = nullptr;
        zu_winbox_texteditorgetline(d, &text, nullptr, nullptr, 1);
        EXPECT_EQ(text[0], '\t');
        EXPECT_EQ(text[4], '\x7f');
        EXPECT_EQ(text[5], '\xe9');
        ASSERT_EQ(zu_winbox_texteditordecrypt(d, password.c_str()), 0);
        EXPECT_EQ(textof(d), expectplain) << password;
        // Twice needs twice.
        zu_winbox_texteditorencrypt(d, password.c_str());
        // Shifts add up modulo 95 and printable characters stay printable, so a second pass
        // touches the same positions and doubles each shift.
        zu_winbox_texteditorencrypt(d, password.c_str());
        zu_winbox_texteditordecrypt(d, password.c_str());
        zu_winbox_texteditordecrypt(d, password.c_str());
        EXPECT_EQ(textof(d), expectplain) << password;
        zu_winbox_texteditorfree(d);
    }
}

TEST_F(TextPlainTest, ScramblingRefusesUnprintablePasswordsAndIgnoresEmptyOnes)
{
    zu_twbtexteditor *d = zu_winbox_texteditorcreatefrombuffer("plain text", 10);
    EXPECT_EQ(zu_winbox_texteditorencrypt(d, ""), 0);
    EXPECT_EQ(textof(d), "plain text");
    // One control character, one pair of high bytes and one tab; each refusal must leave the text
    // as it was.
    for (const char *bad : {"ab\x01", "\xe9t\xe9", "tab\t"}) {
        EXPECT_EQ(zu_winbox_texteditorencrypt(d, bad), -1) << bad;
        EXPECT_EQ(textof(d), "plain text");
        EXPECT_EQ(zu_test_consollines(1)[0], "Password refused: use printable characters only.");
    }
    EXPECT_EQ(zu_winbox_texteditorencrypt(d, "other"), 0);
    std::string scrambled = textof(d);
    EXPECT_NE(scrambled, "plain text");
    // A wrong password is not detected: the call just shifts the text by other amounts.
    zu_winbox_texteditordecrypt(d, "wrong");
    EXPECT_NE(textof(d), "plain text");
    zu_winbox_texteditorfree(d);
    EXPECT_EQ(zu_winbox_texteditorencrypt(nullptr, "x"), -1);
}

// The document operations as scripts see them: a line is handed by
// reference, and a null document is a script error giving 0.
class TextScriptTest : public ZuScriptCallTest {
  protected:
    void run(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_testrun("docs", operation, args, zu_winbox_ginstalltextdocument);
    }
    // Each register number has three slots, with 'd' at the first and the address at the third:
    // 'a' 4 is slot 14, 'd' 5 is slot 15.
    uint32_t reg(char kind, int n) { return zu_testregistervalue(3 * n + (kind == 'd' ? 0 : 2)); }
};

TEST_F(TextScriptTest, ScriptsReachLinesByReferenceAndNullDocumentsAreReported)
{
    zu_twbtexteditor *d = zu_winbox_texteditorcreatefrombuffer("one\ntwo", 7);
    zu_winbox_texteditorsetline(d, "two", 3, -1, 1);
    run("zu_winbox_texteditorgetline",
        {zu_testpointer(d), zu_testregister('a', 4), zu_testregister('d', 5), zu_testregister('d', 6), zu_testint(1)});
    char *cell = nullptr;
    zu_winbox_texteditorgetline(d, &cell, nullptr, nullptr, 1);
    // The script gets the address of the line's own cell, not of a copy.
    EXPECT_EQ(reg('a', 4), zu_addr32(cell));
    EXPECT_EQ((int32_t)reg('d', 5), 3);
    EXPECT_EQ((int32_t)reg('d', 6), -1);

    run("zu_winbox_texteditorconverttobuffer", {zu_testpointer(d), zu_testregister('a', 4), zu_testregister('d', 5)});
    ASSERT_EQ((int32_t)reg('d', 5), 8);
    void *buffer = zu_ptr(reg('a', 4));
    EXPECT_EQ(std::string(static_cast<char *>(buffer), 8), "one\ntwo\n");
    // The buffer made for the script belongs to the caller, as in a direct call.
    zu_mem_dealloc(buffer);

    run("zu_winbox_texteditorinsertline",
        {zu_testpointer(d), zu_teststring("three"), zu_testint(-1), zu_testint(-1), zu_testint(-1)});
    EXPECT_EQ(textof(d), "one|two|three");
    // Only a null first document is a script error; a null second one reaches the comparison,
    // which answers -1.
    run("zu_winbox_texteditorcmp", {zu_testpointer(d), zu_testpointer(nullptr)});
    EXPECT_EQ(zu_wex_getvariabledresult(), -1);

    for (const char *operation : {"zu_winbox_texteditorgetnbline", "zu_winbox_texteditorgetline",
                                  "zu_winbox_texteditorconverttobuffer", "zu_winbox_texteditorcmp"}) {
        // If the call reported nothing, this marker would still be the newest console line.
        zu_winbox_printconsol("marker");
        run(operation, {zu_testpointer(nullptr), zu_testregister('a', 4), zu_testregister('d', 5)});
        EXPECT_EQ(zu_wex_getvariabledresult(), 0) << operation;
        EXPECT_NE(zu_test_consollines(1)[0], "marker") << operation;
    }
    zu_winbox_texteditorfree(d);
}

} // namespace
