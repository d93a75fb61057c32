// Velkoran Zu octrees: the record, the build, the OTRE chunk, copy,
// pruning, pointer repair, the walk and the accessors.
#include "zu_octree.h"

#include "zu_array.h"
#include "zu_driver.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#define ZU_OCTREE_RED 0x8000
// Below this version a stored node keeps one half size for all three axes.
#define ZU_OCTREE_THREESIZES 6224
#define ZU_OCTREE_OLDEST 256

namespace {

float length3(float x, float y, float z) { return zu_driver_sqrt(x * x + y * y + z * z); }

// Cells of a link or node array of a stored record, zeroed; none for 0.
template <typename T> T *makecells(int32_t &n, zu_p32<T> &p, int count)
{
    void *block = nullptr;
    zu_array_createdebug(&n, &block, (int)sizeof(T), count, __FILE__, __LINE__);
    p.address = zu_addr32(block);
    return static_cast<T *>(block);
}

template <typename T> void copycells(int32_t &n, zu_p32<T> &p, int count, const zu_p32<T> &from)
{
    T *cells = makecells(n, p, count);
    if (cells != nullptr) memcpy(cells, from.get(), sizeof(T) * (size_t)count);
}

// A built tree keeps its nodes and all their links in one block: the
// nodes, then each node's children and items in node order. A link list
// inside that block is no block of its own: it goes with the node array,
// and is moved to a block of its own before it changes size.
struct tshared {
    uintptr_t lo = 0, hi = 0;
    bool holds(const void *p) const { return (uintptr_t)p >= lo && (uintptr_t)p < hi; }
};

tshared sharedof(const zu_toctree *o)
{
    tshared s;
    const void *block = o->node.get();
    if (block != nullptr) s.lo = (uintptr_t)block, s.hi = s.lo + (uintptr_t)zu_mem_getsize(block);
    return s;
}

template <typename T> void freelinks(int32_t &n, zu_p32<T> &p, const tshared &s)
{
    if (s.holds(p.get()))
        n = 0, p.address = 0;
    else
        zu_array_freep32(n, p);
}

// A list of the node block moved to a block of its own.
template <typename T> void ownlinks(int32_t &n, zu_p32<T> &p, const tshared &s)
{
    if (!s.holds(p.get())) return;
    const zu_p32<T> from = p;
    if (n > 0)
        copycells(n, p, n, from);
    else
        n = 0, p.address = 0;
}

void freenode(toctreenode &node, const tshared &s)
{
    freelinks(node.nbchild, node.child, s);
    freelinks(node.nbitem, node.item, s);
}

void freearrays(zu_toctree *o)
{
    const tshared s = sharedof(o);
    for (int i = 0; i < o->nbnode; i++)
        freenode(o->node[i], s);
    zu_array_freep32(o->nbnode, o->node);
    zu_array_freep32(o->nbexclude, o->exclude);
}

toctreenode *nodeat(zu_toctree *o, int node)
{
    if (o == nullptr || node < 0 || node >= o->nbnode) return nullptr;
    return &o->node[node];
}

void childpointers(zu_toctree *o)
{
    for (int i = 0; i < o->nbnode; i++) {
        toctreenode &n = o->node[i];
        for (int k = 0; k < n.nbchild; k++) {
            toctreelink &l = n.child[k];
            l.pointer.address = l.number >= 0 && l.number < o->nbnode ? zu_addr32(&o->node[l.number]) : 0;
        }
    }
}

// The build works on nodes of its own and hands them to the record once
// they are final. Its working arrays come from the engine's memory, whose
// heap pages stay from one build to the next: arrays of the C library came
// and went with the pages under them, and a build of twenty thousand items
// paid more for the faults of fresh pages than for its own work. An item
// is named by its slot, its place among the root's items; a node holds a
// run of slots in one list shared by all nodes, and its children follow
// each other in the node array.

// Cells of plain data in one block of the engine's memory, aligned for the
// vector types, moved by copying when the block grows.
template <typename T> struct tcells {
    T *cell = nullptr;
    size_t count = 0, room = 0;
    void *block = nullptr;

    tcells() = default;
    tcells(const tcells &) = delete;
    tcells &operator=(const tcells &) = delete;
    ~tcells() { zu_mem_dealloc(block); }

    void reserve(size_t n)
    {
        if (n <= room) return;
        size_t r = std::max(n, room * 2);
        // A block the memory manager cannot give is asked for all the same
        // (as a negative size), so that it fails as any allocation would.
        // Blocks stay above the small-block sizes: a build's scratch would
        // otherwise grow the small-block pools, which keep what they took.
        size_t bytes = std::max(r * sizeof(T) + 15, (size_t)1024);
        void *b = zu_mem_alloc(bytes > (size_t)INT32_MAX ? -1 : (int)bytes);
        T *c = reinterpret_cast<T *>((reinterpret_cast<uintptr_t>(b) + 15) & ~(uintptr_t)15);
        if (count > 0) memcpy(c, cell, count * sizeof(T));
        zu_mem_dealloc(block);
        block = b, cell = c, room = r;
    }
    void resize(size_t n)
    {
        reserve(n);
        count = n;
    }
    void assign(size_t n, const T &v)
    {
        resize(n);
        std::fill(cell, cell + n, v);
    }
    void push_back(const T &v)
    {
        if (count == room) reserve(count + 1);
        cell[count++] = v;
    }
    void swap(tcells &other)
    {
        std::swap(cell, other.cell);
        std::swap(count, other.count);
        std::swap(room, other.room);
        std::swap(block, other.block);
    }
    T &operator[](size_t i) { return cell[i]; }
    const T &operator[](size_t i) const { return cell[i]; }
    T &back() { return cell[count - 1]; }
    T *data() { return cell; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    void clear() { count = 0; }
};

// Four floats, three axes and a spare lane, taken by the compiler's
// vector operations.
typedef float tfloat4 __attribute__((vector_size(16)));
typedef int32_t tint4 __attribute__((vector_size(16)));

// An item's centre and half extents, asked once: they depend on the item
// alone, and the shrinking steps want them for every node that holds it.
// Kept as the box they bound: centre - extent and centre + extent.
struct titembox {
    tfloat4 lo, hi;
};
// Whether an item's box was asked for, and whether a bound of it is not a
// number, a byte per item beside the boxes.
#define ZU_OCTREE_BOXKNOWN 1
#define ZU_OCTREE_BOXODD 2

// A node's place: level, centre, half sizes and sphere.
struct tshape {
    int level = 0;
    float c[3] = {0, 0, 0}, h[3] = {0, 0, 0}, r = 0;
};

struct tsnode : tshape {
    int32_t firstitem = 0, nbitem = 0;   // its run in the list of slots
    int32_t firstchild = 0, nbchild = 0; // its children, one after the other
};

// A child's box becomes the union of its items' boxes plus 0.5.
// The union of item boxes, taken in the child's order (the first one
// taken as it is, a bound that is not a number included).
struct tbounds {
    tfloat4 lo = {0, 0, 0, 0}, hi = {0, 0, 0, 0};
    bool any = false;
    bool odd = false; // a bound taken was not a number

    // A lower bound replaces the one kept when it is below it, an upper
    // one when above: a bound that is not a number replaces nothing.
    void take(const titembox &x, bool xodd)
    {
        odd |= xodd;
        if (any) {
            lo = x.lo < lo ? x.lo : lo;
            hi = x.hi > hi ? x.hi : hi;
        } else {
            lo = x.lo;
            hi = x.hi;
            any = true;
        }
    }
    // Another union taken as a whole: the same as taking its boxes one by
    // one when none of them had a bound that is not a number.
    void merge(const tbounds &x)
    {
        if (!x.any) return;
        take(titembox{x.lo, x.hi}, x.odd);
    }
    void apply(tshape &n) const
    {
        for (int a = 0; a < 3; a++) {
            n.c[a] = (lo[a] + hi[a]) / 2;
            n.h[a] = (hi[a] - lo[a]) / 2 + 0.5f;
        }
        n.r = length3(n.h[0], n.h[1], n.h[2]);
    }
};

struct tbuild {
    toctreeinsertfn insert;
    void *user;
    tcells<tsnode> nodes;
    tcells<int32_t> list; // the nodes' runs of slots
    // By slot: the item's number and address, its box and what is known
    // of it, and the last node + 1 that marked it.
    tcells<int32_t> number;
    tcells<void *> pointer;
    tcells<titembox> boxes;
    tcells<uint8_t> boxstate;
    tcells<int32_t> stamp;
    toctreefitfn fit; // null: items judged through insert
    tcells<int32_t> numbers;
    tcells<uint32_t> fitting; // per item, a bit per box
    std::vector<int> alive;   // children holding one item
    // The owner's judge: each candidate's child (-1 none) in the node
    // being subdivided, and the check's answers.
    int childof[24];
    int nbcandidate = 0;
    tcells<uint32_t> checked;
    tbounds kept[24]; // each candidate's items' bounds as kept

    int32_t *items(const tsnode &n) { return list.cell + n.firstitem; }
};

// The unions of item boxes per candidate, item after item, each item
// taken by the candidates of its mask. Neighbouring items mostly fall in
// the same candidates: a run of items of one mask is gathered first and
// handed to its candidates once. Minimum and maximum do not depend on how
// the boxes are grouped, but a bound that is not a number is kept only
// when taken first: such an item is handed over alone, in its place.
struct tunions {
    tbounds *to;
    tbounds run;
    uint32_t runmask = 0;

    explicit tunions(tbounds *bounds) : to(bounds) {}
    void flush()
    {
        for (uint32_t m = runmask; m != 0; m &= m - 1)
            to[__builtin_ctz(m)].merge(run);
        run = tbounds();
        runmask = 0;
    }
    void take(uint32_t m, const titembox &x, bool odd)
    {
        if (odd) {
            flush();
            for (; m != 0; m &= m - 1)
                to[__builtin_ctz(m)].take(x, true);
            return;
        }
        if (m != runmask) flush(), runmask = m;
        run.take(x, false);
    }
};

// Which of the node's items fit which of the boxes, into b.fitting (item
// by item, one bit per box).
void judgeall(tbuild &b, const float *c, const float *h, int nbbox, const int32_t *slots, int n)
{
    b.numbers.resize((size_t)n);
    for (int i = 0; i < n; i++)
        b.numbers[(size_t)i] = b.number[(size_t)slots[i]];
    b.fitting.assign((size_t)n, 0);
    if (n > 0) b.fit(c, h, nbbox, b.numbers.data(), n, b.fitting.data(), b.user);
}

// The callback in mode 0 over a box: the answer, with box, radius and id
// as it left them. The values live on this stack frame, which is what the
// callback is handed.
void *find(tbuild &b, const float c[3], float box[3], float *radius, int *id)
{
    float sx = box[0], sy = box[1], sz = box[2], r = *radius;
    int k = *id;
    void *p = b.insert(c[0], c[1], c[2], &sx, &sy, &sz, &r, &k, b.user, zu_octree_callbackparamnode);
    box[0] = sx, box[1] = sy, box[2] = sz;
    *radius = r;
    *id = k;
    return p;
}

// Item id's centre (mode 1) or half extents (mode 2), asked over the node.
void describe(tbuild &b, const tshape &n, int id, int mode, float out[3])
{
    float sx = n.h[0], sy = n.h[1], sz = n.h[2], r = n.r;
    int k = id;
    b.insert(n.c[0], n.c[1], n.c[2], &sx, &sy, &sz, &r, &k, b.user, mode);
    out[0] = sx, out[1] = sy, out[2] = sz;
}

// Whether item id fits the node's box, and the radius the callback gave;
// reach is the length of the node's half extents, asked once per node.
void *fits(tbuild &b, const tshape &n, float reach, int id, float *radius)
{
    float box[3] = {n.h[0], n.h[1], n.h[2]};
    *radius = reach;
    int k = id;
    void *p = find(b, n.c, box, radius, &k);
    return k == id ? p : nullptr;
}

void rootfill(tbuild &b)
{
    tsnode &root = b.nodes[0];
    float d = length3(root.h[0], root.h[1], root.h[2]);
    float largest[3] = {0.0f, 0.0f, 0.0f};
    int id = 0;
    for (;;) {
        float box[3] = {root.h[0], root.h[1], root.h[2]};
        float r = d;
        int k = id;
        void *p = find(b, root.c, box, &r, &k);
        // An answer before the item asked for would make the fill go round
        // for ever.
        if (p == nullptr || k < id) break;
        b.list.push_back((int32_t)b.number.size());
        b.number.push_back(k);
        b.pointer.push_back(p);
        if (r > root.r) root.r = r < d ? r : d;
        for (int a = 0; a < 3; a++)
            if (box[a] > largest[a]) largest[a] = box[a];
        if (k == INT32_MAX) break;
        id = k + 1;
    }
    for (int a = 0; a < 3; a++)
        if (root.h[a] > largest[a]) root.h[a] = largest[a];
    root.firstitem = 0;
    root.nbitem = (int32_t)b.list.size();
    b.boxes.resize(b.number.size());
    b.boxstate.assign(b.number.size(), 0);
    b.stamp.assign(b.number.size(), 0);
}

const titembox &itembox(tbuild &b, const tshape &n, int32_t slot)
{
    titembox &x = b.boxes[(size_t)slot];
    uint8_t &state = b.boxstate[(size_t)slot];
    if ((state & ZU_OCTREE_BOXKNOWN) == 0) {
        float c[3], e[3];
        int id = b.number[(size_t)slot];
        describe(b, n, id, zu_octree_callbackparamposition, c);
        describe(b, n, id, zu_octree_callbackparamsize, e);
        x.lo = tfloat4{c[0] - e[0], c[1] - e[1], c[2] - e[2], 0.0f};
        x.hi = tfloat4{c[0] + e[0], c[1] + e[1], c[2] + e[2], 0.0f};
        tint4 bad = (x.lo != x.lo) | (x.hi != x.hi);
        state = ZU_OCTREE_BOXKNOWN | ((bad[0] | bad[1] | bad[2]) != 0 ? ZU_OCTREE_BOXODD : 0);
    }
    return x;
}

bool oddbox(const tbuild &b, int32_t slot) { return (b.boxstate[(size_t)slot] & ZU_OCTREE_BOXODD) != 0; }

// The 24 candidate boxes of a node: octants, the centred box, the six
// face-centred boxes, then slabs across x, y and z.
int candidates(const tshape &n, float centre[24][3], float half[24][3])
{
    float x = n.c[0], y = n.c[1], z = n.c[2], a = n.h[0], b = n.h[1], c = n.h[2];
    float ha = a / 2, hb = b / 2, hc = c / 2;
    int k = 0;
    auto put = [&](float cx, float cy, float cz, float sx, float sy, float sz) {
        centre[k][0] = cx, centre[k][1] = cy, centre[k][2] = cz;
        half[k][0] = sx, half[k][1] = sy, half[k][2] = sz;
        k++;
    };
    for (int i = 0; i < 8; i++)
        put(i & 4 ? x + ha : x - ha, i & 2 ? y + hb : y - hb, i & 1 ? z + hc : z - hc, ha, hb, hc);
    put(x, y, z, ha, hb, hc);
    put(x + ha, y, z, ha, hb, hc);
    put(x - ha, y, z, ha, hb, hc);
    put(x, y + hb, z, ha, hb, hc);
    put(x, y - hb, z, ha, hb, hc);
    put(x, y, z + hc, ha, hb, hc);
    put(x, y, z - hc, ha, hb, hc);
    put(x - ha, y, z, ha, b, c);
    put(x, y, z, ha, b, c);
    put(x + ha, y, z, ha, b, c);
    put(x, y - hb, z, a, hb, c);
    put(x, y, z, a, hb, c);
    put(x, y + hb, z, a, hb, c);
    put(x, y, z - hc, a, b, hc);
    put(x, y, z, a, b, hc);
    put(x, y, z + hc, a, b, hc);
    return k;
}

void shrink(tbuild &b, int child)
{
    tsnode n = b.nodes[(size_t)child];
    if (n.nbitem == 0) return;
    tbounds bounds;
    for (int i = 0; i < n.nbitem; i++) {
        int32_t slot = b.items(n)[i];
        const titembox &x = itembox(b, n, slot);
        bounds.take(x, oddbox(b, slot));
    }
    bounds.apply(b.nodes[(size_t)child]);
}

// The radius the callback gives for item id in child n's box.
float itemradius(tbuild &b, const tshape &n, int id)
{
    float box[3] = {n.h[0], n.h[1], n.h[2]};
    float r = n.r;
    int k = id;
    find(b, n.c, box, &r, &k);
    return r;
}

// For each item held by two children or more, in item order, the
// children that hold it, in child order: a flat list of (item, child).
std::vector<std::pair<int, int>> holders(tbuild &b, int node, int first, int last)
{
    std::vector<std::pair<int, int>> held; // (item, child)
    // The node's items in increasing order, each child's taken in the
    // node's order: the pairs come out sorted by counting, without a sort.
    const tsnode &parent = b.nodes[(size_t)node];
    const int32_t *items = b.items(parent);
    size_t nbitem = (size_t)parent.nbitem;
    auto numberof = [&](int32_t slot) { return b.number[(size_t)slot]; };
    bool increasing = true;
    for (size_t i = 1; i < nbitem && increasing; i++)
        increasing = numberof(items[i - 1]) < numberof(items[i]);
    if (increasing) {
        std::vector<int> count(nbitem + 1, 0);
        std::vector<int> at; // per child item: its place among the node's
        bool subset = true;
        for (int c = first; c < last && subset; c++) {
            size_t p = 0;
            const tsnode &child = b.nodes[(size_t)c];
            for (int q = 0; q < child.nbitem; q++) {
                int number = numberof(b.items(child)[q]);
                while (p < nbitem && numberof(items[p]) < number)
                    p++;
                if (p == nbitem || numberof(items[p]) != number) {
                    subset = false;
                    break;
                }
                at.push_back((int)p);
                count[p + 1]++;
                p++;
            }
        }
        if (subset) {
            for (size_t i = 1; i < count.size(); i++)
                count[i] += count[i - 1];
            held.resize(at.size());
            size_t k = 0;
            for (int c = first; c < last; c++) {
                const tsnode &child = b.nodes[(size_t)c];
                for (int q = 0; q < child.nbitem; q++) {
                    held[(size_t)count[(size_t)at[k]]++] = {numberof(b.items(child)[q]), c};
                    k++;
                }
            }
            return held;
        }
        held.clear();
    }
    for (int c = first; c < last; c++) {
        const tsnode &child = b.nodes[(size_t)c];
        for (int q = 0; q < child.nbitem; q++)
            held.push_back({numberof(b.items(child)[q]), c});
    }
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    return held;
}

// An item held by several children stays in the one of the smallest
// sphere. The pair scan restarts whenever the earlier child gives an item
// up; as every decision concerns one item only and gives the same answer
// when asked again, the scan is run item by item over the children that
// hold it, which ends as the whole restarting scan does.
// Children are named by number, their places given by shape(number),
// and first is the first child's number.
template <typename S, typename G>
void settle(tbuild &b, S shape, int id, std::vector<int> &alive, int first, G giveup)
{
    if (alive.size() < 2) return;
    // With one smallest sphere, every pair the scan judges gives the
    // larger sphere's child up and the smallest is never given up: it
    // alone keeps the item. Equal spheres, or one that is not a number,
    // need the scan.
    int best = alive[0];
    for (size_t x = 1; x < alive.size(); x++)
        if (shape(alive[x]).r < shape(best).r) best = alive[x];
    bool unique = true;
    for (size_t x = 0; x < alive.size() && unique; x++)
        unique = alive[x] == best || shape(alive[x]).r > shape(best).r;
    if (unique) {
        for (int c : alive)
            if (c != best) giveup(c);
        return;
    }
    // Of children i < j, the one of the larger sphere gives the item up.
    // On equal spheres the later child keeps it unless the item's own
    // radius in its box exceeds its sphere. Near the origin the item's
    // radius is below its child's by the half-unit margin; far away that
    // margin rounds off and the two can be equal (or not numbers): the
    // later child keeps it all the same, as an item held by two nodes would
    // be visited twice by every walk. The item's radius depends on the
    // later child alone: each child's is asked once.
    float reach[24];
    uint32_t asked = 0;
    for (bool again = true; again;) {
        again = false;
        for (size_t x = 0; x < alive.size() && !again; x++)
            for (size_t y = x + 1; y < alive.size(); y++) {
                int i = alive[x], j = alive[y];
                float ri = shape(i).r, rj = shape(j).r;
                int d = ri > rj ? 1 : ri < rj ? 2 : 0;
                if (d == 0) {
                    int at = j - first;
                    if ((asked & (1u << at)) == 0) {
                        reach[at] = itemradius(b, shape(j), id);
                        asked |= 1u << at;
                    }
                    d = rj < reach[at] ? 2 : 1;
                }
                if (d == 1) {
                    giveup(i);
                    alive.erase(alive.begin() + (ptrdiff_t)x);
                    again = true;
                    break;
                }
                if (d == 2) {
                    giveup(j);
                    alive.erase(alive.begin() + (ptrdiff_t)y);
                    y--;
                }
            }
    }
}

void deduplicate(tbuild &b, int first, int last, const std::vector<std::pair<int, int>> &held)
{
    // Per child, the items it gives up, in increasing order as the items
    // come.
    std::vector<std::vector<int>> drop((size_t)(last - first));
    std::vector<int> alive;
    for (size_t g = 0; g < held.size();) {
        size_t e = g;
        alive.clear();
        while (e < held.size() && held[e].first == held[g].first)
            alive.push_back(held[e++].second);
        int id = held[g].first;
        g = e;
        settle(
            b, [&](int c) -> const tshape & { return b.nodes[(size_t)c]; }, id, alive, first,
            [&](int c) { drop[(size_t)(c - first)].push_back(id); });
    }
    for (int c = first; c < last; c++) {
        std::vector<int> &gone = drop[(size_t)(c - first)];
        if (gone.empty()) continue;
        // Items come in increasing order only when the node's did.
        if (!std::is_sorted(gone.begin(), gone.end())) std::sort(gone.begin(), gone.end());
        tsnode &child = b.nodes[(size_t)c];
        int32_t *items = b.items(child), *end = items + child.nbitem;
        auto numberof = [&](int32_t slot) { return b.number[(size_t)slot]; };
        bool increasing =
            std::is_sorted(items, end, [&](int32_t x, int32_t y) { return numberof(x) < numberof(y); });
        size_t at = 0;
        end = std::remove_if(items, end, [&](int32_t slot) {
            int number = numberof(slot);
            if (!increasing) return std::binary_search(gone.begin(), gone.end(), number);
            // Both in increasing order: one walk.
            while (at < gone.size() && gone[at] < number)
                at++;
            return at < gone.size() && gone[at] == number;
        });
        child.nbitem = (int32_t)(end - items);
    }
}

// The node's items that fit the child's box, in the node's order, as the
// child's run at the end of the list. An answer names the first item from
// the one asked on that fits, so the node's items before it fit not and
// are passed over unasked; no answer ends the search.
void distribute(tbuild &b, int node, tsnode &n)
{
    int nbitem = b.nodes[(size_t)node].nbitem;
    b.list.reserve(b.list.size() + (size_t)nbitem);
    const int32_t *items = b.items(b.nodes[(size_t)node]);
    n.firstitem = (int32_t)b.list.size();
    n.nbitem = 0;
    float reach = length3(n.h[0], n.h[1], n.h[2]);
    for (int i = 0; i < nbitem;) {
        int number = b.number[(size_t)items[i]];
        float box[3] = {n.h[0], n.h[1], n.h[2]}, r = reach;
        int k = number;
        void *p = find(b, n.c, box, &r, &k);
        if (p == nullptr) break;
        if (k == number) b.list.push_back(items[i]), n.nbitem++;
        i++;
        // Node items come in increasing order (the root's are asked so).
        while (k > number && i < nbitem && b.number[(size_t)items[i]] < k)
            i++;
    }
}

// Which of the children that hold an item (bits of mask, children
// first + childof[bit]) keep it, when one of them has the smallest sphere:
// every pair the duplicate scan judges then gives the larger sphere's
// child up, and that one alone keeps it. 0 when spheres tie or one is not
// a number: then the scan itself decides.
uint32_t smallestsphere(const tshape *shape, uint32_t mask)
{
    int best = __builtin_ctz(mask);
    float rbest = shape[best].r;
    for (uint32_t m = mask & (mask - 1); m != 0; m &= m - 1) {
        float r = shape[__builtin_ctz(m)].r;
        if (r < rbest) best = __builtin_ctz(m), rbest = r;
    }
    for (uint32_t m = mask; m != 0; m &= m - 1) {
        int bit = __builtin_ctz(m);
        if (bit != best && !(shape[bit].r > rbest)) return 0;
    }
    return 1u << best;
}

// A child hardly smaller than its node leaves its items with the node.
bool handsback(const tshape &node, const tshape &child)
{
    return length3(node.h[0] - child.h[0], node.h[1] - child.h[1], node.h[2] - child.h[2]) <= 0.5f;
}


// Candidates, distribution, shrinking, duplicates and shrinking again
// with the owner's judge, which takes every item against all the
// candidates at once. A candidate's box shrinks to the items it takes, in
// the node's order, without their list being made: the lists are made once
// the items held twice are settled, from what each keeps.
void candidatesfit(tbuild &b, int k)
{
    float centre[24][3], half[24][3];
    const tsnode node = b.nodes[(size_t)k];
    int nbcandidate = candidates(node, centre, half);
    int level = node.level + 1;
    const int32_t *items = b.items(node);
    size_t nbitem = (size_t)node.nbitem;
    judgeall(b, &centre[0][0], &half[0][0], nbcandidate, items, node.nbitem);
    tbounds bounds[24];
    {
        tunions all(bounds);
        for (size_t j = 0; j < nbitem; j++) {
            uint32_t m = b.fitting[j];
            if (m == 0) continue;
            const titembox &x = itembox(b, node, items[j]);
            all.take(m, x, oddbox(b, items[j]));
        }
        all.flush();
    }
    // Each candidate that takes items, shrunk to them: the children to be,
    // of which only those that keep items once the items held twice are
    // settled and that do not hand them back are made.
    tshape shape[24];
    for (int i = 0; i < nbcandidate; i++) {
        if (!bounds[i].any) continue;
        shape[i].level = level;
        bounds[i].apply(shape[i]);
    }
    // Items of one run mostly fall in the same candidates: the answer for
    // a set of holders is kept for the next item with the same set.
    uint32_t lastmask = 0, lastkeep = 0;
    size_t taking[24] = {};
    std::vector<int> &alive = b.alive;
    for (size_t j = 0; j < nbitem; j++) {
        uint32_t m = b.fitting[j];
        // An item in one child has nothing to settle.
        if ((m & (m - 1)) != 0) {
            if (m != lastmask) {
                lastmask = m;
                lastkeep = smallestsphere(shape, m);
            }
            if (lastkeep != 0) {
                m = lastkeep;
            } else {
                alive.clear();
                for (uint32_t t = m; t != 0; t &= t - 1)
                    alive.push_back(__builtin_ctz(t));
                settle(
                    b, [&](int i) -> const tshape & { return shape[i]; }, b.number[(size_t)items[j]], alive, 0,
                    [&](int i) { m &= ~(1u << i); });
            }
            b.fitting[j] = m;
        }
        for (; m != 0; m &= m - 1)
            taking[__builtin_ctz(m)]++;
    }
    // The boxes shrunk again to what each child keeps.
    tbounds kept[24];
    {
        tunions all(kept);
        for (size_t j = 0; j < nbitem; j++) {
            uint32_t m = b.fitting[j];
            if (m == 0) continue;
            all.take(m, b.boxes[(size_t)items[j]], oddbox(b, items[j]));
        }
        all.flush();
    }
    // The children that keep items and do not hand them back to the node,
    // in candidate order: the others would be emptied and dropped. Their
    // runs of items follow each other at the end of the list.
    int *childof = b.childof;
    b.nbcandidate = nbcandidate;
    uint32_t made = 0;
    size_t total = 0;
    int32_t cursor[24];
    for (int i = 0; i < nbcandidate; i++) {
        childof[i] = -1;
        b.kept[i] = kept[i];
        if (!kept[i].any) continue;
        kept[i].apply(shape[i]);
        if (handsback(node, shape[i])) continue;
        childof[i] = (int)b.nodes.size();
        made |= 1u << i;
        tsnode n;
        static_cast<tshape &>(n) = shape[i];
        n.firstitem = (int32_t)(b.list.size() + total);
        n.nbitem = (int32_t)taking[i];
        cursor[i] = n.firstitem;
        total += taking[i];
        b.nodes.push_back(n);
    }
    if (made == 0) return;
    b.list.reserve(b.list.size() + total);
    items = b.items(node);
    int32_t *list = b.list.data();
    for (size_t j = 0; j < nbitem; j++)
        for (uint32_t m = b.fitting[j] & made; m != 0; m &= m - 1)
            list[cursor[__builtin_ctz(m)]++] = items[j];
    b.list.count += total;
    // The items the children took leave the node; the others stay, in
    // their order.
    int32_t *stay = b.items(b.nodes[(size_t)k]);
    size_t w = 0;
    for (size_t j = 0; j < nbitem; j++)
        if ((b.fitting[j] & made) == 0) stay[w++] = items[j];
    b.nodes[(size_t)k].nbitem = (int32_t)w;
}

// Whether the items of bounds lie well inside the child's box: the box
// is their union with half a unit more on every side, and near the origin
// float rounding is far below that, so the judge could not find one
// outside. Far away, where a float step nears the margin, the judge is
// asked.
bool inside(const tbounds &kept, const tsnode &child)
{
    // A bound that is not a number was left out of the union: its item
    // may lie outside.
    if (!kept.any || kept.odd) return false;
    // Children of items within the exact range stay well inside this.
    const float near = 4.0f * ZU_OCTREE_EXACTRANGE, margin = 0.125f;
    for (int a = 0; a < 3; a++) {
        float c = child.c[a], h = child.h[a];
        if (!(fabsf(c) + h < near && kept.lo[a] >= c - h + margin && kept.hi[a] <= c + h - margin)) return false;
    }
    return true;
}

// Every item a child kept must fit its box. The node's items as judged
// (b.numbers) and what each child kept of them (b.fitting, by candidate)
// are still at hand: all the children are asked in one call.
void checkfit(tbuild &b)
{
    float c[24][3], h[24][3];
    int boxof[24], nbbox = 0;
    for (int i = 0; i < b.nbcandidate; i++) {
        boxof[i] = -1;
        if (b.childof[i] < 0) continue;
        const tsnode &child = b.nodes[(size_t)b.childof[i]];
        // A child that gave its items back holds nothing to check.
        if (child.nbitem == 0 || inside(b.kept[i], child)) continue;
        memcpy(c[nbbox], child.c, sizeof c[nbbox]);
        memcpy(h[nbbox], child.h, sizeof h[nbbox]);
        boxof[i] = nbbox++;
    }
    if (nbbox == 0 || b.numbers.empty()) return;
    b.checked.assign(b.numbers.size(), 0);
    b.fit(&c[0][0], &h[0][0], nbbox, b.numbers.data(), (int)b.numbers.size(), b.checked.data(), b.user);
    for (size_t j = 0; j < b.numbers.size(); j++)
        for (uint32_t m = b.fitting[j]; m != 0; m &= m - 1) {
            int box = boxof[__builtin_ctz(m)];
            if (box >= 0 && (b.checked[j] & (1u << box)) == 0)
                zu_winbox_printconsol("zu_octree_new() error: Float imprecision detected!");
        }
}


// The same through the insert callback, item by item.
void candidatesplain(tbuild &b, int k)
{
    float centre[24][3], half[24][3];
    int nbcandidate = candidates(b.nodes[(size_t)k], centre, half);
    int level = b.nodes[(size_t)k].level + 1;
    int first = (int)b.nodes.size();
    tsnode made[24];
    for (int i = 0; i < nbcandidate; i++) {
        made[i].level = level;
        memcpy(made[i].c, centre[i], sizeof made[i].c);
        memcpy(made[i].h, half[i], sizeof made[i].h);
        made[i].r = 0.0f;
    }
    for (int i = 0; i < nbcandidate; i++)
        distribute(b, k, made[i]);
    // A candidate that takes none of the node's items would be dropped as
    // empty at the end: only those that take some become children.
    for (int i = 0; i < nbcandidate; i++)
        if (made[i].nbitem > 0) b.nodes.push_back(made[i]);
    int last = (int)b.nodes.size();
    if (first == last) return;
    for (int c = first; c < last; c++)
        shrink(b, c);
    deduplicate(b, first, last, holders(b, k, first, last));
    for (int c = first; c < last; c++)
        shrink(b, c);
}

// A node below the root that holds one item, with a box of numbers, ends
// its subdivision as it began. Its box is that item's, shrunk with the
// margin as every child's would be; each child taking the item shrinks to
// the very same box and gives it back, and every child ends empty. With
// the owner's judge nothing else is asked, so the steps are passed over.
bool settled(const tbuild &b, const tsnode &n)
{
    return b.fit != nullptr && n.level > 0 && n.nbitem == 1 && n.nbchild == 0 && std::isfinite(n.h[0]) &&
           std::isfinite(n.h[1]) && std::isfinite(n.h[2]);
}

// Steps of one node's subdivision: candidates, distribution, shrinking,
// duplicates, shrinking, hand-over, check and pruning of its children.
void subdivide(tbuild &b, int k)
{
    int first = (int)b.nodes.size();
    if (b.fit != nullptr)
        candidatesfit(b, k);
    else
        candidatesplain(b, k);
    int last = (int)b.nodes.size();
    if (first == last) return;

    // A child hardly smaller than the node leaves its items with the node
    // (the owner's judge makes no such child, and takes the items from the
    // node itself); the items other children took leave the node.
    // Taken items are marked with the node (a slot is one item number).
    const tsnode &node = b.nodes[(size_t)k];
    for (int c = first; c < last && b.fit == nullptr; c++) {
        tsnode &child = b.nodes[(size_t)c];
        if (handsback(node, child)) child.nbitem = 0;
        for (int q = 0; q < child.nbitem; q++)
            b.stamp[(size_t)b.items(child)[q]] = k + 1;
    }
    if (b.fit == nullptr) {
        tsnode &n = b.nodes[(size_t)k];
        int32_t *items = b.items(n);
        n.nbitem = (int32_t)(std::remove_if(items, items + n.nbitem,
                                            [&](int32_t slot) { return b.stamp[(size_t)slot] == k + 1; }) -
                             items);
    }

    if (b.fit != nullptr) {
        checkfit(b);
    } else {
        for (int c = first; c < last; c++) {
            const tsnode child = b.nodes[(size_t)c];
            float reach = length3(child.h[0], child.h[1], child.h[2]);
            for (int q = 0; q < child.nbitem; q++) {
                float r;
                if (fits(b, child, reach, b.number[(size_t)b.items(child)[q]], &r) == nullptr)
                    zu_winbox_printconsol("zu_octree_new() error: Float imprecision detected!");
            }
        }
    }

    // Only the children just made can be empty: the node keeps every item
    // no child holds, and a child that holds one is not empty. They are the
    // last nodes, named by this node alone, which had no child before.
    int w = first;
    for (int c = first; c < last; c++) {
        if (b.nodes[(size_t)c].nbitem == 0 && b.nodes[(size_t)c].nbchild == 0) continue;
        if (w != c) b.nodes[(size_t)w] = b.nodes[(size_t)c];
        w++;
    }
    b.nodes.resize((size_t)w);
    b.nodes[(size_t)k].firstchild = first;
    b.nodes[(size_t)k].nbchild = w - first;
}

// The list of slots laid out again in node order, without the runs that
// subdivisions left behind, once they are more than what the nodes hold.
void compact(tbuild &b)
{
    size_t held = 0;
    for (size_t i = 0; i < b.nodes.size(); i++)
        held += (size_t)b.nodes[i].nbitem;
    if (b.list.size() <= 2 * held + 64) return;
    tcells<int32_t> list;
    list.reserve(held);
    for (size_t i = 0; i < b.nodes.size(); i++) {
        tsnode &n = b.nodes[i];
        memcpy(list.data() + list.size(), b.items(n), sizeof(int32_t) * (size_t)n.nbitem);
        n.firstitem = (int32_t)list.size();
        list.count += (size_t)n.nbitem;
    }
    b.list.swap(list);
}

// The number of each node in the order passes level by level make them:
// the root, then each node's children in the order of their parents, a
// node's children still one after the other. The build makes a node's
// children together when it subdivides the node, and subdivides nodes
// depth first, so within a level its nodes come already in that order
// (both orders sort them by the child places along their paths): the
// numbers are the nodes sorted by level alone.
void levelorder(tbuild &b, int levels, tcells<int32_t> &renumber)
{
    size_t n = b.nodes.size();
    tcells<int32_t> next;
    next.assign((size_t)levels + 2, 0);
    for (size_t i = 0; i < n; i++)
        next[(size_t)b.nodes[i].level + 1]++;
    for (size_t l = 1; l < next.size(); l++)
        next[l] += next[l - 1];
    renumber.resize(n);
    for (size_t i = 0; i < n; i++)
        renumber[i] = next[(size_t)b.nodes[i].level]++;
}

// The finished nodes as the record's arrays, in level order: one block
// sized at once, the nodes first and their links after them, each child
// link pointing at its node as it is written. The nodes are taken in the
// order the build made them, so that its arrays are read straight
// through; the links follow that order, which nothing stores.
zu_toctree *record(tbuild &b, int levels)
{
    tcells<int32_t> renumber;
    levelorder(b, levels, renumber);
    size_t nbnode = b.nodes.size(), nblink = 0;
    for (size_t i = 0; i < nbnode; i++)
        nblink += (size_t)b.nodes[i].nbchild + (size_t)b.nodes[i].nbitem;
    size_t bytes = nbnode * sizeof(toctreenode) + nblink * sizeof(toctreelink);
    // A block the memory manager cannot give fails as any allocation would.
    void *block = zu_mem_alloc(bytes > (size_t)INT32_MAX ? -1 : (int)bytes);
    zu_toctree *o = static_cast<zu_toctree *>(zu_mem_clearalloc((int)sizeof(zu_toctree)));
    o->levels = levels;
    o->nbnode = (int32_t)nbnode;
    o->node.address = zu_addr32(block);
    toctreenode *nodes = static_cast<toctreenode *>(block);
    toctreelink *link = reinterpret_cast<toctreelink *>(nodes + nbnode);
    for (size_t i = 0; i < nbnode; i++) {
        const tsnode &s = b.nodes[i];
        toctreenode &n = nodes[renumber[i]];
        n.flags = 0;
        n.level = s.level;
        memcpy(n.centre, s.c, sizeof n.centre);
        memcpy(n.size, s.h, sizeof n.size);
        n.radius = s.r;
        n.nbchild = s.nbchild;
        n.child.address = s.nbchild > 0 ? zu_addr32(link) : 0;
        for (int k = 0; k < s.nbchild; k++, link++) {
            int32_t c = renumber[(size_t)s.firstchild] + k;
            link->number = c;
            link->pointer.address = zu_addr32(&nodes[c]);
        }
        n.nbitem = s.nbitem;
        n.item.address = s.nbitem > 0 ? zu_addr32(link) : 0;
        const int32_t *items = b.items(s);
        for (int k = 0; k < s.nbitem; k++, link++) {
            link->number = b.number[(size_t)items[k]];
            zu_p32set(link->pointer, b.pointer[(size_t)items[k]]);
        }
    }
    return o;
}

// Items that lie in no node, until the callback has no more, or answers an
// item it gave already (which would never end the pass). The items seen
// go in a hash set and the list is made once, at its final size, so that
// the pass grows like the number of items.
void exclusionpass(zu_toctree *o, toctreeinsertfn insert, void *user)
{
    std::unordered_set<int> seen;
    std::vector<std::pair<int, void *>> found;
    int id = 0;
    for (;;) {
        void *p = insert(0.0f, 0.0f, 0.0f, nullptr, nullptr, nullptr, nullptr, &id, user, zu_octree_callbackparamnode);
        if (p == nullptr || !seen.insert(id).second) break;
        found.push_back({id, p});
    }
    if (found.empty()) return;
    toctreelink *l = makecells(o->nbexclude, o->exclude, (int)found.size());
    for (size_t k = 0; l != nullptr && k < found.size(); k++) {
        l[k].number = found[k].first;
        zu_p32set(l[k].pointer, found[k].second);
    }
}

void checkduplicates(zu_toctree *o)
{
    std::vector<int> all;
    for (int i = 0; i < o->nbnode; i++)
        for (int k = 0; k < o->node[i].nbitem; k++)
            all.push_back(o->node[i].item[k].number);
    std::sort(all.begin(), all.end());
    for (size_t i = 1; i < all.size(); i++)
        if (all[i] == all[i - 1] && (i < 2 || all[i - 1] != all[i - 2]))
            zu_sys_assert("Internal error, octree redondancies error!", __FILE__, __LINE__);
}

// Chunk reading ---------------------------------------------------------------

void red(const char *text) { zu_winbox_printcolorconsol(text, ZU_OCTREE_RED); }

bool readvalue(int file, int limit, int fileend, const char *tag, int32_t *value)
{
    int size = 0;
    uint8_t *bytes = zu_filechunck_readwhole(file, limit, fileend, tag, &size);
    if (bytes == nullptr) return false;
    zu_tchunkreader r = {bytes, size, 0, true};
    *value = r.int32();
    zu_mem_dealloc(bytes);
    return r.ok;
}

bool readlinks(zu_tchunkreader &r, int32_t &n, zu_p32<toctreelink> &p, int count)
{
    if (!r.count(count, 4)) return false;
    toctreelink *l = makecells(n, p, count);
    for (int i = 0; i < count; i++)
        l[i].number = r.int32();
    return r.ok;
}

bool readnodes(zu_tchunkreader &r, zu_toctree *o, int version)
{
    int sizes = version < ZU_OCTREE_THREESIZES ? 1 : 3;
    int32_t count = r.int32();
    if (!r.ok || !r.count(count, 4 * (8 + sizes))) return false;
    toctreenode *nodes = makecells(o->nbnode, o->node, count);
    for (int i = 0; i < count; i++) {
        toctreenode &n = nodes[i];
        n.level = r.int32();
        for (float &c : n.centre)
            c = r.real();
        n.size[0] = r.real();
        n.size[1] = sizes == 3 ? r.real() : n.size[0];
        n.size[2] = sizes == 3 ? r.real() : n.size[0];
        n.radius = r.real();
        int32_t children = r.int32(), items = r.int32();
        if (!r.ok || !r.count(children, 4) || !r.count(items, 4) || (int64_t)children + items > r.left() / 4)
            return false;
        if (!readlinks(r, n.nbchild, n.child, children) || !readlinks(r, n.nbitem, n.item, items)) return false;
    }
    return true;
}

// A tree as the walk needs it: levels within bounds, the root at level 0,
// every child after its parent, one level below it and named once.
bool wellformed(const zu_toctree *o)
{
    if (o->levels < 0 || o->levels > ZU_OCTREE_MAXLEVEL) return false;
    if (o->nbnode > 0 && o->node[0].level != 0) return false;
    std::vector<uint8_t> named((size_t)o->nbnode, 0);
    for (int i = 0; i < o->nbnode; i++) {
        const toctreenode &n = o->node[i];
        if (n.level < 0 || n.level > o->levels) return false;
        for (int k = 0; k < n.nbchild; k++) {
            int c = n.child[k].number;
            if (c <= i || c >= o->nbnode || o->node[c].level != n.level + 1 || named[(size_t)c]++ != 0) return false;
        }
    }
    return true;
}

// LEVL, NODE and EXCL of the open OTRE chunk; null, with everything read
// released, when one is missing or damaged.
zu_toctree *readbody(int file, int limit, int fileend, int version)
{
    zu_toctree *o = static_cast<zu_toctree *>(zu_mem_clearalloc((int)sizeof(zu_toctree)));
    bool ok = readvalue(file, limit, fileend, "LEVL", &o->levels);
    int size = 0;
    uint8_t *bytes = ok ? zu_filechunck_readwhole(file, limit, fileend, "NODE", &size) : nullptr;
    if (bytes != nullptr) {
        zu_tchunkreader r = {bytes, size, 0, true};
        ok = readnodes(r, o, version);
        zu_mem_dealloc(bytes);
    } else {
        ok = false;
    }
    bytes = ok ? zu_filechunck_readwhole(file, limit, fileend, "EXCL", &size) : nullptr;
    if (bytes != nullptr) {
        zu_tchunkreader r = {bytes, size, 0, true};
        int32_t count = r.int32();
        ok = r.ok && readlinks(r, o->nbexclude, o->exclude, count);
        zu_mem_dealloc(bytes);
    } else {
        ok = false;
    }
    if (ok && wellformed(o)) return o;
    zu_octree_free(o);
    return nullptr;
}

void writevalue(int file, const char *tag, int32_t value)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_writeint(file, value);
    zu_filechunck_close(file);
}

// Pruning ---------------------------------------------------------------------

// Removes every node left with neither children nor items, over and over
// as the parents of removed nodes empty, renumbering the child links. The
// same nodes go as when the first empty node is removed one at a time.
void prune(zu_toctree *o)
{
    int n = o->nbnode;
    std::vector<uint8_t> dead((size_t)n, 0);
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < n; i++) {
            const toctreenode &node = o->node[i];
            if (dead[(size_t)i] || node.nbitem != 0) continue;
            bool empty = true;
            for (int k = 0; k < node.nbchild && empty; k++) {
                int c = node.child[k].number;
                empty = c >= 0 && c < n && dead[(size_t)c];
            }
            if (empty) dead[(size_t)i] = 1, changed = true;
        }
    }
    std::vector<int> renumber((size_t)n, -1);
    int w = 0;
    for (int i = 0; i < n; i++)
        if (!dead[(size_t)i]) renumber[(size_t)i] = w++;
    if (w == n) return;
    // The node array shrinks and its lists change: those it holds move to
    // blocks of their own first.
    const tshared s = sharedof(o);
    for (int i = 0; i < n; i++) {
        toctreenode &node = o->node[i];
        if (dead[(size_t)i]) {
            freenode(node, s);
            continue;
        }
        ownlinks(node.nbchild, node.child, s);
        ownlinks(node.nbitem, node.item, s);
        for (int k = node.nbchild - 1; k >= 0; k--) {
            int c = node.child[k].number;
            if (c < 0 || c >= n) continue;
            if (dead[(size_t)c])
                zu_array_deletep32(node.nbchild, node.child, k);
            else
                node.child[k].number = renumber[(size_t)c];
        }
    }
    toctreenode *cells = o->node.get();
    for (int i = 0; i < n; i++)
        if (!dead[(size_t)i] && renumber[(size_t)i] != i) cells[renumber[(size_t)i]] = cells[i];
    void *block = cells;
    if (w == 0) {
        zu_array_freep32(o->nbnode, o->node);
        return;
    }
    block = zu_mem_realloc(block, w * (int)sizeof(toctreenode));
    o->node.address = zu_addr32(block);
    o->nbnode = w;
}

} // namespace

