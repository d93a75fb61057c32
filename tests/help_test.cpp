// The help document writer: a script compiled and run by the engine writes
// a text and an HTML document that must equal reviewed goldens byte for
// byte; the edge cases of the elements and the documents; the content list
// compiled back by the engine's compiler. Every HTML file written here goes
// through tidy, whose warning kinds are frozen, and through html5lib, which
// must find an anchor for every index link.
#include "zu_testwex.h"

#include "zu_help.h"
#include "zu_velkoran.h"
#include "zu_wex.h"
#include "zu_wextools.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads in binary, so line ends are compared as written. A file that cannot be opened gives an
// empty string, not a failure of its own.
std::string readfile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the file with exactly these bytes, with no conversion of line ends.
void writefile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Runs a shell command and collects its standard output. The exit status is dropped, so callers
// judge by the text alone, and error output is seen only if the command redirects it.
std::string run(const std::string &command)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    pclose(p);
    return out;
}

// What tidy may say of the writer's HTML: it never closes the font-face
// element nor the body, puts centring and fonts where HTML 4.01 has none,
// and uses the page's proprietary margins. Quoted values are "*".
const std::set<std::string> tidykinds = {
    "missing </font> before <h1>",
    "missing </font> before <h2>",
    "missing </font> before <h3>",
    "missing </font> before <h4>",
    "missing </font> before <center>",
    "missing </font> before <p>",
    "inserting implicit <font>",
    "<center> isn't allowed in <h1> elements",
    "<center> isn't allowed in <h2> elements",
    "discarding unexpected </center>",
    "discarding unexpected </tt>",
    "discarding unexpected </font>",
    "replacing unexpected tt with </tt>",
    "<img> lacks \"*\" attribute",
    "<font> attribute \"*\" had invalid value \"*\" and has been replaced",
    "trimming empty <font>",
    "trimming empty <h1>",
    "trimming empty <h2>",
    "trimming empty <h3>",
    "trimming empty <h4>",
    "trimming empty <tt>",
    "<body> proprietary attribute \"*\"",
    // Names and raw HTML as the script gives them.
    "<img> illegal characters found in URI",
    "unescaped & which should be written as &amp;",
    "missing </h3>",
    "missing </h4>",
    "missing </font>",
    "nested emphasis <font>",
};

// The HTML checkers on a file the writer made.
void checkhtml(const std::string &path)
{
    // Error output is merged in, so a shell message that tidy was not found becomes a line of its
    // own and fails the check below.
    std::string said = run("tidy -q -e '" + path + "' 2>&1");
    std::istringstream lines(said);
    std::string line;
    while (std::getline(lines, line)) {
        // "line N column M - Warning: what", quoted names in it made "*".
        int l = 0, c = 0, at = -1;
        const std::string tag = " - Warning: ";
        size_t dash = line.find(tag);
        // The %n stores how far the scan got and is not counted in the result of 2. The warning
        // mark must begin exactly there, so any line of another form, such as an error, is
        // reported as it stands.
        if (sscanf(line.c_str(), "line %d column %d%n", &l, &c, &at) != 2 || dash == std::string::npos ||
            (size_t)at != dash) {
            ADD_FAILURE() << path << ": tidy: " << line;
            continue;
        }
        std::string kind;
        bool inquote = false;
        // An opening quote writes the star in its quotes, and everything up to the closing quote
        // is skipped. So <img> lacks "alt" attribute becomes <img> lacks "*" attribute, and one
        // entry serves for all names.
        for (char ch : line.substr(dash + tag.size())) {
            if (ch == '"') {
                if (!inquote) kind += "\"*\"";
                inquote = !inquote;
            } else if (!inquote) {
                kind += ch;
            }
        }
        EXPECT_TRUE(tidykinds.count(kind)) << path << ": a new kind of tidy warning: " << line;
    }
    // html5lib builds the tree a browser would; every index link names an
    // anchor there.
    std::string check = "/usr/bin/python3 -c '\n"
                        "import sys, html5lib\n"
                        "t = html5lib.parse(open(sys.argv[1], \"rb\"), namespaceHTMLElements=False)\n"
                        "names = set(a.get(\"name\") for a in t.iter(\"a\") if a.get(\"name\") is not None)\n"
                        "refs = [a.get(\"href\")[1:] for a in t.iter(\"a\") if a.get(\"href\")]\n"
                        "bad = [r for r in refs if r not in names]\n"
                        "print(\"ok\" if t.find(\"body\") is not None and not bad else \"bad %s\" % bad)\n"
                        "' '" +
                        path + "' 2>&1";
    // The script drops the first character of each href, the # sign, and looks for the rest among
    // the anchor names. A Python error is merged into the output and so differs from ok too.
    EXPECT_EQ(run(check), "ok\n") << path;
}

