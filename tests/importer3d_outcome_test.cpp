// What a conversion leaves behind, byte for byte: seeded importer records
// (materials, render names, lights, keys, morph frames, hierarchy, empty
// objects, far-off geometry, every optimisation level and the switches of
// the closing steps) and generated OBJ files, each converted scene reduced
// to one hash over every field a caller can read (records, arrays, work
// buffers, face octrees, materials) and the console lines printed. The
// stored hashes are those of the plain sequence of scene steps; a faster
// sequence must give the same.
#include "zu_testassimp.h"
#include "zu_testimporter3d.h"
#include "zu_testwinbox.h"
#include "zu_testchunk.h"
#include "zu_testobj3d.h"

#include "zu_bitmap.h"
#include "zu_converter3d.h"
#include "zu_eng3d.h"
#include "zu_filememory.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_winbox.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

namespace {

// Printed to the console just before each conversion or weld under test, so that linessince can
// tell its lines from those of earlier cases or of building the input. It has to be printed again
// for each hash taken.
const char *const MARK = "-- outcome starts --";

// A running 64-bit FNV-1a hash: each byte is xored in, then the state is multiplied by the prime.
// The result depends on the order of the calls as well as on the bytes, so moving one hash call
// before another changes every stored hash that passes through both.
struct thash {
    uint64_t h = 14695981039346656037ull;
    void bytes(const void *p, size_t n)
    {
        const uint8_t *b = static_cast<const uint8_t *>(p);
        for (size_t i = 0; i < n; i++)
            h = (h ^ b[i]) * 1099511628211ull;
    }
    // Takes the raw bytes of v, padding included, so a struct handed over must hold no addresses
    // or undefined padding. Floats are compared by bits: 0.0 and -0.0 give different hashes.
    template <typename T> void value(const T &v) { bytes(&v, sizeof v); }
    // The closing zero is hashed too, so that "ab" then "c" differs from "a" then "bc". The string
    // must not be null.
    void text(const char *s) { bytes(s, strlen(s) + 1); }
    // A work buffer of n floats: whether there is one that holds them, and
    // their values (what lies beyond them is not the owner's).
    void buffer(const float *p, int64_t n)
    {
        // The size is counted in bytes, four to a float. A null buffer and one too small both hash
        // as a single false, and their contents are left unread; with n at 0 an existing buffer
        // hashes as true and nothing more.
        bool held = p != nullptr && zu_mem_getsize(const_cast<float *>(p)) >= n * 4;
        value(held);
        if (held) bytes(p, (size_t)n * 4);
    }
};

void hashfield(thash &h, zu_tfield *field)
{
    // The flag comes first so that an absent field and one with nothing in it hash differently.
    h.value(field != nullptr);
    if (field == nullptr) return;
    // The field is hashed in the form zu_field_savechunck writes, not as it lies in memory, so a
    // change to that chunk's format changes the stored hashes as well. The length goes in before
    // the bytes and marks where they end.
    zu_testchunk::bytes b = zu_testchunk::written([&](int f) { zu_field_savechunck(field, f); });
    h.value(b.size());
    h.bytes(b.data(), b.size());
}

void hashobject(thash &h, zu_tscn3d *scene, zu_tobj3d *o)
{
    // The record is hashed through a copy so that the object under test stays untouched. The
    // counts stay in the copy and so reach the hash before the arrays they measure. A new address
    // member in zu_tobj3d must be cleared here too, or the hash changes from run to run.
    zu_tobj3d copy = *o;
    // Addresses differ from run to run; what they lead to is hashed below.
    copy.field.address = copy.scene.address = copy.child.address = 0;
    copy.point.address = copy.camerapoints.address = copy.projectedpoints.address = 0;
    copy.normal.address = copy.cameranormals.address = 0;
    copy.face.address = copy.pointface.address = copy.quatern.address = 0;
    copy.morphpoint.address = copy.morphnormal.address = 0;
    // The whole octree record is cleared in the copy because its nodes are reached by address. Its
    // node count, saved form and item links are hashed at the end of this function.
    memset(&copy.octree, 0, sizeof copy.octree);
    h.value(copy);
    // The address of the owning scene was cleared above, so only the fact that the object points
    // back to this scene is kept.
    h.value(o->scene.get() == scene);
    hashfield(h, o->field.get());
    h.bytes(o->child.get(), 4u * (size_t)o->nbchild);
    // Twelve bytes a point: three floats, x, y and z. An empty array hashes nothing, so its
    // pointer may then be null; the zero count in the copy records it.
    h.bytes(o->point.get(), 12u * (size_t)o->nbpoint);
    h.bytes(o->normal.get(), 12u * (size_t)o->nbnormal);
    for (int f = 0; f < o->nbface; f++) {
        // The depth word and the padding are not the conversion's.
        tobj3dface face = o->face[f];
        face.key = 0;
        face.pad[0] = face.pad[1] = 0;
        h.value(face);
    }
    h.bytes(o->pointface.get(), sizeof(tobj3dpointface) * (size_t)o->nbpointface);
    h.bytes(o->quatern.get(), sizeof(zu_teng3dquatern) * (size_t)o->nbquatern);
    h.bytes(o->morphpoint.get(), 12u * (size_t)o->nbmorphpoint);
    h.bytes(o->morphnormal.get(), 12u * (size_t)o->nbmorphnormal);
    // The work buffers are asked for three floats per point or normal, counted in 64 bits so that
    // the product cannot overflow. They go through buffer because one may be absent or shorter
    // than the object's present count, which is itself an outcome to record.
    h.buffer(o->camerapoints.get(), 3 * (int64_t)o->nbpoint);
    h.buffer(o->projectedpoints.get(), 3 * (int64_t)o->nbpoint);
    h.buffer(o->cameranormals.get(), 3 * (int64_t)o->nbnormal);
    h.value(o->octree.nbnode);
    if (o->octree.nbnode > 0) {
        // An octree without nodes is recorded by its count alone; only a built one is saved and
        // hashed.
        zu_testchunk::bytes b = zu_testchunk::written([&](int f) { zu_octree_savechunck(&o->octree, f); });
        h.bytes(b.data(), b.size());
        // Every item link on its face.
        for (int n = 0; n < o->octree.nbnode; n++) {
            // An item's link is an address and cannot be hashed itself. What goes in is whether it
            // equals the address of the face that the item's number names, so a link left on an
            // old face array turns a true into a false and changes the hash.
            const toctreenode &node = o->octree.node[n];
            for (int k = 0; k < node.nbitem; k++)
                h.value(node.item[k].pointer.get() == &o->face[node.item[k].number]);
        }
    }
}

// Reduces a conversion to one number: the console lines first, then the scene record, its field,
// materials, roots, camera animation and objects. The scene may be null, as after a failed import,
// and is only read; the caller still has to free it.
uint64_t scenehash(zu_tscn3d *scene, const std::vector<std::string> &lines)
{
    thash h;
    for (const std::string &l : lines)
        h.text(l.c_str());
    // With no console lines, a null scene hashes the single byte 0, which gives
    // 0xaf63bd4c8601b7df. That is the value stored for invalid/empty.obj, so that file is expected
    // to yield no scene and to print nothing.
    h.value(scene != nullptr);
    if (scene == nullptr) return h.h;
    // As with the objects, a copy is cleared of its addresses and hashed with its counts, so the
    // array contents below follow their lengths.
    zu_tscn3d copy = *scene;
    copy.field.address = copy.material.address = copy.obj3d.address = copy.root.address = 0;
    copy.cameraanim.address = copy.geom.address = copy.staticgeom.address = copy.dynamicgeom.address = 0;
    h.value(copy);
    hashfield(h, scene->field.get());
    for (int i = 0; i < scene->nbmaterial; i++) {
        zu_tmaterial3d m = scene->material[i];
        // The bitmap is fetched before the next line clears its address in the copy. The original
        // material keeps its link.
        zu_tbitmap *b = m.bitmap.get();
        m.bitmap.address = m.handle3d.address = 0;
        h.value(m);
        h.value(b != nullptr);
        if (b == nullptr) continue;
        h.text(b->name);
        // The bitmap is hashed by chosen fields, not as a whole record, and its pixels by the
        // stored size in bytes. Two materials that share a bitmap each hash it in full.
        h.value(b->sizex), h.value(b->sizey), h.value(b->bitpixel), h.value(b->crunch), h.value(b->size);
        h.bytes(b->picture, (size_t)b->size);
    }
    h.bytes(scene->root.get(), 4u * (size_t)scene->nbroot);
    h.bytes(scene->cameraanim.get(), sizeof(tcameraanim) * (size_t)scene->nbcameraanim);
    for (int i = 0; i < scene->nbobj3d; i++)
        hashobject(h, scene, &scene->obj3d[i]);
    return h.h;
}

// The console lines printed since the mark, each with its colour.
std::vector<std::string> linessince()
{
    std::vector<std::string> lines;
    // The colour becomes part of the text, so a message printed with the same words in another
    // colour changes the hash.
    for (const zu_testconsolline &l : zu_testconsolsince(MARK))
        lines.push_back(std::to_string(l.colour) + " " + l.text);
    return lines;
}

// Render names are picked by index, so their order is part of the stored scenes: moving an entry
// changes the seeded records. The two pick(9) calls in seededrecord must match the number of
// entries.
const char *const RENDERS[] = {"gm", "m", "f", "gma", "mt", "g", "zz", "gmt", ""};

// A record of the seed's choosing. The draws of a call's arguments are made
// last argument first, as the stored scenes were made (the compiler chose
// that order then; now it is written out).
zu_timporter3d *seededrecord(uint32_t seed)
{
    // The standard fixes the output of mt19937 for a given seed, and the helpers below use plain
    // modulo, because the std distributions may differ between libraries. Every draw moves the
    // generator on, so a draw added, removed or reordered changes all that follows it in the
    // record.
    std::mt19937 random(seed);
    // Gives 0 to n - 1; n must be above zero, since it is the divisor.
    auto pick = [&](int n) { return (int)(random() % (uint32_t)n); };
    // Gives one of 10000 even steps from lo up to, but not including, hi, before rounding. For
    // real(-5, 5) a remainder of 2500 gives -5 + 10 * 2500 / 10000 = -2.5.
    auto real = [&](float lo, float hi) { return lo + (hi - lo) * (float)(random() % 10000) / 10000.0f; };
    zu_timporter3d *r = zu_importer3d_new();
    zu_importer3d_scenesetname(r, ("seeded" + std::to_string(seed)).c_str(), "");
    // The level comes from the seed itself and uses no draw: remainders 0, 1 and 2 give level 0, 3
    // gives level 1 and 4 gives level 2. Seed 8 thus runs at level 1 and seed 9 at level 2.
    int level = seed % 5 < 3 ? 0 : (int)(seed % 5) - 2;
    zu_importer3d_scenesetoptimizationlevel(r, level);
    zu_importer3d_scenesetoctree(r, pick(2));
    zu_importer3d_scenesetreleaselight(r, pick(2));
    zu_importer3d_scenesetreleasefirstframe(r, pick(4) == 0);
    zu_importer3d_scenesetsmoothlight(r, pick(2));
    zu_importer3d_scenesetpivotcenter(r, pick(2));
    zu_importer3d_scenesetxyzcenter(r, pick(3) == 0);
    zu_importer3d_scenesetpreserveemptyobject(r, pick(2));
    zu_importer3d_scenesetwelding(r, pick(2));
    zu_importer3d_scenesetforcenormal(r, pick(4) == 0);
    zu_importer3d_scenesetlightraytracing(r, 0);
    zu_importer3d_scenesetlightradiosity(r, 0);
    // The draw is made at level 2 only, so records of the other levels have one draw fewer from
    // here on. The conditional settings below work the same way: their arguments are drawn only
    // when the condition holds.
    zu_importer3d_scenesetngonify(r, level == 2 ? pick(3) : 0);
    if (pick(3) == 0) zu_importer3d_scenesetscale(r, 128 + pick(512));
    if (pick(2) == 0) {
        // The declarators run from left to right, which makes blue the first draw and red the
        // last. Sorting them into the usual order would change the stored scenes.
        int b = pick(40), g = pick(40), red = pick(40);
        zu_importer3d_scenesetambientlight(r, red, g, b);
    }
    zu_importer3d_scenesetquaternspeed(r, 256 * (1 + pick(4)));
    zu_importer3d_scenesetmorphspeed(r, 256 * (1 + pick(4)));
    int materials = pick(4);
    for (int m = 0; m < materials; m++) {
        // The channel and switch calls below name no material, so they must follow the insert of
        // the material they are meant for.
        zu_importer3d_materialinsert(r, ("mat" + std::to_string(m)).c_str());
        int channels = 1 + pick(3);
        for (int c = 0; c < channels; c++) {
            char render[32];
            snprintf(render, sizeof render, "%s", RENDERS[pick(9)]);
            // Pictures make scene materials, which faces then share and
            // the closing steps purge and sort by.
            zu_tbitmap *picture = nullptr;
            if (pick(3) != 0) {
                // Four names serve all the channels, so several can carry a picture of the same
                // name with different pixels. Each picture is 8 by 8 at 8 bits, which is the 64
                // bytes filled with one drawn value.
                std::string name = "pic" + std::to_string(pick(4));
                picture = zu_bitmap_create(name.c_str(), 8, 8, 8);
                memset(picture->picture, pick(256), 64);
            }
            // The alpha is 255 or 127. It is drawn last because it stands before the three colours
            // in the call.
            int c3 = pick(256), c2 = pick(256), c1 = pick(256), alpha = 255 - pick(2) * 128;
            zu_importer3d_materialinsertchannel(r, picture, "", render, alpha, c1, c2, c3);
        }
        if (pick(4) == 0) zu_importer3d_materialsetsmoothlight(r, 1);
        if (pick(4) == 0) zu_importer3d_materialsettwosided(r, 1);
    }
    // Far off, the face octree builds report; near, they stay quiet.
    float offset = pick(6) == 0 ? 2.0e7f : real(-50.0f, 50.0f);
    int objects = 1 + pick(6);
    // In a morph record the first three objects, or fewer if there are fewer, become frames named
    // mrph0_blob_0 to mrph0_blob_2; the rest keep their part names.
    bool morphs = pick(3) == 0;
    for (int i = 0; i < objects; i++) {
        std::string name = morphs && i < 3 ? "mrph0_blob_" + std::to_string(i) : "part" + std::to_string(i);
        float z = real(-5, 5), y = real(-5, 5), x = real(-5, 5) + offset;
        zu_importer3d_objinsert(r, name.c_str(), x, y, z);
        // The parent is drawn from the numbers below i, so no object is named as its own parent.
        // In a morph record the name may belong to no object: drawing 1 gives "part1", while
        // object 1 is called mrph0_blob_1.
        if (i > 0 && pick(3) == 0) zu_importer3d_objsetparent(r, ("part" + std::to_string(pick(i))).c_str());
        if (pick(4) == 0) zu_importer3d_objsetsmoothlight(r, 1);
        if (pick(6) == 0) zu_importer3d_objsethidden(r, 1);
        if (pick(8) == 0) zu_importer3d_objsetempty(r, 1);
        // At level 0 the test stops before pick, so no draw is used. The value passed is 2 to 4.
        if (level > 0 && pick(6) == 0) zu_importer3d_objsetexplode(r, 2 + pick(3));
        int keys = pick(3) == 0 ? 1 + pick(3) : 0;
        for (int k = 0; k < keys; k++) {
            int tz = pick(8192), ty = pick(8192), tx = pick(8192);
            float az = real(-3, 3), ay = real(-3, 3), ax = real(-3, 3);
            zu_importer3d_objinsertanimangle(r, ax, ay, az, tx, ty, tz);
        }
        // Morph frames share one point count; other objects vary.
        int vertices = morphs && i < 3 ? 9 : pick(5) == 0 ? 0 : 3 + pick(14);
        // A morph frame is a 3 by 3 lattice shifted by a quarter unit per frame, with a random z:
        // point 5 of frame 2 has x = 2 + 0.5 and y = 1. The far offset is not added to it. For
        // other objects x is drawn first, then z, then y, and that order must stay.
        for (int v = 0; v < vertices; v++) {
            float x = morphs && i < 3 ? (float)(v % 3) + (float)i * 0.25f : real(-4, 4) + offset;
            float z = real(-4, 4), y = morphs && i < 3 ? (float)(v / 3) : real(-4, 4);
            zu_importer3d_vertexinsert(r, x, y, z);
        }
        // Without vertices there must be no faces: pick(vertices) below would divide by zero.
        int faces = vertices == 0 ? 0 : pick(4) == 0 ? 0 : 1 + pick(12);
        for (int f = 0; f < faces; f++) {
            // The draw runs one past the last material, so a face may ask for a name that was not
            // inserted: with two materials, mat0 and mat1, it can be "mat2". An empty name stands
            // for no material.
            std::string material = materials > 0 && pick(5) != 0 ? "mat" + std::to_string(pick(materials + 1)) : "";
            // The three corners are drawn independently, so two or all of them may be the same
            // vertex. Such degenerate faces are part of what the conversion must handle in a fixed
            // way.
            int c = pick(vertices), b = pick(vertices), a = pick(vertices);
            zu_importer3d_faceinsertindexed(r, a, b, c, material.c_str());
            if (pick(3) == 0) {
                char render[32];
                snprintf(render, sizeof render, "%s", RENDERS[pick(9)]);
                int c3 = pick(256), c2 = pick(256), c1 = pick(256);
                float uv[6];
                // Counting down keeps the rule that the last argument is drawn first; the nine
                // colour values below are filled the same way.
                for (int k = 5; k >= 0; k--)
                    uv[k] = real(0, 256);
                zu_importer3d_faceinsertchannel(r, uv[0], uv[1], uv[2], uv[3], uv[4], uv[5], 255, c1, c2, c3, "",
                                                render);
            }
            if (pick(4) == 0) {
                int colour[9];
                for (int k = 8; k >= 0; k--)
                    colour[k] = pick(256);
                zu_importer3d_facesetcolor(r, colour[0], colour[1], colour[2], colour[3], colour[4], colour[5],
                                           colour[6], colour[7], colour[8]);
            }
        }
    }
    int lights = pick(3);
    for (int l = 0; l < lights; l++) {
        int c3 = pick(256), c2 = pick(256), c1 = pick(256);
        float range = pick(2) == 0 ? 0.1f : real(1, 8);
        float z = real(-5, 5), y = real(-5, 5), x = real(-5, 5);
        zu_importer3d_lightinsert(r, ("lamp" + std::to_string(l)).c_str(), x, y, z, range, c1, c2, c3);
    }
    return r;
}

// A grid OBJ as modellers write it: v and vt lines, groups, materials.
std::string gridobj(int nx, int ny, int groups, float offset)
{
    std::string t;
    char line[128];
    for (int y = 0; y <= ny; y++)
        for (int x = 0; x <= nx; x++) {
            // The middle coordinate gives the grid a small relief between 0 and 0.10: at x = 2, y
            // = 1 it is 17 % 11 * 0.01 = 0.06. Each v is written with its own vt, so one index
            // serves both.
            snprintf(line, sizeof line, "v %.4f %.4f %.4f\nvt %.5f %.5f\n", x * 0.5 + offset,
                     (x * 7 + y * 3) % 11 * 0.01, y * 0.5, (double)x / nx, (double)y / ny);
            t += line;
        }
    // A whole division: rows left over when groups does not divide ny get points but no faces. The
    // cases in use all divide evenly.
    int rows = ny / groups;
    for (int g = 0; g < groups; g++) {
        // The materials repeat out of step with the groups: groups 0 to 3 use mat0, mat2, mat1 and
        // mat0. Separate groups can therefore share a material.
        snprintf(line, sizeof line, "g part%d\nusemtl mat%d\n", g, (g * 5) % 3);
        t += line;
        for (int y = g * rows; y < (g + 1) * rows; y++)
            for (int x = 0; x < nx; x++) {
                // OBJ indices start at 1 and a row holds nx + 1 points. With nx = 8 the first cell
                // is 1, 2, 11, 10, which goes round the quad without crossing it.
                int a = y * (nx + 1) + x + 1, b = a + 1, c = a + nx + 2, d = a + nx + 1;
                snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, d, d);
                t += line;
            }
    }
    return t;
}

