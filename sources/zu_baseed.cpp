// Velkoran Zu base editor: state record, life cycle, accessors, the refresh
// the desktop runs after each command, and the status print.
#include "zu_baseed.h"

#include "zu_actor.h"
#include "zu_array.h"
#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_converter3d.h"
#include "zu_eng3d.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_light.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

// Holds the level editor's single state record with the functions that set it up, tear it down and
// hand out its parts. Install comes first and uninstall last; the exit command in between closes
// the project and frees what is being edited. The refresh sorts the open documents and the base's
// lists by name, through comparison callbacks that share one ordering, and keeps actors tied to
// their models while model positions change. The remaining helpers print messages and pick apart
// command arguments.
tbaseed ptr_tbaseed;

void zu_baseed_install(void)
{
    // Clears before anything is allocated. Pointers already in the record would be lost here, so a
    // second install needs an uninstall in between.
    memset(&ptr_tbaseed, 0, sizeof ptr_tbaseed);
    ptr_tbaseed.viewmatrix = zu_eng3d_newmatrix();
    ptr_tbaseed.workmatrix = zu_eng3d_newmatrix();
    ptr_tbaseed.selectionobj3d = zu_xarray_newarray(4);
    ptr_tbaseed.cameraspeed = 16.0f;
    ptr_tbaseed.camerapos[1] = -1000.0f;
    ptr_tbaseed.camerapos[2] = 2000.0f;
    // Every later read and write of the view mode goes through this index.
    ptr_tbaseed.viewmodekey = zu_field_getkeyindex(zu_sys_getfield(), "velkoran_viewmode");
}

void zu_baseed_uninstall(void)
{
    // The null tests together with the clearing at the end let this run twice, or before any
    // install. Base, world and helper model are not freed here; zu_baseed_exit does that and has
    // to run earlier when they are set.
    if (ptr_tbaseed.selectionobj3d != nullptr) zu_xarray_free(ptr_tbaseed.selectionobj3d);
    if (ptr_tbaseed.viewmatrix != nullptr) zu_eng3d_freematrix(ptr_tbaseed.viewmatrix);
    if (ptr_tbaseed.workmatrix != nullptr) zu_eng3d_freematrix(ptr_tbaseed.workmatrix);
    // The scene the ground generator handed over is freed here when the
    // desktop's exit command did not run.
    if (ptr_tbaseed.scn3d != nullptr) zu_scn3d_free(ptr_tbaseed.scn3d);
    memset(&ptr_tbaseed, 0, sizeof ptr_tbaseed);
}

int zu_baseed_exit(void)
{
    // Counts down so that deleting one plugin does not shift the indexes of those still to be
    // deleted.
    for (int i = zu_velkoran_getnbplugin() - 1; i >= 0; i--)
        zu_velkoran_deleteplugin(i);
    tbaseed &e = ptr_tbaseed;
    // The project with its save question; this also closes the edited base.
    zu_baseed_closeproject(nullptr);
    e.projectfile[0] = 0;
    if (e.helpermodel != nullptr) zu_scn3d_free(e.helpermodel);
    e.helpermodel = nullptr;
    // Closing the project may already have cleared the base, hence the test on the record itself
    // and not on a pointer saved earlier.
    if (e.base != nullptr) zu_base_free(e.base);
    e.base = nullptr;
    e.basefile[0] = 0;
    if (e.world3d != nullptr) zu_world3d_free(e.world3d);
    e.world3d = nullptr;
    e.world3dfile[0] = 0;
    // The pointer is saved and the setter called first, so the selection and the current object
    // are emptied before the scene they belong to is freed.
    zu_tscn3d *scene = e.scn3d;
    zu_baseed_setptrscn3d(nullptr);
    if (scene != nullptr) zu_scn3d_free(scene);
    e.scn3dfile[0] = 0;
    return 0;
}

// Accessors: no checks, and the setters free nothing.

zu_tscn3d *zu_baseed_getptrscn3d(void) { return ptr_tbaseed.scn3d; }

