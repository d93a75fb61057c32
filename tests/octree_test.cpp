// Octrees: building over boxes handed in by an insert callback, checked
// against the tree's invariants by a checker of its own; walks against a
// linear scan; the OTRE chunk from bytes made by hand, round trips and
// damaged chunks; copy, pruning, pointer repair and the accessors.
#include "zu_test.h"
#include "zu_testhash.h"
#include "zu_testassimp.h"
#include "zu_testchunk.h"
#include "zu_testwex.h"

#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_octree.h"
#include "zu_plugin.h"
#include "zu_sys.h"
#include "zu_wextools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <vector>

namespace {

using namespace zu_testchunk;

// The two corners lie as six floats in a row, low corner first. The box build further down is
// given &lo[0] and &hi[0] with a step of 6 floats and sizeof(tbox) as the step between items, so a
// field added here changes what those calls must pass.
struct tbox {
    float lo[3], hi[3];
};

// The items: boxes in engine memory, so that their addresses fit the
// octree's 32-bit words.
struct titems {
    // Set by the fixture's items(), which also releases the block. A copied titems shares it, so
    // the address lives until TearDown and not longer.
    tbox *box = nullptr;
    int n = 0;
    // Exclusion pass: items from `excluded` on come back one by one; with
    // `repeat` set the same item comes back for ever.
    int excluded = -1, next = 0;
    bool repeat = false;
    int calls = 0;
};

// Answers the octree's build callback in four ways. A null radius asks for the next excluded item.
// Otherwise mode selects a search for the next item that fits the given box, the centre of item
// *id, or its half extents with the radius of the sphere around them. The last two answer through
// the outputs alone and return null.
void *insertbox(float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius, int *id, void *user,
                int mode)
{
    titems *t = static_cast<titems *>(user);
    t->calls++;
    if (radius == nullptr) {
        // A negative start means the set has no excluded items, and null ends the pass at its
        // first call.
        if (t->excluded < 0) return nullptr;
        if (t->repeat) return &t->box[t->excluded];
        // With excluded 30 and n 40 the calls give items 30 to 39 and then null. The count in next
        // is not set back, so a titems with excluded items serves one build: a second one would
        // get null at once.
        int k = t->excluded + t->next++;
        if (k >= t->n) return nullptr;
        *id = k;
        return &t->box[k];
    }
    float c[3] = {cx, cy, cz};
    // Takes the first item from *id on whose farthest bound on each axis lies within the half
    // sizes, and shrinks the half sizes to it. For the box from 1 to 2 asked about around the
    // origin with half size 10, the extents become 2, 2, 2 and the radius the root of 12. Null
    // means that no item from *id on fits.
    if (mode == zu_octree_callbackparamnode) {
        for (int k = *id < 0 ? 0 : *id; k < t->n; k++) {
            float e[3];
            // std::max keeps its first argument when the comparison meets a NaN. A NaN low bound
            // therefore gives a NaN extent, which fails the test below and rejects the item, while
            // a NaN high bound leaves the distance of the low bound standing. The stored trees of
            // oddbounds depend on this.
            for (int a = 0; a < 3; a++)
                e[a] = std::max(std::fabs(t->box[k].lo[a] - c[a]), std::fabs(t->box[k].hi[a] - c[a]));
            // Written as "size holds extent" on all three axes, so that an extent that is not a
            // number counts as not fitting. An item that exactly fills the box is accepted.
            if (*sx >= e[0] && *sy >= e[1] && *sz >= e[2]) {
                *sx = e[0], *sy = e[1], *sz = e[2];
                *radius = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
                *id = k;
                return &t->box[k];
            }
        }
        return nullptr;
    }
    // A number outside the set leaves the outputs as the caller had them.
    if (*id < 0 || *id >= t->n) return nullptr;
    const tbox &b = t->box[*id];
    float v[3];
    // For the box from 1 to 2 the position is 1.5 on each axis and the half extent 0.5. Both come
    // back through the same three outputs, so only mode tells the caller's two questions apart.
    for (int a = 0; a < 3; a++)
        v[a] = mode == zu_octree_callbackparamposition ? (b.lo[a] + b.hi[a]) * 0.5f : (b.hi[a] - b.lo[a]) * 0.5f;
    *sx = v[0], *sy = v[1], *sz = v[2];
    // A position has no radius, so *radius is written for the size question alone. Half extents of
    // 0.5 give the root of 0.75, about 0.866.
    if (mode == zu_octree_callbackparamsize) *radius = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return nullptr;
}

// The repair callback: turns an item number read from a chunk back into an address. Null for a
// number outside the set stands for an item its owner does not know.
void *pointerbox(int number, void *user)
{
    titems *t = static_cast<titems *>(user);
    return number >= 0 && number < t->n ? &t->box[number] : nullptr;
}

// Owns what a test makes, so that a failed ASSERT, which leaves the test early, still releases it.
// Item sets come from items(), octrees go through keep() or build(), and TearDown gives both back.
class OctreeTest : public ZuDriverTest {
  protected:
    // Freed one by one in TearDown. A test that frees a kept octree itself must first take it out
    // of this list, or it would be freed twice.
    std::vector<zu_toctree *> made;
    std::vector<void *> blocks;
    void TearDown() override
    {
        // The octrees hold addresses inside the item blocks, so they go first and the blocks after
        // them. The base fixture is torn down last, once the engine memory taken here has been
        // returned.
        for (zu_toctree *o : made)
            zu_octree_free(o);
        for (void *b : blocks)
            zu_mem_dealloc(b);
        ZuDriverTest::TearDown();
    }
    // Copies the boxes out of the vector into a block of their own, so the returned set does not
    // depend on the vector's lifetime. The order is kept: an item's number is its index in the
    // vector.
    titems items(const std::vector<tbox> &boxes)
    {
        titems t;
        t.n = (int)boxes.size();
        // An empty set asks for room for one box rather than for 0 bytes.
        t.box = static_cast<tbox *>(zu_mem_alloc((int)sizeof(tbox) * std::max(t.n, 1)));
        blocks.push_back(t.box);
        // The data() of an empty vector may be null, which memcpy must not be given even for a
        // length of 0.
        if (t.n > 0) memcpy(t.box, boxes.data(), sizeof(tbox) * boxes.size());
        return t;
    }
    // Hands its argument straight back, so that it can be wrapped around any call that makes an
    // octree. Null passes through without being recorded, and the test still sees it.
    zu_toctree *keep(zu_toctree *o)
    {
        if (o != nullptr) made.push_back(o);
        return o;
    }
    // The set goes in by address because insertbox counts its exclusion pass in it. The region is
    // a cube around the origin.
    zu_toctree *build(titems &t, float half = 100.0f, float minsize = 1.0f)
    {
        return keep(zu_octree_new(0, 0, 0, half, half, half, minsize, insertbox, &t));
    }
};

// Item sets over the region of half size 100 around the origin.
std::vector<tbox> randomboxes(int n, unsigned seed, float largest)
{
    // One seed gives one list of boxes, and the stored hashes below rest on that. The standard
    // fixes the numbers of mt19937 but not how a distribution turns them into floats, so another
    // standard library may give other boxes.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> at(-95.0f, 95.0f), size(0.0f, largest);
    std::vector<tbox> v;
    for (int i = 0; i < n; i++) {
        tbox b;
        for (int a = 0; a < 3; a++) {
            // The low bound is drawn before the size, axis by axis. Another order of draws would
            // give other boxes from the same seed and so other trees. The cap of 99 keeps each box
            // inside the region of 100, as a low bound just under 95 plus a size of 12 would
            // otherwise pass it.
            b.lo[a] = at(rng);
            b.hi[a] = std::min(b.lo[a] + size(rng), 99.0f);
        }
        v.push_back(b);
    }
    return v;
}

// Gives side x side x side boxes, each filling 0.8 of its step so that neighbours do not touch.
// With side 9 and step 20 that is 729 boxes from -90 up to 160 - 90 + 16 = 86, within the region
// of 100.
std::vector<tbox> grid(int side, float step)
{
    std::vector<tbox> v;
    for (int x = 0; x < side; x++)
        for (int y = 0; y < side; y++)
            for (int z = 0; z < side; z++) {
                float p[3] = {x * step - 90, y * step - 90, z * step - 90};
                v.push_back({{p[0], p[1], p[2]}, {p[0] + step * 0.8f, p[1] + step * 0.8f, p[2] + step * 0.8f}});
            }
    return v;
}

// Plates thin in y, wide in x and z, as the faces of a floor.
std::vector<tbox> slabs(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> at(-90.0f, 60.0f), y(-90.0f, 90.0f);
    std::vector<tbox> v;
    for (int i = 0; i < n; i++) {
        // x and z stay below 60, so the far edges x + 30 and z + 25 reach at most 90 and 85 and
        // the plates lie inside the region.
        float x = at(rng), z = at(rng), h = y(rng);
        v.push_back({{x, h, z}, {x + 30.0f, h + 0.01f, z + 25.0f}});
    }
    return v;
}

// Each box of the base comes back n / 3 places later: for n = 300, items 5, 105 and 205 are the
// same box under three numbers. n must be at least 3, as the index is taken modulo n / 3.
std::vector<tbox> duplicates(int n, unsigned seed)
{
    std::vector<tbox> base = randomboxes(n / 3, seed, 6.0f), v;
    for (int i = 0; i < n; i++)
        v.push_back(base[(size_t)(i % (n / 3))]);
    return v;
}

bool inside(const tbox &b, const float c[3], const float h[3])
{
    // Slack for rounding, since a centre and half size computed in floats need not give back the
    // bounds they came from exactly.
    const float eps = 1e-3f;
    for (int a = 0; a < 3; a++)
        if (b.lo[a] < c[a] - h[a] - eps || b.hi[a] > c[a] + h[a] + eps) return false;
    return true;
}

// The invariants of a built octree, checked from the record alone: a tree
// rooted at node 0 whose children come after their parents one level
// down, no node empty, every item of the region in exactly one node, each
// node's box and sphere around everything below it, pointers right.
void checkinvariants(zu_toctree *o, const titems &t, float half)
{
    // A fatal check in a helper returns from the helper only, so a caller that goes on to use the
    // octree has to look at the pointer again.
    ASSERT_NE(o, nullptr);
    // A root alone counts as no octree and is given as null, so a tree that exists has at least
    // one child.
    ASSERT_GE(o->nbnode, 2);
    EXPECT_EQ(o->node[0].level, 0);
    // parents counts the child links naming each node, and holder keeps the node in which each
    // item was found, -1 while it has not been met. The second pass below starts from holder.
    std::vector<int> parents((size_t)o->nbnode, 0), holder((size_t)t.n, -1);
    for (int i = 0; i < o->nbnode; i++) {
        const toctreenode &n = o->node[i];
        EXPECT_EQ(n.flags, 0);
        EXPECT_LE(n.level, o->levels);
        EXPECT_TRUE(n.nbchild > 0 || n.nbitem > 0) << "node " << i << " is empty";
        for (int k = 0; k < n.nbchild; k++) {
            int c = n.child[k].number;
            // A child numbered above its parent rules out cycles, and the climb from a node to the
            // root below is sure to end.
            ASSERT_GT(c, i);
            ASSERT_LT(c, o->nbnode);
            EXPECT_EQ(o->node[c].level, n.level + 1);
            EXPECT_EQ(n.child[k].pointer.get(), (void *)&o->node[c]);
            parents[(size_t)c]++;
        }
        for (int k = 0; k < n.nbitem; k++) {
            int id = n.item[k].number;
            ASSERT_TRUE(id >= 0 && id < t.n);
            EXPECT_EQ(n.item[k].pointer.get(), (void *)&t.box[id]);
            EXPECT_EQ(holder[(size_t)id], -1) << "item " << id << " held twice";
            holder[(size_t)id] = i;
        }
    }
    // Starts at 1 because the root has no parent. Exactly one link to each other node, together
    // with the rising numbers, makes the whole record one tree.
    for (int i = 1; i < o->nbnode; i++)
        EXPECT_EQ(parents[(size_t)i], 1) << "node " << i;
    // Every item of the region is held, and lies inside the boxes and
    // spheres of its node and all its ancestors.
    std::vector<int> parent((size_t)o->nbnode, -1);
    for (int i = 0; i < o->nbnode; i++)
        for (int k = 0; k < o->node[i].nbchild; k++)
            parent[(size_t)o->node[i].child[k].number] = i;
    // The region widened by half a unit decides which items the tree must hold. With half 100, a
    // box reaching 99 has to be held, and one at 500 must be held by no node.
    float c0[3] = {0, 0, 0}, h0[3] = {half + 0.5f, half + 0.5f, half + 0.5f};
    for (int id = 0; id < t.n; id++) {
        if (!inside(t.box[id], c0, h0)) {
            EXPECT_EQ(holder[(size_t)id], -1);
            continue;
        }
        ASSERT_NE(holder[(size_t)id], -1) << "item " << id << " lost";
        // Climbs from the holding node to the root, whose parent entry is -1. Checking the
        // ancestors as well matters because a walk drops a whole subtree when its top node misses
        // the query.
        for (int n = holder[(size_t)id]; n >= 0; n = parent[(size_t)n]) {
            const toctreenode &node = o->node[n];
            EXPECT_TRUE(inside(t.box[id], node.centre, node.size)) << "item " << id << " outside node " << n;
            // Bit a of the corner number picks the high or the low bound on axis a: corner 5,
            // binary 101, is high x, low y, high z. The farthest of the eight corners decides
            // whether the sphere holds the box.
            for (int corner = 0; corner < 8; corner++) {
                float d2 = 0;
                for (int a = 0; a < 3; a++) {
                    float v = (corner >> a & 1 ? t.box[id].hi[a] : t.box[id].lo[a]) - node.centre[a];
                    d2 += v * v;
                }
                EXPECT_LE(std::sqrt(d2), node.radius + 1e-3f) << "item " << id << " outside sphere of " << n;
            }
        }
    }
    EXPECT_EQ(o->nbexclude, 0);
}

TEST_F(OctreeTest, WorkedExampleGivesTwoNodes)
{
    titems t = items({{{1, 1, 1}, {2, 2, 2}}});
    zu_toctree *o = keep(zu_octree_new(0, 0, 0, 10, 10, 10, 1, insertbox, &t));
    ASSERT_NE(o, nullptr);
    // The half sizes 10, 5, 2.5 and 1.25 are the four that do not fall below the minimum of 1.
    EXPECT_EQ(zu_octree_getnblevel(o), 4);
    ASSERT_EQ(zu_octree_getnbnode(o), 2);
    const toctreenode &root = o->node[0], &leaf = o->node[1];
    EXPECT_EQ(std::vector<float>(root.centre, root.centre + 3), std::vector<float>({0, 0, 0}));
    // The root has shrunk from 10 to the farthest bound of the one item, which is 2 from the
    // centre on each axis, and its sphere to the root of 2 x 2 x 3 = 12.
    EXPECT_EQ(std::vector<float>(root.size, root.size + 3), std::vector<float>({2, 2, 2}));
    EXPECT_NEAR(root.radius, std::sqrt(12.0f), 1e-5f);
    EXPECT_EQ(root.nbitem, 0);
    ASSERT_EQ(root.nbchild, 1);
    EXPECT_EQ(root.child[0].number, 1);
    EXPECT_EQ(leaf.level, 1);
    EXPECT_EQ(std::vector<float>(leaf.centre, leaf.centre + 3), std::vector<float>({1.5f, 1.5f, 1.5f}));
    // The item's half extent is 0.5, and the child's box adds a margin of half a unit to it, which
    // makes 1. The sphere grows with it, to the root of 3.
    EXPECT_EQ(std::vector<float>(leaf.size, leaf.size + 3), std::vector<float>({1, 1, 1}));
    EXPECT_NEAR(leaf.radius, std::sqrt(3.0f), 1e-5f);
    ASSERT_EQ(leaf.nbitem, 1);
    EXPECT_EQ(leaf.item[0].number, 0);
    EXPECT_EQ(leaf.item[0].pointer.get(), (void *)&t.box[0]);
    EXPECT_EQ(leaf.nbchild, 0);
    EXPECT_EQ(o->nbexclude, 0);
    EXPECT_EQ(o->parentclass, 0u);
    EXPECT_NE(zu_test_consollines(1)[0], "zu_octree_new() error: Float imprecision detected!");
}

// Regions, minimum sizes and item sets that give no octree; a minimum
// size of 0 or less, or a region without end, would halve for ever.
TEST_F(OctreeTest, RegionsThatGiveNoOctree)
{
    // This box lies inside even the region of half size 1, so the rows that use it are refused for
    // their region or minimum size and not because the item lies outside.
    titems one = items({{{0.2f, 0.2f, 0.2f}, {0.4f, 0.4f, 0.4f}}});
    titems none = items({});
    titems far = items({{{500, 500, 500}, {501, 501, 501}}});
    struct {
        const char *what;
        float half, minsize;
        titems *t;
    } cases[] = {
        {"one level", 1, 1, &one},
        {"minimum above the region", 1, 2, &one},
        {"no item", 100, 1, &none},
        {"no item in the region", 100, 1, &far},
        {"item small but central, root alone", 100, 1, &one},
        {"minimum size 0", 100, 0, &one},
        {"negative minimum size", 100, -1, &one},
        {"region without end", INFINITY, 1, &one},
        {"region not a number", NAN, 1, &one},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zu_octree_new(0, 0, 0, c.half, c.half, c.half, c.minsize, insertbox, c.t), nullptr);
    }
    // A counterpart to the refusals: with an item away from the centre and room for four levels,
    // the same call does give an octree.
    titems ten = items({{{3, 3, 3}, {4, 4, 4}}});
    zu_toctree *o = keep(zu_octree_new(0, 0, 0, 10, 10, 10, 1, insertbox, &ten));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->levels, 4);
}

