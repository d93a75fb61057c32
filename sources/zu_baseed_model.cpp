// Velkoran Zu base editor: the models of the edited level (insert, delete,
// files, the property window, skins with their levels and welds) and their
// animations (insert loop with group filing, replace, delete, rename, the
// animation window, group animations). Every command refetches the model by
// index after a dialog, since the dialogs may run scripts that change lists.
#include "zu_baseed.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_field.h"
#include "zu_keyboard.h"
#include "zu_model.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_winbox.h"

#include <cstdio>
#include <cstring>

namespace {

// The window open now, for those who drive it from outside.
zu_twbwindow *openwindow = nullptr;

// The operation comes first and the name is cut at 400 characters, so a very long path shortens
// the message at its end and the failing command stays readable.
void cannotwrite(const char *operation, const char *name)
{
    char text[ZU_STRSIZE + 64];
    snprintf(text, sizeof text, "%s: cannot write %.400s", operation, name);
    zu_baseed_red(text);
}

// Gives null for a null base or an index outside 0 to count - 1. The count is asked anew on each
// call, so callers can call this again after a dialog and test a single pointer.
zu_tmodel *modelat(zu_tbase *base, int index)
{
    if (base == nullptr || index < 0 || index >= zu_base_getnbmodel(base)) return nullptr;
    return zu_base_getindexedmodel(base, index);
}

// Callback for zu_baseed_selectindex: user is the base that choosemodel passes along. There is no
// range check here, so the index must lie within the count given in the same call.
void modelname(void *user, int index, char *out)
{
    zu_str_copy(out, zu_model_getname(zu_base_getindexedmodel(static_cast<zu_tbase *>(user), index)));
}

// The model index to act on: the one given, or for -1 the one chosen from
// the names in base order; -1 when cancelled or outside the list.
int choosemodel(zu_tbase *base, int index)
{
    // A null base yields the same -1 as a cancel, so the callers' test for a negative index covers
    // both.
    if (base == nullptr) return -1;
    return zu_baseed_selectindex("Select model", zu_base_getnbmodel(base), modelname, base, index);
}

// Null passes straight through, which lets callers write skinof(modelat(base, index)) and check
// once for a missing base, model or skin.
zu_tskin *skinof(zu_tmodel *model) { return model != nullptr ? zu_model_getskin(model) : nullptr; }

// A missing model or skin counts as zero animations, so a test of the form anim >= nbanim(model)
// also rejects every index when there is nothing to act on.
int nbanim(zu_tmodel *model)
{
    zu_tskin *skin = skinof(model);
    return skin != nullptr ? zu_skin_getnbanim(skin) : 0;
}

// The levels present, listed in level order, so the position is the level.
int chooselevel(zu_tskin *skin, const char *label, const char *title)
{
    if (skin == nullptr) return -1;
    // The selection list is shared by all choosers and has no handle, so it is emptied before
    // filling; otherwise entries of an earlier list would remain in it.
    zu_winbox_freeselect();
    int present = 0;
    for (int level = 0; level < ZU_SKIN_NBLOD; level++) {
        // Levels may have gaps. With levels 0 and 2 present and the label "Lod", the entries are
        // "Lod 0" and "Lod 2", carrying the numbers 0 and 2.
        if (!zu_skin_haslevel(skin, level)) continue;
        char text[64];
        snprintf(text, sizeof text, "%s %d", label, level);
        zu_winbox_addselect(level, text, 0);
        present++;
    }
    // With nothing to list no selector opens, and the caller gets the same -1 as for a missing
    // skin.
    if (present == 0) return -1;
    return zu_winbox_select(title, nullptr, nullptr, -1, -1, 1);
}

// Lists of the skin's animations (table order) and of the model's groups.
int chooseanim(zu_tmodel *model, const char *title)
{
    zu_tskin *skin = skinof(model);
    zu_winbox_freeselect();
    // Without a skin the count is 0, so the loop body never asks a null skin for a name. The
    // selector then opens empty, and callers compare its result with nbanim before using it.
    for (int i = 0; i < nbanim(model); i++)
        zu_winbox_addselect(i, zu_skin_getanimname(skin, i), 0);
    return zu_winbox_select(title, nullptr, nullptr, -1, -1, 1);
}

// The group selector with its result text: the clicked group's name, the
// typed line, or "" when closed.
void choosegroup(zu_tmodel *model, const char *title, char *answer)
{
    // The answer buffer works both ways: its text on entry is what the selector starts from, and
    // on return it holds the result. It must therefore be initialised and as large as a tstr.
    zu_winbox_freeselect();
    for (int i = 0; i < zu_model_getnbgroupanim(model); i++)
        zu_winbox_addselect(i, zu_model_getgroupanimname(model, i), 0);
    tstr result;
    zu_str_copy(result, answer);
    // The returned index is dropped on purpose of the text: a typed name that matches no listed
    // group is a valid answer too, since groups are addressed by name afterwards.
    zu_winbox_select(title, nullptr, result, -1, -1, 1);
    zu_str_copy(answer, result);
}

// The last group in group order holding the animation, -1 for none.
int groupof(zu_tmodel *model, int anim)
{
    // The search does not stop at a hit, so later groups overwrite earlier ones: an animation in
    // groups 0 and 2 gives 2.
    int found = -1;
    for (int g = 0; g < zu_model_getnbgroupanim(model); g++)
        for (int m = 0; m < zu_model_getgroupanimnbanim(model, g); m++)
            if (zu_model_getgroupanimindexanim(model, g, m) == anim) found = g;
    return found;
}

// The model window's bound values, read from the model on every pass.
struct tmodelwindow {
    // The window's inputs are bound to the addresses of these members, so the struct has to stay
    // in place until the window is killed.
    tstr name = "";
    int32_t size = 0;
    int32_t radius = 0;
    int32_t mass = 0;
    int32_t lighttype = 0;
    int32_t flags = 0;

