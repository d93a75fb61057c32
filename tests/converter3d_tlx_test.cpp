// tlx scene text: the reader's grammar (keywords in any case, quoting,
// comments, missing arguments, the long-line split), the writer's exact
// text for a small scene, a scene written and read back twice, the paths a
// tlx file may name, and damaged files.
#include "zu_testimporter3d.h"
#include "zu_testwex.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_converter3d.h"
#include "zu_filememory.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_wex.h"
#include "zu_winbox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes tlx text into files, reads it into records or scenes, and checks what comes back against
// the engine's own readers, expected text or a second read. The reader tests go from text to a
// record through read(), the writer tests build a scene, export it and compare the file or read it
// again. Whatever read() and keep() get is put in the inherited lists records and scenes, while
// records a test reads by itself are pushed there by hand. Random tests use fixed seeds, so a
// failing line comes up again on the next run.
class Converter3dTlxTest : public ZuExchangeTest {
  protected:
    // The text read as a tlx file of that name; null stays null.
    zu_timporter3d *read(const std::string &text, const std::string &name = "scene.tlx")
    {
        // A name with a folder in it needs that folder made beforehand, as the tests do for "sub"
        // and "dir". Calls with the default name all go to scene.tlx, so one test can run a whole
        // table of texts through the same file.
        writefile(name, text);
        zu_timporter3d *r = zu_converter3d_preimporttlx(name.c_str());
        // Null is not pushed, so records.back() is the record of the last read that gave one;
        // DamagedFiles counts on this after its loop.
        if (r != nullptr) records.push_back(r);
        return r;
    }
    // Lists the scene and hands the same pointer back, so a call that makes a scene can be wrapped
    // where it stands. Null passes through unlisted and is left for the caller's ASSERT to catch.
    zu_tscn3d *keep(zu_tscn3d *s)
    {
        if (s != nullptr) scenes.push_back(s);
        return s;
    }
};

// Objects count from 0 in the order of their object lines: in runs.tlx below, index 8 is the ninth
// object, the one with runs of 9000 vertices.
timporter3dobj *obj(zu_timporter3d *r, int i) { return zu_importer3d_getobj(r, i); }
timporter3dmaterial *material(zu_timporter3d *r, int i) { return zu_importer3d_getmaterial(r, i); }

// Lines after "tlx_start()" and what the record must show.
struct tgrammarcase {
    // Shown by SCOPED_TRACE, so a failure inside a check tells which entry it belongs to.
    const char *name;
    std::string lines;
    // Called once the record is known not to be null. An ASSERT that fails in here leaves the
    // lambda alone, so the entries after it still run.
    std::function<void(zu_timporter3d *)> check;
};

// The writers' number text reads back to the same float, so a value stays
// itself through a text round trip: the shortest such text, one decimal at
// least, an exponent only past six places.
TEST(Converter3dNumberText, ShortestTextThatReadsBack)
{
    // An exponent moves the point to save places: 333333.3E-6 is 0.3333333, which would take seven
    // decimals written plainly, while -0.000004 still fits in six and stays plain.
    const struct {
        float value;
        const char *text;
    } cases[] = {
        {-2.25f, "-2.25"},        {750.5f, "750.5"},       {1.0f, "1.0"},          {0.0f, "0.0"},
        {-0.0f, "-0.0"},          {0.1f, "0.1"},           {123456.789f, "123456.789"},
        {3e9f, "3000000000.0"},   {1e-30f, "1.0E-30"},     {0.3333333f, "333333.3E-6"},
    };
    for (const auto &c : cases) {
        char s[64];
        zu_converter3d_floattoword(s, c.value);
        EXPECT_STREQ(s, c.text) << c.value;
        float back = zu_str_dectofloat(s);
        // The bits are compared because -0.0 == 0.0 holds: the entry for -0.0 would pass with its
        // sign lost if the floats were compared as values.
        EXPECT_EQ(memcmp(&back, &c.value, sizeof back), 0) << s;
    }
    // Values typed to a tenth or snapped to a sixty-fourth all read back.
    // The reader cannot reach every float: such a value gets the nearest
    // it reaches, whose text then reads back to itself.
    for (int k = -2000000; k <= 2000000; k += 13) {
        // k up to two million is exact in a float, and so is k / 64, which ends within six
        // decimals (1/64 is 0.015625). k / 10 is mostly rounded to the nearest float, and its text
        // has to lead back to that same float.
        for (float v : {(float)k / 10.0f, (float)k / 64.0f}) {
            char s[64];
            zu_converter3d_floattoword(s, v);
            float back = zu_str_dectofloat(s);
            ASSERT_EQ(memcmp(&back, &v, sizeof back), 0) << s;
        }
        // Text, value, text, value: once may differ from odd, where the reader cannot reach it,
        // but twice must equal once. A file written from values that were read therefore no longer
        // drifts.
        char first[64], second[64];
        float odd = (float)k * 0.000731f;
        zu_converter3d_floattoword(first, odd);
        float once = zu_str_dectofloat(first);
        zu_converter3d_floattoword(second, once);
        float twice = zu_str_dectofloat(second);
        ASSERT_EQ(memcmp(&once, &twice, sizeof once), 0) << first << " " << second;
    }
    // Infinity is written as the finite text of 1e10, so the word in the file is still a number.
    char s[64];
    zu_converter3d_floattoword(s, INFINITY);
    EXPECT_STREQ(s, "10000000000.0");
}

// Number arguments are read as the engine's number readers read them, in
// every form they know; the plain decimals the writer gives take a shorter
// road to the same values, bit for bit.
TEST_F(Converter3dTlxTest, NumberArgumentsReadAsTheEngineReadsThem)
{
    // The forms include signs, bare points, exponents, hexadecimal, binary, inversion and words
    // that are no number at all. 16777217 is 2^24 + 1, the first whole number a float cannot hold,
    // so its rounding has to match too.
    const char *words[] = {"0",       "-0",        "1.5",        "-2.25",     "123456.789012", "1.1234567",
                           "3.",      "1e3",       "-1.5e-2",    "0x10",      "+4",            "~1",
                           ".5",      "16777217",  "1234567890", "999999999", "-999999999",    "0.000001",
                           "abc",     "1.2.3",     "-.5",        "7.000000",  "0.1000001",     "-98765.43210",
                           "2-3",     "0b101",     "-0x1f",      "12345678901234567890", "1.00000", "-"};
    const int n = (int)(sizeof words / sizeof words[0]);
    std::string text = "tlx_start()\n";
    // Each word gets an object of its own: it goes through the integer reader as zlimit and
    // through the float reader as x, with the next word as y. The index wraps, so the last word
    // "-" is paired with the first, "0".
    for (int i = 0; i < n; i++)
        text += std::string("object(\"o\",0,0,0)\nobject_zlimit(") + words[i] + ")\nvertex(" + words[i] + "," +
                words[(i + 1) % n] + ",0)\n";
    zu_timporter3d *r = read(text);
    ASSERT_NE(r, nullptr);
    // One object for each word, even for the words that are no number; otherwise obj(r, i) below
    // would be compared with the wrong word.
    ASSERT_EQ(zu_importer3d_getnbobj(r), n);
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(words[i]);
        tstr x, y;
        zu_str_copy(x, words[i]);
        zu_str_copy(y, words[(i + 1) % n]);
        EXPECT_EQ(obj(r, i)->zlimit, zu_str_dectoint(x));
        timporter3dvertex *v = zu_importer3d_objgetvertex(obj(r, i), 0);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(std::signbit(v->x), std::signbit(zu_str_dectofloat(x)));
        float fx = zu_str_dectofloat(x), fy = zu_str_dectofloat(y);
        // Compared by bits, since the reader's shorter road for plain decimals must round just as
        // the engine's reader does; a difference in the last bit counts as a failure.
        EXPECT_EQ(memcmp(&v->x, &fx, sizeof fx), 0);
        EXPECT_EQ(memcmp(&v->y, &fy, sizeof fy), 0);
    }
}

// The number word readers against the engine's, bit for bit, over seeded
// words of the writers' forms (up to six decimals and beyond) and others.
TEST_F(Converter3dTlxTest, NumberWordsMatchTheEngineReadersOverSeededWords)
{
    // With a fixed seed mt19937 gives the same sequence everywhere, so the 20000 words are the
    // same on every run.
    std::mt19937 random(6363);
    const char digits[] = "0123456789";
    for (int i = 0; i < 20000; i++) {
        std::string word = random() % 3 == 0 ? "-" : "";
        // whole is 0 to 8 digits and fraction -1 to 7, where -1 means no point and 0 a point with
        // nothing after it. So "12", "12.", ".5", "-", "." and the empty word can all come up.
        int whole = (int)(random() % 9), fraction = (int)(random() % 9) - 1;
        for (int k = 0; k < whole; k++)
            word += digits[random() % 10];
        if (fraction >= 0) {
            word += '.';
            for (int k = 0; k < fraction; k++)
                word += digits[random() % 10];
        }
        if (random() % 50 == 0) word += "e2";
        SCOPED_TRACE(word);
        tstr text;
        zu_str_copy(text, word.c_str());
        // The word reader takes a pointer and a length, the engine's reader a text ended by NUL,
        // so the same word is handed over in both forms. A float is compared by bits, which keeps
        // "-0" apart from "0".
        float mine = zu_converter3d_wordtofloat(word.data(), (int)word.size()), theirs = zu_str_dectofloat(text);
        ASSERT_EQ(memcmp(&mine, &theirs, sizeof mine), 0) << mine << " " << theirs;
        ASSERT_EQ(zu_converter3d_wordtoint(word.data(), (int)word.size()), zu_str_dectoint(text));
    }
}

