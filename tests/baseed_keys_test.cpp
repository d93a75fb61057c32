// The project keys: "project.cfg" written with its groups set apart and
// read back into the same keys, its reader's block rule, a failed write
// that keeps the old file, the quick help, the field editor's empty field,
// and the asset import: placeholders forced into the level, one entry
// imported by its name (a picture, a model with its skin and animations),
// and the field and file errors.
#include "zu_test.h"
#include "zu_testbaseedrecord.h"
#include "zu_testskin.h"

#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_wex.h"
#include "zu_str.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using zu_testbaseedrecord::printed;
using zu_testbaseedrecord::readtext;
using zu_testbaseedrecord::writetext;

// text among the console lines printed after the marker line.
bool printedafter(const std::string &marker, const std::string &text)
{
    // The marker has to equal a whole line, while text may sit anywhere inside a later one. The
    // else keeps the marker's own line out of the search, so a marker that happens to contain text
    // gives no match by itself.
    bool after = false;
    for (const std::string &l : zu_test_consollines(60)) {
        if (l == marker) after = true;
        else if (after && l.find(text) != std::string::npos) return true;
    }
    return false;
}

using tkeys = std::vector<std::pair<std::string, std::string>>;

// Builds a new field from the pairs, each with the control "string"; the caller must free it or
// hand it to the editor. Pairs stay in order and a repeated name gives a second key, which the
// tests need: a "skin" or "anim" key belongs to the "model" key before it.
zu_tfield *fieldof(const tkeys &keys)
{
    zu_tfield *f = zu_field_new();
    for (const auto &k : keys)
        zu_field_insertkey(f, k.first.c_str(), k.second.c_str(), "string");
    return f;
}

// name=value|control per key, in order.
std::vector<std::string> dump(zu_tfield *f)
{
    // Reads by index, not by name, so repeated names and the key order both show in a comparison.
    // A null field gives an empty list, the same as a field without keys. The pair a, 1 from
    // fieldof reads "a=1|string".
    std::vector<std::string> out;
    for (int k = 0; f != nullptr && k < zu_field_getnbkey(f); k++)
        out.push_back(std::string(zu_field_getindexedkeyname(f, k)) + "=" + zu_field_getindexedkeyvalue(f, k) + "|" +
                      zu_field_getindexedkeycontrol(f, k));
    return out;
}

// The name matters to the asset tests: a key such as "boss,keep" is meant for the level called
// "keep". The base is returned without being made the edited one; each test stores it in
// ptr_tbaseed.base itself.
zu_tbase *levelwithworld(const char *name)
{
    zu_tbase *b = zu_base_new();
    zu_base_setname(b, name);
    zu_base_insertworld3d(b, zu_world3d_new("world"));
    return b;
}

} // namespace

class BaseedKeysTest : public ZuBaseedRecordTest {};

// project.cfg ------------------------------------------------------------------------------------

TEST_F(BaseedKeysTest, ProjectCfgSetsItsGroupsApart)
{
    // One key list covers the grouping cases: single keys stand alone, neighbours of the same kind
    // ("world", "bitmap") stay together, and each "model" opens a group that its "skin" and "anim"
    // join. So "dog" is set apart from "hero", and the last group has no empty line after it.
    ptr_tbaseed.projectfield = fieldof({{"velkorandir", "../.."},
                                        {"cachedtexturedir", "textures"},
                                        {"level0", "levels/a.bse"},
                                        {"world", "a,a.wld"},
                                        {"world", "b,b.wld"},
                                        {"model", "hero,all"},
                                        {"skin", "hero.scn"},
                                        {"anim", "walk.scn,walk,move,1,"},
                                        {"model", "dog"},
                                        {"bitmap", "sign,sign.tga,all"},
                                        {"bitmap", "logo,logo.tga,a"}});
    // An assertion, because the text comparison below means nothing if the write failed.
    ASSERT_EQ(zu_baseed_writeprojectcfg(ptr_tbaseed.projectfield, "project.cfg"), 0);
    EXPECT_EQ(readtext("project.cfg"), "assetfield\n"
                                       "velkorandir(\"../..\",\"string\")\n"
                                       "\n"
                                       "cachedtexturedir(\"textures\",\"string\")\n"
                                       "\n"
                                       "level0(\"levels/a.bse\",\"string\")\n"
                                       "\n"
                                       "world(\"a,a.wld\",\"string\")\n"
                                       "world(\"b,b.wld\",\"string\")\n"
                                       "\n"
                                       "model(\"hero,all\",\"string\")\n"
                                       "skin(\"hero.scn\",\"string\")\n"
                                       "anim(\"walk.scn,walk,move,1,\",\"string\")\n"
                                       "\n"
                                       "model(\"dog\",\"string\")\n"
                                       "\n"
                                       "bitmap(\"sign,sign.tga,all\",\"string\")\n"
                                       "bitmap(\"logo,logo.tga,a\",\"string\")\n"
                                       "endassetfield\n");
}

