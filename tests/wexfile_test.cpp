// Class files and the class life cycle: round trips, reference counts and
// link groups, skipped and broken classes, renumbering of the globals,
// scrambled packs, damaged files; the demo game's pack; the instructions
// the machine runs.
#include "zu_test.h"
#include "zu_testchunk.h"

#include "game_settings.h"
#include "zu_dsp.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_filevirtual.h"
#include "zu_mem.h"
#include "zu_packfile.h"
#include "zu_settings.h"
#include "zu_stringarray.h"
#include "zu_wextools.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

using zu_testchunk::written;

// Operands of hand-built classes.
void num(zu_twex *c, int v)
{
    // The value goes in three times, as integer, as float and as raw 32-bit word, next to its
    // decimal text, so an instruction of either type finds the form it reads.
    std::string t = std::to_string(v);
    zu_wex_addoperand(c, t.c_str(), ZU_WEX_IMMINT, v, (float)v, (uint32_t)v);
}

void real(zu_twex *c, float v)
{
    // The text keeps three decimals while the float keeps full precision, so 2.75 is written as
    // "2.750". The integer and word forms both come from zu_ftoi.
    char t[32];
    snprintf(t, sizeof t, "%.3f", v);
    zu_wex_addoperand(c, t, ZU_WEX_IMMFLOAT, zu_ftoi(v), v, (uint32_t)zu_ftoi(v));
}

void var(zu_twex *c, const char *text, int index, int type)
{
    // A variable operand uses the same slots differently from an immediate: the cell's index
    // stands where the IMM code would be, the type takes the integer slot, and the pointer is left
    // at 0.
    zu_wex_addoperand(c, text, index, type, (float)index, 0);
}

void lab(zu_twex *c, const char *name, int address)
{
    // The address is an instruction index the caller has to count by hand. It must equal the
    // number of instructions added before the matching zu_wex_addlabel call.
    zu_wex_addoperand(c, name, ZU_WEX_IMMLABEL, address, (float)address, 0);
}

void reg(zu_twex *c, char kind, int n)
{
    // The three register kinds are interleaved, so a register's cell is 3 * n + type: $d0 is cell
    // 0, $d1 is cell 3 and $d2 is cell 6. Any kind other than 'd' or 'f' counts as a ZU_WEX_LONG
    // register.
    std::string t = std::string("$") + kind + std::to_string(n);
    int type = kind == 'd' ? ZU_WEX_INT : kind == 'f' ? ZU_WEX_FLOAT : ZU_WEX_LONG;
    var(c, t.c_str(), 3 * n + type, type);
}

// The source line is the instruction count before the insertion plus one, so lines run 1, 2, 3 in
// step with addresses 0, 1, 2. The round trip test checks exactly that.
void op(zu_twex *c, int opcode) { zu_wex_addinstruction(c, opcode, c->nbinstruction + 1); }

zu_twex *loadbytes(const std::vector<uint8_t> &bytes)
{
    // The bytes are loaded as a file in memory under a fixed name. The entry is taken out again
    // before returning, whether the load worked or not, so the next call can reuse the name. The
    // result is null when the load fails.
    zu_filememory_directinstall("class.wxx", bytes.data(), (int)bytes.size());
    zu_twex *c = zu_wex_load("class.wxx");
    zu_filememory_uninstall("class.wxx");
    return c;
}

