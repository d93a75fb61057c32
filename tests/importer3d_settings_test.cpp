// Scene import settings tree: its layout, synchronisation both ways (the
// tree wins, missing keys are appended), the edit dialog's entries, the
// settings file beside the source, and a round trip of an edit made in the
// real field editor through that file.
#include "zu_testimporter3d.h"
#include "zu_testwinbox.h"

#include "zu_file.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Importer3dSettingsTest = ZuImporter3dTest;

using texts = std::vector<std::string>;

// Names come out in index order with their stored spelling, so a comparison with the result checks
// the order of the keys and their case as well as their presence.
texts keynames(zu_tfield *f)
{
    texts out;
    for (int i = 0; i < zu_field_getnbkey(f); i++)
        out.emplace_back(zu_field_getindexedkeyname(f, i));
    return out;
}

// "name=value" of every key, or "name=value|control".
texts keys(zu_tfield *f, bool controls = false)
{
    texts out;
    for (int i = 0; i < zu_field_getnbkey(f); i++) {
        // The name is wrapped in a std::string first because adding "=" to a plain char pointer
        // would not concatenate.
        std::string k = std::string(zu_field_getindexedkeyname(f, i)) + "=" + zu_field_getindexedkeyvalue(f, i);
        // The bar is added even for an empty control, which is why a key without one is expected
        // as "scene=house|".
        if (controls) k += std::string("|") + zu_field_getindexedkeycontrol(f, i);
        out.push_back(k);
    }
    return out;
}

// The "scene" key carries two things: its value is the scene name and its sub-field holds the
// scene settings. The pointer leads into the record's current tree, so fetch it again once that
// tree has been replaced.
zu_tfield *scenekeys(zu_timporter3d *im) { return zu_field_getnamedkeyfield(zu_importer3d_getfield(im), "scene"); }

// Looks up twice, first the branch ("materials" or "objects") in the root and then the entry by
// its name. Both exist only after a synchronisation has written them.
zu_tfield *entry(zu_timporter3d *im, const char *list, const char *name)
{
    return zu_field_getnamedkeyfield(zu_field_getnamedkeyfield(zu_importer3d_getfield(im), list), name);
}

// The value text of a key, written past its control.
void forcevalue(zu_tfield *f, const char *name, const char *value)
{
    // Copies straight into the key's own buffer, so the control gets no chance to change the text.
    // The key must exist already, hence the synchronisation before each use. strncpy pads with
    // zeros, so "no" written over "xyz" ends where it should.
    strncpy(zu_field_getnamedkeyvalue(f, name), value, ZU_FIELD_VALUESIZE - 1);
}

} // namespace

// Name and target file are set before the synchronisation, because that call is what builds the
// tree from the record. The long list pins the default, the control and the position of the scene
// keys, so a new setting or a changed default has to be entered here too.
TEST_F(Importer3dSettingsTest, NewTreeShowsTheRecord)
{
    zu_timporter3d *im = zu_importer3d_new();
    zu_importer3d_scenesetname(im, "house", "");
    zu_importer3d_scenesettargetfile(im, "house.scn");
    zu_importer3d_updatefield(im);
    zu_tfield *root = zu_importer3d_getfield(im);
    EXPECT_EQ(keys(root, true), (texts{"scene=house|", "materials=field>|", "objects=field>|"}));
    EXPECT_EQ(keys(scenekeys(im), true), (texts{"targetfile=house.scn|",
                                                "targetworld3dfile=|",
                                                "welding=1|bool",
                                                "weldingsize=32|int1limit,1,16777216",
                                                "ngonify=2|int1limit(0,2)",
                                                "octree=1|bool",
                                                "center=xyz|list(no,xyz,y,pivot)",
                                                "scale=256|int1limit(1,99999)",
                                                "lightraytracing=1|bool",
                                                "lightradiosity=0|bool",
                                                "fastradiosity=1|bool",
                                                "radiosityiteration=1|int1limit(1,99)",
                                                "radiosityradius=4|int1limit(1,99999)",
                                                "radiosityattenuation=32|int1limit(1,256)",
                                                "cameraspeed=256|int1limit(0,65536)",
                                                "quaternspeed=256|int1limit(0,65536)",
                                                "morphspeed=256|int1limit(0,65536)",
                                                "ambientlight=255,0,0,0|color",
                                                "releaselight=1|bool",
                                                "velkoran_pack=5|int1limit(0,5)"}));
    // No material was inserted, so the branch has no entries, although its root key is written all
    // the same.
    EXPECT_EQ(zu_field_getnbkey(zu_field_getnamedkeyfield(root, "materials")), 0);
    zu_importer3d_free(im);
}