class Importer3dOutcomeTest : public ZuImporter3dTest {
  protected:
    // The welding size and the debug mode are global, so they are saved before each test and put
    // back after it. The weld test changes the first, and SetUp turns the second off so that a
    // hash does not depend on the mode in force before.
    float weldingsize = 0.0f;
    int debugmode = 0;
    void SetUp() override
    {
        ZuImporter3dTest::SetUp();
        weldingsize = ptr_teng3d.weldingsize;
        debugmode = zu_sys_getdebugmode();
        zu_sys_setdebugmode(0);
    }
    void TearDown() override
    {
        ptr_teng3d.weldingsize = weldingsize;
        zu_sys_setdebugmode(debugmode);
        ZuImporter3dTest::TearDown();
    }
    // Converts r, hashes the result and frees both the scene and r, so the caller must not use r
    // again. The record is complete before the mark is printed; lines printed while building it
    // stay out of the hash.
    uint64_t converted(zu_timporter3d *r)
    {
        zu_winbox_printconsol(MARK);
        zu_tscn3d *scene = zu_importer3d_convert(r);
        uint64_t h = scenehash(scene, linessince());
        zu_scn3d_free(scene);
        zu_importer3d_free(r);
        return h;
    }
};

TEST_F(Importer3dOutcomeTest, SeededRecordsConvertToTheStoredScenes)
{
    const uint64_t stored[] = {
        0xd41c1435c2c23854ull, 0x3b7e6bdc3f094351ull, 0xb6e0b8c93178a267ull, 0x93dee37b4433293cull,
        0x5bb8a2f64680bc1dull, 0x890a2c3521f06fb5ull, 0xc913acb53865e1a0ull, 0xd86f77112f508daaull,
        0x90a9d41f91dda9ffull, 0x5edc5b12c5debff3ull, 0xa64292e2135430e3ull, 0xadedf09c51f3493dull,
        0xb1ccff3d89306cfbull, 0xaf9fb54541e0cd5cull, 0x4a391c2cec0bd228ull, 0x630c44b20794c478ull,
        0x6c44629976271b0dull, 0x4d4e8dca18938df9ull, 0xf70ea691bad5091dull, 0xb98f15ef5b148e13ull,
        0x55d6f2badba9be6eull, 0x4c8c9f92432702b4ull, 0xb4d09c4a6f6590cull,  0x707e819b41cc911dull,
        0xe536b93732e28585ull, 0xc99239deb4951c07ull, 0xba808722b26d55a4ull, 0x7799e32bd2754c0aull,
        0x6396ff57746ae03full, 0x8fd63cd44279f47ull,  0xa34147d3b20f82d4ull, 0xbe2656d0bb0e8429ull,
        0x9f4d443787100653ull, 0x103211677f0df449ull, 0xaef6472aa4881342ull, 0x54e93fb4f224bca7ull,
        0xd779f63bdf844f15ull, 0xbbb04f14688421e4ull, 0x53abd427332e90b9ull, 0x216801ff4085cb94ull,
        0x11ba37bb36ca0d64ull, 0x6b2f2b520ab2084aull, 0x6244daef899e1638ull, 0x900ce8a2c050e3b3ull,
        0x8d25d45db7a84137ull, 0xb636e28cc134ece0ull, 0xda4ccc060ea29296ull, 0x7878e9ba8282f31bull,
    };
    // The table's length sets how many seeds run, and the position of a hash is its seed. New
    // hashes can only go at the end.
    const int n = (int)(sizeof stored / sizeof stored[0]);
    for (int seed = 0; seed < n; seed++) {
        uint64_t h = converted(seededrecord((uint32_t)seed));
        EXPECT_EQ(h, stored[seed]) << "seed " << seed << ": 0x" << std::hex << h << "ull";
    }
}