bool printed(const std::string &text, int n = 30)
{
    // Matches on a part of a line, so a message may have text before or after it. A small n ties
    // the message to the latest output; with n = 1 it has to be in the last line.
    for (const std::string &line : zu_test_consollines(n))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// Offset of the first tag at or after from; the bytes are a file we made.
size_t tagat(const std::vector<uint8_t> &b, const char *tag, size_t from = 0)
{
    // Scans byte by byte and knows nothing of chunk nesting, so the first four matching bytes win,
    // even inside another chunk's data. The bound i + 4 keeps the compare within the buffer.
    for (size_t i = from; i + 4 <= b.size(); i++)
        if (memcmp(&b[i], tag, 4) == 0) return i;
    // A missing tag marks the test as failed but doesn't stop it; the caller goes on with offset
    // 0.
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}

// Copied with memcpy because a chunk's fields need not lie on a four byte boundary. There is no
// range check: the caller must keep at + 4 within the buffer.
void putint(std::vector<uint8_t> &b, size_t at, int32_t v) { memcpy(&b[at], &v, 4); }

// A class with a little of everything: returns frame * 2 + table cell 1.
zu_twex *sample(const char *name)
{
    // The code at main yields 42: $d1 takes frame, 21, frame is added once more, the goto skips
    // the nop at address 3, and the end at address 4 returns $d1. The tables and other variables
    // are there to be saved and compared.
    zu_twex *c = zu_wex_new(name);
    int frame = zu_wex_addvariable(c, "frame", ZU_WEX_INT, 21);
    zu_wex_addvariable(c, "speed", ZU_WEX_FLOAT, 0x40200000); // 2.5
    zu_wex_addvariable(c, "ptr", ZU_WEX_LONG, 0x1234);
    const int32_t cells[] = {7, -9, 100};
    zu_wex_adddatatable(c, "cells", cells, 3);
    zu_wex_addstringtable(c, "hello", "hello world");
    const uint8_t bytes[] = {1, 2, 250};
    zu_wex_addbytetable(c, "bytes", bytes, 3);
    // A label takes the address of the instruction added next. With no code yet, main is 0; done
    // comes after four instructions and is 4, the number the goto's operand has to carry.
    zu_wex_addlabel(c, "main");
    op(c, ZU_WEX_OPMOV);
    reg(c, 'd', 1);
    var(c, "frame", frame, ZU_WEX_INT);
    op(c, ZU_WEX_OPADD);
    reg(c, 'd', 1);
    var(c, "frame", frame, ZU_WEX_INT);
    op(c, ZU_WEX_OPGOTO);
    lab(c, "done", 4);
    op(c, ZU_WEX_OPNOP);
    zu_wex_addlabel(c, "done");
    op(c, ZU_WEX_OPEND);
    reg(c, 'd', 1);
    return c;
}

// Sets up the language, its tools and the virtual files on top of the driver fixture. Teardown
// frees the classes first, while everything they were loaded with is still installed, and leaves
// the base fixture to the end.
class WexFileTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_wex_install();
        zu_wextools_install();
        zu_filevirtual_install();
    }
    void TearDown() override
    {
        zu_wex_freeall();
        // The scrambled pack test sets another loader key; putting the default back keeps it from
        // reaching the tests that follow.
        zu_wex_setloaderkey(ZU_WEX_LOADERKEY);
        zu_filevirtual_uninstall();
        ZuDriverTest::TearDown();
    }
};

TEST_F(WexFileTest, SavedClassLoadsIntoAnEmptyRuntimeAsItWas)
{
    zu_twex *c = sample("sample");
    std::vector<uint8_t> bytes = written([c](int f) { zu_wex_savechunck(c, f); });
    zu_wex_free(c);
    // The runtime has to be empty here, or the values checked below could be left over from the
    // class that was saved instead of coming out of the file.
    ASSERT_EQ(ptr_twexcontainer.nbvariable, 0);

    zu_twex *l = loadbytes(bytes);
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(l->name, "sample");
    EXPECT_EQ(l->nbreference, 1);
    EXPECT_EQ(l->flags & 3, 3);
    ASSERT_EQ(l->nbinstruction, 5);
    const int ids[] = {ZU_WEX_OPMOV, ZU_WEX_OPADD, ZU_WEX_OPGOTO, ZU_WEX_OPNOP, ZU_WEX_OPEND};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(l->instruction[i].id, ids[i]);
        EXPECT_EQ(l->instruction[i].line, i + 1);
    }
    EXPECT_STREQ(zu_stringarray_getstring(l->operandtext.get(), l->instruction[1].operand[1].text), "frame");
    EXPECT_EQ(zu_wex_getlabeladress(l, "main"), 0);
    EXPECT_EQ(zu_wex_getlabeladress(l, "done"), 4);
    // After loading, the goto's operand holds the 32-bit address of the target instruction itself,
    // not just its index 4, so the label has been resolved against the newly allocated code.
    EXPECT_EQ(l->instruction[2].operand[0].pointer, zu_addr32(&l->instruction[4]));

    // Tables with their names; data cells without their second word.
    ASSERT_EQ(l->nbdata, 3);
    // A data cell is two words wide in memory, so cell i sits at data[2 * i] and cell 1, the -9,
    // at data[2]. The word after each cell has to be zero after a load.
    EXPECT_EQ((int32_t)l->data[2], -9);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(l->data[2 * i + 1], 0u);
    EXPECT_STREQ(zu_stringarray_getstring(l->tablename.get(), 0), "cells");
    // String tables share one block of bytes, and tablestring holds the offset at which each text
    // starts.
    EXPECT_STREQ(reinterpret_cast<char *>(l->datastring.get()) + l->tablestring[0], "hello world");
    ASSERT_EQ(l->sizedatabyte, 3);
    EXPECT_EQ(l->databyte[2], 250);

    // Variables follow the registers with their values and names.
    ASSERT_EQ(l->nbvariable, 3);
    // Cells 0 to 383 belong to the registers, so the class's three variables take 384, 385 and 386
    // in the order they were added. Their global names carry the class name as a prefix.
    EXPECT_EQ(l->variable[0], ZU_WEX_NBREGISTER);
    EXPECT_EQ(ptr_twexcontainer.variable[384].value, 21u);
    EXPECT_EQ(ptr_twexcontainer.variable[385].type, ZU_WEX_FLOAT);
    EXPECT_EQ(ptr_twexcontainer.variable[385].value, 0x40200000u);
    EXPECT_EQ(ptr_twexcontainer.variable[386].value, 0x1234u);
    EXPECT_STREQ(zu_stringarray_getstring(ptr_twexcontainer.variablename.get(), 384), "sample::frame");

    EXPECT_EQ(zu_wex_execute(l, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 42);
    // Equal classes make equal files.
    EXPECT_EQ(written([l](int f) { zu_wex_savechunck(l, f); }), bytes);
}

