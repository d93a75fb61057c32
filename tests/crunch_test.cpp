// Compression methods 0 to 5: the stored byte forms, packers checked
// against literal transcriptions of their rules, round trips, damaged
// streams, the fast-unpack state and the script bindings.
#include "zu_test.h"

#include "zu_crunch.h"
#include "zu_lowmem.h"
#include "zu_mem.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> bytes;

// Taking int values lets the tables below write bytes above 127 in plain hex; the cast keeps the
// low eight bits of each.
bytes frombytes(std::initializer_list<int> list)
{
    bytes b;
    for (int v : list)
        b.push_back((uint8_t)v);
    return b;
}

bytes fromtext(const std::string &text) { return bytes(text.begin(), text.end()); }

// Packs data[start..] (history in front) and returns the packed bytes.
bytes pack(const bytes &data, int method, int start = 0)
{
    int size = (int)data.size() - start;
    // The buffer is sized from the unpacked count before anything is known about the result. The
    // tests expect 2 * size + 65536, so 100 bytes get 65736.
    bytes out(zu_crunch_getsize(size));
    // size goes in as the number of bytes to pack and comes back as the number of packed bytes.
    // The data pointer stays at the front of the buffer and start tells where packing begins,
    // which is how the packer reaches the history.
    zu_crunch_pack(data.data(), nullptr, out.data(), start, &size, method);
    out.resize(size);
    return out;
}

struct unpacked {
    int result;
    bytes data;
    long read;    // how far the source cursor moved
    long written; // how far the destination cursor moved
};

// Unpacks from a buffer of exactly the packed size into one of exactly
// size bytes, so that AddressSanitizer sees any read or write beyond.
unpacked unpack(const bytes &packed, int size, int method)
{
    std::vector<uint8_t> src(packed);
    // A size of 0 still gets one byte, so that the destination pointer is valid to pass on.
    uint8_t *dstblock = new uint8_t[size > 0 ? size : 1];
    // The 0xEE fill marks bytes that were not written; expectclean looks for it behind the
    // destination cursor after a failure.
    memset(dstblock, 0xEE, size > 0 ? size : 1);
    uint8_t *s = src.data(), *d = dstblock;
    unpacked u;
    // Both cursors are passed by address and moved by the unpacker, so s and d must be separate
    // from the start pointers they are later measured against.
    u.result = zu_crunch_unpack(&s, &d, size, method, (int)src.size());
    u.read = s - src.data();
    u.written = d - dstblock;
    u.data.assign(dstblock, dstblock + (size > 0 ? size : 0));
    delete[] dstblock;
    return u;
}

// The same seed gives the same bytes on every run. A small range, such as 3 for the values 0 to 2,
// makes short repeats frequent.
bytes randombytes(int n, unsigned seed, int range = 256)
{
    std::mt19937 rng(seed);
    bytes b(n);
    for (auto &x : b)
        x = (uint8_t)(rng() % range);
    return b;
}

// Text-like data with repeats at many distances, runs and a skewed alphabet.
bytes structured(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    static const char *words[] = {"the ",     "engine ", "packs ", "bytes ", "and ",
                                  "unpacks ", "them ",   "\n",     "zu_",    "AAAA"};
    bytes b;
    while ((int)b.size() < n) {
        int r = rng() % 100;
        if (r < 70) {
            for (const char *p = words[rng() % 10]; *p; p++)
                b.push_back((uint8_t)*p);
        } else if (r < 80) {
            // A run has 3 to 202 bytes, so many runs are longer than the 128 bytes one run-length
            // token holds.
            b.insert(b.end(), 3 + rng() % 200, (uint8_t)(rng() % 4));
        } else if (r < 90 && b.size() > 300) {
            // The source starts at least 201 bytes before the end and the copy has at most 151
            // bytes, so the range stays inside b. The size test above keeps the modulus positive.
            size_t from = rng() % (b.size() - 200);
            // The piece goes through its own vector because inserting a vector's own range into
            // itself is not allowed: growth would invalidate the source iterators.
            bytes copy(b.begin() + from, b.begin() + from + 2 + rng() % 150);
            b.insert(b.end(), copy.begin(), copy.end());
        } else {
            b.push_back((uint8_t)rng());
        }
    }
    // The last piece may run past n, so the surplus is cut off here.
    b.resize(n);
    return b;
}

// --- Literal transcriptions of the packers' rules ----------------------------

