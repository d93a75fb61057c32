// Packed files: the stored layout, round trips over every method and
// scrambler mode, the older layout, damaged files and the bindings.
#include "zu_test.h"

#include "zu_crunch.h"
#include "zu_crypt.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_packfile.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using PackFile = ZuDriverTest;
typedef std::vector<uint8_t> bytes;

// The one in-memory file the helpers and most tests share. A test that calls putfile itself must
// uninstall the file afterwards; save and load clean up on their own.
const char *NAME = "script.wxz";

// Script-like text with runs, repeats and a skewed alphabet.
bytes sample(int n)
{
    // The words are picked by a fixed formula: k = 0, 1, 2, 3 gives indexes 0, 5, 3, 2. The same n
    // therefore yields the same bytes, which lets a test call sample again to prove its data were
    // not altered.
    const char *words[] = {"label ", "goto ", "zu_sys_getcrc(", "$d0", ",        ", "\n", "x = x + 1"};
    std::string s;
    for (unsigned k = 0; s.size() < (size_t)n; k++)
        s += words[(k * 5 + k / 3) % 7];
    // The last word may overshoot n, so the text is cut to exactly n bytes.
    return bytes(s.begin(), s.begin() + n);
}

void putfile(const bytes &b)
{
    // A file left under the same name is removed first, so the install starts from a free name.
    zu_filememory_uninstall(NAME);
    zu_filememory_directinstall(NAME, b.data(), (int)b.size());
}

bytes takefile()
{
    void *p = nullptr;
    int n = 0;
    zu_filememory_getbuffer(NAME, &p, &n);
    // The bytes are copied out before the uninstall, because p points at the memory file's own
    // buffer.
    bytes b((uint8_t *)p, (uint8_t *)p + n);
    zu_filememory_uninstall(NAME);
    return b;
}

// Packs data into a fresh memory file and returns the resulting bytes. The stored argument is the
// name written inside the file and is independent of NAME, under which the file is opened.
bytes save(const bytes &data, int method, const char *password, int mode, const char *stored = "script.wex")
{
    zu_filememory_directcreate(NAME);
    zu_packfile_save(NAME, stored, data.data(), method, (int)data.size(), password, mode);
    return takefile();
}

// Loads the file's bytes; data comes back in out, the stored name in name.
bool load(const bytes &file, bytes *out, const char *password, char *name = nullptr)
{
    putfile(file);
    // Neither start value is a valid failure result. The null and zero checked below therefore
    // show that zu_packfile_load set both outputs itself when it refused the file.
    void *data = (void *)1;
    int size = -1;
    zu_packfile_load(NAME, name, &data, &size, password);
    zu_filememory_uninstall(NAME);
    // Checked on every load, refused ones included, so an early exit that leaves a chunk or the
    // file open is caught here.
    EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0) << "every chunk closed";
    EXPECT_EQ(ptr_tfileglobal.nbfile, 0) << "the file closed";
    if (data == nullptr) {
        EXPECT_EQ(size, 0);
        return false;
    }
    // The loaded block belongs to the caller: its contents are copied, then it is freed.
    out->assign((uint8_t *)data, (uint8_t *)data + size);
    zu_mem_dealloc(data);
    return true;
}

void le32(bytes &b, int32_t v)
{
    // Lowest byte first, whatever the host order: 1000 (0x3E8) becomes E8 03 00 00. The cast to
    // unsigned keeps the shift well defined for negative values.
    for (int k = 0; k < 4; k++)
        b.push_back((uint8_t)((uint32_t)v >> (8 * k)));
}
// Starts a chunk with its four letters and its size. The size counts these 8 header bytes too, so
// a chunk holding one int has size 12.
void tag(bytes &b, const char *t, int32_t size)
{
    b.insert(b.end(), t, t + 4);
    le32(b, size);
}
int32_t get(const bytes &b, size_t at)
{
    // Copied with memcpy because a chunk may start at an unaligned offset, as those after an
    // odd-sized NAME do.
    int32_t v;
    memcpy(&v, &b[at], 4);
    return v;
}
void put(bytes &b, size_t at, int32_t v) { memcpy(&b[at], &v, 4); }

// Position of a child of the PAKF chunk at 0.
size_t child(const bytes &b, const char *t)
{
    // Starts after PAKF's own 8-byte header and hops by each stored size, which includes the
    // child's header. The sizes before the wanted chunk must be intact, so a test finds its chunk
    // first and damages it afterwards.
    for (size_t at = 8; at + 8 <= b.size(); at += (size_t)get(b, at + 4))
        if (memcmp(&b[at], t, 4) == 0) return at;
    ADD_FAILURE() << "no " << t;
    return 0;
}

