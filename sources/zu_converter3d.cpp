// Velkoran Zu scene exchange: the tlx text reader and writer, and the paths
// a tlx file may name.
#include "zu_converter3d.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_importer3d.h"
#include "zu_lowmem.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_winbox.h"

namespace {

void printred(const char *text) { zu_winbox_printcolorconsol(text, zu_bitmap_pixelconvert24to16(255, 0, 0)); }

// ---- Reader ----

enum tkind {
    kstart,
    kend,
    kscene,
    kusefield,
    ktargetfile,
    ktargetworld,
    kambient,
    kmergescene,
    kcameraangle,
    kcameratarget,
    kcameraquatern,
    ksetint, // one int handed to set
    kmaterial,
    kmaterialchannel,
    kmaterialparent,
    kmaterialanim, // switch, speed, size x, size y handed to anim
    kobject,
    kobjectchannel,
    kobjectparent,
    kobjectquatern,
    kobjectmatrix,
    kobjectangle,
    kvertex,
    kvertexweight,
    kface,
    kfaceindexed,
    kfaceweight,
    kfacecolor,
    kfacechannel,
    klight,
};

using tsetint = void (*)(zu_timporter3d *, int);
using tsetanim = void (*)(zu_timporter3d *, int, int, int);

struct tkeyword {
    tkind kind;
    tsetint set;
    tsetanim anim;
};

struct tnamedkeyword {
    const char *name;
    tkeyword keyword;
};

// The format's whole vocabulary. The iteration keyword keeps the spelling
// files have always been written with; the correct spelling is unknown.
const tnamedkeyword keywords[] = {
    {"tlx_start", {kstart, nullptr, nullptr}},
    {"scene", {kscene, nullptr, nullptr}},
    {"scene_usefield", {kusefield, nullptr, nullptr}},
    {"scene_targetfile", {ktargetfile, nullptr, nullptr}},
    {"scene_targetworld3dfile", {ktargetworld, nullptr, nullptr}},
    {"scene_ambientlight", {kambient, nullptr, nullptr}},
    {"scene_mergescene", {kmergescene, nullptr, nullptr}},
    {"scene_insertcameraangle", {kcameraangle, nullptr, nullptr}},
    {"scene_insertcameratarget", {kcameratarget, nullptr, nullptr}},
    {"scene_insertcameraquatern", {kcameraquatern, nullptr, nullptr}},
    {"scene_optimizationlevel", {ksetint, zu_importer3d_scenesetoptimizationlevel, nullptr}},
    {"scene_welding", {ksetint, zu_importer3d_scenesetwelding, nullptr}},
    {"scene_ngonify", {ksetint, zu_importer3d_scenesetngonify, nullptr}},
    {"scene_octree", {ksetint, zu_importer3d_scenesetoctree, nullptr}},
    {"scene_weldingsize", {ksetint, zu_importer3d_scenesetweldingsize, nullptr}},
    {"scene_xyzcenter", {ksetint, zu_importer3d_scenesetxyzcenter, nullptr}},
    {"scene_ycenter", {ksetint, zu_importer3d_scenesetycenter, nullptr}},
    {"scene_pivotcenter", {ksetint, zu_importer3d_scenesetpivotcenter, nullptr}},
    {"scene_texturecompression", {ksetint, zu_importer3d_scenesettexturecompression, nullptr}},
    {"scene_lightraytracing", {ksetint, zu_importer3d_scenesetlightraytracing, nullptr}},
    {"scene_lightradiosity", {ksetint, zu_importer3d_scenesetlightradiosity, nullptr}},
    {"scene_fastradiosity", {ksetint, zu_importer3d_scenesetfastradiosity, nullptr}},
    {"scene_scale", {ksetint, zu_importer3d_scenesetscale, nullptr}},
    {"scene_radiosityradius", {ksetint, zu_importer3d_scenesetradiosityradius, nullptr}},
    {"scene_radiosityattenuation", {ksetint, zu_importer3d_scenesetradiosityattenuation, nullptr}},
    {"scene_cameraspeed", {ksetint, zu_importer3d_scenesetcameraspeed, nullptr}},
    {"scene_quaternspeed", {ksetint, zu_importer3d_scenesetquaternspeed, nullptr}},
    {"scene_morphspeed", {ksetint, zu_importer3d_scenesetmorphspeed, nullptr}},
    {"scene_releaselight", {ksetint, zu_importer3d_scenesetreleaselight, nullptr}},
    {"scene_smoothlight", {ksetint, zu_importer3d_scenesetsmoothlight, nullptr}},
    {"scene_forcenormal", {ksetint, zu_importer3d_scenesetforcenormal, nullptr}},
    {"scene_preserveemptyobject", {ksetint, zu_importer3d_scenesetpreserveemptyobject, nullptr}},
    {"scene_releasefirstframe", {ksetint, zu_importer3d_scenesetreleasefirstframe, nullptr}},
    {"scene_crunch", {ksetint, zu_importer3d_scenesetcrunch, nullptr}},
    {"scene_hierarchisedanimation", {ksetint, zu_importer3d_scenesethierarchisedanimation, nullptr}},
    {"scene_radiosityitreration", {ksetint, zu_importer3d_scenesetradiosityiteration, nullptr}},
    {"material", {kmaterial, nullptr, nullptr}},
    {"material_channel", {kmaterialchannel, nullptr, nullptr}},
    {"material_parent", {kmaterialparent, nullptr, nullptr}},
    {"material_animblock", {kmaterialanim, nullptr, zu_importer3d_materialsetanimblock}},
    {"material_animscroll", {kmaterialanim, nullptr, zu_importer3d_materialsetanimscroll}},
    {"material_animwave", {kmaterialanim, nullptr, zu_importer3d_materialsetanimwave}},
    {"material_animtexture", {kmaterialanim, nullptr, zu_importer3d_materialsetanimtexture}},
    {"material_collisionid", {ksetint, zu_importer3d_materialsetcollisionid, nullptr}},
    {"material_hidden", {ksetint, zu_importer3d_materialsethidden, nullptr}},
    {"material_lod", {ksetint, zu_importer3d_materialsetlod, nullptr}},
    {"material_zlimit", {ksetint, zu_importer3d_materialsetzlimit, nullptr}},
    {"material_twosided", {ksetint, zu_importer3d_materialsettwosided, nullptr}},
    {"material_effectchannel", {ksetint, zu_importer3d_materialseteffectchannel, nullptr}},
    {"material_smoothinggroup", {ksetint, zu_importer3d_materialsetsmoothinggroup, nullptr}},
    {"material_smoothlight", {ksetint, zu_importer3d_materialsetsmoothlight, nullptr}},
    {"material_simplelight", {ksetint, zu_importer3d_materialsetsimplelight, nullptr}},
    {"material_sprite", {ksetint, zu_importer3d_materialsetsprite, nullptr}},
    {"material_facemap", {ksetint, zu_importer3d_materialsetfacemap, nullptr}},
    {"material_cubemap", {ksetint, zu_importer3d_materialsetcubemap, nullptr}},
    {"material_spheremap", {ksetint, zu_importer3d_materialsetspheremap, nullptr}},
    {"material_forcenormal", {ksetint, zu_importer3d_materialsetforcenormal, nullptr}},
    {"material_envlight", {ksetint, zu_importer3d_materialsetenvlight, nullptr}},
    {"material_envmap", {ksetint, zu_importer3d_materialsetenvmap, nullptr}},
    {"material_refmap", {ksetint, zu_importer3d_materialsetrefmap, nullptr}},
    {"material_absmap", {ksetint, zu_importer3d_materialsetabsmap, nullptr}},
    {"material_mipmap", {ksetint, zu_importer3d_materialsetmipmap, nullptr}},
    {"material_filtering", {ksetint, zu_importer3d_materialsetfiltering, nullptr}},
    {"material_compression", {ksetint, zu_importer3d_materialsetcompression, nullptr}},
    {"material_dynamic", {ksetint, zu_importer3d_materialsetdynamic, nullptr}},
    {"object", {kobject, nullptr, nullptr}},
    {"object_insertchannel", {kobjectchannel, nullptr, nullptr}},
    {"object_parent", {kobjectparent, nullptr, nullptr}},
    {"object_animquatern", {kobjectquatern, nullptr, nullptr}},
    {"object_animmatrix", {kobjectmatrix, nullptr, nullptr}},
    {"object_animangle", {kobjectangle, nullptr, nullptr}},
    {"object_collisionid", {ksetint, zu_importer3d_objsetcollisionid, nullptr}},
    {"object_empty", {ksetint, zu_importer3d_objsetempty, nullptr}},
    {"object_hidden", {ksetint, zu_importer3d_objsethidden, nullptr}},
    {"object_lod", {ksetint, zu_importer3d_objsetlod, nullptr}},
    {"object_zlimit", {ksetint, zu_importer3d_objsetzlimit, nullptr}},
    {"object_explode", {ksetint, zu_importer3d_objsetexplode, nullptr}},
    {"object_twosided", {ksetint, zu_importer3d_objsettwosided, nullptr}},
    {"object_effectchannel", {ksetint, zu_importer3d_objseteffectchannel, nullptr}},
    {"object_smoothlight", {ksetint, zu_importer3d_objsetsmoothlight, nullptr}},
    {"object_simplelight", {ksetint, zu_importer3d_objsetsimplelight, nullptr}},
    {"object_sprite", {ksetint, zu_importer3d_objsetsprite, nullptr}},
    {"object_facemap", {ksetint, zu_importer3d_objsetfacemap, nullptr}},
    {"object_cubemap", {ksetint, zu_importer3d_objsetcubemap, nullptr}},
    {"object_spheremap", {ksetint, zu_importer3d_objsetspheremap, nullptr}},
    {"object_forcenormal", {ksetint, zu_importer3d_objsetforcenormal, nullptr}},
    {"object_envlight", {ksetint, zu_importer3d_objsetenvlight, nullptr}},
    {"object_envmap", {ksetint, zu_importer3d_objsetenvmap, nullptr}},
    {"object_refmap", {ksetint, zu_importer3d_objsetrefmap, nullptr}},
    {"object_absmap", {ksetint, zu_importer3d_objsetabsmap, nullptr}},
    {"vertex", {kvertex, nullptr, nullptr}},
    {"vertex_weight", {kvertexweight, nullptr, nullptr}},
    {"face", {kface, nullptr, nullptr}},
    {"face_indexed", {kfaceindexed, nullptr, nullptr}},
    {"face_weight", {kfaceweight, nullptr, nullptr}},
    {"face_color", {kfacecolor, nullptr, nullptr}},
    {"face_channel", {kfacechannel, nullptr, nullptr}},
    {"face_twosided", {ksetint, zu_importer3d_facesettwosided, nullptr}},
    {"face_effectchannel", {ksetint, zu_importer3d_faceseteffectchannel, nullptr}},
    {"face_smoothinggroup", {ksetint, zu_importer3d_facesetsmoothinggroup, nullptr}},
    {"light", {klight, nullptr, nullptr}},
    {"tlx_end", {kend, nullptr, nullptr}},
};

const tkeyword *findkeyword(const char *lowercase)
{
    static const std::unordered_map<std::string_view, tkeyword> table = [] {
        std::unordered_map<std::string_view, tkeyword> t;
        for (const tnamedkeyword &k : keywords)
            t.emplace(k.name, k.keyword);
        return t;
    }();
    auto found = table.find(std::string_view(lowercase));
    return found == table.end() ? nullptr : &found->second;
}

// The keywords a file has used, as written: a file says the same few
// again and again, and is spared the lower-casing and the table's hash.
struct tknownkeywords {
    struct tentry {
        char text[32];
        int32_t size;
        const tkeyword *keyword;
    };
    tentry entry[32] = {};

