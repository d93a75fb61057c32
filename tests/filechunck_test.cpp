// Chunk files: sizes patched on close, children found by tag, typed values
// and packed data inside chunks, and damaged files read without harm.
#include "zu_test.h"

#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_velkoran.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Every test works on memory files, which leave nothing on disk.
class ChunkTest : public ZuDriverTest {
  protected:
    // Both create and load record the name here, and TearDown uninstalls one memory file per
    // entry, even when a test stops early at a failed ASSERT.
    std::vector<std::string> names;
    void TearDown() override
    {
        for (auto &n : names)
            zu_filememory_uninstall(n.c_str());
        ZuDriverTest::TearDown();
    }
    // Starts from an empty memory file and opens it with mode 0, for writing. The caller closes
    // the handle.
    int create(const char *name)
    {
        names.emplace_back(name);
        zu_filememory_directcreate(name);
        int h;
        zu_file_open(name, &h, 0);
        return h;
    }
    // Installs the given bytes as they are, damaged or not, and opens them with mode 1, for
    // reading. The caller closes the handle.
    int load(const char *name, const std::vector<uint8_t> &bytes)
    {
        names.emplace_back(name);
        zu_filememory_directinstall(name, bytes.data(), (int)bytes.size());
        int h;
        zu_file_open(name, &h, 1);
        return h;
    }
    // Returns a copy of the memory file's present contents, so a test can compare it with bytes
    // built by hand.
    std::vector<uint8_t> bytes(const char *name)
    {
        void *p;
        int n;
        zu_filememory_getbuffer(name, &p, &n);
        return std::vector<uint8_t>((uint8_t *)p, (uint8_t *)p + n);
    }
};

// Lowest byte first, whatever the machine's own order: 6481, or 0x1951, becomes 51 19 00 00. A
// negative value keeps its two's complement bits, so -1 gives four FF bytes.
void put32(std::vector<uint8_t> &b, int32_t v)
{
    for (int i = 0; i < 4; i++)
        b.push_back((uint8_t)(v >> (8 * i)));
}

// A chunk header: tag and size.
void header(std::vector<uint8_t> &b, const char *tag, int32_t size)
{
    b.reserve(b.size() + 8); // room first: gcc 12 misjudges an insert into an empty vector
    b.insert(b.end(), tag, tag + 4);
    put32(b, size);
}

// Writes a complete 12-byte child, 8 of header and 4 of value, into whatever chunk is open on h.
void writeversion(int h)
{
    zu_filechunck_openwrite(h, "VERS");
    zu_filechunck_writeint(h, zu_velkoran_getversion());
    zu_filechunck_close(h);
}

TEST_F(ChunkTest, ObjectWithVersionChildIsTwentyBytes)
{
    int h = create("obj");
    zu_filechunck_openwrite(h, "MATE");
    writeversion(h);
    // A size counts the chunk's own header: 8 for MATE and 12 for the whole VERS child.
    EXPECT_EQ(zu_filechunck_close(h), 20);
    zu_file_close(h);
    std::vector<uint8_t> want;
    header(want, "MATE", 20);
    header(want, "VERS", 12);
    put32(want, 6481);
    EXPECT_EQ(bytes("obj"), want);
    EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
}

TEST_F(ChunkTest, NestedSizesAndUpdate)
{
    int h = create("nest");
    zu_filechunck_openwrite(h, "AAAA");
    zu_filechunck_openwrite(h, "BBBB");
    zu_filechunck_openwrite(h, "CCCC");
    // Three headers of 8 bytes have been written so far and none is closed.
    EXPECT_EQ(zu_filechunck_getsize(h), 24); // the outermost's pending size
    EXPECT_EQ(zu_filechunck_writeint(h, 7), 4);
    // Closing goes from the innermost outwards, and each parent adds its own 8-byte header: 8 + 4
    // = 12, then 20, then 28.
    EXPECT_EQ(zu_filechunck_close(h), 12);
    EXPECT_EQ(zu_filechunck_close(h), 20);
    EXPECT_EQ(zu_filechunck_close(h), 28);
    EXPECT_EQ(zu_filechunck_close(h), 0); // none left
    zu_file_close(h);
    std::vector<uint8_t> want;
    header(want, "AAAA", 28);
    header(want, "BBBB", 20);
    header(want, "CCCC", 12);
    put32(want, 7);
    EXPECT_EQ(bytes("nest"), want);
}

