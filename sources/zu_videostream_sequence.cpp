// Velkoran Zu video streams: numbered picture files read and written as
// frames, a WAV file as the sound track or as a stream of its own, and the
// sources that cannot be read here.
#include "zu_videostream.h"

#include "zu_bitmap.h"
#include "zu_file.h"
#include "zu_mem.h"
#include "zu_sound.h"
#include "zu_str.h"

#include <cstring>
#include <string>

namespace {

struct tfamily {
    const char *extension;
    zu_tbitmap *(*load)(const char *filename);
    void (*save)(zu_tbitmap *bitmap, const char *filename); // null: not written
};

// The vkp writer stores frames crunched, as picture files are kept.
void savevkp(zu_tbitmap *bitmap, const char *filename)
{
    zu_bitmap_crunch(bitmap, 5);
    zu_bitmap_save(bitmap, filename);
}

// By picture source number (1 to 8).
const tfamily families[] = {
    {"", nullptr, nullptr},
    {"pcx", zu_bitmap_loadpcx, nullptr},
    {"iff", zu_bitmap_loadiff, nullptr},
    {"bmp", zu_bitmap_loadbmp, nullptr},
    {"gif", zu_bitmap_loadgif, zu_bitmap_savegif},
    {"tga", zu_bitmap_loadtga, zu_bitmap_savetga},
    {"dds", zu_bitmap_loaddds, nullptr},
    {"vko", zu_bitmap_loadvko, zu_bitmap_savevko},
    {"vkp", zu_bitmap_load, savevkp},
};

// Frame numbers may carry up to five leading zeros beyond their digits.
const char *const prefixes[] = {"", "0", "00", "000", "0000", "00000"};

const tfamily &familyof(zu_tvideostream *s)
{
    return families[s->videotype >= 1 && s->videotype <= 8 ? s->videotype : 0];
}

// The folder part of a name, with its separator ("" for none).
std::string folderof(const char *filename)
{
    const char *slash = strrchr(filename, '/');
    const char *back = strrchr(filename, '\\');
    if (back != nullptr && (slash == nullptr || back > slash)) slash = back;
    return slash == nullptr ? std::string() : std::string(filename, (size_t)(slash - filename + 1));
}

std::string framename(const char *base, int prefix, int frame, const char *extension)
{
    return std::string(base) + prefixes[prefix] + std::to_string(frame) + "." + extension;
}

bool frameexists(const char *base, int frame, const char *extension)
{
    for (int p = 0; p < 6; p++)
        if (zu_file_getsize(framename(base, p, frame, extension).c_str()) > 0) return true;
    return false;
}

// A picture too large for a video frame is damage: as a video file's
// reader does, the sequence refuses it before it is unpacked or drawn.
bool framefits(const zu_tbitmap *b)
{
    int64_t x = zu_bitmap_getsizex(b), y = zu_bitmap_getsizey(b);
    return x >= 1 && y >= 1 && x <= ZU_VIDEOSTREAM_MAXSIDE && y <= ZU_VIDEOSTREAM_MAXSIDE &&
           x * y * 2 <= ZU_VIDEOSTREAM_MAXFRAMEBYTES;
}

zu_tbitmap *loadpicture(const tfamily &f, const char *name)
{
    zu_tbitmap *b = f.load(name);
    if (b != nullptr && !framefits(b)) {
        zu_bitmap_free(b);
        b = nullptr;
    }
    return b;
}

zu_tbitmap *loadframe(const tfamily &f, const char *base, int frame)
{
    for (int p = 0; p < 6; p++) {
        std::string name = framename(base, p, frame, f.extension);
        if (zu_file_getsize(name.c_str()) <= 0) continue;
        if (zu_tbitmap *b = loadpicture(f, name.c_str())) return b;
    }
    return nullptr;
}

char *basename(zu_tvideostream *s) { return static_cast<char *>(s->videopointer.get()); }

void releasebase(zu_tvideostream *s)
{
    zu_mem_dealloc(s->videopointer.get());
    s->videopointer.address = 0;
}

// The WAV source's state.
struct tvideowavstate {
    tsoundwavinfo *info;
    int32_t file;
    int32_t position; // bytes reached within the data
};

tvideowavstate *wavstate(zu_tvideostream *s) { return static_cast<tvideowavstate *>(s->soundpointer.get()); }

} // namespace

// Picture sequences ----------------------------------------------------------------------

