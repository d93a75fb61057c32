// Field chunks: the FIEL layout as written, round trips with sub-fields and
// attached documents, the first layout, and damaged chunks read without
// harm.
#include "zu_test.h"
#include "zu_testchunk.h"

#include "zu_crunch.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_grapheditor.h"
#include "zu_mem.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace zu_testchunk;

// Fixture that moves fields through files held in memory. save turns a field into bytes and load
// turns bytes into a field, so a test can inspect or damage the chunk in between. Names still in
// the list are uninstalled at the end of each test.
class FieldChunkTest : public ZuDriverTest {
  protected:
    std::vector<std::string> names;
    // The memory files are removed before the base class tears down its own part.
    void TearDown() override
    {
        for (auto &n : names)
            zu_filememory_uninstall(n.c_str());
        ZuDriverTest::TearDown();
    }
    // Writes the field to a new memory file and returns its content. The name takes the length of
    // the list, which grows with each save, so saves in one test don't collide. The bytes are
    // copied out and stay valid after the file is gone.
    bytes save(zu_tfield *f)
    {
        std::string name = "saved" + std::to_string(names.size());
        names.push_back(name);
        zu_filememory_directcreate(name.c_str());
        int h = -1;
        zu_file_open(name.c_str(), &h, 0);
        zu_field_savechunck(f, h);
        zu_file_close(h);
        void *p = nullptr;
        int n = 0;
        zu_filememory_getbuffer(name.c_str(), &p, &n);
        return bytes((uint8_t *)p, (uint8_t *)p + n);
    }
    // Reads a field from the bytes and returns it to the caller, who frees it; null means the
    // chunk was unusable. A negative limit stands for the size of the bytes, while 0 is passed on
    // as a real limit. The name is dropped again afterwards, so thousands of loads in one test
    // leave nothing behind.
    zu_tfield *load(const bytes &b, int limit = -1)
    {
        std::string name = "load" + std::to_string(names.size());
        names.push_back(name);
        zu_filememory_directinstall(name.c_str(), b.data(), (int)b.size());
        int h = -1;
        zu_file_open(name.c_str(), &h, 1);
        zu_tfield *f = zu_field_loadchunck(h, limit < 0 ? (int)b.size() : limit, 0);
        zu_file_close(h);
        zu_filememory_uninstall(name.c_str());
        names.pop_back();
        return f;
    }
};

// Tags and sizes of the children laid one after another from at to end.
std::vector<std::pair<std::string, int>> children(const bytes &b, size_t at, size_t end)
{
    std::vector<std::pair<std::string, int>> out;
    while (at + 8 <= end) {
        // A chunk's size counts its own 8 byte header, so adding it to the position leads to the
        // next sibling.
        int size = get32(b, at + 4);
        out.emplace_back(std::string((const char *)&b[at], 4), size);
        // A size under 8 can't be real, and a zero would repeat the same position for ever. The
        // entry is recorded first so that a failed comparison shows it.
        if (size < 8) break;
        at += (size_t)size;
    }
    return out;
}

