// Wavefront OBJ: the reader against Assimp on every OBJ of Debian's
// assimp-testmodels (triangles, groups, positions), the reader's rules in
// a table (axes, coordinates, indices, polygons, groups, materials, the tlx
// file beside it), the writer's lines, files written and read back by us
// and by Assimp, and a tlx file beside an OBJ that names a target outside
// its folder.
#include "zu_testassimp.h"
#include "zu_testimporter3d.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_converter3d.h"
#include "zu_driver.h"
#include "zu_field.h"
#include "zu_filememory.h"
#include "zu_importer3d.h"
#include "zu_lowmem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_str.h"

#include <assimp/postprocess.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Drives OBJ text through the importer and compares what comes out. A test writes a file, reads it
// into an importer record or converts it straight to a scene, and checks the result against
// hand-worked values, the engine's own number readers or Assimp. The helpers put records and
// scenes in the fixture's lists, so the tests do not free them. Without welding, corner c of face
// f is vertex 3 * f + c of its object, and many checks index by that. The writer's tests build a
// scene in memory, export it and send the file back through the same reader.
class Converter3dObjTest : public ZuExchangeTest {
  protected:
    zu_timporter3d *preimport(const std::string &path)
    {
        zu_timporter3d *r = zu_converter3d_preimportobj(path.c_str());
        if (r != nullptr) records.push_back(r);
        return r;
    }
    // Overwrites the same file name on each call, so the last text stays on disk for a later
    // import of that name. A tlx file written beside it beforehand is picked up by this read.
    zu_timporter3d *read(const std::string &text, const std::string &name = "model.obj")
    {
        writefile(name, text);
        return preimport(name);
    }
    // Null passes through without being stored, so an import that may fail can be wrapped directly
    // and tested afterwards.
    zu_tscn3d *keep(zu_tscn3d *s)
    {
        if (s != nullptr) scenes.push_back(s);
        return s;
    }
};

// Adds up the faces of the record's objects. The reader has already cut polygons into triangles,
// so a face counts as one triangle.
int triangles(zu_timporter3d *r)
{
    int n = 0;
    for (int i = 0; i < zu_importer3d_getnbobj(r); i++)
        n += zu_importer3d_objgetnbface(zu_importer3d_getobj(r, i));
    return n;
}

using tposition = std::tuple<float, float, float>;

// A record vertex back in OBJ axes: engine (x, y, z) is OBJ (x, z, -y).
tposition objaxes(const timporter3dvertex *v) { return {v->x, v->z, -v->y}; }

std::vector<std::string> objfiles()
{
    std::vector<std::string> files;
    // With an error code, a folder that cannot be opened gives an empty walk instead of an
    // exception. The list then stays empty and the tests that use it skip.
    std::error_code error;
    for (const auto &e : std::filesystem::recursive_directory_iterator(zu_testassimp::modelfolder(), error)) {
        std::string ext = e.path().extension().string();
        // Lower case lets ".OBJ" count as well. The cast matters because tolower is undefined for
        // negative values, which a plain char above 127 can be.
        for (char &c : ext)
            c = (char)tolower((unsigned char)c);
        if (ext == ".obj") files.push_back(e.path().string());
    }
    // The order of a directory walk is not specified; sorting makes runs visit the models in the
    // same order.
    std::sort(files.begin(), files.end());
    return files;
}

// What Assimp makes of a file, triangulated: triangles and other
// primitives, and per node name the positions its triangles use.
struct tassimp {
    bool loaded = false;
    int triangles = 0;
    int others = 0; // points, lines
    std::map<std::string, std::set<tposition>> group;
};

// The scene belongs to the local importer and is gone when this returns, so names and positions
// are copied into the result. A file Assimp refuses comes back with loaded still false.
tassimp assimpread(const std::string &path)
{
    tassimp a;
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(path, aiProcess_Triangulate);
    if (scene == nullptr) return a;
    a.loaded = true;
    // A std::function rather than auto, because the lambda has to call itself for the child nodes.
    std::function<void(const aiNode *)> walk = [&](const aiNode *node) {
        for (unsigned m = 0; m < node->mNumMeshes; m++) {
            const aiMesh *mesh = scene->mMeshes[node->mMeshes[m]];
            for (unsigned f = 0; f < mesh->mNumFaces; f++) {
                const aiFace &face = mesh->mFaces[f];
                // Triangulation splits polygons but leaves points and lines, which have one or two
                // indices. They are counted apart because the engine's reader makes no face of
                // them.
                if (face.mNumIndices != 3) {
                    a.others++;
                    continue;
                }
                a.triangles++;
                // The entry is made only once a triangle is found, so a node without triangles has
                // no group. That lets the group count be compared with the record's objects, which
                // also exist only when they have faces. Being a set, it holds a shared corner
                // once, however many triangles use it.
                std::set<tposition> &set = a.group[node->mName.C_Str()];
                for (unsigned k = 0; k < 3; k++) {
                    const aiVector3D &v = mesh->mVertices[face.mIndices[k]];
                    set.insert({v.x, v.y, v.z});
                }
            }
        }
        for (unsigned c = 0; c < node->mNumChildren; c++)
            walk(node->mChildren[c]);
    };
    walk(scene->mRootNode);
    return a;
}

// The same positions, each coordinate within the last of seven digits:
// the engine's number reader and Assimp's may round the text differently.
bool samepositions(const std::set<tposition> &ours, const std::set<tposition> &theirs)
{
    // With unequal sizes no pairing is possible; with equal sizes it is enough to look up our
    // positions among theirs.
    if (ours.size() != theirs.size()) return false;
    // The tolerance is relative above 1 and fixed below it: 2e-4 at 100, but 2e-6 at 0.5 and at 0.
    auto near = [](float a, float b) { return std::fabs(a - b) <= 2e-6f * std::max(1.0f, std::fabs(a)); };
    for (const tposition &p : ours) {
        float x = std::get<0>(p), tolerance = 2e-6f * std::max(1.0f, std::fabs(x));
        bool found = false;
        // The set is ordered by x first, so only a narrow band needs scanning. Minus infinity for
        // y and z makes the search start at the first entry with x at least x - tolerance,
        // whatever its other coordinates. For x = 100 the band runs from 99.9998 to 100.0002.
        for (auto q = theirs.lower_bound({x - tolerance, -INFINITY, -INFINITY});
             q != theirs.end() && std::get<0>(*q) <= x + tolerance && !found; ++q)
            found = near(std::get<1>(p), std::get<1>(*q)) && near(std::get<2>(p), std::get<2>(*q));
        if (!found) return false;
    }
    return true;
}