    void read(zu_tmodel *m)
    {
        zu_str_copy(name, zu_model_getname(m));
        float h = 0.0f, r = 0.0f;
        zu_model_getcolcylinder(m, &h, &r);
        // The cast drops the fraction, so a height of 100.5 shows as 100. That is why the shown
        // numbers are not written back unless their own input reports a change.
        size = (int32_t)h;
        radius = (int32_t)r;
        mass = zu_model_getmass(m);
        lighttype = zu_model_getdynamiclighttype(m);
        // The whole flag word is copied, including bits without a checkbox; the window loop masks
        // out the one bit it writes back.
        flags = m->flags;
    }
};

// Whatever field the editor returns is set on the model without a test, so the editor's result
// decides what the model holds afterwards.
void editmodelfield(zu_tmodel *model)
{
    zu_model_setfield(model, zu_baseed_editfield(zu_model_getfield(model), "Model field", 0));
}

// Edits take effect at once: each pass draws the window, writes the inputs that report a change to
// the model, then reloads the bound values from it. The loop ends when the window test gives -1 or
// the model is gone.
void modelwindow(zu_tbase *base, int index)
{
    zu_tmodel *model = modelat(base, index);
    if (model == nullptr) return;
    zu_twbwindow *w = zu_baseed_windowopen("Model property", 300, 60);
    if (w == nullptr) return;
    openwindow = w;
    tmodelwindow v;
    // The values are loaded before the inputs are created, so the inputs are bound to the model's
    // current state from the start.
    v.read(model);
    zu_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, v.name, 0);
    zu_winbox_windowcreateintinputressource(w, "Size", "Size", 2, 14, 10, 0, 32768, &v.size, 0);
    zu_winbox_windowcreateintinputressource(w, "Radius", "Radius", 88, 14, 10, 0, 32768, &v.radius, 0);
    zu_winbox_windowcreateintinputressource(w, "Mass", "Mass", 169, 14, 10, 0, 255, &v.mass, 0);
    // The five boxes share one integer and differ in the value they stand for, 0 to 4, so they act
    // as one choice among light types.
    static const struct {
        const char *name;
        int x, y, value;
    } lights[] = {{"Static light", 2, 26, 0},    {"Envlight", 88, 26, 1},    {"Mullight", 169, 26, 2},
                  {"Parallellight", 239, 26, 3}, {"Fulllight", 239, 36, 4}};
    for (const auto &l : lights)
        zu_winbox_windowcreatecheckboxressource(w, l.name, l.name, l.x, l.y, 0, l.value, &v.lighttype, 0);
    // Here the boxes share one flag word and each passes its own bit instead of a value, so they
    // can be set independently of one another.
    static const struct {
        const char *name;
        int x, y, bit;
    } flags[] = {{"Mirror collision", 2, 36, ZU_MODEL_MIRRORCOLCYLINDER},
                 {"No static geom", 88, 36, ZU_MODEL_NOSTATICGEOM},
                 {"Dynamic geom", 169, 36, ZU_MODEL_DYNAMICGEOM},
                 {"Dynamic colcylinder", 2, 46, ZU_MODEL_CYLINDERCOLLISION},
                 {"Dynamic collision", 88, 46, ZU_MODEL_DYNAMICCOLLISION}};
    for (const auto &f : flags)
        zu_winbox_windowcreatecheckboxressource(w, f.name, f.name, f.x, f.y, f.bit, 0, &v.flags, 0);
    zu_winbox_windowcreatebuttonressource(w, "Edit field", "Edit field", nullptr, 254, 48, 0, 0, 0);
    for (;;) {
        model = modelat(base, index);
        // Leaving by break rather than return matters: the window still has to be killed and
        // openwindow cleared below.
        if (model == nullptr) break;
        zu_winbox_windowdisplay(w);
        if (zu_winbox_windowtestressource(w, "Name")) zu_model_setname(model, v.name);
        float h = 0.0f, r = 0.0f;
        zu_model_getcolcylinder(model, &h, &r);
        // The other dimension keeps its exact value.
        if (zu_winbox_windowtestressource(w, "Size")) zu_model_setcolcylinder(model, (float)v.size, r);
        // Read again because Size may just have changed the height. With 100.5 by 20.7 and a typed
        // size of 120, a radius change in the same pass must be stored with 120, not with the old
        // 100.5.
        zu_model_getcolcylinder(model, &h, &r);
        if (zu_winbox_windowtestressource(w, "Radius")) zu_model_setcolcylinder(model, h, (float)v.radius);
        if (zu_winbox_windowtestressource(w, "Mass")) zu_model_setmass(model, v.mass);
        for (const auto &l : lights)
            if (zu_winbox_windowtestressource(w, l.name)) zu_model_setdynamiclighttype(model, v.lighttype);
        // Just the box's own bit is taken from the window; the others stay as the model has them.
        // With model flags 13, bit 4 and window flags 9, (13 & ~4) | (9 & 4) gives 9.
        for (const auto &f : flags)
            if (zu_winbox_windowtestressource(w, f.name)) model->flags = (model->flags & ~f.bit) | (v.flags & f.bit);
        if (zu_winbox_windowtestressource(w, "Edit field")) editmodelfield(model);
        // This has to follow all the tests above, since it overwrites the bound values and would
        // discard input not yet written. It also makes the window show what the setters really
        // stored.
        v.read(model);
        int x = 0, y = 0;
        if (zu_winbox_windowtest(w, &x, &y) == -1) break;
    }
    zu_winbox_windowkill(w);
    openwindow = nullptr;
}

