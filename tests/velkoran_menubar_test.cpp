// The desktop's menu bar: its titles and entries, and every entry of the
// bar and of its child menus chosen through presses on the bar as drawn,
// each with the effect its command has on the edited level, world, scene,
// options or screen.
#include "zu_testbaseed.h"
#include "zu_testbaseedrecord.h"
#include "zu_testbaseedwindow.h"
#include "zu_testdesktop.h"

#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_kesta.h"
#include "zu_light.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_particle.h"
#include "zu_skin.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include "zu_testwexasm.h"
#include "zu_testworld3d.h"

#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_world3d.h"

#include "zu_testskin.h"

#include "zu_eventbox.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_filevirtual.h"

#include <array>
#include <cctype>
#include <deque>
#include <map>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// The tests press entries on the real menu bar and check what each command did to the level,
// scene, world, options or screen. A table gives each entry a prepare and a check function; the
// presses go into the shared input queue of zu_testinput, zu_winbox_menu turns them into a code
// and zu_velkoran_menubarrun runs it. Answers for dialogs must be queued before the command asks,
// and input for its windows must stand behind the presses on the bar. The commands work on the
// globals ptr_tbaseed and ptr_tvelkoran, which the fixture resets around each test. Further tests
// cover codes without a command and the running desktop.
const char *const SEP = ZU_WINBOX_MENUSEPARATOR;

// One expected title with its entries from top to bottom. Separators are listed like entries
// because they take up a row, and rows are what the menu codes count.
struct ttitle {
    const char *name;
    std::vector<const char *> items;
};

// The bar as the desktop shows it, in the order of its titles.
const std::vector<ttitle> &bar()
{
    // Names are compared whole, padding included, so an opener such as "Model        >" has to be
    // spelled with the same spaces here, in children() and in the table of entries. A changed or
    // moved entry of the bar must be changed here as well.
    static const std::vector<ttitle> titles = {
        {"File",
         {"New base", "Set name", "Load base", "Safe load", "Save base", "Save as base", "Merge base", "Import base",
          "Insert world3d", "Close base", SEP, "Optimize anim", "Optimize text", "Generate geom", SEP, "Edit field",
          "Insert wxz", "Edit texture", "Test base", "Print status", SEP, "Exit"}},
        {"Edit",
         {"Model        >", "Actor        >", "Light        >", "Shadow       >", "Bundle       >", "Bitmap       >",
          "Eventbox     >", "Pathfind     >", "Path         >"}},
        {"Project",
         {"Load", "Save", "Save as", "Close", "Create", "Update", "Project field", "Import asset", "Field help",
          "Import", "Export", "Set work dir", "Goto work dir", SEP, "Helper model", SEP, "Basic        >"}},
        {"View",
         {"Move view", "Fast view", "Pan view", "Rotate view", "Reset view", "Front view", "Left view", "Top view", SEP,
          "Change view", "Change render", "Change cursor"}},
        {"Scene",
         {"Load", "Save", "Save as", "Merge", "Launch tool", "Close", SEP, "Build world3d", "Load world3d",
          "Save world3d", "Save as wld3d", "World3d to scn", "Merge wld user", "Build wld geom", "World3d status",
          "Close world3d"}},
        {"Tools",
         {"System", "Console", "Options", "Reset options", "Wex execute", "Basic editor", "Kesta", "Field editor",
          "Attach res", "Extract res", "Pack file", "Unpack file", "Sound editor", "Graph editor", "Particle edit",
          "Ground generat", "Memory editor", "Window editor", "Benchmark"}},
        {"Plugin", {"Load", "Close", "Launch"}},
    };
    return titles;
}

// The child menus by the bar entry that opens them, their entries in order.
const std::vector<std::pair<std::string, std::vector<const char *>>> &children()
{
    // The key is the opener's full text from the bar. Separators count as rows here too: in the
    // pathfind menu they are rows 6, 10 and 15, which puts "Unlink single" on row 12.
    static const std::vector<std::pair<std::string, std::vector<const char *>>> menus = {
        {"Model        >",
         {"Insert", "Delete", "Property", SEP, "Load model", "Save model", "Export model", SEP, "Insert skin",
          "Insert lod", "Delete skin", "Delete lod", SEP, "Insert anim", "Replace anim", "Delete anim", "Rename anim",
          "Anim property", SEP, "Weld object", "Unweld object", SEP, "Insert grpanim", "Delete grpanim"}},
        {"Actor        >", {"Insert", "Delete", "Copy", "Multiple copy", "Property", "Edit field"}},
        {"Light        >", {"Insert", "Delete", "Load", "Save", "Property", "Optimize", "Scale"}},
        {"Shadow       >", {"Insert", "Delete", "Property"}},
        {"Bundle       >", {"Insert", "Delete", "Property"}},
        {"Bitmap       >", {"Insert", "Delete", "Edit"}},
        {"Eventbox     >", {"Insert", "Delete", "Load", "Save", "Copy", "Property"}},
        {"Pathfind     >",
         {"Insert", "Delete", "Load", "Save", "Rename", "Property", SEP, "Insert node", "Delete node", "Node property",
          SEP, "Link node", "Unlink single", "Unlink node", "Unlink all", SEP, "Tessellate", "Auto link", "Cleanup",
          "Build way", "Test"}},
        {"Path         >",
         {"Insert", "Import", "Copy", "Delete", "Load", "Save", "Property", SEP, "Insert key", "Delete key",
          "Key property", SEP, "Tessellate"}},
        {"Basic        >",
         {"New", "Replace", "Delete", "Property", "Edit", "Compile", "Compile & run", "Recompile all", "Import",
          "Export", "Import all", "Export all", SEP, "Set password", "Encrypt all", "Decrypt all"}},
    };
    return menus;
}

// Gives the row counted from 0 with separators included, for instance 12 for "Unlink single" in
// the pathfind menu. The bar's own codes count rows from 1, so the two must not be mixed.
int childrow(const char *opener, const char *item)
{
    for (const auto &[name, items] : children())
        if (name == opener)
            for (size_t i = 0; i < items.size(); i++)
                if (std::string(items[i]) == item) return (int)i;
    // A misspelled pair is recorded as a failure and row 0 is returned, so the test goes on and
    // presses the first entry instead of stopping here.
    ADD_FAILURE() << "no child entry " << opener << " / " << item;
    return 0;
}

// The fixture behind the menu tests. The using lines make inherited helpers public, since the
// table's lambdas are not members and reach them through a reference to the fixture.
class VelkoranMenubarFixture : public ZuBaseedWindowTest {
  public:
    using ZuBaseedSceneTest::boxes;
    using ZuBaseedSceneTest::camera;
    using ZuBaseedSceneTest::lastline;
    using ZuBaseedSceneTest::readfile;
    using ZuBaseedSceneTest::writefile;
    using ZuInFolder<ZuWinboxTest>::folder;
    using ZuWinboxTest::buttonpress;
    using ZuWinboxTest::buttonrelease;
    using ZuWinboxTest::closetexteditor;
    using ZuWinboxTest::idle;
    using ZuWinboxTest::key;
    using ZuWinboxTest::move;
    using ZuWinboxTest::press;
    using ZuWinboxTest::release;
    using ZuWinboxTest::starved;
    using ZuWinboxTest::step;
    using ZuWinboxTest::type;
    using ZuWinboxTest::wheel;

    void SetUp() override
    {
        ZuBaseedWindowTest::SetUp();
        // The bar is built after the base SetUp has prepared the screen and the toolkit. The
        // desktop's own loop does not run in these tests, so the fixture puts the bar where
        // zu_velkoran_menubarrun looks for it.
        ptr_tvelkoran.menubar = zu_velkoran_menubarcreate();
        ptr_tvelkoran.projectchanged = 0;
        ptr_twinbox.menupage = 0;
    }
    void TearDown() override
    {
        // Escape may still be held down from a play test. It is released and the input read once
        // more, so that the next test does not begin with the key down; the no-answer mode is
        // switched off for the same reason.
        zu_platform_testkey(0x29, 0);
        zu_driver_readinput();
        zu_winbox_setnoanswer(0);
        zu_winbox_freemenu(ptr_tvelkoran.menubar);
        ptr_tvelkoran.menubar = nullptr;
        ptr_tvelkoran.projectchanged = 0;
        zu_baseed_freeproject();
        if (ptr_tbaseed.base != nullptr) zu_base_free(ptr_tbaseed.base);
        // Cleared right after the free, so that the base fixture's TearDown does not meet a
        // pointer to a freed level. A command may already have closed the level, hence the test
        // for null before it.
        ptr_tbaseed.base = nullptr;
        // From the highest index down: deleting a plug-in moves the ones behind it, and counting
        // upwards would skip some.
        for (int i = zu_velkoran_getnbplugin() - 1; i >= 0; i--)
            zu_velkoran_deleteplugin(i);
        ZuBaseedWindowTest::TearDown();
    }

    zu_twinboxmenu *menubar() const { return ptr_tvelkoran.menubar; }

    // The presses that choose item of title on the bar and, when item opens
    // a child menu, childitem in it; then the pass reads the bar and runs
    // the code. The result of zu_velkoran_menubarrun.
    void choose(const char *title, const char *item, const char *childitem = nullptr)
    {
        // The code holds the title's index in the high byte and the row, counted from 1, in the
        // low byte. "Change render" is the eleventh row of the fourth title, so its code is 3 *
        // 256 + 11 = 779. An unknown entry ends this function before a press is queued.
        const int code = zu_winbox_getmenu(menubar(), title, item);
        ASSERT_GT(code, 0) << title << " / " << item;
        // A title takes seven characters and three pixels. The sizes are read from the font
        // instead of being fixed, so the presses follow the bar if the font changes.
        const int fx = zu_winbox_getfontsizex(2), fy = zu_winbox_getfontsizey(2), slot = fx * 7 + 3;
        // The bar starts at x = 17. With characters 8 pixels wide a slot is 59, and View, title 3,
        // begins at 17 + 3 * 59 = 194. The low byte becomes a row counted from 0.
        const int sx = 17 + (code >> 8) * slot, row = (code & 255) - 1;
        press(sx + 5, 6);
        release(sx + 5, 6);
        // The list begins at 18 + 10 and half a row is added to hit the middle of the entry. With
        // rows 16 high, row 10 gives 28 + 160 + 8 = 196.
        const int ry = 18 + 10 + row * fy + fy / 2;
        press(sx + 20, ry);
        release(sx + 20, ry);
        if (childitem != nullptr) choosechild(title, item, childrow(item, childitem));
    }
    // The press on row of the child menu that item of title opened; -1 a
    // press beside the list.
    void choosechild(const char *title, const char *item, int row)
    {
        const int code = zu_winbox_getmenu(menubar(), title, item);
        const int fx = zu_winbox_getfontsizex(2), fy = zu_winbox_getfontsizey(2), slot = fx * 7 + 3;
        // The height of the press that opened the child menu, worked out again because the child's
        // place depends on it. For the pathfind opener, row 7 of Edit with rows 16 high, that is
        // 28 + 112 + 8 = 148, and the child's first row is then pressed at 148 - 12 + 10 + 8 =
        // 154.
        const int ry = 18 + 10 + ((code & 255) - 1) * fy + fy / 2;
        // The child menu opens two slots right of its title, its top 12
        // pixels above the press that opened it.
        int cx = 17 + ((code >> 8) + 2) * slot + 20, cy = ry - 12 + 10 + row * fy + fy / 2;
        // A point 40 pixels in from the bottom right corner. It lies beside the list, so the child
        // menu closes without a choice.
        if (row < 0) cx = width - 40, cy = height - 40;
        press(cx, cy);
        release(cx, cy);
    }
    // One turn of what the desktop does with its bar: the menu call takes the queued presses and
    // gives a code, and the run call acts on it. The result is 0 when nothing ran, 1 after a
    // command and 2 for Exit.
    int pass()
    {
        const int code = zu_winbox_menu(menubar());
        return zu_velkoran_menubarrun(code);
    }

    // Builds a new fixture level and makes it the edited one. A row does not free it: TearDown
    // frees the level the editor still holds, and a command that replaces or closes it deals with
    // it earlier.
    zu_tbase *level()
    {
        zu_tbase *b = zu_testbaseed::markedlevel();
        zu_baseed_setptrbase(b);
        return b;
    }
    static std::string option(const char *key) { return zu_testbaseed::option(key); }

