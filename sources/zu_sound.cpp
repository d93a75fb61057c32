// Velkoran Zu sounds: the record, the SOUN chunk file, RIFF WAVE files and
// the choice of format by extension with the plug-in hooks.
#include "zu_sound.h"

#include "zu_console.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_plugin.h"
#include "zu_str.h"
#include "zu_velkoran.h"

#include <cstring>

namespace {

const int versionfixedname = 6225;   // below: a 512-byte name field
const int versioncountedname = 6227; // below: an int32 count and the bytes
const int versionrawsamples = 4436;  // below: levels 1 and 2 unpacked at once
const int versionold = 5201;         // below: the packing of that time
// Sample blocks a sound may claim: everything the 32-bit engine could hold.
const int32_t maxsize = 0x7FFFFFF0;

// The names under which plug-ins register. The load hook takes a file name and an extension
// buffer; the save hook takes a sound, a file name and an extension buffer. Leaving all but the
// buffer null asks for the extension handled.
const char *loadhook = "zu_sound_extensionload";
const char *savehook = "zu_sound_extensionsave";

void red(const char *function, const char *what, const char *name)
{
    tstr text;
    zu_str_copy(text, function);
    zu_str_append(text, "() error: ");
    zu_str_append(text, what);
    if (name != nullptr) {
        zu_str_append(text, " ");
        zu_str_append(text, name);
    }
    zu_winbox_printcolorconsol(text, 0xF800);
}

// Folds plain ASCII letters without regard to locale. Callers pass bytes as unsigned, so
// characters above 127 compare as themselves.
int lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool samecase(const char *a, const char *b)
{
    for (; *a != 0 && *b != 0; a++, b++)
        if (lower((uint8_t)*a) != lower((uint8_t)*b)) return false;
    // Equal only if both strings ended together: "wav" and "wave" differ here, and two empty
    // strings match.
    return *a == *b;
}

// The text after the last "." of the file part, or "".
const char *extension(const char *path)
{
    const char *dot = nullptr;
    for (const char *p = path; *p != 0; p++) {
        if (*p == '.') dot = p;
        // A separator forgets the dot seen so far, so "a.b/kick" has no extension, while
        // "kick.old.wav" gives "wav".
        if (*p == '/' || *p == '\\' || *p == ':') dot = nullptr;
    }
    return dot != nullptr ? dot + 1 : "";
}

// The file name without directory and extension.
void basename(char *dst, const char *path)
{
    const char *start = path;
    for (const char *p = path; *p != 0; p++)
        if (*p == '/' || *p == '\\' || *p == ':') start = p + 1;
    const char *ext = extension(start);
    // The extension starts just after its dot, so the dot at ext - 1 ends the name: "kick.wav"
    // gives 4 characters. A name ending in a dot has an empty extension and keeps the dot.
    size_t n = *ext != 0 ? (size_t)(ext - 1 - start) : strlen(start);
    if (n > ZU_STRSIZE - 1) n = ZU_STRSIZE - 1;
    memcpy(dst, start, n);
    dst[n] = 0;
}

// Cleared memory gives every field a known start, with no buffer and no parent, so a chunk that
// lacks a child leaves zero there.
zu_tsound *newsound(void) { return static_cast<zu_tsound *>(zu_mem_clearalloc((int)sizeof(zu_tsound))); }

// For sounds that failed while being loaded and were never handed out. Unlike zu_sound_free it
// calls no release callback.
void freesound(zu_tsound *s)
{
    if (s == nullptr) return;
    zu_mem_dealloc(s->buffer);
    zu_mem_dealloc(s);
}

// --- SOUN ------------------------------------------------------------------------

int payload(int handle)
{
    // The bounds include the 8-byte chunk head, so a chunk from 100 to 120 holds 12 bytes. The sum
    // is done in 64 bits and never goes below zero.
    int64_t n = (int64_t)zu_filechunck_getcurrentend(handle) - zu_filechunck_getcurrentstart(handle) - 8;
    return n < 0 ? 0 : (int)n;
}

bool readbytes(int handle, void *destination, int n)
{
    if (n <= 0) return true;
    // The error flag is global and may be left over from an earlier call, so it is cleared to
    // speak for this read alone.
    zu_file_error = 0;
    zu_filechunck_read(handle, destination, n);
    return zu_file_error == 0;
}

// A child of the open SOUN by tag: its payload size, or -1.
int openchild(int handle, int filelen, const char *tag)
{
    // On -1 nothing was opened and the caller must not close. On any other result, 0 included, the
    // caller has to close the chunk.
    if (zu_filechunck_openread(handle, filelen, tag, 0) < 0) return -1;
    return payload(handle);
}

// One int32 child; absent (or too short) leaves the value alone.
bool readint(int handle, int filelen, const char *tag, int32_t *value)
{
    int n = openchild(handle, filelen, tag);
    if (n < 0) return false;
    // Bytes beyond the first four are ignored.
    bool ok = n >= 4 && readbytes(handle, value, 4);
    zu_filechunck_close(handle);
    return ok;
}

// The name buffer must hold ZU_STRSIZE bytes. Without a NAME child it keeps what it had, which is
// empty for a new sound.
void readname(int handle, int filelen, int version, char *name)
{
    int n = openchild(handle, filelen, "NAME");
    if (n < 0) return;
    if (version < versionfixedname) {
        // A field shorter than the full size is ignored and the name stays as it was.
        if (n >= ZU_STRSIZE) readbytes(handle, name, ZU_STRSIZE);
    } else if (version < versioncountedname) {
        int32_t count = 0;
        // The count has to fit in the payload left after its own 4 bytes: with a payload of 10, at
        // most 6 is accepted.
        if (n >= 4 && readbytes(handle, &count, 4) && count >= 0 && count <= n - 4) {
            // A name too long for the buffer is cut, leaving one byte for the terminator.
            int keep = count < ZU_STRSIZE - 1 ? count : ZU_STRSIZE - 1;
            if (!readbytes(handle, name, keep)) keep = 0;
            name[keep] = 0;
        }
    } else if (n >= 4) {
        zu_filechunck_readpackedstring(handle, name);
        if (zu_file_error != 0) name[0] = 0;
    }
    // A fixed-size field can be full to its last byte, so the terminator is set here for every
    // format.
    name[ZU_STRSIZE - 1] = 0;
    zu_filechunck_close(handle);
}

// SAMP by the version's rules; false for sizes the chunk does not hold.
bool readsamples(int handle, int filelen, int version, zu_tsound *s)
{
    int n = openchild(handle, filelen, "SAMP");
    // A sound without samples is valid. Both sizes drop to 0 so that they agree with the missing
    // buffer.
    if (n < 0) {
        s->size = 0;
        s->crunchsize = 0;
        return true;
    }
    bool ok = false;
    if (version < versionrawsamples) {
        if (s->level == 0) {
            // The stated size is checked against the payload before anything is allocated, so a
            // wrong size in the file can neither claim memory nor read past the chunk.
            ok = s->size <= n;
            if (ok) {
                // An empty sound still gets one byte, so its buffer is not null.
                s->buffer = static_cast<int16_t *>(zu_mem_clearalloc(s->size > 0 ? s->size : 1));
                ok = readbytes(handle, s->buffer, s->size);
            }
        } else if (s->level <= 2) {
            // Codes stored as they are: their count bounds the samples.
            int32_t frames = s->size >> (s->stereo + 1);
            // The unpackers produce the stated number of samples, so the codes for that many must
            // be present. With a size of 1000 in stereo, that is 250 frames of 4 bytes.
            ok = zu_sound_crunchcodesize(s->level, s->stereo, frames) <= n;
            if (ok) {
                uint8_t *codes = static_cast<uint8_t *>(zu_mem_alloc(n > 0 ? n : 1));
                ok = readbytes(handle, codes, n);
                s->buffer = static_cast<int16_t *>(zu_mem_clearalloc(s->size > 0 ? s->size : 1));
                // The unpackers take the addresses of both pointers, so they get working copies.
                // The originals are still needed, one to be freed and the other as the sound's
                // buffer.
                const uint8_t *in = codes;
                int16_t *out = s->buffer;
                if (ok && s->level == 1) zu_sound_decrunch1(&in, &out, s->stereo, s->size, n);
                if (ok && s->level == 2) zu_sound_decrunch2(&in, &out, s->stereo, s->size, n);
                zu_mem_dealloc(codes);
                // The buffer now holds plain samples, and the level has to say so or a later step
                // would unpack them again.
                s->level = 0;
            }
        } else {
            // What these files hold is unknown: silence of the stated size.
            ok = s->size <= n;
            if (ok) s->buffer = static_cast<int16_t *>(zu_mem_clearalloc(s->size > 0 ? s->size : 1));
        }
        // What this branch stores has the unpacked size, so the packed size has to match it.
        s->crunchsize = s->size;
    } else if (s->level == 0) {
        ok = s->size <= n;
        if (ok) {
            s->buffer = static_cast<int16_t *>(zu_mem_alloc(s->size > 0 ? s->size : 1));
            ok = readbytes(handle, s->buffer, s->size);
        }
        s->crunchsize = s->size;
    } else {
        // Packed samples are kept as stored. The bytes held are then crunchsize, while size
        // remains the unpacked length.
        ok = s->crunchsize <= n;
        if (ok) {
            s->buffer = static_cast<int16_t *>(zu_mem_alloc(s->crunchsize > 0 ? s->crunchsize : 1));
            ok = readbytes(handle, s->buffer, s->crunchsize);
        }
    }
    zu_filechunck_close(handle);
    return ok;
}

bool readsound(int handle, int filelen, int version, zu_tsound *s)
{
    // The fields come first because readsamples depends on them: level, stereo and both sizes
    // decide how much of SAMP is read and how.
    readint(handle, filelen, "PACK", &s->level);
    readname(handle, filelen, version, s->name);
    readint(handle, filelen, "FREQ", &s->freq);
    readint(handle, filelen, "STER", &s->stereo);
    readint(handle, filelen, "SIZE", &s->size);
    // Serves as the default when there is no CSZE child.
    s->crunchsize = s->size;
    readint(handle, filelen, "CSZE", &s->crunchsize);
    if (s->freq < 1) s->freq = 1;
    // Must be exactly 0 or 1, since stereo + 1 is used as a shift count and as a factor for the
    // frame size.
    s->stereo = s->stereo != 0 ? 1 : 0;
    if (s->level < 0 || s->level > 5 || s->size < 0 || s->size > maxsize || s->crunchsize < 0) {
        red("zu_sound_loadchunck", "bad sizes or level in", s->name);
        return false;
    }
    if (!readsamples(handle, filelen, version, s)) {
        red("zu_sound_loadchunck", "samples past the chunk in", s->name);
        return false;
    }
    s->name[ZU_STRSIZE - 1] = 0;
    return true;
}

// Writes the counterpart of readint: one child chunk that holds a single int32.
void writeint(int handle, const char *tag, int32_t value)
{
    zu_filechunck_openwrite(handle, tag);
    zu_filechunck_writeint32(handle, value);
    zu_filechunck_close(handle);
}

// --- RIFF WAVE -------------------------------------------------------------------

int32_t le32(const uint8_t *b) { return (int32_t)(b[0] | b[1] << 8 | b[2] << 16 | (uint32_t)b[3] << 24); }
// The result is signed: the bytes FE FF give -2. Callers that want an unsigned field cast it to
// uint16_t.
int32_t le16(const uint8_t *b) { return (int16_t)(b[0] | b[1] << 8); }

// Walks the chunks of an open file from start to end for tag. pad: an
// odd-sized chunk is followed by a pad byte.
int findchunk(int handle, int filesize, const char *tag, int *start, int *end, bool pad)
{
    // Positions are 64-bit because a chunk size can be anything up to 4 GB and would overflow an
    // int when added.
    int64_t at = *start;
    int64_t limit = *end;
    while (at + 8 <= limit) {
        uint8_t head[8];
        zu_file_seek(handle, (int)at, 0);
        zu_file_error = 0;
        zu_file_read(handle, head, 8);
        // Both bounds are written only on a match, so they keep the caller's values on every
        // failing path.
        if (zu_file_error != 0) return -1;
        uint32_t size = (uint32_t)le32(head + 4);
        bool same = true;
        for (int i = 0; i < 4; i++)
            same = same && lower(head[i]) == lower((uint8_t)tag[i]);
        if (same) {
            *start = (int)at;
            // The end is cut to the file's length: a chunk at 36 that claims 1000 bytes in a file
            // of 500 ends at 500.
            int64_t e = at + 8 + (int64_t)size;
            *end = (int)(e > filesize ? filesize : e);
            return 0;
        }
        // An empty chunk that is not the one looked for ends the search.
        if (size == 0) return -1;
        // Steps over head, content and pad byte: a chunk of 5 bytes advances by 8 + 5 + 1 = 14, or
        // by 13 without padding.
        at += 8 + (int64_t)size + (pad ? (size & 1) : 0);
    }
    return -1;
}

// The description of an open WAV file, with a data size cut to the bytes
// present; false when a chunk is missing or the form is not WAVE.
bool readwavinfo(int handle, int filesize, tsoundwavinfo *info, uint8_t *fmt, int *fmtsize)
{
    // The fmt buffer must have room for 40 bytes. Its unused part is zeroed further down, and
    // fmtsize says how much really came from the file.
    memset(info, 0, sizeof *info);
    int start = 0, end = filesize;
    // The 12 bytes are the chunk head and the form type, which is read next.
    if (findchunk(handle, filesize, "RIFF", &start, &end, true) != 0 || start + 12 > filesize) return false;
    int riff = start;
    uint8_t form[4];
    zu_file_seek(handle, riff + 8, 0);
    zu_file_read(handle, form, 4);
    info->formtype = le32(form);
    start = riff + 12;
    // The search goes on to the end of the file and not of the RIFF chunk, so a wrong size in the
    // RIFF head does not hide the chunks behind it.
    end = filesize;
    if (findchunk(handle, filesize, "fmt ", &start, &end, true) != 0) return false;
    int n = end - start - 8;
    // 16 bytes are the plain PCM description. Longer ones are read up to 40, which covers the
    // extensible form.
    if (n < 16) return false;
    if (n > 40) n = 40;
    memset(fmt, 0, 40);
    zu_file_seek(handle, start + 8, 0);
    zu_file_error = 0;
    zu_file_read(handle, fmt, n);
    if (zu_file_error != 0) return false;
    *fmtsize = n;
    info->formattag = (uint16_t)le16(fmt);
    info->channels = (uint16_t)le16(fmt + 2);
    info->samplerate = le32(fmt + 4);
    info->byterate = le32(fmt + 8);
    info->blockalign = (uint16_t)le16(fmt + 12);
    info->bits = (uint16_t)le16(fmt + 14);
    // Data after odd chunks lies past their pad byte; writers that left it
    // out are found by a second search without pads.
    start = riff + 12;
    end = filesize;
    if (findchunk(handle, filesize, "data", &start, &end, true) != 0) {
        start = riff + 12;
        end = filesize;
        if (findchunk(handle, filesize, "data", &start, &end, false) != 0) return false;
    }
    if (memcmp(form, "WAVE", 4) != 0) return false;
    info->dataoffset = start + 8;
    info->datasize = end - start - 8;
    if (info->datasize < 0) info->datasize = 0;
    return true;
}

bool openread(const char *filename, int *handle, int *size)
{
    *handle = zu_file_openwhole(filename, size);
    return *handle >= 0;
}

// PCM only: tag 1, or the extensible form whose sub-format is PCM.
bool pcm(const uint8_t *fmt, int fmtsize, int tag)
{
    if (tag == 1) return true;
    // In the extensible form the sub-format starts at byte 24 with the real format tag, so at
    // least 26 bytes must have been read.
    return tag == 0xFFFE && fmtsize >= 26 && le16(fmt + 24) == 1;
}

void put16(uint8_t *b, int v)
{
    // Keeps the low 16 bits, least significant byte first, whatever the machine's own order.
    b[0] = (uint8_t)v;
    b[1] = (uint8_t)(v >> 8);
}
void put32(uint8_t *b, int32_t v)
{
    put16(b, v);
    put16(b + 2, v >> 16);
}

void *runhook(tplugincallback *entry) { return zu_plugin_callbackrunvoidfunction(entry); }

} // namespace

