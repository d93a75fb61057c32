// The authoring desktop run through zu_velkoran_main: the tree's rows with
// their texts, cuts and scrolling, the layout and "Zoom", view mode 2,
// heading and item clicks with their pop-up commands, the command line
// (files opened, names refused) and the quit with the options saved.
#include "zu_testdesktop.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_eng3d.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_light.h"
#include "zu_model.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_testbaseed.h"
#include "zu_testworld3d.h"
#include "zu_wex.h"
#include "zu_world3d.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

zu_testtreerow H(const std::string &t) { return zu_testheading(t); }
zu_testtreerow I(const std::string &t) { return zu_testitem(t); }

class VelkoranDesktopTest : public ZuDesktopTest {
  protected:
    // A base whose world has two sectors of three boxes each, and one model
    // whose skin's first level holds four objects.
    static zu_tbase *expansionbase()
    {
        zu_tbase *base = zu_base_new();
        zu_base_setname(base, "lvl");
        zu_tworld3d *world = zu_world3d_new("w");
        for (int s = 0; s < 2; s++) {
            std::string name = "sec" + std::to_string(s);
            zu_tscn3d *scene = zu_scn3d_new();
            zu_scn3d_setname(scene, name.c_str());
            for (int i = 0; i < 3; i++)
                zu_testworld3d::addbox(scene, (name + "o" + std::to_string(i)).c_str(), 30.0f * (float)s, 0, 0, 5);
            zu_world3d_insertsector(world, scene);
        }
        zu_world3d_insertoctree(world);
        zu_base_insertworld3d(base, world);
        zu_base_insertmodel(base, "hero");
        zu_model_insertskin(base, zu_base_getindexedmodel(base, 0), boxes(4, "skin"));
        return base;
    }
    static void open(std::initializer_list<int> headings)
    {
        for (int h : headings)
            ptr_tvelkoran.treeexpand[h] = 1;
    }
    // A pixel of the editor view painted over; the next full refresh
    // paints it again.
    void markview()
    {
        check([] { *(static_cast<uint16_t *>(zu_screen_getbuffer()) + 400 * zu_screen_getsizex() + 600) = 0xF81F; });
    }
    static bool viewmarked()
    {
        return *(static_cast<uint16_t *>(zu_screen_getbuffer()) + 400 * zu_screen_getsizex() + 600) == 0xF81F;
    }
};

// ---- Rows ---------------------------------------------------------------

TEST_P(VelkoranDesktopTest, EmptyDesktopShowsTheTopHeadingsAndTheNewestConsoleLines)
{
    for (int i = 0; i < 6; i++)
        zu_winbox_printconsol(("line " + std::to_string(i)).c_str());
    zu_winbox_printcolorconsol("newest", 0xF800);
    check([this] {
        expectrows(emptyrows());
        EXPECT_EQ(ptr_tvelkoran.treenbrow, 29);
        // The view frame the desktop gives the editor.
        EXPECT_EQ(ptr_tbaseed.topmargin, 19);
        EXPECT_EQ(ptr_tbaseed.bottommargin, 72);
        EXPECT_EQ(ptr_tbaseed.leftmargin, 172);
        EXPECT_EQ(ptr_tbaseed.rightmargin, 0);
        EXPECT_EQ(zu_winbox_windowgetposx(ptr_tvelkoran.bottomwindow), 172);
        EXPECT_EQ(zu_winbox_windowgetposy(ptr_tvelkoran.bottomwindow), height - 72);
        // The strip: the five newest lines, the newest lowest, in their
        // colours.
        zu_twbwindow *b = ptr_tvelkoran.bottomwindow;
        const int x = zu_winbox_windowgetrealposxressource(b, "Text"), y = zu_winbox_windowgetrealposyressource(b, "Text");
        const int w = zu_winbox_windowgetsizexressource(b, "Text") - 8;
        std::vector<uint32_t> shown;
        for (int k = 0; k < 5; k++)
            shown.push_back(zu_testscreenchecksum(x + 4, y + 4 + 12 * k, w, 12));
        zu_winbox_windowdisplay(b);
        const char *lines[] = {"line 2", "line 3", "line 4", "line 5", "newest"};
        for (int k = 0; k < 5; k++) {
            int colour = 0;
            zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 5 + k, nullptr, &colour);
            EXPECT_EQ(colour == 0xF800, k == 4);
            zu_winbox_printfont(lines[k], x + 4, y + 4 + 12 * k, 1, colour);
            EXPECT_EQ(shown[k], zu_testscreenchecksum(x + 4, y + 4 + 12 * k, w, 12)) << "strip line " << k;
        }
    });
    // A refresh asked for while a tool has the 3D engine up leaves it up.
    check([] {
        zu_velkoran_installeng3d(0);
        zu_velkoran_display(1);
        EXPECT_TRUE(ptr_teng3d.installed);
        zu_velkoran_uninstalleng3d();
    });
    quit();
    run();
    EXPECT_EQ(ptr_tvelkoran.menubar, nullptr);
    EXPECT_EQ(ptr_tvelkoran.leftwindow, nullptr);
    EXPECT_EQ(ptr_tvelkoran.bottomwindow, nullptr);
}

