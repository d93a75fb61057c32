// Velkoran Zu sounds: reading and changing sample values. Every operation
// brings the sound to level 0 first.
#include "zu_mem.h"
#include "zu_sound.h"
#include "zu_sound_math.h"

#include <cstdlib>
#include <cstring>

namespace {

// Largest sample block in bytes. Insert, append and convert add up the new size in 64 bits and
// compare it with this before it is narrowed to the 32-bit size field.
const int64_t maxsize = 0x7FFFFFF0;

// Needed before each cast to int16_t, which would otherwise wrap: 40000 would turn into -25536
// instead of 32767.
int32_t clamp16(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

// The sound at level 0 with n frames of c channels; false for a null one.
bool plain(zu_tsound *s, int32_t *n, int *c)
{
    if (s == nullptr) return false;
    zu_sound_crunch(s, 0);
    // The crunch may leave the sound at another level, and then buffer can't be read as 16-bit
    // frames. n and c are written only when the result is true, so callers must test it first.
    if (s->level != 0) return false;
    *n = zu_sound_getnbsample(s);
    *c = s->stereo + 1;
    return true;
}

// A mono sound gives its one sample for either channel, so callers can read a left and right pair
// from any sound. Frame 3, right, of a stereo sound is index 7. The index isn't checked here;
// callers keep i within 0 to n - 1.
int32_t get(const zu_tsound *s, int32_t i, int ch) { return s->buffer[i * (s->stereo + 1) + (s->stereo ? ch : 0)]; }

// Replaces bytes [at, at + removed) of the sample block with added bytes of
// source (zeros when null).
void splice(zu_tsound *s, int64_t at, int64_t removed, const void *source, int64_t added)
{
    // Offsets are in bytes. Inserting 2 mono frames at frame 3 of 10 means at 6, removed 0, added
    // 4: the size goes from 20 to 24, bytes 0 to 5 stay, and the last 14 move from offset 6 to
    // offset 10.
    int64_t size = (int64_t)s->size - removed + added;
    // The gap for a null source is never written, so it relies on the block coming back cleared.
    // An empty result still gets a one-byte block.
    int16_t *block = static_cast<int16_t *>(zu_mem_clearalloc(size > 0 ? (int)size : 1));
    uint8_t *dst = reinterpret_cast<uint8_t *>(block);
    const uint8_t *old = reinterpret_cast<const uint8_t *>(s->buffer);
    if (at > 0) memcpy(dst, old, at);
    if (source != nullptr && added > 0) memcpy(dst + at, source, added);
    if (s->size - at - removed > 0) memcpy(dst + at + added, old + at + removed, s->size - at - removed);
    // Freed only after all the copies, because source may be this very block when a sound is
    // appended to itself.
    zu_mem_dealloc(s->buffer);
    s->buffer = block;
    s->size = (int32_t)size;
    s->crunchsize = s->size;
}

// Adds the wave to the samples already there, working from the last frame back to the first, with
// the same value on both channels.
void tone(zu_tsound *s, float freq, int volume, bool square)
{
    int32_t n;
    int c;
    if (!plain(s, &n, &c) || n <= 0) return;
    // Phase counts 8192 units to a turn. A 1000 Hz tone in an 8000 Hz sound steps by 1024, so one
    // cycle takes 8 frames.
    float step = freq * 8192.0f / (float)s->freq;
    float phase = 0.0f;
    for (int32_t i = n - 1; i >= 0; i--) {
        float v = zu_sound_sin(zu_sound_angle(phase));
        int32_t add = square ? (v < 0 ? volume : -volume) : zu_sound_float2int((float)volume * v);
        for (int ch = 0; ch < c; ch++)
            s->buffer[i * c + ch] = (int16_t)clamp16(s->buffer[i * c + ch] + add);
        // Kept within one turn so long tones keep their pitch.
        phase += step;
        // Takes off whole turns at once, even if one step is longer than a turn: 9000 becomes 808.
        if (phase >= 8192.0f || phase < 0.0f) phase -= 8192.0f * (float)(int32_t)(phase / 8192.0f);
        // The cast above truncates toward zero, so a negative phase stays negative and needs one
        // more turn: -100 becomes 8092.
        if (phase < 0.0f) phase += 8192.0f;
    }
}

// In place, frames from 0 upward, the earlier neighbours already filtered.
void smooth(zu_tsound *s, const int *weights, int reach)
{
    // weights holds 2 * reach + 1 values that must add up to 16, matching the shift by 4 below, or
    // the filter would change the volume.
    int32_t n;
    int c;
    if (!plain(s, &n, &c)) return;
    for (int ch = 0; ch < c; ch++)
        for (int32_t i = 0; i < n; i++) {
            int32_t sum = 0;
            for (int k = -reach; k <= reach; k++) {
                int32_t j = i + k;
                // Neighbours outside the sound count as zero, so the ends fade a little: with
                // weights 1 3 8 3 1, a steady 1000 gives 12000 >> 4 = 750 at frame 0.
                if (j >= 0 && j < n) sum += weights[k + reach] * s->buffer[j * c + ch];
            }
            s->buffer[i * c + ch] = (int16_t)clamp16(sum >> 4);
        }
}

} // namespace

// A null sound or a position outside it reads as 0 on both sides, and either output pointer may be
// null. The waveform and oscilloscope drawing depend on reads past the end giving 0.
int zu_sound_getsample(zu_tsound *sound, int possample, int *left, int *right)
{
    int l = 0, r = 0;
    int32_t n;
    int c;
    if (plain(sound, &n, &c) && possample >= 0 && possample < n) {
        l = get(sound, possample, 0);
        r = get(sound, possample, 1);
    }
    if (left != nullptr) *left = l;
    if (right != nullptr) *right = r;
    return 0;
}

int zu_sound_setsample(zu_tsound *sound, int possample, int left, int right)
{
    int32_t n;
    int c;
    if (!plain(sound, &n, &c) || possample < 0 || possample >= n) return 0;
    if (sound->stereo) {
        sound->buffer[possample * 2] = (int16_t)clamp16(left);
        sound->buffer[possample * 2 + 1] = (int16_t)clamp16(right);
    } else {
        // Mono keeps the mean of the two sides, so 100 and 200 store 150, and passing the same
        // value twice stores it unchanged.
        sound->buffer[possample] = (int16_t)((clamp16(left) + clamp16(right)) >> 1);
    }
    return 0;
}

int zu_sound_insertsample(zu_tsound *sound, int nbsample, int possample)
{
    int32_t n;
    int c;
    // A position equal to n is allowed and adds the silence at the end. Bad arguments leave the
    // sound as it is and return 0; -1 is kept for a result that would be too large.
    if (!plain(sound, &n, &c) || nbsample < 1 || possample < 0 || possample > n) return 0;
    int64_t added = (int64_t)nbsample * 2 * c;
    if (sound->size + added > maxsize) return -1;
    splice(sound, (int64_t)possample * 2 * c, 0, nullptr, added);
    return 0;
}

int zu_sound_deletesample(zu_tsound *sound, int nbsample, int possample)
{
    int32_t n;
    int c;
    if (!plain(sound, &n, &c) || nbsample < 1 || possample < 0 || possample > n) return 0;
    // A range that runs past the end is refused, not shortened: with 10 frames, deleting 3 from
    // position 8 does nothing.
    if ((int64_t)possample + nbsample > n) return 0;
    splice(sound, (int64_t)possample * 2 * c, (int64_t)nbsample * 2 * c, nullptr, 0);
    return 0;
}

int zu_sound_clear(zu_tsound *sound)
{
    int32_t n;
    int c;
    if (plain(sound, &n, &c) && sound->size > 0) memset(sound->buffer, 0, sound->size);
    return 0;
}

int zu_sound_generatesinus(zu_tsound *sound, float freq, int volume)
{
    tone(sound, freq, volume, false);
    return 0;
}

int zu_sound_generatesquare(zu_tsound *sound, float freq, int volume)
{
    tone(sound, freq, volume, true);
    return 0;
}

int zu_sound_copysound(zu_tsound *sound, int samplepos, zu_tsound *source)
{
    int32_t n, m;
    int c, d;
    if (!plain(sound, &n, &c) || !plain(source, &m, &d)) return 0;
    for (int32_t i = 0; i < m; i++) {
        // Added in 64 bits so that a large samplepos can't overflow. A negative one skips the
        // start of the source: at -5, source frame 5 lands on frame 0. The sound never grows.
        int64_t at = (int64_t)samplepos + i;
        if (at < 0 || at >= n) continue;
        zu_sound_setsample(sound, (int)at, get(source, i, 0), get(source, i, 1));
    }
    return 0;
}

int zu_sound_appendsound(zu_tsound *sound, zu_tsound *source, int possample)
{
    int32_t n, m;
    int c, d;
    if (!plain(sound, &n, &c) || !plain(source, &m, &d) || possample < 0 || possample > n) return 0;
    if ((int64_t)sound->size + source->size > maxsize) return -1;
    // Despite the name, the source goes in at possample and later frames move back; only possample
    // equal to n puts it at the end.
    splice(sound, (int64_t)possample * 2 * c, 0, source->buffer, source->size);
    return 0;
}

int zu_sound_changevolume(zu_tsound *sound, float factor)
{
    int32_t n;
    int c;
    if (!plain(sound, &n, &c)) return 0;
    for (int32_t i = 0; i < n * c; i++)
        sound->buffer[i] = (int16_t)clamp16(zu_sound_float2int((float)sound->buffer[i] * factor));
    return 0;
}

int zu_sound_mixsound(zu_tsound *sound, zu_tsound *source)
{
    int32_t n, m;
    int c, d;
    if (!plain(sound, &n, &c) || !plain(source, &m, &d)) return 0;
    // Mixes over the shorter of the two lengths and keeps the sound's own. A mono source goes to
    // both channels, while a mono sound takes just the left side of a stereo source.
    for (int32_t i = 0; i < n && i < m; i++)
        for (int ch = 0; ch < c; ch++)
            sound->buffer[i * c + ch] = (int16_t)clamp16(sound->buffer[i * c + ch] + get(source, i, ch));
    return 0;
}

int zu_sound_normalize(zu_tsound *sound, int level)
{
    int32_t n;
    int c;
    if (!plain(sound, &n, &c)) return 0;
    // level is the value the loudest sample is scaled to. Above 32767 the loudest parts are
    // clipped by the clamp below. With a peak of 8000 and level 32767, a sample of 4000 becomes
    // 16383.
    level = level < 0 ? 0 : level > 65535 ? 65535 : level;
    int32_t peak = 0;
    for (int32_t i = 0; i < n * c; i++)
        if (std::abs((int32_t)sound->buffer[i]) > peak) peak = std::abs((int32_t)sound->buffer[i]);
    // Silence has nothing to scale, and a zero peak would divide by zero.
    if (peak == 0) return 0;
    for (int32_t i = 0; i < n * c; i++)
        sound->buffer[i] = (int16_t)clamp16((int32_t)((int64_t)level * sound->buffer[i] / peak));
    return 0;
}

int zu_sound_smooth(zu_tsound *sound)
{
    static const int weights[5] = {1, 3, 8, 3, 1};
    smooth(sound, weights, 2);
    return 0;
}

int zu_sound_smoothmore(zu_tsound *sound)
{
    static const int weights[9] = {1, 1, 2, 2, 4, 2, 2, 1, 1};
    smooth(sound, weights, 4);
    return 0;
}

int zu_sound_removesilence(zu_tsound *sound)
{
    int32_t n;
    int c;
    if (!plain(sound, &n, &c)) return 0;
    // A frame is silent when both sides are within 2048 of zero, a sixteenth of full scale.
    auto silent = [&](int32_t i) {
        int32_t l = get(sound, i, 0), r = get(sound, i, 1);
        return l >= -2048 && l <= 2048 && r >= -2048 && r <= 2048;
    };
    int32_t i = 0, j = 0;
    while (i < n && silent(i))
        i++;
    while (j < n && silent(n - 1 - j))
        j++;
    // A single loud frame stops both counts, so i + j is below n unless the whole sound is silent;
    // then both reach n and all frames are deleted below.
    if (i + j < n) {
        // The tail goes first, while n - j is still a correct position; removing the start first
        // would shift it.
        if (j > 0) zu_sound_deletesample(sound, j, n - j);
        if (i > 0) zu_sound_deletesample(sound, i, 0);
    } else if (n > 0) {
        zu_sound_deletesample(sound, n, 0);
    }
    return 0;
}

int zu_sound_convert(zu_tsound *sound, int freq, int stereo)
{
    int32_t n;
    int c;
    if (!plain(sound, &n, &c)) return 0;
    stereo = stereo < 0 ? 0 : stereo > 1 ? 1 : stereo;
    freq = freq < 1 ? 1 : freq;
    if (freq == sound->freq && stereo == sound->stereo) return 0;
    // The length follows the ratio of the rates: 1000 frames at 22050 Hz become 500 at 11025 Hz.
    int32_t frames = zu_sound_float2int((float)n * (float)freq / (float)sound->freq);
    if ((int64_t)frames * 2 * (stereo + 1) > maxsize) return -1;
    zu_tsound *out = zu_sound_create(sound->name, freq, stereo, frames);
    if (out == nullptr) return -1;
    if (freq == sound->freq) {
        for (int32_t k = 0; k < frames && k < n; k++)
            zu_sound_setsample(out, k, get(sound, k, 0), get(sound, k, 1));
    } else {
        // Smoothing before the rate drops softens high tones that the lower rate can't hold. A
        // drop to half or less gets a second pass: 44100 to 22050 is smoothed twice, 44100 to
        // 32000 once.
        if (freq < sound->freq) zu_sound_smooth(sound);
        if (freq < sound->freq && (sound->freq >> 1) >= freq) zu_sound_smooth(sound);
        float step = (float)sound->freq / (float)freq;
        float position = 0.0f;
        for (int32_t k = 0; k < frames; k++) {
            // Picks one source frame per output frame without blending: halving the rate steps by
            // 2, doubling it steps by 0.5 and repeats frames. Rounding can reach n, hence the
            // check below.
            int32_t i = zu_sound_float2int(position);
            if (i >= 0 && i < n) zu_sound_setsample(out, k, get(sound, i, 0), get(sound, i, 1));
            position += step;
        }
    }
    // The result is moved into the caller's struct, so pointers to the sound stay valid while its
    // old block goes.
    zu_mem_dealloc(sound->buffer);
    memcpy(sound->name, out->name, sizeof sound->name);
    sound->freq = out->freq;
    sound->stereo = out->stereo;
    sound->size = out->size;
    sound->buffer = out->buffer;
    sound->level = 0;
    sound->crunchsize = out->size;
    // The block now belongs to sound, so out must let go of it before it is freed.
    out->buffer = nullptr;
    zu_sound_free(out);
    return 0;
}
