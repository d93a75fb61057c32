// Network wrapper: the device's stubs, and a stand-in peer in the driver's
// place for the wire forms, blocking and non-blocking transfers, strings
// and data blocks (lengths from the peer that do not fit), and bindings.
#include "zu_test.h"

#include "zu_crunch.h"
#include "zu_mem.h"
#include "zu_network.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> bytes;

// The peer: what the engine writes lands in sent; reads take from inbound.
// Each read or write call first uses up one entry of the stall list (0:
// moves nothing), and moves at most chunk bytes.
struct Peer {
    bytes sent;
    std::deque<uint8_t> inbound;
    std::deque<int> stalls;
    int chunk = 1 << 30;
    int status = 1;
    int dropafter = -1; // the status goes down after this many stalls
    int sleeps = 0;
    int reads = 0;
    int overclaim = 0; // a read claims this many bytes more than it gave
} peer;

int handleword;
void *const HANDLE = &handleword;

int peerstall()
{
    if (peer.stalls.empty()) return 1;
    int v = peer.stalls.front();
    peer.stalls.pop_front();
    if (peer.dropafter > 0 && --peer.dropafter == 0) peer.status = 0;
    return v;
}

int peerread(void *, void *buffer, int count)
{
    peer.reads++;
    int s = peerstall();
    if (s <= 0) return s;
    int n = std::min({count, peer.chunk, (int)peer.inbound.size()});
    for (int i = 0; i < n; i++) {
        static_cast<uint8_t *>(buffer)[i] = peer.inbound.front();
        peer.inbound.pop_front();
    }
    return n + peer.overclaim;
}

int peerwrite(void *, const void *buffer, int count)
{
    int s = peerstall();
    if (s <= 0) return s;
    int n = std::min(count, peer.chunk);
    peer.sent.insert(peer.sent.end(), static_cast<const uint8_t *>(buffer), static_cast<const uint8_t *>(buffer) + n);
    return n;
}

void peernothing(void) {}
int peerenabled(void) { return 1; }
void *peerconnect(const char *address) { return strcmp(address, "peer:1") == 0 ? HANDLE : nullptr; }
void peerdisconnect(void *) { peer.status = 0; }
int peerstatus(void *connection) { return connection == HANDLE ? peer.status : 0; }
void peersleep(int ms)
{
    EXPECT_EQ(ms, 100);
    peer.sleeps++;
}

const tnetworkdriver peercalls = {peernothing,    peernothing, peerenabled, peerconnect, peerconnect,
                                  peerdisconnect, peerread,    peerwrite,   peerstatus,  peersleep};

class NetworkTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_mem_nofreelist(); // small buffers poisoned beyond their bytes too
        peer = Peer();
        zu_network_setdriver(&peercalls);
    }
    void TearDown() override
    {
        zu_network_setdriver(nullptr);
        zu_mem_usefreelist();
        ZuDriverTest::TearDown();
    }
    void feed(const bytes &b) { peer.inbound.insert(peer.inbound.end(), b.begin(), b.end()); }
};

TEST_F(NetworkTest, OnTheDeviceEveryCallFailsAtOnce)
{
    zu_network_setdriver(nullptr);
    zu_network_install();
    EXPECT_EQ(zu_network_isenabled(), 0);
    void *h = zu_network_clientconnect("peer:1");
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(zu_network_serverconnect("peer:1"), nullptr);
    int value = 7;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(zu_network_readint(h, &value, 1), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50)) << "no waiting";
    EXPECT_EQ(value, 0);
    char buffer[16];
    tstr text = "x";
    EXPECT_EQ(zu_network_write(h, buffer, 16, 1), 0);
    EXPECT_EQ(zu_network_writestring(h, "abc", 1), 0);
    EXPECT_EQ(zu_network_readstring(h, text, 1), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(zu_network_readdata(h, 16, 16, buffer, 0, 0), 0);
    EXPECT_EQ(zu_network_getstatus(h), 0);
    zu_network_disconnect(h);
    zu_network_uninstall();
}