// LZ: candidates of k's key in increasing order within the window, the
// nearest of equal lengths, the farthest 64-byte match at once.
bytes lzreference(const bytes &buf, int start)
{
    int end = (int)buf.size();
    std::map<int, std::vector<int>> chains;
    // Positions are entered under their two-byte key for the whole buffer in advance, including
    // those behind k; the search stops at k by itself. The last byte has no successor and so no
    // key.
    for (int i = 0; i + 1 < end; i++)
        chains[buf[i] << 8 | buf[i + 1]].push_back(i);
    bytes out, lit;
    auto flush = [&]() {
        if (lit.empty()) return;
        // The header holds the count less one, 0 to 127, so its top bit stays clear and marks a
        // literal run. An empty run must not reach this line, as its count would wrap to 255.
        out.push_back((uint8_t)(lit.size() - 1));
        out.insert(out.end(), lit.begin(), lit.end());
        lit.clear();
    };
    int k = start;
    while (k < end) {
        int bestlen = 0, beste = -1;
        if (k > 0 && k + 1 < end) {
            // The farthest distance is 65536, because the distance less one has to fit into 16
            // bits.
            int low = k - std::min(k, 65536);
            for (int e : chains[buf[k] << 8 | buf[k + 1]]) {
                if (e < low) continue;
                if (e >= k) break;
                int n = 0;
                // The comparison may run past k into the bytes being matched, so a match can
                // overlap itself. This is how 100 equal bytes become one literal and matches at
                // distance 1.
                while (n < std::min(64, end - k) && buf[e + n] == buf[k + n])
                    n++;
                // Candidates come in increasing order, so >= lets a later, nearer one replace an
                // equal length. The stop at 64 keeps the first full match instead. With 300 equal
                // bytes, k = 65 therefore takes distance 65 (FF 40), while the 43 bytes left at k
                // = 257 take distance 1 (EA 00).
                if (n >= bestlen) {
                    bestlen = n;
                    beste = e;
                    if (n == 64) break;
                }
            }
        }
        int d = k - beste, L = (int)lit.size();
        // A near match costs two bytes and a far one three, so they normally need lengths of 3 and
        // 4. One byte less is enough once 124 or 125 literals are pending. Without a candidate
        // beste is -1 and d means nothing, which the first condition guards.
        bool take = beste >= 0 && (d <= 256 ? bestlen >= 3 || (bestlen >= 2 && L >= 124)
                                            : bestlen >= 4 || (bestlen >= 3 && L >= 125));
        if (take) {
            // Pending literals must go out before the match, since the unpacker rebuilds the bytes
            // in stream order.
            flush();
            if (d <= 256) {
                // The top two bits tell the tokens apart: C0 to FF is a near match with one
                // distance byte, 80 to BF a far one with two, high byte first. Length 5 at
                // distance 11 gives C4 0A.
                out.push_back((uint8_t)(0xC0 + bestlen - 1));
                out.push_back((uint8_t)(d - 1));
            } else {
                out.push_back((uint8_t)(0x80 + bestlen - 1));
                out.push_back((uint8_t)((d - 1) >> 8));
                out.push_back((uint8_t)(d - 1));
            }
            k += bestlen;
        } else {
            lit.push_back(buf[k++]);
            // A run is closed at 128 literals, the most its header can express.
            if (lit.size() == 128) flush();
        }
    }
    flush();
    return out;
}

// Collects bits with the highest first, both within a value and within a byte. n counts the bits
// put so far; a fresh zero byte is added when n reaches a multiple of 8, so unused bits at the end
// stay 0.
struct bitstring {
    bytes out;
    int n = 0;
    void put(uint64_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; i--) {
            if (n % 8 == 0) out.push_back(0);
            if (value >> i & 1) out.back() |= (uint8_t)(0x80 >> (n % 8));
            n++;
        }
    }
};