    // What the command shows: the middle of the screen, where the toolkit
    // opens its windows, away from the bar, its lists and the pointer.
    // Tools that fill the screen show a panel on its left.
    uint32_t middle() const
    {
        // Two areas are joined into one number. The second sum is multiplied by 31 because a plain
        // exclusive or would give 0 whenever both areas had the same sum, and equal changes in
        // both could then go unnoticed.
        return zu_testscreenchecksum(width / 2 - 120, height / 2 - 60, 240, 120) ^
               zu_testscreenchecksum(0, height / 2 - 60, 160, 300) * 31u;
    }
    // The value of middle() just before the command runs. It must be taken after the fixtures are
    // made and the bar is drawn; otherwise their drawing would count as the command's window.
    uint32_t before = 0;
    bool shown = false;
    // Stays at -1 until waitshown has noted something, so a test can tell a command whose window
    // was never waited for from one that showed in mode 0.
    int modeshown = -1; // the base editor's mode while it showed
    std::string dump;   // the screen when nothing showed
    uint32_t screenshown = 0;
    // Once the command has put something in the middle of the screen, notes
    // it and lets what waits end: Escape, or nobody answering any more
    // (windows read as closed, questions Ok, other dialogs cancelled).
    // How the wait for the command's screen ends: nobody answering, Escape
    // held, or only noted (the row's own input closes it).
    enum { NOBODY, ESCAPE, NOTE };
    // Only queues the wait; nothing is looked at until the command reads input. It belongs in a
    // row whose command opens a window, because without it the window would wait for input that
    // does not come.
    void shownthenclose(int how = NOBODY)
    {
        idle(2);
        step([this, how] { waitshown(this, how, 400); });
    }
    // Checks the screen once for each step of the input queue. While nothing has changed it puts
    // itself back with one try less, so the command gets to draw between two looks. After 400
    // tries it goes on anyway and the failure is noted instead of the test hanging.
    static void waitshown(VelkoranMenubarFixture *f, int how, int tries)
    {
        // The play test draws through the hardware path: its mode tells.
        if (f->middle() == f->before && zu_baseed_geteditmode() != 2 && tries > 0) {
            // Put back at the front, not at the end: input the row queued for the window, such as
            // the window editor's presses, must wait until the window is there.
            zu_testinput::get().steps.push_front([f, how, tries] { waitshown(f, how, tries - 1); });
            return;
        }
        // Worked out again, because this point is also reached when the play test has started or
        // the tries have run out, and neither means that the middle changed.
        f->shown = f->middle() != f->before;
        f->screenshown = zu_testscreenchecksum(0, 0, f->width, f->height);
        f->modeshown = zu_baseed_geteditmode();
        // The play test counts as shown by its mode, so a picture is written only when neither
        // sign was seen. A dump that is not empty fails the entry's test and names the picture.
        if (!f->shown && f->modeshown != 2) f->dump = zu_testdumpscreen("notshown");
        if (how == ESCAPE) {
            // Held: the play test reads the key's state, not a typed key.
            zu_platform_testkey(0x29, 1);
        } else if (how == NOBODY) {
            // From here on dialogs end without input. The setting stays on after the window has
            // closed, so the tests switch it off again once the command has returned.
            zu_winbox_setnoanswer(1);
            // A press in the far corner, away from every window, wakes a
            // wait for the pointer; the release follows.
            const int x = f->width - 1, y = f->height - 1;
            zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, x, y);
            // The release is queued ahead of what remains, so that no other input comes between
            // the press and its release.
            zu_testinput::get().steps.push_front([x, y] { zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, x, y); });
        }
    }
    void escape()
    {
        idle(2);
        key(0x29);
    }
    // The editor camera at rest at the origin, flying at 16 per tick.
    static void still()
    {
        camera(0, 0, 0);
        ptr_tbaseed.cameraspeed = 16.0f;
        // A fixed frame time makes the camera's way exact: one turn of the wheel moves it by 16
        // and two by 32, and the view rows compare positions without a tolerance.
        zu_sys_forcetimer(16.0f);
    }
    // Copies the three values, so that the expectation compares numbers and prints them on
    // failure; two arrays would be compared by address.
    static std::vector<float> vec(const float *v) { return {v[0], v[1], v[2]}; }
    static std::vector<int> ang() { return {ptr_tbaseed.cameraang[0], ptr_tbaseed.cameraang[1], ptr_tbaseed.cameraang[2]}; }
    static bool exists(const char *file) { return std::filesystem::exists(file); }
    // A level file of the fixture level under a name of its own.
    static void savedlevel(const char *file, const char *name)
    {
        // The level is made, saved and freed here without touching the edited one, so a row can
        // store a file first and then decide what the editor holds.
        zu_tbase *b = zu_testbaseed::markedlevel();
        zu_base_setname(b, name);
        EXPECT_EQ(zu_base_save(b, file), 0);
        zu_base_free(b);
    }
    static int actorsin(const char *file)
    {
        zu_tbase *b = zu_base_load(file);
        // A file that cannot be loaded gives -1, which keeps it apart from a level that loads but
        // has no actors. The counts of objects and sectors below follow the same rule.
        if (b == nullptr) return -1;
        int n = zu_base_getnbactor(b);
        zu_base_free(b);
        return n;
    }
    static int objectsin(const char *file)
    {
        zu_tscn3d *s = zu_scn3d_load(file);
        if (s == nullptr) return -1;
        int n = zu_scn3d_getnbobj3d(s);
        zu_scn3d_free(s);
        return n;
    }
    static int sectorsin(const char *file)
    {
        zu_tworld3d *w = zu_world3d_load(file, nullptr);
        if (w == nullptr) return -1;
        int n = zu_world3d_getnbsector(w);
        zu_world3d_free(w);
        return n;
    }
    static bool printed(const std::string &text, int lines = 8) { return zu_test_printed(text, lines); }
    static std::string program(zu_tbase *b)
    {
        // The bytes are copied into a string and stay the level's own. A level without a program
        // leaves the pointer null and gives the empty string.
        int size = 0;
        uint8_t *bytes = nullptr;
        zu_base_getwxz(b, &size, &bytes);
        return bytes == nullptr ? std::string() : std::string(reinterpret_cast<char *>(bytes), (size_t)size);
    }
    // A compiled script whose main label prints text; with a name, a
    // plug-in of that name (install, uninstall and getname as well).
    static void script(const char *file, const char *text, const char *getname = nullptr)
    {
        // The main label prints the text, which a row then looks for in the console, and returns.
        // The labels for a plug-in are added only with a name, so the same helper serves plain
        // scripts and plug-ins.
        ZuWexAsm w("tool");
        w.label("main");
        w.call("zu_wextools_print").text(text);
        w.op(ZU_WEX_OPRET);
        if (getname != nullptr) {
            w.label("install");
            w.op(ZU_WEX_OPRET);
            w.label("uninstall");
            w.op(ZU_WEX_OPRET);
            w.label("getname");
            w.op(ZU_WEX_OPRETURN).text(getname);
        }
        zu_wex_save(w.link(), file);
        zu_wex_free(w.c);
    }
    // A script unit of the project named name holding lines.
    static int addunit(const char *name, const std::vector<const char *> &lines = {})
    {
        return zu_testbaseedrecord::addunit(name, lines);
    }
    static std::string unittext(int i)
    {
        // Lines are joined by a newline with none at the end, so a unit of two lines compares
        // equal to "new one\nnew two".
        std::string out;
        for (const std::string &line : zu_testlines(zu_baseed_getindexedbasic(i)))
            out += (out.empty() ? "" : "\n") + line;
        return out;
    }
    static std::vector<std::array<int, 2>> links(zu_tpathfind *graph)
    {
        // Each link becomes a pair of node and target, ordered by node and then by link slot. The
        // graph linked both ways between nodes 0 and 1 gives {0, 1}, {1, 0}; a missing or
        // additional link changes the list.
        std::vector<std::array<int, 2>> out;
        for (int n = 0; n < zu_pathfind_getnbnode(graph); n++)
            for (int l = 0; l < zu_pathfind_getnodenblink(graph, n); l++)
                out.push_back({n, zu_pathfind_getnodelink(graph, n, l)});
        return out;
    }
    // The lookup is made anew on each call, because a command may delete, replace or load what
    // stands at index 0. The same holds for the path and the model below.
    static zu_tpathfind *ways() { return zu_base_getindexedpathfind(zu_baseed_getptrbase(), 0); }
    static zu_tpath *patrol() { return zu_base_getindexedpath(zu_baseed_getptrbase(), 0); }
    static zu_tmodel *body() { return zu_base_getindexedmodel(zu_baseed_getptrbase(), 0); }
    static void animfile(const char *name, int frames) { zu_testlevel::animfile(name, frames); }
    // Skin levels 0 and 1 of two objects each, whose corners meet.
    static void lodfile(const char *name)
    {
        // The prefixes lvod0_ and lvod1_ put the objects into skin levels 0 and 1. Both levels
        // have an arm and a hand with touching corners, so welding finds something to join in
        // each.
        zu_tscn3d *lods = zu_scn3d_new();
        zu_testskin::addobject(lods, "lvod0_arm", zu_testskin::triangle(0));
        zu_testskin::addobject(lods, "lvod0_hand", zu_testskin::triangle(1));
        zu_testskin::addobject(lods, "lvod1_arm", zu_testskin::triangle(0));
        zu_testskin::addobject(lods, "lvod1_hand", zu_testskin::triangle(1));
        EXPECT_EQ(zu_scn3d_save(lods, name), 0);
        zu_scn3d_free(lods);
    }
    static std::vector<int> welds()
    {
        zu_tskin *skin = zu_model_getskin(body());
        // The number of welds in level 0, then in level 1. The model must have a skin with both
        // levels, as the one read from lodfile's scene does.
        return {zu_skin_getnbweld(skin, 0), zu_skin_getnbweld(skin, 1)};
    }
    static std::map<std::string, std::vector<int>> groups(zu_tmodel *model)
    {
        std::map<std::string, std::vector<int>> out;
        for (int g = 0; g < zu_model_getnbgroupanim(model); g++) {
            // Asking the map for the name creates the entry, so a group without members still
            // appears with an empty list. An empty map therefore means that the model has no
            // groups.
            std::vector<int> &members = out[zu_model_getgroupanimname(model, g)];
            for (int m = 0; m < zu_model_getgroupanimnbanim(model, g); m++)
                members.push_back(zu_model_getgroupanimindexanim(model, g, m));
        }
        return out;
    }
    // Things a row keeps between its preparation and its check.
    zu_tbase *kept = nullptr;
    // Filled in prepare and read in check. The lambdas of the table capture nothing, so a value
    // measured before the command has to pass through the fixture.
    std::vector<int> numbers;
};

using VelkoranMenubarTest = VelkoranMenubarFixture;

// One entry of the bar (child null) or of a child menu, what the command
// needs before it runs (fixtures, queued answers, input for its windows)
// and the effect it must have had.
struct tentry {
    // The texts must match the bar and the child menus exactly. prepare runs before the presses
    // are queued and check after the command has returned; result is what zu_velkoran_menubarrun
    // must give, 1 unless the row says otherwise, as Exit does with 2.
    const char *title, *item, *child;
    std::function<void(VelkoranMenubarFixture &)> prepare, check;
    int result = 1;
};

// Makes a name that the test framework accepts by keeping letters and digits only. Project, Basic
// and "Compile & run" become ProjectBasicCompileAndrun. The golden file uses the same names, and
// currententry finds its row by them, so two rows must not end up with the same one.
std::string entryname(const tentry &e)
{
    std::string n = std::string(e.title) + "_" + e.item + (e.child != nullptr ? std::string("_") + e.child : "");
    std::string out;
    for (char c : n)
        if (isalnum((unsigned char)c)) out += c;
        else if (c == '&') out += "And";
    return out;
}

using F = VelkoranMenubarFixture;

// Answers are used in the order given, one for each question. A row therefore has to follow the
// order in which its command asks, and an answer left over would go to the next question.
void answer(std::initializer_list<const char *> texts)
{
    for (const char *t : texts)
        zu_winbox_pushanswer(t);
}
zu_tbase *edited() { return zu_baseed_getptrbase(); }

// Every entry ---------------------------------------------------------------------------------

