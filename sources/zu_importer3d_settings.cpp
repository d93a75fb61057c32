// Velkoran Zu scene import: the settings tree.
#include "zu_importer3d.h"

#include <cstdio>
#include <cstring>

#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_str.h"
#include "zu_winbox.h"
#include "zu_xarray.h"

namespace {

// Control text for the renderN keys of a material. It enters a tree only together with a key that
// is appended; a key already there is read without it.
const char *const RENDERLIST = "list(f,ft,fa,fs,fu,g,gt,ga,gs,gu,m,mt,ma,ms,mu,mh,gm,gma,gmt,gms,gmu,gmh,bt)";

// The key of that name (case ignored), or -1.
int keyof(zu_tfield *field, const char *name) { return zu_field_getkeyindex(field, name); }

// The rule of every key: present, the tree wins; missing, it is appended
// from the record.
void syncint(zu_tfield *field, const char *name, const char *control, int32_t *value)
{
    // control is used only when the key is appended, so a key loaded from a file is not given the
    // control text written here.
    int k = keyof(field, name);
    if (k >= 0) {
        *value = zu_field_getindexedkeyint(field, k, -1);
        return;
    }
    // Sixteen bytes are enough for any 32-bit value: the longest, -2147483648, takes 11 characters
    // and the terminator.
    char text[16];
    snprintf(text, sizeof text, "%d", (int)*value);
    zu_field_insertkey(field, name, text, control);
}

void synctext(zu_tfield *field, const char *name, const char *control, char *value)
{
    // value works both ways: it is overwritten when the key exists and is the source of the new
    // key when it does not.
    int k = keyof(field, name);
    if (k >= 0)
        zu_str_copy(value, zu_field_getindexedkeyvalue(field, k));
    else
        zu_field_insertkey(field, name, value, control);
}

void printred(const char *text) { zu_winbox_printcolorconsol(text, zu_bitmap_pixelconvert24to16(255, 0, 0)); }

// A settings file beside a foreign source is as foreign as the source: its
// targets may not point the conversion's saves outside the source's folder.
void synctarget(zu_tfield *field, const char *name, zu_timporter3d *im, char *value)
{
    // Without confinement a target is an ordinary text key, and its path is taken as it stands.
    if (im->targetsconfined == 0) {
        synctext(field, name, "", value);
        return;
    }
    size_t folder = strlen(im->targetfolder);
    int k = keyof(field, name);
    if (k < 0) {
        // The folder is cut off because resolvetarget puts it back on reading. With the folder
        // "scenes/" and the value "scenes/out.dat", the key holds "out.dat", which resolves to
        // "scenes/out.dat" again; the full value would come back as "scenes/scenes/out.dat". An
        // empty folder has length 0, matches everything and cuts nothing.
        const char *relative = strncmp(value, im->targetfolder, folder) == 0 ? value + folder : value;
        zu_field_insertkey(field, name, relative, "");
        return;
    }
    const char *wanted = zu_field_getindexedkeyvalue(field, k);
    // Resolved into a buffer of its own because resolvetarget empties its output even when it
    // refuses a path. The record thus keeps its former target after a refusal.
    tstr resolved;
    if (zu_importer3d_resolvetarget(im->targetfolder, wanted, resolved) == 0) {
        zu_str_copy(value, resolved);
        return;
    }
    tstr line;
    zu_str_copy(line, "Warning, path outside the scene's folder ignored: ");
    // strncat adds its terminator beyond the given count, hence the 1 taken off: a long path is
    // cut to what is left of the line.
    strncat(line, wanted, (size_t)(ZU_STRSIZE - 1 - zu_str_getsize(line)));
    printred(line);
}

// The sub-field of a key, attached empty when the key has none.
zu_tfield *subfield(zu_tfield *field, int k)
{
    zu_tfield *sub = zu_field_getindexedkeyfield(field, k);
    if (sub == nullptr) {
        // The new sub-field is attached before it is returned, and callers then add their keys to
        // it through this pointer.
        sub = zu_field_new();
        zu_field_setindexedkeyfield(field, k, sub);
    }
    return sub;
}

// A "field>" key of that name, appended when missing, with its sub-field.
zu_tfield *branch(zu_tfield *field, const char *name)
{
    int k = keyof(field, name);
    if (k < 0) k = zu_field_insertkey(field, name, "field>", "");
    return subfield(field, k);
}

void synccenter(zu_tfield *field, zu_timporter3d *im)
{
    // One key stands for three flags. Reading sets them all, so at most one is left on: "y" gives
    // 0, 1, 0, and "no" or an unknown word clears the three.
    int k = keyof(field, "center");
    if (k >= 0) {
        const char *v = zu_field_getindexedkeyvalue(field, k);
        im->xyzcenter = zu_str_cmpcase(v, "xyz") == 0;
        im->ycenter = zu_str_cmpcase(v, "y") == 0;
        im->pivotcenter = zu_str_cmpcase(v, "pivot") == 0;
        return;
    }
    const char *v = im->xyzcenter ? "xyz" : im->ycenter ? "y" : im->pivotcenter ? "pivot" : "no";
    zu_field_insertkey(field, "center", v, "list(no,xyz,y,pivot)");
}

void syncambient(zu_tfield *field, zu_timporter3d *im)
{
    int k = keyof(field, "ambientlight");
    if (k >= 0) {
        // Indexes 1 to 3 skip the first number of the colour, which is written below as a fixed
        // 255 and has no member in the record. In "255,40,30,20" the red is 40.
        im->ambientred = zu_field_getindexedkeyint(field, k, 1);
        im->ambientgreen = zu_field_getindexedkeyint(field, k, 2);
        im->ambientblue = zu_field_getindexedkeyint(field, k, 3);
        return;
    }
    char text[64];
    snprintf(text, sizeof text, "255,%d,%d,%d", (int)im->ambientred, (int)im->ambientgreen, (int)im->ambientblue);
    zu_field_insertkey(field, "ambientlight", text, "color");
}

// The "scene" key carries the scene's name as its value and the settings in its sub-field. That is
// why it does not go through branch, which would give a new key the value "field>".
void syncscene(zu_tfield *root, zu_timporter3d *im)
{
    int k = keyof(root, "scene");
    if (k >= 0)
        zu_str_copy(im->scenename, zu_field_getindexedkeyvalue(root, k));
    else
        k = zu_field_insertkey(root, "scene", im->scenename, "");
    zu_tfield *f = subfield(root, k);
    // Targets name the files the conversion saves to, so both go through synctarget and its folder
    // rule instead of synctext.
    synctarget(f, "targetfile", im, im->targetfile);
    synctarget(f, "targetworld3dfile", im, im->targetworld3dfile);
    syncint(f, "welding", "bool", &im->welding);
    syncint(f, "weldingsize", "int1limit,1,16777216", &im->weldingsize);
    syncint(f, "ngonify", "int1limit(0,2)", &im->ngonify);
    syncint(f, "octree", "bool", &im->octree);
    synccenter(f, im);
    syncint(f, "scale", "int1limit(1,99999)", &im->scale);
    syncint(f, "lightraytracing", "bool", &im->lightraytracing);
    syncint(f, "lightradiosity", "bool", &im->lightradiosity);
    syncint(f, "fastradiosity", "bool", &im->fastradiosity);
    syncint(f, "radiosityiteration", "int1limit(1,99)", &im->radiosityiteration);
    syncint(f, "radiosityradius", "int1limit(1,99999)", &im->radiosityradius);
    syncint(f, "radiosityattenuation", "int1limit(1,256)", &im->radiosityattenuation);
    syncint(f, "cameraspeed", "int1limit(0,65536)", &im->cameraspeed);
    syncint(f, "quaternspeed", "int1limit(0,65536)", &im->quaternspeed);
    syncint(f, "morphspeed", "int1limit(0,65536)", &im->morphspeed);
    syncambient(f, im);
    syncint(f, "releaselight", "bool", &im->releaselight);
    // Saved files are matched by this text and not by the member's name. If it were changed, an
    // older file's value would no longer be found and a second key would be appended.
    syncint(f, "velkoran_pack", "int1limit(0,5)", &im->packlevel);
}

// Field n (0 first) of a comma list, as a decimal number.
int commafield(const char *text, int n)
{
    // Steps over n commas, and text becomes null when there are fewer, which yields 0. For
    // "255,40,30,20" and n = 2 it stops at "30,20"; the loop below copies up to the next comma and
    // the result is 30.
    for (int i = 0; i < n && text != nullptr; i++) {
        text = strchr(text, ',');
        if (text != nullptr) text++;
    }
    if (text == nullptr) return 0;
    tstr part;
    int len = 0;
    while (text[len] != 0 && text[len] != ',' && len < ZU_STRSIZE - 1) {
        part[len] = text[len];
        len++;
    }
    part[len] = 0;
    return zu_str_dectoint(part);
}

// The text order is alpha, red, green, blue, for reading and writing alike. Numbers missing at the
// end of a shorter list are read as 0.
void synccolor(zu_tfield *field, const char *name, int32_t *a, int32_t *r, int32_t *g, int32_t *b)
{
    int k = keyof(field, name);
    if (k >= 0) {
        const char *v = zu_field_getindexedkeyvalue(field, k);
        *a = commafield(v, 0);
        *r = commafield(v, 1);
        *g = commafield(v, 2);
        *b = commafield(v, 3);
        return;
    }
    char text[64];
    snprintf(text, sizeof text, "%d,%d,%d,%d", (int)*a, (int)*r, (int)*g, (int)*b);
    zu_field_insertkey(field, name, text, "color");
}

// Flags shared by materials and objects, in the tree's order after
// "collisionid" (objects put "empty" first).
struct tflags {
    // Pointers, so that syncflags can write tree values back into the material or object. Both
    // callers fill the struct by position, and since all members have one type, a swapped pair
    // would compile and silently exchange two settings. A new flag must go in the same place in
    // both lists.
    int32_t *hidden, *lod, *twosided, *smoothlight, *sprite, *facemap, *cubemap, *spheremap, *envlight, *envmap,
        *refmap;
};

void syncflags(zu_tfield *f, const tflags &fl)
{
    syncint(f, "hidden", "bool", fl.hidden);
    syncint(f, "lod", "bool", fl.lod);
    syncint(f, "twosided", "bool", fl.twosided);
    syncint(f, "smoothlight", "bool", fl.smoothlight);
    syncint(f, "sprite", "bool", fl.sprite);
    syncint(f, "facemap", "bool", fl.facemap);
    syncint(f, "cubemap", "bool", fl.cubemap);
    syncint(f, "spheremap", "bool", fl.spheremap);
    syncint(f, "envlight", "bool", fl.envlight);
    syncint(f, "envmap", "bool", fl.envmap);
    syncint(f, "refmap", "bool", fl.refmap);
}

// Each channel gets three keys numbered from 0, such as "texture0", "render0" and "color0", before
// the keys that concern the whole material.
void syncmaterial(zu_tfield *f, timporter3dmaterial *m)
{
    for (int c = 0; c < ZU_IMPORTER3D_NBCHANNEL; c++) {
        char name[16];
        snprintf(name, sizeof name, "texture%d", c);
        synctext(f, name, "", m->channeltexture[c]);
        snprintf(name, sizeof name, "render%d", c);
        synctext(f, name, RENDERLIST, m->channelrender[c]);
        snprintf(name, sizeof name, "color%d", c);
        synccolor(f, name, &m->channelalpha[c], &m->channelred[c], &m->channelgreen[c], &m->channelblue[c]);
    }
    synctext(f, "parent", "", m->parentname);
    syncint(f, "collisionid", "id", &m->collisionid);
    syncflags(f, {&m->hidden, &m->lod, &m->twosided, &m->smoothlight, &m->sprite, &m->facemap, &m->cubemap,
                  &m->spheremap, &m->envlight, &m->envmap, &m->refmap});
}

void syncobj(zu_tfield *f, timporter3dobj *o)
{
    synctext(f, "parent", "", o->parentname);
    syncint(f, "collisionid", "id", &o->collisionid);
    // Objects have no channel keys, and this is the one key they have that materials lack.
    syncint(f, "empty", "bool", &o->empty);
    syncflags(f, {&o->hidden, &o->lod, &o->twosided, &o->smoothlight, &o->sprite, &o->facemap, &o->cubemap,
                  &o->spheremap, &o->envlight, &o->envmap, &o->refmap});
}

// With an empty tree every key counts as missing, so all of them are written from the record.
// Edits in the old tree that updatefield has not yet read into the record are lost.
void rebuild(zu_timporter3d *im)
{
    if (im->field != nullptr) zu_field_free(im->field);
    // The new tree must be set before the update, which would otherwise work on the pointer just
    // freed.
    im->field = zu_field_new();
    zu_importer3d_updatefield(im);
}

} // namespace

