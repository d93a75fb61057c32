// Text documents: lines with colour and picture index, copies, packing in
// place.
#include "zu_test.h"
#include "zu_testchunk.h"

#include "zu_bitmap.h"
#include "zu_mem.h"

#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_grapheditor.h"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using TextDocumentTest = ZuDriverTest;

// Returns a copy, so the result stays valid after the document is edited or freed. A missing line
// gives "<null>", which lets a failed read show up in a comparison instead of building a string
// from a null pointer. Reading through getline also turns a packed document back into plain lines.
std::string lineof(zu_twbtexteditor *d, int i)
{
    char *text = nullptr;
    zu_winbox_texteditorgetline(d, &text, nullptr, nullptr, i);
    return text == nullptr ? std::string("<null>") : std::string(text);
}

TEST_F(TextDocumentTest, LinesInsertAtTheirPlace)
{
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    EXPECT_EQ(zu_winbox_texteditorgetnbline(d), 0);
    // The arguments after the text are colour, picture index and position; position -1 appends.
    // The calls build "b", then "bd", then "abd" from position 0, then "abcd" from position 2.
    zu_winbox_texteditorinsertline(d, "b", 0xF800, -1, -1);
    zu_winbox_texteditorinsertline(d, "d", 5, 0, 1); // line count: appends
    zu_winbox_texteditorinsertline(d, "a", -1, -1, 0);
    zu_winbox_texteditorinsertline(d, "c", -1, -1, 2);
    // With four lines the last valid position is 4, the append position, so 5 is refused. Of the
    // negative positions tried here, -1 appends and -2 is refused.
    zu_winbox_texteditorinsertline(d, "never", -1, -1, 5);
    zu_winbox_texteditorinsertline(d, "never", -1, -1, -2);
    ASSERT_EQ(zu_winbox_texteditorgetnbline(d), 4);
    EXPECT_EQ(lineof(d, 0) + lineof(d, 1) + lineof(d, 2) + lineof(d, 3), "abcd");

    char *text = nullptr;
    int32_t color = 0, picture = 0;
    zu_winbox_texteditorgetline(d, &text, &color, &picture, 1);
    EXPECT_EQ(color, 0xF800);
    EXPECT_EQ(picture, -1);
    zu_winbox_texteditorgetline(d, &text, &color, &picture, 3);
    EXPECT_EQ(color, 5);
    EXPECT_EQ(picture, -1); // no picture 0 in this document
    // The text is the line's own cell.
    strcpy(text, "D");
    EXPECT_EQ(lineof(d, 3), "D");

    // Index 4 is one past the last line. The outputs still hold "D", 5 and -1 from the read
    // before, so this checks that a failed read resets all three of them rather than leaving old
    // values.
    zu_winbox_texteditorgetline(d, &text, &color, &picture, 4);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(color, 0);
    EXPECT_EQ(picture, 0);
    zu_winbox_texteditorgetline(nullptr, &text, nullptr, nullptr, 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(zu_winbox_texteditorgetnbline(nullptr), 0);

    // A line has 512 bytes including its terminator, so 600 characters are cut to the first 511.
    std::string longline(600, 'x');
    zu_winbox_texteditorinsertline(d, longline.c_str(), -1, -1, -1);
    EXPECT_EQ(lineof(d, 4), longline.substr(0, 511));
    zu_winbox_texteditorfree(d);
    zu_winbox_texteditorfree(nullptr);
}

// A read terminates the line it hands out, even one whose every byte was
// written through an earlier pointer, and leaves the other lines as they are.
TEST_F(TextDocumentTest, ReadLinesAreAlwaysTerminated)
{
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    for (const char *line : {"first", "second", "third"})
        zu_winbox_texteditorinsertline(d, line, -1, -1, -1);
    char *text = nullptr;
    zu_winbox_texteditorgetline(d, &text, nullptr, nullptr, 1);
    // This overwrites the whole cell, terminator included. Cells lie next to each other, so
    // without the terminator written by the next read the text would run on into "third". That
    // read gives up the last byte, leaving ZU_STRSIZE - 1 characters.
    memset(text, 'x', ZU_STRSIZE);
    EXPECT_EQ(lineof(d, 0), "first");
    EXPECT_EQ(lineof(d, 1), std::string(ZU_STRSIZE - 1, 'x'));
    EXPECT_EQ(lineof(d, 2), "third");
    zu_winbox_texteditorfree(d);
}

TEST_F(TextDocumentTest, CopiesAreDeep)
{
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    zu_winbox_texteditorsetname(d, "notes");
    zu_winbox_texteditorinsertline(d, "one", 1, -1, -1);
    zu_winbox_texteditorinsertline(d, "two", 2, -1, -1);
    zu_twbtexteditor *c = zu_winbox_texteditorcopy(d);
    EXPECT_STREQ(zu_winbox_texteditorgetname(c), "notes");
    // The name sits at the very start of the structure, so its address equals that of the
    // document. For the copy it must be the copy's own address, not that of the source.
    EXPECT_EQ(zu_winbox_texteditorgetname(c), reinterpret_cast<char *>(c));
    ASSERT_EQ(zu_winbox_texteditorgetnbline(c), 2);
    char *text = nullptr;
    zu_winbox_texteditorgetline(c, &text, nullptr, nullptr, 0);
    strcpy(text, "changed");
    EXPECT_EQ(lineof(d, 0), "one");
    int32_t color = 0;
    // Each output may be null when the caller does not want it; here only the colour is asked for.
    zu_winbox_texteditorgetline(c, nullptr, &color, nullptr, 1);
    EXPECT_EQ(color, 2);
    EXPECT_EQ(zu_winbox_texteditorcopy(nullptr), nullptr);
    zu_winbox_texteditorfree(c);
    zu_winbox_texteditorfree(d);
}

TEST_F(TextDocumentTest, PackedDocumentsUnpackOnAccess)
{
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    zu_winbox_texteditorcrunch(d, 3);
    EXPECT_EQ(d->pack, 0); // nothing to pack
    for (int i = 0; i < 50; i++) {
        std::string text = "line " + std::to_string(i);
        zu_winbox_texteditorinsertline(d, text.c_str(), i * 7, -1, -1);
    }
    // Leftovers after a line's end are cleared before packing.
    char *text = nullptr;
    zu_winbox_texteditorgetline(d, &text, nullptr, nullptr, 3);
    strcpy(text, "a much longer text");
    text[0] = 0;
    strcpy(text, "line 3");
    // Each round starts from plain lines, because the reads at the end of the round before have
    // unpacked the document. The methods are therefore tested one at a time, not on top of each
    // other.
    for (int method = 1; method <= 5; method++) {
        zu_winbox_texteditorcrunch(d, method);
        EXPECT_EQ(d->pack, method);
        EXPECT_LT(d->linesize, 50 * 512);
        EXPECT_EQ(zu_winbox_texteditorgetnbline(d), 50);
        // Any line access brings the document back to plain lines.
        int32_t color = 0;
        zu_winbox_texteditorgetline(d, &text, &color, nullptr, 49);
        EXPECT_EQ(d->pack, 0);
        EXPECT_EQ(d->linesize, 50 * 512);
        EXPECT_STREQ(text, "line 49");
        EXPECT_EQ(color, 49 * 7);
        zu_winbox_texteditorgetline(d, &text, nullptr, nullptr, 3);
        EXPECT_STREQ(text, "line 3");
        for (int k = 7; k < 512; k++)
            ASSERT_EQ(text[k], 0) << "method " << method << " byte " << k;
    }
    zu_winbox_texteditorcrunch(d, 9); // not a byte method: nothing
    EXPECT_EQ(d->pack, 0);
    zu_winbox_texteditorcrunch(d, 2);
    // Copying a packed document also unpacks the source, so a caller that wants the source packed
    // must crunch it again.
    zu_twbtexteditor *c = zu_winbox_texteditorcopy(d);
    EXPECT_EQ(d->pack, 0);
    EXPECT_EQ(lineof(c, 10), "line 10");
    zu_winbox_texteditorcrunch(c, 5);
    // An insert into a packed document has to unpack it first. The old first line then moves to
    // index 1, and the two texts joined read "newline 0".
    zu_winbox_texteditorinsertline(c, "new", -1, -1, 0);
    EXPECT_EQ(lineof(c, 0) + lineof(c, 1), "newline 0");
    zu_winbox_texteditorfree(c);
    zu_winbox_texteditorcrunch(d, 4);
    zu_winbox_texteditorfree(d); // a packed document frees its blocks
}

using namespace zu_testchunk;

// Runs the document loader over a chunk held in memory. The result is null when the loader refuses
// the chunk or the chunk is empty; otherwise the caller must free it.
zu_twbtexteditor *loaddoc(const bytes &b)
{
    return readback(b, [](int h, int size) { return zu_winbox_texteditorloadchunck(h, size, 0); });
}

// Collects the bytes the document writes as a chunk. Saving does not unpack: a packed document
// gives packed bytes, so reading a line before the save changes the result.
bytes savedoc(zu_twbtexteditor *d)
{
    return written([d](int h) { zu_winbox_texteditorsavechunck(d, h); });
}

// Lines as one string, "|" between them.
std::string textof(zu_twbtexteditor *d)
{
    // An empty document and one holding a single empty line both give "", so callers that must
    // tell them apart also check the line count or the colours.
    std::string all;
    for (int i = 0; i < zu_winbox_texteditorgetnbline(d); i++)
        all += (i ? "|" : "") + lineof(d, i);
    return all;
}

// Each line's colour is its starting index and its picture is -1. After an edit the colours thus
// tell which original line ended up where. The caller frees the document.
zu_twbtexteditor *docof(std::initializer_list<const char *> lines)
{
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    int i = 0;
    for (const char *l : lines)
        zu_winbox_texteditorinsertline(d, l, i++, -1, -1);
    return d;
}

TEST_F(TextDocumentTest, LineAndBlockEditsKeepLinesAndAttributesTogether)
{
    // One edit on the lines a, b, c with colours 0, 1, 2, and the texts and colours expected
    // afterwards.
    struct tcase {
        const char *what;
        void (*edit)(zu_twbtexteditor *);
        const char *text;
        std::vector<int> colors;
    };
    const tcase cases[] = {
        {"set", [](zu_twbtexteditor *d) { zu_winbox_texteditorsetline(d, "B", 9, -1, 1); }, "a|B|c", {0, 9, 2}},
        {"set past end",
         [](zu_twbtexteditor *d) { zu_winbox_texteditorsetline(d, "x", 9, -1, 3); },
         "a|b|c",
         {0, 1, 2}},
        {"delete", [](zu_twbtexteditor *d) { zu_winbox_texteditordeleteline(d, 0); }, "b|c", {1, 2}},
        {"delete past end", [](zu_twbtexteditor *d) { zu_winbox_texteditordeleteline(d, 3); }, "a|b|c", {0, 1, 2}},
        {"insert block",
         [](zu_twbtexteditor *d) { zu_winbox_texteditorinsertblock(d, 1, 2); },
         "a|||b|c",
         {0, 0, 0, 1, 2}},
        {"insert block at end",
         [](zu_twbtexteditor *d) { zu_winbox_texteditorinsertblock(d, 3, 1); },
         "a|b|c|",
         {0, 1, 2, 0}},
        {"insert block past end",
         [](zu_twbtexteditor *d) { zu_winbox_texteditorinsertblock(d, 4, 1); },
         "a|b|c",
         {0, 1, 2}},
        {"delete block", [](zu_twbtexteditor *d) { zu_winbox_texteditordeleteblock(d, 1, 2); }, "a", {0}},
        {"delete block too long",
         [](zu_twbtexteditor *d) { zu_winbox_texteditordeleteblock(d, 2, 2); },
         "a|b|c",
         {0, 1, 2}},
        {"delete every line", [](zu_twbtexteditor *d) { zu_winbox_texteditordeleteblock(d, 0, 3); }, "", {}},
        {"delete all", [](zu_twbtexteditor *d) { zu_winbox_texteditordeleteallline(d); }, "", {}},
    };
    for (const tcase &c : cases) {
        // Every edit runs once after a crunch with 0 and once after packing with method 2; the
        // result must be the same, so an edit must unpack before it touches the lines.
        for (int packed : {0, 2}) {
            zu_twbtexteditor *d = docof({"a", "b", "c"});
            zu_winbox_texteditorsetname(d, "kept");
            zu_winbox_texteditorcrunch(d, packed);
            c.edit(d);
            EXPECT_EQ(textof(d), c.text) << c.what;
            std::vector<int> colors;
            for (int i = 0; i < zu_winbox_texteditorgetnbline(d); i++) {
                // No case expects -5, so a read that fails to fill in the colour cannot pass by
                // accident.
                int32_t color = -5;
                zu_winbox_texteditorgetline(d, nullptr, &color, nullptr, i);
                colors.push_back(color);
            }
            EXPECT_EQ(colors, c.colors) << c.what;
            // Lines and attributes have separate counts, and each edit has to change both alike,
            // or later reads would index past the shorter one.
            EXPECT_EQ(d->nbxline, d->nbline) << c.what;
            EXPECT_STREQ(zu_winbox_texteditorgetname(d), "kept");
            zu_winbox_texteditorfree(d);
        }
    }
}

// Long runs of edits against a plain model: a document that keeps room
// beyond its lines must keep every line and attribute in place as it grows,
// shrinks, packs and copies.
TEST_F(TextDocumentTest, LongEditRunsMatchAModel)
{
    struct tline {
        std::string text;
        int color;
    };
    // The model applies each edit to a plain vector, where text and colour cannot come apart. It
    // is what the document is held against.
    std::vector<tline> model;
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    // The fixed seed makes each run do the same edits, so a failing step number can be reproduced.
    // The low 8 bits are shifted out because in a generator of this kind they repeat after short
    // periods. The argument n must not be 0.
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 3000; step++) {
        int n = (int)model.size();
        // Of 16 values, 0 to 6 insert, 7 and 8 delete, 9 deletes a block, 10 inserts one, 11 and
        // 12 set, 13 packs, 14 copies and 15 does nothing. On an empty document the cases needing
        // a line fall through: 7 to 9 then insert a block, and 11 and 12 crunch.
        uint32_t what = next(16);
        std::string text = "s" + std::to_string(step);
        if (what < 7) {
            // The range is one more than the line count, so the position may equal the count,
            // which appends.
            int at = (int)next((uint32_t)n + 1);
            zu_winbox_texteditorinsertline(d, text.c_str(), step, -1, at);
            model.insert(model.begin() + at, {text, step});
        } else if (what < 9 && n > 0) {
            int at = (int)next((uint32_t)n);
            zu_winbox_texteditordeleteline(d, at);
            model.erase(model.begin() + at);
        } else if (what < 10 && n > 0) {
            // The length is at least 1 and at most n - at, so the block ends within the document.
            // Too long a block would be refused by the document but would take the model's erase
            // past its end.
            int at = (int)next((uint32_t)n), k = 1 + (int)next((uint32_t)(n - at));
            zu_winbox_texteditordeleteblock(d, at, k);
            model.erase(model.begin() + at, model.begin() + at + k);
        } else if (what < 11) {
            int at = (int)next((uint32_t)n + 1), k = 1 + (int)next(40);
            zu_winbox_texteditorinsertblock(d, at, k);
            model.insert(model.begin() + at, (size_t)k, {"", 0});
        } else if (what < 13 && n > 0) {
            int at = (int)next((uint32_t)n);
            // The negated step gives a set line a colour that no inserted line has, and makes
            // negative colours pass through packing and copying.
            zu_winbox_texteditorsetline(d, text.c_str(), -step, -1, at);
            model[(size_t)at] = {text, -step};
        } else if (what < 14) {
            zu_winbox_texteditorcrunch(d, 1 + (int)next(5));
        } else if (what < 15) {
            // The copy takes the place of the original, so the edits that follow also test that a
            // copy can grow and shrink like a document built from scratch.
            zu_twbtexteditor *c = zu_winbox_texteditorcopy(d);
            zu_winbox_texteditorfree(d);
            d = c;
        }
        // Only the count is compared here. Reading a line would unpack the document, and then no
        // edit would meet a packed one. Stopping at the first mismatch also keeps later positions
        // valid for both sides.
        ASSERT_EQ(zu_winbox_texteditorgetnbline(d), (int)model.size()) << step;
    }
    for (size_t i = 0; i < model.size(); i++) {
        char *text = nullptr;
        int32_t color = 0;
        zu_winbox_texteditorgetline(d, &text, &color, nullptr, (int)i);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), model[i].text) << i;
        EXPECT_EQ(color, model[i].color) << i;
    }
    zu_winbox_texteditorfree(d);
}