// Record ----------------------------------------------------------------------

void *zu_octree_getparentclass(zu_toctree *octree) { return octree == nullptr ? nullptr : zu_ptr(octree->parentclass); }

void zu_octree_setparentclass(zu_toctree *octree, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (octree == nullptr) return;
    octree->parentclass = zu_addr32(parentclass);
    octree->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
}

// Building --------------------------------------------------------------------

zu_toctree *zu_octree_new(float cx, float cy, float cz, float sx, float sy, float sz, float minsize,
                          toctreeinsertfn insert, void *user)
{
    return zu_octree_newfit(cx, cy, cz, sx, sy, sz, minsize, insert, nullptr, user);
}

zu_toctree *zu_octree_newfit(float cx, float cy, float cz, float sx, float sy, float sz, float minsize,
                             toctreeinsertfn insert, toctreefitfn fit, void *user)
{
    if (insert == nullptr) return nullptr;
    float h[3] = {sx + 0.5f, sy + 0.5f, sz + 0.5f};
    float m = std::max(h[0], std::max(h[1], h[2]));
    if (minsize > m) return nullptr;
    // Halving would never get below a minimum size of 0 or less, nor start
    // from a region without end.
    if (!(minsize > 0.0f) || !std::isfinite(m)) return nullptr;
    int levels = 0;
    while (m >= minsize) {
        m *= 0.5f;
        levels++;
    }
    if (levels <= 1) return nullptr;

    tbuild b;
    b.insert = insert;
    b.fit = fit;
    b.user = user;
    tsnode root;
    root.level = 0;
    root.c[0] = cx, root.c[1] = cy, root.c[2] = cz;
    memcpy(root.h, h, sizeof h);
    root.r = 0.0f;
    b.nodes.push_back(root);
    rootfill(b);
    // Builds end with a little more nodes than items: room for them at
    // once, rather than moving every node each time the array doubles.
    size_t nbitem = (size_t)b.nodes[0].nbitem;
    b.nodes.reserve(nbitem + nbitem / 4 + 64);
    // Each node is subdivided as soon as its parent has made it, depth
    // first: a subtree's items stay in the cache while it is built, where a
    // pass over a whole level went through every item again. Subdividing a
    // node looks at nothing but the node, so the tree is the one the passes
    // make; its nodes are numbered as they number them.
    tcells<int32_t> pending;
    pending.push_back(0);
    // Items sink a level at a time and leave their runs behind: the list
    // is laid out again whenever it has grown far past the items.
    size_t check = 4 * b.list.size() + 64;
    while (!pending.empty()) {
        int i = pending[--pending.count];
        if (b.nodes[(size_t)i].level < levels && !settled(b, b.nodes[(size_t)i])) subdivide(b, i);
        const tsnode &n = b.nodes[(size_t)i];
        for (int c = n.nbchild - 1; c >= 0; c--)
            pending.push_back(n.firstchild + c);
        if (b.list.size() > check) {
            compact(b);
            check = std::max(check, 2 * b.list.size() + 64);
        }
    }
    if (b.nodes.size() < 2) return nullptr;

    zu_toctree *o = record(b, levels);
    b.nodes.clear();
    exclusionpass(o, insert, user);
    if (zu_sys_getdebugmode() != 0) checkduplicates(o);
    return o;
}

