// Source lines and the field splitter: the rules every line of Wex source,
// the command line and the text forms of fields are cut by.
#include "zu_test.h"

#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_str.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using WexSourceTest = ZuDriverTest;

// One reading of one field. The field text is compared only when the code is not negative.
struct fieldcase {
    const char *line;
    // Field 0 is the instruction name, operands start at 1.
    int n;
    const char *field;
    // The character that stood before the field: 32 for a blank, 44 for a comma, 0 when the field
    // opens the line. A quoted field adds 128, so 160 is 32 + 128 and 172 is 44 + 128. -1 means
    // there is no such field.
    int code;
};

TEST(WexFieldTest, SplitsFieldsWithTheirSeparatorCodes)
{
    // In the call form the opening parenthesis counts as a blank, but only when it touches the
    // name: "print(1,2)" gives "2", while "print (1, 2)" is read as the plain form and gives "2)".
    // Text after the closing parenthesis, or none closing it, voids the operands. An empty operand
    // is missing unless it is quoted, as in "f(a, '')".
    static const fieldcase cases[] = {
        {"mov $d0, 5", 0, "mov", 0},
        {"mov $d0, 5", 1, "$d0", 32},
        {"mov $d0, 5", 2, "5", 44},
        {"mov $d0, 5", 3, "", -1},
        {"mov   $d0 ,  5", 1, "$d0", 32},
        {"mov   $d0 ,  5", 2, "5", 44},
        {"mov,a,b", 1, "a", 44},
        {" a b", 0, "a", 32},
        {", a", 0, "", -1},
        {"a  , , b", 1, "b", 44},
        {"a  , , b", 2, "", -1},
        {"a b c", 1, "bc", 32}, // blanks inside an operand are dropped
        // Quotes: kept blanks, doubled quotes, the other quote is ordinary.
        {"push 'hello world', 2", 1, "hello world", 160},
        {"push 'hello world', 2", 2, "2", 44},
        {"x \"a\"\"b\" c", 1, "a\"bc", 160},
        {"x \"a\"\"b\" c", 2, "c", 32},
        {"x 'it\"s'", 1, "it\"s", 160},
        {"x \"a;b\" ;c", 1, "a;b", 160},
        {"x \"open", 1, "open", -1},
        // Comments end the line outside quotes.
        {"a b ; c", 1, "b", 32},
        {"a b ; c", 2, "", -1},
        {"a b # c", 2, "", -1},
        {"a b // c", 2, "", -1},
        {"a b /* c", 2, "", -1},
        {"a x/y", 1, "x/y", 32},
        // Call form.
        {"print(1,2)", 0, "print", 0},
        {"print(1,2)", 1, "1", 32},
        {"print(1,2)", 2, "2", 44},
        {"f(g(a), b)", 1, "g(a)", 32},
        {"f(g(a), b)", 2, "b", 44},
        {"print (1, 2)", 2, "2)", 44},
        {"f()", 1, "", -1},
        {"f(a", 1, "", -1},
        {"f(a)x", 1, "", -1},
        {"f(\"\")", 1, "", 160},
        {"f(a,)", 1, "a", 32},
        {"f(a,)", 2, "", -1},
        {"f(a, '')", 2, "", 172},
        {"(a)", 0, "", -1},
    };
    for (const fieldcase &c : cases) {
        tstr field = "junk";
        int code = zu_wex_getfield(field, c.line, c.n);
        EXPECT_EQ(code, c.code) << "line «" << c.line << "» field " << c.n;
        // With -1 the buffer may still hold text: an unclosed quote such as "open" is copied
        // although the field is refused.
        if (c.code >= 0) {
            EXPECT_STREQ(field, c.field) << "line «" << c.line << "» field " << c.n;
        }
    }
}