    const tkeyword *find(const char *word, int n)
    {
        if (n == 0 || n >= (int)sizeof entry[0].text) return lookup(word, n);
        tentry &e = entry[(n * 7 + (uint8_t)word[n - 1] + (uint8_t)word[n / 2] * 3) % 32];
        if (e.keyword != nullptr && e.size == n && memcmp(e.text, word, (size_t)n) == 0) return e.keyword;
        memcpy(e.text, word, (size_t)n);
        e.size = n;
        e.keyword = lookup(word, n);
        return e.keyword;
    }
    static const tkeyword *lookup(const char *word, int n)
    {
        tstr lowercase;
        int m = n < ZU_STRSIZE - 1 ? n : ZU_STRSIZE - 1;
        memcpy(lowercase, word, (size_t)m);
        lowercase[m] = 0;
        zu_str_lcase(lowercase);
        return findkeyword(lowercase);
    }
};

// The arguments of one line; a missing one reads as empty text and 0.
bool plainspan(const zu_tconverter3dline *l, int n, const char **text, int *size);

struct targuments {
    zu_tconverter3dline split;
    tstr field;

    const char *text(int n, char *into)
    {
        zu_converter3d_getlinefield(&split, n, into);
        return into;
    }
    // Numbers of a plain line are read where they lie.
    int integer(int n)
    {
        const char *p = nullptr;
        int size = 0;
        if (plainspan(&split, n, &p, &size)) return zu_converter3d_wordtoint(p, size);
        text(n, field);
        return zu_converter3d_wordtoint(field, (int)strlen(field));
    }
    float real(int n)
    {
        const char *p = nullptr;
        int size = 0;
        if (plainspan(&split, n, &p, &size)) return zu_converter3d_wordtofloat(p, size);
        text(n, field);
        return zu_converter3d_wordtofloat(field, (int)strlen(field));
    }
    // Angles are written as floats and taken whole; a value no int holds
    // gives the nearest one (and not a number 0).
    int angle(int n)
    {
        float v = real(n);
        if (!(v == v)) return 0;
        if (v >= 2147483520.0f) return INT32_MAX;
        if (v <= -2147483648.0f) return INT32_MIN;
        return (int)v;
    }
};

// The path a tlx line names, resolved beside the tlx file; a path that
// would leave its folder is refused on the console.
bool namedpath(const char *tlxfilename, const char *path, char *resolved)
{
    if (zu_converter3d_resolvepath(tlxfilename, path, resolved) == 0) return true;
    tstr line;
    zu_str_copy(line, "Warning, path outside the scene's folder ignored: ");
    int room = ZU_STRSIZE - 1 - zu_str_getsize(line);
    strncat(line, path, (size_t)room);
    printred(line);
    return false;
}

void run(zu_timporter3d *&im, const tkeyword &k, targuments &a, const char *filename)
{
    tstr t0, t1, t2, t3;
    switch (k.kind) {
    case kstart:
        if (im == nullptr) {
            im = zu_importer3d_new();
            zu_importer3d_confinetargets(im, filename);
        }
        break;
    case kend:
        break;
    case kscene: {
        tstr bare;
        zu_str_getfilename(bare, filename);
        zu_importer3d_scenesetname(im, bare, filename);
        break;
    }
    case kusefield: zu_importer3d_usefield(im, a.integer(1)); break;
    case ktargetfile:
    case ktargetworld:
        if (im == nullptr || !namedpath(filename, a.text(1, t0), t1)) break;
        if (k.kind == ktargetfile)
            zu_importer3d_scenesettargetfile(im, t1);
        else
            zu_importer3d_scenesettargetworld3dfile(im, t1);
        break;
    case kambient: zu_importer3d_scenesetambientlight(im, a.integer(1), a.integer(2), a.integer(3)); break;
    case kmergescene:
        if (im == nullptr || !namedpath(filename, a.text(1, t0), t1) || t1[0] == 0) break;
        zu_importer3d_scenemergescene(im, zu_scn3d_load(t1));
        break;
    case kcameraangle:
        zu_importer3d_sceneinsertcameraangle(im, a.real(1), a.real(2), a.real(3), a.angle(4), a.angle(5), a.angle(6));
        break;
    case kcameratarget:
        zu_importer3d_sceneinsertcameratarget(im, a.real(1), a.real(2), a.real(3), a.real(4), a.real(5), a.real(6),
                                              a.angle(7));
        break;
    case kcameraquatern:
        zu_importer3d_sceneinsertcameraquatern(im, a.real(1), a.real(2), a.real(3), a.real(4), a.real(5), a.real(6),
                                               a.real(7));
        break;
    case ksetint: k.set(im, a.integer(1)); break;
    case kmaterial: zu_importer3d_materialinsert(im, a.text(1, t0)); break;
    case kmaterialchannel:
        zu_importer3d_materialinsertchannel(im, nullptr, a.text(1, t0), a.text(2, t1), a.integer(3), a.integer(4),
                                            a.integer(5), a.integer(6));
        break;
    case kmaterialparent: zu_importer3d_materialsetparent(im, a.text(1, t0)); break;
    case kmaterialanim:
        if (strcmp(a.text(1, t0), "0") != 0) k.anim(im, a.integer(2), a.integer(3), a.integer(4));
        break;
    case kobject: zu_importer3d_objinsert(im, a.text(1, t0), a.real(2), a.real(3), a.real(4)); break;
    case kobjectchannel:
        a.text(2, t1);
        zu_importer3d_objinsertchannel(im, a.text(1, t0), t1, a.integer(3), a.integer(4), a.integer(5), a.integer(6));
        break;
    case kobjectparent: zu_importer3d_objsetparent(im, a.text(1, t0)); break;
    case kobjectquatern:
        zu_importer3d_objinsertanimquatern(im, a.real(1), a.real(2), a.real(3), a.real(4), a.real(5), a.real(6),
                                           a.real(7));
        break;
    case kobjectmatrix:
        zu_importer3d_objinsertanimmatrix(im, a.real(1), a.real(2), a.real(3), a.real(4), a.real(5), a.real(6),
                                          a.real(7), a.real(8), a.real(9), a.real(10), a.real(11), a.real(12));
        break;
    case kobjectangle:
        zu_importer3d_objinsertanimangle(im, a.real(1), a.real(2), a.real(3), a.angle(4), a.angle(5), a.angle(6));
        break;
    case kvertex: zu_importer3d_vertexinsert(im, a.real(1), a.real(2), a.real(3)); break;
    case kvertexweight: zu_importer3d_vertexweight(im, a.integer(1), a.text(2, t0)); break;
    case kface:
        // Arguments 10 to 12 are written but carry nothing the importer takes.
        zu_importer3d_faceinsert(im, a.real(1), a.real(2), a.real(3), a.real(4), a.real(5), a.real(6), a.real(7),
                                 a.real(8), a.real(9), a.text(13, t0));
        break;
    case kfaceindexed:
        zu_importer3d_faceinsertindexed(im, a.integer(1), a.integer(2), a.integer(3), a.text(4, t0));
        break;
    case kfaceweight:
        zu_importer3d_faceweight(im, a.integer(1), a.text(2, t0), a.integer(3), a.text(4, t1), a.integer(5),
                                 a.text(6, t2));
        break;
    case kfacecolor:
        zu_importer3d_facesetcolor(im, a.integer(1), a.integer(2), a.integer(3), a.integer(4), a.integer(5),
                                   a.integer(6), a.integer(7), a.integer(8), a.integer(9));
        break;
    case kfacechannel:
        a.text(12, t3);
        zu_importer3d_faceinsertchannel(im, a.real(1), a.real(2), a.real(3), a.real(4), a.real(5), a.real(6),
                                        a.integer(7), a.integer(8), a.integer(9), a.integer(10), a.text(11, t2), t3);
        break;
    case klight:
        zu_importer3d_lightinsert(im, a.text(1, t0), a.real(2), a.real(3), a.real(4), a.real(5), a.integer(6),
                                  a.integer(7), a.integer(8));
        break;
    }
}

// ---- Writer ----

struct twriter {
    std::string out;

