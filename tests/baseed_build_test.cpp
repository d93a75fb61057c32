// The project build with real compiles: which units a build compiles and
// which it links from their stored object code, after a change of a unit
// included by others, of a header unit, of a unit of one level, after a
// failed build, through an include cycle, with enciphered units and with
// nothing changed; what the base's program holds; and a built level that
// runs in the play test until its script quits.
#include "zu_testbaseed.h"

#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_packfile.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_wex.h"
#include "zu_wextools.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using tlines = std::vector<std::string>;
using tnames = std::set<std::string>;

const char MARK[] = "-- build --";

struct tunit {
    std::string name;
    int flags;
    std::string level;
    tlines text;
};

class BaseedBuildTest : public ZuInFolder<ZuBaseedTest> {
  protected:
    void TearDown() override
    {
        zu_baseed_freeproject();
        ZuInFolder<ZuBaseedTest>::TearDown();
    }
    static int add(const tunit &u)
    {
        int i = zu_baseed_insertbasic();
        zu_twbtexteditor *d = zu_baseed_getindexedbasic(i);
        zu_winbox_texteditorsetname(d, u.name.c_str());
        for (const std::string &l : u.text)
            zu_winbox_texteditorinsertline(d, l.c_str(), 0, 0, -1);
        zu_winbox_texteditorcrunch(d, 2);
        ptr_tbaseed.basic[i].flags = u.flags;
        zu_baseed_basicsetlevel(i, u.level.c_str());
        return i;
    }
    // A new text for the named unit, marked changed as an edit marks it.
    static void edit(const std::string &name, const tlines &text)
    {
        int i = zu_baseed_getnamedbasicindex(name.c_str());
        ASSERT_GE(i, 0) << name;
        zu_twbtexteditor *d = zu_winbox_texteditornew();
        for (const std::string &l : text)
            zu_winbox_texteditorinsertline(d, l.c_str(), 0, 0, -1);
        zu_winbox_texteditorsetname(d, name.c_str());
        zu_twbtexteditor *old = zu_baseed_getindexedbasic(i);
        zu_baseed_setindexedbasic(i, d);
        zu_winbox_texteditorfree(old);
        zu_baseed_basicsetflagrecompile(i);
    }
    // Runs the build; the units it compiled (the units to compile that
    // the compile stage included, not the files their lines include) and
    // its last line.
    static tnames build(zu_tbase *b, std::string *last = nullptr)
    {
        zu_winbox_printconsol(MARK);
        zu_baseed_compilebasic(b);
        tlines lines = zu_test_consollines(ZU_WINBOX_CONSOLNBLINE);
        auto from = std::find(lines.rbegin(), lines.rend(), std::string(MARK)).base();
        tnames compiled;
        bool compiling = false;
        for (auto l = from; l != lines.end(); ++l) {
            if (*l == "Compiling basic...") compiling = true;
            const std::string head = "Including:\"";
            if (!compiling || l->rfind(head, 0) != 0) continue;
            std::string name = l->substr(head.size(), l->size() - head.size() - 4);
            if (zu_baseed_basicgetflagcompile(zu_baseed_getnamedbasicindex(name.c_str())) != 0) compiled.insert(name);
        }
        if (last != nullptr) *last = lines.back();
        return compiled;
    }
    static int objectsize(const std::string &name)
    {
        int i = zu_baseed_getnamedbasicindex(name.c_str());
        return i < 0 ? -1 : ptr_tbaseed.basic[i].objectsize;
    }
    static bool marked(const std::string &name)
    {
        return zu_baseed_basicgetflagrecompile(zu_baseed_getnamedbasicindex(name.c_str())) != 0;
    }
    static zu_tbase *named(const char *name)
    {
        zu_tbase *b = zu_base_new();
        zu_base_setname(b, name);
        return b;
    }
    // The classes of the base's program and the value the class named
    // cls ends its run with (-99 when it has none).
    static int run(zu_tbase *b, const char *cls, int *nbclass = nullptr)
    {
        int size = 0;
        uint8_t *bytes = nullptr;
        zu_base_getwxz(b, &size, &bytes);
        if (size <= 0) return -99;
        zu_filememory_directinstall("program.wxz", bytes, size);
        zu_twex *c = zu_wextools_loadwex("program.wxz");
        zu_filememory_uninstall("program.wxz");
        if (c == nullptr) return -99;
        if (nbclass != nullptr) *nbclass = zu_wex_getnblink(c);
        int result = -99;
        for (int i = 0; i < zu_wex_getnblink(c); i++) {
            zu_twex *link = zu_wex_getlink(c, i);
            if (zu_str_cmpcase(zu_wex_getclassname(link), cls) != 0) continue;
            zu_wex_execute(link, 0, 0, 0.0f, nullptr);
            result = zu_wex_getvariabledresult();
        }
        zu_wex_freelink(c);
        return result;
    }
};

// One class ending its run with a value.
tlines unit(const std::string &cls, const std::string &value, const tlines &head = {})
{
    tlines t = head;
    t.push_back("class " + cls);
    t.push_back("dim n,int");
    t.push_back("n = " + value);
    t.push_back("end n");
    return t;
}

