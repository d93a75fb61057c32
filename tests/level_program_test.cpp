// A level built by a script compiled with the engine's compiler: a base, a
// model holding a skin made from a scene, two actors on it, a light; the
// script prints the level's status and frees it, and every block the
// level took is given back.
#include "zu_testwex.h"

#include "zu_actor.h"
#include "zu_base.h"

#include <string>
#include <vector>

namespace {

using LevelProgramTest = ZuWexToolsTest;

bool printed(const std::string &line)
{
    for (const std::string &l : zu_test_consollines(40))
        if (l == line) return true;
    return false;
}

TEST_F(LevelProgramTest, ScriptBuildsALevelPrintsItAndFreesEveryBlock)
{
    // The script builds the level twice (the first round also sets up the
    // pools the memory manager keeps) and ends with actors x 100 + models
    // x 10 + lights, or -1 when the memory manager holds more blocks after
    // the second free than before the second level.
    std::vector<std::string> lines = {
        "declarefunction int,buildlevel,int,report",
        "dim n,int",
        "dim k,int",
        "dim before,int",
        "n = buildlevel(0)",
        "before = zu_lowmem_getnbusedblock()",
        "n = buildlevel(1)",
        "k = zu_lowmem_getnbusedblock()",
        "if k, !=, before",
        "n = -1",
        "endif",
        "end n",
        "function buildlevel,report",
        "dim b,long",
        "dim m,long",
        "dim s,long",
        "dim a,long",
        "dim n,int",
        "dim k,int",
        "b = zu_base_new()",
        "zu_base_setname b, \"string::keep\"",
        "zu_base_insertmodel b, \"string::guard\"",
        "m = zu_base_getindexedmodel(b, 0)",
        "s = zu_scn3d_new()",
        "zu_scn3d_createbox s, \"string::body\", 0.0, -40.0, 0.0, 10.0, 40.0, 10.0, 0, 8, 255, 200, 100, 50",
        "zu_model_insertskin b, m, s",
        "zu_base_insertactor b, \"string::left\", 0, -50.0, 0.0, 0.0, 0, 2048, 0",
        "zu_base_insertactor b, \"string::right\", 0, 50.0, 0.0, 0.0, 0, 6144, 0",
        "a = zu_base_getnamedactor(b, \"string::RIGHT\")",
        "zu_actor_setclassname a, \"string::sentry\"",
        "zu_base_insertlight b, \"string::torch\"",
        "if report, ==, 1",
        "zu_base_printstatus b",
        "endif",
        "n = zu_base_getnbactor(b)",
        "n = n * 100",
        "k = zu_base_getnbmodel(b)",
        "k = k * 10",
        "n = n + k",
        "k = zu_base_getnblight(b)",
        "n = n + k",
        "zu_base_free b",
        "return n",
        "endfunction",
    };
    int32_t result = zu_testrunwexfile(lines);
    EXPECT_EQ(result, 211);
    if (result != 211)
        for (const std::string &l : zu_test_consollines(30))
            printf("%s\n", l.c_str());
    EXPECT_TRUE(printed("Base name:keep"));
    EXPECT_TRUE(printed("Nb model:1"));
    EXPECT_TRUE(printed("Nb actor:2"));
    EXPECT_TRUE(printed("Nb light:1"));
}

} // namespace