TEST_F(Importer3dOutcomeTest, ObjFilesConvertToTheStoredScenes)
{
    // The last case lies at 3.0e7, where neighbouring floats are 2 apart. The text still holds the
    // half-unit steps of the grid, but as floats its x values, 3 units wide in all, fall together
    // on a few numbers.
    const struct {
        int nx, ny, groups;
        float offset;
        const char *octree;
        uint64_t stored;
    } cases[] = {
        {8, 8, 4, 0.0f, "1", 0x3ecc4f7077dfec9aull},
        {16, 12, 3, 100.0f, "0", 0x6d2aefd0412ae414ull},
        {6, 4, 2, 3.0e7f, "1", 0x9a87c5123b801f6dull},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << " at " << c.offset);
        zu_field_setnamedkeyvalue(zu_sys_getfield(), "importer_optimizationlevel", "0");
        zu_field_setnamedkeyvalue(zu_sys_getfield(), "importer_octree", c.octree);
        std::string text = gridobj(c.nx, c.ny, c.groups, c.offset);
        // The text lives until after the uninstall, so the installed file is good for the whole
        // import whether or not its bytes were copied. The uninstall frees the name for the next
        // case.
        zu_filememory_directinstall("grid.obj", text.data(), (int)text.size());
        zu_winbox_printconsol(MARK);
        zu_tscn3d *scene = zu_converter3d_importobj("grid.obj");
        uint64_t h = scenehash(scene, linessince());
        zu_scn3d_free(scene);
        zu_filememory_uninstall("grid.obj");
        EXPECT_EQ(h, c.stored) << "0x" << std::hex << h << "ull";
    }
}