TEST_F(WexFileTest, LoadingTwiceAddsAReferenceAndALinkGroup)
{
    zu_twex *c = sample("twice");
    std::vector<uint8_t> bytes = written([c](int f) { zu_wex_savechunck(c, f); });
    zu_wex_free(c);
    zu_twex *a = loadbytes(bytes);
    // The second load finds a class of that name already there. It hands back the same object with
    // one more reference and opens a second link group, without a second set of variables.
    zu_twex *b = loadbytes(bytes);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->nbreference, 2);
    EXPECT_EQ(ptr_twexcontainer.nbclass, 1);
    EXPECT_EQ(ptr_twexcontainer.nblink, 2);
    // Each freelink drops one link group and one reference. The class outlives the first call;
    // with the second its count reaches zero and its variables go too.
    zu_wex_freelink(a);
    EXPECT_EQ(ptr_twexcontainer.nbclass, 1);
    EXPECT_EQ(ptr_twexcontainer.nblink, 1);
    EXPECT_EQ(a->nbreference, 1);
    zu_wex_freelink(a);
    EXPECT_EQ(ptr_twexcontainer.nbclass, 0);
    EXPECT_EQ(ptr_twexcontainer.nblink, 0);
    EXPECT_EQ(ptr_twexcontainer.nbvariable, 0);
}

TEST_F(WexFileTest, ClassOfAnotherVersionIsSkippedAndTheNextLoads)
{
    zu_twex *a = sample("first");
    zu_twex *b = sample("second");
    zu_twex *c = sample("third");
    std::vector<uint8_t> bytes = written([&](int f) {
        zu_wex_savechunck(a, f);
        zu_wex_savechunck(b, f);
        zu_wex_savechunck(c, f);
    });
    // The three classes must be gone before the file is read, or the load would find them by name
    // and only add references.
    zu_wex_freeall();
    // The search for the second class starts 8 bytes past the first WEXX tag, behind its chunk
    // header; starting on the tag itself would find the first class again.
    size_t second = tagat(bytes, "WEXX", tagat(bytes, "WEXX") + 8);
    // A chunk starts with a 4 byte tag and a 4 byte size, so + 8 is the first byte of its
    // contents, here the version number of the second class.
    putint(bytes, tagat(bytes, "VERS", second) + 8, 7000);

    zu_twex *l = loadbytes(bytes);
    ASSERT_NE(l, nullptr);
    // The load returns the first class of the file. The third joins the same link group, which
    // therefore counts two classes.
    EXPECT_STREQ(l->name, "first");
    EXPECT_TRUE(printed("zu_wex_loadchunck() error: wrong version found, class: second"));
    EXPECT_EQ(zu_wex_getnamedclass("second"), nullptr);
    ASSERT_NE(zu_wex_getnamedclass("third"), nullptr);
    EXPECT_EQ(ptr_twexcontainer.link[0].nbclass, 2);
    // The third class's variables follow the first's.
    EXPECT_EQ(zu_wex_getnamedclass("third")->variable[0], 387);
}