// Processor time of this thread alone: time spent waiting while other work runs is not counted,
// which keeps the measurement steadier than wall time on a busy machine.
double threadseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// The fastest of three builds of a document of n lines, one line appended
// at a time, in processor seconds.
double appendseconds(int n)
{
    // Interference can only make a run slower, so the smallest of the three is the closest to the
    // real cost. Creating and freeing the document lie outside the timed part.
    double best = 1e9;
    for (int run = 0; run < 3; run++) {
        zu_twbtexteditor *d = zu_winbox_texteditornew();
        double start = threadseconds();
        for (int i = 0; i < n; i++)
            zu_winbox_texteditorinsertline(d, "mov x, 1", -1, -1, -1);
        double spent = threadseconds() - start;
        EXPECT_EQ(zu_winbox_texteditorgetnbline(d), n);
        zu_winbox_texteditorfree(d);
        best = spent < best ? spent : best;
    }
    return best;
}

// Appending a line costs the same however long the document is (the
// compiler keeps a class's source so, line by line): four times the lines
// may not take sixteen times as long. A loose bound, not a speed goal.
TEST_F(TextDocumentTest, AppendingLinesTakesLinearTime)
{
    double one = appendseconds(4000), four = appendseconds(16000);
    // Linear cost would give a ratio near 4 and quadratic cost one near 16; the bound of 8 lies
    // between them and leaves room for noise.
    EXPECT_LT(four, 8.0 * one) << one << " s against " << four << " s";
}

