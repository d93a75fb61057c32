// Velkoran Zu base editor: the paths of the edited level. Insert at the drop
// point, import from a scene's camera keys, copy, delete, single-path "pth"
// files, the path and key property windows, key insert and delete, and the
// tessellation that thickens a path.
#include "zu_baseed.h"

#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_file.h"
#include "zu_keyboard.h"
#include "zu_path.h"
#include "zu_scn3d.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

#include <cstdio>
#include <cstring>

namespace {

const int RED = 0xF800;

// The property window open now, for the toolkit's tests.
zu_twbwindow *openedwindow = nullptr;

// Writes one red console line made of operation, reason and file name, such as
// "zu_baseed_pathsave: cannot write a.pth". snprintf cuts a long name to the buffer instead of
// running past its end.
void red(const char *operation, const char *what, const char *file)
{
    tstr text;
    snprintf(text, sizeof text, "%s: %s %s", operation, what, file);
    zu_winbox_printcolorconsol(text, RED);
}

// A given path is taken as it is and no box opens; a null or empty one opens the file box. The
// result is false when the name is still empty afterwards, which callers treat as a cancel. The
// name buffer must hold ZU_STRSIZE characters.
bool choosefile(const char *path, const char *title, const char *filter, char *name)
{
    snprintf(name, ZU_STRSIZE, "%s", path != nullptr ? path : "");
    if (name[0] == 0) zu_winbox_fileselect(title, filter, name, -1, -1);
    return name[0] != 0;
}

// Callback for zu_baseed_selectindex: user is the base, and out must have room for ZU_STRSIZE
// characters.
void pathname(void *user, int index, char *out)
{
    snprintf(out, ZU_STRSIZE, "%s", zu_path_getname(zu_base_getindexedpath(static_cast<zu_tbase *>(user), index)));
}

// -1 asks with the sorted list of the path names; the chosen path's index.
int pickpath(zu_tbase *base, int index, const char *title)
{
    // The result is not range checked here, so each caller passes it through validpath before
    // using it as an index.
    return zu_baseed_selectindex(title, zu_base_getnbpath(base), pathname, base, index);
}

// The drags reach the path through the base by index: the base is
// installed while they run.
struct tpathdrag {
    zu_tbase *base;
    int index;
    int key; // the key window's key
    int32_t *values; // the key window's three whole numbers edited
    // Looked up afresh at each call, so the drag record holds no path pointer that could go stale
    // between two steps.
    zu_tpath *path() const { return zu_base_getindexedpath(base, index); }
};

// The path window's Move: every key along the axis.
void pathmoveadd(void *user, int axis, int delta)
{
    // The axis indexes the array directly and must be 0, 1 or 2. Axis 1 with delta -3 moves all
    // keys by (0, -3, 0).
    float d[3] = {0, 0, 0};
    d[axis] = (float)delta;
    zu_path_move(static_cast<tpathdrag *>(user)->path(), d[0], d[1], d[2]);
}

// The key window's Move and Rotate: the window's whole numbers, written
// back whole (angles masked by the key).
void keyadd(void *user, int axis, int delta, bool angles)
{
    // The key is read again at each step, so the deltas add up on the stored key and not on a copy
    // taken when the drag began.
    auto *t = static_cast<tpathdrag *>(user);
    float p[3] = {0, 0, 0};
    int a[3] = {0, 0, 0};
    zu_path_getkey(t->path(), t->key, &p[0], &p[1], &p[2], &a[0], &a[1], &a[2]);
    // All three coordinates pass through whole numbers, whichever axis is dragged and also for a
    // rotation, so the stored key agrees with what the window can show.
    int32_t pos[3] = {zu_ftoi(p[0]), zu_ftoi(p[1]), zu_ftoi(p[2])};
    (angles ? a : pos)[axis] += delta;
    zu_path_setkey(t->path(), t->key, (float)pos[0], (float)pos[1], (float)pos[2], a[0], a[1], a[2]);
}
// These two give keyadd the signature the drag's add callback needs and differ just in which
// triple the delta goes to.
void keymoveadd(void *user, int axis, int delta) { keyadd(user, axis, delta, false); }
void keyrotateadd(void *user, int axis, int delta) { keyadd(user, axis, delta, true); }

// Also turns away the -1 of a cancelled choice and every index of a base without paths. The base
// itself must not be null.
bool validpath(zu_tbase *base, int index) { return index >= 0 && index < zu_base_getnbpath(base); }

// The key list in key order, unsorted: "Key 0", "Key 1", ... and, when
// last, a final "Key last" standing for the end.
int pickkey(zu_tpath *path, const char *title, bool last)
{
    // Each entry's number is the key's index. With three keys the entries are 0, 1 and 2, and the
    // optional "Key last" is 3, one past the end, which suits an insertion but not an edit or a
    // delete.
    int n = zu_path_getnbkey(path);
    for (int i = 0; i < n; i++) {
        tstr text;
        snprintf(text, sizeof text, "Key %d", i);
        zu_winbox_addselect(i, text, 0);
    }
    if (last) zu_winbox_addselect(n, "Key last", 0);
    // Starts as "no choice", so a box that ends without filling it in still gives -1.
    int chosen = -1;
    if (zu_winbox_select(title, &chosen, nullptr, -1, -1, 0) < 0) return -1;
    return chosen;
}

// Names and speeds a path made here and appends it to the base. The base
// replaces a path of the same name, so the new one goes in under a name
// no path has (a fresh path's empty name may be taken) and is named after.
void addpath(zu_tbase *base, zu_tpath *path)
{
    // The first try is the bare \x01, then \x01 followed by 0, 1, 2 and so on, until the base
    // knows no path of that name. An insertion under that name cannot replace an existing path.
    tstr name = "\x01";
    for (int n = 0; zu_base_getnamedpath(base, name) != nullptr; n++)
        snprintf(name, sizeof name, "\x01%d", n);
    // The provisional name has to be set before the insertion, since that is when the base
    // compares names.
    zu_path_setname(path, name);
    zu_base_insertpath(base, path);
    // Renaming the path directly does not go through the base's replacement, so several paths may
    // be called "New path". The pointer is still used after the insertion: the base holds this
    // very object, and callers rely on that too.
    zu_path_setname(path, "New path");
    zu_path_setanimationspeed(path, 256);
}

// Every key moved so that key 0 lies at (x, y, z).
void movepathto(zu_tpath *path, float x, float y, float z)
{
    // Without a key 0 there is nothing to measure the shift from, so an empty path stays as it is.
    if (zu_path_getnbkey(path) == 0) return;
    float k[3] = {0, 0, 0};
    int a[3] = {0, 0, 0};
    zu_path_getkey(path, 0, &k[0], &k[1], &k[2], &a[0], &a[1], &a[2]);
    // The same shift goes to every key, which keeps the path's shape. With key 0 at (10, 0, 5) and
    // a target of (12, 4, 5), all keys move by (2, 4, 0).
    zu_path_move(path, x - k[0], y - k[1], z - k[2]);
}

// Sets the editor's own camera position and the base's together, so that the two agree.
void cameraonbase(zu_tbase *base, float x, float y, float z)
{
    ptr_tbaseed.camerapos[0] = x;
    ptr_tbaseed.camerapos[1] = y;
    ptr_tbaseed.camerapos[2] = z;
    zu_base_setcamerapos(base, x, y, z);
}

// The key window's values: the key's position truncated toward zero and its
// angles, written back whole at every change.
struct tkeyview {
    tstr index = "";
    int32_t pos[3] = {0, 0, 0};
    int32_t ang[3] = {0, 0, 0};
    // Bit mask of the axes a drag may use: 1 for x, 2 for y, 4 for z, and 7 for all three.
    int32_t axis = 7;

