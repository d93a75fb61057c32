// Scene import operations that fill a record: scene settings and their
// clamps, camera keys, materials and objects with their render names,
// animation keys, vertices, weights, faces and lights, and the rule that
// they act on the last entry and do nothing without one.
#include "zu_testimporter3d.h"

#include "zu_eng3d.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_xarray.h"
#include "zu_scn3d.h"
#include "zu_str.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test drives the importer's insert and set calls on a fresh record and reads the stored
// fields back. The fixture makes the record after the base set-up and frees it before the base
// tear-down, so a test frees just the extra records and values it made itself. Because the calls
// work on the newest material, object, vertex or face, the order of inserts in a test decides what
// a setter touches. Most rules are given as tables of input and stored result; the last test
// instead builds two records, one by bulk insert and one face by face, and compares them byte for
// byte.
class Importer3dSceneTest : public ZuImporter3dTest {
  protected:
    zu_timporter3d *im = nullptr;
    void SetUp() override
    {
        ZuImporter3dTest::SetUp();
        im = zu_importer3d_new();
    }
    void TearDown() override
    {
        zu_importer3d_free(im);
        ZuImporter3dTest::TearDown();
    }
    // Index 0 by default, as many tests have a single object. The pointer is asked for anew at
    // each use instead of being kept across inserts, since the lists move their cells when they
    // grow.
    timporter3dobj *obj(int i = 0) { return zu_importer3d_getobj(im, i); }
    // The face index comes first and the object index second, so face(1) is the second face of the
    // first object.
    timporter3dface *face(int i, int o = 0) { return zu_importer3d_objgetface(obj(o), i); }
    // A triangle on three new vertices of the last object.
    void triangle(const char *material) { zu_importer3d_faceinsert(im, 0, 0, 0, 1, 0, 0, 0, 1, 0, material); }
};

// Flattens a key so that one EXPECT_EQ compares all seven numbers. The comparison is exact, so it
// suits values stored as given; computed quaternions go through expectquatern.
std::vector<float> key(const timporter3danimkey *k)
{
    return {k->posx, k->posy, k->posz, k->angx, k->angy, k->angz, k->angw};
}

// Quaternions equal within rounding.
void expectquatern(const timporter3danimkey *k, float x, float y, float z, float w)
{
    EXPECT_NEAR(k->angx, x, 1e-5f);
    EXPECT_NEAR(k->angy, y, 1e-5f);
    EXPECT_NEAR(k->angz, z, 1e-5f);
    EXPECT_NEAR(k->angw, w, 1e-5f);
}

} // namespace

// ---- Scene settings and camera keys ----

TEST_F(Importer3dSceneTest, ClampedSettings)
{
    // Colours are held to 0..255 and the pack level to 0..5. In the first row -5 becomes 0, 300
    // becomes 255 and level 9 becomes 5. The rows also hold the limits themselves (0, 255) and the
    // values just outside them (256, -1).
    struct {
        int red, green, blue, crunch;
        std::vector<int> stored; // ambient r, g, b and pack level
    } cases[] = {
        {-5, 300, 128, 9, {0, 255, 128, 5}},
        {0, 255, 1, -1, {0, 255, 1, 0}},
        {256, -1, 7, 3, {255, 0, 7, 3}},
    };
    for (const auto &c : cases) {
        zu_importer3d_scenesetambientlight(im, c.red, c.green, c.blue);
        zu_importer3d_scenesetcrunch(im, c.crunch);
        EXPECT_EQ((std::vector<int>{im->ambientred, im->ambientgreen, im->ambientblue, im->packlevel}), c.stored);
    }
    // Unchecked: the conversion decides what 7 means.
    zu_importer3d_scenesettexturecompression(im, 7);
    EXPECT_EQ(im->texturecompression, 7);
}

TEST_F(Importer3dSceneTest, EachSetterStoresItsOwnField)
{
    using setter = void (*)(zu_timporter3d *, int);
    // Pairs a setter with a pointer to the member it must write, so one loop can check them all. A
    // new plain integer setting needs just a new row here.
    struct {
        setter set;
        int32_t zu_timporter3d::*field;
    } cases[] = {
        {zu_importer3d_scenesetoptimizationlevel, &zu_timporter3d::optimizationlevel},
        {zu_importer3d_scenesetwelding, &zu_timporter3d::welding},
        {zu_importer3d_scenesetngonify, &zu_timporter3d::ngonify},
        {zu_importer3d_scenesetoctree, &zu_timporter3d::octree},
        {zu_importer3d_scenesetweldingsize, &zu_timporter3d::weldingsize},
        {zu_importer3d_scenesetxyzcenter, &zu_timporter3d::xyzcenter},
        {zu_importer3d_scenesetycenter, &zu_timporter3d::ycenter},
        {zu_importer3d_scenesetpivotcenter, &zu_timporter3d::pivotcenter},
        {zu_importer3d_scenesetlightraytracing, &zu_timporter3d::lightraytracing},
        {zu_importer3d_scenesetlightradiosity, &zu_timporter3d::lightradiosity},
        {zu_importer3d_scenesetfastradiosity, &zu_timporter3d::fastradiosity},
        {zu_importer3d_scenesetscale, &zu_timporter3d::scale},
        {zu_importer3d_scenesetradiosityiteration, &zu_timporter3d::radiosityiteration},
        {zu_importer3d_scenesetradiosityradius, &zu_timporter3d::radiosityradius},
        {zu_importer3d_scenesetradiosityattenuation, &zu_timporter3d::radiosityattenuation},
        {zu_importer3d_scenesetcameraspeed, &zu_timporter3d::cameraspeed},
        {zu_importer3d_scenesetquaternspeed, &zu_timporter3d::quaternspeed},
        {zu_importer3d_scenesetmorphspeed, &zu_timporter3d::morphspeed},
        {zu_importer3d_scenesetreleaselight, &zu_timporter3d::releaselight},
        {zu_importer3d_scenesetsmoothlight, &zu_timporter3d::smoothlight},
        {zu_importer3d_scenesetforcenormal, &zu_timporter3d::forcenormal},
        {zu_importer3d_scenesetpreserveemptyobject, &zu_timporter3d::preserveemptyobject},
        {zu_importer3d_scenesetreleasefirstframe, &zu_timporter3d::releasefirstframe},
        {zu_importer3d_scenesethierarchisedanimation, &zu_timporter3d::hierarchisedanimation},
    };
    // Each setter gives its field a value of its own; no field takes
    // another's.
    int value = 1000;
    // All the setters run before any field is read. If a setter wrote into a neighbour's field,
    // its own field would keep the old value, or the neighbour's would be overwritten, and the
    // second loop would see it.
    for (const auto &c : cases)
        c.set(im, value++);
    // Restarting the count makes row n expect 1000 + n: ngonify, the third row, must hold 1002.
    value = 1000;
    for (const auto &c : cases)
        EXPECT_EQ(im->*c.field, value++);
    // The default xyz centre stays beside a y centre set later.
    zu_timporter3d *fresh = zu_importer3d_new();
    // A new record is needed here because the loop above has already overwritten the xyz centre of
    // im with 1005. In the new one the 1 read back is the default, which setting the y centre must
    // not clear.
    zu_importer3d_scenesetycenter(fresh, 1);
    EXPECT_EQ(fresh->xyzcenter, 1);
    EXPECT_EQ(fresh->ycenter, 1);
    zu_importer3d_free(fresh);
}