TEST_F(Converter3dTlxTest, GrammarTable)
{
    // An object with three vertices, so indices 0 to 2 are good and 3 is the first one past the
    // end; the face entries put it in front of their own lines.
    const std::string triangle = "object(\"o\",0,0,0)\nvertex(0,0,0)\nvertex(1,0,0)\nvertex(0,1,0)\n";
    // An entry that expects a line to do nothing tells it from the value a new record has: octree
    // is 1 there, so a scene_octree(0) that was wrongly taken shows as 0.
    const tgrammarcase cases[] = {
        {"keywords in any case", "SCENE_WELDING(0)\nScene_Octree(0)\nscene_SCALE(512)\n",
         [](zu_timporter3d *r) {
             EXPECT_EQ(r->welding, 0);
             EXPECT_EQ(r->octree, 0);
             EXPECT_EQ(r->scale, 512);
         }},
        {"the iteration keyword as files spell it", "scene_radiosityitreration(4)\n",
         [](zu_timporter3d *r) { EXPECT_EQ(r->radiosityiteration, 4); }},
        {"the correct spelling is unknown", "scene_radiosityitreration(2)\nscene_radiosityiteration(4)\n",
         [](zu_timporter3d *r) { EXPECT_EQ(r->radiosityiteration, 2); }},
        {"animblock switch 0 does nothing", "material(\"m\")\nmaterial_animblock(0,256,2,2)\n",
         [](zu_timporter3d *r) {
             // With the switch at 0 the rest of the line is dropped as well: the 256 in it must
             // not reach animspeed.
             EXPECT_EQ(material(r, 0)->animblock, 0);
             EXPECT_EQ(material(r, 0)->animspeed, 0);
         }},
        {"animblock switch 1 sets speed and size", "material(\"m\")\nmaterial_animblock(1,256,2,3)\n",
         [](zu_timporter3d *r) {
             timporter3dmaterial *m = material(r, 0);
             EXPECT_EQ(m->animblock, 1);
             EXPECT_EQ(m->animspeed, 256);
             EXPECT_EQ(m->animsizex, 2);
             EXPECT_EQ(m->animsizey, 3);
         }},
        {"animwave switch other than 0", "material(\"m\")\nmaterial_animwave(yes,64,1,1)\n",
         [](zu_timporter3d *r) { EXPECT_EQ(material(r, 0)->animwave, 1); }},
        {"face_indexed inside the vertices",
         triangle + "face_indexed(0,1,2)\nface_indexed(2,1,0,\"m\")\n",
         [](zu_timporter3d *r) { EXPECT_EQ(zu_importer3d_objgetnbface(obj(r, 0)), 2); }},
        {"face_indexed at the count or below 0 adds nothing",
         triangle + "face_indexed(0,1,3)\nface_indexed(-1,1,2)\nface_indexed(0,100000,1)\n",
         [](zu_timporter3d *r) { EXPECT_EQ(zu_importer3d_objgetnbface(obj(r, 0)), 0); }},
        {"face with thirteen arguments", "material(\"a\")\nmaterial(\"b\")\nobject(\"o\",0,0,0)\n"
                                         "face(1,2,3,4,5,6,7,8,9,10,11,12,\"b\")\n",
         [](zu_timporter3d *r) {
             // The first nine arguments are three corner positions, and the line adds its own
             // vertices to an object that had none: z of vertex 2 is the ninth argument, 9. The
             // thirteenth is the material's name, and "b" is the second material, index 1.
             timporter3dobj *o = obj(r, 0);
             ASSERT_EQ(zu_importer3d_objgetnbface(o), 1);
             EXPECT_EQ(zu_importer3d_objgetface(o, 0)->material, 1);
             ASSERT_EQ(zu_importer3d_objgetnbvertex(o), 3);
             EXPECT_EQ(zu_importer3d_objgetvertex(o, 2)->z, 9.0f);
         }},
        {"a material defined after its face", triangle + "face_indexed(0,1,2,\"late\")\nmaterial(\"late\")\n",
         [](zu_timporter3d *r) {
             // The name is looked up while the face line is read. "late" is not there yet, so the
             // face shows index 0 and the material, once defined, is not marked used; a name known
             // before its face gives used 1, as MemoryFileReadsLikeADiskFile checks.
             EXPECT_EQ(zu_importer3d_objgetface(obj(r, 0), 0)->material, 0);
             EXPECT_EQ(material(r, 0)->used, 0);
         }},
        {"quoted text keeps commas, blanks, parentheses and doubled quotes",
         "material(\"a, (b) \"\"c\"\"\")\nmaterial('x;y # z')\n",
         [](zu_timporter3d *r) {
             // Inside double quotes a pair of quotes stands for one. In the three at the end the
             // first two give the quote after c and the third closes the text.
             EXPECT_STREQ(material(r, 0)->name, "a, (b) \"c\"");
             EXPECT_STREQ(material(r, 1)->name, "x;y # z");
         }},
        {"comments end the line outside quotes",
         "scene_welding(0) # scene_octree(0)\n// scene_scale(7)\nscene_ycenter(1) ; x\n/* scene_scale(9)\n",
         [](zu_timporter3d *r) {
             EXPECT_EQ(r->welding, 0);
             EXPECT_EQ(r->octree, 1);
             EXPECT_EQ(r->ycenter, 1);
             EXPECT_NE(r->scale, 7);
             EXPECT_NE(r->scale, 9);
         }},
        {"a comment after the closing parenthesis leaves it out of the last argument",
         "material(\"x\") ; c\nmaterial('y')# c\nmaterial(\"a;b\")//c\nmaterial(\"it's\") /* c\n"
         "object(\"o\",1,2,3) ; c\n",
         [](zu_timporter3d *r) {
             // The markers end the line only outside quotes, so the ; in "a;b" stays in the name
             // and the apostrophe in "it's" opens nothing.
             EXPECT_STREQ(material(r, 0)->name, "x");
             EXPECT_STREQ(material(r, 1)->name, "y");
             EXPECT_STREQ(material(r, 2)->name, "a;b");
             EXPECT_STREQ(material(r, 3)->name, "it's");
             EXPECT_STREQ(obj(r, 0)->name, "o");
             EXPECT_EQ(obj(r, 0)->posz, 3.0f);
         }},
        {"missing arguments read as 0 and empty", "object(\"o\")\nvertex(5)\nmaterial()\n",
         [](zu_timporter3d *r) {
             // vertex(5) gives x 5 with y 0, and material() still adds a material, one with an
             // empty name, so a line cut short is not skipped.
             timporter3dvertex *v = zu_importer3d_objgetvertex(obj(r, 0), 0);
             ASSERT_NE(v, nullptr);
             EXPECT_EQ(v->x, 5.0f);
             EXPECT_EQ(v->y, 0.0f);
             EXPECT_STREQ(material(r, 0)->name, "");
         }},
        {"integers in hexadecimal, binary, negated and inverted",
         "object(\"o\")\nobject_collisionid(0x0000001f)\nobject_zlimit(0b101)\nobject_lod(-3)\n"
         "object_explode(~0)\n",
         [](zu_timporter3d *r) {
             // 0x1f is 31, 0b101 is 5, and ~0 inverts all bits and gives -1.
             EXPECT_EQ(obj(r, 0)->collisionid, 31);
             EXPECT_EQ(obj(r, 0)->zlimit, 5);
             EXPECT_EQ(obj(r, 0)->lod, -3);
             EXPECT_EQ(obj(r, 0)->explode, -1);
         }},
        {"angles are floats taken whole", "scene_insertcameraangle(1.5,2,3,100.9,-5.5,1e12)\n",
         [](zu_timporter3d *r) {
             // Positions keep their fraction and angles lose theirs toward zero: 100.9 becomes 100
             // and -5.5 becomes -5, where rounding down would give -6.
             timporter3dcamera *c = zu_importer3d_getcamera(r, 0);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->posx, 1.5f);
             EXPECT_EQ(c->angx, 100.0f);
             EXPECT_EQ(c->angy, -5.0f);
         }},
        {"a second tlx_start keeps the record", "scene_welding(0)\ntlx_start()\n",
         [](zu_timporter3d *r) { EXPECT_EQ(r->welding, 0); }},
        {"nothing after tlx_end", "scene_welding(0)\ntlx_end()\nscene_octree(0)\n",
         [](zu_timporter3d *r) { EXPECT_EQ(r->octree, 1); }},
        {"unknown keywords and stray text are skipped", "scene_wobble(3)\n)(,,\n\"\"\nscene_welding(0)\n",
         [](zu_timporter3d *r) { EXPECT_EQ(r->welding, 0); }},
        {"face settings on the last face",
         triangle + "face_indexed(0,1,2)\nface_color(1,2,3,4,5,6,7,8,300)\n"
                    "face_channel(1,2,3,4,5,6,128,10,20,30,\"C:\\tex\\stone.tga\",\"gm_texture\")\n"
                    "face_twosided(1)\nface_effectchannel(1)\nface_smoothinggroup(4)\n"
                    "face_weight(100,\"bone\",50,\"b2\",25,\"b3\")\n",
         [](zu_timporter3d *r) {
             timporter3dobj *o = obj(r, 0);
             timporter3dface *f = zu_importer3d_objgetface(o, 0);
             ASSERT_NE(f, nullptr);
             // Nine numbers make three colours, one for each corner. The ninth is blue of the
             // third corner, held to 255 when the file says 300; the fourth is red of the second
             // corner.
             EXPECT_EQ(f->point[2].blue, 255);
             EXPECT_EQ(f->point[1].red, 4);
             // The first six numbers are u and v of the three corners in turn, so the fifth is u
             // of corner 2, and the seventh, 128, is the alpha. The texture keeps its file name
             // without the folder before it, and the render name "gm_texture" is stored as "gm".
             EXPECT_EQ(f->point[2].u[0], 5.0f);
             EXPECT_EQ(f->channelalpha[0], 128);
             EXPECT_STREQ(f->channeltexture[0], "stone.tga");
             EXPECT_STREQ(f->channelrender[0], "gm");
             EXPECT_EQ(f->twosided, 1);
             EXPECT_EQ(f->effectchannel, 1);
             EXPECT_EQ(f->smoothinggroup, 4);
             // The line holds a weight and a bone name for each of the three corners, so the
             // vertex of the first corner gets one weight and not three.
             EXPECT_EQ(zu_importer3d_vertexgetnbweight(zu_importer3d_objgetvertex(o, 0)), 1);
         }},
        {"objects, channels, keys and lights",
         "object(\"a\",1,2,3)\nobject_parent(\"root\")\nobject_insertchannel(\"t.tga\",\"mapadd\",1,2,3,4)\n"
         "object_animquatern(0,0,0,0,0,0,1)\nobject_animangle(0,0,0,0,2048.7,0)\n"
         "object_animmatrix(1,2,3,1,0,0,0,1,0,0,0,1)\nlight(\"l\",1,2,3,0,255,255,255)\n"
         "light(\"l2\",1,2,3,10.5,255,0,0)\n",
         [](zu_timporter3d *r) {
             // The three kinds of animation line each add one key to the same list, in file order:
             // key 2 is from the matrix line, whose first three numbers are the position.
             timporter3dobj *o = obj(r, 0);
             EXPECT_EQ(o->posz, 3.0f);
             EXPECT_STREQ(o->parentname, "root");
             EXPECT_STREQ(o->channelrender[0], "ma");
             EXPECT_EQ(zu_importer3d_objgetnbanimkey(o), 3);
             EXPECT_EQ(zu_importer3d_objgetanimkey(o, 2)->posz, 3.0f);
             // A light of radius 0 is not kept, so the two light lines give one light, and index 0
             // is "l2" with its radius 10.5.
             ASSERT_EQ(zu_importer3d_getnblight(r), 1);
             EXPECT_EQ(zu_importer3d_getlight(r, 0)->radius, 10.5f);
         }},
    };
    for (const tgrammarcase &c : cases) {
        SCOPED_TRACE(c.name);
        zu_timporter3d *r = read("tlx_start()\n" + c.lines);
        ASSERT_NE(r, nullptr);
        c.check(r);
    }
}

