// Velkoran Zu skinned models: the animation table, sharing, halving and
// the animation clock.
#include "zu_skin.h"

#include "zu_array.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_winbox.h"

#include <cstring>

namespace {

const int RED = 0x8000;

// Null for a null skin, an empty table or a number out of range, so callers test one pointer. The
// pointer goes into the table itself, so don't use it after an entry has been inserted or deleted.
tskinanim *entry(zu_tskin *skin, int numanim)
{
    if (skin == nullptr || !skin->anim || numanim < 0 || numanim >= skin->nbanim) return nullptr;
    return &skin->anim[numanim];
}

// Operations that add or remove frames need the level-0 scene, and a skin
// playing another skin's animations must not reshape keys it only borrows.
zu_tscn3d *frames(zu_tskin *skin)
{
    if (skin == nullptr || (skin->flags & ZU_SKIN_SHAREDANIM)) return nullptr;
    return skin->scn3d[0].get();
}

// Compares exactly six characters and lowers only the name's, so the prefix must be passed in
// lower case. A shorter name fails at its terminator and is not read further.
bool hasprefix(const char *name, const char *prefix)
{
    for (int i = 0; i < 6; i++) {
        int a = (unsigned char)name[i], b = (unsigned char)prefix[i];
        if (a >= 'A' && a <= 'Z') a += 'a' - 'A';
        if (a != b) return false;
    }
    return true;
}

// The name must already have passed hasprefix, or n - 6 would wrap. The + 1 moves the terminator
// too: "lvod0_arm" has 9 characters, so 4 bytes move and "arm" remains. The ranges overlap, hence
// memmove.
void stripprefix(zu_tobj3d &o)
{
    size_t n = strlen(o.name);
    memmove(o.name, o.name + 6, n - 6 + 1);
}

// The speed the clock reads: keys, or morph frames when keys have none.
uint32_t speed(zu_tskin *skin)
{
    zu_tscn3d *s = skin->scn3d[0].get();
    if (s == nullptr) return 0;
    return s->quaternspeed != 0 ? (uint32_t)s->quaternspeed : (uint32_t)s->morphspeed;
}

// Frame a := mean of frames a and b, or b itself.
void halve(float *a, const float *b, int n, bool copy)
{
    for (int i = 0; i < n; i++)
        a[i] = copy ? b[i] : (a[i] + b[i]) * 0.5f;
}

// Folds frame b into frame a for camera, object keys and morph data. Callers pass a below b, so
// testing b against each track's length covers both frames, and tracks ending earlier stay as they
// are.
void combine(zu_tscn3d *s, int a, int b, bool copy)
{
    if (b < s->nbcameraanim)
        halve(reinterpret_cast<float *>(&s->cameraanim[a]), reinterpret_cast<const float *>(&s->cameraanim[b]), 7,
              copy);
    for (int i = 0; i < s->nbobj3d; i++) {
        zu_tobj3d &o = s->obj3d[i];
        if (b < o.nbquatern) halve(o.quatern[a].cell, o.quatern[b].cell, 7, copy);
        if (b >= o.nbmorph) continue;
        // Morph frames lie one after another, three floats per point or normal. The 64-bit counts
        // keep the size test from overflowing.
        int64_t p = o.nbpoint, n = o.nbnormal;
        if (p > 0 && (int64_t)(b + 1) * p <= o.nbmorphpoint)
            halve(o.morphpoint.get() + 3 * a * p, o.morphpoint.get() + 3 * b * p, (int)(3 * p), copy);
        if (n > 0 && (int64_t)(b + 1) * n <= o.nbmorphnormal)
            halve(o.morphnormal.get() + 3 * a * n, o.morphnormal.get() + 3 * b * n, (int)(3 * n), copy);
    }
}

// Renames the objects in the caller's own scene. With speeds set, a body or seam prefix clears the
// level-0 morph speed, and a morph prefix clears the key speed so that speed() falls through to
// the morph one.
void stripall(zu_tscn3d *scene, zu_tscn3d *top, bool speeds)
{
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d &o = scene->obj3d[i];
        if (hasprefix(o.name, "lvod0_") || hasprefix(o.name, "weld0_")) {
            stripprefix(o);
            if (speeds) top->morphspeed = 0;
        } else if (hasprefix(o.name, "mrph0_")) {
            stripprefix(o);
            if (speeds) top->quaternspeed = 0;
        }
    }
}

} // namespace

