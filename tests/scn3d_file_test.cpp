// Scene files: chunks laid down byte by byte from the file layout's tables
// (today's and the older face, corner, key and point layouts) load to the
// records they describe; save, load, save gives the same bytes; exported
// animation files reload with their stub meshes; damaged chunks are refused
// cleanly and hostile hierarchies are dropped.
#include "zu_testchunk.h"
#include "zu_testscn3d.h"

#include "zu_crunch.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_scn3d.h"
#include "zu_sys.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace zu_testchunk;

namespace {

// The fixture writer: a scene chunk from the layout tables ------------------------------

void putfloat(bytes &b, float f)
{
    // The float's bit pattern is copied, not converted, so 1.5 goes out as the four bytes of its
    // float encoding rather than as the integer 1.
    int32_t v;
    memcpy(&v, &f, 4);
    put32(b, v);
}

// Low byte first, and whatever lies above 16 bits is dropped: 300 becomes 2C 01.
void put16(bytes &b, int v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

// The values follow one another with no count in front, so the reader has to know from the tag how
// many to expect.
bytes floats(const char *tag, std::initializer_list<float> values)
{
    bytes b;
    for (float f : values)
        putfloat(b, f);
    return chunk(tag, b);
}

// A packed string: unpacked length with the zero, packed length, LZ bytes.
bytes packed(const char *tag, const char *text)
{
    // The terminating zero is counted and packed too: "Base" has an unpacked length of 5.
    int l = (int)strlen(text) + 1;
    std::vector<uint8_t> out((size_t)zu_crunch_getsize(l));
    // p goes in as the unpacked length and comes back as the packed one, so the two lengths below
    // differ although p starts out equal to l.
    int p = l;
    zu_crunch_pack(reinterpret_cast<const uint8_t *>(text), nullptr, out.data(), 0, &p, zu_crunch_typelzss);
    bytes b;
    put16(b, l);
    put16(b, p);
    b.insert(b.end(), out.begin(), out.begin() + p);
    return chunk(tag, b);
}

// A name as the version stores it: packed after 6226, else a 512-byte field.
bytes name(int version, const char *text)
{
    if (version > 6226) return packed("NAME", text);
    // Zero filling supplies the terminator after the copied text, so the text must be shorter than
    // 512 characters.
    bytes b(512, 0);
    memcpy(b.data(), text, strlen(text));
    return chunk("NAME", b);
}

// A face free of any disk layout. The fields are plain ints and putface narrows and reorders them
// for each version, so values must fit the narrowest place they are stored in: nbchannel, effect
// and the modes become single bytes in the newest layout.
struct tfixtureface {
    int flags, nbpoint, nbchannel, effect, smooth;
    int mode[4];
    uint8_t color[4][4];
    int first;
    int material[4];
};

// Texture coordinates are kept as floats here and become floats, 16.16 fixed point or whole
// numbers in putcorner, depending on the version.
struct tfixturecorner {
    int point;
    uint8_t color[4];
    float u[4], v[4];
};

// One face in the record layout of the version.
void putface(bytes &b, int version, const tfixtureface &f)
{
    // Remembers where this record starts, since b may already hold earlier faces; the size checks
    // below measure this record alone.
    size_t at = b.size();
    if (version >= 6146) {
        // Byte offsets in this layout: flags 0, nbpoint 4, nbchannel 6, effect 7, smooth 8, modes
        // 10, colours 14, padding 30, first 32, materials 36, which ends at 52. The damage and
        // disk face tests below rely on these numbers.
        put32(b, f.flags);
        put16(b, f.nbpoint);
        b.push_back((uint8_t)f.nbchannel);
        b.push_back((uint8_t)f.effect);
        put16(b, f.smooth);
        for (int c = 0; c < 4; c++)
            b.push_back((uint8_t)f.mode[c]);
        for (int c = 0; c < 4; c++)
            b.insert(b.end(), f.color[c], f.color[c] + 4);
        put16(b, 0);
        put32(b, f.first);
        for (int c = 0; c < 4; c++)
            put32(b, f.material[c]);
        EXPECT_EQ(b.size() - at, 52u);
    } else if (version == 4096) {
        // Two channels only, hence 44 bytes. This branch has to come before the one for files up
        // to 4947, which would also accept 4096 and write four channels.
        put32(b, f.flags);
        put32(b, 0x5A5A5A5A); // not read
        put32(b, f.nbchannel);
        put32(b, f.mode[0]);
        put32(b, f.mode[1]);
        b.insert(b.end(), f.color[0], f.color[0] + 4);
        b.insert(b.end(), f.color[1], f.color[1] + 4);
        put32(b, f.nbpoint);
        put32(b, f.first);
        put32(b, f.material[0]);
        put32(b, f.material[1]);
        EXPECT_EQ(b.size() - at, 44u);
    } else if (version <= 4947) {
        // The same field order as 4096 but with four channels: each extra channel adds 4 bytes of
        // mode, 4 of colour and 4 of material, so 44 + 2 * 12 = 68.
        put32(b, f.flags);
        put32(b, 0x5A5A5A5A);
        put32(b, f.nbchannel);
        for (int c = 0; c < 4; c++)
            put32(b, f.mode[c]);
        for (int c = 0; c < 4; c++)
            b.insert(b.end(), f.color[c], f.color[c] + 4);
        put32(b, f.nbpoint);
        put32(b, f.first);
        for (int c = 0; c < 4; c++)
            put32(b, f.material[c]);
        EXPECT_EQ(b.size() - at, 68u);
    } else {
        // Here the channel count comes before the point count, the reverse of the newest layout. A
        // reader that mixed them up would see 2 points and 4 channels for the quad. Effect and
        // smooth have no place in this or the older records.
        put32(b, f.flags);
        put16(b, f.nbchannel);
        put16(b, f.nbpoint);
        for (int c = 0; c < 4; c++)
            b.push_back((uint8_t)f.mode[c]);
        for (int c = 0; c < 4; c++)
            b.insert(b.end(), f.color[c], f.color[c] + 4);
        put32(b, f.first);
        for (int c = 0; c < 4; c++)
            put32(b, f.material[c]);
        EXPECT_EQ(b.size() - at, 48u);
    }
}

// Record sizes are 44 bytes from 5977 on, 28 for 4096, 44 again up to 4947 and 28 for those in
// between. Equal sizes do not mean equal layouts, so the size alone cannot tell them apart.
void putcorner(bytes &b, int version, const tfixturecorner &c)
{
    put32(b, c.point);
    b.insert(b.end(), c.color, c.color + 4);
    if (version >= 5977) {
        b.insert(b.end(), c.color, c.color + 4); // the dynamic colour
        for (float u : c.u)
            putfloat(b, u);
        for (float v : c.v)
            putfloat(b, v);
    } else if (version == 4096) {
        // Filler with a recognisable pattern: if a reader took this word for a coordinate, the
        // expected values would not come out.
        put32(b, 0x5A5A5A5A);
        // Fixed point with 16 fraction bits: 4.5 is stored as 294912. The fixture's coordinates
        // are multiples of a quarter, so they survive the trip exactly and the tests can compare
        // for equality.
        put32(b, (int32_t)(c.u[0] * 65536)), put32(b, (int32_t)(c.u[1] * 65536));
        put32(b, (int32_t)(c.v[0] * 65536)), put32(b, (int32_t)(c.v[1] * 65536));
    } else if (version <= 4947) {
        put32(b, 0x5A5A5A5A);
        put32(b, (int32_t)(c.u[0] * 65536)), put32(b, (int32_t)(c.u[1] * 65536));
        // Channels 2 and 3 of u get a float filler, which also keeps v at its proper offset after
        // four u slots.
        putfloat(b, 77), putfloat(b, 77);
        put32(b, (int32_t)(c.v[0] * 65536)), put32(b, (int32_t)(c.v[1] * 65536));
        putfloat(b, 77), putfloat(b, 77);
    } else {
        put32(b, 0x5A5A5A5A);
        // The cast drops the fraction: 4.5 is stored as 4 and 0.5 as 0, which is why the older
        // layout test expects whole numbers for these versions.
        for (float u : c.u)
            put16(b, (int)u);
        for (float v : c.v)
            put16(b, (int)v);
    }
}

// Float triples: 16-byte records with a spare up to 4944.
void puttriples(bytes &b, int version, const std::vector<std::array<float, 3>> &p)
{
    for (const auto &q : p) {
        for (float f : q)
            putfloat(b, f);
        // The 99 is noise. A reader stepping 12 bytes instead of 16 would take it for the x of the
        // second point.
        if (version <= 4944) putfloat(b, 99);
    }
}

// Seven-float keys: 32 bytes with a spare after the position up to 6245.
void putkeys(bytes &b, int version, const std::vector<std::array<float, 7>> &keys)
{
    for (const auto &k : keys)
        for (int i = 0; i < 7; i++) {
            putfloat(b, k[(size_t)i]);
            // The spare sits at byte 12, between the position and the remaining four floats, not
            // at the end; skipping it in the wrong place would shift cells 3 to 6.
            if (i == 2 && version <= 6245) putfloat(b, 99);
        }
}

// One object, independent of the file version. Empty normals or keys, or zero frames, make modl
// leave out the matching chunks, so the defaults describe an object with nothing optional in it.
struct tfixtureobject {
    const char *name = "";
    int flags = 0, parent = -1;
    std::vector<int> children;
    std::vector<std::array<float, 3>> points, normals;
    std::vector<tfixtureface> faces;
    std::vector<tfixturecorner> corners;
    std::vector<std::array<float, 7>> keys;
    int frames = 0;
    // Laid out frame after frame, with one triple per point or normal in each frame, so the
    // expected length is frames times the number of points or normals.
    std::vector<std::array<float, 3>> morph, morphnormals;
};

// n is written as given and not derived from the block. MRPH needs this, since its count is frames
// while its block holds frames times points; a wrong n would produce a damaged chunk.
bytes counted(const char *tag, int n, const bytes &block)
{
    bytes b;
    put32(b, n);
    b.insert(b.end(), block.begin(), block.end());
    return chunk(tag, b);
}

bytes modl(int version, const tfixtureobject &o)
{
    // Files up to 4176 leave the children lists to the reader.
    std::vector<int> children = version <= 4176 ? std::vector<int>{} : o.children;
    // Parent, number of children, then their indices. A root has parent -1, and an object without
    // children still writes its zero count.
    bytes hier;
    put32(hier, o.parent);
    put32(hier, (int32_t)children.size());
    for (int c : children)
        put32(hier, c);
    bytes points, normals, faces, corners, keys, morph, morphnormals;
    puttriples(points, version, o.points);
    puttriples(normals, version, o.normals);
    for (const auto &f : o.faces)
        putface(faces, version, f);
    for (const auto &c : o.corners)
        putcorner(corners, version, c);
    putkeys(keys, version, o.keys);
    puttriples(morph, version, o.morph);
    puttriples(morphnormals, version, o.morphnormals);
    // PACK is 0 because the blocks that follow are written raw, without going through the packer.
    bytes b = cat({name(version, o.name), value("PACK", 0), value("FLAG", o.flags), chunk("HIER", hier),
                   value("COLL", 3), value("ZLIM", 500), floats("BARI", {1, 2, 3}), floats("CENT", {0.5f, 0.5f, 0})});
    // After 6230 the radius is followed by three sizes; before that the radius stands alone and
    // the sizes have to come from elsewhere when loading.
    b = cat({b, version > 6230 ? floats("SPHE", {2, 1, 1.5f, 1}) : floats("SPHE", {2}),
             counted("VERT", (int)o.points.size(), points)});
    if (!o.normals.empty()) b = cat({b, counted("NPTS", (int)o.normals.size(), normals)});
    b = cat({b, counted("FACE", (int)o.faces.size(), faces), counted("PFCS", (int)o.corners.size(), corners)});
    if (!o.keys.empty()) b = cat({b, counted("QUAT", (int)o.keys.size(), keys)});
    // The count is the number of frames: for the base object 2 is written in front of 8 triples.
    if (o.frames > 0) b = cat({b, counted("MRPH", o.frames, morph)});
    // MPHN carries no count of its own, so its length has to agree with the frames in MRPH and the
    // count in NPTS: 2 * 4 triples, or 96 bytes.
    if (o.frames > 0 && !o.normals.empty()) b = cat({b, chunk("MPHN", morphnormals)});
    return chunk("MODL", b);
}

// A quad (0 1 2 3) with a triangle child (0 1 2) under it.
std::vector<tfixtureobject> fixtureobjects(int mode)
{
    tfixtureobject base;
    base.name = "Base";
    // Together 0x2C4. These bits are chosen because older versions clear or move some of them,
    // which the older layout test follows.
    base.flags = 0x80 | 0x40 | 0x200 | 0x4;
    base.children = {1};
    base.points = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    base.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    // Two of four channels are in use. The modes 9, 10 and 11 and the differing colour bytes make
    // swapped channels or a shifted offset show up in the tests.
    base.faces = {{1, 4, 2, 1, 7, {mode, 9, 10, 11}, {{200, 10, 20, 30}, {201, 11, 21, 31}, {0}, {0}}, 0, {1, 0, 0, 0}}};
    // Each corner gets its own values, so a wrong stride is noticed. Corner 3, for instance, has
    // second colour byte 150, u of 4.5 and 5, and v of 0.75 and 3.
    for (int i = 0; i < 4; i++)
        base.corners.push_back({i, {255, (uint8_t)(50 * i), 7, 9}, {1.5f * i, 2.0f + i, 0, 0}, {0.25f * i, 3, 0, 0}});
    base.keys = {{1, 2, 3, 0, 0, 0, 1}, {4, 5, 6, 0, 1, 0, 0}};
    base.frames = 2;
    for (int f = 0; f < 2; f++)
        for (int i = 0; i < 4; i++) {
            // The frame number is the y of each point and frame + 1 the y of each normal, so
            // triple 5 (frame 1, point 1) has y = 1 and normal 7 (frame 1, point 3) has y = 2.
            base.morph.push_back({(float)i, (float)f, 0});
            base.morphnormals.push_back({0, (float)(f + 1), 0});
        }
    // The child has no normals, keys or morph frames, so the fixture also covers a MODL in which
    // the optional chunks are absent.
    tfixtureobject tip;
    tip.name = "Tip";
    tip.parent = 0;
    tip.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    tip.faces = {{0, 3, 1, 0, 1, {mode, 0, 0, 0}, {{255, 1, 2, 3}, {0}, {0}, {0}}, 0, {0, 0, 0, 0}}};
    for (int i = 0; i < 3; i++)
        tip.corners.push_back({i, {255, 255, 255, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    return {base, tip};
}

// The whole SCEN chunk of the fixture scene; `hier` false leaves out the
// scene's HIER chunk.
bytes fixturescene(int version, int mode, bool hier = true, bool material = true)
{
    std::vector<tfixtureobject> objects = fixtureobjects(mode);
    bytes obje;
    // The object count stands in front of the MODL chunks inside OBJE. The damage tests change it
    // without touching the chunks behind it, and rewrite has to step over it.
    put32(obje, (int32_t)objects.size());
    for (const auto &o : objects) {
        bytes m = modl(version, o);
        obje.insert(obje.end(), m.begin(), m.end());
    }
    bytes mate;
    put32(mate, 1);
    zu_tbitmap *pic = zu_testscn3d::picture("Tiles", 8, 5);
    // The picture is written by the library's own bitmap writer, so unlike the other chunks it
    // does not check the disk layout independently.
    bytes vkpf = written([&](int h) { zu_bitmap_savechunck(pic, h); });
    zu_bitmap_free(pic);
    bytes pmat;
    // Old files have one more word at the front; 1234 would turn up as the animation type if the
    // reader did not skip it.
    if (version <= 4869) put32(pmat, 1234);
    // Distinct values, so that swapped fields show: the reading test expects 1, 8, 300 and the
    // final 3 as animation type, flags, speed and animationsizey.
    for (int v : {1, 8, 300, 2, 3})
        put32(pmat, v);
    mate = cat({mate, vkpf, chunk("PMAT", pmat)});
    bytes roots;
    // One root, object 0. The base object's HIER says parent -1 and the child's says parent 0, so
    // the three lists agree; the hierarchy tests break this agreement on purpose.
    put32(roots, 1);
    put32(roots, 0);
    bytes cani;
    // Camera keys share the record format of object keys, including the spare float up to 6245.
    // Position comes first, then the angles; the seventh float is 0.
    putkeys(cani, version, {{1, 2, 3, 100, 200, 300, 0}, {4, 5, 6, 400, 500, 600, 0}});
    bytes b = cat({value("VERS", version), name(version, "Fixture"), value("PACK", 0), value("NANI", 2),
                   value("CAMS", 256), value("QUTS", 128), value("MPHS", 64)});
    // Without MATE the base face still names material 1, so the scene refers to a material that
    // does not exist. The older layout test uses this to tell whether the consistency pass ran.
    if (material) b = cat({b, chunk("MATE", mate)});
    b = cat({b, chunk("OBJE", obje)});
    if (hier) b = cat({b, chunk("HIER", roots)});
    return chunk("SCEN", cat({b, counted("CANI", 2, cani), chunk("GEOM", {})}));
}

// Returns null when the loader refuses the chunk; otherwise the caller owns the scene and must
// free it.
zu_tscn3d *read(const bytes &b)
{
    return readback(b, [](int h, int size) { return zu_scn3d_loadchunck(h, size, 0); });
}

// Swaps the system's option field for a private one during each test, so that the pack setting is
// under the test's control and no test inherits another's choice.
class ScnFileTest : public ZuDriverTest {
  protected:
    zu_tfield *previous = nullptr, *options = nullptr;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_mem_nofreelist(); // every block its own, so that counts show leaks
        // Fetched before the replacement is set, otherwise the field to put back would be lost.
        previous = zu_sys_getfield();
        options = zu_field_new();
        zu_field_insertkey(options, "velkoran_pack", "0", "");
        zu_sys_setfield(options);
    }
    void TearDown() override
    {
        // The old field goes back before the private one is freed, so the system does not hold a
        // pointer to a freed field.
        zu_sys_setfield(previous);
        zu_field_free(options);
        ZuDriverTest::TearDown();
    }
};

// Reading ------------------------------------------------------------------------------

TEST_F(ScnFileTest, CurrentLayoutLoadsToTheRecordsItDescribes)
{
    zu_tscn3d *s = read(fixturescene(6481, ZU_RENDER_GOUR));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "Fixture");
    EXPECT_EQ(s->nbmaxanim, 2);
    EXPECT_EQ(s->cameraspeed, 256);
    EXPECT_EQ(s->quaternspeed, 128);
    EXPECT_EQ(s->morphspeed, 64);
    ASSERT_EQ(s->nbmaterial, 1);
    EXPECT_STREQ(s->material[0].bitmap->name, "Tiles");
    EXPECT_EQ(s->material[0].animationtype, 1);
    EXPECT_EQ(s->material[0].flags, 8);
    EXPECT_EQ(s->material[0].animationspeed, 300);
    EXPECT_EQ(s->material[0].animationsizey, 3);
    ASSERT_EQ(s->nbobj3d, 2);
    zu_tobj3d *o = &s->obj3d[0];
    EXPECT_STREQ(o->name, "Base");
    EXPECT_EQ(o->flags, 0x80u | 0x40 | 0x200 | 0x4);
    EXPECT_EQ(o->parent, -1);
    ASSERT_EQ(o->nbchild, 1);
    EXPECT_EQ(o->child[0], 1);
    EXPECT_EQ(o->collisionid, 3);
    EXPECT_EQ(o->zlimit, 500);
    // The three vectors come from different chunks: pos from BARI, spherepos from CENT, and the
    // radius with the sizes from SPHE.
    EXPECT_EQ(o->pos[2], 3);
    EXPECT_EQ(o->spherepos[0], 0.5f);
    EXPECT_EQ(o->sphere, 2);
    EXPECT_EQ(o->size[1], 1.5f);
    ASSERT_EQ(o->nbpoint, 4);
    // Coordinates are a flat array of three per point, so index 6 is the x of point 2.
    EXPECT_EQ(o->point[6], 2);
    ASSERT_EQ(o->nbnormal, 4);
    ASSERT_EQ(o->nbface, 1);
    const tobj3dface &f = o->face[0];
    EXPECT_EQ(f.flags, 1);
    EXPECT_EQ(f.nbpoint, 4);
    EXPECT_EQ(f.nbchannel, 2);
    EXPECT_EQ(f.effectchannel, 1);
    EXPECT_EQ(f.smoothgroup, 7);
    EXPECT_EQ(f.rendermode[0], ZU_RENDER_GOUR);
    EXPECT_EQ(f.rendermode[3], 11);
    EXPECT_EQ(f.color[1][3], 31);
    EXPECT_EQ(f.material[0], 1);
    ASSERT_EQ(o->nbpointface, 4);
    EXPECT_EQ(o->pointface[3].point, 3);
    EXPECT_EQ(o->pointface[3].color[1], 150);
    EXPECT_EQ(o->pointface[3].u[0], 4.5f);
    EXPECT_EQ(o->pointface[2].v[0], 0.5f);
    ASSERT_EQ(o->nbquatern, 2);
    // The second key is 4, 5, 6, 0, 1, 0, 0. Cells 3 and 4 together catch a reader that is off by
    // one float after the position.
    EXPECT_EQ(o->quatern[1].cell[3], 0);
    EXPECT_EQ(o->quatern[1].cell[4], 1);
    // nbmorph counts frames, while nbmorphpoint and nbmorphnormal count triples over all frames: 2
    // * 4 = 8.
    EXPECT_EQ(o->nbmorph, 2);
    ASSERT_EQ(o->nbmorphpoint, 8);
    EXPECT_EQ(o->morphpoint[3 * 5 + 1], 1);
    ASSERT_EQ(o->nbmorphnormal, 8);
    EXPECT_EQ(o->morphnormal[3 * 7 + 1], 2);
    // The back pointer must name the scene that was returned, since objects reach their scene
    // through it.
    EXPECT_EQ(o->scene.get(), s);
    EXPECT_EQ(s->obj3d[1].parent, 0);
    ASSERT_EQ(s->nbroot, 1);
    EXPECT_EQ(s->root[0], 0);
    ASSERT_EQ(s->nbcameraanim, 2);
    EXPECT_EQ(s->cameraanim[1].pos[2], 6);
    EXPECT_EQ(s->cameraanim[1].angle[0], 400);
    zu_scn3d_free(s);
}

// Older layouts: fields read from their own offsets, then converted.
TEST_F(ScnFileTest, OlderLayoutsConvertFacesCornersFlagsAndRenderModes)
{
    struct tcase {
        // mode is the number stored on disk and wantmode what the loaded face must hold. Stored 1
        // becomes 3 in a 5000 file and 2 in a 5500 file, but stays 1 from 5976 on.
        int version, mode, wantmode;
        // Traced from 0x2C4: a 5500 file loses 0x200 and gives 0xC4, while 6233 keeps all four
        // bits.
        uint32_t wantflags;
        bool checked; // the consistency pass ran: Nullpicture added, sizes from the radius
    };
    // The fixture's object flags are 0x80 | 0x40 | 0x200 | 0x4.
    const tcase cases[] = {
        {4096, 6, 12, 0x80, true},     // table 1; 0x80, 0x4 cleared, 0x40 becomes 0x80, 0x200 cleared
        {4500, 6, 12, 0x84, true},     // table 1; 0x40 becomes 0x80
        {5000, 1, 3, 0x84, true},      // table 2
        {5500, 1, 2, 0xC4, true},      // table 3; 0x200 cleared up to 6232
        {5976, 1, 1, 0xC4, true},
        {6230, 1, 1, 0xC4, true},
        {6231, 1, 1, 0xC4, false},
        {6233, 1, 1, 0x2C4, false},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        // The scene is written without MATE, so an added Nullpicture is the sole material where
        // the consistency pass runs, and there is none where it does not.
        zu_tscn3d *s = read(fixturescene(c.version, c.mode, true, false));
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->name, "Fixture");
        ASSERT_EQ(s->nbobj3d, 2);
        zu_tobj3d *o = &s->obj3d[0];
        EXPECT_EQ(o->flags, c.wantflags);
        EXPECT_EQ(o->face[0].rendermode[0], c.wantmode);
        EXPECT_EQ(o->face[0].nbpoint, 4);
        EXPECT_EQ(o->face[0].nbchannel, 2);
        EXPECT_EQ(o->face[0].firstpoint, 0);
        // The pass resets the dangling material 1 to 0. Without the pass the index stays as
        // stored.
        EXPECT_EQ(o->face[0].material[0], c.checked ? 0 : 1);
        // These records have no room for either field, so the fixture's 1 and 7 never reach the
        // file and the loader's own 4 and 1 must appear.
        if (c.version < 6146) {
            EXPECT_EQ(o->face[0].effectchannel, 4);
            EXPECT_EQ(o->face[0].smoothgroup, 1);
        }
        // Colours of files up to 4687 are white at their own levels.
        int red = c.version <= 4687 ? 255 : 10;
        EXPECT_EQ(o->face[0].color[0][0], 200);
        EXPECT_EQ(o->face[0].color[0][1], red);
        // 4948 to 5976 keep integer texture coordinates.
        bool integers = c.version >= 4948 && c.version <= 5976;
        EXPECT_EQ(o->pointface[3].u[0], integers ? 4.0f : 4.5f);
        // 2 + 3 is whole, so this coordinate is the same in every layout and separates lost
        // fractions from wrong offsets.
        EXPECT_EQ(o->pointface[3].u[1], 5.0f);
        EXPECT_EQ(o->pointface[2].v[0], integers ? 0.0f : 0.5f);
        EXPECT_EQ(o->pointface[1].color[1], 50);
        EXPECT_EQ(o->point[6], 2);
        EXPECT_EQ(o->quatern[1].cell[4], 1);
        EXPECT_EQ(s->cameraanim[1].angle[0], 400);
        EXPECT_EQ(s->nbmaterial, c.checked ? 1 : 0);
        // Skipped for checked versions, because there the sizes are worked out from the radius and
        // the 1.5 is not kept.
        if (!c.checked) {
            EXPECT_EQ(o->size[1], 1.5f);
        }
        // Files up to 4176 get the children lists from the parents.
        ASSERT_EQ(o->nbchild, 1);
        // For 4096 the fixture writes a child count of zero, so this 1 can only come from the
        // child's parent field.
        EXPECT_EQ(o->child[0], 1);
        zu_scn3d_free(s);
    }
}

TEST_F(ScnFileTest, FixedPointTextureCoordinatesOfTheFirstLayout)
{
    zu_tscn3d *s = read(fixturescene(4096, 0));
    ASSERT_NE(s, nullptr);
    // u[0] stored as 65536 x 1.5 for corner 1.
    EXPECT_EQ(s->obj3d[0].pointface[1].u[0], 1.5f);
    // 0.25 * 2 is stored as 32768. In this layout v follows two u values, not four, so a wrong
    // channel count would fail here.
    EXPECT_EQ(s->obj3d[0].pointface[2].v[0], 0.5f);
    zu_scn3d_free(s);
}

TEST_F(ScnFileTest, WithoutSceneHierEveryObjectIsARoot)
{
    zu_tscn3d *s = read(fixturescene(6481, 1, false));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], "zu_scn3d_loadchunck() warning: [HIER] not found!");
    ASSERT_EQ(s->nbroot, 2);
    EXPECT_EQ(s->root[0], 0);
    EXPECT_EQ(s->root[1], 1);
    // The child's own HIER still names parent 0. Without a root list these links must be dropped,
    // or an object would be both a root and a child.
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(s->obj3d[i].parent, -1);
        EXPECT_EQ(s->obj3d[i].nbchild, 0);
    }
    zu_scn3d_free(s);
}

