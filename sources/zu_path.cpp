// Velkoran Zu paths: the record, its keys, and the PT3D chunk of level files
// and single-path "pth" files.
#include "zu_path.h"

#include "zu_array.h"
#include "zu_crunch.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include <cstring>

// Camera keys are copied into paths as they are.
static_assert(sizeof(tpathkey) == sizeof(tcameraanim), "a path key is a camera key");
// Equal sizes alone would let two fields trade places unnoticed. Pinning the offsets as well keeps
// the block copy in zu_path_importscn3d correct if either structure changes.
static_assert(offsetof(tpathkey, angle) == offsetof(tcameraanim, angle), "a path key is a camera key");
static_assert(offsetof(tpathkey, spare) == offsetof(tcameraanim, spare), "a path key is a camera key");

namespace {

const int RED = 0x8000;
// Keys before version 6246 had an extra word after the position.
const int OLDKEYBYTES = 32;
// No packer unpacks one byte into more than this many: a QUAT claiming more
// is a lie that must not size an allocation.
const int64_t MAXEXPANSION = 1024;
// The largest key block a path may hold.
const int64_t MAXBLOCK = 256 << 20;

void red(const char *text) { zu_winbox_printcolorconsol(text, RED); }

// Writes one child chunk holding a single integer. The open and close must stay paired, since the
// child nests inside whichever chunk the caller has open.
void writeint(int file, const char *tag, int32_t value)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_writeint(file, value);
    zu_filechunck_close(file);
}

using tchild = zu_tchunkchild;

// A packed string after 6226, a fixed 512-byte string before.
bool readname(int version, const tchild &k, char *name)
{
    zu_tchunkreader r = k.reader();
    // A chunk without VERS arrives here as version 0 and so takes the fixed-length form.
    return version <= 6226 ? r.fixedstring(name, ZU_STRSIZE) : r.packedstring(name);
}

// The n keys of QUAT (missing: no bytes), unpacked by method; null unless
// they unpack to exactly n keys of `each` bytes.
uint8_t *readkeys(const tchild &k, int32_t n, int each, int32_t method)
{
    // The product is taken in 64 bits because the count comes from the file: 100,000,000 keys of
    // 28 bytes make 2,800,000,000, which no longer fits in 32 bits.
    int64_t want = (int64_t)n * each;
    int stored = k.found ? k.size : 0;
    // With 28-byte keys the limit works out at 9,586,980 keys. It also keeps the later casts of
    // the size to int within range.
    if (n < 0 || want > MAXBLOCK) return nullptr;
    // Stored keys must match the size exactly, while packed ones are only held to the expansion
    // limit. Ten packed bytes may claim at most 10,240: 365 keys of 28 bytes (10,220) pass and 366
    // (10,248) are refused, all before anything is allocated.
    if (method == zu_crunch_typestore ? want != stored : want > (int64_t)stored * MAXEXPANSION) return nullptr;
    // At least one byte is allocated, so that a path with no keys gives a non-null block. The
    // caller takes null to mean damage.
    auto *block = static_cast<uint8_t *>(zu_mem_clearalloc(want > 0 ? (int)want : 1));
    if (want == 0) return block;
    if (k.bytes == nullptr) {
        zu_mem_dealloc(block);
        return nullptr;
    }
    if (method == zu_crunch_typestore) {
        memcpy(block, k.bytes, (size_t)want);
        return block;
    }
    uint8_t *source = k.bytes, *to = block;
    // The unpacker moves the output pointer along, so success is not enough: the pointer must also
    // stop exactly at the end of the block. A short result would otherwise leave zeroed keys at
    // the tail.
    if (zu_crunch_unpack(&source, &to, (int)want, method, stored) != 0 || to != block + want) {
        zu_mem_dealloc(block);
        return nullptr;
    }
    return block;
}