void zu_baseed_setptrscn3d(zu_tscn3d *scene)
{
    ptr_tbaseed.scn3d = scene;
    ptr_tbaseed.currentobj3d = 0;
    // The list exists between install and uninstall, so outside that span there is nothing to
    // empty.
    if (ptr_tbaseed.selectionobj3d != nullptr) zu_xarray_deleteall(ptr_tbaseed.selectionobj3d);
}

zu_tworld3d *zu_baseed_getptrworld3d(void) { return ptr_tbaseed.world3d; }
void zu_baseed_setptrworld3d(zu_tworld3d *world) { ptr_tbaseed.world3d = world; }
zu_tbase *zu_baseed_getptrbase(void) { return ptr_tbaseed.base; }
void zu_baseed_setptrbase(zu_tbase *base) { ptr_tbaseed.base = base; }
zu_tscn3d *zu_baseed_gethelpermodel(void) { return ptr_tbaseed.helpermodel; }
void zu_baseed_sethelpermodel(zu_tscn3d *scene) { ptr_tbaseed.helpermodel = scene; }
int zu_baseed_geteditmode(void) { return ptr_tbaseed.editmode; }

int zu_baseed_seteditmode(int mode)
{
    ptr_tbaseed.editmode = mode;
    return mode;
}

// Refresh --------------------------------------------------------------------------------------------

namespace {

// 1 when a sorts after b: A-Z folded, bytes unsigned, at most 511
// characters each; equal names give 0 both ways, so the sorts keep them
// in their order.
int nameafter(const char *a, const char *b)
{
    // A null name counts as empty and so sorts before the named records.
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    for (int i = 0; i < ZU_STRSIZE - 1; i++) {
        int ca = (unsigned char)a[i], cb = (unsigned char)b[i];
        if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        // The first difference decides, character by character and not by number: for Door2 and
        // door10 it is '2' against '1', so door10 comes first. Folding to lower case also places
        // '_' before the letters.
        if (ca != cb) return ca > cb ? 1 : 0;
        if (ca == 0) return 0;
    }
    return 0;
}

// Fits arrays whose cells are 32-bit references. Lights, shadows and open documents lie in their
// arrays as whole records, and their callbacks cast the cell directly.
template <typename T> T *cellrecord(void *cell) { return static_cast<zu_p32<T> *>(cell)->get(); }

// "sector:object", cut to a string's room.
void shadowname(const tshadow *s, char *out)
{
    // The count runs on across the three parts, so the limit holds for the joined text, and out
    // needs room for ZU_STRSIZE bytes.
    size_t n = 0;
    for (const char *part : {s->sectorname, ":", s->objectname})
        for (size_t i = 0; part[i] != 0 && n < ZU_STRSIZE - 1; i++)
            out[n++] = part[i];
    out[n] = 0;
}

const char *bitmapname(zu_tmaterial3d *material)
{
    // A material without a picture gets an empty name and sorts to the front.
    zu_tbitmap *bitmap = material != nullptr ? zu_material3d_getbitmap(material) : nullptr;
    return bitmap != nullptr ? zu_bitmap_getname(bitmap) : "";
}

// The eight stored-variant masks of the texture cache, in variant order.
const char *const cachemaskkey[ZU_MATERIAL3D_NBSTOREDVARIANT] = {
    "cachedtexturepalettedmask", "cachedtextures3t1mask",  "cachedtextures3t5mask",  "cachedtexture16bitmask",
    "cachedtexture12bitmask",    "cachedtexture15bitmask", "cachedtexture24bitmask", "cachedtexture32bitmask"};

void updatetexturecache(zu_tfield *project)
{
    // Both values of "cachedtexturememory" end with the cache on.
    if (zu_material3d_iscachedtexturememory() == 0) zu_material3d_setcachedtexturememory(1);
    // Without a project or a directory key, the directory and masks set earlier stay as they are.
    if (project == nullptr || zu_field_getkeyindex(project, "cachedtexturedir") < 0) return;
    zu_material3d_setcachedtexturedirectory(zu_field_getnamedkeyvalue(project, "cachedtexturedir"));
    // A missing mask key is written as 0 rather than skipped, so a mask switched on by an earlier
    // project does not linger.
    for (int i = 0; i < ZU_MATERIAL3D_NBSTOREDVARIANT; i++) {
        int on = zu_field_getkeyindex(project, cachemaskkey[i]) < 0
                     ? 0
                     : zu_field_getnamedkeyint(project, cachemaskkey[i], 0);
        zu_material3d_setcachedtexturedirectorymask(i, on);
    }
}

// Sorts the models by name; every actor keeps the very model record it
// used (its index follows the record), so that models whose names differ
// only in case are not swapped between actors.
void sortmodels(zu_tbase *base)
{
    // The models are noted per actor position before the sort, and the indexes are written back by
    // the same positions afterwards. The actors must therefore not be reordered in between.
    int n = base->nbactor;
    zu_tmodel **used = nullptr;
    if (n > 0) {
        used = static_cast<zu_tmodel **>(zu_mem_clearalloc(n * (int)sizeof(zu_tmodel *)));
        for (int i = 0; i < n; i++)
            used[i] = zu_actor_getmodelname(base, zu_base_getindexedactor(base, i));
    }
    // Scratch space for the sort, as large as one array cell.
    uint32_t cell = 0;
    zu_array_sort(base->nbmodel, base->model.get(), (int)sizeof(uint32_t), zu_baseed_updatemodelcb, &cell, nullptr);
    for (int i = 0; i < n; i++) {
        // An actor that had no model is passed over and keeps its index.
        for (int m = 0; used[i] != nullptr && m < base->nbmodel; m++)
            if (zu_base_getindexedmodel(base, m) == used[i]) {
                zu_actor_setmodelindex(base, zu_base_getindexedactor(base, i), m);
                break;
            }
    }
    if (used != nullptr) zu_mem_dealloc(used);
}

} // namespace

