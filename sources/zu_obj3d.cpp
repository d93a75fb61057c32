// Velkoran Zu mesh objects: the record, its back pointers and work
// buffers, the flag family and the plain accessors.
#include "zu_obj3d.h"

#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_octree.h"
#include "zu_scn3d.h"

#include <cstdint>
#include <cstring>

#if defined(ZU_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Zeros over bytes bytes of a block, read first and written only from
// the first 64 bytes that hold something else: a buffer nothing has
// written since it was cleared is only read, and one a frame has written
// is cleared in one go.
void clearwritten(uint8_t *block, size_t bytes)
{
    // For 200 bytes the loop tests the runs at 0, 64 and 128 and stops at 192. If the run at 64
    // holds something, everything from 64 on is cleared, 136 bytes, without further reading.
    size_t at = 0;
    for (; at + 64 <= bytes; at += 64) {
        uint64_t w[8];
        // Copying into local words lets float storage be read as integers without breaking the
        // aliasing or alignment rules.
        memcpy(w, block + at, sizeof w);
        // The test is on bits, not float values: a -0.0f has its sign bit set and counts as
        // written. Joining the eight words costs one branch per 64 bytes.
        if ((w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) != 0) break;
    }
    // A tail shorter than 64 bytes is never tested, so it is written even when it was already
    // zero. Nothing is written when the size is a multiple of 64 and every run was zero.
    if (at < bytes) memset(block + at, 0, bytes - at);
}

// A work buffer of n float triples holding zeros, the old one freed; none
// for n <= 0. A block that a request of this size could have given (large
// blocks only, which the memory manager rounds to 4 bytes and may widen by
// a remainder smaller than its block header) is kept and cleared instead: the objects of a scene are remade
// after every scene tool, mostly with the counts they had. A class cell is
// never kept: it may have been asked for fewer bytes than it holds, and the
// rest is not the caller's to write.
void remakebuffer(zu_p32<float> &buffer, int n)
{
    // The product is taken in 64 bits because a large count passes the int range: 200,000,000
    // triples need 2,400,000,000 bytes. The check against INT32_MAX below then sends such a count
    // away from the reuse path.
    const int64_t bytes = (int64_t)n * 3 * (int64_t)sizeof(float);
    // With 12 bytes a triple, 42 triples give 504 + 4 = 508 and are never reused, while 43 give
    // 516 + 4 = 520 and may be.
    if (buffer && bytes + 4 > 512 && bytes <= INT32_MAX) {
        int64_t held = zu_mem_getsize(buffer.get());
        // Both ends matter. A smaller block would be overrun, and a much larger one would stay
        // tied up after the mesh shrank. For 100 triples the block may hold from 1200 to 1203
        // bytes plus ZU_LOWMEM_HEADER.
        if (held >= bytes && held <= bytes + 3 + ZU_LOWMEM_HEADER) {
#if defined(ZU_ASAN)
            // The kept block now answers a request of bytes, which may be
            // more than it was asked for: its bytes past the request are
            // poisoned as a fresh block's are.
            ASAN_POISON_MEMORY_REGION(buffer.get(), (size_t)held);
            // This must follow the poisoning of the whole block; in the other order the bytes the
            // caller is about to use would be poisoned too.
            ASAN_UNPOISON_MEMORY_REGION(buffer.get(), (size_t)bytes);
#endif
            // Only the requested bytes are cleared, since anything the block holds beyond them is
            // outside this request.
            clearwritten(reinterpret_cast<uint8_t *>(buffer.get()), (size_t)bytes);
            return;
        }
    }
    // The old block goes back before the new one is asked for, so the two are never held together
    // and the freed room can serve the new request.
    if (buffer) zu_mem_dealloc(buffer.get());
    // With a count of 0 or less no allocation follows, and this is what leaves the buffer null
    // instead of pointing at freed memory.
    buffer.address = 0;
    if (n > 0) zu_p32set(buffer, static_cast<float *>(zu_mem_clearalloc(n * 3 * (int)sizeof(float))));
}

} // namespace

// Record, names and positions ----------------------------------------------

