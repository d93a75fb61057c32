// Velkoran Zu chunk files.
#include "zu_filechunck.h"

#include "zu_array.h"
#include "zu_crunch.h"
#include "zu_file.h"
#include "zu_mem.h"
#include "zu_str.h"

#include <cstdlib>
#include <cstring>

namespace {

// The array helpers get the addresses of both the array pointer and its count, so either may
// change in a push or a removal. Keep no tfilechunck pointer or reference across one.
void **chunks() { return reinterpret_cast<void **>(&ptr_tfileglobal.filechunck); }

// Index of the handle's innermost entry (of the given direction flags, 0
// for any), -1 when none.
int innermost(int handle, int flags = 0)
{
    // Entries of different handles can interleave on the one stack, so the last entry need not
    // belong to this handle. With handles 3, 5, 3 stacked, a search for 5 gives index 1.
    for (int i = ptr_tfileglobal.nbfilechunck - 1; i >= 0; i--) {
        const tfilechunck &c = ptr_tfileglobal.filechunck[i];
        if (c.handle == handle && (flags == 0 || (c.flags & flags) != 0)) return i;
    }
    return -1;
}

// True for an open chunk of that direction at any depth, not just for the handle's innermost one.
bool hasopen(int handle, int flags) { return innermost(handle, flags) >= 0; }

void push(int flags, int start, int end, int handle)
{
    tfilechunck *c = static_cast<tfilechunck *>(
        zu_array_insertcellenddebug(&ptr_tfileglobal.nbfilechunck, chunks(), sizeof(tfilechunck), __FILE__, __LINE__));
    // Every field is set here, so nothing depends on what the new cell held. pendingsize starts at
    // 0 because openwrite counts the header through update.
    c->flags = flags;
    c->start = start;
    c->end = end;
    c->pendingsize = 0;
    c->handle = handle;
}

void removeentry(int i)
{
    // The entry may lie below those of other handles, so it is removed by index. innermost()
    // relies on the remaining entries keeping their order.
    zu_array_deletecelldebug(&ptr_tfileglobal.nbfilechunck, chunks(), sizeof(tfilechunck), i, __FILE__, __LINE__);
}

// Exactly four characters: a stored tag holding a zero never matches a
// shorter wanted tag.
bool sametag(const char *stored, const char *wanted)
{
    // Looking at five characters is enough to refuse both "ABC" and "ABCDE" without walking a long
    // string.
    if (wanted == nullptr || strnlen(wanted, 5) != 4) return false;
    char a[5];
    memcpy(a, stored, 4);
    a[4] = 0;
    return zu_str_cmpcase(a, wanted) == 0;
}

} // namespace

// The header goes out as the tag written twice; the second copy holds the place of the size until
// close. The start must be taken before these writes, and the entry pushed before update, so that
// the 8 header bytes count for this chunk as well as its parents. A child holding 4 data bytes
// ends at 12, and a parent holding just that child at 20.
void zu_filechunck_openwrite(int handle, const char *tag)
{
    char bytes[4] = {0, 0, 0, 0};
    // A longer tag is cut to four characters and a shorter one padded with zeros. openread finds
    // only four-character tags, so a shorter one cannot be looked up again.
    if (tag != nullptr) memcpy(bytes, tag, strnlen(tag, 4));
    push(ZU_FILECHUNCK_WRITE, zu_file_getpos(handle), 0, handle);
    zu_file_write(handle, bytes, 4);
    zu_file_write(handle, bytes, 4);
    zu_filechunck_update(handle, 8);
}