// The setters after each insert name no material or object; they act on the one inserted last.
// That is why "rock" ends up under "stone" and "house" under "door".
TEST_F(Importer3dSettingsTest, MaterialAndObjectKeys)
{
    zu_timporter3d *im = zu_importer3d_new();
    zu_importer3d_materialinsert(im, "stone");
    // The four numbers are alpha, red, green and blue, and they appear in that order in "color0".
    // This first channel takes slot 0.
    zu_importer3d_materialinsertchannel(im, nullptr, "art/stone.tga", "gm", 255, 10, 20, 30);
    zu_importer3d_materialsetparent(im, "rock");
    // Written as eight hexadecimal digits: 21 is 16 + 5, so the key reads 0x00000015.
    zu_importer3d_materialsetcollisionid(im, 21);
    zu_importer3d_materialsethidden(im, 1);
    zu_importer3d_materialsetrefmap(im, 1);
    zu_importer3d_objinsert(im, "door", 0, 0, 0);
    zu_importer3d_objsetparent(im, "house");
    zu_importer3d_objsetempty(im, 1);
    zu_importer3d_objsetsprite(im, 1);
    zu_importer3d_updatefield(im);
    EXPECT_EQ(keynames(zu_field_getnamedkeyfield(zu_importer3d_getfield(im), "materials")), (texts{"stone"}));
    // All four channel slots are written, used or not; the three unused ones show an empty
    // texture, render "f" and a zero colour. With 4 * 3 channel keys and 13 others an entry has 25
    // keys, the count MissingKeysAreAppendedAndEmptyOnesRead relies on.
    EXPECT_EQ(keys(entry(im, "materials", "stone")), (texts{"texture0=art/stone.tga",
                                                            "render0=gm",
                                                            "color0=255,10,20,30",
                                                            "texture1=",
                                                            "render1=f",
                                                            "color1=0,0,0,0",
                                                            "texture2=",
                                                            "render2=f",
                                                            "color2=0,0,0,0",
                                                            "texture3=",
                                                            "render3=f",
                                                            "color3=0,0,0,0",
                                                            "parent=rock",
                                                            "collisionid=0x00000015",
                                                            "hidden=1",
                                                            "lod=0",
                                                            "twosided=0",
                                                            "smoothlight=0",
                                                            "sprite=0",
                                                            "facemap=0",
                                                            "cubemap=0",
                                                            "spheremap=0",
                                                            "envlight=0",
                                                            "envmap=0",
                                                            "refmap=1"}));
    // An object has no channel keys, but it has the 13 other keys of a material plus "empty",
    // which makes 14.
    EXPECT_EQ(
        keys(entry(im, "objects", "door")),
        (texts{"parent=house", "collisionid=0x00000000", "empty=1", "hidden=0", "lod=0", "twosided=0", "smoothlight=0",
               "sprite=1", "facemap=0", "cubemap=0", "spheremap=0", "envlight=0", "envmap=0", "refmap=0"}));
    // The id reads back as the same number.
    zu_importer3d_updatefield(im);
    // This synchronisation found the key in place and so read it, which means the hexadecimal text
    // was parsed back; taken as decimal digits it could not have given 21.
    EXPECT_EQ(zu_importer3d_getmaterial(im, 0)->collisionid, 21);
    zu_importer3d_free(im);
}

