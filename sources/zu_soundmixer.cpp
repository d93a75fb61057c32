// Velkoran Zu software mixer: voices' samples in one arena, mixed block by
// block with volume, panning and rate conversion.
#include "zu_soundmixer.h"

#include "zu_dsp.h"
#include "zu_mem.h"
#include "zu_sys.h"

#include <cstring>

tsoundmixer ptr_tsoundmixer;

namespace {

// Rates above this are no sound anyone plays; the bound keeps the frame
// step and the cursor far from overflow.
const int32_t MAXRATE = 0x400000;

int32_t clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

tsoundmixervoice *allocated(int voice)
{
    if (!ptr_tsoundmixer.started || voice < 0 || voice >= ZU_SOUNDMIXER_NBVOICE) return nullptr;
    tsoundmixervoice *v = &ptr_tsoundmixer.voice[voice];
    return (v->flags & ZU_SOUNDMIXER_ALLOCATED) ? v : nullptr;
}

int32_t framesof(const tsoundmixervoice *v) { return v->size / (v->stereo ? 4 : 2); }

// First fit in the arena, 4-byte aligned: the lowest offset where size
// bytes overlap no allocated voice. -1 when nothing fits.
int32_t findspace(int32_t size)
{
    const tsoundmixer &m = ptr_tsoundmixer;
    int32_t need = (size + 3) & ~3;
    int32_t best = -1;
    for (int c = -1; c < ZU_SOUNDMIXER_NBVOICE; c++) {
        int32_t start = 0;
        if (c >= 0) {
            const tsoundmixervoice &v = m.voice[c];
            if (!(v.flags & ZU_SOUNDMIXER_ALLOCATED)) continue;
            start = v.offset + ((v.size + 3) & ~3);
        }
        if (start > m.arenasize - need || (best >= 0 && start >= best)) continue;
        bool free = true;
        for (const tsoundmixervoice &v : m.voice) {
            if (!(v.flags & ZU_SOUNDMIXER_ALLOCATED)) continue;
            int32_t end = v.offset + ((v.size + 3) & ~3);
            if (start < end && v.offset < start + need) {
                free = false;
                break;
            }
        }
        if (free) best = start;
    }
    return best;
}

void stopvoice(tsoundmixervoice *v) { v->flags &= ~(ZU_SOUNDMIXER_PLAYING | ZU_SOUNDMIXER_PAUSED); }

// At or past the end: back to the start of a looping voice, else it stops.
// True while the voice plays on.
bool wrap(tsoundmixervoice *v, int32_t frames)
{
    if (v->cursor < frames) return true;
    if ((v->flags & ZU_SOUNDMIXER_LOOP) && frames > 0) {
        v->cursor %= frames;
        return true;
    }
    stopvoice(v);
    return false;
}

void mixvoice(tsoundmixervoice *v, int32_t *out, int32_t nbframe)
{
    int32_t frames = framesof(v);
    if (!wrap(v, frames)) return;
    const int64_t full = 255 * 255;
    int64_t left = (int64_t)v->volume * (255 - (v->panning > 0 ? v->panning : 0));
    int64_t right = (int64_t)v->volume * (255 + (v->panning < 0 ? v->panning : 0));
    uint64_t step = ((uint64_t)(uint32_t)v->rate << 16) / (uint64_t)ptr_tsoundmixer.rate;
    int channels = v->stereo ? 2 : 1;
    for (int32_t f = 0; f < nbframe; f++) {
        const int16_t *s = v->samples + (size_t)v->cursor * channels;
        out[2 * f] += (int32_t)(s[0] * left / full);
        out[2 * f + 1] += (int32_t)(s[channels - 1] * right / full);
        uint64_t advance = v->fraction + step;
        v->fraction = (uint32_t)(advance & 0xFFFF);
        v->cursor += (int32_t)(advance >> 16);
        if (!wrap(v, frames)) return;
    }
}

} // namespace

int32_t *zu_soundmixer_init(int channels, int mixingbytes, int rate, int arenabytes)
{
    tsoundmixer &m = ptr_tsoundmixer;
    if (m.started || (channels != 1 && channels != 2) || mixingbytes < 1024 || mixingbytes % 4 != 0 || rate <= 0 ||
        arenabytes <= 0)
        return nullptr;
    memset(&m, 0, sizeof m);
    m.channels = channels;
    m.rate = rate;
    m.mixingsize = mixingbytes;
    m.mixingbuffer = static_cast<int32_t *>(zu_mem_clearalloc(mixingbytes));
    m.arenasize = arenabytes;
    m.arena = static_cast<uint8_t *>(zu_mem_alloc(arenabytes));
    m.started = 1;
    return m.mixingbuffer;
}

void zu_soundmixer_reset(void)
{
    tsoundmixer &m = ptr_tsoundmixer;
    if (!m.started) return;
    zu_mem_dealloc(m.mixingbuffer);
    zu_mem_dealloc(m.arena);
    memset(&m, 0, sizeof m);
}

