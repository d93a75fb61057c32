// Velkoran Zu particles: script bindings. Operations on a particle or an
// emitter report a null one as a script error and do nothing; the
// two- and three-value getters write into the script's arguments.
#include "zu_particle.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char particlefile[] = "sources/zu_particle";

// The # operator turns the operation's name into the script name, so renaming a C++ function here
// also renames what scripts call. Anything after the operation is passed on as named options, such
// as .handles or .kind. A line without options uses the macro's defaults.
#define ZU_PARTICLE_BIND(c, operation, ...) ZU_WEX_BINDCHECKEDAS(c, #operation, operation, particlefile, __VA_ARGS__)

// The script form takes a handle it only checks.
zu_txarray *zu_gparticle_getxarray(void *) { return zu_particle_getxarray(); }

} // namespace

// Registers each operation in turn on the script class it is given. Each line stands by itself, so
// their order carries no data from one to the next. A new operation can be called from scripts
// only once it has a line here. The choice of macro decides whether a null handle is reported:
// ZU_PARTICLE_BIND passes this module's name for the report, while ZU_WEX_BIND passes only the
// function.
int zu_particle_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    // The installer binds itself too, so a script can call it with a script class of its own and
    // give that class the same operations.
    ZU_WEX_BIND(c, zu_particle_ginstall);
    ZU_WEX_BIND(c, zu_particle_install);
    ZU_WEX_BIND(c, zu_particle_uninstall);
    // The setters from here to setgravity use the plain binding and so name no module for a null
    // report. Keep them apart from the emitter setters further down, which have similar names but
    // go through the checked macro.
    ZU_WEX_BIND(c, zu_particle_setdefaultparam);
    ZU_WEX_BIND(c, zu_particle_setflag);
    ZU_WEX_BIND(c, zu_particle_setinstance);
    ZU_WEX_BIND(c, zu_particle_setpos);
    ZU_WEX_BIND(c, zu_particle_setang);
    ZU_WEX_BIND(c, zu_particle_setemitersize);
    ZU_WEX_BIND(c, zu_particle_setvector);
    ZU_WEX_BIND(c, zu_particle_setrotation);
    ZU_WEX_BIND(c, zu_particle_setglobalcolor);
    ZU_WEX_BIND(c, zu_particle_setstartcolor);
    ZU_WEX_BIND(c, zu_particle_setcolor);
    ZU_WEX_BIND(c, zu_particle_setscale);
    ZU_WEX_BIND(c, zu_particle_setgravity);
    // Scripts always give a base: a null one is a script error.
    ZU_PARTICLE_BIND(c, zu_particle_launch);
    // Deleting one particle needs a handle and is checked. The deleteall line below it uses the
    // plain binding.
    ZU_PARTICLE_BIND(c, zu_particle_delete);
    ZU_WEX_BIND(c, zu_particle_deleteall);
    // An empty handle mask switches the null check off for this operation, so its arguments are
    // not taken for particle handles. Without the option the call would be checked like its
    // neighbours. The binding of zu_path_importscn3d shows the opposite case, where 0b11 marks
    // both the path and the scene.
    ZU_PARTICLE_BIND(c, zu_particle_getzlimit, .handles = 0);
    ZU_WEX_BIND(c, zu_particle_setzlimit);
    ZU_PARTICLE_BIND(c, zu_particle_display);
    // This line is written out in full because ZU_PARTICLE_BIND would take the script name from
    // the wrapper. Scripts must see zu_particle_getxarray, while the call lands in
    // zu_gparticle_getxarray, whose unused pointer parameter gives the check a handle to look at.
    // The array returned does not depend on which handle was passed.
    ZU_WEX_BINDCHECKEDAS(c, "zu_particle_getxarray", zu_gparticle_getxarray, particlefile);
    ZU_PARTICLE_BIND(c, zu_particle_getflag);
    ZU_PARTICLE_BIND(c, zu_particle_getmodel);
    ZU_PARTICLE_BIND(c, zu_particle_getrender);
    ZU_PARTICLE_BIND(c, zu_particle_getcoordmap);
    ZU_PARTICLE_BIND(c, zu_particle_getpos);
    ZU_PARTICLE_BIND(c, zu_particle_getang);
    ZU_PARTICLE_BIND(c, zu_particle_getglobalcolor);
    ZU_PARTICLE_BIND(c, zu_particle_getcolor);
    ZU_PARTICLE_BIND(c, zu_particle_getscale);
    ZU_PARTICLE_BIND(c, zu_particle_getvector);
    ZU_PARTICLE_BIND(c, zu_particle_getrotation);
    ZU_PARTICLE_BIND(c, zu_particle_getground);
    ZU_PARTICLE_BIND(c, zu_particle_getlifecount);
    ZU_PARTICLE_BIND(c, zu_particle_getmaxspeed);
    ZU_PARTICLE_BIND(c, zu_particle_getstarty);
    ZU_PARTICLE_BIND(c, zu_particle_getgravity);
    ZU_PARTICLE_BIND(c, zu_particle_getcount);
    ZU_PARTICLE_BIND(c, zu_particle_getuserpointer);
    ZU_PARTICLE_BIND(c, zu_particle_setuserpointer);
    ZU_PARTICLE_BIND(c, zu_particle_changepos);
    ZU_PARTICLE_BIND(c, zu_particle_changeang);
    ZU_PARTICLE_BIND(c, zu_particle_changescale);
    // The result kind is stated here instead of being left to the binding's default, so the script
    // receives the material as an integer. The emitter's getmaterial below needs the same option;
    // keep the two alike, or scripts would see two kinds of value for a material.
    ZU_PARTICLE_BIND(c, zu_particle_getmaterial, .kind = ZU_WEX_INT);
    // A new or loaded emitter has no earlier handle to check, so these bindings are plain. The
    // checked ones start at emitterfree.
    ZU_WEX_BIND(c, zu_particle_emitternew);
    ZU_WEX_BIND(c, zu_particle_emittercopy);
    ZU_WEX_BIND(c, zu_particle_emitterload);
    ZU_WEX_BIND(c, zu_particle_emitterloadchunck);
    ZU_PARTICLE_BIND(c, zu_particle_emitterfree);
    ZU_PARTICLE_BIND(c, zu_particle_emittermanage);
    ZU_PARTICLE_BIND(c, zu_particle_emitterrestart);
    ZU_PARTICLE_BIND(c, zu_particle_emittersave);
    // A null emitter is reported here and the call is dropped. The path module differs: its
    // savechunck is bound unchecked, because a null path there writes an empty chunk.
    ZU_PARTICLE_BIND(c, zu_particle_emittersavechunck);
    // From here on the bindings come in pairs, a getter followed by its setter. A property added
    // to the emitter needs both lines, or scripts can only read it or only write it. Both halves
    // check the emitter first.
    ZU_PARTICLE_BIND(c, zu_particle_emittergetpos);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetpos);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetang);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetang);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetlocktocamera);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetlocktocamera);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetcameraheight);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetcameraheight);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetcollision);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetcollision);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetgravity);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetgravity);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetrandomdirection);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetrandomdirection);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetrandomang);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetrandomang);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetrandomscale);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetrandomscale);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetrandomvector);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetrandomvector);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetrandomrotation);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetrandomrotation);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetlockangx);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetlockangx);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetlockangy);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetlockangy);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetlockangz);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetlockangz);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetlifecount);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetlifecount);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetmaxspeed);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetmaxspeed);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetmodelname);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetmodelname);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetmodel);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetmodel);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetmaterialname);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetmaterialname);
    // As with the particle's getmaterial, the result is declared an integer. The setter below
    // needs no such option.
    ZU_PARTICLE_BIND(c, zu_particle_emittergetmaterial, .kind = ZU_WEX_INT);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetmaterial);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetbitmap);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetbitmap);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetrender);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetrender);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetcoordmap);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetcoordmap);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetsizemap);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetsizemap);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetsize);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetsize);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetperiod);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetperiod);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetboxsize);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetboxsize);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetlife);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetlife);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetpause);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetpause);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetvector);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetvector);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetrotation);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetrotation);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetglobalcolor);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetglobalcolor);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetstartcolortime);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetstartcolortime);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetstartcolor);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetstartcolor);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetendcolor);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetendcolor);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetstartscale);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetstartscale);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetendscale);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetendscale);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetgravityspeed);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetgravityspeed);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetgravityfactor);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetgravityfactor);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetgravityground);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetgravityground);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetnbparticle);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetnbparticle);
    ZU_PARTICLE_BIND(c, zu_particle_emittergetdistancemax);
    ZU_PARTICLE_BIND(c, zu_particle_emittersetdistancemax);
    // The result is 0 on every call, so it tells the caller nothing about single bindings.
    return 0;
}
