// Velkoran Zu skinned models: record, copy, check, install and the SKIN
// chunk.
#include "zu_skin.h"

#include "zu_crunch.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_velkoran.h"
#include "zu_world3d.h"
#include "zu_xarray.h"
#include "zu_winbox.h"

#include <cstring>

// Shared by the module's files ------------------------------------------------------

bool zu_skin_haslevel(zu_tskin *skin, int level)
{
    // The range tests have to come before the array access, which would otherwise read outside
    // scn3d for a bad level.
    return skin != nullptr && level >= 0 && level < ZU_SKIN_NBLOD && skin->scn3d[level];
}

// The result points into the level's own weld array, so it is good only while that array stands;
// zu_skin_freeweldlist ends it.
tskinweld *zu_skin_getweld(zu_tskin *skin, int level, int numweld)
{
    if (skin == nullptr || level < 0 || level >= ZU_SKIN_NBLOD) return nullptr;
    if (numweld < 0 || numweld >= skin->nbweld[level] || !skin->weld[level]) return nullptr;
    return &skin->weld[level][numweld];
}

// The caller vouches for the skin and the level, as neither is tested here.
void zu_skin_freeweldlist(zu_tskin *skin, int level)
{
    // Each weld owns a separate link array. These go first, because their handles are lost once
    // the weld array itself is freed.
    for (int i = 0; i < skin->nbweld[level]; i++)
        if (skin->weld[level][i].vertexlink) zu_xarray_free(skin->weld[level][i].vertexlink.get());
    zu_array_freep32(skin->nbweld[level], skin->weld[level]);
}

// Each start is the sum of the sizes before it, replacing whatever was there: sizes 10, 5 and 20
// give starts 0, 10 and 15. It has to run again whenever a size or the order of the table changes.
void zu_skin_updateanimstart(zu_tskin *skin)
{
    int32_t start = 0;
    for (int i = 0; i < skin->nbanim; i++) {
        skin->anim[i].start = start;
        start += skin->anim[i].size;
    }
}

// Borrowing leaves no mark on an object, so it is recognised by address: a key block that some
// level 0 object also points to is borrowed. Level 0 must therefore still hold its keys when this
// runs.
void zu_skin_droplodkeys(zu_tskin *skin)
{
    zu_tscn3d *top = skin->scn3d[0].get();
    if (top == nullptr) return;
    for (int level = 1; level < ZU_SKIN_NBLOD; level++) {
        zu_tscn3d *s = skin->scn3d[level].get();
        if (s == nullptr) continue;
        bool dropped = false;
        for (int i = 0; i < s->nbobj3d; i++) {
            zu_tobj3d &o = s->obj3d[i];
            bool borrowed = false;
            // The test on o.quatern keeps an object without keys from matching a level 0 object
            // without keys, since both have address 0.
            for (int j = 0; j < top->nbobj3d && !borrowed && o.quatern; j++)
                borrowed = top->obj3d[j].quatern.address == o.quatern.address;
            if (!borrowed) continue;
            // The handle is cleared without freeing the block, which level 0 still uses.
            o.nbquatern = 0;
            o.quatern.address = 0;
            dropped = true;
        }
        // The scene's animation maximum depends on its objects' keys, so it is refreshed once per
        // level, after the last change.
        if (dropped) zu_scn3d_updatenbmaxanim(s);
    }
}

// Forgets the keys of a whole scene without freeing them. This is right only for keys that belong
// to something else; keys the scene owned would be lost.
void zu_skin_dropkeys(zu_tscn3d *scene)
{
    for (int i = 0; i < scene->nbobj3d; i++) {
        scene->obj3d[i].nbquatern = 0;
        scene->obj3d[i].quatern.address = 0;
    }
    zu_scn3d_updatenbmaxanim(scene);
}

// The animation table, welds and scenes; the record stays.
static void freecontent(zu_tworld3d *world, zu_tskin *skin)
{
    // Keys levels 1 and 2 borrow while installed are level 0's to free.
    if (skin->flags & ZU_SKIN_SHAREDANIM) zu_skin_uncloneanim(skin);
    // This must come before the scenes are freed, or a key block shared by level 0 and a lower
    // level would be freed once for each. After zu_skin_uncloneanim no keys are left to compare
    // and it changes nothing.
    zu_skin_droplodkeys(skin);
    zu_array_freep32(skin->nbanim, skin->anim);
    for (int level = 0; level < ZU_SKIN_NBLOD; level++) {
        zu_skin_freeweldlist(skin, level);
        if (skin->scn3d[level]) zu_world3d_freescn3d(world, skin->scn3d[level].get());
        // A zero address is what marks a level as empty for zu_skin_haslevel and the loops over
        // levels.
        skin->scn3d[level].address = 0;
    }
}

