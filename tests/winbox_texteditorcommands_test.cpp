// The text editor's File, Bitmap, Wex and Plugin commands and its password
// commands: documents saved scrambled and loaded back, the clipboard as a
// file, failed saves told, pictures removed, the outline typed at the
// cursor, and the text compiled and run as a script.
#include "zu_testwinbox.h"

#include "zu_file.h"
#include "zu_kesta.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_winbox_texteditor.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The codes run on from one another, so F8 is F5 + 3. A test passes them to editor::key, which
// reaches the same commands as the menu items that carry the key in their text.
const int F5 = 132, F8 = 135, F9 = 136, F10 = 137;

// Read in binary so that line ends and high bytes are compared as they lie on disk. A file that
// can't be opened gives "", just as an empty one does, so a test that must tell the two apart also
// asks fs::exists.
std::string readfile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The editor's menu as its window builds it.
zu_twinboxmenu *editormenu()
{
    // These texts are looked up by editor::menu, so they must match the strings the tests pass,
    // function key included: "Save F9", not "Save".
    const struct {
        const char *title;
        std::vector<const char *> items;
    } titles[] = {
        {"File",
         {"New", "Set name", "Load F8", "Save F9", "Save as", "Load buffer", "Save buffer", ZU_WINBOX_MENUSEPARATOR,
          "Options", ZU_WINBOX_MENUSEPARATOR, "Exit"}},
        {"Format", {"Set password", "Encrypt", "Decrypt"}},
        {"Bitmap", {"Insert", "Delete", "Edit"}},
        {"Wex", {"Goto function", "Get tree", "Compile F10", "Link", "Run F5"}},
        {"Plugin", {"Load", "Close", "Launch"}},
    };
    zu_twinboxmenu *menu = zu_winbox_createmenu();
    for (const auto &t : titles)
        for (const char *item : t.items)
            zu_winbox_addmenu(menu, t.title, item);
    return menu;
}

// An editor record over a document, without its window: commands are
// run by menu item or function key as the editor's pass runs them.
struct editor {
    // Zeroed first, so the file name and password start empty, no menu code is set and the key
    // queue is a null pointer with a count of 0.
    ttexteditorstate e{};
    // Takes over the document: the caller must not free it, as the destructor does.
    explicit editor(zu_twbtexteditor *d, int flag = 0)
    {
        e.document = d;
        e.menu = editormenu();
        e.flag = flag;
        e.insertmode = 1;
        e.anchorx = e.anchory = -1;
    }
    // Frees the document the record holds at the end, which may not be the one it was built on,
    // since a load can put another in its place. The record, menu and key queue have one owner, so
    // an editor stays a local of its test and is never copied.
    ~editor()
    {
        zu_winbox_texteditorfree(e.document);
        zu_winbox_freemenu(e.menu);
        zu_mem_dealloc(e.keyqueue);
    }
    // Runs one menu item: its code is set in the record, the command is called with key 0, and the
    // code is cleared again so that a later key() isn't taken for the same item. The result is 1
    // when the command was handled here, even if refused, and 0 when it is left to others.
    int menu(const char *title, const char *item)
    {
        e.menucode = zu_winbox_getmenu(e.menu, title, item);
        int done = zu_winbox_texteditorcommand(&e, 0);
        e.menucode = 0;
        return done;
    }
    int key(int k) { return zu_winbox_texteditorcommand(&e, k); }
    // A copy of the keys the commands have queued. With nothing queued both ends of the range are
    // equal and the vector is empty.
    std::vector<int> queue() const { return std::vector<int>(e.keyqueue, e.keyqueue + e.nbkeyqueue); }
};

