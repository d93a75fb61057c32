// Velkoran Zu base editor: the scene edited on its own. Files by extension,
// the scene walk-through and the fast view of a base, the current object
// and the selection, and the object and texture edits of the scene tools.
#include "zu_baseed.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_converter3d.h"
#include "zu_eng3d.h"
#include "zu_file.h"
#include "zu_kesta.h"
#include "zu_material3d.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_sound.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"
#include "zu_xarray.h"

#include <cstdio>
#include <vector>

namespace {

// Passed with __LINE__ to each debug call on a selection array, so that allocations, inserts,
// deletes and frees made here all carry the same owner text.
constexpr char owner[] = "sources/zu_baseed";
constexpr int red = 0xF800;

// Messages that a load or save failed go through here; the functions also report the failure in
// their return value, so the text is for the user alone.
void redline(const char *text) { zu_winbox_printcolorconsol(text, red); }

// ---- File kinds -------------------------------------------------------------

enum tscenekind { kindnone = -1, kindscn, kindanm, kindtlx, kindobj };

// The position of the matching name is cast straight to the enum, so names must stay in the order
// of tscenekind. For "hall.tlx" the extension matches names[2], which is kindtlx because kindnone
// is -1 and kindscn therefore 0.
tscenekind scenekind(const char *name)
{
    tstr extension = "";
    zu_str_getfileextension(extension, name);
    static const char *const names[] = {"scn", "anm", "tlx", "obj"};
    for (int i = 0; i < 4; i++)
        if (zu_str_cmpcase(extension, names[i]) == 0) return (tscenekind)i;
    return kindnone;
}

// Shared by the load, save and merge dialogs. It has to list the same extensions as scenekind,
// which still checks the name that comes back and answers kindnone for anything else.
constexpr char scenefilter[] = "scn,anm,tlx,obj";

// Both scn and anm go through the same loader; the difference matters only to the caller, as in
// the merge, where an anm file replaces the animation instead of adding objects. An unknown kind
// gives a null scene, which callers treat like a failed read.
zu_tscn3d *readscene(const char *name, tscenekind kind)
{
    switch (kind) {
    case kindscn:
    case kindanm:
        return zu_scn3d_load(name);
    case kindtlx:
        return zu_converter3d_importtlx(name);
    case kindobj:
        return zu_converter3d_importobj(name);
    default:
        return nullptr;
    }
}

// 0 written, -1 not. The scene writer may leave a failed write only in the
// file error word, so that is read as well.
int writescene(zu_tscn3d *scene, const char *name, tscenekind kind)
{
    // Cleared first because the word is read again after the write: an error left by some earlier
    // file operation would otherwise turn a good save into a failed one.
    zu_file_error = 0;
    int result = -1;
    switch (kind) {
    case kindscn:
        result = zu_scn3d_save(scene, name);
        break;
    case kindanm:
        result = zu_scn3d_exportanim(scene, name);
        break;
    case kindtlx:
        result = zu_converter3d_exporttlx(scene, name);
        break;
    case kindobj:
        result = zu_converter3d_exportobj(scene, name);
        break;
    default:
        break;
    }
    // A writer's own failure is kept as it is; only a reported success is overruled by the error
    // word.
    if (result == 0 && zu_file_error != 0) result = -1;
    return result;
}

// Answers 1 when written and -1 when not, while the two public savers use 0 for a missing scene or
// a cancelled dialog. Both of them end here, so the kind of file written always follows the
// extension of the name.
int savesceneas(zu_tscn3d *scene, const char *name)
{
    tstr text;
    tscenekind kind = scenekind(name);
    if (kind == kindnone) {
        // Remembering a name nothing can be written to would make every
        // later save a silent no-op.
        snprintf(text, sizeof text, "Save scn3d: %.400s is no scn, anm, tlx or obj file", name);
        redline(text);
        return -1;
    }
    if (writescene(scene, name, kind) != 0) {
        snprintf(text, sizeof text, "Save scn3d: cannot write %.400s", name);
        redline(text);
        return -1;
    }
    // The name is remembered only after a successful write, so a failed save under a new name
    // leaves the former file as the target of the next plain save.
    zu_str_copy(ptr_tbaseed.scn3dfile, name);
    return 1;
}

// ---- Selection cells ------------------------------------------------------

zu_txarray *selection() { return ptr_tbaseed.selectionobj3d; }
int selcount() { return selection() != nullptr ? zu_xarray_getnbcell(selection()) : 0; }
// Has no check of its own for a missing array or a bad position. Callers stay below selcount,
// which is 0 when there is no array, so their loops never get here in that case.
int selget(int i) { return zu_xarray_getcellint(selection(), i, 0); }
int selfind(int object)
{
    for (int i = 0, n = selcount(); i < n; i++)
        if (selget(i) == object) return i;
    return -1;
}
// Takes the array as a parameter because rebuild fills a new one while the old selection is still
// in use. It does not look for duplicates: callers either test selfind first or walk each object
// once.
void seladd(zu_txarray *array, int object)
{
    void *cell = zu_xarray_insertcellenddebug(array, owner, __LINE__);
    // The object index is the single 32-bit value at the start of the cell, the same place selget
    // reads as column 0. When no cell could be made the object is just not added.
    if (cell != nullptr) *static_cast<int32_t *>(cell) = object;
}
// Later cells move down one position, so a position found before this call must be looked up again
// after it.
void seldelete(int position) { zu_xarray_deletecelldebug(selection(), position, owner, __LINE__); }

// When the current object is not among a non-empty selection the first
// cell becomes it. The answer: 0 for an empty selection, else the new
// current object when it moved, else the count.
int currentrule()
{
    int n = selcount();
    if (n == 0) return 0;
    // With cells 3 and 5 and current object 4, the current object becomes 3 and 3 is returned.
    // With current object 5 nothing moves and the answer is the count, 2.
    if (selfind(ptr_tbaseed.currentobj3d) < 0) {
        ptr_tbaseed.currentobj3d = selget(0);
        return ptr_tbaseed.currentobj3d;
    }
    return n;
}

// The object index is the entry's id, so a choice made in the list gives the object directly,
// whatever order or indentation the entries have.
void addobjectentry(zu_tscn3d *scene, int object, int depth)
{
    tstr text = "";
    int at = 0;
    // Two blanks for each level, so depth 3 gives six. The bound stops the indentation before the
    // end of the buffer and leaves room for the closing zero, however deep the hierarchy goes.
    for (int i = 0; i < depth && at + 2 < (int)sizeof text - 1; i++) {
        text[at++] = ' ';
        text[at++] = ' ';
    }
    text[at] = 0;
    zu_str_append(text, zu_obj3d_getname(zu_scn3d_getindexedobj3d(scene, object)));
    zu_winbox_addselect(object, text, 0);
}

// The objects edited: the selection, or the current object alone.
std::vector<int> targets(zu_tscn3d *scene)
{
    // A separate copy of the indices, so the edits that follow do not depend on the selection
    // array while they run.
    std::vector<int> list;
    int nb = zu_scn3d_getnbobj3d(scene);
    // A non-empty selection wins even when none of its cells is a valid index: the list is then
    // empty and the current object is not used instead. The range tests drop cells left over from
    // objects that no longer exist.
    if (selcount() > 0) {
        for (int i = 0, n = selcount(); i < n; i++)
            if (selget(i) >= 0 && selget(i) < nb) list.push_back(selget(i));
    } else if (ptr_tbaseed.currentobj3d >= 0 && ptr_tbaseed.currentobj3d < nb) {
        list.push_back(ptr_tbaseed.currentobj3d);
    }
    return list;
}

// Closes the commands that change objects, faces or materials. It runs once after the whole edit
// and not inside the loops, where a purge could renumber materials still being worked on.
void purgeandcheck(zu_tscn3d *scene)
{
    zu_scn3d_purgematerial3d(scene);
    zu_scn3d_check(scene);
}

// The render mode list; -1 when cancelled, which the callers take as
// "leave it as it is" (mode 0 would make the faces vanish).
int selectrender()
{
    for (int i = 0; i < ZU_RENDER_NBMODE; i++)
        zu_winbox_addselect(0, zu_render_modename[i], 0);
    // Every entry was added with id 0, so the position in the list is the mode itself. This holds
    // only while the entries stay in the order of zu_render_modename.
    int position = zu_winbox_select("Select shader", nullptr, nullptr, -1, -1, 0);
    return position >= 0 && position < ZU_RENDER_NBMODE ? position : -1;
}

// The materials by picture name, sorted; the material index or -1.
int selectmaterial(zu_tscn3d *scene, const char *title)
{
    // A scene without materials answers -1 without opening a list, so callers see the same result
    // as for a cancel.
    int n = zu_scn3d_getnbmaterial3d(scene);
    if (n == 0) return -1;
    for (int i = 0; i < n; i++) {
        zu_tbitmap *picture = zu_material3d_getbitmap(zu_scn3d_getindexedmaterial3d(scene, i));
        // A material without a picture, or whose picture has no name, is still listed under an
        // empty text so that it can be chosen.
        const char *name = picture != nullptr ? zu_bitmap_getname(picture) : nullptr;
        zu_winbox_addselect(i, name != nullptr ? name : "", 0);
    }
    int index = -1;
    // The sorted list no longer follows the material order, so the choice is taken from the id
    // written to index and not from the returned position, which only tells a cancel.
    if (zu_winbox_select(title, &index, nullptr, -1, -1, 1) < 0) return -1;
    return index >= 0 && index < n ? index : -1;
}

// The key that ends a walk-through.
constexpr int escape = 27;

} // namespace