// Record -------------------------------------------------------------------------------

void *zu_skin_getparentclass(zu_tskin *skin) { return skin ? zu_ptr(skin->parentclass) : nullptr; }

// Only the two addresses are stored, in 32-bit form. The callback comes into play in zu_skin_free,
// which passes both to zu_scn3d_releaseowner.
int zu_skin_setparentclass(zu_tskin *skin, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (skin == nullptr) return 0;
    skin->parentclass = zu_addr32(parentclass);
    skin->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
    return 0;
}

// The cleared record is already a valid empty skin: no scenes, no welds, no animations and no
// flags. The loader relies on this when it gives up on a skin that is only partly filled.
zu_tskin *zu_skin_new(void) { return static_cast<zu_tskin *>(zu_mem_clearalloc((int)sizeof(zu_tskin))); }

// With a null world nothing is freed, not even the record, because the scenes can only be released
// through the world.
int zu_skin_free(zu_tworld3d *world, zu_tskin *skin)
{
    if (world == nullptr || skin == nullptr) return 0;
    freecontent(world, skin);
    // The owner is released after the content but before the record, since its two addresses are
    // read from the record.
    zu_scn3d_releaseowner(skin->parentclass, skin->deleteparentclass);
    zu_mem_dealloc(skin);
    return 0;
}

// Empties the skin but keeps the record and its parent class, so it can be filled again. A skin
// without a level 0 scene is left as it is.
int zu_skin_freescn3d(zu_tworld3d *world, zu_tskin *skin)
{
    if (world == nullptr || skin == nullptr || !skin->scn3d[0]) return 0;
    freecontent(world, skin);
    skin->flags &= ~ZU_SKIN_SHAREDANIM;
    return 0;
}

// The parent class and its callback are not carried over, so freeing the copy does not release the
// original's owner.
zu_tskin *zu_skin_copy(zu_tskin *skin)
{
    if (skin == nullptr) return nullptr;
    zu_tskin *copy = zu_skin_new();
    // The copied scenes own copies of every key, borrowed or not, so the
    // copy shares nothing with the skin it came from.
    copy->flags = skin->flags & ~ZU_SKIN_SHAREDANIM;
    for (int level = 0; level < ZU_SKIN_NBLOD; level++) {
        if (!skin->scn3d[level]) continue;
        zu_p32set(copy->scn3d[level], zu_scn3d_copy(skin->scn3d[level].get()));
        int n = skin->nbweld[level];
        // Welds are copied only for a level that has a scene, as their indices refer to that
        // scene's objects and points.
        if (n <= 0 || !skin->weld[level]) continue;
        zu_array_insertp32(copy->nbweld[level], copy->weld[level], 0, n);
        for (int i = 0; i < n; i++) {
            const tskinweld &from = skin->weld[level][i];
            tskinweld &to = copy->weld[level][i];
            to.srcobj3d = from.srcobj3d;
            to.dstobj3d = from.dstobj3d;
            // The link array is duplicated, because both skins will free their own in
            // zu_skin_freeweldlist.
            if (from.vertexlink) zu_p32set(to.vertexlink, zu_xarray_copy(from.vertexlink.get()));
        }
    }
    if (skin->nbanim > 0 && skin->anim) {
        zu_array_insertp32(copy->nbanim, copy->anim, 0, skin->nbanim);
        // An animation entry owns no memory of its own, so copying the bytes is enough.
        memcpy(copy->anim.get(), skin->anim.get(), sizeof(tskinanim) * (size_t)skin->nbanim);
    }
    return copy;
}

// The upper bound is applied first and zero last: with bound 5, index 7 gives 4 and -3 gives 0.
// With bound 0 the result is 0, which names no element, so a caller that needs a real one must
// rule out the empty case beforehand.
static int32_t clampindex(int32_t index, int32_t bound)
{
    if (index >= bound) index = bound - 1;
    if (index < 0) index = 0;
    return index;
}