// Scenarios: a project built once from scratch, then changed and built
// again; the units the second build compiles, its outcome, and what the
// units of the base's level then run with.
TEST_F(BaseedBuildTest, SecondBuildCompilesWhatChanged)
{
    const int C = ZU_BASEED_BASICCOMPILE, H = ZU_BASEED_BASICHEADER;
    struct tcase {
        const char *name;
        std::vector<tunit> units;
        const char *level; // the edited base's name
        std::function<void()> change;
        tnames compiled;
        const char *outcome;
        std::vector<std::pair<const char *, int>> runs; // class, value after the second build
    };
    const tcase cases[] = {
        {"a changed unit included by two others",
         {{"shared.wxh", 0, "", {"define SHARED,3"}},
          {"a.wex", C, "", unit("a", "SHARED + 1", {"include \"shared.wxh\""})},
          {"b.wex", C, "", unit("b", "SHARED * 2", {"include \"shared.wxh\""})},
          {"c.wex", C, "", unit("c", "7")}},
         "castle",
         [] { edit("shared.wxh", {"define SHARED,10"}); },
         {"a.wex", "b.wex"},
         "Operations done.",
         {{"a", 11}, {"b", 20}, {"c", 7}}},
        {"a changed header unit, with another header left as it was",
         {{"one.wxh", H, "", {"define ONE,1"}},
          {"two.wxh", H, "", {"define TWO,2"}},
          {"a.wex", C, "", unit("a", "ONE + TWO")},
          {"b.wex", C, "", unit("b", "TWO")}},
         "castle",
         [] { edit("one.wxh", {"define ONE,100"}); },
         {"a.wex", "b.wex"},
         "Operations done.",
         {{"a", 102}, {"b", 2}}},
        {"level \"\" units go into every base, other levels' units into their own",
         {{"all.wex", C, "", unit("all", "1")},
          {"one.wex", C, "castle", unit("one", "2")},
          {"two.wex", C, "tower", unit("two", "3")}},
         "CASTLE",
         [] { edit("two.wex", unit("two", "30")); },
         {},
         "Operations done.",
         {{"all", 1}, {"one", 2}, {"two", -99}}},
        {"an include cycle ends the scan",
         {{"x.wxh", 0, "", {"include \"y.wxh\"", "define X,4"}},
          {"y.wxh", 0, "", {"include \"x.wxh\"", "define Y,5"}},
          {"main.wex", C, "", unit("main", "5", {"rem x.wxh and y.wxh include each other"})},
          {"other.wex", C, "", unit("other", "6")}},
         "castle",
         [] { edit("y.wxh", {"include \"x.wxh\"", "define Y,50"}); },
         {},
         "Operations done.",
         {{"main", 5}, {"other", 6}}},
        {"a unit's own document changed in place, packed again as before",
         {{"a.wex", C, "", unit("a", "1")}, {"b.wex", C, "", unit("b", "2")}},
         "castle",
         [] {
             int a = zu_baseed_getnamedbasicindex("a.wex");
             zu_twbtexteditor *d = zu_baseed_getindexedbasic(a);
             zu_winbox_texteditorsetline(d, "n = 11", 0, 0, 2);
             zu_winbox_texteditorcrunch(d, 2);
             zu_baseed_basicsetflagrecompile(a);
         },
         {"a.wex"},
         "Operations done.",
         {{"a", 11}, {"b", 2}}},
        {"no change compiles nothing",
         {{"a.wex", C, "", unit("a", "1")}, {"b.wex", C, "castle", unit("b", "2")}},
         "castle",
         [] {},
         {},
         "Operations done.",
         {{"a", 1}, {"b", 2}}},
        {"a unit without the compile mark is linked from the code it has, never compiled",
         {{"a.wex", C, "", unit("a", "1")}, {"b.wex", C, "", unit("b", "2")}},
         "castle",
         [] {
             int b = zu_baseed_getnamedbasicindex("b.wex");
             zu_baseed_basicresetflagcompile(b);
             edit("b.wex", unit("b", "22"));
         },
         {},
         "Operations done.",
         {{"a", 1}, {"b", 2}}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        for (const tunit &u : c.units)
            add(u);
        zu_tbase *b = named(c.level);
        std::string last;
        build(b, &last);
        ASSERT_EQ(last, "Operations done.");
        c.change();
        EXPECT_EQ(build(b, &last), c.compiled);
        EXPECT_EQ(last, c.outcome);
        for (const auto &r : c.runs)
            EXPECT_EQ(run(b, r.first), r.second) << r.first;
        zu_base_free(b);
        zu_baseed_freeproject();
    }
}

// A unit of another level is neither compiled nor linked, and keeps its
// mark, so that its own level's build compiles it later and does not link
// stale code.
TEST_F(BaseedBuildTest, OtherLevelsKeepTheirMarks)
{
    add({"all.wex", ZU_BASEED_BASICCOMPILE, "", unit("all", "1")});
    add({"tower.wex", ZU_BASEED_BASICCOMPILE, "tower", unit("tower", "3")});
    zu_tbase *castle = named("castle"), *tower = named("tower");
    EXPECT_EQ(build(castle), (tnames{"all.wex"}));
    EXPECT_EQ(build(tower), (tnames{"tower.wex"}));
    EXPECT_EQ(run(tower, "tower"), 3);
    edit("tower.wex", unit("tower", "33"));
    EXPECT_EQ(build(castle), tnames{});
    EXPECT_TRUE(marked("tower.wex"));
    EXPECT_FALSE(marked("all.wex"));
    int nbclass = 0;
    EXPECT_EQ(run(castle, "tower", &nbclass), -99);
    EXPECT_EQ(nbclass, 1);
    EXPECT_EQ(build(tower), (tnames{"tower.wex"}));
    EXPECT_EQ(run(tower, "tower"), 33);
    zu_base_free(castle);
    zu_base_free(tower);
}

// A compile error stops the build at that unit: the units before keep
// their new code, the base its old program; the next build resumes with
// the failed unit and the ones after it.
TEST_F(BaseedBuildTest, FailedBuildResumesWhereItStopped)
{
    const int C = ZU_BASEED_BASICCOMPILE;
    add({"a.wex", C, "", unit("a", "1")});
    add({"b.wex", C, "", unit("b", "2")});
    add({"c.wex", C, "", unit("c", "3")});
    zu_tbase *b = named("castle");
    build(b);
    for (const char *n : {"a.wex", "b.wex", "c.wex"})
        edit(n, unit(std::string(1, n[0]), "40"));
    edit("b.wex", {"class b", "bogus line"});
    int files = ptr_tfileglobal.nbfilememory;
    std::string last;
    EXPECT_EQ(build(b, &last), (tnames{"a.wex", "b.wex"}));
    EXPECT_EQ(last, "Errors found.");
    EXPECT_GT(zu_wextools_getnberrorfound(), 0);
    EXPECT_FALSE(marked("a.wex"));
    EXPECT_TRUE(marked("b.wex"));
    EXPECT_TRUE(marked("c.wex"));
    EXPECT_EQ(run(b, "a"), 1) << "the base keeps its old program";
    EXPECT_EQ(ptr_tfileglobal.nbfilememory, files) << "no memory file left behind";

    edit("b.wex", unit("b", "42"));
    EXPECT_EQ(build(b, &last), (tnames{"b.wex", "c.wex"}));
    EXPECT_EQ(last, "Operations done.");
    EXPECT_EQ(run(b, "a"), 40);
    EXPECT_EQ(run(b, "b"), 42);
    EXPECT_EQ(run(b, "c"), 40);
    zu_base_free(b);
}

// A unit to compile whose text is empty makes the compile report nothing
// to compile, an error.
TEST_F(BaseedBuildTest, EmptyUnitIsAnError)
{
    add({"empty.wex", ZU_BASEED_BASICCOMPILE, "", {}});
    std::string last;
    build(nullptr, &last);
    EXPECT_EQ(last, "Errors found.");
    const tlines lines = zu_test_consollines(4);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Warning: Nothing to compile."), lines.end());
}

// With a password the stored texts are enciphered; the build deciphers
// them into its memory files (the dependency scan reads them so too),
// and the stored texts stay enciphered.
TEST_F(BaseedBuildTest, EncipheredUnitsBuild)
{
    add({"defs.wxh", 0, "", {"define BASE,9"}});
    add({"a.wex", ZU_BASEED_BASICCOMPILE, "", unit("a", "BASE + 1", {"include \"defs.wxh\""})});
    zu_baseed_basicsetpassword("Key 42!");
    zu_baseed_basicencryptall();
    char *line = nullptr;
    int32_t colour = 0, picture = 0;
    zu_winbox_texteditorgetline(zu_baseed_getnamedbasic("defs.wxh"), &line, &colour, &picture, 0);
    ASSERT_STRNE(line, "define BASE,9");
    zu_tbase *b = named("castle");
    std::string last;
    EXPECT_EQ(build(b, &last), (tnames{"a.wex"}));
    EXPECT_EQ(last, "Operations done.");
    EXPECT_EQ(run(b, "a"), 10);
    // A changed include found through the deciphered text.
    zu_baseed_basicdecryptall();
    edit("defs.wxh", {"define BASE,90"});
    zu_baseed_basicencryptall();
    EXPECT_EQ(build(b, &last), (tnames{"a.wex"}));
    EXPECT_EQ(run(b, "a"), 91);
    zu_winbox_texteditorgetline(zu_baseed_getnamedbasic("defs.wxh"), &line, &colour, &picture, 0);
    EXPECT_STRNE(line, "define BASE,90");
    zu_base_free(b);
}

// The build reads a unit's text without unpacking a packed document and
// keeps it while the document's lines stay the same. A seeded table of
// documents, packed or plain, enciphered or not: the text is the buffer
// form of the document's lines, deciphered, whether read afresh or kept;
// the include lines it finds are the scan's; the document is left packed
// with the bytes packing it gives; a line changed in place and a changed
// password are both seen.
TEST_F(BaseedBuildTest, BuildTextIsTheDocumentsBufferForm)
{
    const std::vector<std::string> pool = {"include \"dep.wxh\"", "  INCLUDE   dep.wxh", "include", "rem include \"dep.wxh\"",
                                           "",  "\ttab\tline", "include \"other.wxh\"", "x = 1"};
    const char *password = "Key 42!";
    auto buffer = [](zu_twbtexteditor *d) {
        void *bytes = nullptr;
        int32_t size = 0;
        zu_winbox_texteditorconverttobuffer(d, &bytes, &size);
        std::string text(static_cast<const char *>(bytes), (size_t)size);
        zu_mem_dealloc(bytes);
        return text;
    };
    auto document = [](const tlines &lines) {
        zu_twbtexteditor *d = zu_winbox_texteditornew();
        zu_winbox_texteditorsetname(d, "u.wex");
        for (const std::string &l : lines)
            zu_winbox_texteditorinsertline(d, l.c_str(), 0, 0, -1);
        return d;
    };
    auto buildtext = [](int index) {
        int size = -1;
        const char *text = zu_baseed_basicbuildtext(index, &size);
        return text == nullptr ? std::string("<null>") : std::string(text, (size_t)size);
    };
    std::mt19937 random(65);
    for (int round = 0; round < 96; round++) {
        SCOPED_TRACE(round);
        const bool packed = round % 2 == 0, enciphered = round % 3 == 0;
        tlines lines;
        bool includesdep = false;
        for (int l = (int)(random() % 14); l > 0; l--) {
            size_t pick = random() % (pool.size() + 2);
            if (pick < pool.size()) {
                lines.push_back(pool[pick]);
                includesdep = includesdep || pick < 2;
            } else {
                std::string line;
                for (int c = (int)(random() % 700); c > 0; c--)
                    line += (char)(32 + random() % 95);
                lines.push_back(line);
            }
        }
        add({"dep.wxh", 0, "", {"define D,1"}});
        add({"other.wxh", 0, "", {"define O,1"}});
        int u = zu_baseed_insertbasic();
        zu_twbtexteditor *old = zu_baseed_getindexedbasic(u);
        zu_twbtexteditor *stored = document(lines), *reference = document(lines);
        if (enciphered) {
            zu_baseed_basicsetpassword(password);
            zu_winbox_texteditorencrypt(stored, password);
            zu_winbox_texteditorencrypt(reference, password);
        }
        ptr_tbaseed.basic[u].document = stored;
        zu_winbox_texteditorfree(old);
        if (packed) zu_winbox_texteditorcrunch(stored, 2);
        zu_twbtexteditor *plain = document(lines);
        const std::string expected = buffer(plain);
        EXPECT_EQ(buildtext(u), expected) << "read";
        EXPECT_EQ(buildtext(u), expected) << "kept";
        zu_winbox_texteditorcrunch(reference, 2);
        ASSERT_EQ(stored->pack, reference->pack);
        ASSERT_EQ(stored->linesize, reference->linesize);
        if (reference->pack != 0) {
            EXPECT_EQ(memcmp(stored->ptrline, reference->ptrline, (size_t)reference->linesize), 0);
        }
        zu_baseed_basicsetflagrecompile(zu_baseed_getnamedbasicindex("dep.wxh"));
        EXPECT_EQ(zu_baseed_compilebasicdependency("u.wex"), includesdep ? 1 : 0);
        if (enciphered) {
            // Without the password the build reads the stored text.
            zu_baseed_basicsetpassword("");
            zu_winbox_texteditorcrunch(reference, 0);
            EXPECT_EQ(buildtext(u), buffer(reference)) << "password changed";
        } else if (!lines.empty()) {
            zu_winbox_texteditorsetline(stored, "changed in place", 0, 0, 0);
            zu_winbox_texteditorcrunch(stored, 2);
            zu_winbox_texteditorsetline(plain, "changed in place", 0, 0, 0);
            EXPECT_EQ(buildtext(u), buffer(plain)) << "changed in place";
        }
        zu_winbox_texteditorfree(plain);
        zu_winbox_texteditorfree(reference);
        zu_baseed_freeproject();
    }
    EXPECT_EQ(zu_baseed_basicbuildtext(0, nullptr), nullptr);
}

// A null base builds the level-"" units and stores nothing; the build
// leaves no memory file and puts the pack level back.
TEST_F(BaseedBuildTest, NullBaseBuildsCommonUnitsOnly)
{
    add({"all.wex", ZU_BASEED_BASICCOMPILE, "", unit("all", "1")});
    add({"one.wex", ZU_BASEED_BASICCOMPILE, "castle", unit("one", "2")});
    zu_sys_setpack(1);
    int files = ptr_tfileglobal.nbfilememory;
    std::string last;
    EXPECT_EQ(build(nullptr, &last), (tnames{"all.wex"}));
    EXPECT_EQ(last, "Operations done.");
    EXPECT_EQ(zu_sys_getpack(), 1);
    EXPECT_EQ(ptr_tfileglobal.nbfilememory, files);
    EXPECT_GT(objectsize("all.wex"), 0);
    EXPECT_EQ(objectsize("one.wex"), 0);
}

// Include lines find the project's units before any file of the same name
// on disk, and files no unit names on disk; the build leaves the memory
// files it found as they were and none of its own.
TEST_F(BaseedBuildTest, IncludesFindUnitsBeforeFilesOnDisk)
{
    const int C = ZU_BASEED_BASICCOMPILE;
    std::ofstream("lib.wxh") << "define LIB,999\n";
    std::ofstream("disk.wxh") << "define DISK,5\n";
    add({"LIB.wxh", 0, "", {"define LIB,7"}});
    add({"a.wex", C, "", unit("a", "LIB + DISK", {"include \"lib.wxh\"", "include \"disk.wxh\""})});
    add({"b.wex", C, "", unit("b", "2")});
    zu_filememory_directinstall("kept.tmp", "kept", 4);
    int files = ptr_tfileglobal.nbfilememory;
    zu_tbase *b = named("castle");
    std::string last;
    EXPECT_EQ(build(b, &last), (tnames{"a.wex", "b.wex"}));
    EXPECT_EQ(last, "Operations done.");
    EXPECT_EQ(run(b, "a"), 12);
    edit("LIB.wxh", {"define LIB,70"});
    EXPECT_EQ(build(b, &last), (tnames{"a.wex"}));
    EXPECT_EQ(run(b, "a"), 75);
    EXPECT_EQ(run(b, "b"), 2);
    EXPECT_EQ(ptr_tfileglobal.nbfilememory, files);
    void *kept = nullptr;
    int size = 0;
    zu_filememory_getbuffer("kept.tmp", &kept, &size);
    ASSERT_EQ(size, 4);
    EXPECT_EQ(std::string((const char *)kept, 4), "kept");
    zu_filememory_uninstall("kept.tmp");
    zu_base_free(b);
}

// Units renamed, added and deleted between builds are found by the names
// they have now, by the scan and by the include lines.
TEST_F(BaseedBuildTest, UnitsAreFoundByTheNamesTheyHaveNow)
{
    const int C = ZU_BASEED_BASICCOMPILE;
    add({"lib.wxh", 0, "", {"define LIB,1"}});
    add({"a.wex", C, "", unit("a", "LIB", {"include \"lib.wxh\""})});
    zu_tbase *b = named("castle");
    EXPECT_EQ(build(b), (tnames{"a.wex"}));
    EXPECT_EQ(run(b, "a"), 1);

    zu_winbox_texteditorsetname(zu_baseed_getindexedbasic(0), "old.wxh");
    add({"LIB.WXH", 0, "", {"define LIB,2"}});
    zu_baseed_basicsetflagrecompile(2);
    EXPECT_EQ(build(b), (tnames{"a.wex"}));
    EXPECT_EQ(run(b, "a"), 2);

    zu_baseed_deletebasic(0);
    edit("lib.wxh", {"define LIB,3"});
    EXPECT_EQ(build(b), (tnames{"a.wex"}));
    EXPECT_EQ(run(b, "a"), 3);
    zu_base_free(b);
}

// An autosave unit is read again from its file before the build: a text
// changed on disk is compiled, the same text is not.
TEST_F(BaseedBuildTest, AutosaveUnitsAreReadFromDisk)
{
    add({"disk.wex", ZU_BASEED_BASICCOMPILE | ZU_BASEED_BASICAUTOSAVE, "", unit("disk", "5")});
    auto save = [](const std::string &value) {
        std::string text;
        for (const std::string &l : unit("disk", value))
            text += (text.empty() ? "" : "\n") + l;
        std::ofstream("disk.wex", std::ios::binary) << text;
    };
    save("5");
    zu_tbase *b = named("castle");
    EXPECT_EQ(build(b), (tnames{"disk.wex"}));
    EXPECT_EQ(build(b), tnames{});
    save("55");
    EXPECT_EQ(build(b), (tnames{"disk.wex"}));
    EXPECT_EQ(run(b, "disk"), 55);
    zu_base_free(b);
}

// Re-reading a unit from its file: a text equal to the unit's leaves the
// unit's document, its packed bytes and its mark as they were; any other
// difference the document comparison sees (a line, a line count, a line's
// colour) replaces the document and marks the unit. A table of kept
// documents against file texts.
TEST_F(BaseedBuildTest, RereadKeepsAnEqualTextAndTakesAnyOther)
{
    const tlines text = unit("disk", "5");
    struct tcase {
        const char *name;
        tlines file;
        int colourline; // a line of the kept document given a colour, -1 none
        bool packed;    // the kept document packed as units are kept
        bool marked;    // the recompile mark before the re-read
        bool replaced;
    };
    tlines changedline = text, longer = text, shorter = text;
    changedline[2] = "n = 6";
    longer.push_back("rem more");
    shorter.pop_back();
    const tcase cases[] = {
        {"same text", text, -1, true, false, false},
        {"same text, marked already", text, -1, true, true, false},
        {"same text, kept unpacked", text, -1, false, false, false},
        {"a line changed", changedline, -1, true, false, true},
        {"a line more", longer, -1, true, false, true},
        {"a line less", shorter, -1, true, false, true},
        {"same text, a coloured line kept", text, 1, true, false, true},
    };
    for (bool kepttext : {false, true})
    for (const tcase &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (kepttext ? ", with the build's kept text" : ""));
        auto save = [](const tlines &lines) {
            std::string file;
            for (const std::string &l : lines)
                file += (file.empty() ? "" : "\n") + l;
            std::ofstream("disk.wex", std::ios::binary) << file;
            return file;
        };
        // The kept document as a first re-read makes it.
        int i = add({"disk.wex", ZU_BASEED_BASICCOMPILE | ZU_BASEED_BASICAUTOSAVE, "", {}});
        save(text);
        zu_baseed_basicimport(i);
        zu_baseed_basicresetflagrecompile(i);
        zu_twbtexteditor *kept = zu_baseed_getindexedbasic(i);
        if (c.colourline >= 0) {
            char *row = nullptr;
            int32_t colour = 0, picture = 0;
            zu_winbox_texteditorgetline(kept, &row, &colour, &picture, c.colourline);
            zu_winbox_texteditorsetline(kept, text[c.colourline].c_str(), colour + 3, picture, c.colourline);
            zu_winbox_texteditorcrunch(kept, 2);
        }
        if (kepttext) zu_baseed_basicbuildtext(i, nullptr);
        if (!c.packed) zu_winbox_texteditorcrunch(kept, 0);
        if (c.marked) zu_baseed_basicsetflagrecompile(i);
        const std::string file = save(c.file);
        const std::string before = kept->pack == 2 ? std::string(kept->ptrline, (size_t)kept->linesize) : "";
        zu_baseed_basicimport(i);
        zu_twbtexteditor *now = zu_baseed_getindexedbasic(i);
        EXPECT_EQ(now != kept, c.replaced);
        EXPECT_EQ(zu_baseed_basicgetflagrecompile(i) != 0, c.replaced || c.marked);
        EXPECT_EQ(now->pack, 2);
        if (!c.replaced && c.packed) {
            EXPECT_TRUE(std::string(now->ptrline, (size_t)now->linesize) == before);
        }
        void *bytes = nullptr;
        int32_t size = 0;
        zu_winbox_texteditorconverttobuffer(now, &bytes, &size);
        EXPECT_EQ(std::string(static_cast<const char *>(bytes), (size_t)size).substr(0, file.size()), file);
        zu_mem_dealloc(bytes);
        zu_baseed_freeproject();
    }
}

