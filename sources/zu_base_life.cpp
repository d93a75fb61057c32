// Velkoran Zu levels: install, start, stop, restart and uninstall, and the
// binding of the level's script classes.
//
// The level keeps its program as a packed class file: the WEXX chunks of
// its classes back to back, packed with the empty password. Install loads
// it as a "wxz" (the class loader unpacks it), restart unpacks it itself
// and loads the plain "wxx".
#include "zu_base.h"

#include "zu_actor.h"
#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_filememory.h"
#include "zu_geom.h"
#include "zu_light.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_packfile.h"
#include "zu_particle.h"
#include "zu_physic.h"
#include "zu_automat.h"
#include "zu_baseed.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_winbox.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <cstdio>

namespace {

// Passes of the install and manage labels before they count as stuck.
const int MAXPASS = 257;

const char *const labelname[ZU_BASE_NBLABEL] = {"install",   "uninstall",      "manage",        "display2d",
                                                "display3d", "memorycardload", "memorycardsave"};

// A stop, restart or uninstall asked for from a label while the frame
// runs: the frame still walks the lists those free, so it waits for
// zu_base_runpending. One base plays at a time; the strongest request wins.
enum { PENDINGNONE, PENDINGSTOP, PENDINGRESTART, PENDINGUNINSTALL };
zu_tbase *pendingbase = nullptr;
int pendingrequest = PENDINGNONE;

void progress(const char *text) { zu_sys_launchprogressbar(text); }

void assertinstalled(zu_tbase *base)
{
    if ((base->flags & ZU_BASE_FLAGINSTALLED) == 0) zu_sys_assert(ZU_BASE_NOTINSTALLEDERROR, __FILE__, __LINE__);
}

// True when the request was put off until the frame has ended.
bool putoff(zu_tbase *base, int request, const char *operation)
{
    if (!zu_base_ismanaging(base)) return false;
    tstr text;
    snprintf(text, sizeof text, "Warning: %s() while managing, after the frame.", operation);
    zu_winbox_printconsol(text);
    if (pendingbase != base) pendingrequest = PENDINGNONE;
    pendingbase = base;
    if (request > pendingrequest) pendingrequest = request;
    return true;
}

// The base editor shows a level without running its scripts: while it
// has the level on screen (edit mode not 0) and its fast rendering option
// is on, no program is loaded. Play test turns the option off.
bool fastrendering()
{
    if (zu_baseed_geteditmode() == 0) return false;
    zu_tfield *options = zu_sys_getfield();
    return options != nullptr && zu_field_getnamedkeyint(options, "baseeditor_fastrendering", 0) != 0;
}

zu_tactor *actorat(zu_tbase *base, int i) { return base->actor[i].get(); }

zu_tmodel *modelat(zu_tbase *base, int i) { return base->model[i].get(); }

// Loads the program from a memory file of the given name; the program's
// first class, or null.
zu_twex *loadfrommemory(const char *name, const void *bytes, int size)
{
    zu_filememory_directinstall(name, bytes, size);
    zu_twex *program = zu_wex_load(name);
    zu_filememory_uninstall(name);
    return program;
}

int sceneflags(zu_tmodel *model, zu_tskin *skin, int level, bool devicecapable)
{
    int flags = 0;
    if (!devicecapable || zu_skin_getnbweld(skin, level) != 0 || (model->flags & 16) != 0 || (model->flags & 8) != 0)
        flags |= 6;
    else
        flags |= 2;
    if ((model->flags & 8) != 0) flags |= 8;
    return flags;
}

// A copy of a base bitmap's material for the world: its picture copied,
// the same animation type, speed and renderer switches.
zu_tmaterial3d *copybitmapmaterial(zu_tmaterial3d *source)
{
    zu_tmaterial3d *m = zu_material3d_new();
    zu_material3d_setbitmap(m, zu_bitmap_copy(zu_material3d_getbitmap(source)));
    if (zu_material3d_isanimationtypeblock(source))
        zu_material3d_setanimationtypeblock(m);
    else if (zu_material3d_isanimationtypescroll(source))
        zu_material3d_setanimationtypescroll(m);
    else if (zu_material3d_isanimationtypewave(source))
        zu_material3d_setanimationtypewave(m);
    zu_material3d_setanimationspeed(m, zu_material3d_getanimationspeed(source));
    zu_material3d_setmipmap(m, zu_material3d_getmipmap(source));
    zu_material3d_setfiltering(m, zu_material3d_getfiltering(source));
    zu_material3d_setcompression(m, zu_material3d_getcompression(source));
    zu_material3d_setdynamic(m, zu_material3d_isdynamic(source));
    return m;
}

void bindlabels(zu_twex *wexclass, int32_t *label)
{
    for (int k = 0; k < ZU_BASE_NBLABEL; k++)
        label[k] = zu_wex_getlabeladress(wexclass, labelname[k]);
}

void unbind(int32_t *label)
{
    for (int k = 0; k < ZU_BASE_NBLABEL; k++)
        label[k] = -1;
}

int runbaselabel(zu_tbase *base, int slot, int pass, void *pointer)
{
    if (!base->baseclass) return 0;
    return zu_actor_runlabel(nullptr, base->baseclass.get(), base->label[slot], pass, pointer, 0, 0);
}

int runactorlabel(zu_tactor *actor, int slot, int pass, void *pointer)
{
    if (!actor->wexclass) return 0;
    return zu_actor_runlabel(actor, actor->wexclass.get(), actor->label[slot], pass, pointer, 1, 1);
}

// Start, step 6: binds the class named "base" and every actor's class;
// the size of the largest projectile class's variables.
int bindclasses(zu_tbase *base)
{
    base->baseclass = {};
    unbind(base->label);
    int clonedsize = 0;
    for (int i = 0; i < zu_wex_getnbclass(); i++) {
        zu_twex *c = zu_wex_getindexedclass(i);
        if (c == nullptr) continue;
        if (zu_wex_getlabeladress(c, "base::classprojectile") != -1) {
            int size = zu_wex_getsizeclonedvar(c);
            if (size > clonedsize) clonedsize = size;
        }
        const char *name = zu_wex_getclassname(c);
        if (name == nullptr) continue;
        if (zu_str_cmpcase(name, "base") == 0) {
            zu_p32set(base->baseclass, c);
            bindlabels(c, base->label);
        }
        for (int k = 0; k < base->nbactor; k++) {
            zu_tactor *a = actorat(base, k);
            if (zu_str_cmpcase(a->classname, name) != 0) continue;
            zu_p32set(a->wexclass, c);
            bindlabels(c, a->label);
        }
    }
    return clonedsize;
}

// Start, step 9: one pass of install labels; the pass total.
int installpass(zu_tbase *base, int pass)
{
    int total = zu_base_runpasslabel(base, ZU_BASE_LABELINSTALL, pass, base);
    // Labels may add actors: the count is read anew.
    for (int i = 0; i < base->nbactor; i++) {
        zu_tactor *a = actorat(base, i);
        total |= zu_actor_runpasslabel(a, ZU_ACTOR_LABELINSTALL, pass, a);
    }
    return total;
}

// Stop, step 3: a projectile's messages, uninstall label, owner and cells.
void stopprojectile(zu_tbase *base, zu_tactor *p)
{
    zu_actor_freemessage(p, -1);
    // A deleted projectile ran its uninstall label when it was deleted.
    if (p->wexclass && (p->flags & ZU_ACTOR_DELETED) == 0) runactorlabel(p, ZU_ACTOR_LABELUNINSTALL, -1, nullptr);
    // A class larger than the list's cells has a copy of its own, which the
    // actor's freeing tells apart from a cell.
    zu_actor_freeclonedvar(p);
    p->wexclass = {};
    zu_actor_releaseparentclass(p);
    if (p->clonedvar != 0 && base->clonedvariable)
        zu_xarray_deletecurrentcell(base->clonedvariable.get(), zu_ptr<void>(p->clonedvar));
    p->clonedvar = 0;
    zu_xarray_deletecurrentcell(base->projectile.get(), p);
}

void freelist(zu_p32<zu_txarray> &list)
{
    if (list) zu_xarray_free(list.get());
    list = {};
}

void loadprogramforrestart(zu_tbase *base)
{
    if (base->wxzsize <= 0 || !base->wxz) return;
    zu_filememory_directinstall("base.pak", base->wxz.get(), base->wxzsize);
    void *plain = nullptr;
    int size = 0;
    zu_packfile_load("base.pak", nullptr, &plain, &size, "");
    zu_filememory_uninstall("base.pak");
    if (plain == nullptr || size <= 0) {
        zu_mem_dealloc(plain);
        return;
    }
    zu_p32set(base->program, loadfrommemory("base.wxx", plain, size));
    zu_mem_dealloc(plain);
}

void dostop(zu_tbase *base);
void dorestart(zu_tbase *base);
void douninstall(zu_tbase *base);

} // namespace