// ---- Scene files ------------------------------------------------------------

zu_tscn3d *zu_baseed_loadscn3d(zu_tscn3d *scene)
{
    tstr name = "";
    zu_winbox_fileselect("Load scn3d", scenefilter, name, -1, -1);
    // Set before the dialog and before the read, and left on even when the user cancels;
    // zu_baseed_closescn3d is what sets it back to 0.
    zu_material3d_setcachedtexturememory(1);
    // The caller goes on with whatever pointer is returned: the same scene after a cancel or a
    // failed read, the new one after a load. In the last case the scene passed in has been freed
    // and must not be used again.
    if (name[0] == 0) return scene;
    tstr text;
    tscenekind kind = scenekind(name);
    zu_tscn3d *loaded = readscene(name, kind);
    // The scene in hand goes only once another one has been read.
    if (loaded == nullptr) {
        if (kind == kindnone)
            snprintf(text, sizeof text, "Load scn3d: %.400s is no scn, anm, tlx or obj file", name);
        else
            snprintf(text, sizeof text, "Load scn3d: cannot read %.400s", name);
        redline(text);
        return scene;
    }
    if (scene != nullptr) {
        // The editor's shared pointer is cleared before the scene is freed, so that it never names
        // a dead scene. The new scene is not installed there; that is left to the caller.
        if (ptr_tbaseed.scn3d == scene) zu_baseed_setptrscn3d(nullptr);
        zu_scn3d_free(scene);
    }
    zu_str_copy(ptr_tbaseed.scn3dfile, name);
    return loaded;
}