TEST_F(Converter3dTlxTest, StartInCapitalsAndCommandsBeforeStart)
{
    zu_timporter3d *r = read("scene_welding(0)\nmaterial(\"before\")\nTLX_START()\nmaterial(\"after\")\n");
    ASSERT_NE(r, nullptr);
    // Settings before the start line are not taken, and the start counts in capitals too. The
    // material named "before" must be gone as well, which makes "after" the first in the list.
    EXPECT_NE(r->welding, 0);
    ASSERT_EQ(zu_importer3d_getnbmaterial(r), 1);
    EXPECT_STREQ(material(r, 0)->name, "after");
}

TEST_F(Converter3dTlxTest, FilesThatGiveNoRecord)
{
    // None of these texts has a start line that counts: tlx_end stops the reading before the start
    // behind it, and a start in a comment is no command.
    const std::pair<const char *, std::string> cases[] = {
        {"empty", ""},
        {"no start", "scene()\nscene_welding(0)\n"},
        {"start after the end", "tlx_end()\ntlx_start()\n"},
        {"start in a comment", "# tlx_start()\n"},
    };
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read(text), nullptr);
    }
    // The reader and the importer both answer null for a file that is not there, and the reader
    // does so for a null name as well.
    EXPECT_EQ(zu_converter3d_preimporttlx("missing.tlx"), nullptr);
    EXPECT_EQ(zu_converter3d_importtlx("missing.tlx"), nullptr);
    EXPECT_EQ(zu_converter3d_preimporttlx(nullptr), nullptr);
}

// The reader splits each line once; every field and code it gives must be
// the script field splitter's, on hand-made lines that probe its rules and
// on random lines of the characters those rules look at.
TEST(Converter3dTlxSplitTest, FieldsAreTheScriptSplittersFields)
{
    std::vector<std::string> lines = {
        "",
        "face_channel(0.5,1,2.25,3,4,5,255,10,20,30,\"stone.tga\",\"gm\")",
        "material(\"say \"\"hi\"\", (now)\")",
        "material('it''s; #not a comment')",
        "vertex( 1 , 2 ,3 ) # comment",
        "vertex(1,2,3) // comment",
        "vertex(1,2 /* 3 */,4)",
        "vertex(1,,3)",
        "vertex(,2,3)",
        "vertex(1,2,3",
        "vertex(1,2,)",
        "vertex 1 2 3",
        "vertex  ((1,2",
        ",vertex(1)",
        "  (x)",
        "material(\"a\"b,c)",
        "material(\"open,quote)",
        "material(\"\")",
        "material(\"\",\"\")",
        "\"quoted\"(1,2)",
        "a/b(1/2,3//4)",
        "x();y(1)",
        "x(1)) ",
        "x( ) ",
        std::string(600, 'a'),
        "x(" + std::string(520, ',') + "1)",
    };
    // A fixed seed, so the thousands of random lines below are the same on every run and
    // SCOPED_TRACE shows one that can be tried again.
    std::mt19937 random(63);
    // The comma, the blank, both quotes and the closing parenthesis stand in it twice. Among
    // twenty characters each of them comes up one time in ten, so doubled quotes and empty fields
    // are frequent.
    const std::string alphabet = "ab1.-(),,  \"\"'';#/*)";
    for (int i = 0; i < 3000; i++) {
        std::string line;
        int size = (int)(random() % 40);
        // About half of the lines open like a command; the others may lack a keyword or an opening
        // parenthesis altogether.
        if (random() % 2 == 0) line = "kw(";
        for (int k = 0; k < size; k++)
            line += alphabet[random() % alphabet.size()];
        lines.push_back(line);
    }
    // Lines of the writers' form, which the splitter reads by a shorter
    // road, and near misses of it.
    const char *pieces[] = {"1.50000", "-0.25000", "0x0000001f", "255", "\"\"", "\"gm_texture\"",
                            "\"a,b;c#d//e(f)/*g\"", "\"x y\"", "\"it's\"", "tex.tga", "~3", "\"\"\"\"",
                            "'q'", "a b", "", "(", "\"open", "1)"};
    const int nbpiece = (int)(sizeof pieces / sizeof pieces[0]);
    for (int i = 0; i < 3000; i++) {
        std::string line = i % 5 == 0 ? "Face_Channel(" : "vertex(";
        // Up to 14 arguments, more than the 12 a face_channel line has, so fields past the usual
        // count are split too.
        int count = 1 + (int)(random() % 14);
        // Most lines keep to the form: pieces from the first twelve.
        int range = i % 4 == 0 ? nbpiece : 12;
        for (int k = 0; k < count; k++)
            line += (k > 0 ? "," : "") + std::string(pieces[random() % range]);
        line += i % 7 == 0 ? ") " : i % 11 == 0 ? "" : ")";
        lines.push_back(line);
    }
    // One split serves all the lines, so anything a long line leaves behind in it would show up in
    // the fields of the shorter one after it.
    zu_tconverter3dline split;
    for (const std::string &line : lines) {
        SCOPED_TRACE(line);
        zu_converter3d_splitline(&split, line.c_str());
        // Fields in order, as the reader asks them, then again out of order.
        for (int pass = 0; pass < 2; pass++)
            for (int n = pass == 0 ? 0 : 24; pass == 0 ? n < 24 : n >= 0; n += pass == 0 ? 1 : -3) {
                // The second pass asks for fields 24, 21 and so on down to 0, so the split may not
                // depend on being read from left to right. Most lines end long before field 24,
                // and there the code and text for a field past the end have to agree as well.
                tstr mine, theirs;
                int code = zu_converter3d_getlinefield(&split, n, mine);
                ASSERT_EQ(code, zu_wex_getfield(theirs, line.c_str(), n)) << "field " << n;
                ASSERT_STREQ(mine, theirs) << "field " << n;
            }
    }
}

// Carriage returns and NULs are dropped and tabs read as blanks, as the
// lines are read.
TEST_F(Converter3dTlxTest, RawLineCharacters)
{
    // The tab lies inside the quotes and turns into a blank in the name, while the carriage return
    // between the quote and the comma vanishes without spoilng the fields.
    std::string text = "tlx_start()\r\nobject(\"a\tb\"\r,1,2,3)\r\nobject_h";
    // Added as a single character, because a literal appended as C text would end at its NUL. Once
    // the reader drops it, the two halves join to object_hidden.
    text += '\0';
    text += "idden(1)\n";
    zu_timporter3d *r = read(text);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(zu_importer3d_getnbobj(r), 1);
    EXPECT_STREQ(obj(r, 0)->name, "a b");
    EXPECT_EQ(obj(r, 0)->posz, 3.0f);
    EXPECT_EQ(obj(r, 0)->hidden, 1);
}

// A memory file is read where it lies, and from a copy once a command
// reads files of its own: the record is the one a disk file gives.
TEST_F(Converter3dTlxTest, MemoryFileReadsLikeADiskFile)
{
    // The merge line names this very file, so the reader opens another file halfway through, and
    // the commands after it must still be read. The face names the material as "WOOD" to show that
    // the case of a name does not matter.
    const std::string text = "tlx_start()\nscene_usefield(1)\nscene()\nscene_mergescene(\"inmemory.tlx\")\n"
                             "material(\"wood\")\nobject(\"o\",1,2,3)\nvertex(0,0,0)\nvertex(1,0,0)\n"
                             "vertex(0,1,0)\nface_indexed(0,1,2,\"WOOD\")\nface_color(1,2,3,4,5,6,7,8,9)\ntlx_end()\n";
    for (int memory = 0; memory < 2; memory++) {
        SCOPED_TRACE(memory ? "memory file" : "disk file");
        zu_timporter3d *r = nullptr;
        if (memory) {
            // The installed file is the text's own characters under the same name the disk file
            // has; text lives longer than the installation.
            zu_filememory_directinstall("inmemory.tlx", text.data(), (int)text.size());
            r = zu_converter3d_preimporttlx("inmemory.tlx");
            // Uninstalled right after the read and before any check, so the record has to stand
            // without the memory file.
            zu_filememory_uninstall("inmemory.tlx");
            if (r != nullptr) records.push_back(r);
        } else {
            r = read(text, "inmemory.tlx");
        }
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->scenename, "inmemory");
        EXPECT_EQ(r->usefield, 1);
        ASSERT_EQ(zu_importer3d_getnbobj(r), 1);
        EXPECT_EQ(obj(r, 0)->posz, 3.0f);
        ASSERT_EQ(zu_importer3d_objgetnbface(obj(r, 0)), 1);
        EXPECT_EQ(zu_importer3d_objgetface(obj(r, 0), 0)->point[2].blue, 9);
        // Shows that "WOOD" in the face line found the material "wood": a face whose name is not
        // found leaves used at 0.
        EXPECT_EQ(material(r, 0)->used, 1);
    }
}

// A read takes 511 characters: the rest of a longer line is the next line.
TEST_F(Converter3dTlxTest, LongLineReadsAsTwo)
{
    std::string first = "scene_welding(0)";
    // The command is 16 characters, so 495 blanks bring the line to 511, just what one read takes.
    first += std::string(511 - first.size(), ' ');
    // The octree command begins exactly at the second read and counts as a line of its own. In the
    // second long line an x stands at that place, so the next read starts with "xscene_ycenter",
    // an unknown keyword, and ycenter stays 0. A cut one character early or late would spoil one
    // of the two.
    zu_timporter3d *r = read("tlx_start()\n" + first + "scene_octree(0)\n" + first + "xscene_ycenter(1)\n");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->welding, 0);
    EXPECT_EQ(r->octree, 0);
    EXPECT_EQ(r->ycenter, 0);
}