// The animation window's state: name and level are written at the end.
struct tanimwindow {
    tstr name = "";
    // This and blendname are for display: animdisplays refills both on each pass, so text typed
    // into their inputs is not kept.
    tstr groupname = "";
    tstr blendname = "";
    tstr lastgroup = ""; // the group answer given last in this window
    int32_t blend = 0;
};

// Refreshes the two display texts from the model, so a change of group or blend animation shows
// without extra bookkeeping.
void animdisplays(zu_tmodel *model, int anim, tanimwindow &v)
{
    zu_tskin *skin = skinof(model);
    const int g = groupof(model, anim);
    zu_str_copy(v.groupname, g >= 0 ? zu_model_getgroupanimname(model, g) : "No groupanim assigned");
    const int other = zu_skin_getanimblendanim(skin, anim);
    // The stored blend index may be negative or lie past the end of the table; both cases show the
    // "none assigned" text instead of a name.
    if (other >= 0 && other < nbanim(model))
        zu_str_copy(v.blendname, zu_skin_getanimname(skin, other));
    else
        zu_str_copy(v.blendname, "No forced blend animation assigned");
}

// A non-empty answer files the animation under that group name, and an empty one removes it from a
// group. With groups present the selector opens on the last answer; with none there is nothing to
// list, so the name is typed.
void animgroupbutton(zu_tmodel *model, int anim, tanimwindow &v)
{
    tstr answer = "";
    if (zu_model_getnbgroupanim(model) > 0) {
        zu_str_copy(answer, v.lastgroup);
        choosegroup(model, "Select groupanim", answer);
        // An empty answer is remembered as well, so after a removal the next selector starts
        // blank.
        zu_str_copy(v.lastgroup, answer);
    } else {
        zu_winbox_stringmodify("Groupanim name", answer, -1, -1);
    }
    if (answer[0] != 0) {
        zu_model_insertgroupanim(model, answer, anim);
        return;
    }
    // No answer takes the animation out of the group it shows.
    const int g = groupof(model, anim);
    // Only the group found by groupof is left: an animation in groups 0 and 2 leaves 2, and the
    // window then shows group 0.
    if (g < 0) return;
    tstr group;
    // The name is copied first so that the argument does not depend on the group entry the
    // deletion is about to change.
    zu_str_copy(group, zu_model_getgroupanimname(model, g));
    zu_model_deletegroupanim(model, group, anim);
}