TEST_F(Importer3dSceneTest, TextsFieldAndMergeScenes)
{
    zu_importer3d_scenesettargetfile(im, "out/level.scn");
    zu_importer3d_scenesettargetworld3dfile(im, "out/level.wrd");
    EXPECT_STREQ(im->targetfile, "out/level.scn");
    EXPECT_STREQ(im->targetworld3dfile, "out/level.wrd");
    // A null scene adds no entry, so the count stays 0 and a later index still points at a real
    // scene.
    zu_importer3d_scenemergescene(im, nullptr);
    EXPECT_EQ(zu_importer3d_getnbmergescene(im), 0);
    // Both scenes pass to the record when they are merged, so the test must not free them itself.
    zu_tscn3d *a = zu_scn3d_new(), *b = zu_scn3d_new();
    zu_importer3d_scenemergescene(im, a);
    zu_importer3d_scenemergescene(im, b);
    EXPECT_EQ(zu_importer3d_getnbmergescene(im), 2);
    EXPECT_EQ(zu_importer3d_getmergescene(im, 1), b);
    zu_importer3d_scenemergescene(nullptr, a); // nothing, and a stays the record's
}

TEST_F(Importer3dSceneTest, SecondSceneFieldFreesTheOneItReplaces)
{
    // The count is taken with the record already made, so the comparison at the end covers just
    // the fields created below.
    int blocks = zu_lowmem_getnbusedblock();
    zu_tfield *first = zu_field_new();
    zu_field_insertkey(first, "a", "1", "");
    // The record owns the field from here on; the test keeps the pointer solely to hand the same
    // one in again.
    zu_importer3d_scenesetfield(im, first);
    zu_importer3d_scenesetfield(im, first); // its own field again: kept
    // Reading the key back shows that the field survived being set over itself. If the setter
    // freed the old field without comparing the pointers, this would read freed memory.
    EXPECT_EQ(zu_field_getnamedkeyint(im->scenefield, "a", -1), 1);
    // Frees the first field and takes the new one; the null on the next line frees that one too
    // and leaves the record with none. Both have to be gone for the block count to return to its
    // start.
    zu_importer3d_scenesetfield(im, zu_field_new());
    zu_importer3d_scenesetfield(im, nullptr);
    EXPECT_EQ(im->scenefield, nullptr);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
}

TEST_F(Importer3dSceneTest, CameraKeys)
{
    // Angles given directly are stored as they are: -200 is not wrapped to 7992, and 8191, one
    // step short of a full turn of 8192, stays 8191.
    zu_importer3d_sceneinsertcameraangle(im, 1, 2, 3, 100, -200, 8191);
    // Looking along +z from the origin, rolled by a quarter turn.
    zu_importer3d_sceneinsertcameratarget(im, 0, 0, 0, 0, 0, 100, 2048);
    // The quaternion 0, 0, 0, 1 is no rotation, so the three angles must come out as exact zeros.
    zu_importer3d_sceneinsertcameraquatern(im, 5, 6, 7, 0, 0, 0, 1);
    // An assert, not an expect, since the lines below read cameras 0 to 2 by index.
    ASSERT_EQ(zu_importer3d_getnbcamera(im), 3);
    auto keyof = [&](int i) {
        timporter3dcamera *c = zu_importer3d_getcamera(im, i);
        return std::vector<float>{c->posx, c->posy, c->posz, c->angx, c->angy, c->angz};
    };
    EXPECT_EQ(keyof(0), (std::vector<float>{1, 2, 3, 100, -200, 8191}));
    // With 8192 units to a turn, looking along +z comes out as 4096 about y, half a turn, and the
    // roll of 2048 is passed through to the z angle.
    EXPECT_EQ(keyof(1), (std::vector<float>{0, 0, 0, 0, 4096, 2048}));
    EXPECT_EQ(keyof(2), (std::vector<float>{5, 6, 7, 0, 0, 0}));
}

// Goes round in a circle: angles to quaternion by the engine, then quaternion to angles by the
// importer. It catches a difference in axis order or sign between the two, which the identity
// quaternion in CameraKeys can't show.
TEST_F(Importer3dSceneTest, QuaternionCameraTurnsLikeItsAngles)
{
    // A quarter turn about y, as the engine's own angles give it.
    zu_teng3dquatern *q = zu_eng3d_quaternnew();
    zu_eng3d_angletoquatern(q, 0, 2048, 0);
    float x, y, z, w;
    zu_eng3d_quaterngetang(q, &x, &y, &z, &w);
    // The four parts have been copied into floats by now, so the quaternion can go before the
    // camera key is inserted.
    zu_eng3d_quaternfree(q);
    zu_importer3d_sceneinsertcameraquatern(im, 0, 0, 0, x, y, z, w);
    timporter3dcamera *c = zu_importer3d_getcamera(im, 0);
    // Adding a turn before the remainder brings equal angles to one value: -6144 + 8192 is 2048,
    // and both 0 and 8192 give 0. The y angle gets a tolerance of one unit for rounding, while x
    // and z must be exact multiples of a turn.
    EXPECT_EQ(std::fmod(c->angx + 8192.0f, 8192.0f), 0.0f);
    EXPECT_NEAR(std::fmod(c->angy + 8192.0f, 8192.0f), 2048.0f, 1.0f);
    EXPECT_EQ(std::fmod(c->angz + 8192.0f, 8192.0f), 0.0f);
}