namespace {

// Items that are boxes, for zu_octree_newboxes.
struct tboxitems {
    const float *lo, *hi;
    int step; // floats from one item's bounds to the next
    int n;
    char *base;
    int stride;

    void *address(int k) const { return base + (ptrdiff_t)k * stride; }
    // Whether item k fits half sizes s about c, with its extent from c.
    bool fits(int k, const float c[3], const float s[3], float e[3]) const
    {
        for (int a = 0; a < 3; a++) {
            size_t at = (size_t)k * (size_t)step + (size_t)a;
            float l = std::fabs(lo[at] - c[a]), h = std::fabs(hi[at] - c[a]);
            e[a] = std::max(l, h);
        }
        return s[0] >= e[0] && s[1] >= e[1] && s[2] >= e[2];
    }
};

// The insert callback over boxes. The build asks it only for the root's
// fill, which goes through the items once, for each item's centre and
// extents, and for the radius of an item in a box that holds it, so a
// plain search from the number asked for stays cheap.
void *boxinsert(float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius, int *id, void *user,
                int mode)
{
    const tboxitems *t = static_cast<const tboxitems *>(user);
    if (radius == nullptr || sx == nullptr || sy == nullptr || sz == nullptr || id == nullptr) return nullptr;
    if (mode == zu_octree_callbackparamnode) {
        const float c[3] = {cx, cy, cz}, s[3] = {*sx, *sy, *sz};
        float e[3];
        for (int k = *id < 0 ? 0 : *id; k < t->n; k++) {
            if (!t->fits(k, c, s, e)) continue;
            *sx = e[0], *sy = e[1], *sz = e[2];
            *radius = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
            *id = k;
            return t->address(k);
        }
        return nullptr;
    }
    if (*id < 0 || *id >= t->n) return nullptr;
    const float *lo = t->lo + (size_t)*id * (size_t)t->step, *hi = t->hi + (size_t)*id * (size_t)t->step;
    float v[3];
    for (int a = 0; a < 3; a++)
        v[a] = mode == zu_octree_callbackparamposition ? (lo[a] + hi[a]) * 0.5f : (hi[a] - lo[a]) * 0.5f;
    *sx = v[0], *sy = v[1], *sz = v[2];
    if (mode == zu_octree_callbackparamsize) *radius = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return t->address(*id);
}

// The judge over boxes. A node's candidates share few centre and half size
// pairs on each axis (three centres and two sizes): each distinct pair is
// tested once per item and answers for all the boxes that use it, four
// pairs at a time.
struct tboxsides {
    int count = 0;
    float c[32], s[32];
    uint32_t boxes[32];
    tfloat4 c4[8], s4[8];