TEST_F(OctreeTest, GeneratedSetsKeepTheInvariants)
{
    struct {
        const char *what;
        std::vector<tbox> boxes;
    } sets[] = {
        {"random boxes", randomboxes(600, 1, 12.0f)},
        {"small random boxes", randomboxes(900, 2, 1.5f)},
        {"grid", grid(9, 20.0f)},
        {"thin slabs", slabs(300, 3)},
        {"duplicates", duplicates(300, 4)},
    };
    for (auto &s : sets) {
        SCOPED_TRACE(s.what);
        titems t = items(s.boxes);
        zu_toctree *o = build(t);
        checkinvariants(o, t, 100.0f);
        // A null octree has already failed inside checkinvariants, but that check ended only the
        // helper and execution arrives here.
        if (o != nullptr) {
            EXPECT_GT(o->nbnode, 8);
        }
    }
    EXPECT_NE(zu_test_consollines(1)[0], "zu_octree_new() error: Float imprecision detected!");
}

// The build skips items the callback's answers rule out and asks each
// item's centre and extents once; the trees must stay the ones the plain
// ask-every-item build made, byte for byte as stored (FNV-1a of the chunk).
TEST_F(OctreeTest, BuildsStayTheStoredOnes)
{
    struct {
        const char *what;
        std::vector<tbox> boxes;
        uint64_t stored;
    } sets[] = {
        {"random boxes", randomboxes(600, 1, 12.0f), 0x45a256e9f8c7bd52ull},
        {"small random boxes", randomboxes(900, 2, 1.5f), 0x312521c3f5bc1951ull},
        {"grid", grid(9, 20.0f), 0xa2ed7e4a65df0ba9ull},
        {"thin slabs", slabs(300, 3), 0x879547a332591e08ull},
        {"duplicates", duplicates(300, 4), 0x43dc2c0aa53e4ccaull},
        {"shuffled grid", [] {
             std::vector<tbox> v = grid(8, 22.0f);
             // The same kind of grid in another order. Item numbers are part of the chunk, so this
             // set pins how the build deals with items that do not come sorted by place.
             std::shuffle(v.begin(), v.end(), std::mt19937(7));
             return v;
         }(), 0x322856ea3f052e14ull},
    };
    for (auto &s : sets) {
        SCOPED_TRACE(s.what);
        titems t = items(s.boxes);
        zu_toctree *o = build(t);
        ASSERT_NE(o, nullptr);
        // The chunk holds geometry, counts and numbers but no addresses, which is why its hash can
        // be stored: it does not change with where the blocks happen to lie in memory.
        bytes chunk = written([&](int h) { zu_octree_savechunck(o, h); });
        uint64_t hash = zu_testhash::fnv(zu_testhash::start, chunk.data(), chunk.size());
        EXPECT_EQ(hash, s.stored) << std::hex << hash;
    }
}

// FNV-1a of the saved chunk; 0 for no octree.
uint64_t storedhash(zu_toctree *o)
{
    if (o == nullptr) return 0;
    bytes chunk = written([&](int h) { zu_octree_savechunck(o, h); });
    return zu_testhash::fnv(zu_testhash::start, chunk.data(), chunk.size());
}

// Boxes around the given centre, within the half size.
std::vector<tbox> around(int n, unsigned seed, const float centre[3], float half, float largest)
{
    std::vector<tbox> v = randomboxes(n, seed, largest);
    for (tbox &b : v)
        for (int a = 0; a < 3; a++) {
            // Scales the sets made for half size 100 and then shifts them: a half of 5.0e5 gives k
            // = 5000, so a box of side 40 becomes 200000 wide. At the three coordinates of "far"
            // floats lie 0.25, 2 and 4 apart, so the shifted bounds round to those steps.
            float k = half / 100.0f;
            b.lo[a] = b.lo[a] * k + centre[a], b.hi[a] = b.hi[a] * k + centre[a];
        }
    return v;
}

