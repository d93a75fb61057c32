// Velkoran Zu levels: the actor index. A uniform grid over x and z of the
// installed level's actors, so that a sweep or a push visits only the actors
// near it instead of every actor of the level, in the same array order.
//
// The index answers only while a controller of the level runs (inside a
// zu_tactorgridscope) and only after it has checked itself against the
// actors at the start of that round of controllers. Within the round every
// change of an actor's x, z or cylinder radius reaches it through
// zu_base_actormoved (zu_actor_writepos calls it), and a change of the actor
// list through zu_base_actorgridforget. Everything else walks the actors:
// a caller outside the controllers may have written positions behind the
// index's back, and an index that missed a write would make a sweep miss an
// actor.
#include "zu_base.h"

#include "zu_actor.h"
#include "zu_mem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

struct zu_tactorgrid {
    int32_t nbactor = 0;  // actors indexed
    int32_t capacity = 0; // cells of the per-actor arrays
    const void *array = nullptr;
    bool trusted = false; // checked this round and followed since
    bool ownmodels = false; // every actor held one of the level's models, or none, when checked
    int depth = 0;        // open scopes
    int last = -1;        // the index of the last controller's actor this round
    int hint = -1;        // the actor a visit is handed, whose moves come next
    double invcell = 1.0; // 1 / cell size
    float maxradius = 0.0f;
    uint32_t bucketmask = 0; // buckets - 1
    // Buckets lie as a grid of rows wrapped round: neighbouring cells have
    // neighbouring buckets, so a query reads a few short runs of them.
    uint32_t rowshift = 0; // log2 of the buckets in a row
    uint32_t rowmask = 0;  // buckets in a row - 1
    uint32_t colmask = 0;  // rows - 1
    uint32_t hashmask = 0;   // hash cells - 1
    // Per actor: what a query reads, side by side in 16 bytes, so that a
    // step along a bucket's chain reads one small record; and the links
    // only a move reads.
    struct tslot {
        float x, z, radius; // as the index saw them
        int32_t next;
    };
    struct tlink {
        int32_t prev, bucketof; // bucket -1: in the odd list
    };
    zu_tactor **who = nullptr;
    tslot *slot = nullptr;
    tlink *link = nullptr;
    // Buckets of cells, and the actors the grid cannot place (a coordinate
    // or radius not finite), which every query takes.
    int32_t *bucket = nullptr;
    int32_t oddfirst = -1;
    // Actor address -> index, open addressing.
    zu_tactor **hashkey = nullptr;
    int32_t *hashvalue = nullptr;
};

