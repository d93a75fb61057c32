// Reads arbitrary bytes as scene text: a tlx file or a Wavefront OBJ file.
// A record that comes back is walked: every face's corners must name
// vertices of its object, every text must end inside its buffer. A tlx
// file read with every line copied out gives the same record.
// Input: one byte, even for tlx, odd for OBJ; then the file's bytes. Seeds
// come from the engine's two writers and a tlx file using every kind of
// command.
#include "zu_fuzz.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_converter3d.h"
#include "zu_filememory.h"
#include "zu_importer3d.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_sys.h"

#include <cstring>

namespace {

void checktext(const char *text)
{
    if (strnlen(text, ZU_STRSIZE) >= ZU_STRSIZE) abort();
}

void walk(zu_timporter3d *r)
{
    checktext(r->scenename);
    checktext(r->targetfile);
    checktext(r->targetworld3dfile);
    for (int m = 0; m < zu_importer3d_getnbmaterial(r); m++) {
        timporter3dmaterial *mat = zu_importer3d_getmaterial(r, m);
        checktext(mat->name);
        if (mat->nbchannel < 0 || mat->nbchannel > ZU_IMPORTER3D_NBCHANNEL) abort();
    }
    for (int i = 0; i < zu_importer3d_getnbobj(r); i++) {
        timporter3dobj *o = zu_importer3d_getobj(r, i);
        checktext(o->name);
        int nbvertex = zu_importer3d_objgetnbvertex(o);
        for (int f = 0; f < zu_importer3d_objgetnbface(o); f++) {
            timporter3dface *face = zu_importer3d_objgetface(o, f);
            if (face->material < 0 || face->material >= zu_importer3d_getnbmaterial(r) + 1) abort();
            for (const timporter3dpointface &p : face->point)
                if (p.vertex < 0 || p.vertex >= nbvertex) abort();
        }
    }
}

// What the reader's two roads (lines split where they lie, or copied out
// first) must agree on, hashed: names, vertices, faces and their channels.
uint64_t shape(zu_timporter3d *r)
{
    if (r == nullptr) return 0;
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void *p, size_t n) {
        for (size_t i = 0; i < n; i++) {
            h ^= static_cast<const uint8_t *>(p)[i];
            h *= 1099511628211ull;
        }
    };
    auto text = [&mix](const char *t) { mix(t, strnlen(t, ZU_STRSIZE)); };
    for (int m = 0; m < zu_importer3d_getnbmaterial(r); m++)
        text(zu_importer3d_getmaterial(r, m)->name);
    for (int i = 0; i < zu_importer3d_getnbobj(r); i++) {
        timporter3dobj *o = zu_importer3d_getobj(r, i);
        text(o->name);
        for (int v = 0; v < zu_importer3d_objgetnbvertex(o); v++) {
            timporter3dvertex *x = zu_importer3d_objgetvertex(o, v);
            const float xyz[3] = {x->x, x->y, x->z};
            mix(xyz, sizeof xyz);
        }
        for (int f = 0; f < zu_importer3d_objgetnbface(o); f++) {
            timporter3dface *face = zu_importer3d_objgetface(o, f);
            mix(&face->nbchannel, sizeof face->nbchannel);
            mix(&face->material, sizeof face->material);
            mix(face->point, sizeof face->point);
            for (int c = 0; c < face->nbchannel && c < ZU_IMPORTER3D_NBCHANNEL; c++) {
                if (face->channelrender[c] != nullptr) text(face->channelrender[c]);
                if (face->channeltexture[c] != nullptr) text(face->channeltexture[c]);
            }
        }
    }
    return h;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("tlx_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1 << 20)) return 0;
    const char *name = (data[0] & 1) ? "fuzz.obj" : "fuzz.tlx";
    zu_filememory_directinstall(name, data + 1, (int)size - 1);
    zu_timporter3d *r = (data[0] & 1) ? zu_converter3d_preimportobj(name) : zu_converter3d_preimporttlx(name);
    if ((data[0] & 1) == 0) {
        zu_timporter3d *copied = zu_converter3d_readtlx(name, 0);
        if (shape(copied) != shape(r)) abort();
        if (copied != nullptr) zu_importer3d_free(copied);
    }
    zu_filememory_uninstall(name);
    if (r != nullptr) {
        walk(r);
        zu_importer3d_free(r);
    }
    return 0;
}

namespace {

// A scene of two objects: a quad of two channels and a triangle.
zu_tscn3d *samplescene()
{
    zu_tscn3d *s = zu_scn3d_new();
    zu_scn3d_insertmaterial3d(s, zu_bitmap_create("brick", 8, 8, 24), 0);
    zu_scn3d_insertmaterial3d(s, zu_bitmap_create("moss \"green\"", 8, 8, 24), 0);
    zu_tobj3d *a = zu_scn3d_getindexedobj3d(s, zu_scn3d_insertobj3d(s, "quad", 1, 2, 3));
    const float p[4][3] = {{0, 0, 0}, {1.5f, 0, 0}, {1.5f, -1, 0.25f}, {0, -1, 0.25f}};
    for (const auto &q : p)
        zu_obj3d_insertpoint(a, q[0], q[1], q[2]);
    zu_obj3d_insertface(a, 0, 0, 0);
    int first = a->face[0].firstpoint;
    zu_array_insertp32(a->nbpointface, a->pointface, a->nbpointface, 1);
    a->face[0].nbpoint = 4;
    for (int k = 0; k < 4; k++) {
        a->pointface[first + k].point = k;
        a->pointface[first + k].u[0] = 64.0f * (float)k;
    }
    zu_obj3d_makepointer(a, s);
    zu_obj3d_setfacenbchannel(a, 0, 2);
    zu_obj3d_setfacematerial(a, 0, 1, 1);
    zu_obj3d_setfacerender(a, 0, 1, 14);
    zu_obj3d_setcollisionid(a, 5);
    zu_tobj3d *b = zu_scn3d_getindexedobj3d(s, zu_scn3d_insertobj3d(s, "tri, (x)", 0, 0, 0));
    zu_obj3d_insertpoint(b, -1, -2, -3);
    zu_obj3d_insertpoint(b, 0.5f, 0, 0);
    zu_obj3d_insertpoint(b, 0, 7, 0);
    zu_obj3d_insertface(b, 2, 1, 0);
    zu_obj3d_makepointer(b, s);
    zu_obj3d_setfacematerial(b, 0, 0, 1);
    return s;
}

const char *const everycommand =
    "tlx_start()\nscene_usefield(0)\nscene()\nscene_targetfile(\"out.scn\")\nscene_targetworld3dfile(\"../w\")\n"
    "scene_ambientlight(1,2,3)\nscene_mergescene(\"none.scn\")\nscene_insertcameraangle(0,0,0,1,2,3)\n"
    "scene_insertcameratarget(0,0,0,1,1,1,5)\nscene_insertcameraquatern(0,0,0,0,0,0,1)\nscene_crunch(3)\n"
    "scene_radiosityitreration(2)\nmaterial(\"m\")\nmaterial_channel(\"m.tga\",\"gm_texture\",1,2,3,4)\n"
    "material_parent(\"p\")\nmaterial_animblock(1,256,2,2)\nmaterial_animtexture(0,1,1,1)\nmaterial_lod(1)\n"
    "object(\"o\",1,2,3)\nobject_insertchannel(\"t.tga\",\"mapadd\",1,2,3,4)\nobject_parent(\"q\")\n"
    "object_animquatern(0,0,0,0,0,0,1)\nobject_animmatrix(0,0,0,1,0,0,0,1,0,0,0,1)\n"
    "object_animangle(0,0,0,1,2,3)\nobject_explode(2)\nvertex(0,0,0)\nvertex_weight(10,\"o\")\nvertex(1,0,0)\n"
    "vertex(0,1,0)\nface_indexed(0,1,2,\"m\")\nface_weight(1,\"a\",2,\"b\",3,\"c\")\nface_color(1,2,3,4,5,6,7,8,9)\n"
    "face_channel(0,0,1,1,2,2,255,1,2,3,\"t\",\"gm\")\nface_twosided(1)\nface_effectchannel(1)\n"
    "face_smoothinggroup(2)\nface(0,0,0,1,0,0,0,1,0,0,0,0,\"m\")\nlight(\"l\",0,0,0,5,255,255,255)\ntlx_end()\n";

} // namespace

// Both writers' files of the sample scene, and a tlx file of every kind of
// command.
void zu_fuzz_seeds(const char *folder)
{
    zu_fuzz_start("tlx_fuzz");
    zu_tscn3d *s = samplescene();
    std::string tlx = zu_fuzz_path(folder, "written.tlx.tmp"), obj = zu_fuzz_path(folder, "written.obj.tmp");
    zu_converter3d_exporttlx(s, tlx.c_str());
    zu_converter3d_exportobj(s, obj.c_str());
    zu_fuzz_writeseed(folder, "written_tlx", zu_fuzz_prefix({0}, zu_fuzz_readfile(tlx)));
    zu_fuzz_writeseed(folder, "written_obj", zu_fuzz_prefix({1}, zu_fuzz_readfile(obj)));
    remove(tlx.c_str());
    remove(obj.c_str());
    zu_scn3d_free(s);
    zu_fuzz_bytes every(everycommand, everycommand + strlen(everycommand));
    zu_fuzz_writeseed(folder, "everycommand", zu_fuzz_prefix({0}, every));
    const char *objtext = "v 1 2 3\nv 4 5 6\nvt 0.5 0.5\ng a\nusemtl m\nf 1/1 2/1 -1/-1 1//1\nf 9 -9 0\n";
    zu_fuzz_writeseed(folder, "obj", zu_fuzz_prefix({1}, zu_fuzz_bytes(objtext, objtext + strlen(objtext))));
    // Number and corner words at the edges of the forms read where they lie.
    const char *objwords = "v -0.1234567 12345678901 -.5\nv 1.5x 2. -3\nvt 0.000001 1e3\nv 7 8\tNaN\n"
                           "f 1/1/1 -000000002/1 1234567890/-1 2/\nf 1/2x 3#4 +1/0x1 //\nf 1 2 3 4 5# c\n";
    zu_fuzz_writeseed(folder, "objwords", zu_fuzz_prefix({1}, zu_fuzz_bytes(objwords, objwords + strlen(objwords))));
}
