// System services: random numbers, CRC-32, fixed point, frame time,
// temporary names, install, peek and poke, assertions.
#include "zu_test.h"

#include "zu_dsp.h"

#include <cstring>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// Checks low-level helpers against hand-worked numbers or a second implementation, such as zlib
// for the CRC. The helpers keep global state (random seed, name counter, forced timer, debug mode,
// installed settings), so a test that depends on such a value sets it first and then reads it back
// through the getters or the globals. The tests on tables, CRC, fixed point and memory access
// depend only on their inputs. The assertion tests run on the driver fixture, because one of them
// reads back console lines.
TEST(SysRandom, TablesArePermutations)
{
    for (const uint32_t *t : {zu_sys_randomtable0, zu_sys_randomtable1, zu_sys_randomtable2, zu_sys_randomtable3}) {
        std::vector<int> seen(256, 0);
        for (int i = 0; i < 256; i++) {
            // Must be a fatal check: a larger entry would index past the end of seen on the next
            // line.
            ASSERT_LT(t[i], 256u);
            seen[t[i]]++;
        }
        for (int v : seen) EXPECT_EQ(v, 1);
    }
}

TEST(SysRandom, StepAndSeededSequences)
{
    zu_sys_initrandom(0);
    // From seed 0, entry 0 of each table supplies one byte of the result, table 0 the lowest and
    // table 3 the highest, and then 1 is added. Unsigned arithmetic lets the sum wrap.
    uint32_t expected = 0 + zu_sys_randomtable0[0] + zu_sys_randomtable1[0] * 256u + zu_sys_randomtable2[0] * 65536u +
                        zu_sys_randomtable3[0] * 16777216u + 1u;
    EXPECT_EQ((uint32_t)zu_sys_getrandom(), expected);
    zu_sys_initrandom(1234);
    std::vector<int> first;
    for (int i = 0; i < 50; i++) first.push_back(zu_sys_getrandom());
    zu_sys_initrandom(1234);
    for (int i = 0; i < 50; i++) EXPECT_EQ(zu_sys_getrandom(), first[i]);
}

TEST(SysRandom, SegmentsInEitherOrderAndWholeRange)
{
    zu_sys_initrandom(99);
    for (int i = 0; i < 200; i++) {
        // Two separate draws, so a and b may differ; only the inclusive bounds are checked.
        int a = zu_sys_getsegmentrandom(7, 3), b = zu_sys_getsegmentrandom(3, 7);
        EXPECT_TRUE(a >= 3 && a <= 7);
        EXPECT_TRUE(b >= 3 && b <= 7);
    }
    // Equal bounds leave nothing to choose, yet the call still advances the generator, so later
    // draws depend on the number of calls and not on their ranges.
    uint32_t before = zu_sys_random;
    EXPECT_EQ(zu_sys_getsegmentrandom(5, 5), 5);
    EXPECT_NE(zu_sys_random, before);
    // The full int range must neither trap nor divide by zero.
    for (int i = 0; i < 20; i++) zu_sys_getsegmentrandom(INT_MIN, INT_MAX);
    int v = zu_sys_getsegmentrandom(INT_MIN, INT_MIN + 1);
    EXPECT_TRUE(v == INT_MIN || v == INT_MIN + 1);
}

TEST(SysCrc, EngineCrcOfAbcAndRelationToZlib)
{
    EXPECT_EQ(zu_sys_crctable[1], 0x77073096u);
    EXPECT_EQ(zu_dsp_getcrc("abc", 3), 0xCA6598D0u);
    EXPECT_EQ(zu_dsp_getcrc("", 0), 0u);
    // A negative length counts as empty and yields 0.
    EXPECT_EQ(zu_dsp_getcrc("abc", -5), 0u);
    // The engine starts at 0 with no final complement; zlib complements both
    // ends, which differs from ours by the zlib CRC of as many zero bytes.
    std::vector<uint8_t> data(1000), zeros(1000, 0);
    for (size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)(i * 7 + 3);
    for (int n : {1, 3, 17, 1000}) {
        uint32_t z = (uint32_t)crc32(0, data.data(), n) ^ (uint32_t)crc32(0, zeros.data(), n);
        EXPECT_EQ(zu_dsp_getcrc(data.data(), n), z) << n;
    }
}

