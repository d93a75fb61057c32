// Reads arbitrary bytes as what a network peer sends, through every reader
// of the network wrapper: typed values, strings and data blocks whose sizes
// and method come over the wire as a script would take them. No reader may
// report more than it asked for, write past its destination (each is a
// block of exactly its size) or leave a string unterminated.
// Input: byte 0 the most a peer's read gives at once (0: all), then frames:
// one byte choosing the reader (low 4 bits) and blocking (bit 4), then what
// that reader reads.
#include "zu_crunch.h"
#include "zu_driver.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_network.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

void zu_fuzz_seeds(const char *folder);

namespace {

struct stream {
    const uint8_t *data;
    size_t size, at;
    int chunk;
    std::vector<uint8_t> sent;
    bool recording; // the seeds' writers are sending
} peer;

int handleword;
void *const HANDLE = &handleword;

int peerread(void *, void *buffer, int count)
{
    size_t left = peer.size - peer.at;
    size_t n = (size_t)count < left ? (size_t)count : left;
    if (peer.chunk > 0 && n > (size_t)peer.chunk) n = (size_t)peer.chunk;
    memcpy(buffer, peer.data + peer.at, n);
    peer.at += n;
    return (int)n;
}

int peerwrite(void *, const void *buffer, int count)
{
    const uint8_t *b = static_cast<const uint8_t *>(buffer);
    peer.sent.insert(peer.sent.end(), b, b + count);
    return count;
}

// The connection goes down once everything was read: blocking reads end.
int peerstatus(void *) { return peer.recording || peer.at < peer.size ? 1 : 0; }
void nothing(void) {}
int enabled(void) { return 1; }
void *peerconnect(const char *) { return HANDLE; }
void disconnect(void *) {}
void nosleep(int) {}

const tnetworkdriver peercalls = {nothing,    nothing,  enabled,   peerconnect, peerconnect,
                                  disconnect, peerread, peerwrite, peerstatus,  nosleep};

// Starts the driver unless the caller did; the peer stands in for the
// driver's network calls.
void engine(void)
{
    if (zu_lowmem_getnbheap() == 0) {
        zu_driver_start(nullptr, 16 << 20, "network_fuzz");
        zu_mem_nofreelist(); // blocks of exactly their size: overruns are seen
    }
    zu_network_setdriver(&peercalls);
}

void check(bool ok)
{
    if (!ok) abort();
}

// A data block as a script receives one: packed size, size and method
// first, then the block into a destination of size bytes.
void readdata(int block)
{
    int packedsize = 0, size = 0, method = 0;
    zu_network_readint(HANDLE, &packedsize, block);
    zu_network_readint(HANDLE, &size, block);
    zu_network_readuint8(HANDLE, &method, block);
    if (size < 0 || size > (1 << 16)) return; // the script's own limit
    uint8_t *out = static_cast<uint8_t *>(zu_mem_alloc(size > 0 ? size : 1));
    int r = zu_network_readdata(HANDLE, packedsize, size, out, method, block);
    // Unpacked: what the one read gave, never past the destination; packed:
    // the whole block or nothing.
    if (method == 0)
        check(r >= 0 && r <= size && (r == 0 || packedsize == size));
    else
        check(r == 0 || r == packedsize);
    zu_mem_dealloc(out);
}

void readone(int op, int block)
{
    int *v = static_cast<int *>(zu_mem_alloc(4));
    switch (op) {
    case 0: {
        uint8_t *b = static_cast<uint8_t *>(zu_mem_alloc(7));
        check(zu_network_read(HANDLE, b, 7, block) <= 7);
        zu_mem_dealloc(b);
        break;
    }
    case 1:
        check(zu_network_readint8(HANDLE, v, block) <= 1 && *v >= -128 && *v <= 127);
        break;
    case 2:
        check(zu_network_readuint8(HANDLE, v, block) <= 1 && *v >= 0 && *v <= 255);
        break;
    case 3:
        check(zu_network_readint16(HANDLE, v, block) <= 2 && *v >= -32768 && *v <= 32767);
        break;
    case 4:
        check(zu_network_readuint16(HANDLE, v, block) <= 2 && *v >= 0 && *v <= 65535);
        break;
    case 5:
        check(zu_network_readint(HANDLE, v, block) <= 4);
        break;
    case 6:
        check(zu_network_readfloat(HANDLE, reinterpret_cast<float *>(v), block) <= 4);
        break;
    case 7:
        check(zu_network_readlong(HANDLE, reinterpret_cast<uint32_t *>(v), block) <= 4);
        break;
    case 8: {
        void **p = static_cast<void **>(zu_mem_alloc(sizeof(void *)));
        check(zu_network_readvoid(HANDLE, p, block) <= 4);
        zu_mem_dealloc(p);
        break;
    }
    case 9: {
        char *text = static_cast<char *>(zu_mem_alloc(ZU_STRSIZE));
        int r = zu_network_readstring(HANDLE, text, block);
        check(r >= 0 && r <= 4 + ZU_STRSIZE && memchr(text, 0, ZU_STRSIZE) != nullptr);
        zu_mem_dealloc(text);
        break;
    }
    default:
        readdata(block);
        break;
    }
    zu_mem_dealloc(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    engine();
    if (size == 0 || size > (1 << 20)) return 0;
    peer = stream{data, size, 1, data[0], {}, false};
    while (peer.at < peer.size) {
        int op = data[peer.at++];
        readone(op & 15, (op >> 4) & 1);
    }
    return 0;
}

namespace {

// What the engine's writers send, as one frame for the reader op.
std::vector<uint8_t> frame(int op, int block, void (*write)(void))
{
    peer.sent.assign(1, (uint8_t)(op | block << 4));
    write();
    return peer.sent;
}

const uint8_t sample[] = "Brimfold over the wire: Brimfold over the wire, again and again and again.";

void writedata(int method)
{
    int n = (int)sizeof sample;
    // The sizes go first; the packed size is what the write moved.
    std::vector<uint8_t> head;
    peer.sent.swap(head);
    int packed = zu_network_writedata(HANDLE, n, sample, method, 1);
    std::vector<uint8_t> body;
    peer.sent.swap(body);
    peer.sent = head;
    zu_network_writeint(HANDLE, packed, 1);
    zu_network_writeint(HANDLE, n, 1);
    zu_network_writeint8(HANDLE, method, 1);
    peer.sent.insert(peer.sent.end(), body.begin(), body.end());
}

} // namespace

void zu_fuzz_seeds(const char *folder)
{
    engine();
    peer = stream{nullptr, 0, 0, 0, {}, true};
    struct seed {
        const char *name;
        std::vector<uint8_t> bytes;
    };
    std::vector<seed> seeds;
    auto add = [&](const char *name, std::vector<std::vector<uint8_t>> frames, uint8_t chunk) {
        std::vector<uint8_t> b(1, chunk);
        for (auto &f : frames)
            b.insert(b.end(), f.begin(), f.end());
        seeds.push_back({name, b});
    };
    add("values",
        {frame(1, 1, [] { zu_network_writeint8(HANDLE, -5, 1); }),
         frame(4, 1, [] { zu_network_writeint16(HANDLE, -2, 1); }),
         frame(5, 0, [] { zu_network_writeint(HANDLE, 123456789, 1); }),
         frame(6, 1, [] { zu_network_writefloat(HANDLE, 1.5f, 1); }),
         frame(7, 1, [] { zu_network_writelong(HANDLE, 0x89ABCDEFu, 1); })},
        0);
    add("strings",
        {frame(9, 1, [] { zu_network_writestring(HANDLE, "abc", 1); }),
         frame(9, 0, [] { zu_network_writestring(HANDLE, std::string(511, 'x').c_str(), 1); })},
        3);
    std::vector<std::vector<uint8_t>> data;
    static int method;
    for (method = 0; method <= 5; method++)
        data.push_back(frame(10, method & 1, [] { writedata(method); }));
    add("data", data, 0);
    add("data_pieces", data, 5);
    peer.recording = false;
    for (const seed &s : seeds) {
        std::string path = std::string(folder) + "/network_" + s.name;
        FILE *f = fopen(path.c_str(), "wb");
        if (f == nullptr) continue;
        fwrite(s.bytes.data(), 1, s.bytes.size(), f);
        fclose(f);
    }
}
