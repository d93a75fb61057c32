// Velkoran Zu base editor: the edited base's file commands (new, load,
// save with its ".bak", merge, close), its name, field and program, the
// helper model, the import of base objects from a scene's object names and
// the base-wide optimisations.
#include "zu_baseed.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_converter3d.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_light.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

#include <cstdio>
#include <cstring>

namespace {

const char BASEFILTER[] = "bse,wld";

// Callers get here only after a load or save has succeeded, so a failed attempt keeps the former
// path for zu_baseed_savebase(). A name too long for the field is cut and still terminated.
void remember(const char *name) { snprintf(ptr_tbaseed.basefile, sizeof ptr_tbaseed.basefile, "%s", name); }

// The editor camera back at its start and the 3D cursor at the origin.
void resetview()
{
    ptr_tbaseed.camerapos[0] = 0.0f;
    ptr_tbaseed.camerapos[1] = -1000.0f;
    ptr_tbaseed.camerapos[2] = 2000.0f;
    memset(ptr_tbaseed.cameraang, 0, sizeof ptr_tbaseed.cameraang);
    memset(ptr_tbaseed.cursorpos, 0, sizeof ptr_tbaseed.cursorpos);
}

void dropprogram(zu_tbase *base)
{
    // A null pointer for the bytes asks for the size alone. Setting size 0 without bytes makes the
    // base release its program.
    int size = 0;
    zu_base_getwxz(base, &size, nullptr);
    if (size != 0) zu_base_setwxz(base, 0, nullptr);
}

// The edited base stays until its successor has loaded: a cancelled
// dialog or a file that holds no base leaves the work as it was.
zu_tbase *load(zu_tbase *base, const char *path, bool safe, const char *operation)
{
    tstr name;
    if (!zu_baseed_choosefile(path, "Load base", BASEFILTER, name)) return base;
    zu_tbase *loaded = zu_base_load(name);
    if (loaded == nullptr) {
        zu_baseed_redfile(operation, "cannot load", name);
        return base;
    }
    // The caller's former pointer is dead from here on, so it must go on with the returned one.
    if (base != nullptr) zu_base_free(base);
    remember(name);
    zu_base_check(loaded);
    zu_world3d_check(zu_base_getworld3d(loaded));
    // The program is dropped from the loaded base only; the file on disk is not touched here.
    if (safe) dropprogram(loaded);
    resetview();
    return loaded;
}

// Gives 1 when written and -1 when not, which leaves 0 for callers where nothing was attempted,
// such as a cancelled dialog.
int save(zu_tbase *base, const char *name, const char *operation)
{
    zu_base_check(base);
    if (zu_base_save(base, name) != 0) {
        zu_baseed_redfile(operation, "cannot write", name);
        return -1;
    }
    return 1;
}

// Prefix test ignoring case over exactly the prefix's characters.
bool startswith(const char *name, const char *prefix)
{
    // A name shorter than the prefix needs no length test: its terminating 0 differs from the
    // prefix's character, and the loop ends before reading past it.
    for (int i = 0; prefix[i] != 0; i++) {
        int a = (unsigned char)name[i], b = (unsigned char)prefix[i];
        if (a >= 'A' && a <= 'Z') a += 'a' - 'A';
        if (b >= 'A' && b <= 'Z') b += 'a' - 'A';
        if (a != b) return false;
    }
    return true;
}

// A light that already bears the name is moved and recoloured, so importing a scene again updates
// lights instead of doubling them. The name must already have been matched against "light_".
void importlight(zu_tbase *base, zu_tobj3d *object, const char *name)
{
    // Skips the six characters of "light_": "light_ambient1" gives the light "ambient1".
    const char *lightname = name + 6;
    zu_tlight *light = zu_base_getnamedlight(base, lightname);
    if (light == nullptr) {
        zu_base_insertlight(base, lightname);
        // The new light is fetched as the last one, at count minus one. The actor and ambient
        // settings are made for a new light only, so a later import leaves those of an existing
        // light alone.
        light = zu_base_getindexedlight(base, zu_base_getnblight(base) - 1);
        if (light == nullptr) return;
        zu_light_setactor(light);
        if (startswith(name, "light_ambient")) zu_light_setambient(light);
    }
    float x = 0, y = 0, z = 0;
    zu_obj3d_getpos(object, &x, &y, &z);
    zu_light_setfirstpos(light, x, y, z);
    zu_light_setradius(light, zu_obj3d_getsphere(object));
    int32_t level = 0, r = 0, g = 0, b = 0;
    zu_obj3d_getfacecolor(object, 0, 0, &level, &r, &g, &b);
    zu_light_setcolor(light, r, g, b);
}

void importactor(zu_tbase *base, const char *name, const char *modelname, float x, float y, float z)
{
    // An actor refers to its model by index while the scene gives a name, so the model found by
    // name is searched for in the indexed list. An unknown model leaves the index at -1, and the
    // object is skipped without a message.
    zu_tmodel *model = zu_base_getnamedmodel(base, modelname);
    int index = -1;
    for (int i = 0; model != nullptr && i < zu_base_getnbmodel(base); i++)
        if (zu_base_getindexedmodel(base, i) == model) index = i;
    if (index < 0) return;
    zu_tactor *actor = zu_base_getnamedactor(base, name);
    if (actor == nullptr) {
        zu_base_insertactor(base, name, index, x, y, z, 0, 0, 0);
        return;
    }
    zu_actor_setfirstpos(actor, x, y, z);
    zu_actor_setmodelindex(base, actor, index);
}

// The key index of "path-<name>-<n>": -1 for a negative or missing one,
// ZU_BASEED_MAXPATHKEY + 1 for any beyond the bound (long digit runs are
// not left to wrap around).
int keyindex(const char *field)
{
    const char *p = field;
    while (*p == ' ')
        p++;
    if (*p == '-') return -1;
    if (*p == '+') p++;
    int digits = 0;
    while (p[digits] >= '0' && p[digits] <= '9')
        digits++;
    if (digits == 0) return -1;
    // At most nine digits reach the conversion: 999999999 fits a 32-bit int, ten digits might not.
    // Leading zeros count as digits too.
    if (digits > 9) return ZU_BASEED_MAXPATHKEY + 1;
    int n = zu_str_dectoint(field);
    return n < 0 ? -1 : n > ZU_BASEED_MAXPATHKEY ? ZU_BASEED_MAXPATHKEY + 1 : n;
}

void importpathkey(zu_tbase *base, const char *objectname, const char *name, const char *number, float x, float y,
                   float z)
{
    int index = keyindex(number);
    if (index < 0) return;
    if (index > ZU_BASEED_MAXPATHKEY) {
        tstr text;
        snprintf(text, sizeof text, "zu_baseed_importassetfromscn3d: %.200s skipped, path keys stop at %d", objectname,
                 ZU_BASEED_MAXPATHKEY);
        zu_baseed_red(text);
        return;
    }
    zu_tpath *path = zu_base_getnamedpath(base, name);
    if (path == nullptr) {
        path = zu_path_new();
        zu_path_setname(path, name);
        zu_base_insertpath(base, path);
    }
    // Keys may arrive in any order, so the path grows until the index exists. With 2 keys and
    // index 5, keys 2 to 5 are added and only key 5 gets its position here. The bound tested above
    // limits this growth.
    while (zu_path_getnbkey(path) <= index)
        zu_path_insertkey(path, zu_path_getnbkey(path));
    zu_path_setkey(path, index, x, y, z, 0, 0, 0);
}

void importnode(zu_tbase *base, zu_tobj3d *object, const char *name, const char *nodename, float x, float y, float z)
{
    zu_tpathfind *graph = zu_base_getnamedpathfind(base, name);
    if (graph == nullptr) {
        graph = zu_pathfind_new();
        zu_pathfind_setname(graph, name);
        zu_base_insertpathfind(base, graph);
    }
    // Nodes are matched by name within their graph, so a second import moves a node. A new one is
    // appended and therefore found at count minus one.
    int node = zu_pathfind_getnamednode(graph, nodename);
    if (node < 0) {
        zu_pathfind_insertnode(graph);
        node = zu_pathfind_getnbnode(graph) - 1;
        zu_pathfind_setnodename(graph, node, nodename);
    }
    zu_pathfind_setnodepos(graph, node, x, y, z);
    zu_pathfind_setnoderadius(graph, node, zu_obj3d_getsphere(object));
}

// "Kind-a-b": the kind and its two fields; false when a field is missing.
void importkind(zu_tbase *base, zu_tobj3d *object)
{
    tstr line, kind, a, b;
    // The dashes are rewritten in a copy, as the name belongs to the object. "path-patrol-3"
    // becomes "path,patrol,3" and splits into the kind "path", a = "patrol" and b = "3". A dash
    // inside a name therefore ends a field as well.
    snprintf(line, sizeof line, "%s", zu_obj3d_getname(object));
    for (int i = 0; i < ZU_STRSIZE && line[i] != 0; i++)
        if (line[i] == '-') line[i] = ',';
    // The tlx reader's splitter: the fields the script splitter would give.
    zu_tconverter3dline split;
    zu_converter3d_splitline(&split, line);
    if (zu_converter3d_getlinefield(&split, 0, kind) < 0) return;
    bool actor = zu_str_cmpcase(kind, "actor") == 0, path = zu_str_cmpcase(kind, "path") == 0,
         pathfind = zu_str_cmpcase(kind, "pathfind") == 0;
    if (!actor && !path && !pathfind) return;
    if (zu_converter3d_getlinefield(&split, 1, a) < 0 || zu_converter3d_getlinefield(&split, 2, b) < 0) return;
    float x = 0, y = 0, z = 0;
    zu_obj3d_getpos(object, &x, &y, &z);
    if (actor) importactor(base, a, b, x, y, z);
    if (path) importpathkey(base, zu_obj3d_getname(object), a, b, x, y, z);
    if (pathfind) importnode(base, object, a, b, x, y, z);
}

void importeventbox(zu_tbase *base, zu_tobj3d *object, const char *name)
{
    float minx = 0, maxx = 0, miny = 0, maxy = 0, minz = 0, maxz = 0;
    zu_obj3d_calculatebox(object, &minx, &maxx, &miny, &maxy, &minz, &maxz);
    zu_teventbox *box = zu_base_getnamedeventbox(base, name);
    bool fresh = box == nullptr;
    if (fresh) {
        box = zu_eventbox_new();
        zu_eventbox_setname(box, name);
    }
    // The box is given as a centre and half extents: x from 2 to 10 makes position 6 and size 4. A
    // new box is inserted only once its name, position and size are set.
    zu_eventbox_setfirstpos(box, (minx + maxx) / 2, (miny + maxy) / 2, (minz + maxz) / 2);
    zu_eventbox_setsize(box, (maxx - minx) / 2, (maxy - miny) / 2, (maxz - minz) / 2);
    if (fresh) zu_base_inserteventbox(base, box);
}

} // namespace

