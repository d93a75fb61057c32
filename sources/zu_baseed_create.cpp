// Velkoran Zu base editor: project creation, a workspace folder with the
// default keys, the standard script units and the first level's units, and
// the update that brings an open project up to the standard keys and units.
#include "zu_baseed.h"

#include "zu_field.h"
#include "zu_file.h"
#include "zu_str.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include <cstdio>
#include <cstring>

namespace {

const int RED = 0xF800;

void red(const char *text) { zu_winbox_printcolorconsol(text, RED); }

struct tdefaultkey {
    const char *name;
    const char *value;
    const char *control;
};

// The first ZU_BASEED_NBMAINTAINEDKEY are kept up by the update; the rest
// are examples of the asset keys, laid down only by creation.
const tdefaultkey defaultkeys[ZU_BASEED_NBDEFAULTKEY] = {
    {"velkorandir", "../..", "string"},
    {"cachedtexturememory", "0", "bool"},
    {"cachedtexturedir", "textures", "string"},
    {"cachedtexturepalettedmask", "1", "bool"},
    {"cachedtextures3t1mask", "1", "bool"},
    {"cachedtextures3t5mask", "1", "bool"},
    {"cachedtexture16bitmask", "1", "bool"},
    {"cachedtexture12bitmask", "1", "bool"},
    {"cachedtexture15bitmask", "0", "bool"},
    {"cachedtexture24bitmask", "0", "bool"},
    {"cachedtexture32bitmask", "0", "bool"},
    {"texturedir", "resources/textures/", "string"},
    {"level0", "levels/level01.bse", "string"},
    {"world", "resources/levels/level01/level01.wld", "string"},
    {"model", "modelname", "string"},
    {"skin", "resources/models/dummy/dummy.scn", "string"},
    {"anim", "resources/models/dummy/dummy_anim.scn,wait,wait,3,forceanimblendname", "string"},
    {"bitmap", "bitmapname,resources/bitmaps/dummy.tga,all", "string"},
};

// The engine's script modules whose header and compiled class every
// project links to, in name order.
const char *const standardmodules[] = {
    "ammo",        "animated",     "brightness", "camera",        "crosshair",   "cursor",          "deadzone",
    "dialog",      "dome",         "door",       "doorkey",       "doortrigger", "dynamicfog",      "dynamiclight",
    "dynamicwater", "flash",       "flashlight", "handgun",       "input",       "lensflare",       "levelteleporter",
    "medikit",     "menu",         "music",      "particle",      "simpleactor", "simpleautomat",   "sound3d",
    "standardbase"};
constexpr int NBSTANDARDMODULE = sizeof standardmodules / sizeof standardmodules[0];
static_assert(NBSTANDARDMODULE == 29, "the standard modules");

const char *const projectfolders[ZU_BASEED_NBPROJECTFOLDER] = {
    "basic",           "bin",
    "bitmaps",         "levels",
    "models",          "musics",
    "projects",        "resources",
    "resources/docs",  "resources/levels",
    "resources/locales", "resources/models",
    "resources/musics", "resources/sounds",
    "resources/textures", "resources/videos",
    "sounds",          "sources",
    "textures",        "videos",
    "tmp"};

// Appends a unit unless one of that name exists (case ignored); 1 added.
int addunit(const char *name, const char *location, const char *wxxname, const char *level, int flags)
{
    if (zu_baseed_getnamedbasic(name) != nullptr) return 0;
    zu_baseed_insertbasic();
    int index = zu_baseed_getnbbasic() - 1;
    zu_twbtexteditor *document = zu_baseed_getindexedbasic(index);
    if (document == nullptr) return 0;
    zu_winbox_texteditorsetname(document, name);
    zu_baseed_basicsetlocation(index, location);
    zu_baseed_basicsetwxxname(index, wxxname);
    zu_baseed_basicsetlevel(index, level);
    if ((flags & ZU_BASEED_BASICCOMPILE) != 0) zu_baseed_basicsetflagcompile(index);
    if ((flags & ZU_BASEED_BASICAUTOSAVE) != 0) zu_baseed_basicsetflagautosave(index);
    return 1;
}

// The standard units in their order: each module's header then its code,
// the project's own base and player units among them by name, init last.
int addstandardunits(const char *engine)
{
    int added = 0;
    tstr name, location, wxx;
    auto project = [&](const char *unit, int headerflags, int codeflags) {
        snprintf(name, sizeof name, "basic/%s.wxh", unit);
        added += addunit(name, "", "", "", headerflags);
        snprintf(name, sizeof name, "basic/%s.wex", unit);
        added += addunit(name, "", "", "", codeflags);
    };
    const int autosave = ZU_BASEED_BASICAUTOSAVE, compile = ZU_BASEED_BASICCOMPILE | ZU_BASEED_BASICAUTOSAVE;
    for (int m = 0; m < NBSTANDARDMODULE; m++) {
        const char *module = standardmodules[m];
        if (strcmp(module, "brightness") == 0) project("base", autosave, autosave);
        if (strcmp(module, "simpleactor") == 0) project("player", 0, compile);
        snprintf(name, sizeof name, "basic/%s.wxh", module);
        snprintf(location, sizeof location, "%.200s/modules/%.200s.wxh", engine, module);
        added += addunit(name, location, "", "", autosave);
        snprintf(name, sizeof name, "basic/%s.wex", module);
        snprintf(wxx, sizeof wxx, "%.200s/modules/%.200s.wxx", engine, module);
        added += addunit(name, "", wxx, "", compile);
    }
    added += addunit("init.wxh", "", "", "", autosave);
    added += addunit("init.wex", "", "", "", autosave);
    return added;
}

void newfield()
{
    if (ptr_tbaseed.projectfield != nullptr) zu_field_free(ptr_tbaseed.projectfield);
    zu_tfield *field = zu_field_new();
    for (const tdefaultkey &k : defaultkeys)
        zu_field_insertkey(field, k.name, k.value, k.control);
    ptr_tbaseed.projectfield = field;
}

// The project name as typed: lower case, blanks as underscores, and made a
// plain name that stays inside the workspaces folder.
void projectname(char *out, const char *typed)
{
    tstr name;
    zu_str_copy(name, typed);
    zu_str_lcase(name);
    for (int i = 0; name[i] != 0; i++)
        if (name[i] == ' ') name[i] = '_';
    zu_baseed_safefilename(out, name);
}

} // namespace