TEST(SysFixed, WorkedValues)
{
    // The 16 format has 10 fraction bits (40 * 1024 = 40960) and the 32 format has 12 (3 * 4096 =
    // 12288). Products are scaled back: 1536 * 1536 / 1024 = 2304, or 1.5 * 1.5 = 2.25. Division
    // takes the whole quotient before scaling, so 1024 / 2048 gives 0, not 512, and 8 / 2 gives 4
    // * 4096 = 16384.
    struct {
        int got, want;
    } cases[] = {
        {zu_sys_inttofixed16(40), 40960},
        {zu_sys_inttofixed16(-1), -1024},
        {zu_sys_fixed16mul(1536, 1536), 2304},
        {zu_sys_fixed16div(3072, 1024), 3072},
        {zu_sys_fixed16div(1024, 2048), 0},
        {zu_sys_fixed16add(32767, 1), 32768}, // overflow keeps bit 15 with a zero upper half
        {zu_sys_fixed16sub(0, 1), -1},
        {zu_sys_fixed16tofixed32(1024), 4096},
        {zu_sys_fixed32tofixed16(4096), 1024},
        {zu_sys_floattofixed16(1.5f), 1536},
        {zu_sys_floattofixed16(-0.5f), -512},
        {zu_sys_fixed16toint(-1024), -1},
        {zu_sys_floattofixed32(2.25f), 9216},
        {zu_sys_inttofixed32(3), 12288},
        {zu_sys_fixed32toint(12288), 3},
        {zu_sys_fixed32mul(8192, 8192), 16384},
        {zu_sys_fixed32div(8, 2), 16384},
        {zu_sys_iabsolute(-5), 5},
        // Divisions by zero and INT_MIN / -1 must not trap.
        {zu_sys_fixed16div(5, 0), 0},
        {zu_sys_fixed32div(INT_MIN, -1), 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) EXPECT_EQ(cases[i].got, cases[i].want) << i;
    EXPECT_FLOAT_EQ(zu_sys_fixed16tofloat(1536), 1.5f);
    EXPECT_FLOAT_EQ(zu_sys_fixed32tofloat(-2048), -0.5f);
    EXPECT_FLOAT_EQ(zu_sys_fabsolute(-3.5f), 3.5f);
}

TEST(SysTime, ForcedTimer)
{
    zu_sys_install();
    // A forced time loses its fraction, 16.9 reading as 16, while 0.5 below hands the reading back
    // to the driver's timer.
    zu_sys_forcetimer(16.9f);
    EXPECT_EQ(zu_sys_gettimer(), 16);
    zu_sys_forcetimer(0.5f);
    EXPECT_EQ(zu_sys_gettimer(), zu_driver_gettimer());
}

TEST(SysNames, TemporaryNamesShareOneCounter)
{
    // Resetting the shared counter makes the names predictable: the file name takes 0 and the
    // plain name then takes 1.
    zu_sys_filetmp = 0;
    tstr a, b;
    zu_sys_getfiletmp(a);
    zu_sys_getnametmp(b);
    EXPECT_STREQ(a, "f0.tmp");
    EXPECT_STREQ(b, "n1");
}

TEST(SysInstall, KeepsCommandLineClearsTheRest)
{
    zu_sys_setcommandline("level.bse");
    zu_sys_enablelog();
    // Only a non-null address is needed here, to show that install clears it.
    zu_sys_setfield(reinterpret_cast<zu_tfield *>(&ptr_tsys));
    zu_sys_setprogressbar(nullptr, 3, [](const char *) {});
    zu_sys_setdebugmode(0);
    zu_sys_install();
    EXPECT_STREQ(zu_sys_getcommandline(), "level.bse");
    EXPECT_EQ(zu_sys_getfield(), nullptr);
    EXPECT_EQ(zu_sys_islogenabled(), 0);
    EXPECT_EQ(ptr_tsys.progressfunction, nullptr);
    // Install turns debug mode back on, so mode 0 must be set after it.
    EXPECT_EQ(zu_sys_getdebugmode(), 1);
}

TEST(SysPeek, WidthsAndSigns)
{
    uint8_t buffer[16] = {0xFF, 0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    EXPECT_EQ(zu_sys_getint8(buffer, 0), -1);
    EXPECT_EQ(zu_sys_getuint8(buffer, 0), 255);
    // Low byte first: FF 80 reads as 0x80FF.
    EXPECT_EQ(zu_sys_getint16(buffer, 0), (int16_t)0x80FF);
    EXPECT_EQ(zu_sys_getuint16(buffer, 0), 0x80FF);
    EXPECT_EQ(zu_sys_getint64(buffer, 2), 0x04030201); // a long is one 32-bit word
    EXPECT_EQ(zu_sys_getint(nullptr, 4), 0);
    // Offsets count bytes, not elements, so this writes bytes 1 and 2.
    zu_sys_setint16(buffer, 1, 0x1234);
    EXPECT_EQ(buffer[1], 0x34);
    EXPECT_EQ(buffer[2], 0x12);
    zu_sys_setfloat64(buffer, 8, 2.5f);
    EXPECT_FLOAT_EQ(zu_sys_getfloat64(buffer, 8), 2.5f);
    // Overwrites the leading bytes with a pointer, so it has to follow the checks on them.
    zu_sys_setvoid(buffer, 0, buffer);
    EXPECT_EQ(zu_sys_getvoid(buffer, 0), buffer);
    zu_sys_setint(nullptr, 0, 5); // nothing happens
    uint8_t order[4] = {1, 2, 3, 4};
    // Reverses just the first 3 bytes, 1 2 3 becoming 3 2 1; the fourth stays.
    zu_sys_forceinvertdata(order, 3);
    EXPECT_EQ(order[0], 3);
    EXPECT_EQ(order[2], 1);
    EXPECT_EQ(order[3], 4);
}

using SysAssertTest = ZuDriverTest;

TEST_F(SysAssertTest, ModeZeroPrintsFourLinesAndReturns)
{
    // In mode 0 the assertion returns, which lets the checks below run.
    zu_sys_setdebugmode(0);
    zu_sys_assert("bad frame", "zu_eng3d.cpp", 120);
    auto lines = zu_test_consollines(4);
    EXPECT_EQ(lines[0], "Assertion error");
    EXPECT_EQ(lines[1], "---------------");
    EXPECT_EQ(lines[2], "Message: bad frame");
    EXPECT_EQ(lines[3], "File: zu_eng3d.cpp, line 120");
}

using SysAssertDeathTest = ZuDriverTest;

TEST_F(SysAssertDeathTest, DebugModeWithoutRightButtonEndsTheProgram)
{
    // The statement runs in a child process, so its mode change does not reach later tests. The
    // death test matches only standard error, hence dup2 sends standard output there.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            zu_sys_setdebugmode(1);
            zu_sys_assert("bad frame", "zu_eng3d.cpp", 120);
        },
        "Assertion error: Message: bad frame File: zu_eng3d.cpp, line 120\nRight click to continue or left click to "
        "exit program...");
}

} // namespace
