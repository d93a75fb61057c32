// Scene import record: defaults from the kernel's importer options and
// their parsing, release of everything a record owns, the picture loader's
// bare-name fallback, and the script bindings (order, kinds, null records).
#include "zu_testimporter3d.h"
#include "zu_testwex.h"

#include "zu_bitmap.h"
#include "zu_scn3d.h"
#include "zu_wextools.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Importer3dTest = ZuImporter3dTest;

// Every scene setting of a record, in the record's order.
std::vector<int> settings(const zu_timporter3d *im)
{
    // Values are compared by position, so this list and the expected list in the defaults test
    // must change together. Both hold 29 numbers; a field added in the middle of one shifts
    // everything after it.
    return {im->optimizationlevel,
            im->welding,
            im->ngonify,
            im->octree,
            im->weldingsize,
            im->xyzcenter,
            im->ycenter,
            im->pivotcenter,
            im->texturecompression,
            im->lightraytracing,
            im->lightradiosity,
            im->fastradiosity,
            im->scale,
            im->radiosityiteration,
            im->radiosityradius,
            im->radiosityattenuation,
            im->cameraspeed,
            im->quaternspeed,
            im->morphspeed,
            im->ambientred,
            im->ambientgreen,
            im->ambientblue,
            im->releaselight,
            im->smoothlight,
            im->forcenormal,
            im->preserveemptyobject,
            im->releasefirstframe,
            im->packlevel,
            im->hierarchisedanimation};
}

} // namespace

TEST_F(Importer3dTest, NewRecordTakesTheKernelDefaults)
{
    // No option is touched first, so the record shows what the options hold by default. Scale and
    // the three speeds are whole numbers in which 256 means 1.0.
    zu_timporter3d *im = zu_importer3d_new();
    // A fatal check, because the lines below read through the pointer.
    ASSERT_NE(im, nullptr);
    // Level 2, welding 1 of size 32, ngonify 2, octree, xyz centre, rgb,
    // ray tracing without radiosity, fast radiosity, scale 1.0, radiosity
    // 1 pass of radius 4 and attenuation 32, speeds 1.0, black ambient,
    // release and smooth light, the engine's pack level 5.
    EXPECT_EQ(settings(im), (std::vector<int>{2,  1,   2,   1,   32, 1, 0, 0, 0, 1, 0, 1, 256, 1, 4,
                                              32, 256, 256, 256, 0,  0, 0, 1, 1, 0, 0, 0, 5,   0}));
    // No field is in use at the start: the flag is 0 and both field pointers are null until a
    // scene field is set or built.
    EXPECT_EQ(im->usefield, 0);
    EXPECT_EQ(im->field, nullptr);
    EXPECT_EQ(im->scenefield, nullptr);
    EXPECT_STREQ(im->scenename, "");
    EXPECT_STREQ(im->targetfile, "");
    // The five list sizes are added so that one check covers them. A failure shows the total but
    // not which list was filled.
    EXPECT_EQ(zu_importer3d_getnbmaterial(im) + zu_importer3d_getnbobj(im) + zu_importer3d_getnblight(im) +
                  zu_importer3d_getnbcamera(im) + zu_importer3d_getnbmergescene(im),
              0);
    zu_importer3d_free(im);
}