    void add(float cj, float sj, int box)
    {
        int p = 0;
        while (p < count && !(memcmp(&c[p], &cj, sizeof cj) == 0 && memcmp(&s[p], &sj, sizeof sj) == 0))
            p++;
        if (p == count) c[p] = cj, s[p] = sj, boxes[p] = 0, count++;
        boxes[p] |= 1u << box;
    }
    // Lanes past the last pair hold nothing: no distance is below minus
    // infinity.
    void finish()
    {
        for (int p = count; p % 4 != 0; p++)
            c[p] = 0.0f, s[p] = -INFINITY, boxes[p] = 0;
        for (int g = 0; g * 4 < count; g++)
            for (int l = 0; l < 4; l++)
                c4[g][l] = c[4 * g + l], s4[g][l] = s[4 * g + l];
    }
    // The boxes whose pair on this axis holds lo..hi, by the test of
    // tboxitems::fits.
    uint32_t inside(float lo, float hi) const
    {
        const tfloat4 l = {lo, lo, lo, lo}, h = {hi, hi, hi, hi};
        uint32_t m = 0;
        for (int g = 0; g * 4 < count; g++) {
            tfloat4 a = l - c4[g], b = h - c4[g];
            a = a < 0 ? -a : a;
            b = b < 0 ? -b : b;
            tfloat4 e = a < b ? b : a;
            tint4 in = s4[g] >= e; // all ones where inside
            const uint32_t *k = &boxes[g * 4];
            m |= ((uint32_t)in[0] & k[0]) | ((uint32_t)in[1] & k[1]) | ((uint32_t)in[2] & k[2]) |
                 ((uint32_t)in[3] & k[3]);
        }
        return m;
    }
};

void boxfit(const float *c, const float *s, int nbbox, const int32_t *numbers, int n, uint32_t *fit, void *user)
{
    const tboxitems *t = static_cast<const tboxitems *>(user);
    if (nbbox > 32) nbbox = 32;
    tboxsides side[3];
    for (int j = 0; j < nbbox; j++)
        for (int a = 0; a < 3; a++)
            side[a].add(c[3 * j + a], s[3 * j + a], j);
    for (tboxsides &d : side)
        d.finish();
    uint32_t all = nbbox == 32 ? ~0u : (1u << nbbox) - 1;
    for (int i = 0; i < n; i++) {
        int k = numbers[i];
        uint32_t m = 0;
        if (k >= 0 && k < t->n) {
            m = all;
            const float *lo = t->lo + (size_t)k * (size_t)t->step, *hi = t->hi + (size_t)k * (size_t)t->step;
            for (int a = 0; a < 3 && m != 0; a++)
                m &= side[a].inside(lo[a], hi[a]);
        }
        fit[i] = m;
    }
}

} // namespace

