// Velkoran Zu base editor: the level text file, a readable copy of the
// edited base's models, actors, lights, shadow entries, pictures, paths,
// path-finding graphs and event boxes, one keyword line per property.
// Reading it updates the objects of the same names and makes the missing.
#include "zu_baseed.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_converter3d.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_light.h"
#include "zu_material3d.h"
#include "zu_model.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_str.h"
#include "zu_winbox.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Writer ---------------------------------------------------------------------------------------------

struct twriter {
    // The finished text of the whole file. A line is built in line and joins out in end(), so
    // begin, the arguments and end have to be called in that order.
    std::string out;
    std::string line;

    void begin(const char *keyword)
    {
        line = keyword;
        line += "(";
        first = true;
    }
    // Puts the separator before every argument but the first: begin("size"), integer(4),
    // integer(8), end() gives size(4,8).
    void comma()
    {
        if (!first) line += ",";
        first = false;
    }
    // A null text is written as a pair of quotes, so the argument keeps its place and those after
    // it do not shift.
    void text(const char *t)
    {
        comma();
        line += "\"";
        line += t == nullptr ? "" : t;
        line += "\"";
    }
    void integer(int v)
    {
        comma();
        line += std::to_string(v);
    }
    void real(float v)
    {
        comma();
        tstr s;
        zu_converter3d_floattoword(s, v);
        line += s;
    }
    void empty() { comma(); }
    void end()
    {
        out += line;
        out += ")\n";
    }
    // A keyword without parentheses, the form the end lines of blocks have.
    void bare(const char *keyword)
    {
        out += keyword;
        out += "\n";
    }
    void one(const char *keyword, const char *t)
    {
        begin(keyword);
        text(t);
        end();
    }
    void one(const char *keyword, int v)
    {
        begin(keyword);
        integer(v);
        end();
    }
    void reals(const char *keyword, float x, float y, float z)
    {
        begin(keyword);
        real(x);
        real(y);
        real(z);
        end();
    }
    void ints(const char *keyword, int x, int y, int z)
    {
        begin(keyword);
        integer(x);
        integer(y);
        integer(z);
        end();
    }
    bool first = true;
};

// Writes a property field as a sub-block, one "field" line per key. The order of arguments is
// name, value, control, id and four colour parts, and fieldline reads them back by these positions
// 1 to 8. An object without a field gets no sub-block.
void writefield(twriter &w, zu_tfield *field, const char *beginword, const char *endword)
{
    if (field == nullptr) return;
    w.one(beginword, zu_field_getname(field));
    for (int k = 0; k < zu_field_getnbkey(field); k++) {
        int32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
        zu_field_getindexedkeycolor(field, k, &c0, &c1, &c2, &c3);
        w.begin("field");
        w.text(zu_field_getindexedkeyname(field, k));
        w.text(zu_field_getindexedkeyvalue(field, k));
        w.text(zu_field_getindexedkeycontrol(field, k));
        w.integer(zu_field_getindexedkeyid(field, k));
        w.integer(c0);
        w.integer(c1);
        w.integer(c2);
        w.integer(c3);
        w.end();
    }
    w.bare(endword);
}

void writemodels(twriter &w, zu_tbase *base)
{
    for (int i = 0; i < zu_base_getnbmodel(base); i++) {
        zu_tmodel *m = zu_base_getindexedmodel(base, i);
        w.out += "\n";
        w.one("beginmodel", zu_model_getname(m));
        // The begin line finds the object, the name line renames it. They are written alike, so a
        // plain round trip changes nothing, but beginmodel("crate") followed by name("box") turns
        // crate into box.
        w.one("name", zu_model_getname(m));
        w.one("dynamiclighttype", zu_model_getdynamiclighttype(m));
        // Flags are brought to 0 or 1, whatever nonzero value the getter returns.
        w.one("flagmirrorcolcylinder", zu_model_getflagmirrorcolcylinder(m) != 0 ? 1 : 0);
        w.one("flagdynamiccollision", zu_model_getflagdynamiccollision(m) != 0 ? 1 : 0);
        w.one("mass", zu_model_getmass(m));
        float h = 0, r = 0;
        zu_model_getcolcylinder(m, &h, &r);
        w.begin("colcylinder");
        w.real(h);
        w.real(r);
        w.end();
        writefield(w, zu_model_getfield(m), "beginmodelfield", "endmodelfield");
        w.bare("endmodel");
    }
}

void writeactors(twriter &w, zu_tbase *base)
{
    for (int i = 0; i < zu_base_getnbactor(base); i++) {
        zu_tactor *a = zu_base_getindexedactor(base, i);
        zu_tmodel *m = zu_actor_getmodelname(base, a);
        w.out += "\n";
        w.one("beginactor", zu_actor_getname(a));
        w.one("name", zu_actor_getname(a));
        // An actor without a model is written with an empty model name, so the line is there for
        // the reader in both cases.
        w.one("modelname", m != nullptr ? zu_model_getname(m) : "");
        w.one("classname", zu_actor_getclassname(a));
        float x = 0, y = 0, z = 0;
        zu_actor_getfirstpos(a, &x, &y, &z);
        w.reals("firstpos", x, y, z);
        int ax = 0, ay = 0, az = 0;
        zu_actor_getfirstang(a, &ax, &ay, &az);
        w.ints("firstang", ax, ay, az);
        writefield(w, zu_actor_getfield(a), "beginactorfield", "endactorfield");
        w.bare("endactor");
    }
}