TEST_F(NetworkTest, TypedValuesTravelLittleEndian)
{
    void *h = zu_network_clientconnect("peer:1");
    ASSERT_EQ(h, HANDLE);
    EXPECT_EQ(zu_network_writeint16(h, -2, 1), 2);
    EXPECT_EQ(peer.sent, (bytes{0xFE, 0xFF}));
    EXPECT_EQ(zu_network_writeint8(h, 0x180, 1), 1);
    EXPECT_EQ(zu_network_writeint(h, -123456789, 1), 4);
    EXPECT_EQ(zu_network_writefloat(h, 1.5f, 1), 4);
    EXPECT_EQ(zu_network_writelong(h, 0x89ABCDEFu, 1), 4);
    EXPECT_EQ(zu_network_writevoid(h, zu_ptr<void>(0x01020304), 1), 4);
    EXPECT_EQ(peer.sent, (bytes{0xFE, 0xFF, 0x80, 0xEB, 0x32, 0xA4, 0xF8, 0x00, 0x00, 0xC0, 0x3F, 0xEF, 0xCD, 0xAB,
                                0x89, 0x04, 0x03, 0x02, 0x01}));

    // Read back: sign- or zero-extended by the form read.
    feed(peer.sent);
    int v = 0;
    EXPECT_EQ(zu_network_readuint16(h, &v, 1), 2);
    EXPECT_EQ(v, 65534);
    zu_network_readint8(h, &v, 1);
    EXPECT_EQ(v, -128);
    zu_network_readint(h, &v, 1);
    EXPECT_EQ(v, -123456789);
    float f = 0;
    EXPECT_EQ(zu_network_readfloat(h, &f, 1), 4);
    EXPECT_EQ(f, 1.5f);
    uint32_t l = 0;
    zu_network_readlong(h, &l, 1);
    EXPECT_EQ(l, 0x89ABCDEFu);
    void *p = nullptr;
    zu_network_readvoid(h, &p, 1);
    EXPECT_EQ(p, zu_ptr<void>(0x01020304));
    feed({0xFE, 0xFF, 0x80});
    EXPECT_EQ(zu_network_readint16(h, &v, 1), 2);
    EXPECT_EQ(v, -2);
    EXPECT_EQ(zu_network_readuint8(h, &v, 1), 1);
    EXPECT_EQ(v, 128);
    EXPECT_TRUE(peer.inbound.empty());

    // A read that moved nothing stores 0.
    v = 5;
    EXPECT_EQ(zu_network_readint(h, &v, 0), 0);
    EXPECT_EQ(v, 0);
}