// --- Record --------------------------------------------------------------------------

zu_tsound *zu_sound_create(const char *name, int freq, int stereo, int nbsample)
{
    stereo = stereo < 0 ? 0 : stereo > 1 ? 1 : stereo;
    // nbsample counts frames of 16-bit samples, so 44100 in stereo take 176400 bytes. The product
    // is formed in 64 bits so that the limit below sees its true value.
    int64_t bytes = nbsample > 0 ? (int64_t)nbsample * 2 * (stereo + 1) : 0;
    if (bytes > maxsize) {
        red("zu_sound_create", "too many samples for", name);
        return nullptr;
    }
    zu_tsound *s = newsound();
    if (name != nullptr) zu_str_copy(s->name, name);
    s->freq = freq < 1 ? 1 : freq;
    s->stereo = stereo;
    s->size = (int32_t)bytes;
    s->crunchsize = s->size;
    // Cleared memory is silence. Without samples the buffer stays null.
    if (bytes > 0) s->buffer = static_cast<int16_t *>(zu_mem_clearalloc((int)bytes));
    return s;
}

zu_tsound *zu_sound_copy(zu_tsound *sound)
{
    if (sound == nullptr) return nullptr;
    zu_tsound *s = newsound();
    *s = *sound;
    // The copy gets no parent, or freeing it would release the original's parent as well.
    s->parent = nullptr;
    s->release = nullptr;
    // The struct copy has duplicated the address. Clearing it keeps both sounds from freeing one
    // buffer, even when there is nothing to copy.
    s->buffer = nullptr;
    // The bytes in the buffer are the packed ones unless the level is 0.
    int32_t n = sound->level != 0 ? sound->crunchsize : sound->size;
    if (sound->buffer != nullptr && n > 0) {
        s->buffer = static_cast<int16_t *>(zu_mem_alloc(n));
        memcpy(s->buffer, sound->buffer, n);
    }
    return s;
}