// Each test works in a fresh temporary folder that is also the current one, so the tests can use
// bare file names. Answers pushed beforehand stand in for the user at the dialogs, in the order
// they are asked, and the number left over tells whether a command asked as much as expected.
class WinboxEditorCommandsTest : public ZuWinboxTest {
  protected:
    fs::path folder, previous;
    void SetUp() override
    {
        ZuWinboxTest::SetUp();
        // A writable array, not a pointer to a literal, because mkdtemp writes the folder's real
        // name over the six X.
        char name[] = "/tmp/zu_editorcmdsXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        previous = fs::current_path();
        fs::current_path(folder);
        zu_winbox_clearanswer();
    }
    // Leftover answers are dropped so that they can't reply to a dialog of the next test. The log
    // is stopped and the old folder restored before the temporary one is removed, as console.log
    // is written there and the process should not stand in a deleted folder.
    void TearDown() override
    {
        zu_winbox_clearanswer();
        zu_sys_disablelog();
        fs::current_path(previous);
        fs::remove_all(folder);
        ZuWinboxTest::TearDown();
    }
    // True when one of the last lines equals the text as a whole; a part of a line does not count.
    // With last = 1 it must be the newest line.
    bool printed(const std::string &text, int last = 20)
    {
        std::vector<std::string> lines = zu_test_consollines(last);
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
};

// Covers capitals and punctuation, leading blanks, an empty line, a leading tab and a '~', so a
// save or a scramble that mishandles one of them shows up in the comparisons.
const std::vector<std::string> sample = {"Hello, world!", "  dim x,int", "", "\tkeep ~ this"};

// Each name goes through three editors: a sets the password and saves, b sets the same password
// and loads, c loads with none. The log stays on for the whole loop so that the checks at the end
// cover everything printed meanwhile.
TEST_P(WinboxEditorCommandsTest, SavedWithAPasswordTheTextComesBackOnlyWithThatPassword)
{
    const char *password = "Sesame 42";
    zu_sys_enablelog();
    for (const char *name : {"doc.etx", "doc.txt", "DOC.ETX"}) {
        SCOPED_TRACE(name);
        editor a(zu_testdocument(sample));
        // Answers go in before the command, since the dialog takes them while the command runs.
        zu_winbox_pushanswer(password);
        ASSERT_EQ(a.menu("Format", "Set password"), 1);
        EXPECT_STREQ(a.e.password, password);
        zu_winbox_pushanswer(name);
        ASSERT_EQ(a.menu("File", "Save as"), 1);
        // One name was pushed and none is left, so Save as did ask for it.
        EXPECT_EQ(zu_winbox_getnbanswer(), 0);
        EXPECT_STREQ(a.e.filename, name);
        // The window keeps the plain text.
        EXPECT_EQ(zu_testlines(a.e.document), sample);
        std::string disk = readfile(name);
        ASSERT_FALSE(disk.empty());
        EXPECT_EQ(disk.find("Hello"), std::string::npos);
        // name + 4 skips "doc." or "DOC." and leaves the extension: "etx", "txt" or "ETX". Only
        // "txt" goes in here.
        if (zu_str_cmpcase(name + 4, "txt") == 0) {
            // Plain text on disk is the scrambled text, with the tab made
            // the two blanks that loading would make of it.
            zu_twbtexteditor *scrambled = zu_testdocument({"Hello, world!", "  dim x,int", "", "  keep ~ this"});
            zu_winbox_texteditorencrypt(scrambled, password);
            std::vector<std::string> want = zu_testlines(scrambled);
            // want[2] is the empty line, hence the two line ends in a row. No line end follows the
            // last line.
            EXPECT_EQ(disk, want[0] + "\n" + want[1] + "\n\n" + want[3]);
            zu_winbox_texteditorfree(scrambled);
        }

        // Another editor with the same password reads the text back; one
        // without a password shows it scrambled.
        editor b(zu_winbox_texteditornew());
        zu_winbox_pushanswer(password);
        b.menu("Format", "Set password");
        zu_winbox_pushanswer(name);
        ASSERT_EQ(b.key(F8), 1);
        std::vector<std::string> back = zu_testlines(b.e.document);
        if (zu_str_cmpcase(name + 4, "txt") == 0) {
            EXPECT_EQ(back[3], "  keep ~ this"); // tabs load as blanks
        }
        // After a .txt load this line differs from the sample by its tab. Putting the sample's
        // line back lets one comparison check the rest, the number of lines included.
        back[3] = sample[3];
        EXPECT_EQ(back, sample);
        EXPECT_EQ(b.e.document->pack, 0);

        // This record has an empty password, so the load leaves the text as it was saved.
        editor c(zu_winbox_texteditornew());
        zu_winbox_pushanswer(name);
        c.key(F8);
        EXPECT_NE(zu_testlines(c.e.document)[0], sample[0]);
    }
    // Stopped before console.log is read, so that nothing more is being written to it.
    zu_sys_disablelog();
    // The password went nowhere but into the records.
    for (const std::string &line : zu_test_consollines(ZU_WINBOX_CONSOLNBLINE))
        EXPECT_EQ(line.find("Sesame"), std::string::npos) << line;
    EXPECT_EQ(readfile("console.log").find("Sesame"), std::string::npos);
}

// The password asked by Encrypt or Decrypt serves that one command. The record's own password,
// "abc" here, is only what Set password gave it and must not become "xyz".
TEST_P(WinboxEditorCommandsTest, EncryptAndDecryptUseTheAskedCopyAndKeepThePassword)
{
    editor a(zu_testdocument(sample));
    zu_winbox_pushanswer("abc");
    a.menu("Format", "Set password");
    zu_winbox_pushanswer("xyz");
    a.menu("Format", "Encrypt");
    EXPECT_STREQ(a.e.password, "abc");
    zu_twbtexteditor *want = zu_testdocument(sample);
    zu_winbox_texteditorencrypt(want, "xyz");
    EXPECT_EQ(zu_winbox_texteditorcmp(a.e.document, want), 0);
    zu_winbox_texteditorfree(want);
    // The dialog opens on the editor's password: taking it as it is
    // (a cancelled dialog) unscrambles with "abc", which is not the key.
    zu_winbox_pushanswer("abc");
    a.menu("Format", "Decrypt");
    EXPECT_NE(zu_testlines(a.e.document), sample);
    // Encrypting with "abc" undoes the decrypting with "abc" just above, which leaves the text as
    // "xyz" scrambled it. Decrypting with "xyz" then gives the sample back, so the order of these
    // steps matters.
    zu_winbox_pushanswer("abc");
    a.menu("Format", "Encrypt");
    zu_winbox_pushanswer("xyz");
    a.menu("Format", "Decrypt");
    EXPECT_EQ(zu_testlines(a.e.document), sample);
    // Also in read-only mode.
    editor r(zu_testdocument(sample), zu_winbox_texteditor_flagreadonly);
    zu_winbox_pushanswer("k");
    EXPECT_EQ(r.menu("Format", "Set password"), 1);
    EXPECT_STREQ(r.e.password, "k");
}

TEST_P(WinboxEditorCommandsTest, AFailedSaveIsToldInRedAndAsksTheUser)
{
    std::ofstream("kept.txt") << "old";
    // A folder that bears the name of a text file: opening it for writing fails whatever the
    // user's rights, which a write-protected file would not ensure.
    fs::create_directory("folder.txt");
    const char *cases[] = {"no/such/folder/x.txt", "no/such/folder/x.etx", "folder.txt"};
    for (const char *name : cases) {
        SCOPED_TRACE(name);
        editor a(zu_testdocument(sample));
        // Two answers are needed, in this order: the file name for Save as, then the reply to the
        // request that tells of the failure.
        zu_winbox_pushanswer(name);
        zu_winbox_pushanswer("0"); // the request's Ok
        a.menu("File", "Save as");
        EXPECT_EQ(zu_winbox_getnbanswer(), 0) << "no request was asked";
        std::string text = std::string("Error when saving:\"") + name + "\"";
        int color = 0;
        char line[ZU_WINBOX_CONSOLWIDTH + 1];
        // The newest line has the highest number, ZU_WINBOX_CONSOLNBLINE - 1. A line holds at most
        // ZU_WINBOX_CONSOLWIDTH characters, so the expected message is cut to that length before
        // comparing.
        zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 1, line, &color);
        EXPECT_EQ(std::string(line), text.substr(0, ZU_WINBOX_CONSOLWIDTH));
        // Full red in 16-bit 5-6-5 colour: the five top bits set, green and blue at 0.
        EXPECT_EQ(color, 0xF800);
    }
    EXPECT_TRUE(fs::is_directory("folder.txt"));