// Writing -----------------------------------------------------------------------------

bytes saved(zu_tscn3d *scene)
{
    // Saving is not read-only: the consistency pass may change the scene that is handed in.
    return written([&](int h) { zu_scn3d_savechunck(scene, h); });
}

TEST_F(ScnFileTest, SaveLoadSaveGivesTheSameBytesAtEveryPack)
{
    for (const char *pack : {"0", "3", "5"}) {
        SCOPED_TRACE(std::string("pack ") + pack);
        zu_field_setnamedkeyvalue(options, "velkoran_pack", pack);
        zu_tscn3d *scene = zu_testscn3d::richscene();
        bytes first = saved(scene); // runs the consistency pass on scene
        // Loaded from the saved bytes and compared with the scene after its save, so both sides
        // have been through the consistency pass.
        zu_tscn3d *loaded = read(first);
        ASSERT_NE(loaded, nullptr);
        zu_testscn3d::expectsamescene(scene, loaded, ZU_OBJ3D_DYNAMICLIGHTSET);
        bytes second = saved(loaded);
        // Comparing with == inside EXPECT_TRUE keeps a failure down to the two sizes instead of
        // printing both byte vectors.
        EXPECT_TRUE(first == second) << first.size() << " against " << second.size() << " bytes";
        zu_scn3d_free(loaded);
        zu_scn3d_free(scene);
    }
}

