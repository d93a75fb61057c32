// The open project's script units: the accessors and flags on the unit
// array, appending units, ownership of documents and object code handed
// over, and the unit commands of the desktop (the list with its "(*)"
// column, replace, edit, import and export, the password).
#include "zu_test.h"
#include "zu_testbaseedrecord.h"

#include "zu_baseed.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_winbox.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class BaseedBasicTest : public ZuBaseedRecordTest {
  protected:
    // A unit named name holding the given lines.
    static int addunit(const char *name, std::initializer_list<const char *> lines = {})
    {
        return zu_testbaseedrecord::addunit(name, lines);
    }
    static std::string name(int index)
    {
        zu_twbtexteditor *d = zu_baseed_getindexedbasic(index);
        return d == nullptr ? std::string("<null>") : std::string(zu_winbox_texteditorgetname(d));
    }
};

// Accessors -----------------------------------------------------------------------------------------

TEST_F(BaseedBasicTest, InsertAppendsAnEmptyNewBasic)
{
    EXPECT_EQ(zu_baseed_getnbbasic(), 0);
    EXPECT_EQ(zu_baseed_insertbasic(), 0);
    zu_baseed_basicsetlevel(0, "castle");
    zu_baseed_basicsetflagcompile(0);
    EXPECT_EQ(zu_baseed_insertbasic(), 1);
    ASSERT_EQ(zu_baseed_getnbbasic(), 2);
    // The first unit kept what it was given when the array grew.
    EXPECT_STREQ(zu_baseed_basicgetlevel(0), "castle");
    EXPECT_EQ(zu_baseed_basicgetflagcompile(0), 1);
    // The new one is zero-filled around its empty document.
    EXPECT_EQ(name(1), "New basic");
    EXPECT_EQ(zu_winbox_texteditorgetnbline(zu_baseed_getindexedbasic(1)), 0);
    const tbaseedbasic &u = ptr_tbaseed.basic[1];
    EXPECT_EQ(u.flags, 0);
    EXPECT_STREQ(u.level, "");
    EXPECT_STREQ(u.wxxname, "");
    EXPECT_STREQ(u.location, "");
    EXPECT_EQ(u.cursorline + u.cursorcolumn + u.objectsize, 0);
    EXPECT_EQ(u.object, nullptr);
}

TEST_F(BaseedBasicTest, FieldsAndFlagsAreKeptPerUnit)
{
    addunit("basic/a.wex");
    addunit("basic/b.wex");
    zu_baseed_basicsetlevel(1, "level02");
    zu_baseed_basicsetwxxname(1, "modules/b.wxx");
    zu_baseed_basicsetlocation(1, "../src/b.wex");
    zu_baseed_basicsetpos(1, 120, 7);
    EXPECT_STREQ(zu_baseed_basicgetlevel(1), "level02");
    EXPECT_STREQ(zu_baseed_basicgetwxxname(1), "modules/b.wxx");
    EXPECT_STREQ(zu_baseed_basicgetlocation(1), "../src/b.wex");
    int line = -1, column = -1;
    zu_baseed_basicgetpos(1, &line, &column);
    EXPECT_EQ(line, 120);
    EXPECT_EQ(column, 7);
    EXPECT_STREQ(zu_baseed_basicgetlevel(0), "");

    // Each family sets, reads and clears its own bit only.
    struct tcase {
        int bit;
        int (*set)(int);
        int (*reset)(int);
        int (*get)(int);
    };
    const tcase cases[] = {
        {1, zu_baseed_basicsetflagcompile, zu_baseed_basicresetflagcompile, zu_baseed_basicgetflagcompile},
        {2, zu_baseed_basicsetflagrecompile, zu_baseed_basicresetflagrecompile, zu_baseed_basicgetflagrecompile},
        {4, zu_baseed_basicsetflagautosave, zu_baseed_basicresetflagautosave, zu_baseed_basicgetflagautosave},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.bit);
        ptr_tbaseed.basic[1].flags = 0xF0;
        c.set(1);
        EXPECT_EQ(ptr_tbaseed.basic[1].flags, 0xF0 | c.bit);
        EXPECT_EQ(c.get(1), 1);
        EXPECT_EQ(c.get(0), 0);
        c.reset(1);
        EXPECT_EQ(ptr_tbaseed.basic[1].flags, 0xF0);
        EXPECT_EQ(c.get(1), 0);
    }
    // The header bit follows its argument: any non-zero sets it.
    zu_baseed_basicsetflagprecompiledheader(1, 37);
    EXPECT_EQ(ptr_tbaseed.basic[1].flags, 0xF8);
    EXPECT_EQ(zu_baseed_basicgetflagprecompiledheader(1), 1);
    zu_baseed_basicsetflagprecompiledheader(1, 0);
    EXPECT_EQ(zu_baseed_basicgetflagprecompiledheader(1), 0);
    EXPECT_EQ(ptr_tbaseed.basic[1].flags, 0xF0);
}

