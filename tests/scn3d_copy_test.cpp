// Scene copies and merges share nothing with their source, materials are
// matched by picture name in any case, the consistency pass repairs what a
// save must not carry, and the scene's animation tracks are halved,
// deleted and counted frame by frame.
#include "zu_testgles.h"
#include "zu_testscn3d.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_field.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_scn3d.h"

#include <cmath>
#include <functional>
#include <set>
#include <utility>

using zu_testscn3d::picture;
using zu_testscn3d::richscene;

namespace {

// Every block the scene owns, by address.
std::set<const void *> blocks(zu_tscn3d *s)
{
    // Works on the scene's arrays first. A scene may lack some of these blocks, so null can enter
    // the set and is taken out again at the end.
    std::set<const void *> b = {s->material.get(), s->obj3d.get(), s->root.get(), s->cameraanim.get(),
                                s->field.get()};
    // Only the address of each bitmap goes in. Whatever a bitmap itself points to is not followed,
    // so sharing below that level would go unnoticed here.
    for (int i = 0; i < s->nbmaterial; i++)
        b.insert(s->material[i].bitmap.get());
    // A block type added to the object has to be added to this list too, or the deep copy test
    // cannot see that it is shared. The projected points and camera normals are not in the list.
    for (int i = 0; i < s->nbobj3d; i++) {
        zu_tobj3d &o = s->obj3d[i];
        for (const void *p : {(const void *)o.point.get(), (const void *)o.normal.get(), (const void *)o.face.get(),
                              (const void *)o.pointface.get(), (const void *)o.quatern.get(),
                              (const void *)o.morphpoint.get(), (const void *)o.morphnormal.get(),
                              (const void *)o.child.get(), (const void *)o.field.get(),
                              (const void *)o.octree.node.get(), (const void *)o.camerapoints.get()})
            b.insert(p);
    }
    // Without this, two scenes that both lack some block would have null in common and be reported
    // as sharing it.
    b.erase(nullptr);
    return b;
}

class ScnCopyTest : public ZuDriverTest {};

TEST_F(ScnCopyTest, CopyIsDeepAndOutlivesItsSource)
{
    zu_tscn3d *source = richscene();
    // Renderer handles and geometry as an install leaves them.
    void *texture = zu_mem_clearalloc(16);
    // The handle and both geometry fields are filled by hand with plain zeroed blocks, so the test
    // needs no installed renderer to prove that a copy drops them.
    source->material[0].handle3dindex = 3;
    zu_p32set(source->material[0].handle3d, texture);
    // One block serves as both static and dynamic geometry. It is therefore freed once below,
    // while both fields have to be cleared.
    zu_tgeom *fake = static_cast<zu_tgeom *>(zu_mem_clearalloc(64));
    zu_p32set(source->staticgeom, fake);
    zu_p32set(source->dynamicgeom, fake);

    zu_tscn3d *copy = zu_scn3d_copy(source);
    ASSERT_NE(copy, nullptr);
    zu_testscn3d::expectsamescene(source, copy);
    EXPECT_EQ(copy->material[0].handle3d.get(), nullptr);
    EXPECT_EQ(copy->material[0].handle3dindex, 0);
    EXPECT_EQ(copy->staticgeom.get(), nullptr);
    EXPECT_EQ(copy->dynamicgeom.get(), nullptr);
    EXPECT_EQ(copy->geom.get(), nullptr);
    EXPECT_EQ(copy->obj3d[1].scene.get(), copy);
    // The sets are compared while both scenes are alive. After the source is freed, its addresses
    // could be handed out again and the comparison would mean nothing.
    std::set<const void *> mine = blocks(copy), theirs = blocks(source);
    for (const void *p : mine)
        EXPECT_EQ(theirs.count(p), 0u) << "a block is shared";

    zu_mem_dealloc(texture);
    zu_mem_dealloc(fake);
    source->staticgeom.address = source->dynamicgeom.address = 0;
    source->material[0].handle3d.address = 0;
    zu_scn3d_free(source);
    // Everything of the copy is still its own to read, change and free.
    zu_tobj3d *o = &copy->obj3d[2];
    // The default of 0 differs from the stored 14, so a lost key cannot pass for a found one.
    EXPECT_EQ(zu_field_getnamedkeyint(o->field.get(), "speed", 0), 14);
    EXPECT_STREQ(copy->material[1].bitmap->name, "Wood");
    // Inserting a point and deleting the octree change the copy's own blocks after the source is
    // gone. A pointer left into the source would be used or freed here a second time.
    zu_obj3d_insertpoint(o, 1, 2, 3);
    zu_octree_deleteall(&o->octree);
    zu_scn3d_free(copy);
}

TEST_F(ScnCopyTest, CopyOfNothingIsNothing) { EXPECT_EQ(zu_scn3d_copy(nullptr), nullptr); }

class ScnCopyGlesTest : public ZuGlesTest {};

// The copy takes the source's installed handles with it unless they are
// cleared: uninstalling and freeing the source would leave the copy's
// install giving back buffers and textures already gone.
TEST_F(ScnCopyGlesTest, CopyInstallsAndDrawsAfterTheInstalledSourceIsGone)
{
    // GTEST_SKIP returns from the test body, so nothing below runs without a surface, and no scene
    // has been allocated yet that would leak.
    if (!startgles(0, ZU_ENG3D_HARDWARE | ZU_ENG3D_HARDWARESTATICGEOM | ZU_ENG3D_HARDWAREDYNAMICGEOM))
        GTEST_SKIP() << "no GL ES 1.1 surface";
    zu_tscn3d *source = richscene();
    zu_scn3d_check(source);
    zu_scn3d_install(source);
    // The copy has to be taken between install and uninstall, while the source still carries live
    // handles. Copying before the install would prove nothing about clearing them.
    zu_tscn3d *copy = zu_scn3d_copy(source);
    zu_scn3d_uninstall(source);
    zu_scn3d_free(source);
    // The copy gets its own handles only now, after the source has given back its own. Drawing
    // then shows that the copy does not depend on them.
    zu_scn3d_install(copy);
    zu_scn3d_setcamera(copy, 0, 0, -60, 0, 0, 0);
    zu_eng3d_begin3d();
    zu_scn3d_display(copy);
    zu_eng3d_end3d();
    zu_scn3d_uninstall(copy);
    EXPECT_EQ(copy->staticgeom.get(), nullptr);
    zu_scn3d_free(copy);
}

// Merging -------------------------------------------------------------------------

// A scene of one object whose two faces use materials 0 and 1 of its own.
zu_tscn3d *othersceneof(const char *first, const char *second)
{
    zu_tscn3d *s = zu_scn3d_new();
    zu_scn3d_insertobj3d(s, "Door", 1, 2, 3);
    zu_testscn3d::fillobject(s, 0, 0);
    zu_tobj3d *o = &s->obj3d[0];
    // Both faces name materials by index even when the scene ends up with none. Face 1 also uses
    // material 0 in its second channel, so one face can show two different remappings.
    o->face[0].material[0] = 0;
    o->face[1].material[0] = 1;
    o->face[1].material[1] = 0;
    // Only the first name is tested, so callers pass either two names or two nulls. With nulls,
    // the faces keep indices 0 and 1 that no material backs.
    if (first != nullptr) {
        zu_scn3d_insertmaterial3d(s, picture(first, 8, 40), 1);
        zu_scn3d_insertmaterial3d(s, picture(second, 8, 50), 1);
    }
    return s;
}

// Follows the face indices of a merged object through the remapping. The other scene's 0 is
// "stone", found as Stone at 0; its 1 is "Moss", not found and appended at 2. A face slot holding
// 1 must therefore read 2 afterwards, while one holding 0 stays 0.
TEST_F(ScnCopyTest, MergeMatchesMaterialsByPictureNameInAnyCase)
{
    zu_tscn3d *scene = richscene(); // Stone, Wood; Body(Arm), Lamp
    zu_tscn3d *other = othersceneof("stone", "Moss");
    // The pointer is kept to show that the scene holds equal pixels in a different bitmap, since
    // the other scene still owns and later frees this one.
    zu_tbitmap *stone = other->material[0].bitmap.get();
    int objects = scene->nbobj3d, keys = scene->nbcameraanim;
    zu_scn3d_mergescn3d(scene, other);

    ASSERT_EQ(scene->nbobj3d, objects + 1);
    ASSERT_EQ(scene->nbmaterial, 3);
    // Stone keeps its place with a copy of the other's picture; Moss is new.
    EXPECT_NE(scene->material[0].bitmap.get(), stone);
    zu_testscn3d::expectsamepicture(scene->material[0].bitmap.get(), stone);
    EXPECT_STREQ(scene->material[2].bitmap->name, "Moss");
    zu_tobj3d *door = &scene->obj3d[objects];
    EXPECT_STREQ(door->name, "Door");
    EXPECT_EQ(door->face[0].material[0], 0);
    EXPECT_EQ(door->face[1].material[0], 2);
    EXPECT_EQ(door->face[1].material[1], 0);
    // Slots at or beyond the channel count keep their values.
    EXPECT_EQ(door->face[0].material[1], other->obj3d[0].face[0].material[1]);
    // The merged object has no parent, so its new index is appended to the roots. With three
    // objects before the merge, Door is object 3.
    EXPECT_EQ(scene->root[scene->nbroot - 1], objects);
    EXPECT_EQ(scene->nbcameraanim, keys);
    EXPECT_EQ(door->scene.get(), scene);
    // The other scene is unchanged and owns nothing the scene uses.
    EXPECT_EQ(other->nbmaterial, 2);
    // The remapping to 2 has to happen in the merged copy of the face; the other scene's own slot
    // still reads 1.
    EXPECT_EQ(other->obj3d[0].face[1].material[0], 1);
    zu_scn3d_free(other);
    // Growing the door's points after the other scene is freed shows that the point block belongs
    // to the merged object.
    zu_obj3d_insertpoint(door, 0, 0, 0);
    zu_scn3d_free(scene);
}

TEST_F(ScnCopyTest, MergeOffsetsHierarchyAndAppendsCameraKeys)
{
    // This scene already holds Door at index 0, so each object index from the other scene has to
    // move up by 1: parent 0 becomes 1, child 1 becomes 2, and roots 0 and 2 become 1 and 3. An
    // offset forgotten in one of these places would link the objects to Door or to each other
    // wrongly.
    zu_tscn3d *scene = othersceneof(nullptr, nullptr);
    zu_tscn3d *other = richscene();
    zu_scn3d_mergescn3d(scene, other);
    ASSERT_EQ(scene->nbobj3d, 4);
    // Without materials in the scene, the other's faces find theirs by name.
    EXPECT_EQ(scene->nbmaterial, 2);
    // Body (1) holds Arm (2); Lamp (3) is a root.
    EXPECT_EQ(scene->obj3d[2].parent, 1);
    ASSERT_EQ(scene->obj3d[1].nbchild, 1);
    EXPECT_EQ(scene->obj3d[1].child[0], 2);
    ASSERT_EQ(scene->nbroot, 3);
    EXPECT_EQ(scene->root[1], 1);
    EXPECT_EQ(scene->root[2], 3);
    // Door's scene had no camera keys, so all 4 come from the other scene, and the frame count has
    // to be brought up to date with them.
    EXPECT_EQ(scene->nbcameraanim, 4);
    EXPECT_EQ(scene->nbmaxanim, 4);
    zu_scn3d_free(other);
    zu_scn3d_free(scene);
}

TEST_F(ScnCopyTest, MergeWithoutMaterialsKeepsSlotsAndMergeWithItselfDoesNothing)
{
    zu_tscn3d *scene = richscene();
    zu_tscn3d *other = othersceneof(nullptr, nullptr);
    // Index 7 lies beyond both scenes' materials. The other scene has no names to match, so the
    // merge has nothing to map the slot with and must carry the number over as it is.
    other->obj3d[0].face[1].material[0] = 7;
    zu_scn3d_mergescn3d(scene, other);
    EXPECT_EQ(scene->nbmaterial, 2);
    EXPECT_EQ(scene->obj3d[3].face[1].material[0], 7);
    zu_scn3d_free(other);

    int objects = scene->nbobj3d, roots = scene->nbroot, keys = scene->nbcameraanim;
    // Merging a scene into itself would append to the arrays it is reading from. It must leave
    // objects, roots and camera keys at their counts, as must a null on either side.
    zu_scn3d_mergescn3d(scene, scene);
    EXPECT_EQ(scene->nbobj3d, objects);
    EXPECT_EQ(scene->nbroot, roots);
    EXPECT_EQ(scene->nbcameraanim, keys);
    zu_scn3d_mergescn3d(scene, nullptr);
    zu_scn3d_mergescn3d(nullptr, scene);
    EXPECT_EQ(scene->nbobj3d, objects);
    zu_scn3d_free(scene);
}

// The return value is the index of the material: a new name gets the next one, a known name in any
// case gets its old one. "GRASS" therefore returns 0 and the count stays at 2.
TEST_F(ScnCopyTest, InsertMaterialReusesAPictureNameAndTakesThePictureAlways)
{
    zu_tscn3d *scene = zu_scn3d_new();
    EXPECT_EQ(zu_scn3d_insertmaterial3d(scene, picture("Grass", 8, 1), 1), 0);
    EXPECT_EQ(zu_scn3d_insertmaterial3d(scene, picture("Rock", 8, 2), 0), 1);
    EXPECT_EQ(zu_material3d_getcompression(&scene->material[1]), 0);
    zu_tbitmap *again = picture("GRASS", 8, 3);
    EXPECT_EQ(zu_scn3d_insertmaterial3d(scene, again, 1), 0);
    // Pointer equality shows that the scene takes the very picture it is given, not a copy. The
    // caller must not free it afterwards.
    EXPECT_EQ(scene->material[0].bitmap.get(), again);
    EXPECT_EQ(scene->nbmaterial, 2);
    // A null picture is answered with 0, which is also the index of the first material. The result
    // alone does not tell a refusal from a success, so callers have to check the picture
    // themselves.
    EXPECT_EQ(zu_scn3d_insertmaterial3d(scene, nullptr, 1), 0);
    // A null scene frees the picture it was given.
    EXPECT_EQ(zu_scn3d_insertmaterial3d(nullptr, picture("Lost", 8, 4), 1), 0);
    zu_scn3d_free(scene);
}

// The consistency pass ------------------------------------------------------------------

TEST_F(ScnCopyTest, CheckGivesNullpictureAndClampsFaces)
{
    // The scene has no materials at all, so whatever slot a face holds is out of range and the
    // pass has to supply a picture for index 0.
    zu_tscn3d *scene = othersceneof(nullptr, nullptr);
    zu_tobj3d *o = &scene->obj3d[0];
    // The first three fields go into the face and the last two are what the pass must make of
    // them. wantblended is the expected value of flag bit 2 itself, so it is 2 or 0 rather than a
    // truth value.
    struct tcase {
        int channels, mode, material;
        int wantchannels, wantblended;
    };
    // Face 0: 7 channels, a blended mode; face 1: 0 channels, an opaque one.
    const tcase cases[2] = {{7, ZU_RENDER_GOURMAPALPHA, 5, 4, 2}, {0, ZU_RENDER_FLAT, -3, 1, 0}};
    for (int f = 0; f < 2; f++) {
        o->face[f].nbchannel = (uint8_t)cases[f].channels;
        o->face[f].rendermode[0] = (uint8_t)cases[f].mode;
        // Each face starts with the opposite of what is expected: 2 - 2 gives 0 for the blended
        // face, 2 - 0 gives 2 for the opaque one. The pass must set the bit in one and clear it in
        // the other, so leaving the flags alone fails both.
        o->face[f].flags = 2 - cases[f].wantblended;
        for (int c = 0; c < 4; c++)
            o->face[f].material[c] = cases[f].material;
    }
    o->flags &= ~(uint32_t)ZU_OBJ3D_NORMALMASK;
    zu_scn3d_check(scene);
    ASSERT_EQ(scene->nbmaterial, 1);
    zu_tbitmap *null = scene->material[0].bitmap.get();
    ASSERT_NE(null, nullptr);
    EXPECT_STREQ(null->name, "Nullpicture");
    EXPECT_EQ(null->sizex, 8);
    for (int f = 0; f < 2; f++) {
        EXPECT_EQ(o->face[f].nbchannel, cases[f].wantchannels);
        EXPECT_EQ(o->face[f].flags & 2, cases[f].wantblended);
        // All four slots are checked, also those beyond the channel count: 5 and -3 both have to
        // end at 0.
        for (int c = 0; c < 4; c++)
            EXPECT_EQ(o->face[f].material[c], 0);
    }
    // No flag of the normal mask: the normals go; with one they come back.
    EXPECT_EQ(o->nbnormal, 0);
    EXPECT_EQ(o->nbmorphnormal, 0);
    // One flag of the normal mask is enough to bring the normals back, one for each point, and the
    // morph normals, one for each point in each morph frame.
    o->flags |= ZU_OBJ3D_ENVMAP;
    zu_scn3d_check(scene);
    EXPECT_EQ(o->nbnormal, o->nbpoint);
    EXPECT_EQ(o->nbmorphnormal, o->nbmorph * o->nbpoint);
    // Keys or morph frames drop the face octree; the frame count follows.
    EXPECT_EQ(o->octree.nbnode, 0);
    EXPECT_EQ(scene->nbmaxanim, 3);
    EXPECT_EQ(zu_scn3d_check(nullptr), nullptr);
    zu_scn3d_free(scene);
}

TEST_F(ScnCopyTest, CheckDeletesObjectsWithoutFacesOrPoints)
{
    zu_tscn3d *scene = richscene();
    // The three objects of the rich scene are followed by Empty at 3, PointsOnly at 4 and Kept at
    // 5. Two deletions in a row move Kept from 5 to 3, which a loop that skips the object after a
    // deleted one would get wrong.
    zu_scn3d_insertobj3d(scene, "Empty", 0, 0, 0);
    zu_scn3d_insertobj3d(scene, "PointsOnly", 0, 0, 0);
    zu_obj3d_insertpoint(&scene->obj3d[4], 1, 1, 1);
    zu_scn3d_insertobj3d(scene, "Kept", 0, 0, 0);
    zu_testscn3d::fillobject(scene, 5, 2);
    zu_scn3d_check(scene);
    ASSERT_EQ(scene->nbobj3d, 4);
    EXPECT_STREQ(scene->obj3d[3].name, "Kept");
    EXPECT_EQ(scene->nbmaterial, 2);
    zu_scn3d_free(scene);
}

// The passes in parts: a part left out is one that the pass after it
// settles, or that the steps since the last full pass cannot have undone.
// Each sequence with a part left out leaves the same scene as the plain
// one, work buffers included.
TEST_F(ScnCopyTest, PassesInPartsLeaveTheSceneOfThePlainSequence)
{
    // All parts of the check but the rebuilding of pointers, for sequences where a later step
    // makes them anyway.
    const int nopointers = ZU_SCN3D_CHECKALL & ~ZU_SCN3D_CHECKPOINTERS;
    auto pointers = [](zu_tscn3d *s) {
        for (int i = 0; i < s->nbobj3d; i++)
            zu_obj3d_makepointer(&s->obj3d[i], s);
    };
    // The morph at count 0 puts frame 0 in the points.
    auto morphed = [](zu_tscn3d *s) {
        zu_scn3d_check(s);
        zu_scn3d_setmorphcount(s, 0);
        zu_scn3d_transform3d(s);
    };
    auto none = [](zu_tscn3d *) {};
    // For each case, before runs on both scenes, then plain on one and parts on the other. The
    // lambdas that capture by reference use nopointers and pointers, which live as long as this
    // table.
    const struct {
        const char *name;
        std::function<void(zu_tscn3d *)> before, plain, parts;
    } cases[] = {
        {"check, then a sort",
         none,
         [](zu_tscn3d *s) { zu_scn3d_check(s), zu_scn3d_sortobj3d(s); },
         [&](zu_tscn3d *s) { zu_scn3d_checkparts(s, nopointers), zu_scn3d_sortobj3d(s); }},
        {"check sorting the faces, then a sort",
         none,
         [](zu_tscn3d *s) { zu_scn3d_check(s), zu_scn3d_sortobj3d(s); },
         [&](zu_tscn3d *s) {
             // The check sorts the faces here, so the sort after it is asked for the pointers
             // only.
             zu_scn3d_checkparts(s, nopointers | ZU_SCN3D_CHECKSORTFACES);
             zu_scn3d_sortobj3dparts(s, ZU_SCN3D_SORTPOINTERS);
         }},
        {"normals, then a check",
         none,
         [](zu_tscn3d *s) { zu_scn3d_rebuildnormal(s), zu_scn3d_check(s); },
         [](zu_tscn3d *s) { zu_scn3d_rebuildnormalparts(s, 0), zu_scn3d_check(s); }},
        {"checked and morphed, checked again",
         morphed,
         [](zu_tscn3d *s) { zu_scn3d_check(s); },
         [](zu_tscn3d *s) { zu_scn3d_checkparts(s, ZU_SCN3D_CHECKMORPHSPHERES | ZU_SCN3D_CHECKPOINTERS); }},
        {"sorted, given trees, sorted again",
         [](zu_tscn3d *s) {
             // The faces are in order before the trees are added, so the second sort has no face
             // to move. The node counts compared below show that both forms treat the trees alike.
             zu_scn3d_sortobj3d(s);
             for (int i = 0; i < s->nbobj3d; i++)
                 zu_testobj3d::giveoctree(&s->obj3d[i]);
         },
         [](zu_tscn3d *s) { zu_scn3d_sortobj3d(s); },
         [](zu_tscn3d *s) { zu_scn3d_sortobj3dparts(s, ZU_SCN3D_SORTPOINTERS); }},
        {"a sort, its pointers later",
         none,
         [](zu_tscn3d *s) { zu_scn3d_sortobj3d(s); },
         [&](zu_tscn3d *s) { zu_scn3d_sortobj3dparts(s, ZU_SCN3D_SORTFACES), pointers(s); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds two fresh scenes, so that no case sees what an earlier one left behind.
        zu_tscn3d *plain = richscene(), *parts = richscene();
        // Faces out of order, so that the sorts have work to do.
        for (zu_tscn3d *s : {plain, parts})
            std::swap(s->obj3d[0].face[0], s->obj3d[0].face[1]);
        c.before(plain), c.before(parts);
        c.plain(plain), c.parts(parts);
        zu_testscn3d::expectsamescene(plain, parts);
        for (int i = 0; i < plain->nbobj3d; i++) {
            zu_tobj3d &a = plain->obj3d[i], &b = parts->obj3d[i];
            // The back pointer must name the object's own scene, so it is compared with parts and
            // not with the plain scene's pointer.
            EXPECT_EQ(b.scene.get(), parts);
            EXPECT_EQ(b.octree.nbnode, a.octree.nbnode);
            const std::pair<float *, float *> buffers[3] = {{a.camerapoints.get(), b.camerapoints.get()},
                                                            {a.projectedpoints.get(), b.projectedpoints.get()},
                                                            {a.cameranormals.get(), b.cameranormals.get()}};
            // Camera and projected points have one entry for each point, camera normals one for
            // each normal. The order matches that of the buffers above.
            const int64_t counts[3] = {a.nbpoint, a.nbpoint, a.nbnormal};
            for (int k = 0; k < 3; k++) {
                // The sizes are compared first and end the test when they differ, so the byte
                // comparison does not run over the shorter buffer. It then covers 12 bytes an
                // entry, room for three floats.
                ASSERT_EQ(zu_mem_getsize(buffers[k].first), zu_mem_getsize(buffers[k].second)) << i << " " << k;
                EXPECT_TRUE(zu_testscn3d::samebytes(buffers[k].first, buffers[k].second, 12 * (size_t)counts[k]));
            }
        }
        zu_scn3d_free(plain);
        zu_scn3d_free(parts);
    }
}

// Animation tracks --------------------------------------------------------------------

tcameraanim camerakey(float k) { return {{k, 10 * k, 100 * k}, {2 * k, 3 * k, 4 * k}, 0}; }

TEST_F(ScnCopyTest, OptimizeAnimHalvesCameraAndObjectKeys)
{
    // Each inner list names the old keys whose mean makes one new key, so {2, 3} stands for 2.5
    // and {4} for key 4 unchanged. The number of lists is the expected key count.
    struct tcase {
        int camerakeys, objectkeys;
        std::vector<std::vector<float>> camera; // each key: the keys it averages
        std::vector<std::vector<float>> object;
    };
    // The tracks do not treat their start alike: the first new camera key averages keys 0 and 1,
    // while the first new object key is key 0 alone. With five keys, the last one has no partner
    // and is kept as it is.
    const tcase cases[] = {
        {6, 0, {{0, 1}, {2, 3}, {4, 5}}, {}},
        {4, 0, {{0, 1}, {3}}, {}},
        {0, 6, {}, {{0}, {2, 3}, {4, 5}}},
        {5, 5, {{0, 1}, {2, 3}, {4}}, {{0}, {2, 3}, {4}}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(std::to_string(c.camerakeys) + " camera keys, " + std::to_string(c.objectkeys) + " object keys");
        zu_tscn3d *scene = zu_scn3d_new();
        zu_scn3d_insertobj3d(scene, "o", 0, 0, 0);
        // The keys go straight into the array, past the scene's insertion functions, so the frame
        // count has to be brought up to date by hand before the halving.
        for (int k = 0; k < c.camerakeys; k++)
            *zu_array_insertp32(scene->nbcameraanim, scene->cameraanim, k) = camerakey((float)k);
        for (int k = 0; k < c.objectkeys; k++) {
            // Cell 3 grows in step with the key number and cell 6 stays 1. The mean of keys 2 and
            // 3 must be 0.25 in cell 3, so the values are averaged plainly and not normalised.
            zu_teng3dquatern key = {{(float)k, 1, 2, 0.1f * k, 0, 0, 1}};
            zu_obj3d_insertquaternanim(&scene->obj3d[0], k, &key);
        }
        // The middle value has its top bit set: halved as unsigned it gives 0x40000000, while a
        // signed halving would keep it negative. The odd 3 gives 1, so the remainder is dropped.
        scene->cameraspeed = 256, scene->quaternspeed = 0x80000001, scene->morphspeed = 3;
        zu_scn3d_updatenbmaxanim(scene);
        EXPECT_EQ(zu_scn3d_optimizeanim(scene), 1);
        EXPECT_EQ(scene->cameraspeed, 128);
        EXPECT_EQ(scene->quaternspeed, 0x40000000);
        EXPECT_EQ(scene->morphspeed, 1);
        ASSERT_EQ(scene->nbcameraanim, (int)c.camera.size());
        // The mean is summed from parts: {2, 3} gives 2 / 2 + 3 / 2 = 2.5. Since angle[2] was set
        // to 4 times the key number, its mean must be 4 times the same x.
        for (size_t k = 0; k < c.camera.size(); k++) {
            float x = 0;
            for (float v : c.camera[k])
                x += v / (float)c.camera[k].size();
            EXPECT_FLOAT_EQ(scene->cameraanim[k].pos[0], x) << "camera key " << k;
            EXPECT_FLOAT_EQ(scene->cameraanim[k].angle[2], 4 * x);
        }
        zu_tobj3d *o = &scene->obj3d[0];
        ASSERT_EQ(o->nbquatern, (int)c.object.size());
        for (size_t k = 0; k < c.object.size(); k++) {
            float x = 0;
            for (float v : c.object[k])
                x += v / (float)c.object[k].size();
            EXPECT_FLOAT_EQ(o->quatern[k].cell[0], x) << "object key " << k;
            EXPECT_FLOAT_EQ(o->quatern[k].cell[3], 0.1f * x);
        }
        // The frame count is that of the longer track, so five camera and five object keys leave
        // 3.
        EXPECT_EQ(scene->nbmaxanim, (int)std::max(c.camera.size(), c.object.size()));
        zu_scn3d_free(scene);
    }
}

TEST_F(ScnCopyTest, OptimizeAnimOfTwoFramesOnlyHalvesSpeedsAndMorphFramesAverage)
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_insertobj3d(scene, "o", 0, 0, 0);
    zu_obj3d_insertpoint(&scene->obj3d[0], 0, 0, 0);
    zu_testobj3d::setmorph(&scene->obj3d[0], {{{0, 0, 0}}, {{2, 0, 0}}});
    scene->morphspeed = 256;
    zu_scn3d_updatenbmaxanim(scene);
    // The result 0 says that no keys were removed, not that nothing changed: the speed is still
    // halved from 256 to 128. Repeated calls would go on slowing the scene down.
    EXPECT_EQ(zu_scn3d_optimizeanim(scene), 0);
    EXPECT_EQ(scene->morphspeed, 128);
    EXPECT_EQ(scene->obj3d[0].nbmorph, 2);
    // Six frames: frame 1 goes, later pairs are averaged.
    std::vector<std::vector<std::array<float, 3>>> frames;
    for (int f = 0; f < 6; f++)
        frames.push_back({{(float)f, 0, 0}});
    zu_testobj3d::setmorph(&scene->obj3d[0], frames);
    zu_scn3d_updatenbmaxanim(scene);
    EXPECT_EQ(zu_scn3d_optimizeanim(scene), 1);
    zu_tobj3d *o = &scene->obj3d[0];
    ASSERT_EQ(o->nbmorph, 3);
    // The frames lie one after another, three floats for the single point, so indices 0, 3 and 6
    // are the x of new frames 0, 1 and 2. Frame 0 stays as it was, (2 + 3) / 2 gives 2.5 and (4 +
    // 5) / 2 gives 4.5.
    EXPECT_FLOAT_EQ(o->morphpoint[0], 0);
    EXPECT_FLOAT_EQ(o->morphpoint[3], 2.5f);
    EXPECT_FLOAT_EQ(o->morphpoint[6], 4.5f);
    EXPECT_EQ(zu_scn3d_optimizeanim(nullptr), 0);
    zu_scn3d_free(scene);
}

TEST_F(ScnCopyTest, CameraKeysInsertDeleteAndRead)
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_insertcameraanimangle(scene, 0, 1, 2, 3, 100, 200, -300);
    // Inserting at 0 again pushes the first key to position 1, which is where it is read back
    // below. Position 3 is then refused because only 0 to 2 are valid with two keys.
    zu_scn3d_insertcameraanimangle(scene, 0, 4, 5, 6, 7, 8, 9);
    zu_scn3d_insertcameraanimangle(scene, 3, 0, 0, 0, 0, 0, 0); // outside 0 .. count
    ASSERT_EQ(zu_scn3d_getnbcameraanim(scene), 2);
    EXPECT_EQ(scene->nbmaxanim, 0); // the angle insertion leaves the count
    float x, y, z;
    int ax, ay, az;
    zu_scn3d_getcameraanimangle(scene, 1, &x, &y, &z, &ax, &ay, &az);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(az, -300);
    // Position 2 is one past the last key. The outputs still hold the values of the read before,
    // so the zeros show that a read out of range overwrites them.
    zu_scn3d_getcameraanimangle(scene, 2, &x, &y, &z, &ax, &ay, &az);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(ax, 0);

    zu_teng3dquatern keys[3] = {};
    for (int k = 0; k < 3; k++)
        keys[k].cell[0] = 10.0f + k;
    // The three keys go between the two present, giving x values of 4, 10, 11, 12, 1. Unlike the
    // angle insertion, this one brings the frame count up to date.
    zu_scn3d_insertcameraanimarray(scene, 1, 3, keys);
    ASSERT_EQ(scene->nbcameraanim, 5);
    EXPECT_EQ(scene->nbmaxanim, 5);
    EXPECT_EQ(scene->cameraanim[3].pos[0], 12);
    // Another scene's keys, and the scene's own.
    zu_scn3d_insertcameraanim(scene, 5, scene);
    EXPECT_EQ(scene->nbcameraanim, 10);
    EXPECT_EQ(scene->cameraanim[8].pos[0], 12);

    zu_scn3d_deletecameraanim(scene, 0, 1); // position 0 is refused
    EXPECT_EQ(scene->nbcameraanim, 10);
    // Keys 8 to 10 are asked for but the last is 9. The whole request is refused; it is not cut
    // down to the keys that exist.
    zu_scn3d_deletecameraanim(scene, 8, 3); // past the end
    EXPECT_EQ(scene->nbcameraanim, 10);
    zu_scn3d_deletecameraanim(scene, 5, 5);
    EXPECT_EQ(scene->nbcameraanim, 5);
    // Removing a frame through zu_scn3d_deleteanim accepts position 0, which the camera deletion
    // refuses, and recomputes the frame count.
    zu_scn3d_deleteanim(scene, 0, 1); // frame 0 goes here
    EXPECT_EQ(scene->nbcameraanim, 4);
    EXPECT_EQ(scene->cameraanim[0].pos[0], 10);
    EXPECT_EQ(scene->nbmaxanim, 4);
    zu_scn3d_freecameraanim(scene);
    EXPECT_EQ(scene->nbcameraanim, 0);
    EXPECT_EQ(scene->nbmaxanim, 4); // not recomputed
    zu_scn3d_free(scene);
}

TEST_F(ScnCopyTest, CountSettersDivideTheFrameByTheSpeed)
{
    zu_tscn3d *scene = zu_scn3d_new();
    struct tcase {
        int speed, frame, count;
    };
    // The count is the frame times 65536, divided by the speed: 3 * 65536 / 256 = 768. Speed 0
    // must give 0 instead of dividing. Frame -1 is shifted as unsigned to 0xFFFF0000, and a third
    // of that still fits an int.
    const tcase cases[] = {{256, 3, 768}, {0, 3, 0}, {65536, 7, 7}, {3, -1, (int)(0xFFFF0000u / 3u)}};
    for (const tcase &c : cases) {
        scene->cameraspeed = scene->quaternspeed = scene->morphspeed = c.speed;
        zu_scn3d_setcameracount(scene, c.frame);
        EXPECT_EQ(scene->count, c.count);
        // All three setters write the same count. It is reset to 1, which is not expected in any
        // case, so that a setter that does nothing cannot pass on the value left by the one
        // before.
        scene->count = 1;
        zu_scn3d_setquaterncount(scene, c.frame);
        EXPECT_EQ(scene->count, c.count);
        scene->count = 1;
        zu_scn3d_setmorphcount(scene, c.frame);
        EXPECT_EQ(scene->count, c.count);
        // Reading back multiplies by the speed and drops the low 16 bits, so -1 returns as 65535.
        // With speed 0 the count is 0 and the frame cannot be recovered.
        if (c.speed != 0) {
            EXPECT_EQ(zu_scn3d_getcameracount(scene), c.frame == -1 ? 65535 : c.frame);
        }
    }
    zu_scn3d_free(scene);
}

TEST_F(ScnCopyTest, InsertAnimMatchesObjectsByNameAndRefusesOddCameraTracks)
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_insertobj3d(scene, "Wheel", 0, 0, 0);
    zu_scn3d_insertobj3d(scene, "Hull", 0, 0, 0);
    zu_tscn3d *anim = zu_scn3d_new();
    // "WHEEL" must find Wheel in spite of its case, while Hull has no partner and has to cause the
    // warning.
    zu_scn3d_insertobj3d(anim, "WHEEL", 0, 0, 0);
    for (int k = 0; k < 5; k++) {
        zu_teng3dquatern key = {{(float)k, 0, 0, 0, 0, 0, 1}};
        zu_obj3d_insertquaternanim(&anim->obj3d[0], k, &key);
    }
    // Three camera keys against five object keys make the tracks differ in length. The insertion
    // must refuse before it changes anything, so the object keys are not inserted either.
    for (int k = 0; k < 3; k++)
        *zu_array_insertp32(anim->nbcameraanim, anim->cameraanim, k) = camerakey((float)k);
    zu_scn3d_updatenbmaxanim(anim);
    zu_scn3d_insertanim(scene, 0, anim);
    EXPECT_EQ(zu_test_consollines(1)[0], "zu_scn3d_insertanim() error, camera animation differ nbmaxanim!");
    EXPECT_EQ(scene->obj3d[0].nbquatern, 0);
    EXPECT_EQ(scene->nbcameraanim, 0);

    // Without camera keys there is no length left to disagree, and the same five object keys are
    // accepted.
    zu_scn3d_freecameraanim(anim);
    zu_scn3d_insertanim(scene, 0, anim);
    EXPECT_EQ(scene->obj3d[0].nbquatern, 5);
    EXPECT_EQ(scene->nbmaxanim, 5);
    // A missing object is only a warning: it takes three lines, the middle one naming the object,
    // and the keys of Wheel go in all the same.
    auto lines = zu_test_consollines(3);
    EXPECT_EQ(lines[0], "zu_scn3d_insertanim() warning, animation object not found:");
    EXPECT_EQ(lines[1], "Hull");
    EXPECT_EQ(lines[2], "zu_scn3d_insertanim() warning, object animation missing.");

    // A scene without objects or camera keys has no frames to give and is reported as an error,
    // unlike the object merely missing above.
    zu_tscn3d *none = zu_scn3d_new();
    zu_scn3d_insertanim(scene, 0, none);
    EXPECT_EQ(zu_test_consollines(1)[0], "zu_scn3d_insertanim() error, no animation found!");
    zu_scn3d_free(none);
    zu_scn3d_free(anim);
    zu_scn3d_free(scene);
}

} // namespace