// Weld indices held inside the level's objects and points. A scene left
// without objects has nothing a weld could name, so its welds go.
static void clampwelds(zu_tskin *skin, int level)
{
    zu_tscn3d *s = skin->scn3d[level].get();
    if (s->nbobj3d <= 0) {
        zu_skin_freeweldlist(skin, level);
        return;
    }
    for (int i = 0; i < skin->nbweld[level]; i++) {
        tskinweld &w = skin->weld[level][i];
        // The object indices are clamped before the links, because the point counts below are read
        // through them.
        w.srcobj3d = clampindex(w.srcobj3d, s->nbobj3d);
        w.dstobj3d = clampindex(w.dstobj3d, s->nbobj3d);
        if (!w.vertexlink) continue;
        int32_t nsrc = s->obj3d[w.srcobj3d].nbpoint, ndst = s->obj3d[w.dstobj3d].nbpoint;
        zu_txarray *links = w.vertexlink.get();
        int n = zu_xarray_getnbcell(links);
        for (int k = 0; k < n; k++) {
            // The cell is changed in place, so the weld keeps its link array.
            auto *l = static_cast<tskinvertexlink *>(zu_xarray_getcell(links, k, 0));
            l->src = clampindex(l->src, nsrc);
            l->dst = clampindex(l->dst, ndst);
        }
    }
}

int zu_skin_check(zu_tskin *skin)
{
    if (skin == nullptr || !skin->scn3d[0]) return 0;
    for (int level = 0; level < ZU_SKIN_NBLOD; level++) {
        if (!skin->scn3d[level]) continue;
        // The scene is checked first, so the welds are then clamped against the object and point
        // counts that check leaves behind.
        zu_scn3d_check(skin->scn3d[level].get());
        clampwelds(skin, level);
    }
    return 0;
}

zu_tscn3d *zu_skin_getscn3d(zu_tskin *skin, int level)
{
    return zu_skin_haslevel(skin, level) ? skin->scn3d[level].get() : nullptr;
}

// Install ------------------------------------------------------------------------------

int zu_skin_clonelodanim(zu_tskin *skin)
{
    // Level 0 lends its keys to the objects of the same name in the lower levels, so one set of
    // keys drives them all. Objects without a namesake in level 0 keep what they have.
    if (skin == nullptr || !skin->scn3d[0]) return 0;
    zu_tscn3d *top = skin->scn3d[0].get();
    for (int level = 1; level < ZU_SKIN_NBLOD; level++) {
        zu_tscn3d *s = skin->scn3d[level].get();
        if (s == nullptr) continue;
        for (int i = 0; i < top->nbobj3d; i++) {
            zu_tobj3d &from = top->obj3d[i];
            zu_tobj3d *to = zu_scn3d_getnamedobj3d(s, from.name);
            // An equal address means the keys are already borrowed, or that neither object has
            // any. Without this test a second install would free the very block level 0 is using.
            if (to == nullptr || to->quatern.address == from.quatern.address) continue;
            // Keys a level holds of its own (read from a file saved while
            // installed) would be lost under the borrowed ones.
            if (!(skin->flags & ZU_SKIN_SHAREDANIM)) zu_array_freep32(to->nbquatern, to->quatern);
            // Count and handle are taken over together and the keys are not duplicated; from here
            // both objects point to one block, which zu_skin_droplodkeys later finds by its
            // address.
            to->nbquatern = from.nbquatern;
            to->quatern = from.quatern;
        }
        zu_scn3d_updatenbmaxanim(s);
    }
    return 0;
}

int zu_skin_install(zu_tworld3d *world, zu_tskin *skin)
{
    if (world == nullptr || skin == nullptr) return 0;
    // The keys are lent before the levels are handed to the world, so the lower levels enter it
    // with their animation in place.
    zu_skin_clonelodanim(skin);
    for (int level = 0; level < ZU_SKIN_NBLOD; level++)
        zu_world3d_installskin(world, skin, level);
    return 0;
}

