// The toolkit harness when a test's injected input runs out: the wait fails
// the test once and then ends, in the picture editor (its quit question
// unanswered, its window waiting, its close box pressed with nothing
// queued) and in plain dialogs, which answer at once from then on (a
// question Ok, the others cancelled), and in the graph editor, whose menu
// bar waits. Also: the clock's accelerometer samples do not count as input
// to a wait.
#include "zu_testwinbox.h"

#include "zu_grapheditor.h"
#include "zu_kesta.h"

#include <gtest/gtest-spi.h>

#include <functional>
#include <string>

namespace {

constexpr const char *STARVED = "ran out of injected input";

class WinboxHarnessTest : public ZuWinboxTest {
  protected:
    void SetUp() override
    {
        ZuWinboxTest::SetUp();
        zu_winbox_clearanswer();
    }
    void TearDown() override
    {
        zu_winbox_clearanswer();
        zu_kesta_freestate();
        ZuWinboxTest::TearDown();
    }
    // A press and release at a point of the editor's window, found when the
    // press goes out.
    void clickkesta(std::function<void(zu_twbwindow *, int *, int *)> where)
    {
        for (int phase : {ZU_PLATFORM_TOUCHBEGAN, ZU_PLATFORM_TOUCHENDED})
            step([where, phase] {
                zu_twbwindow *w = ptr_tkesta.window;
                if (w == nullptr) return;
                int x = 0, y = 0;
                where(w, &x, &y);
                zu_platform_testmouse(phase, x, y);
                zu_testinput::get().held = phase == ZU_PLATFORM_TOUCHBEGAN;
            });
    }
};

INSTANTIATE_TEST_SUITE_P(Screens, WinboxHarnessTest, ZU_WINBOX_TEST_SIZES);

TEST_P(WinboxHarnessTest, TheGraphEditorEndsWhenItsInputRunsOut)
{
    zu_testinput::get().reset();
    zu_tgrapheditor *g = zu_grapheditor_new(), *back = nullptr;
    EXPECT_NONFATAL_FAILURE(back = zu_grapheditor_launch(g), STARVED);
    EXPECT_TRUE(starved());
    EXPECT_EQ(back, g) << "the editor hands its graph back";
    zu_grapheditor_free(back);
}

TEST_P(WinboxHarnessTest, ThePictureEditorEndsWhenItsInputRunsOut)
{
    auto quit = [](zu_twbwindow *w, int *x, int *y) {
        *x = zu_winbox_windowgetrealposxressource(w, "Quit") + 4;
        *y = zu_winbox_windowgetrealposyressource(w, "Quit") + 4;
    };
    auto closebox = [](zu_twbwindow *w, int *x, int *y) {
        *x = w->posx + w->sizex + 2 * w->headsizex - 3;
        *y = w->posy + 3;
    };
    const struct {
        const char *what;
        std::function<void(zu_twbwindow *, int *, int *)> click; // null: no input at all
    } cases[] = {
        {"the quit question unanswered", quit},
        {"the close box's question unanswered", closebox},
        {"the window waiting for input", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zu_testinput::get().reset();
        zu_tbitmap *p = zu_bitmap_create("mine", 20, 10, 32), *b = nullptr;
        if (c.click) clickkesta(c.click);
        EXPECT_NONFATAL_FAILURE(b = zu_kesta_main(p), STARVED);
        EXPECT_TRUE(starved());
        EXPECT_EQ(b, p) << "the editor hands its picture back";
        EXPECT_EQ(ptr_tkesta.window, nullptr);
        zu_bitmap_free(b);
    }
}

// Dialogs opened after the input ran out answer at once: a question Ok, a
// selection cancelled, a text kept; an answer still queued is taken first.
TEST_P(WinboxHarnessTest, DialogsAnswerAtOnceOnceTheInputRanOut)
{
    int first = 0;
    EXPECT_NONFATAL_FAILURE(first = zu_winbox_request("Nobody answers this", -1, -1), STARVED);
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(starved());
    EXPECT_EQ(zu_winbox_request("And this?", -1, -1), 0);
    zu_winbox_addselect(0, "one", 0);
    zu_winbox_addselect(1, "two", 0);
    EXPECT_EQ(zu_winbox_select("Pick", nullptr, nullptr, -1, -1, 0), -1);
    EXPECT_EQ(ptr_twinbox.nbselect, 0) << "the list is emptied";
    tstr text = "kept";
    zu_winbox_stringmodify("Text", text, -1, -1);
    EXPECT_STREQ(text, "kept");
    int32_t value = 7;
    zu_winbox_modify("Value", &value, 0, 100, -1, -1);
    EXPECT_EQ(value, 7);
    zu_winbox_pushanswer("1");
    EXPECT_EQ(zu_winbox_request("Queued Cancel", -1, -1), -1);
}

// A wait with no input but the clock's samples: the manual clock moves by
// every pump's frame pacing, so samples come due again and again; the wait
// still counts as starved.
TEST_P(WinboxHarnessTest, ClockSamplesAreNoInput)
{
    zu_twbwindow *w = zu_winbox_windowcreate(
        "Wait", zu_winbox_windowcreatebitmap("Wait", 60, 30, nullptr, 0x4208, 0x8410, 0xC618), nullptr, 0, -1, -1);
    ASSERT_NE(w, nullptr);
    int x, y, result = 0;
    EXPECT_NONFATAL_FAILURE(result = zu_winbox_windowtest(w, &x, &y), STARVED);
    EXPECT_EQ(result, -1) << "the window reads as closed";
    zu_winbox_windowkill(w);
}

} // namespace