int zu_sound_free(zu_tsound *sound)
{
    if (sound == nullptr) return 0;
    zu_mem_dealloc(sound->buffer);
    sound->buffer = nullptr;
    // The callback receives the parent and not the sound, which is freed after it returns.
    if (sound->parent != nullptr && sound->release != nullptr) sound->release(sound->parent);
    zu_mem_dealloc(sound);
    return 0;
}

void *zu_sound_getparentclass(zu_tsound *sound) { return sound != nullptr ? sound->parent : nullptr; }

int zu_sound_setparentclass(zu_tsound *sound, void *parent, zu_tdeleteparentclass callback)
{
    if (sound == nullptr) return 0;
    // A parent set earlier is replaced without being released.
    sound->parent = parent;
    sound->release = callback;
    return 0;
}

char *zu_sound_getname(zu_tsound *sound) { return sound != nullptr ? sound->name : nullptr; }

int zu_sound_setname(zu_tsound *sound, const char *name)
{
    if (sound == nullptr) return 0;
    if (name == nullptr) name = "";
    // A longer name is cut to fit, and a null name has become the empty one.
    size_t n = strnlen(name, ZU_STRSIZE - 1);
    memcpy(sound->name, name, n);
    sound->name[n] = 0;
    return 0;
}

int zu_sound_getsize(const zu_tsound *sound) { return sound != nullptr ? sound->size : 0; }
void *zu_sound_getbuffer(const zu_tsound *sound) { return sound != nullptr ? sound->buffer : nullptr; }
int zu_sound_getfreq(const zu_tsound *sound) { return sound != nullptr ? sound->freq : 0; }