int zu_skin_insertanim(zu_tskin *skin, zu_tscn3d *scene, const char *name)
{
    zu_tscn3d *top = frames(skin);
    if (top == nullptr || scene == nullptr) return 0;
    stripall(scene, top, true);
    int n = zu_scn3d_getnbmaxanim(scene);
    if (n < 2) zu_winbox_printcolorconsol("zu_skin_insertanim() warning, animation must have two frames or more!", RED);
    // Frames are appended just as the entry is appended to the table. Both must keep the same
    // order, because starts are computed purely from the sizes before them.
    zu_scn3d_insertanim(top, zu_scn3d_getnbmaxanim(top), scene);
    tskinanim *a = zu_array_insertp32(skin->nbanim, skin->anim, skin->nbanim);
    memset(a, 0, sizeof(*a));
    if (name != nullptr) zu_str_copy(a->name, name);
    a->blendanim = -1;
    a->size = n;
    // The event defaults to the middle: 9 frames give event 4.
    a->event = n / 2;
    zu_skin_updateanimstart(skin);
    return 0;
}

int zu_skin_replaceanim(zu_tskin *skin, int numanim, zu_tscn3d *scene, const char *name)
{
    zu_tscn3d *top = frames(skin);
    tskinanim *a = entry(skin, numanim);
    if (top == nullptr || a == nullptr || scene == nullptr) return 0;
    stripall(scene, top, false);
    // The old start and size must still be in the entry here, as they select the frames to remove.
    // The entry's blend settings survive the replacement.
    zu_scn3d_deleteanim(top, a->start, a->size);
    zu_scn3d_insertanim(top, a->start, scene);
    if (name != nullptr) zu_str_copy(a->name, name);
    a->size = zu_scn3d_getnbmaxanim(scene);
    a->event = a->size / 2;
    zu_skin_updateanimstart(skin);
    return 0;
}

int zu_skin_deleteanim(zu_tskin *skin, int numanim)
{
    zu_tscn3d *top = frames(skin);
    tskinanim *a = entry(skin, numanim);
    if (top == nullptr || a == nullptr) return 0;
    // Frames go first, while the entry still tells where they lie.
    zu_scn3d_deleteanim(top, a->start, a->size);
    zu_array_deletep32(skin->nbanim, skin->anim, numanim);
    // Blend references are table numbers and must follow the shift. After deleting entry 2, a
    // reference to 2 becomes -1, 5 becomes 4, and 1 or -1 stays.
    for (int i = 0; i < skin->nbanim; i++) {
        int32_t &b = skin->anim[i].blendanim;
        if (b == numanim)
            b = -1;
        else if (b > numanim)
            b--;
    }
    zu_skin_updateanimstart(skin);
    return 0;
}