int zu_baseed_saveasscn3d(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    tstr name = "";
    zu_winbox_fileselect("Save scn3d", scenefilter, name, -1, -1);
    if (name[0] == 0) return 0;
    return savesceneas(scene, name);
}

int zu_baseed_savescn3d(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    // With no remembered name, or a remembered file whose size reads as zero, there is nothing to
    // back up and the user is asked for a name instead.
    if (ptr_tbaseed.scn3dfile[0] == 0 || zu_file_getsize(ptr_tbaseed.scn3dfile) == 0)
        return zu_baseed_saveasscn3d(scene);
    tstr name;
    // savesceneas copies its name argument into scn3dfile, so passing scn3dfile itself would make
    // source and destination the same buffer.
    zu_str_copy(name, ptr_tbaseed.scn3dfile);
    // The backup has to come before the write, while the file still holds the previous scene.
    zu_file_backup(name);
    return savesceneas(scene, name);
}

int zu_baseed_mergescn3d(zu_tscn3d *scene)
{
    tstr name = "";
    zu_winbox_fileselect("Select scene", scenefilter, name, -1, -1);
    if (name[0] == 0) return 0;
    tscenekind kind = scenekind(name);
    // Unlike the plain load, an unknown extension is not refused here but handed to the scn
    // loader.
    zu_tscn3d *loaded = kind == kindnone ? zu_scn3d_load(name) : readscene(name, kind);
    if (loaded != nullptr) {
        if (scene != nullptr && kind == kindanm) {
            // An anm file replaces the animation: the old frames are freed first, then the loaded
            // ones go in at frame 0. Other kinds are merged as whole scenes.
            zu_scn3d_freeanim(scene);
            zu_scn3d_insertanim(scene, 0, loaded);
        } else if (scene != nullptr) {
            zu_scn3d_mergescn3d(scene, loaded);
        }
        // The loaded scene is only a source and is freed in every case, also when there is no
        // scene to merge it into.
        zu_scn3d_free(loaded);
    }
    if (scene != nullptr) purgeandcheck(scene);
    return 0;
}

int zu_baseed_closescn3d(zu_tscn3d *scene)
{
    if (scene != nullptr) {
        if (ptr_tbaseed.scn3d == scene) zu_baseed_setptrscn3d(nullptr);
        zu_scn3d_free(scene);
    }
    // Forgetting the name makes the next plain save ask for one, so a new scene cannot overwrite
    // the file of the closed one.
    ptr_tbaseed.scn3dfile[0] = 0;
    zu_material3d_setcachedtexturememory(0);
    return 0;
}

// ---- Test views -----------------------------------------------------------