// Modellers' OBJ files (Debian's assimp-testmodels), each at level 0 with
// its face octrees asked for.
TEST_F(Importer3dOutcomeTest, TestModelsConvertToTheStoredScenes)
{
    const std::map<std::string, uint64_t> stored = {
        {"OBJ/WusonOBJ.obj", 0x96d7a4a14d47b1c2ull},
        {"OBJ/box.obj", 0xeaace2b8bd55d03dull},
        {"OBJ/box_UTF16BE.obj", 0xb371d2208774c0ddull},
        {"OBJ/box_longline.obj", 0x5a79ebf301dd54b9ull},
        {"OBJ/box_mat_with_spaces.obj", 0x517544bcf862303dull},
        {"OBJ/box_without_lineending.obj", 0xbbb19f66c2d69dfeull},
        {"OBJ/concave_polygon.obj", 0x51856045156ba246ull},
        {"OBJ/cube_mtllib_after_g.obj", 0xa07edf421044defbull},
        {"OBJ/cube_usemtl.obj", 0x36c194f894dbd5b6ull},
        {"OBJ/cube_with_vertexcolors.obj", 0x56f5fa866184eedull},
        {"OBJ/cube_with_vertexcolors_uni.obj", 0xffa871f4e89cf17eull},
        {"OBJ/empty_mat.obj", 0x7a30b316f65d3dc3ull},
        {"OBJ/multiple_spaces.obj", 0x32b09d1a7a69b677ull},
        {"OBJ/number_formats.obj", 0xffe02af2d69a7b83ull},
        {"OBJ/point_cloud.obj", 0x97fb3bbaf6da5aa2ull},
        {"OBJ/regr01.obj", 0xd8afba4e1955d385ull},
        {"OBJ/regr_3429812.obj", 0xffe0783794017b18ull},
        {"OBJ/space_in_material_name.obj", 0xfc490b3833489784ull},
        {"OBJ/spider.obj", 0xf429e4d26e274d3eull},
        {"OBJ/testline.obj", 0xdc0a771d3f85766cull},
        {"OBJ/testmixed.obj", 0xcacfcc6d0fe8b777ull},
        {"OBJ/testpoints.obj", 0x9824e64228bd6571ull},
        {"invalid/empty.obj", 0xaf63bd4c8601b7dfull},
        {"invalid/malformed.obj", 0xd2d357fc1c58c265ull},
        {"invalid/malformed2.obj", 0xd5779270b3c8eb6full},
    };
    std::vector<std::string> files;
    std::error_code error;
    // With the error code passed, a folder that cannot be opened gives an empty walk instead of an
    // exception, and the test is then skipped.
    for (const auto &e : std::filesystem::recursive_directory_iterator(zu_testassimp::modelfolder(), error)) {
        std::string ext = e.path().extension().string();
        // The ending is lowered so that .OBJ files count too. The unsigned char keeps tolower
        // within the range it accepts.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return (char)tolower(c); });
        if (ext == ".obj") files.push_back(e.path().string());
    }
    if (files.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    // A directory walk has no fixed order; sorting makes the conversions run in the same order on
    // every machine.
    std::sort(files.begin(), files.end());
    zu_field_setnamedkeyvalue(zu_sys_getfield(), "importer_optimizationlevel", "0");
    zu_field_setnamedkeyvalue(zu_sys_getfield(), "importer_octree", "1");
    for (const std::string &path : files) {
        // Only the folder's length is cut off, so modelfolder has to end with its slash for the
        // names to match keys such as "OBJ/box.obj".
        std::string name = path.substr(strlen(zu_testassimp::modelfolder()));
        zu_winbox_printconsol(MARK);
        zu_tscn3d *scene = zu_converter3d_importobj(path.c_str());
        uint64_t h = scenehash(scene, linessince());
        zu_scn3d_free(scene);
        auto at = stored.find(name);
        // A model without an entry fails just as a wrong hash does, and the message is then the
        // entry in the form the table uses.
        EXPECT_TRUE(at != stored.end() && at->second == h) << "{\"" << name << "\", 0x" << std::hex << h << "ull},";
    }
}

// The test models again, at the importer's default options (level 2, full
// polygon merging, lights traced, octrees) and at level 2 with the weld
// alone: every scene step that welds, on modellers' meshes.
TEST_F(Importer3dOutcomeTest, TestModelsConvertToTheStoredScenesWhenWelded)
{
    // In each pair the first hash is pass 0, with ngonify "2" and the octree on, and the second is
    // pass 1, with both at "0". For invalid/empty.obj the two are equal, since there is no scene
    // for the options to act on.
    const std::map<std::string, std::pair<uint64_t, uint64_t>> stored = {
        {"OBJ/WusonOBJ.obj", {0x7371883edb811760ull, 0x9f16039d049b912ull}},
        {"OBJ/box.obj", {0x81caa4d9b18b315bull, 0x317bc8474fea0ebdull}},
        {"OBJ/box_UTF16BE.obj", {0x84d765405844d846ull, 0x59a2aea24d20f8adull}},
        {"OBJ/box_longline.obj", {0x9f73f6977e43d96cull, 0x4b332cb6588cb6cbull}},
        {"OBJ/box_mat_with_spaces.obj", {0x750930abaf9f915bull, 0xd83884d11830a81dull}},
        {"OBJ/box_without_lineending.obj", {0x912b202d79f87e14ull, 0xf6cdca666175b716ull}},
        {"OBJ/concave_polygon.obj", {0x867b3b36fbbc1d1full, 0x715f1c1e3fb910ccull}},
        {"OBJ/cube_mtllib_after_g.obj", {0x1ca80b2c55d06715ull, 0xffbb90a81b9f08efull}},
        {"OBJ/cube_usemtl.obj", {0xd8ac76f87b68ad14ull, 0x376d7de755db3b6aull}},
        {"OBJ/cube_with_vertexcolors.obj", {0xb512a38654d9f693ull, 0x9bd62064e789b511ull}},
        {"OBJ/cube_with_vertexcolors_uni.obj", {0x2504dd05fd63fcecull, 0xbebc779499d2a822ull}},
        {"OBJ/empty_mat.obj", {0xd7693db1952786e4ull, 0x4a58ee74de76e282ull}},
        {"OBJ/multiple_spaces.obj", {0x8adf6b404a355c32ull, 0xdab33c0c5fc48fe7ull}},
        {"OBJ/number_formats.obj", {0x26dd45800e07497eull, 0xf590bc02c7fa3c93ull}},
        {"OBJ/point_cloud.obj", {0xb4c39206b0c96eb9ull, 0xceb500c32f1a432ull}},
        {"OBJ/regr01.obj", {0x355483c946d0f04bull, 0x721f99b98eafcaaull}},
        {"OBJ/regr_3429812.obj", {0xf6c902eab4d9c65full, 0xc2ffe52d9382fe20ull}},
        {"OBJ/space_in_material_name.obj", {0xcc2f1d8f45359595ull, 0x85db5324d3261836ull}},
        {"OBJ/spider.obj", {0x7306d24235f1a21ull, 0xe4acde49e7e643dull}},
        {"OBJ/testline.obj", {0xccf173d580b382abull, 0xee04f21c22a396dcull}},
        {"OBJ/testmixed.obj", {0xfa3082d075d6aaf9ull, 0xb139df51176ce41full}},
        {"OBJ/testpoints.obj", {0x73460bd92a5c845aull, 0xa020c582c5f4bfc1ull}},
        {"invalid/empty.obj", {0xaf63bd4c8601b7dfull, 0xaf63bd4c8601b7dfull}},
        {"invalid/malformed.obj", {0x5cb6a8ff3d59c022ull, 0x71542d59e1e41591ull}},
        {"invalid/malformed2.obj", {0xd16dcdf09fb44362ull, 0x3ee0d73568b2b1f3ull}},
    };
    std::vector<std::string> files;
    std::error_code error;
    for (const auto &e : std::filesystem::recursive_directory_iterator(zu_testassimp::modelfolder(), error)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return (char)tolower(c); });
        if (ext == ".obj") files.push_back(e.path().string());
    }
    if (files.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    std::sort(files.begin(), files.end());
    for (const std::string &path : files) {
        std::string name = path.substr(strlen(zu_testassimp::modelfolder()));
        uint64_t h[2];
        // Both keys are set on every pass, because pass 1 of one file would otherwise leave its
        // values to pass 0 of the next. The mark is printed inside the loop to keep the two
        // passes' lines apart.
        for (int pass = 0; pass < 2; pass++) {
            zu_field_setnamedkeyvalue(zu_sys_getfield(), "importer_ngonify", pass == 0 ? "2" : "0");
            zu_field_setnamedkeyvalue(zu_sys_getfield(), "importer_octree", pass == 0 ? "1" : "0");
            zu_winbox_printconsol(MARK);
            zu_tscn3d *scene = zu_converter3d_importobj(path.c_str());
            h[pass] = scenehash(scene, linessince());
            zu_scn3d_free(scene);
        }
        auto at = stored.find(name);
        EXPECT_TRUE(at != stored.end() && at->second.first == h[0] && at->second.second == h[1])
            << "{\"" << name << "\", {0x" << std::hex << h[0] << "ull, 0x" << h[1] << "ull}},";
    }
}

