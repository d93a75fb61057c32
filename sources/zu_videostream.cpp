// Velkoran Zu video streams: the record, its accessors, the choice of
// source by extension, plug-in sources and the engine's own video file.
#include "zu_videostream.h"

#include "zu_bitmap.h"
#include "zu_console.h"
#include "zu_crunch.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_plugin.h"
#include "zu_sound.h"
#include "zu_str.h"
#include "zu_velkoran.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Kept in 64 bits so that the size checks below compare products computed in 64 bits. The limits
// are applied before a bitmap or buffer is made from a size.
constexpr int64_t MAXSIDE = ZU_VIDEOSTREAM_MAXSIDE;
constexpr int64_t MAXFRAMEBYTES = ZU_VIDEOSTREAM_MAXFRAMEBYTES;
constexpr int64_t MAXSOUNDBYTES = ZU_VIDEOSTREAM_MAXSOUNDBYTES;
// The writer stops before the file would pass what int32 offsets address.
constexpr int64_t MAXFILE = INT32_MAX;

// State of one open file in the engine's own format. zu_videostream_openvid allocates it zeroed
// and hangs it on the stream's videopointer; freestate releases it. Reading and writing share the
// record, so the buffers marked for reading stay null while a file is written.
struct tvideofilestate {
    int32_t file;
    int32_t filesize;
    int32_t nbframeposition; // of the NBFR value (writing)
    int32_t quantization;    // the rate control's current value (writing)
    zu_tbitmap *work;        // the previous frame
    uint8_t *packed;         // a packed frame (reading)
    uint8_t *work10;         // method 10's work buffer (reading)
    uint8_t *soundbuffer;    // a coded sound block (reading)
    // Kept apart from readoffset so that reading can go back to frame 0 after the last frame.
    int32_t firstoffset;     // of the first frame chunk, from ZUVD's data
    int32_t readoffset;      // of the next frame chunk
    int32_t packedsize;      // bytes of packed and work10
    int32_t soundbuffersize; // bytes of soundbuffer
    int32_t failed;          // a write failed: the file is not saved at close
    int32_t chunkopen;       // the ZUVD chunk is open on the file
};

// The cast is unchecked: it holds only while videopointer carries what zu_videostream_openvid put
// there. Null means that no such file is open.
tvideofilestate *filestate(zu_tvideostream *stream)
{
    return static_cast<tvideofilestate *>(stream->videopointer.get());
}

bool sameextension(const char *a, const char *b) { return zu_str_cmpcase(a, b) == 0; }

// A pixel takes two bytes, so 320 by 240 gives 153600. The parameters are 64-bit because 40000 by
// 40000 would give 3200000000, more than an int32 holds.
int64_t framebytes(int64_t sizex, int64_t sizey) { return sizex * sizey * 2; }

// A new record: all zero but the frame, mode and voice, which say none.
void reset(zu_tvideostream *s)
{
    // The owner and its release function are carried over the memset, so a failed open does not
    // cut the record off from its parent object.
    void *parent = s->parentclass;
    zu_tdeleteparentclass release = s->deleteparentclass;
    memset(s, 0, sizeof *s);
    s->parentclass = parent;
    s->deleteparentclass = release;
    s->currentframe = -1;
    // Zero is the write mode, so clearing alone would leave a closed record that
    // zu_videostream_write accepts and closesource tries to close.
    s->filemode = -1;
    s->voice = -1;
}

void freeframe(zu_tvideostream *s)
{
    // The addresses are zeroed after the release, so a second call does not free the same objects
    // again and the next open sees that it has to create a new frame.
    zu_bitmap_free(s->bitmap.get());
    zu_sound_free(s->sound.get());
    s->bitmap.address = 0;
    s->sound.address = 0;
}

// Releases memory only. The file handle lives in this state, so callers close the file first.
// Clearing videopointer turns a repeated call into a no-op.
void freestate(zu_tvideostream *s)
{
    tvideofilestate *st = filestate(s);
    if (st == nullptr) return;
    zu_bitmap_free(st->work);
    zu_mem_dealloc(st->packed);
    zu_mem_dealloc(st->work10);
    zu_mem_dealloc(st->soundbuffer);
    zu_mem_dealloc(st);
    s->videopointer.address = 0;
}

// A plug-in's callback asked for one operation through the parameter slots.
void pluginslots(zu_tvideostream *s, const char *filename, int mode, char *text, int operation)
{
    // All five slots are set on each call, so a plug-in does not see a value left by an earlier
    // request. Slot 4 names the operation, and the others are null or zero where it has no use for
    // them.
    zu_plugin_callbacksetvoidparameter(0, s);
    zu_plugin_callbacksetvoidparameter(1, const_cast<char *>(filename));
    zu_plugin_callbacksetintparameter(2, mode);
    zu_plugin_callbacksetvoidparameter(3, text);
    zu_plugin_callbacksetintparameter(4, operation);
}