namespace {

int gridmode = ZU_BASE_ACTORGRIDAUTO;

// Below this many actors the plain walk is as quick as the grid.
constexpr int smallcrowd = 24;
// Queries spanning more cells than this walk instead.
constexpr int64_t widestquery = 64;
// Cell indices are kept within this, so far-off actors share edge cells.
constexpr double farcell = 1073741824.0; // 2^30

template <typename T> void grow(T *&array, int n)
{
    zu_mem_dealloc(array);
    array = static_cast<T *>(zu_mem_alloc((int)sizeof(T) * (n > 0 ? n : 1)));
}

void freearrays(zu_tactorgrid *g)
{
    zu_mem_dealloc(g->who), zu_mem_dealloc(g->slot), zu_mem_dealloc(g->link), zu_mem_dealloc(g->bucket);
    zu_mem_dealloc(g->hashkey), zu_mem_dealloc(g->hashvalue);
    g->who = nullptr, g->slot = nullptr, g->link = nullptr, g->bucket = nullptr;
    g->hashkey = nullptr, g->hashvalue = nullptr;
    g->capacity = 0;
}

zu_tactorgrid *gridof(zu_tbase *base)
{
    if (!base->actorgrid) {
        auto *g = static_cast<zu_tactorgrid *>(zu_mem_clearalloc((int)sizeof(zu_tactorgrid)));
        new (g) zu_tactorgrid();
        zu_p32set(base->actorgrid, g);
    }
    return base->actorgrid.get();
}

bool finite(float v) { return std::isfinite(v); }

int32_t cellof(const zu_tactorgrid *g, float v)
{
    // Monotone in v, so a range of coordinates maps onto a range of cells.
    double c = std::floor((double)v * g->invcell);
    if (c < -farcell) return (int32_t)-farcell;
    if (c > farcell) return (int32_t)farcell;
    return (int32_t)c;
}

// Cells a whole row (or column) of buckets apart share a bucket; a query
// narrower than that meets each of its buckets once.
uint32_t hashcell(const zu_tactorgrid *g, int64_t ix, int64_t iz)
{
    return (((uint32_t)iz & g->colmask) << g->rowshift) | ((uint32_t)ix & g->rowmask);
}

uint32_t hashactor(const zu_tactorgrid *g, const zu_tactor *actor)
{
    uint64_t h = (uint64_t)(uintptr_t)actor * 0x9E3779B97F4A7C15ull;
    return (uint32_t)(h >> 32) & g->hashmask;
}

int indexof(const zu_tactorgrid *g, const zu_tactor *actor)
{
    // Most moves are of the controller's own actor or of the one its visit
    // was handed: no look-up for those.
    if (g->last >= 0 && g->last < g->nbactor && g->who[g->last] == actor) return g->last;
    if (g->hint >= 0 && g->hint < g->nbactor && g->who[g->hint] == actor) return g->hint;
    if (g->last >= -1 && g->last < g->nbactor - 1 && g->who[g->last + 1] == actor) return g->last + 1;
    for (uint32_t h = hashactor(g, actor);; h = (h + 1) & g->hashmask) {
        if (g->hashkey[h] == actor) return g->hashvalue[h];
        if (g->hashkey[h] == nullptr) return -1;
    }
}

void unlink(zu_tactorgrid *g, int i)
{
    zu_tactorgrid::tslot *s = g->slot;
    zu_tactorgrid::tlink *l = g->link;
    int32_t *head = l[i].bucketof >= 0 ? &g->bucket[l[i].bucketof] : &g->oddfirst;
    if (l[i].prev >= 0)
        s[l[i].prev].next = s[i].next;
    else
        *head = s[i].next;
    if (s[i].next >= 0) l[s[i].next].prev = l[i].prev;
    l[i].prev = s[i].next = -1;
}

void linkinto(zu_tactorgrid *g, int i, int b)
{
    zu_tactorgrid::tslot *s = g->slot;
    zu_tactorgrid::tlink *l = g->link;
    int32_t *head = b >= 0 ? &g->bucket[b] : &g->oddfirst;
    l[i].bucketof = b;
    l[i].prev = -1;
    s[i].next = *head;
    if (*head >= 0) l[*head].prev = i;
    *head = i;
}

// Files actor i where it now stands.
void place(zu_tactorgrid *g, int i, bool linked)
{
    const zu_tactor *a = g->who[i];
    zu_tactorgrid::tslot &me = g->slot[i];
    float x = a->pos[0], z = a->pos[2], r = a->colcylinder[1];
    me.x = x, me.z = z, me.radius = r;
    int b = -1;
    if (finite(x) && finite(z) && finite(r)) {
        b = (int)hashcell(g, cellof(g, x), cellof(g, z));
        if (r > g->maxradius) g->maxradius = r;
    }
    if (linked) {
        if (g->link[i].bucketof == b) return;
        unlink(g, i);
    }
    linkinto(g, i, b);
}

// The level's own model of the actor's index, or none: what the level's
// edits leave (they repoint the actors whenever the models change).
bool ownmodel(const zu_tbase *base, const zu_tactor *a)
{
    const zu_tmodel *m = a->model.get();
    if (m == nullptr) return true;
    int k = a->modelindex;
    return k >= 0 && k < base->nbmodel && base->model[k].get() == m;
}

void rebuild(zu_tbase *base, zu_tactorgrid *g)
{
    int n = base->nbactor;
    if (n > g->capacity || g->capacity == 0) {
        int c = std::max(std::max(n, g->capacity * 2), 16);
        grow(g->who, c), grow(g->slot, c), grow(g->link, c);
        uint32_t buckets = 64;
        while (buckets < (uint32_t)c * 2u)
            buckets <<= 1;
        grow(g->bucket, (int)buckets), grow(g->hashkey, (int)buckets), grow(g->hashvalue, (int)buckets);
        g->bucketmask = g->hashmask = buckets - 1;
        uint32_t bits = 0;
        while ((1u << bits) < buckets)
            bits++;
        g->rowshift = (bits + 1) / 2;
        g->rowmask = (1u << g->rowshift) - 1;
        g->colmask = (buckets >> g->rowshift) - 1;
        g->capacity = c;
    }
    g->nbactor = n;
    g->array = base->actor.get();
    float maxradius = 0.0f;
    for (int i = 0; i < n; i++) {
        zu_tactor *a = base->actor[i].get();
        g->who[i] = a;
        float r = a->colcylinder[1];
        if (finite(r) && r > maxradius) maxradius = r;
    }
    g->maxradius = maxradius;
    g->ownmodels = std::all_of(g->who, g->who + n, [&](const zu_tactor *a) { return ownmodel(base, a); });
    // A cell three radii wide: a push spans two cells a side, a step's
    // sweep a few, and a cell holds few actors to pass over.
    float cell = std::max(3.0f * maxradius, 16.0f);
    g->invcell = 1.0 / (double)cell;
    std::fill(g->bucket, g->bucket + g->bucketmask + 1, -1);
    std::fill(g->hashkey, g->hashkey + g->hashmask + 1, nullptr);
    g->oddfirst = -1;
    for (int i = 0; i < n; i++) {
        place(g, i, false);
        uint32_t h = hashactor(g, g->who[i]);
        while (g->hashkey[h] != nullptr)
            h = (h + 1) & g->hashmask;
        g->hashkey[h] = g->who[i];
        g->hashvalue[h] = i;
    }
}

bool same(float a, float b) { return memcmp(&a, &b, sizeof a) == 0; }


// Checks every actor against what the index holds: the list, positions and
// radii. Whatever was written since, by any means, is filed again.
void sync(zu_tbase *base, zu_tactorgrid *g)
{
    g->trusted = true;
    int n = base->nbactor;
    if (g->array != base->actor.get() || g->nbactor != n) {
        rebuild(base, g);
        return;
    }
    bool own = true;
    for (int i = 0; i < n; i++) {
        // The records lie far apart: ask ahead for the fields compared.
        if (i + 8 < n) {
            const zu_tactor *ahead = base->actor[i + 8].get();
            __builtin_prefetch(&ahead->colcylinder[1]);
            __builtin_prefetch(&ahead->pos[2]);
        }
        zu_tactor *a = base->actor[i].get();
        if (a != g->who[i]) {
            rebuild(base, g);
            return;
        }
        own = own && ownmodel(base, a);
        const zu_tactorgrid::tslot &s = g->slot[i];
        if (!same(a->pos[0], s.x) || !same(a->pos[2], s.z) || !same(a->colcylinder[1], s.radius))
            place(g, i, true);
    }
    g->ownmodels = own;
}

zu_tactorgrid *usable(zu_tbase *base)
{
    if (base == nullptr || base != main_tbase || gridmode == ZU_BASE_ACTORGRIDNEVER || !base->actorgrid) return nullptr;
    zu_tactorgrid *g = base->actorgrid.get();
    if (g->depth == 0 || !g->trusted) return nullptr;
    if (gridmode == ZU_BASE_ACTORGRIDAUTO && base->nbactor < smallcrowd) return nullptr;
    // The list changed within the round (a label inserted or deleted an
    // actor): check again before answering.
    if (g->array != base->actor.get() || g->nbactor != base->nbactor) sync(base, g);
    return g;
}

} // namespace