// Each case changes one option, builds a record from it and compares seven fields, then puts the
// options back for the next case.
TEST_F(Importer3dTest, OptionTextsAreParsedIgnoringCase)
{
    // Fields that a case does not name keep their defaults, which is why xyz is 1 in the
    // compression and ambient rows. A known centre word clears xyz and sets its own flag; an
    // unknown one such as "middle" leaves all three at 0. Likewise "jpeg" gives compression 0. The
    // ambient text holds four numbers and the first is skipped: "255,10,20,30" gives 10, 20, 30.
    struct {
        const char *key;
        const char *value;
        std::vector<int> fields; // xyz, y, pivot centre, compression, ambient r, g, b
    } cases[] = {
        {"importer_center", "Y", {0, 1, 0, 0, 0, 0, 0}},
        {"importer_center", "PIVOT", {0, 0, 1, 0, 0, 0, 0}},
        {"importer_center", "no", {0, 0, 0, 0, 0, 0, 0}},
        {"importer_center", "middle", {0, 0, 0, 0, 0, 0, 0}},
        {"importer_texturecompression", "ZUTC", {1, 0, 0, 2, 0, 0, 0}},
        {"importer_texturecompression", "Vq", {1, 0, 0, 4, 0, 0, 0}},
        {"importer_texturecompression", "jpeg", {1, 0, 0, 0, 0, 0, 0}},
        {"importer_ambientlight", "255,10,20,30", {1, 0, 0, 0, 10, 20, 30}},
    };
    for (const auto &c : cases) {
        // Names the key and value in a failure message, since all cases share the same check.
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // The value is written twice: through the field call, then as raw text over the stored
        // value. The raw copy keeps the exact spelling of the case, such as "PIVOT" or "middle",
        // so the record's own parsing is what gets tested. The copy stops one character short of
        // the value's size, leaving the last byte as it was.
        zu_field_setnamedkeyvalue(options, c.key, c.value);
        // Past the key's control, which would bring the word into its list.
        strncpy(zu_field_getnamedkeyvalue(options, c.key), c.value, ZU_FIELD_VALUESIZE - 1);
        // The record must be made after the option is written, because the options are read during
        // creation.
        zu_timporter3d *im = zu_importer3d_new();
        EXPECT_EQ((std::vector<int>{im->xyzcenter, im->ycenter, im->pivotcenter, im->texturecompression, im->ambientred,
                                    im->ambientgreen, im->ambientblue}),
                  c.fields);
        zu_importer3d_free(im);
        // Emptying the options and then updating them brings the defaults back. Without this the
        // "middle" row would leak into the "ZUTC" row, which expects xyz to be 1 again.
        zu_field_deleteall(options);
        zu_velkoran_updateoption();
    }
}

// A missing key gives 0, not the default the key would have held: scale becomes 0 instead of 256,
// and welding 0 instead of 1.
TEST_F(Importer3dTest, MissingOptionKeysReadAsZero)
{
    // The index is looked up again by name for each key, so no index has to stay valid across a
    // deletion.
    for (const char *key : {"importer_scale", "importer_center", "importer_texturecompression", "importer_welding"})
        zu_field_deletekey(options, zu_field_getkeyindex(options, key));
    zu_timporter3d *im = zu_importer3d_new();
    EXPECT_EQ(im->scale, 0);
    EXPECT_EQ(im->welding, 0);
    // With the centre key gone not even the default xyz centre is set, so all three flags add up
    // to 0.
    EXPECT_EQ(im->xyzcenter + im->ycenter + im->pivotcenter, 0);
    EXPECT_EQ(im->texturecompression, 0);
    // The control value: this key was not deleted, so it still reads its default of 4.
    EXPECT_EQ(im->radiosityradius, 4);
    zu_importer3d_free(im);
}

namespace {

// Sits at namespace scope because the release callback is a plain function and cannot capture a
// local.
int released = 0;
// Adds the parent's value instead of counting calls, so one number proves both the argument and
// the number of calls: with a parent of 7, one call gives 7 and two would give 14.
void release(void *parent) { released += *static_cast<int *>(parent); }

} // namespace