// Works in two synchronisations. The first finds no keys and writes them from the record, with the
// controls adjusting the text; the second finds them and copies the text back. Between the two,
// record and tree may differ, and the checks in the middle look at exactly that state.
TEST_F(Importer3dSettingsTest, TreeValuesWinOverTheRecord)
{
    zu_timporter3d *im = zu_importer3d_new();
    zu_importer3d_materialinsert(im, "stone");
    zu_importer3d_materialinsertchannel(im, nullptr, "", "gmb", 0, 0, 0, 0);
    zu_importer3d_objinsert(im, "door", 0, 0, 0);
    // 2 is outside what the bool control takes, so the tree gets "0". The same number for ngonify
    // lies within its limit of 0 to 2 and stays.
    zu_importer3d_scenesetwelding(im, 2);
    zu_importer3d_scenesetngonify(im, 2);
    zu_importer3d_scenesetambientlight(im, 10, 20, 30);
    zu_importer3d_updatefield(im);
    zu_tfield *s = scenekeys(im);
    // Values the controls do not take are written as they take them; the
    // record keeps its own until the next synchronisation.
    EXPECT_STREQ(zu_field_getnamedkeyvalue(s, "welding"), "0");
    // The record has three ambient components but the key is a colour of four, so 255 is written
    // in front as alpha.
    EXPECT_STREQ(zu_field_getnamedkeyvalue(s, "ambientlight"), "255,10,20,30");
    EXPECT_STREQ(zu_field_getnamedkeyvalue(entry(im, "materials", "stone"), "render0"), "f");
    EXPECT_EQ(im->welding, 2);
    EXPECT_STREQ(zu_importer3d_getmaterial(im, 0)->channelrender[0], "gmb");

    // These edits go through the normal setter, unlike forcevalue, and change the tree only. The
    // record sees them at the next synchronisation.
    zu_field_setnamedkeyvalue(s, "scale", "512");
    zu_field_setnamedkeyvalue(s, "targetfile", "edited.scn");
    zu_field_setnamedkeyvalue(entry(im, "materials", "stone"), "color1", "1,2,3,4");
    zu_field_setnamedkeyvalue(entry(im, "objects", "door"), "parent", "frame");
    zu_importer3d_updatefield(im);
    // welding has dropped from 2 to 0 because the adjusted text was read back. The ambient light
    // returns unchanged: the leading 255 is not taken for red.
    EXPECT_EQ(
        (std::vector<int>{im->welding, im->ngonify, im->scale, im->ambientred, im->ambientgreen, im->ambientblue}),
        (std::vector<int>{0, 2, 512, 10, 20, 30}));
    EXPECT_STREQ(im->targetfile, "edited.scn");
    timporter3dmaterial *m = zu_importer3d_getmaterial(im, 0);
    EXPECT_STREQ(m->channelrender[0], "f");
    // "1,2,3,4" was put into color1, so it lands in index 1 of the channel arrays, alpha first.
    EXPECT_EQ((std::vector<int>{m->channelalpha[1], m->channelred[1], m->channelgreen[1], m->channelblue[1]}),
              (std::vector<int>{1, 2, 3, 4}));
    EXPECT_STREQ(zu_importer3d_getobj(im, 0)->parentname, "frame");
    zu_importer3d_free(im);
}