    // Save F9 over the loaded file, and the clipboard to a folder that is
    // not there.
    editor b(zu_testdocument(sample));
    // The name is set by hand as if the file had been loaded. As kept.txt exists, F9 writes over
    // it without asking, and "old" must be gone. The tab is saved as a tab here; it is loading
    // that turns it into blanks.
    zu_str_copy(b.e.filename, "kept.txt");
    b.key(F9);
    EXPECT_EQ(readfile("kept.txt"), "Hello, world!\n  dim x,int\n\n\tkeep ~ this");
    zu_winbox_pushanswer("no/such/folder/buffer.txt");
    zu_winbox_pushanswer("0");
    b.menu("File", "Save buffer");
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    EXPECT_TRUE(printed("Error when saving:\"no/such/folder/buffer.txt\"", 1));
}

// F9 writes straight to the record's file name only while that file exists. Here it doesn't, so a
// name is asked for.
TEST_P(WinboxEditorCommandsTest, SaveAsksForANameWhenTheLoadedFileIsGone)
{
    editor a(zu_testdocument({"one"}));
    zu_str_copy(a.e.filename, "gone.txt");
    zu_winbox_pushanswer("other.txt");
    a.key(F9);
    EXPECT_EQ(readfile("other.txt"), "one");
    EXPECT_STREQ(a.e.filename, "gone.txt"); // Save F9 does not keep the asked name
    EXPECT_FALSE(fs::exists("gone.txt"));
    // An empty answer stands for a cancelled dialog. The name is asked for again because the
    // record still says gone.txt, which was never written.
    zu_winbox_pushanswer("");
    a.key(F9); // a cancelled dialog saves nothing
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
}