// Fills a record with materials, objects, vertices, faces, a light, a camera, merged scenes and
// fields, then frees it and compares the count of used memory blocks with the count from before.
TEST_F(Importer3dTest, FreeReleasesEverythingButChannelPictures)
{
    // Made before the block count is taken, so the picture belongs to the baseline and must still
    // be there when the counts are compared.
    zu_tbitmap *picture = zu_bitmap_create("wall", 4, 4, 32);
    // The baseline: the picture is included, the record is not. Anything allocated from here on
    // has to be gone after the free.
    int blocks = zu_lowmem_getnbusedblock();
    zu_timporter3d *im = zu_importer3d_new();
    zu_importer3d_materialinsert(im, "wall");
    zu_importer3d_materialinsertchannel(im, picture, "wall.tga", "gm", 255, 1, 2, 3);
    // Both objects are inserted before the vertices, whose weights refer to them by name.
    zu_importer3d_objinsert(im, "bone", 0, 0, 0);
    zu_importer3d_objinsert(im, "arm", 1, 2, 3);
    zu_importer3d_objinsertanimangle(im, 0, 0, 0, 10, 20, 30);
    // Three vertices with two weights each, so the free has to go through nested lists and not
    // just the top ones. The indexed face below needs all three to exist.
    for (int i = 0; i < 3; i++) {
        zu_importer3d_vertexinsert(im, (float)i, 0, 0);
        zu_importer3d_vertexweight(im, 100, "bone");
        zu_importer3d_vertexweight(im, 50, "arm");
    }
    zu_importer3d_faceinsertindexed(im, 0, 1, 2, "wall");
    // An array and not a literal, so the call may write into the text. The loop passes the same
    // array four times, and later passes see whatever an earlier one left in it.
    char render[] = "gmt_x";
    for (int i = 0; i < 4; i++)
        zu_importer3d_faceinsertchannel(im, 0, 0, 256, 0, 0, 256, 255, 255, 255, 255, "C:/art/wall.tga", render);
    // This form takes nine coordinates instead of indexes, so the face brings its own three
    // corners. The weights in the next call go to those corners, one bone and weight for each.
    zu_importer3d_faceinsert(im, 0, 0, 0, 1, 0, 0, 0, 1, 0, "none");
    zu_importer3d_faceweight(im, 1, "bone", 2, "bone", 3, "arm");
    zu_importer3d_lightinsert(im, "lamp", 0, 0, 0, 10, 255, 255, 255);
    zu_importer3d_sceneinsertcameraangle(im, 0, 0, 0, 0, 0, 0);
    // The new scenes are passed straight in and the test keeps no pointer to them, so the record
    // has to release them. The field set below is handed over in the same way.
    zu_importer3d_scenemergescene(im, zu_scn3d_new());
    zu_importer3d_scenemergescene(im, zu_scn3d_new());
    zu_importer3d_scenesetfield(im, zu_field_new());
    zu_importer3d_updatefield(im);
    // A local is enough here because the record is freed, and the callback run, before this
    // function returns.
    int parent = 7;
    // Reset because the counter outlives a single test run.
    released = 0;
    zu_importer3d_setparentclass(im, &parent, release);
    EXPECT_EQ(zu_importer3d_getparentclass(im), &parent);

    zu_importer3d_free(im);
    EXPECT_EQ(released, 7);
    // Compared while the picture is still allocated, since the baseline counted it. Freeing the
    // picture first would make the numbers differ.
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
    // The picture is still whole: the scene it went to owns it.
    EXPECT_EQ(zu_bitmap_getsizex(picture), 4);
    zu_bitmap_free(picture);
}

TEST_F(Importer3dTest, NullRecordIsIgnored)
{
    // The free and the setter have no result to compare; they pass by returning. The getters and
    // the conversion answer null for a null record.
    zu_importer3d_free(nullptr);
    zu_importer3d_setparentclass(nullptr, nullptr, nullptr);
    EXPECT_EQ(zu_importer3d_getparentclass(nullptr), nullptr);
    EXPECT_EQ(zu_importer3d_getfield(nullptr), nullptr);
    EXPECT_EQ(zu_importer3d_convert(nullptr), nullptr);
}

TEST_F(Importer3dTest, LoadBitmapFallsBackToTheBareNameHere)
{
    // The width of 8 differs from the height of 4, so a loaded picture can be told from a failed
    // load and from swapped sizes.
    zu_tbitmap *made = zu_bitmap_create("wall", 8, 4, 32);
    zu_bitmap_savetga(made, "wall.tga");
    // The picture in memory is released before the cases run, so what they load comes from the
    // saved file.
    zu_bitmap_free(made);
    struct {
        const char *path;
        int sizex; // 0: nothing loads
    } cases[] = {
        {"wall.tga", 8},
        {"C:/art/wall.tga", 8},
        {"/no/such/folder/wall.tga", 8},
        // The picture loader itself tries every kind under the bare name.
        {"C:/art/wall.png", 8},
        {"C:/art/floor.tga", 0},
        {"", 0},
    };
    // The folders in the paths play no part: what counts is whether the bare name can be found in
    // the current folder. "floor" was never saved there, so its case stays empty even with the
    // fallback.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        zu_tbitmap *b = zu_importer3d_loadbitmap(c.path);
        // A null picture counts as width 0, which lets one column of the table state both success
        // and failure.
        EXPECT_EQ(b == nullptr ? 0 : zu_bitmap_getsizex(b), c.sizex);
        // Also reached with null in the cases that load nothing.
        zu_bitmap_free(b);
    }
}

