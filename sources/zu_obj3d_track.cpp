// Velkoran Zu mesh objects: the key track (positions and rotation
// quaternions) and the morph frames, with the rule that keeps consecutive
// quaternions in one hemisphere so that blending takes the short way.
#include "zu_obj3d.h"

#include "zu_array.h"
#include "zu_mem.h"
#include "zu_octree.h"

#include <cstring>

namespace {

// Array operations on the object's own arrays, whose blocks are kept in
// 32-bit address words.
template <typename T>
T *insertcells(int32_t &n, zu_p32<T> &field, int size, int at, int count, const void *from = nullptr)
{
    // The array functions change a full pointer in place, while the field holds a 32-bit address
    // word. The address is therefore widened into a local, passed by reference and stored again
    // afterwards.
    void *block = field.get();
    void *first = from != nullptr ? zu_array_insertarraydebug(&n, &block, size, at, count, from, __FILE__, __LINE__)
                                  : zu_array_insertblockdebug(&n, &block, size, at, count, __FILE__, __LINE__);
    // Growing may move the block, so the field must be updated before anyone reads it again.
    // Pointers into the array taken before the call have to be fetched anew.
    zu_p32set(field, static_cast<T *>(block));
    return static_cast<T *>(first);
}

// Makes the same round trip through a local pointer as the insertion, for the same reason: the
// block may change when it shrinks.
template <typename T> void deletecells(int32_t &n, zu_p32<T> &field, int size, int at, int count)
{
    void *block = field.get();
    zu_array_deleteblockdebug(&n, &block, size, at, count, __FILE__, __LINE__);
    zu_p32set(field, static_cast<T *>(block));
}

// The address word is cleared directly instead of being copied back from the local, so the field
// cannot keep the address of the released block.
template <typename T> void freecells(int32_t &n, zu_p32<T> &field)
{
    void *block = field.get();
    zu_array_freedebug(&n, &block, __FILE__, __LINE__);
    field.address = 0;
}

// Gives null for an empty array, which the caller reads as nothing to insert. The caller owns the
// copy and must release it.
void *copyof(const void *cells, int bytes)
{
    return bytes > 0 && cells != nullptr ? zu_mem_copyalloc(cells, bytes) : nullptr;
}

// With 4-byte floats this is 12 bytes, so array positions and counts are in points: cell 5 starts
// at float 15.
constexpr int triple = 3 * (int)sizeof(float);

// Morph points and normals are counted in triples.
void recount(zu_tobj3d *o) { o->nbmorph = o->nbpoint > 0 ? o->nbmorphpoint / o->nbpoint : 0; }

// A cell index of a product that may not fit an int: -1 then.
int cellindex(int64_t frame, int64_t count)
{
    // The product is taken in 64 bits: 70000 frames of 70000 points make 4900000000, which exceeds
    // an int and gives -1. A negative frame of an object with points gives -1 as well, so callers
    // can refuse both with one test.
    int64_t v = frame * count;
    return (v < 0 || v > INT32_MAX) ? -1 : (int)v;
}

// Walking the keys in order, a quaternion farther from its predecessor
// than from the predecessor's opposite is turned over.
void hemisphere(zu_tobj3d *o)
{
    // The walk must go forward: a key is settled before it serves as the predecessor of the next,
    // so one pass is enough. The first key is never turned, and a track of fewer than two keys is
    // left as it is.
    for (int i = 0; i + 1 < o->nbquatern; i++) {
        // The position takes the first three floats of a key and the quaternion the four after it.
        const float *a = o->quatern[i].cell + 3;
        float *b = o->quatern[i + 1].cell + 3;
        float apart = 0.0f, together = 0.0f;
        for (int k = 0; k < 4; k++) {
            apart += (a[k] - b[k]) * (a[k] - b[k]);
            together += (a[k] + b[k]) * (a[k] + b[k]);
        }
        // For (0, 0, 0, 1) followed by (0, 0, 0, -1), apart is 4 and together is 0, so the second
        // becomes (0, 0, 0, 1). A quaternion and its opposite stand for the same rotation, so the
        // pose stays the same. On a tie nothing is turned.
        if (apart > together)
            for (int k = 0; k < 4; k++)
                b[k] = -b[k];
    }
}

} // namespace

// --- Key track -----------------------------------------------------------------------

int zu_obj3d_insertquaternanim(zu_tobj3d *object, int position, zu_teng3dquatern *key)
{
    if (object == nullptr || key == nullptr) return 0;
    zu_octree_deleteall(&object->octree);
    // A position equal to the count appends. The octree has been emptied by now, even if the
    // position is refused here.
    if (position < 0 || position > object->nbquatern) return 0;
    // The key may be a cell of this very track, which the insertion moves.
    zu_teng3dquatern copy = *key;
    insertcells(object->nbquatern, object->quatern, (int)sizeof(zu_teng3dquatern), position, 1, &copy);
    // The whole track is walked, since turning the new key can make the keys after it need turning
    // too.
    hemisphere(object);
    return 0;
}

