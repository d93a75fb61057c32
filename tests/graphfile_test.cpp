// GRPH chunks and "grp" files: a rich graph read back as written and
// written again byte for byte, the old layout with raw names, graphs inside
// fields, damaged chunks, and the editor's file commands.
#include "zu_test.h"
#include "zu_testchunk.h"

#include "fuzz/zu_fuzzsamples.h"
#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_grapheditor.h"
#include "zu_winbox.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace zu_testchunk;

// Returns the bytes the graph's chunk writer produces, so two graphs can be compared with a plain
// vector ==.
bytes save(zu_tgrapheditor *g)
{
    return written([g](int h) { zu_grapheditor_savechunck(g, h); });
}

// Runs the chunk reader over the bytes; null means the chunk gave no graph. The caller owns the
// result and frees it with zu_grapheditor_free.
zu_tgrapheditor *load(const bytes &b)
{
    return readback(b, [](int h, int size) { return zu_grapheditor_loadchunck(h, size, 0); });
}

// A chunk holding a packed string, as the chunk layer writes it.
bytes packed(const char *tag, const char *text)
{
    return written([tag, text](int h) {
        zu_filechunck_openwrite(h, tag);
        zu_filechunck_writepackedstring(h, text);
        zu_filechunck_close(h);
    });
}

// A chunk holding a raw 512-byte string.
bytes raw(const char *tag, const char *text)
{
    // The slot starts zeroed and only the text's own bytes are copied in, so the rest stays zero.
    // The text must be shorter than 512 bytes to keep a terminator and stay inside the slot.
    bytes slot(512, 0);
    memcpy(slot.data(), text, strlen(text));
    return chunk(tag, slot);
}

// Packs the values one after another as 32-bit integers into one chunk: five values, as for BACK,
// make 20 bytes of content.
bytes ints(const char *tag, std::initializer_list<int32_t> values)
{
    bytes b;
    for (int32_t v : values)
        put32(b, v);
    return chunk(tag, b);
}

// A list chunk: its count, then the records' chunks.
bytes list(const char *tag, int32_t count, std::initializer_list<bytes> records)
{
    // The count is written as given and never compared with the number of records, which lets the
    // damaged cases claim a million records and supply none. Records are joined without a wrapper
    // of their own, so a record is simply its chunks in a row.
    bytes b;
    put32(b, count);
    for (const bytes &r : records)
        b.insert(b.end(), r.begin(), r.end());
    return chunk(tag, b);
}

// The newest console line, and its colour.
std::string lastline(int *color = nullptr)
{
    // One more than the console's width, for the terminating zero.
    char text[ZU_WINBOX_CONSOLWIDTH + 1];
    zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 1, text, color);
    return text;
}

// The newest n console lines joined, as a long message wraps.
std::string lastlines(int n)
{
    std::string all;
    for (const std::string &l : zu_test_consollines(n))
        all += l;
    return all;
}

// The tests write files under bare names such as map.grp and do not delete them, so they rely on
// the folder ZuFolderTest gives them.
class GraphFileTest : public ZuFolderTest {};

