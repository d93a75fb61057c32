// The conversion of importer records into scenes and worlds: the console
// transcript of three records (a textured scene, skinned objects with morph
// frames, lights at each optimisation level), the scene each gives, the
// target files read back, and a record freed clean after a conversion.
// Textures are TGA files ImageMagick makes in the test's folder.
#include "zu_testwinbox.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_field.h"
#include "zu_importer3d.h"
#include "zu_lowmem.h"
#include "zu_material3d.h"
#include "zu_obj3d.h"
#include "zu_render.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_world3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

const char *const MARK = "-- conversion starts --";

bool havemagick() { return std::system("convert -version >/dev/null 2>&1") == 0; }

// A 16 x 16 TGA of one colour.
void maketga(const std::string &path, const char *colour)
{
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::string command = std::string("convert -size 16x16 xc:") + colour + " -type TrueColor " + path + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

struct tline {
    std::string text;
    bool red;
};

// The console lines printed since the mark, with their colour.
std::vector<tline> transcript()
{
    std::vector<tline> lines;
    int red = zu_bitmap_pixelconvert24to16(255, 0, 0);
    for (const zu_testconsolline &l : zu_testconsolsince(MARK))
        lines.push_back({l.text, l.colour == red});
    return lines;
}

std::vector<std::string> texts(const std::vector<tline> &lines)
{
    std::vector<std::string> t;
    for (const tline &l : lines)
        t.push_back(l.text);
    return t;
}

// A unit quad of two faces in the x-z plane at height y, named material.
void quad(zu_timporter3d *r, float y, const char *material)
{
    zu_importer3d_vertexinsert(r, 0, y, 0);
    zu_importer3d_vertexinsert(r, 4, y, 0);
    zu_importer3d_vertexinsert(r, 4, y, 4);
    zu_importer3d_vertexinsert(r, 0, y, 4);
    int n = zu_importer3d_objgetnbvertex(zu_importer3d_getobj(r, zu_importer3d_getnbobj(r) - 1));
    zu_importer3d_faceinsertindexed(r, n - 4, n - 3, n - 2, material);
    zu_importer3d_faceinsertindexed(r, n - 4, n - 2, n - 1, material);
}

// Picture name of the material of a face channel.
std::string facepicture(zu_tscn3d *scene, zu_tobj3d *object, int face, int channel)
{
    zu_tmaterial3d *m = zu_scn3d_getindexedmaterial3d(scene, zu_obj3d_getfacematerial(object, face, channel));
    zu_tbitmap *b = zu_material3d_getbitmap(m);
    return b == nullptr ? "" : zu_bitmap_getname(b);
}

std::vector<std::string> picturenames(zu_tscn3d *scene)
{
    std::vector<std::string> names;
    for (int i = 0; i < zu_scn3d_getnbmaterial3d(scene); i++) {
        zu_tbitmap *b = zu_material3d_getbitmap(zu_scn3d_getindexedmaterial3d(scene, i));
        names.emplace_back(b == nullptr ? "" : zu_bitmap_getname(b));
    }
    return names;
}

bool has(const std::vector<std::string> &v, const std::string &s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

std::vector<std::string> objectnames(zu_tscn3d *scene)
{
    std::vector<std::string> names;
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
        names.emplace_back(zu_obj3d_getname(zu_scn3d_getindexedobj3d(scene, i)));
    return names;
}

const char *const ERRORS = "Errors detected, check message log then press close to continue...";

class Importer3dConvertTest : public ZuInFolder<ZuWinboxTest> {
  protected:
    zu_timporter3d *r = nullptr;
    zu_tscn3d *scene = nullptr;
    float weldingsize = 0.0f;
    int debugmode = 0;

    void SetUp() override
    {
        ZuInFolder<ZuWinboxTest>::SetUp();
        // The kernel's options, from which a record takes its defaults and
        // into which the conversion writes back.
        debugmode = zu_sys_getdebugmode();
        zu_velkoran_updateoption();
        weldingsize = ptr_teng3d.weldingsize;
        r = zu_importer3d_new();
    }
    void TearDown() override
    {
        zu_scn3d_free(scene);
        zu_importer3d_free(r);
        ptr_teng3d.weldingsize = weldingsize;
        zu_field_free(zu_sys_getfield());
        zu_sys_setfield(nullptr);
        zu_sys_setdebugmode(debugmode);
        ZuInFolder<ZuWinboxTest>::TearDown();
    }
    void renew()
    {
        zu_scn3d_free(scene);
        scene = nullptr;
        zu_importer3d_free(r);
        r = zu_importer3d_new();
    }
    std::vector<tline> convert()
    {
        zu_winbox_printconsol(MARK);
        scene = zu_importer3d_convert(r);
        return transcript();
    }
    // Once the conversion waits in its console window (opened at the
    // toolkit's default position, centred), its Close button is clicked.
    void closeconsole()
    {
        step([this] { waitconsole(); });
    }
    void waitconsole()
    {
        if (zu_test_consollines(1)[0] != ERRORS) {
            zu_testinput::get().steps.push_front([this] { waitconsole(); });
            return;
        }
        int x = (width - (2 * 298 + 2)) / 2, y = (height - (2 * 195 + 2) - 18) / 2;
        zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, x + 4 + 544 + 10, y + 18 + 366 + 8);
        zu_testinput::get().held = true;
        release(x + 4 + 544 + 10, y + 18 + 366 + 8);
    }
};

TEST_P(Importer3dConvertTest, NullRecordGivesNoSceneAndPrintsNothing)
{
    zu_winbox_printconsol(MARK);
    EXPECT_EQ(zu_importer3d_convert(nullptr), nullptr);
    EXPECT_TRUE(transcript().empty());
}

// A textured scene: a used material whose texture loads, an animated water
// material with frames water0..3 beside it, a material whose texture is
// missing, one no face uses, and a face channel naming a texture by a path
// of the authoring machine that is found by its bare name.
TEST_P(Importer3dConvertTest, TexturedSceneTranscriptSceneAndTargetFiles)
{
    if (!havemagick()) GTEST_SKIP() << "ImageMagick's convert is missing";
    maketga("tex/brick.tga", "red");
    maketga("tex/water.tga", "blue");
    for (int i = 0; i < 4; i++)
        maketga("tex/water" + std::to_string(i) + ".tga", "navy");
    maketga("stone.tga", "gray");
    maketga("tex/unused.tga", "green");

    zu_importer3d_scenesetname(r, "yard", "");
    zu_importer3d_scenesetoptimizationlevel(r, 0);
    zu_importer3d_scenesettargetfile(r, "yard.scn");
    zu_importer3d_scenesettargetworld3dfile(r, "yard.wld");
    zu_importer3d_materialinsert(r, "brick");
    zu_importer3d_materialinsertchannel(r, nullptr, "tex/brick.tga", "m", 0, 0, 0, 0);
    zu_importer3d_materialinsert(r, "water");
    zu_importer3d_materialinsertchannel(r, nullptr, "tex/water.tga", "gm_water", 0, 0, 0, 0);
    zu_importer3d_materialsetanimtexture(r, 512, 0, 0);
    zu_importer3d_materialinsert(r, "glass");
    zu_importer3d_materialinsertchannel(r, nullptr, "tex/glass.tga", "gma", 0, 0, 0, 0);
    zu_importer3d_materialinsert(r, "unused");
    zu_importer3d_materialinsertchannel(r, nullptr, "tex/unused.tga", "mt", 0, 0, 0, 0);

    zu_importer3d_objinsert(r, "wall", 0, 0, 0);
    quad(r, 0, "brick");
    char render[ZU_STRSIZE] = "gm";
    zu_importer3d_faceinsertchannel(r, 0, 0, 256, 0, 256, 256, 0, 0, 0, 0, "C:/art/stone.tga", render);
    zu_importer3d_objinsert(r, "pool", 0, 0, 0);
    quad(r, 1, "water");
    // Object and face textures that do not load are passed over in silence.
    zu_importer3d_objinsert(r, "post", 0, 0, 0);
    char objectrender[ZU_STRSIZE] = "gm";
    zu_importer3d_objinsertchannel(r, "tex/none.tga", objectrender, 0, 0, 0, 0);
    quad(r, 4, "brick");
    zu_importer3d_objinsert(r, "window", 0, 0, 0);
    quad(r, 2, "glass");
    char facerender[ZU_STRSIZE] = "gm";
    zu_importer3d_faceinsertchannel(r, 0, 0, 256, 0, 256, 256, 0, 0, 0, 0, "missing.tga", facerender);
    // Two faces naming one texture share its material.
    zu_importer3d_objinsert(r, "steps", 0, 0, 0);
    quad(r, 3, "brick");
    for (int f = 0; f < 2; f++) {
        zu_importer3d_faceinsertindexed(r, 0, 1, 2, "brick");
        char stonerender[ZU_STRSIZE] = "m";
        zu_importer3d_faceinsertchannel(r, 0, 0, 256, 0, 256, 256, 0, 0, 0, 0, "stone.tga", stonerender);
    }

    closeconsole();
    std::vector<tline> lines = convert();
    EXPECT_FALSE(starved());
    const std::vector<std::string> expected = {
        "",
        "Importing materials...",
        "tex/brick.tga",
        "tex/water.tga",
        "tex/water0.tga",
        "tex/water1.tga",
        "tex/water2.tga",
        "tex/water3.tga",
        "tex/glass.tga",
        "Warning, texture not found!",
        "Cleaning empty objects...",
        "Processing skining...",
        "Importing objects...",
        "Cleaning face materials...",
        "Number of face error found:0",
        "Applying object parameters...",
        "Importing lights...",
        "Merging scenes...",
        "Checking...",
        "Creating octree...",
        "Rendering lights...",
        "Removing octree...",
        "Creating octree...",
        "Creating octree...",
        "Removing lights...",
        "Checking...",
        "Saving target scene...",
        "yard.scn",
        "Saving target world3d...",
        "yard.wld",
        "",
        "Building level",
        "--------------",
        "Building sectors...",
        "Sector found: sector_null",
        "Building occluders sector: 0",
        "Building portals sector: 0",
        "zu_world3d_build() warning: no portal found in sector: 0",
        "Building octree...",
        "Creating octree...",
        "Checking world...",
        ERRORS,
    };
    EXPECT_EQ(texts(lines), expected);
    for (const tline &l : lines)
        EXPECT_EQ(l.red, l.text == "Warning, texture not found!" || l.text == ERRORS) << l.text;

    ASSERT_NE(scene, nullptr);
    EXPECT_STREQ(zu_scn3d_getname(scene), "yard");
    // The base water picture and its four frames; no glass, and nothing of
    // the material no face used.
    std::vector<std::string> pictures = picturenames(scene);
    for (const char *name : {"brick", "water", "water0", "water1", "water2", "water3", "stone"})
        EXPECT_TRUE(has(pictures, name)) << name;
    EXPECT_FALSE(has(pictures, "unused"));
    for (const char *name : {"water", "water0", "water3"}) {
        zu_tmaterial3d *m = zu_scn3d_getnamedmaterial3d(scene, name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_TRUE(zu_material3d_isanimationtypetexture(m)) << name;
        EXPECT_EQ(zu_material3d_getanimationspeed(m), 512) << name;
    }
    EXPECT_FALSE(zu_material3d_isanimationenabled(zu_scn3d_getnamedmaterial3d(scene, "brick")));

    // The wall's first face keeps its material's texture and render; the
    // second takes its own channel's render and texture.
    zu_tobj3d *wall = zu_scn3d_getnamedobj3d(scene, "wall");
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(zu_obj3d_getnbface(wall), 2);
    EXPECT_EQ(facepicture(scene, wall, 0, 0), "brick");
    EXPECT_EQ(zu_obj3d_getfacerender(wall, 0, 0), zu_render_getmodefromshortname("m"));
    EXPECT_EQ(facepicture(scene, wall, 1, 0), "stone");
    EXPECT_EQ(zu_obj3d_getfacerender(wall, 1, 0), zu_render_getmodefromshortname("gm"));
    EXPECT_EQ(std::count(pictures.begin(), pictures.end(), "stone"), 1);
    zu_tobj3d *steps = zu_scn3d_getnamedobj3d(scene, "steps");
    ASSERT_NE(steps, nullptr);
    ASSERT_EQ(zu_obj3d_getnbface(steps), 4);
    EXPECT_EQ(zu_obj3d_getfacematerial(steps, 2, 0), zu_obj3d_getfacematerial(steps, 3, 0));
    EXPECT_EQ(facepicture(scene, steps, 3, 0), "stone");
    zu_tobj3d *pool = zu_scn3d_getnamedobj3d(scene, "pool");
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(facepicture(scene, pool, 0, 0), "water");
    EXPECT_EQ(zu_obj3d_getfacerender(pool, 0, 0), zu_render_getmodefromshortname("gm"));

    // The options the conversion wrote back.
    EXPECT_STREQ(zu_field_getnamedkeyvalue(zu_sys_getfield(), "importer_optimizationlevel"), "0");
    EXPECT_STREQ(zu_field_getnamedkeyvalue(zu_sys_getfield(), "importer_texturecompression"), "rgb");

    // The target files read back.
    zu_tscn3d *saved = zu_scn3d_load("yard.scn");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(objectnames(saved), objectnames(scene));
    EXPECT_EQ(zu_scn3d_getnbmaterial3d(saved), zu_scn3d_getnbmaterial3d(scene));
    zu_scn3d_free(saved);
    zu_tworld3d *world = zu_world3d_load("yard.wld", nullptr);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(zu_world3d_getnbsector(world), 1);
    zu_world3d_free(world);
}

// Target files that cannot be written: each save says so in red and the
// conversion ends with its errors message and console window.
TEST_P(Importer3dConvertTest, FailedTargetSavesAreReportedAsErrors)
{
    zu_importer3d_scenesetname(r, "lost", "");
    zu_importer3d_scenesetoptimizationlevel(r, 0);
    zu_importer3d_scenesettargetfile(r, "nofolder/lost.scn");
    zu_importer3d_scenesettargetworld3dfile(r, "nofolder/lost.wld");
    zu_importer3d_objinsert(r, "floor", 0, 0, 0);
    quad(r, 0, "");
    closeconsole();
    std::vector<tline> lines = convert();
    EXPECT_FALSE(starved());
    std::vector<std::string> red;
    for (const tline &l : lines)
        if (l.red) red.push_back(l.text);
    // Each saver says why in its own line (the console wraps it at its
    // width) before the conversion's line.
    std::string all;
    for (const std::string &t : red)
        all += t;
    const std::string expected = "zu_scn3d_save() error: \"nofolder/lost.scn\" not saved: No such file or directory"
                                 "Error, target scene not saved: nofolder/lost.scn"
                                 "zu_world3d_save() error: \"nofolder/lost.wld\" not saved: No such file or directory"
                                 "Error, target world3d not saved: nofolder/lost.wld" +
                                 std::string(ERRORS);
    EXPECT_EQ(all, expected);
    EXPECT_FALSE(std::filesystem::exists("nofolder"));
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(zu_scn3d_getnamedobj3d(scene, "floor"), nullptr);
}

// Skinned objects and morph frames: a body whose vertices weigh on two
// bones (one weight names no object), the bones' own geometry dropped, and
// three morph frame objects folded into the first.
TEST_P(Importer3dConvertTest, SkinnedObjectsAndMorphFrames)
{
    zu_importer3d_scenesetname(r, "creature", "");
    zu_importer3d_scenesetoptimizationlevel(r, 0);
    zu_importer3d_scenesetxyzcenter(r, 0);
    zu_importer3d_scenesetpivotcenter(r, 1);
    zu_importer3d_scenesetpreserveemptyobject(r, 1);
    zu_importer3d_objinsert(r, "body", 10, 0, 0);
    zu_importer3d_vertexinsert(r, 0, 0, 0);
    zu_importer3d_vertexweight(r, 12, "bone2");
    zu_importer3d_vertexinsert(r, 1, 0, 0);
    zu_importer3d_vertexweight(r, 1, "BONE1");
    zu_importer3d_vertexinsert(r, 0, 0, 1);
    zu_importer3d_vertexweight(r, 2, "bone1");
    zu_importer3d_vertexinsert(r, 1, 0, 1);
    zu_importer3d_vertexweight(r, 5, "bone1");
    zu_importer3d_vertexweight(r, 7, "nobody");
    // Scores 12 (bone2: one weight of 12) and 12 (bone1: two weights, 1 + 2):
    // bone2 comes first in the object list and takes the face.
    zu_importer3d_faceinsertindexed(r, 0, 1, 2, "");
    // bone1: three weights, 1 + 5 + 2; the 7 of "nobody" is dropped.
    zu_importer3d_faceinsertindexed(r, 1, 3, 2, "");
    zu_importer3d_objinsert(r, "bone2", 0, 5, 0);
    quad(r, 0, "");
    zu_importer3d_objinsert(r, "bone1", 0, 0, 0);
    quad(r, 0, "");
    for (int f = 0; f < 3; f++) {
        std::string name = "mrph0_head_" + std::to_string(f);
        zu_importer3d_objinsert(r, name.c_str(), 0, 0, 0);
        zu_importer3d_objinsertanimangle(r, 0, 0, 0, 0, 0, 0);
        zu_importer3d_vertexinsert(r, 0, 0, 0);
        zu_importer3d_vertexinsert(r, 1.0f + (float)f, 0, 0);
        zu_importer3d_vertexinsert(r, 0, 1, 0);
        zu_importer3d_faceinsertindexed(r, 0, 1, 2, "");
    }

    std::vector<tline> lines = convert();
    const std::vector<std::string> expected = {
        "",
        "Importing materials...",
        "Cleaning empty objects...",
        "Processing skining...",
        "Importing objects...",
        "Applying object parameters...",
        "Importing lights...",
        "Merging scenes...",
        "Building morph...",
        "mrph0_head_1",
        "mrph0_head_2",
        "Checking...",
        "Creating octree...",
        "Rendering lights...",
        "Removing octree...",
        "Creating octree...",
        "Creating octree...",
        "Removing lights...",
        "Checking...",
    };
    EXPECT_EQ(texts(lines), expected);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(objectnames(scene), (std::vector<std::string>{"body", "bone2", "bone1", "mrph0_head_0"}));

    // The body keeps its name as the small hidden shape of an object left
    // without faces, and no keys.
    zu_tobj3d *body = zu_scn3d_getnamedobj3d(scene, "body");
    EXPECT_EQ(zu_obj3d_getnbface(body), 4);
    EXPECT_TRUE(zu_obj3d_ishided(body));
    EXPECT_EQ(zu_obj3d_getnbquaternanim(body), 0);

    // Each bone holds only the face it won, at the body's place in the
    // scene, its corners kept relative to the bone's own pivot.
    struct tcase {
        const char *bone;
        float pivot[3];
        float corners[3][3];
    } cases[] = {
        {"bone2", {0, 5, 0}, {{10, 0, 0}, {11, 0, 0}, {10, 0, 1}}},
        {"bone1", {0, 0, 0}, {{11, 0, 0}, {11, 0, 1}, {10, 0, 1}}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.bone);
        zu_tobj3d *bone = zu_scn3d_getnamedobj3d(scene, c.bone);
        ASSERT_NE(bone, nullptr);
        ASSERT_EQ(zu_obj3d_getnbface(bone), 1);
        float px, py, pz;
        zu_obj3d_getpos(bone, &px, &py, &pz);
        EXPECT_EQ(px, c.pivot[0]);
        EXPECT_EQ(py, c.pivot[1]);
        EXPECT_EQ(pz, c.pivot[2]);
        for (int k = 0; k < 3; k++) {
            float x, y, z;
            zu_obj3d_getpointface(bone, 0, k, &x, &y, &z);
            EXPECT_FLOAT_EQ(x, c.corners[k][0]) << k;
            EXPECT_FLOAT_EQ(y, c.corners[k][1]) << k;
            EXPECT_FLOAT_EQ(z, c.corners[k][2]) << k;
        }
    }

    // Frames 1 and 2 became morph frames of frame 0, which lost its keys.
    zu_tobj3d *head = zu_scn3d_getnamedobj3d(scene, "mrph0_head_0");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(zu_obj3d_getnbmorphanim(head), 2);
    EXPECT_EQ(zu_obj3d_getnbquaternanim(head), 0);
    float x, y, z;
    zu_obj3d_getindexedmorphanim(head, 1, 1, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 3.0f);
}

// Zero-padded frame names: mrph1_arm_000 to mrph1_arm_012 fold into the
// first as twelve morph frames.
TEST_P(Importer3dConvertTest, ZeroPaddedMorphFrames)
{
    zu_importer3d_scenesetoptimizationlevel(r, 0);
    for (int f = 0; f <= 12; f++) {
        char name[32];
        snprintf(name, sizeof name, "mrph1_arm_%03d", f);
        zu_importer3d_objinsert(r, name, 0, 0, 0);
        zu_importer3d_vertexinsert(r, 0, 0, 0);
        zu_importer3d_vertexinsert(r, 1.0f + (float)f, 0, 0);
        zu_importer3d_vertexinsert(r, 0, 1, 0);
        zu_importer3d_faceinsertindexed(r, 0, 1, 2, "");
    }
    std::vector<std::string> lines = texts(convert());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(objectnames(scene), (std::vector<std::string>{"mrph1_arm_000"}));
    EXPECT_EQ(zu_obj3d_getnbmorphanim(zu_scn3d_getindexedobj3d(scene, 0)), 12);
    auto at = std::find(lines.begin(), lines.end(), "Building morph...");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(*(at + 1), "mrph1_arm_001");
    EXPECT_EQ(*(at + 12), "mrph1_arm_012");
}

// With the pivot centre, a face moved onto a bone whose first key turns it
// is turned back by that key's rotation into the bone's own space.
TEST_P(Importer3dConvertTest, SkinnedFaceTakesTheInverseOfTheBonesFirstKey)
{
    zu_importer3d_scenesetoptimizationlevel(r, 0);
    zu_importer3d_scenesetxyzcenter(r, 0);
    zu_importer3d_scenesetpivotcenter(r, 1);
    zu_importer3d_objinsert(r, "skin", 0, 0, 0);
    zu_importer3d_vertexinsert(r, 1, 0, 0);
    zu_importer3d_vertexinsert(r, 2, 0, 0);
    zu_importer3d_vertexinsert(r, 1, 0, 1);
    zu_importer3d_faceinsertindexed(r, 0, 1, 2, "");
    zu_importer3d_faceweight(r, 1, "arm", 1, "arm", 1, "arm");
    zu_importer3d_objinsert(r, "arm", 0, 0, 0);
    // A quarter turn about y.
    zu_importer3d_objinsertanimangle(r, 0, 0, 0, 0, 2048, 0);
    convert();
    ASSERT_NE(scene, nullptr);
    zu_tobj3d *arm = zu_scn3d_getnamedobj3d(scene, "arm");
    ASSERT_NE(arm, nullptr);
    ASSERT_EQ(zu_obj3d_getnbface(arm), 1);
    // The corner at (2, 0, 0), turned back by the key and then by the key
    // track the arm keeps, comes out where it was.
    zu_teng3dquatern *q = zu_eng3d_quaternnew();
    zu_obj3d_getindexedquaternanim(arm, 0, q);
    zu_teng3dmatrix *m = zu_eng3d_newmatrix();
    zu_eng3d_quaterntomatrix(q, m);
    for (int k = 0; k < 3; k++) {
        float x, y, z, ox, oy, oz;
        zu_obj3d_getpointface(arm, 0, k, &x, &y, &z);
        zu_eng3d_transform3d(m, x, y, z, &ox, &oy, &oz);
        const float want[3][3] = {{1, 0, 0}, {2, 0, 0}, {1, 0, 1}};
        EXPECT_NEAR(ox, want[k][0], 1e-4) << k;
        EXPECT_NEAR(oy, want[k][1], 1e-4) << k;
        EXPECT_NEAR(oz, want[k][2], 1e-4) << k;
    }
    // And the stored corner itself is turned: not where the skin had it.
    float x, y, z;
    zu_obj3d_getpointface(arm, 0, 1, &x, &y, &z);
    EXPECT_GT(std::fabs(x - 2.0f) + std::fabs(z), 1.0f);
    zu_eng3d_freematrix(m);
    zu_eng3d_quaternfree(q);
}

// The face mapping reaches the object it was asked for even after the
// scene dropped an object before it (an empty node, dropped when the
// light's sphere checks the scene), and leaves no mark in the objects.
TEST_P(Importer3dConvertTest, FaceMapFollowsItsObjectWhenEarlierObjectsAreDropped)
{
    zu_importer3d_scenesetoptimizationlevel(r, 0);
    zu_importer3d_objinsert(r, "root", 0, 0, 0);
    zu_importer3d_objsetempty(r, 1);
    zu_importer3d_objinsert(r, "tile", 0, 0, 0);
    zu_importer3d_objsetfacemap(r, 1);
    quad(r, 0, "");
    zu_importer3d_lightinsert(r, "lamp", 0, -5, 0, 3, 255, 255, 255);
    convert();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(zu_scn3d_getnamedobj3d(scene, "root"), nullptr);
    zu_tobj3d *tile = zu_scn3d_getnamedobj3d(scene, "tile");
    ASSERT_NE(tile, nullptr);
    float mapped = 0;
    for (int f = 0; f < zu_obj3d_getnbface(tile); f++)
        for (int k = 0; k < 3; k++) {
            float u, v;
            zu_obj3d_getpointfacecoordmap(tile, f, 0, k, &u, &v);
            mapped += std::fabs(u) + std::fabs(v);
        }
    EXPECT_GT(mapped, 0.0f);
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
        EXPECT_EQ(zu_obj3d_getfield(zu_scn3d_getindexedobj3d(scene, i)), nullptr) << i;
}

// Lights baked at each optimisation level: a lamp that reaches part of a
// floor and one whose sphere (radius about 0.17) is not above twice the
// welding size of 32 / 256, over an ambient light of 10, 20, 30.
void litfloor(zu_timporter3d *r, int level)
{
    zu_importer3d_scenesetname(r, "lit", "");
    zu_importer3d_scenesetoptimizationlevel(r, level);
    zu_importer3d_scenesetambientlight(r, 10, 20, 30);
    zu_importer3d_scenesetreleaselight(r, 0);
    zu_importer3d_scenesetsmoothlight(r, 0);
    zu_importer3d_scenesetxyzcenter(r, 0);
    zu_importer3d_objinsert(r, "floor", 0, 0, 0);
    for (int z = 0; z <= 4; z++)
        for (int x = 0; x <= 4; x++)
            zu_importer3d_vertexinsert(r, 4.0f * (float)x, 0, 4.0f * (float)z);
    for (int z = 0; z < 4; z++)
        for (int x = 0; x < 4; x++) {
            int p = z * 5 + x;
            zu_importer3d_faceinsertindexed(r, p, p + 1, p + 6, "");
            zu_importer3d_faceinsertindexed(r, p, p + 6, p + 5, "");
        }
    zu_importer3d_lightinsert(r, "lamp", 0, -2, 0, 6, 200, 100, 50);
    zu_importer3d_lightinsert(r, "tiny", 16, -1, 16, 0.1f, 40, 40, 40);
}

// Baked colour of the floor's corner at x, z (first found).
std::array<int, 3> cornercolour(zu_tobj3d *floor, float cx, float cz)
{
    for (int f = 0; f < zu_obj3d_getnbface(floor); f++)
        for (int k = 0; k < zu_obj3d_getnbpointface(floor, f); k++) {
            float x, y, z;
            zu_obj3d_getpointface(floor, f, k, &x, &y, &z);
            if (x != cx || z != cz) continue;
            int32_t a, red, green, blue;
            zu_obj3d_getpointfacecolor(floor, f, k, &a, &red, &green, &blue);
            return {red, green, blue};
        }
    return {-1, -1, -1};
}

TEST_P(Importer3dConvertTest, LightsAtEachLevel)
{
    const std::vector<std::string> head = {
        "",
        "Importing materials...",
        "Cleaning empty objects...",
        "Processing skining...",
        "Importing objects...",
        "Applying object parameters...",
        "Importing lights...",
        "Merging scenes...",
    };
    struct tcase {
        int level;
        std::vector<std::string> lines; // after the head
        std::array<int, 3> near, far;   // floor corners at 0, 0 and 16, 16
    } cases[] = {
        {0,
         {"Checking...", "Creating octree...", "Rendering lights...", "Adding omni: light_lamp",
          "Adding omni: light_tiny", "Removing octree...", "Creating octree...", "Creating octree...", "Checking..."},
         {210, 120, 80},
         {210, 120, 80}},
        {1,
         {"Welding...", "Checking...", "Creating octree...", "Rendering lights...", "Adding omni: light_lamp",
          "Adding omni...", "Adding omni: light_tiny", "Removing octree...", "Creating octree...", "Creating octree...",
          "Checking..."},
         {-1, -1, -1},
         {10, 20, 30}},
        {2,
         {"Welding...", "Checking...", "Creating octree...", "Rendering lights...", "Adding omni: light_lamp",
          "Adding raytraced omni...", "Adding omni: light_tiny", "Removing octree...", "Ngonifying...",
          "Total faces: 28 / 56", "Creating octree...", "Creating octree...", "Checking..."},
         {-1, -1, -1},
         {10, 20, 30}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.level);
        renew();
        litfloor(r, c.level);
        std::vector<std::string> expected = head;
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(texts(convert()), expected);
        ASSERT_NE(scene, nullptr);
        // Release light off: the hidden spheres stay.
        zu_tobj3d *lamp = zu_scn3d_getnamedobj3d(scene, "light_lamp");
        ASSERT_NE(lamp, nullptr);
        EXPECT_TRUE(zu_obj3d_ishided(lamp));
        EXPECT_NE(zu_scn3d_getnamedobj3d(scene, "light_tiny"), nullptr);
        zu_tobj3d *floor = zu_scn3d_getnamedobj3d(scene, "floor");
        ASSERT_NE(floor, nullptr);
        std::array<int, 3> near = cornercolour(floor, 0, 0), far = cornercolour(floor, 16, 16);
        EXPECT_EQ(far, c.far);
        if (c.near[0] >= 0) {
            EXPECT_EQ(near, c.near);
        } else {
            // A point light: brighter under the lamp than the ambient alone.
            EXPECT_GT(near[0], 10);
            EXPECT_GT(near[0] - 10, 2 * (near[2] - 30));
        }
    }
}

// Texture coordinates reach every channel of the scene's corners as the
// corner setter stores them: minus zero kept, not-a-number as 0, large
// values held at 65535, zeros as zeros, channels the face lacks at 0.
TEST_P(Importer3dConvertTest, FaceCoordinatesReachEveryChannelAsStored)
{
    const float big = 70000.0f, nan = NAN;
    const struct {
        float u[3], v[3];
        float eu[3], ev[3]; // stored
    } channels[] = {
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{-0.0f, 0, 5}, {0, -0.0f, 0}, {-0.0f, 0, 5}, {0, -0.0f, 0}},
        {{nan, big, -big}, {1, nan, 0}, {0, 65535, -65535}, {1, 0, 0}},
    };
    zu_importer3d_scenesetname(r, "uv", "");
    zu_importer3d_objinsert(r, "quad", 0, 0, 0);
    zu_importer3d_faceinsert(r, 0, 0, 0, 4, 0, 0, 4, 0, 4, "");
    for (const auto &c : channels) {
        char none[] = "", render[] = "gm";
        zu_importer3d_faceinsertchannel(r, c.u[0], c.v[0], c.u[1], c.v[1], c.u[2], c.v[2], 255, 255, 255, 255, none,
                                        render);
    }
    convert();
    ASSERT_NE(scene, nullptr);
    zu_tobj3d *o = zu_scn3d_getnamedobj3d(scene, "quad");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(zu_obj3d_getnbface(o), 1);
    auto bits = [](float f) {
        uint32_t b;
        memcpy(&b, &f, sizeof b);
        return b;
    };
    for (int ch = 0; ch < 4; ch++)
        for (int k = 0; k < 3; k++) {
            SCOPED_TRACE(testing::Message() << "channel " << ch << " corner " << k);
            float u = -1, v = -1;
            zu_obj3d_getpointfacecoordmap(o, 0, ch, k, &u, &v);
            float eu = ch < 3 ? channels[ch].eu[k] : 0.0f, ev = ch < 3 ? channels[ch].ev[k] : 0.0f;
            EXPECT_EQ(bits(u), bits(eu)) << u;
            EXPECT_EQ(bits(v), bits(ev)) << v;
        }
}

// A grid of n x n quads of the given step, offset on x and z.
void offsetgrid(zu_timporter3d *r, int level, float offset, float step, int n)
{
    zu_importer3d_scenesetname(r, "grid", "");
    zu_importer3d_scenesetoptimizationlevel(r, level);
    zu_importer3d_scenesetoctree(r, 1);
    zu_importer3d_objinsert(r, "grid", 0, 0, 0);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            int p = zu_importer3d_objgetnbvertex(zu_importer3d_getobj(r, 0));
            for (int k = 0; k < 4; k++)
                zu_importer3d_vertexinsert(r, (float)(x + (k & 1)) * step + offset, (float)((x + y) % 3) * step,
                                           (float)(y + (k >> 1)) * step + offset);
            zu_importer3d_faceinsertindexed(r, p, p + 1, p + 2, "");
            zu_importer3d_faceinsertindexed(r, p + 1, p + 3, p + 2, "");
        }
}

