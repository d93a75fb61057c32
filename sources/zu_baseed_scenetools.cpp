// Velkoran Zu base editor: the scene tools list, the desktop's one way into
// every command on the edited scene, and the scene-wide operations (name,
// camera keys, frames, scale, mesh clean-up, octrees, baked light,
// hardware geometry, status).
#include "zu_baseed.h"

#include "zu_field.h"
#include "zu_geom.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_winbox.h"

#include <climits>

namespace {

// Run once at the end of commands that change geometry, baked colours or materials. Simple
// operations such as the octree, frame and name commands leave it out.
void purgeandcheck(zu_tscn3d *scene)
{
    zu_scn3d_purgematerial3d(scene);
    zu_scn3d_check(scene);
}

// A cancelled value dialog gives the starting value back, and the command
// goes on with it.
int askvalue(const char *title, int start, int min, int max)
{
    // The dialog writes through the pointer, so the starting value is also the answer when nothing
    // is written. Callers choose a start that is harmless or usable as it stands.
    int32_t value = start;
    zu_winbox_modify(title, &value, min, max, -1, -1);
    return value;
}

// The ambient dialogs start at 256, a value the picker cannot give: when
// all four are still there the dialog was cancelled, and going on would
// add 256 to every baked colour (white for good) or scale them all up.
bool pickcolor(int32_t *a, int32_t *r, int32_t *g, int32_t *b)
{
    zu_winbox_selectcolor(a, r, g, b);
    return !(*a == 256 && *r == 256 && *g == 256 && *b == 256);
}

// The entry text is both the label shown and the key the launcher searches by, so each text in the
// table has to be different.
struct ttool {
    const char *entry;
    int (*run)(zu_tscn3d *scene);
};

// Gives the engine call, which is used here without a result, the signature and null test that the
// table's function pointers need.
int optimizeanim(zu_tscn3d *scene)
{
    if (scene != nullptr) zu_scn3d_optimizeanim(scene);
    return 0;
}

// The table order is the order of the list and of zu_baseed_getindexedscn3dtool. A new command
// needs a line here and a matching change of ZU_BASEED_NBSCN3DTOOL.
const ttool tools[] = {
    {"Set name", zu_baseed_scn3dsetname},
    {"Insert camera", zu_baseed_scn3dinsertcamera},
    {"Delete camera", zu_baseed_scn3ddeletecamera},
    {"Record camera", zu_baseed_scn3drecordcamera},
    {"Kill frame", zu_baseed_scn3dkillframe},
    {"Optimize anim", optimizeanim},
    {"Scale", zu_baseed_scn3dscale},
    {"Weld", zu_baseed_scn3dweld},
    {"Optimize", zu_baseed_scn3doptimizeface},
    {"Insert octree", zu_baseed_scn3dinsertoctree},
    {"Delete octree", zu_baseed_scn3ddeleteoctree},
    {"Add ambient", zu_baseed_scn3daddambient},
    {"Mul ambient", zu_baseed_scn3dmulambient},
    {"Add omni", zu_baseed_scn3daddomni},
    {"Smooth light", zu_baseed_scn3dsmoothlight},
    {"Clear light", zu_baseed_scn3dclearlight},
    {"Trianglify", zu_baseed_scn3dtrianglify},
    {"Ngonify", zu_baseed_scn3dngonify},
    {"Generate geom", zu_baseed_scn3dgenerategeom},
    {"Render", zu_baseed_scn3drender},
    {"Print status", zu_baseed_scn3dprintstatus},
    {"Obj3d select current", zu_baseed_scn3dobj3dselectcurrent},
    {"Obj3d select", zu_baseed_scn3dobj3dselect},
    {"Obj3d unselect", zu_baseed_scn3dobj3dunselect},
    {"Obj3d select hierarchy", zu_baseed_scn3dobj3dselecthierarchy},
    {"Obj3d unselect hierarchy", zu_baseed_scn3dobj3dunselecthierarchy},
    {"Obj3d select all", zu_baseed_scn3dobj3dselectall},
    {"Obj3d select none", zu_baseed_scn3dobj3dselectnone},
    {"Obj3d select invert", zu_baseed_scn3dobj3dselectinvert},
    {"Obj3d select visible", zu_baseed_scn3dobj3dselectvisible},
    {"Obj3d select hided", zu_baseed_scn3dobj3dselecthided},
    {"Obj3d link", zu_baseed_scn3dobj3dlink},
    {"Obj3d delete", zu_baseed_scn3dobj3ddelete},
    {"Obj3d set shader", zu_baseed_scn3dobj3dsetshader},
    {"Obj3d hide", zu_baseed_scn3dobj3dhide},
    {"Obj3d unhide", zu_baseed_scn3dobj3dunhide},
    {"Obj3d facemap", zu_baseed_scn3dobj3dfacemap},
    {"Obj3d cubemap", zu_baseed_scn3dobj3dcubemap},
    {"Obj3d spheremap", zu_baseed_scn3dobj3dspheremap},
    {"Obj3d set collision id", zu_baseed_scn3dobj3dsetcollisionid},
    {"Obj3d create box", zu_baseed_scn3dobj3dcreatebox},
    {"Obj3d create sphere", zu_baseed_scn3dobj3dcreatesphere},
    {"Texture property", zu_baseed_scn3dtextureproperty},
    {"Texture insert", zu_baseed_scn3dtextureinsert},
    {"Texture delete", zu_baseed_scn3dtexturedelete},
    {"Texture replace", zu_baseed_scn3dtexturereplace},
};
// The loops and index tests use the constant and not the array size, so a mismatch would read past
// the table or hide its last entries. This stops the build instead.
static_assert(sizeof tools / sizeof tools[0] == ZU_BASEED_NBSCN3DTOOL);

} // namespace