int zu_base_setactorgridmode(int mode)
{
    int old = gridmode;
    gridmode = mode;
    return old;
}

void zu_base_actormoved(zu_tactor *actor)
{
    zu_tbase *base = main_tbase;
    if (base == nullptr || actor == nullptr || !base->actorgrid) return;
    zu_tactorgrid *g = base->actorgrid.get();
    if (!g->trusted || g->array != base->actor.get() || g->nbactor != base->nbactor) return;
    int i = indexof(g, actor);
    if (i >= 0) place(g, i, true);
}

void zu_base_actorgridforget(zu_tbase *base)
{
    if (base != nullptr && base->actorgrid) base->actorgrid->trusted = false;
}

void zu_base_freeactorgrid(zu_tbase *base)
{
    if (base == nullptr || !base->actorgrid) return;
    zu_tactorgrid *g = base->actorgrid.get();
    freearrays(g);
    g->~zu_tactorgrid();
    zu_mem_dealloc(g);
    base->actorgrid = {};
}

int zu_base_actorgridenter(zu_tbase *base, zu_tactor *actor)
{
    if (base == nullptr || base != main_tbase) return 0;
    zu_tactorgrid *g = gridof(base);
    if (g->depth++ > 0) return 1;
    // A round of the controllers starts with the frame's controller pass
    // (no actor), or when the actors' controllers come round again.
    bool fresh = g->trusted && g->array == base->actor.get() && g->nbactor == base->nbactor;
    int i = actor != nullptr && fresh ? indexof(g, actor) : -1;
    if (i < 0 || i <= g->last) {
        sync(base, g);
        i = actor != nullptr ? indexof(g, actor) : -1;
    }
    g->last = actor != nullptr && i >= 0 ? i : INT_MAX;
    return 1;
}

