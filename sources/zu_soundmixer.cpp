// Velkoran Zu software mixer: voices' samples in one arena, mixed block by
// block in integers with volume, panning and an 8.8 rate step.
#include "zu_soundmixer.h"

#include "zu_dsp.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_virtualmem.h"

#include <cstring>

// Adds the 16-bit samples of the playing voices into one buffer of 32-bit sums. After
// zu_soundmixer_init, a voice is allocated, filled through the pointer returned, and played; each
// zu_soundmixer_update then mixes one block and shifts it down. All state is in this global, and a
// voice's flags decide which calls take effect. The cursor is the byte offset the mix reads from,
// while position is an estimate moved on between mixes.
tsoundmixer ptr_tsoundmixer;

namespace {

int32_t clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

tsoundmixervoice *allocated(int voice)
{
    // Every call on an existing voice passes this test, so a bad number or a stopped mixer makes
    // it a no-op.
    if (!ptr_tsoundmixer.started || voice < 0 || voice >= ZU_SOUNDMIXER_NBVOICE) return nullptr;
    tsoundmixervoice *v = &ptr_tsoundmixer.voice[voice];
    return (v->flags & ZU_SOUNDMIXER_ALLOCATED) ? v : nullptr;
}

tsoundmixervoice *playing(int voice)
{
    tsoundmixervoice *v = allocated(voice);
    return v != nullptr && (v->flags & ZU_SOUNDMIXER_PLAYING) ? v : nullptr;
}

int32_t framebytes(const tsoundmixervoice *v) { return v->stereo ? 4 : 2; }

// A cursor the mix can read from: on a frame boundary, inside the last whole
// frame. An odd or mid-frame cursor would read past the block and swap the
// two sides of a stereo voice.
int32_t framecursor(const tsoundmixervoice *v, int64_t pos)
{
    int32_t fb = framebytes(v);
    // A stereo voice of 1002 bytes has 250 whole frames, so last is 249 * 4 = 996: a pos of 999
    // gives 996, and a pos of 7 gives 4.
    int32_t last = (v->size / fb - 1) * fb;
    if (pos <= 0 || last <= 0) return 0;
    if (pos >= last) return last;
    return (int32_t)(pos / fb * fb);
}

// Adds nbframe frames of one voice; the voice's gains are folded into one
// multiply and shift per sample, or skipped for unity.
template <bool unity> void mixvoice(tsoundmixervoice &v, int32_t *out, int32_t nbframe, int32_t outrate)
{
    const int ch = v.stereo ? 2 : 1;
    // Samples of whole frames: a stray odd sample of a stereo voice is never read.
    const int64_t limit = (int64_t)(v.size / (2 * ch)) * ch;
    const int16_t *s = v.samples;
    int64_t u = (int64_t)framecursor(&v, v.cursor) / 2;
    // Panning only lowers the far side. Volume 200 with panning 128 gives left 200 * 127 / 255 =
    // 99 and right 200.
    const int32_t left = v.volume * (255 - (v.panning > 0 ? v.panning : 0)) / 255;
    const int32_t right = v.volume * (255 + (v.panning < 0 ? v.panning : 0)) / 255;
    // 256 is one source frame per output frame. A voice at 22050 into 44100 gets 128, so each
    // frame is used twice; a rate of 0 never advances.
    const int64_t step = v.rate == outrate ? 256 : (int64_t)v.rate * 256 / outrate;
    int64_t fraction = 0;
    for (int32_t f = 0; f < nbframe; f++) {
        // For mono, ch - 1 is 0 and both sides read the same sample.
        int32_t l = s[u], r = s[u + ch - 1];
        if constexpr (unity) {
            out[2 * f] += l;
            out[2 * f + 1] += r;
        } else {
            out[2 * f] += (left * l) >> 8;
            out[2 * f + 1] += (right * r) >> 8;
        }
        // At a step of 384, the first frame moves on by 1 and leaves 128; the next sums to 512 and
        // moves on by 2.
        int64_t t = step + fraction;
        u += ch * (t >> 8);
        fraction = t & 255;
        // ENDED is set on each wrap of a looping voice too. Without LOOP, the voice stops, rewinds
        // and adds nothing more to this block.
        if (u >= limit) {
            v.flags |= ZU_SOUNDMIXER_ENDED;
            if (!(v.flags & ZU_SOUNDMIXER_LOOP)) {
                v.flags &= ~(ZU_SOUNDMIXER_PLAYING | ZU_SOUNDMIXER_PAUSED);
                v.cursor = 0;
                return;
            }
            // The remainder keeps the overshoot, so a loop does not lose time. limit is a multiple
            // of ch, so u stays on a frame start.
            u %= limit;
        }
    }
    v.cursor = (int32_t)(2 * u);
}

} // namespace