int zu_baseed_testscn3d(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    zu_velkoran_installeng3d(64);
    zu_scn3d_install(scene);
    tbaseedflight flight;
    // These point into the shared editor state and are not copies, so the collision result is
    // written back to the editor's camera and the position stays after the view is closed.
    float *p = ptr_tbaseed.camerapos;
    const int32_t *a = ptr_tbaseed.cameraang;
    for (;;) {
        int t = zu_sys_gettimer();
        int k = zu_baseed_flightframe(&flight, t, 1, 0);
        if (flight.collision) {
            // -1: every object and face of the scene.
            int object = -1, face = -1;
            float nx = 0.0f, ny = 0.0f, nz = 0.0f;
            zu_scn3d_testcol3dspheresrc(scene, 1, p[0], p[1], p[2], 50.0f, &p[0], &p[1], &p[2], &object, &face, &nx,
                                        &ny, &nz);
        }
        zu_scn3d_setcamera(scene, p[0], p[1], p[2], a[0], a[1], a[2]);
        // The scene's count moves on by the value the timer gave for this pass, so the animation
        // follows the clock and not the number of frames drawn.
        zu_scn3d_setcount(scene, zu_scn3d_getcount(scene) + t);
        zu_eng3d_clearscreen();
        zu_eng3d_begin3d();
        zu_scn3d_display(scene);
        zu_eng3d_end3d();
        zu_eng3d_flush();
        // Tested after drawing, so the pass on which the key arrives is still shown in full before
        // the loop ends.
        if (k == escape) break;
    }
    zu_scn3d_uninstall(scene);
    zu_eng3d_uninstall();
    return 0;
}

int zu_baseed_testbase(zu_tbase *base)
{
    if (base == nullptr) {
        // Without a base the view falls back to the world being edited, then to the scene, and
        // does nothing when neither is there.
        if (ptr_tbaseed.world3d != nullptr) return zu_baseed_testworld3d(ptr_tbaseed.world3d);
        if (ptr_tbaseed.scn3d != nullptr) return zu_baseed_testscn3d(ptr_tbaseed.scn3d);
        return 0;
    }
    // Checked before the edit mode, sound and 3D engine are touched, so this early return has
    // nothing to undo.
    if (zu_base_getworld3d(base) == nullptr) return 0;
    zu_baseed_seteditmode(1);
    zu_sound_init();
    zu_velkoran_installeng3d(64);
    zu_base_install(base);
    // Turns the display on for each actor of the base; this is done after the install and before
    // the first frame.
    for (int i = 0, n = zu_base_getnbactor(base); i < n; i++)
        zu_actor_setdisplayon(zu_base_getindexedactor(base, i));
    tbaseedflight flight;
    float *p = ptr_tbaseed.camerapos;
    const int32_t *a = ptr_tbaseed.cameraang;
    for (;;) {
        int t = zu_sys_gettimer();
        int k = zu_baseed_flightframe(&flight, t, 0, 1);
        if (flight.collision) {
            float nx = 0.0f, ny = 0.0f, nz = 0.0f;
            zu_base_testcol3dsphere(base, 1, p[0], p[1], p[2], 50.0f, &p[0], &p[1], &p[2], &nx, &ny, &nz, 0);
        }
        zu_base_setcamerapos(base, p[0], p[1], p[2]);
        zu_base_setcameraang(base, a[0], a[1], a[2]);
        zu_base_startdisplay(base);
        zu_base_enddisplay(base);
        zu_eng3d_flush();
        zu_eng3d_clearscreen();
        if (k == escape) break;
    }
    // Taken down in the reverse order of the set-up: the base goes while the engine it was
    // installed in still exists, then the engine, the sound and the edit mode.
    zu_base_uninstall(base);
    zu_eng3d_uninstall();
    zu_sound_reset();
    zu_baseed_seteditmode(0);
    return 0;
}

// ---- Selection ----------------------------------------------------------------

int zu_baseed_scn3dobj3dselectcurrent(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    for (int i = 0, n = zu_scn3d_getnbobj3d(scene); i < n; i++)
        addobjectentry(scene, i, 0);
    int object = -1;
    int result = zu_winbox_select("Select object", &object, nullptr, -1, -1, 1);
    // A cancel leaves the current object as it was. The selection is not touched, so the commands
    // that prefer it keep working on the selected objects.
    if (result >= 0) ptr_tbaseed.currentobj3d = object;
    return result;
}

int zu_baseed_scn3dobj3dselect(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    for (;;) {
        // Rebuilt on each pass without the objects already selected, so a list that has just given
        // an object no longer offers it. The loop runs until the user cancels.
        for (int i = 0, n = zu_scn3d_getnbobj3d(scene); i < n; i++)
            if (selfind(i) < 0) addobjectentry(scene, i, 0);
        int object = -1;
        if (zu_winbox_select("Select object", &object, nullptr, -1, -1, 1) < 0) break;
        if (selfind(object) < 0) seladd(selection(), object);
    }
    return currentrule();
}