TEST_F(Converter3dTlxTest, SceneIsNamedAfterTheFile)
{
    std::filesystem::create_directories("sub");
    zu_timporter3d *r = read("tlx_start()\nscene()\n", "sub/castle.level.tlx");
    ASSERT_NE(r, nullptr);
    // The folder is dropped and the name ends at its first point, not at its last:
    // castle.level.tlx gives "castle".
    EXPECT_STREQ(r->scenename, "castle");
}

// A file a tlx file names is taken beside the tlx file; one outside its
// folder is refused with a red line and changes nothing.
TEST_F(Converter3dTlxTest, NamedPathsStayInTheFilesFolder)
{
    struct tcase {
        const char *path;
        const char *resolved; // null: refused
    };
    // Two points refuse a path when they are a whole part of it, with either kind of slash, even
    // where the path has gone down a folder first. In "...scn" and "a..b" they are just letters of
    // a name. Paths from the root, from a host or with a drive letter are refused too, and an
    // empty path stays empty.
    const tcase cases[] = {
        {"out.scn", "dir/out.scn"},     {"sub/out.scn", "dir/sub/out.scn"}, {"...scn", "dir/...scn"},
        {"a..b/x.scn", "dir/a..b/x.scn"}, {"", ""},                          {"../x.scn", nullptr},
        {"a/../../x.scn", nullptr},      {"a\\..\\x.scn", nullptr},          {"..", nullptr},
        {"/tmp/x.scn", nullptr},         {"\\\\host\\x.scn", nullptr},       {"C:x.scn", nullptr},
        {"c:/x.scn", nullptr},
    };
    std::filesystem::create_directories("dir");
    // The console keeps its colours in 16 bits, so the red to compare with goes through the same
    // conversion.
    int red = zu_bitmap_pixelconvert24to16(255, 0, 0);
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.path);
        tstr resolved;
        int result = zu_converter3d_resolvepath("dir/scene.tlx", c.path, resolved);
        // A refusal answers -1 and leaves the resolved text empty, so a caller that ignores the
        // answer holds no path of the file's choosing.
        EXPECT_EQ(result, c.resolved == nullptr ? -1 : 0);
        EXPECT_STREQ(resolved, c.resolved == nullptr ? "" : c.resolved);

        // The target is first set to first.scn and then set again to the path under test. A
        // refused path must leave dir/first.scn standing, and an accepted one replaces it, even
        // with the empty text.
        std::string quoted = std::string("\"") + c.path + "\"";
        zu_timporter3d *r = read("tlx_start()\nscene_targetfile(\"first.scn\")\nscene_targetfile(" + quoted +
                                     ")\nscene_targetworld3dfile(" + quoted + ")\nscene_mergescene(" + quoted + ")\n",
                                 "dir/scene.tlx");
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->targetfile, c.resolved == nullptr ? "dir/first.scn" : c.resolved);
        EXPECT_STREQ(r->targetworld3dfile, c.resolved == nullptr ? "" : c.resolved);
        // An accepted path adds no merged scene either, as none of the files it names is there.
        EXPECT_EQ(zu_importer3d_getnbmergescene(r), 0);
        if (c.resolved == nullptr) {
            char text[ZU_WINBOX_CONSOLWIDTH + 1];
            int color = 0;
            // Index ZU_WINBOX_CONSOLNBLINE - 1 is the newest line. The merge command is the last
            // of the three refused, so its message is the one looked at here.
            zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 1, text, &color);
            EXPECT_EQ(color, red);
            EXPECT_NE(std::string(text).find("ignored"), std::string::npos) << text;
        }
    }
}

TEST_F(Converter3dTlxTest, MergedSceneIsLoadedBesideTheFile)
{
    std::filesystem::create_directories("dir/parts");
    zu_tscn3d *part = zu_scn3d_new();
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(part, zu_scn3d_insertobj3d(part, "part", 0, 0, 0));
    zu_obj3d_insertpoint(o, 0, 0, 0);
    zu_obj3d_insertpoint(o, 1, 0, 0);
    zu_obj3d_insertpoint(o, 0, 1, 0);
    zu_obj3d_insertface(o, 0, 1, 2);
    zu_obj3d_makepointer(o, part);
    ASSERT_EQ(zu_scn3d_save(part, "dir/parts/part.scn"), 0);
    // The scene in memory can go now: the tlx file reads the saved copy.
    zu_scn3d_free(part);
    // Both names are taken from dir, the tlx file's folder. The second file does not exist: it
    // adds no scene and does not stop the reading, so the count below is 1.
    zu_timporter3d *r = read("tlx_start()\nscene_mergescene(\"parts/part.scn\")\nscene_mergescene(\"nothere.scn\")\n",
                             "dir/scene.tlx");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(zu_importer3d_getnbmergescene(r), 1);
    EXPECT_EQ(zu_scn3d_getnbobj3d(zu_importer3d_getmergescene(r, 0)), 1);
}

// ---- Writer ----

// One object "wall" at (1, 2, 3.5) with a quad of two channels (brick in
// gourmap, moss in mapadd) and a triangle, collision id 5.
zu_tscn3d *smallscene()
{
    zu_tscn3d *s = zu_scn3d_new();
    // The order matters: brick becomes material 0 and moss material 1, and the faces below name
    // them by these numbers.
    zu_scn3d_insertmaterial3d(s, zu_bitmap_create("brick", 8, 8, 24), 0);
    zu_scn3d_insertmaterial3d(s, zu_bitmap_create("moss", 8, 8, 24), 0);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, zu_scn3d_insertobj3d(s, "wall", 1, 2, 3.5f));
    const float p[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, -1.5f, 0}, {0, -1.5f, 0}, {0.25f, 0, -2}};
    for (const auto &q : p)
        zu_obj3d_insertpoint(o, q[0], q[1], q[2]);
    // A face is inserted with three corners, so the quad is made by hand: insert a triangle, add
    // one corner slot at the end of the object's corner list, raise nbpoint to 4 and fill in
    // points 0 to 3. This must come before the second face, since the new slot follows the quad's
    // own corners only while they are the last in the list.
    zu_obj3d_insertface(o, 0, 0, 0);
    int first = o->face[0].firstpoint;
    zu_array_insertp32(o->nbpointface, o->pointface, o->nbpointface, 1);
    o->face[0].nbpoint = 4;
    for (int k = 0; k < 4; k++)
        o->pointface[first + k].point = k;
    zu_obj3d_insertface(o, 1, 4, 2);
    zu_obj3d_makepointer(o, s);
    zu_obj3d_setcollisionid(o, 5);
    zu_obj3d_setfacenbchannel(o, 0, 2);
    zu_obj3d_setfacematerial(o, 0, 0, 0);
    // The writer turns these render numbers into names: 19 comes out as "gourmap" and 14 as
    // "mapadd" in WriterGolden.
    zu_obj3d_setfacerender(o, 0, 0, 19);
    zu_obj3d_setfacematerial(o, 0, 1, 1);
    zu_obj3d_setfacerender(o, 0, 1, 14);
    zu_obj3d_setfacecolor(o, 0, 1, 128, 10, 20, 30);
    zu_obj3d_setfaceflag(o, 0, 1);
    // Each corner gets values of its own, so a swapped or repeated corner shows in the output.
    // Corner 3 has u 192 and v 250 in the first channel, u 1.5 in the second, and the colour 30,
    // 60, 90.
    for (int k = 0; k < 4; k++) {
        zu_obj3d_setpointfacecoordmap(o, 0, 0, k, (float)(k * 64), 256.0f - 2.0f * (float)k);
        zu_obj3d_setpointfacecoordmap(o, 0, 1, k, 0.5f * (float)k, -1.25f);
        zu_obj3d_setpointfacecolor(o, 0, k, 255, 10 * k, 20 * k, 30 * k);
    }
    zu_obj3d_setfacematerial(o, 1, 0, 1);
    return s;
}