// Returns 0 with folder and path joined, or -1 with resolved left empty. resolved is cleared
// before the inputs are read, so it must not share a buffer with either of them.
int zu_importer3d_resolvetarget(const char *folder, const char *path, char *resolved)
{
    resolved[0] = 0;
    // An empty path is accepted and gives an empty target, without the folder.
    if (path == nullptr || path[0] == 0) return 0;
    // Refuses paths that start from a root, and a colon at any place, which covers drive prefixes
    // such as "C:".
    if (path[0] == '/' || path[0] == '\\' || strchr(path, ':') != nullptr) return -1;
    for (const char *p = path; *p != 0;) {
        const char *end = p;
        while (*end != 0 && *end != '/' && *end != '\\')
            end++;
        // Only a part that is exactly ".." is refused, wherever it stands: "a/../b" fails, while
        // "a..b" and "..x" pass. Both slash kinds end a part.
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return -1;
        // Skips the separator but stays on the terminator, so the loop ends there instead of
        // reading past the string.
        p = *end == 0 ? end : end + 1;
    }
    if (folder == nullptr) folder = "";
    // A joined path that does not fit with its terminator is refused, since a cut one would name a
    // different file.
    if (zu_str_getsize(folder) + zu_str_getsize(path) > ZU_STRSIZE - 1) return -1;
    zu_str_copy(resolved, folder);
    zu_str_append(resolved, path);
    return 0;
}