// Looks at the first word of a line only, so "usemtl g" is no group line while an indented "g
// name" is one. Case counts here, and blank lines are passed over because no word can be read from
// them.
bool hasline(const std::string &text, const char *keyword)
{
    std::istringstream s(text);
    std::string line;
    while (std::getline(s, line)) {
        std::istringstream words(line);
        std::string first;
        if (words >> first && first == keyword) return true;
    }
    return false;
}

TEST_F(Converter3dObjTest, EveryTestModelAgainstAssimp)
{
    std::vector<std::string> files = objfiles();
    if (files.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    int compared = 0, grouped = 0;
    for (const std::string &path : files) {
        SCOPED_TRACE(path);
        std::string text = readfile(path);
        // Either byte order mark starts with 0xFE or 0xFF. Without the cast a signed char would
        // hold a negative number and match neither.
        bool utf16 = text.size() >= 2 && ((uint8_t)text[0] == 0xfe || (uint8_t)text[0] == 0xff);
        zu_timporter3d *r = preimport(path);
        // An empty file gives no record at all, unlike a file of unknown words, which gives a
        // record without objects.
        if (text.empty()) {
            EXPECT_EQ(r, nullptr);
            continue;
        }
        ASSERT_NE(r, nullptr);
        // Welding off: three vertices of the record per triangle.
        for (int i = 0; i < zu_importer3d_getnbobj(r); i++) {
            timporter3dobj *o = zu_importer3d_getobj(r, i);
            EXPECT_GT(zu_importer3d_objgetnbface(o), 0);
            // Corners are not shared between triangles: two triangles with a common edge have six
            // vertices here, not four.
            EXPECT_EQ(zu_importer3d_objgetnbvertex(o), 3 * zu_importer3d_objgetnbface(o));
        }
        if (utf16) {
            EXPECT_EQ(triangles(r), 0) << "a UTF-16 file reads as unknown words";
            continue;
        }
        tassimp a = assimpread(path);
        if (!a.loaded) continue; // a file Assimp refuses (malformed) has only to read safely
        compared++;
        EXPECT_EQ(triangles(r), a.triangles) << a.others << " points and lines left out";
        if (a.triangles == 0) {
            EXPECT_EQ(zu_importer3d_getnbobj(r), 0);
        }
        // Groups: our objects are the groups with faces, in file order,
        // each with the positions Assimp's meshes of that node use.
        if (!hasline(text, "g") || hasline(text, "o")) continue;
        // Only files with group lines and no object lines get this far, since "o" lines do not
        // start an object in the engine's reader and the names could not be matched one to one.
        grouped++;
        std::set<std::string> names;
        for (int i = 0; i < zu_importer3d_getnbobj(r); i++) {
            timporter3dobj *o = zu_importer3d_getobj(r, i);
            SCOPED_TRACE(o->name);
            names.insert(o->name);
            std::set<tposition> ours;
            for (int v = 0; v < zu_importer3d_objgetnbvertex(o); v++)
                ours.insert(objaxes(zu_importer3d_objgetvertex(o, v)));
            auto found = a.group.find(o->name);
            // Has to stop the test here, because the next line reads through the iterator and the
            // end of the map holds no entry.
            ASSERT_NE(found, a.group.end());
            EXPECT_TRUE(samepositions(ours, found->second));
        }
        std::set<std::string> theirs;
        for (const auto &[name, set] : a.group)
            theirs.insert(name);
        // The loop above proves that our groups exist in Assimp's result; this also catches a
        // group of Assimp's that the record lacks.
        EXPECT_EQ(names, theirs);
    }
    // Many files leave the loop early through a continue. These floors keep the test from passing
    // when hardly anything was compared.
    EXPECT_GE(compared, 15);
    EXPECT_GE(grouped, 3);
}

// Every test model converts: without welding, merging or lighting (asked
// for by a tlx file beside the copy), the scene keeps the record's
// triangles but the degenerate ones the conversion drops.
TEST_F(Converter3dObjTest, EveryTestModelConverts)
{
    std::vector<std::string> files = objfiles();
    if (files.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    for (const std::string &path : files) {
        SCOPED_TRACE(path);
        // Works on a copy so that the tlx file can lie beside it without writing to the installed
        // models. Both files are overwritten in each round.
        writefile("copy.obj", readfile(path));
        writefile("copy.obj.tlx", "tlx_start()\nscene()\nscene_welding(0)\nscene_ngonify(0)\n"
                                  "scene_lightraytracing(0)\nscene_octree(0)\n");
        // The record is read only to count triangles; the import on the next line reads the file
        // again by itself.
        zu_timporter3d *r = preimport("copy.obj");
        zu_tscn3d *s = keep(zu_converter3d_importobj("copy.obj"));
        if (r == nullptr) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr);
        int n = 0;
        for (int i = 0; i < zu_scn3d_getnbobj3d(s); i++)
            n += zu_obj3d_getnbtriangle(zu_scn3d_getindexedobj3d(s, i));
        EXPECT_LE(n, triangles(r));
        // Allows a tenth to be dropped, in whole numbers: 100 triangles must leave at least 90,
        // and 5 must leave 5 * 9 / 10 = 4.
        EXPECT_GE(n, triangles(r) * 9 / 10);
    }
}

TEST_F(Converter3dObjTest, ConvertedTestModelKeepsItsTriangles)
{
    std::string path = std::string(zu_testassimp::modelfolder()) + "OBJ/spider.obj";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "assimp-testmodels is not installed";
    writefile("spider.obj", readfile(path));
    writefile("spider.obj.tlx", "tlx_start()\nscene()\nscene_welding(0)\nscene_ngonify(0)\n"
                                "scene_lightraytracing(0)\nscene_octree(0)\n");
    tassimp a = assimpread(path);
    zu_tscn3d *s = keep(zu_converter3d_importobj("spider.obj"));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(zu_scn3d_getname(s), "spider");
    int n = 0;
    for (int i = 0; i < zu_scn3d_getnbobj3d(s); i++)
        n += zu_obj3d_getnbtriangle(zu_scn3d_getindexedobj3d(s, i));
    // No allowance here, unlike the test over all models: this one must come through with exactly
    // Assimp's triangle count, and with one scene object for each group that has triangles.
    EXPECT_EQ(n, a.triangles);
    EXPECT_EQ(zu_scn3d_getnbobj3d(s), (int)a.group.size());
}

TEST_F(Converter3dObjTest, FilesGivingNoScene)
{
    writefile("empty.obj", "");
    EXPECT_EQ(zu_converter3d_importobj("empty.obj"), nullptr);
    EXPECT_EQ(zu_converter3d_importobj("missing.obj"), nullptr);
    EXPECT_EQ(zu_converter3d_importobj(nullptr), nullptr);
    // UTF-16 and binary text: no words the reader knows, so no object.
    std::string utf16 = "\xff\xfe";
    // Puts a zero byte after each character, which is little-endian UTF-16 for ASCII text. The
    // result holds zeros, so its length has to travel with the string.
    for (char c : std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    std::string binary;
    // 167 is odd, so the low byte runs through all 256 values before it repeats: 11, 178, 89 and
    // so on. Zeros and line ends are therefore among the 3000 bytes.
    for (int i = 0; i < 3000; i++)
        binary += (char)((i * 167 + 11) & 255);
    for (const std::string &text : {utf16, binary, std::string("\n\n# only a comment\n")}) {
        zu_timporter3d *r = read(text);
        // Unreadable content is not a failed read: the record exists and is merely empty.
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(zu_importer3d_getnbobj(r), 0);
    }
    // The loop left its last text, the lone comment line, in model.obj. Either no scene or a scene
    // without objects is accepted.
    zu_tscn3d *s = keep(zu_converter3d_importobj("model.obj"));
    if (s != nullptr) {
        EXPECT_EQ(zu_scn3d_getnbobj3d(s), 0);
    }
}

// One row of the reader's table. The check runs twice, on the record read from disk and on the one
// read from memory, so it must not look at anything that depends on the file's name.
struct tobjcase {
    const char *name;
    std::string text;
    std::function<void(zu_timporter3d *)> check;
};

timporter3dobj *obj(zu_timporter3d *r, int i) { return zu_importer3d_getobj(r, i); }
timporter3dvertex *vertex(zu_timporter3d *r, int o, int v) { return zu_importer3d_objgetvertex(obj(r, o), v); }
timporter3dface *face(zu_timporter3d *r, int o, int f) { return zu_importer3d_objgetface(obj(r, o), f); }

// Expects engine axes, not the file's: "v 1 2 3" is checked as (1, -3, 2). A missing vertex ends
// only this helper, and the calling check carries on.
void expectvertex(zu_timporter3d *r, int o, int v, float x, float y, float z)
{
    timporter3dvertex *p = vertex(r, o, v);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, x);
    EXPECT_EQ(p->y, y);
    EXPECT_EQ(p->z, z);
}

TEST_F(Converter3dObjTest, ReaderRules)
{
    // No two of these positions or coordinates are alike, so a wrong index shows up as a wrong
    // number.
    const std::string four = "v 1 2 3\nv 4 5 6\nv 7 8 9\nv 10 11 12\n";
    const std::string threeuv = "vt 0 0\nvt 0.5 0.5\nvt 0.25 0.75\n";
    const tobjcase cases[] = {
        {"axes and coordinates", "v 1 2 3\nv 0 0 0\nv 0 0 1\nvt 0.25 0.75\nf 1/1 2/1 3/1\n",
         [](zu_timporter3d *r) {
             expectvertex(r, 0, 0, 1, -3, 2);
             // Coordinates are scaled by 256 and v is turned over: 0.25 * 256 = 64 and (1 - 0.75)
             // * 256 = 64.
             EXPECT_EQ(face(r, 0, 0)->point[0].u[0], 64.0f);
             EXPECT_EQ(face(r, 0, 0)->point[0].v[0], 64.0f);
             EXPECT_STREQ(face(r, 0, 0)->channelrender[0], "gm");
             EXPECT_EQ(face(r, 0, 0)->channelalpha[0], 255);
         }},
        {"a polygon is a fan on its first corner", four + threeuv + "vt 1 1\nf 1/1 2/2 3/3 4/4\n",
         [](zu_timporter3d *r) {
             // A polygon of n corners gives n - 2 triangles. The quad becomes 1 2 3 and 1 3 4, so
             // vertices 3 to 5 of the object are the second triangle and begin again at the first
             // corner.
             ASSERT_EQ(zu_importer3d_objgetnbface(obj(r, 0)), 2);
             expectvertex(r, 0, 3, 1, -3, 2);
             expectvertex(r, 0, 4, 7, -9, 8);
             expectvertex(r, 0, 5, 10, -12, 11);
             EXPECT_EQ(face(r, 0, 1)->point[2].u[0], 256.0f);
             EXPECT_EQ(face(r, 0, 1)->point[2].v[0], 0.0f);
         }},
        {"negative indices count from the end", four + threeuv + "f -3/-3 -2/-2 -1/-1\n",
         [](zu_timporter3d *r) {
             // With four positions, -3 names the second, "v 4 5 6". With three coordinates the
             // same -3 names the first, so the two lists are counted separately.
             expectvertex(r, 0, 0, 4, -6, 5);
             expectvertex(r, 0, 2, 10, -12, 11);
             EXPECT_EQ(face(r, 0, 0)->point[0].u[0], 0.0f);
             EXPECT_EQ(face(r, 0, 0)->point[2].u[0], 64.0f);
         }},
        {"indices past the end stay on the last entry", four + threeuv + "f 5 6 7\nf -9/9 0/0 2/-1\n",
         [](zu_timporter3d *r) {
             // Only four positions exist, so 5, 6 and 7 all land on the fourth. These corners name
             // no coordinate and get the first one, (0, 0), which is stored as u 0 and v 256.
             for (int v = 0; v < 3; v++)
                 expectvertex(r, 0, v, 10, -12, 11);
             EXPECT_EQ(face(r, 0, 0)->point[1].u[0], 0.0f);
             EXPECT_EQ(face(r, 0, 0)->point[1].v[0], 256.0f);
             // Below the start the index is held at the first entry, both for -9 and for 0. The
             // coordinate index 9 is held at the third entry instead, whose u of 0.25 gives 64.
             expectvertex(r, 0, 3, 1, -3, 2);
             expectvertex(r, 0, 4, 1, -3, 2);
             EXPECT_EQ(face(r, 0, 1)->point[0].u[0], 64.0f);
             EXPECT_EQ(face(r, 0, 1)->point[2].u[0], 64.0f);
         }},
        {"index words in the engine's number forms", four + "f 0x2 +3 0000000004\nf -0 1e1 2\n",
         [](zu_timporter3d *r) {
             // "0x2" is read as hexadecimal, a plus sign is accepted and leading zeros do not
             // change the 4.
             expectvertex(r, 0, 0, 4, -6, 5);
             expectvertex(r, 0, 1, 7, -9, 8);
             expectvertex(r, 0, 2, 10, -12, 11);
             expectvertex(r, 0, 3, 1, -3, 2);
             // "1e1" is not ten as an index. Ten would be held at the last position, yet the first
             // is expected.
             expectvertex(r, 0, 4, 1, -3, 2);
             expectvertex(r, 0, 5, 4, -6, 5);
         }},
        {"index words of nine and ten digits, and an empty one", four + "f -000000003 1234567890 /2\n",
         [](zu_timporter3d *r) {
             // The long words check that digit count alone does not spoil a value: nine digits
             // still read as -3, and 1234567890 is held at the last position. The third corner has
             // nothing before its slash and takes the first position.
             expectvertex(r, 0, 0, 4, -6, 5);
             expectvertex(r, 0, 1, 10, -12, 11);
             expectvertex(r, 0, 2, 1, -3, 2);
         }},
        {"indices count the lists at their line", "v 1 1 1\nv 2 2 2\nv 3 3 3\nf -1 -2 -3\nv 4 4 4\nf -1 -1 -1\n",
         [](zu_timporter3d *r) {
             // At the first face three positions are known, so -1 is the third. At the second face
             // a fourth has been added and -1 means that one. Resolving the indices after the
             // whole file was read would give the fourth in both places.
             expectvertex(r, 0, 0, 3, -3, 3);
             expectvertex(r, 0, 3, 4, -4, 4);
         }},
        {"empty lists give the origin", "f 1/1 2/2 3/3\nv 1 2 3\n",
         [](zu_timporter3d *r) {
             // The position follows the face that names it, so the list is still empty at that
             // moment. The corner stays at the origin and its coordinate is (0, 0), stored as v
             // 256.
             expectvertex(r, 0, 0, 0, 0, 0);
             EXPECT_EQ(face(r, 0, 0)->point[0].v[0], 256.0f);
         }},
        {"corner forms with normals", four + threeuv + "vn 0 0 1\nf 1//1 2//1 3//1\nf 1/2/1 2/3/1 4/1/1\n",
         [](zu_timporter3d *r) {
             ASSERT_EQ(zu_importer3d_objgetnbface(obj(r, 0)), 2);
             // In "3//1" the coordinate is left out, so the first one is used. Taking the
             // position's index instead would give 64, and taking the normal for a coordinate is
             // ruled out by the second face, whose u of 0.5 gives 128.
             EXPECT_EQ(face(r, 0, 0)->point[2].u[0], 0.0f);
             expectvertex(r, 0, 5, 10, -12, 11);
             EXPECT_EQ(face(r, 0, 1)->point[0].u[0], 128.0f);
         }},
        {"fewer than three corners make no face", four + "f 1 2\nf\nl 1 2 3\np 1\n",
         [](zu_timporter3d *r) { EXPECT_EQ(zu_importer3d_getnbobj(r), 0); }},
        {"without g lines one object generic", four + "f 1 2 3\n",
         [](zu_timporter3d *r) {
             ASSERT_EQ(zu_importer3d_getnbobj(r), 1);
             EXPECT_STREQ(obj(r, 0)->name, "generic");
         }},
        {"groups with faces become objects in order",
         four + "g first\nf 1 2 3\ng empty\ng second,part;2\nf 2 3 4\ng first\nf 1 3 4\no ignored\nf 1 2 4\n",
         [](zu_timporter3d *r) {
             // "empty" has no face and disappears. Coming back to "first" opens a third object
             // instead of adding to the earlier one, and the "o" line starts nothing, so that
             // third object collects the last two faces. A name keeps its comma and semicolon.
             ASSERT_EQ(zu_importer3d_getnbobj(r), 3);
             EXPECT_STREQ(obj(r, 0)->name, "first");
             EXPECT_STREQ(obj(r, 1)->name, "second,part;2");
             EXPECT_STREQ(obj(r, 2)->name, "first");
             EXPECT_EQ(zu_importer3d_objgetnbface(obj(r, 2)), 2);
         }},
        {"materials in file order, twice named twice",
         four + "f 1 2 3\nusemtl stone\nusemtl wood\nf 2 3 4\nusemtl stone\nf 1 3 4\nusemtl MAT # note\nf 1 2 4\n",
         [](zu_timporter3d *r) {
             // Material 0 stands for faces that come before any usemtl line. Each usemtl line then
             // adds an entry, even for a name already there, but a face is tied to the first entry
             // of its name: the later "stone" face gets 1, not 3. The comment after MAT is cut
             // from the name.
             ASSERT_EQ(zu_importer3d_getnbmaterial(r), 5);
             const char *names[] = {"genericmaterial", "stone", "wood", "stone", "MAT"};
             for (int m = 0; m < 5; m++)
                 EXPECT_STREQ(zu_importer3d_getmaterial(r, m)->name, names[m]);
             EXPECT_EQ(face(r, 0, 0)->material, 0);
             EXPECT_EQ(face(r, 0, 1)->material, 2);
             EXPECT_EQ(face(r, 0, 2)->material, 1);
             EXPECT_EQ(face(r, 0, 3)->material, 4);
         }},
        {"keywords in any case, tabs, carriage returns and comments",
         "V\t1 2 3 # a comment\r\nv 4 5 6\r\nv 7 8 9\r\n# f 1 2 3\r\nF 1 2 3\r\nG  Named  \r\nf 1 2 3",
         [](zu_timporter3d *r) {
             // The commented face must not count. The face before the group line makes the first
             // object, the blanks around "Named" are trimmed, and the last face is read although
             // no line end follows it.
             ASSERT_EQ(zu_importer3d_getnbobj(r), 2);
             expectvertex(r, 0, 0, 1, -3, 2);
             EXPECT_STREQ(obj(r, 1)->name, "Named");
         }},
        {"a long polygon line is read whole",
         [] {
             std::string t = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf";
             for (int i = 0; i < 200; i++)
                 t += " " + std::to_string(1 + i % 4);
             return t + "\n";
         }(),
         [](zu_timporter3d *r) { EXPECT_EQ(zu_importer3d_objgetnbface(obj(r, 0)), 198); }},
    };
    for (const tobjcase &c : cases) {
        SCOPED_TRACE(c.name);
        zu_timporter3d *r = read(c.text);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->scenename, "model");
        c.check(r);
        // A memory file of the name is read where it lies, to the same
        // record.
        SCOPED_TRACE("from a memory file");
        // The text is handed over in place, so it has to outlive the read; the table of cases
        // holds it until the test ends.
        zu_filememory_directinstall("inmemory.obj", c.text.data(), (int)c.text.size());
        r = preimport("inmemory.obj");
        // Taken out before the assertion below, which would otherwise leave the name installed
        // when it ends the test early.
        zu_filememory_uninstall("inmemory.obj");
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->scenename, "inmemory");
        c.check(r);
    }
}