TEST_F(GraphFileTest, RichGraphReadsBackAsWrittenAndSavesAgainByteForByte)
{
    zu_tgrapheditor *g = zu_fuzz_samplegraph();
    bytes first = save(g);
    zu_tgrapheditor *back = load(first);
    // Must be an ASSERT: it leaves the test on a null graph, which the getters below would
    // otherwise be handed.
    ASSERT_NE(back, nullptr);
    // The strongest check here: whatever the reader dropped or changed would show up as differing
    // bytes, even where no getter below looks at it.
    EXPECT_EQ(save(back), first);
    EXPECT_STREQ(zu_grapheditor_getname(back), "quest map");
    EXPECT_EQ(zu_grapheditor_getbackgroundbitmap(back), 1);
    ASSERT_EQ(zu_grapheditor_getnbnode(back), 3);
    ASSERT_EQ(zu_grapheditor_getnbbitmap(back), 2);
    ASSERT_EQ(zu_grapheditor_getnbevent(back), 2);
    ASSERT_EQ(zu_grapheditor_getnbref(back), 1);
    zu_tgrapheditornode *hall = zu_grapheditor_getindexednode(back, 0);
    EXPECT_STREQ(zu_grapheditor_nodegetname(hall), "hall");
    ASSERT_EQ(zu_grapheditor_nodegetnblink(hall), 2);
    zu_tgrapheditorlink *stairs = zu_grapheditor_nodegetnamedlink(hall, "stairs");
    ASSERT_NE(stairs, nullptr);
    // Targets are node indices, so 2 is the last of the three nodes.
    EXPECT_EQ(zu_grapheditor_linkgettargetnode(stairs), 2);
    EXPECT_EQ(zu_grapheditor_linkgetfield(stairs), nullptr) << "a null field stays null";
    EXPECT_STREQ(zu_field_getnamedkeyvalue(zu_grapheditor_nodegetfield(hall), "size"), "4");
    int32_t x = 0, y = 0;
    zu_grapheditor_nodegetpos(zu_grapheditor_getindexednode(back, 2), &x, &y);
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 72);
    zu_tbitmap *ground = zu_grapheditor_getindexedbitmap(back, 1);
    EXPECT_STREQ(zu_bitmap_getname(ground), "ground");
    EXPECT_EQ(zu_bitmap_getsizex(ground), 16);
    // Compares the pixels themselves with those of the source graph, over the byte size of the
    // picture that was read back. That is why g stays alive until the end of the test.
    EXPECT_EQ(memcmp(ground->picture, zu_grapheditor_getindexedbitmap(g, 1)->picture, ground->size), 0);
    zu_tgrapheditorevent *treasure = zu_grapheditor_getnamedevent(back, "treasure");
    ASSERT_NE(treasure, nullptr);
    int32_t w = 0, h = 0;
    zu_grapheditor_eventgetsize(treasure, &w, &h);
    EXPECT_EQ(h, 25);
    EXPECT_EQ(zu_grapheditor_eventgetbitmap(treasure), 0);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(zu_grapheditor_eventgetfield(treasure), "damage"), "12");
    zu_grapheditor_free(back);
    zu_grapheditor_free(g);
}