// Install -----------------------------------------------------------------------------------------

void zu_base_install(zu_tbase *base)
{
    if (base == nullptr) return;
    if ((base->flags & ZU_BASE_FLAGINSTALLED) != 0 || main_tbase != nullptr)
        zu_sys_assert(ZU_BASE_INSTALLEDERROR, __FILE__, __LINE__);
    bool scripts = !fastrendering();
    zu_twex *program = nullptr;
    if (scripts && base->wxzsize > 0 && base->wxz) {
        program = loadfrommemory("base.wxz", base->wxz.get(), base->wxzsize);
        if (program == nullptr) {
            // No level plays without its program: it stays uninstalled, and
            // whoever installs it sees zu_base_isinstalled answer 0.
            tstr line;
            snprintf(line, sizeof line,
                     "zu_base_install() error: the program [WEXX] of level \"%.300s\" cannot be loaded; the level "
                     "is not installed!",
                     base->name);
            zu_winbox_consolerror(line, 0x8000);
            return;
        }
    }
    main_tbase = base;
    progress("Installing base...");
    progress("Installing base classes...");
    if (scripts) {
        base->program = {};
        if (program != nullptr) zu_p32set(base->program, program);
        int n = program != nullptr ? zu_wex_getnblink(program) : 0;
        for (int i = 0; i < n; i++)
            zu_wextools_ginstall(zu_wex_getlink(program, i));
        for (int i = 0; i < zu_wex_getnbclass(); i++) {
            zu_twex *c = zu_wex_getindexedclass(i);
            const char *name = c != nullptr ? zu_wex_getclassname(c) : nullptr;
            if (name == nullptr || zu_str_cmpcase(name, "base") != 0) continue;
            int address = zu_wex_getlabeladress(c, "preinstall");
            if (address != -1) zu_actor_runlabel(nullptr, c, address, -1, base, 0, 0);
        }
    }

    zu_tworld3d *world = base->world.get();
    progress("Installing base bitmaps...");
    for (int i = 0; i < base->nbbitmap; i++) {
        zu_tmaterial3d *source = base->bitmap[i].get();
        if (source == nullptr || zu_material3d_getbitmap(source) == nullptr) continue;
        zu_world3d_insertmaterial3d(world, copybitmapmaterial(source));
    }

    progress("Installing world3d...");
    zu_world3d_install(world);

    progress("Installing base models...");
    bool devicecapable = zu_driver_extgetint(5) != 0;
    int step = 0;
    for (int i = 0; i < base->nbmodel; i++) {
        if (i * 10 / base->nbmodel >= step) {
            progress("Installing skins...");
            step = i * 10 / base->nbmodel + 1;
        }
        zu_tmodel *model = modelat(base, i);
        zu_tskin *skin = model->skin.get();
        for (int level = 0; level < ZU_SKIN_NBLOD && skin != nullptr; level++) {
            zu_tscn3d *scene = zu_skin_getscn3d(skin, level);
            if (scene != nullptr) scene->flag = sceneflags(model, skin, level, devicecapable) | 1;
        }
        zu_skin_install(world, skin);
        model->index = i;
    }

    zu_world3d_installmaterial3d(world);
    progress("Installing physic engine...");
    zu_physic_install(base);

    zu_base_start(base);
    base->flags |= ZU_BASE_FLAGINSTALLED;
}