int imprecisions(const std::vector<tline> &lines)
{
    int n = 0;
    for (const tline &l : lines)
        n += l.text == "zu_octree_new() error: Float imprecision detected!";
    return n;
}

// The octree steps whose trees nobody reads build them only when a build
// could report: far from the origin each of the two steps prints what a
// build of the scene prints, near it neither does. The closing sort drops
// every tree, so the scene never carries one.
TEST_P(Importer3dConvertTest, UnreadOctreesReportAsTheirBuildsWould)
{
    const struct {
        int level;
        float offset, step;
        int n;
        bool reported;
    } cases[] = {{0, 1.0e3f, 0.37f, 12, false}, {1, 1.0e3f, 0.37f, 12, false}, {0, 2.0e7f, 1.3f, 3, true},
                 {1, 2.0e7f, 1.3f, 3, true},    {0, 4.0e7f, 7.0f, 5, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.offset);
        renew();
        offsetgrid(r, c.level, c.offset, c.step, c.n);
        std::vector<tline> lines = convert();
        ASSERT_NE(scene, nullptr);
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
            EXPECT_EQ(zu_scn3d_getindexedobj3d(scene, i)->octree.nbnode, 0);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const tline &l) { return l.text == "Creating octree..."; }),
                  3);
        // What one build of the scene as it came out prints.
        zu_winbox_printconsol(MARK);
        zu_scn3d_insertoctree(scene);
        int once = imprecisions(transcript());
        EXPECT_EQ(once > 0, c.reported);
        EXPECT_EQ(imprecisions(lines), 2 * once);
    }
}