int zu_skin_uninstall(zu_tworld3d *world, zu_tskin *skin)
{
    if (world == nullptr || skin == nullptr) return 0;
    // The levels leave the world before their keys are dropped, the reverse of the order in
    // zu_skin_install.
    for (int level = 0; level < ZU_SKIN_NBLOD; level++)
        if (skin->scn3d[level]) zu_world3d_uninstallskin(world, skin, level);
    // Levels 1 and 2 give back what they borrowed; keys of their own (an
    // object level 0 lacks) stay theirs.
    if (skin->flags & ZU_SKIN_SHAREDANIM) {
        // With shared animation even level 0's keys belong elsewhere, so everything in the lower
        // levels can be dropped without comparing addresses. Level 0 keeps its keys until
        // zu_skin_uncloneanim.
        for (int level = 1; level < ZU_SKIN_NBLOD; level++)
            if (skin->scn3d[level]) zu_skin_dropkeys(skin->scn3d[level].get());
    } else {
        zu_skin_droplodkeys(skin);
    }
    return 0;
}

// Acts only on a skin flagged as sharing animation; for others the keys are the skin's own and
// stay.
int zu_skin_uncloneanim(zu_tskin *skin)
{
    if (skin == nullptr || !(skin->flags & ZU_SKIN_SHAREDANIM)) return 0;
    for (int level = 0; level < ZU_SKIN_NBLOD; level++)
        if (skin->scn3d[level]) zu_skin_dropkeys(skin->scn3d[level].get());
    // Unlike the keys, the table is the skin's own even while animation is shared, so it is freed
    // and not merely forgotten.
    zu_array_freep32(skin->nbanim, skin->anim);
    // The flag must fall with the keys: while it is set, zu_skin_clonelodanim overwrites key
    // handles without freeing their blocks.
    skin->flags &= ~ZU_SKIN_SHAREDANIM;
    return 0;
}

// SKIN chunk ---------------------------------------------------------------------------

static void writeweld(zu_tskin *skin, int level, int file)
{
    zu_filechunck_openwrite(file, "WELD");
    // A level without welds still writes a chunk with count 0, because the loader gives the first
    // WELD to level 0, the second to level 1 and so on.
    int n = skin->weld[level] ? skin->nbweld[level] : 0;
    zu_filechunck_writeint(file, n);
    for (int i = 0; i < n; i++) {
        const tskinweld &w = skin->weld[level][i];
        zu_txarray *links = w.vertexlink.get();
        int nblink = links ? zu_xarray_getnbcell(links) : 0;
        // Link count, source object, destination object, then the pairs: the order of the newest
        // layout in readweld. A weld with 3 links takes 12 + 3 * 8 = 36 bytes.
        zu_filechunck_writeint(file, nblink);
        zu_filechunck_writeint(file, w.srcobj3d);
        zu_filechunck_writeint(file, w.dstobj3d);
        for (int k = 0; k < nblink; k++) {
            auto *l = static_cast<tskinvertexlink *>(zu_xarray_getcell(links, k, 0));
            zu_filechunck_writeint(file, l->src);
            zu_filechunck_writeint(file, l->dst);
        }
    }
    zu_filechunck_close(file);
}

int zu_skin_savechunck(zu_tskin *skin, int file)
{
    zu_filechunck_openwrite(file, "SKIN");
    // A null skin leaves an empty SKIN chunk, which zu_skin_loadchunck reads back as a null skin.
    if (skin == nullptr) return zu_filechunck_close(file);
    zu_filechunck_openwrite(file, "VERS");
    zu_filechunck_writeint(file, zu_velkoran_getversion());
    zu_filechunck_close(file);
    zu_filechunck_openwrite(file, "PACK");
    zu_filechunck_writeint(file, 0);
    zu_filechunck_close(file);
    for (int level = 0; level < ZU_SKIN_NBLOD; level++)
        zu_scn3d_savechunck(skin->scn3d[level].get(), file);
    for (int level = 0; level < ZU_SKIN_NBLOD; level++)
        writeweld(skin, level, file);
    zu_filechunck_openwrite(file, "ANIM");
    int n = skin->anim ? skin->nbanim : 0;
    zu_filechunck_writeint(file, n);
    for (int i = 0; i < n; i++) {
        const tskinanim &a = skin->anim[i];
        zu_filechunck_writepackedstring(file, a.name);
        zu_filechunck_writeint(file, a.blend);
        zu_filechunck_writeint(file, a.blendanim);
        // The stored start is not relied on when reading back, as the loader works it out again
        // from the sizes.
        zu_filechunck_writeint(file, a.start);
        zu_filechunck_writeint(file, a.size);
        zu_filechunck_writeint(file, a.event);
    }
    zu_filechunck_close(file);
    return zu_filechunck_close(file);
}