int zu_obj3d_makepointer(zu_tobj3d *object, zu_tscn3d *scene)
{
    // Needs the point and normal counts to be final, because the buffers are sized from them. Run
    // it again after changing either count; bufferat would otherwise refuse the indices that the
    // old blocks cannot hold.
    if (object == nullptr) return 0;
    zu_p32set(object->scene, scene);
    // Camera and projected points are both indexed by point, normals by their own count. All three
    // come out zeroed, so earlier transform results are lost even when a block is kept.
    remakebuffer(object->camerapoints, object->nbpoint);
    remakebuffer(object->projectedpoints, object->nbpoint);
    remakebuffer(object->cameranormals, object->nbnormal);
    zu_octree_updatepointer(&object->octree, zu_scn3d_updateoctreecallback, object);
    return 0;
}

// Returns the record's own storage, not a copy: the text changes with the next setname.
char *zu_obj3d_getname(zu_tobj3d *object) { return object == nullptr ? nullptr : object->name; }

// Longer names are cut to ZU_OBJ3D_NAMESIZE - 1 bytes, and a null name clears the old one.
int zu_obj3d_setname(zu_tobj3d *object, const char *name)
{
    if (object == nullptr) return 0;
    size_t n = name == nullptr ? 0 : strnlen(name, ZU_OBJ3D_NAMESIZE - 1);
    // memmove, because the source may lie inside this very name, for instance a pointer from
    // getname moved past a prefix. The copy also has to come before the fill below, which could
    // wipe such a source.
    if (n > 0) memmove(object->name, name, n);
    // Fills the rest of the field and so supplies the terminator. Writing "cube" over "cylinder"
    // leaves no trace of the last four letters.
    memset(object->name + n, 0, ZU_OBJ3D_NAMESIZE - n);
    return 0;
}

void *zu_obj3d_getparentclass(zu_tobj3d *object)
{
    return object == nullptr ? nullptr : zu_ptr<void>(object->parentclass);
}

// Replaces the class and its delete callback as a pair. The callback is only recorded here, and
// the one held before is not called, so a parent class being replaced must be released by whoever
// owns it.
int zu_obj3d_setparentclass(zu_tobj3d *object, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (object == nullptr) return 0;
    object->parentclass = zu_addr32(parentclass);
    // Kept as a 32-bit address like the class itself, which is why the function pointer is first
    // turned into a plain one.
    object->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
    return 0;
}

zu_tfield *zu_obj3d_getfield(zu_tobj3d *object) { return object == nullptr ? nullptr : object->field.get(); }

// The field held before is dropped without being freed here; null detaches it.
int zu_obj3d_setfield(zu_tobj3d *object, zu_tfield *field)
{
    if (object != nullptr) zu_p32set(object->field, field);
    return 0;
}

namespace {

// Three floats out, zeros when there is no source.
int triple(const float *source, float *x, float *y, float *z)
{
    // Each output may be null when the caller does not want it. The others are written even when
    // there is no source, so a failed lookup gives zeros instead of leaving old values behind.
    if (x != nullptr) *x = source == nullptr ? 0.0f : source[0];
    if (y != nullptr) *y = source == nullptr ? 0.0f : source[1];
    if (z != nullptr) *z = source == nullptr ? 0.0f : source[2];
    return 0;
}

} // namespace

int zu_obj3d_getpos(zu_tobj3d *object, float *x, float *y, float *z)
{
    return triple(object == nullptr ? nullptr : object->pos, x, y, z);
}

int zu_obj3d_setpos(zu_tobj3d *object, float x, float y, float z)
{
    if (object == nullptr) return 0;
    // The octree is emptied before the move because its contents belong to the old position. This
    // happens even when the new position equals the old one, so repeated calls are not free.
    zu_octree_deleteall(&object->octree);
    // Only the source position changes here: posdst, abspos and spherepos keep their values until
    // something else updates them.
    object->pos[0] = x, object->pos[1] = y, object->pos[2] = z;
    return 0;
}

float zu_obj3d_getsphere(zu_tobj3d *object) { return object == nullptr ? 0.0f : object->sphere; }

int zu_obj3d_getspherepos(zu_tobj3d *object, float *x, float *y, float *z)
{
    return triple(object == nullptr ? nullptr : object->spherepos, x, y, z);
}

int zu_obj3d_getsize(zu_tobj3d *object, float *x, float *y, float *z)
{
    return triple(object == nullptr ? nullptr : object->size, x, y, z);
}

int zu_obj3d_getposdst(zu_tobj3d *object, float *x, float *y, float *z)
{
    return triple(object == nullptr ? nullptr : object->posdst, x, y, z);
}

