// The level text file: the writer's text for a small fixture level, the
// reader restoring what was written and making what the level lacks, the
// nesting rule of the blocks, wild path key indices refused, the file name
// made from the level's name, and the project's and level's names in the
// text editor's outline.
#include "zu_test.h"
#include "zu_testbaseedrecord.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_bitmap.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_light.h"
#include "zu_lowmem.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_str.h"
#include "zu_winbox.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zu_testbaseedrecord::printed;
using zu_testbaseedrecord::readtext;
using zu_testbaseedrecord::writetext;

// The index returned by zu_field_insertkey carries the id and the colour to the key just added.
// The colour is fixed, so each field line of the golden text ends in 1,2,3,250, while the id
// differs per caller. The callers hand the field to an object's setter and never free it
// themselves.
zu_tfield *keyfield(const char *name, const char *key, const char *value, const char *control, int id)
{
    zu_tfield *f = zu_field_new();
    zu_field_setname(f, name);
    int k = zu_field_insertkey(f, key, value, control);
    zu_field_setindexedkeyid(f, k, id);
    zu_field_setindexedkeycolor(f, k, 1, 2, 3, 250);
    return f;
}

// One object of each kind, every written property away from its default.
zu_tbase *fixturelevel()
{
    // The caller owns the level and frees it with zu_base_free. The order of the inserts matters
    // in one place: the actor refers to its model by index 0, so the model has to exist first. The
    // golden text shows that index turned into modelname("soldier").
    zu_tbase *b = zu_base_new();
    zu_base_setname(b, "keep");
    zu_base_insertmodel(b, "soldier");
    zu_tmodel *m = zu_base_getindexedmodel(b, 0);
    zu_model_setdynamiclighttype(m, 2);
    zu_model_setflagmirrorcolcylinder(m);
    // The light type, the mirror flag and the mass are set here, but the dynamic collision flag is
    // left alone. It is therefore written as 0, and the restore test later switches it on to see
    // it go back.
    zu_model_setmass(m, 12);
    // The float text keeps five truncated decimals: values it writes exactly.
    zu_model_setcolcylinder(m, 40.0f, 16.0f);
    zu_model_setfield(m, keyfield("soldierkeys", "hp", "10", "string", 3));

    zu_base_insertactor(b, "guard", 0, 1.5f, -2.0f, 3.0f, 0, 512, 0);
    zu_tactor *a = zu_base_getindexedactor(b, 0);
    zu_actor_setfirstpos(a, 1.5f, -2.0f, 3.0f);
    // The third angle is 7 here but 0 in the insert above. The golden line firstang(0,512,7)
    // therefore proves that the writer takes the first angles set here, not the angles given at
    // the insert.
    zu_actor_setfirstang(a, 0, 512, 7);
    zu_actor_setclassname(a, "walker");
    zu_actor_setfield(a, keyfield("guardkeys", "team", "red", "string", 1));

    zu_base_insertlight(b, "lamp");
    zu_tlight *l = zu_base_getindexedlight(b, 0);
    zu_light_setfirstpos(l, -40.0f, -60.0f, -200.0f);
    zu_light_setradius(l, 150.0f);
    zu_light_setcolor(l, 255, 128, 0);
    zu_light_setshadow(l);
    zu_light_setfield(l, keyfield("lampkeys", "flicker", "1", "string", 0));

    zu_base_insertshadow(b, "room", "crate");
    zu_base_setshadowmaterialname(b, 0, "shade");
    zu_base_setshadowrender(b, 0, 3);
    zu_base_setshadowpos(b, 0, 4.0f, 5.0f, 6.0f);
    zu_base_setshadowang(b, 0, 10, 20, 30);
    zu_base_setshadowcolor(b, 0, 128, 10, 20, 30);

    // The picture is 8 by 8, but the text has no line for a size. Reading the file into a level
    // without this picture therefore cannot bring the 8 back, which the test on an empty level
    // relies on when it expects another size.
    zu_base_insertbitmap(b, zu_bitmap_create("sign", 8, 8, 16));
    zu_tmaterial3d *mat = zu_base_getindexedbitmapmaterial3d(b, 0);
    zu_material3d_setanimationtypescroll(mat);
    zu_material3d_setanimationspeed(mat, 5);
    zu_material3d_setanimationsize(mat, 2, 3);
    zu_material3d_setmipmap(mat, 1);

    zu_tpath *p = zu_path_new();
    zu_path_setname(p, "patrol");
    zu_path_setanimationspeed(p, 7);
    // The values grow with k so that swapped keys or swapped columns show up. For k = 2 the
    // position is 20, -1.25, 3, the next values are 2 and 4, and the last is 102, which gives
    // key(2,20.0,-1.25,3.0,2,4,102).
    for (int k = 0; k < 3; k++) {
        zu_path_insertkey(p, k);
        zu_path_setkey(p, k, 10.0f * (float)k, -1.25f, 3.0f, k, 2 * k, 100 + k);
    }
    zu_base_insertpath(b, p);

    zu_tpathfind *g = zu_pathfind_new();
    zu_pathfind_setname(g, "ways");
    // The two nodes differ in name, id and depth: near has id 4 and z -60, far has id 5 and z -60
    // - 200 = -260. They share a radius, so the restore test changes that of one node only.
    for (int k = 0; k < 2; k++) {
        zu_pathfind_insertnode(g);
        zu_pathfind_setnodename(g, k, k == 0 ? "near" : "far");
        zu_pathfind_setnodeid(g, k, 4 + k);
        zu_pathfind_setnodepos(g, k, 60.0f, -5.0f, -60.0f - 200.0f * (float)k);
        zu_pathfind_setnoderadius(g, k, 12.0f);
    }
    // The link goes from node 0 to node 1 and needs both nodes first. In the text it names its
    // ends, nodelink("near","far","8.0"), so the reader too can resolve it only after the node
    // lines.
    zu_pathfind_linknode(g, 0, 1, 8.0f);
    zu_base_insertpathfind(b, g);

    zu_teventbox *e = zu_eventbox_new();
    zu_eventbox_setname(e, "door");
    zu_eventbox_setfirstpos(e, 0.0f, -30.0f, -100.0f);
    // No radius is set on the box, yet the golden text has one. It agrees with the size: the
    // square root of 30*30 + 30*30 + 10*10 = 1900 is about 43.588989. A change of the size here
    // changes that golden line as well.
    zu_eventbox_setsize(e, 30.0f, 30.0f, 10.0f);
    zu_eventbox_setang(e, 0, 512, 0);
    zu_eventbox_setcollisionid(e, 3);
    zu_eventbox_setfield(e, keyfield("doorkeys", "locked", "yes", "string", 2));
    zu_base_inserteventbox(b, e);
    return b;
}

} // namespace

