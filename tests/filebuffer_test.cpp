// The in-program pack linked into the program: mounted the way the kernel
// mounts it, every picture it must hold loads, plain, at a sane size; the
// fonts are grids of 16 x 6 cells with a glyph in every printable cell.
#include "zu_test.h"

#include "zu_bitmap.h"
#include "zu_filememory.h"
#include "zu_filevirtual.h"
#include "zu_velkoran.h"

#include <cstring>
#include <string>

namespace {

// Each test gets the pack mounted afresh and unmounted afterwards, so no test depends on what
// another one loaded.
class FileBufferTest : public ZuDriverTest {
  protected:
    zu_tfilevirtual *pack = nullptr;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        // The order matters: the pack's bytes first become a memory file under a name, and the
        // insert then opens the pack by that same name. TearDown undoes the steps in reverse, so
        // the pack is deleted while the memory file under it still exists.
        zu_filevirtual_install();
        zu_filememory_directinstall("velkoran_filebuffer.dsk", zu_velkoran_getfilebufferpointer(),
                                    zu_velkoran_getfilebuffersize());
        pack = zu_filevirtual_insert("velkoran_filebuffer.dsk", 0);
    }
    void TearDown() override
    {
        zu_filevirtual_delete(pack);
        zu_filememory_uninstall("velkoran_filebuffer.dsk");
        zu_filevirtual_uninstall();
        ZuDriverTest::TearDown();
    }
};

const char *const names[31] = {
    "winbox/button.vkp",
    "winbox/buttondown.vkp",
    "winbox/buttonleft.vkp",
    "winbox/buttonright.vkp",
    "winbox/buttonup.vkp",
    "winbox/checkbox.vkp",
    "winbox/colorpck.vkp",
    "winbox/cursor.vkp",
    "winbox/droplist.vkp",
    "winbox/font_velkoranbold.vkp",
    "winbox/font_velkoranlow.vkp",
    "winbox/font_velkoranmonospaced.vkp",
    "winbox/font_velkoranproportional.vkp",
    "winbox/hcursor.vkp",
    "winbox/hscroller.vkp",
    "winbox/icons.vkp",
    "winbox/logovelkoran.vkp",
    "winbox/mainmenu.vkp",
    "winbox/progressbar.vkp",
    "winbox/slider.vkp",
    "winbox/spinner.vkp",
    "splashscreen.vkp",
    "winbox/submenuselect.vkp",
    "winbox/togglebutton.vkp",
    "winbox/vcursor.vkp",
    "winbox/vscroller.vkp",
    "winbox/winbackground.vkp",
    "winbox/winborderbottom.vkp",
    "winbox/winborderleft.vkp",
    "winbox/winborderright.vkp",
    "winbox/winbutton.vkp",
};

TEST_F(FileBufferTest, EveryPictureLoadsPlain)
{
    ASSERT_NE(pack, nullptr);
    // Must equal the length of names. A picture added to the pack needs its entry in that list
    // too, or it would go untested.
    EXPECT_EQ(zu_filevirtual_getnbfile(pack), 31);
    for (const char *name : names) {
        SCOPED_TRACE(name);
        zu_tbitmap *b = zu_bitmap_load(name);
        ASSERT_NE(b, nullptr);
        // A picture keeps the name it was drawn under, without the folder.
        const char *base = strrchr(name, '/') != nullptr ? strrchr(name, '/') + 1 : name;
        // The last 4 characters, ".vkp", are cut off: "winbox/button.vkp" gives the base
        // "button.vkp" and then "button".
        EXPECT_EQ(std::string(base, strlen(base) - 4), b->name);
        EXPECT_EQ(b->crunch, 0);
        EXPECT_TRUE(b->bitpixel == 8 || b->bitpixel == 16);
        EXPECT_GE(b->sizex, 1);
        EXPECT_LE(b->sizex, 512);
        EXPECT_GE(b->sizey, 1);
        EXPECT_LE(b->sizey, 512);
        // The stored byte size must agree with the dimensions and depth of the same picture.
        EXPECT_EQ(b->size, zu_bitmap_calculatepixelsize(b->sizex, b->sizey, b->bitpixel));
        zu_bitmap_free(b);
    }
    // Sizes the toolkit relies on.
    zu_tbitmap *icons = zu_bitmap_load("winbox/icons.vkp"), *bar = zu_bitmap_load("winbox/progressbar.vkp");
    // Neither remainder can be negative for a real size, so the sum is 0 only when both width and
    // height are multiples of 24.
    EXPECT_EQ(icons->sizex % 24 + icons->sizey % 24, 0);
    // Together with the check above this fixes the width at exactly 480, that is 20 icons of 24
    // pixels in a row.
    EXPECT_EQ(icons->sizex / 24, 20);
    EXPECT_EQ(bar->sizex, 3);
    EXPECT_EQ(bar->sizey, 16);
    zu_bitmap_free(icons);
    zu_bitmap_free(bar);
}

TEST_F(FileBufferTest, FontsAreGridsOfGlyphs)
{
    // Cell sizes differ per font, but the grid does not: 4 x 6 cells make a 64 x 36 picture, 8 x
    // 12 cells one of 128 x 72.
    struct font {
        const char *name;
        int cellx, celly;
    } fonts[] = {{"winbox/font_velkoranlow.vkp", 4, 6},
                 {"winbox/font_velkoranmonospaced.vkp", 8, 12},
                 {"winbox/font_velkoranproportional.vkp", 8, 12},
                 {"winbox/font_velkoranbold.vkp", 8, 12}};
    for (const font &f : fonts) {
        SCOPED_TRACE(f.name);
        zu_tbitmap *b = zu_bitmap_load(f.name);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->sizex, 16 * f.cellx);
        ASSERT_EQ(b->sizey, 6 * f.celly);
        // Codes 32 to 126 fill 95 of the 96 cells; the last cell is left unchecked.
        for (int code = 32; code < 127; code++) {
            // Cells run left to right, then down, from the space. For 'A', code 65, the index is
            // 33: column 1, row 2, so with 8 x 12 cells x0 is 8 and y0 is 24.
            int x0 = (code - 32) % 16 * f.cellx, y0 = (code - 32) / 16 * f.celly, inked = 0;
            for (int y = 0; y < f.celly; y++)
                for (int x = 0; x < f.cellx; x++) {
                    int a = 0, r = 0, g = 0, bl = 0;
                    zu_bitmap_getpixel(b, x0 + x, y0 + y, &a, &r, &g, &bl);
                    // Only pixels whose a is above 15 count, so a nearly empty one does not pass
                    // for part of a glyph.
                    inked += a > 15;
                }
            // Works both ways: the space must have no inked pixel, and every other code at least
            // one.
            EXPECT_EQ(inked > 0, code != 32) << "code " << code;
        }
        zu_bitmap_free(b);
    }
}

} // namespace
