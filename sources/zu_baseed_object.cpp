// Velkoran Zu base editor: the small objects of the edited level. Bundles
// (named, typed byte blocks for the scripts, packed with a crunch method),
// the base pictures held in materials, and event boxes (trigger and
// collision volumes) with their single-box "evb" files and their property
// window.
#include "zu_baseed.h"

#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_keyboard.h"
#include "zu_kesta.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include <cstdio>
#include <cstring>

namespace {

// The property window open now, for the toolkit's tests.
zu_twbwindow *openedwindow = nullptr;

// Shared by the position and size fields of the window view, so 12.9 is shown as 12 and -3.7 as
// -3; angles are integers already and skip it.
int32_t trunc(float v) { return zu_ftoi(v); }

// ---- Bundles ----

const char *bundlelabel(zu_tbase *base, int i, char *out)
{
    // Gives "type:name", so two bundles with the same name but different types stay distinct in a
    // list. The write is bounded by ZU_STRSIZE, so out must have room for that many bytes.
    snprintf(out, ZU_STRSIZE, "%s:%s", zu_base_getbundletype(base, i), zu_base_getbundlename(base, i));
    return out;
}

// Adapter with the callback signature that zu_baseed_selectindex takes; user is the base passed
// along by pickbundle.
void bundlename(void *user, int index, char *out) { bundlelabel(static_cast<zu_tbase *>(user), index, out); }

// The caller must still check the answer against the bundle count: both callers treat a result
// below 0 or past the end as nothing chosen and leave the base alone.
int pickbundle(zu_tbase *base, int index, const char *title)
{
    return zu_baseed_selectindex(title, zu_base_getnbbundle(base), bundlename, base, index);
}

// "Load": the bundle keeps what it holds until the chosen file has been
// read whole; a cancel or an unreadable file leaves it as it was. A file
// that exists but is empty empties the bundle.
void loadbundle(zu_tbase *base, int index)
{
    tstr name;
    if (!zu_baseed_choosefile("", "Load bundle", "*", name)) return;
    int handle = -1;
    // The handle starts at -1, so an open that never sets it also counts as a failure below.
    zu_file_open(name, &handle, 1);
    if (handle < 0) {
        zu_baseed_redfile("zu_baseed_bundleproperty", "cannot read", name);
        return;
    }
    int size = zu_file_getlength(handle);
    if (size <= 0) {
        zu_file_close(handle);
        zu_base_setbundledata(base, index, nullptr, 0);
        return;
    }
    auto *data = static_cast<uint8_t *>(zu_mem_alloc(size));
    int got = zu_file_read(handle, data, size);
    zu_file_close(handle);
    // A short read counts as unreadable. The bundle has not been touched yet, so freeing the
    // buffer is all the undoing needed.
    if (got != size) {
        zu_mem_dealloc(data);
        zu_baseed_redfile("zu_baseed_bundleproperty", "cannot read", name);
        return;
    }
    // Reached only with all size bytes read. The buffer is not freed here after the call, unlike
    // on the short-read path, so a change to who owns it has to cover both.
    zu_base_setbundledata(base, index, data, size);
}

// "Save": the plain bytes through the safe save; a failed write keeps the
// old file and says so in red.
void savebundle(zu_tbase *base, int index)
{
    int size = zu_base_getbundlesize(base, index);
    // An empty bundle returns before the file chooser opens, so no file is created or replaced for
    // it.
    if (size <= 0) return;
    tstr name;
    if (!zu_baseed_choosefile("", "Save bundle", "*", name)) return;
    uint8_t *data = zu_base_getbundlepointer(base, index);
    // The null test comes first, so the write is never tried without data; both cases end in the
    // same red message.
    if (data == nullptr || zu_file_safewrite(name, data, size) != 0)
        zu_baseed_redfile("zu_baseed_bundleproperty", "cannot write", name);
}

// ---- Event boxes ----

void eventboxname(void *user, int index, char *out)
{
    // List callback for the event boxes, with user being the base. Boxes are listed by name alone,
    // so boxes with equal names look the same and differ only by their place in the list.
    snprintf(out, ZU_STRSIZE, "%s",
             zu_eventbox_getname(zu_base_getindexedeventbox(static_cast<zu_tbase *>(user), index)));
}

int pickeventbox(zu_tbase *base, int index, const char *title)
{
    return zu_baseed_selectindex(title, zu_base_getnbeventbox(base), eventboxname, base, index);
}

// The drags reach the box through the base by index: the base is installed
// while they run.
struct teventboxdrag {
    zu_tbase *base;
    int index;
    // Looked up afresh on each call, so no box pointer is held between two steps of a drag. The
    // index must stay valid for as long as the drag runs.
    zu_teventbox *box() const { return zu_base_getindexedeventbox(base, index); }
};

// Adds one drag step to a single axis, where axis must be 0 to 2 as it indexes the array. The
// position is read back from the box as floats, not from the window's truncated view, so fractions
// survive: 10.5 with a delta of 3 becomes 13.5, and the other two axes are written back unchanged.
void moveadd(void *user, int axis, int delta)
{
    zu_teventbox *box = static_cast<teventboxdrag *>(user)->box();
    float p[3] = {0, 0, 0};
    zu_eventbox_getfirstpos(box, &p[0], &p[1], &p[2]);
    p[axis] += (float)delta;
    zu_eventbox_setfirstpos(box, p[0], p[1], p[2]);
}

// Same read, add and write back as moveadd, but in integers. The sum is neither wrapped nor
// clamped here: 100 with a delta of -30 gives 70, and 8190 with a delta of 10 is passed on as
// 8200.
void rotateadd(void *user, int axis, int delta)
{
    zu_teventbox *box = static_cast<teventboxdrag *>(user)->box();
    int a[3] = {0, 0, 0};
    zu_eventbox_getang(box, &a[0], &a[1], &a[2]);
    a[axis] += delta;
    zu_eventbox_setang(box, a[0], a[1], a[2]);
}

// "Size": a box grows along the drag's axis, a sphere's radius whatever
// the axis; the box's setters keep sizes from going below 0.
void sizeadd(void *user, int axis, int delta)
{
    zu_teventbox *box = static_cast<teventboxdrag *>(user)->box();
    // Any type other than box or sphere falls through both tests and is left unchanged.
    if (zu_eventbox_gettype(box) == ZU_EVENTBOX_BOX) {
        float s[3] = {0, 0, 0};
        zu_eventbox_getsize(box, &s[0], &s[1], &s[2]);
        s[axis] += (float)delta;
        zu_eventbox_setsize(box, s[0], s[1], s[2]);
    } else if (zu_eventbox_gettype(box) == ZU_EVENTBOX_SPHERE) {
        zu_eventbox_setradius(box, zu_eventbox_getradius(box) + (float)delta);
    }
}

// Inserted and copied boxes stand at the editor camera, then at the drop
// point.
void placeeventbox(zu_tbase *base, zu_teventbox *box)
{
    // Both callers have already inserted the box into the base, so it stands at the camera while
    // the drop point is looked up. The second write decides where it ends up.
    zu_eventbox_setfirstpos(box, ptr_tbaseed.camerapos[0], ptr_tbaseed.camerapos[1], ptr_tbaseed.camerapos[2]);
    float x = 0, y = 0, z = 0;
    zu_baseed_getdroppoint(base, &x, &y, &z);
    zu_eventbox_setfirstpos(box, x, y, z);
}

// The values the window shows: floats truncated toward zero.
struct teventboxview {
    tstr name = "";
    int32_t pos[3] = {0, 0, 0};
    int32_t size[3] = {0, 0, 0};
    int32_t ang[3] = {0, 0, 0};
    int32_t type = 0;
    // One bit for each axis, so 7 has all three set. read() leaves this field alone: it belongs to
    // the window and not to the box, and the user's choice of axes has to survive each refresh.
    int32_t axis = 7;