void zu_base_actorgridleave(zu_tbase *base)
{
    if (base == nullptr || !base->actorgrid) return;
    zu_tactorgrid *g = base->actorgrid.get();
    if (g->depth > 0) g->depth--;
}

int zu_base_gatheractors(zu_tbase *base, float lox, float loz, float hix, float hiz, float reach, int after,
                         int32_t *out, int max)
{
    zu_tactorgrid *g = usable(base);
    if (g == nullptr || out == nullptr) return -1;
    if (!(finite(lox) && finite(loz) && finite(hix) && finite(hiz) && reach >= 0.0f && finite(reach))) return -1;
    // Widened a little so that rounding never shuts out an actor at the
    // very edge; the test below is the callers' own.
    float r = (reach + g->maxradius) * 1.0001f + 0.001f;
    int64_t x0 = cellof(g, lox - r), x1 = cellof(g, hix + r);
    int64_t z0 = cellof(g, loz - r), z1 = cellof(g, hiz + r);
    if ((x1 - x0 + 1) * (z1 - z0 + 1) > widestquery) return -1;
    int count = 0;
    const zu_tactorgrid::tslot *slot = g->slot;
    auto take = [&](int i) {
        if (i <= after) return true;
        float rr = reach + slot[i].radius;
        float x = slot[i].x, z = slot[i].z;
        if (lox - x >= rr || x - hix >= rr || loz - z >= rr || z - hiz >= rr) return true;
        if (count == max) return false;
        out[count++] = i;
        return true;
    };
    for (int i = g->oddfirst; i >= 0; i = slot[i].next)
        if (!take(i)) return -1;
    // Cells may share a bucket: each bucket is walked once, and take()
    // tells the actors of other cells by their position. A query narrower
    // than the rows and columns of buckets meets none twice.
    bool shared = x1 - x0 > (int64_t)g->rowmask || z1 - z0 > (int64_t)g->colmask;
    uint32_t walked[widestquery];
    int nbwalked = 0;
    for (int64_t iz = z0; iz <= z1; iz++)
        for (int64_t ix = x0; ix <= x1; ix++) {
            uint32_t b = hashcell(g, ix, iz);
            if (shared) {
                if (std::find(walked, walked + nbwalked, b) != walked + nbwalked) continue;
                walked[nbwalked++] = b;
            }
            for (int i = g->bucket[b]; i >= 0; i = slot[i].next)
                if (!take(i)) return -1;
        }
    // Mostly few: cell by cell, lower rows first.
    if (count > 24) {
        std::sort(out, out + count);
        return count;
    }
    for (int k = 1; k < count; k++) {
        int32_t v = out[k];
        int j = k;
        for (; j > 0 && out[j - 1] > v; j--)
            out[j] = out[j - 1];
        out[j] = v;
    }
    return count;
}