// The children of an open PT3D chunk. 1 read, 0 no PACK, -1 damaged.
int readpath(int file, int limit, int fileend, zu_tpath **out)
{
    int32_t version = 0, method = 0;
    {
        // Each of these children lives in its own block and is gone before the next one is looked
        // up.
        tchild k(file, limit, fileend, "VERS");
        if (k.damaged(4)) return -1;
        if (k.found) version = k.reader().int32();
    }
    {
        tchild k(file, limit, fileend, "PACK");
        // This return comes before the path is created, so the caller gets 0 with a null path and
        // prints no damage message.
        if (!k.found) return 0;
        if (k.damaged(4)) return -1;
        method = k.reader().int32();
    }
    // The path is handed to the caller before the remaining children are read. On any later -1 the
    // caller can then free the partly filled record.
    zu_tpath *path = zu_path_new();
    *out = path;
    {
        tchild k(file, limit, fileend, "NAME");
        // A missing NAME is accepted and leaves the zeroed name. One that is present but
        // unreadable counts as damage.
        if (k.found && (k.bytes == nullptr || !readname(version, k, path->name))) return -1;
    }
    {
        tchild k(file, limit, fileend, "SPED");
        if (k.damaged(4)) return -1;
        if (k.found) path->speed = k.reader().int32();
    }
    int32_t n = 0;
    {
        tchild k(file, limit, fileend, "NQUT");
        if (k.damaged(4)) return -1;
        if (k.found) n = k.reader().int32();
        if (n < 0) return -1;
    }
    tchild k(file, limit, fileend, "QUAT");
    if (k.found && k.bytes == nullptr) return -1;
    bool old = version <= 6245;
    uint8_t *block = readkeys(k, n, old ? OLDKEYBYTES : (int)sizeof(tpathkey), method);
    if (block == nullptr) return -1;
    if (n > 0) {
        zu_array_insertp32(path->nbkey, path->key, 0, n);
        if (!old) {
            memcpy(path->key.get(), block, (size_t)n * sizeof(tpathkey));
        } else {
            // Word 3 of an old key goes; the other seven are the key.
            for (int i = 0; i < n; i++) {
                const uint8_t *from = block + (size_t)i * OLDKEYBYTES;
                uint8_t *to = reinterpret_cast<uint8_t *>(&path->key[i]);
                // Bytes 0 to 11 are the position and 12 to 15 are skipped. Bytes 16 to 31, the
                // angles and the spare word, land at 12 to 27 of the 28-byte key. Old key 2, for
                // example, is read from byte 64 of the block.
                memcpy(to, from, 12);
                memcpy(to + 12, from + 16, 16);
            }
        }
    }
    zu_mem_dealloc(block);
    return 1;
}

} // namespace

// Record ----------------------------------------------------------------------------------------

zu_tpath *zu_path_new(void) { return static_cast<zu_tpath *>(zu_mem_clearalloc((int)sizeof(zu_tpath))); }

// The record is first copied whole, which brings along addresses the original still owns. Those
// are cleared before the keys are duplicated, so each path can be freed separately. Name, speed
// and counter carry over, but the parent object does not: freeing the copy must not delete it a
// second time.
zu_tpath *zu_path_copy(zu_tpath *path)
{
    if (path == nullptr) return nullptr;
    auto *copy = static_cast<zu_tpath *>(zu_mem_copyalloc(path, (int)sizeof(zu_tpath)));
    copy->parentclass = 0;
    copy->deleteparentclass = 0;
    copy->nbkey = 0;
    // Must be cleared before the insert below, which would otherwise work on the original's key
    // array.
    copy->key.address = 0;
    if (path->nbkey > 0 && path->key) {
        tpathkey *keys = zu_array_insertp32(copy->nbkey, copy->key, 0, path->nbkey);
        memcpy(keys, path->key.get(), (size_t)path->nbkey * sizeof(tpathkey));
    }
    return copy;
}