// Project, Base and Base's Object open: each sector and its objects, then
// each model and its skin's objects, then the remaining headings. World and
// Scene are closed by clicks on their rows.
TEST_P(VelkoranDesktopTest, ObjectHeadingListsSectorsAndModelsWithTheirObjects)
{
    zu_baseed_setptrbase(expansionbase());
    open({ZU_VELKORAN_TREEBASEOBJECT});
    leftrow(31); // "- World"
    leftrow(32); // "- Scene"
    check([] {
        std::vector<zu_testtreerow> rows = {H("- Project"),      H("  + Basic"),      H("- Base"),
                                            H("  + Name"),       H("  + Material"),   H("  + Sector"),
                                            H("  - Object"),     I("    - sec0"),     I("      sec0o0"),
                                            I("      sec0o1"),   I("      sec0o2"),   I("    - sec1"),
                                            I("      sec1o0"),   I("      sec1o1"),   I("      sec1o2"),
                                            I("    - hero"),     I("      o0"),       I("      o1"),
                                            I("      o2"),       I("      o3"),       H("  + Portal"),
                                            H("  + Occluder"),   H("  + Model"),      H("  + Actor"),
                                            H("  + Light"),      H("  + Shadow"),     H("  + Bundle"),
                                            H("  + Bitmap"),     H("  + Eventbox"),   H("  + Path"),
                                            H("  + Pathfind"),   H("+ World"),        H("+ Scene")};
        expectrows(rows);
        EXPECT_EQ(ptr_tvelkoran.treenbrow, 33);
    });
    quit();
    run();
    EXPECT_EQ(ptr_tbaseed.base, nullptr) << "the quit frees the edited base";
}

// Texts of the item kinds: names missing, lods and animations, occluder
// kinds, actors with their models, shadows and bundles.
TEST_P(VelkoranDesktopTest, ItemRowsNameTheirObjects)
{
    zu_tbase *base = expansionbase();
    zu_tworld3d *world = zu_base_getworld3d(base);
    for (int type = 0; type < 3; type++)
        zu_world3d_insertoccluder(world, 0, type, 0, 0, 0, 1, 1, 1, 1);
    zu_base_insertmodel(base, "bare");
    zu_base_insertactor(base, "a", 1, 0, 0, 0, 0, 0, 0);
    zu_base_insertshadow(base, "sec0", "sec0o1");
    zu_base_setbundletype(base, zu_base_insertbundle(base, "b1"), "txt");
    zu_baseed_setptrbase(base);
    ptr_tvelkoran.zoom = 1; // rows up to 32 characters
    open({ZU_VELKORAN_TREEBASEOCCLUDER, ZU_VELKORAN_TREEBASEMODEL, ZU_VELKORAN_TREEBASEACTOR,
          ZU_VELKORAN_TREEBASESHADOW, ZU_VELKORAN_TREEBASEBUNDLE, ZU_VELKORAN_TREEBASESECTOR});
    leftrow(30); // "- World"
    check([] {
        std::vector<zu_testtreerow> rows = {
            H("- Project"),   H("  + Basic"),  H("- Base"),
            H("  + Name"),    H("  + Material"), H("  - Sector"),
            I("    sec0"),    I("    sec1"),   H("  + Object"),
            H("  + Portal"),  H("  - Occluder"), I("    - sec0"),
            I("      Occluder 0 (sphere)"), I("      Occluder 1 (antiportal)"), I("      Occluder 2 ()"),
            I("    - sec1"),  H("  - Model"),  I("    bare (lod=0, anim=0)"),
            I("    hero (lod=1, anim=0)"), H("  - Actor"), I("    a(bare)"),
            H("  + Light"),   H("  - Shadow"), I("    sec0:sec0o1"),
            H("  - Bundle"),  I("    txt:b1"), H("  + Bitmap"),
            H("  + Eventbox"), H("  + Path"),  H("  + Pathfind"),
            H("+ World"),     H("- Scene"),    H("  + Name"),
            H("  + Material"), H("  + Object")};
        expectrows(rows);
        EXPECT_EQ(ptr_tvelkoran.treenbrow, 35);
    });
    quit();
    run();
}