// A record with weighted vertices, textured face channels and a merge
// scene, converted and freed with its scene: every block goes back.
// Each face takes the render mode its own channel names, however the names
// follow one another from face to face (repeated, changed, unknown).
TEST_P(Importer3dConvertTest, EachFaceTakesTheRenderItNames)
{
    const char *names[] = {"gm", "gm", "f", "m", "gm", "zz", "gma", "gma", "f", "mt", "m", "gm_x", "gm"};
    zu_importer3d_scenesetoptimizationlevel(r, 0);
    zu_importer3d_scenesetwelding(r, 0);
    zu_importer3d_materialinsert(r, "plain");
    zu_importer3d_objinsert(r, "strip", 0, 0, 0);
    int n = (int)(sizeof names / sizeof names[0]);
    for (int i = 0; i < n; i++) {
        float x = (float)(4 * i);
        zu_importer3d_faceinsert(r, x, 0, 0, x + 2, 0, 0, x, 0, 2, "plain");
        char render[ZU_STRSIZE];
        zu_str_copy(render, names[i]);
        zu_importer3d_faceinsertchannel(r, 0, 0, 256, 0, 256, 256, 255, 255, 255, 255, "", render);
    }
    convert();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(zu_scn3d_getnbobj3d(scene), 1);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, 0);
    ASSERT_EQ(zu_obj3d_getnbface(o), n);
    // The conversion may order the faces its own way: each is known by
    // where it lies, face i from x = 4 i on.
    std::vector<std::pair<float, int>> renders;
    for (int f = 0; f < n; f++) {
        float lowest = INFINITY;
        for (int c = 0; c < 3; c++) {
            float x = 0, y = 0, z = 0;
            zu_obj3d_getpointsrc3d(o, zu_obj3d_getpointfaceindex(o, f, c), &x, &y, &z);
            lowest = std::min(lowest, x);
        }
        renders.push_back({lowest, zu_obj3d_getfacerender(o, f, 0)});
    }
    std::sort(renders.begin(), renders.end());
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(names[i]);
        // Unknown names are flat; a known short name before "_" counts.
        tstr shortname;
        zu_str_copy(shortname, names[i]);
        char *cut = strchr(shortname, '_');
        if (cut != nullptr) *cut = 0;
        int mode = zu_render_getmodefromshortname(shortname);
        EXPECT_EQ(renders[(size_t)i].second, mode < 0 ? ZU_RENDER_FLAT : mode);
    }
}