TEST_F(BaseedKeysTest, ExportThenImportGivesTheSameKeys)
{
    // Export and import both need an edited base; without one they leave the file and the keys as
    // they are, and this round trip would test nothing.
    ptr_tbaseed.base = levelwithworld("a");
    zu_tfield *f = fieldof({{"velkorandir", "../.."}, {"level0", "levels/a.bse,helper.scn"}, {"model", "hero,all"},
                            {"skin", "hero.scn"}, {"anim", "walk.scn,walk,move,3,run"}, {"autoloadconfig", "1"}});
    // fieldof gives "string" to its keys, so these two are added by hand to show that the control
    // is carried through the file along with the name and value.
    zu_field_insertkey(f, "cachedtexturememory", "1", "bool");
    zu_field_insertkey(f, "cachedtexture16bitmask", "0", "bool");
    ptr_tbaseed.projectfield = f;
    // Taken as text now, because the same field is emptied and given another key before the
    // import.
    std::vector<std::string> before = dump(f);
    ASSERT_EQ(zu_baseed_exportprojectfield(), 0);
    // Other keys in between: the file's replace them all.
    zu_field_deleteall(f);
    // This key is not in the file, so finding it after the import would mean the file's keys were
    // merged in instead of replacing the old ones.
    zu_field_insertkey(f, "stale", "x", "string");
    zu_baseed_importprojectfield();
    // Read through ptr_tbaseed.projectfield, not f, so the check holds whether the import refills
    // the field or puts another in its place.
    EXPECT_EQ(dump(ptr_tbaseed.projectfield), before);
}

// What the reader makes of a file: the keys afterwards.
TEST_F(BaseedKeysTest, ReaderTakesOnlyAWholeBlock)
{
    struct tcase {
        const char *why;
        std::string text;
        std::vector<std::string> keys;
    };
    // The dump of the field each case starts from; a case that expects it says the reader touched
    // nothing.
    const std::vector<std::string> kept = {"old=1|string"};
    // The keys change when an end closes an open block, and not before. An empty block therefore
    // still clears the field: "old" goes and nothing comes in, while the lines for a and z lie
    // outside the block. With two begins, a is collected, dropped at the second begin, and b alone
    // is stored at the end.
    const tcase cases[] = {
        {"a block replaces every key", "assetfield\na(\"1\",\"string\")\nendassetfield\n", {"a=1|string"}},
        {"empty lines and comments are skipped", "\n# note\nassetfield\n\n; more\nb(\"2\",\"string\")\n\nendassetfield\n",
         {"b=2|string"}},
        {"no end changes nothing", "assetfield\na(\"1\",\"string\")\n", kept},
        {"lines outside a block are ignored", "a(\"1\",\"string\")\nassetfield\nendassetfield\nz(\"9\",\"string\")\n",
         {}},
        {"a second begin drops what was collected",
         "assetfield\na(\"1\",\"string\")\nassetfield\nb(\"2\",\"string\")\nendassetfield\n", {"b=2|string"}},
        {"an end without a begin changes nothing", "endassetfield\n", kept},
        {"carriage returns are no part of a key", "assetfield\r\nc(\"3\",\"string\")\r\nendassetfield\r\n",
         {"c=3|string"}},
    };
    // Each case gets its own field and rewrites project.cfg, so no keys or text carry over from
    // the case before. The field stays local and is freed here.
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.why);
        zu_tfield *f = fieldof({{"old", "1"}});
        writetext("project.cfg", c.text);
        zu_baseed_readprojectcfg(f, "project.cfg");
        EXPECT_EQ(dump(f), c.keys);
        zu_field_free(f);
    }
    // A missing file changes nothing either.
    zu_tfield *f = fieldof({{"old", "1"}});
    // A missing file gives 0 and is not reported as a failure through the result.
    EXPECT_EQ(zu_baseed_readprojectcfg(f, "none.cfg"), 0);
    EXPECT_EQ(dump(f), kept);
    zu_field_free(f);
}