// Scrolled sideways rows lose their first characters (a row no longer
// than the shift prints nothing but keeps its place); zoom 0 shows 16
// characters of a row, zoom 1 32.
TEST_P(VelkoranDesktopTest, ShiftAndZoomCutTheRows)
{
    zu_tbase *base = zu_base_new();
    zu_base_setname(base, "lvl");
    zu_base_insertlight(base, "a_light_named_for_a_wide_tree_row");
    zu_baseed_setptrbase(base);
    open({ZU_VELKORAN_TREEBASELIGHT});
    const std::vector<const char *> headings = {"- Project",  "  + Basic",  "- Base",     "  + Name",   "  + Material",
                                                "  + Sector", "  + Object", "  + Portal", "  + Occluder",
                                                "  + Model",  "  + Actor",  "  - Light"};
    // The first thirteen rows with each cut to what shows, and the item.
    auto shown = [headings](int shift, const char *item) {
        std::vector<zu_testtreerow> rows;
        for (const char *h : headings)
            rows.push_back(H((int)strlen(h) > shift ? std::string(h + shift) : std::string()));
        rows.push_back(I(item));
        return rows;
    };
    check([shown] { expectrows(shown(0, "    a_light_name"), false); });
    for (int i = 0; i < 4; i++)
        controlclick(true, "Hscroller", 154, 10); // one character each
    check([] {
        EXPECT_EQ(ptr_tvelkoran.treeshiftx, 4);
        expectrows({H("oject"), H("Basic"), H("se"), H("Name"), H("Material"), H("Sector"), H("Object"),
                    H("Portal"), H("Occluder"), H("Model"), H("Actor"), H("Light"), I("a_light_named_fo")},
                   false);
    });
    controlclick(true, "Hscroller", 130, 10); // ten more
    controlclick(true, "Hscroller", 12, 10);  // one back
    controlclick(true, "Hscroller", 12, 10);
    check([] {
        // Twelve: "  + Material", twelve long, prints nothing.
        EXPECT_EQ(ptr_tvelkoran.treeshiftx, 12);
        std::vector<zu_testtreerow> rows(12, H(""));
        rows.push_back(I("named_for_a_wide"));
        expectrows(rows, false);
    });
    controlclick(true, "Zoom");
    check([] {
        EXPECT_EQ(ptr_tvelkoran.zoom, 1);
        std::vector<zu_testtreerow> rows(12, H(""));
        rows.push_back(I("named_for_a_wide_tree_row"));
        expectrows(rows, false);
    });
    controlclick(true, "Hscroller", 38, 10); // ten back
    controlclick(true, "Hscroller", 38, 10);
    check([shown] {
        EXPECT_EQ(ptr_tvelkoran.treeshiftx, 0);
        expectrows(shown(0, "    a_light_named_for_a_wide_tre"), false);
    });
    quit();
    run();
}

// The vertical scroller moves the first row shown; a click acts on the
// row under it, counted from there.
TEST_P(VelkoranDesktopTest, ScrolledTreeActsOnTheRowShown)
{
    controlclick(true, "Vscroller", 10, 150); // one row down
    controlclick(true, "Vscroller", 10, 150);
    check([] {
        EXPECT_EQ(ptr_tvelkoran.treefirstrow, 2);
        std::vector<zu_testtreerow> rows = emptyrows();
        rows.erase(rows.begin(), rows.begin() + 2);
        expectrows(rows);
    });
    leftrow(5); // "  + Sector" under Base
    check([] { EXPECT_EQ(ptr_tvelkoran.treeexpand[ZU_VELKORAN_TREEBASESECTOR], 1); });
    quit();
    run();
}

// A press acts only on the 128 pixels of text from the origin and on the
// rows the box shows; past the last row nothing is hit.
TEST_P(VelkoranDesktopTest, PressesBesideTheRowsChangeNothing)
{
    // x from the text origin, y as a shown row (fractions of rows allowed).
    auto press = [this](int dx, int row) {
        auto at = std::make_shared<std::pair<int, int>>();
        step([at, dx, row] {
            int x0 = 0, y0 = 0, visible = 0;
            treebox(&x0, &y0, &visible);
            *at = {x0 + dx, y0 + (row < 0 ? visible : row) * 12 + 6};
            zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, at->first, at->second);
            zu_testinput::get().held = true;
        });
        step([at] {
            zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, at->first, at->second);
            zu_testinput::get().held = false;
        });
    };
    press(128, 2); // beside "- Base"
    check([] { EXPECT_EQ(ptr_tvelkoran.treeexpand[ZU_VELKORAN_TREEBASE], 1); });
    press(-1, 2);
    check([] { EXPECT_EQ(ptr_tvelkoran.treeexpand[ZU_VELKORAN_TREEBASE], 1); });
    press(40, 40); // past the 29 rows
    press(40, -1); // below the rows the box shows
    check([] {
        for (int h = 0; h < ZU_VELKORAN_TREENBHEADING; h++) {
            const bool top = h == ZU_VELKORAN_TREEPROJECT || h == ZU_VELKORAN_TREEBASE || h == ZU_VELKORAN_TREEWORLD ||
                             h == ZU_VELKORAN_TREESCENE;
            EXPECT_EQ(ptr_tvelkoran.treeexpand[h], top ? 1 : 0) << h;
        }
    });
    press(127, 2);
    check([] { EXPECT_EQ(ptr_tvelkoran.treeexpand[ZU_VELKORAN_TREEBASE], 0); });
    quit();
    run();
}

// ---- Layout -----------------------------------------------------------------