void writelights(twriter &w, zu_tbase *base)
{
    for (int i = 0; i < zu_base_getnblight(base); i++) {
        zu_tlight *l = zu_base_getindexedlight(base, i);
        w.out += "\n";
        w.one("beginlight", zu_light_getname(l));
        w.one("name", zu_light_getname(l));
        w.one("enabled", zu_light_isenabled(l) != 0 ? 1 : 0);
        w.one("projecttoworld", zu_light_isworld(l) != 0 ? 1 : 0);
        w.one("projecttoactor", zu_light_isactor(l) != 0 ? 1 : 0);
        w.one("projectshadow", zu_light_isshadow(l) != 0 ? 1 : 0);
        float x = 0, y = 0, z = 0;
        zu_light_getfirstpos(l, &x, &y, &z);
        w.reals("firstpos", x, y, z);
        w.begin("radius");
        w.real(zu_light_getradius(l));
        w.end();
        int r = 0, g = 0, b = 0;
        zu_light_getcolor(l, &r, &g, &b);
        w.ints("color", r, g, b);
        writefield(w, zu_light_getfield(l), "beginlightfield", "endlightfield");
        w.bare("endlight");
    }
}

void writeshadows(twriter &w, zu_tbase *base)
{
    for (int i = 0; i < zu_base_getnbshadow(base); i++) {
        // A shadow entry is known by a pair of names and has no single name. The begin line finds
        // it by the pair, and the target line can give it a new one.
        tstr sector = "", object = "";
        zu_base_getshadowname(base, i, sector, object);
        w.out += "\n";
        w.begin("beginshadow");
        w.text(sector);
        w.text(object);
        w.end();
        w.begin("target");
        w.text(sector);
        w.text(object);
        w.end();
        w.one("material", zu_base_getshadowmaterialname(base, i));
        w.one("render", zu_base_getshadowrender(base, i));
        float x = 0, y = 0, z = 0;
        zu_base_getshadowpos(base, i, &x, &y, &z);
        w.reals("pos", x, y, z);
        int ax = 0, ay = 0, az = 0;
        zu_base_getshadowang(base, i, &ax, &ay, &az);
        w.ints("ang", ax, ay, az);
        int a = 0, r = 0, g = 0, b = 0;
        zu_base_getshadowcolor(base, i, &a, &r, &g, &b);
        // Four parts here, where a light's color line has three. shadowline hands them to the
        // setter in the same order a, r, g, b.
        w.begin("color");
        w.integer(a);
        w.integer(r);
        w.integer(g);
        w.integer(b);
        w.end();
        w.bare("endshadow");
    }
}

void writebitmaps(twriter &w, zu_tbase *base)
{
    for (int i = 0; i < zu_base_getnbbitmap(base); i++) {
        zu_tmaterial3d *m = zu_base_getindexedbitmapmaterial3d(base, i);
        zu_tbitmap *bitmap = m != nullptr ? zu_material3d_getbitmap(m) : nullptr;
        // The block takes its name from the picture, so a material without a picture has nothing
        // it could be found by and is left out.
        if (bitmap == nullptr) continue;
        w.out += "\n";
        w.one("beginbitmap", zu_bitmap_getname(bitmap));
        w.one("name", zu_bitmap_getname(bitmap));
        w.one("animationtypeblock", zu_material3d_isanimationtypeblock(m) != 0 ? 1 : 0);
        w.one("animationtypescroll", zu_material3d_isanimationtypescroll(m) != 0 ? 1 : 0);
        w.one("animationtypewave", zu_material3d_isanimationtypewave(m) != 0 ? 1 : 0);
        w.one("animationtypetexture", zu_material3d_isanimationtypetexture(m) != 0 ? 1 : 0);
        w.one("animationspeed", zu_material3d_getanimationspeed(m));
        int sx = 0, sy = 0;
        zu_material3d_getanimationsize(m, &sx, &sy);
        w.begin("animationsize");
        w.integer(sx);
        w.integer(sy);
        w.end();
        w.one("mipmap", zu_material3d_getmipmap(m));
        w.one("filtering", zu_material3d_getfiltering(m));
        w.one("compression", zu_material3d_getcompression(m));
        w.one("dynamic", zu_material3d_isdynamic(m));
        w.bare("endbitmap");
    }
}

void writepaths(twriter &w, zu_tbase *base)
{
    for (int i = 0; i < zu_base_getnbpath(base); i++) {
        zu_tpath *p = zu_base_getindexedpath(base, i);
        w.out += "\n";
        w.one("beginpath", zu_path_getname(p));
        w.one("name", zu_path_getname(p));
        w.one("animationspeed", zu_path_getanimationspeed(p));
        // Keys go out in rising order from 0, and pathline depends on it: key 0 empties the path
        // and each later key may only follow directly on those already there.
        for (int k = 0; k < zu_path_getnbkey(p); k++) {
            float x = 0, y = 0, z = 0;
            int ax = 0, ay = 0, az = 0;
            zu_path_getkey(p, k, &x, &y, &z, &ax, &ay, &az);
            w.begin("key");
            w.integer(k);
            w.real(x);
            w.real(y);
            w.real(z);
            w.integer(ax);
            w.integer(ay);
            w.integer(az);
            w.end();
        }
        w.bare("endpath");
    }
}