int zu_baseed_scn3dobj3dunselect(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    for (;;) {
        for (int i = 0, n = selcount(); i < n; i++) {
            int object = selget(i);
            zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, object);
            // The id is the cell position and not the object: with cells 4 and 9, choosing the
            // second entry gives 1, which seldelete takes directly. A cell whose object cannot be
            // found is listed with an empty name, so it can still be removed.
            zu_winbox_addselect(i, o != nullptr ? zu_obj3d_getname(o) : "", 0);
        }
        int cell = -1;
        if (zu_winbox_select("Unselect object", &cell, nullptr, -1, -1, 1) < 0) break;
        if (cell >= 0 && cell < selcount()) seldelete(cell);
    }
    return currentrule();
}

// Walks the tree below one object, depth first, so children follow their parent in the list. A
// selected child is left out but its own children are still visited, since they may not be
// selected. The answer counts direct children only.
int zu_baseed_addscn3dobj3dselecthierarchy(zu_tscn3d *scene, int object, int depth)
{
    int n = zu_scn3d_getobj3dnbchild(scene, object);
    for (int i = 0; i < n; i++) {
        int child = zu_scn3d_getobj3dchild(scene, object, i);
        if (selfind(child) < 0) addobjectentry(scene, child, depth + 1);
        zu_baseed_addscn3dobj3dselecthierarchy(scene, child, depth + 1);
    }
    return n;
}

// The counterpart that lists only selected objects. It goes on below an unselected child too,
// because a selected object may lie deeper; the indentation then still shows its true depth.
int zu_baseed_addscn3dobj3dunselecthierarchy(zu_tscn3d *scene, int object, int depth)
{
    int n = zu_scn3d_getobj3dnbchild(scene, object);
    for (int i = 0; i < n; i++) {
        int child = zu_scn3d_getobj3dchild(scene, object, i);
        if (selfind(child) >= 0) addobjectentry(scene, child, depth + 1);
        zu_baseed_addscn3dobj3dunselecthierarchy(scene, child, depth + 1);
    }
    return n;
}

int zu_baseed_scn3dobj3dselecthierarchy(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    for (;;) {
        for (int r = 0, n = zu_scn3d_getnbparentobj3d(scene); r < n; r++) {
            int root = zu_scn3d_getindexedparentobj3d(scene, r);
            if (selfind(root) < 0) addobjectentry(scene, root, 0);
            zu_baseed_addscn3dobj3dselecthierarchy(scene, root, 0);
        }
        int chosen = -1;
        if (zu_winbox_select("Select object", &chosen, nullptr, -1, -1, 0) < 0) break;
        if (selfind(chosen) < 0) seladd(selection(), chosen);
        // The chosen object was added above; this adds those that zu_scn3d_isparentobj3d ties to
        // it. The selfind test keeps objects that were already selected from entering twice.
        for (int i = 0, n = zu_scn3d_getnbobj3d(scene); i < n; i++)
            if (selfind(i) < 0 && zu_scn3d_isparentobj3d(scene, i, chosen)) seladd(selection(), i);
    }
    return currentrule();
}

int zu_baseed_scn3dobj3dunselecthierarchy(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    for (;;) {
        for (int r = 0, n = zu_scn3d_getnbparentobj3d(scene); r < n; r++) {
            int root = zu_scn3d_getindexedparentobj3d(scene, r);
            if (selfind(root) >= 0) addobjectentry(scene, root, 0);
            zu_baseed_addscn3dobj3dunselecthierarchy(scene, root, 0);
        }
        int chosen = -1;
        if (zu_winbox_select("Unselect object", &chosen, nullptr, -1, -1, 0) < 0) break;
        int cell = selfind(chosen);
        if (cell >= 0) seldelete(cell);
        // Walks the objects and not the cells, and looks each cell up again, because every
        // deletion moves the later cells and would spoil positions found earlier.
        for (int i = 0, n = zu_scn3d_getnbobj3d(scene); i < n; i++) {
            if (!zu_scn3d_isparentobj3d(scene, i, chosen)) continue;
            cell = selfind(i);
            if (cell >= 0) seldelete(cell);
        }
    }
    return currentrule();
}

int zu_baseed_scn3dobj3dselectall(zu_tscn3d *scene)
{
    if (scene == nullptr || selection() == nullptr) return 0;
    // Emptied first so that the refill cannot leave duplicates. A valid current object is among
    // the new cells by definition, so currentrule is not needed here.
    zu_xarray_deletealldebug(selection(), owner, __LINE__);
    int n = zu_scn3d_getnbobj3d(scene);
    for (int i = 0; i < n; i++)
        seladd(selection(), i);
    return n;
}

int zu_baseed_scn3dobj3dselectnone(zu_tscn3d *scene)
{
    if (scene == nullptr || selection() == nullptr) return 0;
    // The current object stays, so commands that go through targets now act on that one object.
    zu_xarray_deletealldebug(selection(), owner, __LINE__);
    return 0;
}