TEST_F(Converter3dTlxTest, WriterGolden)
{
    zu_tscn3d *s = keep(smallscene());
    // The expected text rests on the hand-made quad counting as four corners; if it did not, the
    // long comparison below would fail without telling why.
    ASSERT_EQ(zu_obj3d_getnbpointface(zu_scn3d_getindexedobj3d(s, 0), 0), 4);
    zu_converter3d_exporttlx(s, "small.tlx");
    // Both materials get the same block of lines apart from their name, so it is written once here
    // and filled in for each.
    std::string material;
    for (const char *name : {"brick", "moss"})
        material += std::string("material(\"") + name + "\")\nmaterial_channel(\"" + name +
                    ".tga\",\"gm_texture\",255,255,255,255)\nmaterial_parent(\"\")\n"
                    "material_collisionid(0x0)\nmaterial_hidden(0)\nmaterial_lod(0)\nmaterial_zlimit(0)\n"
                    "material_twosided(0)\nmaterial_effectchannel(3)\nmaterial_smoothinggroup(1)\n"
                    "material_smoothlight(0)\nmaterial_simplelight(0)\nmaterial_sprite(0)\nmaterial_facemap(0)\n"
                    "material_cubemap(0)\nmaterial_spheremap(0)\nmaterial_forcenormal(0)\nmaterial_envlight(0)\n"
                    "material_envmap(0)\nmaterial_refmap(0)\nmaterial_absmap(0)\nmaterial_mipmap(1)\n"
                    "material_filtering(1)\nmaterial_compression(1)\nmaterial_dynamic(0)\n"
                    "material_animblock(0,256,0,0)\nmaterial_animscroll(0,256,0,0)\n";
    // smallscene() sets no colour for the quad's first channel, so its level and colour are asked
    // from the object and set into the expected lines.
    int32_t level = 0, r = 0, g = 0, b = 0;
    zu_obj3d_getfacecolor(zu_scn3d_getindexedobj3d(s, 0), 0, 0, &level, &r, &g, &b);
    std::string channel0 = std::to_string(level) + "," + std::to_string(r) + "," + std::to_string(g) + "," +
                           std::to_string(b);
    // Faces are written as triangles fanned from their first corner: the quad becomes 0,1,2 and
    // 0,2,3, and each of the two repeats the corner colours, both channels and the flag. The
    // object's third face line is then the real triangle, 1,4,2.
    const std::string expected =
        "tlx_start()\n\nscene()\nscene_usefield(0)\nscene_welding(1)\nscene_ngonify(2)\nscene_octree(1)\n"
        "scene_weldingsize(256)\nscene_xyzcenter(1)\nscene_ycenter(0)\nscene_pivotcenter(0)\n"
        "scene_texturecompression(1)\nscene_lightraytracing(1)\nscene_lightradiosity(0)\nscene_fastradiosity(1)\n"
        "scene_scale(256)\nscene_radiosityitreration(1)\nscene_radiosityradius(4)\nscene_radiosityattenuation(32)\n"
        "scene_cameraspeed(256)\nscene_quaternspeed(256)\nscene_morphspeed(256)\nscene_ambientlight(0,0,0)\n"
        "scene_releaselight(1)\nscene_smoothlight(1)\nscene_forcenormal(0)\nscene_preserveemptyobject(0)\n"
        "scene_releasefirstframe(0)\n" +
        material +
        "\nobject(\"wall\",1.0,2.0,3.5)\nobject_parent(\"\")\nobject_collisionid(0x00000005)\n"
        "object_empty(0)\nobject_hidden(0)\nobject_lod(0)\nobject_zlimit(0)\nobject_twosided(0)\n"
        "object_effectchannel(3)\nobject_smoothlight(0)\nobject_simplelight(0)\nobject_sprite(0)\n"
        "object_facemap(0)\nobject_cubemap(0)\nobject_spheremap(0)\nobject_forcenormal(0)\nobject_envlight(0)\n"
        "object_envmap(0)\nobject_refmap(0)\nobject_absmap(0)\n"
        "vertex(0.0,0.0,0.0)\nvertex(1.0,0.0,0.0)\nvertex(1.0,-1.5,0.0)\n"
        "vertex(0.0,-1.5,0.0)\nvertex(0.25,0.0,-2.0)\n"
        "face_indexed(0,1,2,\"brick\")\nface_color(0,0,0,10,20,30,20,40,60)\n"
        "face_channel(0.0,256.0,64.0,254.0,128.0,252.0," +
        channel0 +
        ",\"brick\",\"gourmap\")\n"
        "face_channel(0.0,-1.25,0.5,-1.25,1.0,-1.25,128,10,20,30,\"moss\",\"mapadd\")\n"
        "face_twosided(1)\n"
        "face_indexed(0,2,3,\"brick\")\nface_color(0,0,0,20,40,60,30,60,90)\n"
        "face_channel(0.0,256.0,128.0,252.0,192.0,250.0," +
        channel0 +
        ",\"brick\",\"gourmap\")\n"
        "face_channel(0.0,-1.25,1.0,-1.25,1.5,-1.25,128,10,20,30,\"moss\",\"mapadd\")\n"
        "face_twosided(1)\n"
        "face_indexed(1,4,2,\"moss\")\n";
    std::string text = readfile("small.tlx");
    ASSERT_EQ(text.substr(0, expected.size()), expected);
    // The triangle's own colour, channel and flag lines follow, then the end.
    const std::string end = "face_twosided(0)\n\ntlx_end()\n";
    // Without this check a text shorter than the ending would make the subtraction below wrap
    // around, and substr would throw.
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    EXPECT_EQ(zu_test_temporaries("small.tlx"), 0);
}

TEST_F(Converter3dTlxTest, WriterQuotesAndNumbers)
{
    zu_tscn3d *s = keep(zu_scn3d_new());
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, zu_scn3d_insertobj3d(s, "say \"hi\", (now)", -0.000004f, 1.999999f, -7.5f));
    // All bits set: written as 0xffffffff, it must come back as -1 and not be held to the largest
    // positive number.
    zu_obj3d_setcollisionid(o, -1);
    zu_converter3d_exporttlx(s, "q.tlx");
    std::string text = readfile("q.tlx");
    // Each number the shortest text that reads back to it: past six places
    // only an exponent reaches 1.999999.
    EXPECT_NE(text.find("object(\"say \"\"hi\"\", (now)\",-0.000004,199999.9E-5,-7.5)\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("object_collisionid(0xffffffff)\n"), std::string::npos);
    // Read directly and not with read(), which would write its own text over the file under test;
    // the record therefore has to be listed by hand.
    zu_timporter3d *r = zu_converter3d_preimporttlx("q.tlx");
    ASSERT_NE(r, nullptr);
    records.push_back(r);
    EXPECT_STREQ(obj(r, 0)->name, "say \"hi\", (now)");
    EXPECT_EQ(obj(r, 0)->collisionid, -1);
    // Plain equality is right for these floats, because the text written for each is one that
    // reads back to the same value.
    EXPECT_EQ(obj(r, 0)->posx, -0.000004f);
    EXPECT_EQ(obj(r, 0)->posy, 1.999999f);
    EXPECT_EQ(obj(r, 0)->posz, -7.5f);
}

TEST_F(Converter3dTlxTest, NullSceneTouchesNoFile)
{
    writefile("keep.tlx", "old");
    // A null scene is no failed save: the answer is 0, and the file already there keeps its text.
    EXPECT_EQ(zu_converter3d_exporttlx(nullptr, "keep.tlx"), 0);
    EXPECT_EQ(readfile("keep.tlx"), "old");
}

// A save that cannot be made keeps the old file and says so in red.
TEST_F(Converter3dTlxTest, FailedSaveKeepsTheOldFile)
{
    zu_tscn3d *s = keep(smallscene());
    // The folder is never made, so the writer has nowhere to put the file.
    zu_converter3d_exporttlx(s, "nofolder/x.tlx");
    EXPECT_FALSE(std::filesystem::exists("nofolder/x.tlx"));
    char text[ZU_WINBOX_CONSOLWIDTH + 1];
    int color = 0;
    zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 1, text, &color);
    EXPECT_EQ(color, zu_bitmap_pixelconvert24to16(255, 0, 0));
    EXPECT_NE(std::string(text).find("not written"), std::string::npos) << text;
}

// Both writers answer for the save: 0 with the file in place, -1 when the
// folder is missing or is a plain file, the old file then left alone.
TEST_F(Converter3dTlxTest, WritersReportAFailedSave)
{
    zu_tscn3d *s = keep(smallscene());
    // A plain file where the path wants a folder: "plain/x.tlx" cannot be opened, and trying must
    // not harm the file itself.
    writefile("plain", "not a folder");
    const struct {
        const char *writer;
        // Both writers have this same form, so one loop runs the same checks on each.
        int (*save)(zu_tscn3d *, const char *);
    } writers[] = {{"tlx", zu_converter3d_exporttlx}, {"obj", zu_converter3d_exportobj}};
    for (const auto &w : writers) {
        SCOPED_TRACE(w.writer);
        const std::string good = std::string("good.") + w.writer;
        // Old text is put there first, so a writer that answers 0 without replacing the file is
        // caught.
        writefile(good, "old");
        EXPECT_EQ(w.save(s, good.c_str()), 0);
        EXPECT_NE(readfile(good), "old");
        for (const char *folder : {"nofolder/", "plain/"}) {
            SCOPED_TRACE(folder);
            const std::string bad = folder + std::string("x.") + w.writer;
            EXPECT_EQ(w.save(s, bad.c_str()), -1);
            EXPECT_FALSE(std::filesystem::exists(bad));
        }
        EXPECT_EQ(readfile("plain"), "not a folder");
    }
}

// tlx -> scene -> tlx -> scene: geometry, colours, coordinates and ids come
// back; the writer's fixed lines replace what the first file said.
TEST_F(Converter3dTlxTest, RoundTrip)
{
    zu_tscn3d *s = keep(smallscene());
    zu_converter3d_exporttlx(s, "one.tlx");
    // The first read: the writer's fixed settings, not the scene's.
    zu_timporter3d *r = zu_converter3d_preimporttlx("one.tlx");
    ASSERT_NE(r, nullptr);
    records.push_back(r);
    // These come from the lines the writer puts in every file, as in WriterGolden, so a change to
    // those lines has to be made in both tests.
    EXPECT_EQ(r->welding, 1);
    EXPECT_EQ(r->weldingsize, 256);
    EXPECT_EQ(r->ngonify, 2);
    EXPECT_EQ(r->radiosityiteration, 1);
    EXPECT_EQ(r->scale, 256);
    ASSERT_EQ(zu_importer3d_getnbmaterial(r), 2);
    EXPECT_STREQ(material(r, 1)->channeltexture[0], "moss.tga");
    EXPECT_STREQ(material(r, 1)->channelrender[0], "gm");
    timporter3dobj *o = obj(r, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->collisionid, 5);
    EXPECT_EQ(o->twosided, 0);
    EXPECT_EQ(o->effectchannel, 3);
    // Two triangles from the quad and the triangle itself.
    ASSERT_EQ(zu_importer3d_objgetnbface(o), 3);
    // The second half of the quad, corners 0, 2 and 3. Its last point is vertex 3 with u 3 * 64 =
    // 192, and its middle one is the quad's corner 2 with green 20 * 2 = 40.
    timporter3dface *f = zu_importer3d_objgetface(o, 1);
    EXPECT_EQ(f->point[2].vertex, 3);
    EXPECT_EQ(f->point[1].green, 40);
    EXPECT_EQ(f->nbchannel, 2);
    EXPECT_EQ(f->point[2].u[0], 192.0f);
    EXPECT_STREQ(f->channelrender[1], "ma");
    EXPECT_EQ(f->channelalpha[1], 128);
    EXPECT_EQ(f->twosided, 1);
    EXPECT_EQ(zu_importer3d_objgetface(o, 2)->material, 1);

    // Converted (textures are missing: their faces keep material slots of
    // none), written and read again: the same triangles and corner data.
    zu_tscn3d *first = keep(zu_converter3d_importtlx("one.tlx"));
    ASSERT_NE(first, nullptr);
    zu_converter3d_exporttlx(first, "three.tlx");
    zu_tscn3d *second = keep(zu_converter3d_importtlx("three.tlx"));
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(zu_scn3d_getnbobj3d(second), zu_scn3d_getnbobj3d(first));
    for (int i = 0; i < zu_scn3d_getnbobj3d(first); i++) {
        zu_tobj3d *a = zu_scn3d_getindexedobj3d(first, i), *b = zu_scn3d_getindexedobj3d(second, i);
        EXPECT_STREQ(zu_obj3d_getname(a), zu_obj3d_getname(b));
        EXPECT_EQ(zu_obj3d_getcollisionid(a), zu_obj3d_getcollisionid(b));
        ASSERT_EQ(zu_obj3d_getnbtriangle(a), zu_obj3d_getnbtriangle(b));
        // The triangles are compared as a multiset, so their order may change between the two
        // scenes, while one that is lost or doubled still shows.
        std::multiset<std::string> ta, tb;
        auto corners = [](zu_tobj3d *x, std::multiset<std::string> &into) {
            float px = 0, py = 0, pz = 0;
            // The object's position is added to each point, so what is compared is where a corner
            // lies in the scene, however the two objects divide that between position and points.
            zu_obj3d_getpos(x, &px, &py, &pz);
            for (int fi = 0; fi < zu_obj3d_getnbface(x); fi++) {
                int n = zu_obj3d_getnbpointface(x, fi);
                // A face of n corners gives n - 2 triangles, fanned from corner 0 as the writer
                // does it, so a quad kept whole in one scene equals its two halves in the other.
                // With fewer than three corners the loop does not run.
                for (int k = 0; k + 2 < n; k++) {
                    std::string t;
                    for (int c : {0, k + 1, k + 2}) {
                        float p[3], u = 0, v = 0;
                        zu_obj3d_getpointface(x, fi, c, &p[0], &p[1], &p[2]);
                        zu_obj3d_getpointfacecoordmap(x, fi, 0, c, &u, &v);
                        int32_t l = 0, r = 0, g = 0, b = 0;
                        zu_obj3d_getpointfacecolor(x, fi, c, &l, &r, &g, &b);
                        char text[160];
                        // Rounded to three decimals for positions and two for coordinates, so
                        // small float differences from moving the points do not count. The level l
                        // is read but not compared.
                        snprintf(text, sizeof text, "(%.3f %.3f %.3f %.2f %.2f %d %d %d)", p[0] + px, p[1] + py,
                                 p[2] + pz, u, v, r, g, b);
                        t += text;
                    }
                    into.insert(t);
                }
            }
        };
        corners(a, ta);
        corners(b, tb);
        EXPECT_EQ(ta, tb);
    }
}