// ---- Materials ----

TEST_F(Importer3dSceneTest, NewMaterialDefaults)
{
    zu_importer3d_materialinsert(im, "stone");
    timporter3dmaterial *m = zu_importer3d_getmaterial(im, 0);
    EXPECT_STREQ(m->name, "stone");
    // The fields that don't start at 0 are the effect channel (3) and smoothing group, mipmap,
    // filtering and compression (1 each). The order of the two lists has to match when a field is
    // added.
    EXPECT_EQ((std::vector<int>{m->used, m->nbchannel, m->effectchannel, m->smoothinggroup, m->mipmap, m->filtering,
                                m->compression, m->hidden, m->animspeed}),
              (std::vector<int>{0, 0, 3, 1, 1, 1, 1, 0, 0}));
}

TEST_F(Importer3dSceneTest, MaterialChannelRenderResolution)
{
    // The given render text is tried first, without regard to case and with what follows an
    // underscore dropped: gm_texture gives gm. If it names no mode, the first channel falls back
    // on the start of the material's name, so mt_stone gives mt. Later channels skip that step and
    // take f, as does a name such as zz_stone whose start is no mode. A valid text wins over the
    // name: gma_glass with ft stores ft.
    struct {
        const char *material;
        int channel; // channels added before this one
        const char *render;
        const char *stored;
    } cases[] = {
        {"plain", 0, "gm", "gm"},    {"plain", 0, "GM", "gm"},    {"plain", 0, "gm_texture", "gm"},
        {"plain", 1, "xyz", "f"},    {"plain", 0, "", "f"},       {"mt_stone", 0, "xyz", "mt"},
        {"mt_stone", 1, "xyz", "f"}, {"gma_glass", 0, "", "gma"}, {"gma_glass", 0, "ft", "ft"},
        {"zz_stone", 0, "", "f"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.material) + "/" + c.render);
        zu_importer3d_materialinsert(im, c.material);
        // Fills the channels before the one under test, so that with c.channel at 1 the next
        // insert is the second channel and the material's name no longer counts.
        for (int i = 0; i < c.channel; i++)
            zu_importer3d_materialinsertchannel(im, nullptr, "", "f", 0, 0, 0, 0);
        // A writable copy, so that a cut in the text would show in the comparison below instead of
        // writing to a string literal.
        char render[64];
        strcpy(render, c.render);
        zu_importer3d_materialinsertchannel(im, nullptr, "", render, 0, 0, 0, 0);
        // Materials pile up in the same record from row to row, so the one just made is the last,
        // not number 0.
        timporter3dmaterial *m = zu_importer3d_getmaterial(im, zu_importer3d_getnbmaterial(im) - 1);
        EXPECT_STREQ(m->channelrender[c.channel], c.stored);
        EXPECT_STREQ(render, c.render); // a material never cuts the caller's text
    }
}

TEST_F(Importer3dSceneTest, MaterialLongRenderNameGivesItsMode)
{
    // Long names of the engine's own table give the same mode as the
    // short one.
    for (int mode = 0; mode < ZU_RENDER_NBMODE; mode++) {
        // One material for each mode, so the material's index equals the mode's number and
        // getmaterial below can take mode directly.
        zu_importer3d_materialinsert(im, "m");
        // The engine's table entry is passed without a copy, which relies on the rule that a
        // material leaves the caller's text alone.
        zu_importer3d_materialinsertchannel(im, nullptr, "", zu_render_modename[mode], 0, 0, 0, 0);
        EXPECT_STREQ(zu_importer3d_getmaterial(im, mode)->channelrender[0], zu_render_modeshortname[mode]);
    }
}

TEST_F(Importer3dSceneTest, MaterialChannelsFillInOrderUpToFour)
{
    zu_importer3d_materialinsert(im, "wood");
    // Five inserts for four places. The fifth must be dropped, not written over the last: channel
    // 3 keeps map3.tga and blue 255 - 3 = 252, where an overwrite would leave map4.tga and 251.
    // The 300 and -4 are clamped to 255 and 0 on the way.
    for (int i = 0; i < 5; i++) {
        std::string map = "map" + std::to_string(i) + ".tga";
        zu_importer3d_materialinsertchannel(im, nullptr, map.c_str(), "m", 300, -4, 128, 255 - i);
    }
    timporter3dmaterial *m = zu_importer3d_getmaterial(im, 0);
    EXPECT_EQ(m->nbchannel, 4);
    EXPECT_STREQ(m->channeltexture[3], "map3.tga");
    EXPECT_EQ((std::vector<int>{m->channelalpha[0], m->channelred[0], m->channelgreen[0], m->channelblue[0]}),
              (std::vector<int>{255, 0, 128, 255}));
    EXPECT_EQ(m->channelblue[3], 252);
}