TEST_P(VelkoranDesktopTest, ZoomMakesTheWindowsAgainWithTheOtherWidth)
{
    // 68 units wider: the tree box and the left margin grow by 136 pixels,
    // the console strip shrinks by as much.
    auto narrow = std::make_shared<std::pair<int, int>>();
    check([narrow] {
        *narrow = {zu_winbox_windowgetsizexressource(ptr_tvelkoran.leftwindow, "Tree"),
                   zu_winbox_windowgetsizexressource(ptr_tvelkoran.bottomwindow, "Text")};
        EXPECT_EQ(ptr_tvelkoran.leftwindow->ptrressource[0].text, std::string(">"));
    });
    controlclick(true, "Zoom");
    check([narrow] {
        EXPECT_EQ(ptr_tvelkoran.zoom, 1);
        EXPECT_EQ(ptr_tbaseed.leftmargin, 308);
        EXPECT_EQ(zu_winbox_windowgetsizexressource(ptr_tvelkoran.leftwindow, "Tree"), narrow->first + 136);
        EXPECT_EQ(zu_winbox_windowgetsizexressource(ptr_tvelkoran.bottomwindow, "Text"), narrow->second - 136);
        EXPECT_EQ(ptr_tvelkoran.leftwindow->ptrressource[0].text, std::string("<"));
        EXPECT_EQ(zu_winbox_windowgetposx(ptr_tvelkoran.bottomwindow), 308);
        expectrows(emptyrows());
    });
    controlclick(true, "Zoom");
    check([] {
        EXPECT_EQ(ptr_tvelkoran.zoom, 0);
        EXPECT_EQ(ptr_tbaseed.leftmargin, 172);
    });
    quit();
    run();
    // A later run keeps the sub-headings and the zoom, and opens the four
    // top headings scrolled to the top.
    ptr_tvelkoran.treeexpand[ZU_VELKORAN_TREEBASE] = 0;
    ptr_tvelkoran.treeexpand[ZU_VELKORAN_TREEBASENAME] = 1;
    check([] {
        EXPECT_EQ(ptr_tvelkoran.treeexpand[ZU_VELKORAN_TREEBASE], 1);
        EXPECT_EQ(ptr_tvelkoran.treeexpand[ZU_VELKORAN_TREEBASENAME], 1);
        EXPECT_EQ(ptr_tvelkoran.treenbrow, 29);
    });
    quit();
    run();
}

// A screen turned between two presses gets both windows made again at its
// new size on the next pass, with the zoom kept.
TEST_P(VelkoranDesktopTest, TurnedScreenMakesTheWindowsAgainAtItsSize)
{
    struct tsizes {
        int w, h, tree, text;
    };
    auto before = std::make_shared<tsizes>();
    check([before] {
        *before = {zu_screen_getsizex(), zu_screen_getsizey(),
                   zu_winbox_windowgetsizeyressource(ptr_tvelkoran.leftwindow, "Tree"),
                   zu_winbox_windowgetsizexressource(ptr_tvelkoran.bottomwindow, "Text")};
        zu_screen_setmode(0, 0, 0, 1, "");
    });
    controlclick(true, "Tree", 0, 0); // beside the rows' text: only the pass
    check([before] {
        const int w = zu_screen_getsizex(), h = zu_screen_getsizey();
        EXPECT_EQ(w, before->h);
        EXPECT_EQ(h, before->w);
        EXPECT_EQ(ptr_tvelkoran.zoom, 0);
        EXPECT_EQ(ptr_tbaseed.leftmargin, 172);
        // Both sizes follow the screen in whole units of two pixels.
        EXPECT_EQ(zu_winbox_windowgetsizeyressource(ptr_tvelkoran.leftwindow, "Tree") - before->tree,
                  2 * ((h >> 1) - (before->h >> 1)));
        EXPECT_EQ(zu_winbox_windowgetsizexressource(ptr_tvelkoran.bottomwindow, "Text") - before->text,
                  2 * (((w - 182) >> 1) - ((before->w - 182) >> 1)));
        EXPECT_EQ(zu_winbox_windowgetposy(ptr_tvelkoran.bottomwindow), h - 72);
        expectrows(emptyrows());
        zu_screen_setmode(0, 0, 0, 0, "");
    });
    controlclick(true, "Tree", 0, 0);
    check([before] {
        EXPECT_EQ(zu_winbox_windowgetposy(ptr_tvelkoran.bottomwindow), before->h - 72);
        EXPECT_EQ(zu_winbox_windowgetsizeyressource(ptr_tvelkoran.leftwindow, "Tree"), before->tree);
    });
    quit();
    run();
}