// What the build's kept text says of a document read from a file: when it
// says the same, the document comparison says so too, and it says so for
// every document read back unchanged. Seeded documents (long, empty, tab
// and case-changed lines, coloured lines) against their copies changed in
// one way or not at all.
TEST_F(BaseedBuildTest, KeptTextSaysSameOnlyForEqualDocuments)
{
    std::mt19937 random(651);
    const std::vector<std::string> pool = {"", "x = 1", "\tindented\tline", "include \"a.wxh\"", std::string(511, 'w'),
                                           "X = 1", "rem end"};
    int same = 0;
    for (int round = 0; round < 200; round++) {
        SCOPED_TRACE(round);
        tlines lines;
        for (int l = 1 + (int)(random() % 12); l > 0; l--)
            lines.push_back(pool[random() % pool.size()]);
        auto document = [](const tlines &text, int colourline) {
            zu_twbtexteditor *d = zu_winbox_texteditornew();
            zu_winbox_texteditorsetname(d, "u.wex");
            for (size_t l = 0; l < text.size(); l++)
                zu_winbox_texteditorinsertline(d, text[l].c_str(), (int)l == colourline ? 7 : -1, -1, -1);
            return d;
        };
        const int change = (int)(random() % 6);
        tlines other = lines;
        int colour = -1;
        std::string name = "u.wex";
        if (change == 1) other[random() % other.size()] += "!";
        if (change == 2) other.push_back("rem more");
        if (change == 3) other.pop_back();
        if (change == 4) colour = (int)(random() % other.size());
        if (change == 5) name = "U.wex";
        int i = zu_baseed_insertbasic();
        zu_twbtexteditor *old = zu_baseed_getindexedbasic(i);
        zu_baseed_setindexedbasic(i, document(lines, -1));
        zu_winbox_texteditorfree(old);
        zu_baseed_basicbuildtext(i, nullptr);
        zu_twbtexteditor *kept = zu_baseed_getindexedbasic(i), *fresh = document(other, colour);
        zu_winbox_texteditorsetname(fresh, name.c_str());
        zu_winbox_texteditorcrunch(fresh, 0);
        const bool said = zu_baseed_basicsametext(kept, fresh);
        zu_twbtexteditor *copy = document(lines, -1);
        const bool equal = zu_winbox_texteditorcmp(fresh, copy) == 0;
        if (said) {
            EXPECT_TRUE(equal) << "change " << change;
        }
        if (change == 0) {
            EXPECT_TRUE(said);
        }
        same += said ? 1 : 0;
        zu_winbox_texteditorfree(copy);
        zu_winbox_texteditorfree(fresh);
        zu_baseed_freeproject();
    }
    EXPECT_GT(same, 0);
    // A kept line holding a line feed reads as two lines of text.
    int i = zu_baseed_insertbasic();
    zu_twbtexteditor *kept = zu_baseed_getindexedbasic(i);
    zu_winbox_texteditorsetname(kept, "u.wex");
    for (const char *l : {"a\nb", "c"})
        zu_winbox_texteditorinsertline(kept, l, -1, -1, -1);
    zu_winbox_texteditorcrunch(kept, 2);
    zu_baseed_basicbuildtext(i, nullptr);
    zu_twbtexteditor *fresh = zu_winbox_texteditornew();
    zu_winbox_texteditorsetname(fresh, "u.wex");
    for (const char *l : {"a", "b"})
        zu_winbox_texteditorinsertline(fresh, l, -1, -1, -1);
    zu_winbox_texteditorcrunch(fresh, 0);
    EXPECT_FALSE(zu_baseed_basicsametext(kept, fresh));
    zu_winbox_texteditorfree(fresh);
}

