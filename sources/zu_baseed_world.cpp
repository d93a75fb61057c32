// Velkoran Zu base editor: the world edited on its own (build, load, save,
// conversion, user data, geometry, close) and the free-camera control that
// flies the editor camera through a world, a scene or a base.
#include "zu_baseed.h"

#include "zu_eng3d.h"
#include "zu_file.h"
#include "zu_keyboard.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_mouse.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

#include <cstdio>

namespace {

constexpr char owner[] = "sources/zu_baseed";
// Full red in a 5-6-5 colour: the top five bits set, green and blue left at zero.
constexpr int red = 0xF800;

void redline(const char *text) { zu_winbox_printcolorconsol(text, red); }

void cannotwrite(const char *name)
{
    // The prefix takes 27 characters and the name at most 400, so the whole message fits a tstr
    // even for a very long path.
    tstr text;
    snprintf(text, sizeof text, "Save world3d: cannot write %.400s", name);
    redline(text);
}

// Writes the world to name; the remembered name follows a successful save.
int saveworldas(zu_tworld3d *world, const char *name)
{
    // Gives 1 when written and -1 when not; the callers keep 0 for nothing done. A failed save
    // leaves world3dfile alone, so the next plain save still aims at the earlier file.
    if (zu_world3d_save(world, name, nullptr) != 0) {
        cannotwrite(name);
        return -1;
    }
    zu_str_copy(ptr_tbaseed.world3dfile, name);
    return 1;
}

} // namespace

// ---- Free-camera control ------------------------------------------------

void zu_baseed_flystep(float a, float b, float c)
{
    // The step is given along the camera's own axes; the camera angles turn it into world axes
    // before it is added to the position.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    const int32_t *ang = ptr_tbaseed.cameraang;
    zu_eng3d_rotatepoint3d(a, b, c, ang[0], ang[1], ang[2], &x, &y, &z);
    ptr_tbaseed.camerapos[0] += x;
    ptr_tbaseed.camerapos[1] += y;
    ptr_tbaseed.camerapos[2] += z;
}

// One unit comes off towards zero, then an eighth, and a rest of -1 to 1 becomes 0 so that a turn
// ends. The shift rounds down, so negative values shrink faster: 20 goes to 19 - 2 = 17, but -20
// goes to -19 + 3 = -16.
int zu_baseed_decayturn(int a)
{
    int a1 = a > 0 ? a - 1 : a + 1;
    int a2 = a1 - (a1 >> 3);
    return a2 >= -1 && a2 <= 1 ? 0 : a2;
}

int zu_baseed_flightframe(tbaseedflight *flight, int t, int lastkey, int scaledturn)
{
    int k = zu_keyboard_inkey();
    // Taken once for the whole frame, so a speed key pressed now is felt from the next frame on.
    float s = ptr_tbaseed.cameraspeed;
    float ft = (float)t;
    int dx = zu_mouse_getdeltax(), dy = zu_mouse_getdeltay(), dz = zu_mouse_getdeltaz();
    // While the middle button is held the mouse slides the camera instead of turning it; pitch and
    // yaw then only decay.
    if (zu_mouse_getmiddlebutton() != 0) {
        if (dx != 0) zu_baseed_flystep(s * (float)dx * ft / 64.0f, 0.0f, 0.0f);
        if (dy != 0) zu_baseed_flystep(0.0f, -s * (float)dy * ft / 64.0f, 0.0f);
    } else {
        flight->pitch -= dy;
        flight->yaw -= dx;
        if (zu_mouse_getleftbutton() != 0)
            zu_baseed_flystep(0.0f, 0.0f, -s * ft / 16.0f);
        else if (zu_mouse_getrightbutton() != 0)
            zu_baseed_flystep(0.0f, 0.0f, s * ft / 16.0f);
    }
    if (dz != 0) zu_baseed_flystep(0.0f, 0.0f, -(float)dz * s * ft / 16.0f);
    int key = lastkey ? zu_keyboard_getlastkey() : k;
    // The added 1 lets the speed climb again from 0: 3 becomes 7, and '-' halves 7 to 3.5.
    if (key == '+') ptr_tbaseed.cameraspeed = 2.0f * s + 1.0f;
    if (key == '-') ptr_tbaseed.cameraspeed = s - s * 0.5f;
    if (key == 'c') flight->collision = !flight->collision;
    // Decay comes before the turn is applied, so from rest a mouse move of one or two counts turns
    // nothing.
    flight->pitch = zu_baseed_decayturn(flight->pitch);
    flight->yaw = zu_baseed_decayturn(flight->yaw);
    if (scaledturn) {
        // Scaled by the frame time in 64ths: a pitch of 32 with t = 16 adds 8, and t = 64 matches
        // the unscaled branch. The 64-bit product cannot overflow.
        ptr_tbaseed.cameraang[0] += (int)(((int64_t)flight->pitch * t) >> 6);
        ptr_tbaseed.cameraang[1] += (int)(((int64_t)flight->yaw * t) >> 6);
    } else {
        ptr_tbaseed.cameraang[0] += flight->pitch;
        ptr_tbaseed.cameraang[1] += flight->yaw;
    }
    return key;
}