std::string fixture(const char *name)
{
    return readfile(std::string(ZU_TEST_SOURCE_DIR "/tests/fixtures/help/") + name);
}

// The writer's state is global: styles, flags and open documents. It is reset before and after
// each test so that none of it carries over.
class HelpTest : public ZuWexToolsTest {
  protected:
    void SetUp() override
    {
        ZuWexToolsTest::SetUp();
        zu_help_reset();
    }
    void TearDown() override
    {
        zu_help_reset();
        ZuWexToolsTest::TearDown();
    }
    // The last n console lines, oldest first, each with its line end.
    std::string recent(int n = 3)
    {
        std::string all;
        for (const std::string &l : zu_test_consollines(n))
            all += l + "\n";
        return all;
    }
    // A document made by f between open and close: the HTML, or the text.
    std::string html(const std::function<void()> &f, const char *name = "Doc")
    {
        // The document is written in the test folder and always under the same name, so each call
        // replaces the one before. The checkers run on every document made this way.
        zu_help_htmlopen("doc.html", name);
        f();
        zu_help_htmlclose();
        std::string b = readfile(folder + "/doc.html");
        checkhtml(folder + "/doc.html");
        return b;
    }
    // The HTML after the prologue.
    std::string body(const std::function<void()> &f)
    {
        // Cuts off the fixed beginning up to the font line and the fixed ending, so that tests
        // compare only what their calls wrote.
        std::string b = html(f);
        const std::string start = "<font face=\"sans-serif\">\n", end = "</tt><br><br><br><br>\n</html>\n";
        size_t at = b.find(start);
        // If the markers do not fit, the whole document is returned and the comparison shows it.
        // Without the length test, the unsigned subtraction below could wrap around.
        if (at == std::string::npos || b.size() < at + start.size() + end.size()) return b;
        return b.substr(at + start.size(), b.size() - at - start.size() - end.size());
    }
    std::string text(const std::function<void()> &f)
    {
        // Closing also writes the index, so every text made here ends with the index heading and
        // its entries.
        zu_help_textopen("doc.txt");
        f();
        zu_help_textclose();
        return readfile(folder + "/doc.txt");
    }
};