// One text key stands for three flags, so both directions are tested: text to flags, then flags to
// text.
TEST_F(Importer3dSettingsTest, CenterKey)
{
    struct {
        const char *value;
        // "Pivot" and "Y" show that case does not matter when reading. An unknown word such as
        // "middle" clears all three flags just as "no" does, rather than leaving the xyz that a
        // new record starts with.
        std::vector<int> flags; // xyz, y, pivot
    } cases[] = {
        {"Pivot", {0, 0, 1}}, {"Y", {0, 1, 0}}, {"xyz", {1, 0, 0}}, {"no", {0, 0, 0}}, {"middle", {0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        zu_timporter3d *im = zu_importer3d_new();
        zu_importer3d_updatefield(im);
        // The first synchronisation created the key. The text is forced in so that "middle", which
        // is not in the control's list, reaches the reading code as it stands.
        forcevalue(scenekeys(im), "center", c.value);
        zu_importer3d_updatefield(im);
        EXPECT_EQ((std::vector<int>{im->xyzcenter, im->ycenter, im->pivotcenter}), c.flags);
        zu_importer3d_free(im);
    }
    // Written from the flags, the first of xyz, y, pivot that is set.
    struct {
        int xyz, y, pivot;
        const char *written;
    } flags[] = {{1, 1, 1, "xyz"}, {0, 1, 1, "y"}, {0, 0, 1, "pivot"}, {0, 0, 0, "no"}};
    for (const auto &f : flags) {
        zu_timporter3d *im = zu_importer3d_new();
        // All three flags are set explicitly, zeros included, because a new record starts with xyz
        // centring and would otherwise write "xyz" in the later cases.
        zu_importer3d_scenesetxyzcenter(im, f.xyz);
        zu_importer3d_scenesetycenter(im, f.y);
        zu_importer3d_scenesetpivotcenter(im, f.pivot);
        zu_importer3d_updatefield(im);
        EXPECT_STREQ(zu_field_getnamedkeyvalue(scenekeys(im), "center"), f.written);
        zu_importer3d_free(im);
    }
}

// Starts from a partly filled tree instead of an empty one, to show that keys already there are
// read and left in place while the others are added behind them.
TEST_F(Importer3dSettingsTest, MissingKeysAreAppendedAndEmptyOnesRead)
{
    zu_timporter3d *im = zu_importer3d_new();
    zu_tfield *tree = zu_field_new();
    // A tree from elsewhere: scene name and one key, a material branch
    // without its sub-field.
    int k = zu_field_insertkey(tree, "Scene", "old", "");
    zu_tfield *s = zu_field_new();
    // The tree takes this very field, not a copy: keys inserted through s afterwards, and those
    // the synchronisation appends, are seen through the same pointer.
    zu_field_setindexedkeyfield(tree, k, s);
    zu_field_insertkey(s, "SCALE", "128", "");
    zu_field_insertkey(s, "targetfile", "", "");
    zu_field_insertkey(tree, "materials", "field>", "");
    // The record owns the tree from here on, so the test does not free it.
    zu_importer3d_insertfield(im, tree);
    // Set after the tree went in and still overruled, since the order of these calls does not
    // matter; the synchronisation decides.
    zu_importer3d_scenesettargetfile(im, "mine.scn");
    zu_importer3d_materialinsert(im, "glass");
    zu_importer3d_updatefield(im);
    EXPECT_STREQ(im->scenename, "old");
    EXPECT_EQ(im->scale, 128);
    EXPECT_STREQ(im->targetfile, ""); // an empty key counts as present
    texts names = keynames(s);
    // Two keys were there and 18 were appended. "SCALE" was matched without regard to case,
    // otherwise a second "scale" would make it 21. This is an ASSERT because the next check
    // indexes up to 19.
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ((texts{names[0], names[1], names[2], names[19]}),
              (texts{"SCALE", "targetfile", "targetworld3dfile", "velkoran_pack"}));
    EXPECT_EQ(keynames(tree), (texts{"Scene", "materials", "objects"}));
    // The "materials" key came without a sub-field, so the synchronisation had to create one
    // before it could add the full entry for "glass".
    EXPECT_EQ(zu_field_getnbkey(entry(im, "materials", "glass")), 25);
    zu_importer3d_free(im);
}

// Entry names are matched without regard to case, so "Wood" finds the key "wood" wrote and gets no
// entry of its own. Materials are handled in order: the first writes hidden=1, and the second,
// whose own flag was never set, reads it.
TEST_F(Importer3dSettingsTest, MaterialsOfOneNameShareTheirKey)
{
    zu_timporter3d *im = zu_importer3d_new();
    zu_importer3d_materialinsert(im, "wood");
    zu_importer3d_materialsethidden(im, 1);
    zu_importer3d_materialinsert(im, "Wood");
    zu_importer3d_updatefield(im);
    EXPECT_EQ(keynames(zu_field_getnamedkeyfield(zu_importer3d_getfield(im), "materials")), (texts{"wood"}));
    // The later one read what the earlier one wrote.
    EXPECT_EQ(zu_importer3d_getmaterial(im, 1)->hidden, 1);
    zu_importer3d_free(im);
}

TEST_F(Importer3dSettingsTest, InsertFieldTakesOwnershipAndIgnoresItsOwnTree)
{
    // Taken before the record exists, so the comparison at the end covers the record and every
    // tree given to it.
    int blocks = zu_lowmem_getnbusedblock();
    zu_timporter3d *im = zu_importer3d_new();
    zu_importer3d_updatefield(im);
    zu_tfield *tree = zu_importer3d_getfield(im);
    // The record's own tree again: kept, not freed under it.
    zu_importer3d_insertfield(im, tree);
    EXPECT_EQ(zu_importer3d_getfield(im), tree);
    zu_importer3d_updatefield(im);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(scenekeys(im), "scale"), "256");
    // Replacing a tree frees the one before it, and so does passing null, which leaves the record
    // without a tree.
    zu_importer3d_insertfield(im, zu_field_new());
    zu_importer3d_insertfield(im, nullptr);
    EXPECT_EQ(zu_importer3d_getfield(im), nullptr);
    // A tree is left in place on purpose, so that the block count also covers the one released by
    // zu_importer3d_free.
    zu_importer3d_insertfield(im, zu_field_new());
    zu_importer3d_free(im);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
}

// Everything from the first dot of the last path part is replaced by ".fld". A dot in a folder
// name does not count, and a name without an extension simply gets one. It follows that
// "house.tlx" and "house.old.tlx" in one folder share a settings file.
TEST_F(Importer3dSettingsTest, SettingsFileIsBesideTheSource)
{
    struct {
        const char *source, *settings;
    } cases[] = {
        {"art/house.tlx", "art/house.fld"},
        {"house.tlx", "house.fld"},
        {"/data/level.v2/house", "/data/level.v2/house.fld"},
        {"art/house.old.tlx", "art/house.fld"},
    };
    for (const auto &c : cases) {
        tstr name;
        zu_importer3d_getfieldfilename(c.source, name);
        EXPECT_STREQ(name, c.settings) << c.source;
    }
}

TEST_F(Importer3dSettingsTest, SceneSetNameLoadsTheSettingsFileOnlyWithUseField)
{
    std::filesystem::create_directory("art");
    zu_tfield *saved = zu_field_new();
    zu_field_insertkey(saved, "scene", "fromfile", "");
    // The folder has to exist before the save. The file holds nothing but the scene name, which is
    // enough to tell a loaded tree from a built one.
    zu_field_save(saved, "art/house.fld");
    zu_field_free(saved);

    zu_timporter3d *im = zu_importer3d_new();
    zu_importer3d_updatefield(im);
    zu_tfield *tree = zu_importer3d_getfield(im);
    zu_importer3d_scenesetname(im, "a", "art/house.tlx"); // use-field off
    zu_importer3d_usefield(im, 1);
    zu_importer3d_scenesetname(im, "b", ""); // no source
    // Neither call touched the tree: the first had a source but use-field off, the second had
    // use-field on but no source. The name itself is set in both cases.
    EXPECT_EQ(zu_importer3d_getfield(im), tree);
    EXPECT_STREQ(im->scenename, "b");

    zu_importer3d_scenesetname(im, "c", "art/house.tlx");
    // Loading only swaps the tree. The record keeps the name it was given until the
    // synchronisation below lets the tree's "fromfile" win.
    EXPECT_STREQ(im->scenename, "c");
    ASSERT_NE(zu_importer3d_getfield(im), nullptr);
    zu_importer3d_updatefield(im);
    EXPECT_STREQ(im->scenename, "fromfile");

    // A source without a settings file drops the current tree, so the settings of the previous
    // source are not carried over to this one.
    zu_importer3d_scenesetname(im, "d", "art/missing.tlx");
    EXPECT_EQ(zu_importer3d_getfield(im), nullptr);
    zu_importer3d_free(im);
}

TEST_F(Importer3dSettingsTest, EditEntries)
{
    // What the last synchronisation leaves of a scale of 512 put into the
    // tree, by the entries chosen before "Quit and import".
    struct {
        std::vector<const char *> answers;
        int scale;
    } cases[] = {
        {{"3"}, 512},
        {{"1", "3"}, 512},
        {{"2", "3"}, 256}, // rebuilt from the record
        {{"-1"}, 512},     // cancelled
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answers.size());
        zu_timporter3d *im = zu_importer3d_new();
        zu_importer3d_usefield(im, 1);
        zu_importer3d_updatefield(im);
        // Only the tree has 512 now; the record still has 256. This difference is what tells the
        // cases apart: rebuilding with "2" throws the tree's value away, while the other answers
        // keep it.
        zu_field_setnamedkeyvalue(scenekeys(im), "scale", "512");
        for (const char *a : c.answers)
            zu_winbox_pushanswer(a);
        // Runs through the pushed answers and synchronises at the end, even when cancelled, so the
        // record has 512 in that case too.
        zu_importer3d_editfield(im);
        // No answer left over means the entry list came up as often as expected.
        EXPECT_EQ(zu_winbox_getnbanswer(), 0);
        EXPECT_EQ(im->scale, c.scale);
        EXPECT_EQ(zu_field_getnamedkeyint(scenekeys(im), "scale", -1), c.scale);
        zu_importer3d_free(im);
    }
}