// The class adds nothing to its base. It gives these tests a suite name of their own while they
// share the base's set-up and helpers.
class BaseedLevelTextTest : public ZuBaseedRecordTest {};

// The whole text of the fixture level: every kind of block in its order,
// property sub-blocks, the graph's node lines and links after them.
const char goldentext[] =
    "\n"
    "beginmodel(\"soldier\")\n"
    "name(\"soldier\")\n"
    "dynamiclighttype(2)\n"
    "flagmirrorcolcylinder(1)\n"
    "flagdynamiccollision(0)\n"
    "mass(12)\n"
    "colcylinder(40.0,16.0)\n"
    "beginmodelfield(\"soldierkeys\")\n"
    "field(\"hp\",\"10\",\"string\",3,1,2,3,250)\n"
    "endmodelfield\n"
    "endmodel\n"
    "\n"
    "beginactor(\"guard\")\n"
    "name(\"guard\")\n"
    "modelname(\"soldier\")\n"
    "classname(\"walker\")\n"
    "firstpos(1.5,-2.0,3.0)\n"
    "firstang(0,512,7)\n"
    "beginactorfield(\"guardkeys\")\n"
    "field(\"team\",\"red\",\"string\",1,1,2,3,250)\n"
    "endactorfield\n"
    "endactor\n"
    "\n"
    "beginlight(\"lamp\")\n"
    "name(\"lamp\")\n"
    "enabled(1)\n"
    "projecttoworld(0)\n"
    "projecttoactor(0)\n"
    "projectshadow(1)\n"
    "firstpos(-40.0,-60.0,-200.0)\n"
    "radius(150.0)\n"
    "color(255,128,0)\n"
    "beginlightfield(\"lampkeys\")\n"
    "field(\"flicker\",\"1\",\"string\",0,1,2,3,250)\n"
    "endlightfield\n"
    "endlight\n"
    "\n"
    "beginshadow(\"room\",\"crate\")\n"
    "target(\"room\",\"crate\")\n"
    "material(\"shade\")\n"
    "render(3)\n"
    "pos(4.0,5.0,6.0)\n"
    "ang(10,20,30)\n"
    "color(128,10,20,30)\n"
    "endshadow\n"
    "\n"
    "beginbitmap(\"sign\")\n"
    "name(\"sign\")\n"
    "animationtypeblock(0)\n"
    "animationtypescroll(1)\n"
    "animationtypewave(0)\n"
    "animationtypetexture(0)\n"
    "animationspeed(5)\n"
    "animationsize(2,3)\n"
    "mipmap(1)\n"
    "filtering(1)\n"
    "compression(1)\n"
    "dynamic(0)\n"
    "endbitmap\n"
    "\n"
    "beginpath(\"patrol\")\n"
    "name(\"patrol\")\n"
    "animationspeed(7)\n"
    "key(0,0.0,-1.25,3.0,0,0,100)\n"
    "key(1,10.0,-1.25,3.0,1,2,101)\n"
    "key(2,20.0,-1.25,3.0,2,4,102)\n"
    "endpath\n"
    "\n"
    "beginpathfind(\"ways\")\n"
    "name(\"ways\")\n"
    "node(\"near\")\n"
    "nodeid(4)\n"
    "nodepos(,60.0,-5.0,-60.0)\n"
    "noderadius(12.0)\n"
    "node(\"far\")\n"
    "nodeid(5)\n"
    "nodepos(,60.0,-5.0,-260.0)\n"
    "noderadius(12.0)\n"
    "nodelink(\"near\",\"far\",\"8.0\")\n"
    "endpathfind\n"
    "\n"
    "begineventbox(\"door\")\n"
    "name(\"door\")\n"
    "enabled(\"0\")\n"
    "firstpos(0.0,-30.0,-100.0)\n"
    "type(0)\n"
    "radius(43.588989)\n"
    "size(30.0,30.0,10.0)\n"
    "angle(0,512,0)\n"
    "collisionid(3)\n"
    "begineventboxfield(\"doorkeys\")\n"
    "field(\"locked\",\"yes\",\"string\",2,1,2,3,250)\n"
    "endeventboxfield\n"
    "endeventbox\n";