    // Refills the view in place. The window's controls were given the addresses of these fields,
    // so calling this again is enough to bring new values into the window.
    void read(zu_teventbox *box)
    {
        snprintf(name, sizeof name, "%s", zu_eventbox_getname(box));
        float p[3] = {0, 0, 0}, s[3] = {0, 0, 0};
        zu_eventbox_getfirstpos(box, &p[0], &p[1], &p[2]);
        zu_eventbox_getsize(box, &s[0], &s[1], &s[2]);
        for (int i = 0; i < 3; i++) {
            pos[i] = trunc(p[i]);
            size[i] = trunc(s[i]);
        }
        zu_eventbox_getang(box, &ang[0], &ang[1], &ang[2]);
        type = zu_eventbox_gettype(box);
    }
};

} // namespace

// ---- Bundles ------------------------------------------------------------------

int zu_baseed_insertbundle(zu_tbase *base)
{
    if (base == nullptr) return 0;
    int index = zu_base_insertbundle(base, "New_bundle");
    // A negative index means that nothing was inserted, so no window opens.
    if (index >= 0) zu_baseed_bundleproperty(base, index);
    return 0;
}

int zu_baseed_deletebundle(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    index = pickbundle(base, index, "Select bundle to delete");
    // This also covers a base without bundles: with a count of 0, every index is refused.
    if (index < 0 || index >= zu_base_getnbbundle(base)) return 0;
    zu_base_deletebundle(base, index);
    return 0;
}