int zu_sound_setfreq(zu_tsound *sound, int freq)
{
    // The rate is kept at 1 or more, as in zu_sound_create and the loaders.
    if (sound != nullptr) sound->freq = freq < 1 ? 1 : freq;
    return 0;
}

int zu_sound_getstereo(const zu_tsound *sound) { return sound != nullptr && sound->stereo ? 1 : 0; }
// Counts frames from the unpacked size, packed or not: 176400 bytes in stereo are shifted by 2 and
// give 44100.
int zu_sound_getnbsample(const zu_tsound *sound) { return sound != nullptr ? sound->size >> (sound->stereo + 1) : 0; }
int zu_sound_getcrunch(const zu_tsound *sound) { return sound != nullptr ? sound->level : 0; }
int zu_sound_getcrunchsize(const zu_tsound *sound) { return sound != nullptr ? sound->crunchsize : 0; }

// --- SOUN chunk ------------------------------------------------------------------------

zu_tsound *zu_sound_loadchunck(int filenum, int filelen, int offset)
{
    if (zu_filechunck_openread(filenum, filelen, "SOUN", offset) < 0) return nullptr;
    zu_tsound *s = newsound();
    // Without a VERS child the version stays 0 and the oldest rules apply.
    int32_t version = 0;
    readint(filenum, filelen, "VERS", &version);
    bool ok = readsound(filenum, filelen, version, s);
    zu_filechunck_close(filenum);
    if (!ok) {
        freesound(s);
        return nullptr;
    }
    // The old packing is undone here, so its size is bounded by what the
    // stored bytes can give: a run of at most 128 bytes per two codes of at
    // least a bit each, and then 2 or 4 sample bytes per code byte.
    int64_t most = (int64_t)s->crunchsize * 512 * (s->level == 1 ? 2 : 4);
    // With 100 stored bytes, level 1 may state up to 102400 bytes and levels 2 and 3 up to 204800.
    // The test stands before the unpacking, which relies on the stated size.
    if (version < versionold && s->level >= 1 && s->level <= 3 && s->size > most) {
        red("zu_sound_loadchunck", "bad sizes or level in", s->name);
        freesound(s);
        return nullptr;
    }
    // Has to follow the size test. Newer files keep their packing and skip this step.
    if (version < versionold) zu_sound_decrunch1400(s);
    return s;
}

