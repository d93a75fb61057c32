// Velkoran Zu base editor: the project keys, their text file "project.cfg",
// the quick help, and the asset import that builds a level's world, models
// and pictures from the asset keys.
#include "zu_baseed.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_converter3d.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_str.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Part n of a comma-separated key value, "" when it has none; the
// fields the script splitter would give.
bool named(zu_tfield *field, int k, const char *name)
{
    return zu_str_cmpcase(zu_field_getindexedkeyname(field, k), name) == 0;
}

// Force flag of a model or bitmap key: "all", or this base's name.
bool forced(const char *flag, zu_tbase *base)
{
    return zu_str_cmpcase(flag, "all") == 0 || zu_str_cmpcase(flag, zu_base_getname(base)) == 0;
}

// Decides the " (*)" mark of a model in the asset list. It walks the base's actors and stops at
// the first whose model carries this name; actors without a model are passed over.
bool actorusesmodel(zu_tbase *base, const char *model)
{
    for (int i = 0; i < zu_base_getnbactor(base); i++) {
        zu_tmodel *m = zu_actor_getmodelname(base, zu_base_getindexedactor(base, i));
        if (m != nullptr && zu_str_cmpcase(zu_model_getname(m), model) == 0) return true;
    }
    return false;
}

void printwith(const char *head, const char *tail)
{
    // The tail is cut at 400 characters so that head and tail share one tstr; snprintf ends the
    // line with a zero in any case.
    tstr line;
    snprintf(line, sizeof line, "%s%.400s", head, tail);
    zu_winbox_printconsol(line);
}

void notfound(const char *file)
{
    zu_baseed_red("Error, file not found:");
    zu_winbox_printconsol(file);
}

void fielderror()
{
    zu_baseed_red("Field error found.");
    zu_winbox_consol(-1, -1);
}

// The world of key k (part 1) into the base; false when it did not load.
bool importworld(zu_tbase *base, const char *value)
{
    tstr file;
    // A key with no second part, such as world(castle), or with an empty one counts as a field
    // error and not as a missing file, so the loader is not called with an empty name.
    if (!zu_baseed_getfield(file, value, 1) || file[0] == 0) {
        fielderror();
        return false;
    }
    zu_winbox_printconsol(file);
    zu_tworld3d *world = zu_world3d_load(file, nullptr);
    if (world == nullptr) {
        notfound(file);
        return false;
    }
    // The base is changed only after the world has loaded, so a failed import leaves its present
    // world in place.
    zu_base_insertworld3d(base, world);
    return true;
}

// The skin after model key k and the animations after it. all: the bulk
// import, which prints less and also sets an empty blend animation.
bool importskin(zu_tbase *base, zu_tfield *field, int k, zu_tmodel *model, bool all)
{
    int n = zu_field_getnbkey(field);
    // Keys belong together by position: the skin key has to stand directly behind its model key. A
    // model that is the last key has k + 1 == n and is refused here before an index past the end
    // is read.
    if (k + 1 >= n || !named(field, k + 1, "skin")) {
        fielderror();
        return false;
    }
    const char *skinfile = zu_field_getindexedkeyvalue(field, k + 1);
    if (!all) zu_winbox_printconsol(skinfile);
    zu_tscn3d *scene = zu_scn3d_load(skinfile);
    if (scene == nullptr) {
        notfound(skinfile);
        zu_winbox_consol(-1, -1);
        return false;
    }
    // From here on the model is changed. An animation that fails to load further down returns
    // false but leaves the new skin and the animations added so far in the model.
    zu_model_insertskin(base, model, scene);
    // Takes the unbroken run of anim keys behind the skin. With model at 4, skin at 5, anim at 6
    // and 7 and bitmap at 8, a goes 6, 7 and stops at 8.
    for (int a = k + 2; a < n && named(field, a, "anim"); a++) {
        const char *value = zu_field_getindexedkeyvalue(field, a);
        tstr file, name, group, blend, blendname;
        // The results are not checked because parts may be left out: a missing one comes back as
        // an empty string.
        zu_baseed_getfield(file, value, 0);
        zu_baseed_getfield(name, value, 1);
        zu_baseed_getfield(group, value, 2);
        zu_baseed_getfield(blend, value, 3);
        zu_baseed_getfield(blendname, value, 4);
        if (!all) zu_winbox_printconsol(file);
        zu_tscn3d *animscene = zu_scn3d_load(file);
        if (animscene == nullptr) {
            notfound(file);
            zu_winbox_consol(-1, -1);
            return false;
        }
        zu_tskin *skin = zu_model_getskin(model);
        // The count before the insertion serves as the index of the new animation, which is
        // expected at the end: with 3 animations present, before is 3 and the new one has index 3.
        // A model without a skin counts as 0.
        int before = skin != nullptr ? zu_skin_getnbanim(skin) : 0;
        zu_model_insertanim(model, animscene, name);
        // The skin is asked for again because the pointer from before the insertion may be null.
        // If the count did not grow, index before names no animation, so the group and blend
        // settings are skipped and the next anim key is tried.
        skin = zu_model_getskin(model);
        if (skin == nullptr || zu_skin_getnbanim(skin) <= before) continue; // the skin refused it
        zu_model_insertgroupanim(model, group, before);
        zu_skin_setanimblend(skin, before, zu_str_dectoint(blend));
        // The name is looked up among the animations the skin has at this moment, so a blend
        // animation has to come from an earlier key or from this one, not from a later one.
        if (blendname[0] != 0 || all) zu_skin_setanimblendanim(skin, before, zu_skin_getnamedanim(skin, blendname));
    }
    return true;
}