int zu_filechunck_close(int handle)
{
    int i = innermost(handle);
    if (i < 0) return 0;
    // A copy, because the entry is still needed after removeentry.
    tfilechunck c = ptr_tfileglobal.filechunck[i];
    if (c.flags & ZU_FILECHUNCK_WRITE) {
        // The size is patched 4 bytes after the tag, then the file returns to where it stood, so
        // the next sibling is written after this chunk and not over its data.
        int position = zu_file_getpos(handle);
        zu_file_seek(handle, c.start + 4, 0);
        zu_file_writeint(handle, c.pendingsize);
        zu_file_seek(handle, position, 0);
        removeentry(i);
        // Nothing is added to the parents here: update already counted these bytes in them as they
        // were written.
        return c.pendingsize;
    }
    removeentry(i);
    // Looked up after the removal, so the innermost entry is now the parent. With none, -8 cancels
    // the header and the offset counts from the file's start. For a parent at 0 and a child ending
    // at 20, the result is 20 - 8 = 12, and openread with offset 12 starts again at 20.
    int parent = innermost(handle);
    int64_t parentstart = parent < 0 ? -8 : ptr_tfileglobal.filechunck[parent].start;
    int64_t next = (int64_t)c.end - (parentstart + 8);
    return next < 0 ? 0 : next > INT32_MAX ? INT32_MAX : (int)next;
}

int zu_filechunck_openread(int handle, int limit, const char *tag, int offset)
{
    if (offset < 0) return -1;
    int parent = innermost(handle);
    int64_t from, to;
    if (parent >= 0) {
        const tfilechunck &p = ptr_tfileglobal.filechunck[parent];
        from = (int64_t)p.start + 8 + offset;
        to = p.end;
        // An offset at or past the parent's end means there are no more children, which is how a
        // loop of close and openread finishes. A parent reaching past limit is refused as well.
        if (from >= to || to > limit) return -1;
    } else {
        from = offset;
        to = limit;
        if (from >= to) return -1;
    }
    // Kept in 64 bits so that adding a huge size read from the file cannot overflow before it is
    // compared with the end. A failed search pushes nothing, but it does move the file position.
    int64_t at = from;
    for (;;) {
        zu_file_seek(handle, (int)at, 0);
        char stored[4] = {0, 0, 0, 0};
        // Starting at 0 means a read that leaves size untouched fails the test below.
        int size = 0;
        zu_file_read(handle, stored, 4);
        zu_file_readint(handle, &size);
        // No chunk is smaller than its header, and none runs past its
        // parent or the file: either means the file lies.
        if (size < 8 || at + size > to) return -1;
        if (sametag(stored, tag)) {
            // The file now stands just past the header, at the chunk's first data byte, so typed
            // reads can follow at once.
            push(ZU_FILECHUNCK_READ, (int)at, (int)(at + size), handle);
            return (int)at;
        }
        // size is at least 8 here, so every pass moves forward and the loop must end.
        at += size;
        zu_file_seek(handle, (int)at, 0);
        if (at + 8 >= to) return -1;
    }
}

void zu_filechunck_seek(int handle, int offset, int origin)
{
    // The offset is passed on as it is: with origin 0 it is a file position, not one inside the
    // chunk.
    if (hasopen(handle, ZU_FILECHUNCK_READ)) zu_file_seek(handle, offset, origin);
}

int zu_filechunck_read(int handle, void *destination, int n)
{
    // A result of 0 means no read chunk is open; otherwise the result is the n asked for, not the
    // count zu_file_read gave.
    if (!hasopen(handle, ZU_FILECHUNCK_READ)) return 0;
    zu_file_read(handle, destination, n);
    return n;
}

int zu_filechunck_readcpu(int handle, void *destination, int n)
{
    if (!hasopen(handle, ZU_FILECHUNCK_READ)) return 0;
    zu_file_readcpu(handle, destination, n);
    return n;
}

int zu_filechunck_write(int handle, const void *source, int n)
{
    // Without an open write chunk nothing reaches the file, so openwrite must come first.
    if (!hasopen(handle, ZU_FILECHUNCK_WRITE)) return 0;
    zu_file_write(handle, source, n);
    zu_filechunck_update(handle, n);
    return n;
}

int zu_filechunck_writecpu(int handle, const void *source, int n)
{
    if (!hasopen(handle, ZU_FILECHUNCK_WRITE)) return 0;
    zu_file_writecpu(handle, source, n);
    zu_filechunck_update(handle, n);
    return n;
}