int zu_obj3d_setindexedquaternanim(zu_tobj3d *object, int index, zu_teng3dquatern *key)
{
    if (object == nullptr || key == nullptr || index < 0 || index >= object->nbquatern) return 0;
    // Nothing moves here, so a key that points into this same track can be assigned without a
    // copy.
    object->quatern[index] = *key;
    hemisphere(object);
    return 0;
}

int zu_obj3d_getindexedquaternanim(zu_tobj3d *object, int index, zu_teng3dquatern *key)
{
    if (key == nullptr) return 0;
    if (object == nullptr || index < 0 || index >= object->nbquatern) {
        // A caller gets a quaternion of four zeros, which is no rotation at all, so the index
        // should be held against the key count first.
        memset(key, 0, sizeof(zu_teng3dquatern));
        return 0;
    }
    *key = object->quatern[index];
    return 0;
}

int zu_obj3d_deletequaternanim(zu_tobj3d *object, int index)
{
    if (object == nullptr || index < 0 || index >= object->nbquatern) return 0;
    deletecells(object->nbquatern, object->quatern, (int)sizeof(zu_teng3dquatern), index, 1);
    return 0;
}

int zu_obj3d_freequaternanim(zu_tobj3d *object)
{
    if (object == nullptr) return 0;
    freecells(object->nbquatern, object->quatern);
    return 0;
}

int zu_obj3d_getnbquaternanim(zu_tobj3d *object) { return object == nullptr ? 0 : object->nbquatern; }

// --- Morph frames ----------------------------------------------------------------------

int zu_obj3d_insertmorphanim(zu_tobj3d *object, int frame)
{
    if (object == nullptr || object->nbpoint < 1) return 0;
    zu_octree_deleteall(&object->octree);
    // With 8 points and 2 frames there are 16 morph points: frame 2 gives cell 16 and appends,
    // frame 3 gives 24 and is refused.
    int at = cellindex(frame, object->nbpoint);
    if (at < 0 || at > object->nbmorphpoint) return 0;
    // Must be read before the normals are dropped, as it decides whether they are made again at
    // the end.
    bool normals = object->nbnormal > 0;
    zu_obj3d_deletenormpts(object);
    insertcells(object->nbmorphpoint, object->morphpoint, triple, at, object->nbpoint);
    recount(object);
    zu_obj3d_makesphere(object);
    if (normals) zu_obj3d_makenormpts(object);
    return 0;
}

// Returns -1 for a null object or source, differing point counts or a frame out of range, but 0
// without inserting when the object has no points.
int zu_obj3d_insertmorphanimobj3d(zu_tobj3d *object, int frame, zu_tobj3d *source)
{
    if (object == nullptr || source == nullptr) return -1;
    if (object->nbpoint < 1) return 0;
    if (source->nbpoint != object->nbpoint) return -1;
    int at = cellindex(frame, object->nbpoint);
    if (at < 0 || at > object->nbmorphpoint) return -1;
    // Dropped after the last refusal, so a refused call leaves the object as it was.
    zu_octree_deleteall(&object->octree);
    bool normals = object->nbnormal > 0;
    // Dropping the normals empties the morph normals; with normals they are
    // all made again below, without them the object keeps none.
    zu_obj3d_deletenormpts(object);
    // The source's base points become the new frame. Their array is not the one that grows, even
    // when the source is the object itself.
    insertcells(object->nbmorphpoint, object->morphpoint, triple, at, object->nbpoint, source->point.get());
    recount(object);
    zu_obj3d_makesphere(object);
    if (normals) zu_obj3d_makenormpts(object);
    return 0;
}

int zu_obj3d_setindexedmorphanim(zu_tobj3d *object, int frame, int point, float x, float y, float z)
{
    if (object == nullptr || frame < 0 || frame >= object->nbmorph || point < 0 || point >= object->nbpoint) return 0;
    int at = cellindex(frame, object->nbpoint) + point;
    // The frame was held against nbmorph, a derived count; this holds the cell against the count
    // of the array that is written.
    if (at < 0 || at >= object->nbmorphpoint) return 0;
    bool normals = object->nbnormal > 0;
    zu_obj3d_deletenormpts(object);
    // Widened before multiplying: three times a cell number above about 715 million would overflow
    // an int.
    float *p = object->morphpoint.get() + 3 * (size_t)at;
    p[0] = x, p[1] = y, p[2] = z;
    zu_obj3d_makesphere(object);
    if (normals) zu_obj3d_makenormpts(object);
    return 0;
}

int zu_obj3d_getindexedmorphanim(zu_tobj3d *object, int frame, int point, float *x, float *y, float *z)
{
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (object != nullptr && frame >= 0 && frame < object->nbmorph && point >= 0 && point < object->nbpoint) {
        int at = cellindex(frame, object->nbpoint) + point;
        if (at >= 0 && at < object->nbmorphpoint) memcpy(v, object->morphpoint.get() + 3 * (size_t)at, sizeof v);
    }
    if (x != nullptr) *x = v[0];
    if (y != nullptr) *y = v[1];
    if (z != nullptr) *z = v[2];
    return 0;
}