int32_t *zu_soundmixer_init(int nbchannel, int soundbuffersize, int soundbufferfreq, int voicebuffersize)
{
    tsoundmixer &m = ptr_tsoundmixer;
    // A second init is refused and changes nothing; zu_soundmixer_reset has to come first.
    if (m.started) return nullptr;
    memset(&m, 0, sizeof m);
    if (soundbuffersize < 1024 || soundbuffersize % 4 != 0 || (nbchannel != 1 && nbchannel != 2) ||
        soundbufferfreq <= 0 || voicebuffersize <= 0)
        return nullptr;
    m.started = 1;
    m.arenasize = voicebuffersize;
    m.arena = static_cast<uint8_t *>(zu_mem_alloc(voicebuffersize));
    // Every piece takes a descriptor, free ones too: 16 voices with free gaps
    // around them need up to 33.
    m.allocator = zu_virtualmem_new(0, (uint32_t)voicebuffersize, 2 * ZU_SOUNDMIXER_NBVOICE + 1);
    m.channels = nbchannel;
    m.rate = soundbufferfreq;
    m.mixingsize = soundbuffersize;
    m.mixingbuffer = static_cast<int32_t *>(zu_mem_clearalloc(soundbuffersize));
    return m.mixingbuffer;
}

void zu_soundmixer_reset(void)
{
    tsoundmixer &m = ptr_tsoundmixer;
    if (!m.started) return;
    m.started = 0;
    zu_virtualmem_free(m.allocator);
    zu_mem_dealloc(m.arena);
    zu_mem_dealloc(m.mixingbuffer);
    // Clears the voices as well, whose sample pointers led into the freed arena.
    memset(&m, 0, sizeof m);
}

void zu_soundmixer_update(void)
{
    tsoundmixer &m = ptr_tsoundmixer;
    if (!m.started) return;
    // The size is in bytes: 4096 gives 1024 values, or 512 left and right pairs.
    const int32_t values = m.mixingsize / 4;
    zu_dsp_fill(m.mixingbuffer, 0, m.mixingsize);
    int mixed = 0;
    for (tsoundmixervoice &v : m.voice) {
        const int32_t on = ZU_SOUNDMIXER_ALLOCATED | ZU_SOUNDMIXER_PLAYING;
        if ((v.flags & (on | ZU_SOUNDMIXER_PAUSED)) != on) continue;
        if (v.position < v.cursor) v.position = v.cursor;
        // Full volume skips the multiply, which would lose a little: 255 * 1000 >> 8 is 996.
        if (v.volume == 255 && v.panning == 0)
            mixvoice<true>(v, m.mixingbuffer, values / 2, m.rate);
        else
            mixvoice<false>(v, m.mixingbuffer, values / 2, m.rate);
        mixed++;
    }
    // Never lowered while the mixer runs, so the overall level does not jump up when voices end.
    if (mixed > m.mostvoices) m.mostvoices = mixed;
    // Headroom for as many voices as ever played together.
    if (m.mostvoices == 0) return;
    // Four voices at -32768 sum to -131072, and >> 2 brings that back to -32768.
    const int shift = m.mostvoices <= 4 ? 2 : m.mostvoices <= 8 ? 3 : 4;
    for (int32_t i = 0; i < values; i++)
        m.mixingbuffer[i] >>= shift;
}

void zu_soundmixer_updateestimation(void)
{
    if (!ptr_tsoundmixer.started) return;
    const int64_t ms = zu_sys_gettimer();
    for (tsoundmixervoice &v : ptr_tsoundmixer.voice) {
        const int32_t on = ZU_SOUNDMIXER_ALLOCATED | ZU_SOUNDMIXER_PLAYING;
        if ((v.flags & (on | ZU_SOUNDMIXER_PAUSED)) != on || v.size <= 0) continue;
        // A timer value of 10 at rate 44100 is 441 frames, or 1764 bytes in stereo. Dividing
        // before the frame size is applied keeps the amount added in whole frames.
        int64_t p = (int64_t)v.position + (int64_t)v.rate * ms / 1000 * framebytes(&v);
        p %= v.size;
        // position can be negative, since zu_soundmixer_changevoicestate stores the caller's
        // estimate as given.
        v.position = (int32_t)(p < 0 ? p + v.size : p);
    }
}

void *zu_soundmixer_allocvoice(int voice, int stereo, int size)
{
    tsoundmixer &m = ptr_tsoundmixer;
    if (!m.started || voice < 0 || voice >= ZU_SOUNDMIXER_NBVOICE || (stereo != 0 && stereo != 1) || size <= 3 ||
        (size & 1) != 0)
        return nullptr;
    tsoundmixervoice &v = m.voice[voice];
    if (v.flags & ZU_SOUNDMIXER_ALLOCATED) return nullptr;
    memset(&v, 0, sizeof v);
    zu_tvirtualmemblock *block = nullptr;
    uint32_t offset = zu_virtualmem_alloc(m.allocator, &block, (uint32_t)size);
    // The block, not the offset, tells of failure, as 0 is a valid offset. The voice stays
    // unallocated.
    if (block == nullptr) return nullptr;
    v.flags = ZU_SOUNDMIXER_ALLOCATED;
    v.stereo = stereo;
    v.size = size;
    v.block = block;
    // The arena is not cleared, so the caller must write the samples before playing.
    v.samples = reinterpret_cast<int16_t *>(m.arena + offset);
    return v.samples;
}