// The splitter keeps the fields of the lines it split last: a buffer
// rewritten in place, lines taken by turns and lines of more fields than it
// keeps must still give what the line itself holds.
TEST(WexFieldTest, RepeatedReadsFollowTheLineAsItIsNow)
{
    tstr line, field;
    zu_str_copy(line, "mov a, b");
    EXPECT_EQ(zu_wex_getfield(field, line, 2), 44);
    EXPECT_STREQ(field, "b");
    // The buffer keeps its address while its text changes, so fields remembered by address alone
    // would still give "b".
    zu_str_copy(line, "add c, d");
    EXPECT_EQ(zu_wex_getfield(field, line, 2), 44);
    EXPECT_STREQ(field, "d");
    // Index 4 is the "c" of "add c, d". Address and length both stay the same here, so only
    // comparing the characters can show the change.
    line[4] = 'x'; // same length, one character changed
    EXPECT_EQ(zu_wex_getfield(field, line, 1), 32);
    EXPECT_STREQ(field, "x");
    EXPECT_EQ(zu_wex_compilecheckinstruction(line, 2), 0);
    zu_str_copy(line, "add c");
    // The check must follow the buffer too: the line now has one operand where it had two a moment
    // ago.
    EXPECT_EQ(zu_wex_compilecheckinstruction(line, 2), -1);

    // Fields asked out of order, across more lines than are kept at once.
    const char *lines[] = {"a b, c", "d(e, f)", "g 'h i', j", "k l", "m n, o, p", "q"};
    // Expected fields of each line above, by number; an empty string stands for a field the line
    // does not have.
    const char *want[][4] = {{"a", "b", "c", ""}, {"d", "e", "f", ""},  {"g", "h i", "j", ""},
                             {"k", "l", "", ""},  {"m", "n", "o", "p"}, {"q", "", "", ""}};
    for (int round = 0; round < 3; round++)
        for (int n = 3; n >= 0; n--)
            for (int i = 0; i < 6; i++) {
                // The middle round takes the lines backwards, so the line that was split longest
                // ago keeps changing. Fields are asked from the last to the first, so an answer
                // cannot rely on the earlier fields having just been read.
                int k = round == 1 ? 5 - i : i;
                zu_wex_getfield(field, lines[k], n);
                EXPECT_STREQ(field, want[k][n]) << lines[k] << " field " << n;
            }

    // More fields than the splitter keeps for one line (within 511
    // characters: field i is letter i % 26).
    std::string many = "f a";
    // Pass i appends operand i + 1, since "a" is already operand 1. Operand 180 comes from i =
    // 179, and 179 % 26 = 23 is "x"; operand 3 comes from i = 2, "c". The line is 3 + 199 * 2 =
    // 401 characters long.
    for (int i = 1; i < 200; i++)
        many += std::string(",") + (char)('a' + i % 26);
    EXPECT_EQ(zu_wex_compilegetnbparaminstruction(many.c_str()), 200);
    EXPECT_EQ(zu_wex_compilecheckinstruction(many.c_str(), 200), 0);
    EXPECT_EQ(zu_wex_getfield(field, many.c_str(), 180), 44);
    EXPECT_STREQ(field, "x");
    // Going back to a low field after a high one must work just as well.
    EXPECT_EQ(zu_wex_getfield(field, many.c_str(), 3), 44);
    EXPECT_STREQ(field, "c");
    EXPECT_EQ(zu_wex_getfield(field, many.c_str(), 201), -1);
}

TEST(WexFieldTest, FieldsAreCutAtOneString)
{
    std::string line = "k \"" + std::string(700, 'q') + "\" z";
    tstr field;
    // The line itself is read as its first 511 characters: the quote stays open.
    EXPECT_EQ(zu_wex_getfield(field, line.c_str(), 1), -1);
    // The name, the blank and the opening quote take 3 of the 511 characters, which leaves 508.
    EXPECT_EQ(strlen(field), 508u);
    tstr shortline;
    // The copy into a tstr cuts the text at 511 characters, 2 of them before the field, so 509
    // remain. Without a quote left open the field is valid.
    zu_str_copy(shortline, ("k " + std::string(600, 'w')).c_str());
    EXPECT_EQ(zu_wex_getfield(field, shortline, 1), 32);
    EXPECT_EQ(strlen(field), 509u);
}