const std::vector<tentry> &entries()
{
    // Built once and shared by the tests. The lambdas hold no state of their own, so the rows do
    // not depend on which tests run or in what order.
    static const std::vector<tentry> rows = {
        // File
        {"File", "New base", nullptr, [](F &t) { t.level(); },
         [](F &) {
             ASSERT_NE(edited(), nullptr);
             EXPECT_EQ(zu_base_getnbmodel(edited()), 0) << "the fixture level is gone";
             EXPECT_EQ(zu_base_getnbactor(edited()), 0);
             EXPECT_NE(zu_base_getworld3d(edited()), nullptr);
         }},
        {"File", "Set name", nullptr,
         [](F &t) {
             t.level();
             answer({"renamed"});
         },
         [](F &) { EXPECT_STREQ(zu_base_getname(edited()), "renamed"); }},
        {"File", "Load base", nullptr,
         [](F &) {
             F::savedlevel("stored.bse", "stored");
             // An empty level is edited first, so the name, the two actors and the file name
             // checked below can only come from the stored file.
             zu_baseed_setptrbase(zu_baseed_newbase(nullptr));
             answer({"stored.bse"});
         },
         [](F &) {
             ASSERT_NE(edited(), nullptr);
             EXPECT_STREQ(zu_base_getname(edited()), "stored");
             EXPECT_EQ(zu_base_getnbactor(edited()), 2);
             EXPECT_STREQ(ptr_tbaseed.basefile, "stored.bse");
         }},
        {"File", "Safe load", nullptr,
         [](F &) {
             zu_tbase *b = zu_testbaseed::markedlevel();
             zu_base_setname(b, "scripted");
             // A program is put into the level's file so that there is something to drop. An
             // ordinary load would bring it back; after the safe load it must be gone while the
             // name is still read.
             const char text[] = "program";
             zu_base_setwxz(b, (int)sizeof text, static_cast<uint8_t *>(zu_mem_copyalloc(text, (int)sizeof text)));
             EXPECT_EQ(zu_base_save(b, "scripted.bse"), 0);
             zu_base_free(b);
             answer({"scripted.bse"});
         },
         [](F &) {
             ASSERT_NE(edited(), nullptr);
             EXPECT_STREQ(zu_base_getname(edited()), "scripted");
             EXPECT_EQ(F::program(edited()), "") << "the level's program is dropped";
         }},
        {"File", "Save base", nullptr,
         [](F &t) {
             // The file starts with a level without actors and the edited one has two. After the
             // save the counts tell the files apart: 2 in kept.bse and 0 in its .bak copy.
             zu_tbase *empty = zu_base_new();
             EXPECT_EQ(zu_base_save(empty, "kept.bse"), 0);
             zu_base_free(empty);
             t.level();
             zu_str_copy(ptr_tbaseed.basefile, "kept.bse");
         },
         [](F &) {
             EXPECT_EQ(F::actorsin("kept.bse"), 2) << "written over the remembered file";
             EXPECT_EQ(F::actorsin("kept.bse.bak"), 0) << "the old file kept as its copy";
         }},
        {"File", "Save as base", nullptr,
         [](F &t) {
             t.level();
             answer({"as.bse"});
         },
         [](F &) {
             EXPECT_EQ(F::actorsin("as.bse"), 2);
             EXPECT_STREQ(ptr_tbaseed.basefile, "as.bse");
         }},
        {"File", "Merge base", nullptr,
         [](F &t) {
             zu_tbase *other = zu_base_new();
             zu_base_insertlight(other, "extra");
             EXPECT_EQ(zu_base_save(other, "other.bse"), 0);
             zu_base_free(other);
             t.level();
             answer({"other.bse"});
         },
         [](F &) {
             EXPECT_NE(zu_base_getnamedlight(edited(), "extra"), nullptr);
             EXPECT_NE(zu_base_getnamedlight(edited(), "lamp"), nullptr);
         }},
        {"File", "Import base", nullptr,
         [](F &t) {
             zu_tscn3d *scene = F::boxes(0, "assets");
             // The scene's only object has the prefix light_, and the import has to turn it into a
             // light called sun. An import that brought in plain geometry would leave that light
             // missing.
             zu_scn3d_createbox(scene, "light_sun", 0, 0, 0, 10, 10, 10, 0, 2, 255, 100, 100, 100);
             EXPECT_EQ(zu_scn3d_save(scene, "assets.scn"), 0);
             zu_scn3d_free(scene);
             t.level();
             answer({"assets.scn"});
         },
         [](F &) { EXPECT_NE(zu_base_getnamedlight(edited(), "sun"), nullptr); }},
        {"File", "Insert world3d", nullptr,
         [](F &t) {
             zu_tworld3d *w = zu_testworld3d::row(3);
             EXPECT_EQ(zu_world3d_save(w, "three.wld", nullptr), 0);
             zu_world3d_free(w);
             t.level();
             answer({"three.wld"});
         },
         [](F &) { EXPECT_EQ(zu_world3d_getnbsector(zu_base_getworld3d(edited())), 3); }},
        {"File", "Close base", nullptr, [](F &t) { t.level(); }, [](F &) { EXPECT_EQ(edited(), nullptr); }},
        {"File", "Optimize anim", nullptr,
         [](F &t) {
             zu_tbase *b = t.level();
             zu_base_insertmodel(b, "runner");
             // Animations of 4, 8 and 12 frames with an answer of 10: the first two are below it
             // and must keep their length, and only the third may become shorter.
             zu_testlevel::animate(b, zu_base_getnbmodel(b) - 1, {4, 8, 12});
             answer({"10"});
             // Its report ends in the console window.
             t.shownthenclose();
         },
         [](F &) {
             zu_tskin *skin = zu_model_getskin(zu_base_getnamedmodel(edited(), "runner"));
             ASSERT_NE(skin, nullptr);
             ASSERT_EQ(skin->nbanim, 3);
             EXPECT_EQ(skin->anim[0].size, 4);
             EXPECT_EQ(skin->anim[1].size, 8);
             EXPECT_LT(skin->anim[2].size, 12) << "only the animation longer than the answer is halved";
         }},
        {"File", "Optimize text", nullptr,
         [](F &t) {
             zu_base_insertbitmap(t.level(), zu_bitmap_create("sky", 64, 64, 16));
             answer({"6", "256"});
         },
         [](F &) {
             zu_tbitmap *sky = zu_base_getindexedbitmap(edited(), 0);
             EXPECT_EQ(zu_bitmap_getsizex(sky), 32);
             EXPECT_EQ(zu_bitmap_getsizey(sky), 32);
         }},
        {"File", "Generate geom", nullptr,
         [](F &t) {
             // The model gets a skin with one short animation, since the geometry is built from
             // the skin's scene and the check looks at that of level 0.
             zu_testlevel::animate(t.level(), 0, {2});
             answer({"1"});
         },
         [](F &) {
             zu_tscn3d *body = zu_skin_getscn3d(zu_model_getskin(zu_base_getindexedmodel(edited(), 0)), 0);
             EXPECT_NE(zu_scn3d_getgeom(body), nullptr);
         }},
        {"File", "Edit field", nullptr,
         [](F &t) {
             t.level();
             t.shownthenclose();
         },
         [](F &t) { EXPECT_TRUE(t.shown) << "the field editor opened"; }},
        {"File", "Insert wxz", nullptr,
         [](F &t) {
             t.level();
             F::writefile("new.wxz", "new packed program");
             answer({"new.wxz"});
         },
         [](F &) { EXPECT_EQ(F::program(edited()), "new packed program"); }},
        {"File", "Edit texture", nullptr,
         [](F &t) {
             t.level();
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the texture window opened";
             EXPECT_EQ(zu_baseed_gettexturewindow(), nullptr);
         }},
        {"File", "Test base", nullptr,
         [](F &t) {
             t.level();
             // The play test ends on the key's state, so Escape is held down rather than typed.
             // The mode is noted while it runs, because after the command it is back at 0.
             t.shownthenclose(F::ESCAPE);
         },
         [](F &t) {
             EXPECT_EQ(t.modeshown, 2) << "the level was played";
             EXPECT_EQ(zu_baseed_geteditmode(), 0);
             EXPECT_FALSE(zu_base_isinstalled(edited()));
         }},
        {"File", "Print status", nullptr,
         [](F &t) {
             // The name is one that the report would not contain otherwise. The search goes back
             // 60 lines because the report is long and its first lines have moved far up by the
             // end.
             zu_base_setname(t.level(), "statuslevel");
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the console window opened";
             EXPECT_TRUE(F::printed("statuslevel", 60));
         }},
        {"File", "Exit", nullptr, [](F &t) { t.kept = t.level(); },
         [](F &t) { EXPECT_EQ(edited(), t.kept) << "nothing closes before the quit question"; }, 2},

        // Edit: the fixture level's model "body" (two animations, used by
        // both actors), its light, path, graph and two event boxes.
        {"Edit", "Model        >", "Insert",
         [](F &t) {
             t.level();
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the new model's window opened";
             EXPECT_EQ(zu_base_getnbmodel(edited()), 2);
         }},
        {"Edit", "Model        >", "Delete",
         [](F &t) {
             t.level();
             // The first answer is the model's index and the second is for the question. Both
             // actors of the fixture level use this model, so they have to go as well and not keep
             // a model that is gone.
             answer({"0", ""});
         },
         [](F &) {
             EXPECT_EQ(zu_base_getnbmodel(edited()), 0);
             EXPECT_EQ(zu_base_getnbactor(edited()), 0) << "its actors went with it";
         }},
        {"Edit", "Model        >", "Property",
         [](F &t) {
             t.level();
             answer({"0"});
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the model window opened";
             EXPECT_EQ(zu_baseed_modelwindow(), nullptr);
         }},
        {"Edit", "Model        >", "Load model",
         [](F &t) {
             // The model saved is the level's own, so the loaded one is a second model of the same
             // name: loading adds, and does not replace a model called the same.
             EXPECT_EQ(zu_baseed_savemodel(t.level(), 0, "body.mdl"), 1);
             answer({"body.mdl"});
         },
         [](F &) {
             ASSERT_EQ(zu_base_getnbmodel(edited()), 2);
             EXPECT_STREQ(zu_model_getname(zu_base_getindexedmodel(edited(), 1)), "body");
         }},
        {"Edit", "Model        >", "Save model",
         [](F &t) {
             t.level();
             answer({"0", "saved.mdl"});
         },
         [](F &) { EXPECT_TRUE(F::exists("saved.mdl")); }},
        {"Edit", "Model        >", "Export model",
         [](F &t) {
             t.level();
             answer({"0", "0", "lod0.scn"});
         },
         [](F &) { EXPECT_GE(F::objectsin("lod0.scn"), 0) << "the level written as a scene"; }},
        {"Edit", "Model        >", "Insert skin",
         [](F &t) {
             t.level();
             F::lodfile("lods.scn");
             // The scene replaces the whole skin. That level 1 exists shows the new one is in
             // place, and the animations of the old skin must be gone with it.
             answer({"0", "lods.scn"});
         },
         [](F &) {
             zu_tskin *skin = zu_model_getskin(F::body());
             ASSERT_NE(skin, nullptr);
             EXPECT_TRUE(zu_skin_haslevel(skin, 1));
             EXPECT_EQ(zu_skin_getnbanim(skin), 0) << "a new skin without the old animations";
         }},
        {"Edit", "Model        >", "Insert lod",
         [](F &t) {
             t.level();
             F::lodfile("lods.scn");
             answer({"0", "lods.scn"});
         },
         [](F &) {
             zu_tskin *skin = zu_model_getskin(F::body());
             ASSERT_NE(skin, nullptr);
             EXPECT_TRUE(zu_skin_haslevel(skin, 1));
         }},
        {"Edit", "Model        >", "Delete skin",
         [](F &t) {
             t.level();
             answer({"0"});
         },
         [](F &) { EXPECT_EQ(zu_model_getskin(F::body()), nullptr); }},
        {"Edit", "Model        >", "Delete lod",
         [](F &t) {
             zu_tbase *b = t.level();
             F::lodfile("lods.scn");
             answer({"lods.scn"});
             // Called directly to prepare the model, and it uses up the file name queued before
             // it. The answers for the menu command, the model and its level 1, are queued only
             // afterwards, so the two sets cannot mix.
             zu_baseed_insertskin(b, 0);
             answer({"0", "1"});
         },
         [](F &) {
             zu_tskin *skin = zu_model_getskin(F::body());
             ASSERT_NE(skin, nullptr);
             EXPECT_TRUE(zu_skin_haslevel(skin, 0));
             EXPECT_FALSE(zu_skin_haslevel(skin, 1));
         }},
        {"Edit", "Model        >", "Insert anim",
         [](F &t) {
             t.level();
             F::animfile("step.scn", 3);
             // The model already has two animations, so the new one must be third, at index 2,
             // under the name given in the third answer.
             answer({"0", "step.scn", "stride", "walk", ""});
         },
         [](F &) {
             zu_tskin *skin = zu_model_getskin(F::body());
             ASSERT_EQ(zu_skin_getnbanim(skin), 3);
             EXPECT_STREQ(zu_skin_getanimname(skin, 2), "stride");
         }},
        {"Edit", "Model        >", "Replace anim",
         [](F &t) {
             t.level();
             // Seven frames, so that the length as well as the new name shows the replacement. The
             // count must stay at two: the animation at index 1 is exchanged and none is added.
             F::animfile("leap.scn", 7);
             answer({"0", "leap.scn", "1", "leap"});
         },
         [](F &) {
             zu_tskin *skin = zu_model_getskin(F::body());
             ASSERT_EQ(zu_skin_getnbanim(skin), 2);
             EXPECT_STREQ(zu_skin_getanimname(skin, 1), "leap");
             EXPECT_EQ(zu_skin_getanimsize(skin, 1), 7);
         }},
        {"Edit", "Model        >", "Delete anim",
         [](F &t) {
             t.level();
             answer({"0", "1", ""});
         },
         [](F &) {
             zu_tskin *skin = zu_model_getskin(F::body());
             ASSERT_EQ(zu_skin_getnbanim(skin), 1);
             EXPECT_STREQ(zu_skin_getanimname(skin, 0), "anim0");
         }},
        {"Edit", "Model        >", "Rename anim",
         [](F &t) {
             t.level();
             answer({"0", "1", "hop"});
         },
         [](F &) { EXPECT_STREQ(zu_skin_getanimname(zu_model_getskin(F::body()), 1), "hop"); }},
        {"Edit", "Model        >", "Anim property",
         [](F &t) {
             t.level();
             answer({"0", "1"});
             t.shownthenclose();
         },
         [](F &t) { EXPECT_TRUE(t.shown) << "the animation window opened"; }},
        {"Edit", "Model        >", "Weld object",
         [](F &t) {
             zu_tbase *b = t.level();
             F::lodfile("lods.scn");
             answer({"lods.scn"});
             // Puts in the two-level skin with touching parts first. The answer for the weld
             // command is queued after this call, which takes the file name. Both levels must then
             // have welds, not just the one shown nearest.
             zu_baseed_insertskin(b, 0);
             answer({"0"});
         },
         [](F &) {
             EXPECT_GT(F::welds()[0], 0);
             EXPECT_GT(F::welds()[1], 0);
         }},
        {"Edit", "Model        >", "Unweld object",
         [](F &t) {
             zu_tbase *b = t.level();
             F::lodfile("lods.scn");
             answer({"lods.scn"});
             zu_baseed_insertskin(b, 0);
             zu_baseed_weldmodelobject(b, 0);
             // Makes sure there is a weld to take away. Without this the expected zeros could also
             // come from a skin that had never been welded.
             EXPECT_GT(F::welds()[0], 0);
             answer({"0"});
         },
         [](F &) { EXPECT_EQ(F::welds(), (std::vector<int>{0, 0})); }},
        {"Edit", "Model        >", "Insert grpanim",
         [](F &t) {
             t.level();
             // The answers are the model, the group's name and an animation index. The group must
             // then hold exactly that one index, 1.
             answer({"0", "jumps", "1"});
         },
         [](F &) { EXPECT_EQ(F::groups(F::body()), (std::map<std::string, std::vector<int>>{{"jumps", {1}}})); }},
        {"Edit", "Model        >", "Delete grpanim",
         [](F &t) {
             t.level();
             zu_model_insertgroupanim(F::body(), "moves", 0);
             answer({"0", "0", "0"});
         },
         [](F &) { EXPECT_TRUE(F::groups(F::body()).empty()); }},

        {"Edit", "Actor        >", "Insert",
         [](F &t) {
             t.level();
             // An actor needs a model, and this answer picks the first. The level starts with two
             // actors, so the new one makes three.
             answer({"0"});
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the new actor's window opened";
             ASSERT_EQ(zu_base_getnbactor(edited()), 3);
         }},
        {"Edit", "Actor        >", "Delete",
         [](F &t) {
             t.level();
             answer({"0", ""});
         },
         [](F &) { EXPECT_EQ(zu_base_getnbactor(edited()), 1); }},
        {"Edit", "Actor        >", "Copy",
         [](F &t) {
             t.level();
             answer({"0"});
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the copy's window opened";
             EXPECT_EQ(zu_base_getnbactor(edited()), 3);
         }},
        {"Edit", "Actor        >", "Multiple copy",
         [](F &t) {
             t.level();
             // The second answer is the number of copies, so the two actors of the level become 2
             // + 3 = 5.
             answer({"0", "3", "100", "-1"});
         },
         [](F &) { EXPECT_EQ(zu_base_getnbactor(edited()), 5); }},
        {"Edit", "Actor        >", "Property",
         [](F &t) {
             t.level();
             answer({"0"});
             t.shownthenclose();
         },
         [](F &t) { EXPECT_TRUE(t.shown) << "the actor window opened"; }},
        {"Edit", "Actor        >", "Edit field",
         [](F &t) {
             t.level();
             answer({"0"});
             t.shownthenclose();
         },
         [](F &t) { EXPECT_TRUE(t.shown) << "the actor's field editor opened"; }},

        {"Edit", "Light        >", "Insert",
         [](F &t) {
             t.level();
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the new light's window opened";
             EXPECT_EQ(zu_base_getnblight(edited()), 2);
         }},
        {"Edit", "Light        >", "Delete",
         [](F &t) {
             t.level();
             answer({"0", ""});
         },
         [](F &) { EXPECT_EQ(zu_base_getnblight(edited()), 0); }},
        {"Edit", "Light        >", "Load",
         [](F &t) {
             // The light is saved from the same level, so loading it back adds a second light
             // beside the first.
             zu_baseed_savelight(t.level(), 0, "lamp.lgh");
             EXPECT_TRUE(F::exists("lamp.lgh"));
             answer({"lamp.lgh"});
         },
         [](F &) { EXPECT_EQ(zu_base_getnblight(edited()), 2); }},
        {"Edit", "Light        >", "Save",
         [](F &t) {
             t.level();
             answer({"0", "saved.lgh"});
         },
         [](F &) { EXPECT_TRUE(F::exists("saved.lgh")); }},
        {"Edit", "Light        >", "Property",
         [](F &t) {
             t.level();
             answer({"0"});
             t.shownthenclose();
         },
         [](F &t) { EXPECT_TRUE(t.shown) << "the light window opened"; }},
        {"Edit", "Light        >", "Optimize",
         [](F &t) {
             // A light without radius lights nothing.
             zu_base_insertlight(t.level(), "dark");
             // Given right after its insertion by name, because the lamp of the fixture level must
             // stay as it was: the command has to remove one light and keep the other.
             zu_light_setradius(zu_base_getnamedlight(edited(), "dark"), 0.0f);
             answer({"10", "2"});
         },
         [](F &) {
             EXPECT_EQ(zu_base_getnamedlight(edited(), "dark"), nullptr);
             EXPECT_NE(zu_base_getnamedlight(edited(), "lamp"), nullptr);
         }},
        {"Edit", "Light        >", "Scale",
         [](F &t) {
             t.level();
             answer({"200"});
         },
         [](F &) { EXPECT_EQ(zu_light_getradius(zu_base_getindexedlight(edited(), 0)), 300.0f); }},

        {"Edit", "Shadow       >", "Insert",
         [](F &t) {
             t.level();
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the new shadow's window opened";
             EXPECT_EQ(zu_base_getnbshadow(edited()), 1);
         }},
        {"Edit", "Shadow       >", "Delete",
         [](F &t) {
             zu_base_insertshadow(t.level(), "room", "floor");
             answer({"0", ""});
         },
         [](F &) { EXPECT_EQ(zu_base_getnbshadow(edited()), 0); }},
        {"Edit", "Shadow       >", "Property",
         [](F &t) {
             zu_base_insertshadow(t.level(), "room", "floor");
             answer({"0"});
             t.shownthenclose();
         },
         [](F &t) { EXPECT_TRUE(t.shown) << "the shadow window opened"; }},

        {"Edit", "Bundle       >", "Insert",
         [](F &t) {
             t.level();
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the new bundle's window opened";
             EXPECT_EQ(zu_base_getnbbundle(edited()), 1);
         }},
        {"Edit", "Bundle       >", "Delete",
         [](F &t) {
             zu_base_insertbundle(t.level(), "data");
             answer({"0"});
         },
         [](F &) { EXPECT_EQ(zu_base_getnbbundle(edited()), 0); }},
        {"Edit", "Bundle       >", "Property",
         [](F &t) {
             zu_base_insertbundle(t.level(), "data");
             answer({"0"});
             t.shownthenclose();
         },
         [](F &t) { EXPECT_TRUE(t.shown) << "the bundle window opened"; }},

        {"Edit", "Bitmap       >", "Insert",
         [](F &t) {
             t.level();
             zu_tbitmap *p = zu_bitmap_create("sky.vkp", 8, 8, 16);
             zu_bitmap_saveall(p, "sky.vkp");
             // The picture is freed before the command runs, so the one that appears in the level
             // was read from the file.
             zu_bitmap_free(p);
             answer({"sky.vkp", ""});
         },
         [](F &) { EXPECT_EQ(zu_base_getnbbitmap(edited()), 1); }},
        {"Edit", "Bitmap       >", "Delete",
         [](F &t) {
             zu_base_insertbitmap(t.level(), zu_bitmap_create("sky", 8, 8, 16));
             answer({"0", ""});
         },
         [](F &) { EXPECT_EQ(zu_base_getnbbitmap(edited()), 0); }},
        {"Edit", "Bitmap       >", "Edit",
         [](F &t) {
             zu_base_insertbitmap(t.level(), zu_bitmap_create("sky", 8, 8, 16));
             answer({"0"});
             t.shownthenclose();
         },
         [](F &t) { EXPECT_TRUE(t.shown) << "the material editor opened"; }},

        {"Edit", "Eventbox     >", "Insert",
         [](F &t) {
             t.level();
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the new box's window opened";
             EXPECT_EQ(zu_base_getnbeventbox(edited()), 3);
         }},
        {"Edit", "Eventbox     >", "Delete",
         [](F &t) {
             t.level();
             answer({"0"});
         },
         [](F &) { EXPECT_EQ(zu_base_getnbeventbox(edited()), 1); }},
        {"Edit", "Eventbox     >", "Load",
         [](F &t) {
             // The level has two event boxes. The saved one is loaded beside them, and the count
             // must be three.
             EXPECT_EQ(zu_baseed_eventboxsave(t.level(), 0, "door.evb"), 1);
             answer({"door.evb"});
         },
         [](F &) { EXPECT_EQ(zu_base_getnbeventbox(edited()), 3); }},
        {"Edit", "Eventbox     >", "Save",
         [](F &t) {
             t.level();
             answer({"0", "saved.evb"});
         },
         [](F &) { EXPECT_TRUE(F::exists("saved.evb")); }},
        {"Edit", "Eventbox     >", "Copy",
         [](F &t) {
             t.level();
             answer({"0"});
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the copy's window opened";
             EXPECT_EQ(zu_base_getnbeventbox(edited()), 3);
         }},
        {"Edit", "Eventbox     >", "Property",
         [](F &t) {
             t.level();
             answer({"0"});
             t.shownthenclose();
         },
         [](F &t) { EXPECT_TRUE(t.shown) << "the box window opened"; }},

        // The graph "ways" links near to far and, for the unlink rows, back.
        {"Edit", "Pathfind     >", "Insert",
         [](F &t) {
             t.level();
             answer({"lane"});
         },
         [](F &) {
             ASSERT_EQ(zu_base_getnbpathfind(edited()), 2);
             EXPECT_STREQ(zu_pathfind_getname(zu_base_getindexedpathfind(edited(), 1)), "lane");
         }},
        {"Edit", "Pathfind     >", "Delete",
         [](F &t) {
             t.level();
             answer({"0"});
         },
         [](F &) { EXPECT_EQ(zu_base_getnbpathfind(edited()), 0); }},
        {"Edit", "Pathfind     >", "Load",
         [](F &t) {
             zu_baseed_pathfindsave(t.level(), 0, "ways.pfd");
             answer({"ways.pfd"});
         },
         [](F &) { EXPECT_EQ(zu_base_getnbpathfind(edited()), 2); }},
        {"Edit", "Pathfind     >", "Save",
         [](F &t) {
             t.level();
             answer({"0", "saved.pfd"});
         },
         [](F &) { EXPECT_TRUE(F::exists("saved.pfd")); }},
        {"Edit", "Pathfind     >", "Rename",
         [](F &t) {
             t.level();
             answer({"0", "lane"});
         },
         [](F &) { EXPECT_STREQ(zu_pathfind_getname(F::ways()), "lane"); }},
        {"Edit", "Pathfind     >", "Property",
         [](F &t) {
             t.level();
             answer({"0"});
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the graph window opened";
             EXPECT_EQ(zu_baseed_pathfindwindow(), nullptr);
         }},
        {"Edit", "Pathfind     >", "Insert node",
         [](F &t) {
             t.level();
             answer({"0"});
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the new node's window opened";
             EXPECT_EQ(zu_pathfind_getnbnode(F::ways()), 3);
         }},
        {"Edit", "Pathfind     >", "Delete node",
         [](F &t) {
             t.level();
             answer({"0", "1", ""});
         },
         [](F &) { EXPECT_EQ(zu_pathfind_getnbnode(F::ways()), 1); }},
        {"Edit", "Pathfind     >", "Node property",
         [](F &t) {
             t.level();
             answer({"0", "0"});
             t.shownthenclose();
         },
         [](F &t) { EXPECT_TRUE(t.shown) << "the node window opened"; }},
        {"Edit", "Pathfind     >", "Link node",
         [](F &t) {
             t.level();
             // The graph already links node 0 to 1. The answers name the graph, then node 1 and
             // node 0, which adds the link back, so both directions are expected.
             answer({"0", "1", "0", "80", ""});
         },
         [](F &) { EXPECT_EQ(F::links(F::ways()), (std::vector<std::array<int, 2>>{{0, 1}, {1, 0}})); }},
        {"Edit", "Pathfind     >", "Unlink single",
         [](F &t) {
             t.level();
             // The link back is added first. Only then can the check tell this entry from "Unlink
             // node": here one direction goes and {1, 0} must remain, while the next row gives the
             // same answers and both directions have to go.
             zu_pathfind_linknode(F::ways(), 1, 0, 8.0f);
             answer({"0", "0", "0", ""});
         },
         [](F &) {
             EXPECT_EQ(F::links(F::ways()), (std::vector<std::array<int, 2>>{{1, 0}})) << "only near -> far goes";
         }},
        {"Edit", "Pathfind     >", "Unlink node",
         [](F &t) {
             t.level();
             zu_pathfind_linknode(F::ways(), 1, 0, 8.0f);
             answer({"0", "0", "0", ""});
         },
         [](F &) { EXPECT_TRUE(F::links(F::ways()).empty()) << "both ways go"; }},
        {"Edit", "Pathfind     >", "Unlink all",
         [](F &t) {
             t.level();
             zu_pathfind_linknode(F::ways(), 1, 0, 8.0f);
             answer({"0"});
         },
         [](F &) { EXPECT_TRUE(F::links(F::ways()).empty()); }},
        {"Edit", "Pathfind     >", "Tessellate",
         [](F &t) {
             t.level();
             answer({"0", "1"});
         },
         [](F &) { EXPECT_GT(zu_pathfind_getnbnode(F::ways()), 2) << "nodes laid over the floor"; }},
        {"Edit", "Pathfind     >", "Auto link",
         [](F &t) {
             zu_tbase *b = t.level();
             // Three nodes in a row inside the first room.
             zu_tpathfind *row = zu_pathfind_new();
             // A second graph, so the first answer of this row is index 1 and not the fixture's
             // graph.
             zu_pathfind_setname(row, "row");
             for (int k = 0; k < 3; k++) {
                 zu_pathfind_insertnode(row);
                 // The nodes stand 50 apart, at z = -60, -110 and -160. Neighbours must be linked
                 // both ways, while nodes 0 and 2, 100 apart, must stay without a link of their
                 // own.
                 zu_pathfind_setnodepos(row, k, 60.0f, -5.0f, -60.0f - 50.0f * (float)k);
                 zu_pathfind_setnoderadius(row, k, 12.0f);
             }
             zu_base_insertpathfind(b, row);
             answer({"1", "5", "1"});
         },
         [](F &) {
             EXPECT_EQ(F::links(zu_base_getindexedpathfind(edited(), 1)),
                       (std::vector<std::array<int, 2>>{{0, 1}, {1, 0}, {1, 2}, {2, 1}}));
         }},
        {"Edit", "Pathfind     >", "Cleanup",
         [](F &t) {
             t.level();
             zu_pathfind_buildway(F::ways());
             // Confirms that the way data is there before the command removes it; otherwise the
             // check would pass on a graph that had none from the start.
             EXPECT_TRUE(zu_pathfind_getwaypresent(F::ways()));
             answer({"0"});
         },
         [](F &) { EXPECT_FALSE(zu_pathfind_getwaypresent(F::ways())); }},
        {"Edit", "Pathfind     >", "Build way",
         [](F &t) {
             t.level();
             answer({"0"});
         },
         [](F &) { EXPECT_TRUE(zu_pathfind_getwaypresent(F::ways())); }},
        {"Edit", "Pathfind     >", "Test",
         [](F &t) {
             t.level();
             // The way has to be built before it can be tested. The answers are the graph and then
             // the nodes to start from and to reach, 0 and 1.
             zu_pathfind_buildway(F::ways());
             answer({"0", "0", "1"});
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the way was drawn";
             EXPECT_EQ(zu_baseed_geteditmode(), 0);
         }},

        {"Edit", "Path         >", "Insert",
         [](F &t) {
             t.level();
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the new path's window opened";
             EXPECT_EQ(zu_base_getnbpath(edited()), 2);
         }},
        {"Edit", "Path         >", "Import",
         [](F &t) {
             t.level();
             zu_tscn3d *flight = F::boxes(1, "flight");
             // Two camera keys are put into the scene; the path made from them must have two keys
             // as well. The box in the scene plays no part in the count.
             zu_scn3d_insertcameraanimangle(flight, 0, 10.0f, 20.0f, 30.0f, 1, 2, 3);
             zu_scn3d_insertcameraanimangle(flight, 1, 40.0f, 50.0f, 60.0f, 4, 5, 6);
             EXPECT_EQ(zu_scn3d_save(flight, "flight.scn"), 0);
             zu_scn3d_free(flight);
             answer({"flight.scn"});
             t.shownthenclose();
         },
         [](F &) {
             ASSERT_EQ(zu_base_getnbpath(edited()), 2);
             EXPECT_EQ(zu_path_getnbkey(zu_base_getindexedpath(edited(), 1)), 2);
         }},
        {"Edit", "Path         >", "Copy",
         [](F &t) {
             t.level();
             answer({"0"});
         },
         [](F &) {
             ASSERT_EQ(zu_base_getnbpath(edited()), 2);
             EXPECT_EQ(zu_path_getnbkey(zu_base_getindexedpath(edited(), 1)), 3);
         }},
        {"Edit", "Path         >", "Delete",
         [](F &t) {
             t.level();
             answer({"0"});
         },
         [](F &) { EXPECT_EQ(zu_base_getnbpath(edited()), 0); }},
        {"Edit", "Path         >", "Load",
         [](F &t) {
             zu_tbase *b = t.level();
             EXPECT_EQ(zu_baseed_pathsave(b, 0, "patrol.pth"), 1);
             // The path is deleted after it has been saved, so the name and the three keys that
             // are checked can come only from the file.
             zu_base_deletepath(b, 0);
             answer({"patrol.pth"});
         },
         [](F &) {
             ASSERT_EQ(zu_base_getnbpath(edited()), 1);
             EXPECT_STREQ(zu_path_getname(F::patrol()), "patrol");
             EXPECT_EQ(zu_path_getnbkey(F::patrol()), 3);
         }},
        {"Edit", "Path         >", "Save",
         [](F &t) {
             t.level();
             answer({"0", "saved.pth"});
         },
         [](F &) { EXPECT_TRUE(F::exists("saved.pth")); }},
        {"Edit", "Path         >", "Property",
         [](F &t) {
             t.level();
             answer({"0"});
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the path window opened";
             EXPECT_EQ(zu_baseed_pathwindow(), nullptr);
         }},
        {"Edit", "Path         >", "Insert key",
         [](F &t) {
             t.level();
             answer({"0", "3"});
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the new key's window opened";
             EXPECT_EQ(zu_path_getnbkey(F::patrol()), 4);
         }},
        {"Edit", "Path         >", "Delete key",
         [](F &t) {
             t.level();
             answer({"0", "0", "0"});
         },
         [](F &) { EXPECT_EQ(zu_path_getnbkey(F::patrol()), 1); }},
        {"Edit", "Path         >", "Key property",
         [](F &t) {
             t.level();
             answer({"0", "0"});
             t.shownthenclose();
         },
         [](F &t) { EXPECT_TRUE(t.shown) << "the key window opened"; }},
        {"Edit", "Path         >", "Tessellate",
         [](F &t) {
             t.level();
             // The path has three keys, so two gaps of 60. A step of 30 puts one key in the middle
             // of each, which makes 3 + 2 = 5.
             answer({"0", "30"});
         },
         [](F &) { EXPECT_EQ(zu_path_getnbkey(F::patrol()), 5) << "one key in each gap of 60"; }},

        // Project
        {"Project", "Load", nullptr,
         [](F &) {
             F::savedlevel("first.bse", "first");
             ptr_tbaseed.projectfield = zu_field_new();
             // The project points to its level by file name, so the level file has to exist before
             // the command runs. Project and unit are freed after the save, and what the check
             // finds has been read from game.prj.
             zu_field_insertkey(ptr_tbaseed.projectfield, "level0", "first.bse", "");
             F::addunit("u.wex", {"print 1"});
             EXPECT_EQ(zu_baseed_saveproject("game.prj"), 0);
             zu_baseed_freeproject();
             answer({"game.prj", "0"});
         },
         [](F &) {
             ASSERT_NE(edited(), nullptr);
             EXPECT_STREQ(zu_base_getname(edited()), "first");
             EXPECT_STREQ(ptr_tbaseed.projectfile, "game.prj");
             EXPECT_EQ(zu_baseed_getnbbasic(), 1);
         }},
        {"Project", "Save", nullptr,
         [](F &t) {
             F::addunit("a.wex", {"print 1"});
             EXPECT_EQ(zu_baseed_saveproject("kept.prj"), 0);
             // The size with one unit in the project. The second unit is added after this save, so
             // a larger file shows that the command wrote the present state over the old one.
             t.numbers = {(int)std::filesystem::file_size("kept.prj")};
             zu_str_copy(ptr_tbaseed.projectfile, "kept.prj");
             F::addunit("b.wex", {"print 2"});
         },
         [](F &t) {
             EXPECT_GT((int)std::filesystem::file_size("kept.prj"), t.numbers[0]) << "written over with both units";
         }},
        {"Project", "Save as", nullptr,
         [](F &) {
             F::addunit("a.wex", {"print 1"});
             answer({"as.prj"});
         },
         [](F &) {
             EXPECT_STREQ(ptr_tbaseed.projectfile, "as.prj");
             EXPECT_TRUE(F::exists("as.prj"));
         }},
        {"Project", "Close", nullptr,
         [](F &t) {
             t.level();
             F::addunit("a.wex", {"print 1"});
             // The file is named but not written. The answer declines saving, so the file must
             // still be missing after the project and its level have been closed.
             zu_str_copy(ptr_tbaseed.projectfile, "kept.prj");
             answer({"-1"});
         },
         [](F &) {
             EXPECT_EQ(zu_baseed_getnbbasic(), 0);
             EXPECT_EQ(edited(), nullptr) << "the level closes with its project";
             EXPECT_FALSE(F::exists("kept.prj")) << "not saved";
         }},
        {"Project", "Create", nullptr,
         [](F &t) {
             t.level();
             // Ok to the first question, which closes the open work, then
             // Cancel to the name.
             answer({"0", "-1"});
         },
         [](F &) { EXPECT_EQ(edited(), nullptr); }},
        {"Project", "Update", nullptr, [](F &) { ptr_tbaseed.projectfield = zu_field_new(); },
         [](F &) { EXPECT_GT(zu_field_getnbkey(ptr_tbaseed.projectfield), 0) << "the maintained keys added"; }},
        {"Project", "Project field", nullptr,
         [](F &t) {
             ptr_tbaseed.projectfield = zu_field_new();
             t.shownthenclose();
         },
         [](F &t) { EXPECT_TRUE(t.shown) << "the field editor opened"; }},
        {"Project", "Import asset", nullptr,
         [](F &t) {
             t.level();
             ptr_tbaseed.projectfield = zu_field_new();
             t.shownthenclose();
         },
         [](F &t) { EXPECT_TRUE(t.shown) << "the asset list opened"; }},
        {"Project", "Field help", nullptr, [](F &t) { t.shownthenclose(); },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the console window opened";
             EXPECT_TRUE(F::printed("Field asset quick help.", 80));
         }},
        {"Project", "Import", nullptr,
         [](F &t) {
             zu_tbase *b = t.level();
             zu_base_setname(b, "project");
             zu_model_setmass(F::body(), 12);
             EXPECT_EQ(zu_baseed_exportlevel(), 0);
             // The mass is changed after the export, from 12 to 1. Finding 12 again proves that
             // the import read the exported text and did not keep the model as it was in memory.
             zu_model_setmass(F::body(), 1);
         },
         [](F &) { EXPECT_EQ(zu_model_getmass(F::body()), 12) << "read back from the level's text"; }},
        {"Project", "Export", nullptr, [](F &t) { zu_base_setname(t.level(), "project"); },
         [](F &) { EXPECT_TRUE(F::exists("project_level.cfg")); }},
        {"Project", "Set work dir", nullptr,
         [](F &) {
             // Emptied first, so that a directory left by something earlier cannot pass for the
             // command's result.
             ptr_tbaseed.workingdirectory[0] = 0;
             answer({""});
         },
         [](F &) {
             EXPECT_EQ(std::filesystem::path(ptr_tbaseed.workingdirectory), std::filesystem::current_path());
         }},
        {"Project", "Goto work dir", nullptr,
         [](F &t) {
             zu_str_copy(ptr_tbaseed.workingdirectory, t.folder.c_str());
             // The work directory is the test's folder. The process is moved into a folder below
             // it, so the command has a real way to go back.
             std::filesystem::create_directory("sub");
             std::filesystem::current_path("sub");
         },
         [](F &t) { EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(t.folder)); }},
        {"Project", "Helper model", nullptr,
         [](F &) {
             zu_tscn3d *scene = F::boxes(1, "helper");
             EXPECT_EQ(zu_scn3d_save(scene, "helper.scn"), 0);
             zu_scn3d_free(scene);
             answer({"helper.scn"});
         },
         [](F &) {
             ASSERT_NE(zu_baseed_gethelpermodel(), nullptr);
             EXPECT_STREQ(zu_scn3d_getname(zu_baseed_gethelpermodel()), "helper");
         }},

        // Project > Basic: the project's script units.
        {"Project", "Basic        >", "New", [](F &t) { t.shownthenclose(); },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the new unit's window opened";
             EXPECT_EQ(zu_baseed_getnbbasic(), 1);
         }},
        {"Project", "Basic        >", "Replace",
         [](F &) {
             F::addunit("unit.wex", {"old"});
             F::writefile("other.txt", "new one\nnew two");
             answer({"0", "other.txt"});
         },
         [](F &) { EXPECT_EQ(F::unittext(0), "new one\nnew two"); }},
        {"Project", "Basic        >", "Delete",
         [](F &) {
             F::addunit("a.wex");
             F::addunit("b.wex");
             answer({"0"});
         },
         [](F &) {
             ASSERT_EQ(zu_baseed_getnbbasic(), 1);
             EXPECT_STREQ(zu_winbox_texteditorgetname(zu_baseed_getindexedbasic(0)), "b.wex");
         }},
        {"Project", "Basic        >", "Property",
         [](F &t) {
             F::addunit("a.wex");
             answer({"0"});
             t.shownthenclose();
         },
         [](F &t) { EXPECT_TRUE(t.shown) << "the unit's window opened"; }},
        {"Project", "Basic        >", "Edit",
         [](F &t) {
             F::addunit("a.wex", {"print 1"});
             answer({"0"});
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the unit's text opened";
             EXPECT_EQ(zu_winbox_texteditorcurrent(), nullptr);
         }},
        {"Project", "Basic        >", "Compile",
         [](F &t) {
             F::addunit("a.wex", {"print 1"});
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the console window opened";
             EXPECT_TRUE(F::printed("Compiling basic...", 40));
         }},
        {"Project", "Basic        >", "Compile & run",
         [](F &t) {
             t.level();
             int u = F::addunit("broken.wex", {"this is ( no script"});
             // Marks the unit as waiting for a compile. Its one line is no valid script, so the
             // compile must fail and the play test must not start.
             zu_baseed_basicsetflagcompile(u);
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the console window opened";
             EXPECT_EQ(t.modeshown, 0) << "the console, not the play test";
             EXPECT_TRUE(F::printed("Errors found.", 40));
         }},
        {"Project", "Basic        >", "Recompile all",
         [](F &t) {
             F::addunit("a.wex", {"print 1"});
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the console window opened";
             EXPECT_TRUE(F::printed("Compiling basic...", 40));
         }},
        {"Project", "Basic        >", "Import",
         [](F &t) {
             int u = F::addunit("unit.wex", {"old"});
             // The unit is tied to a file that holds other text than the unit does. The import
             // goes through this location, so the lines found afterwards show which of the two
             // won.
             zu_baseed_basicsetlocation(u, "src.wex");
             F::writefile("src.wex", "print 1\nprint 2");
             answer({"0"});
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the console window opened";
             EXPECT_EQ(F::unittext(0), "print 1\nprint 2");
         }},
        {"Project", "Basic        >", "Export",
         [](F &t) {
             // No location is set for this unit, and the export then writes to a file with the
             // unit's own name.
             F::addunit("plain.wex", {"p"});
             answer({"0"});
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the console window opened";
             EXPECT_EQ(F::readfile("plain.wex"), "p");
         }},
        {"Project", "Basic        >", "Import all",
         [](F &t) {
             int u = F::addunit("unit.wex", {"old"});
             zu_baseed_basicsetlocation(u, "src.wex");
             F::writefile("src.wex", "print 1");
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the console window opened";
             EXPECT_EQ(F::unittext(0), "print 1");
             EXPECT_EQ(t.lastline(), "Press close to continue.");
         }},
        {"Project", "Basic        >", "Export all",
         [](F &t) {
             F::addunit("plain.wex", {"p"});
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the console window opened";
             EXPECT_EQ(F::readfile("plain.wex"), "p");
             EXPECT_EQ(t.lastline(), "Press close to continue.");
         }},
        {"Project", "Basic        >", "Set password", [](F &) { answer({"ab"}); },
         [](F &) { EXPECT_STREQ(ptr_tbaseed.password, "ab"); }},
        {"Project", "Basic        >", "Encrypt all",
         [](F &) {
             F::addunit("a.wex", {"Hi!"});
             // The password has to be set before the command, as both directions use it. This row
             // and the next are a pair: the text that encrypting gives here is the one that
             // decrypting starts from, and it must lead back to the first.
             zu_baseed_basicsetpassword("ab");
         },
         [](F &) { EXPECT_EQ(F::unittext(0), "Jn("); }},
        {"Project", "Basic        >", "Decrypt all",
         [](F &) {
             F::addunit("a.wex", {"Jn("});
             zu_baseed_basicsetpassword("ab");
         },
         [](F &) { EXPECT_EQ(F::unittext(0), "Hi!"); }},

        // View
        {"View", "Move view", nullptr,
         [](F &t) {
             F::still();
             t.idle(2);
             // One turn of the wheel forward is one tick of flight: 16 towards negative z. The pan
             // row below turns it back twice and expects 32 the other way.
             t.wheel(1);
             t.escape();
         },
         [](F &) { EXPECT_EQ(F::vec(ptr_tbaseed.camerapos), (std::vector<float>{0.0f, 0.0f, -16.0f})); }},
        {"View", "Fast view", nullptr,
         [](F &t) {
             // This entry flies through the edited world, so there has to be one; the plain move
             // above works without. The check on the mode makes sure that the editor has left the
             // flight again.
             zu_baseed_setptrworld3d(zu_testworld3d::row(2));
             F::still();
             t.idle(2);
             t.wheel(1);
             t.escape();
         },
         [](F &) {
             EXPECT_EQ(F::vec(ptr_tbaseed.camerapos)[2], -16.0f) << "flown through the edited world";
             EXPECT_EQ(zu_baseed_geteditmode(), 0);
         }},
        {"View", "Pan view", nullptr,
         [](F &t) {
             F::still();
             t.idle(2);
             t.wheel(-2);
             t.escape();
         },
         [](F &) { EXPECT_EQ(F::vec(ptr_tbaseed.camerapos), (std::vector<float>{0.0f, 0.0f, 32.0f})); }},
        {"View", "Rotate view", nullptr,
         [](F &t) {
             F::still();
             t.idle(2);
             t.buttonpress(2, 500, 400);
             t.idle(2);
             // The pointer goes 9 pixels to the left with the button held, and the angle must end
             // at 27, three units for each pixel. The button is released before Escape, so the
             // turn is over when the view closes.
             t.move(491, 400);
             t.idle(2);
             t.buttonrelease(2, 491, 400);
             t.idle(12);
             t.escape();
         },
         [](F &) { EXPECT_EQ(ptr_tbaseed.cameraang[1], 27); }},
        {"View", "Reset view", nullptr, [](F &) { F::camera(5, 6, 7, 100, 200); },
         [](F &) {
             EXPECT_EQ(F::vec(ptr_tbaseed.camerapos), (std::vector<float>{0.0f, -1000.0f, 2000.0f}));
             EXPECT_EQ(F::ang(), (std::vector<int>{0, 0, 0}));
         }},
        {"View", "Front view", nullptr, [](F &) { F::camera(5, 6, 7, 100, 200); },
         [](F &) {
             // Unlike "Reset view", which puts the camera at a fixed place, this one turns it and
             // must leave the position as it was.
             EXPECT_EQ(F::ang(), (std::vector<int>{0, 0, 0}));
             EXPECT_EQ(F::vec(ptr_tbaseed.camerapos), (std::vector<float>{5.0f, 6.0f, 7.0f}));
         }},
        {"View", "Left view", nullptr, [](F &) { F::camera(5, 6, 7, 100, 200); },
         [](F &) { EXPECT_EQ(F::ang(), (std::vector<int>{0, 2048, 0})); }},
        {"View", "Top view", nullptr, [](F &) { F::camera(5, 6, 7, 100, 200); },
         [](F &) { EXPECT_EQ(F::ang(), (std::vector<int>{-2048, 0, 0})); }},
        {"View", "Change view", nullptr, [](F &) { zu_testbaseed::setoption("velkoran_viewmode", "1"); },
         [](F &) { EXPECT_EQ(F::option("velkoran_viewmode"), "2"); }},
        {"View", "Change render", nullptr, [](F &) { zu_testbaseed::setoption("render_mode", "WireFrame"); },
         [](F &) { EXPECT_EQ(F::option("render_mode"), "zbuffer"); }},
        {"View", "Change cursor", nullptr, [](F &) { zu_baseed_setcursormode(0); },
         [](F &) { EXPECT_EQ(zu_baseed_getcursormode(), 1); }},

        // Scene
        {"Scene", "Load", nullptr,
         [](F &) {
             zu_tscn3d *s = F::boxes(3, "three");
             EXPECT_EQ(zu_scn3d_save(s, "three.scn"), 0);
             zu_scn3d_free(s);
             answer({"three.scn"});
         },
         [](F &) {
             ASSERT_NE(zu_baseed_getptrscn3d(), nullptr);
             EXPECT_EQ(zu_scn3d_getnbobj3d(zu_baseed_getptrscn3d()), 3);
             EXPECT_STREQ(ptr_tbaseed.scn3dfile, "three.scn");
         }},
        {"Scene", "Save", nullptr,
         [](F &) {
             zu_tscn3d *one = F::boxes(1);
             EXPECT_EQ(zu_scn3d_save(one, "kept.scn"), 0);
             // The file holds one object and the edited scene two, so the count read back shows
             // which of them was saved last.
             zu_scn3d_free(one);
             zu_baseed_setptrscn3d(F::boxes(2));
             zu_str_copy(ptr_tbaseed.scn3dfile, "kept.scn");
         },
         [](F &) { EXPECT_EQ(F::objectsin("kept.scn"), 2) << "written over the remembered file"; }},
        {"Scene", "Save as", nullptr,
         [](F &) {
             zu_baseed_setptrscn3d(F::boxes(2));
             answer({"as.scn"});
         },
         [](F &) {
             EXPECT_EQ(F::objectsin("as.scn"), 2);
             EXPECT_STREQ(ptr_tbaseed.scn3dfile, "as.scn");
         }},
        {"Scene", "Merge", nullptr,
         [](F &) {
             zu_tscn3d *other = F::boxes(0, "other");
             // The scene merged in has this one box and the edited one has two. Three objects and
             // the name together show that the box was added and nothing was replaced.
             zu_scn3d_createbox(other, "added", 500, 0, 0, 10, 10, 10, 0, 2, 255, 100, 100, 100);
             EXPECT_EQ(zu_scn3d_save(other, "other.scn"), 0);
             zu_scn3d_free(other);
             zu_baseed_setptrscn3d(F::boxes(2));
             answer({"other.scn"});
         },
         [](F &) {
             EXPECT_EQ(zu_scn3d_getnbobj3d(zu_baseed_getptrscn3d()), 3);
             EXPECT_NE(zu_scn3d_getnamedobj3d(zu_baseed_getptrscn3d(), "added"), nullptr);
         }},
        {"Scene", "Launch tool", nullptr,
         [](F &) {
             zu_baseed_setptrscn3d(F::boxes(1));
             // The first tool sets the scene's name.
             answer({"0", "renamed"});
         },
         [](F &) { EXPECT_STREQ(zu_scn3d_getname(zu_baseed_getptrscn3d()), "renamed"); }},
        {"Scene", "Close", nullptr, [](F &) { zu_baseed_setptrscn3d(F::boxes(1)); },
         [](F &) { EXPECT_EQ(zu_baseed_getptrscn3d(), nullptr); }},
        {"Scene", "Build world3d", nullptr, [](F &) { zu_baseed_setptrscn3d(F::boxes(2, "built")); },
         [](F &) {
             ASSERT_NE(zu_baseed_getptrworld3d(), nullptr);
             // Building uses the scene up: it becomes part of the world and the editor no longer
             // holds it. The entry "World3d to scn" goes the other way and must leave no world
             // behind.
             EXPECT_EQ(zu_baseed_getptrscn3d(), nullptr) << "the scene went into the world";
         }},
        {"Scene", "Load world3d", nullptr,
         [](F &) {
             zu_tworld3d *w = zu_testworld3d::row(3);
             EXPECT_EQ(zu_world3d_save(w, "three.wld", nullptr), 0);
             zu_world3d_free(w);
             answer({"three.wld"});
         },
         [](F &) {
             ASSERT_NE(zu_baseed_getptrworld3d(), nullptr);
             EXPECT_EQ(zu_world3d_getnbsector(zu_baseed_getptrworld3d()), 3);
             EXPECT_STREQ(ptr_tbaseed.world3dfile, "three.wld");
         }},
        {"Scene", "Save world3d", nullptr,
         [](F &) {
             zu_tworld3d *one = zu_testworld3d::row(1);
             EXPECT_EQ(zu_world3d_save(one, "kept.wld", nullptr), 0);
             zu_world3d_free(one);
             zu_baseed_setptrworld3d(zu_testworld3d::row(2));
             zu_str_copy(ptr_tbaseed.world3dfile, "kept.wld");
         },
         [](F &) { EXPECT_EQ(F::sectorsin("kept.wld"), 2) << "written over the remembered file"; }},
        {"Scene", "Save as wld3d", nullptr,
         [](F &) {
             zu_baseed_setptrworld3d(zu_testworld3d::row(2));
             answer({"as.wld"});
         },
         [](F &) {
             EXPECT_EQ(F::sectorsin("as.wld"), 2);
             EXPECT_STREQ(ptr_tbaseed.world3dfile, "as.wld");
         }},
        {"Scene", "World3d to scn", nullptr, [](F &) { zu_baseed_setptrworld3d(zu_testworld3d::row(2)); },
         [](F &) {
             EXPECT_EQ(zu_baseed_getptrworld3d(), nullptr);
             ASSERT_NE(zu_baseed_getptrscn3d(), nullptr);
             EXPECT_GT(zu_scn3d_getnbobj3d(zu_baseed_getptrscn3d()), 0);
         }},
        {"Scene", "Merge wld user", nullptr,
         [](F &) {
             zu_tworld3d *w = zu_testworld3d::row(1);
             const char data[] = "user data";
             // The size includes the terminating zero, 9 characters and 1, which is why the check
             // expects 10 and may read the data as a string.
             zu_world3d_setuserdata(w, (int)sizeof data, zu_mem_copyalloc(data, (int)sizeof data));
             EXPECT_EQ(zu_world3d_save(w, "user.wld", nullptr), 0);
             zu_world3d_free(w);
             zu_baseed_setptrworld3d(zu_testworld3d::row(2));
             answer({"user.wld"});
         },
         [](F &) {
             int size = 0;
             void *data = nullptr;
             zu_world3d_getuserdata(zu_baseed_getptrworld3d(), &size, &data);
             ASSERT_EQ(size, 10);
             EXPECT_STREQ(static_cast<char *>(data), "user data");
         }},
        {"Scene", "Build wld geom", nullptr,
         [](F &) {
             zu_baseed_setptrworld3d(zu_testworld3d::row(2));
             answer({"1"});
         },
         [](F &) {
             zu_tscn3d *sector = zu_world3d_getindexedsector(zu_baseed_getptrworld3d(), 0)->scene.get();
             EXPECT_NE(zu_scn3d_getgeom(sector), nullptr);
         }},
        {"Scene", "World3d status", nullptr,
         [](F &t) {
             zu_baseed_setptrworld3d(zu_testworld3d::row(2));
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the console window opened";
             // With no world the command would still open the console, but with this message. Its
             // absence shows that the report was about the world set in prepare.
             EXPECT_FALSE(F::printed("No world3d in memory", 60));
         }},
        {"Scene", "Close world3d", nullptr, [](F &) { zu_baseed_setptrworld3d(zu_testworld3d::row(2)); },
         [](F &) { EXPECT_EQ(zu_baseed_getptrworld3d(), nullptr); }},

        // Tools
        {"Tools", "System", nullptr, [](F &t) { t.shownthenclose(); },
         [](F &t) { EXPECT_TRUE(t.shown) << "the System window opened"; }},
        {"Tools", "Console", nullptr, [](F &t) { t.shownthenclose(); },
         [](F &t) { EXPECT_TRUE(t.shown) << "the console window opened"; }},
        {"Tools", "Options", nullptr, [](F &t) { t.shownthenclose(); },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the options editor opened";
             EXPECT_EQ(zu_field_getnbkey(zu_sys_getfield()), ZU_VELKORAN_NBOPTION);
         }},
        {"Tools", "Reset options", nullptr,
         [](F &) {
             zu_testbaseed::setoption("velkoran_viewmode", "2");
             zu_testbaseed::setoption("render_mode", "wireframe");
             // A key that is not among the engine's options. It must be gone after the reset, so
             // the command has to rebuild the field; filling in missing defaults would keep it.
             zu_testbaseed::setoption("stray", "1");
         },
         [](F &) {
             EXPECT_EQ(F::option("velkoran_viewmode"), "0");
             EXPECT_EQ(F::option("render_mode"), "zbuffer");
             EXPECT_EQ(F::option("stray"), "<missing>");
             EXPECT_EQ(zu_field_getnbkey(zu_sys_getfield()), ZU_VELKORAN_NBOPTION);
         }},
        {"Tools", "Wex execute", nullptr,
         [](F &t) {
             F::script("hello.wxx", "hello from the script");
             answer({"hello.wxx"});
             t.shownthenclose();
         },
         [](F &t) {
             EXPECT_TRUE(F::printed("hello from the script"));
             EXPECT_EQ(t.lastline(), "Operations done.");
         }},
        {"Tools", "Basic editor", nullptr,
         [](F &t) {
             t.idle(2);
             t.closetexteditor(true);
         },
         [](F &) { EXPECT_EQ(zu_winbox_texteditorcurrent(), nullptr); }},
        {"Tools", "Kesta", nullptr, [](F &t) { t.shownthenclose(); },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the picture editor opened";
             EXPECT_EQ(ptr_tkesta.window, nullptr);
         }},
        {"Tools", "Field editor", nullptr, [](F &t) { t.shownthenclose(); },
         [](F &t) { EXPECT_TRUE(t.shown) << "the field editor opened"; }},
        {"Tools", "Attach res", nullptr,
         [](F &) {
             F::writefile("note.txt", "resource text");
             zu_filevirtual_createopen("res.dat");
             zu_filevirtual_createaddfile("note.txt", "note.txt");
             zu_filevirtual_createclose();
             // One hundred equal bytes, so the end of the host is easy to tell from the start of
             // the pack.
             F::writefile("host.bin", std::string(100, 'h'));
             answer({"res.dat", "host.bin"});
         },
         [](F &) {
             // The host's own bytes, then the pack's.
             const std::string host = F::readfile("host.bin"), pack = F::readfile("res.dat");
             // Strictly greater, because some bytes must follow the pack. The checks below pin
             // down the order: the host unchanged, then the pack byte for byte.
             ASSERT_GT(host.size(), 100 + pack.size());
             EXPECT_EQ(host.substr(0, 100), std::string(100, 'h'));
             EXPECT_EQ(host.substr(100, pack.size()), pack);
         }},
        {"Tools", "Extract res", nullptr,
         [](F &) {
             F::writefile("note.txt", "resource text");
             zu_filevirtual_createopen("res.dat");
             zu_filevirtual_createaddfile("note.txt", "note.txt");
             zu_filevirtual_createclose();
             // Removed after packing, so that the file read in the check is the one the command
             // took out of the pack.
             std::filesystem::remove("note.txt");
             // The packs the engine's install would have made ready.
             zu_filevirtual_install();
             answer({"res.dat"});
         },
         [](F &) {
             // Undoes the install made in prepare, which the fixture knows nothing of. It comes
             // before the expectation, so it happens even when that fails.
             zu_filevirtual_uninstall();
             EXPECT_EQ(F::readfile("note.txt"), "resource text");
         }},
        {"Tools", "Pack file", nullptr,
         [](F &) {
             F::writefile("source.bin", std::string(3000, 'z'));
             answer({"source.bin", "out.pak", "3", "secret", "0"});
         },
         [](F &) { EXPECT_TRUE(F::exists("out.pak")); }},
        {"Tools", "Unpack file", nullptr,
         [](F &) {
             F::writefile("source.bin", std::string(3000, 'z') + "tail");
             answer({"source.bin", "out.pak", "3", "secret", "0"});
             // Called directly to make the packed file; it uses up the first five answers. The two
             // answers for the menu command are queued after it, together with the same password.
             zu_velkoran_packfile();
             // The answers for unpacking do not name a target, yet the check finds the file under
             // its old name, so the name comes from the pack itself.
             std::filesystem::remove("source.bin");
             answer({"out.pak", "secret"});
         },
         [](F &) { EXPECT_EQ(F::readfile("source.bin"), std::string(3000, 'z') + "tail"); }},
        {"Tools", "Sound editor", nullptr, [](F &t) { t.shownthenclose(); },
         [](F &t) { EXPECT_TRUE(t.shown) << "the sound editor opened"; }},
        {"Tools", "Graph editor", nullptr, [](F &t) { t.shownthenclose(); },
         [](F &t) { EXPECT_TRUE(t.shown) << "the graph editor opened"; }},
        {"Tools", "Particle edit", nullptr, [](F &t) { t.shownthenclose(); },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the particle editor opened";
             EXPECT_EQ(zu_particle_editorwindow(), nullptr);
         }},
        {"Tools", "Ground generat", nullptr, [](F &t) { t.shownthenclose(); },
         [](F &t) { EXPECT_TRUE(t.shown) << "the ground generator opened"; }},
        {"Tools", "Memory editor", nullptr, [](F &t) { t.shownthenclose(); },
         [](F &t) { EXPECT_TRUE(t.shown) << "the memory viewer opened"; }},
        {"Tools", "Window editor", nullptr,
         [](F &t) {
             // Its own File menu's Exit, and Ok to its question.
             t.shownthenclose(F::NOTE);
             // Queued as a step, so the answer is pushed while the window is already open and
             // waits for the question that Exit brings up.
             t.step([] { zu_winbox_pushanswer("0"); });
             const int fy = zu_winbox_getfontsizey(2);
             t.press(22, 6);
             t.release(22, 6);
             // The same layout as the desktop's bar: the first title at 17 + 5 = 22, its list from
             // 18 + 10, and Exit on row 8 counted from 0, pressed in the middle of its height.
             t.press(37, 18 + 10 + 8 * fy + fy / 2);
             t.release(37, 18 + 10 + 8 * fy + fy / 2);
         },
         [](F &t) {
             EXPECT_TRUE(t.shown) << "the window editor opened";
             EXPECT_EQ(zu_winbox_windoweditorcurrent(), nullptr);
         }},
        {"Tools", "Benchmark", nullptr, [](F &) { answer({"-1"}); },
         [](F &t) { EXPECT_EQ(t.lastline(), "The benchmark can take few minutes, you can press esc for abort."); }},

        // Plugin
        {"Plugin", "Load", nullptr,
         [](F &) {
             F::script("plugin.wxx", "plug-in ran", "Helper");
             answer({"plugin.wxx"});
         },
         [](F &) {
             ASSERT_EQ(zu_velkoran_getnbplugin(), 1);
             EXPECT_NE(zu_velkoran_getnamedplugin("Helper"), nullptr);
         }},
        {"Plugin", "Close", nullptr,
         [](F &) {
             F::script("plugin.wxx", "plug-in ran", "Helper");
             answer({"plugin.wxx"});
             // Loads the plug-in before the menu is used and takes the file name from the queue.
             // The count is checked next, so that the 0 after the command means a plug-in was
             // closed.
             zu_velkoran_pluginload();
             ASSERT_EQ(zu_velkoran_getnbplugin(), 1);
             answer({"0", ""});
         },
         [](F &) { EXPECT_EQ(zu_velkoran_getnbplugin(), 0); }},
        {"Plugin", "Launch", nullptr,
         [](F &) {
             F::script("plugin.wxx", "plug-in ran", "Helper");
             answer({"plugin.wxx"});
             zu_velkoran_pluginload();
             // Picks the plug-in by its index. Launching runs its main label, whose text the check
             // then finds in the console.
             answer({"0"});
         },
         [](F &) { EXPECT_TRUE(F::printed("plug-in ran")); }},
    };
    return rows;
}