// Call this before the first updatefield: the tree's targets are checked only as they are read,
// and one taken over earlier stays in the record.
void zu_importer3d_confinetargets(zu_timporter3d *im, const char *sourcefilename)
{
    if (im == nullptr) return;
    im->targetsconfined = 1;
    zu_str_getfiledirectory(im->targetfolder, sourcefilename == nullptr ? "" : sourcefilename);
}

void zu_importer3d_usefield(zu_timporter3d *im, int flag)
{
    if (im != nullptr) im->usefield = flag;
}

// The record becomes the owner of field. Null is accepted and just drops the present tree;
// updatefield makes a new one when needed.
void zu_importer3d_insertfield(zu_timporter3d *im, zu_tfield *field)
{
    // Its own tree again: freeing it would leave the record holding a
    // freed tree.
    if (im == nullptr || field == im->field) return;
    if (im->field != nullptr) zu_field_free(im->field);
    im->field = field;
}

zu_tfield *zu_importer3d_getfield(zu_timporter3d *im) { return im == nullptr ? nullptr : im->field; }

// Reads present keys into the record and appends the missing ones, so a second call with no change
// in between adds nothing.
void zu_importer3d_updatefield(zu_timporter3d *im)
{
    if (im == nullptr) return;
    if (im->field == nullptr) im->field = zu_field_new();
    syncscene(im->field, im);
    zu_tfield *materials = branch(im->field, "materials");
    for (int i = 0, n = zu_importer3d_getnbmaterial(im); i < n; i++) {
        timporter3dmaterial *m = zu_importer3d_getmaterial(im, i);
        // Branches are found by name with case ignored, so "Brick" and "brick" share one. The
        // first of them creates it and the second takes its values from it.
        syncmaterial(branch(materials, m->name), m);
    }
    zu_tfield *objects = branch(im->field, "objects");
    for (int i = 0, n = zu_importer3d_getnbobj(im); i < n; i++) {
        timporter3dobj *o = zu_importer3d_getobj(im, i);
        syncobj(branch(objects, o->name), o);
    }
}