TEST_F(Importer3dSettingsTest, EditWithoutUseFieldOpensNothing)
{
    zu_timporter3d *im = zu_importer3d_new();
    zu_winbox_pushanswer("3");
    zu_importer3d_editfield(im);
    // The pushed answer is still there, so no box asked for it; nor was a tree created as a side
    // effect.
    EXPECT_EQ(zu_winbox_getnbanswer(), 1);
    EXPECT_EQ(zu_importer3d_getfield(im), nullptr);
    // Removes the unused answer so that the second half starts with just its own.
    zu_winbox_clearanswer();
    // With it, a record without a tree gets one built from the record.
    zu_importer3d_usefield(im, 1);
    zu_winbox_pushanswer("3");
    zu_importer3d_editfield(im);
    EXPECT_EQ(zu_field_getnamedkeyint(scenekeys(im), "weldingsize", -1), 32);
    zu_importer3d_free(im);
}

// ---- The real field editor ----

namespace {

// Runs the editor itself, driven by queued clicks and keys, in a temporary working folder and with
// an empty system field. Both are swapped in by SetUp and put back by TearDown, since they are
// global to the process.
class Importer3dEditorTest : public ZuWinboxTest {
  protected:
    std::string folder;
    std::filesystem::path previous;
    zu_tfield *store = nullptr, *before = nullptr;
    int px = 0, py = 0;