// Huffman: the tree rule on a plain list of node ids, codes as texts.
std::vector<std::string> treecodes(const std::vector<int64_t> &weight)
{
    std::vector<int64_t> w(weight);
    std::vector<int> list, child0(256, -1), child1(256, -1);
    // All 256 symbols enter the tree, absent ones with weight 0. They take part in the joining and
    // so influence the codes of the symbols that do occur.
    for (int s = 0; s < 256; s++)
        list.push_back(s);
    while (list.size() > 1) {
        // The pair is not simply the two lightest nodes. b is the first entry other than the first
        // minimum m, and a is the last entry lighter than b, or m when there is none. For weights
        // 5, 1, 3: m = 1, b = 0, a = 2, so 3 and 5 are joined and the list becomes 1, 8. Ties and
        // list order matter, as another tree would give other codes.
        size_t m = 0;
        for (size_t i = 1; i < list.size(); i++)
            if (w[list[i]] < w[list[m]]) m = i;
        size_t b = m != 0 ? 0 : 1;
        size_t a = m;
        for (size_t i = list.size(); i-- > 0;)
            if (w[list[i]] < w[list[b]]) {
                a = i;
                break;
            }
        // The new node's id is its index in w. child0 and child1 start with 256 unused entries for
        // the leaves so that the three vectors stay in step.
        int node = (int)w.size();
        w.push_back(w[list[a]] + w[list[b]]);
        child0.push_back(list[a]);
        child1.push_back(list[b]);
        // The replacement must come before the erase, which shifts the entries behind b and would
        // make a point at the wrong one if a > b.
        list[a] = node;
        list.erase(list.begin() + b);
    }
    std::vector<std::string> code(256);
    // Walks the tree with an explicit stack, adding 0 for child0 and 1 for child1. Ids below 256
    // are symbols; the root is never one, because 256 symbols were joined.
    std::vector<std::pair<int, std::string>> stack = {{list[0], ""}};
    while (!stack.empty()) {
        auto [node, path] = stack.back();
        stack.pop_back();
        if (node < 256) {
            code[node] = path;
            continue;
        }
        stack.push_back({child0[node], path + "0"});
        stack.push_back({child1[node], path + "1"});
    }
    return code;
}

// The stream starts with an entry for each of the 256 symbols and continues with the codes of the
// data, without any alignment in between. The weights are stored so that the reader can build the
// same tree.
bytes huffmanreference(const bytes &data)
{
    std::vector<int64_t> weight(256, 0);
    for (uint8_t b : data)
        weight[b]++;
    std::vector<std::string> code = treecodes(weight);
    bitstring bits;
    for (int s = 0; s < 256; s++) {
        if (weight[s] == 0) {
            bits.put(0, 1);
            continue;
        }
        // The weight takes as few whole bytes as it needs, 1 to 4, and the two bits in front hold
        // that count less one. A weight of 300 is written as 1, 01 and 16 bits.
        int width = weight[s] > 0xFFFFFF ? 4 : weight[s] > 0xFFFF ? 3 : weight[s] > 0xFF ? 2 : 1;
        bits.put(1, 1);
        bits.put(width - 1, 2);
        bits.put((uint64_t)weight[s], 8 * width);
    }
    for (uint8_t b : data)
        for (char c : code[b])
            bits.put(c == '1', 1);
    return bits.out;
}

std::string hex(const bytes &b)
{
    std::string s;
    // Two digits, the space and the terminating zero fill the four characters exactly.
    char t[4];
    for (uint8_t x : b) {
        snprintf(t, sizeof t, "%02X ", x);
        s += t;
    }
    return s;
}

class CrunchTest : public ZuDriverTest {};

// --- Stored forms ----------------------------------------------------------------

TEST_F(CrunchTest, ByteExamples)
{
    // In method 1 a byte below 80 is a run of that value plus one, and 80 upwards a literal run.
    // 300 equal bytes are thus 1 + 128 + 128 + 43 (80, 7F, 7F, 2A). In method 3, "abcabcabc" is
    // three literals, then length 6 at distance 3 (C5 02).
    struct example {
        bytes data;
        int method;
        // Bytes before start are history: they may be matched but are not packed, so the example
        // with start 11 yields a single match and no literals.
        int start;
        bytes expected;
    } examples[] = {
        {bytes(100, 0x41), 1, 0, frombytes({0x80, 0x41, 0x62, 0x41})},
        {bytes(100, 0x41), 3, 0, frombytes({0x00, 0x41, 0xFF, 0x00, 0xE2, 0x00})},
        {bytes(300, 0x41), 1, 0, frombytes({0x80, 0x41, 0x7F, 0x41, 0x7F, 0x41, 0x2A, 0x41})},
        {bytes(300, 0x41), 3, 0, frombytes({0x00, 0x41, 0xFF, 0x00, 0xFF, 0x40, 0xFF, 0x80, 0xFF, 0xC0, 0xEA, 0x00})},
        {fromtext("abcabcabc"), 3, 0, frombytes({0x02, 0x61, 0x62, 0x63, 0xC5, 0x02})},
        {fromtext("hello worldhello"), 3, 11, frombytes({0xC4, 0x0A})},
        {fromtext("abc"), 1, 0, frombytes({0x82, 0x61, 0x62, 0x63})},
        {fromtext("abc"), 0, 0, fromtext("abc")},
    };
    for (const example &e : examples) {
        SCOPED_TRACE("method " + std::to_string(e.method) + " of " + std::to_string(e.data.size()) + " bytes");
        EXPECT_EQ(hex(pack(e.data, e.method, e.start)), hex(e.expected));
    }
}