// The text is compared as a whole, so the order of the blocks, the blank line before each one and
// the form of the numbers are part of the format. A deliberate change of the writer needs the same
// change in goldentext, and the export test depends on that text too.
TEST_F(BaseedLevelTextTest, FixtureLevelWritesTheGoldenText)
{
    zu_tbase *b = fixturelevel();
    ASSERT_EQ(zu_baseed_writelevel(b, "keep.cfg"), 0);
    EXPECT_EQ(readtext("keep.cfg"), goldentext);
    zu_base_free(b);
}

TEST_F(BaseedLevelTextTest, ALevelWithoutObjectsWritesAnEmptyFile)
{
    zu_tbase *b = zu_base_new();
    zu_base_setname(b, "bare");
    // Old content is put in the file first. An empty result then proves that the writer replaced
    // the file, and not that it left the file alone because there was nothing to write.
    writetext("bare.cfg", "old");
    ASSERT_EQ(zu_baseed_writelevel(b, "bare.cfg"), 0);
    EXPECT_EQ(readtext("bare.cfg"), "");
    zu_base_free(b);
}

// Every written property changed after the write comes back from the file:
// the level written again gives the same text.
TEST_F(BaseedLevelTextTest, ReadingRestoresEveryWrittenProperty)
{
    zu_tbase *b = fixturelevel();
    ASSERT_EQ(zu_baseed_writelevel(b, "keep.cfg"), 0);

    // From here on the objects are moved away from what the file says, by different kinds of
    // change: new values, renamed parts, removed parts and added parts. A property the reader
    // forgets keeps its changed value and shows up in the second text.
    zu_tmodel *m = zu_base_getindexedmodel(b, 0);
    zu_model_setdynamiclighttype(m, 0);
    zu_model_unsetflagmirrorcolcylinder(m);
    zu_model_setflagdynamiccollision(m);
    zu_model_setmass(m, 99);
    zu_model_setcolcylinder(m, 1.0f, 2.0f);
    zu_field_setnamedkeyvalue(zu_model_getfield(m), "hp", "55");
    zu_field_setname(zu_model_getfield(m), "renamed");
    zu_tactor *a = zu_base_getindexedactor(b, 0);
    zu_actor_setfirstpos(a, 0.0f, 0.0f, 0.0f);
    zu_actor_setfirstang(a, 1, 2, 3);
    zu_actor_setclassname(a, "other");
    // The actor's only key is deleted, so the reader has to append it again. The model's key above
    // merely got another value and is updated in place, and the light below loses its whole field,
    // which the reader has to make anew.
    zu_field_deletekey(zu_actor_getfield(a), 0);
    zu_tlight *l = zu_base_getindexedlight(b, 0);
    zu_light_disable(l);
    zu_light_setworld(l);
    zu_light_unsetshadow(l);
    zu_light_setfirstpos(l, 0.0f, 0.0f, 0.0f);
    zu_light_setradius(l, 1.0f);
    zu_light_setcolor(l, 1, 2, 3);
    zu_light_setfield(l, nullptr);
    zu_base_setshadowmaterialname(b, 0, "none");
    zu_base_setshadowrender(b, 0, 0);
    zu_base_setshadowpos(b, 0, 0.0f, 0.0f, 0.0f);
    zu_base_setshadowang(b, 0, 0, 0, 0);
    zu_base_setshadowcolor(b, 0, 0, 0, 0, 0);
    zu_tmaterial3d *mat = zu_base_getindexedbitmapmaterial3d(b, 0);
    zu_material3d_setanimationtypewave(mat);
    zu_material3d_setanimationspeed(mat, 0);
    zu_material3d_setanimationsize(mat, 0, 0);
    zu_material3d_setmipmap(mat, 0);
    zu_material3d_setdynamic(mat, 1);
    zu_tpath *p = zu_base_getindexedpath(b, 0);
    zu_path_setanimationspeed(p, 0);
    zu_path_setkey(p, 1, 0.0f, 0.0f, 0.0f, 0, 0, 0);
    // A fourth key, which the file does not have, is added after key 1 was zeroed. The reader must
    // therefore both overwrite keys and drop those beyond the file's last one, or the count below
    // would be 4.
    zu_path_insertkey(p, 3);
    zu_tpathfind *g = zu_base_getindexedpathfind(b, 0);
    zu_pathfind_setnodeid(g, 1, 0);
    zu_pathfind_setnodepos(g, 0, 0.0f, 0.0f, 0.0f);
    zu_pathfind_setnoderadius(g, 1, 1.0f);
    // The link is replaced by one in the other direction with another weight. Adding the file's
    // link alone would leave far to near in the graph, so a reader that did not clear the old
    // links would write an extra nodelink line.
    zu_pathfind_unlinkall(g);
    zu_pathfind_linknode(g, 1, 0, 3.0f);
    zu_teventbox *e = zu_base_getindexedeventbox(b, 0);
    zu_eventbox_enable(e);
    zu_eventbox_setfirstpos(e, 0.0f, 0.0f, 0.0f);
    zu_eventbox_settype(e, 1);
    zu_eventbox_setsize(e, 1.0f, 1.0f, 1.0f);
    zu_eventbox_setang(e, 0, 0, 0);
    zu_eventbox_setcollisionid(e, 0);
    // This guards the comparison at the end, which would also hold for two empty texts.
    ASSERT_NE(readtext("keep.cfg"), "");

    // The pointers p and g were taken before the read and are used after it. The test therefore
    // counts on the reader to update a path and a graph it finds by name in place, not to replace
    // them.
    EXPECT_EQ(zu_baseed_readlevel(b, "keep.cfg"), 0);
    EXPECT_EQ(zu_path_getnbkey(p), 3) << "the file's keys only";
    EXPECT_NE(zu_pathfind_getwaypresent(g), 0) << "the way table is built again";
    ASSERT_EQ(zu_baseed_writelevel(b, "again.cfg"), 0);
    EXPECT_EQ(readtext("again.cfg"), readtext("keep.cfg"));
    zu_base_free(b);
}

