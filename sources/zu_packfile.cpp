// Velkoran Zu packed files.
#include "zu_packfile.h"

#include "zu_crunch.h"
#include "zu_crypt.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"

#include <cstring>

namespace {

// The older layout: "PAKF", size, a 16-byte name, method, packed and
// unpacked sizes, then the packed bytes.
const int OLDHEADER = 36;
const int OLDNAME = 16;

// The most bytes one packed byte can give back, per method 0 to 5: itself;
// a two-byte run of 128; eight 1-bit codes a byte, each a run code; a
// two-byte match of 64; eight 1-bit codes; two 1-bit codes for a match of
// 64. A larger unpacked size than this allows is damage.
const int64_t EXPANSION[6] = {1, 64, 512, 32, 8, 256};

bool sizesfit(int method, int packed, int unpacked, int64_t room)
{
    return method >= 0 && method <= 5 && packed >= 0 && packed <= room && unpacked >= 0 &&
           unpacked <= EXPANSION[method] * packed;
}

struct pakfreader {
    int handle;
    int start; // of the PAKF chunk
    int end;
};

// Opens the named file and its PAKF chunk, which must lie inside the file.
bool openpakf(const char *name, pakfreader *r)
{
    int limit = 0;
    r->handle = zu_file_openwhole(name, &limit);
    if (r->handle < 0) return false;
    r->start = zu_filechunck_openread(r->handle, limit, "PAKF", 0);
    if (r->start >= 0) {
        r->end = zu_filechunck_getcurrentend(r->handle);
        if (r->end >= (int64_t)r->start + 8 && r->end <= limit) return true;
        zu_filechunck_close(r->handle);
    }
    zu_file_close(r->handle);
    return false;
}

// Opens a child of the PAKF chunk and leaves the handle on its data.
// Returns the data size; -1 when the child is missing; -2 when it runs past
// the chunk (it is then closed again).
int openchild(const pakfreader *r, const char *tag)
{
    int start = zu_filechunck_openread(r->handle, r->end, tag, 0);
    if (start < 0) return -1;
    int64_t end = zu_filechunck_getcurrentend(r->handle);
    if (end < (int64_t)start + 8 || end > r->end) {
        zu_filechunck_close(r->handle);
        return -2;
    }
    zu_filechunck_seek(r->handle, start + 8, 0);
    return (int)(end - start - 8);
}

// Reads count ints of a child; false when it is missing or too short.
bool readints(const pakfreader *r, const char *tag, int *values, int count)
{
    int size = openchild(r, tag);
    if (size < 0) return false;
    bool ok = size >= count * 4;
    for (int i = 0; ok && i < count; i++)
        zu_filechunck_readint32(r->handle, &values[i]);
    zu_filechunck_close(r->handle);
    return ok;
}

bool readname(const pakfreader *r, char *name)
{
    int size = openchild(r, "NAME");
    if (size < 0) return false;
    zu_filechunck_readpackedstring(r->handle, name);
    name[ZU_STRSIZE - 1] = 0;
    zu_filechunck_close(r->handle);
    return true;
}

// The older header after the tag and size: name, method, packed and
// unpacked sizes. The PAKF chunk is closed; the handle reads on.
bool readoldheader(const pakfreader *r, char *name, int *method, int *packed, int *unpacked)
{
    zu_filechunck_close(r->handle);
    if ((int64_t)r->end - r->start < OLDHEADER) return false;
    zu_file_seek(r->handle, r->start + 8, 0);
    zu_file_read(r->handle, name, OLDNAME);
    name[OLDNAME - 1] = 0;
    zu_file_readint32(r->handle, method);
    zu_file_readint32(r->handle, packed);
    zu_file_readint32(r->handle, unpacked);
    return zu_file_error == 0;
}

// Reads the packed bytes, every size checked against the chunk before
// anything is allocated; null when they do not fit.
uint8_t *readpacked(const pakfreader *r, bool old, int method, int packed, int unpacked)
{
    if (old) {
        if (!sizesfit(method, packed, unpacked, (int64_t)r->end - r->start - OLDHEADER)) return nullptr;
        uint8_t *src = static_cast<uint8_t *>(zu_mem_alloc(packed));
        if (src != nullptr && zu_file_read(r->handle, src, packed) != packed) {
            zu_mem_dealloc(src);
            src = nullptr;
        }
        return src;
    }
    int size = openchild(r, "DATA");
    if (size < 0) return nullptr;
    uint8_t *src = nullptr;
    if (sizesfit(method, packed, unpacked, size)) {
        src = static_cast<uint8_t *>(zu_mem_alloc(packed));
        if (src != nullptr) {
            zu_filechunck_read(r->handle, src, packed);
            if (zu_file_error != 0) {
                zu_mem_dealloc(src);
                src = nullptr;
            }
        }
    }
    zu_filechunck_close(r->handle);
    return src;
}

// The block of the unpacked size, owned by file and line; null when the
// stream is damaged.
void *unpack(uint8_t *src, int method, int packed, int unpacked, const char *file, int line)
{
    uint8_t *dst = static_cast<uint8_t *>(zu_mem_allocdebug(unpacked, file, line));
    uint8_t *s = src, *d = dst;
    if (dst != nullptr && zu_crunch_unpack(&s, &d, unpacked, method, packed) != 0) {
        zu_mem_deallocdebug(dst, file, line);
        dst = nullptr;
    }
    return dst;
}

} // namespace