    void line(const char *text)
    {
        out += text;
        out += '\n';
    }
    void real(float v)
    {
        char text[64];
        zu_converter3d_floattoword(text, v);
        out += text;
    }
    void integer(int v)
    {
        char text[16];
        zu_str_inttodec(text, v);
        out += text;
    }
    // A quote inside the text is written twice, as the reader takes it.
    void text(const char *t)
    {
        out += '"';
        for (const char *p = t == nullptr ? "" : t; *p != 0; p++) {
            if (*p == '"') out += '"';
            out += *p;
        }
        out += '"';
    }
    void open(const char *keyword)
    {
        out += keyword;
        out += '(';
    }
    void comma() { out += ','; }
    void close() { out += ")\n"; }
    void setting(const char *keyword, int v)
    {
        open(keyword);
        integer(v);
        close();
    }
};

const char *picturename(zu_tscn3d *scene, int material)
{
    const char *name = zu_bitmap_getname(zu_material3d_getbitmap(zu_scn3d_getindexedmaterial3d(scene, material)));
    return name == nullptr ? "" : name;
}

const char *const scenelines[] = {
    "scene_usefield(0)",           "scene_welding(1)",          "scene_ngonify(2)",
    "scene_octree(1)",             "scene_weldingsize(256)",    "scene_xyzcenter(1)",
    "scene_ycenter(0)",            "scene_pivotcenter(0)",      "scene_texturecompression(1)",
    "scene_lightraytracing(1)",    "scene_lightradiosity(0)",   "scene_fastradiosity(1)",
    "scene_scale(256)",            "scene_radiosityitreration(1)", "scene_radiosityradius(4)",
    "scene_radiosityattenuation(32)", "scene_cameraspeed(256)", "scene_quaternspeed(256)",
    "scene_morphspeed(256)",       "scene_ambientlight(0,0,0)", "scene_releaselight(1)",
    "scene_smoothlight(1)",        "scene_forcenormal(0)",      "scene_preserveemptyobject(0)",
    "scene_releasefirstframe(0)",
};

const char *const materiallines[] = {
    "material_collisionid(0x0)", "material_hidden(0)",      "material_lod(0)",
    "material_zlimit(0)",        "material_twosided(0)",    "material_effectchannel(3)",
    "material_smoothinggroup(1)", "material_smoothlight(0)", "material_simplelight(0)",
    "material_sprite(0)",        "material_facemap(0)",     "material_cubemap(0)",
    "material_spheremap(0)",     "material_forcenormal(0)", "material_envlight(0)",
    "material_envmap(0)",        "material_refmap(0)",      "material_absmap(0)",
    "material_mipmap(1)",        "material_filtering(1)",   "material_compression(1)",
    "material_dynamic(0)",       "material_animblock(0,256,0,0)", "material_animscroll(0,256,0,0)",
};

void writematerial(twriter &w, zu_tscn3d *scene, int m)
{
    const char *name = picturename(scene, m);
    w.open("material");
    w.text(name);
    w.close();
    tstr texture;
    zu_str_copy(texture, name);
    if (zu_str_getsize(texture) < ZU_STRSIZE - 5) zu_str_append(texture, ".tga");
    w.open("material_channel");
    w.text(texture);
    w.out += ",\"gm_texture\",255,255,255,255)\n";
    w.line("material_parent(\"\")");
    for (const char *l : materiallines)
        w.line(l);
}

void writeface(twriter &w, zu_tscn3d *scene, zu_tobj3d *o, int f)
{
    int n = zu_obj3d_getnbpointface(o, f);
    int nbchannel = zu_obj3d_getfacenbchannel(o, f);
    for (int k = 0; k + 2 < n; k++) {
        const int corner[3] = {0, k + 1, k + 2};
        w.open("face_indexed");
        for (int c : corner) {
            w.integer(zu_obj3d_getpointfaceindex(o, f, c));
            w.comma();
        }
        w.text(picturename(scene, zu_obj3d_getfacematerial(o, f, 0)));
        w.close();
        w.open("face_color");
        for (int i = 0; i < 3; i++) {
            int32_t level = 0, red = 0, green = 0, blue = 0;
            zu_obj3d_getpointfacecolor(o, f, corner[i], &level, &red, &green, &blue);
            w.integer(red);
            w.comma();
            w.integer(green);
            w.comma();
            w.integer(blue);
            if (i < 2) w.comma();
        }
        w.close();
        for (int ch = 0; ch < nbchannel; ch++) {
            w.open("face_channel");
            for (int c : corner) {
                float u = 0, v = 0;
                zu_obj3d_getpointfacecoordmap(o, f, ch, c, &u, &v);
                w.real(u);
                w.comma();
                w.real(v);
                w.comma();
            }
            int32_t level = 0, red = 0, green = 0, blue = 0;
            zu_obj3d_getfacecolor(o, f, ch, &level, &red, &green, &blue);
            for (int32_t v : {level, red, green, blue}) {
                w.integer(v);
                w.comma();
            }
            w.text(picturename(scene, zu_obj3d_getfacematerial(o, f, ch)));
            w.comma();
            int mode = zu_obj3d_getfacerender(o, f, ch);
            w.text(mode >= 0 && mode < ZU_RENDER_NBMODE ? zu_render_modename[mode] : "");
            w.close();
        }
        w.setting("face_twosided", (zu_obj3d_getfaceflag(o, f) & 1) != 0);
    }
}

void writeobject(twriter &w, zu_tscn3d *scene, zu_tobj3d *o)
{
    w.line("");
    float px = 0, py = 0, pz = 0;
    zu_obj3d_getpos(o, &px, &py, &pz);
    w.open("object");
    w.text(zu_obj3d_getname(o));
    for (float v : {px, py, pz}) {
        w.comma();
        w.real(v);
    }
    w.close();
    w.line("object_parent(\"\")");
    char hex[16];
    zu_str_inttohex(hex, zu_obj3d_getcollisionid(o));
    w.open("object_collisionid");
    w.out += hex;
    w.close();
    w.line("object_empty(0)");
    w.setting("object_hidden", zu_obj3d_ishided(o) != 0);
    w.setting("object_lod", zu_obj3d_getlod(o) != 0);
    w.setting("object_zlimit", zu_obj3d_getzlimit(o));
    w.line("object_twosided(0)");
    w.line("object_effectchannel(3)");
    w.setting("object_smoothlight", zu_obj3d_getsmoothlight(o) != 0);
    w.setting("object_simplelight", zu_obj3d_getsimplelight(o) != 0);
    w.setting("object_sprite", zu_obj3d_issprite(o) != 0);
    w.line("object_facemap(0)");
    w.line("object_cubemap(0)");
    w.line("object_spheremap(0)");
    w.setting("object_forcenormal", zu_obj3d_getforcenormal(o) != 0);
    w.setting("object_envlight", zu_obj3d_getenvlight(o) != 0);
    w.setting("object_envmap", zu_obj3d_getenvmap(o) != 0);
    w.setting("object_refmap", zu_obj3d_getrefmap(o) != 0);
    w.setting("object_absmap", zu_obj3d_getabsmap(o) != 0);
    for (int p = 0, n = zu_obj3d_getnbpoint(o); p < n; p++) {
        float x = 0, y = 0, z = 0;
        zu_obj3d_getpointsrc3d(o, p, &x, &y, &z);
        w.open("vertex");
        w.real(x);
        w.comma();
        w.real(y);
        w.comma();
        w.real(z);
        w.close();
    }
    for (int f = 0, n = zu_obj3d_getnbface(o); f < n; f++)
        writeface(w, scene, o, f);
}

// The next raw line of the text: at most 511 characters taken, a line feed
// ends it and is consumed, carriage returns and NULs are dropped and tabs
// read as blanks; false at the end of the text.
bool rawline(const uint8_t *data, int size, char *line, int32_t *position, int *length)
{
    int p = *position, n = 0;
    line[0] = 0;
    if (p < 0 || p >= size) return false;
    // Most lines hold none of the characters that change: copied whole.
    int room = size - p < ZU_STRSIZE - 1 ? size - p : ZU_STRSIZE - 1;
    const uint8_t *feed = static_cast<const uint8_t *>(memchr(data + p, 10, (size_t)room));
    int take = feed != nullptr ? (int)(feed - (data + p)) : room;
    // Looked at whole, without an early stop: the loop runs many bytes a step.
    bool changes = false;
    for (int i = 0; i < take; i++) {
        uint8_t c = data[p + i];
        changes |= c == 13 || c == 0 || c == 9;
    }
    if (!changes) {
        memcpy(line, data + p, (size_t)take);
        line[take] = 0;
        *position = p + take + (feed != nullptr ? 1 : 0);
        *length = take;
        return true;
    }
    for (int taken = 0; taken < ZU_STRSIZE - 1 && p < size; taken++) {
        uint8_t c = data[p++];
        if (c == 10) break;
        if (c == 13 || c == 0) continue;
        line[n++] = (char)(c == 9 ? 32 : c);
    }
    line[n] = 0;
    *position = p;
    *length = n;
    return true;
}

// ---- Line fields ----

inline bool isquotechar(char c) { return c == '"' || c == '\''; }

// Characters that mean something to the splitter outside quotes; the rest
// is copied as it comes.
constexpr struct tspecialchars {
    bool is[256];
    constexpr tspecialchars() : is()
    {
        for (const char *p = " ,()\"';#/"; *p != 0; p++)
            is[(uint8_t)*p] = true;
    }
    bool operator[](uint8_t c) const { return is[c]; }
} special;

inline bool commentat(const zu_tconverter3dline *l, int p)
{
    char c = l->text[p];
    if (c == ';' || c == '#') return true;
    return c == '/' && p + 1 < l->size && (l->text[p + 1] == '/' || l->text[p + 1] == '*');
}

// Whether c separates field i from the one before it.
inline bool separator(char c, int i) { return c == ' ' || c == ',' || (c == '(' && i == 1); }

// The plain form: a keyword, "(", arguments that are runs of ordinary
// characters or double-quoted texts without a quote inside, separated by
// single commas, and the closing ")" as the line's last character. Each
// field's start (its first character, the quote for a quoted one) is
// noted; false for any other line.
bool plainline(zu_tconverter3dline *l)
{
    const char *t = l->text;
    int n = l->size, p = 0, count = 0;
    while (p < n && !special[(uint8_t)t[p]])
        p++;
    if (p == 0 || p >= n || t[p] != '(' || t[n - 1] != ')') return false;
    l->start[count++] = 0;
    p++;
    for (;;) {
        l->start[count++] = (int16_t)p;
        if (p < n && t[p] == '"') {
            const char *close = static_cast<const char *>(memchr(t + p + 1, '"', (size_t)(n - p - 1)));
            if (close == nullptr) return false;
            p = (int)(close - t) + 1;
        } else {
            int from = p;
            while (p < n && !special[(uint8_t)t[p]])
                p++;
            if (p == from) return false;
        }
        if (p == n - 1) break; // the closing ")"
        if (p >= n || t[p] != ',' || count >= ZU_STRSIZE) return false;
        p++;
    }
    l->nbplain = count;
    return true;
}

// Where a tlx line ends: at its first comment outside quotes, or its end.
// The comment ends the line as the end would, so a ")" before it closes
// the call (the field splitter alone would keep it in the last argument).
int beforecomment(const char *line, int size)
{
    char quote = 0;
    for (int p = 0; p < size; p++) {
        char c = line[p];
        if (quote != 0) {
            if (c == quote) {
                if (p + 1 < size && line[p + 1] == quote)
                    p++;
                else
                    quote = 0;
            }
        } else if (isquotechar(c)) {
            quote = c;
        } else if (c == ';' || c == '#' || (c == '/' && p + 1 < size && (line[p + 1] == '/' || line[p + 1] == '*'))) {
            return p;
        }
    }
    return size;
}

void splitline(zu_tconverter3dline *split, const char *line, int size)
{
    split->text = line;
    split->size = size < ZU_STRSIZE - 1 ? size : ZU_STRSIZE - 1;
    split->nbknown = 1;
    split->missing = -1;
    split->callform = 0;
    split->nbplain = 0;
    split->start[0] = 0;
    if (!plainline(split)) {
        split->nbplain = 0;
        split->start[0] = 0;
    }
}

// What ends a run of a line read where it lies: the splitter's special
// characters, and those the raw line reading stops at or changes. Inside
// double quotes only the closing quote and the latter end a run.
constexpr struct tinplacechars {
    bool outside[256], quoted[256];
    constexpr tinplacechars() : outside(), quoted()
    {
        for (const char *p = " ,()\"';#/"; *p != 0; p++)
            outside[(uint8_t)*p] = true;
        for (uint8_t c : {0, 9, 10, 13}) {
            outside[c] = true;
            quoted[c] = true;
        }
        quoted[(uint8_t)'"'] = true;
    }
} inplace;

// From q, the first byte that ends a plain run, or limit: four bytes a
// step while they are there, with one bounds test for the four.
inline int plainrun(const char *t, int q, int limit)
{
    const bool *stop = inplace.outside;
    for (; q + 4 <= limit; q += 4) {
        if (stop[(uint8_t)t[q]]) return q;
        if (stop[(uint8_t)t[q + 1]]) return q + 1;
        if (stop[(uint8_t)t[q + 2]]) return q + 2;
        if (stop[(uint8_t)t[q + 3]]) return q + 3;
    }
    while (q < limit && !stop[(uint8_t)t[q]])
        q++;
    return q;
}

// The next raw line when it has the writers' plain form (see plainline)
// and nothing the raw reading would change: split where it lies in the
// text, with no copy, and the position moved past it. Any other line
// (false) takes the general road from the same position.
bool plainlineinplace(const uint8_t *data, int size, int32_t *position, zu_tconverter3dline *l)
{
    int p = *position;
    if (p < 0 || p >= size) return false;
    const char *t = reinterpret_cast<const char *>(data + p);
    // A line of up to 510 characters and its line feed is read whole; at
    // the end of the text, up to 511 without one.
    int limit = size - p < ZU_STRSIZE - 1 ? size - p : ZU_STRSIZE - 1;
    int q = plainrun(t, 0, limit), count = 0;
    if (q == 0 || q >= limit || t[q] != '(') return false;
    l->start[count++] = 0;
    q++;
    for (;;) {
        l->start[count++] = (int16_t)q;
        if (q < limit && t[q] == '"') {
            q++;
            while (q < limit && !inplace.quoted[(uint8_t)t[q]])
                q++;
            if (q >= limit || t[q] != '"') return false;
            q++;
        } else {
            int from = q;
            q = plainrun(t, q, limit);
            if (q == from) return false;
        }
        if (q >= limit) return false;
        if (t[q] == ')') break;
        if (t[q] != ',' || count >= ZU_STRSIZE) return false;
        q++;
    }
    int length = q + 1;
    bool feed = p + length < size;
    if (feed && (t[length] != 10 || length > ZU_STRSIZE - 2)) return false;
    l->text = t;
    l->size = length;
    l->nbknown = 1;
    l->missing = -1;
    l->callform = 0;
    l->nbplain = count;
    *position = p + length + (feed ? 1 : 0);
    return true;
}

// A field of a plain line, with the code the general splitter gives it:
// 0 for the keyword, then the separator before it (32 for "(", 44 for
// ","), 0x80 added for a quoted one; -1 beyond the last.
int plainfield(const zu_tconverter3dline *l, int n, char *field)
{
    const char *p = nullptr;
    int size = 0;
    plainspan(l, n, &p, &size);
    memcpy(field, p, (size_t)size);
    field[size] = 0;
    if (n >= l->nbplain) return -1;
    if (n == 0) return 0;
    return (n == 1 ? 32 : 44) | (l->text[l->start[n]] == '"' ? 0x80 : 0);
}

// Where field n of a plain line lies (a missing one is empty); false for a
// line of another form.
bool plainspan(const zu_tconverter3dline *l, int n, const char **text, int *size)
{
    if (l->nbplain <= 0 || n < 0) return false;
    if (n >= l->nbplain) {
        *text = "";
        *size = 0;
        return true;
    }
    // Each field ends one character before the next one starts (at its
    // comma, or at "(" for the keyword), the last at the closing ")"; a
    // quoted one a character earlier still, at its closing quote.
    const char *t = l->text;
    int p = l->start[n], next = n + 1 < l->nbplain ? l->start[n + 1] : l->size, end = next - 1;
    if (n > 0 && t[p] == '"') {
        p++;
        end--;
    }
    *text = t + p;
    *size = end - p;
    return true;
}

// From the start of field i's separators, the start of field i + 1's: false
// when field i + 1 does not exist. A quoted part ends a skipped field at
// its closing quote.
bool skipfield(zu_tconverter3dline *l, int i, int &p)
{
    const char *t = l->text;
    for (;;) {
        if (p >= l->size || commentat(l, p)) return false;
        if (t[p] == ',' && i == 0) return false;
        if (!separator(t[p], i)) break;
        p++;
    }
    char quote = 0;
    for (;;) {
        if (p >= l->size) return false;
        char c = t[p];
        if (quote != 0) {
            p++;
            if (c != quote) continue;
            if (p < l->size && t[p] == quote) {
                p++;
                continue;
            }
            return true;
        }
        if (commentat(l, p)) return false;
        if (c == ',') return true;
        if (i == 0 && c == ' ') return true;
        if (i == 0 && c == '(') {
            l->callform = 1;
            return true;
        }
        if (isquotechar(c)) quote = c;
        p++;
    }
}

} // namespace