TEST_F(GraphFileTest, NewGraphReadsBackWithItsDefaults)
{
    zu_tgrapheditor *g = zu_grapheditor_new();
    zu_tgrapheditor *back = load(save(g));
    ASSERT_NE(back, nullptr);
    // Starts at zero so that the four 255s can only come from the getter.
    int32_t c[4] = {};
    zu_grapheditor_getbackgroundcolor(back, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(std::vector<int>(c, c + 4), std::vector<int>({255, 255, 255, 255}));
    EXPECT_EQ(zu_grapheditor_getbackgroundbitmap(back), -1);
    EXPECT_EQ(zu_grapheditor_istinynode(back), 0);
    EXPECT_EQ(zu_grapheditor_getnbnode(back) + zu_grapheditor_getnbevent(back), 0);
    zu_grapheditor_free(back);
    zu_grapheditor_free(g);
}

// Up to version 6226 names and types are raw 512-byte slots; event names
// were always packed.
TEST_F(GraphFileTest, OldVersionReadsRawNamesAndPackedEventNames)
{
    // A complete link record in the old layout. Its target 0 is the node "pit" of the graph built
    // below, and the empty FIEL chunk stands for no field.
    bytes link = cat({raw("NAME", "ladder"), raw("TYPE", "climb"), ints("COLO", {255, 1, 2, 3}), chunk("FIEL", {}),
                      ints("TARG", {0})});
    // Builds one node record; links is a whole LINK chunk placed last. BITM -1 means the node has
    // no picture.
    auto node = [](const char *name, const char *type, int x, bytes links) {
        return cat({raw("NAME", name), raw("TYPE", type), ints("POSI", {x, 16}), ints("COLO", {255, 0, 0, 0}),
                    ints("BITM", {-1}), chunk("FIEL", {}), links});
    };
    // 6226 is the last version read with raw names, so this sits right on the boundary. The node
    // list holds "pit" at index 0 without links and "rim" at index 1 with the one link; the event
    // has a name and a PSIZ chunk but no colour.
    bytes old = chunk(
        "GRPH",
        cat({value("VERS", 6226), raw("NAME", "old map"), ints("BACK", {255, 9, 9, 9, -1}),
             list("REFR", 1, {cat({raw("TYPE", "climb"), ints("COLO", {1, 1, 1, 1}), ints("BITM", {-1})})}),
             list("NODE", 2, {node("pit", "hole", 8, list("LINK", 0, {})), node("rim", "", 0, list("LINK", 1, {link}))}),
             list("EVEN", 1, {cat({packed("NAME", "fall"), ints("PSIZ", {1, 2, 3, 4})})})}));
    zu_tgrapheditor *g = load(old);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(zu_grapheditor_getname(g), "old map");
    EXPECT_STREQ(zu_grapheditor_refgettype(zu_grapheditor_getindexedref(g, 0)), "climb");
    EXPECT_STREQ(zu_grapheditor_nodegettype(zu_grapheditor_getindexednode(g, 0)), "hole");
    zu_tgrapheditornode *rim = zu_grapheditor_getnamednode(g, "rim");
    ASSERT_NE(rim, nullptr);
    zu_tgrapheditorlink *l = zu_grapheditor_nodegetindexedlink(rim, 0);
    EXPECT_STREQ(zu_grapheditor_linkgetname(l), "ladder");
    EXPECT_STREQ(zu_grapheditor_linkgettype(l), "climb");
    EXPECT_STREQ(zu_grapheditor_eventgetname(zu_grapheditor_getindexedevent(g, 0)), "fall");
    // An event keeps zero where its chunks are missing.
    int32_t c[4] = {1, 1, 1, 1};
    // The array was filled with ones, so a sum of zero shows that the getter wrote zeros and did
    // not just leave the array alone.
    zu_grapheditor_eventgetcolor(zu_grapheditor_getindexedevent(g, 0), &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(c[0] + c[1] + c[2] + c[3], 0);
    // Written again, it takes today's layout and reads back alike.
    zu_tgrapheditor *again = load(save(g));
    EXPECT_STREQ(zu_grapheditor_nodegetname(zu_grapheditor_getindexednode(again, 0)), "pit");
    zu_grapheditor_free(again);
    zu_grapheditor_free(g);
}

// Damaged counts give no graph and a red line; indices naming nothing are
// mended on the way in.
TEST_F(GraphFileTest, DamagedChunksGiveNoGraphOrAMendedOne)
{
    // Above 6226, so these chunks are read by the newer layout.
    bytes vers = value("VERS", 6481);
    // Each body follows the version chunk inside GRPH, and graph says whether loading should still
    // give one. The bad counts have no records behind them, so the loader has to refuse them by
    // the bytes left in the chunk or by their sign. The last case has no body at all: a missing
    // BACK is allowed and leaves the background picture at -1.
    struct {
        const char *what;
        bytes body;
        bool graph;
    } cases[] = {
        {"reference count past its bytes", list("REFR", 1000000, {}), false},
        {"negative node count", list("NODE", -3, {}), false},
        {"link count past its bytes",
         list("NODE", 1, {list("LINK", 0x7FFFFFFF, {})}), false},
        {"picture count past its bytes", list("BITM", 5000000, {}), false},
        {"event count past its bytes", list("EVEN", 1 << 28, {}), false},
        {"no BACK", {}, true},
    };
    for (const auto &c : cases) {
        // Printed before each load so silence can be told from an error: if the loader says
        // nothing, "marker" is still the newest line.
        zu_winbox_printconsol("marker");
        zu_tgrapheditor *g = load(chunk("GRPH", cat({vers, c.body})));
        EXPECT_EQ(g != nullptr, c.graph) << c.what;
        int color = 0;
        std::string line = lastline(&color);
        if (c.graph) {
            EXPECT_EQ(line, "marker") << c.what;
            EXPECT_EQ(zu_grapheditor_getbackgroundbitmap(g), -1) << c.what;
        } else {
            EXPECT_NE(line.find("zu_grapheditor_loadchunck() error"), std::string::npos) << c.what << ": " << line;
            EXPECT_EQ(color, 0x8000) << c.what;
        }
        // In the refused cases g is null here, so the free has to accept null.
        zu_grapheditor_free(g);
        // No chunk may stay open after a load, even one that gave up in the middle of nested
        // lists; a leftover would also upset the next case.
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0) << c.what;
    }

    // Two nodes: links to node 7 and -1 go, the one to node 1 stays; a
    // picture index past the one picture and the background's become -1.
    zu_tgrapheditor *one = zu_grapheditor_new();
    // The only picture in the damaged graph below, so 0 is the one valid picture index there.
    zu_grapheditor_insertbitmap(one, zu_bitmap_create("only", 2, 2, 16));
    bytes picture = save(one);
    zu_grapheditor_free(one);
    bytes bitm;
    {
        // The BITM section as the writer made it.
        zu_filememory_directinstall("p.grp", picture.data(), (int)picture.size());
        int h = -1;
        zu_file_open("p.grp", &h, 1);
        zu_filechunck_openread(h, (int)picture.size(), "GRPH", 0);
        // The returned position is used as the start of the section, header included, since the
        // bytes cut out from here are put back below as a complete chunk.
        int at = zu_filechunck_openread(h, (int)picture.size(), "BITM", 0);
        // Has to be asked while BITM is still the innermost open chunk; after the first close the
        // current end would be that of GRPH. The two closes then undo the two opens.
        int end = zu_filechunck_getcurrentend(h);
        zu_filechunck_close(h);
        zu_filechunck_close(h);
        zu_file_close(h);
        zu_filememory_uninstall("p.grp");
        bitm.assign(picture.begin() + at, picture.begin() + end);
    }
    auto link = [](int target) {
        return list("LINK", 1, {cat({ints("TARG", {target})})});
    };
    // With one picture, background 4, first node's 3 and the event's -9 (last value of SHAD) must
    // all become -1, while the second node's 0 stays. The tag BITM has two uses: inside a node it
    // is a single index, directly in GRPH it is the picture list. That list stands after BACK and
    // NODE, so the mending must not depend on the pictures coming first.
    bytes bad = chunk(
        "GRPH", cat({vers, ints("BACK", {255, 1, 2, 3, 4}),
                     list("NODE", 2,
                          {cat({ints("BITM", {3}), list("LINK", 3,
                                                        {cat({ints("TARG", {7})}), cat({ints("TARG", {1})}),
                                                         cat({ints("TARG", {-1})})})}),
                           cat({ints("BITM", {0}), link(0)})}),
                     bitm, list("EVEN", 1, {cat({ints("SHAD", {1, 2, 3, 4, -9})})})}));
    zu_tgrapheditor *g = load(bad);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(zu_grapheditor_getnbbitmap(g), 1);
    EXPECT_EQ(zu_grapheditor_getbackgroundbitmap(g), -1);
    zu_tgrapheditornode *first = zu_grapheditor_getindexednode(g, 0);
    EXPECT_EQ(zu_grapheditor_nodegetbitmap(first), -1);
    EXPECT_EQ(zu_grapheditor_nodegetbitmap(zu_grapheditor_getindexednode(g, 1)), 0);
    ASSERT_EQ(zu_grapheditor_nodegetnblink(first), 1);
    // The dropped links leave no gap: the surviving one was second of three and is now at index 0.
    EXPECT_EQ(zu_grapheditor_linkgettargetnode(zu_grapheditor_nodegetindexedlink(first, 0)), 1);
    EXPECT_EQ(zu_grapheditor_eventgetbitmap(zu_grapheditor_getindexedevent(g, 0)), -1);
    zu_grapheditor_free(g);
}

// Every cut of a rich graph's chunk reads without harm.
TEST_F(GraphFileTest, EveryTruncationReadsWithoutHarm)
{
    zu_tgrapheditor *g = zu_fuzz_samplegraph();
    bytes whole = save(g);
    zu_grapheditor_free(g);
    // Steps of 7 bytes, starting with an empty buffer, put the cuts at varying places inside
    // headers and contents. The uncut chunk is not among them.
    for (size_t n = 0; n < whole.size(); n += 7) {
        bytes cut(whole.begin(), whole.begin() + (long)n);
        // A cut may give null or a partial graph; either is accepted, and freeing it also
        // exercises whatever was built before the data ran out.
        zu_grapheditor_free(load(cut));
        ASSERT_EQ(ptr_tfileglobal.nbfilechunck, 0) << n;
    }
}

// A field with no graph carries an empty GRPH chunk and reads back without
// one, silently; with a graph it carries it whole.
TEST_F(GraphFileTest, FieldsCarryTheirGraphOrNone)
{
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, "k", "v", "");
    zu_field_save(f, "none.fld");
    // The graph is handed over to the field: only the field is freed afterwards.
    zu_field_setgrapheditor(f, zu_fuzz_samplegraph());
    zu_field_save(f, "some.fld");
    zu_field_free(f);
    zu_winbox_printconsol("marker");
    zu_tfield *none = zu_field_load("none.fld");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(zu_field_getgrapheditor(none), nullptr);
    // Checked before the second load, so the unchanged line speaks for the field without a graph
    // alone.
    EXPECT_EQ(lastline(), "marker");
    zu_tfield *some = zu_field_load("some.fld");
    ASSERT_NE(some, nullptr);
    EXPECT_EQ(zu_grapheditor_getnbnode(zu_field_getgrapheditor(some)), 3);
    zu_field_free(none);
    zu_field_free(some);
}

