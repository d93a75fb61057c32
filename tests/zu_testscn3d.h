// Whole scenes for tests of copies, merges and scene files: a scene that
// fills every field a file or a copy carries, and comparisons of two scenes
// field by field.
#pragma once

#include "zu_testobj3d.h"

#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_material3d.h"

#include <cstring>
#include <string>

namespace zu_testscn3d {

// A picture whose pixels and palette depend on seed.
inline zu_tbitmap *picture(const char *name, int side, int seed)
{
    zu_tbitmap *b = zu_bitmap_create(name, side, side, 8);
    // Values wrap at a byte: with seed 1, pixel 36 gets 253 and pixel 37 gets 260, stored as 4.
    // Pictures of different small seeds therefore differ in every pixel.
    for (int i = 0; i < side * side; i++)
        b->picture[i] = (uint8_t)(i * 7 + seed);
    // The third component wraps from entry 128 on, but the last one falls steadily from 255 to 0,
    // so no two entries are alike.
    for (int k = 0; k < 256; k++)
        b->palette->entries[k] = {255, (uint8_t)(k + seed), (uint8_t)(2 * k), (uint8_t)(255 - k)};
    return b;
}

// Object `o` of the scene gets two faces on a square with a fifth point
// above it (a quad and a triangle), distinct corner colours and texture
// coordinates, normals, keys, morph frames, a settings tree and a face
// octree of one root node holding face 1.
inline void fillobject(zu_tscn3d *scene, int index, float seed)
{
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, index);
    // The first four points form the square at height 0; the fifth rises with the seed, so objects
    // filled with different seeds differ in shape and not just in place.
    const float p[5][3] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, {2, 3 + seed, 2}};
    for (const auto &q : p)
        zu_obj3d_insertpoint(o, q[0] + seed, q[1], q[2]);
    // The order fixes the numbering used below: the quad is face 0 and the triangle face 1.
    zu_testobj3d::addface(o, {0, 1, 2, 3});
    zu_obj3d_insertface(o, 0, 1, 4);
    for (int f = 0; f < 2; f++) {
        tobj3dface &face = o->face[f];
        face.nbchannel = (uint8_t)(f + 1);
        face.effectchannel = (uint8_t)f;
        face.smoothgroup = (uint16_t)(3 + f);
        face.flags = f;
        for (int c = 0; c < 4; c++) {
            face.rendermode[c] = (uint8_t)(2 + c + f);
            // Face 0 gets materials 0, 1, 0, 1 and face 1 gets 1, 0, 1, 0, so the scene must
            // already hold two materials.
            face.material[c] = (c + f) % 2;
            // The largest value is 10 * 3 + 3 + 100 = 133, so nothing wraps and each component of
            // a face's colours stays distinct.
            for (int k = 0; k < 4; k++)
                face.color[c][k] = (uint8_t)(10 * c + k + 100 * f);
        }
    }
    for (int i = 0; i < o->nbpointface; i++) {
        tobj3dpointface &c = o->pointface[i];
        for (int k = 0; k < 4; k++) {
            c.color[k] = (uint8_t)(i * 16 + k);
            c.dynamiccolor[k] = c.color[k];
            // Corner, channel and seed all show in the value: corner 1, channel 2 with seed 1
            // gives u = 35 and v = 246. A swapped channel or corner cannot compare equal.
            c.u[k] = (float)(i * 32 + k) + seed;
            c.v[k] = (float)(256 - i * 8 - k);
        }
    }
    o->flags |= ZU_OBJ3D_SMOOTHLIGHT;
    zu_obj3d_makenormpts(o);
    for (int k = 0; k < 3; k++) {
        // The last four numbers have length 1 (0.36 + 0.64), as a rotation needs. Key 2 with seed
        // 1 sits at (3, 4, -2).
        zu_teng3dquatern key = {{(float)k + seed, 2.0f * k, -1.0f * k, 0, 0, 0.6f, 0.8f}};
        zu_obj3d_insertquaternanim(o, k, &key);
    }
    std::vector<std::vector<std::array<float, 3>>> frames(2);
    // Each frame needs one position per point of the object, hence five. Frame 1 is shifted by 1
    // in x and doubled in height: with seed 1 the fifth point, (2, 4, 2) in the table, becomes (3,
    // 8, 3).
    for (int f = 0; f < 2; f++)
        for (int i = 0; i < 5; i++)
            frames[(size_t)f].push_back({p[i][0] + f, p[i][1] * (1 + f), p[i][2] + seed});
    zu_testobj3d::setmorph(o, frames);
    zu_obj3d_makenormpts(o);
    zu_obj3d_makesphere(o);
    o->collisionid = 5 + (int)seed;
    o->zlimit = 900;
    zu_tfield *field = zu_field_new();
    zu_field_setname(field, "settings");
    zu_field_insertkey(field, "speed", std::to_string(12 + (int)seed).c_str(), "");
    zu_obj3d_setfield(o, field);
    zu_testobj3d::giveoctree(o);
    // The root node must exist before an item can go into it, so this follows giveoctree; the
    // item's number is the index of the triangle.
    toctreelink *link = zu_array_insertp32(o->octree.node[0].nbitem, o->octree.node[0].item, 0);
    link->number = 1;
    zu_obj3d_makepointer(o, scene);
}