TEST_F(PackFile, StoredBytesOfAPlainFile)
{
    bytes data = sample(1000);
    bytes file = save(data, 0, "", 0, "a.wex");
    // Packed name "a.wex": L = 6, P = 7, a method 3 literal block of 6 bytes.
    bytes expected;
    // PAKF's header, three 12-byte chunks (VERS, PACK, CRYP), NAME with 8 + 11, DSIZ and DATA:
    // 1087 bytes in all.
    tag(expected, "PAKF", 8 + 12 * 3 + 8 + 11 + 16 + 1008);
    tag(expected, "VERS", 12);
    le32(expected, 6481);
    tag(expected, "PACK", 12);
    le32(expected, 0);
    tag(expected, "CRYP", 12);
    le32(expected, 0);
    tag(expected, "NAME", 19);
    // L and P take two bytes each, low byte first. P is 7 because it counts the byte 5 as well as
    // the six characters, the closing zero among them.
    for (uint8_t c : {6, 0, 7, 0, 5})
        expected.push_back(c);
    expected.insert(expected.end(), {'a', '.', 'w', 'e', 'x', 0});
    tag(expected, "DSIZ", 16);
    // DSIZ holds the packed size, then the unpacked size. They are equal here because method 0
    // stores the data as they are.
    le32(expected, 1000);
    le32(expected, 1000);
    tag(expected, "DATA", 1008);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(file, expected);

    bytes back;
    tstr name;
    ASSERT_TRUE(load(file, &back, "", name));
    EXPECT_EQ(back, data);
    EXPECT_STREQ(name, "a.wex");

    // load has uninstalled the file, so it is put back for the getinfo calls.
    putfile(file);
    int method = -1, mode = -1, size = -1;
    zu_packfile_getinfo(NAME, name, &method, &mode, &size);
    EXPECT_STREQ(name, "a.wex");
    EXPECT_EQ(method, 0);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(size, 1000);
    // Each output is optional: with null for all of them the call must still open and close the
    // file properly.
    zu_packfile_getinfo(NAME, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(ptr_tfileglobal.nbfile, 0);
    zu_filememory_uninstall(NAME);
}

TEST_F(PackFile, EveryMethodAndModeRoundTrips)
{
    bytes data = sample(5000);
    tstr publickey;
    // Mode 2 is asymmetric: files are saved with the private words and loaded with the public key
    // derived from them.
    zu_crypt_generatepublickey("private words", publickey, 2);
    struct keying {
        int mode;
        const char *save;
        const char *load;
    };
    for (int method = 0; method <= 5; method++) {
        for (keying k : {keying{0, "", ""}, keying{1, "shared", "shared"}, keying{2, "private words", publickey},
                         keying{2, "", ""}}) {
            SCOPED_TRACE(testing::Message() << "method " << method << " mode " << k.mode);
            bytes file = save(data, method, k.save, k.mode);
            // Size is checked only without a key. Data are scrambled before they are packed, so
            // with a key the packer no longer sees the repeats that make the sample shrink.
            if (method >= 2 && k.save[0] == 0) {
                EXPECT_LT(file.size(), data.size()) << "the data were packed";
            }
            putfile(file);
            int m = -1, mode = -1, size = -1;
            zu_packfile_getinfo(NAME, nullptr, &m, &mode, &size);
            zu_filememory_uninstall(NAME);
            EXPECT_EQ(m, method);
            EXPECT_EQ(mode, k.mode) << "the mode is stored even without a key";
            EXPECT_EQ(size, 5000);
            bytes back;
            ASSERT_TRUE(load(file, &back, k.load));
            EXPECT_EQ(back, data);
        }
    }
    // A wrong key is not noticed: the bytes come back scrambled.
    bytes scrambled = data, back;
    // Loading without the key returns exactly what zu_crypt_encrypt makes of the data. This fixes
    // the order: scramble then pack on save, unpack then unscramble on load.
    zu_crypt_encrypt((int)data.size(), scrambled.data(), "shared", 1);
    ASSERT_TRUE(load(save(data, 5, "shared", 1), &back, ""));
    EXPECT_EQ(back, scrambled);
    // In mode 2 the private words do not undo themselves: the load succeeds but gives other bytes.
    ASSERT_TRUE(load(save(data, 3, "private words", 2), &back, "private words"));
    EXPECT_NE(back, data);
    // The caller's data are left as they were.
    EXPECT_EQ(data, sample(5000));
}

TEST_F(PackFile, OlderLayoutWithSixteenByteName)
{
    bytes data = sample(300);
    for (int method : {0, 3}) {
        bytes packed(zu_crunch_getsize(300));
        // p goes in as the unpacked size and comes back as the packed size.
        int p = 300;
        zu_crunch_pack(data.data(), nullptr, packed.data(), 0, &p, method);
        bytes file;
        // The header is 36 bytes: 8 for tag and size, 16 for the name, then method, packed size
        // and unpacked size at offsets 24, 28 and 32. The data follow directly, without child
        // chunks.
        tag(file, "PAKF", 36 + p);
        const char *name16 = "abcdefghijklmnop"; // 16 characters, no zero
        file.insert(file.end(), name16, name16 + 16);
        le32(file, method);
        le32(file, p);
        le32(file, 300);
        file.insert(file.end(), packed.begin(), packed.begin() + p);

        bytes back;
        tstr name;
        ASSERT_TRUE(load(file, &back, "unused key", name));
        EXPECT_EQ(back, data) << "never scrambled";
        // The sixteenth character gives way to the closing zero, so a name that fills its field
        // comes back with 15.
        EXPECT_STREQ(name, "abcdefghijklmno");
        putfile(file);
        int m = -1, mode = -1, size = -1;
        zu_packfile_getinfo(NAME, name, &m, &mode, &size);
        zu_filememory_uninstall(NAME);
        EXPECT_STREQ(name, "abcdefghijklmno");
        EXPECT_EQ(m, method);
        EXPECT_EQ(mode, 0);
        EXPECT_EQ(size, 300);
    }
}

TEST_F(PackFile, MissingOrForeignFilesGiveNothing)
{
    tstr name = "garbage";
    // Nonzero start values, so the zero sum below shows that a failed getinfo clears its outputs.
    int m = 9, mode = 9, size = 9;
    zu_packfile_getinfo("no such file.wxz", name, &m, &mode, &size);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(m + mode + size, 0);
    bytes back;
    strcpy(name, "garbage");
    // A well-formed 8-byte chunk whose tag is not PAKF, so it is the tag that gets it refused.
    EXPECT_FALSE(load(bytes{'S', 'A', 'R', 'R', 8, 0, 0, 0}, &back, "", name));
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(load(bytes{}, &back, ""));
}

// Every size is checked against the chunk before a block is made or data
// unpacked; a damaged file loads as nothing and never reads or writes
// outside its blocks.
TEST_F(PackFile, DamagedFilesAreRefused)
{
    const bytes good = save(sample(2000), 5, "key", 1);
    struct damage {
        const char *what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*apply)(bytes &b);
    };
    // Each case breaks one thing in an otherwise good file. The first writes DATA's whole chunk
    // size as the packed size, which is 8 more than the chunk really holds since that size
    // includes its header. The 256 * packed + 1 case is one byte over the largest expansion
    // accepted.
    const damage cases[] = {
        {"packed size past DATA", [](bytes &b) { put(b, child(b, "DSIZ") + 8, get(b, child(b, "DATA") + 4)); }},
        {"negative packed size", [](bytes &b) { put(b, child(b, "DSIZ") + 8, -1); }},
        {"huge unpacked size", [](bytes &b) { put(b, child(b, "DSIZ") + 12, 0x7FFFFFFF); }},
        {"unpacked size no stream can reach",
         [](bytes &b) { put(b, child(b, "DSIZ") + 12, 256 * get(b, child(b, "DSIZ") + 8) + 1); }},
        {"negative unpacked size", [](bytes &b) { put(b, child(b, "DSIZ") + 12, -5); }},
        {"unknown method", [](bytes &b) { put(b, child(b, "PACK") + 8, 7); }},
        {"negative method", [](bytes &b) { put(b, child(b, "PACK") + 8, -1); }},
        {"no PACK", [](bytes &b) { memcpy(&b[child(b, "PACK")], "XXXX", 4); }},
        {"no CRYP", [](bytes &b) { memcpy(&b[child(b, "CRYP")], "XXXX", 4); }},
        {"no DSIZ", [](bytes &b) { memcpy(&b[child(b, "DSIZ")], "XXXX", 4); }},
        {"no DATA", [](bytes &b) { memcpy(&b[child(b, "DATA")], "XXXX", 4); }},
        {"short DSIZ", [](bytes &b) { put(b, child(b, "DSIZ") + 4, 12); }},
        {"DATA past PAKF", [](bytes &b) { put(b, child(b, "DATA") + 4, get(b, child(b, "DATA") + 4) + 1); }},
        {"PAKF past the file", [](bytes &b) { put(b, 4, get(b, 4) + 1); }},
        {"truncated file", [](bytes &b) { b.erase(b.end() - 10, b.end()); }},
        {"stream cut short",
         [](bytes &b) {
             // Half the packed size still fits inside DATA, so the size checks pass and only the
             // unpacker can notice that the stream ends before 2000 bytes are made.
             size_t dsiz = child(b, "DSIZ");
             put(b, dsiz + 8, get(b, dsiz + 8) / 2);
         }},
    };
    // A block of a stored size the memory manager cannot give ends the
    // process with status 0, which would pass for success: the loads run
    // once in a child that must come back.
    auto loadall = [&] {
        for (const damage &d : cases) {
            bytes b = good, back;
            d.apply(b);
            EXPECT_FALSE(load(b, &back, "key")) << d.what;
            putfile(b);
            tstr name;
            int m, mode, size;
            // The results are not compared, since some damaged files still have readable info; the
            // call only has to return.
            zu_packfile_getinfo(NAME, name, &m, &mode, &size);
            zu_filememory_uninstall(NAME);
        }
    };
    // Status 42 is reached only if every load returned, which tells it apart from an exit with
    // status 0.
    ASSERT_EXIT(
        {
            loadall();
            exit(42);
        },
        testing::ExitedWithCode(42), "");
    // Failed expectations inside the child do not reach this process, so the loads are repeated
    // here, where they count.
    loadall();

    // A damaged stream may unpack to wrong bytes, but inside its blocks.
    bytes b = good, back;
    // Skips DATA's 8-byte header and the first four stream bytes, then flips bits in every third
    // byte.
    for (size_t i = child(b, "DATA") + 12; i < b.size(); i += 3)
        b[i] ^= 0x5A;
    // The result is ignored because either outcome is allowed; load still checks that everything
    // was closed.
    load(b, &back, "key");

    // The older layout: packed size past the chunk, unpacked size too big.
    bytes old;
    tag(old, "PAKF", 36 + 4);
    old.insert(old.end(), 16, 'n');
    le32(old, 0);
    le32(old, 4);
    le32(old, 4);
    // Stored low byte first, this is the text "abcd".
    le32(old, 0x64636261);
    // The unchanged file must load first, so that each refusal below is due to the one altered
    // field.
    ASSERT_TRUE(load(old, &back, ""));
    EXPECT_EQ(back, bytes({'a', 'b', 'c', 'd'}));
    // In order: packed size 5 with 4 bytes present, unpacked size 5 from 4 stored bytes, a
    // negative packed size, method 6 when the last is 5, and a chunk size one short of the 36-byte
    // header.
    for (auto [at, value] : {std::pair<size_t, int32_t>{28, 5}, {32, 5}, {28, -1}, {24, 6}, {4, 35}}) {
        bytes b = old;
        put(b, at, value);
        EXPECT_FALSE(load(b, &back, "")) << at << " " << value;
    }
}