// Cubes of side 25 packed edge to edge over the whole region, and flat
// plates lying exactly on the planes where candidate boxes meet.
std::vector<tbox> onboundaries()
{
    std::vector<tbox> v;
    for (int x = 0; x < 8; x++)
        for (int y = 0; y < 8; y++)
            for (int z = 0; z < 8; z++) {
                // Eight cubes of 25 per axis run from -100 to 100, 512 in all, and neighbours
                // share their faces exactly. Comparisons in the build that accept or refuse
                // equality therefore decide where a cube goes.
                float p[3] = {x * 25.0f - 100, y * 25.0f - 100, z * 25.0f - 100};
                v.push_back({{p[0], p[1], p[2]}, {p[0] + 25, p[1] + 25, p[2] + 25}});
            }
    for (float plane : {-50.0f, -25.0f, 0.0f, 25.0f, 50.0f})
        for (int k = 0; k < 8; k++) {
            // Runs from -80 to 60 in steps of 20. The plates made from it have no thickness at all
            // on the axis of their plane, so their low and high bounds are the same number there.
            float o = k * 20.0f - 80;
            v.push_back({{plane, o, o}, {plane, o + 10, o + 10}});
            v.push_back({{o, plane, -o}, {o + 5, plane, -o + 5}});
        }
    return v;
}

// Boxes of which some bounds are not numbers or not finite.
std::vector<tbox> oddbounds(int n, unsigned seed)
{
    std::vector<tbox> v = randomboxes(n, seed, 8.0f);
    const float odd[] = {NAN, INFINITY, -INFINITY};
    for (size_t i = 0; i < v.size(); i += 7) {
        // Each seventh item is damaged. The kind of bound changes from one to the next, the axis
        // after three of them, and the side, low or high, each time: items 0, 7 and 14 get NaN,
        // infinity and minus infinity in x, item 21 a NaN in y. All 18 combinations come up within
        // 126 items.
        float bound = odd[(i / 7) % 3];
        int axis = (int)(i / 21) % 3;
        (i % 2 ? v[i].lo : v[i].hi)[axis] = bound;
    }
    return v;
}

// Small boxes along three axes at distances growing by 1.4 each: every
// level parts one box from the rest, so the tree runs a dozen levels deep
// and items sink through every one of them.
std::vector<tbox> chains()
{
    std::vector<tbox> v;
    for (int a = 0; a < 3; a++)
        for (int k = 0; k < 40; k++) {
            // The powers run from 1.4 to the 5th, about 5.4, to 1.4 to the 44th, about 2.7
            // million, which is why this set is built over a region of half size 4.0e6. The second
            // axis runs the negative way.
            float x = std::pow(1.4f, (float)(k + 5)) * (a == 1 ? -1.0f : 1.0f);
            tbox b = {{0.1f, 0.1f, 0.1f}, {0.2f, 0.2f, 0.2f}};
            b.lo[a] = x, b.hi[a] = x + 0.1f;
            v.push_back(b);
        }
    return v;
}

// The faces of a model of Debian's assimp-testmodels as boxes.
std::vector<tbox> model(const char *path)
{
    zu_testassimp::tmesh m = zu_testassimp::read(path);
    std::vector<tbox> v;
    for (const std::vector<int> &f : m.face) {
        // Starts inside out, so the first point of the face sets both bounds whatever its sign.
        tbox b = {{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
        for (int p : f)
            for (int a = 0; a < 3; a++) {
                b.lo[a] = std::min(b.lo[a], m.point[(size_t)p * 3 + a]);
                b.hi[a] = std::max(b.hi[a], m.point[(size_t)p * 3 + a]);
            }
        v.push_back(b);
    }
    return v;
}

// Trees over sets of many sizes and shapes, as stored: seeded sets of a
// few sizes, every item at one point, items on the planes where candidate
// boxes meet, far from the origin where float steps pass the half-unit
// margin, bounds that are not numbers, and the faces of real models.
const float far[3] = {3.0e6f, -2.5e7f, 4.0e7f}, near[3] = {0, 0, 0};

TEST_F(OctreeTest, BuildsOfEveryShapeStayTheStoredOnes)
{
    // The defaults are the usual region, half 100 around the origin with minimum size 1. A row
    // names a centre, half or minimum only where its set needs another.
    struct tset {
        const char *what;
        std::vector<tbox> boxes;
        uint64_t stored;
        const float *centre = near;
        float half = 100.0f, minsize = 1.0f;
    };
    std::vector<tset> sets = {
        {"1500 boxes", randomboxes(1500, 21, 9.0f), 0x3e4d836750d2ce5aull},
        {"3000 small boxes", randomboxes(3000, 22, 2.0f), 0x95b86b194644ec1dull},
        {"one point", std::vector<tbox>(50, tbox{{7, -3, 2}, {7, -3, 2}}), 0x828bfc9c0d1ed4b9ull},
        {"one box", std::vector<tbox>(40, tbox{{-20, 5, 5}, {10, 30, 6}}), 0x6be2ebadb1a499c2ull},
        {"on the boundaries", onboundaries(), 0x39d445db44f39a72ull},
        {"far away", around(400, 23, far, 100.0f, 12.0f), 0x6e77ffab1ab7d23dull, far},
        {"far and wide", around(400, 24, far, 5.0e5f, 40.0f), 0xedbc83baaf08f245ull, far, 5.0e5f, 64.0f},
        {"odd bounds", oddbounds(300, 25), 0xec907796ca5aea5cull},
        {"coarse minimum", randomboxes(800, 26, 6.0f), 0x85ba961ac8f8894aull, near, 100.0f, 30.0f},
        {"deep chains", chains(), 0x65127dbdbc4c1fa7ull, near, 4.0e6f},
    };
    const struct {
        const char *path;
        uint64_t stored;
    } models[] = {{"OBJ/WusonOBJ.obj", 0x6f10a3238f1ddaa7ull}, {"OBJ/spider.obj", 0x90c64a9e1423b948ull}};
    for (const auto &m : models) {
        const char *path = m.path;
        std::vector<tbox> faces = model(path);
        // The bounds below start from faces[0], so a model that could not be read has to stop the
        // test here.
        ASSERT_FALSE(faces.empty()) << path;
        float lo[3], hi[3];
        for (int a = 0; a < 3; a++) {
            lo[a] = faces[0].lo[a], hi[a] = faces[0].hi[a];
            for (const tbox &b : faces)
                lo[a] = std::min(lo[a], b.lo[a]), hi[a] = std::max(hi[a], b.hi[a]);
        }
        // Centred on the origin so that the region holds the model.
        float half = 0;
        for (tbox &b : faces)
            for (int a = 0; a < 3; a++) {
                // An axis running from 2 to 10 has its middle at 6 and is moved to run from -4 to
                // 4. The largest such half over the three axes becomes the half size of the cubic
                // region.
                float mid = (lo[a] + hi[a]) * 0.5f;
                b.lo[a] -= mid, b.hi[a] -= mid;
                half = std::max(half, hi[a] - mid);
            }
        // The minimum size follows the model's own size: six halvings of half reach it whatever
        // units the model uses. The path can serve as the row's name because it is a string
        // literal and outlives the loop.
        sets.push_back({path, faces, m.stored, near, half, half / 64.0f});
    }
    for (tset &s : sets) {
        SCOPED_TRACE(s.what);
        titems t = items(s.boxes);
        zu_toctree *o = keep(
            zu_octree_new(s.centre[0], s.centre[1], s.centre[2], s.half, s.half, s.half, s.minsize, insertbox, &t));
        EXPECT_EQ(storedhash(o), s.stored) << std::hex << "0x" << storedhash(o) << "ull";
        // The box build judges the items itself: the same tree, with every
        // item at its own address.
        zu_toctree *fast = keep(zu_octree_newboxes(s.centre[0], s.centre[1], s.centre[2], s.half, s.half, s.half,
                                                   s.minsize, &t.box[0].lo[0], &t.box[0].hi[0], 6, t.n, t.box,
                                                   (int)sizeof(tbox)));
        // Bounds are stepped in floats, 6 from one box to the next, but item addresses in bytes.
        // With the same bounds as the callback saw, the box build has to store the same bytes.
        EXPECT_EQ(storedhash(fast), s.stored);
        // Addresses are not part of the stored bytes, so equal hashes say nothing about them and
        // they are compared link by link. The conditions keep the loops within both trees when the
        // hashes have already differed.
        if (o != nullptr && fast != nullptr && o->nbnode == fast->nbnode) {
            for (int n = 0; n < o->nbnode; n++)
                for (int k = 0; k < o->node[n].nbitem && k < fast->node[n].nbitem; k++)
                    ASSERT_EQ(fast->node[n].item[k].pointer.get(), o->node[n].item[k].pointer.get());
        }
    }
}

// Bounds kept apart from the items, three floats per item, and items
// whose addresses step by another size; arguments that name no items.
TEST_F(OctreeTest, BoxBuildTakesBoundsAndItemsAsLaidOut)
{
    std::vector<tbox> boxes = randomboxes(500, 31, 7.0f);
    titems t = items(boxes);
    zu_toctree *plain = build(t);
    ASSERT_NE(plain, nullptr);
    std::vector<float> lo, hi;
    // Takes the same boxes apart into two lists, so each list has a step of 3 floats instead of
    // the 6 used for whole boxes.
    for (const tbox &b : boxes)
        lo.insert(lo.end(), b.lo, b.lo + 3), hi.insert(hi.end(), b.hi, b.hi + 3);
    // Room for 500 items of 12 bytes that is never filled in: the test looks only at the addresses
    // the links get, such as cells + 84 for item 7.
    char *cells = static_cast<char *>(zu_mem_alloc(500 * 12));
    blocks.push_back(cells);
    zu_toctree *o = keep(zu_octree_newboxes(0, 0, 0, 100, 100, 100, 1, lo.data(), hi.data(), 3, 500, cells, 12));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(storedhash(o), storedhash(plain));
    for (int n = 0; n < o->nbnode; n++)
        for (int k = 0; k < o->node[n].nbitem; k++)
            EXPECT_EQ(o->node[n].item[k].pointer.get(), (void *)(cells + 12 * o->node[n].item[k].number));
    EXPECT_EQ(o->nbexclude, 0);

    // Each row spoils one argument and keeps the others good, so a refusal can be laid to that one
    // argument.
    const struct {
        const char *what;
        const float *lo, *hi;
        int step, n;
        void *base;
    } refused[] = {
        {"no items", lo.data(), hi.data(), 3, 0, cells},
        {"a count below 0", lo.data(), hi.data(), 3, -1, cells},
        {"a step below 3", lo.data(), hi.data(), 2, 500, cells},
        {"no low bounds", nullptr, hi.data(), 3, 500, cells},
        {"no high bounds", lo.data(), nullptr, 3, 500, cells},
        {"no items' address", lo.data(), hi.data(), 3, 500, nullptr},
    };
    for (const auto &r : refused)
        EXPECT_EQ(zu_octree_newboxes(0, 0, 0, 100, 100, 100, 1, r.lo, r.hi, r.step, r.n, r.base, 12), nullptr)
            << r.what;
}

// An item across the root's centre plane in x, small in y and z, sinks
// into a centred or slab box rather than staying in the root.
TEST_F(OctreeTest, ItemAcrossTheCentrePlaneSinks)
{
    // Item 0 runs from -2 to 2 in x, so a plain split into eight octants at the centre would have
    // no child to hold it. Item 1 lies in the far opposite corner, so the two do not end up in one
    // small group.
    titems t = items({{{-2, 30, 30}, {2, 32, 32}}, {{-80, -80, -80}, {-79, -79, -79}}});
    zu_toctree *o = build(t);
    checkinvariants(o, t, 100.0f);
    for (int k = 0; k < o->node[0].nbitem; k++)
        EXPECT_NE(o->node[0].item[k].number, 0);
}

TEST_F(OctreeTest, ExclusionPassEndsOnARepeatedItem)
{
    std::vector<tbox> boxes = randomboxes(40, 5, 5.0f);
    titems t = items(boxes);
    // Items 30 to 39 come back in the exclusion pass, so ten links are expected in that order and
    // link 3 must be item 33.
    t.excluded = 30;
    zu_toctree *o = build(t);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->nbexclude, 10);
    EXPECT_EQ(o->exclude[3].number, 33);
    EXPECT_EQ(o->exclude[3].pointer.get(), (void *)&t.box[33]);

    titems r = items(boxes);
    r.excluded = 7;
    // Item 7 is now the answer to each exclusion call and null never comes. The build has to
    // notice the repeated address and keep it once.
    r.repeat = true;
    o = build(r);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nbexclude, 1);
}