// Position words are read as the engine's number reader reads them, in
// every form it knows; plain decimals take a shorter road to the same
// floats.
TEST_F(Converter3dObjTest, NumberWordsReadAsTheEngineReadsThem)
{
    const char *words[] = {"0",         "-0",        "1.5",         "-2.25",    "123456.789012",
                           "1.1234567", "3.",        "1e3",         "-1.5e-2",  "0x10",
                           "+4",        "~1",        ".5",          "16777217", "1234567890123",
                           "0.000001",  "99.99999",  "abc",         "1.2.3",    "-.5",
                           "7.000000",  "0.1000001", "-98765.4321", "2-3"};
    const int n = (int)(sizeof words / sizeof words[0]);
    std::string text;
    // Shifts the list by one and by two, wrapping at the end, so that each word is read once as x,
    // once as y and once as z. The last line, for example, is "2-3", "0" and "-0".
    for (int i = 0; i < n; i++)
        text += std::string("v ") + words[i] + " " + words[(i + 1) % n] + " " + words[(i + 2) % n] + "\n";
    // Names the same position at its three corners. Such a face has no area, but the record keeps
    // it, and position i can be found at vertex 3 * i.
    for (int i = 0; i < n; i++)
        text += "f " + std::to_string(i + 1) + " " + std::to_string(i + 1) + " " + std::to_string(i + 1) + "\n";
    zu_timporter3d *r = read(text);
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(words[i]);
        timporter3dvertex *p = vertex(r, 0, 3 * i);
        ASSERT_NE(p, nullptr);
        tstr x, y, z;
        zu_str_copy(x, words[i]);
        zu_str_copy(y, words[(i + 1) % n]);
        zu_str_copy(z, words[(i + 2) % n]);
        // Bit for bit: the same steps give the same float, its sign included.
        EXPECT_EQ(std::signbit(p->x), std::signbit(zu_str_dectofloat(x)));
        EXPECT_EQ(p->x, zu_str_dectofloat(x));
        // The file's third word becomes the engine's y with its sign turned, and its second word
        // becomes z.
        EXPECT_EQ(p->y, -zu_str_dectofloat(z));
        EXPECT_EQ(p->z, zu_str_dectofloat(y));
    }
}

