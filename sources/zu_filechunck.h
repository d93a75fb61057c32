// Velkoran Zu chunk files: every engine object is stored as a tree of
// chunks (4-character tag, int32 size including the 8-byte header, data or
// children). One stack of open chunks serves every file handle; writers
// get their sizes filled in on close, readers find children by tag.
#pragma once

#include "zu_types.h"

#include <cstdint>
#include <cstring>
#include <vector>

struct zu_twex;

#define ZU_FILECHUNCK_READ 1
#define ZU_FILECHUNCK_WRITE 2

// One open chunk.
struct tfilechunck {
    int32_t flags;       // ZU_FILECHUNCK_READ or ZU_FILECHUNCK_WRITE
    int32_t start;       // file position of the tag
    int32_t end;         // start + size (read entries)
    int32_t pendingsize; // bytes written so far, header included (write entries)
    int32_t handle;
};

int zu_filechunck_ginstall(zu_twex *wexclass);

void zu_filechunck_openwrite(int handle, const char *tag);
// Finds a chunk by tag (case folded) among the children of the handle's
// innermost open chunk, or at top level; offset counts from the parent's
// data (from the file's start at top level). The tag's file position, or
// -1 when there is none or the file's sizes do not hold.
int zu_filechunck_openread(int handle, int limit, const char *tag, int offset);
// A write chunk gives its size; a read chunk the offset of its next
// sibling, ready for the next openread.
int zu_filechunck_close(int handle);
void zu_filechunck_seek(int handle, int offset, int origin);
int zu_filechunck_read(int handle, void *destination, int n);
int zu_filechunck_readcpu(int handle, void *destination, int n);
int zu_filechunck_write(int handle, const void *source, int n);
int zu_filechunck_writecpu(int handle, const void *source, int n);
void zu_filechunck_update(int handle, int n);
void zu_filechunck_readdata(int handle, int stored, int unpacked, void *destination, int method);
int zu_filechunck_writedata(int handle, int n, const void *source, int method);
int zu_filechunck_readpackedstring(int handle, char *destination);
int zu_filechunck_writepackedstring(int handle, const char *text);
int zu_filechunck_getcurrentstart(int handle);
int zu_filechunck_getcurrentend(int handle);
int zu_filechunck_getsize(int handle);

int zu_filechunck_readint8(int handle, int *value);
int zu_filechunck_writeint8(int handle, int value);
int zu_filechunck_readuint8(int handle, int *value);
int zu_filechunck_readint16(int handle, int *value);
int zu_filechunck_writeint16(int handle, int value);
int zu_filechunck_readuint16(int handle, int *value);
int zu_filechunck_readint32(int handle, int *value);
int zu_filechunck_writeint32(int handle, int value);
int zu_filechunck_readuint32(int handle, int *value);
int zu_filechunck_readint64(int handle, int *value);
int zu_filechunck_writeint64(int handle, int value);
int zu_filechunck_readuint64(int handle, int *value);
int zu_filechunck_readfloat32(int handle, float *value);
int zu_filechunck_writefloat32(int handle, float value);
int zu_filechunck_readfloat64(int handle, float *value);
int zu_filechunck_writefloat64(int handle, float value);
int zu_filechunck_readint(int handle, int *value);
int zu_filechunck_writeint(int handle, int value);
int zu_filechunck_readfloat(int handle, float *value);
int zu_filechunck_writefloat(int handle, float value);
int zu_filechunck_readlong(int handle, int32_t *value);
int zu_filechunck_writelong(int handle, int32_t value);
int zu_filechunck_readvoid(int handle, void **value);
int zu_filechunck_writevoid(int handle, void *value);
int zu_filechunck_readstring(int handle, char *destination);
int zu_filechunck_writestring(int handle, const char *text);

// The bytes of a child chunk of the open chunk, read whole into a block the
// caller deallocates: null when it is missing (found false) or its bytes are
// not all within fileend. size gets the chunk's data size.
uint8_t *zu_filechunck_readwhole(int handle, int limit, int fileend, const char *tag, int *size,
                                 bool *found = nullptr);