// One test per entry, named after it; the screen is the same for all.
using VelkoranMenubarEntryTest = VelkoranMenubarFixture;

// Checksums of the whole screen as the command showed it, by entry (the
// entries whose screens hold no figures of the machine or of the run).
const std::map<std::string, uint32_t> &goldens()
{
    // Read once, on first use, as pairs of a name and a hexadecimal sum separated by white space.
    // An entry without a pair is not compared, which is how screens that change from run to run
    // are left out.
    static const std::map<std::string, uint32_t> table = [] {
        std::map<std::string, uint32_t> t;
        std::ifstream in(ZU_TEST_SOURCE_DIR "/tests/fixtures/velkoran/menubar_screens.txt");
        std::string name, sum;
        while (in >> name >> sum)
            t[name] = (uint32_t)std::stoul(sum, nullptr, 16);
        return t;
    }();
    return table;
}

const tentry &currententry()
{
    // The name has the form test/entry, and the part behind the slash is what entryname made. The
    // parameter itself carries just the screen size, so the row has to be found by name.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    name = name.substr(name.find('/') + 1);
    for (const tentry &e : entries())
        if (entryname(e) == name) return e;
    ADD_FAILURE() << "no entry named " << name;
    // A reference has to be returned in any case. The failure has been recorded on the line
    // before, so the first row stands in and the test still counts as failed.
    return entries().front();
}