TEST(WexFieldTest, SixteenBitSplitterTakesHashAsText)
{
    tunicode line, field;
    zu_str_convertunicode(line, "a #b, c");
    EXPECT_EQ(zu_wex_unicodegetfield(field, line, 1), 32);
    tunicode expect;
    zu_str_convertunicode(expect, "#b");
    // Six bytes are three 16-bit units: "#", "b" and the closing zero, so the field's end is
    // checked as well.
    EXPECT_EQ(memcmp(field, expect, 6), 0);
    EXPECT_EQ(zu_wex_unicodegetfield(field, line, 2), 44);
    tstr narrow;
    // The narrow splitter reads the same line differently: "#" starts a comment there, so field 1
    // does not exist.
    EXPECT_EQ(zu_wex_getfield(narrow, "a #b, c", 1), -1);
}

TEST(WexFieldTest, CountsAndChecksOperands)
{
    EXPECT_EQ(zu_wex_compilegetnbparaminstruction(""), 0);
    EXPECT_EQ(zu_wex_compilegetnbparaminstruction("   ; comment"), 0);
    EXPECT_EQ(zu_wex_compilegetnbparaminstruction("end"), 0);
    EXPECT_EQ(zu_wex_compilegetnbparaminstruction("mov $d0, 5"), 2);
    EXPECT_EQ(zu_wex_compilegetnbparaminstruction("print(1, 2, 3)"), 3);
    // The first operand has to be set off by a blank or a parenthesis. A comma right after the
    // name makes the line malformed, which is reported as -1 and not as a count.
    EXPECT_EQ(zu_wex_compilegetnbparaminstruction("mov,a,b"), -1);
    EXPECT_EQ(zu_wex_compilegetnbparaminstruction("mov a b"), 1); // one operand "ab"

    EXPECT_EQ(zu_wex_compilecheckinstruction("goto x", 1), 0);
    EXPECT_EQ(zu_wex_compilecheckinstruction("goto x, y", 1), -1);
    EXPECT_EQ(zu_wex_compilecheckinstruction("goto", 1), -1);
    EXPECT_EQ(zu_wex_compilecheckinstruction("goto,x", 1), -1);
    EXPECT_EQ(zu_wex_compilecheckinstruction("ret", 0), 0);
    EXPECT_EQ(zu_wex_compilecheckinstruction("ret 1", 0), -1);
    // An empty line counts 0 operands but fails this check, because there is no instruction to
    // have them.
    EXPECT_EQ(zu_wex_compilecheckinstruction("", 0), -1);
}

// Every line a reader delivers from the buffer, with the position after it.
std::vector<std::pair<std::string, int>> readall(const char *data, int size,
                                                 int (*reader)(const void *, int, char *, int32_t *))
{
    std::vector<std::pair<std::string, int>> out;
    int32_t position = 0;
    tstr line;
    // The reader moves the position itself, and the next call starts from there; any result but 0
    // ends the loop.
    while (reader(data, size, line, &position) == 0)
        out.emplace_back(line, position);
    // The failing call must also empty the buffer, so a caller that ignores the result does not
    // process the last line twice.
    EXPECT_STREQ(line, "");
    return out;
}