namespace {

// The selection rebuilt from the objects that pass, ascending.
template <typename F> int rebuild(zu_tscn3d *scene, F keep)
{
    if (scene == nullptr || selection() == nullptr) return 0;
    zu_txarray *fresh = zu_xarray_newarraydebug(4, owner, __LINE__);
    for (int i = 0, n = zu_scn3d_getnbobj3d(scene); i < n; i++)
        if (keep(i)) seladd(fresh, i);
    // The old array is freed only after the loop, because the invert test calls selfind, which
    // reads the old selection while the new one is being filled.
    zu_xarray_freedebug(selection(), owner, __LINE__);
    ptr_tbaseed.selectionobj3d = fresh;
    return currentrule();
}

} // namespace

int zu_baseed_scn3dobj3dselectinvert(zu_tscn3d *scene)
{
    return rebuild(scene, [](int i) { return selfind(i) < 0; });
}

int zu_baseed_scn3dobj3dselectvisible(zu_tscn3d *scene)
{
    return rebuild(scene, [scene](int i) { return zu_obj3d_ishided(zu_scn3d_getindexedobj3d(scene, i)) == 0; });
}

int zu_baseed_scn3dobj3dselecthided(zu_tscn3d *scene)
{
    return rebuild(scene, [scene](int i) { return zu_obj3d_ishided(zu_scn3d_getindexedobj3d(scene, i)) != 0; });
}

// ---- Object editing ---------------------------------------------------------

int zu_baseed_scn3dobj3dlinkaddselect(zu_tscn3d *scene, int object, int depth)
{
    int n = zu_scn3d_getobj3dnbchild(scene, object);
    for (int i = 0; i < n; i++) {
        int child = zu_scn3d_getobj3dchild(scene, object, i);
        addobjectentry(scene, child, depth + 1);
        zu_baseed_scn3dobj3dlinkaddselect(scene, child, depth + 1);
    }
    return n;
}

int zu_baseed_scn3dobj3dlink(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    for (;;) {
        // Counted again on each pass, because a link can turn a root into a child or the reverse.
        // Both lists of one pass can share the number, as nothing is linked between them.
        int roots = zu_scn3d_getnbparentobj3d(scene);
        for (int r = 0; r < roots; r++) {
            int root = zu_scn3d_getindexedparentobj3d(scene, r);
            addobjectentry(scene, root, 0);
            zu_baseed_scn3dobj3dlinkaddselect(scene, root, 0);
        }
        int object = -1;
        if (zu_winbox_select("Select object to link", &object, nullptr, -1, -1, 0) < 0) break;
        const char *name = zu_scn3d_getname(scene);
        // The scene itself heads the parent list under id -1, and its objects are indented one
        // level below it. Since -1 is also the starting value of parent, a cancel is told by the
        // return value and not by the id.
        zu_winbox_addselect(-1, name != nullptr ? name : "", 0);
        for (int r = 0; r < roots; r++) {
            int root = zu_scn3d_getindexedparentobj3d(scene, r);
            addobjectentry(scene, root, 1);
            zu_baseed_scn3dobj3dlinkaddselect(scene, root, 1);
        }
        int parent = -1;
        if (zu_winbox_select("Select parent object to link", &parent, nullptr, -1, -1, 0) < 0) break;
        zu_scn3d_linkobj3d(scene, object, parent);
    }
    return 0;
}

int zu_baseed_scn3dobj3ddelete(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    if (selcount() > 0) {
        // Always takes the first cell. With cells 2, 5 and 1, deleting 2 turns 5 into 4 and leaves
        // 1, so the cells become 4 and 1; deleting 4 leaves 1 unchanged, and 1 goes last.
        while (selcount() > 0) {
            int object = selget(0);
            // Deleting shifts every later object down one: the cells above
            // follow, so that they still name the same objects.
            for (int i = 1, n = selcount(); i < n; i++)
                if (selget(i) > object) zu_xarray_setcellint(selection(), i, 0, selget(i) - 1);
            if (object >= 0 && object < zu_scn3d_getnbobj3d(scene)) zu_scn3d_deleteobj3d(scene, object);
            seldelete(0);
        }
    } else if (ptr_tbaseed.currentobj3d >= 0 && ptr_tbaseed.currentobj3d < zu_scn3d_getnbobj3d(scene)) {
        zu_scn3d_deleteobj3d(scene, ptr_tbaseed.currentobj3d);
    }
    purgeandcheck(scene);
    // The old index may now name another object or none. Index 0 is only a starting point: in an
    // emptied scene it is out of range, and targets tests for that.
    ptr_tbaseed.currentobj3d = 0;
    return 0;
}