// ---- Script bindings ----

namespace {

// Filled by the recorder below while the bindings are installed. It is shared, so a test has to
// clear it before recording.
std::vector<std::string> registered;
void record(const char *name, int kind, const char *)
{
    // Name and kind are joined by one space, and the registration test splits them at the first
    // space again. This holds because the operation names contain no space.
    registered.push_back(std::string(name) + " " + std::to_string(kind));
}

// The operations in registration order; the four that answer a pointer
// are the void kind.
const char *const names[] = {"ginstall",
                             "getparentclass",
                             "setparentclass",
                             "new",
                             "free",
                             "convert",
                             "usefield",
                             "insertfield",
                             "updatefield",
                             "editfield",
                             "getfield",
                             "scenesetname",
                             "scenesettargetfile",
                             "scenesettargetworld3dfile",
                             "scenesetfield",
                             "scenesetoptimizationlevel",
                             "scenesetwelding",
                             "scenesetngonify",
                             "scenesetoctree",
                             "scenesetweldingsize",
                             "scenesetxyzcenter",
                             "scenesetycenter",
                             "scenesetpivotcenter",
                             "scenesettexturecompression",
                             "scenesetlightraytracing",
                             "scenesetlightradiosity",
                             "scenesetfastradiosity",
                             "scenesetscale",
                             "scenesetradiosityiteration",
                             "scenesetradiosityradius",
                             "scenesetradiosityattenuation",
                             "scenesetcameraspeed",
                             "scenesetquaternspeed",
                             "scenesetmorphspeed",
                             "scenesetambientlight",
                             "scenesetreleaselight",
                             "scenesetsmoothlight",
                             "scenesetforcenormal",
                             "scenesetpreserveemptyobject",
                             "scenesetreleasefirstframe",
                             "scenesetcrunch",
                             "scenesethierarchisedanimation",
                             "scenemergescene",
                             "sceneinsertcameraangle",
                             "sceneinsertcameratarget",
                             "sceneinsertcameraquatern",
                             "materialinsert",
                             "materialinsertchannel",
                             "materialsetparent",
                             "materialsetcollisionid",
                             "materialsethidden",
                             "materialsetlod",
                             "materialsetzlimit",
                             "materialsettwosided",
                             "materialseteffectchannel",
                             "materialsetsmoothinggroup",
                             "materialsetsmoothlight",
                             "materialsetsimplelight",
                             "materialsetsprite",
                             "materialsetfacemap",
                             "materialsetcubemap",
                             "materialsetspheremap",
                             "materialsetforcenormal",
                             "materialsetenvlight",
                             "materialsetenvmap",
                             "materialsetrefmap",
                             "materialsetabsmap",
                             "materialsetmipmap",
                             "materialsetfiltering",
                             "materialsetcompression",
                             "materialsetdynamic",
                             "materialsetanimblock",
                             "materialsetanimscroll",
                             "materialsetanimwave",
                             "materialsetanimtexture",
                             "objinsert",
                             "objinsertchannel",
                             "objsetparent",
                             "objsetcollisionid",
                             "objsetempty",
                             "objsethidden",
                             "objsetlod",
                             "objsetzlimit",
                             "objsetexplode",
                             "objsettwosided",
                             "objseteffectchannel",
                             "objsetsmoothlight",
                             "objsetsimplelight",
                             "objsetsprite",
                             "objsetfacemap",
                             "objsetcubemap",
                             "objsetspheremap",
                             "objsetforcenormal",
                             "objsetenvlight",
                             "objsetenvmap",
                             "objsetrefmap",
                             "objsetabsmap",
                             "objinsertanimquatern",
                             "objinsertanimmatrix",
                             "objinsertanimangle",
                             "vertexinsert",
                             "vertexweight",
                             "faceinsert",
                             "faceinsertindexed",
                             "faceweight",
                             "facesetcolor",
                             "faceinsertchannel",
                             "facesettwosided",
                             "faceseteffectchannel",
                             "facesetsmoothinggroup",
                             "lightinsert"};

// Takes the short name without its prefix, as written in the table above.
bool returnspointer(const std::string &n)
{
    return n == "getparentclass" || n == "new" || n == "convert" || n == "getfield";
}

// Runs one prepared script call and counts the errors it reports on the console.
class Importer3dScriptTest : public ZuScriptCallTest {
  protected:
    // The script errors of one call.
    int errors(zu_twex *w)
    {
        // Forty filler lines push older messages out of the forty lines read back below, so an
        // error from an earlier call is not counted again.
        for (int i = 0; i < 40; i++)
            zu_winbox_printconsol("-");
        // The operations must be installed before the call runs, or its name would not be found.
        zu_importer3d_ginstall(w);
        zu_wex_callengine(w, 0);
        // The call is used up here; the caller must not touch it afterwards.
        zu_wex_free(w);
        std::vector<std::string> lines = zu_test_consollines(40);
        // Only the heading line of an error is matched, and it must match in full, so each report
        // counts once whatever details follow it.
        return (int)std::count(lines.begin(), lines.end(), "Wex execution error detected:");
    }
};

} // namespace

