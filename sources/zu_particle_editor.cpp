// Velkoran Zu particles: the particle editor, a modal toolkit window that
// edits one emitter while it fires at the pointer into a flat preview on
// the rest of the screen.
#include "zu_particle.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_file.h"
#include "zu_kesta.h"
#include "zu_keyboard.h"
#include "zu_mouse.h"
#include "zu_screen.h"
#include "zu_str.h"
#include "zu_winbox.h"

#include <cmath>
#include <cstring>

namespace {

// The width of the window's column: the preview is the rest of the screen.
constexpr int PANEL = 262;
// Pixels from the top of the screen to the window's upper edge. The preview's vertical centre is
// also worked out from the space below it.
constexpr int MENUHEIGHT = 19;
// The one column is 475 units (952 pixels) tall. On a screen that cannot
// show it below the menu bar, the "Transmitter" group (from unit 353 down)
// stands beside the others, 128 units to the right and 353 up, and the
// column is 353 units tall: every control shows whole on a 768-pixel screen.
constexpr int COLUMNHEIGHT = 475, SPLIT = 353, BESIDE = 128;

// Every control edits one int (or text) of this record; the emitter is
// written from it at the start of every pass.
struct teditor {
    // Replaced during a session: New and Load free this record and put another here, so no pointer
    // into it may be kept from one pass to the next.
    zu_tparticleemitter *emitter = nullptr;
    zu_twinboxmenu *menu = nullptr;
    zu_twinboxmenu *rendermenu = nullptr;
    zu_twbwindow *w = nullptr;
    // Owned by the editor and lent to the emitter as its bitmap. Whoever frees it must give the
    // emitter a new one, or null, before the next launch.
    zu_tbitmap *preview = nullptr;
    zu_tbitmap *background = nullptr;
    // A, R, G, B. Only the last three reach the drawing, and all three at zero means a black
    // preview.
    int32_t backcolor[4] = {255, 0, 0, 0};
    tstr filename = "";
    tstr answer = "";
    // The order is that of flagword() and of the check box captions in build(): all three change
    // together.
    int32_t flag[11] = {}; // collision .. lock angle z, then lock to camera
    int32_t cameraheight = 0, maxspeed = 0, mapx = 0, mapy = 0, sizemap = 0, size = 0;
    int32_t boxsize[3] = {}, gravityground = 0, distancemax = 0;
    int32_t lifecount = 0, period = 0, life = 0, pause = 0, nbparticle = 0;
    int32_t startalphatime = 0, startcolortime = 0;
    // Four ints each because a colour control takes A, R, G, B. The emitter has no alpha for the
    // global colour, so its first int is held at 255.
    int32_t globalcolor[4] = {}, startcolor[4] = {}, endcolor[4] = {};
    int32_t vector[3] = {}, rotation[3] = {};
    int32_t startscale = 0, endscale = 0, gravityspeed = 0, gravityfactor = 0;
    tstr model = "", material = "", rendername = "";
    bool beside = false; // the "Transmitter" group in a second column
    int panel = PANEL;   // the window's width in pixels, left of the preview
};

// The innermost running editor, null when none runs. It points at a local of zu_particle_editor(),
// which puts the outer value back before it returns.
teditor *current = nullptr;

// The whole part of value × factor. A stored value out of int range (or
// not a number) comes from a damaged file: it is held at the range's end.
int32_t tocontrol(float value, float factor)
{
    // In float, as stored: -0.0001 × 640000 is -64, not -63.99.
    float v = value * factor;
    // Not a number and both infinities give 0, including a product that overflows float. Only
    // finite values reach the two range ends below.
    if (!std::isfinite(v)) return 0;
    // As a float this constant is 2147483648, so whatever passes the test is at most 2147483520
    // and the cast below is defined.
    if (v >= 2147483647.0f) return 2147483647;
    if (v <= -2147483648.0f) return (int32_t)-2147483647 - 1;
    // The cast cuts toward zero: 1.9 gives 1 and -1.9 gives -1.
    return (int32_t)v;
}

// The emitter's word for check box i, as a pointer so that the same table serves reading and
// writing. i must be 0 to 10: it is not checked.
int32_t *flagword(zu_tparticleemitter *e, int i)
{
    int32_t *words[11] = {&e->collision,   &e->gravity,      &e->randomdirection, &e->randomang,
                          &e->randomscale, &e->randomvector, &e->randomrotation,  &e->lockang[0],
                          &e->lockang[1],  &e->lockang[2],   &e->locktocamera};
    return words[i];
}

// Refreshes the text of the drop list from the emitter. A mode outside the name table shows as an
// empty text and stays in the emitter as it is.
void showrender(teditor &ed)
{
    int r = ed.emitter->render;
    zu_str_copy(ed.rendername, r >= 0 && r < ZU_RENDER_NBMODE ? zu_render_modename[r] : "");
}

// Emitter to controls.
void reademitter(teditor &ed)
{
    // Must run whenever ed.emitter is replaced: the next pass starts with writeemitter(), which
    // would otherwise put the old emitter's values into the new one.
    zu_tparticleemitter *e = ed.emitter;
    for (int i = 0; i < 11; i++)
        ed.flag[i] = *flagword(e, i);
    ed.cameraheight = tocontrol(e->cameraheight, 1);
    ed.maxspeed = tocontrol(e->maxspeed, 1);
    ed.mapx = tocontrol(e->mapx, 1);
    ed.mapy = tocontrol(e->mapy, 1);
    ed.sizemap = tocontrol(e->sizemap, 1);
    ed.size = tocontrol(e->size, 1);
    for (int k = 0; k < 3; k++) {
        ed.boxsize[k] = tocontrol(e->boxsize[k], 1);
        // Speeds per ms are small fractions, so the controls hold them scaled. A vector of 0.01
        // gives 40.96, shown as 40, and is written back as 0.009765625. The slider's end of 256
        // stands for 0.0625.
        ed.vector[k] = tocontrol(e->vector[k], 4096);
        // In steps of 1/32: the slider's end of 256 stands for 8.
        ed.rotation[k] = tocontrol(e->rotation[k], 32);
    }
    ed.gravityground = tocontrol(e->gravityground, 1);
    ed.distancemax = tocontrol(e->distancemax, 1);
    ed.lifecount = e->lifecount;
    ed.period = e->period;
    ed.life = e->life;
    ed.pause = e->pause;
    ed.nbparticle = e->nbparticle;
    ed.startalphatime = e->startalphatime;
    ed.startcolortime = e->startcolortime;
    ed.globalcolor[0] = 255;
    for (int k = 0; k < 3; k++)
        ed.globalcolor[k + 1] = e->globalcolor[k];
    for (int k = 0; k < 4; k++) {
        ed.startcolor[k] = e->startcolor[k];
        ed.endcolor[k] = e->endcolor[k];
    }
    // A scale of 1.0 shows as 256, the top of the slider.
    ed.startscale = tocontrol(e->startscale, 256);
    ed.endscale = tocontrol(e->endscale, 256);
    // The slider's 256 stands for a speed of 0.4 here, and for a factor of 0.0004 in the next
    // line.
    ed.gravityspeed = tocontrol(e->gravityspeed, 640);
    ed.gravityfactor = tocontrol(e->gravityfactor, 640000);
    zu_str_copy(ed.model, e->modelname);
    zu_str_copy(ed.material, e->materialname);
    showrender(ed);
}

// Controls to emitter: what the whole control values drop is dropped
// from the emitter too.
void writeemitter(teditor &ed)
{
    // The render mode is not written here: the controls hold only its name, and chooserender()
    // stores the number straight in the emitter.
    zu_tparticleemitter *e = ed.emitter;
    ed.globalcolor[0] = 255;
    for (int i = 0; i < 11; i++)
        *flagword(e, i) = ed.flag[i];
    e->cameraheight = (float)ed.cameraheight;
    e->maxspeed = (float)ed.maxspeed;
    e->mapx = (float)ed.mapx;
    e->mapy = (float)ed.mapy;
    e->sizemap = (float)ed.sizemap;
    e->size = (float)ed.size;
    for (int k = 0; k < 3; k++) {
        e->boxsize[k] = (float)ed.boxsize[k];
        // Dividing by a power of two is exact for values of this size, so reading the emitter
        // again gives the same control value. The same holds for the rotation and the scales.
        e->vector[k] = (float)ed.vector[k] / 4096.0f;
        e->rotation[k] = (float)ed.rotation[k] / 32.0f;
    }
    e->gravityground = (float)ed.gravityground;
    e->distancemax = (float)ed.distancemax;
    e->lifecount = ed.lifecount;
    e->period = ed.period;
    e->life = ed.life;
    e->pause = ed.pause;
    e->nbparticle = ed.nbparticle;
    e->startalphatime = ed.startalphatime;
    e->startcolortime = ed.startcolortime;
    for (int k = 0; k < 3; k++)
        e->globalcolor[k] = ed.globalcolor[k + 1];
    for (int k = 0; k < 4; k++) {
        e->startcolor[k] = ed.startcolor[k];
        e->endcolor[k] = ed.endcolor[k];
    }
    e->startscale = (float)ed.startscale / 256.0f;
    e->endscale = (float)ed.endscale / 256.0f;
    e->gravityspeed = (float)ed.gravityspeed / 640.0f;
    e->gravityfactor = (float)ed.gravityfactor / 640000.0f;
    zu_str_copy(e->modelname, ed.model);
    zu_str_copy(e->materialname, ed.material);
}

// The default preview picture, made the emitter's bitmap.
void defaultpicture(teditor &ed)
{
    // Live particles may still carry this picture, so the pool must be empty before the next
    // display: callers delete the particles either before or just after this call.
    zu_bitmap_free(ed.preview);
    ed.preview = zu_bitmap_create("Particle", 256, 256, 12);
    if (ed.preview != nullptr)
        zu_bitmap_drawbox(ed.preview, 0, 0, 256, 256, 64, 128, 255, 128, zu_bitmap_drawflat, 255, 255, 255, 255);
    // Also done when no picture could be made: the emitter then gets null rather than the picture
    // freed above.
    zu_particle_emittersetbitmap(ed.emitter, ed.preview);
}

// A new emitter in place of the current one, from the default picture on.
void restart(teditor &ed)
{
    // First, because live particles hold the handle of the picture that defaultpicture() frees.
    zu_particle_deleteall();
    zu_particle_emitterfree(ed.emitter);
    ed.emitter = zu_particle_emitternew();
    defaultpicture(ed);
    reademitter(ed);
}

// Makes the two menus, then the window with its controls. The controls keep pointers to fields of
// ed, so ed must stay at one address until the window is killed. On failure ed.w is null and the
// menus are left for the caller to free.
void build(teditor &ed)
{
    static const char *const file[] = {
        "New", "Load", "Save", "Save as", "Load bitmap", "Load backgrnd", ZU_WINBOX_MENUSEPARATOR, "Exit"};
    ed.menu = zu_winbox_createmenu();
    for (const char *item : file)
        zu_winbox_addmenu(ed.menu, "File", item);
    ed.rendermenu = zu_winbox_createmenu();
    // Added in mode order, so row n of the popup, counted from 1, is mode n - 1: chooserender()
    // relies on it.
    for (int i = 0; i < ZU_RENDER_NBMODE; i++)
        zu_winbox_addmenu(ed.rendermenu, "Submenu", zu_render_modename[i]);
    // One unit is two pixels, so a single column needs 19 + 950 + 2 = 971 pixels. A 768-pixel
    // screen gets two columns, a 1024-pixel one keeps a single column.
    ed.beside = MENUHEIGHT + 2 * COLUMNHEIGHT + 2 > zu_screen_getsizey();
    // Two columns make the panel 262 + 256 = 518 pixels wide.
    ed.panel = ed.beside ? PANEL + 2 * BESIDE : PANEL;
    const bool beside = ed.beside;
    // Both take the y of the single-column layout and decide on that, so X must be given the y
    // before Y has moved it. Beside, a control at (4, 383) goes to (132, 30); one above unit 353
    // stays where it is.
    auto X = [beside](int x, int y) { return beside && y >= SPLIT ? x + BESIDE : x; };
    auto Y = [beside](int y) { return beside && y >= SPLIT ? y - SPLIT : y; };
    zu_tbitmap *picture =
        zu_winbox_windowcreatebitmap("ParticlesEd", beside ? 131 + BESIDE : 131, beside ? SPLIT : COLUMNHEIGHT,
                                     nullptr, zu_winbox_getcolor1(), zu_winbox_getcolor2(), zu_winbox_getcolor3());
    ed.w = zu_winbox_windowcreate("ParticlesEd", picture, nullptr, zu_wbwindow_flagnoheader | zu_wbwindow_flaglockposx,
                                  0, MENUHEIGHT);
    if (ed.w == nullptr) {
        // No window took the picture over, so it is freed here.
        zu_bitmap_free(picture);
        return;
    }
    zu_twbwindow *w = ed.w;
    zu_winbox_windowcreategroupboxressource(w, "Flags", "Flags", 2, 2, 126, 90, 0);
    zu_winbox_windowcreategroupboxressource(w, "Particles", "Particles", 2, 96, 126, 255, 0);
    zu_winbox_windowcreategroupboxressource(w, "Transmitter", "Transmitter", X(2, 355), Y(355), 126, 117, 0);
    // Same order as flagword(), since box i edits ed.flag[i].
    static const char *const checks[11] = {"Collision",    "Gravity",       "Random direction", "Random angle",
                                           "Random scale", "Random vector", "Random rotation",  "Lock angle x",
                                           "Lock angle y", "Lock angle z",  "Lock to camera"};
    for (int i = 0; i < 11; i++) {
        // The first ten stand 8 units apart, from 13 to 85, in the "Flags" group. The last, lock
        // to camera, belongs to "Transmitter" at 375 and so moves with that group.
        const int y = i < 10 ? 13 + 8 * i : 375;
        zu_winbox_windowcreatecheckboxressource(w, checks[i], checks[i], X(4, y), Y(y), 0, 1, &ed.flag[i], 0);
    }
    zu_winbox_windowcreatecharinputressource(w, "Model", "Model", 4, 107, 10, ed.model, 0);
    zu_winbox_windowcreatecharinputressource(w, "Material", "Material", 4, 116, 10, ed.material, 0);
    zu_winbox_windowcreatedroplistressource(w, "Render", "Render", 4, 125, ed.rendername, 0);
    zu_winbox_windowcreatecolorressource(w, "Global color", "Global color", 4, 147, &ed.globalcolor[0],
                                         &ed.globalcolor[1], &ed.globalcolor[2], &ed.globalcolor[3], 0);
    zu_winbox_windowcreatecolorressource(w, "Start color", "Start color", 4, 155, &ed.startcolor[0], &ed.startcolor[1],
                                         &ed.startcolor[2], &ed.startcolor[3], 0);
    zu_winbox_windowcreatecolorressource(w, "End color", "End color", 4, 163, &ed.endcolor[0], &ed.endcolor[1],
                                         &ed.endcolor[2], &ed.endcolor[3], 0);
    zu_winbox_windowcreatecolorressource(w, "Background color", "Background color", X(4, 366), Y(366), &ed.backcolor[0],
                                         &ed.backcolor[1], &ed.backcolor[2], &ed.backcolor[3], 0);
    // One line of the window: an int input, a spinner and, if named, a slider, all on the same
    // value, so a change through one is a change for the others. The slider has its own y because
    // some rows set it one unit lower.
    struct trow {
        const char *input, *spinner, *slider, *caption;
        int y, slidery, sliderx, min, max;
        int32_t *value;
    };
    // Limits are in control units, after the scaling of reademitter(): -256 to 256 for a vector is
    // -0.0625 to 0.0625 per ms. A row from y 353 on moves to the second column by itself, through
    // X and Y.
    const trow rows[] = {
        {"Size", "Sizespinner", nullptr, nullptr, 137, 137, 38, 1, 256, &ed.size},
        {"Start alpha time", "Startalphatimespinner", "Startalphatimeslider", "Start alpha time", 171, 171, 38, 0, 8192,
         &ed.startalphatime},
        {"Start color time", "Startcolortimespinner", "Startcolortimeslider", "Start color time", 181, 181, 38, 0, 8192,
         &ed.startcolortime},
        {"Start scale", "Startscalespinner", "Startscaleslider", "Start scale", 191, 191, 38, 0, 256, &ed.startscale},
        {"End scale", "Endscalespinner", "Endscaleslider", "End scale", 201, 201, 38, 0, 256, &ed.endscale},
        {"Life count", "Lifecountspinner", "Lifecountslider", "Life count", 211, 211, 38, 0, 8192, &ed.lifecount},
        {"Max speed", "Maxspeedspinner", "Maxspeedslider", "Max speed", 221, 221, 38, 0, 256, &ed.maxspeed},
        {"Mapx", "Mapxspinner", "Mapxslider", "Map x", 231, 231, 38, 0, 255, &ed.mapx},
        {"Mapy", "Mapyspinner", "Mapyslider", "Map y", 241, 241, 38, 0, 255, &ed.mapy},
        {"Sizemap", "Sizemapspinner", "Sizemapslider", "Size map", 251, 251, 38, 0, 255, &ed.sizemap},
        {"Vector x", "Vectorxspinner", "Vectorxslider", "Vector x", 261, 261, 38, -256, 256, &ed.vector[0]},
        {"Vector y", "Vectoryspinner", "Vectoryslider", "Vector y", 271, 271, 38, -256, 256, &ed.vector[1]},
        {"Vector z", "Vectorzspinner", "Vectorzslider", "Vector z", 281, 281, 38, -256, 256, &ed.vector[2]},
        {"Rotation x", "Rotationxspinner", "Rotationxslider", "Rotation x", 291, 291, 38, -256, 256, &ed.rotation[0]},
        {"Rotation y", "Rotationyspinner", "Rotationyslider", "Rotation y", 301, 301, 38, -256, 256, &ed.rotation[1]},
        {"Rotation z", "Rotationzspinner", "Rotationzslider", "Rotation z", 311, 311, 38, -256, 256, &ed.rotation[2]},
        {"Gravity speed", "Gravityspeedspinner", "Gravityspeedslider", "Gravity speed", 321, 321, 38, 0, 256,
         &ed.gravityspeed},
        {"Gravity factor", "Gravityfactorspinner", "Gravityfactorslider", "Gravity factor", 331, 332, 38, -256, 256,
         &ed.gravityfactor},
        {"Gravity ground", "Gravitygroundspinner", "Gravitygroundslider", "Gravity ground", 341, 342, 38, -65536, 65536,
         &ed.gravityground},
        {"Nb particle", "Nbparticlespinner", "Nbparticleslider", "Nb particles", 383, 383, 38, 1, 1024, &ed.nbparticle},
        {"Period", "Periodspinner", "Periodslider", "Period", 393, 393, 38, 1, 8192, &ed.period},
        {"Life", "Lifespinner", "Lifeslider", "Life", 403, 403, 38, 0, 8192, &ed.life},
        {"Pause", "Pausespinner", "Pauseslider", "Pause", 413, 413, 38, 0, 8192, &ed.pause},
        {"Box size x", "Boxsizexspinner", "Boxsizexslider", "Box size x", 423, 424, 38, 1, 65536, &ed.boxsize[0]},
        {"Box size y", "Boxsizeyspinner", "Boxsizeyslider", "Box size y", 433, 434, 38, 1, 65536, &ed.boxsize[1]},
        {"Box size z", "Boxsizezspinner", "Boxsizezslider", "Box size z", 443, 444, 38, 1, 65536, &ed.boxsize[2]},
        {"Camera height", "Cameraheightspinner", "Cameraheightslider", "Camera height", 453, 454, 37, -65536, 65536,
         &ed.cameraheight},
        {"Distance max", "Distancemaxspinner", "Distancemaxslider", "Distance max", 463, 463, 38, 0, 65536,
         &ed.distancemax},
    };
    for (const trow &r : rows) {
        // Only "Size" carries a caption: the others are named by their slider.
        zu_winbox_windowcreateintinputressource(w, r.input, r.slider == nullptr ? r.input : "", X(12, r.y), Y(r.y), 5,
                                                r.min, r.max, r.value, 0);
        zu_winbox_windowcreatespinnerressource(w, r.spinner, "", X(4, r.y), Y(r.y), r.min, r.max, r.value, 0);
        if (r.slider != nullptr)
            zu_winbox_windowcreatesliderressource(w, r.slider, r.caption, X(r.sliderx, r.slidery), Y(r.slidery), r.min,
                                                  r.max, r.value, 0);
    }
}

// Repaints the whole screen each pass. With a picture or a colour the panel is blacked out apart
// from the preview, so neither shows behind the window.
void drawbackground(teditor &ed)
{
    int sw = zu_screen_getsizex(), sh = zu_screen_getsizey();
    const int32_t *c = ed.backcolor;
    if (ed.background != nullptr) {
        zu_screen_drawbox(0, 0, ed.panel, sh, 255, 0, 0, 0, zu_bitmap_drawflat, 255, 255, 255, 255);
        // Stretched over the whole preview whatever its proportions, and drawn with the background
        // colour, which is why loadbackground() sets that colour to white.
        zu_screen_drawbitmapzoom(ed.panel, 0, sw - ed.panel, sh, 0, 0, ed.background->sizex, ed.background->sizey,
                                 ed.background, zu_bitmap_drawgour, 255, c[1], c[2], c[3]);
    } else if (c[1] + c[2] + c[3] != 0) {
        zu_screen_drawbox(0, 0, ed.panel, sh, 255, 0, 0, 0, zu_bitmap_drawflat, 255, 255, 255, 255);
        zu_screen_drawbox(ed.panel, 0, sw - ed.panel, sh, 255, c[1], c[2], c[3], zu_bitmap_drawflat, 255, 255, 255, 255);
    } else {
        // A black preview needs no boxes: one clear does for the panel and the preview together.
        zu_screen_clear();
    }
}

// Replaces the emitter by one from a chosen file. A cancelled dialog changes nothing; a file that
// does not load leaves a new default emitter.
void load(teditor &ed)
{
    // Emptied first so that an empty text afterwards means no file was chosen.
    ed.answer[0] = 0;
    zu_winbox_fileselect("Load particle", "ptc", ed.answer, -1, -1);
    if (ed.answer[0] == 0) return;
    // Before any picture or emitter is freed, as the particles on screen carry the old picture.
    zu_particle_deleteall();
    zu_tparticleemitter *loaded = nullptr;
    // For a missing or empty file the loader is not called and the old emitter is still in place;
    // restart() then frees it.
    if (zu_file_getsize(ed.answer) > 0) {
        zu_particle_emitterfree(ed.emitter);
        // Cleared so that restart() does not free the same record a second time when the load
        // fails.
        ed.emitter = nullptr;
        loaded = zu_particle_emitterload(ed.answer);
    }
    if (loaded == nullptr) {
        // The file was chosen but did not load: start again from nothing.
        restart(ed);
        return;
    }
    ed.emitter = loaded;
    // Kept only once the load has worked: from here on Save writes to this file without asking.
    zu_str_copy(ed.filename, ed.answer);
    // A name that reaches outside the folder is refused by the lookup.
    zu_tbitmap *picture = zu_particle_emitterloadbitmap(loaded, ed.answer);
    // When no picture is found the old one stays in ed.preview, unused by the emitter, until
    // another replaces it or the editor ends.
    if (picture != nullptr) {
        zu_bitmap_free(ed.preview);
        ed.preview = picture;
    }
    // Without a picture of its own the emitter draws nothing rather than
    // someone else's picture.
    zu_particle_emittersetbitmap(loaded, picture);
    zu_particle_deleteall();
    reademitter(ed);
}

// Save goes straight to the known file while that file exists and is not empty; otherwise, and for
// Save as, a name is asked for. The emitter is up to date here, because writeemitter() has run
// earlier in the same pass.
void save(teditor &ed, bool ask)
{
    if (!ask && ed.filename[0] != 0 && zu_file_getsize(ed.filename) > 0) {
        zu_particle_emittersave(ed.emitter, ed.filename);
        return;
    }
    // A separate text, so that cancelling leaves the known file name as it was.
    tstr name = "";
    zu_winbox_fileselect("Save particle", "ptc", name, -1, -1);
    if (name[0] == 0) return;
    zu_str_copy(ed.filename, name);
    zu_particle_emittersave(ed.emitter, ed.filename);
}

// Takes a picture chosen by the user, or goes back to the default one when none comes back. The
// control text and the emitter's material name are set together.
void loadbitmap(teditor &ed)
{
    zu_bitmap_free(ed.preview);
    ed.preview = zu_kesta_load();
    if (ed.preview != nullptr) {
        // The picture's name becomes the material name, which is what
        // zu_particle_emitterloadbitmap() looks for when the emitter is loaded again.
        zu_str_copy(ed.material, zu_bitmap_getname(ed.preview));
        zu_particle_emittersetbitmap(ed.emitter, ed.preview);
    } else {
        defaultpicture(ed);
        ed.material[0] = 0;
    }
    zu_str_copy(ed.emitter->materialname, ed.material);
    // Particles launched earlier still carry the freed picture. They go before the next display,
    // which is the first to use it.
    zu_particle_deleteall();
    zu_particle_emittersetbitmap(ed.emitter, ed.preview);
}

void loadbackground(teditor &ed)
{
    // The old picture goes even if no new one is chosen, and the preview then falls back to the
    // plain colour, which is left as it was.
    zu_bitmap_free(ed.background);
    ed.background = zu_kesta_load();
    if (ed.background != nullptr) ed.backcolor[1] = ed.backcolor[2] = ed.backcolor[3] = 255;
}

// The render drop list: the mode names just below it.
void chooserender(teditor &ed)
{
    zu_twbwindow *w = ed.w;
    int x = zu_winbox_windowgetrealposxressource(w, "Render");
    int y = zu_winbox_windowgetrealposyressource(w, "Render") + zu_winbox_windowgetsizeyressource(w, "Render");
    // Rows count from 1. Any other answer, such as 0, leaves the mode unchanged.
    int row = zu_winbox_popupmenu(ed.rendermenu, 0, x, y);
    if (row > 0 && row <= ZU_RENDER_NBMODE) {
        ed.emitter->render = row - 1;
        showrender(ed);
    }
}

} // namespace

