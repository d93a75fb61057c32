// Scene hierarchy: seeded random link, unlink, delete, copy and sort
// sequences checked after every step against the forest invariants and a
// parent-array model of the test's own; the refused cycle, deletion with
// two children, copies and sorts of children, the queries' fallbacks,
// unused materials, faces from the immediate polygon, key folding and the
// face octree with its callbacks.
#include "zu_testchunk.h"
#include "zu_testobj3d.h"
#include "zu_testwex.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_lowmem.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_sys.h"
#include "zu_render.h"
#include "zu_scn3d.h"
#include "zu_winbox.h"
#include "zu_wextools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

class Scn3dHierarchyTest : public ZuObj3dTest {
  protected:
    // Every block on its own, so that lost ones are counted.
    void SetUp() override
    {
        zu_mem_nofreelist();
        ZuObj3dTest::SetUp();
    }
    void TearDown() override
    {
        ZuObj3dTest::TearDown();
        zu_mem_usefreelist();
    }
    // An object named name with one triangle of channel-0 material m and
    // render mode r; its index.
    int addobject(const std::string &name, int m = 0, int r = 2, bool face = true)
    {
        int i = zu_scn3d_insertobj3d(scene, name.c_str(), 0, 0, 0);
        zu_tobj3d *o = object(i);
        if (face) {
            zu_obj3d_insertpoint(o, 0, 0, 0);
            zu_obj3d_insertpoint(o, 1, 0, 0);
            zu_obj3d_insertpoint(o, 0, 1, 0);
            zu_obj3d_insertface(o, 0, 1, 2);
            o->face[0].material[0] = m;
            o->face[0].rendermode[0] = (uint8_t)r;
        }
        return i;
    }
    std::string name(int i) { return object(i)->name; }
    std::vector<int> roots() { return std::vector<int>(scene->root.get(), scene->root.get() + scene->nbroot); }
    std::vector<int> children(int i)
    {
        zu_tobj3d *o = object(i);
        return std::vector<int>(o->child.get(), o->child.get() + o->nbchild);
    }
};

// The forest invariants, read from the scene alone.
::testing::AssertionResult forestkept(zu_tscn3d *s)
{
    int n = s->nbobj3d;
    std::vector<int> inroots(n, 0), inchildren(n, 0);
    for (int k = 0; k < s->nbroot; k++) {
        int r = s->root[k];
        if (r < 0 || r >= n) return ::testing::AssertionFailure() << "root entry " << r << " outside";
        inroots[r]++;
    }
    for (int i = 0; i < n; i++) {
        zu_tobj3d &o = s->obj3d[i];
        if (o.parent < -1 || o.parent >= n) return ::testing::AssertionFailure() << i << " has parent " << o.parent;
        for (int k = 0; k < o.nbchild; k++) {
            int c = o.child[k];
            if (c < 0 || c >= n) return ::testing::AssertionFailure() << i << " has child " << c;
            if (s->obj3d[c].parent != i)
                return ::testing::AssertionFailure() << c << " listed under " << i << " names " << s->obj3d[c].parent;
            inchildren[c]++;
        }
    }
    for (int i = 0; i < n; i++) {
        int parent = s->obj3d[i].parent;
        if (parent == -1 && (inroots[i] != 1 || inchildren[i] != 0))
            return ::testing::AssertionFailure() << "root " << i << " listed " << inroots[i] << "/" << inchildren[i];
        if (parent != -1 && (inroots[i] != 0 || inchildren[i] != 1))
            return ::testing::AssertionFailure() << "child " << i << " listed " << inroots[i] << "/" << inchildren[i];
        int p = parent;
        for (int steps = 0; p != -1; steps++, p = s->obj3d[p].parent)
            if (steps > n || p == i) return ::testing::AssertionFailure() << i << " is its own ancestor";
    }
    return ::testing::AssertionSuccess();
}

// The test's model: objects by name, each with its parent's name, its
// children in link order, the roots in link order.
struct tforestmodel {
    std::vector<std::string> objects; // in array order
    std::map<std::string, std::string> parent;
    std::map<std::string, std::vector<std::string>> children;
    std::vector<std::string> roots;

    void append(const std::string &n)
    {
        objects.push_back(n);
        parent[n] = "";
        roots.push_back(n);
    }
    bool ancestor(const std::string &of, const std::string &a)
    {
        for (std::string p = parent[of]; !p.empty(); p = parent[p])
            if (p == a) return true;
        return false;
    }
    static void erase(std::vector<std::string> &v, const std::string &n)
    {
        auto it = std::find(v.begin(), v.end(), n);
        if (it != v.end()) v.erase(it);
    }
    void unlink(const std::string &c)
    {
        if (parent[c].empty()) {
            if (std::find(roots.begin(), roots.end(), c) == roots.end()) roots.push_back(c);
            return;
        }
        erase(children[parent[c]], c);
        roots.push_back(c);
        parent[c] = "";
    }
    void link(const std::string &c, const std::string &p)
    {
        if (c == p || (!p.empty() && ancestor(p, c))) return;
        unlink(c);
        if (p.empty()) return;
        erase(roots, c);
        children[p].push_back(c);
        parent[c] = p;
    }
    void remove(const std::string &d)
    {
        std::string p = parent[d];
        while (!children[d].empty())
            link(children[d].back(), p);
        unlink(d);
        erase(roots, d);
        erase(objects, d);
        parent.erase(d);
        children.erase(d);
    }
    void copy(const std::string &from, const std::string &to)
    {
        append(to);
        if (!parent[from].empty()) link(to, parent[from]);
    }
};