TEST_P(WinboxEditorCommandsTest, NewErasesOnlyWhenAnsweredOk)
{
    // "0" is Ok; "-1" and "1" must both leave everything as it was.
    for (const char *answer : {"-1", "1", "0"}) {
        SCOPED_TRACE(answer);
        zu_twbtexteditor *d = zu_testdocument({"a", "b"});
        zu_winbox_texteditorsetname(d, "named");
        zu_winbox_texteditorinsertbitmap(d, zu_bitmap_create("pic", 4, 4, 16));
        zu_winbox_texteditorsetline(d, "b", 0x1234, 0, 1);
        editor a(d);
        zu_str_copy(a.e.filename, "file.txt");
        zu_winbox_pushanswer(answer);
        a.menu("File", "New");
        bool erased = std::string(answer) == "0";
        const std::vector<std::string> want =
            erased ? std::vector<std::string>{""} : std::vector<std::string>{"a", "b"};
        // An erased document keeps one empty line rather than none. It is read through d, so New
        // must empty the same document and not put another in its place.
        EXPECT_EQ(zu_testlines(d), want);
        EXPECT_EQ(zu_winbox_texteditorgetnbbitmap(d), erased ? 0 : 1);
        EXPECT_STREQ(zu_winbox_texteditorgetname(d), "named");
        EXPECT_STREQ(a.e.filename, erased ? "" : "file.txt");
        int32_t color = 0, numbitmap = 0;
        char *text = nullptr;
        zu_winbox_texteditorgetline(d, &text, &color, &numbitmap, 0);
        if (erased) {
            EXPECT_EQ(color, -1);
            EXPECT_EQ(numbitmap, -1);
        }
    }
}

TEST_P(WinboxEditorCommandsTest, SetNameEditsTheDocumentsNameInPlace)
{
    zu_twbtexteditor *d = zu_testdocument({"a"});
    zu_winbox_texteditorsetname(d, "old");
    editor a(d);
    zu_winbox_pushanswer("renamed");
    a.menu("File", "Set name");
    EXPECT_STREQ(zu_winbox_texteditorgetname(d), "renamed");
    EXPECT_EQ(zu_testlines(d), std::vector<std::string>{"a"});
}

