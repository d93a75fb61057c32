// The picture editor from scripts: its operations registered once each in
// the editor's order, out-parameters written back, null pictures reported.
#include "zu_test.h"

#include "zu_bitmap.h"
#include "zu_kesta.h"
#include "zu_plugin.h"
#include "zu_wextools.h"

#include <string>
#include <vector>

namespace {

// Each test starts from a reset editor state and frees it before the base class tears down.
// Operations are called by name the way a script would call them, and results are then read from
// the script registers or through the editor's C++ functions.
class KestaScriptTest : public ZuScriptCallTest {
  protected:
    void SetUp() override
    {
        ZuScriptCallTest::SetUp();
        zu_kesta_resetstate();
    }
    void TearDown() override
    {
        zu_kesta_freestate();
        ZuScriptCallTest::TearDown();
    }
    // zu_wextools_ginstall is handed along as the installer, so an operation is reached through
    // its script registration and not by a direct C++ call.
    void run(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_testrun("editor", operation, args, zu_wextools_ginstall);
    }
    // Register n is looked up at index 3 * n, so reg(4) reads index 12. The cast to int32_t makes
    // a negative value come back as negative.
    int reg(int n) { return (int32_t)zu_testregistervalue(3 * n); }
};

// Without a class the registrations go to the native callback registry,
// where their order shows.
TEST_F(KestaScriptTest, OperationsAreRegisteredOnceInOrder)
{
    // The list is compared whole, names and order alike. An operation that is added, removed or
    // moved in the editor's install function needs the same change here.
    const std::vector<std::string> expected = {"zu_kesta_ginstall",
                                               "zu_kesta_main",
                                               "zu_kesta_displaywindow",
                                               "zu_kesta_display",
                                               "zu_kesta_recordundo",
                                               "zu_kesta_undo",
                                               "zu_kesta_getmousex",
                                               "zu_kesta_getmousey",
                                               "zu_kesta_getbitmap",
                                               "zu_kesta_setbitmap",
                                               "zu_kesta_getbrush",
                                               "zu_kesta_setbrush",
                                               "zu_kesta_getbrushcolor",
                                               "zu_kesta_setbrushcolor",
                                               "zu_kesta_getprecision",
                                               "zu_kesta_getoldpalette",
                                               "zu_kesta_getlastpalette",
                                               "zu_kesta_getcurrentpalette",
                                               "zu_kesta_newpicture",
                                               "zu_kesta_setsize",
                                               "zu_kesta_changesize",
                                               "zu_kesta_load",
                                               "zu_kesta_save",
                                               "zu_kesta_saveas",
                                               "zu_kesta_shiftview",
                                               "zu_kesta_shiftpicture",
                                               "zu_kesta_viewpict",
                                               "zu_kesta_drawpoint",
                                               "zu_kesta_drawline",
                                               "zu_kesta_drawsquare",
                                               "zu_kesta_drawbox",
                                               "zu_kesta_drawcurve",
                                               "zu_kesta_drawcircle",
                                               "zu_kesta_drawelipse",
                                               "zu_kesta_drawfill",
                                               "zu_kesta_drawfillh",
                                               "zu_kesta_drawfillv",
                                               "zu_kesta_brushsetsmalltext",
                                               "zu_kesta_brushsettext",
                                               "zu_kesta_brushgetpoint",
                                               "zu_kesta_brushgetcolor",
                                               "zu_kesta_brushcreate",
                                               "zu_kesta_brushcreatesmooth",
                                               "zu_kesta_brushmove",
                                               "zu_kesta_brushcopy",
                                               "zu_kesta_brushmirrorh",
                                               "zu_kesta_brushmirrorv",
                                               "zu_kesta_brushrotate",
                                               "zu_kesta_brushsetsize",
                                               "zu_kesta_brushchangesize",
                                               "zu_kesta_colorsimport",
                                               "zu_kesta_colorsdefault",
                                               "zu_kesta_colorscopy",
                                               "zu_kesta_colorsgradient",
                                               "zu_kesta_colorsscan",
                                               "zu_kesta_colorsmonochrome",
                                               "zu_kesta_colorsadjust",
                                               "zu_kesta_colorscopyblock",
                                               "zu_kesta_colorsreduce",
                                               "zu_kesta_colorsorganize",
                                               "zu_kesta_filtersmooth",
                                               "zu_kesta_filtermonochrome",
                                               "zu_kesta_filteraddcolor",
                                               "zu_kesta_filterreplacecolor",
                                               "zu_kesta_filterrgbtoalpha",
                                               "zu_kesta_filteralphatorgb",
                                               "zu_kesta_createvideo",
                                               "zu_kesta_viewvideo",
                                               "zu_kesta_printvideoinfo"};
    zu_kesta_ginstall(nullptr);
    std::vector<std::string> names;
    char name[ZU_STRSIZE];
    zu_tpluginfunction function = nullptr;
    // The count bounds the walk, and the null check in the loop ends it early if the chain runs
    // out first. An empty registry leaves names empty, which fails the comparison below.
    int n = zu_plugin_callbackgetnbfunction();
    tplugincallback *entry = zu_plugin_callbackgetindexedfunction(0, name, &function);
    for (int i = 0; i < n && entry != nullptr; i++) {
        std::string s = zu_plugin_callbackgetname(entry);
        // rfind with position 0 can match only at the start, so this is a prefix test. Callbacks
        // registered by other code are passed over, but repeats are kept: an operation registered
        // twice makes the list longer than expected and fails the test.
        if (s.rfind("zu_kesta_", 0) == 0) names.push_back(s);
        entry = zu_plugin_callbackgetnextfunction(entry, name, &function);
    }
    EXPECT_EQ(names, expected);
}

TEST_F(KestaScriptTest, ScriptsReadAndSetTheEditorState)
{
    zu_tbitmap *picture = zu_bitmap_create("p", 3, 3, 24);
    // Set from the script and read in C++, then read from the script as well. If only the script
    // side were used, a setter and getter that shared the same mistake could still agree.
    run("zu_kesta_setbitmap", {zu_testpointer(picture)});
    EXPECT_EQ(zu_kesta_getbitmap(), picture);
    run("zu_kesta_getbitmap", {});
    // Pointer results are fetched with the "a" result call and integer results, such as the
    // precision below, with the "d" one. The test has to use the one that fits the operation's
    // return type.
    EXPECT_EQ(zu_wex_getvariablearesult(), picture);

    // Four different values, so that two channels swapped on the way in or out can't go unnoticed.
    run("zu_kesta_setbrushcolor", {zu_testint(1), zu_testint(2), zu_testint(3), zu_testint(4)});
    // Here the arguments name registers d4 to d7 instead of carrying values. The operation writes
    // its four out-parameters into them, and reg() reads them back afterwards: 1 in d4 through 4
    // in d7.
    run("zu_kesta_getbrushcolor",
        {zu_testregister('d', 4), zu_testregister('d', 5), zu_testregister('d', 6), zu_testregister('d', 7)});
    EXPECT_EQ(std::vector<int>({reg(4), reg(5), reg(6), reg(7)}), std::vector<int>({1, 2, 3, 4}));
    run("zu_kesta_getprecision", {});
    // Nothing in this test sets the precision, so 255 is the value left by the reset in SetUp.
    EXPECT_EQ(zu_wex_getvariabledresult(), 255);

    // The editor's entry hands the picture back.
    run("zu_kesta_main", {zu_testpointer(picture)});
    EXPECT_EQ(zu_wex_getvariablearesult(), picture);
    // zu_kesta_main gave back the very pointer it was passed, not a copy, so a single free is
    // enough.
    zu_bitmap_free(picture);
}

TEST_F(KestaScriptTest, NullPicturesAreReported)
{
    zu_tbitmap *picture = zu_bitmap_create("p", 3, 3, 24);
    // A real picture is put in place first. Without it, a null that slipped through
    // zu_kesta_setbitmap would look the same as an editor that never had a picture.
    zu_kesta_setbitmap(picture);
    // Each of these operations takes a pointer as its argument. The same picture stays set across
    // the whole loop, so every round also depends on the earlier ones having left it alone.
    for (const char *operation :
         {"zu_kesta_setbitmap", "zu_kesta_setbrush", "zu_kesta_save", "zu_kesta_saveas", "zu_kesta_ginstall"}) {
        // The dash marks the point in the console just before the operation runs; whatever the
        // operation prints comes after it.
        zu_winbox_printconsol("-");
        run(operation, {zu_testpointer(nullptr)});
        auto lines = zu_test_consollines(6);
        // Of the six lines fetched, the marker has to be the first. If the amount of text printed
        // for a null picture changes, the marker moves and the 6 has to be adjusted with it.
        EXPECT_EQ(lines[0], "-") << operation;
        // Reporting isn't enough: the editor must still hold the earlier picture after the refused
        // call.
        EXPECT_EQ(zu_kesta_getbitmap(), picture) << operation;
    }
}

} // namespace