void zu_filechunck_update(int handle, int n)
{
    // Every open write chunk of the handle grows, not just the innermost, because each parent
    // contains its children's bytes. Code that writes with zu_file calls inside an open chunk must
    // call this itself, or the sizes patched on close come out short.
    for (int i = 0; i < ptr_tfileglobal.nbfilechunck; i++) {
        tfilechunck &c = ptr_tfileglobal.filechunck[i];
        if (c.handle == handle && (c.flags & ZU_FILECHUNCK_WRITE)) c.pendingsize += n;
    }
}

void zu_filechunck_readdata(int handle, int stored, int unpacked, void *destination, int method)
{
    int i = innermost(handle, ZU_FILECHUNCK_READ);
    if (i < 0) return;
    // Stored bytes never reach past the chunk: a lying size reads what the
    // chunk holds and reports the failure.
    int64_t left = (int64_t)ptr_tfileglobal.filechunck[i].end - zu_file_getpos(handle);
    if (left < 0) left = 0;
    bool lying = stored > left;
    if (lying) stored = (int)left;
    zu_file_readdata(handle, stored, unpacked, destination, method);
    // Set after the call, so the result of reading the cut data cannot replace the failure.
    if (lying) zu_file_error = -1;
}

int zu_filechunck_writedata(int handle, int n, const void *source, int method)
{
    if (!hasopen(handle, ZU_FILECHUNCK_WRITE)) return 0;
    int written = zu_file_writedata(handle, n, source, method);
    // Counts what was stored, not n: packed data takes a different number of bytes.
    zu_filechunck_update(handle, written);
    return written;
}

int zu_filechunck_readpackedstring(int handle, char *destination)
{
    if (!hasopen(handle, ZU_FILECHUNCK_READ)) return 0;
    int l = 0, p = 0;
    // Both lengths are read unsigned although they are written through int16, so 40000 comes back
    // as 40000 and not as a negative number. This also bounds the block allocated below to 65535
    // bytes.
    zu_filechunck_readuint16(handle, &l);
    zu_filechunck_readuint16(handle, &p);
    if (destination == nullptr) {
        // The packed bytes are skipped, so the next read starts after the string even though no
        // text is delivered.
        zu_file_seek(handle, p, 1);
        zu_file_error = -1;
        return 4 + p;
    }
    // A longer text than a tstr holds is unpacked aside and cut, never
    // written past the destination.
    memset(destination, 0, ZU_STRSIZE);
    if (l > ZU_STRSIZE) {
        uint8_t *whole = static_cast<uint8_t *>(zu_mem_clearalloc(l));
        zu_filechunck_readdata(handle, p, l, whole, zu_crunch_typelzss);
        memcpy(destination, whole, ZU_STRSIZE);
        zu_mem_dealloc(whole);
    } else {
        zu_filechunck_readdata(handle, p, l, destination, zu_crunch_typelzss);
    }
    // l counts the closing zero: "HELLO" has l = 6 and its zero goes at index 5. For an l of 0, or
    // one that fills or exceeds the tstr, the last byte is used.
    destination[l > 0 && l < ZU_STRSIZE ? l - 1 : ZU_STRSIZE - 1] = 0;
    return 4 + p;
}

namespace {

// The text with its zero packed: its unpacked length l and the packed bytes
// (p of them) in a block the caller deallocates.
uint8_t *packstring(const char *text, int *l, int *p)
{
    tstr copy;
    int length = zu_str_getsize(text);
    if (length > 0) memcpy(copy, text, (size_t)length);
    // An empty text still packs its zero, giving l = 1.
    copy[length] = 0;
    *l = length + 1;
    uint8_t *block = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(*l)));
    *p = *l;
    // p goes in as the unpacked length and comes back as the packed one, which is why it is set to
    // l first.
    zu_crunch_pack(reinterpret_cast<const uint8_t *>(copy), nullptr, block, 0, p, zu_crunch_typelzss);
    return block;
}

} // namespace

int zu_filechunck_writepackedstring(int handle, const char *text)
{
    int l = 0, p = 0;
    uint8_t *block = packstring(text, &l, &p);
    // Each part goes through a write that checks for an open chunk, so n is 4 + p with one open
    // and 0 without. The block is released in both cases.
    int n = zu_filechunck_writeint16(handle, l);
    n += zu_filechunck_writeint16(handle, p);
    n += zu_filechunck_write(handle, block, p);
    zu_mem_dealloc(block);
    return n;
}