void zu_path_free(zu_tpath *path)
{
    if (path == nullptr) return;
    zu_path_deleteall(path);
    // The callback runs only if both an object and a deleter were set. The record still exists at
    // that moment, but its keys are already gone.
    if (path->parentclass != 0 && path->deleteparentclass != 0)
        zu_ptr<void(void *)>(path->deleteparentclass)(zu_ptr<void>(path->parentclass));
    zu_mem_dealloc(path);
}

void zu_path_deleteall(zu_tpath *path)
{
    if (path == nullptr) return;
    if (path->key) zu_array_freep32(path->nbkey, path->key);
    path->nbkey = 0;
}

void *zu_path_getparentclass(zu_tpath *path) { return path == nullptr ? nullptr : zu_ptr(path->parentclass); }

// Replaces the pair without calling the earlier deleter, so an object attached before stays the
// caller's to free. With a null deleter, zu_path_free leaves the object alone.
void zu_path_setparentclass(zu_tpath *path, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (path == nullptr) return;
    path->parentclass = zu_addr32(parentclass);
    path->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
}

char *zu_path_getname(zu_tpath *path) { return path == nullptr ? nullptr : path->name; }

void zu_path_setname(zu_tpath *path, const char *name)
{
    if (path == nullptr || name == nullptr) return;
    zu_str_copy(path->name, name);
}

// File ----------------------------------------------------------------------------------------

zu_tpath *zu_path_load(const char *filename)
{
    if (filename == nullptr) return nullptr;
    return zu_file_loadwhole(filename, zu_path_loadchunck);
}

zu_tpath *zu_path_loadchunck(int file, int limit, int offset)
{
    // Children are read whole, so their claimed sizes are held against the
    // bytes the file really has.
    int fileend = zu_file_getlength(file);
    // Taken before PT3D is opened, so that the closing loop below knows the caller's nesting
    // depth. It then closes PT3D and whatever else is still open, whichever return readpath took.
    int depth = ptr_tfileglobal.nbfilechunck;
    if (zu_filechunck_openread(file, limit, "PT3D", offset) < 0) {
        red("zu_path_loadchunck() error: [PT3D] not found!");
        return nullptr;
    }
    zu_tpath *path = nullptr;
    int r = readpath(file, limit, fileend, &path);
    while (ptr_tfileglobal.nbfilechunck > depth)
        zu_filechunck_close(file);
    if (r < 0) red("zu_path_loadchunck() error: [PT3D] damaged!");
    // With 0 the path is still null, which zu_path_free accepts. With -1 it may be a half-read
    // record that has to be freed.
    if (r <= 0) {
        zu_path_free(path);
        return nullptr;
    }
    return path;
}

void zu_path_save(zu_tpath *path, const char *filename)
{
    if (path == nullptr || filename == nullptr) return;
    // Through the safe save: a failed write keeps the old file.
    int file = zu_file_safeopen(filename);
    if (file < 0) {
        zu_winbox_savefailed("zu_path_save()", filename);
        return;
    }
    zu_path_savechunck(path, file);
    if (zu_file_safeclose(file, 1) != 0) zu_winbox_savefailed("zu_path_save()", filename);
}

int zu_path_savechunck(zu_tpath *path, int file)
{
    zu_filechunck_openwrite(file, "PT3D");
    // Such a chunk has no PACK child, so loading it gives a null path again without a damage
    // message.
    if (path == nullptr) return zu_filechunck_close(file);
    // Keys are readable only in a method the general packer knows.
    int method = zu_sys_getpack();
    if (method < zu_crunch_typestore || method > zu_crunch_typelzsshuffman) method = zu_crunch_typestore;
    // The reader picks the key and name layouts from this number. It must stay above 6245 for the
    // 28-byte keys and packed name written below to be read back correctly.
    writeint(file, "VERS", zu_velkoran_getversion());
    writeint(file, "PACK", method);
    zu_filechunck_openwrite(file, "NAME");
    zu_filechunck_writepackedstring(file, path->name);
    zu_filechunck_close(file);
    writeint(file, "SPED", path->speed);
    int n = path->key ? path->nbkey : 0;
    writeint(file, "NQUT", n);
    zu_filechunck_openwrite(file, "QUAT");
    // With no keys QUAT stays empty. The reader accepts that, because zero keys need zero bytes.
    if (n > 0) zu_filechunck_writedata(file, n * (int)sizeof(tpathkey), path->key.get(), method);
    zu_filechunck_close(file);
    return zu_filechunck_close(file);
}