// A triangle soup: every face its own three points, as exporters of
// triangle lists write them, in groups that share their edges.
std::string soupobj(int nx, int ny, int groups, float jitter)
{
    std::string t;
    char line[160];
    // The next variable is the 1-based index of the point about to be written and runs on through
    // all groups, as OBJ indices count over the whole file.
    int rows = ny / groups, next = 1;
    for (int g = 0; g < groups; g++) {
        snprintf(line, sizeof line, "g soup%d\nusemtl mat%d\n", g, g % 2);
        t += line;
        for (int y = g * rows; y < (g + 1) * rows; y++)
            for (int x = 0; x < nx; x++)
                for (int tri = 0; tri < 2; tri++) {
                    // The two triangles of a cell, split along the diagonal from (0, 0) to (1, 1).
                    // The corners on that diagonal are written twice, once for each triangle.
                    const int corner[2][3][2] = {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}};
                    for (int k = 0; k < 3; k++) {
                        int cx = x + corner[tri][k][0], cy = y + corner[tri][k][1];
                        // Each copy of a point a little off, inside the welding size.
                        float d = jitter * (float)((next * 7) % 5 - 2) / 2.0f;
                        // The shift d takes five values from -jitter to +jitter: with jitter 0.01,
                        // points 1, 2 and 3 get 0, 0.01 and -0.005. It is added to the first
                        // coordinate and taken from the third; the height depends on the corner
                        // alone, so all copies of a point share it.
                        snprintf(line, sizeof line, "v %.5f %.5f %.5f\nvt %.4f %.4f\n", cx * 0.5 + d,
                                 (cx * 3 + cy) % 5 * 0.02, cy * 0.5 - d, (double)cx / nx, (double)cy / ny);
                        t += line;
                        next++;
                    }
                    // After three points next stands one past the last of them, so the triangle
                    // starts at next - 3: for the first one, 4 - 3 = 1.
                    int a = next - 3;
                    snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d\n", a, a, a + 1, a + 1, a + 2, a + 2);
                    t += line;
                }
    }
    return t;
}