// Loads a picture file and puts it into the base under the key's name, in place of a picture or
// placeholder that has this name already.
bool importbitmap(zu_tbase *base, const char *name, const char *file)
{
    printwith("", name);
    zu_winbox_printconsol(file);
    // Loading comes before the old picture is deleted, so a missing file costs the base nothing.
    zu_tbitmap *bitmap = zu_bitmap_loadall(file);
    if (bitmap == nullptr) {
        notfound(file);
        zu_winbox_consol(-1, -1);
        return false;
    }
    zu_bitmap_setname(bitmap, name);
    // The loaded picture has the name already but is not in the base yet, so this lookup can find
    // only the old one. The old one leaves before the new one enters; otherwise two pictures would
    // answer to one name.
    zu_tbitmap *old = zu_base_getnamedbitmap(base, name);
    if (old != nullptr) zu_base_deletebitmap(base, zu_base_getbitmapindex(base, old));
    zu_base_insertbitmap(base, bitmap);
    return true;
}

// Models and pictures that the base lacks and whose keys force them into
// it come in as empty placeholders.
void placeholders(zu_tbase *base, zu_tfield *field)
{
    tstr name, flag;
    for (int k = 0; k < zu_field_getnbkey(field); k++) {
        const char *value = zu_field_getindexedkeyvalue(field, k);
        if (named(field, k, "model")) {
            zu_baseed_getfield(name, value, 0);
            // The flag is part 1 of a model key but part 2 of a bitmap key, whose part 1 is the
            // file. In a base named castle, model(crate,castle) and bitmap(wall,wall.tga,all) are
            // both forced in.
            zu_baseed_getfield(flag, value, 1);
            if (name[0] != 0 && zu_base_getnamedmodel(base, name) == nullptr && forced(flag, base))
                zu_base_insertmodel(base, name);
        } else if (named(field, k, "bitmap")) {
            zu_baseed_getfield(name, value, 0);
            zu_baseed_getfield(flag, value, 2);
            if (name[0] != 0 && zu_base_getnamedbitmap(base, name) == nullptr && forced(flag, base))
                zu_base_insertbitmap(base, zu_bitmap_create(name, 8, 8, 16));
        }
    }
}

// One entry of the asset list: its text and the key it stands for (-1
// for "All assets" and "Textures").
struct tassetentry {
    tstr text;
    int key;
};