int zu_base_actorgridownmodels(zu_tbase *base)
{
    zu_tactorgrid *g = usable(base);
    return g != nullptr && g->ownmodels ? 1 : 0;
}

int zu_base_actorgridnear(zu_tbase *base, int i, float lox, float loz, float hix, float hiz, float reach)
{
    zu_tactorgrid *g = base != nullptr && base->actorgrid ? base->actorgrid.get() : nullptr;
    if (g == nullptr || !g->trusted || i < 0 || i >= g->nbactor) return 1;
    const zu_tactorgrid::tslot &s = g->slot[i];
    float rr = reach + s.radius;
    float x = s.x, z = s.z;
    return lox - x >= rr || x - hix >= rr || loz - z >= rr || z - hiz >= rr ? 0 : 1;
}

namespace {

// Whether actor i, where the index holds it, may overlap the actor's
// cylinder in x and z as it stands now: a circle widened far past the
// rounding of the contact test, so that only actors that cannot touch are
// passed over, and without a look at their records.
bool mayoverlap(const zu_tactorgrid *g, int i, const zu_tactor *actor)
{
    const zu_tactorgrid::tslot &s = g->slot[i];
    double dx = (double)s.x - (double)actor->pos[0], dz = (double)s.z - (double)actor->pos[2];
    double reach = ((double)s.radius + (double)actor->colcylinder[1]) * 1.001 + 0.01;
    return !(dx * dx + dz * dz > reach * reach);
}

} // namespace

void zu_base_visittouching(zu_tbase *base, zu_tactor *actor, int (*visit)(void *user, int index), void *user)
{
    if (base == nullptr || actor == nullptr || visit == nullptr) return;
    // Gathered around the actor with a margin, and again, for the actors
    // after i, once the pushes have taken it past half the margin (the rest
    // covers rounding in the contact test).
    constexpr int most = 256;
    int32_t near[most];
    const float margin = 4.0f;
    float qx = 0.0f, qz = 0.0f;
    auto gather = [&](int after) {
        qx = actor->pos[0], qz = actor->pos[2];
        return zu_base_gatheractors(base, qx - margin, qz - margin, qx + margin, qz + margin, actor->colcylinder[1],
                                    after, near, most);
    };
    int n = gather(-1), from = 0;
    const zu_tactorgrid *g = n >= 0 ? base->actorgrid.get() : nullptr;
    for (int k = 0; n >= 0 && k < n;) {
        int i = near[k++];
        if (!mayoverlap(g, i, actor)) continue;
        base->actorgrid->hint = i;
        if (visit(user, i) == 0) continue;
        from = i + 1;
        if (std::fabs(actor->pos[0] - qx) <= margin * 0.5f && std::fabs(actor->pos[2] - qz) <= margin * 0.5f) continue;
        n = gather(i);
        k = 0;
    }
    if (n >= 0) return;
    // The count is read anew, as every loop over actors does.
    for (int i = from; i < base->nbactor; i++)
        visit(user, i);
}

zu_tactorgridscope::zu_tactorgridscope(zu_tbase *base, zu_tactor *actor)
    : base(zu_base_actorgridenter(base, actor) != 0 ? base : nullptr)
{
}

zu_tactorgridscope::~zu_tactorgridscope() { zu_base_actorgridleave(base); }