void zu_soundmixer_freevoice(int voice)
{
    tsoundmixervoice *v = allocated(voice);
    if (v == nullptr) return;
    zu_virtualmem_dealloc(ptr_tsoundmixer.allocator, v->block);
    memset(v, 0, sizeof *v);
}

int zu_soundmixer_findfreevoice(void)
{
    if (!ptr_tsoundmixer.started) return -1;
    // Reserves nothing: the same number comes back until zu_soundmixer_allocvoice takes it.
    for (int i = 0; i < ZU_SOUNDMIXER_NBVOICE; i++)
        if (!(ptr_tsoundmixer.voice[i].flags & ZU_SOUNDMIXER_ALLOCATED)) return i;
    return -1;
}

void zu_soundmixer_playvoice(int voice, int pos, int freq, int vol, int pan, int flag)
{
    tsoundmixervoice *v = allocated(voice);
    // A playing voice, paused or not, must be stopped before it can be played again.
    if (v == nullptr || (v->flags & ZU_SOUNDMIXER_PLAYING)) return;
    v->flags = (v->flags & ~(ZU_SOUNDMIXER_PAUSED | ZU_SOUNDMIXER_LOOP | ZU_SOUNDMIXER_ENDED)) | ZU_SOUNDMIXER_PLAYING |
               (flag & ZU_SOUNDMIXER_LOOP);
    v->cursor = v->position = framecursor(v, pos);
    v->rate = freq > 0 ? freq : 0;
    v->volume = clamp(vol, 0, 255);
    v->panning = clamp(pan, -255, 255);
}

void zu_soundmixer_stopvoice(int voice)
{
    // The voice stays allocated with its samples, so it can be played again without being
    // refilled.
    tsoundmixervoice *v = playing(voice);
    if (v != nullptr)
        v->flags &= ~(ZU_SOUNDMIXER_PLAYING | ZU_SOUNDMIXER_PAUSED | ZU_SOUNDMIXER_LOOP | ZU_SOUNDMIXER_ENDED);
}

void zu_soundmixer_pausevoice(int voice)
{
    tsoundmixervoice *v = playing(voice);
    // PLAYING stays set, so the update skips the voice but its cursor is kept for the resume.
    if (v != nullptr) v->flags |= ZU_SOUNDMIXER_PAUSED;
}

void zu_soundmixer_resumevoice(int voice)
{
    tsoundmixervoice *v = playing(voice);
    if (v != nullptr) v->flags &= ~ZU_SOUNDMIXER_PAUSED;
}

void zu_soundmixer_getvoicestate(int voice, int *pos, int *estimatedpos, int *freq, int *vol, int *pan, int *flag)
{
    static const tsoundmixervoice none = {};
    const tsoundmixervoice *v = allocated(voice);
    // A voice that is not allocated reads as all zeros. flag tells the two apart, since an
    // allocated voice has its ALLOCATED bit set.
    if (v == nullptr) v = &none;
    if (pos != nullptr) *pos = v->cursor;
    if (estimatedpos != nullptr) *estimatedpos = v->position;
    if (freq != nullptr) *freq = v->rate;
    if (vol != nullptr) *vol = v->volume;
    if (pan != nullptr) *pan = v->panning;
    if (flag != nullptr) *flag = v->flags;
}

void zu_soundmixer_changevoicestate(int voice, int pos, int estimatedpos, int freq, int vol, int pan, int flag)
{
    tsoundmixervoice *v = playing(voice);
    if (v == nullptr) return;
    // PAUSED is left alone, so a paused voice can be changed without starting again.
    v->flags = (v->flags & ~(ZU_SOUNDMIXER_LOOP | ZU_SOUNDMIXER_ENDED)) | (flag & ZU_SOUNDMIXER_LOOP);
    // Outside the data, both values snap to the first or last frame. Inside it, the caller's
    // estimate is kept, and the next update raises it if it lies behind the cursor.
    if (pos >= v->size || pos < 0) {
        v->cursor = v->position = framecursor(v, pos);
    } else {
        v->cursor = framecursor(v, pos);
        v->position = estimatedpos;
    }
    v->rate = freq > 0 ? freq : 0;
    v->volume = clamp(vol, 0, 255);
    v->panning = clamp(pan, -255, 255);
}