TEST_F(ChunkTest, NoChunkOpenTransfersNothing)
{
    int h = create("none");
    // With no chunk open, a write returns 0 and must not move the file position either, or stray
    // bytes would end up between chunks.
    EXPECT_EQ(zu_filechunck_writeint(h, 5), 0);
    EXPECT_EQ(zu_filechunck_writepackedstring(h, "abc"), 0);
    EXPECT_EQ(zu_file_getpos(h), 0);
    // A write chunk open is not a read chunk.
    zu_filechunck_openwrite(h, "WRIT");
    // Starts at 99 so that the check for 0 shows the refused read cleared the value rather than
    // leaving it alone.
    int v = 99;
    EXPECT_EQ(zu_filechunck_readint(h, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(zu_filechunck_getcurrentstart(h), 0);
    zu_filechunck_close(h);
    zu_file_close(h);
}

TEST_F(ChunkTest, TypedValuesAndPackedDataRoundTrip)
{
    int h = create("typed");
    // 599 characters, longer than the 511 a tstr is expected to give back, to exercise the cut.
    char text[600];
    memset(text, 'q', sizeof text);
    text[599] = 0;
    uint8_t block[3000];
    // A pattern that repeats every 7 bytes packs well, which the later check that packed is below
    // 3000 relies on.
    for (int i = 0; i < 3000; i++)
        block[i] = (uint8_t)(i % 7);
    zu_filechunck_openwrite(h, "TYPE");
    writeversion(h);
    zu_filechunck_openwrite(h, "VALS");
    zu_filechunck_writeint8(h, -2);
    zu_filechunck_writeint16(h, -300);
    zu_filechunck_writeint64(h, 0x12345678);
    zu_filechunck_writefloat64(h, 1.5f);
    // Stores the address, not the characters, so the value read back means something only while
    // text still exists.
    zu_filechunck_writevoid(h, text);
    tstr field = "field";
    zu_filechunck_writestring(h, field);
    // The size reported is that of the outermost open chunk, TYPE, but it grows with every byte
    // written inside, so the difference is what the packed string took.
    int before = zu_filechunck_getsize(h);
    int n = zu_filechunck_writepackedstring(h, "name of object");
    // Two 16-bit lengths, unpacked and packed, come before the packed bytes, so a non-empty string
    // takes more than 4.
    EXPECT_GT(n, 4);
    EXPECT_EQ(zu_filechunck_getsize(h) - before, n);
    int packed = zu_filechunck_writedata(h, 3000, block, 5);
    EXPECT_GT(packed, 0);
    EXPECT_LT(packed, 3000);
    zu_filechunck_writepackedstring(h, text); // cut at 511 characters
    zu_filechunck_close(h);
    int total = zu_filechunck_close(h);
    zu_file_close(h);
    // TYPE is the only top-level chunk, so its size is that of the whole file.
    EXPECT_EQ(total, (int)bytes("typed").size());

    int limit = zu_file_getsize("typed");
    zu_file_open("typed", &h, 1);
    // A successful lookup returns the absolute position of the chunk's header, so 0 here means
    // found at the start of the file; failure is -1.
    ASSERT_EQ(zu_filechunck_openread(h, limit, "TYPE", 0), 0);
    int version = 0;
    // The first child follows its parent's 8-byte header.
    ASSERT_EQ(zu_filechunck_openread(h, limit, "VERS", 0), 8);
    zu_filechunck_readint(h, &version);
    zu_filechunck_close(h);
    EXPECT_EQ(version, 6481);
    // Lower case on purpose: the chunk was written as "VALS", and tags match in any letter case.
    ASSERT_GT(zu_filechunck_openread(h, limit, "vals", 0), 0);
    int i8, i16, i64;
    float f64;
    void *p;
    tstr s, name, longname;
    // The reads must follow the order of the writes, as each starts where the previous one ended.
    // They return the bytes consumed: the int64 value takes 4, and a plain string a fixed 512
    // however short it is.
    EXPECT_EQ(zu_filechunck_readint8(h, &i8), 1);
    EXPECT_EQ(zu_filechunck_readint16(h, &i16), 2);
    EXPECT_EQ(zu_filechunck_readint64(h, &i64), 4);
    EXPECT_EQ(zu_filechunck_readfloat64(h, &f64), 8);
    EXPECT_EQ(zu_filechunck_readvoid(h, &p), 4);
    EXPECT_EQ(zu_filechunck_readstring(h, s), 512);
    zu_filechunck_readpackedstring(h, name);
    std::vector<uint8_t> back(3000);
    // Needs the packed size returned by the write as well as the unpacked size, and gets the same
    // last argument, 5, as the write.
    zu_filechunck_readdata(h, packed, 3000, back.data(), 5);
    zu_filechunck_readpackedstring(h, longname);
    EXPECT_EQ(zu_file_error, 0);
    EXPECT_EQ(i8, -2);
    EXPECT_EQ(i16, -300);
    EXPECT_EQ(i64, 0x12345678);
    EXPECT_EQ(f64, 1.5f);
    EXPECT_EQ(p, (void *)text);
    EXPECT_STREQ(s, "field");
    EXPECT_STREQ(name, "name of object");
    EXPECT_EQ(memcmp(back.data(), block, 3000), 0);
    EXPECT_EQ(std::string(longname), std::string(511, 'q'));
    zu_filechunck_close(h);
    zu_filechunck_close(h);
    zu_file_close(h);
}

// Five siblings in an object: lookups by tag whatever their case and order,
// the offset returned by close visiting repeated tags one after another.
std::vector<uint8_t> fivesiblings()
{
    // The headers stand at 0 for BASE, 8 for vers, 20, 32 and 44 for the three MDEL and 60 for
    // LAST, and the file ends at 68. The tests below count on these positions.
    std::vector<uint8_t> b;
    header(b, "BASE", 8 + 12 + 12 + 12 + 16 + 8);
    header(b, "vers", 12);
    put32(b, 6000);
    header(b, "MDEL", 12);
    put32(b, 1);
    header(b, "MDEL", 12);
    put32(b, 2);
    header(b, "MDEL", 16);
    put32(b, 3);
    put32(b, 0);
    header(b, "LAST", 8);
    return b;
}

TEST_F(ChunkTest, LookupByTagAndSiblingVisits)
{
    auto file = fivesiblings();
    int h = load("five", file);
    int limit = (int)file.size();
    ASSERT_EQ(zu_filechunck_openread(h, limit, "BASE", 0), 0);
    EXPECT_EQ(zu_filechunck_getsize(h), 69); // one more than its size field
    EXPECT_EQ(zu_filechunck_getcurrentend(h), 68);

    EXPECT_EQ(zu_filechunck_openread(h, limit, "VERS", 0), 8);
    EXPECT_EQ(zu_filechunck_getcurrentstart(h), 8);
    int v;
    zu_filechunck_readint(h, &v);
    EXPECT_EQ(v, 6000);
    // Closing a child returns its end counted from the parent's first child: 20 - 8 = 12. Passed
    // as the next offset, it resumes the search just past that child.
    EXPECT_EQ(zu_filechunck_close(h), 12);

    std::vector<int> seen;
    int offset = 0;
    // The offsets returned are 24, 36 and 52. The bound of 5 ends the loop even if close stopped
    // advancing.
    for (int i = 0; i < 5 && zu_filechunck_openread(h, limit, "MDEL", offset) != -1; i++) {
        zu_filechunck_readint(h, &v);
        seen.push_back(v);
        offset = zu_filechunck_close(h);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    // The third MDEL has 4 bytes that were never read, yet close goes by the chunk's size: 44 + 16
    // - 8 = 52.
    EXPECT_EQ(offset, 52);

    // An absent tag leaves no entry; the last child, 8 bytes at the very
    // end, is not examined by a search that starts before it.
    int before = ptr_tfileglobal.nbfilechunck;
    EXPECT_EQ(zu_filechunck_openread(h, limit, "NONE", 0), -1);
    EXPECT_EQ(zu_filechunck_openread(h, limit, "LAST", 0), -1);
    // A tag shorter or longer than four characters matches nothing, even when it shares its start
    // with a real one.
    EXPECT_EQ(zu_filechunck_openread(h, limit, "VER", 0), -1);
    EXPECT_EQ(zu_filechunck_openread(h, limit, "VERSX", 0), -1);
    EXPECT_EQ(ptr_tfileglobal.nbfilechunck, before);
    // Asked for at its own offset it is found.
    EXPECT_EQ(zu_filechunck_openread(h, limit, "LAST", 52), 60);
    zu_filechunck_close(h);

    EXPECT_EQ(zu_filechunck_close(h), 68); // top level: its absolute end
    // With BASE closed the search is back at top level, where BASE is the only chunk; its children
    // are not seen.
    EXPECT_EQ(zu_filechunck_openread(h, limit, "MDEL", 0), -1);
    zu_file_close(h);
}

TEST_F(ChunkTest, HandlesKeepTheirOwnChunks)
{
    // Writes are interleaved to show that a value goes to the chunk of its own handle, not to the
    // one opened last: AAAA gets both values, 8 + 4 + 4 = 16, and BBBB stays a bare header of 8.
    int a = create("a"), b = create("b");
    zu_filechunck_openwrite(a, "AAAA");
    zu_filechunck_openwrite(b, "BBBB");
    zu_filechunck_writeint(a, 1);
    zu_filechunck_writeint(a, 2);
    EXPECT_EQ(zu_filechunck_close(a), 16);
    EXPECT_EQ(zu_filechunck_close(b), 8);
    zu_file_close(a);
    zu_file_close(b);
}

TEST_F(ChunkTest, ClosingAFileDropsItsOpenChunks)
{
    auto file = fivesiblings();
    int h = load("stale", file);
    // Left open on purpose, so that closing the file has an entry to drop.
    ASSERT_EQ(zu_filechunck_openread(h, (int)file.size(), "BASE", 0), 0);
    zu_file_close(h);
    EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
    // The same handle number for another file starts at top level.
    h = load("stale2", file);
    EXPECT_EQ(zu_filechunck_openread(h, (int)file.size(), "BASE", 0), 0);
    zu_filechunck_close(h);
    zu_file_close(h);
}

// Damaged files: every reader gives its error (-1, nothing pushed, values
// 0) and never reads or writes outside its buffers.
TEST_F(ChunkTest, DamagedFilesGiveErrorsNotCrashes)
{
    // The text in what serves both as the memory file's name and as the message of a failed check.
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *tag; // looked up inside the top-level "OBJE"
    };
    // Writes the headers one after another with no data between them, then pad zero bytes. The
    // sizes are written as given and need not match what follows.
    auto make = [](std::initializer_list<std::pair<const char *, int32_t>> chunks, int pad) {
        std::vector<uint8_t> b;
        for (auto &c : chunks)
            header(b, c.first, c.second);
        b.resize(b.size() + pad, 0);
        return b;
    };
    // In the first six cases OBJE itself fits the file, so the damage shows only in the search for
    // a child. The huge size is close enough to the largest int that adding 16 to it overflows. In
    // the last two OBJE claims more than the file has: 4000 of 16 bytes, and 16 of 11.
    std::vector<Case> cases = {
        {"child runs past parent", make({{"OBJE", 24}, {"NAME", 4000}}, 8), "NAME"},
        {"sibling runs past parent", make({{"OBJE", 40}, {"SKIP", 100}, {"NAME", 12}}, 24), "NAME"},
        {"zero size", make({{"OBJE", 24}, {"SKIP", 0}, {"NAME", 8}}, 0), "NAME"},
        {"size below header", make({{"OBJE", 24}, {"SKIP", 4}, {"NAME", 8}}, 0), "NAME"},
        {"negative size", make({{"OBJE", 24}, {"SKIP", -16}, {"NAME", 8}}, 0), "NAME"},
        {"huge size", make({{"OBJE", 24}, {"SKIP", 0x7ffffff0}, {"NAME", 8}}, 0), "NAME"},
        {"parent past file", make({{"OBJE", 4000}, {"NAME", 8}}, 0), "NAME"},
        {"truncated header", make({{"OBJE", 16}}, 3), "NAME"},
    };
    // Must be a reference: the check below compares the element's address with that of cases[6] to
    // tell which result to expect.
    for (auto &c : cases) {
        int h = load(c.what, c.bytes);
        int limit = zu_file_getsize(c.what);
        int top = zu_filechunck_openread(h, limit, "OBJE", 0);
        // The last two lie already at top level.
        EXPECT_EQ(top, &c < &cases[6] ? 0 : -1) << c.what;
        if (top == 0) {
            EXPECT_EQ(zu_filechunck_openread(h, limit, c.tag, 0), -1) << c.what;
            // The failed lookup must leave only OBJE open; an extra entry would make the next
            // close act on the wrong chunk.
            EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 1) << c.what;
            zu_filechunck_close(h);
        }
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0) << c.what;
        zu_file_close(h);
    }
}