TEST_F(ScnFileTest, DiskFaceIsBuiltFieldByField)
{
    zu_tscn3d *scene = zu_testscn3d::richscene();
    // Depth word and padding hold noise that must not reach the file.
    for (int i = 0; i < scene->nbobj3d; i++)
        for (int f = 0; f < scene->obj3d[i].nbface; f++) {
            scene->obj3d[i].face[f].key = 0x11223344;
            scene->obj3d[i].face[f].pad[0] = scene->obj3d[i].face[f].pad[1] = 0xEE;
        }
    bytes b = saved(scene);
    // The first object's FACE chunk: count, then 52-byte records.
    const uint8_t tag[4] = {'F', 'A', 'C', 'E'};
    auto at = std::search(b.begin(), b.end(), tag, tag + 4);
    ASSERT_NE(at, b.end());
    // Steps over tag, chunk size and face count, 4 bytes each, to the first record.
    size_t face = (size_t)(at - b.begin()) + 12;
    // Eight back from the first record is the chunk size: 8 header + 4 count + 104 for two faces =
    // 116.
    EXPECT_EQ(get32(b, face - 8), 8 + 4 + 2 * 52);
    // The second face is examined, so a wrong record length would be noticed as well as a wrong
    // field offset.
    const tobj3dface &f = scene->obj3d[0].face[1];
    // Bytes 30 and 31 are the padding. They must be written as zero and not copied from the 0xEE
    // set in memory, or equal scenes could give different files.
    EXPECT_EQ(b[face + 52 + 30], 0);
    EXPECT_EQ(b[face + 52 + 31], 0);
    EXPECT_EQ(get32(b, face + 52 + 32), f.firstpoint);
    EXPECT_EQ(get32(b, face + 52 + 36 + 4), f.material[1]);
    EXPECT_EQ(b[face + 52 + 6], f.nbchannel);
    // Colours start at byte 14 with 4 bytes per channel, so this is the second byte of channel 1.
    EXPECT_EQ(b[face + 52 + 14 + 4 + 1], f.color[1][1]);
    zu_scn3d_free(scene);
}

