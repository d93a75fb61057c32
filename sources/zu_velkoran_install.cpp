// Velkoran Zu kernel: bringing the engine up and down, the options store and
// the 3D pipeline as the options describe it.
#include "zu_velkoran.h"

#include "zu_baseed.h"
#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_filevirtual.h"
#include "zu_font.h"
#include "zu_groundgenerator.h"
#include "zu_mouse.h"
#include "zu_profile.h"
#include "zu_render.h"
#include "zu_screen.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_winbox.h"

#include <cstdio>

namespace {

// Brings the engine up and down and applies the user's options to its modules. zu_velkoran_install
// starts the base modules, completes the options store, sets the screen mode from it, starts the
// remaining modules and then lets an optional start-up script decide how to go on. The store held
// by zu_sys is the shared state: zu_velkoran_updateoption fills it from the table and passes
// values on to modules, and zu_velkoran_installeng3d turns its render keys into pipeline flags.
// zu_velkoran_uninstall removes the plug-ins and the store before it takes the modules down.
void (*installtrace)(const char *step) = nullptr;

// Calls a module operation, telling the observer first.
#define ZU_VELKORAN_STEP(operation)                                                                                    \
    do {                                                                                                               \
        if (installtrace != nullptr) installtrace(#operation);                                                         \
        operation();                                                                                                   \
    } while (0)

// The carried pack is registered as a memory file under this name, and mounting, unmounting and
// removal find it by the same name.
const char *const filebuffername = "velkoran_filebuffer.dsk";
const char *const desktoppackname = "velkoranzu.dsk";
const char *const splashname = "splashscreen.vkp";

// The kernel's own build stamp, shown in the banner.
const char *const builddate = "Mar 16 2010";
const char *const buildtime = "00:10:22";

// One key of the store: its name, the value it gets when the store lacks it, and the text
// describing which values it accepts.
struct toptionentry {
    const char *name;
    const char *value;
    const char *control;
};

// Row order is the order of the keys in the store, and the dashed rows are real keys that serve as
// separators, so their names must differ too. ZU_VELKORAN_NBOPTION must equal the number of rows:
// a larger count would leave rows with null names at the end.
const toptionentry optiontable[ZU_VELKORAN_NBOPTION] = {
    {"velkoran_startupscreen", "0,0,32,\"\"", "string"},
    {"velkoran_debug", "1", "list(0,1,2)"},
    {"velkoran_profiler", "1", "bool"},
    {"velkoran_logfile", "0", "bool"},
    {"velkoran_viewmode", "0", "list(0,1,2)"},
    {"velkoran_pack", "5", "int1limit(0,5)"},
    {"velkoran_dithering", "1", "bool"},
    {"velkoran_quantization", "10", "int1limit(0,64)"},
    {"---------- 0 ----------", "", ""},
    {"render_hardwarerender", "1", "bool"},
    {"render_hardwarestaticgeom", "1", "bool"},
    {"render_hardwaredynamicgeom", "1", "bool"},
    {"render_mode", "zbuffer", "list(zbuffer,wireframe)"},
    {"render_texturemipmap", "1", "bool"},
    {"render_texturelimit", "2048", "list(0,64,128,256,512,1024,2048)"},
    {"render_multichannel", "1", "bool"},
    {"render_farclipping", "32767", "int1limit(17,8388352)"},
    {"render_fov", "2048", "int1limit(256,3000)"},
    {"render_facebuffer", "4096", "int1limit(100,10000000)"},
    {"render_backgroundcolor", "255,0,0,0", "color"},
    {"render_shadow", "1", "bool"},
    {"render_highquality", "0", "bool"},
    {"---------- 1 ----------", "", ""},
    {"baseeditor_fastrendering", "1", "bool"},
    {"baseeditor_edgedface", "1", "bool"},
    {"baseeditor_displaygrid", "1", "bool"},
    {"baseeditor_displaycollision", "1", "bool"},
    {"baseeditor_displaypath", "1", "bool"},
    {"baseeditor_displaypathfind", "1", "bool"},
    {"baseeditor_displayeventbox", "1", "bool"},
    {"baseeditor_displaylight", "1", "bool"},
    {"baseeditor_animateactor", "0", "bool"},
    {"---------- 2 ----------", "", ""},
    {"importer_optimizationlevel", "2", "int1limit,0,2"},
    {"importer_welding", "1", "bool"},
    {"importer_weldingsize", "32", "int1limit,1,16777216"},
    {"importer_skindepth", "0", "int1"},
    {"importer_ngonify", "2", "int1limit(0,2)"},
    {"importer_octree", "1", "bool"},
    {"importer_center", "xyz", "list(no,xyz,y,pivot)"},
    {"importer_scale", "256", "int1limit(1,99999)"},
    {"importer_texturecompression", "rgb", "list(rgb,paletted,zutc,dct,vq)"},
    {"importer_lightraytracing", "1", "bool"},
    {"importer_lightradiosity", "0", "bool"},
    {"importer_fastradiosity", "1", "bool"},
    {"importer_radiosityiteration", "1", "int1limit(1,99)"},
    {"importer_radiosityradius", "4", "int1limit(1,99999)"},
    {"importer_radiosityattenuation", "32", "int1limit(1,256)"},
    {"importer_cameraspeed", "256", "int1limit(0,65536)"},
    {"importer_quaternionspeed", "256", "int1limit(0,65536)"},
    {"importer_morphspeed", "256", "int1limit(0,65536)"},
    {"importer_ambientlight", "255,0,0,0", "color"},
    {"importer_releaselight", "1", "bool"},
    {"importer_smoothlight", "1", "bool"},
    {"importer_forcenormal", "0", "bool"},
    {"importer_releasefirstframe", "0", "bool"},
    {"---------- 3 ----------", "", ""},
};

// Component picks one item of a comma-separated value, counted from 0: item 2 of the default
// start-up screen is 32. The default of -1 asks for the value as a whole.
int option(const char *name, int component = -1) { return zu_field_getnamedkeyint(zu_sys_getfield(), name, component); }

// A missing key matches nothing, so an absent option is not the same as one set to "0".
bool optionis(const char *name, const char *value)
{
    const char *v = zu_field_getnamedkeyvalue(zu_sys_getfield(), name);
    return v != nullptr && zu_str_cmp(v, value) == 0;
}

void unmount(const char *name) { zu_filevirtual_delete(zu_filevirtual_getnamedfilevirtual(name)); }

// Runs a label of a class and gives its integer result.
int32_t runlabel(zu_twex *wexclass, const char *label)
{
    zu_wex_execute(wexclass, zu_wex_getlabeladress(wexclass, label), 0, 0.0f, nullptr);
    return zu_wex_getvariabledresult();
}

// The first of the names that loads as a script class.
// The progress bar's label, run with its text as the argument.
void runprogresslabel(zu_twex *wexclass, int label, const char *text)
{
    // The text has to be on the script's stack before the label starts, since the label takes it
    // as its argument.
    zu_wex_pushvoid(const_cast<char *>(text));
    zu_wex_execute(wexclass, label, 0, 0.0f, nullptr);
}

// Tries the names in order and stops at the first that loads, so their order is their priority.
// Gives null when none loads.
zu_twex *loadfirst(const char *const *names, int n)
{
    for (int i = 0; i < n; i++) {
        zu_twex *wexclass = zu_wextools_loadwex(names[i]);
        if (wexclass != nullptr) return wexclass;
    }
    return nullptr;
}

// An embedded game gets no start-up script, a direct start accepts only init.wxc, and a normal
// start tries four names in turn.
zu_twex *loadstartup(int mode)
{
    static const char *const direct[] = {"init.wxc"};
    static const char *const normal[] = {"init.wxz", "init.wxc", "init.wxx", "init.wex"};
    if (mode == ZU_VELKORAN_EMBEDDEDGAME) return nullptr;
    if (mode == ZU_VELKORAN_DIRECTSTART) return loadfirst(direct, 1);
    return loadfirst(normal, 4);
}

void setscreenmode()
{
    const char *key = "velkoran_startupscreen";
    int width = option(key, 0), height = option(key, 1), bits = option(key, 2);
    tstr name = "";
    const char *value = zu_field_getnamedkeyvalue(zu_sys_getfield(), key);
    // Item 3 is the name handed to the mode switch. When reading it fails, the buffer is emptied
    // so that no leftover text is passed on.
    if (value != nullptr && value[0] != 0 && zu_wex_getfield(name, value, 3) < 0) name[0] = 0;
    // Both sizes must be set for the option to count. The default "0,0,32" therefore ends in the
    // 800 by 600, 16 bit mode below, and its 32 is not used.
    if (width != 0 && height != 0)
        zu_screen_setmode(width, height, bits, -1, name);
    else
        zu_screen_setmode(800, 600, 16, -1, "");
}

void banner()
{
    const char *machine = zu_driver_getmachinename();
    tstr line;
    zu_winbox_printcolorconsol("Velkoran Zu 3d game engine", 15);
    zu_winbox_printcolorconsol(ZU_VELKORAN_COPYRIGHT, 15);
    snprintf(line, sizeof line, "%.200s - %.200s - %s - %s", ptr_tvelkoran.name, machine == nullptr ? "" : machine,
             builddate, buildtime);
    zu_winbox_printconsol(line);
    zu_winbox_printconsol("");
}

// Half the frame time, at least 1: a frame time below 2 ms would otherwise
// never move the splash's counters.
int splashstep()
{
    // Counters advance by half the elapsed milliseconds, which makes the splash last about as long
    // on fast and slow machines. At 40 ms a frame the step is 20, so the fade takes 13 frames, or
    // 520 ms, and the hold 26 frames, or 1040 ms.
    int step = zu_sys_gettimer() / 2;
    return step < 1 ? 1 : step;
}

void splashflush()
{
    if (installtrace != nullptr) installtrace("zu_screen_flush");
    zu_screen_flush();
}

// White text with a dark outline.
void outlinedtext(const char *text, int x, int y)
{
    // The four dark copies are shifted by one pixel each way and the white one is drawn last,
    // because a later dark copy would cover its strokes.
    zu_winbox_printfont(text, x - 1, y, 1, 0);
    zu_winbox_printfont(text, x + 1, y, 1, 0);
    zu_winbox_printfont(text, x, y - 1, 1, 0);
    zu_winbox_printfont(text, x, y + 1, 1, 0);
    zu_winbox_printfont(text, x, y, 1, 0xFFFF);
}

} // namespace

void zu_velkoran_settrace(void (*trace)(const char *step)) { installtrace = trace; }

void zu_velkoran_splashscreen(zu_tbitmap *picture)
{
    if (picture == nullptr) return;
    // Resizes the caller's own picture, so it keeps the screen's size after the splash.
    zu_bitmap_changesize(picture, zu_screen_getsizex(), zu_screen_getsizey());
    for (int alpha = 0; alpha <= 255; alpha += splashstep()) {
        zu_screen_clear();
        zu_screen_drawbitmap(0, 0, picture, 10, alpha, 255, 255, 255);
        splashflush();
    }
    // The fade can stop short of full strength, at 240 with a step of 20, so the picture is drawn
    // once more at 255 before the text goes over it.
    zu_screen_drawbitmap(0, 0, picture, 0, 255, 255, 255, 255);
    outlinedtext(ptr_tvelkoran.name, 4, 4);
    outlinedtext(ZU_VELKORAN_WEBADDRESS, 4, 20);
    for (int hold = 0; hold <= 511; hold += splashstep())
        splashflush();
}

// The mode variable changes meaning on the way: it holds the caller's mode at first, then the
// result of the script's startup label, then that of its main label. Each later test reads the
// latest of these.
int zu_velkoran_install(int mode)
{
    zu_str_copy(ptr_tvelkoran.name, ZU_VELKORAN_NAME);
    // Taken before anything else can change the current directory, because the desktop goes back
    // to this folder to save the options.
    zu_file_getcurrentdirectory(ptr_tvelkoran.startupdirectory);

    ZU_VELKORAN_STEP(zu_sys_install);
    ZU_VELKORAN_STEP(zu_filevirtual_install);
    ZU_VELKORAN_STEP(zu_mouse_install);
    ZU_VELKORAN_STEP(zu_profile_install);
    zu_file_setcachesize(8192);

    if (mode == ZU_VELKORAN_EMBEDDEDGAME) {
        // An empty store put in place here keeps zu_velkoran_updateoption from loading
        // velkoran.fld, so an embedded game without a store of its own runs on the table's
        // defaults.
        if (zu_sys_getfield() == nullptr) zu_sys_setfield(zu_field_new());
        // A game shows no console window: its errors must not wait in one.
        zu_winbox_setconsolwindow(0);
    } else if (zu_file_getsize(desktoppackname) != 0) {
        zu_filevirtual_insert(desktoppackname, 0);
    }
    // Must come before setscreenmode, which reads its key from the completed store.
    zu_velkoran_updateoption();
    setscreenmode();

    zu_tbitmap *splash = nullptr;
    if (!zu_driver_isconsolemode() && mode != ZU_VELKORAN_EMBEDDEDGAME) splash = zu_bitmap_load(splashname);

    // The toolkit reads its skin and fonts from this pack while it installs.
    zu_filememory_directinstall(filebuffername, zu_velkoran_getfilebufferpointer(), zu_velkoran_getfilebuffersize());
    // The memory file has to be registered before it can be mounted by name. Both steps are undone
    // in the opposite order once the splash is over.
    zu_filevirtual_insert(filebuffername, 0);

    ZU_VELKORAN_STEP(zu_wex_install);
    // Set only after zu_wex_install, since the runner executes script labels.
    zu_sys_setlabelrunner(runprogresslabel);
    ZU_VELKORAN_STEP(zu_bitmap_install);
    ZU_VELKORAN_STEP(zu_font_install);
    ZU_VELKORAN_STEP(zu_winbox_install);
    ZU_VELKORAN_STEP(zu_wextools_install);
    ZU_VELKORAN_STEP(zu_render_install);
    ZU_VELKORAN_STEP(zu_baseed_install);
    ZU_VELKORAN_STEP(zu_groundgenerator_install);

    zu_twex *startup = nullptr;
    if (!zu_driver_isconsolemode()) {
        startup = loadstartup(mode);
        // The script can override the caller's mode: a startup label that returns
        // ZU_VELKORAN_EMBEDDEDGAME on a normal start suppresses the splash screen.
        if (startup != nullptr) mode = runlabel(startup, "startup");
        banner();
        if (mode != ZU_VELKORAN_EMBEDDEDGAME && mode != ZU_VELKORAN_DIRECTSTART) {
            // Second attempt, made when the early load gave nothing; by now the bitmap module is
            // installed and the startup label has run.
            if (splash == nullptr) splash = zu_bitmap_load(splashname);
            zu_velkoran_splashscreen(splash);
        }
    }
    // Released here whether or not it was shown, as the splash screen leaves the picture with its
    // caller.
    zu_bitmap_free(splash);

    // The mount goes first, then the memory file it was made from.
    unmount(filebuffername);
    zu_filememory_uninstall(filebuffername);
    // Console mode ends here with the engine up, having run no start-up script and loaded no
    // plug-in.
    if (zu_driver_isconsolemode() == 1) return 1;

    if (startup != nullptr) {
        mode = runlabel(startup, "main");
        // The label's result is already in mode, so the class can go before the result is tested,
        // on both paths.
        zu_wex_free(startup);
        if (mode == 0) {
            unmount(desktoppackname);
            return 0;
        }
    }
    // After a start-up script this tests what its main label returned, not the caller's mode.
    // Returning here skips the unmount below, so a desktop pack mounted earlier stays readable for
    // the game, and no plug-in is loaded.
    if (mode == ZU_VELKORAN_EMBEDDEDGAME) return 1;

    unmount(desktoppackname);
    static const char *const plugins[] = {"plugin.wex", "plugin.wxx", "plugin.wxz"};
    // Null when none of the names loads, which the registry ignores; a class without the required
    // labels is freed there.
    zu_velkoran_insertplugin(loadfirst(plugins, 3));
    return 1;
}

void zu_velkoran_uninstall(void)
{
    // Goes from last to first because each deletion moves the later entries down. It also has to
    // precede the module uninstalls, since every deletion runs the plug-in's uninstall label and
    // needs the script engine.
    for (int i = zu_velkoran_getnbplugin() - 1; i >= 0; i--)
        zu_velkoran_deleteplugin(i);
    zu_field_free(zu_sys_getfield());
    // Clears the pointer to the freed store. A later zu_velkoran_updateoption then sees null and
    // loads the options again.
    zu_sys_setfield(nullptr);
    zu_winbox_setconsolwindow(1);

    ZU_VELKORAN_STEP(zu_groundgenerator_uninstall);
    ZU_VELKORAN_STEP(zu_baseed_uninstall);
    ZU_VELKORAN_STEP(zu_render_uninstall);
    ZU_VELKORAN_STEP(zu_profile_uninstall);
    ZU_VELKORAN_STEP(zu_wextools_uninstall);
    ZU_VELKORAN_STEP(zu_winbox_uninstall);
    ZU_VELKORAN_STEP(zu_font_uninstall);
    ZU_VELKORAN_STEP(zu_mouse_uninstall);
    ZU_VELKORAN_STEP(zu_wex_uninstall);
    ZU_VELKORAN_STEP(zu_filevirtual_uninstall);
    ZU_VELKORAN_STEP(zu_sys_uninstall);
}

// Options store -------------------------------------------------------------

void zu_velkoran_updateoption(void)
{
    // A store already in place is kept, so this can run again after each edit. Only without one is
    // velkoran.fld read, and an empty store stands in when that fails.
    zu_tfield *store = zu_sys_getfield();
    if (store == nullptr) {
        store = zu_field_load("velkoran.fld");
        if (store == nullptr) store = zu_field_new();
        zu_sys_setfield(store);
    }
    for (int i = 0; i < ZU_VELKORAN_NBOPTION; i++) {
        const toptionentry &e = optiontable[i];
        // Only missing keys get their default. A stored velkoran_debug of 2 stays 2, while a store
        // from before a key was added gains that key.
        if (zu_field_getnamedkeyvalue(store, e.name) == nullptr) zu_field_insertkey(store, e.name, e.value, e.control);
        // Working upwards puts the table's keys at positions 0 to 56 in order, and the user's own
        // keys end up behind them.
        zu_field_movenamedkeytopos(store, e.name, i);
    }

    int debug = option("velkoran_debug");
    // A value outside 0 to 2 is ignored and the current debug mode stays.
    if (debug >= 0 && debug <= 2) zu_sys_setdebugmode(debug);
    // Both directions are applied, so switching an option off in the editor takes effect without a
    // restart.
    if (option("velkoran_profiler") != 0)
        zu_profile_enable();
    else
        zu_profile_disable();
    if (option("velkoran_logfile") != 0)
        zu_sys_enablelog();
    else
        zu_sys_disablelog();
    zu_bitmap_setquantization(option("velkoran_quantization"));
    // The option counts in 256ths: the default 32 becomes 0.125, and 256 becomes 1.0.
    zu_eng3d_setweldingsize((float)option("importer_weldingsize") / 256.0f);

    // A key without a name goes last, after the user's own keys.
    zu_field_movenamedkeytopos(store, "", ZU_VELKORAN_NBOPTION);
}

void zu_velkoran_option(void)
{
    // One editor on the store at a time: a second one, opened from the
    // first one's header menu, could load over the store the first still
    // edits.
    if (zu_winbox_fieldisopen(zu_sys_getfield())) {
        zu_winbox_printconsol("zu_velkoran_option(): the options are already being edited");
        return;
    }
    zu_tfield *field = zu_winbox_field(zu_sys_getfield(), "Velkoran options", nullptr, -1, -1);
    // A dialog that gives nothing back leaves the store as it was: dropping
    // it would lose the user's options and reload them from disk.
    if (field != nullptr) zu_sys_setfield(field);
    // Runs even when the dialog gave nothing back. If another store was loaded in the editor, this
    // adds the keys it lacks and passes its values to the modules.
    zu_velkoran_updateoption();
}

// 3D pipeline ---------------------------------------------------------------

void zu_velkoran_installeng3d(int flags)
{
    // The options are merged into the caller's flags. Wireframe is recognised in upper or lower
    // case, and a missing or different mode adds nothing.
    const char *mode = zu_field_getnamedkeyvalue(zu_sys_getfield(), "render_mode");
    if (mode != nullptr && zu_str_cmpcase(mode, "wireframe") == 0) flags |= ZU_ENG3D_WIREFRAME;
    // Only an exact "0" selects the single channel, so a missing key keeps multichannel on.
    // Mipmaps follow the same rule below.
    if (optionis("render_multichannel", "0")) flags |= ZU_ENG3D_SINGLECHANNEL;
    const char *quality = zu_field_getnamedkeyvalue(zu_sys_getfield(), "render_highquality");
    // The opposite test: whatever is present and not "0" turns high quality on, while a missing
    // key leaves it off.
    if (quality != nullptr && zu_str_cmp(quality, "0") != 0) flags |= ZU_ENG3D_HIGHQUALITY;
    if (optionis("render_texturemipmap", "0")) flags |= ZU_ENG3D_NOMIPMAP;
    // The option can only withdraw hardware rendering that the caller asked for; it does not
    // switch it on by itself. The two geometry flags below are set regardless of it.
    if ((flags & ZU_ENG3D_HARDWARE) && option("render_hardwarerender") == 0) flags &= ~ZU_ENG3D_HARDWARE;
    if (option("render_hardwarestaticgeom") != 0) flags |= ZU_ENG3D_HARDWARESTATICGEOM;
    if (option("render_hardwaredynamicgeom") != 0) flags |= ZU_ENG3D_HARDWAREDYNAMICGEOM;

    zu_eng3d_install(flags, option("render_facebuffer"));
    // The bounds are inclusive, hence the minus one: a screen of 800 by 600 gives 0 to 799 and 0
    // to 599.
    zu_eng3d_setclipping(0, zu_screen_getsizex() - 1, 0, zu_screen_getsizey() - 1, option("render_farclipping"));
    zu_eng3d_setfov(option("render_fov"));
    // The option holds alpha, red, green, blue; the background has no alpha.
    zu_eng3d_setbackgroundcolor(option("render_backgroundcolor", 1), option("render_backgroundcolor", 2),
                                option("render_backgroundcolor", 3));
}

void zu_velkoran_uninstalleng3d(void) { zu_eng3d_uninstall(); }
