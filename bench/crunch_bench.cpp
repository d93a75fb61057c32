// Compression methods 3 and 5 against zlib (levels 1 and 6) and lz4 on the
// same corpus: text and binaries of the installed system, and generated
// data. Every benchmark reports its speed over the unpacked bytes and the
// ratio (packed / unpacked) as a counter.
#include <benchmark/benchmark.h>

#include "zu_crunch.h"
#include "zu_bench.h"

#include <zlib.h>
#if __has_include(<lz4.h>)
#include <lz4.h>
// Set where the lz4 header is found. packwith, unpackwith and the codec table all test it, so
// without the header no lz4 benchmark is registered.
#define ZU_BENCH_LZ4 1
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
typedef std::vector<uint8_t> bytes;

// 4 MiB, the cap on each gathered corpus; generated() has its own limit of about 2 MiB.
const size_t CORPUSSIZE = 4 << 20;

// Regular files of a tree, in name order, concatenated up to the size.
bytes gather(const char *root, bool text)
{
    std::vector<fs::path> files;
    std::error_code ec;
    // Opening and advancing report errors through ec instead of throwing; a root that can't be
    // opened gives the end iterator and so an empty list.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // is_regular_file follows links, so links are dropped first; otherwise a linked file could
        // enter the corpus twice.
        if (ec || it->is_symlink() || !it->is_regular_file()) continue;
        std::string ext = it->path().extension().string();
        // Already compressed files would pull the text ratio towards 1.
        if (text && (ext == ".gz" || ext == ".xz" || ext == ".bz2" || ext == ".png" || ext == ".jpg")) continue;
        files.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the corpus depend on the installed files
    // alone.
    std::sort(files.begin(), files.end());
    bytes out;
    for (const fs::path &p : files) {
        std::ifstream in(p, std::ios::binary);
        bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        out.insert(out.end(), b.begin(), b.end());
        if (out.size() >= CORPUSSIZE) break;
    }
    // Files are added whole, so the last one may overshoot: 3 MiB plus a 2 MiB file is cut to 4
    // MiB. The min keeps resize from padding a short corpus with zeros.
    out.resize(std::min(out.size(), CORPUSSIZE));
    return out;
}

// Records of a game's data: little-endian fields, names, runs and noise.
bytes generated()
{
    // The fixed seed gives the same bytes on every run, so ratios can be compared between runs.
    std::mt19937 rng(1);
    bytes out;
    static const char *names[] = {"actor_guard", "door_left", "torch", "chest", "zu_base_manage", "velkoran_pack"};
    // The size is tested between records, and the longest record is 128 bytes, so the result ends
    // at most 127 bytes over 2 MiB.
    while (out.size() < (2u << 20)) {
        switch (rng() % 5) {
        case 0:
            for (const char *p = names[rng() % 6]; *p; p++)
                out.push_back((uint8_t)*p);
            out.push_back(0);
            break;
        case 1:
            for (int i = 0; i < 16; i++) {
                // Values stay below 4096, so the upper two bytes are zero: 0x0ABC is stored as BC
                // 0A 00 00.
                uint32_t v = rng() % 4096;
                for (int b = 0; b < 4; b++)
                    out.push_back((uint8_t)(v >> (8 * b)));
            }
            break;
        case 2:
            out.insert(out.end(), 8 + rng() % 120, 0);
            break;
        case 3:
            for (int i = 0; i < 32; i++) {
                // Eighths from 0 to 124.875 are exact in a float, which leaves the low mantissa
                // bits zero and gives the packers a regular pattern.
                float f = (float)(rng() % 1000) / 8.0f;
                uint8_t b[4];
                memcpy(b, &f, 4);
                out.insert(out.end(), b, b + 4);
            }
            break;
        default:
            for (int i = 0; i < 24; i++)
                out.push_back((uint8_t)rng());
            break;
        }
    }
    return out;
}

struct corpus {
    const char *name;
    bytes data;
};

// Built at the first call, which comes from a benchmark's setup before its timed loop, and kept
// for later ones. The list is not changed afterwards, so references into it stay valid.
std::vector<corpus> &corpora()
{
    static std::vector<corpus> all;
    if (all.empty()) {
        all.push_back({"text", gather("/usr/share/doc", true)});
        all.push_back({"binary", gather("/usr/bin", false)});
        all.push_back({"generated", generated()});
    }
    return all;
}

enum codec { CRUNCH3, CRUNCH5, ZLIB1, ZLIB6, LZ4 };