// Two materials ("Stone", "Wood"), a root object with one child and a
// second root, camera keys, speeds and a settings tree.
inline zu_tscn3d *richscene(void)
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_setname(scene, "rich");
    zu_tmaterial3d *m = zu_array_insertp32(scene->nbmaterial, scene->material, 0, 2);
    // Clearing has to come before the pictures are set, or it would wipe them. It also leaves the
    // animation fields of material 0 at zero, against the filled ones of material 1.
    memset(m, 0, 2 * sizeof(zu_tmaterial3d));
    zu_p32set(scene->material[0].bitmap, picture("Stone", 16, 1));
    zu_p32set(scene->material[1].bitmap, picture("Wood", 8, 2));
    scene->material[1].animationtype = 2;
    scene->material[1].animationspeed = 300;
    // The two sizes differ so that a copy or file that exchanges them is noticed.
    scene->material[1].animationsizex = 2;
    scene->material[1].animationsizey = 3;
    const char *names[3] = {"Body", "Arm", "Lamp"};
    for (int i = 0; i < 3; i++) {
        // The scene starts empty, so object i is the one just inserted, and its index also serves
        // as its seed.
        zu_scn3d_insertobj3d(scene, names[i], 10.0f * i, 1, -2);
        fillobject(scene, i, (float)i);
    }
    // Arm hangs under Body.
    zu_tobj3d *body = zu_scn3d_getindexedobj3d(scene, 0);
    *zu_array_insertp32(body->nbchild, body->child, 0) = 1;
    // The link is kept on both sides: Body lists index 1 as its child and Arm names index 0 as its
    // parent. Arm must then leave the root list, which ends up holding Body and Lamp.
    zu_scn3d_getindexedobj3d(scene, 1)->parent = 0;
    zu_array_deletep32(scene->nbroot, scene->root, 1);
    for (int k = 0; k < 4; k++) {
        tcameraanim key = {{(float)k, 2.0f * k, 3.0f * k}, {100.0f * k, 0, 50}, 0};
        *zu_array_insertp32(scene->nbcameraanim, scene->cameraanim, k) = key;
    }
    scene->cameraspeed = 256, scene->quaternspeed = 512, scene->morphspeed = 128;
    zu_tfield *field = zu_field_new();
    zu_field_setname(field, "scene settings");
    zu_field_insertkey(field, "fog", "1", "");
    zu_scn3d_setfield(scene, field);
    // This comes after the object and camera keys are in place, since the count it refreshes is
    // compared by expectsamescene.
    zu_scn3d_updatenbmaxanim(scene);
    return scene;
}

inline bool samebytes(const void *a, const void *b, size_t n)
{
    // Empty arrays agree whatever their pointers are, null included; with bytes to compare, a null
    // on either side is a mismatch and memcmp is not reached.
    if (n == 0) return true;
    return a != nullptr && b != nullptr && memcmp(a, b, n) == 0;
}

// Two faces alike apart from the run-time depth word.
inline bool sameface(const tobj3dface &a, const tobj3dface &b)
{
    // Work on copies leaves the caller's faces untouched. The depth word and the padding are
    // zeroed on both sides because memcmp looks at the whole struct.
    tobj3dface x = a, y = b;
    x.key = y.key = 0;
    x.pad[0] = x.pad[1] = y.pad[0] = y.pad[1] = 0;
    return memcmp(&x, &y, sizeof(x)) == 0;
}