int zu_obj3d_getsphereposdst(zu_tobj3d *object, float *x, float *y, float *z)
{
    return triple(object == nullptr ? nullptr : object->sphereposdst, x, y, z);
}

// Hands out the matrix inside the record, so writes through the pointer change the object directly
// and it is valid only as long as the object is.
zu_teng3dmatrix *zu_obj3d_getmatrix(zu_tobj3d *object) { return object == nullptr ? nullptr : &object->matrix; }

int zu_obj3d_getabspos(zu_tobj3d *object, float *x, float *y, float *z)
{
    return triple(object == nullptr ? nullptr : object->abspos, x, y, z);
}

zu_teng3dmatrix *zu_obj3d_getabsmatrix(zu_tobj3d *object) { return object == nullptr ? nullptr : &object->absmatrix; }

int zu_obj3d_getcollisionid(zu_tobj3d *object) { return object == nullptr ? 0 : object->collisionid; }

int zu_obj3d_setcollisionid(zu_tobj3d *object, int mask)
{
    if (object != nullptr) object->collisionid = mask;
    return 0;
}

int zu_obj3d_getlod(zu_tobj3d *object) { return object != nullptr && (object->flags & ZU_OBJ3D_LOD) ? 1 : 0; }

int zu_obj3d_setlod(zu_tobj3d *object, int on)
{
    if (object == nullptr) return 0;
    // Any nonzero value switches it on, but getlod reports it back as 1.
    if (on != 0)
        object->flags |= ZU_OBJ3D_LOD;
    else
        object->flags &= ~(uint32_t)ZU_OBJ3D_LOD;
    return 0;
}

int zu_obj3d_getzlimit(zu_tobj3d *object) { return object == nullptr ? 0 : object->zlimit; }

// A distance of 16, or a negative one, is stored as 0; 17 is the smallest limit that is kept. A
// later getzlimit returns the stored value, not the one passed.
int zu_obj3d_setzlimit(zu_tobj3d *object, int distance)
{
    // A limit this close would cull everything: it means none.
    if (object != nullptr) object->zlimit = distance <= 16 ? 0 : distance;
    return 0;
}

// Flag family ---------------------------------------------------------------

namespace {

// Changes one bit and leaves the others alone. The 0 returned by this and clearbit is not the new
// state; use hasbit for that.
int setbit(zu_tobj3d *object, uint32_t bit)
{
    if (object != nullptr) object->flags |= bit;
    return 0;
}

int clearbit(zu_tobj3d *object, uint32_t bit)
{
    if (object != nullptr) object->flags &= ~bit;
    return 0;
}

// Gives exactly 0 or 1 instead of the masked value, so callers may compare with 1 whichever bit is
// asked for.
int hasbit(zu_tobj3d *object, uint32_t bit) { return object != nullptr && (object->flags & bit) != 0 ? 1 : 0; }

} // namespace

