// The "Kesta Paint" window driven by injected clicks on its buttons and
// palette boxes: the picture it starts on, the quit question both ways,
// a cancelled load brought back by Undo, and a palette pick.
#include "zu_testwinbox.h"

#include "zu_kesta.h"

namespace {

class KestaWindowTest : public ZuWinboxTest {
  protected:
    void SetUp() override
    {
        ZuWinboxTest::SetUp();
        zu_winbox_clearanswer();
        zu_bitmap_setglobalflag(15);
    }
    void TearDown() override
    {
        zu_winbox_clearanswer();
        zu_kesta_freestate();
        ZuWinboxTest::TearDown();
    }
    // A click on a control of the editor's window, found when it goes out.
    void clickon(const std::string &name)
    {
        for (int phase : {ZU_PLATFORM_TOUCHBEGAN, ZU_PLATFORM_TOUCHENDED})
            step([name, phase] {
                zu_twbwindow *w = ptr_tkesta.window;
                if (w == nullptr) {
                    ADD_FAILURE() << "the editor's window is not open";
                    return;
                }
                int x = zu_winbox_windowgetrealposxressource(w, name.c_str()) +
                        zu_winbox_windowgetsizexressource(w, name.c_str()) / 2;
                int y = zu_winbox_windowgetrealposyressource(w, name.c_str()) +
                        zu_winbox_windowgetsizeyressource(w, name.c_str()) / 2;
                zu_platform_testmouse(phase, x, y);
                zu_testinput::get().held = phase == ZU_PLATFORM_TOUCHBEGAN;
            });
    }
    // The window's close box, answered by a queued request answer.
    void closewindow(const char *answer)
    {
        step([answer] { zu_winbox_pushanswer(answer); });
        for (int phase : {ZU_PLATFORM_TOUCHBEGAN, ZU_PLATFORM_TOUCHENDED})
            step([phase] {
                zu_twbwindow *w = ptr_tkesta.window;
                if (w == nullptr) return;
                zu_platform_testmouse(phase, w->posx + w->sizex + 2 * w->headsizex - 3, w->posy + 3);
                zu_testinput::get().held = phase == ZU_PLATFORM_TOUCHBEGAN;
            });
    }
    void quitbutton(const char *answer)
    {
        step([answer] { zu_winbox_pushanswer(answer); });
        clickon("Quit");
    }
};

INSTANTIATE_TEST_SUITE_P(Screens, KestaWindowTest, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

TEST_P(KestaWindowTest, NullPictureStartsAScreenSizePicture)
{
    quitbutton("0");
    zu_tbitmap *b = zu_kesta_main(nullptr);
    EXPECT_FALSE(starved());
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(zu_bitmap_getname(b), "Kesta");
    EXPECT_EQ(std::vector<int>({b->sizex, b->sizey, b->bitpixel}), std::vector<int>({1024, 768, 24}));
    EXPECT_EQ(ptr_tkesta.window, nullptr);
    zu_bitmap_free(b);
}

// Cancel keeps the editor running (the palette pick after it happens), Ok
// leaves with the current picture; the close box asks the same question.
TEST_P(KestaWindowTest, QuitQuestionBothWays)
{
    for (bool close : {false, true}) {
        zu_tbitmap *p = zu_bitmap_create("mine", 20, 10, 32);
        zu_bitmap_setpalette(p, 70, 200, 1, 2, 3);
        zu_kesta_setbrush(nullptr);
        if (close)
            closewindow("1");
        else
            quitbutton("1");
        clickon("Color70");
        if (close)
            closewindow("0");
        else
            quitbutton("0");
        zu_tbitmap *b = zu_kesta_main(p);
        EXPECT_FALSE(starved());
        EXPECT_EQ(b, p);
        EXPECT_EQ(ptr_tkesta.currentpalette, 70) << close;
        EXPECT_EQ(std::vector<int>({ptr_tkesta.alpha, ptr_tkesta.red, ptr_tkesta.green, ptr_tkesta.blue}),
                  std::vector<int>({200, 1, 2, 3}));
        zu_bitmap_free(b);
    }
}

TEST_P(KestaWindowTest, CancelledLoadLeavesANewPictureAndUndoBringsItBack)
{
    zu_tbitmap *p = zu_bitmap_create("mine", 20, 10, 32);
    step([] { zu_winbox_pushanswer(""); });
    clickon("Load");
    step([] {
        zu_tbitmap *now = ptr_tkesta.bitmap;
        EXPECT_TRUE(now != nullptr && now->sizex == 1024 && now->sizey == 768);
    });
    clickon("Undo");
    quitbutton("0");
    zu_tbitmap *b = zu_kesta_main(p);
    EXPECT_FALSE(starved());
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(zu_bitmap_getname(b), "mine");
    EXPECT_EQ(std::vector<int>({b->sizex, b->sizey}), std::vector<int>({20, 10}));
    zu_bitmap_free(b);
}

} // namespace