TEST_F(ScnFileTest, ObjectWithoutNormalsWritesNeitherNptsNorMphn)
{
    zu_tscn3d *scene = zu_testscn3d::richscene();
    // The flag is cleared on every object because the search below covers the whole scene; one
    // object still writing normals would fail it.
    for (int i = 0; i < scene->nbobj3d; i++)
        scene->obj3d[i].flags &= ~(uint32_t)ZU_OBJ3D_NORMALMASK;
    bytes b = saved(scene);
    for (const char *tag : {"NPTS", "MPHN"})
        EXPECT_EQ(std::search(b.begin(), b.end(), tag, tag + 4), b.end()) << tag;
    const char mrph[] = "MRPH";
    // The morph points must still be written: dropping the normals may not take the whole morph
    // animation with it.
    EXPECT_NE(std::search(b.begin(), b.end(), mrph, mrph + 4), b.end());
    zu_scn3d_free(scene);
}

// Derives straight from the folder fixture, so the private option field of ScnFileTest is not in
// force here.
class ScnFileFolderTest : public ZuFolderTest {};

TEST_F(ScnFileFolderTest, SavedFileLoadsAndTakesItsNameFromThePath)
{
    zu_tscn3d *scene = zu_testscn3d::richscene();
    zu_scn3d_setname(scene, "");
    EXPECT_EQ(zu_scn3d_save(scene, "castle.scn"), 0);
    zu_tscn3d *loaded = zu_scn3d_load("castle.scn");
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->name, "castle");
    EXPECT_EQ(loaded->nbobj3d, 3);
    zu_scn3d_free(loaded);
    zu_scn3d_free(scene);
    // A missing file is no scene and no console line.
    std::string before = zu_test_consollines(1)[0];
    EXPECT_EQ(zu_scn3d_load("missing.scn"), nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], before);
}