// Runs a later operation (read, write or close) on the plug-in that pluginopen stored. Without one
// the result is 0; otherwise it is whatever the callback returns.
int pluginrun(zu_tvideostream *s, int operation)
{
    tplugincallback *entry = s->plugin.get();
    if (entry == nullptr) return 0;
    pluginslots(s, nullptr, 0, nullptr, operation);
    return zu_plugin_callbackrunintfunction(entry);
}

// Walks the registered callbacks, asks each one registered under ZU_VIDEOSTREAM_EXTENSION which
// extension it handles, and opens with the first that matches.
bool pluginopen(zu_tvideostream *s, const char *filename, const char *extension, int mode)
{
    int n = zu_plugin_callbackgetnbfunction();
    for (int i = 0; i < n; i++) {
        tstr name = "";
        zu_tpluginfunction function = nullptr;
        tplugincallback *entry = zu_plugin_callbackgetindexedfunction(i, name, &function);
        if (entry == nullptr || zu_str_cmpcase(name, ZU_VIDEOSTREAM_EXTENSION) != 0) continue;
        tstr handled = "";
        pluginslots(nullptr, nullptr, 0, handled, zu_videostream_pluginextension);
        zu_plugin_callbackrunvoidfunction(entry);
        // The text was filled in by the plug-in, so the last byte is forced to zero to keep the
        // comparison within the buffer.
        handled[ZU_STRSIZE - 1] = 0;
        if (!sameextension(handled, extension)) continue;
        pluginslots(s, filename, mode, nullptr, zu_videostream_pluginopen);
        // The first plug-in that claims the extension decides: if its open fails, the rest are not
        // tried.
        if (zu_plugin_callbackrunintfunction(entry) == 0) return false;
        // Type and entry are recorded after the open succeeded; from then on read, write and close
        // go to this plug-in through pluginrun.
        s->videotype = zu_videotype_plugin;
        zu_p32set(s->plugin, entry);
        return true;
    }
    return false;
}

} // namespace

// Record ---------------------------------------------------------------------------------

zu_tvideostream *zu_videostream_new(void)
{
    // The memory has to be zeroed before reset, because reset reads the parent fields and keeps
    // them.
    auto *s = static_cast<zu_tvideostream *>(zu_mem_clearalloc((int)sizeof(zu_tvideostream)));
    reset(s);
    return s;
}

// Releases the parent object and the record. The source, picture and sound are released by
// zu_videostream_close, so that call comes first.
int zu_videostream_free(zu_tvideostream *stream)
{
    if (stream == nullptr) return 0;
    // The parent goes while the record still exists. A parent set without a release function stays
    // the caller's.
    if (stream->parentclass != nullptr && stream->deleteparentclass != nullptr)
        stream->deleteparentclass(stream->parentclass);
    zu_mem_dealloc(stream);
    return 0;
}

void *zu_videostream_getparentclass(zu_tvideostream *stream) { return stream ? stream->parentclass : nullptr; }

// Replaces the pair without releasing an earlier parent. Passing a null function leaves the
// parent's lifetime to the caller.
int zu_videostream_setparentclass(zu_tvideostream *stream, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (stream == nullptr) return 0;
    stream->parentclass = parentclass;
    stream->deleteparentclass = deleteparentclass;
    return 0;
}

// Accessors ------------------------------------------------------------------------------

#define ZU_VIDEOSTREAM_GET(field, type)                                                                                \
    type zu_videostream_get##field(zu_tvideostream *stream) { return stream == nullptr ? 0 : stream->field; }
// Values are stored unchecked; opening a file of the engine's own format is where sizes are
// tested. A null stream is ignored and the result is 0 either way.
#define ZU_VIDEOSTREAM_SET(field)                                                                                      \
    int zu_videostream_set##field(zu_tvideostream *stream, int value)                                                  \
    {                                                                                                                  \
        if (stream != nullptr) stream->field = value;                                                                  \
        return 0;                                                                                                      \
    }

// A null stream reads as 0, which for currentframe and filemode is also a real value: those two
// say none with -1.
ZU_VIDEOSTREAM_GET(nbframe, int)
ZU_VIDEOSTREAM_GET(framepersecond, int)
ZU_VIDEOSTREAM_GET(videocrunch, int)
ZU_VIDEOSTREAM_GET(quantization, int)
ZU_VIDEOSTREAM_GET(currentframe, int)
ZU_VIDEOSTREAM_GET(soundcrunch, int)
ZU_VIDEOSTREAM_GET(sampleperframe, int)
ZU_VIDEOSTREAM_GET(filemode, int)
ZU_VIDEOSTREAM_GET(maxsizeperframe, int)
ZU_VIDEOSTREAM_SET(sizex)
ZU_VIDEOSTREAM_SET(sizey)
ZU_VIDEOSTREAM_SET(videocrunch)
ZU_VIDEOSTREAM_SET(quantization)
ZU_VIDEOSTREAM_SET(maxsizeperframe)
ZU_VIDEOSTREAM_SET(framepersecond)
ZU_VIDEOSTREAM_SET(currentframe)
ZU_VIDEOSTREAM_SET(soundcrunch)
ZU_VIDEOSTREAM_SET(sampleperframe)
ZU_VIDEOSTREAM_SET(nbframe)

