// The level file: a level built by code, every list filled, saves and
// loads with its lists in order and saves again to the same bytes; old
// layouts written by an independent writer (tests/fixtures/levels/
// oldbases.py) read with their conversions; damaged inline models and
// files without a level leave nothing behind; what a file hands over
// (counts, model indices, bundle sizes, the program) is checked.
#include "zu_test.h"
#include "zu_testchunk.h"
#include "zu_testlevel.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_eventbox.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_light.h"
#include "zu_lowmem.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_model.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_str.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using zu_testchunk::bytes;
using zu_testchunk::cat;
using zu_testchunk::chunk;
using zu_testchunk::value;

const std::string FIXTURES = ZU_TEST_SOURCE_DIR "/tests/fixtures/levels/";

bytes readfile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool hastag(const bytes &b, const char *tag)
{
    for (size_t i = 0; i + 4 <= b.size(); i++)
        if (memcmp(b.data() + i, tag, 4) == 0) return true;
    return false;
}

bool printed(const std::string &text, int lines = 40)
{
    for (const std::string &l : zu_test_consollines(lines))
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// A packed string of literal tokens, as any packer may write it.
bytes packed(const std::string &text)
{
    bytes raw(text.begin(), text.end());
    raw.push_back(0);
    bytes out;
    for (size_t i = 0; i < raw.size(); i += 128) {
        size_t n = raw.size() - i < 128 ? raw.size() - i : 128;
        out.push_back((uint8_t)(n - 1));
        out.insert(out.end(), raw.begin() + (long)i, raw.begin() + (long)(i + n));
    }
    bytes b = {(uint8_t)raw.size(), (uint8_t)(raw.size() >> 8), (uint8_t)out.size(), (uint8_t)(out.size() >> 8)};
    b.insert(b.end(), out.begin(), out.end());
    return b;
}

bytes floats(std::initializer_list<float> v)
{
    bytes b;
    for (float f : v) {
        uint32_t u;
        memcpy(&u, &f, 4);
        zu_testchunk::put32(b, (int32_t)u);
    }
    return b;
}

bytes ints(std::initializer_list<int32_t> v)
{
    bytes b;
    for (int32_t i : v)
        zu_testchunk::put32(b, i);
    return b;
}

// A world file without sectors around the children of a BASE chunk.
bytes levelfile(const bytes &basechildren)
{
    return chunk("WRLD",
                 cat({value("VERS", 6000), chunk("NAME", bytes(512, 0)), chunk("USER", chunk("BASE", basechildren))}));
}

bytes actorentry(const char *name, int model)
{
    return cat({chunk("NAME", packed(name)), chunk("CLAS", packed("npc")), value("MDEL", model),
                chunk("POS_", floats({1, 2, 3})), chunk("ANG_", ints({4, 5, 6})), chunk("FIEL", {})});
}

// A skin scene of one object with faces, so the level's check keeps it,
// holding the picture (if any) as a material of that compression.
zu_tscn3d *facedskin(zu_tbitmap *picture, int destructivecrunch = 1)
{
    zu_tscn3d *scene = zu_testlevel::keyscene("body", 1);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, 0);
    for (int i = 2; i < zu_obj3d_getnbpoint(o); i++)
        zu_obj3d_insertface(o, 0, i - 1, i);
    if (picture != nullptr) zu_scn3d_insertmaterial3d(scene, picture, destructivecrunch);
    return scene;
}

class BaseFileTest : public ZuFolderTest {
  protected:
    std::vector<zu_tbase *> bases;
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        zu_mem_nofreelist(); // every block its own, so that counts show leaks
    }
    void TearDown() override
    {
        for (zu_tbase *b : bases)
            zu_base_free(b);
        ZuFolderTest::TearDown();
    }
    zu_tbase *keep(zu_tbase *b)
    {
        if (b != nullptr) bases.push_back(b);
        return b;
    }
    // Loads `from`, saves it as `to` and expects the same bytes back.
    void expectresaved(const char *from, const char *to)
    {
        zu_tbase *loaded = keep(zu_base_load(from));
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(zu_base_save(loaded, to), 0);
        EXPECT_EQ(readfile(to), readfile(from));
    }
    zu_tbase *loadbytes(const bytes &b)
    {
        zu_filememory_directinstall("level.bse", b.data(), (int)b.size());
        zu_tbase *base = keep(zu_base_load("level.bse"));
        zu_filememory_uninstall("level.bse");
        return base;
    }
};

zu_tfield *field(const char *key, const char *value)
{
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, key, value, "");
    return f;
}

std::string firstkey(zu_tfield *f)
{
    if (f == nullptr || f->nbkey < 1) return "";
    return std::string(f->key.get()[0].name) + "=" + f->key.get()[0].value;
}