TEST_F(Importer3dSceneTest, MaterialSettersActOnTheLastMaterial)
{
    // Before any material: nothing, and nothing breaks.
    zu_importer3d_materialsethidden(im, 1);
    zu_importer3d_materialsetanimwave(im, 1, 2, 3);
    zu_importer3d_materialsetparent(im, "p");
    zu_importer3d_materialinsertchannel(im, nullptr, "a.tga", "m", 0, 0, 0, 0);
    EXPECT_EQ(zu_importer3d_getnbmaterial(im), 0);

    // Two materials, so that a setter acting on the first, or on both, is noticed: the first must
    // keep its empty parent and its default mipmap of 1.
    zu_importer3d_materialinsert(im, "first");
    zu_importer3d_materialinsert(im, "second");
    zu_importer3d_materialsetparent(im, "root");
    zu_importer3d_materialsetcollisionid(im, 0x40);
    zu_importer3d_materialsetzlimit(im, 900);
    zu_importer3d_materialsetmipmap(im, 0);
    zu_importer3d_materialsetdynamic(im, 1);
    zu_importer3d_materialsetanimblock(im, 10, 2, 3);
    zu_importer3d_materialsetanimwave(im, 20, 4, 5);
    timporter3dmaterial *first = zu_importer3d_getmaterial(im, 0), *m = zu_importer3d_getmaterial(im, 1);
    EXPECT_STREQ(first->parentname, "");
    EXPECT_EQ(first->mipmap, 1);
    EXPECT_STREQ(m->parentname, "root");
    EXPECT_EQ((std::vector<int>{m->collisionid, m->zlimit, m->mipmap, m->dynamic}),
              (std::vector<int>{0x40, 900, 0, 1}));
    // Both types stay set; the later call's speed and sizes are shared.
    EXPECT_EQ((std::vector<int>{m->animblock, m->animscroll, m->animwave, m->animtexture, m->animspeed, m->animsizex,
                                m->animsizey}),
              (std::vector<int>{1, 0, 1, 0, 20, 4, 5}));
}

// ---- Objects and animation keys ----

TEST_F(Importer3dSceneTest, ObjectChannelRenderCutsTheCallersText)
{
    // The mode is looked up as for materials, but the text is cut at its underscore in the
    // caller's own buffer. That happens even when the lookup fails: zz_wall stores f and leaves
    // zz. Text without an underscore is untouched, so gourmap stays whole though it is stored as
    // gm, and MT keeps its capitals though it is stored as mt.
    struct {
        const char *render;
        const char *stored;
        const char *after; // the caller's text afterwards
    } cases[] = {
        {"gmt_wall", "gmt", "gmt"}, {"none", "f", "none"}, {"gourmap", "gm", "gourmap"},
        {"zz_wall", "f", "zz"},     {"", "f", ""},         {"MT", "mt", "MT"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.render);
        // An object named like a render mode: object channels never look
        // at the name.
        zu_importer3d_objinsert(im, "gma_glass", 0, 0, 0);
        // The call may write into this text, so it must be a real buffer; handing over a string
        // literal would have it write to constant memory.
        char render[64];
        strcpy(render, c.render);
        zu_importer3d_objinsertchannel(im, "", render, 0, 0, 0, 0);
        timporter3dobj *o = obj(zu_importer3d_getnbobj(im) - 1);
        EXPECT_STREQ(o->channelrender[0], c.stored);
        EXPECT_STREQ(render, c.after);
    }
}