void writepathfinds(twriter &w, zu_tbase *base)
{
    for (int i = 0; i < zu_base_getnbpathfind(base); i++) {
        zu_tpathfind *g = zu_base_getindexedpathfind(base, i);
        w.out += "\n";
        w.one("beginpathfind", zu_pathfind_getname(g));
        w.one("name", zu_pathfind_getname(g));
        int n = zu_pathfind_getnbnode(g);
        for (int k = 0; k < n; k++) {
            // The node line comes first because the id, position and radius lines carry no node
            // name; the reader applies them to the node named last.
            w.one("node", zu_pathfind_getnodename(g, k));
            w.one("nodeid", zu_pathfind_getnodeid(g, k));
            float x = 0, y = 0, z = 0;
            zu_pathfind_getnodepos(g, k, &x, &y, &z);
            w.begin("nodepos");
            w.empty();
            w.real(x);
            w.real(y);
            w.real(z);
            w.end();
            w.begin("noderadius");
            w.real(zu_pathfind_getnoderadius(g, k));
            w.end();
        }
        // Links after every node, so that each names nodes already read.
        for (int k = 0; k < n; k++)
            for (int l = 0; l < zu_pathfind_getnodenblink(g, k); l++) {
                // A link is stored as a node index but written by names, so it still joins the
                // right nodes when the graph being read into holds them in another order.
                int target = zu_pathfind_getnodelink(g, k, l);
                tstr radius;
                zu_converter3d_floattoword(radius, zu_pathfind_getnodelinkradius(g, k, l));
                w.begin("nodelink");
                w.text(zu_pathfind_getnodename(g, k));
                w.text(zu_pathfind_getnodename(g, target));
                w.text(radius);
                w.end();
            }
        w.bare("endpathfind");
    }
}

void writeeventboxes(twriter &w, zu_tbase *base)
{
    for (int i = 0; i < zu_base_getnbeventbox(base); i++) {
        zu_teventbox *b = zu_base_getindexedeventbox(base, i);
        w.out += "\n";
        w.one("begineventbox", zu_eventbox_getname(b));
        w.one("name", zu_eventbox_getname(b));
        w.one("enabled", zu_eventbox_isenabled(b) != 0 ? "1" : "0");
        float x = 0, y = 0, z = 0;
        zu_eventbox_getfirstpos(b, &x, &y, &z);
        w.reals("firstpos", x, y, z);
        w.one("type", zu_eventbox_gettype(b));
        w.begin("radius");
        w.real(zu_eventbox_getradius(b));
        w.end();
        // x, y and z are used again: the position has been written by now, and the size takes its
        // place.
        zu_eventbox_getsize(b, &x, &y, &z);
        w.reals("size", x, y, z);
        int ax = 0, ay = 0, az = 0;
        zu_eventbox_getang(b, &ax, &ay, &az);
        // The keyword is "angle" here, "ang" for shadows and "firstang" for actors. Each line
        // function knows just its own word, so a change must be made on both sides.
        w.ints("angle", ax, ay, az);
        w.one("collisionid", zu_eventbox_getcollisionid(b));
        writefield(w, zu_eventbox_getfield(b), "begineventboxfield", "endeventboxfield");
        w.bare("endeventbox");
    }
}

// Reader ---------------------------------------------------------------------------------------------

enum tkind { MODEL, ACTOR, LIGHT, SHADOW, BITMAP, PATH, PATHFIND, EVENTBOX, NBKIND };

// This table and the three below are indexed by tkind, so their entries must stay in the order of
// the enum. That order also decides in readline which block may open inside which.
const char *const beginword[NBKIND] = {"beginmodel",  "beginactor", "beginlight",    "beginshadow",
                                       "beginbitmap", "beginpath",  "beginpathfind", "begineventbox"};
const char *const endword[NBKIND] = {"endmodel",  "endactor", "endlight",    "endshadow",
                                     "endbitmap", "endpath",  "endpathfind", "endeventbox"};
// Property sub-blocks of the kinds that have one.
const char *const beginfieldword[NBKIND] = {"beginmodelfield", "beginactorfield", "beginlightfield", nullptr,
                                            nullptr,           nullptr,           nullptr,           "begineventboxfield"};
const char *const endfieldword[NBKIND] = {"endmodelfield", "endactorfield", "endlightfield", nullptr,
                                          nullptr,         nullptr,         nullptr,         "endeventboxfield"};