// A callback that answers an item before the one asked for would keep the
// root fill going for ever.
void *backwards(float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius, int *id, void *user,
                int mode)
{
    void *p = insertbox(cx, cy, cz, sx, sy, sz, radius, id, user, mode);
    // Only the answers to the node search are altered: the item found is real, but its number
    // always reads 0. The radius check leaves the exclusion pass, which also returns items, as it
    // is.
    if (p != nullptr && mode == zu_octree_callbackparamnode && radius != nullptr) *id = 0;
    return p;
}

TEST_F(OctreeTest, RootFillEndsWhenTheCallbackGoesBack)
{
    titems t = items(randomboxes(10, 6, 3.0f));
    zu_toctree *o = keep(zu_octree_new(0, 0, 0, 100, 100, 100, 1, backwards, &t));
    // Coming back at all is what is tested, so null is accepted too. The limit of 100 is loose for
    // ten items and only shows that the fill did not run on.
    if (o != nullptr) {
        EXPECT_LE(o->node[0].nbitem + o->nbnode, 100);
    }
}

// Walks ------------------------------------------------------------------------

struct tquery {
    bool sphere = false;
    int answer = -1; // for nodes: judged by the query, else this answer
    // c is the centre in both kinds of query, h the half sizes of a box and r the radius of a
    // sphere. They start unset: a visitor that judges items through boxhits needs them filled in,
    // while takeall does not read them.
    float c[3], h[3], r;
    std::vector<const tbox *> found;
    int nodecalls = 0, itemcalls = 0;
    std::set<const toctreenode *> skipped; // nodes flagged, never to be judged
    const zu_toctree *octree = nullptr;
};

// Touching counts as a hit, in the box test and in the sphere test. Walk and linear scan both use
// this function, so they cannot disagree on an item that lies right on the edge.
bool boxhits(const tquery &q, const float lo[3], const float hi[3])
{
    if (!q.sphere) {
        for (int a = 0; a < 3; a++)
            if (hi[a] < q.c[a] - q.h[a] || lo[a] > q.c[a] + q.h[a]) return false;
        return true;
    }
    float d2 = 0;
    for (int a = 0; a < 3; a++) {
        // The distance on one axis from the centre to the nearest point of the box, 0 when the
        // centre lies between the bounds. With the centre at 5 and a low bound of 7 it is 2.
        float v = q.c[a] < lo[a] ? lo[a] - q.c[a] : q.c[a] > hi[a] ? q.c[a] - hi[a] : 0;
        d2 += v * v;
    }
    return d2 <= q.r * q.r;
}

bool boxwithin(const tquery &q, const float lo[3], const float hi[3])
{
    if (!q.sphere) {
        for (int a = 0; a < 3; a++)
            if (lo[a] < q.c[a] - q.h[a] || hi[a] > q.c[a] + q.h[a]) return false;
        return true;
    }
    float d2 = 0;
    for (int a = 0; a < 3; a++) {
        // The distance to the farther bound, where boxhits takes the nearer one: the box lies
        // within the sphere only if its farthest corner does.
        float v = std::max(std::fabs(lo[a] - q.c[a]), std::fabs(hi[a] - q.c[a]));
        d2 += v * v;
    }
    return d2 <= q.r * q.r;
}

// Plays both parts of the visitor. A null item asks for judgement of a node: 2 leaves it out, 1
// takes everything below it without further questions, 0 looks inside. With an item, 0 lets the
// walk go on.
int visitquery(float cx, float cy, float cz, float sx, float sy, float sz, float, void *item, void *user)
{
    tquery *q = static_cast<tquery *>(user);
    if (item == nullptr) {
        q->nodecalls++;
        // A visitor is told a node's geometry but not its number, so a flagged node is recognised
        // by its centre and its half size in x.
        for (const toctreenode *n : q->skipped)
            if (n->centre[0] == cx && n->centre[1] == cy && n->centre[2] == cz && n->size[0] == sx) ADD_FAILURE();
        if (q->answer >= 0) return q->answer;
        float lo[3] = {cx - sx, cy - sy, cz - sz}, hi[3] = {cx + sx, cy + sy, cz + sz};
        // Answers for the node's box, not for its items: a box that is only touched gets 0 and has
        // its children judged in turn, and one that lies wholly in the query gets 1.
        if (!boxhits(*q, lo, hi)) return 2;
        return boxwithin(*q, lo, hi) ? 1 : 0;
    }
    q->itemcalls++;
    const tbox *b = static_cast<const tbox *>(item);
    // An item is tested by itself again, because it can miss a query that touches its node's box.
    if (boxhits(*q, b->lo, b->hi)) q->found.push_back(b);
    return 0;
}

std::vector<const tbox *> scan(const tquery &q, const titems &t)
{
    std::vector<const tbox *> v;
    for (int i = 0; i < t.n; i++)
        if (boxhits(q, t.box[i].lo, t.box[i].hi)) v.push_back(&t.box[i]);
    return v;
}

TEST_F(OctreeTest, WalksFindWhatALinearScanFinds)
{
    titems t = items(randomboxes(1500, 7, 8.0f));
    zu_toctree *o = build(t);
    ASSERT_NE(o, nullptr);
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> at(-100.0f, 100.0f), size(0.5f, 60.0f);
    int hits = 0;
    for (int i = 0; i < 200; i++) {
        tquery q;
        // Box and sphere queries take turns. Centre, half sizes and radius are all drawn for both
        // kinds, so the sequence of random numbers does not depend on the kind.
        q.sphere = i % 2 == 1;
        for (int a = 0; a < 3; a++)
            q.c[a] = at(rng), q.h[a] = size(rng);
        q.r = size(rng);
        EXPECT_EQ(zu_octree_test(o, visitquery, &q), 0);
        std::vector<const tbox *> expected = scan(q, t);
        // The scan lists items by rising address and the walk in the order of the tree. The sorted
        // lists are compared with repeats kept, so an item handed over twice would show as well.
        std::sort(q.found.begin(), q.found.end());
        EXPECT_EQ(q.found, expected) << "query " << i;
        hits += (int)expected.size();
    }
    // Guards the test itself: 200 queries that found nothing would agree with the scan without
    // proving anything.
    EXPECT_GT(hits, 1000);
}

int takeall(float, float, float, float, float, float, float, void *item, void *user)
{
    tquery *q = static_cast<tquery *>(user);
    if (item == nullptr) {
        q->nodecalls++;
        return 1;
    }
    q->itemcalls++;
    q->found.push_back(static_cast<const tbox *>(item));
    return 0;
}

// A node taken whole hands over every item below it, through all levels,
// one call per item and no further node call.
TEST_F(OctreeTest, TakenNodesHandOverEveryItemOnce)
{
    titems t = items(randomboxes(800, 9, 5.0f));
    zu_toctree *o = build(t);
    ASSERT_NE(o, nullptr);
    int deeper = 0;
    // Counts the nodes at level 2 or deeper. Without one, taking a child of the root would not
    // show that items come through several levels.
    for (int i = 0; i < o->nbnode; i++)
        deeper += o->node[i].level >= 2;
    ASSERT_GT(deeper, 0);
    tquery q;
    EXPECT_EQ(zu_octree_test(o, takeall, &q), 0);
    // The root itself is not put to the visitor. Each of its children is judged once and taken,
    // and nothing below them is asked about.
    EXPECT_EQ(q.nodecalls, o->node[0].nbchild);
    EXPECT_EQ(q.itemcalls, t.n);
    std::sort(q.found.begin(), q.found.end());
    // As many calls as items and no address twice together mean each item came exactly once.
    // std::unique finds only neighbours, hence the sort before it.
    EXPECT_EQ(std::unique(q.found.begin(), q.found.end()), q.found.end());
}