int zu_obj3d_setsprite(zu_tobj3d *object) { return setbit(object, ZU_OBJ3D_SPRITE); }
int zu_obj3d_resetsprite(zu_tobj3d *object) { return clearbit(object, ZU_OBJ3D_SPRITE); }
int zu_obj3d_issprite(zu_tobj3d *object) { return hasbit(object, ZU_OBJ3D_SPRITE); }
int zu_obj3d_hide(zu_tobj3d *object) { return setbit(object, ZU_OBJ3D_HIDE); }
int zu_obj3d_unhide(zu_tobj3d *object) { return clearbit(object, ZU_OBJ3D_HIDE); }
int zu_obj3d_ishided(zu_tobj3d *object) { return hasbit(object, ZU_OBJ3D_HIDE); }
int zu_obj3d_getforcenormal(zu_tobj3d *object) { return hasbit(object, ZU_OBJ3D_FORCENORMAL); }
int zu_obj3d_setforcenormal(zu_tobj3d *object, int) { return setbit(object, ZU_OBJ3D_FORCENORMAL); }
int zu_obj3d_getenvlight(zu_tobj3d *object) { return hasbit(object, ZU_OBJ3D_ENVLIGHT); }
int zu_obj3d_setenvlight(zu_tobj3d *object) { return setbit(object, ZU_OBJ3D_ENVLIGHT); }
int zu_obj3d_unsetenvlight(zu_tobj3d *object) { return clearbit(object, ZU_OBJ3D_ENVLIGHT); }
int zu_obj3d_getenvmap(zu_tobj3d *object) { return hasbit(object, ZU_OBJ3D_ENVMAP); }
int zu_obj3d_setenvmap(zu_tobj3d *object) { return setbit(object, ZU_OBJ3D_ENVMAP); }
int zu_obj3d_unsetenvmap(zu_tobj3d *object) { return clearbit(object, ZU_OBJ3D_ENVMAP); }
int zu_obj3d_getrefmap(zu_tobj3d *object) { return hasbit(object, ZU_OBJ3D_REFMAP); }
int zu_obj3d_setrefmap(zu_tobj3d *object) { return setbit(object, ZU_OBJ3D_REFMAP); }
int zu_obj3d_unsetrefmap(zu_tobj3d *object) { return clearbit(object, ZU_OBJ3D_REFMAP); }
int zu_obj3d_getabsmap(zu_tobj3d *object) { return hasbit(object, ZU_OBJ3D_ABSMAP); }
int zu_obj3d_setabsmap(zu_tobj3d *object) { return setbit(object, ZU_OBJ3D_ABSMAP); }
int zu_obj3d_unsetabsmap(zu_tobj3d *object) { return clearbit(object, ZU_OBJ3D_ABSMAP); }
int zu_obj3d_getsmoothlight(zu_tobj3d *object) { return hasbit(object, ZU_OBJ3D_SMOOTHLIGHT); }
int zu_obj3d_setsmoothlight(zu_tobj3d *object) { return setbit(object, ZU_OBJ3D_SMOOTHLIGHT); }
int zu_obj3d_unsetsmoothlight(zu_tobj3d *object) { return clearbit(object, ZU_OBJ3D_SMOOTHLIGHT); }
int zu_obj3d_getsimplelight(zu_tobj3d *object) { return hasbit(object, ZU_OBJ3D_SIMPLELIGHT); }
int zu_obj3d_setsimplelight(zu_tobj3d *object) { return setbit(object, ZU_OBJ3D_SIMPLELIGHT); }
int zu_obj3d_unsetsimplelight(zu_tobj3d *object) { return clearbit(object, ZU_OBJ3D_SIMPLELIGHT); }
// This bit and the next three can be read here but have no setter in this family.
int zu_obj3d_isdisplay(zu_tobj3d *object) { return hasbit(object, ZU_OBJ3D_DISPLAY); }
int zu_obj3d_isdynamiclightset(zu_tobj3d *object) { return hasbit(object, ZU_OBJ3D_DYNAMICLIGHTSET); }
int zu_obj3d_isresetdynamiclightset(zu_tobj3d *object) { return hasbit(object, ZU_OBJ3D_RESETDYNAMICLIGHTSET); }
int zu_obj3d_isdynamicuvset(zu_tobj3d *object) { return hasbit(object, ZU_OBJ3D_DYNAMICUVSET); }
// The static, dynamic and fast geometry bits are independent: setting one does not clear the
// others, so a caller switching kinds has to unset the old one.
int zu_obj3d_setstaticgeom(zu_tobj3d *object) { return setbit(object, ZU_OBJ3D_STATICGEOM); }
int zu_obj3d_unsetstaticgeom(zu_tobj3d *object) { return clearbit(object, ZU_OBJ3D_STATICGEOM); }
int zu_obj3d_isstaticgeom(zu_tobj3d *object) { return hasbit(object, ZU_OBJ3D_STATICGEOM); }
int zu_obj3d_setdynamicgeom(zu_tobj3d *object) { return setbit(object, ZU_OBJ3D_DYNAMICGEOM); }
int zu_obj3d_unsetdynamicgeom(zu_tobj3d *object) { return clearbit(object, ZU_OBJ3D_DYNAMICGEOM); }
int zu_obj3d_isdynamicgeom(zu_tobj3d *object) { return hasbit(object, ZU_OBJ3D_DYNAMICGEOM); }
int zu_obj3d_setfastgeom(zu_tobj3d *object) { return setbit(object, ZU_OBJ3D_FASTGEOM); }
int zu_obj3d_unsetfastgeom(zu_tobj3d *object) { return clearbit(object, ZU_OBJ3D_FASTGEOM); }
int zu_obj3d_isfastgeom(zu_tobj3d *object) { return hasbit(object, ZU_OBJ3D_FASTGEOM); }
int zu_obj3d_setmarker(zu_tobj3d *object) { return setbit(object, ZU_OBJ3D_MARKER); }
int zu_obj3d_resetmarker(zu_tobj3d *object) { return clearbit(object, ZU_OBJ3D_MARKER); }
int zu_obj3d_ismarker(zu_tobj3d *object) { return hasbit(object, ZU_OBJ3D_MARKER); }