// Here nothing can be matched by name, so each block has to create its object before its lines
// apply. The second text equals the first only if the objects are also made in the file's order.
TEST_F(BaseedLevelTextTest, ReadingIntoAnEmptyLevelMakesEveryObject)
{
    zu_tbase *b = fixturelevel();
    ASSERT_EQ(zu_baseed_writelevel(b, "keep.cfg"), 0);
    zu_base_free(b);
    b = zu_base_new();
    zu_base_setname(b, "keep");
    EXPECT_EQ(zu_baseed_readlevel(b, "keep.cfg"), 0);
    ASSERT_EQ(zu_baseed_writelevel(b, "again.cfg"), 0);
    EXPECT_EQ(readtext("again.cfg"), readtext("keep.cfg"));
    // A missing picture comes back blank, at the size a new one gets.
    zu_tbitmap *picture = zu_base_getnamedbitmap(b, "sign");
    ASSERT_NE(picture, nullptr);
    // The fixture's picture was 8 by 8, so 256 shows that the size belongs to a newly made picture
    // and did not come from the file. The 16 bits per pixel happen to equal the fixture's.
    EXPECT_EQ(zu_bitmap_getsizex(picture), 256);
    EXPECT_EQ(zu_bitmap_getbitpixel(picture), 16);
    EXPECT_STREQ(zu_pathfind_getnodename(zu_base_getindexedpathfind(b, 0), 1), "far");
    zu_base_free(b);
}