TEST_F(FieldChunkTest, ChunkLayoutAsWritten)
{
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, "k", "v", "");
    zu_field_setindexedkeyid(f, 0, 0x01020304);
    zu_field_setindexedkeycolor(f, 0, 0xAA, 0xBB, 0xCC, 0xDD);
    bytes b = save(f);
    // FIEL: VERS, PACK, NAME (empty name: L 1, P 2), NODE, ETXT, GRPH.
    auto top = children(b, 0, b.size());
    ASSERT_EQ(top.size(), 1u);
    // The header and children add up: 8 + 12 + 12 + 14 + 324 + 8 + 8 = 386. A change to any
    // child's size changes this total as well.
    EXPECT_EQ(top[0], std::make_pair(std::string("FIEL"), 386));
    ASSERT_EQ(b.size(), 386u);
    auto kids = children(b, 8, b.size());
    std::vector<std::pair<std::string, int>> want = {{"VERS", 12},  {"PACK", 12}, {"NAME", 14},
                                                     {"NODE", 324}, {"ETXT", 8},  {"GRPH", 8}};
    EXPECT_EQ(kids, want);
    // VERS starts at 8, right after the outer header, so its value is at 16.
    EXPECT_EQ(get32(b, 16), 6481);
    size_t node = 8 + 12 + 12 + 14;
    // NODE starts at 46. Its header is followed by the key count at 54, and the first key begins
    // at 58. The one key takes 72 + 136 + 72 + 12 + 12 + 8 = 312 bytes, which with the header and
    // the count makes 324.
    EXPECT_EQ(get32(b, node + 8), 1);
    auto keys = children(b, node + 12, node + 324);
    want = {{"KEY_", 72}, {"VALU", 136}, {"CTRL", 72}, {"IDEN", 12}, {"COLO", 12}, {"FIEL", 8}};
    EXPECT_EQ(keys, want);
    size_t key = node + 12;
    EXPECT_EQ(std::string((const char *)&b[key + 8]), "k");
    EXPECT_EQ(b[key + 8 + 63], 0); // slot written whole
    EXPECT_EQ(std::string((const char *)&b[key + 72 + 8]), "v");
    // Skips the KEY_, VALU and CTRL chunks of the key, 280 bytes together, and then the 8 byte
    // header of IDEN. COLO follows 12 bytes later.
    EXPECT_EQ(get32(b, key + 72 + 136 + 72 + 8), 0x01020304);
    EXPECT_EQ((uint32_t)get32(b, key + 72 + 136 + 72 + 12 + 8), 0xAABBCCDDu);
    zu_field_free(f);

    // A null field is an empty chunk.
    b = save(nullptr);
    // Just the 8 byte header, the same form a key without a sub-field writes in its place.
    EXPECT_EQ(b, chunk("FIEL", {}));
}