TEST_F(Importer3dScriptTest, RegistersTheOperationsInOrderWithTheirKinds)
{
    // Guards the table itself. Together with the check on the registered count it makes names[i]
    // valid throughout the loop.
    ASSERT_EQ(std::size(names), 111u);
    // -1 means not seen yet. The kinds are learned from the first operation of each group and the
    // rest are compared with them, so no kind number is written here: "ginstall" sets the int kind
    // and "getparentclass" the void kind.
    int voidkind = -1, intkind = -1;
    registered.clear();
    zu_twex *c = zu_wex_new("importer");
    // The recorder is switched on just around the installation and off again right after, so later
    // installations do not add to the list.
    zu_wex_recorder = record;
    zu_importer3d_ginstall(c);
    zu_wex_recorder = nullptr;
    zu_wex_free(c);
    // Fatal, because the loop runs over this list and uses the same index in the table of names.
    ASSERT_EQ(registered.size(), 111u);
    for (size_t i = 0; i < registered.size(); i++) {
        std::string n = registered[i].substr(0, registered[i].find(' '));
        int kind = std::stoi(registered[i].substr(registered[i].find(' ') + 1));
        EXPECT_EQ(n, std::string("zu_importer3d_") + names[i]) << i;
        // A reference, so that the first kind found is stored in the variable of its group and not
        // in a copy.
        int &expected = returnspointer(names[i]) ? voidkind : intkind;
        if (expected < 0) expected = kind;
        EXPECT_EQ(kind, expected) << n;
    }
    // Without this, both groups could share one kind and each comparison above would still pass.
    EXPECT_NE(voidkind, intkind);
}