// Seeded decimals of every length around the plain form (sign, leading
// zeros, up to nine whole and eight fraction digits) give the number
// reader's floats bit for bit.
TEST_F(Converter3dObjTest, SeededDecimalsReadBitForBit)
{
    // A fixed seed gives the same words on each run, so a failure can be repeated.
    uint32_t seed = 2024;
    // Gives a number from 0 to n - 1. The lowest bits of such a generator repeat after few steps,
    // so eight of them are shifted away first.
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (uint32_t)n);
    };
    std::vector<std::string> words;
    for (int i = 0; i < 3000; i++) {
        std::string w = next(3) == 0 ? "-" : "";
        // From zero to nine digits, the length being drawn once before the loop. A quarter of the
        // draws force a zero, which makes leading zeros common.
        for (int d = 0, n = next(10); d < n; d++)
            w += (char)('0' + (next(4) == 0 ? 0 : next(10)));
        // Three words in four get a point with zero to eight digits behind it. Since both parts
        // may be empty, odd words such as "-", "." and "-." turn up too and have to agree as well.
        if (next(4) != 0) {
            w += '.';
            for (int d = 0, n = next(9); d < n; d++)
                w += (char)('0' + next(10));
        }
        words.push_back(w.empty() ? "7" : w); // blanks would join the next word
    }
    std::string text;
    // Three words make one position, and the first two are used again, in swapped order, as a
    // coordinate: 3000 words give 1000 positions and 1000 coordinates.
    for (size_t i = 0; i + 2 < words.size(); i += 3)
        text +=
            "v " + words[i] + " " + words[i + 1] + "\t" + words[i + 2] + "\nvt " + words[i + 1] + " " + words[i] + "\n";
    text += "f 1/1 2/2 3/3\n";
    // Gives each position a face of its own with that position at the first corner. The face
    // written before this loop takes number 0 and vertices 0 to 2, so entry v, counted from 0, is
    // read back at face 1 + v and vertex 3 + 3 * v.
    for (size_t v = 1; v <= words.size() / 3; v++)
        text += "f " + std::to_string(v) + "/" + std::to_string(v) + " 1/1 1/1\n";
    zu_timporter3d *r = read(text);
    ASSERT_NE(r, nullptr);
    // Compares the stored bits, since == would treat 0 and -0 as equal and a NaN as different from
    // itself.
    auto bits = [](float f) {
        uint32_t b = 0;
        memcpy(&b, &f, sizeof b);
        return b;
    };
    auto word = [](const std::string &w) { return zu_converter3d_wordtofloat(w.data(), (int)w.size()); };
    for (size_t v = 0; v < words.size() / 3; v++) {
        SCOPED_TRACE(words[3 * v] + " " + words[3 * v + 1] + " " + words[3 * v + 2]);
        timporter3dvertex *p = vertex(r, 0, 3 + 3 * (int)v);
        timporter3dface *f = face(r, 0, 1 + (int)v);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(bits(p->x), bits(word(words[3 * v])));
        EXPECT_EQ(bits(p->y), bits(-word(words[3 * v + 2])));
        EXPECT_EQ(bits(p->z), bits(word(words[3 * v + 1])));
        // The expected value takes the same steps in single precision as the reader. Multiplying
        // before subtracting, for instance, could round differently and fail on the last bit.
        EXPECT_EQ(bits(f->point[0].u[0]), bits(word(words[3 * v + 1]) * 256.0f));
        EXPECT_EQ(bits(f->point[0].v[0]), bits((1.0f - word(words[3 * v])) * 256.0f));
    }
}