// The state kept from line to line while one file is read: which blocks are open, the object each
// kind works on, and the counters that limit what a file may create.
struct treader {
    zu_tbase *base = nullptr;
    int lineno = 0;
    // More than one kind can be open at once. Lines then go to the open kind with the lowest
    // number, as readline finds it.
    bool open[NBKIND] = {};
    bool infield[NBKIND] = {};
    zu_tfield *field[NBKIND] = {};
    zu_tmodel *model = nullptr;
    zu_tactor *actor = nullptr;
    // Lights and shadows are held by index, with -1 for none, where the other kinds are held by
    // pointer, with null for none.
    int light = -1;
    int shadow = -1;
    zu_tmaterial3d *material = nullptr;
    zu_tpath *path = nullptr;
    zu_tpathfind *graph = nullptr;
    // Index of the node named by the last node line, or -1, in which case the id, position and
    // radius lines are ignored.
    int node = -1;
    zu_teventbox *box = nullptr;
    zu_tconverter3dline split{};
    tstr line = "";
    // Counts the refused lines; readlevel returns it.
    int refused = 0;
    int newpictures = 0; // blank pictures made for names the base lacks
    int newnodes = 0;    // graph nodes made for names the graphs lack

    // Argument 0 is the keyword itself, so the values of a line start at 1.
    void arg(int n, char *out) { zu_converter3d_getlinefield(&split, n, out); }
    int integer(int n)
    {
        tstr a;
        arg(n, a);
        return zu_str_dectoint(a);
    }
    float real(int n)
    {
        tstr a;
        arg(n, a);
        return zu_str_dectofloat(a);
    }
    // Reports the line and counts it, but does not stop the reading: the caller drops that one
    // line or object and the next line is handled as usual.
    void refuse(const char *what)
    {
        tstr text;
        snprintf(text, sizeof text, "zu_baseed_importlevel() error: %s on line %d", what, lineno);
        zu_baseed_red(text);
        refused++;
    }
};

// The null test is needed for the kinds without a property sub-block, whose entries in the field
// word tables are null.
bool is(const char *word, const char *keyword) { return keyword != nullptr && zu_str_cmpcase(word, keyword) == 0; }

zu_tfield *fieldof(treader &r, tkind kind)
{
    switch (kind) {
    case MODEL: return r.model != nullptr ? zu_model_getfield(r.model) : nullptr;
    case ACTOR: return r.actor != nullptr ? zu_actor_getfield(r.actor) : nullptr;
    case LIGHT: return r.light >= 0 ? zu_light_getfield(zu_base_getindexedlight(r.base, r.light)) : nullptr;
    case EVENTBOX: return r.box != nullptr ? zu_eventbox_getfield(r.box) : nullptr;
    default: return nullptr;
    }
}

// Hands a new field to the current object, which must exist: the pointers are not tested here,
// openfield does that first. For a kind that cannot hold a field, the field is freed.
void givefield(treader &r, tkind kind, zu_tfield *f)
{
    switch (kind) {
    case MODEL: zu_model_setfield(r.model, f); break;
    case ACTOR: zu_actor_setfield(r.actor, f); break;
    case LIGHT: zu_light_setfield(zu_base_getindexedlight(r.base, r.light), f); break;
    case EVENTBOX: zu_eventbox_setfield(r.box, f); break;
    default: zu_field_free(f); break;
    }
}

bool hasobject(const treader &r, tkind kind)
{
    switch (kind) {
    case MODEL: return r.model != nullptr;
    case ACTOR: return r.actor != nullptr;
    case LIGHT: return r.light >= 0;
    case EVENTBOX: return r.box != nullptr;
    default: return false;
    }
}

void openfield(treader &r, tkind kind)
{
    // Without an object the sub-block is not entered. Its lines then fall to the kind's line
    // function, which ignores them for the same reason.
    if (!hasobject(r, kind)) return;
    zu_tfield *f = fieldof(r, kind);
    if (f == nullptr) {
        givefield(r, kind, zu_field_new());
        // The field is read back from the object, so the lines that follow write into what the
        // object really holds, and a field it did not take shows up as null.
        f = fieldof(r, kind);
    }
    if (f == nullptr) return;
    tstr name;
    r.arg(1, name);
    zu_field_setname(f, name);
    r.field[kind] = f;
    r.infield[kind] = true;
}

void fieldline(treader &r, tkind kind)
{
    zu_tfield *f = r.field[kind];
    if (f == nullptr) return;
    tstr name, value, control;
    r.arg(1, name);
    r.arg(2, value);
    r.arg(3, control);
    // Keys are matched by name, so reading a file again updates the keys of the field instead of
    // adding a second set. Keys the file does not mention stay as they are.
    int k = zu_field_getkeyindex(f, name);
    if (k < 0) k = zu_field_insertkey(f, name, "", "");
    if (k < 0 || k >= zu_field_getnbkey(f)) return;
    zu_field_setindexedkeyvalue(f, k, value);
    zu_field_setindexedkeycontrol(f, k, control);
    // Once more under its own control, which the old control may have
    // bent on the way.
    zu_field_setindexedkeyvalue(f, k, value);
    zu_field_setindexedkeyid(f, k, r.integer(4));
    // Colour parts are held to 0 to 255: -5 becomes 0 and 300 becomes 255.
    auto byte = [&](int n) {
        int v = r.integer(n);
        return v < 0 ? 0 : v > 255 ? 255 : v;
    };
    zu_field_setindexedkeycolor(f, k, byte(5), byte(6), byte(7), byte(8));
}