TEST_F(GraphFileTest, FilesSaveLoadAndKeepABackup)
{
    zu_tgrapheditor *g = zu_fuzz_samplegraph();
    // Written first because the later steps, including the editor's load and its backup, work on
    // this same map.grp.
    ASSERT_EQ(zu_grapheditor_save(g, "map.grp"), 0);
    zu_tgrapheditor *back = zu_grapheditor_load("map.grp");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(zu_grapheditor_getnbnode(back), 3);
    zu_grapheditor_free(back);
    EXPECT_EQ(zu_grapheditor_load("missing.grp"), nullptr);
    // A null graph is a file of one empty chunk.
    ASSERT_EQ(zu_grapheditor_save(nullptr, "empty.grp"), 0);
    // Eight bytes are the chunk's header with nothing after it.
    EXPECT_EQ(std::filesystem::file_size("empty.grp"), 8u);
    EXPECT_EQ(zu_grapheditor_load("empty.grp"), nullptr);

    // The editor's commands: the loaded name is remembered, Save backs it
    // up first, Save as asks and remembers.
    ptr_tglobalgrapheditor.filename[0] = 0;
    // Answers are queued before the command that asks for them, so the file question is answered
    // without a user.
    zu_winbox_pushanswer("map.grp");
    zu_tgrapheditor *loaded = zu_grapheditor_editorload();
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(ptr_tglobalgrapheditor.filename, "map.grp");
    auto before = std::filesystem::file_size("map.grp");
    // The longer name makes the new file larger than the old one, so the sizes below tell which
    // version is in map.grp and which is in map.grp.bak.
    zu_grapheditor_setname(loaded, "a much longer name than the sample graph had");
    zu_grapheditor_editorsave(loaded);
    EXPECT_EQ(std::filesystem::file_size("map.grp.bak"), before);
    EXPECT_GT(std::filesystem::file_size("map.grp"), before);
    zu_winbox_pushanswer("other.grp");
    zu_grapheditor_editorsaveas(loaded);
    EXPECT_STREQ(ptr_tglobalgrapheditor.filename, "other.grp");
    EXPECT_TRUE(std::filesystem::exists("other.grp"));
    // A cancelled load keeps the remembered name.
    zu_winbox_pushanswer("");
    // An empty answer counts as cancelling the file question.
    EXPECT_EQ(zu_grapheditor_editorload(), nullptr);
    EXPECT_STREQ(ptr_tglobalgrapheditor.filename, "other.grp");
    zu_grapheditor_free(loaded);
    zu_grapheditor_free(g);
    // The remembered name is a global that outlives the test; the failed-save test below expects
    // it to be empty.
    ptr_tglobalgrapheditor.filename[0] = 0;
}