int zu_skin_save(zu_tskin *skin, const char *path)
{
    // Through the safe save: a failed write keeps the old file.
    int file = zu_file_safeopen(path);
    if (file < 0) return zu_winbox_savefailed("zu_skin_save()", path);
    zu_skin_savechunck(skin, file);
    // Success is judged by closing the file; the result of zu_skin_savechunck is not looked at.
    return zu_file_safeclose(file, 1) == 0 ? 0 : zu_winbox_savefailed("zu_skin_save()", path);
}

namespace {

// One child of the open chunk read whole, found from offset on.
struct tchild {
    // Owned by this struct. Null means the child was missing, claimed to end past the file or
    // could not be read in full.
    uint8_t *bytes = nullptr;
    int size = 0;
    int next = -1; // offset of the next sibling, -1 when not found
    tchild() = default;
    // Copying is ruled out because two copies would free the same bytes.
    tchild(const tchild &) = delete;
    tchild &operator=(const tchild &) = delete;
    ~tchild()
    {
        if (bytes != nullptr) zu_mem_dealloc(bytes);
    }
    // The reader only borrows the bytes, so the child must outlive it. Without bytes it starts
    // with ok false.
    zu_tchunkreader reader() const { return zu_tchunkreader{bytes, size, 0, bytes != nullptr}; }
};

void readchild(int file, int limit, int fileend, const char *tag, int offset, tchild &out)
{
    int at = zu_filechunck_openread(file, limit, tag, offset);
    if (at < 0) return;
    int end = zu_filechunck_getcurrentend(file);
    // The tag and length take 8 bytes, so a child at 100 that ends at 140 holds 32 bytes.
    int n = end - (at + 8);
    if (end <= fileend && n >= 0) {
        // At least one byte is allocated, so an empty child still has a non-null pointer and
        // differs from one that failed.
        out.bytes = static_cast<uint8_t *>(zu_mem_alloc(n > 0 ? n : 1));
        zu_file_seek(file, at + 8, 0);
        if (n > 0 && zu_file_read(file, out.bytes, n) != n) {
            zu_mem_dealloc(out.bytes);
            out.bytes = nullptr;
        }
    }
    out.size = n;
    // The next offset is set even when the bytes were refused, so one bad child does not hide its
    // later siblings.
    out.next = zu_filechunck_close(file);
}

// A level's weld list out of a WELD chunk's bytes; entries whose counts the
// bytes cannot hold end the list.
void readweld(zu_tskin *skin, int level, int version, zu_tchunkreader r)
{
    int32_t n = r.int32();
    // 12 bytes is the smallest entry of any layout: three integers and no links. Testing the count
    // up front stops a false one before the loop starts.
    if (!r.ok || !r.count(n, 12)) return;
    for (int i = 0; i < n; i++) {
        int32_t nblink, src, dst;
        if (version >= 6244) {
            // The comma operator fixes the order of the reads, which has to follow the stored
            // order.
            nblink = r.int32(), src = r.int32(), dst = r.int32();
        } else if (version >= 6240) {
            nblink = r.int32(), src = r.int32(), dst = r.int32();
            // This layout has a fourth integer after the three, read only to step over it.
            r.int32();
        } else {
            // The oldest layout begins with an integer that is skipped and puts the link count
            // between the two objects.
            r.int32();
            src = r.int32(), nblink = r.int32(), dst = r.int32();
        }
        // A link takes 8 bytes, so 5 links need 40. When they do not fit, reading stops and the
        // welds already added stay.
        if (!r.ok || !r.count(nblink, 8)) return;
        zu_txarray *links = zu_xarray_newarray((int)sizeof(tskinvertexlink));
        if (nblink > 0) {
            auto *cells = static_cast<tskinvertexlink *>(zu_xarray_insertblock(links, 0, nblink));
            for (int k = 0; k < nblink; k++) {
                cells[k].src = r.int32();
                cells[k].dst = r.int32();
            }
        }
        // The weld is added only once its links are complete, so an early return leaves no
        // half-filled entry. The array it then holds is freed by zu_skin_freeweldlist.
        tskinweld *w = zu_array_insertp32(skin->nbweld[level], skin->weld[level], skin->nbweld[level]);
        w->srcobj3d = src;
        w->dstobj3d = dst;
        zu_p32set(w->vertexlink, links);
    }
}

// A packed string out of the bytes: two 16-bit lengths, then the packed text.
bool readpackedname(zu_tchunkreader &r, char *name)
{
    memset(name, 0, ZU_STRSIZE);
    if (r.left() < 4) return false;
    const uint8_t *p = r.bytes + r.at;
    // Both lengths are stored low byte first: bytes 5 and 1 give 5 + 256 = 261. The first is the
    // unpacked length, the second the number of packed bytes that follow.
    int l = p[0] | p[1] << 8, stored = p[2] | p[3] << 8;
    r.at += 4;
    if (stored > r.left()) return false;
    auto *whole = static_cast<uint8_t *>(zu_mem_clearalloc(l > 0 ? l : 1));
    // The unpacker is given the addresses of these two pointers and may move them, so whole keeps
    // the start of the block for the copy and the release.
    uint8_t *source = const_cast<uint8_t *>(r.bytes + r.at), *to = whole;
    bool ok = zu_crunch_unpack(&source, &to, l, zu_crunch_typelzss, stored) == 0;
    // A longer name is cut to the field, and the last byte is then set to zero so the text ends
    // there in any case.
    memcpy(name, whole, (size_t)(l < ZU_STRSIZE ? l : ZU_STRSIZE));
    zu_mem_dealloc(whole);
    name[ZU_STRSIZE - 1] = 0;
    r.at += stored;
    return ok;
}

// Takes n bytes as they are stored, so n must not exceed ZU_STRSIZE. Too few bytes leave the name
// empty and lower ok, which readanim tests after the entry.
void readfixedname(zu_tchunkreader &r, char *name, int n)
{
    memset(name, 0, ZU_STRSIZE);
    if (r.left() < n) {
        r.ok = false;
        return;
    }
    memcpy(name, r.bytes + r.at, (size_t)n);
    name[n < ZU_STRSIZE ? n - 1 : ZU_STRSIZE - 1] = 0;
    r.at += n;
}

// The animation table; entries the bytes cannot hold are not kept.
void readanim(zu_tskin *skin, int version, zu_tchunkreader r)
{
    int32_t n = r.int32();
    if (!r.ok || n <= 0) return;
    // The smallest entry of each layout, with three closing integers of 12 bytes: 256 + 12 = 268,
    // 512 + 12 = 524, and 4 bytes of string lengths + 12 = 16.
    int least = version <= 2051 ? 268 : version <= 6226 ? 524 : 16;
    if (!r.count(n, least)) return;
    for (int i = 0; i < n; i++) {
        tskinanim a;
        memset(&a, 0, sizeof(a));
        // Files older than 5641 store no blendanim, so their entries keep -1 here.
        a.blendanim = -1;
        if (version <= 2051) {
            readfixedname(r, a.name, 256);
        } else {
            if (version <= 6226)
                readfixedname(r, a.name, ZU_STRSIZE);
            else if (!readpackedname(r, a.name))
                return;
            if (version >= 5640) a.blend = r.int32();
            if (version >= 5641) a.blendanim = r.int32();
        }
        a.start = r.int32();
        a.size = r.int32();
        a.event = r.int32();
        // One test covers all integers of the entry, and an incomplete entry is dropped before it
        // reaches the table.
        if (!r.ok) return;
        *zu_array_insertp32(skin->nbanim, skin->anim, skin->nbanim) = a;
    }
}

} // namespace