// Material switches that act per face reach exactly the faces of that
// material, in an object whose faces change material back and forth;
// object-wide ones reach every object with a face of the material, the
// last such face's value winning.
TEST_P(Importer3dConvertTest, MaterialSwitchesReachTheFacesOfTheirMaterial)
{
    zu_importer3d_scenesetoptimizationlevel(r, 0);
    zu_importer3d_scenesetwelding(r, 0);
    zu_importer3d_materialinsert(r, "plain");
    zu_importer3d_materialinsert(r, "edge");
    zu_importer3d_materialsettwosided(r, 1);
    zu_importer3d_materialseteffectchannel(r, 1);
    zu_importer3d_materialsetsmoothinggroup(r, 4);
    zu_importer3d_materialinsert(r, "tag");
    zu_importer3d_materialsetcollisionid(r, 0x20);
    zu_importer3d_materialsetfacemap(r, 1);
    zu_importer3d_materialinsert(r, "tag2");
    zu_importer3d_materialsetcollisionid(r, 0x40);
    const char *strip[] = {"plain", "edge", "plain", "tag2", "edge", "edge", "tag", "plain", "nosuch"};
    const int n = (int)(sizeof strip / sizeof strip[0]);
    zu_importer3d_objinsert(r, "strip", 0, 0, 0);
    for (int i = 0; i < n; i++) {
        float x = (float)(4 * i);
        zu_importer3d_faceinsert(r, x, 0, 0, x + 2, 0, 0, x, 0, 2, strip[i]);
    }
    zu_importer3d_objinsert(r, "bare", 0, 0, 0);
    zu_importer3d_faceinsert(r, 0, 5, 0, 2, 5, 0, 0, 5, 2, "plain");
    convert();
    ASSERT_NE(scene, nullptr);
    zu_tobj3d *o = zu_scn3d_getnamedobj3d(scene, "strip"), *bare = zu_scn3d_getnamedobj3d(scene, "bare");
    ASSERT_NE(o, nullptr);
    ASSERT_NE(bare, nullptr);
    ASSERT_EQ(zu_obj3d_getnbface(o), n);
    // Faces are known by where they lie: face i from x = 4 i on.
    std::vector<int> seen((size_t)n, 0);
    float mapped = 0, px = 0, py = 0, pz = 0;
    zu_obj3d_getpos(o, &px, &py, &pz);
    for (int f = 0; f < n; f++) {
        float lowest = INFINITY;
        for (int c = 0; c < 3; c++) {
            float x = 0, y = 0, z = 0, u = 0, v = 0;
            zu_obj3d_getpointsrc3d(o, zu_obj3d_getpointfaceindex(o, f, c), &x, &y, &z);
            lowest = std::min(lowest, x + px);
            zu_obj3d_getpointfacecoordmap(o, f, 0, c, &u, &v);
            mapped += std::fabs(u) + std::fabs(v);
        }
        int i = (int)std::lround(lowest / 4);
        ASSERT_TRUE(i >= 0 && i < n) << lowest;
        seen[(size_t)i]++;
        SCOPED_TRACE(strip[i]);
        bool edge = strcmp(strip[i], "edge") == 0;
        EXPECT_EQ(zu_obj3d_getfaceflag(o, f) & 1, edge ? 1 : 0);
        // Other faces are as the plain face of the other object.
        EXPECT_EQ(zu_obj3d_getfaceeffectchannel(o, f), edge ? 1 : zu_obj3d_getfaceeffectchannel(bare, 0));
        EXPECT_EQ(zu_obj3d_getfacesmoothinggroup(o, f), edge ? 4 : zu_obj3d_getfacesmoothinggroup(bare, 0));
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), n);
    EXPECT_EQ(zu_obj3d_getcollisionid(o), 0x20);
    EXPECT_GT(mapped, 0.0f) << "the face map of material tag";
    EXPECT_EQ(zu_obj3d_getcollisionid(bare), 0);
    EXPECT_EQ(zu_obj3d_getfaceflag(bare, 0) & 1, 0);
    float u = 1, v = 1;
    zu_obj3d_getpointfacecoordmap(bare, 0, 0, 1, &u, &v);
    EXPECT_EQ(u, 0.0f);
    EXPECT_EQ(v, 0.0f);
}