TEST_F(FieldChunkTest, RoundTripWithSubFieldAndDocuments)
{
    zu_tfield *f = zu_field_new();
    zu_field_setname(f, "options");
    zu_field_insertkey(f, "first", "12", "int1limit(0,100)");
    zu_field_insertkey(f, "second", "zbuffer", "list(zbuffer,wireframe)");
    zu_field_insertkey(f, "third", "free text, \"quoted\"", "");
    // A negative id shows that the sign survives the round trip.
    zu_field_setindexedkeyid(f, 2, -7);
    zu_field_setindexedkeycolor(f, 2, 1, 2, 3, 4);
    zu_tfield *sub = zu_field_new();
    zu_field_setname(sub, "inner");
    zu_field_insertkey(sub, "depth", "2", "int1");
    zu_tfield *subsub = zu_field_new();
    zu_field_insertkey(subsub, "leaf", "x", "");
    // Three levels of fields: f holds sub under "second", and sub holds subsub under "depth".
    // Freeing f at the end frees them all, so the inner ones are not freed here.
    zu_field_setindexedkeyfield(sub, 0, subsub);
    zu_field_setindexedkeyfield(f, 1, sub);
    zu_twbtexteditor *doc = zu_winbox_texteditornew();
    zu_winbox_texteditorsetname(doc, "notes");
    zu_winbox_texteditorinsertline(doc, "first line", 0x07E0, -1, -1);
    zu_winbox_texteditorinsertline(doc, "second line", -1, -1, -1);
    zu_field_settexteditor(f, doc);
    zu_field_setgrapheditor(f, zu_grapheditor_new());

    bytes b = save(f);
    zu_tfield *g = load(b);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(zu_field_getname(g), "options");
    ASSERT_EQ(zu_field_getnbkey(g), 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(zu_field_getindexedkeyname(g, i), zu_field_getindexedkeyname(f, i));
        EXPECT_STREQ(zu_field_getindexedkeyvalue(g, i), zu_field_getindexedkeyvalue(f, i));
        EXPECT_STREQ(zu_field_getindexedkeycontrol(g, i), zu_field_getindexedkeycontrol(f, i));
        EXPECT_EQ(zu_field_getindexedkeyid(g, i), zu_field_getindexedkeyid(f, i));
        EXPECT_EQ(g->key.get()[i].color, f->key.get()[i].color);
    }
    // Keys saved without a sub-field come back with a null pointer, not with an empty field.
    EXPECT_EQ(zu_field_getindexedkeyfield(g, 0), nullptr);
    EXPECT_EQ(zu_field_getindexedkeyfield(g, 2), nullptr);
    zu_tfield *gs = zu_field_getindexedkeyfield(g, 1);
    ASSERT_NE(gs, nullptr);
    EXPECT_STREQ(zu_field_getname(gs), "inner");
    EXPECT_STREQ(zu_field_getnamedkeyvalue(gs, "depth"), "2");
    ASSERT_NE(zu_field_getindexedkeyfield(gs, 0), nullptr);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(zu_field_getindexedkeyfield(gs, 0), "leaf"), "x");

    zu_twbtexteditor *gd = zu_field_gettexteditor(g);
    ASSERT_NE(gd, nullptr);
    EXPECT_STREQ(zu_winbox_texteditorgetname(gd), "notes");
    ASSERT_EQ(zu_winbox_texteditorgetnbline(gd), 2);
    char *line = nullptr;
    int32_t color = 0;
    zu_winbox_texteditorgetline(gd, &line, &color, nullptr, 0);
    EXPECT_STREQ(line, "first line");
    EXPECT_EQ(color, 0x07E0);
    EXPECT_NE(zu_field_getgrapheditor(g), nullptr);
    // Saved again, the loaded field gives the same bytes.
    EXPECT_EQ(save(g), b);
    zu_field_free(g);

    // Through a named file on disk.
    std::string path = zu_test_tempfile(".fld");
    zu_field_save(f, path.c_str());
    // The file on disk is exactly as long as the bytes saved in memory, so the save by name adds
    // nothing around the chunk.
    EXPECT_EQ(zu_file_getsize(path.c_str()), (int)b.size());
    g = zu_field_load(path.c_str());
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(zu_field_getnamedkeyfield(g, "second"), "depth"), "2");
    zu_field_free(g);
    zu_file_kill(path.c_str());
    // The file has just been deleted, and loading a missing file answers null.
    EXPECT_EQ(zu_field_load(path.c_str()), nullptr);
    zu_field_free(f);
}

TEST_F(FieldChunkTest, ValuesAreTakenAsStored)
{
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, "k", "3", "int1limit(0,5)");
    // As an older writer or a hand edit may have left it.
    strcpy(f->key.get()[0].value, "99");
    // The loader doesn't apply controls: 99 stays although the control allows 5 at most. Code that
    // needs values within their limits must normalise after loading.
    zu_tfield *g = load(save(f));
    EXPECT_STREQ(zu_field_getindexedkeyvalue(g, 0), "99");
    zu_field_free(g);
    zu_field_free(f);
}

bytes fieldheader(int version, bool pack = true)
{
    // The two chunks that open a field's content. Leaving out PACK builds a header that the loader
    // has to refuse.
    return cat({value("VERS", version), pack ? value("PACK", 0) : bytes{}});
}