// Every list filled, with what distinguishes its entries.
zu_tbase *buildlevel()
{
    zu_tbase *base = zu_base_new();
    zu_base_setname(base, "fortress");
    zu_world3d_setname(zu_base_getworld3d(base), "fortress world");
    zu_base_setfield(base, field("music", "drums"));
    const char *models[] = {"knight", "archer", "rat"};
    for (const char *m : models)
        zu_base_insertmodel(base, m);
    zu_tmodel *knight = zu_testlevel::animate(base, 0, {2, 3});
    zu_model_insertgroupanim(knight, "walk", 1);
    zu_model_setcolcylinder(knight, 80.0f, 20.0f);
    zu_model_setfield(zu_base_getindexedmodel(base, 2), field("squeak", "yes"));
    for (int i = 0; i < 4; i++) {
        std::string name = "actor" + std::to_string(i);
        zu_base_insertactor(base, name.c_str(), 2 - i % 3, (float)i, (float)(2 * i), -1.5f, i, 100 * i, 8191);
        zu_tactor *a = zu_base_getindexedactor(base, i);
        zu_str_copy(a->classname, ("class" + std::to_string(i)).c_str());
        if (i == 1) zu_p32set(a->field, field("hp", "40"));
    }
    for (int i = 0; i < 3; i++) {
        zu_base_insertlight(base, ("light" + std::to_string(i)).c_str());
        zu_tlight *l = zu_base_getindexedlight(base, i);
        l->flags = 0x11 * i;
        zu_light_setfirstpos(l, 1.0f * (float)i, -2.0f, 3.5f);
        zu_light_setradius(l, 300.0f + (float)i);
        l->color[0] = 10 * i;
        if (i == 2) zu_light_setfield(l, field("flicker", "0.5"));
    }
    zu_base_insertshadow(base, "hall", "pillar");
    zu_base_insertshadow(base, "yard", "");
    zu_base_setshadowmaterialname(base, 0, "shade");
    zu_base_setshadowrender(base, 1, 7);
    zu_base_setshadowpos(base, 1, 1, 2, 3);
    zu_base_setshadowang(base, 1, 10, 20, 30);
    zu_base_setshadowcolor(base, 0, 200, 1, 2, 3);
    zu_base_setshadowdistancelod1(base, 1, 111.0f);
    zu_base_setshadowdistancelod2(base, 1, 222.0f);
    // A plain bundle and one kept packed.
    for (int i = 0; i < 2; i++) {
        int b = zu_base_insertbundle(base, i == 0 ? "plain" : "packed");
        zu_base_setbundletype(base, b, i == 0 ? "text" : "table");
        const int n = 3000;
        auto *data = static_cast<uint8_t *>(zu_mem_alloc(n));
        for (int k = 0; k < n; k++)
            data[k] = (uint8_t)(k / 9 % 7 + i);
        zu_base_setbundledata(base, b, data, n);
    }
    zu_base_crunchbundle(base, 1, 3);
    zu_base_insertbitmap(base, zu_bitmap_create("sky", 8, 4, 16));
    zu_base_insertbitmap(base, zu_bitmap_create("ground", 4, 8, 16));
    const char *paths[] = {"patrol", "river"};
    for (int i = 0; i < 2; i++) {
        zu_tpath *p = zu_path_new();
        zu_path_setname(p, paths[i]);
        for (int k = 0; k < 3 + i; k++)
            zu_path_insertkey(p, k);
        zu_path_setanimationspeed(p, 100 + i);
        zu_base_insertpath(base, p);
    }
    for (int i = 0; i < 2; i++) {
        zu_tpathfind *g = zu_pathfind_new();
        zu_pathfind_setname(g, i == 0 ? "ground graph" : "air graph");
        for (int n = 0; n < 4; n++) {
            zu_pathfind_insertnode(g);
            zu_pathfind_setnodepos(g, n, 100.0f * (float)n, 0, (float)i);
            if (n > 0) {
                zu_pathfind_linknode(g, n, n - 1, 20);
                zu_pathfind_linknode(g, n - 1, n, 20);
            }
        }
        if (i == 0) zu_pathfind_buildway(g);
        zu_base_insertpathfind(base, g);
    }
    const char *boxes[] = {"door", "trap", "exit"};
    for (int i = 0; i < 3; i++) {
        zu_teventbox *e = zu_eventbox_new();
        zu_eventbox_setname(e, boxes[i]);
        zu_eventbox_setpos(e, (float)i, 0, 0);
        zu_base_inserteventbox(base, e);
    }
    return base;
}

