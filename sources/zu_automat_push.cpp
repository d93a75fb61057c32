// Velkoran Zu automats: the push between actors. Walking every actor for
// every automat costs the square of the crowd; a grid of the actors that
// take part lets each automat visit only those within reach, in the same
// array order, so the pushes come out exactly as the full walk gives them.
//
// The grid is built again for each round of the level's automats (a round
// ends when an automat is managed a second time) and follows the moves the
// automats make themselves: their own movement and both sides of each
// push. The one other mover between two automats of a round is the player
// that runs right after its automat, so the previous actor is looked at
// again too; physics push automats' actors too, so a level with physic
// records walks every actor.
#include "zu_automat.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_world3d.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int smallcrowd = 32; // below this the full walk is cheaper
constexpr int64_t widestquery = 16; // cells per axis; wider queries walk everything

struct tpushgrid {
    zu_tbase *base = nullptr;
    const void *array = nullptr; // the level's actor list the grid was made from
    int nbactor = 0;
    uint32_t round = 0;
    float cell = 1.0f;
    float maxradius = 0.0f;
    uint32_t mask = 0; // buckets - 1
    std::vector<int32_t> bucket;           // first actor index, -1 for none
    std::vector<int32_t> next, prev;       // per actor, -1 for none
    std::vector<int32_t> where;            // per actor: its bucket, -1 when not in the grid
    std::vector<float> atx, atz;           // per actor: where the grid saw it
    std::vector<uint32_t> seen;            // per actor: the round of its automat's last frame
    std::vector<int32_t> candidates;
    int last = -1; // the actor managed before, in this round
    // Physics push automats' actors behind the grid's back: with any physic
    // in the level the round walks everything.
    bool physics = false;
    bool allpairs = false;
};

tpushgrid grid;

bool takespart(const zu_tactor *other)
{
    const zu_tautomat *b = other->automat.get();
    return b != nullptr && b->life > 0.0f && (b->flag & ZU_AUTOMAT_ENABLED) != 0;
}

int64_t cellindex(float v)
{
    float c = std::floor(v / grid.cell);
    // Far off or not a number: one edge cell; no contact is lost, since
    // such an actor touches nothing (or only its equals there).
    if (!(c > -1e9f)) return -1000000000;
    if (c > 1e9f) return 1000000000;
    return (int64_t)c;
}

uint32_t hashcell(int64_t ix, int64_t iz)
{
    uint64_t h = (uint64_t)ix * 0x9E3779B97F4A7C15ull ^ (uint64_t)iz * 0xC2B2AE3D27D4EB4Full;
    return (uint32_t)(h >> 32) & grid.mask;
}

void unlink(int i)
{
    int b = grid.where[i];
    if (b < 0) return;
    if (grid.prev[i] >= 0)
        grid.next[grid.prev[i]] = grid.next[i];
    else
        grid.bucket[b] = grid.next[i];
    if (grid.next[i] >= 0) grid.prev[grid.next[i]] = grid.prev[i];
    grid.where[i] = grid.prev[i] = grid.next[i] = -1;
}

void place(int i, const zu_tactor *actor)
{
    grid.atx[i] = actor->pos[0];
    grid.atz[i] = actor->pos[2];
    int b = (int)hashcell(cellindex(actor->pos[0]), cellindex(actor->pos[2]));
    if (grid.where[i] == b) return;
    unlink(i);
    grid.where[i] = b;
    grid.prev[i] = -1;
    grid.next[i] = grid.bucket[b];
    if (grid.next[i] >= 0) grid.prev[grid.next[i]] = i;
    grid.bucket[b] = i;
}

void rebuild(zu_tbase *base)
{
    int n = base->nbactor;
    grid.base = base;
    grid.array = base->actor.get();
    grid.nbactor = n;
    grid.round++;
    grid.last = -1;
    grid.maxradius = 0.0f;
    grid.physics = false;
    for (int i = 0; i < n; i++) {
        const zu_tactor *a = base->actor[i].get();
        if (a->automat && a->colcylinder[1] > grid.maxradius) grid.maxradius = a->colcylinder[1];
        if (a->physic) grid.physics = true;
    }
    grid.cell = grid.maxradius > 0.5f && std::isfinite(grid.maxradius) ? 2.0f * grid.maxradius : 1.0f;
    uint32_t buckets = 64;
    while (buckets < (uint32_t)n * 2u)
        buckets <<= 1;
    grid.mask = buckets - 1;
    grid.bucket.assign(buckets, -1);
    grid.next.assign(n, -1);
    grid.prev.assign(n, -1);
    grid.where.assign(n, -1);
    grid.atx.assign(n, 0.0f);
    grid.atz.assign(n, 0.0f);
    grid.seen.resize(n, 0);
    for (int i = 0; i < n; i++) {
        const zu_tactor *a = base->actor[i].get();
        if (a->automat) place(i, a);
    }
}

// The index of the actor in the level's list, -1 when it is not one.
int indexof(zu_tbase *base, const zu_tactor *actor, int hint)
{
    if (hint >= 0 && hint < base->nbactor && base->actor[hint].get() == actor) return hint;
    return zu_base_getactorindex(base, const_cast<zu_tactor *>(actor));
}