TEST_P(VelkoranMenubarEntryTest, ChosenOnTheBarRunsItsCommand)
{
    const tentry &e = currententry();
    // Making the fixtures may pump input (progress windows): the presses on
    // the bar are queued after them, and the input the row queued for its
    // command after the presses.
    e.prepare(*this);
    // Takes over what prepare queued for the command. The queue is cleared explicitly on the next
    // line because a container that was moved from need not be empty.
    std::deque<std::function<void()>> command = std::move(zu_testinput::get().steps);
    zu_testinput::get().steps.clear();
    choose(e.title, e.item, e.child);
    // Appended after the presses. In the other order the command's input would be used up by the
    // bar before the command had been chosen.
    for (auto &f : command)
        zu_testinput::get().steps.push_back(std::move(f));
    zu_winbox_drawmenu(menubar());
    // Taken last before the command: the fixtures may have opened progress windows, and the bar
    // has just been drawn, so a later difference comes from the command.
    before = middle();
    const int result = pass();
    // A wait that ended with nobody answering left this on. It is switched off before the checks,
    // which may open or ask something themselves.
    zu_winbox_setnoanswer(0);
    EXPECT_FALSE(starved());
    settle();
    EXPECT_TRUE(dump.empty()) << "nothing showed in the middle of the screen: " << dump;
    EXPECT_EQ(result, e.result);
    // Set by each command that ran, so that the desktop's next pass draws everything again. Exit
    // returns 2 and must leave it at 0, since nothing has changed before the question.
    EXPECT_EQ(ptr_tvelkoran.projectchanged, e.result == 1 ? 1 : 0) << "the next pass refreshes everything";
    e.check(*this);
    if (shown) {
        const std::string name = entryname(e);
        // With the variable set, the sum is printed in the golden file's form behind the word
        // GOLDEN, so the table can be renewed from the output. The comparison below is still made.
        if (getenv("ZU_WRITE_GOLDEN") != nullptr) fprintf(stderr, "GOLDEN %s %08x\n", name.c_str(), screenshown);
        const std::map<std::string, uint32_t> &g = goldens();
        auto it = g.find(name);
        if (it != g.end()) {
            EXPECT_EQ(screenshown, it->second) << "the screen the command showed differs from its golden: "
                                               << zu_testdumpscreen("golden");
        }
    }
}

