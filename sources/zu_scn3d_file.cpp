// Velkoran Zu scenes: the SCEN chunk, ".scn" and ".anm" files. The writer
// lays down the current layout; the reader takes every older one back to
// 4096. Scenes come from files: every sub-chunk is read whole and parsed
// with bounds, every count is held against the bytes that hold it before
// anything is allocated, and indices that would reach outside the arrays
// are refused or dropped before anyone walks them.
#include "zu_scn3d.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_crunch.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_geom.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include <cstdio>
#include <cstring>

namespace {

const int RED = 0x8000;
// Flags take bytes 0 to 3, the small fields 4 to 13, four RGBA-sized colours 14 to 29, firstpoint
// 32 to 35 and four materials 36 to 51, which makes 52. facebytes and readface must agree with
// this.
const int FACEBYTES = 52;
// Three 4-byte floats.
const int TRIPLE = 12;
// The densest packer (run-length, then Huffman) stays under 512 unpacked
// bytes per packed byte; a block claiming more is a lie that must not size
// an allocation.
const int64_t MAXEXPANSION = 1024;
// The largest block a scene may hold, unpacked.
const int64_t MAXBLOCK = 256 << 20;

void red(const char *text) { zu_winbox_printcolorconsol(text, RED); }

// Writing --------------------------------------------------------------------------------

void writevalue(int file, const char *tag, int32_t value)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_writeint(file, value);
    zu_filechunck_close(file);
}

// A count (when withcount) and a block of `records` records of `each`
// bytes; the block holds exactly records x each bytes, zeros where the
// source has fewer.
void writeblock(int file, const char *tag, bool withcount, int32_t count, int64_t records, const void *source,
                int64_t have, int each, int method)
{
    zu_filechunck_openwrite(file, tag);
    if (withcount) zu_filechunck_writeint(file, count);
    // A count of zero or less still gets its chunk, with no block after the count.
    int64_t n = records > 0 ? records * each : 0;
    if (n > 0 && n <= INT32_MAX) {
        // A source that covers the block is written straight from memory. Otherwise a zeroed copy
        // is padded: 2 frames of 10 points need 240 bytes, so an array of 15 triples (180 bytes)
        // is followed by 60 zero bytes.
        if (have >= n && source != nullptr) {
            zu_filechunck_writedata(file, (int)n, source, method);
        } else {
            auto *block = static_cast<uint8_t *>(zu_mem_clearalloc((int)n));
            if (source != nullptr && have > 0) memcpy(block, source, (size_t)have);
            zu_filechunck_writedata(file, (int)n, block, method);
            zu_mem_dealloc(block);
        }
    }
    zu_filechunck_close(file);
}

// A counted array of records as it is in memory.
template <typename T> void writearray(int file, const char *tag, int32_t n, const zu_p32<T> &p, int each, int method)
{
    // A null array is written as empty whatever its count says, so the count on file never
    // promises records that are not there.
    if (!p) n = 0;
    writeblock(file, tag, true, n, n, p.get(), (int64_t)n * each, each, method);
}

void put32(uint8_t *p, uint32_t v)
{
    // Lowest byte first, whatever the machine's own order: 0x11223344 goes out as 44 33 22 11.
    // get32 is the inverse.
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

// The disk face, field by field: the memory record has a run-time depth
// word and padding that never reach a file.
void diskface(uint8_t *d, const tobj3dface &f)
{
    // Bytes 30 and 31 belong to no field, so clearing the record first is what gives them a fixed
    // value.
    memset(d, 0, FACEBYTES);
    put32(d, (uint32_t)f.flags);
    d[4] = (uint8_t)f.nbpoint, d[5] = (uint8_t)(f.nbpoint >> 8);
    d[6] = f.nbchannel;
    d[7] = f.effectchannel;
    d[8] = (uint8_t)f.smoothgroup, d[9] = (uint8_t)(f.smoothgroup >> 8);
    for (int c = 0; c < 4; c++)
        d[10 + c] = f.rendermode[c];
    for (int c = 0; c < 4; c++)
        for (int k = 0; k < 4; k++)
            d[14 + 4 * c + k] = f.color[c][k];
    // The offset is 32, not 30, because the colours end at byte 29 and the two bytes after them
    // stay zero.
    put32(d + 32, (uint32_t)f.firstpoint);
    for (int c = 0; c < 4; c++)
        put32(d + 36 + 4 * c, (uint32_t)f.material[c]);
}

// Writes one MODL chunk whose sub-chunks are closed one after another inside it. FACE and PFCS are
// written even when empty because readobject refuses an object without them; NPTS, QUAT, MRPH and
// MPHN are left out when there is nothing to hold, which the reader takes as none.
void writeobject(int file, zu_tobj3d &o, int method)
{
    zu_filechunck_openwrite(file, "MODL");
    zu_filechunck_openwrite(file, "NAME");
    zu_filechunck_writepackedstring(file, o.name);
    zu_filechunck_close(file);
    // readobject does not look at this value: it unpacks with the method from the scene's own
    // PACK, so both must be the same, as they are when zu_scn3d_savechunck passes its method down.
    writevalue(file, "PACK", method);
    writevalue(file, "FLAG", (int32_t)o.flags);
    zu_filechunck_openwrite(file, "HIER");
    zu_filechunck_writeint(file, o.parent);
    // The count follows the array, so a null child list is written as no children and the loop
    // below does not touch it.
    int children = o.child ? o.nbchild : 0;
    zu_filechunck_writeint(file, children);
    for (int i = 0; i < children; i++)
        zu_filechunck_writeint(file, o.child[i]);
    zu_filechunck_close(file);
    writevalue(file, "COLL", o.collisionid);
    writevalue(file, "ZLIM", o.zlimit);
    zu_filechunck_writefloats(file, "BARI", o.pos, 3);
    zu_filechunck_writefloats(file, "CENT", o.spherepos, 3);
    // The sphere value comes first, then the three sizes, as readobject expects for versions above
    // 6230.
    const float sphere[4] = {o.sphere, o.size[0], o.size[1], o.size[2]};
    zu_filechunck_writefloats(file, "SPHE", sphere, 4);
    // This count also sizes the MRPH block further down, so VERT and MRPH have to use the same
    // number.
    int points = o.point ? o.nbpoint : 0;
    writearray(file, "VERT", points, o.point, TRIPLE, method);
    int normals = o.normal ? o.nbnormal : 0;
    if (normals > 0) writearray(file, "NPTS", normals, o.normal, TRIPLE, method);
    int faces = o.face ? o.nbface : 0;
    // With no faces a single byte is asked for, so the allocation is never of size zero.
    auto *block = static_cast<uint8_t *>(zu_mem_alloc(faces > 0 ? faces * FACEBYTES : 1));
    // Faces are the one array rebuilt record by record; the corners, keys and triples go out just
    // as they lie in memory.
    for (int i = 0; i < faces; i++)
        diskface(block + (size_t)i * FACEBYTES, o.face[i]);
    writeblock(file, "FACE", true, faces, faces, block, (int64_t)faces * FACEBYTES, FACEBYTES, method);
    zu_mem_dealloc(block);
    writearray(file, "PFCS", o.nbpointface, o.pointface, (int)sizeof(tobj3dpointface), method);
    if (o.nbquatern > 0 && o.quatern) writearray(file, "QUAT", o.nbquatern, o.quatern, (int)sizeof(zu_teng3dquatern), method);
    if (o.nbmorph > 0) {
        // Frames x points records whatever the array holds: a reader sizes
        // the block by the frame count.
        int64_t have = o.morphpoint ? (int64_t)o.nbmorphpoint * TRIPLE : 0;
        writeblock(file, "MRPH", true, o.nbmorph, (int64_t)o.nbmorph * points, o.morphpoint.get(), have, TRIPLE,
                   method);
        // MPHN carries no count of its own. The reader multiplies the MRPH frame count by the NPTS
        // count, so it is written only when both are above zero.
        if (normals > 0) {
            have = o.morphnormal ? (int64_t)o.nbmorphnormal * TRIPLE : 0;
            writeblock(file, "MPHN", false, 0, (int64_t)o.nbmorph * normals, o.morphnormal.get(), have, TRIPLE,
                       method);
        }
    }
    zu_octree_savechunck(&o.octree, file);
    zu_field_savechunck(o.field.get(), file);
    zu_filechunck_close(file);
}

} // namespace