const char *zu_baseed_getindexedscn3dtool(int index)
{
    // An index outside the table gives an empty text and not a null pointer, so callers can print
    // or compare it directly.
    return index >= 0 && index < ZU_BASEED_NBSCN3DTOOL ? tools[index].entry : "";
}

// Answers -1 only when the list is cancelled. A command's own result is dropped, so 0 means that a
// choice was made and not that the command changed anything.
int zu_baseed_launchscn3dtools(zu_tscn3d *scene)
{
    for (int i = 0; i < ZU_BASEED_NBSCN3DTOOL; i++)
        zu_winbox_addselect(i, tools[i].entry, 0);
    int32_t id = -1;
    tstr text = "";
    if (zu_winbox_listselect(&id, text, -1, -1, 0) < 0) return -1;
    // The command is found by the text the list returned and not by the id. A text that matches no
    // entry runs nothing.
    for (const ttool &tool : tools)
        if (zu_str_cmpcase(text, tool.entry) == 0) {
            tool.run(scene);
            break;
        }
    return 0;
}

int zu_baseed_scn3dsetname(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    tstr name = "";
    const char *old = zu_scn3d_getname(scene);
    // The copy is made only when there is a name; otherwise the dialog starts from the empty text.
    if (old != nullptr) zu_str_copy(name, old);
    zu_winbox_stringmodify("Scn3d name", name, -1, -1);
    // Cuts the name to at most 64 characters before the scene gets it; a shorter one ends at its
    // own zero and is unchanged.
    name[64] = 0;
    zu_scn3d_setname(scene, name);
    return 0;
}

int zu_baseed_scn3dinsertcamera(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    tstr name = "";
    zu_winbox_fileselect("Select scene", "scn", name, -1, -1);
    if (name[0] == 0) return 0;
    zu_tscn3d *loaded = zu_scn3d_load(name);
    if (loaded != nullptr) {
        zu_scn3d_check(loaded);
        // The position is the present number of camera keys, so the loaded ones go after those
        // already there.
        zu_scn3d_insertcameraanim(scene, zu_scn3d_getnbcameraanim(scene), loaded);
        zu_scn3d_free(loaded);
    }
    purgeandcheck(scene);
    return 0;
}

int zu_baseed_scn3ddeletecamera(zu_tscn3d *scene)
{
    if (scene != nullptr) zu_scn3d_freecameraanim(scene);
    return 0;
}

int zu_baseed_scn3dkillframe(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    // Frames count from 0, so a scene with 100 frames has 99 as its last. Without frames last is
    // -1, and top is raised to 0 so that the dialog's upper limit does not fall below its lower
    // one.
    int last = zu_scn3d_getnbmaxanim(scene) - 1;
    int top = last < 0 ? 0 : last;
    int first = askvalue("First frame", 0, 0, top);
    int end = askvalue("Last frame", last, 0, top);
    // A block that ends before it starts deletes nothing.
    if (end >= first) zu_scn3d_deleteanim(scene, first, end - first + 1);
    return 0;
}

int zu_baseed_scn3dscale(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    int percent = askvalue("Scale factor", 100, 0, 400);
    // 100 percent means no change and is also what a cancel gives back, so the scene is left
    // alone. 50 becomes a factor of 0.5.
    if (percent != 100) zu_scn3d_scale(scene, (float)percent / 100.0f);
    return 0;
}

int zu_baseed_scn3dweld(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    zu_scn3d_weld(scene);
    // Welding changes which vertices the faces share, so the normals are computed again before the
    // final check.
    zu_scn3d_rebuildnormal(scene);
    purgeandcheck(scene);
    return 0;
}

int zu_baseed_scn3doptimizeface(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    // A cancelled dialog still runs the reduction, with the starting value of 1000.
    zu_scn3d_optimizeface(scene, askvalue("Number of faces", 1000, 1, INT_MAX));
    return 0;
}

int zu_baseed_scn3dinsertoctree(zu_tscn3d *scene)
{
    if (scene != nullptr) zu_scn3d_insertoctree(scene);
    return 0;
}

int zu_baseed_scn3ddeleteoctree(zu_tscn3d *scene)
{
    if (scene != nullptr) zu_scn3d_deleteoctree(scene);
    return 0;
}