// Group and blend animation changes are applied during the loop, while the name and the blend
// level are collected in v and written once after the window is gone.
void animwindow(zu_tbase *base, int index, int anim)
{
    zu_tmodel *model = modelat(base, index);
    zu_tskin *skin = skinof(model);
    // This also catches the negative index of a cancelled chooser, so callers pass their choice on
    // unchecked.
    if (skin == nullptr || anim < 0 || anim >= zu_skin_getnbanim(skin)) return;
    zu_twbwindow *w = zu_baseed_windowopen("Animation property", 260, 83);
    if (w == nullptr) return;
    openwindow = w;
    tanimwindow v;
    // Name and level are read once, before the loop. Reloading them on each pass, as the model
    // window does, would wipe out edits that are not yet written.
    zu_str_copy(v.name, zu_skin_getanimname(skin, anim));
    v.blend = zu_skin_getanimblend(skin, anim);
    zu_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 48, v.name, 0);
    zu_winbox_windowcreatecharinputressource(w, "Groupanimname", "Groupanimname", 2, 14, 48, v.groupname, 0);
    zu_winbox_windowcreatecharinputressource(w, "Blendanimname", "Blendanimname", 2, 26, 48, v.blendname, 0);
    zu_winbox_windowcreatelineressource(w, "Line", "Line", 2, 39, 258, 0);
    // The position in this array is the stored blend value, 0 for "Full blend" up to 3 for "No
    // blend", so the order must not change.
    static const char *const levels[] = {"Full blend", "Half blend", "Quarter blend", "No blend"};
    for (int i = 0; i < 4; i++)
        zu_winbox_windowcreatecheckboxressource(w, levels[i], levels[i], 2, 45 + 10 * i, 0, i, &v.blend, 0);
    zu_winbox_windowcreatebuttonressource(w, "Groupanim", "Groupanim", nullptr, 218, 45, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Blendanim", "Blendanim", nullptr, 218, 58, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Close", "Close", nullptr, 234, 71, 0, 0, 0);
    for (;;) {
        zu_keyboard_inkey();
        model = modelat(base, index);
        skin = skinof(model);
        // The animation count is checked on each pass because the dialogs opened below may shrink
        // the list. The lower bound was settled on entry and anim does not change.
        if (skin == nullptr || anim >= zu_skin_getnbanim(skin)) break;
        if (zu_winbox_windowtestressource(w, "Close")) break;
        if (zu_winbox_windowtestressource(w, "Groupanim")) animgroupbutton(model, anim, v);
        if (zu_winbox_windowtestressource(w, "Blendanim")) {
            // The result is stored as it comes, so a negative one from a cancelled selector
            // removes the forced blend animation, and animdisplays shows that none is assigned.
            const int other = chooseanim(model, "Select blend anim");
            zu_skin_setanimblendanim(skin, anim, other);
        }
        // Comes after the buttons, so a new group or blend animation is visible in the display
        // that follows directly.
        animdisplays(model, anim, v);
        zu_winbox_windowdisplay(w);
        int x = 0, y = 0;
        if (zu_winbox_windowtest(w, &x, &y) == -1) break;
    }
    zu_winbox_windowkill(w);
    openwindow = nullptr;
    // The loop may have ended because the model, skin or animation disappeared, so all three are
    // looked up again and nothing is written if one is missing.
    skin = skinof(modelat(base, index));
    if (skin == nullptr || anim >= zu_skin_getnbanim(skin)) return;
    // The Close button and closing the window itself both arrive here, so neither discards the
    // edits.
    zu_skin_setanimname(skin, anim, v.name);
    zu_skin_setanimblend(skin, anim, v.blend);
}

} // namespace