// In view mode 2 the windows exist but are neither drawn nor clicked; the
// menu bar still works and the view is still refreshed.
TEST_P(VelkoranDesktopTest, ViewModeTwoHidesTheTreeAndTheStrip)
{
    zu_testbaseed::setoption("velkoran_viewmode", "2");
    zu_baseed_setptrbase(zu_testbaseed::floorlevel(true));
    zu_baseed_setcursormode(1);
    zu_baseed_setcursorpos(11, 22, 33);
    check([this] {
        EXPECT_NE(ptr_tvelkoran.leftwindow, nullptr);
        EXPECT_NE(ptr_tvelkoran.bottomwindow, nullptr);
        EXPECT_EQ(ptr_tvelkoran.treenbrow, 0) << "no tree drawn, no rows counted";
        auto *screen = static_cast<uint16_t *>(zu_screen_getbuffer());
        for (int i = 0; i < width * height; i++)
            screen[i] = 0xF81F;
        zu_velkoran_display(0);
        for (int x : {10, 100, 300, 600})
            for (int y : {60, 300, height - 30})
                EXPECT_EQ(zu_testscreenpixel(x, y), 0xF81F) << x << "," << y;
        zu_velkoran_display(1);
        EXPECT_NE(zu_testscreenpixel(600, 300), 0xF81F) << "the full refresh draws the editor view";
    });
    // A press where "- Base" would be does not close it.
    step([] { zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, 40, 19 + 10 + 2 * 12 + 6); });
    step([] { zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, 40, 19 + 10 + 2 * 12 + 6); });
    check([] { EXPECT_EQ(ptr_tvelkoran.treeexpand[ZU_VELKORAN_TREEBASE], 1); });
    // A press in the view still places the 3D cursor, and the desktop
    // shows it with a full refresh.
    markview();
    click(600, 300);
    check([] {
        EXPECT_FALSE(ptr_tbaseed.cursorpos[0] == 11.0f && ptr_tbaseed.cursorpos[2] == 33.0f);
        EXPECT_FALSE(viewmarked());
    });
    quit();
    run();
}

// ---- Clicks -------------------------------------------------------------------

// Right clicks on heading and item rows: the pop-up's entry runs its
// command on the row's object, and the next pass is a full refresh.
struct tpopupcase {
    const char *name;
    int heading; // opened before the run
    int row;     // the row clicked
    int entry;   // the pop-up entry chosen, -1 beside the pop-up
    std::vector<const char *> answers;
    std::function<void(zu_tbase *)> expect;
    bool refresh;
};

class VelkoranDesktopPopupTest : public VelkoranDesktopTest {};

TEST_P(VelkoranDesktopPopupTest, EntriesRunTheirCommandOnTheRow)
{
    // Rows with one Base heading open: it is row 3 + its place among
    // Name, Material, Sector, Object, Portal, Occluder, Model, Actor, Light,
    // Shadow, Bundle, Bitmap, Eventbox, Path, Pathfind; its items follow.
    const tpopupcase cases[] = {
        {"actor delete", ZU_VELKORAN_TREEBASEACTOR, 11, 0, {},
         [](zu_tbase *b) {
             ASSERT_EQ(zu_base_getnbactor(b), 1);
             EXPECT_STREQ(zu_actor_getname(zu_base_getindexedactor(b, 0)), "walker");
         },
         true},
        {"light delete", ZU_VELKORAN_TREEBASELIGHT, 12, 0, {}, [](zu_tbase *b) { EXPECT_EQ(zu_base_getnblight(b), 0); },
         true},
        {"path delete", ZU_VELKORAN_TREEBASEPATH, 17, 0, {}, [](zu_tbase *b) { EXPECT_EQ(zu_base_getnbpath(b), 0); },
         true},
        {"eventbox delete", ZU_VELKORAN_TREEBASEEVENTBOX, 17, 0, {},
         [](zu_tbase *b) {
             ASSERT_EQ(zu_base_getnbeventbox(b), 1);
             EXPECT_STREQ(zu_eventbox_getname(zu_base_getindexedeventbox(b, 0)), "door");
         },
         true},
        {"pathfind rename", ZU_VELKORAN_TREEBASEPATHFIND, 18, 0, {"routes"},
         [](zu_tbase *b) { EXPECT_STREQ(zu_pathfind_getname(zu_base_getindexedpathfind(b, 0)), "routes"); }, true},
        // The parent's link goes, the target's link back stays.
        {"pathfind unlink single", ZU_VELKORAN_TREEBASEPATHFIND, 18, 8, {"0", "0", "-1"},
         [](zu_tbase *b) {
             zu_tpathfind *g = zu_base_getindexedpathfind(b, 0);
             EXPECT_EQ(zu_pathfind_getnodenblink(g, 0), 0);
             ASSERT_EQ(zu_pathfind_getnodenblink(g, 1), 1);
             EXPECT_EQ(zu_pathfind_getnodelink(g, 1, 0), 0);
         },
         true},
        {"pathfind unlink node", ZU_VELKORAN_TREEBASEPATHFIND, 18, 9, {"0", "0", "-1"},
         [](zu_tbase *b) {
             zu_tpathfind *g = zu_base_getindexedpathfind(b, 0);
             EXPECT_EQ(zu_pathfind_getnodenblink(g, 0), 0);
             EXPECT_EQ(zu_pathfind_getnodenblink(g, 1), 0);
         },
         true},
        {"eventbox heading load", ZU_VELKORAN_TREEBASEEVENTBOX, 15, 1, {"saved.evb"},
         [](zu_tbase *b) {
             ASSERT_EQ(zu_base_getnbeventbox(b), 3);
             EXPECT_NE(zu_base_getnamedeventbox(b, "saved"), nullptr);
         },
         true},
        {"base name rename", ZU_VELKORAN_TREEBASENAME, 4, 0, {"renamed"},
         [](zu_tbase *b) { EXPECT_STREQ(zu_base_getname(b), "renamed"); }, true},
        {"pop-up closed", ZU_VELKORAN_TREEBASEACTOR, 11, -1, {},
         [](zu_tbase *b) { EXPECT_EQ(zu_base_getnbactor(b), 2); }, false},
        {"row without a pop-up", ZU_VELKORAN_TREEBASEOBJECT, 7, -1, {},
         [](zu_tbase *b) { EXPECT_EQ(zu_base_getnbactor(b), 2); }, false},
    };
    for (const tpopupcase &c : cases) {
        SCOPED_TRACE(c.name);
        zu_teventbox *saved = zu_eventbox_new();
        zu_eventbox_setname(saved, "saved");
        zu_eventbox_save(saved, "saved.evb");
        zu_eventbox_free(saved);
        zu_tbase *base = zu_testbaseed::markedlevel();
        zu_pathfind_linknode(zu_base_getindexedpathfind(base, 0), 1, 0, 8.0f);
        zu_baseed_setptrbase(base);
        memset(ptr_tvelkoran.treeexpand, 0, sizeof ptr_tvelkoran.treeexpand);
        open({c.heading});
        markview();
        rightrow(c.row);
        for (const char *a : c.answers) {
            std::string text = a;
            step([text] { zu_winbox_pushanswer(text.c_str()); });
        }
        choose(c.entry);
        check([&c] {
            c.expect(zu_baseed_getptrbase());
            EXPECT_EQ(viewmarked(), !c.refresh) << "the pass after the command refreshes the view";
        });
        quit();
        run();
        EXPECT_EQ(zu_winbox_getnbanswer(), 0);
        zu_winbox_clearanswer();
    }
}