int zu_baseed_projectcreate(void)
{
    if (zu_winbox_request("This will create a new Velkoran Zu project into workspaces, do you want to continue?", -1,
                          -1) != 0)
        return 0;
    zu_baseed_closeproject(ptr_tbaseed.base);
    if (zu_winbox_request("Set the new project name, press Ok to continue.", -1, -1) != 0) return 0;
    tstr typed = "project_name", name;
    zu_winbox_stringmodify("Enter the new project name", typed, -1, -1);
    projectname(name, typed);
    return zu_baseed_createproject(name);
}

int zu_baseed_createproject(const char *name)
{
    tstr folder, file, text, previous;
    zu_baseed_safefilename(folder, name);
    // A refused creation leaves the user where they were.
    zu_file_getcurrentdirectory(previous);
    snprintf(file, sizeof file, "%.500s.prj", folder);
    // Inside the workspaces folder next to the engine, and nowhere else.
    const char *startup = zu_velkoran_getstartupdirectory();
    if ((startup != nullptr && startup[0] != 0 && zu_file_setcurrentdirectory(startup) != 0) ||
        zu_file_setcurrentdirectory("../workspaces") != 0) {
        red("zu_baseed_projectcreate() error: the folder ../workspaces is missing!");
        zu_file_setcurrentdirectory(previous);
        return -1;
    }
    zu_file_createdirectory(folder);
    if (zu_file_setcurrentdirectory(folder) != 0) {
        snprintf(text, sizeof text, "zu_baseed_projectcreate() error: cannot create the folder %.400s!", folder);
        red(text);
        zu_file_setcurrentdirectory(previous);
        return -1;
    }
    if (zu_file_getsize(file) > 0) {
        // Another project lives here: its file is not written over.
        snprintf(text, sizeof text, "zu_baseed_projectcreate() error: the project %.400s exists already!", file);
        red(text);
        zu_file_setcurrentdirectory(previous);
        return -1;
    }
    for (const char *sub : projectfolders)
        zu_file_createdirectory(sub);
    zu_str_copy(ptr_tbaseed.projectfile, file);
    zu_file_getcurrentdirectory(ptr_tbaseed.workingdirectory);
    newfield();
    zu_baseed_projectupdate();
    addunit("basic/level01/base.wxh", "", "", "", ZU_BASEED_BASICAUTOSAVE);
    addunit("basic/level01/base.wex", "", "", "level01", ZU_BASEED_BASICCOMPILE | ZU_BASEED_BASICAUTOSAVE);
    zu_file_getcurrentdirectory(ptr_tbaseed.workingdirectory);
    return zu_baseed_saveproject(ptr_tbaseed.projectfile) == 0 ? 1 : -1;
}

int zu_baseed_projectupdate(void)
{
    zu_tfield *field = ptr_tbaseed.projectfield;
    if (field == nullptr) {
        zu_baseed_projectcreate();
        return 0;
    }
    for (int k = 0; k < ZU_BASEED_NBMAINTAINEDKEY; k++)
        if (zu_field_getkeyindex(field, defaultkeys[k].name) < 0)
            zu_field_insertkey(field, defaultkeys[k].name, defaultkeys[k].value, defaultkeys[k].control);
    return addstandardunits(zu_field_getnamedkeyvalue(field, "velkorandir"));
}