// The weight table of "abc": 253 absent symbols of one bit, three entries
// of 1 + 2 + 8 bits; then a: 01, b: 111, c: 1011 and one fill bit.
bytes abcmethod4()
{
    bitstring bits;
    for (int s = 0; s < 256; s++) {
        if (s < 'a' || s > 'c') {
            bits.put(0, 1);
            continue;
        }
        bits.put(1, 1);
        bits.put(0, 2);
        bits.put(1, 8);
    }
    bits.put(0b01, 2);
    bits.put(0b111, 3);
    bits.put(0b1011, 4);
    return bits.out;
}

TEST_F(CrunchTest, HuffmanExampleAndItsCursor)
{
    bytes expected = abcmethod4();
    // 253 bits for absent symbols, 3 * 11 for the entries and 9 of codes make 295 bits, which is
    // 37 bytes with one bit to spare.
    ASSERT_EQ(expected.size(), 37u);
    EXPECT_EQ(hex(pack(fromtext("abc"), 4)), hex(expected));

    unpacked u = unpack(expected, 3, 4);
    EXPECT_EQ(u.result, 0);
    EXPECT_EQ(u.data, fromtext("abc"));
    EXPECT_EQ(u.read, 36); // resting on the partly used last byte
    EXPECT_EQ(u.written, 3);

    // Method 2: the run-length stream's length, then method 4 over it.
    bytes m2 = pack(fromtext("abc"), 2);
    // Stops the test here if the length field is missing, because the iterators below step over
    // four bytes.
    ASSERT_GE(m2.size(), 4u);
    EXPECT_EQ(hex(bytes(m2.begin(), m2.begin() + 4)), "04 00 00 00 ");
    EXPECT_EQ(hex(bytes(m2.begin() + 4, m2.end())), hex(huffmanreference(frombytes({0x82, 0x61, 0x62, 0x63}))));
}

TEST_F(CrunchTest, PackersFollowTheirRules)
{
    std::vector<bytes> inputs = {
        structured(5000, 1),
        randombytes(3000, 2, 4),
        randombytes(2000, 3),
        bytes(130, 7),
        // A long literal stretch where a 2-byte match at distance <= 256
        // and a 3-byte one further away become worth taking.
        [] {
            bytes b = randombytes(900, 4);
            b.insert(b.end(), {1, 2, 3, 4});
            bytes tail = randombytes(400, 5);
            b.insert(b.end(), tail.begin(), tail.end());
            // The bytes 1, 2, 3 recur 404 bytes after their first place, which makes them a far
            // match, and the closing 1, 2 lies 4 bytes behind its nearest copy.
            b.insert(b.end(), {1, 2, 3, 9, 1, 2});
            return b;
        }(),
    };
    // Matches around the window's edge: repeats at distances 65535 to 65537.
    bytes far = randombytes(70000, 6);
    // Distance 65535 is inside the window, 65536 is the last one allowed and stored as FF FF, and
    // 65537 is out of reach. The three blocks lie apart, so that none overwrites another.
    for (int i = 0; i < 8; i++)
        far[65535 + 100 + i] = far[100 + i];
    for (int i = 0; i < 8; i++)
        far[65536 + 300 + i] = far[300 + i];
    for (int i = 0; i < 8; i++)
        far[65537 + 500 + i] = far[500 + i];
    inputs.push_back(far);

    for (size_t i = 0; i < inputs.size(); i++) {
        SCOPED_TRACE("input " + std::to_string(i));
        EXPECT_EQ(pack(inputs[i], 3), lzreference(inputs[i], 0));
        EXPECT_EQ(pack(inputs[i], 4), huffmanreference(inputs[i]));
        EXPECT_EQ(pack(inputs[i], 5), huffmanreference(lzreference(inputs[i], 0)));
    }
    // History in front: methods 3 and 5 match into it.
    bytes h = structured(4000, 7);
    // Only the bytes from 1500 on are packed. For method 5 the weights count the bytes of the LZ
    // stream, not those of the data or the history.
    EXPECT_EQ(pack(h, 3, 1500), lzreference(h, 1500));
    EXPECT_EQ(pack(h, 5, 1500), huffmanreference(lzreference(h, 1500)));
}