// Null outside an editor session; with nested editors it is the window of the innermost one.
zu_twbwindow *zu_particle_editorwindow(void) { return current != nullptr ? current->w : nullptr; }

// Runs until Exit is chosen or the window reports -1. Each pass goes from controls to emitter,
// fires and draws, then takes menu and window input for the next pass. Callers must go on with the
// returned emitter: New and Load free the one passed in. Without the toolkit, or if the window
// cannot be made, the argument comes back unchanged, even null.
zu_tparticleemitter *zu_particle_editor(zu_tparticleemitter *emitter)
{
    if (!zu_winbox_isinstalled()) return emitter;
    teditor ed;
    zu_screen_clear();
    build(ed);
    // Tested before the pool is touched, so only the menus have to be undone.
    if (ed.w == nullptr) {
        zu_winbox_freemenu(ed.menu);
        zu_winbox_freemenu(ed.rendermenu);
        return emitter;
    }
    // A base's pool (and its particles) waits aside while the editor uses
    // its own, and comes back at exit.
    tglobalparticle &g = ptr_tglobalparticle;
    zu_txarray *basepool = g.pool;
    zu_teng3dmatrix *basematrix[2] = {g.matrix[0], g.matrix[1]};
    // zu_particle_install() frees a pool it finds, with its particles. Clearing the pointers hides
    // the base's pool and matrices from it.
    g.pool = nullptr;
    g.matrix[0] = g.matrix[1] = nullptr;
    zu_particle_install();
    ed.emitter = emitter != nullptr ? emitter : zu_particle_emitternew();
    defaultpicture(ed);
    reademitter(ed);
    // Kept so that an editor opened inside another gives the outer one its place back.
    teditor *outer = current;
    current = &ed;

    const int exitcode = zu_winbox_getmenu(ed.menu, "File", "Exit");
    for (;;) {
        // First in the pass, so that edits made in the window at the end of the previous pass
        // count for this launch and for a save chosen from the menu.
        writeemitter(ed);
        if (zu_winbox_windowtestressource(ed.w, "Render") != 0) chooserender(ed);
        drawbackground(ed);
        zu_keyboard_inkey();
        ptr_tmouse.idle = 0;
        int sw = zu_screen_getsizex(), sh = zu_screen_getsizey();
        // Fetched again each pass, since New and Load replace the emitter.
        float *pos = ed.emitter->pos;
        // With the pointer over the panel the emitter fires from the middle of the preview. On a
        // 1024 by 768 screen with a 518-pixel panel that is x = 253 + 518 = 771 and y = 374 + 19 =
        // 393.
        if (zu_mouse_getposx() < ed.panel) {
            pos[0] = (float)((sw - ed.panel) / 2 + ed.panel);
            pos[1] = (float)((sh - MENUHEIGHT) / 2 + MENUHEIGHT);
        } else {
            pos[0] = (float)zu_mouse_getposx();
            pos[1] = (float)zu_mouse_getposy();
        }
        // Without a base the particles are flat pictures in screen pixels, matching the position
        // set above. They are drawn before the window and the menu, which therefore lie over any
        // that drift into the panel.
        zu_particle_emittermanage(ed.emitter, nullptr);
        zu_particle_display(nullptr);
        zu_winbox_windowdisplay(ed.w);
        zu_winbox_drawmenu(ed.menu);
        zu_mouse_displaydynamic();
        int code = zu_winbox_menudynamic(ed.menu);
        if (code > 0) {
            if (code == exitcode) break;
            if (code == zu_winbox_getmenu(ed.menu, "File", "New")) {
                restart(ed);
            } else if (code == zu_winbox_getmenu(ed.menu, "File", "Load")) {
                load(ed);
            } else if (code == zu_winbox_getmenu(ed.menu, "File", "Save")) {
                save(ed, false);
            } else if (code == zu_winbox_getmenu(ed.menu, "File", "Save as")) {
                save(ed, true);
            } else if (code == zu_winbox_getmenu(ed.menu, "File", "Load bitmap")) {
                loadbitmap(ed);
            } else if (code == zu_winbox_getmenu(ed.menu, "File", "Load backgrnd")) {
                loadbackground(ed);
            }
        }
        // A press on the menu bar is not also a press in the window.
        if (zu_mouse_getposy() < 20 && zu_mouse_getleftbutton() == 1) zu_mouse_setleftbutton(2);
        int x = 0, y = 0;
        if (zu_winbox_windowtestdynamic(ed.w, &x, &y) == -1) break;
    }

    current = outer;
    // Frees the editor's own pool, so it must come before the base's pointers are put back: after
    // that it would free the base's particles. The launch parameters are neither saved nor
    // restored.
    zu_particle_uninstall();
    g.pool = basepool;
    g.matrix[0] = basematrix[0];
    g.matrix[1] = basematrix[1];
    // The preview picture goes with the editor: the emitter keeps no
    // pointer to it.
    zu_particle_emittersetbitmap(ed.emitter, nullptr);
    zu_bitmap_free(ed.preview);
    zu_bitmap_free(ed.background);
    // While ed still exists, as the controls point into it.
    zu_winbox_windowkill(ed.w);
    zu_winbox_freemenu(ed.menu);
    zu_winbox_freemenu(ed.rendermenu);
    return ed.emitter;
}