int zu_baseed_bundleproperty(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    index = pickbundle(base, index, "Select bundle");
    if (index < 0 || index >= zu_base_getnbbundle(base)) return 0;
    zu_twbwindow *w = zu_baseed_windowopen("Bundle property", 300, 38);
    // Leaves before openedwindow is set, so the tests never see a window that failed to open.
    if (w == nullptr) return 0;
    openedwindow = w;
    // Taken once: the window reaches the bundle through the base by index.
    tstr name = "", type = "";
    snprintf(name, sizeof name, "%s", zu_base_getbundlename(base, index));
    snprintf(type, sizeof type, "%s", zu_base_getbundletype(base, index));
    int32_t size = zu_base_getbundlesize(base, index);
    int32_t method = zu_base_getbundlecrunch(base, index);
    // The controls work on the local copies in name, type, size and method. The base changes only
    // when the loop below finds a control hit and passes the value on, so these locals must
    // outlive the window.
    zu_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, name, 0);
    zu_winbox_windowcreatecharinputressource(w, "Type", "Type", 2, 12, 64, type, 0);
    zu_winbox_windowcreatelineressource(w, "Line", "Line", 1, 22, 298, 0);
    zu_winbox_windowcreateintinputressource(w, "Size", "Size", 53, 27, 5, 0, 2147483647, &size, 0);
    zu_winbox_windowcreateintinputressource(w, "Crunch", "Crunch", 95, 27, 5, 0, 5, &method, 0);
    zu_winbox_windowcreatebuttonressource(w, "Load", "Load", nullptr, 256, 26, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Save", "Save", nullptr, 278, 26, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "View memory", "View memory", nullptr, 2, 26, 0, 0, 0);
    int x = -1, y = -1;
    do {
        zu_keyboard_inkey();
        if (zu_winbox_windowtestressource(w, "Name")) zu_base_setbundlename(base, index, name);
        if (zu_winbox_windowtestressource(w, "Type")) zu_base_setbundletype(base, index, type);
        // The field only shows the size.
        if (zu_winbox_windowtestressource(w, "Size")) size = zu_base_getbundlesize(base, index);
        if (zu_winbox_windowtestressource(w, "Crunch")) zu_base_crunchbundle(base, index, method);
        if (zu_winbox_windowtestressource(w, "Load")) {
            loadbundle(base, index);
            // The Size field shows this local, which a load does not touch by itself, so it is
            // read again. After a cancelled load it simply gets the same value.
            size = zu_base_getbundlesize(base, index);
        }
        if (zu_winbox_windowtestressource(w, "Save")) savebundle(base, index);
        // The size is checked after the button test, so an empty bundle never opens the memory
        // editor.
        if (zu_winbox_windowtestressource(w, "View memory") && zu_base_getbundlesize(base, index) != 0) {
            uint8_t *data = zu_base_getbundlepointer(base, index);
            if (data != nullptr) zu_winbox_memoryedit(data);
        }
        // Drawn after all controls have been handled, so the picture already shows this turn's
        // changes. The loop ends when the window test gives -1.
        zu_winbox_windowdisplay(w);
    } while (zu_winbox_windowtest(w, &x, &y) != -1);
    zu_winbox_windowkill(w);
    // Cleared right after the window is killed, so that zu_baseed_objectwindow does not go on
    // handing out a dead pointer.
    openedwindow = nullptr;
    return 0;
}

// ---- Base pictures ------------------------------------------------------------

int zu_baseed_insertbitmap(zu_tbase *base)
{
    if (base == nullptr) return 0;
    // Keeps asking for pictures until the loader returns null, so several can be added in one go;
    // a null on the first call adds none.
    for (zu_tbitmap *picture = zu_kesta_load(); picture != nullptr; picture = zu_kesta_load())
        zu_base_insertbitmap(base, picture);
    return 0;
}