// Far from the origin a float step swallows the half-unit margin of a
// child's box: two children can shrink to equal spheres that equal the
// item's own radius too. The item must still end in one node only, so
// that a walk hands it over once, and the debug check stays quiet.
TEST_F(OctreeTest, FarItemsOfEqualSpheresAreHeldOnce)
{
    // Floats lie 2 apart at 2.0e7, 4 apart at 4.0e7 and 8 apart at 1.0e8, so steps of 1.3, 1.5 or
    // 7 are rounded to whole multiples of that. The last row, where floats lie about 0.001 apart,
    // is the ordinary case beside them.
    const struct {
        float offset, step;
    } cases[] = {{2.0e7f, 1.3f}, {2.0e7f, 1.5f}, {4.0e7f, 7.0f}, {1.0e8f, 7.0f}, {1.0e4f, 1.3f}};
    int debug = zu_sys_getdebugmode();
    // The build reports items held more than once to the console in debug mode, and that report is
    // searched for below. The mode is shared by the whole engine, so the old value is put back at
    // the end.
    zu_sys_setdebugmode(1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        SCOPED_TRACE(c.step);
        // A 12 by 12 floor of boxes, stepping up and down in y.
        std::vector<tbox> v;
        for (int y = 0; y < 12; y++)
            for (int x = 0; x < 12; x++) {
                // The height goes 0, 1, 2 steps and round again with x + y, so neighbours along
                // either side of the floor do not lie on one level.
                float lo[3] = {x * c.step + c.offset, (float)((x + y) % 3) * c.step, y * c.step + c.offset};
                v.push_back({{lo[0], lo[1], lo[2]}, {lo[0] + c.step, lo[1] + c.step * 0.5f, lo[2] + c.step}});
            }
        titems t = items(v);
        // The floor is 12 steps wide, which 6 steps around its middle would cover. Twice that
        // leaves room for bounds that rounding pushes outwards.
        float half = 12 * c.step, mid = c.offset + half / 2;
        zu_winbox_printconsol("-- far build");
        zu_toctree *o = keep(zu_octree_new(mid, c.step, mid, half, half, half, 1.0f, insertbox, &t));
        ASSERT_NE(o, nullptr);
        std::vector<int> held((size_t)t.n, 0);
        int total = 0;
        for (int i = 0; i < o->nbnode; i++)
            for (int k = 0; k < o->node[i].nbitem; k++) {
                held[(size_t)o->node[i].item[k].number]++;
                total++;
            }
        EXPECT_EQ(*std::max_element(held.begin(), held.end()), 1);
        tquery q;
        EXPECT_EQ(zu_octree_test(o, takeall, &q), 0);
        // Compared with the links the tree holds and not with the number of items: at these
        // distances the test asks that no item is held twice, not that each one is held.
        EXPECT_EQ(q.itemcalls, total);
        std::sort(q.found.begin(), q.found.end());
        EXPECT_EQ(std::unique(q.found.begin(), q.found.end()), q.found.end());
        std::vector<std::string> lines = zu_test_consollines(ZU_WINBOX_CONSOLNBLINE);
        // Reads backwards from the newest line to the marker printed before this build, so reports
        // from earlier cases are not counted against this one.
        for (size_t i = lines.size(); i-- > 0 && lines[i] != "-- far build";)
            EXPECT_EQ(lines[i].find("redondancies"), std::string::npos) << lines[i];
    }
    zu_sys_setdebugmode(debug);
}

// Flagged nodes are neither judged nor entered, in either descent.
TEST_F(OctreeTest, FlaggedNodesAreNeverJudgedNorEntered)
{
    titems t = items(randomboxes(800, 10, 5.0f));
    zu_toctree *o = build(t);
    ASSERT_NE(o, nullptr);
    std::set<const tbox *> hidden;
    tquery judge, take;
    // Flags nodes 1, 4, 7 and so on, at whatever level they stand. The root stays free, as the
    // walk would otherwise have nothing to descend into.
    for (int i = 1; i < o->nbnode; i += 3) {
        o->node[i].flags = ZU_OCTREE_SKIP;
        judge.skipped.insert(&o->node[i]);
        take.skipped.insert(&o->node[i]);
    }
    // The items of every flagged subtree.
    std::vector<int> stack;
    // Starts from each flagged node, including those that lie below another flagged one. Their
    // items are then met more than once, which the set absorbs.
    for (int i = 1; i < o->nbnode; i++)
        if (o->node[i].flags & ZU_OCTREE_SKIP) stack.push_back(i);
    while (!stack.empty()) {
        int n = stack.back();
        stack.pop_back();
        for (int k = 0; k < o->node[n].nbitem; k++)
            hidden.insert(static_cast<const tbox *>(o->node[n].item[k].pointer.get()));
        for (int k = 0; k < o->node[n].nbchild; k++)
            stack.push_back(o->node[n].child[k].number);
    }
    ASSERT_FALSE(hidden.empty());
    judge.answer = 0, take.answer = 1;
    for (tquery *q : {&judge, &take}) {
        // Half sizes of 1000 take in the whole region, so visitquery accepts any item it is handed
        // and only the flags can keep one back.
        for (int a = 0; a < 3; a++)
            q->c[a] = 0, q->h[a] = 1000;
        zu_octree_test(o, visitquery, q);
    }
    // The first query answers 0 and is asked about nodes at all levels, the second answers 1 and
    // is asked near the root only. The difference shows that both ways down the tree were used.
    EXPECT_GT(judge.nodecalls, take.nodecalls);
    for (tquery *q : {&judge, &take}) {
        // Found and hidden items make up the whole set: flagged nodes were left out, and nothing
        // outside them went missing.
        EXPECT_EQ(q->found.size() + hidden.size(), (size_t)t.n);
        for (const tbox *b : q->found)
            EXPECT_EQ(hidden.count(b), 0u);
    }
}

struct tcounter {
    // calls is at least 1 when it is compared, so a stopat of -1 never matches and the walk runs
    // to its end.
    int calls = 0, stopat = -1;
    std::vector<void *> items;
};

int countitems(float cx, float, float, float sx, float, float, float radius, void *item, void *user)
{
    tcounter *c = static_cast<tcounter *>(user);
    if (item == nullptr) return 0;
    c->calls++;
    c->items.push_back(item);
    // A radius of -1, impossible for a node, marks an excluded item. Such a call must also carry
    // centre 0 and half size -1.
    if (radius == -1.0f) {
        EXPECT_TRUE(cx == 0.0f && sx == -1.0f);
    }
    // Any answer other than 0 ends the walk. The walk itself then returns -1, not the 7 given
    // here.
    return c->calls == c->stopat ? 7 : 0;
}

// Excluded items come first, with the geometry of no node; a non-zero
// answer ends the walk at once; an octree without nodes hands over its
// excluded items alone.
TEST_F(OctreeTest, ExcludedItemsFirstAndAnItemAnswerEndsTheWalk)
{
    titems t = items(randomboxes(60, 11, 5.0f));
    t.excluded = 50;
    zu_toctree *o = build(t);
    ASSERT_NE(o, nullptr);
    tcounter all;
    EXPECT_EQ(zu_octree_test(o, countitems, &all), 0);
    // The exclusion pass does not take items out of the search, so items 50 to 59 are linked in
    // the nodes and in the excluded list: 60 + 10 calls.
    ASSERT_EQ(all.calls, 70);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(all.items[(size_t)i], (void *)&t.box[50 + i]);
    // Stops among the ten excluded items, on the last of them, on the first item that comes from a
    // node, and well inside the tree. In each case no further call may follow.
    for (int stop : {3, 10, 11, 40}) {
        tcounter c;
        c.stopat = stop;
        EXPECT_EQ(zu_octree_test(o, countitems, &c), -1);
        EXPECT_EQ(c.calls, stop);
    }
    // A record of zeros is a valid octree without nodes. It comes from engine memory, so keep()
    // can have it freed like a built one.
    zu_toctree *bare = keep(static_cast<zu_toctree *>(zu_mem_clearalloc((int)sizeof(zu_toctree))));
    zu_octree_insertexclude(bare, 0);
    zu_octree_setexclude(bare, 0, 1, &t.box[1]);
    tcounter one;
    EXPECT_EQ(zu_octree_test(bare, countitems, &one), 0);
    ASSERT_EQ(one.calls, 1);
    EXPECT_EQ(one.items[0], (void *)&t.box[1]);
    tcounter none;
    EXPECT_EQ(zu_octree_test(nullptr, countitems, &none), 0);
    EXPECT_EQ(none.calls, 0);
}

// Pruning that empties the whole tree leaves the excluded items, which lie
// in no node: walks still find them, and can still be ended by them.
TEST_F(OctreeTest, ExcludedItemsOutliveTheLastPrunedNode)
{
    titems t = items(randomboxes(30, 12, 4.0f));
    t.excluded = 26;
    zu_toctree *o = build(t);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->nbexclude, 4);
    // Index 0 is deleted until the node has no items, as the links behind it move up. The excluded
    // list is not touched, which leaves items 26 to 29.
    for (int n = 0; n < o->nbnode; n++)
        while (zu_octree_nodegetnbinclude(o, n) > 0)
            zu_octree_nodedeleteinclude(o, n, 0);
    zu_octree_optimize(o);
    ASSERT_EQ(zu_octree_getnbnode(o), 0);
    tcounter all;
    EXPECT_EQ(zu_octree_test(o, countitems, &all), 0);
    ASSERT_EQ(all.calls, 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(all.items[(size_t)i], (void *)&t.box[26 + i]);
    tcounter stop;
    stop.stopat = 2;
    EXPECT_EQ(zu_octree_test(o, countitems, &stop), -1);
    EXPECT_EQ(stop.calls, 2);
}

void *unknownodd(int number, void *user) { return number % 2 != 0 ? nullptr : pointerbox(number, user); }

// Items whose owner cannot find them are never handed to a visitor, which
// would take them for nodes to judge.
TEST_F(OctreeTest, UnresolvedItemsAreNeverVisited)
{
    titems t = items(randomboxes(300, 12, 5.0f));
    t.excluded = 290;
    zu_toctree *o = build(t);
    ASSERT_NE(o, nullptr);
    zu_octree_updatepointer(o, unknownodd, &t);
    tcounter c;
    zu_octree_test(o, countitems, &c);
    // Of items 0 to 299 the 150 even ones are found, and of the excluded 290 to 299 the five even
    // ones again: 155 calls.
    EXPECT_EQ(c.calls, 155);
    for (void *p : c.items)
        EXPECT_EQ((static_cast<tbox *>(p) - t.box) % 2, 0);
}

// Storage ----------------------------------------------------------------------

bytes le(float f)
{
    int32_t v;
    // Copies the bits of the float, so the stored word is the exact value and not a rounded
    // number.
    memcpy(&v, &f, 4);
    bytes b;
    put32(b, v);
    return b;
}

bytes ints(std::initializer_list<int32_t> v)
{
    bytes b;
    for (int32_t x : v)
        put32(b, x);
    return b;
}

// One stored node: level, centre, half sizes (three, or one for old
// versions), radius, children and items.
bytes node(int level, std::vector<float> centre, std::vector<float> sizes, float radius, std::vector<int> children,
           std::vector<int> items)
{
    bytes b = ints({level});
    for (float f : centre)
        b = cat({b, le(f)});
    for (float f : sizes)
        b = cat({b, le(f)});
    // With three half sizes the part before the links is ten words, 40 bytes; with one it is eight
    // words, 32 bytes. Both counts come before either list, so a reader knows the length of the
    // rest in advance.
    b = cat({b, le(radius), ints({(int32_t)children.size(), (int32_t)items.size()})});
    for (int c : children)
        b = cat({b, ints({c})});
    for (int i : items)
        b = cat({b, ints({i})});
    return b;
}

// The node count is passed apart from the node bytes so that a test can make the two disagree. The
// excluded section likewise brings its own count as its first word: ints({2, 7, 8}) is two links,
// 7 and 8.
bytes otre(int version, int levels, int count, const bytes &nodes, const bytes &excl)
{
    return chunk("OTRE", cat({value("VERS", version), value("LEVL", levels), chunk("NODE", cat({ints({count}), nodes})),
                              chunk("EXCL", excl)}));
}

