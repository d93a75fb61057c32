// The field editor dialog driven by injected presses: second-click editing
// by control kind, the key buttons, nested sub-field editors, fld save and
// load with the save failure told, the text buttons; then the kernel's
// options dialog through it and the plug-in close and launch dialogs.
#include "zu_testwinbox.h"

#include "zu_field.h"
#include "zu_file.h"
#include "zu_profile.h"
#include "zu_velkoran.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using names = std::vector<std::string>;

names keynames(zu_tfield *field)
{
    names out;
    for (int i = 0; i < zu_field_getnbkey(field); i++)
        out.emplace_back(zu_field_getindexedkeyname(field, i));
    return out;
}

class FieldEditorTest : public ZuWinboxTest {
  protected:
    int px = 40, py = 40; // where the editor's window goes
    std::string folder;
    std::filesystem::path previous;

    void TearDown() override
    {
        zu_winbox_clearanswer();
        zu_file_safehook = nullptr;
        if (!folder.empty()) {
            std::filesystem::current_path(previous);
            std::filesystem::remove_all(folder);
        }
        ZuWinboxTest::TearDown();
    }
    void scratchfolder()
    {
        char name[] = "/tmp/zu_fieldeditorXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }

    // The window's client origin on the screen.
    int ox() const { return px + ptr_twinbox.winborderleft->sizex; }
    int oy() const { return py + ptr_twinbox.winbutton->sizey; }
    // Where a centred editor goes: its client picture is 616 x 474.
    void centred()
    {
        px = (zu_screen_getsizex() - 616) >> 1;
        py = (zu_screen_getsizey() - 474 - ptr_twinbox.winbutton->sizey) >> 1;
    }
    void clientclick(int x, int y) { click(ox() + x, oy() + y); }
    // Row i of the table, in the key or the value column.
    void row(int i, bool value = true) { clientclick(value ? 4 + 280 + 40 : 4 + 3 + 40, 4 + 12 * i + 2 + 5); }
    // A push button by its name. The buttons are placed in control units
    // and sized by their texts, so some overlap; a press goes to the first
    // made of those under it, so the point taken is one no earlier button
    // covers.
    void button(const std::string &name)
    {
        static const struct {
            const char *name, *text;
            int x, y;
        } made[] = {
            {"Text edition", "Text edition", 2, 211},
            {"Insert new", "Insert new", 2, 224},
            {"Delete current", "Delete current", 49, 224},
            {"Clear all", "Clear all", 112, 224},
            {"Child field", "Child field", 191, 176},
            {"Id", "Id", 191, 189},
            {"Edit text", " Edit text ", 191, 202},
            {"Edit graph", " Edit graph", 191, 215},
            {"Move up", " Move up ", 242, 176},
            {"Move down", "Move down", 242, 189},
            {"Tree selection", "Tree selection", 245, 215},
            {"Save as", "Save as", 273, 202},
            {"Load", "Load", 285, 176},
            {"Save", "Save", 285, 189},
        };
        int fx = zu_winbox_getfontsizex(1), h = zu_winbox_getfontsizey(1) + 8, bw = ptr_twinbox.button->sizex;
        auto width = [&](int i) { return (int)strlen(made[i].text) * fx + bw + 3; };
        for (int i = 0; i < (int)(sizeof made / sizeof made[0]); i++) {
            if (name != made[i].name) continue;
            int y = 2 * made[i].y + h / 2;
            for (int x = 2 * made[i].x + 2; x < 2 * made[i].x + width(i) - 2; x++) {
                bool covered = false;
                for (int j = 0; j < i; j++)
                    covered = covered || (x >= 2 * made[j].x && x <= 2 * made[j].x + width(j) && y >= 2 * made[j].y &&
                                          y <= 2 * made[j].y + h);
                if (!covered) {
                    clientclick(x + 2, y);
                    return;
                }
            }
        }
        ADD_FAILURE() << "no free point on " << name;
    }
    void closebutton()
    {
        int W = ptr_twinbox.winbutton->sizex;
        click(px + 616 + 2 * ptr_twinbox.winborderleft->sizex - W / 4, py + 4);
    }
    // An answer queued once the editor runs, for the dialog it opens next
    // (an answer queued before would close the editor unopened).
    void answer(const char *text)
    {
        std::string queued = text;
        step([queued] { zu_winbox_pushanswer(queued.c_str()); });
    }
    // Closes the outermost editor, answering Ok to the quit question.
    void quit()
    {
        answer("0");
        closebutton();
    }
    // The screen but a strip right of the window beside the lowest
    // buttons: those reach past the client area with this skin, and the
    // event loop draws a push button's pressed look unclipped, past the
    // area the window saves.
    std::vector<uint16_t> screen()
    {
        std::vector<uint16_t> pixels;
        int x0 = px + 616 + 2 * ptr_twinbox.winborderleft->sizex, y0 = oy() + 340;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (!(x >= x0 && x < x0 + 24 && y >= y0 && y < y0 + 140)) pixels.push_back(zu_testscreenpixel(x, y));
        return pixels;
    }
    // Runs the editor over the queued input; the screen must come back.
    zu_tfield *run(zu_tfield *field, zu_twinboxtreeselect *tree = nullptr)
    {
        std::vector<uint16_t> before = screen();
        zu_tfield *result = zu_winbox_field(field, "Fields", tree, px, py);
        EXPECT_TRUE(screen() == before) << "screen not restored";
        EXPECT_EQ(ptr_twinbox.fieldeditordepth, 0);
        EXPECT_EQ(zu_winbox_getnbanswer(), 0) << "an answer was left unasked";
        EXPECT_FALSE(starved());
        return result;
    }
};

// The dialog is 616 pixels wide: only the larger screen holds it.
INSTANTIATE_TEST_SUITE_P(Sizes, FieldEditorTest, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

TEST_P(FieldEditorTest, SecondClickEditsTheValueByItsControl)
{
    const struct {
        const char *control;
        const char *value;
        int clicks;
        std::vector<const char *> answers; // for the dialog the edit opens
        const char *typed;
        const char *expected;
    } cases[] = {
        {"bool", "0", 1, {}, "", "0"}, // a first click only selects
        {"bool", "0", 2, {}, "", "1"},
        {"bool", "1", 2, {}, "", "0"},
        {"list(on,off)", "on", 2, {}, "", "off"},
        {"list(on,off)", "OFF", 2, {}, "", "on"},
        {"list(a,b,c)", "a", 2, {"2"}, "", "c"},
        {"list(a,b,c)", "b", 2, {""}, "", "b"}, // Select cancelled
        {"id", "0", 2, {"21"}, "", "0x00000015"},
        {"color", "255,0,0,0", 2, {"128 1 2 3"}, "", "128,1,2,3"},
        {"string", "old", 2, {}, "new", "oldnew"},
    };
    for (const auto &c : cases) {
        zu_tfield *field = zu_field_new();
        zu_field_insertkey(field, "k", c.value, c.control);
        for (const char *a : c.answers)
            answer(a);
        for (int i = 0; i < c.clicks; i++)
            row(0);
        if (c.typed[0] != 0) {
            type(c.typed);
            key(0x28);
        }
        quit();
        EXPECT_EQ(run(field), field);
        EXPECT_STREQ(zu_field_getindexedkeyvalue(field, 0), c.expected) << c.control << " " << c.value;
        EXPECT_STREQ(zu_field_getindexedkeyname(field, 0), "k");
        zu_field_free(field);
    }
}

TEST_P(FieldEditorTest, SecondClickOnTheNameEditsTheName)
{
    zu_tfield *field = zu_field_new();
    zu_field_insertkey(field, "a", "1", "bool");
    zu_field_insertkey(field, "b", "2", "");
    row(1, false);
    row(1, false);
    type("x");
    key(0x28);
    quit();
    run(field);
    EXPECT_EQ(keynames(field), (names{"a", "bx"}));
    EXPECT_STREQ(zu_field_getindexedkeyvalue(field, 1), "2");
    zu_field_free(field);
}

TEST_P(FieldEditorTest, TableShowsRowsGridAndSelection)
{
    zu_tfield *field = zu_field_new();
    zu_field_insertkey(field, "alpha", "1", "");
    zu_field_insertkey(field, "beta", "2", "");
    uint16_t selected = 0, plain = 0, grid = 0, column = 0;
    row(1);
    // The pointer leaves the table so the selection shows, not the hover.
    clientclick(600, 300);
    idle(2);
    step([&] {
        int y1 = oy() + 4 + 12 * 1 + 2 + 5; // row 1, right of its text
        selected = zu_testscreenpixel(ox() + 4 + 3 + 500, y1);
        plain = zu_testscreenpixel(ox() + 4 + 3 + 500, y1 - 12);
        grid = zu_testscreenpixel(ox() + 4 + 2 + 400, oy() + 4 + 12 * 3 + 1);
        column = zu_testscreenpixel(ox() + 4 + 280, oy() + 4 + 12 * 5 + 6);
    });
    quit();
    run(field);
    EXPECT_EQ(selected, zu_winbox_getcolor2());
    EXPECT_EQ(plain, zu_winbox_getcolor4());
    EXPECT_EQ(grid, zu_winbox_getcolor3());
    EXPECT_EQ(column, zu_winbox_getcolor3());
    zu_field_free(field);
}

TEST_P(FieldEditorTest, ButtonsInsertDeleteAndMoveKeys)
{
    struct action {
        int row; // -1: a button
        const char *button;
    };
    const struct {
        std::vector<action> actions;
        names expected;
    } cases[] = {
        // Insert with key 2 selected puts "null" there and keeps it selected.
        {{{2, ""}, {-1, "Insert new"}, {-1, "Move up"}}, {"a", "null", "b", "c", "d"}},
        // Without a selection the new key goes last and becomes selected.
        {{{-1, "Insert new"}, {-1, "Move up"}}, {"a", "b", "c", "null", "d"}},
        // Deleting key 0 leaves no selection: Move down then only selects.
        {{{0, ""}, {-1, "Delete current"}, {-1, "Move down"}, {-1, "Move down"}}, {"c", "b", "d"}},
        // The selection follows the deleted key to the one before.
        {{{2, ""}, {-1, "Delete current"}, {-1, "Move down"}}, {"a", "d", "b"}},
        {{{1, ""}, {-1, "Move down"}, {-1, "Move down"}}, {"a", "c", "d", "b"}},
        {{{0, ""}, {-1, "Move up"}, {3, ""}, {-1, "Move down"}}, {"a", "b", "c", "d"}},
        {{{-1, "Clear all"}, {-1, "Delete current"}}, {}},
    };
    for (const auto &c : cases) {
        zu_tfield *field = zu_field_new();
        for (const char *n : {"a", "b", "c", "d"})
            zu_field_insertkey(field, n, "", "");
        for (const action &a : c.actions)
            if (a.row >= 0)
                row(a.row);
            else
                button(a.button);
        quit();
        run(field);
        EXPECT_EQ(keynames(field), c.expected) << c.actions.size() << " " << c.actions.back().button;
        zu_field_free(field);
    }
}

TEST_P(FieldEditorTest, ChildFieldNestsAndOnlyTheOuterEditorAsks)
{
    // Opened by "Child field" on the selected key, or by the row's ">"
    // button; a sub-field left empty is freed and detached.
    for (bool insert : {true, false}) {
        zu_tfield *field = zu_field_new();
        zu_field_insertkey(field, "parent", "", "");
        int depth = 0;
        if (insert) {
            row(0);
            button("Child field");
        } else {
            clientclick(2 * 287 + 6, 2 * 4 + 6); // Child0
        }
        idle(2);
        step([&] { depth = ptr_twinbox.fieldeditordepth; });
        if (insert) button("Insert new");
        closebutton(); // the nested editor ends without the question
        quit();
        run(field);
        EXPECT_EQ(depth, 2);
        zu_tfield *sub = zu_field_getindexedkeyfield(field, 0);
        if (insert) {
            ASSERT_NE(sub, nullptr);
            EXPECT_EQ(keynames(sub), (names{"null"}));
        } else {
            EXPECT_EQ(sub, nullptr);
        }
        zu_field_free(field);
    }
}

TEST_P(FieldEditorTest, WheelScrollsTheTableFourRowsAStep)
{
    // 40 keys: three steps down show key 12 first; far down stops at the
    // last key.
    const struct {
        int steps;
        int first;
    } cases[] = {{-3, 12}, {-30, 39}};
    for (const auto &c : cases) {
        zu_tfield *field = zu_field_new();
        for (int i = 0; i < 40; i++)
            zu_field_insertkey(field, ("k" + std::to_string(i)).c_str(), "0", "bool");
        wheel(c.steps);
        idle(40);
        row(0);
        row(0);
        quit();
        run(field);
        for (int i = 0; i < 40; i++)
            EXPECT_STREQ(zu_field_getindexedkeyvalue(field, i), i == c.first ? "1" : "0") << i;
        zu_field_free(field);
    }
}

TEST_P(FieldEditorTest, CancelledQuitQuestionKeepsTheEditorOpen)
{
    answer("-1");
    closebutton();
    button("Insert new");
    quit();
    zu_tfield *field = run(nullptr); // a null field gives a new one
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(keynames(field), (names{"null"}));
    zu_field_free(field);
}

TEST_P(FieldEditorTest, QueuedAnswerClosesTheEditorUnopened)
{
    zu_tfield *field = zu_field_new();
    zu_winbox_pushanswer("0");
    EXPECT_EQ(run(field), field);
    zu_winbox_pushanswer("0");
    zu_tfield *made = run(nullptr);
    EXPECT_NE(made, nullptr);
    zu_field_free(made);
    zu_field_free(field);
}

TEST_P(FieldEditorTest, UninstalledToolkitGivesTheFieldBack)
{
    zu_winbox_uninstall();
    zu_tfield *field = zu_field_new();
    EXPECT_EQ(zu_winbox_field(field, "Fields", nullptr, -1, -1), field);
    EXPECT_EQ(zu_winbox_field(nullptr, "Fields", nullptr, -1, -1), nullptr);
    zu_field_free(field);
}

// A field with every kind of key data, and a check that another has it.
zu_tfield *richfield()
{
    zu_tfield *field = zu_field_new();
    zu_field_insertkey(field, "flag", "1", "bool");
    zu_field_insertkey(field, "mask", "0x00000015", "id");
    zu_field_insertkey(field, "name", "hello", "string");
    zu_field_setindexedkeyid(field, 1, 77);
    zu_field_setindexedkeycolor(field, 2, 255, 10, 20, 30);
    zu_tfield *sub = zu_field_new();
    zu_field_insertkey(sub, "inner", "5", "int1limit(0,9)");
    zu_field_setindexedkeyfield(field, 0, sub);
    zu_twbtexteditor *text = zu_winbox_texteditornew();
    zu_winbox_texteditorinsertline(text, "notes", -1, -1, -1);
    zu_field_settexteditor(field, text);
    return field;
}

void expectrich(zu_tfield *field)
{
    ASSERT_EQ(keynames(field), (names{"flag", "mask", "name"}));
    EXPECT_STREQ(zu_field_getindexedkeyvalue(field, 1), "0x00000015");
    EXPECT_STREQ(zu_field_getindexedkeycontrol(field, 1), "id");
    EXPECT_EQ(zu_field_getindexedkeyid(field, 1), 77);
    int32_t c[4];
    zu_field_getindexedkeycolor(field, 2, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(c[1] * 65536 + c[2] * 256 + c[3], 10 * 65536 + 20 * 256 + 30);
    zu_tfield *sub = zu_field_getindexedkeyfield(field, 0);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(keynames(sub), (names{"inner"}));
    ASSERT_NE(zu_field_gettexteditor(field), nullptr);
    EXPECT_EQ(zu_winbox_texteditorgetnbline(zu_field_gettexteditor(field)), 1);
}

TEST_P(FieldEditorTest, FieldRoundTripsThroughFldSaveAndLoad)
{
    scratchfolder();
    zu_tfield *field = richfield();
    answer("props.fld"); // Save as
    button("Save as");
    button("Clear all");
    answer("props.fld"); // Load
    button("Load");
    // Save writes back to the loaded file without asking.
    row(0);
    row(0);
    button("Save");
    quit();
    zu_tfield *result = run(field); // the loaded field; the first was freed
    expectrich(result);
    EXPECT_STREQ(zu_field_getindexedkeyvalue(result, 0), "0");
    zu_tfield *stored = zu_field_load("props.fld");
    expectrich(stored);
    EXPECT_STREQ(zu_field_getindexedkeyvalue(stored, 0), "0");
    zu_field_free(stored);
    zu_field_free(result);
}

TEST_P(FieldEditorTest, SaveAsksWhenNoFileIsRememberedAndCancelSavesNothing)
{
    scratchfolder();
    zu_tfield *field = richfield();
    answer(""); // Save: no name yet, so it asks; cancelled
    button("Save");
    answer("a.fld"); // Save as
    button("Save as");
    quit();
    run(field);
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        files += entry.path().filename() == "a.fld" ? 1 : 100;
    EXPECT_EQ(files, 1); // the cancelled save wrote nothing
    zu_tfield *stored = zu_field_load("a.fld");
    expectrich(stored);
    zu_field_free(stored);
    zu_field_free(field);
}

int failrename(int step, int) { return step == ZU_FILE_SAFE_RENAME; }

TEST_P(FieldEditorTest, FailedSaveIsReportedAndKeepsTheOldFile)
{
    scratchfolder();
    zu_tfield *old = zu_field_new();
    zu_field_insertkey(old, "old", "1", "");
    zu_field_save(old, "f.fld");
    zu_field_free(old);

    for (const char *button_ : {"Save as", "Save"}) {
        zu_tfield *field = richfield();
        zu_file_safehook = failrename;
        answer("f.fld");
        answer("0"); // the request telling the failure
        button(button_);
        quit();
        run(field);
        zu_file_safehook = nullptr;
        bool told = false;
        for (int i = ZU_WINBOX_CONSOLNBLINE - 8; i < ZU_WINBOX_CONSOLNBLINE; i++) {
            char text[ZU_WINBOX_CONSOLWIDTH + 1];
            int color = 0;
            zu_winbox_getconsolline(i, text, &color);
            if (strcmp(text, "zu_winbox_field() error: f.fld not saved!") == 0 && color == 0xF800) told = true;
        }
        EXPECT_TRUE(told) << button_;
        zu_tfield *stored = zu_field_load("f.fld");
        EXPECT_EQ(keynames(stored), (names{"old"})) << button_;
        zu_field_free(stored);
        zu_field_free(field);
    }
}

TEST_P(FieldEditorTest, TextButtonsKeepWhatTheTextCannotHold)
{
    zu_tfield *field = richfield();
    zu_twbtexteditor *text = zu_field_gettexteditor(field);
    // The text editor hands the documents back unchanged: the keys keep
    // their ids, colours and sub-fields, the field its text document.
    button("Text edition");
    idle(4);
    closetexteditor();
    button("Edit text");
    idle(4);
    closetexteditor();
    // The graph editor opens full screen; File > Exit leaves it, and the
    // empty graph it hands back is not kept.
    button("Edit graph");
    idle(4);
    answer("0");
    int fy2 = zu_winbox_getfontsizey(2);
    click(17 + 5, 6);
    click(17 + 20, 18 + 10 + 6 * fy2 + fy2 / 2);
    quit();
    run(field);
    expectrich(field);
    EXPECT_EQ(zu_field_getgrapheditor(field), nullptr);
    EXPECT_EQ(zu_field_gettexteditor(field), text);

    // An empty document is not kept.
    zu_tfield *bare = zu_field_new();
    button("Edit text");
    idle(4);
    closetexteditor();
    quit();
    run(bare);
    EXPECT_EQ(zu_field_gettexteditor(bare), nullptr);
    zu_field_free(bare);
    zu_field_free(field);
}

TEST_P(FieldEditorTest, TreeSelectionSetsTheSelectedValue)
{
    zu_twinboxtreeselect *tree = zu_winbox_createtreeselect();
    zu_winbox_addtreeselect(tree, 1, "first", -1);
    zu_winbox_addtreeselect(tree, 2, "second", -1);
    zu_tfield *field = zu_field_new();
    zu_field_insertkey(field, "a", "x", "");
    zu_field_insertkey(field, "b", "y", "");
    button("Tree selection"); // nothing selected: no dialog
    row(1);
    answer("1");
    button("Tree selection");
    quit();
    run(field, tree);
    EXPECT_STREQ(zu_field_getindexedkeyvalue(field, 0), "x");
    EXPECT_STREQ(zu_field_getindexedkeyvalue(field, 1), "second");
    zu_field_free(field);
    zu_winbox_closetreeselect(tree);
}

TEST_P(FieldEditorTest, IdButtonEditsTheKeyId)
{
    zu_tfield *field = zu_field_new();
    zu_field_insertkey(field, "a", "", "");
    row(0);
    answer("21");
    button("Id");
    quit();
    run(field);
    EXPECT_EQ(zu_field_getindexedkeyid(field, 0), 21);
    zu_field_free(field);
}

// The kernel's options dialog ------------------------------------------------

class OptionDialogTest : public FieldEditorTest {
  protected:
    void SetUp() override
    {
        FieldEditorTest::SetUp();
        zu_sys_setfield(zu_field_new());
        zu_velkoran_updateoption();
        centred();
    }
    void TearDown() override
    {
        zu_field_free(zu_sys_getfield());
        zu_sys_setfield(nullptr);
        zu_profile_enable();
        zu_sys_setdebugmode(1);
        FieldEditorTest::TearDown();
    }
    // "Options" in the header menu: the third row of the pop-up.
    void headeroptions()
    {
        press(px + 3, py + 3);
        release(px + 3, py + 3);
        int fy = zu_winbox_getfontsizey(2);
        click(px + 3 + 20, py + 3 + 10 + 2 * fy + 2);
    }
    void runoption()
    {
        std::vector<uint16_t> before = screen();
        zu_velkoran_option();
        EXPECT_TRUE(screen() == before) << "screen not restored";
        EXPECT_EQ(ptr_twinbox.fieldeditordepth, 0);
        EXPECT_EQ(zu_winbox_getnbanswer(), 0);
        EXPECT_FALSE(starved());
    }
};

INSTANTIATE_TEST_SUITE_P(Sizes, OptionDialogTest, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

TEST_P(OptionDialogTest, ChangedOptionIsStoredAndApplied)
{
    ASSERT_STREQ(zu_field_getindexedkeyname(zu_sys_getfield(), 2), "velkoran_profiler");
    zu_profile_enable();
    row(2);
    row(2);
    quit();
    runoption();
    EXPECT_STREQ(zu_field_getnamedkeyvalue(zu_sys_getfield(), "velkoran_profiler"), "0");
    EXPECT_EQ(zu_profile_isenabled(), 0);
}

TEST_P(OptionDialogTest, HeaderMenuOptionsDoesNotOpenASecondEditor)
{
    // From the options dialog, and from an editor a script opened on the
    // store itself.
    for (bool dialog : {true, false}) {
        headeroptions();
        // Had a second editor opened, this close would end it and leave
        // the answer for the outer one unasked.
        quit();
        if (dialog) {
            runoption();
        } else {
            zu_tfield *store = zu_sys_getfield();
            EXPECT_EQ(zu_winbox_field(store, "Store", nullptr, -1, -1), store);
            EXPECT_EQ(zu_winbox_getnbanswer(), 0);
        }
        EXPECT_EQ(zu_test_consollines(1)[0], "zu_velkoran_option(): the options are already being edited");
        zu_winbox_printconsol("");
    }
    EXPECT_FALSE(starved());
}

TEST_P(OptionDialogTest, LoadReplacesTheStoreAtOnce)
{
    scratchfolder();
    zu_tfield *stored = zu_field_copy(zu_sys_getfield());
    zu_field_setnamedkeyvalue(stored, "velkoran_debug", "2");
    zu_field_save(stored, "opts.fld");
    zu_field_free(stored);

    zu_tfield *during = nullptr;
    answer("opts.fld");
    button("Load");
    idle(2);
    step([&] { during = zu_sys_getfield(); });
    quit();
    runoption();
    EXPECT_EQ(zu_sys_getfield(), during);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(zu_sys_getfield(), "velkoran_debug"), "2");
    EXPECT_EQ(zu_sys_getdebugmode(), 2);
}

// The plug-in close and launch dialogs -------------------------------------------
// The list selector's window is built beside this work: the choices are
// queued answers, which the dialogs take before opening.

int mains = 0, uninstalls = 0;
int32_t countmain(void) { return 100 + ++mains; }
int32_t countuninstall(void) { return ++uninstalls; }
int32_t nothing(void) { return 0; }

void call(zu_twex *c, const char *operation)
{
    zu_wex_addinstruction(c, ZU_WEX_OPCALLCFUNCTION, 1);
    zu_wex_addoperand(c, operation, ZU_WEX_IMMCALL, -1, -1.0f, 0);
    zu_wex_addinstruction(c, ZU_WEX_OPRET, 1);
}

zu_twex *plugin(const char *displayname)
{
    zu_twex *c = zu_wex_new("plugin");
    zu_wex_addlabel(c, "install");
    call(c, "test_nothing");
    zu_wex_addlabel(c, "uninstall");
    call(c, "test_uninstall");
    zu_wex_addlabel(c, "getname");
    zu_wex_addinstruction(c, ZU_WEX_OPRETURN, 1);
    std::string text = std::string("string::") + displayname;
    zu_wex_addoperand(c, text.c_str(), ZU_WEX_IMMSTRING, 0, 0.0f, 0);
    zu_wex_addlabel(c, "main");
    call(c, "test_main");
    zu_wex_registerintfunction(c, "test_nothing", nothing);
    zu_wex_registerintfunction(c, "test_uninstall", countuninstall);
    zu_wex_registerintfunction(c, "test_main", countmain);
    return c;
}

class PluginDialogTest : public ZuDriverTest {
  protected:
    zu_twex *a = nullptr, *b = nullptr, *c = nullptr;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        mains = uninstalls = 0;
        a = plugin("Alpha");
        b = plugin("Beta");
        c = plugin("Gamma");
        for (zu_twex *p : {a, b, c})
            zu_velkoran_insertplugin(p);
    }
    void TearDown() override
    {
        zu_winbox_clearanswer();
        while (zu_velkoran_getnbplugin() > 0)
            zu_velkoran_deleteplugin(zu_velkoran_getnbplugin() - 1);
        ZuDriverTest::TearDown();
    }
};

TEST_F(PluginDialogTest, CloseClosesEachChosenPluginUntilCancelled)
{
    for (const char *answer : {"1", "0", ""})
        zu_winbox_pushanswer(answer);
    EXPECT_EQ(zu_velkoran_pluginclose(), -1);
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    EXPECT_EQ(uninstalls, 2);
    ASSERT_EQ(zu_velkoran_getnbplugin(), 1);
    EXPECT_EQ(zu_velkoran_getindexedplugin(0), c);
}

TEST_F(PluginDialogTest, LaunchRunsTheChosenPluginsLabel)
{
    const struct {
        const char *answer;
        const char *label;
        int ran;
        int32_t d;
    } cases[] = {
        {"1", "", 1, 101},     // "main" of Beta
        {"2", "main", 1, 102}, // of Gamma
        {"0", "missing", 0, 7},
        {"", "", 0, 7}, // cancelled
    };
    for (const auto &k : cases) {
        int32_t d = 7;
        zu_winbox_pushanswer(k.answer);
        EXPECT_EQ(zu_velkoran_pluginlaunch(k.label, &d, nullptr, nullptr), k.ran) << k.answer;
        EXPECT_EQ(d, k.d) << k.answer;
    }
    EXPECT_EQ(mains, 2);
}

} // namespace