void zu_importer3d_editfield(zu_timporter3d *im)
{
    if (im == nullptr || im->usefield == 0) return;
    // Fills a tree from the record first, so that the editor has settings to show when none was
    // loaded or inserted.
    if (im->field == nullptr) {
        im->field = zu_field_new();
        zu_importer3d_updatefield(im);
    }
    for (;;) {
        zu_winbox_addselect(0, "Edit field", 0);
        zu_winbox_addselect(1, "Update field", 0);
        zu_winbox_addselect(2, "Rebuild field", 0);
        zu_winbox_addselect(3, "Quit and import", 0);
        // Any result other than 0, 1 or 2 leaves the loop, not only the entry for quitting. The
        // entries are added again on each turn before the list is shown.
        int choice = zu_winbox_listselect(nullptr, nullptr, -1, -1, 0);
        if (choice == 0) {
            // A field loaded in the editor replaces the tree, which the
            // editor has freed already.
            zu_tfield *edited = zu_winbox_field(im->field, "Importer3d", nullptr, -1, -1);
            if (edited != nullptr) im->field = edited;
        } else if (choice == 1) {
            zu_importer3d_updatefield(im);
        } else if (choice == 2) {
            rebuild(im);
        } else {
            break;
        }
    }
    // Brings the last edits into the record even if the user quits straight after editing, and
    // completes the tree before it is saved.
    zu_importer3d_updatefield(im);
    // Kept beside the source named to scenesetname, where the next import
    // of that source loads it.
    if (im->fieldfilename[0] != 0) zu_field_save(im->field, im->fieldfilename);
}

void zu_importer3d_getfieldfilename(const char *filename, char *fieldfilename)
{
    if (fieldfilename == nullptr) return;
    tstr bare;
    // fieldfilename is written here while filename is still to be read on the next line, so the
    // two must be different buffers.
    zu_str_getfiledirectory(fieldfilename, filename == nullptr ? "" : filename);
    zu_str_getfilename(bare, filename);
    zu_str_append(fieldfilename, bare);
    zu_str_append(fieldfilename, ".fld");
}

void zu_importer3d_scenesetname(zu_timporter3d *im, const char *name, const char *filename)
{
    if (im == nullptr) return;
    zu_str_copy(im->scenename, name == nullptr ? "" : name);
    // Without a source name the present tree and the settings file name stay as they were.
    if (filename == nullptr || filename[0] == 0) return;
    zu_importer3d_getfieldfilename(filename, im->fieldfilename);
    if (im->usefield == 0) return;
    if (im->field != nullptr) zu_field_free(im->field);
    // Loading does not touch the record yet; the values arrive with the next updatefield. If the
    // load gives null, updatefield and editfield start a new tree.
    im->field = zu_field_load(im->fieldfilename);
}