// The pixel at 0, 0 has green and blue 0, so its red value alone identifies the picture. The
// values used in the tests are multiples of 8, which survive a channel of five bits. The caller
// owns the result until it is inserted into a document.
zu_tbitmap *picture(const char *name, int red)
{
    zu_bitmap_install(); // all four channels written
    zu_tbitmap *b = zu_bitmap_create(name, 3, 2, 16);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            zu_bitmap_drawpixel(b, x, y, 255, red, x * 40, y * 80, zu_bitmap_drawflat, 255, 255, 255, 255);
    return b;
}

// Reads the corner pixel, whose red is exactly the value given to picture().
int redof(zu_tbitmap *b)
{
    int a = 0, r = 0, g = 0, bl = 0;
    zu_bitmap_getpixel(b, 0, 0, &a, &r, &g, &bl);
    return r;
}

TEST_F(TextDocumentTest, PicturesAreOwnedReplacedByNameAndRenumbered)
{
    zu_twbtexteditor *d = docof({"zero", "one", "two", "none"});
    // The result is the index of the slot used. The document takes the picture over and frees it
    // with itself.
    EXPECT_EQ(zu_winbox_texteditorinsertbitmap(d, picture("p0", 0)), 0);
    EXPECT_EQ(zu_winbox_texteditorinsertbitmap(d, picture("p1", 8)), 1);
    EXPECT_EQ(zu_winbox_texteditorinsertbitmap(d, picture("p2", 16)), 2);
    EXPECT_EQ(zu_winbox_texteditorinsertbitmap(d, nullptr), -1);
    EXPECT_EQ(zu_winbox_texteditorinsertbitmap(nullptr, nullptr), -1);
    // The same name in other letters replaces the picture in its slot.
    EXPECT_EQ(zu_winbox_texteditorinsertbitmap(d, picture("P1", 248)), 1);
    EXPECT_EQ(zu_winbox_texteditorgetnbbitmap(d), 3);
    EXPECT_EQ(redof(zu_winbox_texteditorgetptrbitmap(d, 1)), 248);
    EXPECT_EQ(zu_winbox_texteditorgetptrbitmap(d, 3), nullptr);
    // lineof gives a copy of the text, so the call does not read from the very cell it is writing.
    for (int i = 0; i < 3; i++)
        zu_winbox_texteditorsetline(d, lineof(d, i).c_str(), -1, i, i);
    zu_winbox_texteditorsetline(d, "none", -1, 3, 3); // no picture 3: none
    int32_t n = 0;
    zu_winbox_texteditorgetline(d, nullptr, nullptr, &n, 3);
    EXPECT_EQ(n, -1);

    // A copy owns copies of the pictures.
    zu_twbtexteditor *c = zu_winbox_texteditorcopy(d);
    ASSERT_EQ(zu_winbox_texteditorgetnbbitmap(c), 3);
    // The pointers must differ because each document frees its own pictures; a shared one would be
    // freed twice.
    EXPECT_NE(zu_winbox_texteditorgetptrbitmap(c, 2), zu_winbox_texteditorgetptrbitmap(d, 2));
    EXPECT_EQ(redof(zu_winbox_texteditorgetptrbitmap(c, 2)), 16);
    EXPECT_EQ(zu_winbox_texteditorcmp(c, d), 0);

    // Removing picture 1 hands it back and renumbers the lines: 0, -1, 1.
    zu_tbitmap *taken = zu_winbox_texteditorgetptrbitmap(d, 1);
    zu_winbox_texteditordeletebitmap(d, 1);
    // Index 5 does not exist, and the call must leave the two remaining pictures alone.
    zu_winbox_texteditordeletebitmap(d, 5);
    EXPECT_EQ(zu_winbox_texteditorgetnbbitmap(d), 2);
    std::vector<int> numbers;
    for (int i = 0; i < 4; i++) {
        zu_winbox_texteditorgetline(d, nullptr, nullptr, &n, i);
        numbers.push_back(n);
    }
    EXPECT_EQ(numbers, (std::vector<int>{0, -1, 1, -1}));
    EXPECT_EQ(redof(taken), 248);
    zu_bitmap_free(taken);

    // Pictures travel in the document's chunk.
    zu_twbtexteditor *e = loaddoc(savedoc(c));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(zu_winbox_texteditorgetnbbitmap(e), 3);
    for (int i = 0; i < 3; i++) {
        zu_tbitmap *b = zu_winbox_texteditorgetptrbitmap(e, i);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(redof(b), i == 1 ? 248 : i * 8) << i;
    }
    EXPECT_STREQ(zu_bitmap_getname(zu_winbox_texteditorgetptrbitmap(e, 1)), "P1");
    EXPECT_EQ(zu_winbox_texteditorcmp(e, c), 0);
    zu_winbox_texteditorfree(e);
    zu_winbox_texteditorfree(c);
    zu_winbox_texteditorfree(d);
}