zu_toctree *loadbytes(const bytes &b)
{
    // The octree that comes back belongs to the caller. Tests that expect one wrap the call in
    // keep(), and those that expect null compare it directly.
    return readback(b, [](int h, int size) { return zu_octree_loadchunck(h, size, 0); });
}

// A root with two children: the second holds items 4 and 9, the root item 2.
bytes threenodes(int version = 6481)
{
    return otre(version, 3, 3,
                cat({node(0, {1, 2, 3}, {10, 11, 12}, 20, {1, 2}, {2}), node(1, {-1, -2, -3}, {4, 5, 6}, 8.5f, {}, {}),
                     node(1, {5, 6, 7}, {1, 1, 2}, 2.5f, {}, {4, 9})}),
                ints({2, 7, 8}));
}

TEST_F(OctreeTest, HandMadeChunkLoadsToItsNodes)
{
    zu_toctree *o = keep(loadbytes(threenodes()));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->levels, 3);
    ASSERT_EQ(o->nbnode, 3);
    const toctreenode &r = o->node[0], &b = o->node[2];
    EXPECT_EQ(std::vector<float>(r.centre, r.centre + 3), std::vector<float>({1, 2, 3}));
    EXPECT_EQ(std::vector<float>(r.size, r.size + 3), std::vector<float>({10, 11, 12}));
    EXPECT_EQ(r.radius, 20.0f);
    ASSERT_EQ(r.nbchild, 2);
    EXPECT_EQ(r.child[1].number, 2);
    ASSERT_EQ(r.nbitem, 1);
    EXPECT_EQ(r.item[0].number, 2);
    EXPECT_EQ(b.level, 1);
    ASSERT_EQ(b.nbitem, 2);
    EXPECT_EQ(b.item[1].number, 9);
    EXPECT_EQ(o->node[1].radius, 8.5f);
    ASSERT_EQ(o->nbexclude, 2);
    EXPECT_EQ(o->exclude[0].number, 7);
    EXPECT_EQ(o->exclude[1].number, 8);
    // A chunk stores numbers only, so child and item addresses are still 0 after loading, until
    // zu_octree_updatepointer fills them in.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(o->node[i].flags, 0);
        for (int k = 0; k < o->node[i].nbchild; k++)
            EXPECT_EQ(o->node[i].child[k].pointer.address, 0u);
        for (int k = 0; k < o->node[i].nbitem; k++)
            EXPECT_EQ(o->node[i].item[k].pointer.address, 0u);
    }
    // Nothing is visited before the pointers are repaired.
    tcounter c;
    zu_octree_test(o, countitems, &c);
    EXPECT_EQ(c.calls, 0);

    // Written back, the same bytes.
    EXPECT_EQ(written([&](int h) { zu_octree_savechunck(o, h); }), threenodes());
}

// Before version 6224 a node keeps one half size, used on every axis.
TEST_F(OctreeTest, OldVersionNodesHaveOneHalfSize)
{
    bytes b = otre(6000, 1, 2, cat({node(0, {0, 0, 0}, {7.5f}, 13, {1}, {}), node(1, {1, 1, 1}, {2}, 3.5f, {}, {5})}),
                   ints({0}));
    zu_toctree *o = keep(loadbytes(b));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(std::vector<float>(o->node[0].size, o->node[0].size + 3), std::vector<float>({7.5f, 7.5f, 7.5f}));
    EXPECT_EQ(std::vector<float>(o->node[1].size, o->node[1].size + 3), std::vector<float>({2, 2, 2}));
    EXPECT_EQ(o->node[1].radius, 3.5f);
    EXPECT_EQ(o->node[1].item[0].number, 5);
}

TEST_F(OctreeTest, SaveLoadSaveIsByteIdentical)
{
    titems t = items(randomboxes(500, 13, 6.0f));
    t.excluded = 495;
    zu_toctree *o = build(t);
    ASSERT_NE(o, nullptr);
    bytes first = written([&](int h) { zu_octree_savechunck(o, h); });
    EXPECT_EQ(std::string(first.begin(), first.begin() + 4), "OTRE");
    // The word after the four letters is the chunk's size, counted with its own header, so it
    // equals the number of bytes written.
    EXPECT_EQ(get32(first, 4), (int32_t)first.size());
    zu_toctree *again = keep(loadbytes(first));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(written([&](int h) { zu_octree_savechunck(again, h); }), first);
    ASSERT_EQ(again->nbnode, o->nbnode);
    for (int i = 0; i < o->nbnode; i++) {
        // Compares seven floats in one go: centre, half sizes and radius. This relies on the three
        // lying next to each other in toctreenode in that order.
        EXPECT_EQ(memcmp(again->node[i].centre, o->node[i].centre, 7 * sizeof(float)), 0);
        EXPECT_EQ(again->node[i].level, o->node[i].level);
    }
    // Repaired, the loaded octree walks as the built one.
    zu_octree_updatepointer(again, pointerbox, &t);
    tquery a, b;
    zu_octree_test(o, takeall, &a);
    zu_octree_test(again, takeall, &b);
    // Compared without sorting: the loaded tree must hand over the same items in the same order,
    // excluded ones included.
    EXPECT_EQ(a.found, b.found);

    // Through a file, by the safe path.
    std::string path = zu_test_tempfile(".otr");
    ASSERT_EQ(zu_octree_save(o, path.c_str()), 0);
    zu_toctree *file = keep(zu_octree_load(path.c_str()));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(written([&](int h) { zu_octree_savechunck(file, h); }), first);
    remove(path.c_str());
}

// A null octree is stored as an empty OTRE chunk, which loads as null;
// an old or missing version gives null silently, a missing OTRE in red.
TEST_F(OctreeTest, EmptyOldAndMissingChunks)
{
    bytes empty = written([](int h) { zu_octree_savechunck(nullptr, h); });
    EXPECT_EQ(empty, chunk("OTRE", {}));
    // A marker line: if it is still the last line after the two loads below, neither of them wrote
    // to the console.
    zu_winbox_printconsol("-");
    EXPECT_EQ(loadbytes(empty), nullptr);
    EXPECT_EQ(loadbytes(otre(200, 1, 0, {}, ints({0}))), nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], "-");
    EXPECT_EQ(loadbytes(chunk("OTRF", {})), nullptr);
    int color = 0;
    char text[ZU_WINBOX_CONSOLWIDTH + 1];
    zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 1, text, &color);
    EXPECT_STREQ(text, "zu_octree_loadchunck() error: [OTRE] not found!");
    EXPECT_EQ(color, 0x8000);
    // No chunk may stay open after a failed load, or the next read would start inside it.
    EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
}

// Damaged chunks give null with every chunk closed and nothing kept.
TEST_F(OctreeTest, DamagedChunksFailCleanly)
{
    bytes good = threenodes();
    // Five bytes less than the whole cuts off the last excluded number and one byte of the one
    // before it.
    bytes cut(good.begin(), good.end() - 5);
    bytes longer = good;
    // The stored size of OTRE begins at offset 4. Raising it makes the chunk claim more bytes than
    // the file holds while its contents stay as they were.
    longer[4] += 4;
    // Wraps three nodes in sections that are otherwise good: 3 levels, a count of 3 and no
    // excluded items. Only the nodes given can then be the reason a load fails.
    auto nodes3 = [](bytes a, bytes b, bytes c) { return otre(6481, 3, 3, cat({a, b, c}), ints({0})); };
    bytes leaf = node(1, {0, 0, 0}, {1, 1, 1}, 1, {}, {1});
    struct {
        const char *what;
        bytes file;
    } cases[] = {
        {"file cut short", cut},
        {"OTRE beyond the file", longer},
        {"huge node count", otre(6481, 3, 0x7fffffff, node(0, {0, 0, 0}, {1, 1, 1}, 1, {}, {}), ints({0}))},
        {"negative node count", otre(6481, 3, -1, {}, ints({0}))},
        {"huge child count",
         otre(6481, 3, 1, cat({ints({0}), le(0), le(0), le(0), le(1), le(1), le(1), le(1), ints({0x40000000, 0})}),
              ints({0}))},
        {"huge item count",
         otre(6481, 3, 1, cat({ints({0}), le(0), le(0), le(0), le(1), le(1), le(1), le(1), ints({0, 0x7ffffff0})}),
              ints({0}))},
        {"huge excluded count", otre(6481, 3, 0, {}, ints({0x20000000}))},
        {"child naming itself", nodes3(node(0, {0, 0, 0}, {1, 1, 1}, 1, {0}, {}), leaf, leaf)},
        {"child before its parent",
         nodes3(node(0, {0, 0, 0}, {1, 1, 1}, 1, {1}, {}), node(1, {0, 0, 0}, {1, 1, 1}, 1, {2}, {}), leaf)},
        {"cycle", nodes3(node(0, {0, 0, 0}, {1, 1, 1}, 1, {1}, {}), node(1, {0, 0, 0}, {1, 1, 1}, 1, {2}, {}),
                         node(2, {0, 0, 0}, {1, 1, 1}, 1, {1}, {}))},
        {"child past the nodes", nodes3(node(0, {0, 0, 0}, {1, 1, 1}, 1, {3}, {}), leaf, leaf)},
        {"child not one level down",
         nodes3(node(0, {0, 0, 0}, {1, 1, 1}, 1, {1}, {}), node(2, {0, 0, 0}, {1, 1, 1}, 1, {}, {1}), leaf)},
        {"child of two parents",
         otre(6481, 3, 4,
              cat({node(0, {0, 0, 0}, {1, 1, 1}, 1, {1, 2}, {}), node(1, {0, 0, 0}, {1, 1, 1}, 1, {3}, {}),
                   node(1, {0, 0, 0}, {1, 1, 1}, 1, {3}, {}), node(2, {0, 0, 0}, {1, 1, 1}, 1, {}, {1})}),
              ints({0}))},
        {"same child twice", nodes3(node(0, {0, 0, 0}, {1, 1, 1}, 1, {1, 1}, {}), leaf, leaf)},
        {"root not at level 0", nodes3(node(1, {0, 0, 0}, {1, 1, 1}, 1, {}, {1}), leaf, leaf)},
        {"level beyond the levels",
         otre(6481, 0, 2, cat({node(0, {0, 0, 0}, {1, 1, 1}, 1, {1}, {}), leaf}), ints({0}))},
        {"levels beyond any build", otre(6481, 100000, 1, node(0, {0, 0, 0}, {1, 1, 1}, 1, {}, {1}), ints({0}))},
        {"LEVL missing", chunk("OTRE", cat({value("VERS", 6481), chunk("NODE", ints({0})), chunk("EXCL", ints({0}))}))},
        {"NODE missing", chunk("OTRE", cat({value("VERS", 6481), value("LEVL", 1), chunk("EXCL", ints({0}))}))},
        {"EXCL missing", chunk("OTRE", cat({value("VERS", 6481), value("LEVL", 1), chunk("NODE", ints({0}))}))},
        {"EXCL empty",
         chunk("OTRE", cat({value("VERS", 6481), value("LEVL", 1), chunk("NODE", ints({0})), chunk("EXCL", {})}))},
        {"VERS too short", chunk("OTRE", cat({chunk("VERS", {1, 2}), value("LEVL", 1), chunk("NODE", ints({0})),
                                              chunk("EXCL", ints({0}))}))},
        {"node cut inside", otre(6481, 3, 2, node(0, {0, 0, 0}, {1, 1, 1}, 1, {1}, {}), ints({0}))},
    };
    // The same bytes with a good node section load.
    zu_toctree *fine = keep(loadbytes(nodes3(node(0, {0, 0, 0}, {1, 1, 1}, 1, {1, 2}, {}), leaf, leaf)));
    ASSERT_NE(fine, nullptr);
    // Counted after the good octree is loaded, so that its blocks belong to the figure each
    // damaged load must return to.
    int used = zu_lowmem_getnbusedblock();
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadbytes(c.file), nullptr);
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
        EXPECT_EQ(zu_lowmem_getnbusedblock(), used);
    }
}