// Models ------------------------------------------------------------------------------------------

int zu_baseed_newmodel(zu_tbase *base)
{
    if (base == nullptr) return 0;
    zu_base_insertmodel(base, "New_model");
    // The new model is taken to be the last one: if the base had four models, the count is now
    // five and index 4 is opened.
    modelwindow(base, zu_base_getnbmodel(base) - 1);
    return 0;
}

// A given index deletes that one model without asking, and an index outside the list does nothing.
// With -1 a selector comes back after each deletion until it is closed.
int zu_baseed_deletemodel(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    if (index != -1) {
        if (modelat(base, index) != nullptr) zu_base_deletemodel(base, index);
        return 0;
    }
    for (;;) {
        // The list is rebuilt on each round, since a deletion changes the count and may change
        // which model an index names.
        const int n = zu_base_getnbmodel(base);
        zu_winbox_freeselect();
        for (int i = 0; i < n; i++) {
            // The star marks models that at least one actor uses; the actor scan stops at the
            // first such actor. It is a hint for the user, and deletion of a marked model is not
            // refused.
            bool used = false;
            for (int a = 0; a < zu_base_getnbactor(base) && !used; a++)
                used = zu_actor_getmodelindex(zu_base_getindexedactor(base, a)) == i;
            char text[ZU_STRSIZE + 8];
            snprintf(text, sizeof text, "%.511s%s", zu_model_getname(zu_base_getindexedmodel(base, i)),
                     used ? " (*)" : "");
            zu_winbox_addselect(i, text, 0);
        }
        const int chosen = zu_winbox_select("Select model to delete", nullptr, nullptr, -1, -1, 1);
        if (chosen < 0 || chosen >= n) break;
        zu_base_deletemodel(base, chosen);
    }
    return 0;
}

int zu_baseed_modelproperty(zu_tbase *base, int index)
{
    // A cancelled choice passes -1 on, which modelwindow turns away through modelat, so no check
    // is needed here.
    modelwindow(base, choosemodel(base, index));
    return 0;
}

int zu_baseed_loadmodel(zu_tbase *base, const char *path)
{
    if (base == nullptr) return 0;
    tstr name;
    if (!zu_baseed_choosefile(path, "Load model", "mdl", name)) return 0;
    // The result of the load is not passed on: the command returns 0 in every case.
    zu_model_load(base, name);
    return 0;
}

// Returns 1 when saved, 0 when no model or file was chosen, and -1 after a failed write, which is
// also reported in red.
int zu_baseed_savemodel(zu_tbase *base, int index, const char *path)
{
    index = choosemodel(base, index);
    if (index < 0) return 0;
    tstr name;
    if (!zu_baseed_choosefile(path, "Save model", "mdl", name)) return 0;
    // The model is fetched here, after both dialogs, and not kept from before them. Any result
    // other than 0 counts as a failed write.
    if (zu_model_save(modelat(base, index), name) != 0) {
        cannotwrite("zu_baseed_savemodel", name);
        return -1;
    }
    return 1;
}

// Writes the scene of one skin level, with the same results as saving a model: 1, 0 or -1. A lod
// of -1 asks for the level.
int zu_baseed_exportmodel(zu_tbase *base, int index, int lod, const char *path)
{
    index = choosemodel(base, index);
    if (index < 0) return 0;
    zu_tskin *skin = skinof(modelat(base, index));
    if (skin == nullptr) return 0;
    if (lod == -1) lod = chooselevel(skin, "Lod", "Select lod");
    // The range is tested before the skin is asked, so a given lod outside the table or a
    // cancelled choice does not reach zu_skin_haslevel.
    if (lod < 0 || lod >= ZU_SKIN_NBLOD || !zu_skin_haslevel(skin, lod)) return 0;
    tstr name;
    if (!zu_baseed_choosefile(path, "Export scene", "scn", name)) return 0;
    skin = skinof(modelat(base, index));
    // The file dialog may have changed the model, so both the skin and the level chosen earlier
    // are confirmed again before the scene is used.
    if (skin == nullptr || !zu_skin_haslevel(skin, lod)) return 0;
    if (zu_scn3d_save(zu_skin_getscn3d(skin, lod), name) != 0) {
        cannotwrite("zu_baseed_exportmodel", name);
        return -1;
    }
    return 1;
}