// Objects are found again by name whatever the case, and objects the file
// does not name are left alone.
TEST_F(BaseedLevelTextTest, ObjectsAreMatchedByNameIgnoringCase)
{
    zu_tbase *b = fixturelevel();
    zu_base_insertlight(b, "spare");
    // Each block holds a single property line, and the names differ from the level's in case only.
    // A shadow has two names and both must match for it to be found.
    writetext("keep.cfg", "\nbeginlight(\"LAMP\")\nradius(7.5)\nendlight\n"
                          "\nbeginshadow(\"ROOM\",\"Crate\")\nrender(9)\nendshadow\n");
    EXPECT_EQ(zu_baseed_readlevel(b, "keep.cfg"), 0);
    // The count of 2 is lamp and spare. A match that minded the case would have made a third light
    // called LAMP and left the radius of the first at 150.
    ASSERT_EQ(zu_base_getnblight(b), 2);
    EXPECT_EQ(zu_light_getradius(zu_base_getindexedlight(b, 0)), 7.5f);
    EXPECT_STREQ(zu_light_getname(zu_base_getindexedlight(b, 1)), "spare");
    ASSERT_EQ(zu_base_getnbshadow(b), 1);
    EXPECT_EQ(zu_base_getshadowrender(b, 0), 9);
    zu_base_free(b);
}

// A begin line of a later kind inside an open block is not a block of its
// own: the lines up to the end line still belong to the open block.
TEST_F(BaseedLevelTextTest, BlocksOpenOnlyBelowAnOpenEarlierKind)
{
    struct tcase {
        const char *why;
        const char *text;
        int actors, lights, mass;
    };
    // Each case starts from one actor, one light and a mass of 12, so a 2 means that a block
    // created an object and a mass of 12 means that no mass line reached the model. In the first
    // case ghost creates nothing, and mass(5) still lands on the soldier because his block stays
    // open.
    const tcase cases[] = {
        {"an actor inside a model block is ignored",
         "beginmodel(\"soldier\")\nbeginactor(\"ghost\")\nmass(5)\nendmodel\n", 1, 1, 5},
        {"a light block ends at its end line, then an actor opens",
         "beginlight(\"new\")\nendlight\nbeginactor(\"second\")\nendactor\n", 2, 2, 12},
        {"a model block opens inside any other",
         "beginlight(\"lamp\")\nbeginmodel(\"soldier\")\nmass(6)\nendmodel\nendlight\n", 1, 1, 6},
        {"an end line inside a property sub-block does not close the object",
         "beginmodel(\"soldier\")\nbeginmodelfield(\"k\")\nendmodel\nendmodelfield\nmass(7)\nendmodel\n", 1, 1,
         7},
        {"unknown keywords and lines without a keyword are skipped",
         "beginmodel(\"soldier\")\nwings(2)\n(3)\n\nmass(8)\nendmodel\n", 1, 1, 8},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh level per case keeps the counts independent of the order of the table.
        zu_tbase *b = fixturelevel();
        writetext("keep.cfg", c.text);
        zu_baseed_readlevel(b, "keep.cfg");
        EXPECT_EQ(zu_base_getnbactor(b), c.actors);
        EXPECT_EQ(zu_base_getnblight(b), c.lights);
        EXPECT_EQ(zu_model_getmass(zu_base_getindexedmodel(b, 0)), c.mass);
        zu_base_free(b);
    }
}