// Every stored field of two objects, the settings trees by their keys.
inline void expectsameobject(zu_tobj3d *a, zu_tobj3d *b, uint32_t runtimeflags = 0)
{
    EXPECT_STREQ(a->name, b->name);
    // Bits in runtimeflags are ignored on both sides: with a mask of 4, flags 5 and 1 agree.
    EXPECT_EQ(a->flags & ~runtimeflags, b->flags & ~runtimeflags);
    EXPECT_EQ(a->parent, b->parent);
    // Counts use ASSERT, which leaves this function on a mismatch, because the byte comparison
    // after each one reads that many elements from both arrays.
    ASSERT_EQ(a->nbchild, b->nbchild);
    EXPECT_TRUE(samebytes(a->child.get(), b->child.get(), 4u * (size_t)a->nbchild));
    EXPECT_EQ(a->collisionid, b->collisionid);
    EXPECT_EQ(a->zlimit, b->zlimit);
    // Twelve bytes are three floats compared bit for bit, without tolerance, so even 0 and -0
    // differ.
    EXPECT_TRUE(samebytes(a->pos, b->pos, 12));
    EXPECT_TRUE(samebytes(a->spherepos, b->spherepos, 12));
    EXPECT_EQ(a->sphere, b->sphere);
    EXPECT_TRUE(samebytes(a->size, b->size, 12));
    ASSERT_EQ(a->nbpoint, b->nbpoint);
    EXPECT_TRUE(samebytes(a->point.get(), b->point.get(), 12u * (size_t)a->nbpoint));
    ASSERT_EQ(a->nbnormal, b->nbnormal);
    EXPECT_TRUE(samebytes(a->normal.get(), b->normal.get(), 12u * (size_t)a->nbnormal));
    ASSERT_EQ(a->nbface, b->nbface);
    for (int f = 0; f < a->nbface; f++)
        EXPECT_TRUE(sameface(a->face[f], b->face[f])) << "face " << f;
    ASSERT_EQ(a->nbpointface, b->nbpointface);
    EXPECT_TRUE(samebytes(a->pointface.get(), b->pointface.get(), sizeof(tobj3dpointface) * (size_t)a->nbpointface));
    ASSERT_EQ(a->nbquatern, b->nbquatern);
    EXPECT_TRUE(samebytes(a->quatern.get(), b->quatern.get(), 28u * (size_t)a->nbquatern));
    EXPECT_EQ(a->nbmorph, b->nbmorph);
    ASSERT_EQ(a->nbmorphpoint, b->nbmorphpoint);
    EXPECT_TRUE(samebytes(a->morphpoint.get(), b->morphpoint.get(), 12u * (size_t)a->nbmorphpoint));
    ASSERT_EQ(a->nbmorphnormal, b->nbmorphnormal);
    EXPECT_TRUE(samebytes(a->morphnormal.get(), b->morphnormal.get(), 12u * (size_t)a->nbmorphnormal));
    // Either both objects have a tree or neither has; the test below looks at a alone and relies
    // on this.
    ASSERT_EQ(a->field.get() == nullptr, b->field.get() == nullptr);
    if (a->field) {
        ASSERT_EQ(zu_field_getnbkey(a->field.get()), zu_field_getnbkey(b->field.get()));
        // Values are matched by position, so the order of the keys counts.
        for (int k = 0; k < zu_field_getnbkey(a->field.get()); k++)
            EXPECT_STREQ(zu_field_getindexedkeyvalue(a->field.get(), k), zu_field_getindexedkeyvalue(b->field.get(), k));
    }
    EXPECT_EQ(a->octree.nbnode, b->octree.nbnode);
    EXPECT_EQ(a->octree.levels, b->octree.levels);
}

inline void expectsamepicture(zu_tbitmap *a, zu_tbitmap *b)
{
    // One missing picture stops here, before anything is read through a null pointer; two missing
    // pictures agree.
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (a == nullptr) return;
    EXPECT_STREQ(a->name, b->name);
    EXPECT_EQ(a->sizex, b->sizex);
    EXPECT_EQ(a->bitpixel, b->bitpixel);
    EXPECT_EQ(a->crunch, b->crunch);
    ASSERT_EQ(a->size, b->size);
    EXPECT_TRUE(samebytes(a->picture, b->picture, (size_t)a->size));
}

// The scenes' stored fields agree.
inline void expectsamescene(zu_tscn3d *a, zu_tscn3d *b, uint32_t runtimeflags = 0)
{
    EXPECT_STREQ(a->name, b->name);
    EXPECT_EQ(a->nbmaxanim, b->nbmaxanim);
    EXPECT_EQ(a->cameraspeed, b->cameraspeed);
    EXPECT_EQ(a->quaternspeed, b->quaternspeed);
    EXPECT_EQ(a->morphspeed, b->morphspeed);
    ASSERT_EQ(a->nbmaterial, b->nbmaterial);
    for (int i = 0; i < a->nbmaterial; i++) {
        const zu_tmaterial3d &x = a->material[i], &y = b->material[i];
        EXPECT_EQ(x.animationtype, y.animationtype);
        EXPECT_EQ(x.flags, y.flags);
        EXPECT_EQ(x.animationspeed, y.animationspeed);
        EXPECT_EQ(x.animationsizex, y.animationsizex);
        EXPECT_EQ(x.animationsizey, y.animationsizey);
        // Pictures are compared by content and not by address, so a copy may share them or have
        // its own.
        expectsamepicture(x.bitmap.get(), y.bitmap.get());
    }
    ASSERT_EQ(a->nbobj3d, b->nbobj3d);
    for (int i = 0; i < a->nbobj3d; i++) {
        // Adds the object's index to any failure reported inside this pass of the loop.
        SCOPED_TRACE("object " + std::to_string(i));
        // A failed ASSERT in there ends only that call, so the remaining objects are still
        // compared.
        expectsameobject(&a->obj3d[i], &b->obj3d[i], runtimeflags);
    }
    ASSERT_EQ(a->nbroot, b->nbroot);
    EXPECT_TRUE(samebytes(a->root.get(), b->root.get(), 4u * (size_t)a->nbroot));
    ASSERT_EQ(a->nbcameraanim, b->nbcameraanim);
    // A key is 28 bytes: two triples of floats and one more four-byte word.
    EXPECT_TRUE(samebytes(a->cameraanim.get(), b->cameraanim.get(), 28u * (size_t)a->nbcameraanim));
}

} // namespace zu_testscn3d