TEST_F(HelpTest, ScriptWritesTheGoldenDocuments)
{
    // The included file has a tab, a semicolon and a line end with a carriage return, so the
    // goldens cover how these are handled.
    writefile(folder + "/include.txt", "alpha beta\n\tgamma;\r\n");
    // Both documents are open at once, so each element goes to both. Title Later stands after the
    // loop, so its page number in the index depends on the lines printed there.
    const std::vector<std::string> lines = {
        "dim i,int",
        "zu_help_setflagcreateindex",
        "zu_help_setprintcolor 255, 0, 0, 0",
        "zu_help_settitl1color 255, 0, 0, 128",
        "zu_help_setindexcolor 255, 0, 128, 0",
        "zu_help_setbackgroundcolor 255, 255, 255, 240",
        "zu_help_htmlsetcontent \"string::content.wex\"",
        "zu_help_textopen \"string::guide.txt\"",
        "zu_help_htmlopen \"string::guide.html\", \"string::Guide\"",
        "zu_help_titl0 \"string::Intro\", 255, 0, 0, 0",
        "zu_help_print \"string::a;b <c> & d, e\", 255, 0, 0, 0",
        "zu_help_titl1 \"string::Setup\", 255, 0, 0, 0",
        "zu_help_comnt \"string::note\", 255, 255, 128, 0",
        "zu_help_settitl2color 0, 255, 0, 0",
        "zu_help_titl2 \"string::Hello\", 255, 0, 0, 0",
        "zu_help_codes \"string::x = 1\", 255, 0, 0, 0",
        "zu_help_warng \"string::careful\", 0, 200, 0, 0",
        "zu_help_settitl3htmltag \"string::<i>\", \"string::</i>\"",
        "zu_help_titl3 \"string::a<b\", 255, 0, 0, 0",
        "zu_help_hline 255, 0, 0, 0",
        "zu_help_pictr \"string::pic.png\"",
        "zu_help_ifile \"string::include.txt\", 255, 0, 0, 0",
        "zu_help_phtml \"string::<p>raw</p>\"",
        "for i, 0, ==, 60, 1",
        "zu_help_print \"string::line\", 255, 0, 0, 64",
        "next",
        "zu_help_titl3 \"string::Later\", 255, 0, 0, 0",
        "zu_help_textclose",
        "zu_help_htmlclose",
        "end 7",
    };
    // The 7 comes from the script's last line, so the script ran to its end.
    ASSERT_EQ(zu_testrunwexfile(lines), 7);
    EXPECT_EQ(readfile(folder + "/guide.txt"), fixture("guide.txt"));
    std::string golden = fixture("guide.html");
    // The golden holds a mark of 11 characters where the program's name goes. If the mark were
    // lost from the golden, find would give npos and replace would throw.
    golden.replace(golden.find("@GENERATOR@"), 11, zu_velkoran_getname());
    EXPECT_EQ(readfile(folder + "/guide.html"), golden);
    EXPECT_EQ(readfile(folder + "/content.wex"), fixture("content.wex"));
    checkhtml(folder + "/guide.html");
    // The flags of the open documents are gone after closing, and the index flag stays for the
    // next document.
    EXPECT_EQ(ptr_thelp.flags, ZU_HELP_CREATEINDEX);
}

TEST_F(HelpTest, DocumentsWithoutTitles)
{
    // A text document gets its index heading even without titles or the flag. An HTML document
    // gets it only with the flag.
    EXPECT_EQ(text([] {}), "==============\nDocument index\n==============\n");
    zu_help_setflagcreateindex();
    EXPECT_EQ(body([] {}),
              "<center><b><i><u><font size=\"4\" color=\"#000000\">\nDocument index\n</font></u></i></b></center>"
              "<br><tt>\n");
    zu_help_resetflagcreateindex();
    EXPECT_EQ(body([] {}), "");
}

TEST_F(HelpTest, PageTitleIsTheDocumentNameEscaped)
{
    struct tcase {
        const char *name, *title;
    };
    // An empty document name falls back to a fixed title. In the others the markup characters,
    // quotes included, must be escaped.
    const tcase cases[] = {{"", "Html4.01"}, {"Guide", "Guide"}, {"A<b> & \"c\"", "A&lt;b&gt; &amp; &quot;c&quot;"}};
    for (const tcase &c : cases) {
        std::string b = html([] {}, c.name);
        EXPECT_NE(b.find(std::string("   <title>") + c.title + "</title>\n"), std::string::npos) << c.name;
    }
}