int zu_obj3d_deletemorphanim(zu_tobj3d *object, int frame, int count)
{
    if (object == nullptr) return 0;
    // Frames become points: with 8 points, frame 1 and count 2 give cell 8 and 16 cells. A product
    // too large for an int gives -1, and nothing is deleted.
    int at = cellindex(frame, object->nbpoint), n = cellindex(count, object->nbpoint);
    if (at >= 0 && n > 0) {
        // Both arrays are cut at the same cells, so that each remaining normal keeps the place of
        // its point.
        deletecells(object->nbmorphpoint, object->morphpoint, triple, at, n);
        deletecells(object->nbmorphnormal, object->morphnormal, triple, at, n);
    }
    recount(object);
    return 0;
}

int zu_obj3d_freemorphanim(zu_tobj3d *object)
{
    if (object == nullptr) return 0;
    freecells(object->nbmorphpoint, object->morphpoint);
    freecells(object->nbmorphnormal, object->morphnormal);
    object->nbmorph = 0;
    return 0;
}

int zu_obj3d_getnbmorphanim(zu_tobj3d *object) { return object == nullptr ? 0 : object->nbmorph; }

// --- Whole animations ------------------------------------------------------------------

int zu_obj3d_insertanim(zu_tobj3d *object, int position, zu_tobj3d *source)
{
    if (object == nullptr || source == nullptr) return 0;
    zu_octree_deleteall(&object->octree);
    // The source may be the object itself, whose arrays the insertions
    // move: its tracks are copied first.
    int nbkey = source->nbquatern, nbmorph = source->nbmorphpoint, nbnormal = source->nbmorphnormal;
    auto *keys = static_cast<zu_teng3dquatern *>(copyof(source->quatern.get(), nbkey * (int)sizeof(zu_teng3dquatern)));
    auto *morph = static_cast<float *>(copyof(source->morphpoint.get(), nbmorph * triple));
    auto *normal = static_cast<float *>(copyof(source->morphnormal.get(), nbnormal * triple));
    bool samepoints = source->nbpoint == object->nbpoint;
    int sourcenormals = source->nbnormal;

    // The same position counts keys here and frames below. Each track is judged on its own, so one
    // may be inserted while the other is refused.
    if (keys != nullptr && position >= 0 && position <= object->nbquatern)
        insertcells(object->nbquatern, object->quatern, (int)sizeof(zu_teng3dquatern), position, nbkey, keys);
    if (samepoints) {
        int at = cellindex(position, object->nbpoint);
        if (morph != nullptr && at >= 0 && at <= object->nbmorphpoint) {
            // nbmorph counts points here, not frames: two frames of 8 points insert 16 cells.
            insertcells(object->nbmorphpoint, object->morphpoint, triple, at, nbmorph, morph);
            recount(object);
            // Morph normals come along only when they fit the object's own;
            // otherwise an object with normals makes all of them again.
            if (object->nbnormal > 0) {
                // The morph points have already grown, so the normals are compared with the
                // earlier count. With 16 morph points and normals and a source frame of 8, the
                // points are now 24, and 24 - 8 matches the 16 normals.
                bool fits = sourcenormals == object->nbnormal && nbnormal == nbmorph &&
                            object->nbmorphnormal == object->nbmorphpoint - nbmorph && at <= object->nbmorphnormal;
                if (fits)
                    insertcells(object->nbmorphnormal, object->morphnormal, triple, at, nbnormal, normal);
                else
                    zu_obj3d_makenormpts(object);
            }
        }
        recount(object);
    }
    if (nbmorph > 0) zu_obj3d_makesphere(object);
    // The copies belong to this call; an empty track left a null here.
    zu_mem_dealloc(keys);
    zu_mem_dealloc(morph);
    zu_mem_dealloc(normal);
    return 0;
}

int zu_obj3d_deleteanim(zu_tobj3d *object, int position, int count)
{
    if (object == nullptr) return 0;
    if (position >= 0 && count > 0)
        deletecells(object->nbquatern, object->quatern, (int)sizeof(zu_teng3dquatern), position, count);
    int at = cellindex(position, object->nbpoint), n = cellindex(count, object->nbpoint);
    if (at >= 0 && n > 0) {
        deletecells(object->nbmorphnormal, object->morphnormal, triple, at, n);
        deletecells(object->nbmorphpoint, object->morphpoint, triple, at, n);
    }
    // Without points there is no frame size to divide by, and the frame count is left alone.
    if (object->nbpoint > 0) recount(object);
    return 0;
}

// Does in one call what freeing the key track and then the morph frames does.
int zu_obj3d_freeanim(zu_tobj3d *object)
{
    if (object == nullptr) return 0;
    freecells(object->nbquatern, object->quatern);
    freecells(object->nbmorphpoint, object->morphpoint);
    freecells(object->nbmorphnormal, object->morphnormal);
    object->nbmorph = 0;
    return 0;
}