// Seeded corner words in every form (v, v/t, v//n, v/t/n; digits with
// leading zeros, nine and more of them, signs, hexadecimal, empty words)
// name the positions and coordinates that the engine's integer reader and
// the index rules give: 1-based, negative from the end, kept inside the
// lists.
TEST_F(Converter3dObjTest, SeededCornerWordsNameTheirEntries)
{
    uint32_t seed = 99;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (uint32_t)n);
    };
    const int count = 40; // positions x = i, coordinates u = i / 64
    // Draws one index word. Besides the ordinary 1 to 40 it yields values past either end (0 to
    // 44, and -1 to -43), nine to eleven digits that are mostly zeros, a plus sign, hexadecimal,
    // "-0" and the empty word.
    auto number = [&]() {
        switch (next(7)) {
        case 0:
            return std::string(next(3), '0') + std::to_string(next(count + 5));
        case 1:
            return "-" + std::to_string(1 + next(count + 3));
        case 2:
            return std::string(8 + next(3), '0') + std::to_string(1 + next(9));
        case 3:
            return std::string("+") + std::to_string(next(count));
        case 4:
            return std::string("0x") + std::to_string(1 + next(2));
        case 5:
            return std::string(next(2) == 0 ? "" : "-0");
        default:
            return std::to_string(1 + next(count));
        }
    };
    std::string text;
    // Numbers the entries by their own values: position i has x = i and coordinate i has u = i, so
    // a vertex read back tells which entry was chosen.
    for (int i = 0; i < count; i++)
        text += "v " + std::to_string(i) + " 0 0\nvt " + std::to_string(i) + ".0 0\n";
    std::vector<std::pair<std::string, std::string>> corners;
    for (int f = 0; f < 300; f++) {
        text += "f";
        for (int c = 0; c < 3; c++) {
            std::string p = number(), t;
            std::string word = p;
            switch (next(4)) {
            case 1:
                word += "/" + (t = number());
                break;
            case 2:
                // The normal's index is not kept for the check. The coordinate stays empty, which
                // has to give the first entry.
                word += "//" + number();
                break;
            case 3:
                word += "/" + (t = number()) + "/" + number();
                break;
            default:
                break;
            }
            // An empty word would vanish between the blanks and leave the face one corner short. A
            // 1 is put in front, so "" becomes "1" and "/5" becomes "1/5", and the expected
            // position is changed to match.
            if (word.empty() || word[0] == '/') word = "1" + word, p = "1";
            corners.push_back({p, t});
            text += (next(5) == 0 ? "\t" : " ") + word;
        }
        text += "\n";
    }
    zu_timporter3d *r = read(text);
    ASSERT_NE(r, nullptr);
    // Works out the entry a word must name, from 0 to 39. For example 1 gives 0, 44 gives 43 and
    // is held at 39, -1 gives 39, -40 gives 0, and -43 lies before the start and is held at 0.
    // Zero names the first entry.
    auto entry = [](const std::string &w) {
        int n = zu_converter3d_wordtoint(w.data(), (int)w.size());
        int i = n > 0 ? n - 1 : n < 0 ? (n < -count ? -1 : count + n) : 0;
        return i < 0 ? 0 : i >= count ? count - 1 : i;
    };
    // The corner arithmetic below relies on this count: were one face dropped, the later
    // comparisons would look at the wrong corner.
    ASSERT_EQ(zu_importer3d_objgetnbface(obj(r, 0)), 300);
    for (int f = 0; f < 300; f++)
        for (int c = 0; c < 3; c++) {
            const auto &[p, t] = corners[(size_t)(3 * f + c)];
            SCOPED_TRACE(testing::Message() << "face " << f << " corner " << c << ": " << p << " / " << t);
            EXPECT_EQ(vertex(r, 0, 3 * f + c)->x, (float)entry(p));
            EXPECT_EQ(face(r, 0, f)->point[c].u[0], (float)entry(t) * 256.0f);
        }
}

