// Memory files: installing from any file, direct buffers, lookups by the
// oldest or newest of a name, and handles that outlive their memory file.
#include "zu_test.h"

#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_xarray.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <strings.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class MemoryFileTest : public ZuDriverTest {
  protected:
    fs::path dir, oldcwd;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        char name[] = "/tmp/zu_filememory_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        oldcwd = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override
    {
        for (int h = ptr_tfileglobal.nbfile - 1; h >= 0; h--)
            zu_file_close(h);
        while (ptr_tfileglobal.nbfilememory > 0)
            zu_filememory_uninstall(ptr_tfileglobal.filememory[0].name);
        fs::current_path(oldcwd);
        fs::remove_all(dir);
        ZuDriverTest::TearDown();
    }
};

std::string contents(const char *name)
{
    void *p;
    int n;
    zu_filememory_getbuffer(name, &p, &n);
    return p == nullptr ? std::string() : std::string((const char *)p, (size_t)n);
}

bool exists(const char *name)
{
    for (int i = 0; i < ptr_tfileglobal.nbfilememory; i++)
        if (strcasecmp(ptr_tfileglobal.filememory[i].name, name) == 0) return true;
    return false;
}

std::string readall(const char *name)
{
    int h;
    zu_file_open(name, &h, 1);
    std::string s((size_t)zu_file_getsize(name), 0);
    zu_file_read(h, s.data(), (int)s.size());
    zu_file_close(h);
    return s;
}

TEST_F(MemoryFileTest, InstallCopiesWhatTheNameOpens)
{
    std::ofstream("disk.txt") << "from disk";
    zu_filememory_install("disk.txt");
    EXPECT_EQ(contents("disk.txt"), "from disk");
    // It hides the disk file for reading and writing until uninstalled.
    int h;
    zu_file_open("disk.txt", &h, 0);
    zu_file_write(h, "FROM", 4);
    zu_file_close(h);
    EXPECT_EQ(readall("disk.txt"), "FROM disk");
    zu_filememory_uninstall("disk.txt");
    EXPECT_EQ(readall("disk.txt"), "from disk");
    // Missing and empty files make no memory file.
    std::ofstream("empty.txt").close();
    zu_filememory_install("empty.txt");
    zu_filememory_install("missing.txt");
    EXPECT_EQ(ptr_tfileglobal.nbfilememory, 0);
    void *p = &p;
    int n = 5;
    zu_filememory_getbuffer("missing.txt", &p, &n);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(n, 0);
}

TEST_F(MemoryFileTest, EmptyMemoryFileCountsAsMissingYetOpens)
{
    zu_filememory_directinstall("zero", "x", 0);
    EXPECT_EQ(zu_file_getsize("zero"), 0);
    int h;
    zu_file_open("zero", &h, 1);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(ptr_tfileglobal.file[h].kind, ZU_FILE_MEMORY);
    zu_file_close(h);
}

TEST_F(MemoryFileTest, KillReopenAndWrite)
{
    for (bool direct : {true, false}) {
        if (direct) {
            zu_txarray *a = zu_filememory_directcreate("out.dat");
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(zu_xarray_getnbcell(a), 0);
        } else {
            zu_filememory_directinstall("out.dat", "old text to be replaced", 23);
        }
        zu_file_kill("out.dat");
        EXPECT_EQ(contents("out.dat"), "");
        int h;
        zu_file_open("out.dat", &h, 0);
        char hundred[100];
        memset(hundred, 'h', sizeof hundred);
        zu_file_write(h, hundred, 100);
        zu_file_close(h);
        EXPECT_EQ(contents("out.dat"), std::string(100, 'h'));
        EXPECT_FALSE(fs::exists("out.dat"));
        zu_filememory_uninstall("out.dat");
    }
}

TEST_F(MemoryFileTest, InstallingTwiceMakesTwo)
{
    zu_filememory_directinstall("twice", "first", 5);
    zu_filememory_install("twice"); // a copy of the first
    EXPECT_EQ(ptr_tfileglobal.nbfilememory, 2);
    int h;
    zu_file_open("twice", &h, 0);
    zu_file_write(h, "SECOND", 6);
    zu_file_close(h);
    EXPECT_EQ(contents("twice"), "first");
    zu_filememory_uninstall("twice");
    EXPECT_EQ(ptr_tfileglobal.nbfilememory, 1);
    EXPECT_EQ(contents("twice"), "SECOND");
    EXPECT_EQ(readall("twice"), "SECOND");
}

// A source of memory files, mounted when first wanted, against the same
// files all mounted when the source is set: after any mix of lookups,
// opens, writes, kills, installs and removals under names it holds (in
// any letter case) or not, every operation answers the same and the files
// left, once the mounted ones are removed by name, are the same.
namespace held {
struct tfile {
    const char *name;
    const char *bytes;
};
// Two under one name (told apart by letter case only), one empty.
const tfile files[] = {{"a.wex", "first a"}, {"b.wxh", "bee"}, {"A.WEX", "second a"}, {"unit.wex", ""}};
bool given[std::size(files)];
std::vector<std::string> mounted;
void give(const char *name)
{
    for (size_t k = 0; k < std::size(files); k++)
        if (!given[k] && strcasecmp(files[k].name, name) == 0) {
            given[k] = true;
            zu_filememory_directinstall(files[k].name, files[k].bytes, (int)strlen(files[k].bytes));
            mounted.push_back(files[k].name);
        }
}
} // namespace held