TEST_F(TextDocumentTest, ComparisonsFindTheFirstDifference)
{
    // One change to the second of two equal documents, and what the exact comparison (cmp) and the
    // one ignoring letter case (cmpcase) must then return.
    struct tcase {
        const char *what;
        void (*change)(zu_twbtexteditor *);
        int cmp, cmpcase;
    };
    // The line cases keep colour 1, the one docof gave that line, so only the text differs; the
    // colour case keeps the text. Packing is no difference, since the contents compare, not their
    // storage.
    const tcase cases[] = {
        {"same", [](zu_twbtexteditor *) {}, 0, 0},
        {"name", [](zu_twbtexteditor *d) { zu_winbox_texteditorsetname(d, "other"); }, -1, -1},
        {"name case", [](zu_twbtexteditor *d) { zu_winbox_texteditorsetname(d, "DOC"); }, -1, 0},
        {"line case", [](zu_twbtexteditor *d) { zu_winbox_texteditorsetline(d, "B", 1, -1, 1); }, -1, 0},
        {"line", [](zu_twbtexteditor *d) { zu_winbox_texteditorsetline(d, "x", 1, -1, 1); }, -1, -1},
        {"colour", [](zu_twbtexteditor *d) { zu_winbox_texteditorsetline(d, "b", 7, -1, 1); }, -1, -1},
        {"count", [](zu_twbtexteditor *d) { zu_winbox_texteditordeleteline(d, 1); }, -1, -1},
        {"packed", [](zu_twbtexteditor *d) { zu_winbox_texteditorcrunch(d, 3); }, 0, 0},
    };
    for (const tcase &c : cases) {
        zu_twbtexteditor *a = docof({"a", "b"}), *b = docof({"a", "b"});
        zu_winbox_texteditorsetname(a, "doc");
        zu_winbox_texteditorsetname(b, "doc");
        c.change(b);
        EXPECT_EQ(zu_winbox_texteditorcmp(a, b), c.cmp) << c.what;
        EXPECT_EQ(zu_winbox_texteditorcmpcase(a, b), c.cmpcase) << c.what;
        zu_winbox_texteditorfree(a);
        zu_winbox_texteditorfree(b);
    }
    zu_twbtexteditor *a = docof({"a"});
    EXPECT_EQ(zu_winbox_texteditorcmp(a, nullptr), -1);
    EXPECT_EQ(zu_winbox_texteditorcmpcase(nullptr, a), -1);
    zu_winbox_texteditorfree(a);
}