int zu_scn3d_savechunck(zu_tscn3d *scene, int file)
{
    zu_filechunck_openwrite(file, "SCEN");
    // A null scene leaves an empty SCEN chunk behind, which keeps the file's chunks well formed;
    // zu_scn3d_loadchunck returns null for it because it has no VERS.
    if (scene == nullptr) return zu_filechunck_close(file);
    zu_scn3d_check(scene);
    // Blocks are readable only in a method the general packer knows.
    int method = zu_sys_getpack();
    if (method < zu_crunch_typestore || method > zu_crunch_typelzsshuffman) method = zu_crunch_typestore;
    // The reader picks its record sizes, name format and conversions from this number, so a change
    // of layout needs a new version and a matching branch in the read functions.
    writevalue(file, "VERS", zu_velkoran_getversion());
    zu_filechunck_openwrite(file, "NAME");
    zu_filechunck_writepackedstring(file, scene->name);
    zu_filechunck_close(file);
    writevalue(file, "PACK", method);
    writevalue(file, "NANI", scene->nbmaxanim);
    writevalue(file, "CAMS", scene->cameraspeed);
    writevalue(file, "QUTS", scene->quaternspeed);
    writevalue(file, "MPHS", scene->morphspeed);
    if (scene->nbmaterial > 0 && scene->material) {
        // Holds the count, then for each material its picture chunk directly followed by its PMAT.
        // readmaterials pairs the two by position, so nothing may be written between them.
        zu_filechunck_openwrite(file, "MATE");
        zu_filechunck_writeint(file, scene->nbmaterial);
        for (int i = 0; i < scene->nbmaterial; i++) {
            zu_tmaterial3d &m = scene->material[i];
            zu_bitmap_savechunck(m.bitmap.get(), file);
            zu_filechunck_openwrite(file, "PMAT");
            zu_filechunck_writeint(file, m.animationtype);
            zu_filechunck_writeint(file, m.flags);
            zu_filechunck_writeint(file, m.animationspeed);
            zu_filechunck_writeint(file, m.animationsizex);
            zu_filechunck_writeint(file, m.animationsizey);
            zu_filechunck_close(file);
        }
        zu_filechunck_close(file);
    }
    zu_filechunck_openwrite(file, "OBJE");
    // Objects are written in array order, and that order matters: parents, children and roots all
    // name an object by its index.
    int objects = scene->obj3d ? scene->nbobj3d : 0;
    zu_filechunck_writeint(file, objects);
    for (int i = 0; i < objects; i++)
        writeobject(file, scene->obj3d[i], method);
    zu_filechunck_close(file);
    zu_filechunck_openwrite(file, "HIER");
    int roots = scene->root ? scene->nbroot : 0;
    zu_filechunck_writeint(file, roots);
    for (int i = 0; i < roots; i++)
        zu_filechunck_writeint(file, scene->root[i]);
    zu_filechunck_close(file);
    // An absent CANI means no camera keys, so nothing is written for an empty array.
    if (scene->nbcameraanim > 0 && scene->cameraanim)
        writearray(file, "CANI", scene->nbcameraanim, scene->cameraanim, (int)sizeof(tcameraanim), method);
    zu_geom_savechunck(scene->geom.get(), file);
    return zu_filechunck_close(file);
}

// Reading --------------------------------------------------------------------------------