// Short inputs (names, packed one by one) are indexed by the keys they hold
// alone: the same matches on both sides of that size, with history in
// front too.
TEST_F(CrunchTest, ShortInputsFollowTheSameRules)
{
    // These are total lengths including the history, so size 1025 with start 1 packs 1024 bytes.
    const int sizes[] = {1, 2, 3, 4, 5, 8, 31, 200, 1019, 1023, 1024, 1025, 1030, 1500};
    for (int size : sizes)
        for (int kind = 0; kind < 3; kind++)
            for (int start : {0, 1, 600}) {
                // At least one byte must be left to pack. Start 600 therefore takes part from size
                // 1019 upwards.
                if (start >= size) continue;
                SCOPED_TRACE("size " + std::to_string(size) + " kind " + std::to_string(kind) + " start " +
                             std::to_string(start));
                const unsigned seed = (unsigned)(size * 7 + kind);
                bytes b = kind == 0 ? randombytes(size, seed) : kind == 1 ? randombytes(size, seed, 3) : structured(size, seed);
                EXPECT_EQ(pack(b, 3, start), lzreference(b, start));
                EXPECT_EQ(pack(b, 5, start), huffmanreference(lzreference(b, start)));
            }
}

// A saver packing many names holds the packer's two large tables: every
// pack then uses the same ones instead of allocating its own, packs the
// same bytes, and the release gives them back. Allocation ids count the
// allocations a run of packs makes.
TEST_F(CrunchTest, HeldTablesServeEveryPackUntilReleased)
{
    // Reads the allocation counter by making a block, noting its id and freeing it again. The
    // probe itself uses up one id.
    auto nextid = [] {
        void *p = zu_lowmem_allocdebug(16, __FILE__, __LINE__);
        int id = zu_lowmem_getid(p);
        zu_lowmem_deallocdebug(p, __FILE__, __LINE__);
        return id;
    };
    std::vector<bytes> names;
    for (int i = 0; i < 20; i++) {
        std::string n = "node name " + std::to_string(i * 37);
        names.emplace_back(n.begin(), n.end());
    }
    auto packall = [&](std::vector<bytes> &out) {
        int before = nextid();
        for (const bytes &n : names)
            out.push_back(pack(n, 3));
        // If the first probe got id N and the packs made k allocations, the second probe gets N +
        // k + 1; subtracting N and the probe's own 1 leaves k.
        return nextid() - before - 1;
    };
    // Taken before anything is held, so that the count after the last release can be compared with
    // it.
    int blocks = zu_lowmem_getnbusedblock();
    std::vector<bytes> alone, held;
    int allocatedalone = packall(alone);
    zu_crunch_holdtables();
    zu_crunch_holdtables(); // holds nest
    // With 20 names the packs alone make 40 table allocations. Held, it is 2 if the first pack
    // makes them or 0 if the hold did, so the difference is at least 38 = 2 * 19 either way.
    int allocatedheld = packall(held);
    zu_crunch_releasetables();
    EXPECT_GT(zu_lowmem_getnbusedblock(), blocks) << "the tables stay while one hold is left";
    // Two holds need two releases; this second one is what frees the tables.
    zu_crunch_releasetables();
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
    EXPECT_EQ(held, alone);
    // Two tables a pack when alone, two in all when held.
    EXPECT_GE(allocatedalone - allocatedheld, 2 * ((int)names.size() - 1));
}

TEST_F(CrunchTest, SkewedWeightsGiveLongCodes)
{
    // Doubling counts make codes longer than the decoder's table.
    bytes data;
    // The counts are 1, 1, 2, 4 and so on up to 2^18 for the last symbol, 524288 bytes in all.
    // They also need stored weights of one, two and three bytes. Multiplying by 7 keeps the 20
    // values distinct and below 256.
    for (int s = 0; s < 20; s++)
        data.insert(data.end(), (size_t)1 << (s < 2 ? 0 : s - 1), (uint8_t)(s * 7));
    std::shuffle(data.begin(), data.end(), std::mt19937(8));
    std::vector<int64_t> weight(256, 0);
    for (uint8_t b : data)
        weight[b]++;
    std::vector<std::string> code = treecodes(weight);
    size_t longest = 0;
    // Absent symbols are skipped, since their codes never appear in the stream however long they
    // are.
    for (int s = 0; s < 256; s++)
        if (weight[s] > 0) longest = std::max(longest, code[s].size());
    // Guards the test's purpose: were the codes to fit the table, the round trip below would pass
    // without trying the long ones.
    EXPECT_GT(longest, (size_t)ZU_CRUNCH_TABLEBITS);

    bytes packed = pack(data, 4);
    EXPECT_EQ(packed, huffmanreference(data));
    unpacked u = unpack(packed, (int)data.size(), 4);
    EXPECT_EQ(u.result, 0);
    EXPECT_EQ(u.data, data);
}