// The object a begin line names, made when the base lacks it.
void beginobject(treader &r, tkind kind)
{
    zu_tbase *base = r.base;
    tstr name, other;
    r.arg(1, name);
    switch (kind) {
    case MODEL:
        r.model = zu_base_getnamedmodel(base, name);
        if (r.model == nullptr) {
            // A new model is expected at the end of the list, at the old count n. If the count did
            // not grow, the insertion failed, r.model stays null and the lines of the block are
            // passed over.
            int n = zu_base_getnbmodel(base);
            zu_base_insertmodel(base, name);
            if (zu_base_getnbmodel(base) > n) r.model = zu_base_getindexedmodel(base, n);
        }
        break;
    case ACTOR:
        r.actor = zu_base_getnamedactor(base, name);
        if (r.actor == nullptr) {
            int n = zu_base_getnbactor(base);
            zu_base_insertactor(base, name, 0, 0.0f, 0.0f, 0.0f, 0, 0, 0);
            if (zu_base_getnbactor(base) > n) r.actor = zu_base_getindexedactor(base, n);
        }
        break;
    case LIGHT: {
        zu_tlight *l = zu_base_getnamedlight(base, name);
        // Found or new, the light ends up as an index: an existing one is asked for its place, a
        // new one takes the old count n. If neither works, -1 makes lightline ignore the block.
        r.light = l != nullptr ? zu_base_getlightindex(base, l) : -1;
        if (l == nullptr) {
            int n = zu_base_getnblight(base);
            zu_base_insertlight(base, name);
            if (zu_base_getnblight(base) > n) r.light = n;
        }
        break;
    }
    case SHADOW:
        r.arg(2, other);
        // Both names have to match for an entry to be found again; otherwise a new one is made for
        // this pair.
        r.shadow = zu_base_getshadowindex(base, name, other);
        if (r.shadow < 0) {
            int n = zu_base_getnbshadow(base);
            zu_base_insertshadow(base, name, other);
            if (zu_base_getnbshadow(base) > n) r.shadow = n;
        }
        break;
    case BITMAP:
        r.material = zu_base_getnamedbitmapmaterial3d(base, name);
        // The limit counts new pictures over the whole file, not pictures the base already has.
        // When it is reached the material stays null, so the rest of the block has no effect.
        if (r.material == nullptr && r.newpictures >= ZU_BASEED_MAXLEVELTEXTPICTURE) {
            r.refuse("too many new pictures");
        } else if (r.material == nullptr) {
            r.newpictures++;
            zu_tbitmap *bitmap = zu_bitmap_create(name, 256, 256, 16);
            if (bitmap != nullptr) zu_base_insertbitmap(base, bitmap);
            // The lines of the block work on the material, not on the picture, so it is looked up
            // by name after the insertion; it is null if the picture did not get in.
            r.material = zu_base_getnamedbitmapmaterial3d(base, name);
        }
        // The animation type lines only switch a type on and do nothing for 0. Clearing first lets
        // a file with zeros remove an animation the picture had before.
        if (r.material != nullptr) zu_material3d_disableanimation(r.material);
        break;
    case PATH:
        r.path = zu_base_getnamedpath(base, name);
        if (r.path == nullptr) {
            r.path = zu_path_new();
            zu_path_setname(r.path, name);
            zu_base_insertpath(base, r.path);
        }
        break;
    case PATHFIND:
        r.graph = zu_base_getnamedpathfind(base, name);
        if (r.graph == nullptr) {
            r.graph = zu_pathfind_new();
            zu_pathfind_setname(r.graph, name);
            zu_base_insertpathfind(base, r.graph);
        }
        // Link lines only add, so old links are removed first and the graph ends up with those of
        // the file. Its nodes are kept, including ones the file does not name.
        zu_pathfind_unlinkall(r.graph);
        // A node index left over from the graph read before would be wrong in this one.
        r.node = -1;
        break;
    case EVENTBOX:
        r.box = zu_base_getnamedeventbox(base, name);
        if (r.box == nullptr) {
            r.box = zu_eventbox_new();
            zu_eventbox_setname(r.box, name);
            zu_base_inserteventbox(base, r.box);
        }
        break;
    default: break;
    }
}

void modelline(treader &r, const char *w)
{
    zu_tmodel *m = r.model;
    // No object means the begin line could neither find nor make one; the block is then read
    // through without effect. The other line functions begin with the same test.
    if (m == nullptr) return;
    tstr a;
    if (is(w, "name")) {
        r.arg(1, a);
        zu_model_setname(m, a);
    } else if (is(w, "dynamiclighttype")) {
        zu_model_setdynamiclighttype(m, r.integer(1));
    } else if (is(w, "flagmirrorcolcylinder")) {
        if (r.integer(1) != 0)
            zu_model_setflagmirrorcolcylinder(m);
        else
            zu_model_unsetflagmirrorcolcylinder(m);
    } else if (is(w, "flagdynamiccollision")) {
        if (r.integer(1) != 0)
            zu_model_setflagdynamiccollision(m);
        else
            zu_model_unsetflagdynamiccollision(m);
    } else if (is(w, "mass")) {
        zu_model_setmass(m, r.integer(1));
    } else if (is(w, "colcylinder")) {
        zu_model_setcolcylinder(m, r.real(1), r.real(2));
    }
}