namespace {

// The scene asked for a skin; null when cancelled or unreadable.
zu_tscn3d *askscene(const char *extension)
{
    // The name starts empty, so a dialog that leaves it untouched reads as a cancel and nothing is
    // loaded. The caller becomes responsible for a scene that is returned.
    tstr name = "";
    zu_winbox_fileselect("Select scene", extension, name, -1, -1);
    return name[0] != 0 ? zu_scn3d_load(name) : nullptr;
}

void insertskin(zu_tbase *base, int index, bool generated)
{
    if (base == nullptr) return;
    // The chooser is called just for -1. Another index outside the list goes through, and modelat
    // turns it into a null model for the operations below.
    if (index == -1) index = choosemodel(base, index);
    if (index == -1) return;
    zu_tscn3d *scene = askscene("scn");
    if (scene == nullptr) return;
    // The model operations own the scene from here, also when the model
    // does not exist (they free it then).
    zu_tmodel *model = modelat(base, index);
    if (generated)
        zu_model_insertskinlod(model, base, scene);
    else
        zu_model_insertskin(base, model, scene);
}

// An object that already has its weld entries at that level gets no second
// set: welding again without unwelding adds nothing.
bool welded(zu_tskin *skin, int level, int object)
{
    // An object counts as welded as soon as one entry of that level names it as destination, so
    // the search can stop at the first match.
    for (int w = 0, n = zu_skin_getnbweld(skin, level); w < n; w++)
        if (zu_skin_weldgetdstobj3d(skin, level, w) == object) return true;
    return false;
}

int skindepth()
{
    // The depth is read from the system field on each call, so a changed setting applies to the
    // next weld command. Without the key, -1 is passed on to zu_skin_makeweld.
    const char *value = zu_field_getnamedkeyvalue(zu_sys_getfield(), "importer_skindepth");
    return value != nullptr ? zu_str_dectoint(value) : -1;
}

} // namespace

int zu_baseed_insertskin(zu_tbase *base, int index)
{
    insertskin(base, index, false);
    return 0;
}

int zu_baseed_insertskinlod(zu_tbase *base, int index)
{
    insertskin(base, index, true);
    return 0;
}

int zu_baseed_deleteskin(zu_tbase *base, int index)
{
    index = choosemodel(base, index);
    if (index < 0) return 0;
    zu_model_deleteskin(base, modelat(base, index));
    return 0;
}

int zu_baseed_deleteskinlod(zu_tbase *base, int index)
{
    index = choosemodel(base, index);
    if (index < 0) return 0;
    zu_tskin *skin = skinof(modelat(base, index));
    const int level = chooselevel(skin, "Skin lod", "Select skin lod to delete");
    // A missing skin needs no test of its own: chooselevel returns -1 for it, which ends the
    // command before the skin is used.
    if (level < 0 || !zu_skin_haslevel(skin, level)) return 0;
    zu_skin_freelod(zu_base_getworld3d(base), skin, level);
    return 0;
}

// Welds each object of each level that is not welded yet, so a second run on an unchanged skin
// adds nothing. The index goes unchecked because a negative one ends as a null skin.
int zu_baseed_weldmodelobject(zu_tbase *base, int index)
{
    index = choosemodel(base, index);
    zu_tskin *skin = skinof(modelat(base, index));
    if (skin == nullptr) return 0;
    const int depth = skindepth();
    for (int level = 0; level < ZU_SKIN_NBLOD; level++) {
        zu_tscn3d *scene = zu_skin_getscn3d(skin, level);
        // Levels can be missing in between, so an absent one is skipped and the loop goes on to
        // the higher ones.
        if (scene == nullptr) continue;
        for (int o = 0, n = zu_scn3d_getnbobj3d(scene); o < n; o++)
            if (!welded(skin, level, o)) zu_skin_makeweld(skin, level, o, depth);
    }
    return 0;
}