// The memory files, in their order among those of the same name (which
// is all that lookups by name can see).
std::string memoryfiles()
{
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < ptr_tfileglobal.nbfilememory; i++) {
        const tfilememory &m = ptr_tfileglobal.filememory[i];
        std::string folded = m.name;
        for (char &c : folded)
            c = (char)tolower((unsigned char)c);
        files.emplace_back(folded, std::string(m.name) + "=" +
                                       std::string((const char *)zu_xarray_getptrcell(m.contents),
                                                   (size_t)zu_xarray_getnbcell(m.contents)));
    }
    std::stable_sort(files.begin(), files.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::string all;
    for (const auto &file : files)
        all += file.second + ";";
    return all;
}

TEST_F(MemoryFileTest, SourceMountedWhenWantedActsAsMountedAtOnce)
{
    const char *names[] = {"a.wex", "A.wex", "b.wxh", "B.WXH", "unit.wex", "other.tmp", "x"};
    for (unsigned seed = 1; seed <= 40; seed++) {
        std::string log[2], left[2];
        for (int lazy = 0; lazy < 2; lazy++) {
            std::mt19937 random(seed);
            // Files there before, one under a held name.
            zu_filememory_directinstall("a.wex", "before", 6);
            zu_filememory_directinstall("other.tmp", "tmp", 3);
            std::fill(std::begin(held::given), std::end(held::given), false);
            held::mounted.clear();
            if (lazy) {
                zu_filememory_setsource(held::give);
            } else {
                for (const held::tfile &f : held::files)
                    held::give(f.name);
            }
            std::string &out = log[lazy];
            for (int step = 0; step < 12; step++) {
                const char *name = names[random() % std::size(names)];
                int h = -1;
                switch (random() % 7) {
                case 0:
                    zu_filememory_directinstall(name, "new", 3);
                    break;
                case 1:
                    zu_filememory_uninstall(name);
                    break;
                case 2:
                    out += std::to_string(zu_file_getsize(name)) + ",";
                    break;
                case 3:
                    out += readall(name) + ",";
                    break;
                case 4:
                    zu_file_kill(name);
                    break;
                case 5:
                    out += contents(name) + ",";
                    break;
                default:
                    zu_file_open(name, &h, 0);
                    zu_file_write(h, "written", 7);
                    zu_file_close(h);
                    break;
                }
            }
            if (lazy) zu_filememory_setsource(nullptr);
            // Removed as the build removes its units' texts: by name.
            for (const held::tfile &f : held::files)
                if (!lazy || std::find(held::mounted.begin(), held::mounted.end(), f.name) != held::mounted.end())
                    zu_filememory_uninstall(f.name);
            left[lazy] = memoryfiles();
            while (ptr_tfileglobal.nbfilememory > 0)
                zu_filememory_uninstall(ptr_tfileglobal.filememory[0].name);
            for (const auto &file : fs::directory_iterator(dir))
                fs::remove_all(file.path());
        }
        EXPECT_EQ(log[1], log[0]) << "seed " << seed;
        EXPECT_EQ(left[1], left[0]) << "seed " << seed;
    }
}