// Fills entries in the order fixed entries, worlds, models, bitmaps, whatever order the keys have,
// and returns how many were written. Entries keep the key index, so the import can go back to the
// key.
int assetlist(zu_tbase *base, zu_tfield *field, tassetentry *entries, int room)
{
    int n = 0;
    auto add = [&](const char *head, const char *name, bool mark, int key) {
        if (n >= room) return;
        snprintf(entries[n].text, sizeof entries[n].text, "%s%.450s%s", head, name, mark ? " (*)" : "");
        entries[n++].key = key;
    };
    // importentry recognises these two by their exact text and handles them before it uses the key
    // index, so the wording has to stay the same in both places and -1 is not used as an index.
    add("All assets", "", false, -1);
    add("Textures", "", false, -1);
    tstr name;
    for (int k = 0; k < zu_field_getnbkey(field); k++) {
        if (!named(field, k, "world")) continue;
        zu_baseed_getfield(name, zu_field_getindexedkeyvalue(field, k), 0);
        // World keys of other levels are left out, since a world import always goes into the base
        // being edited.
        if (zu_str_cmpcase(name, zu_base_getname(base)) == 0) add("World:", zu_base_getname(base), false, k);
    }
    for (int k = 0; k < zu_field_getnbkey(field); k++) {
        if (!named(field, k, "model")) continue;
        zu_baseed_getfield(name, zu_field_getindexedkeyvalue(field, k), 0);
        // On a model the mark means that an actor uses it, on a bitmap below that the base already
        // has a picture of that name.
        add("Model:", name, actorusesmodel(base, name), k);
    }
    for (int k = 0; k < zu_field_getnbkey(field); k++) {
        if (!named(field, k, "bitmap")) continue;
        zu_baseed_getfield(name, zu_field_getindexedkeyvalue(field, k), 0);
        add("Bitmap:", name, zu_base_getnamedbitmap(base, name) != nullptr, k);
    }
    return n;
}

// The entry's text without its " (*)" mark.
void unmarked(char *out, const char *text)
{
    zu_str_copy(out, text);
    size_t n = strlen(out);
    // "Model:crate (*)" becomes "Model:crate". The length test keeps out + n - 4 from pointing
    // before the string when the text is shorter than the mark.
    if (n >= 4 && strcmp(out + n - 4, " (*)") == 0) out[n - 4] = 0;
}

// Imports the world, then the models, then the pictures, and stops at the first failure, leaving
// what was imported before it. Models and pictures the base lacks are skipped, so forced ones have
// to be there as placeholders first.
bool importall(zu_tbase *base, zu_tfield *field)
{
    tstr name, file;
    for (int k = 0; k < zu_field_getnbkey(field); k++) {
        if (!named(field, k, "world")) continue;
        const char *value = zu_field_getindexedkeyvalue(field, k);
        zu_baseed_getfield(name, value, 0);
        if (zu_str_cmpcase(name, zu_base_getname(base)) == 0 && !importworld(base, value)) return false;
    }
    for (int k = 0; k < zu_field_getnbkey(field); k++) {
        if (!named(field, k, "model")) continue;
        zu_baseed_getfield(name, zu_field_getindexedkeyvalue(field, k), 0);
        zu_tmodel *model = zu_base_getnamedmodel(base, name);
        if (model == nullptr) continue;
        zu_winbox_printconsol(name);
        if (!importskin(base, field, k, model, true)) return false;
    }
    for (int k = 0; k < zu_field_getnbkey(field); k++) {
        if (!named(field, k, "bitmap")) continue;
        const char *value = zu_field_getindexedkeyvalue(field, k);
        zu_baseed_getfield(name, value, 0);
        zu_baseed_getfield(file, value, 1);
        if (zu_base_getnamedbitmap(base, name) != nullptr && !importbitmap(base, name, file)) return false;
    }
    return true;
}