// A save that cannot be made says so in red and asks the user to take note.
TEST_F(GraphFileTest, FailedSaveIsReportedAndRequested)
{
    zu_tgrapheditor *g = zu_grapheditor_new();
    EXPECT_EQ(zu_grapheditor_save(g, "no/such/folder/map.grp"), -1);
    int color = 0;
    lastline(&color);
    // The path can push the message past one console line, so the last two are joined before
    // searching.
    EXPECT_NE(lastlines(2).find("no/such/folder/map.grp not written"), std::string::npos) << lastlines(2);
    EXPECT_EQ(color, 0x8000);
    // Empties the queue so that the count checked below covers only the two answers pushed here.
    zu_winbox_clearanswer();
    zu_winbox_pushanswer("no/such/folder/map.grp");
    // The first answer names the file, the second closes the request shown when the save fails. If
    // no request appeared, this one would be left in the queue and the count would be 1.
    zu_winbox_pushanswer("0");
    zu_grapheditor_editorsaveas(g);
    EXPECT_EQ(zu_winbox_getnbanswer(), 0) << "the request took its answer";
    // A name is remembered only once its save has worked, so a later Save does not go to a path
    // that failed.
    EXPECT_STREQ(ptr_tglobalgrapheditor.filename, "");
    zu_grapheditor_free(g);
}

} // namespace