void actorline(treader &r, const char *w)
{
    zu_tactor *act = r.actor;
    if (act == nullptr) return;
    tstr a;
    if (is(w, "name")) {
        r.arg(1, a);
        zu_actor_setname(act, a);
    } else if (is(w, "modelname")) {
        r.arg(1, a);
        // The model is given by name and looked for through the base, which is why the writer puts
        // all models before the actors.
        zu_actor_setmodelname(r.base, act, a);
    } else if (is(w, "classname")) {
        r.arg(1, a);
        zu_actor_setclassname(act, a);
    } else if (is(w, "firstpos")) {
        zu_actor_setfirstpos(act, r.real(1), r.real(2), r.real(3));
    } else if (is(w, "firstang")) {
        zu_actor_setfirstang(act, r.integer(1), r.integer(2), r.integer(3));
    }
}

void lightline(treader &r, const char *w)
{
    // The light is fetched anew from its index on each line, so no pointer is kept between lines.
    zu_tlight *l = r.light >= 0 ? zu_base_getindexedlight(r.base, r.light) : nullptr;
    if (l == nullptr) return;
    tstr a;
    if (is(w, "name")) {
        r.arg(1, a);
        zu_light_setname(l, a);
    } else if (is(w, "enabled")) {
        r.integer(1) != 0 ? zu_light_enable(l) : zu_light_disable(l);
    } else if (is(w, "projecttoworld")) {
        r.integer(1) != 0 ? zu_light_setworld(l) : zu_light_unsetworld(l);
    } else if (is(w, "projecttoactor")) {
        r.integer(1) != 0 ? zu_light_setactor(l) : zu_light_unsetactor(l);
    } else if (is(w, "projectshadow")) {
        r.integer(1) != 0 ? zu_light_setshadow(l) : zu_light_unsetshadow(l);
    } else if (is(w, "firstpos")) {
        zu_light_setfirstpos(l, r.real(1), r.real(2), r.real(3));
    } else if (is(w, "radius")) {
        zu_light_setradius(l, r.real(1));
    } else if (is(w, "color")) {
        zu_light_setcolor(l, r.integer(1), r.integer(2), r.integer(3));
    }
}

void shadowline(treader &r, const char *w)
{
    int s = r.shadow;
    if (s < 0 || s >= zu_base_getnbshadow(r.base)) return;
    tstr a, b;
    if (is(w, "target")) {
        r.arg(1, a);
        r.arg(2, b);
        zu_base_setshadowname(r.base, s, a, b);
    } else if (is(w, "material")) {
        r.arg(1, a);
        zu_base_setshadowmaterialname(r.base, s, a);
    } else if (is(w, "render")) {
        zu_base_setshadowrender(r.base, s, r.integer(1));
    } else if (is(w, "pos")) {
        zu_base_setshadowpos(r.base, s, r.real(1), r.real(2), r.real(3));
    } else if (is(w, "ang")) {
        zu_base_setshadowang(r.base, s, r.integer(1), r.integer(2), r.integer(3));
    } else if (is(w, "color")) {
        zu_base_setshadowcolor(r.base, s, r.integer(1), r.integer(2), r.integer(3), r.integer(4));
    }
}

void bitmapline(treader &r, const char *w)
{
    zu_tmaterial3d *m = r.material;
    if (m == nullptr) return;
    tstr a;
    if (is(w, "name")) {
        r.arg(1, a);
        zu_tbitmap *bitmap = zu_material3d_getbitmap(m);
        if (bitmap != nullptr) zu_bitmap_setname(bitmap, a);
    } else if (is(w, "animationtypeblock")) {
        // A 0 is not acted on: the begin line has already disabled the animation, and switching
        // off here could undo a type set by a line before.
        if (r.integer(1) != 0) zu_material3d_setanimationtypeblock(m);
    } else if (is(w, "animationtypescroll")) {
        if (r.integer(1) != 0) zu_material3d_setanimationtypescroll(m);
    } else if (is(w, "animationtypewave")) {
        if (r.integer(1) != 0) zu_material3d_setanimationtypewave(m);
    } else if (is(w, "animationtypetexture")) {
        if (r.integer(1) != 0) zu_material3d_setanimationtypetexture(m);
    } else if (is(w, "animationspeed")) {
        zu_material3d_setanimationspeed(m, r.integer(1));
    } else if (is(w, "animationsize")) {
        zu_material3d_setanimationsize(m, r.integer(1), r.integer(2));
    } else if (is(w, "mipmap")) {
        zu_material3d_setmipmap(m, r.integer(1));
    } else if (is(w, "filtering")) {
        zu_material3d_setfiltering(m, r.integer(1));
    } else if (is(w, "compression")) {
        zu_material3d_setcompression(m, r.integer(1));
    } else if (is(w, "dynamic")) {
        zu_material3d_setdynamic(m, r.integer(1));
    }
}