TEST_F(HelpTest, TextLinesBreakAfterBlanksPast160Characters)
{
    struct tcase {
        const char *what;
        std::string line, want;
    };
    // What precedes a printed line in the default style: four fixed blanks and a black font of
    // size 3.
    const std::string open = "&nbsp;&nbsp;&nbsp;&nbsp;<font size=\"3\" color=\"#000000\">";
    const std::string letters160(160, 'x');
    // A line breaks only at a blank or comma, so 170 letters stay whole. In the first line a blank
    // as 160th character does not break, but as 161st it does, and the break comes after it. After
    // a break the limit comes one character sooner: 159 letters and a blank break again.
    const tcase cases[] = {
        {"170 letters", std::string(170, 'x'), std::string(170, 'x')},
        {"blank as 161st", letters160 + " y", letters160 + "&nbsp;<br>y"},
        {"comma as 161st", letters160 + ",y", letters160 + ",<br>y"},
        {"blank as 160th", std::string(159, 'x') + " y", std::string(159, 'x') + "&nbsp;y"},
        {"two breaks", letters160 + " " + std::string(159, 'z') + " w",
         letters160 + "&nbsp;<br>" + std::string(159, 'z') + "&nbsp;<br>w"},
    };
    for (const tcase &c : cases) {
        std::string line = c.line;
        EXPECT_EQ(body([&] { zu_help_print(line.c_str(), 0, 0, 0, 0); }), open + c.want + "</font><br>\n") << c.what;
    }
}

TEST_F(HelpTest, StylesAndTagsOfTextLines)
{
    struct tcase {
        const char *what;
        std::function<void()> f;
        std::string want;
    };
    // In the calls a first colour number of 255 means the style's own colour and 0 the colour
    // given in the call. In the set functions 255 turns on highlighting where the element has it.
    const tcase cases[] = {
        {"pre tag: no opening, no font close",
         [] {
             // The given tag takes the place of the fixed blanks and the font, so no font is
             // closed at the end either. Blanks are still made fixed.
             zu_help_setprinthtmltag("<b>", "</b>");
             zu_help_print("a b", 255, 0, 0, 0);
             zu_help_setprinthtmltag("", "");
         },
         "<b>a&nbsp;b</b><br>\n"},
        {"highlighted print",
         [] {
             // With highlighting on, the outer font carries no colour and the semicolon gets a
             // blue font of its own.
             zu_help_setprintcolor(255, 0, 0, 0);
             zu_help_print("a;b", 255, 0, 0, 0);
         },
         "&nbsp;&nbsp;&nbsp;&nbsp;<font size=\"3\">a<font size=\"3\" color=\"#0000ff\">&#59;</font>b</font><br>\n"},
        {"comment never highlights",
         [] {
             // The same setting changes nothing for a comment: the semicolon is escaped but not
             // coloured.
             zu_help_setcomntcolor(255, 0, 0, 0);
             zu_help_comnt("a;b", 255, 0, 0, 0);
         },
         "&nbsp;&nbsp;&nbsp;&nbsp;<font size=\"3\" color=\"#000000\">a&#59;b</font><br>\n"},
        {"call colour cut to bytes", [] { zu_help_warng("w", 0, 0x1ff, 0x102, -1); },
         "&nbsp;&nbsp;&nbsp;&nbsp;<font size=\"3\" color=\"#ff02ff\">w</font><br>\n"},
        {"codes highlighted keep the style colour",
         [] {
             // Unlike print, codes name the style colour in the outer font even when highlighting,
             // and stand inside a tt element.
             zu_help_setcodescolor(255, 0, 0, 0);
             zu_help_codes("a=b", 255, 0, 0, 0);
         },
         "<tt>&nbsp;&nbsp;&nbsp;&nbsp;<font size=\"3\" color=\"#000000\">a<font size=\"3\" "
         "color=\"#0000ff\">=</font>b</font></tt>\n<br>\n"},
        {"drawn rule in the call's colour", [] { zu_help_hline(0, 1, 2, 3); },
         "<font size=\"3\" color=\"#010203\">" + std::string(80, '=') + "</font><br>\n"},
        {"picture rule and picture escape their names",
         [] {
             // With a picture name set, the rule is drawn as that picture. A quote in the name
             // must be escaped, or it would end the attribute early.
             zu_help_sethlinecolor("r\"1.png", 0, 0, 0, 0);
             zu_help_hline(255, 0, 0, 0);
             zu_help_sethlinecolor("", 0, 0, 0, 0);
             zu_help_pictr("a&b\".png");
         },
         "<center><img SRC=\"r&quot;1.png\" border=\"0\"></center><br>\n"
         "<center><img SRC=\"a&amp;b&quot;.png\" border=\"0\"></center><br>\n"},
        {"titl2 in the style colour, no line end",
         [] {
             // The style is set to red and the call asks for the style's colour with 255, so its
             // own three zeros are ignored.
             zu_help_settitl2color(0, 255, 0, 0);
             zu_help_titl2("Hello", 255, 0, 0, 0);
         },
         "<a name=\"0\"></a><h3><b><u>\n<font size=\"4\" color=\"#ff0000\">Hello</font></u></b></h3>"},
        {"titles escape but keep blanks", [] { zu_help_titl3("a<b c", 0, 0, 0, 9); },
         "<a name=\"0\"></a><h4><b><u>\n<font size=\"3\" color=\"#000009\">a&lt;b c</font></u></b></h4>"},
        {"raw html", [] { zu_help_phtml("<p>&</p>"); }, "<p>&</p>\n"},
    };
    for (const tcase &c : cases) {
        // Styles persist from call to call, so each case begins from the defaults.
        zu_help_reset();
        EXPECT_EQ(body(c.f), c.want) << c.what;
    }
}