TEST_F(BaseedKeysTest, WithoutAnEditedBaseTheFileIsLeftAlone)
{
    // No base is set here, and the test relies on that: it is the one condition that makes both
    // calls below do nothing.
    ptr_tbaseed.projectfield = fieldof({{"a", "1"}});
    zu_baseed_exportprojectfield();
    // Size 0 stands for a file that was not written.
    EXPECT_EQ(zu_file_getsize("project.cfg"), 0);
    // A complete block that the reader would accept, so the key a can survive only because there
    // is no edited base.
    writetext("project.cfg", "assetfield\nb(\"2\",\"string\")\nendassetfield\n");
    zu_baseed_importprojectfield();
    EXPECT_EQ(dump(ptr_tbaseed.projectfield), std::vector<std::string>{"a=1|string"});
}

TEST_F(BaseedKeysTest, FailedWriteKeepsTheOldFileAndSaysSo)
{
    ptr_tbaseed.base = levelwithworld("a");
    ptr_tbaseed.projectfield = fieldof({{"a", "1"}});
    writetext("project.cfg", "old");
    // The hook is asked at the steps of the safe write, and a nonzero answer makes that step fail.
    // Here the failure comes at the sync step, with the new text not yet in place of the old file.
    zu_file_safehook = [](int step, int) { return step == ZU_FILE_SAFE_SYNC ? 1 : 0; };
    EXPECT_EQ(zu_baseed_exportprojectfield(), -1);
    // The hook is global, so it is cleared before anything else writes a file. The check above is
    // an EXPECT, which lets the test go on to this line even when it fails.
    zu_file_safehook = nullptr;
    EXPECT_EQ(readtext("project.cfg"), "old");
    EXPECT_TRUE(printed("Error, file not written: project.cfg", 30));
}

TEST_F(BaseedKeysTest, QuickHelpPrintsItsLinesInOrder)
{
    // A marker line, so that the search starts at this call's output and not at older console
    // text.
    zu_winbox_printconsol("before the help");
    zu_baseed_projectfieldassethelp();
    // The console cuts long lines into several: each help line's start is
    // looked for from where the previous one was found.
    std::vector<std::string> lines = zu_test_consollines(80);
    size_t at = 0;
    while (at < lines.size() && lines[at] != "before the help")
        at++;
    ASSERT_LT(at, lines.size());
    EXPECT_EQ(lines[at + 1], "");
    // rfind with position 0 tests for a prefix. The position is kept from one help line to the
    // next, which is what checks the order; once a line is not found, it stands at the end and the
    // later lines fail too.
    for (const char *help : zu_baseed_assethelp) {
        std::string start = std::string(help).substr(0, 30);
        while (at < lines.size() && lines[at].rfind(start, 0) != 0)
            at++;
        EXPECT_LT(at, lines.size()) << help;
    }
    EXPECT_EQ(std::string(zu_baseed_assethelp[0]), "Field asset quick help.");
    // The index is fixed, so adding or removing a help line before this entry means changing the
    // number here.
    EXPECT_EQ(std::string(zu_baseed_assethelp[20]).rfind("- bitmap(bitmapname,bitmapfile,forceflag", 0), 0u);
}