namespace {

void bitmapname(void *user, int index, char *out)
{
    snprintf(out, ZU_STRSIZE, "%s", zu_bitmap_getname(zu_base_getindexedbitmap(static_cast<zu_tbase *>(user), index)));
}

// Takes no index from the caller and passes -1, the value that zu_baseed_editbitmap also uses for
// "not chosen yet".
int pickbitmap(zu_tbase *base, const char *title)
{
    return zu_baseed_selectindex(title, zu_base_getnbbitmap(base), bitmapname, base, -1);
}

} // namespace

int zu_baseed_deletebitmap(zu_tbase *base)
{
    if (base == nullptr) return 0;
    for (;;) {
        // Asks again after each deletion, with the list and its count read afresh. An answer out
        // of range ends the loop, and so does an emptied base, since no index is below a count of
        // 0.
        int index = pickbitmap(base, "Select bitmap to delete");
        if (index < 0 || index >= zu_base_getnbbitmap(base)) break;
        zu_base_deletebitmap(base, index);
    }
    return 0;
}

int zu_baseed_editbitmap(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    // Only -1 brings up the list; any other index out of range returns below without asking.
    if (index == -1) index = pickbitmap(base, "Select bitmap");
    if (index < 0 || index >= zu_base_getnbbitmap(base)) return 0;
    zu_tmaterial3d *material = zu_base_getindexedbitmapmaterial3d(base, index);
    if (material != nullptr) zu_material3d_edit(material);
    return 0;
}

// ---- Event boxes --------------------------------------------------------------

int zu_baseed_eventboxinsert(zu_tbase *base)
{
    if (base == nullptr) return 0;
    zu_teventbox *box = zu_eventbox_new();
    zu_base_inserteventbox(base, box);
    placeeventbox(base, box);
    // Relies on insertion adding at the end: with 3 boxes before, the count is now 4 and the new
    // box has index 3.
    zu_baseed_eventboxproperty(base, zu_base_getnbeventbox(base) - 1);
    return 0;
}

int zu_baseed_eventboxcopy(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    index = pickeventbox(base, index, "Select eventbox");
    if (index < 0 || index >= zu_base_getnbeventbox(base)) return 0;
    zu_teventbox *copy = zu_eventbox_copy(zu_base_getindexedeventbox(base, index));
    // A failed copy leaves before anything is inserted, so the base never receives a null box.
    if (copy == nullptr) return 0;
    zu_base_inserteventbox(base, copy);
    placeeventbox(base, copy);
    zu_baseed_eventboxproperty(base, zu_base_getnbeventbox(base) - 1);
    return 0;
}

int zu_baseed_eventboxdelete(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    index = pickeventbox(base, index, "Select eventbox");
    if (index < 0 || index >= zu_base_getnbeventbox(base)) return 0;
    zu_base_deleteeventbox(base, index);
    return 0;
}

// Returns 1 when a box was added, -1 when the file could not be loaded and 0 when there is no base
// or the choice was cancelled. Unlike an inserted or copied box, a loaded one is not sent to the
// drop point and opens no property window.
int zu_baseed_eventboxload(zu_tbase *base, const char *path)
{
    if (base == nullptr) return 0;
    tstr name;
    if (!zu_baseed_choosefile(path, "Load eventbox", "evb", name)) return 0;
    zu_teventbox *box = zu_eventbox_load(name);
    if (box == nullptr) {
        zu_baseed_redfile("zu_baseed_eventboxload", "cannot load", name);
        return -1;
    }
    zu_base_inserteventbox(base, box);
    return 1;
}

// Returns 1 when written, -1 after a failed write and 0 when there was nothing to do: no base, no
// box chosen or no file name.
int zu_baseed_eventboxsave(zu_tbase *base, int index, const char *path)
{
    if (base == nullptr) return 0;
    index = pickeventbox(base, index, "Select eventbox");
    if (index < 0 || index >= zu_base_getnbeventbox(base)) return 0;
    tstr name;
    if (!zu_baseed_choosefile(path, "Save eventbox", "evb", name)) return 0;
    // Written here rather than by the box's own save, so that a failed
    // write is told: the old file stays whole either way.
    int file = zu_file_safeopen(name);
    if (file >= 0) zu_eventbox_savechunck(zu_base_getindexedeventbox(base, index), file);
    // The handle is tested first, so a failed open is never passed to the close. A nonzero result
    // from the close counts as a failed write, which is why success is reported only after it.
    if (file < 0 || zu_file_safeclose(file, 1) != 0) {
        zu_baseed_redfile("zu_baseed_eventboxsave", "cannot write", name);
        return -1;
    }
    return 1;
}