// Many memory files, some names told apart only by letter case (folded:
// A-Z only), by bytes past 127 (never folded) or by length: every lookup
// the layer makes (size, opening the newest, buffer and removal of the
// oldest, the build tools' and packs' own checks through the file they
// reach) finds the file a plain walk over the names finds, also after
// files in the middle went and the rest moved down.
TEST_F(MemoryFileTest, ManyFilesFoundByNameAsAWalkFindsThem)
{
    std::vector<std::string> names;
    for (int i = 0; i < 240; i++)
        names.push_back("basic/unit" + std::to_string(i) + ".wex");
    const std::string longest(511, 'q');
    for (std::string n : {"Basic/UNIT7.wex", "basic/unit7.WEX", "\xC9t\xC9.wex", "\xE9t\xE9.wex", "\xC9T\xC9.WEX",
                          "basic/unit1", "basic/unit1.wex.", "z", "Z"})
        names.push_back(n);
    names.push_back(longest);
    names.push_back(longest + "tail"); // kept as its first 511 bytes
    std::vector<std::string> held, bytes;
    auto fold = [](std::string s) {
        if (s.size() > 511) s.resize(511);
        for (char &c : s)
            if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
        return s;
    };
    for (size_t i = 0; i < names.size(); i++) {
        std::string b = "#" + std::to_string(i);
        zu_filememory_directinstall(names[i].c_str(), b.data(), (int)b.size());
        held.push_back(names[i].size() > 511 ? names[i].substr(0, 511) : names[i]);
        bytes.push_back(b);
    }
    // The walk the layer made before: the first or last stored name equal
    // to the asked one, bytes folded, a name past 511 bytes never equal.
    auto walk = [&](const std::string &name, bool newest) {
        int found = -1;
        for (int i = 0; i < (int)held.size(); i++)
            if (name.size() <= 511 && fold(held[i]) == fold(name) && (found < 0 || newest)) found = i;
        return found;
    };
    std::vector<std::string> asked = names;
    for (std::string n : {"BASIC/UNIT7.WEX", "basic/unit239.wex", "basic/unit240.wex", "\xE9T\xE9.WEX", "\xC9t\xE9.wex",
                          "basic/unit1.wex", "y", "", "basic/unit7.wex "})
        asked.push_back(n);
    asked.push_back(longest + "tail");
    asked.push_back(std::string(510, 'q'));
    auto check = [&](const char *when) {
        for (const std::string &n : asked) {
            SCOPED_TRACE(std::string(when) + " asking " + n.substr(0, 40));
            int oldest = walk(n, false), newest = walk(n, true);
            EXPECT_EQ(zu_file_getsize(n.c_str()), oldest < 0 ? 0 : (int)bytes[oldest].size());
            EXPECT_EQ(contents(n.c_str()), oldest < 0 ? "" : bytes[oldest]);
            int h = -1;
            zu_file_open(n.c_str(), &h, 1);
            if (newest < 0) {
                EXPECT_EQ(h, -1);
                continue;
            }
            ASSERT_GE(h, 0);
            std::string got(16, 0);
            got.resize((size_t)zu_file_read(h, got.data(), (int)got.size()));
            zu_file_close(h);
            EXPECT_EQ(got, bytes[newest]);
        }
    };
    check("all held");
    // Removals from the front, the middle and the back, by names in other
    // letter cases: the oldest of each goes.
    for (std::string n : {"BASIC/unit0.wex", "basic/UNIT7.WEX", "basic/unit120.wex", "Z", "\xC9T\xC9.wex"}) {
        int i = walk(n, false);
        ASSERT_GE(i, 0) << n;
        zu_filememory_uninstall(n.c_str());
        held.erase(held.begin() + i);
        bytes.erase(bytes.begin() + i);
        ASSERT_EQ(ptr_tfileglobal.nbfilememory, (int)held.size());
    }
    check("some removed");
    // Writes reach the newest of a name, over its first bytes, as they did.
    int h = -1;
    zu_file_open("basic/unit7.wex", &h, 0);
    zu_file_write(h, "new", 3);
    zu_file_close(h);
    int newest = walk("basic/unit7.wex", true);
    bytes[newest].replace(0, 3, "new");
    check("one written");
}

// Handles refer to memory files by index: removing one must not leave a
// handle reading another file, and emptying one must not let a handle read
// past its bytes.
TEST_F(MemoryFileTest, HandlesOutlivingTheirMemoryFile)
{
    zu_filememory_directinstall("one", "1111", 4);
    zu_filememory_directinstall("two", "2222", 4);
    int h1, h2;
    zu_file_open("one", &h1, 1);
    zu_file_open("two", &h2, 1);
    zu_filememory_uninstall("one");
    char b[8] = {};
    EXPECT_EQ(zu_file_read(h1, b, 4), 0);
    EXPECT_EQ(zu_file_error, -1);
    EXPECT_EQ(zu_file_read(h2, b, 4), 4);
    EXPECT_STREQ(b, "2222");
    zu_file_close(h1);
    EXPECT_EQ(zu_file_error, -1);

    zu_file_seek(h2, 0, 0);
    zu_file_kill("two");
    memset(b, 0, sizeof b);
    EXPECT_EQ(zu_file_read(h2, b, 4), 0);
    EXPECT_EQ(zu_file_error, -1);
    EXPECT_STREQ(b, "");
    zu_file_close(h2);
}

TEST_F(MemoryFileTest, Bindings)
{
    zu_filememory_directinstall("bound", "abcdef", 6);
    zu_twex *c = zu_testcall("game", "zu_filememory_getbuffer",
                             {zu_teststring("string::bound"), zu_testregister('a', 3), zu_testregister('d', 4)});
    zu_filememory_ginstall(c);
    zu_wex_callengine(c, 0);
    void *p;
    int n;
    zu_filememory_getbuffer("bound", &p, &n);
    EXPECT_EQ(zu_testregistervalue(11), zu_addr32(p));
    EXPECT_EQ((int)zu_testregistervalue(12), 6);
    zu_wex_free(c);

    c = zu_testcall("game", "zu_filememory_directcreate", {zu_teststring("string::made")});
    zu_filememory_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    EXPECT_TRUE(exists("made"));
    zu_wex_free(c);

    c = zu_testcall("game", "zu_filememory_uninstall", {zu_teststring("string::bound")});
    zu_filememory_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_FALSE(exists("bound"));
    zu_wex_free(c);

    c = zu_testcall("game", "zu_filememory_ginstall", {zu_testpointer(nullptr)});
    zu_filememory_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
    zu_wex_free(c);
}

} // namespace