// --- Round trips -------------------------------------------------------------------

TEST_F(CrunchTest, RoundTripsOfEveryMethod)
{
    // Lengths 127, 128 and 129 surround the 128 bytes that a run or literal token can hold at
    // most.
    std::vector<bytes> inputs = {
        frombytes({0x5A}),     frombytes({1, 1}),      fromtext("abc"),       bytes(127, 0),
        bytes(128, 0xFF),      bytes(129, 3),          randombytes(1000, 10), randombytes(4000, 11, 3),
        structured(20000, 12), structured(100000, 13),
    };
    for (size_t i = 0; i < inputs.size(); i++) {
        for (int method = 0; method <= 5; method++) {
            SCOPED_TRACE("input " + std::to_string(i) + " method " + std::to_string(method));
            const bytes &data = inputs[i];
            bytes packed = pack(data, method);
            ASSERT_LE(packed.size(), (size_t)zu_crunch_getsize((int)data.size()));
            unpacked u = unpack(packed, (int)data.size(), method);
            ASSERT_EQ(u.result, 0);
            EXPECT_EQ(u.data, data);
            EXPECT_EQ(u.written, (long)data.size());
            // Byte streams end past their last token; bit streams on the
            // byte holding the next unread bit.
            if (method == 2 || method == 4 || method == 5)
                EXPECT_TRUE(u.read == (long)packed.size() || u.read == (long)packed.size() - 1);
            else
                EXPECT_EQ(u.read, (long)packed.size());
        }
    }
}

TEST_F(CrunchTest, HistoryRoundTrip)
{
    bytes data = structured(6000, 14);
    const int start = 2500;
    for (int method : {3, 5}) {
        bytes packed = pack(data, method, start);
        // The destination must already hold the history directly in front of the cursor, because
        // matches copy from there. The last argument of the unpackers says how many such bytes may
        // be reached.
        bytes out(data.begin(), data.begin() + start);
        out.resize(data.size(), 0);
        uint8_t *s = packed.data(), *d = out.data() + start;
        int r = method == 3 ? zu_crunch_unpack3(&s, &d, (int)data.size() - start, (int)packed.size(), start)
                            : zu_crunch_unpack5(&s, &d, (int)data.size() - start, (int)packed.size(), start);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(out, data);
        // Without the history the same stream reaches before its start.
        unpacked u = unpack(packed, (int)data.size() - start, method);
        EXPECT_EQ(u.result, -1);
    }
}

TEST_F(CrunchTest, NothingHappensForSizeZeroOrUnknownMethods)
{
    bytes src = fromtext("abc"), dst(8, 0xEE);
    for (int method : {0, 3, 5, 6, 10}) {
        uint8_t *s = src.data(), *d = dst.data();
        // The known methods are tried with size 0, and the unknown ones, 6 and 10, with a size of
        // 3 that would otherwise give them work.
        int size = method <= 5 ? 0 : 3;
        zu_crunch_unpack(&s, &d, size, method, 3);
        EXPECT_EQ(s, src.data());
        EXPECT_EQ(d, dst.data());
    }
    EXPECT_EQ(dst, bytes(8, 0xEE));
    int size = 3;
    zu_crunch_pack(src.data(), nullptr, dst.data(), 0, &size, 7);
    // An unknown method must leave size as it was, so a caller cannot tell this case from a packed
    // length of 3 by the size alone.
    EXPECT_EQ(size, 3);
    EXPECT_EQ(dst, bytes(8, 0xEE));
    size = 0;
    zu_crunch_pack1(src.data(), dst.data(), &size);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(zu_crunch_getsize(100), 65736);
}

// --- Damaged streams --------------------------------------------------------------

// A failed unpacking leaves the destination untouched past what it wrote.
void expectclean(const unpacked &u)
{
    // Checks from the cursor onwards, as output written before the damage was noticed is allowed.
    // It stops at the first changed byte to report one failure instead of thousands.
    for (size_t i = (size_t)u.written; i < u.data.size(); i++)
        if (u.data[i] != 0xEE) {
            ADD_FAILURE() << "byte " << i << " written past the cursor";
            return;
        }
}

TEST_F(CrunchTest, TruncatedStreamsFail)
{
    bytes data = structured(3000, 20);
    for (int method = 0; method <= 5; method++) {
        bytes packed = pack(data, method);
        // The cuts go from an empty stream to one lacking just its last byte. Even that byte
        // matters in the bit streams, since it is added when a bit has to go into it.
        for (size_t cut : {(size_t)0, (size_t)1, (size_t)3, packed.size() / 2, packed.size() - 1}) {
            SCOPED_TRACE("method " + std::to_string(method) + " cut to " + std::to_string(cut));
            unpacked u = unpack(bytes(packed.begin(), packed.begin() + cut), (int)data.size(), method);
            EXPECT_EQ(u.result, -1);
            EXPECT_LE(u.read, (long)cut);
            expectclean(u);
        }
    }
}