int zu_videostream_opensequence(zu_tvideostream *stream, const char *filename, int mode)
{
    if (stream == nullptr || filename == nullptr) return 0;
    zu_tvideostream *s = stream;
    const tfamily &f = familyof(s);
    if (f.load == nullptr) return 0;
    // Frames are named after the given file and looked up in its folder.
    std::string folder = folderof(filename);
    tstr file = "";
    zu_str_getfilename(file, filename);
    if (mode != 1) {
        if (f.save == nullptr) return 0;
        auto *base = static_cast<char *>(zu_mem_clearalloc(ZU_STRSIZE));
        zu_str_copy(base, (folder + file).substr(0, ZU_STRSIZE - 1).c_str());
        zu_p32set(s->videopointer, base);
        return 1;
    }
    auto *base = static_cast<char *>(zu_mem_clearalloc(ZU_STRSIZE));
    zu_p32set(s->videopointer, base);
    // The sound track: the file's name, shortened a letter at a time.
    if (s->framepersecond == 0) s->framepersecond = 15;
    for (std::string n = file; !n.empty(); n.pop_back()) {
        std::string track = folder + n + ".wav";
        if (zu_videostream_openwav(s, track.c_str(), 1)) {
            s->soundtype = zu_soundtype_wav;
            break;
        }
        zu_videostream_opensnd(s, track.c_str(), 1);
    }
    std::string stem = file;
    while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9')
        stem.pop_back();
    zu_str_copy(base, (folder + stem).substr(0, ZU_STRSIZE - 1).c_str());
    int n = 0;
    while (n < INT32_MAX && frameexists(base, n, f.extension))
        n++;
    zu_tbitmap *first = n > 0 ? loadpicture(f, filename) : nullptr;
    if (first == nullptr) {
        if (s->soundtype == zu_soundtype_wav) zu_videostream_closewav(s);
        s->soundtype = zu_soundtype_none;
        releasebase(s);
        return 0;
    }
    s->nbframe = n;
    s->sizex = zu_bitmap_getsizex(first);
    s->sizey = zu_bitmap_getsizey(first);
    zu_bitmap_free(first);
    return 1;
}

int zu_videostream_readsequence(zu_tvideostream *stream)
{
    if (stream == nullptr || basename(stream) == nullptr) return -1;
    zu_tvideostream *s = stream;
    const tfamily &f = familyof(s);
    if (f.load == nullptr || s->nbframe <= 0) return -1;
    s->currentframe = s->currentframe + 1 >= s->nbframe ? 0 : s->currentframe + 1;
    zu_tbitmap *b = loadframe(f, basename(s), s->currentframe);
    if (b == nullptr) {
        s->currentframe = 0;
        b = loadframe(f, basename(s), 0);
    }
    zu_tbitmap *frame = s->bitmap.get();
    if (b == nullptr) {
        s->currentframe = -1;
        if (frame != nullptr) memset(zu_bitmap_getpicture(frame), 0, zu_bitmap_getsize(frame));
    } else {
        zu_bitmap_convert(b, 16);
        zu_bitmap_changesize(b, s->sizex, s->sizey);
        if (frame != nullptr) zu_bitmap_drawbitmap(frame, 0, 0, b, 0, 255, 255, 255, 255);
        zu_bitmap_free(b);
    }
    if (s->sound && s->soundtype == zu_soundtype_wav) zu_videostream_readwav(s);
    return s->currentframe;
}

void zu_videostream_closesequence(zu_tvideostream *stream)
{
    if (stream == nullptr) return;
    releasebase(stream);
    if (stream->soundtype == zu_soundtype_wav) zu_videostream_closewav(stream);
}

int zu_videostream_writesequence(zu_tvideostream *stream)
{
    if (stream == nullptr || basename(stream) == nullptr || !stream->bitmap) return -1;
    const tfamily &f = familyof(stream);
    if (f.save == nullptr) return -1;
    stream->currentframe++;
    zu_tbitmap *copy = zu_bitmap_copy(stream->bitmap.get());
    if (copy == nullptr) return -1;
    std::string name = std::string(basename(stream)) + std::to_string(stream->currentframe) + "." + f.extension;
    zu_file_error = 0;
    f.save(copy, name.c_str());
    zu_bitmap_free(copy);
    return zu_file_error == 0 ? stream->currentframe : -1;
}

#define ZU_VIDEOSTREAM_FAMILY(word)                                                                                    \
    int zu_videostream_open##word(zu_tvideostream *stream, const char *filename, int mode)                             \
    {                                                                                                                  \
        return zu_videostream_opensequence(stream, filename, mode);                                                    \
    }                                                                                                                  \
    int zu_videostream_read##word(zu_tvideostream *stream) { return zu_videostream_readsequence(stream); }             \
    void zu_videostream_close##word(zu_tvideostream *stream) { zu_videostream_closesequence(stream); }                 \
    int zu_videostream_write##word(zu_tvideostream *stream) { return zu_videostream_writesequence(stream); }

ZU_VIDEOSTREAM_FAMILY(pcx)
ZU_VIDEOSTREAM_FAMILY(iff)
ZU_VIDEOSTREAM_FAMILY(bmp)
ZU_VIDEOSTREAM_FAMILY(gif)
ZU_VIDEOSTREAM_FAMILY(tga)
ZU_VIDEOSTREAM_FAMILY(dds)
ZU_VIDEOSTREAM_FAMILY(vko)
ZU_VIDEOSTREAM_FAMILY(vkp)

// WAV ------------------------------------------------------------------------------------