int zu_skin_cloneanim(zu_tskin *skin, zu_tskin *other)
{
    if (skin == nullptr || other == nullptr || other == skin) return 0;
    // Neither skin may already be sharing, so borrowed keys are never lent on.
    if ((skin->flags | other->flags) & ZU_SKIN_SHAREDANIM) return 0;
    // zu_skin_deleteanim does nothing without a level-0 scene, so without this test the loop would
    // never end. It also needs the shared flag clear, which is why the flag is set last.
    if (other->scn3d[0]) {
        while (other->nbanim > 0)
            zu_skin_deleteanim(other, 0);
    }
    zu_array_freep32(other->nbanim, other->anim);
    zu_tscn3d *top = skin->scn3d[0].get();
    if (top != nullptr) {
        // The other skin's own keys give way to the borrowed ones; keys its
        // lower levels borrow from its level 0 are only dropped.
        zu_tscn3d *own = other->scn3d[0].get();
        // Level 0 comes last because the levels above it are compared with its key addresses to
        // tell borrowed keys from owned ones.
        for (int level = ZU_SKIN_NBLOD - 1; level >= 0; level--) {
            zu_tscn3d *s = other->scn3d[level].get();
            if (s == nullptr) continue;
            for (int i = 0; i < s->nbobj3d; i++) {
                zu_tobj3d &o = s->obj3d[i];
                bool borrowed = false;
                if (level > 0 && own != nullptr)
                    for (int j = 0; j < own->nbobj3d && !borrowed; j++)
                        borrowed = o.quatern && own->obj3d[j].quatern.address == o.quatern.address;
                if (borrowed) {
                    o.nbquatern = 0;
                    o.quatern.address = 0;
                } else {
                    zu_array_freep32(o.nbquatern, o.quatern);
                }
            }
        }
        for (int level = 0; level < ZU_SKIN_NBLOD; level++) {
            zu_tscn3d *s = other->scn3d[level].get();
            if (s == nullptr) continue;
            for (int i = 0; i < top->nbobj3d; i++) {
                zu_tobj3d &from = top->obj3d[i];
                zu_tobj3d *to = zu_scn3d_getnamedobj3d(s, from.name);
                if (to == nullptr) {
                    zu_winbox_printconsol("zu_skin_cloneanim() warning: object animation not found:");
                    zu_winbox_printconsol(from.name);
                    continue;
                }
                // Only the count and address are taken, so both skins use one key array, which
                // stays the property of the first skin.
                to->nbquatern = from.nbquatern;
                to->quatern = from.quatern;
            }
            zu_scn3d_updatenbmaxanim(s);
        }
    }
    if (skin->nbanim > 0 && skin->anim) {
        // The table, unlike the keys, is copied, so names, events and blends can then be set
        // separately on each skin.
        zu_array_insertp32(other->nbanim, other->anim, 0, skin->nbanim);
        memcpy(other->anim.get(), skin->anim.get(), sizeof(tskinanim) * (size_t)skin->nbanim);
    }
    other->flags |= ZU_SKIN_SHAREDANIM;
    return 0;
}

// Keeps the first frame, drops the second and merges the rest in pairs, leaving n - n / 2 frames.
// Five frames 0 to 4 become 0, the mean of 2 and 3, and 4. Animations under three frames are left
// alone.
int zu_skin_optimizeanim(zu_tskin *skin, int numanim)
{
    zu_tscn3d *top = frames(skin);
    tskinanim *a = entry(skin, numanim);
    if (top == nullptr || a == nullptr || a->size < 3) return 0;
    int n = a->size;
    a->event >>= 1;
    int s = a->start;
    for (int i = 1; i <= n / 2; i++) {
        int m = a->size;
        // Each pass has already removed a frame, so s + i - 1 and s + i are the next unmerged
        // pair. With four frames, pass 2 finds size 3 and copies, giving frames 0 and 3 instead of
        // a mean at the end.
        if (i >= 2) combine(top, s + i - 1, s + i, (m & 1) && m == i + 1);
        zu_scn3d_deleteanim(top, s + i, 1);
        a->size--;
    }
    zu_skin_updateanimstart(skin);
    return 0;
}

int zu_skin_getnbanim(zu_tskin *skin) { return skin ? skin->nbanim : 0; }

// With duplicate names the lowest number wins.
int zu_skin_getnamedanim(zu_tskin *skin, const char *name)
{
    if (skin == nullptr || name == nullptr || !skin->anim) return -1;
    for (int i = 0; i < skin->nbanim; i++)
        if (zu_str_cmpcase(skin->anim[i].name, name) == 0) return i;
    return -1;
}

char *zu_skin_getanimname(zu_tskin *skin, int numanim)
{
    tskinanim *a = entry(skin, numanim);
    return a ? a->name : nullptr;
}

int zu_skin_setanimname(zu_tskin *skin, int numanim, const char *name)
{
    tskinanim *a = entry(skin, numanim);
    if (a != nullptr && name != nullptr) zu_str_copy(a->name, name);
    return 0;
}

// A bad number also gives 0, which is the first animation's real start.
int zu_skin_getanimstart(zu_tskin *skin, int numanim)
{
    tskinanim *a = entry(skin, numanim);
    return a ? a->start : 0;
}

int zu_skin_getanimsize(zu_tskin *skin, int numanim)
{
    tskinanim *a = entry(skin, numanim);
    return a ? a->size : 0;
}

int zu_skin_getanimevent(zu_tskin *skin, int numanim)
{
    tskinanim *a = entry(skin, numanim);
    return a ? a->event : 0;
}

// A frame outside the animation is ignored and the old event kept.
int zu_skin_setanimevent(zu_tskin *skin, int numanim, int frame)
{
    tskinanim *a = entry(skin, numanim);
    if (a != nullptr && frame >= 0 && frame < a->size) a->event = frame;
    return 0;
}