::testing::AssertionResult matchesmodel(zu_tscn3d *s, tforestmodel &m, bool sameorder)
{
    if ((size_t)s->nbobj3d != m.objects.size())
        return ::testing::AssertionFailure() << s->nbobj3d << " objects, model " << m.objects.size();
    auto nameof = [s](int i) { return std::string(s->obj3d[i].name); };
    std::vector<std::string> names;
    for (int i = 0; i < s->nbobj3d; i++)
        names.push_back(nameof(i));
    if (sameorder && names != m.objects) return ::testing::AssertionFailure() << "object order differs";
    std::vector<std::string> roots;
    for (int k = 0; k < s->nbroot; k++)
        roots.push_back(nameof(s->root[k]));
    if (roots != m.roots) return ::testing::AssertionFailure() << "roots differ";
    for (int i = 0; i < s->nbobj3d; i++) {
        zu_tobj3d &o = s->obj3d[i];
        std::string p = o.parent == -1 ? "" : nameof(o.parent);
        if (p != m.parent[names[i]]) return ::testing::AssertionFailure() << names[i] << " parent " << p;
        std::vector<std::string> c;
        for (int k = 0; k < o.nbchild; k++)
            c.push_back(nameof(o.child[k]));
        if (c != m.children[names[i]]) return ::testing::AssertionFailure() << names[i] << " children differ";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(Scn3dHierarchyTest, RandomEditsKeepTheForestAndMatchTheModel)
{
    for (unsigned seed : {1u, 2u, 3u, 17u, 4242u}) {
        freescene();
        int blocks = zu_lowmem_getnbusedblock();
        makescene();
        std::mt19937 random(seed);
        tforestmodel model;
        int made = 0;
        auto fresh = [&made] { return "o" + std::to_string(made++); };
        for (int i = 0; i < 6; i++) {
            std::string n = fresh();
            addobject(n, (int)(random() % 4), (int)(random() % 3));
            model.append(n);
        }
        for (int step = 0; step < 300; step++) {
            int n = scene->nbobj3d;
            auto pick = [&] { return n == 0 ? 0 : (int)(random() % (uint32_t)n); };
            int what = (int)(random() % 100);
            std::string did;
            if (n < 3 || what < 8) {
                std::string name = fresh();
                addobject(name, (int)(random() % 4), (int)(random() % 3));
                model.append(name);
                did = "insert";
            } else if (what < 50) {
                int c = pick(), p = (int)(random() % (uint32_t)(n + 1)) - 1;
                std::string cn = name(c), pn = p == -1 ? "" : name(p);
                zu_scn3d_linkobj3d(scene, c, p);
                model.link(cn, pn);
                did = "link " + cn + " " + (pn.empty() ? "-1" : pn);
            } else if (what < 62) {
                int c = pick();
                std::string cn = name(c);
                zu_scn3d_unlinkobj3d(scene, c);
                model.unlink(cn);
                did = "unlink " + cn;
            } else if (what < 77) {
                int d = pick();
                std::string dn = name(d);
                zu_scn3d_deleteobj3d(scene, d);
                model.remove(dn);
                did = "delete " + dn;
            } else if (what < 92) {
                int c = pick();
                std::string from = name(c), to = fresh();
                zu_scn3d_copyobj3d(scene, c);
                ASSERT_EQ(name(scene->nbobj3d - 1), from) << "the copy keeps the source's name";
                zu_obj3d_setname(object(scene->nbobj3d - 1), to.c_str());
                model.copy(from, to);
                did = "copy " + from;
            } else {
                zu_scn3d_sortobj3d(scene);
                did = "sort";
                // The first faces' keys ascend; the forest is the same by name.
                for (int i = 1; i < scene->nbobj3d; i++) {
                    tobj3dface &a = object(i - 1)->face[0], &b = object(i)->face[0];
                    ASSERT_TRUE(a.material[0] < b.material[0] ||
                                (a.material[0] == b.material[0] && a.rendermode[0] <= b.rendermode[0]))
                        << "seed " << seed << " step " << step;
                }
                model.objects.clear();
                for (int i = 0; i < scene->nbobj3d; i++)
                    model.objects.push_back(name(i));
            }
            ASSERT_TRUE(forestkept(scene)) << "seed " << seed << " step " << step << " " << did;
            ASSERT_TRUE(matchesmodel(scene, model, true)) << "seed " << seed << " step " << step << " " << did;
        }
        freescene();
        EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks) << "seed " << seed << ": a deletion or copy lost blocks";
        makescene();
    }
}

TEST_F(Scn3dHierarchyTest, ACycleIsRefusedAndAncestorsAreFound)
{
    for (int i = 0; i < 4; i++)
        addobject("o" + std::to_string(i));
    zu_scn3d_linkobj3d(scene, 2, 1);
    zu_scn3d_linkobj3d(scene, 1, 2); // would make 1 its own grandparent
    EXPECT_EQ(zu_scn3d_getobj3dparent(scene, 1), -1);
    EXPECT_EQ(zu_scn3d_getobj3dparent(scene, 2), 1);
    zu_scn3d_linkobj3d(scene, 3, 2);
    zu_scn3d_linkobj3d(scene, 1, 3); // deeper cycle
    EXPECT_EQ(zu_scn3d_getobj3dparent(scene, 1), -1);
    zu_scn3d_linkobj3d(scene, 0, 0); // itself
    EXPECT_EQ(zu_scn3d_getobj3dparent(scene, 0), -1);
    EXPECT_TRUE(forestkept(scene));

    const struct {
        int child, ancestor, expected;
    } cases[] = {{2, 1, 1}, {1, 2, 0}, {3, 1, 1}, {3, 2, 1},  {1, 3, 0},
                 {2, 2, 0}, {0, 1, 0}, {4, 1, 0}, {3, -1, 0}, {-1, 1, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(zu_scn3d_isparentobj3d(scene, c.child, c.ancestor), c.expected) << c.child << " " << c.ancestor;
    EXPECT_EQ(zu_scn3d_isparentobj3d(nullptr, 2, 1), 0);

    // A root linked to -1 stays listed once.
    zu_scn3d_linkobj3d(scene, 0, -1);
    zu_scn3d_unlinkobj3d(scene, 0);
    EXPECT_EQ(roots(), (std::vector<int>{0, 1}));
}

TEST_F(Scn3dHierarchyTest, DeletingAnObjectWithTwoChildren)
{
    // 0 -> 2 -> {3, 4}, 1 a root, 5 under 4: deleting 2 hands 3 and 4 to 0.
    for (int i = 0; i < 6; i++)
        addobject("o" + std::to_string(i));
    zu_scn3d_linkobj3d(scene, 2, 0);
    zu_scn3d_linkobj3d(scene, 3, 2);
    zu_scn3d_linkobj3d(scene, 4, 2);
    zu_scn3d_linkobj3d(scene, 5, 4);
    zu_scn3d_deleteobj3d(scene, 2);
    ASSERT_EQ(scene->nbobj3d, 5);
    EXPECT_EQ(name(2), "o3");
    EXPECT_EQ(children(0), (std::vector<int>{3, 2})) << "last child first, indices shifted";
    EXPECT_EQ(children(3), (std::vector<int>{4}));
    EXPECT_EQ(zu_scn3d_getobj3dparent(scene, 4), 3);
    EXPECT_EQ(roots(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(forestkept(scene));

    // A root with two children: they become roots, appended last child first.
    zu_scn3d_deleteobj3d(scene, 0);
    std::vector<std::string> rootnames;
    for (int r : roots())
        rootnames.push_back(name(r));
    EXPECT_EQ(rootnames, (std::vector<std::string>{"o1", "o3", "o4"}));
    EXPECT_EQ(children(2), (std::vector<int>{3}));
    EXPECT_TRUE(forestkept(scene));

    // Out of range, null and empty scenes change nothing.
    zu_scn3d_deleteobj3d(scene, 3);
    zu_scn3d_deleteobj3d(scene, -1);
    zu_scn3d_deleteobj3d(nullptr, 0);
    EXPECT_EQ(scene->nbobj3d, 3);
    while (scene->nbobj3d > 0)
        zu_scn3d_deleteobj3d(scene, 0);
    EXPECT_EQ(scene->nbroot, 0);
    zu_scn3d_deleteobj3d(scene, 0);
}

TEST_F(Scn3dHierarchyTest, QueriesGiveTheirFallbacks)
{
    for (int i = 0; i < 3; i++)
        addobject("Part" + std::to_string(i));
    zu_scn3d_linkobj3d(scene, 2, 0);
    const struct {
        const char *what;
        int got, expected;
    } cases[] = {
        {"roots", zu_scn3d_getnbparentobj3d(scene), 2},
        {"roots of null", zu_scn3d_getnbparentobj3d(nullptr), 0},
        {"root 1", zu_scn3d_getindexedparentobj3d(scene, 1), 1},
        {"root 2 of 2", zu_scn3d_getindexedparentobj3d(scene, 2), 0},
        {"root -1", zu_scn3d_getindexedparentobj3d(scene, -1), 0},
        {"parent of 2", zu_scn3d_getobj3dparent(scene, 2), 0},
        {"parent of 3", zu_scn3d_getobj3dparent(scene, 3), -1},
        {"parent in null", zu_scn3d_getobj3dparent(nullptr, 0), -1},
        {"children of 0", zu_scn3d_getobj3dnbchild(scene, 0), 1},
        {"children of -1", zu_scn3d_getobj3dnbchild(scene, -1), 2},
        {"children of -2", zu_scn3d_getobj3dnbchild(scene, -2), 0},
        {"children of 3", zu_scn3d_getobj3dnbchild(scene, 3), 0},
        {"child 0 of 0", zu_scn3d_getobj3dchild(scene, 0, 0), 2},
        {"child 1 of 0", zu_scn3d_getobj3dchild(scene, 0, 1), 0},
        {"child -1 of 0", zu_scn3d_getobj3dchild(scene, 0, -1), -1},
        {"root 1 by -1", zu_scn3d_getobj3dchild(scene, -1, 1), 1},
        {"child of -2", zu_scn3d_getobj3dchild(scene, -2, 0), -1},
        {"child of 3", zu_scn3d_getobj3dchild(scene, 3, 0), -1},
        {"child in null", zu_scn3d_getobj3dchild(nullptr, 0, 0), -1},
        {"index of 1", zu_scn3d_getobj3dindex(scene, object(1)), 1},
        {"index of 0", zu_scn3d_getobj3dindex(scene, object(0)), 0},
        {"index of a stranger", zu_scn3d_getobj3dindex(scene, object(0) + 3), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(zu_scn3d_getnamedobj3d(scene, "PART1"), object(1));
    EXPECT_EQ(zu_scn3d_getnamedobj3d(scene, "part"), nullptr);
    EXPECT_EQ(zu_scn3d_getnamedobj3d(nullptr, "part1"), nullptr);
}

// A copy of a child is the parent's last child, owns every array and a
// face octree that points into its own faces, and outlives its source.
TEST_F(Scn3dHierarchyTest, CopiesShareNothingWithTheirSource)
{
    addobject("root");
    addobject("child");
    addobject("grandchild");
    zu_scn3d_linkobj3d(scene, 1, 0);
    zu_scn3d_linkobj3d(scene, 2, 1);
    zu_tobj3d *o = object(1);
    zu_obj3d_insertpoint(o, 5, 5, 5);
    zu_obj3d_makenormpts(o);
    zu_teng3dquatern key = {{1, 2, 3, 0, 0, 0, 1}};
    zu_obj3d_insertquaternanim(o, 0, &key);
    zu_obj3d_insertquaternanim(o, 1, &key);
    zu_testobj3d::giveoctree(o);
    toctreelink *item = zu_array_insertp32(o->octree.node[0].nbitem, o->octree.node[0].item, 0);
    item->number = 0;
    zu_obj3d_makepointer(o, scene);

    zu_scn3d_copyobj3d(scene, 1);
    ASSERT_EQ(scene->nbobj3d, 4);
    zu_tobj3d *copy = object(3), *source = object(1);
    EXPECT_STREQ(copy->name, "child");
    EXPECT_EQ(children(0), (std::vector<int>{1, 3}));
    EXPECT_EQ(copy->nbchild, 0);
    EXPECT_EQ(copy->parent, 0);
    EXPECT_EQ(copy->nbpoint, 4);
    EXPECT_EQ(copy->nbquatern, 2);
    EXPECT_NE(copy->point.get(), source->point.get());
    EXPECT_NE(copy->face.get(), source->face.get());
    ASSERT_GT(copy->nbnormal, 0);
    EXPECT_NE(copy->normal.get(), source->normal.get());
    EXPECT_NE(copy->quatern.get(), source->quatern.get());
    EXPECT_NE(copy->camerapoints.get(), source->camerapoints.get());
    ASSERT_EQ(copy->octree.nbnode, 1);
    ASSERT_EQ(copy->octree.node[0].nbitem, 1);
    EXPECT_EQ(copy->octree.node[0].item[0].pointer.get(), (void *)&copy->face[0]);
    EXPECT_TRUE(forestkept(scene));

    // Deleting the source leaves the copy whole (AddressSanitizer sees any
    // shared block).
    zu_scn3d_deleteobj3d(scene, 1);
    copy = object(2);
    EXPECT_STREQ(copy->name, "child");
    EXPECT_EQ(copy->point[9], 5.0f);
    EXPECT_EQ(copy->quatern[1].cell[2], 3.0f);
    zu_obj3d_insertpoint(copy, 1, 1, 1);
    EXPECT_TRUE(forestkept(scene));
    zu_scn3d_copyobj3d(scene, 5);
    zu_scn3d_copyobj3d(nullptr, 0);
    EXPECT_EQ(scene->nbobj3d, 3);
}

TEST_F(Scn3dHierarchyTest, SortingSwapsIndicesEverywhere)
{
    addobject("m3", 3);
    addobject("m1", 1);
    zu_scn3d_linkobj3d(scene, 1, 0);
    zu_scn3d_sortobj3d(scene);
    EXPECT_EQ(name(0), "m1");
    EXPECT_EQ(name(1), "m3");
    EXPECT_EQ(zu_scn3d_getobj3dparent(scene, 0), 1);
    EXPECT_EQ(children(1), (std::vector<int>{0}));
    EXPECT_EQ(roots(), (std::vector<int>{1}));

    // An object without faces stays where it is against the ones it is
    // compared with; equal keys never swap.
    freescene();
    makescene();
    addobject("m2", 2);
    addobject("none", 0, 0, false);
    addobject("m1", 1);
    addobject("m1b", 1);
    zu_scn3d_sortobj3d(scene);
    EXPECT_EQ(name(0), "m1");
    EXPECT_EQ(name(1), "none");
    EXPECT_EQ(name(2), "m1b");
    EXPECT_EQ(name(3), "m2");
    EXPECT_TRUE(forestkept(scene));
}

int released = 0;
void countrelease(void *) { released++; }

TEST_F(Scn3dHierarchyTest, InsertingGivesTheIndexAndReleasesScriptOwners)
{
    EXPECT_EQ(zu_scn3d_insertobj3d(scene, "a", 1, 2, 3), 0);
    zu_obj3d_setparentclass(object(0), scene, countrelease);
    released = 0;
    EXPECT_EQ(zu_scn3d_insertobj3d(scene, "b", 0, 0, 0), 1);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(object(0)->parentclass, 0u);
    EXPECT_EQ(object(0)->pos[2], 3.0f);
    EXPECT_EQ(roots(), (std::vector<int>{0, 1}));
    EXPECT_EQ(zu_scn3d_insertobj3d(nullptr, "c", 0, 0, 0), 0);
    // Deletion, copies and sorts release every owner too.
    for (auto edit : {+[](zu_tscn3d *s) { zu_scn3d_copyobj3d(s, 0); }, +[](zu_tscn3d *s) { zu_scn3d_sortobj3d(s); },
                      +[](zu_tscn3d *s) { zu_scn3d_deleteobj3d(s, 2); }}) {
        released = 0;
        zu_obj3d_setparentclass(object(1), scene, countrelease);
        edit(scene);
        EXPECT_EQ(released, 1);
        EXPECT_EQ(object(1)->parentclass, 0u);
    }
}

// Material cells with pictures named after their index; texture-animated
// where asked.
void addmaterials(zu_tscn3d *s, int n, std::vector<int> animated = {})
{
    for (int i = 0; i < n; i++) {
        zu_tmaterial3d *m = zu_array_insertp32(s->nbmaterial, s->material, s->nbmaterial);
        memset(m, 0, sizeof(*m));
        std::string name = "pic" + std::to_string(i);
        zu_p32set(m->bitmap, zu_bitmap_create(name.c_str(), 4, 4, 16));
        if (std::find(animated.begin(), animated.end(), i) != animated.end()) m->animationtype = 4;
    }
}

std::vector<std::string> materialnames(zu_tscn3d *s)
{
    std::vector<std::string> names;
    for (int i = 0; i < s->nbmaterial; i++)
        names.push_back(zu_bitmap_getname(s->material[i].bitmap.get()));
    return names;
}

TEST_F(Scn3dHierarchyTest, PurgeKeepsMaterialsOfAnySlotAndTextureAnimations)
{
    addmaterials(scene, 6, {4});
    int a = addobject("a"), b = addobject("b");
    // One-channel faces: slot 3 still counts; 0, 2 are unused, 4 animated.
    for (int k = 0; k < 4; k++) {
        object(a)->face[0].material[k] = k == 3 ? 3 : 1;
        object(b)->face[0].material[k] = 5;
    }
    zu_tmaterial3d *first = &scene->material[0];
    zu_material3d_setparentclass(first, scene, countrelease);
    released = 0;
    zu_scn3d_purgematerial3d(scene);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(materialnames(scene), (std::vector<std::string>{"pic1", "pic3", "pic4", "pic5"}));
    EXPECT_EQ(std::vector<int>(object(a)->face[0].material, object(a)->face[0].material + 4),
              (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(object(b)->face[0].material[2], 3);

    zu_scn3d_purgematerial3d(nullptr);
    freescene();
    makescene();
    zu_scn3d_purgematerial3d(scene);
    addmaterials(scene, 2);
    zu_scn3d_purgematerial3d(scene); // no faces: every picture freed
    EXPECT_EQ(scene->nbmaterial, 0);
}

TEST_F(Scn3dHierarchyTest, DeletingReplacingAndFindingMaterials)
{
    addmaterials(scene, 3);
    int o = addobject("o");
    zu_obj3d_insertface(object(o), 0, 1, 2);
    zu_obj3d_insertface(object(o), 0, 1, 2);
    for (int f = 0; f < 3; f++)
        object(o)->face[f].material[0] = f;
    zu_material3d_setparentclass(&scene->material[2], scene, countrelease);
    released = 0;
    zu_scn3d_deletematerial3d(scene, 0);
    EXPECT_EQ(released, 1) << "entries move: their script owners let go";
    EXPECT_EQ(materialnames(scene), (std::vector<std::string>{"pic1", "pic2"}));
    std::vector<int> got;
    for (int f = 0; f < 3; f++)
        got.push_back(object(o)->face[f].material[0]);
    EXPECT_EQ(got, (std::vector<int>{0, 0, 1}));
    for (int bad : {-1, 2})
        zu_scn3d_deletematerial3d(scene, bad);
    zu_scn3d_deletematerial3d(nullptr, 0);
    EXPECT_EQ(scene->nbmaterial, 2);

    // A picture the scene cannot take is freed.
    int blocks = zu_lowmem_getnbusedblock();
    zu_scn3d_replacematerial3d(scene, zu_bitmap_create("lost", 2, 2, 16), 2);
    zu_scn3d_replacematerial3d(nullptr, zu_bitmap_create("lost", 2, 2, 16), 0);
    zu_scn3d_replacematerial3d(scene, nullptr, 0);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
    zu_scn3d_replacematerial3d(scene, zu_bitmap_create("New", 8, 8, 16), 1);
    EXPECT_EQ(materialnames(scene), (std::vector<std::string>{"pic1", "New"}));

    EXPECT_EQ(zu_scn3d_getnamedmaterial3d(scene, "NEW"), &scene->material[1]);
    EXPECT_EQ(zu_scn3d_getnamedmaterial3d(scene, "pic"), nullptr);
    EXPECT_EQ(zu_scn3d_getmaterial3dindex(scene, &scene->material[1]), 1);
    EXPECT_EQ(zu_scn3d_getmaterial3dindex(scene, &scene->material[0]), 0);
    zu_tmaterial3d stranger = {};
    EXPECT_EQ(zu_scn3d_getmaterial3dindex(scene, &stranger), 0);
    EXPECT_EQ(zu_scn3d_getmaterial3dindex(nullptr, &stranger), 0);
}

// The immediate polygon of n vertices, vertex i at (i, 2i, 3i) with colour
// red 300 + i (low byte kept), green 10.9, blue i, and two channels of
// texture coordinates.
void fillpolygon(int n)
{
    zu_render_begin(1);
    for (int i = 0; i < n; i++) {
        zu_render_vertex((float)i, 2.0f * (float)i, 3.0f * (float)i, 300.0f + (float)i, 10.9f, (float)(i & 255));
        zu_render_mapchannel((float)i, 1.0f);
        zu_render_mapchannel(2.0f, (float)-i);
    }
    zu_render_abort();
}

TEST_F(Scn3dHierarchyTest, FacesComeFromTheImmediatePolygon)
{
    int o = addobject("o"); // 3 points, 1 face
    zu_testobj3d::giveoctree(object(o));
    const int mat[4] = {1, 2, 3, 4}, alpha[4] = {10, 11, 12, 13}, red[4] = {20, 21, 22, 23};
    const int green[4] = {30, 31, 32, 33}, blue[4] = {40, 41, 42, 43}, render[4] = {5, 6, 7, 300};
    fillpolygon(2);
    zu_scn3d_insertobj3dface(scene, o, 2, 1, 7, mat, alpha, red, green, blue, render, 1);
    EXPECT_EQ(object(o)->nbface, 1) << "two vertices make no face";

    fillpolygon(4);
    zu_scn3d_insertobj3dface(scene, o, 2, 1, 7, mat, alpha, red, green, blue, render, 1);
    zu_tobj3d *ob = object(o);
    EXPECT_EQ(ob->octree.nbnode, 0) << "the face octree is dropped";
    ASSERT_EQ(ob->nbface, 2);
    ASSERT_EQ(ob->nbpoint, 7);
    const tobj3dface &f = ob->face[1];
    EXPECT_EQ(f.flags, zu_obj3dface_flagtwosided);
    EXPECT_EQ(f.nbpoint, 4);
    EXPECT_EQ(f.nbchannel, 2);
    EXPECT_EQ(f.effectchannel, 1);
    EXPECT_EQ(f.smoothgroup, 7);
    EXPECT_EQ(f.firstpoint, 3);
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(f.material[k], mat[k]);
        EXPECT_EQ(f.rendermode[k], (uint8_t)render[k]);
        EXPECT_EQ(std::vector<int>(f.color[k], f.color[k] + 4),
                  (std::vector<int>{alpha[k], red[k], green[k], blue[k]}));
    }
    for (int i = 0; i < 4; i++) {
        const tobj3dpointface &c = ob->pointface[3 + i];
        EXPECT_EQ(c.point, 3 + i);
        EXPECT_EQ(ob->point[3 * (3 + i) + 2], 3.0f * (float)i);
        EXPECT_EQ(std::vector<int>(c.color, c.color + 4), (std::vector<int>{0, 44 + i, 10, i}));
        EXPECT_EQ(std::vector<int>(c.dynamiccolor, c.dynamiccolor + 4), (std::vector<int>{0, 44 + i, 10, i}));
        EXPECT_EQ(c.u[0], (float)i);
        EXPECT_EQ(c.v[1], (float)-i);
    }

    // 256 vertices make a 256-point face; more are ignored.
    for (int n : {256, 300}) {
        fillpolygon(n);
        zu_scn3d_insertobj3dface(scene, o, 1, 0, 1, mat, alpha, red, green, blue, render, 0);
        EXPECT_EQ(object(o)->face[object(o)->nbface - 1].nbpoint, 256);
        EXPECT_EQ(object(o)->face[object(o)->nbface - 1].flags, 0);
    }
    EXPECT_EQ(object(o)->nbpointface, 3 + 4 + 512);

    // The one-channel form: only the first entry of each array is set.
    fillpolygon(3);
    zu_scn3d_insertobj3dsimpleface(scene, o, 3, 1, 2, 100, 101, 102, 103, 9, 0);
    const tobj3dface &g = object(o)->face[object(o)->nbface - 1];
    EXPECT_EQ(g.nbchannel, 1);
    EXPECT_EQ(g.material[0], 2);
    EXPECT_EQ(std::vector<int>(g.color[0], g.color[0] + 4), (std::vector<int>{100, 101, 102, 103}));
    EXPECT_EQ(g.rendermode[0], 9);
    EXPECT_EQ(g.material[1], 0);
    EXPECT_EQ(g.rendermode[1], 0);

    int faces = object(o)->nbface;
    zu_scn3d_insertobj3dface(scene, 5, 1, 0, 1, mat, alpha, red, green, blue, render, 0);
    zu_scn3d_insertobj3dface(nullptr, 0, 1, 0, 1, mat, alpha, red, green, blue, render, 0);
    zu_scn3d_insertobj3dsimpleface(nullptr, 0, 3, 1, 2, 100, 101, 102, 103, 9, 0);
    EXPECT_EQ(object(o)->nbface, faces);
}

TEST_F(Scn3dHierarchyTest, SceneBoxHoldsTheOriginAndSkipsHiddenObjects)
{
    float lo[3], hi[3], c[3], r;
    zu_scn3d_calculatebox(nullptr, &lo[0], &hi[0], &lo[1], &hi[1], &lo[2], &hi[2]);
    EXPECT_EQ(std::vector<float>(lo, lo + 3), std::vector<float>(3, 0.0f));
    int a = zu_scn3d_insertobj3d(scene, "a", 5, 5, 5);
    zu_obj3d_insertpoint(object(a), 0, 0, 0);
    zu_obj3d_insertpoint(object(a), 1, 1, 1);
    int b = zu_scn3d_insertobj3d(scene, "hidden", -50, 0, 0);
    zu_obj3d_insertpoint(object(b), 0, 0, 0);
    zu_obj3d_hide(object(b));
    zu_scn3d_calculatebox(scene, &lo[0], &hi[0], &lo[1], &hi[1], &lo[2], &hi[2]);
    EXPECT_EQ(std::vector<float>(lo, lo + 3), std::vector<float>(3, 0.0f));
    EXPECT_EQ(std::vector<float>(hi, hi + 3), std::vector<float>(3, 6.0f));
    zu_scn3d_calculatesphere(scene, &c[0], &c[1], &c[2], &r);
    EXPECT_EQ(std::vector<float>(c, c + 3), std::vector<float>(3, 3.0f));
    EXPECT_NEAR(r, std::sqrt(108.0) / 2, 1e-4);
    zu_scn3d_calculatesphere(nullptr, &c[0], &c[1], &c[2], &r);
    EXPECT_EQ(r, 0.0f);
}

// Corner positions of a face in object space.
std::vector<std::array<float, 3>> corners(zu_tobj3d *o, int f) { return zu_testobj3d::facepositions(o)[(size_t)f]; }

TEST_F(Scn3dHierarchyTest, BoxesWeldToEightPointsAndSixQuads)
{
    ptr_teng3d.weldingsize = 0.01f;
    const float half[2][3] = {{1, 1, 1}, {2, 3, 4}};
    for (const auto &h : half) {
        freescene();
        makescene();
        zu_scn3d_createbox(scene, "box", 10, 20, 30, h[0], h[1], h[2], 0, 2, 200, 10, 20, 30);
        ASSERT_EQ(scene->nbobj3d, 1);
        zu_tobj3d *o = object(0);
        EXPECT_STREQ(o->name, "box");
        EXPECT_EQ(std::vector<float>(o->pos, o->pos + 3), (std::vector<float>{10, 20, 30}));
        ASSERT_EQ(o->nbpoint, 8);
        ASSERT_EQ(o->nbface, 6);
        std::vector<std::array<float, 3>> points;
        for (int p = 0; p < 8; p++)
            points.push_back({o->point[3 * p], o->point[3 * p + 1], o->point[3 * p + 2]});
        std::sort(points.begin(), points.end());
        std::vector<std::array<float, 3>> expected;
        for (float x : {-h[0], h[0]})
            for (float y : {-h[1], h[1]})
                for (float z : {-h[2], h[2]})
                    expected.push_back({x, y, z});
        EXPECT_EQ(points, expected);
        // Each face is one whole side: four corners sharing one coordinate.
        std::vector<std::pair<int, float>> sides;
        for (int f = 0; f < 6; f++) {
            const tobj3dface &face = o->face[f];
            ASSERT_EQ(face.nbpoint, 4);
            EXPECT_EQ(face.nbchannel, 1);
            EXPECT_EQ(face.effectchannel, 3);
            EXPECT_EQ(face.smoothgroup, 1);
            EXPECT_EQ(face.rendermode[0], 2);
            EXPECT_EQ(std::vector<int>(face.color[0], face.color[0] + 4), (std::vector<int>{200, 10, 20, 30}));
            auto c = corners(o, f);
            for (int a = 0; a < 3; a++)
                if (c[0][a] == c[1][a] && c[0][a] == c[2][a] && c[0][a] == c[3][a]) sides.push_back({a, c[0][a]});
        }
        std::sort(sides.begin(), sides.end());
        EXPECT_EQ(sides, (std::vector<std::pair<int, float>>{
                             {0, -h[0]}, {0, h[0]}, {1, -h[1]}, {1, h[1]}, {2, -h[2]}, {2, h[2]}}));
        EXPECT_EQ(scene->nbmaterial, 1) << "the check gives the scene its default material";
    }
    EXPECT_EQ(zu_scn3d_createbox(nullptr, "box", 0, 0, 0, 1, 1, 1, 0, 2, 255, 255, 255, 255), 0);
}

TEST_F(Scn3dHierarchyTest, SpheresHaveTriangleCapsAndAtLeastThreeSlices)
{
    const struct {
        int slices, faces;
    } cases[] = {{2, 9}, {3, 9}, {-5, 9}, {8, 64}};
    std::vector<std::vector<std::array<float, 3>>> three;
    for (const auto &c : cases) {
        freescene();
        makescene();
        zu_scn3d_createsphere(scene, "ball", 1, 2, 3, 10, c.slices, 0, 2, 255, 255, 255, 255);
        ASSERT_EQ(scene->nbobj3d, 1);
        zu_tobj3d *o = object(0);
        ASSERT_EQ(o->nbface, c.faces) << c.slices;
        int top = 0, bottom = 0, quads = 0;
        auto faces = zu_testobj3d::facepositions(o);
        for (const auto &f : faces) {
            for (const auto &p : f)
                EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 10.0f, 1e-3) << c.slices;
            bool hastop = false, hasbottom = false;
            for (const auto &p : f) {
                hastop |= std::fabs(p[1] - 10) < 1e-4f;
                hasbottom |= std::fabs(p[1] + 10) < 1e-4f;
            }
            if (f.size() == 3 && hastop) top++;
            if (f.size() == 3 && hasbottom) bottom++;
            if (f.size() == 4) quads++;
        }
        int n = c.faces == 9 ? 3 : 8;
        EXPECT_EQ(top, n) << c.slices;
        EXPECT_EQ(bottom, n) << c.slices;
        EXPECT_EQ(quads, n * n - 2 * n) << c.slices;
        if (c.slices == 3) three = faces;
        if (c.slices == 2) {
            auto two = faces;
            freescene();
            makescene();
            zu_scn3d_createsphere(scene, "ball", 1, 2, 3, 10, 3, 0, 2, 255, 255, 255, 255);
            EXPECT_EQ(zu_testobj3d::facepositions(object(0)), two) << "slices 2 builds as 3";
        }
    }
    EXPECT_EQ(zu_scn3d_createsphere(nullptr, "ball", 0, 0, 0, 1, 3, 0, 2, 255, 255, 255, 255), 0);
}

// A parent moving by (10, 0, 0) with no turn, a parent turned a quarter
// about z; the grandchild is folded through its already folded parent.
TEST_F(Scn3dHierarchyTest, KeysFoldDownTheHierarchy)
{
    for (const char *n : {"root", "child", "grandchild", "keyless"})
        addobject(n);
    zu_scn3d_linkobj3d(scene, 1, 0);
    zu_scn3d_linkobj3d(scene, 2, 1);
    zu_scn3d_linkobj3d(scene, 3, 0);
    const float h = std::sqrt(0.5f);
    // Position x, y, z, then the quaternion; key 1 of the root turns.
    zu_teng3dquatern root0 = {{10, 0, 0, 0, 0, 0, 1}}, root1 = {{0, 0, 0, 0, 0, h, h}};
    zu_teng3dquatern child = {{1, 2, 3, 0, 0, 0, 1}}, grand = {{1, 0, 0, 0, 0, 0, 1}};
    zu_obj3d_insertquaternanim(object(0), 0, &root0);
    zu_obj3d_insertquaternanim(object(0), 1, &root1);
    for (int k = 0; k < 3; k++)
        zu_obj3d_insertquaternanim(object(1), k, &child);
    zu_obj3d_insertquaternanim(object(2), 0, &grand);
    zu_scn3d_unhierarchyquatern(scene);

    zu_teng3dquatern got;
    zu_obj3d_getindexedquaternanim(object(0), 0, &got);
    EXPECT_EQ(got.cell[0], 10.0f) << "roots are unchanged";
    zu_obj3d_getindexedquaternanim(object(1), 0, &got);
    EXPECT_EQ(std::vector<float>(got.cell, got.cell + 3), (std::vector<float>{11, 2, 3}));
    zu_obj3d_getindexedquaternanim(object(1), 1, &got);
    // A quarter turn about z takes (1, 2) to (-2, 1) or (2, -1): either
    // way the length in the plane and z stay.
    EXPECT_NEAR(std::hypot(got.cell[0], got.cell[1]), std::sqrt(5.0f), 1e-5);
    EXPECT_NEAR(std::fabs(got.cell[0]), 2.0f, 1e-5);
    EXPECT_NEAR(got.cell[2], 3.0f, 1e-5);
    EXPECT_NEAR(std::fabs(got.cell[5]), h, 1e-5);
    zu_obj3d_getindexedquaternanim(object(1), 2, &got);
    EXPECT_EQ(std::vector<float>(got.cell, got.cell + 3), (std::vector<float>{1, 2, 3}))
        << "past the parent's keys the child's stay";
    zu_obj3d_getindexedquaternanim(object(2), 0, &got);
    EXPECT_EQ(std::vector<float>(got.cell, got.cell + 3), (std::vector<float>{12, 2, 3}));
    EXPECT_EQ(object(0)->nbchild, 2) << "links stay";
    EXPECT_EQ(object(2)->parent, 1);
    zu_scn3d_unhierarchyquatern(nullptr);
}

// Face 0 spans x 0..4 at y = z = 0 .. 2; face 1 is a small triangle near
// x = 10 (object at pivot (1, 0, 0), so scene space adds 1 to x).
// Many small faces, so that an octree build subdivides.
void addsmallfaces(zu_tobj3d *ob)
{
    for (int i = 0; i < 40; i++) {
        int p = ob->nbpoint;
        float x = (float)(i % 8) * 10, z = (float)(i / 8) * 10;
        zu_obj3d_insertpoint(ob, x, 0, z);
        zu_obj3d_insertpoint(ob, x + 1, 0, z);
        zu_obj3d_insertpoint(ob, x, 1, z + 1);
        zu_obj3d_insertface(ob, p, p + 1, p + 2);
    }
    zu_obj3d_makesphere(ob);
}

class Scn3dOctreeTest : public Scn3dHierarchyTest {
  protected:
    int o = 0;
    void SetUp() override
    {
        Scn3dHierarchyTest::SetUp();
        o = zu_scn3d_insertobj3d(scene, "o", 1, 0, 0);
        zu_tobj3d *ob = object(o);
        for (auto p : std::vector<std::array<float, 3>>{{0, 0, 0}, {4, 0, 0}, {0, 2, 2}, {9, 0, 0}, {9.5f, 1, 0}})
            zu_obj3d_insertpoint(ob, p[0], p[1], p[2]);
        zu_obj3d_insertface(ob, 0, 1, 2);
        zu_obj3d_insertface(ob, 3, 4, 3);
    }
};

TEST_F(Scn3dOctreeTest, CallbackFindsPlacesAndSizesFaces)
{
    zu_tobj3d *ob = object(o);
    float sx = 100, sy = 100, sz = 100, radius = -1;
    int id = 0;
    // Around (1, 0, 0): face 0 reaches 4 along x, 2 along y and z.
    void *item = zu_scn3d_insertoctreecallback(1, 0, 0, &sx, &sy, &sz, &radius, &id, ob, 0);
    EXPECT_EQ(item, &ob->face[0]);
    EXPECT_EQ(std::vector<float>({sx, sy, sz}), (std::vector<float>{4, 2, 2}));
    EXPECT_NEAR(radius, std::sqrt(24.0f), 1e-5);
    // A box too small for face 0 along x takes face 1 (x 10 .. 10.5).
    sx = 3, sy = sz = 3, id = 0;
    item = zu_scn3d_insertoctreecallback(8, 0, 0, &sx, &sy, &sz, &radius, &id, ob, 0);
    EXPECT_EQ(item, &ob->face[1]);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(std::vector<float>({sx, sy, sz}), (std::vector<float>{2.5f, 1, 0}));
    // From face 2 on there is none; nor in a box too small for all.
    id = 2, sx = sy = sz = 100;
    EXPECT_EQ(zu_scn3d_insertoctreecallback(0, 0, 0, &sx, &sy, &sz, &radius, &id, ob, 0), nullptr);
    id = 0, sx = sy = sz = 0.1f;
    EXPECT_EQ(zu_scn3d_insertoctreecallback(0, 0, 0, &sx, &sy, &sz, &radius, &id, ob, 0), nullptr);
    // The final request for excluded items gets none.
    id = 0;
    EXPECT_EQ(zu_scn3d_insertoctreecallback(0, 0, 0, nullptr, nullptr, nullptr, nullptr, &id, ob, 0), nullptr);

    id = 0;
    zu_scn3d_insertoctreecallback(0, 0, 0, &sx, &sy, &sz, &radius, &id, ob, 1);
    EXPECT_EQ(std::vector<float>({sx, sy, sz}), (std::vector<float>{3, 1, 1}));
    zu_scn3d_insertoctreecallback(0, 0, 0, &sx, &sy, &sz, &radius, &id, ob, 2);
    EXPECT_EQ(std::vector<float>({sx, sy, sz}), (std::vector<float>{2, 1, 1}));
    EXPECT_NEAR(radius, std::sqrt(6.0f), 1e-5);

    EXPECT_EQ(zu_scn3d_updateoctreecallback(1, ob), &ob->face[1]);
    EXPECT_EQ(zu_scn3d_updateoctreecallback(2, ob), nullptr);
    EXPECT_EQ(zu_scn3d_updateoctreecallback(-1, ob), nullptr);
}

TEST_F(Scn3dOctreeTest, OctreesAreBuiltForStillObjectsOnly)
{
    addsmallfaces(object(o));
    zu_teng3dquatern key = {{0, 0, 0, 0, 0, 0, 1}};
    zu_scn3d_copyobj3d(scene, o);
    zu_obj3d_insertquaternanim(object(1), 0, &key);
    zu_scn3d_copyobj3d(scene, o);
    zu_obj3d_freequaternanim(object(2));
    object(2)->nbmorph = 2;

    zu_winbox_printconsol("-");
    zu_scn3d_insertoctree(scene);
    EXPECT_EQ(zu_test_consollines(2), (std::vector<std::string>{"-", "Creating octree..."}));
    int built = 0;
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d *x = object(i);
        bool still = x->nbquatern == 0 && x->nbmorph == 0;
        EXPECT_EQ(x->octree.nbnode > 0, still) << i;
        built += still;
        // Every item is a face of its own object, every face held once.
        std::vector<int> seen(x->nbface, 0);
        for (int n = 0; n < x->octree.nbnode; n++)
            for (int k = 0; k < x->octree.node[n].nbitem; k++) {
                toctreelink &l = x->octree.node[n].item[k];
                ASSERT_GE(l.number, 0);
                ASSERT_LT(l.number, x->nbface);
                EXPECT_EQ(l.pointer.get(), (void *)&x->face[l.number]);
                seen[l.number]++;
            }
        if (still) {
            EXPECT_EQ(seen, std::vector<int>(x->nbface, 1));
        }
        EXPECT_EQ(x->octree.nbexclude, 0);
    }
    EXPECT_EQ(built, 1);
    zu_scn3d_deleteoctree(scene);
    for (int i = 0; i < scene->nbobj3d; i++)
        EXPECT_EQ(object(i)->octree.nbnode, 0);
    zu_scn3d_insertoctree(nullptr);
}

// Deleting an object frees its face octree with the rest of it.
TEST_F(Scn3dOctreeTest, DeletingAnObjectFreesItsOctree)
{
    addsmallfaces(object(o));
    zu_scn3d_copyobj3d(scene, o);
    zu_scn3d_copyobj3d(scene, o);
    // Two equal copies: the first deleted without an octree tells what an
    // object's own blocks are; the second goes with its octree built.
    int start = zu_lowmem_getnbusedblock();
    zu_scn3d_deleteobj3d(scene, scene->nbobj3d - 1);
    int objectblocks = start - zu_lowmem_getnbusedblock();
    ASSERT_GT(objectblocks, 0);
    zu_scn3d_insertoctree(scene);
    ASSERT_GT(object(scene->nbobj3d - 1)->octree.nbnode, 0);
    zu_scn3d_deleteobj3d(scene, scene->nbobj3d - 1);
    zu_scn3d_deleteoctree(scene);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), start - 2 * objectblocks);
}

// Two octrees alike node for node and bit for bit.
void expectsameoctree(const zu_toctree &a, const zu_toctree &b)
{
    ASSERT_EQ(a.levels, b.levels);
    ASSERT_EQ(a.nbnode, b.nbnode);
    // Items point at the object's faces, children into each tree's own nodes.
    auto samelinks = [](int n, const toctreelink *x, const toctreelink *y, bool items = true) {
        for (int k = 0; k < n; k++)
            if (x[k].number != y[k].number || (items && x[k].pointer.get() != y[k].pointer.get())) return false;
        return true;
    };
    for (int i = 0; i < a.nbnode; i++) {
        const toctreenode &x = a.node[i], &y = b.node[i];
        EXPECT_EQ(x.level, y.level) << i;
        EXPECT_EQ(memcmp(x.centre, y.centre, sizeof x.centre), 0) << i;
        EXPECT_EQ(memcmp(x.size, y.size, sizeof x.size), 0) << i;
        EXPECT_EQ(memcmp(&x.radius, &y.radius, sizeof x.radius), 0) << i;
        ASSERT_EQ(x.nbchild, y.nbchild) << i;
        EXPECT_TRUE(samelinks(x.nbchild, x.child.get(), y.child.get(), false)) << i;
        ASSERT_EQ(x.nbitem, y.nbitem) << i;
        EXPECT_TRUE(samelinks(x.nbitem, x.item.get(), y.item.get())) << i;
    }
    ASSERT_EQ(a.nbexclude, b.nbexclude);
    EXPECT_TRUE(samelinks(a.nbexclude, a.exclude.get(), b.exclude.get()));
}

// Objects of faces over a grid of quads, one per case: in rows, shuffled,
// far from the origin, with odd faces (degenerate, a sliver, a corner that
// is not a number), a single face.
void insertfaceobjects(zu_tscn3d *scene)
{
    struct tcase {
        const char *name;
        int side;      // side x side quads, two triangles each
        float step;    // quad size
        float offset;  // added to every coordinate
        bool shuffled; // faces in a random order, not row by row
        bool odd;      // plus a degenerate face, a sliver and a face with a NaN corner
    };
    const tcase cases[] = {
        {"rows", 20, 1.0f, 0.0f, false, false},
        {"shuffled", 20, 1.0f, 0.0f, true, false},
        {"far and rounded", 16, 0.37f, 1.0e5f, true, false},
        {"odd faces", 12, 2.0f, -3.0f, false, true},
        {"one face", 1, 5.0f, 0.0f, false, false},
    };
    std::mt19937 random(53);
    for (const tcase &c : cases) {
        int i = zu_scn3d_insertobj3d(scene, c.name, 0, 0, 0);
        zu_tobj3d *ob = &scene->obj3d[i];
        std::vector<std::array<int, 3>> faces;
        for (int y = 0; y < c.side; y++)
            for (int x = 0; x < c.side; x++) {
                int p = ob->nbpoint;
                for (int k = 0; k < 4; k++) {
                    float px = (float)(x + (k & 1)) * c.step + c.offset, pz = (float)(y + (k >> 1)) * c.step + c.offset;
                    zu_obj3d_insertpoint(ob, px, (float)((x * 7 + y * 3) % 5) * c.step * 0.25f, pz);
                }
                faces.push_back({p, p + 1, p + 2});
                faces.push_back({p + 1, p + 3, p + 2});
            }
        // The box from the grid alone: a corner that is not a number would
        // leave the object without one.
        zu_obj3d_makesphere(ob);
        if (c.odd) {
            int p = ob->nbpoint;
            zu_obj3d_insertpoint(ob, 4, 0, 4);
            zu_obj3d_insertpoint(ob, 4, 0, 4.0001f);
            zu_obj3d_insertpoint(ob, NAN, 0, 1);
            faces.push_back({p, p, p});
            faces.push_back({p, p + 1, p});
            faces.push_back({p, p + 2, p + 1});
        }
        if (c.shuffled) std::shuffle(faces.begin(), faces.end(), random);
        for (const auto &f : faces)
            zu_obj3d_insertface(ob, f[0], f[1], f[2]);
    }
}

// The scene's build judges faces through its index, many at once; the tree
// it makes must be the one the plain callback scan makes, node for node and
// bit for bit, whatever the faces' order, size or rounding.
TEST_F(Scn3dHierarchyTest, FaceOctreeIsTheOneThePlainScanBuilds)
{
    insertfaceobjects(scene);
    zu_scn3d_insertoctree(scene);
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d *ob = object(i);
        SCOPED_TRACE(ob->name);
        zu_toctree *plain =
            zu_octree_new(ob->pos[0] + ob->spherepos[0], ob->pos[1] + ob->spherepos[1], ob->pos[2] + ob->spherepos[2],
                          ob->size[0], ob->size[1], ob->size[2], 1.0f, zu_scn3d_insertoctreecallback, ob);
        ASSERT_NE(plain, nullptr);
        ASSERT_GT(ob->octree.nbnode, 1);
        expectsameoctree(ob->octree, *plain);
        zu_octree_free(plain);
    }
}

// The scene's build settles shared faces on the candidates' shapes and
// makes only the children that keep faces. Objects of two to eight faces,
// with near misses (faces one float step apart), degenerate faces, a
// corner that is not a number and far ones, give small trees where every
// node's choice shows: each must be the one the plain callback scan builds.
TEST_F(Scn3dHierarchyTest, FewFaceOctreesAreTheOnesThePlainScanBuilds)
{
    std::mt19937 random(71);
    std::uniform_real_distribution<float> at(-6.0f, 6.0f), size(0.01f, 3.0f);
    int built = 0;
    for (int round = 0; round < 60; round++) {
        SCOPED_TRACE(round);
        zu_tscn3d *few = zu_scn3d_new();
        zu_tobj3d *ob = &few->obj3d[zu_scn3d_insertobj3d(few, "few", 0, 0, 0)];
        int nbface = 2 + round % 7;
        float far = round % 5 == 4 ? 3.0e7f : 0.0f;
        for (int f = 0; f < nbface; f++) {
            float x = at(random) + far, y = at(random), z = at(random) + far, d = size(random);
            if (f == 1) x = std::nextafter(ob->point[0], INFINITY); // one step from the first face
            int p = ob->nbpoint;
            zu_obj3d_insertpoint(ob, x, y, z);
            zu_obj3d_insertpoint(ob, x + d, y, z + (round % 3 == 0 ? 0.0f : d));
            zu_obj3d_insertpoint(ob, x, y + d, z + d);
            zu_obj3d_insertface(ob, p, p + 1, p + 2);
        }
        zu_obj3d_makesphere(ob);
        if (round % 6 == 5) {
            int p = ob->nbpoint;
            zu_obj3d_insertpoint(ob, 1, 1, 1);
            zu_obj3d_insertpoint(ob, NAN, 1, 2);
            zu_obj3d_insertface(ob, p, p, p);
            zu_obj3d_insertface(ob, p, p + 1, p);
        }
        zu_scn3d_insertoctree(few);
        ob = &few->obj3d[0];
        zu_toctree *plain =
            zu_octree_new(ob->pos[0] + ob->spherepos[0], ob->pos[1] + ob->spherepos[1], ob->pos[2] + ob->spherepos[2],
                          ob->size[0], ob->size[1], ob->size[2], 1.0f, zu_scn3d_insertoctreecallback, ob);
        ASSERT_EQ(plain == nullptr, ob->octree.nbnode == 0);
        if (plain != nullptr) {
            expectsameoctree(ob->octree, *plain);
            built++;
        }
        zu_octree_free(plain);
        zu_scn3d_free(few);
    }
    EXPECT_GT(built, 30);
}

// Lines "Float imprecision detected!" printed since the marker line.
int imprecisionlines(const char *marker)
{
    std::vector<std::string> lines = zu_test_consollines(ZU_WINBOX_CONSOLNBLINE);
    int n = 0;
    for (size_t i = lines.size(); i-- > 0 && lines[i] != marker;)
        n += lines[i] == "zu_octree_new() error: Float imprecision detected!";
    return n;
}

// Far from the origin a float step outgrows the boxes' half-unit margin and
// the build's check finds items outside the box they were given: the many-
// at-once judge must report each such item as the plain scan does, and
// build the same tree.
TEST_F(Scn3dHierarchyTest, FaceOctreeReportsImprecisionAsThePlainScanDoes)
{
    const struct {
        float offset, step;
        bool reported; // whether the check finds any
    } cases[] = {{1.0e4f, 0.37f, false}, {5.0e6f, 1.5f, false}, {2.0e7f, 1.3f, true}, {4.0e7f, 7.0f, true}};
    // Children of equal spheres share no face: the debug check stays quiet.
    int debug = zu_sys_getdebugmode();
    zu_sys_setdebugmode(1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        zu_tscn3d *far = zu_scn3d_new();
        zu_tobj3d *ob = &far->obj3d[zu_scn3d_insertobj3d(far, "far", 0, 0, 0)];
        for (int y = 0; y < 12; y++)
            for (int x = 0; x < 12; x++) {
                int p = ob->nbpoint;
                for (int k = 0; k < 4; k++)
                    zu_obj3d_insertpoint(ob, (float)(x + (k & 1)) * c.step + c.offset, (float)((x + y) % 3) * c.step,
                                         (float)(y + (k >> 1)) * c.step + c.offset);
                zu_obj3d_insertface(ob, p, p + 1, p + 2);
                zu_obj3d_insertface(ob, p + 1, p + 3, p + 2);
            }
        zu_obj3d_makesphere(ob);
        zu_winbox_printconsol("-- fit build");
        zu_scn3d_insertoctree(far);
        ob = &far->obj3d[0];
        int fit = imprecisionlines("-- fit build");
        zu_winbox_printconsol("-- plain build");
        zu_toctree *plain =
            zu_octree_new(ob->pos[0] + ob->spherepos[0], ob->pos[1] + ob->spherepos[1], ob->pos[2] + ob->spherepos[2],
                          ob->size[0], ob->size[1], ob->size[2], 1.0f, zu_scn3d_insertoctreecallback, ob);
        int scan = imprecisionlines("-- plain build");
        std::vector<std::string> lines = zu_test_consollines(ZU_WINBOX_CONSOLNBLINE);
        for (size_t i = lines.size(); i-- > 0 && lines[i] != "-- fit build";)
            EXPECT_EQ(lines[i].find("redondancies"), std::string::npos) << lines[i];
        EXPECT_EQ(fit, scan);
        EXPECT_EQ(scan > 0, c.reported) << scan;
        ASSERT_EQ(plain == nullptr, ob->octree.nbnode == 0);
        if (plain != nullptr) expectsameoctree(ob->octree, *plain);
        zu_octree_free(plain);
        zu_scn3d_free(far);
    }
    zu_sys_setdebugmode(debug);
}

// A scene judged quiet builds its face octrees without a report: each
// named case, then seeded scenes from the origin out to where float steps
// outgrow the boxes' margin, some with a point that is not a number.
TEST_F(Scn3dHierarchyTest, QuietScenesBuildTheirOctreesWithoutReports)
{
    int debug = zu_sys_getdebugmode();
    zu_sys_setdebugmode(0);
    // One object: a grid of n x n quads of the given step at offset on x
    // and z, its first point replaced by `odd` when that is not 0.
    auto grid = [](zu_tscn3d *scene, float offset, float step, int n, float odd) {
        zu_tobj3d *ob = &scene->obj3d[zu_scn3d_insertobj3d(scene, "grid", 0, 0, 0)];
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++) {
                int p = ob->nbpoint;
                for (int k = 0; k < 4; k++)
                    zu_obj3d_insertpoint(ob, (float)(x + (k & 1)) * step + offset, (float)((x + y) % 3) * step,
                                         (float)(y + (k >> 1)) * step + offset);
                zu_obj3d_insertface(ob, p, p + 1, p + 2);
                zu_obj3d_insertface(ob, p + 1, p + 3, p + 2);
            }
        if (odd != 0.0f) ob->point[0] = odd;
        zu_obj3d_makesphere(ob);
        return ob;
    };
    auto reports = [](zu_tscn3d *scene) {
        zu_winbox_printconsol("-- quiet build");
        zu_scn3d_insertoctree(scene);
        return imprecisionlines("-- quiet build");
    };
    const struct {
        const char *name;
        float offset, step, odd;
        bool keys, debug, quiet;
    } cases[] = {
        {"near", 1.0e3f, 0.37f, 0.0f, false, false, true},
        {"edge", ZU_OCTREE_EXACTRANGE - 12 * 0.5f, 0.5f, 0.0f, false, false, true},
        {"past the edge", ZU_OCTREE_EXACTRANGE - 12 * 0.5f, 0.6f, 0.0f, false, false, false},
        {"far", 2.0e7f, 1.3f, 0.0f, false, false, false},
        {"far with keys", 2.0e7f, 1.3f, 0.0f, true, false, true},
        {"not a number", 0.0f, 1.0f, NAN, false, false, false},
        {"infinite", 0.0f, 1.0f, INFINITY, false, false, false},
        {"debug check", 1.0e3f, 0.37f, 0.0f, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        zu_tscn3d *scene = zu_scn3d_new();
        zu_tobj3d *ob = grid(scene, c.offset, c.step, 12, c.odd);
        if (c.keys) {
            zu_teng3dquatern *key = zu_eng3d_quaternnew();
            zu_obj3d_insertquaternanim(ob, 0, key);
            zu_eng3d_quaternfree(key);
        }
        zu_sys_setdebugmode(c.debug ? 1 : 0);
        EXPECT_EQ(zu_scn3d_isoctreequiet(scene) != 0, c.quiet);
        if (c.quiet) {
            EXPECT_EQ(reports(scene), 0);
        }
        zu_sys_setdebugmode(0);
        zu_scn3d_free(scene);
    }
    zu_tscn3d *empty = zu_scn3d_new();
    EXPECT_EQ(zu_scn3d_isoctreequiet(empty), 1);
    zu_scn3d_free(empty);
    EXPECT_EQ(zu_scn3d_isoctreequiet(nullptr), 1);

    std::mt19937 random(63);
    const float offsets[] = {0.0f, -1.0e3f, 8.0e3f, 1.6e4f, -1.6e4f, 3.0e4f, 6.0e4f, 1.0e6f, 2.0e7f};
    int quiet = 0, loud = 0, reported = 0;
    for (int trial = 0; trial < 120; trial++) {
        zu_tscn3d *scene = zu_scn3d_new();
        int objects = 1 + (int)(random() % 3);
        for (int i = 0; i < objects; i++) {
            float offset = offsets[random() % (sizeof offsets / sizeof offsets[0])];
            float step = 0.05f + (float)(random() % 1000) * 0.008f;
            float odd = random() % 16 == 0 ? NAN : 0.0f;
            grid(scene, offset, step, 3 + (int)(random() % 6), odd);
        }
        int lines = reports(scene);
        // Judged after the build: it sorts the objects, which moves nothing.
        if (zu_scn3d_isoctreequiet(scene)) {
            quiet++;
            EXPECT_EQ(lines, 0) << trial;
        } else {
            loud++;
            reported += lines > 0;
        }
        zu_scn3d_free(scene);
    }
    // The seeds reach both sides, and builds that do report.
    EXPECT_GT(quiet, 20);
    EXPECT_GT(loud, 20);
    EXPECT_GT(reported, 0);
    zu_sys_setdebugmode(debug);
}

// The judgement takes each object's box of points in one pass: it must
// agree with a point-by-point look at every sum of point and pivot, for
// sets with a NaN or an infinity on any axis and at any place (first, last,
// between), sums that round onto the range's edge or just past it, and
// pivots near and beyond the range.
TEST_F(Scn3dHierarchyTest, QuietJudgementAgreesWithEveryPoint)
{
    int debug = zu_sys_getdebugmode();
    zu_sys_setdebugmode(0);
    const float range = ZU_OCTREE_EXACTRANGE;
    auto pointwise = [&](zu_tscn3d *scene) {
        for (int i = 0; i < scene->nbobj3d; i++) {
            const zu_tobj3d &o = scene->obj3d[i];
            if (o.nbquatern > 0 || o.nbmorph > 0 || o.nbface <= 0) continue;
            for (int a = 0; a < 3; a++)
                if (!(std::fabs(o.pos[a]) <= range)) return 0;
            for (int k = 0; k < 3 * o.nbpoint; k++)
                if (!(std::fabs(o.point[k] + o.pos[k % 3]) <= range)) return 0;
        }
        return 1;
    };
    const float odd[] = {NAN, INFINITY, -INFINITY, range, -range, std::nextafter(range, 2 * range),
                         range - 0.25f, 1.0e30f, -0.0f};
    const float pivots[] = {0.0f, 100.0f, -range + 1.0f, range, std::nextafter(range, 2 * range), 3.0e4f};
    std::mt19937 random(6363);
    int quiet = 0, loud = 0;
    for (int trial = 0; trial < 400; trial++) {
        zu_tscn3d *scene = zu_scn3d_new();
        int objects = 1 + (int)(random() % 3);
        for (int i = 0; i < objects; i++) {
            float pivot = pivots[random() % (sizeof pivots / sizeof pivots[0])];
            zu_tobj3d *ob = &scene->obj3d[zu_scn3d_insertobj3d(scene, "set", 0, 0, 0)];
            ob->pos[random() % 3] = pivot;
            int n = 1 + (int)(random() % 9);
            // z, y, x: the trials were tuned with the draws for a call's
            // arguments made last argument first.
            for (int k = 0; k < n; k++) {
                float z = (float)(random() % 2000) - 1000.0f, y = (float)(random() % 2000) - 1000.0f;
                zu_obj3d_insertpoint(ob, (float)(random() % 2000) - 1000.0f, y, z);
            }
            zu_obj3d_insertface(ob, 0, n > 1 ? 1 : 0, n - 1);
            // One odd coordinate now and then, anywhere; an edge value is
            // meant with the pivot taken off.
            if (random() % 2 == 0) {
                int k = (int)(random() % (uint32_t)(3 * n));
                float v = odd[random() % (sizeof odd / sizeof odd[0])];
                ob->point[k] = std::isfinite(v) && std::fabs(v) >= range - 1.0f ? v - ob->pos[k % 3] : v;
            }
        }
        int expected = pointwise(scene);
        EXPECT_EQ(zu_scn3d_isoctreequiet(scene), expected) << trial;
        // The check's judgement of the scene it leaves, object by object;
        // in debug mode every build may assert.
        int judged = -1;
        zu_scn3d_checkparts(scene, ZU_SCN3D_CHECKALL, &judged);
        EXPECT_EQ(judged, expected) << trial;
        zu_sys_setdebugmode(1);
        zu_scn3d_checkparts(scene, ZU_SCN3D_CHECKALL, &judged);
        EXPECT_EQ(judged, 0) << trial;
        zu_sys_setdebugmode(0);
        (expected ? quiet : loud)++;
        zu_scn3d_free(scene);
    }
    EXPECT_GT(quiet, 50);
    EXPECT_GT(loud, 50);
    zu_sys_setdebugmode(debug);
}

// Both builds stay the ones the octree made before it judged many items at
// once and settled shared items by their smallest sphere: the stored bytes
// of each object's face octree (FNV-1a of the chunk), odd faces included.
TEST_F(Scn3dHierarchyTest, FaceOctreesStayTheStoredOnes)
{
    insertfaceobjects(scene);
    zu_scn3d_insertoctree(scene);
    const uint64_t stored[] = {0x81a8ac3765d04451ull, 0x743db4e24b23a27dull, 0x8aef1ddd14036898ull,
                               0x40a1c16e50088cc3ull, 0xee911613f04be74aull};
    ASSERT_EQ(scene->nbobj3d, 5);
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d *ob = object(i);
        SCOPED_TRACE(ob->name);
        zu_testchunk::bytes chunk = zu_testchunk::written([&](int h) { zu_octree_savechunck(&ob->octree, h); });
        uint64_t hash = 14695981039346656037ull;
        for (uint8_t c : chunk)
            hash = (hash ^ c) * 1099511628211ull;
        EXPECT_EQ(hash, stored[i]) << std::hex << hash;
    }
}

// Scripts: names read as strings, arrays handed by address, out-arguments
// written back, and the wrappers that pass a null scene on or report more.
class Scn3dHierarchyScriptTest : public ZuScriptCallTest {
  protected:
    void run(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_testrun("hierarchy", operation, args, zu_wextools_ginstall);
    }
    // Whether the last call reported a script error.
    bool reported()
    {
        auto lines = zu_test_consollines(6);
        bool found = false;
        for (const auto &l : lines)
            found |= l == "  Error C file:\"sources/zu_scn3d\"";
        zu_winbox_printconsol("-");
        return found;
    }
};

TEST_F(Scn3dHierarchyScriptTest, CallsReadTheirArgumentsInOrder)
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_winbox_printconsol("-");
    run("zu_scn3d_insertobj3d",
        {zu_testpointer(scene), zu_teststring("Alpha"), zu_testfloat(5), zu_testfloat(5), zu_testfloat(5)});
    run("zu_scn3d_insertobj3d",
        {zu_testpointer(scene), zu_teststring("beta"), zu_testfloat(0), zu_testfloat(0), zu_testfloat(0)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 1);
    run("zu_scn3d_getnamedobj3d", {zu_testpointer(scene), zu_teststring("ALPHA")});
    EXPECT_EQ(zu_wex_getvariablearesult(), (void *)zu_scn3d_getindexedobj3d(scene, 0));
    run("zu_scn3d_linkobj3d", {zu_testpointer(scene), zu_testint(1), zu_testint(0)});
    EXPECT_EQ(zu_scn3d_getobj3dparent(scene, 1), 0);

    zu_render_begin(1);
    for (float x : {0.0f, 1.0f, 0.0f})
        zu_render_vertex(x, 1.0f - x, 1.0f, 255, 255, 255);
    int mat[4] = {0, 0, 0, 0}, level[4] = {1, 2, 3, 4}, rgb[4] = {9, 9, 9, 9}, render[4] = {2, 3, 4, 5};
    run("zu_scn3d_insertobj3dface", {zu_testpointer(scene), zu_testint(0), zu_testint(2), zu_testint(1), zu_testint(4),
                                     zu_testpointer(mat), zu_testpointer(level), zu_testpointer(rgb),
                                     zu_testpointer(rgb), zu_testpointer(rgb), zu_testpointer(render), zu_testint(1)});
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, 0);
    ASSERT_EQ(o->nbface, 1);
    EXPECT_EQ(o->face[0].nbchannel, 2);
    EXPECT_EQ(o->face[0].smoothgroup, 4);
    EXPECT_EQ(o->face[0].color[3][0], 4);
    EXPECT_EQ(o->face[0].rendermode[3], 5);
    EXPECT_EQ(o->face[0].flags, 1);
    EXPECT_FALSE(reported());

    run("zu_scn3d_calculatebox",
        {zu_testpointer(scene), zu_testregister('f', 1), zu_testregister('f', 2), zu_testregister('f', 3),
         zu_testregister('f', 4), zu_testregister('f', 5), zu_testregister('f', 6)});
    EXPECT_EQ(std::vector<float>({freg(1), freg(2), freg(3), freg(4), freg(5), freg(6)}),
              (std::vector<float>{0, 6, 0, 6, 0, 6}));

    // Null scenes: these pass it on quietly, these report it.
    run("zu_scn3d_getnbparentobj3d", {zu_testpointer(nullptr)});
    run("zu_scn3d_getindexedparentobj3d", {zu_testpointer(nullptr), zu_testint(0)});
    run("zu_scn3d_purgematerial3d", {zu_testpointer(nullptr)});
    run("zu_scn3d_insertobj3dsimpleface", {zu_testpointer(nullptr), zu_testint(0)});
    EXPECT_FALSE(reported());
    for (const char *operation : {"zu_scn3d_linkobj3d", "zu_scn3d_deleteobj3d", "zu_scn3d_copyobj3d",
                                  "zu_scn3d_getnamedobj3d", "zu_scn3d_insertoctree", "zu_scn3d_insertobj3d"}) {
        run(operation, {zu_testpointer(nullptr), zu_testint(0), zu_testint(0)});
        EXPECT_TRUE(reported()) << operation;
    }
    run("zu_scn3d_getobj3dindex", {zu_testpointer(scene), zu_testpointer(nullptr)});
    EXPECT_TRUE(reported());
    run("zu_scn3d_getmaterial3dindex", {zu_testpointer(scene), zu_testpointer(nullptr)});
    EXPECT_TRUE(reported());
    // The picture handed over is freed even so.
    zu_mem_nofreelist();
    zu_tbitmap *lost = zu_bitmap_create("lost", 2, 2, 16);
    int withlost = zu_lowmem_getnbusedblock();
    run("zu_scn3d_replacematerial3d", {zu_testpointer(nullptr), zu_testpointer(lost), zu_testint(0)});
    EXPECT_TRUE(reported());
    EXPECT_LT(zu_lowmem_getnbusedblock(), withlost);
    zu_mem_usefreelist();
    zu_scn3d_free(scene);
}

} // namespace