TEST_F(WexFileTest, MissingNameOrEmptyChunkGivesNothing)
{
    // The class chunk holds a version and nothing else. The version is one the loader accepts, so
    // the load gets as far as looking for the name chunk and fails there.
    std::vector<uint8_t> bytes = written([](int f) {
        zu_filechunck_openwrite(f, "WEXX");
        zu_filechunck_openwrite(f, "VERS");
        zu_filechunck_writeint32(f, 6481);
        zu_filechunck_close(f);
        zu_filechunck_close(f);
    });
    EXPECT_EQ(loadbytes(bytes), nullptr);
    EXPECT_TRUE(printed("zu_wex_loadchunck() error: [CLAS] not found!"));
    EXPECT_EQ(ptr_twexcontainer.nbvariable, 0);
    EXPECT_EQ(ptr_twexcontainer.nblink, 0);

    // Saving a null class writes a bare chunk header, 4 bytes of tag and 4 of size. Loading it
    // gives null, just as a missing file does.
    std::vector<uint8_t> empty = written([](int f) { EXPECT_EQ(zu_wex_savechunck(nullptr, f), 8); });
    EXPECT_EQ(empty.size(), 8u);
    EXPECT_EQ(loadbytes(empty), nullptr);
    EXPECT_EQ(zu_wex_load("no such file.wxx"), nullptr);
}

TEST_F(WexFileTest, FreeingAClassMovesTheNextClassesVariablesDown)
{
    zu_twex *a = zu_wex_new("a");
    // Six variables take 384 to 389, which puts the next class's x at 390 and y at 391.
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(zu_wex_addvariable(a, ("v" + std::to_string(i)).c_str(), ZU_WEX_INT, 0), 384 + i);
    zu_twex *b = zu_wex_new("b");
    int x = zu_wex_addvariable(b, "x", ZU_WEX_INT, 0);
    zu_wex_addvariable(b, "y", ZU_WEX_FLOAT, 0);
    EXPECT_EQ(x, 390);
    op(b, ZU_WEX_OPMOV);
    var(b, "x", x, ZU_WEX_INT);
    num(b, 7);
    op(b, ZU_WEX_OPEND);
    var(b, "x", x, ZU_WEX_INT);

    // Freeing the first class closes the gap of six cells: x moves from 390 to 384 and y from 391
    // to 385. The values, the names and the class's own index list have to move together.
    zu_wex_free(a);
    EXPECT_EQ(b->variable[0], 384);
    EXPECT_EQ(b->variable[1], 385);
    EXPECT_EQ(ptr_twexcontainer.nbvariable, 386);
    EXPECT_STREQ(zu_stringarray_getstring(ptr_twexcontainer.variablename.get(), 385), "b::y");
    // The class was linked again: its operand names its variable's new place.
    EXPECT_EQ(b->instruction[0].operand[0].index, 384);
    // Running the code shows that more than the index was renewed: the mov has to write its 7 into
    // cell 384, where x now lives, and the end has to read it back from there.
    zu_wex_execute(b, 0, 0, 0.0f, nullptr);
    EXPECT_EQ(ptr_twexcontainer.variable[384].value, 7u);
    EXPECT_EQ(zu_wex_getvariabledresult(), 7);
}