int zu_sound_savechunck(zu_tsound *sound, int filenum)
{
    zu_filechunck_openwrite(filenum, "SOUN");
    zu_tsound *s = zu_sound_copy(sound);
    // With a null sound the SOUN chunk is still written, but without children.
    if (s != nullptr) {
        writeint(filenum, "VERS", zu_velkoran_getversion());
        writeint(filenum, "PACK", s->level);
        zu_filechunck_openwrite(filenum, "NAME");
        zu_filechunck_writepackedstring(filenum, s->name);
        zu_filechunck_close(filenum);
        writeint(filenum, "FREQ", s->freq);
        writeint(filenum, "STER", s->stereo);
        writeint(filenum, "SIZE", s->size);
        writeint(filenum, "CSZE", s->crunchsize);
        zu_filechunck_openwrite(filenum, "SAMP");
        // Must match what the reader takes for the level: crunchsize bytes when packed, size bytes
        // when plain.
        int32_t n = s->level != 0 ? s->crunchsize : s->size;
        if (s->buffer != nullptr && n > 0) zu_filechunck_write(filenum, s->buffer, n);
        zu_filechunck_close(filenum);
        zu_sound_free(s);
    }
    return zu_filechunck_close(filenum);
}

zu_tsound *zu_sound_load(const char *filename)
{
    if (filename == nullptr) return nullptr;
    int handle = -1, size = 0;
    if (!openread(filename, &handle, &size)) return nullptr;
    zu_tsound *s = zu_sound_loadchunck(handle, size, 0);
    zu_file_close(handle);
    // A sound stored without a name takes that of its file, so "kick.snd" becomes "kick".
    if (s != nullptr && s->name[0] == 0) basename(s->name, filename);
    return s;
}