// Points and normals ----------------------------------------------------------

namespace {

// Triple i of an array of n triples, null for a bad index.
float *tripleat(zu_p32<float> array, int n, int i)
{
    // A count of 0 or less rejects every index, so an empty array needs no test of its own.
    if (!array || i < 0 || i >= n) return nullptr;
    return array.get() + 3 * (size_t)i;
}

// Triple i of a work buffer: its count is the point (normal) count once
// makepointer has run; until then the block's own size bounds it.
float *bufferat(zu_p32<float> buffer, int n, int i)
{
    float *p = tripleat(buffer, n, i);
    // tripleat has already refused a null buffer and a negative index, so the size is asked of an
    // existing block only. Index 9 needs 10 * 12 = 120 bytes; a block left from a smaller count
    // fails here.
    if (p == nullptr || zu_mem_getsize(buffer.get()) < (i + 1) * 3 * (int)sizeof(float)) return nullptr;
    return p;
}

int store(float *p, float x, float y, float z)
{
    // Null means a bad index from one of the lookups, and the setters built on this then do
    // nothing.
    if (p != nullptr) p[0] = x, p[1] = y, p[2] = z;
    return 0;
}

// Normals are addressed by point number here, so the smaller count bounds them: with 24 points and
// 20 normals, points 20 to 23 read as zeros and cannot be set.
int normalcount(const zu_tobj3d *o) { return o->nbnormal < o->nbpoint ? o->nbnormal : o->nbpoint; }

} // namespace

int zu_obj3d_getnbpoint(zu_tobj3d *object) { return object == nullptr ? 0 : object->nbpoint; }

int zu_obj3d_getpointsrc3d(zu_tobj3d *object, int point, float *x, float *y, float *z)
{
    return triple(object == nullptr ? nullptr : tripleat(object->point, object->nbpoint, point), x, y, z);
}

int zu_obj3d_setpointsrc3d(zu_tobj3d *object, int point, float x, float y, float z)
{
    if (object == nullptr) return 0;
    float *p = tripleat(object->point, object->nbpoint, point);
    // Tested before the octree is emptied, so a bad index does not throw away a good tree.
    if (p == nullptr) return 0;
    // The tree was built from the old shape of the mesh, as with setpos. When many points change,
    // the first call empties it and the later ones find nothing to drop unless it was rebuilt in
    // between.
    zu_octree_deleteall(&object->octree);
    return store(p, x, y, z);
}

int zu_obj3d_getpointdst3d(zu_tobj3d *object, int point, float *x, float *y, float *z)
{
    return triple(object == nullptr ? nullptr : bufferat(object->camerapoints, object->nbpoint, point), x, y, z);
}

// Writes into a work buffer: the value lasts until makepointer clears it or another write replaces
// it. The source point and the octree are not touched.
int zu_obj3d_setpointdst3d(zu_tobj3d *object, int point, float x, float y, float z)
{
    return object == nullptr ? 0 : store(bufferat(object->camerapoints, object->nbpoint, point), x, y, z);
}

int zu_obj3d_getpointdst2d(zu_tobj3d *object, int point, float *x, float *y, float *z)
{
    return triple(object == nullptr ? nullptr : bufferat(object->projectedpoints, object->nbpoint, point), x, y, z);
}

int zu_obj3d_setpointdst2d(zu_tobj3d *object, int point, float x, float y, float z)
{
    return object == nullptr ? 0 : store(bufferat(object->projectedpoints, object->nbpoint, point), x, y, z);
}

int zu_obj3d_getnormalsrc(zu_tobj3d *object, int point, float *x, float *y, float *z)
{
    return triple(object == nullptr ? nullptr : tripleat(object->normal, normalcount(object), point), x, y, z);
}

// Unlike setpointsrc3d this leaves the octree alone, as no point moves.
int zu_obj3d_setnormalsrc(zu_tobj3d *object, int point, float x, float y, float z)
{
    return object == nullptr ? 0 : store(tripleat(object->normal, normalcount(object), point), x, y, z);
}

int zu_obj3d_getnormaldst(zu_tobj3d *object, int point, float *x, float *y, float *z)
{
    return triple(object == nullptr ? nullptr : bufferat(object->cameranormals, normalcount(object), point), x, y, z);
}