namespace {

// A plain decimal ending at the character end, the place after that
// character given; false for any other word, which the number reader reads.
inline bool plaindecimal(const char *p, char end, const char *limit, const char **after, float *value)
{
    const char *q = zu_converter3d_plaindecimal(p, limit, value);
    if (q == nullptr || q >= limit || *q != end) return false;
    *after = q + 1;
    return true;
}

// A vertex line exactly as the writer gives it, vertex(x,y,z) of plain
// decimals and its line feed, read in one pass: the same values the
// splitter and the number reader give. False for any other line (the
// position stays), which takes the splitter's road.
bool plainvertex(const uint8_t *data, int size, int32_t *position, float *xyz)
{
    int p = *position;
    if (p < 0 || size - p < 16) return false;
    const char *t = reinterpret_cast<const char *>(data + p);
    // A line read whole by the raw reading: 510 characters and the feed.
    const char *limit = t + (size - p < ZU_STRSIZE - 1 ? size - p : ZU_STRSIZE - 1);
    if (memcmp(t, "vertex(", 7) != 0) return false;
    const char *q = t + 7;
    if (!plaindecimal(q, ',', limit, &q, &xyz[0]) || !plaindecimal(q, ',', limit, &q, &xyz[1]) ||
        !plaindecimal(q, ')', limit, &q, &xyz[2]))
        return false;
    if (q >= limit || *q != 10) return false;
    *position = p + (int)(q - t) + 1;
    return true;
}

// A plain whole number of the writers, -?digits with at most nine digits,
// up to the character end, read as zu_converter3d_wordtoint reads it;
// false for any other word.
inline bool plaininteger(const char *p, char end, const char *limit, const char **after, int *value)
{
    bool negative = p < limit && *p == '-';
    if (negative) p++;
    const char *start = p;
    int v = 0;
    for (; p < limit && (unsigned)(*p - '0') < 10; p++) {
        if (p - start == 9) return false;
        v = v * 10 + (*p - '0');
    }
    if (p == start || p >= limit || *p != end) return false;
    *after = p + 1;
    *value = negative ? -v : v;
    return true;
}

// A text in double quotes with none of the characters that end a quoted
// run inside, followed by the character end: copied as the splitter gives it.
inline bool plaintext(const char *p, char end, const char *limit, const char **after, char *into)
{
    if (p >= limit || *p != '"') return false;
    const char *from = ++p;
    while (p < limit && !inplace.quoted[(uint8_t)*p])
        p++;
    if (p + 1 >= limit || *p != '"' || p[1] != end) return false;
    memcpy(into, from, (size_t)(p - from));
    into[p - from] = 0;
    *after = p + 2;
    return true;
}

// The arguments of a writer's face line: numbers by their place (1 up),
// and its one or two texts in order.
struct tplainargs {
    int integer[13];
    float real[13];
    tstr text[2];
};

// A line keyword(arguments) exactly as the writer gives it, with its line
// feed, read in one pass: kind names each argument, 'i' a whole number,
// 'f' a decimal, 't' a text. The values are those the splitter and the
// number readers give; false for any other line (the position stays).
template <char... kind>
bool writerline(const uint8_t *data, int size, int32_t *position, const char *keyword, int length, tplainargs &a)
{
    // Known when compiled: the loop below is laid out argument by argument.
    static constexpr char kinds[] = {kind..., 0};
    int p = *position;
    if (p < 0 || size - p <= length) return false;
    const char *t = reinterpret_cast<const char *>(data + p);
    // A line read whole by the raw reading: 510 characters and the feed.
    const char *limit = t + (size - p < ZU_STRSIZE - 1 ? size - p : ZU_STRSIZE - 1);
    if (memcmp(t, keyword, (size_t)length) != 0) return false;
    const char *q = t + length;
    int texts = 0;
    for (int n = 1; kinds[n - 1] != 0; n++) {
        char end = kinds[n] != 0 ? ',' : ')';
        bool read = kinds[n - 1] == 'i'   ? plaininteger(q, end, limit, &q, &a.integer[n])
                    : kinds[n - 1] == 'f' ? plaindecimal(q, end, limit, &q, &a.real[n])
                                          : texts < 2 && plaintext(q, end, limit, &q, a.text[texts++]);
        if (!read) return false;
    }
    if (q >= limit || *q != 10) return false;
    *position = p + (int)(q - t) + 1;
    return true;
}

// The writer's face lines, read in one pass each and handed to the same
// operations as the table's road; false for any other line.
bool readface(zu_timporter3d *im, const uint8_t *data, int size, int32_t *position, tplainargs &a)
{
    int p = *position;
    if (p < 0 || size - p < 16 || data[p] != 'f') return false;
    // The keywords part at their sixth and seventh characters.
    switch (data[p + 5]) {
    case 'i':
        if (!writerline<'i', 'i', 'i', 't'>(data, size, position, "face_indexed(", 13, a)) return false;
        zu_importer3d_faceinsertindexed(im, a.integer[1], a.integer[2], a.integer[3], a.text[0]);
        return true;
    case 'c':
        if (data[p + 6] == 'o') {
            if (!writerline<'i', 'i', 'i', 'i', 'i', 'i', 'i', 'i', 'i'>(data, size, position, "face_color(", 11, a))
                return false;
            zu_importer3d_facesetcolor(im, a.integer[1], a.integer[2], a.integer[3], a.integer[4], a.integer[5],
                                       a.integer[6], a.integer[7], a.integer[8], a.integer[9]);
            return true;
        }
        if (!writerline<'f', 'f', 'f', 'f', 'f', 'f', 'i', 'i', 'i', 'i', 't', 't'>(data, size, position,
                                                                                  "face_channel(", 13, a))
            return false;
        zu_importer3d_faceinsertchannel(im, a.real[1], a.real[2], a.real[3], a.real[4], a.real[5], a.real[6],
                                        a.integer[7], a.integer[8], a.integer[9], a.integer[10], a.text[0], a.text[1]);
        return true;
    case 't':
        if (!writerline<'i'>(data, size, position, "face_twosided(", 14, a)) return false;
        zu_importer3d_facesettwosided(im, a.integer[1]);
        return true;
    default: return false;
    }
}

// A run of vertex lines of the plain form, the one split in a first:
// gathered and handed over in blocks. The position is left at the first
// line that is not one of them.
void readvertices(zu_timporter3d *im, const uint8_t *data, int size, int32_t *position, targuments &a,
                  tknownkeywords &known)
{
    const int block = 4096;
    float xyz[3 * block];
    int n = 0;
    for (;;) {
        xyz[3 * n] = a.real(1);
        xyz[3 * n + 1] = a.real(2);
        xyz[3 * n + 2] = a.real(3);
        if (++n == block) {
            zu_importer3d_vertexinsertmany(im, n, xyz);
            n = 0;
        }
        int32_t next = *position;
        // The writer's own lines, read in one pass each.
        while (plainvertex(data, size, &next, &xyz[3 * n])) {
            *position = next;
            if (++n == block) {
                zu_importer3d_vertexinsertmany(im, n, xyz);
                n = 0;
            }
        }
        if (!plainlineinplace(data, size, &next, &a.split)) break;
        const tkeyword *k = known.find(a.split.text, a.split.start[1] - 1);
        if (k == nullptr || k->kind != kvertex) break;
        *position = next;
    }
    zu_importer3d_vertexinsertmany(im, n, xyz);
}

} // namespace