// The tlx file beside the OBJ gives the record: its settings and materials;
// faces of materials it does not define stay on material 0.
TEST_F(Converter3dObjTest, SidecarGivesSettingsAndMaterials)
{
    // Has to be on disk before the read, because the OBJ reader looks for its tlx file while it
    // runs.
    writefile("model.obj.tlx", "tlx_start()\nscene()\nscene_welding(0)\nscene_scale(512)\nmaterial(\"wood\")\n"
                               "material(\"stone\")\nmaterial_collisionid(7)\n");
    zu_timporter3d *r = read("v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl stone\nf 1 2 3\nusemtl glass\nf 1 2 3\n");
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->scenename, "model");
    EXPECT_EQ(r->welding, 0);
    EXPECT_EQ(r->scale, 512);
    // Only the tlx file's two materials exist, wood at 0 and stone at 1. "glass" is not added by
    // its usemtl line, so its face falls back to 0.
    ASSERT_EQ(zu_importer3d_getnbmaterial(r), 2);
    EXPECT_EQ(face(r, 0, 0)->material, 1);
    EXPECT_EQ(face(r, 0, 1)->material, 0);
    // Without its tlx_start the file beside is no record: the default one.
    writefile("model.obj.tlx", "scene_welding(0)\n");
    zu_timporter3d *plain = preimport("model.obj");
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain->welding, 0);
    // The OBJ itself is unchanged. Without a valid tlx file its own list comes back: the default
    // material, then stone and glass.
    EXPECT_EQ(zu_importer3d_getnbmaterial(plain), 3);
}

// A target named by the tlx file beside an OBJ is written beside them;
// one outside their folder is not written at all.
TEST_F(Converter3dObjTest, SidecarTargetsStayInTheFolder)
{
    std::filesystem::create_directories("in");
    // The process number keeps runs going on side by side from seeing each other's file, since
    // this one could land in a folder they share.
    std::string escape = "escape" + std::to_string(getpid()) + ".scn";
    std::string absolute = folder + "/absolute.scn";
    struct tcase {
        std::string target;
        std::string where; // where a save would land
        bool written;
    };
    // A target is given as seen from the folder "in", the place to look as seen from the test's
    // folder. So "../" leads out of "in" and "../../" out of the test's folder as well.
    const tcase cases[] = {
        {"inside.scn", "in/inside.scn", true},
        {"../" + escape, escape, false},
        {"../../" + escape, "../" + escape, false},
        {absolute, absolute, false},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.target);
        writefile("in/model.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        // The second target has a "w" added to its name, so both kinds of output are tested with
        // the same path in one import.
        writefile("in/model.obj.tlx", "tlx_start()\nscene()\nscene_lightraytracing(0)\nscene_targetfile(\"" + c.target +
                                          "\")\nscene_targetworld3dfile(\"" + c.target + "w\")\n");
        zu_tscn3d *s = keep(zu_converter3d_importobj("in/model.obj"));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::filesystem::exists(c.where), c.written);
        EXPECT_EQ(std::filesystem::exists(c.where + "w"), c.written);
        // Removing a file that is not there is no error, so this runs in each round. It also
        // clears away a file that did land outside.
        std::filesystem::remove(c.where);
        std::filesystem::remove(c.where + "w");
    }
}