// An actor deleted from its row's pop-up is gone from the tree at the
// next pass, the next actor in its place.
TEST_P(VelkoranDesktopTest, DeletedActorLeavesTheTree)
{
    zu_baseed_setptrbase(zu_testbaseed::markedlevel());
    open({ZU_VELKORAN_TREEBASEACTOR});
    std::vector<zu_testtreerow> rows = {H("- Project"), H("  + Basic"),    H("- Base"),      H("  + Name"),
                                        H("  + Material"), H("  + Sector"), H("  + Object"),  H("  + Portal"),
                                        H("  + Occluder"), H("  + Model"),  H("  - Actor"),   I("    guard(body)"),
                                        I("    walker(body)"), H("  + Light")};
    check([rows] { expectrows(rows, false); });
    rightrow(11);
    choose(0);
    check([rows] {
        std::vector<zu_testtreerow> after(rows.begin(), rows.begin() + 11);
        after.push_back(I("    walker(body)"));
        after.push_back(H("  + Light"));
        after.push_back(H("  + Shadow"));
        expectrows(after, false);
    });
    quit();
    run();
}

// Left clicks: a heading opens and closes; an item row opens its object's
// window or dialog and forces a full refresh.
TEST_P(VelkoranDesktopTest, LeftClicksToggleHeadingsAndEditNames)
{
    zu_tworld3d *world = zu_world3d_new("w");
    zu_baseed_setptrworld3d(world);
    zu_baseed_setptrscn3d(boxes(2, "sc"));
    leftrow(19);                                     // "  + Name" under World
    check([] { EXPECT_EQ(ptr_tvelkoran.treeexpand[ZU_VELKORAN_TREEWORLDNAME], 1); });
    markview();
    step([] { zu_winbox_pushanswer("cave"); });
    leftrow(20); // "    w"
    check([] {
        EXPECT_STREQ(zu_world3d_getname(zu_baseed_getptrworld3d()), "cave");
        EXPECT_FALSE(viewmarked());
    });
    leftrow(27); // "  + Name" under Scene
    step([] { zu_winbox_pushanswer("hall"); });
    leftrow(28); // "    sc"
    check([] { EXPECT_STREQ(zu_scn3d_getname(zu_baseed_getptrscn3d()), "hall"); });
    leftrow(2); // "- Base"
    check([] {
        EXPECT_EQ(ptr_tvelkoran.treeexpand[ZU_VELKORAN_TREEBASE], 0);
        EXPECT_EQ(ptr_tvelkoran.treenbrow, 29 - 15 + 1 + 1);
    });
    quit();
    run();
    EXPECT_EQ(ptr_tbaseed.world3d, nullptr);
    EXPECT_EQ(ptr_tbaseed.scn3d, nullptr);
}