namespace {

// What every part of one read shares.
struct tscnread {
    int file;
    int limit;
    // The real length of the file, against which the claimed size of a chunk is held.
    int fileend;
    // From VERS; it has to be set before any name or record is read, since it decides their
    // layout.
    int version;
    // From the scene's PACK; readscene sets it before the first block is unpacked.
    int method;
};

// A child chunk of the open chunk read whole; released on scope exit.
struct tchunk {
    // Owned by this object. Null either because the chunk is missing or because it is damaged;
    // found tells the two apart.
    uint8_t *bytes = nullptr;
    int size = 0;
    bool found = false;
    tchunk() = default;
    // Copying is ruled out because two copies would release the same bytes twice.
    tchunk(const tchunk &) = delete;
    tchunk &operator=(const tchunk &) = delete;
    ~tchunk()
    {
        if (bytes != nullptr) zu_mem_dealloc(bytes);
    }
    // Present, but its bytes are not all in the file.
    bool damaged() const { return found && bytes == nullptr; }
    // With no bytes the reader starts out as not ok, so callers can read from a missing chunk and
    // test ok once at the end instead of checking for null first.
    zu_tchunkreader reader() const { return zu_tchunkreader{bytes, size, 0, bytes != nullptr}; }
};

void readchunk(const tscnread &c, const char *tag, tchunk &out)
{
    out.bytes = zu_filechunck_readwhole(c.file, c.limit, c.fileend, tag, &out.size, &out.found);
}

// One int32 of a chunk; false when it is missing or short.
bool readint(const tscnread &c, const char *tag, int32_t *value, bool *damaged)
{
    // The value is left alone on failure, so a caller's default survives. The damaged flag is set
    // here but never cleared, which lets one flag gather the result of many calls. A whole chunk
    // that is merely too short returns false without setting it.
    tchunk k;
    readchunk(c, tag, k);
    if (k.damaged()) *damaged = true;
    zu_tchunkreader r = k.reader();
    int32_t v = r.int32();
    if (!r.ok) return false;
    *value = v;
    return true;
}

// Records of `each` bytes out of the rest of the reader, unpacked by the
// scene's method; null on failure (counts the bytes cannot hold, damaged
// streams). Zero records give a one-byte block.
uint8_t *readblock(const tscnread &c, zu_tchunkreader &r, int64_t records, int each)
{
    if (!r.ok) return nullptr;
    // Multiplied in 64 bits: the largest int32 count times 52 is about 111 billion, which an int
    // would wrap to something that might pass the test below.
    int64_t n = records * each;
    int left = r.left();
    // Stored records must all be present in the bytes left. Packed ones may claim up to 1024 times
    // those bytes: 100 packed bytes allow 102400, so 1969 faces of 52 bytes (102388) pass and 1970
    // (102440) are refused. MAXBLOCK also keeps the size within an int for the casts below.
    if (records < 0 || n > MAXBLOCK ||
        (c.method == zu_crunch_typestore ? n > left : n > (int64_t)left * MAXEXPANSION)) {
        // Said, so that a refused scene is never a silent one.
        tstr line;
        snprintf(line, sizeof line,
                 "zu_scn3d_loadchunck() error: a count of %lld records of %d bytes does not fit in its %d bytes!",
                 (long long)records, each, left);
        red(line);
        return nullptr;
    }
    // At least one byte is allocated, so that null can mean failure and nothing else. The caller
    // releases the block.
    auto *block = static_cast<uint8_t *>(zu_mem_clearalloc(n > 0 ? (int)n : 1));
    if (n == 0) return block;
    // The unpacker takes pointers to non-const pointers, hence the cast.
    uint8_t *source = const_cast<uint8_t *>(r.bytes + r.at);
    if (c.method == zu_crunch_typestore) {
        memcpy(block, source, (size_t)n);
        r.at += (int)n;
        return block;
    }
    // A second pointer is handed to the unpacker so that block keeps the start address for the
    // return and the release.
    uint8_t *to = block;
    if (zu_crunch_unpack(&source, &to, (int)n, c.method, left) != 0) {
        red("zu_scn3d_loadchunck() error: packed records are damaged!");
        zu_mem_dealloc(block);
        return nullptr;
    }
    // A packed block takes up the whole rest of its chunk, so nothing can be read after it; a
    // stored one moves the reader on by its exact size.
    r.at = r.size;
    return block;
}

// The bytes are widened to unsigned before the shift, because a top byte of 0x80 or more shifted
// by 24 would overflow a signed int.
int32_t get32(const uint8_t *p) { return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24); }
float getfloat(const uint8_t *p)
{
    int32_t v = get32(p);
    float f;
    // Copies the bits unchanged; d + offset need not be aligned for a float, so the bytes are not
    // read through a float pointer.
    memcpy(&f, &v, 4);
    return f;
}
int get16(const uint8_t *p) { return (int)((uint32_t)p[0] | (uint32_t)p[1] << 8); }
// 16.16 fixed point: 0x18000 is 98304, and 98304 / 65536 gives 1.5.
float fixed(const uint8_t *p) { return (float)get32(p) / 65536.0f; }

// Float triples: 12-byte records, or 16 with a spare up to 4944.
bool readtriples(const tscnread &c, zu_tchunkreader &r, int64_t n, int32_t &count, zu_p32<float> &to)
{
    // In the 16-byte form the fourth word is skipped simply by stepping 16 bytes and reading three
    // floats.
    int each = c.version <= 4944 ? 16 : TRIPLE;
    uint8_t *raw = readblock(c, r, n, each);
    if (raw == nullptr) return false;
    if (n > 0) {
        // The product fits an int: readblock has already held n times each to MAXBLOCK, and each
        // is at least 12. With n at zero, count and array keep the values they had.
        auto *cells = static_cast<float *>(zu_mem_clearalloc((int)(n * TRIPLE)));
        for (int64_t i = 0; i < n; i++)
            for (int k = 0; k < 3; k++)
                cells[3 * i + k] = getfloat(raw + i * each + 4 * k);
        count = (int32_t)n;
        // The array now belongs to the field it is set in; raw is only the file's form of it and
        // is released below.
        zu_p32set(to, cells);
    }
    zu_mem_dealloc(raw);
    return true;
}

// A counted block of triples (VERT, NPTS).
bool readcountedtriples(const tscnread &c, const tchunk &k, int32_t &count, zu_p32<float> &to)
{
    // The count is the first word of the chunk and the triples follow it. When that word cannot be
    // read, the && stops before the count is used.
    zu_tchunkreader r = k.reader();
    int32_t n = r.int32();
    return r.ok && readtriples(c, r, n, count, to);
}

// Bytes per face on disk: 44 for 4096, 68 for 4097 to 4947, 48 for 4948 to 6145, and 52 from 6146
// on. The branches of readface use the same limits and must be moved together with these, or the
// records are read at the wrong stride.
int facebytes(int version)
{
    if (version == 4096) return 44;
    if (version <= 4947) return 68;
    if (version <= 6145) return 48;
    return FACEBYTES;
}

void readface(int version, const uint8_t *d, tobj3dface &f)
{
    // Clears what the file does not give: the run-time depth word, and in old layouts the channels
    // that did not exist.
    memset(&f, 0, sizeof(f));
    f.flags = get32(d);
    // The mirror of diskface, offset for offset.
    if (version >= 6146) {
        f.nbpoint = (uint16_t)get16(d + 4);
        f.nbchannel = d[6];
        f.effectchannel = d[7];
        f.smoothgroup = (uint16_t)get16(d + 8);
        memcpy(f.rendermode, d + 10, 4);
        memcpy(f.color, d + 14, 16);
        f.firstpoint = get32(d + 32);
        for (int i = 0; i < 4; i++)
            f.material[i] = get32(d + 36 + 4 * i);
        return;
    }
    // None of the three older layouts stores these two fields, so they get fixed values.
    f.effectchannel = 4;
    f.smoothgroup = 1;
    if (version == 4096) {
        // This layout has two channels: two modes, two 4-byte colours and two materials. Channels
        // 2 and 3 stay zero from the memset.
        f.nbchannel = d[8];
        f.rendermode[0] = d[12];
        f.rendermode[1] = d[16];
        memcpy(f.color, d + 20, 8);
        f.nbpoint = (uint16_t)get16(d + 28);
        f.firstpoint = get32(d + 32);
        f.material[0] = get32(d + 36);
        f.material[1] = get32(d + 40);
    } else if (version <= 4947) {
        // Four channels, each mode in a word of its own of which the low byte is taken. The record
        // ends at 52 + 16 = 68 bytes.
        f.nbchannel = d[8];
        for (int i = 0; i < 4; i++)
            f.rendermode[i] = d[12 + 4 * i];
        memcpy(f.color, d + 28, 16);
        f.nbpoint = (uint16_t)get16(d + 44);
        f.firstpoint = get32(d + 48);
        for (int i = 0; i < 4; i++)
            f.material[i] = get32(d + 52 + 4 * i);
    } else {
        // The modes are packed into four bytes here, which shortens the record to 48.
        f.nbchannel = d[4];
        f.nbpoint = (uint16_t)get16(d + 6);
        memcpy(f.rendermode, d + 8, 4);
        memcpy(f.color, d + 12, 16);
        f.firstpoint = get32(d + 28);
        for (int i = 0; i < 4; i++)
            f.material[i] = get32(d + 32 + 4 * i);
    }
}