void zu_soundmixer_update(void)
{
    tsoundmixer &m = ptr_tsoundmixer;
    if (!m.started) return;
    int32_t values = m.mixingsize / 4;
    zu_dsp_fill(m.mixingbuffer, 0, m.mixingsize);
    int mixed = 0;
    for (tsoundmixervoice &v : m.voice) {
        if ((v.flags & (ZU_SOUNDMIXER_PLAYING | ZU_SOUNDMIXER_PAUSED)) != ZU_SOUNDMIXER_PLAYING) continue;
        mixvoice(&v, m.mixingbuffer, values / 2);
        mixed++;
    }
    if (mixed > m.mostvoices) m.mostvoices = mixed;
    // Headroom for as many voices as ever played together.
    int32_t divisor = m.mostvoices <= 4 ? 4 : m.mostvoices <= 8 ? 8 : 16;
    for (int32_t i = 0; i < values; i++)
        m.mixingbuffer[i] /= divisor;
}

void zu_soundmixer_updateestimation(void)
{
    if (!ptr_tsoundmixer.started) return;
    int64_t ms = zu_sys_gettimer();
    for (tsoundmixervoice &v : ptr_tsoundmixer.voice) {
        if ((v.flags & (ZU_SOUNDMIXER_PLAYING | ZU_SOUNDMIXER_PAUSED)) != ZU_SOUNDMIXER_PLAYING || v.size <= 0)
            continue;
        int64_t p = (int64_t)v.position + (int64_t)v.rate * ms / 1000;
        p %= v.size;
        v.position = (int32_t)(p < 0 ? p + v.size : p);
    }
}

void *zu_soundmixer_allocvoice(int voice, int stereo, int size)
{
    tsoundmixer &m = ptr_tsoundmixer;
    if (!m.started || voice < 0 || voice >= ZU_SOUNDMIXER_NBVOICE || size < 4 || (size & 1) != 0) return nullptr;
    tsoundmixervoice &v = m.voice[voice];
    if (v.flags & ZU_SOUNDMIXER_ALLOCATED) return nullptr;
    int32_t offset = findspace(size);
    if (offset < 0) return nullptr;
    memset(&v, 0, sizeof v);
    v.flags = ZU_SOUNDMIXER_ALLOCATED;
    v.stereo = stereo != 0;
    v.size = size;
    v.offset = offset;
    v.samples = reinterpret_cast<int16_t *>(m.arena + offset);
    return v.samples;
}

void zu_soundmixer_freevoice(int voice)
{
    tsoundmixervoice *v = allocated(voice);
    if (v != nullptr) memset(v, 0, sizeof *v);
}

void zu_soundmixer_playvoice(int voice, int start, int rate, int volume, int panning, int loop)
{
    tsoundmixervoice *v = allocated(voice);
    if (v == nullptr) return;
    v->cursor = start > 0 && start < framesof(v) ? start : 0;
    v->fraction = 0;
    v->position = v->cursor;
    v->rate = clamp(rate, 0, MAXRATE);
    v->volume = clamp(volume, 0, 255);
    v->panning = clamp(panning, -255, 255);
    v->flags = ZU_SOUNDMIXER_ALLOCATED | ZU_SOUNDMIXER_PLAYING | (loop & ZU_SOUNDMIXER_LOOP);
}

void zu_soundmixer_pausevoice(int voice)
{
    tsoundmixervoice *v = allocated(voice);
    if (v != nullptr && (v->flags & ZU_SOUNDMIXER_PLAYING)) v->flags |= ZU_SOUNDMIXER_PAUSED;
}

void zu_soundmixer_resumevoice(int voice)
{
    tsoundmixervoice *v = allocated(voice);
    if (v != nullptr) v->flags &= ~ZU_SOUNDMIXER_PAUSED;
}

void zu_soundmixer_getvoicestate(int voice, int *cursor, int *position, int *rate, int *volume, int *panning,
                                 int *flags, int *size)
{
    static const tsoundmixervoice none = {};
    const tsoundmixervoice *v = allocated(voice);
    if (v == nullptr) v = &none;
    if (cursor != nullptr) *cursor = v->cursor;
    if (position != nullptr) *position = v->position;
    if (rate != nullptr) *rate = v->rate;
    if (volume != nullptr) *volume = v->volume;
    if (panning != nullptr) *panning = v->panning;
    if (flags != nullptr) *flags = v->flags;
    if (size != nullptr) *size = v->size;
}

void zu_soundmixer_changevoicestate(int voice, int cursor, int position, int rate, int volume, int panning, int flags)
{
    tsoundmixervoice *v = allocated(voice);
    if (v == nullptr || !(v->flags & ZU_SOUNDMIXER_PLAYING)) return;
    int32_t next = cursor > 0 && cursor < framesof(v) ? cursor : 0;
    if (next != v->cursor) v->fraction = 0;
    v->cursor = next;
    v->position = position;
    v->rate = clamp(rate, 0, MAXRATE);
    v->volume = clamp(volume, 0, 255);
    v->panning = clamp(panning, -255, 255);
    v->flags = (v->flags & ~ZU_SOUNDMIXER_LOOP) | (flags & ZU_SOUNDMIXER_LOOP);
}