zu_toctree *zu_octree_newboxes(float cx, float cy, float cz, float sx, float sy, float sz, float minsize,
                               const float *lo, const float *hi, int step, int n, void *base, int stride)
{
    if (n < 0 || (n > 0 && (lo == nullptr || hi == nullptr || base == nullptr || step < 3))) return nullptr;
    tboxitems t = {lo, hi, step, n, static_cast<char *>(base), stride};
    return zu_octree_newfit(cx, cy, cz, sx, sy, sz, minsize, boxinsert, boxfit, &t);
}

// Chunk -----------------------------------------------------------------------

zu_toctree *zu_octree_load(const char *path) { return zu_file_loadwhole(path, zu_octree_loadchunck); }

zu_toctree *zu_octree_loadchunck(int file, int limit, int offset)
{
    // Sub-chunks are read whole, so their claimed sizes are held against
    // the bytes the file really has.
    int fileend = zu_file_getlength(file);
    if (zu_filechunck_openread(file, limit, "OTRE", offset) < 0) {
        red("zu_octree_loadchunck() error: [OTRE] not found!");
        return nullptr;
    }
    int32_t version = 0;
    zu_toctree *o = nullptr;
    if (readvalue(file, limit, fileend, "VERS", &version) && version >= ZU_OCTREE_OLDEST)
        o = readbody(file, limit, fileend, version);
    zu_filechunck_close(file);
    return o;
}