// Carries out one list entry. Failures are reported on the console by the import functions; their
// results are dropped here, so the caller does not learn of them.
void importentry(zu_tbase *base, zu_tfield *field, const tassetentry &entry)
{
    zu_winbox_printconsol("");
    zu_winbox_printconsol("Importing asset...");
    if (strcmp(entry.text, "All assets") == 0) {
        importall(base, field);
        return;
    }
    if (strcmp(entry.text, "Textures") == 0) {
        if (zu_field_getkeyindex(field, "texturedir") >= 0)
            zu_base_importtexture(base, zu_field_getnamedkeyvalue(field, "texturedir"));
        return;
    }
    const char *value = zu_field_getindexedkeyvalue(field, entry.key);
    tstr name, file;
    zu_baseed_getfield(name, value, 0);
    if (named(field, entry.key, "world")) {
        importworld(base, value);
    } else if (named(field, entry.key, "model")) {
        // A model picked by hand is made even if its flag does not force it into this base. It is
        // looked up again afterwards because the insertion may not have succeeded.
        if (zu_base_getnamedmodel(base, name) == nullptr) zu_base_insertmodel(base, name);
        zu_tmodel *model = zu_base_getnamedmodel(base, name);
        if (model != nullptr) importskin(base, field, entry.key, model, false);
    } else if (named(field, entry.key, "bitmap")) {
        // The placeholder enters the base before the file is read, so it remains there when the
        // picture fails to load.
        if (zu_base_getnamedbitmap(base, name) == nullptr) zu_base_insertbitmap(base, zu_bitmap_create(name, 64, 64, 8));
        zu_baseed_getfield(file, value, 1);
        importbitmap(base, name, file);
    }
}

// Lines of a plain text file, carriage returns dropped, each cut to a
// string's room.
zu_twbtexteditor *loadlines(const char *filename)
{
    // A size of zero or less covers both a missing and an empty file, so callers have one null
    // case to handle.
    if (zu_file_getsize(filename) <= 0) return nullptr;
    return zu_winbox_texteditorloadtxt(filename);
}

const char *lineof(zu_twbtexteditor *document, int i)
{
    char *text = nullptr;
    zu_winbox_texteditorgetline(document, &text, nullptr, nullptr, i);
    // A null text becomes an empty string, so callers can append or split the result without a
    // test.
    return text == nullptr ? "" : text;
}

} // namespace

// Turns a level name into a plain file name without directory parts: "a/b" gives "a_b", "a..b"
// gives "a_b", ".cfg" gives "_cfg", "../x" gives "__x", and a null or empty name gives "_".
void zu_baseed_safefilename(char *out, const char *name)
{
    tstr safe = "";
    size_t n = 0;
    const char *p = name == nullptr ? "" : name;
    for (size_t i = 0; p[i] != 0 && n < ZU_STRSIZE - 1; i++) {
        // Unsigned, so that bytes from 128 up are not negative and do not fall under the control
        // character test; they are kept as they are.
        unsigned char c = (unsigned char)p[i];
        if (c == '.' && p[i + 1] == '.') {
            // A parent step: one underscore for the whole run of dots.
            while (p[i + 1] == '.')
                i++;
            safe[n++] = '_';
            continue;
        }
        bool bad = c < 32 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                   c == '>' || c == '|' || c == 127;
        if (n == 0 && c == '.') bad = true; // no hidden names
        safe[n++] = bad ? '_' : (char)c;
    }
    safe[n] = 0;
    if (n == 0) zu_str_copy(safe, "_");
    // The result is built in a local string and copied last, so out may be the same buffer as
    // name.
    zu_str_copy(out, safe);
}

zu_tfield *zu_baseed_projectgetfield(void) { return ptr_tbaseed.projectfield; }

int zu_baseed_projectsetfield(zu_tfield *field)
{
    // Stores the pointer only: the field set before is neither copied nor freed.
    ptr_tbaseed.projectfield = field;
    return 0;
}

int zu_baseed_projecteditfield(void)
{
    zu_tfield *field = ptr_tbaseed.projectfield != nullptr ? ptr_tbaseed.projectfield : zu_field_new();
    ptr_tbaseed.projectfield = field;
    // The dialog may hand back the same field, another one or null. In the last two cases the old
    // field is freed here, so afterwards projectfield must be set to the result.
    zu_tfield *edited = zu_winbox_field(field, "Project field", nullptr, -1, -1);
    if (edited != field) zu_field_free(field);
    // A field left without keys and without graph or text editor is dropped, so the project then
    // has a null field instead of an empty one.
    if (edited != nullptr && zu_field_getnbkey(edited) == 0 && zu_field_getgrapheditor(edited) == nullptr &&
        zu_field_gettexteditor(edited) == nullptr) {
        zu_field_free(edited);
        edited = nullptr;
    }
    ptr_tbaseed.projectfield = edited;
    return 0;
}