int zu_obj3d_setnormaldst(zu_tobj3d *object, int point, float x, float y, float z)
{
    return object == nullptr ? 0 : store(bufferat(object->cameranormals, normalcount(object), point), x, y, z);
}

// Faces and corners -------------------------------------------------------------

namespace {

tobj3dface *faceat(zu_tobj3d *o, int face)
{
    // The one gate to a face record: a null object, a mesh without faces and a bad index all give
    // null, so callers need only test the result.
    if (o == nullptr || !o->face || face < 0 || face >= o->nbface) return nullptr;
    return &o->face[face];
}

bool channelok(int channel) { return channel >= 0 && channel < ZU_OBJ3D_NBCHANNEL; }

// Corner c of a face, null when the face, the corner or its place in the
// corner array is out of range.
tobj3dpointface *cornerat(zu_tobj3d *o, int face, int corner)
{
    tobj3dface *f = faceat(o, face);
    if (f == nullptr || !o->pointface || corner < 0 || corner >= f->nbpoint) return nullptr;
    // Added in 64 bits, since a first corner near the int limit would overflow. A face starting at
    // 30 has its corner 2 at 32.
    int64_t at = (int64_t)f->firstpoint + corner;
    // The corner fits the face, but the face's own start may not fit the array, so the sum is
    // checked against the whole corner count.
    if (at < 0 || at >= o->nbpointface) return nullptr;
    return &o->pointface[at];
}

// A corner's point, null when its index is out of range.
const float *cornerpoint(zu_tobj3d *o, const tobj3dpointface *c)
{
    // A corner that is not null came out of a valid object, so the object needs no test here.
    return c == nullptr ? nullptr : tripleat(o->point, o->nbpoint, c->point);
}

int fourbytes(const uint8_t *c, int32_t *level, int32_t *red, int32_t *green, int32_t *blue)
{
    // The byte order is level, red, green, blue, shared with storebytes. Null outputs are skipped,
    // and a null colour reads as four zeros.
    if (level != nullptr) *level = c == nullptr ? 0 : c[0];
    if (red != nullptr) *red = c == nullptr ? 0 : c[1];
    if (green != nullptr) *green = c == nullptr ? 0 : c[2];
    if (blue != nullptr) *blue = c == nullptr ? 0 : c[3];
    return 0;
}

int storebytes(uint8_t *c, int level, int red, int green, int blue)
{
    // Keeps the low 8 bits and does not clamp: 256 is stored as 0, 300 as 44 and -1 as 255.
    // Callers must bring the values into 0 to 255 first.
    if (c != nullptr) c[0] = (uint8_t)level, c[1] = (uint8_t)red, c[2] = (uint8_t)green, c[3] = (uint8_t)blue;
    return 0;
}

} // namespace

int zu_obj3d_getnbface(zu_tobj3d *object) { return object == nullptr ? 0 : object->nbface; }

int zu_obj3d_getnbtriangle(zu_tobj3d *object)
{
    if (object == nullptr || !object->face) return 0;
    int n = 0;
    for (int i = 0; i < object->nbface; i++)
        n += object->face[i].nbpoint - 2;
    return n;
}

int zu_obj3d_getfacerender(zu_tobj3d *object, int face, int channel)
{
    tobj3dface *f = faceat(object, face);
    // 0 is also a valid mode, so a bad face or channel cannot be told from a face in mode 0.
    return f == nullptr || !channelok(channel) ? 0 : f->rendermode[channel];
}

int zu_obj3d_setfacerender(zu_tobj3d *object, int face, int channel, int mode)
{
    tobj3dface *f = faceat(object, face);
    // The mode is checked here because putfacerender uses it as an index into zu_render_flag
    // without a test.
    if (f == nullptr || !channelok(channel) || mode < 0 || mode >= ZU_RENDER_NBMODE) return 0;
    zu_obj3d_putfacerender(f, channel, mode);
    return 0;
}

// For callers that already hold a face: the face, channel and mode must be valid. Go through this
// instead of writing rendermode, or the blended flag falls out of step with channel 0.
void zu_obj3d_putfacerender(tobj3dface *face, int channel, int mode)
{
    face->rendermode[channel] = (uint8_t)mode;
    // Channel 0 decides whether the face waits in the depth buckets.
    if (channel == 0) {
        // Both branches are needed: going from a blended to an opaque mode has to take the flag
        // away again. Other channels never alter it.
        if (zu_render_flag[mode] & 2)
            face->flags |= zu_obj3dface_flagblended;
        else
            face->flags &= ~zu_obj3dface_flagblended;
    }
}