TEST_F(BaseedLevelTextTest, FieldLinesUpdateOrAppendKeys)
{
    zu_tbase *b = fixturelevel();
    // The first line differs from the existing key in case and is meant to update it; the second
    // names a key the field lacks and is meant to append it. The block's own name also differs, so
    // the field is renamed to stats.
    writetext("keep.cfg", "beginmodel(\"soldier\")\nbeginmodelfield(\"stats\")\n"
                          "field(\"HP\",\"20\",\"int\",8,0,0,0,300)\nfield(\"speed\",\"4\",\"\",1,9,8,7,6)\n"
                          "endmodelfield\nendmodel\n");
    zu_baseed_readlevel(b, "keep.cfg");
    zu_tfield *f = zu_model_getfield(zu_base_getindexedmodel(b, 0));
    EXPECT_STREQ(zu_field_getname(f), "stats");
    ASSERT_EQ(zu_field_getnbkey(f), 2);
    // The key keeps the spelling it had, hp, although the line said HP. Value, control and id come
    // from the line.
    EXPECT_STREQ(zu_field_getindexedkeyname(f, 0), "hp");
    EXPECT_STREQ(zu_field_getindexedkeyvalue(f, 0), "20");
    EXPECT_STREQ(zu_field_getindexedkeycontrol(f, 0), "int");
    EXPECT_EQ(zu_field_getindexedkeyid(f, 0), 8);
    int32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    zu_field_getindexedkeycolor(f, 0, &c0, &c1, &c2, &c3);
    // The line gives 300 for this component. It is limited to 255; cutting it to its low eight
    // bits would have given 44.
    EXPECT_EQ(c3, 255) << "a colour component stays a byte";
    EXPECT_STREQ(zu_field_getindexedkeyname(f, 1), "speed");
    zu_field_getindexedkeycolor(f, 1, &c0, &c1, &c2, &c3);
    EXPECT_EQ((std::vector<int>{c0, c1, c2, c3}), (std::vector<int>{9, 8, 7, 6}));
    zu_base_free(b);
}

// A key line sets a key the path has or appends the next: an index the
// line cannot mean is refused with a red line before anything grows.
TEST_F(BaseedLevelTextTest, WildPathKeyIndicesAreRefused)
{
    struct tcase {
        const char *index;
        int refused, keys;
    };
    // The path has keys 0 to 2, so 0 to 3 are the indices a line may use. Index 1 overwrites and
    // leaves 3 keys, index 3 appends and makes 4, and index 5 is refused because keys 3 and 4
    // would be missing before it. The long values sit at or beyond the ends of a 32-bit integer.
    const tcase cases[] = {
        {"-1", 1, 3},          {"5", 1, 3},           {"4096", 1, 3}, {"2147483647", 1, 3},
        {"99999999999", 1, 3}, {"-2147483648", 1, 3}, {"3", 0, 4},    {"1", 0, 3},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.index);
        zu_tbase *b = fixturelevel();
        writetext("keep.cfg", std::string("beginpath(\"patrol\")\nkey(") + c.index + ",1,2,3,0,0,0)\nendpath\n");
        // The reader returns the number of lines it refused, not a plain error code, so one bad
        // key line gives 1 while the rest of the file is still read.
        EXPECT_EQ(zu_baseed_readlevel(b, "keep.cfg"), c.refused);
        EXPECT_EQ(zu_path_getnbkey(zu_base_getindexedpath(b, 0)), c.keys);
        if (c.refused != 0) {
            EXPECT_TRUE(printed("key index out of range on line 2"));
        }
        zu_base_free(b);
    }
}