void zu_converter3d_splitline(zu_tconverter3dline *split, const char *line)
{
    const char *text = line == nullptr ? "" : line;
    splitline(split, text, (int)strnlen(text, ZU_STRSIZE - 1));
}

int zu_converter3d_getlinefield(zu_tconverter3dline *l, int n, char *field)
{
    if (field == nullptr) return -1;
    field[0] = 0;
    if (n < 0 || n >= ZU_STRSIZE) return -1;
    if (l->nbplain > 0) return plainfield(l, n, field);
    while (l->nbknown <= n && l->missing < 0) {
        int p = l->start[l->nbknown - 1];
        if (skipfield(l, l->nbknown - 1, p))
            l->start[l->nbknown++] = (int16_t)p;
        else
            l->missing = l->nbknown;
    }
    if (l->missing >= 0 && n >= l->missing) return -1;
    const char *t = l->text;
    int p = l->start[n], code = 0;
    for (;;) {
        if (p >= l->size || commentat(l, p)) {
            // Skipping stops at the same place: nothing from here on.
            if (l->nbknown == n + 1) l->missing = n + 1;
            return -1;
        }
        char c = t[p];
        if (c == ',') {
            if (n == 0) return -1;
            code = 44;
        } else if (c == ' ' || (c == '(' && n == 1)) {
            if (code == 0) code = 32;
        } else {
            break;
        }
        p++;
    }
    int k = 0;
    char quote = 0;
    bool quoted = false;
    // Where an unquoted field ends, skipping it would end too: the next
    // field starts there, or there is none.
    auto ended = [&](bool more, bool opens) {
        if (quoted || l->nbknown != n + 1 || n + 1 >= ZU_STRSIZE) return;
        if (!more) {
            l->missing = n + 1;
            return;
        }
        l->start[l->nbknown++] = (int16_t)p;
        if (opens) l->callform = 1;
    };
    while (p < l->size) {
        if (quote == 0) {
            // A run of plain characters is copied whole.
            int q = p;
            while (q < l->size && !special[(uint8_t)t[q]])
                q++;
            int n = q - p < ZU_STRSIZE - 1 - k ? q - p : ZU_STRSIZE - 1 - k;
            memcpy(field + k, t + p, (size_t)n);
            k += n;
            p = q;
            if (p >= l->size) break;
        }
        char c = t[p];
        if (quote != 0) {
            p++;
            if (c == quote) {
                if (p < l->size && t[p] == quote) {
                    p++;
                } else {
                    quote = 0;
                    code |= 0x80;
                    continue;
                }
            }
            if (k < ZU_STRSIZE - 1) field[k++] = c;
            continue;
        }
        if (commentat(l, p) || c == ',') {
            field[k] = 0;
            ended(c == ',' && !commentat(l, p), false);
            return code;
        }
        if (isquotechar(c)) {
            quote = c;
            quoted = true;
            code |= 0x80;
            p++;
            continue;
        }
        if (n == 0 && (c == ' ' || c == '(')) {
            field[k] = 0;
            ended(true, c == '(');
            return k == 0 ? -1 : code;
        }
        p++;
        if (c != ' ' && k < ZU_STRSIZE - 1) field[k++] = c;
    }
    field[k] = 0;
    ended(false, false);
    if (quote != 0) return -1;
    if (!l->callform || n == 0) return code;
    // The last argument of a call closes the parenthesis.
    if (k == 0 || field[k - 1] != ')') {
        field[0] = 0;
        return -1;
    }
    field[--k] = 0;
    if (k > 0) return code;
    int low = code & 0x7f;
    return (code & 0x80) != 0 && (low == 32 || low == 44) ? code : -1;
}