// Frees the given base, so the caller must take the result in its place. Clearing the file name
// makes the next plain save ask for one instead of writing over the previous base's file.
zu_tbase *zu_baseed_newbase(zu_tbase *base)
{
    if (base != nullptr) zu_base_free(base);
    ptr_tbaseed.basefile[0] = 0;
    zu_tbase *fresh = zu_base_new();
    zu_base_insertworld3d(fresh, zu_world3d_createemptyworld3d());
    return fresh;
}

int zu_baseed_setbasename(zu_tbase *base)
{
    if (base == nullptr) return 0;
    tstr name;
    snprintf(name, sizeof name, "%s", zu_base_getname(base));
    zu_winbox_stringmodify("Base name", name, -1, -1);
    // Cuts the name to 64 characters at most before the base receives it.
    name[64] = 0;
    zu_base_setname(base, name);
    return 0;
}

zu_tbase *zu_baseed_loadbase(zu_tbase *base, const char *path) { return load(base, path, false, "zu_baseed_loadbase"); }

zu_tbase *zu_baseed_safeloadbase(zu_tbase *base, const char *path)
{
    return load(base, path, true, "zu_baseed_safeloadbase");
}

int zu_baseed_saveasbase(zu_tbase *base, const char *path)
{
    if (base == nullptr) return 0;
    tstr name;
    if (!zu_baseed_choosefile(path, "Save base", BASEFILTER, name)) return 0;
    int result = save(base, name, "zu_baseed_saveasbase");
    // After a failed write the plain save still points at the earlier file.
    if (result > 0) remember(name);
    return result;
}