// Packs into out, which is large enough for every codec; returns the size.
size_t packwith(codec c, const bytes &data, bytes &out)
{
    switch (c) {
    case CRUNCH3:
    case CRUNCH5: {
        // Goes in as the unpacked length and comes back as the packed one.
        int size = (int)data.size();
        zu_crunch_pack(data.data(), nullptr, out.data(), 0, &size, c == CRUNCH3 ? 3 : 5);
        return (size_t)size;
    }
    case ZLIB1:
    case ZLIB6: {
        uLongf n = out.size();
        compress2(out.data(), &n, data.data(), data.size(), c == ZLIB1 ? 1 : 6);
        return n;
    }
    case LZ4:
#ifdef ZU_BENCH_LZ4
        return (size_t)LZ4_compress_default(reinterpret_cast<const char *>(data.data()),
                                            reinterpret_cast<char *>(out.data()), (int)data.size(), (int)out.size());
#endif
        break;
    }
    return 0;
}

bytes packbuffer(const bytes &data)
{
    // One buffer size is used whatever the codec. The vector has its full length at once because
    // packwith writes through data() and passes size() as the capacity.
    size_t n = std::max((size_t)zu_crunch_getsize((int)data.size()), (size_t)compressBound(data.size()));
    return bytes(n);
}

// out must already have the exact unpacked size: the decoders take it as their limit, and zlib and
// lz4 must also return that many bytes.
bool unpackwith(codec c, const bytes &packed, bytes &out)
{
    switch (c) {
    case CRUNCH3:
    case CRUNCH5: {
        // The call takes the addresses of both pointers, so it gets local copies.
        uint8_t *s = const_cast<uint8_t *>(packed.data()), *d = out.data();
        return zu_crunch_unpack(&s, &d, (int)out.size(), c == CRUNCH3 ? 3 : 5, (int)packed.size()) == 0;
    }
    case ZLIB1:
    case ZLIB6: {
        uLongf n = out.size();
        return uncompress(out.data(), &n, packed.data(), packed.size()) == Z_OK && n == out.size();
    }
    case LZ4:
#ifdef ZU_BENCH_LZ4
        // Errors come back negative, so this one comparison catches both a failure and a short
        // result.
        return LZ4_decompress_safe(reinterpret_cast<const char *>(packed.data()), reinterpret_cast<char *>(out.data()),
                                   (int)packed.size(), (int)out.size()) == (int)out.size();
#else
        return false;
#endif
    }
    return false;
}

// The packers take their work memory from the engine.
void BM_pack(benchmark::State &state, codec c, int which)
{
    zu_benchengine e(64 << 20, 0);
    const bytes &data = corpora()[which].data;
    bytes out = packbuffer(data);
    size_t packed = 0;
    for (auto _ : state) {
        packed = packwith(c, data, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());
    state.counters["ratio"] = (double)packed / (double)data.size();
}

void BM_unpack(benchmark::State &state, codec c, int which)
{
    zu_benchengine e(64 << 20, 0);
    const bytes &data = corpora()[which].data;
    bytes packed = packbuffer(data), out(data.size());
    // The argument is evaluated first, so packing sees the full buffer; the shrunk size then tells
    // the decoders how much input there is.
    packed.resize(packwith(c, data, packed));
    for (auto _ : state) {
        if (!unpackwith(c, packed, out)) state.SkipWithError("unpacking failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Compared once, outside the timing, to catch a decoder that reports success but gives wrong
    // bytes.
    if (out != data) state.SkipWithError("round trip differs");
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());
    state.counters["ratio"] = (double)packed.size() / (double)data.size();
}

int registerall()
{
    // Indexed by w, which also selects the corpus, so the order must match the push_back calls in
    // corpora().
    static const char *corpusname[] = {"text", "binary", "generated"};
    static const struct {
        codec c;
        const char *name;
    } codecs[] = {{CRUNCH3, "crunch3"},
                  {CRUNCH5, "crunch5"},
                  {ZLIB1, "zlib1"},
                  {ZLIB6, "zlib6"},
#ifdef ZU_BENCH_LZ4
                  {LZ4, "lz4"}
#endif
    };
    for (int w = 0; w < 3; w++)
        for (auto &k : codecs) {
            // Gives names such as crunch_pack/text/zlib6.
            std::string suffix = std::string(corpusname[w]) + "/" + k.name;
            benchmark::RegisterBenchmark(("crunch_pack/" + suffix).c_str(), BM_pack, k.c, w)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("crunch_unpack/" + suffix).c_str(), BM_unpack, k.c, w)
                ->Unit(benchmark::kMillisecond);
        }
    return 0;
}

// Initialising this constant registers the benchmarks before main runs; no corpus is read at that
// point.
const int registered = registerall();

} // namespace