float zu_converter3d_wordtofloat(const char *p, int n)
{
    if (p == nullptr || n < 0) return 0.0f;
    float v = 0.0f;
    if (zu_converter3d_plaindecimal(p, p + n, &v) == p + n) return v;
    tstr word;
    int m = n < ZU_STRSIZE - 1 ? n : ZU_STRSIZE - 1;
    memcpy(word, p, (size_t)m);
    word[m] = 0;
    return zu_str_dectofloat(word);
}

int zu_converter3d_wordtoint(const char *p, int n)
{
    if (p == nullptr || n < 0) return 0;
    int i = n > 0 && p[0] == '-' ? 1 : 0;
    // Nine digits never wrap.
    if (n > i && n <= 9 + i) {
        int v = 0, k = i;
        for (; k < n && p[k] >= '0' && p[k] <= '9'; k++)
            v = v * 10 + (p[k] - '0');
        if (k == n) return i == 1 ? -v : v;
    }
    tstr word;
    int m = n < ZU_STRSIZE - 1 ? n : ZU_STRSIZE - 1;
    memcpy(word, p, (size_t)m);
    word[m] = 0;
    return zu_str_dectoint(word);
}

int zu_converter3d_savetext(const char *filename, const char *text, int n)
{
    int handle = zu_file_safeopen(filename);
    int result = -1;
    if (handle >= 0) {
        int written = n == 0 ? 0 : zu_file_write(handle, text, n);
        result = zu_file_safeclose(handle, written == n ? 1 : 0);
    }
    if (result != 0) {
        tstr line;
        zu_str_copy(line, "Error, file not written: ");
        strncat(line, filename, (size_t)(ZU_STRSIZE - 1 - zu_str_getsize(line)));
        printred(line);
    }
    return result;
}