std::vector<std::string> names(zu_tbase *b)
{
    std::vector<std::string> out;
    for (int i = 0; i < zu_base_getnbmodel(b); i++)
        out.push_back("model " + std::string(zu_base_getindexedmodel(b, i)->name));
    for (int i = 0; i < zu_base_getnbactor(b); i++) {
        zu_tactor *a = zu_base_getindexedactor(b, i);
        out.push_back("actor " + std::string(a->name) + " " + a->classname + " " + std::to_string(a->modelindex) + " " +
                      std::to_string(a->firstpos[1]) + " " + std::to_string(a->firstang[2]) + " " +
                      firstkey(a->field.get()));
    }
    for (int i = 0; i < zu_base_getnblight(b); i++) {
        zu_tlight *l = zu_base_getindexedlight(b, i);
        out.push_back("light " + std::string(l->name) + " " + std::to_string(l->flags) + " " +
                      std::to_string(l->radius) + " " + std::to_string(l->color[0]) + " " + firstkey(l->field.get()));
    }
    for (int i = 0; i < zu_base_getnbshadow(b); i++) {
        tshadow &s = b->shadow[i];
        out.push_back("shadow " + std::string(s.sectorname) + "/" + s.objectname + "/" + s.materialname + " " +
                      std::to_string(s.render) + " " + std::to_string(s.distancelod2));
    }
    for (int i = 0; i < zu_base_getnbbundle(b); i++)
        out.push_back("bundle " + std::string(zu_base_getbundlename(b, i)) + ":" + zu_base_getbundletype(b, i) + " " +
                      std::to_string(zu_base_getbundlesize(b, i)) + " method " +
                      std::to_string(zu_base_getbundlecrunch(b, i)));
    for (int i = 0; i < zu_base_getnbbitmap(b); i++)
        out.push_back("bitmap " + std::string(zu_base_getindexedbitmap(b, i)->name));
    for (int i = 0; i < zu_base_getnbpath(b); i++) {
        zu_tpath *p = zu_base_getindexedpath(b, i);
        out.push_back("path " + std::string(zu_path_getname(p)) + " " + std::to_string(zu_path_getnbkey(p)) + " " +
                      std::to_string(zu_path_getanimationspeed(p)));
    }
    for (int i = 0; i < zu_base_getnbpathfind(b); i++) {
        zu_tpathfind *g = zu_base_getindexedpathfind(b, i);
        out.push_back("graph " + std::string(zu_pathfind_getname(g)) + " " + std::to_string(zu_pathfind_getnbnode(g)) +
                      " way " + std::to_string(zu_pathfind_getwaypresent(g)));
    }
    for (int i = 0; i < zu_base_getnbeventbox(b); i++)
        out.push_back("eventbox " + std::string(zu_eventbox_getname(zu_base_getindexedeventbox(b, i))));
    return out;
}

} // namespace

// Round trips ---------------------------------------------------------------------------------