int zu_octree_save(zu_toctree *octree, const char *path)
{
    int file = zu_file_safeopen(path);
    if (file < 0) return zu_winbox_savefailed("zu_octree_save()", path);
    zu_octree_savechunck(octree, file);
    return zu_file_safeclose(file, 1) == 0 ? 0 : zu_winbox_savefailed("zu_octree_save()", path);
}

int zu_octree_savechunck(zu_toctree *octree, int file)
{
    zu_filechunck_openwrite(file, "OTRE");
    if (octree != nullptr) {
        writevalue(file, "VERS", zu_velkoran_getversion());
        writevalue(file, "LEVL", octree->levels);
        zu_filechunck_openwrite(file, "NODE");
        zu_filechunck_writeint(file, octree->nbnode);
        for (int i = 0; i < octree->nbnode; i++) {
            const toctreenode &n = octree->node[i];
            zu_filechunck_writeint(file, n.level);
            for (float c : n.centre)
                zu_filechunck_writefloat(file, c);
            for (float s : n.size)
                zu_filechunck_writefloat(file, s);
            zu_filechunck_writefloat(file, n.radius);
            zu_filechunck_writeint(file, n.nbchild);
            zu_filechunck_writeint(file, n.nbitem);
            for (int k = 0; k < n.nbchild; k++)
                zu_filechunck_writeint(file, n.child[k].number);
            for (int k = 0; k < n.nbitem; k++)
                zu_filechunck_writeint(file, n.item[k].number);
        }
        zu_filechunck_close(file);
        zu_filechunck_openwrite(file, "EXCL");
        zu_filechunck_writeint(file, octree->nbexclude);
        for (int k = 0; k < octree->nbexclude; k++)
            zu_filechunck_writeint(file, octree->exclude[k].number);
        zu_filechunck_close(file);
    }
    zu_filechunck_close(file);
    return 0;
}