// The number of strings has to match ZU_BASEED_NBASSETHELP: more would not compile, fewer would
// leave null pointers at the end for the print loop.
const char *const zu_baseed_assethelp[ZU_BASEED_NBASSETHELP] = {
    "Field asset quick help.",
    "The information in the field must be the following:",
    "- velkorandir(dirname) -> Location of Velkoran Zu install dir (relative to the project)",
    "- cachedtexturememory(flag) -> Enable texture memory cache",
    "- cachedtexturedir(dirname) -> Location of cached texture directory (relative to the project)",
    "- cachedtexturepalettedmask(flag) -> Paletted texture cache mask",
    "- cachedtextures3t1mask(flag) -> S3t1 texture cache mask",
    "- cachedtextures3t5mask(flag) -> S3t5 texture cache mask",
    "- cachedtexture16bitmask(flag) -> 16bit texture cache mask",
    "- cachedtexture12bitmask(flag) -> 12bit texture cache mask",
    "- cachedtexture15bitmask(flag) -> 15bit texture cache mask",
    "- cachedtexture24bitmask(flag) -> 24bit texture cache mask",
    "- cachedtexture32bitmask(flag) -> 32bit texture cache mask",
    "- autoloadconfig(flag) -> Automatic load and save configurations files (relative to the project, flag=0 for "
    "off, flag=1 for on)",
    "- level(n)(wldfile,wbrfile) -> Indexed levels, world3d and world builder (if needed) files location relative to "
    "the project",
    "- world(levelname,levelfile) -> World3d asset name and source file name relative to the project",
    "- texturedir(dirname) -> Location of texture",
    "- model(modelname,forceflag[all;basename],filename) -> Model name, forceflag and model file name",
    "- skin(skinfile) -> Skin model main source file relative to the project",
    "- anim(animfile,animname,groupanimname,animblend[0;3],forceblendanimname) -> Skin model animation source file "
    "relative to the project",
    "- bitmap(bitmapname,bitmapfile,forceflag[all;basename]) -> Bitmap name, file location and forceflag",
};

int zu_baseed_projectfieldassethelp(void)
{
    zu_winbox_printconsol("");
    for (const char *line : zu_baseed_assethelp)
        zu_winbox_printconsol(line);
    zu_winbox_consol(-1, -1);
    return 0;
}

// Writes the keys between the words assetfield and endassetfield, which readprojectcfg looks for.
// A null field still gives a file with just these two lines.
int zu_baseed_writeprojectcfg(zu_tfield *field, const char *filename)
{
    std::string text = "assetfield\n";
    zu_twbtexteditor *document = field != nullptr ? zu_field_exporttotexteditor(field) : nullptr;
    for (int k = 0; document != nullptr && k < zu_field_getnbkey(field); k++) {
        const char *name = zu_field_getindexedkeyname(field, k);
        // Blank lines are for the human reader. Keys world, world, bitmap get one before the first
        // world and one before the bitmap; a model key always gets one, which keeps its skin and
        // anim keys visibly with it.
        bool gap = zu_str_cmpcase(name, "cachedtexturedir") == 0 || zu_str_cmpcase(name, "level0") == 0 ||
                   zu_str_cmpcase(name, "model") == 0;
        // A run of world or bitmap keys is set apart as one group.
        if ((zu_str_cmpcase(name, "world") == 0 || zu_str_cmpcase(name, "bitmap") == 0) &&
            (k == 0 || !named(field, k - 1, name)))
            gap = true;
        if (gap) text += "\n";
        // Line k of the exported text is taken to be key k, so the export must keep one line per
        // key in key order.
        text += lineof(document, k);
        text += "\n";
    }
    if (document != nullptr) zu_winbox_texteditorfree(document);
    text += "endassetfield\n";
    return zu_converter3d_savetext(filename, text.data(), (int)text.size());
}

