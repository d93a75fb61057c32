// The base editor's scene edited on its own: files of the four kinds by
// extension in any case, loads and saves that keep the work on a cancel or
// a failure, merges, the current object and the selection through the
// lists, and the object and texture edits with their dialogs.
#include "zu_testbaseedscene.h"
#include "zu_testassimp.h"

#include "zu_converter3d.h"
#include "zu_file.h"
#include "zu_wex.h"

#include <filesystem>
#include <fstream>

namespace {

class BaseedSceneTest : public ZuBaseedSceneTest {
  protected:
    // Hands the scene to the editor as the desktop does.
    zu_tscn3d *edit(zu_tscn3d *scene)
    {
        zu_baseed_setptrscn3d(scene);
        return scene;
    }
    bool consolhas(const std::string &text, int lines = 4)
    {
        for (const std::string &l : zu_test_consollines(lines))
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

// Two objects of two triangles each, no material: the scene text of the
// exchange format as an author writes it.
const char tlxtext[] = "tlx_start()\n"
                       "scene()\n"
                       "scene_welding(0)\n"
                       "object(\"left\",0,0,0)\n"
                       "vertex(0,0,0)\nvertex(100,0,0)\nvertex(100,100,0)\nvertex(0,100,0)\n"
                       "face_indexed(0,1,2)\nface_indexed(0,2,3)\n"
                       "object(\"right\",0,0,0)\n"
                       "vertex(200,0,0)\nvertex(300,0,0)\nvertex(300,100,0)\nvertex(200,100,0)\n"
                       "face_indexed(0,1,2)\nface_indexed(0,2,3)\n"
                       "tlx_end()\n";

// ---- Files ------------------------------------------------------------------

// Saved as, loaded back and merged in each kind, the extension in any case:
// the name is remembered, the file read by its kind gives the same objects
// and faces (an animation file keeps the objects on a stub mesh), and a
// merge appends the file's objects.
TEST_P(BaseedSceneTest, SaveLoadAndMergeInEachKind)
{
    const struct {
        const char *file;
        bool samefaces;
    } cases[] = {{"a.scn", true}, {"b.SCN", true}, {"c.anm", false}, {"d.tlx", true}, {"e.obj", true}, {"f.OBJ", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        zu_tscn3d *scene = edit(boxes(3));
        int facecount = faces(scene);
        answer(c.file);
        EXPECT_EQ(zu_baseed_saveasscn3d(scene), 1);
        EXPECT_STREQ(ptr_tbaseed.scn3dfile, c.file);
        ASSERT_GT(zu_file_getsize(c.file), 0);

        answer(c.file);
        zu_tscn3d *loaded = quietly([&] { return zu_baseed_loadscn3d(scene); });
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loaded, scene) << "the file was not read";
        EXPECT_EQ(zu_baseed_getptrscn3d(), nullptr) << "the old scene was freed and let go";
        edit(loaded);
        EXPECT_STREQ(ptr_tbaseed.scn3dfile, c.file);
        EXPECT_EQ(zu_scn3d_getnbobj3d(loaded), 3);
        if (c.samefaces) {
            EXPECT_EQ(faces(loaded), facecount);
        }
        EXPECT_EQ(zu_material3d_iscachedtexturememory(), 1);

        if (c.samefaces) {
            zu_tscn3d *target = edit(boxes(2, "target"));
            zu_scn3d_free(loaded);
            answer(c.file);
            EXPECT_EQ(quietly([&] { return zu_baseed_mergescn3d(target); }), 0);
            EXPECT_EQ(zu_scn3d_getnbobj3d(target), 5);
            EXPECT_EQ(faces(target), facecount * 5 / 3);
            EXPECT_STREQ(ptr_tbaseed.scn3dfile, c.file) << "a merge leaves the file name";
        }
        zu_baseed_closescn3d(zu_baseed_getptrscn3d());
        EXPECT_STREQ(ptr_tbaseed.scn3dfile, "");
        EXPECT_EQ(zu_material3d_iscachedtexturememory(), 0);
    }
    EXPECT_FALSE(starved());
}

// tlx text as an author writes it, and OBJ files of the Assimp test models
// under their own name and copied with an upper-case extension.
TEST_P(BaseedSceneTest, LoadsAuthoredTlxAndObjFiles)
{
    writefile("authored.tlx", tlxtext);
    answer("authored.tlx");
    zu_tscn3d *scene = edit(quietly([] { return zu_baseed_loadscn3d(nullptr); }));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(names(scene), (std::vector<std::string>{"left", "right"}));
    EXPECT_EQ(triangles(scene), 4);

    const std::string folder = std::string(zu_testassimp::modelfolder()) + "OBJ/";
    if (!std::filesystem::exists(folder + "box.obj")) GTEST_SKIP() << "assimp-testmodels is not installed";
    for (const char *model : {"box.obj", "cube_usemtl.obj"}) {
        SCOPED_TRACE(model);
        zu_testassimp::tmesh mesh = zu_testassimp::read(std::string("OBJ/") + model);
        ASSERT_TRUE(mesh.loaded);
        int expected = 0;
        for (const auto &f : mesh.face)
            expected += (int)f.size() - 2;
        std::filesystem::copy_file(folder + model, "MODEL.OBJ", std::filesystem::copy_options::overwrite_existing);
        for (const std::string &path : {folder + model, std::string("MODEL.OBJ")}) {
            answer(path);
            zu_tscn3d *loaded = quietly([] { return zu_baseed_loadscn3d(zu_baseed_getptrscn3d()); });
            ASSERT_NE(loaded, nullptr) << path;
            edit(loaded);
            EXPECT_EQ(triangles(loaded), expected) << path;
            EXPECT_EQ(std::string(ptr_tbaseed.scn3dfile), path);
        }
    }
}

// A cancelled dialog, a file of another kind and a file that does not read
// all leave the scene in hand and its name; the last two say so in red.
TEST_P(BaseedSceneTest, LoadKeepsTheSceneWhenNothingWasRead)
{
    writefile("notes.txt", "not a scene\n");
    writefile("broken.scn", "garbage that is no chunk file");
    const struct {
        const char *answer;
        const char *line;
    } cases[] = {{"", nullptr},
                 {"notes.txt", "is no scn, anm, tlx or obj file"},
                 {"broken.scn", "cannot read broken.scn"},
                 {"missing.tlx", "cannot read missing.tlx"}};
    zu_tscn3d *scene = edit(boxes(2));
    zu_str_copy(ptr_tbaseed.scn3dfile, "kept.scn");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        zu_material3d_setcachedtexturememory(0);
        answer(c.answer);
        EXPECT_EQ(quietly([&] { return zu_baseed_loadscn3d(scene); }), scene);
        EXPECT_EQ(zu_baseed_getptrscn3d(), scene);
        EXPECT_EQ(zu_scn3d_getnbobj3d(scene), 2);
        EXPECT_STREQ(ptr_tbaseed.scn3dfile, "kept.scn");
        EXPECT_EQ(zu_material3d_iscachedtexturememory(), 1);
        if (c.line != nullptr) {
            bool red = false;
            EXPECT_TRUE(consolhas(c.line)) << lastline();
            lastline(&red);
            EXPECT_TRUE(red);
        }
    }
    // Close without a scene still turns the texture cache off.
    zu_material3d_setcachedtexturememory(1);
    EXPECT_EQ(zu_baseed_closescn3d(nullptr), 0);
    EXPECT_EQ(zu_material3d_iscachedtexturememory(), 0);
    EXPECT_STREQ(ptr_tbaseed.scn3dfile, "");
}

// Save as under a name no writer takes is refused in red and keeps the old
// name; a write that fails keeps the name and the old file; a plain save
// over a remembered file first copies it to ".bak"; without a file it asks.
TEST_P(BaseedSceneTest, SavesRefuseAndReportAndBackUp)
{
    zu_tscn3d *scene = edit(boxes(2));
    answer("first.scn");
    ASSERT_EQ(zu_baseed_saveasscn3d(scene), 1);
    std::string before = readfile("first.scn");

    answer("notes.txt");
    EXPECT_EQ(zu_baseed_saveasscn3d(scene), -1);
    EXPECT_STREQ(ptr_tbaseed.scn3dfile, "first.scn");
    EXPECT_FALSE(std::filesystem::exists("notes.txt"));
    bool red = false;
    EXPECT_TRUE(consolhas("notes.txt is no scn, anm, tlx or obj file")) << lastline();
    lastline(&red);
    EXPECT_TRUE(red);

    for (const char *bad : {"nofolder/x.scn", "nofolder/x.tlx", "nofolder/x.obj", "nofolder/x.anm"}) {
        SCOPED_TRACE(bad);
        answer(bad);
        EXPECT_EQ(zu_baseed_saveasscn3d(scene), -1);
        EXPECT_STREQ(ptr_tbaseed.scn3dfile, "first.scn");
        EXPECT_TRUE(consolhas("cannot write")) << lastline();
    }

    zu_scn3d_createbox(scene, "added", 0, 500, 0, 10, 10, 10, 0, 2, 255, 1, 2, 3);
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    EXPECT_EQ(zu_baseed_savescn3d(scene), 1) << "no dialog: the remembered file";
    EXPECT_EQ(readfile("first.scn.bak"), before);
    zu_tscn3d *back = zu_scn3d_load("first.scn");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(zu_scn3d_getnbobj3d(back), 3);
    zu_scn3d_free(back);

    // Each kind's writer failing at its last step keeps the old file whole.
    for (const char *name : {"keep.scn", "keep.anm", "keep.tlx", "keep.obj"}) {
        SCOPED_TRACE(name);
        answer(name);
        ASSERT_EQ(zu_baseed_saveasscn3d(scene), 1);
        std::string old = readfile(name);
        zu_scn3d_createbox(scene, "more", 0, 900, 0, 10, 10, 10, 0, 2, 255, 1, 2, 3);
        zu_file_safehook = [](int step, int) { return step == ZU_FILE_SAFE_RENAME ? 1 : 0; };
        int result = zu_baseed_savescn3d(scene);
        zu_file_safehook = nullptr;
        EXPECT_EQ(result, -1);
        EXPECT_EQ(readfile(name), old);
        EXPECT_TRUE(consolhas(std::string("cannot write ") + name)) << lastline();
    }
    answer("first.scn");
    ASSERT_EQ(zu_baseed_saveasscn3d(scene), 1);

    // The remembered file gone: save asks for a name again.
    std::filesystem::remove("first.scn");
    answer("second.tlx");
    EXPECT_EQ(zu_baseed_savescn3d(scene), 1);
    EXPECT_STREQ(ptr_tbaseed.scn3dfile, "second.tlx");
    EXPECT_GT(zu_file_getsize("second.tlx"), 0);
}

// An animation file merged replaces the scene's keys with the file's; a
// file of another kind is tried as a scene file; a failed read changes
// nothing but the purge and check.
TEST_P(BaseedSceneTest, MergeByKind)
{
    zu_tscn3d *scene = edit(boxes(2));
    zu_tscn3d *other = boxes(1, "other");
    ASSERT_EQ(zu_scn3d_save(other, "other.scn"), 0);
    std::filesystem::copy_file("other.scn", "other.dat");
    zu_scn3d_free(other);
    answer("other.dat");
    zu_baseed_mergescn3d(scene);
    EXPECT_EQ(names(scene), (std::vector<std::string>{"o0", "o1", "o0"}));
    answer("missing.scn");
    zu_baseed_mergescn3d(scene);
    EXPECT_EQ(zu_scn3d_getnbobj3d(scene), 3);
    answer("");
    zu_baseed_mergescn3d(scene);
    EXPECT_EQ(zu_scn3d_getnbobj3d(scene), 3);
    // With no scene the file is read and let go.
    answer("other.scn");
    EXPECT_EQ(zu_baseed_mergescn3d(nullptr), 0);
}

// An animation file merged replaces the scene's keys (five per object) with
// the file's (three, cell 0 counting 10, 11, 12) from frame 0; the meshes
// stay.
TEST_P(BaseedSceneTest, MergeOfAnAnimationReplacesTheKeys)
{
    auto keyed = [](int keys, float first) {
        zu_tscn3d *s = boxes(2);
        for (int i = 0; i < 2; i++)
            for (int k = 0; k < keys; k++) {
                zu_teng3dquatern q{};
                q.cell[0] = first + (float)k;
                q.cell[3] = 1.0f;
                zu_obj3d_insertquaternanim(zu_scn3d_getindexedobj3d(s, i), k, &q);
            }
        zu_scn3d_updatenbmaxanim(s);
        return s;
    };
    zu_tscn3d *walk = keyed(3, 10.0f);
    ASSERT_EQ(zu_scn3d_exportanim(walk, "walk.anm"), 0);
    zu_scn3d_free(walk);
    zu_tscn3d *scene = edit(keyed(5, 100.0f));
    int facecount = faces(scene);
    answer("walk.anm");
    zu_baseed_mergescn3d(scene);
    EXPECT_EQ(faces(scene), facecount);
    for (int i = 0; i < 2; i++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
        ASSERT_EQ(zu_obj3d_getnbquaternanim(o), 3) << i;
        for (int k = 0; k < 3; k++) {
            zu_teng3dquatern q{};
            zu_obj3d_getindexedquaternanim(o, k, &q);
            EXPECT_EQ(q.cell[0], 10.0f + (float)k) << i << " " << k;
        }
    }
}

// ---- Selection ------------------------------------------------------------------

// A scene of seven objects: r0 with children c1 (child g2) and c3, a
// second root r4 with child c5, and a lone root r6.
zu_tscn3d *tree()
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_setname(scene, "tree");
    zu_scn3d_insertmaterial3d(scene, zu_bitmap_create("stone", 8, 8, 16), 0);
    const char *names[] = {"r0", "c1", "g2", "c3", "r4", "c5", "r6"};
    for (int i = 0; i < 7; i++)
        zu_scn3d_createbox(scene, names[i], 100.0f * (float)i, 0, 0, 10, 10, 10, 0, 2, 255, 100, 100, 100);
    zu_scn3d_linkobj3d(scene, 1, 0);
    zu_scn3d_linkobj3d(scene, 2, 1);
    zu_scn3d_linkobj3d(scene, 3, 0);
    zu_scn3d_linkobj3d(scene, 5, 4);
    return scene;
}

// The hierarchy lists in tree order with two blanks per level; choosing a
// root appends it and then its descendants in index order; unselecting a
// parent removes it and its selected descendants only.
TEST_P(BaseedSceneTest, HierarchyListsAndSelection)
{
    zu_tscn3d *scene = edit(tree());
    std::vector<std::string> rows;
    capturelist(&rows);
    zu_baseed_scn3dobj3dselecthierarchy(scene);
    EXPECT_EQ(rows, (std::vector<std::string>{"r0", "  c1", "    g2", "  c3", "r4", "  c5", "r6"}));
    EXPECT_TRUE(selection().empty());

    // Position 0 is r0; the list shown again lacks r0 and its tree.
    answer("0");
    capturelist(&rows);
    zu_baseed_scn3dobj3dselecthierarchy(scene);
    EXPECT_EQ(selection(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(rows, (std::vector<std::string>{"r4", "  c5", "r6"}));

    // c1 out of the selection first, then unselect hierarchy on r0: the
    // list shows the selected ones only (g2 under the unselected c1).
    select({0, 2, 3, 5});
    capturelist(&rows);
    zu_baseed_scn3dobj3dunselecthierarchy(scene);
    EXPECT_EQ(rows, (std::vector<std::string>{"r0", "    g2", "  c3", "  c5"}));
    answer("0");
    answer("");
    zu_baseed_scn3dobj3dunselecthierarchy(scene);
    EXPECT_EQ(selection(), (std::vector<int>{5}));
    EXPECT_FALSE(starved());
}

// Select lists the unselected objects sorted, appends the chosen ones and
// shows nothing once every object is selected; unselect lists the cells.
TEST_P(BaseedSceneTest, SelectAndUnselectLists)
{
    zu_tscn3d *scene = edit(tree());
    std::vector<std::string> rows;
    // Positions are the order of adding: r6 is 6, c3 is 3.
    answer("6");
    answer("3");
    capturelist(&rows);
    zu_baseed_scn3dobj3dselect(scene);
    EXPECT_EQ(selection(), (std::vector<int>{6, 3}));
    EXPECT_EQ(rows, (std::vector<std::string>{"c1", "c5", "g2", "r0", "r4"}));
    EXPECT_EQ(ptr_tbaseed.currentobj3d, 6) << "the first cell became the current object";

    EXPECT_EQ(zu_baseed_scn3dobj3dselectall(scene), 7);
    zu_baseed_scn3dobj3dselect(scene);
    EXPECT_EQ(selection().size(), 7u) << "an empty list opens nothing";

    select({4, 1});
    capturelist(&rows);
    zu_baseed_scn3dobj3dunselect(scene);
    EXPECT_EQ(rows, (std::vector<std::string>{"c1", "r4"}));
    answer("0");
    answer("");
    zu_baseed_scn3dobj3dunselect(scene);
    EXPECT_EQ(selection(), (std::vector<int>{1}));

    ptr_tbaseed.currentobj3d = 0;
    answer("5");
    EXPECT_EQ(zu_baseed_scn3dobj3dselectcurrent(scene), 5);
    EXPECT_EQ(ptr_tbaseed.currentobj3d, 5);
    answer("");
    EXPECT_EQ(zu_baseed_scn3dobj3dselectcurrent(scene), -1);
    EXPECT_EQ(ptr_tbaseed.currentobj3d, 5);
    EXPECT_FALSE(starved());
}

// The current-object rule after every command that runs it: current 5 with
// {2, 7} moves to 2, with {5, 7} stays; all and none leave it alone.
TEST_P(BaseedSceneTest, CurrentObjectRule)
{
    zu_tscn3d *scene = edit(boxes(8));
    using tcommand = int (*)(zu_tscn3d *);
    const struct {
        const char *name;
        tcommand command;
    } commands[] = {{"select", zu_baseed_scn3dobj3dselect},
                    {"unselect", zu_baseed_scn3dobj3dunselect},
                    {"select hierarchy", zu_baseed_scn3dobj3dselecthierarchy},
                    {"unselect hierarchy", zu_baseed_scn3dobj3dunselecthierarchy}};
    // Cells, then the current object and the answer afterwards: the new
    // current object when it moved, else the count.
    const struct {
        std::vector<int> cells;
        int current, result;
    } rules[] = {{{2, 7}, 2, 2}, {{5, 7}, 5, 2}, {{6, 1, 4}, 6, 6}, {{1, 5, 4}, 5, 3}};
    for (const auto &c : commands) {
        SCOPED_TRACE(c.name);
        for (const auto &r : rules) {
            select(r.cells);
            ptr_tbaseed.currentobj3d = 5;
            answer("");
            EXPECT_EQ(c.command(scene), r.result);
            EXPECT_EQ(ptr_tbaseed.currentobj3d, r.current);
            EXPECT_EQ(zu_winbox_getnbanswer(), 0);
        }
    }
    ptr_tbaseed.currentobj3d = 5;
    select({});
    EXPECT_EQ(zu_baseed_scn3dobj3dselectinvert(scene), 8);
    EXPECT_EQ(selection(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(zu_baseed_scn3dobj3dselectinvert(scene), 0);
    EXPECT_EQ(ptr_tbaseed.currentobj3d, 5) << "an empty selection leaves it";
    select({6, 1});
    zu_baseed_scn3dobj3dselectinvert(scene);
    zu_baseed_scn3dobj3dselectinvert(scene);
    EXPECT_EQ(selection(), (std::vector<int>{1, 6}));
    EXPECT_EQ(ptr_tbaseed.currentobj3d, 1);

    ptr_tbaseed.currentobj3d = 3;
    EXPECT_EQ(zu_baseed_scn3dobj3dselectall(scene), 8);
    EXPECT_EQ(zu_baseed_scn3dobj3dselectnone(scene), 0);
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(ptr_tbaseed.currentobj3d, 3);

    // Visible and hidden.
    zu_obj3d_hide(zu_scn3d_getindexedobj3d(scene, 2));
    zu_obj3d_hide(zu_scn3d_getindexedobj3d(scene, 6));
    zu_baseed_scn3dobj3dselecthided(scene);
    EXPECT_EQ(selection(), (std::vector<int>{2, 6}));
    EXPECT_EQ(ptr_tbaseed.currentobj3d, 2);
    zu_baseed_scn3dobj3dselectvisible(scene);
    EXPECT_EQ(selection(), (std::vector<int>{0, 1, 3, 4, 5, 7}));
    EXPECT_EQ(ptr_tbaseed.currentobj3d, 0);
}

// ---- Object edits -------------------------------------------------------------

// Deleting the selection {4, 2, 6} removes exactly the objects first at 4,
// 2 and 6; the selection ends empty and the current object 0. Without a
// selection the current object goes.
TEST_P(BaseedSceneTest, DeleteRenumbersTheSelection)
{
    const struct {
        std::vector<int> cells;
        int current;
        std::vector<std::string> left;
    } cases[] = {{{4, 2, 6}, 7, {"o0", "o1", "o3", "o5", "o7"}},
                 {{6, 4, 2}, 1, {"o0", "o1", "o3", "o5", "o7"}},
                 {{7, 0}, 3, {"o1", "o2", "o3", "o4", "o5", "o6"}},
                 {{}, 3, {"o0", "o1", "o2", "o4", "o5", "o6", "o7"}}};
    for (const auto &c : cases) {
        zu_tscn3d *scene = boxes(8);
        edit(scene);
        select(c.cells);
        ptr_tbaseed.currentobj3d = c.current;
        zu_baseed_scn3dobj3ddelete(scene);
        EXPECT_EQ(names(scene), c.left);
        EXPECT_TRUE(selection().empty());
        EXPECT_EQ(ptr_tbaseed.currentobj3d, 0);
        zu_baseed_setptrscn3d(nullptr);
        zu_scn3d_free(scene);
    }
}

// Set shader on the targets' last channel only; a cancelled list changes
// nothing (it would have set mode 0 and made the faces vanish).
TEST_P(BaseedSceneTest, SetShaderOnTheLastChannel)
{
    zu_tscn3d *scene = edit(boxes(3));
    zu_tobj3d *o1 = zu_scn3d_getindexedobj3d(scene, 1);
    for (int f = 0; f < zu_obj3d_getnbface(o1); f++) {
        zu_obj3d_setfacenbchannel(o1, f, 2);
        zu_obj3d_setfacerender(o1, f, 0, 2);
        zu_obj3d_setfacerender(o1, f, 1, 2);
    }
    auto modes = [&](int object, int channel) {
        std::vector<int> v;
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, object);
        for (int f = 0; f < zu_obj3d_getnbface(o); f++)
            v.push_back(zu_obj3d_getfacerender(o, f, channel));
        return v;
    };
    std::vector<int> twelve(modes(1, 0).size(), 12), two(modes(1, 0).size(), 2);
    ptr_tbaseed.currentobj3d = 1;
    answer("");
    zu_baseed_scn3dobj3dsetshader(scene);
    EXPECT_EQ(modes(1, 1), two) << "a cancel changes nothing";
    answer("12");
    zu_baseed_scn3dobj3dsetshader(scene);
    EXPECT_EQ(modes(1, 0), two);
    EXPECT_EQ(modes(1, 1), twelve);
    EXPECT_EQ(modes(0, 0), two) << "only the current object without a selection";

    select({0, 2});
    answer("12");
    zu_baseed_scn3dobj3dsetshader(scene);
    EXPECT_EQ(modes(0, 0), twelve);
    EXPECT_EQ(modes(2, 0), twelve);
}

// Hide, unhide, collision id and the mappings act on the selection or on
// the current object alone.
TEST_P(BaseedSceneTest, TargetsOfTheEdits)
{
    zu_tscn3d *scene = edit(boxes(4));
    auto hidden = [&] {
        std::vector<int> v;
        for (int i = 0; i < 4; i++)
            v.push_back(zu_obj3d_ishided(zu_scn3d_getindexedobj3d(scene, i)) != 0);
        return v;
    };
    ptr_tbaseed.currentobj3d = 2;
    zu_baseed_scn3dobj3dhide(scene);
    EXPECT_EQ(hidden(), (std::vector<int>{0, 0, 1, 0}));
    select({0, 3});
    zu_baseed_scn3dobj3dhide(scene);
    EXPECT_EQ(hidden(), (std::vector<int>{1, 0, 1, 1}));
    zu_baseed_scn3dobj3dunhide(scene);
    EXPECT_EQ(hidden(), (std::vector<int>{0, 0, 1, 0}));

    // The mask dialog starts from the current object's mask and its answer
    // goes to every target.
    zu_obj3d_setcollisionid(zu_scn3d_getindexedobj3d(scene, 2), 0x5);
    answer("0x30");
    zu_baseed_scn3dobj3dsetcollisionid(scene);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(zu_obj3d_getcollisionid(zu_scn3d_getindexedobj3d(scene, i)), i == 0 || i == 3 ? 0x30
                                                                               : i == 2         ? 5
                                                                                                : 0)
            << i;

    // A sphere mapping changes the texture coordinates of the targets only.
    select({1});
    zu_tscn3d *before = zu_scn3d_copy(scene);
    zu_baseed_scn3dobj3dspheremap(scene);
    auto uv = [](zu_tscn3d *s, int object) {
        std::vector<float> v;
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, object);
        for (int f = 0; f < zu_obj3d_getnbface(o); f++)
            for (int p = 0; p < 3; p++) {
                float u = 0, w = 0;
                zu_obj3d_getpointfacecoordmap(o, f, 0, p, &u, &w);
                v.push_back(u);
                v.push_back(w);
            }
        return v;
    };
    EXPECT_NE(uv(scene, 1), uv(before, 1));
    EXPECT_EQ(uv(scene, 0), uv(before, 0));
    zu_scn3d_free(before);
}

// Link: an object linked under the first entry of the parent list becomes
// a root; a link under its own descendant is refused.
TEST_P(BaseedSceneTest, LinkThroughTheTreeLists)
{
    zu_tscn3d *scene = edit(tree());
    std::vector<std::string> rows;
    capturelist(&rows);
    zu_baseed_scn3dobj3dlink(scene);
    EXPECT_EQ(rows, (std::vector<std::string>{"r0", "  c1", "    g2", "  c3", "r4", "  c5", "r6"}));
    answer("0");
    capturelist(&rows);
    zu_baseed_scn3dobj3dlink(scene);
    EXPECT_EQ(rows,
              (std::vector<std::string>{"tree", "  r0", "    c1", "      g2", "    c3", "  r4", "    c5", "  r6"}));
    // Object list positions in tree order: r0 0, c1 1, g2 2, c3 3, r4 4,
    // c5 5, r6 6. Parent list: the scene's name 0, then the same, +1.
    answer("0"); // r0 ...
    answer("3"); // ... under g2, its own descendant: refused
    answer("2"); // g2 ...
    answer("0"); // ... under no parent
    answer("");
    zu_baseed_scn3dobj3dlink(scene);
    EXPECT_FALSE(zu_scn3d_isparentobj3d(scene, 0, 2));
    EXPECT_FALSE(zu_scn3d_isparentobj3d(scene, 2, 1));
    EXPECT_FALSE(zu_scn3d_isparentobj3d(scene, 2, 0));
    EXPECT_EQ(zu_scn3d_getnbparentobj3d(scene), 4);
    EXPECT_FALSE(starved());
}

// The create dialogs: closed at once they make a white 256 box "Box" (or
// sphere) with material 0 and render mode 12 at the camera; a cancelled
// render or material list keeps the dialog's value; a chosen one is used;
// "Two sided" ticked gives two-sided faces.
TEST_P(BaseedSceneTest, CreateDialogs)
{
    const struct {
        bool sphere;
        const char *render; // queued answer of the render list, null: not pressed
        const char *material;
        int mode, materialindex;
        bool twosided = false;
    } cases[] = {{false, nullptr, nullptr, 12, 0}, {false, "", "", 12, 0},           {false, "3", "1", 3, 1, true},
                 {true, nullptr, nullptr, 12, 0},  {true, "", nullptr, 12, 0, true}, {true, "19", nullptr, 19, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.sphere ? "sphere " : "box ") + (c.render ? c.render : "-"));
        zu_tscn3d *scene = edit(boxes(1));
        zu_scn3d_insertmaterial3d(scene, zu_bitmap_create("moss", 8, 8, 16), 0);
        ptr_tbaseed.camerapos[0] = 1000.0f;
        ptr_tbaseed.camerapos[1] = -50.0f;
        ptr_tbaseed.camerapos[2] = 20.0f;
        tplace p = placed(590, 78);
        if (c.material != nullptr) {
            answer(c.material);
            idle(2);
            click(p.ux + 4 + 6, p.uy + 52 + 6);
        }
        if (c.render != nullptr) {
            answer(c.render);
            idle(2);
            click(p.ux + (c.sphere ? 166 : 164) + 6, p.uy + 52 + 6);
        }
        if (c.twosided) {
            idle(2);
            click(p.ux + 492 + 6, p.uy + 52 + 6);
        }
        idle(2);
        click(p.closex, p.closey);
        if (c.sphere)
            zu_baseed_scn3dobj3dcreatesphere(scene);
        else
            zu_baseed_scn3dobj3dcreatebox(scene);
        ASSERT_EQ(zu_scn3d_getnbobj3d(scene), 2);
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, 1);
        EXPECT_STREQ(zu_obj3d_getname(o), c.sphere ? "Sphere" : "Box");
        float x = 0, y = 0, z = 0;
        zu_obj3d_getpos(o, &x, &y, &z);
        EXPECT_EQ(x, 1000.0f);
        EXPECT_EQ(y, -50.0f);
        EXPECT_EQ(z, 20.0f);
        EXPECT_EQ(zu_obj3d_getfacerender(o, 0, 0), c.mode);
        for (int f = 0; f < zu_obj3d_getnbface(o); f++)
            EXPECT_EQ(zu_obj3d_getfaceflag(o, f) & zu_obj3dface_flagtwosided, c.twosided ? 1 : 0) << f;
        zu_tmaterial3d *m = zu_scn3d_getindexedmaterial3d(scene, zu_obj3d_getfacematerial(o, 0, 0));
        EXPECT_STREQ(zu_bitmap_getname(zu_material3d_getbitmap(m)), c.materialindex == 0 ? "stone" : "moss");
        if (!c.sphere) {
            float x0 = 1e9f, x1 = -1e9f;
            for (int i = 0; i < zu_obj3d_getnbpoint(o); i++) {
                float px = 0, py = 0, pz = 0;
                zu_obj3d_getpointsrc3d(o, i, &px, &py, &pz);
                x0 = std::min(x0, px);
                x1 = std::max(x1, px);
            }
            EXPECT_EQ(x1 - x0, 512.0f) << "256 each side of the centre";
        }
        EXPECT_FALSE(starved());
        zu_baseed_closescn3d(scene);
        zu_baseed_setptrscn3d(nullptr);
    }
}

// ---- Textures -------------------------------------------------------------------

// Insert of a picture named like a material replaces that material's
// picture; replace with a cancelled list frees the picture and asks again;
// delete removes the chosen materials until cancelled.
TEST_P(BaseedSceneTest, TextureInsertReplaceDelete)
{
    zu_tscn3d *scene = edit(boxes(2));
    zu_tbitmap *stone = zu_bitmap_create("stone", 16, 16, 16);
    zu_bitmap_saveall(stone, "stone.vkp");
    zu_bitmap_free(stone);
    zu_tbitmap *moss = zu_bitmap_create("moss", 4, 4, 16);
    zu_bitmap_saveall(moss, "moss.vkp");
    zu_bitmap_free(moss);
    answer("stone.vkp");
    answer("moss.vkp");
    answer("");
    zu_baseed_scn3dtextureinsert(scene);
    ASSERT_EQ(zu_scn3d_getnbmaterial3d(scene), 2);
    EXPECT_EQ(zu_bitmap_getsizex(zu_material3d_getbitmap(zu_scn3d_getindexedmaterial3d(scene, 0))), 16);

    answer("moss.vkp");
    answer(""); // the list cancelled
    answer("moss.vkp");
    answer("0"); // material 0, stone
    answer("");
    zu_baseed_scn3dtexturereplace(scene);
    EXPECT_STREQ(zu_bitmap_getname(zu_material3d_getbitmap(zu_scn3d_getindexedmaterial3d(scene, 0))), "moss");

    answer("1");
    answer("");
    zu_baseed_scn3dtexturedelete(scene);
    EXPECT_GE(zu_scn3d_getnbmaterial3d(scene), 1) << "the check keeps a material";
    EXPECT_FALSE(starved());
}

// Texture property opens the material editor on the chosen material (the
// list's position is the material's index, whatever the sorted order);
// a cancelled list opens nothing.
TEST_P(BaseedSceneTest, TexturePropertyEditsTheChosenMaterial)
{
    zu_tscn3d *scene = edit(boxes(1));
    zu_scn3d_insertmaterial3d(scene, zu_bitmap_create("moss", 8, 8, 16), 0);
    answer("");
    zu_baseed_scn3dtextureproperty(scene);
    answer("1");
    tplace p = placed(402, 178);
    idle(2);
    click(p.ux + 194 + 6, p.uy + 24 + 6); // "Wave animation"
    idle(2);
    click(p.closex, p.closey);
    zu_baseed_scn3dtextureproperty(scene);
    EXPECT_FALSE(starved());
    EXPECT_EQ(zu_scn3d_getindexedmaterial3d(scene, 1)->animationtype, ZU_MATERIAL3D_ANIMWAVE);
    EXPECT_EQ(zu_scn3d_getindexedmaterial3d(scene, 0)->animationtype, ZU_MATERIAL3D_ANIMNONE);
}

// ---- Bindings -------------------------------------------------------------------

// A null scene from a script is reported with the module's file and the
// command does nothing; a real one runs.
TEST_P(BaseedSceneTest, BindingsReportNullHandles)
{
    for (const char *op : {"zu_baseed_savescn3d", "zu_baseed_scn3dobj3ddelete", "zu_baseed_scn3dobj3dselectall",
                           "zu_baseed_loadscn3d", "zu_baseed_testscn3d", "zu_baseed_closeworld3d"}) {
        SCOPED_TRACE(op);
        zu_twex *c = zu_testcall("Baseed", op, {zu_testpointer(nullptr)});
        zu_baseed_ginstall(c);
        zu_wex_callengine(c, 0);
        EXPECT_EQ(zu_wex_getvariabledresult(), 0);
        EXPECT_TRUE(consolhas("sources/zu_baseed", 6)) << lastline();
        zu_wex_free(c);
    }
    zu_tscn3d *scene = edit(boxes(3));
    zu_twex *c = zu_testcall("Baseed", "zu_baseed_scn3dobj3dselectall", {zu_testpointer(scene)});
    zu_baseed_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0) << "the integer bindings answer 0";
    EXPECT_EQ(selection(), (std::vector<int>{0, 1, 2}));
    zu_wex_free(c);
}

INSTANTIATE_TEST_SUITE_P(Baseed, BaseedSceneTest, ZU_BASEED_TEST_SIZE);

} // namespace