TEST_F(BaseedKeysTest, EditingLeavesNoEmptyField)
{
    zu_baseed_projecteditfield();
    EXPECT_EQ(zu_baseed_projectgetfield(), nullptr) << "an empty field is dropped";
    // One key is enough for the field to survive the edit, and the editor keeps the same pointer.
    zu_tfield *f = fieldof({{"a", "1"}});
    zu_baseed_projectsetfield(f);
    zu_baseed_projecteditfield();
    EXPECT_EQ(zu_baseed_projectgetfield(), f);
}

// A script sets and reads the project field; a null field is reported
// with the module's file and the field stays.
TEST_F(BaseedKeysTest, FieldBindingsCheckTheirHandle)
{
    zu_tfield *f = fieldof({{"a", "1"}});
    // Each script call follows the same steps: build it with its arguments, install the module's
    // functions on it, run it, then free it.
    zu_twex *c = zu_testcall("Baseed", "zu_baseed_projectsetfield", {zu_testpointer(f)});
    zu_baseed_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_baseed_projectgetfield(), f);
    zu_wex_free(c);
    c = zu_testcall("Baseed", "zu_baseed_projectsetfield", {zu_testpointer(nullptr)});
    zu_baseed_ginstall(c);
    zu_wex_callengine(c, 0);
    // Still f from the first call: the null argument is rejected before it can replace the stored
    // field.
    EXPECT_EQ(zu_baseed_projectgetfield(), f);
    EXPECT_TRUE(printed("sources/zu_baseed", 30));
    zu_wex_free(c);
    c = zu_testcall("Baseed", "zu_baseed_projectgetfield", {});
    zu_baseed_ginstall(c);
    zu_wex_callengine(c, 0);
    // The result is held by the call, so it has to be read before the call is freed.
    EXPECT_EQ(zu_wex_getvariablearesult(), f);
    zu_wex_free(c);
}

// Asset import -----------------------------------------------------------------------------------

TEST_F(BaseedKeysTest, PlaceholdersComeOnlyWhereTheirKeysForceThem)
{
    zu_tbase *b = levelwithworld("keep");
    ptr_tbaseed.base = b;
    // In the level "keep", "hero,all" and "boss,keep" are made, while "modelname" has no flag and
    // "other,elsewhere" names another level. The pictures follow the same rule, so "logo" is left
    // out.
    ptr_tbaseed.projectfield = fieldof({{"model", "modelname"},
                                        {"model", "hero,all"},
                                        {"model", "boss,keep"},
                                        {"model", "other,elsewhere"},
                                        {"bitmap", "bitmapname,resources/bitmaps/dummy.tga,all"},
                                        {"bitmap", "logo,logo.tga,elsewhere"}});
    zu_baseed_projectimportasset(nullptr); // the list is cancelled: placeholders only
    ASSERT_EQ(zu_base_getnbmodel(b), 2);
    EXPECT_STREQ(zu_model_getname(zu_base_getindexedmodel(b, 0)), "hero");
    EXPECT_STREQ(zu_model_getname(zu_base_getindexedmodel(b, 1)), "boss");
    ASSERT_EQ(zu_base_getnbbitmap(b), 1);
    zu_tbitmap *picture = zu_base_getnamedbitmap(b, "bitmapname");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(zu_bitmap_getsizex(picture), 8);
    EXPECT_EQ(zu_bitmap_getbitpixel(picture), 16);
    // A second pass adds nothing more.
    zu_baseed_projectimportasset(nullptr);
    // The forced names are in the level by now, and a name already there is not added again.
    EXPECT_EQ(zu_base_getnbmodel(b), 2);
    EXPECT_EQ(zu_base_getnbbitmap(b), 1);
}