int zu_baseed_scn3dobj3dsetshader(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    int mode = selectrender();
    if (mode < 0) return 0;
    for (int object : targets(scene)) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, object);
        for (int f = 0, n = zu_obj3d_getnbface(o); f < n; f++) {
            // The mode goes to the last channel of the face: with three channels that is index 2.
            // A face without channels gives -1 and is skipped.
            int channel = zu_obj3d_getfacenbchannel(o, f) - 1;
            if (channel >= 0) zu_obj3d_setfacerender(o, f, channel, mode);
        }
    }
    purgeandcheck(scene);
    return 0;
}

namespace {

// Runs one edit on each target, with the null test in one place. The edit gets the object itself,
// so it must not delete or reorder objects, which would make the remaining indices wrong.
template <typename F> int eachtarget(zu_tscn3d *scene, F edit)
{
    if (scene == nullptr) return 0;
    for (int object : targets(scene))
        edit(zu_scn3d_getindexedobj3d(scene, object));
    return 0;
}

} // namespace

int zu_baseed_scn3dobj3dhide(zu_tscn3d *scene)
{
    return eachtarget(scene, [](zu_tobj3d *o) { zu_obj3d_hide(o); });
}

int zu_baseed_scn3dobj3dunhide(zu_tscn3d *scene)
{
    return eachtarget(scene, [](zu_tobj3d *o) { zu_obj3d_unhide(o); });
}

int zu_baseed_scn3dobj3dfacemap(zu_tscn3d *scene)
{
    return eachtarget(scene, [](zu_tobj3d *o) { zu_obj3d_facemap(o, -1); });
}

int zu_baseed_scn3dobj3dcubemap(zu_tscn3d *scene)
{
    return eachtarget(scene, [](zu_tobj3d *o) { zu_obj3d_cubemap(o, -1); });
}

int zu_baseed_scn3dobj3dspheremap(zu_tscn3d *scene)
{
    return eachtarget(scene, [](zu_tobj3d *o) { zu_obj3d_spheremap(o, -1); });
}

int zu_baseed_scn3dobj3dsetcollisionid(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    int current = ptr_tbaseed.currentobj3d;
    // One mask is edited and then given to all targets. It starts from the current object, even
    // when that object is not selected, and from 0 when there is no valid current object.
    int32_t mask = 0;
    if (current >= 0 && current < zu_scn3d_getnbobj3d(scene))
        mask = zu_obj3d_getcollisionid(zu_scn3d_getindexedobj3d(scene, current));
    zu_winbox_idmodify("Collision id", &mask, -1, -1);
    return eachtarget(scene, [mask](zu_tobj3d *o) { zu_obj3d_setcollisionid(o, mask); });
}

namespace {

// The create dialogs: name, sizes, colour, material and render mode. The
// window has no way out but closing it, which creates the object.
struct tcreate {
    tstr name = "";
    int32_t size[3] = {256, 256, 256};
    int32_t segment = 8;
    int32_t colour[4] = {255, 255, 255, 255}; // alpha, red, green, blue
    int32_t material = 0;
    int32_t render = 12;
    int32_t twosided = 0;
};

// Fills c in place through the pointers handed to the window's fields, so c has to outlive the
// window. A sphere shows one size and the segment count; a box shows three sizes.
void createdialog(zu_tscn3d *scene, tcreate &c, bool sphere)
{
    const char *title = sphere ? "Create sphere" : "Create box";
    zu_tbitmap *client = zu_winbox_windowcreatebitmap(title, 294, 38, nullptr, zu_winbox_getcolor1(),
                                                      zu_winbox_getcolor2(), zu_winbox_getcolor3());
    zu_twbwindow *w = zu_winbox_windowcreate(title, client, nullptr, 0, -1, -1);
    if (w == nullptr) {
        // Freed here only when no window was made. The caller still creates its object then, with
        // the values c already holds.
        if (client != nullptr) zu_bitmap_free(client);
        return;
    }
    zu_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, c.name, 0);
    if (sphere) {
        zu_winbox_windowcreateintinputressource(w, "Size", "Size", 2, 14, 5, 1, 65535, &c.size[0], 0);
        zu_winbox_windowcreateintinputressource(w, "segment", "segment", 83, 14, 3, 3, 256, &c.segment, 0);
    } else {
        zu_winbox_windowcreateintinputressource(w, "Size x", "Size x", 2, 14, 5, 1, 65535, &c.size[0], 0);
        zu_winbox_windowcreateintinputressource(w, "Size y", "Size y", 83, 14, 5, 1, 65535, &c.size[1], 0);
        zu_winbox_windowcreateintinputressource(w, "Size z", "Size z", 168, 14, 5, 1, 65535, &c.size[2], 0);
    }
    zu_winbox_windowcreatecolorressource(w, "Color", "Color", 246, 14, &c.colour[0], &c.colour[1], &c.colour[2],
                                         &c.colour[3], 0);
    zu_winbox_windowcreatebuttonressource(w, "Material", "Material", nullptr, 2, 26, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Render", "Render", nullptr, sphere ? 83 : 82, 26, 0, 0, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Two sided", "Two sided", 246, 26, 1, 0, &c.twosided, 0);
    for (;;) {
        zu_winbox_windowdisplay(w);
        if (zu_winbox_windowtestressource(w, "Material")) {
            int m = selectmaterial(scene, "Select material");
            // A cancelled list keeps the earlier choice, for the material here and the render mode
            // below.
            if (m >= 0) c.material = m;
        }
        if (zu_winbox_windowtestressource(w, "Render")) {
            int mode = selectrender();
            if (mode >= 0) c.render = mode;
        }
        int x = 0, y = 0;
        if (zu_winbox_windowtest(w, &x, &y) == -1) break;
    }
    zu_winbox_windowkill(w);
}