int zu_obj3d_getfacenbchannel(zu_tobj3d *object, int face)
{
    tobj3dface *f = faceat(object, face);
    return f == nullptr ? 0 : f->nbchannel;
}

int zu_obj3d_setfacenbchannel(zu_tobj3d *object, int face, int count)
{
    tobj3dface *f = faceat(object, face);
    if (f == nullptr || count < 1 || count > ZU_OBJ3D_NBCHANNEL) return 0;
    // The stored count is brought into 1 to ZU_OBJ3D_NBCHANNEL first, so the copy below always has
    // a channel before it to start from and stays inside the arrays.
    int old = f->nbchannel < 1 ? 1 : f->nbchannel > ZU_OBJ3D_NBCHANNEL ? ZU_OBJ3D_NBCHANNEL : f->nbchannel;
    // New channels start from the coordinates of the last old one.
    for (int c = 0; c < f->nbpoint && count > old; c++) {
        tobj3dpointface *p = cornerat(object, face, c);
        // A corner outside the array ends the copying, but the new count is still stored.
        if (p == nullptr) break;
        // Each channel copies the one before it, so the value runs upwards: from 1 channel to 3,
        // channel 1 takes channel 0's coordinates and channel 2 takes them from channel 1.
        for (int k = old; k < count; k++)
            p->u[k] = p->u[k - 1], p->v[k] = p->v[k - 1];
    }
    // Lowering the count leaves the upper coordinates in place, but raising it again overwrites
    // them. Materials, colours and render modes of the new channels are not set here.
    f->nbchannel = (uint8_t)count;
    return 0;
}

int zu_obj3d_getfaceeffectchannel(zu_tobj3d *object, int face)
{
    tobj3dface *f = faceat(object, face);
    // A bad face answers 3, not 0, so the result cannot be used to tell whether the face exists.
    return f == nullptr ? 3 : f->effectchannel;
}

int zu_obj3d_setfaceeffectchannel(zu_tobj3d *object, int face, int channel)
{
    tobj3dface *f = faceat(object, face);
    if (f != nullptr) f->effectchannel = zu_obj3d_effectchannelof(channel);
    return 0;
}

int zu_obj3d_getfacesmoothinggroup(zu_tobj3d *object, int face)
{
    tobj3dface *f = faceat(object, face);
    // A bad face reports group 1, the same as a face that really is in group 1.
    return f == nullptr ? 1 : f->smoothgroup;
}

int zu_obj3d_setfacesmoothinggroup(zu_tobj3d *object, int face, int group)
{
    tobj3dface *f = faceat(object, face);
    if (f != nullptr) f->smoothgroup = zu_obj3d_smoothgroupof(group);
    return 0;
}

int zu_obj3d_getfacecolor(zu_tobj3d *object, int face, int channel, int32_t *level, int32_t *red, int32_t *green,
                          int32_t *blue)
{
    tobj3dface *f = faceat(object, face);
    // A bad face of an existing object leaves the outputs as they were, while a null object or a
    // bad channel zeroes them. Callers should set their variables beforehand.
    if (f == nullptr && object != nullptr) return 0;
    return fourbytes(f != nullptr && channelok(channel) ? f->color[channel] : nullptr, level, red, green, blue);
}

int zu_obj3d_setfacecolor(zu_tobj3d *object, int face, int channel, int level, int red, int green, int blue)
{
    tobj3dface *f = faceat(object, face);
    if (f == nullptr || !channelok(channel)) return 0;
    return storebytes(f->color[channel], level, red, green, blue);
}

int zu_obj3d_getfacematerial(zu_tobj3d *object, int face, int channel)
{
    tobj3dface *f = faceat(object, face);
    return f == nullptr || !channelok(channel) ? 0 : f->material[channel];
}

int zu_obj3d_setfacematerial(zu_tobj3d *object, int face, int channel, int material)
{
    tobj3dface *f = faceat(object, face);
    // The material number is stored as given, with no check that such a material exists.
    if (f != nullptr && channelok(channel)) f->material[channel] = material;
    return 0;
}

int zu_obj3d_getfaceflag(zu_tobj3d *object, int face)
{
    tobj3dface *f = faceat(object, face);
    return f == nullptr ? 0 : f->flags;
}