// A few bytes per line must not make a blank picture or a graph node (and
// its row of the way table) each without end.
TEST_F(BaseedLevelTextTest, NewPicturesAndNodesAreBoundedPerRead)
{
    std::string text;
    // Both loops run to the limit inclusive and so ask for one object more than allowed. Their
    // names p0, p1 and n0, n1 match nothing in the fixture, so each one counts as new.
    for (int i = 0; i <= ZU_BASEED_MAXLEVELTEXTPICTURE; i++)
        text += "beginbitmap(\"p" + std::to_string(i) + "\")\nendbitmap\n";
    text += "beginpathfind(\"ways\")\n";
    for (int i = 0; i <= ZU_BASEED_MAXLEVELTEXTNODE; i++)
        text += "node(\"n" + std::to_string(i) + "\")\n";
    // This comes after the limit on nodes is reached. A node the graph already has takes nothing
    // from the limit, so its id line must still apply.
    text += "node(\"near\")\nnodeid(9)\nendpathfind\n";
    writetext("keep.cfg", text);
    zu_tbase *b = fixturelevel();
    // One picture and one node are over their limits, which makes 2 refused lines. The totals
    // below are the limits plus the fixture's own one picture and two nodes.
    EXPECT_EQ(zu_baseed_readlevel(b, "keep.cfg"), 2);
    EXPECT_EQ(zu_base_getnbbitmap(b), 1 + ZU_BASEED_MAXLEVELTEXTPICTURE);
    zu_tpathfind *g = zu_base_getindexedpathfind(b, 0);
    EXPECT_EQ(zu_pathfind_getnbnode(g), 2 + ZU_BASEED_MAXLEVELTEXTNODE);
    EXPECT_EQ(zu_pathfind_getnodeid(g, 0), 9) << "nodes the graph has are still found";
    EXPECT_TRUE(printed("too many new pictures on line"));
    EXPECT_TRUE(printed("too many new nodes on line"));
    zu_base_free(b);
}

// The file's name comes from the level's name: nothing in it may lead out
// of the folder or onto the project's own keys.
TEST_F(BaseedLevelTextTest, LevelFileNamesAreSafe)
{
    // In the second case the two pairs of dots and the two slashes before etc become one
    // underscore each, four in all, and the slash after it a fifth. A single dot within a name
    // stays, as in my level.v2. The name project, in either case, gets the ending _level because
    // project.cfg belongs to the project.
    const std::pair<const char *, const char *> cases[] = {
        {"level01", "level01.cfg"},
        {"../../etc/passwd", "____etc_passwd.cfg"},
        {"a\\b", "a_b.cfg"},
        {"..", "_.cfg"},
        {".hidden", "_hidden.cfg"},
        {"", "_.cfg"},
        {"project", "project_level.cfg"},
        {"PROJECT", "PROJECT_level.cfg"},
        {"c:x", "c_x.cfg"},
        {"my level.v2", "my level.v2.cfg"},
    };
    for (const auto &c : cases) {
        zu_tbase *b = zu_base_new();
        zu_base_setname(b, c.first);
        tstr file;
        zu_baseed_levelfilename(file, b);
        EXPECT_STREQ(file, c.second) << c.first;
        zu_base_free(b);
    }
}

TEST_F(BaseedLevelTextTest, ExportAndImportWorkOnTheEditedLevel)
{
    zu_baseed_exportlevel(); // no edited level: nothing
    // The export and import commands take no level and no file name: they work on this global
    // level and derive the name from it. Calling the level project sends the text to
    // project_level.cfg, so the keys in project.cfg have to survive.
    ptr_tbaseed.base = fixturelevel();
    zu_base_setname(ptr_tbaseed.base, "project");
    writetext("project.cfg", "keys");
    ASSERT_EQ(zu_baseed_exportlevel(), 0);
    EXPECT_EQ(readtext("project.cfg"), "keys");
    EXPECT_EQ(readtext("project_level.cfg"), goldentext);
    // The mass is changed only after the export, so that the 12 at the end can only have come from
    // the file through the import.
    zu_model_setmass(zu_base_getindexedmodel(ptr_tbaseed.base, 0), 1);
    zu_baseed_importlevel();
    EXPECT_EQ(zu_model_getmass(zu_base_getindexedmodel(ptr_tbaseed.base, 0)), 12);
}