int zu_converter3d_resolvepath(const char *tlxfilename, const char *path, char *resolved)
{
    tstr folder;
    zu_str_getfiledirectory(folder, tlxfilename == nullptr ? "" : tlxfilename);
    return zu_importer3d_resolvetarget(folder, path, resolved);
}

zu_timporter3d *zu_converter3d_preimporttlx(const char *filename) { return zu_converter3d_readtlx(filename, 1); }

zu_timporter3d *zu_converter3d_readtlx(const char *filename, int inplace)
{
    if (filename == nullptr) return nullptr;
    int size = zu_file_getsize(filename);
    if (size <= 0) return nullptr;
    // A memory file is read where it lies, until a command that reads
    // files of its own comes: from then on, from a copy.
    void *buffer = nullptr;
    int bytes = 0;
    zu_filememory_getbuffer(filename, &buffer, &bytes);
    const uint8_t *data = nullptr;
    uint8_t *copy = nullptr;
    if (buffer != nullptr && bytes == size) {
        data = static_cast<const uint8_t *>(buffer);
    } else {
        copy = zu_file_readwhole(filename, &size);
        if (copy == nullptr) return nullptr;
        data = copy;
    }
    zu_timporter3d *im = nullptr;
    targuments a{};
    tstr line, keyword;
    tknownkeywords known;
    tplainargs faceargs{};
    int32_t position = 0;
    for (;;) {
        // The writers' lines are read where they lie; others are copied
        // out as raw lines first.
        const tkeyword *k = nullptr;
        if (inplace != 0 && im != nullptr && readface(im, data, size, &position, faceargs)) continue;
        if (inplace != 0 && plainlineinplace(data, size, &position, &a.split)) {
            k = known.find(a.split.text, a.split.start[1] - 1);
        } else {
            int length = 0;
            if (!rawline(data, size, line, &position, &length)) break;
            splitline(&a.split, line, beforecomment(line, length));
            if (zu_converter3d_getlinefield(&a.split, 0, keyword) < 0) continue;
            k = known.find(keyword, (int)strlen(keyword));
        }
        if (k == nullptr) continue;
        if (k->kind == kend) break;
        if (k->kind == kvertex && inplace != 0 && im != nullptr) {
            readvertices(im, data, size, &position, a, known);
            continue;
        }
        bool readsfiles = k->kind == kmergescene || (k->kind == kscene && im != nullptr && im->usefield != 0);
        if (readsfiles && copy == nullptr) {
            // The split line may lie in the text: it moves with it.
            copy = static_cast<uint8_t *>(zu_mem_alloc(size));
            memcpy(copy, data, (size_t)size);
            if (a.split.text >= reinterpret_cast<const char *>(data) &&
                a.split.text < reinterpret_cast<const char *>(data) + size)
                a.split.text = reinterpret_cast<const char *>(copy) + (a.split.text - reinterpret_cast<const char *>(data));
            data = copy;
        }
        run(im, *k, a, filename);
    }
    zu_mem_dealloc(copy);
    return im;
}