TEST_F(BaseedBasicTest, NamedLookupIgnoresCaseAndTakesTheFirst)
{
    addunit("basic/Door.wex");
    addunit("basic/door.WEX");
    EXPECT_EQ(zu_baseed_getnamedbasic("BASIC/DOOR.wex"), zu_baseed_getindexedbasic(0));
    EXPECT_EQ(zu_baseed_getnamedbasicindex("basic/door.wex"), 0);
    EXPECT_EQ(zu_baseed_getnamedbasic("basic/door"), nullptr);
    EXPECT_EQ(zu_baseed_getnamedbasic(""), nullptr);
}

// A bad index answers 0 or null, leaves outputs alone and changes nothing.
TEST_F(BaseedBasicTest, BadIndexTouchesNothing)
{
    addunit("only.wex");
    zu_baseed_basicsetpos(0, 3, 4);
    zu_baseed_basicsetflagcompile(0);
    const tbaseedbasic before = ptr_tbaseed.basic[0];
    for (int bad : {-1, 1, 1000, -1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(zu_baseed_getindexedbasic(bad), nullptr);
        EXPECT_EQ(zu_baseed_basicgetlevel(bad), nullptr);
        EXPECT_EQ(zu_baseed_basicgetwxxname(bad), nullptr);
        EXPECT_EQ(zu_baseed_basicgetlocation(bad), nullptr);
        EXPECT_EQ(zu_baseed_basicgetflagcompile(bad), 0);
        EXPECT_EQ(zu_baseed_basicgetflagrecompile(bad), 0);
        EXPECT_EQ(zu_baseed_basicgetflagautosave(bad), 0);
        EXPECT_EQ(zu_baseed_basicgetflagprecompiledheader(bad), 0);
        int line = -5, column = -6, size = -7;
        void *object = &line;
        zu_baseed_basicgetpos(bad, &line, &column);
        zu_baseed_basicgetobject(bad, &size, &object);
        EXPECT_EQ(line, -5);
        EXPECT_EQ(column, -6);
        EXPECT_EQ(size, -7);
        EXPECT_EQ(object, &line);
        zu_baseed_basicsetlevel(bad, "x");
        zu_baseed_basicsetwxxname(bad, "x");
        zu_baseed_basicsetlocation(bad, "x");
        zu_baseed_basicsetpos(bad, 9, 9);
        zu_baseed_basicsetflagrecompile(bad);
        zu_baseed_basicresetflagcompile(bad);
        zu_baseed_basicsetflagprecompiledheader(bad, 1);
        zu_baseed_basicfreeobject(bad);
        zu_baseed_setindexedbasic(bad, nullptr);
    }
    ASSERT_EQ(zu_baseed_getnbbasic(), 1);
    EXPECT_EQ(memcmp(&before, &ptr_tbaseed.basic[0], sizeof before), 0);
    // Strings longer than a field are cut to its room.
    std::string longtext(700, 'q');
    zu_baseed_basicsetlocation(0, longtext.c_str());
    EXPECT_EQ(strlen(zu_baseed_basicgetlocation(0)), (size_t)ZU_STRSIZE - 1);
}

// The setters take what they are given and free nothing: the caller frees
// the document or object code it replaces (the fixture counts blocks).
TEST_F(BaseedBasicTest, SettersTakeOwnershipWithoutFreeing)
{
    addunit("unit.wex", {"print 1"});
    zu_twbtexteditor *old = zu_baseed_getindexedbasic(0);
    zu_twbtexteditor *fresh = zu_winbox_texteditornew();
    zu_winbox_texteditorsetname(fresh, "unit.wex");
    zu_winbox_texteditorinsertline(fresh, "print 2", 0, 0, -1);
    zu_baseed_setindexedbasic(0, fresh);
    EXPECT_EQ(zu_baseed_getindexedbasic(0), fresh);
    // Kept packed between uses.
    EXPECT_EQ(fresh->pack, 2);
    zu_winbox_texteditorfree(old);

    auto *code = static_cast<uint8_t *>(zu_mem_alloc(16));
    memset(code, 0xAB, 16);
    zu_baseed_basicsetobject(0, 16, code);
    int size = 0;
    void *bytes = nullptr;
    zu_baseed_basicgetobject(0, &size, &bytes);
    EXPECT_EQ(size, 16);
    EXPECT_EQ(bytes, code);
    auto *second = static_cast<uint8_t *>(zu_mem_alloc(8));
    zu_baseed_basicsetobject(0, 8, second);
    zu_mem_dealloc(code); // still ours: the setter did not free it
    zu_baseed_basicfreeobject(0);
    zu_baseed_basicgetobject(0, &size, &bytes);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(bytes, nullptr);
    // Freeing again is harmless.
    zu_baseed_basicfreeobject(0);
}

// Object code handed over without bytes never leaves a size that points at
// nothing; bytes handed over with size 0 are taken and freed (the fixture
// counts blocks), not lost.
TEST_F(BaseedBasicTest, ObjectSizeAndBytesStayTogether)
{
    addunit("unit.wex");
    zu_baseed_basicsetobject(0, 64, nullptr);
    EXPECT_EQ(ptr_tbaseed.basic[0].objectsize, 0);
    zu_baseed_basicfreeobject(0);
    auto *code = static_cast<uint8_t *>(zu_mem_alloc(4));
    zu_baseed_basicsetobject(0, 0, code);
    EXPECT_EQ(ptr_tbaseed.basic[0].object, nullptr);
}

// The desktop's refresh sorts the units by name, case folded, and keeps
// units of equal names in their order; each unit moves with its settings.
TEST_F(BaseedBasicTest, RefreshSortsUnitsByFoldedName)
{
    const char *names[] = {"basic/Zeta.wex", "basic/alpha.wex", "BASIC/beta.wex", "basic/ALPHA.wex", "_first.wex"};
    for (const char *n : names) {
        int i = addunit(n);
        zu_baseed_basicsetlevel(i, n);
    }
    zu_baseed_update(nullptr);
    const std::vector<std::string> want = {"_first.wex", "basic/alpha.wex", "basic/ALPHA.wex", "BASIC/beta.wex",
                                           "basic/Zeta.wex"};
    ASSERT_EQ(zu_baseed_getnbbasic(), (int)want.size());
    for (int i = 0; i < (int)want.size(); i++) {
        EXPECT_EQ(name(i), want[i]);
        EXPECT_EQ(zu_baseed_basicgetlevel(i), want[i]);
    }
}

// Unit commands -------------------------------------------------------------------------------------

std::string readtext(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writetext(const std::string &name, const std::string &text)
{
    std::ofstream(name, std::ios::binary) << text;
}

std::string text(zu_twbtexteditor *d)
{
    std::string all;
    for (int i = 0; i < zu_winbox_texteditorgetnbline(d); i++) {
        char *line = nullptr;
        int32_t colour = 0, picture = 0;
        zu_winbox_texteditorgetline(d, &line, &colour, &picture, i);
        all += std::string(i > 0 ? "\n" : "") + (line != nullptr ? line : "");
    }
    return all;
}

bool printed(const std::string &line, int n = 10)
{
    for (const std::string &l : zu_test_consollines(n))
        if (l == line) return true;
    return false;
}

// The list marks a unit to recompile with "(*)" in column 60; a name of
// 59 characters or more gets it right after.
TEST_F(BaseedBasicTest, ListMarksUnitsToRecompileInColumn60)
{
    struct tcase {
        int length;
        bool recompile;
        std::string tail;
    };
    const tcase cases[] = {
        {10, false, ""},
        {10, true, std::string(49, ' ') + "(*)"},
        {58, true, " (*)"},
        {59, true, "(*)"},
        {70, true, "(*)"},
        {70, false, ""},
    };
    for (const tcase &c : cases) {
        std::string unitname(c.length, 'n');
        int i = addunit(unitname.c_str());
        if (c.recompile) zu_baseed_basicsetflagrecompile(i);
        tstr entry;
        zu_baseed_basiclisttext(i, entry);
        EXPECT_EQ(std::string(entry), unitname + c.tail) << c.length;
        if (c.recompile && c.length < 59) { EXPECT_EQ(std::string(entry).find("(*)"), 59u); }
    }
    // The chooser answers the unit's index in the order of insertion,
    // whatever order the sorted list shows.
    zu_winbox_pushanswer("2");
    zu_baseed_deletebasic(-1);
    EXPECT_EQ(zu_baseed_getnbbasic(), 5);
    EXPECT_EQ(name(2).size(), 59u);
    zu_winbox_pushanswer("");
    zu_baseed_deletebasic(-1); // cancelled
    EXPECT_EQ(zu_baseed_getnbbasic(), 5);
}

TEST_F(BaseedBasicTest, DeletingUnitZeroMovesTheOthersDown)
{
    addunit("a.wex");
    addunit("b.wex");
    addunit("c.wex");
    zu_baseed_basicsetlevel(1, "b-level");
    zu_baseed_deletebasic(0);
    ASSERT_EQ(zu_baseed_getnbbasic(), 2);
    EXPECT_EQ(name(0), "b.wex");
    EXPECT_STREQ(zu_baseed_basicgetlevel(0), "b-level");
    EXPECT_EQ(name(1), "c.wex");
    zu_baseed_deletebasic(5);
    EXPECT_EQ(zu_baseed_getnbbasic(), 2);
}

// The encipher of the text editor: each printable character shifted by a
// running sum of the password's characters; "Hi!" with "ab" gives "Jn(".
// Other characters stay; a password with a character outside 32..126 is
// refused and the texts stay as they are.
TEST_F(BaseedBasicTest, EncipherAllFollowsTheRunningSum)
{
    addunit("a.wex", {"Hi!"});
    addunit("b.wex", {"\tx"});
    zu_baseed_basicsetpassword("ab");
    zu_baseed_basicencryptall();
    EXPECT_EQ(ptr_tbaseed.basic[0].document->pack, 2) << "packed again";
    EXPECT_EQ(text(zu_baseed_getindexedbasic(0)), "Jn(");
    // The sum runs on across units' own texts from the start of each.
    EXPECT_EQ(text(zu_baseed_getindexedbasic(1)), "\tz");
    zu_baseed_basicencryptall();
    zu_baseed_basicdecryptall();
    EXPECT_EQ(text(zu_baseed_getindexedbasic(0)), "Jn(") << "twice enciphered needs twice deciphered";
    zu_baseed_basicdecryptall();
    EXPECT_EQ(text(zu_baseed_getindexedbasic(0)), "Hi!");

    zu_baseed_basicsetpassword("b\x7f");
    EXPECT_STREQ(ptr_tbaseed.password, "ab") << "refused";
    zu_baseed_basicsetpassword("\x01");
    EXPECT_STREQ(ptr_tbaseed.password, "ab");
    // The dialog's text; an empty one removes the password.
    zu_winbox_pushanswer("");
    zu_baseed_basicsetpassword(nullptr);
    EXPECT_STREQ(ptr_tbaseed.password, "");
    zu_baseed_basicencryptall();
    EXPECT_EQ(text(zu_baseed_getindexedbasic(0)), "Hi!");
}

// Re-reading a unit: its wxx file when it has a wxx name (its text then
// only from an explicit location), else its text file; a changed text
// marks it, the same text leaves the mark as it was; a missing file warns.
TEST_F(BaseedBasicTest, ImportReadsWhatTheUnitNames)
{
    writetext("code.wxx", "WXXBYTES");
    writetext("src.wex", "print 1\nprint 2");
    writetext("named.wex", "print 3");
    int both = addunit("both.wex", {"old"});
    zu_baseed_basicsetwxxname(both, "code.wxx");
    zu_baseed_basicsetlocation(both, "src.wex");
    int wxxonly = addunit("wxxonly.wex", {"kept"});
    zu_baseed_basicsetwxxname(wxxonly, "code.wxx");
    int same = addunit("named.wex", {"print 3"});
    int missing = addunit("missing.wex", {"kept"});
    zu_baseed_basicimportall();

    EXPECT_EQ(ptr_tbaseed.basic[both].objectsize, 8);
    EXPECT_EQ(text(zu_baseed_getindexedbasic(both)), "print 1\nprint 2");
    EXPECT_EQ(name(both), "both.wex");
    EXPECT_EQ(zu_baseed_basicgetflagrecompile(both), 1);
    EXPECT_EQ(ptr_tbaseed.basic[wxxonly].objectsize, 8);
    EXPECT_EQ(text(zu_baseed_getindexedbasic(wxxonly)), "kept");
    EXPECT_EQ(zu_baseed_basicgetflagrecompile(wxxonly), 0);
    EXPECT_EQ(text(zu_baseed_getindexedbasic(missing)), "kept");
    EXPECT_TRUE(printed("Importing missing.wex..."));
    EXPECT_TRUE(printed("Warning, file not found!"));
    // Read once, the unit holds the file's text: an equal re-read leaves
    // the mark as it was, cleared or set.
    EXPECT_EQ(text(zu_baseed_getindexedbasic(same)), "print 3");
    for (int mark : {0, 1}) {
        if (mark != 0) zu_baseed_basicsetflagrecompile(same);
        else zu_baseed_basicresetflagrecompile(same);
        zu_baseed_basicimport(same);
        EXPECT_EQ(zu_baseed_basicgetflagrecompile(same), mark);
    }
}

// Writing a unit: its text to its location (or name) unless it stands for
// a wxx file without a location; its object code to the wxx file only
// when it has some.
TEST_F(BaseedBasicTest, ExportWritesWhatTheUnitHolds)
{
    int both = addunit("both.wex", {"b1", "b2"});
    zu_baseed_basicsetwxxname(both, "both.wxx");
    zu_baseed_basicsetlocation(both, "both.txt");
    auto *code = static_cast<uint8_t *>(zu_mem_alloc(3));
    memcpy(code, "XYZ", 3);
    zu_baseed_basicsetobject(both, 3, code);
    int wxxonly = addunit("wxxonly.wex", {"w"});
    zu_baseed_basicsetwxxname(wxxonly, "empty.wxx");
    int plain = addunit("plain.wex", {"p"});
    zu_baseed_basicexportall();
    EXPECT_EQ(readtext("both.txt"), "b1\nb2");
    EXPECT_EQ(readtext("both.wxx"), "XYZ");
    EXPECT_FALSE(std::filesystem::exists("both.wex"));
    EXPECT_FALSE(std::filesystem::exists("wxxonly.wex"));
    EXPECT_FALSE(std::filesystem::exists("empty.wxx"));
    EXPECT_EQ(readtext("plain.wex"), "p");
    // A write that fails says so.
    zu_baseed_basicsetlocation(plain, "no/such/folder/p.wex");
    zu_baseed_basicexport(plain);
    EXPECT_TRUE(printed("zu_baseed_basicexport: cannot write no/such/folder/p.wex"));
}

TEST_F(BaseedBasicTest, ReplaceTakesAFileUnderTheUnitsName)
{
    int i = addunit("unit.wex", {"old"});
    writetext("other.txt", "new one\nnew two");
    zu_winbox_pushanswer("");
    zu_baseed_replacebasic(i);
    EXPECT_EQ(text(zu_baseed_getindexedbasic(i)), "old");
    zu_winbox_pushanswer("missing.txt");
    zu_baseed_replacebasic(i);
    EXPECT_EQ(text(zu_baseed_getindexedbasic(i)), "old");
    EXPECT_EQ(zu_baseed_basicgetflagrecompile(i), 0);
    zu_winbox_pushanswer("other.txt");
    zu_baseed_replacebasic(i);
    EXPECT_EQ(text(zu_baseed_getindexedbasic(i)), "new one\nnew two");
    EXPECT_EQ(name(i), "unit.wex");
    EXPECT_EQ(zu_baseed_basicgetflagrecompile(i), 1);
}

// The edit with autosave and a password: confirmed, the text is kept
// enciphered and written enciphered to its file; the next edit starts
// from that file, deciphered. Cancelled, nothing changes.
TEST_F(BaseedBasicTest, EditKeepsAndWritesTheEncipheredText)
{
    int i = addunit("unit.wex", {"print 1"});
    ptr_tbaseed.basic[i].flags = ZU_BASEED_BASICAUTOSAVE;
    zu_baseed_basicsetlocation(i, "unit.txt");
    zu_baseed_basicsetpos(i, 4, 2);
    zu_baseed_basicsetpassword("pw");
    zu_baseed_basicencryptall();
    const std::string stored = text(zu_baseed_getindexedbasic(i));
    ASSERT_NE(stored, "print 1");
    zu_winbox_setnoanswer(1); // the editor window closes at once
    zu_winbox_pushanswer("-1");
    zu_baseed_editbasic(i);
    EXPECT_EQ(zu_baseed_basicgetflagrecompile(i), 0);
    EXPECT_FALSE(std::filesystem::exists("unit.txt"));

    zu_winbox_pushanswer("0");
    zu_baseed_editbasic(i);
    EXPECT_EQ(zu_baseed_basicgetflagrecompile(i), 1);
    EXPECT_EQ(text(zu_baseed_getindexedbasic(i)), stored);
    EXPECT_EQ(readtext("unit.txt"), stored);

    // Changed on disk (enciphered, as the editor writes it).
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    zu_winbox_texteditorinsertline(d, "print 2", 0, 0, -1);
    zu_winbox_texteditorencrypt(d, "pw");
    const std::string changed = text(d);
    zu_winbox_texteditorsavetxt(d, "unit.txt");
    zu_winbox_texteditorfree(d);
    zu_winbox_pushanswer("0");
    zu_baseed_editbasic(i);
    zu_winbox_setnoanswer(0);
    EXPECT_EQ(text(zu_baseed_getindexedbasic(i)), changed);
    zu_baseed_basicdecryptall();
    EXPECT_EQ(text(zu_baseed_getindexedbasic(i)), "print 2");
    EXPECT_EQ(name(i), "unit.wex");
}

// The property window works on the unit in place; with nobody at the
// screen it closes at once. A new unit opens it on the last unit.
TEST_F(BaseedBasicTest, PropertyWindowOpensOnTheUnit)
{
    addunit("a.wex", {"x"});
    zu_winbox_setnoanswer(1);
    zu_baseed_newbasic();
    zu_baseed_basicproperty(0);
    zu_winbox_pushanswer("");
    zu_baseed_basicproperty(-1); // the list cancelled
    zu_baseed_basicproperty(7);
    zu_winbox_setnoanswer(0);
    ASSERT_EQ(zu_baseed_getnbbasic(), 2);
    EXPECT_EQ(name(0), "a.wex");
    EXPECT_EQ(text(zu_baseed_getindexedbasic(0)), "x");
    EXPECT_EQ(name(1), "New basic");
}

} // namespace