// Written beside the old file and renamed over it: a failed save keeps it.
int zu_sound_save(zu_tsound *sound, const char *filename)
{
    if (filename == nullptr) return -1;
    int handle = zu_file_safeopen(filename);
    if (handle >= 0) {
        zu_sound_savechunck(sound, handle);
        // The save counts as done only when this close returns 0; otherwise the error is printed
        // and -1 returned.
        if (zu_file_safeclose(handle, 1) == 0) return 0;
    }
    red("zu_sound_save", "could not write", filename);
    return -1;
}

// --- RIFF WAVE -------------------------------------------------------------------------

int zu_sound_findchunkriffwav(const char *filename, const char *tag, int *start, int *end)
{
    // start and end work both ways: they give the range to search and come back as the bounds of
    // the chunk found, head included. They have to be set again before another search.
    if (filename == nullptr || tag == nullptr || start == nullptr || end == nullptr) return -1;
    int size = zu_file_getsize(filename);
    // Refuses a range outside the file, so the walk starts from a position that exists.
    if (*start >= size || *end > size || *start < 0) return -1;
    int handle = -1;
    zu_file_open(filename, &handle, 1);
    if (zu_file_error != 0 || handle < 0) return -1;
    int result = findchunk(handle, size, tag, start, end, true);
    zu_file_close(handle);
    return result;
}

tsoundwavinfo *zu_sound_loadwavinfo(const char *filename)
{
    if (filename == nullptr) return nullptr;
    int handle = -1, size = 0;
    if (!openread(filename, &handle, &size)) return nullptr;
    tsoundwavinfo info;
    uint8_t fmt[40];
    int fmtsize = 0;
    bool ok = readwavinfo(handle, size, &info, fmt, &fmtsize);
    zu_file_close(handle);
    if (!ok) return nullptr;
    // Allocated only once the file has been read in full. The caller owns the result.
    tsoundwavinfo *result = static_cast<tsoundwavinfo *>(zu_mem_alloc((int)sizeof(tsoundwavinfo)));
    *result = info;
    return result;
}