TEST_F(TextDocumentTest, DocumentChunkRoundTrips)
{
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    zu_winbox_texteditorsetname(d, "script.wex");
    for (int i = 0; i < 30; i++) {
        std::string text = "print " + std::to_string(i * i);
        zu_winbox_texteditorinsertline(d, text.c_str(), i % 3 == 0 ? -1 : i, -1, -1);
    }
    bytes plain = savedoc(d);
    // ETXT: VERS, PACK, NAME, TEXT (count and the cells), XLIN, BITM.
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + 4), "ETXT");
    EXPECT_EQ(get32(plain, 4), (int32_t)plain.size());
    // NAME starts at 32, after the ETXT header of 8 bytes and VERS and PACK of 12 each, and its
    // size field, 4 bytes further, counts its header too. TEXT then takes 8 bytes of header, 4 of
    // line count and 30 cells of 512.
    size_t xlin = 8 + 12 + 12 + (size_t)get32(plain, 8 + 24 + 4) + 12 + 30 * 512;
    EXPECT_EQ(std::string(plain.begin() + (long)xlin, plain.begin() + (long)xlin + 4), "XLIN");
    // XLIN holds the byte size of the attributes before their count. Each line has two 32-bit
    // values, colour and picture, so 30 lines take 240 bytes.
    EXPECT_EQ(get32(plain, xlin + 8), 30 * 8); // attribute bytes of a plain document
    EXPECT_EQ(get32(plain, xlin + 12), 30);

    zu_twbtexteditor *e = loaddoc(plain);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(zu_winbox_texteditorgetname(e), "script.wex");
    ASSERT_EQ(zu_winbox_texteditorgetnbline(e), 30);
    EXPECT_EQ(lineof(e, 29), "print 841");
    int32_t color = 0;
    zu_winbox_texteditorgetline(e, nullptr, &color, nullptr, 4);
    EXPECT_EQ(color, 4);
    EXPECT_EQ(savedoc(e), plain);
    zu_winbox_texteditorfree(e);

    // Saved while packed: read back packed, the same bytes again.
    zu_winbox_texteditorcrunch(d, 5);
    bytes packed = savedoc(d);
    EXPECT_LT(packed.size(), plain.size());
    e = loaddoc(packed);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->pack, 5);
    // This save must come before the read below, which unpacks the document; after that read the
    // same document gives the plain bytes.
    EXPECT_EQ(savedoc(e), packed);
    EXPECT_EQ(lineof(e, 7), "print 49");
    EXPECT_EQ(savedoc(e), plain);
    zu_winbox_texteditorfree(e);
    zu_winbox_texteditorfree(d);

    // A null document is written as an ETXT chunk with no content, and this loads as null again,
    // so "no document" survives the round trip.
    bytes empty = savedoc(nullptr);
    EXPECT_EQ(empty, chunk("ETXT", {}));
    EXPECT_EQ(loaddoc(empty), nullptr);
}