void zu_packfile_loaddebug(const char *name, char *nameout, void **data, int *size, const char *password,
                           const char *file, int line)
{
    if (nameout != nullptr) nameout[0] = 0;
    if (data != nullptr) *data = nullptr;
    if (size != nullptr) *size = 0;
    pakfreader r;
    if (data == nullptr || size == nullptr || name == nullptr || !openpakf(name, &r)) return;
    tstr stored = "";
    int method = -1, mode = 0, dsiz[2] = {-1, -1};
    int vers = openchild(&r, "VERS");
    bool old = vers == -1;
    uint8_t *src = nullptr;
    if (old) {
        if (readoldheader(&r, stored, &method, &dsiz[0], &dsiz[1]))
            src = readpacked(&r, true, method, dsiz[0], dsiz[1]);
    } else {
        if (vers >= 0) zu_filechunck_close(r.handle);
        // Without its method, mode or sizes the data cannot be read back.
        if (vers >= 0 && readints(&r, "PACK", &method, 1) && readints(&r, "CRYP", &mode, 1) &&
            readints(&r, "DSIZ", dsiz, 2)) {
            readname(&r, stored);
            src = readpacked(&r, false, method, dsiz[0], dsiz[1]);
        }
        zu_filechunck_close(r.handle);
    }
    zu_file_close(r.handle);
    if (src == nullptr) return;
    void *result = unpack(src, method, dsiz[0], dsiz[1], file, line);
    zu_mem_dealloc(src);
    if (result == nullptr) return;
    if (!old) zu_crypt_decrypt(dsiz[1], result, password, mode);
    if (nameout != nullptr) zu_str_copy(nameout, stored);
    *data = result;
    *size = dsiz[1];
}

void zu_packfile_save(const char *name, const char *storedname, const void *data, int method, int size,
                      const char *password, int cryptmode)
{
    // Other methods would leave the output unwritten; nothing is saved.
    if (name == nullptr || size < 0 || (data == nullptr && size > 0) || method < 0 || method > 5) return;
    uint8_t *out = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(size)));
    int packed = 0;
    if (size > 0) {
        uint8_t *copy = static_cast<uint8_t *>(zu_mem_copyalloc(data, size));
        zu_crypt_encrypt(size, copy, password, cryptmode);
        packed = size;
        zu_crunch_pack(copy, nullptr, out, 0, &packed, method);
        zu_mem_dealloc(copy);
    }
    int handle = zu_file_safeopen(name);
    if (handle >= 0) {
        zu_filechunck_openwrite(handle, "PAKF");
        zu_filechunck_openwrite(handle, "VERS");
        zu_filechunck_writeint32(handle, ZU_SYS_VERSION);
        zu_filechunck_close(handle);
        zu_filechunck_openwrite(handle, "PACK");
        zu_filechunck_writeint32(handle, method);
        zu_filechunck_close(handle);
        zu_filechunck_openwrite(handle, "CRYP");
        zu_filechunck_writeint32(handle, cryptmode);
        zu_filechunck_close(handle);
        zu_filechunck_openwrite(handle, "NAME");
        zu_filechunck_writepackedstring(handle, storedname == nullptr ? "" : storedname);
        zu_filechunck_close(handle);
        zu_filechunck_openwrite(handle, "DSIZ");
        zu_filechunck_writeint32(handle, packed);
        zu_filechunck_writeint32(handle, size);
        zu_filechunck_close(handle);
        zu_filechunck_openwrite(handle, "DATA");
        if (packed > 0) zu_filechunck_write(handle, out, packed);
        zu_filechunck_close(handle);
        zu_filechunck_close(handle);
        zu_file_safeclose(handle, 1);
    }
    zu_mem_dealloc(out);
}

void zu_packfile_load(const char *name, char *nameout, void **data, int *size, const char *password)
{
    zu_packfile_loaddebug(name, nameout, data, size, password, __FILE__, __LINE__);
}

void zu_packfile_getinfo(const char *name, char *nameout, int *method, int *cryptmode, int *size)
{
    if (nameout != nullptr) nameout[0] = 0;
    if (method != nullptr) *method = 0;
    if (cryptmode != nullptr) *cryptmode = 0;
    if (size != nullptr) *size = 0;
    pakfreader r;
    if (name == nullptr || !openpakf(name, &r)) return;
    int vers = openchild(&r, "VERS");
    if (vers == -1) {
        tstr stored;
        int m = 0, packed = 0, unpacked = 0;
        if (readoldheader(&r, stored, &m, &packed, &unpacked)) {
            if (nameout != nullptr) zu_str_copy(nameout, stored);
            if (method != nullptr) *method = m;
            if (size != nullptr) *size = unpacked;
        }
    } else {
        if (vers >= 0) zu_filechunck_close(r.handle);
        if (method != nullptr) readints(&r, "PACK", method, 1);
        if (cryptmode != nullptr) readints(&r, "CRYP", cryptmode, 1);
        if (nameout != nullptr) readname(&r, nameout);
        int dsiz[2] = {0, 0};
        if (size != nullptr && readints(&r, "DSIZ", dsiz, 2)) *size = dsiz[1];
        zu_filechunck_close(r.handle);
    }
    zu_file_close(r.handle);
}
