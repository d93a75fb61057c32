// Skin script bindings: which null handles are reported, the float answer
// of a null skin's blend, and the clock's by-reference counter.
#include "zu_testskin.h"

#include "zu_wextools.h"

#include <algorithm>

using namespace zu_testskin;

namespace {

// Each check runs one script call and counts the error lines it leaves on the console. The world
// is made after the base fixture is up and freed before the base goes down, so it must not outlive
// a test.
class SkinScriptTest : public ZuScriptCallTest {
  protected:
    zu_tworld3d *world = nullptr;
    void SetUp() override
    {
        ZuScriptCallTest::SetUp();
        world = zu_world3d_new("world");
    }
    void TearDown() override
    {
        zu_world3d_free(world);
        ZuScriptCallTest::TearDown();
    }
    // The script errors one call reports.
    int errors(const char *operation, std::initializer_list<zu_testarg> args)
    {
        // Forty filler lines come first because the last forty are read back afterwards: errors of
        // earlier calls are pushed out and only this call's are counted.
        for (int i = 0; i < 40; i++)
            zu_winbox_printconsol("-");
        zu_testrun("skin", operation, args, zu_skin_ginstall);
        std::vector<std::string> lines = zu_test_consollines(40);
        return (int)std::count(lines.begin(), lines.end(), "Wex execution error detected:");
    }
};

} // namespace

TEST_F(SkinScriptTest, NullHandlesAreReportedOneByOne)
{
    zu_tskin *skin = zu_skin_new();
    // The expected count is not simply the number of null arguments. zu_skin_setscn3d reports all
    // three of its nulls, zu_skin_getnbanim reports none, and zu_skin_process gets four null
    // pointers but reports one.
    struct {
        const char *operation;
        std::vector<zu_testarg> args;
        int errors;
    } cases[] = {
        {"zu_skin_free", {zu_testpointer(nullptr), zu_testpointer(nullptr)}, 2},
        {"zu_skin_install", {zu_testpointer(world), zu_testpointer(nullptr)}, 1},
        {"zu_skin_uninstall", {zu_testpointer(nullptr), zu_testpointer(skin)}, 1},
        {"zu_skin_setscn3d", {zu_testpointer(nullptr), zu_testpointer(nullptr), zu_testpointer(nullptr)}, 3},
        {"zu_skin_getnbanim", {zu_testpointer(nullptr)}, 0},
        {"zu_skin_process",
         {zu_testpointer(nullptr), zu_testpointer(world), zu_testint(0), zu_testfloat(0), zu_testfloat(0),
          zu_testfloat(0), zu_testint(0), zu_testint(0), zu_testint(0), zu_testpointer(nullptr),
          zu_testpointer(nullptr), zu_testint(0), zu_testpointer(nullptr), zu_testint(0), zu_testint(0),
          zu_testfloat(1), zu_testint(2)},
         1},
    };
    for (const auto &c : cases) {
        int n = 0;
        // errors() takes an initializer_list, which cannot be built from a vector at run time, so
        // each short length is spelled out.
        switch (c.args.size()) {
        case 1:
            n = errors(c.operation, {c.args[0]});
            break;
        case 2:
            n = errors(c.operation, {c.args[0], c.args[1]});
            break;
        case 3:
            n = errors(c.operation, {c.args[0], c.args[1], c.args[2]});
            break;
        default: {
            // The seventeen arguments of zu_skin_process are added one by one to a call created
            // without any; the rest repeats the steps of errors().
            zu_twex *w = zu_testcall("skin", c.operation, {});
            for (const zu_testarg &a : c.args)
                zu_wex_addoperand(w, a.text, a.reference, a.intvalue, a.floatvalue, a.pointer);
            for (int i = 0; i < 40; i++)
                zu_winbox_printconsol("-");
            zu_skin_ginstall(w);
            zu_wex_callengine(w, 0);
            zu_wex_free(w);
            std::vector<std::string> lines = zu_test_consollines(40);
            n = (int)std::count(lines.begin(), lines.end(), "Wex execution error detected:");
        }
        }
        EXPECT_EQ(n, c.errors) << c.operation;
    }
    zu_skin_free(world, skin);
}

TEST_F(SkinScriptTest, BlendOfANullSkinIsOneAndTheClockWritesItsCounterBack)
{
    EXPECT_EQ(errors("zu_skin_initanimblend", {zu_testpointer(nullptr), zu_testint(0), zu_testint(1)}), 1);
    // The call reports its error and still leaves an answer in float register 0.
    EXPECT_EQ(freg(0), 1.0f);
    zu_tskin *skin = zu_skin_new();
    zu_tscn3d *top = zu_scn3d_new();
    addobject(top, "body", triangle(0));
    zu_scn3d_setquaternspeed(top, 256);
    zu_p32set(skin->scn3d[0], top);
    zu_tscn3d *anim = animscene({"body"}, 5, 0);
    zu_skin_insertanim(skin, anim, "walk");
    // The scene can go as soon as it is inserted; the clock below runs on what the skin kept.
    zu_scn3d_free(anim);
    // Slot 12 is the register passed as 'd' below. It starts at 1024 and the call passes 768;
    // afterwards the answer must be 4, the last of five frames, and the slot must hold 0.
    ptr_twexcontainer.variable[3 * 4].value = 256 * 4;
    zu_testrun("skin", "zu_skin_updateanim",
               {zu_testpointer(skin), zu_testint(0), zu_testint(256 * 3), zu_testregister('d', 4)}, zu_skin_ginstall);
    EXPECT_EQ(zu_testregistervalue(0), 4u);
    EXPECT_EQ(zu_testregistervalue(3 * 4), 0u);
    zu_skin_free(world, skin);
}