// Copy, pruning, release -----------------------------------------------------------

void *marked(int number, void *) { return reinterpret_cast<void *>((uintptr_t)(0x1000 + number)); }

TEST_F(OctreeTest, CopyKeepsTheSourcePointersUntilRepaired)
{
    titems t = items(randomboxes(200, 14, 5.0f));
    t.excluded = 195;
    zu_toctree *o = build(t);
    ASSERT_NE(o, nullptr);
    int released = 0;
    // The release callback is a plain function pointer, so the lambda cannot capture the local
    // count and reaches it through a static pointer instead.
    static int *counter;
    counter = &released;
    zu_octree_setparentclass(o, &t, [](void *) { ++*counter; });
    zu_toctree *c = keep(zu_octree_copy(o));
    ASSERT_NE(c, nullptr);
    // The copy does not take over the owner and its release callback. Otherwise freeing both
    // octrees would release the same owner twice.
    EXPECT_EQ(c->parentclass, 0u);
    EXPECT_EQ(c->levels, o->levels);
    ASSERT_EQ(c->nbnode, o->nbnode);
    EXPECT_NE(c->node.get(), o->node.get());
    // The links are copied as they are, so the copy's child pointers still lead into the source's
    // nodes. The copy needs zu_octree_updatepointer before the source may go.
    EXPECT_EQ(c->node[0].child[0].pointer.get(), o->node[0].child[0].pointer.get());
    EXPECT_EQ(written([&](int h) { zu_octree_savechunck(c, h); }), written([&](int h) { zu_octree_savechunck(o, h); }));
    zu_octree_updatepointer(c, marked, nullptr);
    EXPECT_EQ(c->node[0].child[0].pointer.get(), (void *)&c->node[c->node[0].child[0].number]);
    EXPECT_EQ(c->exclude[0].pointer.get(), marked(195, nullptr));
    zu_octree_updatepointer(c, nullptr, nullptr); // nothing
    EXPECT_EQ(c->exclude[0].pointer.get(), marked(195, nullptr));
    EXPECT_EQ(zu_octree_copy(nullptr), nullptr);

    // Free calls the release callback; deleteall zeroes the record.
    made.erase(std::find(made.begin(), made.end(), o));
    // Its entry has been taken out of the kept list just above, so TearDown does not free it
    // again.
    zu_octree_free(o);
    EXPECT_EQ(released, 1);
    zu_octree_setparentclass(c, &t, [](void *) { ++*counter; });
    // Empties the octree in place without calling the release callback, and the count stays at 1.
    // The record itself remains, so c can stay in the kept list for TearDown to free.
    zu_octree_deleteall(c);
    EXPECT_EQ(released, 1);
    zu_toctree zero;
    memset(&zero, 0, sizeof zero);
    EXPECT_EQ(memcmp(c, &zero, sizeof zero), 0);
    zu_octree_free(nullptr);
    zu_octree_deleteall(nullptr);
}

// Pruning drops the nodes left without children or items, the parents
// they empty too, and renumbers the children.
TEST_F(OctreeTest, OptimizePrunesEmptiedNodes)
{
    // Node 3 has neither children nor items and goes, and with it node 1, whose only child it was.
    // Nodes 0, 2 and 4 stay, because node 4 holds item 6, and become nodes 0, 1 and 2.
    bytes b = otre(6481, 2, 5,
                   cat({node(0, {0, 0, 0}, {9, 9, 9}, 9, {1, 2}, {}), node(1, {1, 0, 0}, {1, 1, 1}, 1, {3}, {}),
                        node(1, {2, 0, 0}, {1, 1, 1}, 1, {4}, {}), node(2, {3, 0, 0}, {1, 1, 1}, 1, {}, {}),
                        node(2, {4, 0, 0}, {1, 1, 1}, 1, {}, {6})}),
                   ints({0}));
    zu_toctree *o = keep(loadbytes(b));
    ASSERT_NE(o, nullptr);
    zu_octree_optimize(o);
    ASSERT_EQ(o->nbnode, 3);
    // Each stored node has its own x centre, so the centres 2 and 4 show which of the old nodes
    // now stand at places 1 and 2.
    EXPECT_EQ(o->node[1].centre[0], 2.0f);
    EXPECT_EQ(o->node[2].centre[0], 4.0f);
    ASSERT_EQ(o->node[0].nbchild, 1);
    EXPECT_EQ(o->node[0].child[0].number, 1);
    EXPECT_EQ(o->node[1].child[0].number, 2);
    // Walked before the pointers are repaired, children go by number.
    zu_octree_updatepointer(o, marked, nullptr);
    tcounter c;
    zu_octree_test(o, countitems, &c);
    ASSERT_EQ(c.calls, 1);
    EXPECT_EQ(c.items[0], marked(6, nullptr));
    // A freshly built octree has nothing to prune.
    titems t = items(randomboxes(300, 15, 5.0f));
    zu_toctree *built = build(t);
    ASSERT_NE(built, nullptr);
    int n = built->nbnode;
    zu_octree_optimize(built);
    EXPECT_EQ(built->nbnode, n);
}

// A built tree edited afterwards: items deleted until nodes empty and are
// pruned with the parents they empty, links inserted and set, excluded
// links added. The edited tree saves as pinned, reloads and copies to the
// same bytes, walks to every link it holds once repaired, and is released
// whether freed or emptied in place.
TEST_F(OctreeTest, BuiltTreesTakeEditsAndPruning)
{
    struct tcase {
        const char *what;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing. Each edit gets the octree and its items as arguments.
        void (*edit)(zu_toctree *o, titems &t);
        uint64_t stored;
    };
    const tcase cases[] = {
        {"deepest nodes emptied and pruned",
         [](zu_toctree *o, titems &) {
             int deepest = 0;
             // The deepest level is read from the nodes, since a tree need not reach the last
             // level it was allowed.
             for (int i = 0; i < o->nbnode; i++)
                 deepest = std::max(deepest, o->node[i].level);
             for (int i = 0; i < o->nbnode; i++)
                 while (o->node[i].level == deepest && zu_octree_nodegetnbinclude(o, i) > 0)
                     zu_octree_nodedeleteinclude(o, i, 0);
             zu_octree_optimize(o);
         },
         0x403a21af1c21835aull},
        {"links inserted, set and deleted at both ends",
         [](zu_toctree *o, titems &t) {
             int last = o->nbnode - 1;
             // An inserted link is zeroed, so it has to be set before it names an item. The last
             // item is linked here a second time, in the root, besides the node the build gave it.
             zu_octree_nodeinsertinclude(o, 0, 0);
             zu_octree_nodesetinclude(o, 0, 0, t.n - 1, &t.box[t.n - 1]);
             // An index equal to the count is still allowed and appends the link behind the last
             // one.
             int end = zu_octree_nodegetnbinclude(o, last);
             zu_octree_nodeinsertinclude(o, last, end);
             zu_octree_nodesetinclude(o, last, end, 3, &t.box[3]);
             zu_octree_nodedeleteinclude(o, last, 0);
             zu_octree_nodedeleteinclude(o, 1, 0);
             zu_octree_insertexclude(o, 0);
             zu_octree_setexclude(o, 0, 5, &t.box[5]);
         },
         0x5d3abf600fc09c35ull},
        {"every item removed, the tree pruned away",
         [](zu_toctree *o, titems &) {
             // Deletes from the last link down, where the first case deletes from the front, so
             // both ends of the deletion are used.
             for (int i = 0; i < o->nbnode; i++)
                 while (zu_octree_nodegetnbinclude(o, i) > 0)
                     zu_octree_nodedeleteinclude(o, i, zu_octree_nodegetnbinclude(o, i) - 1);
             zu_octree_optimize(o);
             EXPECT_EQ(o->nbnode, 0);
         },
         0xfcccd7e59dbffc73ull},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        titems t = items(randomboxes(700, 16, 5.0f));
        zu_toctree *o = build(t);
        ASSERT_NE(o, nullptr);
        c.edit(o, t);
        EXPECT_EQ(storedhash(o), c.stored) << std::hex << "0x" << storedhash(o) << "ull";
        bytes first = written([&](int h) { zu_octree_savechunck(o, h); });
        zu_toctree *again = keep(loadbytes(first));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(written([&](int h) { zu_octree_savechunck(again, h); }), first);
        // Not put in the kept list, because the copy is emptied and then freed by hand a few lines
        // down. That order shows that a record emptied in place can still be released.
        zu_toctree *copy = zu_octree_copy(o);
        EXPECT_EQ(written([&](int h) { zu_octree_savechunck(copy, h); }), first);
        zu_octree_deleteall(copy);
        zu_octree_free(copy);

        // Repaired, the walk reaches every link the tree holds.
        zu_octree_updatepointer(o, pointerbox, &t);
        // A plain list and not a set: an item linked twice must also be visited twice, and
        // comparing the sorted lists checks the number of times too.
        std::vector<const tbox *> held;
        for (int i = 0; i < o->nbnode; i++)
            for (int k = 0; k < o->node[i].nbitem; k++)
                held.push_back(&t.box[o->node[i].item[k].number]);
        for (int k = 0; k < o->nbexclude; k++)
            held.push_back(&t.box[o->exclude[k].number]);
        tquery q;
        EXPECT_EQ(zu_octree_test(o, takeall, &q), 0);
        std::sort(held.begin(), held.end());
        std::sort(q.found.begin(), q.found.end());
        EXPECT_EQ(q.found, held);
    }
}

// Accessors -------------------------------------------------------------------------