// Everything a tlx file can set in a record, as text, to compare records.
std::string recorddump(zu_timporter3d *r)
{
    // A null record gets a dump of its own, so comparing it with a good one shows as a difference
    // instead of a crash.
    if (r == nullptr) return "null";
    std::ostringstream d;
    // Walks the members from one to the other, the last included, as if they were an array. This
    // holds only while everything between the two is int32_t without gaps; a member of another
    // kind put in between would be dumped as raw words.
    auto ints = [&](const int32_t *from, const int32_t *to) {
        for (const int32_t *p = from; p <= to; p++)
            d << *p << ' ';
        d << '\n';
    };
    // The bits in hexadecimal, so -0 and 0 differ and a NaN equals itself when its bits are the
    // same.
    auto bits = [&](float f) {
        uint32_t u = 0;
        memcpy(&u, &f, 4);
        d << std::hex << u << std::dec << ' ';
    };
    // The brackets keep neighbouring texts apart and make an empty text visible; null is written
    // differently from empty.
    auto text = [&](const char *t) { d << '[' << (t == nullptr ? "(null)" : t) << ']'; };
    // Materials and objects hold their channels under the same names.
    auto channels = [&](const auto *x) {
        for (int c = 0; c < ZU_IMPORTER3D_NBCHANNEL; c++) {
            text(x->channeltexture[c]);
            text(x->channelrender[c]);
            d << x->channelalpha[c] << ' ' << x->channelred[c] << ' ' << x->channelgreen[c] << ' '
              << x->channelblue[c] << '\n';
        }
    };
    text(r->scenename);
    text(r->targetfile);
    text(r->targetworld3dfile);
    d << r->usefield << '\n';
    ints(&r->optimizationlevel, &r->radiosityradius);
    for (int i = 0; i < zu_importer3d_getnbcamera(r); i++) {
        timporter3dcamera *c = zu_importer3d_getcamera(r, i);
        for (float f : {c->posx, c->posy, c->posz, c->angx, c->angy, c->angz})
            bits(f);
    }
    for (int i = 0; i < zu_importer3d_getnbmaterial(r); i++) {
        timporter3dmaterial *m = material(r, i);
        text(m->name);
        text(m->parentname);
        d << m->used << ' ' << m->nbchannel << '\n';
        channels(m);
        ints(&m->collisionid, &m->animsizey);
    }
    for (int i = 0; i < zu_importer3d_getnblight(r); i++) {
        timporter3dlight *l = zu_importer3d_getlight(r, i);
        text(l->name);
        for (float f : {l->posx, l->posy, l->posz, l->radius})
            bits(f);
        d << l->red << ' ' << l->green << ' ' << l->blue << '\n';
    }
    for (int i = 0; i < zu_importer3d_getnbobj(r); i++) {
        timporter3dobj *o = obj(r, i);
        text(o->name);
        text(o->parentname);
        for (float f : {o->posx, o->posy, o->posz})
            bits(f);
        d << o->flags << ' ' << o->nbchannel << '\n';
        channels(o);
        ints(&o->collisionid, &o->absmap);
        for (int k = 0; k < zu_importer3d_objgetnbanimkey(o); k++) {
            timporter3danimkey *a = zu_importer3d_objgetanimkey(o, k);
            for (float f : {a->posx, a->posy, a->posz, a->angx, a->angy, a->angz, a->angw})
                bits(f);
        }
        for (int v = 0; v < zu_importer3d_objgetnbvertex(o); v++) {
            timporter3dvertex *x = zu_importer3d_objgetvertex(o, v);
            d << "v ";
            for (float f : {x->x, x->y, x->z})
                bits(f);
            // Weights belong to vertices, although face_weight lines set them through a face, so
            // they are dumped with the vertex.
            for (int w = 0; w < zu_importer3d_vertexgetnbweight(x); w++) {
                timporter3dweight *ww = zu_importer3d_vertexgetweight(x, w);
                text(ww->objname);
                d << ww->weight << ' ';
            }
            d << '\n';
        }
        for (int fi = 0; fi < zu_importer3d_objgetnbface(o); fi++) {
            timporter3dface *f = zu_importer3d_objgetface(o, fi);
            d << "f " << f->nbchannel << ' ' << f->material << ' ' << f->twosided << ' ' << f->effectchannel << ' '
              << f->smoothinggroup << '\n';
            for (const timporter3dpointface &p : f->point) {
                d << p.vertex << ' ' << p.red << ' ' << p.green << ' ' << p.blue << ' ';
                for (int c = 0; c < ZU_IMPORTER3D_NBCHANNEL; c++) {
                    bits(p.u[c]);
                    bits(p.v[c]);
                }
                d << '\n';
            }
            for (int c = 0; c < ZU_IMPORTER3D_NBCHANNEL; c++) {
                text(f->channelrender[c]);
                text(f->channeltexture[c]);
                d << f->channelalpha[c] << ' ' << f->channelred[c] << ' ' << f->channelgreen[c] << ' '
                  << f->channelblue[c] << '\n';
            }
        }
    }
    return d.str();
}

// Where two dumps part: the first line that differs in each, empty when
// they are equal (a short message where whole dumps would be megabytes).
std::string firstdifference(const std::string &a, const std::string &b)
{
    std::istringstream x(a), y(b);
    std::string la, lb;
    for (int line = 0;; line++) {
        bool more = (bool)std::getline(x, la), moreb = (bool)std::getline(y, lb);
        if (!more && !moreb) return "";
        // A text that ends first counts as a difference too, and its side is shown as "(end)".
        if (more != moreb || la != lb)
            return "line " + std::to_string(line) + ": " + (more ? la : "(end)") + " | " + (moreb ? lb : "(end)");
    }
}