// An ETXT of an old version: plain 512-byte name, attributes without their
// byte size.
bytes olddoc(int version, bool xlin = true, bool bitm = true)
{
    bytes name(512, 0);
    memcpy(name.data(), "old", 3);
    bytes text;
    put32(text, 2);
    bytes lines(1024, 0);
    memcpy(lines.data(), "one", 3);
    memcpy(lines.data() + 512, "two", 3);
    text.insert(text.end(), lines.begin(), lines.end());
    bytes x;
    // The count comes first here, with no byte size before it. The pairs that follow are colour
    // and picture: 7 and -1 for "one", 8 and -1 for "two".
    put32(x, 2);
    for (int v : {7, -1, 8, -1})
        put32(x, v);
    return chunk("ETXT", cat({value("VERS", version), value("PACK", 0), chunk("NAME", name), chunk("TEXT", text),
                              xlin ? chunk("XLIN", x) : bytes{}, bitm ? value("BITM", 0) : bytes{}}));
}

TEST_F(TextDocumentTest, OldAndIncompleteDocumentChunks)
{
    // 2052 is the lowest version accepted. Otherwise the two chunks are alike, so the refusal
    // comes from the version number alone.
    EXPECT_EQ(loaddoc(olddoc(2051)), nullptr);
    zu_twbtexteditor *d = loaddoc(olddoc(2052));
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(zu_winbox_texteditorgetname(d), "old");
    EXPECT_EQ(lineof(d, 0) + lineof(d, 1), "onetwo");
    int32_t color = 0;
    zu_winbox_texteditorgetline(d, nullptr, &color, nullptr, 1);
    EXPECT_EQ(color, 8);
    zu_winbox_texteditorfree(d);
    // XLIN and BITM are both required: without either one the whole document is refused, even
    // though its lines are intact.
    EXPECT_EQ(loaddoc(olddoc(5000, false)), nullptr);
    EXPECT_EQ(loaddoc(olddoc(5000, true, false)), nullptr);

    // With the marker written first, an error message found as the newest console line must come
    // from the load that follows.
    zu_winbox_printconsol("marker");
    EXPECT_EQ(loaddoc(chunk("TEXT", {})), nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], "zu_winbox_texteditorloadchunck() error: [ETXT] not found!");

    // Counts beyond the stored bytes: refused or cut, never read past.
    bytes b = olddoc(5000);
    // The offset passes the ETXT header, VERS, PACK, the NAME chunk of 520 bytes and the TEXT
    // header, and so hits the lowest byte of the count. The 2 becomes 255, which would need 130560
    // bytes of cells where 1024 are stored.
    b[8 + 12 + 12 + 520 + 8] = 0xFF; // line count 0x...FF
    EXPECT_EQ(loaddoc(b), nullptr);
}