// Release, pruning and copy -----------------------------------------------------

void zu_octree_free(zu_toctree *octree)
{
    if (octree == nullptr) return;
    freearrays(octree);
    if (octree->parentclass != 0) {
        auto release = reinterpret_cast<zu_tdeleteparentclass>(zu_ptr(octree->deleteparentclass));
        if (release != nullptr) release(zu_ptr(octree->parentclass));
    }
    zu_mem_dealloc(octree);
}

void zu_octree_deleteall(zu_toctree *octree)
{
    if (octree == nullptr) return;
    freearrays(octree);
    memset(octree, 0, sizeof *octree);
}

void zu_octree_optimize(zu_toctree *octree)
{
    if (octree != nullptr) prune(octree);
}

zu_toctree *zu_octree_copy(zu_toctree *octree)
{
    if (octree == nullptr) return nullptr;
    zu_toctree *o = static_cast<zu_toctree *>(zu_mem_clearalloc((int)sizeof(zu_toctree)));
    o->levels = octree->levels;
    copycells(o->nbnode, o->node, octree->nbnode, octree->node);
    for (int i = 0; i < o->nbnode; i++) {
        toctreenode &n = o->node[i];
        const toctreenode &from = octree->node[i];
        copycells(n.nbchild, n.child, from.nbchild, from.child);
        copycells(n.nbitem, n.item, from.nbitem, from.item);
    }
    copycells(o->nbexclude, o->exclude, octree->nbexclude, octree->exclude);
    return o;
}