int zu_skin_getanimblend(zu_tskin *skin, int numanim)
{
    tskinanim *a = entry(skin, numanim);
    return a ? a->blend : 0;
}

int zu_skin_setanimblend(zu_tskin *skin, int numanim, int blend)
{
    tskinanim *a = entry(skin, numanim);
    if (a != nullptr) a->blend = blend;
    return 0;
}

// The larger blend setting of the two decides: 1 followed by 2 gives 0.75. Values other than 1, 2
// and 3 count as 0.
float zu_skin_initanimblend(zu_tskin *skin, int from, int to)
{
    tskinanim *a = entry(skin, from), *b = entry(skin, to);
    if (a == nullptr || b == nullptr) return 0.0f;
    if (a->blend == 3 || b->blend == 3) return 1.0f;
    if (a->blend == 2 || b->blend == 2) return 0.75f;
    if (a->blend == 1 || b->blend == 1) return 0.5f;
    return 0.0f;
}

int zu_skin_getanimblendanim(zu_tskin *skin, int numanim)
{
    tskinanim *a = entry(skin, numanim);
    return a ? a->blendanim : -1;
}

int zu_skin_setanimblendanim(zu_tskin *skin, int numanim, int other)
{
    tskinanim *a = entry(skin, numanim);
    // A number outside the table is stored as -1, so a reference names an existing entry or none.
    if (a != nullptr) a->blendanim = other >= -1 && other < skin->nbanim ? other : -1;
    return 0;
}

// The entered animation's own blend choice overrides the one being left. If either number is bad,
// the result is `to` itself.
int zu_skin_initanimblendanim(zu_tskin *skin, int from, int to)
{
    tskinanim *b = entry(skin, to);
    if (entry(skin, from) == nullptr || b == nullptr) return to;
    return b->blendanim != -1 ? b->blendanim : from;
}

int zu_skin_initanim(zu_tskin *skin, int numanim)
{
    tskinanim *a = entry(skin, numanim);
    if (a == nullptr || !skin->scn3d[0]) return 0;
    uint32_t v = speed(skin);
    if (v == 0) return 0;
    // A counter times the speed, divided by 65536, is a frame. Start 10 at speed 1024 gives 640.
    // The division rounds down, so the counter may fall just short of the start;
    // zu_skin_updateanim then treats it as being at the start, not as a loop.
    return (int)(((uint32_t)a->start * 65536u) / v);
}

int zu_skin_updateanim(zu_tskin *skin, int numanim, int previouscounter, int *counter)
{
    if (skin == nullptr || counter == nullptr || skin->nbanim <= 0 || !skin->anim || !skin->scn3d[0]) return 0;
    // Unlike the other functions here, a bad number plays animation 0.
    if (numanim < 0 || numanim >= skin->nbanim) numanim = 0;
    const tskinanim &a = skin->anim[numanim];
    uint32_t v = speed(skin);
    if (v == 0) {
        *counter = 0;
        return 0;
    }
    // Positions are in 1/256 frame. At speed 1024, counter 640 becomes 2560, which is frame 10.
    uint32_t p = ((uint32_t)*counter * v) >> 8, q = ((uint32_t)previouscounter * v) >> 8;
    uint32_t b = (uint32_t)a.start * 256u, e = b + (uint32_t)a.event * 256u;
    // The loop is one frame shorter than the size, so reaching the last frame already returns to
    // the first.
    uint32_t l = (uint32_t)(a.size - 1) * 256u;
    uint32_t position;
    int result;
    if (p < b) {
        position = b;
        result = 0;
    } else if (p < b + l) {
        // The counter is left untouched here. The previous position must lie strictly before the
        // event, so the step that crosses it reports it and the next one does not.
        return q < e && e <= p ? 2 : 0;
    } else {
        // With start 10, size 5, event 2 and speed 1024, the loop covers 2560 to 3584 and the
        // event is at 3072. Counter 1100 is position 4400, which wraps to 3376, so the result is 6
        // and the counter becomes 844. A single-frame animation has l = 0 and must skip the
        // modulo.
        position = l > 0 ? b + (p - b) % l : b;
        result = position >= e ? 6 : 4;
    }
    *counter = (int)((position * 256u) / v);
    return result;
}