// The last class freed takes every variable and name with it at once; the
// next class starts again after the registers and finds none of the old
// names.
TEST_F(WexFileTest, FreeingTheLastClassTakesEveryVariable)
{
    zu_twex *a = zu_wex_new("a");
    for (int i = 0; i < 4; i++)
        zu_wex_addvariable(a, ("v" + std::to_string(i)).c_str(), ZU_WEX_INT, 0);
    zu_twex *b = zu_wex_new("b");
    zu_wex_addvariable(b, "x", ZU_WEX_FLOAT, 0);
    zu_wex_free(b);
    // The count takes in the 384 registers, so with four variables of the first class left it is
    // 388. When the last class goes it falls to 0 and not to 384: the registers are given up as
    // well.
    EXPECT_EQ(ptr_twexcontainer.nbvariable, 388);
    EXPECT_STREQ(zu_stringarray_getstring(ptr_twexcontainer.variablename.get(), 387), "a::v3");
    zu_wex_free(a);
    EXPECT_EQ(ptr_twexcontainer.nbclass, 0);
    EXPECT_EQ(ptr_twexcontainer.nbvariable, 0);
    EXPECT_EQ(zu_stringarray_getnbstring(ptr_twexcontainer.variablename.get()), 0);

    zu_twex *c = zu_wex_new("c");
    // The first variable of the next class brings the registers back and lands right behind them,
    // at 384 again. The old name at that place must not be found any more.
    EXPECT_EQ(zu_wex_addvariable(c, "v0", ZU_WEX_INT, 0), 384);
    EXPECT_EQ(ptr_twexcontainer.nbvariable, 385);
    EXPECT_EQ(zu_stringarray_getstringindex(ptr_twexcontainer.variablename.get(), "a::v0"), -1);
    EXPECT_EQ(zu_stringarray_getstringindex(ptr_twexcontainer.variablename.get(), "c::v0"), 384);
    zu_wex_free(c);
}

TEST_F(WexFileTest, ScrambledPackLoadsOnlyWithTheLoadersKey)
{
    zu_twex *c = sample("packed");
    std::vector<uint8_t> bytes = written([c](int f) { zu_wex_savechunck(c, f); });
    zu_wex_free(c);
    std::string wxc = zu_test_tempfile(".wxc");
    std::string wxz = zu_test_tempfile(".wxz");
    // The same class goes into two packs, the first of them written with the loader's key. The
    // .wxc pack is opened through the tools and the .wxz pack directly by zu_wex_load.
    zu_packfile_save(wxc.c_str(), "packed.wxx", bytes.data(), 2, (int)bytes.size(), ZU_WEX_LOADERKEY, 1);
    zu_packfile_save(wxz.c_str(), "packed.wxx", bytes.data(), 3, (int)bytes.size(), "", 0);

    zu_twex *l = zu_wextools_loadwex(wxc.c_str());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(zu_wex_execute(l, zu_wex_getlabeladress(l, "main"), 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 42);
    zu_wex_free(l);
    EXPECT_EQ(ptr_tfileglobal.nbfilememory, 0); // the unpacked copies went

    l = zu_wex_load(wxz.c_str());
    EXPECT_NE(l, nullptr);
    zu_wex_free(l);

    zu_wex_setloaderkey("another key entirely, of no use for this pack at all 01234567");
    // With another key set, the pack written with the default one gives null, and the failed load
    // leaves no class behind.
    EXPECT_EQ(zu_wex_load(wxc.c_str()), nullptr);
    EXPECT_EQ(ptr_twexcontainer.nbclass, 0);
    // The key lasts until the language is taken down, not into the next
    // engine of the process.
    zu_wex_uninstall();
    zu_wex_install();
    l = zu_wex_load(wxc.c_str());
    EXPECT_NE(l, nullptr);
    zu_wex_free(l);
    // Sources need the compiler.
    EXPECT_EQ(zu_wextools_loadwex("demo.WEX"), nullptr);
    zu_file_kill(wxc.c_str());
    zu_file_kill(wxz.c_str());
}

TEST_F(WexFileTest, DamagedFilesFailCleanly)
{
    zu_twex *c = sample("damaged");
    std::vector<uint8_t> bytes = written([c](int f) { zu_wex_savechunck(c, f); });
    zu_wex_free(c);

    // Every cut of the file: nothing read past it, the runtime left empty.
    for (size_t n = 1; n < bytes.size(); n += 5) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + (long)n);
        // The class chunk ends where the file does: its children are cut.
        if (n >= 8) putint(cut, 4, (int32_t)n);
        zu_twex *l = loadbytes(cut);
        zu_wex_freeall();
        // A cut that loses anything before the WSRC tag has to fail. From that tag on either
        // result passes.
        EXPECT_TRUE(l == nullptr || n >= tagat(bytes, "WSRC")) << n;
    }

    struct tcase {
        const char *tag;
        // Added to the offset of the tag itself: 8 is the first integer of the chunk's contents,
        // 12 the second and 20 the fourth.
        size_t skip; // bytes after the tag's header
        int32_t value;
        const char *message;
    };
    const tcase cases[] = {
        {"NKWD", 8, 0x7fffffff, "[KYWD] damaged!"},  // more instructions than the chunk holds
        {"NVAR", 8, 1000, "[VARB] damaged!"},        // more variables than the chunk holds
        {"LABE", 12, 600, "[LABE] damaged!"},        // a label name longer than 512
        {"KYWD", 20, 0x10000000, "[KYWD] damaged!"}, // a first instruction with too many operands
        {"NSTK", 8, -5, "[NSTK] damaged!"},          // a negative stack
        {"NDAT", 8, -1, "[DATA] damaged!"},
    };
    for (const tcase &k : cases) {
        // Each case damages a fresh copy, so one changed field is the single cause of the message.
        // That message has to be the last console line, and the failed load must give back the
        // variables it had already made.
        std::vector<uint8_t> b = bytes;
        putint(b, tagat(b, k.tag) + k.skip, k.value);
        EXPECT_EQ(loadbytes(b), nullptr) << k.tag;
        EXPECT_TRUE(printed(k.message, 1)) << k.tag;
        EXPECT_EQ(ptr_twexcontainer.nbclass, 0);
        EXPECT_EQ(ptr_twexcontainer.nbvariable, 0);
    }
}