// ---- World commands -------------------------------------------------------

zu_tworld3d *zu_baseed_buildworld3d(zu_tworld3d *world)
{
    zu_tscn3d *scene = ptr_tbaseed.scn3d;
    if (scene != nullptr) {
        // The editor lets go of its scene before the scene is handed to the world builder.
        zu_baseed_setptrscn3d(nullptr);
    } else {
        tstr name = "";
        zu_winbox_fileselect("Load 3d scene", "scn", name, -1, -1);
        // Nothing has been released yet, so a cancelled dialog or a failed load hands the caller's
        // world back intact.
        if (name[0] == 0) return world;
        scene = zu_scn3d_load(name);
        if (scene == nullptr) return world;
    }
    if (world != nullptr) {
        // The shared pointer is cleared before the free, or the editor would be left pointing at
        // released memory.
        if (ptr_tbaseed.world3d == world) ptr_tbaseed.world3d = nullptr;
        zu_world3d_free(world);
    }
    // A freshly built world has no file; the empty name makes the next save ask for one.
    ptr_tbaseed.world3dfile[0] = 0;
    tstr name;
    zu_str_copy(name, zu_scn3d_getname(scene));
    return zu_world3d_build(name, scene);
}

zu_tworld3d *zu_baseed_loadworld3d(zu_tworld3d *world)
{
    tstr name = "";
    zu_winbox_fileselect("Load world3d", "wld", name, -1, -1);
    zu_tworld3d *loaded = name[0] != 0 ? zu_world3d_load(name, nullptr) : nullptr;
    zu_material3d_setcachedtexturememory(1);
    // The world in hand goes only once another one has been read.
    if (loaded == nullptr) {
        // An empty name means the dialog was cancelled, which is not reported as an error.
        if (name[0] != 0) {
            tstr text;
            snprintf(text, sizeof text, "Load world3d: cannot read %.400s", name);
            redline(text);
        }
        return world;
    }
    if (world != nullptr) {
        if (ptr_tbaseed.world3d == world) ptr_tbaseed.world3d = nullptr;
        zu_world3d_free(world);
    }
    zu_str_copy(ptr_tbaseed.world3dfile, name);
    return loaded;
}

int zu_baseed_saveasworld3d(zu_tworld3d *world)
{
    if (world == nullptr) return 0;
    tstr name = "";
    zu_winbox_fileselect("Save world3d", "wld", name, -1, -1);
    if (name[0] == 0) return 0;
    return saveworldas(world, name);
}

int zu_baseed_saveworld3d(zu_tworld3d *world)
{
    if (world == nullptr) return 0;
    // Without a remembered file, or with one whose size is reported as 0, the user is asked for a
    // name.
    if (ptr_tbaseed.world3dfile[0] == 0 || zu_file_getsize(ptr_tbaseed.world3dfile) == 0)
        return zu_baseed_saveasworld3d(world);
    // A local copy, because saveworldas writes its argument back into world3dfile and would
    // otherwise copy that buffer onto itself.
    tstr name;
    zu_str_copy(name, ptr_tbaseed.world3dfile);
    zu_file_backup(name);
    return saveworldas(world, name);
}