TEST_F(CrunchTest, CraftedDamageFails)
{
    // Each stream breaks one bound. C2 05 asks for distance 6 after one byte of output, and 82 01
    // 00 for distance 257. C9 00 wants 10 bytes where 3 are left. The method 2 lengths are
    // little-endian: FF FF FF 7F is 2^31 - 1 and 00 00 00 80 is negative as a signed 32-bit value.
    // FF FF as a weight table announces a four-byte weight with 13 bits left.
    struct damaged {
        const char *what;
        bytes stream;
        int size;
        int method;
    } cases[] = {
        {"run longer than the output", frombytes({0x05, 0x41}), 4, 1},
        {"literal longer than the output", frombytes({0x83, 1, 2, 3, 4}), 3, 1},
        {"literal longer than the stream", frombytes({0x85, 1, 2}), 6, 1},
        {"match before the output's start", frombytes({0x00, 0x41, 0xC2, 0x05}), 4, 3},
        {"long match before the start", frombytes({0x00, 0x41, 0x82, 0x01, 0x00}), 4, 3},
        {"match longer than the output", frombytes({0x00, 0x41, 0xC9, 0x00}), 4, 3},
        {"missing distance byte", frombytes({0x00, 0x41, 0x82, 0x00}), 4, 3},
        {"run-length stream longer than its buffer", frombytes({0xFF, 0xFF, 0xFF, 0x7F, 0x00}), 4, 2},
        {"negative run-length length", frombytes({0x00, 0x00, 0x00, 0x80, 0x00}), 4, 2},
        {"weight table cut short", frombytes({0xFF, 0xFF}), 4, 4},
    };
    for (const damaged &c : cases) {
        SCOPED_TRACE(c.what);
        unpacked u = unpack(c.stream, c.size, c.method);
        EXPECT_EQ(u.result, -1);
        EXPECT_LE(u.read, (long)c.stream.size());
        expectclean(u);
    }
    // A copy that overlaps itself in a long match still stays inside.
    unpacked u = unpack(frombytes({0x00, 0x41, 0x85, 0x00, 0x00}), 7, 3);
    // One literal, then length 6 at distance 1 (85 00 00): each copied byte is the source of the
    // next, giving 7 in all. A block copy that assumes separate ranges would break this.
    EXPECT_EQ(u.result, 0);
    EXPECT_EQ(u.data, bytes(7, 0x41));
}

TEST_F(CrunchTest, FlippedBytesNeverOverrun)
{
    bytes data = structured(2000, 30);
    std::mt19937 rng(31);
    for (int method = 1; method <= 5; method++) {
        bytes packed = pack(data, method);
        for (int round = 0; round < 60; round++) {
            bytes bad = packed;
            // One to four bytes are changed. The XOR value is 1 to 255, never 0, so each step
            // really alters its byte.
            for (int f = 0; f < 1 + round % 4; f++)
                bad[rng() % bad.size()] ^= (uint8_t)(1 + rng() % 255);
            unpacked u = unpack(bad, (int)data.size(), method);
            // The result itself is not checked, because a changed literal, for example, still
            // unpacks without error. What must hold for any damage is that both cursors stay
            // within their buffers.
            EXPECT_LE(u.read, (long)bad.size());
            EXPECT_LE(u.written, (long)data.size());
            if (u.result != 0) expectclean(u);
        }
    }
}

// --- Fast unpacking with one state ------------------------------------------------

