// The toolkit's install from its skin: the palette, the skin pictures, the
// cursor and fonts, the failed install without the logo, uninstall putting
// back the volume and directory, icons and the script registrations.
#include "zu_testwinbox.h"

#include "zu_file.h"
#include "zu_filevirtual.h"
#include "zu_mouse.h"
#include "zu_wex.h"

#include <set>
#include <string>

namespace {

class WinboxInstallTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_test_installtoolkit();
    }
};

TEST_F(WinboxInstallTest, PaletteSkinCursorAndFontsComeWithTheInstall)
{
    ASSERT_EQ(zu_winbox_getcolor3(), 0xC618);
    const int packed[5] = {0x0000, 0x4208, 0x8410, 0xC618, 0xFFFF};
    const int grey[5] = {0, 64, 128, 192, 255};
    int (*const get[5])(void) = {zu_winbox_getcolor0, zu_winbox_getcolor1, zu_winbox_getcolor2, zu_winbox_getcolor3,
                                 zu_winbox_getcolor4};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(get[i](), packed[i]) << i;
        EXPECT_EQ(ptr_twinbox.color[i].alpha, 255) << i;
        EXPECT_EQ(ptr_twinbox.color[i].red, grey[i]) << i;
        EXPECT_EQ(ptr_twinbox.color[i].blue, grey[i]) << i;
    }
    // Every skin picture of the pack is there; the ones drawn on every
    // display are unpacked at once.
    zu_tbitmap *const *first = &ptr_twinbox.logo;
    for (int i = 0; i < 25; i++)
        EXPECT_NE(first[i], nullptr) << i;
    for (zu_tbitmap *plain : {ptr_twinbox.logo, ptr_twinbox.winbutton, ptr_twinbox.winborderleft,
                              ptr_twinbox.winborderright, ptr_twinbox.winborderbottom})
        EXPECT_EQ(zu_bitmap_getcrunch(plain), 0);
    EXPECT_EQ(ptr_twinbox.menupagestep, 2);
    ASSERT_NE(zu_mouse_getcursorbitmap(), nullptr);
    EXPECT_EQ(zu_mouse_getcursordrawtype(), 10);
    ASSERT_EQ(ptr_twinbox.nbfont, 4);
    EXPECT_EQ(zu_winbox_getnamedfont("FONT_VELKORANBOLD"), 3);
    EXPECT_STREQ(zu_winbox_getfontname(0), zu_bitmap_getname(ptr_twinbox.ptrfont[0].bitmap));
    EXPECT_EQ(zu_winbox_getnamedfont("nothing"), -1);
    EXPECT_EQ(zu_winbox_getfontname(4), nullptr);
}

TEST_F(WinboxInstallTest, WithoutTheLogoInstallFailsAndNothingOpens)
{
    zu_winbox_uninstall();
    EXPECT_EQ(zu_winbox_getcolor3(), 0);
    // No pack mounted: no skin.
    EXPECT_EQ(zu_winbox_install(), -1);
    EXPECT_FALSE(zu_winbox_isinstalled());
    EXPECT_EQ(zu_winbox_getcolor3(), 0);
    EXPECT_EQ(zu_winbox_windowcreate("w", zu_bitmap_create("c", 8, 8, 16), nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(zu_winbox_installprogress(-1, -1), nullptr);
    // The failed install's console blocks go with the uninstall (the leak
    // checker of the sanitizer build sees it otherwise), as do those of an
    // install over an earlier one.
    zu_winbox_uninstall();
    // No ring left: a line goes to the device's output alone.
    zu_winbox_printdirectconsol("after the uninstall", 0xF800);
    int colour = -1;
    zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 1, nullptr, &colour);
    EXPECT_EQ(colour, 0);
    EXPECT_EQ(zu_winbox_install(), -1);
    EXPECT_EQ(zu_winbox_install(), -1);
    EXPECT_EQ(zu_test_installtoolkit(), 0);
    EXPECT_EQ(zu_test_installtoolkit(), 0);
    EXPECT_EQ(ptr_twinbox.nbfont, 4);
}

TEST_F(WinboxInstallTest, UninstallPutsBackTheDirectoryOfTheInstall)
{
    char name[] = "/tmp/zu_winboxdirXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    tstr before, after;
    zu_file_getcurrentdirectory(before);
    zu_winbox_uninstall();
    zu_test_installtoolkit();
    ASSERT_EQ(zu_file_setcurrentdirectory(name), 0);
    zu_winbox_uninstall();
    zu_file_getcurrentdirectory(after);
    EXPECT_STREQ(after, before);
    rmdir(name);
    EXPECT_EQ(zu_mouse_getcursorbitmap(), nullptr);
    zu_test_installtoolkit();
}

TEST_F(WinboxInstallTest, IconsAreCutFromTheSheetInRowsOfTwenty)
{
    for (int id : {0, 21, 79}) {
        zu_tbitmap *icon = zu_winbox_createicon(id);
        ASSERT_NE(icon, nullptr);
        EXPECT_STREQ(zu_bitmap_getname(icon), "Icon");
        EXPECT_EQ(zu_bitmap_getsizex(icon), 24);
        EXPECT_EQ(zu_bitmap_getbitpixel(icon), 16);
        zu_tbitmap *sheet = zu_bitmap_copy(ptr_twinbox.icons);
        zu_bitmap_convert16(sheet);
        for (int y = 0; y < 24; y += 5)
            for (int x = 0; x < 24; x += 5)
                EXPECT_EQ(zu_bitmap_getrawpixel(icon, x, y),
                          zu_bitmap_getrawpixel(sheet, id % 20 * 24 + x, id / 20 * 24 + y))
                    << id << " " << x << "," << y;
        zu_bitmap_free(sheet);
        zu_bitmap_free(icon);
    }
}

TEST_F(WinboxInstallTest, RegistrationsComeFromOneListOfTheModulesOperations)
{
    std::set<std::string> names;
    int n = zu_winbox_getnbregistration(), built = 0;
    for (int i = 0; i < n; i++) {
        int b = 0;
        names.insert(zu_winbox_getregistration(i, &b));
        built += b;
    }
    EXPECT_EQ(n, 159);
    EXPECT_EQ(names.size(), 159u);
    EXPECT_EQ(names.count("zu_winbox_windowcreatedroplistrressource"), 1u);
    EXPECT_EQ(names.count("zu_winbox_windowcreatedroplistressource"), 0u);
    EXPECT_EQ(names.count("zu_winbox_floatmodify"), 0u);

    // A call bound through the list, and a null window reported.
    zu_twex *c = zu_testcall("game", "zu_winbox_getcolor3", {});
    zu_winbox_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0xC618);
    zu_wex_free(c);
    c = zu_testcall("dialog", "zu_winbox_windowgetposx", {zu_testpointer(nullptr)});
    zu_winbox_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    auto lines = zu_test_consollines(5);
    EXPECT_EQ(lines[0], "Wex execution error detected:");
    EXPECT_EQ(lines[1], "  Error WEX namespace:\"dialog\"");
    zu_wex_free(c);
    EXPECT_GT(built, 100);
}

} // namespace
