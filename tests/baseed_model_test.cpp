// The base editor's model and model animation commands on a fixture level:
// model files through the commands, the model window and the animation
// window driven through their real controls, the delete list's marks, the
// insert loop's group filing and the groups' renumbering when animations
// are deleted.
#include "zu_testbaseed.h"
#include "zu_testbaseedwindow.h"
#include "zu_testskin.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_model.h"
#include "zu_scn3d.h"
#include "zu_skin.h"

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using tgroups = std::map<std::string, std::vector<int>>;

// The groups become a map from name to member indices so that they compare with one expression.
// The map sorts by name, so the order of the groups in the model does not count, but the order of
// the members does: {1, 0} differs from {0, 1}.
tgroups groups(zu_tmodel *model)
{
    tgroups out;
    for (int g = 0; g < zu_model_getnbgroupanim(model); g++) {
        // Taking the reference creates the entry even when the group has no members. An emptied
        // group left in the model therefore appears as a name with an empty list and does not pass
        // for a removed one.
        std::vector<int> &members = out[zu_model_getgroupanimname(model, g)];
        for (int m = 0; m < zu_model_getgroupanimnbanim(model, g); m++)
            members.push_back(zu_model_getgroupanimindexanim(model, g, m));
    }
    return out;
}

// The file is read in binary mode so that its bytes are compared unchanged. A file that cannot be
// opened gives an empty string, not an error.
std::string filetext(const char *name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool printedred(const std::string &text)
{
    const int n = zu_winbox_getconsolnbline();
    // Only the last four console lines are searched, so a message has to be checked soon after the
    // command that prints it. With fewer than four lines the index starts below zero, for example
    // at -2 for two lines, and those rounds are skipped.
    for (int i = n - 4; i < n; i++) {
        tstr line;
        int colour = 0;
        if (i < 0) continue;
        zu_winbox_getconsolline(i, line, &colour);
        if (colour == 0xF800 && std::string(line).find(text) != std::string::npos) return true;
    }
    return false;
}

using zu_testlevel::animfile;

// Each test gets its own marked level in base and changes it freely. The tests are parameterised,
// so what they expect must hold at each window size of the suite at the end.
class BaseedModelTest : public ZuBaseedWindowTest {
  protected:
    zu_tbase *base = nullptr;
    void SetUp() override
    {
        ZuBaseedWindowTest::SetUp();
        openwindow = zu_baseed_modelwindow;
        // Model 0 "body" with the animations anim0 and anim1, used by the
        // actors walker and guard.
        base = zu_testbaseed::markedlevel();
        ASSERT_NE(base, nullptr);
    }
    // The level is freed while the editor's environment still stands, and only then does the base
    // class take that down.
    void TearDown() override
    {
        zu_base_free(base);
        ZuBaseedWindowTest::TearDown();
    }
    // A new model of five animations anim0 .. anim4; its index.
    int fivemodel()
    {
        // The new model goes to the end, so its index is the count less one. The numbers given to
        // animate are frame counts: anim0 has 2 frames and anim4 has 6. As they all differ, a test
        // can tell by its size which animation it is looking at.
        zu_base_insertmodel(base, "five");
        const int index = zu_base_getnbmodel(base) - 1;
        zu_testlevel::animate(base, index, {2, 3, 4, 5, 6});
        return index;
    }
    // The text a control of the open window shows.
    std::string shown(const char *name) const
    {
        // The three outcomes stay apart for the caller: an empty string when no window is open,
        // the control's text when it has one, and a marker when the name is not found or has no
        // text. Names must match exactly.
        zu_twbwindow *w = current();
        if (w == nullptr) return "";
        for (int i = 0; i < w->nbressource; i++)
            if (strcmp(w->ptrressource[i].name, name) == 0 && w->ptrressource[i].ptrchar)
                return w->ptrressource[i].ptrchar.get();
        return "<no control>";
    }
};

// Model files ------------------------------------------------------------------------------------

TEST_P(BaseedModelTest, ModelFilesRoundTripThroughTheCommands)
{
    // The values are chosen to catch losses on the way through the file: fractions in the
    // cylinder, two flags at once, and a group whose members are stored as 1, 0 and so not in
    // ascending order.
    zu_tmodel *model = zu_base_getindexedmodel(base, 0);
    zu_model_setcolcylinder(model, 12.7f, 5.25f);
    zu_model_setmass(model, 9);
    zu_model_setdynamiclighttype(model, 3);
    model->flags = ZU_MODEL_DYNAMICGEOM | ZU_MODEL_CYLINDERCOLLISION;
    zu_model_insertgroupanim(model, "moves", 1);
    zu_model_insertgroupanim(model, "moves", 0);

    // Answers are queued before the command runs, and each dialog takes the next one. An empty
    // answer stands for a dialog closed without a choice.
    zu_winbox_pushanswer("");
    EXPECT_EQ(zu_baseed_savemodel(base, 0, ""), 0) << "a closed file selector writes nothing";
    EXPECT_FALSE(std::ifstream("body.mdl").good());
    zu_winbox_pushanswer("body.mdl");
    EXPECT_EQ(zu_baseed_savemodel(base, 0, ""), 1);
    zu_winbox_pushanswer("body.mdl");
    zu_baseed_loadmodel(base, "");
    // Loading adds a model and does not replace the one of the same name. There are now two called
    // body, and the loaded one is at index 1.
    ASSERT_EQ(zu_base_getnbmodel(base), 2);
    zu_tmodel *back = zu_base_getindexedmodel(base, 1);
    EXPECT_STREQ(zu_model_getname(back), "body");
    float h = 0, r = 0;
    zu_model_getcolcylinder(back, &h, &r);
    // The comparison is exact, so the file has to keep the float as it is. A value rounded to one
    // decimal less would already fail.
    EXPECT_EQ(h, 12.7f);
    EXPECT_EQ(r, 5.25f);
    EXPECT_EQ(zu_model_getmass(back), 9);
    EXPECT_EQ(zu_model_getdynamiclighttype(back), 3);
    EXPECT_EQ(back->flags, ZU_MODEL_DYNAMICGEOM | ZU_MODEL_CYLINDERCOLLISION);
    EXPECT_EQ(groups(back), (tgroups{{"moves", {1, 0}}}));
    ASSERT_NE(zu_model_getskin(back), nullptr);
    EXPECT_EQ(zu_skin_getnbanim(zu_model_getskin(back)), 2);
    EXPECT_STREQ(zu_skin_getanimname(zu_model_getskin(back), 1), "anim1");

    // A failed write keeps the old file and says so in red.
    const std::string old = filetext("body.mdl");
    EXPECT_EQ(zu_baseed_savemodel(base, 1, "missing/body.mdl"), -1);
    EXPECT_TRUE(printedred("zu_baseed_savemodel: cannot write missing/body.mdl"));
    EXPECT_EQ(filetext("body.mdl"), old);
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the load below opens the file.
    std::ofstream("junk.mdl") << "no model";
    zu_baseed_loadmodel(base, "junk.mdl");
    EXPECT_EQ(zu_base_getnbmodel(base), 2);
}

// The model window -------------------------------------------------------------------------------

TEST_P(BaseedModelTest, ModelWindowWritesEachEditAtOnce)
{
    zu_tmodel *model = zu_base_getindexedmodel(base, 0);
    zu_model_setcolcylinder(model, 12.7f, 5.25f);
    zu_model_setdynamiclighttype(model, 3);
    model->flags = ZU_MODEL_DYNAMICGEOM;
    // The cases run in order on the same model and each starts from what the one before left, so
    // they cannot be moved or dropped singly. The light type starts at 3, whose box is ticked,
    // goes to 0 when that box is clicked and then to 1.
    struct tcase {
        const char *what;
        std::vector<std::string> clicks; // "control" or "control=text" typed over erase characters
        // The number of characters erased before typing must cover what the input shows. The
        // height 12.7 is shown as 12, so two are erased; the radius 5.25 is shown as 5, so one is
        // enough. The count serves all typed inputs of a case.
        int erase;
        float height, radius;
        int type, flags;
    } cases[] = {
        {"Size 12 becomes 20, the radius keeps its exact value", {"Size=20"}, 2, 20.0f, 5.25f, 3, ZU_MODEL_DYNAMICGEOM},
        {"a ticked light box sets the type 0", {"Parallellight"}, 0, 20.0f, 5.25f, 0, ZU_MODEL_DYNAMICGEOM},
        {"another light box sets its value", {"Envlight"}, 0, 20.0f, 5.25f, 1, ZU_MODEL_DYNAMICGEOM},
        {"flag boxes toggle their bits",
         {"Dynamic geom", "No static geom", "Dynamic colcylinder"},
         0,
         20.0f,
         5.25f,
         1,
         ZU_MODEL_NOSTATICGEOM | ZU_MODEL_CYLINDERCOLLISION},
        {"Radius 5 becomes 9", {"Radius=9", "Mass=300"}, 1, 20.0f, 9.0f, 1,
         ZU_MODEL_NOSTATICGEOM | ZU_MODEL_CYLINDERCOLLISION},
    };
    const uint32_t before = screen();
    for (const tcase &c : cases) {
        for (const std::string &click : c.clicks) {
            const size_t eq = click.find('=');
            if (eq == std::string::npos)
                clicknow(click.c_str());
            else
                typenow(click.substr(0, eq).c_str(), c.erase, click.substr(eq + 1));
        }
        // The clicks, the typing and this close are scheduled before the window is opened. The
        // call below then runs the window, which consumes them and returns once it is closed.
        closenow();
        zu_baseed_modelproperty(base, 0);
        model = zu_base_getindexedmodel(base, 0);
        float h = 0, r = 0;
        zu_model_getcolcylinder(model, &h, &r);
        EXPECT_EQ(h, c.height) << c.what;
        // The window shows the radius as 5, but the model must still hold 5.25 after Size was
        // edited. Writing back the shown text of inputs nobody touched would lose the fraction.
        EXPECT_EQ(r, c.radius) << c.what;
        EXPECT_EQ(zu_model_getdynamiclighttype(model), c.type) << c.what;
        EXPECT_EQ(model->flags, c.flags) << c.what;
    }
    // The typed 300 is over the limit, so the largest value is stored.
    EXPECT_EQ(zu_model_getmass(model), 255) << "the mass input clamps to 255";
    EXPECT_EQ(screen(), before) << "the window gives back the screen under it";
    EXPECT_FALSE(starved());
}

TEST_P(BaseedModelTest, NewModelOpensItsWindowAndTakesTheTypedName)
{
    // The name ends up as exactly crate, so the nine erase characters have to cover the whole name
    // a new model starts with. A longer default name needs a higher count here.
    typenow("Name", 9, "crate");
    closenow();
    zu_baseed_newmodel(base);
    ASSERT_EQ(zu_base_getnbmodel(base), 2);
    EXPECT_STREQ(zu_model_getname(zu_base_getindexedmodel(base, 1)), "crate");
    EXPECT_FALSE(starved());
}

// Deleting models --------------------------------------------------------------------------------

TEST_P(BaseedModelTest, DeleteListMarksTheModelsActorsUse)
{
    // The models are now body, crate and door at 0, 1 and 2, and gate uses the door. That leaves
    // crate as the one model without an actor.
    zu_base_insertmodel(base, "crate");
    zu_base_insertmodel(base, "door");
    zu_base_insertactor(base, "gate", 2, 0, 0, 0, 0, 0, 0);
    // The first list answers "door" (which takes its actor with it); the
    // second is read while it is shown, then nobody answers it.
    std::vector<std::string> second;
    // The selection's entries are not taken to be stored in the order shown, so the outer loop
    // looks for the entry at each position in turn. Switching answers off at the end stops the
    // command, which would otherwise keep asking.
    step([&second] {
        for (int position = 0; position < ptr_twinbox.nbselect; position++)
            for (int i = 0; i < ptr_twinbox.nbselect; i++)
                if (ptr_twinbox.ptrselect[i].position == position) second.push_back(ptr_twinbox.ptrselect[i].text);
        zu_winbox_setnoanswer(1);
    });
    zu_winbox_pushanswer("2");
    // An index of -1 makes the command show its list, and the queued 2 picks door there. An index
    // from 0 up, as further down, deletes that model without a list.
    zu_baseed_deletemodel(base, -1);
    zu_winbox_setnoanswer(0);
    EXPECT_EQ(second, (std::vector<std::string>{"body (*)", "crate"}));
    EXPECT_EQ(zu_base_getnbmodel(base), 2);
    // The two actors left are walker and guard. Both use body, so deleting model 0 afterwards
    // leaves none, and crate moves down to index 0.
    EXPECT_EQ(zu_base_getnbactor(base), 2) << "the door's actor went with it";
    zu_baseed_deletemodel(base, 0);
    EXPECT_EQ(zu_base_getnbactor(base), 0);
    EXPECT_STREQ(zu_model_getname(zu_base_getindexedmodel(base, 0)), "crate");
}

// Animations -------------------------------------------------------------------------------------

TEST_P(BaseedModelTest, DeletedAnimationsRenumberTheGroups)
{
    // A deleted index leaves its groups and each higher one moves down by one. In the first case 2
    // goes and 4 becomes 3. In the third, deleting 4 leaves 0 to 3, then deleting row 0 leaves
    // three, renumbered 0 to 2. A group that loses its last member disappears, as idle does.
    struct tcase {
        tgroups before;
        std::vector<const char *> deleted; // list positions, one per pass
        tgroups after;
    } cases[] = {
        {{{"walk", {2, 4}}}, {"2"}, {{"walk", {3}}}},
        {{{"walk", {2}}, {"run", {0, 4}}}, {"2"}, {{"run", {0, 3}}}},
        {{{"all", {0, 1, 2, 3, 4}}}, {"4", "0"}, {{"all", {0, 1, 2}}}},
        {{{"idle", {1}}, {"run", {3, 1}}}, {"1"}, {{"run", {2}}}},
        {{{"last", {4}}}, {"0", "0", "0", "0", "0"}, {}},
    };
    for (const tcase &c : cases) {
        const int index = fivemodel();
        zu_tmodel *model = zu_base_getindexedmodel(base, index);
        for (const auto &[name, members] : c.before)
            for (int m : members)
                zu_model_insertgroupanim(model, name.c_str(), m);
        ASSERT_EQ(groups(model), c.before);
        // The positions refer to the list as it stands at each pass, not to the original
        // numbering. Five times row 0 thus removes all five animations, anim4 having moved down to
        // row 0 by the last pass.
        for (const char *d : c.deleted)
            zu_winbox_pushanswer(d);
        zu_winbox_pushanswer("");
        zu_baseed_deletemodelanim(base, index);
        model = zu_base_getindexedmodel(base, index);
        EXPECT_EQ(zu_skin_getnbanim(zu_model_getskin(model)), 5 - (int)c.deleted.size());
        EXPECT_EQ(groups(model), c.after) << "deleting " << c.deleted.front();
        // The model is removed so that the next round's fivemodel builds an untouched one at the
        // same index.
        zu_base_deletemodel(base, index);
    }
}

TEST_P(BaseedModelTest, InsertLoopFilesEveryAnimationIntoTheGroupAnswered)
{
    // The three scenes have 3, 4 and 5 frames and are long enough to be animations. The fourth has
    // a single frame, which the command refuses with a red line.
    for (int k = 0; k < 3; k++)
        animfile(("step" + std::to_string(k) + ".scn").c_str(), 3 + k);
    animfile("still.scn", 1);
    // No group yet: the name dialog; later the group list, answered with
    // the typed name. The one-frame scene ends the run.
    for (const char *a :
         {"step0.scn", "stride", "walk", "step1.scn", "stride2", "walk", "step2.scn", "stride3", "walk", "still.scn"})
        zu_winbox_pushanswer(a);
    // Each round takes three answers: the scene file, the animation's name and the group. The
    // model already had two animations, so the new ones get the indices 2, 3 and 4, which are the
    // members expected in walk.
    zu_baseed_insertmodelanim(base, 0);
    zu_tmodel *model = zu_base_getindexedmodel(base, 0);
    zu_tskin *skin = zu_model_getskin(model);
    ASSERT_EQ(zu_skin_getnbanim(skin), 5);
    EXPECT_STREQ(zu_skin_getanimname(skin, 2), "stride");
    EXPECT_STREQ(zu_skin_getanimname(skin, 4), "stride3");
    EXPECT_EQ(groups(model), (tgroups{{"walk", {2, 3, 4}}}));
    EXPECT_TRUE(printedred("still.scn has fewer than two frames"));
    // A group name left empty files the animation nowhere.
    const int five = fivemodel();
    // The third answer is the empty group name, and the fourth closes the next file selector and
    // so ends the loop. The animation itself is still added, which makes six.
    for (const char *a : {"step0.scn", "loose", "", ""})
        zu_winbox_pushanswer(a);
    zu_baseed_insertmodelanim(base, five);
    model = zu_base_getindexedmodel(base, five);
    EXPECT_EQ(zu_skin_getnbanim(zu_model_getskin(model)), 6);
    EXPECT_EQ(groups(model), tgroups{});
}

TEST_P(BaseedModelTest, AnimationWindowStoresNameAndBlendWhenItCloses)
{
    const int index = fivemodel();
    zu_tmodel *model = zu_base_getindexedmodel(base, index);
    zu_model_insertgroupanim(model, "solo", 2);
    zu_model_insertgroupanim(model, "pair", 1);
    zu_model_insertgroupanim(model, "pair", 3);
    zu_tskin *skin = zu_model_getskin(model);
    const uint32_t before = screen();
    std::string group, blend, blendafter;
    // This step comes before any input, so it reads what the window shows on opening. The strings
    // are captured by reference and filled while modelanimproperty runs, so they can be checked
    // only after it returns.
    step([&] {
        group = shown("Groupanimname");
        blend = shown("Blendanimname");
    });
    typenow("Name", 5, "lunge");
    clicknow("Quarter blend");
    // The answer is scheduled ahead of the click that needs it, because the click opens a list
    // that waits for an answer. The same order is used for the group list below.
    answernow("4"); // the blend animation: anim4
    clicknow("Blendanim");
    idle(3);
    step([&] { blendafter = shown("Blendanimname"); });
    answernow(""); // the group list closed: out of "solo", which goes
    clicknow("Groupanim");
    clicknow("Close");
    zu_baseed_modelanimproperty(base, index, 2);
    EXPECT_EQ(group, "solo");
    EXPECT_EQ(blend, "No forced blend animation assigned");
    EXPECT_EQ(blendafter, "anim4");
    EXPECT_STREQ(zu_skin_getanimname(skin, 2), "lunge");
    EXPECT_EQ(zu_skin_getanimblend(skin, 2), 2);
    EXPECT_EQ(zu_skin_getanimblendanim(skin, 2), 4);
    // Animation 2 was the only member of solo, so leaving the group removes the group as well. The
    // members of pair are untouched because no animation was deleted and no index moved.
    EXPECT_EQ(groups(model), (tgroups{{"pair", {1, 3}}}));
    EXPECT_EQ(screen(), before) << "the window gives back the screen under it";

    // Closed by its close box, a blend level is stored as well; ticking the
    // ticked box again gives level 0.
    clicknow("No blend");
    closenow();
    zu_baseed_modelanimproperty(base, index, 1);
    EXPECT_EQ(zu_skin_getanimblend(skin, 1), 3);
    // The previous opening stored level 3, so this box is ticked when the window opens again.
    // Clicking it unticks it, and no box ticked means level 0.
    clicknow("No blend");
    clicknow("Close");
    zu_baseed_modelanimproperty(base, index, 1);
    EXPECT_EQ(zu_skin_getanimblend(skin, 1), 0);
    EXPECT_FALSE(starved());
}

TEST_P(BaseedModelTest, RenameAndGroupCommandsTakeTheirAnswers)
{
    const int index = fivemodel();
    zu_tmodel *model = zu_base_getindexedmodel(base, index);
    for (const char *a : {"3", "hop"})
        zu_winbox_pushanswer(a);
    zu_baseed_renamemodelanim(base, index);
    EXPECT_STREQ(zu_skin_getanimname(zu_model_getskin(model), 3), "hop");
    // No groups: the name dialog, then the animation list.
    for (const char *a : {"jumps", "3"})
        zu_winbox_pushanswer(a);
    zu_baseed_insertgroupanim(base, index);
    // Groups: the group list answered by its row.
    for (const char *a : {"0", "1"})
        zu_winbox_pushanswer(a);
    zu_baseed_insertgroupanim(base, index);
    EXPECT_EQ(groups(model), (tgroups{{"jumps", {3, 1}}}));
    // Removing: the group by its row, the member by its row, again until
    // the group list is closed.
    for (const char *a : {"0", "0", "0", "0"})
        zu_winbox_pushanswer(a);
    zu_baseed_deletegroupanim(base, index);
    EXPECT_EQ(groups(model), tgroups{}) << "the group went with its last member";
}

// Skins and their levels ---------------------------------------------------------------------------

TEST_P(BaseedModelTest, SkinLevelsAreListedExportedAndDeletedInLevelOrder)
{
    // Level 0 of two objects, level 1 of one.
    zu_tscn3d *lods = zu_scn3d_new();
    // The level of an object is read from the start of its name, so two objects go to level 0 and
    // one to level 1. These unequal counts let the checks below tell which level they got.
    zu_testskin::addobject(lods, "lvod0_body", zu_testskin::triangle(0));
    zu_testskin::addobject(lods, "lvod0_head", zu_testskin::triangle(3));
    zu_testskin::addobject(lods, "lvod1_body", zu_testskin::triangle(6));
    ASSERT_EQ(zu_scn3d_save(lods, "lods.scn"), 0);
    zu_scn3d_free(lods);
    zu_tmodel *model = zu_base_getindexedmodel(base, 0);
    zu_model_insertgroupanim(model, "moves", 0);

    zu_winbox_pushanswer("");
    zu_baseed_insertskin(base, 0);
    EXPECT_EQ(zu_skin_getnbanim(zu_model_getskin(model)), 2) << "a closed file selector keeps the skin";
    zu_winbox_pushanswer("lods.scn");
    zu_baseed_insertskin(base, 0);
    // The skin is fetched again because the insert replaced the old one, and a pointer from before
    // would be stale. The same is done after a level is deleted.
    zu_tskin *skin = zu_model_getskin(model);
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(zu_skin_haslevel(skin, 1));
    EXPECT_FALSE(zu_skin_haslevel(skin, 2));
    EXPECT_EQ(zu_model_getnbgroupanim(model), 0) << "the new skin comes without the old groups";

    // The list offers "Lod 0" and "Lod 1": its second row is level 1.
    zu_winbox_pushanswer("1");
    zu_winbox_pushanswer("lod1.scn");
    // The level -1 makes the command ask for it, and the export has one object, as level 1 does.
    // The later call names level 2 itself, so it needs no answer and returns 0 because the skin
    // has no such level.
    EXPECT_EQ(zu_baseed_exportmodel(base, 0, -1, ""), 1);
    zu_tscn3d *exported = zu_scn3d_load("lod1.scn");
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(zu_scn3d_getnbobj3d(exported), 1);
    zu_scn3d_free(exported);
    EXPECT_EQ(zu_baseed_exportmodel(base, 0, 2, "lod2.scn"), 0) << "an absent level ends the command";
    EXPECT_FALSE(std::ifstream("lod2.scn").good());

    // Deleting level 0 moves level 1 down.
    zu_winbox_pushanswer("0");
    zu_baseed_deleteskinlod(base, 0);
    skin = zu_model_getskin(model);
    ASSERT_NE(skin, nullptr);
    // One object in level 0 shows that the former level 1 took its place, since the deleted level
    // had two. Level 1 is then absent, so the levels stay without a gap.
    EXPECT_EQ(zu_scn3d_getnbobj3d(zu_skin_getscn3d(skin, 0)), 1);
    EXPECT_FALSE(zu_skin_haslevel(skin, 1));
    // A model without a skin shows no list.
    zu_baseed_deleteskin(base, 0);
    EXPECT_EQ(zu_model_getskin(model), nullptr);
    // No answers are queued for these two calls. They have to return at once for a model without a
    // skin instead of waiting at a list.
    zu_baseed_deleteskinlod(base, 0);
    zu_baseed_weldmodelobject(base, 0);
}

TEST_P(BaseedModelTest, ReplaceTakesTheNewFramesAndName)
{
    const int index = fivemodel();
    zu_tmodel *model = zu_base_getindexedmodel(base, index);
    zu_model_insertgroupanim(model, "walk", 1);
    zu_model_insertgroupanim(model, "walk", 4);
    animfile("leap.scn", 7);
    // The animation list closed: the scene goes, nothing changes.
    for (const char *a : {"leap.scn", ""})
        zu_winbox_pushanswer(a);
    zu_baseed_replacemodelanim(base, index);
    zu_tskin *skin = zu_model_getskin(model);
    EXPECT_EQ(zu_skin_getanimsize(skin, 1), 3);
    for (const char *a : {"leap.scn", "1", "leap"})
        zu_winbox_pushanswer(a);
    zu_baseed_replacemodelanim(base, index);
    // The count stays 5 and the animation keeps index 1, so the new frames take the old one's
    // place and no group needs renumbering. Animation 2 with its 4 frames shows that the
    // neighbours did not shift.
    EXPECT_EQ(zu_skin_getnbanim(skin), 5);
    EXPECT_EQ(zu_skin_getanimsize(skin, 1), 7);
    EXPECT_STREQ(zu_skin_getanimname(skin, 1), "leap");
    EXPECT_EQ(zu_skin_getanimsize(skin, 2), 4) << "the others keep their frames";
    EXPECT_EQ(groups(model), (tgroups{{"walk", {1, 4}}}));
}

TEST_P(BaseedModelTest, WeldingTwiceAddsNothingAndUnweldClearsEveryLevel)
{
    // Two objects of level 0 whose corners meet, and a level 1.
    zu_tscn3d *scene = zu_scn3d_new();
    zu_testskin::addobject(scene, "lvod0_arm", zu_testskin::triangle(0));
    zu_testskin::addobject(scene, "lvod0_hand", zu_testskin::triangle(1));
    zu_testskin::addobject(scene, "lvod1_arm", zu_testskin::triangle(0));
    zu_testskin::addobject(scene, "lvod1_hand", zu_testskin::triangle(1));
    zu_tmodel *model = zu_base_getindexedmodel(base, 0);
    zu_model_insertskin(base, model, scene);
    zu_tskin *skin = zu_model_getskin(model);
    ASSERT_TRUE(zu_skin_haslevel(skin, 1));
    // The lambda reads the weld counts of both levels through the pointer taken above, so it sees
    // the current state at each call as long as the model keeps this skin.
    auto welds = [skin] { return std::vector<int>{zu_skin_getnbweld(skin, 0), zu_skin_getnbweld(skin, 1)}; };
    zu_baseed_weldmodelobject(base, 0);
    const std::vector<int> first = welds();
    // The test asks only for some welds in each level, not for a certain number. What it fixes is
    // that the counts stay the same when welding is repeated.
    EXPECT_GT(first[0], 0);
    EXPECT_GT(first[1], 0);
    zu_baseed_weldmodelobject(base, 0);
    EXPECT_EQ(welds(), first) << "welding again adds nothing";
    zu_baseed_unweldmodelobject(base, 0);
    EXPECT_EQ(welds(), (std::vector<int>{0, 0}));
    // Welding after the clearing has to find the same welds again, which shows that unwelding
    // removed the welds and left the geometry they are made from as it was.
    zu_baseed_weldmodelobject(base, 0);
    EXPECT_EQ(welds(), first);
}

// Each TEST_P above runs once for every entry in this set of window sizes. A click that finds its
// control at one size only would fail at the others.
INSTANTIATE_TEST_SUITE_P(Screens, BaseedModelTest, ZU_BASEED_WINDOW_SIZES);

} // namespace