void pushpair(zu_tactor *actor, zu_tactor *other)
{
    if (zu_actor_recalecol2dactor(actor, other) != 0) {
        actor->flags |= ZU_ACTOR_COLLIDED;
        other->flags |= ZU_ACTOR_COLLIDED;
    }
}

void walkall(zu_tbase *base, zu_tactor *actor)
{
    zu_tworld3d *world = base->world.get();
    for (int i = 0; i < base->nbactor; i++) {
        zu_tactor *other = base->actor[i].get();
        if (other == actor || !takespart(other)) continue;
        if (zu_world3d_issectorlinked(world, actor->sector, other->sector) == 0) continue;
        pushpair(actor, other);
    }
}

// The grid's actors around (x, z) within reach whose index is above
// `after`, in array order; false when the area spans too many cells.
bool gather(float x, float z, float reach, int after)
{
    int64_t x0 = cellindex(x - reach), x1 = cellindex(x + reach);
    int64_t z0 = cellindex(z - reach), z1 = cellindex(z + reach);
    if (x1 - x0 >= widestquery || z1 - z0 >= widestquery) return false;
    std::vector<int32_t> &c = grid.candidates;
    c.clear();
    for (int64_t ix = x0; ix <= x1; ix++)
        for (int64_t iz = z0; iz <= z1; iz++)
            for (int i = grid.bucket[hashcell(ix, iz)]; i >= 0; i = grid.next[i]) {
                // Where the grid saw it is where it is: the grid follows
                // every move made within the round. Not a number never
                // touches; far off in another bucket, passed over.
                float dx = grid.atx[i] - x, dz = grid.atz[i] - z;
                if (i > after && !(std::fabs(dx) > reach) && !(std::fabs(dz) > reach)) c.push_back(i);
            }
    std::sort(c.begin(), c.end());
    c.erase(std::unique(c.begin(), c.end()), c.end());
    return true;
}

} // namespace

int zu_automat_setpushallpairs(int on)
{
    grid.allpairs = on != 0;
    grid.base = nullptr;
    return 0;
}

void zu_automat_pushforget(void) { grid.base = nullptr; }

void zu_automat_push(zu_tactor *actor)
{
    zu_tbase *base = main_tbase;
    if (base == nullptr || actor == nullptr) return;
    if (grid.allpairs || base->nbactor < smallcrowd) {
        walkall(base, actor);
        return;
    }
    // The level runs its automats in array order: the next index is the
    // likely one.
    int self = indexof(base, actor, grid.base == base ? grid.last + 1 : 0);
    bool stale = grid.base != base || grid.array != base->actor.get() || grid.nbactor != base->nbactor;
    if (!stale && self >= 0 && grid.seen[self] == grid.round) stale = true; // a new round
    if (stale) rebuild(base);
    if (self < 0 || grid.physics) {
        walkall(base, actor);
        return;
    }
    grid.seen[self] = grid.round;
    // Moves since the grid last looked: this actor's physics, the previous
    // actor's player.
    place(self, actor);
    if (grid.last >= 0 && grid.last < base->nbactor) place(grid.last, base->actor[grid.last].get());
    grid.last = self;

    // The actor itself moves with each push; candidates are gathered with a
    // margin and gathered again, for the actors still to come, once it has
    // moved farther than the margin.
    float reach = actor->colcylinder[1] + grid.maxradius + grid.cell;
    if (!(reach >= 0.0f) || !gather(actor->pos[0], actor->pos[2], reach, -1)) {
        walkall(base, actor);
        return;
    }
    float qx = actor->pos[0], qz = actor->pos[2];
    zu_tworld3d *world = base->world.get();
    for (size_t k = 0; k < grid.candidates.size();) {
        int i = grid.candidates[k++];
        zu_tactor *other = base->actor[i].get();
        if (other == actor || !takespart(other)) continue;
        if (zu_world3d_issectorlinked(world, actor->sector, other->sector) == 0) continue;
        float ox = other->pos[0], oz = other->pos[2];
        pushpair(actor, other);
        if (other->pos[0] != ox || other->pos[2] != oz) place(i, other);
        if (std::fabs(actor->pos[0] - qx) > grid.cell || std::fabs(actor->pos[2] - qz) > grid.cell) {
            qx = actor->pos[0], qz = actor->pos[2];
            if (!gather(qx, qz, reach, i)) {
                // Too far to gather: the rest of the list, one by one.
                for (int j = i + 1; j < base->nbactor; j++) {
                    zu_tactor *o = base->actor[j].get();
                    if (o == actor || !takespart(o)) continue;
                    if (zu_world3d_issectorlinked(world, actor->sector, o->sector) == 0) continue;
                    pushpair(actor, o);
                }
                break;
            }
            k = 0;
        }
    }
    place(self, actor);
}

void zu_automat_pushmoved(zu_tactor *actor)
{
    zu_tbase *base = main_tbase;
    if (base == nullptr || grid.base != base || grid.array != base->actor.get() || grid.nbactor != base->nbactor)
        return;
    int i = indexof(base, actor, grid.last);
    if (i >= 0) place(i, actor);
}
