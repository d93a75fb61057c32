// Feeds arbitrary bytes to every unpacker of methods 0 to 5, each reading
// from a buffer of exactly the stream's size into one of exactly the
// unpacked size, then packs the same bytes and checks the round trip.
// Input: method byte, three bytes of unpacked size (little-endian, cut to
// 128 KiB), then the stream.
#include "zu_fuzz.h"

#include "zu_crunch.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

tcrunchhuffman *state;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("crunch_fuzz");
    state = zu_crunch_startunpackhuffman();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t length)
{
    if (length < 4) return 0;
    int method = data[0] % 6;
    int size = (data[1] | data[2] << 8 | data[3] << 16) & 0x1FFFF;
    std::vector<uint8_t> stream(data + 4, data + length);
    int packed = (int)stream.size();

    std::vector<uint8_t> out(size > 0 ? size : 1);
    uint8_t *s = stream.data(), *d = out.data();
    int r = zu_crunch_unpack(&s, &d, size, method, packed);
    if (s < stream.data() || s > stream.data() + packed || d < out.data() || d > out.data() + size) abort();
    if (r == 0 && d != out.data() + size) abort();

    // The same stream through the caller's state.
    s = stream.data();
    d = out.data();
    if (method == 2) {
        std::vector<uint8_t> work(zu_crunch_getsize(size));
        zu_crunch_fastunpack2(state, work.data(), &s, &d, size, packed);
    }
    if (method == 4) zu_crunch_fastunpack4(state, &s, &d, size, packed);
    if (method == 5) zu_crunch_fastunpack5(state, &s, &d, size, packed, 0);

    // Packing any bytes must come back unchanged.
    if (packed > 0) {
        std::vector<uint8_t> p(zu_crunch_getsize(packed)), back(packed);
        int n = packed;
        zu_crunch_pack(stream.data(), nullptr, p.data(), 0, &n, method);
        if (n > (int)p.size()) abort();
        p.resize(n);
        uint8_t *ps = p.data(), *pd = back.data();
        if (zu_crunch_unpack(&ps, &pd, packed, method, n) != 0 || back != stream) abort();
    }
    return 0;
}

// Every method over a text with repeats, a run and a ramp, and an input too
// short to pack well.
void zu_fuzz_seeds(const char *folder)
{
    zu_fuzz_bytes text;
    const char *words = "Velkoran Zu packs what it stores: ";
    for (int i = 0; i < 3; i++)
        text.insert(text.end(), words, words + strlen(words));
    text.insert(text.end(), 200, 0x2A);
    for (int i = 0; i < 300; i++)
        text.push_back((uint8_t)(i * 7));
    const zu_fuzz_bytes &plain = text, tiny = {'z', 'u'};
    for (int method = 0; method <= 5; method++) {
        for (const zu_fuzz_bytes *data : {&plain, &tiny}) {
            int n = (int)data->size();
            zu_fuzz_bytes packed(zu_crunch_getsize(n));
            zu_crunch_pack(data->data(), nullptr, packed.data(), 0, &n, method);
            packed.resize(n);
            int size = (int)data->size();
            std::string name = "method" + std::to_string(method) + (data == &tiny ? "-tiny" : "");
            zu_fuzz_writeseed(
                folder, name.c_str(),
                zu_fuzz_prefix({(uint8_t)method, (uint8_t)size, (uint8_t)(size >> 8), (uint8_t)(size >> 16)}, packed));
        }
    }
}