TEST_F(ChunkTest, LyingStoredSizesStayInsideTheChunk)
{
    // A packed string claiming 60000 packed bytes inside a 16-byte chunk,
    // and a data block claiming more than its chunk holds.
    std::vector<uint8_t> b;
    // Puts NAME at 8 and DATA at 24, each with 8 bytes after its header.
    header(b, "OBJE", 8 + 16 + 16);
    header(b, "NAME", 16);
    // Lengths are stored low byte first: 10 27 is 0x2710, or 10000. Only the four 0x41 bytes below
    // are there to be unpacked.
    b.push_back(0x10);
    b.push_back(0x27); // L = 10000
    b.push_back(0x60);
    b.push_back(0xEA); // P = 60000
    put32(b, 0x41414141);
    header(b, "DATA", 16);
    put32(b, -1);
    put32(b, -1);
    int h = load("lying", b);
    int limit = (int)b.size();
    ASSERT_EQ(zu_filechunck_openread(h, limit, "OBJE", 0), 0);
    ASSERT_EQ(zu_filechunck_openread(h, limit, "NAME", 0), 8);
    tstr name;
    // Filled without a terminator, so a length below 512 shows that the reader ended the string
    // itself even on failure.
    memset(name, 'x', sizeof name);
    zu_filechunck_readpackedstring(h, name);
    EXPECT_EQ(zu_file_error, -1);
    EXPECT_LT(strlen(name), 512u);
    zu_filechunck_close(h);
    ASSERT_EQ(zu_filechunck_openread(h, limit, "DATA", 0), 24);
    std::vector<uint8_t> out(100);
    // Asks for 5000 packed bytes where the chunk holds 8; the room in out is the true 100.
    zu_filechunck_readdata(h, 5000, 100, out.data(), 3);
    EXPECT_EQ(zu_file_error, -1);
    zu_filechunck_close(h);
    zu_filechunck_close(h);
    zu_file_close(h);
}