TEST_F(HelpTest, TextDocumentElements)
{
    writefile(folder + "/inc.txt", "one\n");
    // The text document does not escape a<b. The included line is indented by four blanks, and
    // both the absent file and the raw HTML leave no trace.
    std::string t = text([] {
        zu_help_titl0("Intro", 255, 0, 0, 0);
        zu_help_titl3("a<b", 255, 0, 0, 0);
        zu_help_ifile("inc.txt", 255, 0, 0, 0);
        zu_help_ifile("missing.txt", 255, 0, 0, 0);
        zu_help_phtml("<p>");
    });
    std::string pad(20, ' ');
    // Dots fill an index entry to 70 columns: 9 characters up to the first dot, 58 dots and 3 for
    // the page. The titl3 entry is indented by 8 blanks and its name is shorter, so it needs 54
    // dots to reach the same width.
    std::string intro = "  Intro ." + std::string(58, '.') + ". 1";
    EXPECT_EQ(intro.size(), 70u);
    EXPECT_EQ(t, pad + "=====\n" + pad + "Intro\n" + pad + "=====\n" + "a<b\n---\n" + "    one\n" +
                     "==============\nDocument index\n==============\n" + intro + "\n" + "        a<b ." +
                     std::string(54, '.') + ". 1\n");
}

TEST_F(HelpTest, IncludedFileOfNothingWritesNothing)
{
    writefile(folder + "/empty.txt", "");
    // An empty file and one that does not exist must look alike: no empty line, no indent and no
    // font element.
    for (const char *name : {"empty.txt", "missing.txt"}) {
        EXPECT_EQ(body([name] { zu_help_ifile(name, 255, 0, 0, 0); }), "") << name;
        EXPECT_EQ(text([name] { zu_help_ifile(name, 255, 0, 0, 0); }),
                  "==============\nDocument index\n==============\n")
            << name;
    }
}

TEST_F(HelpTest, NothingIsWrittenWithoutADocument)
{
    zu_help_titl0("Intro", 255, 0, 0, 0);
    zu_help_print("x", 255, 0, 0, 0);
    zu_help_hline(255, 0, 0, 0);
    // The title must not be put in an index either, or it would turn up in a document opened
    // later.
    EXPECT_EQ(ptr_thelp.text.nbindex, 0);
    EXPECT_EQ(ptr_thelp.html.nbindex, 0);
    EXPECT_EQ(ptr_thelp.flags, 0);
}