TEST_F(ScnFileFolderTest, ExportedAnimationReloadsWithStubMeshesAndTheKeys)
{
    zu_tscn3d *scene = zu_testscn3d::richscene();
    zu_scn3d_check(scene);
    EXPECT_EQ(zu_scn3d_exportanim(scene, "walk.anm"), 0);
    EXPECT_EQ(scene->obj3d[0].nbpoint, 5); // the scene itself is untouched
    zu_tscn3d *anim = zu_scn3d_load("walk.anm");
    ASSERT_NE(anim, nullptr);
    ASSERT_EQ(anim->nbobj3d, scene->nbobj3d);
    for (int i = 0; i < anim->nbobj3d; i++) {
        zu_tobj3d *o = &anim->obj3d[i], *from = &scene->obj3d[i];
        EXPECT_STREQ(o->name, from->name);
        // Every exported object has the same stub mesh of four points and four triangles, whatever
        // mesh it came from. Names, parents and keys are what must carry over.
        EXPECT_EQ(o->nbpoint, 4);
        EXPECT_EQ(o->nbface, 4);
        EXPECT_EQ(zu_obj3d_getnbtriangle(o), 4);
        EXPECT_EQ(o->nbmorph, 0);
        EXPECT_EQ(o->parent, from->parent);
        ASSERT_EQ(o->nbquatern, from->nbquatern);
        // A key is seven floats, 28 bytes, compared bit for bit: the export must not recompute or
        // round them.
        EXPECT_TRUE(zu_testscn3d::samebytes(o->quatern.get(), from->quatern.get(), 28u * (size_t)o->nbquatern));
    }
    EXPECT_EQ(anim->obj3d[1].point[9], 0.5f);
    ASSERT_EQ(anim->nbmaterial, 1);
    EXPECT_STREQ(anim->material[0].bitmap->name, "Nullpicture");
    EXPECT_EQ(anim->nbcameraanim, scene->nbcameraanim);
    EXPECT_EQ(anim->cameraspeed, scene->cameraspeed);
    zu_scn3d_free(anim);
    zu_scn3d_free(scene);
}