zu_tsound *zu_sound_loadwav(const char *filename)
{
    if (filename == nullptr) return nullptr;
    int handle = -1, size = 0;
    if (!openread(filename, &handle, &size)) return nullptr;
    tsoundwavinfo info;
    uint8_t fmt[40];
    int fmtsize = 0;
    zu_tsound *s = nullptr;
    // Accepts what converts directly to 16-bit samples: PCM of 8 or 16 bits, mono or stereo. Any
    // other file gives null.
    bool ok = readwavinfo(handle, size, &info, fmt, &fmtsize) && (info.bits == 8 || info.bits == 16) &&
              (info.channels == 1 || info.channels == 2) && pcm(fmt, fmtsize, info.formattag);
    if (ok) {
        // Whole frames of what the file holds.
        int32_t frame = info.channels * (info.bits / 8);
        // A last frame that is incomplete is dropped: 1003 bytes of 16-bit stereo, 4 bytes a
        // frame, become 1000.
        int32_t bytes = info.datasize - info.datasize % frame;
        // 8-bit samples are widened to 16 bits, so the buffer needs twice the bytes that are read.
        int32_t samplebytes = info.bits == 8 ? bytes * 2 : bytes;
        s = newsound();
        basename(s->name, filename);
        s->freq = info.samplerate < 1 ? 1 : info.samplerate;
        s->stereo = info.channels == 2;
        s->size = samplebytes;
        s->crunchsize = samplebytes;
        s->buffer = static_cast<int16_t *>(zu_mem_clearalloc(samplebytes > 0 ? samplebytes : 1));
        zu_file_seek(handle, info.dataoffset, 0);
        zu_file_error = 0;
        if (bytes > 0) zu_file_read(handle, s->buffer, bytes);
        ok = zu_file_error == 0;
        if (ok && info.bits == 8) {
            const uint8_t *in = reinterpret_cast<const uint8_t *>(s->buffer);
            // Widens in place from the end. Sample i is written to bytes 2i and 2i + 1, which are
            // already consumed at that point; going forwards would destroy input not yet read. The
            // values 0, 128 and 255 become -32768, 0 and 32512.
            for (int32_t i = bytes - 1; i >= 0; i--)
                s->buffer[i] = (int16_t)((in[i] - 128) * 256);
        }
        if (!ok) {
            freesound(s);
            s = nullptr;
        }
    }
    zu_file_close(handle);
    return s;
}

int zu_sound_savewav(zu_tsound *sound, const char *filename)
{
    if (sound == nullptr || filename == nullptr) return 0;
    // Works on the caller's sound and not on a copy, so the sound stays at level 0 after the save.
    zu_sound_crunch(sound, 0);
    int32_t n = zu_sound_getnbsample(sound);
    // Bytes in a frame, 2 for mono and 4 for stereo. It serves the block size, the byte rate and
    // the data size alike.
    int b = 2 * (sound->stereo + 1);
    uint8_t head[44];
    memcpy(head, "RIFF", 4);
    // The RIFF size leaves out its own 8-byte head, so 44 header bytes count as 36.
    put32(head + 4, 36 + n * b);
    memcpy(head + 8, "WAVEfmt ", 8);
    put32(head + 16, 16);
    put16(head + 20, 1);
    put16(head + 22, sound->stereo + 1);
    put32(head + 24, sound->freq);
    // Bytes per second: 44100 in stereo gives 176400.
    put32(head + 28, sound->freq * b);
    put16(head + 32, b);
    put16(head + 34, 16);
    memcpy(head + 36, "data", 4);
    put32(head + 40, n * b);
    int handle = zu_file_safeopen(filename);
    if (handle >= 0) {
        zu_file_write(handle, head, 44);
        // Samples are little-endian int16 in memory as in the file.
        if (n > 0) zu_file_write(handle, sound->buffer, n * b);
        if (zu_file_safeclose(handle, 1) == 0) return 0;
    }
    red("zu_sound_savewav", "could not write", filename);
    return -1;
}

// --- Choice by extension ---------------------------------------------------------------

