// The file selector in a scratch folder tree: its entries, navigation
// that changes the working directory, the filter switched through "Type",
// and the extension given to a typed name.
#include "zu_testwinbox.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class WinboxFileselectTest : public ZuWinboxTest {
  protected:
    fs::path folder, previous;
    int wx = 0, wy = 10, ux = 0, uy = 0, fullx = 0, listx = 0;

    void SetUp() override
    {
        ZuWinboxTest::SetUp();
        char name[] = "/tmp/zu_fileselectXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = fs::canonical(name);
        previous = fs::current_path();
        write(folder / "a.bse", 1023);
        write(folder / "B2.BSE", 3000);
        write(folder / "b.txt", 2048);
        fs::create_directory(folder / "levels");
        write(folder / "levels" / "inner.bse", 5);
        fs::create_directory(folder / "sub");
        fs::current_path(folder);
        // On a narrow screen the right end of the window is shown, so that
        // "Select" and the close button can be pressed.
        place(std::min(10, width - 638 - 2 * ptr_twinbox.winborderleft->sizex - 2));
    }
    void place(int x)
    {
        int hx = ptr_twinbox.winborderleft->sizex, hy = ptr_twinbox.winbutton->sizey;
        fullx = 638 + 2 * hx;
        wx = x;
        ux = wx + hx;
        uy = wy + hy;
        // The list selector opens at the same place, 354 pixels wide.
        listx = wx + 354 + 2 * hx;
    }
    void TearDown() override
    {
        fs::current_path(previous);
        fs::remove_all(folder);
        ZuWinboxTest::TearDown();
    }
    static void write(const fs::path &name, int size)
    {
        std::ofstream(name, std::ios::binary) << std::string(size, 'x');
    }

    int rowx() const { return std::max(ux + 7 + 20, 5); }
    // Each press waits two passes: the dialog takes no press held when
    // it opens.
    void clickrow(int i)
    {
        idle(2);
        click(rowx(), uy + 16 + 3 + 12 * i + 6);
    }
    void clicklistrow(int i)
    {
        idle(2);
        click(rowx(), uy + 4 + 3 + 12 * i + 6);
    }
    void closewindow()
    {
        idle(2);
        click(wx + fullx - ptr_twinbox.winbutton->sizex / 4, wy + 4);
    }
    // Typed into the input line, ended by Enter or else by the click on
    // "Select" itself.
    void typeselect(const std::string &text, bool enter = true)
    {
        idle(2);
        click(std::max(ux + 4 + 40, 5), uy + 386 + 8);
        type(text);
        if (enter) key(0x28);
        idle(4);
        click(ux + 564 + 12, uy + 386 + 8);
    }
    // The entries the open dialog offers, read from inside it.
    void readentries(std::vector<std::string> &entries)
    {
        idle(2);
        step([&entries] {
            entries.clear();
            for (int i = 0; i < zu_winbox_getnbselect(); i++) {
                tstr text;
                zu_winbox_getselect(i, nullptr, text, nullptr);
                entries.push_back(text);
            }
        });
    }
    std::string choose(const char *extensions)
    {
        tstr name = "junk";
        zu_winbox_fileselect("Open", extensions, name, wx, wy);
        return name;
    }
};

std::string entry(const std::string &label, const std::string &word)
{
    std::string text = label + " ";
    text.resize(std::max<size_t>(60, text.size()), ' ');
    return text + word;
}

// Sorted: the three navigation entries, the files of the filter with their
// size in whole Ko, the directories and the volume.
TEST_P(WinboxFileselectTest, ListsNavigationFilesDirectoriesAndVolumes)
{
    std::vector<uint16_t> before(static_cast<const uint16_t *>(zu_screen_getbuffer()),
                                 static_cast<const uint16_t *>(zu_screen_getbuffer()) + width * height);
    std::vector<std::string> entries;
    readentries(entries);
    clickrow(3);
    EXPECT_EQ(choose("bse,*"), "a.bse");
    const std::vector<std::string> expected = {
        entry(" < \\>", "Root"),       entry(" <..>", "Parent"), entry(" [bse]", "Type"),
        entry("a.bse", "0 Ko"),        entry("B2.BSE", "2 Ko"),  entry("|D> levels", "Directory"),
        entry("|D> sub", "Directory"), entry("|V> /", "Volume"),
    };
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(zu_winbox_getnbselect(), 0);
    EXPECT_EQ(std::vector<uint16_t>(static_cast<const uint16_t *>(zu_screen_getbuffer()),
                                    static_cast<const uint16_t *>(zu_screen_getbuffer()) + width * height),
              before);
    EXPECT_FALSE(starved());
}