// Runs the window as a loop: handle the controls hit, redraw the level if there were any, read the
// box again into the view, then draw the window. The order matters, because the view is
// overwritten at the end of each turn and typed values must have reached the box by then.
int zu_baseed_eventboxproperty(zu_tbase *base, int index)
{
    if (base == nullptr) return 0;
    index = pickeventbox(base, index, "Select eventbox");
    if (index < 0 || index >= zu_base_getnbeventbox(base)) return 0;
    zu_baseed_aquirecamera(base);
    zu_twbwindow *w = zu_baseed_windowopen("Eventbox property", 305, 67);
    if (w == nullptr) return 0;
    openedwindow = w;
    zu_teventbox *box = zu_base_getindexedeventbox(base, index);
    teventboxview v;
    v.read(box);
    zu_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, v.name, 0);
    zu_winbox_windowcreatelineressource(w, "Line", "Line", 2, 14, 304, 0);
    const char *posname[3] = {"Posx", "Posy", "Posz"};
    const char *sizename[3] = {"Sizex", "Sizey", "Sizez"};
    const char *angname[3] = {"Angx", "Angy", "Angz"};
    for (int i = 0; i < 3; i++) {
        // Rows 19, 31 and 43 for x, y and z, each holding position, size and angle.
        int row = 19 + 12 * i;
        zu_winbox_windowcreateintinputressource(w, posname[i], posname[i], 2, row, 10, -2147483647, 2147483646,
                                                &v.pos[i], 0);
        zu_winbox_windowcreateintinputressource(w, sizename[i], sizename[i], 79, row, 5, 0, 32767, &v.size[i], 0);
        zu_winbox_windowcreateintinputressource(w, angname[i], angname[i], 130, row, 5, -8192, 8192, &v.ang[i], 0);
    }
    zu_baseed_axisboxes(w, 197, 19, &v.axis);
    // Both check boxes work on the same v.type and differ in the number passed just before it, 0
    // here and 1 for the sphere, so they form a single choice. settype later takes that number as
    // it stands.
    zu_winbox_windowcreatecheckboxressource(w, "Cube", "Cube", 259, 19, 0, 0, &v.type, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Sphere", "Sphere", 259, 29, 0, 1, &v.type, 0);
    zu_winbox_windowcreatebuttonressource(w, "Id", "Id", nullptr, 244, 42, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Move", "Move", nullptr, 2, 55, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Size", "Size", nullptr, 25, 55, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Rotate", "Rotate", nullptr, 48, 55, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Goto camera", "Goto camera", nullptr, 79, 55, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Find floor", "Find floor", nullptr, 130, 55, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Cursor cast", "Cursor cast", nullptr, 177, 55, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Locate", "Locate", nullptr, 228, 55, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Copy field", "Copy field", nullptr, 259, 55, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Edit field", "Edit field", nullptr, 259, 42, 0, 0, 0);
    int x = -1, y = -1;
    do {
        zu_keyboard_inkey();
        bool edited = false;
        // Every control of a group is tested, also after a hit: hence ints
        // joined by | rather than ||.
        auto hit = [&](const char *control) -> int {
            // Any hit marks the turn as edited, which brings the redraw at the bottom even when
            // the action changed nothing, such as a floor search that finds none.
            if (!zu_winbox_windowtestressource(w, control)) return 0;
            edited = true;
            return 1;
        };
        if (hit("Name")) zu_eventbox_setname(box, v.name);
        // One hit writes all three axes from the whole numbers of the view. A box at 10.5, 20.25,
        // 3 whose Posx is set to 12 therefore goes to 12, 20, 3. Without a hit the box keeps its
        // fractions, as the view is only a truncated copy.
        if (hit("Posx") | hit("Posy") | hit("Posz"))
            zu_eventbox_setfirstpos(box, (float)v.pos[0], (float)v.pos[1], (float)v.pos[2]);
        if (hit("Sizex") | hit("Sizey") | hit("Sizez"))
            zu_eventbox_setsize(box, (float)v.size[0], (float)v.size[1], (float)v.size[2]);
        if (hit("Angx") | hit("Angy") | hit("Angz")) zu_eventbox_setang(box, v.ang[0], v.ang[1], v.ang[2]);
        if (hit("Cube") | hit("Sphere")) zu_eventbox_settype(box, v.type);
        if (hit("Id")) {
            int32_t id = zu_eventbox_getcollisionid(box);
            zu_winbox_idmodify("Collision id", &id, -1, -1);
            zu_eventbox_setcollisionid(box, id);
        }
        // Built anew each turn, so the drags use the axis boxes as they are now. The target lives
        // on the stack, which suffices because each drag is run from within this same turn.
        teventboxdrag target{base, index};
        tbaseeddrag drag;
        drag.base = base;
        drag.axismask = v.axis;
        // The same x and y go to the window test at the bottom of the loop, so a drag sees what
        // that call left there on the turn before.
        drag.clickx = &x;
        drag.clicky = &y;
        drag.window = w;
        drag.user = &target;
        drag.nokeyread = 1;
        if (hit("Move")) {
            drag.add = moveadd;
            zu_baseed_drag(&drag);
        }
        if (hit("Size")) {
            drag.add = sizeadd;
            // A sphere's radius follows the motion whatever the axis, also
            // with every box cleared: its drag runs on all three.
            if (zu_eventbox_gettype(box) == ZU_EVENTBOX_SPHERE) drag.axismask = 7;
            zu_baseed_drag(&drag);
        }
        if (hit("Rotate")) {
            drag.add = rotateadd;
            zu_baseed_drag(&drag);
        }
        // Fetched again after the drags, which change the box through the base. The position must
        // also be read only now: the buttons below write all of p back, and an older copy would
        // undo a move made in this turn.
        box = zu_base_getindexedeventbox(base, index);
        float p[3] = {0, 0, 0};
        zu_eventbox_getfirstpos(box, &p[0], &p[1], &p[2]);
        if (hit("Goto camera")) {
            zu_baseed_gotocamera(base, 0, p);
            zu_eventbox_setfirstpos(box, p[0], p[1], p[2]);
        }
        // Only p[1] is handed over for the result, so x and z stay as they were, and the box is
        // written only if the search succeeds. The button is tested first, so no search runs
        // without a click.
        if (hit("Find floor") && zu_baseed_findfloor(base, p, &p[1])) zu_eventbox_setfirstpos(box, p[0], p[1], p[2]);
        if (hit("Cursor cast") && zu_baseed_cursorcast(base, p)) zu_eventbox_setfirstpos(box, p[0], p[1], p[2]);
        if (hit("Locate")) zu_baseed_locate(base, p);
        if (hit("Copy field")) {
            int other = zu_baseed_selectother("Select eventbox", zu_base_getnbeventbox(base), eventboxname, base, index);
            // The other box's field is duplicated rather than shared, so each box has its own to
            // edit. A negative answer leaves the present field in place.
            if (other >= 0)
                zu_eventbox_setfield(box, zu_field_copy(zu_eventbox_getfield(zu_base_getindexedeventbox(base, other))));
        }
        if (hit("Edit field")) {
            // The box lets go of its field while the editor may free it.
            zu_tfield *field = zu_eventbox_getfield(box);
            box->field.address = 0;
            // The editor runs first, and the field it returns is the one installed, which need not
            // be the one it was given.
            zu_eventbox_setfield(box, zu_baseed_editfield(field, "Eventbox field", 1));
        }
        if (edited) {
            zu_velkoran_display(1);
            zu_winbox_windowrefresh(w);
            // Fetched again after the level has been drawn, since the pointer is used on the next
            // turn. If the box is gone the loop is left, and the window is still closed below.
            box = zu_base_getindexedeventbox(base, index);
            if (box == nullptr) break;
        }
        // Done on every turn, so the window shows what the box really holds, including values its
        // setters adjusted: a size pushed below 0 by a drag shows as the setter left it.
        v.read(box);
        zu_winbox_windowdisplay(w);
    } while (zu_winbox_windowtest(w, &x, &y) != -1);
    zu_winbox_windowkill(w);
    openedwindow = nullptr;
    return 0;
}

// Null when neither a bundle nor an event box window is open; both kinds share the one pointer.
// The window still belongs to the function that opened it, so the result must not be kept after
// that returns.
zu_twbwindow *zu_baseed_objectwindow(void) { return openedwindow; }