    void read(zu_tpath *path, int key)
    {
        // The index is kept as text because it is shown in a character field.
        snprintf(index, sizeof index, "%d", key);
        float p[3] = {0, 0, 0};
        zu_path_getkey(path, key, &p[0], &p[1], &p[2], &ang[0], &ang[1], &ang[2]);
        for (int i = 0; i < 3; i++)
            pos[i] = zu_ftoi(p[i]);
    }
    void write(zu_tpath *path, int key) const
    {
        zu_path_setkey(path, key, (float)pos[0], (float)pos[1], (float)pos[2], ang[0], ang[1], ang[2]);
    }
};

} // namespace

// Makes a path with a single key at the drop point, facing as the camera does, then opens its
// property window. The result is 0 in every case.
int zu_baseed_pathinsert(zu_tbase *base)
{
    if (base == nullptr) return 0;
    zu_tpath *path = zu_path_new();
    addpath(base, path);
    zu_path_insertkey(path, 0);
    float x = 0, y = 0, z = 0;
    zu_baseed_getdroppoint(base, &x, &y, &z);
    // The first two angles come from the editor's camera; the third is set to 0.
    zu_path_setkey(path, 0, x, y, z, ptr_tbaseed.cameraang[0], ptr_tbaseed.cameraang[1], 0);
    // addpath inserts under an unused name, so nothing is replaced and the new path is the last
    // one in the base.
    zu_baseed_pathproperty(base, zu_base_getnbpath(base) - 1);
    return 0;
}