// A packed line may take a single byte, but the lines of a document must
// still fit an int's byte count: 2^23 + 1 lines of 512 bytes would wrap to
// one line's storage.
TEST_F(TextDocumentTest, PackedLineCountsBeyondAnIntOfBytesAreRefused)
{
    // 8388609 lines of 512 bytes make 2^32 + 512 bytes, which in 32 bits leaves 512.
    const int32_t nbline = (1 << 23) + 1;
    bytes text;
    put32(text, nbline);
    text.resize(4 + (size_t)nbline, 0);
    bytes b = chunk("ETXT", cat({value("VERS", 6481), value("PACK", 2),
                                 chunk("NAME", written([](int h) { zu_filechunck_writepackedstring(h, ""); })),
                                 chunk("TEXT", text), chunk("XLIN", bytes(8, 0)), value("BITM", 0)}));
    zu_twbtexteditor *d = loaddoc(b);
    if (d != nullptr) lineof(d, 1);
    EXPECT_EQ(d, nullptr);
    zu_winbox_texteditorfree(d);
}

TEST_F(TextDocumentTest, DamagedDocumentChunksLoadWithoutHarm)
{
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    zu_winbox_texteditorinsertline(d, "alpha", 1, -1, -1);
    zu_winbox_texteditorinsertline(d, "beta", 2, -1, -1);
    bytes plain = savedoc(d);
    zu_winbox_texteditorcrunch(d, 2);
    bytes packed = savedoc(d);
    zu_winbox_texteditorfree(d);
    for (const bytes *good : {&plain, &packed}) {
        // Every position tried gets three values. As the top byte of a 32-bit count or size, 0x80
        // and 0xFF make it negative; 0x00 shrinks it or ends a tag early. Between offsets 60 and
        // 1083 the plain document is changed only at 512 and 1024.
        for (size_t at = 0; at < good->size(); at++) {
            // Only headers and counts matter outside the line cells.
            if (good == &plain && at >= 60 && at < 60 + 1024 && at % 512 != 0) continue;
            for (uint8_t v : {0x00, 0x80, 0xFF}) {
                bytes b = *good;
                b[at] = v;
                zu_twbtexteditor *e = loaddoc(b);
                // A refused chunk gives null, which counts as no lines and may be freed. An
                // accepted one has every line read, so that unpacking damaged data is tested too
                // and each text is shown to end within its cell.
                for (int i = 0; i < zu_winbox_texteditorgetnbline(e); i++)
                    EXPECT_LT(lineof(e, i).size(), 512u);
                zu_winbox_texteditorfree(e);
            }
        }
    }
}

TEST_F(TextDocumentTest, GraphChunksAreEmptyForNoGraph)
{
    bytes b = written([](int h) { zu_grapheditor_savechunck(nullptr, h); });
    EXPECT_EQ(b, chunk("GRPH", {}));
    EXPECT_EQ(readback(b, [](int h, int size) { return zu_grapheditor_loadchunck(h, size, 0); }), nullptr);
    // A graph chunk of its version alone is a graph.
    b = chunk("GRPH", value("VERS", 6481));
    zu_tgrapheditor *back = readback(b, [](int h, int size) { return zu_grapheditor_loadchunck(h, size, 0); });
    EXPECT_NE(back, nullptr);
    zu_grapheditor_free(back);
    zu_winbox_printconsol("marker");
    EXPECT_EQ(readback(chunk("ETXT", {}), [](int h, int size) { return zu_grapheditor_loadchunck(h, size, 0); }),
              nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], "zu_grapheditor_loadchunck() error: [GRPH] not found!");
}

// Attribute counts that differ from the line count (damaged files) are
// made to match, so that line edits never index past the attributes.
TEST_F(TextDocumentTest, AttributeCountsFollowTheLines)
{
    bytes name(512, 0);
    // No attributes, fewer than the three lines, and more than them.
    for (int nbx : {0, 1, 5}) {
        bytes text;
        put32(text, 3);
        bytes lines(3 * 512, 0);
        lines[0] = 'a', lines[512] = 'b', lines[1024] = 'c';
        text.insert(text.end(), lines.begin(), lines.end());
        bytes x;
        put32(x, nbx * 8);
        put32(x, nbx);
        for (int i = 0; i < nbx; i++)
            put32(x, 10 + i), put32(x, -1);
        bytes b = chunk("ETXT", cat({value("VERS", 6000), value("PACK", 0), chunk("NAME", name), chunk("TEXT", text),
                                     chunk("XLIN", x), value("BITM", 0)}));
        zu_twbtexteditor *d = loaddoc(b);
        ASSERT_NE(d, nullptr) << nbx;
        EXPECT_EQ(d->nbxline, 3) << nbx;
        std::vector<int> colors;
        for (int i = 0; i < 3; i++) {
            int32_t color = 0, n = 0;
            zu_winbox_texteditorgetline(d, nullptr, &color, &n, i);
            colors.push_back(color);
            EXPECT_EQ(n, -1);
        }
        // Missing attributes become colour -1 and surplus ones are dropped: one stored entry gives
        // 10, -1, -1, and five give 10, 11, 12.
        std::vector<int> expect;
        for (int i = 0; i < 3; i++)
            expect.push_back(i < nbx ? 10 + i : -1);
        EXPECT_EQ(colors, expect) << nbx;
        // A delete and an append move lines and attributes together, which works only if the load
        // really made the two counts equal.
        zu_winbox_texteditordeleteline(d, 0);
        zu_winbox_texteditorinsertline(d, "z", 4, -1, -1);
        EXPECT_EQ(textof(d), "b|c|z");
        zu_winbox_texteditorfree(d);
    }
}