// The dependency scan on its own: a unit including a changed unit through
// another is marked; a cycle ends.
TEST_F(BaseedBuildTest, DependencyScanFollowsIncludes)
{
    add({"top.wex", 0, "", {"include \"mid.wxh\""}});
    add({"mid.wxh", 0, "", {"rem x", "  INCLUDE \"low.wxh\""}});
    add({"low.wxh", 0, "", {"include \"top.wex\""}});
    add({"alone.wex", 0, "", {"include \"outside.wxh\""}});
    EXPECT_EQ(zu_baseed_compilebasicdependency("top.wex"), 0);
    EXPECT_EQ(zu_baseed_compilebasicdependency("nothere.wex"), 0);
    zu_baseed_basicsetflagrecompile(zu_baseed_getnamedbasicindex("low.wxh"));
    EXPECT_EQ(zu_baseed_compilebasicdependency("TOP.WEX"), 1);
    EXPECT_TRUE(marked("mid.wxh"));
    EXPECT_EQ(zu_baseed_compilebasicdependency("alone.wex"), 0);
}

// A long chain of units each including the two before: the scan visits
// each unit once per build instead of once per path.
TEST_F(BaseedBuildTest, SharedIncludesAreScannedOnce)
{
    const int n = 60;
    for (int i = 0; i < n; i++) {
        tlines text;
        if (i >= 1) text.push_back("include \"u" + std::to_string(i - 1) + ".wxh\"");
        if (i >= 2) text.push_back("include \"u" + std::to_string(i - 2) + ".wxh\"");
        add({"u" + std::to_string(i) + ".wxh", 0, "", text});
    }
    zu_baseed_basicsetflagrecompile(zu_baseed_getnamedbasicindex("u0.wxh"));
    // 2^60 paths: only a scan that remembers what it saw ends.
    EXPECT_EQ(zu_baseed_compilebasicdependency("u59.wxh"), 1);
    for (int i = 0; i < n; i++)
        EXPECT_TRUE(marked("u" + std::to_string(i) + ".wxh")) << i;
}