TEST_F(BaseFileTest, LevelBuiltByCodeComesBackInOrderAndSavesToTheSameBytes)
{
    zu_tbase *made = keep(buildlevel());
    std::vector<std::string> expected = names(made);
    ASSERT_EQ(zu_base_save(made, "level.bse"), 0);
    bytes first = readfile("level.bse");
    EXPECT_FALSE(hastag(first, "WEXX")) << "a level without a program writes no WEXX";

    zu_tbase *loaded = keep(zu_base_load("level.bse"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(zu_base_getname(loaded), "fortress");
    EXPECT_EQ(firstkey(zu_base_getfield(loaded)), "music=drums");
    EXPECT_EQ(names(loaded), expected);
    EXPECT_EQ(zu_world3d_getuserptr(zu_base_getworld3d(loaded)), loaded);
    int size = -1;
    uint8_t *program = nullptr;
    zu_base_getwxz(loaded, &size, &program);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(program, nullptr);

    // Actors point at the models of their indices; the skin and groups came back.
    for (int i = 0; i < zu_base_getnbactor(loaded); i++) {
        zu_tactor *a = zu_base_getindexedactor(loaded, i);
        EXPECT_EQ(a->model.get(), zu_base_getindexedmodel(loaded, a->modelindex));
    }
    zu_tmodel *knight = zu_base_getindexedmodel(loaded, 0);
    ASSERT_NE(zu_model_getskin(knight), nullptr);
    EXPECT_EQ(zu_model_getnamedgroupanim(knight, "walk"), 0);
    float h = 0, r = 0;
    zu_model_getcolcylinder(knight, &h, &r);
    EXPECT_EQ(h, 80.0f);
    EXPECT_EQ(r, 20.0f);

    ASSERT_EQ(zu_base_save(loaded, "level2.bse"), 0);
    EXPECT_EQ(readfile("level2.bse"), first);

    // The packed bundle stayed packed, and unpacks to the bytes it had.
    EXPECT_EQ(zu_base_getbundlecrunch(loaded, 1), 3);
    EXPECT_EQ(loaded->bundle ? static_cast<tbundle *>(zu_xarray_getcell(loaded->bundle.get(), 1, 0))->packedsize : -1,
              static_cast<tbundle *>(zu_xarray_getcell(made->bundle.get(), 1, 0))->packedsize);
    uint8_t *plain = zu_base_getbundlepointer(loaded, 1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain[9 * 3], (uint8_t)(3 + 1));
    // The graph's next hops came back with it.
    zu_tpathfind *graph = zu_base_getindexedpathfind(loaded, 0);
    int next = -1;
    float radius = 0, length = 0;
    ASSERT_EQ(zu_pathfind_getnodeway(graph, 0, 3, &next, &radius, &length), 0);
    EXPECT_EQ(next, 1);
    // Shadow entries read from a file have no precision.
    EXPECT_EQ(loaded->shadow[0].precision, 0.0f);
}

TEST_F(BaseFileTest, ProgramBytesComeBack)
{
    zu_tbase *made = keep(zu_base_new());
    zu_world3d_setname(zu_base_getworld3d(made), "w");
    const char text[] = "compiled program bytes";
    auto *bytesin = static_cast<uint8_t *>(zu_mem_alloc((int)sizeof text));
    memcpy(bytesin, text, sizeof text);
    zu_base_setwxz(made, (int)sizeof text, bytesin);
    ASSERT_EQ(zu_base_save(made, "level.bse"), 0);
    zu_tbase *loaded = keep(zu_base_load("level.bse"));
    ASSERT_NE(loaded, nullptr);
    int size = 0;
    uint8_t *program = nullptr;
    zu_base_getwxz(loaded, &size, &program);
    ASSERT_EQ(size, (int)sizeof text);
    EXPECT_EQ(memcmp(program, text, sizeof text), 0);
}

// Saving runs the check first: actors of models that are gone are not written.
TEST_F(BaseFileTest, SaveChecksTheLevelFirst)
{
    zu_tbase *made = keep(zu_base_new());
    zu_base_insertmodel(made, "");
    zu_base_insertactor(made, "", 0, 0, 0, 0, 0, 0, 0);
    zu_base_insertactor(made, "orphan", 0, 0, 0, 0, 0, 0, 0);
    zu_base_getindexedactor(made, 1)->modelindex = 5;
    ASSERT_EQ(zu_base_save(made, "level.bse"), 0);
    zu_tbase *loaded = keep(zu_base_load("level.bse"));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(zu_base_getnbactor(loaded), 1);
    EXPECT_STREQ(zu_base_getindexedactor(loaded, 0)->name, "Null_actor");
    EXPECT_STREQ(zu_base_getindexedmodel(loaded, 0)->name, "Null_model");
}

// The scene check gives a scene without materials the default picture,
// "Nullpicture", at saving time, and the material check may crunch a
// picture that sector and skin share. A level whose sector and skin
// disagree on that name (one has none yet, the other holds its own
// colours), or whose skin keeps the shared picture uncompressed, must still
// save, load and save to the same bytes.
TEST_F(BaseFileTest, DefaultPictureOfTheSavingCheckRoundTripsToTheSameBytes)
{
    // A picture under the default name whose colours are not the default's.
    auto ownnull = [] {
        zu_tbitmap *b = zu_bitmap_create("Nullpicture", 8, 8, 8);
        for (int k = 0; k < 256; k++)
            b->palette->entries[k] = {(uint8_t)k, 200, 10, 20};
        return b;
    };
    struct tcase {
        const char *what;
        bool bare_sector;  // the sector scene has no material
        bool skin_picture; // the skin scene holds its own "Nullpicture"
        bool uncompressed; // the skin's material asks for no compression
    } cases[] = {
        {"sector without material, skin with its own Nullpicture", true, true, false},
        {"sector with its own Nullpicture, skin without material", false, false, false},
        {"both hold the picture, the skin keeps it uncompressed", false, true, true},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        zu_tbase *made = keep(zu_base_new());
        if (c.bare_sector) {
            zu_tworld3d *world = zu_world3d_new("bare");
            zu_tscn3d *sector = zu_scn3d_new();
            zu_scn3d_setname(sector, "room");
            zu_world3d_cubefaces(sector, zu_scn3d_insertobj3d(sector, "room", 0, 0, 0), 500.0f);
            zu_world3d_insertsector(world, sector);
            ASSERT_EQ(zu_scn3d_getnbmaterial3d(sector), 0);
            zu_base_insertworld3d(made, world);
        } else {
            zu_tmaterial3d *m = zu_world3d_getnamedmaterial3d(zu_base_getworld3d(made), "Nullpicture");
            ASSERT_NE(m, nullptr);
            zu_tbitmap *own = ownnull();
            memcpy(m->bitmap->palette->entries, own->palette->entries, sizeof own->palette->entries);
            zu_bitmap_free(own);
        }
        zu_base_insertmodel(made, "ghost");
        zu_tscn3d *skin = facedskin(c.skin_picture ? ownnull() : nullptr);
        if (c.uncompressed) zu_scn3d_getindexedmaterial3d(skin, 0)->flags |= ZU_MATERIAL3D_NOCOMPRESSION;
        zu_model_insertskin(made, zu_base_getindexedmodel(made, 0), skin);
        ASSERT_EQ(zu_base_save(made, "level.bse"), 0);
        expectresaved("level.bse", "level2.bse");
    }
}

// Old layouts ---------------------------------------------------------------------------------

TEST_F(BaseFileTest, OldLayoutsReadWithTheirConversions)
{
    struct tcase {
        const char *file;
        const char *name;
        std::vector<std::string> lists;
        const char *line; // a console line the load must print, or ""
    };
    const tcase cases[] = {
        // No VERS: version 256, every old form; the inline model's flag 2
        // goes, flag 1 gives the dynamic light; KINF renames its
        // first key; the ITEM joins the actors; old light flags move up.
        {"base_novers.bse",
         "ancient",
         {"model walker", "actor guard sentry 0 2.000000 30 baseed_field=patrol", "actor key pickup 0 8.000000 0 ",
          "light lamp 17 640.000000 200 ", "shadow hall/pillar/shade 2 450.000000", "bitmap oldsky"},
         "zu_base_loadchunck() warning: obsolete version found, resave file!"},
        {"base_v4612.bse", "lights", {"light a 17 640.000000 200 ", "light b 57 640.000000 200 "}, ""},
        {"base_v4613.bse", "lights", {"light a 11 640.000000 200 ", "light b 29 640.000000 200 "}, ""},
        {"base_v5974.bse", "inline", {"model crawler", "actor bug insect 0 0.000000 0 "}, ""},
        {"base_v2000.bse", "groups", {"model old"}, ""},
        // ZLIM gives both distances up to 6226, DLOD from 6227 on; no
        // models, so the actor goes, as the check drops it.
        {"base_v6000.bse", "zlim", {"shadow hall/statue/dark 5 450.000000"}, "[MDEL] not found!"},
        {"base_v6227.bse", "zlim", {"shadow hall/statue/dark 5 200.000000"}, "[MDEL] not found!"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.file);
        zu_tbase *b = keep(zu_base_load((FIXTURES + c.file).c_str()));
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(zu_base_getname(b), c.name);
        EXPECT_EQ(names(b), c.lists);
        if (c.line[0] != 0) {
            EXPECT_TRUE(printed(c.line)) << c.line;
        }
    }
}

TEST_F(BaseFileTest, OldInlineModelsConvertFlagsCylinderAndGroups)
{
    struct tcase {
        const char *file;
        int flags, light;
        float radius, height;
        std::vector<std::string> groups;
    };
    const tcase cases[] = {
        // 0x100|2|1 up to 5632: 2 goes, light from 1, shifted: 0x80.
        {"base_novers.bse", 0x80, 1, 30.0f, 90.0f, {}},
        // 4|2|8 after 5632: 2 -> 4, no light, shifted: 0x6.
        {"base_v5974.bse", 0x6, 0, 12.0f, 48.0f, {"idle", "rest"}},
        {"base_v2000.bse", 0, 0, 0.0f, 0.0f, {"stand"}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.file);
        zu_tbase *b = keep(zu_base_load((FIXTURES + c.file).c_str()));
        ASSERT_NE(b, nullptr);
        zu_tmodel *m = zu_base_getindexedmodel(b, 0);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->flags, c.flags);
        EXPECT_EQ(m->dynamiclighttype, c.light);
        EXPECT_EQ(m->colradius, c.radius);
        EXPECT_EQ(m->colheight, c.height);
        std::vector<std::string> groups;
        for (int i = 0; i < zu_model_getnbgroupanim(m); i++)
            groups.emplace_back(zu_model_getgroupanimname(m, i));
        EXPECT_EQ(groups, c.groups);
    }
}

// The flag word of an inline model on each side of the two conversions:
// 8 moves to 4 up to 5632, 2 moves to 4 after it, 2 goes, 1 is the
// dynamic light, then the word shifts right by one.
TEST_F(BaseFileTest, InlineModelFlagsConvertByVersion)
{
    struct tcase {
        int version, stored, flags, light;
    };
    const tcase cases[] = {
        {4612, 0x0b, 0x02, 1},  {4612, 0x106, 0x82, 0}, {5632, 0x08, 0x02, 0}, {5633, 0x08, 0x04, 0},
        {5700, 0x106, 0x82, 0}, {5700, 0x03, 0x02, 1},  {5974, 0x02, 0x02, 0}, {5974, 0x0d, 0x06, 1},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.stored);
        bytes model = cat({chunk("NAME", bytes(512, 'm')), value("FLAG", c.stored), chunk("GANI", ints({0}))});
        model[8 + 511] = 0;
        zu_tbase *b = loadbytes(levelfile(
            cat({value("VERS", c.version), chunk("NAME", bytes(512, 0)), chunk("MDEL", cat({ints({1}), model}))})));
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(zu_base_getnbmodel(b), 1);
        zu_tmodel *m = zu_base_getindexedmodel(b, 0);
        EXPECT_EQ(m->flags, c.flags);
        EXPECT_EQ(m->dynamiclighttype, c.light);
    }
}

