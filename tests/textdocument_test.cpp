// Text documents: lines with colour and picture index, copies, packing in
// place.
#include "zu_test.h"
#include "zu_testchunk.h"

#include "zu_mem.h"

#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_grapheditor.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using TextDocumentTest = ZuDriverTest;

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
    zu_winbox_texteditorinsertline(d, "b", 0xF800, -1, -1);
    zu_winbox_texteditorinsertline(d, "d", 5, 0, 1); // line count: appends
    zu_winbox_texteditorinsertline(d, "a", -1, -1, 0);
    zu_winbox_texteditorinsertline(d, "c", -1, -1, 2);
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

    zu_winbox_texteditorgetline(d, &text, &color, &picture, 4);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(color, 0);
    EXPECT_EQ(picture, 0);
    zu_winbox_texteditorgetline(nullptr, &text, nullptr, nullptr, 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(zu_winbox_texteditorgetnbline(nullptr), 0);

    std::string longline(600, 'x');
    zu_winbox_texteditorinsertline(d, longline.c_str(), -1, -1, -1);
    EXPECT_EQ(lineof(d, 4), longline.substr(0, 511));
    zu_winbox_texteditorfree(d);
    zu_winbox_texteditorfree(nullptr);
}

TEST_F(TextDocumentTest, CopiesAreDeep)
{
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    zu_winbox_texteditorsetname(d, "notes");
    zu_winbox_texteditorinsertline(d, "one", 1, -1, -1);
    zu_winbox_texteditorinsertline(d, "two", 2, -1, -1);
    zu_twbtexteditor *c = zu_winbox_texteditorcopy(d);
    EXPECT_STREQ(zu_winbox_texteditorgetname(c), "notes");
    EXPECT_EQ(zu_winbox_texteditorgetname(c), reinterpret_cast<char *>(c));
    ASSERT_EQ(zu_winbox_texteditorgetnbline(c), 2);
    char *text = nullptr;
    zu_winbox_texteditorgetline(c, &text, nullptr, nullptr, 0);
    strcpy(text, "changed");
    EXPECT_EQ(lineof(d, 0), "one");
    int32_t color = 0;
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
    zu_twbtexteditor *c = zu_winbox_texteditorcopy(d);
    EXPECT_EQ(d->pack, 0);
    EXPECT_EQ(lineof(c, 10), "line 10");
    zu_winbox_texteditorcrunch(c, 5);
    zu_winbox_texteditorinsertline(c, "new", -1, -1, 0);
    EXPECT_EQ(lineof(c, 0) + lineof(c, 1), "newline 0");
    zu_winbox_texteditorfree(c);
    zu_winbox_texteditorcrunch(d, 4);
    zu_winbox_texteditorfree(d); // a packed document frees its blocks
}

using namespace zu_testchunk;

zu_twbtexteditor *loaddoc(const bytes &b)
{
    return readback(b, [](int h, int size) { return zu_winbox_texteditorloadchunck(h, size, 0); });
}

bytes savedoc(zu_twbtexteditor *d)
{
    return written([d](int h) { zu_winbox_texteditorsavechunck(d, h); });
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
    size_t xlin = 8 + 12 + 12 + (size_t)get32(plain, 8 + 24 + 4) + 12 + 30 * 512;
    EXPECT_EQ(std::string(plain.begin() + (long)xlin, plain.begin() + (long)xlin + 4), "XLIN");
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
    EXPECT_EQ(savedoc(e), packed);
    EXPECT_EQ(lineof(e, 7), "print 49");
    EXPECT_EQ(savedoc(e), plain);
    zu_winbox_texteditorfree(e);
    zu_winbox_texteditorfree(d);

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
    put32(x, 2);
    for (int v : {7, -1, 8, -1})
        put32(x, v);
    return chunk("ETXT", cat({value("VERS", version), value("PACK", 0), chunk("NAME", name), chunk("TEXT", text),
                              xlin ? chunk("XLIN", x) : bytes{}, bitm ? value("BITM", 0) : bytes{}}));
}

TEST_F(TextDocumentTest, OldAndIncompleteDocumentChunks)
{
    EXPECT_EQ(loaddoc(olddoc(2051)), nullptr);
    zu_twbtexteditor *d = loaddoc(olddoc(2052));
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(zu_winbox_texteditorgetname(d), "old");
    EXPECT_EQ(lineof(d, 0) + lineof(d, 1), "onetwo");
    int32_t color = 0;
    zu_winbox_texteditorgetline(d, nullptr, &color, nullptr, 1);
    EXPECT_EQ(color, 8);
    zu_winbox_texteditorfree(d);
    EXPECT_EQ(loaddoc(olddoc(5000, false)), nullptr);
    EXPECT_EQ(loaddoc(olddoc(5000, true, false)), nullptr);

    zu_winbox_printconsol("marker");
    EXPECT_EQ(loaddoc(chunk("TEXT", {})), nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], "zu_winbox_texteditorloadchunck() error: [ETXT] not found!");

    // Counts beyond the stored bytes: refused or cut, never read past.
    bytes b = olddoc(5000);
    b[8 + 12 + 12 + 520 + 8] = 0xFF; // line count 0x...FF
    EXPECT_EQ(loaddoc(b), nullptr);
}

// A packed line may take a single byte, but the lines of a document must
// still fit an int's byte count: 2^23 + 1 lines of 512 bytes would wrap to
// one line's storage.
TEST_F(TextDocumentTest, PackedLineCountsBeyondAnIntOfBytesAreRefused)
{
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
        for (size_t at = 0; at < good->size(); at++) {
            // Only headers and counts matter outside the line cells.
            if (good == &plain && at >= 60 && at < 60 + 1024 && at % 512 != 0) continue;
            for (uint8_t v : {0x00, 0x80, 0xFF}) {
                bytes b = *good;
                b[at] = v;
                zu_twbtexteditor *e = loaddoc(b);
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
    zu_tgrapheditor *g = static_cast<zu_tgrapheditor *>(zu_mem_clearalloc(sizeof(zu_tgrapheditor)));
    b = written([g](int h) { zu_grapheditor_savechunck(g, h); });
    EXPECT_EQ(b, chunk("GRPH", value("VERS", 6481)));
    zu_tgrapheditor *back = readback(b, [](int h, int size) { return zu_grapheditor_loadchunck(h, size, 0); });
    EXPECT_NE(back, nullptr);
    zu_grapheditor_free(back);
    zu_grapheditor_free(g);
    zu_winbox_printconsol("marker");
    EXPECT_EQ(readback(chunk("ETXT", {}), [](int h, int size) { return zu_grapheditor_loadchunck(h, size, 0); }),
              nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], "zu_grapheditor_loadchunck() error: [GRPH] not found!");
}

} // namespace