// Little-endian values out of a chunk's bytes read whole; reading past the
// end marks the reader failed instead of overrunning.
struct zu_tchunkreader {
    const uint8_t *bytes;
    int size, at;
    bool ok;
    int left() const { return size - at; }
    int32_t int32()
    {
        if (left() < 4) {
            ok = false;
            return 0;
        }
        const uint8_t *p = bytes + at;
        at += 4;
        return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
    }
    float real()
    {
        int32_t v = int32();
        float f;
        memcpy(&f, &v, 4);
        return f;
    }
    // A count the bytes left can hold at `each` bytes per record.
    bool count(int32_t n, int each) const { return n >= 0 && (int64_t)n * each <= left(); }
    // A packed string here (two 16-bit lengths, then the LZ bytes) into a
    // tstr, cut when longer; false, and the reader failed, when the bytes
    // do not hold it.
    bool packedstring(char *name);
    // A fixed string field of n bytes here, cut to a tstr.
    bool fixedstring(char *name, int n);
};


// A child chunk of the open chunk read whole (its claimed size held
// against the bytes the file really has), released on scope exit.
struct zu_tchunkchild {
    uint8_t *bytes = nullptr;
    int size = 0;
    bool found = false;
    zu_tchunkchild(int file, int limit, int fileend, const char *tag)
    {
        bytes = zu_filechunck_readwhole(file, limit, fileend, tag, &size, &found);
    }
    zu_tchunkchild(const zu_tchunkchild &) = delete;
    zu_tchunkchild &operator=(const zu_tchunkchild &) = delete;
    ~zu_tchunkchild();
    // Present but cut short: its bytes are not all in the file, or fewer
    // than the values it must hold.
    bool damaged(int need) const { return found && (bytes == nullptr || size < need); }
    zu_tchunkreader reader() const { return zu_tchunkreader{bytes, bytes != nullptr ? size : 0, 0, bytes != nullptr}; }
};

// A tree of chunks laid out in host memory and handed to a file in one
// write: the bytes openwrite, write and close give, without a file write
// and two seeks per chunk and a write per value. Values are little-endian.
// The bytes grow uncleared: every byte is written once, by its value.
struct zu_tchunkwriter {
    uint8_t *bytes = nullptr;
    int size = 0, room = 0;
    std::vector<int32_t> open; // where the chunks not ended yet start
    zu_tchunkwriter() = default;
    zu_tchunkwriter(const zu_tchunkwriter &) = delete;
    zu_tchunkwriter &operator=(const zu_tchunkwriter &) = delete;
    ~zu_tchunkwriter();
    // Room for n more bytes, made before a large piece is laid.
    void reserve(int n);
    // The next n bytes, for the caller to write whole.
    uint8_t *take(int n)
    {
        if (n > room - size) reserve(n);
        uint8_t *p = bytes + size;
        size += n;
        return p;
    }
    void put(const void *source, int n)
    {
        if (n > 0) memcpy(take(n), source, (size_t)n);
    }
    void int32(int32_t value) { put(&value, 4); }
    void int16(int value)
    {
        int16_t v = (int16_t)value;
        put(&v, 2);
    }
    void begin(const char *tag);
    // Fills in the size of the innermost chunk begun.
    void end();
    // As zu_filechunck_writepackedstring.
    void packedstring(const char *text);
    // A chunk holding one int32.
    void intchunk(const char *tag, int32_t value)
    {
        begin(tag);
        int32(value);
        end();
    }
};

// Writes the laid bytes at the file's position and counts them in the
// handle's open write chunks; its own chunks must all be ended.
int zu_filechunck_writebytes(int handle, const zu_tchunkwriter &laid);

// A chunk of n int32 (float) values.
void zu_filechunck_writeints(int file, const char *tag, const int32_t *values, int n);
void zu_filechunck_writefloats(int file, const char *tag, const float *values, int n);