int zu_baseed_pathimport(zu_tbase *base)
{
    if (base == nullptr) return 0;
    tstr name;
    // The empty path makes choosefile open its box each time.
    if (!choosefile("", "Select scene", "scn", name)) return 0;
    zu_tscn3d *scene = zu_scn3d_load(name);
    if (scene == nullptr) return 0;
    // A scene without camera keys leaves the base untouched and opens no window.
    if (zu_scn3d_getnbcameraanim(scene) > 0) {
        zu_tpath *path = zu_path_new();
        zu_path_importscn3d(path, scene);
        // This comes after the import, so the name "New path" and the speed 256 hold whatever the
        // import may have set.
        addpath(base, path);
        // The keys are already in the path, so the scene can go before the window opens and runs
        // its loop. The other way out frees the scene as well.
        zu_scn3d_free(scene);
        zu_baseed_pathproperty(base, zu_base_getnbpath(base) - 1);
        return 0;
    }
    zu_scn3d_free(scene);
    return 0;
}

int zu_baseed_pathcopy(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    index = pickpath(base, index, "Select path to copy");
    // A cancelled choice fails this test, and the base is left as it was.
    if (validpath(base, index)) zu_base_copypath(base, index);
    return 0;
}

int zu_baseed_pathdelete(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    index = pickpath(base, index, "Select path to delete");
    // Path pointers taken earlier for this index must not be used after the delete; look them up
    // again by index.
    if (validpath(base, index)) zu_base_deletepath(base, index);
    return 0;
}

// Returns 1 when a path was inserted, 0 without a base or when the choice is cancelled, and -1
// when the file gives no path.
int zu_baseed_pathload(zu_tbase *base, const char *path)
{
    if (base == nullptr) return 0;
    tstr name;
    if (!choosefile(path, "Load path", "pth", name)) return 0;
    zu_tpath *loaded = zu_path_load(name);
    if (loaded == nullptr) return -1;
    // Unlike addpath, this inserts under the name the path was loaded with, so a path of that name
    // in the base is replaced.
    zu_base_insertpath(base, loaded);
    return 1;
}

// Returns 1 when written, 0 when there was nothing to save or the choice was cancelled, and -1
// after a failed write, which is also told on the console.
int zu_baseed_pathsave(zu_tbase *base, int index, const char *path)
{
    if (base == nullptr) return 0;
    index = pickpath(base, index, "Select path");
    if (!validpath(base, index)) return 0;
    tstr name;
    if (!choosefile(path, "Save path", "pth", name)) return 0;
    // Written here rather than by the path's own save, so that a failed
    // write is told: the old file stays whole either way.
    int file = zu_file_safeopen(name);
    if (file >= 0) zu_path_savechunck(zu_base_getindexedpath(base, index), file);
    // The test order matters: a file that did not open is not closed. A close that reports failure
    // counts as a failed save, so 1 is returned only after a close that gave 0.
    if (file < 0 || zu_file_safeclose(file, 1) != 0) {
        red("zu_baseed_pathsave", "cannot write", name);
        return -1;
    }
    return 1;
}