// Plain free, because reserve gets the block from realloc and not from the zu_mem functions.
zu_tchunkwriter::~zu_tchunkwriter() { free(bytes); }

void zu_tchunkwriter::reserve(int n)
{
    // Subtracting avoids the overflow size + n could have. With size 60, room 64 and n 10, want is
    // 70 and doubling gives 128, so room becomes 128. From an empty writer doubling gives 0 and n
    // decides.
    if (n <= room - size) return;
    // At least doubled: pieces laid one after another copy little.
    int64_t want = (int64_t)size + n, grown = (int64_t)room * 2;
    if (grown > want) want = grown;
    if (want > INT32_MAX) want = INT32_MAX;
    // The block may move here, so a pointer from take() is good only until the next call that adds
    // bytes.
    uint8_t *p = static_cast<uint8_t *>(realloc(bytes, (size_t)want));
    if (p == nullptr) abort();
    bytes = p;
    room = (int)want;
}

void zu_tchunkwriter::begin(const char *tag)
{
    // The tag stands in the size's place until end() fills it in.
    char t[4] = {0, 0, 0, 0};
    if (tag != nullptr) memcpy(t, tag, strnlen(tag, 4));
    // An offset and not a pointer, because the bytes may move as they grow. It is taken before the
    // tag is laid, so it marks the tag itself.
    open.push_back(size);
    put(t, 4);
    put(t, 4);
}

void zu_tchunkwriter::end()
{
    if (open.empty()) return;
    int start = open.back();
    open.pop_back();
    // Children lie between start and size, so they are included without a running count. A chunk
    // begun at 0 with one int32 gives 8 + 4 = 12. Chunks must end in the reverse of the order they
    // began.
    int32_t n = size - start;
    memcpy(bytes + start + 4, &n, 4);
}

void zu_tchunkwriter::packedstring(const char *text)
{
    int l = 0, p = 0;
    uint8_t *block = packstring(text, &l, &p);
    int16(l);
    int16(p);
    put(block, p);
    zu_mem_dealloc(block);
}

int zu_filechunck_writebytes(int handle, const zu_tchunkwriter &laid)
{
    int n = laid.size;
    if (n <= 0) return 0;
    // No open write chunk is required: a laid tree can stand at top level, and update then finds
    // nothing to count.
    zu_file_write(handle, laid.bytes, n);
    zu_filechunck_update(handle, n);
    return n;
}

int zu_filechunck_getcurrentstart(int handle)
{
    int i = innermost(handle, ZU_FILECHUNCK_READ);
    // 0 is also the start of a chunk at the very beginning of a file, so it does not prove that
    // none is open.
    return i < 0 ? 0 : ptr_tfileglobal.filechunck[i].start;
}

int zu_filechunck_getcurrentend(int handle)
{
    int i = innermost(handle, ZU_FILECHUNCK_READ);
    return i < 0 ? 0 : ptr_tfileglobal.filechunck[i].end;
}

int zu_filechunck_getsize(int handle)
{
    // Searches from the bottom of the stack, so the answer is for the handle's outermost chunk,
    // whichever way it is open. The two functions above take the innermost read chunk.
    for (int i = 0; i < ptr_tfileglobal.nbfilechunck; i++) {
        const tfilechunck &c = ptr_tfileglobal.filechunck[i];
        if (c.handle != handle) continue;
        if (c.flags & ZU_FILECHUNCK_WRITE) return c.pendingsize;
        return c.end - c.start + 1;
    }
    return 0;
}

// Typed values ---------------------------------------------------------------