zu_tsound *zu_sound_loadall(const char *filename)
{
    if (filename == nullptr) return nullptr;
    const char *ext = extension(filename);
    zu_tsound *s = nullptr;
    // The built-in formats come first, so a hook is asked about these extensions only if the
    // built-in loader fails.
    if (samecase(ext, "snd"))
        s = zu_sound_load(filename);
    else if (samecase(ext, "wav"))
        s = zu_sound_loadwav(filename);
    if (s != nullptr) return s;
    tplugincallback *entry = zu_plugin_callbackgetnamedfunction(loadhook);
    if (entry != nullptr) {
        tstr handled = {};
        // Asks the hook which extension it handles. This uses the same parameter slots, so those
        // for the real call are set afterwards.
        zu_sound_getextension(0, handled);
        if (samecase(handled, ext)) {
            zu_plugin_callbacksetvoidparameter(0, const_cast<char *>(filename));
            // The null buffer is what tells the hook to load instead of naming its extension.
            zu_plugin_callbacksetvoidparameter(1, nullptr);
            s = static_cast<zu_tsound *>(runhook(entry));
            if (s != nullptr) return s;
        }
    }
    // The last resort is the SOUN reader, which goes by content, so a sound chunk is found under
    // an unfamiliar extension too.
    return zu_sound_load(filename);
}

void zu_sound_getextension(int save, char *extension)
{
    if (extension == nullptr) return;
    // Without a hook the answer is the empty string. The buffer must hold ZU_STRSIZE bytes, as the
    // last line writes to its final byte.
    extension[0] = 0;
    tplugincallback *entry = zu_plugin_callbackgetnamedfunction(save ? savehook : loadhook);
    if (entry == nullptr) return;
    // Asked with null arguments, the hook only writes what it handles.
    zu_plugin_callbacksetvoidparameter(0, nullptr);
    zu_plugin_callbacksetvoidparameter(1, save ? nullptr : extension);
    zu_plugin_callbacksetvoidparameter(2, save ? extension : nullptr);
    // The two hooks differ in what they return, a pointer for loading and an int for saving, so
    // each needs its own way of being run.
    if (save)
        zu_plugin_callbackrunintfunction(entry);
    else
        runhook(entry);
    // Keeps the text terminated even if the hook filled the whole buffer.
    extension[ZU_STRSIZE - 1] = 0;
}

int zu_sound_saveall(zu_tsound *sound, const char *filename)
{
    if (filename == nullptr) return -1;
    const char *ext = extension(filename);
    if (samecase(ext, "snd")) return zu_sound_save(sound, filename);
    // Unlike in zu_sound_loadall, a failure is final here: no hook or other format is tried after
    // it.
    if (samecase(ext, "wav")) return zu_sound_savewav(sound, filename);
    tplugincallback *entry = zu_plugin_callbackgetnamedfunction(savehook);
    if (entry != nullptr) {
        tstr handled = {};
        zu_sound_getextension(1, handled);
        if (samecase(handled, ext)) {
            zu_plugin_callbacksetvoidparameter(0, sound);
            zu_plugin_callbacksetvoidparameter(1, const_cast<char *>(filename));
            zu_plugin_callbacksetvoidparameter(2, nullptr);
            return zu_plugin_callbackrunintfunction(entry);
        }
    }
    // An extension nobody handles gets the SOUN format under the name given.
    return zu_sound_save(sound, filename);
}

namespace {

int inserthook(const char *name, void *callback)
{
    zu_plugin_callbackinsert(name, reinterpret_cast<zu_tpluginfunction>(callback));
    return 0;
}

int deletehook(const char *name, void *callback)
{
    tplugincallback *entry = zu_plugin_callbackgetnamedfunction(name);
    // Deletes the entry only if it holds this very callback, so a plug-in cannot remove a hook
    // registered by another. The entry stores a 32-bit address, hence the conversion.
    if (entry != nullptr && entry->function == zu_addr32(callback)) zu_plugin_callbackdelete(entry);
    return 0;
}

} // namespace

int zu_sound_insertloadextension(void *callback) { return inserthook(loadhook, callback); }
int zu_sound_insertsaveextension(void *callback) { return inserthook(savehook, callback); }
int zu_sound_deleteloadextension(void *callback) { return deletehook(loadhook, callback); }
int zu_sound_deletesaveextension(void *callback) { return deletehook(savehook, callback); }
