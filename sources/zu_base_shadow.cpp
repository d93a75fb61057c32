// Velkoran Zu levels: shadow entries (world objects that cast planar
// shadows, and the shadow planes of sectors) and the base-wide shadow and
// level-of-detail settings.
#include "zu_base.h"

#include "zu_array.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_world3d.h"

#include <cstring>

namespace {

// Reports an edit made while the base is installed. It returns nothing, so it does not itself tell
// the caller to stop. The base must not be null, which is why callers test it, directly or through
// entry(), first. Position, angles, colour and distances are set without this check.
void assertedit(const zu_tbase *base)
{
    if ((base->flags & ZU_BASE_FLAGINSTALLED) != 0) zu_sys_assert(ZU_BASE_INSTALLEDERROR, __FILE__, __LINE__);
}

// Common gate for the functions that take an index. With 3 entries, 0 to 2 give a pointer, while
// -1 and 3 give null; an empty list gives null for any index. The pointer leads into the array, so
// do not keep it across an insertion or a deletion.
tshadow *entry(zu_tbase *base, int i)
{
    if (base == nullptr || i < 0 || i >= base->nbshadow) return nullptr;
    return &base->shadow[i];
}

// The earliest of entries with equal names (case ignored) survives.
void removeduplicates(zu_tbase *base)
{
    // Compares each entry with those after it. After a deletion j stays put, because the next
    // entry has slid into its place. For names A, B, a, A, the first pass drops index 2 twice and
    // leaves A, B.
    for (int i = 0; i < base->nbshadow; i++)
        for (int j = i + 1; j < base->nbshadow;) {
            // Taken afresh at each step, since a deletion moves entries under the same index.
            const tshadow &a = base->shadow[i], &b = base->shadow[j];
            if (zu_str_cmpcase(a.sectorname, b.sectorname) == 0 && zu_str_cmpcase(a.objectname, b.objectname) == 0)
                zu_array_deletep32(base->nbshadow, base->shadow, j);
            else
                j++;
        }
}

// A null name is stored as an empty one, so the comparisons and the lookup always find a string in
// the entry.
void copyname(char *to, const char *from) { zu_str_copy(to, from == nullptr ? "" : from); }

} // namespace

void zu_base_insertshadow(zu_tbase *base, const char *sectorname, const char *objectname)
{
    // Adds the entry at the end and then drops duplicates. As the earliest one survives, inserting
    // a pair of names that is already listed changes nothing: the old entry keeps its settings and
    // the new one goes.
    if (base == nullptr) return;
    assertedit(base);
    tshadow *s = zu_array_insertp32(base->nbshadow, base->shadow, base->nbshadow);
    // Clears everything the lines below do not set, such as the material name, the colour and the
    // scene. The indices are 0 too, and mean nothing until zu_base_resolveshadow has run.
    memset(s, 0, sizeof(tshadow));
    copyname(s->sectorname, sectorname);
    copyname(s->objectname, objectname);
    s->precision = 3.0f;
    s->distancelod1 = 512.0f;
    s->distancelod2 = 1024.0f;
    // Must come last: it needs both names in place, and it may delete the entry s points to.
    removeduplicates(base);
}

void zu_base_deleteshadow(zu_tbase *base, int index)
{
    // This test comes before the assertion, so a wrong index does nothing and reports nothing, and
    // assertedit never gets a null base.
    if (entry(base, index) == nullptr) return;
    assertedit(base);
    // Entries after this one move down by one, so indices that callers hold for them go stale.
    zu_array_deletep32(base->nbshadow, base->shadow, index);
}

void zu_base_freeshadow(zu_tbase *base)
{
    if (base == nullptr) return;
    assertedit(base);
    zu_array_freep32(base->nbshadow, base->shadow);
}

int zu_base_getnbshadow(zu_tbase *base) { return base == nullptr ? 0 : base->nbshadow; }

void zu_base_getshadowname(zu_tbase *base, int index, char *sectorname, char *objectname)
{
    tshadow *s = entry(base, index);
    // A wrong index leaves both buffers as they were, unlike the position and angle getters, which
    // write zeros. Either buffer may be null when that name is not wanted.
    if (s == nullptr) return;
    if (sectorname != nullptr) zu_str_copy(sectorname, s->sectorname);
    if (objectname != nullptr) zu_str_copy(objectname, s->objectname);
}

void zu_base_setshadowname(zu_tbase *base, int index, const char *sectorname, const char *objectname)
{
    tshadow *s = entry(base, index);
    if (s == nullptr) return;
    copyname(s->sectorname, sectorname);
    copyname(s->objectname, objectname);
    // A rename can shorten the list. With A, B, C, renaming entry 2 to A deletes entry 2 itself,
    // while renaming entry 0 to C deletes the old entry 2. Neither s nor index may be relied on
    // after this.
    removeduplicates(base);
}