// Like the callbacks below, returns 1 when the first cell belongs after the second and 0
// otherwise. The third argument, the sort's user pointer, is unused.
int zu_baseed_updatemodelcb(void *a, void *b, void *)
{
    return nameafter(zu_model_getname(cellrecord<zu_tmodel>(a)), zu_model_getname(cellrecord<zu_tmodel>(b)));
}

int zu_baseed_updateactorcb(void *a, void *b, void *)
{
    return nameafter(zu_actor_getname(cellrecord<zu_tactor>(a)), zu_actor_getname(cellrecord<zu_tactor>(b)));
}

int zu_baseed_updatelightcb(void *a, void *b, void *)
{
    return nameafter(zu_light_getname(static_cast<zu_tlight *>(a)), zu_light_getname(static_cast<zu_tlight *>(b)));
}

int zu_baseed_updatebaseshadowcb(void *a, void *b, void *)
{
    // The colon takes part in the ordering and lies between digits and letters: "hall2:x" sorts
    // before "hall:x", because '2' is less than ':'.
    tstr na, nb;
    shadowname(static_cast<const tshadow *>(a), na);
    shadowname(static_cast<const tshadow *>(b), nb);
    return nameafter(na, nb);
}

int zu_baseed_updatebitmapcb(void *a, void *b, void *)
{
    return nameafter(bitmapname(cellrecord<zu_tmaterial3d>(a)), bitmapname(cellrecord<zu_tmaterial3d>(b)));
}

int zu_baseed_updatepathcb(void *a, void *b, void *)
{
    return nameafter(zu_path_getname(cellrecord<zu_tpath>(a)), zu_path_getname(cellrecord<zu_tpath>(b)));
}

int zu_baseed_updatepathfindcb(void *a, void *b, void *)
{
    return nameafter(zu_pathfind_getname(cellrecord<zu_tpathfind>(a)),
                     zu_pathfind_getname(cellrecord<zu_tpathfind>(b)));
}

int zu_baseed_updateeventboxcb(void *a, void *b, void *)
{
    return nameafter(zu_eventbox_getname(cellrecord<zu_teventbox>(a)),
                     zu_eventbox_getname(cellrecord<zu_teventbox>(b)));
}

int zu_baseed_updatebasiccb(void *a, void *b, void *)
{
    // An entry without a document counts as an empty name.
    auto docname = [](void *cell) -> const char * {
        zu_twbtexteditor *d = static_cast<tbaseedbasic *>(cell)->document;
        return d != nullptr ? zu_winbox_texteditorgetname(d) : "";
    };
    return nameafter(docname(a), docname(b));
}