// Damage -------------------------------------------------------------------------------

// The SCEN chunk with one chunk replaced (removed when the change gives no
// bytes); the path names it from the SCEN chunk's children down, "MODL:1"
// for the second of its tag.
bytes rewrite(const bytes &b, const std::vector<std::string> &path, const std::function<bytes(const bytes &)> &change)
{
    // c is a whole chunk with its 8-byte header. Each level copies the children unchanged except
    // the one the path names, which is walked one step deeper until change replaces it.
    std::function<bytes(const bytes &, size_t)> walk = [&](const bytes &c, size_t depth) -> bytes {
        if (depth == path.size()) return change(c);
        // Object and material lists start with their count.
        size_t lead = memcmp(c.data(), "OBJE", 4) == 0 || memcmp(c.data(), "MATE", 4) == 0 ? 4 : 0;
        // The header and any count are copied as they are, so removing a child leaves the old
        // count standing. The size is corrected at the end.
        bytes out(c.begin(), c.begin() + 8 + (long)lead);
        std::string want = path[depth];
        // A name longer than five characters carries an index after the colon: "MODL:1" gives 1
        // and plain "MODL" gives 0, the first of its tag.
        int nth = want.size() > 5 ? std::stoi(want.substr(5)) : 0;
        want = want.substr(0, 4);
        // Relies on well-formed input: a child size of zero would never move forward, so only
        // fixture bytes or earlier results of rewrite belong here.
        for (size_t at = 8 + lead; at + 8 <= c.size();) {
            size_t size = (size_t)get32(c, at + 4);
            bytes child(c.begin() + (long)at, c.begin() + (long)(at + size));
            // nth counts down only on a matching tag, because && stops early. For "MODL:1" the
            // first match sees 1 and the second sees 0; after that it is negative and no further
            // child is replaced.
            if (memcmp(child.data(), want.data(), 4) == 0 && nth-- == 0) child = walk(child, depth + 1);
            out.insert(out.end(), child.begin(), child.end());
            at += size;
        }
        // Each level rewrites its own size on the way out, so the enclosing chunks stay consistent
        // and the only damage is the one that change made.
        int32_t size = (int32_t)out.size();
        for (int i = 0; i < 4; i++)
            out[4 + (size_t)i] = (uint8_t)(size >> (8 * i));
        return out;
    };
    return walk(b, 0);
}