TEST_F(OctreeTest, AccessorsAnswerZeroOrLeaveOutputsForBadIndices)
{
    zu_toctree *o = keep(loadbytes(threenodes()));
    ASSERT_NE(o, nullptr);
    float x = 5, y = 5, z = 5;
    zu_octree_nodegetpos(o, 2, &x, &y, &z);
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({5, 6, 7}));
    // The tree has nodes 0 to 2, so -1 and 3 are the nearest indices on either side. A bad index
    // leaves the position outputs at 9, while the size outputs are overwritten with 0.
    for (int bad : {-1, 3}) {
        x = y = z = 9;
        zu_octree_nodegetpos(o, bad, &x, &y, &z);
        EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({9, 9, 9}));
        zu_octree_nodegetsize(o, bad, &x, &y, &z);
        EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({0, 0, 0}));
        EXPECT_EQ(zu_octree_nodegetsphere(o, bad), 0.0f);
        EXPECT_EQ(zu_octree_nodegetlevel(o, bad), 0);
        EXPECT_EQ(zu_octree_nodegetnbinclude(o, bad), 0);
        zu_octree_nodeinsertinclude(o, bad, 0);
        zu_octree_nodedeleteinclude(o, bad, 0);
    }
    zu_octree_nodegetsize(o, 1, &x, &y, &z);
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({4, 5, 6}));
    EXPECT_EQ(zu_octree_nodegetsphere(o, 2), 2.5f);
    EXPECT_EQ(zu_octree_nodegetlevel(o, 2), 1);
    EXPECT_EQ(zu_octree_getnblevel(nullptr), 0);
    EXPECT_EQ(zu_octree_getnbnode(nullptr), 0);
    EXPECT_EQ(zu_octree_getnbexclude(nullptr), 0);

    int number = -5;
    // Points at the number itself, a value no link holds, so an accessor that writes in spite of a
    // bad index would be noticed.
    void *pointer = &number;
    zu_octree_getexclude(o, 2, &number, &pointer);
    zu_octree_nodegetinclude(o, 2, 2, &number, &pointer);
    zu_octree_nodegetinclude(o, 3, 0, &number, &pointer);
    EXPECT_EQ(number, -5);
    EXPECT_EQ(pointer, (void *)&number);
    zu_octree_nodegetinclude(o, 2, 1, &number, &pointer);
    EXPECT_EQ(number, 9);
    // The octree was loaded and never repaired, so item 9 has its number but no address yet.
    EXPECT_EQ(pointer, nullptr);

    // Links inserted zeroed, set and deleted; child pointers repaired.
    zu_octree_nodeinsertinclude(o, 2, 1);
    ASSERT_EQ(zu_octree_nodegetnbinclude(o, 2), 3);
    // The insertion brings the root's link to node 2 up to date, although the tree came from a
    // chunk with empty pointers. Item pointers are not found this way, as they need the owner's
    // callback.
    EXPECT_EQ(o->node[0].child[1].pointer.get(), (void *)&o->node[2]);
    zu_octree_nodegetinclude(o, 2, 1, &number, &pointer);
    EXPECT_EQ(number, 0);
    zu_octree_nodesetinclude(o, 2, 1, 44, &x);
    zu_octree_nodegetinclude(o, 2, 1, &number, &pointer);
    EXPECT_EQ(number, 44);
    EXPECT_EQ(pointer, (void *)&x);
    // The items went from 4, 9 to 4, 0, 9 by the insertion and to 4, 44, 9 by the set. Deleting
    // the first leaves 44, 9.
    zu_octree_nodedeleteinclude(o, 2, 0);
    EXPECT_EQ(o->node[2].item[0].number, 44);
    zu_octree_nodeinsertinclude(o, 2, 9); // outside: nothing
    EXPECT_EQ(zu_octree_nodegetnbinclude(o, 2), 2);

    // The excluded numbers go from 7, 8 to 3, 7, 8. Deleting index 1 takes out the 7, and index 7
    // lies outside and changes nothing, which leaves 3, 8.
    zu_octree_insertexclude(o, 0);
    zu_octree_setexclude(o, 0, 3, &y);
    zu_octree_setexclude(o, 5, 3, &y); // outside: nothing
    ASSERT_EQ(zu_octree_getnbexclude(o), 3);
    zu_octree_getexclude(o, 0, &number, &pointer);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(pointer, (void *)&y);
    zu_octree_deleteexclude(o, 1);
    zu_octree_deleteexclude(o, 7);
    EXPECT_EQ(zu_octree_getnbexclude(o), 2);
    EXPECT_EQ(o->exclude[1].number, 8);
}

// Scripts -----------------------------------------------------------------------
// A class compiled by the engine's compiler builds and walks an octree with
// native callbacks of the registry; the binding fills the parameter slots.

titems *scriptitems;
// Kept outside the fixture because the native callbacks take no arguments and cannot reach the
// test object.
std::vector<void *> scriptfound;
int scriptinserts;

// Reads its parameters from numbered slots in the order insertbox takes them: 0 to 2 the centre, 3
// to 6 the outputs, 7 the item number, 9 the mode. Slot 8 is the user value, which the script
// gives as 0, so scriptitems stands in for it.
int32_t insertnative(void)
{
    scriptinserts++;
    auto f = [](int i) { return static_cast<float *>(zu_plugin_callbackgetvoidparameter(i)); };
    void *p = insertbox(zu_plugin_callbackgetfloatparameter(0), zu_plugin_callbackgetfloatparameter(1),
                        zu_plugin_callbackgetfloatparameter(2), f(3), f(4), f(5), f(6),
                        static_cast<int *>(zu_plugin_callbackgetvoidparameter(7)), scriptitems,
                        zu_plugin_callbackgetintparameter(9));
    // The script side passes addresses as 32-bit integers. That works because the boxes lie in
    // engine memory, where addresses fit into 32 bits.
    return (int32_t)zu_addr32(p);
}

// Takes every node; collects the items.
int32_t visitnative(void)
{
    // Slots 0 to 6 hold the node's geometry, so the item is the eighth parameter.
    void *item = zu_plugin_callbackgetvoidparameter(7);
    if (item == nullptr) return 1;
    scriptfound.push_back(item);
    return 0;
}

int32_t pointernative(void)
{
    return (int32_t)zu_addr32(pointerbox(zu_plugin_callbackgetintparameter(0), scriptitems));
}

class OctreeScriptTest : public ZuWithWexTools<OctreeTest> {
  protected:
    void SetUp() override
    {
        // The base fixture is set up first, before anything is put into the engine's registry. The
        // names inserted below are the ones the script looks up.
        ZuWithWexTools::SetUp();
        zu_plugin_callbackinsert("test_octreeinsert", reinterpret_cast<zu_tpluginfunction>(insertnative));
        zu_plugin_callbackinsert("test_octreevisit", reinterpret_cast<zu_tpluginfunction>(visitnative));
        zu_plugin_callbackinsert("test_octreepointer", reinterpret_cast<zu_tpluginfunction>(pointernative));
        // These globals outlive a test, so what an earlier one collected has to be cleared.
        scriptfound.clear();
        scriptinserts = 0;
    }
    // The class of the lines, compiled from a file and run from its start;
    // the int it ends with.
    int32_t result = -99;
    void run(const std::vector<std::string> &lines) { result = zu_testrunwexfile(lines); }
};

TEST_F(OctreeScriptTest, ScriptBuildsAndWalksWithRegistryCallbacks)
{
    titems t = items(randomboxes(200, 16, 5.0f));
    scriptitems = &t;
    // Built from the same items by a direct call, as the measure for the script's tree: node count
    // and the centre of node 1 must agree.
    zu_toctree *native = build(t);
    ASSERT_NE(native, nullptr);
    // The script keeps callbacks and the octree as long values. Its second nodegetpos names a node
    // that does not exist, so y must still hold the centre of node 1 from the first call and not
    // the 2.5 it began with.
    run({"dim insert,long",
         "dim visit,long",
         "dim repair,long",
         "dim tree,long",
         "dim n,int",
         "dim x,float",
         "dim y,float",
         "dim z,float",
         "x = 1.5",
         "y = 2.5",
         "z = 3.5",
         "insert = zu_plugin_callbackgetnamedfunction(\"string::test_octreeinsert\")",
         "visit = zu_plugin_callbackgetnamedfunction(\"string::test_octreevisit\")",
         "repair = zu_plugin_callbackgetnamedfunction(\"string::test_octreepointer\")",
         "tree = zu_octree_new(0.0, 0.0, 0.0, 100.0, 100.0, 100.0, 1.0, insert, 0)",
         "zu_octree_updatepointer tree, repair, 0",
         "zu_octree_test tree, visit, 0",
         "zu_octree_nodegetpos tree, 1, x, y, z",
         "zu_wextools_printfloat \"string::x\", x",
         "zu_octree_nodegetpos tree, 100000, x, y, z",
         "zu_wextools_printfloat \"string::y\", y",
         "n = zu_octree_getnbnode(tree)",
         "zu_wextools_printint \"string::n\", n",
         "zu_octree_free tree",
         "end n"});
    EXPECT_GT(scriptinserts, 0);
    EXPECT_EQ(result, native->nbnode);
    std::sort(scriptfound.begin(), scriptfound.end());
    // The boxes lie one after another in memory, so the sorted addresses must match items 0 to n -
    // 1 one by one. This also rules out an item visited twice.
    ASSERT_EQ(scriptfound.size(), (size_t)t.n);
    for (int i = 0; i < t.n; i++)
        EXPECT_EQ(scriptfound[(size_t)i], (void *)&t.box[i]);
    // The out-arguments came back: the node's centre, then the y left alone.
    std::vector<std::string> printed = zu_test_consollines(3);
    // The script printed x, y and n, in that order. The line of n is dropped, and the other two
    // are compared with the same prints made from the native tree, so the number format need not
    // be known here.
    printed.pop_back();
    zu_wextools_printfloat("x", native->node[1].centre[0]);
    zu_wextools_printfloat("y", native->node[1].centre[1]);
    EXPECT_EQ(printed, zu_test_consollines(2));
}

// A callback that is no registry entry is refused and nothing is called; a
// null octree is reported.
TEST_F(OctreeScriptTest, AddressesOutsideTheRegistryAreRefused)
{
    titems t = items(randomboxes(20, 17, 5.0f));
    scriptitems = &t;
    zu_winbox_printconsol("-");
    // 4660 is a bare number that was never entered as a callback. The refused build leaves tree
    // null, so the next call, which counts its nodes, makes the second report, and the script ends
    // with 0.
    run({"dim bad,long", "dim tree,long", "dim n,int", "bad = 4660",
         "tree = zu_octree_new(0.0, 0.0, 0.0, 100.0, 100.0, 100.0, 1.0, bad, 0)", "n = zu_octree_getnbnode(tree)",
         "end n"});
    EXPECT_EQ(scriptinserts, 0);
    EXPECT_EQ(result, 0);
    std::vector<std::string> lines = zu_test_consollines(11);
    EXPECT_EQ(lines[0], "-");
    EXPECT_EQ(lines[1], "Wex execution error detected:");
    EXPECT_EQ(lines[4], "  Error C file:\"sources/zu_octree\"");
    EXPECT_EQ(lines[6], "Wex execution error detected:");
}

} // namespace