// Counts the calls of hijack; it has to stay at 0, since the stored address must not be reached.
int hijacked = 0;
int32_t hijack(void) { return ++hijacked; }

TEST_F(WexFileTest, StoredEngineCallNeverKeepsAFunctionAddress)
{
    // A number where the operation's name belongs, carrying an address.
    zu_twex *c = zu_wex_new("forged");
    // The forged operand has the address both as decimal text and in its pointer word, the two
    // places a loader could take it from.
    op(c, ZU_WEX_OPCALLCFUNCTION);
    uint32_t address = zu_addr32(reinterpret_cast<void *>(hijack));
    zu_wex_addoperand(c, std::to_string(address).c_str(), ZU_WEX_IMMINT, 0, 0.0f, address);
    op(c, ZU_WEX_OPEND);
    num(c, 5);
    std::vector<uint8_t> bytes = written([c](int f) { zu_wex_savechunck(c, f); });
    zu_wex_free(c);
    zu_twex *l = loadbytes(bytes);
    ASSERT_NE(l, nullptr);
    // The load clears the pointer, so the call is bound to nothing. The run goes on past it and
    // reaches the end, which returns 5.
    EXPECT_EQ(l->instruction[0].operand[0].pointer, 0u);
    zu_wex_execute(l, 0, 0, 0.0f, nullptr);
    EXPECT_EQ(hijacked, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 5);
}

TEST_F(WexFileTest, DemoPackRunsItsStartupScript)
{
    // With the pack inserted, init.wxc can be opened by its bare name. The pack has to stay until
    // the class has been loaded out of it, and is deleted last.
    zu_tfilevirtual *pack = zu_filevirtual_insert(ZU_TEST_BUILD_DIR "/velkoranzu_iphone.dsk", 0);
    ASSERT_NE(pack, nullptr);
    int size = zu_file_getsize("init.wxc");
    ASSERT_GT(size, 0);
    std::vector<uint8_t> bytes(size > 0 ? (size_t)size : 0);
    int file = -1;
    zu_file_open("init.wxc", &file, 1);
    zu_file_read(file, bytes.data(), size);
    zu_file_close(file);
    // The checksum is taken over the file as stored in the pack, before the loader unpacks it, so
    // a changed script file shows up here and not as an odd result further down.
    EXPECT_EQ(zu_dsp_getcrc(bytes.data(), size), (uint32_t)BRIMFOLD_DEMOINITCRC);

    zu_twex *c = zu_wextools_loadwex("init.wxc");
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "brimfold");
    EXPECT_EQ(zu_wex_execute(c, zu_wex_getlabeladress(c, "main"), 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 1);
    EXPECT_TRUE(printed("Brimfold demo: hello from init.wxc"));
    EXPECT_EQ(ptr_twexcontainer.nbstack, 0);
    zu_wex_free(c);
    zu_filevirtual_delete(pack);
}

// One instruction on $d1 (or $f1) and a second operand, then end $d1.
struct tarith {
    int opcode;
    bool isfloat;
    // Doubles hold every 32-bit integer exactly; a float would round 2147483647 up to 2147483648
    // and spoil the overflow case.
    double a, b;
    double expected;
};