// One size for each row of the table. The place in this list is the row's index, which the naming
// function below relies on, so the two must have the same length.
std::vector<zu_testscreensize> entryscreens() { return std::vector<zu_testscreensize>(entries().size(), {1024, 768}); }

INSTANTIATE_TEST_SUITE_P(Entries, VelkoranMenubarEntryTest, ::testing::ValuesIn(entryscreens()),
                         [](const ::testing::TestParamInfo<zu_testscreensize> &info) {
                             return entryname(entries()[info.index]);
                         });

// A child menu closed without a choice, or a press on one of its
// separators, runs nothing and leaves the refresh alone.
TEST_P(VelkoranMenubarTest, ChildMenuWithoutAChoiceRunsNothing)
{
    const struct {
        const char *what;
        const char *title, *item;
        int row;
    } cases[] = {
        {"a press beside the pathfind menu", "Edit", "Pathfind     >", -1},
        {"the pathfind menu's first separator", "Edit", "Pathfind     >", 6},
        {"its second separator", "Edit", "Pathfind     >", 10},
        {"a press beside the script unit menu", "Project", "Basic        >", -1},
        {"the script unit menu's separator", "Project", "Basic        >", 12},
    };
    zu_tbase *b = level();
    // Links the graph both ways, so that each of the unlink entries near the separators would
    // leave a trace if a press were taken for the wrong row.
    zu_pathfind_linknode(ways(), 1, 0, 8.0f);
    const std::vector<std::array<int, 2>> linked = links(ways());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ptr_tvelkoran.projectchanged = 0;
        choose(c.title, c.item);
        // The second half of the choice is queued separately, since choose was called without a
        // child entry. A row of -1 presses beside the list and the others hit a separator.
        choosechild(c.title, c.item, c.row);
        EXPECT_EQ(pass(), 0);
        settle();
        EXPECT_EQ(ptr_tvelkoran.projectchanged, 0);
        EXPECT_EQ(zu_baseed_getptrbase(), b);
        EXPECT_EQ(links(ways()), linked);
        // The first entry of the script unit menu adds a unit, so an empty project shows that the
        // press was not taken for row 0.
        EXPECT_EQ(zu_baseed_getnbbasic(), 0);
    }
    EXPECT_FALSE(starved());
}