int zu_baseed_scn3daddambient(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    int32_t a = 256, r = 256, g = 256, b = 256;
    if (!pickcolor(&a, &r, &g, &b)) return 0;
    // Only red, green and blue are passed on; the alpha from the picker serves just to tell a
    // cancel.
    zu_scn3d_addambient(scene, r, g, b);
    purgeandcheck(scene);
    return 0;
}

int zu_baseed_scn3dmulambient(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    int32_t a = 256, r = 256, g = 256, b = 256;
    if (!pickcolor(&a, &r, &g, &b)) return 0;
    // Turns the picker's range into factors: 255 gives 1.0 and leaves a channel as it is, while 51
    // gives 0.2.
    zu_scn3d_mulambient(scene, (float)r / 255.0f, (float)g / 255.0f, (float)b / 255.0f);
    purgeandcheck(scene);
    return 0;
}

int zu_baseed_scn3daddomni(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    int range = askvalue("Light range", 4096, 1, 655350);
    int32_t a = 255, r = 255, g = 255, b = 255;
    // Unlike the ambient dialogs this one starts from white, which is a valid light colour. A
    // cancel cannot be told from a choice, so the light is added as white.
    zu_winbox_selectcolor(&a, &r, &g, &b);
    // The camera, rotation and morph counts go back to 0 first, so the light is baked into the
    // pose at the start of the animation and not into whichever frame was last shown.
    zu_scn3d_setcameracount(scene, 0);
    zu_scn3d_setquaterncount(scene, 0);
    zu_scn3d_setmorphcount(scene, 0);
    // The light stands where the camera is; the scene is then put in world
    // space by a camera at the origin.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // Has to be read before the next call overwrites the camera with the origin, or the light's
    // position would be lost.
    zu_scn3d_getcamera(scene, &x, &y, &z);
    zu_scn3d_setcamera(scene, 0.0f, 0.0f, 0.0f, 0, 0, 0);
    zu_scn3d_transform3d(scene);
    // A missing option reads -1: the shadow-tested light.
    zu_tfield *options = zu_sys_getfield();
    // Only an explicit 0 selects the plain light. The ray-traced one is also followed by a
    // smoothing pass, which the plain one does not get.
    int raytracing = zu_field_getnamedkeyvalue(options, "importer_lightraytracing") != nullptr
                         ? zu_field_getnamedkeyint(options, "importer_lightraytracing", -1)
                         : -1;
    if (raytracing != 0) {
        zu_scn3d_addomniraytrace(scene, r, g, b, x, y, z, (float)range);
        zu_scn3d_smoothlight(scene);
    } else {
        zu_scn3d_addomni(scene, r, g, b, x, y, z, (float)range);
    }
    purgeandcheck(scene);
    return 0;
}

int zu_baseed_scn3dsmoothlight(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    zu_scn3d_smoothlight(scene);
    purgeandcheck(scene);
    return 0;
}

int zu_baseed_scn3dclearlight(zu_tscn3d *scene)
{
    if (scene != nullptr) zu_scn3d_clearlight(scene);
    return 0;
}

int zu_baseed_scn3dtrianglify(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    zu_scn3d_trianglify(scene);
    // The faces have been split anew, so the normals are rebuilt before the purge and check, as
    // after a weld.
    zu_scn3d_rebuildnormal(scene);
    purgeandcheck(scene);
    return 0;
}

int zu_baseed_scn3dngonify(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    zu_scn3d_ngonify(scene, 2);
    zu_scn3d_rebuildnormal(scene);
    purgeandcheck(scene);
    return 0;
}

int zu_baseed_scn3dgenerategeom(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    static const char *const kinds[] = {"None", "Triangle list", "Triangle fan", "Triangle strip",
                                        "Triangle fan and strip"};
    for (int i = 0; i < 5; i++)
        zu_winbox_addselect(i, kinds[i], 0);
    int32_t kind = -1;
    // The id doubles as the geometry kind, so it is held to the five entries, 0 to 4, before it is
    // passed on. On a cancel the old geometry is kept, because nothing has been freed yet.
    if (zu_winbox_select("Select geom", &kind, nullptr, -1, -1, 0) < 0 || kind < 0 || kind > 4) return 0;
    zu_tgeom *old = zu_scn3d_getgeom(scene);
    // Detached before it is freed, so that the scene never points to freed geometry. The check and
    // the build of the new one then run on a scene without any.
    zu_scn3d_setgeom(scene, nullptr);
    if (old != nullptr) zu_geom_free(old);
    zu_scn3d_checkgeom(scene);
    zu_scn3d_setgeom(scene, zu_geom_new(scene, kind));
    return 0;
}

int zu_baseed_scn3dprintstatus(zu_tscn3d *scene)
{
    if (scene == nullptr) return 0;
    zu_scn3d_printstatus(scene);
    // The console is opened after the status has been written, so that the user can read it.
    zu_winbox_consol(-1, -1);
    return 0;
}