TEST_F(WexFileTest, ArithmeticFollowsTheTypeOfTheFirstOperand)
{
    // Integer rules: addition wraps, division truncates towards zero (7 / -2 is -3), the remainder
    // keeps the sign of the dividend, and dividing by 0 gives 0. A shift count is taken modulo
    // 256: 257 shifts 3 by one to 6, while 33 moves all bits out. Shifting -8 right by 40 leaves
    // the sign, -1. The float remainder works on whole numbers, so 7.5 and 2 give 1.
    const tarith cases[] = {
        {ZU_WEX_OPADD, false, 2147483647, 1, -2147483648.0},
        {ZU_WEX_OPSUB, false, 5, 9, -4},
        {ZU_WEX_OPMUL, false, -6, 7, -42},
        {ZU_WEX_OPDIV, false, 7, -2, -3},
        {ZU_WEX_OPDIV, false, 7, 0, 0},
        {ZU_WEX_OPMOD, false, -7, 2, -1},
        {ZU_WEX_OPMOD, false, 7, 0, 0},
        {ZU_WEX_OPDIV, true, 1.5f, 0, 0},
        {ZU_WEX_OPDIV, true, 3, 2, 1.5f},
        {ZU_WEX_OPMOD, true, 7.5f, 2, 1},
        {ZU_WEX_OPADD, true, 0.25f, 2, 2.25f},
        {ZU_WEX_OPSAL, false, 3, 33, 0},
        {ZU_WEX_OPSAL, false, 3, 257, 6},
        {ZU_WEX_OPSAR, false, -8, 40, -1},
        {ZU_WEX_OPSAR, false, -8, 1, -4},
        {ZU_WEX_OPAND, false, 12, 10, 8},
        {ZU_WEX_OPOR, false, 12, 10, 14},
        {ZU_WEX_OPXOR, false, 12, 10, 6},
        {ZU_WEX_OPMOV, false, 1, 2.75f, 2},
        {ZU_WEX_OPMOV, true, 1, -3, -3},
    };
    for (const tarith &k : cases) {
        zu_twex *c = zu_wex_new("arith");
        char kind = k.isfloat ? 'f' : 'd';
        op(c, ZU_WEX_OPMOV);
        reg(c, kind, 1);
        if (k.isfloat)
            real(c, (float)k.a);
        else
            num(c, (int)k.a);
        op(c, k.opcode);
        reg(c, kind, 1);
        // A second operand without a fraction is written as an integer, even for a float register,
        // so cases like 0.25 + 2 also cover the conversion to the first operand's type.
        if (k.b != std::floor(k.b))
            real(c, (float)k.b);
        else
            num(c, (int)k.b);
        op(c, ZU_WEX_OPEND);
        reg(c, kind, 1);
        EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
        if (k.isfloat)
            EXPECT_FLOAT_EQ(zu_wex_getvariablefresult(), (float)k.expected) << k.opcode << " " << k.a << " " << k.b;
        else
            EXPECT_EQ(zu_wex_getvariabledresult(), (int32_t)k.expected) << k.opcode << " " << k.a << " " << k.b;
        zu_wex_free(c);
    }
}

struct tjump {
    int opcode;
    bool isfloat;
    float a, b;
    bool taken;
};