// Collects the lines between assetfield and endassetfield in a second document and imports them in
// one go at the end word. Returns 1 when a block was applied, 0 when the file is missing, empty or
// has no complete block.
int zu_baseed_readprojectcfg(zu_tfield *field, const char *filename)
{
    zu_twbtexteditor *document = loadlines(filename);
    if (document == nullptr) return 0;
    zu_twbtexteditor *collected = nullptr;
    int applied = 0;
    tstr word;
    for (int i = 0; i < zu_winbox_texteditorgetnbline(document); i++) {
        const char *line = lineof(document, i);
        if (!zu_baseed_getfield(word, line, 0)) continue;
        if (zu_str_cmpcase(word, "assetfield") == 0) {
            // A second assetfield before the end word starts afresh, and the lines gathered so far
            // are thrown away.
            if (collected != nullptr) zu_winbox_texteditorfree(collected);
            collected = zu_winbox_texteditornew();
        } else if (zu_str_cmpcase(word, "endassetfield") == 0) {
            if (collected == nullptr) continue;
            if (field != nullptr) {
                zu_field_importfromtexteditor(field, collected);
                applied = 1;
            }
            zu_winbox_texteditorfree(collected);
            collected = nullptr;
        } else if (collected != nullptr) {
            zu_winbox_texteditorinsertline(collected, line, -1, -1, -1);
        }
    }
    // A block without its end word is discarded here, and the field keeps the keys it had.
    if (collected != nullptr) zu_winbox_texteditorfree(collected);
    zu_winbox_texteditorfree(document);
    return applied;
}

int zu_baseed_importprojectfield(void)
{
    if (ptr_tbaseed.base == nullptr) return 0;
    zu_baseed_readprojectcfg(ptr_tbaseed.projectfield, "project.cfg");
    return 0;
}

int zu_baseed_exportprojectfield(void)
{
    if (ptr_tbaseed.base == nullptr) return 0;
    return zu_baseed_writeprojectcfg(ptr_tbaseed.projectfield, "project.cfg") == 0 ? 0 : -1;
}

// With a name, imports that one entry, such as "Model:crate", and returns; without one, shows the
// list again after each import until the selection is cancelled. The result is 0 in all cases.
int zu_baseed_projectimportasset(const char *name)
{
    // The file names in the keys are relative to the project, so the directory is set before
    // anything is loaded.
    zu_baseed_projectgotoworkingdirectory();
    zu_tbase *base = ptr_tbaseed.base;
    zu_tfield *field = ptr_tbaseed.projectfield;
    if (base == nullptr || field == nullptr) return 0;
    // Done before the list is built, so that "All assets", which skips what the base lacks, also
    // reaches the forced models and pictures.
    placeholders(base, field);
    bool byname = name != nullptr && name[0] != 0;
    // Every key gives at most one entry, besides the first two.
    int room = zu_field_getnbkey(field) + 2;
    auto *entries = static_cast<tassetentry *>(zu_mem_clearalloc(room * (int)sizeof(tassetentry)));
    if (entries == nullptr) return 0;
    for (;;) {
        // The list is rebuilt on each round because an import can add models and pictures and so
        // change the marks.
        int n = assetlist(base, field, entries, room);
        int chosen = -1;
        if (byname) {
            tstr text;
            for (int i = 0; i < n && chosen < 0; i++) {
                // Names are compared without the mark, so a caller need not know whether the asset
                // is in use at the moment.
                unmarked(text, entries[i].text);
                if (zu_str_cmpcase(text, name) == 0) chosen = i;
            }
        } else {
            zu_winbox_freeselect();
            for (int i = 0; i < n; i++)
                zu_winbox_addselect(i, entries[i].text, 0);
            int id = -1;
            tstr text = "";
            if (zu_winbox_select("Select asset", &id, text, -1, -1, 0) >= 0) chosen = id;
        }
        if (chosen < 0 || chosen >= n) break;
        importentry(base, field, entries[chosen]);
        if (byname) break;
    }
    zu_mem_dealloc(entries);
    return 0;
}