namespace {

// A read with no read chunk open, or short of the value's width, gives 0.
template <typename S, typename T> int readas(int handle, T *value)
{
    S v{};
    int n = (int)sizeof v;
    if (!hasopen(handle, ZU_FILECHUNCK_READ)) {
        n = 0;
    } else if (zu_file_readcpu(handle, &v, n) < n) {
        v = S{};
    }
    if (value != nullptr) *value = (T)v;
    return n;
}

template <typename S> int writeas(int handle, S value)
{
    // Going through the chunk write keeps the size of every open parent right.
    return zu_filechunck_writecpu(handle, &value, (int)sizeof value);
}

} // namespace

int zu_filechunck_readint8(int handle, int *value) { return readas<int8_t>(handle, value); }
// Writes the low byte only, so it serves unsigned values too: 200 is read back as 200 by readuint8
// and as -56 by readint8.
int zu_filechunck_writeint8(int handle, int value) { return writeas<int8_t>(handle, (int8_t)value); }
int zu_filechunck_readuint8(int handle, int *value) { return readas<uint8_t>(handle, value); }
int zu_filechunck_readint16(int handle, int *value) { return readas<int16_t>(handle, value); }
int zu_filechunck_writeint16(int handle, int value) { return writeas<int16_t>(handle, (int16_t)value); }
int zu_filechunck_readuint16(int handle, int *value) { return readas<uint16_t>(handle, value); }
int zu_filechunck_readint32(int handle, int *value) { return readas<int32_t>(handle, value); }
int zu_filechunck_writeint32(int handle, int value) { return writeas<int32_t>(handle, value); }
// The result is an int, so a stored 4294967295 arrives as -1 with the same bits.
int zu_filechunck_readuint32(int handle, int *value) { return readas<int32_t>(handle, value); }
// Despite the name, the int64 calls move four bytes, both reading and writing. Code that computes
// chunk sizes must count 4 for them.
int zu_filechunck_readint64(int handle, int *value) { return readas<int32_t>(handle, value); }
int zu_filechunck_writeint64(int handle, int value) { return writeas<int32_t>(handle, value); }
int zu_filechunck_readuint64(int handle, int *value) { return readas<int32_t>(handle, value); }
int zu_filechunck_readfloat32(int handle, float *value) { return readas<float>(handle, value); }
int zu_filechunck_writefloat32(int handle, float value) { return writeas<float>(handle, value); }
// Takes eight bytes from the file and narrows the double to a float, so digits beyond float
// precision are lost.
int zu_filechunck_readfloat64(int handle, float *value) { return readas<double>(handle, value); }
int zu_filechunck_writefloat64(int handle, float value) { return writeas<double>(handle, (double)value); }
int zu_filechunck_readint(int handle, int *value) { return readas<int32_t>(handle, value); }
int zu_filechunck_writeint(int handle, int value) { return writeas<int32_t>(handle, value); }
int zu_filechunck_readfloat(int handle, float *value) { return readas<float>(handle, value); }
int zu_filechunck_writefloat(int handle, float value) { return writeas<float>(handle, value); }
int zu_filechunck_readlong(int handle, int32_t *value) { return readas<int32_t>(handle, value); }
int zu_filechunck_writelong(int handle, int32_t value) { return writeas<int32_t>(handle, value); }

int zu_filechunck_readvoid(int handle, void **value)
{
    uint32_t v = 0;
    int n = readas<uint32_t>(handle, &v);
    // The file holds four bytes for a pointer, made by zu_addr32 when writing and turned back by
    // zu_ptr here.
    if (value != nullptr) *value = zu_ptr<void>(v);
    return n;
}

int zu_filechunck_writevoid(int handle, void *value) { return writeas<uint32_t>(handle, zu_addr32(value)); }

int zu_filechunck_readstring(int handle, char *destination)
{
    if (!hasopen(handle, ZU_FILECHUNCK_READ)) return 0;
    if (destination == nullptr) return zu_filechunck_read(handle, destination, ZU_STRSIZE);
    zu_file_readstring(handle, destination);
    return ZU_STRSIZE;
}

// Writes ZU_STRSIZE bytes whatever the text's length, so text must point to a full tstr and not to
// a short literal.
int zu_filechunck_writestring(int handle, const char *text) { return zu_filechunck_write(handle, text, ZU_STRSIZE); }