TEST(WexLineTest, RawMemoryLinesDropCarriageReturnsAndTabs)
{
    const char data[] = "p\tq\r\nr";
    // Size 6 leaves out the closing NUL. The first line ends behind the newline, at 5, and the
    // last one needs no newline and ends at the size, 6.
    auto lines = readall(data, 6, zu_wex_readvirtualrawline);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::make_pair(std::string("p q"), 5));
    EXPECT_EQ(lines[1], std::make_pair(std::string("r"), 6));

    // Comments stay in raw lines; NULs are dropped.
    const char data2[] = "a ; b\n\0c\n\n";
    lines = readall(data2, 10, zu_wex_readvirtualrawline);
    // The ten bytes hold three newlines and so three lines, the last one empty. The newline at the
    // very end does not open a fourth.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].first, "a ; b");
    EXPECT_EQ(lines[1].first, "c");
    EXPECT_EQ(lines[2].first, "");

    // A position beyond the size or below zero is refused instead of being used as an offset into
    // the data.
    int32_t position = 7;
    tstr line;
    EXPECT_EQ(zu_wex_readvirtualrawline(data, 6, line, &position), -1);
    position = -1;
    EXPECT_EQ(zu_wex_readvirtualrawline(data, 6, line, &position), -1);
}

TEST(WexLineTest, LongLinesComeInPieces)
{
    std::string text(600, 'x');
    text += "\nend";
    auto lines = readall(text.c_str(), (int)text.size(), zu_wex_readvirtualrawline);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].first.size(), 511u);
    // A piece ends at 511 characters, what a tstr holds beside its closing zero, and the position
    // stands right there. The next piece takes the other 600 - 511 = 89, so nothing is lost
    // between them.
    EXPECT_EQ(lines[0].second, 511);
    EXPECT_EQ(lines[1].first.size(), 89u);
    EXPECT_EQ(lines[2].first, "end");
}

TEST(WexLineTest, MemoryLinesCutOnlySemicolonComments)
{
    // Only ";" outside quotes cuts here, and the blank before it stays. A carriage return ends the
    // text too: "gone" is skipped up to the newline and does not become a line of its own.
    const char data[] = "a // b\na # b\nx 'a;b' ; c\nk\rgone\n";
    auto lines = readall(data, (int)strlen(data), zu_wex_readvirtualline);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].first, "a // b");
    EXPECT_EQ(lines[1].first, "a # b");
    EXPECT_EQ(lines[2].first, "x 'a;b' ");
    EXPECT_EQ(lines[3].first, "k");
}

TEST(WexLineTest, SixteenBitMemoryLinesCountBytes)
{
    const uint16_t data[] = {'a', '\t', 'b', ';', 'c', 10, 'd'};
    tunicode line;
    int32_t position = 0;
    EXPECT_EQ(zu_wex_unicodereadvirtualline(data, (int)sizeof data, line, &position), 0);
    // Positions are bytes, not units: the newline is the sixth unit, so the next line starts at 6
    // * 2 = 12. The cut comment is passed over as well.
    EXPECT_EQ(position, 12);
    EXPECT_EQ(line[0], 'a');
    EXPECT_EQ(line[1], ' ');
    EXPECT_EQ(line[2], 'b');
    EXPECT_EQ(line[3], 0);
    EXPECT_EQ(zu_wex_unicodereadvirtualrawline(data, (int)sizeof data, line, &position), 0);
    EXPECT_EQ(position, 14);
    EXPECT_EQ(line[0], 'd');
    EXPECT_EQ(line[1], 0);
    // The seven units are used up at byte 14, so nothing is left to read.
    EXPECT_EQ(zu_wex_unicodereadvirtualrawline(data, (int)sizeof data, line, &position), -1);
    // An odd size ends at the last whole unit.
    position = 12;
    EXPECT_EQ(zu_wex_unicodereadvirtualrawline(data, 13, line, &position), -1);
}