// Generated OBJ files at the default options: groups become objects that
// share their edge points, so the scene weld snaps them together.
TEST_F(Importer3dOutcomeTest, ObjFilesConvertToTheStoredScenesAtTheDefaultOptions)
{
    const struct {
        bool soup;
        int nx, ny, groups;
        float shift; // offset (grid) or jitter (soup)
        const char *ngonify;
        uint64_t stored;
    } cases[] = {
        {false, 8, 8, 4, 0.0f, "2", 0x7829b18e843755c2ull}, {false, 12, 6, 3, 40.0f, "0", 0x948b157603fee893ull},
        {true, 6, 6, 3, 0.01f, "2", 0x96c477ccec86c134ull}, {true, 10, 8, 4, 0.02f, "0", 0x3faec3b115c1f8eaull},
        {true, 4, 4, 2, 0.0f, "1", 0x5f6d5240335454b9ull},
    };
    // Only ngonify is set here; the optimisation level and the octree key are left as the fixture
    // has them.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.soup ? "soup " : "grid ") << c.nx << "x" << c.ny);
        zu_field_setnamedkeyvalue(zu_sys_getfield(), "importer_ngonify", c.ngonify);
        std::string text = c.soup ? soupobj(c.nx, c.ny, c.groups, c.shift) : gridobj(c.nx, c.ny, c.groups, c.shift);
        zu_filememory_directinstall("weld.obj", text.data(), (int)text.size());
        zu_winbox_printconsol(MARK);
        zu_tscn3d *scene = zu_converter3d_importobj("weld.obj");
        uint64_t h = scenehash(scene, linessince());
        zu_scn3d_free(scene);
        zu_filememory_uninstall("weld.obj");
        EXPECT_EQ(h, c.stored) << "0x" << std::hex << h << "ull";
    }
}