// Bytes per corner on disk. Versions 4096 and 4948 to 5976 both use 28 bytes but lay them out
// differently, so the size alone does not tell which branch of readcorner applies. From 5977 on
// the record is the one in memory.
int cornerbytes(int version)
{
    if (version == 4096) return 28;
    if (version <= 4947) return 44;
    if (version <= 5976) return 28;
    return (int)sizeof(tobj3dpointface);
}

void readcorner(int version, const uint8_t *d, tobj3dpointface &p)
{
    // Old layouts have no dynamic colour and give two channels of coordinates; the rest stays
    // zero.
    memset(&p, 0, sizeof(p));
    p.point = get32(d);
    memcpy(p.color, d + 4, 4);
    if (version >= 5977) {
        memcpy(p.dynamiccolor, d + 8, 4);
        for (int i = 0; i < 4; i++) {
            p.u[i] = getfloat(d + 12 + 4 * i);
            p.v[i] = getfloat(d + 28 + 4 * i);
        }
    } else if (version == 4096) {
        p.u[0] = fixed(d + 12), p.u[1] = fixed(d + 16);
        p.v[0] = fixed(d + 20), p.v[1] = fixed(d + 24);
    } else if (version <= 4947) {
        // The u values start at byte 12 as in 4096, but v starts at 28 instead of 20. Two channels
        // are taken from the record.
        p.u[0] = fixed(d + 12), p.u[1] = fixed(d + 16);
        p.v[0] = fixed(d + 28), p.v[1] = fixed(d + 32);
    } else {
        // get16 yields 0 to 65535, so the int16_t cast brings the sign back: 0xFFFF becomes -1,
        // not 65535. The numbers are used as they are, without the 65536 scale of the older
        // layouts.
        p.u[0] = (float)(int16_t)get16(d + 12), p.u[1] = (float)(int16_t)get16(d + 14);
        p.v[0] = (float)(int16_t)get16(d + 20), p.v[1] = (float)(int16_t)get16(d + 22);
    }
}

// Seven-float keys (QUAT, CANI); up to 6245 they hold 32 bytes with a spare
// after the position, which is dropped.
template <typename T> bool readkeys(const tscnread &c, const tchunk &k, int32_t &count, zu_p32<T> &to)
{
    // The copies below write 28 raw bytes into each T, so a key type of another size would be
    // overrun or left half filled.
    static_assert(sizeof(T) == 28, "keys are seven words");
    zu_tchunkreader r = k.reader();
    int32_t n = r.int32();
    int each = c.version <= 6245 ? 32 : 28;
    // An unreadable count and a refused block both end up as null, so one test covers them.
    uint8_t *raw = r.ok ? readblock(c, r, n, each) : nullptr;
    if (raw == nullptr) return false;
    if (n > 0) {
        auto *cells = static_cast<T *>(zu_mem_clearalloc(n * 28));
        for (int i = 0; i < n; i++) {
            const uint8_t *d = raw + (size_t)i * each;
            uint8_t *out = reinterpret_cast<uint8_t *>(cells + i);
            memcpy(out, d, 12);
            // In the 32-byte form bytes 12 to 15 are the spare, so the last four words are taken
            // from byte 16; in the 28-byte form they follow directly at 12.
            memcpy(out + 12, d + (each == 32 ? 16 : 12), 16);
        }
        count = n;
        zu_p32set(to, cells);
    }
    zu_mem_dealloc(raw);
    return true;
}

// A name: packed after 6226, else a 512-byte string field.
bool readname(const tscnread &c, const tchunk &k, char *name)
{
    // The whole field is cleared, so name must point to ZU_STRSIZE bytes, also when a shorter name
    // is wanted in the end.
    memset(name, 0, ZU_STRSIZE);
    if (k.bytes == nullptr) return false;
    if (c.version <= 6226) {
        // Copies no more than the chunk has and no more than the field holds; the last byte is
        // then forced to zero because the file may have filled the field without one.
        memcpy(name, k.bytes, (size_t)(k.size < ZU_STRSIZE ? k.size : ZU_STRSIZE));
        name[ZU_STRSIZE - 1] = 0;
        return true;
    }
    if (k.size < 4) return false;
    // Two 16-bit lengths lead the packed form: the unpacked length, then the packed one. The
    // latter must lie within the bytes after this 4-byte header.
    int l = get16(k.bytes), p = get16(k.bytes + 2);
    if (p > k.size - 4) return false;
    // The stated length can reach 65535, more than a name holds, so the text is unpacked into a
    // block of its own and cut when copied.
    auto *whole = static_cast<uint8_t *>(zu_mem_clearalloc(l > 0 ? l : 1));
    uint8_t *source = k.bytes + 4, *to = whole;
    // Names are packed by this one method whatever the scene's PACK says, which is why the scene
    // name can be read before PACK is.
    bool ok = zu_crunch_unpack(&source, &to, l, zu_crunch_typelzss, p) == 0;
    memcpy(name, whole, (size_t)(l < ZU_STRSIZE ? l : ZU_STRSIZE));
    zu_mem_dealloc(whole);
    name[ZU_STRSIZE - 1] = 0;
    return ok;
}

// Object flags of older files.
uint32_t convertflags(int version, uint32_t flags)
{
    // The order matters. In a 4100 file, flags 0xC4 first lose 0x80 and 0x4, leaving 0x40, which
    // the next step turns into 0x80. Were the steps swapped, the bit just moved would be cleared
    // again.
    if (version <= 4175) flags &= ~(uint32_t)(0x80 | 0x4);
    if (version <= 5200 && (flags & 0x40)) flags = (flags & ~(uint32_t)0x40) | 0x80;
    if (version <= 6232) flags &= ~(uint32_t)0x200;
    return flags;
}

void progress(const char *text, int i, int count, int &reports)
{
    // Reports at most eight times however many items there are, and at most once per item: 16
    // items report at 0, 2, 4 and so on to 14, while 4 items report four times. The caller keeps
    // reports between calls and starts it at zero.
    if (count > 0 && reports < 8 && (int64_t)i * 8 / count >= reports) {
        zu_sys_launchprogressbar(text);
        reports++;
    }
}