char *zu_videostream_getname(zu_tvideostream *stream) { return stream == nullptr ? nullptr : stream->name; }
// The picture still belongs to the stream: the pointer is good until close or a failed open frees
// the frame.
zu_tbitmap *zu_videostream_getbitmap(zu_tvideostream *stream) { return stream ? stream->bitmap.get() : nullptr; }
zu_tsound *zu_videostream_getsound(zu_tvideostream *stream) { return stream ? stream->sound.get() : nullptr; }
void *zu_videostream_getvideopointer(zu_tvideostream *stream) { return stream ? stream->videopointer.get() : nullptr; }
void *zu_videostream_getsoundpointer(zu_tvideostream *stream) { return stream ? stream->soundpointer.get() : nullptr; }

// Once a frame picture exists its own width is reported, so a later zu_videostream_setsizex does
// not show here until the picture is gone. The height works the same way.
int zu_videostream_getsizex(zu_tvideostream *stream)
{
    if (stream == nullptr) return 0;
    return stream->bitmap ? zu_bitmap_getsizex(stream->bitmap.get()) : stream->sizex;
}

int zu_videostream_getsizey(zu_tvideostream *stream)
{
    if (stream == nullptr) return 0;
    return stream->bitmap ? zu_bitmap_getsizey(stream->bitmap.get()) : stream->sizey;
}

// As with the picture size, the frame sound's real frequency wins over the setting once that sound
// exists.
int zu_videostream_getsoundfrequency(zu_tvideostream *stream)
{
    if (stream == nullptr) return 0;
    return stream->sound ? zu_sound_getfreq(stream->sound.get()) : stream->soundfrequency;
}

int zu_videostream_getsoundstereo(zu_tvideostream *stream)
{
    if (stream == nullptr) return 0;
    return stream->sound ? zu_sound_getstereo(stream->sound.get()) : stream->soundstereo;
}

int zu_videostream_setname(zu_tvideostream *stream, const char *name)
{
    if (stream != nullptr) zu_str_copy(stream->name, name == nullptr ? "" : name);
    return 0;
}

int zu_videostream_setsoundfrequency(zu_tvideostream *stream, int soundfrequency)
{
    // Zero is ignored and keeps the earlier frequency, so this call cannot switch the sound off.
    if (stream != nullptr && soundfrequency != 0) stream->soundfrequency = soundfrequency;
    return 0;
}

int zu_videostream_setsoundstereo(zu_tvideostream *stream, int soundstereo)
{
    // Only the lowest bit counts: 1 and 3 give stereo, 0 and 2 give mono. The size formulas rely
    // on a value of 0 or 1, as in 1 + soundstereo.
    if (stream != nullptr) stream->soundstereo = soundstereo & 1;
    return 0;
}

// Stores the pointer without releasing the one it replaces. While a file of the engine's own
// format is open this slot holds its tvideofilestate, which filestate casts unchecked.
int zu_videostream_setvideopointer(zu_tvideostream *stream, void *videopointer)
{
    if (stream != nullptr) zu_p32set(stream->videopointer, videopointer);
    return 0;
}

int zu_videostream_setsoundpointer(zu_tvideostream *stream, void *soundpointer)
{
    if (stream != nullptr) zu_p32set(stream->soundpointer, soundpointer);
    return 0;
}

// Fills the existing frame picture for the next write. It does nothing before the open has created
// that picture.
int zu_videostream_setbitmap(zu_tvideostream *stream, zu_tbitmap *bitmap)
{
    if (stream == nullptr || !stream->bitmap || bitmap == nullptr) return 0;
    // The conversion to 16 bits and the resize work on a copy, so the caller's bitmap stays as it
    // was.
    zu_tbitmap *copy = zu_bitmap_copy(bitmap);
    if (copy == nullptr) return 0;
    zu_bitmap_convert(copy, 16);
    zu_bitmap_changesize(copy, stream->sizex, stream->sizey);
    zu_bitmap_drawbitmap(stream->bitmap.get(), 0, 0, copy, 0, 255, 255, 255, 255);
    zu_bitmap_free(copy);
    return 0;
}

// Counterpart of zu_videostream_setbitmap for sound: a copy is converted to the frame sound's
// frequency and channels and laid in from position 0. The caller's sound is not altered.
int zu_videostream_setsound(zu_tvideostream *stream, zu_tsound *sound)
{
    if (stream == nullptr || !stream->sound || sound == nullptr) return 0;
    zu_tsound *copy = zu_sound_copy(sound);
    if (copy == nullptr) return 0;
    zu_tsound *frame = stream->sound.get();
    zu_sound_convert(copy, zu_sound_getfreq(frame), zu_sound_getstereo(frame));
    zu_sound_copysound(frame, 0, copy);
    zu_sound_free(copy);
    return 0;
}

// Streaming ------------------------------------------------------------------------------

namespace {
// Declared early because the open needs it, while its body stands after the read and write
// dispatch.
void closesource(zu_tvideostream *s);
}