int zu_baseed_unweldmodelobject(zu_tbase *base, int index)
{
    index = choosemodel(base, index);
    zu_tskin *skin = skinof(modelat(base, index));
    if (skin == nullptr) return 0;
    for (int level = 0; level < ZU_SKIN_NBLOD; level++) {
        zu_tscn3d *scene = zu_skin_getscn3d(skin, level);
        if (scene == nullptr) continue;
        // Deletion is requested for every object in the scene, whether or not it has weld entries.
        for (int o = 0, n = zu_scn3d_getnbobj3d(scene); o < n; o++)
            zu_skin_deleteweld(skin, level, o);
    }
    return 0;
}

// Model animations --------------------------------------------------------------------------------

int zu_baseed_insertmodelanim(zu_tbase *base, int index)
{
    index = choosemodel(base, index);
    if (index < 0) return 0;
    for (;;) {
        tstr file = "";
        zu_winbox_fileselect("Select scene", "scn,anm", file, -1, -1);
        if (file[0] == 0) break;
        zu_tscn3d *scene = zu_scn3d_load(file);
        if (scene == nullptr) break;
        // The skin would take a scene too short to animate with a warning
        // only: such a scene ends the run and adds nothing.
        if (zu_scn3d_getnbmaxanim(scene) < 2) {
            char text[ZU_STRSIZE + 64];
            snprintf(text, sizeof text, "zu_baseed_insertmodelanim: %.400s has fewer than two frames", file);
            zu_baseed_red(text);
            // The scene has not been handed to the model yet, so it must be freed here; after
            // zu_model_insertanim this function no longer touches it.
            zu_scn3d_free(scene);
            break;
        }
        tstr name;
        // The file name is offered as the animation name, and the result is offered again as the
        // group name further down.
        zu_str_copy(name, file);
        zu_winbox_stringmodify("Animation name", name, -1, -1);
        zu_tmodel *model = modelat(base, index);
        // Success is judged by the count: 5 before and 6 after means the animation was added. A
        // missing model or skin gives 0 both times and so ends the run.
        const int before = nbanim(model);
        zu_model_insertanim(model, scene, name);
        model = modelat(base, index);
        // No skin, or a scene too short to animate: the run ends.
        if (nbanim(model) <= before) break;
        tstr group;
        zu_str_copy(group, name);
        if (zu_model_getnbgroupanim(model) > 0)
            choosegroup(model, "Select groupanim", group);
        else
            zu_winbox_stringmodify("Groupanim name", group, -1, -1);
        model = modelat(base, index);
        // The new animation is taken to be the last, so a count of 6 files index 5. An empty group
        // name leaves it ungrouped and the run goes on.
        if (group[0] != 0) zu_model_insertgroupanim(model, group, nbanim(model) - 1);
    }
    return 0;
}

// The scene is loaded before the animation is chosen, so an unreadable file ends the command
// without a second dialog.
int zu_baseed_replacemodelanim(zu_tbase *base, int index)
{
    index = choosemodel(base, index);
    if (index < 0) return 0;
    tstr file = "";
    zu_winbox_fileselect("Select scene", "scn", file, -1, -1);
    if (file[0] == 0) return 0;
    zu_tscn3d *scene = zu_scn3d_load(file);
    if (scene == nullptr) return 0;
    const int anim = chooseanim(modelat(base, index), "Select anim to replace");
    zu_tmodel *model = modelat(base, index);
    if (anim < 0 || anim >= nbanim(model)) {
        // On this path the scene was not handed over to the model, so it has to be freed before
        // returning.
        zu_scn3d_free(scene);
        return 0;
    }
    tstr name;
    zu_str_copy(name, file);
    zu_winbox_stringmodify("Animation name", name, -1, -1);
    zu_model_replaceanim(modelat(base, index), scene, anim, name);
    return 0;
}

int zu_baseed_deletemodelanim(zu_tbase *base, int index)
{
    index = choosemodel(base, index);
    if (index < 0) return 0;
    // The list is built anew for each round, because indexes from before a deletion no longer
    // match the table. A cancelled selector or an empty table ends the loop.
    for (;;) {
        const int anim = chooseanim(modelat(base, index), "Select anim to delete");
        zu_tmodel *model = modelat(base, index);
        if (anim < 0 || anim >= nbanim(model)) break;
        zu_model_deleteanim(model, anim);
    }
    return 0;
}