// A script unit's row opens the unit's text; its pop-up works on the unit
// of that row (the row number less the two rows above the units).
TEST_P(VelkoranDesktopTest, ScriptUnitRowsEditAndDeleteTheirUnit)
{
    for (const char *name : {"alpha", "beta"})
        zu_winbox_texteditorsetname(zu_baseed_getindexedbasic(zu_baseed_insertbasic()), name);
    open({ZU_VELKORAN_TREEBASIC});
    check([] {
        std::vector<zu_testtreerow> rows = emptyrows();
        rows[1] = H("  - Basic");
        rows.insert(rows.begin() + 2, {I("    alpha"), I("    beta")});
        expectrows(rows);
    });
    leftrow(3);
    step([] {
        ttexteditorstate *ed = zu_winbox_texteditorcurrent();
        ASSERT_NE(ed, nullptr);
        EXPECT_STREQ(zu_winbox_texteditorgetname(ed->document), "beta");
    });
    // The editor's quit question, then the unit's save question.
    step([] {
        zu_winbox_pushanswer("0");
        zu_winbox_pushanswer("-1");
    });
    closetexteditor(false);
    rightrow(2);
    choose(1); // "Delete"
    check([] {
        ASSERT_EQ(zu_baseed_getnbbasic(), 1);
        EXPECT_STREQ(zu_winbox_texteditorgetname(zu_baseed_getindexedbasic(0)), "beta");
    });
    quit({"0", "-1"}); // and no to saving the project
    run();
}

// A menu bar command runs in the pass that chose it and the next pass
// refreshes everything; a press that chooses nothing refreshes nothing.
TEST_P(VelkoranDesktopTest, MenuCommandsRefreshTheNextPass)
{
    ptr_tbaseed.camerapos[0] = 55.0f;
    markview();
    menubar("View", "Reset view");
    check([] {
        EXPECT_EQ(ptr_tbaseed.camerapos[0], 0.0f);
        EXPECT_FALSE(viewmarked());
    });
    markview();
    step([] {
        zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, 22, 6);
        zu_testinput::get().held = true;
    });
    idle(2);
    step([] {
        zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, 22, 6);
        zu_testinput::get().held = false;
    });
    click(700, 600); // beside the File list
    check([] { EXPECT_TRUE(viewmarked()); });
    quit();
    run();
}

// ---- Command line ----------------------------------------------------------------

// A file the kernel's command opens is shown and the desktop never opens.
TEST_P(VelkoranDesktopTest, CommandLineFileOpensItsViewerAndNoDesktop)
{
    {
        std::ofstream("notes.txt") << "one\ntwo\n";
        zu_tbitmap *picture = zu_bitmap_create("pic", 16, 16, 16);
        zu_bitmap_saveall(picture, "pic.vkp");
        zu_bitmap_free(picture);
    }
    const struct {
        const char *line;
        std::function<void()> close;
    } cases[] = {
        {"notes.txt", [this] { closetexteditor(); }},
        {"pic.vkp", [this] { click(500, 500); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        ptr_tvelkoran.treenbrow = -1;
        zu_sys_setcommandline(c.line);
        idle(4);
        c.close();
        run();
        EXPECT_EQ(ptr_tvelkoran.treenbrow, -1) << "the desktop did not open";
        EXPECT_EQ(ptr_tvelkoran.menubar, nullptr);
        std::filesystem::current_path(folder);
        EXPECT_EQ(zu_winbox_getnbanswer(), 0);
        zu_winbox_clearanswer();
    }
}

// What the opener does not take is told in red and run as nothing: a
// missing file, a name with blanks, a command.
TEST_P(VelkoranDesktopTest, CommandLineRefusesWhatIsNotAFileItOpens)
{
    std::ofstream("my notes.txt") << "one\n";
    std::filesystem::create_directory("x");
    for (const char *line : {"missing.bse", "my notes.txt", "rm -r x", "echo hello"}) {
        SCOPED_TRACE(line);
        ptr_tvelkoran.treenbrow = -1;
        zu_sys_setcommandline(line);
        run();
        EXPECT_EQ(ptr_tvelkoran.treenbrow, -1) << "the desktop did not open";
        bool red = false;
        EXPECT_EQ(lastline(&red).rfind("Command line not run: ", 0), 0u) << lastline();
        EXPECT_TRUE(red);
        EXPECT_TRUE(std::filesystem::exists("x"));
        EXPECT_TRUE(std::filesystem::exists("my notes.txt"));
    }
}

// A project on the command line opens the desktop with it.
TEST_P(VelkoranDesktopTest, CommandLineProjectOpensTheDesktopWithIt)
{
    std::filesystem::create_directory("game");
    std::filesystem::current_path("game");
    zu_baseed_insertbasic();
    ASSERT_EQ(zu_baseed_saveproject("game.prj"), 0);
    zu_baseed_freeallbasic();
    std::filesystem::current_path(folder);
    open({ZU_VELKORAN_TREEBASIC});
    zu_winbox_pushanswer("game.prj"); // the project's file dialog
    zu_sys_setcommandline("game/game.prj");
    check([] {
        EXPECT_EQ(zu_baseed_getnbbasic(), 1);
        std::vector<zu_testtreerow> rows = emptyrows();
        rows[1] = H("  - Basic");
        rows.insert(rows.begin() + 2, I("    New basic"));
        expectrows(rows);
    });
    quit({"0", "-1"}); // Ok, then no to the project's save question
    run();
    EXPECT_EQ(zu_baseed_getnbbasic(), 0);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder));
}