// Passes a null record to each operation but one and expects exactly one error from each.
TEST_F(Importer3dScriptTest, EveryOperationOnANullRecordIsReported)
{
    for (const char *name : names) {
        std::string n = name;
        // Creating a record takes no record argument, so there is no null to report.
        if (n == "new") continue;
        SCOPED_TRACE(n);
        std::string operation = "zu_importer3d_" + n;
        // The call carries just the null pointer. For most operations that is enough, as the
        // record is checked before the other arguments are read.
        zu_twex *w = zu_testcall("importer", operation.c_str(), {zu_testpointer(nullptr)});
        // The two typed wrappers read every argument before the check.
        if (n == "objinsertchannel") {
            // The texture, the render and four colour values complete the call. Without them the
            // missing arguments could cause an error of their own and hide the one being tested.
            for (const zu_testarg &a : {zu_teststring("a.tga"), zu_teststring("gm"), zu_testint(1), zu_testint(2),
                                        zu_testint(3), zu_testint(4)})
                zu_wex_addoperand(w, a.text, a.reference, a.intvalue, a.floatvalue, a.pointer);
        } else if (n == "faceinsertchannel") {
            // Twelve arguments after the record: three pairs of texture coordinates, four colour
            // values, the texture and the render.
            for (const zu_testarg &a : {zu_testfloat(0), zu_testfloat(0), zu_testfloat(0), zu_testfloat(0),
                                        zu_testfloat(0), zu_testfloat(0), zu_testint(1), zu_testint(2), zu_testint(3),
                                        zu_testint(4), zu_teststring("a.tga"), zu_teststring("gm")})
                zu_wex_addoperand(w, a.text, a.reference, a.intvalue, a.floatvalue, a.pointer);
        }
        // Neither 0, a null that went unnoticed, nor 2, a call that carried on after the first
        // report.
        EXPECT_EQ(errors(w), 1);
    }
}

// Calls the two channel operations through the script engine and reads the result from the record:
// the render is cut at its underscore, colours are limited to 0 to 255 and coordinates land on the
// right corners.
TEST_F(Importer3dScriptTest, ChannelWrappersCutTheirOwnCopyOfTheRender)
{
    zu_timporter3d *im = zu_importer3d_new();
    // The order matters: the object first, then its three vertices, then the face that names them
    // by index 0, 1 and 2.
    zu_importer3d_objinsert(im, "o", 0, 0, 0);
    zu_importer3d_vertexinsert(im, 0, 0, 0);
    zu_importer3d_vertexinsert(im, 1, 0, 0);
    zu_importer3d_vertexinsert(im, 0, 1, 0);
    zu_importer3d_faceinsertindexed(im, 0, 1, 2, "");
    // "gmt_wall" is stored as "gmt", and of the colours 300 becomes 255 and -4 becomes 0 while 5
    // and 6 pass unchanged.
    zu_testrun("importer", "zu_importer3d_objinsertchannel",
               {zu_testpointer(im), zu_teststring("art/o.tga"), zu_teststring("gmt_wall"), zu_testint(300),
                zu_testint(-4), zu_testint(5), zu_testint(6)},
               zu_importer3d_ginstall);
    // The coordinates are u, v pairs for the three corners: (0, 1.5), (256, 0) and (0, 256). One
    // of them is passed as an integer on purpose of covering both operand types; it still arrives
    // as 256.0.
    zu_testrun("importer", "zu_importer3d_faceinsertchannel",
               {zu_testpointer(im), zu_testfloat(0), zu_testfloat(1.5f), zu_testint(256), zu_testfloat(0),
                zu_testfloat(0), zu_testfloat(256), zu_testint(255), zu_testint(1), zu_testint(2), zu_testint(3),
                zu_teststring("C:/art/brick.tga"), zu_teststring("mt_stone")},
               zu_importer3d_ginstall);
    timporter3dobj *o = zu_importer3d_getobj(im, 0);
    // The object's channel keeps the folder in the texture name, while the face's channel below
    // keeps just the bare name.
    EXPECT_STREQ(o->channeltexture[0], "art/o.tga");
    EXPECT_STREQ(o->channelrender[0], "gmt");
    EXPECT_EQ((std::vector<int>{o->channelalpha[0], o->channelred[0], o->channelgreen[0], o->channelblue[0]}),
              (std::vector<int>{255, 0, 5, 6}));
    timporter3dface *f = zu_importer3d_objgetface(o, 0);
    EXPECT_EQ(f->nbchannel, 1);
    EXPECT_STREQ(f->channelrender[0], "mt");
    EXPECT_STREQ(f->channeltexture[0], "brick.tga");
    // One value from each corner, each at a different place in the argument list, so a shifted
    // argument would show up.
    EXPECT_EQ((std::vector<float>{f->point[0].v[0], f->point[1].u[0], f->point[2].v[0]}),
              (std::vector<float>{1.5f, 256.0f, 256.0f}));
    zu_importer3d_free(im);
}