// FNV-1a over the bytes a scene's objects carry: name, pivot, points,
// faces and corners, object by object.
uint64_t objectbytes(zu_tscn3d *scene)
{
    uint64_t h = 1469598103934665603ull;
    auto take = [&h](const void *p, size_t n) {
        const uint8_t *b = static_cast<const uint8_t *>(p);
        for (size_t i = 0; i < n; i++)
            h = (h ^ b[i]) * 1099511628211ull;
    };
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
        take(o->name, sizeof o->name);
        take(o->pos, sizeof o->pos);
        take(&o->nbpoint, sizeof o->nbpoint);
        take(o->point.get(), 12 * (size_t)o->nbpoint);
        take(&o->nbface, sizeof o->nbface);
        take(o->face.get(), sizeof(tobj3dface) * (size_t)o->nbface);
        take(&o->nbpointface, sizeof o->nbpointface);
        take(o->pointface.get(), sizeof(tobj3dpointface) * (size_t)o->nbpointface);
    }
    return h;
}

// A seeded record whose faces mix everything a face can take from its
// material, its object and itself: known, unknown and blended render
// names in every channel, colours with and without a zero, coordinates
// out of range, minus zero and not a number, face and material flags out
// of range, faces of no material and one face on a vertex its object does
// not have.
// The draws for a call's arguments are made last argument first, as the
// stored bytes were made (the compiler chose that order then).
void seededrecord(zu_timporter3d *r, uint32_t seed, int centre)
{
    std::mt19937 random(seed);
    auto pick = [&random](int n) { return (int)(random() % (uint32_t)n); };
    const char *renders[] = {"", "gm", "f", "m", "gma", "mt", "zz", "a", "gmt_x"};
    const int nbrender = (int)(sizeof renders / sizeof renders[0]);
    const float coords[] = {0.0f, -0.0f, 12.5f, -300.0f, 70000.0f, -70000.0f, NAN, 256.0f};
    auto colour = [&](int k) { return pick(3) == 0 ? 0 : (k * 37 + pick(300)); };
    zu_importer3d_scenesetname(r, "seeded", "");
    zu_importer3d_scenesetoptimizationlevel(r, 0);
    zu_importer3d_scenesetwelding(r, 0);
    zu_importer3d_scenesetxyzcenter(r, centre == 1);
    zu_importer3d_scenesetycenter(r, centre == 2);
    zu_importer3d_scenesetpivotcenter(r, centre == 3);
    zu_importer3d_scenesetpreserveemptyobject(r, 1);
    const char *materials[] = {"m0", "m1", "m2", "m3"};
    for (const char *name : materials) {
        zu_importer3d_materialinsert(r, name);
        for (int ch = pick(4); ch >= 0; ch--) {
            int c4 = colour(4), c3 = colour(3), c2 = colour(2), c1 = colour(1);
            zu_importer3d_materialinsertchannel(r, nullptr, "", renders[pick(nbrender)], c1, c2, c3, c4);
        }
        if (pick(3) == 0) zu_importer3d_materialsettwosided(r, 1);
        if (pick(2) == 0) zu_importer3d_materialseteffectchannel(r, pick(6) - 1);
        if (pick(2) == 0) zu_importer3d_materialsetsmoothinggroup(r, pick(3) == 0 ? 70000 : pick(9));
    }
    for (int i = 0; i < 3; i++) {
        std::string name = "object" + std::to_string(i);
        zu_importer3d_objinsert(r, name.c_str(), (float)pick(9) - 4.0f, 1.5f * (float)i, -2.0f);
        for (int ch = pick(3); ch > 0; ch--) {
            char render[ZU_STRSIZE];
            zu_str_copy(render, renders[pick(nbrender)]);
            int c8 = colour(8), c7 = colour(7), c6 = colour(6), c5 = colour(5);
            zu_importer3d_objinsertchannel(r, "", render, c5, c6, c7, c8);
        }
        int nbvertex = i == 2 ? 0 : 12 + pick(10);
        for (int v = 0; v < nbvertex; v++) {
            float z = (float)pick(70) * 0.125f, y = (float)pick(50) * -0.5f;
            zu_importer3d_vertexinsert(r, (float)pick(100) * 0.25f - 10.0f, y, z);
        }
        for (int f = 0; nbvertex > 0 && f < 40; f++) {
            const char *material = pick(6) == 0 ? "nosuch" : materials[pick(4)];
            int p2 = pick(nbvertex), p1 = pick(nbvertex), p0 = pick(nbvertex);
            zu_importer3d_faceinsertindexed(r, p0, p1, p2, material);
            for (int ch = pick(5); ch > 0; ch--) {
                char render[ZU_STRSIZE];
                zu_str_copy(render, renders[pick(nbrender)]);
                float c[6];
                for (float &x : c)
                    x = coords[pick(8)];
                int c4 = colour(4), c3 = colour(3), c2 = colour(2), c1 = colour(1);
                zu_importer3d_faceinsertchannel(r, c[0], c[1], c[2], c[3], c[4], c[5], c1, c2, c3, c4, "", render);
            }
            if (pick(3) == 0) {
                int c8 = colour(8), c6 = colour(6), c4 = colour(4), c2 = colour(2), c1 = colour(1);
                zu_importer3d_facesetcolor(r, c1, c2, 300, c4, 0, c6, 7, c8, 9);
            }
            if (pick(4) == 0) zu_importer3d_facesettwosided(r, 1);
            if (pick(3) == 0) zu_importer3d_faceseteffectchannel(r, pick(6) - 1);
            if (pick(3) == 0) zu_importer3d_facesetsmoothinggroup(r, pick(3) == 0 ? 70000 : pick(9));
        }
    }
    timporter3dobj *first = zu_importer3d_getobj(r, 0);
    zu_importer3d_objgetface(first, 3)->point[1].vertex = 999;
}