int zu_videostream_open(zu_tvideostream *stream, const char *filename, int mode)
{
    if (stream == nullptr || filename == nullptr) return 0;
    zu_tvideostream *s = stream;
    // A stream opened again lets go of its earlier source first.
    closesource(s);
    // Cleared after closesource, which picks its close function by these two fields.
    s->videotype = s->soundtype = 0;
    bool opened = false;
    // Reading needs a file that exists and is not empty. Other modes go on, since the file may
    // still have to be made.
    if (mode != 1 || zu_file_getsize(filename) > 0) {
        zu_str_getfilename(s->name, filename);
        // Defaults for a caller that set no size. For the engine's own format, reading replaces
        // them with the sizes stored in the file.
        if (s->sizex < 1) s->sizex = 320;
        if (s->sizey < 1) s->sizey = 240;
        s->filemode = mode;
        tstr extension = "";
        zu_str_getfileextension(extension, filename);
        // The order must match the numbering from zu_videotype_pcx to zu_videotype_vkp, since the
        // type is the index plus one: "gif" at index 3 becomes type 4. closesource tests the same
        // range.
        const char *const pictures[] = {"pcx", "iff", "bmp", "gif", "tga", "dds", "vko", "vkp"};
        int sequence = 0;
        for (int i = 0; i < 8; i++)
            if (sameextension(extension, pictures[i])) sequence = i + 1;
        if (sequence != 0) {
            s->videotype = sequence;
            opened = zu_videostream_opensequence(s, filename, mode) != 0;
        } else if (sameextension(extension, "wav")) {
            s->soundtype = zu_soundtype_wav;
            opened = zu_videostream_openwav(s, filename, mode) != 0;
        } else if (sameextension(extension, "snd")) {
            s->soundtype = zu_soundtype_snd;
            opened = zu_videostream_opensnd(s, filename, mode) != 0;
        } else if (sameextension(extension, "avi")) {
            s->videotype = zu_videotype_avi;
            opened = zu_videostream_openavi(s, filename, mode) != 0;
        } else if (sameextension(extension, "vid")) {
            s->videotype = zu_videotype_vid;
            opened = zu_videostream_openvid(s, filename, mode) != 0;
        } else {
            // Plug-ins are asked last, so one cannot take over an extension handled above.
            opened = pluginopen(s, filename, extension, mode);
        }
    }
    if (!opened) {
        // What an earlier open left goes with the settings; the owner stays.
        freeframe(s);
        // reset clears the picture and sound addresses without freeing them, which is why
        // freeframe has to run first.
        reset(s);
        return 0;
    }
    // Done after the open because a reader learns sizes and rates from the file. A frame rate of 0
    // means a stream without pictures. A picture that is already there is kept.
    if (s->framepersecond != 0 && !s->bitmap) zu_p32set(s->bitmap, zu_bitmap_create(s->name, s->sizex, s->sizey, 16));
    if (s->soundfrequency != 0 && s->sampleperframe != 0 && !s->sound)
        zu_p32set(s->sound, zu_sound_create(s->name, s->soundfrequency, s->soundstereo, s->sampleperframe));
    return 1;
}

// Returns 0 for a null stream or one not open for reading. A successful read of the first frame
// also gives 0, so test the mode before relying on that number.
int zu_videostream_read(zu_tvideostream *stream)
{
    if (stream == nullptr || stream->filemode != 1) return 0;
    switch (stream->videotype) {
    case zu_videotype_vid:
        return zu_videostream_readvid(stream);
    case zu_videotype_plugin:
        return pluginrun(stream, zu_videostream_pluginread);
    case zu_videotype_avi:
        return zu_videostream_readavi(stream);
    // No picture type means a pure sound file, told apart by soundtype.
    case zu_videotype_none:
        if (stream->soundtype == zu_soundtype_wav) return zu_videostream_readwav(stream);
        return zu_videostream_readsnd(stream);
    default:
        return zu_videostream_readsequence(stream);
    }
}

int zu_videostream_write(zu_tvideostream *stream)
{
    if (stream == nullptr || stream->filemode != 0) return 0;
    switch (stream->videotype) {
    case zu_videotype_vid:
        return zu_videostream_writevid(stream);
    case zu_videotype_plugin:
        return pluginrun(stream, zu_videostream_pluginwrite);
    // Sound-only files are not written through this call; -1 reports that.
    case zu_videotype_none:
        return -1;
    case zu_videotype_avi:
        return zu_videostream_writeavi(stream);
    default:
        return zu_videostream_writesequence(stream);
    }
}

namespace {

// Closes what the source holds, not the frame.
void closesource(zu_tvideostream *s)
{
    // Nothing is open, so closing twice, or opening a fresh record, does no harm here.
    if (s->filemode == -1) return;
    if (s->videotype == zu_videotype_vid)
        zu_videostream_closevid(s);
    else if (s->videotype == zu_videotype_plugin)
        pluginrun(s, zu_videostream_pluginclose);
    else if (s->videotype >= zu_videotype_pcx && s->videotype <= zu_videotype_vkp)
        zu_videostream_closesequence(s);
    else if (s->videotype == zu_videotype_none && s->soundtype == zu_soundtype_wav)
        zu_videostream_closewav(s);
}

} // namespace