namespace {

// The memory manager's handler while a scene is imported: the handler
// that was there before, and the file.
zu_tlowmemerrorcallback importouter;
char importname[256];

void importmemoryfull(const char *message, tlowmemblock *block)
{
    zu_lowmem_setcrccallback(importouter);
    if (strncmp(message, "Not enough memory", 17) != 0) {
        // Any other fault is reported as it always is.
        zu_lowmem_error(message, block);
    }
    char line[512];
    snprintf(line, sizeof line,
             "%s does not fit the engine's memory: no room is left for its heaps (%u MB) within the 1 GiB that "
             "32-bit addresses leave the engine",
             importname, (unsigned)(zu_lowmem_gettotal() >> 20));
    // On the screen's console too, unless that is the terminal already.
    if (!zu_driver_isconsolemode()) zu_winbox_printdirectconsol(line, 0);
    zu_driver_setfatal(line);
    if (importouter != nullptr) importouter(message, block);
}

} // namespace

zu_tscn3d *zu_converter3d_importwith(zu_timporter3d *(*preimport)(const char *), const char *filename)
{
    if (preimport == nullptr) return nullptr;
    // A scene that merges others imports them inside its own import: the
    // line names the file the user asked for.
    zu_tlowmemerrorcallback outer = ptr_tlowmem.errorcallback;
    bool outermost = outer != importmemoryfull;
    if (outermost) {
        importouter = outer;
        snprintf(importname, sizeof importname, "%s", filename == nullptr ? "" : filename);
        zu_lowmem_setcrccallback(importmemoryfull);
    }
    zu_timporter3d *im = preimport(filename);
    zu_tscn3d *scene = im == nullptr ? nullptr : zu_importer3d_convert(im);
    zu_importer3d_free(im);
    if (outermost) zu_lowmem_setcrccallback(outer);
    return scene;
}

zu_tscn3d *zu_converter3d_importtlx(const char *filename)
{
    return zu_converter3d_importwith(zu_converter3d_preimporttlx, filename);
}

int zu_converter3d_exporttlx(zu_tscn3d *scene, const char *filename)
{
    if (scene == nullptr || filename == nullptr) return 0;
    twriter w;
    w.line("tlx_start()");
    w.line("");
    w.line("scene()");
    for (const char *l : scenelines)
        w.line(l);
    for (int m = 0, n = zu_scn3d_getnbmaterial3d(scene); m < n; m++)
        writematerial(w, scene, m);
    for (int i = 0, n = zu_scn3d_getnbobj3d(scene); i < n; i++)
        writeobject(w, scene, zu_scn3d_getindexedobj3d(scene, i));
    w.line("");
    w.line("tlx_end()");
    return zu_converter3d_savetext(filename, w.out.data(), (int)w.out.size());
}

// Number text of the writers ------------------------------------------------------

namespace {

// n with its last places digits after a ".", then "E" and the exponent
// when there is one; trailing fraction zeros go, one stays.
char *writescaled(char *p, uint64_t n, int places, int exponent)
{
    char digits[24];
    int k = 0;
    do {
        digits[k++] = (char)('0' + n % 10);
        n /= 10;
    } while (n != 0 || k <= places);
    int drop = 0;
    while (drop < places - 1 && digits[drop] == '0')
        drop++;
    while (k > places)
        *p++ = digits[--k];
    *p++ = '.';
    while (k > drop)
        *p++ = digits[--k];
    if (exponent != 0) {
        *p++ = 'E';
        p = zu_str_inttodec(p, exponent);
    }
    *p = 0;
    return p;
}

// The search for the text: the first one that reads back wins; until then
// the one read nearest is kept.
struct tshortsearch {
    float a;      // the magnitude sought
    char *p;      // where the digits go
    char best[48];
    float bestgap = INFINITY;
    bool found = false;

    float read = 0.0f; // by the last attempt

    bool attempt(int64_t n, int places, int exponent)
    {
        if (n < 0) return false;
        char text[48];
        writescaled(text, (uint64_t)n, places, exponent);
        read = zu_str_dectofloat(text);
        float gap = std::fabs(read - a);
        if (gap < bestgap) {
            bestgap = gap;
            memcpy(best, text, sizeof text);
        }
        found = gap == 0.0f;
        return found;
    }
    // The nearest digits, then their neighbours towards a until the value
    // read passes it, then out to reach either side: the reader adds its
    // digits in single precision and may land steps away.
    bool around(double scaled, int places, int exponent, int reach)
    {
        if (!(scaled < 9.0e15)) return false;
        int64_t n = std::llround(scaled);
        if (attempt(n, places, exponent)) return true;
        int64_t step = read < a ? 1 : -1;
        for (int64_t m = n + step, k = 0; k < 64; m += step, k++) {
            if (attempt(m, places, exponent)) return true;
            if ((step > 0) != (read < a)) break;
        }
        for (int k = 1; k <= reach; k++)
            if (attempt(n - k, places, exponent) || attempt(n + k, places, exponent)) return true;
        return false;
    }
};

} // namespace

void zu_converter3d_floattoword(char *dst, float value)
{
    if (dst == nullptr) return;
    if (!std::isfinite(value)) {
        zu_str_floattodec(dst, value);
        return;
    }
    char *p = dst;
    if (std::signbit(value)) *p++ = '-';
    tshortsearch s{std::fabs(value), p, {}};
    // Fixed places first; the reader takes six at most, and the sixth is
    // the last chance before an exponent, so it looks further.
    double scale = 1.0;
    bool done = false;
    for (int places = 1; places <= 6 && !done; places++) {
        scale *= 10.0;
        done = s.around((double)s.a * scale, places, 0, places < 6 ? 0 : 24);
    }
    // Then whole digits and an exponent, the fewest digits first.
    if (!done && s.a > 0.0f) {
        int top = (int)std::floor(std::log10((double)s.a));
        for (int digits = 1; digits <= 9 && !done; digits++) {
            int exponent = top - digits + 1;
            if (exponent != 0) done = s.around((double)s.a / std::pow(10.0, exponent) * 10.0, 1, exponent, 0);
        }
    }
    if (!std::isfinite(s.bestgap)) {
        zu_str_floattodec(dst, value);
        return;
    }
    // Read back exactly, or else the nearest the reader gives.
    memcpy(p, s.best, strlen(s.best) + 1);
}