// Navigation rows change the working directory and list again; a file row
// answers its bare name, relative to where the dialog was left.
TEST_P(WinboxFileselectTest, NavigationChangesTheWorkingDirectory)
{
    const struct {
        const char *name;
        const char *start;
        std::vector<int> rows; // navigation rows, then the answer's row
        const char *answer;
        fs::path where;
    } cases[] = {
        {"directory", "", {5, 3}, "inner.bse", "levels"},
        {"parent", "levels", {1, 3}, "a.bse", ""},
        {"directory then parent", "", {6, 1, 4}, "B2.BSE", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::current_path(folder / c.start);
        for (int row : c.rows)
            clickrow(row);
        EXPECT_EQ(choose("bse"), c.answer);
        EXPECT_EQ(fs::current_path(), c.where.empty() ? folder : folder / c.where);
    }
    // Root goes to the volume's root; closing answers nothing.
    clickrow(0);
    closewindow();
    EXPECT_EQ(choose("bse"), "");
    EXPECT_EQ(fs::current_path(), fs::path("/"));
    EXPECT_FALSE(starved());
}

// "Type" offers the extension list in the list selector; the chosen filter
// lists its files and rules the typed names' extension; closing the list
// selector goes back to the first filter.
TEST_P(WinboxFileselectTest, TypeSwitchesTheFilterThroughTheListSelector)
{
    // The list selector's rows and "Select" both on the screen.
    if (width < 700) place(-300 - ptr_twinbox.winborderleft->sizex);
    std::vector<std::string> entries;
    clickrow(2);
    clicklistrow(1);
    readentries(entries);
    typeselect("notes.md");
    EXPECT_EQ(choose("bse,*"), "notes.md");
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries[2], entry(" [*]", "Type"));
    EXPECT_EQ(entries[3], entry("a.bse", "0 Ko"));
    EXPECT_EQ(entries[4], entry("b.txt", "2 Ko"));
    // Closing the list selector: back to "bse".
    clickrow(2);
    idle(2);
    click(listx - ptr_twinbox.winbutton->sizex / 4, wy + 4);
    typeselect("notes");
    EXPECT_EQ(choose("bse,*"), "notes.bse");
    EXPECT_FALSE(starved());
}

// A typed name gets the filter's extension: appended when it has none (its
// folder kept), in place of its last one otherwise; the filter's own
// extension in capitals stays, and so does any other extension of the list.
TEST_P(WinboxFileselectTest, TypedNamesGetTheFiltersExtension)
{
    const struct {
        const char *extensions, *typed, *answer;
    } cases[] = {
        {"bse", "new", "new.bse"},
        {"bse", "levels/new", "levels/new.bse"},
        {"x", "a.b.c", "a.b.x"},
        {"bse", "NAME.BSE", "NAME.BSE"},
        {"bse", "old.d/new", "old.d/new.bse"},
        {"*,bse", "any.thing", "any.thing"},
        {"scn,obj", "spider.obj", "spider.obj"},
        {"scn,obj", "levels/SPIDER.Obj", "levels/SPIDER.Obj"},
        {"scn,obj", "spider.txt", "spider.scn"},
        {"scn,obj", "spider", "spider.scn"},
        {"scn,*", "spider.obj", "spider.scn"},
    };
    for (const auto &c : cases) {
        typeselect(c.typed);
        EXPECT_EQ(choose(c.extensions), c.answer) << c.typed;
        EXPECT_EQ(fs::current_path(), folder);
    }
    EXPECT_FALSE(starved());
}

// The click on "Select" that ends the typing also selects: one click, no
// Enter first. A second click would never come, and the wait would starve.
TEST_P(WinboxFileselectTest, OneClickOnSelectTakesTheTypedName)
{
    typeselect("spider.obj", false);
    EXPECT_EQ(choose("scn,obj"), "spider.obj");
    EXPECT_EQ(zu_winbox_getnbselect(), 0);
    EXPECT_FALSE(starved());
}

// Unattended callers answer through the queue: taken as it is.
TEST_P(WinboxFileselectTest, QueuedAnswerIsTakenAsItIs)
{
    zu_winbox_pushanswer("chosen.wxx");
    EXPECT_EQ(choose("wex,wxx"), "chosen.wxx");
    EXPECT_EQ(zu_winbox_getnbselect(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WinboxFileselectTest, ZU_WINBOX_TEST_SIZES);

} // namespace