// The build packs the linked classes from where they lie instead of from a
// link file: the packed program and the line printed are those of packing
// the joined parts as a file, for every pack level, with the debug mode on
// and off, over parts of all sizes (empty ones among them).
TEST_F(BaseedBuildTest, PackedPartsEqualThePackedLinkFile)
{
    std::mt19937 random(65);
    auto bytes = [&](int n, bool repetitive) {
        std::string b;
        for (int i = 0; i < n; i++)
            b.push_back(repetitive ? (char)("VERSCLASdim v0,int"[i % 18] + (i / 4096) % 3) : (char)(random() & 0xFF));
        return b;
    };
    const std::vector<std::vector<std::string>> partsets = {
        {bytes(1, false)},
        {bytes(7, false), "", bytes(300, true)},
        {bytes(70000, true), bytes(90000, true), bytes(5, false)},
        {bytes(4096, false), bytes(200000, true)},
    };
    auto memory = [](const char *name) {
        void *p = nullptr;
        int n = 0;
        zu_filememory_getbuffer(name, &p, &n);
        return p == nullptr ? std::string() : std::string(static_cast<const char *>(p), (size_t)n);
    };
    const int savedpack = zu_sys_getpack(), saveddebug = zu_sys_getdebugmode();
    for (int debug : {0, 1})
        for (int level : {-1, 0, 1, 2, 3, 4, 5, 6})
            for (size_t set = 0; set < partsets.size(); set++) {
                SCOPED_TRACE("debug " + std::to_string(debug) + " level " + std::to_string(level) + " set " +
                             std::to_string(set));
                zu_sys_setdebugmode(debug);
                zu_sys_setpack(level);
                std::string joined;
                std::vector<const void *> parts;
                std::vector<int> sizes;
                for (const std::string &part : partsets[set]) {
                    joined += part;
                    parts.push_back(part.data());
                    sizes.push_back((int)part.size());
                }
                zu_filememory_directinstall("f7.tmp", joined.data(), (int)joined.size());
                zu_filememory_directcreate("plain.wxz");
                zu_wextools_packwxz("plain.wxz", "f7.tmp");
                const std::string plain = memory("plain.wxz"), plainline = zu_test_consollines(1).back();
                zu_filememory_uninstall("plain.wxz");
                zu_filememory_uninstall("f7.tmp");

                zu_filememory_directcreate("parts.wxz");
                int size = -1;
                uint8_t *packed =
                    zu_wextools_packwxzparts("parts.wxz", "f7.tmp", parts.data(), sizes.data(), (int)parts.size(), &size);
                zu_filememory_uninstall("parts.wxz");
                EXPECT_EQ(zu_test_consollines(1).back(), std::string(plainline).replace(plainline.find("plain"), 5, "parts"));
                std::string fast = packed == nullptr ? std::string() : std::string((const char *)packed, (size_t)size);
                EXPECT_EQ(size, (int)fast.size());
                EXPECT_TRUE(fast == plain) << fast.size() << " bytes against " << plain.size();
                if (packed != nullptr) zu_mem_dealloc(packed);
                if (level >= 0 && level <= 5 && !plain.empty()) {
                    // And it unpacks to the parts joined.
                    zu_filememory_directinstall("check.wxz", fast.data(), (int)fast.size());
                    tstr stored;
                    void *data = nullptr;
                    int n = 0;
                    zu_packfile_load("check.wxz", stored, &data, &n, "");
                    zu_filememory_uninstall("check.wxz");
                    EXPECT_STREQ(stored, "f7.tmp");
                    EXPECT_TRUE(data != nullptr && std::string((const char *)data, (size_t)n) == joined);
                    zu_mem_dealloc(data);
                }
            }
    zu_sys_setdebugmode(saveddebug);
    zu_sys_setpack(savedpack);
}