TEST_F(BaseedLevelTextTest, FailedWriteKeepsTheOldFile)
{
    zu_tbase *b = fixturelevel();
    writetext("keep.cfg", "old");
    // The hook is asked at each step of the file write. It returns 1 at the rename to make that
    // step fail and 0 elsewhere, so the failure comes at the point where the new text would take
    // the old file's place.
    zu_file_safehook = [](int step, int) { return step == ZU_FILE_SAFE_RENAME ? 1 : 0; };
    EXPECT_EQ(zu_baseed_writelevel(b, "keep.cfg"), -1);
    // The hook is global. Left in place, it would make later writes in the same process fail too.
    zu_file_safehook = nullptr;
    EXPECT_EQ(readtext("keep.cfg"), "old");
    EXPECT_TRUE(printed("Error, file not written: keep.cfg"));
    zu_base_free(b);
}

// The outline lists the project's units and, with an edited level, its
// names under their headings.
// The outline needs the toolkit; the level and the units are the test's.
class BaseedOutlineTest : public ZuDriverTest {
  protected:
    // The order matters: the base class first, then the toolkit, then the editor that is installed
    // on top of it. TearDown undoes this from the other end.
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        ASSERT_EQ(zu_test_installtoolkit(), 0);
        zu_baseed_install();
    }
    void TearDown() override
    {
        zu_baseed_exit();
        zu_baseed_uninstall();
        ZuDriverTest::TearDown();
    }
};

TEST_F(BaseedOutlineTest, ListsTheProjectAndTheLevel)
{
    // Each row becomes one string with as many leading spaces as its level, so that a single
    // vector comparison checks the texts, their order and their nesting. Level 2 gives two spaces,
    // as for the inner sector_null.
    auto texts = [](zu_twinboxtreeselect *tree) {
        std::vector<std::string> out;
        for (int i = 0; i < zu_winbox_getnbtreeselect(tree); i++) {
            tstr text;
            int32_t index = 0, level = 0;
            zu_winbox_gettreeselect(tree, i, &index, text, &level);
            out.push_back(std::string(level, ' ') + text);
        }
        return out;
    };
    ptr_tbaseed.basic = static_cast<tbaseedbasic *>(zu_mem_clearalloc(2 * (int)sizeof(tbaseedbasic)));
    ptr_tbaseed.nbbasic = 2;
    for (int i = 0; i < 2; i++) {
        ptr_tbaseed.basic[i].document = zu_winbox_texteditornew();
        zu_winbox_texteditorsetname(ptr_tbaseed.basic[i].document, i == 0 ? "basic/door.wex" : "init.wex");
    }
    // No level is being edited yet, so the outline holds only the project's units. The same call
    // after the level is set has to give these three rows again, followed by the level's.
    zu_twinboxtreeselect *tree = zu_winbox_texteditorcreatetreeselect(nullptr);
    EXPECT_EQ(texts(tree), (std::vector<std::string>{"Project basic", " basic/door.wex", " init.wex"}));
    zu_winbox_closetreeselect(tree);

    ptr_tbaseed.base = fixturelevel();
    tree = zu_winbox_texteditorcreatetreeselect(nullptr);
    std::vector<std::string> want = {"Project basic", " basic/door.wex", " init.wex", "Base actor", " guard",
                                     "Base model", " soldier", " Base groupanim", "Base light", " lamp",
                                     "Base shadow", " room:crate", "Base pathfind", " ways", "Base bitmap", " sign",
                                     "Base eventbox", " door", "Base path", " patrol", "Base pathfind", " ways",
                                     // A new level's world: its null picture and its one sector.
                                     "Base material", " Nullpicture", "Base world", " sector_null", "  sector_null"};
    EXPECT_EQ(texts(tree), want);
    zu_winbox_closetreeselect(tree);
    // The documents are freed before the array that points to them. The pointer and the count are
    // then reset so that the editor's exit in TearDown does not meet freed memory.
    for (int i = 0; i < 2; i++)
        zu_winbox_texteditorfree(ptr_tbaseed.basic[i].document);
    zu_mem_dealloc(ptr_tbaseed.basic);
    ptr_tbaseed.basic = nullptr;
    ptr_tbaseed.nbbasic = 0;
}