TEST_F(WexFileTest, ConditionalJumpsCompareByTheTypeOfTheFirstOperand)
{
    const float nan = std::nanf("");
    // With 2.5 against 2, $f1 keeps the fraction and is greater, while $d1 was cut to 2 by the mov
    // and isn't. NaN is unequal even to itself. The bit jumps test the combined word: 6 and 3
    // share a bit, 4 and 3 share none, and 5 xor 5 is 0.
    const tjump cases[] = {
        {ZU_WEX_OPIFEQU, false, 3, 3, true},       {ZU_WEX_OPIFEQU, false, 3, 4, false},
        {ZU_WEX_OPIFNOTEQU, false, 3, 4, true},    {ZU_WEX_OPIFNOTEQU, true, nan, nan, true},
        {ZU_WEX_OPIFEQU, true, nan, nan, false},   {ZU_WEX_OPIFLOW, false, -5, 2, true},
        {ZU_WEX_OPIFLOW, false, 2, 2, false},      {ZU_WEX_OPIFLOWEQU, false, 2, 2, true},
        {ZU_WEX_OPIFGREAT, true, 2.5f, 2, true},   {ZU_WEX_OPIFGREAT, false, 2.5f, 2, false},
        {ZU_WEX_OPIFGREATEQU, false, 1, 2, false}, {ZU_WEX_OPIFOR, false, 0, 0, false},
        {ZU_WEX_OPIFOR, false, 0, 4, true},        {ZU_WEX_OPIFNOTOR, false, 0, 0, true},
        {ZU_WEX_OPIFAND, false, 6, 3, true},       {ZU_WEX_OPIFNOTAND, false, 4, 3, true},
        {ZU_WEX_OPIFXOR, false, 5, 5, false},      {ZU_WEX_OPIFNOTXOR, false, 5, 5, true},
    };
    for (const tjump &k : cases) {
        zu_twex *c = zu_wex_new("jump");
        char kind = k.isfloat ? 'f' : 'd';
        op(c, ZU_WEX_OPMOV);
        reg(c, kind, 1);
        // Both values are written as float immediates, whatever the register; an integer register
        // converts them when it is loaded and compared.
        real(c, k.a);
        op(c, k.opcode);
        reg(c, kind, 1);
        real(c, k.b);
        // Address 3 follows from the layout: mov 0, the jump 1, the end returning 0 at 2, the end
        // returning 1 at 3.
        lab(c, "yes", 3);
        op(c, ZU_WEX_OPEND);
        num(c, 0);
        zu_wex_addlabel(c, "yes");
        op(c, ZU_WEX_OPEND);
        num(c, 1);
        zu_wex_execute(c, 0, 0, 0.0f, nullptr);
        EXPECT_EQ(zu_wex_getvariabledresult(), k.taken ? 1 : 0) << k.opcode << " " << k.a << " " << k.b;
        zu_wex_free(c);
    }
}

TEST_F(WexFileTest, CallsStacksAndJumpsOutsideTheClass)
{
    // main: callfunction twice, 5, 8 / end $d0; twice: get $d1, 1 / get $d2, 0 /
    // add $d1, $d2 / pop 0 / pop 0 / return $d1
    zu_twex *c = zu_wex_new("calls");
    // The call pushes 5 and 8 and goes to address 2. The two gets read the entries without
    // removing them, the add makes 13, and the pops take both off. The return leaves its value in
    // $d0, which the end at address 1 hands out.
    op(c, ZU_WEX_OPCALLFUNCTION);
    lab(c, "twice", 2);
    num(c, 5);
    num(c, 8);
    op(c, ZU_WEX_OPEND);
    reg(c, 'd', 0);
    zu_wex_addlabel(c, "twice");
    op(c, ZU_WEX_OPGET);
    reg(c, 'd', 1);
    num(c, 1);
    op(c, ZU_WEX_OPGET);
    reg(c, 'd', 2);
    num(c, 0);
    op(c, ZU_WEX_OPADD);
    reg(c, 'd', 1);
    reg(c, 'd', 2);
    op(c, ZU_WEX_OPPOP);
    num(c, 0);
    op(c, ZU_WEX_OPPOP);
    num(c, 0);
    op(c, ZU_WEX_OPRETURN);
    reg(c, 'd', 1);
    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 13);
    // Both stacks must be empty again: the return took the call's entry, and the two pops took the
    // arguments.
    EXPECT_EQ(ptr_twexcontainer.nbstack, 0);
    EXPECT_EQ(ptr_twexcontainer.nbstackdata, 0);

    // A pop on an empty stack and a jump outside the class end the run.
    zu_twex *d = zu_wex_new("errors");
    op(d, ZU_WEX_OPPOP);
    reg(d, 'd', 1);
    op(d, ZU_WEX_OPGOTO);
    num(d, 99);
    EXPECT_EQ(zu_wex_execute(d, 0, 0, 0.0f, nullptr), 0);
    EXPECT_TRUE(printed("Error: 'pop' stackdata empty"));
    EXPECT_EQ(ptr_twexcontainer.tracemode, 1);
    // The counter is reset so that it covers the second run alone. That run starts at the goto,
    // executes this one instruction and stops, because 99 is no address of the class.
    zu_wex_resetnbexecutedinstruction();
    EXPECT_EQ(zu_wex_execute(d, 1, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getnbexecutedinstruction(), 1);
    EXPECT_EQ(ptr_twexcontainer.nbstack, 0);
}

} // namespace
