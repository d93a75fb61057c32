// Windows and controls on the screen: placement, the saved area put back
// exactly (also partly off the screen), the frame pieces, client drawing,
// control sizes, refusals and per-display drawing.
#include "zu_testwinbox.h"

#include <cstdio>
#include <vector>

namespace {

// Draws windows and controls into the screen buffer at several display sizes and compares pixels,
// copies of the whole buffer or checksums of a part with what is expected. The usual path is to
// create a window over a client bitmap, attach controls, display it, read the screen and kill it,
// which puts the covered area back. Position and saved area belong to the window, while skin, menu
// page and screen mode are shared by the tests, so a test that changes one of these sets it back
// or sets it before use. Windows that overlap have to be killed in reverse order of display.
class WinboxWindowTest : public ZuWinboxTest {
  protected:
    // A screen every pixel of which differs from its neighbours.
    void pattern()
    {
        // Horizontal neighbours differ by 7 and vertical ones by 131, so a saved area put back one
        // pixel off, or with a wrong row length, does not compare equal. On a plain background
        // such a slip would go unnoticed.
        uint16_t *s = static_cast<uint16_t *>(zu_screen_getbuffer());
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                s[y * width + x] = (uint16_t)(x * 7 + y * 131 + 5);
    }
    std::vector<uint16_t> screen()
    {
        // The vector is a copy of the pixels, so it keeps the old picture while later calls draw
        // into the same buffer.
        const uint16_t *s = static_cast<const uint16_t *>(zu_screen_getbuffer());
        return std::vector<uint16_t>(s, s + width * height);
    }
    // Units are doubled and two pixels added for the client size: 60 x 30 units give 122 x 62
    // pixels. x and y place the outer corner, frame included, and -1, -1 asks for a centred
    // window. Name and menu go to the bitmap maker as well as to the window.
    zu_twbwindow *window(int units_x, int units_y, int flag, int x, int y, zu_twinboxmenu *menu = nullptr,
                         const char *name = "Test")
    {
        return zu_winbox_windowcreate(
            name, zu_winbox_windowcreatebitmap(name, units_x, units_y, menu, 0x4208, 0x8410, 0xC618), menu, flag, x, y);
    }
    // Screen pixel at client x, y.
    uint16_t client(zu_twbwindow *w, int x, int y)
    {
        // Coordinates count from the client corner, inside the frame, and are not limited to the
        // client: x = -1 reads the left border.
        return zu_testscreenpixel(zu_winbox_windowgetuserposx(w) + x, zu_winbox_windowgetuserposy(w) + y);
    }
};

TEST_P(WinboxWindowTest, CentredWindowsSitOnTheScreenMiddleWithoutTheBorders)
{
    // 286 units give 2 * 286 + 2 = 574 pixels and 102 units give 206.
    zu_twbwindow *w = window(286, 102, 0, -1, -1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->sizex, 574);
    EXPECT_EQ(w->sizey, 206);
    EXPECT_EQ(w->headsizey, ptr_twinbox.winbutton->sizey);
    EXPECT_EQ(w->headsizex, ptr_twinbox.winborderleft->sizex);
    // The client alone is centred across, without the side borders, while the header height does
    // count downwards. On a screen narrower than the client the result is negative: a width of 320
    // gives (320 - 574) >> 1 = -127.
    EXPECT_EQ(w->posx, (width - 574) >> 1);
    EXPECT_EQ(w->posy, (height - 206 - w->headsizey) >> 1);
    zu_winbox_windowkill(w);

    // A 286 x 102 client picture on a 480 x 320 screen lies at 97 and
    // (320 - 102 - header) / 2: 99 with a 20-pixel header.
    if (width != 320) return;
    // This changes the mode for the whole program, so the call at the end of the test has to
    // switch it back before another test measures the screen.
    zu_screen_setmode(0, 0, 0, 1, "");
    ASSERT_EQ(zu_screen_getsizex(), 480);
    zu_tbitmap *b = zu_bitmap_create("c", 286, 102, 16);
    // The bitmap is made directly here, so its 286 x 102 pixels are the client size, with no
    // doubling and no two extra pixels: (480 - 286) / 2 = 97.
    w = zu_winbox_windowcreate("c", b, nullptr, 0, -1, -1);
    EXPECT_EQ(w->posx, 97);
    EXPECT_EQ(w->posy, (320 - 102 - w->headsizey) >> 1);
    zu_winbox_windowkill(w);
    zu_screen_setmode(0, 0, 0, 0, "");
}

TEST_P(WinboxWindowTest, KillPutsBackTheScreenExactlyWhereverTheWindowLies)
{
    struct place {
        int x, y, flag;
    };
    // The places cover a window cut at the left, at the top left corner, at the bottom right and
    // at the right edge, two that lie wholly off the screen, and two without a header.
    const place places[] = {{10, 30, 0},
                            {-50, 20, 0},
                            {-30, -15, 0},
                            {width - 60, height - 40, 0},
                            {width - 5, 10, 0},
                            {-200, -100, 0},
                            {width + 5, 0, 0},
                            {20, 20, zu_wbwindow_flagnoheader},
                            {-20, height - 10, zu_wbwindow_flagnoheader}};
    for (const place &p : places) {
        pattern();
        std::vector<uint16_t> before = screen();
        zu_twbwindow *w = window(60, 30, p.flag, p.x, p.y, zu_winbox_createmenu());
        ASSERT_NE(w, nullptr);
        zu_winbox_windowdisplay(w);
        // 122 is the client width of 60 units, so x = -200 ends at -78 and shows nothing. For the
        // places off the screen only the exact restore is checked, since display must leave the
        // picture alone there.
        bool visible = p.x < width && p.y < height && p.x + 122 > 0 && p.y + 80 > 0;
        if (visible) {
            EXPECT_NE(screen(), before) << p.x << "," << p.y;
        }
        zu_winbox_windowdisplay(w); // a second display puts the saved area back first
        zu_winbox_windowkill(w);
        // If the second display saved the screen without first removing the window, the kill would
        // put back a picture of the window itself and this comparison would fail.
        EXPECT_EQ(screen(), before) << p.x << "," << p.y << " flag " << p.flag;
    }
}

TEST_P(WinboxWindowTest, AWindowWithoutHeaderStillSavesTheBottomBorderRows)
{
    pattern();
    std::vector<uint16_t> before = screen();
    // 20 x 10 units give a client of 42 x 22 pixels. Without a header it starts right at 30, 40,
    // so the first row below it is 40 + 22.
    zu_twbwindow *w = window(20, 10, zu_wbwindow_flagnoheader, 30, 40);
    EXPECT_EQ(w->headsizex, 0);
    EXPECT_EQ(w->headsizey, 0);
    zu_winbox_windowdisplay(w);
    // Nothing is drawn below the client picture, but those rows are saved:
    // spoil them and the kill puts them back.
    uint16_t *s = static_cast<uint16_t *>(zu_screen_getbuffer());
    int bottom = ptr_twinbox.winborderbottom->sizey;
    for (int j = 0; j < bottom; j++)
        for (int i = 0; i < 42; i++) {
            // The first check proves that display left these rows alone. The value then written
            // stands out from the saved pixels, so the final comparison passes only if the kill
            // restores the rows.
            EXPECT_EQ(s[(40 + 22 + j) * width + 30 + i], before[(40 + 22 + j) * width + 30 + i]);
            s[(40 + 22 + j) * width + 30 + i] = 0x1234;
        }
    zu_winbox_windowkill(w);
    EXPECT_EQ(screen(), before);
}

TEST_P(WinboxWindowTest, SetPositionPutsBackTheOldPlaceAndSavesTheNew)
{
    pattern();
    std::vector<uint16_t> before = screen();
    zu_twbwindow *w = window(30, 20, 0, 10, 30);
    zu_winbox_windowdisplay(w);
    // The move has to restore the old area before the position changes. Were the old saved pixels
    // kept for the new place, the last kill would paste them at 100, 60.
    zu_winbox_windowsetpos(w, 100, 60);
    // Old place back, nothing drawn at the new one yet.
    EXPECT_EQ(screen(), before);
    zu_winbox_windowdisplay(w);
    // The saved copy is indexed with the outer position plus the header sizes, which is the same
    // screen point that client() reads at 5, 5.
    EXPECT_NE(client(w, 5, 5), before[(60 + w->headsizey + 5) * width + 100 + w->headsizex + 5]);
    zu_winbox_windowkill(w);
    EXPECT_EQ(screen(), before);
}

TEST_P(WinboxWindowTest, TheTitleIsDrawnOnlyWhenItFitsTheHeader)
{
    // Ten 8-pixel characters need a client wider than 85 plus the header
    // picture's width.
    int limit = 85 + ptr_twinbox.winbutton->sizex;
    // The two unit counts give the clients nearest the limit on either side. For a limit of 105
    // they are 51 and 53, so clients of 104 and 108 pixels; for 106 they are 52 and 53, so 106,
    // which still does not fit, and 108.
    for (int units : {(limit - 2) / 2, (limit + 1) / 2}) {
        zu_screen_clear();
        zu_twbwindow *plain = window(units, 10, 0, 0, 0, nullptr, "");
        zu_winbox_windowdisplay(plain);
        // Only the header strip is summed, 8 pixels wider than the client to take in the side
        // borders. Both windows have the same size and start from a cleared screen, so only the
        // title can make the sums differ.
        uint32_t without = zu_testscreenchecksum(0, 0, plain->sizex + 8, plain->headsizey);
        zu_winbox_windowkill(plain);
        zu_twbwindow *titled = window(units, 10, 0, 0, 0, nullptr, "ABCDEFGHIJ");
        zu_winbox_windowdisplay(titled);
        uint32_t with = zu_testscreenchecksum(0, 0, titled->sizex + 8, titled->headsizey);
        bool fits = 2 * units + 2 > limit;
        EXPECT_EQ(with != without, fits) << "client " << titled->sizex;
        zu_winbox_windowkill(titled);
    }
}

TEST_P(WinboxWindowTest, MenuPagesPastTheLastTitleStepBackOnEachDisplay)
{
    zu_twinboxmenu *menu = zu_winbox_createmenu();
    for (const char *t : {"File", "Edit", "View", "Help"})
        zu_winbox_addmenu(menu, t, "item");
    zu_twbwindow *w = window(100, 60, 0, 0, 0, menu);
    // With four titles and a step of 2, page 3 would start at title 6 and page 2 at title 4, both
    // past the last index 3. Page 1 starts at title 2 and stays. Each display steps back one page
    // only, hence 2, 1, 1.
    ptr_twinbox.menupage = 3;
    ptr_twinbox.menupagestep = 2;
    zu_winbox_windowdisplay(w);
    EXPECT_EQ(ptr_twinbox.menupage, 2);
    zu_winbox_windowdisplay(w);
    EXPECT_EQ(ptr_twinbox.menupage, 1);
    zu_winbox_windowdisplay(w);
    EXPECT_EQ(ptr_twinbox.menupage, 1);
    zu_winbox_windowkill(w);
    // The page is shared by all windows, so a value left here would shift the menu titles in a
    // later test.
    ptr_twinbox.menupage = 0;
}

TEST_P(WinboxWindowTest, ClientDrawingStaysInsideAndReadsBack)
{
    zu_twbwindow *w = window(40, 30, 0, 20, 20);
    zu_winbox_windowdisplay(w);
    // The box is opaque red, which is 0xF800 in the 16-bit 5-6-5 pixel format. Given the full
    // client size it fills up to sizex - 2 and sizey - 2, and the last column and row keep their
    // old colour, as the next checks demand.
    zu_winbox_windowdrawbox(w, 0, 0, w->sizex, w->sizey, 255, 255, 0, 0, 0, 255, 255, 255, 255);
    EXPECT_EQ(client(w, 0, 0), 0xF800);
    EXPECT_EQ(client(w, w->sizex - 2, w->sizey - 2), 0xF800);
    EXPECT_NE(client(w, w->sizex - 1, 5), 0xF800);
    EXPECT_NE(client(w, 5, w->sizey - 1), 0xF800);
    int r = -1, g = -1, b = -1;
    zu_winbox_windowgetpixel(w, 3, 3, &r, &g, &b);
    // A pixel keeps five bits of red, so 255 is stored as 31 and reads back as 31 * 8 = 0xF8, with
    // the low bits left at zero.
    EXPECT_EQ(r, 0xF8);
    // sizex is the first column outside the client. r still holds 0xF8 from the read before, so
    // the sum can be zero only if the call writes its results for an outside pixel too.
    zu_winbox_windowgetpixel(w, w->sizex, 3, &r, &g, &b);
    EXPECT_EQ(r + g + b, 0);
    // A pixel outside the client is not drawn.
    zu_winbox_windowdrawpixel(w, -1, 0, 255, 0, 0, 255, 0, 255, 255, 255, 255);
    // Column -1 belongs to the left border, which must not turn blue (0x001F). The same call at 1,
    // 1 then shows that the colour does arrive inside.
    EXPECT_NE(client(w, -1, 0), 0x001F);
    zu_winbox_windowdrawpixel(w, 1, 1, 255, 0, 0, 255, 0, 255, 255, 255, 255);
    EXPECT_EQ(client(w, 1, 1), 0x001F);
    zu_winbox_windowkill(w);
}

TEST_P(WinboxWindowTest, NullWindowsAnswerZeroAndDoNothing)
{
    EXPECT_EQ(zu_winbox_windowgetposx(nullptr), 0);
    EXPECT_EQ(zu_winbox_windowgetposy(nullptr), 0);
    EXPECT_EQ(zu_winbox_windowgetheadsizex(nullptr), 0);
    EXPECT_EQ(zu_winbox_windowgetheadsizey(nullptr), 0);
    EXPECT_EQ(zu_winbox_windowgetuserposx(nullptr), 0);
    EXPECT_EQ(zu_winbox_windowgetuserposy(nullptr), 0);
    // These three calls return nothing to compare, so the test passes if they return at all.
    zu_winbox_windowdisplay(nullptr);
    zu_winbox_windowkill(nullptr);
    zu_winbox_windowsetpos(nullptr, 1, 1);
    EXPECT_EQ(zu_winbox_windowcreate("x", nullptr, nullptr, 0, 0, 0), nullptr);
}

// Controls -------------------------------------------------------------------

TEST_P(WinboxWindowTest, ControlsTakeTheirSizesFromUnitsTextAndSkin)
{
    zu_twbwindow *w = window(200, 150, 0, 0, 0);
    // Controls work on these variables through the pointers given to them. Static storage outlives
    // the window, but it also carries values from one screen size to the next.
    static int32_t v = 0, lo = 0, hi = 10, cur = 0, tgt = 0, a = 0, r = 0, g = 0, b = 0;
    static char text[512] = "x";
    zu_winbox_windowcreatetextressource(w, "text", "ab", 1, 2, 0);
    zu_winbox_windowcreateboxressource(w, "box", "", 0, 0, -3, 5, 0);
    zu_winbox_windowcreatecheckboxressource(w, "check", "c", 0, 0, 0, 1, &v, 0);
    zu_winbox_windowcreateinvcheckboxressource(w, "invcheck", "c", 0, 0, 0, 1, &v, 0);
    zu_winbox_windowcreateintinputressource(w, "int", "", 0, 0, 5, 0, 9, &v, 0);
    zu_winbox_windowcreatecharinputressource(w, "char", "", 0, 0, 10, text, 0);
    zu_winbox_windowcreatelineressource(w, "line", "", 0, 0, 10, 0);
    zu_winbox_windowcreatecolorressource(w, "color", "", 0, 0, &a, &r, &g, &b, 0);
    zu_winbox_windowcreatehscrollerressource(w, "h", "", 0, 0, &lo, &hi, 2, &cur, &tgt, 0);
    zu_winbox_windowcreatevscrollerressource(w, "v", "", 0, 0, &lo, &hi, 2, &cur, &tgt, 0);
    zu_winbox_windowcreatebuttonressource(w, "button", "OK", nullptr, 0, 0, 0, 0, 0);
    zu_winbox_windowcreatetogglebuttonressource(w, "toggle", "On", 0, 0, 0, 1, &v, 0);
    zu_winbox_windowcreatesliderressource(w, "slider", "", 0, 0, 0, 10, &v, 0);
    zu_winbox_windowcreatespinnerressource(w, "spinner", "", 0, 0, 0, 10, &v, 0);
    zu_winbox_windowcreatedroplistressource(w, "drop", "", 0, 0, nullptr, 0);
    zu_winbox_windowcreatecustombuttonressource(w, "arrow", "", 0, 0, 2, 0);
    const int bw = ptr_twinbox.button->sizex;
    struct size {
        const char *name;
        int x, y;
    };
    // Text takes 8 pixels a character and 12 in height, and the input fields add 6 and 5: five
    // characters give 5 * 8 + 6 = 46 by 17. A box adds 4 to the doubled units and counts a
    // negative size as zero, so -3 gives 4 and 5 gives 14. The ordinary check box takes its size
    // from the skin, the inverse one is fixed at 14.
    const size sizes[] = {
        {"text", 16, 12},
        {"box", 4, 14},
        {"check", ptr_twinbox.checkbox->sizex, ptr_twinbox.checkbox->sizey},
        {"invcheck", 14, 14},
        {"int", 46, 17},
        {"char", 86, 17},
        {"line", 20, 4},
        {"color", 30, 16},
        {"h", 168, 22},
        {"v", 22, 168},
        {"button", 2 * 8 + bw + 3, 12 + 8},
        {"toggle", 2 * 8 + ptr_twinbox.togglebutton->sizex + 3, 20},
        {"slider", 64, ptr_twinbox.slider->sizey},
        {"spinner", ptr_twinbox.spinner->sizex, ptr_twinbox.spinner->sizey},
        {"drop", ptr_twinbox.droplist->sizex, ptr_twinbox.droplist->sizey},
        {"arrow", ptr_twinbox.buttonarrow[2]->sizex, ptr_twinbox.buttonarrow[2]->sizey},
    };
    for (const size &s : sizes) {
        EXPECT_EQ(zu_winbox_windowgetsizexressource(w, s.name), s.x) << s.name;
        EXPECT_EQ(zu_winbox_windowgetsizeyressource(w, s.name), s.y) << s.name;
    }
    // Names are found without regard to case, and the unit position 1, 2 becomes pixel 2, 4. The
    // real position adds the window's place and its border.
    EXPECT_EQ(zu_winbox_windowgetposxressource(w, "TEXT"), 2);
    EXPECT_EQ(zu_winbox_windowgetposyressource(w, "text"), 4);
    EXPECT_EQ(zu_winbox_windowgetrealposxressource(w, "text"), w->posx + w->headsizex + 2);
    // An unknown name answers 0, so a caller cannot tell it from a control of no size.
    EXPECT_EQ(zu_winbox_windowgetsizexressource(w, "missing"), 0);
    zu_winbox_windowkill(w);
}

TEST_P(WinboxWindowTest, CreatorsRefuseControlsTheyCannotBind)
{
    zu_twbwindow *w = window(100, 100, 0, 0, 0);
    static int32_t v = 0, lo = 0, hi = 10, c = 0;
    static char text[512] = "";
    zu_tbitmap *button = ptr_twinbox.button;
    // Each entry breaks one condition: a missing variable, a length of 0 or one too short, or an
    // arrow kind just outside 0 to 3.
    const std::function<void()> refused[] = {
        [&] { zu_winbox_windowcreatecheckboxressource(w, "n", "t", 0, 0, 0, 0, nullptr, 0); },
        [&] { zu_winbox_windowcreatetogglebuttonressource(w, "n", "t", 0, 0, 0, 0, nullptr, 0); },
        [&] { zu_winbox_windowcreatesliderressource(w, "n", "t", 0, 0, 0, 9, nullptr, 0); },
        [&] { zu_winbox_windowcreatespinnerressource(w, "n", "t", 0, 0, 0, 9, nullptr, 0); },
        [&] { zu_winbox_windowcreatebuttonressource(w, "n", "", nullptr, 0, 0, 0, 0, 0); },
        [&] { zu_winbox_windowcreateinvisiblebuttonressource(w, "n", "", nullptr, 0, 0, 0, 0, 0); },
        [&] { zu_winbox_windowcreateintinputressource(w, "n", "t", 0, 0, 0, 0, 9, &v, 0); },
        [&] { zu_winbox_windowcreateintinputressource(w, "n", "t", 0, 0, 5, 0, 9, nullptr, 0); },
        [&] { zu_winbox_windowcreatecharinputressource(w, "n", "t", 0, 0, 2, text, 0); },
        [&] { zu_winbox_windowcreatecharpasswordinputressource(w, "n", "t", 0, 0, 5, nullptr, 0); },
        [&] { zu_winbox_windowcreatelineressource(w, "n", "t", 0, 0, 0, 0); },
        [&] { zu_winbox_windowcreatecustombuttonressource(w, "n", "t", 0, 0, 4, 0); },
        [&] { zu_winbox_windowcreatecustombuttonressource(w, "n", "t", 0, 0, -1, 0); },
        // A colour control without one of its variables, a scroller without
        // one of its own, and a button without the button skin.
        [&] { zu_winbox_windowcreatecolorressource(w, "n", "t", 0, 0, &v, &v, nullptr, &v, 0); },
        [&] { zu_winbox_windowcreatehscrollerressource(w, "n", "t", 0, 0, &lo, &hi, 1, &c, nullptr, 0); },
        [&] {
            ptr_twinbox.button = nullptr;
            zu_winbox_windowcreatebuttonressource(w, "n", "OK", nullptr, 0, 0, 0, 0, 0);
            // The skin is shared, so the picture has to be back before anything else creates or
            // draws a button.
            ptr_twinbox.button = button;
        },
    };
    for (size_t i = 0; i < sizeof refused / sizeof refused[0]; i++) {
        refused[i]();
        // The window is kept through all the cases. A control that slipped in would stay and make
        // the later cases fail too, so the first case reported is the one to look at.
        EXPECT_EQ(w->nbressource, 0) << "case " << i;
    }
    zu_winbox_windowcreatetextressource(nullptr, "n", "t", 0, 0, 0);
    zu_winbox_windowkill(w);
}

TEST_P(WinboxWindowTest, CheckBoxesShowTheirCrossByMaskOrCompareValue)
{
    struct check {
        bool inverted;
        int mask, comp, value;
        bool cross;
    };
    // With a mask the cross shows when a masked bit is set: 5 & 4 is 4, 3 & 4 is 0, and the
    // inverse box turns this round. With mask 0 the value is compared with comp instead, so 2
    // shows the cross and 3 does not.
    const check cases[] = {
        {false, 4, 0, 5, true}, {false, 4, 0, 3, false}, {true, 4, 0, 3, true},
        {true, 4, 0, 5, false}, {false, 0, 2, 2, true},  {false, 0, 2, 3, false},
    };
    for (const check &c : cases) {
        static int32_t value;
        value = c.value;
        zu_twbwindow *w = window(40, 20, 0, 10, 10);
        if (c.inverted)
            zu_winbox_windowcreateinvcheckboxressource(w, "c", "", 2, 2, c.mask, c.comp, &value, 0);
        else
            zu_winbox_windowcreatecheckboxressource(w, "c", "", 2, 2, c.mask, c.comp, &value, 0);
        zu_winbox_windowdisplay(w);
        // The box sits at 2 units, which is pixel 4. The three points lie on its falling diagonal,
        // and only when all of them are black does the cross count as drawn.
        EXPECT_EQ(client(w, 4 + 4, 4 + 4) == 0 && client(w, 4 + 8, 4 + 8) == 0 && client(w, 4 + 6, 4 + 6) == 0, c.cross)
            << c.mask << " " << c.comp << " " << c.value;
        zu_winbox_windowkill(w);
    }
}

TEST_P(WinboxWindowTest, ScrollerCursorGlidesToItsTargetOverDisplays)
{
    static int32_t lo, hi, cursor, target;
    // The variables are static and keep the end values of the previous screen size, so they are
    // assigned afresh rather than initialised once.
    lo = 0, hi = 1000, cursor = 0, target = 0;
    zu_twbwindow *w = window(100, 30, 0, 0, 0);
    zu_winbox_windowcreatehscrollerressource(w, "s", "", 0, 0, &lo, &hi, 10, &cursor, &target, 0);
    zu_winbox_windowdisplay(w);
    // 168 x 22 is the pixel size of a horizontal scroller, so the sum covers this control only.
    uint32_t atzero = zu_testscreenchecksum(w->posx + w->headsizex, w->posy + w->headsizey, 168, 22);
    target = 100;
    std::vector<int> seen;
    for (int i = 0; i < 4; i++) {
        zu_winbox_windowdisplay(w);
        seen.push_back(cursor);
    }
    // Each display adds a quarter of the remaining distance, rounded down, plus one: 100 / 4 + 1 =
    // 26, then 74 / 4 + 1 = 19 gives 45, 55 / 4 + 1 = 14 gives 59 and 41 / 4 + 1 = 11 gives 70.
    EXPECT_EQ(seen, (std::vector<int>{26, 45, 59, 70}));
    // The cursor picture follows the target at once.
    EXPECT_NE(zu_testscreenchecksum(w->posx + w->headsizex, w->posy + w->headsizey, 168, 22), atzero);
    zu_winbox_windowkill(w);
}

TEST_P(WinboxWindowTest, SliderKnobMovesWithTheValueAndAnEmptyRangeKeepsItLeft)
{
    static int32_t value;
    // Each call clears the screen and builds the same window at the same place, so two sums differ
    // only through the knob.
    auto knob = [&](int min, int max, int v) {
        value = v;
        zu_screen_clear();
        zu_twbwindow *w = window(60, 20, 0, 0, 0);
        zu_winbox_windowcreatesliderressource(w, "s", "", 10, 4, min, max, &value, 0);
        zu_winbox_windowdisplay(w);
        uint32_t sum = zu_testscreenchecksum(w->posx + w->headsizex, w->posy + w->headsizey, w->sizex, w->sizey);
        zu_winbox_windowkill(w);
        return sum;
    };
    // 11 lies above the range and -1 below it. Neither draws a knob, so this sum stands for the
    // bare slider.
    uint32_t none = knob(0, 10, 11);
    EXPECT_EQ(knob(0, 10, -1), none);
    EXPECT_NE(knob(0, 10, 0), none);
    EXPECT_NE(knob(0, 10, 10), knob(0, 10, 0));
    // max equal to min: the knob at the left end, as for the minimum.
    EXPECT_EQ(knob(5, 5, 5), knob(0, 10, 0));
}

TEST_P(WinboxWindowTest, DropListWithoutTextShowsNullAndHitsAreReadOnce)
{
    static char named[512] = "null";
    zu_twbwindow *a = window(60, 20, 0, 0, 0), *b = window(60, 20, 0, 0, 0);
    zu_winbox_windowcreatedroplistressource(a, "d", "", 2, 2, nullptr, 0);
    zu_winbox_windowcreatedroplistressource(b, "d", "", 2, 2, named, 0);
    zu_winbox_windowdisplay(a);
    uint32_t withnull = zu_testscreenchecksum(0, 0, 130, 60);
    // The second window covers the first exactly, so equal sums mean that a missing text is drawn
    // just like the word "null".
    zu_winbox_windowdisplay(b);
    EXPECT_EQ(zu_testscreenchecksum(0, 0, 130, 60), withnull);
    // Two controls of one name: the first answers.
    zu_winbox_windowcreatetextressource(a, "D", "second", 20, 20, 0);
    // The hit is set by hand on the first control created. Testing it by name returns the mark and
    // clears it, so the second test answers 0.
    a->ptrressource[0].hit = 1;
    EXPECT_EQ(zu_winbox_windowgetposyressource(a, "d"), 4);
    EXPECT_EQ(zu_winbox_windowtestressource(a, "d"), 1);
    EXPECT_EQ(zu_winbox_windowtestressource(a, "d"), 0);
    // b was displayed over a and saved a's picture, so b has to go first. Killed the other way
    // round, b would put a back on the screen.
    zu_winbox_windowkill(b);
    zu_winbox_windowkill(a);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WinboxWindowTest, ZU_WINBOX_TEST_SIZES);

} // namespace