// In console mode the script console runs the command line instead.
TEST_P(VelkoranDesktopTest, ConsoleModeRunsTheScriptConsole)
{
    ptr_tvelkoran.treenbrow = -1;
    zu_sys_setcommandline("exit");
    zu_driver_setconsolemode(1);
    zu_velkoran_main();
    zu_driver_setconsolemode(0);
    EXPECT_EQ(ptr_tvelkoran.treenbrow, -1) << "the desktop did not open";
    std::vector<std::string> lines = zu_test_consollines(8);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Velkoran Zu compiler"), lines.end());
}

// Without the toolkit nothing could wait for a press: the desktop says so
// and returns instead of spinning.
TEST_P(VelkoranDesktopTest, NoToolkitNoDesktop)
{
    ptr_tvelkoran.treenbrow = -1;
    zu_winbox_uninstall();
    zu_velkoran_main();
    EXPECT_EQ(ptr_tvelkoran.treenbrow, -1);
    EXPECT_EQ(ptr_tvelkoran.menubar, nullptr);
    zu_test_installtoolkit();
}

// ---- Quit -------------------------------------------------------------------------

TEST_P(VelkoranDesktopTest, QuitCancelledGoesOnThenOkSavesTheOptionsInTheStartUpFolder)
{
    std::filesystem::create_directory("away");
    std::filesystem::current_path("away");
    zu_testbaseed::setoption("render_fov", "1234");
    markview();
    quit({"-1"});
    check([] {
        EXPECT_NE(ptr_tvelkoran.menubar, nullptr);
        EXPECT_FALSE(viewmarked()) << "a cancelled quit refreshes everything";
    });
    quit();
    run();
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder) / "away" / "velkoran.fld"));
    zu_tfield *saved = zu_field_load((std::filesystem::path(folder) / "velkoran.fld").c_str());
    ASSERT_NE(saved, nullptr);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(saved, "render_fov"), "1234");
    zu_field_free(saved);
}

// A folder in the way of velkoran.fld: the save fails, is told in red, and
// the desktop ends all the same.
TEST_P(VelkoranDesktopTest, FailedOptionsSaveIsToldAndTheDesktopStillEnds)
{
    std::filesystem::create_directory("velkoran.fld");
    quit();
    run();
    bool red = false;
    EXPECT_EQ(lastline(&red).rfind("velkoran.fld: the options could not be saved", 0), 0u) << lastline();
    EXPECT_TRUE(red);
    EXPECT_EQ(ptr_tvelkoran.menubar, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory("velkoran.fld"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, VelkoranDesktopTest, ZU_BASEED_TEST_SIZE);
INSTANTIATE_TEST_SUITE_P(Sizes, VelkoranDesktopPopupTest, ZU_BASEED_TEST_SIZE);

// ---- Script operations ---------------------------------------------------------------

// "zu_velkoran_display" from a script without the desktop's windows: no
// row printed, every row counted.
TEST(VelkoranDesktopScriptTest, DisplayCountsTheRowsWithoutWindows)
{
    zu_texternplugin *table = zu_driver_start(nullptr, 0x100000, "zu_tests");
    tvelkoran kept;
    memcpy(&kept, &ptr_tvelkoran, sizeof kept);
    memset(ptr_tvelkoran.treeexpand, 0, sizeof ptr_tvelkoran.treeexpand);
    ptr_tvelkoran.leftwindow = ptr_tvelkoran.bottomwindow = nullptr;
    ptr_tvelkoran.menubar = nullptr;
    for (int h : {ZU_VELKORAN_TREEPROJECT, ZU_VELKORAN_TREEBASE, ZU_VELKORAN_TREEWORLD, ZU_VELKORAN_TREESCENE})
        ptr_tvelkoran.treeexpand[h] = 1;
    ptr_tvelkoran.treenbrow = 0;
    zu_testrun("desktop", "zu_velkoran_display", {zu_testint(0)}, zu_velkoran_ginstall);
    EXPECT_EQ(ptr_tvelkoran.treenbrow, 29);
    ptr_tvelkoran.treeexpand[ZU_VELKORAN_TREEPROJECT] = 0;
    zu_testrun("desktop", "zu_velkoran_display", {zu_testint(0)}, zu_velkoran_ginstall);
    EXPECT_EQ(ptr_tvelkoran.treenbrow, 28);
    memcpy(&ptr_tvelkoran, &kept, sizeof kept);
    zu_driver_stop(table);
}

} // namespace