// The settings file beside a sidecar (or a tlx file) is as foreign as the
// source: the targets it gives through a synchronisation obey the same
// folder rule, and a target the tlx file gave survives synchronising.
TEST_F(Converter3dObjTest, SettingsFileTargetsStayInTheFolder)
{
    std::filesystem::create_directories("in");
    std::string escape = "fldescape" + std::to_string(getpid()) + ".scn";
    std::string absolute = folder + "/fldabsolute.scn";
    struct tcase {
        std::string fldtarget; // empty: no settings file, the tlx names "kept.scn"
        std::string where;     // where a save would land
        bool written;
    };
    const tcase cases[] = {
        {"inside.scn", "in/inside.scn", true},
        {"", "in/kept.scn", true},
        {"../" + escape, "../" + escape, false},
        {"sub/../../" + escape, "../" + escape, false},
        {absolute, absolute, false},
        {"c:" + escape, "c:" + escape, false},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.fldtarget);
        writefile("in/model.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        writefile("in/model.obj.tlx", "tlx_start()\nscene_usefield(1)\nscene()\nscene_lightraytracing(0)\n"
                                      "scene_targetfile(\"kept.scn\")\nscene_targetworld3dfile(\"kept.scnw\")\n");
        tstr fld;
        zu_importer3d_getfieldfilename("in/model.obj.tlx", fld);
        // The previous round's settings would otherwise be read again, above all in the case meant
        // to have none.
        std::filesystem::remove(fld);
        if (!c.fldtarget.empty()) {
            // Lets the engine write the settings file: a fresh record gets just the two targets,
            // is synchronised into its field, and the field is saved under the name derived from
            // the tlx file. The record is not in the fixture's list, so it is freed by hand.
            zu_timporter3d *settings = zu_importer3d_new();
            zu_importer3d_scenesettargetfile(settings, c.fldtarget.c_str());
            zu_importer3d_scenesettargetworld3dfile(settings, (c.fldtarget + "w").c_str());
            zu_importer3d_updatefield(settings);
            zu_field_save(zu_importer3d_getfield(settings), fld);
            zu_importer3d_free(settings);
        }
        zu_timporter3d *tlx = zu_converter3d_preimporttlx("in/model.obj.tlx");
        ASSERT_NE(tlx, nullptr);
        records.push_back(tlx);
        // Synchronised twice because a second pass works on what the first one left. The target
        // must come out the same after both.
        zu_importer3d_updatefield(tlx);
        zu_importer3d_updatefield(tlx);
        // A refused target does not leave the record without one: the tlx file's own kept.scn
        // remains, placed in the folder "in".
        EXPECT_EQ(std::string(tlx->targetfile), c.written ? c.where : "in/kept.scn");

        // The same rule again by way of the OBJ. Reading and converting are separate calls here so
        // that the record can be synchronised between them.
        zu_timporter3d *r = preimport("in/model.obj");
        ASSERT_NE(r, nullptr);
        zu_importer3d_updatefield(r);
        zu_importer3d_updatefield(r);
        zu_tscn3d *s = keep(zu_importer3d_convert(r));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::filesystem::exists(c.where), c.written);
        EXPECT_EQ(std::filesystem::exists(c.where + "w"), c.written);
        std::filesystem::remove(c.where);
        std::filesystem::remove(c.where + "w");
        // After a refused target the scene may be saved under the kept name, and that file must
        // not be found by a later round.
        std::filesystem::remove("in/kept.scn");
        std::filesystem::remove("in/kept.scnw");
    }
}

// ---- Writer ----

// Two objects: a quad at pivot (1, 2, 3) in material "brick" and a
// triangle in "moss".
zu_tscn3d *twoobjects()
{
    // The materials go in first, so brick is number 0 and moss number 1. The quad's face keeps 0,
    // the number it was inserted with; only the triangle is moved to 1.
    zu_tscn3d *s = zu_scn3d_new();
    zu_scn3d_insertmaterial3d(s, zu_bitmap_create("brick", 8, 8, 24), 0);
    zu_scn3d_insertmaterial3d(s, zu_bitmap_create("moss", 8, 8, 24), 0);
    zu_tobj3d *a = zu_scn3d_getindexedobj3d(s, zu_scn3d_insertobj3d(s, "quad", 1, 2, 3));
    const float p[4][3] = {{0, 0, 0}, {1.5f, 0, 0}, {1.5f, -1, 0.5f}, {0, -1, 0.5f}};
    for (const auto &q : p)
        zu_obj3d_insertpoint(a, q[0], q[1], q[2]);
    // Starts as a triangle whose three corners all name point 0. One more corner is then added at
    // the end of the list and the face's count raised to four. That works because this is the
    // object's only face, so its corners still lie side by side. The start is kept as an index,
    // which stays valid if the list moves as it grows.
    zu_obj3d_insertface(a, 0, 0, 0);
    int first = a->face[0].firstpoint;
    zu_array_insertp32(a->nbpointface, a->pointface, a->nbpointface, 1);
    a->face[0].nbpoint = 4;
    for (int k = 0; k < 4; k++) {
        a->pointface[first + k].point = k;
        a->pointface[first + k].u[0] = 64.0f * (float)k;
        a->pointface[first + k].v[0] = 64.0f * (float)k;
    }
    zu_obj3d_makepointer(a, s);
    zu_tobj3d *b = zu_scn3d_getindexedobj3d(s, zu_scn3d_insertobj3d(s, "tri", 0, 0, 0));
    zu_obj3d_insertpoint(b, -1, -2, -3);
    zu_obj3d_insertpoint(b, 0.123456f, 0, 0);
    zu_obj3d_insertpoint(b, 0, 7, 0);
    // The corners run backwards so that the writer's face line shows whether it keeps their order.
    zu_obj3d_insertface(b, 2, 1, 0);
    zu_obj3d_makepointer(b, s);
    zu_obj3d_setfacematerial(b, 0, 0, 1);
    return s;
}