// Between the two old layouts a packed document keeps its lines packed but
// its attributes plain: it loads with both plain.
TEST_F(TextDocumentTest, PackedLinesBesidePlainAttributesLoad)
{
    zu_twbtexteditor *src = docof({"first", "second"});
    zu_winbox_texteditorcrunch(src, 2);
    // The packed bytes are taken straight from the document's block, as linesize gives the packed
    // length while it is crunched. They must be copied before the free below.
    bytes packedlines(reinterpret_cast<uint8_t *>(src->ptrline),
                      reinterpret_cast<uint8_t *>(src->ptrline) + src->linesize);
    zu_winbox_texteditorfree(src);
    bytes text;
    put32(text, 2);
    text.insert(text.end(), packedlines.begin(), packedlines.end());
    bytes x;
    put32(x, 2);
    for (int v : {5, -1, 6, -1})
        put32(x, v);
    bytes b = chunk("ETXT", cat({value("VERS", 5000), value("PACK", 2), chunk("NAME", bytes(512, 0)),
                                 chunk("TEXT", text), chunk("XLIN", x), value("BITM", 0)}));
    zu_twbtexteditor *d = loaddoc(b);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->pack, 0);
    EXPECT_EQ(textof(d), "first|second");
    int32_t color = 0;
    zu_winbox_texteditorgetline(d, nullptr, &color, nullptr, 1);
    EXPECT_EQ(color, 6);
    zu_winbox_texteditorfree(d);
}

// A plain TEXT holding more bytes than its lines is read only as far as
// the lines go.
TEST_F(TextDocumentTest, PlainTextLongerThanItsLinesIsCut)
{
    // The count says one line while three cells follow. The zero at byte 3 ends the first one as
    // "xxx", and the line storage must come to 512 bytes, not 1536.
    bytes text;
    put32(text, 1);
    bytes cells(3 * 512, 'x');
    cells[3] = 0;
    text.insert(text.end(), cells.begin(), cells.end());
    bytes x;
    put32(x, 8);
    put32(x, 1);
    put32(x, 4), put32(x, -1);
    bytes b = chunk("ETXT", cat({value("VERS", 6000), value("PACK", 0), chunk("NAME", bytes(512, 0)),
                                 chunk("TEXT", text), chunk("XLIN", x), value("BITM", 0)}));
    zu_twbtexteditor *d = loaddoc(b);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(textof(d), "xxx");
    EXPECT_EQ(d->linesize, 512);
    zu_winbox_texteditorfree(d);
}

using TextDocumentFileTest = ZuFolderTest;

TEST_F(TextDocumentFileTest, DocumentFilesRoundTripAndAMissingFileIsEmpty)
{
    zu_twbtexteditor *d = docof({"x = 1", "y = 2"});
    zu_winbox_texteditorinsertbitmap(d, picture("shot", 80));
    zu_winbox_texteditorcrunch(d, 5);
    ASSERT_EQ(zu_winbox_texteditorsave(d, "doc.etx"), 0);
    // A successful save must leave no temporary file beside the document.
    EXPECT_EQ(zu_test_temporaries("doc.etx"), 0);
    zu_twbtexteditor *e = zu_winbox_texteditorload("doc.etx");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->pack, 5);
    EXPECT_EQ(zu_winbox_texteditorcmp(e, d), 0);
    EXPECT_EQ(redof(zu_winbox_texteditorgetptrbitmap(e, 0)), 80);
    zu_winbox_texteditorfree(e);

    // A missing file gives an empty document, not null, so the caller can go on editing and has to
    // free it.
    e = zu_winbox_texteditorload("missing.etx");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(zu_winbox_texteditorgetnbline(e), 0);
    zu_winbox_texteditorfree(e);

    // A save that fails at any step keeps the old file.
    auto before = std::filesystem::file_size("doc.etx");
    // The insert unpacks the document and adds a line, so a save that went through would change
    // the file's size, which is what the loop compares.
    zu_winbox_texteditorinsertline(d, "more", -1, -1, -1);
    for (int step : {ZU_FILE_SAFE_OPENED, ZU_FILE_SAFE_WRITTEN, ZU_FILE_SAFE_SYNC, ZU_FILE_SAFE_RENAME}) {
        // Being static, the variable can be used by the lambda without a capture, and a lambda
        // that captures nothing converts to a plain function pointer. The hook returns 1 at the
        // chosen step only, which makes the save fail there.
        static int failat;
        failat = step;
        zu_file_safehook = [](int at, int) { return at == failat ? 1 : 0; };
        EXPECT_EQ(zu_winbox_texteditorsave(d, "doc.etx"), -1) << step;
        // The hook is global and would make later saves fail as well, so it is removed as soon as
        // the save returns.
        zu_file_safehook = nullptr;
        EXPECT_EQ(std::filesystem::file_size("doc.etx"), before) << step;
    }
    zu_winbox_texteditorfree(d);
}

} // namespace