// Reads the materials of an open MATE chunk; false when a picture chunk is
// missing (reported).
bool readmaterials(const tscnread &c, zu_tscn3d *scene)
{
    // Positions here are of two kinds: mate and at are places in the file, while next and picture
    // are offsets from mate + 8, the first byte after the chunk's 8-byte header.
    int mate = zu_filechunck_getcurrentstart(c.file);
    int end = zu_filechunck_getcurrentend(c.file);
    int32_t count = 0;
    zu_file_seek(c.file, mate + 8, 0);
    // A MATE too short to hold a count is taken as having no materials, not as a failure.
    if (end - (mate + 8) < 4) return true;
    zu_filechunck_readint(c.file, &count);
    // Each material is at least a picture chunk's header.
    if (count < 0 || (int64_t)count * 8 > end - (mate + 12)) {
        red("zu_scn3d_loadchunck() error: [VKPF] not found in [MATE]!");
        return false;
    }
    if (count == 0) return true;
    zu_array_insertp32(scene->nbmaterial, scene->material, 0, count);
    // Zeroed at once, so that when the loop stops halfway zu_scn3d_free finds empty materials
    // instead of stray picture addresses.
    memset(scene->material.get(), 0, (size_t)count * sizeof(zu_tmaterial3d));
    // Starts at 4 to step over the count.
    int next = 4, reports = 0;
    for (int i = 0; i < count; i++) {
        progress("Loading material3d...", i, count, reports);
        int at = zu_filechunck_openread(c.file, c.limit, "VKPF", next);
        if (at < 0) {
            red("zu_scn3d_loadchunck() error: [VKPF] not found in [MATE]!");
            return false;
        }
        // The picture is opened here only to find where it starts and ends. It is closed again
        // because zu_bitmap_loadchunck opens it by itself, at this offset.
        int picture = at - (mate + 8);
        next = zu_filechunck_close(c.file);
        zu_tmaterial3d &m = scene->material[i];
        zu_tbitmap *b = zu_bitmap_loadchunck(c.file, c.limit, picture);
        // A picture that cannot be loaded leaves the material without a bitmap, and reading goes
        // on.
        if (b != nullptr) zu_p32set(m.bitmap, b);
        at = zu_filechunck_openread(c.file, c.limit, "PMAT", next);
        // Only the chunk right after the picture is its PMAT; one further on
        // belongs to a later material.
        if (at >= 0 && at != mate + 8 + next) {
            zu_filechunck_close(c.file);
            at = -1;
        }
        if (at < 0) {
            red("zu_scn3d_loadchunck() warning: [PMAT] not found in [MATE]!");
            // The material keeps its zeros; next still points just after the picture, so the
            // following material is found.
            continue;
        }
        int pend = zu_filechunck_getcurrentend(c.file);
        int32_t v[6] = {0, 0, 0, 0, 0, 0};
        // Up to 4869 an extra word comes first. With skip at 1 six words are read and the
        // animation type is v[1] instead of v[0].
        int skip = c.version <= 4869 ? 1 : 0;
        // A PMAT with fewer words is accepted: those it lacks stay zero in v.
        int fields = (pend - (at + 8)) / 4;
        zu_file_seek(c.file, at + 8, 0);
        for (int k = 0; k < 5 + skip && k < fields; k++)
            zu_filechunck_readint(c.file, &v[k]);
        m.animationtype = v[skip];
        m.flags = v[skip + 1];
        m.animationspeed = v[skip + 2];
        m.animationsizex = v[skip + 3];
        m.animationsizey = v[skip + 4];
        // In these versions just the animation type is kept.
        if (c.version <= 5637) m.flags = m.animationspeed = m.animationsizex = m.animationsizey = 0;
        next = zu_filechunck_close(c.file);
    }
    return true;
}

// A required chunk that is missing: its message, and the read fails.
bool required(bool present, const char *tag)
{
    // Hands back what it was given, so a caller can wrap a read in it and test the result in one
    // line.
    if (present) return true;
    tstr line;
    snprintf(line, sizeof(line), "zu_scn3d_loadchunck() error: [%s] not found!", tag);
    red(line);
    return false;
}

// For chunks a scene can do without: the message is shown and the caller carries on with a
// default.
void warnmissing(const char *tag)
{
    tstr line;
    snprintf(line, sizeof(line), "zu_scn3d_loadchunck() warning: [%s] not found!", tag);
    red(line);
}

// Floats of a chunk: n of them, or false when it is missing or short.
bool readfloats(const tscnread &c, const char *tag, float *to, int n, bool *damaged)
{
    tchunk k;
    readchunk(c, tag, k);
    if (k.damaged()) *damaged = true;
    zu_tchunkreader r = k.reader();
    // Read into a local first, so the target is untouched when the chunk is short. Its size limits
    // n to 4.
    float v[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; i++)
        v[i] = r.real();
    if (!r.ok) return false;
    memcpy(to, v, (size_t)n * sizeof(float));
    return true;
}