TEST_F(WexSourceTest, DocumentLinesLoseEveryKindOfComment)
{
    // Removing a block comment leaves the blanks on both sides, hence two in "a  c". Comment marks
    // inside quotes and a single slash are ordinary text.
    static const struct {
        const char *text;
        const char *line;
    } cases[] = {
        {"mov a, b ; c", "mov a, b "},
        {"a /* b */ c", "a  c"},
        {"a # b", "a "},
        {"a 'x;y' ;z", "a 'x;y' "},
        {"a // b", "a "},
        {"a \"//\" b", "a \"//\" b"},
        {"a\tb", "a b"},
        {"a / b", "a / b"},
    };
    zu_twbtexteditor *doc = zu_winbox_texteditornew();
    for (const auto &c : cases)
        zu_winbox_texteditorinsertline(doc, c.text, -1, -1, -1);
    tstr line;
    int32_t index = 0;
    for (const auto &c : cases) {
        // Here the position is a line number of the document, so it grows by 1 a call, not by the
        // length of the text.
        ASSERT_EQ(zu_wex_readwbtexteditorline(doc, line, &index), 0);
        EXPECT_STREQ(line, c.line) << c.text;
    }
    EXPECT_EQ(index, 8);
    // At the end the index stays where it is, so asking again gives the same answer.
    EXPECT_EQ(zu_wex_readwbtexteditorline(doc, line, &index), -1);
    EXPECT_EQ(index, 8);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(zu_wex_readwbtexteditorline(nullptr, line, &index), -1);
    zu_winbox_texteditorfree(doc);
}

// Every line a file reader delivers from a memory file holding the bytes.
template <typename C>
std::vector<std::basic_string<C>> readfile(const void *data, int size, int (*reader)(int, int, C *, int32_t *),
                                           std::vector<int> *positions = nullptr)
{
    zu_filememory_directinstall("lines.txt", data, size);
    int h = -1;
    zu_file_open("lines.txt", &h, 1);
    std::vector<std::basic_string<C>> out;
    int32_t position = 0;
    // Room for 512 units of either width, the closing zero included.
    C line[512];
    while (reader(h, size, line, &position) == 0) {
        out.emplace_back(line);
        if (positions != nullptr) positions->push_back(position);
    }
    EXPECT_EQ(line[0], 0);
    // The handle is closed while its memory file still exists; the name is then free for the next
    // call.
    zu_file_close(h);
    zu_filememory_uninstall("lines.txt");
    return out;
}

TEST_F(WexSourceTest, FileLinesRawAndWithoutComments)
{
    std::vector<int> positions;
    const char raw[] = "p\tq\r\nr";
    auto lines = readfile(raw, 6, zu_wex_readrawline, &positions);
    EXPECT_EQ(lines, (std::vector<std::string>{"p q", "r"}));
    EXPECT_EQ(positions, (std::vector<int>{5, 6}));

    const char source[] = "mov a, b ; c\na /* b */ c\na # b\na 'x;y' ;z\nk\rgone\n";
    // The file reader drops "#" and block comments, which the memory reader keeps; the same text
    // can thus give different lines depending on where it is read from.
    lines = readfile(source, (int)strlen(source), zu_wex_readline);
    EXPECT_EQ(lines, (std::vector<std::string>{"mov a, b ", "a  c", "a ", "a 'x;y' ", "k"}));
    lines = readfile(source, (int)strlen(source), zu_wex_readrawline);
    // The raw reader leaves the comment in place, so the lines still match one for one.
    EXPECT_EQ(lines[2], "a # b");

    const uint16_t wide[] = {'a', ' ', '#', ' ', 'b', 10, 'c', ';', 'd', 13, 10, 'e', '\t', 'f'};
    // The 16-bit reader cuts at ";" but takes "#" as text, like the 16-bit splitter.
    auto units = readfile(wide, (int)sizeof wide, zu_wex_unicodereadline);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0], (std::basic_string<uint16_t>{'a', ' ', '#', ' ', 'b'}));
    EXPECT_EQ(units[1], (std::basic_string<uint16_t>{'c'}));
    EXPECT_EQ(units[2], (std::basic_string<uint16_t>{'e', ' ', 'f'}));
    // An odd byte at the end is not a unit.
    positions.clear();
    units = readfile(wide, (int)sizeof wide - 1, zu_wex_unicodereadrawline, &positions);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[2], (std::basic_string<uint16_t>{'e', ' '}));
    // Of the 28 bytes 27 are offered. The last whole unit ends at 26, so the "f" is not delivered
    // and the position does not move over the odd byte.
    EXPECT_EQ(positions.back(), 26);
}