void pathline(treader &r, const char *w)
{
    zu_tpath *p = r.path;
    if (p == nullptr) return;
    tstr a;
    if (is(w, "name")) {
        r.arg(1, a);
        zu_path_setname(p, a);
    } else if (is(w, "animationspeed")) {
        zu_path_setanimationspeed(p, r.integer(1));
    } else if (is(w, "key")) {
        int index = r.integer(1);
        // Index 0 starts the path again; a later line sets a key the path
        // has or appends the next one. A wilder index would make the file's
        // few bytes grow the path by thousands of keys.
        int n = index == 0 ? 0 : zu_path_getnbkey(p);
        // With 2 keys in the path, index 1 changes the second key, index 2 adds a third and index
        // 3 is refused. For index 0 n counts as 0, so it always passes.
        if (index < 0 || index > n || index > ZU_BASEED_MAXPATHKEY) {
            r.refuse("path key index out of range");
            return;
        }
        // A file with keys 0 to 2 read into a path of five leaves three: key 0 deletes all five,
        // is inserted at 0 and set, and keys 1 and 2 are then appended in turn.
        if (index == 0) zu_path_deleteall(p);
        if (index == n) zu_path_insertkey(p, n);
        zu_path_setkey(p, index, r.real(2), r.real(3), r.real(4), r.integer(5), r.integer(6), r.integer(7));
    }
}

void pathfindline(treader &r, const char *w)
{
    zu_tpathfind *g = r.graph;
    if (g == nullptr) return;
    tstr a, b;
    if (is(w, "name")) {
        r.arg(1, a);
        zu_pathfind_setname(g, a);
    } else if (is(w, "node")) {
        r.arg(1, a);
        // An existing node is used again and is not counted against the limit, which holds for the
        // new nodes of all graphs in the file together.
        r.node = zu_pathfind_getnamednode(g, a);
        // Every node costs a row and a column of the way table built at
        // the end line.
        if (r.node < 0 && r.newnodes >= ZU_BASEED_MAXLEVELTEXTNODE) {
            // r.node is still -1 here, so the id, position and radius lines of a refused node do
            // not land on the node before it.
            r.refuse("too many new nodes");
        } else if (r.node < 0) {
            r.newnodes++;
            int n = zu_pathfind_getnbnode(g);
            zu_pathfind_insertnode(g);
            // The name and index are set only if the node was really added, as n would otherwise
            // point past the last node.
            if (zu_pathfind_getnbnode(g) > n) {
                r.node = n;
                zu_pathfind_setnodename(g, n, a);
            }
        }
    } else if (is(w, "nodeid")) {
        if (r.node >= 0) zu_pathfind_setnodeid(g, r.node, r.integer(1));
    } else if (is(w, "nodepos")) {
        if (r.node >= 0) zu_pathfind_setnodepos(g, r.node, r.real(1), r.real(2), r.real(3));
    } else if (is(w, "noderadius")) {
        if (r.node >= 0) zu_pathfind_setnoderadius(g, r.node, r.real(1));
    } else if (is(w, "nodelink")) {
        r.arg(1, a);
        r.arg(2, b);
        // Both ends have to be known by now, which the writer ensures by putting links after all
        // nodes. A link with an unknown end is dropped without a message.
        int from = zu_pathfind_getnamednode(g, a), to = zu_pathfind_getnamednode(g, b);
        if (from >= 0 && to >= 0) zu_pathfind_linknode(g, from, to, r.real(3));
    }
}

void eventboxline(treader &r, const char *w)
{
    zu_teventbox *b = r.box;
    if (b == nullptr) return;
    tstr a;
    if (is(w, "name")) {
        r.arg(1, a);
        zu_eventbox_setname(b, a);
    } else if (is(w, "enabled")) {
        r.integer(1) != 0 ? zu_eventbox_enable(b) : zu_eventbox_disable(b);
    } else if (is(w, "firstpos")) {
        zu_eventbox_setfirstpos(b, r.real(1), r.real(2), r.real(3));
    } else if (is(w, "type")) {
        zu_eventbox_settype(b, r.integer(1));
    } else if (is(w, "radius")) {
        zu_eventbox_setradius(b, r.real(1));
    } else if (is(w, "size")) {
        zu_eventbox_setsize(b, r.real(1), r.real(2), r.real(3));
    } else if (is(w, "angle")) {
        zu_eventbox_setang(b, r.integer(1), r.integer(2), r.integer(3));
    } else if (is(w, "collisionid")) {
        zu_eventbox_setcollisionid(b, r.integer(1));
    }
}

void closeblock(treader &r, tkind kind)
{
    // The way table depends on the nodes and links, so it is built at the end line, when the block
    // has been read, and not after each change.
    if (kind == PATHFIND && r.graph != nullptr) zu_pathfind_buildway(r.graph);
    r.open[kind] = false;
    r.infield[kind] = false;
    r.field[kind] = nullptr;
}