int zu_baseed_update(zu_tbase *base)
{
    // Documents and texture cache do not depend on a level, so they are refreshed even when the
    // base is null.
    if (ptr_tbaseed.nbbasic > 1) {
        tbaseedbasic cell{};
        zu_array_sort(ptr_tbaseed.nbbasic, ptr_tbaseed.basic, (int)sizeof cell, zu_baseed_updatebasiccb, &cell,
                      nullptr);
    }
    updatetexturecache(ptr_tbaseed.projectfield);
    if (base == nullptr) return 0;
    // Comes before the actor sort, since it relies on actor positions. Sorting the actors
    // afterwards moves just their references, and the model index stays with its record.
    sortmodels(base);
    uint32_t word = 0;
    zu_array_sort(base->nbactor, base->actor.get(), (int)sizeof word, zu_baseed_updateactorcb, &word, nullptr);
    if (base->nblight > 1) {
        // The scratch cell must hold a whole light, so it comes from the heap, and lists too short
        // to need sorting skip the allocation.
        auto *cell = static_cast<zu_tlight *>(zu_mem_alloc((int)sizeof(zu_tlight)));
        zu_array_sort(base->nblight, base->light.get(), (int)sizeof(zu_tlight), zu_baseed_updatelightcb, cell, nullptr);
        zu_mem_dealloc(cell);
    }
    if (base->nbshadow > 1) {
        auto *cell = static_cast<tshadow *>(zu_mem_alloc((int)sizeof(tshadow)));
        zu_array_sort(base->nbshadow, base->shadow.get(), (int)sizeof(tshadow), zu_baseed_updatebaseshadowcb, cell,
                      nullptr);
        zu_mem_dealloc(cell);
    }
    zu_array_sort(base->nbbitmap, base->bitmap.get(), (int)sizeof word, zu_baseed_updatebitmapcb, &word, nullptr);
    zu_array_sort(base->nbpath, base->path.get(), (int)sizeof word, zu_baseed_updatepathcb, &word, nullptr);
    zu_array_sort(base->nbpathfind, base->pathfind.get(), (int)sizeof word, zu_baseed_updatepathfindcb, &word, nullptr);
    // A base without event boxes may have no array at all. No cell size is passed, because the
    // array was created with it.
    if (base->eventbox) zu_xarray_sort(base->eventbox.get(), zu_baseed_updateeventboxcb, &word, nullptr);
    return 0;
}

int zu_baseed_printstatus(zu_tbase *base)
{
    if (base == nullptr) return 0;
    zu_base_printstatus(base);
    zu_winbox_consol(-1, -1);
    return 0;
}

void zu_baseed_red(const char *text) { zu_winbox_printcolorconsol(text, ZU_BASEED_RED); }

void zu_baseed_redfile(const char *operation, const char *what, const char *file)
{
    tstr text;
    // Gives "operation: what file", cut to the buffer. None of the three strings may be null, as
    // %s needs a real string.
    snprintf(text, sizeof text, "%s: %s %s", operation, what, file);
    zu_baseed_red(text);
}

bool zu_baseed_getfield(char *out, const char *value, int n)
{
    // Emptied first, so a null value leaves an empty string and not old content.
    out[0] = 0;
    if (value == nullptr) return false;
    tstr line;
    // The split works on a local copy, so the caller's text stays untouched.
    zu_str_copy(line, value);
    zu_tconverter3dline split;
    zu_converter3d_splitline(&split, line);
    return zu_converter3d_getlinefield(&split, n, out) >= 0;
}

bool zu_baseed_choosefile(const char *path, const char *title, const char *filter, char *name)
{
    // A given path is taken as it is and no dialog opens; null or empty asks the user. The name
    // buffer needs ZU_STRSIZE bytes and must not overlap path, which snprintf does not allow.
    snprintf(name, ZU_STRSIZE, "%s", path != nullptr ? path : "");
    if (name[0] == 0) zu_winbox_fileselect(title, filter, name, -1, -1);
    // Still empty after the dialog means nothing was chosen, and the caller gets false.
    return name[0] != 0;
}