    void SetUp() override
    {
        ZuWinboxTest::SetUp();
        // A writable array, because mkdtemp replaces the X characters in place.
        char name[] = "/tmp/zu_importer3dXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        // Kept so that TearDown can hand the earlier system field back.
        before = zu_sys_getfield();
        store = zu_field_new();
        zu_sys_setfield(store);
        zu_velkoran_updateoption();
        // The editor opens centred: its client picture is 616 x 474.
        px = (zu_screen_getsizex() - 616) >> 1;
        // The button's height counts in the vertical centring, while the borders do not count in
        // the horizontal one. On the 1024 wide screen px is (1024 - 616) / 2 = 204.
        py = (zu_screen_getsizey() - 474 - ptr_twinbox.winbutton->sizey) >> 1;
    }
    void TearDown() override
    {
        zu_winbox_clearanswer();
        // The order matters: the system field is switched back before store is freed, and the
        // working folder is left before it is removed.
        zu_sys_setfield(before);
        zu_field_free(store);
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
        ZuWinboxTest::TearDown();
    }
    // ox and oy give the top left corner of the client picture, inside the left border and below
    // the button row.
    int ox() const { return px + ptr_twinbox.winborderleft->sizex; }
    int oy() const { return py + ptr_twinbox.winbutton->sizey; }
    // Row i of the table, value column.
    void valuerow(int i) { click(ox() + 4 + 280 + 40, oy() + 4 + 12 * i + 2 + 5); }
    void closebutton()
    {
        int W = ptr_twinbox.winbutton->sizex;
        // The window is 616 wide plus both borders; the click falls a quarter of a button's width
        // inside its right edge.
        click(px + 616 + 2 * ptr_twinbox.winborderleft->sizex - W / 4, py + 4);
    }
};

INSTANTIATE_TEST_SUITE_P(Sizes, Importer3dEditorTest, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

} // namespace

// The input is queued before zu_importer3d_editfield is called, because that call runs the entry
// list and the editor and returns only when both are done.
TEST_P(Importer3dEditorTest, EditedSettingsRoundTripThroughTheSettingsFile)
{
    std::filesystem::create_directory("art");
    zu_timporter3d *im = zu_importer3d_new();
    zu_importer3d_usefield(im, 1);
    zu_importer3d_scenesetname(im, "hall", "art/house.tlx");
    // Set in the record only. The tree is built from the record when editing starts, so 300
    // reaches the file without being touched in the editor.
    zu_importer3d_scenesetscale(im, 300);
    // "Edit field", then in the editor: the scene name's value edited by a
    // second click, typed and entered; closing asks, Ok, and the entry
    // list answers "Quit and import".
    zu_winbox_pushanswer("0");
    valuerow(0);
    valuerow(0);
    // Typed text is added behind the existing value: "hall" becomes "hallway".
    type("way");
    key(0x28);
    // The step puts these answers in place only after the text has been entered and just before
    // the close click. The first is for the closing question, the second for the entry list that
    // follows.
    step([] {
        zu_winbox_pushanswer("0");
        zu_winbox_pushanswer("3");
    });
    closebutton();
    zu_importer3d_editfield(im);
    EXPECT_FALSE(starved());
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    EXPECT_STREQ(im->scenename, "hallway");
    // Must hold for the second half, which reads this file.
    ASSERT_TRUE(std::filesystem::exists("art/house.fld"));
    EXPECT_EQ(zu_test_temporaries("art/house.fld"), 0);
    zu_importer3d_free(im);

    // The next import of the same source takes the edited settings.
    zu_timporter3d *next = zu_importer3d_new();
    zu_importer3d_usefield(next, 1);
    // Name and scale of this record ("other" and the default 256) differ from the saved ones, so
    // the values checked below can only come from the file. The name call loads it and the
    // synchronisation applies it.
    zu_importer3d_scenesetname(next, "other", "art/house.tlx");
    zu_importer3d_updatefield(next);
    EXPECT_STREQ(next->scenename, "hallway");
    EXPECT_EQ(next->scale, 300);
    zu_importer3d_free(next);
}