TEST_F(HelpTest, OpenThatCannotCreateItsFileSaysSoAndStaysClosed)
{
    std::string missing = folder + "/no/such/folder/doc.txt";
    zu_help_textopen(missing.c_str());
    EXPECT_EQ(ptr_thelp.flags & ZU_HELP_TEXTOPEN, 0);
    EXPECT_NE(recent().find("cannot be created"), std::string::npos) << recent();
    // The message about creating may come only after the file is really open.
    EXPECT_EQ(recent().find("Creating"), std::string::npos) << recent();
    zu_help_htmlopen(missing.c_str(), "x");
    EXPECT_EQ(ptr_thelp.flags & ZU_HELP_HTMLOPEN, 0);
    // Both opens have failed, so this call has no file to write to and must do nothing.
    zu_help_print("nowhere", 255, 0, 0, 0);
    // A failed open must not block the next one, which prints the usual message.
    zu_help_textopen("doc.txt");
    EXPECT_NE(recent(1).find("Creating text document:\"doc.txt\"..."), std::string::npos) << recent(1);
    zu_help_textclose();
}

// A second open of a kind closes the first file as it stands and drops its
// index; the new document starts from line 1, page 1, no entries.
TEST_F(HelpTest, OpeningAnOpenKindStartsAfresh)
{
    zu_help_textopen("first.txt");
    zu_help_titl0("Old", 255, 0, 0, 0);
    zu_help_textopen("second.txt");
    // Checked right after the second open: the entry for Old is gone and the line count is back at
    // its start.
    EXPECT_EQ(ptr_thelp.text.nbindex, 0);
    EXPECT_EQ(ptr_thelp.text.line, 1);
    zu_help_textclose();
    std::string pad(20, ' ');
    // The first file was closed without an index, so it ends right after its title.
    EXPECT_EQ(readfile(folder + "/first.txt"), pad + "===\n" + pad + "Old\n" + pad + "===\n");
    EXPECT_EQ(readfile(folder + "/second.txt"), "==============\nDocument index\n==============\n");
}

// Text and HTML pages wrap only in the text-line writers.
TEST_F(HelpTest, PagesGrowWhenTextLinesPassTheCounter)
{
    zu_help_textopen("doc.txt");
    zu_help_htmlopen("doc.html", "");
    for (int i = 0; i < 20; i++)
        zu_help_titl1("T", 255, 0, 0, 0); // text +3, HTML +1, no wrap
    // The count starts at 1, and 20 titles of 3 lines each bring it to 61.
    EXPECT_EQ(ptr_thelp.text.line, 61);
    for (int i = 0; i < 5; i++)
        zu_help_pictr("p.png"); // HTML +10, no wrap
    // 1 + 20 titles + 5 pictures of 10 lines make 71. This is past 63, yet the page stays 1
    // because neither element checks for the wrap.
    EXPECT_EQ(ptr_thelp.html.line, 71);
    EXPECT_EQ(ptr_thelp.html.page, 1);
    zu_help_print("x", 0, 0, 0, 0);
    // The printed line makes 72, and now the wrap is done: 72 & 63 = 8 on page 2. The rest is kept
    // and not set to 0.
    EXPECT_EQ(ptr_thelp.html.line, 72 & 63);
    EXPECT_EQ(ptr_thelp.html.page, 2);
    // The same call brings the text document only to 62. The two kinds count lines and pages
    // separately.
    EXPECT_EQ(ptr_thelp.text.line, 62);
    EXPECT_EQ(ptr_thelp.text.page, 1);
    zu_help_print("x", 0, 0, 0, 0);
    zu_help_print("x", 0, 0, 0, 0);
    // Two more lines lead from 62 over 63 to 64, which wraps to 0 and begins page 2.
    EXPECT_EQ(ptr_thelp.text.line, 0);
    EXPECT_EQ(ptr_thelp.text.page, 2);
    zu_help_titl0("After", 255, 0, 0, 0);
    // The twenty titles took entries 0 to 19, so entry 20 is the new title and must show page 2.
    EXPECT_NE(std::string(ptr_thelp.text.index[20]).find(". 2"), std::string::npos);
    zu_help_textclose();
    zu_help_htmlclose();
    checkhtml(folder + "/doc.html");
}