TEST_F(BaseedKeysTest, ImportByNameTakesOneModelWithItsSkinAndAnimations)
{
    zu_tbase *b = levelwithworld("keep");
    ptr_tbaseed.base = b;
    zu_tscn3d *skin = zu_scn3d_new();
    zu_testskin::addobject(skin, "body", zu_testskin::triangle(0));
    // The import reads files, so the skin and both animations must be saved before it runs; the
    // scenes in memory can then be freed.
    ASSERT_EQ(zu_scn3d_save(skin, "hero.scn"), 0);
    zu_scn3d_free(skin);
    for (const char *name : {"walk.scn", "run.scn"}) {
        zu_tscn3d *anim = zu_testskin::animscene({"body"}, 3, 0.0f);
        ASSERT_EQ(zu_scn3d_save(anim, name), 0);
        zu_scn3d_free(anim);
    }
    // An "anim" value holds the file, the animation's name, its group, its blend and the animation
    // to blend with. "run.scn,run,move,3,walk" gives run in group move, blend 3, with walk, which
    // is index 0. There is no dog.scn, so reaching for the second model would end in a file error.
    ptr_tbaseed.projectfield = fieldof({{"model", "hero"},
                                        {"skin", "hero.scn"},
                                        {"anim", "walk.scn,walk,move,2,"},
                                        {"anim", "run.scn,run,move,3,walk"},
                                        {"model", "dog"},
                                        {"skin", "dog.scn"}});
    // The entry is the kind and the name joined by a colon, and case is ignored: "HERO" finds the
    // key "hero".
    zu_baseed_projectimportasset("model:HERO");
    ASSERT_EQ(zu_base_getnbmodel(b), 1) << "only the named model";
    zu_tmodel *m = zu_base_getnamedmodel(b, "hero");
    ASSERT_NE(m, nullptr);
    zu_tskin *s = zu_model_getskin(m);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(zu_skin_getnbanim(s), 2);
    EXPECT_STREQ(zu_skin_getanimname(s, 0), "walk");
    EXPECT_STREQ(zu_skin_getanimname(s, 1), "run");
    EXPECT_EQ(zu_skin_getanimblend(s, 0), 2);
    EXPECT_EQ(zu_skin_getanimblend(s, 1), 3);
    EXPECT_EQ(zu_skin_getanimblendanim(s, 1), 0);
    int group = zu_model_getgroupanimindex(m, "move");
    // Stops here on a negative index, which must not be passed on to the group call below.
    ASSERT_GE(group, 0);
    EXPECT_EQ(zu_model_getgroupanimnbanim(m, group), 2);
    EXPECT_TRUE(printed("Importing asset...", 30));
}