uint8_t *zu_filechunck_readwhole(int handle, int limit, int fileend, const char *tag, int *size, bool *found)
{
    int at = zu_filechunck_openread(handle, limit, tag, 0);
    // found tells a missing chunk from a damaged one, as both return null. size is not set when
    // the chunk is missing, so callers should start it at 0, as zu_tchunkchild does.
    if (found != nullptr) *found = at >= 0;
    if (at < 0) return nullptr;
    int end = zu_filechunck_getcurrentend(handle);
    int n = end - (at + 8);
    uint8_t *bytes = nullptr;
    if (end <= fileend && n >= 0) {
        // An empty chunk still gets a one-byte block, so that null keeps meaning missing or
        // damaged.
        bytes = static_cast<uint8_t *>(zu_mem_alloc(n > 0 ? n : 1));
        zu_file_seek(handle, at + 8, 0);
        if (n > 0 && zu_file_read(handle, bytes, n) != n) {
            zu_mem_dealloc(bytes);
            bytes = nullptr;
        }
    }
    // Closed on the failing paths too; a leftover entry would make the next openread search inside
    // this chunk.
    zu_filechunck_close(handle);
    *size = n;
    return bytes;
}

bool zu_tchunkreader::packedstring(char *name)
{
    zu_tchunkreader &r = *this;
    memset(name, 0, ZU_STRSIZE);
    if (!r.ok || r.bytes == nullptr || r.left() < 4) return r.ok = false;
    const uint8_t *p = r.bytes + r.at;
    // Lengths are low byte first: the bytes 6, 0 give 6. The shifts give the same result on any
    // host.
    int l = p[0] | p[1] << 8, packed = p[2] | p[3] << 8;
    r.at += 4;
    if (packed > r.left()) return r.ok = false;
    auto *whole = static_cast<uint8_t *>(zu_mem_clearalloc(l > 0 ? l : 1));
    // The unpacker gets the addresses of these pointers, so copies are passed and the reader's own
    // place stays untouched.
    uint8_t *source = const_cast<uint8_t *>(r.bytes + r.at), *to = whole;
    bool ok = l == 0 || zu_crunch_unpack(&source, &to, l, zu_crunch_typelzss, packed) == 0;
    memcpy(name, whole, (size_t)(l < ZU_STRSIZE ? l : ZU_STRSIZE));
    zu_mem_dealloc(whole);
    name[ZU_STRSIZE - 1] = 0;
    // Moves on by the stored length even when unpacking failed, which leaves the reader at the
    // field after the string.
    r.at += packed;
    if (!ok) r.ok = false;
    return ok;
}

bool zu_tchunkreader::fixedstring(char *name, int n)
{
    zu_tchunkreader &r = *this;
    memset(name, 0, ZU_STRSIZE);
    if (!r.ok || r.bytes == nullptr || r.left() < n) return r.ok = false;
    // Only the copy is cut to a tstr; the reader still moves by all n bytes, so the next field is
    // read from its right place.
    memcpy(name, r.bytes + r.at, (size_t)(n < ZU_STRSIZE ? n : ZU_STRSIZE));
    name[ZU_STRSIZE - 1] = 0;
    r.at += n;
    return true;
}

zu_tchunkchild::~zu_tchunkchild()
{
    // Must match the zu_mem_alloc in readwhole. bytes is null when the chunk was missing or
    // damaged.
    if (bytes != nullptr) zu_mem_dealloc(bytes);
}

void zu_filechunck_writeints(int file, const char *tag, const int32_t *values, int n)
{
    // Each value is a file write of its own. Three values give a chunk of 8 + 3 * 4 = 20 bytes,
    // and n = 0 leaves a bare header of size 8.
    zu_filechunck_openwrite(file, tag);
    for (int i = 0; i < n; i++)
        zu_filechunck_writeint32(file, values[i]);
    zu_filechunck_close(file);
}

void zu_filechunck_writefloats(int file, const char *tag, const float *values, int n)
{
    zu_filechunck_openwrite(file, tag);
    for (int i = 0; i < n; i++)
        zu_filechunck_writefloat32(file, values[i]);
    zu_filechunck_close(file);
}