// Two documents append to one content list; its lines are script lines
// that the engine's compiler takes, also when a title or the document
// name holds a double quote or a line end.
int32_t contentcount;
// Filled by recordcontent while the compiled list runs, one entry for each line of the list.
std::vector<std::string> contenttitles, contentdocuments;

// Stands in for the list's external function. The engine calls it without parameters, and it
// fetches title, document, level and index by their position.
int32_t recordcontent(void)
{
    tstr title = "", document = "";
    zu_wex_getargumentstring(0, title);
    zu_wex_getargumentstring(1, document);
    int32_t level = 0, index = 0;
    zu_wex_getargumentint(2, &level);
    zu_wex_getargumentint(3, &index);
    // The title, level and index are joined into one string, so one comparison checks all three:
    // Setup/1/1 is level 1, entry 1.
    contenttitles.push_back(std::string(title) + "/" + std::to_string(level) + "/" + std::to_string(index));
    contentdocuments.push_back(document);
    contentcount++;
    return 0;
}

TEST_F(HelpTest, ContentListOfTwoDocumentsCompiles)
{
    // The list file is set once, before the first document, and both documents then add their
    // lines to it.
    zu_help_htmlsetcontent("content.wex");
    zu_help_htmlopen("guide.html", "Guide");
    zu_help_titl0("Start", 255, 0, 0, 0);
    zu_help_titl1("Setup", 255, 0, 0, 0);
    zu_help_htmlclose();
    zu_help_htmlopen("other.html", "The \"other\"\nguide");
    zu_help_titl2("Say \"hi\"", 255, 0, 0, 0);
    // If this title went into the list as it is, its quote would end the string and its second
    // line would be the script line end 5.
    zu_help_titl3("x\",0,0\nend 5", 255, 0, 0, 0);
    zu_help_htmlclose();
    checkhtml(folder + "/guide.html");
    checkhtml(folder + "/other.html");
    std::string list = readfile(folder + "/content.wex");
    // Only the part before the first quoted title is compared literally. How quotes are written in
    // the list is checked by running it.
    EXPECT_EQ(list.substr(0, list.find("Say")), "  zu_help_content \"string::Start\",\"string::Guide\",0,0\n"
                                                "  zu_help_content \"string::Setup\",\"string::Guide\",1,1\n"
                                                "  zu_help_content \"string::");

    // The list alone is no complete script. It needs the declaration of the function before it,
    // with two strings and two integers, and an end line after it.
    writefile(folder + "/toc.wex",
              "declareexternfunction int,zu_help_content,string,t,string,d,int,l,int,i\n" + list + "end 1\n");
    zu_twex *c = zu_wextools_loadwex((folder + "/toc.wex").c_str());
    ASSERT_NE(c, nullptr) << list;
    // The function must be registered before the script runs, because the script only declares it
    // as external.
    ASSERT_EQ(zu_wex_registerintfunction(c, "zu_help_content", recordcontent), 0);
    contentcount = 0;
    contenttitles.clear();
    contentdocuments.clear();
    ASSERT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    // The 1 comes from the end line added above. A 5 would mean that the title had broken out of
    // its string.
    EXPECT_EQ(zu_wex_getvariabledresult(), 1);
    zu_wex_freelink(c);
    // The quotes come back unchanged and the line end has become a blank. Entry numbers start at 0
    // again in the second document.
    EXPECT_EQ(contenttitles,
              std::vector<std::string>({"Start/0/0", "Setup/1/1", "Say \"hi\"/2/0", "x\",0,0 end 5/3/1"}));
    EXPECT_EQ(contentdocuments,
              std::vector<std::string>({"Guide", "Guide", "The \"other\" guide", "The \"other\" guide"}));
}

} // namespace