// The writers' lines are split where they lie in the text, every other
// line after being copied out: seeded files of such lines, near misses of
// their form, line ends of every kind and lines about the 511-character
// read give the record that copying every line gives.
TEST_F(Converter3dTlxTest, LinesReadInPlaceGiveTheCopiedLinesRecord)
{
    // One of these is picked at random for about seven lines in ten, so commands also turn up out
    // of place, such as a face setting before any face. Both readings must then do the same with
    // it.
    const std::vector<std::string> plain = {
        "object(\"wall\",1.00000,2.00000,3.50000)",
        "OBJECT(\"w\",-1.5,0.25,7)",
        "object_collisionid(0x00000005)",
        "object_hidden(1)",
        "vertex(0.00000,0.00000,0.00000)",
        "vertex(1.00000,-1.50000,0.12345)",
        "vertex(-128.00000,2.00000,-0.05000)",
        "vertex(1e3,+2,~3)",
        "vertex(1.5)",
        // About the one-pass vertex reading: numbers it leaves to the
        // number reader, and lines it leaves to the splitter.
        "vertex(1.1234567,2.0000001,-3.9999999)",
        "vertex(0.3333333,123.4567891,0.1234567)",
        "vertex(5.6789012,-0.7777777,9.9999999)",
        "vertex(-0.00000,1.,2)",
        "vertex(.5,-.5,0)",
        "vertex(123456789012.5,-99999999999,1e-3)",
        "vertex(--1,2,3)",
        "vertex(1-2,3,4)",
        "vertex(1,2,3,4)",
        "vertex(1,2)",
        "Vertex(4.5,5.5,6.5)",
        "vertexx1,2,3)",
        "vertex_1,2,3)",
        "vertex(1,2,3)x",
        "vertex(0x10,0b11,-0.5e2)",
        "vertex_weight(128,\"bone\")",
        "face_indexed(0,1,2,\"brick\")",
        "face_indexed(2,1,0,\"moss\")",
        "face_indexed(0,1,9,\"brick\")",
        "face_color(0,0,0,10,20,30,20,40,60)",
        "face_channel(0.00000,256.00000,64.00000,254.00000,128.00000,252.00000,255,1,2,3,\"brick\",\"gourmap\")",
        "face_channel(0.5,1,2.25,3,4,5,128,10,20,30,\"moss.tga\",\"gm_texture\")",
        "face_twosided(1)",
        "face_smoothinggroup(0x10)",
        // About the one-pass face reading: numbers and texts it leaves to
        // the number readers and the splitter, and lines of other counts.
        "face_indexed(0,1,2,\"\")",
        "face_indexed(1234567890,1,2,\"brick\")",
        "face_indexed(-1,1,2,\"brick\")",
        "face_indexed(0,1,2,\"brick\",5)",
        "face_indexed(0,1,\"brick\")",
        "face_indexed(00000000002,1,0,\"moss\")",
        "face_color(1,2,3,4,5,6,7,8)",
        "face_color(1,2,3,4,5,6,7,8,9,10)",
        "face_color(300,-5,0x10,1,2,3,4,5,+6)",
        "face_channel(0.1234567,1.,2,3,4,5,255,255,255,255,\"t\",\"gm_texture\")",
        "face_channel(1,2,3,4,5,6,7,8,9,10,\"a\")",
        "face_channel(1,2,3,4,5,6,7,8,9,10,\"a\",\"b\",\"c\")",
        "face_channel(1,2,3,4,5,6,7,8,9,10,a,\"gm\")",
        "face_channel(1,2,3,4,5,6,-7,8.5,9,10,\"\",\"gourmap\")",
        "face_twosided(1,2)",
        "face_twosided()",
        "Face_twosided(1)",
        "face_twosided(-0)",
        "face(0,0,0,1,0,0,0,1,0,7,8,9,\"moss\")",
        "material(\"brick\")",
        "material(\"moss\")",
        "material_channel(\"moss.tga\",\"gm_texture\",255,255,255,255)",
        "material_animblock(1,256,2,2)",
        "material_lod(1)",
        "light(\"lamp\",1,2,3,10,255,128,0)",
        "scene_welding(0)",
        "scene_radiosityitreration(4)",
        "scene_insertcameraangle(1,2,3,100.7,-5.2,8191.9)",
        "object_animangle(1,2,3,10,20,30)",
        "scene_ambientlight(1,2,3)",
    };
    // Near misses of the plain form, and lines of other forms.
    const std::vector<std::string> other = {
        "vertex( 1 , 2 ,3 ) # comment",
        "vertex(1,2,3) // comment",
        "vertex(1,2 /* 3 */,4)",
        "vertex(1,,3)",
        "vertex(,2,3)",
        "vertex(1,2,3",
        "vertex(1,2,3))",
        "vertex(1,2,3) ",
        "vertex 1 2 3",
        "vertex\t(1,2,3)",
        "vertex(1,\t2,3)",
        std::string("vertex(1,2\0,3)", 14),
        "vertex(1,2,3)\r",
        "material(\"a\"\"b\")",
        "material('single')",
        "material(\"a,b;c#d//e(f)\")",
        "material(\"tab\there\")",
        "material(\"cr\rhere\")",
        "material(\"open)",
        "face_indexed(0,1,2,brick)",
        "face_indexed(0;1,2)",
        "tlx_end",
        "",
        "# comment",
        "unknown_keyword(1,2,3)",
    };
    std::mt19937 random(6363);
    for (int file = 0; file < 120; file++) {
        std::string text = file % 3 == 0 ? "TLX_START()\n" : "tlx_start()\n";
        int lines = 20 + (int)(random() % 80);
        for (int i = 0; i < lines; i++) {
            // 0 to 6 takes a plain line, 7 and 8 one of the other forms, and 9 builds a long line.
            int pick = (int)(random() % 10);
            std::string line;
            if (pick < 7) {
                line = plain[random() % plain.size()];
            } else if (pick < 9) {
                line = other[random() % other.size()];
            } else {
                // About the 511-character read: a quoted name padded to a
                // length from 505 to 515.
                int length = 505 + (int)(random() % 11);
                std::string head = random() % 2 ? "material(\"" : "object(\"";
                std::string tail = random() % 2 ? "\")" : "\",1,2,3)";
                // The padding brings the line to exactly the length drawn. Up to 511 characters it
                // fits one read; at 515 its last four, such as "2,3)", become a line of their own.
                line = head + std::string(length - head.size() - tail.size(), 'n') + tail;
            }
            text += line;
            int end = (int)(random() % 8);
            // One line in eight ends with a carriage return and line feed, and the last line of a
            // file sometimes has no end at all, so the reader also meets the end of the file
            // within a line.
            text += end == 0 ? "\r\n" : end == 1 && i + 1 == lines ? "" : "\n";
        }
        // The vertex behind tlx_end has to stay out of both records. Where the last line had no
        // end, tlx_end is stuck onto it, which both readings must take alike.
        if (random() % 4 == 0) text += "tlx_end()\nvertex(9,9,9)\n";
        SCOPED_TRACE("file " + std::to_string(file));
        writefile("same.tlx", text);
        // The same file read twice: 1 splits lines where they lie, 0 copies every line out first.
        // Nothing else differs, so a difference between the dumps comes from the way the lines
        // were read.
        zu_timporter3d *inplace = zu_converter3d_readtlx("same.tlx", 1);
        zu_timporter3d *copied = zu_converter3d_readtlx("same.tlx", 0);
        records.push_back(inplace);
        records.push_back(copied);
        ASSERT_NE(inplace, nullptr);
        ASSERT_EQ(firstdifference(recorddump(inplace), recorddump(copied)), "");
    }
    // Runs of vertex lines, handed over in blocks, about the block and the
    // list's growth sizes; each run ended by a line of another kind.
    std::string text = "tlx_start()\n";
    // Runs on over all objects, so x grows by one with every vertex and one that is lost, doubled
    // or misplaced shows. The highest is about 65000, and with .25 behind it that is still exact
    // in a float.
    int value = 0;
    for (int run : {1, 63, 64, 65, 200, 4095, 4096, 4097, 9000}) {
        text += "object(\"o" + std::to_string(run) + "\",0,0,0)\n";
        // Each run comes three times, ended by a weight that belongs to the last vertex, by a
        // vertex with a blank in it and by a face. Vertices still waiting in a block must be in
        // the list before any of these is carried out.
        for (int part = 0; part < 3; part++) {
            for (int i = 0; i < run; i++, value++)
                text += "vertex(" + std::to_string(value) + ".25000,-" + std::to_string(value % 977) + ".50000," +
                        std::to_string(value % 13) + ")\n";
            text += part == 0 ? "vertex_weight(7,\"bone\")\n" : part == 1 ? "vertex( 1,2,3)\n" : "face_indexed(0,1,2)\n";
        }
    }
    // Seeded decimals of every length the one-pass reading takes or
    // leaves: whole parts of 1 to 10 digits, 0 to 7 fraction digits, zeros
    // inside and at the ends.
    std::mt19937 digits(6364);
    // The generator is captured by reference so that it moves on; a copy would give the same
    // decimal at every call.
    auto decimal = [&digits]() {
        std::string d = digits() % 3 == 0 ? "-" : "";
        int whole = 1 + (int)(digits() % 10), fraction = (int)(digits() % 8);
        for (int i = 0; i < whole; i++)
            d += (char)('0' + (digits() % 4 == 0 ? 0 : digits() % 10));
        // A point is also written now and then with no digits after it, as in "12.".
        if (fraction > 0 || digits() % 4 == 0) d += '.';
        for (int i = 0; i < fraction; i++)
            d += (char)('0' + (digits() % 3 == 0 ? 0 : digits() % 10));
        return d;
    };
    text += "object(\"decimals\",0,0,0)\n";
    for (int i = 0; i < 3000; i++)
        text += "vertex(" + decimal() + "," + decimal() + "," + decimal() + ")\n";
    // The faces name the first three vertices of the object "decimals", so they are good and each
    // channel line has a face to go to.
    for (int i = 0; i < 1000; i++)
        text += "face_indexed(0,1,2)\nface_channel(" + decimal() + "," + decimal() + "," + decimal() + "," + decimal() + "," + decimal() +
                "," + decimal() + ",1,2,3,4,\"t\",\"gm\")\n";
    writefile("runs.tlx", text);
    zu_timporter3d *inplace = zu_converter3d_readtlx("runs.tlx", 1);
    zu_timporter3d *copied = zu_converter3d_readtlx("runs.tlx", 0);
    records.push_back(inplace);
    records.push_back(copied);
    ASSERT_NE(inplace, nullptr);
    // Three runs of 9000 and the one vertex with the blank. This checks the test's own file: two
    // readings that both lost vertices would still agree with each other.
    ASSERT_EQ(zu_importer3d_objgetnbvertex(obj(inplace, 8)), 3 * 9000 + 1);
    EXPECT_EQ(firstdifference(recorddump(inplace), recorddump(copied)), "");
}

// Decimals read where they lie in vertex and face channel lines give the
// engine's number reader's bits: signs and "-0", leading zeros, whole parts
// about the seven digits summed as integers and past 2^24, the writer's
// five decimals and one more or less, digits after them, rounding carries.
TEST_F(Converter3dTlxTest, InPlaceDecimalsMatchTheNumberReaderOnEdgeWords)
{
    // Seven nines are the longest whole part of the seven-digit kind, 10000000.99999 is one digit
    // longer, and 16777215.5 and 16777217 lie on both sides of 2^24, where a float stops holding
    // every whole number.
    const char *words[] = {"0",         "-0",          "-0.00000",     "0.00000",       "000012.50000",
                           "-0000000.5", "9999999",     "9999999.99999", "10000000.99999", "16777215.5",
                           "16777217",  "16777219.00001", "123456789.12345", "4294967296.5", "99999999999",
                           "0.00001",   "0.99999",     "0.9999",       "0.999999",      "1.000005",
                           "3.14159",   "-2.71828",    "0.1",          "0.10000",       "0.333333",
                           "12.",       "7.00000",     "-65536.00390", "1234567.12345", "12345678.12345"};
    std::string text = "tlx_start()\nobject(\"o\",0,0,0)\n";
    for (const char *w : words)
        text += std::string("vertex(") + w + "," + w + ",1)\n";
    // The word stands as arguments 1, 3 and 6, which are u of corner 0, u of corner 1 and v of
    // corner 2, the three values compared below. The vertices are written first, so indices 0 to 2
    // are there.
    for (const char *w : words)
        text += std::string("face_indexed(0,1,2)\nface_channel(") + w + ",0," + w + ",0,0," + w +
                ",1,2,3,4,\"t\",\"gm\")\n";
    zu_timporter3d *r = read(text);
    ASSERT_NE(r, nullptr);
    timporter3dobj *o = obj(r, 0);
    const int n = (int)(sizeof words / sizeof words[0]);
    ASSERT_EQ(zu_importer3d_objgetnbvertex(o), n);
    ASSERT_EQ(zu_importer3d_objgetnbface(o), n);
    auto same = [](float a, float b) { return memcmp(&a, &b, sizeof a) == 0; };
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(words[i]);
        tstr word;
        zu_str_copy(word, words[i]);
        float expected = zu_str_dectofloat(word);
        timporter3dvertex *v = zu_importer3d_objgetvertex(o, i);
        EXPECT_TRUE(same(v->x, expected) && same(v->y, expected)) << v->x << " " << expected;
        timporter3dface *f = zu_importer3d_objgetface(o, i);
        // The channel line adds to the face's channels, so its values lie in the last one; without
        // a channel the index would be -1.
        int c = f->nbchannel - 1;
        ASSERT_GE(c, 0);
        EXPECT_TRUE(same(f->point[0].u[c], expected) && same(f->point[1].u[c], expected) &&
                    same(f->point[2].v[c], expected))
            << f->point[0].u[c] << " " << expected;
    }
}