// Sizes, rates and the other settings survive a close, unlike a failed open, which resets them.
int zu_videostream_close(zu_tvideostream *stream)
{
    if (stream == nullptr) return 0;
    // Must come before filemode is set to -1: closesource returns at once on -1, and
    // zu_videostream_closevid uses the mode to tell writing from reading.
    closesource(stream);
    freeframe(stream);
    stream->currentframe = -1;
    stream->filemode = -1;
    return 0;
}

// The engine's own video file ------------------------------------------------------------

namespace {

// Finds one tagged chunk and reads its single integer. When the tag is missing, the value is left
// untouched and no chunk is left open. Otherwise it is cleared first, so an older setting does not
// linger if nothing is read.
bool readvalue(int file, int limit, const char *tag, int32_t *value)
{
    if (zu_filechunck_openread(file, limit, tag, 0) < 0) return false;
    *value = 0;
    zu_filechunck_readint32(file, value);
    zu_filechunck_close(file);
    return true;
}

// Writes the form that readvalue expects: one tag holding one int32.
void writevalue(int file, const char *tag, int value)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_writeint32(file, value);
    zu_filechunck_close(file);
}

// Opens the next frame chunk of the tag and reads its data into buffer, at
// most capacity bytes; the data's length, or -1 when there is no such
// chunk or it does not fit.
int readframechunk(zu_tvideostream *s, const char *tag, uint8_t *buffer, int capacity)
{
    tvideofilestate *st = filestate(s);
    // The search starts at readoffset, so frames come in file order. If no chunk is found, the
    // offset does not move.
    if (zu_filechunck_openread(st->file, st->filesize, tag, st->readoffset) < 0) return -1;
    // The data begins 8 bytes after the chunk's start. With a start of 100 and an end of 1108, the
    // length is 1000.
    int start = zu_filechunck_getcurrentstart(st->file) + 8, end = zu_filechunck_getcurrentend(st->file);
    // The end comes from the file, so it is held to the real file size. A length that turns out
    // negative is refused below.
    if (end > st->filesize) end = st->filesize;
    int length = end - start;
    bool fits = length >= 0 && length <= capacity;
    // A short read counts as a failure too, so the unpacker is not given a partly filled buffer.
    if (fits && length > 0) fits = zu_filechunck_read(st->file, buffer, length) == length;
    // Moves on even when the chunk did not fit, so the next call does not stop at the same one.
    st->readoffset = zu_filechunck_close(st->file);
    return fits ? length : -1;
}

// Reads the header, checks it and makes the buffers. It may return false at any step without
// cleaning up: the handle and chunkopen tell zu_videostream_openvid what to undo.
bool openvidread(zu_tvideostream *s, tvideofilestate *st, const char *filename)
{
    st->filesize = zu_file_getsize(filename);
    if (st->filesize <= 0) return false;
    st->file = -1;
    zu_file_open(filename, &st->file, 1);
    if (st->file < 0) return false;
    int file = st->file, limit = st->filesize;
    if (zu_filechunck_openread(file, limit, "ZUVD", 0) < 0) return false;
    st->chunkopen = 1;
    int32_t version = 0;
    // Files of version 6241 or lower are refused, as are files with no version chunk.
    if (!readvalue(file, limit, "VERS", &version) || version <= 6241) return false;
    if (zu_filechunck_openread(file, limit, "NAME", 0) < 0) return false;
    zu_filechunck_readpackedstring(file, s->name);
    zu_filechunck_close(file);
    if (!readvalue(file, limit, "SIZX", &s->sizex) || !readvalue(file, limit, "SIZY", &s->sizey) ||
        !readvalue(file, limit, "PACK", &s->videocrunch) || !readvalue(file, limit, "NBFR", &s->nbframe) ||
        !readvalue(file, limit, "FSEC", &s->framepersecond))
        return false;
    // Sizes are settled before anything is made of them.
    if (s->nbframe < 0 || s->videocrunch < 0 || s->videocrunch > 10) return false;
    if (s->framepersecond != 0) {
        if (s->sizex < 1 || s->sizey < 1 || s->sizex > MAXSIDE || s->sizey > MAXSIDE ||
            framebytes(s->sizex, s->sizey) > MAXFRAMEBYTES)
            return false;
        int bytes = (int)framebytes(s->sizex, s->sizey);
        st->work = zu_bitmap_create(s->name, s->sizex, s->sizey, 16);
        // This is also the capacity readframechunk gets, so a packed frame larger than it is
        // passed over, not read.
        st->packedsize = zu_crunch_getsize(bytes);
        st->packed = static_cast<uint8_t *>(zu_mem_alloc(st->packedsize));
        st->work10 = static_cast<uint8_t *>(zu_mem_alloc(st->packedsize));
        if (st->work == nullptr) return false;
    }
    if (!readvalue(file, limit, "SFRE", &s->soundfrequency) || !readvalue(file, limit, "SAMP", &s->sampleperframe) ||
        !readvalue(file, limit, "STER", &s->soundstereo))
        return false;
    s->soundstereo &= 1;
    if (zu_filechunck_openread(file, limit, "SCRU", 0) < 0) return false;
    zu_filechunck_readint32(file, &s->soundcrunch);
    // SCRU is the last header chunk, so the offset after it is where the frame chunks begin. A
    // header chunk added after it would move that start.
    st->firstoffset = st->readoffset = zu_filechunck_close(file);
    if (s->soundfrequency != 0) {
        // Samples take two bytes per channel: 882 stereo samples make 3528 bytes. The product is
        // 64-bit because the count comes from the file.
        int64_t bytes = (int64_t)s->sampleperframe * 2 * (1 + s->soundstereo);
        if (s->soundfrequency < 0 || s->sampleperframe < 0 || bytes > MAXSOUNDBYTES) return false;
        st->soundbuffersize = zu_crunch_getsize((int)bytes);
        // At least one byte is asked for, so the pointer can serve as the sign that sound is
        // wanted even when the size is 0.
        st->soundbuffer = static_cast<uint8_t *>(zu_mem_alloc(st->soundbuffersize < 1 ? 1 : st->soundbuffersize));
    }
    return true;
}