// Start and stop ----------------------------------------------------------------------------------

void zu_base_start(zu_tbase *base)
{
    if (base == nullptr) return;
    progress("Installing base parameters...");
    base->flags = 0;
    zu_tfield *options = zu_sys_getfield();
    if (options != nullptr && zu_field_getnamedkeyint(options, "render_shadow", -1) != 0)
        base->flags |= ZU_BASE_FLAGRENDERSHADOW;
    base->camerasector = -1;
    base->time = 0;
    for (int k = 0; k < 3; k++) {
        base->camerapos[k] = 0.0f;
        base->cameraang[k] = 0;
    }
    base->distancelod1 = 1024.0f;
    base->distancelod2 = 2048.0f;
    base->shadowplanecolor[0] = 255;
    base->shadowplanecolor[1] = base->shadowplanecolor[2] = base->shadowplanecolor[3] = 0;
    base->shadowplanerender = 2;
    base->shadowplanematerial = 0;
    base->shadowcolor[0] = 255;
    base->shadowcolor[1] = base->shadowcolor[2] = base->shadowcolor[3] = 128;
    base->shadowcollisionid = 1;
    base->shadowprecision = 3.0f;
    base->shadowdistance = 1024.0f;

    progress("Installing base actors...");
    for (int i = 0; i < base->nbactor; i++) {
        zu_tactor *a = actorat(base, i);
        a->model = {};
        if (a->modelindex >= 0 && a->modelindex < base->nbmodel) zu_p32set(a->model, modelat(base, a->modelindex));
        zu_actor_start(a);
        unbind(a->label);
        a->labelresult = 0;
        a->soundstate = 0;
    }

    progress("Installing base lights...");
    for (int i = 0; i < base->nblight; i++) {
        zu_tlight *l = &base->light[i];
        zu_light_setpos(l, l->firstpos[0], l->firstpos[1], l->firstpos[2]);
        l->sector = -1;
    }

    progress("Installing base shadows...");
    zu_base_resolveshadow(base);

    progress("Installing base eventboxes...");
    for (int i = 0; i < zu_base_getnbeventbox(base); i++) {
        zu_teventbox *box = zu_base_getindexedeventbox(base, i);
        if (box == nullptr) continue;
        float x = 0, y = 0, z = 0;
        zu_eventbox_getfirstpos(box, &x, &y, &z);
        zu_eventbox_setpos(box, x, y, z);
        box->sector = -1;
        zu_eventbox_enable(box);
    }

    progress("Installing base Wex classes...");
    freelist(base->message);
    zu_p32set(base->message, zu_xarray_newfreelist((int)sizeof(zu_tbasemessage)));
    int clonedsize = bindclasses(base);

    progress("Installing base projectiles...");
    freelist(base->projectile);
    freelist(base->clonedvariable);
    zu_p32set(base->projectile, zu_xarray_newfreelist((int)sizeof(zu_tactor)));
    // A cell of at least one snapshot entry, so that the list has cells at
    // all when no class is a projectile class.
    zu_p32set(base->clonedvariable, zu_xarray_newfreelist(clonedsize > 8 ? clonedsize : 8));

    progress("Installing base particles...");
    zu_particle_install();
    freelist(base->immediatelight);
    zu_p32set(base->immediatelight, zu_xarray_newfreelist((int)sizeof(zu_tlight)));

    progress("Executing base Wex classes...");
    base->labelresult = 0;
    zu_base_runpasses(base, installpass, __FILE__, __LINE__);
}