// Face channel texts are kept once by the record and shared by the faces
// that name them, and each face still reads its own text: few texts
// cycling, more texts than the search reaches, names differing in case
// only, two channels, and faces copied onto a bone by the conversion.
TEST_F(Converter3dTlxTest, FaceTextsAreSharedYetEachFaceReadsItsOwn)
{
    struct {
        int textures;
        // Tells whether the number of copies is checked too. With 150 textures only the right text
        // for each face is asked for, not that it is held once.
        bool shared;
    } cases[] = {{3, true}, {150, false}};
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.textures) + " textures");
        std::string text = "tlx_start()\nmaterial(\"m\")\nobject(\"o\",0,0,0)\nvertex(0,0,0)\nvertex(1,0,0)\n"
                           "vertex(0,1,0)\n";
        // The render names as the file gives them, and beside them what the record keeps:
        // "gm_texture" is cut to "gm", while "gmt" stays.
        const char *renders[] = {"gm", "gmt", "gm_texture"}, *resolved[] = {"gm", "gmt", "gm"};
        std::vector<std::string> texture, render;
        for (int f = 0; f < 600; f++) {
            // Names that differ in case only are different texts.
            std::string name = (f % 2 ? "T" : "t") + std::to_string(f % c.textures) + ".tga";
            text += "face_indexed(0,1,2,\"m\")\n";
            text += "face_channel(0,0,1,0,0,1,255,255,255,255,\"" + name + "\",\"" + renders[f % 3] + "\")\n";
            text += "face_channel(0,0,1,0,0,1,255,255,255,255,\"x" + name + "\",\"gm\")\n";
            texture.push_back(name);
            render.push_back(resolved[f % 3]);
        }
        zu_timporter3d *r = read(text + "tlx_end()\n");
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(zu_importer3d_objgetnbface(obj(r, 0)), 600);
        // Holds the pointers and not the texts, so two copies of an equal text count as two.
        std::set<const char *> distinct;
        for (int f = 0; f < 600; f++) {
            // The cell is taken straight from the object's face list, so the pointers gathered are
            // the ones the record itself holds.
            auto *face = static_cast<timporter3dface *>(zu_xarray_getcell(obj(r, 0)->face, f, 0));
            ASSERT_EQ(face->nbchannel, 2);
            ASSERT_STREQ(face->channeltexture[0], texture[(size_t)f].c_str()) << "face " << f;
            ASSERT_STREQ(face->channeltexture[1], ("x" + texture[(size_t)f]).c_str()) << "face " << f;
            ASSERT_STREQ(face->channelrender[0], render[(size_t)f].c_str()) << "face " << f;
            ASSERT_STREQ(face->channelrender[1], "gm");
            for (int ch = 0; ch < 2; ch++)
                distinct.insert(face->channeltexture[ch]), distinct.insert(face->channelrender[ch]);
        }
        // Both cases and both channels: 4 texts per texture number, and two renders.
        if (c.shared) {
            // With three textures that is 14 texts for the 2400 pointers of 600 faces, two
            // channels each with a texture and a render.
            EXPECT_EQ(distinct.size(), (size_t)(4 * c.textures + 2)) << "one copy per text";
        }
    }
}

// Faces of a weighted object are copied onto their bone by the conversion:
// the copies share the record's texts, which the record frees once.
TEST_F(Converter3dTlxTest, FacesCopiedOntoABoneShareTheirTexts)
{
    std::string text = "tlx_start()\nscene()\nmaterial(\"m\")\nmaterial_channel(\"\",\"gm\",255,255,255,255)\n"
                       "object(\"bone\",0,0,0)\nvertex(0,0,0)\nvertex(1,0,0)\nvertex(0,1,0)\n"
                       "face_indexed(0,1,2,\"m\")\nface_channel(0,0,1,0,0,1,255,255,255,255,\"b.tga\",\"gm\")\n"
                       "object(\"skin\",0,0,0)\nvertex(0,0,1)\nvertex(1,0,1)\nvertex(0,1,1)\n";
    // All three corners of the skin's five faces hang on "bone" with the same weight, so no corner
    // pulls a face elsewhere.
    for (int f = 0; f < 5; f++)
        text += "face_indexed(0,1,2,\"m\")\nface_weight(256,\"bone\",256,\"bone\",256,\"bone\")\n"
                "face_channel(0,0,1,0,0,1,255,255,255,255,\"s.tga\",\"gm\")\n";
    writefile("bones.tlx", text + "tlx_end()\n");
    zu_tscn3d *scene = keep(zu_converter3d_importtlx("bones.tlx"));
    ASSERT_NE(scene, nullptr);
    // The skin's faces went over to the bone, which alone is left.
    ASSERT_EQ(zu_scn3d_getnbobj3d(scene), 1);
    EXPECT_STREQ(zu_obj3d_getname(zu_scn3d_getindexedobj3d(scene, 0)), "bone");
    // The bone had one face of its own, so more than one means faces of the skin arrived.
    EXPECT_GT(zu_obj3d_getnbface(zu_scn3d_getindexedobj3d(scene, 0)), 1);
}

// Damaged files read to their end without a fault.
TEST_F(Converter3dTlxTest, DamagedFiles)
{
    // 131 is odd, so i * 131 + 7 goes through all 256 byte values before it repeats, sixteen times
    // over in 4096 bytes. NULs, quotes, line ends and bytes above 127 are all among them.
    std::string binary;
    for (int i = 0; i < 4096; i++)
        binary += (char)((i * 131 + 7) & 255);
    // The text with a NUL inside is built with its length, 27, as it would otherwise end at "mat".
    // The entry with carriage returns has to stay last, since the checks after the loop look at
    // its record.
    const std::pair<const char *, std::string> cases[] = {
        {"binary after start", "tlx_start()\n" + binary},
        {"unclosed quote", "tlx_start()\nmaterial(\"abc\nobject(\"o\nvertex(1,2,3\n"},
        {"NUL bytes", std::string("tlx_start()\nmat\0erial(\"a\")\n", 27)},
        {"huge numbers", "tlx_start()\nobject(\"o\",1e39,-1e39,nan)\nvertex(1e400,0,0)\n"
                         "scene_insertcameraangle(0,0,0,1e30,-1e30,nan)\nface_indexed(99999999999,0,0)\n"},
        {"settings without their record entries", "tlx_start()\nface_color(1,2,3)\nface_channel()\n"
                                                  "vertex_weight(1,\"x\")\nmaterial_lod(1)\nobject_lod(1)\n"
                                                  "face_weight()\nobject_animmatrix()\n"},
        {"carriage returns and tabs", "tlx_start()\r\n\tscene_welding(0)\r\nmaterial(\t\"m\")\r\n"},
    };
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        zu_timporter3d *r = read(text);
        ASSERT_NE(r, nullptr);
    }
    // The record of the last entry, as every read in the loop was asserted to give one.
    zu_timporter3d *r = records.back();
    EXPECT_EQ(r->welding, 0);
    EXPECT_STREQ(material(r, 0)->name, "m");
}

// Scripts read, convert and write tlx files through the standard header;
// a null scene handed to an exporter is a script error.
using Converter3dTlxWexTest = ZuWithWexTools<ZuImporter3dTest>;

TEST_F(Converter3dTlxWexTest, ScriptImportsAndExports)
{
    ZuExchangeTest::writefile("in.tlx", "tlx_start()\nscene()\nscene_lightraytracing(0)\nobject(\"o\",0,0,0)\nvertex(0,0,0)\n"
                        "vertex(4,0,0)\nvertex(0,4,0)\nface_indexed(0,1,2)\n");
    // The script ends with the scene's address as its result, which is how the test gets hold of
    // the scene the script imported.
    int32_t address = zu_testrunwexfile({"dim s,long", "dim n,int",
                                         "s = zu_converter3d_importtlx(\"string::in.tlx\")",
                                         "zu_converter3d_exporttlx s, \"string::out.tlx\"",
                                         "zu_converter3d_exportobj s, \"string::out.obj\"", "n = s", "end n"});
    // Made unsigned before it is turned into a pointer, so an address with its top bit set is not
    // widened as a negative number.
    auto *scene = zu_ptr<zu_tscn3d>((uint32_t)address);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(zu_scn3d_getnbobj3d(scene), 1);
    // The script leaves the scene alive, so it is freed here once its contents are checked.
    zu_scn3d_free(scene);
    EXPECT_NE(ZuExchangeTest::readfile("out.tlx").find("face_indexed("), std::string::npos);
    // The line feed in front makes sure a line begins with "f ", so the letter inside another line
    // does not count.
    EXPECT_NE(ZuExchangeTest::readfile("out.obj").find("\nf "), std::string::npos);

    // Forty lines push everything printed before out of the forty looked at below, so only the
    // errors of the next script are counted.
    for (int i = 0; i < 40; i++)
        zu_winbox_printconsol("-");
    // Both exporters are called with 0 in one script. Two error lines therefore also show that the
    // script went on after the first.
    zu_testrunwexfile({"dim n,int", "zu_converter3d_exporttlx 0, \"string::null.tlx\"",
                       "zu_converter3d_exportobj 0, \"string::null.obj\"", "n = 1", "end n"});
    std::vector<std::string> lines = zu_test_consollines(40);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Wex execution error detected:"), 2);
    EXPECT_FALSE(std::filesystem::exists("null.tlx"));
    EXPECT_FALSE(std::filesystem::exists("null.obj"));
}

} // namespace