// "All assets" from the list takes this level's worlds, the skins of the
// models it has and the pictures it has; the list then comes back until it
// is cancelled.
TEST_F(BaseedKeysTest, AllAssetsFromTheListTakesWhatTheLevelHas)
{
    zu_tbase *b = levelwithworld("keep");
    ptr_tbaseed.base = b;
    // A bare model without a skin; being in the level is what makes "All assets" fetch its skin
    // and animation.
    zu_base_insertmodel(b, "hero");
    zu_tscn3d *skin = zu_scn3d_new();
    zu_testskin::addobject(skin, "body", zu_testskin::triangle(0));
    ASSERT_EQ(zu_scn3d_save(skin, "hero.scn"), 0);
    zu_scn3d_free(skin);
    zu_tscn3d *anim = zu_testskin::animscene({"body"}, 3, 0.0f);
    ASSERT_EQ(zu_scn3d_save(anim, "walk.scn"), 0);
    zu_scn3d_free(anim);
    zu_tworld3d *world = zu_world3d_new("fresh");
    ASSERT_EQ(zu_world3d_save(world, "fresh.wld", nullptr), 0);
    zu_world3d_free(world);
    // The name "x" differs from the key's, so finding the picture as "sign" later shows that the
    // key gives the name. The width of 16 identifies the file's picture.
    zu_tbitmap *file = zu_bitmap_create("x", 16, 4, 16);
    zu_bitmap_savevko(file, "sign.vko");
    zu_bitmap_free(file);
    // A world key starts with the level it is for: "keep,fresh.wld" is taken and "other,none.wld"
    // passed over. "sign" is not in the level yet, but its flag "all" brings it in, while "logo"
    // is for another level. The files of the skipped entries do not exist, so touching one would
    // stop the import.
    ptr_tbaseed.projectfield = fieldof({{"world", "other,none.wld"},
                                        {"world", "keep,fresh.wld"},
                                        {"model", "hero"},
                                        {"skin", "hero.scn"},
                                        {"anim", "walk.scn,walk,move,1,"},
                                        {"model", "absent"},
                                        {"skin", "absent.scn"},
                                        {"bitmap", "sign,sign.vko,all"},
                                        {"bitmap", "logo,logo.vko,elsewhere"}});
    // Both answers are queued first, because the call does not return until the list is closed. An
    // empty queue afterwards proves the list was shown twice.
    zu_winbox_pushanswer("0"); // All assets
    zu_winbox_pushanswer("");  // then the list is closed
    zu_baseed_projectimportasset("");
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    EXPECT_STREQ(zu_world3d_getname(zu_base_getworld3d(b)), "fresh");
    EXPECT_EQ(zu_base_getnbmodel(b), 1) << "a model the level lacks is not made";
    zu_tskin *s = zu_model_getskin(zu_base_getnamedmodel(b, "hero"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(zu_skin_getnbanim(s), 1);
    EXPECT_EQ(zu_skin_getanimblendanim(s, 0), -1) << "an empty blend name names no animation";
    ASSERT_EQ(zu_base_getnbbitmap(b), 1);
    EXPECT_EQ(zu_bitmap_getsizex(zu_base_getnamedbitmap(b, "sign")), 16);
}

TEST_F(BaseedKeysTest, ImportByNameReplacesThePicture)
{
    zu_tbase *b = levelwithworld("keep");
    ptr_tbaseed.base = b;
    zu_tbitmap *file = zu_bitmap_create("x", 16, 4, 16);
    zu_bitmap_savevko(file, "sign.vko");
    zu_bitmap_free(file);
    // The flag names another level, so nothing forces this picture in. Asking for it by name
    // imports it all the same.
    ptr_tbaseed.projectfield = fieldof({{"bitmap", "sign,sign.vko,elsewhere"}});
    zu_baseed_projectimportasset("Bitmap:sign");
    ASSERT_EQ(zu_base_getnbbitmap(b), 1);
    zu_tbitmap *picture = zu_base_getnamedbitmap(b, "sign");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(zu_bitmap_getsizex(picture), 16);
}

// Each import stops at its error with a red line; what came before stays.
TEST_F(BaseedKeysTest, FieldAndFileErrorsStopTheImport)
{
    struct tcase {
        tkeys keys;
        const char *entry;
        const char *message;
    };
    // Field errors come from the keys alone: an "anim" with no "skin" before it, a "model" with no
    // "skin", a "world" with no file. The other three are well formed but name a file that does
    // not exist.
    const tcase cases[] = {
        {{{"model", "hero"}, {"anim", "walk.scn,walk,move,0,"}}, "Model:hero", "Field error found."},
        {{{"model", "hero"}}, "Model:hero", "Field error found."},
        {{{"model", "hero"}, {"skin", "missing.scn"}}, "Model:hero", "Error, file not found:"},
        {{{"world", "keep"}}, "World:keep", "Field error found."},
        {{{"world", "keep,missing.wld"}}, "World:keep", "Error, file not found:"},
        {{{"bitmap", "sign,missing.tga,all"}}, "Bitmap:sign", "Error, file not found:"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.entry);
        // The entry's own text is the marker that printedafter looks for below.
        zu_winbox_printconsol(c.entry);
        zu_tbase *b = levelwithworld("keep");
        ptr_tbaseed.base = b;
        ptr_tbaseed.projectfield = fieldof(c.keys);
        zu_baseed_projectimportasset(c.entry);
        EXPECT_TRUE(printedafter(c.entry, c.message));
        // The case owns its field and base. The editor's pointers are cleared along with them, so
        // that nothing later reaches freed memory through ptr_tbaseed.
        zu_field_free(ptr_tbaseed.projectfield);
        ptr_tbaseed.projectfield = nullptr;
        zu_base_free(b);
        ptr_tbaseed.base = nullptr;
    }
}