int zu_baseed_convertworld3dtoscn3d(zu_tworld3d *world)
{
    if (world == nullptr) return 0;
    // The conversion needs the world alive, so it comes first; the old scene and the world are
    // then unhooked from the editor before each is freed, and the new scene is installed last.
    zu_tscn3d *scene = zu_world3d_converttoscn3d(world);
    zu_tscn3d *old = ptr_tbaseed.scn3d;
    zu_baseed_setptrscn3d(nullptr);
    if (old != nullptr) zu_scn3d_free(old);
    if (ptr_tbaseed.world3d == world) ptr_tbaseed.world3d = nullptr;
    zu_world3d_free(world);
    zu_baseed_setptrscn3d(scene);
    return 0;
}

int zu_baseed_mergeworld3duserdata(zu_tworld3d *world)
{
    if (world == nullptr) return 0;
    tstr name = "";
    zu_winbox_fileselect("Select world3d", "wld", name, -1, -1);
    if (name[0] == 0) return 0;
    int file = -1;
    zu_file_open(name, &file, 1);
    if (zu_file_error != 0) return 0;
    zu_file_close(file);
    zu_tworld3d *source = zu_world3d_load(name, nullptr);
    if (source == nullptr) return 0;
    int size = 0;
    void *data = nullptr;
    zu_world3d_getuserdata(source, &size, &data);
    // The data comes from source, which is freed below, so world receives its own copy. It
    // replaces what world had, and no data in source leaves world with none.
    void *copy = size > 0 && data != nullptr ? zu_mem_copyallocdebug(data, size, owner, __LINE__) : nullptr;
    zu_world3d_setuserdata(world, copy != nullptr ? size : 0, copy);
    zu_world3d_free(source);
    return 0;
}

int zu_baseed_generateworld3dgeom(zu_tworld3d *world)
{
    if (world == nullptr) return 0;
    static const char *const kinds[] = {"None", "Triangle list", "Triangle fan", "Triangle strip",
                                        "Triangle fan and strip"};
    // The list position is the value passed to zu_world3d_generategeom, so the order of kinds
    // matters.
    for (int i = 0; i < 5; i++)
        zu_winbox_addselect(i, kinds[i], 0);
    int kind = -1;
    if (zu_winbox_select("Select geom", &kind, nullptr, -1, -1, 0) < 0 || kind < 0) return 0;
    zu_world3d_generategeom(world, kind);
    return 0;
}

int zu_baseed_closeworld3d(zu_tworld3d *world)
{
    if (world == nullptr) return 0;
    if (ptr_tbaseed.world3d == world) ptr_tbaseed.world3d = nullptr;
    zu_world3d_free(world);
    ptr_tbaseed.world3dfile[0] = 0;
    zu_material3d_setcachedtexturememory(0);
    return 0;
}

int zu_baseed_testworld3d(zu_tworld3d *world)
{
    if (world == nullptr) return 0;
    zu_velkoran_installeng3d(64);
    zu_world3d_install(world);
    zu_world3d_installmaterial3d(world);
    tbaseedflight flight;
    // Both point straight into ptr_tbaseed, so the moves and turns made by zu_baseed_flightframe
    // are seen here without copying.
    float *p = ptr_tbaseed.camerapos;
    const int32_t *a = ptr_tbaseed.cameraang;
    for (;;) {
        int t = zu_sys_gettimer();
        int k = zu_baseed_flightframe(&flight, t, 0, 1);
        if (flight.collision) {
            float nx = 0.0f, ny = 0.0f, nz = 0.0f;
            // The tested position is also the output, so the collision result moves the camera
            // itself before the frame is drawn.
            zu_world3d_testcol3dsphere(world, 1, p[0], p[1], p[2], 50.0f, &p[0], &p[1], &p[2], &nx, &ny, &nz);
        }
        flight.counter += t;
        zu_world3d_setcamera(world, p[0], p[1], p[2], a[0], a[1], a[2]);
        zu_world3d_startdisplay(world, flight.counter);
        zu_world3d_enddisplay(world, 1);
        zu_eng3d_flush();
        zu_eng3d_clearscreen();
        // Escape (27) is checked after the frame is finished, so display start and end stay
        // paired.
        if (k == 27) break;
    }
    // Taken down in the reverse order of the installs above.
    zu_world3d_uninstallmaterial3d(world);
    zu_world3d_uninstall(world);
    zu_eng3d_uninstall();
    return 0;
}