// A load that finds no file, or an .etx file that holds plain words, still replaces the document:
// the record gets one without lines, never a null pointer, and takes the asked file name.
TEST_P(WinboxEditorCommandsTest, LoadReplacesTheDocumentAndMissingFilesGiveEmptyOnes)
{
    zu_twbtexteditor *saved = zu_testdocument({"from etx"});
    zu_winbox_texteditorsetname(saved, "saved");
    ASSERT_EQ(zu_winbox_texteditorsave(saved, "x.etx"), 0);
    zu_winbox_texteditorfree(saved);
    std::ofstream("notetxt.etx") << "plain words";
    const struct {
        const char *name;
        std::vector<std::string> lines;
    } cases[] = {{"x.etx", {"from etx"}}, {"missing.etx", {}}, {"notetxt.etx", {}}, {"missing.txt", {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        editor a(zu_testdocument({"old"}));
        zu_winbox_pushanswer(c.name);
        a.key(F8);
        ASSERT_NE(a.e.document, nullptr);
        EXPECT_EQ(zu_testlines(a.e.document), c.lines);
        EXPECT_STREQ(a.e.filename, c.name);
    }
    editor a(zu_testdocument({"old"}));
    // Kept to compare the pointers: a cancelled load must leave the very same document, not an
    // equal one.
    zu_twbtexteditor *before = a.e.document;
    zu_winbox_pushanswer("");
    a.key(F8);
    EXPECT_EQ(a.e.document, before);
}

TEST_P(WinboxEditorCommandsTest, TheClipboardGoesToAndComesFromAFile)
{
    // The file's bytes, the clipboard lines they become, and the bytes saved from those. In the
    // first case the \r is dropped, the tab stays and the final line end opens an empty third
    // line; saving ends each line with \n, which gives "a\nb\tc\n\n". The zero byte in the third
    // case is dropped, so its string needs the explicit length 4. A line of 600 characters is cut
    // to 511, the rest of a 512-byte cell being its ending zero.
    const struct {
        std::string bytes;
        std::vector<std::string> clipboard;
        std::string saved;
    } cases[] = {
        {"a\r\nb\tc\n", {"a", "b\tc", ""}, "a\nb\tc\n\n"},
        {"one", {"one"}, "one\n"},
        {std::string("x\0y\n", 4), {"xy", ""}, "xy\n\n"},
        {std::string(600, 'z'), {std::string(511, 'z')}, std::string(511, 'z') + "\n"},
        {"\x80\xff", {"\x80\xff"}, "\x80\xff\n"},
    };
    editor a(zu_testdocument({"doc"}));
    for (const auto &c : cases) {
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // the command reads it.
        std::ofstream("in.txt", std::ios::binary) << c.bytes;
        zu_winbox_pushanswer("in.txt");
        a.menu("File", "Load buffer");
        std::vector<std::string> got;
        // Clipboard lines lie one after another in cells of 512 bytes, so line i starts at 512 *
        // i.
        for (int i = 0; i < ptr_twinbox.nbtextbuffer; i++)
            got.emplace_back(ptr_twinbox.ptrtextbuffer + 512 * i);
        EXPECT_EQ(got, c.clipboard);
        zu_winbox_pushanswer("out.txt");
        a.menu("File", "Save buffer");
        EXPECT_EQ(readfile("out.txt"), c.saved);
    }
    // An empty file empties the clipboard; an empty clipboard writes an
    // empty file.
    std::ofstream("empty.txt");
    zu_winbox_pushanswer("empty.txt");
    a.menu("File", "Load buffer");
    EXPECT_EQ(ptr_twinbox.nbtextbuffer, 0);
    zu_winbox_pushanswer("out.txt");
    a.menu("File", "Save buffer");
    EXPECT_TRUE(fs::exists("out.txt"));
    EXPECT_EQ(readfile("out.txt"), "");
    // More lines than the clipboard's cells can count in an int of bytes.
    std::ofstream("many.txt", std::ios::binary) << std::string((size_t)(INT_MAX / 512) + 1, '\n');
    // INT_MAX / 512 is 4194303, so the file has 4194304 line ends. That many cells take 2147483648
    // bytes, one more than an int can hold.
    zu_winbox_pushanswer("many.txt");
    a.menu("File", "Load buffer");
    EXPECT_EQ(ptr_twinbox.nbtextbuffer, 0);
    EXPECT_EQ(zu_test_consollines(1)[0], "Text refused: too many lines for a document.");
    EXPECT_EQ(zu_testlines(a.e.document), std::vector<std::string>{"doc"});
}

TEST_P(WinboxEditorCommandsTest, ReadOnlyRefusesAllButOptionsExitAndPlugins)
{
    std::ofstream("in.txt") << "loaded";
    editor a(zu_testdocument({"keep"}), zu_winbox_texteditor_flagselectonly | zu_winbox_texteditor_flagreadonly);
    const struct {
        const char *title, *item;
    } refused[] = {{"File", "New"},         {"File", "Load F8"},     {"File", "Save F9"},  {"File", "Save as"},
                   {"File", "Load buffer"}, {"File", "Save buffer"}, {"Bitmap", "Delete"}, {"Wex", "Goto function"},
                   {"Wex", "Get tree"},     {"Wex", "Compile F10"},  {"Wex", "Link"},      {"Wex", "Run F5"}};
    for (const auto &r : refused) {
        // This answer is bait: it must still be there afterwards, which shows that the refused
        // command opened no dialog. The command returns 1 all the same, so that it isn't passed
        // on.
        zu_winbox_pushanswer("0");
        EXPECT_EQ(a.menu(r.title, r.item), 1) << r.item;
        EXPECT_EQ(zu_winbox_getnbanswer(), 1) << r.item << " asked something";
        zu_winbox_clearanswer();
    }
    EXPECT_EQ(zu_testlines(a.e.document), std::vector<std::string>{"keep"});
    EXPECT_EQ(a.e.closing, 0);
    // In read-only mode Exit closes at once, with no answer pushed for it.
    EXPECT_EQ(a.menu("File", "Exit"), 1);
    EXPECT_NE(a.e.closing, 0);
    EXPECT_EQ(a.e.result, 0);

    // Outside read-only Exit asks first.
    editor b(zu_testdocument({"x"}));
    zu_winbox_pushanswer("-1");
    b.menu("File", "Exit");
    EXPECT_EQ(b.e.closing, 0);
    zu_winbox_pushanswer("0");
    b.menu("File", "Exit");
    EXPECT_NE(b.e.closing, 0);
    // Keys and codes of nothing here are left to the other commands.
    EXPECT_EQ(b.key(0), 0);
    EXPECT_EQ(b.key('a'), 0);
}

TEST_P(WinboxEditorCommandsTest, DeletingAPictureRenumbersTheLines)
{
    zu_twbtexteditor *d = zu_testdocument({"l0", "l1", "l2"});
    zu_winbox_texteditorinsertbitmap(d, zu_bitmap_create("first", 2, 2, 16));
    zu_winbox_texteditorinsertbitmap(d, zu_bitmap_create("second", 2, 2, 16));
    zu_winbox_texteditorsetline(d, "l0", -1, 0, 0);
    zu_winbox_texteditorsetline(d, "l1", -1, 1, 1);
    editor a(d);
    zu_winbox_pushanswer("0");
    a.menu("Bitmap", "Delete");
    ASSERT_EQ(zu_winbox_texteditorgetnbbitmap(d), 1);
    EXPECT_STREQ(zu_winbox_texteditorgetptrbitmap(d, 0)->name, "second");
    int32_t n0 = 0, n1 = 0;
    // Null is passed for the text and the colour, which aren't needed here.
    zu_winbox_texteditorgetline(d, nullptr, nullptr, &n0, 0);
    zu_winbox_texteditorgetline(d, nullptr, nullptr, &n1, 1);
    EXPECT_EQ(n0, -1);
    EXPECT_EQ(n1, 0);
    zu_winbox_pushanswer("-1");
    a.menu("Bitmap", "Delete");
    EXPECT_EQ(zu_winbox_texteditorgetnbbitmap(d), 1);

    // Insert loads through the picture editor's dialog; a cancelled choice
    // adds nothing.
    zu_winbox_pushanswer("");
    EXPECT_EQ(a.menu("Bitmap", "Insert"), 1);
    EXPECT_EQ(zu_winbox_texteditorgetnbbitmap(d), 1);
    zu_tbitmap *third = zu_bitmap_create("third", 3, 3, 24);
    zu_bitmap_savetga(third, "third.tga");
    zu_bitmap_free(third);
    zu_winbox_pushanswer("third.tga");
    a.menu("Bitmap", "Insert");
    ASSERT_EQ(zu_winbox_texteditorgetnbbitmap(d), 2);
    EXPECT_STREQ(zu_winbox_texteditorgetptrbitmap(d, 1)->name, "third");

    // Edit hands a copy to the picture editor, whose picture takes the
    // place of the one of its name; a cancelled choice does nothing.
    zu_tbitmap *before = zu_winbox_texteditorgetptrbitmap(d, 0);
    zu_winbox_pushanswer("-1");
    EXPECT_EQ(a.menu("Bitmap", "Edit"), 1);
    EXPECT_EQ(zu_winbox_texteditorgetptrbitmap(d, 0), before);
    // The picture editor's window needs a screen at least 640 wide.
    if (width < 640) return;
    zu_winbox_pushanswer("0");
    // The first "0" picks the picture for Edit. This one is pushed from a step, so it comes only
    // when input is pumped after the command has started.
    step([] { zu_winbox_pushanswer("0"); });
    // Press and release are two steps, so that the window sees the button held before it is let
    // go. The place of Quit is looked up inside the step because the window doesn't exist yet when
    // the steps are queued; the 4 added each way puts the pointer inside the button.
    for (int phase : {ZU_PLATFORM_TOUCHBEGAN, ZU_PLATFORM_TOUCHENDED})
        step([phase] {
            zu_twbwindow *w = ptr_tkesta.window;
            if (w == nullptr) {
                ADD_FAILURE() << "the picture editor is not open";
                return;
            }
            zu_platform_testmouse(phase, zu_winbox_windowgetrealposxressource(w, "Quit") + 4,
                                  zu_winbox_windowgetrealposyressource(w, "Quit") + 4);
            zu_testinput::get().held = phase == ZU_PLATFORM_TOUCHBEGAN;
        });
    a.menu("Bitmap", "Edit");
    EXPECT_FALSE(starved());
    ASSERT_EQ(zu_winbox_texteditorgetnbbitmap(d), 2);
    EXPECT_NE(zu_winbox_texteditorgetptrbitmap(d, 0), before);
    EXPECT_STREQ(zu_winbox_texteditorgetptrbitmap(d, 0)->name, "second");
}

TEST_P(WinboxEditorCommandsTest, GotoFunctionAndGetTreeMoveOrTypeAtTheCursor)
{
    editor a(zu_testdocument(
        {"declarefunction int,area,int,w,int,h", "main:", "  end 0", "Function area,w,h", "endfunction", "function"}));
    zu_winbox_pushanswer("1"); // the second function line: the bare keyword
    a.menu("Wex", "Goto function");
    EXPECT_EQ(ptr_twinbox.startupcursory, 5);
    zu_winbox_pushanswer("0");
    a.menu("Wex", "Goto function");
    EXPECT_EQ(ptr_twinbox.startupcursorx, 0);
    EXPECT_EQ(ptr_twinbox.startupcursory, 3);

    // The outline: Document const, Document variable, Document function,
    // area(w,h), Project basic.
    ptr_twinbox.startupcursorx = 2;
    ptr_twinbox.startupcursory = 1;
    ptr_twinbox.editorshiftx = 0;
    ptr_twinbox.editorshifty = 1;
    zu_winbox_pushanswer("3");
    a.menu("Wex", "Get tree");
    std::string typed;
    // The choice is queued as keys instead of being put in the document, so the test reads the
    // queue and not the lines.
    for (int k : a.queue())
        typed += (char)k;
    EXPECT_EQ(typed, "area(w,h)");
    EXPECT_EQ(ptr_twinbox.startupcursorx, 2);
    EXPECT_EQ(ptr_twinbox.startupcursory, 1);
    EXPECT_EQ(ptr_twinbox.editorshifty, 1);
    EXPECT_EQ(a.e.targety, 1);
    // Nothing chosen types nothing.
    int before = a.e.nbkeyqueue;
    zu_winbox_pushanswer("");
    a.menu("Wex", "Get tree");
    EXPECT_EQ(a.e.nbkeyqueue, before);
}

class WinboxEditorScriptTest : public ZuWithWexTools<WinboxEditorCommandsTest> {
  protected:
    // The console window the commands show, closed by its Close button
    // once the last line is printed: the build and the script pump input
    // before the console opens.
    void closeconsole(const std::string &last)
    {
        // The size of the console window and the place of its button are repeated here and must
        // follow its layout. The window is centred: on an 800 by 600 screen without head or
        // border, x is 102 + 544 + 10 = 656 and y is 105 + 366 + 8 = 479, a little inside the
        // button.
        int sizex = 596, sizey = 390;
        int head = ptr_twinbox.winbutton != nullptr ? ptr_twinbox.winbutton->sizey : 0;
        int border = ptr_twinbox.winborderleft != nullptr ? ptr_twinbox.winborderleft->sizex : 0;
        int x = ((width - sizex) >> 1) + border + 544 + 10, y = ((height - sizey - head) >> 1) + head + 366 + 8;
        step(waitfor(last, x, y));
    }
    // A step that waits by putting itself back at the front of the queue until the newest console
    // line is the expected one, so later steps can't overtake it. It then presses and puts the
    // release at the front, to come next. The values are captured by copy, as the step runs after
    // closeconsole has returned.
    static std::function<void()> waitfor(const std::string &last, int x, int y)
    {
        return [=] {
            std::deque<std::function<void()>> &steps = zu_testinput::get().steps;
            if (zu_test_consollines(1)[0] != last) {
                steps.push_front(waitfor(last, x, y));
                return;
            }
            zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, x, y);
            steps.push_front([=] { zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, x, y); });
        };
    }
};