// Checks the settings before any file is created, then writes the header in the order openvidread
// relies on.
bool openvidwrite(zu_tvideostream *s, tvideofilestate *st, const char *filename)
{
    if (s->framepersecond != 0) {
        if (s->sizex > MAXSIDE || s->sizey > MAXSIDE || framebytes(s->sizex, s->sizey) > MAXFRAMEBYTES) return false;
        st->work = zu_bitmap_create(s->name, s->sizex, s->sizey, 16);
        if (st->work == nullptr) return false;
        // Rate control starts from the stream's setting, which also stays its lower bound in
        // zu_videostream_writevid.
        st->quantization = s->quantization;
    }
    // With pictures, each frame carries its share of a second: 22050 Hz at 25 frames gives 882
    // samples, and any remainder is dropped. Without pictures, maxsizeperframe is a byte count:
    // 4096 gives 2048 mono or 1024 stereo samples.
    if (s->soundfrequency != 0) {
        if (s->framepersecond != 0)
            s->sampleperframe = s->soundfrequency / s->framepersecond;
        else
            s->sampleperframe = s->maxsizeperframe >> (s->soundstereo ? 2 : 1);
        if ((int64_t)s->sampleperframe * 2 * (1 + s->soundstereo) > MAXSOUNDBYTES) return false;
    }
    // The file is written beside the old one and replaces it at close.
    st->file = zu_file_safeopen(filename);
    if (st->file < 0) return false;
    int file = st->file;
    zu_filechunck_openwrite(file, "ZUVD");
    st->chunkopen = 1;
    writevalue(file, "VERS", zu_velkoran_getversion());
    zu_filechunck_openwrite(file, "NAME");
    zu_filechunck_writepackedstring(file, s->name);
    zu_filechunck_close(file);
    writevalue(file, "SIZX", s->sizex);
    writevalue(file, "SIZY", s->sizey);
    writevalue(file, "PACK", s->videocrunch);
    zu_filechunck_openwrite(file, "NBFR");
    // The number of frames is not known yet. The position is kept so that zu_videostream_closevid
    // can overwrite the 0 written here.
    st->nbframeposition = zu_file_getpos(file);
    zu_filechunck_writeint32(file, 0);
    zu_filechunck_close(file);
    writevalue(file, "FSEC", s->framepersecond);
    writevalue(file, "SFRE", s->soundfrequency);
    writevalue(file, "SAMP", s->sampleperframe);
    writevalue(file, "STER", s->soundstereo);
    writevalue(file, "SCRU", s->soundcrunch);
    return zu_file_error == 0;
}

// Packs the frame picture with the stream's method into buffer; the size.
int packframe(zu_tvideostream *s, tvideofilestate *st, uint8_t *buffer, int q)
{
    zu_tbitmap *b = s->bitmap.get();
    const uint8_t *pixels = static_cast<const uint8_t *>(zu_bitmap_getpicture(b));
    const uint8_t *previous = static_cast<const uint8_t *>(zu_bitmap_getpicture(st->work));
    int w = zu_bitmap_getsizex(b), h = zu_bitmap_getsizey(b);
    // Goes in as the unpacked size and comes back as the packed one. Methods 9 and 10 also use the
    // previous picture and q; the others code the picture by itself.
    int size = zu_bitmap_getsize(b);
    switch (s->videocrunch) {
    case 6:
        zu_crunch_pack6(pixels, buffer, w, h, &size);
        break;
    case 7:
        zu_crunch_pack7(pixels, buffer, w, h, &size);
        break;
    case 8:
        zu_crunch_pack8(pixels, buffer, w, h, &size);
        break;
    case 9:
        zu_crunch_pack9(pixels, previous, buffer, w, h, &size, q);
        break;
    case 10:
        zu_crunch_pack10(pixels, previous, buffer, w, h, &size, q);
        break;
    default:
        zu_crunch_pack(pixels, nullptr, buffer, 0, &size, s->videocrunch);
        break;
    }
    return size;
}