// A scene of the seed's choosing for the scene weld: objects of points on
// a coarse lattice (so that copies and near neighbours abound), some
// touching, some far apart; faces of 1 to 6 corners with repeats, unused
// points, morph frames, normals, and now and then a corner on a point the
// object lacks or faces whose corners lie out of order.
zu_tscn3d *seededweldscene(uint32_t seed)
{
    std::mt19937 random(seed);
    auto pick = [&](int n) { return (int)(random() % (uint32_t)n); };
    zu_tscn3d *scene = zu_scn3d_new();
    int objects = 1 + pick(7);
    for (int i = 0; i < objects; i++) {
        // One object in four is moved to 1000 times its number, far from the others; the rest lie
        // within a few units, so that their points can meet across objects.
        float x = pick(4) == 0 ? 1000.0f * (float)i : (float)pick(3), y = (float)pick(2), z = 0.25f * (float)pick(3);
        zu_scn3d_insertobj3d(scene, ("o" + std::to_string(i)).c_str(), x, y, z);
        // The object is looked up by its index after the insert, so the pointer belongs to the
        // scene as it now stands.
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
        int points = pick(6) == 0 ? pick(3) : 3 + pick(40);
        for (int p = 0; p < points; p++) {
            float q[3];
            // Coordinates lie on steps of 0.3 from 0 to 2.1, and about a third are moved by up to
            // 0.1 either way. Step 3 with the largest shift gives 0.9 + 0.1 = 1.0.
            for (int a = 0; a < 3; a++)
                q[a] = 0.3f * (float)pick(8) + (pick(3) == 0 ? 0.05f * (float)(pick(5) - 2) : 0.0f);
            zu_obj3d_insertpoint(o, q[0], q[1], q[2]);
        }
        // Faces are made only when there are at least three points, which also keeps the draws on
        // points below from dividing by zero.
        int faces = points < 3 ? 0 : pick(points);
        for (int f = 0; f < faces; f++) {
            std::vector<int> corners;
            int k = 3 + pick(4);
            // One corner in four repeats the one before it. The test on c keeps back() from being
            // called on an empty list.
            for (int c = 0; c < k; c++)
                corners.push_back(c > 0 && pick(4) == 0 ? corners.back() : pick(points));
            zu_testobj3d::addface(o, corners);
            if (pick(3) == 0) zu_obj3d_setfacematerial(o, f, 0, pick(5));
        }
        // A face of one or two corners, as hand edits leave them.
        if (faces > 0 && pick(8) == 0) o->face[pick(faces)].nbpoint = (uint16_t)(1 + pick(2));
        // Both values, -1 and points + 2, lie outside the valid range of 0 to points - 1, one on
        // each side.
        if (faces > 0 && pick(10) == 0) o->pointface[pick(o->nbpointface)].point = pick(2) == 0 ? -1 : points + 2;
        // The first and last faces trade the start of their corner runs but keep their own corner
        // counts. With counts of 3 and 6, a run can then reach into the corners of another face.
        if (faces > 1 && pick(10) == 0) std::swap(o->face[0].firstpoint, o->face[faces - 1].firstpoint);
        if (points > 0 && pick(5) == 0) {
            // One to three frames, each with exactly as many points as the object. Only x is
            // moved, by 0, 1 or 2 for each point, so points that coincide in the object may part
            // in a frame.
            std::vector<std::vector<std::array<float, 3>>> frames((size_t)(1 + pick(3)));
            for (auto &frame : frames)
                for (int p = 0; p < points; p++)
                    frame.push_back({o->point[3 * p] + (float)pick(3), o->point[3 * p + 1], o->point[3 * p + 2]});
            zu_testobj3d::setmorph(o, frames);
        }
        if (pick(4) == 0) zu_obj3d_makenormpts(o);
        // The links and the sphere are made last, once points, faces and morph frames have their
        // final form.
        zu_obj3d_makepointer(o, scene);
        zu_obj3d_makesphere(o);
    }
    return scene;
}

