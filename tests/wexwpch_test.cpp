// Precompiled headers: what a pass added is saved and read back into the
// working state; older layouts are read, refused versions and damaged
// files give 0 without touching memory outside their cells.
#include "zu_testchunk.h"
#include "zu_testwex.h"

#include "zu_filememory.h"
#include "zu_velkoran.h"

namespace {

using lines = std::vector<std::string>;
using namespace zu_testchunk;

// Builds header files in memory, either by precompiling small scripts or by writing chunks byte by
// byte, then loads them and inspects the tables in ptr_twexcontainer.compiler. That state is
// shared, so each check depends on what was cleared before it. A round trip runs in a fixed order:
// precompile, save into a memory file, copy its bytes out, finish the pass and free the state,
// then load the copy. What is found afterwards can then only have come from the bytes. The
// hand-written headers cover layouts and damage that a save would not produce.
class WexHeaderTest : public ZuWexTest {};

// Returns a copy of the memory file, so the bytes stay usable after the caller uninstalls that
// file.
bytes filebytes(const char *name)
{
    void *p = nullptr;
    int n = 0;
    zu_filememory_getbuffer(name, &p, &n);
    return bytes(static_cast<uint8_t *>(p), static_cast<uint8_t *>(p) + n);
}

// Installs the bytes under a fixed name and removes them again before returning, so successive
// calls can reuse the name with other contents. The result is the loader's own: 1 when read, 0
// when refused.
int loadbytes(const bytes &b)
{
    zu_filememory_directinstall("h.wph", b.data(), (int)b.size());
    int r = zu_wex_loadprecompiledheader("h.wph");
    zu_filememory_uninstall("h.wph");
    return r;
}

// Appends a string as the header stores it: a length that counts the closing zero, the characters,
// then the zero. "8" becomes the length 2 followed by two bytes.
void text(bytes &b, const std::string &s)
{
    put32(b, (int32_t)s.size() + 1);
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

int definecount() { return zu_stringarray_getnbstring(ptr_twexcontainer.compiler.definename.get()); }

// The define made before the pass must not reach the file, so all seven tables hold a count of 0.
// The whole file is compared, which also fixes the order of the chunks and puts the version first.
TEST_F(WexHeaderTest, SavedAfterAnEmptyPassHoldsEmptyTables)
{
    zu_testdefine("sizeof::var", "8"); // as a loaded header leaves it
    zu_wex_precompile(zu_testdocument({}));
    zu_filememory_directcreate("empty.wph");
    EXPECT_EQ(zu_wex_saveprecompiledheader("empty.wph"), 1);
    bytes b = filebytes("empty.wph");
    zu_filememory_uninstall("empty.wph");
    bytes expected;
    for (const char *tag : {"DEFI", "TMPL", "CONS", "FUNC", "TYPE", "CLST", "CLSL"}) {
        bytes zero;
        put32(zero, 0);
        expected = cat({expected, chunk(tag, zero)});
    }
    EXPECT_EQ(b, chunk("WPCH", cat({value("VERS", zu_velkoran_getversion()), expected})));
    // A save that cannot be written says so.
    EXPECT_EQ(zu_wex_saveprecompiledheader("/no/such/folder/x.wph"), 0);
}

TEST_F(WexHeaderTest, DeclarationsComeBackAsCompiled)
{
    zu_testdefine("sizeof::var", "8");
    // Counted after the define above and before the pass, so that the difference taken later is
    // what the pass alone added. The loaded state must hold exactly that many, without
    // sizeof::var.
    int before = definecount();
    zu_wex_precompile(
        zu_testdocument({"define SPEED,12", "const LIMIT,int", "declareexternfunction int,zu_demo_add,int,a,float,b",
                         "type point, nothing", "dim px,int", "dim py,float", "endtype", "template twice,a", "add a,a",
                         "endtemplate", "classtype zu_point,point"}));
    int added = definecount() - before;
    zu_filememory_directcreate("decl.wph");
    zu_wex_saveprecompiledheader("decl.wph");
    // The copy has to be taken before the pass is finished and everything freed, because the load
    // below must start from a state that no longer holds these declarations.
    bytes b = filebytes("decl.wph");
    zu_filememory_uninstall("decl.wph");
    zu_wex_finishprecompilation();
    zu_wex_freeall();

    ASSERT_EQ(loadbytes(b), 1);
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    EXPECT_EQ(definecount(), added);
    int speed = zu_stringarray_getstringindex(s.definename.get(), "SPEED");
    // Stops the test here if the name is missing, since the index is used to fetch the value's
    // cell next.
    ASSERT_GE(speed, 0);
    EXPECT_STREQ(static_cast<const char *>(zu_xarray_getcell(s.definevalue.get(), speed, 0)), "12");
    EXPECT_GE(zu_stringarray_getstringindex(s.constantname.get(), "LIMIT"), 0);
    ASSERT_EQ(s.nbfunction, 1);
    EXPECT_EQ(s.function[0].callkind, 2);
    ASSERT_EQ(s.function[0].nbparameter, 2);
    EXPECT_EQ(s.function[0].parameter[0].kind, 1);
    EXPECT_EQ(s.function[0].parameter[1].kind, 2);
    ASSERT_EQ(zu_xarray_getnbcell(s.types.get()), 1);
    EXPECT_GE(zu_stringarray_getstringindex(s.typesizename.get(), "sizeof::point"), 0);
    int py = zu_stringarray_getstringindex(s.membername.get(), "py");
    ASSERT_GE(py, 0);
    // A member name carries two numbers: the index of its type, here 0 for the only type, and its
    // position within that type, here 1 because py follows px.
    EXPECT_EQ(zu_stringarray_getuservalue(s.membername.get(), py), 0);
    EXPECT_EQ(zu_stringarray_getuserid(s.membername.get(), py), 1);
    ASSERT_EQ(s.nbtemplate, 1);
    // The count is 2 although only one line stands between the template's opening and closing
    // lines.
    EXPECT_EQ(s.templates[0].nbline, 2);
    EXPECT_EQ(zu_stringarray_getnbstring(s.classtypeprefix.get()), 1);

    // The loaded declarations serve a pass: a call of the declared function.
    zu_wex_compilecreateregisters();
    zu_wex_precompile(zu_testdocument({"zu_demo_add 1,2.0", "mov $d1,SPEED"}));
    zu_twex *c = zu_wex_finishprecompilation();
    ASSERT_NE(c, nullptr);
    // The mov is the last line of the script but the last instruction but one, hence the 2. SPEED
    // has been replaced by the loaded value 12.
    EXPECT_EQ(zu_testinstruction(c, c->nbinstruction - 2), "mov $d1,12");
}

// A header read into an empty state again and again, as the project build
// reads the standard header before every unit: each pass finds the same
// declarations, whatever the pass before changed (a define taken away, a
// type, a function and a define added), and other bytes are read as their
// own.
TEST_F(WexHeaderTest, EveryPassFindsTheHeaderAsRead)
{
    // Compiles the same declarations with a chosen SPEED and returns the saved bytes, leaving the
    // state freed so that the next load does not meet leftovers.
    auto header = [](const char *speed) {
        zu_wex_precompile(zu_testdocument({std::string("define SPEED,") + speed,
                                           "declareexternfunction int,zu_demo_add,int,a,float,b", "type point, nothing",
                                           "dim px,int", "endtype", "template twice,a", "add a,a", "endtemplate"}));
        zu_filememory_directcreate("decl.wph");
        zu_wex_saveprecompiledheader("decl.wph");
        bytes b = filebytes("decl.wph");
        zu_filememory_uninstall("decl.wph");
        zu_wex_finishprecompilation();
        zu_wex_freeall();
        return b;
    };
    const bytes twelve = header("12"), thirteen = header("13");
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    int defines = -1;
    // The order matters: 12 twice repeats identical bytes, 13 changes them under the same file
    // name and with a value of the same length, and the last 12 goes back. A load that reused an
    // earlier result without comparing contents would fail at 13.
    for (const char *want : {"12", "12", "13", "12"}) {
        ASSERT_EQ(loadbytes(want[1] == '2' ? twelve : thirteen), 1) << want;
        // The first load sets the expected count; later rounds must match it although each pass
        // removes SPEED and adds OTHER.
        if (defines < 0) defines = definecount();
        EXPECT_EQ(definecount(), defines);
        EXPECT_EQ(s.nbfunction, 1);
        EXPECT_EQ(s.nbtemplate, 1);
        EXPECT_EQ(zu_xarray_getnbcell(s.types.get()), 1);
        zu_wex_compilecreateregisters();
        zu_wex_precompile(zu_testdocument({"zu_demo_add 1,2.0", "mov $d1,SPEED", "twice $d1", "mov $d2,sizeof::point",
                                           "undefine SPEED", "define OTHER,1", "type size, nothing", "dim w,int",
                                           "endtype", "declareexternfunction int,zu_demo_sub,int,a"}));
        zu_twex *c = zu_wex_finishprecompilation();
        ASSERT_NE(c, nullptr) << want;
        EXPECT_EQ(zu_testinstruction(c, 1), std::string("mov $d1,") + want);
        // Index 3 follows the call at 0, the mov at 1 and the single instruction that "twice $d1"
        // expands to at 2. The size is 4 because point has one int member.
        EXPECT_EQ(zu_testinstruction(c, 3), "mov $d2,4");
        zu_wex_freeall();
    }
}

TEST_F(WexHeaderTest, OnlyTheLatestPassIsSaved)
{
    // A header with only a define table is enough to load; the other tables may be absent.
    bytes first = chunk("WPCH", cat({value("VERS", 6481), chunk("DEFI", [] {
                                         bytes d;
                                         put32(d, 1);
                                         text(d, "sizeof::var");
                                         text(d, "8");
                                         return d;
                                     }())}));
    ASSERT_EQ(loadbytes(first), 1);
    zu_wex_precompile(zu_testdocument({"define MINE,1"}));
    zu_filememory_directcreate("mine.wph");
    zu_wex_saveprecompiledheader("mine.wph");
    bytes b = filebytes("mine.wph");
    zu_filememory_uninstall("mine.wph");
    zu_wex_finishprecompilation();
    ASSERT_EQ(loadbytes(b), 1);
    // One define means that sizeof::var, which came from the first header, was not written again
    // along with MINE.
    EXPECT_EQ(definecount(), 1);
    EXPECT_GE(zu_stringarray_getstringindex(ptr_twexcontainer.compiler.definename.get(), "MINE"), 0);
}

// A header of the version with one type of one member, written in the
// layout of that version.
bytes oldheader(int version)
{
    bytes types;
    put32(types, 1);
    text(types, "zu_told");
    put32(types, 8);
    // Versions up to 5972 have one more number between the type's size and its member count. A
    // reader that failed to skip it would take 77 as the number of members.
    if (version <= 5972) put32(types, 77);
    put32(types, 1);
    text(types, "field");
    // Up to 5969 a comment text follows the member's name. Left unread, it would shift the type
    // and size that the test checks.
    if (version <= 5969) text(types, "old comment");
    put32(types, 1);
    put32(types, 4);
    put32(types, 0);
    bytes pairs;
    put32(pairs, 1);
    text(pairs, "zu_old");
    text(pairs, "zu_told");
    return chunk("WPCH", cat({value("VERS", version), chunk("TYPE", types), chunk("CLST", pairs)}));
}

TEST_F(WexHeaderTest, OlderLayoutsAndRefusedVersions)
{
    // The versions sit on both sides of each change: 5970 and 5969 differ in the member comment,
    // 5971 and 5970 in whether the class pairs are taken. The pairs are written for every version,
    // so a count of 0 means the loader passed over them.
    struct {
        int version;
        int result;
        int pairs;
    } cases[] = {{6481, 1, 1}, {5972, 1, 1}, {5971, 1, 1}, {5970, 1, 0}, {5969, 1, 0}, {5714, 0, 0}, {100, 0, 0}};
    for (const auto &k : cases) {
        EXPECT_EQ(loadbytes(oldheader(k.version)), k.result) << k.version;
        twexcompilerstate &s = ptr_twexcontainer.compiler;
        if (k.result == 1) {
            int m = zu_stringarray_getstringindex(s.membername.get(), "field");
            EXPECT_GE(m, 0) << k.version;
            twextype *t = static_cast<twextype *>(zu_xarray_getcell(s.types.get(), 0, 0));
            const twexmember *mb = static_cast<twexmember *>(zu_xarray_getcell(t->member.get(), 0, 0));
            EXPECT_EQ(mb->type, 1) << k.version;
            EXPECT_EQ(mb->size, 4) << k.version;
        } else {
            EXPECT_EQ(zu_test_consollines(3)[2], "zu_wex_loadprecompiledheader() error: wrong version found");
        }
        // The table may not exist after a refused load, so a null pointer counts as no pairs.
        int pairs = s.classtypeprefix ? zu_stringarray_getnbstring(s.classtypeprefix.get()) : 0;
        EXPECT_EQ(pairs, k.pairs) << k.version;
        zu_wex_finishprecompilation();
    }
}

TEST_F(WexHeaderTest, ConstantsKeepTheirOwnValues)
{
    bytes cons;
    put32(cons, 1);
    text(cons, "LOADED");
    put32(cons, 7);
    // A name already present before the load separates the file's numbering from the table's.
    // LOADED is entry 0 in the file, and storing its 7 at index 0 of the table could give it to
    // EARLIER instead.
    zu_testinsert(ptr_twexcontainer.compiler.constantname, "EARLIER");
    ASSERT_EQ(loadbytes(chunk("WPCH", cat({value("VERS", 6481), chunk("CONS", cons)}))), 1);
    zu_tstringarray *names = ptr_twexcontainer.compiler.constantname.get();
    EXPECT_EQ(zu_stringarray_getuservalue(names, zu_stringarray_getstringindex(names, "LOADED")), 7);
    EXPECT_EQ(zu_stringarray_getuservalue(names, zu_stringarray_getstringindex(names, "EARLIER")), 0);
}

TEST_F(WexHeaderTest, DamagedFilesAreRefused)
{
    // Writes a define table whose count, text length and actual number of text bytes are chosen
    // separately, so they can contradict each other. With 1, 40, 10 the text claims 40 bytes where
    // 10 follow.
    auto defines = [](int32_t count, int32_t length, size_t textbytes) {
        bytes d;
        put32(d, count);
        put32(d, length);
        d.insert(d.end(), textbytes, 'a');
        return chunk("WPCH", cat({value("VERS", 6481), chunk("DEFI", d)}));
    };
    struct {
        const char *what;
        bytes file;
    } cases[] = {
        {"text over 512 bytes", defines(1, 600, 600)}, {"text running past its chunk", defines(1, 40, 10)},
        {"zero-length text", defines(1, 0, 0)},        {"count past the chunk", defines(100000, 2, 2)},
        {"negative count", defines(-1, 2, 2)},         {"no outer chunk", chunk("WPCX", value("VERS", 6481))},
    };
    for (const auto &k : cases) {
        EXPECT_EQ(loadbytes(k.file), 0) << k.what;
        zu_wex_finishprecompilation();
    }
    // An inner chunk that claims more than the outer one holds.
    bytes b = chunk("WPCH", cat({value("VERS", 6481), chunk("DEFI", bytes(8, 0))}));
    // The offset skips the outer chunk's 8-byte head, the 12 bytes of VERS and the 4-byte DEFI
    // tag. The claimed size rises from 8 to at least 127, while only 8 bytes follow.
    b[8 + 12 + 4] = 0x7f; // DEFI size
    EXPECT_EQ(loadbytes(b), 0);
    EXPECT_EQ(zu_wex_loadprecompiledheader("missing.wph"), 0);
}

} // namespace