void readline(treader &r)
{
    zu_converter3d_splitline(&r.split, r.line);
    tstr word;
    // Lines without a keyword are skipped, such as the blank ones the writer puts between blocks.
    if (zu_converter3d_getlinefield(&r.split, 0, word) < 0) return;
    int first = -1;
    // The open kind with the lowest number takes the line; first stays -1 when no block is open.
    for (int k = 0; k < NBKIND && first < 0; k++)
        if (r.open[k]) first = k;
    for (int k = 0; k < NBKIND; k++) {
        if (!is(word, beginword[k])) continue;
        // A block may open inside one of the same or a higher kind. With a light open (2),
        // beginactor (1) is accepted and takes the lines until endactor, then the light goes on.
        // With an actor open, beginlight is not accepted and ends up in actorline, which ignores
        // it.
        if (k == MODEL || first < 0 || first >= k) {
            r.open[k] = true;
            // A begin line of the same kind without an end line between them starts over, so a
            // sub-block left open in the first object must not catch the lines of the second.
            r.infield[k] = false;
            r.field[k] = nullptr;
            beginobject(r, (tkind)k);
            return;
        }
    }
    // Outside a block there is no object to apply a line to, so anything but a begin line is
    // ignored.
    if (first < 0) return;
    auto kind = (tkind)first;
    // Inside a property sub-block the end word of the object is not recognised, only that of the
    // sub-block. Lines that are not "field" lines fall through and still set properties of the
    // object.
    if (r.infield[kind]) {
        if (is(word, endfieldword[kind])) {
            r.infield[kind] = false;
            r.field[kind] = nullptr;
            return;
        }
        if (is(word, "field")) {
            fieldline(r, kind);
            return;
        }
    } else {
        if (is(word, endword[kind])) {
            closeblock(r, kind);
            return;
        }
        if (is(word, beginfieldword[kind])) {
            openfield(r, kind);
            return;
        }
    }
    switch (kind) {
    case MODEL: modelline(r, word); break;
    case ACTOR: actorline(r, word); break;
    case LIGHT: lightline(r, word); break;
    case SHADOW: shadowline(r, word); break;
    case BITMAP: bitmapline(r, word); break;
    case PATH: pathline(r, word); break;
    case PATHFIND: pathfindline(r, word); break;
    case EVENTBOX: eventboxline(r, word); break;
    default: break;
    }
}

} // namespace

void zu_baseed_levelfilename(char *out, zu_tbase *base)
{
    tstr name;
    // A null base is treated like an empty name, which gives "_.cfg".
    zu_baseed_safefilename(name, base != nullptr ? zu_base_getname(base) : "");
    // The project's keys live in "project.cfg": a level of that name keeps
    // its text beside it.
    if (zu_str_cmpcase(name, "project") == 0) zu_str_append(name, "_level");
    // The name is cut at 500 characters so that ".cfg" is not the part that gets lost when a long
    // name fills the string. A level named project is stored in "project_level.cfg".
    snprintf(out, ZU_STRSIZE, "%.500s.cfg", name);
}

int zu_baseed_writelevel(zu_tbase *base, const char *filename)
{
    if (base == nullptr || filename == nullptr) return -1;
    twriter w;
    // Models go before actors so that, when the file is read into an empty base, the models exist
    // by the time an actor's modelname line asks for one.
    writemodels(w, base);
    writeactors(w, base);
    writelights(w, base);
    writeshadows(w, base);
    writebitmaps(w, base);
    writepaths(w, base);
    writepathfinds(w, base);
    writeeventboxes(w, base);
    return zu_converter3d_savetext(filename, w.out.data(), (int)w.out.size());
}

// Applies the file line by line to the base and returns the number of refused lines. Changes made
// before a refusal stay, and a missing or empty file also gives 0. Objects the file does not
// mention are left alone.
int zu_baseed_readlevel(zu_tbase *base, const char *filename)
{
    if (base == nullptr || filename == nullptr || zu_file_getsize(filename) <= 0) return 0;
    zu_twbtexteditor *document = zu_winbox_texteditorloadtxt(filename);
    if (document == nullptr) return 0;
    treader r;
    r.base = base;
    for (int i = 0; i < zu_winbox_texteditorgetnbline(document); i++) {
        char *text = nullptr;
        zu_winbox_texteditorgetline(document, &text, nullptr, nullptr, i);
        if (text == nullptr) continue;
        // Counted from 1, as a text editor shows it, for the messages of refuse.
        r.lineno = i + 1;
        zu_str_copy(r.line, text);
        readline(r);
    }
    zu_winbox_texteditorfree(document);
    return r.refused;
}

int zu_baseed_exportlevel(void)
{
    zu_tbase *base = ptr_tbaseed.base;
    if (base == nullptr) return 0;
    tstr file;
    zu_baseed_levelfilename(file, base);
    // Whatever nonzero result the save gives is passed on as -1; having no base to export counts
    // as success.
    return zu_baseed_writelevel(base, file) == 0 ? 0 : -1;
}

int zu_baseed_importlevel(void)
{
    zu_tbase *base = ptr_tbaseed.base;
    if (base == nullptr) return 0;
    tstr file;
    zu_baseed_levelfilename(file, base);
    // The number of refused lines is dropped here. The user sees them as the red console messages
    // written during the reading.
    zu_baseed_readlevel(base, file);
    return 0;
}
