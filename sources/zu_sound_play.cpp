// Velkoran Zu sounds: playback through the driver's voices, the cache of
// sounds by file name with background loads, 3D placement, the per-frame
// tick and the script voice table.
#include "zu_driver.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_sound.h"
#include "zu_sound_math.h"

#include <cstring>

// Turns play requests into driver voices. A request by file name ages the cache and looks the name
// up; on a miss it loads the file at once or, with a stream block size set, queues a background
// load that zu_sound_mixer later finishes and plays. 3D requests are reduced to a volume and a
// panning and then follow the 2D path. The cache, the pending loads, the global volume, the script
// voices and the single music stream share one global, which zu_sound_init prepares.
tglobalsound ptr_tglobalsound;

namespace {

tglobalsound &g = ptr_tglobalsound;

// Asked again on each call, so sound switched off in the driver turns the playback calls into
// no-ops with a neutral result.
bool on() { return zu_driver_issoundenabled() != 0; }

// Folds ASCII letters only, whatever the locale: 'A' (65) becomes 'a' (97).
int lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool samecase(const char *a, const char *b)
{
    for (; *a != 0 && *b != 0; a++, b++)
        if (lower((uint8_t)*a) != lower((uint8_t)*b)) return false;
    // The loop stops at the first terminator of either string, so this test is what tells "ab"
    // from "abc".
    return *a == *b;
}

// dst must hold ZU_STRSIZE bytes. A longer name is cut to ZU_STRSIZE - 1 characters and still
// terminated.
void copyname(char *dst, const char *src)
{
    size_t n = strnlen(src, ZU_STRSIZE - 1);
    memcpy(dst, src, n);
    dst[n] = 0;
}

// Age counts requests by name, not time. A cell set to 16 and not hit again reaches 0 on the
// sixteenth later request, and that same request may already replace it.
void ageall()
{
    for (int i = 0; i < g.nbcache; i++)
        if (g.cache[i].age > 0) g.cache[i].age--;
}

// A hit compares the name the cell was filled under, the file name asked
// for: a sound loaded from "x.wav" is itself named "x".
tsoundcache *find(const char *filename)
{
    for (int i = 0; i < g.nbcache; i++)
        if (g.cache[i].sound != nullptr && samecase(g.cache[i].name, filename)) return &g.cache[i];
    return nullptr;
}

// The first empty cell, else the first of age 0, else null.
tsoundcache *freecell()
{
    for (int i = 0; i < g.nbcache; i++)
        if (g.cache[i].sound == nullptr) return &g.cache[i];
    for (int i = 0; i < g.nbcache; i++)
        if (g.cache[i].age == 0) return &g.cache[i];
    // Also the answer when the cache size is 0, since neither loop then runs.
    return nullptr;
}

// Loads filename into a free cell; the cell, or null when none is free or
// the load failed (the cell then keeps what it had).
tsoundcache *load(const char *filename, bool *nocell)
{
    // nocell lets the caller tell a full cache from a failed load: only in the first case is it
    // worth loading the file without a cell.
    tsoundcache *cell = freecell();
    *nocell = cell == nullptr;
    if (cell == nullptr) return nullptr;
    zu_tsound *s = zu_sound_loadall(filename);
    if (s == nullptr) return nullptr;
    // The old sound goes only once the new one is loaded, so a failed load evicts nothing.
    zu_sound_free(cell->sound);
    copyname(cell->name, filename);
    cell->sound = s;
    cell->age = 16;
    return cell;
}

// The job is stopped first because it was started on both the file and the buffer. The fields are
// reset after release, and a file of -1 is not closed.
void stopload(tsoundasync *a)
{
    zu_file_asyncstop(a->job);
    a->job = nullptr;
    if (a->file >= 0) zu_file_close(a->file);
    a->file = -1;
    zu_mem_dealloc(a->buffer);
    a->buffer = nullptr;
}

// Closes the gap so that entry 0 stays the oldest load. Removing entry 1 of 3 moves entry 2 down
// to 1.
void removeload(int i)
{
    stopload(&g.pending[i]);
    for (int k = i; k + 1 < g.nbpending; k++)
        g.pending[k] = g.pending[k + 1];
    g.nbpending--;
    // The vacated last slot still holds a copy of the pointers just moved down, so it is cleared
    // to leave them a single owner.
    memset(&g.pending[g.nbpending], 0, sizeof g.pending[0]);
}

// Starts a background load; false when the file is missing.
bool startload(const char *filename, int volume, int pitch, int panning, int flag)
{
    int size = 0;
    int file = zu_file_openwhole(filename, &size);
    if (file < 0) return false;
    // Taken only after the file opened, so a missing file leaves the count alone. There is no
    // bound check here: the caller must have seen nbpending below ZU_SOUND_NBASYNC.
    tsoundasync &a = g.pending[g.nbpending++];
    memset(&a, 0, sizeof a);
    copyname(a.name, filename);
    a.file = file;
    a.size = size;
    a.buffer = static_cast<uint8_t *>(zu_mem_alloc(size));
    a.job = zu_file_asyncstart(file, size, a.buffer, g.streamblocksize);
    // Kept as asked, without the global volume, which is applied when the sound is finally played.
    a.volume = volume;
    a.pitch = pitch;
    a.panning = panning;
    a.flags = flag;
    return true;
}

// A global volume of 256 changes nothing; at 128, a volume of 200 gives 200 * 128 >> 8 = 100.
int globalvolume(int volume) { return (volume * g.globalvolume) >> 8; }

// Sounds are freed before the array that points to them. With nbcache at 0, the lookup loops no
// longer touch the array.
void freecache()
{
    for (int i = 0; i < g.nbcache; i++)
        zu_sound_free(g.cache[i].sound);
    zu_mem_dealloc(g.cache);
    g.cache = nullptr;
    g.nbcache = 0;
}

// The one range check for script voice numbers; callers turn null into a 0 or null result, or
// ignore the write.
tsoundscriptvoice *scriptvoice(int voice) { return voice >= 0 && voice < ZU_SOUND_NBVOICE ? &g.voice[voice] : nullptr; }

int clampint(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

} // namespace

int zu_sound_init(void)
{
    // A second init drops the cached sounds and pending loads of the first, but leaves open music
    // alone.
    zu_driver_soundinit();
    freecache();
    g.cache = static_cast<tsoundcache *>(zu_mem_clearalloc(ZU_SOUND_NBCACHE * (int)sizeof(tsoundcache)));
    g.nbcache = ZU_SOUND_NBCACHE;
    g.globalvolume = 256;
    g.streamblocksize = 0;
    // Taken from the end so that nothing has to be shifted down. This must come before the memset
    // below, which would otherwise lose the jobs, files and buffers the entries own.
    while (g.nbpending > 0)
        removeload(g.nbpending - 1);
    memset(g.pending, 0, sizeof g.pending);
    memset(g.voice, 0, sizeof g.voice);
    return 0;
}

int zu_sound_reset(void)
{
    // Music, cache and pending loads are released before the driver is reset, as releasing open
    // music still calls the driver.
    zu_sound_resetmusic();
    freecache();
    while (g.nbpending > 0)
        removeload(g.nbpending - 1);
    zu_driver_soundreset();
    return 0;
}

int zu_sound_getglobalvolume(void) { return g.globalvolume; }
int zu_sound_setglobalvolume(int volume)
{
    // Only stored here: a voice already playing takes the new value at its next zu_sound_update2d
    // or zu_sound_update3d.
    g.globalvolume = clampint(volume, 0, 256);
    return 0;
}
int zu_sound_getstreamblocksize(void) { return g.streamblocksize; }
int zu_sound_setstreamblocksize(int blocksize)
{
    // 0 makes plays load at once. Loads already queued are still finished by zu_sound_mixer.
    g.streamblocksize = blocksize < 0 ? 0 : blocksize;
    return 0;
}

int zu_sound_playvoice2d(zu_tsound *sound, int volume, int pitch, int panning, int flag)
{
    if (sound == nullptr || !on()) return -1;
    // Any result but 0 gives up before the driver sees the sound.
    if (zu_sound_crunch(sound, 0) != 0) return -1;
    // The global volume is applied at this last step, so callers pass the plain volume; scaling it
    // earlier would count it twice.
    return zu_driver_soundplay(sound, globalvolume(volume), pitch, panning, flag);
}

int zu_sound_play2d(const char *filename, int volume, int pitch, int panning, int flag)
{
    if (filename == nullptr || filename[0] == 0 || !on()) return -1;
    // Aged before the lookup, so a hit ends the request at the full 16.
    ageall();
    if (tsoundcache *hit = find(filename)) {
        hit->age = 16;
        return zu_sound_playvoice2d(hit->sound, volume, pitch, panning, flag);
    }
    // With background loading on and room in the queue, a miss returns -1 at once although the
    // sound may still be heard later. Asking again while the load is pending is dropped, so the
    // sound is not queued twice.
    if (g.streamblocksize != 0 && g.nbpending < ZU_SOUND_NBASYNC) {
        for (int i = 0; i < g.nbpending; i++)
            if (samecase(g.pending[i].name, filename)) return -1;
        // A missing file queues nothing.
        startload(filename, volume, pitch, panning, flag);
        return -1;
    }
    // Here the queue is full. A name already in it is still dropped, and any other falls through
    // to a direct load.
    if (g.streamblocksize != 0)
        for (int i = 0; i < g.nbpending; i++)
            if (samecase(g.pending[i].name, filename)) return -1;
    bool nocell = false;
    tsoundcache *cell = load(filename, &nocell);
    if (cell != nullptr) return zu_sound_playvoice2d(cell->sound, volume, pitch, panning, flag);
    if (!nocell) return -1;
    // No cell may be replaced: played once, not kept.
    zu_tsound *s = zu_sound_loadall(filename);
    if (s == nullptr) return -1;
    int voice = zu_sound_playvoice2d(s, volume, pitch, panning, flag);
    zu_sound_free(s);
    return voice;
}

// Volume fades in a straight line from the listener at point 0 to nothing at distance. Height
// counts for the fade but not for the panning, which uses dx and dz only.
void zu_sound_place3d(float x0, float y0, float z0, int angy, float x1, float y1, float z1, int volume, float distance,
                      int *outvolume, int *outpanning)
{
    float dx = x1 - x0, dy = y1 - y0, dz = z1 - z0;
    float dist = zu_driver_sqrt(dx * dx + dy * dy + dz * dz);
    int fade = 0;
    // At 20 of a distance of 100, the fade is 20 * -255 / 100 + 255 = 204. Out of range, or with a
    // distance of 0 or less, it stays 0, which also avoids the division by zero.
    if (distance > 0.0f && !(dist > distance)) fade = zu_sound_float2int(dist * -255.0f / distance + 255.0f);
    // Volume is held to 0..255. A fade of 204 at volume 128 gives 26112 >> 8 = 102; the highest
    // result is 255 * 255 >> 8 = 254.
    int v = volume < 0 ? 0 : volume > 255 ? fade * 255 : fade * volume;
    *outvolume = v >> 8;
    // 2048 units are a quarter turn. When angy - bearing is 2048 the sine is 0 and the sound is
    // centred; at 4096 it is 1 and the panning 255.
    int bearing = zu_sound_bearing(dx, dz);
    *outpanning = zu_sound_float2int(255.0f * zu_sound_sin(angy - bearing - 2048));
}

// Placement is worked out once, from the positions at the call, so a moving source needs
// zu_sound_update3d. A source out of range is still played, at volume 0. The unnamed angles have
// no effect.
int zu_sound_play3d(const char *filename, float x0, float y0, float z0, int, int angy, int, float x1, float y1,
                    float z1, int volume, int pitch, float distance, int flag)
{
    int v, p;
    zu_sound_place3d(x0, y0, z0, angy, x1, y1, z1, volume, distance, &v, &p);
    return zu_sound_play2d(filename, v, pitch, p, flag);
}

int zu_sound_playvoice3d(zu_tsound *sound, float x0, float y0, float z0, int, int angy, int, float x1, float y1,
                         float z1, int volume, int pitch, float distance, int flag)
{
    int v, p;
    zu_sound_place3d(x0, y0, z0, angy, x1, y1, z1, volume, distance, &v, &p);
    return zu_sound_playvoice2d(sound, v, pitch, p, flag);
}

int zu_sound_update2d(int voice, int volume, int pitch, int panning)
{
    if (on()) zu_driver_soundupdate(voice, globalvolume(volume), pitch, panning);
    return 0;
}

int zu_sound_update3d(int voice, float x0, float y0, float z0, int, int angy, int, float x1, float y1, float z1,
                      int volume, int pitch, float distance)
{
    int v, p;
    zu_sound_place3d(x0, y0, z0, angy, x1, y1, z1, volume, distance, &v, &p);
    return zu_sound_update2d(voice, v, pitch, p);
}

int zu_sound_pause(int voice)
{
    if (on()) zu_driver_soundpause(voice);
    return 0;
}
int zu_sound_resume(int voice)
{
    if (on()) zu_driver_soundresume(voice);
    return 0;
}
int zu_sound_stop(int voice)
{
    if (on()) zu_driver_soundstop(voice);
    return 0;
}
// Goes through each voice number below ZU_SOUND_NBVOICE, in use or not.
int zu_sound_pauseall(void)
{
    for (int i = 0; i < ZU_SOUND_NBVOICE; i++)
        zu_sound_pause(i);
    return 0;
}
int zu_sound_resumeall(void)
{
    for (int i = 0; i < ZU_SOUND_NBVOICE; i++)
        zu_sound_resume(i);
    return 0;
}
int zu_sound_stopall(void)
{
    for (int i = 0; i < ZU_SOUND_NBVOICE; i++)
        zu_sound_stop(i);
    return 0;
}

// With sound off these getters answer 0, which a caller cannot tell from a true 0.
int zu_sound_getstate(int voice) { return on() ? zu_driver_soundgetstate(voice) : 0; }
int zu_sound_getpos(int voice) { return on() ? zu_driver_soundgetpos(voice) : 0; }
int zu_sound_getvolume(int voice) { return on() ? zu_driver_soundgetvolume(voice) : 0; }
int zu_sound_getpitch(int voice) { return on() ? zu_driver_soundgetpitch(voice) : 0; }
int zu_sound_getpanning(int voice) { return on() ? zu_driver_soundgetpanning(voice) : 0; }

int zu_sound_getcachesize(void) { return g.nbcache; }

int zu_sound_setcachesize(int nbcache)
{
    if (nbcache < 0 || nbcache == g.nbcache) return 0;
    // When shrinking, the sounds of the cells cut off are freed first, as the copy below leaves
    // them behind.
    for (int i = nbcache; i < g.nbcache; i++)
        zu_sound_free(g.cache[i].sound);
    // At least one cell is allocated even for a size of 0. Cleared memory makes added cells empty
    // ones.
    tsoundcache *cells =
        static_cast<tsoundcache *>(zu_mem_clearalloc((nbcache > 0 ? nbcache : 1) * (int)sizeof(tsoundcache)));
    int keep = nbcache < g.nbcache ? nbcache : g.nbcache;
    // Cells move with their sound pointers, so the old array is released without freeing its
    // sounds. Going from 8 to 12 cells copies 8 and leaves 4 empty.
    if (keep > 0) memcpy(cells, g.cache, (size_t)keep * sizeof(tsoundcache));
    zu_mem_dealloc(g.cache);
    g.cache = cells;
    g.nbcache = nbcache;
    return 0;
}

int zu_sound_cache(const char *filename)
{
    if (filename == nullptr || filename[0] == 0 || !on()) return 0;
    ageall();
    if (tsoundcache *hit = find(filename)) {
        hit->age = 16;
        return 0;
    }
    bool nocell = false;
    // Returns 0 whether or not the sound was kept; zu_sound_mixer calls find afterwards to learn
    // which.
    load(filename, &nocell);
    return 0;
}

int zu_sound_uncache(const char *filename)
{
    if (filename == nullptr || filename[0] == 0 || !on()) return 0;
    // A pending load of the name is dropped too, or it would bring the sound back into the cache
    // when it finished.
    for (int i = 0; i < g.nbpending; i++)
        if (g.pending[i].buffer != nullptr && samecase(g.pending[i].name, filename)) {
            removeload(i);
            break;
        }
    if (tsoundcache *cell = find(filename)) {
        zu_sound_free(cell->sound);
        // A null sound is what marks the cell as empty for freecell.
        memset(cell, 0, sizeof *cell);
    }
    return 0;
}

int zu_sound_uncacheall(void)
{
    if (!on()) return 0;
    while (g.nbpending > 0)
        removeload(g.nbpending - 1);
    for (int i = 0; i < g.nbcache; i++) {
        zu_sound_free(g.cache[i].sound);
        memset(&g.cache[i], 0, sizeof g.cache[i]);
    }
    return 0;
}

int zu_sound_mixer(void)
{
    if (!on()) return 0;
    // Only entry 0 is polled, so loads finish in the order asked and at most one is completed per
    // call.
    if (g.nbpending > 0 && zu_file_asyncread(g.pending[0].job) == 0) {
        // Copied because removeload shifts the queue over entry 0, while the name and play
        // settings are needed to the end.
        tsoundasync a = g.pending[0];
        zu_file_asyncstop(a.job);
        zu_file_close(a.file);
        // Makes the loaders find the bytes just read under the file's own name.
        zu_filememory_directinstall(a.name, a.buffer, a.size);
        zu_mem_dealloc(a.buffer);
        // Job, file and buffer are already released, so the entry is emptied before removeload
        // would release them again.
        memset(&g.pending[0], 0, sizeof g.pending[0]);
        g.pending[0].file = -1;
        removeload(0);
        zu_sound_cache(a.name);
        tsoundcache *cell = find(a.name);
        // With flag 2 or 4 set, the sound is cached but not played.
        if (cell == nullptr && !(a.flags & (2 | 4))) {
            // The cache refused it: played straight from the memory file.
            zu_tsound *s = zu_sound_loadall(a.name);
            zu_sound_playvoice2d(s, a.volume, a.pitch, a.panning, a.flags);
            zu_sound_free(s);
        }
        // Comes after the last load that needs the memory file; the play below finds the sound in
        // the cache.
        zu_filememory_uninstall(a.name);
        if (cell != nullptr && !(a.flags & (2 | 4))) zu_sound_play2d(a.name, a.volume, a.pitch, a.panning, a.flags);
    }
    zu_driver_soundmixer();
    return 0;
}

// --- Script voice table ----------------------------------------------------------------

int zu_sound_getfreevoice(void)
{
    // Voices of status 0 come first, then those with none of the bits 2, 4 and 8: a status of 1
    // can be reused, 3 cannot. Nothing is reserved, so the same number comes back until its status
    // is set.
    for (int i = 0; i < ZU_SOUND_NBVOICE; i++)
        if (g.voice[i].status == 0) return i;
    for (int i = 0; i < ZU_SOUND_NBVOICE; i++)
        if ((g.voice[i].status & (2 | 4 | 8)) == 0) return i;
    return -1;
}

// Makes one getter and one setter. Values are clamped, not refused: a volume of 300 is stored as
// 255. A bad voice number reads 0 and its writes are ignored.
#define ZU_SOUND_VOICEFIELD(field, get, set, low, high)                                                                \
    int get(int voice)                                                                                                 \
    {                                                                                                                  \
        tsoundscriptvoice *v = scriptvoice(voice);                                                                     \
        return v != nullptr ? v->field : 0;                                                                            \
    }                                                                                                                  \
    int set(int voice, int value)                                                                                      \
    {                                                                                                                  \
        tsoundscriptvoice *v = scriptvoice(voice);                                                                     \
        if (v != nullptr) v->field = clampint(value, low, high);                                                       \
        return 0;                                                                                                      \
    }

// These write to the table alone; no driver call follows. The INT32 bounds let any value through.
ZU_SOUND_VOICEFIELD(status, zu_sound_voicegetstatus, zu_sound_voicesetstatus, INT32_MIN, INT32_MAX)
ZU_SOUND_VOICEFIELD(frequency, zu_sound_voicegetfrequency, zu_sound_voicesetfrequency, INT32_MIN, INT32_MAX)
ZU_SOUND_VOICEFIELD(volume, zu_sound_voicegetvolume, zu_sound_voicesetvolume, 0, 255)
ZU_SOUND_VOICEFIELD(pitch, zu_sound_voicegetpitch, zu_sound_voicesetpitch, 0, 8192)
ZU_SOUND_VOICEFIELD(panning, zu_sound_voicegetpanning, zu_sound_voicesetpanning, -255, 255)
ZU_SOUND_VOICEFIELD(size, zu_sound_voicegetsize, zu_sound_voicesetsize, INT32_MIN, INT32_MAX)
ZU_SOUND_VOICEFIELD(uservalue, zu_sound_voicegetuservalue, zu_sound_voicesetuservalue, INT32_MIN, INT32_MAX)

void *zu_sound_voicegetbuffer(int voice)
{
    tsoundscriptvoice *v = scriptvoice(voice);
    return v != nullptr ? v->buffer : nullptr;
}
int zu_sound_voicesetbuffer(int voice, void *value)
{
    // The table does not own the pointer: zu_sound_init clears it without freeing the memory.
    if (tsoundscriptvoice *v = scriptvoice(voice)) v->buffer = value;
    return 0;
}
void *zu_sound_voicegetuserpointer(int voice)
{
    tsoundscriptvoice *v = scriptvoice(voice);
    return v != nullptr ? v->userpointer : nullptr;
}
int zu_sound_voicesetuserpointer(int voice, void *value)
{
    if (tsoundscriptvoice *v = scriptvoice(voice)) v->userpointer = value;
    return 0;
}

namespace {

constexpr int MUSICBLOCK = 16384;

// Fills the music block from the data, wrapping to the data start as often
// as the block needs (a file shorter than a block wraps more than once).
// True when it wrapped.
bool readmusicblock()
{
    int size = g.musicinfo->datasize;
    // Without this exit, a size of 0 would give n = 0 below and the loop would never end.
    if (size <= 0) {
        memset(g.musicblock, 0, MUSICBLOCK);
        return false;
    }
    bool wrapped = false;
    int filled = 0;
    while (filled < MUSICBLOCK) {
        // Tested before reading, so data ending exactly at a block's end wraps in the next fill.
        // With 20000 bytes, the second block takes the last 3616, wraps, and takes 12768 from the
        // start.
        if (g.musicpos >= size) {
            zu_file_seek(g.musicfile, g.musicinfo->dataoffset, 0);
            g.musicpos = 0;
            wrapped = true;
        }
        int n = size - g.musicpos;
        if (n > MUSICBLOCK - filled) n = MUSICBLOCK - filled;
        int got = zu_file_read(g.musicfile, g.musicblock + filled, n);
        // A short file read leaves silence rather than stale bytes.
        if (got < n) memset(g.musicblock + filled + (got > 0 ? got : 0), 0, n - (got > 0 ? got : 0));
        // Advances by n, not by the bytes got, so the loop ends even when reads fail.
        filled += n;
        g.musicpos += n;
    }
    return wrapped;
}

} // namespace

int zu_sound_initmusic(const char *filename, int volume, int panning)
{
    (void)volume;
    (void)panning;
    if (!on()) return 0;
    // One music at a time: the old one is released before its fields are overwritten.
    if (g.musicblock != nullptr) zu_sound_resetmusic();
    tsoundwavinfo *info = zu_sound_loadwavinfo(filename);
    if (info == nullptr) return 0;
    int file = -1;
    zu_file_open(filename, &file, 1);
    if (file < 0) {
        zu_mem_dealloc(info);
        return 0;
    }
    g.musicinfo = info;
    g.musicfile = file;
    g.musicblock = static_cast<uint8_t *>(zu_mem_clearalloc(MUSICBLOCK));
    g.musicblocksize = MUSICBLOCK;
    g.musicpos = 0;
    zu_file_seek(file, info->dataoffset, 0);
    readmusicblock();
    // The device has no streamed output: the preparation fails and the
    // music stays silent while its blocks are still read.
    zu_driver_soundinitdoublebuffer(g.musicblock, info->samplerate, info->channels - 1, 2 * MUSICBLOCK);
    // Replaces the first block with the second, ready for the first zu_sound_updatemusic to write.
    readmusicblock();
    return 0;
}

int zu_sound_updatemusic(int volume, int panning)
{
    if (!on() || g.musicblock == nullptr) return 1;
    // On 0 the block is kept and offered again next time; otherwise it is refilled.
    if (zu_driver_soundwritedoublebuffer(g.musicblock, volume * g.globalvolume >> 8, panning) == 0) return 0;
    // 1 tells that the block just read wrapped to the start; with sound off or no music the answer
    // is 1 as well.
    return readmusicblock() ? 1 : 0;
}

// Works with sound output off too, so a reset never leaks the music.
int zu_sound_resetmusic(void)
{
    // musicblock doubles as the sign that music is open, so a second reset does nothing.
    if (g.musicblock == nullptr) return 0;
    zu_driver_soundresetdoublebuffer();
    zu_file_close(g.musicfile);
    g.musicfile = -1;
    zu_mem_dealloc(g.musicblock);
    g.musicblock = nullptr;
    zu_mem_dealloc(g.musicinfo);
    g.musicinfo = nullptr;
    g.musicblocksize = 0;
    g.musicpos = 0;
    return 0;
}