// An import the engine's heaps cannot hold stops the program with one line
// that names the file and the limit. The heaps are made full first, as a
// scene of millions of triangles would make them: every range the driver
// can still map below 4 GiB is taken, then the room left in the heaps.
TEST_F(Converter3dObjTest, AnImportTheHeapsCannotHoldNamesTheFileAndTheLimit)
{
    writefile("full.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // The block runs in a child process. The memory it fills is given up when that process ends
    // and does not starve the tests that follow, while the OBJ file written above is there for the
    // child to read.
    EXPECT_EXIT(
        {
            // Another thread of the process may give a low range back
            // between the filling and the import; then fill and try again.
            for (int attempt = 0; attempt < 20; attempt++) {
                // Halves the size from 64 MiB down to 4096 bytes and asks for each size until it
                // is refused. Stopping at the first refusal of a large range would leave many
                // smaller gaps that a heap could still use.
                for (uint32_t size = 64u << 20; size >= 4096; size /= 2)
                    while (zu_driver_memalloc(size) != nullptr) {
                    }
                // Straight from the heaps: the front end's pools could ask for
                // a heap of their own here and stop the program before the
                // import.
                for (uint32_t largest; (largest = zu_lowmem_getlargest()) > 64;)
                    zu_lowmem_allocdebug((int)(largest / 2), __FILE__, __LINE__);
                // Expected not to return. If it does, some memory had become free and the next
                // attempt fills again; after twenty attempts the child has not exited with code 1
                // and the test fails.
                zu_converter3d_importobj("full.obj");
            }
        },
        testing::ExitedWithCode(1),
        "full\\.obj does not fit the engine's memory: no room is left for its heaps \\([0-9]+ MB\\) within the 1 GiB");
}

TEST_F(Converter3dObjTest, WriterLines)
{
    zu_tscn3d *s = keep(twoobjects());
    zu_converter3d_exportobj(s, "out.obj");
    std::string text = readfile("out.obj");
    std::istringstream lines(text);
    std::string first, second, third;
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, third);
    EXPECT_EQ(first, "#File generated by Velkoran Zu");
    EXPECT_EQ(second.substr(0, 1), "#");
    EXPECT_EQ(third, std::string("#") + zu_velkoran_getname());
    // Cuts off the three heading lines together with their three line ends, so that the remainder
    // can be compared as one text.
    std::string rest = text.substr(first.size() + second.size() + third.size() + 3);
    // Positions include the pivot and are turned to OBJ axes: the quad's third point (1.5, -1,
    // 0.5) at pivot (1, 2, 3) is (2.5, 1, 3.5), written as 2.5 3.5 -1.0. A zero y is negated too,
    // hence -0.0. Coordinates are divided by 256 and v is turned over. Indices start at 1 and run
    // on through the file, so the second object's positions and coordinates begin at 5.
    EXPECT_EQ(rest, "\nmtllib brick.mlt\nmtllib moss.mlt\n"
                    "\nv 1.0 3.0 -2.0\nv 2.5 3.0 -2.0\nv 2.5 3.5 -1.0\n"
                    "v 1.0 3.5 -1.0\n"
                    "\nv -1.0 -3.0 2.0\nv 0.123456 0.0 -0.0\nv 0.0 0.0 -7.0\n"
                    "\nvt 0.0 1.0\nvt 0.25 0.75\nvt 0.5 0.5\nvt 0.75 0.25\n"
                    "\nvt 0.0 1.0\nvt 0.0 1.0\nvt 0.0 1.0\n"
                    "\ng quad\nusemtl brick\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\n"
                    "\ng tri\nusemtl moss\nf 7/5 6/6 5/7\n");
    EXPECT_EQ(zu_test_temporaries("out.obj"), 0);
    writefile("keep.obj", "old");
    // Without a scene the writer must leave before it touches the file, so the old content stays.
    zu_converter3d_exportobj(nullptr, "keep.obj");
    EXPECT_EQ(readfile("keep.obj"), "old");
}

// Five decimals as the engine's number writer gives them: it works in
// single precision, so the last decimal may be one short.
float within(float v) { return 2e-5f * std::max(1.0f, std::fabs(v)); }

// Written and read back by us: the same positions (within the written five
// decimals) and channel 0 coordinates, one group per object; Assimp reads
// the same triangles.
TEST_F(Converter3dObjTest, RoundTrip)
{
    zu_tscn3d *s = keep(twoobjects());
    zu_converter3d_exportobj(s, "out.obj");
    zu_timporter3d *r = preimport("out.obj");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(zu_importer3d_getnbobj(r), 2);
    EXPECT_STREQ(obj(r, 0)->name, "quad");
    EXPECT_STREQ(obj(r, 1)->name, "tri");
    for (int i = 0; i < 2; i++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, i);
        float px = 0, py = 0, pz = 0;
        // The points of an object are relative to its pivot, while the file and the record read
        // from it hold final positions. The pivot is therefore added before comparing.
        zu_obj3d_getpos(o, &px, &py, &pz);
        int t = 0;
        for (int f = 0; f < zu_obj3d_getnbface(o); f++) {
            // Repeats the reader's fan to pair triangles with the scene's faces. The quad gives
            // corners 0 1 2 for k = 0 and 0 2 3 for k = 1, and t runs on across faces as the
            // reader's face number.
            for (int k = 0; k + 2 < zu_obj3d_getnbpointface(o, f); k++, t++) {
                timporter3dface *back = face(r, i, t);
                ASSERT_NE(back, nullptr);
                const int corner[3] = {0, k + 1, k + 2};
                for (int c = 0; c < 3; c++) {
                    float x = 0, y = 0, z = 0, u = 0, v = 0;
                    zu_obj3d_getpointsrc3d(o, zu_obj3d_getpointfaceindex(o, f, corner[c]), &x, &y, &z);
                    zu_obj3d_getpointfacecoordmap(o, f, 0, corner[c], &u, &v);
                    timporter3dvertex *p = vertex(r, i, back->point[c].vertex);
                    EXPECT_NEAR(p->x, x + px, within(x + px));
                    EXPECT_NEAR(p->y, y + py, within(y + py));
                    EXPECT_NEAR(p->z, z + pz, within(z + pz));
                    // The file holds u / 256, so the rounding error is judged at that size and
                    // then scaled back up by 256.
                    EXPECT_NEAR(back->point[c].u[0], u, 256.0f * within(u / 256.0f));
                    EXPECT_NEAR(back->point[c].v[0], v, 256.0f * within(v / 256.0f));
                }
            }
        }
        // By now t is the number of triangles the fan gives, so a surplus face in the record,
        // which the loop would not visit, is caught here.
        EXPECT_EQ(zu_importer3d_objgetnbface(obj(r, i)), t);
    }
    // Compared by name, because the record's numbering has the default material in front and
    // differs from the scene's.
    EXPECT_STREQ(zu_importer3d_getmaterial(r, face(r, 1, 0)->material)->name, "moss");
    tassimp a = assimpread(folder + "/out.obj");
    ASSERT_TRUE(a.loaded);
    // Two triangles from the quad and one from the second object.
    EXPECT_EQ(a.triangles, 3);
    EXPECT_EQ(a.others, 0);
}

} // namespace