void zu_base_stop(zu_tbase *base)
{
    if (base == nullptr) return;
    if (putoff(base, PENDINGSTOP, "zu_base_stop")) return;
    dostop(base);
}

// Restart and uninstall ---------------------------------------------------------------------------

void zu_base_restart(zu_tbase *base)
{
    if (base == nullptr) return;
    if (putoff(base, PENDINGRESTART, "zu_base_restart")) return;
    dorestart(base);
}

void zu_base_uninstall(zu_tbase *base)
{
    if (base == nullptr) return;
    if (putoff(base, PENDINGUNINSTALL, "zu_base_uninstall")) return;
    douninstall(base);
}

int zu_base_runpasslabel(zu_tbase *base, int slot, int pass, void *pointer)
{
    if (!base->baseclass || base->label[slot] == -1 || (pass != 0 && base->labelresult == 0)) return 0;
    base->labelresult = runbaselabel(base, slot, pass, pointer);
    return base->labelresult;
}

void zu_base_runpasses(zu_tbase *base, int (*round)(zu_tbase *base, int pass), const char *file, int line)
{
    for (int pass = 0; pass < MAXPASS; pass++)
        if (round(base, pass) == 0) return;
    zu_wextools_error(file, line);
}

void zu_base_runpending(zu_tbase *base)
{
    if (base == nullptr || pendingbase != base) return;
    int request = pendingrequest;
    pendingbase = nullptr;
    pendingrequest = PENDINGNONE;
    if (request == PENDINGSTOP)
        dostop(base);
    else if (request == PENDINGRESTART)
        dorestart(base);
    else if (request == PENDINGUNINSTALL)
        douninstall(base);
}

