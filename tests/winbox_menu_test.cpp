// Menus: codes, dedup and the cut titles, pop-ups driven by presses, the
// screen bar's paging.
#include "zu_testwinbox.h"

#include <vector>

namespace {

using WinboxMenuTest = ZuWinboxTest;

TEST_P(WinboxMenuTest, CodesDedupAndLongTitles)
{
    zu_twinboxmenu *m = zu_winbox_createmenu();
    zu_winbox_addmenu(m, "File", "Open");
    zu_winbox_addmenu(m, "FILE", "open");
    zu_winbox_addmenu(m, "File", ZU_WINBOX_MENUSEPARATOR);
    zu_winbox_addmenu(m, "File", ZU_WINBOX_MENUSEPARATOR);
    zu_winbox_addmenu(m, "File", "Quit");
    zu_winbox_addmenu(m, "Edit", "Copy");
    // A title longer than 14 characters is stored cut and found again by
    // its full name, so it is not added twice.
    zu_winbox_addmenu(m, "Seventeen chars!!", "One");
    zu_winbox_addmenu(m, "Seventeen chars!!", "Two");
    ASSERT_EQ(m->nbtitle, 3);
    EXPECT_EQ(m->title[0].nbitem, 4);
    EXPECT_STREQ(m->title[2].name, "Seventeen char");
    EXPECT_EQ(m->title[2].nbitem, 2);
    const struct {
        const char *title, *item;
        int code;
    } codes[] = {
        {"File", "Open", 1},
        {"file", "QUIT", 4},
        {"File", "", 0},
        {"Edit", "Copy", 257},
        {"Edit", "Paste", -1},
        {"Help", "", -1},
        {"Seventeen chars!!", "Two", 514},
    };
    for (const auto &c : codes)
        EXPECT_EQ(zu_winbox_getmenu(m, c.title, c.item), c.code) << c.title << "/" << c.item;
    zu_winbox_freemenu(m);
    zu_winbox_freemenu(nullptr);
    EXPECT_EQ(zu_winbox_getmenu(nullptr, "a", "b"), -1);
}

TEST_P(WinboxMenuTest, PopUpReturnsTheRowPressedAndPutsTheScreenBack)
{
    zu_twinboxmenu *m = zu_winbox_createmenu();
    zu_winbox_addmenu(m, "A", "first");
    zu_winbox_addmenu(m, "B", "one");
    zu_winbox_addmenu(m, "B", "two");
    zu_winbox_addmenu(m, "B", "more>");
    int fy = zu_winbox_getfontsizey(2);
    std::vector<uint16_t> before(static_cast<uint16_t *>(zu_screen_getbuffer()),
                                 static_cast<uint16_t *>(zu_screen_getbuffer()) + width * height);
    click(40 + 30, 50 + 10 + fy + 3);
    EXPECT_EQ(zu_winbox_rollmenu(m, 256, 40, 50), 2);
    // A press outside every row chooses nothing.
    click(40 + 200, 50 + 5);
    EXPECT_EQ(zu_winbox_rollmenu(m, 256, 40, 50), 0);
    const uint16_t *now = static_cast<uint16_t *>(zu_screen_getbuffer());
    int differ = 0, first = -1;
    for (size_t i = 0; i < before.size(); i++)
        if (before[i] != now[i]) {
            differ++;
            if (first < 0) first = (int)i;
        }
    EXPECT_EQ(differ, 0) << "first at " << first % width << "," << first / width;
    // Past the titles or a negative code: nothing pops up.
    EXPECT_EQ(zu_winbox_rollmenu(m, 512, 40, 50), 0);
    EXPECT_EQ(zu_winbox_rollmenu(m, -1, 40, 50), 0);
    EXPECT_FALSE(starved());
    zu_winbox_freemenu(m);
}

TEST_P(WinboxMenuTest, ScreenBarChoosesAndPagesOnlyWhenTitlesOverflow)
{
    zu_twinboxmenu *m = zu_winbox_createmenu();
    zu_winbox_addmenu(m, "File", "Open");
    zu_winbox_addmenu(m, "Edit", "Copy");
    ptr_twinbox.menupage = 0;
    zu_winbox_drawmenu(m);
    int fy = zu_winbox_getfontsizey(2), slot = zu_winbox_getfontsizex(2) * 7 + 3;
    // The second title's slot, then its first row.
    press(17 + slot + 5, 6);
    settle();
    release(17 + slot + 5, 6);
    click(17 + slot + 20, 18 + 10 + fy / 2);
    EXPECT_EQ(zu_winbox_menudynamic(m), 257);
    EXPECT_EQ(ptr_twinbox.menupage, 0);
    // A press below the bar gives nothing; the page still stays.
    click(100, 200);
    settle();
    zu_mouse_setleftbutton(1);
    EXPECT_EQ(zu_winbox_menudynamic(m), -1);
    EXPECT_EQ(ptr_twinbox.menupage, 0);
    EXPECT_FALSE(starved());
    zu_winbox_freemenu(m);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WinboxMenuTest, ZU_WINBOX_TEST_SIZES);

} // namespace