int zu_baseed_pathproperty(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    index = pickpath(base, index, "Select path");
    if (!validpath(base, index)) return 0;
    zu_twbwindow *w = zu_baseed_windowopen("Path property", 202, 49);
    if (w == nullptr) return 0;
    openedwindow = w;
    zu_tpath *path = zu_base_getindexedpath(base, index);
    // Name, speed and axis are handed to the controls by address, so they must live until the
    // window is killed.
    tstr name = "";
    snprintf(name, sizeof name, "%s", zu_path_getname(path));
    int32_t speed = zu_path_getanimationspeed(path);
    int32_t axis = 7;
    zu_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 40, name, 0);
    zu_winbox_windowcreateintinputressource(w, "Animation speed", "Animation speed", 2, 14, 5, 0, 65535, &speed, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Move x", "Move x", 2, 27, 1, 0, &axis, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Move y", "Move y", 61, 27, 2, 0, &axis, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Move z", "Move z", 114, 27, 4, 0, &axis, 0);
    zu_winbox_windowcreatebuttonressource(w, "Move", "Move", nullptr, 2, 37, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Goto camera", "Goto camera", nullptr, 24, 37, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Find floor", "Find floor", nullptr, 75, 37, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Cursor cast", "Cursor cast", nullptr, 122, 37, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Locate", "Locate", nullptr, 173, 37, 0, 0, 0);
    int x = -1, y = -1;
    do {
        zu_keyboard_inkey();
        bool edited = false;
        // Tests a control and notes that something was used, so the screen is redrawn once at the
        // end of a pass however many controls fired.
        auto hit = [&](const char *control) {
            if (!zu_winbox_windowtestressource(w, control)) return false;
            edited = true;
            return true;
        };
        if (hit("Name")) zu_path_setname(path, name);
        if (hit("Animation speed")) zu_path_setanimationspeed(path, speed);
        if (hit("Move")) {
            // The click position stays as it was after this window's drag.
            tpathdrag target{base, index, 0, nullptr};
            tbaseeddrag drag;
            drag.base = base;
            // The mask is copied when the drag starts. With x and z ticked it is 1 + 4 = 5.
            drag.axismask = axis;
            drag.window = w;
            drag.add = pathmoveadd;
            drag.user = &target;
            drag.keepclick = 1;
            drag.nokeyread = 1;
            zu_baseed_drag(&drag);
            // The drag worked through the index, so the pointer is fetched again before the
            // buttons below use it.
            path = zu_base_getindexedpath(base, index);
        }
        if (hit("Goto camera")) {
            // The base's camera is first copied into the editor's own position; the path is then
            // moved so that key 0 lies there.
            zu_base_getcamerapos(base, &ptr_tbaseed.camerapos[0], &ptr_tbaseed.camerapos[1],
                                 &ptr_tbaseed.camerapos[2]);
            movepathto(path, ptr_tbaseed.camerapos[0], ptr_tbaseed.camerapos[1], ptr_tbaseed.camerapos[2]);
        }
        if (hit("Find floor")) zu_path_recaletofloor(path, zu_base_getworld3d(base), 1.0f, 0);
        if (hit("Cursor cast")) {
            float p[3] = {0, 0, 0};
            // The path moves only when the cast reports a hit; otherwise p holds nothing to move
            // to.
            if (zu_baseed_cursorcast(base, p)) movepathto(path, p[0], p[1], p[2]);
        }
        // hit stands first so that the click is noted even for a path without keys, which then has
        // no key 0 to look at.
        if (hit("Locate") && zu_path_getnbkey(path) > 0) {
            float k[3] = {0, 0, 0};
            int a[3] = {0, 0, 0};
            zu_path_getkey(path, 0, &k[0], &k[1], &k[2], &a[0], &a[1], &a[2]);
            cameraonbase(base, k[0], k[1], k[2]);
        }
        if (edited) {
            zu_velkoran_display(1);
            zu_winbox_windowrefresh(w);
            // The pointer is taken again after the redraw, and a path that is gone ends the window
            // instead of being used in the next pass.
            path = zu_base_getindexedpath(base, index);
            if (path == nullptr) break;
        }
        zu_winbox_windowdisplay(w);
    } while (zu_winbox_windowtest(w, &x, &y) != -1);
    // Both ways out of the loop end here. Clearing openedwindow keeps zu_baseed_pathwindow from
    // handing out a killed window.
    zu_winbox_windowkill(w);
    openedwindow = nullptr;
    return 0;
}