// Unpacks a packed frame into the frame picture against the work picture.
void unpackframe(zu_tvideostream *s, tvideofilestate *st, uint8_t *buffer, int packedsize, bool reading)
{
    zu_tbitmap *b = s->bitmap.get();
    // Local copies, because the unpackers take the pointers by address; the bitmap's own picture
    // pointer must not move.
    uint8_t *src = buffer, *dst = static_cast<uint8_t *>(zu_bitmap_getpicture(b));
    const uint8_t *previous = static_cast<const uint8_t *>(zu_bitmap_getpicture(st->work));
    int w = zu_bitmap_getsizex(b), h = zu_bitmap_getsizey(b), size = zu_bitmap_getsize(b);
    // The cases mirror those of packframe, so a method added to one needs its partner in the
    // other.
    switch (s->videocrunch) {
    case 6:
        zu_crunch_unpack6(&src, &dst, w, h, packedsize);
        break;
    case 7:
        zu_crunch_unpack7(&src, &dst, w, h, packedsize);
        break;
    case 8:
        zu_crunch_unpack8(&src, &dst, w, h, packedsize);
        break;
    case 9:
        zu_crunch_unpack9(&src, previous, &dst, w, h, size, packedsize);
        break;
    case 10:
        // The fast variant needs work10, which is allocated only for reading. The writer uses the
        // plain one for its own decoding.
        if (reading)
            zu_crunch_fastunpack10(st->work10, &src, previous, &dst, w, h, size, packedsize);
        else
            zu_crunch_unpack10(&src, previous, &dst, w, h, size, packedsize);
        break;
    default:
        zu_crunch_unpack(&src, &dst, size, s->videocrunch, packedsize);
        break;
    }
}

// Writes one chunk unless the file would pass its size limit.
bool writechunk(tvideofilestate *st, const char *tag, const void *data, int size)
{
    // The sum is 64-bit so that it cannot wrap: at position 2147483000, a chunk of 700 bytes gives
    // 2147483712, above 2147483647, and is refused before anything is written.
    if ((int64_t)zu_file_getpos(st->file) + 8 + size + 4 > MAXFILE) return false;
    // Cleared so that the result speaks for this chunk alone, not for an earlier error.
    zu_file_error = 0;
    zu_filechunck_openwrite(st->file, tag);
    if (size > 0) zu_filechunck_write(st->file, data, size);
    zu_filechunck_close(st->file);
    return zu_file_error == 0;
}

} // namespace

int zu_videostream_openvid(zu_tvideostream *stream, const char *filename, int mode)
{
    if (stream == nullptr || filename == nullptr) return 0;
    auto *st = static_cast<tvideofilestate *>(zu_mem_clearalloc((int)sizeof(tvideofilestate)));
    // Zero would pass the file >= 0 test in the cleanup, so "no file" has to be set by hand.
    st->file = -1;
    // Attached before the open runs, so that freestate can find and release it if the open fails.
    zu_p32set(stream->videopointer, st);
    bool ok = mode == 1 ? openvidread(stream, st, filename) : openvidwrite(stream, st, filename);
    if (ok) return 1;
    if (st->file >= 0) {
        // The ZUVD chunk is closed before its file. A failed write is then closed with 0, which
        // drops the new file and leaves the old one in place.
        if (st->chunkopen) zu_filechunck_close(st->file);
        if (mode == 1)
            zu_file_close(st->file);
        else
            zu_file_safeclose(st->file, 0);
    }
    freestate(stream);
    return 0;
}

int zu_videostream_readvid(zu_tvideostream *stream)
{
    tvideofilestate *st = stream == nullptr ? nullptr : filestate(stream);
    if (st == nullptr) return -1;
    zu_tvideostream *s = stream;
    if (s->nbframe <= 0) return -1;
    // Starts from -1, so the first read gives frame 0. With three frames the numbers run 0, 1, 2,
    // 0, and the wrap also sends readoffset back. The number does not choose the chunk; the offset
    // does.
    s->currentframe++;
    if (s->currentframe >= s->nbframe) {
        s->currentframe = 0;
        st->readoffset = st->firstoffset;
    }
    zu_tbitmap *b = s->bitmap.get();
    // Swapping and unpacking need both pictures to have the same byte size; otherwise the picture
    // part is skipped.
    if (b != nullptr && st->work != nullptr && zu_bitmap_getsize(b) == zu_bitmap_getsize(st->work)) {
        if (s->currentframe == 0) {
            // Frame 0 has no predecessor. After a wrap the work picture still holds an older
            // frame, so it is blanked to give the first frame the same reference each time.
            memset(zu_bitmap_getpicture(st->work), 0, zu_bitmap_getsize(st->work));
        } else {
            // Swapping pointers makes the last shown frame the reference without copying it. A
            // picture address taken before this read may point to the older frame afterwards, so
            // fetch it again.
            uint8_t *pixels = b->picture;
            b->picture = st->work->picture;
            st->work->picture = pixels;
        }
        // A missing or oversized chunk ends the frame: the picture keeps
        // what it held.
        int length = readframechunk(s, "VIDE", st->packed, st->packedsize);
        if (length < 0) return s->currentframe;
        unpackframe(s, st, st->packed, length, true);
    }
    zu_tsound *sound = s->sound.get();
    // Sound is decoded into the frame only while voice is -1.
    if (sound != nullptr && s->voice == -1 && st->soundbuffer != nullptr) {
        int length = readframechunk(s, "SOUN", st->soundbuffer, st->soundbuffersize);
        if (length < 0) return s->currentframe;
        const uint8_t *codes = st->soundbuffer;
        int16_t *samples = static_cast<int16_t *>(zu_sound_getbuffer(sound));
        zu_sound_decrunch4(&codes, &samples, zu_sound_getstereo(sound), zu_sound_getsize(sound), length);
    }
    return s->currentframe;
}