bytes without(const bytes &) { return {}; }

// A chunk holding the given int32 values.
std::function<bytes(const bytes &)> holding(std::vector<int32_t> values)
{
    // Keeps the tag of the chunk being replaced and builds a new header to fit. The values are
    // captured by copy because the returned function outlives the call.
    return [values](const bytes &c) {
        bytes b;
        for (int32_t v : values)
            put32(b, v);
        return chunk(std::string(c.begin(), c.begin() + 4).c_str(), b);
    };
}

// A chunk's data cut to n bytes.
std::function<bytes(const bytes &)> cut(size_t n)
{
    return [n](const bytes &c) {
        // n counts data bytes after the header, and min lets a larger n leave a short chunk whole.
        bytes data(c.begin() + 8, c.begin() + 8 + (long)std::min(n, c.size() - 8));
        return chunk(std::string(c.begin(), c.begin() + 4).c_str(), data);
    };
}

TEST_F(ScnFileTest, DamagedScenesAreRefusedWithTheirMessage)
{
    const bytes good = fixturescene(6481, 1);
    struct tcase {
        const char *what;
        std::vector<std::string> path;
        std::function<bytes(const bytes &)> change;
        const char *message; // the newest console line, or null for none checked
    };
    // The numbers are picked against the sizes needed. 0x10000000 points of 12 bytes exceed a
    // signed 32-bit size; MPHN keeps 40 of its 96 bytes; MRPH keeps one triple of eight; PFCS
    // keeps three corners while its count says four; CANI claims three keys of 28 bytes and holds
    // 12 bytes.
    const tcase cases[] = {
        {"no VERS", {"VERS"}, without, nullptr},
        {"old VERS", {"VERS"}, holding({4095}), "zu_scn3d_loadchunck() error: obsolete version found!"},
        {"no NAME", {"NAME"}, without, "zu_scn3d_loadchunck() error: obsolete version found!"},
        {"no picture", {"MATE", "VKPF"}, without, "zu_scn3d_loadchunck() error: [VKPF] not found in [MATE]!"},
        {"more materials than chunks", {"MATE"}, holding({3}), "zu_scn3d_loadchunck() error: [VKPF] not found in [MATE]!"},
        {"no object NAME", {"OBJE", "MODL", "NAME"}, without, "zu_scn3d_loadchunck() error: [NAME] not found!"},
        {"no FLAG", {"OBJE", "MODL", "FLAG"}, without, "zu_scn3d_loadchunck() error: [FLAG] not found!"},
        {"no BARI", {"OBJE", "MODL:1", "BARI"}, without, "zu_scn3d_loadchunck() error: [BARI] not found!"},
        {"no CENT", {"OBJE", "MODL", "CENT"}, without, "zu_scn3d_loadchunck() error: [CENT] not found!"},
        {"no SPHE", {"OBJE", "MODL", "SPHE"}, without, "zu_scn3d_loadchunck() error: [SPHE] not found!"},
        {"no FACE", {"OBJE", "MODL:1", "FACE"}, without, "zu_scn3d_loadchunck() error: [FACE] not found!"},
        {"no PFCS", {"OBJE", "MODL", "PFCS"}, without, "zu_scn3d_loadchunck() error: [PFCS] not found!"},
        {"more objects than chunks", {"OBJE"}, holding({2000}), "zu_scn3d_loadchunck() error: [MODL] not found in [OBJE]!"},
        {"negative object count", {"OBJE"}, holding({-1}), "zu_scn3d_loadchunck() error: [MODL] not found in [OBJE]!"},
        {"a third MODL missing", {"OBJE"}, [](const bytes &c) {
             bytes d = c;
             // Byte 8 is the low byte of the object count. It goes from 2 to 3 while two MODL
             // chunks follow, so two complete objects have been read when the scene is refused.
             d[8] = 3;
             return d;
         }, "zu_scn3d_loadchunck() error: [MODL] not found in [OBJE]!"},
        {"corners outside PFCS", {"OBJE", "MODL", "PFCS"}, cut(4 + 3 * 44), nullptr},
        {"huge point count", {"OBJE", "MODL", "VERT"}, holding({0x10000000, 0, 0, 0}), nullptr},
        {"negative face count", {"OBJE", "MODL", "FACE"}, holding({-5}), nullptr},
        {"short HIER", {"OBJE", "MODL", "HIER"}, holding({-1, 1000}), nullptr},
        {"short MPHN", {"OBJE", "MODL", "MPHN"}, cut(40), nullptr},
        {"short morph block", {"OBJE", "MODL", "MRPH"}, cut(4 + 12), nullptr},
        {"short camera keys", {"CANI"}, holding({3, 1, 2, 3}), nullptr},
        {"short keys", {"OBJE", "MODL", "QUAT"}, holding({0x7FFFFFFF}), nullptr},
        {"short SPHE", {"OBJE", "MODL", "SPHE"}, holding({0}), "zu_scn3d_loadchunck() error: [SPHE] not found!"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        bytes damaged = rewrite(good, c.path, c.change);
        // Guards the table itself: a path that matches nothing would give the bytes back
        // unchanged.
        ASSERT_NE(damaged, good);
        // Taken right before the load, so the comparison afterwards covers this load alone.
        int blocks = zu_lowmem_getnbusedblock();
        zu_tscn3d *s = read(damaged);
        EXPECT_EQ(s, nullptr);
        zu_scn3d_free(s);
        // What was read before the damage went back to the heap.
        EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
        // A refusal in the middle of nested chunks must still close each one it opened, or the
        // next load would start at the wrong level.
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0);
        if (c.message != nullptr) {
            EXPECT_EQ(zu_test_consollines(1)[0], c.message);
        }
    }
}

