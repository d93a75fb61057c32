// Feeds arbitrary bytes to the frame unpackers of methods 9 and 10, reading
// from a buffer of exactly the stream's size into a frame of exactly its
// size, with or without a previous frame. The source cursor stays inside
// the stream, the destination cursor moves by the frame, and pixels outside
// the whole 8x8 blocks are never written. On request the stream's bytes are
// also packed as a frame, and the packer's own stream must unpack whole.
// Input: a flags byte (bit 0 method 10, bit 1 a previous frame, bit 2 the
// round trip, bits 3 to 7 the quantization and the previous frame's
// pattern), width and height (0 to 63), then the stream.
#include "zu_fuzz.h"

#include "zu_crunch.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const uint8_t UNTOUCHED = 0xEE;

std::vector<uint8_t> pattern(int width, int height, int seed)
{
    std::vector<uint8_t> f((size_t)width * height * 2);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            int c = ((x * 3 + seed) & 31) << 11 | ((y * 5 + x) & 63) << 5 | ((x ^ y) & 31);
            f[(y * width + x) * 2] = (uint8_t)c;
            f[(y * width + x) * 2 + 1] = (uint8_t)(c >> 8);
        }
    return f;
}

// Unpacks with the method into a frame of exactly its size; the result.
int unpack(bool ten, const std::vector<uint8_t> &stream, const uint8_t *previous, int width, int height,
           std::vector<uint8_t> *frame)
{
    int size = width * height * 2;
    frame->assign(size > 0 ? size : 1, UNTOUCHED);
    uint8_t *copy = static_cast<uint8_t *>(malloc(stream.empty() ? 1 : stream.size()));
    if (!stream.empty()) memcpy(copy, stream.data(), stream.size());
    uint8_t *s = copy, *d = frame->data();
    int packed = (int)stream.size();
    int r = ten ? zu_crunch_unpack10(&s, previous, &d, width, height, size > 0 ? size : 1, packed)
                : zu_crunch_unpack9(&s, previous, &d, width, height, size > 0 ? size : 1, packed);
    if (s < copy || s > copy + packed || (r == 0 && d != frame->data() + size)) abort();
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if ((x >= (width & ~7) || y >= (height & ~7)) &&
                ((*frame)[(y * width + x) * 2] != UNTOUCHED || (*frame)[(y * width + x) * 2 + 1] != UNTOUCHED))
                abort();
    if (ten && packed >= 4) {
        // The caller's work buffer of exactly the documented size.
        std::vector<uint8_t> work(zu_crunch_getsize(size));
        std::vector<uint8_t> other(size > 0 ? size : 1, UNTOUCHED);
        s = copy;
        d = other.data();
        if (zu_crunch_fastunpack10(work.data(), &s, previous, &d, width, height, size > 0 ? size : 1, packed) != r ||
            other != *frame)
            abort();
    }
    free(copy);
    return r;
}

void roundtrip(bool ten, const uint8_t *data, size_t length, const uint8_t *previous, int width, int height, int q)
{
    int size = width * height * 2;
    if (size < 1 || length < (size_t)size) return;
    std::vector<uint8_t> out(zu_crunch_getsize(size));
    int n = size;
    if (ten)
        zu_crunch_pack10(data, previous, out.data(), width, height, &n, q);
    else
        zu_crunch_pack9(data, previous, out.data(), width, height, &n, q);
    if (n < 1 || n > (int)out.size()) abort();
    out.resize(n);
    std::vector<uint8_t> frame;
    if (unpack(ten, out, previous, width, height, &frame) != 0) abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("crunchframe_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t length)
{
    if (length < 3 || length > (1 << 16)) return 0;
    bool ten = data[0] & 1;
    int width = data[1] & 63, height = data[2] & 63;
    std::vector<uint8_t> previous = pattern(width, height, data[0] >> 3);
    const uint8_t *prev = (data[0] & 2) ? previous.data() : nullptr;
    std::vector<uint8_t> stream(data + 3, data + length), frame;
    unpack(ten, stream, prev, width, height, &frame);
    // Packing tries every copy offset per block: small frames only.
    if ((data[0] & 4) && width <= 16 && height <= 16)
        roundtrip(ten, data + 3, length - 3, prev, width, height, data[0] >> 3);
    return 0;
}

// Frames packed by the engine's own packers against a previous frame and
// without, at quantization 0 and a coarse one, with partial blocks.
void zu_fuzz_seeds(const char *folder)
{
    struct {
        int width, height, seed, q;
        bool previous;
    } frames[] = {{16, 8, 0, 0, true}, {24, 16, 1, 8, true}, {12, 10, 2, 0, false}, {32, 32, 3, 24, false}};
    for (const auto &f : frames) {
        std::vector<uint8_t> source = pattern(f.width, f.height, f.seed + 1);
        std::vector<uint8_t> previous = pattern(f.width, f.height, f.seed);
        for (int ten = 0; ten <= 1; ten++) {
            int size = f.width * f.height * 2;
            std::vector<uint8_t> out(zu_crunch_getsize(size));
            int n = size;
            const uint8_t *prev = f.previous ? previous.data() : nullptr;
            if (ten)
                zu_crunch_pack10(source.data(), prev, out.data(), f.width, f.height, &n, f.q);
            else
                zu_crunch_pack9(source.data(), prev, out.data(), f.width, f.height, &n, f.q);
            out.resize(n);
            uint8_t flags = (uint8_t)(ten | (f.previous ? 2 : 0) | (f.seed << 3));
            std::string name = "method" + std::to_string(9 + ten) + "-" + std::to_string(f.width) + "x" +
                               std::to_string(f.height) + (f.previous ? "-previous" : "");
            zu_fuzz_writeseed(folder, name.c_str(), zu_fuzz_prefix({flags, (uint8_t)f.width, (uint8_t)f.height}, out));
        }
    }
}