TEST_F(NetworkTest, BlockingWaitsWhileTheConnectionStaysUp)
{
    void *h = zu_network_clientconnect("peer:1");
    uint8_t buffer[8] = {};
    // Two empty reads, then the data: two sleeps of 100 ms, result size.
    feed({1, 2, 3, 4, 5, 6, 7, 8});
    peer.stalls = {0, 0};
    EXPECT_EQ(zu_network_read(h, buffer, 8, 1), 8);
    EXPECT_EQ(peer.sleeps, 2);
    EXPECT_EQ(buffer[7], 8);

    // Data coming in pieces is gathered until all of it is there.
    feed({9, 10, 11, 12, 13, 14, 15, 16});
    peer.chunk = 3;
    peer.stalls = {1, 0, 1, 1};
    EXPECT_EQ(zu_network_read(h, buffer, 8, 1), 8);
    EXPECT_EQ(bytes(buffer, buffer + 8), (bytes{9, 10, 11, 12, 13, 14, 15, 16}));

    // Non-blocking: whatever the driver's one call gives.
    feed({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(zu_network_read(h, buffer, 8, 0), 3);
    peer.stalls = {0};
    EXPECT_EQ(zu_network_write(h, buffer, 8, 0), 0);
    EXPECT_EQ(peer.sleeps, 3);

    // The wait ends with 0 once the connection drops, and a driver error
    // is not taken for success.
    peer.inbound.clear();
    peer.stalls = {0, 0, 0, 0, 0};
    peer.dropafter = 3;
    EXPECT_EQ(zu_network_read(h, buffer, 8, 1), 0);
    EXPECT_EQ(peer.status, 0);
    peer.status = 1;
    peer.stalls = {-1};
    EXPECT_EQ(zu_network_write(h, buffer, 8, 1), 0);
    // Nothing to move is no reason to wait.
    int reads = peer.reads;
    EXPECT_EQ(zu_network_read(h, buffer, 0, 1), 0);
    EXPECT_EQ(peer.reads, reads);
}

TEST_F(NetworkTest, StringsCarryTheirLength)
{
    void *h = zu_network_clientconnect("peer:1");
    EXPECT_EQ(zu_network_writestring(h, "abc", 1), 8);
    EXPECT_EQ(peer.sent, (bytes{0x04, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63, 0x00}));
    // The length went out but the text did not: 0.
    peer.stalls = {1, -1};
    EXPECT_EQ(zu_network_writestring(h, "abc", 1), 0);

    tstr text = "old";
    feed(bytes(peer.sent.begin(), peer.sent.begin() + 8));
    EXPECT_EQ(zu_network_readstring(h, text, 1), 8);
    EXPECT_STREQ(text, "abc");
    // The length came, the text did not (the connection dropped).
    feed({0x04, 0x00, 0x00, 0x00});
    peer.stalls = {1, 0};
    peer.dropafter = 2;
    EXPECT_EQ(zu_network_readstring(h, text, 1), 0);
    EXPECT_STREQ(text, "");
    peer.status = 1;

    // The longest string fits: 512 bytes with its terminator.
    std::string longest(511, 'x');
    EXPECT_EQ(zu_network_writestring(h, longest.c_str(), 1), 516);
    peer.inbound.clear();
    feed(bytes(peer.sent.end() - 516, peer.sent.end()));
    EXPECT_EQ(zu_network_readstring(h, text, 1), 516);
    EXPECT_EQ(std::string(text), longest);
}

TEST_F(NetworkTest, StringLengthsThatDoNotFitAreRefused)
{
    void *h = zu_network_clientconnect("peer:1");
    // The string read into a block of exactly 512 bytes: AddressSanitizer
    // sees any byte written beyond.
    char *text = static_cast<char *>(zu_mem_alloc(ZU_STRSIZE));
    for (int length : {513, 100000, 0, -1, INT32_MIN}) {
        peer.inbound.clear();
        bytes wire(4 + 600, 'y');
        for (int i = 0; i < 4; i++)
            wire[(size_t)i] = (uint8_t)(length >> 8 * i);
        feed(wire);
        strcpy(text, "old");
        EXPECT_EQ(zu_network_readstring(h, text, 1), 0) << length;
        EXPECT_STREQ(text, "") << length;
        EXPECT_EQ(peer.inbound.size(), 600u) << "the text is not read";
    }
    // A text without its terminator is cut, never left open.
    peer.inbound.clear();
    feed({0x00, 0x02, 0x00, 0x00});
    feed(bytes(512, 'z'));
    EXPECT_EQ(zu_network_readstring(h, text, 1), 516);
    EXPECT_EQ(strlen(text), 511u);
    // Non-blocking, part of the text: what came, terminated.
    feed({0x0A, 0x00, 0x00, 0x00, 'h', 'e', 'l', 'l', 'o', 'w', 'o', 'r', 'l', 'd'});
    peer.chunk = 4;
    EXPECT_EQ(zu_network_readstring(h, text, 0), 8);
    EXPECT_STREQ(text, "hell");
    zu_mem_dealloc(text);
}

TEST_F(NetworkTest, DataBlocksPackedOnTheWay)
{
    void *h = zu_network_clientconnect("peer:1");
    bytes data(3000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (uint8_t)(i / 7 % 11);
    for (int pack : {0, 1, 3, 5}) {
        peer.sent.clear();
        int r = zu_network_writedata(h, 3000, data.data(), pack, 1);
        int packed = (int)peer.sent.size();
        EXPECT_EQ(r, packed) << pack;
        if (pack != 0) {
            EXPECT_LT(packed, 3000) << pack;
        }
        feed(peer.sent);
        uint8_t *out = static_cast<uint8_t *>(zu_mem_alloc(3000));
        EXPECT_EQ(zu_network_readdata(h, packed, 3000, out, pack, 1), packed) << pack;
        EXPECT_EQ(bytes(out, out + 3000), data) << pack;
        zu_mem_dealloc(out);
    }
    // Methods a data block cannot travel with send nothing.
    peer.sent.clear();
    EXPECT_EQ(zu_network_writedata(h, 3000, data.data(), 9, 1), 0);
    EXPECT_EQ(zu_network_writedata(h, -1, data.data(), 3, 1), 0);
    EXPECT_TRUE(peer.sent.empty());
}

TEST_F(NetworkTest, DataBlockSizesFromThePeerAreChecked)
{
    void *h = zu_network_clientconnect("peer:1");
    bytes data(200, 0x41);
    zu_network_writedata(h, 200, data.data(), 3, 1);
    bytes packed = peer.sent;
    uint8_t *out = static_cast<uint8_t *>(zu_mem_alloc(200)); // exactly 200: overruns are caught

    // A packed size no packer makes for 200 bytes, a negative size, an
    // unknown method: refused before anything is read.
    struct {
        int packedsize, size, pack;
    } refused[] = {{2 * 200 + 65537, 200, 3}, {-1, 200, 3}, {10, -5, 3}, {10, 200, 6}, {10, 200, -1}};
    feed(packed);
    for (auto c : refused) {
        EXPECT_EQ(zu_network_readdata(h, c.packedsize, c.size, out, c.pack, 1), 0);
        EXPECT_EQ(peer.inbound.size(), packed.size());
    }
    // Damaged streams: garbage, or the packed bytes cut short, fail inside
    // the 200 bytes.
    peer.inbound.clear();
    bytes garbage(64);
    for (size_t i = 0; i < garbage.size(); i++)
        garbage[i] = (uint8_t)(0xC0 + i * 37);
    for (int pack : {1, 2, 3, 4, 5}) {
        feed(garbage);
        EXPECT_EQ(zu_network_readdata(h, 64, 200, out, pack, 1), 0) << pack;
    }
    feed(bytes(packed.begin(), packed.begin() + 3));
    EXPECT_EQ(zu_network_readdata(h, 3, 200, out, 3, 1), 0);

    // Down connection: nothing unpacked, 0 (also for unpacked blocks).
    feed(packed);
    peer.status = 0;
    EXPECT_EQ(zu_network_readdata(h, (int)packed.size(), 200, out, 3, 1), 0);
    EXPECT_EQ(zu_network_readdata(h, 200, 200, out, 0, 1), 0);
    // A non-blocking read cut short is not unpacked.
    peer.status = 1;
    peer.chunk = 2;
    EXPECT_EQ(zu_network_readdata(h, (int)packed.size(), 200, out, 3, 0), 0);
    zu_mem_dealloc(out);
}

TEST_F(NetworkTest, UnpackedDataMustBeTheDestinationsSize)
{
    void *h = zu_network_clientconnect("peer:1");
    // The peer announces 10 bytes unpacked (method 0) and sends 100: the
    // block is refused before anything is read into the 10-byte buffer.
    uint8_t *out = static_cast<uint8_t *>(zu_mem_alloc(10));
    memset(out, 0x55, 10);
    feed(bytes(100, 0xAB));
    for (int block : {1, 0}) {
        EXPECT_EQ(zu_network_readdata(h, 100, 10, out, 0, block), 0);
        EXPECT_EQ(peer.inbound.size(), 100u) << "nothing read";
        EXPECT_EQ(bytes(out, out + 10), bytes(10, 0x55));
        // Short of the size is refused too: the block would be left half old.
        EXPECT_EQ(zu_network_readdata(h, 4, 10, out, 0, block), 0);
        EXPECT_EQ(peer.inbound.size(), 100u);
    }
    EXPECT_EQ(peer.reads, 0);
    // The sizes agreeing, the bytes arrive.
    EXPECT_EQ(zu_network_readdata(h, 10, 10, out, 0, 1), 10);
    EXPECT_EQ(bytes(out, out + 10), bytes(10, 0xAB));
    zu_mem_dealloc(out);
}

// A peer whose reads claim more bytes than they gave: no reader reports
// more than its destination holds, none writes past it (every destination
// is a block of exactly its size), and values hold what did arrive.
TEST_F(NetworkTest, EveryReaderBelievesThePeerNoFurtherThanItsDestination)
{
    void *h = zu_network_clientconnect("peer:1");
    bytes data(64);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (uint8_t)(i * 13 + 1);
    zu_network_writedata(h, 64, data.data(), 3, 1);
    bytes packed = peer.sent;

    struct reader {
        const char *name;
        bytes wire;   // what the peer holds
        int expected; // the reader's result
        std::function<int(void *, int)> run;
    };
    auto value = [](int n) {
        bytes b = {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88};
        b.resize((size_t)n);
        return b;
    };
    auto typed = [&](const char *name, int n, int (*f)(void *, int *, int), int expect) {
        return reader{name, value(n), n, [f, expect, name](void *h, int block) {
                          int *v = static_cast<int *>(zu_mem_alloc(4));
                          int r = f(h, v, block);
                          EXPECT_EQ(*v, expect) << name;
                          zu_mem_dealloc(v);
                          return r;
                      }};
    };
    std::vector<reader> readers = {
        {"read", value(8), 8,
         [](void *h, int block) {
             uint8_t *b = static_cast<uint8_t *>(zu_mem_alloc(8));
             int r = zu_network_read(h, b, 8, block);
             zu_mem_dealloc(b);
             return r;
         }},
        typed("readint8", 1, zu_network_readint8, -127),
        typed("readuint8", 1, zu_network_readuint8, 0x81),
        typed("readint16", 2, zu_network_readint16, (int16_t)0x8281),
        typed("readuint16", 2, zu_network_readuint16, 0x8281),
        typed("readint", 4, zu_network_readint, (int32_t)0x84838281),
        {"readfloat", value(4), 4,
         [](void *h, int block) {
             float *f = static_cast<float *>(zu_mem_alloc(4));
             int r = zu_network_readfloat(h, f, block);
             uint32_t bits;
             memcpy(&bits, f, 4);
             EXPECT_EQ(bits, 0x84838281u);
             zu_mem_dealloc(f);
             return r;
         }},
        {"readlong", value(4), 4,
         [](void *h, int block) {
             uint32_t *l = static_cast<uint32_t *>(zu_mem_alloc(4));
             int r = zu_network_readlong(h, l, block);
             EXPECT_EQ(*l, 0x84838281u);
             zu_mem_dealloc(l);
             return r;
         }},
        {"readvoid", value(4), 4,
         [](void *h, int block) {
             void **p = static_cast<void **>(zu_mem_alloc(sizeof(void *)));
             int r = zu_network_readvoid(h, p, block);
             EXPECT_EQ(zu_addr32(*p), 0x84838281u);
             zu_mem_dealloc(p);
             return r;
         }},
        {"readstring",
         {4, 0, 0, 0, 'a', 'b', 'c', 0},
         8,
         [](void *h, int block) {
             char *text = static_cast<char *>(zu_mem_alloc(ZU_STRSIZE));
             int r = zu_network_readstring(h, text, block);
             EXPECT_STREQ(text, "abc");
             zu_mem_dealloc(text);
             return r;
         }},
        {"readdata stored", data, 64,
         [&](void *h, int block) {
             uint8_t *out = static_cast<uint8_t *>(zu_mem_alloc(64));
             int r = zu_network_readdata(h, 64, 64, out, 0, block);
             EXPECT_EQ(bytes(out, out + 64), data);
             zu_mem_dealloc(out);
             return r;
         }},
        {"readdata packed", packed, (int)packed.size(),
         [&](void *h, int block) {
             uint8_t *out = static_cast<uint8_t *>(zu_mem_alloc(64));
             int r = zu_network_readdata(h, (int)packed.size(), 64, out, 3, block);
             EXPECT_EQ(bytes(out, out + 64), data);
             zu_mem_dealloc(out);
             return r;
         }},
    };
    for (int block : {1, 0}) {
        for (reader &r : readers) {
            SCOPED_TRACE(std::string(r.name) + (block ? " blocking" : " once"));
            peer.inbound.clear();
            feed(r.wire);
            feed(bytes(16, 0xEE)); // more than the reader asks for
            peer.overclaim = 1000;
            EXPECT_EQ(r.run(HANDLE, block), r.expected);
            peer.overclaim = 0;
            EXPECT_EQ(peer.inbound.size(), 16u) << "read no further than asked";
        }
    }
}

struct Call {
    bool error;
    int32_t d;
    void *a;
};

Call run(zu_twex *c)
{
    zu_network_ginstall(c);
    zu_winbox_printconsol("-");
    zu_wex_callengine(c, 0);
    auto lines = zu_test_consollines(6);
    Call r{lines[0] == "-" && lines[1] == "Wex execution error detected:", zu_wex_getvariabledresult(),
           zu_wex_getvariablearesult()};
    zu_wex_free(c);
    return r;
}

TEST_F(NetworkTest, BindingsWriteReadValuesBack)
{
    zu_twex *keep = zu_wex_new("keep");
    Call r = run(zu_testcall("game", "zu_network_clientconnect", {zu_teststring("string::peer:1")}));
    EXPECT_EQ(r.a, HANDLE);
    void *h = r.a;
    EXPECT_EQ(run(zu_testcall("game", "zu_network_writestring",
                              {zu_testpointer(h), zu_teststring("string::abc"), zu_testint(1)}))
                  .d,
              8);
    EXPECT_EQ(run(zu_testcall("game", "zu_network_writeint16", {zu_testpointer(h), zu_testint(-2), zu_testint(1)})).d,
              2);
    EXPECT_EQ(peer.sent, (bytes{4, 0, 0, 0, 'a', 'b', 'c', 0, 0xFE, 0xFF}));

    feed(peer.sent);
    tstr text = "";
    EXPECT_EQ(
        run(zu_testcall("game", "zu_network_readstring", {zu_testpointer(h), zu_testpointer(text), zu_testint(1)})).d,
        8);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(
        run(zu_testcall("game", "zu_network_readint16", {zu_testpointer(h), zu_testregister('d', 5), zu_testint(1)})).d,
        2);
    EXPECT_EQ((int32_t)zu_testregistervalue(3 * 5), -2);

    feed({0x00, 0x00, 0xC0, 0x3F, 4, 3, 2, 1});
    run(zu_testcall("game", "zu_network_readfloat", {zu_testpointer(h), zu_testregister('f', 5), zu_testint(1)}));
    uint32_t bits = zu_testregistervalue(3 * 5 + 1);
    float f;
    memcpy(&f, &bits, 4);
    EXPECT_EQ(f, 1.5f);
    run(zu_testcall("game", "zu_network_readvoid", {zu_testpointer(h), zu_testregister('a', 5), zu_testint(1)}));
    EXPECT_EQ(zu_testregistervalue(3 * 5 + 2), 0x01020304u);

    uint8_t buffer[4] = {};
    feed({1, 2, 3, 4});
    EXPECT_EQ(run(zu_testcall("game", "zu_network_read",
                              {zu_testpointer(h), zu_testpointer(buffer), zu_testint(4), zu_testint(1)}))
                  .d,
              4);
    EXPECT_EQ(buffer[3], 4);

    // Null buffers and a null class are script errors; a null handle is a
    // connection that is down.
    struct {
        const char *op;
        std::initializer_list<zu_testarg> args;
    } refused[] = {
        {"zu_network_ginstall", {zu_testpointer(nullptr)}},
        {"zu_network_read", {zu_testpointer(h), zu_testpointer(nullptr), zu_testint(4), zu_testint(1)}},
        {"zu_network_write", {zu_testpointer(h), zu_testpointer(nullptr), zu_testint(4), zu_testint(1)}},
        {"zu_network_readdata",
         {zu_testpointer(h), zu_testint(4), zu_testint(4), zu_testpointer(nullptr), zu_testint(0), zu_testint(1)}},
        {"zu_network_writedata",
         {zu_testpointer(h), zu_testint(4), zu_testpointer(nullptr), zu_testint(0), zu_testint(1)}},
        {"zu_network_readstring", {zu_testpointer(h), zu_testpointer(nullptr), zu_testint(1)}},
    };
    for (auto &c : refused) {
        Call e = run(zu_testcall("game", c.op, c.args));
        EXPECT_TRUE(e.error) << c.op;
        EXPECT_EQ(e.d, 0) << c.op;
    }
    r = run(
        zu_testcall("game", "zu_network_readint", {zu_testpointer(nullptr), zu_testregister('d', 5), zu_testint(1)}));
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.d, 0);
    EXPECT_EQ(zu_testregistervalue(3 * 5), 0u);
    EXPECT_EQ(run(zu_testcall("game", "zu_network_isenabled", {})).d, 1);
    run(zu_testcall("game", "zu_network_disconnect", {zu_testpointer(h)}));
    EXPECT_EQ(run(zu_testcall("game", "zu_network_getstatus", {zu_testpointer(h)})).d, 0);
    zu_wex_free(keep);
}

} // namespace