// Closing a base when there is none leaves none and still asks for the
// full refresh.
TEST_P(VelkoranMenubarTest, CloseBaseWithoutABase)
{
    ASSERT_EQ(zu_baseed_getptrbase(), nullptr);
    choose("File", "Close base");
    EXPECT_EQ(pass(), 1);
    EXPECT_EQ(zu_baseed_getptrbase(), nullptr);
    EXPECT_EQ(ptr_tvelkoran.projectchanged, 1);
    EXPECT_FALSE(starved());
}

// "Compile & run" starts the play test only after a clean compile; with a
// compile error the console shows instead.
TEST_P(VelkoranMenubarTest, CompileAndRunPlaysOnlyAfterACleanCompile)
{
    // The expected mode says what showed: 0 is the editor with its console open and 2 is the play
    // test. The second script is the smallest that compiles here, a class, a main label and its
    // end.
    const struct {
        const char *what;
        std::vector<const char *> lines;
        int mode; // the base editor's mode while something showed
    } cases[] = {
        {"a compile error", {"this is ( no script"}, 0},
        {"a clean compile", {"class unit", "main:", "    end 0"}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the unit of the case before. If the broken one stayed, the second case could not
        // compile without errors.
        zu_baseed_freeproject();
        level();
        zu_baseed_basicsetflagcompile(addunit("unit.wex", c.lines));
        shown = false;
        modeshown = -1;
        zu_winbox_drawmenu(menubar());
        before = middle();
        choose("Project", "Basic        >", "Compile & run");
        if (c.mode == 2) {
            idle(2);
            // The play test needs Escape held, the console only a wait that nobody answers, so the
            // two cases end differently. The wait is queued after the presses chosen above.
            step([this] { waitshown(this, ESCAPE, 400); });
        } else {
            shownthenclose();
        }
        EXPECT_EQ(pass(), 1);
        zu_winbox_setnoanswer(0);
        settle();
        EXPECT_EQ(modeshown, c.mode);
        // Asked for the console alone: the play test is recognised by its mode, and waitshown ends
        // on that even when the middle of the screen has not changed yet.
        if (c.mode == 0) {
            EXPECT_TRUE(shown) << "the console window opened";
        }
    }
    EXPECT_FALSE(starved());
}

// The Plugin menu keeps its three entries whatever plug-ins are loaded.
TEST_P(VelkoranMenubarTest, PluginMenuHasThreeEntriesWithPluginsLoaded)
{
    // Four plug-ins, one more than the menu has entries, so a menu that listed them could not have
    // three entries by chance.
    for (const char *name : {"One", "Two", "Three", "Four"}) {
        std::string file = std::string(name) + ".wxx";
        script(file.c_str(), name, name);
        zu_winbox_pushanswer(file.c_str());
        zu_velkoran_pluginload();
    }
    ASSERT_EQ(zu_velkoran_getnbplugin(), 4);
    // A second bar, built while the plug-ins are loaded; the fixture's own was made before them.
    // It is not stored in the global, so it has to be freed here.
    zu_twinboxmenu *m = zu_velkoran_menubarcreate();
    ASSERT_EQ(m->nbtitle, 7);
    EXPECT_STREQ(m->title[6].name, "Plugin");
    EXPECT_EQ(m->title[6].nbitem, 3);
    zu_winbox_freemenu(m);
}

// The desktop itself ---------------------------------------------------------------------------

// Entries chosen while zu_velkoran_main runs: the command does its work
// and the next pass refreshes everything; a child menu closed without a
// choice refreshes nothing.
class VelkoranMenubarDesktopTest : public ZuDesktopTest {
  protected:
    // A pixel of the editor view painted over; a full refresh paints it
    // again.
    void markview()
    {
        // The offset is row 400, column 600, counted in 16-bit pixels, so the test needs a screen
        // of that depth and larger than this. The write is queued and happens while the desktop
        // runs.
        check([] { *(static_cast<uint16_t *>(zu_screen_getbuffer()) + 400 * zu_screen_getsizex() + 600) = 0xF81F; });
    }
    static bool viewmarked()
    {
        return *(static_cast<uint16_t *>(zu_screen_getbuffer()) + 400 * zu_screen_getsizex() + 600) == 0xF81F;
    }
    // Row of the child menu that entry of title opened; -1 beside it.
    void childrow(const char *title, const char *entry, int row)
    {
        // The step runs long after this call has returned, so the texts are copied into strings
        // that the lambda keeps.
        std::string t = title, e = entry;
        // Shared by two steps: the press works the place out, when the desktop's bar exists, and
        // the release must use the same place.
        auto at = std::make_shared<std::pair<int, int>>();
        step([at, t, e, row] {
            const int code = zu_winbox_getmenu(ptr_tvelkoran.menubar, t.c_str(), e.c_str());
            const int fx = zu_winbox_getfontsizex(2), fy = zu_winbox_getfontsizey(2), slot = fx * 7 + 3;
            const int ry = 18 + 10 + ((code & 255) - 1) * fy + fy / 2;
            *at = row < 0 ? std::make_pair(1000, 700)
                          : std::make_pair(17 + ((code >> 8) + 2) * slot + 20, ry - 12 + 10 + row * fy + fy / 2);
            zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, at->first, at->second);
            // Tells the test's input that the button is down between the two steps. The release
            // step takes it back, after the end of the touch has been sent.
            zu_testinput::get().held = true;
        });
        step([at] {
            zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, at->first, at->second);
            zu_testinput::get().held = false;
        });
    }
};