// A record filled by a compiled script through the standard header.
using Importer3dWexTest = ZuWithWexTools<ZuImporter3dTest>;

TEST_F(Importer3dWexTest, ScriptFillsARecord)
{
    // The script returns the record's address in an int variable, so the record outlives the
    // script and can be examined here.
    int32_t address = zu_testrunwexfile(
        {"dim im,long", "dim n,int", "im = zu_importer3d_new()", "zu_importer3d_scenesetambientlight im, -5, 300, 128",
         "zu_importer3d_materialinsert im, \"string::mt_stone\"",
         "zu_importer3d_materialinsertchannel im, 0, \"string::C:/art/stone.tga\", \"string::xyz\", 300, -4, 128, 255",
         "zu_importer3d_objinsert im, \"string::wall\", 1.5, 2.0, 3.0",
         "zu_importer3d_objinsertchannel im, \"string::\", \"string::gmt_wall\", 1, 2, 3, 4",
         "zu_importer3d_faceinsert im, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, \"string::MT_STONE\"",
         "zu_importer3d_faceinsertchannel im, 0, 0, 256, 0, 0, 256, 255, 1, 2, 3, \"string::C:/art/brick.tga\", "
         "\"string::gma_glass\"",
         "zu_importer3d_faceweight im, 10, \"string::bone\", 20, \"string::bone\", 30, \"string::arm\"",
         "zu_importer3d_lightinsert im, \"string::lamp\", 0.0, 0.0, 0.0, 5.0, 255, 255, 255",
         "zu_importer3d_sceneinsertcameratarget im, 0.0, 0.0, 0.0, 0.0, 0.0, 100.0, 2048", "n = im", "end n"});
    // Converted to unsigned first, so that an address with its top bit set is not extended with
    // its sign.
    auto *im = zu_ptr<zu_timporter3d>((uint32_t)address);
    ASSERT_NE(im, nullptr);
    // The script passed -5, 300 and 128, and each value is limited to 0 to 255.
    EXPECT_EQ((std::vector<int>{im->ambientred, im->ambientgreen, im->ambientblue}), (std::vector<int>{0, 255, 128}));
    timporter3dmaterial *m = zu_importer3d_getmaterial(im, 0);
    EXPECT_STREQ(m->channeltexture[0], "C:/art/stone.tga");
    // The render "xyz" given by the script is not kept; the material channel ends up with "mt".
    EXPECT_STREQ(m->channelrender[0], "mt");
    // The face names its material "MT_STONE" while it was inserted as "mt_stone", so it is found
    // whatever the case of its letters.
    EXPECT_EQ(m->used, 1);
    timporter3dobj *o = zu_importer3d_getobj(im, 0);
    EXPECT_EQ((std::vector<float>{o->posx, o->posy, o->posz}), (std::vector<float>{1.5f, 2, 3}));
    EXPECT_STREQ(o->channelrender[0], "gmt");
    // The whole value is compared: weighting the face marks the object as weighted, and no other
    // flag may be set.
    EXPECT_EQ(o->flags, ZU_IMPORTER3D_OBJWEIGHTED);
    timporter3dface *f = zu_importer3d_objgetface(o, 0);
    EXPECT_STREQ(f->channeltexture[0], "brick.tga");
    EXPECT_STREQ(f->channelrender[0], "gma");
    EXPECT_EQ((std::vector<float>{f->point[1].u[0], f->point[2].v[0]}), (std::vector<float>{256, 256}));
    // The script's third pair of weight and bone, 30 and "arm", belongs to the face's third
    // corner, which is vertex 2.
    EXPECT_STREQ(zu_importer3d_vertexgetweight(zu_importer3d_objgetvertex(o, 2), 0)->objname, "arm");
    EXPECT_EQ(zu_importer3d_getnblight(im), 1);
    // The last argument of the camera call, the integer 2048, is stored as the camera's z angle.
    EXPECT_EQ(zu_importer3d_getcamera(im, 0)->angz, 2048.0f);
    // The script made the record but did not free it, so the test has to.
    zu_importer3d_free(im);
}