// The children of one open MODL chunk into the zeroed object o; false when
// the object cannot be read (reported when a chunk is missing or an index
// reaches outside the object).
bool readobject(const tscnread &c, zu_tscn3d *scene, zu_tobj3d &o)
{
    // Gathers damage from the small chunks below and is tested once they are all read.
    bool damaged = false;
    {
        // The scope releases this chunk's bytes before the next one is read, so an object's chunks
        // are not all held in memory at once.
        tchunk k;
        readchunk(c, "NAME", k);
        tstr name;
        if (!required(k.found, "NAME") || !readname(c, k, name)) return false;
        // Object names are held shorter than a tstr, so the text is cut to that size before it is
        // set.
        name[ZU_OBJ3D_NAMESIZE - 1] = 0;
        zu_obj3d_setname(&o, name);
    }
    int32_t flags = 0;
    if (!required(readint(c, "FLAG", &flags, &damaged), "FLAG")) return false;
    o.flags = convertflags(c.version, (uint32_t)flags);
    // Without a HIER chunk the object counts as a root.
    o.parent = -1;
    {
        tchunk k;
        readchunk(c, "HIER", k);
        if (!k.found) {
            warnmissing("HIER");
        } else {
            zu_tchunkreader r = k.reader();
            int32_t parent = r.int32();
            int32_t n = r.int32();
            // Both the reader and the child count are checked before the array is made. Whether
            // the indices themselves make sense is left to soundhierarchy, which needs all objects
            // to be loaded.
            if (!r.ok || !r.count(n, 4)) {
                red("zu_scn3d_loadchunck() error: [HIER] child count does not fit!");
                return false;
            }
            o.parent = parent;
            if (n > 0) {
                int32_t *child = zu_array_insertp32(o.nbchild, o.child, 0, n);
                for (int i = 0; i < n; i++)
                    child[i] = r.int32();
            }
        }
    }
    int32_t value = 0;
    if (readint(c, "COLL", &value, &damaged)) o.collisionid = value;
    else warnmissing("COLL");
    value = 0;
    if (readint(c, "ZLIM", &value, &damaged)) o.zlimit = value;
    if (!required(readfloats(c, "BARI", o.pos, 3, &damaged), "BARI")) return false;
    if (!required(readfloats(c, "CENT", o.spherepos, 3, &damaged), "CENT")) return false;
    float sphere[4] = {0, 0, 0, 0};
    // Up to 6230 SPHE holds one float, and the three sizes are filled from it: a sphere of 2.5
    // gives sizes 2.5, 2.5, 2.5. convert later runs zu_scn3d_check on the same versions.
    bool four = c.version > 6230;
    if (!required(readfloats(c, "SPHE", sphere, four ? 4 : 1, &damaged), "SPHE")) return false;
    o.sphere = sphere[0];
    for (int a = 0; a < 3; a++)
        o.size[a] = four ? sphere[a + 1] : sphere[0];
    {
        tchunk k;
        readchunk(c, "VERT", k);
        // VERT may be absent, but it has to be read before MRPH, whose size depends on nbpoint.
        // NPTS comes before MPHN for the same reason.
        if (k.found && !readcountedtriples(c, k, o.nbpoint, o.point)) return false;
    }
    {
        tchunk k;
        readchunk(c, "NPTS", k);
        if (k.found && !readcountedtriples(c, k, o.nbnormal, o.normal)) return false;
    }
    {
        tchunk k;
        readchunk(c, "FACE", k);
        if (!required(k.found, "FACE")) return false;
        zu_tchunkreader r = k.reader();
        int32_t n = r.int32();
        int each = facebytes(c.version);
        uint8_t *raw = r.ok ? readblock(c, r, n, each) : nullptr;
        if (raw == nullptr) return false;
        if (n > 0) {
            tobj3dface *f = zu_array_insertp32(o.nbface, o.face, 0, n);
            for (int i = 0; i < n; i++)
                readface(c.version, raw + (size_t)i * each, f[i]);
        }
        zu_mem_dealloc(raw);
    }
    {
        tchunk k;
        readchunk(c, "PFCS", k);
        if (!required(k.found, "PFCS")) return false;
        zu_tchunkreader r = k.reader();
        int32_t n = r.int32();
        int each = cornerbytes(c.version);
        uint8_t *raw = r.ok ? readblock(c, r, n, each) : nullptr;
        if (raw == nullptr) return false;
        if (n > 0) {
            tobj3dpointface *p = zu_array_insertp32(o.nbpointface, o.pointface, 0, n);
            for (int i = 0; i < n; i++)
                readcorner(c.version, raw + (size_t)i * each, p[i]);
        }
        zu_mem_dealloc(raw);
    }
    {
        tchunk k;
        readchunk(c, "QUAT", k);
        if (k.found && !readkeys(c, k, o.nbquatern, o.quatern)) return false;
    }
    {
        tchunk k;
        readchunk(c, "MRPH", k);
        if (k.found) {
            zu_tchunkreader r = k.reader();
            int32_t frames = r.int32();
            if (!r.ok || frames < 0) return false;
            // The chunk holds the frame count, not the record count: 3 frames of 100 points are
            // 300 triples, or 3600 bytes at 12 each.
            int64_t n = (int64_t)frames * o.nbpoint;
            if (!readtriples(c, r, n, o.nbmorphpoint, o.morphpoint)) return false;
            // Set only after the block has been read, so the frame count never stands without its
            // points.
            o.nbmorph = frames;
        }
    }
    // Without normals or frames there is nothing to size the block by, so MPHN is not looked for.
    if (o.nbnormal > 0 && o.nbmorph > 0) {
        tchunk k;
        readchunk(c, "MPHN", k);
        if (k.found) {
            zu_tchunkreader r = k.reader();
            // Frames x normals, or the morph normals are not there at all.
            if (!readtriples(c, r, (int64_t)o.nbmorph * o.nbnormal, o.nbmorphnormal, o.morphnormal)) return false;
        }
        damaged |= k.damaged();
    }
    // A damaged COLL or ZLIM did not stop the reading above, since either may be missing; being
    // present but cut off refuses the object here.
    if (damaged) return false;
    // Every corner a face names, and every point a corner names, lies inside
    // the object: the pipeline walks them without checks.
    for (int i = 0; i < o.nbface; i++) {
        const tobj3dface &f = o.face[i];
        // Summed in 64 bits, as a firstpoint near the int32 limit would wrap below the bound. A
        // face with firstpoint 6 and 3 points needs at least 9 corners.
        if (f.firstpoint < 0 || (int64_t)f.firstpoint + f.nbpoint > o.nbpointface) {
            red("zu_scn3d_loadchunck() error: [FACE] points outside [PFCS]!");
            return false;
        }
    }
    for (int i = 0; i < o.nbpointface; i++)
        if (o.pointface[i].point < 0 || o.pointface[i].point >= o.nbpoint) {
            red("zu_scn3d_loadchunck() error: [PFCS] points outside [VERT]!");
            return false;
        }
    // Opened just to learn whether it is there, so that a missing tree goes unreported; the loader
    // then finds and opens it again on its own. FIEL below works the same way.
    if (zu_filechunck_openread(c.file, c.limit, "OTRE", 0) >= 0) {
        zu_filechunck_close(c.file);
        zu_toctree *tree = zu_octree_loadchunck(c.file, c.limit, 0);
        if (tree != nullptr) {
            // The octree lives inside the object, so its top record is copied in and only the
            // loaded shell is released. What the record points to now belongs to the object. The
            // two parent fields are not carried over.
            o.octree = *tree;
            o.octree.parentclass = 0;
            o.octree.deleteparentclass = 0;
            zu_mem_dealloc(tree);
        }
    }
    if (zu_filechunck_openread(c.file, c.limit, "FIEL", 0) >= 0) {
        zu_filechunck_close(c.file);
        zu_tfield *field = zu_field_loadchunck(c.file, c.limit, 0);
        if (field != nullptr) zu_p32set(o.field, field);
    }
    // Comes last, once the object's arrays are in place.
    zu_obj3d_makepointer(&o, scene);
    return true;
}

// Objects become roots in object order, with no children.
void flattenhierarchy(zu_tscn3d *scene)
{
    // The old roots go first, as the insert below adds to whatever the array holds. Three objects
    // end up with the roots 0, 1, 2.
    zu_array_freep32(scene->nbroot, scene->root);
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d &o = scene->obj3d[i];
        o.parent = -1;
        zu_array_freep32(o.nbchild, o.child);
    }
    if (scene->nbobj3d > 0) {
        int32_t *r = zu_array_insertp32(scene->nbroot, scene->root, 0, scene->nbobj3d);
        for (int i = 0; i < scene->nbobj3d; i++)
            r[i] = i;
    }
}

// The forest holds: parents and children inside the objects and agreeing,
// each object once in its parent's children or once among the roots, no
// cycle.
bool soundhierarchy(zu_tscn3d *scene)
{
    int n = scene->nbobj3d;
    // With no objects there is nothing a root could name.
    if (n == 0) return scene->nbroot == 0;
    // Counts how often each object is listed, as a child or as a root.
    auto *seen = static_cast<int32_t *>(zu_mem_clearalloc(n * 4));
    bool ok = true;
    for (int i = 0; i < n && ok; i++) {
        const zu_tobj3d &o = scene->obj3d[i];
        // Keeps parents within -1 to n - 1, which the upward walk at the end relies on when it
        // indexes the objects.
        if (o.parent < -1 || o.parent >= n || o.parent == i) ok = false;
        for (int k = 0; k < o.nbchild && ok; k++) {
            int child = o.child[k];
            // The range is tested before the child is looked up, so an index outside the array is
            // never followed.
            if (child < 0 || child >= n || scene->obj3d[child].parent != i) ok = false;
            else seen[child]++;
        }
    }
    for (int k = 0; k < scene->nbroot && ok; k++) {
        int root = scene->root[k];
        if (root < 0 || root >= n || scene->obj3d[root].parent != -1) ok = false;
        else seen[root]++;
    }
    // Zero means the object is listed nowhere, two or more that it is listed twice; either breaks
    // the forest.
    for (int i = 0; i < n && ok; i++)
        if (seen[i] != 1) ok = false;
    // With every object counted once, a walk up longer than n is a cycle.
    for (int i = 0; i < n && ok; i++) {
        // Two objects that are each other's parent and child pass all tests above: they agree, and
        // each is counted once. Only this walk finds them, because it never reaches -1 and stops
        // by the step limit.
        int at = i, steps = 0;
        while (at != -1 && steps <= n) {
            at = scene->obj3d[at].parent;
            steps++;
        }
        if (at != -1) ok = false;
    }
    zu_mem_dealloc(seen);
    return ok;
}