TEST_F(ScnFileTest, IndicesOutsideTheObjectRefuseTheScene)
{
    const bytes good = fixturescene(6481, 1);
    struct tcase {
        const char *what;
        std::vector<std::string> path;
        std::function<bytes(const bytes &)> change;
        const char *message;
    };
    // Faces and corners as the fixture writes them, with one field changed.
    auto corners = [](int point) {
        return [point](const bytes &c) {
            bytes d = c;
            // Header 8, count 4 and two corners of 44 bytes lead to the point index of the third
            // corner.
            size_t at = 8 + 4 + 44 * 2;
            for (int i = 0; i < 4; i++)
                d[at + (size_t)i] = (uint8_t)(point >> (8 * i));
            return d;
        };
    };
    auto first = [](int index) {
        return [index](const bytes &c) {
            bytes d = c;
            // Header 8, count 4 and offset 32 in the face record lead to firstpoint of the first
            // face.
            size_t at = 8 + 4 + 32;
            for (int i = 0; i < 4; i++)
                d[at + (size_t)i] = (uint8_t)(index >> (8 * i));
            return d;
        };
    };
    // Valid points are 0 to 3. The face has 4 corners of 4, so only a start of 0 fits: 1 + 4 = 5
    // runs past the end. With 0x7FFFFFFF the same sum no longer fits a signed 32-bit integer, so a
    // plain start plus count check could be fooled.
    const tcase cases[] = {
        {"corner names point 4 of 4", {"MODL", "PFCS"}, corners(4), "zu_scn3d_loadchunck() error: [PFCS] points outside [VERT]!"},
        {"corner names point -1", {"MODL", "PFCS"}, corners(-1), "zu_scn3d_loadchunck() error: [PFCS] points outside [VERT]!"},
        {"face runs past the corners", {"MODL", "FACE"}, first(1), "zu_scn3d_loadchunck() error: [FACE] points outside [PFCS]!"},
        {"face starts before them", {"MODL", "FACE"}, first(-4), "zu_scn3d_loadchunck() error: [FACE] points outside [PFCS]!"},
        {"face starts far after them", {"MODL", "FACE"}, first(0x7FFFFFFF), "zu_scn3d_loadchunck() error: [FACE] points outside [PFCS]!"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        // The table paths begin at MODL, which without an index means the first object, the quad.
        std::vector<std::string> path = {"OBJE"};
        path.insert(path.end(), c.path.begin(), c.path.end());
        int blocks = zu_lowmem_getnbusedblock();
        zu_tscn3d *s = read(rewrite(good, path, c.change));
        EXPECT_EQ(s, nullptr);
        zu_scn3d_free(s);
        EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
        EXPECT_EQ(zu_test_consollines(1)[0], c.message);
    }
}

TEST_F(ScnFileTest, HostileHierarchiesMakeEveryObjectARoot)
{
    const bytes good = fixturescene(6481, 1);
    struct tchange {
        std::vector<std::string> path;
        // Written over a HIER chunk as it stands: count and roots for the scene, or parent, count
        // and children for an object.
        std::vector<int32_t> values;
    };
    struct tcase {
        const char *what;
        std::vector<tchange> changes;
    };
    const std::vector<std::string> scene = {"HIER"}, base = {"OBJE", "MODL", "HIER"},
                                    tip = {"OBJE", "MODL:1", "HIER"};
    // The lists contradict each other in various ways. {-1, 2, 1, 5} gives the base children 1 and
    // 5 where only objects 0 and 1 exist. In the cycle each parent and child pair agrees, so it
    // can be found only by noticing that no root leads to the objects.
    const tcase cases[] = {
        {"root outside the objects", {{scene, {1, 7}}}},
        {"negative root", {{scene, {1, -2}}}},
        {"root listed twice", {{scene, {2, 0, 0}}}},
        {"root with a parent", {{scene, {2, 0, 1}}}},
        {"parent outside the objects", {{tip, {9, 0}}}},
        {"child outside the objects", {{base, {-1, 2, 1, 5}}}},
        {"child of another parent", {{tip, {0, 1, 0}}}},
        {"object its own parent", {{tip, {1, 1, 1}}}},
        {"root count past the chunk", {{scene, {50, 0}}}},
        // Each the other's only child and parent, no root: the counts agree.
        {"cycle of two", {{base, {1, 1, 1}}, {tip, {0, 1, 0}}, {scene, {0}}}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        // Changes are applied one after another to the same bytes, which the cycle needs, since it
        // alters three chunks.
        bytes b = good;
        for (const tchange &k : c.changes)
            b = rewrite(b, k.path, holding(k.values));
        zu_tscn3d *s = read(b);
        // Unlike damaged data, a bad hierarchy does not refuse the scene: the objects are kept and
        // only their links are dropped.
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->nbroot, 2);
        EXPECT_EQ(s->root[0], 0);
        EXPECT_EQ(s->root[1], 1);
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(s->obj3d[i].parent, -1);
            EXPECT_EQ(s->obj3d[i].nbchild, 0);
        }
        zu_scn3d_free(s);
    }
}

// Packed blocks cut short or with flipped bytes, and chunks whose sizes
// were patched to fit a cut file: every read gives a scene or none, leaves
// the chunk stack as it was and what it gives saves again.
TEST_F(ScnFileTest, CutAndFlippedSavedScenesReadOrFailCleanly)
{
    zu_field_setnamedkeyvalue(options, "velkoran_pack", "3");
    zu_tscn3d *scene = zu_testscn3d::richscene();
    bytes b = saved(scene);
    zu_scn3d_free(scene);
    // The ASSERT inside returns from this lambda only, so a failure is recorded but the loops go
    // on with the next input.
    auto tryread = [&](const bytes &input) {
        zu_tscn3d *s = read(input);
        ASSERT_EQ(ptr_tfileglobal.nbfilechunck, 0);
        // Saving walks the faces, corners and hierarchy again, so a scene that loaded with a bad
        // index or link gets a second chance to show it here.
        if (s != nullptr) saved(s);
        zu_scn3d_free(s);
    };
    // Starts at 8 so that the header is always present; a step of 53 moves the cut across chunk
    // and record boundaries without trying each length.
    for (size_t n = 8; n < b.size(); n += 53) {
        bytes part(b.begin(), b.begin() + (long)n);
        // The outer size is set to the cut length, so the SCEN chunk looks complete and the cut
        // has to be noticed further inside.
        for (int i = 0; i < 4; i++)
            part[4 + (size_t)i] = (uint8_t)(n >> (8 * i));
        tryread(part);
    }
    // The SCEN header is left alone, so that the changes fall on what the loader reads inside it.
    for (size_t at = 8; at < b.size(); at += 29) {
        bytes flipped = b;
        // XOR with a nonzero value changes the byte whatever it was, so no round repeats the
        // undamaged scene.
        flipped[at] ^= 0xA5;
        tryread(flipped);
    }
}

} // namespace