void zu_octree_updatepointer(zu_toctree *octree, toctreepointerfn pointer, void *user)
{
    if (octree == nullptr || pointer == nullptr) return;
    for (int i = 0; i < octree->nbnode; i++)
        for (int k = 0; k < octree->node[i].nbitem; k++) {
            toctreelink &l = octree->node[i].item[k];
            zu_p32set(l.pointer, pointer(l.number, user));
        }
    childpointers(octree);
    for (int k = 0; k < octree->nbexclude; k++) {
        toctreelink &l = octree->exclude[k];
        zu_p32set(l.pointer, pointer(l.number, user));
    }
}

// Walk --------------------------------------------------------------------------
// Nodes and links are looked up afresh after every visitor call, which may
// change the link arrays. Children are reached by number, which pruning
// keeps right where it leaves the pointers stale. An item without an
// address (not repaired, or unknown to its owner) is never handed over:
// to a visitor a null item means a node to judge.

// Hands a node's items to the visitor; -1 when it ended the walk.
static int visititems(toctreetestcb *walk, int node)
{
    zu_toctree *o = walk->octree;
    for (int k = 0; nodeat(o, node) != nullptr && k < o->node[node].nbitem; k++) {
        const toctreenode &n = o->node[node];
        void *item = n.item[k].pointer.get();
        if (item == nullptr) continue;
        if (walk->visitor(n.centre[0], n.centre[1], n.centre[2], n.size[0], n.size[1], n.size[2], n.radius, item,
                          walk->user) != 0)
            return -1;
    }
    return 0;
}

int zu_octree_testnode(toctreetestcb *walk, int node)
{
    zu_toctree *o = walk->octree;
    if (visititems(walk, node) != 0) return -1;
    for (int k = 0; nodeat(o, node) != nullptr && k < o->node[node].nbchild; k++) {
        int c = o->node[node].child[k].number;
        if (c <= node || c >= o->nbnode) continue;
        const toctreenode &child = o->node[c];
        if (child.flags & ZU_OCTREE_SKIP) continue;
        int r = walk->visitor(child.centre[0], child.centre[1], child.centre[2], child.size[0], child.size[1],
                              child.size[2], child.radius, nullptr, walk->user);
        if (r == 0 && zu_octree_testnode(walk, c) != 0) return -1;
        if (r == 1 && zu_octree_fasttestnode(walk, c) != 0) return -1;
    }
    return 0;
}

int zu_octree_fasttestnode(toctreetestcb *walk, int node)
{
    zu_toctree *o = walk->octree;
    if (visititems(walk, node) != 0) return -1;
    for (int k = 0; nodeat(o, node) != nullptr && k < o->node[node].nbchild; k++) {
        int c = o->node[node].child[k].number;
        if (c <= node || c >= o->nbnode || (o->node[c].flags & ZU_OCTREE_SKIP)) continue;
        if (zu_octree_fasttestnode(walk, c) != 0) return -1;
    }
    return 0;
}

// Excluded items lie in no node, so a tree whose nodes were all pruned
// away still hands them over.
int zu_octree_test(zu_toctree *octree, toctreetestfn visitor, void *user)
{
    if (octree == nullptr || visitor == nullptr) return 0;
    for (int k = 0; k < octree->nbexclude; k++) {
        void *item = octree->exclude[k].pointer.get();
        if (item == nullptr) continue;
        if (visitor(0.0f, 0.0f, 0.0f, -1.0f, -1.0f, -1.0f, -1.0f, item, user) != 0) return -1;
    }
    if (octree->nbnode <= 0) return 0;
    toctreetestcb walk = {octree, visitor, user};
    return zu_octree_testnode(&walk, 0);
}

// Accessors -------------------------------------------------------------------

int zu_octree_getnblevel(zu_toctree *octree) { return octree == nullptr ? 0 : octree->levels; }

int zu_octree_getnbnode(zu_toctree *octree) { return octree == nullptr ? 0 : octree->nbnode; }

int zu_octree_nodegetlevel(zu_toctree *octree, int node)
{
    toctreenode *n = nodeat(octree, node);
    return n == nullptr ? 0 : n->level;
}

void zu_octree_nodegetpos(zu_toctree *octree, int node, float *x, float *y, float *z)
{
    toctreenode *n = nodeat(octree, node);
    if (n == nullptr) return;
    if (x != nullptr) *x = n->centre[0];
    if (y != nullptr) *y = n->centre[1];
    if (z != nullptr) *z = n->centre[2];
}

void zu_octree_nodegetsize(zu_toctree *octree, int node, float *x, float *y, float *z)
{
    toctreenode *n = nodeat(octree, node);
    if (x != nullptr) *x = n == nullptr ? 0.0f : n->size[0];
    if (y != nullptr) *y = n == nullptr ? 0.0f : n->size[1];
    if (z != nullptr) *z = n == nullptr ? 0.0f : n->size[2];
}

float zu_octree_nodegetsphere(zu_toctree *octree, int node)
{
    toctreenode *n = nodeat(octree, node);
    return n == nullptr ? 0.0f : n->radius;
}

int zu_octree_getnbexclude(zu_toctree *octree) { return octree == nullptr ? 0 : octree->nbexclude; }

void zu_octree_insertexclude(zu_toctree *octree, int position)
{
    if (octree != nullptr) zu_array_insertp32(octree->nbexclude, octree->exclude, position);
}

void zu_octree_deleteexclude(zu_toctree *octree, int position)
{
    if (octree != nullptr) zu_array_deletep32(octree->nbexclude, octree->exclude, position);
}

void zu_octree_getexclude(zu_toctree *octree, int index, int *number, void **pointer)
{
    if (octree == nullptr || index < 0 || index >= octree->nbexclude) return;
    if (number != nullptr) *number = octree->exclude[index].number;
    if (pointer != nullptr) *pointer = octree->exclude[index].pointer.get();
}

void zu_octree_setexclude(zu_toctree *octree, int index, int number, void *pointer)
{
    if (octree == nullptr || index < 0 || index >= octree->nbexclude) return;
    octree->exclude[index].number = number;
    zu_p32set(octree->exclude[index].pointer, pointer);
}

int zu_octree_nodegetnbinclude(zu_toctree *octree, int node)
{
    toctreenode *n = nodeat(octree, node);
    return n == nullptr ? 0 : n->nbitem;
}

void zu_octree_nodeinsertinclude(zu_toctree *octree, int node, int position)
{
    toctreenode *n = nodeat(octree, node);
    if (n == nullptr) return;
    ownlinks(n->nbitem, n->item, sharedof(octree));
    zu_array_insertp32(n->nbitem, n->item, position);
    childpointers(octree);
}

void zu_octree_nodedeleteinclude(zu_toctree *octree, int node, int position)
{
    toctreenode *n = nodeat(octree, node);
    if (n == nullptr) return;
    ownlinks(n->nbitem, n->item, sharedof(octree));
    zu_array_deletep32(n->nbitem, n->item, position);
    childpointers(octree);
}

void zu_octree_nodegetinclude(zu_toctree *octree, int node, int index, int *number, void **pointer)
{
    toctreenode *n = nodeat(octree, node);
    if (n == nullptr || index < 0 || index >= n->nbitem) return;
    if (number != nullptr) *number = n->item[index].number;
    if (pointer != nullptr) *pointer = n->item[index].pointer.get();
}

void zu_octree_nodesetinclude(zu_toctree *octree, int node, int index, int number, void *pointer)
{
    toctreenode *n = nodeat(octree, node);
    if (n == nullptr || index < 0 || index >= n->nbitem) return;
    n->item[index].number = number;
    zu_p32set(n->item[index].pointer, pointer);
}