TEST_F(FieldChunkTest, UnusableChunksGiveNull)
{
    zu_test_consollines(1);
    // A marker on the console: if it is still the last line after the five loads, they were
    // refused without a message.
    zu_winbox_printconsol("marker");
    EXPECT_EQ(load(chunk("FIEL", fieldheader(255))), nullptr);
    EXPECT_EQ(load(chunk("FIEL", fieldheader(6481, false))), nullptr);
    EXPECT_EQ(load(chunk("FIEL", {})), nullptr);
    EXPECT_EQ(load(chunk("FIEL", fieldheader(6481))), nullptr); // no NODE
    // A version this low selects the first layout, in which KEY_ and VALU stand directly in the
    // field, so here the missing block is KEY_ and not NODE.
    EXPECT_EQ(load(chunk("FIEL", fieldheader(2000))), nullptr); // no KEY_
    EXPECT_EQ(zu_test_consollines(1)[0], "marker");
    // A wrong outer tag is reported, unlike the refusals above: the caller pointed at something
    // that isn't a field.
    EXPECT_EQ(load(chunk("MATE", fieldheader(6481))), nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], "zu_field_loadchunck() error: [FIEL] not found!");

    // The older tag, and a field without documents.
    bytes node;
    put32(node, 0);
    // KINF is accepted in place of FIEL. A node with a count of 0 gives a real field without keys,
    // which differs from the null returned when the node is missing.
    zu_tfield *f = load(chunk("KINF", cat({fieldheader(3000), chunk("NODE", node)})));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(zu_field_getnbkey(f), 0);
    EXPECT_EQ(zu_field_gettexteditor(f), nullptr);
    zu_field_free(f);
    EXPECT_EQ(zu_test_consollines(1)[0], "zu_field_loadchunck() error: [FIEL] not found!");
}

// The first layout: names and values as counted blocks of slots.
bytes slots(int32_t count, const std::vector<std::string> &texts, int size, int method)
{
    bytes plain;
    for (const std::string &t : texts) {
        // Each text is padded with zeros to its slot. The copy isn't bounded, so the texts passed
        // in must be no longer than the slot.
        bytes slot((size_t)size, 0);
        memcpy(slot.data(), t.data(), t.size());
        plain.insert(plain.end(), slot.begin(), slot.end());
    }
    bytes c;
    // The count stands unpacked in front of the slots. It is passed separately from the texts so
    // that a test can claim more than it stores.
    put32(c, count);
    if (method == 0) {
        c.insert(c.end(), plain.begin(), plain.end());
    } else {
        bytes packed((size_t)zu_crunch_getsize((int)plain.size()));
        // Goes in as the plain size and comes back as the packed size. Only that many bytes of the
        // larger buffer are kept.
        int n = (int)plain.size();
        zu_crunch_pack(plain.data(), nullptr, packed.data(), 0, &n, method);
        c.insert(c.end(), packed.begin(), packed.begin() + n);
    }
    return c;
}

TEST_F(FieldChunkTest, FirstLayoutKeysHaveNameAndValue)
{
    // Method 0 stores the slots plain; the other two go through the packer. All three must give
    // the same keys.
    for (int method : {0, 1, 5}) {
        bytes b = chunk("FIEL", cat({value("VERS", 2066), value("PACK", method),
                                     chunk("KEY_", slots(2, {"alpha", "beta"}, 64, method)),
                                     chunk("VALU", slots(2, {"1", "two, 2"}, 128, method))}));
        zu_tfield *f = load(b);
        ASSERT_NE(f, nullptr) << method;
        ASSERT_EQ(zu_field_getnbkey(f), 2);
        EXPECT_STREQ(zu_field_getindexedkeyname(f, 1), "beta");
        EXPECT_STREQ(zu_field_getindexedkeyvalue(f, 1), "two, 2");
        // This layout carries no controls and no sub-fields, so the keys get an empty control and
        // a null pointer.
        EXPECT_STREQ(zu_field_getindexedkeycontrol(f, 1), "");
        EXPECT_EQ(zu_field_getindexedkeyfield(f, 1), nullptr);
        zu_field_free(f);
    }
    // A value block missing: no field.
    bytes b = chunk("FIEL", cat({value("VERS", 2066), value("PACK", 0), chunk("KEY_", slots(1, {"a"}, 64, 0))}));
    EXPECT_EQ(load(b), nullptr);
    // A count beyond the stored slots reads what is there.
    b = chunk("FIEL", cat({value("VERS", 2066), value("PACK", 0), chunk("KEY_", slots(1000000, {"a"}, 64, 0)),
                           chunk("VALU", slots(5, {"b"}, 128, 0))}));
    // The names claim a million slots and the values five, but each block stores just one. The
    // result is one key, so the counts in the chunk don't decide how much is read or allocated.
    zu_tfield *f = load(b);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(zu_field_getnbkey(f), 1);
    EXPECT_STREQ(zu_field_getindexedkeyvalue(f, 0), "b");
    zu_field_free(f);
}

