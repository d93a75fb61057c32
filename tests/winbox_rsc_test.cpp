// Window editor designs: normalisation by control type, the resource file
// as written (goldens from the file's description), read back (a table of
// hand-written files), round trips, damaged and hostile files, the safe
// write, and the generated C and Wex code given to their real consumers.
#include "zu_test.h"

#include "zu_file.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_winbox.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Takes window designs through their whole life: built, normalised, saved to a resource file, read
// back and turned into C and Wex code. The struct design owns one twbeditor for a scope; tests
// fill it through add, and normalise it where defaults are wanted before they save it or call
// code. Expected and crafted files are put together from small text helpers, written under
// relative names in the fixture's folder and compared byte for byte or field by field. Messages on
// the console are checked through printed.
std::string readfile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// caller goes on. Binary mode keeps the line ends as given.
void writefile(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// The number counts the equals signs alone: rule(77) makes a line of 83 characters, with three
// more on each side for the comment marks and blanks.
std::string rule(int n) { return "/* " + std::string((size_t)n, '=') + " */\n"; }

// Pairs the toolkit's new and free calls, so a test that stops at a failed ASSERT still releases
// its controls. Copying is forbidden because two copies would free the same resources.
struct design {
    twbeditor d{};
    design() { zu_winbox_windoweditornew(&d); }
    ~design() { zu_winbox_windoweditorfree(&d); }
    design(const design &) = delete;
    design &operator=(const design &) = delete;
    // Appends a control and sets its type, place and the listed fields. The fields not listed keep
    // what the toolkit gave the new control, and no normalisation is run here.
    twbeditorresource &add(int type, int x, int y, std::initializer_list<std::pair<int, const char *>> fields = {})
    {
        twbeditorresource *r = zu_winbox_windoweditoraddressource(&d, nullptr);
        r->type = type;
        r->posx = x;
        r->posy = y;
        for (const auto &f : fields)
            zu_str_copy(r->field[f.first], f.second);
        return *r;
    }
    // The text is copied by the length the generator reports and its block is freed at once, so
    // callers hold a plain string.
    std::string code(int language)
    {
        int32_t n = 0;
        char *text = zu_winbox_windoweditorgenerate(&d, language, &n);
        std::string s(text, (size_t)n);
        zu_mem_dealloc(text);
        return s;
    }
};

// The result is indexed by the zu_wbeditor field numbers, which lets a whole control be compared
// with a list of expected texts in one step.
std::vector<std::string> fields(const twbeditorresource &r)
{
    std::vector<std::string> f;
    for (const auto &t : r.field)
        f.emplace_back(t);
    return f;
}

class WinboxRscTest : public ZuFolderTest {};

// A console line of the last few starts with the text (long lines wrap).
bool printed(const std::string &text)
{
    // A search with rfind from position 0 can match only at the start of the line, which makes
    // this a test of the prefix. Only four lines are fetched, so it has to be called soon after
    // the message was printed.
    for (const std::string &l : zu_test_consollines(4))
        if (l.rfind(text, 0) == 0) return true;
    return false;
}

// Normalisation --------------------------------------------------------------

TEST_F(WinboxRscTest, NormalisationKeepsFillsAndEmptiesByType)
{
    // Every field typed, then the type's row: what stays, what comes back.
    const struct {
        int type;
        std::vector<std::pair<int, std::string>> cleared; // fields emptied before the pass
        std::vector<std::pair<int, std::string>> expect;  // the fields not listed end empty
    } cases[] = {
        // A new control: "Name", "Text", shortcut "0".
        {0,
         {{zu_wbeditor_name, ""}, {zu_wbeditor_text, ""}, {zu_wbeditor_shortcut, ""}},
         {{zu_wbeditor_name, "Name"}, {zu_wbeditor_text, "Text"}, {zu_wbeditor_shortcut, "0"}}},
        // Button to Line keeps name, text, shortcut and sizex.
        {7,
         {},
         {{zu_wbeditor_name, "n"}, {zu_wbeditor_text, "t"}, {zu_wbeditor_sizex, "s"}, {zu_wbeditor_shortcut, "k"}}},
        {7,
         {{zu_wbeditor_sizex, ""}},
         {{zu_wbeditor_name, "n"}, {zu_wbeditor_text, "t"}, {zu_wbeditor_sizex, "64"}, {zu_wbeditor_shortcut, "k"}}},
        // Simplebutton keeps its bitmap as typed, even empty; Invisiblebutton gets "0".
        {15,
         {{zu_wbeditor_bitmap, ""}, {zu_wbeditor_sizex, ""}},
         {{zu_wbeditor_name, "n"},
          {zu_wbeditor_text, "t"},
          {zu_wbeditor_sizex, "0"},
          {zu_wbeditor_sizey, "s"},
          {zu_wbeditor_shortcut, "k"}}},
        {4,
         {{zu_wbeditor_bitmap, ""}, {zu_wbeditor_text, ""}, {zu_wbeditor_sizey, ""}},
         {{zu_wbeditor_name, "n"},
          {zu_wbeditor_bitmap, "0"},
          {zu_wbeditor_sizex, "s"},
          {zu_wbeditor_sizey, "16"},
          {zu_wbeditor_shortcut, "k"}}},
        {13,
         {{zu_wbeditor_comp, ""}, {zu_wbeditor_ptrmin, ""}},
         {{zu_wbeditor_name, "n"},
          {zu_wbeditor_text, "t"},
          {zu_wbeditor_ptrmin, "&valuemin"},
          {zu_wbeditor_ptrmax, "s"},
          {zu_wbeditor_comp, "10 (fast)"},
          {zu_wbeditor_long, "s"},
          {zu_wbeditor_inertia, "s"},
          {zu_wbeditor_shortcut, "k"}}},
        {8,
         {{zu_wbeditor_text, ""}, {zu_wbeditor_blue, ""}},
         {{zu_wbeditor_name, "n"},
          {zu_wbeditor_text, "Text"},
          {zu_wbeditor_alpha, "s"},
          {zu_wbeditor_red, "s"},
          {zu_wbeditor_green, "s"},
          {zu_wbeditor_blue, "&bluevalue"},
          {zu_wbeditor_shortcut, "k"}}},
        {21,
         {{zu_wbeditor_char, ""}},
         {{zu_wbeditor_name, "n"},
          {zu_wbeditor_text, "t"},
          {zu_wbeditor_char, "listname"},
          {zu_wbeditor_shortcut, "k"}}},
        {22,
         {{zu_wbeditor_long, ""}},
         {{zu_wbeditor_name, "n"}, {zu_wbeditor_text, "t"}, {zu_wbeditor_long, "0"}, {zu_wbeditor_shortcut, "k"}}},
        {5,
         {{zu_wbeditor_max, ""}, {zu_wbeditor_sizex, ""}},
         {{zu_wbeditor_name, "n"},
          {zu_wbeditor_text, "t"},
          {zu_wbeditor_sizex, "5"},
          {zu_wbeditor_min, "s"},
          {zu_wbeditor_max, "65535"},
          {zu_wbeditor_long, "s"},
          {zu_wbeditor_shortcut, "k"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        design a;
        twbeditorresource &r = a.add(c.type, 3, 4);
        zu_str_copy(r.field[zu_wbeditor_name], "n");
        zu_str_copy(r.field[zu_wbeditor_text], "t");
        // These fields all get "s", while name, text and shortcut have letters of their own, so a
        // value that ended up in one of those three by mistake would be noticed.
        for (int k = zu_wbeditor_bitmap; k < zu_wbeditor_shortcut; k++)
            zu_str_copy(r.field[k], "s");
        zu_str_copy(r.field[zu_wbeditor_shortcut], "k");
        // Clearing comes after filling; in the other order the fields meant to be empty would
        // reach the pass as "s".
        for (const auto &f : c.cleared)
            zu_str_copy(r.field[f.first], f.second.c_str());
        // The pass treats a field in one of three ways: one the type uses keeps its typed text, an
        // empty one may get a default, and one the type does not use is emptied. For type 7 with
        // sizex cleared, sizex becomes "64", name stays "n" and bitmap goes from "s" to empty.
        zu_winbox_windoweditornormalize(&a.d);
        // All fields start as empty texts, so one that the pass keeps but the row does not list
        // makes the comparison fail.
        std::vector<std::string> expect(zu_wbeditor_nbfield);
        for (const auto &f : c.expect)
            expect[f.first] = f.second;
        EXPECT_EQ(fields(a.d.resources[0]), expect);
        EXPECT_EQ(a.d.resources[0].posx, 3);
    }
    // Types from outside the table stay as they are.
    for (int type : {23, -1}) {
        design a;
        a.add(type, 1, 1, {{zu_wbeditor_mask, "m"}});
        zu_winbox_windoweditornormalize(&a.d);
        EXPECT_STREQ(a.d.resources[0].field[zu_wbeditor_mask], "m");
        // No default was filled in: a control of type 0 would have come back with "Name". The
        // check below makes sure that such a control is not written out as a text control either.
        EXPECT_STREQ(a.d.resources[0].field[zu_wbeditor_name], "");
        EXPECT_EQ(a.code(ZU_WBEDITOR_C).find("createtextressource"), std::string::npos);
    }
}

// The writer -------------------------------------------------------------------

std::string designhead(int flag)
{
    // The flag is the one value that varies. The size of 256 by 128 is that of a new design, and
    // 0x00001951 is 6481, the number most of the reader's tests put in their header.
    return rule(103) + "/* Velkoran Zu window resource file, written by the window editor of Velkoran Zu */\n" +
           rule(103) + "\nwbeditor_start(0x00001951)\nwbeditor_sizex(256)\nwbeditor_sizey(128)\nwbeditor_flag(" +
           std::to_string(flag) + ")\n";
}

TEST_F(WinboxRscTest, NewDesignSavedAtOnceGolden)
{
    design a;
    // The design is saved without normalising and with no names given, so the golden shows gaps
    // where variable names would stand, as in the empty second argument of windowcreate.
    ASSERT_EQ(zu_winbox_windoweditorsave(&a.d, "new.rsc"), 0);
    const std::string golden =
        designhead(0) +
        "wbeditor_windowname(\"\")\nwbeditor_ptrwindowname(\"\")\nwbeditor_menuname(\"\")\nwbeditor_bitmapname(\"\")\n"
        "wbeditor_nbresource(0)\n\nwbeditor_end()\n\n" +
        rule(77) + "/* C resource generator of the Velkoran Zu window editor, by the makers of Velkoran Zu */\n" +
        rule(77) +
        "\n"
        "  zu_twbwindow *;\n"
        "  zu_tbitmap *;\n"
        "  zu_int x,y;\n"
        "\n"
        "  =zu_winbox_windowcreatebitmap(\"\",256,128,0,zu_winbox_getcolor1(),zu_winbox_getcolor2(),zu_winbox_"
        "getcolor3());\n"
        "  =zu_winbox_windowcreate(\"\",,0,zu_wbwindow_flagnone,-1,-1);\n"
        "\n"
        "\n"
        "  x=-1;\n  y=-1;\n  do\n  {\n    zu_keyboard_inkey();\n"
        "    zu_winbox_windowdisplay();\n"
        "  }while(zu_winbox_windowtest(,&x,&y)!=-1);\n"
        "\n"
        "  zu_winbox_windowkill();\n"
        "\n" +
        rule(79) + "/* Wex resource generator of the Velkoran Zu window editor, by the makers of Velkoran Zu */\n" +
        rule(79) +
        "\n"
        "  dim ,zu_twbwindow:useclass ,zu_winbox\n"
        "  dim ,zu_tbitmap\n"
        "  dim x,int\n"
        "  dim y,int\n"
        "\n"
        "  =zu_winbox_windowcreatebitmap(string::\"\",256,128,0,zu_winbox_getcolor1(),zu_winbox_getcolor2(),zu_"
        "winbox_getcolor3())\n"
        "  =zu_winbox_windowcreate(string::\"\",,0,zu_wbwindow_flagnone,-1,-1)\n"
        "\n"
        "\n"
        "  x=-1\n  y=-1\n  do\n    zu_keyboard_inkey()\n"
        "    ->windowdisplay()\n"
        "  loopwhile(->windowtest(x,y),!=,-1)\n"
        "\n"
        "  ->windowkill()\n";
    EXPECT_EQ(readfile("new.rsc"), golden);
}

TEST_F(WinboxRscTest, FlagsAndCustomButtonAndTwoControlsInBothLanguages)
{
    design a;
    // The two bits of 5 come out as two flag names joined by a bar, flagnoheader and flaglockposy,
    // where a flag of 0 gives flagnone.
    a.d.flag = 5;
    zu_str_copy(a.d.ptrwindowname, "win");
    zu_str_copy(a.d.bitmapname, "pic");
    zu_str_copy(a.d.menuname, "bar");
    // This control has no text and neither of the two has a shortcut. Normalisation supplies the
    // shortcut, the last 0 in each call, but leaves the text of type 22 empty; the 2 before it is
    // the long field.
    a.add(22, 10, 5, {{zu_wbeditor_name, "Up"}, {zu_wbeditor_long, "2"}});
    a.add(0, 1, 2, {{zu_wbeditor_name, "Label"}, {zu_wbeditor_text, "Hello"}});
    zu_winbox_windoweditornormalize(&a.d);
    std::string c = a.code(ZU_WBEDITOR_C), wex = a.code(ZU_WBEDITOR_WEX);
    const std::string cexpect = "  zu_twbwindow *win;\n"
                                "  zu_twinboxmenu *bar;\n"
                                "  zu_tbitmap *pic;\n"
                                "  zu_int x,y;\n"
                                "\n"
                                "  pic=zu_winbox_windowcreatebitmap(\"\",256,128,bar,zu_winbox_getcolor1(),zu_winbox_"
                                "getcolor2(),zu_winbox_getcolor3());\n"
                                "  win=zu_winbox_windowcreate(\"\",pic,bar,zu_wbwindow_flagnoheader|zu_wbwindow_"
                                "flaglockposy,-1,-1);\n"
                                "\n"
                                "  zu_winbox_windowcreatecustombuttonressource(win,\"Up\",\"\",10,5,2,0);\n"
                                "  zu_winbox_windowcreatetextressource(win,\"Label\",\"Hello\",1,2,0);\n"
                                "\n"
                                "  x=-1;\n  y=-1;\n  do\n  {\n    zu_keyboard_inkey();\n"
                                "    if(zu_winbox_windowtestressource(win,\"Up\")!=0)\n    {\n    }\n"
                                "    if(zu_winbox_windowtestressource(win,\"Label\")!=0)\n    {\n    }\n"
                                "    zu_winbox_windowdisplay(win);\n"
                                "  }while(zu_winbox_windowtest(win,&x,&y)!=-1);\n"
                                "\n"
                                "  zu_winbox_windowkill(win);\n"
                                "\n";
    EXPECT_EQ(c, cexpect);
    // The same design in Wex: windows are called through their variable, literals carry the
    // string:: prefix, and a condition is written with commas around its operator.
    const std::string wexexpect = "  dim win,zu_twbwindow:useclass win,zu_winbox\n"
                                  "  dim bar,zu_twinboxmenu\n"
                                  "  dim pic,zu_tbitmap\n"
                                  "  dim x,int\n"
                                  "  dim y,int\n"
                                  "\n"
                                  "  pic=zu_winbox_windowcreatebitmap(string::\"\",256,128,bar,zu_winbox_getcolor1(),"
                                  "zu_winbox_getcolor2(),zu_winbox_getcolor3())\n"
                                  "  win=zu_winbox_windowcreate(string::\"\",pic,bar,zu_wbwindow_flagnoheader|zu_"
                                  "wbwindow_flaglockposy,-1,-1)\n"
                                  "\n"
                                  "  win->windowcreatecustombuttonressource(string::\"Up\",string::\"\",10,5,2,0)\n"
                                  "  win->windowcreatetextressource(string::\"Label\",string::\"Hello\",1,2,0)\n"
                                  "\n"
                                  "  x=-1\n  y=-1\n  do\n    zu_keyboard_inkey()\n"
                                  "    if(win->windowtestressource(string::\"Up\"),!=,0)\n    endif\n"
                                  "    if(win->windowtestressource(string::\"Label\"),!=,0)\n    endif\n"
                                  "    win->windowdisplay()\n"
                                  "  loopwhile(win->windowtest(x,y),!=,-1)\n"
                                  "\n"
                                  "  win->windowkill()\n";
    EXPECT_EQ(wex, wexexpect);
    // The file carries the flag line and both sections as generated.
    ASSERT_EQ(zu_winbox_windoweditorsave(&a.d, "flags.rsc"), 0);
    std::string file = readfile("flags.rsc");
    EXPECT_NE(file.find("\nwbeditor_flag(5)\n"), std::string::npos);
    EXPECT_NE(file.find(cexpect), std::string::npos);
    // Comparing the file's tail shows that the Wex section is the last thing written, with nothing
    // after it.
    EXPECT_EQ(file.substr(file.size() - wexexpect.size()), wexexpect);
    EXPECT_EQ(file.find('\r'), std::string::npos);
}

// The reader --------------------------------------------------------------------

std::string header(const char *version, const std::string &rest)
{
    // The version is passed as text so that cases can write it in decimal or in hexadecimal.
    return std::string("wbeditor_start(") + version + ")\n" + rest;
}

// These lines stand in the order in which the reader looks for them. It searches forward only, so
// swapping two of them would make a read fail.
const char *const names = "wbeditor_windowname(\"W\")\nwbeditor_ptrwindowname(\"p\")\nwbeditor_menuname(\"\")\n"
                          "wbeditor_bitmapname(\"b\")\n";

// Writes the lines of one control in file order. A null posy leaves that line out, which gives the
// tests a block with a missing keyword.
std::string block(int type, int x, const char *posy, const char *name)
{
    std::string s =
        "wbeditor_resourcetype(" + std::to_string(type) + ")\nwbeditor_resourceposx(" + std::to_string(x) + ")\n";
    if (posy != nullptr) s += std::string("wbeditor_resourceposy(") + posy + ")\n";
    s += std::string("wbeditor_resourcename(\"") + name + "\")\n";
    // Each of these fields holds its own keyword as its value, so text read into the wrong field
    // can be recognised.
    for (const char *k : {"text", "bitmap", "sizex", "sizey", "min", "max", "ptrmin", "ptrmax", "mask", "comp", "long",
                          "char", "inertia", "alpha", "red", "green", "blue", "shortcut"})
        s += std::string("wbeditor_resource") + k + "(\"" + k + "\")\n";
    return s;
}

TEST_F(WinboxRscTest, ReaderCases)
{
    // Rows that fail also state what is left in the design. With sizey written before sizex, the
    // 100 is read, but the search for sizey goes on from there and finds nothing: the height stays
    // at 128, and the flag and the name stay unset. A negative count such as -3 is no error and
    // means no controls.
    const struct {
        const char *what;
        std::string file;
        int result, sizex, sizey, flag;
        std::string windowname;
        int count;
    } cases[] = {
        {"flag kept from version 4688 on",
         header("0x00001250", "wbeditor_sizex(100)\nwbeditor_sizey(50)\nwbeditor_flag(5)\n") + names +
             "wbeditor_nbresource(0)\n",
         0, 100, 50, 5, "W", 0},
        {"no flag up to version 4687",
         header("0x0000124F", "wbeditor_sizex(100)\nwbeditor_sizey(50)\nwbeditor_flag(5)\n") + names +
             "wbeditor_nbresource(0)\n",
         0, 100, 50, 0, "W", 0},
        {"sizes of 7 or less become 8",
         header("6481", "wbeditor_sizex(3)\nWBEDITOR_SIZEY(-40)\nwbeditor_flag(1)\n") + names +
             "wbeditor_nbresource(0)\n",
         0, 8, 8, 1, "W", 0},
        {"a keyword before the previous one is not seen",
         header("6481", "wbeditor_sizey(50)\nwbeditor_sizex(100)\nwbeditor_flag(1)\n") + names, -1, 100, 128, 0, "", 0},
        {"comments and foreign lines between keywords",
         header("6481", "/* x */\nrem\nwbeditor_sizex(30) ; c\nnoise(1)\nwbeditor_sizey(20)\nwbeditor_flag(2)\n") +
             names + "wbeditor_nbresource(-3)\n",
         0, 30, 20, 2, "W", 0},
        {"an empty file", "", -1, 256, 128, 0, "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writefile("case.rsc", c.file);
        design a;
        // This control must be gone afterwards: every row expects a count of 0, the rows whose
        // read fails included.
        a.add(0, 0, 0);
        EXPECT_EQ(zu_winbox_windoweditorread(&a.d, "case.rsc"), c.result);
        EXPECT_EQ(a.d.sizex, c.sizex);
        EXPECT_EQ(a.d.sizey, c.sizey);
        EXPECT_EQ(a.d.flag, c.flag);
        EXPECT_EQ(std::string(a.d.windowname), c.windowname);
        EXPECT_EQ(a.d.nbresource, c.count);
    }
}

TEST_F(WinboxRscTest, ReaderControlBlocks)
{
    std::string head = header("6481", "wbeditor_sizex(100)\nwbeditor_sizey(50)\nwbeditor_flag(0)\n") + names;
    // Fewer blocks than the count: the rest stay zeroed and normalise to
    // "Name"/"Text" controls at 0, 0.
    // The code sections after the design make room for the count.
    design sections;
    for (int i = 0; i < 3; i++)
        sections.add(9, 7, 8, {{zu_wbeditor_name, "one"}});
    zu_winbox_windoweditornormalize(&sections.d);
    // The reader refuses a count that the file is too short for. Without this tail, one block
    // under a count of 3 would be turned away before any control was read.
    std::string tail = "wbeditor_end()\n\n" + sections.code(ZU_WBEDITOR_C) + sections.code(ZU_WBEDITOR_WEX);
    writefile("few.rsc", head + "wbeditor_nbresource(3)\n" + block(9, 7, "8", "one") + tail);
    design a;
    // Missing blocks make the read fail, yet the design keeps the announced count of 3 and the one
    // block that was found. A caller that goes on after -1 therefore still has controls.
    EXPECT_EQ(zu_winbox_windoweditorread(&a.d, "few.rsc"), -1);
    ASSERT_EQ(a.d.nbresource, 3);
    EXPECT_EQ(a.d.resources[0].type, 9);
    EXPECT_EQ(a.d.resources[0].posy, 8);
    // The shortcut is the last line of a block, so its value shows that the first control was read
    // to its end.
    EXPECT_STREQ(a.d.resources[0].field[zu_wbeditor_shortcut], "shortcut");
    zu_winbox_windoweditornormalize(&a.d);
    for (int i : {1, 2}) {
        EXPECT_EQ(a.d.resources[i].type, 0);
        EXPECT_EQ(a.d.resources[i].posx, 0);
        EXPECT_STREQ(a.d.resources[i].field[zu_wbeditor_name], "Name");
        EXPECT_STREQ(a.d.resources[i].field[zu_wbeditor_text], "Text");
    }
    // A block without posy takes the next block's posy and what follows it.
    writefile("posy.rsc",
              head + "wbeditor_nbresource(2)\n" + block(3, 1, nullptr, "first") + block(5, 2, "9", "second") + tail);
    design b;
    EXPECT_EQ(zu_winbox_windoweditorread(&b.d, "posy.rsc"), -1);
    ASSERT_EQ(b.d.nbresource, 2);
    // Type 3 and posx 1 come from the first block. The search for posy then runs past the rest of
    // that block to the 9 in the second, and the name is read from there. Nothing is left for the
    // second control, which stays at type 0.
    EXPECT_EQ(b.d.resources[0].type, 3);
    EXPECT_EQ(b.d.resources[0].posx, 1);
    EXPECT_EQ(b.d.resources[0].posy, 9);
    EXPECT_STREQ(b.d.resources[0].field[zu_wbeditor_name], "second");
    EXPECT_EQ(b.d.resources[1].type, 0);
}

// A count the file cannot hold is refused before anything is allocated.
TEST_F(WinboxRscTest, CountBoundRefusesCraftedFiles)
{
    std::string head = header("6481", "wbeditor_sizex(100)\nwbeditor_sizey(50)\nwbeditor_flag(0)\n") + names;
    // Besides the two huge counts, a plain 2 is refused for a file with one block. The longer file
    // of the test before was allowed a count of 3, so the bound follows the file's length and is
    // no fixed maximum.
    for (const char *count : {"2000000000", "0x7fffffff", "2"}) {
        SCOPED_TRACE(count);
        writefile("big.rsc", head + "wbeditor_nbresource(" + count + ")\n" + block(0, 1, "1", "only"));
        design a;
        EXPECT_EQ(zu_winbox_windoweditorread(&a.d, "big.rsc"), -1);
        // Here no control is kept, unlike a read that runs out of blocks after its count was
        // accepted.
        EXPECT_EQ(a.d.nbresource, 0);
        EXPECT_TRUE(printed("zu_winbox_windoweditorload() error"));
    }
    // One block for a count of one is read whole.
    writefile("one.rsc", head + "wbeditor_nbresource(1)\n" + block(0, 1, "1", "only"));
    design b;
    EXPECT_EQ(zu_winbox_windoweditorread(&b.d, "one.rsc"), 0);
    EXPECT_EQ(b.d.nbresource, 1);
}

// Round trips -----------------------------------------------------------------

void fullness(design &a)
{
    // The title is made of characters that mean something in the file itself, such as quotes, a
    // semicolon and comment marks. They have to come back as plain text.
    zu_str_copy(a.d.windowname, "Say \"hi\", it's; #1 /* x */");
    zu_str_copy(a.d.ptrwindowname, "win");
    zu_str_copy(a.d.menuname, "bar");
    zu_str_copy(a.d.bitmapname, "pic");
    a.d.sizex = 300;
    a.d.sizey = 200;
    a.d.flag = 6;
    // One control of each type, each at its own place: type 0 lies at -5, 0 and type 1 at -2, 7,
    // so negative positions are written and read as well.
    for (int t = 0; t < ZU_WBEDITOR_NBTYPE; t++)
        a.add(t, t * 3 - 5, t * 7, {{zu_wbeditor_name, ("c" + std::to_string(t)).c_str()}});
    // The text already holds pairs of quotes, which must not shrink to single ones when the reader
    // undoes the doubling of the writer.
    zu_str_copy(a.d.resources[0].field[zu_wbeditor_text], "\"\"quoted\"\" and \\ back");
    zu_str_copy(a.d.resources[3].field[zu_wbeditor_text], "a,b(c)");
    zu_winbox_windoweditornormalize(&a.d);
}

TEST_F(WinboxRscTest, SaveLoadSaveIsByteIdentical)
{
    design a;
    fullness(a);
    ASSERT_EQ(zu_winbox_windoweditorsave(&a.d, "one.rsc"), 0);
    design b;
    ASSERT_EQ(zu_winbox_windoweditorread(&b.d, "one.rsc"), 0);
    ASSERT_EQ(b.d.nbresource, a.d.nbresource);
    EXPECT_STREQ(b.d.windowname, a.d.windowname);
    EXPECT_EQ(b.d.flag, 6);
    for (int i = 0; i < a.d.nbresource; i++) {
        EXPECT_EQ(fields(b.d.resources[i]), fields(a.d.resources[i])) << i;
        EXPECT_EQ(b.d.resources[i].posx, a.d.resources[i].posx);
    }
    // The second save covers what was not compared above, such as the sizes, the vertical
    // positions and the menu name: a value lost in reading would change the file.
    ASSERT_EQ(zu_winbox_windoweditorsave(&b.d, "two.rsc"), 0);
    EXPECT_EQ(readfile("one.rsc"), readfile("two.rsc"));

    // A text full of quotes is cut where its line would pass 511 bytes,
    // never inside a doubled quote.
    design c;
    // Doubled, 400 quotes take 800 bytes, far more than one line may hold, so the writer has to
    // cut the text.
    c.add(0, 0, 0, {{zu_wbeditor_text, std::string(400, '"').c_str()}});
    ASSERT_EQ(zu_winbox_windoweditorsave(&c.d, "cut.rsc"), 0);
    design d;
    ASSERT_EQ(zu_winbox_windoweditorread(&d.d, "cut.rsc"), 0);
    std::string cut = d.d.resources[0].field[zu_wbeditor_text];
    EXPECT_EQ(cut, std::string(cut.size(), '"'));
    // The keyword, the brackets and the outer quotes take 25 bytes of the 511, which leaves room
    // for about 240 doubled quotes. The limits of 200 and 256 lie around that number.
    EXPECT_GT(cut.size(), 200u);
    EXPECT_LT(cut.size(), 256u);
}

// The safe write -----------------------------------------------------------------

int failwrites(int step, int) { return step == ZU_FILE_SAFE_WRITTEN; }

TEST_F(WinboxRscTest, FailedSaveKeepsTheOldFileAndSaysSo)
{
    design a;
    writefile("keep.rsc", "old bytes");
    zu_file_safehook = failwrites;
    EXPECT_EQ(zu_winbox_windoweditorsave(&a.d, "keep.rsc"), -1);
    // The hook is global, so it is taken out right after the call; left in place it would fail the
    // later saves too.
    zu_file_safehook = nullptr;
    EXPECT_EQ(readfile("keep.rsc"), "old bytes");
    // A failed save must also remove its own temporary file, not just spare the old one.
    EXPECT_EQ(zu_test_temporaries("keep.rsc"), 0);
    EXPECT_TRUE(printed("zu_winbox_windoweditorsave() error"));
    EXPECT_EQ(zu_winbox_windoweditorsave(&a.d, "no/such/folder/x.rsc"), -1);
}

// Generated code and its consumers ------------------------------------------------

TEST_F(WinboxRscTest, CodeFieldsThatAreNotCodeBecomeComments)
{
    design a;
    zu_str_copy(a.d.ptrwindowname, "win");
    // The bitmap name is printed as code and not inside quotes. As this text is no plain name, the
    // generator puts it into a comment, with question marks for its quotes and semicolon, and uses
    // the name bitmap instead.
    zu_str_copy(a.d.bitmapname, "pic);system(\"x\")");
    // Name and text become string literals, so they are escaped and kept. The others are printed
    // as code: 0x10 and -3 pass as numbers, while the long field turns into a comment followed by
    // 0.
    a.add(1, 1, 1,
          {{zu_wbeditor_name, "n\"); evil(); (\""},
           {zu_wbeditor_text, "back\\slash"},
           {zu_wbeditor_mask, "0x10"},
           {zu_wbeditor_comp, "-3"},
           {zu_wbeditor_long, "&value);system(\"rm\");/*"}});
    // The member access s->min passes as code. In the long field the closing comment mark becomes
    // two question marks, as it would otherwise end the comment that holds the text. The default
    // comp, "10 (fast)", is no plain code either and is printed as 0 behind a comment.
    a.add(13, 1, 1, {{zu_wbeditor_ptrmin, "s->min"}, {zu_wbeditor_long, "*/ x"}});
    zu_winbox_windoweditornormalize(&a.d);
    std::string c = a.code(ZU_WBEDITOR_C);
    EXPECT_NE(c.find("  zu_tbitmap */* bitmap variable: pic)?system(?x?) */bitmap;\n"), std::string::npos) << c;
    EXPECT_NE(
        c.find("(win,\"n\\\"); evil(); (\\\"\",\"back\\\\slash\",1,1,0x10,-3,/* long: &value)?system(?rm?)??? */0,0);"),
        std::string::npos)
        << c;
    EXPECT_NE(c.find(",s->min,&valuemax,/* comp: 10 (fast) */0,/* long: ?? x */0,&inertia,0);"), std::string::npos)
        << c;
    // Wex escapes differently: a quote inside a literal is doubled and a backslash stays single,
    // where C puts a backslash before both.
    std::string wex = a.code(ZU_WBEDITOR_WEX);
    EXPECT_NE(wex.find("(string::\"n\"\"); evil(); (\"\"\",string::\"back\\slash\",1,1,0x10,-3,/* long:"),
              std::string::npos)
        << wex;
    EXPECT_EQ(wex.find("system(\""), std::string::npos);
    EXPECT_TRUE(printed("Window editor:"));
}

// Every control type, as the C and the Wex consumer need it declared.
void everytype(design &a)
{
    zu_str_copy(a.d.ptrwindowname, "win");
    zu_str_copy(a.d.bitmapname, "pic");
    zu_str_copy(a.d.windowname, "All \"types\"");
    a.d.flag = 3;
    // The controls stand in four columns, 60 pixels apart, with 20 pixels between the rows: type 5
    // lies at 64, 24.
    for (int t = 0; t < ZU_WBEDITOR_NBTYPE; t++)
        a.add(t, 4 + (t % 4) * 60, 4 + (t / 4) * 20, {{zu_wbeditor_name, ("c" + std::to_string(t)).c_str()}});
    // This runs before the fields below are set. It would give the scrollers "10 (fast)", which
    // the generator prints as a comment and 0 and not as a number.
    zu_winbox_windoweditornormalize(&a.d);
    // The scrollers' fast step as plain code.
    zu_str_copy(a.d.resources[13].field[zu_wbeditor_comp], "10");
    zu_str_copy(a.d.resources[14].field[zu_wbeditor_comp], "10");
    zu_str_copy(a.d.resources[22].field[zu_wbeditor_long], "1");
}

TEST_F(WinboxRscTest, GeneratedCCompilesAgainstTheEngineHeaders)
{
    for (bool hostile : {false, true}) {
        SCOPED_TRACE(hostile ? "hostile" : "every type");
        design a;
        everytype(a);
        if (hostile) {
            // Printed as code, this would close the function and begin another one. The fields are
            // changed after normalisation and so reach the generator exactly as written here.
            zu_str_copy(a.d.resources[1].field[zu_wbeditor_long], "&value);}int main(){system(\"x\");");
            zu_str_copy(a.d.resources[3].field[zu_wbeditor_sizex], "1;abort()");
            // The last backslash would swallow the closing quote of the literal if the generator
            // did not double it.
            zu_str_copy(a.d.resources[5].field[zu_wbeditor_text], "a\"b\\");
            zu_str_copy(a.d.menuname, "menu;x");
        }
        // The generated lines are statements, so they are wrapped in a function. Its locals supply
        // the names that the default fields refer to, such as &valuemin and listname. The pointer
        // at the end uses the static function, which would otherwise draw an unused warning that
        // -Werror turns into an error.
        std::string source = "#include \"zu_winbox.h\"\n#include \"zu_keyboard.h\"\n"
                             "static void designed(void)\n{\n"
                             "  zu_int value=0,alphavalue=0,redvalue=0,greenvalue=0,bluevalue=0;\n"
                             "  zu_int valuemin=0,valuemax=0,inertia=0;\n"
                             "  char name[512]=\"\",listname[512]=\"\";\n" +
                             a.code(ZU_WBEDITOR_C) + "}\nvoid (*keep)(void)=designed;\n";
        std::string file = zu_test_tempfile(".cpp");
        writefile(file, source);
        // The compiler checks the source without writing an object file, and its messages are sent
        // into the pipe along with normal output. Variables left unused are allowed, since the
        // generated code may declare some that it does not need.
        std::string command = "c++ -std=c++20 -fsyntax-only -Wall -Werror -Wno-unused-variable -I" +
                              std::string(ZU_TEST_SOURCE_DIR) + "/sources -I" + std::string(ZU_TEST_SOURCE_DIR) +
                              "/platform " + file + " 2>&1";
        FILE *p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string output;
        char buffer[256];
        // The pipe is read to its end before it is closed, so a long list of messages cannot block
        // the compiler or be cut off.
        while (fgets(buffer, sizeof buffer, p) != nullptr)
            output += buffer;
        // The compiler's exit status comes back from pclose, and 0 means that the code was
        // accepted. On failure the messages are shown together with the source they refer to.
        EXPECT_EQ(pclose(p), 0) << output << source;
        std::remove(file.c_str());
    }
}

} // namespace
