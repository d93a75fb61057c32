// Sounds: 16 voices mixed for one second of output by the engine's mixer,
// by a plain reference loop and by SDL's own mix; the codecs' levels 1 to 5
// decoding and encoding the same samples as libsndfile's IMA ADPCM in memory.
#include <benchmark/benchmark.h>

#include "zu_bench.h"
#include "zu_driver.h"
#include "zu_lowmem.h"
#include "zu_sound.h"
#include "zu_soundmixer.h"
#include "../platform/zu_platform.h"

#include <sndfile.h>

#include <cstring>
#include <vector>

namespace {

constexpr int RATE = 11025;
constexpr int NBVOICE = 16;
// The 777 extra frames let the first update read frames 0 to 11024 of a voice without wrapping, so
// the check in BM_SoundMix16VoicesEngine can index the source samples directly; the second update
// wraps after those 777 frames.
constexpr int VOICEFRAMES = RATE + 777; // longer than the mix: voices loop at different places

// Stereo frames of voice v: a different saw per voice and channel.
std::vector<int16_t> voicesamples(int v)
{
    // Left and right samples interleave, so frame i sits at 2 * i and 2 * i + 1. The left saw
    // spans -16000 to 15992 and the right -12000 to 11992, so neither cast to 16 bits loses
    // anything.
    std::vector<int16_t> s(2 * (size_t)VOICEFRAMES);
    for (int i = 0; i < VOICEFRAMES; i++) {
        s[2 * i] = (int16_t)((i * (37 + v) % 4000 - 2000) * 8);
        s[2 * i + 1] = (int16_t)((i * (53 + 3 * v) % 3000 - 1500) * 8);
    }
    return s;
}

// Runs from 120 for voice 0 to 240 for voice 15, which keeps it within the 255 scale that the gain
// formulas divide by.
int voicevolume(int v) { return 120 + 8 * v; }
// Runs from -240 for voice 0 (mostly left) through 0 for voice 8 to 210 for voice 15 (mostly
// right), so both signs of the gain formula are exercised.
int voicepanning(int v) { return (v - 8) * 30; }

// The engine's mixer with 16 looping stereo voices; one update mixes one
// second. Checked first against the reference loop's sums.
void BM_SoundMix16VoicesEngine(benchmark::State &state)
{
    zu_benchengine e(0x800000);
    zu_driver_soundreset();
    // RATE * 8 is the byte size of one second of stereo 32-bit sums, the part of out that the
    // check reads. The last argument covers 16 voices at 4 bytes a frame, plus 65536 bytes to
    // spare.
    int32_t *out = zu_soundmixer_init(2, RATE * 8, RATE, NBVOICE * VOICEFRAMES * 4 + 65536);
    if (out == nullptr) {
        state.SkipWithError("mixer did not start");
        return;
    }
    std::vector<std::vector<int16_t>> voices;
    for (int v = 0; v < NBVOICE; v++) {
        voices.push_back(voicesamples(v));
        void *p = zu_soundmixer_allocvoice(v, 1, VOICEFRAMES * 4);
        memcpy(p, voices.back().data(), (size_t)VOICEFRAMES * 4);
        zu_soundmixer_playvoice(v, 0, RATE, voicevolume(v), voicepanning(v), ZU_SOUNDMIXER_LOOP);
    }
    // This untimed update mixes the voices from their first frame, the only point at which out
    // lines up with the sums below. Later updates carry on from where the voices stopped, so the
    // check has to come before the timed loop.
    zu_soundmixer_update();
    bool same = true;
    for (int f = 0; f < RATE && same; f++) {
        int32_t l = 0, r = 0;
        for (int v = 0; v < NBVOICE; v++) {
            int vol = voicevolume(v), pan = voicepanning(v);
            // Panning only lowers the side it moves away from. Voice 15 (volume 240, pan 210) gets
            // gl = 240 * 45 / 255 = 42 and gr = 240; voice 0 (volume 120, pan -240) gets gl = 120
            // and gr = 120 * 15 / 255 = 7.
            int gl = vol * (255 - (pan > 0 ? pan : 0)) / 255, gr = vol * (255 + (pan < 0 ? pan : 0)) / 255;
            // The shift is applied per voice before adding, because shifting the total instead
            // would round differently and break the exact comparison.
            l += (gl * voices[v][2 * f]) >> 8;
            r += (gr * voices[v][2 * f + 1]) >> 8;
        }
        // No clamp is needed here: the volumes add up to 2880, so a sum stays near 2880 * 16000 /
        // 256 = 180000 at most, about 11250 after the shift by 4. Louder voices could pass 16 bits
        // and would need one.
        same = out[2 * f] == l >> 4 && out[2 * f + 1] == r >> 4;
    }
    // Taken after the setup and the first update, so that only ids handed out during the timed
    // updates count as allocations.
    const int32_t allocations = ptr_tlowmem.nextid;
    for (auto _ : state) {
        zu_soundmixer_update();
        benchmark::DoNotOptimize(out[0]);
    }
    // Both failures are reported after the loop, and a wrong mix takes precedence over an
    // allocation.
    if (!same)
        state.SkipWithError("the mix differs from the reference sums");
    else if (ptr_tlowmem.nextid != allocations)
        state.SkipWithError("the tick allocated");
    // One iteration mixes one second of sound, so iterations per second is the multiple of real
    // time: 500 microseconds an update would show as 2000.
    state.counters["x realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    zu_soundmixer_reset();
}
BENCHMARK(BM_SoundMix16VoicesEngine)->Unit(benchmark::kMicrosecond);

// The plain loop: each voice's samples times its gains added into 32-bit
// sums, then shifted and clamped into 16-bit output.
void BM_SoundMix16VoicesReferenceLoop(benchmark::State &state)
{
    std::vector<std::vector<int16_t>> voices;
    for (int v = 0; v < NBVOICE; v++)
        voices.push_back(voicesamples(v));
    // The sums need 32 bits since 16 voices together can reach about 180000, far beyond a 16-bit
    // sample.
    std::vector<int32_t> sum(2 * (size_t)RATE);
    std::vector<int16_t> out(2 * (size_t)RATE);
    for (auto _ : state) {
        // Voices are added on top of what is there, so without this clearing each pass would pile
        // onto the one before.
        std::fill(sum.begin(), sum.end(), 0);
        for (int v = 0; v < NBVOICE; v++) {
            int vol = voicevolume(v), pan = voicepanning(v);
            // Same gain formula as in the engine check; the two must change together, or the loops
            // no longer do the same work.
            int gl = vol * (255 - (pan > 0 ? pan : 0)) / 255, gr = vol * (255 + (pan < 0 ? pan : 0)) / 255;
            const int16_t *s = voices[v].data();
            for (int f = 0; f < RATE; f++) {
                sum[2 * f] += (gl * s[2 * f]) >> 8;
                sum[2 * f + 1] += (gr * s[2 * f + 1]) >> 8;
            }
        }
        for (size_t i = 0; i < sum.size(); i++) {
            int32_t x = sum[i] >> 4;
            out[i] = (int16_t)(x < -32768 ? -32768 : x > 32767 ? 32767 : x);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoundMix16VoicesReferenceLoop)->Unit(benchmark::kMicrosecond);

// SDL_MixAudioFormat of the same 16 stereo voices at the same volumes (SDL
// has no panning) into one second of 16-bit output.
void BM_SoundMix16VoicesSdl(benchmark::State &state)
{
    std::vector<std::vector<int16_t>> voices;
    for (int v = 0; v < NBVOICE; v++)
        voices.push_back(voicesamples(v));
    std::vector<int16_t> out(2 * (size_t)RATE);
    for (auto _ : state) {
        // Mixing adds to the destination, so it has to start from silence on every pass.
        std::fill(out.begin(), out.end(), 0);
        for (int v = 0; v < NBVOICE; v++)
            zu_platform_benchmixaudio(out.data(), voices[v].data(), RATE * 4, voicevolume(v) * 128 / 255);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoundMix16VoicesSdl)->Unit(benchmark::kMicrosecond);

// --- Codecs -------------------------------------------------------------------------

constexpr int CODECFRAMES = 10 * RATE; // ten seconds of mono

// A saw with a small scrambled offset of -306 to 306 added, staying within -12306 to 12300. The
// product i * 7919 reaches about 873 million and fits an int; beyond roughly 271,000 frames it
// would overflow.
std::vector<int16_t> codecsamples()
{
    std::vector<int16_t> s((size_t)CODECFRAMES);
    for (int i = 0; i < CODECFRAMES; i++)
        s[i] = (int16_t)((i * 37 % 4000 - 2000) * 6 + (i * 7919 % 613) - 306);
    return s;
}

using crunchfn = void (*)(const int16_t *, uint8_t *, int, int *);
using decrunchfn = void (*)(const uint8_t **, int16_t **, int, int, int);
// Both tables are indexed by level - 1 and must keep the same order. The DenseRange(1, 5)
// registrations rely on there being exactly five entries.
const crunchfn crunchers[] = {zu_sound_crunch1, zu_sound_crunch2, zu_sound_crunch3, zu_sound_crunch4, zu_sound_crunch5};
const decrunchfn decrunchers[] = {zu_sound_decrunch1, zu_sound_decrunch2, zu_sound_decrunch3, zu_sound_decrunch4,
                                  zu_sound_decrunch5};

std::vector<uint8_t> encode(int level, const std::vector<int16_t> &s)
{
    std::vector<uint8_t> codes((size_t)zu_sound_crunchcodesize(level, 0, CODECFRAMES) + 16);
    // count goes in as the byte size of the samples and comes back as the number of code bytes, to
    // which the buffer is then cut. The decoder is later given that size.
    int count = CODECFRAMES * 2;
    crunchers[level - 1](s.data(), codes.data(), 0, &count);
    codes.resize((size_t)count);
    return codes;
}

void BM_SoundDecode(benchmark::State &state)
{
    const int level = (int)state.range(0);
    // Encoding happens before the loop, so only decoding is timed.
    std::vector<uint8_t> codes = encode(level, codecsamples());
    std::vector<int16_t> out((size_t)CODECFRAMES);
    for (auto _ : state) {
        // The decoder receives the addresses of these pointers and may move them, so each pass
        // sets them back to the start of both buffers.
        const uint8_t *c = codes.data();
        int16_t *o = out.data();
        decrunchers[level - 1](&c, &o, 0, CODECFRAMES * 2, (int)codes.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * CODECFRAMES);
}
BENCHMARK(BM_SoundDecode)->DenseRange(1, 5)->ArgName("level")->Unit(benchmark::kMicrosecond);

void BM_SoundEncode(benchmark::State &state)
{
    const int level = (int)state.range(0);
    std::vector<int16_t> s = codecsamples();
    std::vector<uint8_t> codes((size_t)zu_sound_crunchcodesize(level, 0, CODECFRAMES) + 16);
    for (auto _ : state) {
        // The encoder overwrites count with its output size, so it must be reset on each pass or
        // the next one would encode a different amount.
        int count = CODECFRAMES * 2;
        crunchers[level - 1](s.data(), codes.data(), 0, &count);
        benchmark::DoNotOptimize(codes.data());
    }
    state.SetItemsProcessed(state.iterations() * CODECFRAMES);
}
BENCHMARK(BM_SoundEncode)->DenseRange(1, 5)->ArgName("level")->Unit(benchmark::kMicrosecond);

// A growable file in memory for libsndfile.
struct memfile {
    std::vector<uint8_t> bytes;
    // Shared by reads and writes. A seek may leave it beyond the end of bytes.
    sf_count_t pos = 0;
};

sf_count_t mfsize(void *u) { return (sf_count_t) static_cast<memfile *>(u)->bytes.size(); }
sf_count_t mfseek(sf_count_t offset, int whence, void *u)
{
    memfile *m = static_cast<memfile *>(u);
    // Any whence other than SEEK_SET and SEEK_CUR counts from the end.
    m->pos = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->pos + offset : (sf_count_t)m->bytes.size() + offset;
    return m->pos;
}
sf_count_t mfread(void *p, sf_count_t n, void *u)
{
    memfile *m = static_cast<memfile *>(u);
    sf_count_t left = (sf_count_t)m->bytes.size() - m->pos;
    // Cuts the read to what remains: with 100 bytes and pos 90, a request for 20 gives 10. At or
    // past the end it gives 0, which tells libsndfile the file has ended.
    if (n > left) n = left > 0 ? left : 0;
    memcpy(p, m->bytes.data() + m->pos, (size_t)n);
    m->pos += n;
    return n;
}
sf_count_t mfwrite(const void *p, sf_count_t n, void *u)
{
    memfile *m = static_cast<memfile *>(u);
    // Grows only when the write passes the end, so libsndfile can seek back and rewrite the header
    // without losing the data after it.
    if ((size_t)(m->pos + n) > m->bytes.size()) m->bytes.resize((size_t)(m->pos + n));
    memcpy(m->bytes.data() + m->pos, p, (size_t)n);
    m->pos += n;
    return n;
}
sf_count_t mftell(void *u) { return static_cast<memfile *>(u)->pos; }
// The order is fixed by SF_VIRTUAL_IO: length, seek, read, write, tell. The memfile itself arrives
// as the last argument of sf_open_virtual.
SF_VIRTUAL_IO memio = {mfsize, mfseek, mfread, mfwrite, mftell};

// Writes the samples as an IMA ADPCM WAV into m; false on failure.
bool sndfileencode(memfile &m, const std::vector<int16_t> &s)
{
    // clear keeps the vector's capacity, so repeated encodes into the same memfile reuse its
    // memory.
    m.bytes.clear();
    m.pos = 0;
    SF_INFO info = {};
    info.samplerate = RATE;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM;
    SNDFILE *f = sf_open_virtual(&memio, SFM_WRITE, &info, &m);
    if (f == nullptr) return false;
    bool ok = sf_write_short(f, s.data(), (sf_count_t)s.size()) == (sf_count_t)s.size();
    // sf_close stands first so that it runs even after a short write; it also finishes the file,
    // so its result counts towards success.
    return sf_close(f) == 0 && ok;
}

void BM_SndfileImaDecode(benchmark::State &state)
{
    memfile m;
    if (!sndfileencode(m, codecsamples())) {
        state.SkipWithError("libsndfile could not write IMA ADPCM");
        return;
    }
    std::vector<int16_t> out((size_t)CODECFRAMES);
    for (auto _ : state) {
        // The previous pass left the position at its last read. Opening, header parsing and
        // closing are all part of the timed work here.
        m.pos = 0;
        SF_INFO info = {};
        SNDFILE *f = sf_open_virtual(&memio, SFM_READ, &info, &m);
        // A failed open counts as zero frames and so ends in the same error as a short read.
        sf_count_t n = f != nullptr ? sf_read_short(f, out.data(), CODECFRAMES) : 0;
        if (f != nullptr) sf_close(f);
        if (n != CODECFRAMES) {
            state.SkipWithError("libsndfile read short");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * CODECFRAMES);
}
BENCHMARK(BM_SndfileImaDecode)->Unit(benchmark::kMicrosecond);

void BM_SndfileImaEncode(benchmark::State &state)
{
    std::vector<int16_t> s = codecsamples();
    memfile m;
    // IMA ADPCM takes about half a byte per sample, so one byte per sample is ample and the vector
    // need not grow while being timed.
    m.bytes.reserve((size_t)CODECFRAMES);
    for (auto _ : state)
        if (!sndfileencode(m, s)) {
            state.SkipWithError("libsndfile could not write IMA ADPCM");
            break;
        }
    state.SetItemsProcessed(state.iterations() * CODECFRAMES);
}
BENCHMARK(BM_SndfileImaEncode)->Unit(benchmark::kMicrosecond);

} // namespace