TEST_F(CrunchTest, OneStateServesManyUnpackings)
{
    tcrunchhuffman *state = zu_crunch_startunpackhuffman();
    bytes a = structured(5000, 40), b = randombytes(3000, 41, 17);
    // Method 2 unpacks its run-length stream into this buffer first, so it is sized for the larger
    // of the two inputs.
    bytes work(zu_crunch_getsize(5000));
    // The second round repeats everything after the damaged stream of the first, which shows that
    // the failure left nothing behind in the state.
    for (int round = 0; round < 2; round++) {
        for (const bytes *data : {&a, &b}) {
            int n = (int)data->size();
            for (int method : {2, 4, 5}) {
                SCOPED_TRACE("method " + std::to_string(method));
                bytes packed = pack(*data, method), out(n);
                uint8_t *s = packed.data(), *d = out.data();
                int r = method == 4   ? zu_crunch_fastunpack4(state, &s, &d, n, (int)packed.size())
                        : method == 5 ? zu_crunch_fastunpack5(state, &s, &d, n, (int)packed.size(), 0)
                                      : zu_crunch_fastunpack2(state, work.data(), &s, &d, n, (int)packed.size());
                EXPECT_EQ(r, 0);
                EXPECT_EQ(out, *data);
                // No cells may remain in use between unpackings, or a long series with one state
                // would keep piling them up.
                EXPECT_EQ(state->cells.nbused, 0);
            }
        }
        // A damaged stream in between does not spoil the state.
        bytes bad = frombytes({0xFF, 0xFF, 0xFF}), out(10);
        uint8_t *s = bad.data(), *d = out.data();
        // The first symbol announces a four-byte weight, 32 bits, but 21 of the 24 are left after
        // its three leading bits, so the table ends too early.
        EXPECT_EQ(zu_crunch_fastunpack4(state, &s, &d, 10, 3), -1);
    }
    zu_crunch_endunpackhuffman(state);
    zu_crunch_endunpackhuffman(nullptr);
}

// --- Script bindings -----------------------------------------------------------------

TEST_F(CrunchTest, BindingsPackAndUnpackThroughCursors)
{
    uint8_t *src = static_cast<uint8_t *>(zu_mem_alloc(100));
    memset(src, 0x41, 100);
    uint8_t *dst = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(100)));
    uint8_t *out = static_cast<uint8_t *>(zu_mem_alloc(100));

    zu_twex *c = zu_testcall("crunch", "zu_crunch_pack",
                             {zu_testpointer(src), zu_testpointer(nullptr), zu_testpointer(dst), zu_testint(0),
                              zu_testregister('d', 5), zu_testint(3)});
    // Register 'd', 5 is variable 15. It carries the size in both directions: 100 before the call
    // and the packed 6 after it, so it has to be set before the engine runs.
    ptr_twexcontainer.variable[15].value = 100;
    zu_crunch_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_testregistervalue(15), 6u);
    EXPECT_EQ(hex(bytes(dst, dst + 6)), "00 41 FF 00 E2 00 ");
    zu_wex_free(c);

    c = zu_testcall("crunch", "zu_crunch_unpack",
                    {zu_testregister('a', 1), zu_testregister('a', 2), zu_testint(100), zu_testint(3)});
    // The cursors are passed in registers as 32-bit addresses, so that the binding can write the
    // moved positions back: 6 bytes on in the source and 100 in the destination.
    ptr_twexcontainer.variable[5].value = zu_addr32(dst);
    ptr_twexcontainer.variable[8].value = zu_addr32(out);
    zu_crunch_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    EXPECT_EQ(zu_testregistervalue(5), zu_addr32(dst + 6));
    EXPECT_EQ(zu_testregistervalue(8), zu_addr32(out + 100));
    EXPECT_EQ(memcmp(src, out, 100), 0);
    zu_wex_free(c);

    // With a packed size that cuts the stream, the unpacking fails.
    c = zu_testcall("crunch", "zu_crunch_unpack",
                    {zu_testpointer(dst), zu_testpointer(out), zu_testint(100), zu_testint(3), zu_testint(4)});
    zu_crunch_ginstall(c);
    zu_wex_callengine(c, 0);
    // Four of the six packed bytes are 00 41 FF 00, which give 1 + 64 bytes; the stream then ends
    // with 35 still wanted.
    EXPECT_EQ(zu_wex_getvariabledresult(), -1);
    zu_wex_free(c);

    c = zu_testcall("crunch", "zu_crunch_getsize", {zu_testint(10)});
    zu_crunch_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 65556);
    zu_wex_free(c);

    zu_mem_dealloc(out);
    zu_mem_dealloc(dst);
    zu_mem_dealloc(src);
}

TEST_F(CrunchTest, BindingsReportNullClassAndBuffers)
{
    // The same argument list serves both calls. Its first null is the class for the install call
    // and the source buffer for the pack call, and either must end in a reported execution error.
    for (const char *op : {"zu_crunch_ginstall", "zu_crunch_pack"}) {
        zu_twex *c = zu_testcall("crunch", op,
                                 {zu_testpointer(nullptr), zu_testpointer(nullptr), zu_testpointer(nullptr),
                                  zu_testint(0), zu_testint(10), zu_testint(3)});
        zu_crunch_ginstall(c);
        zu_wex_callengine(c, 0);
        EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:") << op;
        zu_wex_free(c);
    }
}

} // namespace