namespace {

void dostop(zu_tbase *base)
{
    if (base->baseclass) runbaselabel(base, ZU_BASE_LABELUNINSTALL, -1, nullptr);
    for (int i = 0; i < base->nbactor; i++) {
        zu_tactor *a = actorat(base, i);
        zu_actor_freemessage(a, -1);
        if (a->wexclass) runactorlabel(a, ZU_ACTOR_LABELUNINSTALL, -1, nullptr);
        // The copy is freed while the actor still knows its class, which
        // the freeing asks for; an actor's copy is a block of its own.
        zu_actor_freeclonedvar(a);
        if (a->clonedvar != 0) zu_mem_dealloc(zu_ptr<void>(a->clonedvar));
        a->clonedvar = 0;
        a->wexclass = {};
        unbind(a->label);
        zu_physic_free(a->physic.get());
        a->physic = {};
        zu_automat_free(a->automat.get());
        a->automat = {};
        zu_actor_deletecustommatrix(a);
    }
    if (base->projectile) {
        // The next projectile is taken before the current one goes.
        void *cell = zu_xarray_getcellfirst(base->projectile.get(), 0);
        while (cell != nullptr) {
            void *next = zu_xarray_getnextcell(base->projectile.get(), cell);
            stopprojectile(base, static_cast<zu_tactor *>(cell));
            cell = next;
        }
    }
    freelist(base->message);
    freelist(base->projectile);
    freelist(base->clonedvariable);
    zu_particle_uninstall();
    freelist(base->immediatelight);
}

void dorestart(zu_tbase *base)
{
    assertinstalled(base);
    dostop(base);
    zu_wex_freelink(base->program.get());
    base->program = {};
    base->baseclass = {};
    if (!fastrendering()) {
        loadprogramforrestart(base);
        // Every loaded class, not only the program's: the level's classes
        // may call into classes the game loaded beside it.
        for (int i = 0; i < zu_wex_getnbclass(); i++)
            zu_wextools_ginstall(zu_wex_getindexedclass(i));
    }
    zu_base_start(base);
    base->flags |= ZU_BASE_FLAGINSTALLED;
}

void douninstall(zu_tbase *base)
{
    assertinstalled(base);
    base->flags &= ~ZU_BASE_FLAGINSTALLED;
    dostop(base);
    // The actor index is made by the first frame; it goes with the install.
    zu_base_freeactorgrid(base);
    zu_physic_uninstall();
    zu_tworld3d *world = base->world.get();
    zu_world3d_uninstallmaterial3d(world);
    zu_world3d_uninstall(world);
    for (int i = 0; i < base->nbmodel; i++)
        zu_skin_uninstall(world, modelat(base, i)->skin.get());
    if (base->baseclass) {
        int address = zu_wex_getlabeladress(base->baseclass.get(), "postuninstall");
        if (address != -1) zu_actor_runlabel(nullptr, base->baseclass.get(), address, -1, base, 0, 0);
    }
    zu_wex_freelink(base->program.get());
    base->program = {};
    base->baseclass = {};
    unbind(base->label);
    if (pendingbase == base) {
        pendingbase = nullptr;
        pendingrequest = PENDINGNONE;
    }
    if (main_tbase == base) main_tbase = nullptr;
}

} // namespace

int zu_base_isinstalled(zu_tbase *base) { return base != nullptr && (base->flags & ZU_BASE_FLAGINSTALLED) != 0; }

// Sequences ---------------------------------------------------------------------------------------

namespace {

void runsequence(zu_tbase *base, void *sequence, int slot)
{
    if (base == nullptr || sequence == nullptr) return;
    assertinstalled(base);
    if (base->baseclass) runbaselabel(base, slot, -1, sequence);
    for (int i = 0; i < base->nbactor; i++) {
        zu_tactor *a = actorat(base, i);
        if (a->wexclass && a->label[slot] != -1) runactorlabel(a, slot, -1, sequence);
    }
}

} // namespace

void zu_base_loadsequence(zu_tbase *base, void *sequence) { runsequence(base, sequence, ZU_BASE_LABELMEMORYCARDLOAD); }

void zu_base_savesequence(zu_tbase *base, void *sequence) { runsequence(base, sequence, ZU_BASE_LABELMEMORYCARDSAVE); }

// Hardware geometry -------------------------------------------------------------------------------

int zu_base_generategeom(zu_tbase *base, int mode)
{
    if (base == nullptr) return 0;
    zu_world3d_generategeom(base->world.get(), mode);
    for (int i = 0; i < base->nbmodel; i++) {
        zu_tmodel *model = modelat(base, i);
        zu_tskin *skin = model->skin.get();
        for (int level = 0; level < ZU_SKIN_NBLOD && skin != nullptr; level++) {
            zu_tscn3d *scene = zu_skin_getscn3d(skin, level);
            if (scene == nullptr) continue;
            zu_geom_free(zu_scn3d_getgeom(scene));
            zu_scn3d_setgeom(scene, nullptr);
            // The device's capability takes no part here. An installed
            // level's skins keep their own placement, or they would stop
            // turning with their actors.
            scene->flag = sceneflags(model, skin, level, true) | (scene->flag & 1);
            zu_scn3d_checkgeom(scene);
            zu_scn3d_setgeom(scene, zu_geom_new(scene, mode));
        }
    }
    return base->nbmodel;
}