TEST_F(WexSourceTest, FileReadErrorEndsReading)
{
    const char data[] = "one\ntwo\n";
    zu_filememory_directinstall("gone.txt", data, 8);
    int h = -1;
    zu_file_open("gone.txt", &h, 1);
    tstr line;
    int32_t position = 0;
    EXPECT_EQ(zu_wex_readline(h, 8, line, &position), 0);
    EXPECT_EQ(position, 4);
    // Takes the file away under the open handle, so the next read fails in the middle of the text
    // rather than at its end.
    zu_filememory_uninstall("gone.txt");
    EXPECT_EQ(zu_wex_readline(h, 8, line, &position), -1);
    EXPECT_STREQ(line, "");
    // A failed read leaves the position at the start of "two", where the last good read put it.
    EXPECT_EQ(position, 4);
    zu_file_close(h);
    position = 0;
    EXPECT_EQ(zu_wex_readrawline(-1, 8, line, &position), -1);
    EXPECT_EQ(position, 0);
}

// What the compiler's reader gave for one call.
struct readline {
    std::string text;
    // 0 for the first statement of a source line, 1 for a later statement of that line or for a
    // macro instruction.
    int result;
};

std::vector<readline> compileread(zu_twbtexteditor *doc)
{
    std::vector<readline> out;
    tstr line;
    int32_t index = 0;
    // Both 0 and 1 deliver a statement; only a negative result ends the document.
    for (int r; (r = zu_wex_compilereadvirtualline(doc, line, &index)) >= 0;)
        out.push_back({line, r});
    return out;
}

// Appends the lines in the order given. The caller frees the document.
zu_twbtexteditor *document(std::initializer_list<const char *> lines)
{
    zu_twbtexteditor *doc = zu_winbox_texteditornew();
    for (const char *l : lines)
        zu_winbox_texteditorinsertline(doc, l, -1, -1, -1);
    return doc;
}

// Comparing two vectors of readings needs this equality, and the operator below lets a failed
// comparison print them legibly.
bool operator==(const readline &a, const readline &b) { return a.text == b.text && a.result == b.result; }
std::ostream &operator<<(std::ostream &o, const readline &l) { return o << "«" << l.text << "» " << l.result; }

TEST_F(WexSourceTest, CompilerReaderSplitsStatementsAndLabels)
{
    zu_twbtexteditor *doc =
        document({"x: y: z", "a::b c", "print 'x:y'", "label1:", "a = 1 : b = 2 : d = 3", ":start",
                  "::", "q ; never: read", "s \"a;b\" : t", "goto const::label@3", "m::n:o", "p:::q", "'a:b'::c"});
    // A single colon separates statements, but "::" and ":::" belong to names: "m::n:o" is cut
    // only before "o". A colon that ends the line makes a label, so "label1:" becomes "label
    // label1", while a leading one is dropped. Quotes protect colons, and a comment hides those
    // behind it.
    std::vector<readline> want = {{"x", 0},          {" y", 1},          {" z", 1},
                                  {"a::b c", 0},     {"print 'x:y'", 0}, {"label label1", 0},
                                  {"a = 1 ", 0},     {" b = 2 ", 1},     {" d = 3", 1},
                                  {"start", 0},      {"::", 0},          {"q ", 0},
                                  {"s \"a;b\" ", 0}, {" t", 1},          {"goto const::label@3", 0},
                                  {"m::n", 0},       {"o", 1},           {"p:::q", 0},
                                  {"'a:b'::c", 0}};
    EXPECT_EQ(compileread(doc), want);
    // Reading to the end must leave no instruction waiting, or it would turn up in the next
    // document read.
    EXPECT_EQ(ptr_twexcontainer.compiler.nbmacro, 0);
    zu_winbox_texteditorfree(doc);
}