int zu_baseed_renamemodelanim(zu_tbase *base, int index)
{
    index = choosemodel(base, index);
    if (index < 0) return 0;
    const int anim = chooseanim(modelat(base, index), "Select anim to rename");
    zu_tskin *skin = skinof(modelat(base, index));
    if (skin == nullptr || anim < 0 || anim >= zu_skin_getnbanim(skin)) return 0;
    tstr name;
    zu_str_copy(name, zu_skin_getanimname(skin, anim));
    zu_winbox_stringmodify("Animation name", name, -1, -1);
    // The name dialog is a second chance for the lists to change, so the skin is fetched and the
    // index checked once more before writing.
    skin = skinof(modelat(base, index));
    if (skin != nullptr && anim < zu_skin_getnbanim(skin)) zu_skin_setanimname(skin, anim, name);
    return 0;
}

int zu_baseed_modelanimproperty(zu_tbase *base, int index, int anim)
{
    index = choosemodel(base, index);
    if (index < 0) return 0;
    // Only -1 asks; any other value goes to animwindow, which turns away an index outside the
    // table.
    if (anim == -1) anim = chooseanim(modelat(base, index), "Select anim");
    animwindow(base, index, anim);
    return 0;
}

int zu_baseed_insertgroupanim(zu_tbase *base, int index)
{
    index = choosemodel(base, index);
    if (index < 0) return 0;
    zu_tmodel *model = modelat(base, index);
    tstr group = "";
    if (zu_model_getnbgroupanim(model) > 0)
        choosegroup(model, "Select groupanim", group);
    else
        zu_winbox_stringmodify("Groupanim name", group, -1, -1);
    // Without a group name there is nothing to file under, so the animation selector is not
    // opened.
    if (group[0] == 0) return 0;
    const int anim = chooseanim(modelat(base, index), "Select anim");
    model = modelat(base, index);
    // The animation is checked against the model as it is after the second dialog, which also
    // covers a cancelled choice and a model that is gone.
    if (anim >= 0 && anim < nbanim(model)) zu_model_insertgroupanim(model, group, anim);
    return 0;
}

// Takes animations out of groups until the group selector is left empty or the model has no
// groups. Cancelling the inner selector leads back to the group choice.
int zu_baseed_deletegroupanim(zu_tbase *base, int index)
{
    index = choosemodel(base, index);
    if (index < 0) return 0;
    for (;;) {
        zu_tmodel *model = modelat(base, index);
        if (model == nullptr || zu_model_getnbgroupanim(model) == 0) break;
        tstr group = "";
        choosegroup(model, "Select groupanim", group);
        if (group[0] == 0) break;
        model = modelat(base, index);
        const int g = zu_model_getnamedgroupanim(model, group);
        // The selector also accepts typed text, so the answer may name no existing group; the user
        // is then asked again.
        if (g < 0) continue;
        zu_tskin *skin = skinof(model);
        zu_winbox_freeselect();
        for (int m = 0; m < zu_model_getgroupanimnbanim(model, g); m++) {
            const int anim = zu_model_getgroupanimindexanim(model, g, m);
            // Members are kept as stored, so one may name no animation.
            const char *name = zu_skin_getanimname(skin, anim);
            // The entry carries the animation index, not its position in the group: for a group
            // holding 4 and 7, the second entry stands for 7.
            zu_winbox_addselect(anim, name != nullptr ? name : "", 0);
        }
        int anim = -1;
        // The return value just tells whether something was chosen; the animation index itself
        // comes back through anim.
        if (zu_winbox_select("Select anim to delete", &anim, nullptr, -1, -1, 1) < 0) continue;
        // The group is passed by name, since the index g was found before the dialog and may no
        // longer fit.
        zu_model_deletegroupanim(modelat(base, index), group, anim);
    }
    return 0;
}

// Null unless a model or animation window is open. The pointer stops being valid when that window
// is killed, so callers should ask again rather than keep it.
zu_twbwindow *zu_baseed_modelwindow(void) { return openwindow; }