TEST_F(FieldChunkTest, SlotsAreBoundedWhateverTheChunkSays)
{
    // Slot chunks longer than their slots and without a terminator.
    bytes name(200, 'n'), val(300, 'v'), ctrl(100, 'c');
    bytes node;
    put32(node, 1);
    // The last three chunks are well formed and follow the oversized ones. The id still reads as 3
    // below, so the surplus of a long slot is skipped by its chunk size and doesn't shift what
    // comes next.
    node = cat({node, chunk("KEY_", name), chunk("VALU", val), chunk("CTRL", ctrl), value("IDEN", 3), value("COLO", 4),
                chunk("FIEL", {})});
    zu_tfield *f = load(chunk("FIEL", cat({fieldheader(6481), chunk("NODE", node)})));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(zu_field_getnbkey(f), 1);
    EXPECT_EQ(std::string(zu_field_getindexedkeyname(f, 0)), std::string(63, 'n'));
    EXPECT_EQ(std::string(zu_field_getindexedkeyvalue(f, 0)), std::string(127, 'v'));
    EXPECT_EQ(std::string(zu_field_getindexedkeycontrol(f, 0)), std::string(63, 'c'));
    EXPECT_EQ(zu_field_getindexedkeyid(f, 0), 3);
    zu_field_free(f);

    // A short slot chunk fills the front of the slot; a huge count is cut
    // to what the node can hold.
    node.clear();
    put32(node, 0x7FFFFFFF);
    // The children take 10 and 16 bytes. A key needs at least the 8 bytes of one header, so 26
    // bytes allow 26 / 8 = 3 keys, whatever the count claims.
    node = cat({node, chunk("KEY_", bytes{'a', 'b'}), chunk("PAD_", bytes(8, 0))});
    f = load(chunk("FIEL", cat({fieldheader(6481), chunk("NODE", node)})));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(zu_field_getnbkey(f), 3); // 26 bytes after the count
    EXPECT_STREQ(zu_field_getindexedkeyname(f, 0), "ab");
    // Keys for which the node held no name are still made, and their slots are empty.
    EXPECT_STREQ(zu_field_getindexedkeyname(f, 2), "");
    zu_field_free(f);
}

// A node whose size, within the limit the caller gives, allows more keys
// than an int of bytes can hold: the key block cannot be made, and no key
// is read into it.
TEST_F(FieldChunkTest, KeyCountsBeyondAnIntOfBytesReadNoKeys)
{
    bytes node;
    put32(node, 0x7FFFFFFF);
    bytes b = chunk("FIEL", cat({fieldheader(6481), chunk("NODE", node)}));
    // At 268 bytes each, 12.5 million keys need 3,350,000,000 bytes, which is more than the
    // 2,147,483,647 an int can hold.
    const int32_t claimed = 100000000; // 12.5 million keys of 8 bytes, 268 bytes each
    bytes size;
    put32(size, claimed + 32);
    // Overwrites the size of the outer chunk. The 32 added above are its own header and the 24
    // bytes of VERS and PACK. The real data stays a few dozen bytes long.
    std::copy(size.begin(), size.end(), b.begin() + 4);
    size.clear();
    put32(size, claimed);
    // NODE starts at 8 + 24 = 32 and its size field lies 4 bytes further on, after the tag.
    std::copy(size.begin(), size.end(), b.begin() + 8 + 24 + 4);
    // The limit has to exceed the claimed sizes, or the loader would cut the node to the limit and
    // the large count would never arise.
    zu_tfield *f = load(b, 2 * claimed);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(zu_field_getnbkey(f), 0);
    zu_field_free(f);
}