TEST_F(ChunkTest, Bindings)
{
    int h = create("bound");
    zu_twex *c = zu_testcall("game", "zu_filechunck_openwrite", {zu_testint(h), zu_teststring("string::OBJE")});
    // The call is made by name, so ginstall has to connect it to the engine's function before
    // callengine runs it.
    zu_filechunck_ginstall(c);
    zu_wex_callengine(c, 0);
    zu_wex_free(c);
    // Written by a direct call: it lands in the file only if the call above really opened a chunk
    // on this handle.
    zu_filechunck_writeint(h, 77);
    zu_filechunck_close(h);
    zu_file_close(h);

    zu_file_open("bound", &h, 1);
    // The limit is the whole file: 8 bytes of header and the 4 of the value.
    zu_filechunck_openread(h, 12, "OBJE", 0);
    c = zu_testcall("game", "zu_filechunck_readint", {zu_testint(h), zu_testregister('d', 5)});
    zu_filechunck_ginstall(c);
    zu_wex_callengine(c, 0);
    // The function's own result, the 4 bytes read, comes back apart from the value, which goes to
    // the register passed as argument.
    EXPECT_EQ(zu_wex_getvariabledresult(), 4);
    EXPECT_EQ((int)zu_testregistervalue(15), 77);
    zu_wex_free(c);
    zu_filechunck_close(h);
    zu_file_close(h);

    // A null pointer as argument must end in an error line on the console, with the program still
    // running.
    c = zu_testcall("game", "zu_filechunck_ginstall", {zu_testpointer(nullptr)});
    zu_filechunck_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
    zu_wex_free(c);
}

} // namespace