int zu_baseed_savebase(zu_tbase *base)
{
    tstr name;
    snprintf(name, sizeof name, "%s", ptr_tbaseed.basefile);
    // With no remembered path, or a file of size 0 there, there is nothing to back up, so the
    // command asks for a name instead.
    if (name[0] == 0 || zu_file_getsize(name) == 0) return zu_baseed_saveasbase(base, "");
    zu_file_backup(name);
    if (zu_file_error != 0) {
        // Without its copy the old file is not written over.
        tstr bak;
        snprintf(bak, sizeof bak, "%.500s.bak", name);
        zu_baseed_redfile("zu_baseed_savebase", "cannot write", bak);
        return -1;
    }
    if (base == nullptr) return 0;
    return save(base, name, "zu_baseed_savebase");
}

int zu_baseed_mergebase(zu_tbase *base, const char *path)
{
    if (base == nullptr) return 0;
    tstr name;
    if (!zu_baseed_choosefile(path, "Select base", BASEFILTER, name)) return 0;
    zu_tbase *other = zu_base_load(name);
    if (other == nullptr) {
        zu_baseed_redfile("zu_baseed_mergebase", "cannot load", name);
        return 0;
    }
    // The other base is only a source and is freed afterwards. The remembered path does not
    // change, so a plain save writes the merged result to the edited base's own file.
    zu_base_merge(base, other);
    zu_base_free(other);
    return 0;
}