int zu_base_getshadowindex(zu_tbase *base, const char *sectorname, const char *objectname)
{
    // A null name finds nothing, although insertion accepts null and stores it as empty. To find
    // the shadow plane of a sector, pass an empty object name.
    if (base == nullptr || sectorname == nullptr || objectname == nullptr) return -1;
    for (int i = 0; i < base->nbshadow; i++) {
        const tshadow &s = base->shadow[i];
        if (zu_str_cmpcase(s.sectorname, sectorname) == 0 && zu_str_cmpcase(s.objectname, objectname) == 0) return i;
    }
    return -1;
}

char *zu_base_getshadowmaterialname(zu_tbase *base, int index)
{
    tshadow *s = entry(base, index);
    // Points into the entry itself, so the text changes with the next
    // zu_base_setshadowmaterialname.
    return s == nullptr ? nullptr : s->materialname;
}

void zu_base_setshadowmaterialname(zu_tbase *base, int index, const char *name)
{
    tshadow *s = entry(base, index);
    if (s == nullptr) return;
    // The material index is worked out from this name only in zu_base_resolveshadow, so a new name
    // does not reach it until that runs again.
    assertedit(base);
    copyname(s->materialname, name);
}

int zu_base_getshadowrender(zu_tbase *base, int index)
{
    tshadow *s = entry(base, index);
    return s == nullptr ? 0 : s->render;
}

void zu_base_setshadowrender(zu_tbase *base, int index, int render)
{
    tshadow *s = entry(base, index);
    if (s == nullptr) return;
    assertedit(base);
    s->render = render;
}

void zu_base_getshadowpos(zu_tbase *base, int index, float *x, float *y, float *z)
{
    // Gathering the pointers lets one loop skip the null ones and write zeros when there is no
    // such entry.
    float *out[3] = {x, y, z};
    tshadow *s = entry(base, index);
    for (int i = 0; i < 3; i++)
        if (out[i] != nullptr) *out[i] = s == nullptr ? 0.0f : s->pos[i];
}

void zu_base_setshadowpos(zu_tbase *base, int index, float x, float y, float z)
{
    tshadow *s = entry(base, index);
    if (s == nullptr) return;
    s->pos[0] = x;
    s->pos[1] = y;
    s->pos[2] = z;
}

void zu_base_getshadowang(zu_tbase *base, int index, int *ax, int *ay, int *az)
{
    int *out[3] = {ax, ay, az};
    tshadow *s = entry(base, index);
    for (int i = 0; i < 3; i++)
        if (out[i] != nullptr) *out[i] = s == nullptr ? 0 : s->ang[i];
}

void zu_base_setshadowang(zu_tbase *base, int index, int ax, int ay, int az)
{
    tshadow *s = entry(base, index);
    if (s == nullptr) return;
    // Angles wrap into 0 to 8191: 8192 becomes 0, 9000 becomes 808 and -1 becomes 8191.
    s->ang[0] = ax & 8191;
    s->ang[1] = ay & 8191;
    s->ang[2] = az & 8191;
}

void zu_base_getshadowcolor(zu_tbase *base, int index, int *a, int *r, int *g, int *b)
{
    // Alpha is written only for a real entry; red, green and blue are
    // cleared first.
    int *out[3] = {r, g, b};
    tshadow *s = entry(base, index);
    // The entry stores alpha, red, green, blue in that order, so i + 1 steps over alpha.
    for (int i = 0; i < 3; i++)
        if (out[i] != nullptr) *out[i] = s == nullptr ? 0 : s->color[i + 1];
    if (s != nullptr && a != nullptr) *a = s->color[0];
}

void zu_base_setshadowcolor(zu_tbase *base, int index, int a, int r, int g, int b)
{
    tshadow *s = entry(base, index);
    if (s == nullptr) return;
    // Keeps the low byte and does not clamp: 255 stays, 256 becomes 0 and 300 becomes 44.
    s->color[0] = a & 255;
    s->color[1] = r & 255;
    s->color[2] = g & 255;
    s->color[3] = b & 255;
}

float zu_base_getshadowdistancelod1(zu_tbase *base, int index)
{
    tshadow *s = entry(base, index);
    return s == nullptr ? 0.0f : s->distancelod1;
}

void zu_base_setshadowdistancelod1(zu_tbase *base, int index, float distance)
{
    // The distance is stored as given and is not compared with the second one, so keeping them in
    // order is up to the caller.
    tshadow *s = entry(base, index);
    if (s != nullptr) s->distancelod1 = distance;
}

float zu_base_getshadowdistancelod2(zu_tbase *base, int index)
{
    tshadow *s = entry(base, index);
    return s == nullptr ? 0.0f : s->distancelod2;
}

void zu_base_setshadowdistancelod2(zu_tbase *base, int index, float distance)
{
    tshadow *s = entry(base, index);
    if (s != nullptr) s->distancelod2 = distance;
}

// Base-wide settings ----------------------------------------------------------------------

float zu_base_getdistancelod1(zu_tbase *base) { return base == nullptr ? 0.0f : base->distancelod1; }
void zu_base_setdistancelod1(zu_tbase *base, float distance)
{
    // Changes no entry: each has its own pair, and new entries start from the fixed 512 and 1024,
    // not from this value.
    if (base != nullptr) base->distancelod1 = distance;
}
float zu_base_getdistancelod2(zu_tbase *base) { return base == nullptr ? 0.0f : base->distancelod2; }
void zu_base_setdistancelod2(zu_tbase *base, float distance)
{
    if (base != nullptr) base->distancelod2 = distance;
}