// The program of a build is the packed file of its linked units' object
// code, in the order of the units, named after the link file.
TEST_F(BaseedBuildTest, ProgramHoldsTheLinkedObjectCodeInOrder)
{
    const int C = ZU_BASEED_BASICCOMPILE;
    add({"b.wex", C, "", unit("b", "2")});
    add({"other.wex", C, "tower", unit("other", "3")});
    add({"a.wex", C, "castle", unit("a", "1")});
    zu_tbase *b = named("castle");
    std::string last;
    build(b, &last);
    ASSERT_EQ(last, "Operations done.");
    build(b, &last); // linked from stored code this time
    ASSERT_EQ(last, "Operations done.");
    const tlines lines = zu_test_consollines(2);
    const std::string head = "Packing:\"";
    ASSERT_EQ(lines[0].rfind(head, 0), 0u) << lines[0];
    const std::string linkname = lines[0].substr(head.size(), lines[0].find('"', head.size()) - head.size());
    std::string expected;
    for (const char *name : {"b.wex", "a.wex"}) {
        const tbaseedbasic &u = ptr_tbaseed.basic[zu_baseed_getnamedbasicindex(name)];
        expected.append((const char *)u.object, (size_t)u.objectsize);
    }
    int size = 0;
    uint8_t *program = nullptr;
    zu_base_getwxz(b, &size, &program);
    zu_filememory_directinstall("check.wxz", program, size);
    tstr stored;
    void *data = nullptr;
    int n = 0;
    zu_packfile_load("check.wxz", stored, &data, &n, "");
    zu_filememory_uninstall("check.wxz");
    EXPECT_EQ(linkname, stored);
    EXPECT_TRUE(data != nullptr && std::string((const char *)data, (size_t)n) == expected);
    zu_mem_dealloc(data);
    zu_base_free(b);
}