// Keys ----------------------------------------------------------------------------------------

int zu_path_getnbkey(zu_tpath *path) { return path == nullptr ? 0 : path->nbkey; }

void zu_path_insertkey(zu_tpath *path, int index)
{
    if (path == nullptr || index < 0 || index > path->nbkey) return;
    tpathkey *k = zu_array_insertp32(path->nbkey, path->key, index);
    memset(k, 0, sizeof(tpathkey));
}

void zu_path_deletekey(zu_tpath *path, int index)
{
    if (path == nullptr || index < 0 || index >= path->nbkey) return;
    zu_array_deletep32(path->nbkey, path->key, index);
}

void zu_path_getkey(zu_tpath *path, int index, float *x, float *y, float *z, int *ax, int *ay, int *az)
{
    if (path == nullptr) return;
    static const tpathkey none = {};
    // An index out of range reads from a shared zero key, so the outputs are still written. A null
    // path, by contrast, leaves them untouched.
    const tpathkey &k = index >= 0 && index < path->nbkey ? path->key[index] : none;
    if (x != nullptr) *x = k.pos[0];
    if (y != nullptr) *y = k.pos[1];
    if (z != nullptr) *z = k.pos[2];
    if (ax != nullptr) *ax = zu_ftoi(k.angle[0]);
    if (ay != nullptr) *ay = zu_ftoi(k.angle[1]);
    if (az != nullptr) *az = zu_ftoi(k.angle[2]);
}

void zu_path_setkey(zu_tpath *path, int index, float x, float y, float z, int ax, int ay, int az)
{
    if (path == nullptr || index < 0 || index >= path->nbkey) return;
    tpathkey &k = path->key[index];
    k.pos[0] = x, k.pos[1] = y, k.pos[2] = z;
    // The mask wraps in both directions: 8192 becomes 0, 9000 becomes 808 and -1 becomes 8191. The
    // spare word is not touched.
    k.angle[0] = (float)(ax & 0x1fff);
    k.angle[1] = (float)(ay & 0x1fff);
    k.angle[2] = (float)(az & 0x1fff);
}

int zu_path_getanimationspeed(zu_tpath *path) { return path == nullptr ? 0 : path->speed; }

void zu_path_setanimationspeed(zu_tpath *path, int speed)
{
    if (path != nullptr) path->speed = speed;
}

int zu_path_getcount(zu_tpath *path) { return path == nullptr ? 0 : path->counter; }

void zu_path_setcount(zu_tpath *path, int count)
{
    if (path != nullptr) path->counter = count;
}

void zu_path_move(zu_tpath *path, float dx, float dy, float dz)
{
    if (path == nullptr) return;
    for (int i = 0; i < path->nbkey; i++) {
        tpathkey &k = path->key[i];
        k.pos[0] += dx, k.pos[1] += dy, k.pos[2] += dz;
    }
}

void zu_path_importscn3d(zu_tpath *path, zu_tscn3d *scene)
{
    if (path == nullptr || scene == nullptr) return;
    // The old keys go before the scene is looked at, so a scene without camera keys leaves the
    // path empty. Name, speed and counter stay.
    zu_path_deleteall(path);
    int n = scene->cameraanim ? scene->nbcameraanim : 0;
    if (n <= 0) return;
    tpathkey *keys = zu_array_insertp32(path->nbkey, path->key, 0, n);
    memcpy(keys, scene->cameraanim.get(), (size_t)n * sizeof(tpathkey));
    for (int i = 0; i < n; i++)
        for (float &a : keys[i].angle)
            a = (float)(zu_ftoi(a) & 0x1fff);
}
