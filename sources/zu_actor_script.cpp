// Velkoran Zu actors: script bindings. A null actor is reported as a script
// error with this module's file and the binding's line and gives 0 (so the
// operations without a null check of their own are never reached with
// one); the three-value getters write their results back into arguments 1
// to 3.
#include "zu_actor.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char actorfile[] = "sources/zu_actor";

// The actor (argument 0) is checked unless the check says otherwise.
#define ZU_ACTOR_BIND(c, operation, ...)                                                                               \
    ZU_WEX_BINDCHECKEDAS(c, #operation, operation, actorfile __VA_OPT__(, ) __VA_ARGS__)

// Operations whose actor is their second argument, after the base.
#define ZU_ACTOR_BINDBASE(c, operation) ZU_ACTOR_BIND(c, operation, .handles = 0b10)

} // namespace

// Binds the actor operations to a script class under their own names. Bit i of handles stands for
// argument i: without it argument 0 is checked, 0b10 checks the second argument and 0b11 the first
// two. A new operation needs the mask that matches where its actors stand, and a fail value when
// its own error result is not 0.
int zu_actor_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    // Bound without the actor check, because its argument is a script class.
    ZU_WEX_BIND(c, zu_actor_ginstall);
    ZU_ACTOR_BIND(c, zu_actor_getparentclass);
    ZU_ACTOR_BIND(c, zu_actor_setparentclass);
    ZU_ACTOR_BIND(c, zu_actor_getname);
    ZU_ACTOR_BIND(c, zu_actor_setname);
    ZU_ACTOR_BIND(c, zu_actor_getmodelindex);
    // The base comes first here, so the usual check would test the base and let a null actor
    // through.
    ZU_ACTOR_BINDBASE(c, zu_actor_setmodelindex);
    ZU_ACTOR_BINDBASE(c, zu_actor_getmodelname);
    ZU_ACTOR_BINDBASE(c, zu_actor_setmodelname);
    ZU_ACTOR_BIND(c, zu_actor_getclass);
    ZU_ACTOR_BIND(c, zu_actor_setclass);
    ZU_ACTOR_BIND(c, zu_actor_getclassname);
    ZU_ACTOR_BIND(c, zu_actor_setclassname);
    ZU_ACTOR_BIND(c, zu_actor_getmodel);
    ZU_ACTOR_BIND(c, zu_actor_getskin);
    ZU_ACTOR_BIND(c, zu_actor_getfield);
    ZU_ACTOR_BIND(c, zu_actor_setfield);
    ZU_ACTOR_BIND(c, zu_actor_getphysic);
    ZU_ACTOR_BIND(c, zu_actor_getptrautomat);
    // Controllers made on demand.
    ZU_ACTOR_BIND(c, zu_actor_createautomat);
    // Makes the automat too when there is none, so a script need not call zu_actor_createautomat
    // first.
    ZU_ACTOR_BIND(c, zu_actor_createplayer);
    ZU_ACTOR_BIND(c, zu_actor_getuserpointer);
    ZU_ACTOR_BIND(c, zu_actor_setuserpointer);
    ZU_ACTOR_BIND(c, zu_actor_insertcustommatrix);
    ZU_ACTOR_BIND(c, zu_actor_deletecustommatrix);
    ZU_ACTOR_BIND(c, zu_actor_getcustommatrix);
    ZU_ACTOR_BIND(c, zu_actor_getcurrentsector);
    ZU_ACTOR_BIND(c, zu_actor_getdisplaystate);
    ZU_ACTOR_BIND(c, zu_actor_setdisplayon);
    ZU_ACTOR_BIND(c, zu_actor_setdisplayoff);
    ZU_ACTOR_BIND(c, zu_actor_getautodisabledistance);
    // This distance also governs the message queue: at 0 the actor counts as in range, and
    // zu_actor_pushmessage refuses a message once 16 are waiting.
    ZU_ACTOR_BIND(c, zu_actor_setautodisabledistance);
    ZU_ACTOR_BIND(c, zu_actor_getautohidedistance);
    ZU_ACTOR_BIND(c, zu_actor_setautohidedistance);
    // Both arguments are actors, and a null in either place is reported.
    ZU_ACTOR_BIND(c, zu_actor_link, .handles = 0b11);
    ZU_ACTOR_BIND(c, zu_actor_unlink);
    ZU_ACTOR_BIND(c, zu_actor_getnbanim);
    ZU_ACTOR_BIND(c, zu_actor_getcurrentanim);
    ZU_ACTOR_BIND(c, zu_actor_getanimcount);
    ZU_ACTOR_BIND(c, zu_actor_setanimcount);
    ZU_ACTOR_BIND(c, zu_actor_resetanimcount);
    ZU_ACTOR_BIND(c, zu_actor_randomanimcount);
    ZU_ACTOR_BIND(c, zu_actor_setnextanim);
    ZU_ACTOR_BIND(c, zu_actor_pauseanim);
    ZU_ACTOR_BIND(c, zu_actor_resumeanim);
    ZU_ACTOR_BIND(c, zu_actor_isanimpaused);
    ZU_ACTOR_BIND(c, zu_actor_getlastcount);
    ZU_ACTOR_BIND(c, zu_actor_getblendanimcount);
    ZU_ACTOR_BIND(c, zu_actor_getblendanimnumber);
    ZU_ACTOR_BIND(c, zu_actor_getblendanimfactor);
    ZU_ACTOR_BIND(c, zu_actor_getanimevent);
    ZU_ACTOR_BIND(c, zu_actor_resetanimevent);
    ZU_ACTOR_BIND(c, zu_actor_enableblendanim);
    ZU_ACTOR_BIND(c, zu_actor_disableblendanim);
    ZU_ACTOR_BIND(c, zu_actor_isblendanim);
    ZU_ACTOR_BIND(c, zu_actor_enableshadow);
    ZU_ACTOR_BIND(c, zu_actor_disableshadow);
    ZU_ACTOR_BIND(c, zu_actor_isshadowenabled);
    ZU_ACTOR_BIND(c, zu_actor_getfirstpos);
    ZU_ACTOR_BIND(c, zu_actor_setfirstpos);
    ZU_ACTOR_BIND(c, zu_actor_getpos);
    ZU_ACTOR_BIND(c, zu_actor_setpos);
    ZU_ACTOR_BIND(c, zu_actor_resetpos);
    ZU_ACTOR_BIND(c, zu_actor_move);
    ZU_ACTOR_BIND(c, zu_actor_getfirstang);
    ZU_ACTOR_BIND(c, zu_actor_setfirstang);
    ZU_ACTOR_BIND(c, zu_actor_getang);
    ZU_ACTOR_BIND(c, zu_actor_setang);
    ZU_ACTOR_BIND(c, zu_actor_getheadang);
    ZU_ACTOR_BIND(c, zu_actor_setheadang);
    ZU_ACTOR_BIND(c, zu_actor_addang);
    // Called directly, a null actor gives 1, as if arrived; through this binding it gives 0, so a
    // script loop that waits for 1 would not end on it.
    ZU_ACTOR_BIND(c, zu_actor_interpolang);
    // This operation and the next use the actor without a null test, so they depend on the check
    // made here.
    ZU_ACTOR_BIND(c, zu_actor_setcameratarget);
    ZU_ACTOR_BIND(c, zu_actor_setcamerafollow);
    ZU_ACTOR_BIND(c, zu_actor_getvector3d);
    // Arguments 1 and 2 are x and z. Both are read as the local movement and replaced by the world
    // movement.
    ZU_ACTOR_BIND(c, zu_actor_transformvector2d);
    ZU_ACTOR_BIND(c, zu_actor_transformvector3d);
    ZU_ACTOR_BIND(c, zu_actor_getcameradistance);
    // Without the check, a null actor would give a distance of 0, the same as two actors in one
    // place.
    ZU_ACTOR_BIND(c, zu_actor_getactordistance2d, .handles = 0b11);
    ZU_ACTOR_BIND(c, zu_actor_getactordistance3d, .handles = 0b11);
    // The operation returns 0 whether or not it computed something; the aim and the differences
    // come back through the four pointers.
    ZU_ACTOR_BIND(c, zu_actor_getactorangdelta, .handles = 0b11, .answer = zu_wexanswer_zero);
    // Messages: a null message reads 0 and takes nothing, without a report.
    ZU_ACTOR_BIND(c, zu_actor_pushmessage);
    ZU_ACTOR_BIND(c, zu_actor_getnbmessage);
    // The id goes both ways: -1 asks for the oldest message of any id and comes back as the id
    // found.
    ZU_ACTOR_BIND(c, zu_actor_getnextmessage);
    ZU_WEX_BIND(c, zu_actor_readmessageint);
    ZU_WEX_BIND(c, zu_actor_readmessagefloat);
    // Bound apart from the other reads because its result is an unsigned 32-bit number. The
    // matching write returns an int and needs no such care.
    ZU_WEX_BINDLONG(c, zu_actor_readmessagelong);
    ZU_WEX_BIND(c, zu_actor_readmessagevoid);
    ZU_WEX_BIND(c, zu_actor_writemessageint);
    ZU_WEX_BIND(c, zu_actor_writemessagefloat);
    ZU_WEX_BIND(c, zu_actor_writemessagelong);
    ZU_WEX_BIND(c, zu_actor_writemessagevoid);
    // The same -1 that the operation gives when no message matches, so a script tests one value
    // for both.
    ZU_ACTOR_BIND(c, zu_actor_popmessage, .fail = -1);
    // Also -1 when called directly with a null actor, so both ways in agree.
    ZU_ACTOR_BIND(c, zu_actor_freemessage, .fail = -1);
    // Each call puts a new address in place of the old one. A script that wants a fresh copy calls
    // zu_actor_freeclonedvar first, so that the old one is given back.
    ZU_ACTOR_BIND(c, zu_actor_clonevar);
    ZU_ACTOR_BIND(c, zu_actor_getclonedvar);
    ZU_ACTOR_BIND(c, zu_actor_freeclonedvar);
    // Sounds: play does nothing without a base or an actor.
    ZU_WEX_BIND(c, zu_actor_playsound);
    // Stores the new values; a playing voice gets them at the next zu_actor_managesound.
    ZU_ACTOR_BIND(c, zu_actor_updatesound);
    // Matches the -1 that the operation itself gives for a null actor.
    ZU_ACTOR_BIND(c, zu_actor_stopsound, .fail = -1);
    // The operation reads the actor without a null test, so the check is needed. 0 is no sound, 1
    // waiting for the actor to come back in range and 2 playing; a null actor reads 0 as well.
    ZU_ACTOR_BIND(c, zu_actor_getsoundstate);
    // Collision and visibility: positions and normals go back into
    // arguments 1 to 3, the cylinder into 1 and 2.
    ZU_ACTOR_BIND(c, zu_actor_getcolcylinder);
    ZU_ACTOR_BIND(c, zu_actor_setcolcylinder);
    ZU_ACTOR_BIND(c, zu_actor_getcolcylinderid);
    ZU_ACTOR_BIND(c, zu_actor_setcolcylinderid);
    ZU_ACTOR_BIND(c, zu_actor_forcecollision);
    ZU_ACTOR_BIND(c, zu_actor_enablecollision2d);
    ZU_ACTOR_BIND(c, zu_actor_disablecollision2d);
    ZU_ACTOR_BIND(c, zu_actor_iscollision2d);
    ZU_ACTOR_BIND(c, zu_actor_enablecollision3d);
    ZU_ACTOR_BIND(c, zu_actor_disablecollision3d);
    ZU_ACTOR_BIND(c, zu_actor_iscollision3d);
    ZU_ACTOR_BIND(c, zu_actor_enablecollisionactor);
    ZU_ACTOR_BIND(c, zu_actor_disablecollisionactor);
    ZU_ACTOR_BIND(c, zu_actor_iscollisionactor);
    ZU_ACTOR_BIND(c, zu_actor_testcol2d);
    ZU_ACTOR_BIND(c, zu_actor_testcol3d);
    ZU_ACTOR_BIND(c, zu_actor_getcol3dnorm);
    ZU_ACTOR_BIND(c, zu_actor_getlastcollision);
    ZU_ACTOR_BIND(c, zu_actor_getcolpos);
    ZU_ACTOR_BIND(c, zu_actor_setcolpos);
    ZU_ACTOR_BIND(c, zu_actor_getcolnorm);
    ZU_ACTOR_BIND(c, zu_actor_setcolnorm);
    // This and the next take two actors, so both are checked.
    ZU_ACTOR_BIND(c, zu_actor_recalecol2dactor, .handles = 0b11);
    ZU_ACTOR_BIND(c, zu_actor_testcol2dactor, .handles = 0b11);
    // Base first, actor second, as with the model operations above.
    ZU_ACTOR_BINDBASE(c, zu_actor_testevent);
    ZU_ACTOR_BIND(c, zu_actor_testeventbox);
    ZU_ACTOR_BINDBASE(c, zu_actor_computevisibility);
    ZU_ACTOR_BIND(c, zu_actor_isvisible);
    ZU_ACTOR_BIND(c, zu_actor_checkactorvisible, .handles = 0b11);
    // The result is 0 whatever was bound, so it tells the caller nothing.
    return 0;
}