TEST_P(VelkoranMenubarDesktopTest, EntriesChosenOnTheDesktopRunAndRefresh)
{
    ptr_tbaseed.base = zu_testbaseed::markedlevel();
    zu_tpathfind *ways = zu_base_getindexedpathfind(ptr_tbaseed.base, 0);
    zu_pathfind_linknode(ways, 1, 0, 8.0f);
    // Set before the desktop starts, so that the toggle chosen later has a known value to change.
    zu_testbaseed::setoption("render_mode", "WireFrame");

    markview();
    // The answer is pushed by a step and so comes up in its turn, just before the entry that asks
    // for it, instead of lying ready for an earlier question.
    step([] { zu_winbox_pushanswer("renamed"); });
    menubar("File", "Set name");
    check([] {
        EXPECT_STREQ(zu_base_getname(ptr_tbaseed.base), "renamed");
        EXPECT_FALSE(viewmarked()) << "the pass after a command refreshes the view";
    });

    markview();
    menubar("View", "Change render");
    check([] {
        EXPECT_EQ(zu_testbaseed::option("render_mode"), "zbuffer");
        EXPECT_FALSE(viewmarked());
    });

    // The pathfind menu closed beside its list: nothing runs, no refresh.
    markview();
    menubar("Edit", "Pathfind     >");
    childrow("Edit", "Pathfind     >", -1);
    // The graph's address is captured by value and stays good because the level is neither
    // replaced nor closed by the entries chosen here.
    check([ways] {
        EXPECT_TRUE(viewmarked()) << "no command ran, so no full refresh";
        EXPECT_EQ(zu_pathfind_getnbnode(ways), 2);
    });

    // "Unlink single": the graph, the node near, its first link (far).
    step([] {
        for (const char *a : {"0", "0", "0", ""})
            zu_winbox_pushanswer(a);
    });
    menubar("Edit", "Pathfind     >");
    // Row 12 counts the separators at 6 and 10. The mark painted for the step before is still
    // there, so this command's refresh is what has to remove it.
    childrow("Edit", "Pathfind     >", 12);
    check([ways] {
        EXPECT_EQ(zu_pathfind_getnodenblink(ways, 0), 0) << "near no longer links to far";
        ASSERT_EQ(zu_pathfind_getnodenblink(ways, 1), 1) << "far still links to near";
        EXPECT_EQ(zu_pathfind_getnodelink(ways, 1, 0), 0);
        EXPECT_FALSE(viewmarked());
    });
    quit();
    // Up to here the presses and checks were only queued. This call runs the desktop, which works
    // through them in order and ends at the queued quit; what follows looks at the state after it.
    run();
    EXPECT_EQ(ptr_tvelkoran.menubar, nullptr) << "freed at the quit";
    // No answer may be left over: one that was not used would mean that a command asked fewer
    // questions than expected, or did not run.
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, VelkoranMenubarDesktopTest, ZU_BASEED_TEST_SIZE);

// Titles and entries ---------------------------------------------------------------------------

TEST_P(VelkoranMenubarTest, BarHoldsTheSevenTitlesWithTheirEntriesInOrder)
{
    zu_twinboxmenu *m = menubar();
    ASSERT_EQ(m->nbtitle, (int)bar().size());
    for (int t = 0; t < m->nbtitle; t++) {
        SCOPED_TRACE(bar()[t].name);
        EXPECT_STREQ(m->title[t].name, bar()[t].name);
        // The item array is copied into strings so that the texts are compared; comparing the
        // pointers would fail for equal names. The length comes from the bar, so missing and
        // additional entries are found too.
        std::vector<std::string> items(m->title[t].item, m->title[t].item + m->title[t].nbitem);
        EXPECT_EQ(items, std::vector<std::string>(bar()[t].items.begin(), bar()[t].items.end()));
    }
    // Plug-ins loaded or not, the Plugin menu keeps its three entries.
    EXPECT_EQ(m->title[6].nbitem, 3);
}

TEST_P(VelkoranMenubarTest, CodesOfNoCommandRunNothing)
{
    zu_twinboxmenu *m = menubar();
    // An empty entry name gives the title's own code, with 0 in the low byte. Adding a row counted
    // from 1 then gives the code of that row.
    const int file = zu_winbox_getmenu(m, "File", "");
    const int firstseparator = zu_winbox_getmenu(m, "File", SEP);
    ASSERT_GT(firstseparator, 0);
    // Rows count from 1 here: the second separator of File is its 15th row and the one of View its
    // 9th. Plugin has three entries, so 4 is past the end, and with seven titles the index 7 in 7
    // * 256 + 1 is past the last.
    const struct {
        const char *what;
        int code;
    } cases[] = {
        {"no choice", -1},
        {"zero", 0},
        {"a title", file},
        {"the Edit title", zu_winbox_getmenu(m, "Edit", "")},
        {"the first separator", firstseparator},
        {"the second separator's row", file + 15},
        {"the last row of View's separator", zu_winbox_getmenu(m, "View", "") + 9},
        {"past the last entry of a title", zu_winbox_getmenu(m, "Plugin", "") + 4},
        {"past the last title", 7 * 256 + 1},
    };
    zu_tbase *b = level();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zu_velkoran_menubarrun(c.code), 0);
        EXPECT_EQ(ptr_tvelkoran.projectchanged, 0);
        EXPECT_EQ(zu_baseed_getptrbase(), b);
    }
    // Without a bar (outside the desktop) no code is anyone's, -1 included.
    zu_winbox_freemenu(ptr_tvelkoran.menubar);
    // Cleared after the free, as the calls below and TearDown look at this pointer. Without a bar
    // a code has nothing to be looked up in, so each call must return 0 and leave the level alone.
    ptr_tvelkoran.menubar = nullptr;
    EXPECT_EQ(zu_velkoran_menubarrun(-1), 0);
    EXPECT_EQ(zu_velkoran_menubarrun(1), 0);
    EXPECT_EQ(zu_baseed_getptrbase(), b);
    EXPECT_EQ(ptr_tvelkoran.projectchanged, 0);
}

TEST_P(VelkoranMenubarTest, ExitLeavesTheQuitQuestionToTheDesktop)
{
    zu_tbase *b = level();
    choose("File", "Exit");
    // The result 2 passes the decision on to the caller. The level must still be the same object,
    // because the answer to the question may be to stay.
    EXPECT_EQ(pass(), 2);
    EXPECT_EQ(ptr_tvelkoran.projectchanged, 0);
    EXPECT_EQ(zu_baseed_getptrbase(), b) << "nothing is closed before the question";
    EXPECT_NE(menubar(), nullptr);
    EXPECT_FALSE(starved());
}

TEST_P(VelkoranMenubarTest, ChangeRenderTogglesWireframeInAnyCase)
{
    // The whole word is compared without regard to case. In any spelling "wireframe" turns to
    // zbuffer; a shorter or longer word such as "wire" or "wireframes" is not a match and becomes
    // wireframe.
    const struct {
        const char *before, *after;
    } cases[] = {
        {"wireframe", "zbuffer"}, {"WireFrame", "zbuffer"}, {"WIREFRAME", "zbuffer"}, {"zbuffer", "wireframe"},
        {"", "wireframe"},        {"wire", "wireframe"},    {"wireframes", "wireframe"},
    };
    // Looked up once and run directly, without presses: this test is about the option's value, and
    // the way through the bar is covered by the entry tests.
    const int code = zu_winbox_getmenu(menubar(), "View", "Change render");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        zu_testbaseed::setoption("render_mode", c.before);
        ptr_tvelkoran.projectchanged = 0;
        EXPECT_EQ(zu_velkoran_menubarrun(code), 1);
        EXPECT_EQ(option("render_mode"), c.after);
        EXPECT_EQ(ptr_tvelkoran.projectchanged, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, VelkoranMenubarTest, ZU_BASEED_WINDOW_SIZES);

} // namespace