namespace {

// The caller must already have checked the path index and the key, since the first read uses them
// without a test.
void keywindow(zu_tbase *base, int index, int key)
{
    zu_twbwindow *w = zu_baseed_windowopen("Path key property", 235, 67);
    if (w == nullptr) return;
    openedwindow = w;
    zu_tpath *path = zu_base_getindexedpath(base, index);
    tkeyview v;
    // Read before the controls are made, so that they start out with the key's values.
    v.read(path, key);
    zu_winbox_windowcreatecharinputressource(w, "Index", "Index", 2, 2, 48, v.index, 0);
    zu_winbox_windowcreatelineressource(w, "Line", "Line", 2, 14, 233, 0);
    const char *posname[3] = {"Posx", "Posy", "Posz"};
    const char *angname[3] = {"Angx", "Angy", "Angz"};
    const char *axisname[3] = {"Move x", "Move y", "Move z"};
    for (int i = 0; i < 3; i++) {
        // The three rows lie at 19, 31 and 43, one for each axis.
        int row = 19 + 12 * i;
        zu_winbox_windowcreateintinputressource(w, posname[i], posname[i], 2, row, 10, -2147483647, 2147483646,
                                                &v.pos[i], 0);
        zu_winbox_windowcreateintinputressource(w, angname[i], angname[i], 108, row, 5, 0, 8191, &v.ang[i], 0);
        // 1 << i gives 1, 2 and 4, the axis bits that the drag mask expects.
        zu_winbox_windowcreatecheckboxressource(w, axisname[i], axisname[i], 195, row, 1 << i, 0, &v.axis, 0);
    }
    zu_winbox_windowcreatebuttonressource(w, "Move", "Move", nullptr, 2, 55, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Rotate", "Rotate", nullptr, 25, 55, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Goto camera", "Goto camera", nullptr, 56, 55, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Find floor", "Find floor", nullptr, 107, 55, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Cursor cast", "Cursor cast", nullptr, 154, 55, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Locate", "Locate", nullptr, 205, 55, 0, 0, 0);
    int x = -1, y = -1;
    do {
        zu_keyboard_inkey();
        bool edited = false;
        auto hit = [&](const char *control) {
            if (!zu_winbox_windowtestressource(w, control)) return false;
            edited = true;
            return true;
        };
        // The index only shows.
        hit("Index");
        bool typed = false;
        for (int i = 0; i < 3; i++) {
            // The |= operator evaluates both sides, so all six fields are tested in each pass even
            // after one was found changed.
            typed |= hit(posname[i]);
            typed |= hit(angname[i]);
        }
        if (typed) v.write(path, key);
        // Rotate is not tested when Move was hit, so one pass runs at most one drag.
        bool move = hit("Move"), rotate = !move && hit("Rotate");
        if (move || rotate) {
            tpathdrag target{base, index, key, nullptr};
            tbaseeddrag drag;
            drag.base = base;
            drag.axismask = v.axis;
            drag.window = w;
            drag.add = move ? keymoveadd : keyrotateadd;
            drag.user = &target;
            drag.keepclick = 1;
            drag.nokeyread = 1;
            zu_baseed_drag(&drag);
            // Fetched again because the drag reached the path by index; the lines below still need
            // it in this pass.
            path = zu_base_getindexedpath(base, index);
            if (path == nullptr) break;
        }
        if (hit("Goto camera")) {
            // Must come before the loop, which reads the editor's camera position and angles.
            zu_baseed_aquirecamera(base);
            for (int i = 0; i < 3; i++) {
                v.pos[i] = zu_ftoi(ptr_tbaseed.camerapos[i]);
                v.ang[i] = ptr_tbaseed.cameraang[i];
            }
            // The key takes the camera's position with its fractions, while the window shows whole
            // numbers.
            zu_path_setkey(path, key, ptr_tbaseed.camerapos[0], ptr_tbaseed.camerapos[1], ptr_tbaseed.camerapos[2],
                           v.ang[0], v.ang[1], v.ang[2]);
        }
        // Read after typing, drag and camera have been applied, so the floor and cursor steps
        // start from the key as it now stands.
        float p[3] = {0, 0, 0};
        int a[3] = {0, 0, 0};
        zu_path_getkey(path, key, &p[0], &p[1], &p[2], &a[0], &a[1], &a[2]);
        // The floor search writes just the height, p[1]. The other coordinates and the angles go
        // back exactly as read.
        if (hit("Find floor") && zu_baseed_findfloor(base, p, &p[1])) zu_path_setkey(path, key, p[0], p[1], p[2], a[0], a[1], a[2]);
        if (hit("Cursor cast") && zu_baseed_cursorcast(base, p)) zu_path_setkey(path, key, p[0], p[1], p[2], a[0], a[1], a[2]);
        if (hit("Locate")) cameraonbase(base, (float)v.pos[0], (float)v.pos[1], (float)v.pos[2]);
        if (edited) {
            zu_velkoran_display(1);
            zu_winbox_windowrefresh(w);
            path = zu_base_getindexedpath(base, index);
            // The key count is tested as well as the path, because the key window needs both to go
            // on.
            if (path == nullptr || key >= zu_path_getnbkey(path)) break;
        }
        // Reading back in each pass brings drags, floor and cursor results into the fields. Typed
        // values are already in the key by now, so they are not lost.
        v.read(path, key);
        zu_winbox_windowdisplay(w);
    } while (zu_winbox_windowtest(w, &x, &y) != -1);
    zu_winbox_windowkill(w);
    openedwindow = nullptr;
}

} // namespace

int zu_baseed_pathinsertkey(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    index = pickpath(base, index, "Select path");
    if (!validpath(base, index)) return 0;
    zu_tpath *path = zu_base_getindexedpath(base, index);
    int key = pickkey(path, "Select path key to insert", true);
    // A key equal to the count is allowed here: it is "Key last" and puts the new key after the
    // others.
    if (key < 0 || key > zu_path_getnbkey(path)) return 0;
    zu_path_insertkey(path, key);
    float x = 0, y = 0, z = 0;
    zu_baseed_getdroppoint(base, &x, &y, &z);
    zu_path_setkey(path, key, x, y, z, ptr_tbaseed.cameraang[0], ptr_tbaseed.cameraang[1], 0);
    // The key's position and angles are set before this, because the window reads them as it
    // opens.
    keywindow(base, index, key);
    return 0;
}

int zu_baseed_pathdeletekey(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    index = pickpath(base, index, "Select path");
    if (!validpath(base, index)) return 0;
    zu_tpath *path = zu_base_getindexedpath(base, index);
    // One key is always left: a path of three allows two deletions, and a path of one shows no
    // list at all.
    while (zu_path_getnbkey(path) > 1) {
        // The list is built anew for each round, as the count drops by one with each deletion.
        int key = pickkey(path, "Select path key to delete", false);
        if (key < 0 || key >= zu_path_getnbkey(path)) break;
        zu_path_deletekey(path, key);
    }
    return 0;
}

int zu_baseed_pathkeyproperty(zu_tbase *base, int index, int key)
{
    if (base == nullptr) return 0;
    index = pickpath(base, index, "Select path");
    if (!validpath(base, index)) return 0;
    zu_tpath *path = zu_base_getindexedpath(base, index);
    // Only exactly -1 asks for a key. Any other index outside the path ends in the next test
    // without a message.
    if (key == -1) key = pickkey(path, "Select path key to edit", false);
    if (key < 0 || key >= zu_path_getnbkey(path)) return 0;
    keywindow(base, index, key);
    return 0;
}

int zu_baseed_pathtessellate(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    index = pickpath(base, index, "Select path");
    if (!validpath(base, index)) return 0;
    // 50 is offered within 1 to 65536, and the tessellation goes ahead with whatever the variable
    // holds after the box.
    int32_t distance = 50;
    zu_winbox_modify("Distance max", &distance, 1, 65536, -1, -1);
    zu_path_tessellate(zu_base_getindexedpath(base, index), (float)distance);
    return 0;
}

// Serves the path window and the key window alike; null while neither is open.
zu_twbwindow *zu_baseed_pathwindow(void) { return openedwindow; }