TEST_P(WinboxEditorScriptTest, CompileAndRunPrintTheirOutcome)
{
    if (width < 640) GTEST_SKIP() << "the console window is wider than the screen";
    const char *good = "main:\n  zu_wextools_print \"string::main ran\"\n  end 1\n";
    const char *bad = "main:\n  for x\n";
    const struct {
        const char *source;
        int key;
        // The newest console lines expected, oldest first. F10 only compiles; F5 compiles and then
        // runs, so the faulty source stops at "Errors found." with either key and never prints
        // "Executing...".
        std::vector<std::string> tail;
    } cases[] = {
        {bad, F10, {"Errors found."}},
        {good, F10, {"Operations done."}},
        {good, F5, {"Executing...", "main ran", "Operations done."}},
        {bad, F5, {"Errors found."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.source) + " key " + std::to_string(c.key));
        zu_twbtexteditor *d = zu_winbox_texteditorcreatefrombuffer(c.source, (int)strlen(c.source));
        editor a(d);
        // Counted before the command, as the test only asks that the number be the same
        // afterwards.
        int files = ptr_tfileglobal.nbfilememory;
        // Must be queued before the key is sent: the command shows the console window itself and
        // needs this step to close it.
        closeconsole(c.tail.back());
        a.key(c.key);
        settle();
        std::vector<std::string> last = zu_test_consollines((int)c.tail.size());
        EXPECT_EQ(last, c.tail);
        EXPECT_FALSE(starved());
        // The memory files are gone again, the document unchanged.
        EXPECT_EQ(ptr_tfileglobal.nbfilememory, files);
        EXPECT_EQ(zu_winbox_texteditorcmp(a.e.document, d), 0);
    }
    // Link packs the class into the chosen file.
    editor l(zu_winbox_texteditorcreatefrombuffer(good, (int)strlen(good)));
    zu_winbox_pushanswer("prog.wxz");
    l.menu("Wex", "Link");
    zu_twex *c = zu_wextools_loadwex("prog.wxz");
    ASSERT_NE(c, nullptr);
    // Running the linked file from "main" shows that it holds the whole program: the 1 read below
    // comes from its "end 1".
    EXPECT_EQ(zu_wex_execute(c, zu_wex_getlabeladress(c, "main"), 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 1);
    zu_wex_freelink(c);
}

// Every test runs once for each screen size in the list. The tests belong to the fixture they
// name, so those of the first suite aren't repeated by the second, although its fixture derives
// from the first.
INSTANTIATE_TEST_SUITE_P(Screens, WinboxEditorCommandsTest, ZU_WINBOX_TEST_SIZES);
INSTANTIATE_TEST_SUITE_P(Screens, WinboxEditorScriptTest, ZU_WINBOX_TEST_SIZES);

} // namespace