namespace {

// A null source gives zeros for all four parts, alpha included, where zu_base_getshadowcolor
// leaves alpha alone.
void get4(const int32_t *from, int *a, int *r, int *g, int *b)
{
    int *out[4] = {a, r, g, b};
    for (int i = 0; i < 4; i++)
        if (out[i] != nullptr) *out[i] = from == nullptr ? 0 : from[i];
}

// Stores the values unmasked: 300 stays 300 here, but becomes 44 in an entry's colour. The target
// must not be null, so callers test the base first.
void set4(int32_t *to, int a, int r, int g, int b)
{
    to[0] = a;
    to[1] = r;
    to[2] = g;
    to[3] = b;
}

} // namespace

void zu_base_getglobalshadowplanecolor(zu_tbase *base, int *a, int *r, int *g, int *b)
{
    // The base is tested here because its array must not be reached through a null pointer; get4
    // turns the null into zeros.
    get4(base == nullptr ? nullptr : base->shadowplanecolor, a, r, g, b);
}
void zu_base_setglobalshadowplanecolor(zu_tbase *base, int a, int r, int g, int b)
{
    if (base != nullptr) set4(base->shadowplanecolor, a, r, g, b);
}
int zu_base_getglobalshadowplanerender(zu_tbase *base) { return base == nullptr ? 0 : base->shadowplanerender; }
void zu_base_setglobalshadowplanerender(zu_tbase *base, int render)
{
    if (base != nullptr) base->shadowplanerender = render;
}
int zu_base_getglobalshadowplanematerial(zu_tbase *base) { return base == nullptr ? 0 : base->shadowplanematerial; }
void zu_base_setglobalshadowplanematerial(zu_tbase *base, int material)
{
    // A plain number, unlike the material of an entry, which is kept by name;
    // zu_base_resolveshadow does not touch it.
    if (base != nullptr) base->shadowplanematerial = material;
}
void zu_base_getglobalshadowcolor(zu_tbase *base, int *a, int *r, int *g, int *b)
{
    get4(base == nullptr ? nullptr : base->shadowcolor, a, r, g, b);
}
void zu_base_setglobalshadowcolor(zu_tbase *base, int a, int r, int g, int b)
{
    if (base != nullptr) set4(base->shadowcolor, a, r, g, b);
}
int zu_base_getglobalshadowcollisionid(zu_tbase *base) { return base == nullptr ? 0 : base->shadowcollisionid; }
void zu_base_setglobalshadowcollisionid(zu_tbase *base, int id)
{
    if (base != nullptr) base->shadowcollisionid = id;
}
float zu_base_getglobalshadowprecision(zu_tbase *base) { return base == nullptr ? 0.0f : base->shadowprecision; }
void zu_base_setglobalshadowprecision(zu_tbase *base, float precision)
{
    // Separate from the precision of each entry, which starts at 3 on insertion.
    if (base != nullptr) base->shadowprecision = precision;
}
float zu_base_getglobalshadowdistance(zu_tbase *base) { return base == nullptr ? 0.0f : base->shadowdistance; }
void zu_base_setglobalshadowdistance(zu_tbase *base, float distance)
{
    if (base != nullptr) base->shadowdistance = distance;
}

// Resolution ----------------------------------------------------------------------------------

void zu_base_resolveshadow(zu_tbase *base)
{
    // Turns the names of each entry into a scene and indices. These are a snapshot: run it again
    // once names or the world's contents have changed.
    if (base == nullptr) return;
    zu_tworld3d *world = base->world.get();
    for (int i = 0; i < base->nbshadow; i++) {
        tshadow &s = base->shadow[i];
        zu_tworld3dsector *sector = zu_world3d_getnamedsector(world, s.sectorname);
        // A sector that is not there leaves the entry as it was.
        if (sector == nullptr) continue;
        zu_tscn3d *scene = zu_world3d_getsectorscn3d(sector);
        if (scene != nullptr)
            zu_p32set(s.scene, scene);
        else
            s.scene.address = 0;
        s.sectorindex = zu_world3d_getsectorindex(world, sector);
        zu_tobj3d *object = zu_scn3d_getnamedobj3d(scene, s.objectname);
        // The index -1 has two meanings, told apart by the scene: with a scene the entry is a
        // sector's plane, without one it is a caster whose object was not found.
        s.objectindex = object == nullptr ? -1 : zu_scn3d_getobj3dindex(scene, object);
        // A caster whose object is gone draws nothing; no object name
        // makes the plane of the sector.
        if (object == nullptr && s.objectname[0] != 0) s.scene.address = 0;
        // Looked up in the world, not in the sector. An entry skipped above for want of its sector
        // keeps its old material index too.
        s.materialindex = zu_world3d_getmaterial3dindex(world, zu_world3d_getnamedmaterial3d(world, s.materialname));
    }
}