namespace {

using WinboxGoldenTest = ZuWinboxTest;

// Every control type on one window: the picture was looked at once and its
// checksum kept, so any change to how a piece is drawn shows here.
TEST_P(WinboxGoldenTest, DialogWithEveryControlDrawsAsReviewed)
{
    static int32_t v, lo, hi, cur, tgt, a, r, g, b;
    static char text[512], drop[512];
    // cur equals tgt, so the scrollers stand still. A difference would make each display move cur,
    // and with it the number field and the slider that show the same variable. v = 1 matches mask
    // 1, so the plain and inverse boxes and toggles show opposite states.
    v = 1, lo = 0, hi = 100, cur = 40, tgt = 40, a = 255, r = 255, g = 128, b = 0;
    snprintf(text, sizeof text, "%s", "text");
    snprintf(drop, sizeof drop, "%s", "choice");
    zu_screen_clear();
    zu_twinboxmenu *menu = zu_winbox_createmenu();
    zu_winbox_addmenu(menu, "File", "Open");
    zu_winbox_addmenu(menu, "Edit", "Copy");
    // An earlier test may have left another page, and the titles in the header are part of the
    // sum.
    ptr_twinbox.menupage = 0;
    zu_twbwindow *w = zu_winbox_windowcreate(
        "Every control", zu_winbox_windowcreatebitmap("Every control", 150, 115, menu, 0x4208, 0x8410, 0xC618), menu, 0,
        0, 0);
    zu_winbox_windowcreatetextressource(w, "t", "Label", 4, 12, 0);
    zu_winbox_windowcreatecheckboxressource(w, "c", "Check", 4, 22, 1, 0, &v, 0);
    zu_winbox_windowcreateinvcheckboxressource(w, "ic", "Inverse", 50, 22, 1, 0, &v, 0);
    zu_winbox_windowcreatebuttonressource(w, "b", "Button", nullptr, 4, 32, 0, 0, 0);
    zu_winbox_windowcreateinvisiblebuttonressource(w, "ib", "Hidden", nullptr, 60, 32, 0, 0, 0);
    zu_winbox_windowcreateintinputressource(w, "i", "Int", 4, 46, 6, 0, 999, &cur, 0);
    zu_winbox_windowcreatecharinputressource(w, "s", "Text", 4, 58, 10, text, 0);
    // This field shares its text with the one before, so the picture holds the same string drawn
    // openly and as a password.
    zu_winbox_windowcreatecharpasswordinputressource(w, "p", "Secret", 80, 58, 10, text, 0);
    zu_winbox_windowcreatelineressource(w, "l", "", 4, 70, 140, 0);
    zu_winbox_windowcreatecolorressource(w, "co", "Colour", 4, 74, &a, &r, &g, &b, 0);
    zu_winbox_windowcreateboxressource(w, "bx", "", 4, 86, 10, 6, 0);
    zu_winbox_windowcreateblackboxressource(w, "bb", "", 20, 86, 10, 6, 0);
    zu_winbox_windowcreatewhiteboxressource(w, "wb", "", 36, 86, 10, 6, 0);
    zu_winbox_windowcreategroupboxressource(w, "gb", "Group", 52, 86, 30, 10, 0);
    zu_winbox_windowcreatehscrollerressource(w, "hs", "", 4, 100, &lo, &hi, 10, &cur, &tgt, 0);
    zu_winbox_windowcreatevscrollerressource(w, "vs", "", 135, 12, &lo, &hi, 10, &cur, &tgt, 0);
    zu_winbox_windowcreatesimplebuttonressource(w, "sb", "", 90, 86, 10, 6, 0);
    zu_winbox_windowcreatetogglebuttonressource(w, "tb", "On", 100, 22, 1, 0, &v, 0);
    zu_winbox_windowcreateinvtogglebuttonressource(w, "itb", "Off", 100, 32, 1, 0, &v, 0);
    zu_winbox_windowcreatesliderressource(w, "sl", "Slider", 90, 46, 0, 100, &cur, 0);
    zu_winbox_windowcreatespinnerressource(w, "sp", "Spin", 90, 100, 0, 9, &v, 0);
    // 112 units are pixel 224 of a client 2 * 115 + 2 = 232 rows high, so whatever is taller than
    // 8 rows here reaches past the lower edge of the client.
    zu_winbox_windowcreatedroplistressource(w, "dl", "List", 4, 112, drop, 0);
    zu_winbox_windowcreatecustombuttonressource(w, "cb", "Up", 90, 112, 0, 0);
    zu_winbox_windowdisplay(w);
    // The sum is taken after a second display, so it also covers putting the saved area back and
    // drawing everything again.
    zu_winbox_windowdisplay(w);
    // The area has a fixed size from the screen corner, and the one constant below has to hold for
    // all screen sizes of the suite.
    uint32_t sum = zu_testscreenchecksum(0, 0, 320, 270);
    // With this variable set the run prints the new sum and dumps the screen. After an intended
    // change of drawing, look at the dump before replacing the constant.
    if (getenv("ZU_DUMP_GOLDEN") != nullptr) printf("golden %08x %s\n", sum, zu_testdumpscreen("golden").c_str());
    EXPECT_EQ(sum, 0x5cfbe603u);
    zu_winbox_windowkill(w);
}

// The alias makes this a suite of its own, which the instantiation of the first suite does not
// cover.
INSTANTIATE_TEST_SUITE_P(Sizes, WinboxGoldenTest, ZU_WINBOX_TEST_SIZES);

} // namespace