TEST_F(Importer3dSceneTest, ObjectChannelsAndSetters)
{
    // With no object yet these calls must neither create one nor be remembered: the door inserted
    // later still has hidden at 0.
    zu_importer3d_objsethidden(im, 1);
    zu_importer3d_objsetparent(im, "p");
    zu_importer3d_objinsertanimangle(im, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(zu_importer3d_getnbobj(im), 0);

    zu_importer3d_objinsert(im, "door", 1.5f, -2, 3);
    // The text has no underscore, so nothing is cut from it and the same buffer can serve all five
    // inserts.
    char render[] = "m";
    zu_importer3d_objinsertchannel(im, "", render, 300, -1, 10, 20);
    // Together with the channel above this makes five inserts; the count of 4 further down shows
    // that the last was ignored.
    for (int i = 1; i < 5; i++)
        zu_importer3d_objinsertchannel(im, "art/door.tga", render, 1, 2, 3, 4);
    zu_importer3d_objsetparent(im, "house");
    zu_importer3d_objsetexplode(im, 64);
    zu_importer3d_objseteffectchannel(im, 3);
    zu_importer3d_objsetabsmap(im, 1);
    timporter3dobj *o = obj();
    EXPECT_STREQ(o->name, "door");
    EXPECT_EQ((std::vector<float>{o->posx, o->posy, o->posz}), (std::vector<float>{1.5f, -2, 3}));
    EXPECT_EQ(o->nbchannel, 4);
    // An empty map still adds the channel.
    EXPECT_STREQ(o->channeltexture[0], "");
    EXPECT_STREQ(o->channelrender[0], "m");
    EXPECT_EQ((std::vector<int>{o->channelalpha[0], o->channelred[0], o->channelgreen[0], o->channelblue[0]}),
              (std::vector<int>{255, 0, 10, 20}));
    EXPECT_STREQ(o->channeltexture[3], "art/door.tga");
    EXPECT_STREQ(o->parentname, "house");
    EXPECT_EQ((std::vector<int>{o->explode, o->effectchannel, o->absmap, o->hidden, o->flags}),
              (std::vector<int>{64, 3, 1, 0, 0}));
}

TEST_F(Importer3dSceneTest, AnimationKeysFromQuaternionMatrixAndAngles)
{
    zu_importer3d_objinsert(im, "o", 0, 0, 0);
    // Keys are numbered in the order they are inserted, whichever call made them: 0 from a
    // quaternion, 1 and 3 from matrices, 2 and 4 from angles. The checks below depend on that
    // order.
    zu_importer3d_objinsertanimquatern(im, 1, 2, 3, 0.5f, 0.5f, 0.5f, 0.5f);
    zu_importer3d_objinsertanimmatrix(im, 4, 5, 6, 1, 0, 0, 0, 1, 0, 0, 0, 1);
    zu_importer3d_objinsertanimangle(im, 7, 8, 9, 0, 0, 0);
    // Half a turn about y as a matrix and as angles: the same rotation.
    zu_importer3d_objinsertanimmatrix(im, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, -1);
    zu_importer3d_objinsertanimangle(im, 0, 0, 0, 0, 4096, 0);
    ASSERT_EQ(zu_importer3d_objgetnbanimkey(obj()), 5);
    // An exact comparison is right here, because a key given as a quaternion is stored without
    // being converted. The matrix and angle keys are computed, so they get a tolerance.
    EXPECT_EQ(key(zu_importer3d_objgetanimkey(obj(), 0)), (std::vector<float>{1, 2, 3, 0.5f, 0.5f, 0.5f, 0.5f}));
    timporter3danimkey *m = zu_importer3d_objgetanimkey(obj(), 1), *a = zu_importer3d_objgetanimkey(obj(), 2);
    EXPECT_EQ((std::vector<float>{m->posx, m->posy, m->posz}), (std::vector<float>{4, 5, 6}));
    expectquatern(m, 0, 0, 0, 1);
    EXPECT_EQ((std::vector<float>{a->posx, a->posy, a->posz}), (std::vector<float>{7, 8, 9}));
    expectquatern(a, 0, 0, 0, 1);
    timporter3danimkey *hm = zu_importer3d_objgetanimkey(obj(), 3), *ha = zu_importer3d_objgetanimkey(obj(), 4);
    // q and -q are one rotation.
    float sign = (hm->angy * ha->angy < 0) ? -1.0f : 1.0f;
    expectquatern(hm, sign * ha->angx, sign * ha->angy, sign * ha->angz, sign * ha->angw);
    // The comparison above would also pass if both keys were wrong in the same way, say both
    // without rotation. A y part of size 1 shows that they really are half a turn about y.
    EXPECT_NEAR(std::fabs(hm->angy), 1.0f, 1e-5f);
}

// ---- Vertices, weights, faces and lights ----

TEST_F(Importer3dSceneTest, FacesNameTheFirstMaterialOfThatNameAndMarkIt)
{
    // Two names that differ only in case, to show that the search ignores case and stops at the
    // first match: Wood finds material 1, not 2.
    zu_importer3d_materialinsert(im, "stone");
    zu_importer3d_materialinsert(im, "wood");
    zu_importer3d_materialinsert(im, "WOOD");
    zu_importer3d_objinsert(im, "o", 0, 0, 0);
    triangle("Wood");
    triangle("glass");
    triangle("");
    EXPECT_EQ(face(0)->material, 1);
    // An unknown name and an empty one both fall back to material 0. That fallback does not mark
    // the material as used, which is why the flag of stone is still 0 below.
    EXPECT_EQ(face(1)->material, 0);
    EXPECT_EQ(face(2)->material, 0);
    EXPECT_EQ((std::vector<int>{zu_importer3d_getmaterial(im, 0)->used, zu_importer3d_getmaterial(im, 1)->used,
                                zu_importer3d_getmaterial(im, 2)->used}),
              (std::vector<int>{0, 1, 0}));
}

TEST_F(Importer3dSceneTest, FaceInsertAddsThreeVerticesEveryTime)
{
    // This and the triangle after it come before any object. Had either been kept, the vertex
    // count below would be more than 6.
    zu_importer3d_vertexinsert(im, 0, 0, 0); // no object yet: nothing
    triangle("");
    zu_importer3d_objinsert(im, "o", 0, 0, 0);
    triangle("");
    zu_importer3d_faceinsert(im, 0, 0, 0, 1, 0, 0, 0, 1, 0, "");
    // Both faces have the same three points and still get six vertices: faceinsert does not look
    // for equal ones. The second face therefore points at 3, 4 and 5.
    ASSERT_EQ(zu_importer3d_objgetnbvertex(obj()), 6);
    timporter3dface *f = face(1);
    EXPECT_EQ((std::vector<int>{f->point[0].vertex, f->point[1].vertex, f->point[2].vertex}),
              (std::vector<int>{3, 4, 5}));
    timporter3dvertex *v = zu_importer3d_objgetvertex(obj(), 4);
    EXPECT_EQ((std::vector<float>{v->x, v->y, v->z}), (std::vector<float>{1, 0, 0}));
    // The weight list does not exist until the first weight is added, so code that reads it has to
    // allow for null.
    EXPECT_EQ(v->weight, nullptr);
    // A new face: smoothing group 1, the rest 0.
    EXPECT_EQ((std::vector<int>{f->nbchannel, f->smoothinggroup, f->effectchannel, f->twosided, f->point[0].red}),
              (std::vector<int>{0, 1, 0, 0, 0}));
    // A face without channels holds null strings, unlike an object or material, whose texture and
    // render names can be compared as text at once.
    EXPECT_EQ(f->channeltexture[0], nullptr);
    EXPECT_EQ(f->channelrender[0], nullptr);
}

TEST_F(Importer3dSceneTest, IndexedFacesNeedEveryIndexInRange)
{
    zu_importer3d_objinsert(im, "o", 0, 0, 0);
    // Four vertices make 0 to 3 the valid indices, so 4 in the table is the first one past the end
    // and -1 the first one below.
    for (int i = 0; i < 4; i++)
        zu_importer3d_vertexinsert(im, (float)i, 0, 0);
    // One bad index, in whichever corner, rejects the whole face. Equal indices are allowed: 3, 3,
    // 3 has no area but is added.
    struct {
        int i0, i1, i2;
        bool added;
    } cases[] = {
        {0, 1, 2, true}, {3, 2, 1, true}, {0, 1, 4, false}, {-1, 1, 2, false}, {0, 4, 1, false}, {3, 3, 3, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        zu_importer3d_faceinsertindexed(im, c.i0, c.i1, c.i2, "");
        n += c.added;
        EXPECT_EQ(zu_importer3d_objgetnbface(obj()), n) << c.i0 << " " << c.i1 << " " << c.i2;
    }
    // Face 1 comes from the row 3, 2, 1, so its first corner shows that the indices are kept in
    // the order given, not sorted.
    EXPECT_EQ(face(1)->point[0].vertex, 3);
}

TEST_F(Importer3dSceneTest, Weights)
{
    zu_importer3d_objinsert(im, "skin", 0, 0, 0);
    // Without a vertex the weight is dropped and the object is not flagged either; the flag has to
    // mean that some vertex does carry a weight.
    zu_importer3d_vertexweight(im, 10, "bone"); // no vertex yet
    EXPECT_EQ(obj()->flags, 0);
    std::string longname(100, 'b');
    zu_importer3d_vertexinsert(im, 0, 0, 0);
    zu_importer3d_vertexweight(im, 10, "bone");
    zu_importer3d_vertexweight(im, 20, longname.c_str());
    EXPECT_EQ(obj()->flags, ZU_IMPORTER3D_OBJWEIGHTED);
    timporter3dvertex *v = zu_importer3d_objgetvertex(obj(), 0);
    ASSERT_EQ(zu_importer3d_vertexgetnbweight(v), 2);
    timporter3dweight *w = zu_importer3d_vertexgetweight(v, 1);
    // The name is stored in a fixed field: of the 100 letters given, 63 are kept. Two bones that
    // share their first 63 letters can't be told apart afterwards.
    EXPECT_EQ(std::string(w->objname), longname.substr(0, 63));
    // Adding a weight stores just the name of the object it refers to; the index stays at -1.
    EXPECT_EQ(w->objindex, -1);
    EXPECT_EQ(w->weight, 20);

    // Face weights go to each corner's vertex, shared ones included.
    zu_importer3d_objinsert(im, "arm", 0, 0, 0);
    zu_importer3d_faceweight(im, 1, "a", 2, "b", 3, "c"); // no face yet
    EXPECT_EQ(obj(1)->flags, 0);
    zu_importer3d_vertexinsert(im, 0, 0, 0);
    zu_importer3d_vertexinsert(im, 1, 0, 0);
    // Vertex 1 is used by two corners. The weights a, b and c then go to vertices 1, 0 and 1, so
    // vertex 1 ends with a and c and vertex 0 with b alone.
    zu_importer3d_faceinsertindexed(im, 1, 0, 1, "");
    zu_importer3d_faceweight(im, 1, "a", 2, "b", 3, "c");
    EXPECT_EQ(obj(1)->flags, ZU_IMPORTER3D_OBJWEIGHTED);
    timporter3dvertex *v0 = zu_importer3d_objgetvertex(obj(1), 0), *v1 = zu_importer3d_objgetvertex(obj(1), 1);
    ASSERT_EQ(zu_importer3d_vertexgetnbweight(v0), 1);
    ASSERT_EQ(zu_importer3d_vertexgetnbweight(v1), 2);
    EXPECT_STREQ(zu_importer3d_vertexgetweight(v0, 0)->objname, "b");
    EXPECT_STREQ(zu_importer3d_vertexgetweight(v1, 1)->objname, "c");
    EXPECT_EQ(zu_importer3d_vertexgetweight(v1, 1)->weight, 3);
}

TEST_F(Importer3dSceneTest, FaceColorsAndFlags)
{
    zu_importer3d_objinsert(im, "o", 0, 0, 0);
    zu_importer3d_facesetcolor(im, 1, 2, 3, 4, 5, 6, 7, 8, 9); // no face: nothing
    zu_importer3d_facesettwosided(im, 1);
    triangle("");
    // Nine numbers, three for each corner, each clamped by itself to 0..255: 256 and 1000 become
    // 255, -1 and -1000 become 0, and the rest pass through.
    zu_importer3d_facesetcolor(im, 256, -1, 7, 0, 255, 128, 1000, 2, -1000);
    zu_importer3d_facesettwosided(im, 1);
    zu_importer3d_faceseteffectchannel(im, 3);
    zu_importer3d_facesetsmoothinggroup(im, 5);
    timporter3dface *f = face(0);
    std::vector<int> colours;
    // Joins the corners in order into one list, so a colour stored at the wrong corner shows up as
    // a difference in position.
    for (const auto &p : f->point)
        colours.insert(colours.end(), {p.red, p.green, p.blue});
    EXPECT_EQ(colours, (std::vector<int>{255, 0, 7, 0, 255, 128, 255, 2, 0}));
    EXPECT_EQ((std::vector<int>{f->twosided, f->effectchannel, f->smoothinggroup}), (std::vector<int>{1, 3, 5}));
}

TEST_F(Importer3dSceneTest, FaceChannelTexturesAreBareNames)
{
    // The folder is dropped at either kind of slash. A name without an extension keeps a bare dot,
    // so art/brick gives brick. with the dot, and a dot in a folder name does not count as an
    // extension: my.art/stone gives stone. in the same way. An empty name leaves the texture null
    // instead of storing an empty string.
    struct {
        const char *mapname;
        const char *stored; // null: no texture string
    } cases[] = {
        {"C:/art/brick.tga", "brick.tga"}, {"art/brick", "brick."},    {"", nullptr},
        {"water0.png", "water0.png"},      {"my.art/stone", "stone."}, {"C:\\art\\wood.bmp", "wood.bmp"},
    };
    zu_importer3d_objinsert(im, "o", 0, 0, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mapname);
        triangle("");
        // Declared inside the loop because each call cuts it down to gmt; a buffer shared by the
        // rows would hold the full text just once.
        char render[] = "gmt_brick";
        // The arguments are u and v for the three corners, then alpha, red, green and blue. The
        // coordinates 0 to 5 all differ so that a swapped pair is noticed, and 300 and -1 test the
        // colour clamp.
        zu_importer3d_faceinsertchannel(im, 0, 1, 2, 3, 4, 5, 255, 9, 300, -1, c.mapname, render);
        timporter3dface *f = face(zu_importer3d_objgetnbface(obj()) - 1);
        ASSERT_EQ(f->nbchannel, 1);
        if (c.stored == nullptr)
            EXPECT_EQ(f->channeltexture[0], nullptr);
        else
            EXPECT_STREQ(f->channeltexture[0], c.stored);
        EXPECT_STREQ(f->channelrender[0], "gmt");
        EXPECT_STREQ(render, "gmt");
        EXPECT_EQ((std::vector<int>{f->channelalpha[0], f->channelred[0], f->channelgreen[0], f->channelblue[0]}),
                  (std::vector<int>{255, 9, 255, 0}));
        EXPECT_EQ((std::vector<float>{f->point[0].u[0], f->point[0].v[0], f->point[1].u[0], f->point[1].v[0],
                                      f->point[2].u[0], f->point[2].v[0]}),
                  (std::vector<float>{0, 1, 2, 3, 4, 5}));
    }
}

TEST_F(Importer3dSceneTest, FaceChannelsFillUpToFour)
{
    zu_importer3d_objinsert(im, "o", 0, 0, 0);
    triangle("");
    // The fifth channel must leave all of the fourth alone, texture and coordinates: u stays 3
    // where an overwrite would give 4.
    for (int i = 0; i < 5; i++) {
        char render[] = "m";
        std::string map = "t" + std::to_string(i) + ".tga";
        zu_importer3d_faceinsertchannel(im, (float)i, 0, 0, 0, 0, 0, 0, 0, 0, 0, map.c_str(), render);
    }
    timporter3dface *f = face(0);
    EXPECT_EQ(f->nbchannel, 4);
    EXPECT_STREQ(f->channeltexture[3], "t3.tga");
    EXPECT_EQ(f->point[0].u[3], 3.0f);
}

TEST_F(Importer3dSceneTest, LightsNeedARadius)
{
    zu_importer3d_lightinsert(im, "zero", 0, 0, 0, 0, 1, 1, 1);
    zu_importer3d_lightinsert(im, "negative", 0, 0, 0, -1, 1, 1, 1);
    // Any comparison with NaN is false, so a test written as radius <= 0 would let this light in.
    // The check has to be one that NaN fails, such as radius > 0.
    zu_importer3d_lightinsert(im, "nan", 0, 0, 0, NAN, 1, 1, 1);
    // A radius below 1 must be accepted and kept as 0.5, so it can't pass through an integer on
    // its way in.
    zu_importer3d_lightinsert(im, "lamp", 1, 2, 3, 0.5f, 300, -2, 64);
    ASSERT_EQ(zu_importer3d_getnblight(im), 1);
    timporter3dlight *l = zu_importer3d_getlight(im, 0);
    EXPECT_STREQ(l->name, "lamp");
    EXPECT_EQ((std::vector<float>{l->posx, l->posy, l->posz, l->radius}), (std::vector<float>{1, 2, 3, 0.5f}));
    EXPECT_EQ((std::vector<int>{l->red, l->green, l->blue}), (std::vector<int>{255, 0, 64}));
}

TEST_F(Importer3dSceneTest, ManyFacesKeepEveryCell)
{
    // The lists grow by moving their cells: what was added stays intact.
    zu_importer3d_objinsert(im, "big", 0, 0, 0);
    for (int i = 0; i < 3000; i++) {
        // The face number is written into a different axis for each corner, so a vertex read back
        // tells which face it came from.
        zu_importer3d_faceinsert(im, (float)i, 0, 0, 0, (float)i, 0, 0, 0, (float)i, "");
        char render[] = "m";
        zu_importer3d_faceinsertchannel(im, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "a.tga", render);
        // The weight goes to the newest vertex, the third corner of this face, number 3 * i + 2.
        // Faces, vertices and weights thus grow in turn, while older cells already hold strings
        // and weight lists that must survive the move.
        zu_importer3d_vertexweight(im, i, "b");
    }
    ASSERT_EQ(zu_importer3d_objgetnbface(obj()), 3000);
    ASSERT_EQ(zu_importer3d_objgetnbvertex(obj()), 9000);
    timporter3dface *f = face(2999);
    EXPECT_EQ(f->point[2].vertex, 8999);
    EXPECT_STREQ(f->channeltexture[0], "a.tga");
    // The last face owns vertices 8997 to 8999. The first of them carries 2999 as x, and the last
    // carries the weight 2999.
    EXPECT_EQ(zu_importer3d_objgetvertex(obj(), 8997)->x, 2999.0f);
    EXPECT_EQ(zu_importer3d_vertexgetweight(zu_importer3d_objgetvertex(obj(), 8999), 0)->weight, 2999);
}

namespace {

// Faces for the bulk insert: corners, coordinates and material names that
// change from face to face, names the record has, has not, or has in
// another case.
struct tmanyfaces {
    std::vector<const char *> material;
    // Names handed through one buffer that the next face writes over.
    bool shared = false;
    tstr buffer = "";
};

// Gives face i its data from i alone, so the bulk insert and the one-by-one loop receive the same
// faces however often it is called. It fills 9 corner numbers and 6 texture coordinates and sets
// the material name.
void manyface(void *user, int i, float *corner, float *uv, const char **material)
{
    tmanyfaces *m = static_cast<tmanyfaces *>(user);
    // Steps of 0.25 are exact in a float, so both ways must store the same bits. Only x and z are
    // moved down by 7: face 0 starts at -7, 0.25, -6.5, which gives the data both signs.
    for (int k = 0; k < 9; k++)
        corner[k] = (float)(i * 9 + k) * 0.25f - (k % 3 == 1 ? 0.0f : 7.0f);
    for (int k = 0; k < 6; k++)
        uv[k] = (float)((i + k) % 5) * 64.0f;
    // Runs of equal names, as files give them, and changes between runs.
    const char *name = m->material[(size_t)(i / 3 + i % 2) % m->material.size()];
    // In this mode the pointer is the same for every face while the text behind it changes. A bulk
    // insert that recognised a repeated name by its address, or kept the pointer for later, would
    // give faces the wrong material.
    if (m->shared) {
        zu_str_copy(m->buffer, name);
        name = m->buffer;
    }
    *material = name;
}

// Memory blocks handed out again keep what was written in them (debug mode
// 0): a cell the bulk insert fails to write shows as 0x5a.
void dirtyheap()
{
    std::vector<void *> blocks;
    for (int size : {400, 4000, 40000, 400000}) {
        void *p = zu_mem_alloc(size);
        memset(p, 0x5a, (size_t)size);
        blocks.push_back(p);
    }
    // Freed after all four are allocated, not one by one, so that blocks of several sizes lie
    // ready with the pattern in them.
    for (void *p : blocks)
        zu_mem_dealloc(p);
}

} // namespace

// The bulk insert leaves the record as the same faces inserted one by one
// do, after faces and objects that were there before, and with a render
// text that the first face cuts short. It writes every byte of its cells
// itself: they come from spare room holding the fill byte, or from blocks
// that held other data.
TEST_F(Importer3dSceneTest, FaceInsertManyEqualsFaceByFace)
{
    // Two names match a material, WOOD matches in another case, and none and the empty name match
    // nothing and take material 0.
    tmanyfaces m{{"stone", "none", "WOOD", "", "wood"}};
    // A short name, a long one, a known mode to be cut at the underscore, and an unknown one that
    // is also cut and gives f.
    const char *renders[] = {"gm", "gourmap", "gmt_glass", "xyz_abc"};
    // Kept so that it can be put back after the loops; the tests that follow should run in the
    // mode they started with.
    int mode = zu_sys_getdebugmode();
    zu_sys_setdebugmode(0);
    // Variant 0 lets the lists grow by themselves, 1 reserves room beforehand, and 2 takes its
    // memory from dirtied blocks and passes the names through the shared buffer.
    for (int variant = 0; variant < 3; variant++) {
        for (const char *given : renders) {
            SCOPED_TRACE(testing::Message() << given << " variant " << variant);
            m.shared = variant == 2;
            if (variant == 2) dirtyheap();
            zu_timporter3d *records[2] = {zu_importer3d_new(), zu_importer3d_new()};
            for (int way = 0; way < 2; way++) {
                zu_timporter3d *r = records[way];
                // Both records start from the same materials. The third is never named by a face,
                // so its used flag has to stay clear both ways.
                zu_importer3d_materialinsert(r, "stone");
                zu_importer3d_materialinsert(r, "wood");
                zu_importer3d_materialinsert(r, "unused");
                zu_importer3d_objinsert(r, "before", 1, 2, 3);
                // This face takes vertices 0 to 2, so the bulk insert has to number its own from 3
                // instead of from 0.
                zu_importer3d_faceinsert(r, 0, 0, 0, 1, 0, 0, 0, 1, 0, "wood");
                tstr render;
                // Each way gets its own copy, since the first face cuts the text. Sharing one
                // would let the second way start from the shortened name.
                zu_str_copy(render, given);
                const int count = 40;
                if (way == 0) {
                    if (variant == 1) {
                        timporter3dobj *o = zu_importer3d_getobj(r, 0);
                        // Room for every new cell and five over: 1 + 40 + 5 faces and 3 + 120 + 5
                        // vertices. The lists need not grow during the insert, so the cells come
                        // from the spare room.
                        zu_xarray_reserve(o->face, zu_xarray_getnbcell(o->face) + count + 5);
                        zu_xarray_reserve(o->vertex, zu_xarray_getnbcell(o->vertex) + 3 * count + 5);
                    }
                    zu_importer3d_faceinsertmany(r, count, manyface, &m, render);
                } else {
                    for (int i = 0; i < count; i++) {
                        float c[9], uv[6];
                        const char *material = nullptr;
                        // The face has to be inserted before the next call, because in variant 2
                        // that call overwrites the name the pointer leads to.
                        manyface(&m, i, c, uv, &material);
                        zu_importer3d_faceinsert(r, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], material);
                        // Colours of 255 and an empty map name spell out what the bulk insert
                        // gives its channel, as it has no arguments for them.
                        zu_importer3d_faceinsertchannel(r, uv[0], uv[1], uv[2], uv[3], uv[4], uv[5], 255, 255, 255, 255,
                                                        "", render);
                    }
                }
                // A count of 0 must add nothing and leave the record as it was. It is done on both
                // records so that they stay comparable.
                zu_importer3d_faceinsertmany(r, 0, manyface, &m, render);
            }
            timporter3dobj *a = zu_importer3d_getobj(records[0], 0), *b = zu_importer3d_getobj(records[1], 0);
            // Asserts, because the loops below use the counts of one record to index the other.
            ASSERT_EQ(zu_importer3d_objgetnbvertex(a), zu_importer3d_objgetnbvertex(b));
            ASSERT_EQ(zu_importer3d_objgetnbface(a), zu_importer3d_objgetnbface(b));
            for (int v = 0; v < zu_importer3d_objgetnbvertex(a); v++) {
                timporter3dvertex *x = zu_importer3d_objgetvertex(a, v), *y = zu_importer3d_objgetvertex(b, v);
                // Whole cells can be compared because no vertex here has weights; a weight list
                // would be a separate block at a different address in each record.
                EXPECT_EQ(memcmp(x, y, sizeof *x), 0) << "vertex " << v;
            }
            for (int f = 0; f < zu_importer3d_objgetnbface(a); f++) {
                SCOPED_TRACE(f);
                const timporter3dface *x = zu_importer3d_objgetface(a, f), *y = zu_importer3d_objgetface(b, f);
                for (int ch = 0; ch < 4; ch++) {
                    // Each record has its own copy of the render name, so the text is compared,
                    // not the address. Unused channels are null and compare as equal.
                    EXPECT_STREQ(x->channelrender[ch] ? x->channelrender[ch] : "(none)",
                                 y->channelrender[ch] ? y->channelrender[ch] : "(none)");
                    EXPECT_EQ(x->channeltexture[ch], nullptr);
                    EXPECT_EQ(y->channeltexture[ch], nullptr);
                }
                // Every byte but the owned strings' addresses, padding included.
                unsigned char bx[sizeof *x], by[sizeof *y];
                // Copies, because the string pointers are blanked for the comparison; clearing
                // them in the record itself would lose strings it still has to free.
                memcpy(bx, x, sizeof bx);
                memcpy(by, y, sizeof by);
                memset(bx + offsetof(timporter3dface, channelrender), 0, sizeof x->channelrender);
                memset(by + offsetof(timporter3dface, channelrender), 0, sizeof y->channelrender);
                EXPECT_EQ(memcmp(bx, by, sizeof bx), 0);
            }
            for (int i = 0; i < 3; i++)
                EXPECT_EQ(zu_importer3d_getmaterial(records[0], i)->used,
                          zu_importer3d_getmaterial(records[1], i)->used);
            zu_importer3d_free(records[0]);
            zu_importer3d_free(records[1]);
        }
    }
    zu_sys_setdebugmode(mode);
    // Nothing without an object or a source.
    zu_importer3d_faceinsertmany(im, 3, manyface, &m, nullptr);
    zu_importer3d_faceinsertmany(nullptr, 3, manyface, &m, nullptr);
    EXPECT_EQ(zu_importer3d_getnbobj(im), 0);
}