TEST_F(Importer3dOutcomeTest, SeededScenesWeldToTheStoredScenes)
{
    const std::vector<uint64_t> stored = {
        0x2090b432a9086ea4ull, 0x3e1bb7b4721ac54dull, 0x69e6fa6cf14ec1b8ull, 0xdd3936a417004214ull,
        0x2b48711a8bc7f492ull, 0x10392f77c1df70f5ull, 0xeb238d80b301ae9bull, 0x2b6fef5118b81924ull,
        0xdee38cbe609019dcull, 0xd60a4ea91b9e24feull, 0xf50e88801c205b13ull, 0xb9e708c5f8bb17f7ull,
        0x6edcc202d8847789ull, 0x288ac446190530a8ull, 0xf359c92d7a392c3eull, 0x392c8813ac2a2fe7ull,
        0x4e37e95688eff604ull, 0xfa358b4a795542e2ull, 0x25e96d44822f91b6ull, 0x2223541cc313f14aull,
        0x730a257969de44fdull, 0xafa009d12d97ca9bull, 0x5c9ff645ef43313bull, 0x3a3857ea8602b5c7ull,
        0x9460d83c8f0fd83full, 0x6932042f57e9bbdcull, 0x6f44e8107fbea004ull, 0xbc946b260ca94ec9ull,
        0x47b92f7f0a4f3d63ull, 0x1d338d9e4bff0c31ull, 0x5233b9d2eafbfd34ull, 0x62bb3bf19558a2e5ull,
        0x4e37e95688eff604ull, 0x5f31cf6b181df0ddull, 0xbd807b899845d083ull, 0x2ebd669c7c66f2bcull,
        0x711f841622bbc2eaull, 0xe8a127dd878750f5ull, 0xfed7782b49012289ull, 0x9116a7ffb86a2079ull,
    };
    // The count stands apart from the table: raising it makes the new seeds fail and print their
    // hashes, since the size test guards the lookup.
    const int n = 40;
    for (int seed = 0; seed < n; seed++) {
        // The sizes range from below the 0.3 lattice step to well above it, taken in turn by seed:
        // seed 5 welds at 0.5. This sets the engine's global value, which TearDown restores.
        const float sizes[] = {0.25f, 0.5f, 0.1f, 1.0f};
        ptr_teng3d.weldingsize = sizes[seed % 4];
        zu_tscn3d *scene = seededweldscene((uint32_t)seed);
        // The mark comes after the scene is built, so only lines printed by the weld itself enter
        // the hash.
        zu_winbox_printconsol(MARK);
        zu_scn3d_weld(scene);
        uint64_t h = scenehash(scene, linessince());
        zu_scn3d_free(scene);
        EXPECT_TRUE(seed < (int)stored.size() && stored[(size_t)seed] == h)
            << "seed " << seed << ": 0x" << std::hex << h << "ull,";
    }
}

} // namespace