// These tables are indexed by the render mode on file and give the mode used now. They differ in
// length, and remap takes its bound from sizeof.
const uint8_t table1[] = {2, 3, 4, 7, 8, 9, 12, 13, 14, 18, 18, 19, 20, 21, 25, 25, 23, 19};
const uint8_t table2[] = {2,  3,  4,  4,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                          16, 18, 19, 20, 21, 22, 23, 25, 19, 19, 21, 22, 23, 20};
const uint8_t table3[] = {0,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 18, 19,
                          20, 21, 22, 23, 25, 19, 20, 21, 22, 23, 20, 19, 20, 21, 22, 23, 20};

uint8_t remap(int version, uint8_t mode)
{
    // Below 4615 the first table applies, from 4615 to 5455 the second, and after that the third.
    // convert calls this for versions before 5976, so later modes pass unchanged. A mode beyond
    // the end of its table becomes 12.
    const uint8_t *t = table3;
    size_t n = sizeof(table3);
    if (version < 4615) t = table1, n = sizeof(table1);
    else if (version <= 5455) t = table2, n = sizeof(table2);
    return mode < n ? t[mode] : 12;
}

// The conversions of older files, after everything is read.
void convert(const tscnread &c, zu_tscn3d *scene)
{
    // In these files a parent may not list its child. The missing entries are added before the
    // hierarchy is judged, since soundhierarchy would otherwise find the object unlisted and the
    // whole tree would be flattened.
    if (c.version <= 4176)
        for (int i = 0; i < scene->nbobj3d; i++) {
            int p = scene->obj3d[i].parent;
            // Parents outside the objects are passed over here and make soundhierarchy fail below.
            if (p < 0 || p >= scene->nbobj3d) continue;
            zu_tobj3d &parent = scene->obj3d[p];
            bool listed = false;
            for (int k = 0; k < parent.nbchild && !listed; k++)
                listed = parent.child[k] == i;
            if (!listed) *zu_array_insertp32(parent.nbchild, parent.child, parent.nbchild) = i;
        }
    // Done for all versions. One bad link gives up the whole hierarchy; the objects themselves are
    // kept, as roots.
    if (!soundhierarchy(scene)) flattenhierarchy(scene);
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d &o = scene->obj3d[i];
        for (int f = 0; f < o.nbface; f++) {
            tobj3dface &face = o.face[f];
            if (c.version < 5976)
                for (int k = 0; k < 4; k++)
                    face.rendermode[k] = remap(c.version, face.rendermode[k]);
            // The first byte of each colour is kept and the other three are set to full.
            if (c.version <= 4687)
                for (int k = 0; k < 4; k++)
                    face.color[k][1] = face.color[k][2] = face.color[k][3] = 255;
            // Channels beyond four would index past every per-channel array.
            if (face.nbchannel > ZU_OBJ3D_NBCHANNEL) face.nbchannel = ZU_OBJ3D_NBCHANNEL;
            // At least one channel is kept, so a face never ends up with none.
            if (face.nbchannel == 0) face.nbchannel = 1;
        }
    }
    if (c.version <= 6230) zu_scn3d_check(scene);
}

// Reads what follows the SCEN chunk's VERS and NAME into scene; false when
// the scene must be refused.
bool readscene(tscnread &c, zu_tscn3d *scene)
{
    bool damaged = false;
    // The method assumed when PACK is missing.
    int32_t value = 2;
    if (!readint(c, "PACK", &value, &damaged)) {
        warnmissing("PACK");
        value = 2;
    }
    c.method = value;
    // Read in a loop because they share one rule: a missing value warns and becomes 0, replacing
    // whatever the new scene held.
    int32_t *fields[4] = {&scene->nbmaxanim, &scene->cameraspeed, &scene->quaternspeed, &scene->morphspeed};
    const char *tags[4] = {"NANI", "CAMS", "QUTS", "MPHS"};
    for (int i = 0; i < 4; i++)
        if (!readint(c, tags[i], fields[i], &damaged)) {
            warnmissing(tags[i]);
            *fields[i] = 0;
        }
    // Missing chunks were passed over above, but one that is present and not all in the file
    // refuses the scene.
    if (damaged) return false;
    if (zu_filechunck_openread(c.file, c.limit, "MATE", 0) >= 0) {
        bool ok = readmaterials(c, scene);
        // Closed before the result is tested, so MATE does not stay open on failure.
        zu_filechunck_close(c.file);
        if (!ok) return false;
    }
    int obje = zu_filechunck_openread(c.file, c.limit, "OBJE", 0);
    if (obje < 0) {
        warnmissing("OBJE");
    } else {
        int end = zu_filechunck_getcurrentend(c.file);
        int32_t count = 0;
        // An OBJE too short for a count is read as having no objects.
        if (end - (obje + 8) >= 4) {
            zu_file_seek(c.file, obje + 8, 0);
            zu_filechunck_readint(c.file, &count);
        }
        // A MODL is at least its 8-byte header, so the bytes after the count limit how many there
        // can be: 80 bytes allow 10. This is checked before the array is sized.
        bool ok = count >= 0 && (int64_t)count * 8 <= end - (obje + 12);
        if (!ok) red("zu_scn3d_loadchunck() error: [MODL] not found in [OBJE]!");
        if (ok && count > 0) {
            zu_array_insertp32(scene->nbobj3d, scene->obj3d, 0, count);
            // readobject needs a zeroed object, and zu_scn3d_free must be able to go over those
            // not reached when a read fails.
            memset(scene->obj3d.get(), 0, (size_t)count * sizeof(zu_tobj3d));
            for (int i = 0; i < count; i++)
                scene->obj3d[i].parent = -1;
        }
        int next = 4, reports = 0;
        for (int i = 0; i < count && ok; i++) {
            progress("Loading obj3d...", i, count, reports);
            // The search starts where the last object ended, so objects keep their file order and
            // the indices in HIER stay right.
            if (zu_filechunck_openread(c.file, c.limit, "MODL", next) < 0) {
                red("zu_scn3d_loadchunck() error: [MODL] not found in [OBJE]!");
                ok = false;
                break;
            }
            ok = readobject(c, scene, scene->obj3d[i]);
            next = zu_filechunck_close(c.file);
        }
        zu_filechunck_close(c.file);
        if (!ok) return false;
    }
    {
        tchunk k;
        // This is the scene's own HIER, the list of roots; those inside the objects hold parent
        // and children. A missing list or a count that does not fit makes all objects roots, and
        // the indices are checked in convert.
        readchunk(c, "HIER", k);
        if (k.damaged()) return false;
        zu_tchunkreader r = k.reader();
        int32_t n = r.int32();
        if (!k.found) {
            warnmissing("HIER");
            flattenhierarchy(scene);
        } else if (!r.ok || !r.count(n, 4)) {
            flattenhierarchy(scene);
        } else if (n > 0) {
            int32_t *root = zu_array_insertp32(scene->nbroot, scene->root, 0, n);
            for (int i = 0; i < n; i++)
                root[i] = r.int32();
        }
    }
    {
        tchunk k;
        readchunk(c, "CANI", k);
        // No CANI is fine, but one that cannot be read refuses the scene.
        if (k.damaged() || (k.found && !readkeys(c, k, scene->nbcameraanim, scene->cameraanim))) return false;
    }
    zu_sys_launchprogressbar("Loading geom...");
    if (zu_filechunck_openread(c.file, c.limit, "GEOM", 0) >= 0) {
        zu_filechunck_close(c.file);
        zu_tgeom *geom = zu_geom_loadchunck(c.file, c.limit, 0);
        // A scene is accepted without its geom when that cannot be loaded.
        if (geom != nullptr) zu_p32set(scene->geom, geom);
    }
    // Has to follow the reading of all objects and roots, as the hierarchy can only be judged as a
    // whole.
    convert(c, scene);
    return true;
}

} // namespace