// The scene's last object, just created, gets two-sided faces when the
// dialog's box asks for them: the creators themselves make one-sided ones.
void settwosided(zu_tscn3d *scene, const tcreate &c)
{
    // The count is tested before the index is formed, because an empty scene would give object -1.
    if (!c.twosided || zu_scn3d_getnbobj3d(scene) == 0) return;
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, zu_scn3d_getnbobj3d(scene) - 1);
    for (int f = 0, n = zu_obj3d_getnbface(o); f < n; f++)
        zu_obj3d_setfaceflag(o, f, zu_obj3d_getfaceflag(o, f) | zu_obj3dface_flagtwosided);
}

} // namespace

int zu_baseed_scn3dobj3dcreatebox(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    tcreate c;
    zu_str_copy(c.name, "Box");
    createdialog(scene, c, false);
    const float *p = ptr_tbaseed.camerapos;
    // The object is placed at the editor's camera position. It must be the newest in the scene
    // when settwosided runs, so nothing that adds or removes objects may come between the two
    // calls.
    zu_scn3d_createbox(scene, c.name, p[0], p[1], p[2], (float)c.size[0], (float)c.size[1], (float)c.size[2],
                       c.material, c.render, c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
    settwosided(scene, c);
    purgeandcheck(scene);
    return 0;
}

int zu_baseed_scn3dobj3dcreatesphere(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    tcreate c;
    zu_str_copy(c.name, "Sphere");
    createdialog(scene, c, true);
    const float *p = ptr_tbaseed.camerapos;
    // Only size[0] is passed as the size; the other two keep their defaults and are not used for a
    // sphere.
    zu_scn3d_createsphere(scene, c.name, p[0], p[1], p[2], (float)c.size[0], c.segment, c.material, c.render,
                          c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
    settwosided(scene, c);
    purgeandcheck(scene);
    return 0;
}

// ---- Textures -----------------------------------------------------------------

int zu_baseed_scn3dtextureproperty(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    int m = selectmaterial(scene, "Select material");
    if (m >= 0) zu_material3d_edit(zu_scn3d_getindexedmaterial3d(scene, m));
    return 0;
}

int zu_baseed_scn3dtextureinsert(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    for (;;) {
        // Pictures are inserted one after another until the loader gives none. An inserted picture
        // is not freed here, unlike one that was turned down in zu_baseed_scn3dtexturereplace.
        zu_tbitmap *picture = zu_kesta_load();
        if (picture == nullptr) break;
        zu_bitmap_crunch(picture, 0);
        zu_scn3d_insertmaterial3d(scene, picture, 1);
    }
    return 0;
}

int zu_baseed_scn3dtexturedelete(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    // The list is built again for each deletion, since the indices after the deleted material may
    // have changed. The loop ends on a cancel or when no material is left.
    while (zu_scn3d_getnbmaterial3d(scene) > 0) {
        int m = selectmaterial(scene, "Select texture to delete");
        if (m < 0) break;
        zu_scn3d_deletematerial3d(scene, m);
    }
    purgeandcheck(scene);
    return 0;
}

int zu_baseed_scn3dtexturereplace(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    for (;;) {
        zu_tbitmap *picture = zu_kesta_load();
        if (picture == nullptr) break;
        if (zu_scn3d_getnbmaterial3d(scene) == 0) {
            // A loaded picture that no material takes is freed here, both when the scene has no
            // materials and when the list below is cancelled. After a cancel the loader opens
            // again, and only an empty load ends the command.
            zu_bitmap_free(picture);
            break;
        }
        int m = selectmaterial(scene, "Select texture to replace");
        if (m >= 0)
            zu_scn3d_replacematerial3d(scene, picture, m);
        else
            zu_bitmap_free(picture);
    }
    return 0;
}