TEST_F(FieldChunkTest, DeeplyNestedFieldsStopAtALimit)
{
    // Built from the inside out: each pass wraps the chunk so far as the sub-field of a single
    // key, which gives 200 fields within one another around an empty one.
    bytes inner = chunk("FIEL", {});
    for (int depth = 0; depth < 200; depth++) {
        bytes node;
        put32(node, 1);
        node = cat({node, chunk("KEY_", bytes{'k', 0}), chunk("VALU", bytes{0}), chunk("CTRL", bytes{0}),
                    value("IDEN", depth), value("COLO", 0), inner});
        inner = chunk("FIEL", cat({fieldheader(6481), chunk("NODE", node)}));
    }
    zu_tfield *f = load(inner);
    ASSERT_NE(f, nullptr);
    int depth = 0;
    // Follows key 0 downwards and counts the fields that were really loaded.
    for (zu_tfield *g = f; g != nullptr; g = zu_field_getindexedkeyfield(g, 0))
        depth++;
    // The bounds leave the exact limit open: more than 32 levels must load, but not all 200. The
    // outer field is still returned, with the nesting cut off below the limit.
    EXPECT_GT(depth, 32);
    EXPECT_LT(depth, 200);
    zu_field_free(f);
}

// Every byte of a saved field overwritten with a few values, and every
// truncation: loading never reads or writes outside its blocks.
TEST_F(FieldChunkTest, DamagedChunksLoadWithoutHarm)
{
    zu_tfield *f = zu_field_new();
    zu_field_setname(f, "damage");
    zu_field_insertkey(f, "a", "1,2", "int2");
    zu_field_insertkey(f, "b", "text", "");
    zu_tfield *sub = zu_field_new();
    zu_field_insertkey(sub, "c", "3", "");
    zu_field_setindexedkeyfield(f, 1, sub);
    zu_twbtexteditor *doc = zu_winbox_texteditornew();
    zu_winbox_texteditorinsertline(doc, "line", -1, -1, -1);
    zu_winbox_texteditorinsertline(doc, "line 2", -1, -1, -1);
    zu_winbox_texteditorcrunch(doc, 1);
    zu_field_settexteditor(f, doc);
    // The bytes are a copy, so the field can be freed before the loops start. Every damaged
    // version is made from this one.
    const bytes good = save(f);
    zu_field_free(f);

    int loaded = 0;
    for (size_t at = 0; at < good.size(); at++) {
        for (uint8_t v : {0x00, 0x7F, 0xFF}) {
            // A fresh copy for each value, so just one byte differs from the good chunk at a time.
            bytes b = good;
            b[at] = v;
            zu_tfield *g = load(b);
            // Null is a valid outcome for a damaged chunk. When a field does come back, its texts
            // must still end within their slots, or strlen would run on past them.
            if (g != nullptr) {
                loaded++;
                // Whatever was read is usable.
                for (int i = 0; i < zu_field_getnbkey(g); i++)
                    EXPECT_LT(strlen(zu_field_getindexedkeyvalue(g, i)), 128u);
                zu_twbtexteditor *d = zu_field_gettexteditor(g);
                for (int i = 0; i < zu_winbox_texteditorgetnbline(d); i++) {
                    char *line = nullptr;
                    zu_winbox_texteditorgetline(d, &line, nullptr, nullptr, i);
                    EXPECT_LT(strlen(line), 512u);
                }
                zu_field_free(g);
            }
        }
    }
    // Guards the checks inside the loop: if every load gave null, they would never have run and
    // the test would prove nothing.
    EXPECT_GT(loaded, 0);
    for (size_t n = 0; n < good.size(); n++) {
        bytes b(good.begin(), good.begin() + (long)n);
        // The result may be null, which zu_field_free accepts, so it is passed on without a check.
        zu_field_free(load(b));
        // Here all the bytes are present and only the limit is short, so the loader has to respect
        // the limit itself and can't rely on meeting the end of the file.
        zu_field_free(load(good, (int)n)); // a limit shorter than the chunk
    }
}

} // namespace