// Every byte of the objects a seeded record gives, under each pivot rule,
// as the conversion has always made them.
TEST_P(Importer3dConvertTest, SeededRecordsGiveTheSameObjectBytes)
{
    const struct {
        uint32_t seed;
        int centre; // 0 pivot to the origin, 1 xyz centre, 2 y centre, 3 authored pivot
        int nbobject, nbface;
        uint64_t bytes;
    } cases[] = {
        {1, 0, 3, 83, 0x2161ac516d61e5a7ull},
        {2, 1, 3, 83, 0xb64a94bcd391acceull},
        {3, 2, 3, 83, 0xeb113ea529a39fa4ull},
        {4, 3, 3, 83, 0x86ec564ffd6e5ef3ull},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        renew();
        seededrecord(r, c.seed, c.centre);
        convert();
        ASSERT_NE(scene, nullptr);
        int faces = 0;
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
            faces += zu_obj3d_getnbface(zu_scn3d_getindexedobj3d(scene, i));
        EXPECT_EQ(zu_scn3d_getnbobj3d(scene), c.nbobject);
        EXPECT_EQ(faces, c.nbface);
        EXPECT_EQ(objectbytes(scene), c.bytes);
    }
}

TEST_P(Importer3dConvertTest, ConvertedRecordAndSceneFreeEveryBlock)
{
    if (!havemagick()) GTEST_SKIP() << "ImageMagick's convert is missing";
    maketga("brick.tga", "red");
    // A first conversion sets up the lasting work buffers of the 3D
    // pipeline and grows the small-block pools, which keep what they take:
    // the same record is converted twice and the count taken around the
    // second.
    zu_importer3d_free(r);
    r = nullptr;
    for (int pass = 0; pass < 2; pass++) {
        int before = zu_lowmem_getnbusedblock();
        r = zu_importer3d_new();
        zu_importer3d_materialinsert(r, "brick");
        zu_importer3d_materialinsertchannel(r, nullptr, "brick.tga", "mt", 0, 0, 0, 0);
        zu_importer3d_objinsert(r, "body", 1, 0, 0);
        quad(r, 0, "brick");
        char render[ZU_STRSIZE] = "gmt";
        zu_importer3d_faceinsertchannel(r, 0, 0, 256, 0, 256, 256, 255, 1, 2, 3, "D:/maps/brick.tga", render);
        zu_importer3d_faceweight(r, 10, "bone", 20, "bone", 30, "ghost");
        zu_importer3d_objinsert(r, "bone", 0, 0, 0);
        quad(r, 1, "brick");
        zu_importer3d_objinsertanimangle(r, 0, 0, 0, 0, 0, 0);
        zu_tscn3d *extra = zu_scn3d_new();
        zu_scn3d_setname(extra, "extra");
        zu_scn3d_createbox(extra, "crate", 0, 0, 0, 1, 1, 1, 0, 2, 0, 255, 255, 255);
        zu_importer3d_scenemergescene(r, extra);
        zu_importer3d_lightinsert(r, "sun", 0, -5, 0, 20, 255, 255, 255);

        scene = zu_importer3d_convert(r);
        ASSERT_NE(scene, nullptr);
        EXPECT_NE(zu_scn3d_getnamedobj3d(scene, "crate"), nullptr);
        zu_scn3d_free(scene);
        scene = nullptr;
        zu_importer3d_free(r);
        r = nullptr;
        if (pass == 1) {
            EXPECT_EQ(zu_lowmem_getnbusedblock(), before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screen, Importer3dConvertTest, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

} // namespace