// Stored unpacked (no pack option laid down), the program a build of the
// base the last build served is written into the block the base holds when
// the units keep their sizes: only the changed units' code is copied. The
// program is byte for byte the one packed afresh from the units' code,
// whatever changed in between: code edited, code changed or replaced where
// it lies, the base's program replaced, another base built, the pack
// option set.
TEST_F(BaseedBuildTest, ProgramWrittenInPlaceIsTheFreshOne)
{
    const int C = ZU_BASEED_BASICCOMPILE;
    const int saveddebug = zu_sys_getdebugmode();
    zu_tfield *options = zu_sys_getfield();
    ASSERT_NE(options, nullptr);
    auto object = [](const char *name) -> tbaseedbasic & {
        return ptr_tbaseed.basic[zu_baseed_getnamedbasicindex(name)];
    };
    struct tcase {
        const char *name;
        std::function<void(zu_tbase *)> change;
        int inplace; // 1 written in place, 0 a new block, -1 either
        std::vector<std::pair<const char *, int>> runs;
        bool samesize = false; // b.wex's code keeps its size (so in place is right)
    };
    const tcase cases[] = {
        {"nothing changed", [](zu_tbase *) {}, 1, {{"a", 1}, {"b", 2}, {"c", 3}}},
        {"a unit marked changed, compiled to the same code",
         [](zu_tbase *) { zu_baseed_basicsetflagrecompile(zu_baseed_getnamedbasicindex("b.wex")); }, 1,
         {{"a", 1}, {"b", 2}, {"c", 3}}},
        {"a unit edited to code of the same size",
         [](zu_tbase *) { edit("b.wex", unit("b", "7")); }, 1, {{"a", 1}, {"b", 7}, {"c", 3}}, true},
        {"a unit edited to code of another size", [](zu_tbase *) { edit("b.wex", unit("b", "80 + 2")); }, 0,
         {{"a", 1}, {"b", 82}, {"c", 3}}},
        {"a unit's code changed where it lies and set again",
         [&](zu_tbase *) {
             tbaseedbasic &u = object("a.wex");
             u.object[u.objectsize / 2] ^= 0x5A;
             zu_baseed_basicsetobject(zu_baseed_getnamedbasicindex("a.wex"), u.objectsize, u.object);
         },
         0, {}},
        {"a unit's code replaced by other bytes at the same address, as a re-read does",
         [&](zu_tbase *) {
             tbaseedbasic &u = object("a.wex");
             std::string other((const char *)u.object, (size_t)u.objectsize);
             for (char &ch : other)
                 ch = (char)(ch ^ 0x5A);
             zu_mem_dealloc(u.object);
             u.object = static_cast<uint8_t *>(zu_mem_copyalloc(other.data(), (int)other.size()));
         },
         1, {}},
        {"the base's program freed and another of its size set",
         [](zu_tbase *b) {
             int size = 0;
             zu_base_getwxz(b, &size, nullptr);
             zu_base_setwxz(b, 0, nullptr);
             auto *p = static_cast<uint8_t *>(zu_mem_alloc(size));
             memset(p, 0x55, (size_t)size);
             zu_base_setwxz(b, size, p);
         },
         -1, {{"a", 1}, {"b", 2}, {"c", 3}}},
        {"another base built in between",
         [](zu_tbase *) {
             zu_tbase *tower = named("tower");
             zu_baseed_compilebasic(tower);
             zu_base_free(tower);
         },
         0, {{"a", 1}, {"b", 2}, {"c", 3}}},
        {"the pack option set", [&](zu_tbase *) { zu_sys_setfield(options); }, 0, {{"a", 1}, {"b", 2}, {"c", 3}}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        zu_sys_setdebugmode(0);
        zu_sys_setfield(nullptr);
        // Temporary names of as many digits in both builds: the header,
        // which names the link file, keeps its size.
        tstr name = "";
        do
            zu_sys_getfiletmp(name);
        while (atoi(name + 1) % 1000 != 999);
        add({"a.wex", C, "", unit("a", "1")});
        add({"b.wex", C, "", unit("b", "2")});
        add({"c.wex", C, "castle", unit("c", "3")});
        zu_tbase *b = named("castle");
        std::string last;
        build(b, &last);
        ASSERT_EQ(last, "Operations done.");
        uint8_t *before = nullptr;
        zu_base_getwxz(b, nullptr, &before);
        const int bsize = object("b.wex").objectsize;
        c.change(b);
        build(b, &last);
        ASSERT_EQ(last, "Operations done.");
        if (c.samesize) {
            ASSERT_EQ(object("b.wex").objectsize, bsize) << "the edit changed the code's size";
        }
        const std::string line = zu_test_consollines(2)[0];
        const std::string linkname = line.substr(9, line.find('"', 9) - 9);
        int size = 0;
        uint8_t *program = nullptr;
        zu_base_getwxz(b, &size, &program);
        if (c.inplace >= 0) {
            EXPECT_EQ(program == before, c.inplace == 1);
        }
        std::vector<const void *> parts;
        std::vector<int> sizes;
        for (const char *name : {"a.wex", "b.wex", "c.wex"}) {
            parts.push_back(object(name).object);
            sizes.push_back(object(name).objectsize);
        }
        zu_filememory_directcreate("fresh.wxz");
        int freshsize = 0;
        uint8_t *fresh = zu_wextools_packwxzparts("fresh.wxz", linkname.c_str(), parts.data(), sizes.data(), 3, &freshsize);
        zu_filememory_uninstall("fresh.wxz");
        ASSERT_NE(fresh, nullptr);
        EXPECT_TRUE(size == freshsize && memcmp(program, fresh, (size_t)size) == 0) << "not the fresh program";
        zu_mem_dealloc(fresh);
        for (const auto &r : c.runs)
            EXPECT_EQ(run(b, r.first), r.second) << r.first;
        zu_base_free(b);
        zu_baseed_freeproject();
    }
    zu_sys_setfield(options);
    zu_sys_setdebugmode(saveddebug);
}

// The level built from the project plays: its class moves the hero one
// unit a frame and quits at frame 3.
TEST_F(BaseedBuildTest, BuiltLevelRunsInThePlayTest)
{
    static int turns;
    turns = 0;
    zu_platform_testturnhook([](int) {
        if (ptr_tbaseed.editmode == 2 && ++turns == 400) zu_platform_testkey(zu_testharness::KEYESCAPE, 1);
    });
    add({"basic/base.wxh", 0, "", {"define QUITAT,3"}});
    add({"basic/base.wex", ZU_BASEED_BASICCOMPILE, "play",
         {"include \"basic/base.wxh\"", "class base", "dim level,long", "dim hero,long", "dim pass,int",
          "dim frame,int", "dim x,float", "install:", "    pop level", "    pop pass", "    if pass, ==, 0",
          "        hero = zu_base_getnamedactor(level, \"string::hero\")", "    endif", "    end 0", "manage:",
          "    pop pass", "    if pass, >, 0", "        end 0", "    endif", "    frame = frame + 1",
          "    x = x + 1.0", "    zu_actor_setpos hero, x, 0.0, -100.0", "    if frame, >=, QUITAT",
          "        zu_base_setflagquit level, 5", "    endif", "    end 0"}});
    base = zu_testplay::level({}, {{"hero", "", 0.0f, 0.0f, -100.0f}});
    ASSERT_NE(base, nullptr);
    std::string last;
    build(base, &last);
    ASSERT_EQ(last, "Operations done.");
    zu_baseed_test(base);
    zu_platform_testturnhook(nullptr);
    zu_platform_testkey(zu_testharness::KEYESCAPE, 0);
    zu_driver_readinput();
    EXPECT_LT(turns, 400) << "the level did not quit";
    EXPECT_FLOAT_EQ(zu_base_getnamedactor(base, "hero")->pos[0], 3.0f);
}

} // namespace