int zu_videostream_openwav(zu_tvideostream *stream, const char *filename, int mode)
{
    if (stream == nullptr || filename == nullptr || mode != 1) return 0;
    tsoundwavinfo *info = zu_sound_loadwavinfo(filename);
    if (info == nullptr) return 0;
    int file = -1;
    zu_file_open(filename, &file, 1);
    zu_tvideostream *s = stream;
    int stereo = info->channels == 1 ? 0 : 1;
    // The sound block of a frame is bounded as a video file's reader bounds
    // it, and by what a WAV file honestly holds: one or two channels (as the
    // sound module reads them) at a rate up to 192 kHz. A track claiming
    // thousands of channels at millions of hertz is refused, not streamed
    // into a block of megabytes per frame.
    bool honest = info->channels >= 1 && info->channels <= 2 && info->samplerate <= 192000;
    int64_t samples = 0;
    if (info->samplerate >= 1 && s->videopointer && s->framepersecond > 0)
        samples = info->samplerate / s->framepersecond;
    else if (info->samplerate >= 1)
        samples = s->maxsizeperframe >> (stereo ? 2 : 1);
    if (file < 0 || !honest || info->datasize < 0 || (info->bits != 8 && info->bits != 16) || samples < 0 ||
        samples * 2 * (1 + stereo) > ZU_VIDEOSTREAM_MAXSOUNDBYTES || info->samplerate < 1) {
        if (file >= 0) zu_file_close(file);
        zu_mem_dealloc(info);
        return 0;
    }
    auto *st = static_cast<tvideowavstate *>(zu_mem_clearalloc((int)sizeof(tvideowavstate)));
    st->info = info;
    st->file = file;
    s->soundfrequency = info->samplerate;
    s->soundstereo = stereo;
    zu_p32set(s->soundpointer, st);
    s->sampleperframe = (int)samples;
    zu_file_seek(file, info->dataoffset, 0);
    return 1;
}

int zu_videostream_readwav(zu_tvideostream *stream)
{
    tvideowavstate *st = stream == nullptr ? nullptr : wavstate(stream);
    zu_tsound *sound = stream == nullptr ? nullptr : stream->sound.get();
    if (st == nullptr || sound == nullptr) return 0;
    auto *out = static_cast<uint8_t *>(zu_sound_getbuffer(sound));
    int need = zu_sound_getsize(sound);
    int d = st->info->datasize;
    // 8-bit tracks hold unsigned bytes; they are widened to 16 bits.
    bool narrow = st->info->bits == 8;
    int scale = narrow ? 2 : 1; // block bytes per data byte
    if (narrow) need &= ~1;
    int filled = 0;
    int cyclestart = -1; // where the block holds the data from its start
    uint8_t chunk[4096];
    while (filled < need && d > 0) {
        if (cyclestart >= 0 && filled - cyclestart >= (int64_t)d * scale) break;
        int want = (need - filled) / scale;
        int n = want < d - st->position ? want : d - st->position;
        if (n > (int)sizeof chunk) n = (int)sizeof chunk;
        if (st->position == 0 && cyclestart < 0) cyclestart = filled;
        int got = zu_file_read(st->file, chunk, n);
        if (got <= 0) break;
        if (narrow) {
            for (int i = 0; i < got; i++, filled += 2) {
                int16_t v = (int16_t)((chunk[i] - 128) << 8);
                memcpy(out + filled, &v, 2);
            }
        } else {
            memcpy(out + filled, chunk, (size_t)got);
            filled += got;
        }
        st->position += got;
        if (st->position >= d) {
            st->position = 0;
            zu_file_seek(st->file, st->info->dataoffset, 0);
        }
    }
    // The data repeats without end: once the block holds all of it from its
    // start, the rest is copied from the block in doubling runs instead of
    // read again, however short the data (a 1-byte track is no longer read
    // a byte and a seek at a time).
    if (filled < need && cyclestart >= 0 && filled - cyclestart >= (int64_t)d * scale) {
        while (filled < need) {
            int n = filled - cyclestart < need - filled ? filled - cyclestart : need - filled;
            memcpy(out + filled, out + cyclestart, (size_t)n);
            filled += n;
        }
        st->position = (int)((int64_t)(filled - cyclestart) / scale % d);
        zu_file_seek(st->file, st->info->dataoffset + st->position, 0);
    }
    need = zu_sound_getsize(sound);
    if (filled < need) memset(out + filled, 0, (size_t)(need - filled));
    return 0;
}

void zu_videostream_closewav(zu_tvideostream *stream)
{
    tvideowavstate *st = stream == nullptr ? nullptr : wavstate(stream);
    if (st == nullptr) return;
    zu_file_close(st->file);
    zu_mem_dealloc(st->info);
    zu_mem_dealloc(st);
    stream->soundpointer.address = 0;
}

// Sources not read or written here.
int zu_videostream_opensnd(zu_tvideostream *, const char *, int) { return 0; }
int zu_videostream_openavi(zu_tvideostream *, const char *, int) { return 0; }
int zu_videostream_readsnd(zu_tvideostream *) { return 0; }
int zu_videostream_readavi(zu_tvideostream *) { return -1; }
int zu_videostream_writewav(zu_tvideostream *) { return -1; }
int zu_videostream_writesnd(zu_tvideostream *) { return -1; }
int zu_videostream_writeavi(zu_tvideostream *) { return -1; }