TEST_F(PackFile, BindingsPassBlocksAndInfoThroughArguments)
{
    static uint8_t data[64];
    for (int i = 0; i < 64; i++)
        data[i] = (uint8_t)(i * 5);
    std::string file = std::string("string::") + NAME;
    zu_filememory_directcreate(NAME);
    zu_twex *c = zu_testcall("game", "zu_packfile_save",
                             {zu_teststring(file.c_str()), zu_teststring("string::inner.wex"), zu_testpointer(data),
                              zu_testint(3), zu_testint(64), zu_teststring("string::pw"), zu_testint(1)});
    zu_packfile_ginstall(c);
    zu_wex_callengine(c, 0);
    zu_wex_free(c);

    static tstr name;
    c = zu_testcall("game", "zu_packfile_getinfo",
                    {zu_teststring(file.c_str()), zu_testpointer(name), zu_testregister('d', 5),
                     zu_testregister('d', 6), zu_testregister('d', 7)});
    zu_packfile_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_STREQ(name, "inner.wex");
    // The test reads registers by index: d5 is at 3 * 5, and a5, used for the loaded block, at 3 *
    // 5 + 2.
    EXPECT_EQ(zu_testregistervalue(3 * 5), 3u);
    EXPECT_EQ(zu_testregistervalue(3 * 6), 1u);
    EXPECT_EQ(zu_testregistervalue(3 * 7), 64u);
    zu_wex_free(c);

    c = zu_testcall("game", "zu_packfile_load",
                    {zu_teststring(file.c_str()), zu_testpointer(nullptr), zu_testregister('a', 5),
                     zu_testregister('d', 5), zu_teststring("string::pw")});
    zu_packfile_ginstall(c);
    zu_wex_callengine(c, 0);
    void *block = zu_ptr<void>(zu_testregistervalue(3 * 5 + 2));
    EXPECT_EQ(zu_testregistervalue(3 * 5), 64u);
    zu_wex_free(c);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(memcmp(block, data, 64), 0);
    zu_mem_dealloc(block);
    zu_filememory_uninstall(NAME);

    // A null argument to the install binding must be reported as a script error instead of being
    // used.
    c = zu_testcall("game", "zu_packfile_ginstall", {zu_testpointer(nullptr)});
    zu_packfile_ginstall(c);
    zu_wex_callengine(c, 0);
    zu_wex_free(c);
    bool reported = false;
    // The report is searched for in all the fetched lines, so its exact position does not matter.
    for (auto &l : zu_test_consollines(6))
        reported |= l.find("Wex execution error detected:") != std::string::npos;
    EXPECT_TRUE(reported);
}

} // namespace