TEST_F(WexSourceTest, MacroInstructionsComeFirstMostRecentFirst)
{
    tstr line = "unchanged";
    EXPECT_EQ(zu_wex_compilepopmacroinstruction(line), -1);
    // Popping from an empty stack does not touch the caller's line, unlike the readers, which
    // empty it.
    EXPECT_STREQ(line, "unchanged");
    zu_wex_compilepushmacroinstruction("A");
    zu_wex_compilepushmacroinstruction("B: C ; comment: D");
    zu_twbtexteditor *doc = document({"source"});
    // The last instruction pushed is read first, and it is split like a source line: "B", then " C
    // ", with the comment and its colon gone. "A" follows, and the document starts only when the
    // stack is empty.
    std::vector<readline> want = {{"B", 1}, {" C ", 1}, {"A", 1}, {"source", 0}};
    EXPECT_EQ(compileread(doc), want);
    zu_winbox_texteditorfree(doc);
}

TEST_F(WexSourceTest, StringBlocksAreReadAsWritten)
{
    zu_twbtexteditor *doc = document({"text ; with: colons:", "\tand tabs"});
    // Inside a string block, separators, comments and even tabs are content, so lines pass through
    // unsplit and always give 0.
    ptr_twexcontainer.compiler.stringblockdepth = 1;
    std::vector<readline> want = {{"text ; with: colons:", 0}, {"\tand tabs", 0}};
    EXPECT_EQ(compileread(doc), want);
    // The depth is part of the shared compiler state; left at 1, later reads would go on taking
    // lines as they stand.
    ptr_twexcontainer.compiler.stringblockdepth = 0;
    zu_winbox_texteditorfree(doc);
}

TEST_F(WexSourceTest, ScriptBindingsOfTheSplitterAndReaders)
{
    char *field = static_cast<char *>(zu_mem_clearalloc(ZU_STRSIZE));
    zu_twex *c = zu_testcall("game", "zu_wex_getfield",
                             {zu_testpointer(field), zu_teststring("string::push 'a b', 2"), zu_testint(1)});
    zu_wex_ginstall(c);
    zu_wex_callengine(c, 0);
    // The literal loses its "string::" prefix before the call, so field 1 of the line is the
    // quoted text: 32 + 128.
    EXPECT_EQ(zu_wex_getvariabledresult(), 160);
    EXPECT_STREQ(field, "a b");
    zu_wex_free(c);

    static const char data[] = "one\ntwo";
    c = zu_testcall("game", "zu_wex_readvirtualrawline",
                    {zu_testpointer(data), zu_testint(7), zu_testpointer(field), zu_testregister('d', 9)});
    zu_wex_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    EXPECT_STREQ(field, "one");
    // Register $d9 has index 3 * 9. The reader wrote 4 into it, the offset behind "one" and its
    // newline.
    EXPECT_EQ(zu_testregistervalue(3 * 9), 4u);
    // The register keeps its value between runs, so running the same call again continues at 4 and
    // then stops at 7, the size.
    zu_wex_callengine(c, 0);
    EXPECT_STREQ(field, "two");
    EXPECT_EQ(zu_testregistervalue(3 * 9), 7u);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), -1);
    zu_wex_free(c);

    c = zu_testcall("nobuffer", "zu_wex_getfield",
                    {zu_testpointer(nullptr), zu_teststring("string::a"), zu_testint(0)});
    zu_wex_ginstall(c);
    zu_wex_callengine(c, 0);
    // A null field buffer is refused with -1, and the report names the calling class.
    EXPECT_EQ(zu_wex_getvariabledresult(), -1);
    EXPECT_EQ(zu_test_consollines(5)[1], "  Error WEX namespace:\"nobuffer\"");
    zu_wex_free(c);
    zu_mem_dealloc(field);
}

} // namespace