// The base is gone afterwards, so the caller has to drop its own pointer.
int zu_baseed_closebase(zu_tbase *base)
{
    if (base != nullptr) zu_base_free(base);
    ptr_tbaseed.basefile[0] = 0;
    return 0;
}

int zu_baseed_editbasefield(zu_tbase *base)
{
    if (base == nullptr) return 0;
    // Three pointers track ownership: held is what the base has, field is what the editor was
    // given, edited is what it gave back. If the base had none, field is a temporary, and it must
    // be freed here when the editor returns a different object.
    zu_tfield *held = zu_base_getfield(base);
    zu_tfield *field = held != nullptr ? held : zu_field_new();
    zu_twinboxtreeselect *tree = zu_winbox_texteditorcreatetreeselect(nullptr);
    zu_tfield *edited = zu_winbox_field(field, "Base field", tree, -1, -1);
    if (tree != nullptr) zu_winbox_closetreeselect(tree);
    if (edited != field && field != held) zu_field_free(field);
    bool empty = edited != nullptr && zu_field_getnbkey(edited) == 0 && zu_field_getgrapheditor(edited) == nullptr &&
                 zu_field_gettexteditor(edited) == nullptr;
    if (empty) {
        // The base frees the field it holds itself: freeing it here too
        // would free it twice.
        if (edited != held) zu_field_free(edited);
        edited = nullptr;
    }
    zu_base_setfield(base, edited);
    return 0;
}

int zu_baseed_insertwxz(zu_tbase *base)
{
    if (base == nullptr) return 0;
    tstr name;
    if (!zu_baseed_choosefile("", "Select packed wxz", "wxz", name)) return 0;
    if (zu_file_getsize(name) == 0) return 0;
    int size = 0;
    uint8_t *bytes = zu_file_readwhole(name, &size);
    if (bytes == nullptr || size <= 0) {
        if (bytes != nullptr) zu_mem_dealloc(bytes);
        zu_baseed_redfile("zu_baseed_insertwxz", "cannot read", name);
        return 0;
    }
    // The base owns the bytes now and frees the program it held.
    zu_base_setwxz(base, size, bytes);
    return 0;
}