TEST_F(BaseFileTest, OldLevelSavesInTheNewLayoutAndReadsAlike)
{
    zu_tbase *old = keep(zu_base_load((FIXTURES + "base_novers.bse").c_str()));
    ASSERT_NE(old, nullptr);
    std::vector<std::string> before = names(old);
    ASSERT_EQ(zu_base_save(old, "level.bse"), 0);
    zu_tbase *again = keep(zu_base_load("level.bse"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(names(again), before);
    int size = 0;
    uint8_t *program = nullptr;
    zu_base_getwxz(again, &size, &program);
    ASSERT_EQ(size, 5);
    EXPECT_EQ(memcmp(program, "wexxx", 5), 0);
}

// Files that hold no level, or whose old models stop the load, leave
// nothing behind: no base, no world, no block.
TEST_F(BaseFileTest, FilesWithoutAReadableLevelLeaveNothing)
{
    struct tcase {
        const char *file;
        const char *line;
    };
    const tcase cases[] = {
        {"base_nomodelname.bse", "zu_base_loadchunk() error: [NAME] not found in [MDEL]!"},
        {"base_nogani.bse", "zu_base_loadchunk() error: [GANI] not found in [MDEL]!"},
        {"base_nouser.bse", ""},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.file);
        int blocks = zu_lowmem_getnbusedblock();
        EXPECT_EQ(zu_base_load((FIXTURES + c.file).c_str()), nullptr);
        EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
        if (c.line[0] != 0) {
            EXPECT_TRUE(printed(c.line));
        }
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
    }
    // A USER chunk that holds no BASE.
    int blocks = zu_lowmem_getnbusedblock();
    EXPECT_EQ(loadbytes(chunk(
                  "WRLD", cat({value("VERS", 6000), chunk("NAME", bytes(512, 0)), chunk("USER", value("JUNK", 1))}))),
              nullptr);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
    EXPECT_TRUE(printed("zu_base_loadchunck() error: [BASE] not found!"));
}

// What files hand over --------------------------------------------------------------------------

// Counts of lists that carry no class skip their list with a warning;
// those of the models and actors refuse the level (below).
TEST_F(BaseFileTest, CountsThatTheirListsCannotHoldAreRefused)
{
    const bytes head = cat({value("VERS", 6481), chunk("NAME", packed("counts"))});
    struct tcase {
        const char *what;
        bytes list;
        int actors, lights, bundles;
    };
    const tcase cases[] = {
        {"light count past the bytes", chunk("LIGH", ints({0x7fffffff})), 0, 0, 0},
        {"list without a count", chunk("LIGH", {}), 0, 0, 0},
        {"bundle count past the bytes", chunk("BUND", ints({3})), 0, 0, 0},
        {"count that fits", chunk("LIGH", cat({ints({1}), chunk("NAME", packed("l"))})), 0, 1, 0},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        bytes model = chunk("MDEL", ints({0}));
        zu_tbase *b = loadbytes(levelfile(cat({head, model, c.list})));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(zu_base_getnbactor(b), c.actors);
        EXPECT_EQ(zu_base_getnblight(b), c.lights);
        EXPECT_EQ(zu_base_getnbbundle(b), c.bundles);
    }
}

TEST_F(BaseFileTest, ActorsOfModelsThatAreNotThereAreDropped)
{
    zu_tbase *made = keep(zu_base_new());
    zu_base_insertmodel(made, "one");
    bytes model = zu_testchunk::written([&](int h) { zu_model_savechunck(zu_base_getindexedmodel(made, 0), h); });
    bytes list = chunk("ACTR", cat({ints({4}), actorentry("good", 0), actorentry("high", 1), actorentry("low", -1),
                                    actorentry("last", 0)}));
    zu_tbase *b = loadbytes(levelfile(
        cat({value("VERS", 6481), chunk("NAME", packed("x")), chunk("MDEL", cat({ints({1}), model})), list})));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(zu_base_getnbactor(b), 2);
    EXPECT_STREQ(zu_base_getindexedactor(b, 0)->name, "good");
    EXPECT_STREQ(zu_base_getindexedactor(b, 1)->name, "last");
    EXPECT_EQ(zu_base_getindexedactor(b, 1)->model.get(), zu_base_getindexedmodel(b, 0));
}

// A model its reader refuses refuses the level: its actors and their
// classes would be lost without a word.
TEST_F(BaseFileTest, RefusedModelRefusesTheLevel)
{
    zu_tbase *made = keep(zu_base_new());
    zu_base_insertmodel(made, "first");
    zu_base_insertmodel(made, "third");
    bytes first = zu_testchunk::written([&](int h) { zu_model_savechunck(zu_base_getindexedmodel(made, 0), h); });
    bytes third = zu_testchunk::written([&](int h) { zu_model_savechunck(zu_base_getindexedmodel(made, 1), h); });
    bytes broken = chunk("MDEL", cat({value("VERS", 6481), chunk("NAME", packed("second"))})); // no GANI
    bytes list = chunk("ACTR", cat({ints({3}), actorentry("a", 0), actorentry("b", 1), actorentry("c", 2)}));
    int blocks = zu_lowmem_getnbusedblock();
    zu_tbase *b = loadbytes(levelfile(cat({value("VERS", 6481), chunk("NAME", packed("x")),
                                           chunk("MDEL", cat({ints({3}), first, broken, third})), list})));
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
    EXPECT_TRUE(printed("zu_base_loadchunk() error: [GANI] not found in [MDEL]!"));
}

TEST_F(BaseFileTest, BundlesWhoseDataDoesNotMatchTheirSizesHaveNone)
{
    auto bundle = [](int size, int method, int packedsize, int stored) {
        return cat({chunk("NAME", cat({packed("b"), packed("t")})), value("SIZE", size),
                    chunk("CRUN", ints({method, packedsize})), chunk("DATA", bytes((size_t)stored, 7))});
    };
    struct tcase {
        const char *what;
        bytes entry;
        int size;
    };
    const tcase cases[] = {
        {"plain, whole", bundle(10, 0, 0, 10), 10},
        {"plain, short data", bundle(10, 0, 0, 4), 0},
        {"plain, negative size", bundle(-5, 0, 0, 0), 0},
        {"packed, short data", bundle(100, 3, 20, 19), 0},
        {"packed, negative packed size", bundle(100, 3, -1, 0), 0},
        {"unknown method", bundle(10, 9, 10, 10), 0},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        zu_tbase *b = loadbytes(levelfile(
            cat({value("VERS", 6481), chunk("NAME", packed("x")), chunk("BUND", cat({ints({1}), c.entry}))})));
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(zu_base_getnbbundle(b), 1);
        EXPECT_STREQ(zu_base_getbundlename(b, 0), "b");
        EXPECT_EQ(zu_base_getbundlesize(b, 0), c.size);
        if (c.size > 0) {
            EXPECT_EQ(zu_base_getbundlepointer(b, 0)[c.size - 1], 7);
        }
    }
}

// No level plays without its program, nor without the classes its models
// and actors carry; a child whose size lies hides all after it. Each is
// refused with one line naming the file and the chunk, and leaves nothing.
TEST_F(BaseFileTest, LevelsThatCannotBeReadWholeAreRefusedWithTheirLine)
{
    const bytes head = cat({value("VERS", 6481), chunk("NAME", packed("x"))});
    bytes model = chunk("MDEL", ints({0}));
    bytes lying = chunk("ACTR", ints({0}));
    lying[4] = 0xE8, lying[5] = 0x03; // 1000 bytes
    bytes badclass = chunk("ACTR", cat({ints({1}), chunk("NAME", packed("a")), chunk("CLAS", ints({0x7fff7fff}))}));
    struct tcase {
        const char *what;
        bytes children;
        const char *reason;
    };
    const tcase cases[] = {
        {"program longer than its chunk", cat({head, chunk("WEXX", cat({ints({100}), bytes(10, 1)}))}),
         "[WEXX] program size 100 does not fit in its chunk"},
        {"negative program size", cat({head, chunk("WEXX", cat({ints({-3}), bytes(10, 1)}))}),
         "[WEXX] program size -3 does not fit in its chunk"},
        {"program without its size", cat({head, chunk("WEXX", bytes(2, 1))}), "[WEXX] holds no program size"},
        {"a size past its parent", cat({head, lying, chunk("WEXX", cat({ints({1}), bytes(1, 1)}))}),
         "[ACTR] size does not fit in [BASE]"},
        {"a size past its list", cat({head, chunk("LIGH", cat({ints({1}), bytes{'N', 'A', 'M', 'E', 99, 0, 0, 0}}))}),
         "[NAME] size does not fit in [LIGH]"},
        {"negative actor count", cat({head, model, chunk("ACTR", ints({-1}))}),
         "[ACTR] count does not fit in its list"},
        {"actor count past the bytes", cat({head, model, chunk("ACTR", cat({ints({1000000}), actorentry("a", 0)}))}),
         "[ACTR] count does not fit in its list"},
        {"model count past the bytes", cat({head, chunk("MDEL", ints({1000}))}),
         "[MDEL] count does not fit in its list"},
        {"a class name that cannot be read", cat({head, model, badclass}),
         "[CLAS] of actor 0 cannot be read in [ACTR]"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        int blocks = zu_lowmem_getnbusedblock();
        testing::internal::CaptureStderr();
        EXPECT_EQ(loadbytes(levelfile(c.children)), nullptr);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
        std::string line = std::string("level.bse: the level cannot be read: ") + c.reason;
        EXPECT_NE(err.find(line), std::string::npos) << err;
        // The console ring wraps long lines: read them joined.
        std::string console;
        for (const std::string &l : zu_test_consollines(12))
            console += l;
        EXPECT_NE(console.find(line), std::string::npos) << console;
    }
    // A level without a program at all is a level still being made.
    zu_tbase *b = loadbytes(levelfile(head));
    ASSERT_NE(b, nullptr);
    int size = -1;
    uint8_t *program = nullptr;
    zu_base_getwxz(b, &size, &program);
    EXPECT_EQ(size, 0);
}

// An entry missing a child leaves it empty rather than taking the next
// entry's: two lights, the first without its field.
TEST_F(BaseFileTest, EntryWithoutAChildDoesNotTakeItsNeighbours)
{
    zu_tfield *f = field("colour", "red");
    bytes fieldchunk = zu_testchunk::written([&](int h) { zu_field_savechunck(f, h); });
    zu_field_free(f);
    bytes lights = chunk("LIGH", cat({ints({2}), chunk("NAME", packed("bare")), value("FLAG", 1),
                                      chunk("NAME", packed("dressed")), value("FLAG", 2), fieldchunk}));
    zu_tbase *b = loadbytes(levelfile(cat({value("VERS", 6481), chunk("NAME", packed("x")), lights})));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(zu_base_getnblight(b), 2);
    EXPECT_EQ(firstkey(zu_base_getindexedlight(b, 0)->field.get()), "");
    EXPECT_EQ(zu_base_getindexedlight(b, 1)->flags, 2);
    EXPECT_EQ(firstkey(zu_base_getindexedlight(b, 1)->field.get()), "colour=red");
}

// Two skins whose materials share a picture, one asking for no compression:
// whichever material's check settles the picture, the saved bytes must come
// back the same under every compression the options can ask for.
TEST_F(BaseFileTest, SkinsSharingAPictureRoundTripUnderEveryCompression)
{
    auto pic = [] {
        zu_tbitmap *b = zu_bitmap_create("shared", 8, 8, 32);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                zu_bitmap_putpixel(b, x, y, 255, x * 30, y * 7, 90);
        return b;
    };
    auto skinscene = [&](bool nocompress) { return facedskin(pic(), nocompress ? 0 : 1); };
    for (const char *option : {"", "rgb", "zutc", "paletted", "vq"})
        for (int firstnocompress = 0; firstnocompress < 2; firstnocompress++) {
            SCOPED_TRACE(std::string(option) + (firstnocompress ? " first uncompressed" : " first compressed"));
            zu_tfield *options = zu_field_new();
            zu_sys_setfield(options);
            zu_field_insertkey(options, "importer_texturecompression", option, "");
            zu_tbase *made = keep(zu_base_new());
            zu_base_insertmodel(made, "a");
            zu_base_insertmodel(made, "b");
            zu_model_insertskin(made, zu_base_getindexedmodel(made, 0), skinscene(firstnocompress));
            zu_model_insertskin(made, zu_base_getindexedmodel(made, 1), skinscene(!firstnocompress));
            ASSERT_EQ(zu_base_save(made, "level.bse"), 0);
            expectresaved("level.bse", "level2.bse");
            expectresaved("level2.bse", "level3.bse");
            zu_sys_setfield(nullptr);
            zu_field_free(options);
        }
}
