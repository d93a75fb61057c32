// Velkoran Zu automats: script bindings. A null automat is reported as a
// script error with this module's file and the binding's line; the getters
// of angles and vectors write their results back into the script's
// arguments.
#include "zu_automat.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

namespace {

// Fills the script class it is given with the automat operations, one binding per line, grouped by
// subject. Those that work on an automat go through ZU_AUTOMAT_BIND, which hands the function, its
// name as text and the module path to a checked binding; the plain ZU_WEX_BIND serves the
// operations that have no automat to check. Nothing is computed here: a script call passes the
// handle check and then runs the operation itself. The module path is a fixed text and not
// __FILE__, so that an error names the automat module instead of this table of bindings.
constexpr char automatfile[] = "sources/zu_automat";

// The automat (argument 0) is checked unless the check says otherwise.
#define ZU_AUTOMAT_BIND(c, operation, ...)                                                                             \
    ZU_WEX_BINDCHECKEDAS(c, #operation, operation, automatfile __VA_OPT__(, ) __VA_ARGS__)

} // namespace

// A new operation needs one line here, with the macro picked by its first argument:
// ZU_AUTOMAT_BIND if that is an automat that must not be null, ZU_WEX_BIND if it is not an
// automat. ZU_AUTOMAT_BIND makes the name text from the identifier with #operation, so
// zu_automat_getlife is handed over as "zu_automat_getlife", and renaming the C++ function changes
// the text along with it.
int zu_automat_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    // The installer binds itself too, so it can be called from a script. Its argument is a class
    // and not an automat, hence the plain macro.
    ZU_WEX_BIND(c, zu_automat_ginstall);
    // Life cycle and families: the family operations take no automat.
    ZU_WEX_BIND(c, zu_automat_new);
    // The mask has one bit per argument, lowest first: in 0b11, bit 0 stands for the automat and
    // bit 1 for the argument after it, so both must be given. Without a mask the check covers the
    // automat alone. __VA_OPT__ adds the comma only when something follows the operation, so the
    // lines with no mask expand without a stray one.
    ZU_AUTOMAT_BIND(c, zu_automat_setptractor, .handles = 0b11);
    ZU_AUTOMAT_BIND(c, zu_automat_getptractor);
    ZU_AUTOMAT_BIND(c, zu_automat_free);
    // The checked macro would not fit these four: it would test argument 0 as an automat, which
    // they do not take, and a proper call could be refused as one on a null automat.
    ZU_WEX_BIND(c, zu_automat_insertfamily);
    ZU_WEX_BIND(c, zu_automat_freefamily);
    ZU_WEX_BIND(c, zu_automat_getfamilyflag);
    ZU_WEX_BIND(c, zu_automat_setfamilyflag);
    // Weapons.
    ZU_AUTOMAT_BIND(c, zu_automat_insertweapon);
    ZU_AUTOMAT_BIND(c, zu_automat_deleteweapon);
    ZU_AUTOMAT_BIND(c, zu_automat_freeweapon);
    ZU_AUTOMAT_BIND(c, zu_automat_getnbweapon);
    // An index is a value and not a handle, so the default mask is enough. What an index out of
    // range gives is decided by the operation, not by the binding.
    ZU_AUTOMAT_BIND(c, zu_automat_getindexedweapon);
    ZU_AUTOMAT_BIND(c, zu_automat_getnamedweapon);
    // Two handles again: bit 1 turns a null second argument into a script error, so the script
    // hears of it from the check and not through whatever index the operation would return.
    ZU_AUTOMAT_BIND(c, zu_automat_getweaponindex, .handles = 0b11);
    ZU_AUTOMAT_BIND(c, zu_automat_getcurrentweapon);
    ZU_AUTOMAT_BIND(c, zu_automat_setcurrentweapon);
    // Flags and life.
    ZU_AUTOMAT_BIND(c, zu_automat_isenabled);
    ZU_AUTOMAT_BIND(c, zu_automat_enable);
    ZU_AUTOMAT_BIND(c, zu_automat_disable);
    ZU_AUTOMAT_BIND(c, zu_automat_getflagagressive);
    ZU_AUTOMAT_BIND(c, zu_automat_setflagagressive);
    ZU_AUTOMAT_BIND(c, zu_automat_resetflagagressive);
    ZU_AUTOMAT_BIND(c, zu_automat_looktarget);
    ZU_AUTOMAT_BIND(c, zu_automat_dontlooktarget);
    ZU_AUTOMAT_BIND(c, zu_automat_islookingtarget);
    ZU_AUTOMAT_BIND(c, zu_automat_firewhenrun);
    ZU_AUTOMAT_BIND(c, zu_automat_dontfirewhenrun);
    ZU_AUTOMAT_BIND(c, zu_automat_isfirewhenrun);
    ZU_AUTOMAT_BIND(c, zu_automat_setcrawl);
    ZU_AUTOMAT_BIND(c, zu_automat_getcrawl);
    ZU_AUTOMAT_BIND(c, zu_automat_setperpendicularangx);
    ZU_AUTOMAT_BIND(c, zu_automat_getperpendicularangx);
    ZU_AUTOMAT_BIND(c, zu_automat_setperpendicularangz);
    ZU_AUTOMAT_BIND(c, zu_automat_getperpendicularangz);
    ZU_AUTOMAT_BIND(c, zu_automat_sleep);
    ZU_AUTOMAT_BIND(c, zu_automat_unsleep);
    ZU_AUTOMAT_BIND(c, zu_automat_issleeping);
    ZU_AUTOMAT_BIND(c, zu_automat_setfirstlife);
    ZU_AUTOMAT_BIND(c, zu_automat_getfirstlife);
    ZU_AUTOMAT_BIND(c, zu_automat_getlife);
    ZU_AUTOMAT_BIND(c, zu_automat_setlife);
    // Angles and group animations.
    ZU_AUTOMAT_BIND(c, zu_automat_getang);
    ZU_AUTOMAT_BIND(c, zu_automat_setang);
    ZU_AUTOMAT_BIND(c, zu_automat_gettargetang);
    ZU_AUTOMAT_BIND(c, zu_automat_gettargetdeltaang);
    ZU_AUTOMAT_BIND(c, zu_automat_getgroupanim);
    ZU_AUTOMAT_BIND(c, zu_automat_setgroupanim);
    ZU_AUTOMAT_BIND(c, zu_automat_getnextgroupanim);
    ZU_AUTOMAT_BIND(c, zu_automat_setnextgroupanim);
    // Bound for reading only: the group animation and the next one have setters above, the current
    // one has none.
    ZU_AUTOMAT_BIND(c, zu_automat_getcurrentgroupanim);
    // Plain fields; the message id is the module's.
    ZU_AUTOMAT_BIND(c, zu_automat_getparentclass);
    ZU_AUTOMAT_BIND(c, zu_automat_setparentclass);
    ZU_AUTOMAT_BIND(c, zu_automat_getptrplayer);
    ZU_AUTOMAT_BIND(c, zu_automat_getstate);
    ZU_AUTOMAT_BIND(c, zu_automat_setstate);
    // With the checked macro, the first argument of the setter below would be tested as a handle,
    // and a plain 0 there would count as a null automat.
    ZU_WEX_BIND(c, zu_automat_getmessageid);
    ZU_WEX_BIND(c, zu_automat_setmessageid);
    ZU_AUTOMAT_BIND(c, zu_automat_getuserpointer);
    ZU_AUTOMAT_BIND(c, zu_automat_setuserpointer);
    // Unlike the family operations at the top, this pair works on one automat, so argument 0 is
    // checked.
    ZU_AUTOMAT_BIND(c, zu_automat_getfamily);
    ZU_AUTOMAT_BIND(c, zu_automat_setfamily);
    ZU_AUTOMAT_BIND(c, zu_automat_gettarget);
    // The default mask asks only for the automat. A null in the argument after it is not refused
    // here and goes on to the operation.
    ZU_AUTOMAT_BIND(c, zu_automat_settarget);
    ZU_AUTOMAT_BIND(c, zu_automat_getheadheight);
    ZU_AUTOMAT_BIND(c, zu_automat_setheadheight);
    ZU_AUTOMAT_BIND(c, zu_automat_getheadstandardheight);
    ZU_AUTOMAT_BIND(c, zu_automat_setheadstandardheight);
    ZU_AUTOMAT_BIND(c, zu_automat_getheadcrawlheight);
    ZU_AUTOMAT_BIND(c, zu_automat_setheadcrawlheight);
    ZU_AUTOMAT_BIND(c, zu_automat_getvisibilityradius);
    ZU_AUTOMAT_BIND(c, zu_automat_setvisibilityradius);
    ZU_AUTOMAT_BIND(c, zu_automat_getspeedwalk);
    ZU_AUTOMAT_BIND(c, zu_automat_setspeedwalk);
    ZU_AUTOMAT_BIND(c, zu_automat_getspeedwalkdown);
    ZU_AUTOMAT_BIND(c, zu_automat_setspeedwalkdown);
    ZU_AUTOMAT_BIND(c, zu_automat_getspeedwalkleft);
    ZU_AUTOMAT_BIND(c, zu_automat_setspeedwalkleft);
    ZU_AUTOMAT_BIND(c, zu_automat_getspeedwalkright);
    ZU_AUTOMAT_BIND(c, zu_automat_setspeedwalkright);
    ZU_AUTOMAT_BIND(c, zu_automat_getspeedrun);
    ZU_AUTOMAT_BIND(c, zu_automat_setspeedrun);
    ZU_AUTOMAT_BIND(c, zu_automat_getspeedrundown);
    ZU_AUTOMAT_BIND(c, zu_automat_setspeedrundown);
    ZU_AUTOMAT_BIND(c, zu_automat_getspeedrunleft);
    ZU_AUTOMAT_BIND(c, zu_automat_setspeedrunleft);
    ZU_AUTOMAT_BIND(c, zu_automat_getspeedrunright);
    ZU_AUTOMAT_BIND(c, zu_automat_setspeedrunright);
    ZU_AUTOMAT_BIND(c, zu_automat_getspeedcrawl);
    ZU_AUTOMAT_BIND(c, zu_automat_setspeedcrawl);
    ZU_AUTOMAT_BIND(c, zu_automat_getspeedcrawldown);
    ZU_AUTOMAT_BIND(c, zu_automat_setspeedcrawldown);
    ZU_AUTOMAT_BIND(c, zu_automat_getspeedcrawlleft);
    ZU_AUTOMAT_BIND(c, zu_automat_setspeedcrawlleft);
    ZU_AUTOMAT_BIND(c, zu_automat_getspeedcrawlright);
    ZU_AUTOMAT_BIND(c, zu_automat_setspeedcrawlright);
    ZU_AUTOMAT_BIND(c, zu_automat_getspeedswim);
    ZU_AUTOMAT_BIND(c, zu_automat_setspeedswim);
    ZU_AUTOMAT_BIND(c, zu_automat_getspeedfly);
    ZU_AUTOMAT_BIND(c, zu_automat_setspeedfly);
    ZU_AUTOMAT_BIND(c, zu_automat_getrunlimit);
    ZU_AUTOMAT_BIND(c, zu_automat_setrunlimit);
    ZU_AUTOMAT_BIND(c, zu_automat_getpower);
    ZU_AUTOMAT_BIND(c, zu_automat_setpower);
    ZU_AUTOMAT_BIND(c, zu_automat_getcolsphere);
    ZU_AUTOMAT_BIND(c, zu_automat_setcolsphere);
    ZU_AUTOMAT_BIND(c, zu_automat_getcolcylinder);
    ZU_AUTOMAT_BIND(c, zu_automat_setcolcylinder);
    ZU_AUTOMAT_BIND(c, zu_automat_getcolposition);
    ZU_AUTOMAT_BIND(c, zu_automat_setcolposition);
    ZU_AUTOMAT_BIND(c, zu_automat_getpathfind);
    ZU_AUTOMAT_BIND(c, zu_automat_setpathfind);
    ZU_AUTOMAT_BIND(c, zu_automat_getspeedrot);
    ZU_AUTOMAT_BIND(c, zu_automat_setspeedrot);
    ZU_AUTOMAT_BIND(c, zu_automat_getjumpsize);
    ZU_AUTOMAT_BIND(c, zu_automat_setjumpsize);
    ZU_AUTOMAT_BIND(c, zu_automat_getgravity);
    ZU_AUTOMAT_BIND(c, zu_automat_setgravity);
    ZU_AUTOMAT_BIND(c, zu_automat_getlastjumplevel);
    // A reset stands where the other fields have a setter: a script can read the level and reset
    // it, but not store one of its own choice.
    ZU_AUTOMAT_BIND(c, zu_automat_resetlastjumplevel);
    ZU_AUTOMAT_BIND(c, zu_automat_getdistancetargetfight);
    ZU_AUTOMAT_BIND(c, zu_automat_setdistancetargetfight);
    ZU_AUTOMAT_BIND(c, zu_automat_getdistancetargetdetectmin);
    ZU_AUTOMAT_BIND(c, zu_automat_setdistancetargetdetectmin);
    ZU_AUTOMAT_BIND(c, zu_automat_getdistancetargetdetectmax);
    ZU_AUTOMAT_BIND(c, zu_automat_setdistancetargetdetectmax);
    ZU_AUTOMAT_BIND(c, zu_automat_getdistancetargetlost);
    ZU_AUTOMAT_BIND(c, zu_automat_setdistancetargetlost);
    ZU_AUTOMAT_BIND(c, zu_automat_getvisionanglemax);
    ZU_AUTOMAT_BIND(c, zu_automat_setvisionanglemax);
    ZU_AUTOMAT_BIND(c, zu_automat_getfireanglemax);
    ZU_AUTOMAT_BIND(c, zu_automat_setfireanglemax);
    ZU_AUTOMAT_BIND(c, zu_automat_getsoundvolume);
    ZU_AUTOMAT_BIND(c, zu_automat_setsoundvolume);
    ZU_AUTOMAT_BIND(c, zu_automat_getsoundpitch);
    ZU_AUTOMAT_BIND(c, zu_automat_setsoundpitch);
    ZU_AUTOMAT_BIND(c, zu_automat_getsounddistance);
    ZU_AUTOMAT_BIND(c, zu_automat_setsounddistance);
    // The eight sound setters from here on have no getter beside them, unlike volume, pitch and
    // distance above, so a script that needs the value later has to keep it.
    ZU_AUTOMAT_BIND(c, zu_automat_setsoundsurprise);
    ZU_AUTOMAT_BIND(c, zu_automat_setsoundfight);
    ZU_AUTOMAT_BIND(c, zu_automat_setsoundfire);
    ZU_AUTOMAT_BIND(c, zu_automat_setsoundtalk);
    ZU_AUTOMAT_BIND(c, zu_automat_setsoundruntalk);
    ZU_AUTOMAT_BIND(c, zu_automat_setsoundhappy);
    ZU_AUTOMAT_BIND(c, zu_automat_setsoundhit);
    ZU_AUTOMAT_BIND(c, zu_automat_setsounddead);
    // Frame helpers scripts call.
    ZU_AUTOMAT_BIND(c, zu_automat_updategroupanim);
    ZU_AUTOMAT_BIND(c, zu_automat_interpolang);
    ZU_AUTOMAT_BIND(c, zu_automat_getdeltaanglook);
    ZU_AUTOMAT_BIND(c, zu_automat_transformvector2d);
    ZU_AUTOMAT_BIND(c, zu_automat_transformvector3d);
    ZU_AUTOMAT_BIND(c, zu_automat_project);
    ZU_AUTOMAT_BIND(c, zu_automat_resetjump);
    ZU_AUTOMAT_BIND(c, zu_automat_resetinertiapos);
    ZU_AUTOMAT_BIND(c, zu_automat_checktarget);
    // Combat: the attacker is required here, although the operation takes none.
    ZU_AUTOMAT_BIND(c, zu_automat_killlife, .handles = 0b11);
    // The result is constant, so it tells a caller nothing about the bindings made.
    return 0;
}