int zu_baseed_loadhelpermodel(void)
{
    // The old model goes before the dialog opens, so cancelling leaves the editor without a helper
    // model.
    if (ptr_tbaseed.helpermodel != nullptr) zu_scn3d_free(ptr_tbaseed.helpermodel);
    ptr_tbaseed.helpermodel = nullptr;
    tstr name;
    if (!zu_baseed_choosefile("", "Load helper model", "scn", name)) return 0;
    ptr_tbaseed.helpermodel = zu_scn3d_load(name);
    return 0;
}

// Takes the scene over: it is freed on each way out, so the caller must not use its pointer
// afterwards. Objects are recognised by name in three passes over the same scene: lights, then the
// dash-separated kinds, then event boxes.
int zu_baseed_importassetfromscn3d(zu_tbase *base, zu_tscn3d *scene)
{
    if (base == nullptr) {
        // The scene was handed over all the same.
        if (scene != nullptr) zu_scn3d_free(scene);
        return 0;
    }
    if (scene == nullptr) {
        tstr name;
        if (!zu_baseed_choosefile("", "Select scene to import", "scn", name)) return 0;
        scene = zu_scn3d_load(name);
        if (scene == nullptr) return 0;
    }
    int n = zu_scn3d_getnbobj3d(scene);
    for (int i = 0; i < n; i++) {
        zu_tobj3d *object = zu_scn3d_getindexedobj3d(scene, i);
        const char *name = zu_obj3d_getname(object);
        if (name != nullptr && startswith(name, "light_")) importlight(base, object, name);
    }
    for (int i = 0; i < n; i++)
        importkind(base, zu_scn3d_getindexedobj3d(scene, i));
    for (int i = 0; i < n; i++) {
        zu_tobj3d *object = zu_scn3d_getindexedobj3d(scene, i);
        const char *name = zu_obj3d_getname(object);
        if (name != nullptr && startswith(name, "eventbox_")) importeventbox(base, object, name + 9);
    }
    zu_scn3d_free(scene);
    return 0;
}

int zu_baseed_optimizeanim(zu_tbase *base)
{
    if (base == nullptr) return 0;
    int32_t frames = 6;
    zu_winbox_modify("Minimun frames to optimize", &frames, 2, 65536, -1, -1);
    zu_base_optimizeanim(base, frames);
    return 0;
}

int zu_baseed_optimizetexture(zu_tbase *base)
{
    if (base == nullptr) return 0;
    zu_winbox_freeselect();
    for (int i = 0; i < 9; i++) {
        tstr text;
        // Each entry halves the one before: i = 0 gives 2048, i = 3 gives 256, i = 8 gives 8. The
        // chosen index is turned back into a size by the same shift, so the loop count, the range
        // test and both shifts must change together.
        snprintf(text, sizeof text, "Texture size optimization = %d", 2048 >> i);
        zu_winbox_addselect(i, text, 0);
    }
    int chosen = zu_winbox_select("Select texture size limit", nullptr, nullptr, -1, -1, 0);
    if (chosen < 0 || chosen > 8) return 0;
    int32_t colours = 256;
    zu_winbox_modify("Number of colors", &colours, 2, 256, -1, -1);
    zu_base_optimizetexture(base, 2048 >> chosen, colours);
    return 0;
}

int zu_baseed_generategeom(zu_tbase *base)
{
    if (base == nullptr) return 0;
    static const char *const kinds[] = {"None", "Triangle list", "Triangle fan", "Triangle strip",
                                        "Triangle fan and strip"};
    zu_winbox_freeselect();
    // The list position is passed on unchanged as the kind, so the order of the names must match
    // what zu_base_generategeom() expects.
    for (int i = 0; i < 5; i++)
        zu_winbox_addselect(i, kinds[i], 0);
    int chosen = zu_winbox_listselect(nullptr, nullptr, -1, -1, 0);
    if (chosen < 0 || chosen > 4) return 0;
    zu_base_generategeom(base, chosen);
    return 0;
}