int zu_obj3d_setfaceflag(zu_tobj3d *object, int face, int flags)
{
    tobj3dface *f = faceat(object, face);
    // Replaces all the flags at once, including the blended one that putfacerender maintains. To
    // change a single flag, start from getfaceflag and carry the rest over.
    if (f != nullptr) f->flags = flags;
    return 0;
}

int zu_obj3d_getfacecenter(zu_tobj3d *object, int face, float *x, float *y, float *z)
{
    tobj3dface *f = faceat(object, face);
    float sum[3] = {0, 0, 0};
    int n = 0;
    for (int c = 0; f != nullptr && c < f->nbpoint; c++) {
        const float *p = cornerpoint(object, cornerat(object, face, c));
        // Corners that cannot be resolved are left out of both the sum and the count, so they do
        // not pull the centre towards zero.
        if (p == nullptr) continue;
        sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
        n++;
    }
    // Avoids dividing by zero: with no usable corner the result is zeros, without the object's
    // position added.
    if (n == 0) return triple(nullptr, x, y, z);
    float centre[3];
    for (int k = 0; k < 3; k++)
        centre[k] = sum[k] / (float)n + object->pos[k];
    return triple(centre, x, y, z);
}

int zu_obj3d_getnbpointface(zu_tobj3d *object, int face)
{
    tobj3dface *f = faceat(object, face);
    return f == nullptr ? 0 : f->nbpoint;
}

int zu_obj3d_getpointfaceindex(zu_tobj3d *object, int face, int corner)
{
    tobj3dpointface *c = cornerat(object, face, corner);
    // 0 is a valid point index too; check the corner against getnbpointface when the difference
    // matters.
    return c == nullptr ? 0 : c->point;
}

int zu_obj3d_getpointface(zu_tobj3d *object, int face, int corner, float *x, float *y, float *z)
{
    const float *p = cornerpoint(object, cornerat(object, face, corner));
    // Also guards the line below: a point was found, so the object exists and its position can be
    // read.
    if (p == nullptr) return triple(nullptr, x, y, z);
    // Shifted by the object's position but not rotated, unlike getpointsrc3d, which gives the
    // point as stored in the mesh.
    float at[3] = {p[0] + object->pos[0], p[1] + object->pos[1], p[2] + object->pos[2]};
    return triple(at, x, y, z);
}

// The channel comes before the corner in the arguments. Both are ints, so swapping them compiles
// without complaint.
int zu_obj3d_getpointfacecoordmap(zu_tobj3d *object, int face, int channel, int corner, float *u, float *v)
{
    tobj3dpointface *c = channelok(channel) ? cornerat(object, face, corner) : nullptr;
    if (u != nullptr) *u = c == nullptr ? 0.0f : c->u[channel];
    if (v != nullptr) *v = c == nullptr ? 0.0f : c->v[channel];
    return 0;
}

int zu_obj3d_setpointfacecoordmap(zu_tobj3d *object, int face, int channel, int corner, float u, float v)
{
    // The channel is held against ZU_OBJ3D_NBCHANNEL, not the face's own count, so an unused
    // channel can be written. Raise the count first, though: setfacenbchannel overwrites the
    // channels it adds.
    tobj3dpointface *c = channelok(channel) ? cornerat(object, face, corner) : nullptr;
    // The coordinates are stored after zu_obj3d_clampcoord, so reading them back may give other
    // values than were passed.
    if (c != nullptr) c->u[channel] = zu_obj3d_clampcoord(u), c->v[channel] = zu_obj3d_clampcoord(v);
    return 0;
}

int zu_obj3d_getpointfacecolor(zu_tobj3d *object, int face, int corner, int32_t *level, int32_t *red, int32_t *green,
                               int32_t *blue)
{
    tobj3dpointface *c = cornerat(object, face, corner);
    // A corner that cannot be found gives zeros whatever the reason, which differs from
    // getfacecolor.
    return fourbytes(c == nullptr ? nullptr : c->color, level, red, green, blue);
}

int zu_obj3d_setpointfacecolor(zu_tobj3d *object, int face, int corner, int level, int red, int green, int blue)
{
    tobj3dpointface *c = cornerat(object, face, corner);
    // A corner has one colour for all channels, whereas a face keeps one per channel. The values
    // are cut to 8 bits in the same way.
    return c == nullptr ? 0 : storebytes(c->color, level, red, green, blue);
}