int zu_videostream_writevid(zu_tvideostream *stream)
{
    tvideofilestate *st = stream == nullptr ? nullptr : filestate(stream);
    if (st == nullptr || st->file < 0) return -1;
    zu_tvideostream *s = stream;
    zu_tbitmap *b = s->bitmap.get();
    if (b != nullptr && st->work != nullptr) {
        // currentframe is still -1 before the first write, so the first frame is packed with 0
        // whatever the setting. Later frames use the rate control's value.
        int q = s->currentframe == -1 ? 0 : st->quantization;
        int bytes = zu_bitmap_getsize(b);
        auto *buffer = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(bytes)));
        int size = packframe(s, st, buffer, q);
        char line[128];
        snprintf(line, sizeof line, "Video frame %d: %d, quantization: %d", s->nbframe, size, q);
        zu_winbox_printconsol(line);
        int64_t m = s->maxsizeperframe;
        // A limit of 0 switches rate control off. This frame is already packed, so a change takes
        // effect from the next one.
        if (m != 0) {
            // With a limit of 8000, a frame of 9500 bytes passes 9000 and adds 1, 13000 passes
            // 12000 and adds 3, and anything over 16000 adds 5. Up to 7000 takes 1 off; sizes from
            // 7001 to 9000 change nothing.
            int step = size > 2 * m        ? 5
                       : size > 14 * m / 8 ? 4
                       : size > 12 * m / 8 ? 3
                       : size > 10 * m / 8 ? 2
                       : size > 9 * m / 8  ? 1
                                           : 0;
            if (step > 0) {
                st->quantization += step;
                if (st->quantization > 256) st->quantization = 256;
            } else if (size <= 7 * m / 8 && st->quantization > s->quantization) {
                st->quantization--;
            }
        }
        bool written = writechunk(st, "VIDE", buffer, size);
        if (written) {
            // The next frame is coded against what a reader will show.
            unpackframe(s, st, buffer, size, false);
            // The decoded picture becomes the reference for the next frame. The stream's own
            // bitmap now holds it as well, in place of the picture the caller supplied.
            memcpy(zu_bitmap_getpicture(st->work), zu_bitmap_getpicture(b), bytes);
        }
        zu_mem_dealloc(buffer);
        if (!written) {
            // Stays set until close, where it keeps the unfinished file from replacing the old
            // one. The frame numbers do not advance.
            st->failed = 1;
            return -1;
        }
    }
    zu_tsound *sound = s->sound.get();
    if (sound != nullptr) {
        // Goes in as the sound's size and comes back as the length of the coded data, which is
        // what gets written.
        int count = zu_sound_getsize(sound);
        auto *codes = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(count < 1 ? 1 : count)));
        zu_sound_crunch4(static_cast<const int16_t *>(zu_sound_getbuffer(sound)), codes, zu_sound_getstereo(sound),
                         &count);
        bool written = writechunk(st, "SOUN", codes, count);
        zu_mem_dealloc(codes);
        if (!written) {
            st->failed = 1;
            return -1;
        }
        char line[128];
        snprintf(line, sizeof line, "Sound frame %d:%d", s->nbframe, count);
        zu_winbox_printconsol(line);
    }
    // Advanced after both parts are written, so picture and sound share a number. Starting from a
    // count of 0, the first write returns 0 and leaves nbframe at 1.
    s->currentframe = s->nbframe;
    s->nbframe++;
    return s->currentframe;
}

void zu_videostream_closevid(zu_tvideostream *stream)
{
    tvideofilestate *st = stream == nullptr ? nullptr : filestate(stream);
    if (st == nullptr) return;
    if (stream->filemode == 0) {
        // The frame count goes in as it is, outside the chunk sizes.
        int end = zu_file_getpos(st->file);
        // Only the four bytes of the NBFR value are replaced. The position then returns to the
        // end, so that ZUVD is closed there and not in the middle of the header.
        zu_file_seek(st->file, st->nbframeposition, 0);
        int32_t n = stream->nbframe;
        zu_file_writecpu(st->file, &n, 4);
        zu_file_seek(st->file, end, 0);
        zu_filechunck_close(st->file);
        // The new file takes the old one's place only if no chunk failed.
        zu_file_safeclose(st->file, st->failed == 0);
    } else {
        zu_filechunck_close(st->file);
        zu_file_close(st->file);
    }
    // Comes last, since the handle and the failed flag are read from this state above.
    freestate(stream);
}