zu_tskin *zu_skin_loadchunck(zu_tworld3d *world, int file, int limit, int offset)
{
    if (world == nullptr) return nullptr;
    // Children are read whole, so their claimed sizes are held against the
    // bytes the file really has.
    int fileend = zu_file_getlength(file);
    if (limit > fileend) limit = fileend;
    // The number of chunks open on entry, so that the end of the function can close just those
    // opened since.
    int depth = ptr_tfileglobal.nbfilechunck;
    int at = zu_filechunck_openread(file, limit, "SKIN", offset);
    if (at < 0) at = zu_filechunck_openread(file, limit, "WMDL", offset);
    if (at < 0) return nullptr;
    zu_tskin *skin = nullptr;
    // A chunk of 8 bytes is only its header and gives no skin.
    if (zu_filechunck_getcurrentend(file) - at > 8) {
        skin = zu_skin_new();
        int version = 0;
        {
            tchild vers;
            readchild(file, limit, fileend, "VERS", 0, vers);
            zu_tchunkreader r = vers.reader();
            int32_t v = r.int32();
            // Without a readable VERS the version stays 0, which selects the oldest layouts in
            // readweld and readanim.
            if (r.ok) version = v;
        }
        int next = 0;
        for (int level = 0; level < ZU_SKIN_NBLOD && next >= 0; level++) {
            // The scene chunk is opened and closed at once to learn where its next sibling starts;
            // zu_scn3d_loadchunck then opens it again for itself.
            int scen = zu_filechunck_openread(file, limit, "SCEN", next);
            if (scen < 0) break;
            next = zu_filechunck_close(file);
            // The scene loader wants an offset from the start of the SKIN content: with SKIN at
            // 100 and SCEN at 120 that is 12.
            zu_tscn3d *scene = zu_scn3d_loadchunck(file, limit, scen - (at + 8));
            // The level stays empty for now, so that later scenes still meet the welds stored for
            // their level.
            if (scene == nullptr) continue;
            zu_p32set(skin->scn3d[level], scene);
            zu_world3d_updatescn3d(world, scene);
        }
        // The search starts over, as scenes and welds are each found by tag from the beginning of
        // the content.
        next = 0;
        for (int level = 0; level < ZU_SKIN_NBLOD && next >= 0; level++) {
            tchild weld;
            readchild(file, limit, fileend, "WELD", next, weld);
            next = weld.next;
            if (weld.bytes != nullptr) readweld(skin, level, version, weld.reader());
        }
        tchild anim;
        readchild(file, limit, fileend, "ANIM", 0, anim);
        if (anim.bytes != nullptr) readanim(skin, version, anim.reader());
        // Levels fill from 0 and hold no welds without a scene. Welds are
        // kept as stored (every use checks its indices, the check clamps
        // them), but one in a scene without objects names nothing at all.
        bool refused = false;
        for (int level = 0; level < ZU_SKIN_NBLOD; level++) {
            if (!skin->scn3d[level])
                zu_skin_freeweldlist(skin, level);
            else if (skin->nbweld[level] > 0 && skin->scn3d[level]->nbobj3d <= 0)
                refused = true;
        }
        // Only the skin is given up here; control still runs to the end, where the open chunks are
        // closed.
        if (refused) {
            zu_skin_free(world, skin);
            skin = nullptr;
        }
    }
    if (skin != nullptr) {
        // Closes the gaps left by scenes that failed to load. If level 0 failed and 1 and 2
        // loaded, 1 moves to 0 and 2 to 1, which leaves 2 empty. The place moved into holds no
        // scene, and its welds were freed above.
        int filled = 0;
        for (int level = 0; level < ZU_SKIN_NBLOD; level++) {
            if (!skin->scn3d[level]) continue;
            if (level != filled) {
                skin->scn3d[filled] = skin->scn3d[level];
                skin->nbweld[filled] = skin->nbweld[level];
                skin->weld[filled] = skin->weld[level];
                // The old place is cleared after the move, or two levels would own the same scene
                // and welds and both would free them.
                skin->scn3d[level].address = 0;
                skin->nbweld[level] = 0;
                skin->weld[level].address = 0;
            }
            filled++;
        }
        zu_skin_updateanimstart(skin);
    }
    // Closes the SKIN chunk and anything still open inside it, so the caller finds the chunk stack
    // as deep as it was.
    while (ptr_tfileglobal.nbfilechunck > depth)
        zu_filechunck_close(file);
    return skin;
}

zu_tskin *zu_skin_load(zu_tworld3d *world, const char *path)
{
    if (world == nullptr || path == nullptr) return nullptr;
    // The lambda carries the world along, since zu_file_loadwhole supplies only the file, the
    // limit and the offset.
    return zu_file_loadwhole(
        path, [world](int file, int limit, int offset) { return zu_skin_loadchunck(world, file, limit, offset); });
}