// Returns a scene the caller must release, or null. VERS is read first because the layout of the
// name already depends on it, then NAME, and readscene does the rest with SCEN still open.
zu_tscn3d *zu_scn3d_loadchunck(int file, int limit, int offset)
{
    // Sub-chunks are read whole, so their claimed sizes are held against
    // the bytes the file really has.
    int fileend = zu_file_getlength(file);
    // Every failure leaves the chunk stack as it found it.
    int depth = ptr_tfileglobal.nbfilechunck;
    if (zu_filechunck_openread(file, limit, "SCEN", offset) < 0) {
        red("zu_scn3d_loadchunck() error: [SCEN] not found!");
        return nullptr;
    }
    // The depth with SCEN itself open: the first loop below closes back to here, the last one
    // closes SCEN as well.
    int scen = ptr_tfileglobal.nbfilechunck;
    // Version and method are starting values, replaced from VERS and PACK.
    tscnread c = {file, limit, fileend, 0, 2};
    zu_tscn3d *scene = nullptr;
    bool damaged = false;
    int32_t version = 0;
    if (readint(c, "VERS", &version, &damaged)) {
        c.version = version;
        // Filled inside the condition below, once the version has been accepted: the comma runs
        // readchunk and then tests whether the chunk was found.
        tchunk name;
        if (version < 4096) {
            red("zu_scn3d_loadchunck() error: obsolete version found!");
        } else if (readchunk(c, "NAME", name), !name.found) {
            red("zu_scn3d_loadchunck() error: obsolete version found!");
        } else {
            scene = zu_scn3d_new();
            bool ok = readname(c, name, scene->name);
            // The reads below may stop inside any child chunk.
            ok = ok && readscene(c, scene);
            while (ptr_tfileglobal.nbfilechunck > scen)
                zu_filechunck_close(file);
            if (!ok) {
                // What was read so far is the reader's to release.
                zu_scn3d_free(scene);
                scene = nullptr;
            }
        }
    }
    while (ptr_tfileglobal.nbfilechunck > depth)
        zu_filechunck_close(file);
    return scene;
}

zu_tscn3d *zu_scn3d_load(const char *path)
{
    zu_tscn3d *scene = zu_file_loadwhole(path, zu_scn3d_loadchunck);
    // A scene saved without a name is named from its path.
    if (scene != nullptr && scene->name[0] == 0) zu_str_getfilename(scene->name, path);
    return scene;
}

int zu_scn3d_save(zu_tscn3d *scene, const char *path)
{
    // Through the safe save: a failed write keeps the old file.
    int file = zu_file_safeopen(path);
    if (file < 0) return zu_winbox_savefailed("zu_scn3d_save()", path);
    zu_scn3d_savechunck(scene, file);
    // The result is 0 only when the close succeeds, since that is when the new file takes the
    // place of the old one.
    return zu_file_safeclose(file, 1) == 0 ? 0 : zu_winbox_savefailed("zu_scn3d_save()", path);
}

// Saves the scene with its hierarchy and keys but without its shapes and materials: each object's
// mesh is replaced by one small tetrahedron. All of it is done on a copy, so the caller's scene is
// untouched.
int zu_scn3d_exportanim(zu_tscn3d *scene, const char *path)
{
    if (scene == nullptr) return -1;
    zu_tscn3d *copy = zu_scn3d_copy(scene);
    // The four corners and four faces of a closed tetrahedron. Each edge is shared by two
    // triangles that run along it in opposite directions, so all faces are wound the same way.
    static const float stub[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0.5f, 1, 0.5f}};
    static const int triangles[4][3] = {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {0, 2, 3}};
    for (int i = 0; i < copy->nbobj3d; i++) {
        zu_tobj3d &o = copy->obj3d[i];
        zu_octree_deleteall(&o.octree);
        zu_array_freep32(o.nbface, o.face);
        zu_array_freep32(o.nbpoint, o.point);
        zu_array_freep32(o.nbpointface, o.pointface);
        zu_array_freep32(o.nbnormal, o.normal);
        zu_array_freep32(o.nbmorphpoint, o.morphpoint);
        zu_array_freep32(o.nbmorphnormal, o.morphnormal);
        // These buffers belong to the old mesh. They are released by hand and their addresses
        // cleared, so that zu_scn3d_free does not release them again.
        zu_p32<float> *buffers[3] = {&o.camerapoints, &o.projectedpoints, &o.cameranormals};
        for (zu_p32<float> *b : buffers) {
            if (*b) zu_mem_dealloc(b->get());
            b->address = 0;
        }
        // writeobject looks at this count alone before writing MRPH, so a leftover value would
        // write that many frames of zeros for the stub.
        o.nbmorph = 0;
        // The points go in first and in this order, because the triangles name them as 0 to 3; the
        // mesh was emptied above so that numbering starts at zero.
        for (const auto &p : stub)
            zu_obj3d_insertpoint(&o, p[0], p[1], p[2]);
        for (const auto &t : triangles)
            zu_obj3d_insertface(&o, t[0], t[1], t[2]);
    }
    for (int i = 0; i < copy->nbmaterial; i++) {
        // Pictures are released before the array that holds their addresses.
        zu_bitmap_free(copy->material[i].bitmap.get());
        copy->material[i].bitmap.address = 0;
    }
    // With no materials left the writer leaves out the MATE chunk.
    zu_array_freep32(copy->nbmaterial, copy->material);
    // Kept in a variable so that the copy is freed whether or not the save worked.
    int result = zu_scn3d_save(copy, path);
    zu_scn3d_free(copy);
    return result;
}
